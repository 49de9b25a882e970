// Tool bars, their buttons, and cool bars.
#include "gui/ToolBar.h"

#include "core/ClassBuilder.h"
#include "gui/ActnList.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/ImageListLink_p.h"
#include "gui/Menus.h"
#include "gui/QtBridge_p.h"
#include "gui/WinGDI.h"
#include "core/Lists.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"

#include <algorithm>

using namespace ctrl_utils;

namespace {

// The edges of a tool window: outer and inner style on each chosen side.
UINT EdgeFlags(TEdgeStyle Inner, TEdgeStyle Outer) {
  // esNone adds no flag, so two esNone styles give 0, which the bar's WM_NCPAINT takes as nothing
  // to draw.
  UINT e = 0;
  if (Outer == esRaised) e |= BDR_RAISEDOUTER;
  if (Outer == esLowered) e |= BDR_SUNKENOUTER;
  if (Inner == esRaised) e |= BDR_RAISEDINNER;
  if (Inner == esLowered) e |= BDR_SUNKENINNER;
  return e;
}

UINT SideFlags(TEdgeBorders Sides) {
  UINT f = 0;
  if (Sides.Contains(ebLeft)) f |= BF_LEFT;
  if (Sides.Contains(ebTop)) f |= BF_TOP;
  if (Sides.Contains(ebRight)) f |= BF_RIGHT;
  if (Sides.Contains(ebBottom)) f |= BF_BOTTOM;
  return f;
}

// Shrinks a window rectangle by the edges; the same rule for tool bars and cool bars.
void ShrinkByEdges(TRect& R, TEdgeBorders Sides, TEdgeStyle Inner, TEdgeStyle Outer) {
  // One pixel for each style that is not esNone: a raised inner and a lowered outer edge take 2
  // pixels from each chosen side. This has to match the width DrawEdge paints with the same styles
  // in WM_NCPAINT, or the client area would overlap the edge or leave a gap.
  int w = (Inner != esNone ? 1 : 0) + (Outer != esNone ? 1 : 0);
  if (Sides.Contains(ebLeft)) R.Left += w;
  if (Sides.Contains(ebTop)) R.Top += w;
  if (Sides.Contains(ebRight)) R.Right -= w;
  if (Sides.Contains(ebBottom)) R.Bottom -= w;
}

// The checked look of a button that is down but not held: a fine checkerboard.
// Drawn as one image: a pixel at a time cost more than the rest of the bar's painting.
void FillChecked(HDC DC, const TRect& R) {
  if (IsRectEmpty(R)) return;
  auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
  const QRgb a = rgb(GetSysColor(COLOR_BTNHIGHLIGHT)), b = rgb(GetSysColor(COLOR_BTNFACE));
  QImage image(R.Width(), R.Height(), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The pattern follows the position on the DC and not the one in the image, so it does not
    // shift with where R starts. With R at 0, 0 the first pixel is the face colour and the next
    // the highlight.
    for (int x = 0; x < image.width(); ++x) line[x] = ((R.Left + x + R.Top + y) & 1) ? a : b;
  }
  DrawQImage(DC, R, image);
}

void DrawArrowDown(HDC DC, int CX, int CY, COLORREF Color) {
  // Three lines, each a pixel shorter at both ends: for CX 10 and CY 5 they run from x 8 to 13, 9
  // to 12 and 10 to 11, at y 5, 6 and 7.
  for (int i = 0; i < 3; ++i) Line(DC, CX - 2 + i, CY + i, CX + 3 - i, CY + i, Color);
}

}  // namespace

// ================================================================ TToolButton

// Bound to an action, the button shows its Checked as Down and its ImageIndex.
bool TToolButton::ActionClientValue(TActionLinkProp Prop, Variant& Value) const {
  switch (Prop) {
    case alpChecked: Value = FDown; return true;
    case alpImageIndex: Value = FImageIndex; return true;
    default: return TGraphicControl::ActionClientValue(Prop, Value);
  }
}

void TToolButton::SetActionClientValue(TActionLinkProp Prop, const Variant& Value) {
  switch (Prop) {
    // Goes through SetDown, so an action that becomes checked also releases the other buttons of
    // the group.
    case alpChecked: SetDown(Value.AsBoolean()); break;
    case alpImageIndex: SetImageIndex(Value.AsInteger()); break;
    default: TGraphicControl::SetActionClientValue(Prop, Value); break;
  }
}

KELM_PUBLISH(TToolButton) { Published(b); }

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csClickEvents is left out, unlike in the two bars below: MouseUp calls Click itself, after it
  // has changed Down.
  SetControlStyle({csCaptureMouse, csSetCaption});
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
  Destroying();
  // Takes back the request made in SetDropdownMenu, so the menu does not notify a freed button.
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
}

// Null when the parent is no tool bar or there is none; the callers here test for it.
TToolBar* TToolButton::ToolBar() const { return KindCast<TToolBar>(Parent()); }

// Counts tool buttons alone, as Buttons and ButtonCount do: on a bar with a button, an edit and a
// button, the last one has index 1. The result is -1 without a bar or when the bar does not list
// this button.
int TToolButton::Index() const {
  TToolBar* tb = ToolBar();
  if (!tb) return -1;
  int n = 0;
  for (TControl* c : tb->FButtons) {
    if (c == this) return n;
    if (KindCast<TToolButton>(c)) ++n;
  }
  return -1;
}

void TToolButton::SetParent(TWinControl* AParent) {
  TGraphicControl::SetParent(AParent);
  Invalidate();
}

void TToolButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TToolButton::SetDown(bool v) {
  if (FDown == v) return;
  FDown = v;
  // Only going down releases the others; letting a button up leaves the group as it is, possibly
  // with none down.
  if (v && FGrouped) UpdateGroup();
  Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* v) {
  if (FDropdownMenu == v) return;
  // The old menu is told to forget the button before the new one is asked to notify it, so at most
  // one menu holds the request.
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = v;
  if (v) v->FreeNotification(this);
}

void TToolButton::SetImageIndex(int v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  Invalidate();
}

void TToolButton::SetIndeterminate(bool v) {
  if (FIndeterminate == v) return;
  FIndeterminate = v;
  Invalidate();
}

void TToolButton::SetMarked(bool v) {
  if (FMarked == v) return;
  FMarked = v;
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (FStyle == v) return;
  // Taken before the style changes, so a switch between two separator styles keeps the width the
  // button has.
  bool wasSep = IsSeparator();
  FStyle = v;
  // A separator is narrow unless the layout gave it a width.
  if (IsSeparator() && !wasSep && !ComponentState().Contains(csLoading)) SetWidth(8);
  // The style decides the width the bar gives the button in AlignControls, so the bar must be laid
  // out again.
  if (TToolBar* tb = ToolBar()) tb->ButtonsChanged();
  Invalidate();
}

