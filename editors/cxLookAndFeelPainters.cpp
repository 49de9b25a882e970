// The base painter: operations, default colours and the drawing routines shared by all
// painters; the painters' process-wide bitmaps.
#include "editors/cxLookAndFeelPainters.h"

#include "core/SysUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxPainterShapes_p.h"
#include "editors/cxClasses.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/Graphics.h"
#include "gui/SysResources.h"

#include "editors/dxOffice11.h"

#include <cstring>
#include <memory>

// Turns a mask of side bits into a border set. Each bit is tested on its own: nLeft | nBottom
// gives the set with bLeft and bBottom, and 0 gives an empty set.
TcxBorders BordersFromBits(int Bits) {
  TcxBorders b;
  if (Bits & nLeft) b.Include(bLeft);
  if (Bits & nTop) b.Include(bTop);
  if (Bits & nRight) b.Include(bRight);
  if (Bits & nBottom) b.Include(bBottom);
  return b;
}

// Styles without a kind of their own fall back to lfStandard. PaintRadioButton relies on this, as
// its image table has room for four kinds only.
TcxLookAndFeelKind StyleToKind(TcxPainterStyle Style) {
  switch (Style) {
    case pstFlat: return lfFlat;
    case pstUltraFlat: return lfUltraFlat;
    case pstOffice11: return lfOffice11;
    default: return lfStandard;
  }
}

// An unlisted kind gets the ultra-flat painter, while StyleToKind falls back to the standard kind.
// The painters are shared instances that callers must not delete.
TcxLookAndFeelPainterClass PainterForKind(TcxLookAndFeelKind Kind) {
  switch (Kind) {
    case lfFlat: return TcxFlatLookAndFeelPainter::Instance();
    case lfStandard: return TcxStandardLookAndFeelPainter::Instance();
    case lfOffice11: return TcxOffice11LookAndFeelPainter::Instance();
    default: return TcxUltraFlatLookAndFeelPainter::Instance();
  }
}

// ---------------------------------------------------------------- process-wide bitmaps
namespace {

// Entry 0 is the normal pattern, entry 1 the pressed one. Both are made at the first use and later
// repainted in place, so pointers handed out earlier stay valid after a refresh.
std::unique_ptr<TBitmap> gCheckers[2];

// Fills an 8 x 8 tile: a pixel whose x and y are both even or both odd gets Same, the others
// Other. So (0,0) and (1,1) match and (1,0) differs, and the tile repeats without a seam.
void PaintChecker(TBitmap* B, TColor Same, TColor Other) {
  B->SetSize(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) B->Canvas()->SetPixels(x, y, (x % 2) == (y % 2) ? Same : Other);
}

// Turns a system colour into its present RGB value. The result is fixed, so whatever is painted
// with it does not follow a later change of the system colours.
TColor Rgb(TColor c) { return TColor(ColorToRGB(c)); }

}  // namespace

// Creates the bitmaps that do not exist yet and repaints both. The patterns hold fixed RGB values,
// so this has to be called again after the system colours change.
void RefreshScrollBarBitmaps() {
  for (auto& b : gCheckers)
    if (!b) b = std::make_unique<TBitmap>();
  PaintChecker(gCheckers[0].get(), Rgb(clBtnFace), Rgb(clBtnHighlight));
  PaintChecker(gCheckers[1].get(), TColor(0), Rgb(cl3DDkShadow));
}

TBitmap* ScrollBarPageBitmap(bool Pressed) {
  // Testing the first entry is enough, because the refresh creates both together. The bitmap stays
  // owned here.
  if (!gCheckers[0]) RefreshScrollBarBitmaps();
  return gCheckers[Pressed ? 1 : 0].get();
}

// ---------------------------------------------------------------- instances
const TcxCustomLookAndFeelPainter* TcxCustomLookAndFeelPainter::Instance() {
  // Made at the first call and shared by all callers; it is const, so no caller can change it for
  // the others.
  static const TcxCustomLookAndFeelPainter p;
  return &p;
}

// ---------------------------------------------------------------- default colours
namespace {

// Colours 1..51 of the base painter; 0 marks "colour 08" (entry 21).
const TColor kBaseColors[51] = {
    clWindow,     clWindowText, clBtnShadow,     clBtnHighlight, clBtnText,   clBtnFace,   clBtnText,
    clBtnShadow,  clBtnFace,    clBtnText,       clBtnShadow,    clBtnFace,   clBtnFace,   clBtnText,
    clBtnShadow,  clBtnFace,    clBlue,          clBtnFace,      clBtnText,   clBlue,      clBtnShadow,
    clBtnFace,    clHighlight,  clHighlightText, clWindow,       clWindowText, clRed,      clBtnFace,
    TColor(RGB(255, 255, 213)), clWindowText, clHighlight, clHighlightText, clBtnFace, clBtnFace, clBtnText,
    clBtnFace,    clWhite,      clBlack,         clBtnFace,      clBtnText,   clWhite,     clBlack,
    clBlack,      clBlack,      TColor(RGB(207, 207, 207)), clWhite, clBtnShadow, TColor(RGB(166, 202, 240)),
    TColor(RGB(0, 0, 128)), clBtnShadow, clBtnShadow,
};

}  // namespace

TColor TcxCustomLookAndFeelPainter::DefaultColor(int Index) const {
  // Colours are numbered from 1, so number 8 reads kBaseColors[7], clBtnShadow. Numbers outside 1
  // to 51 give clNone instead of reading past the table.
  if (Index < 1 || Index > 51) return clNone;
  // Colour 21 is defined as whatever colour 8 is, so its own table entry is never read.
  if (Index == 21) return DefaultColor(8);
  return kBaseColors[Index - 1];
}

