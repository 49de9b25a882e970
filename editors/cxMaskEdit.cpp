// The masked editor and its properties: the effective mask, formatting through a mode without
// editor, and the routing of keys, characters, mouse selection, paste and cut to the mode.
#include "editors/cxMaskEdit.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "editors/cxClasses.h"
#include "editors/cxEditDefaultValues.h"
#include "editors/cxInnerTextEdit.h"
#include "editors/cxObjectLinks.h"
#include "editors/cxMaskEditModes.h"
#include "editors/cxRegExpr.h"
#include "editors/cxRegisteredClasses.h"
#include "editors/cxStandardMask.h"
#include "gui/Clipbrd.h"
#include "gui/WinUser.h"

// Joins a text editor to a mask by way of a mode object that decides what each key, character,
// paste or selection may do. The properties hold the mask and its kind, and keep a mode without
// editor for formatting and checking text. The editor owns a live mode, which
// ApplyPropertiesChange brings in line with the properties. What the inner edit shows is read back
// through that mode into DisplayTextCache, the text given to readers while a mask is set. Without
// a mask, the work falls to the plain text editor's methods.
KELM_PUBLISH(TcxCustomMaskEditProperties) {}
KELM_PUBLISH(TcxMaskEditProperties) { Published(b); }
KELM_PUBLISH(TcxCustomMaskEdit) {}
KELM_PUBLISH(TcxMaskEdit) { Published(b); }

namespace {
// Layouts create masked editors by their class name.
const bool gMaskEditClassesRegistered = (RegisterClasses({TcxMaskEdit::StaticClass()}), true);

// CreatedBy records the factory, so that TempMode can later tell whether its kept mode still fits
// the mask kind. Edit is null for a mode that only formats and checks text.
std::unique_ptr<TcxMaskEditCustomMode> MakeMode(TcxMaskEditModeClass Class, TcxCustomMaskEdit* Edit,
                                                TcxCustomMaskEditProperties* Properties) {
  std::unique_ptr<TcxMaskEditCustomMode> Mode(Class(Edit, Properties));
  Mode->CreatedBy = Class;
  return Mode;
}

bool IsStandard(TcxMaskEditCustomMode* Mode) { return dynamic_cast<TcxMaskEditStandardMode*>(Mode) != nullptr; }
}  // namespace

// ================================================================ properties

TcxCustomMaskEditProperties::TcxCustomMaskEditProperties(TPersistent* AOwner) : TcxCustomTextEditProperties(AOwner) {
  SetValidateOnEnter(true);
}

TcxCustomMaskEditProperties::~TcxCustomMaskEditProperties() = default;

// A blank mask falls back to the provider's default for the standard kind only; a blank regular
// expression stays blank.
TcxEditMask TcxCustomMaskEditProperties::EditMask() const {
  if (FMaskKind != emkStandard || !IsBlankMask(FEditMask)) return FEditMask;
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  return p ? p->GetEditMaskDefault() : TcxEditMask();
}

// Follows the same cases as EditMask, so the two have to change together.
bool TcxCustomMaskEditProperties::IsMasked() const {
  // Asked on every text read and write: the own mask is looked at in place, not copied.
  const bool own = !IsBlankMask(FEditMask);
  if (own || FMaskKind != emkStandard) return own;
  IcxEditDefaultValuesProvider* p = DefaultValuesProvider();
  return p && !IsBlankMask(p->GetEditMaskDefault());
}

void TcxCustomMaskEditProperties::SetEditMask(const TcxEditMask& Value) {
  // The comparison is with the effective mask. If the own mask is blank and the provider supplies
  // the same mask as Value, it becomes the own mask without a signal, because nothing visible
  // changes.
  if (Value == EditMask()) {
    FEditMask = Value;
    return;
  }
  // A mask that does not compile raises here and is not stored.
  MakeMode(ModeClass(FMaskKind), nullptr, this)->ApplyMask(Value);
  FEditMask = Value;
  SignalPropertiesChanged();
}

void TcxCustomMaskEditProperties::SetMaskKind(TcxEditMaskKind Value) {
  if (FMaskKind == Value) return;
  FMaskKind = Value;
  SignalPropertiesChanged();
}

