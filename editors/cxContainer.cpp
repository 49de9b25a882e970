// The container control: construction, the active style, the paint information, appearance
// updates, the hot zone, painting, the window shape, the hosted control's geometry, focus and
// keys, colour and font in step with the styles, and the unit functions.
#include "editors/cxContainer.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxControlScrollBars.h"
#include "editors/cxObjectLinks.h"
#include "editors/dxOffice11.h"
#include "editors/dxThemeManager.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/GdiDC.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "gui/WinUser.h"

#include <algorithm>

namespace {
// Turns the state of a container window into a picture and keeps a hosted control fitted inside
// it. Mouse, focus, size, style and enabling events lead to UpdateAppearanceAt, which recalculates
// FPaintInfo, places and colours the hosted control, shapes the window and invalidates what
// changed; Paint later draws through FPaintInfo. The condition stored there selects the active
// style, and that style decides the border, so the calculation keeps a fixed order. Colour and
// font travel both ways between control and style, and FSettingFromStyle tells the directions
// apart. Further flags stop these paths from re-entering one another.
constexpr int kShadow = 3;

// Numbers other than 0 and 2 fall back to the edit class, so an unknown object still maps to a
// theme class.
TdxThemeClass ThemeClassOf(int ThemeObject) {
  switch (ThemeObject) {
    case 0: return tcButton;
    case 2: return tcComboBox;
    default: return tcEdit;
  }
}
}  // namespace

// ================================================================ unit functions

int ContainerBorderWidth(TcxContainerBorderStyle Style) {
  // Styles not named here, cbsNone among them, take no room. The layout, the window shape and the
  // hot zone all count on these widths, so a change here must go with one in PaintFrame.
  switch (Style) {
    case cbsSingle: case cbsUltraFlat: case cbsOffice11: return 1;
    case cbsThick: case cbsFlat: case cbs3D: return 2;
    default: return 0;
  }
}

TcxMouseButtonCode MouseButtonCode(TMouseButton Button) {
  return Button == mbLeft ? mbcLeft : Button == mbRight ? mbcRight : mbcMiddle;
}

void GetControlClientBounds(TControl* AControl, TRect& R) { R = Rect(0, 0, AControl->Width(), AControl->Height()); }

// Moves the sides without an edge inward by Width, usually after a rectangle has been grown on all
// four sides. With Width 2 and just bLeft missing, (0,0,100,50) becomes (2,0,100,50).
void InsetMissingSides(TRect& R, int Width, TcxBorders Edges) {
  if (!Edges.Contains(bLeft)) R.Left += Width;
  if (!Edges.Contains(bTop)) R.Top += Width;
  if (!Edges.Contains(bRight)) R.Right -= Width;
  if (!Edges.Contains(bBottom)) R.Bottom -= Width;
}

void DrawContainerShadow(TcxCanvas* ACanvas, const TRect& R) {
  ACanvas->Brush()->SetColor(clBtnShadow);
  // The two strips form an L without overlap: for R = (0,0,97,47) they are (3,47,97,50) and
  // (97,3,100,50). Each leaves the clip area once filled, so later background painting cannot
  // cover it.
  const TRect bottom = Rect(R.Left + kShadow, R.Bottom, R.Right, R.Bottom + kShadow);
  ACanvas->Canvas()->FillRect(bottom);
  ACanvas->ExcludeClipArea(bottom);
  const TRect right = Rect(R.Right, R.Top + kShadow, R.Right + kShadow, R.Bottom + kShadow);
  ACanvas->Canvas()->FillRect(right);
  ACanvas->ExcludeClipArea(right);
}

namespace {
// The four pieces of the ring between two rectangles (the whole outer one without an inner).
std::vector<TRect> FramePieces(const TRect& O, const TRect& I) {
  // The side pieces take the full height and the top and bottom pieces just the width between
  // them, so no pixel is covered twice. Outer (0,0,100,50) with inner (2,2,98,48) gives
  // (0,0,2,50), (2,0,98,2), (98,0,100,50) and (2,48,98,50). This needs an inner rectangle that
  // lies within the outer one.
  if (IsRectEmpty(I)) return {O};
  return {Rect(O.Left, O.Top, I.Left, O.Bottom), Rect(I.Left, O.Top, I.Right, I.Top),
          Rect(I.Right, O.Top, O.Right, O.Bottom), Rect(I.Left, I.Bottom, I.Right, O.Bottom)};
}
}  // namespace

void FillFrameBetween(TcxCanvas* ACanvas, const TRect& Outer, const TRect& Inner, TColor Color) {
  if (IsRectEmpty(Outer) || Outer == Inner) return;
  ACanvas->Brush()->SetColor(Color);
  for (const TRect& r : FramePieces(Outer, Inner)) ACanvas->Canvas()->FillRect(r);
}

// UpdateAppearanceAt uses this when there is a hosted control: the inside belongs to that child
// window, so just the ring around it has to be repainted.
void InvalidateFrameBetween(HWND Window, const TRect& Outer, const TRect& Inner, bool Erase) {
  if (IsRectEmpty(Outer) || Outer == Inner) return;
  for (const TRect& r : FramePieces(Outer, Inner)) ::InvalidateRect(Window, &r, Erase);
}

// Joins R with a copy of itself moved by kShadow, then takes Exclude out last, so that it cuts the
// shadow too. With NoRegion the result is null, which stands for an unshaped window. The caller
// owns the returned region.
HRGN CreateShapeRegion(const TRect& R, bool NoRegion, const TRect& Exclude, bool WithShadow) {
  if (NoRegion) return nullptr;
  HRGN region = CreateRectRgnIndirect(R);
  if (WithShadow) {
    TRect s = R;
    OffsetRect(s, kShadow, kShadow);
    HRGN shadow = CreateRectRgnIndirect(s);
    // CombineRgn writes the result into region and leaves the source alone, so the helper still
    // has to be deleted here.
    CombineRgn(region, region, shadow, RGN_OR);
    DeleteObject(shadow);
  }
  if (!IsRectEmpty(Exclude)) {
    HRGN x = CreateRectRgnIndirect(Exclude);
    CombineRgn(region, region, x, RGN_DIFF);
    DeleteObject(x);
  }
  return region;
}

void SetWindowShape(HWND Window, const TRect& R, bool NoRegion, const TRect& Exclude, bool WithShadow) {
  HRGN wanted = CreateShapeRegion(R, NoRegion, Exclude, WithShadow);
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, hence the empty one made above. For
  // a window without a region it returns ERROR, which is treated here like an empty region: there
  // is nothing to compare with.
  const int now = GetWindowRgn(Window, current);
  const bool hasNow = now != NULLREGION && now != ERROR;
  // Only a real change reaches the window: setting a region repaints it.
  if ((wanted || hasNow) && !(wanted && hasNow && EqualRgn(wanted, current))) {
    SetWindowRgn(Window, wanted, true);  // the window owns it now
  } else if (wanted) {
    // The window kept its own, equal region, so the new one was never handed over and must be
    // freed here.
    DeleteObject(wanted);
  }
  DeleteObject(current);
}

