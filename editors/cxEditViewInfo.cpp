// Editor view data (what an editor looks like in a state) and view info (what it computed,
// how it paints, what changed).
#include "editors/cxEditViewInfo.h"

#include "editors/cxCanvas.h"
#include "editors/cxCustomEdit.h"
#include "editors/cxEditPaintUtils.h"
#include "editors/cxEditRoutines.h"
#include "editors/cxEditProperties.h"
#include "editors/cxEditUtils.h"
#include "editors/cxLookAndFeelPainters.h"
#include "editors/dxOffice11.h"
#include "editors/dxThemeManager.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/Window.h"
#include "gui/WinUser.h"

#include <algorithm>
#include <climits>

namespace {
// E holds a width for each side, not a second rectangle, so {2,2,5,5} taken off {0,0,100,20} gives
// {2,2,95,15}. Nothing is clamped: extents larger than R give an inverted rectangle, which
// IsRectEmpty reports as empty.
TRect Shrunk(const TRect& R, const TRect& E) { return Rect(R.Left + E.Left, R.Top + E.Top, R.Right - E.Right, R.Bottom - E.Bottom); }
}  // namespace

// ================================================================ TcxEditButtonViewInfo

void TcxEditButtonViewInfo::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxEditButtonViewInfo*>(Source);
  if (!s) return TPersistent::Assign(Source);
  // Takes only what Differs compares, plus Bounds. VisibleBounds, caption and glyph stay behind,
  // so a copy serves for comparing with a later state and not for painting.
  ThemeState = s->ThemeState;
  BackgroundColor = s->BackgroundColor;
  Bounds = s->Bounds;
  State = s->State;
  Style = s->Style;
}

// Compares looks, not position: a button that moved but kept its state, style, colour and theme
// state counts as unchanged.
bool TcxEditButtonViewInfo::Differs(const TcxEditButtonViewInfo* O) const {
  return State != O->State || Style != O->Style || BackgroundColor != O->BackgroundColor || ThemeState != O->ThemeState;
}

// The caller owns the returned region in both cases; an empty one means no change.
TcxRegion* TcxEditButtonViewInfo::ComputeButtonChangedRegion(TcxEditButtonViewInfo* Other) {
  return Differs(Other) ? new TcxRegion(Bounds) : new TcxRegion;
}

// Bounds are in view info coordinates, and Offset moves them into those of the control's window
// before they are invalidated.
bool TcxEditButtonViewInfo::RepaintButtonIfChanged(TWinControl* AControl, TcxEditButtonViewInfo* Other, TPoint Offset) {
  if (!Differs(Other)) return false;
  TRect r = Bounds;
  OffsetRect(r, Offset.X, Offset.Y);
  ::InvalidateRect(AControl->Handle(), &r, HasBackground);
  return true;
}

// ================================================================ TcxCustomEditViewInfo

TcxCustomEditViewInfo::TcxCustomEditViewInfo() = default;

// The view info owns its buttons through raw pointers, and shrinking the list to nothing deletes
// them.
TcxCustomEditViewInfo::~TcxCustomEditViewInfo() { SetButtonCount(0); }

TcxEditButtonViewInfoClass TcxCustomEditViewInfo::GetButtonViewInfoClass() {
  return []() { return new TcxEditButtonViewInfo; };
}

// Adds and removes at the end only, so the surviving button objects keep their old contents.
// CalculateButtons therefore has to save the old states before it calls this.
void TcxCustomEditViewInfo::SetButtonCount(int Count) {
  while (ButtonCount() > Count) {
    delete Buttons.back();
    Buttons.pop_back();
  }
  while (ButtonCount() < Count) Buttons.push_back(GetButtonViewInfoClass()());
}

void TcxCustomEditViewInfo::FillBackground(TcxCanvas* ACanvas) { DrawEditBackground(ACanvas, this, true, 0); }

// The flag stops a custom draw handler that triggers painting from entering this loop again, and
// an editor that handles its own button painting skips the loop altogether.
void TcxCustomEditViewInfo::PaintButtons(TcxCanvas* ACanvas) {
  if (DrawingButtons || (Edit && Edit->HandlesButtonPainting(ACanvas->Handle()))) return;
  TRestore<bool> guard(DrawingButtons, true);
  for (int i = 0; i < ButtonCount(); ++i) PaintButton(ACanvas, i);
}

void TcxCustomEditViewInfo::PaintButton(TcxCanvas* ACanvas, int Index) {
  TcxEditButtonViewInfo* K = Buttons[Index];
  // Set before the early exit, so that buttons with no visible part also carry the current fill
  // colour when Differs compares them.
  K->BackgroundColor = FillColor;
  if (IsRectEmpty(K->VisibleBounds)) return;
  const TRect& b = K->Bounds;
  const TRect& in = InsideBorderRect;
  // A button wider than the room left keeps its full Bounds and reaches past the inside of the
  // border. Only then is drawing clipped to VisibleBounds, and the clip also covers the custom
  // draw handler. RestoreDC must follow on the same path, or the clip would stay on for whatever
  // is drawn next.
  const bool clip = b.Left < in.Left || b.Top < in.Top || b.Right > in.Right || b.Bottom > in.Bottom;
  HDC dc = ACanvas->Handle();
  const int saved = clip ? SaveDC(dc) : 0;
  if (clip) IntersectClipRect(dc, K->VisibleBounds.Left, K->VisibleBounds.Top, K->VisibleBounds.Right, K->VisibleBounds.Bottom);
  bool done = false;
  if (OnCustomDrawButton) OnCustomDrawButton(this, ACanvas, done, Index);
  if (!done) PaintButtonContent(ACanvas, Index);
  if (clip) RestoreDC(dc, saved);
}

void TcxCustomEditViewInfo::PaintButtonContent(TcxCanvas* ACanvas, int Index) {
  TcxEditButtonViewInfo* K = Buttons[Index];
  TcxEditButtonStyle style = K->Style;
  // Only the local copy changes: an unthemed simple button gets a flat frame while pressed or hot,
  // and K->Style keeps the resolved style.
  if (!K->Themed && style == btsSimple && (K->State == ebsPressed || K->State == ebsHot)) style = btsFlat;
  PaintButtonFrame(ACanvas, Index, K->Bounds, style);
}

