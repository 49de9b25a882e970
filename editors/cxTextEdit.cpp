// The text editor: text messages, display and edit value, completion from the lookup items,
// key and wheel browsing, clipboard within the limits, inner-edit placement.
#include "editors/cxTextEdit.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxEditRepository.h"
#include "editors/cxEditRoutines.h"
#include "editors/cxEditDefaultValues.h"
#include "editors/cxInnerTextEdit.h"
#include "editors/cxObjectLinks.h"
#include "editors/cxTextEditLookupData.h"
#include "editors/cxTextEditNumbers.h"
#include "editors/cxTextEditViewInfo.h"
#include "editors/cxControlUtils.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "gui/WinUser.h"
#include "gui/Window.h"

KELM_PUBLISH(TcxCustomTextEdit) {}
KELM_PUBLISH(TcxTextEdit) { Published(b); }

namespace {
// Layouts create text editors by their class name.
const bool gTextEditRegistered = (RegisterClasses({TcxTextEdit::StaticClass()}), true);
}  // namespace

namespace {
}  // namespace

// ================================================================ construction

TcxCustomTextEdit::TcxCustomTextEdit(TComponent* AOwner) : TcxCustomTextEdit(AOwner, false) {}

// The base is told to defer its set-up because a virtual call made from its constructor would not
// reach this class. InitializeEdit runs here, once the base part exists.
TcxCustomTextEdit::TcxCustomTextEdit(TComponent* AOwner, bool AInPlace)
    : TcxCustomEdit(AOwner, AInPlace, TDeferInitialize{}) {
  InitializeEdit();
}

// For descendants that have more to construct first. Nothing here calls InitializeEdit, so they
// must; until then there is no lookup data and no format listener.
TcxCustomTextEdit::TcxCustomTextEdit(TComponent* AOwner, bool AInPlace, TDeferInitialize D)
    : TcxCustomEdit(AOwner, AInPlace, D) {}

TClass TcxCustomTextEdit::GetPropertiesClass() { return TcxCustomTextEditProperties::StaticClass(); }
TClass TcxTextEdit::GetPropertiesClass() { return TcxTextEditProperties::StaticClass(); }

// The factory hands back the companion interface rather than the control itself; InitializeEdit
// finds the control again through HostedControl.
TcxCustomInnerEditClass TcxCustomTextEdit::InnerEditClass() {
  return [](TcxCustomEdit* E) -> IcxCustomInnerEdit* { return (new TcxCustomInnerTextEdit(E))->Companion(); };
}

void TcxCustomTextEdit::InitializeEdit() {
  TcxCustomEdit::InitializeEdit();
  if (InnerEdit()) {
    // Both casts give null for an inner edit of another kind, which is why the methods below test
    // these pointers before use.
    FInnerTextEdit = dynamic_cast<IcxInnerTextEdit*>(InnerEdit());
    FInnerControl = dynamic_cast<TcxCustomInnerTextEdit*>(InnerEdit()->HostedControl());
  }
  BeepOnEnter = true;
  FCompletionShown = false;
  if (TcxCustomInnerTextEdit* inner = InnerTextEditControl()) {
    inner->SetColor(clWindow);
    InnerTextEdit()->WriteSelChangeEvent(TNotifyEvent(this, &TcxCustomTextEdit::SelectionChanged));
  }
  SetBounds(Left(), Top(), 121, 21);
  FLookupData.reset(TextProperties()->GetLookupDataClass()(this));
  FLookupData->OnSelectItem = TNotifyEvent(this, &TcxCustomTextEdit::LookupItemChosen);
  // Registered last, because a format change leads to ShowEditValue, which needs the inner edit
  // and the lookup data to be in place.
  FormatController()->AddListener(this);
  FRegistered = true;
}

TcxCustomTextEdit::~TcxCustomTextEdit() {
  // The text is kept while the inner edit can still be read. TextMessage and GetText answer from
  // SavedText once Properties() is null.
  if (Properties()) ReadDisplayText(SavedText);
  // An editor whose deferred set-up never ran was never added as a listener, so there is nothing
  // to remove.
  if (FRegistered) FormatController()->RemoveListener(this);
  FLookupData.reset();
}

IcxTextEditLookupData* TcxCustomTextEdit::LookupData() const { return FLookupData.get(); }


void TcxCustomTextEdit::Loaded() {
  TcxCustomEdit::Loaded();
  UpdateViewAtCursor(false);
}

// ================================================================ messages

void TcxCustomTextEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT: return TextMessage(M);
    case WM_CLEAR: {
      // WM_CLEAR counts as a user's change: in this mode TrySetDisplayText asks RequestEditing
      // before it deletes. The scope exit puts the former mode back on every way out.
      const bool was = UserChangeMode();
      SetUserChangeMode(true);
      TScopeExit restore([this, was] { SetUserChangeMode(was); });
      if (!ActiveProperties()->ReadOnly() && DataBinding()->IsDataPresent()) DeleteSelection();
      return;
    }
    default: TcxCustomEdit::Dispatch(M);
  }
}

void TcxCustomTextEdit::TextMessage(TMessage& M) {
  if (M.Msg == WM_SETTEXT) {
    // A WM_SETTEXT that arrives while SetCurrentText is still running goes to the inherited
    // handler, otherwise the two would call each other without end.
    if (HandlingSetText) return TcxCustomEdit::Dispatch(M);
    M.Result = 0;
    TRestore<bool> handling(HandlingSetText, true);
    // A null LParam stands for an empty text. The sender gets 1 or 0, depending on whether
    // SetCurrentText took it.
    const String text = M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String();
    M.Result = SetCurrentText(text) ? 1 : 0;
    return;
  }
  String text;
  if (Properties()) GetCurrentText(text);
  else text = SavedText;
  if (M.Msg == WM_GETTEXTLENGTH) AnswerGetTextLength(text, M);
  else AnswerGetText(text, M);
}