void TcxCustomMaskEditProperties::SetAlwaysShowBlanksAndLiterals(bool Value) {
  if (FAlwaysShowBlanksAndLiterals == Value) return;
  FAlwaysShowBlanksAndLiterals = Value;
  SignalPropertiesChanged();
}

void TcxCustomMaskEditProperties::SetCaseInsensitive(bool Value) {
  // While CharCase is not ecNormal the flag cannot be switched off: false is stored as true.
  FCaseInsensitive = CharCase() != ecNormal ? true : Value;
  SignalPropertiesChanged();
}

void TcxCustomMaskEditProperties::ChangeCharCase(TEditCharCase Value) {
  // Going back to ecNormal leaves the flag on, since only the two fixed cases touch it.
  if (Value == ecUpperCase || Value == ecLowerCase) FCaseInsensitive = true;
  TcxCustomTextEditProperties::ChangeCharCase(Value);
}

void TcxCustomMaskEditProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomMaskEditProperties*>(Source);
  if (!s) return TcxCustomTextEditProperties::Assign(Source);
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomTextEditProperties::Assign(Source);
  // The kind comes before the mask because SetEditMask compiles with the mode of the current kind;
  // a regular expression would otherwise be read as a standard mask. EditMask gives the effective
  // mask, so a default of the source's provider becomes an own mask here.
  SetMaskKind(s->MaskKind());
  SetEditMask(s->EditMask());
  SetCaseInsensitive(s->CaseInsensitive());
  SetIgnoreMaskBlank(s->IgnoreMaskBlank());
  SetAlwaysShowBlanksAndLiterals(s->AlwaysShowBlanksAndLiterals());
}

// The returned factory also serves as an identity: TempMode compares it with CreatedBy.
TcxMaskEditModeClass TcxCustomMaskEditProperties::ModeClass(TcxEditMaskKind Kind) {
  switch (Kind) {
    case emkStandard: return &TcxMaskEditStandardMode::Make;
    case emkRegExpr: return &TcxMaskEditRegExprMode::Make;
    default: return &TcxMaskEditRegExprExMode::Make;
  }
}

void TcxCustomMaskEditProperties::SignalPropertiesChanged() {
  // TempMode compares only the factory and the mask, so a mode made under other old settings has
  // to be dropped here.
  FTempMode.reset();
  TcxCustomTextEditProperties::SignalPropertiesChanged();
}

TClass TcxCustomMaskEditProperties::GetEditorClass() { return TcxMaskEdit::StaticClass(); }

// A masked editor never shows the data field's display format.
Byte TcxCustomMaskEditProperties::GetFormatTraits() {
  return IsMasked() ? 0 : TcxCustomTextEditProperties::GetFormatTraits();
}

// With a mask any value is let in at this point; its text is checked in CheckDisplayValue.
bool TcxCustomMaskEditProperties::IsValueAcceptable(const Variant& Value, bool Focused) {
  return IsMasked() || TcxCustomTextEditProperties::IsValueAcceptable(Value, Focused);
}

bool TcxCustomMaskEditProperties::HasLookupData() {
  return !IsMasked() && TcxCustomTextEditProperties::HasLookupData();
}

void TcxCustomMaskEditProperties::MaxLengthChanged() {
  if (!IsMasked()) return TcxCustomTextEditProperties::MaxLengthChanged();
  if (FMaxLengthGuard) return;
  // A mask allows no separate length limit, so MaxLength goes back to 0. The guard stops a nested
  // call caused by that, and being declared before the update scope it is still set when EndUpdate
  // runs.
  TRestore<bool> guard(FMaxLengthGuard, true);
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  SetMaxLength(0);
}

// The kept mode is reused while factory and mask are the same. A new one is stored only after
// ApplyMask succeeded, so a mask that raises leaves FTempMode empty and not half prepared.
TcxMaskEditCustomMode* TcxCustomMaskEditProperties::TempMode() {
  const TcxEditMask mask = EditMask();
  const TcxMaskEditModeClass wanted = ModeClass(FMaskKind);
  if (!FTempMode || FTempMode->CreatedBy != wanted || FTempMode->Mask != mask) {
    FTempMode.reset();
    std::unique_ptr<TcxMaskEditCustomMode> mode = MakeMode(wanted, nullptr, this);
    mode->ApplyMask(mask);
    FTempMode = std::move(mode);
  }
  return FTempMode.get();
}

