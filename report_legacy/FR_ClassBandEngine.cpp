// The band engine: a band decides whether it fits on the page, measures its stretchable
// objects, lets each object emit itself into the prepared page, splits over pages when it is
// higher than the room left, and prints side by side in page columns.
#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_DBRel.h"
#include "report_legacy/FR_Pars.h"

#include "core/Coord.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/Streams.h"

#include <algorithm>
#include <cassert>
#include <memory>

namespace {

// Bands printed where they stand, not at the position.
bool IsFixedKind(int k) { return k == btPageFooter || k == btOverlay || k == btNone; }

int ColumnFooterHeight(TfrPage* page) {
  TfrBand* cf = page->Band(btColumnFooter);
  return cf && cf->Exists() ? cf->BandHeight : 0;
}

// The room a band may fill on the page: down to the bottom limit less the column footer.
Int64 FreeLimit(TfrPage* page) { return Int64(page->BottomY) - ColumnFooterHeight(page); }

// A band whose fit test passed at Limit ends within it: the column footer and the page footer
// below keep their room. Checked in every build; a failure is the engine's fault.
void CheckPlaced(TfrBand& Band, bool Fitted, Int64 Limit, int Height) {
  // The hook is told before the check, so it sees the band's placement even when the assertion
  // then fails.
  if (frState().BandPlacedSeam) frState().BandPlacedSeam(Band);
  assert(!Fitted || Int64(Band.BandTop) + Height <= Limit);
  (void)Fitted, (void)Limit, (void)Height;
}

}  // namespace

// ================================================================ sources

void TfrBand::BindSource(const String& Text) {
  // The condition is turned into postfix once here, and ResetValues evaluates that form whenever a
  // group begins. An empty condition leaves GroupExpr empty, which ResetValues skips.
  if (Kind == btGroupHeader) {
    GroupExpr = Text.empty() ? String() : TfrGlobals::Instance()->Parser->ToPostfix(Text);
    return;
  }
  if (!Text.empty() && Text.find(';') == String::npos) {
    bool created = false;
    // A data set created by the lookup belongs to this band and is deleted in ReleaseSources; one
    // that already existed is just borrowed.
    Source = FindDataset(Text, created);
    OwnsSource = created;
  }
  TfrReport* r = Running();
  // A master data band that found no data set of its own borrows the report's in a simple report.
  // OwnsSource stays false, so ReleaseSources ends the run begun here without deleting the data
  // set.
  if (Kind == btMasterData && !Source && r && r->Dataset() && r->ReportType() == TfrReportType::rtSimple) {
    Source = r->Dataset();
    Source->BeginRun();
  }
}

void TfrBand::ReleaseSources() {
  // EndRun must come before the delete, and the pointer is cleared afterwards, so a second call
  // finds nothing to end.
  for (TfrDataset** ds : {&Source, &CrossSource}) {
    if (!*ds) continue;
    (*ds)->EndRun();
    if ((ds == &Source && OwnsSource) || (ds == &CrossSource && OwnsCrossSource)) delete *ds;
    *ds = nullptr;
  }
  OwnsSource = OwnsCrossSource = false;
}

// ================================================================ showing

