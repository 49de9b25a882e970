// Panels, bevels, shapes, pictures, paint boxes, splitters, radio groups and scroll boxes.
#include "gui/ExtCtrls.h"

#include "gui/QtGlue_p.h"
#include "gui/CtrlUtils_p.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/SysUtils.h"
#include "gui/WinScroll.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <algorithm>

// ================================================================ TShape

KELM_PUBLISH(TShape) { Published(b); }

// Changes made to the pen or brush object itself, not just through the shape's own setters, reach
// StyleChanged by these two handlers. They are connected last, after the bounds are set.
TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
  SetControlStyle(ControlStyle() + csReplicatable);
  SetBounds(0, 0, 65, 65);
  FBrush->SetOnChange(TNotifyEvent(this, &TShape::StyleChanged));
  FPen->SetOnChange(TNotifyEvent(this, &TShape::StyleChanged));
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}

// Insets the outline by half the pen so that a thick line stays inside the control. With a width
// of 65 and a pen of 3, x is 1 and w is 63, so the right edge passed on is 64; that edge is
// exclusive, and the line centred on pixel 63 covers 62 to 64.
void TShape::Paint() {
  TCanvas* c = Canvas();
  c->SetPen(FPen.get());
  c->SetBrush(FBrush.get());
  int pw = FPen->Width();
  int x = pw / 2, y = x;
  int w = Width() - pw + 1, h = Height() - pw + 1;
  // A pen of width 0 still draws one pixel, so the size is cut by one to give the same figure as a
  // pen of width 1.
  if (pw == 0) {
    --w;
    --h;
  }
  int s = std::min(w, h);
  // The equal-sided shapes take the shorter side and are centred along the longer one: 100 by 60
  // with a pen of 1 gives s = 60, x = 20, y = 0.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stEllipse:
    case stCircle: c->Ellipse(x, y, x + w, y + h); break;
  }
}

// ================================================================ TPaintBox

KELM_PUBLISH(TPaintBox) { Published(b); }

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() + csReplicatable);
  SetBounds(0, 0, 105, 105);
}

// The control's font and colour are put on the canvas before each OnPaint, so changes a handler
// made to them during the last paint do not carry over.
void TPaintBox::Paint() {
  Canvas()->SetFont(Font());
  Canvas()->Brush()->SetColor(Color());
  OnPaint(this);
}

// ================================================================ TImage

KELM_PUBLISH(TImage) { Published(b); }

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  SetControlStyle(ControlStyle() + csReplicatable);
  FPicture->SetOnChange(TNotifyEvent(this, &TImage::PictureChanged));
  SetBounds(0, 0, 105, 105);
}

// The picture outlives this body, being freed with the members, so its handler is dropped first
// and PictureChanged can't run on an image that is half destroyed.
TImage::~TImage() { FPicture->SetOnChange(TNotifyEvent()); }

void TImage::SetCenter(bool v) {
  if (v == FCenter) return;
  FCenter = v;
  Invalidate();
}

void TImage::SetStretch(bool v) {
  if (v == FStretch) return;
  FStretch = v;
  Invalidate();
}

void TImage::SetProportional(bool v) {
  if (v == FProportional) return;
  FProportional = v;
  Invalidate();
}

// The flag is stored before it is handed to the graphic. If that change comes back through
// PictureChanged, the two already agree and nothing is set a second time.
void TImage::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  if (TGraphic* g = FPicture->Graphic()) g->SetTransparent(v);
  Invalidate();
}

void TImage::SetAutoSize(bool v) {
  if (v == AutoSize()) return;
  TControl::SetAutoSize(v);
}

// An empty picture leaves both sizes as they came in, so the image keeps its current bounds
// instead of collapsing to nothing.
bool TImage::CanAutoSize(int& NewWidth, int& NewHeight) {
  if (FPicture->Width() > 0 && FPicture->Height() > 0) {
    NewWidth = FPicture->Width();
    NewHeight = FPicture->Height();
  }
  return true;
}

