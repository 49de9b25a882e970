// TcxControl: construction, the window procedure, focus on click, mouse, keys, menus, the
// wheel, painting and the message table.
#include "editors/cxControl.h"

#include "core/ClassBuilder.h"
#include "editors/cxCanvas.h"
#include "editors/cxControlScrollBars.h"
#include "editors/cxControlUtils.h"
#include "editors/cxDragAndDrop.h"
#include "editors/cxObjectLinks.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/Screen.h"
#include "gui/Window.h"

// Carries a window control's messages through two layers: WndProc adds follow-up work to presses,
// focus changes and paints, and Dispatch routes single messages to their handlers. A press goes
// through MouseDown, which takes the focus, arms a drag and marks the control pressed, then
// through AfterMouseDown, which may start an automatic drag or panning. MouseMove tracks the drag,
// MouseUp ends it, and Esc or WM_CANCELMODE abandons it. These paths share the drag phase, the
// pressed flag and the capture object. A handler may free the control, so code that goes on after
// one tests an object link first.
KELM_PUBLISH(TcxControl) {}

TcxControl::TcxControl(TComponent* AOwner) : TCustomControl(AOwner) {
  RegisterEditorCursors();
  FCanvas = std::make_unique<TcxCanvas>(Canvas());
  FDefaultCursor = Cursor();
  FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
  FLookAndFeel->SetOnChanged(TcxLookAndFeelChangedEvent(this, &TcxControl::LookAndFeelChanged));
  CreateScrollBars();
  SetTabStop(true);
  SetControlStyle(ControlStyle() + csParentBackground);
}

TcxControl::~TcxControl() {
  // Drags end first, while the scroll bars, popup menu link and look and feel still exist. The
  // object links are cleared last.
  EndDrag(false);
  EndDragAndDrop(false);
  DestroyScrollBars();
  FFontListeners.clear();
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  delete FDragImages;
  FDragImages = nullptr;
  FLookAndFeel.reset();
  ClearObjectLinks(this);
}

void TcxControl::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues Values) {
  HandleLookAndFeelChange(Sender, Values);
}

TcxLookAndFeelPainterClass TcxControl::GetPainter() { return FLookAndFeel->Painter(); }

// ---------------------------------------------------------------- properties

void TcxControl::SetPopupMenu(TComponent* Value) {
  // A component that is neither a popup menu nor a menu provider counts as nil, so assigning one
  // clears the current menu.
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !dynamic_cast<IcxPopupMenuProvider*>(Value)) Value = nullptr;
  if (FPopupMenu == Value) return;
  // The free notification moves with the pointer: it lets Notification clear FPopupMenu when the
  // menu is destroyed before this control.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TcxControl::SetFrameStyle(TcxFrameStyle Value) {
  if (FFrameStyle == Value) return;
  FFrameStyle = Value;
  // The frame takes its width from the content area, so the scroll bars are refreshed before the
  // repaint.
  HandleBoundsChange();
  Invalidate();
}

void TcxControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TcxControl::SetMouseCaptureObject(TPersistent* Value) {
  if (FMouseCaptureObject == Value) return;
  // The old capture object hears of its loss before the field changes, so during that call
  // FMouseCaptureObject still names it.
  if (auto* previous = dynamic_cast<IcxCaptureObject*>(FMouseCaptureObject)) previous->MouseCaptureLost();
  const bool had = MouseCapture();
  FMouseCaptureObject = Value;
  SetMouseCapture(Value != nullptr);
  // Losing the capture while a drag is only pending cancels that drag: Dispatch handles
  // WM_CANCELMODE with EndDragAndDrop(false). Its later call back into this method with nullptr
  // returns at once, because the field is already nullptr.
  if (had && !MouseCapture() && FDragDropPhase == ddpPending) Perform(WM_CANCELMODE, 0, 0);
}

void TcxControl::CancelMouseOperations() {
  FPressed = false;
  SetMouseCaptureObject(nullptr);
}

void TcxControl::InvalidateArea(const TRect& R, bool Erase) {
  if (HandleAllocated()) ::InvalidateRect(Handle(), &R, Erase);
}

// ---------------------------------------------------------------- bounds and hooks

bool TcxControl::FocusesOnClick() { return !IsInDesigner() && FClickFocus && MayFocus() && CanFocus(); }
bool TcxControl::FocusesOnClickAt(int, int) { return FocusesOnClick(); }
bool TcxControl::FocusesOnScrollBarClick(TcxControlScrollBar*) { return FocusesOnClick(); }
bool TcxControl::IsInDesigner() { return ComponentState().Contains(csDesigning); }
bool TcxControl::HasInputFocus() { return Focused(); }
TCursor TcxControl::CursorAt(int, int) { return FDefaultCursor; }

