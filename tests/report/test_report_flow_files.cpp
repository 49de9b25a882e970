// Reports written by hand under fixtures/flow/, each loaded as the program loads a definition,
// prepared, printed to a PDF file and read back with pdftotext: what their bands hold must
// all reach the paper, once, in order, at the place the bands above leave for it.
//   tall-title.fr3          a report title of 90 lines (taller than a page) that may split,
//                           under a page header and over a page footer and a data band;
//   subreport-in-title.fr3  a report title holding a sub-report that lists four rows,
//                           followed by a data band;
//   subreports-one-page.fr3 two sub-reports in a title that show one page of four rows; a page
//                           holding a sub-report that shows that page itself, and one shown
//                           from the title whose data band shows it again.
#include "ReportTestUtil.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"

#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A report loaded from fixtures/flow/, prepared, and printed to a PDF file of the fixture's
// name.
class FlowFile : public ::testing::Test {
protected:
  void Run(const char* Name) {
    Run(Name, [] {});
  }
  // The same with a step between loading and preparing.
  template <class Step>
  void Run(const char* Name, Step BeforePrepare) {
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    ASSERT_TRUE(Report.LoadFromFile((fs::path(KELM_REPORT_FIXTURES_DIR) / "flow" / Name).string()))
        << Report.Errors()->Text();
    BeforePrepare();
    ASSERT_TRUE(Report.Prepare()) << Report.Errors()->Text();
    Pdf = Dir / (String(Name) + ".pdf");
    ASSERT_TRUE(PrintToPdf(Report, Pdf)) << Report.Errors()->Text();
    Pages = printtest::PdfPages(Pdf);
  }

  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }

  // The lines of a printed page that read as the pattern, in the order pdftotext gives them.
  static std::vector<std::string> Matching(const std::string& Page, const char* Pattern) {
    std::vector<std::string> out;
    const std::regex re(Pattern);
    for (auto it = std::sregex_iterator(Page.begin(), Page.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back(it->str());
    return out;
  }

  // The top of the first stored object of the page whose text is Text (page pixels); -1 when
  // none is.
  Extended TopOf(int PageIndex, const String& Text) {
    TfrxReportPage* page = Store().GetPage(PageIndex);
    for (TfrxComponent* c : page->AllObjects())
      if (auto* memo = dynamic_cast<TfrxMemoView*>(c); memo && Trim(memo->Text()) == Text) return memo->AbsTop();
    return -1;
  }

  TfrxReport Report{nullptr};
  TempFolder Dir;
  String Pdf;
  std::vector<std::string> Pages;
};

// The title's 90 lines split over two pages: each printed once and in order, the first page
// as full as its footer allows, the second with its page header above the rest of the title,
// then the data band after the title's last line.
TEST_F(FlowFile, ATitleTallerThanThePagePrintsAllItsLinesAcrossTwoPages) {
  Run("tall-title.fr3");
  ASSERT_EQ(Pages.size(), 2u) << Report.Errors()->Text();
  std::vector<std::string> lines;
  for (const std::string& page : Pages)
    for (const std::string& l : Matching(page, "Line [0-9]+")) lines.push_back(l);
  ASSERT_EQ(lines.size(), 90u);
  for (int i = 0; i < 90; ++i) EXPECT_EQ(lines[i], "Line " + std::to_string(i + 1));
  // Line heights of the 13-pixel Arial at 600 dpi: about 15 pixels; the first page's printable
  // 1046.9 pixels less its 30-pixel footer hold some 67 of them.
  const std::size_t onFirst = Matching(Pages[0], "Line [0-9]+").size();
  EXPECT_GT(onFirst, 60u);
  EXPECT_LT(onFirst, 75u);
  EXPECT_NE(Pages[0].find("Footer of page 1"), std::string::npos);
  EXPECT_NE(Pages[1].find("Header of page 2"), std::string::npos);
  EXPECT_NE(Pages[1].find("Footer of page 2"), std::string::npos);
  EXPECT_NE(Pages[1].find("After the title"), std::string::npos);
  EXPECT_EQ(Pages[0].find("After the title"), std::string::npos);
  // On the second page: the header at the top, the rest of the title right below it, the
  // data band right below the title's last line; nothing crosses into the footer.
  const Extended header = TopOf(1, "Header of page 2"), after = TopOf(1, "After the title");
  EXPECT_DOUBLE_EQ(header, 0);
  Extended titleTop = -1, titleBottom = -1;
  for (TfrxComponent* c : Store().GetPage(1)->AllObjects())
    if (auto* memo = dynamic_cast<TfrxMemoView*>(c); memo && memo->Name() == "TitleLines") {
      titleTop = memo->AbsTop();
      titleBottom = memo->AbsTop() + memo->Height();
    }
  EXPECT_NEAR(titleTop, 30, 0.01);  // the page header is 30 high
  EXPECT_NEAR(after, titleBottom, 0.01);
  EXPECT_LE(after + 20, (297 - 20) * fr01cm - 30 + 0.01);
  for (int p = 0; p < 2; ++p) {
    for (TfrxComponent* c : Store().GetPage(p)->AllObjects())
      if (auto* band = dynamic_cast<TfrxBand*>(c); band && !dynamic_cast<TfrxPageFooter*>(band)) {
        EXPECT_LE(band->Top() + band->Height(), (297 - 20) * fr01cm - 30 + 0.01) << band->Name() << " on page " << p + 1;
      }
  }
}

// The sub-report in the title lists its four rows one below the other inside the title, and
// the band after the title starts below the last of them.
TEST_F(FlowFile, ASubreportInTheTitlePrintsEveryRow) {
  Run("subreport-in-title.fr3");
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_EQ(Matching(Pages[0], "I[0-9]+"), (std::vector<std::string>{"I1", "I2", "I3", "I4"}));
  EXPECT_NE(Pages[0].find("After the items"), std::string::npos);
  // The title starts at 0, the sub-report 30 below it; its rows are 20 high.
  for (int row = 1; row <= 4; ++row) EXPECT_NEAR(TopOf(0, "I" + IntToStr(row)), 30 + 20 * (row - 1), 0.01) << row;
  EXPECT_NEAR(TopOf(0, "After the items"), 30 + 4 * 20, 0.01);
}

// Two sub-reports show one page: deleting one leaves the page to the other, so it still prints
// inside the title only, four rows, and never as a page of its own. A page that shows itself
// runs once where it is shown and not again inside itself; one that is shown nowhere else
// prints nothing, and both free cleanly with the report.
TEST_F(FlowFile, ASubreportDeletedLeavesItsPageToTheOtherThatShowsIt) {
  Run("subreports-one-page.fr3", [this] {
    auto* items = dynamic_cast<TfrxReportPage*>(Report.FindObject("Items"));
    auto* a = dynamic_cast<TfrxSubreport*>(Report.FindObject("SubreportA"));
    auto* b = dynamic_cast<TfrxSubreport*>(Report.FindObject("SubreportB"));
    ASSERT_TRUE(items && a && b);
    ASSERT_TRUE(items->SubreportOwner() == a || items->SubreportOwner() == b);
    delete (items->SubreportOwner() == a ? b : a);
    EXPECT_TRUE(items->IsSubreportPage());
  });
  ASSERT_EQ(Pages.size(), 1u) << Report.Errors()->Text();
  EXPECT_EQ(Matching(Pages[0], "I[0-9]+"), (std::vector<std::string>{"I1", "I2", "I3", "I4"}));
}

}  // namespace
