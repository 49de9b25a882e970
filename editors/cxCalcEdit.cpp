// The calculator editor and the calculator of its popup.
#include "editors/cxCalcEdit.h"

#include "core/ClassBuilder.h"
#include "core/FloatFormat.h"
#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "editors/cxButtons.h"
#include "editors/cxClasses.h"
#include "editors/cxEditDefaultValues.h"
#include "editors/cxEditRepository.h"
#include "editors/cxEditStyles.h"
#include "editors/cxInnerTextEdit.h"
#include "editors/cxTextEditNumbers.h"
#include "gui/Messages.h"

#include <cfloat>
#include <cmath>

template <class B> void TcxCalcEditProperties::Published(B& b) {
  using P = TcxCalcEditProperties;
  b.Prop("Alignment", &P::Alignment, &P::SetAlignmentValue).Stored(&P::AlignmentStored);
  b.Prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  b.Prop("AutoSelect", &P::AutoSelect, &P::SetAutoSelect).Default(true);
  b.Prop("BeepOnError", &P::BeepOnError, &P::SetBeepOnError).Default(true);
  b.Prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  b.Prop("ClearKey", &P::ClearKey, &P::SetClearKey).Type("TShortCut").Default(0);
  b.Prop("DisplayFormat", &P::DisplayFormat, &P::SetDisplayFormat).Stored(&P::DisplayFormatStored);
  b.Prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  b.Prop("ImeName", &P::ImeName, &P::SetImeName);
  b.Prop("ImmediatePost", &P::ImmediatePost, &P::SetImmediatePost).Default(false);
  // The getter falls back to the provider's default while nothing is assigned, so no fixed default
  // fits here; PrecisionStored is true just when a value was set.
  b.Prop("Precision", &P::Precision, &P::SetPrecision).Stored(&P::PrecisionStored);
  b.Prop("ReadOnly", &P::ReadOnly, &P::SetReadOnly).Stored(&P::ReadOnlyStored);
  b.Prop("QuickClose", &P::QuickClose, &P::SetQuickClose).Default(false);
  b.Prop("ScientificFormat", &P::ScientificFormat, &P::SetScientificFormat).Default(false);
  b.Prop("UseLeftAlignmentOnEditing", &P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing)
      .Stored(&P::UseLeftAlignmentOnEditingStored);
  b.Prop("UseThousandSeparator", &P::UseThousandSeparator, &P::SetUseThousandSeparator).Default(false);
  b.Prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  b.Prop("OnChange", &P::OnChange, &P::SetOnChange);
  b.Prop("OnCloseUp", &P::OnCloseUp, &P::SetOnCloseUp);
  b.Prop("OnEditValueChanged", &P::OnEditValueChanged, &P::SetOnEditValueChanged);
  b.Prop("OnInitPopup", &P::OnInitPopup, &P::SetOnInitPopup);
  b.Prop("OnPopup", &P::OnPopup, &P::SetOnPopup);
  b.Prop("OnValidate", &P::OnValidate, &P::SetOnValidate);
}

template <class B> void TcxCalcEdit::Published(B& b) {
  using E = TcxCalcEdit;
  PublishAnchors(b);
  PublishedEditing(b);
  b.Prop("BeepOnEnter", &E::BeepOnEnterValue, &E::SetBeepOnEnter).Default(true);
  PublishBiDiMode(b);
  PublishConstraints(b);
  PublishDragCursor(b);
  PublishDragKind(b);
  PublishDragMode(b);
  PublishEnabled(b);
  PublishImeMode(b);
  PublishImeName(b);
  PublishParentBiDiMode(b);
  PublishParentColor(b).Default(false);
  PublishParentFont(b);
  PublishParentShowHint(b);
  b.Prop("Properties", &E::Properties, &E::SetProperties);
  PublishShowHint(b);
  PublishTabOrder(b);
  // Value is worked out from the edit value and holds nothing of its own, so it is marked as not
  // stored.
  b.Prop("Value", &E::Value, &E::SetValue).Stored(false);
  PublishVisible(b);
  PublishOnClick(b);
  PublishOnContextPopup(b);
  PublishOnDblClick(b);
  PublishOnDragDrop(b);
  PublishOnDragOver(b);
  PublishOnEndDock(b);
  PublishOnEndDrag(b);
  PublishOnEnter(b);
  PublishOnExit(b);
  PublishOnKeyDown(b);
  PublishOnKeyPress(b);
  PublishOnKeyUp(b);
  PublishOnMouseDown(b);
  PublishOnMouseMove(b);
  PublishOnMouseUp(b);
  PublishOnStartDock(b);
  PublishOnStartDrag(b);
}

