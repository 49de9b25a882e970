// The standard, flat and ultra-flat painters: system colours only; raised and sunken 3-D
// edges, one-pixel 3-D edges, and one-pixel solid frames that turn to the highlight colour.
#include "editors/cxCanvas.h"
#include "editors/cxPainterShapes_p.h"
#include "editors/cxLookAndFeelPainters.h"
#include "gui/GdiDraw.h"
#include "gui/Graphics.h"

namespace {

// One-pixel raised or sunken look, depending on which colour comes first: a light LeftTop reads as
// raised, a dark one as sunken. DrawShadedFrame lets the later side win the corners, so swapping
// the two colours is not the same as mirroring the frame. Sides takes the n-bits and leaves out
// the lines whose bit is missing.
void Ring(TcxCanvas* C, const TRect& R, TColor LeftTop, TColor RightBottom, int Sides = nAll) {
  C->DrawShadedFrame(R, LeftTop, RightBottom, BordersFromBits(Sides), 1);
}

// The single-colour counterpart of Ring. DrawBorderStrips stays within R however small it is,
// while the shaded frame behind Ring does not clamp. Passing clDefault would paint with the colour
// the brush already has.
void Strips(TcxCanvas* C, const TRect& R, TColor Colour, int Sides = nAll) {
  C->DrawBorderStrips(R, Colour, 1, BordersFromBits(Sides));
}

// Packs orientation and end into 0 to 3: vertical start 0, vertical end 1, horizontal start 2,
// horizontal end 3. The cast relies on the enumeration having that order, and kKinds in the
// standard painter is indexed by the same numbers. Anything but sbaEndArrow counts as the start,
// so call it for the two arrow areas.
TcxPainterArrowDirection AreaDirection(bool Horizontal, TcxScrollBarArea Area) {
  return TcxPainterArrowDirection(2 * (Horizontal ? 1 : 0) + (Area == sbaEndArrow ? 1 : 0));
}

// What the three classic painters share: nothing for an empty rectangle, a disabled thumb
// or no area; pages filled with the checker. True when the area is handled.
bool PaintCommonScrollArea(TcxCanvas* C, const TRect& R, TcxScrollBarArea Area, TcxPainterButtonState State) {
  // Reporting these as handled makes the callers stop before they paint a frame or arrow into an
  // empty rectangle.
  if (IsRectEmpty(R) || Area == sbaNone) return true;
  // A disabled bar shows no thumb: nothing is painted, so whatever lies beneath stays visible.
  if (Area == sbaThumb && State == pbsDisabled) return true;
  if (Area == sbaStartPage || Area == sbaEndPage) {
    // Of the states only pressed changes the checker; a hot or disabled page looks like a normal
    // one.
    C->FillArea(R, ScrollBarPageBitmap(State == pbsPressed));
    // Puts the brush back to a solid style after the tiled fill, so that plain fills which follow
    // are not affected by it.
    C->Brush()->SetStyle(bsSolid);
    return true;
  }
  // What is left for the caller is an arrow in any state, or a thumb that is not disabled.
  return false;
}

// Lines across a splitter, then the rest filled from the view parameters.
void PaintSplitterLines(TcxCanvas* C, TRect R, const TcxViewParams& Params, bool Horizontal,
                        std::initializer_list<std::pair<TColor, TColor>> Pairs) {
  // Each pair peels one layer off both long edges, the first pair outermost. R is a copy, so
  // shrinking it does not touch the caller's rectangle, and what remains of it is the area filled
  // at the end.
  for (const auto& [first, second] : Pairs) {
    if (Horizontal) {
      Fill(C, {R.Left, R.Top, R.Right, R.Top + 1}, first);
      Fill(C, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, second);
      // Moves the next pair one row inward and lets it run one pixel past both ends: {0, 0, 100,
      // 6} becomes {-1, 1, 101, 5}. After two pairs two rows are left for the background.
      InflateRect(R, 1, -1);
    } else {
      Fill(C, {R.Left, R.Top, R.Left + 1, R.Bottom}, first);
      Fill(C, {R.Right - 1, R.Top, R.Right, R.Bottom}, second);
      InflateRect(R, -1, 1);
    }
  }
  // With an empty border set and width 0 this amounts to the plain background of the view
  // parameters.
  C->FillAreaWithBorders(R, Params, {}, clDefault, 0);
}

}  // namespace

