// The inner text edit: forwarding to its editor, the companion's interfaces, key and
// clipboard messages, echo mode and alignment.
#include "editors/cxInnerTextEdit.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "editors/cxEditRepository.h"
#include "editors/cxObjectLinks.h"
#include "editors/cxTextEdit.h"
#include "gui/Window.h"

KELM_PUBLISH(TcxCustomInnerTextEditHelper) {}
KELM_PUBLISH(TcxCustomInnerTextEdit) {}

// ================================================================ the companion

TcxCustomInnerTextEditHelper::TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit)
    : TcxInterfacedPersistent(nullptr), Edit(AEdit) {}

TWinControl* TcxCustomInnerTextEditHelper::HostedControl() { return Edit; }
TcxContainer* TcxCustomInnerTextEditHelper::HostingContainer() { return Edit->Container(); }

// The class-qualified call runs the platform handler directly. A virtual call would go through the
// inner edit's own DefaultHandler, which offers the message to the editor's HostedDefaultHandler
// before the platform sees it.
LRESULT TcxCustomInnerTextEditHelper::CallDefWndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  Edit->TCustomEdit::DefaultHandler(m);
  return m.Result;
}

// The model's text (kept in step with the window text by every change).
Variant TcxCustomInnerTextEditHelper::GetEditValue() { return Edit->ModelText(); }
void TcxCustomInnerTextEditHelper::ReadEditText(String& Text) { Text = Edit->ModelText(); }
TNotifyEvent TcxCustomInnerTextEditHelper::GetOnChange() { return Edit->OnChange; }
bool TcxCustomInnerTextEditHelper::GetReadOnly() { return Edit->ReadOnly(); }

// The lock is a count, so locks may nest: after lock, lock, unlock the count is 1 and
// TcxCustomInnerTextEdit::SetBounds still ignores changes. An unlock at 0 is ignored, which keeps
// the count from going negative and cancelling a later lock.
void TcxCustomInnerTextEditHelper::LockBounds(bool Lock) {
  if (Lock) ++Edit->BoundsLockCount;
  else if (Edit->BoundsLockCount > 0) --Edit->BoundsLockCount;
}

// Switches AutoSelect off around the focus change so that taking the focus does not select the
// text. The scope guard puts the old setting back on every way out, also when the edit cannot take
// the focus.
void TcxCustomInnerTextEditHelper::SafelySetFocus() {
  const bool was = Edit->AutoSelect();
  Edit->SetAutoSelect(false);
  TScopeExit restore([this, was] { Edit->SetAutoSelect(was); });
  if (Edit->CanFocus()) Edit->SetFocus();
}

void TcxCustomInnerTextEditHelper::SetEditValue(const Variant& Value) {
  const String text = VarToStr(Value);
  // The model holds the window's text: compared there, without a round of text messages.
  if (Edit->ModelText() == text) return;
  // Read before the messages go out, because the handlers they reach run other code before the
  // flag is used.
  const bool designing = Edit->ComponentState().Contains(csDesigning);
  // The pointer refers to the local text, which lives until this method returns, long enough for
  // the synchronous call. CM_TEXTCHANGED follows because the control must hear of the change after
  // the window has the new text.
  Edit->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  Edit->Perform(CM_TEXTCHANGED);
  // Raised by hand at design time; at run time this method does not call OnChange itself.
  if (designing && Edit->OnChange) Edit->OnChange(Edit);
}

void TcxCustomInnerTextEditHelper::SetParent(TWinControl* Value) { Edit->SetParent(Value); }
void TcxCustomInnerTextEditHelper::SetOnChange(const TNotifyEvent& Value) { Edit->OnChange = Value; }
void TcxCustomInnerTextEditHelper::SetReadOnly(bool Value) { Edit->SetReadOnly(Value); }

