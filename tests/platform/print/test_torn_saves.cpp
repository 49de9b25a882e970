// The PDF printer's file and a raw job printed to a file, cut short: a job killed half way or
// ended by a full disk leaves the earlier file whole.
#include "PrintTestUtil.h"
#include "TornSaves.h"

#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "print/RawJob.h"

#include <random>

using PdfPrinter = printtest::PrinterFixture;

TEST_F(PdfPrinter, AJobCutShortLeavesTheEarlierFileWhole) {
  Use({});
  P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
  const TTornSaveCase cases[] = {
      {"list.pdf",
       [this](const String& p, bool big) {
         P()->SetFileName(p);
         P()->SetTitle("项目合同打印");
         P()->BeginDoc();
         // Pictures of noise do not pack: a few pages of them make the file big.
         const int pages = big ? 3 : 1;
         for (int i = 1; i <= pages; ++i) {
           if (i > 1) P()->NewPage();
           P()->Canvas()->TextOut(472, 300, "项目合同打印 第" + IntToStr(i) + "页");
           if (big) {
             TBitmap b;
             b.SetPixelFormat(pf32bit);
             b.SetSize(120, 120);
             std::mt19937 rng(static_cast<unsigned>(i));
             for (int y = 0; y < 120; ++y)
               for (int x = 0; x < 480; ++x) b.ScanLine(y)[x] = static_cast<Byte>(rng());
             P()->Canvas()->StretchDraw(Rect(472, 1200, 4000, 4700), &b);
           }
         }
         try {
           P()->EndDoc();
         } catch (...) {
           if (P()->Printing()) P()->Abort();
           throw;
         }
       }},
      {"raw.prn",
       [](const String& p, bool big) {
         SendRawJob("Raw", "票据", big ? std::string(200 * 1024, 'r') : std::string("\x1B@small"), p);
       }},
  };
  for (const TTornSaveCase& c : cases) ExpectSavesNeverTorn(c);
}
