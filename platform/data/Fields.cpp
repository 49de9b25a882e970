// Field definitions, the field list and the field classes.
#include "data/Fields.h"

#include "core/ClassBuilder.h"
#include "data/DB.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------- field definitions

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

// Required has no field of its own: it is the presence of faRequired in FAttributes, so Assign
// carries it over along with the other attributes.
void TFieldDef::SetRequired(bool value) {
  if (value) FAttributes.Include(faRequired);
  else FAttributes.Exclude(faRequired);
}

// A source that is no TFieldDef, a null one included, falls through to the inherited Assign.
void TFieldDef::Assign(TPersistent* source) {
  if (auto* d = dynamic_cast<TFieldDef*>(source)) {
    FName = d->FName;
    FDataType = d->FDataType;
    FSize = d->FSize;
    FPrecision = d->FPrecision;
    FAttributes = d->FAttributes;
    return;
  }
  TCollectionItem::Assign(source);
}

// Gives nullptr for a type without a class of its own. FieldClass turns that into a fallback,
// while CreateField compares the raw result to learn whether the class was chosen for the type.
TClass DefaultFieldClass(TFieldType type) {
  switch (type) {
    // Three types share one class, whose constructor sets ftString. CreateField puts the exact
    // type back afterwards, so an ftGuid definition gives a TStringField whose type is ftGuid.
    case ftString: case ftFixedChar: case ftGuid: return TStringField::StaticClass();
    case ftWideString: return TWideStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: case ftTimeStamp: return TDateTimeField::StaticClass();
    case ftMemo: case ftFmtMemo: case ftOraClob: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftBytes: case ftVarBytes: case ftBlob: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
    case ftOraBlob:
      return TBlobField::StaticClass();
    case ftVariant: return TVariantField::StaticClass();
    default: return nullptr;
  }
}

// A type that DefaultFieldClass does not know still gets a field that can hold its values. Such a
// field keeps ftVariant, because the comparison in CreateField then fails.
TClass TFieldDef::FieldClass() const {
  TClass cls = DefaultFieldClass(FDataType);
  return cls ? cls : TVariantField::StaticClass();
}

// Builds the field in full while it stands alone, then attaches it to the dataset. The caller gets
// either a complete, attached field or an exception.
TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet) {
  auto* field = static_cast<TField*>(FieldClass()->Create(owner));
  try {
    field->SetFieldName(FName);
    // Classes that stand for several types take the definition's exact one.
    if (DefaultFieldClass(FDataType) == field->ClassType()) field->SetDataType(FDataType);
    // A size of 0 leaves what the class's constructor chose: 20 for a string field, 4 for a BCD
    // field. A string definition of size 50 gives 50.
    if (FSize > 0 && (field->Is<TStringField>() || field->Is<TBlobField>() || field->Is<TBCDField>()))
      field->SetSize(FSize);
    // A float field clamps what it is given to 2..15, so a definition with precision 18 ends up
    // with 15.
    if (FPrecision > 0) {
      if (auto* f = dynamic_cast<TFloatField*>(field)) f->SetPrecision(FPrecision);
      else if (auto* b = dynamic_cast<TBCDField*>(field)) b->SetPrecision(FPrecision);
    }
    field->SetRequired(Required());
    field->SetReadOnly(FAttributes.Contains(faReadonly));
    // Attaching comes last: the setters above check the dataset's state only once the field has
    // one. SetDataSet in turn has the dataset check that it is inactive.
    field->SetDataSet(dataSet);
  } catch (...) {
    // The destructor takes the field out of the dataset's list if it got that far, so a failure
    // leaves no half-made field behind.
    delete field;
    throw;
  }
  return field;
}

TFieldDefs::TFieldDefs(TDataSet* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()), FDataSet(owner) {}

TFieldDef* TFieldDefs::Add(const String& name, TFieldType dataType, int size, bool required) {
  TFieldDef* d = AddFieldDef();
  d->SetName(name);
  d->SetDataType(dataType);
  d->SetSize(size);
  d->SetRequired(required);
  return d;
}

// Names are compared without regard to case, so "ID" finds "id". Where two definitions share a
// name, the first one is found.
int TFieldDefs::IndexOf(const String& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return i;
  return -1;
}

// The raising form of IndexOf: use that one where a missing name is an ordinary outcome.
TFieldDef* TFieldDefs::Find(const String& name) const {
  int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(SFieldNotFound, {name}, FDataSet);
  return Items(i);
}

// Does nothing while the dataset is open, so the definitions in use stay as they are; it also does
// nothing without a dataset.
void TFieldDefs::Update() {
  if (FDataSet && !FDataSet->Active()) FDataSet->InternalInitFieldDefs();
}

// ---------------------------------------------------------------- TFields

TField* TFields::Fields(int index) const {
  // Valid indexes run from 0 to Count() - 1; an empty list refuses each index.
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FList[index];
}

// Compares addresses, not names, and gives -1 for a field that is not in this list.
int TFields::IndexOf(const TField* field) const {
  auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

// Ignores case and gives nullptr when no field matches; FieldByName is the form that raises
// instead.
TField* TFields::FindField(const String& name) const {
  for (TField* f : FList)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const String& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseErrorFmt(SFieldNotFound, {name}, FDataSet);
  return f;
}

// The number is not the place in the list: SetIndex moves a field without touching its number.
// After a move, Fields(i) and FieldByNumber(i) can therefore lead to different fields.
TField* TFields::FieldByNumber(int fieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == fieldNo) return f;
  return nullptr;
}