void TToolButton::SetWrap(bool v) {
  if (FWrap == v) return;
  FWrap = v;
  if (TToolBar* tb = ToolBar()) tb->ButtonsChanged();
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // The menu is being freed; a pointer kept here would be used by the next click on the button.
  if (Operation == opRemove && AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

// The buttons of a group: the run of grouped check buttons around this one.
void TToolButton::UpdateGroup() {
  TToolBar* tb = ToolBar();
  // A button outside a tool bar, not grouped or of another style has no group, and nothing is
  // released.
  if (!tb || !FGrouped || FStyle != tbsCheck) return;
  auto& v = tb->FButtons;
  auto it = std::find(v.begin(), v.end(), static_cast<TControl*>(this));
  if (it == v.end()) return;
  auto inGroup = [](TControl* c) {
    auto* b = KindCast<TToolButton>(c);
    return b && b->FGrouped && b->FStyle == tbsCheck;
  };
  // Walks back to the start of the run, then forward through it. Any control that is not a grouped
  // check button ends the run: with A, B, a separator and C, pressing B releases A but not C.
  auto first = it;
  while (first != v.begin() && inGroup(*(first - 1))) --first;
  for (auto i = first; i != v.end() && inGroup(*i); ++i) {
    auto* b = static_cast<TToolButton*>(*i);
    if (b != this && b->FDown) {
      b->FDown = false;
      b->Invalidate();
    }
  }
}

// The arrow is the last DropDownWidth pixels of a tbsDropDown button; other styles have none.
// Paint cuts off the same strip.
bool TToolButton::InArrow(int X) const { return FStyle == tbsDropDown && X >= Width() - DropDownWidth; }

bool TToolButton::CheckMenuDropdown() {
  // False tells MouseDown that no menu was shown, and it goes on with an ordinary press.
  if (!FDropdownMenu) return false;
  // The lower left corner of the button, where the menu opens, in screen coordinates.
  TPoint p = ClientToScreen({0, Height()});
  FMenuShowing = true;
  Invalidate();
  FDropdownMenu->SetPopupComponent(this);
  {
    // Runs when the block is left, also by an exception from Popup, so the button cannot stay
    // drawn as if its menu were open.
    TScopeExit shown([this] {
      FMenuShowing = false;
      Invalidate();
    });
    FDropdownMenu->Popup(p.X, p.Y);
  }
  return true;
}

void TToolButton::Click() { TGraphicControl::Click(); }

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && Enabled() && !IsSeparator()) {
    // A tbsButton with a menu opens it from anywhere on its face; a tbsDropDown button only from
    // its arrow, while its face is pressed as usual.
    if (InArrow(X) || (FStyle == tbsButton && FDropdownMenu)) {
      // The menu runs its own loop; the button is not pressed for a click.
      SetMouseCapture(false);
      if (CheckMenuDropdown()) {
        // The inherited handling still gets the mouse press. FPressed was not set, so the matching
        // MouseUp makes no click.
        TGraphicControl::MouseDown(Button, Shift, X, Y);
        return;
      }
    }
    FPressed = true;
    FPressInside = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  if (FPressed) {
    // Repaints only when the mouse crosses the button's edge: the button rises while the mouse is
    // outside and sinks again when it comes back.
    bool inside = PtInRect(ClientRect(), {X, Y});
    if (inside != FPressInside) {
      FPressInside = inside;
      Invalidate();
    }
  }
  TGraphicControl::MouseMove(Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  bool click = false;
  if (Button == mbLeft && FPressed) {
    // The press is ended before the inherited MouseUp runs, so code called from there finds the
    // button released.
    FPressed = false;
    // A click needs the release inside the button; dragging off and letting go cancels it.
    click = FPressInside && PtInRect(ClientRect(), {X, Y});
    FPressInside = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!click) return;
  if (FStyle == tbsCheck) {
    // A grouped button that is down stays down unless the group may be all up.
    if (!(FDown && FGrouped && !FAllowAllUp)) SetDown(!FDown);
  }
  // Comes after the change of Down, so a handler reads the new state. It also runs when a grouped
  // button was already down and stayed so.
  Click();
}

void TToolButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_MOUSEENTER:
      if (M.LParam == 0 && !FHot) {
        FHot = true;
        Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      if (M.LParam == 0 && FHot) {
        FHot = false;
        Invalidate();
      }
      break;
    case CM_TEXTCHANGED:
      // One caption can change the common width that ButtonSize works out, so the whole bar is
      // laid out; without captions shown, a repaint of this button is enough.
      if (TToolBar* tb = ToolBar(); tb && tb->ShowCaptions()) tb->ButtonsChanged();
      Invalidate();
      break;
    case CM_VISIBLECHANGED:
      // The inherited handling comes first, then the layout, which skips hidden buttons. The
      // return keeps the message from being dispatched a second time below.
      TGraphicControl::Dispatch(M);
      if (TToolBar* tb = ToolBar()) tb->ButtonsChanged();
      return;
    default:
      break;
  }
  TGraphicControl::Dispatch(M);
}

void TToolButton::Paint() {
  HDC dc = Canvas()->Handle();
  TRect r = ClientRect();
  bool flat = ToolBar() && ToolBar()->Flat();
  if (IsSeparator()) {
    PaintSeparator(dc, r, flat);
    return;
  }
  // While its menu shows, a tbsDropDown button keeps its face raised, since only its arrow part
  // sinks; other styles sink as a whole.
  bool pressed = (FPressed && FPressInside) || (FMenuShowing && FStyle != tbsDropDown);
  TRect face = r;
  if (FStyle == tbsDropDown) face.Right -= DropDownWidth;
  PaintFace(dc, face, flat, pressed);
  if (FStyle == tbsDropDown) PaintDropDownArrow(dc, {face.Right, r.Top, r.Right, r.Bottom}, flat);
  // A button that is down has its picture shifted like a pressed one.
  PaintImageAndCaption(dc, face, pressed || FDown);
  if (FMarked) {
    TRect m = face;
    InflateRect(m, -2, -2);
    DrawFocusRect(dc, m);
  }
}

// A divider, and a separator of a flat bar, is an etched line in the middle.
void TToolButton::PaintSeparator(HDC DC, const TRect& R, bool Flat) {
  // A plain separator on a bar that is not flat is just a gap.
  if (FStyle != tbsDivider && !Flat) return;
  // With the width of 8 that SetStyle gives, the shadow line is at x 3 and the light one at x 4.
  int x = R.Width() / 2 - 1;
  Line(DC, x, R.Top + 1, x, R.Bottom - 1, GetSysColor(COLOR_BTNSHADOW));
  Line(DC, x + 1, R.Top + 1, x + 1, R.Bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
}

// The background and frame: a flat button shows a frame only when down or under the mouse.
void TToolButton::PaintFace(HDC DC, const TRect& Face, bool Flat, bool Pressed) {
  bool sunk = Pressed || FDown;
  // Filled before the edge is drawn, so the checkerboard does not cover the frame.
  if (FDown && !Pressed) FillChecked(DC, Face);
  TRect e = Face;
  if (!Flat) DrawEdge(DC, e, sunk ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | (sunk ? 0u : UINT(BF_SOFT)));
  else if (sunk) DrawEdge(DC, e, BDR_SUNKENOUTER, BF_RECT);
  else if (FHot && Enabled()) DrawEdge(DC, e, BDR_RAISEDINNER, BF_RECT);
}

// The drop-down part: sunk while its menu shows.
void TToolButton::PaintDropDownArrow(HDC DC, const TRect& Arrow, bool Flat) {
  bool sunk = FMenuShowing;
  // On a flat bar the arrow has a frame only under the mouse or while its menu shows; otherwise
  // only the triangle is drawn.
  if (!Flat || FHot || sunk) {
    TRect e = Arrow;
    DrawEdge(DC, e, sunk ? BDR_SUNKENOUTER : (Flat ? BDR_RAISEDINNER : EDGE_RAISED), BF_RECT);
  }
  int off = sunk ? 1 : 0;
  // For an arrow part of {23, 0, 36, 22} the triangle starts at 29, 10, and at 30, 11 while sunk.
  int cx = (Arrow.Left + Arrow.Right) / 2 + off, cy = (Arrow.Top + Arrow.Bottom) / 2 - 1 + off;
  DrawArrowDown(DC, cx, cy, Enabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_BTNSHADOW));
}

// The bar's image list for the button's state: the disabled or hot list when the bar has one;
// a disabled button without a disabled list draws its image greyed.
TCustomImageList* TToolButton::ShownImages(bool& DrawDisabled) const {
  DrawDisabled = false;
  TToolBar* tb = ToolBar();
  if (!tb) return nullptr;
  // Disabled is tested first, so a disabled button under the mouse does not take the hot list.
  // DrawDisabled is set only when the picture has to be greyed because the bar has no disabled
  // list.
  if (!Enabled()) {
    if (tb->DisabledImages()) return tb->DisabledImages();
    DrawDisabled = true;
  } else if (FHot && tb->HotImages()) {
    return tb->HotImages();
  }
  // May be null; PaintImageAndCaption then leaves no room for an image.
  return tb->Images();
}

// The image and caption, side by side on a list bar and stacked otherwise, centred in the face
// and moved one pixel down and right while the button is sunk.
void TToolButton::PaintImageAndCaption(HDC DC, const TRect& Face, bool Sunk) {
  TToolBar* tb = ToolBar();
  bool drawDisabled = false;
  TCustomImageList* use = ShownImages(drawDisabled);
  bool showCaption = tb && tb->ShowCaptions();
  bool list = tb && tb->List();
  String caption = Caption();
  // An image takes room only with a list and an index of 0 or more. An index past the end of the
  // list still takes the room, though no image is drawn for it.
  int iw = use && FImageIndex >= 0 ? use->Width() : 0, ih = use && FImageIndex >= 0 ? use->Height() : 0;
  int th = showCaption && !caption.empty() ? CellHeightOf(Font()) : 0;
  // Measured without the hotkey mark, which takes no width of its own when the caption is drawn.
  int tw = showCaption ? TextWidthOf(Font(), StripHotkey(caption)) : 0;
  int off = Sunk ? 1 : 0;
  TRect content = Face;
  InflateRect(content, -2, -2);
  int ix, iy;
  TRect textRect;
  if (list) {
    // With a 16-pixel image, a 30-pixel caption and 56 pixels of content the total is 50, so the
    // image starts 3 pixels in and the text 20 pixels after it. When the total is too wide, the
    // max keeps the image at the left edge and the text runs out on the right.
    int total = iw + (iw && tw ? 4 : 0) + tw;
    ix = content.Left + std::max(0, (content.Width() - total) / 2);
    iy = content.Top + (content.Height() - ih) / 2;
    textRect = {ix + iw + (iw ? 4 : 0), content.Top, content.Right, content.Bottom};
  } else {
    int gap = iw && th ? 2 : 0;
    // With a 16-pixel image, a 13-pixel text line and 36 pixels of content the total is 31: the
    // image starts 2 pixels down and the text at 20.
    int total = ih + gap + th;
    ix = content.Left + (content.Width() - iw) / 2;
    iy = content.Top + std::max(0, (content.Height() - total) / 2);
    textRect = {content.Left, iy + ih + gap, content.Right, iy + ih + gap + th};
  }
  // Only the text is moved here; the image gets the same offset when it is drawn.
  OffsetRect(textRect, off, off);
  // Guards against an index the list does not have, for instance after the bar got a shorter list.
  if (use && FImageIndex >= 0 && FImageIndex < use->Count())
    use->Draw(Canvas(), ix + off, iy + off, FImageIndex, !drawDisabled);
  if (showCaption && !caption.empty()) PaintCaption(DC, textRect, list);
}

// A disabled caption is embossed: a light copy one pixel down and right under a shadow one.
void TToolButton::PaintCaption(HDC DC, const TRect& TextRect, bool List) {
  String caption = Caption();
  // The old font goes back into the DC at the end, as the DC is shared with the rest of the
  // painting.
  HGDIOBJ old = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  UINT fmt = DT_SINGLELINE | DT_VCENTER | (List ? DT_LEFT : DT_CENTER);
  if (!Enabled()) {
    TRect t1 = TextRect;
    OffsetRect(t1, 1, 1);
    // The light copy has to be drawn first, so that the shadow copy lies on top of it.
    SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(DC, caption, -1, &t1, fmt);
    SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(DC, ColorToRGB(Font()->Color()));
  }
  TRect t = TextRect;
  DrawText(DC, caption, -1, &t, fmt);
  SelectObject(DC, old);
}

// ================================================================ TToolBar

KELM_PUBLISH(TToolBar) { Published(b); }

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csMenuEvents, csSetCaption});
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
  // One link serves all three image lists: a change in any of them ends in ImagesChanged and a new
  // layout.
  FImageLink = std::make_unique<TChangeLink>();
  FImageLink->SetOnChange(TNotifyEvent(this, &TToolBar::ImagesChanged));
}

