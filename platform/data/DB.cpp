// TDataSet: the client-side cursor, its buffer window, editing, cached updates and rollback
// points.
#include "core/ClassBuilder.h"
#include "data/DB.h"
#include "data/RowLayout_p.h"
#include "data/RowMemory.h"
#include "core/StrUtils.h"
#include "core/Collation.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>

using rowlayout::ReadCell;

namespace {

// Row status flags of cached updates.
constexpr Byte kPendingInsert = 1;
// The bits can combine: a row changed and then deleted before the batch is applied carries 2 and
// 4, that is 6, so readers test the delete bit first. A pending insert that is edited again stays
// at 1, because WritePost adds the modify bit just to rows with neither bit set.
constexpr Byte kPendingModify = 2;
constexpr Byte kPendingDelete = 4;

// Wider than the states in which SetFieldValue takes a data field's value. UpdateRecord and
// ClearFields use it, so Post raises in dsBrowse through UpdateRecord, but returns quietly in a
// state such as dsSetKey.
bool IsWriteState(TDataSetState s) {
  switch (s) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue: case dsInternalCalc:
      return true;
    default: return false;
  }
}

}  // namespace

// The state a rollback point restores. The rows as they were before their first change are
// kept in one growing buffer rather than a block each, so a transaction that changes many rows
// allocates (and at its end frees) a few large buffers, not one block per row.
struct TDataSet::TJournal {
  // Zero is a valid offset into Copies, the first row kept, so "no row" needs a value no offset
  // can take.
  static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  // What RestoreRollbackPoint needs for one row: its block, held either as Row or as an offset
  // into Copies, its status bits, and the store's version if a cached edit had set one aside.
  struct TEntry {
    int Id = -1;
    Byte Status = 0;
    bool HadOriginal = false;
    TRowPtr Row;                      // the block the row gave up, when it gave one up
    std::size_t RowCopy = kNoRow;     // else the row's copy in Copies (kNoRow: it had none)
    std::size_t OriginalCopy = kNoRow;
  };
  // A value a post put into a row's block in place, as it was: while the row has no entry of
  // its own, the journal keeps only the values a post changes, not the whole row.
  struct TCellUndo {
    // Id and Col say where the value goes back; Payload and Kind are the two places in a row block
    // that a fixed-size cell occupies.
    int Id;
    int Col;
    Int64 Payload;
    Byte Kind;
  };
  // The natural order as it was. It is copied whole, so inserted and deleted rows need no undo
  // steps of their own in FBase.
  TRowArray<int> Base;
  // Ids from RowCount on were made after the point was set. Restoring cuts them off, so they are
  // not journalled.
  std::size_t RowCount = 0;
  std::vector<int> Pending;
  std::vector<TEntry> Entries;  // one per row touched, in the order first touched
  std::vector<TCellUndo> Cells;  // in the order made; undone last to first
  std::vector<bool> Touched;    // by id below RowCount
  std::vector<Byte> Copies;
  bool Cleared = false;  // the rows were re-read meanwhile: restoring means reading them again

  // Answers an offset and not a pointer, since the next Keep may make Copies grow and move. An
  // absent row gives kNoRow, which Copy turns back into an absent row.
  std::size_t Keep(const Byte* row, int columns) {
    if (!row) return kNoRow;
    std::size_t at = Copies.size();
    Copies.insert(Copies.end(), row, row + rowlayout::RowSize(row, columns));
    return at;
  }
  TRowPtr Copy(std::size_t at, int columns) const {
    return at == kNoRow ? nullptr : CopyRow(Copies.data() + at, columns);
  }
};

// Lets fields read (and calculated fields be written for) another row without moving the
// cursor; the state and row are put back when the scope ends, also on errors.
class TDataSetReadScope {
public:
  // Sets FState directly instead of through SetState, so no event goes out and FModified survives.
  // Scopes may nest, as when a calculated field is read during a search: each one keeps the values
  // it found and puts them back in reverse order.
  TDataSetReadScope(const TDataSet* ds, int rowId, TDataSetState state, std::vector<Variant>* calc)
      : FDataSet(const_cast<TDataSet*>(ds)), FRow(FDataSet->FReadRow), FState(FDataSet->FState),
        FCalc(FDataSet->FCalcTarget) {
    FDataSet->FReadRow = rowId;
    FDataSet->FState = state;
    FDataSet->FCalcTarget = calc;
  }
  ~TDataSetReadScope() {
    FDataSet->FReadRow = FRow;
    FDataSet->FState = FState;
    FDataSet->FCalcTarget = FCalc;
  }
  TDataSetReadScope(const TDataSetReadScope&) = delete;
  TDataSetReadScope& operator=(const TDataSetReadScope&) = delete;

private:
  TDataSet* FDataSet;
  int FRow;
  TDataSetState FState;
  std::vector<Variant>* FCalc;
};

// ---------------------------------------------------------------- construction

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), FFields(std::make_unique<TFields>(this)), FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

// SetState comes before CloseCursor so that data sources hear of the closing while the fields
// still exist. Fields still on the list afterwards are not deleted here, just cut loose, so that
// they keep no pointer to a dataset that is gone.
TDataSet::~TDataSet() {
  Destroying();
  if (Active()) {
    SetState(dsInactive);
    CloseCursor();
  }
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  DestroyDefaultFields();
  for (TField* f : FFields->FList) {
    f->FDataSet = nullptr;
    f->FFieldNo = 0;
    f->FCalcIndex = -1;
  }
  FFields->FList.clear();
}

// Fields made by CreateDefaultFields are owned by the dataset itself, so they are not reported as
// children of another root.
void TDataSet::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TField* f : FFields->FList)
    if (f->Owner() == root) proc(f);
}

// SetActive merely notes the wish while the component is loading; the opening happens here, after
// the inherited Loaded. The flag is cleared first, so a second Loaded does not open the dataset
// again.
void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

void TDataSet::SetFieldDefs(TFieldDefs* value) {
  if (value) FFieldDefs->Assign(value);
}

// ---------------------------------------------------------------- opening and closing

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(SDataSetClosed, this);
}

// The opening state is let through because InternalOpen may need to change things that are locked
// while a result is open.
void TDataSet::CheckInactive() const {
  if (Active() && FState != dsOpening) DatabaseError(SDataSetOpen, this);
}

// A real change of state also clears FModified, so each edit starts out as unmodified. Setting the
// state it already has does nothing at all: no event, and FModified stays.
void TDataSet::SetState(TDataSetState value) {
  if (FState != value) {
    FState = value;
    FModified = false;
    DataEvent(deUpdateState, 0);
  }
}

// Opening and closing both run through here. Opening fires BeforeOpen, fills the cursor in state
// dsOpening, sets the end flags, then announces dsBrowse. A failed opening leaves the dataset
// closed and passes the error on.
void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    DoEvent(FBeforeOpen);
    // Bookmarks carry this number, so those taken in an earlier opening stop being valid from here
    // on.
    ++FOpening;
    // Set without SetState, so controls are not told of a dataset whose fields and rows are still
    // being built.
    FState = dsOpening;
    try {
      OpenCursor();
    } catch (...) {
      // An error while tidying up is swallowed so that the throw below reports the reason the
      // opening failed. CloseCursor does not touch FState, hence the assignment after it.
      try {
        CloseCursor();
      } catch (...) {
      }
      FState = dsInactive;
      throw;
    }
    // The flags are set before SetState, because its event lets listeners read them. An empty
    // result is at both ends at once.
    FBof = true;
    FEof = FOrder.empty();
    SetState(dsBrowse);
    DoEvent(FAfterOpen);
    if (!IsEmpty()) DoEvent(FAfterScroll);
  } else {
    bool destroying = ComponentState().Contains(csDestroying);
    if (!destroying) DoEvent(FBeforeClose);
    // An edit in progress is not posted here: CloseCursor drops it. Code that wants it saved must
    // post before closing, or in BeforeClose.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoEvent(FAfterClose);
  }
}

// The order matters: InternalOpen supplies rows and field definitions, fields are made from the
// definitions, BindFields ties them to columns, and ParseSort comes after that because its keys
// point at fields. RebuildOrder needs those keys.
void TDataSet::OpenCursor() {
  ClearRows();
  FColumnCount = 0;
  InternalOpen();
  int defs = FFieldDefs->Count();
  // The first row appended sets the column count. A result without rows leaves it at 0, and it is
  // then taken from the definitions; rows of 5 values against 4 definitions raise an error.
  if (FColumnCount == 0) FColumnCount = defs;
  else if (FColumnCount != defs)
    DatabaseErrorFmt(SRowValueCount, {FColumnCount, defs}, this);
  // Fields the program set up beforehand are kept and rule out default ones. The flag remembers
  // which case it was, so that closing deletes just what opening made.
  FDefaultFields = FFields->Count() == 0;
  if (FDefaultFields) CreateDefaultFields();
  BindFields();
  FSortKeys = ParseSort(FSort);
  RebuildOrder();
  FCurPos = 0;
  FWinFirst = 0;
  FActiveRecord = 0;
  PlaceWindow(0, wmTop);
}

void TDataSet::CloseCursor() {
  // FEditing is checked rather than FState, which SetActive has already set to inactive. An
  // unposted insert leaves the row lists before they are cleared.
  if (FEditing) {
    if (FInsertRowPending) RemoveInsertRow();
    FinishEdit();
  }
  InternalClose();
  ClearRows();
  // Closing ends the rollback point: a later RestoreRollbackPoint finds no journal and does
  // nothing. ClearRows goes first because it lets go of journal blocks that may lie in the pool.
  FJournal.reset();
  if (FDefaultFields) DestroyDefaultFields();
  FDefaultFields = false;
  // Persistent fields outlive the result, so their column numbers are taken away until BindFields
  // gives new ones.
  for (TField* f : FFields->FList) {
    f->FFieldNo = 0;
    f->FCalcIndex = -1;
  }
  FCalcCount = 0;
  FHasCalcFields = false;
  FColumnCount = 0;
  FCurPos = FWinFirst = FActiveRecord = 0;
  FBof = FEof = true;
  FModified = false;
}

void TDataSet::CreateDefaultFields() {
  for (int i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef* def = FFieldDefs->Items(i);
    // A hidden column gets no field but keeps its place in the row, so the columns after it are
    // still numbered by their definitions.
    if (def->Attributes().Contains(faHiddenCol)) continue;
    def->CreateField(this, this);
  }
}

void TDataSet::DestroyDefaultFields() {
  if (!FDefaultFields) return;
  // Walks a copy, so that a field taken off the list as it is deleted does not upset the loop.
  // Fields with another owner are left alone.
  std::vector<TField*> fields = FFields->FList;
  for (TField* f : fields)
    if (f->Owner() == this) delete f;
  FDefaultFields = false;
}