void TcxCustomMaskEditProperties::PrepareDisplayValue(const Variant& Value, Variant& DisplayValue, bool Focused) {
  if (!IsMasked() || (!Focused && ShowsProviderDisplayFormat(Focused)))
    return TcxCustomTextEditProperties::PrepareDisplayValue(Value, DisplayValue, Focused);
  const String text = VarIsNull(Value) || VarIsEmpty(Value) ? String() : VarToStr(Value);
  TcxMaskEditCustomMode* mode = TempMode();
  // DisplayTextOf is used only for a standard mask without focus and with
  // FAlwaysShowBlanksAndLiterals off. The editor's ApplyDisplayValue makes the same choice, so
  // both show a value alike.
  if (Focused || !IsStandard(mode) || FAlwaysShowBlanksAndLiterals) DisplayValue = mode->FormatText(text, false);
  else DisplayValue = mode->DisplayTextOf(text, false);
}

void TcxCustomMaskEditProperties::CheckDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                    TcxCustomEdit* AEdit) {
  // An error found earlier is kept and the mask is not asked. The live mode of the editor is
  // preferred; TempMode serves when there is no masked editor or it has no mode. Null is checked
  // as an empty text.
  if (!Error && IsMasked()) {
    auto* edit = dynamic_cast<TcxCustomMaskEdit*>(AEdit);
    TcxMaskEditCustomMode* mode = edit && edit->Mode() ? edit->Mode() : TempMode();
    Error = !mode->IsTextValid(VarIsNull(DisplayValue) ? String() : VarToStr(DisplayValue));
    if (Error) ErrorText = TranslateLibraryString("编辑值非法");
  }
  TcxCustomTextEditProperties::CheckDisplayValue(DisplayValue, ErrorText, Error, AEdit);
}

// ================================================================ editor: construction

TcxCustomMaskEdit::TcxCustomMaskEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner, false) {}

// The base constructor is told to defer, so InitializeEdit runs here, where the virtual call
// already reaches this class. The constructor below does not call it and leaves that to the
// derived class.
TcxCustomMaskEdit::TcxCustomMaskEdit(TComponent* AOwner, bool AInPlace)
    : TcxCustomTextEdit(AOwner, AInPlace, TDeferInitialize{}) {
  InitializeEdit();
}

TcxCustomMaskEdit::TcxCustomMaskEdit(TComponent* AOwner, bool AInPlace, TDeferInitialize D)
    : TcxCustomTextEdit(AOwner, AInPlace, D) {}

// The mode is freed first, while the editor it was made with is still whole.
TcxCustomMaskEdit::~TcxCustomMaskEdit() { FMode.reset(); }

TClass TcxCustomMaskEdit::GetPropertiesClass() { return TcxCustomMaskEditProperties::StaticClass(); }
TClass TcxMaskEdit::GetPropertiesClass() { return TcxMaskEditProperties::StaticClass(); }

void TcxCustomMaskEdit::InitializeEdit() {
  // FMode is still null during the base call, which is one reason why the overrides test it.
  TcxCustomTextEdit::InitializeEdit();
  // Always standard at first: the first properties change puts the mode of the kind in place.
  FMode = MakeMode(&TcxMaskEditStandardMode::Make, this, MaskProperties());
  ShiftOn = false;
}

void TcxCustomMaskEdit::Loaded() {
  TcxCustomTextEdit::Loaded();
  // ApplyDisplayValue leaves the mask aside while csLoading is set, so the text loaded is put
  // through it now, with change events locked.
  if (!IsMasked()) return;
  LockChangeEvents(true);
  TScopeExit unlock([this] { LockChangeEvents(false, true); });
  ReformatText();
}

void TcxCustomMaskEdit::ReformatText() { ApplyDisplayValue(CurrentText()); }

// ================================================================ helpers for the modes

