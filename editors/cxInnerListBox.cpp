// The inner list box: forwarding to its container, the owner-drawn scroll bars over the
// native ones, the incremental search, the drag rule and owner-drawn items.
#include "editors/cxInnerListBox.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxObjectLinks.h"
#include "editors/cxScrollBar.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/SysColors.h"
#include "gui/Window.h"
#include "gui/WinScroll.h"

namespace {
// Runs a list box as the inner part of a container. Input usually goes through the list box first
// and then to the container, but key and wheel input is offered to the container first, which can
// consume it. Messages that may move or resize the native scroll bars end in UpdateScrollBars,
// which copies their place and values to the drawn bars; scrolling a drawn bar is sent back to the
// native list. Handlers that run outside code hold an object link and check it before touching the
// list box again, since that code may destroy it.
Cardinal (*gTickSource)() = &GetTickCount;

// Takes the last whole character (UTF-8) off a text.
void DropLastChar(String& S) {
  // Utf8PrevChar gives the start of the last character: an "a" followed by a two-byte character is
  // 3 bytes long and is cut to 1. An empty text stays empty.
  S.resize(S.empty() ? 0 : Utf8PrevChar(S, S.size()));
}
}  // namespace

// A null source puts GetTickCount back. The source is shared by all list boxes of the process.
void TcxCustomInnerListBox::SetTickSourceForTest(Cardinal (*Source)()) { gTickSource = Source ? Source : &GetTickCount; }

KELM_PUBLISH(TcxCustomInnerListBox) { Published(b); }

TcxCustomInnerListBox::TcxCustomInnerListBox(TComponent* AOwner) : TListBox(AOwner) {
  FCanvas = std::make_unique<TcxCanvas>(Canvas());
  FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
  FLookAndFeel->SetOnChanged(TcxLookAndFeelChangedEvent::Lambda(
      [this](TcxLookAndFeel* Sender, TcxLookAndFeelValues) { HandleLookAndFeelChange(Sender); }));
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    auto* bar = new TcxScrollBar(this);
    // Asks for the opRemove notice with which Notification clears the pointer, so a bar freed
    // elsewhere is not used again.
    bar->FreeNotification(this);
    bar->SetKind(kind);
    bar->SetSmallChange(1);
    // Bars start hidden and get a parent only when SyncBar finds a visible native bar to cover.
    bar->SetVisible(false);
    bar->LookAndFeel()->SetMaster(FLookAndFeel.get());
    (kind == sbHorizontal ? FHScrollBar : FVScrollBar) = bar;
  }
  FHScrollBar->SetOnScroll(TScrollEvent(this, &TcxCustomInnerListBox::HScrollBarScroll));
  FVScrollBar->SetOnScroll(TScrollEvent(this, &TcxCustomInnerListBox::VScrollBarScroll));
  SetBorderStyle(bsNone);
  SetControlStyle(ControlStyle() + csDoubleClicks - csOpaque);
  SetParentColor(false);
  SetParentFont(true);
}

TcxCustomInnerListBox::~TcxCustomInnerListBox() {
  // The bars follow this look-and-feel: they go first.
  delete FHScrollBar;
  delete FVScrollBar;
  FLookAndFeel.reset();
}

// Clears the pointer of a bar that is going away. The other methods therefore test both bars for
// null before using them.
void TcxCustomInnerListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TListBox::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FHScrollBar) FHScrollBar = nullptr;
  if (AComponent == FVScrollBar) FVScrollBar = nullptr;
}

void TcxCustomInnerListBox::HandleLookAndFeelChange(TObject*) {
  // Without a window there is nothing to repaint, and the next paint uses the new look anyway.
  if (HandleAllocated()) Invalidate();
}

void TcxCustomInnerListBox::HandleMouseLeave(TControl*) {
  if (Container) Container->RefreshAtCursor(true);
}

// ---------------------------------------------------------------- forwarding

void TcxCustomInnerListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TListBox::MouseDown(Button, Shift, X, Y);
  // The inherited handler can run event code that frees this list box, so the link is tested
  // before Container, which is a member, is read.
  if (!link.Alive() || !Container) return;
  // HostedMouseDown is true just while the container handles this press, and gets its former value
  // back afterwards.
  TRestore<bool> hosted(Container->HostedMouseDown, true);
  // Adding Left and Top moves the point from the list's client space to its parent's: with the
  // list at (2, 3), a press at (10, 5) is passed on as (12, 8).
  Container->InnerMouseDown(Button, Shift, X + Left(), Y + Top());
}

void TcxCustomInnerListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TListBox::MouseMove(Shift, X, Y);
  if (link.Alive() && Container) Container->InnerMouseMove(Shift, X + Left(), Y + Top());
}

void TcxCustomInnerListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TListBox::MouseUp(Button, Shift, X, Y);
  if (link.Alive() && Container) Container->InnerMouseUp(Button, Shift, X + Left(), Y + Top());
}

void TcxCustomInnerListBox::Click() {
  TcxObjectLinkScope link(this);
  TListBox::Click();
  if (!link.Alive()) return;
  // A click can scroll the list, so the drawn bar is moved to the new top item, limited to the
  // range the bar holds at this moment.
  if (FVScrollBar) FVScrollBar->SetPosition(std::clamp(TopIndex(), FVScrollBar->Min(), FVScrollBar->Max()));
  if (Container) Container->InnerClick();
}

void TcxCustomInnerListBox::DblClick() {
  TcxObjectLinkScope link(this);
  TListBox::DblClick();
  if (link.Alive() && Container) Container->InnerDblClick();
}

bool TcxCustomInnerListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The list scrolls only when the container leaves the wheel unhandled.
  if (Container && Container->InnerMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return TListBox::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TcxCustomInnerListBox::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Without a container Accept is left as the caller set it.
  if (Container) static_cast<TControl*>(Container)->DragOver(Source, X + Left(), Y + Top(), State, Accept);
}

void TcxCustomInnerListBox::DragDrop(TObject* Source, int X, int Y) {
  if (Container) Container->DragDrop(Source, X + Left(), Y + Top());
}

void TcxCustomInnerListBox::KeyDown(Word& Key, TShiftState Shift) {
  TcxObjectLinkScope link(this);
  // The container sees the key before the list does and can swallow it by setting it to 0.
  if (Container) Container->InnerKeyDown(Key, Shift);
  if (link.Alive() && Key != 0) TListBox::KeyDown(Key, Shift);
}

void TcxCustomInnerListBox::KeyUp(Word& Key, TShiftState Shift) {
  if (Key == VK_TAB) Key = 0;
  TcxObjectLinkScope link(this);
  if (Container) Container->InnerKeyUp(Key, Shift);
  if (link.Alive() && Key != 0) TListBox::KeyUp(Key, Shift);
}

// The order matters: Tab is dropped first, the container sees the key next, Enter is dropped after
// that, then OnKeyPress runs and what remains goes to the search. Any step that sets Key to 0 ends
// the chain.
void TcxCustomInnerListBox::KeyPress(Char& Key) {
  if (Key == U'\t') Key = 0;
  TcxObjectLinkScope link(this);
  if (Key != 0 && Container) Container->InnerKeyPress(Key);
  if (!link.Alive()) return;
  if (Key == U'\r') Key = 0;
  if (Key != 0 && OnKeyPress) OnKeyPress(this, Key);
  // The platform list box's own search is replaced by the incremental search.
  if (link.Alive() && Key != 0) IncrementalSearch(Key);
}

void TcxCustomInnerListBox::DefaultHandler(TMessage& Message) {
  // The inherited default handling runs only for messages the container does not claim.
  if (Container && Container->HostedDefaultHandler(Message)) return;
  TListBox::DefaultHandler(Message);
}

// ---------------------------------------------------------------- search