bool TfrBand::Show() {
  // A band shown again while it prints (by its own script, or a child band that leads back to
  // it) would print inside itself for ever.
  if (Showing) return false;
  TRestore<bool> showing(Showing, true);
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  TfrPage* page = OwnerPage;
  // Keeps the value Breaked had on entry, so the decision below to split lasts for this showing
  // and does not carry over to the next record.
  TRestore<bool> breaked(Breaked);
  s.CurrentView = BandObject;
  s.CurrentBand = this;
  s.CurrentPage = page;
  NeededHeight = -1;
  PendingNewPages = PendingNewColumns = 0;
  if (r && r->OnBeginBand()) r->OnBeginBand()(this);
  // A multi-column band stopped in mid row: the next band goes below that row.
  if (TfrBand* last = page->LastShown; last && last != this && last->ColumnIndex > 1) {
    // Output had pulled PosY back up so that the next column could start level. The unfinished row
    // is closed here: back to its first column and down past it, with ColumnIndex 1 so that it is
    // not closed twice.
    page->ShiftX = last->ColumnOriginX;
    page->PosY += last->BandHeight;
    last->ColumnIndex = 1;
  }
  // Cleared before the script runs, because the script is what may set it and the lines below act
  // on it.
  BreakRequested = false;
  if (!SkipScriptOnce) RunScript(BandScript.get());
  SkipScriptOnce = false;
  // Read after the script, so a position the script has set is what BreakRequested returns to once
  // the new pages and columns have been taken.
  const int y0 = page->PosY;
  if (Terminated()) return false;
  for (int i = 0; i < PendingNewPages; ++i) {
    // Standing in the last column (index 2 of 3) leaves NewColumn no further column on this page,
    // so it has to go on to a new page.
    page->ColumnNo = std::max(0, page->Columns - 1);
    page->NewColumn(this);
  }
  for (int i = 0; i < PendingNewColumns; ++i) page->NewColumn(this);
  if (BreakRequested) page->PosY = y0;
  bool result = false;
  if (Shown) {
    if (Kind == btColumnHeader) page->ColumnTopY = page->PosY;
    // Output leaves BandTop alone for fixed kinds, so the footer's place has to be set here.
    if (Kind == btPageFooter) BandTop = page->BottomY;
    if (Exists()) {
      NeededHeight = std::max(NeededHeight, BandHeight);
      if (!IsFixedKind(Kind) && Kind != btColumnFooter && !page->OpeningPage) {
        const int h = NeedHeight();
        if (page->PosY + h > page->BottomY && !Breaked) {
          // With BottomY 1000 and a top margin of 50, a band of 800 at 300 moves on, since it fits
          // in an empty page's 950. A band of 1200 already standing at 50 would gain nothing from
          // a new page and is split instead.
          if (h <= page->BottomY - page->TopMarginPx() || page->PosY != page->TopMarginPx()) {
            // A sub-report page does not start pages itself. Returning true, before the reset and
            // OnEndBand, leaves it to the hosting band to open a page and go on.
            if (page->IsSubPage) return true;
            CheckBreak(page->PosY, 10000);
          } else {
            Breaked = true;  // higher than a whole page: split
          }
        }
      }
      SubReportsDone = true;
      // Data bands chained behind this one without a Source of their own print together for the
      // same record; NeedHeight sums their heights under the same condition.
      if (IsDataKind(Kind) && NextOfKind && !NextOfKind->Source) {
        for (TfrBand* b = this; b; b = b->NextOfKind)
          if (b->Shown) b->Output();
      } else {
        Output();
        if (ChildLink) ChildLink->Show();
        if (!IsDataKind(Kind) && Kind != btGroupHeader && FormNewPage && !Terminated()) page->NewPage();
      }
      result = !SubReportsDone;
    }
  } else {
    if (ChildLink && PrintChildIfInvisible) ChildLink->Show();
    // A hidden record still has to reach the slots whose flag includes invisible records;
    // Accumulate sorts them out.
    if (IsDataKind(Kind)) Accumulate();
  }
  if (!ResetSuspended) {
    TfrEMFPages* pages = Root()->PreparedPages();
    // A page footer resets only on the last prepared page. With 4 pages, index 3 resets; at index
    // 2 the values are kept for the footer still to come.
    if (Kind != btPageFooter || s.PageIndex >= pages->Count() - 1) ResetValues();
  }
  if (r && r->OnEndBand()) r->OnEndBand()(this);
  return result;
}

int TfrBand::NeedHeight() {
  int h;
  if (IsDataKind(Kind) && NextOfKind && !NextOfKind->Source) {
    h = 0;
    for (TfrBand* b = this; b; b = b->NextOfKind) h += b->Measure();
  } else {
    // A band that does not stretch is not measured; its designed height stands.
    h = Stretched ? Measure() : BandHeight;
  }
  NeededHeight = std::max(NeededHeight, h);
  return h;
}

int TfrBand::Measure() {
  int h = BandHeight;
  TfrEngineState& s = frState();
  for (TfrView* v : Items) {
    auto* st = dynamic_cast<TfrStretcheable*>(v);
    // Cross cells belong to another band and are left to MeasureColumns, which measures them for
    // each column record.
    if (!st || v->OwnerBand != this) continue;
    // Aggregate calls in a text look up their slot through CurrentBand, so measuring must run with
    // the band that will print the text.
    TRestore<TfrBand*> band(s.CurrentBand, this);
    try {
      // An object at Top 20 that needs 60 asks the band for 80.
      h = std::max(h, st->CalcHeight() + v->Top);
    } catch (const Exception& e) {
      if (TfrReport* r = Running()) r->BuildExpressionError(e);
      break;
    }
  }
  if (HasCross && Kind != btPageFooter) h = std::max(h, MeasureColumns());
  NeededHeight = std::max(NeededHeight, h);
  return h;
}

