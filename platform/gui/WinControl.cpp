// TWinControl (children, tab order, focus, keys, the non-client frame, alignment, painting),
// TCustomControl, TGraphicControl and TControlCanvas.
#include "gui/WinControl.h"
#include "gui/MessageHooks.h"
#include "gui/WinUser.h"

#include "gui/Application.h"
#include "gui/CanvasPaint_p.h"
#include "gui/Forms.h"
#include "gui/QtBridge_p.h"
#include "gui/QtGlue_p.h"
#include "gui/ToolkitLife_p.h"
#include "gui/Screen.h"
#include "gui/SizeMoveLoop_p.h"
#include "gui/WinScroll.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <QtGui/QRegion>

#include <algorithm>

namespace {

// While a Qt event is translated for a control that embeds a native Qt widget, the default
// handler of its messages lets Qt deliver the event on to that widget.
struct TNativePass {
  // Null outside a BeginNativePass and EndNativePass pair, so the comparison in DefaultHandler
  // then matches no control.
  TWinControl* Control = nullptr;
  // Set by DefaultHandler when an input message gets that far. A handler that takes the message
  // leaves it false, and the event is then not meant for the embedded widget.
  bool Passed = false;
};
TNativePass gNativePass;

// Limits the mark in DefaultHandler to the mouse and key ranges: a paint or size message that
// comes up during the same event must not count as input passed on.
bool IsInputMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST);
}

// A parentless popup never takes the activation from the window it serves.
void MakeInactivePopup(QWidget* W, DWORD ExStyle) {
  // Qt::Widget is zero, so it adds no flag when the popup is not topmost. Qt hides a visible
  // widget when its window flags change, so whoever calls this on a shown popup has to show it
  // again.
  W->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                    ((ExStyle & WS_EX_TOPMOST) ? Qt::WindowStaysOnTopHint : Qt::Widget));
  W->setAttribute(Qt::WA_ShowWithoutActivating);
}

// The part of the non-client frame that lies outside the widget (drawn by the window system),
// given the whole frame and the part the widget paints itself.
TRect OutsideFrame(const TRect& NC, const TRect& Inside) {
  // Each side is worked out alone: a frame of 3 pixels on the left, of which the widget paints 2,
  // leaves 1 outside.
  return {NC.Left - Inside.Left, NC.Top - Inside.Top, NC.Right - Inside.Right, NC.Bottom - Inside.Bottom};
}

}  // namespace

namespace gui_glue {
// There is one slot for the whole program, so a second pass begun before the first has ended
// replaces it.
void BeginNativePass(TWinControl* Control) { gNativePass = {Control, false}; }
bool EndNativePass() {
  bool p = gNativePass.Passed;
  gNativePass = {};
  return p;
}
}  // namespace gui_glue

// ================================================================ construction

KELM_PUBLISH(TWinControl) {}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  FBrush = std::make_unique<TBrush>();
  FBrush->SetColor(Color());
  // The handle exists from construction on, while FHandleCreated stays false until CreateHandle
  // has run. Code that must not bring the window into being reads FHandle directly instead of
  // calling Handle().
  FHandle = gui_glue::RegisterControlWindow(this);
  FWidget = new TControlWidget(this);
}

// The order matters: focus is given up while the parent chain still leads to the form, the
// children go next, and then the control leaves its parent. The handle is unregistered after that,
// because the steps before it may still send messages or compare handles.
TWinControl::~TWinControl() {
  Destroying();
  // The window's handlers are gone by now: only the hooks hear that it is destroyed.
  if (FHandleCreated) NotifySentMessageHooks(FHandle, WM_DESTROY, 0, 0);
  gui_glue::ControlDestroyed(this);
  if (TCustomForm* f = GetParentForm(this); f && f != this) f->DefocusControl(this, true);
  if (::GetFocus() == FHandle) gui_glue::ForgetFocus();
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    // The child is taken out of the list before it is deleted, so its own destructor finds no
    // parent and does not come back into this list. Working from the back also keeps the loop
    // right if a child's removal takes others with it.
    RemoveControl(c);
    delete c;
  }
  if (Parent()) Parent()->RemoveControl(this);
  gui_glue::UnregisterWindow(FHandle);
  if (FWidget) {
    // The widget can outlive the control when the toolkit has already gone and the delete is
    // skipped, so its pointer back to the control is cleared first.
    FWidget->Control = nullptr;
    if (!gui_glue::ToolkitGone()) delete FWidget;
    FWidget = nullptr;
  }
}


void TWinControl::SetParent(TWinControl* AParent) {
  TControl::SetParent(AParent);
  // Qt resets the window flags when a widget loses its parent, so a popup that already has its
  // window gets the flags of an inactive popup again.
  if (!AParent && FHandleCreated && (FStyle & WS_POPUP)) MakeInactivePopup(FWidget, FExStyle);
  ApplyGeometry();
}

HWND TWinControl::Handle() const {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() const {
  // Creation on first use counts as no visible change of the control, hence the cast: const
  // callers such as Handle() may trigger it.
  if (!FHandleCreated) const_cast<TWinControl*>(this)->CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = WindowText();
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // This replaces the child styles instead of adding to them, so WS_CHILD and WS_POPUP are not set
  // together here. WMNCCalcSizeDefault relies on that when it adds one pixel for WS_BORDER under
  // either style.
  if (!Parent()) P.Style = WS_POPUP;
  if (TabStop()) P.Style |= WS_TABSTOP;
  if (!Enabled()) P.Style |= WS_DISABLED;
  P.X = Left();
  P.Y = Top();
  P.Width = Width();
  P.Height = Height();
  // FHandle is read directly, since Parent()->Handle() would create the parent's window as a side
  // effect.
  P.WndParent = Parent() ? Parent()->FHandle : 0;
  P.WinClassName = ClassName();
}

void TWinControl::CreateHandle() {
  if (FHandleCreated) return;
  // Set before anything else runs: CreateParams, the messages below and CreateWnd may ask for
  // Handle(), which would otherwise start the creation again.
  FHandleCreated = true;
  TCreateParams p;
  CreateParams(p);
  // What lives on beyond a window (its scroll bars) adds its styles before the frame is
  // measured: CreateParams knows nothing of bars set while there was no window.
  Perform(WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&p));
  FStyle = p.Style;
  FExStyle = p.ExStyle;
  // Ordinary forms keep their own window flags. A parentless control that is no form, or a form
  // with WS_EX_NOACTIVATE, becomes a popup that does not take the activation.
  if (!Parent() && (FStyle & WS_POPUP) && (!dynamic_cast<TCustomForm*>(this) || (FExStyle & WS_EX_NOACTIVATE))) {
    MakeInactivePopup(FWidget, FExStyle);
  }
  FWidget->setEnabled(Enabled());
  // The styles must be stored by now, as the frame is measured from them. The geometry then needs
  // the measured frame, and CreateWnd and the alignment need the resulting client area.
  SendNCCalcSize();
  ApplyGeometry();
  CreateWnd();
  Realign();
}

// Hooks for derived controls. CreateWnd runs with styles, frame and geometry in place, before the
// children are aligned; RecreateWnd calls DestroyWnd while the window still counts as created, so
// Handle() may be used there.
void TWinControl::CreateWnd() {}
void TWinControl::DestroyWnd() {}

// The handle value and the Qt widget both survive. Only the creation steps run again, so that
// CreateParams can give new styles, and a handle kept elsewhere stays valid.
void TWinControl::RecreateWnd() {
  if (!FHandleCreated) return;
  DestroyWnd();
  FHandleCreated = false;
  CreateHandle();
  FrameChanged();
  Invalidate();
}

void TWinControl::SetWindowStyles(DWORD Style, DWORD ExStyle) {
  FStyle = Style;
  FExStyle = ExStyle;
  FrameChanged();
}

// ================================================================ children

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount()) ListIndexError(Index);
  return FControls[static_cast<std::size_t>(Index)];
}