void TcxCustomEditViewInfo::PaintButtonFrame(TcxCanvas* ACanvas, int Index, const TRect& R, TcxEditButtonStyle Style) {
  DrawEditButtonFrame(ACanvas, this, Index, R, Style);
}

void TcxCustomEditViewInfo::PaintButtonFace(TcxCanvas* ACanvas, int Index, TColor BackColour, TColor ContentColour,
                                            const TRect& C, const TRect& G) {
  DrawEditButtonFace(ACanvas, this, Index, BackColour, ContentColour, C, G);
}

void TcxCustomEditViewInfo::PaintButtonBackground(TcxCanvas* ACanvas, int Index, TColor Colour, const TRect& R) {
  TcxEditButtonViewInfo* K = Buttons[Index];
  bool done = false;
  if (OnCustomDrawButtonBackground) OnCustomDrawButtonBackground(this, ACanvas, done, Index, R);
  if (done) return;
  HDC dc = ACanvas->Handle();
  if (K->Style == btsOffice11 && K->Gradient && !K->Transparent && K->State != ebsDisabled) {
    // Indexed by the button state, so the order has to stay disabled, normal, pressed, hot; the
    // mask keeps the index within the four entries.
    static const TcxPainterButtonState kStates[] = {pbsDisabled, pbsNormal, pbsPressed, pbsHot};
    TColor from, to;
    TcxOffice11LookAndFeelPainter::ButtonGradient(kStates[K->State & 3], from, to);
    // The gradient runs over the full height inside the border, not over R, and the clip cuts out
    // the part that belongs to R. A smaller R thus shows a slice of the same gradient instead of a
    // compressed one. A normal button's gradient starts and ends one pixel further in.
    TRect g = Rect(R.Left, InsideBorderRect.Top, R.Right, InsideBorderRect.Bottom);
    if (K->State == ebsNormal) InflateRect(g, 0, -1);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
    FillGradientRect(dc, g, from, to, false);
    RestoreDC(dc, saved);
    return;
  }
  FillRect(dc, R, GetSolidBrush(Colour));
}

bool TcxCustomEditViewInfo::FindHotButton(int& Index) {
  for (int i = 0; i < ButtonCount(); ++i)
    if (Buttons[i]->State == ebsHot) {
      Index = i;
      return true;
    }
  return false;
}

// P comes in window coordinates and is moved back by the offset, the reverse of what
// RepaintChanges does with the rectangles.
bool TcxCustomEditViewInfo::IsOverButton(TPoint P) {
  P.X -= OffsetX;
  P.Y -= OffsetY;
  for (TcxEditButtonViewInfo* b : Buttons)
    if (PtInRect(b->Bounds, P)) return true;
  return false;
}

bool TcxCustomEditViewInfo::NeedsHint(TcxCanvas* ACanvas, TPoint P, String& Text) {
  Text.clear();
  return NeedsHintInRect(ACanvas, P, Text, TRect());
}

void TcxCustomEditViewInfo::CopyFrom(TObject* Source) {
  auto* s = dynamic_cast<TcxCustomEditViewInfo*>(Source);
  if (s) {
    // These are the values RepaintChanges and ComputeChangedRegion compare later, so a new field
    // that affects the look must be added both here and there. The button count is matched before
    // the loop so that both lists can be walked by one index. The base class gets Source whatever
    // its type.
    SetFillColor(s->FillColor);
    ShownBorderColor = s->ShownBorderColor;
    EditBorderStyle = s->EditBorderStyle;
    Condition = s->Condition;
    ThemeState = s->ThemeState;
    SetButtonCount(s->ButtonCount());
    for (int i = 0; i < ButtonCount(); ++i) Buttons[i]->Assign(s->Buttons[i]);
    PressedButton = s->PressedButton;
    HotButton = s->HotButton;
    HasBackground = s->HasBackground;
  }
  TcxContainerViewInfo::CopyFrom(Source);
}

// The caller owns the result. Buttons are compared one by one only when border, button count and
// theme state agree; otherwise the whole outer rectangle is added to what the base class found.
TcxRegion* TcxCustomEditViewInfo::ComputeChangedRegion(TcxContainerViewInfo* Older) {
  TcxRegion* r = TcxContainerViewInfo::ComputeChangedRegion(Older);
  auto* old = dynamic_cast<TcxCustomEditViewInfo*>(Older);
  if (!old) return r;
  // Without a border its colour can't be seen, so a difference there is ignored. Testing the new
  // style alone is enough, because the next condition demands that both styles are equal.
  const bool comparable = (old->ShownBorderColor == ShownBorderColor || EditBorderStyle == ebsNone) &&
                          old->EditBorderStyle == EditBorderStyle && old->ButtonCount() == ButtonCount() &&
                          old->ThemeState == ThemeState;
  if (comparable) {
    for (int i = 0; i < ButtonCount(); ++i) {
      TcxRegion* b = Buttons[i]->ComputeButtonChangedRegion(old->Buttons[i]);
      if (b->IsEmpty()) delete b;
      else r->CombineWith(b, rcmUnion, true);
    }
  } else if (!IsRectEmpty(OuterBounds)) {
    r->CombineWith(new TcxRegion(OuterBounds), rcmUnion, true);
  }
  return r;
}

// Moves a finished layout without computing it again; both rectangles of a button must move
// together, since painting clips to one and draws in the other.
void TcxCustomEditViewInfo::ShiftBy(int DX, int DY) {
  TcxContainerViewInfo::ShiftBy(DX, DY);
  OffsetRect(InnerEditRect, DX, DY);
  OffsetRect(ContentArea, DX, DY);
  for (TcxEditButtonViewInfo* b : Buttons) {
    OffsetRect(b->Bounds, DX, DY);
    OffsetRect(b->VisibleBounds, DX, DY);
  }
}

bool TcxCustomEditViewInfo::RepaintChangesFrom(TWinControl* AControl, TcxCustomEditViewInfo* Old) {
  return RepaintChanges(AControl, TRect(), Old);
}

