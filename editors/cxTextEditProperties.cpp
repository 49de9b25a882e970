// Text editor properties: assigned-value flags, provider-aware getters, value formatting,
// range checks and the acceptance of typed text.
#include "editors/cxTextEditProperties.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/FloatFormat.h"
#include "core/FormatSettings.h"
#include "core/Reader.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "editors/cxClasses.h"
#include "editors/cxCustomEdit.h"
#include "editors/cxEditDefaultValues.h"
#include "editors/cxRegisteredClasses.h"
#include "editors/cxTextEdit.h"
#include "editors/cxTextEditLookupData.h"
#include "editors/cxTextEditNumbers.h"
#include "editors/cxTextEditViewInfo.h"

KELM_PUBLISH(TcxTextEditPropertiesValues) { Published(b); }
KELM_PUBLISH(TcxCustomTextEditProperties) {}
KELM_PUBLISH(TcxTextEditProperties) { Published(b); }

// ================================================================ assigned values

TcxTextEditPropertiesValues::TcxTextEditPropertiesValues(TcxCustomEditProperties* AOwner)
    : TcxCustomEditPropertiesValues(AOwner) {}

// Null when the owner is not a text editor properties object, so callers test the result before
// using it.
TcxCustomTextEditProperties* TcxTextEditPropertiesValues::TextOwner() const {
  return dynamic_cast<TcxCustomTextEditProperties*>(GetOwner());
}

// Calls Changed only when the flag really flips, so writing the same state again stays silent.
void TcxTextEditPropertiesValues::SetFlag(bool& Flag, bool Value) {
  if (Flag == Value) return;
  Flag = Value;
  Changed();
}

void TcxTextEditPropertiesValues::SetDisplayFormat(bool Value) { SetFlag(FDisplayFormat, Value); }
void TcxTextEditPropertiesValues::SetEditFormat(bool Value) { SetFlag(FEditFormat, Value); }
void TcxTextEditPropertiesValues::SetMaxValue(bool Value) { SetFlag(FMaxValue, Value); }
void TcxTextEditPropertiesValues::SetMinValue(bool Value) { SetFlag(FMinValue, Value); }

// Does not use SetFlag: a change here is reported through the owner's MaxLengthChanged instead of
// Changed, and to nobody when there is no text owner.
void TcxTextEditPropertiesValues::SetMaxLength(bool Value) {
  if (FMaxLength == Value) return;
  FMaxLength = Value;
  if (TcxCustomTextEditProperties* o = TextOwner()) o->MaxLengthChanged();
}

void TcxTextEditPropertiesValues::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxTextEditPropertiesValues*>(Source);
  if (!s) return TcxCustomEditPropertiesValues::Assign(Source);
  BeginUpdate();
  // The scope guard ends the update on every way out, including an exception, so BeginUpdate and
  // EndUpdate stay paired.
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomEditPropertiesValues::Assign(Source);
  SetDisplayFormat(s->FDisplayFormat);
  SetEditFormat(s->FEditFormat);
  SetMaxLength(s->FMaxLength);
  SetMaxValue(s->FMaxValue);
  SetMinValue(s->FMinValue);
}

// Uses the setters, so only flags that were set report a change. There is no update bracket here,
// and each of them reports on its own.
void TcxTextEditPropertiesValues::ResetAssigned() {
  TcxCustomEditPropertiesValues::ResetAssigned();
  SetDisplayFormat(false);
  SetEditFormat(false);
  SetMaxLength(false);
  SetMaxValue(false);
  SetMinValue(false);
}

// The flag needs storing only when the assigned format is empty. A non-empty format sets the flag
// again when it passes through SetDisplayFormat, but an empty one looks the same as a format that
// was never given.
bool TcxTextEditPropertiesValues::DisplayFormatStored() const {
  TcxCustomTextEditProperties* o = TextOwner();
  return FDisplayFormat && o && o->DisplayFormat().empty() && IsPropertyPublished("DisplayFormat");
}

bool TcxTextEditPropertiesValues::EditFormatStored() const {
  TcxCustomTextEditProperties* o = TextOwner();
  return FEditFormat && o && o->EditFormat().empty() && IsPropertyPublished("EditFormat");
}

