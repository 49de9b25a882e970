// Output pages and page columns: the start of a report page's run with its title and page
// header, opening an output page with the reprinted headers, the page end with column footer,
// summary, page footer and overlay, new pages (moving an open keep block) and new columns.
#include "report/frxEngine.h"
#include "report/frxKind.h"

#include <cmath>

#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/frxAggregate.h"
#include "report/frxBands.h"
#include "report/frxPages.h"
#include "report/frxPreviewPages.h"
#include "report/frxUtils.h"

// Adds the heights of the column footer and the page footer as they stand now; a band the page
// lacks adds nothing. Visibility is not looked at, so a hidden footer still takes its height here.
Extended TfrxEngine::FootersHeight() {
  Extended h = 0;
  if (TfrxBand* b = FindPageBand(TfrxColumnFooter::StaticClass())) h += b->Height();
  if (TfrxBand* b = FindPageBand(TfrxPageFooter::StaticClass())) h += b->Height();
  return h;
}

// Room left above the reserved footers. With a page height of 1000, footers of 30 and 50 and CurY
// at 800, 120 remain; the result goes negative once CurY passes the reserved area.
Extended TfrxEngine::FreeSpace() { return PageHeight() - FootersHeight() - CurY(); }

void TfrxEngine::BeginReportPage() {
  TfrxReportPage* page = RunningPage;
  TfrxBand* title = FindPageBand(TfrxReportTitle::StaticClass());
  TfrxBand* header = FindPageBand(TfrxPageHeader::StaticClass());
  HeaderList.Clear();
  // The order of entries is the order in which OpenOutputPage prints them, so this choice alone
  // decides whether the title stands above the page header.
  if (page->TitleBeforeHeader()) {
    HeaderList.Add(title, false, 0);
    HeaderList.Add(header, false, 0);
  } else {
    HeaderList.Add(header, false, 0);
    HeaderList.Add(title, false, 0);
  }

  SetPageHeight((page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * fr01cm);
  SetPageWidth((page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * fr01cm);
  SetCurX(0);
  SetCurY(0);
  SetCurColumn(1);
  ColumnOriginX = 0;
  VCellHost = nullptr;
  IsFirstPage = true;
  IsLastPage = false;

  TfrxPreviewPages* store = Store();
  if (store->Count() > 0 && page->PrintOnPreviousPage()) {
    store->SetCurPage(store->Count() - 1);
    SetCurY(store->LastBandBottom());
    // This branch shows the title itself, so its entry has to go first, or a page opened later
    // would print it again from the list. The page header stays listed and first appears on the
    // next output page.
    HeaderList.RemoveBand(title);
    ShowBandOfClass(TfrxReportTitle::StaticClass());
  } else {
    OpenOutputPage();
  }
  if (FirstPageOfPass) store->SetFirstPage(store->CurPage());
  // Taken before the column header prints, because StartNextColumn goes back to this height and
  // prints the column header again from there.
  SetColumnTop(CurY());
  ShowBandOfClass(TfrxColumnHeader::StaticClass());
  // Listed only after it has been shown, so it is not printed twice here; from now on new pages
  // and columns repeat it.
  HeaderList.Add(FindPageBand(TfrxColumnHeader::StaticClass()), false, 0);
  HeaderList.RemoveBand(title);
  store->Outline()->LevelRoot();
  AddPageOutlineItem();
}

void TfrxEngine::OpenOutputPage() {
  TfrxPreviewPages* store = Store();
  store->AddPage(RunningPage);
  PageAdded();
  SetCurY(0);
  if (auto* overlay = KindOf<TfrxOverlay>(FindPageBand(TfrxOverlay::StaticClass()));
      overlay && !overlay->PrintOnTop())
    ShowBand(overlay);
  // The overlay takes no room: the headers start at the top again and print over it.
  SetCurY(0);
  Extended x = CurX();
  SetColumnTop(0);
  for (int i = 0; i < HeaderList.Count(); ++i) {
    TfrxHeaderListItem& item = HeaderList.Items(i);
    SetCurX(item.Left);
    TfrxBand* band = item.Band;
    if (!band || band == NewPageBand) continue;
    if (auto* ph = KindOf<TfrxPageHeader>(band); ph && IsFirstPage && !ph->PrintOnFirstPage()) continue;
    // A header that joined the list inside the open keep block is among the objects NewPage cut
    // out and will paste below, so printing it here would double it.
    if (Keeping && item.AddedWhileKeeping) continue;
    if (KindOf<TfrxHeader>(band) && SkipDataHeaders) continue;
    band->Overflow = true;
    // A reprinted header shows its own row numbers, not those of the row that caused the page
    // break; the current ones come back when the scope ends.
    int row = CurRow(), rowThrough = CurRowThrough();
    SetCurRow(band->RowNo);
    SetCurRowThrough(band->RowNoThrough);
    TScopeExit restore([&] {
      PrintingHeaders = false;
      band->Overflow = false;
      SetCurRow(row);
      SetCurRowThrough(rowThrough);
    });
    PrintingHeaders = true;
    // The title prints once.
    if (KindOf<TfrxReportTitle>(band)) item.Band = nullptr;
    ShowBand(band);
    // Columns begin below the page header as it was printed.
    if (KindOf<TfrxPageHeader>(band)) SetColumnTop(CurY());
  }
  SetCurX(x);
}

void TfrxEngine::FinishPage() {
  TfrxReportPage* page = RunningPage;
  if (page->Columns() > 1) {
    PrintColumnFooter();
    if (!IsLastPage) {
      // OpenOutputPage restores the CurX it finds, so the return to the first column must happen
      // before the next page is opened.
      SetCurX(ColumnOriginX);
      SetCurColumn(1);
    }
  }
  PrintFooterBand(FindPageBand(TfrxColumnFooter::StaticClass()));
  if (IsLastPage && !PrintingSummary) {
    // If showing the summary leads to a new page, NewPage calls FinishPage again; the flag keeps
    // that inner call from starting the summary a second time.
    TRestore<bool> summary(PrintingSummary, true);
    ShowBandOfClass(TfrxReportSummary::StaticClass());
  }
  if (TfrxBand* footer = FindPageBand(TfrxPageFooter::StaticClass())) {
    // The page footer is placed from the bottom edge, wherever the data ended: a height of 50 on a
    // page of 1000 puts it at 950.
    SetCurY(PageHeight() - footer->Height());
    PrintFooterBand(footer);
  }
  if (auto* overlay = KindOf<TfrxOverlay>(FindPageBand(TfrxOverlay::StaticClass()));
      overlay && overlay->PrintOnTop()) {
    SetCurY(0);
    PrintFooterBand(overlay);
  }
  // Cleared last, since the headers and the page footer of the first page both test it.
  IsFirstPage = false;
}

void TfrxEngine::PrintFooterBand(TfrxBand* Band) {
  if (!Band) return;
  // A page footer left off a page keeps its totals for the next page footer that prints.
  bool reset = true;
  TryFinally(
      [&] {
        PrepareBand(Band);
        // This return leaves only the lambda: FinishBand still runs, and because reset is still
        // true a hidden band loses its totals too.
        if (!Band->Visible()) return;
        Band->SetLeft(0);
        Band->SetTop(CurY());
        if (auto* pf = KindOf<TfrxPageFooter>(Band)) {
          // On a page that is both first and last, either option being off is enough to leave the
          // footer out.
          if ((IsFirstPage && !pf->PrintOnFirstPage()) || (IsLastPage && !pf->PrintOnLastPage())) {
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

// Places the footer under the current column without moving CurY. Left is relative to
// ColumnOriginX: CurX 400 with an origin of 100 gives 300.
void TfrxEngine::PrintColumnFooter() {
  TfrxBand* band = FindPageBand(TfrxColumnFooter::StaticClass());
  if (!band) return;
  TryFinally(
      [&] {
        PrepareBand(band);
        if (!band->Visible()) return;
        band->SetLeft(CurX() - ColumnOriginX);
        band->SetTop(CurY());
        Store()->AddObject(band);
      },
      [&] { FinishBand(band); });
  FAggregates->ResetBand(band);
}

void TfrxEngine::PrintHeaderChainAt(TfrxBand* Band) {
  for (TfrxBand* b = Band; b;) {
    b->Overflow = true;
    // Captures b by value, because b already points to the child when the scope ends; by reference
    // the wrong band, or null, would be reset.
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
  SetCurColumn(CurColumn() + 1);
  TStrings* positions = RunningPage->ColumnPositions();
  Extended x = 0;
  // Columns count from 1 and positions from 0, so column 2 reads entry 1. A column without an
  // entry starts at 0.
  if (CurColumn() - 1 < positions->Count()) x = StrToFloatAnySep((*positions)[CurColumn() - 1]) * fr01cm;
  SetCurY(ColumnTop());
  for (int i = 0; i < HeaderList.Count(); ++i) {
    TfrxHeaderListItem item = HeaderList.Items(i);
    SetCurX(item.Left + x);
    // The page header is skipped because ColumnTop already lies below it.
    if (item.Band && !KindOf<TfrxPageHeader>(item.Band)) PrintHeaderChainAt(item.Band);
  }
  SetCurX(ColumnOriginX + x);
}

void TfrxEngine::NewColumn() {
  // With a single column this is true at once. The column footer is then left to FinishPage, which
  // NewPage calls.
  if (CurColumn() >= RunningPage->Columns()) {
    NewPage();
  } else {
    PrintColumnFooter();
    StartNextColumn();
  }
}

void TfrxEngine::NewPage() {
  TfrxPreviewPages* store = Store();
  bool moving = Keeping;
  // A footer kept with the last row takes that row to the new page: its values leave the
  // totals of the page being finished and count on the new one.
  auto* keptRows = moving && KeepingFooter ? KindOf<TfrxDataBand>(KeepBand) : nullptr;
  if (keptRows) FAggregates->UndoLastValue(keptRows);
  // The kept objects leave before FinishPage adds the footers, so that only what stays on the old
  // page is closed there.
  if (moving) store->CutObjects(KeepPosition);
  FinishPage();
  OpenOutputPage();
  if (moving) {
    FAggregates->EndKeeping();
    // The paste and the outline shift both use CurY as the headers left it; only afterwards does
    // it move below the pasted block.
    store->PasteObjects(0, CurY());
    if (KeepOutlineItem) store->OutlineObj()->ShiftItems(KeepOutlineItem, static_cast<int>(std::lround(CurY())));
    SetCurY(store->LastBandBottom());
    if (keptRows) FAggregates->RedoLastValue(keptRows);
  }
  // Keeping must stay set until here, as OpenOutputPage tests it to skip headers that travel with
  // the block.
  Keeping = false;
  KeepBand = nullptr;
  AddPageOutlineItem();
}