// ---------------------------------------------------------------- geometry helpers
std::vector<TPoint> TcxCustomLookAndFeelPainter::ArrowPoints(TRect R, TcxPainterArrowDirection Direction,
                                                              bool Proportional) {
  // Cuts the longer side so that the arrow is fitted into a square. A 10 x 20 area has d = -10,
  // which takes 5 from top and bottom and leaves 10 x 10; a 20 x 10 area loses 5 at the left and
  // right.
  if (Proportional) {
    const int d = (R.Right - R.Left) - (R.Bottom - R.Top);
    if (d <= 0)
      InflateRect(R, 0, d / 2);
    else
      InflateRect(R, (-d) / 2, 0);
  }
  int X, Y;
  if (Direction == padUp || Direction == padDown) {
    // The base is about half the area and forced to be odd, so that the tip sits on the middle
    // pixel. The depth is half the base plus one: a width of 10 gives 9 / 2 = 4, raised to a base
    // of 5 and a depth of 3.
    X = (R.Right - R.Left - 1) / 2;
    if (X % 2 == 0) ++X;
    Y = X / 2 + 1;
  } else {
    Y = (R.Bottom - R.Top - 1) / 2;
    if (Y % 2 == 0) ++Y;
    X = Y / 2 + 1;
  }
  const int cx = (R.Left + R.Right - 1) / 2, cy = (R.Top + R.Bottom) / 2;
  // MulDiv rounds to the nearest whole number where the plain division cuts off: with top 0,
  // bottom 10 and a depth of 3, half of 7 becomes 4, not 3.
  const int x0 = (R.Left + R.Right - X) / 2, y0 = MulDiv(R.Top + R.Bottom - Y, 1, 2);
  switch (Direction) {
    // The corners are the last pixels of the shape, not one past them, hence the - 1 on the far
    // side of each.
    case padUp: return {{cx, y0}, {x0, y0 + Y - 1}, {x0 + X - 1, y0 + Y - 1}};
    case padDown: return {{x0, y0}, {x0 + X - 1, y0}, {cx, y0 + Y - 1}};
    case padLeft: return {{x0, cy}, {x0 + X - 1, y0}, {x0 + X - 1, y0 + Y - 1}};
    default: return {{x0, y0}, {x0 + X - 1, cy}, {x0, y0 + Y - 1}};
  }
}

namespace {

// Pen and brush get the same colour, because the polygon's outline is drawn with the pen; a pen
// left in another colour would show as an edge.
void SolidPolygon(TcxCanvas* C, const std::vector<TPoint>& Points, TColor Colour) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Colour);
  C->Pen()->SetColor(Colour);
  C->Polygon(Points);
}

TRect Moved(TRect R, int DX, int DY) {
  OffsetRect(R, DX, DY);
  return R;
}

TcxTextFlags ContentFlags(TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine, bool EndEllipsis) {
  // Both tables are indexed by the enum values, so their order has to match the declarations:
  // left, right, centre and top, bottom, centre.
  static const TcxTextFlags kH[] = {txAlignLeft, txAlignRight, txAlignHCenter};
  static const TcxTextFlags kV[] = {txAlignTop, txAlignBottom, txAlignVCenter};
  return TcxTextFlags(kH[HAlign] | kV[VAlign] | (MultiLine ? txWordBreak : txSingleLine) |
                      (EndEllipsis ? txEndEllipsis : 0));
}

}  // namespace

// Draws a minus when expanded and a plus when collapsed, with bars one pixel thick. Both lengths
// come from the width: a box 9 wide has half = 2, which gives bars of 5 pixels around the middle.
void TcxCustomLookAndFeelPainter::PaintExpandCross(TcxCanvas* C, const TRect& R, TColor Colour, bool Expanded) {
  const int cx = MidCoordinate(R.Left, R.Right), cy = MidCoordinate(R.Top, R.Bottom);
  const int half = (R.Right - R.Left - 4) / 2;
  Fill(C, {cx - half, cy, cx + half + 1, cy + 1}, Colour);
  if (!Expanded) Fill(C, {cx, cy - half, cx + 1, cy + half + 1}, Colour);
}

void TcxCustomLookAndFeelPainter::PaintGroupExpandMark(TcxCanvas* C, const TRect& R, bool Expanded,
                                                       TcxPainterButtonState State) const {
  C->Pen()->SetColor(ButtonGlyphColor(State));
  // The mark fills a space of 7 x 8 pixels, centred in R.
  const int x0 = (R.Left + R.Right - 7) / 2, y0 = (R.Top + R.Bottom - 8) / 2;
  const int d = Expanded ? 1 : -1;
  // Four lines make two chevrons, each two pixels thick: the rows come in pairs, and the second
  // pair lies 4 pixels lower. They point up when expanded and down when collapsed.
  const int rows[4] = {y0, y0 + 1, y0 + 4, y0 + 5};
  for (int i = 0; i < 4; ++i) {
    const int j = i % 2;
    const int Y = Expanded ? rows[i] + 3 : rows[i];
    const int f = Expanded ? j : 1 - j;
    // A polyline leaves out its last point, so the right end is set one step further along the
    // slope. With f = 0 the drawn pixels run from x0 to x0 + 6, and with f = 1 from x0 + 1 to x0 +
    // 5, both symmetrical about x0 + 3.
    C->Polyline({{x0 + f, Y - f * d}, {x0 + 3, Y - 3 * d}, {x0 + 7 - f, Y + (1 - f) * d}});
  }
}

void TcxCustomLookAndFeelPainter::PaintCrossMark(TcxCanvas* C, const TRect& R, TColor Colour,
                                                 TcxPainterButtonState State) const {
  // The cross takes half the width of the close button, made odd so that both diagonals share a
  // middle pixel: a width of 16 gives 8, then 7.
  int s = FilterCloseButtonExtent().cx / 2;
  if (s % 2 == 0) --s;
  C->Pen()->SetColor(Colour);
  // The cross is drawn twice, the second time one pixel to the right, which makes its strokes two
  // pixels wide.
  for (int a = 0; a <= 1; ++a) {
    int x = a + (R.Left + R.Right - s) / 2, y = (R.Top + R.Bottom - s) / 2;
    if (State == pbsPressed) {
      ++x;
      ++y;
    }
    C->MoveTo(x, y);
    // LineTo does not draw its end point, so aiming at x + s covers exactly s pixels. For the same
    // reason the rising stroke aims at y - 1 in order to reach row y.
    C->LineTo(x + s, y + s);
    C->MoveTo(x, y + s - 1);
    C->LineTo(x + s, y - 1);
  }
}

void TcxCustomLookAndFeelPainter::PaintNavigationArrows(TcxCanvas* C, const TRect& R, int Which, int Offset,
                                                        TColor Colour) const {
  TRect r = R;
  r.Top += BorderWidth();
  ++r.Top;
  --r.Bottom;
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    // Which is 1 for the left arrow, 2 for the right and 3 for both; with another value nothing is
    // drawn.
    if (left && !(Which == 1 || Which == 3)) continue;
    if (!left && !(Which == 2 || Which == 3)) continue;
    // The odd height puts the tip on a middle row. With 14 usable rows c is 7, the base runs from
    // y1 to y1 + 8, and the tip lies at y1 + 4, four pixels out from the base.
    int c = (r.Bottom - r.Top) / 2;
    if (c % 2 == 0) ++c;
    const int y1 = (r.Top + r.Bottom - c) / 2 - 1;
    const int x1 = left ? r.Left + Offset - 1 : r.Right - Offset + 1;
    const int tip = left ? x1 - (c / 2 + 1) : x1 + (c / 2 + 1);
    C->UseBrushColor(Colour);
    C->Pen()->SetColor(Colour);
    C->Polygon({{x1, y1}, {x1, y1 + c + 1}, {tip, y1 + c / 2 + 1}});
  }
}