int TcxControl::FrameWidth() { return FFrameStyle == cfsPainter ? GetPainter()->BorderWidth() : 0; }

// Before the window exists there is no client area to ask for, so the control's own size stands
// in.
TRect TcxControl::FullBounds() { return HandleAllocated() ? ClientRect() : Rect(0, 0, Width(), Height()); }

// The frame comes off all four sides, then each visible scroll bar off its own edge. With bounds
// 0,0,200,100, a frame of 2 and a vertical bar 17 wide, the result is 2,2,181,98.
TRect TcxControl::ContentBounds() {
  TRect r = FullBounds();
  const int w = FrameWidth();
  InflateRect(r, -w, -w);
  if (HorzScrollBarVisible()) r.Bottom -= FHScrollBar->Height();
  if (VertScrollBarVisible()) r.Right -= FVScrollBar->Width();
  return r;
}

// Without a visible vertical bar this gives wskNone, and DoMouseWheel then reports the wheel as
// unhandled.
TcxWheelScrollKind TcxControl::WheelScrollKind() { return VertScrollBarVisible() ? wskVertical : wskNone; }

bool TcxControl::CanFocusNow() {
  if (!CanFocus()) return false;
  // The control's own test is not enough: its form must also be able to take the focus. A control
  // outside any form needs only its own test.
  TCustomForm* form = GetParentForm(this);
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

void TcxControl::AttachChildComponent(TcxControlChildComponent* Child) { Child->SetOwnerControl(this); }
void TcxControl::DetachChildComponent(TcxControlChildComponent* Child) { Child->SetOwnerControl(nullptr); }

void TcxControl::HandleBoundsChange() { RefreshScrollBars(); }
void TcxControl::HandleCursorChange() { FDefaultCursor = Cursor(); }
void TcxControl::HandleFocusChange() {
  if (OnFocusChanged) OnFocusChanged(this);
}
void TcxControl::HandleFontChange() {
  // The loop runs over a copy, so a listener may add or remove listeners during the call without
  // invalidating the iteration.
  for (IcxFontListener* l : std::vector<IcxFontListener*>(FFontListeners)) l->FontChanged(this, Font());
  Invalidate();
}
void TcxControl::HandleMouseEnter(TControl*) { OnMouseEnter(this); }
void TcxControl::HandleMouseLeave(TControl*) { OnMouseLeave(this); }

// In the designer the control claims the mouse only during a drag and drop or while it is pressed;
// otherwise the designer keeps it.
bool TcxControl::DesignHitTestAt(int, int, TShiftState) { return FDragDropPhase != ddpIdle || FPressed; }

bool TcxControl::AcceptsClickAt(int X, int Y) { return DragMode() == dmManual || IsNearPressPoint(X, Y); }

void TcxControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
}

void TcxControl::CreateWnd() {
  TCustomControl::CreateWnd();
  PrepareWindow();
}

void TcxControl::Resize() {
  TCustomControl::Resize();
  HandleBoundsChange();
}

void TcxControl::Paint() {
  if (FFrameStyle == cfsPainter) {
    GetPainter()->PaintBorder(FCanvas.get(), FullBounds());
    // The clip is set after the border is painted: set earlier it would cut the border off, and
    // without it the inherited painting could draw over the frame.
    FCanvas->IntersectClipArea(ContentBounds());
  }
  TCustomControl::Paint();
}

// ---------------------------------------------------------------- window procedure

void TcxControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_PAINT: case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      break;
    default:
      // Nothing follows the handling of any other message, so no link watches this control.
      TCustomControl::WndProc(M);
      return;
  }
  // The handling below can run code that frees this control. No member may be touched after it
  // until the link has been tested.
  TcxObjectLinkScope link(this);
  const TPoint pt = PointFromLParam(M.LParam);
  bool direct = false;
  if ((M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) && !::CurrentDragObject()) {
    const bool designing = IsInDesigner();
    // Dispatched straight to the handlers, so the platform starts no automatic drag on the
    // press: AfterMouseDown waits for the drag threshold first.
    if (((designing && DesignHitTestAt(pt.X, pt.Y, TShiftState{ssLeft})) || (!designing && DragMode() == dmAutomatic)) &&
        !ControlAtPos(pt, false)) {
      direct = true;
      // Bypassing the inherited WndProc also bypasses its button state, so csLButtonDown is set
      // here for the length of the dispatch.
      SetControlState(ControlState() + csLButtonDown);
      Dispatch(M);
      if (link.Alive()) SetControlState(ControlState() - csLButtonDown);
    }
  }
  if (!direct) TCustomControl::WndProc(M);
  if (!link.Alive()) return;
  switch (M.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      HandleFocusChange();
      break;
    case WM_PAINT: {
      // A change of this style flag is noticed here, by comparing it with the value seen at the
      // previous paint.
      const bool parentBackground = ControlStyle().Contains(csParentBackground);
      if (parentBackground != FLastParentBackground) {
        FLastParentBackground = parentBackground;
        HandleParentBackgroundChange();
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      TPoint p = pt;
      // The message packs each coordinate into 16 signed bits, so on a control larger than 32768 a
      // press at x = 40000 would arrive as -25536. The cursor position is read instead.
      if (Width() > 0x8000 || Height() > 0x8000) p = ScreenToClient(Mouse->CursorPos());
      const TMouseButton b = M.Msg == WM_LBUTTONDOWN ? mbLeft : M.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
      AfterMouseDown(b, p.X, p.Y);
      break;
    }
    default:
      break;
  }
}

void TcxControl::AfterMouseDown(TMouseButton Button, int X, int Y) {
  // The capture must still be held: MouseDown gives it up when the control fails to get the focus,
  // and then no automatic drag may start.
  if (Button == mbLeft && DragMode() == dmAutomatic && MouseCapture() &&
      (!IsInDesigner() || CanDragAtDesignTime(X, Y, {})) && CanStartAutoDrag(X, Y)) {
    if (DetectDragStart(Handle()) == 1) BeginDrag(true, -1);
  }
  if (Button == mbMiddle) Pan();
}

// ---------------------------------------------------------------- mouse

void TcxControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMouseDownPos = {X, Y};
  TcxObjectLinkScope link(this);
  // The second press of a double click skips the focus step, since the first press has already
  // been through it.
  if (FocusesOnClickAt(X, Y) && !Shift.Contains(ssDouble)) {
    if (CanFocus()) SetFocus();
    if (!link.Alive()) return;
    TCustomForm* form = GetParentForm(this);
    // The form can already name this control as active while its window lacks the input focus; the
    // direct Windows call then moves the focus.
    if (form && form->ActiveControl() == this && !HasInputFocus()) ::SetFocus(Handle());
    if (!link.Alive()) return;
    // The focus went elsewhere (a handler took it back): the press is not for this control.
    if (!HasInputFocus() && !AllowsUnfocusedMouseDown()) {
      SetMouseCapture(false);
      return;
    }
  }
  // The drag is armed before BeforeMouseDown and the inherited handler run, so both already see
  // its phase. Each step may free the control, hence a test after each.
  ArmDragAndDrop(Button, Shift, X, Y);
  if (!link.Alive()) return;
  BeforeMouseDown(Button, Shift, X, Y);
  if (!link.Alive()) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // A handler may have released the capture, for instance by opening another window. The press is
  // then over and must not be recorded.
  if (link.Alive() && MouseCapture()) FPressed = true;
}

void TcxControl::MouseMove(TShiftState Shift, int X, int Y) {
  // A per-point cursor is shown without becoming the control's default.
  const TCursor saved = FDefaultCursor;
  SetCursor(CursorAt(X, Y));
  // Setting the cursor can reach HandleCursorChange, which overwrites the default. Without this
  // line a cursor meant for one point would be what CursorAt returns for the others.
  FDefaultCursor = saved;
  // Only a handler can free the control here: without one no guard is needed.
  if (!OnMouseMove) {
    TCustomControl::MouseMove(Shift, X, Y);
    TrackDragAndDrop(X, Y);
    return;
  }
  TcxObjectLinkScope link(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (link.Alive()) TrackDragAndDrop(X, Y);
}

void TcxControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FPressed = false;
  TcxObjectLinkScope link(this);
  // The drag and the capture end before the inherited MouseUp, so its handlers run with the mouse
  // operation finished.
  EndMouseOperation();
  if (link.Alive()) TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TcxControl::EndMouseOperation() {
  // The drag must end before the capture goes. Releasing a capture object while the phase is still
  // ddpPending would send WM_CANCELMODE and end the drag with false instead of true.
  EndDragAndDrop(true);
  SetMouseCaptureObject(nullptr);
}

// ---------------------------------------------------------------- menus, keys, wheel

bool TcxControl::ShowPopupMenu(TComponent* AMenu, int X, int Y) {
  if (!AMenu) return false;
  if (auto* provider = dynamic_cast<IcxPopupMenuProvider*>(AMenu)) {
    provider->Popup(X, Y);
    return true;
  }
  // A menu with AutoPopup off is not shown and the result is false, so the caller goes on to the
  // native handling.
  if (auto* menu = dynamic_cast<TPopupMenu*>(AMenu); menu && menu->AutoPopup()) {
    menu->SetPopupComponent(this);
    menu->Popup(X, Y);
    return true;
  }
  return false;
}

void TcxControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  TCustomControl::DoContextPopup(MousePos, Handled);
  if (Handled) return;
  // Position -1,-1 marks a menu asked for by keyboard. It opens at the client area's top left
  // corner: for a client origin at screen 300,200 the menu appears there.
  const bool keyboard = MousePos.X == -1 && MousePos.Y == -1;
  const TPoint p = ClientToScreen(keyboard ? TPoint{0, 0} : MousePos);
  Handled = ShowPopupMenu(FPopupMenu, p.X, p.Y);
}