// One shared painter, built at the first call and alive until the program ends. Callers get a
// pointer to a const object they must not delete; since it is shared, it must not carry
// per-control state. The other two Instance methods work the same way.
const TcxStandardLookAndFeelPainter* TcxStandardLookAndFeelPainter::Instance() {
  static const TcxStandardLookAndFeelPainter p;
  return &p;
}
const TcxFlatLookAndFeelPainter* TcxFlatLookAndFeelPainter::Instance() {
  static const TcxFlatLookAndFeelPainter p;
  return &p;
}
const TcxUltraFlatLookAndFeelPainter* TcxUltraFlatLookAndFeelPainter::Instance() {
  static const TcxUltraFlatLookAndFeelPainter p;
  return &p;
}

// ---------------------------------------------------------------- standard
TColor TcxStandardLookAndFeelPainter::DefaultColor(int Index) const {
  // Index 29 is the one entry that departs from the base table; other indices pass through
  // unchanged.
  return Index == 29 ? clWindow : TcxCustomLookAndFeelPainter::DefaultColor(Index);
}

// Two rings with the dark colours at the left and top give a sunken edge two pixels thick. The
// second ring uses Inflated, which with a positive amount gives the rectangle moved inward, unlike
// InflateRect, where a positive amount grows it.
void TcxStandardLookAndFeelPainter::PaintBorder(TcxCanvas* C, const TRect& R) const {
  Ring(C, R, clBtnShadow, clBtnHighlight);
  Ring(C, Inflated(R, 1), cl3DDkShadow, cl3DLight);
}

// Pressed replaces the raised frame with flat lines, black outside and shadow inside. A default
// button gets a black outline and its raised frame moves in by one, so it takes three pixels per
// side where the normal one takes two. Hot and disabled look like normal here.
void TcxStandardLookAndFeelPainter::PaintButtonFrame(TcxCanvas* C, const TRect& R,
                                                     TcxPainterButtonState State) const {
  TRect r = R;
  if (State == pbsPressed) {
    Strips(C, r, clBlack);
    Ring(C, Inflated(r, 1), clBtnShadow, clBtnShadow);
    return;
  }
  if (State == pbsDefault) {
    Strips(C, r, clBlack);
    r = Inflated(r, 1);
  }
  Ring(C, r, clBtnHighlight, cl3DDkShadow);
  Ring(C, Inflated(r, 1), cl3DLight, clBtnShadow);
}

// Shared by the thumb and the arrow buttons. Pressed uses one colour for all four sides of each
// ring, which takes the relief away; both variants are two pixels thick, so the content area does
// not change with the state.
void TcxStandardLookAndFeelPainter::PaintScrollArrowFrame(TcxCanvas* C, const TRect& R, bool Pressed) {
  if (Pressed) {
    Ring(C, R, clBtnShadow, clBtnShadow);
    Ring(C, Inflated(R, 1), clBtnFace, clBtnFace);
  } else {
    Ring(C, R, clBtnFace, cl3DDkShadow);
    Ring(C, Inflated(R, 1), clBtnHighlight, clBtnShadow);
  }
}

void TcxStandardLookAndFeelPainter::PaintScrollBarArea(TcxCanvas* C, bool Horizontal, const TRect& R,
                                                       TcxScrollBarArea Area, TcxPainterButtonState State) const {
  // There is no hot look in this style; folding it into normal first spares the tests below a
  // further case.
  if (State == pbsHot) State = pbsNormal;
  if (PaintCommonScrollArea(C, R, Area, State)) return;
  if (Area == sbaThumb) {
    // The thumb passes false whatever its state, so it keeps its raised frame while it is dragged.
    // The face then fills what the frame leaves free, which needs ButtonFrameWidth to agree with
    // the two rings.
    PaintScrollArrowFrame(C, R, false);
    Fill(C, Inflated(R, ButtonFrameWidth(pbsNormal)), clBtnFace);
    return;
  }
  // The order has to match AreaDirection: 0 up, 1 down, 2 left, 3 right.
  static const UINT kKinds[4] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
  const bool pressed = State == pbsPressed;
  TRect r = R;
  // The pressed glyph moves one pixel right and down, while the frame below is drawn round the
  // unmoved R.
  if (pressed) OffsetRect(r, 1, 1);
  UINT flags = kKinds[AreaDirection(Horizontal, Area)];
  if (State == pbsDisabled) flags |= DFCS_INACTIVE;
  if (pressed) flags |= DFCS_FLAT;
  DrawFrameControl(C->Handle(), r, DFC_SCROLL, flags);
  // Must come after DrawFrameControl, which paints a button edge of its own; these rings replace
  // it with the painter's colours.
  PaintScrollArrowFrame(C, R, pressed);
}