// ---------------------------------------------------------------- TField

TField::TField(TComponent* owner) : TComponent(owner) {}

// Leaves no pointer to the dying field behind, neither with the lookup dataset nor in its own
// dataset's list.
TField::~TField() {
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  if (FDataSet) {
    // An open dataset is closed before it loses one of its fields. One that is just opening or is
    // itself being destroyed is left alone, and only the list entry goes.
    if (FDataSet->Active() && FDataSet->FState != dsOpening && !FDataSet->ComponentState().Contains(csDestroying))
      FDataSet->Close();
    FDataSet->RemoveField(this);
  }
}

// A field without a dataset passes, which is what lets constructors and CreateField set properties
// freely.
void TField::CheckInactive() const {
  if (FDataSet) FDataSet->CheckInactive();
}

// Both datasets are checked before either list changes, so a refusal leaves the field where it
// was. FDataSet is not written here; that is left to RemoveField and AddField.
void TField::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  CheckInactive();
  if (value) value->CheckInactive();
  if (FDataSet) FDataSet->RemoveField(this);
  if (value) value->AddField(this);
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

// A parent that is not a dataset is ignored, and so is null: this call does not detach a field.
void TField::SetParentComponent(TComponent* value) {
  if (auto* ds = dynamic_cast<TDataSet*>(value)) SetDataSet(ds);
}

// Setting the name it already has returns before the check, so that is allowed even while the
// dataset is open.
void TField::SetFieldName(const String& value) {
  if (value == FFieldName) return;
  CheckInactive();
  FFieldName = value;
}

void TField::SetFieldKind(TFieldKind value) {
  if (value == FFieldKind) return;
  CheckInactive();
  FFieldKind = value;
}

// Unlike the name and the kind, the size is checked even when it does not change.
void TField::SetSize(int value) {
  CheckInactive();
  FSize = value;
}

int TField::Index() const { return FDataSet ? FDataSet->Fields()->IndexOf(this) : -1; }

// Needs no closed dataset: the order may change while it is open, and the layout event tells
// whoever shows the fields.
void TField::SetIndex(int value) {
  if (!FDataSet) return;
  auto& list = FDataSet->Fields()->FList;
  int cur = Index();
  // Out of range places go to the nearest end: in a list of four, -5 becomes 0 and 9 becomes 3.
  value = std::clamp(value, 0, static_cast<int>(list.size()) - 1);
  if (value == cur) return;
  // The place is counted after the removal, so the field ends up exactly at value. Moving A to 2
  // in A B C D leaves B C D, then gives B C A D.
  list.erase(list.begin() + cur);
  list.insert(list.begin() + value, this);
  PropertyChanged(true);
}

// Tells the dataset of a changed property. A closed or opening dataset gets no event, so fields
// can be set up then without one for each property. Pass true when the change affects the layout,
// such as width, label, order or visibility, and false when only the shown text changes.
void TField::PropertyChanged(bool layoutAffected) {
  if (FDataSet && FDataSet->Active() && FDataSet->FState != dsOpening)
    FDataSet->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  PropertyChanged(false);
}

void TField::SetDisplayLabel(const String& value) {
  // A label equal to the field name is stored as empty, the same as having no label. For a field
  // named City, setting "City" on a fresh field changes nothing and sends no event.
  String v = value == FFieldName ? String() : value;
  if (v == FDisplayLabel) return;
  FDisplayLabel = v;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int value) {
  if (value == FDisplayWidth) return;
  FDisplayWidth = value;
  PropertyChanged(true);
}

void TField::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  PropertyChanged(true);
}

// False for a field without a dataset or without a positive field number. WriteValue does not ask
// this; it makes its own checks of state and read-only.
bool TField::CanModify() const { return FFieldNo > 0 && !FReadOnly && FDataSet && FDataSet->CanModify(); }

// The base class takes every character; the numeric classes narrow this to what their numbers are
// written with.
bool TField::IsValidChar(char32_t) const { return true; }

void TField::SetKeyFields(const String& value) {
  CheckInactive();
  FKeyFields = value;
}

// The reference must be dropped when the other dataset is freed first; Notification does that, and
// the destructor undoes the notification when the field goes first.
void TField::SetLookupDataSet(TDataSet* value) {
  if (value == FLookupDataSet) return;
  CheckInactive();
  AssignReference(this, FLookupDataSet, value);
}

void TField::SetLookupKeyFields(const String& value) {
  CheckInactive();
  FLookupKeyFields = value;
}

void TField::SetLookupResultField(const String& value) {
  CheckInactive();
  FLookupResultField = value;
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Without this the destructor would call RemoveFreeNotification on a dataset that is already
  // gone.
  if (operation == opRemove && component == FLookupDataSet) FLookupDataSet = nullptr;
}

// The general way to read: the value comes from the dataset as a Variant. Reading a field without
// a dataset gives Null, whereas writing one raises.
Variant TField::ReadValue() const { return FDataSet ? FDataSet->GetFieldValue(this) : Null(); }

