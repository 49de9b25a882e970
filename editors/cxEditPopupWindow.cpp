// Geometry, painting, placement, region and mouse resizing of the editors' popup window.
#include "editors/cxEditPopupWindow.h"

#include "core/ClassBuilder.h"
#include "editors/cxCanvas.h"
#include "editors/cxContainer.h"
#include "editors/cxControlUtils.h"
#include "editors/cxDropDownEdit.h"
#include "editors/cxLookAndFeelPainters.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/SysColors.h"
#include "gui/Window.h"

#include <algorithm>

namespace {
// Lays out, paints, places and resizes a drop-down editor's popup. The window's setters copy
// settings into the view info, which turns them into border extents and rectangles that painting,
// hit testing and the mouse handlers read. FitSizeToChildren works with a provisional grip corner;
// ComputePosition then picks the real one from where the popup lands, and the layout is recomputed
// if it changed. A resize starts in MouseDown, is tracked by MouseMove and applied by MouseUp,
// with its progress kept in one PopupSizingState shared by the popup windows. Size limits and
// content size come from both the window and its editor.
constexpr int kPopupShadow = 3;

// Equal signs lie on the falling diagonal: (1, 1) and (-1, -1) give crSizeNWSE, while (1, -1)
// gives crSizeNESW.
TCursor SizingCursor(int DX, int DY) {
  if (DX == 0 && DY == 0) return crDefault;
  if (DY == 0) return crSizeWE;
  if (DX == 0) return crSizeNS;
  return DX == DY ? crSizeNWSE : crSizeNESW;
}

bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
}  // namespace

TcxPopupSizingState& PopupSizingState() {
  static TcxPopupSizingState state;
  return state;
}

// ================================================================ view info

int TcxCustomEditPopupWindowViewInfo::BorderWidth() const {
  if (NativeLook) return 1;
  // Indexed by BorderKind, so the order must follow the enum's values; ClientEdgeWidth has a table
  // of the same kind.
  static const int kWidth[] = {0, 1, 4, 2};
  return kWidth[BorderKind];
}

int TcxCustomEditPopupWindowViewInfo::ClientEdgeWidth() const {
  if (!ClientEdgeOn) return 0;
  if (NativeLook) return 2;
  static const int kWidth[] = {0, 2, 2, 1};
  return kWidth[BorderKind];
}

int TcxCustomEditPopupWindowViewInfo::BasePanelHeight() const {
  return std::max(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYSIZE));
}

int TcxCustomEditPopupWindowViewInfo::GetPanelHeightNeeded() {
  const int h = BasePanelHeight();
  return PanelMinHeight > 0 ? std::max(h, PanelMinHeight) : h;
}

// Fills E with the space taken on each side and, as a side effect, refreshes PanelHeight and
// EdgeTolerance, which Draw and HitTestSizing read later. With native look, client edge, shadow, a
// bottom grip and a panel height of 18, left and top are 1 + 2 = 3, right is 3 + 3 = 6 and bottom
// is 6 + 18 + 1 = 25.
void TcxCustomEditPopupWindowViewInfo::GetBorderExtents(TRect& E) {
  const int w = BorderWidth() + ClientEdgeWidth();
  E = TRect{w, w, w, w};
  if (ShadowOn) {
    E.Right += kPopupShadow;
    E.Bottom += kPopupShadow;
  }
  if (PanelOn) {
    PanelHeight = GetPanelHeightNeeded();
    // The extra pixel separates panel and content; Draw must compute its strip with the same
    // condition or the client edge lands in the wrong place.
    const int grow = PanelHeight + (NativeLook || BorderKind == epbsSingle ? 1 : 0);
    if (IsBottomCorner(GripCorner)) E.Bottom += grow;
    else E.Top += grow;
  } else {
    PanelHeight = 0;
  }
  EdgeTolerance = BasePanelHeight();
}

