// The grid's data link (field map and the dataset's notifications) and its list of selected
// rows kept as bookmarks in dataset order.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpl.h"

#include "core/Lists.h"
#include "core/SysUtils.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

// Maps the grid's data columns to dataset fields, passes the dataset's notifications to the grid,
// and keeps the selected rows as a sorted list of bookmarks. Notices that records or values
// changed raise a counter and clear the modified flag, which decides whether a write-back reaches
// the grid. A general dataset change refreshes the bookmark list before the grid's layout.
// Searches in that list share a one-entry cache, so a change to the list has to drop the cached
// answer before the next search. User-visible selection changes then bring the grid's selection
// object into step.
[[noreturn]] void RaiseGridOperationError(const String& Message) { throw EInvalidGridOperation(Message); }

}  // namespace

// ================================================================ the data link

TGridDataLinkEh::~TGridDataLinkEh() { ClearFieldMap(); }

bool TGridDataLinkEh::AddFieldMapping(const String& FieldName) {
  if (FFieldCount >= MaxMapSize) RaiseGridOperationError(STooManyColumnsEh);
  TDataSet* ds = DataSet();
  TField* f = nullptr;
  // A sparse map accepts an unknown name, since FindField returns null, while FieldByName raises
  // for it.
  if (ds) f = FSparseMap ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
  if (FFieldCount == MapCapacity()) {
    Int64 cap = MapCapacity() == 0 ? 8 : Int64(MapCapacity()) * 2;
    // Capacity runs 8, 16, 32 and so on; doubling 134217728 would give 268435456, which is cut to
    // MaxMapSize, 268435455.
    cap = std::min<Int64>(std::max<Int64>(cap, FFieldCount + 1), MaxMapSize);
    FFieldMap.resize(static_cast<size_t>(cap), -1);
  }
  // An unresolved name still takes a slot, so later entries stay aligned with their data columns.
  FFieldMap[FFieldCount] = f ? f->Index() : -1;
  if (f && FGrid) f->FreeNotification(FGrid);
  ++FFieldCount;
  return true;
}

void TGridDataLinkEh::ClearFieldMap() {
  FFieldMap.clear();
  FFieldMap.shrink_to_fit();
  FFieldCount = 0;
}

TField* TGridDataLinkEh::FieldAt(int Index) const {
  if (Index < 0 || Index >= FFieldCount || FFieldMap[Index] < 0) return nullptr;
  TDataSet* ds = DataSet();
  // The map holds indexes, not pointers, so an index past the dataset's present field count yields
  // null.
  if (!ds || FFieldMap[Index] >= ds->FieldCount()) return nullptr;
  return ds->Fields()->Fields(FFieldMap[Index]);
}

bool TGridDataLinkEh::AllFieldsMapped() const {
  TDataSet* ds = DataSet();
  if (!ds) return true;
  if (!ds->DefaultFields()) return false;
  if (FSparseMap)
    for (int i = 0; i < FFieldCount; ++i)
      if (FFieldMap[i] == -1) return false;
  return true;
}

void TGridDataLinkEh::ResetRecord() {
  // RecordChanged also clears FModified, so a second call with no new change goes on to cancel the
  // dataset's edit.
  if (FModified) RecordChanged(nullptr);
  else if (TDataSet* ds = DataSet()) ds->Cancel();
}

int TGridDataLinkEh::MoveBy(int Distance) {
  TDataSet* ds = DataSet();
  // Jumping by record number is kept for moves of more than one row in a browsing dataset, on a
  // grid with memory table support and no footer rows.
  bool positional = Active() && FGrid && FGrid->MemTableSupport() && FGrid->FooterRowCount() == 0 &&
                    std::abs(Distance) > 1 && ds->State() == dsBrowse;
  if (positional) {
    int target = ds->RecNo() + Distance;
    // Record numbers start at 1. From record 10 of 12, a move of 5 aims at 15 and falls through to
    // the inherited MoveBy, which deals with the ends.
    if (target >= 1 && target <= ds->RecordCount()) {
      ds->SetRecNo(target);
      return Distance;
    }
  }
  return TDataLink::MoveBy(Distance);
}

void TGridDataLinkEh::ActiveChanged() {
  ++FChangeCount;
  FModified = false;
  if (FGrid) TGridImpl::LinkActiveChanged(FGrid, Active());
}

