// TMemDataSet: an in-memory table behind the dataset model.
#include "data/MemDataSet.h"

#include "core/ClassBuilder.h"
#include "core/UserTexts.h"

// Keeps a table in FTable, apart from the dataset's own rows, and copies it into them on open and
// refresh. Posts and deletes go back to the table through FRowToTable, which maps a row id to its
// table index and is rebuilt by each load. Master/detail works as an extra filter: a change in the
// master link refilters the rows, and AcceptRecord compares the linked fields.
TMemDataSet::TMemDataSet(TComponent* owner) : TDataSet(owner), FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  FMasterLink->OnMasterChange = TNotifyEvent(this, &TMemDataSet::MasterChanged);
  FMasterLink->OnMasterDisable = TNotifyEvent(this, &TMemDataSet::MasterChanged);
}

// The handlers are cleared first, so detaching the source cannot call MasterChanged on an object
// being destroyed.
TMemDataSet::~TMemDataSet() {
  FMasterLink->OnMasterChange = TNotifyEvent();
  FMasterLink->OnMasterDisable = TNotifyEvent();
  if (TDataSource* s = FMasterLink->DataSource()) s->RemoveFreeNotification(this);
  FMasterLink->SetDataSource(nullptr);
}

void TMemDataSet::AddRow(const std::vector<Variant>& values) {
  std::vector<Variant> row(static_cast<std::size_t>(FieldDefs()->Count()));
  for (std::size_t c = 0; c < row.size(); ++c) {
    // Missing trailing values become Null and surplus ones are ignored: with three field
    // definitions, {1} is stored as 1, Null, Null.
    Variant v = c < values.size() ? values[c] : Null();
    // Kept as the field type would give it back, so stored and read values compare.
    row[c] = CellToVariant(VariantToCell(v, FieldDefs()->Items(static_cast<int>(c))->DataType()).View(),
                           FieldDefs()->Items(static_cast<int>(c))->DataType());
  }
  FTable.emplace_back(std::move(row));
}

void TMemDataSet::EmptyTable() {
  FTable.clear();
  // Clearing leaves the indices in FRowToTable stale; the refresh rebuilds them, and a closed
  // dataset does so when it next opens.
  if (Active()) Refresh();
}

int TMemDataSet::StoredRowCount() const {
  int n = 0;
  // Deleted rows stay as empty slots, so FTable.size() may exceed this count.
  for (const auto& r : FTable) n += r.has_value();
  return n;
}

std::vector<std::vector<Variant>> TMemDataSet::StoredRows() const {
  std::vector<std::vector<Variant>> rows;
  for (const auto& r : FTable)
    if (r) rows.push_back(*r);
  return rows;
}

void TMemDataSet::LoadRows() {
  int n = FieldDefs()->Count();
  if (n == 0) DatabaseError(SNoFieldDefs, this);
  FRowToTable.clear();
  ReserveRows(static_cast<int>(FTable.size()));
  TRowWriter w(n);
  for (std::size_t i = 0; i < FTable.size(); ++i) {
    // Skipping deleted slots makes row ids and table indices differ: with slot 1 of three empty
    // and ids counted from 0, the map becomes {0, 2}.
    if (!FTable[i]) continue;
    w.Clear();
    for (int c = 0; c < n; ++c) w.SetValue(c, (*FTable[i])[c], FieldDefs()->Items(c)->DataType());
    int id = AppendRow(w);
    if (static_cast<int>(FRowToTable.size()) <= id) FRowToTable.resize(id + 1, -1);
    FRowToTable[id] = static_cast<int>(i);
  }
}

void TMemDataSet::InternalOpen() { LoadRows(); }

void TMemDataSet::InternalRefresh() {
  // LoadRows only appends, so the old rows must go first.
  ClearRows();
  LoadRows();
}