// The control must already have left any earlier parent, since that parent's list is not touched
// here. CM_CONTROLLISTCHANGE goes out before the list changes and CM_CONTROLCHANGE once the
// control is in place; RemoveControl sends the two in the opposite order.
void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (auto* w = KindCast<TWinControl>(AControl)) {
    FTabList.push_back(w);
    w->FWidget->setParent(FWidget);
    w->ApplyGeometry();
    // Qt hides a widget when its parent changes, so its visibility has to be set again after
    // setParent.
    w->FWidget->setVisible(w->Visible());
  }
  // FParent is set by now, so the control can read the new parent's colour, font, hint and
  // reading-direction settings while it answers these messages.
  AControl->Perform(CM_PARENTCOLORCHANGED);
  AControl->Perform(CM_PARENTFONTCHANGED);
  AControl->Perform(CM_PARENTSHOWHINTCHANGED);
  AControl->Perform(CM_PARENTBIDIMODECHANGED);
  if (auto* w = KindCast<TWinControl>(AControl)) {
    w->Perform(CM_PARENTCTL3DCHANGED);
    w->UpdateShowing();
  }
  AControl->UpdateAnchorRules();
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  if (AControl->Visible()) AControl->Invalidate();
  AControl->RequestAlign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->Visible()) AControl->Invalidate();
  if (auto* w = KindCast<TWinControl>(AControl)) {
    // The form has to drop the control while it can still be reached through this parent;
    // afterwards nothing links the two.
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(w, true);
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    // A control under destruction deletes its widget itself. For the others the widget is
    // detached, so that it is not destroyed along with this parent's widget.
    if (w->FWidget && !w->ComponentState().Contains(csDestroying)) {
      w->FWidget->hide();
      w->FWidget->setParent(nullptr);
    }
    // Cleared directly, without the messages of UpdateShowing. When the control is later put into
    // a parent that shows, UpdateShowing then sees a change and does its full work.
    w->FShowing = false;
  }
  // Searched again, because the messages and the loss of focus above may run handlers that change
  // the list and leave the first iterator invalid.
  FControls.erase(std::find(FControls.begin(), FControls.end(), AControl));
  AControl->FParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (!ComponentState().Contains(csDestroying)) Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
  while (Control && Control != this) Control = Control->Parent();
  return Control == this;
}

// Walks from the back of the list, where the topmost control is. Controls that are hidden,
// excluded by the flags or refuse the point are passed over, and the search goes on beneath them.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    bool win = KindCast<TWinControl>(c) != nullptr;
    if (win && !AllowWinControls) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    if (!PtInRect(c->BoundsRect(), Pos)) continue;
    // A control may answer that a point of its rectangle is not its own.
    if (c->Perform(CM_HITTEST, 0, PointToLParam({Pos.X - c->Left(), Pos.Y - c->Top()})) == 0) continue;
    return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  // The loop runs over a copy because handlers may add or remove children. Each one is looked up
  // again before its turn, so a child removed by an earlier handler is not called. The first
  // answer other than zero ends the round.
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;
    c->WindowProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage m;
  m.Msg = Msg;
  for (TControl* c : std::vector<TControl*>(FControls)) {
    // Unlike in Broadcast, an answer does not end the round: the result is cleared before each
    // child, so none of them sees what the one before it left.
    m.Result = 0;
    c->WindowProc(m);
  }
}

// Children owned by another component are left out, even though this control is their parent.
void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : FControls)
    if (c->Owner() == Root) Proc(c);
}

void TWinControl::SetChildOrder(TComponent* Child, int Order) {
  auto* c = dynamic_cast<TControl*>(Child);
  if (!c || c->Parent() != this) return;
  auto it = std::find(FControls.begin(), FControls.end(), c);
  FControls.erase(it);
  // Clamped after the removal, so the end position is valid: of three children two remain, and an
  // Order of 5 becomes 2, the last place. The tab list and the stacking of the widgets are not
  // changed.
  Order = std::clamp(Order, 0, static_cast<int>(FControls.size()));
  FControls.insert(FControls.begin() + Order, c);
}

void TWinControl::ShowControl(TControl* AControl) {
  // Each level passes itself upwards, so an ancestor that can bring something into view is asked
  // about its own direct child, not about the distant control.
  if (Parent()) Parent()->ShowControl(this);
}

// ================================================================ tab order and focus

TTabOrder TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  auto& v = Parent()->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TWinControl::SetTabOrder(TTabOrder Value) {
  if (!Parent()) return;
  auto& v = Parent()->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  // The size is taken after the removal. Among four siblings, -1 or 9 becomes 3, which is the last
  // place.
  if (Value < 0 || Value > static_cast<int>(v.size())) Value = static_cast<int>(v.size());
  v.insert(v.begin() + Value, this);
}

void TWinControl::SetTabStop(bool v) {
  if (v == FTabStop) return;
  FTabStop = v;
  // The style bit follows at once, so the window need not be created again.
  if (v) FStyle |= WS_TABSTOP;
  else FStyle &= ~WS_TABSTOP;
  Perform(CM_TABSTOPCHANGED);
}

// Gives each control before its own children, in tab order at every level. Nothing is filtered out
// here; FindNextControl does the choosing.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

void TWinControl::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  // Alignment is held off until both the children and this control have their new sizes. Otherwise
  // each change of size would move the others from a half-scaled state.
  DisableAlign();
  TScopeExit enable([this] { EnableAlign(); });
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
}