void TcxCustomLookAndFeelPainter::PaintSortTriangle(TcxCanvas* C, const TRect& R, TColor Dark, TColor Light,
                                                    bool Ascending) const {
  const TSize size = SortMarkSize();
  const int w = size.cx, h = size.cy, dir = Ascending ? 1 : -1;
  int cx = (R.Left + R.Right) / 2;
  // An even width has no middle column, so the tip becomes two pixels wide, at cx and cx + 1, and
  // cx moves left to keep the mark centred.
  if (w % 2 == 0) --cx;
  // y0 is the row of the tip and dir leads from there to the base. In an area from 0 to 20 with a
  // height of 7, the tip is at row 6 when ascending and at row 12 when descending, so both marks
  // cover rows 6 to 12.
  const int y0 = Ascending ? (R.Top + R.Bottom - h) / 2 : (R.Top + R.Bottom + h) / 2 - 1;
  // a and b are the reaches to the right and left of cx. A width of 8 gives 4 and 3, a width of 7
  // gives 3 and 3.
  const int a = w / 2, b = w % 2 == 0 ? a - 1 : a;
  C->Pen()->SetColor(Light);
  C->MoveTo(cx + a, y0 + (h - 2) * dir);
  C->LineTo(cx + a - b, y0);
  C->LineTo(cx + a, y0 + (h - 1) * dir);
  // The right edge is light and the left edge dark; the base follows the direction. Switching the
  // pen before the base line makes it dark when descending, switching after it leaves it light
  // when ascending.
  if (!Ascending) C->Pen()->SetColor(Dark);
  C->LineTo(cx - b, y0 + (h - 1) * dir);
  if (Ascending) C->Pen()->SetColor(Dark);
  C->LineTo(cx, y0);
  C->LineTo(cx - b, y0 + (h - (w % 2)) * dir);
}

// The indicator images, kinds 1 to 6: current row, editing, inserting, selected, current and
// selected, filter row. Drawn here as pixel pictures, all of one size: '#' is black, the
// rest is transparent.
namespace {

// Must match the pictures below: eleven strings of twelve characters each. PaintIndicatorImage
// indexes them by these sizes without a further check.
constexpr int kIndicatorWidth = 12, kIndicatorHeight = 11;
const char* const kIndicatorImages[6][kIndicatorHeight] = {
    {"............", "....#.......", "....##......", "....###.....", "....####....", "....#####...",
     "....####....", "....###.....", "....##......", "....#.......", "............"},
    {"............", "...##.##....", ".....#......", ".....#......", ".....#......", ".....#......",
     ".....#......", ".....#......", ".....#......", "...##.##....", "............"},
    {"............", ".....#......", "..#..#..#...", "...#.#.#....", "....###.....", "..#######...",
     "....###.....", "...#.#.#....", "..#..#..#...", ".....#......", "............"},
    {"............", "............", "............", "....###.....", "...#####....", "...#####....",
     "...#####....", "....###.....", "............", "............", "............"},
    {"............", "#...........", "##..........", "###.........", "####..###...", "#####.###...",
     "####..###...", "###.........", "##..........", "#...........", "............"},
    {"............", ".#########..", "..#######...", "...#####....", "....###.....", "....###.....",
     "....###.....", "....###.....", "....###.....", "....##......", "............"},
};

}  // namespace

void TcxCustomLookAndFeelPainter::PaintIndicatorImage(TcxCanvas* C, const TRect& R, int Kind) {
  // Kinds are numbered from 1, and 0 or any other number outside the six draws no image, which is
  // how a plain indicator cell is painted.
  if (Kind < 1 || Kind > 6) return;
  const int left = (R.Left + R.Right - kIndicatorWidth) / 2, top = (R.Top + R.Bottom - kIndicatorHeight) / 2;
  for (int y = 0; y < kIndicatorHeight; ++y)
    for (int x = 0; x < kIndicatorWidth; ++x)
      if (kIndicatorImages[Kind - 1][y][x] == '#') C->SetPixel(left + x, top + y, clBlack);
}

// ---------------------------------------------------------------- base operations
void TcxCustomLookAndFeelPainter::DrawArrowGlyph(TcxCanvas* C, const TRect& R, TColor Colour) const {
  // A downward arrow whose base is half the width, made odd. Unlike ArrowPoints it does not first
  // cut the area to a square. A width of 16 gives a base of 9, a depth of 5 and a tip 4 pixels in
  // from the left corner.
  int X = (R.Right - R.Left) / 2;
  if (X % 2 == 0) ++X;
  const int Y = X / 2 + 1;
  const int x0 = (R.Left + R.Right - X) / 2, y0 = MulDiv(R.Top + R.Bottom - Y, 1, 2);
  SolidPolygon(C, {{x0, y0}, {x0 + X - 1, y0}, {x0 + X / 2, y0 + Y - 1}}, Colour);
}

void TcxCustomLookAndFeelPainter::PaintContent(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                               TcxPainterButtonState, TAlignment HAlign, TcxAlignmentVert VAlign,
                                               bool MultiLine, bool EndEllipsis, const String& Text, TFont* Font,
                                               TColor TextColour, TColor Background,
                                               const TcxDrawBackgroundEvent& CustomDraw, bool) const {
  // A custom handler that returns true has painted the background itself; with no handler, or one
  // that returns false, the plain colour is filled in.
  if (!CustomDraw || !CustomDraw(C, R)) Fill(C, R, Background);
  if (Text.empty()) return;
  // The clear brush keeps the text from painting a box over the background just drawn. It is set
  // back to solid at the end because later fills on the same canvas need it.
  C->Brush()->SetStyle(bsClear);
  if (Font) C->SetFont(Font);
  C->Font()->SetColor(TextColour);
  C->OutputText(Text, TextRect, ContentFlags(HAlign, VAlign, MultiLine, EndEllipsis));
  C->Brush()->SetStyle(bsSolid);
}

TRect TcxCustomLookAndFeelPainter::FooterCellContentBounds(const TRect& R) const {
  return Inflated(R, FooterCellFrameWidth());
}

// The text keeps 2 pixels clear of the area inside the cell's frame.
TRect TcxCustomLookAndFeelPainter::FooterCellTextBounds(const TRect& R) const {
  return Inflated(FooterCellContentBounds(R), 2);
}