KELM_PUBLISH(TcxPopupCalculator) {}
KELM_PUBLISH(TcxCalcEditPropertiesValues) { Published(b); }
KELM_PUBLISH(TcxCustomCalcEditProperties) {}
KELM_PUBLISH(TcxCalcEditProperties) { Published(b); }
KELM_PUBLISH(TcxCustomCalcEdit) {}
KELM_PUBLISH(TcxCalcEdit) { Published(b); }

namespace {
// The comma expression is there for its side effect: the class is registered during static
// initialization, and the bool only gives the call a place to stand.
const bool gCalcEditClassesRegistered = (RegisterClasses({TcxCalcEdit::StaticClass()}), true);

// A number's text starts so: a sign, digits with at most one decimal separator, then an
// exponent mark after a digit, its sign and digits. Every state may end the text.
bool IsNumberPrefix(const String& S, char Decimal) {
  // With '.' as the separator, "-1.5e" ends right after the mark and passes, "1.2.3" stops at its
  // second separator and fails, and ".e5" fails because no digit came before the mark.
  std::size_t i = 0;
  const std::size_t n = S.size();
  if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
  bool digits = false, separator = false;
  for (; i < n; ++i) {
    if (S[i] >= '0' && S[i] <= '9') digits = true;
    else if (S[i] == Decimal && !separator) separator = true;
    else break;
  }
  // The empty text, a lone sign and a lone separator end here and pass; otherwise an entry could
  // not begin with "-" or ".".
  if (i == n) return true;
  if ((S[i] != 'e' && S[i] != 'E') || !digits) return false;
  ++i;
  if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
  for (; i < n; ++i)
    if (S[i] < '0' || S[i] > '9') return false;
  return true;
}

// The text without the blanks and control characters around it, as Trim leaves it, uncopied.
std::string_view TrimmedView(std::string_view S) {
  // The unsigned casts keep UTF-8 bytes of 128 and up from turning negative and counting as
  // blanks. The result points into S and must not outlive the string behind it.
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= 32) --e;
  return S.substr(b, e - b);
}

// S is taken by value, so the removal works on a private copy and the caller's text stays as it
// was.
String WithoutChar(String S, char C) {
  S.erase(std::remove(S.begin(), S.end(), C), S.end());
  return S;
}

// Trailing zeros of a scientific mantissa go; the exponent stays as it is.
String TrimMantissa(const String& Text) {
  // "1.500E+10" is cut into "1.500" and "E+10" and comes back as "1.5E+10"; "2.000E+3" loses its
  // bare separator too and gives "2E+3".
  const std::size_t e = Text.find_first_of("Ee");
  String mantissa = Text.substr(0, e), exponent = e == String::npos ? String() : Text.substr(e);
  // Without this test a whole mantissa would lose digits that count: "100" would become "1".
  if (mantissa.find(FormatSettings().DecimalSeparator) != String::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == FormatSettings().DecimalSeparator) mantissa.pop_back();
  }
  return mantissa + exponent;
}
}  // namespace

// ================================================================ popup calculator

TcxPopupCalculator::TcxPopupCalculator(TComponent* AOwner) : TcxCustomCalculator(AOwner) { EmbeddedInPopup = true; }