// Builds the button from single lines. The right and bottom lines come after the highlight ones
// and so take the top-right and bottom-left corners. For a box from 0 to 9 the highlight lies at
// 0, the dark line at 8, the shadow line at 7, and the face covers 1 to 6.
void TcxStandardLookAndFeelPainter::PaintExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                      TColor FaceColour) const {
  Fill(C, {R.Left, R.Top, R.Right, R.Top + 1}, clBtnHighlight);
  Fill(C, {R.Left, R.Top, R.Left + 1, R.Bottom}, clBtnHighlight);
  Fill(C, {R.Right - 1, R.Top, R.Right, R.Bottom}, cl3DDkShadow);
  Fill(C, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, cl3DDkShadow);
  Fill(C, {R.Right - 2, R.Top + 1, R.Right - 1, R.Bottom - 1}, clBtnShadow);
  Fill(C, {R.Left + 1, R.Bottom - 2, R.Right - 1, R.Bottom - 1}, clBtnShadow);
  Fill(C, {R.Left + 1, R.Top + 1, R.Right - 2, R.Bottom - 2}, FaceColour == clcxDefault ? clBtnFace : FaceColour);
  PaintExpandCross(C, Inflated(R, 1), clBtnText, Expanded);
  // Takes the finished button out of the clip region, so a background painted afterwards does not
  // cover it. The clip region stays reduced on return; restoring it is up to the caller.
  C->ExcludeClipArea(R);
}

// The qualified name picks the base body without virtual dispatch, but the object it runs on is
// the flat painter. Virtual calls made inside that body therefore reach the flat overrides, which
// is how the one-pixel frames get in.
void TcxStandardLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                           TcxPainterButtonState State) const {
  // The base drawing with the flat painter's frames.
  static_cast<const TcxCustomLookAndFeelPainter*>(TcxFlatLookAndFeelPainter::Instance())
      ->TcxCustomLookAndFeelPainter::PaintGroupExpandButton(C, R, Expanded, State);
}

// Sunken, two pixels thick and the same in every state. The interior is not painted here.
void TcxStandardLookAndFeelPainter::PaintCheckFrame(TcxCanvas* C, const TRect& R, TcxPainterButtonState) const {
  Ring(C, R, cl3DDkShadow, cl3DLight);
  Ring(C, Inflated(R, 1), clBtnShadow, clBtnHighlight);
}

// The two colours shade the triangle's edges; the flat painter passes the same pair, the
// ultra-flat one uses a single tone.
void TcxStandardLookAndFeelPainter::PaintSortMark(TcxCanvas* C, const TRect& R, bool Ascending) const {
  PaintSortTriangle(C, R, clBtnShadow, clBtnHighlight, Ascending);
}