String TcxCustomTextEdit::GetText() const {
  // With its own window procedure in place the editor reads the text directly, from the same
  // source TextMessage would choose. Otherwise the inherited way is taken.
  if (!WindowProcIsOwn()) return TcxCustomEdit::GetText();
  auto* self = const_cast<TcxCustomTextEdit*>(this);
  String text;
  if (Properties()) self->GetCurrentText(text);
  else text = SavedText;
  return TextAsAnswered(std::move(text));
}

// ================================================================ selection

int TcxCustomTextEdit::SelStart() {
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  // A fixed list has a selection only while a completion is shown: the typed part lies before
  // SelStart and the completed tail is selected. At other times it reports 0.
  if (!InnerTextEdit() || s == tesNoEdit || (s == tesFixedList && !FCompletionShown)) return 0;
  return InnerTextEdit()->ReadSelStart();
}

int TcxCustomTextEdit::SelLength() {
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  if (!InnerTextEdit() || s == tesNoEdit || (s == tesFixedList && !FCompletionShown)) return 0;
  return InnerTextEdit()->ReadSelLength();
}

void TcxCustomTextEdit::SetSelStart(int Value) {
  // The setters are less strict than the getters: a fixed list may be written at any time, even
  // while SelStart and SelLength still report 0.
  if (InnerTextEdit() && TextProperties()->EditingStyle() != tesNoEdit) InnerTextEdit()->WriteSelStart(Value);
}

void TcxCustomTextEdit::SetSelLength(int Value) {
  if (InnerTextEdit() && TextProperties()->EditingStyle() != tesNoEdit) InnerTextEdit()->WriteSelLength(Value);
}

String TcxCustomTextEdit::SelText() { return InnerTextEdit() ? InnerTextEdit()->ReadSelText() : String(); }

int TcxCustomTextEdit::CaretCharIndex() {
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  return e ? e->CaretCharIndex() : 0;
}

void TcxCustomTextEdit::SetCompletionShown(bool Value) {
  // The view is computed from the cursor's client position, which needs a window, so without a
  // handle the flag stays unchanged. Complete writes the field directly and refreshes the display
  // itself.
  if (!HandleAllocated() || Value == FCompletionShown) return;
  FCompletionShown = Value;
  CalculateViewInfoAt(ScreenToClient(ReadCursorPos()), mbcNone, false, KeyboardShiftState());
  DisplayUpdated();
}

void TcxCustomTextEdit::SelectWholeText() {
  if (IcxInnerTextEdit* e = InnerTextEdit()) e->SelectAll();
}

// ================================================================ slots

void TcxCustomTextEdit::FormatChanged() {
  // Only the text is made anew with the changed formats; the edit value stays the same.
  ActiveProperties()->SignalPropertiesChanged();
  ShowEditValue();
}

void TcxCustomTextEdit::UpdateInnerEditAppearance() {
  if (ComponentState().Contains(csLoading) || !InnerEdit()) return;
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  if (!e) return;
  // Changing the font may make the inner edit resize itself, so its bounds are locked meanwhile.
  // The scope exit also unlocks on the early return below.
  InnerEdit()->LockBounds(true);
  TScopeExit unlock([this] { InnerEdit()->LockBounds(false); });
  e->SetColor(ViewInfo()->FillColor);
  TFont font;
  font.Assign(ActiveEditStyle()->VisibleFont());
  font.SetColor(ViewInfo()->TextColor);
  // Every change of the look (the button pressed, the popup opened or closed) comes here. A
  // font that is already the inner edit's own is not assigned again: the assignment has the
  // edit measure its text, make its caret and paint itself whole once more.
  if (!e->ParentFont() && e->Font()->SameAs(font)) return;
  e->Font()->Assign(&font);
}

void TcxCustomTextEdit::CheckValueRangeAfterChange() {
  // The range is rechecked only for an editor in the designer, with a numeric value and an active
  // range.
  TcxCustomTextEditProperties* p = TextProperties();
  if (DataBinding()->IsEditorDesigning() && p->HasNumericValue() && !InnerEditMissing() && p->IsRangeCheckActive())
    RecheckValueRange();
}

void TcxCustomTextEdit::AnnounceNewLookupText(const String& Text) {
  // The editor's own handler comes first, then that of the shared repository properties. The
  // comparison with own keeps one handler from being called twice.
  auto* own = static_cast<TcxCustomTextEditProperties*>(Properties());
  if (own->OnNewLookupDisplayText) own->OnNewLookupDisplayText(this, Text);
  if (RepositoryItem()) {
    auto* shared = static_cast<TcxCustomTextEditProperties*>(ActiveProperties());
    if (shared != own && shared->OnNewLookupDisplayText) shared->OnNewLookupDisplayText(this, Text);
  }
}

int TcxCustomTextEdit::InnerEditLineHeight() {
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  if (!e) return 0;
  return ScreenCanvas()->FontLineHeight(e->Font());
}

int TcxCustomTextEdit::GetItemIndex() {
  Variant key;
  FLookupData->ReadActiveKey(key);
  return ItemIndexFromKey(key);
}

int TcxCustomTextEdit::ItemIndexFromKey(const Variant& Key) {
  // For this class an ordinal key is itself the item index. Any other key, such as an empty one,
  // means no item and gives -1.
  return VarIsOrdinal(Key) ? Key.AsInteger() : -1;
}

// The value is made from the item's text and not from the key, so a chosen item goes through the
// same conversion as typed text.
void TcxCustomTextEdit::EditValueFromKey(const Variant& Key, Variant& Value) {
  String text;
  FLookupData->GetKeyText(Key, text);
  ConvertDisplayToEditValue(text, Value, false);
}

bool TcxCustomTextEdit::IsValueCheckNeeded() {
  if (InPlace()) return false;
  // Holds for a free-standing editor that has no provider, or one whose provider is not bound to
  // storage. An in-place editor has already been ruled out.
  IcxEditDefaultValuesProvider* p = DataBinding()->ProviderInterface();
  return !p || !p->IsStorageBound();
}