void TcxCustomLookAndFeelPainter::DrawArrow(TcxCanvas* C, const TRect& R, TcxPainterArrowDirection Direction,
                                            TColor Colour) const {
  // The proportional form keeps the arrow's shape in a long or narrow area; DrawArrowButton uses
  // the whole area instead.
  SolidPolygon(C, ArrowPoints(R, Direction, true), Colour);
}

void TcxCustomLookAndFeelPainter::DrawArrowButton(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                  TcxPainterArrowDirection Direction, bool WithFrame) const {
  // Worked out from the full R, so the arrow is the same size with or without a frame.
  const std::vector<TPoint> points = ArrowPoints(R, Direction, false);
  if (WithFrame)
    PaintArrowButtonFrame(C, R, State);
  else
    Fill(C, R, ButtonFaceColor(State));
  SolidPolygon(C, points, ButtonGlyphColor(State));
}

// The face covers all of R, so the frame has to be painted after it.
void TcxCustomLookAndFeelPainter::PaintArrowButtonFrame(TcxCanvas* C, const TRect& R,
                                                        TcxPainterButtonState State) const {
  Fill(C, R, ButtonFaceColor(State));
  PaintButtonFrame(C, R, State);
}

void TcxCustomLookAndFeelPainter::PaintButtonArrow(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                   TcxPainterArrowDirection Direction) const {
  TRect r = R;
  // The arrow moves with the pressed button by the same shift that PaintButton gives to a caption.
  if (State == pbsPressed) OffsetRect(r, PressedTextShift(), PressedTextShift());
  std::vector<TPoint> points = ArrowPoints(r, Direction, true);
  C->Brush()->SetStyle(bsSolid);
  // The disabled look is two arrows: a highlight copy one pixel down and to the right, then the
  // shadow-coloured one over it. In the other order the highlight would cover most of the arrow.
  if (State == pbsDisabled) {
    std::vector<TPoint> shifted = points;
    for (TPoint& p : shifted) {
      ++p.X;
      ++p.Y;
    }
    SolidPolygon(C, shifted, clBtnHighlight);
    SolidPolygon(C, points, clBtnShadow);
  } else {
    SolidPolygon(C, points, ButtonGlyphColor(State));
  }
}

TRect TcxCustomLookAndFeelPainter::ButtonFocusBounds(TcxCanvas*, const TRect& R) const {
  const TRect r = Inflated(R, 4);
  // A button too small for the inset of 4 pixels would give an empty rectangle, so its full bounds
  // are used.
  return IsRectEmpty(r) ? R : r;
}

// The result is four widths, one for each side, stored in a rectangle; it is not an area.
TRect TcxCustomLookAndFeelPainter::GroupButtonFrameWidths(int, int) const {
  const int w = ButtonFrameWidth(pbsNormal);
  return {w, w, w, w};
}

// The disabled state wins over a colour passed in. clcxDefault stands for no colour given and
// gives the normal text colour.
TColor TcxCustomLookAndFeelPainter::ButtonGlyphColor(TcxPainterButtonState State, TColor Colour) const {
  if (State == pbsDisabled) return clBtnShadow;
  return Colour == clcxDefault ? clBtnText : Colour;
}

// Paints from the outside in: frame, face, then caption. clcxDefault for either colour asks the
// painter for the one that fits the state. An empty caption leaves a bare button, which other
// methods use as a base for their own marks.
void TcxCustomLookAndFeelPainter::PaintButton(TcxCanvas* C, const TRect& R, const String& Caption,
                                              TcxPainterButtonState State, bool WithFrame, TColor FaceColour,
                                              TColor TextColour) const {
  TRect r = R;
  if (WithFrame) {
    PaintButtonFrame(C, r, State);
    r = Inflated(r, ButtonFrameWidth(State));
  }
  Fill(C, r, FaceColour == clcxDefault ? ButtonFaceColor(State) : FaceColour);
  C->Font()->SetColor(TextColour == clcxDefault ? ButtonGlyphColor(State) : TextColour);
  C->Brush()->SetStyle(bsClear);
  // The caption's box is changed after the face has been filled, so this moves only the text. A
  // box from 0 to 17 loses its last row to get an even height of 16, and as that is below 18 its
  // top moves to -1, which raises the centred text slightly.
  if ((r.Bottom - r.Top) % 2 != 0) --r.Bottom;
  if (r.Bottom - r.Top < 18) --r.Top;
  if (State == pbsPressed) OffsetRect(r, PressedTextShift(), PressedTextShift());
  if (!Caption.empty())
    C->OutputText(Caption, r, txAlignHCenter | txAlignVCenter | txSingleLine | txShowPrefix, State != pbsDisabled);
  C->Brush()->SetStyle(bsSolid);
}

void TcxCustomLookAndFeelPainter::PaintGroupButton(TcxCanvas* C, const TRect& R, TcxPainterButtonState State, int,
                                                   int, TColor) const {
  PaintButton(C, R, String(), State, true);
}

void TcxCustomLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                         TcxPainterButtonState State) const {
  // The mark goes on after the button, whose face fill would otherwise cover it.
  PaintButton(C, R, String(), State, true);
  PaintGroupExpandMark(C, R, Expanded, State);
}

void TcxCustomLookAndFeelPainter::PaintSmallExpandButton(TcxCanvas* C, const TRect& R, bool Expanded,
                                                         TColor FrameColour, TColor FaceColour) const {
  C->Brush()->SetColor(FrameColour);
  C->DrawBorderStrips(R, clDefault, 1, cxBordersAll);
  // With clcxDefault the inside is left as it is, so the background shows through behind the
  // cross.
  if (FaceColour != clcxDefault) Fill(C, Inflated(R, 1), FaceColour);
  PaintExpandCross(C, R, clBtnText, Expanded);
}

bool TcxCustomLookAndFeelPainter::HitsGroupExpandButton(const TRect& R, const TPoint& P) const {
  return PtInRect(R, P);
}

// Pressed and disabled boxes get the button colour, the other states the window colour.
TColor TcxCustomLookAndFeelPainter::CheckBoxFaceColor(TcxPainterButtonState State) const {
  return State == pbsPressed || State == pbsDisabled ? clBtnFace : clWindow;
}

TSize TcxCustomLookAndFeelPainter::CheckBoxExtent() const {
  // The platform's check-box sheet holds four columns and three rows of 13 x 13 boxes.
  static const TSize size = [] {
    TBitmap sheet;
    // The size is measured once and kept for the life of the process. A sheet of 52 x 39 gives 13
    // x 13, the same size that is assumed if the sheet cannot be loaded.
    if (!LoadSystemBitmap(OBM_CHECKBOXES, &sheet)) return TSize{13, 13};
    return TSize{sheet.Width() / 4, sheet.Height() / 3};
  }();
  return size;
}