TToolBar::~TToolBar() {
  Destroying();
  // The link is freed together with the bar's members, after this body, so the lists have to drop
  // it now. An empty list pointer is passed over.
  for (TCustomImageList* l : {FImages, FDisabledImages, FHotImages})
    if (l) l->UnRegisterChanges(FImageLink.get());
}

void TToolBar::CreateParams(TCreateParams& P) { TWinControl::CreateParams(P); }

int TToolBar::ButtonCount() const {
  return static_cast<int>(std::count_if(FButtons.begin(), FButtons.end(),
                                        [](TControl* c) { return KindCast<TToolButton>(c) != nullptr; }));
}

// Index counts tool buttons only, the same numbering as TToolButton::Index; other controls on the
// bar are passed over.
TToolButton* TToolBar::Buttons(int Index) const {
  int n = 0;
  for (TControl* c : FButtons)
    if (auto* b = KindCast<TToolButton>(c)) {
      if (n == Index) return b;
      ++n;
    }
  // Reached for a negative or too large Index. ListIndexError must not return, since no value
  // follows it.
  ListIndexError(Index);
}

void TToolBar::SetButtonHeight(int v) {
  // Zero and negative sizes are ignored, so the layout has a positive button size to work with.
  // The same holds for the width.
  if (v <= 0 || v == FButtonHeight) return;
  FButtonHeight = v;
  ButtonsChanged();
}
void TToolBar::SetButtonWidth(int v) {
  if (v <= 0 || v == FButtonWidth) return;
  FButtonWidth = v;
  ButtonsChanged();
}
void TToolBar::SetFlat(bool v) {
  FFlat = v;
  ButtonsChanged();
}
void TToolBar::SetList(bool v) {
  FList = v;
  ButtonsChanged();
}
void TToolBar::SetShowCaptions(bool v) {
  FShowCaptions = v;
  ButtonsChanged();
}
void TToolBar::SetWrapable(bool v) {
  FWrapable = v;
  ButtonsChanged();
}
void TToolBar::SetIndent(int v) {
  FIndent = std::max(0, v);
  ButtonsChanged();
}
void TToolBar::SetTransparent(bool v) {
  FTransparent = v;
  // Changes only the colour PaintWindow fills with, so no layout is needed.
  Invalidate();
}
void TToolBar::SetAutoSize(bool v) {
  TWinControl::SetAutoSize(v);
  ButtonsChanged();
}