// Same idea with 0 as the ambiguous value: an assigned maximum of 100 speaks for itself, while an
// assigned 0 reads like an unset maximum unless the flag is stored.
bool TcxTextEditPropertiesValues::MaxValueStored() const {
  TcxCustomTextEditProperties* o = TextOwner();
  return FMaxValue && o && o->MaxValue() == 0 && IsPropertyPublished("MaxValue");
}

bool TcxTextEditPropertiesValues::MinValueStored() const {
  TcxCustomTextEditProperties* o = TextOwner();
  return FMinValue && o && o->MinValue() == 0 && IsPropertyPublished("MinValue");
}

// ================================================================ properties

TcxCustomTextEditProperties::TcxCustomTextEditProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {
  // Done here and not left to the base constructor, because virtual calls made during that
  // constructor do not yet reach this class's GetAssignedValuesClass.
  RecreateAssignedValues();
  FLookupItems = std::make_unique<TStringList>();
  FLookupItems->SetOnChange(TNotifyEvent(this, &TcxCustomTextEditProperties::LookupItemsChanged));
  // Registers for FormatChanged. The controller then holds a pointer to this object, so the
  // destructor has to remove it again.
  FormatController()->AddListener(this);
}

// Leaves the controller first, so no format notification can reach a half-destroyed object. The
// change handler is detached before the list goes, so nothing the list does while being freed can
// call back into this one.
TcxCustomTextEditProperties::~TcxCustomTextEditProperties() {
  FormatController()->RemoveListener(this);
  FLookupItems->SetOnChange(nullptr);
  FLookupItems.reset();
}

void TcxCustomTextEditProperties::LookupItemsChanged(TObject*) { SignalPropertiesChanged(); }

// A descendant may return another factory, but it must make a TcxTextEditPropertiesValues or a
// descendant of it, since the code here reads the text editor flags from AssignedValues().
TcxCustomEditPropertiesValuesClass TcxCustomTextEditProperties::GetAssignedValuesClass() {
  return [](TcxCustomEditProperties* O) -> TcxCustomEditPropertiesValues* { return new TcxTextEditPropertiesValues(O); };
}

TcxCustomEditViewDataClass TcxCustomTextEditProperties::GetViewDataClass() {
  return [](TcxCustomEditProperties* P, TcxCustomEditStyle* S, bool InPlace) -> TcxCustomEditViewData* {
    return new TcxCustomTextEditViewData(P, S, InPlace);
  };
}

TcxCustomEditViewInfoClass TcxCustomTextEditProperties::GetViewInfoClass() {
  return []() -> TcxCustomEditViewInfo* { return new TcxCustomTextEditViewInfo; };
}

TClass TcxCustomTextEditProperties::GetEditorClass() { return TcxTextEdit::StaticClass(); }

TcxTextEditLookupDataClass TcxCustomTextEditProperties::GetLookupDataClass() {
  return [](TcxCustomTextEdit* E) { return new TcxCustomTextEditLookupData(E); };
}

void TcxCustomTextEditProperties::DefineProperties(TFiler* Filer) {
  TcxCustomEditProperties::DefineProperties(Filer);
  // Read from older layouts only; the flag itself is streamed with AssignedValues.
  Filer->DefineProperty(
      "IsDisplayFormatAssigned", [this](TReader* R) { ReadIsDisplayFormatAssigned(R); }, [](TWriter*) {}, false);
}

// Marks the flag directly and does not call SetDisplayFormat, so the format text is left as it is
// whichever way the flag goes.
void TcxCustomTextEditProperties::ReadIsDisplayFormatAssigned(TReader* Reader) {
  AssignedValues()->Mark(AssignedValues()->DisplayFormatFlag(), Reader->ReadBoolean());
}

// ---------------------------------------------------------------- accessors

void TcxCustomTextEditProperties::ChangeCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  SignalPropertiesChanged();
}

