// The themed painter: draws with the platform's visual styles; every operation whose theme
// class does not open does what the standard painter does.
#include "editors/cxCanvas.h"
#include "editors/cxPainterShapes_p.h"
#include "editors/cxLookAndFeelPainters.h"
#include "editors/dxOffice11.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/Graphics.h"

#include <memory>

namespace {

using TStd = TcxStandardLookAndFeelPainter;

// Theme states by button state (default, normal, hot, pressed, disabled).
constexpr int kPushState[5] = {5, 1, 2, 3, 4};
// The first index is Checked (false is 0, true is 1), the second the button state. Unchecked boxes
// use 1 to 4 and checked ones 5 to 8, so a checked, pressed box gives 7. Default shares the state
// of normal.
constexpr int kCheckState[2][5] = {{1, 1, 2, 3, 4}, {5, 5, 6, 7, 8}};
// The position within one direction's group of four states; DrawArrowButton adds the offset of the
// group.
constexpr int kArrowState[5] = {1, 1, 2, 3, 4};
constexpr int kThumbState[5] = {1, 1, 2, 3, 4};
constexpr int kItemState[5] = {1, 1, 2, 3, 4};  // combo drop-down, window close button, tab item
// Disabled falls back to 1, the state of a normal header, unlike in kItemState, so the two tables
// cannot stand in for each other.
constexpr int kHeaderState[5] = {1, 1, 2, 3, 1};
// The explorer bar maps only normal, hot and pressed; default and disabled take normal.
constexpr int kExplorerBarState[5] = {1, 1, 2, 3, 1};
// Default and normal start at 2 here, and hot is 5, out of sequence with its neighbours; the order
// follows the button states and not the theme numbers.
constexpr int kToolBarState[5] = {2, 2, 5, 3, 4};

// The painter keeps no handle of its own: each operation asks again, and a zero answer is what
// sends it to the standard painter. Methods that measure and methods that draw the same element
// must ask for the same class, or sizes and images would come from different painters.
HTHEME Theme(TdxThemeClass AClass) { return AcquireThemeHandle(AClass); }

// The content margin of a part measured on (0, 0, 100, 100): left, top, 100 - right, 100 - bottom.
bool ContentMargins(HTHEME T, int Part, int State, TRect& Margins) {
  TRect content;
  // A content rectangle of (3, 4, 97, 95) gives the margins 3, 4, 3, 5. On failure Margins is left
  // unset, so callers must test the result before they use it.
  if (GetThemeBackgroundContentRect(T, 0, Part, State, TRect{0, 0, 100, 100}, content) != S_OK) return false;
  Margins = {content.Left, content.Top, 100 - content.Right, 100 - content.Bottom};
  return true;
}

TSize PartSize(HTHEME T, int Part, int State) {
  // Starts at 0 x 0, since the result code of the query is not passed on to the caller.
  TSize size{0, 0};
  GetThemePartSize(T, 0, Part, State, nullptr, TS_TRUE, size);
  return size;
}

TColor ThemeColorOr(HTHEME T, int Part, int State, int Prop, TColor Fallback) {
  COLORREF c = 0;
  // A zero handle is accepted and answers Fallback, so callers may pass the result of Theme()
  // without a test of their own.
  if (!T || GetThemeColor(T, Part, State, Prop, c) != S_OK) return Fallback;
  return TColor(c);
}

}  // namespace

const TcxWinXPLookAndFeelPainter* TcxWinXPLookAndFeelPainter::Instance() {
  // One constant instance, built on the first call and shared by all callers. The methods are
  // const and keep nothing between calls.
  static const TcxWinXPLookAndFeelPainter p;
  return &p;
}

TColor TcxWinXPLookAndFeelPainter::DefaultColor(int Index) const {
  // The same lookup, with the same fallback, colours the lines of PaintSplitter; change both
  // together.
  if (Index == 27) return ThemeColorOr(Theme(tcComboBox), 1, 1, 3801, clBtnShadow);
  if (Index == 29) return TColor(RGB(255, 255, 213));
  return TcxStandardLookAndFeelPainter::DefaultColor(Index);
}