void TcxCustomTextEdit::ResetCompletion() {
  if (TextProperties()->HasLookupData()) SetCompletionShown(false);
}

bool TcxCustomTextEdit::SetTextAsUser(const String& Text) {
  // Permission comes first: when editing is refused, neither the text nor the changed mark is
  // touched.
  const bool allowed = RequestEditing();
  if (allowed) {
    SetText(Text);
    SetChangedSinceEnter(true);
  }
  return allowed;
}

void TcxCustomTextEdit::LookupItemChosen(TObject*) {
  Variant key, value;
  FLookupData->ReadActiveKey(key);
  EditValueFromKey(key, value);
  const bool differs = !VarEqualsExact(value, EditValue());
  // Permission is needed only for a real change. Choosing the item that is already current still
  // rewrites and selects the text.
  if (differs && !RequestEditing()) return;
  // The modified flags are restored even when ChangeEditValue throws. The change is then recorded
  // by SetChangedSinceEnter alone.
  PushModifiedFlags();
  TryFinally([&] { ChangeEditValue(value); }, [&] { PopModifiedFlags(); });
  if (differs) SetChangedSinceEnter(true);
  SelectWholeText();
  UpdateViewAtCursor(false);
}

void TcxCustomTextEdit::SetItemIndex(int Index) {
  const int old = GetItemIndex();
  // Clicks are locked while the key moves, so the caller gets one Click at the end, and only when
  // the index really differs.
  LockClick(true);
  TryFinally(
      [&] {
        Variant key, value;
        KeyFromItemIndex(Index, key);
        FLookupData->SelectKey(key);
        // The key is read back so that the value follows what the lookup data has selected, not
        // what was asked for.
        FLookupData->ReadActiveKey(key);
        EditValueFromKey(key, value);
        if (!VarEqualsExact(value, EditValue())) SetEditValue(value);
      },
      [&] { LockClick(false); });
  if (GetItemIndex() != old) {
    SetValueModified(false);
    Click();
  }
}

void TcxCustomTextEdit::ReplaceSelection(const String& Text) {
  String text;
  int cursor = 0;
  // A refused insertion leaves the text and the caret as they are.
  if (!PrepareTextInsertion(Text, text, cursor)) return;
  ApplyDisplayValue(text);
  SetSelStart(cursor);
}

void TcxCustomTextEdit::DeleteSelection() {
  if (SelLength() == 0) return;
  const int start = SelStart();
  // Selection positions count characters, so the text must be decoded before erasing; byte offsets
  // would split characters beyond ASCII.
  std::u32string t = Utf8ToUtf32(Text());
  // erase throws when its start lies beyond the end, hence the clamp. A length that is too large
  // is simply cut by erase.
  t.erase(std::min<std::size_t>(start, t.size()), SelLength());
  if (TrySetDisplayText(Utf32ToUtf8(t))) SetSelStart(start);
}

// Works out the text and caret an insertion would give, without writing the text; the caller
// applies them. It may, however, select the whole text and ask for permission to edit. NewText is
// set only on success.
bool TcxCustomTextEdit::PrepareTextInsertion(const String& Text, String& NewText, int& NewCursor) {
  TcxCustomTextEditProperties* p = TextProperties();
  const TcxTextEditingStyle style = p->EditingStyle();
  if (UserChangeMode() && style == tesNoEdit) return false;
  // These styles take a text as a whole, so the insertion replaces everything instead of being
  // merged at the caret.
  if (style == tesFixedList || style == tesNoEdit) SelectWholeText();
  const std::u32string text = Utf8ToUtf32(this->Text());
  const int start = std::min<int>(SelStart(), static_cast<int>(text.size()));
  const int end = std::min<int>(start + SelLength(), static_cast<int>(text.size()));
  const std::u32string inserted = Utf8ToUtf32(Text);
  const int max = p->MaxLength();
  std::u32string result;
  // MaxLength limits only user changes; a program may set a longer text. With max 5, caret 2 in
  // "abcd" and "XYZW" inserted, "abXYZW" is cut to "abXYZ" with the caret at 5, and the tail "cd"
  // falls off.
  if (UserChangeMode() && (style == tesEdit || style == tesNoEdit) && max > 0) {
    result = text.substr(0, start) + inserted;
    const int cursor = std::min<int>(static_cast<int>(result.size()), max);
    result.resize(cursor);
    // Happens when the caret already stands past the limit, say at 7 with max 5. Going on would
    // cut off text in front of the caret.
    if (cursor < start) return false;
    NewCursor = cursor;
    result += text.substr(end);
    if (static_cast<int>(result.size()) > max) result.resize(max);
  } else {
    result = style == tesFixedList ? inserted : text.substr(0, start) + inserted + text.substr(end);
    NewCursor = start + static_cast<int>(inserted.size());
  }
  // NewText is taken from v after AcceptText, so whatever that call leaves in v is what gets
  // inserted.
  Variant v = Utf32ToUtf8(result);
  if (!p->AcceptText(v)) return false;
  // Asked last, so that a text that is not acceptable anyway does not put the editor into editing.
  if (UserChangeMode() && !RequestEditing()) return false;
  NewText = VarToStr(v);
  return true;
}