// R is the area inside the frame. For 11 x 11 at the origin w = 9, h = 7, mid = 4 and y = 7, so
// the first line runs from (1, 4) down to (4, 7) and up towards (10, 0). Three such lines, each
// one pixel lower, make the thick tick.
void TcxCustomLookAndFeelPainter::PaintCheckMark(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                 bool Checked, TColor MarkColour) const {
  Fill(C, R, CheckBoxFaceColor(State));
  if (!Checked) return;
  const int w = R.Right - R.Left - 2, h = R.Bottom - R.Top - 4;
  const int mid = (R.Left + R.Right) / 2 - 1;
  const int y = (R.Top + R.Bottom + h) / 2 - 2;
  C->Pen()->SetColor(MarkColour);
  for (int i = 0; i < 3; ++i)
    C->Polyline({{mid + 1 - w / 2, y + i - h / 2}, {mid, y + i}, {mid + w / 2 + 2, y + i - h}});
}

void TcxCustomLookAndFeelPainter::PaintCheckBox(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                bool Checked) const {
  PaintCheckFrame(C, R, State);
  // The mark's own background fill is kept inside the frame by the inset, so it does not wipe out
  // the frame painted before it.
  PaintCheckMark(C, Inflated(R, CheckFrameWidth()), State, Checked,
                 State == pbsDisabled ? clGrayText : clBtnText);
}


// Frame first, then the content inside it. Sides decides both which edges get a frame and how far
// the content is moved in, so the two stay in step. TextRect is passed on unchanged: the caller
// has to place the text.
void TcxCustomLookAndFeelPainter::PaintHeader(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                              TcxNeighbours Neighbours, int Sides, TcxPainterButtonState State,
                                              TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine,
                                              bool EndEllipsis, const String& Text, TFont* Font, TColor TextColour,
                                              TColor Background, const TcxDrawBackgroundEvent& CustomDraw,
                                              bool) const {
  PaintHeaderFrame(C, R, Neighbours, Sides);
  PaintContent(C, HeaderTextBounds(R, Sides), TextRect, State, HAlign, VAlign, MultiLine, EndEllipsis, Text, Font,
               TextColour, Background, CustomDraw, false);
}

// Here it is the same as PaintHeader; a separate entry point lets a painter whose headers are more
// elaborate offer a simple form as well.
void TcxCustomLookAndFeelPainter::PaintHeaderPlain(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                   TcxNeighbours Neighbours, int Sides, TcxPainterButtonState State,
                                                   TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine,
                                                   bool EndEllipsis, const String& Text, TFont* Font,
                                                   TColor TextColour, TColor Background,
                                                   const TcxDrawBackgroundEvent& CustomDraw) const {
  PaintHeader(C, R, TextRect, Neighbours, Sides, State, HAlign, VAlign, MultiLine, EndEllipsis, Text, Font,
              TextColour, Background, CustomDraw, false);
}

void TcxCustomLookAndFeelPainter::InvertHeaderArea(TcxCanvas* C, const TRect& R) const { C->InvertArea(R); }

void TcxCustomLookAndFeelPainter::PaintHeaderSection(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                     TcxNeighbours, int Sides, TcxPainterButtonState State,
                                                     TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine,
                                                     bool EndEllipsis, const String& Text, TFont* Font,
                                                     TColor TextColour, TColor Background) const {
  // The frame may depend on the state, so the content bounds are asked for with the same state;
  // the fill then ends where the frame begins.
  PaintHeaderSectionFrame(C, R, Sides, State);
  PaintHeaderSectionContent(C, HeaderSectionContentBounds(R, State), TextRect, State, HAlign, VAlign, MultiLine,
                            EndEllipsis, Text, Font, TextColour, Background);
}

void TcxCustomLookAndFeelPainter::PaintHeaderSectionContent(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                            TcxPainterButtonState State, TAlignment HAlign,
                                                            TcxAlignmentVert VAlign, bool MultiLine,
                                                            bool EndEllipsis, const String& Text, TFont* Font,
                                                            TColor TextColour, TColor Background) const {
  Fill(C, R, Background);
  // Only the text rectangle follows the pressed state, by one pixel right and down; the filled
  // area stays where it is.
  PaintHeaderText(C, HeaderSectionTextBounds(TextRect, State), State, HAlign, VAlign, MultiLine, EndEllipsis, Text,
                  Font, TextColour);
}

void TcxCustomLookAndFeelPainter::PaintHeaderText(TcxCanvas* C, const TRect& R, TcxPainterButtonState State,
                                                  TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine,
                                                  bool EndEllipsis, const String& Text, TFont* Font,
                                                  TColor TextColour) const {
  if (Text.empty()) return;
  C->Brush()->SetStyle(bsClear);
  if (Font) C->SetFont(Font);
  const TcxTextFlags flags = ContentFlags(HAlign, VAlign, MultiLine, EndEllipsis);
  // Disabled text is drawn twice for an engraved look: the highlight copy goes first, one pixel
  // down and right, so that the shadow-coloured text lies on top of it.
  if (State == pbsDisabled) {
    C->Font()->SetColor(clBtnHighlight);
    C->OutputText(Text, Moved(R, 1, 1), flags);
    C->Font()->SetColor(clBtnShadow);
    C->OutputText(Text, R, flags);
  } else {
    C->Font()->SetColor(TextColour);
    C->OutputText(Text, R, flags);
  }
  C->Brush()->SetStyle(bsSolid);
}

TRect TcxCustomLookAndFeelPainter::HeaderContentBounds(const TRect& R, TcxNeighbours Neighbours, int Sides) const {
  TRect r = R;
  const int w = HeaderFrameWidth();
  // These are the sides that are asked for but carry no frame because of the neighbours. The area
  // grows there by the frame width that HeaderTextBounds takes off for the same Sides. With a
  // width of 2 and no frame on the right, Right gains 2 here and loses 2 there, so the content
  // reaches the edge.
  const int left = Sides & ~HeaderFrameSides(Neighbours);
  if (left & nLeft) r.Left -= w;
  if (left & nTop) r.Top -= w;
  if (left & nRight) r.Right += w;
  if (left & nBottom) r.Bottom += w;
  return r;
}

// Moves in just the sides named in Sides; the others stay on the edge of R.
TRect TcxCustomLookAndFeelPainter::HeaderTextBounds(const TRect& R, int Sides) const {
  TRect r = R;
  const int w = HeaderFrameWidth();
  if (Sides & nLeft) r.Left += w;
  if (Sides & nTop) r.Top += w;
  if (Sides & nRight) r.Right -= w;
  if (Sides & nBottom) r.Bottom -= w;
  return r;
}