void TToolBar::SetEdgeBorders(TEdgeBorders v) {
  FEdgeBorders = v;
  // The edges lie outside the client area: WM_NCCALCSIZE makes room for them and WM_NCPAINT draws
  // them, so the frame has to be renewed and not just the buttons.
  FrameChanged();
}
void TToolBar::SetEdgeInner(TEdgeStyle v) {
  FEdgeInner = v;
  FrameChanged();
}
void TToolBar::SetEdgeOuter(TEdgeStyle v) {
  FEdgeOuter = v;
  FrameChanged();
}

void TToolBar::SetImages(TCustomImageList* v) {
  SwapImageList(FImages, v, FImageLink.get(), this);
  ButtonsChanged();
}
void TToolBar::SetDisabledImages(TCustomImageList* v) {
  SwapImageList(FDisabledImages, v, FImageLink.get(), this);
  ButtonsChanged();
}
void TToolBar::SetHotImages(TCustomImageList* v) {
  SwapImageList(FHotImages, v, FImageLink.get(), this);
  ButtonsChanged();
}

void TToolBar::ImagesChanged(TObject*) { ButtonsChanged(); }

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Each pointer is tested on its own, since one list may serve in more than one role.
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FDisabledImages) FDisabledImages = nullptr;
  if (AComponent == FHotImages) FHotImages = nullptr;
}

// The one size shared by the buttons of the bar. ButtonWidth and ButtonHeight are used as they are
// without captions, and as the least size with them.
TSize TToolBar::ButtonSize() const {
  int w = FButtonWidth, h = FButtonHeight;
  if (FShowCaptions) {
    // Every button is as wide as the widest caption needs.
    int tw = 0;
    bool anyText = false;
    for (TControl* c : FButtons)
      if (auto* b = KindCast<TToolButton>(c); b && !b->IsSeparator() && !b->Caption().empty()) {
        tw = std::max(tw, TextWidthOf(Font(), StripHotkey(b->Caption())));
        anyText = true;
      }
    int iw = FImages ? FImages->Width() : 0, ih = FImages ? FImages->Height() : 0;
    // Without any caption text no line is reserved, even with ShowCaptions on.
    int th = anyText ? CellHeightOf(Font()) : 0;
    if (FList) {
      // A 16-pixel image and a 40-pixel caption need 16 + 4 + 40 + 8 = 68 pixels side by side.
      w = std::max(w, iw + (iw && tw ? 4 : 0) + tw + 8);
      h = std::max(h, std::max(ih, th) + 6);
    } else {
      // Stacked, the same button needs 40 + 6 = 46 pixels across and, with a 13-pixel text line,
      // 16 + 13 + 2 + 6 = 37 down.
      w = std::max(w, std::max(iw, tw) + 6);
      h = std::max(h, ih + th + (ih && th ? 2 : 0) + 6);
    }
  }
  return {w, h};
}

void TToolBar::ButtonsChanged() {
  // While loading, a layout would overwrite the positions that Loaded still needs for sorting;
  // Loaded calls this again afterwards. While the bar is being destroyed there is nothing left to
  // lay out.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  Realign();
  Invalidate();
  for (TControl* c : FButtons) c->Invalidate();
}

void TToolBar::SortButtonsByPosition() {
  // A control that lies wholly above another comes first; controls that overlap in height count as
  // one row and go by Left. With 22-pixel heights, a control at top 4, left 10 comes before one at
  // top 0, left 50. Controls in the same place keep their order.
  std::stable_sort(FButtons.begin(), FButtons.end(), [](TControl* a, TControl* b) {
    if (a->Top() + a->Height() <= b->Top()) return true;
    if (b->Top() + b->Height() <= a->Top()) return false;
    return a->Left() < b->Left();
  });
}

void TToolBar::Loaded() {
  TWinControl::Loaded();
  // Must come before the layout, which places the controls in list order and so replaces the
  // loaded positions.
  SortButtonsByPosition();
  ButtonsChanged();
}

void TToolBar::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Goes through the bar's own list, so the children are handed out in button order, and only
  // those that Root owns.
  for (TControl* c : FButtons)
    if (c->Owner() == Root) Proc(c);
}

