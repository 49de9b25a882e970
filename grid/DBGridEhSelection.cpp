// The grid's selection: nothing, whole records (by bookmark), a block of cells, whole columns
// or everything; which cells it holds, its bounds in grid coordinates, and its extension.
#include "grid/DBGridEh.h"
#include "core/Scope.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>
#include <cassert>

// ================================================================ selected columns

int TDBGridEhSelectionCols::ColumnIndex(TColumnEh* Column) const { return Column->Index(); }

// Takes an index into the grid's Columns; DataToRawColumn turns it into the raw grid column that
// InvalidateCol expects.
void TDBGridEhSelectionCols::InvalidateColumnArea(TColumnEh* Column) {
  FGrid->InvalidateCol(FGrid->DataToRawColumn(ColumnIndex(Column)));
}

// Inserts before the first selected column with a higher index: with columns 1 and 4 selected,
// column 3 goes in at position 1. It does not look for duplicates, so callers test IndexOf first.
void TDBGridEhSelectionCols::AddInOrder(TColumnEh* Column) {
  int index = ColumnIndex(Column);
  for (int i = 0; i < Count(); ++i)
    if (ColumnIndex(Items(i)) > index) {
      Insert(i, Column);
      return;
    }
  Add(Column);
}

void TDBGridEhSelectionCols::Clear() {
  // The areas must be marked for repaint while the list still names the columns.
  for (int i = 0; i < Count(); ++i) InvalidateColumnArea(Items(i));
  TColumnsEhList::Clear();
  FAnchor = nullptr;
  if (TDBGridEhSelection* sel = FGrid->Selection()) sel->NotifyChanged();
}

void TDBGridEhSelectionCols::SelectColumn(TColumnEh* Column, bool AddSel) {
  TDBGridEhSelection* sel = FGrid->Selection();
  // Another kind of selection gives up its content first, because ChangeKind only switches the
  // kind.
  if (sel->SelectionKind() != gstColumns) sel->Reset();
  if (!AddSel) Clear();
  if (IndexOf(Column) < 0) {
    AddInOrder(Column);
    InvalidateColumnArea(Column);
  }
  FAnchor = FShiftCol = Column;
  sel->ChangeKind(gstColumns);
  // Forgets what the previous range extension changed, so a later one cannot take back columns
  // chosen before this call.
  FShiftAdded.Clear();
  sel->NotifyChanged();
}

void TDBGridEhSelectionCols::ToggleColumn(TColumnEh* Column) {
  TDBGridEhSelection* sel = FGrid->Selection();
  if (sel->SelectionKind() != gstColumns) sel->Reset();
  if (IndexOf(Column) >= 0) Remove(Column);
  else AddInOrder(Column);
  InvalidateColumnArea(Column);
  // The anchor moves here even when the column was just switched off. ExtendToColumn then clears a
  // range instead of selecting one: with columns 1 to 5 selected, toggling 2 and extending to 4
  // leaves 1 and 5.
  FAnchor = FShiftCol = Column;
  // Switching off the last selected column ends the column selection altogether.
  sel->ChangeKind(Count() > 0 ? gstColumns : gstNon);
  FShiftAdded.Clear();
  sel->NotifyChanged();
}

// One walk of a range extension; Add false takes back. At Cross the walk turns to adding.
void TDBGridEhSelectionCols::WalkColumns(int From, int To, int Step, bool Add, int Cross) {
  TDBGridEhSelection* sel = FGrid->Selection();
  // Both ends are handled, since the test against To comes after the work. Step must lead from
  // From towards To, or the walk never meets its end.
  for (int i = From;; i += Step) {
    if (i == Cross) Add = true;
    TColumnEh* c = FGrid->Columns()->Items(i);
    // The anchor's own state decides the direction of the whole walk. It stays constant, because
    // none of the steps below changes the anchor column itself.
    bool anchorOn = IndexOf(FAnchor) >= 0;
    bool selected = IndexOf(c) >= 0;
    bool recorded = FShiftAdded.IndexOf(c) >= 0;
    // With the anchor off, adding clears and taking back restores.
    bool selecting = anchorOn == Add;
    if (Add) {
      // Hidden columns are passed over when selecting, and columns already in the wanted state are
      // not recorded, so taking back leaves them alone.
      bool acts = anchorOn ? c->Visible() && !selected : c != FAnchor && selected;
      if (acts) {
        if (selecting) AddInOrder(c);
        else Remove(c);
        FShiftAdded.Add(c);
        InvalidateColumnArea(c);
        sel->NotifyChanged();
      }
    } else {
      // Only columns recorded in FShiftAdded are undone. A column that was selected before the
      // extension began therefore survives when the range shrinks over it.
      bool acts = anchorOn ? c != FAnchor && selected && recorded : !selected && recorded;
      if (acts) {
        if (anchorOn) Remove(c);
        else AddInOrder(c);
        // Once undone, the column leaves the record; a later walk over it can change and record it
        // anew.
        FShiftAdded.Remove(c);
      }
      InvalidateColumnArea(c);
      sel->NotifyChanged();
    }
    if (i == To) break;
  }
}