// Gives each field its way to a value. FFieldNo is the column plus one, 0 meaning none; FCalcIndex
// is the place among the calculated values, -1 meaning none. With ID in column 0, a calculated
// Total and Name in column 1, the fields get numbers 1, 0, 2 and indexes -1, 0, -1.
void TDataSet::BindFields() {
  FCalcCount = 0;
  FHasCalcFields = false;
  const auto& list = FFields->FList;
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (!list[i]->FieldName().empty() && SameText(list[i]->FieldName(), list[j]->FieldName()))
        DatabaseErrorFmt(SDuplicateFieldName, {list[j]->FieldName()}, this);
  for (TField* f : list) {
    f->FFieldNo = 0;
    f->FCalcIndex = -1;
    if (f->FieldKind() == fkData) {
      int idx = FFieldDefs->IndexOf(f->FieldName());
      if (idx < 0) DatabaseErrorFmt(SFieldNotFound, {f->FieldName()}, this);
      f->FFieldNo = idx + 1;
    } else if (f->FieldKind() != fkAggregate) {
      // Lookup fields and the other kinds that are neither data nor aggregate share this one
      // numbering. FCalcCount ends as the length of each row's vector of calculated values.
      f->FCalcIndex = FCalcCount++;
      FHasCalcFields = true;
    }
  }
}

void TDataSet::AddField(TField* field) {
  FFields->FList.push_back(field);
  field->FDataSet = this;
  // CreateDefaultFields adds fields while the state is dsOpening. No event is sent for those; the
  // change to dsBrowse announces the result as a whole.
  if (Active() && FState != dsOpening) DataEvent(deFieldListChange, 0);
}

void TDataSet::RemoveField(TField* field) {
  auto& list = FFields->FList;
  list.erase(std::remove(list.begin(), list.end(), field), list.end());
  field->FDataSet = nullptr;
  field->FFieldNo = 0;
  field->FCalcIndex = -1;
  if (Active() && FState != dsOpening) DataEvent(deFieldListChange, 0);
}

// ---------------------------------------------------------------- rows

void TDataSet::ClearRows() {
  // Everything that may point into the pool, that is rows, journal entries and originals, must be
  // released before FRowPool is cleared at the end; otherwise they would point at memory already
  // given back.
  FRows.clear();
  if (FJournal) {
    // The journal's rows may lie in the pool: a journal of cleared rows only reads them again.
    for (TJournal::TEntry& e : FJournal->Entries) e.Row.reset();
  }
  FStatus.clear();
  FBase.clear();
  FOrder.clear();
  // Assigning a new vector gives the memory back, which clear() would not. A large result's spare
  // order is thus not carried over to a small one.
  FSpareOrder = std::vector<int>();
  FSortScratch.reset();
  FPositions.clear();
  FPositionsValid = false;
  FOriginal.clear();
  FPending.clear();
  FCalcCache.clear();
  // The ids in the journal no longer match any rows, so a rollback can do no more than read the
  // result again.
  if (FJournal) FJournal->Cleared = true;
  // The pieces are kept for the next result (see RowMemory.h).
  FRowPool.clear();
}

void TDataSet::ReserveRows(int count) {
  FRows.reserve(count);
  FStatus.reserve(count);
  FBase.reserve(count);
}

int TDataSet::AppendRow(const TRowWriter& row) {
  if (FColumnCount == 0) FColumnCount = row.ColumnCount();
  else if (row.ColumnCount() != FColumnCount)
    DatabaseErrorFmt(SRowColumnCount, {row.ColumnCount(), FColumnCount}, this);
  // The block is written straight into the pool, so a fetched row costs no allocation of its own.
  Byte* block = PooledBlock(row.BlockSize());
  row.BuildInto(block);
  return AddPooledRow(block);
}

// A row's id is its index in FRows and FStatus, and DropRow empties the slot instead of closing
// the gap, so other ids keep their meaning. The deleter's flag tells pool memory from a block
// allocated on its own, as CopyRow makes.
int TDataSet::AddPooledRow(Byte* block) {
  int id = static_cast<int>(FRows.size());
  FRows.emplace_back(block, TRowDeleter{true});
  FStatus.push_back(0);
  FBase.push_back(id);
  CheckRowStore();
  return id;
}

// Fills FRows alone, for speed. Until FinishFetchedRows has run, FStatus is shorter than FRows and
// the new rows are missing from FBase, so nothing may rebuild the order or read a status in
// between.
int TDataSet::AddFetchedRow(Byte* block) {
  FRows.emplace_back(block, TRowDeleter{true});
  return static_cast<int>(FRows.size()) - 1;
}

// Catches up for all rows added since the last call. With 2 statuses and 5 rows, from is 2 and to
// is 5: three zero statuses are added, and ids 2, 3 and 4 go to the end of FBase. A call with
// nothing new does nothing.
void TDataSet::FinishFetchedRows() {
  const std::size_t from = FStatus.size(), to = FRows.size();
  if (to <= from) return;
  FStatus.resize(to, 0);
  FBase.reserve(FBase.size() + (to - from));
  for (std::size_t id = from; id < to; ++id) FBase.push_back(static_cast<int>(id));
  CheckRowStore();
}

void TDataSet::TPieceGiver::operator()(Byte* p) const { GiveRowPiece(p, Size); }

// Finds space without claiming it: the answer points at size or more free bytes, and room tells
// how many there are in all. The caller writes its row, then claims what it used with
// TakeRowSpace; a second RowSpace before that would hand out the same bytes.
Byte* TDataSet::RowSpace(std::size_t size, std::size_t& room) {
  // Pieces grow with the result, from 64 KiB to 4 MiB; blocks stay 8-byte aligned.
  constexpr std::size_t kFirst = 64 * 1024, kLargest = 4 * 1024 * 1024;
  if (FRowPool.empty() || FRowPool.back().Size - FRowPool.back().Used < size) {
    // Each piece doubles the last: 64 KiB, 128 KiB and so on, the seventh reaching 4 MiB. A row
    // too big for that gets a piece of its own size, and the next piece falls back to 4 MiB. What
    // was left in the old piece stays unused.
    std::size_t piece = FRowPool.empty() ? kFirst : std::min(FRowPool.back().Size * 2, kLargest);
    piece = std::max(piece, (size + 7) & ~std::size_t(7));
    FRowPool.push_back({std::unique_ptr<Byte, TPieceGiver>(TakeRowPiece(piece), TPieceGiver{piece}), piece, 0});
  }
  TRowPiece& p = FRowPool.back();
  room = p.Size - p.Used;
  return p.Data.get() + p.Used;
}

void TDataSet::TakeRowSpace(std::size_t size) {
  TRowPiece& p = FRowPool.back();
  // Rounds up to a multiple of 8, so the next block starts aligned: 13 bytes take 16, and 0 bytes
  // take 8. The bound keeps Used from passing the end of the piece.
  size = std::min((std::max<std::size_t>(size, 1) + 7) & ~std::size_t(7), p.Size - p.Used);
  p.Used += size;
}

Byte* TDataSet::PooledBlock(std::size_t size) {
  std::size_t room = 0;
  Byte* block = RowSpace(std::max<std::size_t>(size, 1), room);
  TakeRowSpace(size);
  return block;
}

// Answers nullptr for an id out of range, for a dropped row and for an insert that has not been
// posted, so callers must test for it.
const Byte* TDataSet::RowData(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) < FRows.size() ? FRows[id].get() : nullptr;
}

// The row as the store knows it: the version set aside before the first cached edit, or else the
// current block.
const Byte* TDataSet::StoredRow(int id) const {
  auto it = FOriginal.find(id);
  return it != FOriginal.end() ? it->second.get() : RowData(id);
}

// Empties the slot but keeps it, so later ids do not shift. FOrder is not touched: WriteDelete
// takes the row out itself, and a pending delete had already left the order.
void TDataSet::DropRow(int id) {
  assert(id >= 0 && static_cast<std::size_t>(id) < FRows.size());
  FRows[id].reset();
  FOriginal.erase(id);
  FStatus[id] = 0;
  FBase.erase(std::remove(FBase.begin(), FBase.end(), id), FBase.end());
}

TCellView TDataSet::RowCell(int id, int col) const {
  const Byte* row = RowData(id);
  return row ? ReadCell(row, FColumnCount, col) : TCellView();
}

// The record the cursor stands on, by FCurPos. ReadRowId differs: it follows FActiveRecord, which
// a control moves while it paints the other rows of its window.
int TDataSet::CurrentRowId() const {
  return FOrder.empty() ? -1 : FOrder[std::clamp(FCurPos, 0, static_cast<int>(FOrder.size()) - 1)];
}

int TDataSet::ReadRowId() const {
  // A read scope's row wins over the window. Otherwise the row is window start plus active record:
  // 10 and 3 read position 13.
  if (FReadRow >= 0) return FReadRow;
  if (!Active() || FOrder.empty()) return -1;
  int pos = std::clamp(FWinFirst + FActiveRecord, 0, static_cast<int>(FOrder.size()) - 1);
  return FOrder[pos];
}

// The inverse of FOrder, built when first asked for. An order of 5, 2, 7 gives position 0 to id 5,
// 1 to id 2, 2 to id 7 and -1 to the rest. Whoever changes FOrder must call InvalidatePositions,
// or this goes on answering from the old order.
int TDataSet::PositionOf(int id) const {
  if (!FPositionsValid) {
    FPositions.assign(FRows.size(), -1);
    for (std::size_t i = 0; i < FOrder.size(); ++i) FPositions[FOrder[i]] = static_cast<int>(i);
    FPositionsValid = true;
  }
  return id >= 0 && static_cast<std::size_t>(id) < FPositions.size() ? FPositions[id] : -1;
}

bool TDataSet::RowIsVisible(int id) const { return PositionOf(id) >= 0; }

// Makes FOrder anew from FBase: pending deletes left out, then sorted, then filtered. The filter
// keeps the sorted sequence, so no second sort is needed. FOrder itself stands unchanged until the
// new list is complete, since filter handlers and calculated fields may read the dataset
// meanwhile.
void TDataSet::RebuildOrder() {
  // The vector of the last rebuild is used again and the present one becomes the spare, so
  // repeated sorting and filtering does not allocate a new order each time.
  std::vector<int> ids = std::move(FSpareOrder);
  ids.clear();
  ids.reserve(FBase.size());
  for (int id : FBase)
    if (!(FStatus[id] & kPendingDelete)) ids.push_back(id);
  if (!FSortKeys.empty()) SortIds(ids);
  if (FilterActive()) {
    std::vector<int> kept;
    kept.reserve(ids.size());
    for (int id : ids) {
      // A record still being entered stays in the order without asking the filter, or the cursor
      // would lose the row it is editing.
      if (FEditing && FInsertRowPending && id == FEditRowId) {
        kept.push_back(id);
        continue;
      }
      // FReadRow points at the row under test, so the handler reads that row's fields while the
      // cursor stays where it was.
      TDataSetReadScope scope(this, id, dsFilter, nullptr);
      if (AcceptRecord()) kept.push_back(id);
    }
    ids = std::move(kept);
  }
  FSpareOrder = std::move(FOrder);
  FOrder = std::move(ids);
  InvalidatePositions();
}