// An Empty clip means that nothing is cut off, so the window's region is removed, not set to an
// empty area. The new region is not deleted here because the window takes it over.
void ApplyWindowClip(TWinControl* AControl, const TcxHostedControlClip& Clip) {
  SetWindowRgn(AControl->Handle(), Clip.Empty ? nullptr : CreateRectRgnIndirect(Clip.Rect), true);
}

bool IsThemeAvailable(bool NativeStyle, int ThemeObject) {
  return NativeStyle && AcquireThemeHandle(ThemeClassOf(ThemeObject)) != 0;
}

TPoint ReadCursorPos() {
  TPoint p;
  GetCursorPos(&p);
  return p;
}

TShiftState KeyboardShiftState() { return KeyboardStateToShiftState(); }

bool SameTextCase(const String& S1, const String& S2, bool CaseSensitive) {
  return CaseSensitive ? S1 == S2 : AnsiUpperCase(S1) == AnsiUpperCase(S2);
}

void AssignFont(TFont* Dest, TFont* Source) { Dest->Assign(Source); }

// Starts with Window itself, so a top-level window returns itself and a null one gives null. The
// style is tested at each step because GetParent also returns the owner of a popup, which would
// carry the walk past the popup to another window.
HWND FindTopLevelWindow(HWND Window) {
  for (HWND h = Window; h; h = GetParent(h))
    if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return h;
  return 0;
}

// Created on first use and shared between the callers, who must not delete it. The exit procedure
// also resets the pointer, so it never points at the deleted canvas.
TcxCanvas* ScreenCanvas() {
  static TcxScreenCanvas* canvas = nullptr;
  if (!canvas) {
    canvas = new TcxScreenCanvas;
    AddExitProc([] {
      delete canvas;
      canvas = nullptr;
    });
  }
  return canvas;
}

// ================================================================ TcxContainerViewInfo

void TcxContainerViewInfo::PaintFrame(TcxCanvas* C, const TRect& Frame) {
  TRect R = Frame;
  switch (ShownBorderStyle) {
    case cbsSingle:
    case cbsThick: C->DrawBorderStrips(R, ShownBorderColor, ShownBorderWidth, cxBordersAll); break;
    // The two 3D styles are drawn as two rings: the edge takes the outer pixel, then R steps in by
    // one for the inner line. That makes up the width of 2 that ContainerBorderWidth reports for
    // them.
    case cbsFlat:
      C->DrawEdge3D(R, true, true, ShownEdges);
      InflateRect(R, -1, -1);
      C->DrawBorderStrips(R, clBtnFace, 1, cxBordersAll);
      break;
    case cbs3D:
      C->DrawEdge3D(R, true, true, ShownEdges);
      InflateRect(R, -1, -1);
      C->DrawShadedFrame(R, cl3DDkShadow, cl3DLight, ShownEdges, 1);
      break;
    default: break;  // none; ultra-flat and Office 2003 are shown as single
  }
}

void TcxContainerViewInfo::FillBackground(TcxCanvas* C) {
  if (UsesTheme) {
    if (ShownBorderStyle == cbsNone) {
      C->Brush()->SetColor(FillColor);
      C->FillArea(OuterBounds);
      return;
    }
    // Preset to the whole bounds: if the theme query leaves it unchanged, the fill covers
    // everything and FillFrameBetween finds no ring to draw.
    TRect content = OuterBounds;
    HTHEME theme = AcquireThemeHandle(ThemeClassOf(ThemeObject));
    GetThemeBackgroundContentRect(theme, C->Handle(), ThemePart, ThemeState, OuterBounds, content);
    C->Brush()->SetColor(FillColor);
    C->FillArea(content);
    // This colour stays in place when the theme has no border colour to give. The theme colour is
    // read from the combo box class whatever ThemeObject is.
    COLORREF border = ColorToRGB(clWindowFrame);
    GetThemeColor(AcquireThemeHandle(tcComboBox), 1, 1, TMT_BORDERCOLOR, border);
    FillFrameBetween(C, OuterBounds, content, TColor(border));
    return;
  }
  // F grows back from the inside to the outside of the border in two steps. The shadow must hang
  // on the visible outline, so missing right and bottom edges are added after it is drawn.
  // PaintFrame then gets the full ring, and what it draws on a missing side falls outside the
  // shape or on the shadow, which has left the clip area.
  TRect F = InsideBorderRect;
  F.Left -= ShownBorderWidth;
  F.Top -= ShownBorderWidth;
  if (ShownEdges.Contains(bRight)) F.Right += ShownBorderWidth;
  if (ShownEdges.Contains(bBottom)) F.Bottom += ShownBorderWidth;
  if (ShadowVisible) DrawContainerShadow(C, F);
  if (!ShownEdges.Contains(bRight)) F.Right += ShownBorderWidth;
  if (!ShownEdges.Contains(bBottom)) F.Bottom += ShownBorderWidth;
  PaintFrame(C, F);
  C->Brush()->SetColor(FillColor);
  C->FillArea(InsideBorderRect);
}

void TcxContainerViewInfo::CopyFrom(TObject* Source) {
  // A null source or one of another type changes nothing, because the cast then yields null.
  if (auto* s = dynamic_cast<TcxContainerViewInfo*>(Source)) ContentRect = s->ContentRect;
}

TcxRegion* TcxContainerViewInfo::ComputeChangedRegion(TcxContainerViewInfo*) { return new TcxRegion; }

void TcxContainerViewInfo::ShiftBy(int DX, int DY) {
  OffsetRect(InsideBorderRect, DX, DY);
  OffsetRect(OuterBounds, DX, DY);
  OffsetRect(ContentRect, DX, DY);
}

// ================================================================ TcxContainer

KELM_PUBLISH(TcxContainer) { Published(b); }

namespace {
TcxContainerStyle* MakeContainerStyle(TPersistent* O, bool D, TcxContainerStyle* P, TcxContainerCondition S) {
  return new TcxContainerStyle(O, D, P, S);
}
}  // namespace

TcxContainer::TcxContainer(TComponent* AOwner) : TcxContainer(AOwner, &MakeContainerStyle, nullptr) {}