namespace {
// Shared body of the plain setters. The field is written before the signal, so a listener that
// reads the getter already sees the new value; an equal value sends nothing.
template <class T> void StoreAndChange(TcxCustomTextEditProperties* P, T& Field, const T& Value) {
  if (Field == Value) return;
  Field = Value;
  P->SignalPropertiesChanged();
}
}  // namespace

void TcxCustomTextEditProperties::SetEchoMode(TcxEditEchoMode Value) { StoreAndChange(this, FEchoMode, Value); }
void TcxCustomTextEditProperties::SetNoTextEditing(bool Value) { StoreAndChange(this, FNoTextEditing, Value); }
void TcxCustomTextEditProperties::SetHideSelection(bool Value) { StoreAndChange(this, FHideSelection, Value); }
void TcxCustomTextEditProperties::SetImeMode(TImeMode Value) { StoreAndChange(this, FImeMode, Value); }
void TcxCustomTextEditProperties::SetImeName(const String& Value) { StoreAndChange(this, FImeName, Value); }
void TcxCustomTextEditProperties::SetIncrementalSearch(bool Value) { StoreAndChange(this, FIncrementalSearch, Value); }
void TcxCustomTextEditProperties::SetExactItemSearch(bool Value) { StoreAndChange(this, FExactItemSearch, Value); }
void TcxCustomTextEditProperties::SetOEMConvert(bool Value) { StoreAndChange(this, FOEMConvert, Value); }
void TcxCustomTextEditProperties::SetPasswordChar(Char Value) { StoreAndChange(this, FPasswordChar, Value); }
void TcxCustomTextEditProperties::SetEditWithDisplayFormat(bool Value) { StoreAndChange(this, FEditWithDisplayFormat, Value); }

// The value is always stored, but a signal goes out only in the fixed list style, the one style
// taken to depend on it.
void TcxCustomTextEditProperties::SetFixedListCompletion(bool Value) {
  if (FFixedListCompletion == Value) return;
  FFixedListCompletion = Value;
  if (GetEditingStyle() == tesFixedList) SignalPropertiesChanged();
}

// An equal text is ignored only if the flag is already set. Assigning an empty format to an
// unassigned property is a real change, because it stops the getter from falling back to the
// provider or the default. The flag is written through its reference, so a single signal covers
// both flag and text.
void TcxCustomTextEditProperties::SetDisplayFormat(const String& Value) {
  bool& flag = AssignedValues()->DisplayFormatFlag();
  if (flag && FDisplayFormat == Value) return;
  flag = true;
  FDisplayFormat = Value;
  SignalPropertiesChanged();
}

void TcxCustomTextEditProperties::SetEditFormat(const String& Value) {
  bool& flag = AssignedValues()->EditFormatFlag();
  if (flag && FEditFormat == Value) return;
  flag = true;
  FEditFormat = Value;
  SignalPropertiesChanged();
}

// The flag matters as much as the number. Setting 0 on an unassigned maximum turns the bound on,
// and with no minimum or provider a value of 5 is then out of range.
void TcxCustomTextEditProperties::SetMaxValue(double Value) {
  bool& flag = AssignedValues()->MaxValueFlag();
  if (flag && FMaxValue == Value) return;
  flag = true;
  FMaxValue = Value;
  SignalPropertiesChanged();
}

void TcxCustomTextEditProperties::SetMinValue(double Value) {
  bool& flag = AssignedValues()->MinValueFlag();
  if (flag && FMinValue == Value) return;
  flag = true;
  FMinValue = Value;
  SignalPropertiesChanged();
}

// Negative lengths become 0 before the comparison, so -5 is stored as 0 and still counts as
// assigned. MaxLengthChanged follows the general signal and runs after the new length is in place.
void TcxCustomTextEditProperties::SetMaxLength(int Value) {
  Value = std::max(Value, 0);
  bool& flag = AssignedValues()->MaxLengthFlag();
  if (flag && FMaxLength == Value) return;
  flag = true;
  FMaxLength = Value;
  SignalPropertiesChanged();
  MaxLengthChanged();
}