bool TDataSet::AcceptRecord() {
  // Starts as true, so a handler that does not set the flag keeps the row.
  bool accept = true;
  if (FFiltered && FOnFilterRecord) FOnFilterRecord(this, accept);
  return accept;
}

// Stays on the current record if it passes the new filter. If it does not, or when toFirst is set,
// the first row becomes current and Bof is set, as First would do.
void TDataSet::RefilterRows(bool toFirst) {
  CheckBrowseMode();
  RestoreActiveRecord();
  int keep = CurrentRowId();
  DoEvent(FBeforeScroll);
  RebuildOrder();
  int pos = toFirst ? -1 : PositionOf(keep);
  if (pos < 0) AfterRowsChanged(0, wmTop);
  else AfterRowsChanged(pos);
  if (pos < 0) FBof = true;
  DoEvent(FAfterScroll);
}

// ---------------------------------------------------------------- the buffer window

int TDataSet::WindowLength() const { return std::min(FBufferCount, static_cast<int>(FOrder.size())); }

// Makes newPos current and moves the window, answering how many rows its top moved, which the
// scroll event passes on. The position is clamped, so callers may pass -1 or a place past the end.
// FCurPos equals FWinFirst plus FActiveRecord when it returns.
int TDataSet::PlaceWindow(int newPos, TWindowMode mode) {
  int count = static_cast<int>(FOrder.size());
  int old = FWinFirst;
  FCurPos = count == 0 ? 0 : std::clamp(newPos, 0, count - 1);
  int len = WindowLength();
  if (len == 0) {
    FWinFirst = 0;
    FActiveRecord = 0;
    return FWinFirst - old;
  }
  int first = FWinFirst;
  switch (mode) {
    // Keeps the current record on the same line of the window, as far as the ends of the data
    // allow.
    case wmKeepPlace: first = FCurPos - std::clamp(FActiveRecord, 0, len - 1); break;
    // Moves no further than needed. A window of 10 from row 10 shows 10 to 19: position 15 leaves
    // it alone, position 25 makes 25 - 10 + 1 = 16 the first row.
    case wmLeast:
      if (FCurPos < first) first = FCurPos;
      else if (FCurPos >= first + len) first = FCurPos - len + 1;
      break;
    case wmCentre: first = FCurPos - (len - 1) / 2; break;
    case wmTop: first = FCurPos; break;
    case wmBottom: first = FCurPos - len + 1; break;
  }
  // Keeps the window full: among 100 rows with 10 lines it starts no later than 90, so wmTop on
  // position 99 puts the record on the last line.
  FWinFirst = std::clamp(first, 0, count - len);
  FActiveRecord = FCurPos - FWinFirst;
  CheckWindow();
  return FWinFirst - old;
}

void TDataSet::CheckWindow() const {
  int count = static_cast<int>(FOrder.size()), len = WindowLength();
  // The window lies inside the rows and holds the current record.
  assert(FWinFirst >= 0 && FWinFirst + len <= std::max(count, 0));
  assert(len == 0 || (FCurPos >= FWinFirst && FCurPos < FWinFirst + len));
  assert(len == 0 || (FActiveRecord >= 0 && FActiveRecord < len));
  (void)count, (void)len;
}

void TDataSet::CheckRowStore() const {
  // Every row id has its block (or none once dropped) and its status; positions name ids.
  assert(FStatus.size() == FRows.size());
  assert(FOrder.size() <= FRows.size() && FBase.size() <= FRows.size());
}

void TDataSet::AfterRowsChanged(int newPos, TWindowMode mode) {
  // Both flags go to false unless there are no rows, so a caller that wants Bof or Eof kept or set
  // must do it after this call, as Resync and RefilterRows do.
  FBof = FEof = FOrder.empty();
  PlaceWindow(newPos, mode);
  FCalcCache.clear();
  DataEvent(deDataSetChange, 0);
}

// Finds the row by id first. If it has left the order, the row now at the old position is taken,
// or the last one if the list became shorter.
void TDataSet::ReturnTo(int rowId, int fallbackPos) {
  int pos = PositionOf(rowId);
  AfterRowsChanged(pos >= 0 ? pos : std::min(fallbackPos, static_cast<int>(FOrder.size()) - 1));
}

// Moves the reading position alone; FCurPos stays, and RestoreActiveRecord undoes it. An empty
// dataset still accepts 0, because the length counts as at least 1.
void TDataSet::SetActiveRecord(int value) {
  int len = std::max(1, WindowLength());
  if (value < 0 || value >= len) ListIndexError(value);
  FActiveRecord = value;
}

void TDataSet::UpdateBufferCount() {
  // The window must be long enough for the link that shows the most rows; without links it is one
  // row. AddDataSource and RemoveDataSource both come here, so it also shrinks again.
  int count = 1;
  for (TDataSource* s : FDataSources)
    for (TDataLink* l : s->FDataLinks) count = std::max(count, l->FBufferCount);
  if (count == FBufferCount) return;
  FBufferCount = count;
  if (Active()) {
    RestoreActiveRecord();
    PlaceWindow(FCurPos, wmKeepPlace);
  }
}

void TDataSet::Resync() {
  CheckActive();
  RestoreActiveRecord();
  // Saved because AfterRowsChanged clears both flags, although the cursor has not moved.
  bool bof = FBof, eof = FEof;
  AfterRowsChanged(FCurPos);
  if (!FOrder.empty()) {
    FBof = bof;
    FEof = eof;
  }
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
  // Settles an open edit before the cursor leaves the record: a modified one is posted, an
  // untouched one cancelled. An error in that post keeps the cursor where it is.
  CheckBrowseMode();
  DoEvent(FBeforeScroll);
  int moved = PlaceWindow(0, wmTop);
  FBof = true;
  FEof = FOrder.empty();
  DataEvent(deDataSetScroll, moved);
  DoEvent(FAfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoEvent(FBeforeScroll);
  int moved = PlaceWindow(static_cast<int>(FOrder.size()) - 1, wmBottom);
  FEof = true;
  FBof = FOrder.empty();
  DataEvent(deDataSetScroll, moved);
  DoEvent(FAfterScroll);
}

// Answers how far the cursor really went. At position 7 of 10 rows, a distance of 5 aims at 12,
// stops at 9, sets Eof and answers 2. On the last row with Eof not yet set, a step of 1 answers 0
// but sets Eof, which is what ends a loop that runs until Eof.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  DoEvent(FBeforeScroll);
  if (!((distance > 0 && !FEof) || (distance < 0 && !FBof))) return 0;
  int count = static_cast<int>(FOrder.size());
  FBof = FEof = false;
  // Reckoned in 64 bits so that a very large distance cannot overflow before it is clamped.
  Int64 target = static_cast<Int64>(FCurPos) + distance;
  if (target >= count) {
    target = count - 1;
    FEof = true;
  }
  if (target < 0) {
    target = 0;
    FBof = true;
  }
  int result = static_cast<int>(target) - FCurPos;
  int moved = PlaceWindow(static_cast<int>(target), wmLeast);
  DataEvent(deDataSetScroll, moved);
  DoEvent(FAfterScroll);
  return result;
}

// The common end of SetRecNo, GotoBookmark and Locate. It fires AfterScroll but not BeforeScroll,
// which the caller must have fired.
void TDataSet::CentreOn(int pos) {
  int moved = PlaceWindow(pos, wmCentre);
  FBof = FEof = false;
  DataEvent(deDataSetScroll, moved);
  DoEvent(FAfterScroll);
}

int TDataSet::RecNo() const {
  if (!Active() || !IsSequenced()) return -1;
  if (FOrder.empty()) return 0;
  // Follows the active record of the window, so a control painting another line gets that line's
  // number. Numbers start at 1; 0 means no rows, and -1 closed or not sequenced.
  return FWinFirst + FActiveRecord + 1;
}

void TDataSet::SetRecNo(int value) {
  if (!IsSequenced()) return;
  CheckBrowseMode();
  // A number out of range, or that of the current record, is ignored without an error and without
  // scroll events.
  if (value < 1 || value > static_cast<int>(FOrder.size()) || value == FCurPos + 1) return;
  DoEvent(FBeforeScroll);
  CentreOn(value - 1);
}

int TDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(FOrder.size());
}

// ---------------------------------------------------------------- bookmarks

TDataSet::TBookmark TDataSet::GetBookmark() const {
  if (!Active()) return TBookmark();
  int id = ReadRowId();
  // An insert not yet posted gets no bookmark, since cancelling it takes its id back and the next
  // new row would get the same one.
  if (id < 0 || (FEditing && FInsertRowPending && id == FEditRowId)) return TBookmark();
  auto u = static_cast<std::uint32_t>(id);
  std::uint32_t o = FOpening;
  // Eight bytes, low byte first: the row id, then the number of the opening. Id 258 gives 2, 1, 0,
  // 0 in the first four.
  Byte bytes[8] = {Byte(u), Byte(u >> 8), Byte(u >> 16), Byte(u >> 24), Byte(o), Byte(o >> 8), Byte(o >> 16), Byte(o >> 24)};
  return TBookmark(reinterpret_cast<const char*>(bytes), 8);
}

// Answers -1 for a bookmark of another length, from another opening or with an id past the rows. A
// good id may still belong to a dropped or hidden row, so callers go on to check RowData and
// PositionOf.
int TDataSet::IdFromBookmark(const TBookmark& b) const {
  if (b.size() != 8) return -1;
  auto p = reinterpret_cast<const Byte*>(b.data());
  auto word = [p](int at) {
    return p[at] | (std::uint32_t(p[at + 1]) << 8) | (std::uint32_t(p[at + 2]) << 16) | (std::uint32_t(p[at + 3]) << 24);
  };
  // A row id of another opening may name another record now.
  if (word(4) != FOpening) return -1;
  std::uint32_t u = word(0);
  if (u >= FRows.size()) return -1;
  return static_cast<int>(u);
}

bool TDataSet::BookmarkValid(const TBookmark& b) const { return BookmarkPosition(b) >= 0; }

int TDataSet::BookmarkPosition(const TBookmark& b) const {
  if (!Active()) return -1;
  int id = IdFromBookmark(b);
  return id >= 0 && RowData(id) ? PositionOf(id) : -1;
}