TcxContainer::TcxContainer(TComponent* AOwner, TcxContainerStyleClass AStyleClass, TcxContainerViewInfo* AViewInfo)
    : TcxControl(AOwner) {
  // While this is set, StyleChanged returns at once, Resize does not refresh and AlignControls
  // sets no clip, because the styles and the paint info are filled in step by step below.
  TRestore<bool> constructing(FConstructing, true);
  FStyleSet = std::make_unique<TcxContainerStyles>(this, AStyleClass);
  FStyleSet->SetChangeHandler(TNotifyEvent(this, &TcxContainer::StyleChanged));
  // ActiveStyle returns this pointer until the condition differs from the cached one, so it must
  // be set before anything asks for the active style.
  FCachedStyle = Style();
  // The container owns the view info from here on, including one that was passed in.
  FPaintInfo.reset(AViewInfo ? AViewInfo : CreateViewInfo());
  LookAndFeel()->SetMaster(Style()->LookAndFeel());
  SetControlStyle(ControlStyle() + csCaptureMouse + csSetCaption);
  SetTabStop(true);
  SetParentColor(IsDefaultParentColor() && !RunsInPlace() && !Style()->IsStyleValueAssigned(csvColor));
  if (!ParentColor()) {
    // Marks the colour as not chosen from outside; otherwise HandleColorChange would write
    // clWindow into the style as a colour of its own.
    TRestore<bool> fromStyle(FSettingFromStyle, true);
    SetColor(clWindow);
  }
  ResetHostedControlClip();
}

TcxContainer::~TcxContainer() {
  StopTrackingMouseLeave(this);
  FShuttingDown = true;
  // Connections are undone before their ends go away: the master is the look and feel of Style(),
  // and without a handler the style set cannot call StyleChanged while it is being destroyed.
  LookAndFeel()->SetMaster(nullptr);
  FStyleSet->SetChangeHandler(nullptr);
  FStyleSet.reset();
  FPaintInfo.reset();
}

TcxContainerStyleClass TcxContainer::GetStyleClass() { return &MakeContainerStyle; }

void TcxContainer::SetHostedControl(TWinControl* Value) {
  FHostedControl = Value;
  // The remembered clip belongs to the previous control. If it were kept, HostedClipChanged could
  // take the new control's first clip for one already applied.
  ResetHostedControlClip();
  if (Value) {
    Value->SetDragMode(DragMode());
    Value->SetCursor(Cursor());
  }
  RefreshAtCursor(false);
}

bool TcxContainer::ParentColorOf(TColor& C) {
  if (!Parent()) return false;
  C = Parent()->Color();
  return true;
}

void TcxContainer::Loaded() {
  TcxControl::Loaded();
  // StyleChanged ignores notices that arrive while loading, so the style as finally loaded is
  // applied here in one go.
  StyleChanged(Style());
}

bool TcxContainer::Focused() const {
  // Asked on every change of the text: the focus is looked up once for both windows.
  const HWND focus = ::GetFocus();
  if (!focus) return false;
  auto* self = const_cast<TcxContainer*>(this);
  if (self->IsInDesigner() || ControlState().Contains(csDestroyingHandle)) return false;
  // Either window counts, so the container still reports itself as focused when the focus has
  // moved on to its hosted control.
  return (HandleAllocated() && self->Handle() == focus) ||
         (FHostedControl && FHostedControl->HandleAllocated() && FHostedControl->Handle() == focus);
}

bool TcxContainer::IsFocusWithin() { return Focused(); }

// ---------------------------------------------------------------- styles and paint info

TcxContainerStyle* TcxContainer::ActiveStyle() {
  // The choice is cached by condition: StateStep stores a new condition, and the next call here
  // picks the style for it.
  if (FPaintInfo->Condition != FCachedCondition) {
    FCachedCondition = FPaintInfo->Condition;
    FCachedStyle = ChooseActiveStyle();
  }
  return FCachedStyle;
}

TcxContainerStyle* TcxContainer::ChooseActiveStyle() {
  // The order is the priority: disabled beats focused, and focused beats hot. {ccFocused, ccHot}
  // gives the focused style, while {ccNormal, ccHot} gives the hot style if the base style tracks
  // it and the base style if not.
  const TcxContainerConditions c = FPaintInfo->Condition;
  if (c.Contains(ccDisabled)) return StyleDisabled();
  if (c.Contains(ccFocused)) return StyleFocused();
  if (Style()->HotTrack() && c.Contains(ccHot)) return StyleHot();
  return Style();
}

bool TcxContainer::HasShadow() { return ActiveStyle()->Shadow() && !IsThemed(); }

bool TcxContainer::IsThemed() { return IsThemeAvailable(Style()->LookAndFeel()->NativeStyle(), GetThemeObject()); }

int TcxContainer::GetThemeState() {
  // The first match wins, in the same priority as ChooseActiveStyle. The hot state is read from
  // the stored condition, so StateStep has to run before this, as it does in CalculatePaintInfo.
  if (!Enabled()) return 4;
  if (Focused()) return 5;
  if (FPaintInfo->Condition.Contains(ccHot)) return 2;
  return 1;
}

TcxContainerConditions TcxContainer::ConditionAt(TPoint P, bool ConsiderHot) {
  TcxContainerConditions c;
  // One of ccDisabled, ccNormal and ccFocused is set, and ccHot may join it. A disabled container
  // can therefore be hot as well, but ChooseActiveStyle still takes the disabled style.
  if (!Enabled()) c = {ccDisabled};
  else if (IsInDesigner()) c = {ccNormal};
  else c = {Focused() ? ccFocused : ccNormal};
  if (ConsiderHot) {
    TRect zone;
    GetHotZone(zone);
    if (PtInRect(zone, P)) c += ccHot;
  }
  return c;
}

void TcxContainer::StateStep(TPoint P, bool ConsiderHot) {
  TcxContainerViewInfo& v = *FPaintInfo;
  // Stored before ActiveStyle() is asked, since that call picks the style by this condition.
  v.Condition = ConditionAt(P, ConsiderHot);
  TcxContainerStyle* s = ActiveStyle();
  // The level is 0 without hot tracking, 2 when focused or hot, and 1 for a tracking container at
  // rest.
  v.HotLevel = !s->HotTrack() ? 0 : (v.Condition.Contains(ccFocused) || v.Condition.Contains(ccHot)) ? 2 : 1;
  if (v.UsesTheme) {
    v.ShownBorderStyle = Style()->BorderStyle();
  } else {
    const TcxContainerBorderStyle b = s->BorderStyle();
    v.ShownBorderStyle = b == cbsUltraFlat || b == cbsOffice11 ? cbsSingle : b;
  }
}