void TWinControl::ScaleBy(int M, int D) {
  // The control keeps its place; its size and everything inside it scale.
  const int l = Left(), t = Top();
  ChangeScale(M, D);
  SetBounds(l, t, Width(), Height());
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), CurControl);
  // A control that is not in the list starts the search one step before the wanted end: going
  // forward from n - 1 wraps to 0, going back from 0 wraps to n - 1.
  int start = found == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  do {
    if (GoForward) {
      if (++i == n) i = 0;
    } else {
      if (i == 0) i = n;
      --i;
    }
    TWinControl* c = list[static_cast<std::size_t>(i)];
    // The starting control is tested last, when the loop has come full circle. It is returned
    // itself if nothing else qualifies, and null means that not even it does.
    if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // The last argument is the reverse of CheckTabStop: a move by tab stops may reach controls at
  // any depth, while one that ignores them stays among this control's direct children.
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

bool TWinControl::CanFocus() const {
  const TControl* c = this;
  TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
  while (c) {
    // Tested before the form check below, so the form itself must be visible and enabled too. What
    // lies above the form is not looked at.
    if (!c->Visible() || !c->Enabled()) return false;
    if (c == form) return true;
    c = c->Parent();
  }
  return true;
}

bool TWinControl::Focused() const { return FHandle != 0 && ::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  // Inside a form the request goes through the form. Only a form itself or a control without one
  // takes the platform focus directly, and that way raises EInvalidOperation when it cannot be
  // focused.
  if (TCustomForm* form = GetParentForm(this); form && form != this) {
    form->FocusControl(this);
    return;
  }
  if (!CanFocus()) throw EInvalidOperation(SCannotFocus);
  ::SetFocus(Handle());
}

bool TWinControl::Showing() const { return FShowing; }

void TWinControl::SetImeMode(TImeMode v) {
  FImeMode = v;
  // Both imDisable and imClose turn Qt's input method off for the widget; the other modes leave it
  // on.
  FWidget->setAttribute(Qt::WA_InputMethodEnabled, v != imDisable && v != imClose);
}

// ================================================================ keys

bool TWinControl::IsMenuKey(TMessage& M) {
  // The nearest popup menu wins: the search climbs from the control through its parents, then
  // tries the form's shortcuts and last the main form's.
  for (TControl* c = this; c; c = c->Parent())
    if (auto* pm = dynamic_cast<IPopupMenu*>(c->PopupMenuComponent()); pm && pm->PopupIsShortCut(M)) return true;
  if (TCustomForm* form = GetParentForm(this); form && form->IsShortCut(M)) return true;
  // The main form answers shortcuts pressed on other forms.
  if (Application && Application->MainForm()) {
    TCustomForm* mf = Application->MainForm();
    // The control's own form has been asked already, and a hidden main form does not answer.
    if (mf != GetParentForm(this) && mf->Visible() && mf->IsShortCut(M)) return true;
  }
  return false;
}

void TWinControl::CNKeyDown(TMessage& M) {
  // The result starts as taken, so each early return below ends the key's way. Only the last line
  // clears it, which lets the key go on as an ordinary WM_KEYDOWN.
  M.Result = 1;
  if (IsMenuKey(M)) return;
  if (!ComponentState().Contains(csDesigning)) {
    if (Perform(CM_CHILDKEY, M.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    // The mask names the dialog code by which a control keeps the key for itself. An arrow key
    // goes to the form as CM_DIALOGKEY unless WM_GETDLGCODE answers with DLGC_WANTARROWS; a key
    // with no mask is not offered as a dialog key.
    UINT mask = 0;
    switch (M.WParam) {
      case VK_TAB: mask = DLGC_WANTTAB; break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
      case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
      default: break;
    }
    // CM_WANTSPECIALKEY is asked first, so a control can claim one single key without claiming the
    // whole group through WM_GETDLGCODE.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, M.WParam, M.LParam) == 0 &&
        (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
      TCustomForm* form = GetParentForm(this);
      if (form && form->Perform(CM_DIALOGKEY, M.WParam, M.LParam) != 0) return;
    }
  }
  M.Result = 0;
}

// A character may be an accelerator of the form (CM_DIALOGCHAR): Alt with a letter always,
// even typed in an edit; a plain letter only where the control does not take characters.
void TWinControl::CNChar(TMessage& M) {
  // As in CNKeyDown, the result is set to taken first and cleared only when the form has no use
  // for the character.
  M.Result = 1;
  if (!ComponentState().Contains(csDesigning) &&
      (M.Msg == CN_SYSCHAR || (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0)) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGCHAR, M.WParam, M.LParam) != 0) return;
  }
  M.Result = 0;
}

namespace {

// A key message goes first to the form when it previews keys, and ends there when the form
// takes it; then, unless the control keeps no standard events, to the control's handler,
// which may change the key or take it by setting it to 0. True when it was taken.
template <class TKey, class FormFn, class HandlerFn>
bool RouteKey(TWinControl* Self, TMessage& M, FormFn&& FormTakes, HandlerFn&& Handler) {
  TCustomForm* form = GetParentForm(Self);
  // The test against Self stops a form from previewing its own keys, which would call the same
  // method without end. The form works on the same message, so a key it changes reaches the
  // control changed.
  if (form && form != Self && form->KeyPreview() && FormTakes(form)) return true;
  if (!Self->ControlStyle().Contains(csNoStdEvents)) {
    TKey key = static_cast<TKey>(M.WParam);
    Handler(key);
    // Written back so that the default handler works with the key the handler left, not the one
    // that came in.
    M.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

}  // namespace

// Returns true when the key was taken, and Dispatch then skips the default handler. DoKeyUp and
// DoKeyPress keep the same rule.
bool TWinControl::DoKeyDown(TMessage& M) {
  return RouteKey<Word>(this, M, [&](TCustomForm* f) { return f->DoKeyDown(M); },
                        [&](Word& Key) { KeyDown(Key, KeyDataToShiftState(M.LParam)); });
}

bool TWinControl::DoKeyUp(TMessage& M) {
  return RouteKey<Word>(this, M, [&](TCustomForm* f) { return f->DoKeyUp(M); },
                        [&](Word& Key) { KeyUp(Key, KeyDataToShiftState(M.LParam)); });
}

bool TWinControl::DoKeyPress(TMessage& M) {
  return RouteKey<Char>(this, M, [&](TCustomForm* f) { return f->DoKeyPress(M); }, [&](Char& Key) { KeyPress(Key); });
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }
void TWinControl::KeyUp(Word& Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }
void TWinControl::KeyPress(Char& Key) { OnKeyPress(this, Key); }
void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }

// ================================================================ mouse

bool TWinControl::IsControlMouseMsg(TMessage& M) {
  TControl* control = nullptr;
  TControl* cap = GetCaptureControl();
  // While this window holds the capture, the point under the mouse does not count: the message
  // goes to the windowless child that captured it, or stays with this control when there is none.
  if (GetCapture() == FHandle) {
    if (cap && cap != this && cap->Parent() == this) control = cap;
  } else {
    control = ControlAtPos(PointFromLParam(M.LParam), false);
  }
  if (!control) return false;
  TPoint p = PointFromLParam(M.LParam);
  // The child expects its own coordinates: a click at (50, 30) on a child placed at (40, 20)
  // arrives there as (10, 10).
  p.X -= control->Left();
  p.Y -= control->Top();
  M.Result = control->Perform(M.Msg, M.WParam, PointToLParam(p));
  return true;
}

bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  // The handlers for one direction run only when the general one left the wheel. A negative delta
  // means down.
  if (!handled) handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return handled;
}

bool TWinControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TWinControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

bool TWinControl::CanScrollByWheel() {
  // Checked first, because Handle() below would otherwise create the window just to answer the
  // question.
  if (!HandleAllocated() || !Visible()) return false;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!GetScrollInfo(Handle(), SB_VERT, &si)) return false;
  SCROLLBARINFO bar;
  if (!GetScrollBarInfo(Handle(), OBJID_VSCROLL, &bar)) return false;
  if (bar.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) return false;
  // There must be more positions than one page shows: a range of 0 to 99 with a page of 20
  // scrolls, with a page of 100 it does not. A page of 0 counts as 1.
  return si.nMax - si.nMin + 1 > static_cast<int>(std::max<UINT>(si.nPage, 1));
}

namespace {
// The control a wheel is being delivered to (the first to see its CM_MOUSEWHEEL).
TWinControl* gWheelTarget = nullptr;
}  // namespace

TWinControl* gui_glue::WheelTarget(TWinControl* Over, TWinControl* Focused) {
  // With nothing under the mouse the focused control takes the wheel. Otherwise the climb stops at
  // the first control that has the focus or can scroll, and if there is none the control under the
  // mouse keeps it.
  if (!Over) return Focused;
  for (TWinControl* c = Over; c; c = c->Parent())
    if (c == Focused || c->CanScrollByWheel()) return c;
  return Over;
}

void TWinControl::WMMouseWheel(TMessage& M) {
  // The control gui_glue::WheelTarget names sees the wheel first, then its parents, unless it
  // keeps it (KeepsWheel); what no handler took its own default handling gets, when that
  // default scrolls it or the control has the focus: a combo box or a date picker under the
  // mouse steps its value only while it has the focus, as they only ever saw the wheel then.
  TShiftState shift = KeysToShiftState(LoWord(M.WParam));
  // The wheel delta in the upper half is kept, while the platform's key flags in the lower half
  // give way to the shift-state bits that CMMouseWheel reads back with FromBits.
  WPARAM wp = (M.WParam & 0xFFFF0000u) | static_cast<WPARAM>(shift.Bits() & 0xFF);
  TWinControl* target = this;
  if (TCustomForm* form = GetParentForm(this)) target = gui_glue::WheelTarget(this, form->FFocusedControl);
  // Restored on leaving, so a wheel sent from inside a handler does not lose the outer target.
  TRestore<TWinControl*> delivering(gWheelTarget, target);
  M.Result = target->Perform(CM_MOUSEWHEEL, wp, M.LParam);
  // The default handler gets the original message with the platform's key flags, not the converted
  // value.
  if (M.Result == 0 && (target->ScrollsItselfByWheel() || target->Focused())) target->DefaultHandler(M);
}

// The wheel's target keeps a wheel its handlers left when it scrolls itself by the wheel, can
// scroll now and lies under the mouse: the wheel scrolls what is under the mouse, and a handler
// of the form around it (scrolling something else) must not take it. A wheel sent by code to a
// list with no point of its own passes on to the list's parents.
bool TWinControl::KeepsWheel(TPoint MousePos) {
  if (this != gWheelTarget || !ScrollsItselfByWheel() || !CanScrollByWheel()) return false;
  TRect r;
  return GetWindowRect(FHandle, &r) && PtInRect(r, MousePos);
}