// Brings a new or altered graphic into line with the image: it takes over the Transparent flag
// (icons are left out), then the bounds follow the picture under AutoSize. Paint sets FDrawing
// while it draws, so a change reported from inside the drawing doesn't ask for another paint,
// which could repeat without end.
void TImage::PictureChanged(TObject*) {
  if (TGraphic* g = FPicture->Graphic(); g && FTransparent != g->Transparent() && !dynamic_cast<TIcon*>(g))
    g->SetTransparent(FTransparent);
  if (AutoSize() && FPicture->Width() > 0 && FPicture->Height() > 0) SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  if (!FDrawing) Invalidate();
}

// Works out where the picture goes in client coordinates. Proportional without Stretch only
// shrinks: a picture that fits both ways keeps its own size. Stretch without Proportional fills
// the control and ignores the aspect ratio.
TRect TImage::DestRect() const {
  int w = FPicture->Width(), h = FPicture->Height();
  int cw = Width(), ch = Height();
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional && w > 0 && h > 0) {
      double aspect = static_cast<double>(w) / h;
      // The longer side of the picture is fitted first, and the other side is tried if the result
      // still sticks out. A 200 by 150 picture in a 100 by 50 control first becomes 100 by 75; 75
      // is more than 50, so it ends as 66 by 50.
      if (w > h) {
        w = cw;
        h = static_cast<int>(cw / aspect);
        if (h > ch) {
          h = ch;
          w = static_cast<int>(ch * aspect);
        }
      } else {
        h = ch;
        w = static_cast<int>(ch * aspect);
        if (w > cw) {
          w = cw;
          h = static_cast<int>(cw / aspect);
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r = Rect(0, 0, w, h);
  // The offset turns negative when an unscaled picture is larger than the control, which shows its
  // middle and cuts both sides equally.
  if (FCenter) OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (!g || g->Empty()) return;
  {
    TRestore drawing(FDrawing, true);
    Canvas()->StretchDraw(DestRect(), g);
  }
  // The error text is compared with that of the last paint, so OnProgress runs when the text
  // changes and not at every repaint with the same error. The new text is stored before the event,
  // so a repaint started by the handler doesn't report it again.
  if (String why = g->DrawError(); why != FDrawError) {
    FDrawError = std::move(why);
    if (OnProgress.Assigned()) OnProgress(this);
  }
}

// Gives a canvas to draw on even when no picture is set, by first installing a bitmap of the
// control's size, at least 1 by 1. The graphic is then fetched from FPicture again, since the
// local bitmap ends with its block. Any graphic other than a bitmap raises EInvalidOperation.
TCanvas* TImage::ImageCanvas() {
  if (!FPicture->Graphic()) {
    TBitmap bmp;
    bmp.SetSize(std::max(1, Width()), std::max(1, Height()));
    FPicture->SetGraphic(&bmp);
  }
  auto* bmp = dynamic_cast<TBitmap*>(FPicture->Graphic());
  if (!bmp) throw EInvalidOperation(SImageNotBitmap);
  return bmp->Canvas();
}

// ================================================================ TBevel

KELM_PUBLISH(TBevel) { Published(b); }

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() + csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Invalidate();
}

// Lowered and raised differ only in which of the two colours comes first: shadow then highlight
// looks sunken, the reverse looks raised. Each line shape is a pair of adjacent one-pixel lines in
// these colours.
void TBevel::Paint() {
  TCanvas* c = Canvas();
  TColor c1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  auto rect = [&](TColor a, TColor bcol, TRect r) {
    c->Pen()->SetColor(a);
    c->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
    c->Pen()->SetColor(bcol);
    c->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
  };
  auto line = [&](TColor col, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(col);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  int w = Width(), h = Height();
  switch (FShape) {
    case bsBox: rect(c1, c2, Rect(0, 0, w - 1, h - 1)); break;
    // Two single-colour rectangles, one shifted a pixel right and down from the other, make an
    // etched groove or ridge. The order matters where they cross, because the c1 rectangle is
    // drawn over the c2 one.
    case bsFrame:
      rect(c2, c2, Rect(1, 1, w - 1, h - 1));
      rect(c1, c1, Rect(0, 0, w - 2, h - 2));
      break;
    case bsTopLine:
      line(c1, 0, 0, w, 0);
      line(c2, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(c1, 0, h - 2, w, h - 2);
      line(c2, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(c1, 0, 0, 0, h);
      line(c2, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(c1, w - 2, 0, w - 2, h);
      line(c2, w - 1, 0, w - 1, h);
      break;
    case bsSpacer: break;
  }
}

// ================================================================ TCustomPanel

KELM_PUBLISH(TCustomPanel) {}

KELM_PUBLISH(TPanel) { Published(b); }

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                   csReplicatable});
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

// The border is part of the window's creation parameters and depends on both BorderStyle and
// Ctl3D. That is why a change of either recreates the window instead of just repainting it.
void TCustomPanel::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  ctrl_utils::AddBorderStyle(P, FBorderStyle, Ctl3D());
}

void TCustomPanel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

// The bevels take room from the aligned children through AdjustClientRect, so a change must
// realign them as well as repaint the frame. The other setters that alter the frame's thickness do
// the same.
void TCustomPanel::SetBevelInner(TPanelBevel v) {
  if (v == FBevelInner) return;
  FBevelInner = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel v) {
  if (v == FBevelOuter) return;
  FBevelOuter = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth v) {
  if (v < 1) v = 1;
  if (v == FBevelWidth) return;
  FBevelWidth = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderWidth(int v) {
  if (v < 0) v = 0;
  if (v == FBorderWidth) return;
  FBorderWidth = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  RecreateWnd();
}

// Keeps aligned children off the frame that Paint draws, so the two must count the same parts.
// With a BorderWidth of 2, both bevels on and a BevelWidth of 1, each side loses 2 + 1 + 1 = 4
// pixels.
void TCustomPanel::AdjustClientRect(TRect& R) {
  TCustomControl::AdjustClientRect(R);
  int size = FBorderWidth;
  if (FBevelOuter != bvNone) size += FBevelWidth;
  if (FBevelInner != bvNone) size += FBevelWidth;
  InflateRect(R, -size, -size);
}

// Draws from the outside in: outer bevel, border in the panel's colour, inner bevel, then the face
// and the caption. Each Frame3D call shrinks r by the width it drew, so the next part starts
// inside the last and the fill covers just what is left.
void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  auto colors = [](TPanelBevel b, TColor& top, TColor& bottom) {
    top = b == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = b == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    colors(FBevelOuter, top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  Frame3D(c, r, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    colors(FBevelInner, top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  HDC dc = c->Handle();
  ctrl_utils::Fill(dc, r, ColorToRGB(Color()));
  String text = Caption();
  if (text.empty()) return;
  // The caption is drawn straight on the DC. Saving and restoring it keeps the font, text colour
  // and background mode set here from leaking into later drawing on the canvas.
  int saved = SaveDC(dc);
  SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  TRect t = r;
  // A band one text line high is centred in what the frame left. With r from 1 to 40 and a text
  // height of 13, it runs from 14 to 27.
  t.Top = (r.Top + r.Bottom - tm.tmHeight) / 2;
  t.Bottom = t.Top + tm.tmHeight;
  UINT flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
  if (FAlignment == taRightJustify) flags |= DT_RIGHT;
  else if (FAlignment == taCenter) flags |= DT_CENTER;
  DrawText(dc, text, -1, &t, flags);
  RestoreDC(dc, saved);
}

void TCustomPanel::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(M);
      Invalidate();
      return;
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(M);
      // Without a border Ctl3D makes no difference to the window's style, so the costly recreation
      // is kept for bsSingle.
      if (FBorderStyle == bsSingle) RecreateWnd();
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(M);
}

// ================================================================ TSplitter

KELM_PUBLISH(TSplitter) { Published(b); }

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool v) {
  if (v == FBeveled) return;
  FBeveled = v;
  Invalidate();
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (!FBeveled) return;
  // The frame is stretched two pixels past the control along its length, so its short ends are
  // clipped away and only the long edges show as a bevel.
  if (Align() == alLeft || Align() == alRight) InflateRect(r, -1, 2);
  else InflateRect(r, 2, -1);
  Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
}

// Finds the control to resize by probing one pixel beyond the splitter, on the side it is aligned
// to. A left-aligned splitter at 100 probes x = 99; a right-aligned one probes the first pixel
// after its right edge. Without a parent, or with any other alignment, there is nothing to resize
// and the result is null.
TControl* TSplitter::FindControl() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  TPoint pt{Left(), Top()};
  switch (Align()) {
    case alLeft: --pt.X; break;
    case alRight: pt.X += Width(); break;
    case alTop: --pt.Y; break;
    case alBottom: pt.Y += Height(); break;
    default: return nullptr;
  }
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A control collapsed to nothing is still found on its edge.
    if (r.Width() == 0) (Align() == alTop || Align() == alLeft) ? --r.Left : ++r.Right;
    if (r.Height() == 0) (Align() == alTop || Align() == alLeft) ? --r.Top : ++r.Bottom;
    if (PtInRect(r, pt)) return c;
  }
  return nullptr;
}

// Starts a drag by fixing what NewSizeAt later measures from: the neighbour, its size, the mouse
// position and the largest size allowed. FControl being set is what marks a drag in progress for
// MouseMove and MouseUp.
void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  // Parent coordinates are used because the splitter itself moves during a live resize, which
  // would shift its own client coordinates under the mouse.
  FDownPos = ClientToParent({X, Y});
  bool horz = Align() == alLeft || Align() == alRight;
  FStartSize = horz ? FControl->Width() : FControl->Height();
  TWinControl* p = Parent();
  // The limit leaves FMinSize of the parent free after all visible controls docked along the same
  // axis, the splitter included. In a parent 500 wide with FMinSize 30, a neighbour of 150 and a
  // splitter of 3, it is 500 - 30 - 150 - 3, plus the neighbour's own 150 again: 467.
  FMaxSize = (horz ? p->ClientWidth() : p->ClientHeight()) - FMinSize;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (!c->Visible()) continue;
    if (horz && (c->Align() == alLeft || c->Align() == alRight)) FMaxSize -= c->Width();
    if (!horz && (c->Align() == alTop || c->Align() == alBottom)) FMaxSize -= c->Height();
  }
  FMaxSize += FStartSize;
  FNewSize = FStartSize;
}

