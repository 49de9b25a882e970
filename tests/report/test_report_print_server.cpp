// Printing to a real print server: pages that ask for trays reach the server as jobs that take
// their sheets from those trays, in order and under the report's title. A page whose tray is
// automatic stays on the tray the page before it used; a job that asks for no tray takes the
// printer's own, whatever an earlier job asked for.
#include "PrivateCups.h"

#include "core/StrUtils.h"
#include "print/MediaSources.h"
#include "print/Printers.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxPrinter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The server's printer, as the platform lists it, selected for the report library; the
// printers the tests had come back afterwards.
class PrintServer : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Cups.Ready()) << Cups.Why;
    FOld = SetPrinterSource(CreateSystemPrinterSource());
    ResetReportPrinters();
    EXPECT_EQ(PrinterMediaSources(Cups.Printer()), (std::vector<String>{"tray-1", "tray-2"}));
    const int index = ReportPrinters()->IndexOfName(Cups.Printer());
    ASSERT_GE(index, 0) << Cups.ErrorLog();
    ReportPrinters()->SelectPrinter(index);
    Printer = ReportPrinters()->CurrentPrinter();
    ASSERT_NE(BinOf("tray-1"), DMBIN_AUTO);
    ASSERT_NE(BinOf("tray-2"), DMBIN_AUTO);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Report.PrintOptions()->SetShowDialog(false);
  }
  void TearDown() override {
    if (!FOld) return;
    SetPrinterSource(std::move(FOld));
    ResetReportPrinters();
  }

  int BinOf(const char* Name) { return int(Printer->BinNumberOf(Name)); }

  // A report page whose first output page asks for Bin and its others for BinOtherPages.
  TfrxReportPage* AddPage(int Bin, int BinOtherPages) {
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page" + IntToStr(Report.CountPages()));
    page->SetPaperSize(9);
    page->SetBin(Bin);
    page->SetBinOtherPages(BinOtherPages);
    auto* band = new TfrxMasterData(&Report);
    band->SetParent(page);
    band->SetName("MasterData" + IntToStr(Report.CountPages()));
    band->SetHeight(20);
    auto* memo = new TfrxMemoView(&Report);
    memo->SetParent(band);
    memo->SetName("Memo" + IntToStr(Report.CountPages()));
    memo->SetBounds(0, 0, 200, 20);
    Store().AddSourcePage(page);
    return page;
  }

  // Output pages of the report pages, in this order, each saying its number.
  void Output(const std::vector<TfrxReportPage*>& Pages) {
    Store().BeginPass();
    int n = 0;
    for (TfrxReportPage* page : Pages) {
      Store().AddPage(page);
      auto* band = static_cast<TfrxBand*>(page->Objects(0));
      static_cast<TfrxMemoView*>(band->Objects(0))->SetText("第" + IntToStr(++n) + "页");
      Store().AddObject(band);
    }
  }

  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }

  TPrivateCups Cups;
  TfrxCustomPrinter* Printer = nullptr;
  TfrxReport Report{nullptr};

private:
  std::unique_ptr<TPrinterSource> FOld;
};

TEST_F(PrintServer, EachPageComesFromTheBinItAsksFor) {
  Report.ReportOptions()->SetName("三页报表");
  TfrxReportPage* page = AddPage(BinOf("tray-1"), BinOf("tray-2"));
  Output({page, page, page});
  ASSERT_TRUE(Store().Print()) << Report.Errors()->Text();

  // The first page in one job from tray 1, the next two in the next job from tray 2.
  std::vector<TPrivateCups::TJob> jobs = Cups.Jobs();
  ASSERT_EQ(jobs.size(), 2u) << Cups.ErrorLog();
  EXPECT_EQ(jobs[0].MediaSource, "tray-1");
  EXPECT_EQ(jobs[1].MediaSource, "tray-2");
  for (const auto& job : jobs) {
    EXPECT_EQ(job.Name, "三页报表");
    EXPECT_EQ(job.State, "completed") << Cups.ErrorLog();
  }
  EXPECT_EQ(jobs[0].Pages, 1);
  EXPECT_EQ(jobs[1].Pages, 2);
}

// Five pages from three report pages: tray 2, automatic, tray 1, automatic, automatic. The
// automatic ones stay on the tray before them, so the server gets two jobs: two sheets from
// tray 2, three from tray 1. A report printed next whose pages are all automatic asks for no
// tray: the printer takes its own, not the one the last job ended on.
TEST_F(PrintServer, AnAutomaticTrayStaysOnTheTrayOfThePageBefore) {
  Report.ReportOptions()->SetName("托盘");
  TfrxReportPage* first = AddPage(BinOf("tray-2"), DMBIN_AUTO);
  TfrxReportPage* second = AddPage(DMBIN_AUTO, BinOf("tray-1"));
  TfrxReportPage* third = AddPage(DMBIN_AUTO, DMBIN_AUTO);
  Output({first, first, second, third, third});
  ASSERT_TRUE(Store().Print()) << Report.Errors()->Text();
  std::vector<TPrivateCups::TJob> jobs = Cups.Jobs();
  ASSERT_EQ(jobs.size(), 2u) << Cups.ErrorLog();
  EXPECT_EQ(jobs[0].MediaSource, "tray-2");
  EXPECT_EQ(jobs[0].Pages, 2);
  EXPECT_EQ(jobs[1].MediaSource, "tray-1");
  EXPECT_EQ(jobs[1].Pages, 3);

  TfrxReport other(nullptr);
  other.EngineOptions()->SetNewSilentMode(simSilent);
  other.PrintOptions()->SetShowDialog(false);
  other.ReportOptions()->SetName("自动");
  auto* page = new TfrxReportPage(&other);
  page->SetName("Page1");
  page->SetPaperSize(9);
  auto& store = *static_cast<TfrxPreviewPages*>(other.PreviewPages());
  store.AddSourcePage(page);
  store.BeginPass();
  store.AddPage(page);
  ASSERT_TRUE(store.Print()) << other.Errors()->Text();
  jobs = Cups.Jobs();
  ASSERT_EQ(jobs.size(), 3u) << Cups.ErrorLog();
  EXPECT_EQ(jobs[2].Name, "自动");
  EXPECT_EQ(jobs[2].MediaSource, "");
  EXPECT_EQ(jobs[2].Pages, 1);
}

}  // namespace