namespace {

// A raised ring whose dividers are notched where another header adjoins. In a header from row 0 to
// 20 with a left neighbour, rows 1 and 18 of the left column get the face colour, so the light
// line stands free of the top and bottom lines. Both the standard and the flat painter use this,
// so a change shows in both.
void ClassicHeaderFrame(TcxCanvas* C, const TRect& R, TcxNeighbours Neighbours, int Sides) {
  Ring(C, R, clBtnHighlight, clBtnShadow, Sides);
  if (Neighbours & nLeft) {
    C->SetPixel(R.Left, R.Top + 1, clBtnFace);
    C->SetPixel(R.Left, R.Bottom - 2, clBtnFace);
  }
  if (Neighbours & nRight) {
    // The ring gave this corner to the shadow line or the highlight line by drawing order; setting
    // it to highlight lets the top line run through to the next header.
    C->SetPixel(R.Right - 1, R.Top, clBtnHighlight);
    C->SetPixel(R.Right - 1, R.Top + 1, clBtnFace);
    C->SetPixel(R.Right - 1, R.Bottom - 2, clBtnFace);
  }
}

// Paints one side of the tab as a filled strip: highlight for the left and top sides, shadow for
// the right and bottom ones. Sides shortens the strip at its ends; a top strip from 10 to 60 with
// both nLeft and nRight set is filled from 11 to 59.
void ClassicTabFrame(TcxCanvas* C, const TRect& R, int TabSide, int Sides) {
  const bool light = TabSide == nLeft || TabSide == nTop;
  TRect r = R;
  // The strip reaches one pixel further where the tab has a neighbouring side.
  if (TabSide == nLeft || TabSide == nRight) {
    if (Sides & nTop) ++r.Top;
    if (Sides & nBottom) --r.Bottom;
  } else {
    if (Sides & nLeft) ++r.Left;
    if (Sides & nRight) --r.Right;
  }
  Fill(C, r, light ? clBtnHighlight : clBtnShadow);
  // These two pixels use the corners of the untrimmed R, so they are set even where the strip
  // itself was shortened.
  if (TabSide == nTop) {
    C->SetPixel(R.Left, R.Bottom - 1, clBtnHighlight);
    C->SetPixel(R.Right - 1, R.Bottom - 1, clBtnHighlight);
  }
}

// A free function because the standard and flat painters share it without sharing a base that
// holds it; the painter comes in as P for the arrow. Only pressed changes the frame, and Active
// changes nothing but the arrow colour.
void ClassicFilterDropDown(const TcxCustomLookAndFeelPainter* P, TcxCanvas* C, const TRect& R,
                           TcxPainterButtonState State, bool Active) {
  if (State == pbsPressed)
    Ring(C, R, clBtnShadow, clBtnHighlight);
  else
    Ring(C, R, clBtnHighlight, clBtnShadow);
  const TRect r = Inflated(R, 1);
  Fill(C, r, clBtnFace);
  P->DrawArrowGlyph(C, r, Active ? clBlue : clBtnText);
}

}  // namespace

void TcxStandardLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* C, const TRect& R, TcxNeighbours Neighbours,
                                                     int Sides) const {
  ClassicHeaderFrame(C, R, Neighbours, Sides);
}

// Both rings honour Sides, but the inner one is moved in on all four sides, also where the outer
// line is left out. Pressed draws a single flat ring instead of two.
void TcxStandardLookAndFeelPainter::PaintHeaderSectionFrame(TcxCanvas* C, const TRect& R, int Sides,
                                                            TcxPainterButtonState State) const {
  if (State == pbsPressed) {
    Ring(C, R, clBtnShadow, clBtnShadow, Sides);
    return;
  }
  Ring(C, R, clBtnHighlight, cl3DDkShadow, Sides);
  Ring(C, Inflated(R, 1), cl3DLight, clBtnShadow, Sides);
}

// Raised, whereas the cells inside the footer are sunken: the two calls differ in nothing but the
// colour order.
void TcxStandardLookAndFeelPainter::PaintFooterFrame(TcxCanvas* C, const TRect& R) const {
  Ring(C, R, clBtnHighlight, clBtnShadow);
}

void TcxStandardLookAndFeelPainter::PaintFooterCellFrame(TcxCanvas* C, const TRect& R) const {
  Ring(C, R, clBtnShadow, clBtnHighlight);
}

void TcxStandardLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* C, const TRect& R,
                                                              TcxPainterButtonState State, bool Active) const {
  ClassicFilterDropDown(this, C, R, State, Active);
}

void TcxStandardLookAndFeelPainter::PaintTabFrame(TcxCanvas* C, const TRect& R, int TabSide, int Sides,
                                                  bool) const {
  ClassicTabFrame(C, R, TabSide, Sides);
}

void TcxStandardLookAndFeelPainter::PaintTabsRoot(TcxCanvas* C, const TRect& R, int Sides, bool) const {
  Ring(C, R, clBtnHighlight, clBtnShadow, Sides);
}

void TcxStandardLookAndFeelPainter::PaintMonthHeader(TcxCanvas* C, const TRect& R, const String& Text,
                                                     TcxNeighbours Neighbours, const TcxViewParams& Params,
                                                     int Arrows, int ArrowOffset,
                                                     const TcxDrawBackgroundEvent& CustomDraw) const {
  // Drops the black line at a side where another month adjoins; with neighbours at both sides just
  // the top and bottom lines remain. HeaderTextBounds receives the same set, so the header fills
  // the space of an omitted line.
  int sides = nAll;
  if (Neighbours & nRight) sides &= ~nRight;
  if (Neighbours & nLeft) sides &= ~nLeft;
  Strips(C, R, clBlack, sides);
  const TRect inner = HeaderTextBounds(R, sides);
  PaintHeader(C, inner, inner, Neighbours, nAll, pbsNormal, taCenter, vaCenter, false, false, Text, Params.Font,
              Params.TextColor, Params.Color, CustomDraw, false);
  // The arrows come last and are placed from the outer R, since the header painted before would
  // cover them.
  PaintNavigationArrows(C, R, Arrows, ArrowOffset, clWindowText);
}