// An empty bookmark comes before a filled one, and two empty ones are equal. Two visible rows
// compare by position; if either is out of the order, both compare by id. Ids 4 and 9 at positions
// 6 and 2 give 1, but -1 once row 9 is filtered out.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
  int ia = IdFromBookmark(a), ib = IdFromBookmark(b);
  int pa = PositionOf(ia), pb = PositionOf(ib);
  // Rows that are not in the current order (deleted, filtered out) still compare consistently.
  int ka = pa >= 0 ? pa : ia, kb = pb >= 0 ? pb : ib;
  if (pa >= 0 && pb >= 0) return ka < kb ? -1 : (ka > kb ? 1 : 0);
  return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckBrowseMode();
  int id = IdFromBookmark(b);
  int pos = id >= 0 && RowData(id) ? PositionOf(id) : -1;
  // Raised before any scroll event, so a failed jump leaves the cursor where it was.
  if (pos < 0) DatabaseError(SRecordNotFound, this);
  DoEvent(FBeforeScroll);
  CentreOn(pos);
}

// ---------------------------------------------------------------- controls and events

void TDataSet::DisableControls() {
  // Calls nest; the outermost one notes the state, so that EnableControls can tell whether it
  // changed meanwhile. A plain data change is the least that controls are told at the end.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    // One event stands for all that was held back: the state if it differs, then a data or layout
    // change. The second is left out if the dataset was closed when the hold began or is closed
    // now.
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
  }
}

void TDataSet::DataEvent(TDataEvent event, NativeInt info) {
  bool notify = FDisableCount == 0;
  switch (event) {
    case deFieldChange: {
      auto* f = reinterpret_cast<TField*>(info);
      // The place where an edit becomes modified, also while controls are disabled. Changes to
      // calculated and lookup fields do not count, so they alone do not make CheckBrowseMode post.
      if (f && (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc)) FModified = true;
      break;
    }
    case deDataSetChange:
    case deDataSetScroll:
      if (!FCalcCache.empty()) FCalcCache.clear();
      break;
    case deLayoutChange:
    case deFieldListChange:
      FCalcCache.clear();
      // A layout change under a hold is remembered in place of the plain data change, so that
      // controls rebuild and do not just repaint.
      if (!notify) FEnableEvent = deLayoutChange;
      break;
    case deUpdateState:
      if (!notify) {
        // State changes get through even under a hold, as an event of their own whose info tells
        // whether the dataset is open.
        event = deDisabledStateChange;
        info = FState != dsInactive ? 1 : 0;
        notify = true;
        // A close under the hold frees the fields the controls' links point at: when the
        // controls come back they take the layout anew rather than read through those links.
        if (FDisableState == dsInactive || FState == dsInactive) FEnableEvent = deLayoutChange;
      }
      break;
    default: break;
  }
  if (!notify) return;
  // A listener may detach or free data sources while it handles the event. The loop walks a copy
  // and asks the live list before each call, so a source that has gone is not called.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* s : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end()) s->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
  FDataSources.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source), FDataSources.end());
  UpdateBufferCount();
}

// ---------------------------------------------------------------- field values

bool TDataSet::ReadsEditBuffer(int id) const {
  return FEditing && id == FEditRowId && FState != dsOldValue && FState != dsCurValue;
}

// True means that cell holds the answer, with an empty cell for Null; false sends the caller
// elsewhere, to the value being validated or to the calculated values. A closed dataset, no row
// and an unbound field all read as Null.
bool TDataSet::FieldCell(const TField* field, TCellView& cell) const {
  cell = TCellView();
  if (field->FValidating) return false;
  if (!Active()) return true;
  int id = ReadRowId();
  if (id < 0) return true;
  if (field->FFieldNo <= 0) return field->FCalcIndex < 0;  // a calculated value is no stored cell
  int col = field->FFieldNo - 1;
  // The old value comes from the store's version of the row, passing over both the edit buffer and
  // cached edits. ReadsEditBuffer answers false in this state too, so an open edit does not leak
  // into it.
  if (FState == dsOldValue) cell = ReadCell(StoredRow(id), FColumnCount, col);
  else if (ReadsEditBuffer(id)) cell = EditCell(col);
  else if (const Byte* row = RowData(id)) cell = ReadCell(row, FColumnCount, col);
  return true;
}

Variant TDataSet::GetFieldValue(const TField* field) const {
  TCellView cell;
  if (FieldCell(field, cell)) return cell.IsNull() ? Null() : CellToVariant(cell, field->DataType());
  if (field->FValidating) return field->FValidatingValue;
  return CalcValues(ReadRowId())[field->FCalcIndex];
}

void TDataSet::SetFieldValue(TField* field, const Variant& value) {
  if (field->FCalcIndex >= 0) {
    // While calculated fields are being worked out, their values go to the row under calculation,
    // with no edit needed and no event sent. Outside that, they are taken during an edit and kept
    // in FEditCalc.
    if (FState == dsCalcFields || FState == dsInternalCalc) {
      if (FCalcTarget) (*FCalcTarget)[field->FCalcIndex] = value;
      return;
    }
    if (!FEditing || !(FState == dsEdit || FState == dsInsert)) DatabaseError(SNotEditing, this);
    FEditCalc[field->FCalcIndex] = value;
  } else if (field->FFieldNo > 0) {
    if (!FEditing || !(FState == dsEdit || FState == dsInsert || FState == dsNewValue)) DatabaseError(SNotEditing, this);
    int col = field->FFieldNo - 1;
    FEdit[col] = VariantToCell(value, field->DataType());
    // The mark is what makes the value part of the edit: without it, EditCell would go on reading
    // the stored row. Calculated fields are worked out again before the change is announced, so
    // listeners see them up to date.
    FEditAssigned[col] = 1;
    RecalcEditRow();
  } else {
    DatabaseError(SNotEditing, this);
  }
  DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field));
}

Variant TDataSet::GetFieldValueAs(const TField* field, TDataSetState state) const {
  if (!Active()) return Null();
  // Reads the same record as though the dataset were in the given state, for instance dsOldValue,
  // and restores the real state on return.
  TDataSetReadScope scope(this, ReadRowId(), state, FCalcTarget);
  return GetFieldValue(field);
}

// Looks in four places in turn: the row being calculated, the open edit, the cache, then a fresh
// calculation. The first keeps a calculated field that reads another one in OnCalcFields from
// starting the calculation again.
std::vector<Variant>& TDataSet::CalcValues(int id) const {
  if (FCalcTarget && FReadRow == id) return *FCalcTarget;
  if (FEditing && id == FEditRowId) return FEditCalc;
  auto it = FCalcCache.find(id);
  if (it != FCalcCache.end()) return it->second;
  std::vector<Variant> values;
  ComputeCalcFields(id, values);
  // The cache is emptied before the new entry goes in, so it stays bounded on long walks and the
  // reference returned points at a live entry. That reference holds until the cache is next
  // changed.
  if (FCalcCache.size() > 4096) FCalcCache.clear();
  return FCalcCache.insert_or_assign(id, std::move(values)).first->second;
}

// Each value starts as Null. Lookup fields are filled first and OnCalcFields runs last, so the
// handler can build on them. FCalcTarget points at target for the whole scope, so values already
// set can be read back.
void TDataSet::ComputeCalcFields(int id, std::vector<Variant>& target) const {
  target.assign(FCalcCount, Null());
  if (!FHasCalcFields) return;
  TDataSetReadScope scope(this, id, dsCalcFields, &target);
  for (TField* f : FFields->FList) {
    if (!f->Lookup() || f->FCalcIndex < 0) continue;
    TDataSet* lookup = f->LookupDataSet();
    if (!lookup || !lookup->Active() || f->KeyFields().empty() || f->LookupKeyFields().empty() ||
        f->LookupResultField().empty())
      continue;
    // One key field gives a plain value, several give an array. If a key is Null the lookup field
    // stays Null without a search, since MatchValue would pair a Null key with a Null in the
    // lookup dataset.
    Variant keys = FieldValues(f->KeyFields());
    bool anyNull = VarIsNull(keys);
    if (VarIsArray(keys))
      for (int i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i)
        anyNull = anyNull || VarIsNull(keys.GetElement({i}));
    if (!anyNull) target[f->FCalcIndex] = lookup->Lookup(f->LookupKeyFields(), keys, f->LookupResultField());
  }
  if (FOnCalcFields) FOnCalcFields(const_cast<TDataSet*>(this));
}

void TDataSet::RecalcEditRow() {
  // Runs after each assignment to a data field, so the calculated values follow the edit as it is
  // typed, unless FAutoCalcFields is off.
  if (FHasCalcFields && FAutoCalcFields && FEditing) ComputeCalcFields(FEditRowId, FEditCalc);
}

TField* TDataSet::FindField(const String& name) const { return FFields->FindField(name); }

TField* TDataSet::FieldByName(const String& name) const {
  TField* f = FFields->FindField(name);
  if (!f) DatabaseErrorFmt(SFieldNotFound, {name}, this);
  return f;
}

void TDataSet::GetFieldList(std::vector<TField*>& list, const String& names) const {
  for (const String& n : SplitFieldNames(names)) list.push_back(FieldByName(n));
}

void TDataSet::GetFieldList(TList* list, const String& names) const {
  for (const String& n : SplitFieldNames(names)) list->Add(FieldByName(n));
}

void TDataSet::GetFieldNames(TStrings* list) const {
  WithinUpdate(*list, [&] {
    list->Clear();
    if (FFields->Count() > 0)
      for (TField* f : FFields->FList) list->Add(f->FieldName());
    else
      for (int i = 0; i < FFieldDefs->Count(); ++i) list->Add(FFieldDefs->Items(i)->Name());
  });
}

Variant TDataSet::FieldValues(const String& names) const {
  std::vector<TField*> fields;
  GetFieldList(fields, names);
  // A single name answers the value itself and not an array of one; FindRow and SetFieldValues
  // treat their values the same way.
  if (fields.size() == 1) return fields[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(f->AsVariant());
  return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const String& names, const Variant& value) {
  std::vector<TField*> fields;
  GetFieldList(fields, names);
  if (fields.size() == 1) {
    fields[0]->SetAsVariant(value);
    return;
  }
  // Counts from the array's own lower bound: in an array from 1 to 2, the first field takes
  // element 1. It must hold at least as many values as there are names.
  int low = VarArrayLowBound(value, 1);
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(value.GetElement({low + static_cast<int>(i)}));
}

void TDataSet::ClearFields() {
  if (!IsWriteState(FState)) DatabaseError(SNotEditing, this);
  for (TField* f : FFields->FList)
    if (f->FieldKind() == fkData && f->FFieldNo > 0) f->Clear();
}

TUpdateStatus TDataSet::UpdateStatus() const {
  int id = ReadRowId();
  if (id < 0) return usUnmodified;
  // Needed because an insert being entered has no status bit yet; WritePost sets it, and just for
  // cached updates.
  if (FEditing && FInsertRowPending && id == FEditRowId) return usInserted;
  Byte s = FStatus[id];
  if (s & kPendingDelete) return usDeleted;
  if (s & kPendingInsert) return usInserted;
  if (s & kPendingModify) return usModified;
  return usUnmodified;
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
}

// Runs operation until it succeeds or the handler gives up. daFail, also the answer when there is
// no handler, raises the same error again; daAbort ends with Abort; another answer runs the whole
// operation once more. Errors other than EDatabaseError pass straight through.
template <class F> void TDataSet::CheckOperation(F&& operation, const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      operation();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, &e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert) {
    // Asks controls to hand over text still being typed. That can set FModified, so the flag is
    // tested after it. An insert nobody changed is cancelled and leaves no row behind.
    UpdateRecord();
    if (FModified) Post();
    else Cancel();
  }
}

