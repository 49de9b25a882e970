/*
 * Keeps a range, a page and a position per axis, mirrors them in the window's scroll bars and
 * turns bar messages into position changes. A bar message runs from Dispatch to ScrollMessage,
 * which works out a target, and on to ChangeHorzPosition or ChangeVertPosition, which clamp it,
 * move the thumb and call the descendant's hook. Page and range changes go through SendBar instead
 * and call no hook. The second class is independent of the first: a thin panel that picks its
 * alignment from the place it is put in.
 */
#include "report/designtime/frxCtrls.h"

#include "core/ClassBuilder.h"
#include "gui/Canvas.h"
#include "gui/WinScroll.h"

#include <algorithm>

KELM_PUBLISH(TfrxScrollWin) {}
KELM_PUBLISH(TfrxTBPanel) {}

TfrxScrollWin::TfrxScrollWin(TComponent* AOwner)
    : TCustomControl(AOwner), FBars(std::make_unique<TWindowScrollBars>(this)) {}

TfrxScrollWin::~TfrxScrollWin() = default;

void TfrxScrollWin::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.Style |= WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN;
}

void TfrxScrollWin::SendBar(int Bar) {
  const bool horz = Bar == SB_HORZ;
  const int range = horz ? FHorzRange : FVertRange;
  const int page = horz ? FHorzPage : FVertPage;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  si.nMin = 0;
  // A range below the page is sent as maximum 0, so range 50 with page 80 leaves nothing to
  // scroll, while the stored range stays 50.
  si.nMax = range < page ? 0 : range;
  si.nPage = static_cast<UINT>(std::max(0, page));
  si.nPos = horz ? FHorzPosition : FVertPosition;
  si.nTrackPos = si.nPos;
  SetScrollInfo(Handle(), Bar, &si, true);
}

void TfrxScrollWin::ChangeHorzPage(int Value) {
  FHorzPage = Value;
  ChangeHorzRange(FHorzRange);
}

void TfrxScrollWin::ChangeVertPage(int Value) {
  FVertPage = Value;
  ChangeVertRange(FVertRange);
}

void TfrxScrollWin::ChangeHorzRange(int Value) {
  FHorzRange = Value;
  SendBar(SB_HORZ);
}

void TfrxScrollWin::ChangeVertRange(int Value) {
  FVertRange = Value;
  SendBar(SB_VERT);
}

void TfrxScrollWin::ChangeHorzPosition(int Value) {
  // The upper bound is applied first and 0 last, so content shorter than its page ends at 0: range
  // 50 and page 80 give -30, then 0.
  Value = std::max(0, std::min(Value, FHorzRange - FHorzPage));
  // Compared after clamping, so a line step at either end of the axis moves no thumb and calls no
  // hook.
  if (Value == FHorzPosition) return;
  FHorzPosition = Value;
  SetScrollPos(Handle(), SB_HORZ, Value, true);
  HorzScrolled(Value);
}

void TfrxScrollWin::ChangeVertPosition(int Value) {
  Value = std::max(0, std::min(Value, FVertRange - FVertPage));
  if (Value == FVertPosition) return;
  FVertPosition = Value;
  SetScrollPos(Handle(), SB_VERT, Value, true);
  VertScrolled(Value);
}

void TfrxScrollWin::Paint() { PaintBackground(); }

void TfrxScrollWin::PaintBackground() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

void TfrxScrollWin::HorzScrolled(int) {}

void TfrxScrollWin::VertScrolled(int) {}

// The scroll messages carry just 16 bits of thumb position, so the bar is asked for the full value
// and the message's value serves as the fallback.
int TfrxScrollWin::TrackPosition(int Bar, int Fallback) const {
  SCROLLINFO si;
  si.fMask = SIF_TRACKPOS;
  if (!GetScrollInfo(Handle(), Bar, &si)) return Fallback;
  return si.nTrackPos;
}

void TfrxScrollWin::ScrollMessage(int Bar, int Code, int MessagePos) {
  const bool horz = Bar == SB_HORZ;
  const int pos = horz ? FHorzPosition : FVertPosition;
  int target;
  switch (Code) {
    case SB_LINEUP: target = pos - FSmallStep; break;
    case SB_LINEDOWN: target = pos + FSmallStep; break;
    case SB_PAGEUP: target = pos - FLargeStep; break;
    case SB_PAGEDOWN: target = pos + FLargeStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = TrackPosition(Bar, MessagePos); break;
    case SB_TOP: target = 0; break;
    // Targets may lie outside the axis here, because the position operations clamp them: the
    // bottom ends at range - page.
    case SB_BOTTOM: target = horz ? FHorzRange : FVertRange; break;
    default: return;
  }
  if (horz) ChangeHorzPosition(target);
  else ChangeVertPosition(target);
}

void TfrxScrollWin::WndProc(TMessage& M) {
  if (FBars->MouseMessage(M)) return;
  TCustomControl::WndProc(M);
}

void TfrxScrollWin::Dispatch(TMessage& M) {
  if (FBars->Dispatch(M)) return;
  switch (M.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollMessage(M.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LoWord(M.WParam), static_cast<short>(HiWord(M.WParam)));
      return;
    case WM_ERASEBKGND:
      return;  // the paint covers the whole client
    case WM_GETDLGCODE:
      M.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    default:
      TCustomControl::Dispatch(M);
  }
}

// ================================================================ TfrxTBPanel

TfrxTBPanel::TfrxTBPanel(TComponent* AOwner) : TPanel(AOwner) {
  SetBounds(Left(), Top(), 8, 8);
  SetAlign(alLeft);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
}

void TfrxTBPanel::SetParent(TWinControl* AParent) {
  TPanel::SetParent(AParent);
  // A null parent, or one that is no panel, leaves the alignment as it is.
  if (!dynamic_cast<TCustomPanel*>(AParent)) return;
  TWinControl* container = AParent->Parent();
  bool side = container && (container->Align() == alLeft || container->Align() == alRight);
  SetAlign(side ? alTop : alLeft);
}

void TfrxTBPanel::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(ClientRect());
  if (ComponentState().Contains(csDesigning)) {
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(clBtnShadow);
    c->Pen()->SetStyle(psDot);
    c->Rectangle(0, 0, Width(), Height());
  }
}