void TcxCustomMaskEdit::SendKey(Word Key) {
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  if (!e || !e->HandleAllocated()) return;
  // While OwnMessage is set, KeyDown, KeyPress and KeyUp of this editor ignore the event, so a key
  // sent for the mode does not come back to it. SendMessage returns only after handling, so the
  // flag covers just this one key.
  TRestore<bool> own(OwnMessage, true);
  SendMessage(e->Handle(), WM_KEYDOWN, Key, 0);
}

void TcxCustomMaskEdit::SendChar(Char Ch) {
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  if (!e || !e->HandleAllocated()) return;
  TRestore<bool> own(OwnMessage, true);
  SendMessage(e->Handle(), WM_CHAR, static_cast<WPARAM>(Ch), 0);
}

// InternalSelection keeps SelectionChanged from reporting the mode's own caret moves to it as a
// selection made by the user.
void TcxCustomMaskEdit::SetSelStartInternal(int Value) {
  TRestore<bool> internal(InternalSelection, true);
  SetSelStart(Value);
}

void TcxCustomMaskEdit::SetSelLengthInternal(int Value) {
  TRestore<bool> internal(InternalSelection, true);
  SetSelLength(Value);
}

// Calls the base method by name to get the text really shown. The override would return
// DisplayTextCache, which InnerEditChanged computes from this very text.
String TcxCustomMaskEdit::CurrentText() {
  String text;
  TcxCustomTextEdit::ReadDisplayText(text);
  return text;
}

// ================================================================ value flow

void TcxCustomMaskEdit::ApplyDisplayValue(const Variant& DisplayValue) {
  if (!FMode || !IsMasked() || ComponentState().Contains(csLoading))
    return TcxCustomTextEdit::ApplyDisplayValue(DisplayValue);
  const String text = VarIsNull(DisplayValue) ? String() : VarToStr(DisplayValue);
  if (Focused() || !IsStandard(FMode.get()) || MaskProperties()->AlwaysShowBlanksAndLiterals())
    TcxCustomTextEdit::ApplyDisplayValue(FMode->FormatText(text, true));
  else
    TcxCustomTextEdit::ApplyDisplayValue(FMode->DisplayTextOf(text, true));
  // The mode is given the text the inner edit now holds, not the one computed above, and FMode is
  // tested again after the base call.
  if (FMode) FMode->TextAssigned(CurrentText());
}

void TcxCustomMaskEdit::ConvertDisplayToEditValue(const Variant& DisplayValue, Variant& EditValue, bool Focused) {
  if (!FMode || !IsMasked()) return TcxCustomTextEdit::ConvertDisplayToEditValue(DisplayValue, EditValue, Focused);
  const String text = VarIsNull(DisplayValue) ? String() : VarToStr(DisplayValue);
  auto* standard = dynamic_cast<TcxMaskEditStandardMode*>(FMode.get());
  // A standard mask that does not save literals while they are shown without focus must have them
  // taken out before the text becomes the value. If literals are saved, or are not shown, the
  // unfocused text goes to the base conversion as it is.
  if (Focused || !standard ||
      (!standard->StandardMask().SaveLiterals() && MaskProperties()->AlwaysShowBlanksAndLiterals()))
    EditValue = FMode->DisplayTextOf(text, true);
  else
    TcxCustomTextEdit::ConvertDisplayToEditValue(DisplayValue, EditValue, Focused);
}

void TcxCustomMaskEdit::ReadDisplayText(String& Text) {
  if (FMode && IsMasked()) Text = DisplayTextCache;
  else TcxCustomTextEdit::ReadDisplayText(Text);
}

void TcxCustomMaskEdit::InnerEditChanged(TObject* Sender) {
  // The cache is renewed before the base call, so code reached from there already reads the new
  // text.
  if (FMode && IsMasked()) DisplayTextCache = FMode->DisplayTextOf(CurrentText(), true);
  TcxCustomTextEdit::InnerEditChanged(Sender);
}

// A text given from outside becomes the edit value; the value kept is the text as the mask
// reads it back from what is shown.
bool TcxCustomMaskEdit::TrySetDisplayText(const String& Text) {
  if (!FMode || !IsMasked()) return TcxCustomTextEdit::TrySetDisplayText(Text);
  ChangeEditValue(Text);
  SetEditValueField(DisplayTextCache);
  return true;
}