void TGridDataLinkEh::DataSetChanged() {
  ++FChangeCount;
  if (FGrid) {
    FGrid->SelectedRows()->Refresh();
    FGrid->RefreshLayout();
  }
  FModified = false;
}

void TGridDataLinkEh::DataSetScrolled(int Distance) {
  if (FGrid) TGridImpl::DataSetScrolled(FGrid, Distance);
}

void TGridDataLinkEh::FocusControl(TField** Field) {
  if (!FGrid || !Field || !*Field) return;
  FGrid->SelectField(*Field);
  // The caller's pointer is nulled only when the field was really selected and the grid got the
  // focus; that marks the request as taken.
  if (FGrid->SelectedField() == *Field && FGrid->AcquireFocus()) {
    *Field = nullptr;
    FGrid->OpenEditor();
  }
}

void TGridDataLinkEh::EditingChanged() {
  if (FGrid) TGridImpl::EditingChanged(FGrid);
}

void TGridDataLinkEh::LayoutChanged() {
  if (FGrid) {
    TRestore changing(TGridImpl::Of(FGrid).FDataLinkLayoutChanging, true);
    FGrid->RebuildLayout();
  }
  TDataLink::LayoutChanged();
}

void TGridDataLinkEh::RecordChanged(TField* Field) {
  ++FChangeCount;
  if (FGrid) TGridImpl::RecordChanged(FGrid, Field);
  FModified = false;
}

void TGridDataLinkEh::UpdateData() {
  // Writing the editor's text can bring the dataset back here, so a nested call returns at once.
  if (FInUpdateData) return;
  TRestore inUpdate(FInUpdateData, true);
  if (FModified && FGrid) FGrid->UpdateData();
  FModified = false;
}

// ================================================================ selected rows

TBookmarkListEh::~TBookmarkListEh() {
  // The grid is going: no repaint and no notification.
  FList.clear();
}

TDataSet* TBookmarkListEh::DataSet() const { return FGrid->DataSet(); }

int TBookmarkListEh::Compare(const String& A, const String& B) const { return DataSet()->CompareBookmarks(A, B); }

const String& TBookmarkListEh::Items(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FList[Index];
}

String TBookmarkListEh::CurrentRowBookmark() const {
  if (!FLinkActive || !DataSet()) RaiseGridOperationError(SDataSetClosed);
  return DataSet()->Bookmark();
}

// Index is set whether or not B is found; for a missing bookmark it is the insertion point that
// keeps the order.
bool TBookmarkListEh::Find(const String& B, int& Index) {
  FLastCached = FCacheIndex != -1 && B == FCache;
  if (FLastCached) {
    Index = FCacheIndex;
    return FCacheFind;
  }
  int lo = 0, hi = Count() - 1;
  bool found = false;
  // Rows are mostly selected walking down or up: a bookmark beyond either end needs one
  // comparison, not a search.
  if (hi >= 0 && Compare(FList[hi], B) < 0) lo = hi + 1;
  else if (hi >= 0 && Compare(FList[0], B) > 0) hi = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = Compare(FList[mid], B);
    if (c < 0) lo = mid + 1;
    else {
      // Among 10, 20, 30, a search for 20 hits mid 1, sets hi to 0 and lo to 1, and the loop ends
      // with Index 1. A search for 25 ends with lo at 2.
      hi = mid - 1;
      if (c == 0) {
        found = true;
        lo = mid;
      }
    }
  }
  Index = lo;
  FCache = B;
  FCacheIndex = lo;
  FCacheFind = found;
  return found;
}

int TBookmarkListEh::IndexOf(const String& B) {
  int i = -1;
  return Find(B, i) ? i : -1;
}

bool TBookmarkListEh::CurrentRowSelected() {
  int i = 0;
  return Find(CurrentRowBookmark(), i);
}

void TBookmarkListEh::SetCurrentRowSelected(bool Value) {
  String b = CurrentRowBookmark();
  int i = 0;
  // One search serves both cases: i is the place to insert at or the entry to erase.
  if (Find(b, i) == Value) return;
  if (Value) FList.insert(FList.begin() + i, b);
  else FList.erase(FList.begin() + i);
  // The cache still holds the answer from before the change, so it goes before the selection code
  // can search again.
  ListChanged();
  TGridImpl::InvalidateCurrentRow(FGrid);
  TDBGridEhSelection* sel = FGrid->Selection();
  if (sel->SelectionKind() != gstRecordBookmarks && Count() > 0) {
    sel->Reset();
    sel->ChangeKind(gstRecordBookmarks);
  }
  sel->SyncWithContent();
  sel->NotifyChanged();
}