// The tallest column of a cross-tab row: the cells are measured once per column record.
int TfrBand::MeasureColumns() {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  TfrPage* page = OwnerPage;
  page->CrossColumnNo = 1;
  if (r && r->OnBeginColumn()) r->OnBeginColumn()(this);
  TfrBand* data = page->Band(btCrossData);
  TfrDataset* ds = data->Source ? data->Source : CrossSource;
  if (!data->BandObject || !ds) return 0;
  int h = 0;
  // This walk leaves the data set at its end and CrossColumnNo past the last column; EmitCross
  // starts both again.
  ds->GoFirst();
  while (!ds->AtEnd() && !Terminated()) {
    int w = data->BandWidth;
    if (r && r->OnPrintColumn()) r->OnPrintColumn()(page->CrossColumnNo, w);
    for (TfrView* v : Items) {
      auto* st = dynamic_cast<TfrStretcheable*>(v);
      if (!st) continue;
      TRestore<TfrBand*> band(s.CurrentBand, v->OwnerBand == this ? this : data);
      h = std::max(h, st->CalcHeight() + v->Top);
      if (v->OwnerBand != this) st->LayoutPass = 0;  // cells expand again when they print
    }
    ++page->CrossColumnNo;
    ds->GoNext();
  }
  return h;
}

bool TfrBand::CheckBreak(int Top, int Height, bool Probe) {
  if (Kind == btColumnFooter) return false;
  TfrPage* page = OwnerPage;
  // A band that ends exactly on the limit stays: 900 plus 100 against 1000 is no break. The sum is
  // taken in 64 bits so that it cannot overflow. After a break the caller has to read PosY again.
  if (FreeLimit(page) >= Int64(Top) + Height) return false;
  if (!Probe) page->NewColumn(this);
  return true;
}

// Saved heights are matched to Items by index, so the order of Items must not change between the
// saving and the restoring call.
void TfrBand::SwapHeights(std::vector<int>& Saved, bool Restore) {
  if (!Restore) {
    Saved.clear();
    for (TfrView* v : Items) Saved.push_back(v->Height);
    return;
  }
  for (std::size_t i = 0; i < Items.size() && i < Saved.size(); ++i) Items[i]->Height = Saved[i];
}

