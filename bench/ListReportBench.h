#pragma once
// The list report the report engine's benchmarks prepare: A4 with 10 mm margins, a page header
// of 40, a master band of 20 with one text object over a user data set of N rows held in
// memory (field "N", 1 to N), a page footer of 40 with the page number.
#include "core/StringList.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"

#include <cstdio>

namespace bench {

struct TListReport {
  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
  TfrxReportPage* Page = nullptr;

  explicit TListReport(int N, bool FileCache = false) {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(N);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Rows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.EngineOptions()->SetNewSilentMode(simReThrow);
    Report.EngineOptions()->SetUseFileCache(FileCache);
    auto* page = Page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(10);
    page->SetBottomMargin(10);
    auto* header = new TfrxPageHeader(page);
    header->SetName("PageHeader1");
    header->SetHeight(40);
    auto* master = new TfrxMasterData(page);
    master->SetName("MasterData1");
    master->SetTop(60);
    master->SetHeight(20);
    master->SetDataSet(&Rows);
    auto* memo = new TfrxMemoView(master);
    memo->SetName("RowMemo");
    memo->SetText("[Rows.\"N\"]");
    memo->SetBounds(0, 0, 200, 20);
    auto* footer = new TfrxPageFooter(page);
    footer->SetName("PageFooter1");
    footer->SetTop(200);
    footer->SetHeight(40);
    auto* pageNo = new TfrxMemoView(footer);
    pageNo->SetName("FooterMemo");
    pageNo->SetText("[Page#]");
    pageNo->SetBounds(0, 0, 200, 20);
  }

  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }

  void Prepare() {
    if (!Report.Prepare()) std::fprintf(stderr, "prepare failed: %s\n", Report.Errors()->Text().c_str());
  }
};

}  // namespace bench