// Turns the mouse travel since MouseDown into a size. Right and bottom neighbours grow as the
// mouse moves towards lower coordinates: starting at 150, a move from 300 to 280 gives 170.
int TSplitter::NewSizeAt(TPoint P) const {
  int delta = 0;
  switch (Align()) {
    case alLeft: delta = P.X - FDownPos.X; break;
    case alRight: delta = FDownPos.X - P.X; break;
    case alTop: delta = P.Y - FDownPos.Y; break;
    case alBottom: delta = FDownPos.Y - P.Y; break;
    default: break;
  }
  // The lower bound is itself held down to the upper one, as std::clamp needs its bounds in order.
  // With FMinSize 30 and FMaxSize 20 both bounds become 20; a negative FMaxSize makes both 0.
  return std::clamp(FStartSize + delta, std::min(FMinSize, std::max(0, FMaxSize)), std::max(0, FMaxSize));
}

// OnCanResize is asked first and may refuse, which leaves the neighbour as it was. NewSizeAt never
// goes below the least size when there is room for it, so reaching FMinSize is the signal to snap:
// with a minimum of 30, a drag to 10 arrives as 30 and ends as 0. Realign then moves the splitter
// and the other aligned controls to fit.
void TSplitter::ApplySize(int Size) {
  if (!FControl) return;
  bool accept = true;
  OnCanResize(this, Size, accept);
  if (!accept) return;
  // Dragged down to the least size the neighbour snaps shut.
  if (FAutoSnap && Size <= FMinSize) Size = 0;
  if (Align() == alLeft || Align() == alRight) FControl->SetWidth(Size);
  else FControl->SetHeight(Size);
  if (Parent()) Parent()->Realign();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  bool horz = Align() == alLeft || Align() == alRight;
  // The cursor is chosen again at each move, because the constructor's choice fits only its
  // initial left alignment.
  SetCursor(horz ? crHSplit : crVSplit);
  if (!FControl || !Shift.Contains(ssLeft)) return;
  // Only rsUpdate resizes during the drag. The other styles just record the size here, and the
  // neighbour changes once, in MouseUp.
  FNewSize = NewSizeAt(ClientToParent({X, Y}));
  if (FResizeStyle == rsUpdate) ApplySize(FNewSize);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FControl && Button == mbLeft) {
    // The size is taken from the point of release, not from the last move. FControl is cleared
    // before OnMoved, so the handler already finds the drag over.
    FNewSize = NewSizeAt(ClientToParent({X, Y}));
    ApplySize(FNewSize);
    FControl = nullptr;
    OnMoved(this);
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// ================================================================ TCustomRadioGroup

KELM_PUBLISH(TCustomRadioGroup) {}

KELM_PUBLISH(TRadioGroup) { Published(b); }

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
  SetControlStyle({csSetCaption, csDoubleClicks, csCaptureMouse, csClickEvents});
  FItems->SetOnChange(TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged));
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // The handler goes before the button list is emptied, so a late change of the items can't start
  // UpdateButtons in the middle of destruction.
  FItems->SetOnChange(TNotifyEvent());
  FButtons.clear();  // freed as owned components
}