void TfrBand::Output() {
  if (!Exists()) return;
  TfrPage* page = OwnerPage;
  TRestore<int> top(BandTop);
  if (!IsFixedKind(Kind)) BandTop = page->PosY;
  bool moved = false;
  // Whether the band passed its fit test, and the limit it was tested against.
  bool fitted = false;
  Int64 limit = 0;
  if (Stretched) {
    std::vector<int> heights;
    SwapHeights(heights, false);
    // Objects with flag 1 reach down to the band's bottom: with NeededHeight 200, one at Top 30
    // gets 170.
    for (TfrView* v : Items)
      if (dynamic_cast<TfrStretcheable*>(v) && (v->Flags & 1) && v->Height > 0) v->Height = NeededHeight - v->Top;
    SplitHeight = NeededHeight;
    // A page footer stands at the page's bottom limit, and the overlay on the page: neither
    // has a place on another page.
    if (!Breaked && !IsFixedKind(Kind)) {
      // The limit is taken before CheckBreak, which may move to another page; fitted is true only
      // if no break happened, so the two belong together.
      limit = FreeLimit(page);
      fitted = !CheckBreak(BandTop, NeededHeight);
      BandTop = page->PosY;
    }
    if (Breaked) {
      EmitSplit();
    } else {
      moved = EmitObjects();
      if (HasCross && Kind != btPageFooter) EmitCross();
    }
    // The stretched heights hold for this record alone. Without the restore, the next record would
    // start from them.
    SwapHeights(heights, true);
    // EmitSplit sets PosY itself, and after sub-reports it has been moved already, so adding the
    // height again would leave a gap.
    if (!Breaked && !moved && !IsFixedKind(Kind)) {
      page->PosY += NeededHeight;
      CheckPlaced(*this, fitted, limit, NeededHeight);
    }
  } else {
    if (!IsFixedKind(Kind) && !Breaked) {
      limit = FreeLimit(page);
      fitted = !CheckBreak(BandTop, BandHeight);
      BandTop = page->PosY;
    }
    if (Breaked) {
      SplitHeight = NeededHeight;
      EmitSplit();
    } else {
      moved = EmitObjects();
      if (HasCross && Kind != btPageFooter) EmitCross();
      if (!IsFixedKind(Kind) && !moved) {
        page->PosY += BandHeight;
        CheckPlaced(*this, fitted, limit, BandHeight);
      }
    }
  }
  // If another band printed in between, the row of columns starts over.
  if (page->LastShown != this) ColumnIndex = 1;
  page->LastShown = this;
  if (BandObject && BandObject->Columns > 1 && BandObject->NewColumnAfter == 1) {
    const int c = ColumnIndex;
    if (c == 1) ColumnOriginX = page->ShiftX;
    ColumnIndex = c + 1;
    if (ColumnIndex > BandObject->Columns) {
      page->ShiftX = ColumnOriginX;
      ColumnIndex = 1;
    } else {
      // With width 200, gap 10 and origin 50, the second column starts at 260 and the third at
      // 470. PosY goes back up so they stand level; after the last column it stays below the row.
      page->ShiftX = (BandObject->ColumnWidth + BandObject->ColumnGap) * c + ColumnOriginX;
      page->PosY -= std::max(NeededHeight, BandHeight);
    }
    // The next record's column is one of the band's columns.
    assert(ColumnIndex >= 1 && ColumnIndex <= BandObject->Columns);
  }
  if (IsDataKind(Kind)) Accumulate();
}

// ================================================================ objects

bool TfrBand::EmitObjects() {
  TRestore<TfrBand*> printing(OwnerPage->PrintingBand, this);
  TfrEngineState& s = frState();
  for (std::size_t i = 0; i < Items.size(); ++i) {
    TfrView* v = Items[i];
    if (v->TypeCode == 3) {
      // Sub-reports come last in a band: they print their pages here and move the position.
      if (!v->IsVisible()) continue;
      SubReportIndex = static_cast<int>(i);
      TfrPage* page = OwnerPage;
      const int y1 = page->PosY + std::max(0, BandHeight);
      const int before = s.PageIndex;
      RunSubReports(false);
      // Sub-reports that end above the band's bottom on the same page must not let the next band
      // overlap it. After a page change the old y1 means nothing.
      if (s.PageIndex == before && page->PosY < y1) page->PosY = y1;
      // RunSubReports takes the remaining sub-reports from SubReportIndex on, so the loop ends
      // here; true tells Output that the position has been moved.
      return true;
    }
    EmitObject(v);
    if (Terminated()) break;
  }
  return false;
}

