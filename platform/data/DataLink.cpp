// TDataSource and the data links: how controls follow a dataset.
#include "data/DataLink.h"

#include "core/BasicAction.h"
#include "core/ClassBuilder.h"
#include "data/DB.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <algorithm>

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// The handlers are cleared first, so letting go of the dataset calls neither of them. The links
// are still attached at that point and go inactive through the state change; each is then removed,
// which clears its pointer to this source, as a link may outlive it.
TDataSource::~TDataSource() {
  Destroying();
  FOnStateChange = TNotifyEvent();
  FOnDataChange = TDataChangeEvent();
  SetDataSet(nullptr);
  while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  if (FDataSet) {
    FDataSet->RemoveDataSource(this);
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = value;
  if (value) {
    value->AddDataSource(this);
    value->FreeNotification(this);
  }
  // Must come after FDataSet is set, because it reads the new dataset's state; with null the
  // source falls to dsInactive and its links follow.
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  FEnabled = value;
  UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FDataSet) SetDataSet(nullptr);
}

void TDataSource::UpdateState() {
  SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

// FState is stored before the links are told, since they read State() back. Going from dsInactive
// to dsBrowse raises both handlers, OnDataChange with a null field; going from dsBrowse to dsEdit
// raises only OnStateChange.
void TDataSource::SetState(TDataSetState value) {
  if (FState == value) return;
  TDataSetState prior = FState;
  FState = value;
  NotifyDataLinks(deUpdateState, 0);
  if (ComponentState().Contains(csDestroying)) return;
  if (FOnStateChange) FOnStateChange(this);
  if (prior == dsInactive && FOnDataChange) FOnDataChange(this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  // A state change while the dataset's controls are disabled reaches the links whatever state
  // this source still shows.
  if (event == deDisabledStateChange) {
    NotifyDataLinks(event, info);
    return;
  }
  // An inactive source drops the remaining events. Otherwise the links hear of an event before the
  // handlers below do.
  if (FState == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (FOnDataChange) FOnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (FOnDataChange) FOnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (FOnUpdateData) FOnUpdateData(this);
      break;
    default: break;
  }
}

// Works on a copy because a link's reaction may add or remove links. The lookup in the live list
// skips a link that was removed during the loop and may no longer exist; one added meanwhile is
// not called for this event.
void TDataSource::NotifyDataLinks(TDataEvent event, NativeInt info) {
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* l : links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), l) != FDataLinks.end()) l->DataEvent(event, info);
}

void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const { return dataSet && FDataSet == dataSet; }

void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// The link's source pointer is cleared before its UpdateState, so the link finds no source, turns
// inactive and runs its ActiveChanged.
void TDataSource::RemoveDataLink(TDataLink* link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), link), FDataLinks.end());
  link->FDataSource = nullptr;
  link->UpdateState();
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ---------------------------------------------------------------- TDataSetOrSource

void TDataSetOrSource::SetDataSet(TDataSet* Value) {
  AssignReference(FHolder, FDataSet, Value);
  // At most one of the two references is held: setting one clears the other. Assigning null clears
  // only its own reference.
  if (Value) AssignReference<TDataSource>(FHolder, FDataSource, nullptr);
}

void TDataSetOrSource::SetDataSource(TDataSource* Value) {
  AssignReference(FHolder, FDataSource, Value);
  if (Value) AssignReference<TDataSet>(FHolder, FDataSet, nullptr);
}