void TcxCustomInnerTextEditHelper::ClearSelection() { Edit->TCustomEdit::ClearSelection(); }
void TcxCustomInnerTextEditHelper::CopyToClipboard() { Edit->CopyToClipboard(); }
TAlignment TcxCustomInnerTextEditHelper::ReadAlignment() { return Edit->Alignment(); }
bool TcxCustomInnerTextEditHelper::ReadAutoSelect() { return Edit->AutoSelect(); }
TEditCharCase TcxCustomInnerTextEditHelper::ReadCharCase() { return Edit->CharCase(); }
bool TcxCustomInnerTextEditHelper::ReadEchoMode() { return Edit->EchoPassword(); }
bool TcxCustomInnerTextEditHelper::ReadHideSelection() { return Edit->HideSelection(); }
// Gives the low byte of a double-byte IME character while both of its WM_CHAR messages are still
// to come (state 2), and 0 otherwise.
Char TcxCustomInnerTextEditHelper::ReadPendingImeByte() {
  return Edit->ImeCharState() == 2 ? Char(Edit->ImeLowByte()) : Char(0);
}
TImeMode TcxCustomInnerTextEditHelper::ReadImeMode() { return Edit->ImeMode(); }
String TcxCustomInnerTextEditHelper::ReadImeName() { return Edit->ImeName(); }
bool TcxCustomInnerTextEditHelper::ReadKeyHandled() { return Edit->KeyHandled; }
int TcxCustomInnerTextEditHelper::ReadMaxLength() { return Edit->MaxLength(); }
bool TcxCustomInnerTextEditHelper::ReadOEMConvert() { return Edit->OEMConvert(); }
TNotifyEvent TcxCustomInnerTextEditHelper::ReadSelChangeEvent() { return Edit->OnSelChange; }
Char TcxCustomInnerTextEditHelper::ReadPasswordChar() { return Edit->EchoChar(); }
// While an IME character is being delivered, the selection reads answer from the copy that
// ImeCharMessage took, not from the window, whose caret may move between the character's messages.
int TcxCustomInnerTextEditHelper::ReadSelLength() {
  return Edit->ImeCharState() > 0 ? SavedSelLength : Edit->SelLength();
}
int TcxCustomInnerTextEditHelper::ReadSelStart() { return Edit->ImeCharState() > 0 ? SavedSelStart : Edit->SelStart(); }
String TcxCustomInnerTextEditHelper::ReadSelText() { return Edit->SelText(); }
void TcxCustomInnerTextEditHelper::SelectAll() {
  if (Edit->HandleAllocated()) Edit->SelectAll();
}
// Goes through StoreAlignment rather than the platform setter, so that the editor's rule for left
// alignment while editing is applied.
void TcxCustomInnerTextEditHelper::WriteAlignment(TAlignment Value) { Edit->StoreAlignment(Value); }
void TcxCustomInnerTextEditHelper::WriteAutoSelect(bool Value) { Edit->SetAutoSelect(Value); }
void TcxCustomInnerTextEditHelper::WriteCharCase(TEditCharCase Value) { Edit->SetCharCase(Value); }
void TcxCustomInnerTextEditHelper::WriteEchoMode(bool Value) { Edit->StoreEchoPassword(Value); }
void TcxCustomInnerTextEditHelper::WriteHideSelection(bool Value) { Edit->SetHideSelection(Value); }
void TcxCustomInnerTextEditHelper::WriteKeyHandled(bool Value) { Edit->KeyHandled = Value; }
void TcxCustomInnerTextEditHelper::WriteImeMode(TImeMode Value) { Edit->SetImeMode(Value); }
void TcxCustomInnerTextEditHelper::WriteImeName(const String& Value) { Edit->SetImeName(Value); }
void TcxCustomInnerTextEditHelper::WriteMaxLength(int Value) { Edit->SetMaxLength(Value); }
void TcxCustomInnerTextEditHelper::WriteOEMConvert(bool Value) { Edit->SetOEMConvert(Value); }
void TcxCustomInnerTextEditHelper::WriteSelChangeEvent(const TNotifyEvent& Value) { Edit->OnSelChange = Value; }
void TcxCustomInnerTextEditHelper::WritePasswordChar(Char Value) { Edit->StoreEchoChar(Value); }
// Without a window the value is dropped, not kept for later. During an IME character it goes to
// the saved copy, which CharMessage writes to the window at the end of the character if a
// completion is shown.
void TcxCustomInnerTextEditHelper::WriteSelLength(int Value) {
  if (!Edit->HandleAllocated()) return;
  if (Edit->ImeCharState() > 0) SavedSelLength = Value;
  else Edit->SetSelLength(Value);
}
void TcxCustomInnerTextEditHelper::WriteSelStart(int Value) {
  if (!Edit->HandleAllocated()) return;
  if (Edit->ImeCharState() > 0) SavedSelStart = Value;
  else Edit->SetSelStart(Value);
}
void TcxCustomInnerTextEditHelper::WriteSelText(const String& Value) { Edit->SetSelText(Value); }