void TToolBar::AlignControls(TControl* AControl, TRect& Rect) {
  // A call that comes in while the controls below are being moved is dropped, so the layout does
  // not start over inside itself.
  if (FLaying) return;
  FLaying = true;
  TSize bs = ButtonSize();
  TRect area = ClientRect();
  int x = FIndent, y = 0, rowH = bs.cy;
  int rows = 1;
  for (TControl* c : FButtons) {
    // Hidden controls take no room, except in the designer, where they must stay within reach.
    if (!c->Visible() && !ComponentState().Contains(csDesigning)) continue;
    auto* b = KindCast<TToolButton>(c);
    int w, h;
    if (b) {
      // A separator keeps its own width; other buttons get the common one, plus the arrow for
      // tbsDropDown.
      w = b->IsSeparator() ? b->Width() : bs.cx + (b->Style() == tbsDropDown ? TToolButton::DropDownWidth : 0);
      h = bs.cy;
    } else {
      w = c->Width();
      h = c->Height();
    }
    // On a bar 100 pixels wide with 23-pixel buttons and no indent, four fit and the fifth, which
    // would end at 115, starts a new row. The test of x against FIndent keeps a control wider than
    // the bar on the row it starts, instead of leaving an empty row above it.
    if (FWrapable && x > FIndent && x + w > area.Width()) {
      x = FIndent;
      y += rowH;
      ++rows;
    }
    // Buttons fill the row; another control is centred in it, a 16-pixel one 3 pixels down in a
    // 22-pixel row. A control taller than the row starts at its top.
    c->SetBounds(x, y + (b ? 0 : std::max(0, (bs.cy - h) / 2)), w, h);
    x += w;
    // A button with Wrap ends its row whether or not the bar is wrapable.
    if (b && b->Wrap()) {
      x = FIndent;
      y += rowH;
      ++rows;
    }
  }
  FRowCount = rows;
  // Cleared before the height is set, so a layout caused by SetHeight is not dropped. The
  // comparison with Height() keeps that from going on for ever.
  FLaying = false;
  // A bar aligned to the left or right gets its height from the parent, so it is not set here.
  if (AutoSize() && Align() != alLeft && Align() != alRight) {
    TRect nc = NonClientMargins();
    int want = y + rowH + nc.Top + nc.Bottom;
    // Two 22-pixel rows with Wrap on the last button leave y at 44: 44 + 22 - 22 gives the 44 that
    // is needed.
    if (x == FIndent && y > 0) want -= rowH;  // the last wrap opened no row
    if (want != Height()) SetHeight(want);
  }
}

void TToolBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_CONTROLLISTCHANGE: {
      auto* c = reinterpret_cast<TControl*>(M.WParam);
      if (M.LParam) {
        // LParam tells adding from removing. The search keeps a control that is announced twice
        // from being listed, and laid out, twice.
        if (std::find(FButtons.begin(), FButtons.end(), c) == FButtons.end()) FButtons.push_back(c);
      } else {
        FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), c), FButtons.end());
      }
      TWinControl::Dispatch(M);
      // Only a removal lays out here; CM_CONTROLCHANGE does so in its own case.
      if (!M.LParam) ButtonsChanged();
      return;
    }
    case CM_CONTROLCHANGE:
      TWinControl::Dispatch(M);
      ButtonsChanged();
      return;
    case WM_NCCALCSIZE: {
      TWinControl::Dispatch(M);
      // The inherited handling works on the rectangle first, then the edges are taken off what it
      // left.
      if (auto* r = reinterpret_cast<TRect*>(M.LParam)) ShrinkByEdges(*r, FEdgeBorders, FEdgeInner, FEdgeOuter);
      return;
    }
    case WM_NCPAINT: {
      TWinControl::Dispatch(M);
      // WParam carries the DC to draw on; without one nothing is drawn. The rectangle is that of
      // the whole window, as the edge lies outside the client area.
      if (HDC dc = reinterpret_cast<HDC>(M.WParam)) {
        TRect r{0, 0, Width(), Height()};
        UINT edge = EdgeFlags(FEdgeInner, FEdgeOuter);
        if (edge) DrawEdge(dc, r, edge, SideFlags(FEdgeBorders));
      }
      return;
    }
    case CM_FONTCHANGED:
      // Captions are measured in the bar's font, so a new font can change the size of the buttons.
      TWinControl::Dispatch(M);
      ButtonsChanged();
      return;
    case WM_ERASEBKGND:
      // The paint fills the background in the bar's own colour (or its parent's): erasing
      // first filled the same pixels twice.
      M.Result = 1;
      return;
    default:
      TWinControl::Dispatch(M);
  }
}

void TToolBar::PaintWindow(HDC DC) {
  TRect c = ClientRect();
  COLORREF back = ColorToRGB(Color());
  // Transparent means filled in the parent's plain colour; nothing the parent draws shows through.
  if (FTransparent && Parent()) back = ColorToRGB(Parent()->Color());
  Fill(DC, c, back);
}

// ================================================================ TCoolBand

KELM_PUBLISH(TCoolBand) { Published(b); }

TCoolBand::TCoolBand(TCollection* Collection) : TCollectionItem(Collection) {}

TCoolBand::~TCoolBand() {
  // The notification was asked for in the name of the bar, so it is taken back in the same name.
  if (FControl) {
    if (TCoolBar* cb = CoolBar()) FControl->RemoveFreeNotification(cb);
  }
}

TCoolBar* TCoolBand::CoolBar() const {
  // Null for a band that is in no TCoolBands, so callers have to test the result.
  auto* bands = dynamic_cast<TCoolBands*>(Collection());
  return bands ? bands->CoolBar() : nullptr;
}