bool TfrBand::RunSubReports(bool Resume) {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  TfrPage* page = OwnerPage;
  TRestore<bool> hosting(page->HostingSubReports, true);
  std::vector<TfrPage*> targets;
  for (std::size_t i = static_cast<std::size_t>(SubReportIndex); i < Items.size(); ++i)
    if (auto* sub = dynamic_cast<TfrSubReportView*>(Items[i]);
        sub && sub->IsVisible() && r && sub->TargetPage >= 0 && sub->TargetPage < r->Pages()->Count()) {
      TfrPage* target = r->Pages()->Page(sub->TargetPage);
      // A page is no sub-report of itself, nor of a page it is printing a sub-report of.
      if (target == page || target->HostingSubReports) continue;
      targets.push_back(target);
      // On resuming, the targets are gathered in the same order so that SubReportDone still fits
      // by index, but their records and positions are kept.
      if (Resume) continue;
      // The target page is formed with recording on and an empty list; ReplayRecords then works
      // through the records from PlayIndex 0 and can stop and go on later.
      target->RecordMode = 1;
      target->Records.clear();
      {
        TRestore<TfrPage*> current(s.CurrentPage, target);
        target->FormPage();
      }
      // The sub-report starts at its view's place in the band and takes the host page's bottom and
      // margins, so it runs out of room where the host does.
      target->PosY = sub->Top + BandTop;
      target->BottomY = page->BottomY;
      target->ShiftX = page->ShiftX + sub->Left;
      target->LeftMargin = page->LeftMargin;
      target->TopMargin = page->TopMargin;
      target->RightMargin = page->RightMargin;
      target->BottomMargin = page->BottomMargin;
      target->MarginsOn = page->MarginsOn;
      target->Columns = 1;
      target->PlayIndex = 0;
    }
  if (!Resume) {
    SubReportDone.assign(targets.size(), false);
    page->PendingBand = nullptr;
  }
  // What the replays have taken so far; a round on a fresh page that takes nothing more
  // shows that what is left fits on no page.
  auto progress = [&] {
    std::size_t taken = 0;
    for (std::size_t k = 0; k < targets.size(); ++k)
      taken += static_cast<std::size_t>(targets[k]->PlayIndex) + (SubReportDone[k] ? 1 : 0);
    return taken;
  };
  for (bool breakBefore = false;; breakBefore = true) {
    const std::size_t before = progress();
    SubReportsDone = true;
    SubReportMaxY = page->PosY;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      if (SubReportDone[k]) continue;
      TfrPage* target = targets[k];
      // Later rounds follow a page change, so the targets go on from the host's new position.
      if (breakBefore) {
        target->PosY = page->PosY;
        target->BottomY = page->BottomY;
      }
      bool stopped;
      {
        TRestore<TfrPage*> current(s.CurrentPage, target);
        stopped = target->ReplayRecords();
      }
      if (stopped) {
        SubReportsDone = false;
      } else {
        SubReportDone[k] = true;
        // Of two sub-reports ending at 400 and 650, the lower end counts, and the host goes on
        // below 650.
        SubReportMaxY = std::max(SubReportMaxY, target->PosY);
      }
    }
    if (SubReportsDone || Terminated() || (breakBefore && progress() == before)) break;
    // A host that is itself a sub-report page leaves the page change to its own host. PendingBand
    // marks this band for resuming, and the records are kept, since the cleanup below is not
    // reached.
    if (page->IsSubPage) {
      page->PendingBand = this;
      return false;
    }
    // The band is not to run its script a second time if the new page shows it again.
    if (page->LastShown) page->LastShown->SkipScriptOnce = true;
    const int pageBefore = s.PageIndex;
    page->NewPage();
    if (s.PageIndex == pageBefore) break;  // a band of a page being opened: no page to go on to
  }
  for (TfrPage* target : targets) {
    target->Records.clear();
    target->RecordMode = 0;
  }
  s.CurrentPage = page;
  s.CurrentBand = this;
  // From PosY 100 with NeededHeight 60, an end at 650 leads to 650 and an end at 120 to 160: the
  // band takes at least its own height.
  page->PosY += std::max(NeededHeight, SubReportMaxY - page->PosY);
  page->PendingBand = nullptr;
  return true;
}

void TfrBand::EmitObject(TfrView* View) {
  TfrEngineState& s = frState();
  s.CurrentPage = OwnerPage;
  s.CurrentBand = this;
  // Cells of a cross band also stand in the row's Items; EmitCells prints them at each column, so
  // they are passed over here.
  if (View->OwnerBand != this) return;
  TfrReport* r = Running();
  // A split band emits even in the calculating pass.
  if (Breaked || !s.CalcOnlyPass) {
    TMemoryStream* target = Root()->PreparedPages()->PageStream(s.PageIndex);
    if (!target) return;
    target->SetPosition(target->Size());
    const int left = View->Left, top = View->Top;
    // The view carries page coordinates only while it is emitted. Errors are caught, so the
    // restore below runs and the next record does not inherit the shift.
    View->Left += OwnerPage->ShiftX - OwnerPage->LeftMarginPx();
    View->Top += BandTop;
    try {
      View->EmitPrepared(target);
    } catch (const Exception& e) {
      if (r) r->BuildExpressionError(e);
    }
    View->Left = left;
    View->Top = top;
    if (auto* memo = dynamic_cast<TfrMemoView*>(View); memo && memo->LayoutPass <= 1) NotifyAddIns();
    return;
  }
  // The first pass of a two-pass run: only the scripts run.
  auto* st = dynamic_cast<TfrStretcheable*>(View);
  if (st && st->LayoutPass != 0) {
    st->LayoutPass = 0;
    return;
  }
  if (View->EventScript.Count() == 0) return;
  TRestore<TfrView*> current(s.CurrentView, View);
  RunScript(&View->EventScript);
}

