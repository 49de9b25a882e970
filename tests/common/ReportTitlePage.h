#pragma once
// The start of most report fixtures: a silent report's A4 page holding one title band the
// width of the paper's printable area, where the fixture then puts its objects.
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxOptions.h"
#include "report/model/frxPages.h"

// Page1 (A4, with no margins when asked) and its ReportTitle1 of the height given, 718 wide.
inline TfrxReportTitle* AddTitlePage(TfrxReport& Report, int TitleHeight, bool NoMargins = false) {
  Report.EngineOptions()->SetNewSilentMode(simSilent);
  auto* page = new TfrxReportPage(&Report);
  page->SetName("Page1");
  page->SetPaperSize(9);
  if (NoMargins)
    for (auto set : {&TfrxReportPage::SetLeftMargin, &TfrxReportPage::SetRightMargin, &TfrxReportPage::SetTopMargin,
                     &TfrxReportPage::SetBottomMargin})
      (page->*set)(0);
  auto* title = new TfrxReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, 0, 718, TitleHeight);
  return title;
}

// A silent report shown in a preview window of its own that the caller does not wait for, as
// it was run (not read back), and its Page1 on A4 paper with the printer's margins.
inline TfrxReportPage* AddPreviewedPage(TfrxReport& Report) {
  Report.EngineOptions()->SetNewSilentMode(simSilent);
  Report.EngineOptions()->SetReloadAfterRun(false);
  Report.PreviewOptions()->SetModal(false);
  Report.PreviewOptions()->SetMaximized(false);
  auto* page = new TfrxReportPage(&Report);
  page->SetName("Page1");
  page->SetPaperSize(9);
  return page;
}