void TcxContainer::CalculatePaintInfo(TPoint P, bool ConsiderHot) {
  TcxContainerViewInfo& v = *FPaintInfo;
  v.UsesTheme = IsThemed();
  // GetHotZone, called within the first StateStep, still measures with this old width, because
  // ShownBorderStyle is replaced after the condition has been found. Going from cbsThick (2) to
  // cbsSingle (1) therefore takes the second step.
  const int before = ContainerBorderWidth(v.ShownBorderStyle);
  StateStep(P, ConsiderHot);
  // The hot zone depends on the border: a thinner one asks again.
  if (!v.UsesTheme && ContainerBorderWidth(v.ShownBorderStyle) < before) StateStep(P, ConsiderHot);
  if (v.UsesTheme) {
    v.ThemeObject = static_cast<Byte>(GetThemeObject());
    v.ThemePart = GetThemePart();
    v.ThemeState = GetThemeState();
  }
  TcxContainerStyle* s = ActiveStyle();
  // The geometry follows the state because GetBorderExtent reads ShownBorderStyle. At 100 by 50,
  // with a full one-pixel border, a shadow and no transparent border, the extent is (1,1,4,4) and
  // the inside rectangle (1,1,96,46).
  v.OuterBounds = Rect(0, 0, Width(), Height());
  TRect e;
  GetBorderExtent(e);
  v.InsideBorderRect = Rect(e.Left, e.Top, Width() - e.Right, Height() - e.Bottom);
  v.ContentRect = v.InsideBorderRect;
  v.ShownBorderWidth = ContainerBorderWidth(v.ShownBorderStyle);
  v.ShownEdges = s->Edges();
  v.ShadowVisible = HasShadow();
  // Asks the style itself, because ShownBorderStyle already says cbsSingle for these two. They are
  // highlighted when focused, when hot with tracking on, and in the designer as long as the
  // container is enabled.
  const TcxContainerBorderStyle b = s->BorderStyle();
  if (b == cbsUltraFlat || b == cbsOffice11) {
    const bool highlighted = v.Condition.Contains(ccFocused) || (v.Condition.Contains(ccHot) && s->HotTrack()) ||
                             (IsInDesigner() && Enabled());
    v.ShownBorderColor = !highlighted ? clBtnShadow : b == cbsOffice11 ? Office11Color21 : clHighlight;
  } else {
    v.ShownBorderColor = s->BorderColor();
  }
  v.SetFillColor(s->Color());
  if (v.UsesTheme && !Enabled()) {
    // A theme without a fill colour for the disabled state leaves the style's colour.
    COLORREF fill;
    if (GetThemeColor(AcquireThemeHandle(ThemeClassOf(v.ThemeObject)), v.ThemePart, v.ThemeState, TMT_FILLCOLOR,
                      fill) == S_OK)
      v.SetFillColor(TColor(fill));
  }
}

void TcxContainer::GetBorderExtent(TRect& E) {
  TcxContainerStyle* s = ActiveStyle();
  // A transparent border reserves 2 pixels on each side whatever is drawn there, so a switch
  // between border styles does not move the content. The shadow is added at the end and so applies
  // to all the cases.
  if (s->TransparentBorder()) {
    E = Rect(2, 2, 2, 2);
  } else if (!s->HasBorder()) {
    E = Rect(0, 0, 0, 0);
  } else if (IsThemed()) {
    E = Style()->BorderStyle() == cbsNone ? Rect(0, 0, 0, 0) : Rect(2, 2, 2, 2);
  } else {
    const int w = ContainerBorderWidth(FPaintInfo->ShownBorderStyle);
    const TcxBorders edges = s->Edges();
    E = Rect(edges.Contains(bLeft) ? w : 0, edges.Contains(bTop) ? w : 0, edges.Contains(bRight) ? w : 0,
             edges.Contains(bBottom) ? w : 0);
  }
  if (HasShadow()) {
    E.Right += kShadow;
    E.Bottom += kShadow;
  }
}

// ---------------------------------------------------------------- appearance updates

namespace {
// What the picture of a container depends on: an update that leaves all of it as it was
// needs no repaint.
struct TLook {
  TColor Fill, Border;
  TRect Inside, Outer, Content;
  TcxContainerBorderStyle Style;
  TcxContainerConditions Condition;
  TcxBorders Edges;
  bool Theme, Shadow;
  int Part, State;
  // Compares all the fields, so a field added to the struct counts at once. LookOf fills the
  // struct by position and must keep the same order.
  bool operator==(const TLook&) const = default;
};
TLook LookOf(const TcxContainerViewInfo& v) {
  return {v.FillColor, v.ShownBorderColor, v.InsideBorderRect, v.OuterBounds, v.ContentRect, v.ShownBorderStyle,
          v.Condition, v.ShownEdges, v.UsesTheme, v.ShadowVisible, v.ThemePart, v.ThemeState};
}
}  // namespace

bool TcxContainer::MoveKeepsAppearance(TPoint P, bool ConsiderHot) {
  // Everything else the picture depends on changes through a full update of its own (style,
  // focus, enabling, size, handle); a move changes at most the hot state.
  const TcxContainerViewInfo& v = *FPaintInfo;
  // MouseMove sets FMoving around its update, which keeps other events from taking this shortcut.
  // FCalculated keeps it closed until a full calculation has filled the paint info.
  if (!FCalculated || !FMoving || v.OuterBounds != Rect(0, 0, Width(), Height())) return false;
  // A hosted control that was moved or recoloured by other code also forces the full update, which
  // puts it back in step.
  if (FHostedControl && (FHostedControl->BoundsRect() != v.ContentRect || FHostedControl->Color() != v.FillColor))
    return false;
  return ConditionAt(P, ConsiderHot) == v.Condition;
}

bool TcxContainer::UpdateAppearanceAt(TPoint P, TcxMouseButtonCode, TShiftState Shift, bool) {
  // AdjustHostedBounds moves the hosted control under FSyncingBounds; an update set off by that
  // move must not start a second one inside the first.
  if (FSyncingBounds || IsShuttingDown()) return true;
  // With a key or mouse button held, the hot state is left out altogether, wherever the mouse is.
  const bool considerHot = Shift.Empty() && ActiveStyle()->HotTrack();
  if (MoveKeepsAppearance(P, considerHot)) return true;
  const TLook before = LookOf(*FPaintInfo);
  CalculatePaintInfo(P, considerHot);
  FCalculated = true;
  // These steps read ContentRect, FillColor and ShadowVisible, so they come after the calculation.
  AdjustHostedBounds();
  ApplyHostedAppearance();
  UpdateWindowShape();
  // The first update with a handle invalidates in any case, later ones when the look differs from
  // the copy taken before the calculation.
  if (HandleAllocated() && (!FPainted || !(LookOf(*FPaintInfo) == before))) {
    FPainted = true;
    const TRect all = Rect(0, 0, Width(), Height());
    if (!FHostedControl) InvalidateArea(all, false);
    else InvalidateFrameBetween(Handle(), all, FPaintInfo->InsideBorderRect, false);
  }
  if (FPaintInfo->Condition.Contains(ccHot) && !IsTrackingMouseLeave(this)) {
    TRect zone;
    GetHotZone(zone);
    StartTrackingMouseLeave(this, zone, this);
  }
  return true;
}

bool TcxContainer::RefreshAtCursor(bool Recalculate) {
  // Without a handle there is no client area to convert the cursor position into. FRefreshing
  // turns away a refresh that is set off from within a running one; false tells the caller that no
  // update took place.
  if (!HandleAllocated() || IsShuttingDown() || FRefreshing) return false;
  TRestore<bool> guard(FRefreshing, true);
  return UpdateAppearanceAt(ScreenToClient(ReadCursorPos()), mbcNone, KeyboardShiftState(), Recalculate);
}