void TfrBand::NotifyAddIns() {
  // A copy: an add-in may change the report while it is told.
  const std::vector<TObject*> listed = TfrGlobals::Instance()->NotificationList;
  for (TObject* o : listed) {
    // The cast is unchecked, so whatever is put on NotificationList must be a TfrView.
    auto* v = static_cast<TfrView*>(o);
    if (v->OwnerPage == OwnerPage) v->SpareHookA();
  }
}

void TfrBand::EmitSplit() {
  TfrPage* page = OwnerPage;
  for (TfrView* v : Items) {
    v->IsSelected = true;  // not placed yet
    v->EngineMark = false;
    // The fourth value stored is the height, not a bottom edge, and the end of the method reads it
    // back from Bottom as a height.
    v->OriginalRect = {v->Left, v->Top, v->Width, v->Height};
    if (v->BandAlign == 5) v->Top = NeededHeight - v->Height;
  }
  // Positions and heights move by what is left of a stretched object at every round: they are
  // held within the coordinate range, so that sums of a few stay within an int however many
  // rounds a tall band takes.
  auto moved = [](int v, Int64 by) { return static_cast<int>(ClampCoord(Int64(v) + by)); };
  // When an object grows by its leftover, unplaced objects that start below it and within its
  // width move down by the same amount.
  auto below = [this, moved](TfrView* v, int shift) {
    for (TfrView* o : Items)
      if (o != v && o->IsSelected && o->Top >= v->Top + v->Height && o->Left >= v->Left && o->Left <= v->Left + v->Width)
        o->Top = moved(o->Top, shift);
  };
  int deepest = NeededHeight;
  // A probe does not start a page. If the rest fits after all, the band prints like an ordinary
  // one.
  if (!CheckBreak(BandTop, SplitHeight, true)) {
    EmitObjects();
    for (TfrView* v : Items) v->IsSelected = false;
  } else {
    // Each round fills what room the page has; every round places or moves up every
    // remaining object, and a fixed object taller than an empty page is printed clipped, so
    // the split always ends.
    for (int round = 0; !Terminated(); ++round) {
      const int room = page->BottomY - ColumnFooterHeight(page) - BandTop - 2;
      // At the top of a page, without room, or after a very long run of rounds, waiting for a
      // better page is pointless, and a fixed object at Top 0 is printed clipped.
      const bool freshPage = BandTop <= page->TopMarginPx() || room <= 0 || round > 10000;
      deepest = 0;
      for (TfrView* v : Items) {
        if (!v->IsSelected) continue;
        auto* st = dynamic_cast<TfrStretcheable*>(v);
        if (v->Top >= 0 && v->Top < std::max(room, 1)) {
          if (v->Top + v->Height < room) {
            EmitObject(v);
            v->IsSelected = false;
            deepest = std::max(deepest, v->Top + v->Height);
          } else if (st && room > 0) {
            const int h = v->Height;
            if (st->LayoutPass == 0) st->CalcHeight();
            // With room 300, an object of height 500 at Top 100 is cut to 201. If its leftover is
            // 20, the height becomes 520, and after the round Top is -200, so 320 remain for the
            // next page.
            v->Height = room - v->Top + 1;
            const int rest = st->LeftoverHeight();
            // A part too low for even one line is not emitted; the text waits for the next page.
            if (st->OneLineHeight() < v->Height) {
              st->LayoutPass = 2;
              EmitObject(v);
            }
            v->Height = h;
            below(v, rest);
            v->Height = moved(v->Height, rest);
            deepest = std::max(deepest, room);
          } else if (freshPage && v->Top == 0) {
            const int h = v->Height;
            v->Height = std::max(room, 1);
            EmitObject(v);
            v->Height = h;
            v->IsSelected = false;
            deepest = std::max(deepest, std::max(room, 1));
          } else {
            // Parked at the end of the room, the object lands at Top 0 once the room is subtracted
            // after this round.
            v->Top = std::max(room, 1);
          }
        } else if (v->Top < 0 && v->Top + v->Height >= 0 && st) {
          // A negative Top means that earlier pages took a part. Top -200 and height 520 leave
          // 320, printed from the band's top if that fits.
          if (v->Top + v->Height < room) {
            v->Height = v->Top + v->Height;
            v->Top = 0;
            st->LayoutPass = 2;
            v->IsSelected = false;
            deepest = std::max(deepest, v->Height);
            // An object that reaches to the band's bottom waits until the depth of the last part
            // is known and is emitted after the loop.
            if (v->Flags & 1) v->EngineMark = true;
            else EmitObject(v);
          } else {
            const int t = v->Top, h = v->Height;
            v->Top = 0;
            v->Height = room;
            st->LayoutPass = 2;
            EmitObject(v);
            // Top and height go back to the whole object's values, so that the subtraction after
            // the round counts this page's room off them.
            v->Top = t;
            v->Height = h;
            const int rest = st->LeftoverHeight();
            below(v, rest);
            v->Height = moved(v->Height, rest);
            deepest = std::max(deepest, room);
          }
        } else if (v->Top < 0) {
          v->IsSelected = false;  // printed on earlier pages already
        }
      }
      bool remaining = false;
      for (TfrView* v : Items)
        if (v->IsSelected) {
          v->Top = moved(v->Top, -std::max(room, 1));
          remaining = true;
        }
      if (!remaining) break;
      // Asks for far more room than is left, so that a new column or page starts whatever the
      // remaining objects need.
      CheckBreak(page->PosY, 10000);
      BandTop = page->PosY;
    }
  }
  SplitHeight = deepest;
  for (TfrView* v : Items)
    if (v->EngineMark) {
      v->Height = SplitHeight;
      EmitObject(v);
      v->EngineMark = false;
    }
  // The rounds have shifted tops and heights; the designed layout must be back before the next
  // record is printed.
  for (TfrView* v : Items) {
    v->Top = v->OriginalRect.Top;
    v->Height = v->OriginalRect.Bottom;
    v->IsSelected = false;
  }
  page->PosY = BandTop + SplitHeight;
}