void TWinControl::WMSetCursor(TMessage& M) {
  // Only a message for this window's own client area is answered here. One passed up from a child
  // carries the child's handle and goes on to the default handler.
  if (static_cast<HWND>(M.WParam) == FHandle && static_cast<short>(LoWord(static_cast<WPARAM>(M.LParam))) == HTCLIENT) {
    // The order of choice is the screen's cursor, then that of the windowless child under the
    // mouse, then this control's own. If all of them are crDefault, the default handler asks the
    // parent and then uses the class cursor.
    TCursor cur = Screen ? Screen->Cursor() : crDefault;
    if (cur == crDefault) {
      TPoint p;
      GetCursorPos(&p);
      if (TControl* c = ControlAtPos(ScreenToClient(p), false)) cur = c->Cursor();
      if (cur == crDefault) cur = Cursor();
    }
    if (cur != crDefault) {
      if (HCURSOR h = Screen ? Screen->Cursors(cur) : nullptr) ::SetCursor(h);
      FWidget->setCursor(gui_glue::QtCursor(cur));
      M.Result = 1;
      return;
    }
  }
  DefaultHandler(M);
}

// ================================================================ the non-client frame

void TWinControl::SendNCCalcSize() {
  // The frame belongs to the styles, not to the size: a window still without a size must
  // not have its margins cut off.
  TRect r = Rect(0, 0, std::max(Width(), 4096), std::max(Height(), 4096));
  TRect w = r;
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  // The margins are what the handler took from each side: 4096 by 4096 reduced to (2, 2, 4077,
  // 4094) gives 2, 2, 19 and 2. A side that was moved outwards counts as 0.
  TRect nc{std::max(0, r.Left - w.Left), std::max(0, r.Top - w.Top), std::max(0, w.Right - r.Right),
           std::max(0, w.Bottom - r.Bottom)};
  if (nc != FNC) {
    FNC = nc;
    FWidget->NeedsFramePaint = true;
    FWidget->NeedsPaint = true;
  }
}

void TWinControl::FrameChanged() {
  // The client size before the change decides at the end whether the children have to be aligned
  // again.
  int ow = ClientWidth(), oh = ClientHeight();
  SendNCCalcSize();
  ApplyGeometry();
  FWidget->NeedsFramePaint = true;
  FWidget->NeedsPaint = true;
  FWidget->ScheduleAll();
  // Child widgets are placed relative to this widget, not to its client area, so a new frame width
  // moves them even though their own Left and Top stay the same.
  for (TWinControl* c : FTabList) c->ApplyGeometry();
  if (ow != ClientWidth() || oh != ClientHeight()) Realign();
}