void TcxWinXPLookAndFeelPainter::DrawArrowButton(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                 TcxPainterArrowDirection Direction, bool WithFrame) const {
  const HTHEME t = Theme(tcScrollBar);
  if (!t) return TStd::DrawArrowButton(C, R, State, Direction, WithFrame);
  // Each direction owns four consecutive states: direction 2 pressed gives 4 * 2 + 3 = 11. The
  // order of TcxPainterArrowDirection is therefore part of this formula. WithFrame matters only to
  // the standard painter.
  DrawThemeBackground(t, C->Handle(), 1, 4 * Direction + kArrowState[State], R, nullptr);
}

void TcxWinXPLookAndFeelPainter::PaintArrowButtonFrame(TcxCanvas* C, const TRect& R,
                                                       TcxPainterButtonState State) const {
  const HTHEME t = Theme(tcButton);
  if (!t) return TStd::PaintArrowButtonFrame(C, R, State);
  DrawThemeBackground(t, C->Handle(), 1, kPushState[State], R, nullptr);
}

// Tests the same theme class as PaintBorder, so the width reported for layout belongs to the
// border that gets drawn.
int TcxWinXPLookAndFeelPainter::BorderWidth() const { return Theme(tcListView) ? 1 : 2; }

void TcxWinXPLookAndFeelPainter::PaintBorder(TcxCanvas* C, const TRect& R) const {
  const HTHEME t = Theme(tcListView);
  if (!t) return TStd::PaintBorder(C, R);
  const int saved = SaveDC(C->Handle());
  const TRect inner = Inflated(R, 1);
  // The area of inner is taken out of the clip, so drawing the part over R leaves it alone. The
  // saved state brings back the caller's clip; without it, later drawing in that area would be
  // lost.
  ExcludeClipRect(C->Handle(), inner.Left, inner.Top, inner.Right, inner.Bottom);
  DrawThemeBackground(t, C->Handle(), 5, 0, R, nullptr);
  RestoreDC(C->Handle(), saved);
}

TRect TcxWinXPLookAndFeelPainter::GroupButtonDisplayBounds(const TRect& R, int Count, int Index) const {
  const HTHEME t = Theme(tcButton);
  if (!t) return TStd::GroupButtonDisplayBounds(R, Count, Index);
  TRect r = R;
  // An image with transparent parts is drawn one pixel larger on every side: (10, 10, 50, 30)
  // becomes (9, 9, 51, 31). Count and Index play no part under a theme.
  if (IsThemeBackgroundPartiallyTransparent(t, 1, 1)) InflateRect(r, 1, 1);
  return r;
}

int TcxWinXPLookAndFeelPainter::ButtonFrameWidth(TcxPainterButtonState State) const {
  TRect m;
  const HTHEME t = Theme(tcButton);
  if (!t || !ContentMargins(t, 1, kPushState[State], m)) return TStd::ButtonFrameWidth(pbsNormal);
  // The left margin stands for all four sides.
  return m.Left;
}

// Under a theme the button face is the platform's button face too: no themed drawing of this
// painter reads it.
TColor TcxWinXPLookAndFeelPainter::ButtonFaceColor(TcxPainterButtonState State) const {
  return TStd::ButtonFaceColor(State);
}

TRect TcxWinXPLookAndFeelPainter::ButtonFocusBounds(TcxCanvas* C, const TRect& R) const {
  const HTHEME t = Theme(tcButton);
  TRect content;
  // Measured on the real rectangle and canvas, not on the 100 x 100 sample, and for state 1
  // whatever state the button is in.
  if (!t || GetThemeBackgroundContentRect(t, C->Handle(), 1, 1, R, content) != S_OK)
    return TStd::ButtonFocusBounds(C, R);
  return content;
}

TRect TcxWinXPLookAndFeelPainter::GroupButtonFrameWidths(int Count, int Index) const {
  TRect m;
  const HTHEME t = Theme(tcButton);
  if (!t || !ContentMargins(t, 1, 1, m)) return TStd::GroupButtonFrameWidths(Count, Index);
  if (IsThemeBackgroundPartiallyTransparent(t, 1, 1)) InflateRect(m, 1, 1);
  return m;
}

TColor TcxWinXPLookAndFeelPainter::ButtonGlyphColor(TcxPainterButtonState State, TColor Colour) const {
  const HTHEME t = Theme(tcButton);
  if (!t) return TStd::ButtonGlyphColor(State, Colour);
  // The standard glyph colour is also the answer when the theme opens but defines no such colour
  // for this state.
  return ThemeColorOr(t, 1, kPushState[State], 3803, TStd::ButtonGlyphColor(State, Colour));
}