void TcxStandardLookAndFeelPainter::PaintSplitter(TcxCanvas* C, const TRect& R, const TcxViewParams& Params,
                                                  bool Horizontal) const {
  // Two pairs, so two lines along each long edge: face and dark shadow outside, highlight and
  // shadow inside.
  PaintSplitterLines(C, R, Params, Horizontal, {{clBtnFace, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}});
}

// ---------------------------------------------------------------- flat
void TcxFlatLookAndFeelPainter::PaintBorder(TcxCanvas* C, const TRect& R) const {
  // A single sunken ring, half the thickness of the standard border.
  Ring(C, R, clBtnShadow, clBtnHighlight);
}

// Pressed simply swaps the colours of the normal ring. The default button puts a black outline
// outside and moves the raised ring in by one, so its frame is two pixels instead of one.
void TcxFlatLookAndFeelPainter::PaintButtonFrame(TcxCanvas* C, const TRect& R, TcxPainterButtonState State) const {
  if (State == pbsPressed) {
    Ring(C, R, clBtnShadow, clBtnHighlight);
    return;
  }
  TRect r = R;
  if (State == pbsDefault) {
    Strips(C, r, clBlack);
    r = Inflated(r, 1);
  }
  Ring(C, r, clBtnHighlight, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::PaintScrollBarArea(TcxCanvas* C, bool Horizontal, const TRect& R,
                                                   TcxScrollBarArea Area, TcxPainterButtonState State) const {
  if (State == pbsHot) State = pbsNormal;
  if (PaintCommonScrollArea(C, R, Area, State)) return;
  // An empty caption makes PaintButton serve as frame and face alone; the arrow is then drawn on
  // top, inside the frame. The thumb is the one area arriving here that gets no arrow.
  PaintButton(C, R, String(), State, true);
  if (Area != sbaThumb)
    PaintButtonArrow(C, Inflated(R, ButtonFrameWidth(pbsNormal)), State, AreaDirection(Horizontal, Area));
}

// Unlike the standard painter, which draws its own lines, this goes through PaintButton in the
// normal state and passes the face colour on untouched, so resolving clcxDefault is left to that
// method. The cross must follow it, and the clip exclusion must follow both.
void TcxFlatLookAndFeelPainter::PaintExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                  TColor FaceColour) const {
  PaintButton(C, R, String(), pbsNormal, true, FaceColour, clcxDefault);
  PaintExpandCross(C, Inflated(R, 1), clBtnText, Expanded);
  C->ExcludeClipArea(R);
}

// The second ring has the colour of the box's face. The frame thus covers two pixels like the
// standard one, though just the outer pixel shows as an edge.
void TcxFlatLookAndFeelPainter::PaintCheckFrame(TcxCanvas* C, const TRect& R, TcxPainterButtonState State) const {
  Ring(C, R, clBtnShadow, clBtnHighlight);
  Strips(C, Inflated(R, 1), CheckBoxFaceColor(State));
}

void TcxFlatLookAndFeelPainter::PaintSortMark(TcxCanvas* C, const TRect& R, bool Ascending) const {
  PaintSortTriangle(C, R, clBtnShadow, clBtnHighlight, Ascending);
}

void TcxFlatLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* C, const TRect& R, TcxNeighbours Neighbours,
                                                 int Sides) const {
  ClassicHeaderFrame(C, R, Neighbours, Sides);
}

// Pressed swaps the two colours, which sinks the section without changing the one-pixel thickness.
void TcxFlatLookAndFeelPainter::PaintHeaderSectionFrame(TcxCanvas* C, const TRect& R, int Sides,
                                                        TcxPainterButtonState State) const {
  if (State == pbsPressed)
    Ring(C, R, clBtnShadow, clBtnHighlight, Sides);
  else
    Ring(C, R, clBtnHighlight, clBtnShadow, Sides);
}