void TWinControl::WMNCCalcSizeDefault(TMessage& M) {
  auto* r = reinterpret_cast<TRect*>(M.LParam);
  if (!r) return;
  // The edges add up, then the scroll bars and last the border width come off. A client edge, a
  // 17-pixel vertical bar and a border width of 4 take 2 + 4 = 6 pixels on the left and 2 + 17 + 4
  // = 23 on the right. WMNCPaintDefault has to draw in this same order.
  int edge = 0;
  if (FExStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (FExStyle & WS_EX_STATICEDGE) edge += 1;
  if ((FStyle & WS_BORDER) && (FStyle & WS_CHILD)) edge += 1;
  if ((FStyle & WS_POPUP) && (FStyle & WS_BORDER)) edge += 1;
  if ((FExStyle & WS_EX_DLGMODALFRAME) || (FStyle & WS_DLGFRAME) == WS_DLGFRAME) edge += 3;
  InflateRect(*r, -edge, -edge);
  if (FStyle & WS_VSCROLL) r->Right -= GetSystemMetrics(SM_CXVSCROLL);
  if (FStyle & WS_HSCROLL) r->Bottom -= GetSystemMetrics(SM_CYHSCROLL);
  InflateRect(*r, -FBorderWidth, -FBorderWidth);
  // A frame larger than the control leaves an empty client area, not a rectangle turned inside
  // out.
  if (r->Right < r->Left) r->Right = r->Left;
  if (r->Bottom < r->Top) r->Bottom = r->Top;
}

void TWinControl::WMNCPaintDefault(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  if (!dc) return;
  TRect r = Rect(0, 0, Width(), Height());
  // BF_ADJUST shrinks the rectangle by the edge just drawn, so each following edge lies inside the
  // one before it.
  if (FExStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (FExStyle & WS_EX_STATICEDGE) DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (FStyle & WS_BORDER) {
    FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(r, -1, -1);
  }
  if ((FExStyle & WS_EX_DLGMODALFRAME) || (FStyle & WS_DLGFRAME) == WS_DLGFRAME) {
    // The raised edge takes two pixels and the face-coloured frame one, which together make up the
    // 3 that WMNCCalcSizeDefault reserves.
    DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(r, -1, -1);
  }
  // Scroll-bar places and the border band take the control's colours.
  TRect inner = r;
  if (FStyle & WS_VSCROLL) inner.Right -= GetSystemMetrics(SM_CXVSCROLL);
  if (FStyle & WS_HSCROLL) inner.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
  if (FStyle & WS_VSCROLL) {
    // This strip runs the full height and the horizontal one stops at its left side, so the corner
    // between two bars is filled here.
    TRect s{inner.Right, r.Top, r.Right, r.Bottom};
    FillRect(dc, s, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (FStyle & WS_HSCROLL) {
    TRect s{r.Left, inner.Bottom, inner.Right, r.Bottom};
    FillRect(dc, s, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (FBorderWidth > 0) {
    TRect c = inner;
    InflateRect(c, -FBorderWidth, -FBorderWidth);
    // The top and bottom strips take the full width and the side strips only the height between
    // them, so the corners are painted once. The client area inside is left alone.
    TRect band[4] = {{inner.Left, inner.Top, inner.Right, c.Top},
                     {inner.Left, c.Bottom, inner.Right, inner.Bottom},
                     {inner.Left, c.Top, c.Left, c.Bottom},
                     {c.Right, c.Top, inner.Right, c.Bottom}};
    for (const TRect& b : band)
      if (!IsRectEmpty(b)) FillRect(dc, b, FBrush->Handle());
  }
}

void TWinControl::SetBorderWidth(int v) {
  if (v < 0) v = 0;
  if (v == FBorderWidth) return;
  FBorderWidth = v;
  Perform(CM_BORDERCHANGED);
}

void TWinControl::SetCtl3D(bool v) {
  if (v == FCtl3D) return;
  FCtl3D = v;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool v) {
  if (v == FParentCtl3D) return;
  FParentCtl3D = v;
  if (v && Parent() && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetWindowRgn(HRGN Region) {
  // A flag of its own is needed because an empty region, which shows nothing, would otherwise look
  // the same as no region at all.
  FWidget->HasWindowRegion = Region != nullptr;
  FWidget->WindowRegion = QRegion();
  if (Region) {
    // Window regions are in window coordinates: the widget begins at the outside frame.
    TRect out = OutsideFrame(FNC, InsideMargins());
    FWidget->WindowRegion = static_cast<TGdiRegion*>(Region)->Rgn.translated(-out.Left, -out.Top);
  }
  UpdateMask();
}

// A child shows only inside its parent's client area, as windows are clipped there: it never
// covers the parent's frame or scroll bars.
void TWinControl::UpdateMask() {
  QRegion mask;
  bool masked = FWidget->HasWindowRegion;
  if (masked) mask = FWidget->WindowRegion;
  if (TWinControl* p = Parent()) {
    TRect pin = p->InsideMargins();
    QRect client(pin.Left, pin.Top, p->ClientWidth(), p->ClientHeight());
    QRect geom = FWidget->geometry();
    // A child at X -10 with a width of 50, in a client area that begins at 0, shows from 0 to 40.
    // In its own pixels the mask then begins at 10.
    QRect shown = geom & client;
    if (shown != geom) {
      // An empty mask would mean none: a child wholly outside keeps one pixel beyond its edge.
      QRegion clip = shown.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shown.translated(-geom.topLeft()));
      mask = masked ? mask & clip : clip;
      masked = true;
    }
  }
  if (!masked) FWidget->clearMask();
  else FWidget->setMask(mask.isEmpty() ? QRegion(-1, -1, 1, 1) : mask);
}

// ================================================================ geometry and showing

TRect TWinControl::ClientRect() const {
  int w = Width() - FNC.Left - FNC.Right;
  int h = Height() - FNC.Top - FNC.Bottom;
  // The client area starts at (0, 0) in its own coordinates, and a frame wider than the control
  // gives a size of 0, never a negative one.
  return Rect(0, 0, std::max(0, w), std::max(0, h));
}

void TWinControl::SendMoved() {
  if (!FHandleCreated) return;
  // As the platform reports a move: the client area's new origin, in the parent's client
  // coordinates (on the screen for a window of its own).
  TPoint o = ClientOrigin();
  if (TWinControl* p = Parent()) o = p->ScreenToClient(o);
  // Several paths report a move, from the program and from the window system. The remembered
  // origin keeps the same place from being reported twice in a row.
  if (o == FMovedTo) return;
  FMovedTo = o;
  Perform(WM_MOVE, 0, MakeLParam(o.X, o.Y));
}

TPoint TWinControl::ClientOrigin() const {
  // The client area begins behind the part of the frame that the widget paints itself; the part
  // outside the widget is already counted in its position on the screen.
  TRect in = InsideMargins();
  QPoint g = FWidget->mapToGlobal(QPoint(in.Left, in.Top));
  return {g.x(), g.y()};
}

void TWinControl::ApplyGeometry() {
  // Setting the geometry makes Qt report it back through WidgetResized and WidgetMoved. The flag
  // makes those return at once, and it also stops this method from entering itself.
  if (!FWidget || FApplyingGeometry) return;
  FApplyingGeometry = true;
  TRect in = InsideMargins();
  TRect out = OutsideFrame(FNC, in);
  // Width and Height include the whole frame, but the widget lacks its outside part: a width of
  // 100 with one outside pixel on each side makes a widget of 98.
  int w = std::max(0, Width() - out.Left - out.Right);
  int h = std::max(0, Height() - out.Top - out.Bottom);
  if (TWinControl* p = Parent()) {
    TRect pin = p->InsideMargins();
    // Left and Top count from the parent's client area, while Qt counts from the parent's widget,
    // so the frame painted inside that widget is added.
    FWidget->setGeometry(Left() + pin.Left + out.Left, Top() + pin.Top + out.Top, w, h);
    UpdateMask();
  } else {
    // For a window of its own, Qt's move places the outer corner of the frame while resize sets
    // the size without it, so only the size needs the outside frame taken off.
    FWidget->move(Left(), Top());
    FWidget->resize(w, h);
  }
  FApplyingGeometry = false;
}

void TWinControl::UpdateBoundsRect(const TRect& R) {
  // The old client size must be read before the base class stores the new bounds; WM_SIZE is sent
  // only when the client area itself differs.
  int ow = ClientWidth(), oh = ClientHeight();
  bool sized = R.Width() != Width() || R.Height() != Height();
  const TRect before = BoundsRect();
  TControl::UpdateBoundsRect(R);
  ApplyGeometry();
  if (FHandleCreated && !(before == BoundsRect())) SendMessage(FHandle, WM_WINDOWPOSCHANGED, 0, 0);
  if (R.Left != before.Left || R.Top != before.Top) SendMoved();
  if (sized) {
    FWidget->NeedsPaint = true;
    FWidget->NeedsFramePaint = true;
    FWidget->ScheduleAll();
    if (ow != ClientWidth() || oh != ClientHeight()) {
      // The children are clipped to this client area, so a new size may hide or uncover parts of
      // them although they have not moved themselves.
      for (TWinControl* c : FTabList) c->UpdateMask();
      Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
    }
  }
}

void TWinControl::UpdateShowing() {
  bool s = Visible() && (Parent() ? Parent()->Showing() : true);
  // A child's widget follows its own Visible, and Qt hides it along with its parents. FShowing, in
  // contrast, is true only when the whole chain of parents shows.
  if (Parent()) FWidget->setVisible(Visible());
  if (s == FShowing) return;
  FShowing = s;
  // The window is created at the latest here, before the first WM_SHOWWINDOW is sent.
  if (s) HandleNeeded();
  if (FHandleCreated) SendMessage(FHandle, WM_SHOWWINDOW, s ? 1 : 0, 0);
  // A parentless control that is no form is shown here; for forms the widget is left alone.
  if (!Parent() && !dynamic_cast<TCustomForm*>(this)) FWidget->setVisible(s);
  Perform(CM_SHOWINGCHANGED);
  // Children whose state does not change return early, so the walk goes no deeper than needed. The
  // copy is there because handlers may change the list.
  for (TWinControl* c : std::vector<TWinControl*>(FTabList)) c->UpdateShowing();
}

void TWinControl::SetZOrder(bool TopMost) {
  TControl::SetZOrder(TopMost);
  if (Parent()) {
    if (TopMost) FWidget->raise();
    else FWidget->lower();
  } else if (TopMost) {
    // A window without a parent can be raised here, but a request to send it to the back leaves
    // its widget where it is.
    FWidget->raise();
  }
}

// ================================================================ alignment

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  auto st = ComponentState();
  if (st.Contains(csDestroying)) return;
  // A request that comes while loading or while alignment is off is only noted. However many come,
  // EnableAlign makes up for them with one pass.
  if (st.Contains(csLoading) || FAlignLevel > 0) {
    FAlignPending = true;
    return;
  }
  // Placing the children makes them ask for alignment again. With the count raised those requests
  // only set FAlignPending.
  DisableAlign();
  // Enabling the alignment again may realign, which may raise: no destructor.
  TryFinally(
      [&] {
        TRect r = ClientRect();
        AlignControls(AControl, r);
      },
      [this] {
        // Cleared before EnableAlign, so the requests raised by this very pass do not start
        // another one.
        FAlignPending = false;
        EnableAlign();
      });
}

// Derived controls may shrink the rectangle here to keep room for something of their own before
// the children are placed.
void TWinControl::AdjustClientRect(TRect&) {}

namespace {

// Orders controls from the outer edge inwards: for alBottom, one that ends at 100 comes before one
// that ends at 80. On a tie, top and left keep the order of insertion, while bottom and right put
// the later one first.
bool InsertBefore(TControl* c1, TControl* c2, TAlign a) {
  switch (a) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
  }
}

}  // namespace

void TWinControl::DoAlign(TControl* AControl, TAlign AAlign, TRect& R) {
  std::vector<TControl*> list;
  bool designing = ComponentState().Contains(csDesigning);
  // The control that asked goes in first, so at an equal top or left it keeps the outer place
  // against its siblings.
  if (AControl && AControl->Parent() == this && AControl->Align() == AAlign &&
      (AAlign == alNone || AControl->Visible() || designing))
    list.push_back(AControl);
  for (TControl* c : FControls) {
    if (c == AControl || c->Align() != AAlign) continue;
    if (AAlign != alNone && !c->Visible() && !designing) continue;
    std::size_t j = 0;
    while (j < list.size() && !InsertBefore(c, list[j], AAlign)) ++j;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
  }
  TRect pc = ClientRect();
  for (TControl* c : list) {
    int nl = c->Left(), nt = c->Top(), nw = c->Width(), nh = c->Height();
    TAnchors an = c->Anchors();
    if (AAlign == alNone) {
      // Without a recorded size of the parent there is nothing to measure the anchors against, so
      // the control stays where it is.
      if (c->FOriginalParentSize.X == 0 || c->FOriginalParentSize.Y == 0) continue;
      TPoint rules = c->FAnchorRules, orig = c->FOriginalParentSize;
      if (an.Contains(akRight)) {
        // With both sides anchored the rule holds a width: 80 in a parent of 200 becomes 250 -
        // (200 - 80) = 130 when the parent grows to 250. With the right side alone it holds the
        // left edge, so 110 becomes 160. The distance to the right edge stays the same.
        if (an.Contains(akLeft)) nw = pc.Right - (orig.X - rules.X);
        else nl = pc.Right - (orig.X - rules.X);
      } else if (!an.Contains(akLeft)) {
        // With neither side anchored the rule holds the centre, which keeps its share of the
        // parent: 100 of 200 becomes 150 of 300, and half the width is taken off to get the left
        // edge.
        nl = MulDiv(rules.X, pc.Right, orig.X) - nw / 2;
      }
      if (an.Contains(akBottom)) {
        if (an.Contains(akTop)) nh = pc.Bottom - (orig.Y - rules.Y);
        else nt = pc.Bottom - (orig.Y - rules.Y);
      } else if (!an.Contains(akTop)) {
        nt = MulDiv(rules.Y, pc.Bottom, orig.Y) - nh / 2;
      }
      c->SetAnchoredBounds(nl, nt, std::max(0, nw), std::max(0, nh));
      continue;
    }
    nw = R.Right - R.Left;
    // The free width is used by alTop, alBottom and alClient. The others keep their own width, and
    // so does each control once the free area has become negative.
    if (nw < 0 || AAlign == alLeft || AAlign == alRight || AAlign == alCustom) nw = c->Width();
    nh = R.Bottom - R.Top;
    if (nh < 0 || AAlign == alTop || AAlign == alBottom || AAlign == alCustom) nh = c->Height();
    nl = R.Left;
    nt = R.Top;
    switch (AAlign) {
      // Each control takes its strip off the free area before the next is placed. With R ending at
      // 200, a bottom control 30 high moves R.Bottom to 170 and is put there.
      case alTop: R.Top += nh; break;
      case alBottom: R.Bottom -= nh; nt = R.Bottom; break;
      case alLeft: R.Left += nw; break;
      case alRight: R.Right -= nw; nl = R.Right; break;
      case alCustom: nl = c->Left(); nt = c->Top(); break;
      default: break;
    }
    c->SetAnchoredBounds(nl, nt, nw, nh);
    // The control kept another size (constraints): the rest of the area follows it.
    int dw = nw - c->Width(), dh = nh - c->Height();
    if (dw != 0 || dh != 0) {
      switch (AAlign) {
        // Asked for a height of 30 but kept at 40, dh is -10, so R.Top moves on by another 10 and
        // the next control does not overlap this one.
        case alTop: R.Top -= dh; break;
        case alBottom: R.Bottom += dh; break;
        case alLeft: R.Left -= dw; break;
        case alRight: R.Right += dw; break;
        case alClient: R.Right += dw; R.Bottom += dh; break;
        default: break;
      }
    }
  }
}

void TWinControl::AlignControls(TControl* AControl, TRect& R) {
  AdjustClientRect(R);
  // The order sets the layout: top and bottom take the full width, left and right share the height
  // between them, and alClient gets what is left.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) DoAlign(AControl, a, R);
  FAlignRemainder = R;
  // Anchored controls come last and are measured against the whole client area, not against the
  // remainder in R.
  DoAlign(AControl, alNone, R);
}

// ================================================================ painting

void TWinControl::Invalidate() {
  FWidget->NeedsPaint = true;
  FWidget->PaintFailed = false;
  // Only the client is painted again: the frame's pixels (edges, scroll bars) are unchanged and
  // need no copy to the screen; a frame that changes schedules itself.
  FWidget->ScheduleClient(QRect(QPoint(0, 0), ToQRect(ClientRect()).size()));
}

namespace {

// What the next paint of the widget draws, in client pixels: the whole client, a part of it,
// or nothing. The part is kept as one rectangle (the bounds of what was invalidated).
QRect PendingArea(const TControlWidget* W, const QRect& Client) {
  if (W->NeedsPaint) return Client;
  return W->NeedsPartialPaint ? W->PartialArea : QRect();
}

void SetPendingArea(TControlWidget* W, const QRect& Area, const QRect& Client) {
  // An area that covers the client is recorded as a full repaint, and an empty one clears both
  // flags, so the two flags are not set together here. PartialArea is empty unless a partial
  // repaint is pending.
  W->NeedsPaint = !Area.isEmpty() && Area.contains(Client);
  W->NeedsPartialPaint = !Area.isEmpty() && !W->NeedsPaint;
  W->PartialArea = W->NeedsPartialPaint ? Area : QRect();
}

}  // namespace

void TWinControl::InvalidateRect(const TRect* Rect) {
  if (!Rect) {
    Invalidate();
    return;
  }
  TRect c = ClientRect();
  QRect client = ToQRect(c), area = ToQRect(*Rect).intersected(client);
  if (area.isEmpty()) return;
  // The union is one bounding rectangle: two 10-pixel squares in opposite corners of a 100 by 100
  // client become a repaint of all of it.
  SetPendingArea(FWidget, PendingArea(FWidget, client).united(area), client);
  FWidget->PaintFailed = false;
  FWidget->ScheduleClient(area);
}

void TWinControl::ValidateRect(const TRect* Rect) {
  QRect client = ToQRect(ClientRect());
  QRect left;
  // What remains is again a bounding rectangle. Validating the top 40 of 100 rows leaves rows 40
  // to 99, but validating a hole in the middle leaves everything pending. With a null Rect nothing
  // stays pending.
  if (Rect) left = (QRegion(PendingArea(FWidget, client)) - QRegion(ToQRect(*Rect))).boundingRect();
  SetPendingArea(FWidget, left, client);
}

void TWinControl::Update() {
  // Paints what is invalid now, as the platform does, even before the window system has
  // shown the window; the screen gets the pixels at once when it can.
  if (!Showing()) return;
  FWidget->Flush();
}

void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
  // The part of a child window that the scroll brings into the client was hidden before: it
  // was never painted for the screen (a child may paint only what shows), so it is painted now.
  const QRect client = ToQRect(ClientRect());
  // Moving the children one by one must not set off an alignment each time; whatever they ask for
  // runs once at the end.
  DisableAlign();
  for (TControl* c : std::vector<TControl*>(FControls)) {
    const QRect before(c->Left(), c->Top(), c->Width(), c->Height());
    c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
    auto* w = KindCast<TWinControl>(c);
    if (!w || !w->HandleAllocated() || !c->Visible()) continue;
    // With a client 100 high, a child 40 high at top 90 shows its rows 0 to 9. Scrolled by -20 it
    // stands at 70 and shows rows 0 to 29, so rows 10 to 29 are the ones to paint.
    const QRect after = before.translated(DeltaX, DeltaY);
    // In the child's own pixels: what shows now less what showed before.
    const QRegion shown = QRegion(client.intersected(after).translated(-after.topLeft())) -
                          QRegion(client.intersected(before).translated(-before.topLeft()));
    if (shown.isEmpty()) continue;
    const QRect r = shown.boundingRect();
    // QRect's right and bottom are the last pixels inside, while TRect's lie one beyond, hence the
    // added 1.
    const TRect exposed{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    w->InvalidateRect(&exposed);
  }
  EnableAlign();
  Invalidate();
}

// Controls without painting of their own send WM_PAINT to the default handler, not through
// WindowProc, which would come back to PaintHandler.
void TWinControl::PaintWindow(HDC DC) {
  TMessage m;
  m.Msg = WM_PAINT;
  m.WParam = reinterpret_cast<WPARAM>(DC);
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  std::size_t i = 0;
  if (First) {
    auto it = std::find(FControls.begin(), FControls.end(), First);
    if (it != FControls.end()) i = static_cast<std::size_t>(it - FControls.begin());
  }
  for (; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    // Windowed children are skipped because they paint in widgets of their own. The rest are drawn
    // in list order, so later ones cover earlier ones.
    if (KindCast<TWinControl>(c) || !c->Visible()) continue;
    TRect r = c->BoundsRect();
    if (!RectVisible(DC, &r)) continue;
    if (ControlState().Contains(csPaintCopy)) c->FControlState += csPaintCopy;
    int saved = SaveDC(DC);
    // The origin is moved so that the child draws from (0, 0): for a Left of 40 the window origin
    // shifts by -40. SaveDC and RestoreDC keep this and the clip from reaching the next child.
    OffsetWindowOrgEx(DC, -c->Left(), -c->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
    c->FControlState -= csPaintCopy;
  }
}

void TWinControl::PaintHandler(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  if (!dc) return;
  int saved = SaveDC(dc);
  bool clipped = false;
  for (TControl* c : FControls) {
    if (KindCast<TWinControl>(c) || !c->Visible() || !c->ControlStyle().Contains(csOpaque)) continue;
    // Opaque children cover their rectangle themselves, so it is cut out of the background
    // painting to avoid drawing it twice. When nothing of the clip is left, PaintWindow is not
    // called at all.
    if (ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()) == NULLREGION) {
      clipped = true;
      break;
    }
  }
  if (!clipped) PaintWindow(dc);
  // The cut-out rectangles have to be given back before the children paint, or the opaque ones
  // would be clipped away.
  RestoreDC(dc, saved);
  PaintControls(dc, nullptr);
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y) { PaintTo(Canvas->Handle(), X, Y); }

void TWinControl::PaintTo(HDC DC, int X, int Y) {
  HandleNeeded();
  // Marks the control while it draws into a foreign device context. PaintControls hands the mark
  // on to the windowless children for the time of their painting.
  FControlState += csPaintCopy;
  int saved = SaveDC(DC);
  OffsetViewportOrgEx(DC, X, Y, nullptr);
  IntersectClipRect(DC, 0, 0, Width(), Height());
  if (FNC != TRect{}) Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(DC), 0);
  // The frame was drawn from the window's corner. From here on the origin is the client area's,
  // which is also what the children's Left and Top count from.
  OffsetViewportOrgEx(DC, FNC.Left, FNC.Top, nullptr);
  IntersectClipRect(DC, 0, 0, ClientWidth(), ClientHeight());
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  for (TControl* c : FControls) {
    auto* w = KindCast<TWinControl>(c);
    // Windowless children were drawn by the WM_PAINT above; windowed ones need a PaintTo of their
    // own, frame included, on top of this control's picture.
    if (w && w->Visible()) w->PaintTo(DC, w->Left(), w->Top());
  }
  RestoreDC(DC, saved);
  FControlState -= csPaintCopy;
}

// ================================================================ messages

void TWinControl::MainWndProc(TMessage& Message) {
  // Exceptions from message handlers are caught here and handed to the common handler, since Qt's
  // event loop is not made for exceptions passing through it.
  try {
    WindowProc(Message);
  } catch (...) {
    gui_glue::HandleCurrentException(this);
  }
}

void TWinControl::WndProc(TMessage& M) {
  // Mouse messages are offered to the windowless children first, as these have no window to
  // receive them. The wheel is left out because WMMouseWheel chooses its target by other rules.
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST && M.Msg != WM_MOUSEWHEEL) {
    if (IsControlMouseMsg(M)) {
      // The child left the message unanswered, so this window's default handling still runs; the
      // control's own mouse handlers do not.
      if (M.Result == 0) DefaultHandler(M);
      return;
    }
  }
  TControl::WndProc(M);
}

void TWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      CNKeyDown(M);
      return;
    case CN_CHAR:
    case CN_SYSCHAR:
      CNChar(M);
      return;
    case CN_KEYUP:
    case CN_SYSKEYUP:
      M.Result = 0;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!DoKeyDown(M)) DefaultHandler(M);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(M)) DefaultHandler(M);
      return;
    case WM_CHAR:
      if (!DoKeyPress(M)) DefaultHandler(M);
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
    case CM_SYSCOLORCHANGE:
      // Each windowed child broadcasts in turn, so the message goes down the whole tree, depth
      // first, until something answers with a result other than zero.
      Broadcast(M);
      return;
    case CM_CHILDKEY:
      // Climbs parent by parent, so that a container can take a key before the control that has
      // the focus. With no parent left the key counts as not taken.
      M.Result = Parent() ? Parent()->Perform(CM_CHILDKEY, M.WParam, M.LParam) : 0;
      return;
    case WM_MOUSEWHEEL:
      WMMouseWheel(M);
      return;
    case CM_MOUSEWHEEL:
      CMMouseWheel(M);
      return;
    case WM_SETFOCUS:
      WMSetFocusMsg(M);
      return;
    case WM_KILLFOCUS:
      WMKillFocusMsg(M);
      return;
    case WM_SETCURSOR:
      WMSetCursor(M);
      return;
    case WM_PAINT:
      PaintHandler(M);
      return;
    case WM_ERASEBKGND:
      WMEraseBkgnd(M);
      return;
    case WM_SIZE:
      WMSize(M);
      return;
    case WM_CONTEXTMENU:
      WMContextMenu(M);
      return;
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case CM_ENABLEDCHANGED:
      CMEnabledChanged(M);
      return;
    case CM_VISIBLECHANGED:
      CMVisibleChanged(M);
      return;
    case CM_FONTCHANGED:
      CMFontChanged(M);
      return;
    case CM_COLORCHANGED:
      CMColorChanged(M);
      return;
    case CM_SHOWHINTCHANGED:
      NotifyControls(CM_PARENTSHOWHINTCHANGED);
      return;
    case CM_BIDIMODECHANGED:
      TControl::Dispatch(M);
      NotifyControls(CM_PARENTBIDIMODECHANGED);
      return;
    case CM_CTL3DCHANGED:
      NotifyControls(CM_PARENTCTL3DCHANGED);
      return;
    case CM_PARENTCTL3DCHANGED:
      CMParentCtl3DChanged(M);
      return;
    case CM_BORDERCHANGED:
      FrameChanged();
      return;
    case CM_RECREATEWND:
      RecreateWnd();
      return;
    case CM_CURSORCHANGED:
      // The cursor is refreshed at once only when the mouse is over the widget; otherwise the new
      // one is picked up at the next WM_SETCURSOR.
      if (FWidget->underMouse()) SendMessage(FHandle, WM_SETCURSOR, FHandle, MakeLParam(HTCLIENT, WM_MOUSEMOVE));
      return;
    case gui_glue::CM_REFOCUS:
      CMRefocus(M);
      return;
    default:
      break;
  }
  TControl::Dispatch(M);
}