void TcxCustomTextEdit::RevalidateDisplayValue() {
  if (InnerEditMissing()) return;
  TcxCustomTextEditProperties* p = TextProperties();
  const TcxTextEditingStyle s = p->EditingStyle();
  // Free text is only shown again, and only when the user has not touched it; a refresh would
  // otherwise throw away what was typed.
  if (s == tesEdit || s == tesNoEdit) {
    if (!ChangedSinceEnter()) DataBinding()->RefreshDisplay();
    return;
  }
  // In the list styles the shown text may no longer be acceptable after a properties change. It is
  // tested again when it is a pending user change or nothing else guards the value; otherwise the
  // stored value is simply shown.
  if ((ChangedSinceEnter() && !ValueValidated()) || IsValueCheckNeeded()) {
    String shown;
    ReadDisplayText(shown);
    Variant v = shown;
    if (!p->AcceptText(v)) {
      Variant empty;
      p->GetEmptyDisplayValue(empty);
      PushModifiedFlags();
      TryFinally([&] { DataBinding()->PutEditorDisplayValue(empty); }, [&] { PopModifiedFlags(); });
      // Without a user change the edit value follows the emptied text at once. With one, it is
      // left alone here.
      if (!ChangedSinceEnter()) AdoptDisplayText();
    }
  } else {
    ShowEditValue();
  }
}

// ================================================================ the value flow

void TcxCustomTextEdit::ReadDisplayText(String& Text) {
  if (InnerEdit()) InnerEdit()->ReadEditText(Text);
  else Text.clear();
}

bool TcxCustomTextEdit::EditingAllowed() { return TextProperties()->EditingStyle() != tesNoEdit; }

// A user change stops after the text is written, leaving the edit value behind for now. A
// program's change goes on to AdoptDisplayText, so value and text agree on return and nothing
// counts as modified.
void TcxCustomTextEdit::ApplyDisplayValue(const Variant& DisplayValue) {
  DataBinding()->PutEditorDisplayValue(DisplayValue);
  if (UserChangeMode()) return;
  ResetCompletion();
  AdoptDisplayText();
  SetValueModified(false);
}

void TcxCustomTextEdit::ApplyDisplayValueKeepingFlags(const Variant& DisplayValue) {
  TcxCustomTextEditProperties* p = TextProperties();
  // Only tesEdit with lookup data gets this notice. It is given before the inherited step, so a
  // handler can react to the new text before it is applied.
  if (p->EditingStyle() == tesEdit && p->HasLookupData() && !FLookupData->HasItemText(VarToStr(DisplayValue)))
    AnnounceNewLookupText(VarToStr(DisplayValue));
  TcxCustomEdit::ApplyDisplayValueKeepingFlags(DisplayValue);
}

bool TcxCustomTextEdit::TrySetDisplayText(const String& Text) {
  Variant v = Text;
  bool accepted = TextProperties()->AcceptText(v);
  if (accepted && UserChangeMode()) accepted = RequestEditing();
  if (accepted) ApplyDisplayValue(v);
  return accepted;
}

void TcxCustomTextEdit::PutDisplayValue(const Variant& DisplayValue) {
  if (InnerEdit()) InnerEdit()->SetEditValue(DisplayValue);
}

// The way back from ShowEditValue: the shown text is converted and stored as the edit value.
void TcxCustomTextEdit::AdoptDisplayText() {
  TcxCustomTextEditProperties* p = TextProperties();
  const bool compare = p->CanCompareEditValues();
  // Taken before SetEditValueField overwrites the field, since the test for a real change needs
  // the old value.
  const Variant old = EditValue();
  String text;
  ReadDisplayText(text);
  Variant value;
  ConvertDisplayTextToEditValue(text, value, IsEditFocusedForDisplay());
  SetEditValueField(value);
  if (UserChangeMode()) SetChangedSinceEnter(true);
  else SetValueModified(false);
  // The field and the flags are set in any case; the change events follow only when values can be
  // compared and the value differs.
  if (!compare || VarEqualsExact(old, value)) return;
  SignalEditValueChanged();
  if (!p->SeparatesChangeEvents()) SignalChange();
}

void TcxCustomTextEdit::ShowEditValue() {
  TcxCustomTextEditProperties* p = TextProperties();
  const Variant value = EditValue();
  Variant display;
  const bool focused = IsEditFocusedForDisplay();
  // A validating editor shows an unacceptable value as empty while focused, so that editing starts
  // afresh. Without focus it shows the value's plain text, so the user can see what is stored.
  if (p->CanValidate()) {
    if (p->IsValueAcceptable(value, focused)) {
      PrepareValueForEditing(value, display, focused);
    } else if (Focused()) {
      p->GetEmptyDisplayValue(display);
    } else if (VarIsType(value, varDate)) {
      display = DateTimeToStr(value.AsDouble());
    } else {
      // Some variants have no text form; the display is then empty and the exception does not
      // reach the caller.
      try {
        display = VarToStr(value);
      } catch (const EVariantError&) {
        display = String();
      }
    }
  } else {
    PrepareValueForEditing(value, display, focused);
  }
  // Showing a stored value is not a modification, so the flags are put back even if writing the
  // text fails.
  PushModifiedFlags();
  TryFinally(
      [&] {
        // InnerEditChanged reads this flag to tell a text shown from the value from one that was
        // typed.
        TRestore<bool> showing(ShowingEditValue, true);
        DataBinding()->PutEditorDisplayValue(display);
      },
      [&] { PopModifiedFlags(); });
  ResetCompletion();
  DisplayUpdated();
}

void TcxCustomTextEdit::DisplayUpdated() {
  auto* v = dynamic_cast<TcxCustomTextEditViewInfo*>(ViewInfo());
  if (!v) return;
  {
    // The temporary view data passes the inner edit's text to the view info. This part needs no
    // window, so the view text is right even before a handle exists.
    std::unique_ptr<TcxCustomEditViewData> d(MakeViewData());
    String text;
    ReadDisplayText(text);
    if (auto* td = dynamic_cast<TcxCustomTextEditViewData*>(d.get())) td->SetDisplayTextFromEditValue(text, v);
  }
  if (!HandleAllocated()) return;
  CalculateViewInfoAt(ScreenToClient(ReadCursorPos()), mbcNone, false, KeyboardShiftState());
  // Must follow the recalculation, because it depends on the state the view info has been given by
  // then.
  SetCompletionHighlight();
  TRect r = Rect(0, 0, TcxContainer::Width(), Height());
  ::InvalidateRect(Handle(), &r, false);
}