TRect TcxCustomLookAndFeelPainter::HeaderSectionTextBounds(const TRect& R, TcxPainterButtonState State) const {
  return State == pbsPressed ? Moved(R, 1, 1) : R;
}

TRect TcxCustomLookAndFeelPainter::HeaderSectionContentBounds(const TRect& R, TcxPainterButtonState State) const {
  return Inflated(R, HeaderSectionFrameWidth(State));
}

int TcxCustomLookAndFeelPainter::HeaderTextWidth(TcxCanvas* C, int Sides, const String& Text, TFont* Font) const {
  // The canvas keeps this font after the call. With a null font the text is measured in whatever
  // font the canvas has at the time.
  if (Font) C->SetFont(Font);
  int w = C->TextWidthOf(Text) + 4;
  if (Sides & nLeft) w += HeaderFrameWidth();
  if (Sides & nRight) w -= HeaderFrameWidth();
  return w;
}

void TcxCustomLookAndFeelPainter::PaintFooterCell(TcxCanvas* C, const TRect& R, TAlignment HAlign,
                                                  TcxAlignmentVert VAlign, bool MultiLine, const String& Text,
                                                  TFont* Font, TColor TextColour, TColor Background,
                                                  const TcxDrawBackgroundEvent& CustomDraw) const {
  PaintFooterCellFrame(C, R);
  // The background fills the area inside the frame, while the text gets the narrower text bounds.
  // Footer text is cut off without an ellipsis.
  PaintContent(C, FooterCellContentBounds(R), FooterCellTextBounds(R), pbsDefault, HAlign, VAlign, MultiLine, false,
               Text, Font, TextColour, Background, CustomDraw, true);
}

void TcxCustomLookAndFeelPainter::PaintFooterLine(TcxCanvas* C, const TRect& R) const {
  Fill(C, R, FooterLineColor());
}

void TcxCustomLookAndFeelPainter::PaintFilterActivateButton(TcxCanvas* C, const TRect& R,
                                                            TcxPainterButtonState State, bool Checked) const {
  PaintCheckBox(C, R, State, Checked);
}

void TcxCustomLookAndFeelPainter::PaintFilterCloseButton(TcxCanvas* C, const TRect& R,
                                                         TcxPainterButtonState State) const {
  PaintButtonFrame(C, R, State);
  // Uses the frame width of the normal state in every state, so the inner area and the cross do
  // not change size when the button is pressed.
  const TRect r = Inflated(R, ButtonFrameWidth(pbsNormal));
  Fill(C, r, ButtonFaceColor(State));
  // The colour comes from the real state, but the offset of the cross follows the state that
  // ButtonGlyphState gives for it.
  PaintCrossMark(C, r, ButtonGlyphColor(State), ButtonGlyphState(State));
}

void TcxCustomLookAndFeelPainter::PaintIndicatorCell(TcxCanvas* C, const TRect& R, int Kind, TColor Background,
                                                     const TcxDrawBackgroundEvent& CustomDraw) const {
  // An empty header supplies the cell's frame and background. With no text, PaintContent returns
  // before it uses the font or text colour, so null and clNone are harmless here. The image goes
  // on last, over the background.
  PaintHeader(C, R, R, 0, HeaderFrameSides(nTop | nBottom), pbsNormal, taLeftJustify, vaTop, false, false, String(),
              nullptr, clNone, Background, CustomDraw, false);
  PaintIndicatorImage(C, R, Kind);
}

void TcxCustomLookAndFeelPainter::PaintIndicatorCellPlain(TcxCanvas* C, const TRect& R, int Kind,
                                                          TColor Background,
                                                          const TcxDrawBackgroundEvent& CustomDraw) const {
  // Asks for a frame on all sides, where PaintIndicatorCell takes the sides the painter chooses
  // for a cell with neighbours above and below.
  PaintHeaderPlain(C, R, R, 0, nAll, pbsNormal, taLeftJustify, vaTop, false, false, String(), nullptr, clNone,
                   Background, CustomDraw);
  PaintIndicatorImage(C, R, Kind);
}

void TcxCustomLookAndFeelPainter::PaintMonthHeader(TcxCanvas* C, const TRect& R, const String& Text,
                                                   TcxNeighbours Neighbours, const TcxViewParams& Params,
                                                   int Arrows, int ArrowOffset,
                                                   const TcxDrawBackgroundEvent& CustomDraw) const {
  PaintHeader(C, R, R, Neighbours, HeaderFrameSides(Neighbours), pbsNormal, taCenter, vaCenter, false, false, Text,
              Params.Font, Params.TextColor, Params.Color, CustomDraw, false);
  // The arrows lie on the header's background, so they have to come after it.
  PaintNavigationArrows(C, R, Arrows, ArrowOffset, clWindowText);
}

void TcxCustomLookAndFeelPainter::PaintCalendarButton(TcxCanvas* C, const TRect& R,
                                                      TcxPainterButtonState State) const {
  PaintButton(C, R, String(), State, true);
}

// ---------------------------------------------------------------- radio-button images
namespace {

// Pixel codes of the radio pattern: 0 outside, 1 and 2 the outline above and below the
// rising diagonal, 3 and 4 the inner ring above and below it, 5 the body, 6 the dot.
class TRadioImages {
public:
  TRadioImages() {
    FNotifier = std::make_unique<TcxSystemPaletteChangedNotifier>(true);
    // The images hold fixed colour values, so they are built again when the system palette
    // changes. The notifier is a member, so it goes away together with the object its handler
    // refers to.
    FNotifier->SetOnPaletteChanged(TcxPaletteChangedEvent::Lambda([this] { Build(); }));
    Build();
  }
  // State pbsNormal .. pbsDisabled.
  const TBitmap* Image(TcxLookAndFeelKind Kind, TcxPainterButtonState State, bool Checked, bool HighlightWhenEnabled,
                       bool AlwaysHighlight) const {
    // Each combination has its own slot from 0 to 127: 4 states, times 2 for checked, 4 kinds and
    // the two highlight flags. State 2, kind 1, checked, without highlights gives 2 + 8 + 4 - 1 =
    // 13. pbsDefault has no slot and must be replaced by the caller. Build uses the same formula,
    // so change both together.
    const int index = State + 8 * Kind + 32 * HighlightWhenEnabled + 64 * AlwaysHighlight + 4 * Checked - 1;
    return FImages[FIndex[index]].get();
  }
  TSize Size() const { return FSize; }
  // No range check: X and Y must lie inside Size().
  int Code(int X, int Y) const { return FCodes[Y * FSize.cx + X]; }

private:
  void Measure();
  void BuildPattern();
  TColor CodeColor(int Code, TcxLookAndFeelKind Kind, TcxPainterButtonState State, bool Checked, bool HWE,
                   bool AH) const;
  void Build();