void TcxCustomInnerListBox::IncrementalSearch(Char& Key) {
  if (!AutoComplete()) return;
  const Cardinal now = gTickSource();
  // With the default delay of 500, keys at ticks 1000 and 1400 build one text, while a key at 1900
  // starts a new one. The unsigned difference stays right when the tick counter wraps to zero.
  if (now - FLastKeyTime >= FAutoCompleteDelay) FSearchText.clear();
  FLastKeyTime = now;
  if (Key == U'\b') DropLastChar(FSearchText);
  else AppendUtf8(FSearchText, Key);
  // Backspace has removed the last character, or there was none: the selection returns to the
  // first item.
  if (FSearchText.empty()) {
    SetItemIndex(0);
    Click();
    return;
  }
  // The native search starts at -1, meaning before the first item, so the whole list is searched
  // on each key. A virtual list is asked through DoFindData instead. A negative result leaves the
  // selection alone and keeps the typed text.
  const int found = IsVirtual() ? DoFindData(FSearchText)
                                : static_cast<int>(Perform(LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>(FSearchText.c_str())));
  if (found >= 0) {
    if (MultiSelect()) {
      // In a multi-select list the old selection is cleared first, so that the found item ends up
      // as the only one selected.
      ClearSelection();
      Perform(LB_SELITEMRANGE, 1, MakeLParam(found, found));
    }
    SetItemIndex(found);
    Click();
  }
  // A typed character is used up even when nothing matched; Backspace, Enter and Escape keep their
  // value for the caller.
  if (Key != U'\b' && Key != U'\r' && Key != 27) Key = 0;
}

// ---------------------------------------------------------------- owner-drawn scroll bars

void TcxCustomInnerListBox::UpdateScrollBars() {
  // Moving or reparenting a bar can send messages that lead back here. The updating flag and the
  // parent lock stop that recursion, and a list being destroyed no longer touches its bars.
  if (ComponentState().Contains(csDestroying) || FScrollBarParentLock > 0 || FScrollBarsUpdating) return;
  TRestore<bool> updating(FScrollBarsUpdating, true);
  if (FHScrollBar) SyncBar(FHScrollBar, OBJID_HSCROLL, SB_HORZ);
  if (FVScrollBar) SyncBar(FVScrollBar, OBJID_VSCROLL, SB_VERT);
}

void TcxCustomInnerListBox::SyncBar(TcxScrollBar* Bar, int ObjectId, int Kind) {
  bool visible = false;
  TRect bounds;
  SCROLLBARINFO info;
  // A native bar that is hidden or off screen, or a list without a parent or window, leaves
  // visible false, and the drawn bar is then hidden.
  if (Parent() && HandleAllocated() && GetScrollBarInfo(Handle(), ObjectId, &info) &&
      !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN))) {
    visible = true;
    Bar->SetEnabled(!(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) && Parent()->Enabled());
    // The native bar's rectangle is in screen coordinates, but the drawn bar is a child of the
    // list's parent and needs that parent's client space.
    const TPoint at = Parent()->ScreenToClient(info.rcScrollBar.TopLeft());
    const int w = info.rcScrollBar.Width(), h = info.rcScrollBar.Height();
    // A bar that would start left of or above the parent's client area, or that is larger than the
    // list itself, is not shown.
    if (at.X < 0 || at.Y < 0 || w > Width() || h > Height()) visible = false;
    else bounds = Bounds(at.X, at.Y, w, h);
  }
  if (visible) {
    {
      TRestore<int> lock(FScrollBarParentLock, FScrollBarParentLock + 1);
      Bar->SetParent(Parent());
    }
    // Bounds are set after the parent because they are relative to it. BringToFront then puts the
    // bar above the list, whose native bar it covers.
    Bar->SetBoundsRect(bounds);
    Bar->SetCtl3D(false);
    Bar->BringToFront();
  } else {
    Bar->SetBounds(0, 0, 0, 0);
  }
  Bar->SetVisible(visible);
  if (!Bar->Visible()) return;
  SCROLLINFO si;
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!GetScrollInfo(Handle(), Kind, &si)) return;
  // A page beyond the range would be refused: it is lowered to what the range holds.
  int page = static_cast<int>(si.nPage);
  if (si.nMax < page) page = si.nMax;
  // For a range of 5 to 9 and a page of 8, the line above changes nothing and this one lowers the
  // page to the 5 positions in the range. For 0 to 9 and a page of 20, the line above already
  // gives 9.
  page = std::min(page, si.nMax - si.nMin + 1);
  Bar->AssignScrollValues(si.nMin, si.nMax, si.nPos, std::max(page, 0), true);
}