// The first source that applies wins: the assigned format, even if empty, then a non-empty
// provider format, then the class default. The const_cast is there because the default getter is
// not const; an override of it should not alter the object, as mere reads call it.
String TcxCustomTextEditProperties::DisplayFormat() const {
  if (AssignedValues()->DisplayFormat()) return FDisplayFormat;
  if (IcxEditDefaultValuesProvider* p = DefaultValuesProvider()) {
    const String f = p->GetDisplayFormatDefault();
    if (!f.empty()) return f;
  }
  String f;
  const_cast<TcxCustomTextEditProperties*>(this)->GetDefaultDisplayFormat(f);
  return f;
}

int TcxCustomTextEditProperties::MaxLength() const {
  if (AssignedValues()->MaxLength()) return FMaxLength;
  return const_cast<TcxCustomTextEditProperties*>(this)->GetDefaultMaxLength();
}

// A result of 0 can mean an assigned 0, a provider's 0 or no maximum at all; IsRangeBoundActive
// tells whether the bound counts.
double TcxCustomTextEditProperties::MaxValue() const {
  if (AssignedValues()->MaxValue()) return FMaxValue;
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  return p ? p->GetMaxValueDefault() : 0;
}

double TcxCustomTextEditProperties::MinValue() const {
  if (AssignedValues()->MinValue()) return FMinValue;
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  return p ? p->GetMinValueDefault() : 0;
}

int TcxCustomTextEditProperties::GetDefaultMaxLength() {
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  return p ? p->GetMaxLengthDefault() : 0;
}

// ---------------------------------------------------------------- assign

void TcxCustomTextEditProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomTextEditProperties*>(Source);
  if (!s) return TcxCustomEditProperties::Assign(Source);
  // Groups the many setter calls below into one update, which the guard closes even if one of them
  // throws.
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomEditProperties::Assign(Source);
  SetCharCase(s->CharCase());
  SetEchoMode(s->EchoMode());
  SetFixedListCompletion(s->FixedListCompletion());
  SetNoTextEditing(s->NoTextEditing());
  SetHideSelection(s->HideSelection());
  SetImmediateUpdateText(s->ImmediateUpdateText());
  SetIncrementalSearch(s->IncrementalSearch());
  SetExactItemSearch(s->ExactItemSearch());
  // Sorting is off while the items are copied, so they are taken over in the source's order; the
  // source's own setting is applied once the list is complete.
  SetLookupItemsSorted(false);
  FLookupItems->Assign(s->LookupItems());
  SetLookupItemsSorted(s->LookupItemsSorted());
  TcxTextEditPropertiesValues* mine = AssignedValues();
  TcxTextEditPropertiesValues* theirs = s->AssignedValues();
  // Each flag is cleared before its value is copied. If the source has the value assigned, the
  // setter sees an unset flag and stores it; if not, the flag stays clear and the getter falls
  // back to this object's own provider and defaults. The old value remains in its field but is not
  // read while the flag is off.
  mine->Mark(mine->DisplayFormatFlag(), false);
  if (theirs->DisplayFormat()) SetDisplayFormat(s->DisplayFormat());
  mine->Mark(mine->EditFormatFlag(), false);
  if (theirs->EditFormat()) SetEditFormat(s->EditFormat());
  mine->Mark(mine->MaxLengthFlag(), false);
  if (theirs->MaxLength()) SetMaxLength(s->MaxLength());
  mine->Mark(mine->MaxValueFlag(), false);
  if (theirs->MaxValue()) SetMaxValue(s->MaxValue());
  mine->Mark(mine->MinValueFlag(), false);
  if (theirs->MinValue()) SetMinValue(s->MinValue());
  SetOEMConvert(s->OEMConvert());
  SetImeMode(s->ImeMode());
  SetImeName(s->ImeName());
  SetPasswordChar(s->PasswordChar());
  SetEditWithDisplayFormat(s->EditWithDisplayFormat());
  OnNewLookupDisplayText = s->OnNewLookupDisplayText;
}

void TcxCustomTextEditProperties::AlignmentChanged(TObject* Sender) {
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomEditProperties::AlignmentChanged(Sender);
}

void TcxCustomTextEditProperties::SetAlignmentValue(TcxEditAlignment* Value) {
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomEditProperties::SetAlignmentValue(Value);
}