void TWinControl::CMMouseWheel(TMessage& M) {
  TShiftState shift = TShiftState::FromBits(M.WParam & 0xFF);
  TPoint at = PointFromLParam(M.LParam);
  // A result of 1 means that a handler used the wheel. When KeepsWheel holds, the result is 0 and
  // the parents are not asked, so WMMouseWheel goes on to the target's default scrolling.
  if (DoMouseWheel(shift, WheelDeltaOf(M.WParam), at)) M.Result = 1;
  else if (KeepsWheel(at)) M.Result = 0;
  else if (Parent()) M.Result = Parent()->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

void TWinControl::WMEraseBkgnd(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  if (dc) {
    TRect r = ClientRect();
    FillRect(dc, r, FBrush->Handle());
  }
  // The answer 1 says that the background is done, with or without a device context.
  M.Result = 1;
}

void TWinControl::WMSize(TMessage& M) {
  DefaultHandler(M);
  // The children are aligned before Resize, so a resize handler sees them in their new places.
  // While loading, the handler is not called.
  Realign();
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMContextMenu(TMessage& M) {
  if (M.Result != 0) return;
  TPoint pt = PointFromLParam(M.LParam);
  // The point (-1, -1) stands for a request from the keyboard. It names no place, so no child is
  // looked up and the control answers for itself.
  if (!(pt.X == -1 && pt.Y == -1))
    if (TControl* c = ControlAtPos(ScreenToClient(pt), false)) M.Result = c->Perform(WM_CONTEXTMENU, 0, M.LParam);
  if (M.Result == 0) TControl::Dispatch(M);
}

void TWinControl::CMEnabledChanged(TMessage& M) {
  // The form is told first, while the widget is still enabled, so that it can deal with the focus
  // before Qt takes it from the disabled widget.
  if (!Enabled() && Parent())
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  FWidget->setEnabled(Enabled());
  if (Enabled()) FStyle &= ~WS_DISABLED;
  else FStyle |= WS_DISABLED;
  Invalidate();
}

void TWinControl::CMVisibleChanged(TMessage& M) {
  if (!Visible() && Parent())
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  UpdateShowing();
  TControl::Dispatch(M);
}

void TWinControl::CMFontChanged(TMessage& M) {
  Invalidate();
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& M) {
  // The brush comes first, since the background erased in the next paint is filled with it.
  FBrush->SetColor(Color());
  NotifyControls(CM_PARENTCOLORCHANGED);
  Invalidate();
}

void TWinControl::CMParentCtl3DChanged(TMessage& M) {
  if (FParentCtl3D && Parent() && Parent()->Ctl3D() != FCtl3D) {
    FCtl3D = Parent()->Ctl3D();
    Perform(CM_CTL3DCHANGED);
  }
  FParentCtl3D = true;
}

void TWinControl::CMRefocus(TMessage& M) {
  auto* c = reinterpret_cast<TWinControl*>(M.LParam);
  // The control must still lie inside this one and be able to take the focus; otherwise the
  // request is dropped without an error.
  if (c && ContainsControl(c) && c->CanFocus()) c->SetFocus();
}

void TWinControl::WMSetFocusMsg(TMessage& M) {
  DefaultHandler(M);
  if (Screen) Screen->SetActiveControl(this);
  if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
}

void TWinControl::WMKillFocusMsg(TMessage& M) { DefaultHandler(M); }

void TWinControl::DefaultHandler(TMessage& M) {
  // Getting here means that no handler took the input, which is what EndNativePass reports.
  if (gNativePass.Control == this && IsInputMessage(M.Msg)) gNativePass.Passed = true;
  switch (M.Msg) {
    case WM_NCCALCSIZE:
      WMNCCalcSizeDefault(M);
      return;
    case WM_NCPAINT:
      WMNCPaintDefault(M);
      return;
    case WM_GETDLGCODE:
      M.Result = 0;
      return;
    case WM_NCHITTEST: {
      TPoint p = ScreenToClient(PointFromLParam(M.LParam));
      // Everything outside the client area counts as border, the scroll bars included.
      M.Result = PtInRect(ClientRect(), p) ? HTCLIENT : HTBORDER;
      return;
    }
    case WM_RBUTTONUP: {
      // The native window proposes its context menu when the right button comes up.
      TPoint p = ClientToScreen(PointFromLParam(M.LParam));
      SendMessage(FHandle, WM_CONTEXTMENU, FHandle, PointToLParam(p));
      return;
    }
    case WM_SYSCHAR:
      // Alt with a letter that no control took: the window's menu of that letter, as the
      // frame's menu loop opens it.
      if (TCustomForm* form = GetParentForm(this))
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(M.WParam));
      return;
    case WM_SYSKEYDOWN:
      // Shift+F10 asks for the context menu from the keyboard (Qt reports the menu key
      // itself as a context-menu event).
      if (M.WParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
        // The point (-1, -1) tells WMContextMenu that no mouse position belongs to the request.
        SendMessage(FHandle, WM_CONTEXTMENU, FHandle, MakeLParam(-1, -1));
        return;
      }
      TControl::DefaultHandler(M);
      return;
    case WM_SETCURSOR:
      // The parents are asked first. The message keeps this window's handle, so a parent does not
      // treat it as its own and passes it further up; only when none answers is the class cursor
      // set.
      if (Parent() && Parent()->Perform(WM_SETCURSOR, M.WParam, M.LParam) != 0) {
        M.Result = 1;
        return;
      }
      if (static_cast<HWND>(M.WParam) == FHandle) {
        if (HCURSOR h = Screen ? Screen->Cursors(FClassCursor) : nullptr) ::SetCursor(h);
        FWidget->setCursor(gui_glue::QtCursor(FClassCursor));
        M.Result = 1;
      }
      return;
    default:
      TControl::DefaultHandler(M);
      return;
  }
}

void TWinControl::SetWindowTextDirect(const String& v) {
  TControl::SetWindowTextDirect(v);
  // A title is meaningful only for a window of its own, so a child's widget gets none.
  if (!Parent()) FWidget->setWindowTitle(ToQString(v));
}

// ================================================================ TControlCanvas

KELM_PUBLISH(TControlCanvas) {}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* v) {
  if (v == FControl) return;
  // Released before FControl changes, because FreeHandle finds the window the device context
  // belongs to through the old control.
  FreeHandle();
  FControl = v;
}