namespace {
TRect ClampTo(const TRect& R, const TRect& Limit) {
  TRect r;
  if (IsRectEmpty(R)) return R;
  IntersectRect(r, R, Limit);
  return r;
}
}  // namespace

// Invalidates what differs from Old and returns whether a difference was found. The result is not
// the same as "something was invalidated": without an Old the frame is invalidated and the answer
// is still false.
bool TcxCustomEditViewInfo::RepaintChanges(TWinControl* AControl, const TRect& Inner, TcxCustomEditViewInfo* Old) {
  if (!AControl->HandleAllocated()) return false;
  TRect R = OuterBounds;
  OffsetRect(R, OffsetX, OffsetY);
  if (!Old) {
    InvalidateFrameBetween(AControl->Handle(), R, ClampTo(Inner, ContentRect), HasBackground);
    return false;
  }
  // These changes affect the area inside the border too, so only Inner, cut to the content
  // rectangle, is left out of the repaint. A changed condition counts only for editors that say
  // they repaint for it.
  bool changed = Old->ThemeState != ThemeState || Old->FillColor != FillColor ||
                 (!(Old->Condition == Condition) && RepaintsOnConditionChange()) || Old->ButtonCount() != ButtonCount();
  TRect inner;
  if (changed) {
    inner = ClampTo(Inner, ContentRect);
  } else if ((Old->ShownBorderColor != ShownBorderColor && EditBorderStyle != ebsNone) ||
             Old->EditBorderStyle != EditBorderStyle) {
    // Only the border changed, so everything inside it is left out and just the ring between the
    // outer rectangle and the border's inner edge is invalidated.
    changed = true;
    inner = InsideBorderRect;
    OffsetRect(inner, OffsetX, OffsetY);
  }
  if (changed && !IsRectEmpty(OuterBounds) && !(R == inner))
    InvalidateFrameBetween(AControl->Handle(), R, inner, Old->HasBackground);
  bool buttons = false;
  // Buttons are paired by index, which makes sense only for equal counts; a different count was
  // already handled as a change above. The |= calls the repaint for each button, where a
  // short-circuiting || would stop at the first changed one.
  if (Old->ButtonCount() == ButtonCount())
    for (int i = 0; i < ButtonCount(); ++i)
      buttons |= Buttons[i]->RepaintButtonIfChanged(AControl, Old->Buttons[i], {OffsetX, OffsetY});
  return changed || buttons;
}

// ================================================================ TcxCustomEditViewData

TcxCustomEditViewData::TcxCustomEditViewData(TcxCustomEditProperties* AProperties, TcxCustomEditStyle* AStyle,
                                             bool AInPlace)
    : InPlace(AInPlace), Properties(AProperties), Style(AStyle) {
  // Runs after the initialiser list because InitializeFromProperties reads InPlace, Properties and
  // Style.
  ClearInPlaceBorder();
  InitializeFromProperties();
}

bool TcxCustomEditViewData::UsesNativeEditTheme(TcxLookAndFeel* ALookAndFeel) {
  return ALookAndFeel && IsThemeAvailable(ALookAndFeel->NativeStyle(), 3);
}

// Also switches Enabled back on, so a disabled state has to be set after this call.
void TcxCustomEditViewData::ClearInPlaceBorder() {
  InPlaceBorder = TRect();
  Enabled = true;
}

void TcxCustomEditViewData::GetTextOffsets(int& Left, int& Top, int& Right, int& Bottom) {
  Left = InPlace ? 3 : 1;
  Top = Right = Bottom = 1;
}

// NativeStyle must be known before GetContentParameters, whose height correction depends on it. A
// null Style is allowed here and counts as unthemed.
void TcxCustomEditViewData::InitializeFromProperties() {
  VisibleButtonCount = Properties->Buttons()->VisibleCount();
  NoValueSource = Properties->GetValueSourceKind(false) == 0;
  TcxEditAlignment* a = Properties->Alignment();
  HorzAlignment = a->Horz();
  VertAlignment = a->Vert();
  NativeStyle = UsesNativeEditTheme(Style ? Style->LookAndFeel() : nullptr);
  GetContentParameters(ContentParameters);
}

bool TcxCustomEditViewData::GetContentParameters(TcxEditContentParameters& P) {
  P.Rect = TRect();
  GetTextOffsets(P.OffsetLeft, P.OffsetTop, P.OffsetRight, P.OffsetBottom);
  P.Flag = 0;
  // Brings the horizontal sum in GetContentOffsetSums to 3 in both modes: in place 3 + 1 - 1,
  // standalone 1 + 1 + 1. It is negative in place.
  P.HorzSpare = 3 - P.OffsetLeft - P.OffsetRight;
  // Counts hidden buttons too, since it asks for Count and not VisibleCount.
  P.HeightCorrection = NativeStyle && InPlace && Properties->Buttons()->Count() > 0 ? 1 : 0;
  return false;
}

TPoint TcxCustomEditViewData::GetContentOffsetSums() {
  const TcxEditContentParameters& p = ContentParameters;
  return {p.OffsetLeft + p.OffsetRight + p.HorzSpare, p.OffsetTop + p.OffsetBottom + p.HeightCorrection};
}

bool TcxCustomEditViewData::ShowsShadow() { return EditShowsShadow(this); }

// Adds two bits to the stored options: 4 when the content parameters have a non-empty rectangle,
// 16 when the lowest bit of their flag is set.
Byte TcxCustomEditViewData::PaintOptionsByte() const {
  Byte r = PaintOptions;
  if (!IsRectEmpty(ContentParameters.Rect)) r |= 4;
  if (ContentParameters.Flag & 1) r |= 16;
  return r;
}

// With no editor attached the answer is -1, which matches no button index, so ButtonStates never
// sees a captured button.
int TcxCustomEditViewData::CapturedButton() const { return Edit ? Edit->CapturedButton() : -1; }

bool TcxCustomEditViewData::IsEditFocusedForDisplay() const { return Edit ? Edit->IsEditFocusedForDisplay() : Focused; }

