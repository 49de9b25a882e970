// The canvas wrapper on real bitmaps probed by pixel: tiled and bordered fills, frames,
// aligned and disabled text, measuring, clip arithmetic, bitmap turns and the colour helpers.
#include "CanvasProbe.h"

#include "editors/cxGraphics.h"
#include "gui/WinGDI.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A tile whose every pixel tells its position.
COLORREF TilePixel(int x, int y) { return RGB(x * 16, y * 16, 77); }

// Red and green step by 16 up to 240, so no channel overflows and no two of the 256 pixels match:
// a fill shifted by a single pixel shows up. The constant blue of 77 keeps every tile pixel apart
// from the plain white or black expected outside.
std::unique_ptr<TBitmap> MakeTile() {
  auto tile = std::make_unique<TBitmap>();
  tile->SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tile->Canvas()->SetPixels(x, y, TColor(TilePixel(x, y)));
  return tile;
}

// The % operator takes the sign of the dividend, so negative coordinates need the second step: -21
// % 16 is -5, plus 16 is 11. The divisor must be positive.
int FloorMod(int a, int b) { return ((a % b) + b) % b; }

// Tests draw through Cx, which wraps the probe's own canvas, and then read the pixels back. Brush,
// font, copy mode, clip and window origin are shared between the two, so a change made through C()
// or DC() also governs what Cx draws.
class CxCanvas : public CanvasProbe {
protected:
  void SetUp() override {
    // The base goes first, since the white fill and the wrapper below use its bitmap and canvas.
    CanvasProbe::SetUp();
    Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
    Cx = std::make_unique<TcxCanvas>(C());
  }
  // Every pixel: the tile inside Area (logical coordinates shifted by Shift), white outside.
  void ExpectTiled(const TRect& Area, TPoint Shift = {0, 0}, COLORREF Outside = 0xFFFFFF) {
    int wrong = 0;
    for (int y = 0; y < Bmp.Height(); ++y)
      for (int x = 0; x < Bmp.Width(); ++x) {
        // Turns a bitmap pixel back into logical coordinates. With a shift of 30, 20 the pixel 9,
        // 7 is logical -21, -13 and must show tile pixel 11, 3.
        const int lx = x - Shift.X, ly = y - Shift.Y;
        const bool inside = lx >= Area.Left && lx < Area.Right && ly >= Area.Top && ly < Area.Bottom;
        const COLORREF want = inside ? TilePixel(FloorMod(lx, 16), FloorMod(ly, 16)) : Outside;
        // The count rises on every mismatch, but only the first five are reported, so a wholly
        // wrong picture does not flood the log.
        if (Px(x, y) != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
  std::unique_ptr<TcxCanvas> Cx;
};

// The tile grid hangs on logical 0, 0 and not on the corner of the rectangle: the fill starting at
// 20, 5 must begin with tile pixel 4, 5. The first area cuts cells at its edges, the second holds
// exactly two by two whole ones.
TEST_F(CxCanvas, FillAreaTilesFromTheCanvasOrigin) {
  auto tile = MakeTile();
  Cx->FillArea(Rect(20, 5, 40, 33), tile.get());
  ExpectTiled(Rect(20, 5, 40, 33));
  Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
  Cx->FillArea(Rect(0, 0, 32, 32), tile.get());
  ExpectTiled(Rect(0, 0, 32, 32));
  // Negative logical coordinates are tiled too (the grid runs on past the origin).
  Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
  // Logical -30, -20 now falls on bitmap pixel 0, 0, so the area, which crosses zero on both axes,
  // lands at 9, 7 to 39, 27.
  SetWindowOrgEx(DC(), -30, -20, nullptr);
  Cx->FillArea(Rect(-21, -13, 9, 7), tile.get());
  // The origin goes back before the check, so that what follows works in plain bitmap coordinates
  // again.
  SetWindowOrgEx(DC(), 0, 0, nullptr);
  ExpectTiled(Rect(-21, -13, 9, 7), TPoint{30, 20});
  // Under another copy mode the cells are copied one by one with it: inverting onto black
  // shows the tile again.
  Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clBlack);
  // This mode combines source and destination by exclusive or. Over black, which is zero, the
  // result is the source itself, so the usual tile check still applies, with black instead of
  // white outside.
  C()->SetCopyMode(cmSrcInvert);
  SetWindowOrgEx(DC(), -30, -20, nullptr);
  Cx->FillArea(Rect(-21, -13, 9, 7), tile.get());
  SetWindowOrgEx(DC(), 0, 0, nullptr);
  C()->SetCopyMode(cmSrcCopy);
  ExpectTiled(Rect(-21, -13, 9, 7), TPoint{30, 20}, 0);
}

TEST_F(CxCanvas, FillAreaEmptyPlainAndExcluding) {
  C()->Brush()->SetColor(clRed);
  Cx->FillArea(Rect(10, 10, 10, 30));  // empty: nothing, not even the exclusion
  // With no bitmap the brush colour fills the area, and the last argument then takes the area out
  // of the canvas clip, where it stays for later drawing.
  Cx->FillArea(Rect(5, 5, 15, 15), nullptr, true);
  EXPECT_EQ(Ink().Box, Rect(5, 5, 15, 15));
  C()->Brush()->SetColor(clBlue);
  C()->FillRect(Rect(0, 0, 120, 80));  // the excluded area stays red
  EXPECT_EQ(Px(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(Px(20, 10), RGB(0, 0, 255));
  // This pixel lies at the lower end of the empty rectangle and takes the blue fill like the rest.
  EXPECT_EQ(Px(10, 30), RGB(0, 0, 255));
}

TEST_F(CxCanvas, BorderStripsStayInsideAndShadedFramesDoNotClamp) {
  // Strips of 50 are deeper than the 20 by 10 rectangle, so each one has to be cut to it. The box
  // shows that nothing spills over, and the count of 200 that no pixel inside is missed.
  Cx->DrawBorderStrips(Rect(5, 5, 25, 15), clRed, 50, cxBordersAll);
  EXPECT_EQ(Ink().Box, Rect(5, 5, 25, 15));
  EXPECT_EQ(Ink().Count, 20 * 10);
  // clDefault keeps the brush colour; only the chosen sides are painted.
  Fill(Rect(0, 0, 120, 80), clWhite);
  C()->Brush()->SetColor(clLime);
  // The left strip takes columns 30 and 31, the bottom one rows 48 and 49. The two white checks
  // sit where right and top strips would have been.
  Cx->DrawBorderStrips(Rect(30, 30, 50, 50), clDefault, 2, {bLeft, bBottom});
  EXPECT_EQ(Px(30, 30), RGB(0, 255, 0));
  EXPECT_EQ(Px(45, 49), RGB(0, 255, 0));
  EXPECT_EQ(Px(49, 35), 0xFFFFFFu);
  EXPECT_EQ(Px(35, 30), 0xFFFFFFu);

  Fill(Rect(0, 0, 120, 80), clWhite);
  // With a width of 15 the left strip spans 10 to 25 and the right one 5 to 20, so at x 22 only
  // the left one paints.
  Cx->DrawShadedFrame(Rect(10, 10, 20, 20), clBlue, clRed, cxBordersAll, 15);
  EXPECT_EQ(Px(22, 15), RGB(0, 0, 255));  // the left strip runs past the right edge
  EXPECT_EQ(Px(7, 15), RGB(255, 0, 0));   // the right strip starts left of the rectangle
  EXPECT_EQ(Px(12, 7), RGB(255, 0, 0));   // the bottom strip reaches above it, drawn last
  // The top strip starts at 10 and is 15 deep, so it ends before row 25 and row 26 stays white.
  EXPECT_EQ(Px(12, 26), 0xFFFFFFu);
}

TEST_F(CxCanvas, FillAreaWithBordersAndEdgeRings) {
  TcxViewParams params;
  params.Color = clYellow;
  // The two border pixels come off the left and top only, so the yellow starts at 12, 12 and runs
  // to the far corner at 29, 29, where no border is asked for.
  Cx->FillAreaWithBorders(Rect(10, 10, 30, 30), params, {bLeft, bTop}, clRed, 2);
  EXPECT_EQ(Px(10, 20), RGB(255, 0, 0));
  EXPECT_EQ(Px(11, 20), RGB(255, 0, 0));
  EXPECT_EQ(Px(20, 11), RGB(255, 0, 0));
  EXPECT_EQ(Px(12, 12), RGB(255, 255, 0));
  EXPECT_EQ(Px(29, 29), RGB(255, 255, 0));
  EXPECT_EQ(Ink().Box, Rect(10, 10, 30, 30));

  // Each row names the system colours expected on the left and top sides and on the right and
  // bottom sides for one pair of flags.
  const struct {
    bool Sunken, Outer;
    int LeftTop, RightBottom;
  } rings[] = {
      {true, true, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
      {true, false, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {false, true, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
      {false, false, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
  };
  for (const auto& r : rings) {
    // Red is the ground here because the highlight colour may itself be white, and an undrawn side
    // would then pass on a white one.
    Fill(Rect(0, 0, 120, 80), clRed);
    Cx->DrawEdge3D(Rect(40, 40, 50, 50), r.Sunken, r.Outer);
    // The sides are probed at their middles, away from the corners where two colours meet.
    EXPECT_EQ(Px(40, 45), Sys(r.LeftTop)) << r.Sunken << r.Outer;
    EXPECT_EQ(Px(45, 40), Sys(r.LeftTop)) << r.Sunken << r.Outer;
    EXPECT_EQ(Px(49, 45), Sys(r.RightBottom)) << r.Sunken << r.Outer;
    EXPECT_EQ(Px(45, 49), Sys(r.RightBottom)) << r.Sunken << r.Outer;
    EXPECT_EQ(Px(45, 45), RGB(255, 0, 0));
  }
}

TEST_F(CxCanvas, InvertAreaInvertsInsideAndPutsTheCopyModeBack) {
  Fill(Rect(0, 0, 120, 80), TColor(RGB(10, 20, 30)));
  // Each channel becomes 255 minus itself, so 10, 20, 30 turns into 245, 235, 225. The pixel at
  // 10, 10 is already outside, as right and bottom edges are exclusive.
  Cx->InvertArea(Rect(5, 5, 10, 10));
  EXPECT_EQ(Px(5, 5), RGB(245, 235, 225));
  EXPECT_EQ(Px(10, 10), RGB(10, 20, 30));
  EXPECT_EQ(C()->CopyMode(), cmSrcCopy);
}

TEST_F(CxCanvas, SingleLineTextIsClippedOnlyWhenItDoesNotFit) {
  C()->Font()->SetColor(clBlack);
  // A solid brush would paint the box behind the letters, and that box would count as ink.
  C()->Brush()->SetStyle(bsClear);
  const int w = Cx->TextWidthOf("WWWW"), h = Cx->TextHeightOf("WWWW");
  // Guarantees that half the width, used for the narrow rectangle below, still leaves room for
  // some ink.
  ASSERT_GT(w, 8);
  // Fits: right-aligned, all of it drawn.
  Cx->OutputText("WWWW", Rect(10, 10, 10 + w + 20, 10 + h), txSingleLine | txAlignRight);
  TInk fit = Ink();
  EXPECT_GT(fit.Count, 0);
  EXPECT_LE(fit.Box.Right, 10 + w + 20);
  // With 20 spare pixels the right-aligned text starts near 30; the bound of 28 leaves two pixels
  // for glyphs that overhang their cell.
  EXPECT_GE(fit.Box.Left, 10 + 18);
  // Does not fit: nothing outside the rectangle, but the part inside is drawn.
  Fill(Rect(0, 0, 120, 80), clWhite);
  const TRect narrow = Rect(10, 40, 10 + w / 2, 40 + h);
  Cx->OutputText("WWWW", narrow, txSingleLine);
  TInk cut = Ink();
  EXPECT_GT(cut.Count, 0);
  EXPECT_GE(cut.Box.Left, narrow.Left);
  EXPECT_LE(cut.Box.Right, narrow.Right);
  // Fewer inked pixels than the full text proves that it was really cut, not squeezed in or moved.
  EXPECT_LT(cut.Count, fit.Count);
  // Empty text: nothing at all.
  Fill(Rect(0, 0, 120, 80), clWhite);
  Cx->OutputText("", Rect(0, 0, 100, 50), txSingleLine);
  EXPECT_EQ(Ink().Count, 0);
}

TEST_F(CxCanvas, DisabledTextIsEmbossedAndStateRestored) {
  const COLORREF back = RGB(200, 100, 100);
  C()->Font()->SetSize(20);
  C()->Font()->SetStyle({fsBold});
  // What the embossed look is: the text in clBtnHighlight one pixel right and down, then in
  // clBtnShadow over it, with no background painted.
  TBitmap expected;
  expected.SetSize(120, 80);
  TCanvas* e = expected.Canvas();
  e->Brush()->SetColor(TColor(back));
  e->FillRect(Rect(0, 0, 120, 80));
  // The reference must use the very same font, since the comparison below is pixel for pixel.
  e->Font()->Assign(C()->Font());
  // Without the clear style the second TextOut would paint its background over the highlight
  // already drawn.
  e->Brush()->SetStyle(bsClear);
  e->Font()->SetColor(clBtnHighlight);
  e->TextOut(11, 11, "Hg");
  e->Font()->SetColor(clBtnShadow);
  e->TextOut(10, 10, "Hg");

  // The same picture is expected with and without the single-line flag.
  for (TcxTextFlags flags : {TcxTextFlags(txSingleLine), TcxTextFlags(txAlignLeft)}) {
    Fill(Rect(0, 0, 120, 80), TColor(back));
    // Red text and a solid brush differ from what embossing needs, so the state checks at the end
    // of the loop would notice either being left changed.
    C()->Font()->SetColor(clRed);
    C()->Brush()->SetColor(TColor(back));
    C()->Brush()->SetStyle(bsSolid);
    Cx->OutputText("Hg", Rect(10, 10, 110, 70), flags, false);
    int differ = 0, light = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) {
        // A scan line holds four bytes to a pixel in the order blue, green, red, so the red value
        // is p[2].
        const Byte* p = expected.ScanLine(y) + x * 4;
        if (Px(x, y) != RGB(p[2], p[1], p[0])) ++differ;
        if (Px(x, y) == Sys(COLOR_BTNHIGHLIGHT)) ++light;
      }
    EXPECT_EQ(differ, 0) << flags;
    EXPECT_GT(light, 0) << flags;  // the highlight shows below and right of the strokes
    EXPECT_EQ(C()->Font()->Color(), clRed);
    EXPECT_EQ(C()->Brush()->Style(), bsSolid);
  }
}

TEST_F(CxCanvas, MeasuringText) {
  TRect zero = Rect(10, 10, 10, 10), one = Rect(10, 10, 11, 10);
  Cx->MeasureTextRect("Hello", zero, txWordBreak);
  Cx->MeasureTextRect("Hello", one, txWordBreak);
  // A rectangle of no width is measured as if it were one pixel wide.
  EXPECT_EQ(zero, one);
  EXPECT_GT(zero.Height(), Cx->TextHeightOf("H"));  // broken into several lines
  TRect empty = Rect(10, 10, 10, 10);
  Cx->MeasureTextRect("", empty, 0);
  EXPECT_EQ(empty.Right, 10);
  // The alignment point stays: right-aligned text keeps its right edge, centred its middle.
  TRect right = Rect(0, 0, 100, 20);
  Cx->MeasureTextRect("ab", right, txSingleLine | txAlignRight);
  EXPECT_EQ(right.Right, 100);
  EXPECT_EQ(right.Width(), Cx->TextWidthOf("ab"));
  TRect centred = Rect(0, 0, 100, 40);
  Cx->MeasureTextRect("ab", centred, txSingleLine | txAlignHCenter | txAlignVCenter);
  // Both offsets are halved as whole numbers: spare space of 85 gives 42.
  EXPECT_EQ(centred.Left, (100 - Cx->TextWidthOf("ab")) / 2);
  EXPECT_EQ(centred.Top, (40 - Cx->TextHeightOf("ab")) / 2);

  TFont big;
  big.SetSize(20);
  const int small = Cx->TextHeightOf("Qq");
  // The font is passed in and never set on the canvas; the height it is compared with comes from
  // the canvas's own font.
  EXPECT_GT(Cx->FontLineHeight(&big), small);
  // Bottom placement of two lines: the text ends at the bottom.
  TRect r = Rect(0, 0, 200, 100);
  Cx->PlaceTextVertically(r, "a\nb", TcxCanvas::vpBottom, false, false, true, false);
  // Only the top moves, by the height left over: with lines of 13 pixels it becomes 74.
  EXPECT_EQ(r.Top, 100 - 2 * Cx->TextHeightOf("a"));
}

TEST_F(CxCanvas, ClipRegionsReadAsTheBigRectangleAndCombine) {
  // The region read is a new object owned by the caller, hence the smart pointer. With no clip set
  // it stands for 0 to 30000 both ways.
  std::unique_ptr<TcxRegion> none(Cx->ReadClipRegion());
  EXPECT_EQ(none->BoundsRect(), Rect(0, 0, 30000, 30000));
  // Without a third argument the call takes over the region, so it must not be freed here. The
  // hole is cut from the big rectangle and leaves its bounds as they were.
  Cx->ApplyClipRegion(new TcxRegion(10, 10, 20, 20), rcmDifference);
  std::unique_ptr<TcxRegion> clip(Cx->ReadClipRegion());
  EXPECT_EQ(clip->BoundsRect(), Rect(0, 0, 30000, 30000));
  EXPECT_TRUE(clip->Contains(5, 5));
  EXPECT_TRUE(clip->Contains(29999, 29999));
  EXPECT_FALSE(clip->Contains(15, 15));
  Fill(Rect(0, 0, 120, 80), clRed);
  EXPECT_EQ(Px(15, 15), 0xFFFFFFu);
  EXPECT_EQ(Px(25, 15), RGB(255, 0, 0));
  // A region kept by the caller comes back in its own coordinates.
  SetWindowOrgEx(DC(), 5, 0, nullptr);
  TcxRegion kept(0, 0, 50, 50);
  Cx->ApplyClipRegion(&kept, rcmReplace, false);
  EXPECT_EQ(kept.BoundsRect(), Rect(0, 0, 50, 50));
  Cx->IntersectClipArea(Rect(0, 0, 20, 50));
  Cx->ExcludeClipArea(Rect(0, 0, 10, 10));
  std::unique_ptr<TcxRegion> now(Cx->ReadClipRegion());
  // The excluded corner leaves an L shape that still touches all four edges, so the bounds do not
  // shrink.
  EXPECT_EQ(now->BoundsRect(), Rect(0, 0, 20, 50));
  EXPECT_FALSE(now->Contains(5, 5));
  // Passing false gives device coordinates: logical 0 to 20 becomes -5 to 15.
  std::unique_ptr<TcxRegion> device(Cx->ReadClipRegion(false));
  EXPECT_EQ(device->BoundsRect(), Rect(-5, 0, 15, 50));
  SelectClipRgn(DC(), nullptr);
  SetWindowOrgEx(DC(), 0, 0, nullptr);
}

TEST_F(CxCanvas, TurnBitmapMovesCornersAndResizes) {
  // A 3 x 2 bitmap: top row 1 2 3, bottom row 4 5 6.
  auto make = [] {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(3, 2);
    // The red channel carries the cell's number; i = 4 goes to column 1, row 1 and holds 5.
    for (int i = 0; i < 6; ++i) b->Canvas()->SetPixels(i % 3, i / 3, TColor(RGB(i + 1, 0, 0)));
    return b;
  };
  auto at = [](TBitmap& b, int x, int y) { return int(GetRValue(COLORREF(b.Canvas()->Pixels(x, y)))); };
  // The flip comes after the turn and swaps top and bottom. A left turn gives rows 3 6, 2 5, 1 4;
  // flipped they read 1 4, 2 5, 3 6, hence the corners 1, 4 and 3.
  const struct {
    TcxBitmapTurn Turn;
    bool Flip;
    int Width, Height;
    int TopLeft, TopRight, BottomLeft;
  } cases[] = {
      {btLeft90, false, 2, 3, 3, 6, 1},  {btRight90, false, 2, 3, 4, 1, 6}, {btHalf, false, 3, 2, 6, 4, 3},
      {TcxBitmapTurn::btNone, true, 3, 2, 4, 6, 1},     {btLeft90, true, 2, 3, 1, 4, 3},   {btRight90, true, 2, 3, 6, 3, 4},
      {btHalf, true, 3, 2, 3, 1, 6},     {TcxBitmapTurn::btNone, false, 3, 2, 1, 3, 4},
  };
  for (const auto& c : cases) {
    auto b = make();
    Cx->TurnBitmap(b.get(), c.Turn, c.Flip);
    // The sizes are asserted because the corner lookups below index by them.
    ASSERT_EQ(b->Width(), c.Width) << c.Turn << c.Flip;
    ASSERT_EQ(b->Height(), c.Height) << c.Turn << c.Flip;
    EXPECT_EQ(at(*b, 0, 0), c.TopLeft) << c.Turn << c.Flip;
    EXPECT_EQ(at(*b, c.Width - 1, 0), c.TopRight) << c.Turn << c.Flip;
    EXPECT_EQ(at(*b, 0, c.Height - 1), c.BottomLeft) << c.Turn << c.Flip;
  }
}

TEST_F(CxCanvas, FocusMarkerAndScreenCanvasMeasure) {
  Cx->DrawFocusMarker(Rect(10, 10, 30, 20));
  EXPECT_EQ(C()->Brush()->Color(), TColor(0xFFFFFF));
  EXPECT_EQ(C()->Font()->Color(), clBlack);
  EXPECT_GT(Ink().Count, 0);
  // The marker reaches all four edges of the rectangle and never crosses them.
  EXPECT_EQ(Ink().Box, Rect(10, 10, 30, 20));
  TcxScreenCanvas screen;
  EXPECT_EQ(screen.TextWidthOf("abc"), Cx->TextWidthOf("abc"));
  EXPECT_GT(screen.TextHeightOf("abc"), 0);
}

TEST(CxGraphicsHelpers, TextFlagsTable) {
  // Left and top add nothing since DT_LEFT and DT_TOP are zero. The prefix bit is on unless
  // txShowPrefix is given, and txNoCharBreak matters only together with txWordBreak, where it
  // drops DT_EDITCONTROL.
  const struct {
    TcxTextFlags Flags;
    UINT Format;
  } cases[] = {
      {0, DT_NOPREFIX},
      {txAlignLeft | txAlignTop, DT_NOPREFIX},
      {txAlignRight | txAlignBottom, DT_NOPREFIX | DT_RIGHT | DT_BOTTOM},
      {txAlignHCenter | txAlignVCenter | txSingleLine, DT_NOPREFIX | DT_CENTER | DT_VCENTER | DT_SINGLELINE},
      {txNoClip | txExpandTabs | txCalcRect, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS | DT_CALCRECT},
      {txShowPrefix, 0},
      {txWordBreak, DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL},
      {txWordBreak | txNoCharBreak, DT_NOPREFIX | DT_WORDBREAK},
      {txNoCharBreak, DT_NOPREFIX},
      {txEndEllipsis | txPathEllipsis, DT_NOPREFIX | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFlagsToDrawTextFlags(c.Flags), c.Format) << std::hex << c.Flags;
}

TEST(CxGraphicsHelpers, SystemColourBlends) {
  EXPECT_EQ(COLORREF(PressedBlendColor()), RGB(136, 147, 177));
  EXPECT_EQ(COLORREF(HotTrackBlendColor()), RGB(183, 191, 212));
  // The weights are percentages. Sums beyond the channel range are held at 255, and negative ones
  // at 0.
  EXPECT_EQ(COLORREF(BlendSystemColors(100, 100, 100)), RGB(255, 255, 255));
  EXPECT_EQ(COLORREF(BlendSystemColors(-100, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(COLORREF(BlendSystemColors(100, 0, 0)), GetSysColor(COLOR_BTNFACE));
  // A white button face gives the highlight colour, whatever the weights.
  const COLORREF oldFace = GetSysColor(COLOR_BTNFACE);
  const int face = COLOR_BTNFACE;
  const COLORREF white = 0xFFFFFF;
  // The system colours are shared with other tests, so the old face is put back below. The checks
  // between are EXPECTs, which do not return early and skip that.
  SetSysColors(1, &face, &white);
  EXPECT_EQ(COLORREF(BlendSystemColors(14, 44, 40)), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(COLORREF(PressedBlendColor()), GetSysColor(COLOR_HIGHLIGHT));
  SetSysColors(1, &face, &oldFace);
  EXPECT_EQ(COLORREF(ScreenNearestColor(clBtnShadow)), GetSysColor(COLOR_BTNSHADOW));
}

TEST(CxGraphicsHelpers, MirroredCharsetsAndDeflate) {
  // For 177 even an empty text counts as mirrored, while for 178 the text itself decides.
  const struct {
    int Charset;
    const char* Text;
    bool Mirrored;
  } cases[] = {
      {134, "A...", false}, {134, "", false}, {136, "合同", false}, {0, "", false}, {1, "", false},
      {177, "", true},      {178, "مرحبا", true}, {178, "A", false}, {0, "合同", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMirroredTextCharset(c.Charset, c.Text), c.Mirrored) << c.Charset << c.Text;
  TRect r = Rect(10, 10, 50, 50);
  // The second rectangle holds four margins, not a position: the right edge goes from 50 to 47 and
  // the bottom from 50 to 46.
  DeflateRectBy(r, Rect(1, 2, 3, 4));
  EXPECT_EQ(r, Rect(11, 12, 47, 46));
}

}  // namespace