void TcxFlatLookAndFeelPainter::PaintFooterFrame(TcxCanvas* C, const TRect& R) const {
  Ring(C, R, clBtnHighlight, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::PaintFooterCellFrame(TcxCanvas* C, const TRect& R) const {
  Ring(C, R, clBtnShadow, clBtnHighlight);
}

void TcxFlatLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                          bool Active) const {
  ClassicFilterDropDown(this, C, R, State, Active);
}

void TcxFlatLookAndFeelPainter::PaintTabFrame(TcxCanvas* C, const TRect& R, int TabSide, int Sides, bool) const {
  ClassicTabFrame(C, R, TabSide, Sides);
}

void TcxFlatLookAndFeelPainter::PaintTabsRoot(TcxCanvas* C, const TRect& R, int Sides, bool) const {
  Ring(C, R, clBtnHighlight, clBtnShadow, Sides);
}

void TcxFlatLookAndFeelPainter::PaintSplitter(TcxCanvas* C, const TRect& R, const TcxViewParams& Params,
                                              bool Horizontal) const {
  // One pair, so a single line along each long edge; the rest is background.
  PaintSplitterLines(C, R, Params, Horizontal, {{clBtnHighlight, clBtnShadow}});
}

// ---------------------------------------------------------------- ultra-flat
TColor TcxUltraFlatLookAndFeelPainter::DefaultColor(int Index) const {
  // Index 27 is the single override; PaintSplitter asks for it again, so lines and splitters
  // change together.
  return Index == 27 ? clBtnShadow : TcxCustomLookAndFeelPainter::DefaultColor(Index);
}

void TcxUltraFlatLookAndFeelPainter::PaintBorder(TcxCanvas* C, const TRect& R) const { Strips(C, R, clBtnShadow); }

// Disabled and default fall through to the plain face; they are told apart by the frame instead.
TColor TcxUltraFlatLookAndFeelPainter::ButtonFaceColor(TcxPainterButtonState State) const {
  if (State == pbsHot) return HotTrackBlendColor();
  if (State == pbsPressed) return PressedBlendColor();
  return clBtnFace;
}

// The pressed face is a blended highlight, so the glyph switches to the highlight text colour and
// ignores the colour asked for.
TColor TcxUltraFlatLookAndFeelPainter::ButtonGlyphColor(TcxPainterButtonState State, TColor Colour) const {
  if (State == pbsPressed) return clHighlightText;
  return TcxCustomLookAndFeelPainter::ButtonGlyphColor(State, Colour);
}

// Three pixels in from each side, unless nothing would be left: a button 6 pixels wide would
// shrink to width 0, and then the whole R is returned.
TRect TcxUltraFlatLookAndFeelPainter::ButtonFocusBounds(TcxCanvas*, const TRect& R) const {
  const TRect r = Inflated(R, 3);
  return IsRectEmpty(r) ? R : r;
}

// The rectangle carries four widths, not coordinates. In a group of three, index 0 gives {2, 2, 1,
// 2}, index 1 gives {1, 2, 1, 2} and index 2 gives {1, 2, 2, 2}: the extra pixel at the outer ends
// is the group's own border, which PaintGroupButton leaves free as well.
TRect TcxUltraFlatLookAndFeelPainter::GroupButtonFrameWidths(int Count, int Index) const {
  TRect w{1, 2, 1, 2};
  if (Index == 0)
    w.Left = 2;
  else if (Index == Count - 1)
    w.Right = 2;
  return w;
}

// State is shown by colour alone, with the default button getting a second line inside the first.
// Hot and pressed end in the last case and share the highlight colour.
void TcxUltraFlatLookAndFeelPainter::PaintButtonFrame(TcxCanvas* C, const TRect& R,
                                                      TcxPainterButtonState State) const {
  switch (State) {
    case pbsDefault:
      Strips(C, R, clWindowFrame);
      Strips(C, Inflated(R, 1), clWindowFrame);
      break;
    case pbsNormal: Strips(C, R, clBtnText); break;
    case pbsDisabled: Strips(C, R, clBtnShadow); break;
    default: Strips(C, R, clHighlight); break;
  }
}

// Leaves one pixel for the group's border at top and bottom and at the outer ends. For the middle
// button of three in {0, 0, 30, 20} that gives {0, 1, 30, 19}. Normal then frames it and fills {1,
// 2, 29, 18}; hot or pressed draws just the two side columns and fills {1, 1, 29, 19}, so the
// highlighted face reaches the group's border.
void TcxUltraFlatLookAndFeelPainter::PaintGroupButton(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                      int Count, int Index, TColor FrameColour) const {
  TRect r = R;
  ++r.Top;
  --r.Bottom;
  const bool first = Index == 0, last = Index == Count - 1;
  if (first) ++r.Left;
  if (last) --r.Right;
  if (State == pbsNormal || State == pbsDisabled) {
    Strips(C, r, FrameColour);
    r = Inflated(r, 1);
  } else {
    if (!first) {
      Fill(C, {r.Left, r.Top, r.Left + 1, r.Bottom}, HighlightFrameColor());
      ++r.Left;
    }
    if (!last) {
      Fill(C, {r.Right - 1, r.Top, r.Right, r.Bottom}, HighlightFrameColor());
      --r.Right;
    }
  }
  Fill(C, r, ButtonFaceColor(State));
}

void TcxUltraFlatLookAndFeelPainter::PaintHighlightFrame(TcxCanvas* C, const TRect& R, bool Selected,
                                                         bool Hot) const {
  // Selected takes precedence over Hot.
  Strips(C, R, Selected ? clBtnText : Hot ? HighlightFrameColor() : clBtnShadow);
}

// Hot is not folded into normal here, because this style has a hot face. The arrow gets the whole
// R, where the flat painter passes the area inside the frame.
void TcxUltraFlatLookAndFeelPainter::PaintScrollBarArea(TcxCanvas* C, bool Horizontal, const TRect& R,
                                                        TcxScrollBarArea Area, TcxPainterButtonState State) const {
  if (PaintCommonScrollArea(C, R, Area, State)) return;
  PaintButton(C, R, String(), State, true);
  if (Area != sbaThumb) PaintButtonArrow(C, R, State, AreaDirection(Horizontal, Area));
}

void TcxUltraFlatLookAndFeelPainter::PaintExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                       TColor FaceColour) const {
  Strips(C, R, clBtnShadow);
  const TRect r = Inflated(R, 1);
  Fill(C, r, FaceColour == clcxDefault ? clBtnFace : FaceColour);
  PaintExpandCross(C, r, clBtnText, Expanded);
  C->ExcludeClipArea(R);
}