void TDataSetOrSource::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink() {
  // Unlinks by hand instead of through RemoveDataLink, whose UpdateState would call the
  // overridable change hooks when the derived part of the object is already gone.
  FActive = false;
  FEditing = false;
  if (FDataSource) {
    TDataSource* s = FDataSource;
    s->FDataLinks.erase(std::remove(s->FDataLinks.begin(), s->FDataLinks.end(), this), s->FDataLinks.end());
    FDataSource = nullptr;
    if (s->FDataSet) s->FDataSet->UpdateBufferCount();
  }
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

// The fixed check comes before any change, so a refused assignment leaves the link as it was.
// Moving to another source passes through the inactive state, because RemoveDataLink deactivates
// the link before the new source is stored.
void TDataLink::SetDataSource(TDataSource* value) {
  if (value == FDataSource) return;
  if (FDataSourceFixed) DatabaseError(SDataSourceFixed);
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = value;
  if (value) value->AddDataLink(this);
  UpdateState();
}

void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  // Read after SetActive, because ActiveChanged runs there and its handlers may change the source
  // or its state.
  TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
  SetEditing(FActive && (s == dsEdit || s == dsInsert || s == dsSetKey) && !FReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  FFirst = 0;
  FLastActive = 0;
  if (value) {
    TDataSet* ds = DataSet();
    // FFirst counts on the same scale as FCurPos, while FLastActive is a row within the link's
    // window. With the dataset's window starting at 10 and the current position 13, they become 10
    // and 3.
    FFirst = ds->FWinFirst;
    FLastActive = ds->FCurPos - FFirst;
    UpdateRange();
  }
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (FEditing == value) return;
  FEditing = value;
  EditingChanged();
}

void TDataLink::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  value = std::max(value, 1);
  if (FBufferCount == value) return;
  FBufferCount = value;
  // The dataset is told first, since UpdateRange reads its window.
  if (TDataSet* ds = DataSet()) ds->UpdateBufferCount();
  UpdateRange();
}

// Moves the link's window as little as needed to hold the current record and stay inside the
// dataset's window. With FBufferCount 5, a dataset window of 20 rows from 10 and current position
// 17, lo is 13 and hi is 17: an FFirst of 10 becomes 13, while 15 stays. The clamp needs lo <= hi,
// which holds as long as the current position lies within the dataset's window.
void TDataLink::UpdateRange() {
  TDataSet* ds = FActive ? DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  int wl = ds->WindowLength();
  if (wl == 0) {
    FFirst = 0;
    return;
  }
  int len = std::min(FBufferCount, wl);
  int cur = ds->FCurPos, wf = ds->FWinFirst;
  int lo = std::max(wf, cur - len + 1), hi = std::min(wf + wl - len, cur);
  FFirst = std::clamp(FFirst, lo, hi);
}

int TDataLink::RecordCount() const {
  TDataSet* ds = FActive ? DataSet() : nullptr;
  return ds && ds->Active() ? std::min(FBufferCount, ds->WindowLength()) : 0;
}

int TDataLink::ActiveRecord() const {
  TDataSet* ds = FActive ? DataSet() : nullptr;
  if (!ds || !ds->Active() || ds->FOrder.empty()) return 0;
  const_cast<TDataLink*>(this)->UpdateRange();
  // Turns the dataset's row into the link's: window start 10, active row 7 and FFirst 13 give row
  // 4. SetActiveRecord does the reverse.
  return ds->FWinFirst + ds->FActiveRecord - FFirst;
}

void TDataLink::SetActiveRecord(int value) {
  TDataSet* ds = FActive ? DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  UpdateRange();
  ds->SetActiveRecord(FFirst - ds->FWinFirst + value);
}

bool TDataLink::Bof() const {
  TDataSet* ds = DataSet();
  return !ds || ds->Bof();
}

bool TDataLink::Eof() const {
  TDataSet* ds = DataSet();
  return !ds || ds->Eof();
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  // Starting an edit changes the source's state, which comes back here as deUpdateState and sets
  // FEditing. Without AutoEdit nothing changes, and the result is simply whether the link was
  // already editing.
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While FUpdating is set, DataEvent holds back field and record changes, so values being written
  // do not reload the control halfway through.
  TRestore updating(FUpdating, true);
  UpdateData();
}

int TDataLink::MoveBy(int distance) {
  TDataSet* ds = DataSet();
  return ds ? ds->MoveBy(distance) : 0;
}

bool TDataLink::ExecuteAction(TBasicAction* Action) { return Action && Action->ActOn(FDataSource, true); }

bool TDataLink::UpdateAction(TBasicAction* Action) { return Action && Action->ActOn(FDataSource, false); }