// ================================================================ the inner edit

TcxCustomInnerTextEdit::TcxCustomInnerTextEdit(TComponent* AOwner)
    : TCustomEdit(AOwner), FContainer(dynamic_cast<TcxCustomTextEdit*>(AOwner)) {
  // The companion gets a plain pointer back to this edit and is owned here, so it never outlives
  // the edit it forwards to.
  FCompanion = std::make_unique<TcxCustomInnerTextEditHelper>(this);
  SetControlStyle(ControlStyle() + csDoubleClicks);
  SetBorderStyle(bsNone);
  SetAutoSize(false);
  SetParentColor(true);
  SetParentFont(false);
  FAlignment = taLeftJustify;
  KeyHandled = false;
  FEchoPassword = false;
  // The echo state is off at this point, so this sets the platform's password character to 0.
  UpdateEchoMode();
  // Up to this line SetBounds returns at once, so the setters above cannot move or size the
  // control through it.
  FCreating = false;
}

// The companion goes first, while the edit it points to is still whole; the base destructor runs
// after this body.
TcxCustomInnerTextEdit::~TcxCustomInnerTextEdit() { FCompanion.reset(); }


void TcxCustomInnerTextEdit::StoreAlignment(TAlignment Value) {
  // The left-alignment rule is applied before the comparison. If the editor wants left alignment
  // while editing and the edit is already left-aligned, a request for centring ends here and the
  // window is not recreated.
  TcxCustomTextEdit* c = Container();
  if (c && c->ActiveProperties()->UseLeftAlignmentOnEditing()) Value = taLeftJustify;
  if (FAlignment == Value) return;
  // Must be stored before SetAlignment is called: the recreated window takes its style from
  // FAlignment in CreateParams.
  FAlignment = Value;
  SetAlignment(Value);  // the platform edit recreates its window for the new style
}

void TcxCustomInnerTextEdit::StoreEchoPassword(bool Value) {
  if (FEchoPassword == Value) return;
  FEchoPassword = Value;
  UpdateEchoMode();
}

// The character is remembered even while echo is off. The platform edit hears of it only when echo
// is on; otherwise the next StoreEchoPassword(true) applies it.
void TcxCustomInnerTextEdit::StoreEchoChar(Char Value) {
  if (FEchoChar == Value) return;
  FEchoChar = Value;
  if (FEchoPassword) UpdateEchoMode();
}

// Derives the platform's password character from the two echo fields, so it must run after a
// change to either. Echo off gives 0, which shows plain text; echo on gives FEchoChar, or '*' when
// FEchoChar is 0.
void TcxCustomInnerTextEdit::UpdateEchoMode() {
  SetPasswordChar(!FEchoPassword ? Char(0) : FEchoChar ? FEchoChar : Char(U'*'));
}

// The low word is the left margin, the high word the right: 0 and 1 pixels. The margins belong to
// the window, so they are set again after each window creation and each WM_SIZE.
void TcxCustomInnerTextEdit::AdjustMargins() {
  if (HandleAllocated()) Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MakeLParam(0, 1));
}

void TcxCustomInnerTextEdit::MouseLeave(TControl*) {
  if (TcxCustomTextEdit* c = Container()) c->UpdateViewAtCursor(true);
}