TRect TcxCustomInnerListBox::ScrollBarCornerRect() {
  if (!FHScrollBar || !FVScrollBar || !FHScrollBar->Visible() || !FVScrollBar->Visible() || !Parent()) return TRect();
  TRect window;
  GetWindowRect(Handle(), &window);
  // The corner takes its left edge from the vertical bar and its top from the horizontal one. It
  // goes through screen coordinates because the bars are placed in the parent while the result is
  // relative to the list's window.
  const TPoint at = Parent()->ClientToScreen({FVScrollBar->Left(), FHScrollBar->Top()});
  return Bounds(at.X - window.Left, at.Y - window.Top, FVScrollBar->Width(), FHScrollBar->Height());
}

void TcxCustomInnerListBox::HScrollBarScroll(TObject*, TScrollCode Code, int& Position) {
  if (!FHScrollBar || !FHScrollBar->HandleAllocated()) return;
  TMessage m;
  m.Msg = WM_HSCROLL;
  m.WParam = MakeWParam(Code, Position);
  m.LParam = static_cast<LPARAM>(FHScrollBar->Handle());
  TListBox::DefaultHandler(m);  // the list box's own scrolling, past every subclass
  // The native list may stop elsewhere than asked, so the position it really reached is handed
  // back to the drawn bar.
  Position = GetScrollPos(Handle(), SB_HORZ);
}

void TcxCustomInnerListBox::VScrollBarScroll(TObject*, TScrollCode Code, int& Position) {
  if (!FVScrollBar || !FVScrollBar->HandleAllocated()) return;
  if (Code == scLineUp || Code == scLineDown) {
    // Line steps set the top item directly from the bar's position; other scroll codes go through
    // the native handling below.
    SetTopIndex(Position);
    return;
  }
  TMessage m;
  m.Msg = WM_VSCROLL;
  m.WParam = MakeWParam(Code, Position);
  m.LParam = static_cast<LPARAM>(FVScrollBar->Handle());
  TListBox::DefaultHandler(m);
  Position = GetScrollPos(Handle(), SB_VERT);
}

// ---------------------------------------------------------------- messages

void TcxCustomInnerListBox::WndProc(TMessage& M) {
  if (Container && Container->HostedKeyMessage(M)) return;
  // The press is decided here, before the platform would start an automatic drag of the
  // list box itself (it shares the container's drag mode): the container is what drags.
  if (M.Msg == WM_LBUTTONDOWN && Container && Container->DragMode() == dmAutomatic && !Container->IsInDesigner())
    return LeftButtonDown(M);
  TcxObjectLinkScope link(this);
  TListBox::WndProc(M);
  if (!link.Alive()) return;
  switch (M.Msg) {
    case WM_SETREDRAW:
      // Turning redraw off needs no update. Turning it on again does, as items may have changed in
      // the meantime.
      if (M.WParam == 0) break;
      [[fallthrough]];
    case WM_WINDOWPOSCHANGED: case WM_SIZE: case WM_HSCROLL: case WM_VSCROLL: case LB_ADDSTRING:
    case LB_INSERTSTRING: case LB_DELETESTRING: case LB_RESETCONTENT: case LB_SETCURSEL:
    case LB_SETHORIZONTALEXTENT: case LB_SETTOPINDEX: case LB_SETCARETINDEX: case WM_MOUSEWHEEL:
    case CM_WININICHANGE:
      // Runs after the inherited handling, so the native bars already show the new range, position
      // and size when they are read.
      UpdateScrollBars();
      break;
    default:
      break;
  }
}