  std::unique_ptr<TcxSystemPaletteChangedNotifier> FNotifier;
  TSize FSize{13, 13};
  // Both rectangles leave out their right and bottom edges, as FillRect and RoundRect expect.
  TRect FMask, FDot;
  std::vector<int> FCodes;
  std::vector<std::unique_ptr<TBitmap>> FImages;
  // Maps a slot number to a position in FImages; valid once Build has run, which the constructor
  // sees to.
  int FIndex[128] = {};
};

// Made at the first use, so that it goes before the window services its notifier relies on.
TRadioImages& RadioImages() {
  static TRadioImages images;
  return images;
}

// Finds the size and place of the platform's radio button by letting it draw one and reading the
// pixels back. The first drawing gives the bounds of the shape, the second, checked one gives the
// bounds of the dot.
void TRadioImages::Measure() {
  FSize = TcxCustomLookAndFeelPainter::Instance()->CheckBoxExtent();
  TBitmap b;
  b.SetSize(FSize.cx, FSize.cy);
  TCanvas* c = b.Canvas();
  const TRect all{0, 0, FSize.cx, FSize.cy};
  c->Brush()->SetColor(clBlack);
  c->FillRect(all);
  TRect r = all;
  DrawFrameControl(c->Handle(), r, DFC_BUTTON, DFCS_BUTTONRADIOMASK | DFCS_FLAT);
  // Starts inside out, so that the first black pixel sets all four edges. If there is none, Right
  // is still -1 and the whole bitmap is taken instead.
  FMask = {FSize.cx, FSize.cy, -1, -1};
  for (int y = 0; y < FSize.cy; ++y)
    for (int x = 0; x < FSize.cx; ++x)
      if (ColorToRGB(c->Pixels(x, y)) == 0) {
        FMask.Left = std::min(FMask.Left, x);
        FMask.Top = std::min(FMask.Top, y);
        FMask.Right = std::max(FMask.Right, x + 1);
        FMask.Bottom = std::max(FMask.Bottom, y + 1);
      }
  if (FMask.Right < 0) FMask = all;
  c->FillRect(all);
  r = all;
  DrawFrameControl(c->Handle(), r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_FLAT | DFCS_CHECKED);
  const COLORREF ink = ColorToRGB(clWindowText);
  // The search for the dot starts in the middle of the shape and moves out along one row and one
  // column while the pixels have the text colour.
  const int cx = (FMask.Left + FMask.Right) / 2, cy = (FMask.Top + FMask.Bottom) / 2;
  auto is = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < FSize.cx && y < FSize.cy && ColorToRGB(c->Pixels(x, y)) == ink;
  };
  // If no neighbour has that colour, the dot stays a single pixel. Ink from x = 5 to 8 with cx = 6
  // gives a left edge of 5 and, after the + 1 below, a right edge of 9.
  int l = cx, t = cy, rr = cx, bb = cy;
  while (is(l - 1, cy)) --l;
  while (is(rr + 1, cy)) ++rr;
  while (is(cx, t - 1)) --t;
  while (is(cx, bb + 1)) ++bb;
  FDot = {l, t, rr + 1, bb + 1};
}

// Builds the code of each pixel in layers: outline, body, inner ring, dot. Each layer reads the
// codes left by the ones before, so their order cannot be changed. Needs the rectangles from
// Measure.
void TRadioImages::BuildPattern() {
  const int w = FSize.cx, h = FSize.cy;
  FCodes.assign(std::size_t(w * h), 0);
  auto code = [&](int x, int y) -> int& { return FCodes[std::size_t(y * w + x)]; };
  // The diagonal runs from bottom left to top right; cross-multiplying avoids fractions for a size
  // that is not square. At 13 x 13 the test comes down to x + y > 12. Pixels exactly on the
  // diagonal are not below it, so in the outline they get code 1.
  auto below = [&](int x, int y) { return (h - 1) * (w - x - 1) < y * (w - 1); };
  auto onDiagonal = [&](int x, int y) { return (h - 1) * (w - x - 1) == y * (w - 1); };
  TBitmap b;
  b.SetSize(w, h);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, w, h});
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  const int mw = FMask.Right - FMask.Left, mh = FMask.Bottom - FMask.Top;
  // Corner ellipses nearly as large as the shape turn the rounded rectangle into a circle. The
  // clear brush leaves its inside white, so only the outline reads back as black.
  c->RoundRect(FMask.Left, FMask.Top, FMask.Right, FMask.Bottom, mw - 1, mh - 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ColorToRGB(c->Pixels(x, y)) == 0) code(x, y) = below(x, y) ? 2 : 1;
  // The body: each row between outline pixels, from the centre outwards.
  const int cx = (FMask.Left + FMask.Right) / 2;
  for (int y = FMask.Top + 1; y < FMask.Bottom - 1; ++y) {
    // At this row the middle column is already outline, so there is no body to fill from the
    // centre.
    if (code(cx, y) != 0) continue;
    // Runs outwards until it meets the outline, so the fill relies on the outline being closed;
    // otherwise it would go on to the edge of the bitmap.
    for (int x = cx; x >= 0 && code(x, y) == 0; --x) code(x, y) = 5;
    for (int x = cx + 1; x < w && code(x, y) == 0; ++x) code(x, y) = 5;
  }
  // The inner ring: body pixels that end a row or column run, and the whole first and last
  // body rows and columns.
  std::vector<int> ring(FCodes.size(), 0);
  int firstRow = h, lastRow = -1, firstCol = w, lastCol = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (code(x, y) == 5) {
        firstRow = std::min(firstRow, y);
        lastRow = std::max(lastRow, y);
        firstCol = std::min(firstCol, x);
        lastCol = std::max(lastCol, x);
        // A body pixel with a neighbour above, below, left or right that is not body lies on the
        // rim. The marks go into a separate list, since recoding at once would make the next pixel
        // look like a rim pixel too and spread the ring inwards.
        const bool endsRun = x == 0 || code(x - 1, y) != 5 || x == w - 1 || code(x + 1, y) != 5 || y == 0 ||
                             code(x, y - 1) != 5 || y == h - 1 || code(x, y + 1) != 5;
        if (endsRun) ring[std::size_t(y * w + x)] = 1;
      }
  // Now that the rim is known, its pixels become 3 above the diagonal and 4 below it. Those on the
  // diagonal itself go to 4 right of the centre and to 3 otherwise.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (code(x, y) == 5 && (ring[std::size_t(y * w + x)] || y == firstRow || y == lastRow || x == firstCol ||
                              x == lastCol))
        code(x, y) = onDiagonal(x, y) ? (x > cx ? 4 : 3) : below(x, y) ? 4 : 3;
  // The dot, drawn the same way at its measured place.
  c->Brush()->SetStyle(bsSolid);
  // The brush colour is still white, so this wipes the outline from the bitmap before the dot is
  // drawn; the codes already hold all that is needed from it.
  c->FillRect(TRect{0, 0, w, h});
  c->Brush()->SetColor(clBlack);
  c->RoundRect(FDot.Left, FDot.Top, FDot.Right, FDot.Bottom, FDot.Right - FDot.Left - 1, FDot.Bottom - FDot.Top - 1);
  // The test for a non-zero code keeps the dot inside the shape: a pixel outside stays 0 and
  // transparent even if the drawn dot covers it.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ColorToRGB(c->Pixels(x, y)) == 0 && code(x, y) != 0) code(x, y) = 6;
}