void TcxWinXPLookAndFeelPainter::PaintButton(TcxCanvas* C, const TRect& R, const String& Caption,
                                             TcxPainterButtonState State, bool WithFrame, TColor FaceColour,
                                             TColor TextColour) const {
  const HTHEME t = Theme(tcButton);
  if (!t) return TStd::PaintButton(C, R, Caption, State, WithFrame, FaceColour, TextColour);
  // WithFrame and both colours reach only the standard painter; here the theme decides face, frame
  // and text.
  DrawThemeBackground(t, C->Handle(), 1, kPushState[State], R, nullptr);
  if (Caption.empty()) return;
  // Themed text never paints a background of its own.
  C->Brush()->SetStyle(bsClear);
  DrawThemeText(t, C->Handle(), 1, kPushState[State], Caption, -1, 37, 0, R);
  // The brush is set to solid and not to the style it had, so a caller that uses another style has
  // to set it again after this call.
  C->Brush()->SetStyle(bsSolid);
}

void TcxWinXPLookAndFeelPainter::PaintExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                   TColor FaceColour) const {
  const HTHEME t = Theme(tcTreeView);
  if (!t) return TStd::PaintExpandButton(C, R, Expanded, FaceColour);
  DrawThemeBackground(t, C->Handle(), 2, Expanded ? 2 : 1, R, nullptr);
  // The button's area stays out of the clip after the return, so a caller can fill the row around
  // it without painting over the button.
  C->ExcludeClipArea(R);
}

void TcxWinXPLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                        TcxPainterButtonState State) const {
  const HTHEME t = Theme(tcExplorerBar);
  if (!t) return TStd::PaintGroupExpandButton(C, R, Expanded, State);
  // Expanded and collapsed are different parts here, not different states. The extent and the hit
  // test measure part 7 for both, and so rely on the two having the same size and shape.
  DrawThemeBackground(t, C->Handle(), Expanded ? 6 : 7, kExplorerBarState[State], R, nullptr);
}

void TcxWinXPLookAndFeelPainter::PaintSmallExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                        TColor FrameColour, TColor FaceColour) const {
  // PaintExpandButton tests the same class, so it takes its themed path and the colour handed over
  // is not used. Without the theme the call goes to the base painter's version and not to the
  // standard painter's.
  if (Theme(tcTreeView)) return PaintExpandButton(C, R, Expanded, clcxDefault);
  TcxCustomLookAndFeelPainter::PaintSmallExpandButton(C, R, Expanded, FrameColour, FaceColour);
}

int TcxWinXPLookAndFeelPainter::ExpandButtonExtent() const {
  const HTHEME t = Theme(tcTreeView);
  // One width serves as the whole extent, so the glyph is treated as square.
  return t ? PartSize(t, 2, 2).cx : TStd::ExpandButtonExtent();
}

int TcxWinXPLookAndFeelPainter::GroupExpandButtonExtent() const {
  const HTHEME t = Theme(tcExplorerBar);
  return t ? PartSize(t, 7, 1).cx : TStd::GroupExpandButtonExtent();
}

int TcxWinXPLookAndFeelPainter::SmallExpandButtonExtent() const {
  // Follows the same choice as PaintSmallExpandButton: the themed button's size with a theme, a
  // fixed 9 without.
  return Theme(tcTreeView) ? ExpandButtonExtent() : 9;
}

bool TcxWinXPLookAndFeelPainter::HitsGroupExpandButton(const TRect& R, const TPoint& P) const {
  const HTHEME t = Theme(tcExplorerBar);
  HRGN region = 0;
  // The region is laid out for R itself, so P must be in the same coordinates. A point inside R
  // but outside the shape, such as at a rounded corner, is no hit.
  if (!t || GetThemeBackgroundRegion(t, 0, 7, 1, R, region) != S_OK) return TStd::HitsGroupExpandButton(R, P);
  const bool inside = PtInRegion(region, P.X, P.Y) != 0;
  // The region belongs to the caller of GetThemeBackgroundRegion; without this each hit test would
  // leak a GDI object.
  DeleteObject(region);
  return inside;
}

// Goes with PaintCheckFrame, which draws nothing under a theme: the themed box image brings its
// own frame, so no room is set aside for one.
int TcxWinXPLookAndFeelPainter::CheckFrameWidth() const { return Theme(tcButton) ? 0 : 2; }