void TcxCustomInnerListBox::LeftButtonDown(TMessage& M) {
  const TDragMode saved = DragMode();
  // Manual mode keeps the inherited handling below from starting a drag of the list itself. The
  // former mode is put back on leaving.
  SetDragMode(dmManual);
  TScopeExit restore([this, saved] { SetDragMode(saved); });
  const TShiftState shift = KeysToShiftState(static_cast<Word>(M.WParam));
  const bool shiftOnly = shift.Contains(ssShift) && !shift.Contains(ssCtrl);
  const int item = ItemAtPos(PointFromLParam(M.LParam), true);
  // Shift without Ctrl is left out here because it extends the selection. Returning before the
  // inherited handling keeps a multiple selection from collapsing to the pressed item.
  if (MultiSelect() && !shiftOnly && item >= 0 && Selected(item)) {
    // A press on a selected item drags the selection as it is.
    Container->BeginDrag(false, -1);
    return;
  }
  TcxObjectLinkScope link(this);
  TListBox::WndProc(M);
  // In a multi-select list a press with Shift or Ctrl only changes the selection; other presses
  // also start the container's drag.
  if (link.Alive() && (!MultiSelect() || !(shift.Contains(ssShift) || shift.Contains(ssCtrl))))
    Container->BeginDrag(false, -1);
}

void TcxCustomInnerListBox::DrawItemMessage(TMessage& M) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
  if (!dis) return;
  const TOwnerDrawState state = TOwnerDrawState::FromBits(dis->itemState & 0xFFFF);
  TCanvas* c = Canvas();
  c->SetHandle(dis->hDC);
  // The device context belongs to the sender of the message, so the canvas lets go of it on every
  // way out.
  TScopeExit release([c] { c->SetHandle(nullptr); });
  c->Font()->Assign(Font());
  c->Brush()->Assign(Brush());
  // The highlight colours are set before DrawItem runs, so item drawing starts from them. A
  // negative item number means no item, and only the background is filled.
  if (dis->itemID >= 0 && state.Contains(odSelected)) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  }
  if (dis->itemID >= 0) DrawItem(dis->itemID, dis->rcItem, state);
  else c->FillRect(dis->rcItem);
  if (state.Contains(odFocused) && DrawsFocusRect()) DrawFocusRect(dis->hDC, dis->rcItem);
  M.Result = 1;
}

void TcxCustomInnerListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      TListBox::Dispatch(M);
      if (Container) {
        M.Result |= DLGC_WANTCHARS;
        // A non-negative key state means Ctrl is up: plain Tab is then delivered to the list as a
        // key, while Ctrl+Tab is not asked for.
        if (GetKeyState(VK_CONTROL) >= 0) M.Result |= DLGC_WANTTAB;
      }
      return;
    case WM_KILLFOCUS:
      TListBox::Dispatch(M);
      if (Container && !Container->IsShuttingDown()) Container->HandleFocusChangeFromHosted();
      return;
    case WM_SETFOCUS:
      TListBox::Dispatch(M);
      if (Container && !Container->IsShuttingDown() && !ComponentState().Contains(csDestroying) &&
          static_cast<HWND>(M.WParam) != Container->Handle())
        Container->HandleFocusChangeFromHosted();
      return;
    case WM_NCCALCSIZE:
      TListBox::Dispatch(M);
      if (!FScrollBarsUpdating) UpdateScrollBars();
      return;
    case WM_NCPAINT: {
      TListBox::Dispatch(M);
      const TRect corner = ScrollBarCornerRect();
      if (IsRectEmpty(corner)) return;
      HDC dc = GetWindowDC(Handle());
      HBRUSH brush = CreateSolidBrush(ColorToRGB(clBtnFace));
      TScopeExit release([&] {
        DeleteObject(brush);
        ReleaseDC(Handle(), dc);
      });
      // Fills the square between the two bars, which neither of them covers. The window device
      // context has its origin at the window's corner, matching the coordinates of
      // ScrollBarCornerRect.
      FillRect(dc, corner, brush);
      return;
    }
    case CN_DRAWITEM: return DrawItemMessage(M);
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TListBox::Dispatch(M);
      // A zero LParam means the mouse entered or left the list box itself; otherwise it holds the
      // control concerned.
      auto* c = M.LParam ? reinterpret_cast<TControl*>(M.LParam) : this;
      if (M.Msg == CM_MOUSEENTER) HandleMouseEnter(c);
      else HandleMouseLeave(c);
      return;
    }
    default: TListBox::Dispatch(M);
  }
}