void TDataSet::UpdateRecord() {
  if (!IsWriteState(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

// The edit buffer holds only the values assigned since the edit began; the others are read
// from the row, which stays as it is until the edit is posted or cancelled.
void TDataSet::StartEdit(int id, bool inserting) {
  // Set before the calculated fields are worked out, so that they read the edit and not the stored
  // row. For an insert that means Null for each column.
  FEditing = true;
  FEditRowId = id;
  FInsertRowPending = inserting;
  FEdit.assign(FColumnCount, TCellValue());
  FEditAssigned.assign(FColumnCount, 0);
  FEditCalc.assign(FCalcCount, Null());
  if (FHasCalcFields) ComputeCalcFields(id, FEditCalc);
}

TCellView TDataSet::EditCell(int col) const {
  // The mark tells a column set to Null from one not touched: the first reads as Null, the second
  // as the stored value, or as Null in an insert, which has no stored row.
  if (FEditAssigned[col]) return FEdit[col].View();
  return FInsertRowPending ? TCellView() : RowCell(FEditRowId, col);
}

// Leaves FState alone: the caller sets it next. RemoveInsertRow must run before this, because it
// finds the row by FEditRowId.
void TDataSet::FinishEdit() {
  FEditing = false;
  FEditRowId = -1;
  FInsertRowPending = false;
  FEdit.clear();
  FEditAssigned.clear();
  FEditCalc.clear();
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckActive();
  // There is no record to edit in an empty dataset, so an insert is begun instead and the state
  // becomes dsInsert.
  if (FOrder.empty()) {
    Insert();
    return;
  }
  CheckCanModify();
  DoEvent(FBeforeEdit);
  RestoreActiveRecord();
  StartEdit(CurrentRowId(), false);
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoEvent(FAfterEdit);
}

void TDataSet::BeginInsertAppend() {
  // Settles the record being edited first, so calling Insert twice in a row posts or cancels the
  // first new record.
  CheckBrowseMode();
  CheckCanModify();
  DoEvent(FBeforeInsert);
  DoEvent(FBeforeScroll);
  RestoreActiveRecord();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    // If giving the new record its default values fails, the half-made row is taken out and the
    // row that stood there becomes current again, or the last one after an Append.
    DoOnNewRecord();
  } catch (...) {
    int pos = RemoveInsertRow();
    FinishEdit();
    SetState(dsBrowse);
    AfterRowsChanged(std::min(pos, static_cast<int>(FOrder.size()) - 1));
    throw;
  }
  // Defaults filled in for the new record do not count as changes, so moving away without typing
  // cancels the insert.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoEvent(FAfterInsert);
  DoEvent(FAfterScroll);
}

void TDataSet::Insert() {
  BeginInsertAppend();
  StartInsertRow(FOrder.empty() ? 0 : FCurPos, wmKeepPlace);
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  StartInsertRow(static_cast<int>(FOrder.size()), wmBottom);
  EndInsertAppend();
}

void TDataSet::StartInsertRow(int pos, TWindowMode mode) {
  // The id is the next free slot, and its block stays null until WritePost builds one. If FBase is
  // 1, 2, 3 and the sorted order 3, 1, an insert at position 0 goes in front of 3 in both lists:
  // 1, 2, new, 3 and new, 3, 1.
  int id = static_cast<int>(FRows.size());
  FRows.emplace_back(nullptr);
  FStatus.push_back(0);
  // In the natural order the new row goes before the row it is inserted at, or last.
  if (pos < static_cast<int>(FOrder.size())) FBase.insert(std::find(FBase.begin(), FBase.end(), FOrder[pos]), id);
  else FBase.push_back(id);
  FOrder.insert(FOrder.begin() + pos, id);
  CheckRowStore();
  InvalidatePositions();
  FCalcCache.clear();
  // The edit must stand before the window is placed: reading a field of the new row depends on
  // FInsertRowPending to give Null for columns not yet set.
  StartEdit(id, true);
  PlaceWindow(pos, mode);
  FBof = FEof = false;
}

// Undoes StartInsertRow and answers the position the row held, so that the caller can put the
// cursor on the row that followed it.
int TDataSet::RemoveInsertRow() {
  int id = FEditRowId;
  int pos = static_cast<int>(std::find(FOrder.begin(), FOrder.end(), id) - FOrder.begin());
  if (pos < static_cast<int>(FOrder.size())) FOrder.erase(FOrder.begin() + pos);
  FBase.erase(std::remove(FBase.begin(), FBase.end(), id), FBase.end());
  // The slot is taken back if no row was added after it; otherwise it stays empty, so the ids
  // above it do not shift.
  if (id == static_cast<int>(FRows.size()) - 1) {
    FRows.pop_back();
    FStatus.pop_back();
  }
  CheckRowStore();
  InvalidatePositions();
  return pos;
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoEvent(FBeforeCancel);
  RestoreActiveRecord();
  // For a cancelled insert this becomes the place of the removed row. If that was the end, the
  // minimum below steps back to the last row.
  int pos = FCurPos;
  if (FInsertRowPending) pos = RemoveInsertRow();
  FinishEdit();
  SetState(dsBrowse);
  AfterRowsChanged(std::min(pos, static_cast<int>(FOrder.size()) - 1));
  DoEvent(FAfterCancel);
}

// Stops at the first empty field and moves the focus there before raising. Read-only fields are
// passed over, since a user could not fill them. It runs inside CheckOperation, so OnPostError
// hears of it and may ask for another try.
void TDataSet::CheckRequiredFields() {
  for (TField* f : FFields->FList)
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
      f->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {f->DisplayName()});
    }
}

bool TDataSet::CellsDiffer(const Byte* oldRow, const TCellView& value, int col) const {
  return !(ReadCell(oldRow, FColumnCount, col) == value);
}

// Frees the old block unless the caller has moved it out before, as WritePost does when the
// journal or FOriginal is to keep it. The row's calculated values go too, since they came from the
// old data.
void TDataSet::ReplaceRow(int id, TRowPtr row) {
  FRows[id] = std::move(row);
  FCalcCache.erase(id);
}

// Writes the edit to the store, or just to memory with cached updates, then puts the new row in
// place. The store comes first: if InternalPost raises, rows, journal and edit are as before, and
// the post can be tried again or cancelled.
void TDataSet::WritePost() {
  int id = FEditRowId;
  bool inserting = FInsertRowPending;
  TRowUpdate u;
  u.FDataSet = this;
  u.FRowId = id;
  u.FKind = inserting ? usInserted : usModified;
  u.FOldRow = inserting ? nullptr : RowData(id);
  u.FNewCells = &FEdit;
  u.FNewAssigned = &FEditAssigned;
  u.FChanged.assign(FColumnCount, 0);
  bool any = false;
  for (int c = 0; c < FColumnCount; ++c) {
    // In an insert each assigned column counts, even one set to Null, so the store is given it. In
    // an edit the value must differ: writing "A" over "A" is no change, and an edit made up of
    // such writes ends without touching the store.
    bool changed = FEditAssigned[c] && (inserting || CellsDiffer(u.FOldRow, FEdit[c].View(), c));
    u.FChanged[c] = changed;
    any = any || changed;
  }
  if (!inserting && !any) return;  // nothing changed: nothing to write
  // May also fill u.FOverrides with values the store itself settled, which is why the row is built
  // after this call.
  if (!FCachedUpdates) InternalPost(u);

  // An insert does not come this way, as it has no old row to patch. JournalPatch has to run
  // before PatchRow, while the block still shows the old values.
  if (!FCachedUpdates && PatchesInPlace(u)) {
    // Written through, every value keeping its size: the journal keeps the values as they were
    // and the block takes the new ones where it stands.
    JournalPatch(id, u);
    PatchRow(FRows[id].get(), u);
    FCalcCache.erase(id);
    return;
  }
  // The new block is made while the old one, which the update reads, still stands.
  TRowPtr row = PostedRow(u);
  if (!FCachedUpdates) {
    // Written through: the old block is what a rollback puts back, so the journal takes it.
    TRowPtr old = std::move(FRows[id]);
    // The old block was moved out above, so this does not free it. JournalTouch takes it over if
    // the row is not yet journalled; otherwise it is freed on return, as the journal already has
    // the older version.
    ReplaceRow(id, std::move(row));
    JournalTouch(id, &old);
    return;
  }
  // Must precede the changes below: the journal copies the row, its status and its original as
  // they are at this moment.
  JournalTouch(id);
  if (inserting) {
    FStatus[id] |= kPendingInsert;
    FPending.push_back(id);
  } else if (!(FStatus[id] & (kPendingInsert | kPendingModify))) {
    // The first cached edit alone sets the store's version aside and queues the row. A second edit
    // finds the modify bit and just replaces the block, so the original still matches the store. A
    // pending insert has no original to keep.
    FOriginal[id] = std::move(FRows[id]);
    FStatus[id] |= kPendingModify;
    FPending.push_back(id);
  }
  ReplaceRow(id, std::move(row));
}

// The row a post leaves: when every value the edit (or the store) gave keeps its size, as no text
// does on either side, it is the old block with those values put in; else it is built anew.
bool TDataSet::PostGives(const TRowUpdate& u, int c) const {
  // An override is a value the store put in place of the edit's. The list may be empty or short,
  // so its length is tested before it is read.
  return FEditAssigned[c] || (static_cast<std::size_t>(c) < u.FOverrides.size() && u.FOverrides[c]);
}

// A row block starts with one kind byte per column. Old and new kind must both have a fixed size:
// 5 to 7 can be patched, while "ab" to 7 cannot, as the text's bytes would be left in the block.
bool TDataSet::PatchesInPlace(const TRowUpdate& u) const {
  if (!u.FOldRow) return false;
  for (int c = 0; c < FColumnCount; ++c)
    if (PostGives(u, c) &&
        !(rowlayout::FixedSize(static_cast<TCellKind>(u.FOldRow[c])) && rowlayout::FixedSize(u.NewCell(c).Kind)))
      return false;
  return true;
}

void TDataSet::PatchRow(Byte* row, const TRowUpdate& u) const {
  for (int c = 0; c < FColumnCount; ++c)
    if (PostGives(u, c)) rowlayout::WriteFixedCell(row, FColumnCount, c, u.NewCell(c));
}