void TCoolBand::Assign(TPersistent* Source) {
  // Control is not copied: it can belong to one band only, and copying it would take it from the
  // source.
  if (auto* s = dynamic_cast<TCoolBand*>(Source)) {
    FBreak = s->FBreak;
    FFixedSize = s->FFixedSize;
    FMinHeight = s->FMinHeight;
    FMinWidth = s->FMinWidth;
    FText = s->FText;
    FVisible = s->FVisible;
    FWidth = s->FWidth;
    FImageIndex = s->FImageIndex;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TCoolBand::DisplayName() const {
  if (!FText.empty()) return FText;
  if (FControl) return FControl->Name();
  return TCollectionItem::DisplayName();
}

void TCoolBand::SetControl(TWinControl* v) {
  if (FControl == v) return;
  TCoolBar* cb = CoolBar();
  // The bar and not the band is registered with the control, because a band is no component;
  // TCoolBar::Notification then clears the band's pointer.
  if (FControl && cb) FControl->RemoveFreeNotification(cb);
  FControl = v;
  if (v && cb) {
    v->FreeNotification(cb);
    // One band per control.
    for (int i = 0; i < cb->Bands()->Count(); ++i) {
      TCoolBand* other = cb->Bands()->Items(i);
      // Cleared directly and not through SetControl, which would take back the bar's notification
      // that was just asked for.
      if (other != this && other->FControl == v) other->FControl = nullptr;
    }
    if (v->Parent() != cb) v->SetParent(cb);
  }
  Changed(true);
}

void TCoolBand::SetBreak(bool v) {
  FBreak = v;
  Changed(true);
}
void TCoolBand::SetFixedSize(bool v) {
  FFixedSize = v;
  Changed(true);
}
void TCoolBand::SetMinHeight(int v) {
  FMinHeight = std::max(0, v);
  Changed(true);
}
void TCoolBand::SetMinWidth(int v) {
  FMinWidth = std::max(0, v);
  Changed(true);
}
void TCoolBand::SetText(const String& v) {
  FText = v;
  Changed(true);
}
void TCoolBand::SetVisible(bool v) {
  FVisible = v;
  // The layout passes over a hidden band and would leave its control standing where it was, so the
  // control is hidden with it.
  if (FControl) FControl->SetVisible(v);
  Changed(true);
}
void TCoolBand::SetWidth(int v) {
  // Width 0 lets AlignControls work out the width from the control, the text and the grip.
  FWidth = std::max(0, v);
  Changed(true);
}
void TCoolBand::SetImageIndex(int v) {
  FImageIndex = v;
  Changed(false);
}

KELM_PUBLISH(TCoolBands) {}

TCoolBands::TCoolBands(TCoolBar* CoolBar) : TOwnedCollection(CoolBar, TCoolBand::StaticClass()), FCoolBar(CoolBar) {}

TCoolBand* TCoolBands::FindBand(TControl* AControl) const {
  // The first match is returned; a null AControl finds the first band without a control.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Control() == AControl) return Items(i);
  return nullptr;
}

void TCoolBands::Update(TCollectionItem*) {
  // Lays out the whole bar whichever item changed, since the size of one band moves those after
  // it.
  if (FCoolBar) FCoolBar->BandsChanged();
}

// ================================================================ TCoolBar

KELM_PUBLISH(TCoolBar) { Published(b); }

TCoolBar::TCoolBar(TComponent* AOwner) : TWinControl(AOwner) {
  FBands = std::make_unique<TCoolBands>(this);
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 75);
  SetAlign(alTop);
}

TCoolBar::~TCoolBar() {
  Destroying();
  // The bands go while the bar is still there for them to reach. reset() empties FBands before it
  // deletes the bands, so the null tests in Notification, AlignControls and Dispatch hold in the
  // meantime.
  FBands.reset();
}

void TCoolBar::SetShowText(bool v) {
  FShowText = v;
  BandsChanged();
}
void TCoolBar::SetEdgeBorders(TEdgeBorders v) {
  FEdgeBorders = v;
  FrameChanged();
}
void TCoolBar::SetBandBorderStyle(TBorderStyle v) {
  FBandBorderStyle = v;
  BandsChanged();
}
void TCoolBar::SetImages(TCustomImageList* v) {
  if (FImages == v) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  // The bar asks only to hear when the list is freed; unlike the tool bar it registers no change
  // link.
  if (v) v->FreeNotification(this);
  BandsChanged();
}
void TCoolBar::SetAutoSize(bool v) {
  TWinControl::SetAutoSize(v);
  BandsChanged();
}

void TCoolBar::BandsChanged() {
  // Many setters end here. While loading they are held back until Loaded lays out once for all of
  // them.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  Realign();
  Invalidate();
}

void TCoolBar::Loaded() {
  TWinControl::Loaded();
  // A control that lies on the bar without a band gets one of its own.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w && !FBands->FindBand(w)) FBands->Add()->SetControl(w);
  BandsChanged();
}

void TCoolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (FBands)
    for (int i = 0; i < FBands->Count(); ++i)
      if (FBands->Items(i)->Control() == AComponent) FBands->Items(i)->FControl = nullptr;
}

int TCoolBar::GripWidth(const TCoolBand* Band) const {
  // Of the 12 pixels, the two grip lines that PaintWindow draws take 3 to 9; a fixed band has no
  // grip and needs only a margin of 4.
  return Band->FixedSize() || FFixedSize ? 4 : 12;
}

TRect TCoolBar::BandRect(int Index) const {
  // An index out of range gives an empty rectangle, and so does a hidden band.
  if (Index < 0 || Index >= static_cast<int>(FBandRects.size())) return {};
  return FBandRects[static_cast<std::size_t>(Index)];
}