// The keys take the look of the editor's popup controls. Without an owner or such a look they keep
// the plain calculator's painter.
TcxLookAndFeelPainterClass TcxPopupCalculator::GetKeyPainter() {
  if (OwnerCalcEdit && OwnerCalcEdit->PopupControlsFeel()) return ChooseButtonPainter(OwnerCalcEdit->PopupControlsFeel());
  return TcxCustomCalculator::GetKeyPainter();
}

// The popup keeps no display text of its own, so each step of the engine works on what the editor
// holds at that moment, whether typed or calculated.
void TcxPopupCalculator::ReadDisplay(String& Text) { Text = OwnerCalcEdit ? OwnerCalcEdit->Text() : String(); }

void TcxPopupCalculator::WriteDisplay(const String& Text) {
  // When the owner refuses editing, the write is dropped whole: text, value and changed flag all
  // stay.
  if (!OwnerCalcEdit || !OwnerCalcEdit->RequestEditing()) return;
  if (OwnerCalcEdit->InnerEdit()) OwnerCalcEdit->InnerEdit()->SetEditValue(Text);
  // The focus is in the popup, so the editor paints its text from its value: the value
  // follows every step, or the old amount would show under the new text.
  OwnerCalcEdit->AdoptDisplayText();
  // Counts as a change by the user. PreparePopup has kept the earlier flag, so a cancelled
  // calculation can take this mark back.
  OwnerCalcEdit->SetChangedSinceEnter(true);
  OwnerCalcEdit->DisplayUpdated();
}

void TcxPopupCalculator::KeyDown(Word& Key, TShiftState Shift) {
  // The engine acts before any close is requested. Enter has thus run "=" and left its result in
  // the editor; Escape has run the clear key and written 0, which HandlePopupClosed replaces with
  // the text from the opening.
  TcxCustomCalculator::KeyDown(Key, Shift);
  if (!OwnerCalcEdit) return;
  // Other state bits are masked out so that the tests below compare exact sets of modifiers:
  // Alt+Down toggles the popup, Ctrl+Alt+Down does not.
  const TShiftState mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
  switch (Key) {
    case VK_TAB: OwnerCalcEdit->PopupTabKey(Key, Shift); break;
    case VK_RETURN: RequestClose(this, pcrAccept); break;
    case VK_ESCAPE: RequestClose(this, pcrCancel); break;
    case VK_UP:
    case VK_DOWN:
      if (mods == TShiftState{ssAlt}) RequestClose(this, pcrToggle);
      break;
    case VK_F4:
      // Shift or Ctrl does not matter here; only Alt+F4 is left alone, as Windows uses it to close
      // a window.
      if (!Shift.Contains(ssAlt)) RequestClose(this, pcrToggle);
      break;
    case VK_INSERT:
      if (mods == TShiftState{ssShift}) PasteDisplay();
      else if (mods == TShiftState{ssCtrl}) CopyDisplay();
      break;
    default: break;
  }
}

void TcxPopupCalculator::KeyPress(Char& Key) {
  TcxCustomCalculator::KeyPress(Key);
  // The base call has already executed the "=" key, so the result is in the editor when the close
  // is requested.
  if (Key == '=' && OwnerCalcEdit && OwnerCalcEdit->CalcProperties()->QuickClose()) RequestClose(this, pcrAccept);
}

// ================================================================ properties

void TcxCalcEditPropertiesValues::SetPrecision(bool Value) {
  if (FPrecision == Value) return;
  FPrecision = Value;
  Changed();
}

void TcxCalcEditPropertiesValues::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCalcEditPropertiesValues*>(Source);
  // A source without a precision flag leaves this one as it is; the base copies what the two have
  // in common.
  if (!s) return TcxTextEditPropertiesValues::Assign(Source);
  // The base copy and the precision flag can each report a change, so they are bracketed as one
  // update. The scope guard ends it even when a copy throws.
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxTextEditPropertiesValues::Assign(Source);
  SetPrecision(s->FPrecision);
}