// The direct way to read, without a Variant. False means that no cell could be had, and the caller
// must then go through ReadValue.
bool TField::ReadCell(TCellView& cell) const { return FDataSet && FDataSet->FieldCell(this, cell); }

// Three outcomes: 1 with Number set, 0 for null, -1 when there is no cell or it does not convert.
// Number may be used only after 1; after -1 the caller has to take the Variant way, where the
// value may still be null.
int TField::StoredNumber(double& Number) const {
  TCellView cell;
  if (!ReadCell(cell)) return -1;
  if (cell.IsNull()) return 0;
  return CellAsNumber(cell, DataType(), Number) ? 1 : -1;
}

// The same three outcomes as StoredNumber, for whole numbers, so that a large Int64 does not pass
// through a double.
int TField::StoredInteger(Int64& Number) const {
  TCellView cell;
  if (!ReadCell(cell)) return -1;
  if (cell.IsNull()) return 0;
  return CellAsInteger(cell, DataType(), Number) ? 1 : -1;
}

// The one way to the dataset for the setters here. The order matters: state, read-only,
// OnValidate, store, OnChange. The typed setters do their parsing and range checks before they
// come here, so OnValidate sees only values that passed them.
void TField::WriteValue(const Variant& value) {
  if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, {DisplayName()});
  TDataSet* ds = FDataSet;
  // While the dataset calculates fields, a value is stored without the state and read-only checks
  // and without either event.
  bool calcState = ds->FState == dsCalcFields || ds->FState == dsInternalCalc;
  if (!calcState) {
    TDataSetState s = ds->FState;
    if (s != dsEdit && s != dsInsert && s != dsSetKey && s != dsNewValue) DatabaseError(SNotEditing, ds);
    // Read-only refuses only data fields; a field of another kind can still be written while the
    // dataset is in a writing state.
    if (FReadOnly && FFieldKind == fkData) DatabaseErrorFmt(SFieldReadOnly, {DisplayName()});
    if (FOnValidate) {
      // OnValidate sees the new value as the field's value; raising refuses it.
      FValidating = true;
      FValidatingValue = value;
      try {
        FOnValidate(this);
      } catch (...) {
        // Cleared on both ways out. If a refusal left the flag set, the field would go on
        // presenting the refused value as its own.
        FValidating = false;
        FValidatingValue = Variant();
        throw;
      }
      FValidating = false;
      FValidatingValue = Variant();
    }
  }
  ds->SetFieldValue(this, value);
  // Runs after the store, so the handler reads the new value. An exception raised here does not
  // take the stored value back.
  if (!calcState && FOnChange) FOnChange(this);
}

void TField::AccessError(const char* typeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(const String& value, const String& min, const String& max) const {
  DatabaseErrorFmt(SFieldRangeError, {value, DisplayName(), min, max});
}

// The cell answers without building a Variant; the Variant is fetched only when there is no cell.
bool TField::IsNull() const {
  TCellView cell;
  if (ReadCell(cell)) return cell.IsNull();
  return VarIsNull(ReadValue());
}

// The shared first step of the SetAsVariant methods. True means the value is dealt with: null and
// unassigned were written as Null, text went through the class's own SetAsString. False means
// nothing was written and the caller must convert the value.
bool TField::SetNullOrText(const Variant& v) {
  if (VarIsNull(v) || VarIsEmpty(v)) WriteValue(Null());
  else if (VarIsStr(v)) SetAsString(VarToStr(v));
  else return false;
  return true;
}

Variant TField::AsVariant() const { return ReadValue(); }
// An unassigned Variant is stored as Null, so the dataset gets one form of "no value" from here.
void TField::SetAsVariant(const Variant& v) { WriteValue(VarIsEmpty(v) ? Null() : v); }
String TField::AsString() const { return VarToStr(ReadValue()); }
void TField::SetAsString(const String&) { AccessError("String"); }
// The typed accessors of the base class raise, naming the type asked for. A class overrides those
// it can convert, so a missing override shows up as an access error and not as a wrong value.
Integer TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(Integer) { AccessError("Integer"); }
Int64 TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(Int64) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
// Goes by way of AsFloat: a class that supplies a float has a currency too, and one that does not
// raises the error for Float.
Currency TField::AsCurrency() const { return Currency::FromDouble(AsFloat()); }
void TField::SetAsCurrency(Currency v) { SetAsFloat(v.ToDouble()); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }

// These three ask the dataset to read the field as if it were in the given state; the field keeps
// no copies of old or new values itself.
Variant TField::OldValue() const { return FDataSet ? FDataSet->GetFieldValueAs(this, dsOldValue) : Null(); }
Variant TField::NewValue() const { return FDataSet ? FDataSet->GetFieldValueAs(this, dsNewValue) : Null(); }
Variant TField::CurValue() const { return FDataSet ? FDataSet->GetFieldValueAs(this, dsCurValue) : Null(); }

// A handler replaces the class's text entirely. The text starts out empty, so a handler that sets
// nothing gives an empty string, not the class's text.
String TField::GetText(bool displayText) const {
  if (!FOnGetText) return GetClassText(displayText);
  String text;
  FOnGetText(const_cast<TField*>(this), text, displayText);
  return text;
}

String TField::DisplayText() const { return GetText(true); }
String TField::Text() const { return GetText(false); }

// With a handler set, nothing is stored unless the handler does it; without one, the class parses
// the text.
void TField::SetText(const String& value) {
  if (FOnSetText) FOnSetText(this, value);
  else SetAsString(value);
}

// A null source clears the field. Another field's value arrives as a Variant through this class's
// own SetAsVariant, so conversion and limits apply as for any other write.
void TField::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (auto* f = dynamic_cast<TField*>(source)) {
    SetAsVariant(f->AsVariant());
    return;
  }
  TComponent::Assign(source);
}