// The inner ring in the face colour keeps this frame as thick as the other painters' while showing
// one solid line.
void TcxUltraFlatLookAndFeelPainter::PaintCheckFrame(TcxCanvas* C, const TRect& R,
                                                     TcxPainterButtonState State) const {
  Strips(C, R, clBtnText);
  Strips(C, Inflated(R, 1), CheckBoxFaceColor(State));
}

void TcxUltraFlatLookAndFeelPainter::PaintSortMark(TcxCanvas* C, const TRect& R, bool Ascending) const {
  PaintSortTriangle(C, R, clBtnShadow, clBtnShadow, Ascending);
}

// Right and bottom lines are drawn regardless of Sides, left and top on request. HeaderFrameSides
// drops the left or top bit where a neighbour adjoins, so the neighbour's own right or bottom line
// serves both and no double line appears.
void TcxUltraFlatLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* C, const TRect& R, TcxNeighbours,
                                                      int Sides) const {
  if (Sides & nLeft) Fill(C, {R.Left, R.Top, R.Left + 1, R.Bottom}, clBtnText);
  if (Sides & nTop) Fill(C, {R.Left, R.Top, R.Right, R.Top + 1}, clBtnText);
  Fill(C, {R.Right - 1, R.Top, R.Right, R.Bottom}, clBtnText);
  Fill(C, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, clBtnText);
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderPlain(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                      TcxNeighbours Neighbours, int Sides,
                                                      TcxPainterButtonState State, TAlignment HAlign,
                                                      TcxAlignmentVert VAlign, bool MultiLine, bool EndEllipsis,
                                                      const String& Text, TFont* Font, TColor TextColour,
                                                      TColor Background,
                                                      const TcxDrawBackgroundEvent& CustomDraw) const {
  // The content goes first and the frame afterwards, so the background does not paint over the
  // lines.
  PaintContent(C, R, Inflated(TextRect, 1), State, HAlign, VAlign, MultiLine, EndEllipsis, Text, Font, TextColour,
               Background, CustomDraw, false);
  PaintHeaderFrame(C, Inflated(R, 1), Neighbours, Sides);
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderSectionFrame(TcxCanvas* C, const TRect& R, int Sides,
                                                             TcxPainterButtonState State) const {
  // One colour for both halves turns the shaded ring into a solid one that keeps the choice of
  // sides.
  const TColor c = State == pbsDisabled ? clBtnShadow : clBlack;
  Ring(C, R, c, c, Sides);
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderSectionContent(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                               TcxPainterButtonState State, TAlignment HAlign,
                                                               TcxAlignmentVert VAlign, bool MultiLine,
                                                               bool EndEllipsis, const String& Text, TFont* Font,
                                                               TColor TextColour, TColor Background) const {
  // Hot and pressed override the caller's background with the button face; the base then draws as
  // usual.
  const TColor back = State == pbsHot || State == pbsPressed ? ButtonFaceColor(State) : Background;
  TcxCustomLookAndFeelPainter::PaintHeaderSectionContent(C, R, TextRect, State, HAlign, VAlign, MultiLine,
                                                         EndEllipsis, Text, Font, TextColour, back);
}

int TcxUltraFlatLookAndFeelPainter::HeaderFrameSides(TcxNeighbours Neighbours) const {
  int sides = nAll;
  if (Neighbours & nLeft) sides &= ~nLeft;
  if (Neighbours & nTop) sides &= ~nTop;
  return sides;
}

// Right and bottom lines are enough for the footer, while its cells get a full frame in the same
// colour.
void TcxUltraFlatLookAndFeelPainter::PaintFooterFrame(TcxCanvas* C, const TRect& R) const {
  Fill(C, {R.Right - 1, R.Top, R.Right, R.Bottom}, FooterLineColor());
  Fill(C, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, FooterLineColor());
}

void TcxUltraFlatLookAndFeelPainter::PaintFooterCellFrame(TcxCanvas* C, const TRect& R) const {
  Strips(C, R, FooterLineColor());
}

// Every state other than normal, disabled included, gets the highlight colour.
TColor TcxUltraFlatLookAndFeelPainter::FilterButtonFrameColor(TcxPainterButtonState State) const {
  return State == pbsNormal ? clBtnShadow : clHighlight;
}

void TcxUltraFlatLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* C, const TRect& R,
                                                               TcxPainterButtonState State, bool Active) const {
  Strips(C, R, FilterButtonFrameColor(State));
  const TRect r = Inflated(R, 1);
  Fill(C, r, ButtonFaceColor(State));
  // An active filter shows blue in any state, even pressed, where the glyph colour would otherwise
  // change.
  DrawArrowGlyph(C, r, Active ? clBlue : ButtonGlyphColor(State));
}

// Fills R as a single strip. The side towards the content is the right one for vertical tabs and
// the bottom one otherwise, and gets the selected colour; in the horizontal case the strip also
// ends one frame width short of the right edge. Sides is ignored.
void TcxUltraFlatLookAndFeelPainter::PaintTabFrame(TcxCanvas* C, const TRect& R, int TabSide, int,
                                                   bool Vertical) const {
  const bool facesContent = Vertical ? TabSide == nRight : TabSide == nBottom;
  TRect r = R;
  if (facesContent && !Vertical) r.Right -= TabFrameWidth(Vertical);
  Fill(C, r, facesContent ? SelectedTabFrameColor() : TabFrameColor());
}

void TcxUltraFlatLookAndFeelPainter::PaintTabsRoot(TcxCanvas* C, const TRect& R, int Sides, bool Vertical) const {
  // Calls the canvas directly because Ring is fixed at one pixel and this frame's width depends on
  // the orientation.
  C->DrawShadedFrame(R, TabFrameColor(), TabFrameColor(), BordersFromBits(Sides), TabFrameWidth(Vertical));
}

void TcxUltraFlatLookAndFeelPainter::PaintCalendarButton(TcxCanvas* C, const TRect& R,
                                                         TcxPainterButtonState State) const {
  // The last argument, which the scroll bar areas pass as true, is true here just while the button
  // is hot or pressed.
  PaintButton(C, R, String(), State, State == pbsHot || State == pbsPressed);
}

void TcxUltraFlatLookAndFeelPainter::PaintSplitter(TcxCanvas* C, const TRect& R, const TcxViewParams& Params,
                                                   bool Horizontal) const {
  // Goes through DefaultColor rather than naming the colour, so the splitter follows the override
  // of index 27.
  const TColor c = DefaultColor(27);
  PaintSplitterLines(C, R, Params, Horizontal, {{c, c}});
}