void TcxCustomMaskEdit::ShowEditValue() {
  TcxCustomTextEdit::ShowEditValue();
  if (FMode && IsMasked()) FMode->TextAssigned(CurrentText());
}

// ================================================================ keys

void TcxCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!OwnMessage) TcxCustomTextEdit::KeyDown(Key, Shift);
}

void TcxCustomMaskEdit::KeyPress(Char& Key) {
  if (!OwnMessage) TcxCustomTextEdit::KeyPress(Key);
}

void TcxCustomMaskEdit::KeyUp(Word& Key, TShiftState Shift) {
  if (!OwnMessage) TcxCustomTextEdit::KeyUp(Key, Shift);
}

void TcxCustomMaskEdit::ProcessKeyDown(Word& Key, TShiftState Shift) {
  if (!FMode || !IsMasked() || IsClearOrClickKey(Key, Shift)) return TcxCustomTextEdit::ProcessKeyDown(Key, Shift);
  // Handlers called below may free the editor; the link tells whether it is still alive before its
  // members are used again.
  TcxObjectLinkScope link(this);
  // A key the editor may not process is offered to the host and then swallowed.
  if (!CanProcessKey(Key, Shift)) {
    if (OnHostKey) OnHostKey(this, Key, Shift);
    Key = 0;
    return;
  }
  // Remembered for the mode, which gets no shift state with its calls. Tab leaves the last state
  // as it was.
  if (Key != VK_TAB) ShiftOn = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  auto toHost = [&] {
    if (OnHostKey) OnHostKey(this, Key, Shift);
  };
  // The mode's methods return true to let the inner edit handle the key and false when it must
  // not. Key = 0 stands for the second case and stops the base call at the end.
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      toHost();
      Key = 0;
      break;
    case VK_LEFT:
    case VK_RIGHT: {
      const bool left = Key == VK_LEFT;
      if (ctrl) {
        // Ctrl with an arrow acts as Home or End: the inner edit gets that key first, then the
        // mode is asked.
        SendKey(left ? VK_HOME : VK_END);
        if (!(left ? FMode->HomePressed() : FMode->EndPressed())) Key = 0;
        break;
      }
      // Read before the mode moves the caret. Left at the first position gives atEnd true, and if
      // LeftPressed then returns false the key goes to the host; one position further in, the same
      // key only moves the caret.
      const bool atEnd = left ? FMode->CaretAtFirst() : FMode->CaretAtLast();
      if (!(left ? FMode->LeftPressed() : FMode->RightPressed())) {
        if (atEnd) toHost();
        Key = 0;
      }
      break;
    }
    case VK_DELETE:
      if (!Shift.Contains(ssShift)) {
        if (!FMode->DeletePressed()) Key = 0;
      } else if (SelLength() == 0) {
        // Shift+Delete cuts a selection; without one it deletes backwards, which the inner
        // edit does for a Backspace, not for this key.
        if (FMode->BackspacePressed()) SendChar(8);
        Key = 0;
      }
      break;
    case VK_HOME:
      if (!FMode->HomePressed()) Key = 0;
      break;
    case VK_END:
      if (!FMode->EndPressed()) Key = 0;
      break;
    default: break;
  }
  if (!link.Alive()) return;
  if (Key != 0) TcxCustomTextEdit::ProcessKeyDown(Key, Shift);
  else if (InnerTextEdit()) InnerTextEdit()->WriteKeyHandled(true);
}

void TcxCustomMaskEdit::ProcessKeyPress(Char& Key) {
  if (!FMode || !IsMasked()) return TcxCustomTextEdit::ProcessKeyPress(Key);
  // Tab (9) and Escape (27) are dropped here and never reach the mode as characters.
  if (Key == 9 || Key == 27 || !CheckKeyChar(Key)) {
    Key = 0;
    return;
  }
  // Enter (13) is left unchanged and is not shown to the mode.
  if (Key == 13) return;
  // The characters of Ctrl+C, Ctrl+V and Ctrl+X are commands, not input for the mask.
  if (Key == 3 || Key == 22 || Key == 24) return TcxCustomTextEdit::ProcessKeyPress(Key);
  // Backspace (8) has a method of its own in the mode; any other character is judged by CharTyped.
  // A refused one becomes 0 and is marked as handled, while an accepted one clears that mark.
  const bool keep = Key == 8 ? FMode->BackspacePressed() : FMode->CharTyped(Key);
  if (!keep) Key = 0;
  if (InnerTextEdit()) InnerTextEdit()->WriteKeyHandled(Key == 0);
}