void TcxCustomEditPopupWindowViewInfo::Recalculate(const TRect& R) {
  Bounds = R;
  TRect e;
  GetClientExtents(e);
  ClientRect = TRect{R.Left + e.Left, R.Top + e.Top, R.Right - e.Right, R.Bottom - e.Bottom};
  // With a panel the client edge surrounds the content alone, so the inner bounds reach out to the
  // border and take in the panel. Without one they start inside the client edge.
  const int inset = BorderWidth() + (PanelOn ? 0 : ClientEdgeWidth());
  InnerBounds = TRect{R.Left + inset, R.Top + inset, R.Right - inset, R.Bottom - inset};
  if (ShadowOn) {
    InnerBounds.Right -= kPopupShadow;
    InnerBounds.Bottom -= kPopupShadow;
  }
  // The themed close button of the window class is not available: classic metrics always.
  CloseBoxThemeState = 0;
  // Emptied first, so that a window without panel, grip or close button keeps no box from an
  // earlier layout; an empty box is never hit.
  GripBox = GripHitBox = CloseBox = TRect{};
  if (!PanelOn) return;
  const int base = BasePanelHeight();
  const bool right = IsRightCorner(GripCorner), bottom = IsBottomCorner(GripCorner);
  if (Resizable) {
    // With a base height of 20 the hit box is 18 pixels square. The painted GripBox loses 2 pixels
    // on its two outer sides and becomes 16 square, so the grip can be caught slightly outside its
    // picture.
    const int side = base - 2;
    GripHitBox.Left = right ? InnerBounds.Right - side : InnerBounds.Left;
    GripHitBox.Top = bottom ? InnerBounds.Bottom - side : InnerBounds.Top;
    GripHitBox.Right = GripHitBox.Left + side;
    GripHitBox.Bottom = GripHitBox.Top + side;
    GripBox = GripHitBox;
    if (right) GripBox.Right -= 2;
    else GripBox.Left += 2;
    if (bottom) GripBox.Bottom -= 2;
    else GripBox.Top += 2;
  }
  if (CloseButtonOn) {
    const int size = base - 4;
    // The close button sits at the end of the panel opposite the grip. For inner bounds from 0 to
    // 200 and a base height of 20 it spans 3 to 19 with a right grip, and 181 to 197 with a left
    // one.
    if (right) {
      CloseBox.Left = InnerBounds.Left + 2 + 1;
    } else {
      CloseBox.Left = InnerBounds.Right - 2 - size - 1;
    }
    CloseBox.Right = CloseBox.Left + size;
    CloseBox.Top = bottom ? InnerBounds.Bottom - 2 - size : InnerBounds.Top + 2;
    CloseBox.Bottom = CloseBox.Top + size;
  }
}

// Tells whether a point can start a resize and leaves the direction in HitDirX and HitDirY, where
// -1 means left or top and 1 means right or bottom. The edge tests compare X and Y with the width
// and height directly, so Bounds must start at 0, 0, as RecalcViewInfo makes it.
bool TcxCustomEditPopupWindowViewInfo::HitTestSizing(int X, int Y) {
  HitDirX = HitDirY = 0;
  if (!Resizable) return false;
  const TPoint p{X, Y};
  if (!PtInRect(Bounds, p)) return false;
  if (PtInRect(GripHitBox, p)) {
    HitDirX = IsRightCorner(GripCorner) ? 1 : -1;
    HitDirY = IsBottomCorner(GripCorner) ? 1 : -1;
    return true;
  }
  // Past this test the point is on the frame around the inner bounds, shadow included.
  if (PtInRect(InnerBounds, p)) return false;
  const int w = Bounds.Width(), h = Bounds.Height();
  // Edges on the grip's side alone can move, since the opposite side is the anchor. Because
  // EdgeTolerance is a whole panel height, a point on the frame near the corner gets both
  // directions.
  if (X < EdgeTolerance && !IsRightCorner(GripCorner)) HitDirX = -1;
  else if (X >= w - EdgeTolerance && IsRightCorner(GripCorner)) HitDirX = 1;
  if (Y < EdgeTolerance && !IsBottomCorner(GripCorner)) HitDirY = -1;
  else if (Y >= h - EdgeTolerance && IsBottomCorner(GripCorner)) HitDirY = 1;
  // Both directions may still be 0 here, on a part of the frame that does not move; SizingCursor
  // then answers the default cursor.
  return true;
}

// Shrinks R by what it paints; Draw goes on with the remaining rectangle for the client edge and
// the panel.
void TcxCustomEditPopupWindowViewInfo::PaintBorder(TcxCanvas* C, TRect& R) {
  auto frame = [&](TColor colour) {
    C->DrawBorderStrips(R, colour, 1, cxBordersAll);
    InflateRect(R, -1, -1);
  };
  auto edge = [&](TColor lt, TColor rb) {
    C->DrawShadedFrame(R, lt, rb, cxBordersAll, 1);
    InflateRect(R, -1, -1);
  };
  if (NativeLook || BorderKind == epbsSingle) return frame(clBtnText);
  switch (BorderKind) {
    case epbsDefault: InflateRect(R, -1, -1); break;
    case epbsFlat:
      edge(cl3DLight, cl3DDkShadow);
      edge(clBtnHighlight, clBtnShadow);
      break;
    case epbsFrame3D:
      edge(cl3DLight, cl3DDkShadow);
      edge(clBtnHighlight, clBtnShadow);
      InflateRect(R, -1, -1);
      frame(ClientEdgeOn ? clInactiveBorder : clBtnFace);
      if (ClientEdgeOn) frame(clBtnFace);
      else edge(clBtnShadow, clBtnHighlight);
      break;
    default: break;
  }
}