void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  HDC dc = FDeviceContext;
  // Cleared before SetHandle and ReleaseDC, so a call that comes back here finds nothing left to
  // free.
  FDeviceContext = nullptr;
  SetHandle(nullptr);
  HWND h = 0;
  if (auto* w = KindCast<TWinControl>(FControl)) h = w->Handle();
  else if (FControl && FControl->Parent()) h = FControl->Parent()->Handle();
  ReleaseDC(h, dc);
}

void TControlCanvas::CreateHandle() {
  if (!FControl || FDeviceContext) return;
  // Outside painting the canvas draws on the control's own pixels; a windowless control
  // draws on its parent's, moved to its place and clipped to it.
  if (auto* w = KindCast<TWinControl>(FControl)) {
    FDeviceContext = GetDC(w->Handle());
  } else if (TWinControl* p = FControl->Parent()) {
    FDeviceContext = GetDC(p->Handle());
    if (FDeviceContext) {
      // A control at Left 40 gets a window origin of -40, so its own (0, 0) falls on the parent's
      // pixel 40.
      SetWindowOrgEx(FDeviceContext, -FControl->Left(), -FControl->Top(), nullptr);
      IntersectClipRect(FDeviceContext, 0, 0, FControl->Width(), FControl->Height());
    }
  }
  if (FDeviceContext) SetHandle(FDeviceContext);
}