void TcxCustomTextEditProperties::FormatChanged() {
  // The flag is up only while the signal is being handled, so code reached from it can tell a
  // locale change from a property change. TRestore puts the former value back on every exit.
  TRestore<bool> changing(FLocaleFormatsChanging, true);
  SignalPropertiesChanged();
}

// Kind 1 is the out-of-range message that ValidateValueRange asks for; other kinds get the base
// text.
String TcxCustomTextEditProperties::GetInvalidInputText(int Kind) {
  if (Kind == 1) return TranslateLibraryString("值超出范围");
  return TcxCustomEditProperties::GetInvalidInputText();
}

// ---------------------------------------------------------------- text rules

bool TcxCustomTextEditProperties::IsLookupItem(const String& Text) {
  // Compares whole texts without regard to case, so red matches Red but re does not. The scan is
  // linear and runs for each accepted text in the list styles.
  for (int i = 0; i < FLookupItems->Count(); ++i)
    if (AnsiCompareText(FLookupItems->Strings(i), Text) == 0) return true;
  return false;
}

void TcxCustomTextEditProperties::ApplyEchoAndCase(String& Text) {
  // Masking returns before the case rule; otherwise a letter used as password character, such as
  // x, would itself be turned into a capital.
  if (FEchoMode == eemPassword) {
    String shown;
    const Char c = FPasswordChar ? FPasswordChar : U'*';
    for (int i = Length(Text); i > 0; --i) AppendUtf8(shown, c);
    Text = shown;
    return;
  }
  if (FCharCase == ecUpperCase) Text = UpperCase(Text);
  else if (FCharCase == ecLowerCase) Text = LowerCase(Text);
}

// Value is rewritten only on success, so a refused text stays as it came. Empty text passes in all
// styles, even when it is not among the items. The item test comes before the case change, which
// does no harm because it ignores case: with the item Red and upper case set, typing red is
// accepted and becomes RED.
bool TcxCustomTextEditProperties::AcceptText(Variant& Value) {
  String text = VarToStr(Value);
  if (text.empty()) return true;
  const TcxTextEditingStyle style = GetEditingStyle();
  if ((style == tesEditList || style == tesFixedList) && HasLookupData() && !IsLookupItem(text)) return false;
  if (FCharCase == ecUpperCase) text = UpperCase(text);
  else if (FCharCase == ecLowerCase) text = LowerCase(text);
  Value = text;
  return true;
}

// Only strings are put to the test; Null and other types pass at once. AcceptText may change the
// case of its argument, so it gets a copy.
bool TcxCustomTextEditProperties::IsValueAcceptable(const Variant& Value, bool) {
  if (VarIsNull(Value) || !VarIsStr(Value)) return true;
  Variant v = Value;
  return AcceptText(v);
}

bool TcxCustomTextEditProperties::IsRangeBoundActive(bool Max) {
  // A bound applies only when it was given (assigned, or supplied by a provider); an unset
  // bound reads as 0 and must not cut the range off there. Both apply only as a real range.
  const bool hasProvider = DefaultValuesProvider() != nullptr;
  const bool maxSet = AssignedValues()->MaxValue() || hasProvider;
  const bool minSet = AssignedValues()->MinValue() || hasProvider;
  // With both bounds set, they work only as a pair. Minimum 10 and maximum 5 switch off both, and
  // so do equal bounds, which covers a provider that returns 0 for each. With a minimum of 10
  // alone and no provider, the lower bound is active and the upper is not.
  if (maxSet && minSet) return MaxValue() > MinValue();
  return Max ? maxSet : minSet;
}

bool TcxCustomTextEditProperties::IsRangeCheckActive() { return IsRangeBoundActive(true) || IsRangeBoundActive(false); }

