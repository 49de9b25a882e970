// A report holding a metafile that freezes or ends the libraries that play metafiles still
// prints: the WMF that makes its library loop says why in the report's errors when it loads
// and prints as the crossed frame, the EMFs whose text ends a process that uses the font configuration draw their
// text; the report's other objects print beside them.
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "MetafileSamples.h"
#include "ReportTestUtil.h"
#include "PixelAreas.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxShapes.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

const String kHostileMetafiles = String(KELM_REPORT_FIXTURES_DIR) + "/../../platform/gui/hostile/";

String HostileBytes(const String& Name) {
  std::ifstream in(kHostileMetafiles + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A title with a text, the sample drawing and the pictures given, side by side.
class HostileMetafileReport {
public:
  explicit HostileMetafileReport(const std::vector<String>& Pictures) {
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    auto* title = new TfrxReportTitle(page);
    title->SetName("ReportTitle1");
    title->SetBounds(0, 0, 718, 200);
    auto* memo = new TfrxMemoView(title);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 400, 20);
    memo->SetText("The other objects print");
    Add(title, "Sample", metafile_samples::Wmf(), 0, 40);
    for (std::size_t i = 0; i < Pictures.size(); ++i)
      Add(title, "Hostile" + std::to_string(i + 1), HostileBytes(Pictures[i]), 220 * double(i + 1), 40);
  }
  void Add(TfrxComponent* Parent, const String& Name, const String& Bytes, double Left, double Top) {
    auto* p = new TfrxPictureView(Parent);
    p->SetName(Name);
    p->SetBounds(Left, Top, 200, 100);
    TStringStream in(Bytes);
    in.SetPosition(0);
    p->LoadPictureFromStream(&in);
  }
  TfrxReport Report{nullptr};
};

QImage PrintedPage(HostileMetafileReport& Run, const TempFolder& Dir) {
  EXPECT_TRUE(PrintToPdf(Run.Report, Dir / "hostile.pdf"));
  EXPECT_NE(printtest::PdfText(std::string(Dir / "hostile.pdf")).find("The other objects print"), std::string::npos);
  return QImage(QString::fromStdString(printtest::PdfFirstPagePng(std::string(Dir / "hostile.pdf"))));
}

// Pixels near a colour in a column band of the page.
int Pixels(const QImage& Page, QRgb Colour, int Left, int Right) {
  return pixel_areas::AreaOf(Page, Colour, 39, QRect(Left, 0, Right - Left, Page.height())).Count;
}

TEST(ReportHostileMetafiles, AReportHoldingAWmfThatMakesItsLibraryLoopPrintsTheRest) {
  TempFolder dir;
  const auto start = std::chrono::steady_clock::now();
  HostileMetafileReport run({"loops-the-players-bitmap-reader.wmf"});
  // Loading it said why, as a picture fetched from a data field says it.
  EXPECT_EQ(run.Report.Errors()->Text(),
            "Hostile1: Metafile cannot be played: its player did not finish in the time allowed\r\n");
  ASSERT_TRUE(run.Report.Prepare());
  const QImage page = PrintedPage(run, dir);
  ASSERT_FALSE(page.isNull());
  // The page has no margins: at 96 dpi its pixels are the report's. The sample's red half and
  // blue ellipse print.
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  EXPECT_GT(Pixels(page, qRgb(0, 0, 255), 0, 200), 7000);
  // Beside it the crossed frame, in the shadow grey: its sides and diagonals.
  const QRect beside(220, 30, 200, 160);  // below the text
  const pixel_areas::TPixelArea cross = pixel_areas::AreaWhere(page, [](QRgb c) { return qGray(c) < 230; }, beside);
  // (The frame keeps the metafile's own aspect, 56 × 36, from the corner of the box.)
  EXPECT_GT(cross.Count, 250);
  EXPECT_NEAR(cross.Left, 220, 3);
  EXPECT_NEAR(cross.Top, 40, 3);
  EXPECT_NEAR(double(cross.Right - cross.Left) / (cross.Bottom - cross.Top), 56.0 / 36, 0.1);
  // Loading, running and printing waited for the looping player once: what played is kept.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ReportHostileMetafiles, AReportHoldingEmfsWhoseTextEndsAProcessPrintsThemAll) {
  TempFolder dir;
  HostileMetafileReport run({"text.emf", "text-by-glyph-index-ends-a-process-using-fontconfig.emf"});
  EXPECT_EQ(run.Report.Errors()->Text(), "");
  ASSERT_TRUE(run.Report.Prepare());
  const QImage page = PrintedPage(run, dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  // Each EMF's letters in its own place.
  for (int i = 1; i <= 2; ++i) EXPECT_GT(Pixels(page, qRgb(0, 0, 0), 220 * i, 220 * i + 200), 50) << i;
}

}  // namespace