void TField::FocusControl() {
  if (!FDataSet || !FDataSet->Active()) return;
  TField* target = this;
  // The event carries the address of a local variable, so a receiver must not keep it beyond the
  // call.
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&target));
}

// ---------------------------------------------------------------- text

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  SetSize(20);
}

Variant TStringField::AsVariant() const { return ReadValue(); }

// Whatever arrives is stored as text: the number 5 becomes "5".
void TStringField::SetAsVariant(const Variant& v) {
  if (VarIsNull(v) || VarIsEmpty(v)) WriteValue(Null());
  else WriteValue(Variant(VarToStr(v)));
}

// Takes the text straight from the cell where it can, and otherwise from the Variant, where null
// reads as an empty string.
String TStringField::AsString() const {
  TCellView cell;
  String text;
  if (ReadCell(cell) && CellAsText(cell, DataType(), text)) return text;
  return VarToStr(ReadValue());
}
// An empty string is written as an empty string. The numeric, Boolean, date and blob classes clear
// the field instead.
void TStringField::SetAsString(const String& v) { WriteValue(Variant(v)); }
// The typed reads parse the text, so text that is not a number raises a conversion error rather
// than giving 0.
Integer TStringField::AsInteger() const { return StrToInt(AsString()); }
void TStringField::SetAsInteger(Integer v) { SetAsString(IntToStr(v)); }
Int64 TStringField::AsLargeInt() const { return StrToInt64(AsString()); }
void TStringField::SetAsLargeInt(Int64 v) { SetAsString(IntToStr(v)); }
double TStringField::AsFloat() const { return static_cast<double>(StrToFloat(AsString())); }
void TStringField::SetAsFloat(double v) { SetAsString(FloatToStr(v)); }
Currency TStringField::AsCurrency() const { return StrToCurr(AsString()); }
void TStringField::SetAsCurrency(Currency v) { SetAsString(CurrToStr(v)); }
TDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime v) { SetAsString(DateTimeToStr(v)); }

// Only the first letter counts, in either case: "True" and "yes" are true, while "1", "on" and an
// empty string are false. SetAsBoolean writes "T" or "F" to match.
bool TStringField::AsBoolean() const {
  String s = AsString();
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void TStringField::SetAsBoolean(bool v) { SetAsString(v ? "T" : "F"); }

// The base constructor has already set ftString and the size of 20; only the type is replaced
// here.
TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) { SetDataType(ftWideString); }

// ---------------------------------------------------------------- numbers

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(taRightJustify); }

void TNumericField::SetDisplayFormat(const String& value) {
  if (value == FDisplayFormat) return;
  FDisplayFormat = value;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const String& value) {
  if (value == FEditFormat) return;
  FEditFormat = value;
  PropertyChanged(false);
}

bool TNumericField::IsValidChar(char32_t ch) const { return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-'; }

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), 11) {}

// The integer classes differ only in what they pass here: type, range and display width.
// StoreChecked enforces the range for all of them.
TIntegerField::TIntegerField(TComponent* owner, TFieldType type, Int64 typeMin, Int64 typeMax, int width)
    : TNumericField(owner), FTypeMin(typeMin), FTypeMax(typeMax), FWidth(width) {
  SetDataType(type);
}

Variant TIntegerField::AsVariant() const {
  Variant v = ReadValue();
  if (VarIsNull(v)) return v;
  // The Variant read above serves only to tell null. Going through AsLargeInt gives a number even
  // where the dataset holds text.
  return MakeValue(AsLargeInt());
}

Int64 TIntegerField::AsLargeInt() const {
  TCellView cell;
  Int64 n;
  // A null cell reads as 0, and n is used only after a successful conversion. A cell that does not
  // convert, such as one CellAsInteger refuses, goes on to the Variant below.
  if (ReadCell(cell) && (cell.IsNull() || CellAsInteger(cell, DataType(), n))) return cell.IsNull() ? 0 : n;
  Variant v = ReadValue();
  if (VarIsNull(v)) return 0;
  if (VarIsStr(v)) return StrToInt64(VarToStr(v));
  return v.AsInt64();
}

Integer TIntegerField::AsInteger() const { return static_cast<Integer>(AsLargeInt()); }
double TIntegerField::AsFloat() const { return static_cast<double>(AsLargeInt()); }
Currency TIntegerField::AsCurrency() const { return Currency(AsLargeInt()); }

String TIntegerField::AsString() const {
  return IsNull() ? String() : IntToStr(AsLargeInt());
}

