// Drawing that reaches far beyond the surface: lines, wide lines and texts whose coordinates or
// sizes are far larger than any surface draw there what the part of them on the surface draws,
// whatever their length, and no coordinate, width or font size overflows on the way.
#include "CanvasProbe.h"

#include "core/Coord.h"
#include "core/SysUtils.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/GdiText.h"
#include "gui/Graphics.h"
#include "gui/WideLines.h"

namespace {

class CanvasReach : public CanvasProbe {
protected:
  // A multiple of the length of every dash pattern a pen has (one-pixel pens: 24 and 6;
  // three-pixel geometric pens: 18 and 6), so that a line starting this far out has its
  // pattern where a line starting at 0 has it; within the drawing range.
  static constexpr int Far = 360360 * 180;
  static_assert(Far < MaxCoord);

  void Line(TPoint a, TPoint b) {
    C()->MoveTo(a.X, a.Y);
    C()->LineTo(b.X, b.Y);
  }
  // The pixels after Draw on a white surface.
  template <class F> std::vector<COLORREF> Drawn(F Draw) {
    Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
    C()->Brush()->SetColor(clBlue);  // the gaps of an opaque dashed line are blue
    Draw();
    return Snapshot();
  }
};

TEST_F(CanvasReach, DashedLinesFromFarOutDrawTheirVisiblePartWithItsDashes) {
  const struct {
    const char* What;
    TPoint FarFrom, FarTo, NearFrom, NearTo;
  } cases[] = {
      {"rightwards", {-Far, 10}, {119, 10}, {0, 10}, {119, 10}},
      {"leftwards", {119, 20}, {-Far, 20}, {119, 20}, {-1, 20}},
      {"downwards", {30, -Far}, {30, 79}, {30, 0}, {30, 79}},
      {"diagonally", {-Far, -Far}, {79, 79}, {0, 0}, {79, 79}},
      {"past both ends", {-Far, 40}, {Far, 40}, {0, 40}, {200, 40}},
  };
  for (TPenStyle style : {psDash, psDot, psDashDot, psDashDotDot}) {
    C()->Pen()->SetStyle(style);
    for (const auto& c : cases) {
      SCOPED_TRACE(String(c.What) + " " + IntToStr(int(style)));
      const std::vector<COLORREF> near = Drawn([&] { Line(c.NearFrom, c.NearTo); });
      EXPECT_GT(Ink().Count, 40);
      EXPECT_EQ(Drawn([&] { Line(c.FarFrom, c.FarTo); }), near);
    }
  }
}

TEST_F(CanvasReach, WideDashedLinesCutToTheSurfaceKeepTheirDashes) {
  LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH, 3, brush);
  HGDIOBJ old = SelectObject(DC(), pen);
  // The near line ends within the pen's reach past the surface, so it is drawn whole.
  const std::vector<COLORREF> near = Drawn([&] { Line({0, 30}, {126, 30}); });
  EXPECT_GT(Ink().Count, 150);
  EXPECT_EQ(Drawn([&] { Line({-Far, 30}, {Far, 30}); }), near);
  SelectObject(DC(), old);
  DeleteObject(pen);
}

// Coordinates that a mapping makes larger than any int end at the edge of the drawing range:
// the line along the whole row is drawn, not one whose ends wrapped around.
TEST_F(CanvasReach, MappedCoordinatesBeyondTheRangeStopAtItsEdge) {
  SetMapMode(DC(), MM_ANISOTROPIC);
  SetWindowExtEx(DC(), 1, 1, nullptr);
  SetViewportExtEx(DC(), 2, 2, nullptr);
  Fill(Rect(0, 0, 60, 40), clWhite);
  C()->Pen()->SetStyle(psSolid);
  Line({-1500000000, 10}, {1500000000, 10});
  C()->Pen()->SetStyle(psDot);
  Line({-1500000000, 20}, {1500000000, 20});
  SetMapMode(DC(), MM_TEXT);
  int solid = 0, dotted = 0;
  for (int x = 0; x < Bmp.Width(); ++x) {
    solid += Px(x, 20) == Black;
    dotted += Px(x, 40) == Black;
  }
  EXPECT_EQ(solid, Bmp.Width());
  EXPECT_GT(dotted, Bmp.Width() / 3);
  EXPECT_LT(dotted, Bmp.Width());
}