// Only the flag is cleared. The properties keep their FPrecision number, which Precision() ignores
// from then on.
void TcxCalcEditPropertiesValues::ResetAssigned() {
  TcxTextEditPropertiesValues::ResetAssigned();
  SetPrecision(false);
}

TcxCustomCalcEditProperties::TcxCustomCalcEditProperties(TPersistent* AOwner) : TcxCustomPopupEditProperties(AOwner) {
  // The record the base constructors made is the text editor's, which has no precision flag.
  RecreateAssignedValues();
  SetBeepOnError(true);
  FPrecision = 15;
  FQuickClose = false;
  SetPopupSizeable(false);
  SetImmediateDropDown(false);
}

// The factory decides the run-time type of the record, and AssignedValues() reaches it by
// static_cast, so an override must create this class or one derived from it.
TcxCustomEditPropertiesValuesClass TcxCustomCalcEditProperties::GetAssignedValuesClass() {
  return [](TcxCustomEditProperties* O) -> TcxCustomEditPropertiesValues* { return new TcxCalcEditPropertiesValues(O); };
}

TClass TcxCustomCalcEditProperties::GetEditorClass() { return TcxCalcEdit::StaticClass(); }

// The provider's default is clamped before the cast, or 256 would wrap to 0 in a Byte; the last
// line then brings 255 down to 15. A precision of 0 passes through unchanged, and
// EffectivePrecision turns it into 15.
Byte TcxCustomCalcEditProperties::Precision() const {
  Byte value = 15;
  if (AssignedValues()->Precision()) value = FPrecision;
  else if (IcxEditDefaultValuesProvider* p = DefaultValuesProvider()) value = Byte(std::clamp(p->GetPrecisionDefault(), 0, 255));
  return std::min<Byte>(value, 15);
}

void TcxCustomCalcEditProperties::SetPrecision(Byte Value) {
  // Both tests are needed: setting 15 while nothing is assigned must still be recorded, since it
  // fixes the precision against a provider with another default.
  if (AssignedValues()->Precision() && FPrecision == Value) return;
  // The number goes in before the flag, so whoever is notified by the flag's change already reads
  // the new precision.
  FPrecision = Value;
  AssignedValues()->SetPrecision(true);
  // The flag's setter is silent when the flag was already on, so a change from 10 to 12 needs this
  // signal.
  SignalPropertiesChanged();
}

int TcxCustomCalcEditProperties::EffectivePrecision() const {
  const int p = Precision();
  return p == 0 ? 15 : p;
}

void TcxCustomCalcEditProperties::SetQuickClose(bool Value) {
  // Setting the same value again sends no signal; the two setters below keep the same rule.
  if (FQuickClose == Value) return;
  FQuickClose = Value;
  SignalPropertiesChanged();
}

void TcxCustomCalcEditProperties::SetScientificFormat(bool Value) {
  if (FScientificFormat == Value) return;
  FScientificFormat = Value;
  SignalPropertiesChanged();
}

void TcxCustomCalcEditProperties::SetUseThousandSeparator(bool Value) {
  if (FUseThousandSeparator == Value) return;
  FUseThousandSeparator = Value;
  SignalPropertiesChanged();
}

void TcxCustomCalcEditProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomCalcEditProperties*>(Source);
  if (!s) return TcxCustomPopupEditProperties::Assign(Source);
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomPopupEditProperties::Assign(Source);
  SetBeepOnError(s->BeepOnError());
  // Clearing the flag first lets an unassigned precision be copied as unassigned, instead of
  // leaving the old number in force. An assigned one is read through the getter, so a stored 40
  // arrives as 15.
  AssignedValues()->SetPrecision(false);
  if (s->AssignedValues()->Precision()) SetPrecision(s->Precision());
  SetQuickClose(s->QuickClose());
  SetScientificFormat(s->ScientificFormat());
  SetUseThousandSeparator(s->UseThousandSeparator());
}

// Scientific format turns grouping off, in step with TextToNumber and PrepareDisplayValue; the
// three must agree, or a text could be shown that is not read back the same way.
bool TcxCustomCalcEditProperties::ThousandSeparatorEnabled(bool) { return FUseThousandSeparator && !FScientificFormat; }