namespace {
// Whether A shows as B would with the given colour and style.
bool SameFont(TFont* A, TFont* B, TColor Color, TFontStyles Style) {
  return A->Name() == B->Name() && A->Height() == B->Height() && A->Style() == Style && A->Color() == Color &&
         A->Charset() == B->Charset() && A->Pitch() == B->Pitch() && A->Orientation() == B->Orientation();
}
}  // namespace

void TcxContainer::ApplyHostedAppearance() {
  if (!FHostedControl) return;
  if (FHostedControl->Color() != FPaintInfo->FillColor) FHostedControl->SetColor(FPaintInfo->FillColor);
  // An unchanged font is not assigned again: every assignment re-lays the hosted control out.
  TcxContainerStyle* s = ActiveStyle();
  TFont* hosted = FHostedControl->Font();
  TFont* base = s->Font();
  // The base font is compared as it would look with the style's text colour and text style, so
  // VisibleFont is fetched just when something differs. A style without a font skips the
  // comparison and is assigned.
  if (base && SameFont(hosted, base, s->TextColor(), s->TextStyle())) return;
  hosted->Assign(s->VisibleFont());
}

void TcxContainer::MouseTrackingLeft() {
  HandleMouseLeave(nullptr);
  StopTrackingMouseLeave(this);
}

void TcxContainer::GetHotZone(TRect& R) {
  R = Rect(0, 0, Width(), Height());
  if (RunsInPlace()) return;
  // The shadow and the border width come from the last calculation, not from the state that is
  // being worked out.
  if (FPaintInfo->ShadowVisible) {
    R.Right -= kShadow;
    R.Bottom -= kShadow;
  }
  TcxContainerStyle* n = Style();
  if (!n->HasBorder()) {
    if (n->TransparentBorder()) InflateRect(R, -2, -2);
  } else if (IsThemed()) {
    if (n->BorderStyle() == cbsNone && n->TransparentBorder()) InflateRect(R, -2, -2);
  } else if (n->TransparentBorder()) {
    const int w = ContainerBorderWidth(FPaintInfo->ShownBorderStyle);
    // Of the 2 pixels a transparent border reserves, the drawn border takes w: the zone shrinks by
    // 1 for w = 1 and not at all for w = 2. A side without an edge then loses another w, which
    // makes up the full 2.
    InflateRect(R, w - 2, w - 2);
    InsetMissingSides(R, w, FPaintInfo->ShownEdges);
  }
}

// ---------------------------------------------------------------- painting and shape

void TcxContainer::Paint() {
  if (!RectVisible(Canvas()->Handle(), &FPaintInfo->OuterBounds)) return;
  // A paint copy is not cut off by the window's region, so the same outline is applied to the
  // canvas as a clip.
  if (ControlState().Contains(csPaintCopy)) ClipCanvasToShape();
  FPaintInfo->Draw(cxCanvas());
}

void TcxContainer::GetShapeBounds(TRect& R) {
  TRect e;
  GetBorderExtent(e);
  const TRect o = FPaintInfo->OuterBounds;
  // Goes from the bounds to the inside rectangle and back out by the border width, which leaves
  // the transparent margin and the shadow outside. At 100 by 50 with a transparent border, a full
  // cbsSingle border and no shadow, the inside is (2,2,98,48) and the shape (1,1,99,49).
  R = Rect(o.Left + e.Left, o.Top + e.Top, o.Right - e.Right, o.Bottom - e.Bottom);
  const int w = ContainerBorderWidth(FPaintInfo->GetShownBorderStyle());
  InflateRect(R, w, w);
  InsetMissingSides(R, w, ActiveStyle()->Edges());
}

void TcxContainer::UpdateWindowShape() {
  if (!HandleAllocated()) return;
  TShape shape;
  GetShapeBounds(shape.Bounds);
  // A themed border is drawn out to the window's edge, so no region is needed then. A themed
  // container without a border still gets its rectangle.
  shape.NoRegion = FPaintInfo->UsesTheme && FPaintInfo->ShownBorderStyle != cbsNone;
  shape.Shadow = FPaintInfo->ShadowVisible;
  // The container alone sets its window's region: the same shape as last time needs no
  // regions built and compared.
  if (FShapeApplied && shape == FLastShape) return;
  SetWindowShape(Handle(), shape.Bounds, shape.NoRegion, TRect(), shape.Shadow);
  FLastShape = shape;
  FShapeApplied = true;
}

void TcxContainer::ClipCanvasToShape() {
  TRect r;
  GetShapeBounds(r);
  if (HRGN region = CreateShapeRegion(r, FPaintInfo->UsesTheme, TRect(), FPaintInfo->ShadowVisible))
    cxCanvas()->ApplyClipRegion(new TcxRegion(region), rcmIntersection, true);
}

// ---------------------------------------------------------------- hosted control geometry

void TcxContainer::AdjustHostedBounds() {
  if (!FHostedControl || FHostedControl->BoundsRect() == FPaintInfo->ContentRect) return;
  TRestore<bool> lock(FSyncingBounds, true);
  const TRect& c = FPaintInfo->ContentRect;
  FHostedControl->SetBounds(c.Left, c.Top, c.Width(), c.Height());
}

void TcxContainer::AdjustClientRect(TRect& R) {
  // There is no usable content rectangle before the paint info exists or once the container is
  // shutting down; R then stays as the caller gave it.
  if (!IsShuttingDown() && FPaintInfo) R = FPaintInfo->ContentRect;
}

// Locks nest, so alignment resumes after as many unlocks as locks. An unlock without a lock is
// ignored, which keeps the count from going below zero. Unlocking does not align anything by
// itself.
void TcxContainer::LockAlignControls(bool Lock) {
  if (Lock) ++FAlignLock;
  else if (FAlignLock > 0) --FAlignLock;
}

void TcxContainer::AlignControls(TControl* AControl, TRect& R) {
  if (UsesPlainChildLayout()) return TcxControl::AlignControls(AControl, R);
  if (FAlignLock > 0 || OwnsInternalControl(AControl)) return;
  // Null means a general alignment, which the base class carries out. A single child is not moved
  // here; its window is clipped to R instead.
  if (!AControl) TcxControl::AlignControls(AControl, R);
  auto* w = dynamic_cast<TWinControl*>(AControl);
  if (FConstructing || !w || !w->HandleAllocated()) return;
  TcxHostedControlClip clip;
  CalculateHostedClip(R, w, clip);
  if (!HostedClipChanged(w, clip)) return;
  ApplyWindowClip(w, clip);
  FHostedControlClip = clip;
}