// Narrows the type's range by the field's own limits, which count only when at least one is not 0.
// Once one is set, the other counts too: a maximum of 10 with a minimum of 0 means 0 to 10.
void TIntegerField::StoreChecked(Int64 v) {
  Int64 lo = FTypeMin, hi = FTypeMax;
  if (FMinValue != 0 || FMaxValue != 0) {
    lo = std::max(lo, FMinValue);
    hi = std::min(hi, FMaxValue);
  }
  // Both ends are allowed. A TSmallintField with limits 0 and 100000 accepts 0 to 32767, since the
  // type's upper end is the lower one, and 40000 is refused.
  if (v < lo || v > hi) RangeError(IntToStr(v), IntToStr(lo), IntToStr(hi));
  WriteValue(MakeValue(v));
}

void TIntegerField::SetAsLargeInt(Int64 v) { StoreChecked(v); }
void TIntegerField::SetAsInteger(Integer v) { StoreChecked(v); }
// Rounded, not cut off: 2.7 is stored as 3. The range check sees the rounded number.
void TIntegerField::SetAsFloat(double v) { StoreChecked(Round(v)); }
void TIntegerField::SetAsCurrency(Currency v) { StoreChecked(Round(v.ToExtended())); }

void TIntegerField::SetAsString(const String& v) {
  if (v.empty()) Clear();
  else StoreChecked(StrToInt64(v));
}

void TIntegerField::SetAsVariant(const Variant& v) {
  if (SetNullOrText(v)) return;
  // Floats and dates are sent through SetAsFloat so that they are rounded there. The mask strips
  // the flag bits, leaving the bare type to compare.
  if (VarIsFloat(v) || (VarType(v) & varTypeMask) == varDate) SetAsFloat(v.AsDouble());
  else StoreChecked(v.AsInt64());
}

// Null shows as an empty string, never as 0. IsNull is asked only when the cell gave no answer,
// because AsLargeInt would turn a null into 0.
String TIntegerField::GetClassText(bool displayText) const {
  Int64 n;
  const int stored = StoredInteger(n);
  if (stored == 0 || (stored < 0 && IsNull())) return String();
  if (stored < 0) n = AsLargeInt();
  const String& fmt = displayText ? DisplayFormat() : EditFormat();
  if (!fmt.empty()) return FormatFloat(fmt, static_cast<Extended>(n));
  return IntToStr(n);
}

// The widths are those of the longest value: "-32768" takes 6 characters, "65535" in a word field
// takes 5.
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint, -32768, 32767, 6) {}
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, 65535, 5) {}
TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), 11) {}
TLargeintField::TLargeintField(TComponent* owner)
    : TIntegerField(owner, ftLargeint, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), 15) {}

// Floats

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool value) {
  if (value == FCurrency) return;
  FCurrency = value;
  PropertyChanged(false);
}

void TFloatField::SetPrecision(int value) {
  // Kept within 2 to 15 significant digits: 0 becomes 2 and 20 becomes 15.
  value = std::clamp(value, 2, 15);
  if (value == FPrecision) return;
  FPrecision = value;
  PropertyChanged(false);
}

Variant TFloatField::AsVariant() const {
  Variant v = ReadValue();
  if (VarIsNull(v)) return v;
  return Variant(AsFloat());
}

double TFloatField::AsFloat() const {
  TCellView cell;
  double d;
  // As with integers, a null reads as 0, so callers that must tell the two apart ask IsNull.
  if (ReadCell(cell) && (cell.IsNull() || CellAsNumber(cell, DataType(), d))) return cell.IsNull() ? 0 : d;
  Variant v = ReadValue();
  if (VarIsNull(v)) return 0;
  if (VarIsStr(v)) return static_cast<double>(StrToFloat(VarToStr(v)));
  return v.AsDouble();
}

Integer TFloatField::AsInteger() const { return static_cast<Integer>(Round(AsFloat())); }
Int64 TFloatField::AsLargeInt() const { return Round(AsFloat()); }
::Currency TFloatField::AsCurrency() const { return ::Currency::FromDouble(AsFloat()); }

String TFloatField::AsString() const {
  return IsNull() ? String() : FloatToStr(AsFloat());
}

void TFloatField::SetAsFloat(double v) {
  // The limits count only when at least one is not 0, and both ends are allowed. With 0 and 1.5,
  // the value 1.5 is stored and 1.6 is refused.
  if ((FMinValue != 0 || FMaxValue != 0) && (v < FMinValue || v > FMaxValue))
    RangeError(FloatToStr(v), FloatToStr(FMinValue), FloatToStr(FMaxValue));
  WriteValue(Variant(v));
}

void TFloatField::SetAsInteger(Integer v) { SetAsFloat(v); }
void TFloatField::SetAsLargeInt(Int64 v) { SetAsFloat(static_cast<double>(v)); }
void TFloatField::SetAsCurrency(::Currency v) { SetAsFloat(v.ToDouble()); }

void TFloatField::SetAsString(const String& v) {
  if (v.empty()) Clear();
  else SetAsFloat(static_cast<double>(StrToFloat(v)));
}

void TFloatField::SetAsVariant(const Variant& v) {
  if (!SetNullOrText(v)) SetAsFloat(v.AsDouble());
}

bool TFloatField::IsValidChar(char32_t ch) const {
  // The separator goes through unsigned char so that a byte above 127 is not extended to a
  // negative number before the comparison.
  return TNumericField::IsValidChar(ch) || ch == static_cast<unsigned char>(FormatSettings().DecimalSeparator) ||
         ch == 'E' || ch == 'e';
}