// A line as wide as millions of pixels, drawn as one-pixel lines, draws the lines on the
// surface and no others.
TEST_F(CanvasReach, ShiftedLinesDrawOnlyThoseThatCanBeSeen) {
  C()->Pen()->SetStyle(psDash);
  const std::vector<COLORREF> visible = Drawn([&] {
    for (int k = -20; k < 100; ++k) Line({20 + k, 5}, {20 + k, 70});
  });
  EXPECT_EQ(Drawn([&] { ShiftedLines(C(), 20, 5, 20, 70, -100000000, 100000000, true); }), visible);
  const std::vector<COLORREF> rows = Drawn([&] {
    for (int k = 0; k < 70; ++k) Line({3, 10 + k}, {110, 10 + k});
  });
  EXPECT_EQ(Drawn([&] { ShiftedLines(C(), 3, 10, 110, 10, 0, 1 << 30, false); }), rows);
}

// A picture stretched over far more than the surface is scaled only where it shows: each
// part of the surface shows the source pixel whose share of the stretch covers it.
TEST_F(CanvasReach, APictureStretchedFarBeyondTheSurfaceShowsItsPartThere) {
  TBitmap quarters;
  quarters.SetSize(2, 2);
  const TColor colours[2][2] = {{clRed, clLime}, {clBlue, clYellow}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) quarters.Canvas()->SetPixels(x, y, colours[y][x]);
  const int m = 30000000;  // twice that is still within the drawing range
  const struct {
    TRect Where;
    TColor Shown;
  } cases[] = {
      {{-m, -m, m, m}, clYellow},        // the surface lies in the lower right quarter
      {{0, 0, 2 * m, 2 * m}, clRed},     // in the upper left one
      {{-2 * m + 60, 0, 60, 2 * m}, clLime},  // in the upper right one, up to x = 60
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where.Left);
    Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
    C()->StretchDraw(c.Where, &quarters);
    EXPECT_EQ(C()->Pixels(0, 0), c.Shown);
    EXPECT_EQ(C()->Pixels(59, 79), c.Shown);
  }
  EXPECT_EQ(C()->Pixels(60, 10), clWhite);  // right of the last stretch
}

TEST_F(CanvasReach, TextSizesAndExtentsStayWithinTheDrawingRange) {
  TSize size;
  C()->Font()->SetHeight(-2000000000);
  ASSERT_TRUE(GetTextExtentPoint32(DC(), "A", 1, &size));
  EXPECT_GT(size.cy, 1000);
  EXPECT_LE(size.cy, MaxCoord);
  C()->Font()->SetHeight(-12);
  SetTextCharacterExtra(DC(), 1 << 30);
  ASSERT_TRUE(GetTextExtentPoint32(DC(), "abcdef", 6, &size));
  EXPECT_EQ(size.cx, MaxCoord);
  SetTextCharacterExtra(DC(), 0);

  // A text far left of the surface draws nothing; one whose characters stand a billion pixels
  // apart draws its first character only.
  Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
  SetBkMode(DC(), TRANSPARENT);
  TextOut(DC(), -1000000000, 10, "WWWW");
  EXPECT_EQ(Ink().Count, 0);
  const int apart[] = {1000000000, 1000000000, 1000000000};
  ExtTextOut(DC(), 5, 10, 0, nullptr, "WWW", apart);
  TInk ink = Ink();
  EXPECT_GT(ink.Count, 0);
  EXPECT_LT(ink.Box.Right, 30);
}

}  // namespace