void TcxContainer::CalculateHostedClip(const TRect& R, TControl* AControl, TcxHostedControlClip& Clip) {
  // The clip is in the child's own coordinates. For a child at (10,0,110,20) and R = (12,2,98,18)
  // it is (2,2,88,18), the right side being 100 + (98 - 110). A child that lies within R keeps its
  // full rectangle and is marked Empty, meaning no clip.
  Clip = TcxHostedControlClip();
  if (!AControl) return;
  Clip.Empty = false;
  const TRect full = Rect(0, 0, AControl->Width(), AControl->Height());
  Clip.Rect = full;
  const TRect b = AControl->BoundsRect();
  if (b.Left < R.Left) Clip.Rect.Left = R.Left - b.Left;
  if (b.Top < R.Top) Clip.Rect.Top = R.Top - b.Top;
  if (R.Right < b.Right) Clip.Rect.Right += R.Right - b.Right;
  if (R.Bottom < b.Bottom) Clip.Rect.Bottom += R.Bottom - b.Bottom;
  if (Clip.Rect == full) Clip.Empty = true;
}

bool TcxContainer::HostedClipChanged(TControl* AControl, const TcxHostedControlClip& Clip) const {
  if (AControl != FHostedControl) return true;
  // Two Empty clips mean the same even if their rectangles differ, for instance after the child
  // was resized, so the rectangles are not compared.
  if (FHostedControlClip.Empty && Clip.Empty) return false;
  if (FHostedControlClip.Empty != Clip.Empty) return true;
  return !(FHostedControlClip.Rect == Clip.Rect);
}

// ---------------------------------------------------------------- focus and keys

bool TcxContainer::FocusesOnClick() {
  // With the focus already in the hosted control, a click must not pull it back to the container.
  if (FHostedControl && FHostedControl->HandleAllocated() && FHostedControl->Focused()) return false;
  return !HostedMouseDown && TcxControl::FocusesOnClick();
}

bool TcxContainer::MayFocus() { return !(FHostedControl && FHostedControl->Focused()); }

void TcxContainer::FocusHostedControl() { FHostedControl->SetFocus(); }

void TcxContainer::SetFocus() {
  if (IsInDesigner() || IsFocusWithin()) return;
  TcxControl::SetFocus();
  // The base call may leave the focus elsewhere, so it is passed on when the container really
  // holds it. The form is told afterwards, so that its active control is the hosted one and not
  // the container.
  if (FHostedControl && FHostedControl->HandleAllocated() && GetFocus() == Handle()) {
    FocusHostedControl();
    if (TCustomForm* f = GetParentForm(this)) f->FocusControl(FHostedControl);
  }
}

void TcxContainer::SetFocusMessage(TMessage& M) {
  if (IsShuttingDown() || !FHostedControl || !FHostedControl->HandleAllocated()) return TcxControl::Dispatch(M);
  if (static_cast<HWND>(M.WParam) == FHostedControl->Handle()) {
    M.Result = 0;  // the focus came back from the hosted control: nothing to pass on
    return;
  }
  TcxControl::Dispatch(M);
  // Comes after the base class has dealt with the message, so the container's own focus handling
  // is finished before the focus moves on.
  if (FHostedControl->CanFocus()) FHostedControl->SetFocus();
}

void TcxContainer::GetTabOrderList(std::vector<TWinControl*>& List) {
  if (UsesPlainChildLayout()) return TcxControl::GetTabOrderList(List);
  // The hosted control is no tab stop of its own: the children stay out. Seen from the
  // hosted control, the next stop is the one after the container.
  TCustomForm* form = GetParentForm(this);
  if (!form || !FHostedControl || form->ActiveControl() != FHostedControl || FHostedControl == this || !CanFocus())
    return;
  // The hosted control stands in for the container at the end of the list, so that a search
  // starting from the form's active control finds its place there.
  List.erase(std::remove(List.begin(), List.end(), this), List.end());
  List.push_back(FHostedControl);
}

void TcxContainer::KeyDown(Word& Key, TShiftState Shift) {
  // Key handlers run by the base call may free the container. The link reports that, and members
  // are used afterwards only while it is alive.
  TcxObjectLinkScope link(this);
  TcxControl::KeyDown(Key, Shift);
  if (!link.Alive() || Key != VK_TAB || !Focused() || Shift.Contains(ssAlt) || Shift.Contains(ssCtrl) ||
      HandlesTabKey())
    return;
  Key = 0;
  if (TCustomForm* f = GetParentForm(this)) f->SelectNext(f->ActiveControl(), !Shift.Contains(ssShift), true);
  // If the container itself got the focus, for example because the form has no other tab stop, it
  // hands it on to the hosted control.
  if (link.Alive() && HandleAllocated() && FHostedControl && GetFocus() == Handle()) FHostedControl->SetFocus();
}

bool TcxContainer::HostedKeyMessage(TMessage& Message) {
  if (Message.Msg != CN_KEYDOWN && Message.Msg != CN_SYSKEYDOWN) return false;
  // The test works on a copy, so changes it makes to the message do not reach the caller.
  TMessage copy = Message;
  if (!IsPopupMenuShortCut(copy)) return false;
  Message.Result = 1;
  return true;
}

void TcxContainer::DoContextPopup(TPoint MousePos, bool& Handled) {
  // The position (-1,-1) stands for a menu called up by the keyboard, where there is no point to
  // check. A refused position is marked as handled so that no menu opens.
  if ((MousePos.X == -1 && MousePos.Y == -1) || CanShowContextMenuAt(MousePos)) TcxControl::DoContextPopup(MousePos, Handled);
  else Handled = true;
}

// ---------------------------------------------------------------- mouse, size, handle

void TcxContainer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TcxControl::MouseDown(Button, Shift, X, Y);
  if (link.Alive()) UpdateAppearanceAt({X, Y}, MouseButtonCode(Button), Shift, true);
}

void TcxContainer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TcxControl::MouseUp(Button, Shift, X, Y);
  if (link.Alive()) UpdateAppearanceAt({X, Y}, MouseButtonCode(Button), Shift, true);
}

void TcxContainer::MouseMove(TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TcxControl::MouseMove(Shift, X, Y);
  if (!link.Alive()) return;
  {
    TRestore<bool> moving(FMoving, true);
    UpdateAppearanceAt({X, Y}, mbcNone, Shift, true);
  }
  if (!link.Alive() || IsTrackingMouseLeave(this)) return;  // one tracker per caller: the zone is not needed
  TRect zone;
  GetHotZone(zone);
  StartTrackingMouseLeave(this, zone, this);
}