void TcxCustomTextEdit::SetCompletionHighlight() {
  auto* v = dynamic_cast<TcxCustomTextEditViewInfo*>(ViewInfo());
  TcxCustomTextEditProperties* p = TextProperties();
  const TcxTextEditingStyle s = p->EditingStyle();
  // The other styles are left out because their selection belongs to the inner edit, while these
  // paint their own text.
  if (!v || (s != tesFixedList && s != tesNoEdit)) return;
  v->SelStart = v->SelLength = 0;
  if (s != tesFixedList || !FCompletionShown || !p->FixedListCompletion()) return;
  v->SelStart = SelStart();
  v->SelLength = SelLength();
  v->SelBackgroundColor = clHighlight;
  v->SelTextColor = clHighlightText;
  // On a highlighted background the typed part is marked instead of the tail, in swapped colors.
  // For "Monday" with "Mo" typed, start 2 and length 4 become start 0 and length 6 - 4 = 2.
  if (v->Highlighted) {
    v->SelLength = Length(v->Text) - SelLength();
    v->SelStart = 0;
    std::swap(v->SelBackgroundColor, v->SelTextColor);
  }
}

void TcxCustomTextEdit::InnerEditChanged(TObject* Sender) {
  // Change events are held back until the text is reformatted too; the scope exit releases them on
  // every path.
  LockChangeEvents(true);
  TScopeExit unlock([this] { LockChangeEvents(false, true); });
  TcxCustomEdit::InnerEditChanged(Sender);
  auto* v = dynamic_cast<TcxCustomTextEditViewInfo*>(ViewInfo());
  // While the inner edit is hidden the editor paints the text itself, so it has to be told about
  // the new one.
  if (!v || !v->InnerEditShown) DisplayUpdated();
  TcxCustomTextEditProperties* p = TextProperties();
  if (p->HasNumericValue() && p->ThousandSeparatorEnabled(ShowingEditValue) && Focused()) ReformatThousandSeparators();
}

void TcxCustomTextEdit::ReformatThousandSeparators() {
  String t = Text();
  InsertThousandSeparators(t);
  // Text that does not read as a number with the separators in place is left exactly as typed.
  if (!IsFloatText(t)) return;
  const char32_t sep = static_cast<unsigned char>(FormatSettings().ThousandSeparator);
  const std::u32string old = Utf8ToUtf32(Text());
  int n = 0;
  // The caret is remembered as the number of characters before it that are not separators. For
  // "1234" with the caret at 4, n is 4; in "1,234" the fourth such character is at index 4, so the
  // caret goes to 5.
  for (int i = 0; i < std::min<int>(SelStart(), old.size()); ++i)
    if (old[i] != sep) ++n;
  PutDisplayValue(t);
  // The caret stood before the first digit, so there is no character to look for.
  if (n == 0) return;
  const std::u32string now = Utf8ToUtf32(t);
  int seen = 0;
  for (int i = 0; i < static_cast<int>(now.size()); ++i)
    if (now[i] != sep && ++seen == n) {
      SetSelStart(i + 1);
      return;
    }
}

bool TcxCustomTextEdit::AcceptsCharacter(Char C) {
  if (TcxCustomEdit::AcceptsCharacter(C)) return true;
  bool currency = false, onGetText = false;
  String format;
  TextProperties()->GetEditFormatInfo(currency, onGetText, format, nullptr);
  // A display format or a text handler can bring in characters the plain rules refuse, so with
  // either of them every character is let through.
  return !format.empty() || onGetText;
}

bool TcxCustomTextEdit::IsValueChangingKey(Word Key, TShiftState Shift) {
  if (Key == VK_DELETE) return true;
  // The browsing keys change the value only when there are items to move through and no popup is
  // open. An arrow with Alt is left out because it does not count as browsing.
  if (CanBrowseLookupItems(false) && !FLookupData->HasNoItems() && !IsPopupOpen()) {
    if (Key == VK_PRIOR || Key == VK_NEXT) return true;
    if ((Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt)) return true;
  }
  return TcxCustomEdit::IsValueChangingKey(Key, Shift);
}

// 8 is Backspace, 22 is Ctrl+V and 24 is Ctrl+X; from 32 on come the printable characters. Ctrl+C
// (3) is not among them, as copying changes nothing.
bool TcxCustomTextEdit::IsValueChangingChar(Char C) { return C == 8 || C == 22 || C == 24 || C >= 32; }

// ================================================================ keys

void TcxCustomTextEdit::KeyPress(Char& Key) {
  if (Key == 27 && EscapeHandled() && PopupClosedByKey && !IsPopupOpen()) PopupClosedByKey = false;
  TcxCustomEdit::KeyPress(Key);
}

void TcxCustomTextEdit::BrowseLookup(TcxLookupDirection Direction) {
  const int old = GetItemIndex();
  LockChangeEvents(true);
  // Scope exits run in reverse order: clicks are unlocked first, then BrowsingLookup is restored,
  // and the change events are released last.
  TScopeExit unlock([this] { LockChangeEvents(false, true); });
  TRestore<bool> browsing(BrowsingLookup, true);
  LockClick(true);
  TScopeExit unclick([this] { LockClick(false); });
  FLookupData->MoveActiveKey(Direction, false);
  // At either end of the list the key may not move; then there is no click and nothing is posted.
  if (GetItemIndex() == old) return;
  MarkChangedAndClick();
  // With ImmediatePost each step through the list is committed, provided posting is allowed and
  // the value passes the check.
  if (PostAllowed() && ActiveProperties()->ImmediatePost() && VerifyEditValue(true)) CommitEditValue(false);
}