TRadioButton* TCustomRadioGroup::Buttons(int Index) const {
  if (Index < 0 || Index >= ButtonCount()) ListIndexError(Index);
  return FButtons[static_cast<std::size_t>(Index)];
}

void TCustomRadioGroup::GetChildren(const TGetChildProc&, TComponent*) {
  // The buttons follow the items; they are never streamed.
}

// While the group is loading nothing is built; Loaded does it once, when items and index are both
// known. Otherwise an index past the end moves to the last item: with index 4, going from five
// items to four gives 3, and an empty list gives -1.
void TCustomRadioGroup::ItemsChanged(TObject*) {
  if (ComponentState().Contains(csLoading)) return;
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  UpdateButtons();
}

// Matches the buttons to the items by position. Buttons are added or deleted at the end of the
// list and then all are given their caption, enabled state and check again, so inserting an item
// at the front moves captions along instead of moving buttons. FUpdating is set meanwhile because
// checking a button clicks it, and ButtonClick must not take that for a choice.
void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  while (static_cast<int>(FButtons.size()) < FItems->Count()) {
    auto* b = new TRadioButton(this);
    b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
    b->SetParent(this);
    FButtons.push_back(b);
  }
  while (static_cast<int>(FButtons.size()) > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  for (std::size_t i = 0; i < FButtons.size(); ++i) {
    TRadioButton* b = FButtons[i];
    b->SetCaption(FItems->Strings(static_cast<int>(i)));
    b->SetEnabled(Enabled());
    b->SetChecked(static_cast<int>(i) == FItemIndex);
  }
  FUpdating = false;
  ArrangeButtons();
  Invalidate();
}