void TcxCustomEditViewData::PrepareDisplayTextAndNotify(const Variant& Value, String& Text) {
  PrepareDisplayText(Value, Text);
  if (OnDisplayTextPrepared) OnDisplayTextPrepared(this, Text);
}

void TcxCustomEditViewData::CalculateButtonTheme(TcxEditButtonViewInfo* AButton) { CalculateButtonThemeData(AButton); }

// ---------------------------------------------------------------- borders

TcxEditBorderStyle TcxCustomEditViewData::ChooseBorderStyle() {
  if (InPlace) return ebsNone;
  const TcxEditBorderStyle s = Style->EditBorderStyle();
  // Both styles are drawn as a single line; what sets them apart is the colour, which
  // ChooseBorderColor picks from the style's own value.
  return s == ebsUltraFlat || s == ebsOffice11 ? ebsSingle : s;
}

TColor TcxCustomEditViewData::ChooseBorderColor() {
  const TcxEditBorderStyle s = Style->EditBorderStyle();
  if (s != ebsUltraFlat && s != ebsOffice11) return Style->BorderColor();
  // Reads the view data's Condition and Style, so ConditionStep must have run and its condition
  // been copied before this is called. An unlit border gets the button shadow colour.
  const bool lit = Condition.Contains(ccFocused) || (Condition.Contains(ccHot) && Style->HotTrack()) ||
                   (Designing && Enabled);
  return lit ? HighlightBorderColor(s == ebsOffice11) : clBtnShadow;
}

void TcxCustomEditViewData::ComputeBorderExtent(TRect& E) {
  if (InPlace) {
    E = InPlaceBorder;
    return;
  }
  const bool native = UsesNativeEditTheme(Style->LookAndFeel());
  const auto* base = static_cast<const TcxCustomEditStyle*>(Style->BaseStyle());
  // The order of the tests matters: a transparent border takes up its 2 pixels even where the
  // style has no border, and a theme can't bring back a border that the base style turned off.
  if (Style->TransparentBorder()) E = Rect(2, 2, 2, 2);
  else if (!Style->HasBorder() || (native && base->EditBorderStyle() == ebsNone)) E = Rect(0, 0, 0, 0);
  else if (native) E = Rect(2, 2, 2, 2);
  else {
    const int w = ContainerBorderWidth(TcxContainerBorderStyle(ChooseBorderStyle()));
    const TcxBorders edges = Style->Edges();
    E = Rect(edges.Contains(bLeft) ? w : 0, edges.Contains(bTop) ? w : 0, edges.Contains(bRight) ? w : 0,
             edges.Contains(bBottom) ? w : 0);
  }
  // The shadow comes on top of the border. With only left and top edges of width w the extent is
  // {w, w, 0, 0}, and with a shadow {w, w, 3, 3}.
  if (ShowsShadow()) {
    E.Right += 3;
    E.Bottom += 3;
  }
}

// The margins within which buttons are laid out. They equal the border extent when unthemed, but
// under a theme they come from the theme's own content rectangle and can differ from it.
void TcxCustomEditViewData::GetContentMargins(TcxCanvas* ACanvas, TRect& M) {
  if (InPlace) {
    M = InPlaceBorder;
    return;
  }
  if (!NativeStyle) return ComputeBorderExtent(M);
  const auto* base = static_cast<const TcxCustomEditStyle*>(Style->BaseStyle());
  if (!Style->TransparentBorder() && base->EditBorderStyle() == ebsNone) {
    M = TRect();
  } else if (base->HasBorder()) {
    TRect c;
    // The theme returns a rectangle, not margins, so a 100 x 100 sample is measured: a content
    // rectangle of {1,1,99,99} gives margins of 1 on each side.
    const TRect probe = Rect(0, 0, 100, 100);
    GetThemeBackgroundContentRect(AcquireThemeHandle(tcEdit), ACanvas ? ACanvas->Handle() : nullptr, 1, 1, probe, c);
    M = Rect(c.Left, c.Top, 100 - c.Right, 100 - c.Bottom);
  } else {
    M = Rect(2, 2, 2, 2);
  }
}

// ---------------------------------------------------------------- the calculation

TcxContainerConditions TcxCustomEditViewData::GetEditCondition(const TRect& R, TPoint P, TcxMouseButtonCode,
                                                               TShiftState Shift) {
  TcxContainerConditions c;
  // Disabled excludes the other conditions, so a disabled editor is neither focused nor hot. In
  // design mode focus is ignored, though the editor can still become hot.
  if (!Enabled) return {ccDisabled};
  if (Designing) c = {ccNormal};
  else c = {Focused ? ccFocused : ccNormal};
  TRect zone;
  if (Edit) Edit->GetHotZone(zone);
  else zone = Shrunk(R, InPlaceBorder);
  // A held mouse button prevents the hot condition unless the editor has captured the mouse. Shift
  // holds no keyboard keys here, as ComputeViewInfo has removed them.
  if (PtInRect(zone, P) && (Shift.Empty() || (Edit && Edit->MouseCapture()))) c += ccHot;
  return c;
}

void TcxCustomEditViewData::ConditionStep(const TRect& R, TPoint P, TcxMouseButtonCode Button, TShiftState Shift,
                                          TcxCustomEditViewInfo* V) {
  V->Condition = GetEditCondition(R, P, Button, Shift);
  HotOrFocused = V->Condition.Contains(ccFocused) || V->Condition.Contains(ccHot);
  // The active style is fetched after the condition is known and replaces Style for all later
  // steps, so colours, edges and fonts must not be read before this.
  if (Edit) Style = static_cast<TcxCustomEditStyle*>(Edit->ActiveStyle());
  // 0 means no hot tracking applies, 1 that it applies but the editor is idle, 2 that the editor
  // is hot or focused.
  V->HotLevel = Designing || !Style->HotTrack() || InPlace ? 0 : HotOrFocused ? 2 : 1;
  V->EditBorderStyle =
      InPlace || !NativeStyle ? ChooseBorderStyle() : static_cast<TcxCustomEditStyle*>(Style->BaseStyle())->EditBorderStyle();
}