// Leaves u.FOldRow untouched, because it may still be kept as the original or for a rollback.
TDataSet::TRowPtr TDataSet::PostedRow(const TRowUpdate& u) {
  if (PatchesInPlace(u)) {
    TRowPtr row = CopyRow(u.FOldRow, FColumnCount);
    PatchRow(row.get(), u);
    return row;
  }
  // A member writer is used again for each post, so its buffers need not be allocated every time.
  FPostRow.Reset(FColumnCount);
  for (int c = 0; c < FColumnCount; ++c) FPostRow.SetCell(c, u.NewCell(c));
  return TRowPtr(FPostRow.Build());
}

// Collects typed text, checks and writes the record, then returns to browsing. If CheckOperation
// raises, the lines after it do not run, so the dataset is still in its edit and nothing typed is
// lost.
void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoEvent(FBeforePost);
  CheckOperation(
      [this] {
        CheckRequiredFields();
        WritePost();
      },
      FOnPostError);
  RestoreActiveRecord();
  // The record keeps its position even if its sort or filter fields changed: the order is not
  // rebuilt here, but at the next sort, filter or refresh.
  int pos = FCurPos;
  FinishEdit();
  SetState(dsBrowse);
  AfterRowsChanged(pos);
  DoEvent(FAfterPost);
}

void TDataSet::WriteDelete() {
  int id = CurrentRowId();
  TRowUpdate u;
  u.FDataSet = this;
  u.FRowId = id;
  u.FKind = usDeleted;
  // The store's version of the row, so that a cached edit not yet written does not pass for what
  // the store holds.
  u.FOldRow = StoredRow(id);
  u.FChanged.assign(FColumnCount, 0);
  if (!FCachedUpdates) InternalDelete(u);

  JournalTouch(id);
  // A row the store knows is marked and hidden until the updates are applied. One inserted in the
  // same batch simply disappears, together with its place in FPending, so the store hears of
  // neither the insert nor the delete.
  if (FCachedUpdates && !(FStatus[id] & kPendingInsert)) {
    FStatus[id] |= kPendingDelete;
    // A row edited earlier in the batch is queued already and keeps its place; a second entry
    // would apply it twice.
    if (std::find(FPending.begin(), FPending.end(), id) == FPending.end()) FPending.push_back(id);
  } else {
    // Written through, or an insert the store never saw: the row is gone.
    if (FStatus[id] & kPendingInsert) FPending.erase(std::remove(FPending.begin(), FPending.end(), id), FPending.end());
    DropRow(id);
  }
  // The row deleted is the one at FCurPos, as CurrentRowId gave it above, so no search is needed.
  FOrder.erase(FOrder.begin() + FCurPos);
  InvalidatePositions();
  FCalcCache.erase(id);
}

void TDataSet::Delete() {
  CheckActive();
  // A record still being entered is not in the store, so deleting it means cancelling it, and the
  // delete events do not fire.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FOrder.empty()) DatabaseError(SDataSetEmpty, this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  DoEvent(FBeforeDelete);
  DoEvent(FBeforeScroll);
  RestoreActiveRecord();
  CheckOperation([this] { WriteDelete(); }, FOnDeleteError);
  if (FEditing) FinishEdit();
  // The row after the deleted one becomes current, or the new last one if the end was deleted.
  int pos = std::min(FCurPos, static_cast<int>(FOrder.size()) - 1);
  SetState(dsBrowse);
  AfterRowsChanged(std::max(pos, 0));
  DoEvent(FAfterDelete);
  DoEvent(FAfterScroll);
}

void TDataSet::SetFields(const std::vector<Variant>& values) {
  // Surplus values are ignored and fields beyond the list keep what they have. An Empty value
  // skips its field, leaving a default in place, while Null is written as Null.
  int n = std::min(static_cast<int>(values.size()), FFields->Count());
  for (int i = 0; i < n; ++i)
    if (!VarIsEmpty(values[i])) FFields->Fields(i)->SetAsVariant(values[i]);
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  SetFields(values);
  Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) {
  Insert();
  SetFields(values);
  Post();
}

void TDataSet::Refresh() {
  DoEvent(FBeforeRefresh);
  CheckBrowseMode();
  RestoreActiveRecord();
  // The id and the position are both kept: ReturnTo uses the position if the id is no longer in
  // the order after the rows were read.
  int keep = CurrentRowId();
  int pos = FCurPos;
  InternalRefresh();
  RebuildOrder();
  ReturnTo(keep, pos);
  DoEvent(FAfterRefresh);
}

// ---------------------------------------------------------------- blob streams

namespace {

class TBlobStream : public TMemoryStream {
public:
  // Reading and read-write modes start with the field's present bytes, read-only access and not
  // writing back being decided by FWrites. The qualified Write passes over the override below, so
  // loading does not count as a change.
  TBlobStream(TField* field, TBlobStreamMode mode) : FField(field), FWrites(mode != bmRead) {
    if (mode != bmWrite) {
      String bytes = field->AsString();
      if (!bytes.empty()) TMemoryStream::Write(bytes.data(), static_cast<Int64>(bytes.size()));
      SetPosition(0);
    }
  }
  // The bytes reach the field here, not at each Write. The stream must therefore be destroyed
  // while the edit is still open, before Post.
  ~TBlobStream() override {
    if (!FWrites || !FModified) return;
    try {
      FField->SetAsString(String(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size())));
    } catch (...) {
      // A destructor cannot report it; the value simply stays as it was.
    }
  }
  Int64 Write(const void* buffer, Int64 count) override {
    FModified = true;
    return TMemoryStream::Write(buffer, count);
  }
  void SetSize(Int64 size) override {
    FModified = true;
    TMemoryStream::SetSize(size);
  }

private:
  TField* FField;
  bool FWrites;
  bool FModified = false;
};

}  // namespace

TStream* TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead && FState != dsEdit && FState != dsInsert) DatabaseError(SNotEditing, this);
  auto* s = new TBlobStream(field, mode);
  // Marks the stream as modified through its SetSize override, so opening for writing and closing
  // without a Write empties the field.
  if (mode == bmWrite) s->SetSize(0);
  return s;
}

// ---------------------------------------------------------------- search

namespace {

// The general comparison, for keys FindRow cannot match against stored text. A Null or Empty key
// matches Null and nothing else. Text rules apply if the field holds text or an option asks for
// them; otherwise a key of "12" is compared with a number by value.
bool MatchValue(TField* field, const Variant& key, TLocateOptions options) {
  Variant v = field->AsVariant();
  if (VarIsNull(key) || VarIsEmpty(key)) return VarIsNull(v);
  if (VarIsNull(v)) return false;
  if (VarIsStr(key)) {
    String k = VarToStr(key);
    bool partial = options.Contains(loPartialKey), noCase = options.Contains(loCaseInsensitive);
    if (partial || noCase || VarIsStr(v)) {
      String s = field->AsString();
      if (noCase) {
        s = AnsiLowerCase(s);
        k = AnsiLowerCase(k);
      }
      return partial ? s.compare(0, k.size(), k) == 0 : s == k;
    }
  }
  try {
    return VarCompareValue(v, key) == vrEqual;
  } catch (const Exception&) {
    // Reached if the two cannot be compared by value, as with "abc" against 5. The field's text is
    // compared instead, here "5", giving no match and no error to the search.
    return VarIsStr(key) && field->AsString() == VarToStr(key);
  }
}

// Whether text equals (or with Partial starts with) a key already lower-cased as AnsiLowerCase
// lowers: ASCII text is lowered while it is compared, other text as AnsiLowerCase does.
bool LowerMatches(std::string_view text, const String& loweredKey, bool partial) {
  if (!IsAscii(text)) {
    String lowered = AnsiLowerCase(text);
    return partial ? lowered.compare(0, loweredKey.size(), loweredKey) == 0 : lowered == loweredKey;
  }
  // Lengths settle many rows before a character is read. For the key "smi", the text "Smith"
  // passes in a partial search and then matches once S is lowered; in a full search 5 against 3
  // ends it here.
  if (partial ? text.size() < loweredKey.size() : text.size() != loweredKey.size()) return false;
  for (std::size_t i = 0; i < loweredKey.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != loweredKey[i]) return false;
  }
  return true;
}

// One key of a search, prepared once for all rows.
struct TSearchKey {
  Variant Value;
  // A text key for a text field: compared with the stored text in place. Its text is lowered
  // for a search without regard to case.
  bool Direct = false;
  String Text;
};

}  // namespace

// Scans the rows in their current order, so filtered and deleted rows are not found and the first
// match is the topmost. pos is set just when the answer is true.
bool TDataSet::FindRow(const std::vector<TField*>& fields, const Variant& values, TLocateOptions options, int& pos) {
  std::vector<TSearchKey> keys;
  auto add = [&](const Variant& v) { keys.push_back(TSearchKey{v, false, String()}); };
  if (VarIsArray(values))
    for (int i = VarArrayLowBound(values, 1); i <= VarArrayHighBound(values, 1); ++i) add(values.GetElement({i}));
  else
    add(values);
  // A count of values that differs from the count of fields finds nothing and raises no error.
  if (keys.size() != fields.size() || fields.empty()) return false;
  const bool partial = options.Contains(loPartialKey), noCase = options.Contains(loCaseInsensitive);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Text keys are lowered once here rather than for each row. A key that is no text, or a field
    // that is no TStringField, stays with MatchValue.
    TSearchKey& k = keys[i];
    if (!VarIsStr(k.Value) || !dynamic_cast<TStringField*>(fields[i])) continue;
    k.Direct = true;
    k.Text = noCase ? AnsiLowerCase(VarToStr(k.Value)) : VarToStr(k.Value);
  }
  // A stored text of a text field compares with a text key as the field's AsString would.
  auto matches = [&](TField* field, const TSearchKey& key) {
    TCellView cell;
    if (key.Direct && FieldCell(field, cell) && cell.Kind == TCellKind::Text) {
      if (noCase) return LowerMatches(cell.Bytes, key.Text, partial);
      return partial ? cell.Bytes.substr(0, key.Text.size()) == key.Text : cell.Bytes == key.Text;
    }
    return MatchValue(field, key.Value, options);
  };
  for (std::size_t p = 0; p < FOrder.size(); ++p) {
    // The scan reads rows through the scope, so the cursor does not move and no events fire. It
    // ends with each row, also when a match returns.
    TDataSetReadScope scope(this, FOrder[p], FState, FCalcTarget);
    bool all = true;
    for (std::size_t i = 0; all && i < fields.size(); ++i) all = matches(fields[i], keys[i]);
    if (all) {
      pos = static_cast<int>(p);
      return true;
    }
  }
  return false;
}

bool TDataSet::Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  DoEvent(FBeforeScroll);
  std::vector<TField*> fields;
  GetFieldList(fields, keyFields);
  int pos;
  // Not found leaves the cursor where it was, but an open edit has been settled and BeforeScroll
  // has fired by then.
  if (!FindRow(fields, keyValues, options, pos)) return false;
  CentreOn(pos);
  return true;
}