void TcxCustomTextEdit::ProcessKeyDown(Word& Key, TShiftState Shift) {
  // Handlers called below may destroy this editor. After such calls Alive is tested before any
  // member is touched.
  TcxObjectLinkScope link(this);
  TcxCustomTextEditProperties* p = TextProperties();
  const TcxTextEditingStyle style = p->EditingStyle();
  // A fixed list has no caret to move and no character to delete, so these keys only end the
  // completion and are offered to the host.
  if (style == tesFixedList && !IsClearOrClickKey(Key, Shift) &&
      (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE)) {
    SetCompletionShown(false);
    if (OnHostKey) OnHostKey(this, Key, Shift);
    Key = 0;
  }
  // Marked as handled in advance; the last line takes the mark back if the key is still there for
  // the inner edit.
  if (InnerTextEdit()) InnerTextEdit()->WriteKeyHandled(true);
  const bool completionBefore = FCompletionShown;
  if (Key != 0) {
    // The inherited call may clear Key and end the completion, so both are remembered for the
    // Enter test below.
    const Word was = Key;
    TcxCustomEdit::ProcessKeyDown(Key, Shift);
    if (!link.Alive()) return;
    if (was == VK_RETURN && completionBefore) SelectWholeText();
  }
  if (Key == VK_LEFT || Key == VK_RIGHT) {
    // An arrow without Shift first collapses the selection to the edge on its side. With start 2
    // and length 3, Left goes to 2 and Right to 5, and the key is used up.
    if (SelLength() != 0 && !Shift.Contains(ssShift)) {
      const int at = Key == VK_RIGHT ? SelStart() + SelLength() : SelStart();
      SetSelStart(at);
      SetSelLength(0);
      Key = 0;
    }
    SetCompletionShown(false);
  } else if (Key == VK_DELETE) {
    // In an edit list the text has to match an item, so single characters cannot be deleted and
    // the key goes to the host.
    if (style == tesEditList) {
      if (OnHostKey) OnHostKey(this, Key, Shift);
      Key = 0;
    } else {
      SetCompletionShown(false);
    }
  } else if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
             ((Key == VK_HOME || Key == VK_END) && style == tesFixedList)) {
    // Home and End get here only for a fixed list; elsewhere they move the caret.
    const bool homeEnd = Key == VK_HOME || Key == VK_END;
    if (p->HasLookupData() && CanBrowseLookupItems(false) && !FLookupData->HasNoItems()) {
      TcxLookupDirection d = ldNext;
      switch (Key) {
        case VK_PRIOR: d = Shift.Contains(ssCtrl) ? ldFirst : ldPageUp; break;
        case VK_NEXT: d = Shift.Contains(ssCtrl) ? ldLast : ldPageDown; break;
        case VK_END: d = ldLast; break;
        case VK_HOME: d = ldFirst; break;
        case VK_UP: d = ldPrior; break;
        default: d = ldNext;
      }
      BrowseLookup(d);
      if (!link.Alive()) return;
      Key = 0;
    }
    // In a single-line editor the vertical keys have no caret work left, so the host may use them
    // and they are then swallowed. A multi-line inner edit still receives them.
    if (!homeEnd && !(InnerTextEdit() && InnerTextEdit()->ReadMultiLine())) {
      if (Key != 0 && OnHostKey) OnHostKey(this, Key, Shift);
      Key = 0;
    }
  }
  if (Key == VK_END && SelLength() == 0 && style != tesFixedList) SetCompletionShown(false);
  if (Key != 0 && InnerTextEdit()) InnerTextEdit()->WriteKeyHandled(false);
}

void TcxCustomTextEdit::ProcessKeyPress(Char& Key) {
  if (InnerTextEdit()) InnerTextEdit()->WriteKeyHandled(true);
  TcxCustomEdit::ProcessKeyPress(Key);
  if (Key == 0) return;
  TcxObjectLinkScope link(this);
  TcxCustomTextEditProperties* p = TextProperties();
  const TcxTextEditingStyle style = p->EditingStyle();
  LookupRematchLocked = false;
  SetUserChangeMode(true);
  // Without FixedListCompletion there is no typed prefix to shorten, so Backspace only ends the
  // search.
  if (style == tesFixedList && Key == 8 && !p->FixedListCompletion()) {
    Key = 0;
    SetCompletionShown(false);
  }
  const int oldKey = GetItemIndex();
  const bool completionBefore = FCompletionShown;
  bool found = false;
  LockClick(true);
  // Runs on every way out. If a handler has destroyed the editor, nothing may be touched;
  // otherwise the index before and after decides whether the key counts as one change and click.
  TScopeExit finally([&] {
    if (!link.Alive()) return;
    LockClick(false);
    SetUserChangeMode(false);
    if (p->HasLookupData() && GetItemIndex() != oldKey) MarkChangedAndClick();
  });
  const bool lookup = p->HasLookupData();
  // The list styles always match typing against the items; a free edit does so only with
  // IncrementalSearch.
  const bool searching = lookup && ((style == tesEdit && p->IncrementalSearch()) || style == tesEditList ||
                                    style == tesFixedList);
  if (Key == 8 && searching) {
    const std::u32string text = Utf8ToUtf32(Text());
    // With no completion shown, the text after the caret is made the selected tail, so the next
    // step can treat both cases alike. With "Monday" and the caret at 6, typed shrinks to "Monda"
    // and is completed again.
    if (style == tesEditList && !text.empty() && !FCompletionShown) {
      const int at = SelStart();
      SetSelLength(static_cast<int>(text.size()) - at);
      SetCompletionShown(true);
    }
    if (FCompletionShown) {
      std::u32string typed = text.substr(0, std::min<std::size_t>(SelStart(), text.size()));
      if (!typed.empty()) typed.pop_back();
      String t = Utf32ToUtf8(typed);
      // While this is set, ApplyPropertiesChange does not have the lookup data match the text
      // again, which would disturb the completion in progress.
      TRestore<bool> locked(LookupRematchLocked, true);
      found = Complete(t);
    }
    if (style == tesFixedList) Key = 0;
  } else if (Key >= 32 && lookup) {
    const std::u32string text = Utf8ToUtf32(Text());
    const int start = SelStart(), length = SelLength();
    const bool atEnd = start == static_cast<int>(text.size()) && length == 0;
    // In a free edit, typing in the middle of the text is not completed, since the found item
    // would replace what follows the caret.
    const bool mayComplete = searching && (style != tesEdit || atEnd || FCompletionShown || length > 0);
    if (mayComplete) {
      TRestore<bool> locked(LookupRematchLocked, true);
      std::u32string t;
      const std::u32string ch(1, Key);
      bool tried = false;
      if (length > 0) {
        // The character replaces the selected tail, and text behind it is dropped: "Mo" with
        // "nday" selected and "n" typed looks for "Mon".
        t = text.substr(0, std::min<std::size_t>(start, text.size())) + ch;
      } else if (style == tesFixedList) {
        // A shown completion without a tail means the whole item has been typed. After "1", a "2"
        // first looks for "12" and, when no item fits, starts again with "2".
        if (FCompletionShown) {
          String s = Utf32ToUtf8(text + ch);
          found = Complete(s);
          tried = true;
          t = found ? Utf8ToUtf32(s) : ch;
        } else {
          t = ch;
        }
      } else {
        t = text.substr(0, start) + ch + text.substr(start);
      }
      String s = Utf32ToUtf8(t);
      // When text was empty, text + ch equals ch and has just been tried, so the same search is
      // not run twice.
      if (!found && !(tried && t == text + ch)) found = Complete(s);
      // In this mode a prefix that leads nowhere is given up, and the key jumps to an item
      // beginning with that character.
      if (style == tesFixedList && !p->FixedListCompletion() && !found) {
        String single = Utf32ToUtf8(ch);
        found = Complete(single);
      }
      // A character that leads to no item is refused. The failed search has turned the completion
      // off, so it is shown again to keep the prefix typed so far.
      if ((style == tesEditList || style == tesFixedList) && !found) {
        Key = 0;
        if ((style == tesEditList && !text.empty()) ||
            (style == tesFixedList && p->FixedListCompletion() && completionBefore))
          SetCompletionShown(true);
      }
    }
  }
  // Complete has already written the character as part of the item's text; passing it on would
  // type it twice.
  if (found) Key = 0;
  if (Key != 0 && InnerTextEdit()) InnerTextEdit()->WriteKeyHandled(false);
}