void TcxControl::ContextMenuMessage(TMessage& M) {
  if (M.Result != 0) return;
  if (!IsInDesigner()) {
    TPoint p = PointFromLParam(M.LParam);
    const bool keyboard = p.X == -1 && p.Y == -1;
    // The keyboard marker must stay unconverted, or DoContextPopup would no longer recognise
    // -1,-1.
    if (!keyboard) p = ScreenToClient(p);
    // A mouse position outside the client area skips the control's own menu and goes to the native
    // handling.
    if (keyboard || PtInRect(ClientRect(), p)) {
      bool handled = false;
      DoContextPopup(p, handled);
      M.Result = handled ? 1 : 0;
      if (handled) return;
    }
  }
  // Unhandled: on to the native handling, not back into DoContextPopup.
  DefaultHandler(M);
}

bool TcxControl::IsPopupMenuShortCut(TMessage& Message) {
  if (IsInDesigner()) return false;
  // The nearest control's menu is asked first, then those of its ancestors. Parents that are no
  // TcxControl or have no menu are passed over, not treated as the end.
  for (TControl* c = this; c; c = c->Parent()) {
    auto* cx = dynamic_cast<TcxControl*>(c);
    if (!cx || !cx->FPopupMenu) continue;
    if (auto* provider = dynamic_cast<IcxPopupMenuProvider*>(cx->FPopupMenu)) {
      if (provider->IsShortCut(Message)) return true;
    } else if (auto* menu = dynamic_cast<TPopupMenu*>(cx->FPopupMenu)) {
      if (menu->IsShortCut(Message)) return true;
    }
  }
  return false;
}

void TcxControl::KeyDownMessage(TMessage& M) {
  if (IsPopupMenuShortCut(M)) {
    M.Result = 1;
    return;
  }
  if (FDragDropPhase == ddpIdle) return TCustomControl::Dispatch(M);
  // During a drag and drop only Esc gets through, as a key of the control itself.
  if (M.WParam == VK_ESCAPE) SendMessage(Handle(), WM_KEYDOWN, M.WParam, M.LParam);
  // The key counts as handled whether or not it was Esc. Esc was sent again as WM_KEYDOWN, which
  // brings it to KeyDown, where the drag is abandoned.
  M.Result = 1;
}

void TcxControl::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) EndDragAndDrop(false);
  TCustomControl::KeyDown(Key, Shift);
}

bool TcxControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  const TcxWheelScrollKind kind = WheelScrollKind();
  if (kind == wskNone) return false;
  const bool back = WheelDelta < 0;
  // Only the sign of the delta matters. A delta of -120 on a vertical scroller gives direction 4,
  // and with three wheel lines ScrollByDirection(4) runs three times.
  const int direction = kind == wskHorizontal ? (back ? 2 : 1) : (back ? 4 : 3);
  TcxObjectLinkScope link(this);
  for (int i = 0; i < Mouse->WheelScrollLines() && link.Alive(); ++i) ScrollByDirection(direction);
  return true;
}

// ---------------------------------------------------------------- messages

void TcxControl::PaintMessage(TMessage& M) {
  TObject* drag = CurrentDragObject();
  auto* platformDrag = dynamic_cast<TDragObject*>(drag);
  if (platformDrag) platformDrag->HideDragImage();
  TCustomControl::Dispatch(M);
  // Painting may have ended the drag and freed its object, so the pointer is compared with the
  // current one before it is used again.
  if (platformDrag && CurrentDragObject() == drag) platformDrag->ShowDragImage();
}