void TCoolBar::AlignControls(TControl* AControl, TRect& Rect) {
  if (FLaying || !FBands) return;
  FLaying = true;
  int n = FBands->Count();
  // One rectangle for each band, at the band's own index. Hidden bands keep the empty one, which
  // PaintWindow passes over.
  FBandRects.assign(static_cast<std::size_t>(n), TRect{});
  TRect area = ClientRect();
  // Bands into rows: a band with Break (and the first) starts a row.
  std::vector<std::vector<int>> rows;
  for (int i = 0; i < n; ++i) {
    TCoolBand* b = FBands->Items(i);
    // Passed over before Break is looked at, so a hidden band starts no row and the next visible
    // one joins the row before it.
    if (!b->Visible()) continue;
    if (rows.empty() || b->Break()) rows.emplace_back();
    rows.back().push_back(i);
  }
  int y = 0;
  for (auto& row : rows) {
    int h = 0;
    for (int i : row) {
      TCoolBand* b = FBands->Items(i);
      int ch = b->Control() ? b->Control()->Height() : 0;
      h = std::max({h, b->MinHeight(), ch});
    }
    // Two pixels above and two below the controls, which are given h - 4 further down.
    h += 4;
    int x = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
      TCoolBand* b = FBands->Items(row[k]);
      // Measured with a DC of the screen, as a layout can run outside painting. The 4 pixels keep
      // the text off the control.
      int textW = FShowText && !b->Text().empty() ? [&] {
        HDC dc = GetDC(0);
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        TRect t{0, 0, 0, 0};
        DrawText(dc, b->Text(), -1, &t, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(dc, old);
        ReleaseDC(0, dc);
        return t.Width() + 4;
      }() : 0;
      // A set width is used as it is. Otherwise a 100-pixel control with a grip and no text needs
      // 100 + 12 + 4 = 116, and a band without a control gets 60.
      int w = b->Width() > 0 ? b->Width() : (b->Control() ? b->Control()->Width() + GripWidth(b) + textW + 4 : 60);
      w = std::max(w, b->MinWidth());
      // The last band of a row takes what is left.
      if (k + 1 == row.size()) w = std::max(w, area.Width() - x);
      TRect br{x, y, x + w, y + h};
      FBandRects[static_cast<std::size_t>(row[k])] = br;
      if (TWinControl* c = b->Control()) {
        // Past the grip, the text and 2 pixels. In a 116-pixel band with a grip and no text, the
        // control starts 14 pixels in and keeps 116 - 14 - 2 = 100. The max below stops a narrow
        // band from giving a negative width.
        int cl = br.Left + GripWidth(b) + textW + 2;
        int cw = std::max(0, br.Right - cl - 2);
        int chh = std::max(0, h - 4);
        c->SetBounds(cl, br.Top + 2, cw, chh);
      }
      x += w;
    }
    y += h;
  }
  FLaying = false;
  if (AutoSize()) {
    TRect nc = NonClientMargins();
    int want = y + nc.Top + nc.Bottom;
    // A bar without visible bands or edges comes to 0 and keeps its height, so it does not vanish.
    if (want != Height() && want > 0) SetHeight(want);
  }
}

void TCoolBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_NCCALCSIZE:
      TWinControl::Dispatch(M);
      // The edge styles of a cool bar are fixed, so each chosen side takes 2 pixels; WM_NCPAINT
      // must draw with the same pair.
      if (auto* r = reinterpret_cast<TRect*>(M.LParam)) ShrinkByEdges(*r, FEdgeBorders, esRaised, esLowered);
      return;
    case WM_NCPAINT:
      TWinControl::Dispatch(M);
      if (HDC dc = reinterpret_cast<HDC>(M.WParam)) {
        TRect r{0, 0, Width(), Height()};
        DrawEdge(dc, r, EdgeFlags(esRaised, esLowered), SideFlags(FEdgeBorders));
      }
      return;
    case CM_CONTROLLISTCHANGE:
      TWinControl::Dispatch(M);
      if (!M.LParam && FBands) {
        // A control that leaves the bar empties its band, but the band itself stays.
        if (TCoolBand* b = FBands->FindBand(reinterpret_cast<TControl*>(M.WParam))) b->FControl = nullptr;
      }
      BandsChanged();
      return;
    case WM_ERASEBKGND:
      // PaintWindow fills the whole client area, so erasing it first would be wasted work.
      M.Result = 1;
      return;
    default:
      TWinControl::Dispatch(M);
  }
}

void TCoolBar::PaintWindow(HDC DC) {
  TRect c = ClientRect();
  Fill(DC, c, ColorToRGB(Color()));
  for (int i = 0; i < static_cast<int>(FBandRects.size()); ++i) {
    TRect br = FBandRects[static_cast<std::size_t>(i)];
    if (IsRectEmpty(br)) continue;
    // Rectangle i belongs to band i, because AlignControls stores them by band index.
    TCoolBand* b = FBands->Items(i);
    if (FBandBorderStyle == bsSingle) {
      TRect e = br;
      DrawEdge(DC, e, EDGE_ETCHED, BF_RECT);
    }
    // The same condition as in GripWidth, so a grip is drawn only where room was left for it.
    if (!b->FixedSize() && !FFixedSize) {
      // The grip: two raised lines.
      for (int k = 0; k < 2; ++k) {
        TRect g{br.Left + 3 + k * 3, br.Top + 3, br.Left + 6 + k * 3, br.Bottom - 3};
        DrawEdge(DC, g, BDR_RAISEDINNER, BF_RECT);
      }
    }
    if (FShowText && !b->Text().empty()) {
      HGDIOBJ old = SelectObject(DC, Font()->Handle());
      SetBkMode(DC, TRANSPARENT);
      SetTextColor(DC, ColorToRGB(Font()->Color()));
      // Starts right after the grip, in the room AlignControls left before the control.
      TRect t{br.Left + GripWidth(b), br.Top, br.Right, br.Bottom};
      DrawText(DC, b->Text(), -1, &t, DT_SINGLELINE | DT_VCENTER);
      SelectObject(DC, old);
    }
  }
}