void TBookmarkListEh::InsertBookmark(const String& B) {
  int i = 0;
  if (Find(B, i)) return;
  FList.insert(FList.begin() + i, B);
  ListChanged();
}

void TBookmarkListEh::Clear() {
  if (FList.empty()) return;
  FList.clear();
  ListChanged();
  if (TDBGridEhSelection* sel = FGrid->Selection()) {
    sel->SyncWithContent();
    FGrid->Invalidate();
    sel->NotifyChanged();
  }
}

void TBookmarkListEh::SetLinkActive(bool Active) {
  Clear();
  // Clear returns early on an empty list, so the selection is synchronised here as well.
  if (TDBGridEhSelection* sel = FGrid->Selection()) sel->SyncWithContent();
  FLinkActive = Active;
}

void TBookmarkListEh::DeleteSelected() {
  TDataSet* ds = DataSet();
  if (!ds || FList.empty()) return;
  TryFinally(
      [&] {
        TControlsHold hold(ds);
        // Walking backwards keeps the remaining indexes valid. A bookmark leaves the list only
        // after its record's deletion, so if Delete raises, the undeleted rows stay selected.
        for (int i = Count() - 1; i >= 0; --i) {
          ds->GotoBookmark(FList[i]);
          ds->Delete();
          FList.erase(FList.begin() + i);
          ListChanged();
        }
      },
      [&] { FGrid->Selection()->SyncWithContent(); });
}

// Leaves Record as the link's active one; the caller must restore the former record.
bool TBookmarkListEh::RowSelectedInBuffer(int Record) {
  FGrid->DataLink()->SetActiveRecord(Record);
  return IndexOf(DataSet()->Bookmark()) >= 0;
}

TGridRect TBookmarkListEh::RowsInView() {
  int first = -1, last = -1;
  TGridDataLinkEh* link = FGrid->DataLink();
  if (link->Active() && !FList.empty()) {
    TActiveRecordScopeEh scope(link);
    for (int r = 0; r < link->RecordCount(); ++r)
      if (RowSelectedInBuffer(r)) {
        if (first < 0) first = r;
        last = std::max(last, r);
      }
  }
  if (first < 0) return {-1, -1, -1, -1};
  int top = FGrid->TopDataOffset();
  // The result is one span: with top 1 and buffer records 2 and 4 selected, it covers rows 3 to 5,
  // including the unselected one between.
  return {0, first + top, FGrid->ColCount() - 1, last + top};
}

void TBookmarkListEh::Refresh() {
  TDataSet* ds = DataSet();
  if (FList.empty() || !FLinkActive || !ds || !ds->Active()) return;
  // Each bookmark is looked up once: stale ones go, and the rest are ordered by their places
  // (which is how bookmarks of valid records compare).
  const size_t before = FList.size();
  std::vector<int> places;
  places.reserve(before);
  size_t kept = 0;
  for (size_t i = 0; i < before; ++i) {
    const int place = ds->BookmarkPosition(FList[i]);
    if (place < 0) continue;
    // Survivors slide down over dropped entries; the test avoids moving a string onto itself.
    if (kept != i) FList[kept] = std::move(FList[i]);
    places.push_back(place);
    ++kept;
  }
  FList.resize(kept);
  const bool sorted = std::is_sorted(places.begin(), places.end());
  if (!sorted) {
    std::vector<size_t> order(kept);
    // Places 7, -1, 3 leave 7 and 3; sorting the indexes gives 1, 0, so the bookmarks are rebuilt
    // in the order 3, 7.
    for (size_t i = 0; i < kept; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&places](size_t a, size_t b) { return places[a] < places[b]; });
    std::deque<String> list;
    for (size_t i : order) list.push_back(std::move(FList[i]));
    FList = std::move(list);
  }
  // With nothing dropped or reordered, the selection needs no synchronising.
  if (sorted && kept == before) return;
  ListChanged();
  if (TDBGridEhSelection* sel = FGrid->Selection()) sel->SyncWithContent();
}