void TcxContainer::ChangeScale(int M, int D) {
  TcxContainerStyle* n = Style();
  const bool scaleFont = M != D && n->IsStyleValueAssigned(csvFont) && (!IsLoading() || ScalingFlags().Contains(sfFont));
  {
    // If the font is the container's own, its change during scaling must not be written back:
    // FontChangedMessage would store the scaled font in the style, and the code below would scale
    // it a second time.
    TRestore<bool> fromStyle(FSettingFromStyle, !ParentFont());
    TcxControl::ChangeScale(M, D);
  }
  if (!scaleFont) return;
  // MulDiv rounds to the nearest whole number: size 9 scaled by 120/96 is 11.25 and becomes 11. A
  // font that comes from the style controller is scaled there, and just while loading.
  if (n->AssignedValues().Contains(csvFont)) n->Font()->SetSize(MulDiv(n->Font()->Size(), M, D));
  else if (IsLoading())
    if (TcxStyleController* c = n->StyleController()) c->ScaleStyleFont(M, D);
}

void TcxContainer::Resize() {
  TcxControl::Resize();
  if (!FConstructing) RefreshAtCursor(false);
}

void TcxContainer::CreateWnd() {
  TcxControl::CreateWnd();
  // RefreshAtCursor does nothing without a handle, so this call catches up on styles, sizes and a
  // hosted control that were set before the window existed.
  RefreshAtCursor(false);
}

void TcxContainer::SetDragMode(TDragMode Value) {
  TcxControl::SetDragMode(Value);
  if (FHostedControl) FHostedControl->SetDragMode(Value);
}

void TcxContainer::SetContainerDragKind(TDragKind Value) {
  SetDragKind(Value);
  if (FHostedControl) FHostedControl->SetDragKind(Value);
}

TDragImageList* TcxContainer::GetDragImages() {
  return FHostedControl ? FHostedControl->GetDragImages() : TcxControl::GetDragImages();
}

void TcxContainer::DragCanceled() { TcxControl::DragCanceled(); }

void TcxContainer::HandleCursorChange() {
  TcxControl::HandleCursorChange();
  if (FHostedControl) FHostedControl->SetCursor(Cursor());
}

void TcxContainer::HandleFocusChange() {
  TcxControl::HandleFocusChange();
  RefreshAtCursor(false);
}

void TcxContainer::HandleMouseEnter(TControl* AControl) {
  TcxControl::HandleMouseEnter(AControl);
  // Refreshed first, because the hot zone measured below depends on the border and shadow this
  // calculates.
  RefreshAtCursor(true);
  TRect zone;
  GetHotZone(zone);
  StartTrackingMouseLeave(this, zone, this);
}

void TcxContainer::HandleMouseLeave(TControl* AControl) {
  TcxControl::HandleMouseLeave(AControl);
  // The refresh can itself start tracking if the cursor is still over the hot zone, so the stop
  // comes last.
  RefreshAtCursor(true);
  StopTrackingMouseLeave(this);
}

void TcxContainer::HandleEnabledChange() {
  // Scroll bars may be wanted before they exist. The test on the horizontal one stands for both,
  // so the two must be created together.
  if (WantsScrollBars() && HScrollBar()) {
    HScrollBar()->SetEnabled(Enabled());
    VScrollBar()->SetEnabled(Enabled());
  }
  RefreshAtCursor(false);
}

// ---------------------------------------------------------------- colour and font

void TcxContainer::StyleChanged(TObject*) {
  if (FConstructing || IsLoading()) return;
  RefreshAtCursor(false);
  TcxContainerStyle* n = Style();
  // The style's colour is held back in one case: the control follows its parent and the style has
  // no colour of its own.
  if (!ParentColor() || n->IsStyleValueAssigned(csvColor)) {
    TRestore<bool> fromStyle(FSettingFromStyle, true);
    SetColor(n->GetPaintColor());
  }
  {
    TRestore<bool> fromStyle(FSettingFromStyle, true);
    if (n->Font()) Font()->Assign(n->Font());
  }
  // A font assigned in the style ends the link to the parent's font; otherwise the parent's next
  // font change would replace it.
  if (n->IsStyleValueAssigned(csvFont)) SetParentFont(false);
}

void TcxContainer::HandleColorChange() {
  // A change made under the flag comes from the style and just has to be shown. Any other change
  // comes from outside and is stored in the style, whose notice leads back through StyleChanged
  // with the flag set.
  if (FSettingFromStyle) {
    TcxControl::HandleColorChange();
    RefreshAtCursor(false);
  } else {
    Style()->SetColor(Color());
  }
}

void TcxContainer::FontChangedMessage(TMessage& M) {
  if (FSettingFromStyle) {
    TcxControl::Dispatch(M);
    // A new font can alter the hosted control's size and its scroll range, so bounds and bars are
    // put right before the refresh.
    AdjustHostedBounds();
    SyncScrollBars(false);
    RefreshAtCursor(false);
    return;
  }
  TcxContainerStyle* n = Style();
  // Storing the font in the style marks it as assigned there. If it was not assigned before, the
  // mark is taken off again below, so a font that merely follows the control does not count as the
  // style's own.
  const bool wasAssigned = n->AssignedValues().Contains(csvFont);
  {
    TRestore<bool> fromStyle(FSettingFromStyle, true);  // the style's notice must not write back
    n->SetFont(Font());
  }
  if (!wasAssigned) {
    TcxContainerStyleValues v = n->AssignedValues() - csvFont;
    TNotifyEvent saved = n->OnChanged;
    n->OnChanged = nullptr;  // the mark goes without a notice
    n->SetAssignedValues(v);
    n->OnChanged = saved;
  }
  TcxControl::Dispatch(M);
}

void TcxContainer::ParentColorChangedMessage(TMessage& M) {
  TcxContainerStyle* n = Style();
  const bool wasAssigned = n->AssignedValues().Contains(csvColor);
  TcxControl::Dispatch(M);
  // Passing on the parent's colour can mark it as assigned in the style. The mark survives only if
  // it was there before and the control does not follow its parent. The handler is taken off
  // meanwhile so that the correction sends no notice.
  if (!wasAssigned || ParentColor()) {
    TNotifyEvent saved = n->OnChanged;
    n->OnChanged = nullptr;
    n->SetAssignedValues(n->AssignedValues() - csvColor);
    n->OnChanged = saved;
  }
  // As the correction above was silent, a difference that remains between style and control is
  // applied by a direct call.
  if (n->Color() != Color()) StyleChanged(n);
  if (IsTransparentBackground() && !ParentColor()) Invalidate();
}

void TcxContainer::ParentFontChangedMessage(TMessage& M) {
  TcxContainerStyle* n = Style();
  const bool wasAssigned = n->AssignedValues().Contains(csvFont);
  TcxControl::Dispatch(M);
  if (!ParentFont()) n->UpdateFont();
  // The same rule as for the colour: the style keeps its font mark only if it had one before and
  // the control does not use the parent's font.
  if (!wasAssigned || ParentFont()) {
    TNotifyEvent saved = n->OnChanged;
    n->OnChanged = nullptr;
    n->SetAssignedValues(n->AssignedValues() - csvFont);
    n->OnChanged = saved;
  }
}