String TFloatField::GetClassText(bool displayText) const {
  double d;
  const int stored = StoredNumber(d);
  if (stored == 0 || (stored < 0 && IsNull())) return String();
  if (stored < 0) d = AsFloat();
  // A format string wins over the currency setting, which wins over the plain form.
  const String& fmt = displayText ? DisplayFormat() : EditFormat();
  if (!fmt.empty()) return FormatFloat(fmt, d);
  // Only the shown text gets the currency form. The edit text stays a plain number, which
  // SetAsString can parse again.
  if (displayText && FCurrency) return FloatToStrF(d, ffCurrency, FPrecision, FormatSettings().CurrencyDecimals);
  return FloatToStrF(d, ffGeneral, FPrecision, 0);
}

// The base constructor has set ftFloat, so the type must be replaced after it. The value remains a
// double; only its type and shown form differ.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

// Exact amounts

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  SetSize(4);
}

void TBCDField::SetCurrency(bool value) {
  if (value == FCurrency) return;
  FCurrency = value;
  PropertyChanged(false);
}

Variant TBCDField::AsVariant() const {
  Variant v = ReadValue();
  if (VarIsNull(v)) return v;
  return Variant(AsCurrency());
}

::Currency TBCDField::AsCurrency() const {
  TCellView cell;
  ::Currency c;
  // Reads the amount as a Currency, which holds four decimals exactly, so it does not pass through
  // a double on the way. The other numeric reads are derived from this one.
  if (ReadCell(cell) && (cell.IsNull() || CellAsCurrency(cell, DataType(), c))) return cell.IsNull() ? ::Currency() : c;
  Variant v = ReadValue();
  if (VarIsNull(v)) return ::Currency();
  if (VarIsStr(v)) return StrToCurr(VarToStr(v));
  return v.AsCurrency();
}

double TBCDField::AsFloat() const { return AsCurrency().ToDouble(); }
Integer TBCDField::AsInteger() const { return static_cast<Integer>(Round(AsCurrency().ToExtended())); }
Int64 TBCDField::AsLargeInt() const { return Round(AsCurrency().ToExtended()); }

String TBCDField::AsString() const {
  Variant v = ReadValue();
  return VarIsNull(v) ? String() : CurrToStr(AsCurrency());
}

void TBCDField::StoreChecked(::Currency v) {
  // The limits are doubles, so the amount is converted for the comparison only; what gets stored
  // is the Currency itself.
  if ((FMinValue != 0 || FMaxValue != 0) && (v.ToDouble() < FMinValue || v.ToDouble() > FMaxValue))
    RangeError(CurrToStr(v), FloatToStr(FMinValue), FloatToStr(FMaxValue));
  WriteValue(Variant(v));
}

void TBCDField::SetAsCurrency(::Currency v) { StoreChecked(v); }
// Converted before the check, so the limits are applied to the amount that will be stored.
void TBCDField::SetAsFloat(double v) { StoreChecked(::Currency::FromDouble(v)); }
void TBCDField::SetAsInteger(Integer v) { StoreChecked(::Currency(v)); }
void TBCDField::SetAsLargeInt(Int64 v) { StoreChecked(::Currency(v)); }

void TBCDField::SetAsString(const String& v) {
  if (v.empty()) Clear();
  else StoreChecked(StrToCurr(v));
}

void TBCDField::SetAsVariant(const Variant& v) {
  if (!SetNullOrText(v)) StoreChecked(v.AsCurrency());
}

bool TBCDField::IsValidChar(char32_t ch) const {
  // Unlike a float field, no exponent letter is accepted.
  return TNumericField::IsValidChar(ch) || ch == static_cast<unsigned char>(FormatSettings().DecimalSeparator);
}

String TBCDField::GetClassText(bool displayText) const {
  if (IsNull()) return String();
  ::Currency c = AsCurrency();
  const String& fmt = displayText ? DisplayFormat() : EditFormat();
  if (!fmt.empty()) return FormatCurr(fmt, c);
  // As with floats, the currency form is for display only and the edit text stays parseable.
  if (displayText && FCurrency) return CurrToStrF(c, ffCurrency, FormatSettings().CurrencyDecimals);
  return CurrToStr(c);
}

// Changes only the type: values still go through the Currency of the base class, with its four
// decimals.
TFMTBCDField::TFMTBCDField(TComponent* owner) : TBCDField(owner) { SetDataType(ftFMTBcd); }

// ---------------------------------------------------------------- Booleans

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

// Splits at the first semicolon: "Yes;No" gives p = 3, hence "Yes" and "No". Without a semicolon
// the whole text stands for true and the text for false is empty.
void TBooleanField::SetDisplayValues(const String& value) {
  std::size_t p = value.find(';');
  FDisplayValues = value;
  FTrueText = value.substr(0, p);
  FFalseText = p == String::npos ? String() : value.substr(p + 1);
  PropertyChanged(true);
}

Variant TBooleanField::AsVariant() const {
  Variant v = ReadValue();
  if (VarIsNull(v)) return v;
  return Variant(AsBoolean());
}