// ================================================================ cross-tabs

void TfrBand::EmitCells(TfrBand* Cross, int X) {
  TfrEngineState& s = frState();
  TRestore<TfrBand*> active(s.CurrentBand, Cross);
  // Line counters in a cell are those of the row it stands in.
  Cross->LocalLine = LocalLine;
  Cross->GlobalLine = GlobalLine;
  // AggregateFunction follows this link from the cell to the row and on to the data band that
  // holds the slots, so it is set anew for each row.
  if (Cross->Kind == btCrossData) Cross->AggregateSource = this;
  TMemoryStream* target = Root()->PreparedPages()->PageStream(s.PageIndex);
  if (!target) return;
  target->SetPosition(target->Size());
  for (TfrView* v : Cross->Items) {
    // A cell belongs to a column band and a row at once; views that stand only in the column
    // band's list belong to other rows.
    if (std::find(Items.begin(), Items.end(), v) == Items.end()) continue;
    const int left = v->Left, top = v->Top;
    v->Left += X;
    v->Top += BandTop;
    bool failed = false;
    try {
      if (!s.CalcOnlyPass) {
        v->EmitPrepared(target);
      } else if (v->EventScript.Count() > 0) {
        TRestore<TfrView*> current(s.CurrentView, v);
        TfrGlobals::Instance()->Interpretator->RunSource(&v->EventScript);
      }
    } catch (const Exception& e) {
      if (TfrReport* r = Running()) r->BuildExpressionError(e);
      failed = true;
    }
    // Set after a failure too, since Measure and EmitObject tell cells from the row's own objects
    // by OwnerBand.
    v->OwnerBand = Cross;
    v->Left = left;
    v->Top = top;
    if (failed) break;
  }
}