void TDataLink::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (event == deDisabledStateChange && !FVisualControl) {
    // The data source still reports the state from before the hold: the dataset's own counts.
    TDataSet* ds = DataSet();
    // An info of 0 makes the link inactive whatever the dataset's state. Testing ds first also
    // covers FDataSource, as DataSet() is null without a source.
    TDataSetState s = info != 0 && ds && FDataSource->Enabled() ? ds->State() : dsInactive;
    SetActive(s != dsInactive);
    SetEditing(FActive && (s == dsEdit || s == dsInsert || s == dsSetKey) && !FReadOnly);
    return;
  }
  if (!FActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      TDataSet* ds = DataSet();
      int old = FFirst;
      if (event != deDataSetScroll) {
        // The rows changed: keep the current record at the place it had in this window.
        int len = std::max(1, std::min(FBufferCount, ds->WindowLength()));
        // With current position 40, FLastActive 3 and five rows, FFirst becomes 37. If only two
        // rows remain, the place is cut to 1 and FFirst is 39. The minimum length of 1 keeps the
        // clamp's bounds valid for an empty window.
        FFirst = ds->FCurPos - std::clamp(FLastActive, 0, len - 1);
      }
      UpdateRange();
      FLastActive = ds->FCurPos - FFirst;
      // The difference is how far the window moved: from 10 to 13 gives 3, and 0 means that only
      // the active row changed.
      if (event == deDataSetScroll) DataSetScrolled(FFirst - old);
      else if (event == deDataSetChange) DataSetChanged();
      else LayoutChanged();
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: {
      // Once a link took the request (cleared the field), the others are not asked.
      auto** field = reinterpret_cast<TField**>(info);
      if (field && *field) FocusControl(field);
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- TFieldDataLink

void TFieldDataLink::SetFieldName(const String& value) {
  if (value == FFieldName) return;
  FFieldName = value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty()) {
    // Forgetting the field first makes SetField see a change even when the lookup returns the same
    // object, so a layout change still refreshes the control.
    FField = nullptr;
    SetField(DataSet()->FieldByName(FFieldName));
  } else {
    SetField(nullptr);
  }
}

void TFieldDataLink::SetField(TField* value) {
  if (FField == value) return;
  FField = value;
  EditingChanged();
  // Null stands for the whole record and so passes the field test in RecordChanged.
  RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return FEditing;
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

// This link counts as editing only if the dataset is being edited and the field can be modified.
// FModified is reset on both entering and leaving, so a change that was not written by then is
// dropped.
void TFieldDataLink::EditingChanged() {
  bool editing = TDataLink::Editing() && CanModify();
  if (editing == FEditing) return;
  FEditing = editing;
  FModified = false;
  if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::RecordChanged(TField* field) {
  if (field && field != FField) return;
  if (OnDataChange) OnDataChange(this);
  // Cleared after the handler, so a control that marks itself modified while loading the value
  // leaves no pending change.
  FModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField && OnUpdateData) OnUpdateData(this);
  FModified = false;
}

void TFieldDataLink::FocusControl(TField** field) {
  // The control takes the focus itself (the GUI layer hands it over); the request is consumed.
  if (field && *field && *field == FField && FControl) *field = nullptr;
}

// ---------------------------------------------------------------- TMasterDataLink

void TMasterDataLink::SetFieldNames(const String& value) {
  if (value == FFieldNames) return;
  FFieldNames = value;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      // Leaves no partly filled list behind, since the other methods take a non-empty FFields as a
      // working link.
      FFields.clear();
      throw;
    }
  }
  // The field list is rebuilt even when the detail is closed; only the notification is skipped.
  if (!FDetail->Active() || FDetail->ComponentState().Contains(csDestroying)) return;
  if (Active() && !FFields.empty()) {
    if (OnMasterChange) OnMasterChange(this);
  } else if (OnMasterDisable) {
    OnMasterDisable(this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDetail->Active()) FDetail->CheckBrowseMode();
}

// In dsSetKey the values being entered are a search key, not a record to follow. A change to a
// field outside FFields does not affect the detail, while a null field means the whole record and
// gets through.
void TMasterDataLink::RecordChanged(TField* field) {
  if (!DataSource() || DataSource()->State() == dsSetKey || !FDetail->Active() || FFields.empty()) return;
  if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(this);
}

// ---------------------------------------------------------------- publishing

KELM_PUBLISH(TDataSource) { Published(b); }