Variant TDataSet::Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) {
  CheckActive();
  std::vector<TField*> fields;
  GetFieldList(fields, keyFields);
  int pos;
  if (!FindRow(fields, keyValues, TLocateOptions(), pos)) return Null();
  // Unlike Locate, this moves no cursor and ends no edit, so ComputeCalcFields can call it for a
  // lookup field. An absent key gives Null.
  TDataSetReadScope scope(this, FOrder[pos], FState, nullptr);
  return FieldValues(resultFields);
}

// ---------------------------------------------------------------- filter and sort

void TDataSet::SetFilter(const String& value) {
  if (value == FFilter) return;
  FFilter = value;
  if (Active() && FFiltered) RefilterRows();
}

void TDataSet::SetFiltered(bool value) {
  if (value == FFiltered) return;
  // An open edit is settled while the old setting still holds, before the rows are chosen anew.
  if (Active()) CheckBrowseMode();
  FFiltered = value;
  if (Active()) RefilterRows();
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
  FOnFilterRecord = value;
  if (Active() && FFiltered) RefilterRows();
}

// Reads a list such as "[Last Name] DESC, ID" into a descending key on Last Name and an ascending
// one on ID. An empty text gives no keys, which leaves the natural order.
std::vector<TDataSet::TSortKey> TDataSet::ParseSort(const String& text) const {
  std::vector<TSortKey> keys;
  for (String& part : SplitTrimmed(text, ',')) {
    bool desc = false;
    std::size_t blank = part.find_last_of(" \t");
    if (blank != String::npos) {
      // The last word counts as a direction just if it is ASC or DESC. In "Last Name" without
      // brackets it is NAME, so the whole part remains the field's name.
      String word = UpperCase(Trim(part.substr(blank + 1)));
      if (word == "DESC" || word == "ASC") {
        desc = word == "DESC";
        part = Trim(part.substr(0, blank));
      }
    }
    if (part.size() >= 2 && part.front() == '[' && part.back() == ']') part = part.substr(1, part.size() - 2);
    TField* f = FindField(part);
    if (!f) DatabaseErrorFmt(SFieldNotFound, {part}, this);
    keys.push_back({f, desc});
  }
  return keys;
}

void TDataSet::SetSort(const String& value) {
  // The text is not checked while closed, as there may be no fields yet; OpenCursor parses it and
  // raises for an unknown one.
  if (!Active()) {
    FSort = value;
    return;
  }
  CheckBrowseMode();
  // Parsed into a local first, so a wrong field name raises with the old sort text and keys still
  // in force.
  std::vector<TSortKey> keys = ParseSort(value);
  FSort = value;
  FSortKeys = std::move(keys);
  RestoreActiveRecord();
  int keep = CurrentRowId();
  RebuildOrder();
  int pos = PositionOf(keep);
  AfterRowsChanged(pos >= 0 ? pos : 0);
}

struct TDataSet::TSortScratch {
  // What the sort moves: the row's place before the sort and its first field's kind (0 Null,
  // 1 number, 2 text) and head, so that most comparisons read nothing but the two items. A
  // number's head orders as the number; a text's is its collation head (core/Collation.h).
  struct TItem {
    std::uint64_t Head;
    std::uint32_t Index;
    Byte Class;
  };
  // The fields after the first, by row, read where the first leaves rows tied; and the texts of
  // calculated fields (a data field's text is read from its row where heads tie).
  struct TColumn {
    std::vector<Byte> Class;
    std::vector<std::uint64_t> Head;
    std::vector<String> Texts;
  };
  std::vector<TColumn> Columns;
  std::vector<TItem> Items;
  std::vector<int> Sorted;
  // Set for as long as a sort works in these buffers, so that a sort begun within it takes buffers
  // of its own.
  bool InUse = false;
};