void TMemDataSet::InternalPost(TRowUpdate& u) {
  // Called before the store or a counter changes, so an exception from the hook leaves both as
  // they were.
  if (OnWrite) OnWrite(u);
  int n = u.ColumnCount();
  if (u.Kind() == usInserted) {
    std::vector<Variant> row(n);
    for (int c = 0; c < n; ++c) row[c] = u.NewValue(c);
    FTable.emplace_back(std::move(row));
    if (static_cast<int>(FRowToTable.size()) <= u.RowId()) FRowToTable.resize(u.RowId() + 1, -1);
    // The new row is the last slot: with four slots after the append, the id maps to 3.
    FRowToTable[u.RowId()] = static_cast<int>(FTable.size()) - 1;
    ++FInsertCount;
  } else {
    auto& row = *FTable.at(FRowToTable.at(u.RowId()));
    for (int c = 0; c < n; ++c)
      if (u.Changed(c)) row[c] = u.NewValue(c);
    ++FUpdateCount;
  }
}

void TMemDataSet::InternalDelete(TRowUpdate& u) {
  if (OnWrite) OnWrite(u);
  // The slot is emptied, not erased, because erasing would shift later rows and break their
  // indices in FRowToTable.
  FTable.at(FRowToTable.at(u.RowId())).reset();
  ++FDeleteCount;
}

// ---------------------------------------------------------------- master/detail

TDataSource* TMemDataSet::MasterSource() const { return FMasterLink->DataSource(); }

void TMemDataSet::SetMasterSource(TDataSource* value) {
  TDataSource* old = FMasterLink->DataSource();
  if (value == old) return;
  if (old) old->RemoveFreeNotification(this);
  FMasterLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
}

const String& TMemDataSet::MasterFields() const { return FMasterLink->FieldNames(); }
void TMemDataSet::SetMasterFields(const String& value) { FMasterLink->SetFieldNames(value); }

void TMemDataSet::SetDetailFields(const String& value) {
  if (value == FDetailFields) return;
  FDetailFields = value;
  if (Active() && MasterActive()) RefilterRows(true);
}

void TMemDataSet::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  // Drops the link to a master source that is being removed, so no dangling pointer remains.
  if (operation == opRemove && component == FMasterLink->DataSource()) FMasterLink->SetDataSource(nullptr);
}

// An active link without master fields counts as no master, so it neither filters rows nor fills
// new ones.
bool TMemDataSet::MasterActive() const { return FMasterLink->Active() && !FMasterLink->Fields().empty(); }

std::vector<TField*> TMemDataSet::DetailFieldList() const {
  std::vector<TField*> fields;
  GetFieldList(fields, FDetailFields.empty() ? MasterFields() : FDetailFields);
  return fields;
}

bool TMemDataSet::FilterActive() const { return TDataSet::FilterActive() || MasterActive(); }

bool TMemDataSet::AcceptRecord() {
  if (MasterActive()) {
    const auto& master = FMasterLink->Fields();
    std::vector<TField*> detail = DetailFieldList();
    // Checked before the loop, which indexes both lists by the master's count.
    if (detail.size() != master.size()) DatabaseError(SDetailFieldsMismatch, this);
    for (std::size_t i = 0; i < master.size(); ++i)
      if (!VariantsEqual(detail[i]->AsVariant(), master[i]->AsVariant())) return false;
  }
  return TDataSet::AcceptRecord();
}

void TMemDataSet::DoOnNewRecord() {
  // A new detail row belongs to the current master row.
  if (MasterActive()) {
    const auto& master = FMasterLink->Fields();
    std::vector<TField*> detail = DetailFieldList();
    // Stops at the shorter list, so a count mismatch raises no error here, unlike in AcceptRecord.
    for (std::size_t i = 0; i < master.size() && i < detail.size(); ++i) detail[i]->SetAsVariant(master[i]->AsVariant());
  }
  TDataSet::DoOnNewRecord();
}

// Also serves the disable event: MasterActive is then false, and the refilter leaves only the
// inherited filter in force.
void TMemDataSet::MasterChanged(TObject*) {
  if (Active()) RefilterRows(true);
}

KELM_PUBLISH(TMemDataSet) { Published(b); }