Byte TcxCustomCalcEditProperties::GetValueSourceKind(bool Focused) {
  // A focused editor, or one with a display format of its own, gives 0, so the provider's format
  // is asked about only when neither holds.
  if (Focused || AssignedValues()->DisplayFormat()) return 0;
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  return p && p->HasDisplayFormat(!(GetFormatTraits() & 2)) ? 1 : 0;
}

bool TcxCustomCalcEditProperties::TextToNumber(const String& Text, Extended& Number) const {
  // Separators are dropped wherever they stand, so with ',' for grouping both "1,234" and "12,34"
  // read as 1234. The temporary string lives to the end of the full expression, long enough for
  // the view that TrimmedView takes of it.
  if (!FScientificFormat && FUseThousandSeparator)
    return TryStrToFloat(TrimmedView(WithoutChar(Text, FormatSettings().ThousandSeparator)), Number);
  return TryStrToFloat(TrimmedView(Text), Number);
}

bool TcxCustomCalcEditProperties::IsValueAcceptable(const Variant& Value, bool) {
  // Texts are taken whether or not they read as numbers: one that does not is shown as it
  // is (and refused by the validation) rather than blanked.
  return VarIsNull(Value) || VarIsEmpty(Value) || VarIsNumeric(Value) || VarIsStr(Value);
}

void TcxCustomCalcEditProperties::PrepareDisplayValue(const Variant& Value, Variant& DisplayValue, bool Focused) {
  // No value and an empty string both show as an empty text, not as "0".
  if (VarIsNull(Value) || VarIsEmpty(Value) || (VarIsStr(Value) && VarToStr(Value).empty())) {
    DisplayValue = String();
    return;
  }
  Extended number = 0;
  if (VarIsNumeric(Value)) number = Value.AsDouble();
  else if (!TextToNumber(VarToStr(Value), number)) {
    DisplayValue = VarToStr(Value);
    return;
  }
  // The display format applies only without the focus. While editing, the plain number is shown,
  // which TextToNumber can read back.
  if (!Focused && AssignedValues()->DisplayFormat()) {
    DisplayValue = FormatFloat(DisplayFormat(), number);
    return;
  }
  // Rounding to the effective precision hides binary noise: at 15 digits the double sum of 0.1 and
  // 0.2 shows as 0.3.
  String text = FloatToStrF(number, FScientificFormat ? ffExponent : ffGeneral, EffectivePrecision(), 0);
  if (FScientificFormat) text = TrimMantissa(text);
  else if (FUseThousandSeparator) InsertThousandSeparators(text);
  DisplayValue = text;
}

void TcxCustomCalcEditProperties::CheckDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                    TcxCustomEdit* AEdit) {
  Error = false;
  const String text = VarIsNull(DisplayValue) ? String() : VarToStr(DisplayValue);
  Extended number;
  // A text that is no number would otherwise pass as no value and vanish at the next focus change.
  if (!Trim(text).empty() && !TextToNumber(text, number)) Error = true;
  // Error and ErrorText go to the base by reference, so this class has to reach its verdict before
  // the call.
  TcxCustomPopupEditProperties::CheckDisplayValue(DisplayValue, ErrorText, Error, AEdit);
}

// ================================================================ editor

TcxCustomCalcEdit::TcxCustomCalcEdit(TComponent* AOwner) : TcxCustomCalcEdit(AOwner, false) {}

TcxCustomCalcEdit::TcxCustomCalcEdit(TComponent* AOwner, bool AInPlace)
    : TcxCustomPopupEdit(AOwner, AInPlace, TDeferInitialize{}) {
  // A virtual call from a base constructor would reach only the base's versions, so initialization
  // waits until this body, where GetPropertiesClass and the other overrides are in force.
  InitializeEdit();
}

