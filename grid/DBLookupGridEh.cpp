// The lookup drop-down grid: its two sides, the key, incremental search, keys and mouse,
// heights, the special row and the pop-up form of it.
#include "grid/DBLookupGridEh.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"
#include "gui/Forms.h"
#include "gui/Screen.h"
#include "core/UserTexts.h"

#include <algorithm>

namespace {


// The separator is put in front of each name but the first, so fields A and B give "A;B", the same
// form that GetFieldList and Locate take here.
String JoinNames(const std::vector<TField*>& Fields) {
  String s;
  for (TField* f : Fields) s += (s.empty() ? "" : ";") + f->FieldName();
  return s;
}

// The shape of the result depends on the number of fields: none gives Null, one gives its plain
// value, and more give an array in field order, such as [10, "A"]. Keys from both sides are built
// here, so they can be compared directly.
Variant ValuesOf(const std::vector<TField*>& Fields) {
  if (Fields.empty()) return Null();
  if (Fields.size() == 1) return Fields.front()->Value();
  std::vector<Variant> v;
  for (TField* f : Fields) v.push_back(f->Value());
  return VarArrayOf(v);
}

bool IsStringType(TField* f) {
  return f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftFixedChar ||
         f->DataType() == ftMemo;
}

}  // namespace

// ================================================================ TLookupGridDataLinkEh

void TLookupGridDataLinkEh::ActiveChanged() { FGrid->DataSideActivated(); }

// A layout change can replace the field objects, so it is handled like an activation and the
// fields are looked up afresh by name.
void TLookupGridDataLinkEh::LayoutChanged() { FGrid->DataSideActivated(); }

void TLookupGridDataLinkEh::RecordChanged(TField* Field) { FGrid->DataSideRecordChanged(Field); }

void TLookupGridDataLinkEh::FocusControl(TField** Field) {
  // The request is taken up only when DataField resolves to exactly one field and that field is
  // the one asked for. Clearing *Field, which happens before the focus moves, tells the caller
  // that the request has been met.
  if (!Field || !*Field || FGrid->FDataFields.size() != 1 || *Field != FGrid->FDataFields.front()) return;
  if (!FGrid->CanFocus()) return;
  *Field = nullptr;
  FGrid->SetFocus();
}

// ================================================================ TGridColumnSpecCellEh

KELM_PUBLISH(TGridColumnSpecCellEh) { Published(b); }

// The cell's own font reports its changes to FontChanged. That is how an edit made directly on the
// font object comes to count as an override of the special row's font.
TGridColumnSpecCellEh::TGridColumnSpecCellEh(TDBLookupGridColumnEh* Column) : FColumn(Column) {
  FFont = std::make_unique<TFont>();
  FFont->SetOnChange(TNotifyEvent(this, &TGridColumnSpecCellEh::FontChanged));
}

TGridColumnSpecCellEh::~TGridColumnSpecCellEh() { FFont->SetOnChange(TNotifyEvent()); }

TPersistent* TGridColumnSpecCellEh::GetOwner() const { return FColumn; }

// Gives null when the cell has no column or the column sits in a grid that is not a lookup grid.
// The getters then fall back to the cell's own stored values.
TSpecRowEh* TGridColumnSpecCellEh::GridSpecRow() const {
  TDBLookupGridEh* g = FColumn ? FColumn->LookupGrid() : nullptr;
  return g ? g->SpecRow() : nullptr;
}

void TGridColumnSpecCellEh::FontChanged(TObject*) {
  // FSettingFont lets the font be altered without the change being taken as an override.
  if (!FSettingFont) FFontAssigned = true;
}

String TGridColumnSpecCellEh::Text() const {
  if (FTextAssigned) return FText;
  TSpecRowEh* s = GridSpecRow();
  // A non-null special row implies a non-null FColumn, because GridSpecRow reaches the row through
  // it. The column's index picks the matching part of the row's text.
  return s ? s->CellText(FColumn->Index()) : FText;
}

void TGridColumnSpecCellEh::SetText(const String& Value) {
  FText = Value;
  // The flag, not the text, marks the override: assigning an empty string gives an empty cell
  // instead of the special row's text.
  FTextAssigned = true;
}

TColor TGridColumnSpecCellEh::Color() const {
  if (FColorAssigned) return FColor;
  TSpecRowEh* s = GridSpecRow();
  return s ? s->Color() : FColor;
}

void TGridColumnSpecCellEh::SetColor(TColor Value) {
  FColor = Value;
  FColorAssigned = true;
}

TFont* TGridColumnSpecCellEh::Font() const {
  // Until the cell has a font of its own, the caller gets the special row's font object itself, so
  // a change made through the result would affect the whole row.
  if (FFontAssigned) return FFont.get();
  TSpecRowEh* s = GridSpecRow();
  return s ? s->Font() : FFont.get();
}

void TGridColumnSpecCellEh::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TGridColumnSpecCellEh*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  // Only explicit overrides are copied. A part the source merely inherits is left as it is in the
  // target, even if the target overrides it. The font needs no flag set here, since its change
  // handler does that.
  if (s->FTextAssigned) SetText(s->FText);
  if (s->FColorAssigned) SetColor(s->FColor);
  if (s->FFontAssigned) FFont->Assign(s->FFont.get());
}

// ================================================================ TDBLookupGridColumnEh

template <class B> void TDBLookupGridColumnEh::Published(B& b) {
  using C = TDBLookupGridColumnEh;
  // Where NoDefault is paired with Stored, the predicate decides whether the value is written,
  // because a column's value may come from its defaults instead of being set on the column.
  b.Prop("Alignment", &C::Alignment, &C::SetAlignment).NoDefault().Stored(&C::IsAlignmentStored);
  b.Prop("AutoFitColWidth", &C::AutoFitColWidth, &C::SetAutoFitColWidth).Default(true);
  b.Prop("Checkboxes", &C::Checkboxes, &C::SetCheckboxes).NoDefault().Stored(&C::IsCheckboxesStored);
  b.Prop("Color", &C::Color, &C::SetColor).Type("TColor").NoDefault().Stored(&C::IsColorStored);
  b.Prop("FieldName", &C::FieldName, &C::SetFieldName);
  b.Prop("Font", &C::Font, &C::SetFont).Stored(&C::IsFontStored);
  b.Prop("ImageList", &C::ImageList, &C::SetImageList);
  b.Prop("KeyList", &C::KeyList, &C::SetKeyList);
  b.Prop("MaxWidth", &C::MaxWidth, &C::SetMaxWidth).Default(0);
  b.Prop("MinWidth", &C::MinWidth, &C::SetMinWidth).Default(0);
  b.Prop("NotInKeyListIndex", &C::NotInKeyListIndex, &C::SetNotInKeyListIndex).Default(-1);
  b.Prop("PickList", &C::PickList, &C::SetPickList);
  b.Prop("ShowImageAndText", &C::ShowImageAndText, &C::SetShowImageAndText).Default(false);
  b.Prop("SpecCell", &C::SpecCell, &C::SetSpecCell);
  b.Prop("Title", &C::Title, &C::SetTitle);
  b.Prop("ToolTips", &C::ToolTips, &C::SetToolTips).NoDefault().Stored(&C::IsToolTipsStored);
  b.Prop("Visible", &C::Visible, &C::SetVisible).Default(true);
  b.Prop("Width", &C::Width, &C::SetWidth).NoDefault().Stored(&C::IsWidthStored);
  b.Prop("OnGetCellParams", &C::OnGetCellParams, &C::SetOnGetCellParams);
}