// Fills column by column. Five items in two columns give perCol = 3, so items 0 to 2 stand in the
// first column and 3 and 4 in the second. With no buttons it returns early, since perCol would be
// 0 and is divided by below.
void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  int n = static_cast<int>(FButtons.size());
  int cols = std::max(1, FColumns);
  int perCol = (n + cols - 1) / cols;
  int th = ctrl_utils::CellHeightOf(Font());
  int buttonWidth = (Width() - 10) / cols;
  int rest = Height() - th - 5;
  int buttonHeight = rest / perCol;
  // Half of the height that doesn't divide evenly goes above the first row. At a height of 107
  // with th = 13, rest is 89: three rows of 29 leave 2, so topMargin is 14 + 1 = 15 and the rows
  // start at 15, 44 and 73.
  int topMargin = th + 1 + (rest % perCol) / 2;
  for (int i = 0; i < n; ++i)
    FButtons[static_cast<std::size_t>(i)]->SetBounds((i / perCol) * buttonWidth + 8, (i % perCol) * buttonHeight + topMargin,
                                                     buttonWidth, buttonHeight);
}

// The common click handler of the buttons; the sender's place in the list is the item index. The
// index is stored before Changed and Click run, so their handlers read the new choice.
void TCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  FItemIndex = static_cast<int>(it - FButtons.begin());
  Changed();
  Click();
}