// This overload does not call InitializeEdit. A derived class that uses it must do so in its own
// constructor body, or the editor has no calculator.
TcxCustomCalcEdit::TcxCustomCalcEdit(TComponent* AOwner, bool AInPlace, TDeferInitialize D)
    : TcxCustomPopupEdit(AOwner, AInPlace, D) {}

TcxCustomCalcEdit::~TcxCustomCalcEdit() {
  // The order counts: the popup gives the calculator back while it still exists, then the
  // properties forget it, and only then is it deleted. Deleting it earlier would leave both with a
  // dangling pointer.
  if (IsPopupOpen()) RestorePopupControl();
  if (Properties()) PopupProperties()->SetPopupControl(nullptr);
  delete FCalculator;
  FCalculator = nullptr;
}

TClass TcxCustomCalcEdit::GetPropertiesClass() { return TcxCustomCalcEditProperties::StaticClass(); }

void TcxCustomCalcEdit::InitializeEdit() {
  TcxCustomPopupEdit::InitializeEdit();
  // A new editor starts at 0 rather than with no value. The calculator does not exist yet, which
  // is why SyncCalculator and ApplyPropertiesChange test for it.
  SetValue(0.0);
  FCalculator = new TcxPopupCalculator(this);
  FCalculator->SetVisible(false);
  if (PopupForm()) FCalculator->SetParent(PopupForm());
  // Until this link is set, the calculator reads an empty display and drops whatever it writes.
  FCalculator->OwnerCalcEdit = this;
  // With fitting off, the key height follows the font and the popup takes the size the keys need,
  // instead of the keys being fitted to a given window.
  FCalculator->SetFitFontToButtons(false);
  // Requests come from inside the calculator's own KeyDown and KeyPress, so this handler runs
  // while those are still on the call stack.
  FCalculator->OnCloseRequest = TcxCalcCloseRequestEvent(this, &TcxCustomCalcEdit::ClosePopupLater);
  PopupProperties()->SetPopupControl(FCalculator);
  SyncCalculator();
}

Extended TcxCustomCalcEdit::Value() const {
  const Variant v = EditValue();
  if (VarIsNull(v) || VarIsEmpty(v)) return 0;
  if (VarIsNumeric(v)) return v.AsDouble();
  Extended number = 0;
  return CalcProperties()->TextToNumber(VarToStr(v), number) ? number : 0;
}

// The value is narrowed to double, the type the editor stores, so digits beyond a double's
// precision are lost.
void TcxCustomCalcEdit::SetValue(Extended Value) { ChangeEditValue(Variant(double(Value))); }

void TcxCustomCalcEdit::ConvertDisplayToEditValue(const Variant& DisplayValue, Variant& EditValue, bool Focused) {
  ConvertDisplayTextToEditValue(VarIsNull(DisplayValue) ? String() : VarToStr(DisplayValue), EditValue, Focused);
}

void TcxCustomCalcEdit::ConvertDisplayTextToEditValue(const String& Text, Variant& EditValue, bool) {
  Extended number;
  // A blank text gives Null rather than 0, which keeps a cleared editor apart from a zero amount,
  // although Value() returns 0 for both.
  if (TrimmedView(Text).empty()) EditValue = Null();
  else if (CalcProperties()->TextToNumber(Text, number)) EditValue = double(number);
  else EditValue = Text;  // kept, so that it stays visible until it is corrected
}

void TcxCustomCalcEdit::GetEditingValue(Variant& Value) { ConvertDisplayToEditValue(Text(), Value, true); }

void TcxCustomCalcEdit::ClipboardPaste() {
  // Pasting goes through the calculator even when the popup is closed: the currency string is
  // removed, and a text that is no number leaves the amount alone.
  if (RequestEditing()) FCalculator->PasteDisplay();
}

void TcxCustomCalcEdit::MakePopupForm() {
  TcxCustomPopupEdit::MakePopupForm();
  PopupForm()->ModalLoop = false;
}

bool TcxCustomCalcEdit::HasPopupContent() {
  // The calculator writes to the editor with every key, so a read-only editor offers no popup.
  return !ActiveProperties()->ReadOnly() && DataBinding()->IsDataPresent();
}