// ---------------------------------------------------------------- scroll-bar mirroring

void TcxContainer::SyncScrollBars(bool ValuesOnly) {
  // Copies the state of the hosted window's own scroll bars to the container's bars. With
  // ValuesOnly, position and visibility stay as they are, and just the range, page and position of
  // bars already visible are updated.
  if (!FHostedControl || !WantsScrollBars() || IsShuttingDown() || !HScrollBar()) return;
  for (TcxControlScrollBar* bar : {HScrollBar(), VScrollBar()}) {
    if (!ValuesOnly) SyncScrollBar(bar);
    if (!bar->Visible() || !FHostedControl->HandleAllocated()) continue;
    SCROLLINFO si;
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(FHostedControl->Handle(), bar->Kind() == sbHorizontal ? SB_HORZ : SB_VERT, &si)) continue;
    // A page beyond the range is lowered so that the bar accepts it.
    int page = static_cast<int>(si.nPage);
    // There are two upper limits, the maximum itself and the number of positions. For a range of
    // 10 to 20 and a page of 15, the first leaves 15 and the second gives 20 - 10 + 1 = 11. The
    // result never goes below 0.
    if (page > si.nMax) page = si.nMax;
    page = std::max(0, std::min(page, si.nMax - si.nMin + 1));
    bar->AssignScrollValues(si.nMin, si.nMax, si.nPos, page, true);
    bar->SetSmallChange(1);
  }
}

bool TcxContainer::ReadHostedScrollBarInfo(SCROLLBARINFO& Info, TScrollBarKind Kind) {
  if (IsShuttingDown() || !Parent() || !HandleAllocated() || !FHostedControl || !FHostedControl->HandleAllocated())
    return false;
  return GetScrollBarInfo(FHostedControl->Handle(), Kind == sbHorizontal ? OBJID_HSCROLL : OBJID_VSCROLL, &Info);
}

bool TcxContainer::IsScrollBarInfoVisible(const SCROLLBARINFO& Info) {
  // Element 0 holds the state of the bar as a whole. A bar scrolled off the screen counts as
  // hidden too.
  return !(Info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN));
}

bool TcxContainer::IsScrollBarEnabled(TcxControlScrollBar* Bar, const SCROLLBARINFO& Info) {
  return Bar->Parent() && Bar->Parent()->Enabled() && !(Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
}

void TcxContainer::ScrollBarScreenToClient(const TRect& Screen, TRect& R) {
  const TPoint at = ScreenToClient(Screen.TopLeft());
  R = Bounds(at.X, at.Y, Screen.Width(), Screen.Height());
  TRect inside;
  // A bar that reaches even partly outside the container gets an empty rectangle, not a shortened
  // one. At 100 by 50, a bar at (90,0,106,50) ends up with no area.
  if (!IntersectRect(inside, R, Rect(0, 0, Width(), Height())) || !(inside == R)) R = TRect();
}

void TcxContainer::SetScrollBarVisible(TcxControlScrollBar* Bar, bool Visible) {
  Bar->SetVisible(Visible);
  if (!Visible) return;
  Bar->SetCtl3D(false);
  // Raised on each showing, so that the hosted control does not cover the bar.
  Bar->BringToFront();
}

void TcxContainer::SyncScrollBar(TcxControlScrollBar* Bar) {
  SCROLLBARINFO info;
  if (!ReadHostedScrollBarInfo(info, Bar->Kind()) || !IsScrollBarInfoVisible(info)) return SetScrollBarVisible(Bar, false);
  Bar->SetEnabled(IsScrollBarEnabled(Bar, info));
  TRect r;
  ScrollBarScreenToClient(info.rcScrollBar, r);
  // The bounds are set while the bar may still be hidden, so it does not appear at its old place
  // first.
  Bar->SetBoundsRect(r);
  SetScrollBarVisible(Bar, true);
}

// ---------------------------------------------------------------- messages

void TcxContainer::WndProc(TMessage& M) {
  if (M.Msg == WM_SETFOCUS && !Visible()) return;
  const bool key = (M.Msg >= WM_KEYDOWN && M.Msg <= WM_CHAR) || (M.Msg >= CN_KEYDOWN && M.Msg <= CN_CHAR);
  // Keys that reach the container are meant for the hosted control, which gets them as they are
  // and supplies the result. The container's own key handling is skipped for them.
  if (key && FHostedControl) {
    M.Result = SendMessage(FHostedControl->Handle(), M.Msg, M.WParam, M.LParam);
    return;
  }
  // With automatic dragging the press starts the drag and goes no further, so no mouse-down
  // handling follows. The designer is left out and receives the press as usual.
  if ((M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic && !IsInDesigner()) {
    BeginAutoDrag();
    return;
  }
  TcxControl::WndProc(M);
}

void TcxContainer::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS: return SetFocusMessage(M);
    case WM_KILLFOCUS:
      // The focus is moving to the hosted control and so stays within the container. No loss is
      // reported, which matches the way back in SetFocusMessage.
      if (FHostedControl && FHostedControl->HandleAllocated() && static_cast<HWND>(M.WParam) == FHostedControl->Handle()) {
        M.Result = 0;
        return;
      }
      TcxControl::Dispatch(M);
      return;
    case WM_NCPAINT:
      // The border is painted as part of the client area, so there is no separate frame to draw.
      M.Result = 0;
      return;
    case WM_WINDOWPOSCHANGED:
      TcxControl::Dispatch(M);
      // A transparent background shows what lies behind the container, and that differs at a new
      // position.
      if (!IsShuttingDown() && IsTransparentBackground()) RefreshAtCursor(false);
      return;
    case WM_SETCURSOR:
      // Over the frame around a hosted control the arrow is shown; the container's cursor applies
      // to the content area. The result 1 ends the cursor handling here.
      if (FHostedControl && static_cast<HWND>(M.WParam) == Handle() && LoWord(static_cast<WPARAM>(M.LParam)) == HTCLIENT &&
          !PtInRect(FPaintInfo->ContentRect, ScreenToClient(ReadCursorPos()))) {
        ::SetCursor(Screen->Cursors(crArrow));
        M.Result = 1;
        return;
      }
      TcxControl::Dispatch(M);
      return;
    case CM_CTL3DCHANGED:
    case CM_SYSCOLORCHANGE:
      TcxControl::Dispatch(M);
      RefreshAtCursor(false);
      return;
    case CM_ENABLEDCHANGED:
      TcxControl::Dispatch(M);
      HandleEnabledChange();
      return;
    case CM_FONTCHANGED: return FontChangedMessage(M);
    case CM_PARENTCOLORCHANGED: return ParentColorChangedMessage(M);
    case CM_PARENTFONTCHANGED: return ParentFontChangedMessage(M);
    case DM_UPDATESCROLLBARS: return SyncScrollBars(false);
    default: TcxControl::Dispatch(M);
  }
}