void TcxCustomTextEditProperties::ValidateValueRange(Variant& DisplayValue, String& ErrorText, TcxCustomEdit* AEdit,
                                                     bool& Error) {
  Variant value = DisplayValue;
  // The limits apply to the edit value, so the displayed text is converted back first when there
  // is an editor to do it. Without one, the display value is checked as it is.
  if (AEdit) AEdit->ConvertDisplayToEditValue(DisplayValue, value, AEdit->IsEditFocusedForDisplay());
  double number = 0;
  if (VarIsNumeric(value) || VarIsType(value, varDate)) {
    number = value.AsDouble();
  } else if (VarIsStr(value)) {
    String s = VarToStr(value);
    const char sep = FormatSettings().ThousandSeparator;
    // Separators go before parsing, so that 1,234 is compared as 1234 where the comma groups
    // thousands.
    s.erase(std::remove(s.begin(), s.end(), sep), s.end());
    // Text that is not a number is outside this check: it returns with Error and ErrorText
    // untouched.
    if (!TryStrToFloat(Trim(s), number)) return;
  } else {
    return;
  }
  // The limits themselves are allowed: with 1 to 10, the value 10 passes and 10.5 fails. Error is
  // only ever raised here, so one set by the caller survives.
  if ((IsRangeBoundActive(false) && number < MinValue()) || (IsRangeBoundActive(true) && number > MaxValue())) {
    Error = true;
    ErrorText = GetInvalidInputText(1);
  }
}

void TcxCustomTextEditProperties::CheckDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                    TcxCustomEdit* AEdit) {
  // The range check goes first, so the base check receives its Error and ErrorText.
  if (HasNumericValue() && IsRangeCheckActive()) ValidateValueRange(DisplayValue, ErrorText, AEdit, Error);
  TcxCustomEditProperties::CheckDisplayValue(DisplayValue, ErrorText, Error, AEdit);
}

// ---------------------------------------------------------------- formatting

void TcxCustomTextEditProperties::FormatValue(const Variant& Value, bool Editing, Variant& DisplayValue) {
  // Text outside the items of a fixed list, for example, fails this test and is shown as it
  // stands, without number formatting.
  if (IsValueAcceptable(Value, Editing)) {
    PrepareDisplayValue(Value, DisplayValue, Editing);
    return;
  }
  if (VarIsType(Value, varDate)) DisplayValue = DateTimeToStr(Value.AsDouble());
  else DisplayValue = VarToStr(Value);
}

void TcxCustomTextEditProperties::FormatDisplayValue(const Variant& EditValue, WideString& DisplayText, bool) {
  String text;
  // With a provider display format the value is taken as it is, and the formatting of this class
  // is skipped.
  if (HasProviderDisplayFormat()) {
    text = VarToStr(EditValue);
  } else {
    Variant shown;
    FormatValue(EditValue, false, shown);
    text = VarToStr(shown);
  }
  // Runs last and on both branches, so masking and case apply to the finished text.
  ApplyEchoAndCase(text);
  DisplayText = Utf8ToUtf16(text);
}

// Two values are equal when they look the same on display, not when they are identical: for a
// numeric property with the display format 0.00, 1.001 and 1.004 both show 1.00 and count as
// equal.
bool TcxCustomTextEditProperties::EditValuesEqual(const Variant& V1, const Variant& V2) {
  WideString a, b;
  FormatDisplayValue(V1, a, false);
  FormatDisplayValue(V2, b, false);
  return a == b;
}

void TcxCustomTextEditProperties::PrepareDisplayValue(const Variant& Value, Variant& DisplayValue, bool Focused) {
  if (!HasNumericValue()) {
    DisplayValue = VarToStr(Value);
    return;
  }
  // A blank value of a numeric property shows as empty text and not as 0. The test must precede
  // the type check below, which would throw for Null.
  if (VarIsNull(Value) || VarIsEmpty(Value) || (VarIsStr(Value) && VarToStr(Value).empty())) {
    DisplayValue = String();
    return;
  }
  // Strings are let through even if they do not read as numbers; FormatNumber returns those
  // unchanged.
  if (!VarIsNumeric(Value) && !VarIsStr(Value)) throw EConvertError(TranslateLibraryString(SEditNotNumber));
  DisplayValue = FormatNumber(Value, Focused);
}