void TcxCustomEditViewData::ComputeViewInfo(TcxCanvas* ACanvas, const TRect& R, TPoint P, TcxMouseButtonCode Button,
                                            TcxCustomEditViewInfo* V, TShiftState Shift, bool Recalculate) {
  // Keeps only the mouse buttons and the double-click flag, so that tests for an empty or an exact
  // set aren't upset by the keyboard: Ctrl with the left button becomes just the left button.
  Shift = Shift * TShiftState{ssLeft, ssRight, ssMiddle, ssDouble};
  // The border width from the previous calculation, read before ConditionStep overwrites the
  // style. If the new border is thinner, the step below is run once more.
  const int w0 = ContainerBorderWidth(TcxContainerBorderStyle(V->EditBorderStyle));
  ConditionStep(R, P, Button, Shift, V);
  if (!InPlace && !NativeStyle && ContainerBorderWidth(TcxContainerBorderStyle(V->EditBorderStyle)) < w0)
    ConditionStep(R, P, Button, Shift, V);
  V->ShownBorderStyle = TcxContainerBorderStyle(V->EditBorderStyle);
  V->ShownBorderWidth = ContainerBorderWidth(V->ShownBorderStyle);
  // ChooseBorderColor reads this member and not V, so the copy must come before the border colour
  // is worked out.
  Condition = V->Condition;
  V->Properties = Properties;
  // A right edge of INT_MAX marks the measuring call from CalculateMinSize. In place, the
  // buttons-only treatment is off for it, since there is no real width to stretch the buttons
  // into.
  ButtonsOnly = InPlace ? R.Right != INT_MAX && Properties->ButtonLayout() != eblNormal
                        : Properties->ButtonLayout() == eblButtonsOnly;
  Bounds = R;
  V->OuterBounds = R;
  V->Enabled = Enabled;
  V->Focused = Focused;
  V->HasBackground = Edit && Edit->ErasesItsBackground();
  V->InnerEditVisible = Edit && Edit->IsInnerEditShown();
  V->PaintingCopy = Edit && Edit->IsPaintingCopy();
  V->HostsInnerControl = Edit && Edit->HasInnerEdit();
  V->Designing = Designing;
  V->InPlace = InPlace;
  V->PaintOptions = PaintOptionsByte();
  V->ShownEdges = Style->Edges();
  V->Font = Style->DirectAccessMode() ? Style->Font() : Style->VisibleFont();
  V->ShadowVisible = !InPlace && ShowsShadow();
  V->WindowHandle = WindowHandle;
  // Frame and colours.
  V->UsesTheme = NativeStyle;
  if (NativeStyle) {
    // The first match wins, so a focused read-only editor gets 6 and not 5, and a focused one
    // under the mouse gets 5 and not 2.
    V->ThemeState = !Enabled ? 4 : Properties->ReadOnly() ? 6 : Focused ? 5 : V->Condition.Contains(ccHot) ? 2 : 1;
  } else {
    V->ThemeState = 0;
  }
  ComputeBorderExtent(V->BorderExtent);
  V->InsideBorderRect = Shrunk(V->OuterBounds, V->BorderExtent);
  V->ContentArea = V->InsideBorderRect;
  V->InPlaceBorderSet = !IsRectEmpty(InPlaceBorder);
  if (!InPlace) V->ShownBorderColor = ChooseBorderColor();
  V->TextColor = Style->TextColor();
  TColor fill = Style->Color();
  COLORREF themed;
  // The theme's fill colour is used only for a disabled themed editor that has no colour assigned
  // in its style and doesn't take its parent's. If the theme has no such colour, the style's
  // stays.
  if (!(Edit && Edit->IsDefaultParentColor()) && NativeStyle && !Enabled && !Style->IsStyleValueAssigned(csvColor) &&
      GetThemeColor(AcquireThemeHandle(tcEdit), 1, V->ThemeState, TMT_FILLCOLOR, themed) == S_OK)
    fill = TColor(themed);
  // Must come before CalculateButtons, which copies the fill colour into each button.
  V->SetFillColor(fill);
  CalculateButtons(ACanvas, R, Recalculate, V, P, Button, Shift);
  TRect e;
  // Needs the button rectangles from CalculateButtons, because the content is what the border,
  // scroll bars and buttons leave over.
  ComputeContentExtent(ACanvas, V, e);
  V->ContentRect = Shrunk(R, e);
  V->InnerEditRect = Edit && Edit->HasInnerEdit() ? Edit->InnerEditBounds() : V->ContentRect;
  V->PopupBorderStyle = Style->PopupBorderStyle();
  if (V->PopupBorderStyle == epbsDefault) {
    if (InPlace) {
      static const TcxEditPopupBorderStyle kByKind[] = {epbsFlat, epbsFrame3D, epbsSingle, epbsSingle};
      V->PopupBorderStyle = kByKind[Style->LookAndFeel()->Kind()];
    } else {
      // Indexed by the border style, and the table above by the look's kind; a new enum value
      // needs an entry here or the lookup runs past the end.
      static const TcxEditPopupBorderStyle kByBorder[] = {epbsFlat,   epbsSingle, epbsSingle, epbsFlat,
                                                          epbsSingle, epbsSingle, epbsSingle};
      V->PopupBorderStyle = kByBorder[V->EditBorderStyle];
    }
  }
}

// ---------------------------------------------------------------- buttons

TcxEditButtonStyle TcxCustomEditViewData::ResolveButtonStyle() {
  const TcxEditButtonStyle s = Style->ButtonStyle();
  if (s != btsDefault) return s;
  if (InPlace) {
    static const TcxEditButtonStyle kByKind[] = {btsFlat, bts3D, btsUltraFlat, btsOffice11};
    return kByKind[Style->LookAndFeel()->Kind()];
  }
  static const TcxEditButtonStyle kByBorder[] = {btsSimple, btsHotFlat, bts3D, btsFlat, bts3D, btsUltraFlat, btsOffice11};
  // Uses the style's own border style, not the result of ChooseBorderStyle, which would turn ultra
  // flat and Office 11 into single and lose their button styles.
  return kByBorder[Style->EditBorderStyle()];
}

