// Printing to a real print server: a three-page report whose first page asks for one tray and
// whose other pages ask for another reaches the server as jobs that take their sheets from
// those trays, in order and under the report's title.
#include "PrivateCups.h"

#include "core/StrUtils.h"
#include "print/MediaSources.h"
#include "print/Printers.h"
#include "report/frxBands.h"
#include "report/frxClass.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPreviewPages.h"
#include "report/frxPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportPrintServer, EachPageComesFromTheBinItAsksFor) {
  TPrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Why;
  // The server's printer and its trays, as the platform lists them.
  auto old = SetPrinterSource(CreateSystemPrinterSource());
  ResetReportPrinters();
  struct TRestore {
    std::unique_ptr<TPrinterSource>& Old;
    ~TRestore() {
      SetPrinterSource(std::move(Old));
      ResetReportPrinters();
    }
  } restore{old};
  EXPECT_EQ(PrinterMediaSources(cups.Printer()), (std::vector<String>{"tray-1", "tray-2"}));
  const int index = ReportPrinters()->IndexOfName(cups.Printer());
  ASSERT_GE(index, 0) << cups.ErrorLog();
  ReportPrinters()->SelectPrinter(index);
  auto* printer = ReportPrinters()->CurrentPrinter();
  auto binOf = [&](const char* Name) { return int(printer->BinNumberOf(Name)); };
  ASSERT_NE(binOf("tray-1"), DMBIN_AUTO);
  ASSERT_NE(binOf("tray-2"), DMBIN_AUTO);

  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.PrintOptions()->SetShowDialog(false);
  report.ReportOptions()->SetName("三页报表");
  auto* page = new TfrxReportPage(&report);
  page->SetName("Page1");
  page->SetPaperSize(9);
  page->SetBin(binOf("tray-1"));
  page->SetBinOtherPages(binOf("tray-2"));
  auto* band = new TfrxMasterData(&report);
  band->SetParent(page);
  band->SetName("MasterData1");
  band->SetHeight(20);
  auto* memo = new TfrxMemoView(&report);
  memo->SetParent(band);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 200, 20);
  auto& store = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  store.AddSourcePage(page);
  store.BeginPass();
  for (int p = 1; p <= 3; ++p) {
    store.AddPage(page);
    memo->SetText("第" + IntToStr(p) + "页");
    store.AddObject(band);
  }
  ASSERT_TRUE(store.Print()) << report.Errors()->Text();

  // The first page in one job from tray 1, the next two in the next job from tray 2.
  std::vector<TPrivateCups::TJob> jobs = cups.Jobs();
  ASSERT_EQ(jobs.size(), 2u) << cups.ErrorLog();
  EXPECT_EQ(jobs[0].MediaSource, "tray-1");
  EXPECT_EQ(jobs[1].MediaSource, "tray-2");
  for (const auto& job : jobs) {
    EXPECT_EQ(job.Name, "三页报表");
    EXPECT_EQ(job.State, "completed") << cups.ErrorLog();
  }
  EXPECT_EQ(jobs[0].Pages, 1);
  EXPECT_EQ(jobs[1].Pages, 2);
}

}  // namespace