void TCustomRadioGroup::SetItemIndex(int v) {
  // The items may not have been read yet during loading, so the value is kept unchecked and Loaded
  // applies it through UpdateButtons.
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  // Out-of-range values are pulled in, not refused: with three items 7 becomes 2 and -5 becomes
  // -1, which means no choice.
  v = std::clamp(v, -1, FItems->Count() - 1);
  if (v == FItemIndex) return;
  // The old button is cleared explicitly because for -1 no other button gets checked to take over
  // from it.
  if (FItemIndex >= 0 && FItemIndex < ButtonCount()) FButtons[static_cast<std::size_t>(FItemIndex)]->SetChecked(false);
  FItemIndex = v;
  // Checking the button clicks it, and the group's OnClick follows, as for the user's choice.
  if (v >= 0 && v < ButtonCount()) FButtons[static_cast<std::size_t>(v)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int v) {
  v = std::clamp(v, 1, 16);
  if (v == FColumns) return;
  FColumns = v;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_ENABLEDCHANGED:
      TCustomGroupBox::Dispatch(M);
      for (TRadioButton* b : FButtons) b->SetEnabled(Enabled());
      return;
    // Both the font, through the height of a text cell, and the size of the group enter into the
    // button layout. The base class handles the message first, so the layout works with settled
    // values.
    case CM_FONTCHANGED:
    case WM_SIZE:
      TCustomGroupBox::Dispatch(M);
      ArrangeButtons();
      return;
    default:
      break;
  }
  TCustomGroupBox::Dispatch(M);
}

// ================================================================ TScrollBox

KELM_PUBLISH(TControlScrollBar) { Published(b); }

void TControlScrollBar::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TControlScrollBar*>(Source)) {
    FIncrement = s->FIncrement;
    FMargin = s->FMargin;
    FTracking = s->FTracking;
    FVisible = s->FVisible;
    // The range is copied only if it was set explicitly, and before the position, because ScrollTo
    // limits the position to the range in force.
    if (s->FRangeSet) SetRange(s->FRange);
    SetPosition(s->FPosition);
    return;
  }
  TPersistent::Assign(Source);
}

void TControlScrollBar::SetPosition(int v) {
  auto* box = dynamic_cast<TScrollBox*>(FControl);
  // A layout lists Position before Range, and its children at their scrolled places: the
  // position is taken as it is and checked against the range once the box is read.
  if (box && !box->ComponentState().Contains(csReading)) box->ScrollTo(FHorizontal, v);
  else FPosition = v;
}

// FRangeSet tells an explicit range from a measured one. UpdateScrollBars uses it only while
// AutoScroll is off; with AutoScroll on, FRange is overwritten by the extent of the children.
void TControlScrollBar::SetRange(int v) {
  FRange = std::max(0, v);
  FRangeSet = true;
  if (auto* box = dynamic_cast<TScrollBox*>(FControl)) box->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool v) {
  FVisible = v;
  if (auto* box = dynamic_cast<TScrollBox*>(FControl)) box->UpdateScrollBars();
}

KELM_PUBLISH(TScrollBox) { Published(b); }