namespace {

// A number's head: its bits turned so that unsigned order is the numbers' order (0 and -0 alike).
std::uint64_t NumberHead(double v) {
  // Turns -0 into 0. The two are equal as numbers but differ in their sign bit, and would get
  // different heads.
  if (v == 0) v = 0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Positive numbers get the top bit set, negative ones have all bits turned. 1.0 goes from
  // 3FF0... to BFF0..., 0 becomes 8000... and -1.0 goes from BFF0... to 400F..., so as unsigned
  // numbers they stand as -1, 0, 1.
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

void TDataSet::SortIds(std::vector<int>& ids) {
  // One kind and head per row and sort field: Null first, then numbers, then text by the
  // program's collation: quick heads when every text of the field has one (nearly every text
  // does), else the collation's own for all, since the two kinds do not compare with each
  // other. Texts whose heads tie are collated. Rows that compare equal keep their order: the
  // sort's last word is their place. Eight bytes and a kind a row, and no keys: a first sort
  // touches little memory it has not touched before.
  if (!FSortScratch) FSortScratch = std::make_unique<TSortScratch>();
  // A calculated field read for its key may sort this dataset again: that sort keys elsewhere.
  std::unique_ptr<TSortScratch> own;
  TSortScratch* scratch = FSortScratch.get();
  if (scratch->InUse) scratch = (own = std::make_unique<TSortScratch>()).get();
  // Clears the flag also when a field read raises; otherwise later sorts would go on allocating
  // buffers of their own.
  struct TInUse {
    bool& Flag;
    explicit TInUse(bool& F) : Flag(F) { Flag = true; }
    ~TInUse() { Flag = false; }
  } inUse(scratch->InUse);

  const std::size_t n = ids.size();
  assert(n <= std::numeric_limits<std::uint32_t>::max());
  std::vector<TSortScratch::TItem>& items = scratch->Items;
  items.resize(n);
  scratch->Columns.resize(FSortKeys.size());
  for (std::size_t f = 0; f < FSortKeys.size(); ++f) {
    const TSortKey& sk = FSortKeys[f];
    TSortScratch::TColumn& k = scratch->Columns[f];
    const bool dataField = sk.Field->FFieldNo > 0;
    if (f > 0) {
      k.Class.resize(n);
      k.Head.resize(n);
    }
    // Stays empty for a data field, and the text function below goes by that to choose between
    // this list and the stored row.
    k.Texts.assign(dataField ? 0 : n, String());
    // The first field's key lies in the items that the sort moves; the others stay in columns,
    // found through the item's Index.
    auto put = [&](std::size_t i, Byte c, std::uint64_t head) {
      if (f == 0) {
        items[i] = {head, static_cast<std::uint32_t>(i), c};
      } else {
        k.Class[i] = c;
        k.Head[i] = head;
      }
    };
    TCollationHeads heads(TCollationCase::Insensitive);
    // False when a text has no quick head: the field is headed again, by the collation's own.
    auto build = [&] {
      for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t head = 0;
        if (dataField) {
          TCellView c = RowCell(ids[i], sk.Field->FFieldNo - 1);
          switch (c.Kind) {
            case TCellKind::Null: put(i, 0, 0); break;
            case TCellKind::Integer: put(i, 1, NumberHead(static_cast<double>(c.Int))); break;
            case TCellKind::Currency: put(i, 1, NumberHead(static_cast<double>(c.Int) / Currency::kScale)); break;
            case TCellKind::Float: put(i, 1, NumberHead(c.Float)); break;
            case TCellKind::Text:
            case TCellKind::Blob:
              if (!heads.Make(c.Bytes, head)) return false;
              put(i, 2, head);
              break;
          }
        } else {
          TDataSetReadScope scope(this, ids[i], FState, nullptr);
          Variant v = sk.Field->AsVariant();
          if (VarIsNull(v) || VarIsEmpty(v)) {
            put(i, 0, 0);
          } else if (VarIsNumeric(v) || (VarType(v) & varTypeMask) == varDate) {
            put(i, 1, NumberHead(v.AsDouble()));
          } else {
            String& text = k.Texts[i];
            text = VarToStr(v);
            if (!heads.Make(text, head)) return false;
            put(i, 2, head);
          }
        }
      }
      return true;
    };
    // The second run starts again from row 0 and overwrites each key, so no heads of the first
    // kind are left among those of the second.
    if (!build()) build();
  }
  const std::vector<TSortScratch::TColumn>& columns = scratch->Columns;
  // The text of field f in row i (its place before the sort), for texts whose heads tie.
  auto text = [&](std::size_t f, std::size_t i) -> std::string_view {
    if (!columns[f].Texts.empty()) return columns[f].Texts[i];
    return RowCell(ids[i], FSortKeys[f].Field->FFieldNo - 1).Bytes;
  };
  // <0, 0 or >0 as row a goes before, with or after row b, every field's direction applied.
  auto compare = [&](const TSortScratch::TItem& a, const TSortScratch::TItem& b) {
    for (std::size_t f = 0; f < columns.size(); ++f) {
      const Byte ca = f == 0 ? a.Class : columns[f].Class[a.Index], cb = f == 0 ? b.Class : columns[f].Class[b.Index];
      const std::uint64_t ha = f == 0 ? a.Head : columns[f].Head[a.Index], hb = f == 0 ? b.Head : columns[f].Head[b.Index];
      int c = 0;
      // The kind decides before the value: a Null comes before 0 and a number before text. A
      // descending field turns this round as well, so its Nulls come last.
      if (ca != cb) c = ca < cb ? -1 : 1;
      else if (ha != hb) c = ha < hb ? -1 : 1;
      else if (ca == 2) c = CollateCompare(text(f, a.Index), text(f, b.Index), TCollationCase::Insensitive);
      if (c != 0) return FSortKeys[f].Descending ? -c : c;
    }
    return 0;
  };
  // Ties broken by the place before the sort give what a stable sort gives, without the buffer
  // a stable sort takes.
  const bool firstDescending = !FSortKeys.empty() && FSortKeys[0].Descending;
  std::sort(items.begin(), items.end(), [&](const TSortScratch::TItem& a, const TSortScratch::TItem& b) {
    // Settles most pairs from the items alone. Pairs of different kind or with equal heads go to
    // compare, which collates texts and looks at further fields. Both paths must agree on
    // direction, or std::sort would be given an inconsistent order.
    if (a.Class == b.Class && a.Head != b.Head) return firstDescending ? a.Head > b.Head : a.Head < b.Head;
    const int c = compare(a, b);
    return c != 0 ? c < 0 : a.Index < b.Index;
  });
  std::vector<int>& sorted = scratch->Sorted;
  sorted.resize(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = ids[items[i].Index];
  // The caller's old vector becomes the scratch's Sorted, so its memory serves the next sort.
  ids.swap(sorted);
}

// ---------------------------------------------------------------- cached updates

void TDataSet::SetCachedUpdates(bool value) {
  // Cannot be switched off while changes wait, because later posts would then reach the store
  // ahead of them.
  if (value == FCachedUpdates) return;
  if (!value && !FPending.empty())
    DatabaseError(SCachedUpdatesPending, this);
  FCachedUpdates = value;
}

// Puts values the store settled during the write into the row held here. If there is one,
// u.FOverrides must have an entry for each column, which ApplyCachedUpdates sees to. The new block
// is built before ReplaceRow frees the row it reads from.
void TDataSet::ApplyOverrides(int id, const TRowUpdate& u) {
  bool any = false;
  for (const auto& o : u.FOverrides) any = any || o.has_value();
  if (!any) return;
  const Byte* row = RowData(id);
  TRowWriter w(FColumnCount);
  for (int c = 0; c < FColumnCount; ++c)
    w.SetCell(c, u.FOverrides[c] ? u.FOverrides[c]->View() : ReadCell(row, FColumnCount, c));
  ReplaceRow(id, TRowPtr(w.Build()));
}

// Writes the queued rows in the order they were first changed, each with its final values: a row
// edited three times is written once. The store call comes first for each row, and its journal
// entry and status follow once the call has succeeded.
void TDataSet::ApplyCachedUpdates() {
  CheckActive();
  CheckBrowseMode();
  std::size_t done = 0;
  try {
    for (; done < FPending.size(); ++done) {
      int id = FPending[done];
      Byte status = FStatus[id];
      TRowUpdate u;
      u.FDataSet = this;
      u.FRowId = id;
      u.FChanged.assign(FColumnCount, 0);
      u.FOverrides.resize(FColumnCount);
      // Tested first, as a row edited and then deleted has both bits and needs just the delete.
      if (status & kPendingDelete) {
        u.FKind = usDeleted;
        u.FOldRow = StoredRow(id);
        InternalDelete(u);
        JournalTouch(id);
        DropRow(id);
      } else if (status & kPendingInsert) {
        u.FKind = usInserted;
        u.FNewRow = RowData(id);
        // An insert passes the columns that have a value; the rest are reported as not set.
        for (int c = 0; c < FColumnCount; ++c) u.FChanged[c] = !ReadCell(u.FNewRow, FColumnCount, c).IsNull();
        InternalPost(u);
        JournalTouch(id);
        FStatus[id] = 0;
        ApplyOverrides(id, u);
      } else if (status & kPendingModify) {
        u.FKind = usModified;
        auto orig = FOriginal.find(id);
        u.FOldRow = orig != FOriginal.end() ? orig->second.get() : nullptr;
        u.FNewRow = RowData(id);
        bool any = false;
        for (int c = 0; c < FColumnCount; ++c) {
          u.FChanged[c] = !u.FOldRow || CellsDiffer(u.FOldRow, ReadCell(u.FNewRow, FColumnCount, c), c);
          any = any || u.FChanged[c];
        }
        // A row edited back to its stored values is not written, yet it leaves the queue and loses
        // its original like the others.
        if (any) InternalPost(u);
        JournalTouch(id);
        FOriginal.erase(id);
        FStatus[id] = 0;
        ApplyOverrides(id, u);
      }
    }
  } catch (...) {
    // Rows already written leave the queue; the one that failed stays at its head with its status,
    // so another call resumes there. If the queue is 4, 7, 9 and 9 fails, done is 2 and just 9
    // remains.
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(done));
    InvalidatePositions();
    AfterRowsChanged(FCurPos);
    throw;
  }
  FPending.clear();
  InvalidatePositions();
  AfterRowsChanged(FCurPos);
}

// Takes back each queued change in memory without calling the store. Edited rows get their
// original block again, deleted ones come back into view by losing their bit, and inserted ones
// leave the natural order but keep their empty slot.
void TDataSet::CancelCachedUpdates() {
  CheckActive();
  Cancel();
  RestoreActiveRecord();
  int keep = CurrentRowId();
  int pos = FCurPos;
  for (int id : FPending) {
    JournalTouch(id);
    if (FStatus[id] & kPendingInsert) {
      FRows[id].reset();
      FBase.erase(std::remove(FBase.begin(), FBase.end(), id), FBase.end());
    } else {
      auto orig = FOriginal.find(id);
      if (orig != FOriginal.end()) {
        FRows[id] = std::move(orig->second);
        FOriginal.erase(orig);
      }
    }
    FStatus[id] = 0;
  }
  FPending.clear();
  RebuildOrder();
  ReturnTo(keep, pos);
}

// ---------------------------------------------------------------- rollback points

TDataSet::TRowPtr TDataSet::CopyRow(const Byte* row, int columns) {
  if (!row) return nullptr;
  std::size_t size = rowlayout::RowSize(row, columns);
  // Allocated on its own and not in the pool, so the copy can be freed by itself whenever its row
  // is replaced.
  auto* copy = static_cast<Byte*>(std::malloc(size ? size : 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, row, size);
  return TRowPtr(copy);
}

// A second call while a point stands does nothing, so the first one is what a rollback returns to.
// Rows are not copied here: they are journalled as they are first changed.
void TDataSet::SaveRollbackPoint() {
  if (FJournal || !Active()) return;
  FJournal = std::make_unique<TJournal>();
  FJournal->Base = FBase;
  // An insert in progress is not part of the state to return to, though its id is below RowCount.
  // If it is posted later, the journal records that it had no block, and a rollback empties the
  // slot again.
  if (FEditing && FInsertRowPending)
    FJournal->Base.erase(std::remove(FJournal->Base.begin(), FJournal->Base.end(), FEditRowId), FJournal->Base.end());
  FJournal->RowCount = FRows.size();
  FJournal->Touched.assign(FRows.size(), false);
  FJournal->Pending = FPending;
}

void TDataSet::ReleaseRollbackPoint() { FJournal.reset(); }

// Must be called before the row's status or original changes, and before its block changes unless
// the old block is handed over in replaced. The first call per row counts; later ones return at
// once, since the state at the rollback point is already held.
void TDataSet::JournalTouch(int id, TRowPtr* replaced) {
  if (!FJournal || static_cast<std::size_t>(id) >= FJournal->RowCount || FJournal->Touched[id]) return;
  TJournal& j = *FJournal;
  j.Touched[id] = true;
  TJournal::TEntry& e = j.Entries.emplace_back();
  e.Id = id;
  if (replaced) e.Row = std::move(*replaced);
  else e.RowCopy = j.Keep(RowData(id), FColumnCount);
  e.Status = FStatus[id];
  auto orig = FOriginal.find(id);
  if (orig != FOriginal.end()) {
    e.HadOriginal = true;
    e.OriginalCopy = j.Keep(orig->second.get(), FColumnCount);
  }
}

void TDataSet::JournalPatch(int id, const TRowUpdate& u) {
  // A row with an entry needs no cell undo, as the entry holds an earlier state of the whole row.
  // A row made after the point will be cut off.
  if (!FJournal || static_cast<std::size_t>(id) >= FJournal->RowCount || FJournal->Touched[id]) return;
  const Byte* row = FRows[id].get();
  for (int c = 0; c < FColumnCount; ++c)
    if (PostGives(u, c)) FJournal->Cells.push_back({id, c, rowlayout::Payload(row, FColumnCount, c), row[c]});
}

void TDataSet::RestoreRollbackPoint() {
  if (!FJournal) return;
  // Taken out of the member first, so that nothing done while restoring is journalled in its turn.
  std::unique_ptr<TJournal> j = std::move(FJournal);
  if (!Active()) return;
  if (FEditing) {
    if (FInsertRowPending) RemoveInsertRow();
    FinishEdit();
    SetState(dsBrowse);
  }
  if (j->Cleared) {
    Refresh();
    return;
  }
  RestoreActiveRecord();
  int keep = CurrentRowId();
  int pos = FCurPos;
  // Originals of rows made after the point are dropped before their slots, or a later row given
  // the same id would find them as its own.
  for (std::size_t id = j->RowCount; id < FRows.size(); ++id) FOriginal.erase(static_cast<int>(id));
  FRows.resize(j->RowCount);
  FStatus.resize(j->RowCount);
  for (TJournal::TEntry& e : j->Entries) {
    int id = e.Id;
    FRows[id] = e.Row ? std::move(e.Row) : j->Copy(e.RowCopy, FColumnCount);
    FStatus[id] = e.Status;
    if (e.HadOriginal) FOriginal[id] = j->Copy(e.OriginalCopy, FColumnCount);
    else FOriginal.erase(id);
  }
  // Values patched in place before any entry of their row, so undone after the entries (which
  // hold the rows as those patches left them), last first.
  const std::size_t payloads = rowlayout::PayloadOffset(FColumnCount);
  // A value posted from 5 to 6 and then 7 leaves undo cells 5 and 6. If the row was then
  // journalled whole, its entry holds 7. The entry puts back 7, then the cells put back 6 and at
  // last 5.
  for (auto it = j->Cells.rbegin(); it != j->Cells.rend(); ++it) {
    Byte* row = FRows[it->Id].get();
    assert(row);
    row[it->Col] = it->Kind;
    // Payloads are 8 bytes each and follow the kind bytes at the offset the layout gives, so
    // column 2 lies 16 bytes into them.
    std::memcpy(row + payloads + 8 * static_cast<std::size_t>(it->Col), &it->Payload, sizeof it->Payload);
  }
  FBase = std::move(j->Base);
  FPending = std::move(j->Pending);
  FCalcCache.clear();
  // Rows may have come back, gone or changed their sort values, so the order is made anew from
  // FBase. The cursor then returns to the record it was on if that still exists.
  RebuildOrder();
  ReturnTo(keep, pos);
}

// ---------------------------------------------------------------- walks

TWalkScope::TWalkScope(TDataSet* Data, bool RestorePosition)
    : FData((assert(Data), Data)),
      FBookmark(RestorePosition ? Data->GetBookmark() : TDataSet::TBookmark()),
      FHold(Data) {}

// Runs before the members are destroyed, so the cursor is back in place while the controls are
// still held. A dataset closed during the walk, or a record that left the order, is no reason to
// raise.
TWalkScope::~TWalkScope() {
  try {
    if (!FBookmark.empty() && FData->Active() && FData->BookmarkValid(FBookmark)) FData->GotoBookmark(FBookmark);
  } catch (...) {
    // The record may be gone; the controls follow the dataset again all the same.
  }
}

void CancelRecordOnFailure(TDataSet* Data, const std::function<void()>& Body) {
  assert(Data);
  try {
    Body();
  } catch (...) {
    // Cancels just if the dataset is still editing: Body may have posted already and failed later,
    // and that record stays. The error goes on to the caller either way.
    if (Data->State() == dsEdit || Data->State() == dsInsert) Data->Cancel();
    throw;
  }
}

void EditRecord(TDataSet* Data, const std::function<void()>& Write) {
  assert(Data);
  // Stands outside the guard, so an error in starting the edit does not cancel anything. On an
  // empty dataset it begins an insert, and Write then fills a new record. If an edit was already
  // open it is carried on, and a failure cancels that edit too.
  Data->Edit();
  CancelRecordOnFailure(Data, [&] {
    Write();
    Data->Post();
  });
}

// ---------------------------------------------------------------- publishing

KELM_PUBLISH(TDataSet) { Published(b); }