TSize TcxWinXPLookAndFeelPainter::CheckBoxExtent() const {
  const HTHEME t = Theme(tcButton);
  // Part 3 is the part PaintCheckMark draws, so the box is laid out at the size of its image.
  return t ? PartSize(t, 3, 5) : TStd::CheckBoxExtent();
}

void TcxWinXPLookAndFeelPainter::PaintCheckMark(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                bool Checked, TColor MarkColour) const {
  const HTHEME t = Theme(tcButton);
  if (!t) return TStd::PaintCheckMark(C, R, State, Checked, MarkColour);
  DrawThemeBackground(t, C->Handle(), 3, kCheckState[Checked][State], R, nullptr);
}

void TcxWinXPLookAndFeelPainter::PaintCheckFrame(TcxCanvas* C, const TRect& R, TcxPainterButtonState State) const {
  if (!Theme(tcButton)) TStd::PaintCheckFrame(C, R, State);
}

void TcxWinXPLookAndFeelPainter::PaintRadioButton(TcxCanvas* C, int X, int Y, TcxPainterButtonState State,
                                                  bool Checked, bool AlwaysHighlight, TColor Background,
                                                  bool HighlightWhenEnabled) const {
  const HTHEME t = Theme(tcButton);
  if (!t)
    return TStd::PaintRadioButton(C, X, Y, State, Checked, AlwaysHighlight, Background, HighlightWhenEnabled);
  // X and Y are the top left corner. Size and image both come from part 2, so the button is drawn
  // in the space layout reserved for it. The highlight flags and the background reach only the
  // standard painter.
  const TSize size = RadioButtonExtent();
  DrawThemeBackground(t, C->Handle(), 2, kCheckState[Checked][State], TRect{X, Y, X + size.cx, Y + size.cy},
                      nullptr);
}

TSize TcxWinXPLookAndFeelPainter::RadioButtonExtent() const {
  const HTHEME t = Theme(tcButton);
  return t ? PartSize(t, 2, 1) : TStd::RadioButtonExtent();
}

void TcxWinXPLookAndFeelPainter::PaintHeader(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                             TcxNeighbours Neighbours, int Sides, TcxPainterButtonState State,
                                             TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine,
                                             bool EndEllipsis, const String& Text, TFont* Font, TColor TextColour,
                                             TColor Background, const TcxDrawBackgroundEvent& CustomDraw,
                                             bool IsLast) const {
  const HTHEME t = Theme(tcHeader);
  if (!t)
    return TStd::PaintHeader(C, R, TextRect, Neighbours, Sides, State, HAlign, VAlign, MultiLine, EndEllipsis, Text,
                             Font, TextColour, Background, CustomDraw, IsLast);
  const int state = kHeaderState[State];
  const int scheme = Office11SchemeNumber();
  // Part 3 is used only for the last header, in state 1, under scheme 1 or 2. A last header that
  // is hot has state 2 and falls back to part 1; a disabled one maps to state 1 and still
  // qualifies.
  const int part = IsLast && state == 1 && (scheme == 1 || scheme == 2) ? 3 : 1;
  DrawThemeBackground(t, C->Handle(), part, state, R, nullptr);
  TRect text = TextRect;
  // Only the text moves when pressed: (4, 2, 60, 18) becomes (5, 3, 61, 19), while the background
  // keeps R.
  if (State == pbsPressed) OffsetRect(text, 1, 1);
  PaintThemedText(C, t, part, state, R, text, HAlign, VAlign, MultiLine, EndEllipsis, false, Text, Font, TextColour,
                  Background);
}

void TcxWinXPLookAndFeelPainter::InvertHeaderArea(TcxCanvas* C, const TRect& R) const {
  // Under a theme the header is left as PaintHeader drew it, since its state is already part of
  // the image.
  if (!Theme(tcHeader)) TStd::InvertHeaderArea(C, R);
}