void TControlCanvas::Changed() {
  TCanvas::Changed();
  // FDeviceContext is set only by CreateHandle. A canvas that was lent a device context for a
  // paint therefore schedules nothing here, while drawing done outside painting has to be brought
  // to the screen.
  if (!FDeviceContext || !FControl) return;
  TWinControl* w = KindCast<TWinControl>(FControl);
  if (!w) w = FControl->Parent();
  if (w) static_cast<TControlWidget*>(gui_glue::TAccess::Widget(w))->ScheduleAll();
}

// ================================================================ TCustomControl

KELM_PUBLISH(TCustomControl) {}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
}

// Detaching releases a device context the canvas may still hold and clears its pointer to this
// control before the control's remaining parts are destroyed.
TCustomControl::~TCustomControl() { FCanvas->SetControl(nullptr); }

void TCustomControl::PaintWindow(HDC DC) {
  // The canvas works on the given device context while Paint runs, so derived controls draw on it
  // without handling the DC themselves.
  PaintOnCanvas(*FCanvas, DC, [this] { Paint(); });
}

// ================================================================ TGraphicControl

KELM_PUBLISH(TGraphicControl) {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() { FCanvas->SetControl(nullptr); }

void TGraphicControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    HDC dc = reinterpret_cast<HDC>(M.WParam);
    // Paint belongs to derived classes, whose part of the object may already be gone while the
    // control is being destroyed. The message ends here in either case.
    if (dc && !ComponentState().Contains(csDestroying)) PaintOnCanvas(*FCanvas, dc, [this] { Paint(); });
    return;
  }
  TControl::Dispatch(M);
}

// ---------------------------------------------------------------- geometry from Qt

namespace gui_glue {

void TAccess::WidgetResized(TWinControl* C, int W, int H) {
  if (C->FApplyingGeometry) return;
  TRect nc = C->FNC, in = C->InsideMargins();
  // The reverse of ApplyGeometry: the part of the frame outside the widget is added back, so a
  // widget 98 wide with one outside pixel on each side gives a control width of 100.
  int nw = W + (nc.Left - in.Left) + (nc.Right - in.Right);
  int nh = H + (nc.Top - in.Top) + (nc.Bottom - in.Bottom);
  if (nw == C->Width() && nh == C->Height()) return;
  {
    // The size came from the widget, so UpdateBoundsRect must not set it there again; with the
    // flag up its call to ApplyGeometry does nothing.
    TRestore applying(C->FApplyingGeometry, true);
    C->UpdateBoundsRect(Bounds(C->Left(), C->Top(), nw, nh));
  }
  if (!C->Parent()) WindowPlacedByManager(C);
}

void TAccess::WidgetMoved(TWinControl* C, int X, int Y) {
  if (C->FApplyingGeometry) return;
  const bool moved = X != C->Left() || Y != C->Top();
  if (moved) {
    C->FApplyingGeometry = true;
    // The base class's method is called directly: only the place is new, so the size messages and
    // repainting of TWinControl's version are not needed.
    C->TControl::UpdateBoundsRect(Bounds(X, Y, C->Width(), C->Height()));
    C->FApplyingGeometry = false;
  }
  // The frame may have moved the client area where the window's place stayed.
  C->SendMoved();
  if (moved && !C->Parent()) WindowPlacedByManager(C);
}

void TAccess::SetApplyingGeometry(TWinControl* C, bool V) { C->FApplyingGeometry = V; }
bool TAccess::ApplyingGeometry(const TWinControl* C) { return C->FApplyingGeometry; }

}  // namespace gui_glue