void TcxCustomEditViewData::CalculateButtons(TcxCanvas* ACanvas, const TRect& R, bool Recalculate,
                                             TcxCustomEditViewInfo* V, TPoint P, TcxMouseButtonCode Button,
                                             TShiftState Shift) {
  const TcxEditButtonTransparency t = Style->ButtonTransparency();
  // Hiding removes the buttons from the layout, so their room goes to the content. One setting
  // shows them only with focus, the other with focus or under the mouse.
  const bool hidden = VisibleButtonCount == 0 || (t == ebtHideInactive && !V->Condition.Contains(ccFocused)) ||
                      (t == ebtHideUnselected && !V->Condition.Contains(ccFocused) && !V->Condition.Contains(ccHot));
  if (hidden) {
    V->SetButtonCount(0);
    V->PressedButton = V->HotButton = -1;
    return;
  }
  // The states before, kept on the stack for the usual few buttons.
  Byte few[8];
  std::vector<Byte> many;
  Byte* previous = few;
  // Both counts matter, as the array is filled up to the larger one: going from 10 buttons to 2
  // still stores 10 old states.
  if (VisibleButtonCount > 8 || V->ButtonCount() > 8) {
    many.assign(std::max(VisibleButtonCount, V->ButtonCount()), ebsNormal);
    previous = many.data();
  }
  const int had = V->ButtonCount();
  // Has to happen before SetButtonCount, which deletes buttons at the end. Buttons that are about
  // to be added count as normal before.
  for (int i = 0; i < had; ++i) previous[i] = V->Buttons[i]->State;
  for (int i = had; i < VisibleButtonCount; ++i) previous[i] = ebsNormal;
  V->SetButtonCount(VisibleButtonCount);
  V->ButtonActive = false;
  // Read before the next line clears it; without Recalculate an earlier press is not carried over
  // by index.
  const int previousPressed = Recalculate ? V->PressedButton : -1;
  V->PressedButton = V->HotButton = -1;
  OuterLeftIndex = InnerLeftIndex = InnerRightIndex = OuterRightIndex = -1;
  const TcxEditButtonStyle style = ResolveButtonStyle();
  for (TcxEditButtonViewInfo* b : V->Buttons) b->Style = style;
  TRect margins;
  GetContentMargins(ACanvas, margins);
  TRect A = Shrunk(R, margins);
  const int available = A.Width();
  LayoutButtons(ACanvas, V, A);
  // A is now what the buttons left free. Stretching comes before ButtonStates, whose hit test
  // needs the final rectangles.
  if (ButtonsOnly && A.Width() > 0) StretchButtons(V, available, A.Width());
  ButtonStates(V, P, Button, Shift, previousPressed, previous);
  // The outer flags.
  const bool anyLeft = OuterLeftIndex != -1, anyRight = OuterRightIndex != -1;
  // The outer index is the button next to the editor's edge, the inner one the button next to the
  // content. In a buttons-only layout the two groups meet in the middle, so when both exist their
  // inner buttons get no end flag and the row has one leftmost and one rightmost button.
  if (OuterLeftIndex != -1) V->Buttons[OuterLeftIndex]->IsLeftmost = true;
  if (InnerLeftIndex != -1 && (!ButtonsOnly || !anyRight)) V->Buttons[InnerLeftIndex]->IsRightmost = true;
  if (InnerRightIndex != -1 && (!ButtonsOnly || !anyLeft)) V->Buttons[InnerRightIndex]->IsLeftmost = true;
  if (OuterRightIndex != -1) V->Buttons[OuterRightIndex]->IsRightmost = true;
  // Cleared last, as placing and stretching depend on it. ComputeContentExtent then measures all
  // buttons from the right: in an editor 100 wide with buttons from 2 to 98, the right extent is
  // 98 and the left 2, leaving a content of width 0.
  if (ButtonsOnly)
    for (TcxEditButtonViewInfo* b : V->Buttons) b->LeftAligned = false;
}

void TcxCustomEditViewData::LayoutButtons(TcxCanvas* ACanvas, TcxCustomEditViewInfo* V, TRect& A) {
  TcxEditButtons* buttons = Properties->Buttons();
  bool metricsReady = false;
  int k = V->ButtonCount();
  // Walks both lists from the end; k counts view infos, which exist for visible buttons only. With
  // buttons 0 and 2 visible and 1 hidden, button 2 goes to view info 1 and button 0 to view info
  // 0. The last visible button of each side is placed first and so lies at the outer edge.
  for (int i = buttons->Count() - 1; i >= 0 && k > 0; --i) {
    TcxEditButton* button = buttons->Items(i);
    if (!button->Visible()) continue;
    TcxEditButtonViewInfo* b = V->Buttons[--k];
    if (button->Kind() == bkText && !metricsReady && ACanvas) {
      ACanvas->Canvas()->Font()->Assign(Style->VisibleFont());
      V->PrepareTextMetrics(ACanvas->Handle());
      metricsReady = true;
    }
    // FillButton finds the button through this index, so it must be set first.
    b->ButtonIndex = i;
    FillButton(ACanvas, V, A, k);
  }
}

void TcxCustomEditViewData::FillButton(TcxCanvas* ACanvas, TcxCustomEditViewInfo* V, TRect& A, int Index) {
  TcxEditButtonViewInfo* b = V->Buttons[Index];
  TcxEditButton* button = Properties->Buttons()->Items(b->ButtonIndex);
  b->ComboStyle = V->ButtonCount() == 1 && button->Kind() == bkDown;
  b->Kind = button->Kind();
  // View infos are reused, so for other kinds these fields may hold an earlier button's text;
  // check Kind before reading them.
  if (b->Kind == bkText) {
    b->Caption = button->Caption();
    b->TextColor = button->TextColor();
    b->VisibleCaption = button->VisibleCaption();
  }
  b->IsDefault = button->Default();
  b->Glyph = button->Glyph();
  b->HasBackground = V->HasBackground;
  b->Gradient = Style->GradientButtons();
  b->InPlace = InPlace;
  b->LeftAligned = button->LeftAlignment();
  b->IsLeftmost = b->IsRightmost = false;
  b->Themed = NativeStyle;
  b->Stretchable = button->Stretchable();
  b->Width = button->Width();
  // The event is asked only for buttons that set no width of their own.
  if (b->Width == 0 && OnGetDefaultButtonWidth) OnGetDefaultButtonWidth(this, b->ButtonIndex, b->Width);
  const TcxEditButtonTransparency t = Style->ButtonTransparency();
  b->Transparent = t == ebtAlways || (t == ebtInactive && !HotOrFocused);
  b->BackgroundColor = V->FillColor;
  // Comes last because EditButtonWidth measures the button from the fields filled above.
  PlaceButton(ACanvas, V, A, Index);
}