void TcxWinXPLookAndFeelPainter::PaintHeaderSection(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                    TcxNeighbours Neighbours, int Sides,
                                                    TcxPainterButtonState State, TAlignment HAlign,
                                                    TcxAlignmentVert VAlign, bool MultiLine, bool EndEllipsis,
                                                    const String& Text, TFont* Font, TColor TextColour,
                                                    TColor Background) const {
  if (!Theme(tcHeader))
    return TStd::PaintHeaderSection(C, R, TextRect, Neighbours, Sides, State, HAlign, VAlign, MultiLine,
                                    EndEllipsis, Text, Font, TextColour, Background);
  C->UseBrushColor(clBtnFace);
  // Filled first, so that places the theme image leaves transparent show the button face and not
  // what was there before.
  C->FillArea(R);
  // No custom drawing, and IsLast is false, so a section gets part 1 in every scheme.
  PaintHeader(C, R, TextRect, Neighbours, Sides, State, HAlign, VAlign, MultiLine, EndEllipsis, Text, Font,
              TextColour, Background, nullptr, false);
}

void TcxWinXPLookAndFeelPainter::PaintSortMark(TcxCanvas* C, const TRect& R, bool Ascending) const {
  // Both edges take the same colour, so the triangle looks flat; no theme is consulted here.
  PaintSortTriangle(C, R, clBtnShadow, clBtnShadow, Ascending);
}

int TcxWinXPLookAndFeelPainter::HeaderFrameWidth() const {
  TRect m;
  const HTHEME t = Theme(tcHeader);
  if (!t || !ContentMargins(t, 1, 1, m)) return 1;
  // The average of the left and top margins, rounded down: 3 and 4 give 3. If the theme or the
  // margins are not available the width is 1, without asking the standard painter.
  return (m.Left + m.Top) / 2;
}

TRect TcxWinXPLookAndFeelPainter::HeaderSectionContentBounds(const TRect& R, TcxPainterButtonState State) const {
  if (Theme(tcHeader)) return Inflated(R, HeaderFrameWidth());
  return TStd::HeaderSectionContentBounds(R, State);
}

void TcxWinXPLookAndFeelPainter::PaintFooterFrame(TcxCanvas* C, const TRect& R) const {
  const HTHEME t = Theme(tcEdit);
  if (!t) return TStd::PaintFooterFrame(C, R);
  // Drawn with the edit class, which FooterFrameWidth tests as well; its width of 1 is the room
  // for this edge.
  DrawThemeEdge(t, C->Handle(), 0, 0, R, BDR_RAISEDINNER, BF_RECT, nullptr);
}

int TcxWinXPLookAndFeelPainter::FooterFrameWidth() const {
  return Theme(tcEdit) ? 1 : TStd::FooterFrameWidth();
}

void TcxWinXPLookAndFeelPainter::PaintFooterCell(TcxCanvas* C, const TRect& R, TAlignment HAlign,
                                                 TcxAlignmentVert VAlign, bool MultiLine, const String& Text,
                                                 TFont* Font, TColor TextColour, TColor Background,
                                                 const TcxDrawBackgroundEvent& CustomDraw) const {
  const HTHEME t = Theme(tcTrackBar);
  if (!t)
    return TStd::PaintFooterCell(C, R, HAlign, VAlign, MultiLine, Text, Font, TextColour, Background, CustomDraw);
  // The footer cell borrows a track bar part. FooterCellFrameWidth measures this same part and
  // state, and FooterCellSpacing tests the same class, so all three have to change together.
  DrawThemeBackground(t, C->Handle(), 1, 1, R, nullptr);
  PaintThemedText(C, t, 1, 1, R, FooterCellTextBounds(R), HAlign, VAlign, MultiLine, false, false, Text, Font,
                  TextColour, Background);
}

int TcxWinXPLookAndFeelPainter::FooterCellFrameWidth() const {
  TRect m;
  const HTHEME t = Theme(tcTrackBar);
  if (!t || !ContentMargins(t, 1, 1, m)) return TStd::FooterCellFrameWidth();
  return m.Left;
}

int TcxWinXPLookAndFeelPainter::FooterCellSpacing() const {
  return Theme(tcTrackBar) ? 1 : TStd::FooterCellSpacing();
}

void TcxWinXPLookAndFeelPainter::PaintFilterCloseButton(TcxCanvas* C, const TRect& R,
                                                        TcxPainterButtonState State) const {
  const HTHEME t = Theme(tcWindow);
  if (!t) return TStd::PaintFilterCloseButton(C, R, State);
  DrawThemeBackground(t, C->Handle(), 19, kItemState[State], R, nullptr);
}

void TcxWinXPLookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* C, const TRect& R,
                                                           TcxPainterButtonState State, bool Active) const {
  const HTHEME t = Theme(tcComboBox);
  if (!t) return TStd::PaintFilterDropDownButton(C, R, State, Active);
  DrawThemeBackground(t, C->Handle(), 1, kItemState[State], R, nullptr);
}

TSize TcxWinXPLookAndFeelPainter::FilterActivateButtonExtent() const {
  const HTHEME t = Theme(tcButton);
  // Part 3 and state 5 are also what CheckBoxExtent measures, so the activate button has the size
  // of a check box.
  return t ? PartSize(t, 3, 5) : TStd::FilterActivateButtonExtent();
}

TSize TcxWinXPLookAndFeelPainter::FilterCloseButtonExtent() const {
  const HTHEME t = Theme(tcWindow);
  if (!t) return TStd::FilterCloseButtonExtent();
  const TSize s = PartSize(t, 19, 1);
  // The part gets 4 extra pixels in each direction: a 13 x 13 image gives 17 x 17.
  return TSize{s.cx + 4, s.cy + 4};
}

void TcxWinXPLookAndFeelPainter::PaintTab(TcxCanvas* C, const TRect& R, int Sides, const String& Text,
                                          TcxPainterButtonState State, bool Vertical, TFont* Font,
                                          TColor TextColour, TColor Background, bool ShowPrefix) const {
  const HTHEME t = Theme(tcTab);
  if (!t) return TStd::PaintTab(C, R, Sides, Text, State, Vertical, Font, TextColour, Background, ShowPrefix);
  const int state = kItemState[State];
  // A tab has no state of its own for being selected: pressed stands for it, in the image as well
  // as in the adjustments below.
  const bool selected = State == pbsPressed;
  // The image reaches 2 pixels past each end of the tab row whose edge is not drawn.
  TRect draw = R;
  if (!Vertical) {
    // With R from 10 to 70 and only nRight in Sides, the image runs from 8 to 70 and the clip
    // still starts at 10. The left edge of the image falls outside and is not seen.
    if (!(Sides & nLeft)) draw.Left -= 2;
    if (!(Sides & nRight)) draw.Right += 2;
  } else {
    if (!(Sides & nTop)) draw.Top -= 2;
    if (!(Sides & nBottom)) draw.Bottom += 2;
  }
  TRect clip = R;
  // For R from 0 to 20 in height, a selected tab draws an image down to 21 through a clip that
  // ends at 20, which cuts off its last row. Any other tab draws down to 20 through a clip that
  // ends at 19, which leaves the last row of R unpainted.
  if (selected)
    ++draw.Bottom;
  else
    --clip.Bottom;
  const int saved = SaveDC(C->Handle());
  // Intersecting narrows the clip the caller has set instead of replacing it, so a tab that is
  // partly scrolled away stays within its area.
  IntersectClipRect(C->Handle(), clip.Left, clip.Top, clip.Right, clip.Bottom);
  if (!Vertical) {
    DrawThemeBackground(t, C->Handle(), 1, state, draw, nullptr);
  } else {
    // A vertical tab is the horizontal image turned a quarter to the left and flipped.
    const int w = draw.Bottom - draw.Top, h = draw.Right - draw.Left;
    TBitmap bitmap;
    // Width and height are swapped on purpose: a tab area 24 wide and 80 high needs an 80 x 24
    // bitmap, which covers that area once it is turned.
    bitmap.SetSize(w, h);
    DrawThemeBackground(t, bitmap.Canvas()->Handle(), 1, state, TRect{0, 0, w, h}, nullptr);
    C->TurnBitmap(&bitmap, btLeft90, true);
    C->Draw(draw.Left, draw.Top, &bitmap);
  }
  // Restored before the text, so the clip applies to the tab image alone.
  RestoreDC(C->Handle(), saved);
  TRect text = draw;
  // The text rectangle starts from the enlarged image rectangle. In a horizontal tab 20 high, the
  // selected bottom of 21 becomes 19, so the centred text sits slightly higher than in the other
  // tabs.
  if (selected) {
    if (Vertical)
      text.Right -= 2;
    else
      text.Bottom -= 2;
  }
  PaintThemedText(C, t, 1, state, R, text, taCenter, vaCenter, false, false, ShowPrefix, Text, Font, TextColour,
                  Background);
}