void TDBGridEhSelectionCols::ExtendToColumn(TColumnEh* Column) {
  TDBGridEhSelection* sel = FGrid->Selection();
  if (sel->SelectionKind() != gstColumns) sel->Reset();
  if (!FAnchor) {
    // Without an anchor the column is added to the existing selection and becomes the start of the
    // next range.
    SelectColumn(Column, true);
    FAnchor = Column;
  } else {
    // The range runs from the anchor a to the previous end s, and t is the new end. With no
    // previous end the range starts at the anchor.
    int a = ColumnIndex(FAnchor), s = FShiftCol ? ColumnIndex(FShiftCol) : a, t = ColumnIndex(Column);
    // Either no range is open yet and the walk goes from the anchor to t, or the end has not moved
    // and only that one column is handled again.
    if (s == a || t == s) {
      WalkColumns(s == a ? a : t, t, t < s ? -1 : 1, true, -1);
    } else if (s > a) {
      // A range right of the anchor grows from s to t or shrinks back. With a = 2 and s = 5, t = 3
      // takes back 5 and 4 and keeps 3; t = 0 takes back 5, 4 and 3, then turns at 2 and adds 1
      // and 0.
      if (t > s) WalkColumns(s, t, 1, true, -1);
      else WalkColumns(s, t < a ? t : t + 1, -1, false, t < a ? a : -1);
    } else {
      // The mirror case, with the range left of the anchor.
      if (t < s) WalkColumns(s, t, -1, true, -1);
      else WalkColumns(s, t > a ? t : t - 1, 1, false, t > a ? a : -1);
    }
  }
  FShiftCol = Column;
  sel->ChangeKind(Count() > 0 ? gstColumns : gstNon);
}

// Brings the lists back in line with the grid's Columns. Membership is tested by comparing
// pointers, so a column that has left the grid is not dereferenced.
void TDBGridEhSelectionCols::DropVanishedColumns() {
  TDBGridColumnsEh* cols = FGrid->Columns();
  auto present = [cols](TColumnEh* c) {
    for (int i = 0; i < cols->Count(); ++i)
      if (cols->Items(i) == c) return true;
    return false;
  };
  // Runs backwards so that a deletion does not shift the entries still to be checked.
  for (int i = Count() - 1; i >= 0; --i)
    if (!present(Items(i))) Delete(i);
  for (int i = FShiftAdded.Count() - 1; i >= 0; --i)
    if (!present(FShiftAdded.Items(i))) FShiftAdded.Delete(i);
  if (FAnchor && !present(FAnchor)) FAnchor = nullptr;
  if (FShiftCol && !present(FShiftCol)) FShiftCol = nullptr;
  // Remaining columns may have changed places. The sort has to follow the removals because it
  // calls Index() on each entry.
  Sort([](void* a, void* b) {
    return static_cast<TColumnEh*>(a)->Index() - static_cast<TColumnEh*>(b)->Index();
  });
}

// Drops every reference to the column without repainting or notifying. The selection kind stays as
// it was; SyncWithContent resets it if the list is now empty.
void TDBGridEhSelectionCols::ColumnGone(TColumnEh* Column) {
  while (Remove(Column) >= 0) {
  }
  while (FShiftAdded.Remove(Column) >= 0) {
  }
  if (FAnchor == Column) FAnchor = nullptr;
  if (FShiftCol == Column) FShiftCol = nullptr;
}