void TcxCustomInnerTextEdit::CreateParams(TCreateParams& Params) {
  // The base fills in its styles first; the lines below then overrule them.
  TCustomEdit::CreateParams(Params);
  // ES_LEFT has the value 0, so left alignment comes from clearing the other two bits. Without the
  // clearing, a base style of ES_CENTER combined with ES_RIGHT would set both.
  Params.Style &= ~(ES_LEFT | ES_RIGHT | ES_CENTER);
  Params.Style |= FAlignment == taRightJustify ? ES_RIGHT : FAlignment == taCenter ? ES_CENTER : ES_LEFT;
  Params.Style &= ~(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME);
  // Lets typing continue beyond the visible width by scrolling; without it the platform edit stops
  // accepting text at the edge.
  Params.Style |= ES_AUTOHSCROLL;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TcxCustomInnerTextEdit::CreateWnd() {
  if (TcxCustomTextEdit* c = Container()) c->ResetHostedControlClip();
  TCustomEdit::CreateWnd();
  // Has to follow the base call, since AdjustMargins does nothing while there is no window.
  AdjustMargins();
}

void TcxCustomInnerTextEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A change that arrives under the lock is dropped, not postponed: whoever unlocks has to set the
  // bounds again if they still matter.
  if (FCreating || BoundsLockCount > 0) return;
  TcxCustomTextEdit* c = Container();
  // The editor's own aligning is held off while its child moves, and the guard releases it even if
  // the base call throws.
  if (c) c->LockAlignControls(true);
  TScopeExit unlock([c] {
    if (c) c->LockAlignControls(false);
  });
  TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TcxCustomInnerTextEdit::WndProc(TMessage& Message) {
  TcxCustomTextEdit* c = Container();
  // The editor sees the message before the edit does, and a true answer ends its handling here.
  if (c && c->HostedKeyMessage(Message)) return;
  // With automatic dragging, a left press or double click starts a drag of the whole editor. The
  // platform edit never sees that press, so it neither moves the caret nor starts a selection.
  if (c && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && c->DragMode() == dmAutomatic &&
      !c->IsInDesigner()) {
    c->BeginDrag(false);
    return;
  }
  TCustomEdit::WndProc(Message);
}

// Last stop for messages no handler has used up: the editor may still take one before the window's
// own procedure gets it. The companion's CallDefWndProc and ImeCharMessage go round this step.
void TcxCustomInnerTextEdit::DefaultHandler(TMessage& Message) {
  TcxCustomTextEdit* c = Container();
  if (c && c->HostedDefaultHandler(Message)) return;
  TCustomEdit::DefaultHandler(Message);
}

// Inside an editor the answer is the editor's alone; the edit's own state counts only when it has
// no editor.
bool TcxCustomInnerTextEdit::CanFocus() const {
  TcxCustomTextEdit* c = Container();
  return c ? c->CanFocusNow() : TCustomEdit::CanFocus();
}

// The platform edit gets the action first, so its own editing actions win; what it declines goes
// to the editor's data binding. UpdateAction keeps the same order, so the part that enables an
// action is also asked first to run it.
bool TcxCustomInnerTextEdit::ExecuteAction(TBasicAction* Action) {
  if (TCustomEdit::ExecuteAction(Action)) return true;
  TcxCustomTextEdit* c = Container();
  return c && c->DataBinding()->HandleActionExecute(Action);
}

bool TcxCustomInnerTextEdit::UpdateAction(TBasicAction* Action) {
  if (TCustomEdit::UpdateAction(Action)) return true;
  TcxCustomTextEdit* c = Container();
  return c && c->DataBinding()->HandleActionUpdate(Action);
}

void TcxCustomInnerTextEdit::Click() {
  // A click handler may destroy this edit. The link notices that, and after the base call no
  // member, Container() included, may be read until Alive() has been checked. The other mouse
  // methods follow the same pattern.
  TcxObjectLinkScope link(this);
  TCustomEdit::Click();
  if (link.Alive())
    if (TcxCustomTextEdit* c = Container()) c->InnerClick();
}

void TcxCustomInnerTextEdit::DblClick() {
  TcxObjectLinkScope link(this);
  TCustomEdit::DblClick();
  if (link.Alive())
    if (TcxCustomTextEdit* c = Container()) c->InnerDblClick();
}

// Adds the edit's position to reach the editor's coordinates: X = 5 in an edit whose Left is 3
// becomes 8. Without an editor Accept is left as it came in.
void TcxCustomInnerTextEdit::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  if (TcxCustomTextEdit* c = Container()) static_cast<TControl*>(c)->DragOver(Source, X + Left(), Y + Top(), State, Accept);
}