void TcxControl::SetCursorMessage(TMessage& M) {
  if (IsInDesigner() && FDragDropPhase == ddpIdle) {
    TPoint p = ScreenToClient(Mouse->CursorPos());
    // In the designer the control shows its own cursor only where it claims the mouse; elsewhere
    // the inherited handling chooses.
    if (DesignHitTestAt(p.X, p.Y, TShiftState{ssLeft})) {
      if (Screen) ::SetCursor(Screen->Cursors(CursorAt(p.X, p.Y)));
      M.Result = 1;
      return;
    }
  }
  TCustomControl::Dispatch(M);
}

void TcxControl::MouseEnterLeaveMessage(TMessage& M) {
  // A null LParam means the mouse entered or left this control itself; otherwise it names the
  // control concerned.
  auto* c = M.LParam ? reinterpret_cast<TControl*>(M.LParam) : this;
  // The control's own enter and leave fire through the handlers below only: the platform
  // passes the message on to the parents as it would.
  TMessage passed = M;
  passed.LParam = reinterpret_cast<LPARAM>(c);
  TcxObjectLinkScope link(this);
  TCustomControl::Dispatch(passed);
  if (!link.Alive()) return;
  if (M.Msg == CM_MOUSEENTER) HandleMouseEnter(c);
  else HandleMouseLeave(c);
}

void TcxControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_CANCELMODE: {
      TcxObjectLinkScope link(this);
      TCustomControl::Dispatch(M);
      if (!link.Alive()) return;
      // The drag is abandoned before CancelMouseOperations drops the capture, so that releasing it
      // finds no pending drag to cancel again.
      EndDragAndDrop(false);
      CancelMouseOperations();
      return;
    }
    case WM_CONTEXTMENU: return ContextMenuMessage(M);
    case WM_ERASEBKGND:
      if (ErasesBackground()) TCustomControl::Dispatch(M);
      else M.Result = 1;
      return;
    case WM_GETDLGCODE: {
      LRESULT r = 0;
      if (FWantedKeys.Contains(wkAll)) r += DLGC_WANTALLKEYS;
      if (FWantedKeys.Contains(wkArrows)) r += DLGC_WANTARROWS;
      if (FWantedKeys.Contains(wkChars)) r += DLGC_WANTCHARS;
      // GetKeyState is negative while a key is down, so with Ctrl held Tab is left to the dialog.
      // Wanting arrows and Tab gives 1 + 2 = 3, but only 1 while Ctrl is down.
      if (FWantedKeys.Contains(wkTab) && GetKeyState(VK_CONTROL) >= 0) r += DLGC_WANTTAB;
      M.Result = r;
      return;
    }
    case WM_NCCALCSIZE:
      TCustomControl::Dispatch(M);
      // Posted, not called, so the scroll bars are sized only after Windows has finished this size
      // calculation.
      PostMessage(Handle(), CM_CXSCROLLBARSIZE, 0, 0);
      return;
    case WM_PAINT: return PaintMessage(M);
    case WM_SETCURSOR: return SetCursorMessage(M);
    case CM_COLORCHANGED:
      HandleColorChange();
      TCustomControl::Dispatch(M);
      return;
    case CM_CURSORCHANGED:
      HandleCursorChange();
      TCustomControl::Dispatch(M);
      return;
    case CM_DESIGNHITTEST:
      TCustomControl::Dispatch(M);
      // The control's own hit test is asked only when the inherited handling has not already
      // claimed the point.
      if (M.Result == 0)
        M.Result = DesignHitTestAt(GetXLParam(M.LParam), GetYLParam(M.LParam), KeysToShiftState(Word(M.WParam)));
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(M);
      HandleFontChange();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: return MouseEnterLeaveMessage(M);
    case CM_CXSCROLLBARSIZE: return ScrollBarSizeMessage();
    case CM_TEXTCHANGED:
      // The message goes straight to DefaultHandler, without passing through the inherited
      // Dispatch like its neighbours.
      DefaultHandler(M);
      HandleTextChange();
      return;
    case CM_VISIBLECHANGED:
      TCustomControl::Dispatch(M);
      HandleVisibleChange();
      return;
    case CN_KEYDOWN: return KeyDownMessage(M);
    case CN_SYSKEYDOWN:
      // Unlike KeyDownMessage, this does not hold keys back during a drag and drop; it only gives
      // menu shortcuts precedence.
      if (IsPopupMenuShortCut(M)) M.Result = 1;
      else TCustomControl::Dispatch(M);
      return;
    default:
      TCustomControl::Dispatch(M);
  }
}