void TcxCustomEditViewData::PlaceButton(TcxCanvas* ACanvas, TcxCustomEditViewInfo* V, TRect& A, int Index) {
  TcxEditButtonViewInfo* b = V->Buttons[Index];
  // No room is left: the button gets empty rectangles, which PaintButton skips, and doesn't count
  // as an inner or outer one.
  if (IsRectEmpty(A)) {
    b->Bounds = b->VisibleBounds = TRect();
    return;
  }
  const int w = EditButtonWidth(ACanvas ? ACanvas : ScreenCanvas(), b);
  // The width that fits. With w = 20 and 12 pixels left, Bounds is 20 wide, VisibleBounds 12, and
  // A becomes empty, so the following buttons get nothing.
  const int v = std::min(w, A.Width());
  if (b->LeftAligned) {
    b->Bounds = Rect(A.Left, A.Top, A.Left + w, A.Bottom);
    b->VisibleBounds = Rect(A.Left, A.Top, A.Left + v, A.Bottom);
    A.Left += v;
    if (OuterLeftIndex == -1) OuterLeftIndex = Index;
    InnerLeftIndex = Index;
  } else {
    b->Bounds = Rect(A.Right - w, A.Top, A.Right, A.Bottom);
    b->VisibleBounds = Rect(A.Right - v, A.Top, A.Right, A.Bottom);
    A.Right -= v;
    if (OuterRightIndex == -1) OuterRightIndex = Index;
    InnerRightIndex = Index;
  }
}

void TcxCustomEditViewData::StretchButtons(TcxCustomEditViewInfo* V, int Available, int Rest) {
  // The shares follow the widths the buttons were laid out with; nothing to share by (all
  // widths 0) stretches nothing.
  int total = 0, n = 0;
  for (TcxEditButtonViewInfo* b : V->Buttons)
    if (b->Stretchable) {
      total += b->Bounds.Width();
      ++n;
    }
  // With no stretchable button all of them share, and the width they already take up serves as the
  // total.
  const bool all = n == 0;
  if (all) total = Available - Rest;
  if (total <= 0) return;
  const int count = V->ButtonCount();
  // The lowest index taking part is handled last by the backward loop below and gets the
  // remainder, so rounding loses no pixel. Widths 20 and 10 with 50 to share: button 1 gets 10 *
  // 50 / 30 = 16, button 0 the remaining 34.
  int last = -1;
  for (int i = 0; i < count; ++i)
    if (all || V->Buttons[i]->Stretchable) {
      last = i;
      break;
    }
  int given = 0;
  for (int i = count - 1; i >= 0; --i) {
    TcxEditButtonViewInfo* b = V->Buttons[i];
    if (!all && !b->Stretchable) continue;
    const int d = i == last ? Rest - given : b->Bounds.Width() * Rest / total;
    given += d;
    if (b->LeftAligned) {
      b->Bounds.Right += d;
      b->VisibleBounds.Right += d;
    } else {
      b->Bounds.Left -= d;
      b->VisibleBounds.Left -= d;
    }
    // Lower indexes on the same side were placed later and lie further in, so they move by the
    // growth of this button to avoid an overlap.
    for (int j = 0; j < i; ++j) {
      TcxEditButtonViewInfo* o = V->Buttons[j];
      if (o->LeftAligned != b->LeftAligned) continue;
      OffsetRect(o->Bounds, b->LeftAligned ? d : -d, 0);
      // Correct because stretching runs only when room was left over, which means that no button
      // had been cut.
      o->VisibleBounds = o->Bounds;
    }
  }
}

void TcxCustomEditViewData::ButtonStates(TcxCustomEditViewInfo* V, TPoint P, TcxMouseButtonCode Button,
                                         TShiftState Shift, int PreviousPressed, const Byte* Previous) {
  const bool leftOnly = Shift == TShiftState{ssLeft} || Shift == TShiftState{ssLeft, ssDouble};
  for (int i = 0; i < V->ButtonCount(); ++i) {
    TcxEditButtonViewInfo* b = V->Buttons[i];
    TcxEditButton* button = Properties->Buttons()->Items(b->ButtonIndex);
    // A button the editor reports as pressed stays pressed wherever the pointer is, and in design
    // mode too; only being disabled overrides it.
    const bool a = IsButtonPressedByEditor(V, i);
    Byte state;
    if (!Enabled || !button->Enabled()) {
      state = ebsDisabled;
    } else if (!a && (!PtInRect(b->VisibleBounds, P) || Designing)) {
      state = ebsNormal;
    } else {
      // The pointer returns to the captured button with the left button still held. Moving off
      // made the state normal, so coming back finds normal, no new mouse button and the capture,
      // and the button may be pressed again.
      const bool dragging =
          Button == mbcNone && Shift.Contains(ssLeft) && Previous[i] == ebsNormal && CapturedButton() == i;
      const bool leftDown = Button == mbcLeft && leftOnly;
      const bool stillDown = Previous[i] == ebsPressed && Shift.Contains(ssLeft);
      // Set even when CanPressButton then refuses the press, so it can be true while PressedButton
      // is -1.
      if (a || leftDown || stillDown || dragging) V->ButtonActive = true;
      // Hot needs all mouse buttons up. Dragging onto a button with the left one held from
      // elsewhere gives neither hot nor pressed, but the normal state at the end.
      if (!a && Shift.Empty() && !dragging) {
        state = ebsHot;
        V->HotButton = i;
      } else if (a || (dragging && CanPressButton(V, i)) ||
                 (leftOnly && ((Button == mbcLeft && CanPressButton(V, i)) || i == PreviousPressed)) || stillDown) {
        state = ebsPressed;
        V->PressedButton = i;
      } else {
        state = ebsNormal;
      }
    }
    // Called before the state is stored, but after HotButton and PressedButton were set from the
    // calculated value.
    if (V->OnButtonStateCalculated) V->OnButtonStateCalculated(state);
    b->State = state;
    CalculateButtonTheme(b);
  }
}