// ================================================================ clipboard

void TcxCustomMaskEdit::ClipboardPaste() {
  if (!FMode || !IsMasked()) return TcxCustomTextEdit::ClipboardPaste();
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  const String clip = Clipboard()->AsText();
  // The length has to be set before PastePrepare, which receives no argument and can learn it only
  // from this field.
  FMode->ClipboardTextLength = Length(clip);
  FMode->PastePrepare();
  ReplaceSelection(clip);
  if (FMode) FMode->PasteDone();
}

// The length prepared for is the inserted text's own, whatever the clipboard holds.
void TcxCustomMaskEdit::ReplaceSelection(const String& Text) {
  if (!FMode || !IsMasked()) return TcxCustomTextEdit::ReplaceSelection(Text);
  FMode->ClipboardTextLength = Length(Text);
  FMode->PastePrepare();
  TcxCustomTextEdit::ReplaceSelection(Text);
  // Tested again, because the base call may run code that changes the editor.
  if (FMode) FMode->PasteDone();
}

void TcxCustomMaskEdit::ClipboardCut() {
  if (!FMode || !IsMasked()) return TcxCustomTextEdit::ClipboardCut();
  // The copy comes first, as the deletion takes the selection away. The mode then decides whether
  // the inner edit still has to delete by a Backspace.
  ClipboardCopy();
  if (FMode->DeletePressed()) SendChar(8);
}

// ================================================================ mouse and focus

void TcxCustomMaskEdit::DblClick() {
  if (FMode && IsMasked()) FMode->EnterAll();
  TcxCustomTextEdit::DblClick();
}

void TcxCustomMaskEdit::DoEnter() {
  // The mode enters the whole text only with AutoSelect on; otherwise the caret is left to the
  // base class.
  if (FMode && IsMasked() && ActiveProperties()->AutoSelect()) FMode->EnterAll();
  TcxCustomTextEdit::DoEnter();
}

void TcxCustomMaskEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FMode && IsMasked() && Button == mbLeft) FMode->MouseSelected();
  TcxCustomTextEdit::MouseDown(Button, Shift, X, Y);
}

void TcxCustomMaskEdit::MouseMove(TShiftState Shift, int X, int Y) {
  if (FMode && IsMasked() && Shift.Contains(ssLeft)) {
    // A drag extends the selection as Shift does, so ShiftOn is set for this one call and gets its
    // old value back before the base call.
    TRestore<bool> shift(ShiftOn, true);
    FMode->MouseSelected();
  }
  TcxCustomTextEdit::MouseMove(Shift, X, Y);
}

void TcxCustomMaskEdit::SelectionChanged(TObject* Sender) {
  TcxCustomTextEdit::SelectionChanged(Sender);
  // Skipped for moves made through SetSelStartInternal and SetSelLengthInternal, which come from
  // the editor itself.
  if (FMode && !InternalSelection) FMode->MouseSelected();
}

// ================================================================ properties changed

void TcxCustomMaskEdit::ReplaceMode(TcxEditMaskKind Kind) {
  // Carried over so that ApplyPropertiesChange can still compare them with the properties; a new
  // mode with default values would hide or invent a change of echo mode.
  const TEditCharCase charCase = FMode->CharCase;
  const TcxEditEchoMode echo = FMode->EchoMode;
  const TcxMaskEditModeClass cls = MaskProperties()->ModeClass(Kind);
  FMode.reset();
  FMode = MakeMode(cls, this, MaskProperties());
  FMode->CharCase = charCase;
  FMode->EchoMode = echo;
}