void TcxWinXPLookAndFeelPainter::PaintTabFrame(TcxCanvas* C, const TRect& R, int TabSide, int Sides,
                                               bool Vertical) const {
  // The themed tab image includes its frame, so there is nothing left to draw here; TabFrameWidth
  // still reports 1 for it.
  if (!Theme(tcTab)) TStd::PaintTabFrame(C, R, TabSide, Sides, Vertical);
}

void TcxWinXPLookAndFeelPainter::PaintTabsRoot(TcxCanvas* C, const TRect& R, int Sides, bool Vertical) const {
  const HTHEME t = Theme(tcTab);
  if (!t) return TStd::PaintTabsRoot(C, R, Sides, Vertical);
  TRect draw = R;
  if (Vertical)
    InflateRect(draw, 0, 10);
  else
    InflateRect(draw, 10, 0);
  // The part is stretched 10 pixels past both ends of the row, but R is passed as the clip, so its
  // end edges are not shown and the root looks continuous.
  DrawThemeBackground(t, C->Handle(), 9, 0, draw, &R);
}

int TcxWinXPLookAndFeelPainter::TabContentOffset(bool Vertical) const {
  return Theme(tcTab) ? 1 : TStd::TabContentOffset(Vertical);
}
int TcxWinXPLookAndFeelPainter::TabContentOverlap(bool Vertical) const {
  return Theme(tcTab) ? 1 : TStd::TabContentOverlap(Vertical);
}
int TcxWinXPLookAndFeelPainter::TabFrameWidth(bool Vertical) const {
  return Theme(tcTab) ? 1 : TStd::TabFrameWidth(Vertical);
}

void TcxWinXPLookAndFeelPainter::PaintIndicatorCell(TcxCanvas* C, const TRect& R, int Kind, TColor Background,
                                                    const TcxDrawBackgroundEvent& CustomDraw) const {
  // The qualified name bypasses virtual dispatch and runs the base version, on the flat painter
  // object. Virtual calls made inside it therefore resolve to the flat painter and not to this
  // one.
  static_cast<const TcxCustomLookAndFeelPainter*>(TcxFlatLookAndFeelPainter::Instance())
      ->TcxCustomLookAndFeelPainter::PaintIndicatorCell(C, R, Kind, Background, CustomDraw);
}

void TcxWinXPLookAndFeelPainter::PaintScrollBarArea(TcxCanvas* C, bool Horizontal, const TRect& R,
                                                    TcxScrollBarArea Area, TcxPainterButtonState State) const {
  // Tested before the theme, so an area with no room is skipped under both painters.
  if (IsRectEmpty(R)) return;
  const HTHEME t = Theme(tcScrollBar);
  if (!t || Area == sbaNone) return TStd::PaintScrollBarArea(C, Horizontal, R, Area, State);
  switch (Area) {
    case sbaStartArrow:
    case sbaEndArrow:
      // Builds the direction from two bits: vertical start 0, vertical end 1, horizontal start 2,
      // horizontal end 3. This relies on the order of the enumeration, and DrawArrowButton relies
      // on it again for its state.
      DrawArrowButton(C, R, State, TcxPainterArrowDirection(2 * (Horizontal ? 1 : 0) + (Area == sbaEndArrow)), true);
      break;
    case sbaThumb:
      DrawThemeBackground(t, C->Handle(), Horizontal ? 2 : 3, kThumbState[State], R, nullptr);
      // Drawn second and over the same rectangle, so it lies on top of the thumb; in the other
      // order the thumb would cover it.
      DrawThemeBackground(t, C->Handle(), Horizontal ? 8 : 9, 0, R, nullptr);
      break;
    default: {
      // What remains are the page areas, with one part each for the side before and the side after
      // the thumb: 4 and 5 when horizontal, 6 and 7 when vertical.
      const int part = Horizontal ? (Area == sbaStartPage ? 4 : 5) : (Area == sbaStartPage ? 6 : 7);
      DrawThemeBackground(t, C->Handle(), part, kThumbState[State], R, nullptr);
    }
  }
}