void TcxCustomInnerTextEdit::DragDrop(TObject* Source, int X, int Y) {
  if (TcxCustomTextEdit* c = Container()) c->DragDrop(Source, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::MouseDown(Button, Shift, X, Y);
  TcxCustomTextEdit* c = link.Alive() ? Container() : nullptr;
  if (!c) return;
  // HostedMouseDown is true just for the length of this call, which lets the editor tell a press
  // passed on by its inner edit from a direct one.
  TRestore<bool> hosted(c->HostedMouseDown, true);
  c->InnerMouseDown(Button, Shift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseMove(TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::MouseMove(Shift, X, Y);
  if (link.Alive())
    if (TcxCustomTextEdit* c = Container()) c->InnerMouseMove(Shift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::MouseUp(Button, Shift, X, Y);
  if (link.Alive())
    if (TcxCustomTextEdit* c = Container()) c->InnerMouseUp(Button, Shift, X + Left(), Y + Top());
}

// ---------------------------------------------------------------- keys

void TcxCustomInnerTextEdit::KeyDown(Word& Key, TShiftState Shift) {
  KeyHandled = false;
  TcxObjectLinkScope link(this);
  // The editor handles the key before the platform edit and may set Key to 0 to use it up. That is
  // recorded in KeyHandled, which the message methods read after dispatching.
  if (TcxCustomTextEdit* c = Container()) c->InnerKeyDown(Key, Shift);
  if (!link.Alive()) return;
  if (Key == 0) KeyHandled = true;
  else TCustomEdit::KeyDown(Key, Shift);
}

void TcxCustomInnerTextEdit::KeyUp(Word& Key, TShiftState Shift) {
  KeyHandled = false;
  // Tab is cancelled before the editor is called, so InnerKeyUp receives 0 for it and the platform
  // edit does not see it.
  if (Key == VK_TAB) Key = 0;
  TcxObjectLinkScope link(this);
  if (TcxCustomTextEdit* c = Container()) c->InnerKeyUp(Key, Shift);
  if (!link.Alive()) return;
  if (Key == 0) KeyHandled = true;
  else TCustomEdit::KeyUp(Key, Shift);
}

void TcxCustomInnerTextEdit::KeyPress(Char& Key) {
  KeyHandled = false;
  // Unlike in KeyUp, a cancelled Tab does not reach the editor at all, because InnerKeyPress is
  // called only for a non-zero key.
  if (Key == U'\t') Key = 0;
  TcxObjectLinkScope link(this);
  TcxCustomTextEdit* c = Container();
  if (c && Key != 0) c->InnerKeyPress(Key);
  if (!link.Alive()) return;
  // A single-line platform edit beeps on Enter and Esc, so they are swallowed in place, after a
  // key has closed the popup, and for Enter when BeepOnEnter is off. Esc in a stand-alone editor
  // with no popup just closed passes through.
  if (c && (Key == U'\r' || Key == 27) &&
      (c->InPlace() || c->PopupClosedByKey || (Key == U'\r' && !c->BeepOnEnter))) {
    Key = 0;
    // Cleared here so that one closing of the popup swallows one key and not the next.
    c->PopupClosedByKey = false;
  }
  if (Key == 0) KeyHandled = true;
  else TCustomEdit::KeyPress(Key);
}

void TcxCustomInnerTextEdit::SaveState(TcxCustomInnerTextEditPrevState& State) {
  State.TextSaved = true;
  State.Text = Text();
  State.SelStart = SelStart();
  State.SelLength = SelLength();
}

bool TcxCustomInnerTextEdit::StateChanged(const TcxCustomInnerTextEditPrevState& State) {
  // Without a window there is nothing to compare, and the key counts as having had an effect.
  // KeyDownMessage then does not offer it to the host.
  if (!HandleAllocated()) return true;
  if (SelStart() != State.SelStart || SelLength() != State.SelLength) return true;
  return State.TextSaved && AnsiCompareText(Text(), State.Text) != 0;
}

// ---------------------------------------------------------------- messages

void TcxCustomInnerTextEdit::Dispatch(TMessage& Message) {
  // Messages with special treatment are taken here; the rest go to the platform edit. Clipboard
  // messages are turned into editor operations, while key and focus messages are wrapped with work
  // before and after the base dispatch.
  switch (Message.Msg) {
    case WM_CHAR: return CharMessage(Message);
    case WM_KEYDOWN: return KeyDownMessage(Message);
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR: return ClipboardMessage(Message);
    // A non-zero result tells Windows that the background is already erased, which avoids a flash
    // before the text is painted.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT: Message.Result = 0; return;
    case WM_GETDLGCODE: return GetDlgCodeMessage(Message);
    case WM_IME_CHAR: return ImeCharMessage(Message);
    case WM_IME_COMPOSITION:
      // Composition goes ahead only if the editor agrees to start editing; otherwise the message
      // is dropped and the text stays as it is.
      if (TcxCustomTextEdit* c = Container(); !c || c->RequestEditing()) TCustomEdit::Dispatch(Message);
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return FocusMessage(Message);
    case WM_SIZE:
      TCustomEdit::Dispatch(Message);
      AdjustMargins();
      return;
    case EM_SETSEL: {
      TcxObjectLinkScope link(this);
      TCustomEdit::Dispatch(Message);
      // Raised after the base has applied the new selection, so a handler that reads it gets the
      // new values.
      if (link.Alive() && OnSelChange) OnSelChange(this);
      return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TCustomEdit::Dispatch(Message);
      auto* control = reinterpret_cast<TControl*>(Message.LParam);
      // A null LParam means that the mouse entered or left this control itself rather than a
      // child.
      if (!control) control = this;
      if (Message.Msg == CM_MOUSEENTER) MouseEnter(control);
      else MouseLeave(control);
      return;
    }
    default: TCustomEdit::Dispatch(Message);
  }
}

void TcxCustomInnerTextEdit::CharMessage(TMessage& M) {
  TcxCustomInnerTextEditPrevState state;
  // Taken before the dispatch so that the end of the method can tell whether the character changed
  // the text or the selection.
  SaveState(state);
  KeyHandled = false;
  TcxObjectLinkScope link(this);
  TCustomEdit::Dispatch(M);
  if (!link.Alive()) return;
  TcxCustomTextEdit* c = Container();
  // Counts off the WM_CHAR messages of an IME character. For a double-byte one the state goes from
  // 2 to 1 on the first and to 0 on the second, and only then is the saved selection put back.
  if (FImeCharState > 0 && --FImeCharState == 0 && c && c->CompletionShown()) {
    // The start goes first, because setting it collapses the selection and would undo a length set
    // earlier.
    SetSelStart(FCompanion->SavedSelStart);
    SetSelLength(FCompanion->SavedSelLength);
  }
  if (!c) return;
  c->LookupRematchLocked = false;
  // A character that the platform edit itself applied makes the shown completion stale. If
  // KeyHandled is set, the editor has dealt with the key and its completion state stands.
  if (!KeyHandled && StateChanged(state)) c->SetCompletionShown(false);
}

void TcxCustomInnerTextEdit::KeyDownMessage(TMessage& M) {
  TcxCustomTextEdit* c = Container();
  const Word key = static_cast<Word>(M.WParam);
  // While the popup is open, the keys it wants go straight to the list's window and the edit never
  // sees them. They are used up even if the list has no window yet.
  if (c && c->IsPopupOpen() && c->TextProperties()->ForwardsToPopupList(key, KeyboardShiftState())) {
    if (TWinControl* list = c->LookupData() ? c->LookupData()->GetListControl() : nullptr)
      if (list->HandleAllocated()) SendMessage(list->Handle(), WM_KEYDOWN, M.WParam, M.LParam);
    return;
  }
  TcxCustomInnerTextEditPrevState state;
  SaveState(state);
  KeyHandled = false;
  TcxObjectLinkScope link(this);
  TCustomEdit::Dispatch(M);
  // Only a key that nothing used reaches the host: with the caret at the end of the text, Right
  // leaves selection and text as they were, so the host may act on it.
  if (!link.Alive() || !c || KeyHandled || StateChanged(state)) return;
  Word k = key;
  if (k != 0 && c->OnHostKey) c->OnHostKey(c, k, KeyboardShiftState());
}

void TcxCustomInnerTextEdit::ClipboardMessage(TMessage& M) {
  TcxCustomTextEdit* c = Container();
  if (!c) return TCustomEdit::Dispatch(M);
  // Cut on read-only text still copies. The change mode is set for the length of the operation,
  // marking it as the user's change, and the guard restores the previous value.
  if (M.Msg == WM_CUT) {
    const bool was = c->UserChangeMode();
    c->SetUserChangeMode(true);
    TScopeExit restore([c, was] { c->SetUserChangeMode(was); });
    if (ReadOnly()) c->ClipboardCopy();
    else c->ClipboardCut();
    return;
  }
  // Past this point the message is a paste or a clear; both would change the text, so read-only
  // drops them.
  if (ReadOnly()) return;
  const bool was = c->UserChangeMode();
  c->SetUserChangeMode(true);
  TScopeExit restore([c, was] { c->SetUserChangeMode(was); });
  if (M.Msg == WM_PASTE) c->ClipboardPaste();
  else c->DeleteSelection();
}

void TcxCustomInnerTextEdit::GetDlgCodeMessage(TMessage& M) {
  TCustomEdit::Dispatch(M);
  M.Result |= DLGC_WANTCHARS;
  // GetKeyState is negative while the key is down. Plain Tab is therefore requested for the edit,
  // whereas Ctrl+Tab is left to the dialog's navigation unless the next test asks for all keys.
  if (GetKeyState(VK_CONTROL) >= 0) M.Result |= DLGC_WANTTAB;
  TcxCustomTextEdit* c = Container();
  if (c && (c->InPlace() || c->IsPopupOpen())) M.Result |= DLGC_WANTALLKEYS;
}

void TcxCustomInnerTextEdit::ImeCharMessage(TMessage& M) {
  const WPARAM ch = M.WParam;
  // A non-zero high byte means a double-byte character: 0x8140 gives state 2 and low byte 0x40.
  // The state is the number of WM_CHAR messages CharMessage has still to count off.
  if (ch & 0xFF00) {
    FImeCharState = 2;
    FImeLowByte = static_cast<Byte>(ch & 0xFF);
  } else {
    FImeCharState = 1;
  }
  // Saved before the default handling, which is what produces the WM_CHAR messages that can move
  // the caret.
  FCompanion->SavedSelStart = SelStart();
  FCompanion->SavedSelLength = SelLength();
  TCustomEdit::DefaultHandler(M);
}

void TcxCustomInnerTextEdit::FocusMessage(TMessage& M) {
  TcxObjectLinkScope link(this);
  TCustomEdit::Dispatch(M);
  // The focus handlers may have destroyed the edit or begun to; in either case the editor must not
  // be called.
  if (!link.Alive() || ComponentState().Contains(csDestroying)) return;
  TcxCustomTextEdit* c = Container();
  if (!c) return;
  // For WM_SETFOCUS, WParam is the window that lost the focus. If that is the editor's own window,
  // the focus stayed within the editor and there is no change to report.
  if (M.Msg == WM_SETFOCUS && c->HandleAllocated() && static_cast<HWND>(M.WParam) == c->Handle()) return;
  c->HandleFocusChangeFromHosted();
}