void TcxCustomCalcEdit::PreparePopup() {
  TcxCustomPopupEdit::PreparePopup();
  PopupProperties()->SetPopupControl(FCalculator);
  // The state is saved at each opening, before a key can write. Text and value are both kept
  // because one does not give back the other: "1.50" has the value 1.5, which would be shown as
  // "1.5".
  FTextOnOpen = Text();
  FValueOnOpen = EditValue();
  FChangedOnOpen = ChangedSinceEnter();
}

void TcxCustomCalcEdit::ApplyPopupSettings() {
  TcxCustomPopupEdit::ApplyPopupSettings();
  FCalculator->HandleNeeded();
  FCalculator->Font()->Assign(ActiveEditStyle()->VisibleFont());
  FCalculator->Perform(CM_FONTCHANGED, 0, 0);
  // Resize has to follow the font: it takes the key height from the font just assigned and sets
  // the client size to match. It also resets the engine, so each opening starts without a pending
  // operation.
  FCalculator->Resize();
}

void TcxCustomCalcEdit::HandlePopupShown(TObject* Sender) {
  TcxCustomPopupEdit::HandlePopupShown(Sender);
  // The release of the key that closed the last popup may have gone to another window. If that key
  // stayed noted as down, its first press now would be ignored as a repeat.
  FCalculator->ClearKeyDown();
}

void TcxCustomCalcEdit::HandlePopupClosed(TObject* Sender) {
  // A cancelled calculation, or one that ends in the error text, must not cost the amount
  // the editor held: both put back what was there when the popup opened.
  const bool failed = Text() == TcxCustomCalculator::ErrorText();
  if (failed || LastCloseReason == pcrCancel) {
    if (InnerEdit()) InnerEdit()->SetEditValue(FTextOnOpen);
    SetEditValueField(FValueOnOpen);
    DisplayUpdated();
    // The flag goes back last, after the calls that touch the text, so cancelled keys do not count
    // as an edit.
    SetChangedSinceEnter(FChangedOnOpen);
    if (failed && CalcProperties()->BeepOnError()) MessageBeep(0);
  }
  if (ActiveProperties()->AutoSelect()) SelectWholeText();
  else SetSelStart(Length(Text()));
  // The base runs last, so whatever it does on closing meets the restored text and value.
  TcxCustomPopupEdit::HandlePopupClosed(Sender);
}

void TcxCustomCalcEdit::SyncCalculator() {
  if (!FCalculator) return;
  TcxCustomCalcEditProperties* p = CalcProperties();
  FCalculator->ErrorBeep = p->BeepOnError();
  // The calculator keeps as many digits as the editor shows: 0 means 15 for both.
  FCalculator->CalcPrecision = Byte(p->EffectivePrecision());
}

void TcxCustomCalcEdit::ApplyPropertiesChange(TObject* Sender) {
  if (auto* p = dynamic_cast<TcxCustomTextEditProperties*>(Sender); p && p->LocaleFormatsChanging()) return;
  TcxCustomPopupEdit::ApplyPropertiesChange(Sender);
  // A change can arrive before InitializeEdit has made the calculator; the base has then done all
  // there is to do.
  if (InnerEditMissing() || !FCalculator) return;
  SyncCalculator();
  TcxCustomEditProperties* p = ActiveProperties();
  // Setting the popup control alters the very properties whose change is being handled, so the
  // signal is held back to keep this method from being entered again. The earlier state is
  // restored, not simply false, because a caller may be holding the signal too.
  const bool was = p->IsSignalHeld();
  p->SetSignalSuppressed(true);
  TScopeExit release([p, was] { p->SetSignalSuppressed(was); });
  PopupProperties()->SetPopupControl(FCalculator);
}

void TcxCustomCalcEdit::FormatChanged() { DataBinding()->RefreshDisplay(); }