void TfrBand::ColumnOverflow(int& X, int Width, int RowPage) {
  TfrEngineState& s = frState();
  TfrPage* page = OwnerPage;
  const int lm = page->LeftMarginPx();
  // A column that ends exactly at the right margin still fits.
  if (page->RightMarginPx() >= X + Width) return;
  // CrossShiftX adds up the width left behind on earlier pages: moving on from X 700 with a left
  // margin of 50 adds 650.
  s.CrossShiftX += X - lm;
  X = lm;
  ++s.PageIndex;
  TfrEMFPages* pages = Root()->PreparedPages();
  // The first row that runs over adds the page, with overlay and page header; later rows find it
  // there and print on it.
  if (s.PageIndex >= pages->Count()) {
    pages->Add(page);
    // The overlay and header start from the top margin, then PosY returns to the row's own height,
    // where its cells go on.
    TRestore<int> position(page->PosY, page->TopMarginPx());
    TRestore<TfrBand*> active(s.CurrentBand, this);
    page->ShowBand(page->Band(btOverlay));
    TfrBand* header = page->Band(btPageHeader);
    if (RowPage != 0 || (header->BandFlags & frband::OnFirstPage)) page->ShowBand(header);
    if (TfrReport* r = Running()) r->Progress(s.PageIndex + 1);
  }
  TfrBand* crossHeader = page->Band(btCrossHeader);
  if (crossHeader->BandObject && (crossHeader->BandFlags & frband::RepeatHeader)) {
    EmitCells(crossHeader, lm);
    // The repeated header takes the left edge, so with a margin of 50 and a width of 120 the
    // column goes on at 170.
    X = lm + crossHeader->BandWidth;
  }
}

void TfrBand::EmitCross() {
  TfrEngineState& s = frState();
  TfrReport* r = Running();
  TfrPage* page = OwnerPage;
  s.CrossShiftX = 0;
  page->CrossColumnNo = 1;
  int x = 0;
  TRestore<bool> inCross(s.InCross, true);
  // Columns that run over raise PageIndex. The row's own page is kept here and put back at the
  // end, so the next band does not print on a continuation page.
  const int rowPage = s.PageIndex;
  if (r && r->OnBeginColumn()) r->OnBeginColumn()(this);
  TfrBand* header = page->Band(btCrossHeader);
  TfrBand* data = page->Band(btCrossData);
  TfrBand* footer = page->Band(btCrossFooter);
  if (header->BandObject) {
    RunScript(header->BandScript.get());
    EmitCells(header, header->BandLeft);
    x = header->BandLeft + header->BandWidth;
  }
  if (data->BandObject && !Terminated()) {
    if (x == 0) x = data->BandLeft;
    TfrDataset* ds = data->Source ? data->Source : CrossSource;
    // Declared outside the inner block because ds may point to it until the column loop ends.
    std::unique_ptr<TzeVodaDataset> counted;
    if (ds && Kind == btMasterFooter) {
      ds->GoFirst();
      if (ds->AtEnd()) {
        // A footer lines up under the widest row.
        counted = std::make_unique<TzeVodaDataset>(nullptr);
        counted->SetRangeEnd(TRangeEnd::reCount);
        counted->SetRangeEndCount(CrossColumnsMax);
        ds = counted.get();
      }
    }
    if (ds) {
      ds->GoFirst();
      while (!ds->AtEnd() && !Terminated()) {
        s.CurrentView = data->BandObject;
        int w = data->BandWidth;
        if (r && r->OnPrintColumn()) r->OnPrintColumn()(page->CrossColumnNo, w);
        RunScript(data->BandScript.get());
        // The overflow test comes before the cells are emitted, so a column is moved whole and not
        // cut at the margin.
        ColumnOverflow(x, w, rowPage);
        EmitCells(data, x);
        // Both calls must come before CrossColumnNo is raised, because Accumulate picks the
        // per-column slots by it. The cross data band collects for the cross footer, the row for
        // its own footers.
        data->Accumulate();
        if (IsDataKind(Kind)) Accumulate();
        x += w;
        ++page->CrossColumnNo;
        ds->GoNext();
      }
      CrossColumnsMax = std::max(CrossColumnsMax, ds->RecordIndex());
    }
  }
  if (footer->BandObject && !Terminated()) {
    if (x == 0) x = footer->BandLeft;
    RunScript(footer->BandScript.get());
    ColumnOverflow(x, footer->BandWidth, rowPage);
    EmitCells(footer, x);
    // The cross footer's totals belong to one row; clearing them here lets the next row start from
    // unset.
    footer->ResetValues();
  }
  s.PageIndex = rowPage;
  s.CrossShiftX = 0;
}