void TcxCustomMaskEdit::ApplyPropertiesChange(TObject* Sender) {
  if (!FMode) return TcxCustomTextEdit::ApplyPropertiesChange(Sender);
  TcxCustomMaskEditProperties* p = MaskProperties();
  // The setters used on the properties below would otherwise signal and enter this method again.
  // The scope lifts the suppression if something raises; in the normal course it is lifted by hand
  // before the base call.
  p->SetSignalSuppressed(true);
  bool suppressed = true;
  TScopeExit release([&] {
    if (suppressed) p->SetSignalSuppressed(false);
  });

  // Copied now, because the kind change below may clear the mask in the properties.
  const TcxEditMask mask = p->EditMask();
  // The same mask compiles again after a locale change: "/" and ":" take the new separators.
  const bool maskChanged = FMode->Mask != mask || p->LocaleFormatsChanging();
  const TcxEditMaskKind oldKind = FMode->ModeKind();
  const bool kindChanged = oldKind != p->MaskKind();
  const bool caseChanged = p->CharCase() != FMode->CharCase;

  bool maskCleared = false;
  if (kindChanged) {
    ReplaceMode(p->MaskKind());
    // A mask of one kind means nothing to the other: a kind changed alone drops it.
    if ((p->MaskKind() == emkStandard) != (oldKind == emkStandard)) {
      p->StoreEditMaskQuietly(TcxEditMask());
      maskCleared = true;
    }
    const TcxEditMask now = p->EditMask();
    FMode->ApplyMask(now);
    if (!IsBlankMask(now)) FMode->RefreshDisplay();
  }
  if (maskChanged) {
    // A changed mask drops any length limit, also when the new mask is blank.
    p->SetMaxLength(0);
    FMode->ApplyMask(mask);
    if (maskCleared) p->StoreEditMaskQuietly(mask);
    if (!IsBlankMask(mask)) {
      FMode->RefreshDisplay();
    } else if (IsStandard(FMode.get()) && HandleAllocated() && SelLength() == 1) {
      // With the standard mask gone, a selection of exactly one character shrinks to a caret:
      // start 3, length 1 becomes start 3, length 0. Other selections stay.
      const int start = SelStart();
      SetSelLengthInternal(0);
      SetSelStartInternal(start);
    }
  }
  if (caseChanged) {
    // Going back to normal case is written to the inner edit at once and the text is shown anew,
    // before the mode takes over the new case.
    if (p->CharCase() == ecNormal) {
      if (InnerTextEdit()) InnerTextEdit()->WriteCharCase(ecNormal);
      FMode->RefreshDisplay();
    }
    FMode->CharCase = p->CharCase();
  }
  // Compared after a possible ReplaceMode, which kept the old echo mode. The selection is saved
  // here and put back after the base call, which may disturb it.
  const bool echoChanged = p->EchoMode() != FMode->EchoMode;
  int savedStart = 0, savedLength = 0;
  if (echoChanged && HandleAllocated()) {
    savedStart = SelStart();
    savedLength = SelLength();
  }
  // A value already there is kept: only a Null value takes the mask's starting text.
  if (IsMasked() && VarIsNull(EditValue())) FMode->InitialEditValue();

  p->SetSignalSuppressed(false);
  suppressed = false;
  // Set on every change, since the expression may belong to a mode just made, or the flag may have
  // changed alone.
  if (auto* expression = dynamic_cast<TcxMaskEditRegExprMode*>(FMode.get()))
    expression->Expression().SetCaseInsensitive(p->CaseInsensitive());
  TcxCustomTextEdit::ApplyPropertiesChange(Sender);
  if (!FMode) return;
  if (echoChanged) {
    if (HandleAllocated()) {
      SetSelStartInternal(savedStart);
      SetSelLengthInternal(savedLength);
    }
    FMode->EchoMode = p->EchoMode();
  }
  // A new mask, kind or case may read the same shown text differently, and InnerEditChanged does
  // not run if that text stayed the same.
  if (kindChanged || caseChanged || maskChanged) DisplayTextCache = FMode->DisplayTextOf(CurrentText(), true);
}

// ================================================================ registration

void RegisterMaskEditProperties() {
  // Makes repeated calls harmless: the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  EditPropertiesRegistry()->RegisterEntry(TcxMaskEditProperties::StaticClass(),
                                          TranslateLibraryString("MaskEdit|Represents a generic masked edit control."));
}

namespace {
// Runs the registration at program start, without a call from elsewhere.
const bool gMaskEditRegistered = (RegisterMaskEditProperties(), true);
}  // namespace
