// A report printed to PDF writes a metafile picture shown on one page only onto that page as
// it is, and one shown again once for all its places: a page with metafile pictures is
// recorded for the PDF printer, which learns by the job's end which pictures are drawn once.
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "MetafileSamples.h"
#include "ReportTestUtil.h"

#include "core/Streams.h"
#include "core/StringList.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using printtest::Shell;

// Three pages: Alpha and Beta on the first, Alpha on the second, Gamma and a text on the third.
// The file holds one form (Alpha's), no image, and each text as often as it is shown.
TEST(ReportMetafilePdf, APictureShownOnOnePageOnlyIsWrittenOnItAndOneShownAgainOnceForAll) {
  TempFolder dir;
  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  const std::vector<std::vector<std::u16string>> pages = {{u"Alpha 甲", u"Beta 乙"}, {u"Alpha 甲"}, {u"Gamma 丙"}};
  for (std::size_t n = 0; n < pages.size(); ++n) {
    auto* page = new TfrxReportPage(&report);
    page->SetName("Page" + std::to_string(n + 1));
    page->SetPaperSize(9);
    auto* title = new TfrxReportTitle(page);
    title->SetName("Title" + std::to_string(n + 1));
    title->SetBounds(0, 0, 718, 300);
    for (std::size_t i = 0; i < pages[n].size(); ++i) {
      auto* p = new TfrxPictureView(title);
      p->SetName("Picture" + std::to_string(n + 1) + "_" + std::to_string(i + 1));
      p->SetBounds(220 * double(i), 40, 200, 100);
      TStringStream in(metafile_samples::EmfWithText(pages[n][i]));
      in.SetPosition(0);
      ASSERT_EQ(p->LoadPictureFromStream(&in), 0);
    }
    if (n == 2) {
      auto* memo = new TfrxMemoView(title);
      memo->SetName("Memo1");
      memo->SetBounds(0, 200, 400, 20);
      memo->SetText("The last page's text");
    }
  }
  ASSERT_TRUE(report.Prepare());
  const String file = dir / "pictures.pdf";
  ASSERT_TRUE(PrintToPdf(report, file));
  EXPECT_EQ(report.Errors()->Text(), "");
  EXPECT_EQ(Shell("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
  EXPECT_EQ(Shell("qpdf --show-npages '" + file + "'"), "3\n");
  const String open = dir / "open.pdf";
  Shell("qpdf --qdf --object-streams=disable '" + file + "' '" + open + "'");
  const String objects = Shell("cat '" + open + "'");
  EXPECT_EQ(printtest::Count(objects, "/Subtype /Form"), 1);
  EXPECT_EQ(printtest::Count(objects, "/Subtype /Image"), 0);
  const String text = Shell("pdftotext '" + file + "' -");
  EXPECT_EQ(printtest::Count(text, "Alpha 甲"), 2);
  EXPECT_EQ(printtest::Count(text, "Beta 乙"), 1);
  EXPECT_EQ(printtest::Count(text, "Gamma 丙"), 1);
  EXPECT_EQ(printtest::Count(text, "The last page's text"), 1);
}

}  // namespace