void TcxCustomCalcEdit::DoEnter() {
  // The editing form of the text is put in place before the base handles the focus, so that its
  // work does not meet the formatted display.
  ShowEditValue();
  TcxCustomPopupEdit::DoEnter();
}

void TcxCustomCalcEdit::DoExit() {
  // An amount that is no number is validated (and refused) even when the program wrote it.
  Extended number;
  const String text = Text();
  if (!Trim(text).empty() && !CalcProperties()->TextToNumber(text, number)) SetChangedSinceEnter(true);
  TcxCustomPopupEdit::DoExit();
  // Once the base has dealt with the exit, the text returns to its unfocused form, with the
  // display format if one is assigned.
  DataBinding()->RefreshDisplay();
}

bool TcxCustomCalcEdit::AcceptsTypedText(const String& Text) {
  const String s = WithoutChar(Text, FormatSettings().ThousandSeparator);
  if (!IsNumberPrefix(s, FormatSettings().DecimalSeparator)) return false;
  Extended v;
  if (!TryStrToFloat(s, v)) return true;  // the start of a number
  const Extended m = std::fabs(v);
  // Zero is tested apart because it lies below the lower bound. The bounds are roughly those of a
  // double, the type of the stored value, so a text that parses as 1E309 is refused.
  return v == 0 || (m >= 5.0E-324L && m <= 1.7E308L);
}

void TcxCustomCalcEdit::KeyPress(Char& Key) {
  // Both keys give the locale's decimal separator, so a keypad point works where a comma is
  // expected. It also means that a thousand separator cannot be typed, only shown. The unsigned
  // cast keeps a separator above 127 from turning negative.
  if (Key == '.' || Key == ',') Key = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  // Control characters such as Backspace (8) pass the filter by and go straight to the base.
  if (Key >= 32) {
    const bool floatChar = (Key >= '0' && Key <= '9') || Key == '+' || Key == '-' || Key == 'e' || Key == 'E' ||
                           Key == Char(static_cast<unsigned char>(FormatSettings().DecimalSeparator));
    bool accepted = floatChar;
    if (accepted) {
      // The selection is applied to characters, not UTF-8 bytes, hence the conversion. The check
      // sees the text as it would become: "12.5" with the "2" selected and '7' typed is tested as
      // "17.5". The two limits keep substr within the text.
      const std::u32string text = Utf8ToUtf32(Text());
      const int start = std::min<int>(SelStart(), int(text.size()));
      const int end = std::min<int>(start + SelLength(), int(text.size()));
      accepted = AcceptsTypedText(Utf32ToUtf8(text.substr(0, start) + Key + text.substr(end)));
    }
    if (!accepted) {
      // A zero key tells the caller that the character is used up, so it is not inserted.
      Key = 0;
      if (CalcProperties()->BeepOnError()) Beep();
      return;
    }
  }
  TcxCustomPopupEdit::KeyPress(Key);
}

TcxCalcEdit::TcxCalcEdit(TComponent* AOwner) : TcxCalcEdit(AOwner, false) {}

TcxCalcEdit::TcxCalcEdit(TComponent* AOwner, bool AInPlace) : TcxCustomCalcEdit(AOwner, AInPlace, TDeferInitialize{}) {
  // Called here rather than in the base, so that GetPropertiesClass already answers with
  // TcxCalcEditProperties.
  InitializeEdit();
}

TClass TcxCalcEdit::GetPropertiesClass() { return TcxCalcEditProperties::StaticClass(); }

void RegisterCalcEditProperties() {
  // The static initializer below and an explicit call can both come here; the flag keeps the class
  // from being registered twice.
  static bool done = false;
  if (done) return;
  done = true;
  EditPropertiesRegistry()->RegisterEntry(
      TcxCalcEditProperties::StaticClass(),
      TranslateLibraryString("CalcEdit|Represents an edit control with a dropdown calculator window"));
}

namespace {
// This runs during static initialization, so the registry and the string translation have to work
// before main starts.
const bool gCalcEditRegistered = (RegisterCalcEditProperties(), true);
}  // namespace