bool TBooleanField::AsBoolean() const {
  Variant v = ReadValue();
  if (VarIsNull(v)) return false;
  // Stored text is read by StrToBool, not by the display texts; those serve AsString and
  // SetAsString.
  if (VarIsStr(v)) return StrToBool(VarToStr(v));
  return v.AsBoolean();
}

String TBooleanField::AsString() const {
  if (IsNull()) return String();
  return AsBoolean() ? FTrueText : FFalseText;
}

void TBooleanField::SetAsBoolean(bool v) { WriteValue(Variant(v)); }

// Accepts the beginning of either display text, ignoring case: with "Yes;No", "n" is false and
// "ye" is true. Text longer than a display text does not match it, and text that matches neither
// raises.
void TBooleanField::SetAsString(const String& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  int len = Length(v);
  // False is tried first and so wins a shared beginning: with "On;Off", "o" gives false, while
  // "on" fails against "Of" and gives true.
  if (!FFalseText.empty() && AnsiSameText(v, Copy(FFalseText, 1, len))) SetAsBoolean(false);
  else if (!FTrueText.empty() && AnsiSameText(v, Copy(FTrueText, 1, len))) SetAsBoolean(true);
  else throw EConvertError(Format(SInvalidBoolean, {v}));
}

void TBooleanField::SetAsVariant(const Variant& v) {
  if (!SetNullOrText(v)) SetAsBoolean(v.AsBoolean());
}

// At least 1, so the field keeps a width even when both texts are empty.
int TBooleanField::DefaultWidth() const { return std::max({Length(FTrueText), Length(FFalseText), 1}); }

// ---------------------------------------------------------------- dates and times

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}
// The date and time classes differ only in the type passed here, by which ParseText and TextFormat
// choose their form.
TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

void TDateTimeField::SetDisplayFormat(const String& value) {
  if (value == FDisplayFormat) return;
  FDisplayFormat = value;
  PropertyChanged(false);
}

Variant TDateTimeField::AsVariant() const {
  Variant v = ReadValue();
  if (VarIsNull(v)) return v;
  return Variant::FromDate(AsDateTime());
}

TDateTime TDateTimeField::AsDateTime() const {
  TCellView cell;
  double d;
  // The cell's number is the date itself, days with the time as a fraction. Null reads as 0, which
  // is also a valid date, so IsNull has to tell them apart.
  if (ReadCell(cell) && (cell.IsNull() || CellAsNumber(cell, DataType(), d))) return cell.IsNull() ? 0 : d;
  Variant v = ReadValue();
  if (VarIsNull(v)) return 0;
  if (VarIsStr(v)) return ParseText(VarToStr(v));
  return v.AsDateTime();
}

TDateTime TDateTimeField::ParseText(const String& text) const {
  switch (DataType()) {
    case ftDate: return StrToDate(text);
    case ftTime: return StrToTime(text);
    default: return StrToDateTime(text);
  }
}

// The display format applies to shown text only. Edit text uses the general settings, the same
// ones ParseText relies on to read it back. The empty result leaves FormatDateTime its default
// form with date and time.
String TDateTimeField::TextFormat(bool displayText) const {
  if (displayText && !FDisplayFormat.empty()) return FDisplayFormat;
  if (DataType() == ftDate) return FormatSettings().ShortDateFormat;
  if (DataType() == ftTime) return FormatSettings().LongTimeFormat;
  return String();
}

double TDateTimeField::AsFloat() const { return AsDateTime(); }
// The edit form, so DisplayFormat has no effect on AsString.
String TDateTimeField::AsString() const { return GetClassText(false); }
void TDateTimeField::SetAsDateTime(TDateTime v) { WriteValue(Variant::FromDate(v)); }
void TDateTimeField::SetAsFloat(double v) { SetAsDateTime(v); }

void TDateTimeField::SetAsString(const String& v) {
  if (v.empty()) Clear();
  else SetAsDateTime(ParseText(v));
}

void TDateTimeField::SetAsVariant(const Variant& v) {
  if (!SetNullOrText(v)) SetAsDateTime(v.AsDateTime());
}

String TDateTimeField::GetClassText(bool displayText) const {
  double d;
  const int stored = StoredNumber(d);
  if (stored == 0 || (stored < 0 && IsNull())) return String();
  if (stored < 0) d = AsDateTime();
  return FormatDateTime(TextFormat(displayText), d);
}

// Measured by formatting a sample, so the width follows the format in use: dd/mm/yyyy gives 10.
int TDateTimeField::DefaultWidth() const {
  // The width of a date with every part at two digits or more.
  TDateTime sample = EncodeDate(2000, 12, 31) + EncodeTime(23, 59, 59, 0);
  return Length(FormatDateTime(TextFormat(true), sample));
}

// ---------------------------------------------------------------- blobs

TBlobField::TBlobField(TComponent* owner) : TBlobField(owner, ftBlob) {}
TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}
TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner) {}
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner, ftGraphic) {}

Variant TBlobField::AsVariant() const { return ReadValue(); }
String TBlobField::AsString() const { return VarToStr(ReadValue()); }
// The length in bytes, found by reading the whole value; a null blob gives 0.
int TBlobField::BlobSize() const { return static_cast<int>(AsString().size()); }