TScrollBox::TScrollBox(TComponent* AOwner)
    : TScrollingWinControl(AOwner),
      FHorz(std::make_unique<TControlScrollBar>(this, true)),
      FVert(std::make_unique<TControlScrollBar>(this, false)),
      FBars(std::make_unique<TWindowScrollBars>(this)) {
  SetControlStyle({csCaptureMouse, csClickEvents, csAcceptsControls, csDoubleClicks});
  SetAutoScroll(true);
  SetBounds(0, 0, 185, 41);
  SetTabStop(false);
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::CreateParams(TCreateParams& P) {
  TScrollingWinControl::CreateParams(P);
  ctrl_utils::AddBorderStyle(P, FBorderStyle, Ctl3D());
  // FShown holds the last decision of UpdateScrollBars, so a recreated window starts with the bars
  // it had.
  if (FHorz->FShown) P.Style |= WS_HSCROLL;
  if (FVert->FShown) P.Style |= WS_VSCROLL;
}

void TScrollBox::SetBorderStyle(TBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  RecreateWnd();
  UpdateScrollBars();
}

void TScrollBox::AlignControls(TControl* AControl, TRect& R) {
  // The children must have their final places before UpdateScrollBars measures how far they reach.
  TScrollingWinControl::AlignControls(AControl, R);
  UpdateScrollBars();
}

// Decides the scroll ranges and which bars show, then passes this to the window and brings the
// positions back within their limits. Setting the bars can change the client size and lead back
// here through WM_SIZE or AlignControls; FUpdating stops that inner call.
void TScrollBox::UpdateScrollBars() {
  if (FUpdating || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FUpdating = true;
  // The extent of the children, measured from the unscrolled origin.
  int hr = FHorz->FRangeSet && !AutoScroll() ? FHorz->FRange : 0;
  int vr = FVert->FRangeSet && !AutoScroll() ? FVert->FRange : 0;
  if (AutoScroll()) {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Visible()) continue;
      // Controls stretched across the box don't count towards its width, or their size would hold
      // the range open; the same goes for the height below. Left shrinks as the box scrolls, so
      // adding FPosition restores the unscrolled place: a child now at 150, 100 wide, in a box
      // scrolled by 40 reaches 290 plus the margin.
      if (c->Align() == alNone || c->Align() == alLeft || c->Align() == alRight)
        hr = std::max(hr, c->Left() + c->Width() + FHorz->FPosition + FHorz->FMargin);
      if (c->Align() == alNone || c->Align() == alTop || c->Align() == alBottom)
        vr = std::max(vr, c->Top() + c->Height() + FVert->FPosition + FVert->FMargin);
    }
    FHorz->FRange = hr;
    FVert->FRange = vr;
  }
  TRect nc = NonClientMargins();
  int edge = nc.Left - BorderWidth();
  int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  // The client size as it would be with no bars, worked out from the outer size because
  // ClientWidth and ClientHeight depend on the bars now showing.
  int fullW = Width() - 2 * edge - 2 * BorderWidth(), fullH = Height() - 2 * edge - 2 * BorderWidth();
  // Each bar takes room that may make the other necessary. With 181 by 37 free, bars 17 thick, hr
  // = 200 and vr = 30, the height fits at first; the horizontal bar then leaves 20, so the
  // vertical one is needed too. No third test is required, since hs is already true whenever the
  // last line turns vs on.
  bool vs = FVert->FVisible && vr > fullH;
  bool hs = FHorz->FVisible && hr > fullW - (vs ? cx : 0);
  if (!vs) vs = FVert->FVisible && hs && vr > fullH - cy;
  FVert->FShown = vs;
  FHorz->FShown = hs;
  if (HandleAllocated()) {
    // Each page is the client the bars leave, so the window's bars show exactly as decided
    // above (a bar switched off by its Visible stays hidden).
    FBars->SetAllowed(SB_HORZ, FHorz->FVisible);
    FBars->SetAllowed(SB_VERT, FVert->FVisible);
    // The maximum is the last position inside the range, hence the - 1. A range of 300 with a page
    // of 181 lets the thumb go up to 299 - 181 + 1 = 119, the same limit ScrollTo gets from 300 -
    // 181.
    FBars->SetInfo({0, std::max(0, hr - 1), fullW - (vs ? cx : 0), FHorz->FPosition},
                   {0, std::max(0, vr - 1), fullH - (hs ? cy : 0), FVert->FPosition});
    FHorz->FShown = FBars->Visible(SB_HORZ);
    FVert->FShown = FBars->Visible(SB_VERT);
    hs = FHorz->FShown;
    vs = FVert->FShown;
  }
  int cw = ClientWidth(), ch = ClientHeight();
  FUpdating = false;
  // Children scrolled past a shrunken range come back.
  int hmax = hs ? std::max(0, hr - cw) : 0, vmax = vs ? std::max(0, vr - ch) : 0;
  // A bar that isn't shown has the limit 0, so content that no longer needs scrolling returns to
  // its origin.
  if (FHorz->FPosition > hmax) ScrollTo(true, hmax);
  if (FVert->FPosition > vmax) ScrollTo(false, vmax);
}

