// Output pages and page columns: the start of a report page's run with its title and page
// header, opening an output page with the reprinted headers, the page end with column footer,
// summary, page footer and overlay, new pages (moving an open keep block) and new columns.
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
#include "report/common/frxKind.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/binding/frxAggregate.h"
#include "report/model/frxBands.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxUtils.h"

Extended TfrxEngine::FootersHeight() {
  Extended h = 0;
  if (TfrxBand* b = FindPageBand(TfrxColumnFooter::StaticClass())) h += b->Height();
  if (TfrxBand* b = FindPageBand(TfrxPageFooter::StaticClass())) h += b->Height();
  return h;
}

Extended TfrxEngine::FreeSpace() { return PageHeight() - FootersHeight() - CurY(); }

void TfrxEngine::BeginReportPage() {
  TfrxReportPage* page = FRun->RunningPage;
  TfrxBand* title = FindPageBand(TfrxReportTitle::StaticClass());
  TfrxBand* header = FindPageBand(TfrxPageHeader::StaticClass());
  FRun->HeaderList.Clear();
  if (page->TitleBeforeHeader()) {
    FRun->HeaderList.Add(title, false, 0);
    FRun->HeaderList.Add(header, false, 0);
  } else {
    FRun->HeaderList.Add(header, false, 0);
    FRun->HeaderList.Add(title, false, 0);
  }

  SetPageHeight((page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * fr01cm);
  SetPageWidth((page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * fr01cm);
  SetCurX(0);
  SetCurY(0);
  SetCurColumn(1);
  FRun->ColumnOriginX = 0;
  FRun->VCellHost = nullptr;
  FRun->IsFirstPage = true;
  FRun->IsLastPage = false;

  TfrxPreviewPages* store = Store();
  if (store->Count() > 0 && page->PrintOnPreviousPage()) {
    store->SetCurPage(store->Count() - 1);
    SetCurY(store->LastBandBottom());
    if (FRun->FirstPageOfPass) store->SetFirstPage(store->CurPage());
    FRun->HeaderList.RemoveBand(title);
    ShowBandOfClass(TfrxReportTitle::StaticClass());
  } else {
    // Pages count from the one opened here: the title and page header on it, and a page a
    // tall title goes on to, number from it already.
    FRun->FirstPageDue = FRun->FirstPageOfPass;
    OpenOutputPage();
  }
  SetColumnTop(CurY());
  ShowBandOfClass(TfrxColumnHeader::StaticClass());
  FRun->HeaderList.Add(FindPageBand(TfrxColumnHeader::StaticClass()), false, 0);
  FRun->HeaderList.RemoveBand(title);
  store->Outline()->LevelRoot();
  AddPageOutlineItem();
}

void TfrxEngine::OpenOutputPage() {
  TfrxPreviewPages* store = Store();
  const int pageBefore = store->CurPage();
  store->AddPage(FRun->RunningPage);
  if (std::exchange(FRun->FirstPageDue, false)) store->SetFirstPage(store->CurPage());
  ++FRun->Breaks;
  CheckPageOpened(pageBefore);
  PageAdded();
  SetCurY(0);
  if (auto* overlay = KindOf<TfrxOverlay>(FindPageBand(TfrxOverlay::StaticClass()));
      overlay && !overlay->PrintOnTop())
    ShowBand(overlay);
  SetCurY(0);
  Extended x = CurX();
  SetColumnTop(0);
  for (int i = 0; i < FRun->HeaderList.Count(); ++i) {
    TfrxHeaderListItem& item = FRun->HeaderList.Items(i);
    SetCurX(item.Left);
    TfrxBand* band = item.Band;
    if (!band || band == FRun->NewPageBand) continue;
    if (auto* ph = KindOf<TfrxPageHeader>(band); ph && FRun->IsFirstPage && !ph->PrintOnFirstPage()) continue;
    if (FRun->Keeping && item.AddedWhileKeeping) continue;
    if (KindOf<TfrxHeader>(band) && FRun->SkipDataHeaders) continue;
    band->Overflow = true;
    int row = CurRow(), rowThrough = CurRowThrough();
    SetCurRow(band->RowNo);
    SetCurRowThrough(band->RowNoThrough);
    TScopeExit restore([&] {
      band->Overflow = false;
      SetCurRow(row);
      SetCurRowThrough(rowThrough);
    });
    // The title prints once.
    const bool once = KindOf<TfrxReportTitle>(band) != nullptr;
    if (once) item.Band = nullptr;
    TRestore<bool> printing(FRun->PrintingHeaders, true), repeats(FRun->HeaderRepeats, !once);
    const int page = store->CurPage();
    ShowBand(band);
    // A title that went on to the next page opened it with the headers left to print.
    if (store->CurPage() != page) break;
    // Columns begin below the page header as it was printed.
    if (KindOf<TfrxPageHeader>(band)) SetColumnTop(CurY());
  }
  SetCurX(x);
}

void TfrxEngine::FinishPage() {
  TfrxReportPage* page = FRun->RunningPage;
  if (page->Columns() > 1) {
    PrintColumnFooter();
    if (!FRun->IsLastPage) {
      SetCurX(FRun->ColumnOriginX);
      SetCurColumn(1);
    }
  }
  PrintFooterBand(FindPageBand(TfrxColumnFooter::StaticClass()));
  if (FRun->IsLastPage && !FRun->PrintingSummary) {
    TRestore<bool> summary(FRun->PrintingSummary, true);
    ShowBandOfClass(TfrxReportSummary::StaticClass());
  }
  if (TfrxBand* footer = FindPageBand(TfrxPageFooter::StaticClass())) {
    SetCurY(PageHeight() - footer->Height());
    PrintFooterBand(footer);
  }
  if (auto* overlay = KindOf<TfrxOverlay>(FindPageBand(TfrxOverlay::StaticClass()));
      overlay && overlay->PrintOnTop()) {
    SetCurY(0);
    PrintFooterBand(overlay);
  }
  FRun->IsFirstPage = false;
}

void TfrxEngine::PrintFooterBand(TfrxBand* Band) {
  if (!Band) return;
  // A page footer left off a page keeps its totals for the next page footer that prints.
  bool reset = true;
  TryFinally(
      [&] {
        PrepareBand(Band);
        if (!Band->Visible()) return;
        Band->SetLeft(0);
        Band->SetTop(CurY());
        if (auto* pf = KindOf<TfrxPageFooter>(Band)) {
          if ((FRun->IsFirstPage && !pf->PrintOnFirstPage()) || (FRun->IsLastPage && !pf->PrintOnLastPage())) {
            reset = false;
            return;
          }
        }
        if (!Store()->BandExists(Band)) Store()->AddObject(Band);
        SetCurY(CurY() + Band->Height());
      },
      [&] { FinishBand(Band); });
  if (reset) FAggregates->ResetBand(Band);
}

void TfrxEngine::PrintColumnFooter() {
  TfrxBand* band = FindPageBand(TfrxColumnFooter::StaticClass());
  if (!band) return;
  TryFinally(
      [&] {
        PrepareBand(band);
        if (!band->Visible()) return;
        band->SetLeft(CurX() - FRun->ColumnOriginX);
        band->SetTop(CurY());
        Store()->AddObject(band);
      },
      [&] { FinishBand(band); });
  FAggregates->ResetBand(band);
}

void TfrxEngine::PrintHeaderChainAt(TfrxBand* Band) {
  for (TfrxBand* b = Band; b;) {
    b->Overflow = true;
    TScopeExit overflow([b] { b->Overflow = false; });
    TryFinally(
        [&] {
          PrepareBand(b);
          if (!b->Visible()) return;
          b->SetLeft(CurX());
          b->SetTop(CurY());
          Store()->AddObject(b);
          SetCurY(CurY() + b->Height());
        },
        [&] { FinishBand(b); });
    if (!(b->Visible() || b->PrintChildIfInvisible())) break;
    b = b->Child();
  }
}

void TfrxEngine::StartNextColumn() {
  const int columnBefore = CurColumn();
  SetCurColumn(columnBefore + 1);
  ++FRun->Breaks;
  CheckColumnStarted(columnBefore);
  TStrings* positions = FRun->RunningPage->ColumnPositions();
  Extended x = 0;
  if (CurColumn() - 1 < positions->Count()) x = StrToFloatAnySep((*positions)[CurColumn() - 1]) * fr01cm;
  SetCurY(ColumnTop());
  for (int i = 0; i < FRun->HeaderList.Count(); ++i) {
    TfrxHeaderListItem item = FRun->HeaderList.Items(i);
    SetCurX(item.Left + x);
    if (item.Band && !KindOf<TfrxPageHeader>(item.Band)) PrintHeaderChainAt(item.Band);
  }
  SetCurX(FRun->ColumnOriginX + x);
}

void TfrxEngine::NewColumn() {
  if (CurColumn() >= FRun->RunningPage->Columns()) {
    NewPage();
  } else {
    PrintColumnFooter();
    StartNextColumn();
  }
}

void TfrxEngine::NewPage() {
  TfrxPreviewPages* store = Store();
  bool moving = FRun->Keeping;
  // A footer kept with the last row takes that row to the new page: its values leave the
  // totals of the page being finished and count on the new one.
  auto* keptRows = moving && FRun->KeepingFooter ? KindOf<TfrxDataBand>(FRun->KeepBand) : nullptr;
  if (keptRows) FAggregates->UndoLastValue(keptRows);
  if (moving) store->CutObjects(FRun->KeepPosition);
  FinishPage();
  OpenOutputPage();
  if (moving) {
    FAggregates->EndKeeping();
    store->PasteObjects(0, CurY());
    if (FRun->KeepOutlineItem) store->OutlineObj()->ShiftItems(FRun->KeepOutlineItem, static_cast<int>(std::lround(CurY())));
    SetCurY(store->LastBandBottom());
    if (keptRows) FAggregates->RedoLastValue(keptRows);
  }
  FRun->Keeping = false;
  FRun->KeepBand = nullptr;
  AddPageOutlineItem();
}

// ---- the cursor's invariants

namespace {

// Positions compared with the engine's tolerance, widened for the rounding of large values; a
// position that is not a number passes no limit.
bool NotBelow(Extended Limit, Extended Value) {
  const Extended slack = 0.0001 + 1e-12 * (std::fabs(Limit) + std::fabs(Value));
  return !(Value > Limit + slack);
}

}  // namespace

void TfrxEngine::CheckBandPlaced(Extended Below, Extended Limit, bool Fitted, bool Broke, int BreaksBefore) {
  // What passed the free-space test stays within the page's free space: the footers below
  // it keep their room.
  assert(!Fitted || NotBelow(Limit, CurY() + Below));
  // What did not pass it goes out after a new column or page began.
  assert(!Broke || FRun->Breaks > BreaksBefore);
  (void)Below, (void)Limit, (void)Fitted, (void)Broke, (void)BreaksBefore;
}

void TfrxEngine::CheckPageOpened(int PageBefore) {
  // A page break moves the store on to a page that exists; written over or appended.
  assert(Store()->CurPage() > PageBefore && Store()->CurPage() < Store()->Count());
  (void)PageBefore;
}

void TfrxEngine::CheckColumnStarted(int ColumnBefore) {
  // NewColumn goes to the next column only while one is left on the page.
  assert(CurColumn() == ColumnBefore + 1 && CurColumn() <= FRun->RunningPage->Columns());
  (void)ColumnBefore;
}

void TfrxEngine::CheckBandColumn(TfrxDataBand* Band) {
  // A row of columns wraps to the first column after the last.
  assert(Band->BandColumn() >= 1 && Band->BandColumn() <= std::max(1, Band->Columns()));
  (void)Band;
}