// ---------------------------------------------------------------- sizes

void TcxCustomEditViewData::ComputeContentExtent(TcxCanvas* ACanvas, TcxCustomEditViewInfo* V, TRect& E) {
  ComputeBorderExtent(E);
  // Takes the sides from the margins the buttons were laid out with, since under a theme these can
  // differ from the border extent.
  if (Properties->ButtonLayout() != eblNormal && V->ButtonCount() > 0) {
    TRect m;
    GetContentMargins(ACanvas, m);
    E.Left = m.Left;
    E.Right = m.Right;
  }
  if (HorzScrollBar) E.Bottom += GetSystemMetrics(SM_CYHSCROLL);
  if (VertScrollBar) E.Right += GetSystemMetrics(SM_CXVSCROLL);
  // Button edges are measured from the outer rectangle and already include the border, hence the
  // maximum and not a sum: a button from 81 to 98 in a width of 100 gives max(2, 19) = 19.
  for (TcxEditButtonViewInfo* b : V->Buttons) {
    if (b->LeftAligned) E.Left = std::max(E.Left, b->Bounds.Right - V->OuterBounds.Left);
    else E.Right = std::max(E.Right, V->OuterBounds.Right - b->Bounds.Left);
  }
}

void TcxCustomEditViewData::GetButtonsMinHeight(TcxCanvas* ACanvas, TSize& N, TcxCustomEditViewInfo* V, TSize& S,
                                                const TcxEditSizeParameters&) {
  // N is what surrounds the content; S is the least content size the buttons ask for, and its
  // width stays 0.
  N = TSize{V->OuterBounds.Width() - V->ContentRect.Width(), V->OuterBounds.Height() - V->ContentRect.Height()};
  S = TSize{0, 0};
  if (InPlace && NativeStyle) {
    ACanvas->Canvas()->Font()->Assign(Style->VisibleFont());
    V->PrepareTextMetrics(ACanvas->Handle());
  }
  int h = 0;
  TcxEditButtons* buttons = Properties->Buttons();
  for (int i = 0; i < buttons->Count(); ++i) {
    TcxEditButton* b = buttons->Items(i);
    // Goes through all buttons of the properties, hidden ones included. Glyphs count in both
    // modes, captions only in place.
    if (b->Kind() == bkGlyph && b->HasGlyph() && HasUsableGlyph(b->Glyph())) h = std::max(h, b->Glyph()->Height());
    if (InPlace && b->Kind() == bkText && !b->Caption().empty()) {
      ACanvas->Canvas()->Font()->Assign(Style->VisibleFont());
      h = std::max(h, ACanvas->TextHeightOf(b->Caption()));
    }
  }
  if (h <= 0) return;
  TRect m;
  GetContentMargins(ACanvas, m);
  h += m.Top + m.Bottom + ButtonFrameHeightAllowance(ACanvas, V);
  // N already covers part of the height, so only the rest is asked of the content: a needed height
  // of 28 with N.cy = 4 gives 24.
  S.cy = std::max(0, h - N.cy);
}

void TcxCustomEditViewData::CalculateMinSize(TcxCanvas* ACanvas, TcxCustomEditViewInfo* V, const Variant&,
                                             TSize& NonClient, TSize& Min, const TcxEditSizeParameters& Parameters) {
  std::unique_ptr<TcxCustomEditViewInfo> own;
  if (!V) {
    own.reset(Properties->GetViewInfoClass()());
    V = own.get();
    // Measures on a boundless rectangle with the pointer outside it, so no button turns hot. This
    // also overwrites members of the view data such as Bounds, Condition and ButtonsOnly, which
    // describe this measuring pass until the next calculation. A V passed in by the caller must
    // already be computed.
    ComputeViewInfo(ACanvas, Rect(0, 0, INT_MAX, INT_MAX), {-1, -1}, mbcNone, V, {}, false);
  }
  GetButtonsMinHeight(ACanvas, NonClient, V, Min, Parameters);
}

void TcxCustomEditViewData::GetContentSize(TcxCanvas* ACanvas, const Variant& Value, TSize& Size,
                                           const TcxEditSizeParameters& Parameters) {
  if (Properties->ButtonLayout() == eblNormal) return GetTextSize(ACanvas, Value, Size, Parameters);
  ACanvas->Canvas()->Font()->Assign(Style->VisibleFont());
  // Outside the normal layout no text width is asked for, only the height of one line; the sample
  // has a capital and a descender.
  Size = TSize{0, GetContentOffsetSums().Y + ACanvas->TextHeightOf("Zg")};
}

TSize TcxCustomEditViewData::MeasureEditor(TcxCanvas* ACanvas, const Variant& Value,
                                           const TcxEditSizeParameters& Parameters) {
  TSize S, M;
  CalculateMinSize(ACanvas, nullptr, Value, S, M, Parameters);
  TcxEditSizeParameters p = Parameters;
  bool clamped = false;
  if (Parameters.WidthLimit >= 0) {
    // A negative limit means none. Otherwise the content gets what the surroundings leave: limit
    // 100 with S.cx = 21 gives 79, while limit 15 gives -6, which becomes 0 and marks the result
    // as clamped.
    p.WidthLimit = Parameters.WidthLimit - S.cx;
    if (p.WidthLimit < 0) {
      p.WidthLimit = 0;
      clamped = true;
    }
  }
  TSize C;
  GetContentSize(ACanvas, Value, C, p);
  SizeAtLeast(C, M);
  // When clamped, the width is exactly the given limit, even though the surroundings alone are
  // wider; the minimum from the buttons then affects only the height.
  S.cx = clamped ? Parameters.WidthLimit : S.cx + C.cx;
  S.cy += C.cy;
  return S;
}