// The one place where a position changes once the box is read. It limits the position, then moves
// the children the opposite way: from 20 to 50 gives a delta of -30, which shifts them 30 pixels
// left or up. An unchanged position returns early and moves nothing.
void TScrollBox::ScrollTo(bool Horizontal, int Pos) {
  TControlScrollBar* bar = Horizontal ? FHorz.get() : FVert.get();
  int limit = Horizontal ? std::max(0, bar->FRange - ClientWidth()) : std::max(0, bar->FRange - ClientHeight());
  Pos = std::clamp(Pos, 0, limit);
  int delta = bar->FPosition - Pos;
  if (delta == 0) return;
  bar->FPosition = Pos;
  if (HandleAllocated()) FBars->SetPos(Horizontal ? SB_HORZ : SB_VERT, Pos);
  ScrollBy(Horizontal ? delta : 0, Horizontal ? 0 : delta);
}

// Scrolls just far enough to show a control at any depth inside the box; others and null are
// ignored. The rectangle is relative to the visible client area, so its overhang is added to the
// current position.
void TScrollBox::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl)) return;
  TPoint p = AControl->ClientToParent({0, 0}, this);
  TRect r = Bounds(p.X, p.Y, AControl->Width(), AControl->Height());
  // The near edge wins when the control is larger than the client area. With 180 visible, a
  // control from 100 to 250 scrolls by 70, but one from 50 to 400 scrolls by 50, not 220, which
  // would push its left edge out of view.
  if (r.Left < 0) ScrollTo(true, FHorz->FPosition + r.Left);
  else if (r.Right > ClientWidth()) ScrollTo(true, FHorz->FPosition + std::min(r.Left, r.Right - ClientWidth()));
  if (r.Top < 0) ScrollTo(false, FVert->FPosition + r.Top);
  else if (r.Bottom > ClientHeight()) ScrollTo(false, FVert->FPosition + std::min(r.Top, r.Bottom - ClientHeight()));
}

// Positions computed here may lie outside the range, as with SB_BOTTOM, because ScrollTo limits
// them. With tracking off, thumb movement is ignored until SB_THUMBPOSITION reports where it was
// dropped.
void TScrollBox::DoScroll(bool Horizontal, int Code, int Pos) {
  TControlScrollBar* bar = Horizontal ? FHorz.get() : FVert.get();
  int page = Horizontal ? ClientWidth() : ClientHeight();
  int p = bar->FPosition;
  switch (Code) {
    case SB_LINEUP: p -= bar->FIncrement; break;
    case SB_LINEDOWN: p += bar->FIncrement; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBTRACK:
      if (!bar->FTracking) return;
      p = Pos;
      break;
    case SB_THUMBPOSITION: p = Pos; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = bar->FRange; break;
    default: return;
  }
  ScrollTo(Horizontal, p);
}

void TScrollBox::WndProc(TMessage& M) {
  // The bars see mouse messages before the control does; one they take goes no further.
  if (FBars->MouseMessage(M)) return;
  TScrollingWinControl::WndProc(M);
}

void TScrollBox::Dispatch(TMessage& M) {
  if (FBars->Dispatch(M)) return;
  switch (M.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      DoScroll(M.Msg == WM_HSCROLL, LoWord(M.WParam), static_cast<short>(HiWord(M.WParam)));
      return;
    case WM_SIZE:
      TScrollingWinControl::Dispatch(M);
      UpdateScrollBars();
      return;
    case CM_CTL3DCHANGED:
      TScrollingWinControl::Dispatch(M);
      if (FBorderStyle == bsSingle) RecreateWnd();
      return;
    default:
      break;
  }
  TScrollingWinControl::Dispatch(M);
}

void TScrollBox::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_MOUSEWHEEL:
      if (FVert->FShown) {
        int lines = Mouse ? Mouse->WheelScrollLines() : 3;
        // Multiplying before dividing keeps small wheel steps from being lost: with 3 lines and an
        // increment of 8, a delta of 120 scrolls 24 pixels up and a delta of 40 still scrolls 8.
        // Without a vertical bar the message goes on to the base class.
        ScrollTo(false, FVert->FPosition - WheelDeltaOf(M.WParam) * lines * FVert->FIncrement / 120);
        M.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TScrollingWinControl::DefaultHandler(M);
}