// Empty content is stored as Null, so an empty blob and a missing one read the same afterwards.
// SetAsBytes and LoadFromStream come through here and follow the same rule.
void TBlobField::SetAsString(const String& v) {
  if (v.empty()) WriteValue(Null());
  else WriteValue(Variant(v));
}

void TBlobField::SetAsVariant(const Variant& v) {
  if (!SetNullOrText(v)) SetAsString(VarToStr(v));
}

TBytes TBlobField::AsBytes() const {
  String s = AsString();
  return TBytes(s.begin(), s.end());
}

void TBlobField::SetAsBytes(const TBytes& v) { SetAsString(String(v.begin(), v.end())); }

void TBlobField::LoadFromStream(TStream* stream) {
  // The whole stream is loaded from its start, wherever it stood. The stream stays the caller's.
  stream->SetPosition(0);
  String bytes(static_cast<std::size_t>(stream->Size()), '\0');
  // Reading comes before the store, so a failed read raises with the field unchanged.
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  SetAsString(bytes);
}

// Writes at the stream's current position without rewinding, so content can be appended; a null
// blob writes nothing.
void TBlobField::SaveToStream(TStream* stream) const {
  String bytes = AsString();
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TBlobField::LoadFromFile(const String& fileName) {
  TFileStream s(fileName, fmOpenRead);
  LoadFromStream(&s);
}

// The value is collected in memory first, so a failure to read it comes before the file is
// touched.
void TBlobField::SaveToFile(const String& fileName) const {
  TMemoryStream s;
  SaveToStream(&s);
  s.SaveToFile(fileName);
}

// Shows a caption, not the content, and its case tells whether there is any: a caption of "Memo"
// gives (Memo) for null and (MEMO) otherwise.
String TBlobField::GetClassText(bool) const {
  String caption = BlobCaption();
  if (!IsNull()) caption = UpperCase(caption);
  return "(" + caption + ")";
}

// ---------------------------------------------------------------- variants

TVariantField::TVariantField(TComponent* owner) : TField(owner) { SetDataType(ftVariant); }

namespace {
// Lets the typed reads below give 0 or false for a null instead of converting the null itself. The
// text read does not use it.
Variant NonNull(const Variant& v, const Variant& zero) { return VarIsNull(v) ? zero : v; }
}  // namespace

// Text is stored as it comes, with no parsing, and an empty string does not clear the field.
void TVariantField::SetAsString(const String& v) { WriteValue(Variant(v)); }
Integer TVariantField::AsInteger() const { return NonNull(ReadValue(), Variant(0)).AsInteger(); }
void TVariantField::SetAsInteger(Integer v) { WriteValue(Variant(v)); }
Int64 TVariantField::AsLargeInt() const { return NonNull(ReadValue(), Variant(0)).AsInt64(); }
void TVariantField::SetAsLargeInt(Int64 v) { WriteValue(Variant(v)); }
double TVariantField::AsFloat() const { return NonNull(ReadValue(), Variant(0)).AsDouble(); }
void TVariantField::SetAsFloat(double v) { WriteValue(Variant(v)); }
Currency TVariantField::AsCurrency() const { return NonNull(ReadValue(), Variant(0)).AsCurrency(); }
void TVariantField::SetAsCurrency(Currency v) { WriteValue(Variant(v)); }
TDateTime TVariantField::AsDateTime() const { return NonNull(ReadValue(), Variant(0)).AsDateTime(); }
// Stored as a date Variant, so the value keeps its kind; SetAsFloat with the same number would
// store a plain float.
void TVariantField::SetAsDateTime(TDateTime v) { WriteValue(Variant::FromDate(v)); }
bool TVariantField::AsBoolean() const { return NonNull(ReadValue(), Variant(false)).AsBoolean(); }
void TVariantField::SetAsBoolean(bool v) { WriteValue(Variant(v)); }

// ---------------------------------------------------------------- publishing

KELM_PUBLISH(TFieldDef) { Published(b); }

// An empty body adds nothing of the class's own; classes with properties to publish pass the
// builder to their Published.
KELM_PUBLISH(TFieldDefs) {}

KELM_PUBLISH(TField) { Published(b); }

KELM_PUBLISH(TStringField) { Published(b); }
KELM_PUBLISH(TWideStringField) {}

KELM_PUBLISH(TNumericField) { Published(b); }

KELM_PUBLISH(TIntegerField) { Published(b); }
KELM_PUBLISH(TSmallintField) {}
KELM_PUBLISH(TWordField) {}
KELM_PUBLISH(TAutoIncField) {}
KELM_PUBLISH(TLargeintField) {}

KELM_PUBLISH(TFloatField) { Published(b); }
KELM_PUBLISH(TCurrencyField) {}

KELM_PUBLISH(TBCDField) { Published(b); }
KELM_PUBLISH(TFMTBCDField) {}

KELM_PUBLISH(TBooleanField) { Published(b); }

KELM_PUBLISH(TDateTimeField) { Published(b); }
KELM_PUBLISH(TDateField) {}
KELM_PUBLISH(TTimeField) {}

KELM_PUBLISH(TBlobField) { Published(b); }
KELM_PUBLISH(TMemoField) {}
KELM_PUBLISH(TWideMemoField) {}
KELM_PUBLISH(TGraphicField) {}
KELM_PUBLISH(TVariantField) {}