KELM_PUBLISH(TDBLookupGridColumnEh) { Published(b); }

TDBLookupGridColumnEh::TDBLookupGridColumnEh(TCollection* Collection) : TColumnEh(Collection) {
  FSpecCell = std::make_unique<TGridColumnSpecCellEh>(this);
}

TDBLookupGridColumnEh::~TDBLookupGridColumnEh() = default;

void TDBLookupGridColumnEh::Assign(TPersistent* Source) {
  TColumnEh::Assign(Source);
  // The special cell is copied only from a column of this class; other sources supply just what
  // TColumnEh::Assign takes from them.
  if (auto* s = dynamic_cast<TDBLookupGridColumnEh*>(Source)) FSpecCell->Assign(s->SpecCell());
}

TDBLookupGridEh* TDBLookupGridColumnEh::LookupGrid() const { return dynamic_cast<TDBLookupGridEh*>(Grid()); }

KELM_PUBLISH(TDBLookupGridColumnDefValuesEh) { Published(b); }

// ================================================================ TDBLookupGridEh

KELM_PUBLISH(TDBLookupGridEh) { Published(b); }

TDBLookupGridEh::TDBLookupGridEh(TComponent* AOwner) : TCustomDBGridEh(AOwner) {
  // While the base constructor runs, virtual calls do not reach this class's CreateColumns and
  // CreateColumnDefValues. The column objects are therefore made again here, now that the
  // overrides are in force.
  RecreateColumnObjects();
  FDataLink = std::make_unique<TLookupGridDataLinkEh>(this);
  FInternalSource = std::make_unique<TDataSource>(nullptr);
  FSpecRow = std::make_unique<TSpecRowEh>(this);
  FSpecRow->OnSpecRowChanged = TNotifyEvent(this, &TDBLookupGridEh::SpecRowChanged);
  TControlStyle style = ControlStyle();
  style += csReplicatable;
  SetControlStyle(style);
  SetParentColor(false);
  SetOptions({dgColLines, dgRowSelect});
  SetOptionsEh(OptionsEh() + TDBGridEhOptions{dghTraceColSizing});
  VertScrollBar()->SetTracking(true);
  HorzScrollBar()->SetTracking(true);
  SetFlat(true);
  SetDrawMemoText(true);
  SetTabStop(false);
  SetVTitleMargin(5);
}

TDBLookupGridEh::~TDBLookupGridEh() {
  Destroying();
  // The special row and the data link both call back into the grid, so the handler is removed and
  // the link destroyed before the grid's members start to go.
  FSpecRow->OnSpecRowChanged = TNotifyEvent();
  FDataLink.reset();
}

TDBGridColumnsEh* TDBLookupGridEh::CreateColumns() {
  return new TDBGridColumnsEh(this, TDBLookupGridColumnEh::StaticClass());
}

TColumnDefValuesEh* TDBLookupGridEh::CreateColumnDefValues() { return new TDBLookupGridColumnDefValuesEh(this); }

void TDBLookupGridEh::Loaded() {
  TCustomDBGridEh::Loaded();
  // During loading the properties arrive one by one, so both sides are resolved again once they
  // are complete. In lookup mode DataSideActivated then resolves the list a second time, from the
  // lookup field's own definition.
  ResolveListFields();
  DataSideActivated();
}

DWORD& TDBLookupGridEh::LastSearchTick() {
  // One tick serves all lookup grids, while the typed prefix belongs to each grid. Typing in one
  // grid therefore also extends the time window of another.
  static DWORD tick = 0;
  return tick;
}

// ---------------------------------------------------------------- setters

void TDBLookupGridEh::SetListSource(TDataSource* Value) {
  // In lookup mode the list source, key and list field come from the lookup field, and
  // DataSideActivated would overwrite a value set here, so the assignment is refused with an
  // error.
  if (FLookupMode) DatabaseError(SPropDefByLookup, this);
  if (FDataLink->DataSourceFixed()) DatabaseError(SDataSourceFixedEh, this);
  TCustomDBGridEh::SetDataSource(Value);
  ResolveListFields();
}

void TDBLookupGridEh::SetKeyField(const String& Value) {
  if (FLookupMode) DatabaseError(SPropDefByLookup, this);
  if (FDataLink->DataSourceFixed()) DatabaseError(SDataSourceFixedEh, this);
  if (Value == FKeyFieldName) return;
  FKeyFieldName = Value;
  ResolveListFields();
  RefitColumns();
}

void TDBLookupGridEh::SetListField(const String& Value) {
  if (Value == FListFieldName) return;
  FListFieldName = Value;
  ResolveListFields();
  RefitColumns();
}

void TDBLookupGridEh::SetListFieldPosition(int Value) {
  if (Value == FListFieldIndex) return;
  FListFieldIndex = Value;
  ResolveListFields();
}