// The bounds enclose unselected columns too: selecting 1 and 4 gives a span that includes 2 and 3.
// All sides are -1 when no column is selected.
TGridRect TDBGridEhSelectionCols::BoundsInGrid() const {
  if (Count() == 0) return {-1, -1, -1, -1};
  int lo = ColumnIndex(Items(0)), hi = lo;
  for (int i = 1; i < Count(); ++i) {
    lo = std::min(lo, ColumnIndex(Items(i)));
    hi = std::max(hi, ColumnIndex(Items(i)));
  }
  return {FGrid->DataToRawColumn(lo), 0, FGrid->DataToRawColumn(hi), FGrid->RowCount()};
}

// ================================================================ a block of cells

bool TDBGridEhSelectionRect::IsUsable() const {
  return FGrid->DataSource() && FGrid->DataSet() && FGrid->DataLink()->Active();
}

// Turns a query on a block without an active dataset into an exception that names the calling
// method.
void TDBGridEhSelectionRect::CheckUsable(const char* Message) const {
  if (!IsUsable()) throw EInvalidGridOperation(Format(SSelectionRectEh, {String(Message)}));
}

String TDBGridEhSelectionRect::TopRowBookmark() const {
  CheckUsable("TDBGridEhSelectionRect.GetTopRow");
  // The corners may lie in either order, so the bookmarks are compared each time; when both are
  // the same record the anchor's is returned.
  return FGrid->DataSet()->CompareBookmarks(FAnchor.Row, FExtent.Row) <= 0 ? FAnchor.Row : FExtent.Row;
}

String TDBGridEhSelectionRect::BottomRowBookmark() const {
  CheckUsable("TDBGridEhSelectionRect.GetBottomRow");
  return FGrid->DataSet()->CompareBookmarks(FAnchor.Row, FExtent.Row) < 0 ? FExtent.Row : FAnchor.Row;
}

int TDBGridEhSelectionRect::LeftColumnIndex() const {
  CheckUsable("TDBGridEhSelectionRect.GetLeftCol");
  return std::min(FAnchor.Col, FExtent.Col);
}

int TDBGridEhSelectionRect::RightColumnIndex() const {
  CheckUsable("TDBGridEhSelectionRect.GetRightCol");
  return std::max(FAnchor.Col, FExtent.Col);
}

bool TDBGridEhSelectionRect::ContainsDataCell(int ColIndex, const String& Bookmark) const {
  // Raises rather than answering false when the data is not active.
  CheckUsable("TDBGridEhSelectionRect.CellSelected");
  TDataSet* ds = FGrid->DataSet();
  if (ds->CompareBookmarks(TopRowBookmark(), Bookmark) > 0) return false;
  if (ds->CompareBookmarks(BottomRowBookmark(), Bookmark) < 0) return false;
  return ColIndex >= LeftColumnIndex() && ColIndex <= RightColumnIndex();
}

void TDBGridEhSelectionRect::Reset() {
  FAnchor = TDBCell();
  FExtent = TDBCell();
  FGrid->Invalidate();
  if (TDBGridEhSelection* sel = FGrid->Selection()) sel->NotifyChanged();
}