// Code must be 1 to 6. For 0 the tables below would be read before their first entry, so Build
// handles that code itself.
TColor TRadioImages::CodeColor(int Code, TcxLookAndFeelKind Kind, TcxPainterButtonState State, bool Checked,
                               bool HWE, bool AH) const {
  // The body colour is worked out first because the dot of an unchecked button uses it too, as
  // does the inner ring of the kinds that show no ring.
  TColor body;
  if (Kind == lfOffice11)
    body = State == pbsNormal ? clWindow : TcxOffice11LookAndFeelPainter::Instance()->ButtonFaceColor(State);
  else if (State == pbsDisabled)
    body = clBtnFace;
  else if (Kind == lfUltraFlat)
    body = State == pbsHot ? HotTrackBlendColor() : State == pbsPressed ? PressedBlendColor() : clWindow;
  else
    body = State == pbsPressed ? clBtnFace : clWindow;
  switch (Code) {
    case 5: return body;
    case 6:
      if (Checked && State == pbsDisabled) return Kind == lfOffice11 ? Office11Color31 : clBtnShadow;
      // An unchecked button has the same pattern with its dot in the body colour, so the dot
      // cannot be seen.
      return Checked ? clWindowText : body;
    default: break;
  }
  const bool hotOrPressed = State == pbsHot || State == pbsPressed;
  switch (Kind) {
    case lfFlat: {
      static const TColor k[4] = {clBtnShadow, clBtnHighlight, cl3DLight, cl3DLight};
      return k[Code - 1];
    }
    case lfStandard: {
      static const TColor k[4] = {clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight};
      return k[Code - 1];
    }
    case lfUltraFlat:
      // This kind has no inner ring: codes 3 and 4 blend into the body, and codes 1 and 2 share
      // one colour, which gives a flat outline.
      if (Code >= 3) return body;
      // AH applies even to a disabled button, while HWE leaves a disabled one in the shadow
      // colour. In the Office 11 kind below, disabled is tested first and overrides both.
      return AH || hotOrPressed || (HWE && State != pbsDisabled) ? clHighlight : clBtnShadow;
    default:
      if (Code >= 3) return body;
      if (State == pbsDisabled) return Office11Color31;
      return AH || HWE || hotOrPressed ? Office11Color21 : clBtnText;
  }
}

// Measures, sets the pattern, then draws an image for each combination, 128 in all. The old images
// are deleted, so a pointer from Image() must not be kept across a palette change.
void TRadioImages::Build() {
  Measure();
  BuildPattern();
  FImages.clear();
  for (int ah = 0; ah <= 1; ++ah)
    for (int hwe = 0; hwe <= 1; ++hwe)
      for (int kind = 0; kind <= 3; ++kind)
        for (int checked = 0; checked <= 1; ++checked)
          for (int state = pbsNormal; state <= pbsDisabled; ++state) {
            auto image = std::make_unique<TBitmap>();
            image->SetSize(FSize.cx, FSize.cy);
            for (int y = 0; y < FSize.cy; ++y) {
              // Each pixel takes four bytes in the order blue, green, red, alpha; the writes below
              // and the reads in PaintRadioButton depend on that layout.
              Byte* row = image->ScanLine(y);
              for (int x = 0; x < FSize.cx; ++x) {
                const int code = Code(x, y);
                // Outside the shape the alpha byte stays 0: the drawing skips those pixels.
                if (code == 0) {
                  std::memset(row + x * 4, 0, 4);
                  continue;
                }
                const COLORREF c = ColorToRGB(CodeColor(code, TcxLookAndFeelKind(kind), TcxPainterButtonState(state),
                                                        checked, hwe, ah));
                row[x * 4] = GetBValue(c);
                row[x * 4 + 1] = GetGValue(c);
                row[x * 4 + 2] = GetRValue(c);
                row[x * 4 + 3] = 0xFF;
              }
            }
            // The position is taken before the push, while the size still equals the index the new
            // image will get.
            FIndex[state + 8 * kind + 32 * hwe + 64 * ah + 4 * checked - 1] = int(FImages.size());
            FImages.push_back(std::move(image));
          }
}

}  // namespace

// Makes the images at the first call if need be. X and Y must lie within the size that
// RadioButtonExtent returns.
int RadioPatternCode(int X, int Y) { return RadioImages().Code(X, Y); }

void TcxCustomLookAndFeelPainter::PaintRadioButton(TcxCanvas* C, int X, int Y, TcxPainterButtonState State,
                                                   bool Checked, bool AlwaysHighlight, TColor Background,
                                                   bool HighlightWhenEnabled) const {
  // The default button state has no image of its own: it looks like the normal one.
  if (State == pbsDefault) State = pbsNormal;
  const TRadioImages& images = RadioImages();
  const TBitmap* image =
      images.Image(StyleToKind(PainterStyle()), State, Checked, HighlightWhenEnabled, AlwaysHighlight);
  const TSize size = images.Size();
  // With clcxDefault the area is not cleared, and what was there before shows around the round
  // shape.
  if (Background != clcxDefault) {
    C->UseBrushColor(Background);
    C->FillArea(TRect{X, Y, X + size.cx, Y + size.cy});
  }
  // The cast is there because ScanLine is called on a non-const bitmap; the rows are only read,
  // and the shared image stays unchanged.
  TBitmap* source = const_cast<TBitmap*>(image);
  for (int y = 0; y < size.cy; ++y) {
    const Byte* row = source->ScanLine(y);
    // A pixel with alpha 0 is left alone, so the corners keep the background. The bytes are stored
    // blue first, which is why red is read from offset 2.
    for (int x = 0; x < size.cx; ++x)
      if (row[x * 4 + 3]) C->SetPixel(X + x, Y + y, TColor(RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4])));
  }
}

TSize TcxCustomLookAndFeelPainter::RadioButtonExtent() const { return RadioImages().Size(); }