void TDBLookupGridEh::SetDataSource(TDataSource* Value) {
  if (FDataLink->DataSourceFixed() && Loading()) return;
  // The free notification follows the source: it is withdrawn from the old one and requested from
  // the new one, so that Notification hears of the right object being destroyed.
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TDBLookupGridEh::SetDataField(const String& Value) {
  if (Value == FDataFieldName) return;
  FDataFieldName = Value;
  DataSideActivated();
}

void TDBLookupGridEh::SetChosenKey(const Variant& Value) {
  // Equal values count as unchanged only if their types match too: an integer 5 replaces a string
  // "5". The early return also ends the echo when the data side reports back a key that is already
  // held.
  if (ToolCtrlsEh::VariantsEqual(Value, FChosenKey) && VarType(Value) == VarType(FChosenKey)) return;
  FChosenKey = Value;
  AfterKeyChange();
}

void TDBLookupGridEh::SpecRowChanged(TObject*) {
  if (Loading()) return;
  // The row count comes first because the special row takes up a grid row of its own. Without a
  // window nothing is measured yet; CreateWnd sets the height later.
  if (HandleAllocated()) {
    RecalcRowCount();
    SetHeightForRows();
  }
  Invalidate();
}

void TDBLookupGridEh::SetTitlesShown(bool Value) {
  TDBGridOptions o = Options();
  if (Value) o.Include(dgTitles);
  else o.Exclude(dgTitles);
  SetOptions(o);
  SetHeightForRows();
}

void TDBLookupGridEh::SetUseMultiTitleEh(bool Value) {
  SetUseMultiTitle(Value);
  SetHeightForRows();
}

TDBLookupGridEhOptions TDBLookupGridEh::LookupOptions() const {
  // The set is not stored but read back from Options and OptionsEh, so it also reflects changes
  // made directly to those.
  TDBLookupGridEhOptions r;
  if (Options().Contains(dgColumnResize)) r.Include(dlgColumnResizeEh);
  if (Options().Contains(dgColLines)) r.Include(dlgColLinesEh);
  if (Options().Contains(dgRowLines)) r.Include(dlgRowLinesEh);
  if (OptionsEh().Contains(dghAutoSortMarking)) r.Include(dlgAutoSortMarkingEh);
  if (OptionsEh().Contains(dghMultiSortMarking)) r.Include(dlgMultiSortMarkingEh);
  return r;
}

void TDBLookupGridEh::SetLookupOptions(TDBLookupGridEhOptions Value) {
  // Both sets start from their present value and just the five mapped flags are altered. Others
  // the grid depends on, such as dgRowSelect and dgTitles, survive the assignment.
  TDBGridOptions o = Options();
  auto set = [](auto& s, auto item, bool on) {
    if (on) s.Include(item);
    else s.Exclude(item);
  };
  set(o, dgColumnResize, Value.Contains(dlgColumnResizeEh));
  set(o, dgColLines, Value.Contains(dlgColLinesEh));
  set(o, dgRowLines, Value.Contains(dlgRowLinesEh));
  SetOptions(o);
  TDBGridEhOptions e = OptionsEh();
  set(e, dghAutoSortMarking, Value.Contains(dlgAutoSortMarkingEh));
  set(e, dghMultiSortMarking, Value.Contains(dlgMultiSortMarkingEh));
  SetOptionsEh(e);
  SetHeightForRows();
}

void TDBLookupGridEh::SetAutoFitListColWidths(bool Value) {
  if (Value == FAutoFitList) return;
  FAutoFitList = Value;
  if (Value) {
    TDBGridEhScrollBar* h = HorzScrollBar();
    h->SetVisible(false);
  }
  RefitColumns();
}

void TDBLookupGridEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDBGridEh::Notification(AComponent, Operation);
  // When the data source is destroyed the link must let go of it, or it would keep a dangling
  // pointer. FDataLink itself can be null early in construction and late in destruction.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

// ---------------------------------------------------------------- the two sides

void TDBLookupGridEh::CheckNotCircular() {
  // If the data side depended on the list's own dataset, moving the list to find the key would
  // change the key being looked for. Such a setup raises an error before fields are resolved.
  if (DataSource() && ListDataSet() && DataSource()->IsLinkedTo(ListDataSet())) DatabaseError(SCircularDataLink, this);
}

bool TDBLookupGridEh::ListChangeAllowed() const {
  if (!FListActive || ReadOnly()) return false;
  // Without a data source the key lives in the grid alone and can be chosen freely. With one, the
  // fields that receive the key must exist and all be modifiable; for a lookup field those are its
  // key fields, not the lookup field itself.
  if (!DataSource()) return true;
  return !FMasterFields.empty() && AllFieldsModifiable(FMasterFields);
}

bool TDBLookupGridEh::KeyShapeMatches(const Variant& Value) const {
  // A single key field needs a plain value and several need an array of the same length. With two
  // key fields, bounds 0 and 1 give 1 - 0 + 1 = 2 and match; a plain value or a three-element
  // array does not, and is not passed to Locate.
  if (FKeyFields.size() == 1) return !VarIsArray(Value);
  return VarIsArray(Value) && VarArrayHighBound(Value, 1) - VarArrayLowBound(Value, 1) + 1 ==
                                  static_cast<int>(FKeyFields.size());
}

void TDBLookupGridEh::DataSideActivated() {
  // The field lists are emptied before the link is tested, so an inactive link or an error on the
  // way leaves no pointers to old fields.
  FMasterFieldNames.clear();
  FMasterFields.clear();
  FDataFields.clear();
  bool lookup = false;
  if (FDataLink->Active() && !FDataFieldName.empty()) {
    CheckNotCircular();
    FDataLink->DataSet()->GetFieldList(FDataFields, FDataFieldName);
    // A single lookup field turns the roles round: the key is read from and written to its
    // KeyFields in the same dataset, and the field's definition supplies the list. Other fields
    // are their own master fields.
    if (FDataFields.size() == 1 && FDataFields.front()->Lookup()) {
      TField* f = FDataFields.front();
      f->DataSet()->GetFieldList(FMasterFields, f->KeyFields());
      lookup = true;
      // The lookup field names the list and its fields.
      FLookupMode = false;
      FInternalSource->SetDataSet(f->LookupDataSet());
      TCustomDBGridEh::SetDataSource(FInternalSource.get());
      FKeyFieldName = f->LookupKeyFields();
      FListFieldName = f->LookupResultField();
    } else {
      FMasterFields = FDataFields;
    }
    FMasterFieldNames = JoinNames(FMasterFields);
  }
  // On leaving lookup mode the internal source is detached only if it is still the list source, so
  // a source assigned through ListSource stays in place.
  if (FLookupMode && !lookup && TCustomDBGridEh::DataSource() == FInternalSource.get())
    TCustomDBGridEh::SetDataSource(nullptr);
  FLookupMode = lookup;
  // This must follow the assignment of FLookupMode, because ResolveListFields reads it to decide
  // whether the lookup result field leads the list.
  if (lookup) ResolveListFields();
  // Null stands for "no particular field" and passes the filter in DataSideRecordChanged, so the
  // key is read again for the new fields.
  DataSideRecordChanged(nullptr);
}

void TDBLookupGridEh::DataSideRecordChanged(TField* Field) {
  if (Field && std::find(FMasterFields.begin(), FMasterFields.end(), Field) == FMasterFields.end()) return;
  // There are three outcomes. With no DataField named, the present key is kept, so a key set from
  // code survives. With a name but no readable fields, the key becomes Null. Otherwise it is built
  // from the master fields of the current record.
  SetChosenKey(FMasterFields.empty() || !FDataLink->Active() ? (FDataFieldName.empty() ? FChosenKey : Null())
                                                               : ValuesOf(FMasterFields));
}

void TDBLookupGridEh::ResolveListFields() {
  // The list is marked inactive first and becomes active only after every name has been resolved.
  // An error in between leaves the grid inactive rather than half resolved.
  FListActive = false;
  FListField = nullptr;
  FListFields.clear();
  FKeyFields.clear();
  TDataSet* ds = ListDataSet();
  if (ds && ds->Active() && TCustomDBGridEh::DataLink()->Active() && !FKeyFieldName.empty()) {
    CheckNotCircular();
    ds->GetFieldList(FKeyFields, FKeyFieldName);
    std::size_t start = 0;
    // Splits the names at semicolons. For "NAME;CITY" the first pass finds the end at 4 and takes
    // NAME; the second starts at 5, finds no separator, takes CITY up to 9, and start becomes 10,
    // which ends the loop. Empty parts are skipped.
    while (start < FListFieldName.size()) {
      std::size_t end = FListFieldName.find(';', start);
      if (end == String::npos) end = FListFieldName.size();
      String name = Trim(FListFieldName.substr(start, end - start));
      if (!name.empty()) {
        TField* f = ds->FindField(name);
        if (!f) DatabaseErrorFmt(SFieldNotFound, {FListFieldName}, this);
        FListFields.push_back(f);
      }
      start = end + 1;
    }
    if (FLookupMode && !FDataFields.empty()) {
      // In lookup mode the result field is the one whose text is shown and searched, whatever
      // FListFieldIndex says. It is put in front if the list does not already name it.
      TField* result = ds->FindField(FDataFields.front()->LookupResultField());
      if (result && std::find(FListFields.begin(), FListFields.end(), result) == FListFields.end())
        FListFields.insert(FListFields.begin(), result);
      FListField = result;
    }
    // With no list fields named the keys themselves are shown, so an active list has at least one
    // column source.
    if (FListFields.empty()) FListFields = FKeyFields;
    // An index outside the list is pulled to the nearest end: with three fields, 5 becomes 2 and
    // -1 becomes 0.
    if (!FListField && !FListFields.empty())
      FListField = FListFields[static_cast<std::size_t>(std::clamp(FListFieldIndex, 0, static_cast<int>(FListFields.size()) - 1))];
    FListActive = true;
  }
  if (FListActive) {
    RebuildLayout();
    AfterKeyChange();
  } else {
    RefreshListWindow();
  }
}

Variant TDBLookupGridEh::CurrentListKey() const { return ValuesOf(FKeyFields); }

bool TDBLookupGridEh::FindKeyRecord() {
  // Moves the list to the record with the chosen key as a side effect of finding it. A null key, a
  // closed list or a key of the wrong shape returns false without touching the list's position.
  TDataSet* ds = ListDataSet();
  if (VarIsNull(FChosenKey) || VarIsEmpty(FChosenKey) || !ds || !ds->Active() || FKeyFields.empty() ||
      !KeyShapeMatches(FChosenKey))
    return false;
  // A key that Locate cannot handle, for instance one whose type does not fit the field, is
  // treated as not found.
  try {
    return ds->Locate(FKeyFieldName, FChosenKey, TLocateOptions());
  } catch (const Exception&) {
    return false;
  }
}

void TDBLookupGridEh::AfterKeyChange() {
  // Remembers a search already made for the special row, so that the same Locate is not run twice.
  bool found = false;
  if (FSpecRow->Visible()) {
    // The special row is selected when the key equals its value or, with ShowIfNotInKeyList, when
    // the list does not hold the key. The second test needs a search and is skipped while the
    // position is locked.
    FSpecRowSelected = ToolCtrlsEh::VariantsEqual(FChosenKey, FSpecRow->Value());
    if (!FLockPosition && !FSpecRowSelected && FSpecRow->ShowIfNotInKeyList()) {
      found = FindKeyRecord();
      if (!found) FSpecRowSelected = true;
    }
  } else {
    FSpecRowSelected = false;
  }
  if (FListActive && !FLockPosition) {
    if (!found && !FSpecRowSelected) found = FindKeyRecord();
    // A key that is not found sends the list to its first record. This only positions the list and
    // leaves FChosenKey as it is.
    if (!found && !FSpecRowSelected) ListDataSet()->First();
  }
  // FKeySelected must be refreshed before the text is worked out: FListField reads the current
  // record, which supplies the right text only if it is the record of the chosen key.
  RefreshListWindow();
  // A key the list does not hold has no text (the first record's would mislead).
  if (FSpecRow->Visible() && FSpecRowSelected) FChosenText = FSpecRow->CellText(FListFieldIndex);
  else if (FListField && FKeySelected) FChosenText = FListField->DisplayText();
  else FChosenText.clear();
  Invalidate();
}

void TDBLookupGridEh::RefreshListWindow() {
  // The flag is derived from the list's current record each time. Scrolling the list away from the
  // chosen key clears it, and scrolling back sets it again.
  FKeySelected = FListActive && !FSpecRowSelected && !VarIsNull(FChosenKey) &&
                 ToolCtrlsEh::VariantsEqual(CurrentListKey(), FChosenKey);
  if (HandleAllocated()) {
    RefreshVertScrollBar();
    SyncCurrentRow();
  }
}

void TDBLookupGridEh::ChooseKey(const Variant& Value) {
  // Without master fields the key is stored directly. With them it is written to the data record,
  // and FChosenKey follows when the link reports the change through DataSideRecordChanged. If Edit
  // is refused nothing is written, though Click is still called.
  if (FMasterFields.empty()) {
    SetChosenKey(Value);
  } else if (FDataLink->Edit()) {
    if (FMasterFields.size() == 1) {
      FMasterFields.front()->SetValue(Value);
    } else {
      // The fields are written one at a time, so the key can pass through mixed states: going from
      // (1, A) to (2, B), it may briefly be (2, A). The callers' position lock keeps the list from
      // jumping to such a key. Counting from the array's low bound allows for arrays that do not
      // start at 0.
      for (std::size_t i = 0; i < FMasterFields.size(); ++i)
        FMasterFields[i]->SetValue(Value.GetElement({VarArrayLowBound(Value, 1) + static_cast<int>(i)}));
    }
  }
  if (HandleAllocated()) SyncCurrentRow();
  Invalidate();
  Click();
}

void TDBLookupGridEh::SelectCurrent() {
  // The user has already put the list on the wanted record. With the lock on, the key change that
  // follows neither searches for it nor goes back to the first record.
  TRestore locked(FLockPosition, true);
  FSpecRowSelected = false;
  Variant key = CurrentListKey();
  // Even when the key is unchanged AfterKeyChange has to run, because the special row's selection
  // was just cleared and the flags and text must follow. UserChoiceMade is called in both cases,
  // so picking the same record again still counts as a choice.
  if (!ToolCtrlsEh::VariantsEqual(key, FChosenKey) || VarIsNull(FChosenKey)) ChooseKey(key);
  else AfterKeyChange();
  UserChoiceMade();
}

void TDBLookupGridEh::SelectSpecRow() {
  TRestore locked(FLockPosition, true);
  if (!ToolCtrlsEh::VariantsEqual(FSpecRow->Value(), FChosenKey)) ChooseKey(FSpecRow->Value());
  FSpecRowSelected = true;
  // AfterKeyChange works out the selection again from the key. If the data side refused the edit,
  // the old key remains and a visible special row does not stay selected.
  AfterKeyChange();
  UserChoiceMade();
}

// ---------------------------------------------------------------- grid hooks

void TDBLookupGridEh::LinkActiveChanged(bool Active) {
  TCustomDBGridEh::LinkActiveChanged(Active);
  ResolveListFields();
}

void TDBLookupGridEh::DataSetScrolled(int Distance) {
  TCustomDBGridEh::DataSetScrolled(Distance);
  // During a choice the refresh is left to AfterKeyChange, so that the flags are not recomputed
  // while the key and the list position disagree.
  if (!FLockPosition) RefreshListWindow();
}

void TDBLookupGridEh::RecordChanged(TField* Field) {
  TCustomDBGridEh::RecordChanged(Field);
  FKeySelected = FListActive && !FSpecRowSelected && ToolCtrlsEh::VariantsEqual(CurrentListKey(), FChosenKey);
}

void TDBLookupGridEh::BuildFieldMap() {
  // Customized columns keep their own field mapping. Generated ones are mapped to the list fields
  // in their order, which is what lets ColumnMoved treat a column index as an index into
  // FListFields.
  if (Columns()->IsCustomized() || !FListActive) {
    TCustomDBGridEh::BuildFieldMap();
    return;
  }
  TCustomDBGridEh::DataLink()->ClearFieldMap();
  TCustomDBGridEh::DataLink()->SetSparseFieldMap(false);
  for (TField* f : FListFields) TCustomDBGridEh::DataLink()->AddFieldMapping(f->FieldName());
}

void TDBLookupGridEh::CollectDataSetFields(std::vector<TField*>& List) const {
  if (!FListActive) {
    TCustomDBGridEh::CollectDataSetFields(List);
    return;
  }
  List.insert(List.end(), FListFields.begin(), FListFields.end());
}

// The special row is counted as a filter row of the base grid, between the titles and the data.
// The null test covers the part of construction before FSpecRow exists.
int TDBLookupGridEh::FilterRowCount() const { return FSpecRow && FSpecRow->Visible() ? 1 : 0; }

bool TDBLookupGridEh::CanDrawRowFocus() const { return TCustomDBGridEh::CanDrawRowFocus() && FKeySelected; }

// The cell coordinates are ignored: the test compares the key the list fields give at this moment.
// It therefore relies on those fields reading the record being drawn, not the one the list stood
// on before painting.
bool TDBLookupGridEh::IsDataCellHighlighted(int, int, TFont* AFont, TColor& Background, TGridDrawState& State) {
  if (FSpecRowSelected || VarIsNull(FChosenKey) || !FListActive) return false;
  if (!ToolCtrlsEh::VariantsEqual(CurrentListKey(), FChosenKey)) return false;
  Background = clHighlight;
  AFont->SetColor(clHighlightText);
  State.Include(gdSelected);
  return true;
}

void TDBLookupGridEh::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (ARow != SpecRowGridRow() || ACol < IndicatorOffset()) {
    TCustomDBGridEh::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  int dataCol = RawToDataColumn(ACol);
  // A cell without a lookup column falls back to the special row's own font, color and text, with
  // left alignment.
  auto* c = dataCol < Columns()->Count() ? dynamic_cast<TDBLookupGridColumnEh*>(Columns()->Items(dataCol)) : nullptr;
  TCanvas* cv = Canvas();
  TFont* font = c ? c->SpecCell()->Font() : FSpecRow->Font();
  cv->Font()->Assign(font);
  TColor back = c ? c->SpecCell()->Color() : FSpecRow->Color();
  if (FSpecRowSelected) {
    back = clHighlight;
    cv->Font()->SetColor(clHighlightText);
  }
  cv->Brush()->SetColor(back);
  cv->FillRect(ARect);
  String text = c ? c->SpecCell()->Text() : FSpecRow->CellText(dataCol);
  TAlignment a = c ? c->Alignment() : taLeftJustify;
  // In a right-to-left layout left and right change places, while centered text stays centered.
  if (UseRightToLeftAlignment()) a = a == taLeftJustify ? taRightJustify : a == taRightJustify ? taLeftJustify : a;
  TRect r = ARect;
  InflateRect(r, -2, -1);
  UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER |
               (a == taRightJustify ? DT_RIGHT : a == taCenter ? DT_CENTER : DT_LEFT);
  cv->Brush()->SetStyle(bsClear);
  DrawText(cv->Handle(), text, -1, &r, flags);
  cv->Brush()->SetStyle(bsSolid);
  // The focus frame spans the whole row, so it waits for the last column; drawn earlier, it would
  // be painted over by the cells that follow.
  if (FSpecRowSelected && ACol == ColCount() - 1) {
    TRect row = Rect(CellRect(IndicatorOffset(), ARow).Left, ARect.Top, ARect.Right, ARect.Bottom);
    cv->DrawFocusRect(row);
  }
}

// ---------------------------------------------------------------- heights and widths

int TDBLookupGridEh::ListRowHeight() const {
  // The height of one row together with the line below it. The sizing code counts in these units.
  return DefaultRowHeight() + (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
}

int TDBLookupGridEh::ExtraRowHeight() const { return FSpecRow->Visible() ? ListRowHeight() : 0; }

// Whatever lies outside the client area, such as borders and a visible horizontal scroll bar.
int TDBLookupGridEh::FrameHeight() const { return Height() - ClientHeight(); }

namespace {

int TitleExtent(const TDBLookupGridEh* G) {
  if (!G->Options().Contains(dgTitles)) return 0;
  // Column lines alone are enough to add the line under the titles, unlike data rows, which get
  // one only with dgRowLines.
  return G->RowHeights(0) + (G->Options().Contains(dgRowLines) || G->Options().Contains(dgColLines) ? G->GridLineWidth() : 0);
}

}  // namespace

void TDBLookupGridEh::SetListRows(int Value) {
  FListRows = std::clamp(Value, 1, 100);
  SetHeightForRows();
}

void TDBLookupGridEh::SetHeightForRows() {
  if (Loading()) return;
  int line = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
  // With 7 rows of 20, a frame of 4, no titles or lines and a visible special row, the height is 7
  // * 20 + 4 + 20 = 164. With row lines of 1 each row takes 21, and one extra line is added at the
  // top: 1 + 147 + 4 + 21 = 173.
  int h = TitleExtent(this) + line + FListRows * ListRowHeight() + FrameHeight() + ExtraRowHeight();
  // The flag tells SetBounds to take this height as it is instead of deriving a new row count from
  // it.
  TRestore setting(FSettingHeight, true);
  TCustomDBGridEh::SetBounds(Left(), Top(), Width(), h);
}

void TDBLookupGridEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A height given from outside is turned into whole rows. Asked for 175 with a frame of 4, a
  // special row of 20 and rows of 20, the grid gets (175 - 24) / 20 = 7 rows and a height of 164.
  // FSpecRow is tested because ExtraRowHeight dereferences it.
  if (!FSettingHeight && FSpecRow && AHeight != Height() && !Loading()) {
    int frame = FrameHeight(), title = TitleExtent(this), extra = ExtraRowHeight();
    // At least one row is kept however small the height, and the inner max prevents a division by
    // zero when the row height is 0.
    int rows = std::max(1, (AHeight - frame - title - extra) / std::max(1, ListRowHeight()));
    FListRows = std::min(rows, 100);
    AHeight = title + frame + FListRows * ListRowHeight() + extra + (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
  }
  TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TDBLookupGridEh::CreateWnd() {
  TCustomDBGridEh::CreateWnd();
  // The frame is measured from the client area, so the height is set again once the real window
  // exists.
  SetHeightForRows();
}

int TDBLookupGridEh::ColumnsTotalWidth() const {
  int w = 0;
  int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
  for (int i = 0; i < Columns()->Count(); ++i) {
    TColumnEh* c = Columns()->Items(i);
    if (!c->Visible()) continue;
    // With automatic fitting the current widths are already stretched or squeezed to the grid, so
    // the initial widths are added up instead.
    w += (AutoFitColWidths() ? c->InitialWidth() : c->Width()) + line;
  }
  return w;
}

void TDBLookupGridEh::RefitColumns() {
  // The fitting mode is switched on and straight off again, so it does not stay active afterwards.
  // The widths the columns then have become their initial widths.
  if (FAutoFitList) {
    SetAutoFitColWidths(true);
    SetAutoFitColWidths(false);
  }
  for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->SetInitialWidth(Columns()->Items(i)->Width());
  SetHeightForRows();
}

void TDBLookupGridEh::ColumnMoved(int FromIndex, int ToIndex) {
  // The indexes and the customized state are read before the base class moves the column, since
  // the move itself may change them.
  int from = RawToDataColumn(FromIndex), to = RawToDataColumn(ToIndex);
  bool customized = Columns()->IsCustomized();
  TCustomDBGridEh::ColumnMoved(FromIndex, ToIndex);
  if (FListActive && from >= 0 && to >= 0 && from != to) {
    // The special row's cells and (for generated columns) the list fields move along.
    std::vector<String> cells;
    // The list is padded so that both positions exist: moving column 0 to 3 with two cell texts
    // needs four entries. Moving 0 to 2 in A;B;C removes A and inserts it at 2, giving B;C;A.
    int n = std::max(FSpecRow->CellCount(), std::max(from, to) + 1);
    for (int i = 0; i < n; ++i) cells.push_back(FSpecRow->CellText(i));
    String moved = cells[static_cast<std::size_t>(from)];
    cells.erase(cells.begin() + from);
    cells.insert(cells.begin() + to, moved);
    String joined;
    for (std::size_t i = 0; i < cells.size(); ++i) joined += (i ? ";" : "") + cells[i];
    // The texts only follow their columns here, so the change is made under a hold around the
    // assignment.
    FSpecRow->HoldChanges();
    FSpecRow->SetCellsText(joined);
    FSpecRow->ReleaseChanges();
    if (!customized && from < static_cast<int>(FListFields.size()) && to < static_cast<int>(FListFields.size())) {
      // The index keeps pointing at the same field. With index 1, moving column 0 to 2 makes it 0,
      // and moving column 2 to 0 makes it 2.
      if (FListFieldIndex == from) FListFieldIndex = to;
      else if (from < FListFieldIndex && to >= FListFieldIndex) --FListFieldIndex;
      else if (from > FListFieldIndex && to <= FListFieldIndex) ++FListFieldIndex;
      TField* f = FListFields[static_cast<std::size_t>(from)];
      FListFields.erase(FListFields.begin() + from);
      FListFields.insert(FListFields.begin() + to, f);
      // The name is stored directly, since SetListField would resolve and refit everything. It
      // must match the new order, or the next ResolveListFields would bring the old one back.
      FListFieldName = JoinNames(FListFields);
    }
  }
  if (OnColumnMovedEh) OnColumnMovedEh(this);
}

// ---------------------------------------------------------------- incremental search and keys

void TDBLookupGridEh::IncrementalSearchKey(Char Key) {
  // Searching needs a text field that Locate can find in the dataset, so calculated, lookup and
  // numeric fields are left out.
  if (!FListField || !(FListField->FieldKind() == fkData || FListField->FieldKind() == fkInternalCalc) ||
      !IsStringType(FListField))
    return;
  // Backspace (8) and Escape (27) drop the whole prefix, not just its last character.
  if (Key == 8 || Key == 27) {
    FTypedPrefix.clear();
    return;
  }
  if (Key < 32 || !ListChangeAllowed()) return;
  DWORD now = GetTickCount();
  // A pause of more than two seconds starts a new prefix. The unsigned subtraction stays right
  // when the tick count wraps: 0x100 - 0xFFFFFF00 gives 0x200, or 512 ms.
  if (now - LastSearchTick() > 2000) FTypedPrefix.clear();
  LastSearchTick() = now;
  if (::Length(FTypedPrefix) >= 32) return;
  String candidate = FTypedPrefix + Utf32ToUtf8(std::u32string(1, static_cast<char32_t>(Key)));
  TDataSet* ds = ListDataSet();
  try {
    // The prefix grows only if some record matches. After "Sm", an x without a match leaves "Sm"
    // in place, and the next letter is tried against that.
    if (ds->Locate(FListField->FieldName(), Variant(candidate), TLocateOptions{loCaseInsensitive, loPartialKey})) {
      FTypedPrefix = candidate;
      SelectCurrent();
    }
  } catch (const Exception&) {
    FTypedPrefix = candidate;
  }
}

void TDBLookupGridEh::MoveChoice(int Distance) {
  TDataSet* ds = ListDataSet();
  // FindKeyRecord is called here for its side effect too: if the list was scrolled away, it
  // returns to the chosen record and the step counts from there. With no such record, a step down
  // picks the first record instead of skipping to the second.
  if (!FKeySelected && !FSpecRowSelected && !FindKeyRecord() && Distance > 0) {
    // No key row: the move starts above the first record.
    ds->First();
    SelectCurrent();
    return;
  }
  if (Distance != 0) ds->MoveBy(Distance);
  SelectCurrent();
}

void TDBLookupGridEh::KeyDown(Word& Key, TShiftState Shift) {
  if (!ListChangeAllowed()) {
    TCustomDBGridEh::KeyDown(Key, Shift);
    return;
  }
  TDataSet* ds = ListDataSet();
  // A page is one row less than is visible, so one row stays in view as a reference, and it is at
  // least 1.
  int page = std::max(1, VisibleDataRowCount() - 1);
  bool moved = true;
  switch (Key) {
    case VK_UP:
    case VK_PRIOR: {
      int d = Key == VK_UP ? 1 : page;
      if (FSpecRow->Visible() && FSpecRowSelected) {
        ds->First();
        SelectSpecRow();
        break;
      }
      if (!FKeySelected) FindKeyRecord();
      if (FSpecRow->Visible() && ds->MoveBy(-d) == 0) {
        ds->First();
        SelectSpecRow();
        break;
      }
      SelectCurrent();
      break;
    }
    case VK_DOWN:
    case VK_NEXT: {
      int d = Key == VK_DOWN ? 1 : page;
      // Going from the special row to the first record already uses one step. A page of 6
      // therefore moves 5 further and ends on the sixth record.
      if (FSpecRowSelected) {
        ds->First();
        if (d > 1) ds->MoveBy(d - 1);
        SelectCurrent();
        break;
      }
      MoveChoice(d);
      break;
    }
    case VK_HOME:
      ds->First();
      SelectCurrent();
      break;
    case VK_END:
      ds->Last();
      SelectCurrent();
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // While the horizontal scroll bar is shown, Left and Right are left to the base grid;
      // otherwise they step through the records.
      if (HorzScrollBar()->Visible()) {
        moved = false;
        break;
      }
      MoveChoice(Key == VK_LEFT ? -1 : 1);
      break;
    default: moved = false;
  }
  // A key that moved the choice ends the typed prefix, and setting it to 0 marks it as used.
  if (moved) {
    FTypedPrefix.clear();
    Key = 0;
    return;
  }
  TCustomDBGridEh::KeyDown(Key, Shift);
}

void TDBLookupGridEh::KeyPress(Char& Key) {
  IncrementalSearchKey(Key);
  // Printable characters and Backspace end here whether or not the search found anything. Others,
  // such as Enter and Escape, go on to the base grid.
  if (Key >= 32 || Key == 8) Key = 0;
  if (Key) TCustomDBGridEh::KeyPress(Key);
}

// ---------------------------------------------------------------- mouse

bool TDBLookupGridEh::PointOnSpecRow(int Y) const {
  // A negative row means that no special row is shown. Only the vertical position is tested.
  int r = SpecRowGridRow();
  if (r < 0) return false;
  TRect rc = CellRect(IndicatorOffset(), r);
  return Y >= rc.Top && Y < rc.Bottom;
}

void TDBLookupGridEh::SelectAtPoint(int Y) {
  if (PointOnSpecRow(Y)) {
    SelectSpecRow();
    return;
  }
  // The first data column is used in place of the pointer's own X, so a drag to the left or right
  // of the cells still picks a row.
  TGridCoord cell = MouseCoord(IndicatorOffset(), Y);
  int dataRow = cell.Y - TopDataOffset();
  if (cell.Y < 0 || dataRow < 0 || dataRow >= TCustomDBGridEh::DataLink()->RecordCount()) return;
  // The list is moved relative to its active row: with the pointer on data row 5 and row 2 active,
  // it moves by 3. Rows below the last record were already turned away above.
  int distance = dataRow - TCustomDBGridEh::DataLink()->ActiveRecord();
  if (distance != 0) ListDataSet()->MoveBy(distance);
  SelectCurrent();
}

void TDBLookupGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGridCoord cell = MouseCoord(X, Y);
  bool onData = cell.Y >= TopDataOffset() && cell.X >= IndicatorOffset();
  bool onSpec = PointOnSpecRow(Y);
  if (Button != mbLeft || (!onData && !onSpec)) {
    TCustomDBGridEh::MouseDown(Button, Shift, X, Y);
    return;
  }
  // Focus is taken even when the choice may not be changed, so a read-only grid can still be
  // entered with the mouse.
  if (CanFocus() && !Focused()) SetFocus();
  FTypedPrefix.clear();
  if (!ListChangeAllowed()) return;
  // The first click of a double click has already made its row the current one, so the second
  // click on that row calls DblClick instead of choosing again.
  if (Shift.Contains(ssDouble) && onData && cell.Y == Row()) {
    DblClick();
    return;
  }
  // The flag routes later moves, timer ticks and the release to the selection code. The capture
  // keeps those messages coming when the pointer leaves the grid.
  FMouseSelecting = true;
  SetMouseCapture(true);
  SelectAtPoint(Y);
}

void TDBLookupGridEh::MouseMove(TShiftState Shift, int X, int Y) {
  if (!FMouseSelecting) {
    TCustomDBGridEh::MouseMove(Shift, X, Y);
    return;
  }
  TRect area = DataAreaRect();
  int top = FSpecRow->Visible() ? area.Top - ExtraRowHeight() : area.Top;
  // The signed distance gives both direction and speed. With the top at 20, Y = 12 gives -8; with
  // the bottom at 160, Y = 165 gives 6. Eight pixels outside set the interval to 200 - 15 * 8 =
  // 80, and from 14 pixels on it is 0.
  FMouseOutside = Y < top ? Y - top : Y >= area.Bottom ? Y - area.Bottom + 1 : 0;
  if (FMouseOutside == 0) {
    StopScrollTimer();
    SelectAtPoint(Y);
    return;
  }
  StartScrollTimer(std::max(0, 200 - 15 * std::abs(FMouseOutside)));
}

void TDBLookupGridEh::TimerScroll() {
  if (!FMouseSelecting) {
    TCustomDBGridEh::TimerScroll();
    return;
  }
  TDataSet* ds = ListDataSet();
  if (FMouseOutside < 0) {
    if (FSpecRow->Visible() && (FSpecRowSelected || ds->MoveBy(-1) == 0)) SelectSpecRow();
    else SelectCurrent();
  } else if (FMouseOutside > 0) {
    // The step down from the special row lands on the first record, so nothing is skipped.
    if (FSpecRowSelected) ds->First();
    else ds->MoveBy(1);
    SelectCurrent();
  }
}

void TDBLookupGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FMouseSelecting) {
    TCustomDBGridEh::MouseUp(Button, Shift, X, Y);
    return;
  }
  // Selection mode ends before the last choice is made. A release outside the client area chooses
  // nothing new and keeps what the drag had reached.
  FMouseSelecting = false;
  StopScrollTimer();
  SetMouseCapture(false);
  if (PtInRect(ClientRect(), TPoint{X, Y})) SelectAtPoint(Y);
}