// Looks for an item that begins with T. On success it shows the whole item with the untyped part
// selected, so the next character replaces it: "Mo" becomes "Monday" with start 2 and length 4. On
// failure a T that is not empty leaves the text unchanged.
bool TcxCustomTextEdit::Complete(String& T) {
  String s = T;
  const Char pending = InnerTextEdit() ? InnerTextEdit()->ReadPendingImeByte() : Char(0);
  // A pending input byte takes part in the search but has not been entered yet. After a match it
  // is moved from the prefix to the front of the tail, so the caret stays before it.
  if (pending) AppendUtf8(s, pending);
  String tail;
  const bool success = FLookupData->FindItemByPrefix(s, tail, false);
  if (success && pending) {
    std::u32string u = Utf8ToUtf32(s);
    u.pop_back();
    s = Utf32ToUtf8(u);
    tail = Utf32ToUtf8(std::u32string(1, pending)) + tail;
  }
  FCompletionShown = success;
  // An empty prefix never counts as a shown completion, whatever the search found, and outside a
  // fixed list the text is cleared.
  if (T.empty()) {
    if (TextProperties()->EditingStyle() != tesFixedList) ApplyDisplayValue(String());
    FCompletionShown = false;
  }
  if (success) {
    T = s;
    DataBinding()->PutEditorDisplayValue(T + tail);
    SetSelStart(Length(T));
    SetSelLength(Length(tail));
  }
  DisplayUpdated();
  return success;
}

bool TcxCustomTextEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TcxCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!CanBrowseLookupItems(true) || IsPopupOpen() || !TextProperties()->HasLookupData() ||
      FLookupData->HasNoItems() || !CanUseMouseWheel(Shift))
    return false;
  // The wheel message counts as handled even when editing is refused, so it is not passed on to
  // scroll something else.
  if (RequestEditing()) BrowseLookup(WheelDelta > 0 ? ldPrior : ldNext);
  return true;
}

void TcxCustomTextEdit::DoExit() {
  TcxCustomEdit::DoExit();
  SetCompletionShown(false);
}

// ================================================================ inner edit and clipboard

void TcxCustomTextEdit::InnerEditWindowProc(TMessage& Message) {
  // The editor decides about selecting on focus itself and does not pass the message on to the
  // inherited handler.
  if (Message.Msg == WM_SETFOCUS) {
    if (InnerTextEdit() && InnerTextEdit()->ReadAutoSelect()) SelectWholeText();
    return;
  }
  TcxCustomEdit::InnerEditWindowProc(Message);
}

void TcxCustomTextEdit::UnhookInnerEditWindowProc() {
  TcxCustomEdit::UnhookInnerEditWindowProc();
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  if (!e || !e->HandleAllocated()) return;
  // The hooked procedure kept WM_SETFOCUS to itself, so the inner edit is sent it again once
  // unhooked. AutoSelect is off meanwhile, so that this late message does not select the text
  // anew.
  const bool was = e->AutoSelect();
  e->SetAutoSelect(false);
  TScopeExit restore([e, was] { e->SetAutoSelect(was); });
  SendMessage(e->Handle(), WM_SETFOCUS, 0, 0);
}

void TcxCustomTextEdit::StartInPlaceEditing(TcxCustomEditData*& AEditData) {
  TcxCustomEdit::StartInPlaceEditing(AEditData);
  if (!HandleAllocated()) return;
  // ApplyPropertiesChange turns the inner edit's own AutoSelect off for an in-place editor, so the
  // selection is made here.
  SetSelStart(0);
  if (ActiveProperties()->AutoSelect()) SelectWholeText();
}