namespace {
// A value's number, when its text reads as one.
bool NumberOf(const Variant& Value, Extended& Number) {
  if (VarIsNumeric(Value)) {
    Number = Value.AsDouble();
    return true;
  }
  return TryStrToFloat(Trim(VarToStr(Value)), Number);
}
}  // namespace

// For display, only the display format matters, and without one the value's plain text is used.
// For editing, the order is currency, then edit format, then general notation. On each path a
// value that does not parse comes back as its own text.
String TcxCustomTextEditProperties::FormatNumber(const Variant& Value, bool Editing) {
  Extended number = 0;
  if (!Editing) {
    const String format = DisplayFormat();
    if (!format.empty() && NumberOf(Value, number)) return FormatFloat(format, number);
    return VarToStr(Value);
  }
  bool currency = false, onGetText = false;
  String format;
  // No editor is passed, so the in-place exception does not apply: a provider with a text handler
  // leaves the format empty, and the number takes the general form below unless an edit format is
  // assigned.
  GetEditFormatInfo(currency, onGetText, format, nullptr);
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  // Without a provider, 15 significant digits are used, as many as a double reliably keeps, so 0.1
  // is not shown with stray digits at its end.
  const int precision = p ? p->GetPrecisionDefault() : 15;
  if (currency) {
    if (!NumberOf(Value, number)) return VarToStr(Value);
    // Always writes the locale's number of currency decimals: with two of them, 12.5 becomes
    // 12.50.
    return FloatToStrF(number, ffFixed, precision, FormatSettings().CurrencyDecimals);
  }
  if (!format.empty()) {
    if (!NumberOf(Value, number)) return VarToStr(Value);
    return FormatFloat(format, number);
  }
  if (!NumberOf(Value, number)) return VarToStr(Value);
  String text = FloatToStrF(number, ffGeneral, precision, 0);
  // Only general notation is grouped here; a format string decides on its own separators.
  if (ThousandSeparatorEnabled(false)) InsertThousandSeparators(text);
  return text;
}

// Finds out how a value is written while being edited. An assigned edit format ends the search
// even when empty, followed by the provider's text handler, the provider's edit format and last
// the display format. The outputs are reset first, so callers need not prepare them.
void TcxCustomTextEditProperties::GetEditFormatInfo(bool& UsesCurrency, bool& UsesOnGetText, String& Format,
                                                    TcxCustomEdit* AEdit) {
  UsesCurrency = UsesOnGetText = false;
  Format.clear();
  if (AssignedValues()->EditFormat()) {
    Format = FEditFormat;
    return;
  }
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  // An in-place editor skips the text handler and goes on to the formats below.
  if ((!AEdit || !AEdit->InPlace()) && p && p->HasTextHandler()) {
    UsesOnGetText = true;
    return;
  }
  if (p) {
    const String f = p->GetEditFormatDefault();
    if (!f.empty()) {
      Format = f;
      return;
    }
  }
  String candidate;
  if (AssignedValues()->DisplayFormat()) candidate = FDisplayFormat;
  else if (p && !p->GetDisplayFormatDefault().empty()) candidate = p->GetDisplayFormatDefault();
  else GetDefaultDisplayFormat(candidate);
  // Currency notation is a last resort, for a provider's money value without any display format.
  // It does not depend on FEditWithDisplayFormat, which only decides whether a format that was
  // found is used for editing too.
  if (candidate.empty() && p) UsesCurrency = p->IsMoneyValue() && !p->HasSpareFlag();
  if (FEditWithDisplayFormat) Format = candidate;
}

// ================================================================ registration

void RegisterTextEditProperties() {
  // Makes repeated calls harmless, so code elsewhere may call this as well as the initializer
  // below without a second registry entry.
  static bool done = false;
  if (done) return;
  done = true;
  EditPropertiesRegistry()->RegisterEntry(TcxTextEditProperties::StaticClass(),
                                          TranslateLibraryString("TextEdit|Represents a single line text editor"));
}

namespace {
// The comma operator runs the registration while globals are initialized and yields true for the
// constant. The language sets no order for this between source files, so what the registration
// calls must work before other files' globals are ready.
const bool gTextEditPropertiesRegistered = (RegisterTextEditProperties(), true);
}  // namespace