bool TDBLookupGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBGridEh::OnMouseWheelDown) return TCustomDBGridEh::DoMouseWheelDown(Shift, MousePos);
  // The wheel scrolls the list by a page without choosing: the key stays, and DataSetScrolled
  // updates whether its record is current. An assigned wheel handler takes precedence.
  if (ListDataSet() && FListActive) ListDataSet()->MoveBy(std::max(1, VisibleDataRowCount()));
  return true;
}

bool TDBLookupGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBGridEh::OnMouseWheelUp) return TCustomDBGridEh::DoMouseWheelUp(Shift, MousePos);
  if (ListDataSet() && FListActive) ListDataSet()->MoveBy(-std::max(1, VisibleDataRowCount()));
  return true;
}

void TDBLookupGridEh::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave arrow keys and characters to the grid, which needs them
      // for moving and searching.
      M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Each entry into the grid starts a fresh search. The repaint on both messages lets the
      // cells show the new focus state.
      if (M.Msg == WM_SETFOCUS) FTypedPrefix.clear();
      TCustomDBGridEh::Dispatch(M);
      Invalidate();
      return;
    case WM_VSCROLL:
      FTypedPrefix.clear();
      break;
    case WM_SETCURSOR:
      // Over the special row the cursor is forced to the plain arrow; a result of 1 ends the
      // handling of the message, so the base grid cannot set another shape.
      if (HandleAllocated() && SpecRowGridRow() >= 0) {
        TPoint p;
        GetCursorPos(&p);
        if (PointOnSpecRow(ScreenToClient(p).Y)) {
          ::SetCursor(Screen->Cursors(crArrow));
          M.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TCustomDBGridEh::Dispatch(M);
}

template <class B> void TDBLookupGridEh::Published(B& b) {
  using C = TDBLookupGridEh;
  PublishAlign(b);
  PublishAnchors(b);
  PublishColor(b);
  PublishFont(b);
  PublishVisible(b);
  b.Prop("AutoFitColWidths", &C::AutoFitListColWidths, &C::SetAutoFitListColWidths).Default(false);
  b.Prop("Columns", &C::Columns, &C::SetColumns);
  b.Prop("ColumnDefValues", &C::ColumnDefValues, &C::SetColumnDefValues);
  b.Prop("DataField", &C::DataField, &C::SetDataField);
  b.Prop("DataSource", &C::DataSource, &C::SetDataSource);
  b.Prop("KeyField", &C::KeyField, &C::SetKeyField);
  b.Prop("ListField", &C::ListField, &C::SetListField);
  b.Prop("ListFieldIndex", &C::ListFieldPosition, &C::SetListFieldPosition).Default(0);
  b.Prop("ListSource", &C::ListSource, &C::SetListSource);
  // Options and RowCount are published in their lookup meaning, through LookupOptions and
  // ListRows. The default matches the constructor, whose other option, dgRowSelect, has no
  // counterpart in this set.
  b.Prop("Options", &C::LookupOptions, &C::SetLookupOptions).Default(TDBLookupGridEhOptions{dlgColLinesEh});
  b.Prop("ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
  b.Prop("RowCount", &C::ListRows, &C::SetListRows).Default(7);
  b.Prop("ShowTitles", &C::TitlesShown, &C::SetTitlesShown).Default(false);
  b.Prop("SpecRow", &C::SpecRow, &C::SetSpecRow);
  PublishOnClick(b);
  PublishOnDblClick(b);
  PublishOnKeyDown(b);
  PublishOnKeyPress(b);
}

// ================================================================ TPopupDataGridEh

KELM_PUBLISH(TPopupDataGridEh) {}

TPopupDataGridEh::TPopupDataGridEh(TComponent* AOwner) : TDBLookupGridEh(AOwner) {
  SetVisible(false);
  SetShowHint(true);
  // The grid is the owner of the grip. Its callback only records that the user has sized the
  // window.
  FSizeGrip = new TSizeGripEh(this);
  FSizeGrip->SetParent(this);
  FSizeGrip->OnParentSized = TNotifyEvent::Lambda([this](TObject*) { FWasResized = true; });
}

void TPopupDataGridEh::CreateParams(TCreateParams& P) {
  TDBLookupGridEh::CreateParams(P);
  // Turns the child control into a free top-level window that may extend beyond the form.
  // WS_BORDER is removed first and added back only when the grid is not drawn in 3D.
  P.Style = (P.Style & ~(WS_CHILD | WS_BORDER)) | WS_POPUP | WS_CLIPSIBLINGS;
  if (!Ctl3D()) P.Style |= WS_BORDER;
  P.ExStyle = (P.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  P.WndParent = 0;
}

void TPopupDataGridEh::Resize() {
  TDBLookupGridEh::Resize();
  // The base class can resize the window before the constructor has made the grip.
  if (FSizeGrip) FSizeGrip->MoveToCorner();
}

void TPopupDataGridEh::UserChoiceMade() {
  // Reached at the end of both SelectCurrent and SelectSpecRow, so choices by key, search and
  // mouse are all reported here.
  if (OnUserKeyChoice) OnUserKeyChoice(this);
}

void TPopupDataGridEh::MouseMove(TShiftState Shift, int X, int Y) {
  bool anyButton = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
  if (!anyButton && !MouseSelecting() && !ReadOnly() && ListChangeAllowed() && PtInRect(ClientRect(), TPoint{X, Y})) {
    // Hot tracking: the record under the pointer is chosen.
    TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y >= TitleRowCount()) {
      // A press and release are played through the base versions by name. The override of MouseUp
      // below would close the list as soon as the pointer moved over a row.
      TDBLookupGridEh::MouseDown(mbLeft, TShiftState{ssLeft}, X, Y);
      TDBLookupGridEh::MouseUp(mbLeft, TShiftState(), X, Y);
      return;
    }
  }
  TDBLookupGridEh::MouseMove(Shift, X, Y);
}

void TPopupDataGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Read beforehand, because the base MouseUp clears the selecting state.
  bool selecting = MouseSelecting();
  TDBLookupGridEh::MouseUp(Button, Shift, X, Y);
  if (!selecting || Button != mbLeft) return;
  bool inside = PtInRect(ClientRect(), TPoint{X, Y});
  TGridCoord cell = MouseCoord(X, Y);
  // A release outside closes the list with false, meaning not accepted, and one on the special row
  // or the data closes it with true. On the titles the list stays open.
  if (!inside) {
    if (OnListCloseUp) OnListCloseUp(this, false);
  } else if (cell.Y >= TitleRowCount()) {
    if (OnListCloseUp) OnListCloseUp(this, true);
  }
}

void TPopupDataGridEh::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_MOUSEACTIVATE:
      // Clicking in the list does not activate its window, so the form beneath stays active.
      M.Result = MA_NOACTIVATE;
      return;
    case CM_GRIPSIDE:
      // The grip's side, not the grid's deferred layout: the two messages stay apart.
      if (M.WParam <= kGripSideBottomEh) FSizeGrip->MoveGripTo(static_cast<TGripSide>(M.WParam));
      return;
    case WM_NCPAINT:
      TDBLookupGridEh::Dispatch(M);
      DrawDropDownBorderEh(reinterpret_cast<HDC>(M.WParam), Width(), Height(), Ctl3D());
      return;
    case WM_GETMINMAXINFO:
      break;
    default: break;
  }
  TDBLookupGridEh::Dispatch(M);
}