void TcxCustomEditPopupWindowViewInfo::PaintSizeGrip(TcxCanvas* C) {
  C->Brush()->SetColor(clBtnFace);
  C->FillArea(GripBox);
  const int w = GetSystemMetrics(SM_CXVSCROLL), h = GetSystemMetrics(SM_CYHSCROLL);
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the screen and not from mem: a new memory context holds a monochrome bitmap, and a
  // bitmap compatible with it would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  HBRUSH face = CreateSolidBrush(ColorToRGB(clBtnFace));
  TRect all{0, 0, w, h};
  FillRect(mem, all, face);
  DeleteObject(face);
  DrawFrameControl(mem, all, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  // Into the grip corner of the box, its inner sides narrowed by 2, mirrored for left and
  // top corners so the ridges always point into the corner.
  const bool right = IsRightCorner(GripCorner), bottom = IsBottomCorner(GripCorner);
  const int dw = std::min(w, GripBox.Width()), dh = std::min(h, GripBox.Height());
  int x = right ? GripBox.Right - dw : GripBox.Left, y = bottom ? GripBox.Bottom - dh : GripBox.Top;
  int sx = w - dw, sy = h - dh, sw = dw, sh = dh;
  // A negative source extent makes StretchBlt read backwards and so mirror the picture, which is
  // why the start moves to the last column, or below to the last row.
  if (!right) sx = w - 1, sw = -dw;
  if (!bottom) sy = h - 1, sh = -dh;
  StretchBlt(C->Handle(), x, y, dw, dh, mem, sx, sy, sw, sh, SRCCOPY);
  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

void TcxCustomEditPopupWindowViewInfo::PaintCloseButton(TcxCanvas* C) {
  // Indexed by CloseBoxState, whose values start at 1; entry 0 merely fills the gap.
  static const TcxPainterButtonState kState[] = {pbsNormal, pbsNormal, pbsHot, pbsPressed};
  TcxLookAndFeelPainterClass painter = PainterForKind(CloseBoxPainterKind);
  painter->PaintFilterCloseButton(C, CloseBox, kState[std::min<int>(CloseBoxState, 3)]);
}

// Paints from the outside in: shadow, border, separator, client edge, then the panel's parts and
// the background. It relies on the rectangles of the last Recalculate, so Paint runs that first.
void TcxCustomEditPopupWindowViewInfo::Draw(TcxCanvas* C) {
  TRect r = Bounds;
  if (ShadowOn) {
    r.Right -= kPopupShadow;
    r.Bottom -= kPopupShadow;
    DrawContainerShadow(C, r);
  }
  PaintBorder(C, r);
  const bool bottom = IsBottomCorner(GripCorner);
  const int ce = ClientEdgeWidth();
  if (PanelOn && BorderKind == epbsSingle) {
    TRect line = ClientRect;
    if (ClientEdgeOn) InflateRect(line, ce, 0);
    // The line takes the pixel just beyond the client edge. With an edge of 2, a ClientRect ending
    // at 100 puts it at 102; for a panel on top, a ClientRect starting at 30 puts it at 27.
    if (bottom) line.Top = ClientRect.Bottom + (ClientEdgeOn ? ce : 0);
    else line.Top = ClientRect.Top - 1 - (ClientEdgeOn ? ce : 0);
    line.Bottom = line.Top + 1;
    C->Brush()->SetColor(clBtnText);
    C->FillArea(line);
  }
  TRect panel = r;
  const int strip = PanelOn ? PanelHeight + (NativeLook || BorderKind == epbsSingle ? 1 : 0) : 0;
  if (bottom) panel.Top = panel.Bottom - PanelHeight;
  else panel.Bottom = panel.Top + PanelHeight;
  if (ClientEdgeOn) {
    TRect r2 = r;
    // The client edge goes around the content alone, so the panel strip is cut off its rectangle
    // first.
    if (bottom) r2.Bottom -= strip;
    else r2.Top += strip;
    C->DrawShadedFrame(r2, clBtnShadow, clBtnHighlight, cxBordersAll, 1);
    // A flat border gets a single ring unless the native look is on; the others get a second ring
    // inside the first.
    if (!(BorderKind == epbsFlat && !NativeLook)) {
      InflateRect(r2, -1, -1);
      C->DrawShadedFrame(r2, cl3DDkShadow, cl3DLight, cxBordersAll, 1);
    }
  }
  if (PanelOn) {
    if (Resizable) {
      PaintSizeGrip(C);
      // The panel is filled last, so the grip, and below the close button, are clipped out to keep
      // that fill from painting over them.
      ExcludeClipRect(C->Handle(), GripBox.Left, GripBox.Top, GripBox.Right, GripBox.Bottom);
    }
    if (!Empty(CloseBox)) {
      PaintCloseButton(C);
      ExcludeClipRect(C->Handle(), CloseBox.Left, CloseBox.Top, CloseBox.Right, CloseBox.Bottom);
    }
  }
  C->Brush()->SetColor(clBtnFace);
  C->FillArea(ClientRect);
  if (PanelOn) C->FillArea(panel);
}

// ================================================================ window

KELM_PUBLISH(TcxCustomEditPopupWindow) {}

TcxCustomEditPopupWindow::TcxCustomEditPopupWindow(TControl* AOwnerControl) : TcxCustomPopupWindow(AOwnerControl) {
  // The base made its view info before this class's CreateViewInfo could answer.
  ResetPaintInfo(new TcxCustomEditPopupWindowViewInfo);
  ViewInfo()->CloseBoxState = 1;
}

// The sizing state outlives the window. If this window holds the mouse capture, the drag is ended
// here, or the next popup would take its first mouse move for a resize.
TcxCustomEditPopupWindow::~TcxCustomEditPopupWindow() {
  TcxPopupSizingState& s = PopupSizingState();
  if (s.Active && GetCaptureControl() == this) s.Active = false;
}

// Null when the owner is not a drop-down editor; the callers then leave out the editor's part.
TcxCustomDropDownEdit* TcxCustomEditPopupWindow::Edit() const {
  return dynamic_cast<TcxCustomDropDownEdit*>(OwnerControl());
}

// This and the following setters store the value twice, for the window and for the view info, and
// neither lay out nor repaint. The rectangles follow at the next RecalcViewInfo.
void TcxCustomEditPopupWindow::SetBorderKind(TcxEditPopupBorderStyle V) { FBorderKind = V; ViewInfo()->BorderKind = V; }
void TcxCustomEditPopupWindow::SetClientEdgeOn(bool V) { FClientEdgeOn = V; ViewInfo()->ClientEdgeOn = V; }
void TcxCustomEditPopupWindow::SetCloseButtonOn(bool V) { FCloseButtonOn = V; ViewInfo()->CloseButtonOn = V; }
void TcxCustomEditPopupWindow::SetNativeLook(bool V) { FNativeLook = V; ViewInfo()->NativeLook = V; }
void TcxCustomEditPopupWindow::SetShadowOn(bool V) { FShadowOn = V; ViewInfo()->ShadowOn = V; }
void TcxCustomEditPopupWindow::SetResizable(bool V) { FResizable = V; ViewInfo()->Resizable = V; }
void TcxCustomEditPopupWindow::SetPanelOn(bool V) { FPanelOn = V; ViewInfo()->PanelOn = V; }

void TcxCustomEditPopupWindow::RecalcViewInfo() {
  // The layout is in window coordinates, so mouse positions can be tested against its rectangles
  // unchanged.
  ViewInfo()->Recalculate(TRect{0, 0, Width(), Height()});
  if (TcxCustomDropDownEdit* e = Edit()) ViewInfo()->CloseBoxPainterKind = e->PopupControlsFeel()->Kind();
}

void TcxCustomEditPopupWindow::ForwardChar(Char Ch) {
  if (HWND f = GetFocus()) SendMessage(f, WM_CHAR, Ch, 0);
}

void TcxCustomEditPopupWindow::GetMinimumSize(TSize& Size) {
  TRect e;
  ViewInfo()->GetClientExtents(e);
  Size = TSize{e.Left + e.Right, e.Top + e.Bottom};
  if (FResizable && FPanelOn) {
    // A trial layout on at least 200 by 200 pixels, made to learn the widths of the two boxes. It
    // overwrites the live rectangles, so RecalcViewInfo has to restore them below. With a base
    // height of 20 and a close button, 16 + 18 + 10 = 44 pixels are added.
    ViewInfo()->Recalculate(TRect{0, 0, std::max(Width(), 200), std::max(Height(), 200)});
    Size.cx += ViewInfo()->CloseBox.Width() + ViewInfo()->GripHitBox.Width() + 10;
    RecalcViewInfo();
  }
}

void TcxCustomEditPopupWindow::RefreshOwnerRect() {
  TcxCustomDropDownEdit* e = Edit();
  if (!e) return;
  const TRect r = e->GetPopupOwnerRect();
  TWinControl* parent = e->Parent();
  // The editor's rectangle is relative to its parent and can be converted only once the parent has
  // a window handle; until then it is taken as it is.
  if (parent && parent->HandleAllocated()) {
    const TPoint a = parent->ClientToScreen(r.TopLeft()), b = parent->ClientToScreen(r.BottomRight());
    OwnerRect = TRect{a.X, a.Y, b.X, b.Y};
  } else {
    OwnerRect = r;
  }
  AnchorBounds = OwnerRect;
  AnchorParent = nullptr;
}

void TcxCustomEditPopupWindow::InvalidateArea(const TRect& R) {
  if (HandleAllocated()) ::InvalidateRect(Handle(), &R, 1);
}

// The order matters: the content is placed into ClientRect, which must first be computed for the
// present size.
void TcxCustomEditPopupWindow::Relayout() {
  RefreshOwnerRect();
  RecalcViewInfo();
  if (TcxCustomDropDownEdit* e = Edit()) e->PlacePopupContent(ViewInfo()->ClientRect);
  Invalidate();
  Refresh();
}

void TcxCustomEditPopupWindow::AdjustClientRect(TRect& R) {
  // Asks for the extents afresh instead of using ClientRect, so the answer does not depend on an
  // earlier Recalculate.
  TRect e;
  ViewInfo()->GetClientExtents(e);
  R = TRect{e.Left, e.Top, Width() - e.Right, Height() - e.Bottom};
}

void TcxCustomEditPopupWindow::FitSizeToChildren() {
  TcxCustomDropDownEdit* e = Edit();
  // The side the popup will open on is not known yet. The corner only moves the panel's share
  // between top and bottom, so the total size comes out the same.
  ViewInfo()->GripCorner = gcBottomRight;
  RefreshOwnerRect();
  TRect ext;
  ViewInfo()->GetClientExtents(ext);
  TSize m;
  GetMinimumSize(m);
  TSize s{0, 0};
  if (e) e->GetPopupContentSize(s);
  // With AutoFit the content decides: extents of 3 and 6 around content 200 wide give 209.
  // Otherwise a preferred width applies, and 0 stands for the width of the editor.
  int w = AutoFit ? ext.Left + ext.Right + s.cx : (PreferredWidth != 0 ? PreferredWidth : OwnerRect.Width());
  if (FResizable && MinWidth > 0) w = std::max(w, MinWidth);
  w = std::max(w, int(m.cx));
  int h = AutoFit ? ext.Top + ext.Bottom + s.cy : (PreferredHeight > 0 ? PreferredHeight : std::max(int(m.cy), MinHeight));
  if (FResizable && MinHeight > 0) h = std::max(h, MinHeight);
  // The minimum size is applied last and so overrules a smaller preferred or content height.
  h = std::max(h, int(m.cy));
  SetBounds(Left(), Top(), w, h);
}

TPoint TcxCustomEditPopupWindow::ComputePosition() {
  RefreshOwnerRect();
  TPoint p = TcxCustomPopupWindow::ComputePosition();
  const TRect& o = OwnerRect;
  TRect a;
  DesktopWorkArea(p, a);
  // Judged by the position the base class settled on, which tells on which side of the editor the
  // popup really opens.
  const bool below = p.Y > o.Top;
  // The grip goes to the right when the popup is aligned with the editor's left side, when the
  // editor touches the left of the work area, or when an end-aligned popup was moved off its
  // place. A centred one grows towards the roomier side: an editor at 100 to 200 in a work area of
  // 0 to 1000 has 100 on the left against 800, so right.
  const bool right = (HorzPlacement == ppStart && p.X == o.Left) || o.Left <= a.Left ||
                     (HorzPlacement == ppEnd && p.X + Width() != o.Right) ||
                     (HorzPlacement == ppCenter && (o.Left - a.Left) <= (a.Right - o.Right));
  const TcxGripCorner old = ViewInfo()->GripCorner;
  ViewInfo()->GripCorner = right ? (below ? gcBottomRight : gcTopRight) : (below ? gcBottomLeft : gcTopLeft);
  // Above the editor the shadow would leave a gap of 3 pixels; moving down lets the popup's body
  // touch the editor. ApplyWindowRegion cuts out the shadow that then covers it.
  if (ShadowOn() && !below) p.Y += kPopupShadow;
  // The corner decides whether the panel lies on top or at the bottom, so the old rectangles no
  // longer hold.
  if (old != ViewInfo()->GripCorner) RecalcViewInfo();
  return p;
}

bool TcxCustomEditPopupWindow::KeepsInsideWorkArea() {
  TcxCustomDropDownEdit* e = Edit();
  return e && e->DropDownProperties()->ClipsPopupToScreen();
}

void TcxCustomEditPopupWindow::ApplyWindowRegion() {
  if (!HandleAllocated()) return;
  TRect r{0, 0, Width(), Height()}, c{};
  if (!FNativeLook && FShadowOn) {
    r.Right -= kPopupShadow;
    r.Bottom -= kPopupShadow;
    if (!IsBottomCorner(ViewInfo()->GripCorner)) {
      // The bottom shadow over the editor itself is cut out: the popup sits on the editor.
      c = TRect{OwnerRect.Left - Left(), Height() - kPopupShadow, OwnerRect.Right - kPopupShadow - Left(), Height()};
    }
  }
  SetWindowShape(Handle(), r, FNativeLook, c, FShadowOn);
}

void TcxCustomEditPopupWindow::Resize() {
  TcxCustomPopupWindow::Resize();
  // The region is built from the width and height, so it has to be set again after a change of
  // size.
  if (HandleAllocated()) ApplyWindowRegion();
}

// Raises the proposed size to the minimum, then lets an editor with a list in the popup adjust it.
// The arguments are changed in place, and MouseMove goes on with the corrected values.
bool TcxCustomEditPopupWindow::CanResize(int& NewWidth, int& NewHeight) {
  if (!FResizable || (NewWidth == Width() && NewHeight == Height())) return TcxCustomPopupWindow::CanResize(NewWidth, NewHeight);
  TSize m;
  GetMinimumSize(m);
  const int minW = std::max(int(m.cx), MinWidth > 0 ? MinWidth : 0);
  const int minH = std::max(int(m.cy), MinHeight > 0 ? MinHeight : 0);
  NewWidth = std::max(NewWidth, minW);
  NewHeight = std::max(NewHeight, minH);
  TcxCustomDropDownEdit* e = Edit();
  if ((NewWidth != Width() || NewHeight != Height()) && e && e->ListLivesInPopup()) {
    TRect ext;
    ViewInfo()->GetClientExtents(ext);
    TRect a;
    DesktopWorkArea(TPoint{Left(), Top()}, a);
    // The room for the popup on its side of the editor. Opening downwards at 500 in a work area
    // ending at 1040 leaves 540; extents of 6 and 25 reduce that to 509 for the list.
    int limit = IsBottomCorner(ViewInfo()->GripCorner) ? a.Bottom - Top() : OwnerRect.Top - a.Top;
    limit -= ext.Top + ext.Bottom;
    TSize s{NewWidth - ext.Left - ext.Right, NewHeight - ext.Top - ext.Bottom};
    if (e->AdjustListSize(s, limit)) {
      NewWidth = std::max(int(ext.Left + ext.Right + s.cx), minW);
      NewHeight = std::max(int(ext.Top + ext.Bottom + s.cy), minH);
    } else {
      // The editor refused the size, so the present one is returned, which MouseMove treats as
      // nothing to do.
      NewWidth = Width();
      NewHeight = Height();
    }
  }
  return true;
}

void TcxCustomEditPopupWindow::Popup(TWinControl* FocusedControl) {
  TcxCustomDropDownEdit* e = Edit();
  // With the owner's window hidden nothing is opened, but the editor still has to finish its side
  // of the popup.
  if (e && !IsOwnerWindowVisible()) {
    e->FinishPopup();
    return;
  }
  TcxCustomPopupWindow::Popup(FocusedControl);
}

void TcxCustomEditPopupWindow::DoAfterCloseUp() {
  TcxPopupSizingState& s = PopupSizingState();
  s.Active = false;
  s.CursorShown = false;
  TcxCustomPopupWindow::DoAfterCloseUp();
}

void TcxCustomEditPopupWindow::DoBeforeCloseUp() {
  TcxCustomPopupWindow::DoBeforeCloseUp();
  TcxPopupSizingState& s = PopupSizingState();
  // The frame is drawn on the screen itself and vanishes only by being drawn again, so a frame
  // left from a drag is removed before the window closes.
  if (!Empty(s.DrawnRect)) {
    const bool active = s.Active;
    s.Active = false;
    DrawSizingFrame(TRect{});
    s.Active = active;
  }
}

void TcxCustomEditPopupWindow::ModalCloseUp() {
  TcxCustomDropDownEdit* e = Edit();
  if (!e) return TcxCustomPopupWindow::ModalCloseUp();
  const TModalResult r = ModalResult();
  // Any result other than mrOk or mrCancel closes with pcrUnknown, leaving the decision to the
  // editor.
  e->ClosePopup(r == mrOk ? pcrAccept : r == mrCancel ? pcrCancel : pcrUnknown);
}

void TcxCustomEditPopupWindow::Paint() {
  RecalcViewInfo();
  ViewInfo()->Draw(cxCanvas());
}

// Moves the drag frame to R; an empty R just removes it. DrawFocusRect is an XOR operation, so
// drawing the old rectangle a second time erases it. That needs the same shadow setting and
// thickness as when it was drawn.
void TcxCustomEditPopupWindow::DrawSizingFrame(const TRect& R) {
  TcxPopupSizingState& s = PopupSizingState();
  const int n = std::max(ViewInfo()->BorderWidth(), 2);
  HDC dc = GetDC(0);
  auto draw = [&](TRect f) {
    if (FShadowOn) {
      f.Right -= kPopupShadow;
      f.Bottom -= kPopupShadow;
    }
    for (int i = 0; i < n; ++i) {
      DrawFocusRect(dc, f);
      InflateRect(f, -1, -1);
    }
  };
  if (!Empty(s.DrawnRect)) draw(s.DrawnRect);
  if (s.Active && !Empty(R)) draw(R);
  s.DrawnRect = R;
  // Kept when the frame is erased with an empty R, because MouseUp still needs the last size after
  // that.
  if (!Empty(R)) s.LastRect = R;
}

void TcxCustomEditPopupWindow::SetCloseBoxState(Byte Value) {
  if (ViewInfo()->CloseBoxState == Value) return;
  ViewInfo()->CloseBoxState = Value;
  InvalidateArea(ViewInfo()->CloseBox);
}

void TcxCustomEditPopupWindow::ShowSizingCursor(int DirX, int DirY) { SetCursor(SizingCursor(DirX, DirY)); }

void TcxCustomEditPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxCustomPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TcxCustomEditPopupWindowViewInfo* v = ViewInfo();
  RecalcViewInfo();
  // The close button is tested before the sizing zones, so a press on it never starts a resize.
  if (PtInRect(v->CloseBox, TPoint{X, Y}) && v->CloseBoxState != 3) {
    SetCloseBoxState(3);
    return;
  }
  if (!HasCaptureInside() || !v->HitTestSizing(X, Y)) return;
  TcxPopupSizingState& s = PopupSizingState();
  s.DirX = v->HitDirX;
  s.DirY = v->HitDirY;
  // The distance from the pointer to the edge being moved, so that the edge does not jump to the
  // pointer. Gripping a window 200 wide at X 195 stores 5.
  s.GrabDX = s.DirX == -1 ? X : Width() - X;
  s.GrabDY = s.DirY == -1 ? Y : Height() - Y;
  // Must be set before the frame is drawn, since DrawSizingFrame draws a new one only while sizing
  // is active.
  s.Active = true;
  ShowSizingCursor(s.DirX, s.DirY);
  if (!LiveSizing) DrawSizingFrame(BoundsRect());
}

void TcxCustomEditPopupWindow::MouseMove(TShiftState Shift, int X, int Y) {
  TcxCustomPopupWindow::MouseMove(Shift, X, Y);
  TcxPopupSizingState& s = PopupSizingState();
  TcxCustomEditPopupWindowViewInfo* v = ViewInfo();
  if (!s.Active) {
    const bool over = PtInRect(v->CloseBox, TPoint{X, Y});
    // Leaving the button drops the hot and the pressed state alike, so dragging off it cancels the
    // click. It turns hot only when no mouse button or Shift is down.
    if (v->CloseBoxState != 1) {
      if (!over) SetCloseBoxState(1);
    } else if (over && !Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle) &&
               !Shift.Contains(ssShift)) {
      SetCloseBoxState(2);
    }
    if (v->HitTestSizing(X, Y)) {
      ShowSizingCursor(v->HitDirX, v->HitDirY);
      s.CursorShown = true;
    } else if (s.CursorShown) {
      SetCursor(crDefault);
      s.CursorShown = false;
    }
    return;
  }
  TRect r = BoundsRect();
  // Where the pointer would be had the edge not moved. With width 200 and a grab distance of 5
  // that is 195, so a pointer at 215 gives dx = 20. While a frame is dragged the window keeps its
  // size, so dx is the total movement since the press, not a step.
  const int w = s.DirX == -1 ? s.GrabDX : Width() - s.GrabDX;
  const int h = s.DirY == -1 ? s.GrabDY : Height() - s.GrabDY;
  int dx = X - w, dy = Y - h;
  const TcxGripCorner g = v->GripCorner;
  if (!Empty(v->GripHitBox)) {
    // Growth is ignored while the pointer is inside the window's width but outside the grip's
    // columns; the next line does the same for the height.
    if (s.DirX == 1 && dx > 0 && X <= Width() && !(X >= v->GripHitBox.Left && X < v->GripHitBox.Right)) dx = 0;
    if (s.DirY == 1 && dy > 0 && Y <= Height() && !(Y >= v->GripHitBox.Top && Y < v->GripHitBox.Bottom)) dy = 0;
  }
  int dirX = s.DirX, dirY = s.DirY;
  // A direction pointing to the anchored side is dropped, so that side stays in place.
  if ((IsRightCorner(g) && dirX == -1) || (!IsRightCorner(g) && dirX == 1)) dirX = 0;
  if ((IsBottomCorner(g) && dirY == -1) || (!IsBottomCorner(g) && dirY == 1)) dirY = 0;
  if (dirX == -1) r.Left += dx;
  else if (dirX == 1) r.Right += dx;
  if (dirY == -1) r.Top += dy;
  else if (dirY == 1) r.Bottom += dy;
  int nw = r.Width(), nh = r.Height();
  // CanResize may have changed nw and nh, so the rectangle is rebuilt from them below instead of
  // being used as dragged.
  if (!CanResize(nw, nh) || (nw == Width() && nh == Height())) return;
  // Anchored on the side away from the grip.
  if (IsRightCorner(g)) r = TRect{Left(), r.Top, Left() + nw, r.Bottom};
  else r = TRect{Left() + Width() - nw, r.Top, Left() + Width(), r.Bottom};
  if (IsBottomCorner(g)) r = TRect{r.Left, Top(), r.Right, Top() + nh};
  else r = TRect{r.Left, Top() + Height() - nh, r.Right, Top() + Height()};
  // At least one pixel over the editor horizontally.
  r.Left = std::min(r.Left, OwnerRect.Right - 1);
  r.Right = std::max(r.Right, OwnerRect.Left + 1);
  TRect a;
  // The work area is looked up at the pointer's position on the screen, not at the window's
  // corner.
  DesktopWorkArea(ClientToScreen(TPoint{X, Y}), a);
  // Clipping comes after the minimum size and the overlap with the editor, so the work area has
  // the last word.
  r.Left = std::max(r.Left, a.Left);
  r.Top = std::max(r.Top, a.Top);
  r.Right = std::min(r.Right, a.Right);
  r.Bottom = std::min(r.Bottom, a.Bottom);
  if (r.Left == Left() && r.Top == Top() && r.Right == Left() + Width() && r.Bottom == Top() + Height()) return;
  if (TcxCustomDropDownEdit* e = Edit()) {
    // Tells the editor that the size now comes from a resize, and from the user.
    e->PopupResized = true;
    e->PopupResizedByUser = true;
  }
  if (LiveSizing) {
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    Relayout();
  } else {
    DrawSizingFrame(r);
  }
}

void TcxCustomEditPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxCustomPopupWindow::MouseUp(Button, Shift, X, Y);
  TcxPopupSizingState& s = PopupSizingState();
  TcxCustomEditPopupWindowViewInfo* v = ViewInfo();
  if (s.Active) {
    // Capture is given up and Active cleared before the window is resized, so that mouse moves
    // arriving meanwhile do not continue the drag.
    SetCaptureControl(nullptr);
    s.Active = false;
    const TRect last = s.LastRect;
    DrawSizingFrame(TRect{});
    // MouseDown already drew the frame at the window's own bounds, so a press without movement
    // sets the same bounds again.
    if (!LiveSizing && !Empty(last)) {
      SetBounds(last.Left, last.Top, last.Width(), last.Height());
      Relayout();
    }
    // Cleared so that a later drag cannot end with this one's size.
    s.LastRect = TRect{};
    SetCursor(v->HitTestSizing(X, Y) ? SizingCursor(v->HitDirX, v->HitDirY) : crDefault);
    return;
  }
  if (Button == mbLeft && v->CloseBoxState == 3) {
    // The press counts only if the button is released over the box and CloseQuery agrees.
    if (PtInRect(v->CloseBox, TPoint{X, Y}) && CloseQuery()) {
      if (TcxCustomDropDownEdit* e = Edit()) e->ClosePopup(pcrUnknown);
      // Once closed there is nothing to repaint; if the editor kept the popup open, the button
      // returns to hot or normal below.
      if (!Visible()) return;
    }
    SetCloseBoxState(PtInRect(v->CloseBox, TPoint{X, Y}) ? 2 : 1);
  }
}

void TcxCustomEditPopupWindow::PopupMouseLeave(TControl* AControl) {
  // Leaving a child control is ignored; the button and the cursor are reset only when the pointer
  // leaves the window itself.
  if (AControl != this) return;
  SetCloseBoxState(1);
  SetCursor(crDefault);
}

void TcxCustomEditPopupWindow::Dispatch(TMessage& M) {
  if (M.Msg == DM_FORWARDCHAR) {
    // Just the low byte of WParam is the character. While the popup is closed the message is still
    // consumed, and the character is dropped.
    if (IsOpen()) ForwardChar(static_cast<Char>(M.WParam & 0xFF));
    return;
  }
  TcxCustomPopupWindow::Dispatch(M);
}