void TcxCustomTextEdit::ClipboardCopy() {
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  if (s == tesFixedList || s == tesNoEdit) SelectWholeText();
  if (SelLength() != 0 && InnerTextEdit()) InnerTextEdit()->CopyToClipboard();
}

void TcxCustomTextEdit::ClipboardCut() {
  if (SelLength() == 0) return;
  String text;
  int cursor = 0;
  if (UserChangeMode()) {
    // With an empty insertion the call serves as a check of limits and permission; the inner edit
    // then copies and removes the selection itself.
    if (PrepareTextInsertion(String(), text, cursor)) InnerEdit()->CallDefWndProc(WM_CUT, 0, 0);
    return;
  }
  // The copy has to come first, because ReplaceSelection removes the text it is taken from.
  if (InnerTextEdit()) InnerTextEdit()->CopyToClipboard();
  ReplaceSelection(String());
}

void TcxCustomTextEdit::ClipboardPaste() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  const String clip = Clipboard()->AsText();
  if (!UserChangeMode()) return ReplaceSelection(clip);
  String text;
  int cursor = 0;
  if (!PrepareTextInsertion(clip, text, cursor)) return;
  // The prepared text already keeps the limits: it goes in as typed text would.
  ApplyDisplayValue(text);
  SetSelStart(cursor);
  SetSelLength(0);
}

bool TcxCustomTextEdit::IsInnerEditShown() {
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  if ((s != tesEdit && s != tesEditList) || InnerEditMissing() || IsInDesigner()) return false;
  // Text that is not left-aligned is painted by the editor until it becomes active; only then does
  // the inner edit take over.
  return ActiveProperties()->Alignment()->Horz() == taLeftJustify || IsActiveControl();
}

void TcxCustomTextEdit::CalculateHostedClip(const TRect& R, TControl* AControl, TcxHostedControlClip& Clip) {
  if (IsInnerEditShown()) return TcxCustomEdit::CalculateHostedClip(R, AControl, Clip);
  Clip.Empty = false;
  Clip.Rect = TRect();
}

void TcxCustomTextEdit::PlaceInnerEdit() {
  TcxCustomInnerTextEdit* e = InnerTextEditControl();
  // Setting bounds and aligning controls can lead back here, so a nested call returns at once.
  if (!e || PlacingInnerEdit) return;
  TRestore<bool> placing(PlacingInnerEdit, true);
  const int h = InnerEditLineHeight();
  const TRect r = ViewInfo()->ContentRect;
  const TcxEditContentParameters& c = CachedContentParameters();
  int y = r.Top + c.OffsetTop;
  switch (ActiveProperties()->Alignment()->Vert()) {
    case taBottomJustify: y = r.Bottom - h - c.OffsetBottom; break;
    case taVCenter: y = r.Top + c.OffsetTop + (r.Height() - h - c.OffsetTop - c.OffsetBottom) / 2; break;
    default: break;
  }
  // When the line is taller than the room, its top stays visible and the bottom is cut.
  y = std::max(y, r.Top + c.OffsetTop);
  const TRect want = Rect(r.Left + c.OffsetLeft, y, r.Right - c.OffsetRight + 1, y + h);
  // Unchanged bounds are not set again, which spares needless moving and repainting.
  if (e->BoundsRect() != want) e->SetBounds(want.Left, want.Top, want.Width(), want.Height());
  TRect align = r;
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  if (InPlace()) {
    align.Top += 1;
    align.Bottom -= 1;
  } else if (IsThemed() && (s == tesEdit || s == tesEditList)) {
    align.Right -= 1;
    align.Bottom -= 1;
  }
  AlignControls(e, align);
}

void TcxCustomTextEdit::ApplyPropertiesChange(TObject* Sender) {
  TcxCustomTextEditProperties* p = TextProperties();
  IcxInnerTextEdit* inner = InnerTextEdit();
  if (inner) inner->WriteAlignment(p->Alignment()->Horz());
  // Properties may report a change before InitializeEdit has created the lookup data, hence the
  // second test.
  if (p->HasLookupData() && FLookupData) {
    FLookupData->ItemsChanged();
    if (!LookupRematchLocked) FLookupData->TextChanged();
  }
  if (!InnerEditMissing() && !IsInnerEditShown()) DisplayUpdated();
  // Everything below, the inherited step included, is done only when there is an inner text edit.
  if (!inner) return;
  SetImeMode(p->ImeMode());
  SetImeName(p->ImeName());
  inner->WriteAlignment(p->Alignment()->Horz());
  inner->WriteAutoSelect(p->AutoSelect() && !InPlace());
  inner->WriteCharCase(p->CharCase());
  inner->WriteEchoMode(p->EchoMode() == eemPassword);
  inner->WriteHideSelection(p->HideSelection());
  inner->WriteImeMode(p->ImeMode());
  inner->WriteImeName(p->ImeName());
  inner->WriteMaxLength(p->MaxLength());
  inner->WriteOEMConvert(p->OEMConvert());
  inner->WritePasswordChar(p->PasswordChar());
  CheckValueRangeAfterChange();
  // Done after the inner edit has its new limits, so the shown text is judged by the current
  // properties. While a post is running the display is left alone.
  if (!Posting()) RevalidateDisplayValue();
  DisplayUpdated();
  TcxCustomEdit::ApplyPropertiesChange(Sender);
  if (TcxCustomInnerTextEdit* e = InnerTextEditControl()) e->Invalidate();
}

bool TcxCustomTextEdit::UpdateAppearanceAt(TPoint P, TcxMouseButtonCode Button, TShiftState Shift, bool Recalculate) {
  if (!HandleAllocated() || ComponentState().Contains(csDestroying)) return false;
  const bool changed = TcxCustomEdit::UpdateAppearanceAt(P, Button, Shift, Recalculate);
  if (changed) UpdateInnerEditAppearance();
  // Buffering is used while the editor paints the text itself. It is set on each call, since
  // activation can show or hide the inner edit.
  SetDoubleBuffered(!IsInnerEditShown());
  return changed;
}