void TcxWinXPLookAndFeelPainter::PaintMonthHeader(TcxCanvas* C, const TRect& R, const String& Text,
                                                  TcxNeighbours Neighbours, const TcxViewParams& Params,
                                                  int Arrows, int ArrowOffset,
                                                  const TcxDrawBackgroundEvent& CustomDraw) const {
  if (!Theme(tcHeader))
    return TStd::PaintMonthHeader(C, R, Text, Neighbours, Params, Arrows, ArrowOffset, CustomDraw);
  // R serves as both the header and its text area. A month without a right neighbour counts as the
  // last header, which may select the other part in PaintHeader.
  PaintHeader(C, R, R, Neighbours, nAll, pbsNormal, taCenter, vaCenter, false, false, Text, Params.Font,
              Params.TextColor, Params.Color, CustomDraw, !(Neighbours & nRight));
  // The arrows come after the header, whose background would otherwise cover them.
  PaintNavigationArrows(C, R, Arrows, ArrowOffset, clWindowText);
}

void TcxWinXPLookAndFeelPainter::PaintCalendarButton(TcxCanvas* C, const TRect& R,
                                                     TcxPainterButtonState State) const {
  const HTHEME t = Theme(tcToolBar);
  if (!t) return TStd::PaintCalendarButton(C, R, State);
  DrawThemeBackground(t, C->Handle(), 1, kToolBarState[State], R, nullptr);
}

void TcxWinXPLookAndFeelPainter::PaintSplitter(TcxCanvas* C, const TRect& R, const TcxViewParams& Params,
                                               bool Horizontal) const {
  const HTHEME combo = Theme(tcComboBox);
  // Both classes have to open: one supplies the line colour, and without either of them the
  // standard splitter is drawn whole.
  if (!combo || !Theme(tcListView)) return TStd::PaintSplitter(C, R, Params, Horizontal);
  const TColor c = ThemeColorOr(combo, 1, 1, 3801, clBtnShadow);
  TRect r = R;
  C->UseBrushColor(c);
  if (Horizontal) {
    C->FillArea({r.Left, r.Top, r.Right, r.Top + 1});
    C->FillArea({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    // A splitter of (0, 10, 200, 16) has its lines in rows 10 and 15. The fill then takes (-1, 11,
    // 201, 15): it keeps off the lines and reaches one pixel past both ends.
    InflateRect(r, 1, -1);
  } else {
    C->FillArea({r.Left, r.Top, r.Left + 1, r.Bottom});
    C->FillArea({r.Right - 1, r.Top, r.Right, r.Bottom});
    InflateRect(r, -1, 1);
  }
  C->FillAreaWithBorders(r, Params, {}, clDefault, 0);
}

void TcxWinXPLookAndFeelPainter::PaintThemedText(TcxCanvas* C, HTHEME Theme, int Part, int State, const TRect&,
                                                 const TRect& TextRect, TAlignment HAlign, TcxAlignmentVert VAlign,
                                                 bool MultiLine, bool EndEllipsis, bool ShowPrefix,
                                                 const String& Text, TFont* Font, TColor TextColour,
                                                 TColor) const {
  // Leaves before the canvas is touched. With a text, the font and its colour stay set on the
  // canvas after the call. The parameter Theme hides the helper function of that name in this
  // method.
  if (Text.empty()) return;
  if (Font) C->SetFont(Font);
  C->Font()->SetColor(TextColour);
  TRect r = TextRect;
  if (MultiLine) {
    static const TcxCanvas::TVerticalPlacement kPlace[3] = {TcxCanvas::vpNone, TcxCanvas::vpBottom,
                                                            TcxCanvas::vpCenter};
    // The platform's bottom and centre flags work only for single-line text, so for wrapped text
    // the rectangle itself is moved first. The table is indexed by VAlign in the same order as kV:
    // top, bottom, centre.
    C->PlaceTextVertically(r, Text, kPlace[VAlign], true, ShowPrefix, true, false);
  }
  static const DWORD kH[3] = {0, DT_RIGHT, DT_CENTER};
  static const DWORD kV[3] = {0, DT_BOTTOM, DT_VCENTER};
  DWORD flags = DT_EDITCONTROL | kH[HAlign] | kV[VAlign] | (MultiLine ? DT_WORDBREAK : DT_SINGLELINE);
  if (EndEllipsis) flags |= DT_END_ELLIPSIS;
  // Without this flag an ampersand in the text would vanish and underline the character after it.
  if (!ShowPrefix) flags |= DT_NOPREFIX;
  C->Brush()->SetStyle(bsClear);
  // A length of -1 draws the whole text. The clear brush set above keeps the part's background
  // visible behind the letters.
  DrawThemeText(Theme, C->Handle(), Part, State, Text, -1, flags, 0, r);
  C->Brush()->SetStyle(bsSolid);
}