namespace {

// The parts of the union of A and B outside their intersection, as up to four bands.
std::vector<TRect> ChangedBands(const TRect& A, const TRect& B) {
  TRect in;
  // Without an overlap both boxes have to be repainted whole. Either may be empty here, which the
  // caller filters out.
  if (IsRectEmpty(A) || IsRectEmpty(B) || !IntersectRect(in, A, B)) return {A, B};
  TRect all{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
  // The bands cover the enclosing rectangle minus the overlap. For boxes 0,0,100,50 and 0,0,60,80
  // the overlap is 0,0,60,50, leaving the right band 60,0,100,80 and the bottom band 0,50,60,80.
  // Equal boxes leave none.
  std::vector<TRect> bands = {TRect{all.Left, all.Top, in.Left, all.Bottom}, TRect{in.Left, all.Top, in.Right, in.Top},
                              TRect{in.Right, all.Top, all.Right, all.Bottom},
                              TRect{in.Left, in.Bottom, in.Right, all.Bottom}};
  bands.erase(std::remove_if(bands.begin(), bands.end(), [](const TRect& r) { return IsRectEmpty(r); }), bands.end());
  return bands;
}

}  // namespace

void TDBGridEhSelectionRect::ExtendTo(int Col, const String& Bookmark, bool KeepAnchor) {
  TDBGridEhSelection* sel = FGrid->Selection();
  // With kind gstNon this leaves the corners alone, so a single cell set by an earlier call still
  // serves as the anchor.
  if (sel->SelectionKind() != gstRectangle) sel->Reset();
  TDBCell oldAnchor = FAnchor, oldExtent = FExtent;
  if (FAnchor.Col == -1 || !KeepAnchor) FAnchor = {Col, Bookmark};
  FExtent = {Col, Bookmark};
  // A block needs two different cells. When both corners coincide the kind falls back to gstNon,
  // but the corners are kept so that the next call can extend from them.
  if (FAnchor.Col != FExtent.Col) sel->ChangeKind(gstRectangle);
  else if (FGrid->DataSet() && FGrid->DataSet()->CompareBookmarks(FAnchor.Row, FExtent.Row) != 0)
    sel->ChangeKind(gstRectangle);
  else if (sel->SelectionKind() == gstRectangle)
    sel->ChangeKind(gstNon);
  if (!FGrid->HandleAllocated()) return;
  TRect oldBox{0, 0, 0, 0};
  if (oldAnchor.Col >= 0) oldBox = CellRangeBox(oldAnchor.Col, oldExtent.Col, oldAnchor.Row, oldExtent.Row);
  TRect newBox = CellRangeBox(FAnchor.Col, FExtent.Col, FAnchor.Row, FExtent.Row);
  for (const TRect& r : ChangedBands(oldBox, newBox))
    if (!IsRectEmpty(r)) FGrid->InvalidateRect(&r);
  sel->NotifyChanged();
}

// Translates bookmarks into rows of the data link's buffer, then into pixels. Rows outside the
// buffer are clipped: with records 10 to 19 loaded, a block from 5 to 12 covers buffer rows 0 to
// 2.
TRect TDBGridEhSelectionRect::CellRangeBox(int Col1, int Col2, String Row1, String Row2) {
  if (Col1 > Col2) std::swap(Col1, Col2);
  TDataSet* ds = FGrid->DataSet();
  TGridDataLinkEh* link = FGrid->DataLink();
  if (!ds || !link->Active() || link->RecordCount() == 0) return TRect{0, 0, 0, 0};
  if (ds->CompareBookmarks(Row1, Row2) > 0) std::swap(Row1, Row2);
  int last = link->RecordCount() - 1, top = last, bottom = last;
  auto at = [&](int r) {
    // Moves the link's active record to read its bookmark, so it may be called only while the
    // scope below is there to restore the position.
    link->SetActiveRecord(r);
    return ds->Bookmark();
  };
  {
    TActiveRecordScopeEh scope(link);
    if (ds->CompareBookmarks(Row1, at(0)) < 0) top = 0;
    else
      for (int r = 0; r <= last; ++r)
        if (ds->CompareBookmarks(at(r), Row1) == 0) {
          top = r;
          break;
        }
    if (ds->CompareBookmarks(Row2, at(last)) <= 0)
      for (int r = 0; r <= last; ++r)
        if (ds->CompareBookmarks(at(r), Row2) == 0) {
          bottom = r;
          break;
        }
  }
  int off = FGrid->TopDataOffset();
  TRect a = FGrid->CellRect(FGrid->DataToRawColumn(Col1), top + off);
  TRect b = FGrid->CellRect(FGrid->DataToRawColumn(Col2), bottom + off);
  // If one corner cell has no visible rectangle, the other corner's cell alone stands for the box.
  if (IsRectEmpty(a)) return b;
  if (IsRectEmpty(b)) return a;
  return TRect{std::min(a.Left, b.Left), a.Top, std::max(a.Right, b.Right), b.Bottom};
}

TGridRect TDBGridEhSelectionRect::BoundsInGrid() {
  TGridDataLinkEh* link = FGrid->DataLink();
  TDataSet* ds = FGrid->DataSet();
  if (!link->Active() || !ds || FAnchor.Col < 0) return {-1, -1, -1, -1};
  String topB = TopRowBookmark(), bottomB = BottomRowBookmark();
  int top = -1, bottom = -1;
  {
    TActiveRecordScopeEh scope(link);
    for (int r = 0; r < link->RecordCount(); ++r) {
      link->SetActiveRecord(r);
      String b = ds->Bookmark();
      // Compares by order, not equality, so a corner outside the buffer still clips properly. With
      // records 10 to 19 loaded, a block 5 to 12 gives rows 0 and 2, while 5 to 7 finds no bottom
      // row and yields no bounds.
      if (top < 0 && ds->CompareBookmarks(b, topB) >= 0) top = r;
      if (ds->CompareBookmarks(b, bottomB) <= 0) bottom = r;
    }
  }
  if (top < 0 || bottom < 0) return {-1, -1, -1, -1};
  int off = FGrid->TopDataOffset();
  return {FGrid->DataToRawColumn(LeftColumnIndex()), top + off, FGrid->DataToRawColumn(RightColumnIndex()),
          bottom + off};
}

// ================================================================ the selection

TDBGridEhSelection::TDBGridEhSelection(TCustomDBGridEh* AGrid)
    : FGrid(AGrid),
      FColumns(std::make_unique<TDBGridEhSelectionCols>(AGrid)),
      FRect(std::make_unique<TDBGridEhSelectionRect>(AGrid)) {}

TDBGridEhSelection::~TDBGridEhSelection() = default;

// The list of selected records belongs to the grid; this class only reaches through to it.
TBookmarkListEh* TDBGridEhSelection::RowBookmarks() const { return FGrid->SelectedRows(); }

bool TDBGridEhSelection::ContainsDataCell(int ColIndex, const String& Bookmark) const {
  switch (FKind) {
    // Whole records are selected, so the column index plays no part.
    case gstRecordBookmarks: return RowBookmarks()->IndexOf(Bookmark) >= 0;
    case gstRectangle: return ColIndex >= 0 && FRect->ContainsDataCell(ColIndex, Bookmark);
    case gstColumns:
      return ColIndex >= 0 && ColIndex < FGrid->Columns()->Count() &&
             FColumns->IndexOf(FGrid->Columns()->Items(ColIndex)) >= 0;
    case gstAll: return true;
    case gstNon: return false;
  }
  return false;
}

void TDBGridEhSelection::Reset() {
  // Opening the editor may raise, so the closing step is no destructor.
  TryFinally(
      [this] {
        switch (FKind) {
          case gstRecordBookmarks: RowBookmarks()->Clear(); break;
          case gstRectangle: FRect->Reset(); break;
          case gstColumns: FColumns->Clear(); break;
          case gstAll: FGrid->Invalidate(); break;
          case gstNon: break;
        }
      },
      [this] {
        // Runs even if clearing the content raised, so the kind always ends as gstNon.
        FKind = gstNon;
        if (FGrid->Options().Contains(dgAlwaysShowEditor) && FGrid->ShouldShowEditor()) FGrid->OpenEditor();
      });
}

// Everything is represented by the kind alone; no list of cells or records is filled.
void TDBGridEhSelection::SelectWholeGrid() {
  if (FKind == gstAll) return;
  if (FKind != gstNon) Reset();
  FKind = gstAll;
  FGrid->Invalidate();
}

// Neither clears the previous kind's content nor notifies; callers do both where needed.
void TDBGridEhSelection::ChangeKind(TDBGridEhSelectionType Kind) {
  if (Kind == FKind) return;
  FKind = Kind;
  FGrid->InvalidateEditor();
}

// For lists that were emptied without going through Reset. A block and the whole grid have no list
// to run empty, so they are left alone.
void TDBGridEhSelection::SyncWithContent() {
  bool empty = (FKind == gstRecordBookmarks && RowBookmarks()->Count() == 0) ||
               (FKind == gstColumns && FColumns->Count() == 0);
  if (!empty) return;
  FKind = gstNon;
  FGrid->Invalidate();
}

void TDBGridEhSelection::DataLinkSwitched(bool Active) {
  // The bookmark list learns the link's new state before Reset may clear it.
  RowBookmarks()->SetLinkActive(Active);
  Reset();
}

TGridRect TDBGridEhSelection::BoundsInGrid() {
  switch (FKind) {
    case gstRecordBookmarks: return RowBookmarks()->RowsInView();
    case gstRectangle: return FRect->BoundsInGrid();
    case gstColumns: return FColumns->BoundsInGrid();
    case gstAll: return {0, 0, FGrid->ColCount(), FGrid->RowCount()};
    case gstNon: break;
  }
  return {-1, -1, -1, -1};
}

void TDBGridEhSelection::NotifyChanged() {
  // The event handler is not called for a grid that is being destroyed.
  if (FGrid->ComponentState().Contains(csDestroying)) return;
  if (FGrid->OnSelectionChanged) FGrid->OnSelectionChanged(FGrid);
}
