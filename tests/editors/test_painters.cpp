// The painters probed by pixel on a TcxCanvas over a bitmap: geometry, buttons, scroll-bar
// parts, default colours, Office 2003 colours and the themed painter through a test theme.
#include "CanvasProbe.h"
#include "ThemeFixture.h"

#include "editors/cxCanvas.h"
#include "editors/cxLookAndFeelPainters.h"
#include "editors/dxOffice11.h"
#include "gui/GdiDraw.h"
#include "gui/Graphics.h"
#include "gui/SysResources.h"

#include <memory>

namespace {

// Draws single parts through the shared painter instances onto a bitmap and compares the pixels
// with system colours, blend functions, the Office 2003 scheme or the test theme's flat colours.
// Tests on Painter start from a white canvas, so that ink is what differs from white, and hold the
// Office 2003 scheme while they run. Tests on ThemedPainter work under the test theme with a
// bitmap and pixel reader of their own. A test that changes the theme after using it broadcasts
// WM_THEMECHANGED before it asks a painter again. Several tests draw twice and compare, which
// works only if both drawings start from the same ground.
const TcxCustomLookAndFeelPainter* Standard() { return TcxStandardLookAndFeelPainter::Instance(); }
const TcxCustomLookAndFeelPainter* Flat() { return TcxFlatLookAndFeelPainter::Instance(); }
const TcxCustomLookAndFeelPainter* UltraFlat() { return TcxUltraFlatLookAndFeelPainter::Instance(); }
const TcxCustomLookAndFeelPainter* Office11() { return TcxOffice11LookAndFeelPainter::Instance(); }
const TcxCustomLookAndFeelPainter* Themed() { return TcxWinXPLookAndFeelPainter::Instance(); }

class Painter : public CanvasProbe {
protected:
  void SetUp() override {
    // The base set-up comes first because the fill and the wrapper below use its bitmap and
    // canvas.
    CanvasProbe::SetUp();
    Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite);
    Cx = std::make_unique<TcxCanvas>(C());
    // The Office 2003 expand button is copied from a bitmap that exists only while the scheme is
    // held. TearDown gives back this one acquisition, which keeps the count balanced.
    AcquireOffice11Scheme();
  }
  void TearDown() override { ReleaseOffice11Scheme(); }
  // Call this between two drawings in one test; otherwise ink left by the first is counted with
  // the second.
  void Clear() { Fill(Rect(0, 0, Bmp.Width(), Bmp.Height()), clWhite); }
  // Thick strokes, so that some pixels carry the pure text colour.
  void BigFont() {
    // Set on the canvas that Cx wraps, so captions painted through Cx use it for the rest of the
    // test.
    C()->Font()->SetHeight(-20);
    C()->Font()->SetStyle(TFontStyles{fsBold});
  }
  // Ranks colours by the plain sum of their channels, from 0 to 765. Different colours can tie:
  // pure red and pure blue both give 255.
  static int Level(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }
  // Returns the pixel with the highest Level. The right and bottom edges are excluded, the first
  // of equals wins, and an empty area gives black.
  COLORREF Brightest(const TRect& Area) {
    COLORREF best = 0;
    for (int y = Area.Top; y < Area.Bottom; ++y)
      for (int x = Area.Left; x < Area.Right; ++x)
        if (Level(Px(x, y)) > Level(best)) best = Px(x, y);
    return best;
  }
  // The counterpart of Brightest: it starts from white, so an empty area gives white.
  COLORREF Darkest(const TRect& Area) {
    COLORREF best = 0xFFFFFF;
    for (int y = Area.Top; y < Area.Bottom; ++y)
      for (int x = Area.Left; x < Area.Right; ++x)
        if (Level(Px(x, y)) < Level(best)) best = Px(x, y);
    return best;
  }
  std::unique_ptr<TcxCanvas> Cx;
};

// ---------------------------------------------------------------- geometry
TEST(PainterGeometry, ArrowPointsAndBounds) {
  auto up = TcxCustomLookAndFeelPainter::ArrowPoints(Rect(0, 0, 17, 17), padUp, false);
  ASSERT_EQ(up.size(), 3u);
  // The tip sits on the middle column 8 and the base runs from 4 to 12, four pixels to each side
  // and four rows below the tip.
  EXPECT_EQ(up[0], (TPoint{8, 6}));
  EXPECT_EQ(up[1], (TPoint{4, 10}));
  EXPECT_EQ(up[2], (TPoint{12, 10}));
  // A wide rectangle made square first: the same arrow, moved to the middle.
  auto wide = TcxCustomLookAndFeelPainter::ArrowPoints(Rect(0, 0, 37, 17), padUp, true);
  // The square is 17 wide and starts at (37 - 17) / 2 = 10, so the tip moves from 8 to 18 while
  // its row stays 6.
  EXPECT_EQ(wide[0], (TPoint{18, 6}));
  // An inset of 4 on both sides needs more than 6 pixels, so a rectangle this small comes back
  // unchanged.
  EXPECT_EQ(Standard()->ButtonFocusBounds(nullptr, Rect(0, 0, 6, 6)), Rect(0, 0, 6, 6));
  EXPECT_EQ(Standard()->ButtonFocusBounds(nullptr, Rect(0, 0, 20, 20)), Rect(4, 4, 16, 16));
  EXPECT_EQ(UltraFlat()->ButtonFocusBounds(nullptr, Rect(0, 0, 20, 20)), Rect(3, 3, 17, 17));
  // The rectangle returned here carries four frame widths, not a place: the right one is 1 in this
  // case, the left one in the next.
  EXPECT_EQ(UltraFlat()->GroupButtonFrameWidths(1, 0), Rect(2, 2, 1, 2));
  EXPECT_EQ(UltraFlat()->GroupButtonFrameWidths(3, 2), Rect(1, 2, 2, 2));
  EXPECT_EQ(StyleToKind(pstNative), lfStandard);
  EXPECT_EQ(StyleToKind(pstOffice11), lfOffice11);
}

TEST_F(Painter, ExpandCrossHalfIsThreeInElevenPixels) {
  TcxCustomLookAndFeelPainter::PaintExpandCross(Cx.get(), Rect(10, 10, 21, 21), clBlack, false);
  const TInk ink = Ink();
  EXPECT_EQ(ink.Box, Rect(12, 12, 19, 19));
  // Each bar is 3 + 1 + 3 = 7 pixels long and they share the centre, so 7 + 7 - 1 = 13.
  EXPECT_EQ(ink.Count, 13);
  Clear();
  TcxCustomLookAndFeelPainter::PaintExpandCross(Cx.get(), Rect(10, 10, 21, 21), clBlack, true);
  // Without the vertical bar only the middle row is left: 10 + 5 = 15.
  EXPECT_EQ(Ink().Box, Rect(12, 15, 19, 16));
}

TEST_F(Painter, CheckBoxSizeComesFromTheSystemSheet) {
  TBitmap sheet;
  ASSERT_TRUE(LoadSystemBitmap(OBM_CHECKBOXES, &sheet));
  EXPECT_EQ(sheet.Width(), 52);
  EXPECT_EQ(sheet.Height(), 39);
  // The sheet holds four columns and three rows of images: 52 / 4 = 13 and 39 / 3 = 13.
  EXPECT_EQ(Standard()->CheckBoxExtent(), (TSize{13, 13}));
}

// ---------------------------------------------------------------- buttons
TEST_F(Painter, StandardButtonFrameLeavesTheFaceInside) {
  Standard()->PaintButton(Cx.get(), Rect(0, 0, 75, 23), String(), pbsNormal);
  EXPECT_EQ(Px(0, 0), ColorToRGB(clBtnHighlight));
  // From the bottom right corner inwards come the dark outer ring, the shadow ring and then the
  // face, so the frame is two pixels thick there.
  EXPECT_EQ(Px(74, 22), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(Px(73, 21), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Px(2, 2), Sys(COLOR_BTNFACE));
  EXPECT_EQ(Px(72, 20), Sys(COLOR_BTNFACE));
}

TEST_F(Painter, UltraFlatPressedButton) {
  BigFont();
  UltraFlat()->PaintButton(Cx.get(), Rect(0, 0, 60, 24), "W", pbsPressed);
  EXPECT_EQ(Px(0, 0), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(Px(59, 23), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(Px(2, 2), ColorToRGB(PressedBlendColor()));
  // The caption in clHighlightText, placed as for a normal button.
  const TInk pressed = Ink(Rect(1, 1, 59, 23), ColorToRGB(PressedBlendColor()));
  ASSERT_GT(pressed.Count, 0);
  // Smoothed glyph edges blend into the face: the core of the stroke is the text colour.
  EXPECT_EQ(Brightest(Rect(1, 1, 59, 23)), Sys(COLOR_HIGHLIGHTTEXT));
  Clear();
  UltraFlat()->PaintButton(Cx.get(), Rect(0, 0, 60, 24), "W", pbsNormal);
  // Each box is measured against its own face colour, so the two can be compared although face and
  // text colours differ. Equal boxes mean that the caption did not move.
  EXPECT_EQ(Ink(Rect(1, 1, 59, 23), Sys(COLOR_BTNFACE)).Box, pressed.Box);
}

TEST_F(Painter, StandardPressedCaptionMovesByOne) {
  Standard()->PaintButton(Cx.get(), Rect(0, 0, 60, 24), "W", pbsNormal);
  // The area is inset by 3 so that frame pixels are not taken for the caption.
  const TInk normal = Ink(Rect(3, 3, 57, 21), Sys(COLOR_BTNFACE));
  Clear();
  Standard()->PaintButton(Cx.get(), Rect(0, 0, 60, 24), "W", pbsPressed);
  const TInk pressed = Ink(Rect(3, 3, 57, 21), Sys(COLOR_BTNFACE));
  ASSERT_GT(normal.Count, 0);
  EXPECT_EQ(pressed.Box.Left, normal.Box.Left + 1);
  EXPECT_EQ(pressed.Box.Top, normal.Box.Top + 1);
}

TEST_F(Painter, UltraFlatDefaultButtonHasTwoWindowFrameRings) {
  UltraFlat()->PaintButton(Cx.get(), Rect(0, 0, 40, 20), String(), pbsDefault);
  EXPECT_EQ(Px(0, 10), Sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(Px(1, 10), Sys(COLOR_WINDOWFRAME));
  EXPECT_EQ(Px(2, 10), Sys(COLOR_BTNFACE));
  // This is the bottom right corner of the inner ring; the outer one lies at (39, 19).
  EXPECT_EQ(Px(38, 18), Sys(COLOR_WINDOWFRAME));
}

TEST_F(Painter, DisabledCaptionIsEmbossed) {
  BigFont();
  UltraFlat()->PaintButton(Cx.get(), Rect(0, 0, 60, 24), "W", pbsDisabled);
  // The highlight copy one pixel right and down, the shadow copy in place.
  // The shadow copy covers most of the highlight copy: its edge shows near white.
  EXPECT_GT(Level(Brightest(Rect(1, 1, 59, 23))), Level(Sys(COLOR_BTNFACE)) + 100);
  EXPECT_EQ(Darkest(Rect(1, 1, 59, 23)), Sys(COLOR_BTNSHADOW));
}

// The expected values show when a given colour survives: it is kept in the hot state, replaced
// when Standard is disabled or UltraFlat is pressed, and clcxDefault asks for the painter's own
// text colour.
TEST(PainterColours, ButtonGlyphColor) {
  const struct {
    const TcxCustomLookAndFeelPainter* P;
    TcxPainterButtonState State;
    TColor In, Out;
  } cases[] = {
      {Standard(), pbsDisabled, clRed, clBtnShadow}, {Standard(), pbsNormal, clcxDefault, clBtnText},
      {Standard(), pbsHot, clRed, clRed},            {UltraFlat(), pbsPressed, clRed, clHighlightText},
      {UltraFlat(), pbsHot, clRed, clRed},
  };
  for (const auto& c : cases) EXPECT_EQ(c.P->ButtonGlyphColor(c.State, c.In), c.Out) << int(c.State);
}

TEST(PainterColours, DefaultColoursAgainstTheTable) {
  const struct {
    const TcxCustomLookAndFeelPainter* P;
    int Index;
    TColor Want;
  } cases[] = {
      {Flat(), 1, clWindow},           {Flat(), 21, clBtnShadow},       {Flat(), 27, clRed},
      {Flat(), 29, TColor(RGB(255, 255, 213))}, {Standard(), 29, clWindow}, {Standard(), 27, clRed},
      {UltraFlat(), 27, clBtnShadow},  {UltraFlat(), 29, TColor(RGB(255, 255, 213))},
      {UltraFlat(), 48, TColor(RGB(166, 202, 240))}, {UltraFlat(), 51, clBtnShadow},
      {Themed(), 29, TColor(RGB(255, 255, 213))}, {Themed(), 27, clBtnShadow},  // no theme: the shadow
      {Office11(), 24, clWindowText},  {Office11(), 17, clBlue},
  };
  // Compared as TColor without ColorToRGB, so a system colour has to come back as its symbolic
  // value and not as the RGB it currently stands for.
  for (const auto& c : cases) EXPECT_EQ(c.P->DefaultColor(c.Index), c.Want) << c.Index;
  AcquireOffice11Scheme();
  // These entries are compared with the scheme's own variables instead of fixed numbers, so they
  // hold for whichever scheme is in force.
  EXPECT_EQ(Office11()->DefaultColor(7), Office11()->DefaultColor(14));
  EXPECT_EQ(Office11()->DefaultColor(6), Office11Color02);
  EXPECT_EQ(Office11()->DefaultColor(41), Office11Color34);
  EXPECT_EQ(Office11()->DefaultColor(15), Office11BlendedShadowColor);
  ReleaseOffice11Scheme();
}

// ---------------------------------------------------------------- scroll-bar areas
TEST_F(Painter, ScrollBarAreas) {
  Standard()->PaintScrollBarArea(Cx.get(), false, Rect(0, 0, 17, 17), sbaThumb, pbsDisabled);
  // A disabled thumb leaves the canvas untouched.
  EXPECT_EQ(Ink().Count, 0);
  Standard()->PaintScrollBarArea(Cx.get(), false, Rect(0, 0, 17, 17), sbaStartArrow, pbsNormal);
  const auto normal = Snapshot();
  Clear();
  Standard()->PaintScrollBarArea(Cx.get(), false, Rect(0, 0, 17, 17), sbaStartArrow, pbsHot);
  // The standard painter has no hot look for arrows, so both pictures must match in full.
  EXPECT_EQ(Snapshot(), normal);
  Clear();
  UltraFlat()->PaintScrollBarArea(Cx.get(), false, Rect(0, 0, 17, 17), sbaStartArrow, pbsHot);
  EXPECT_EQ(Px(0, 0), Sys(COLOR_HIGHLIGHT));
  // In a 17-pixel square the arrow covers rows 6 to 10, so row 15 shows the plain face.
  EXPECT_EQ(Px(2, 15), ColorToRGB(HotTrackBlendColor()));
  Clear();
  // Pages: the checker anchored at the canvas origin, whatever the rectangle.
  UltraFlat()->PaintScrollBarArea(Cx.get(), false, Rect(3, 5, 20, 30), sbaStartPage, pbsNormal);
  EXPECT_EQ(Px(4, 6), Sys(COLOR_BTNFACE));
  EXPECT_EQ(Px(5, 6), Sys(COLOR_BTNHIGHLIGHT));
  UltraFlat()->PaintScrollBarArea(Cx.get(), false, Rect(30, 5, 40, 30), sbaEndPage, pbsPressed);
  // 30 + 6 is even, which gives the first colour of the pair. Counted from the rectangle's corner
  // the pixel would be (0, 1), an odd one, so this probe tells the two anchors apart.
  EXPECT_EQ(Px(30, 6), 0u);
  EXPECT_EQ(Px(31, 6), Sys(COLOR_3DDKSHADOW));
}

// ---------------------------------------------------------------- Office 2003
TEST_F(Painter, Office11ButtonWithoutATheme) {
  // The scheme's colours are globals, so they are computed anew instead of being taken as an
  // earlier test left them.
  ComputeOffice11Colors();
  Office11()->PaintButton(Cx.get(), Rect(0, 0, 40, 20), String(), pbsHot);
  EXPECT_EQ(Px(5, 5), ColorToRGB(HotTrackBlendColor()));
  EXPECT_EQ(Px(0, 0), Sys(COLOR_HIGHLIGHT));
  // This holds for the system-colour scheme; under the blue scheme the pressed glyph has another
  // colour, as a later test checks.
  EXPECT_EQ(Office11()->ButtonGlyphColor(pbsPressed), clHighlightText);
}

TEST_F(Painter, Office11ExpandButtonIsTheBitmapAtTheTopLeft) {
  Office11()->PaintExpandButton(Cx.get(), Rect(10, 10, 40, 40), true, clcxDefault);
  TBitmap* minus = Office11ExpandButtonBitmap(true);
  ASSERT_NE(minus, nullptr);
  // The bitmap starts at (10, 10), so canvas pixel (15, 15) is its pixel (5, 5).
  EXPECT_EQ(Px(15, 15), ColorToRGB(minus->Canvas()->Pixels(5, 5)));
  // The box ends at 10 + 11 = 21 although the rectangle reaches 40: the bitmap is neither
  // stretched nor centred.
  EXPECT_EQ(Ink().Box, Rect(10, 10, 21, 21));
}

TEST_F(Painter, HeadersFootersSortMarksAndSplitters) {
  const TcxCustomLookAndFeelPainter* painters[] = {Standard(), Flat(), UltraFlat(), Office11()};
  for (const auto* p : painters) {
    Clear();
    // The text is empty and the background is the window colour, white in the classic scheme, so
    // only the frame can change the probed pixel.
    p->PaintHeader(Cx.get(), Rect(0, 0, 50, 20), Rect(0, 0, 50, 20), 0, nAll, pbsNormal, taLeftJustify, vaCenter,
                   false, false, String(), nullptr, clBlack, clWindow, nullptr);
    EXPECT_NE(Px(49, 10), 0xFFFFFFu) << int(p->PainterStyle());  // a right edge
    Clear();
    p->PaintFooterCell(Cx.get(), Rect(0, 0, 50, 20), taLeftJustify, vaCenter, false, String(), nullptr, clBlack,
                       clWindow, nullptr);
    EXPECT_NE(Px(0, 0), 0xFFFFFFu) << int(p->PainterStyle());
    Clear();
    p->PaintSortMark(Cx.get(), Rect(0, 0, 16, 16), true);
    EXPECT_GT(Ink().Count, 0) << int(p->PainterStyle());
    // A mark taller than SortMarkSize would overrun the space that a caller sets aside from that
    // size.
    EXPECT_LE(Ink().Box.Bottom - Ink().Box.Top, p->SortMarkSize().cy);
    Clear();
    TcxViewParams params;
    params.Color = clYellow;
    p->PaintSplitter(Cx.get(), Rect(0, 0, 40, 6), params, true);
    EXPECT_EQ(Px(20, 3), ColorToRGB(clYellow)) << int(p->PainterStyle());
  }
  Clear();
  UltraFlat()->PaintSplitter(Cx.get(), Rect(0, 0, 40, 6), TcxViewParams{}, true);
  EXPECT_EQ(Px(20, 0), Sys(COLOR_BTNSHADOW));
  Clear();
  Standard()->PaintSplitter(Cx.get(), Rect(0, 0, 40, 6), TcxViewParams{}, true);
  // The bottom two rows form the lower edge: the dark line outermost at row 5, the lighter shadow
  // above it at row 4.
  EXPECT_EQ(Px(20, 5), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(Px(20, 4), Sys(COLOR_BTNSHADOW));
}

TEST_F(Painter, TabFrames) {
  // The rectangle is the strip of one side, not the whole tab: here rows 18 and 19 for the bottom,
  // below columns 0 and 1 for the left.
  UltraFlat()->PaintTabFrame(Cx.get(), Rect(0, 18, 40, 20), nBottom, nAll, false);
  EXPECT_EQ(Px(5, 19), Sys(COLOR_BTNTEXT));
  Standard()->PaintTabFrame(Cx.get(), Rect(0, 30, 2, 50), nLeft, 0, false);
  EXPECT_EQ(Px(1, 40), Sys(COLOR_BTNHIGHLIGHT));
}

// ---------------------------------------------------------------- the themed painter
class ThemedPainter : public ThemeFixture {
protected:
  void SetUp() override {
    ThemeFixture::SetUp();
    Bmp.SetSize(120, 80);
    // The brush stays white after SetUp, and the first fill in the scroll-bar test relies on that.
    Bmp.Canvas()->Brush()->SetColor(clWhite);
    Bmp.Canvas()->FillRect(Rect(0, 0, 120, 80));
    Cx = std::make_unique<TcxCanvas>(Bmp.Canvas());
  }
  COLORREF Px(int x, int y) {
    // The rows hold four bytes a pixel in the order blue, green, red, so red is read from p[2].
    // The bitmap must stay 32 bits deep for this to work.
    const Byte* p = Bmp.ScanLine(y) + x * 4;
    return RGB(p[2], p[1], p[0]);
  }
  // Collects the pixels row by row, 120 * 80 = 9600 of them, so two snapshots can be compared with
  // a single equality check.
  std::vector<COLORREF> Snapshot() {
    std::vector<COLORREF> all;
    for (int y = 0; y < Bmp.Height(); ++y)
      for (int x = 0; x < Bmp.Width(); ++x) all.push_back(Px(x, y));
    return all;
  }
  // Declared before Cx, so that on destruction the wrapper goes first, while the canvas it refers
  // to still exists.
  TBitmap Bmp;
  std::unique_ptr<TcxCanvas> Cx;
};

TEST_F(ThemedPainter, PressedButtonIsPartOneStateThree) {
  Themed()->PaintButton(Cx.get(), Rect(0, 0, 60, 24), "W", pbsPressed, true, clRed, clRed);
  // Part 1 of the BUTTON class is the push button and state 3 its pressed look. The theme paints
  // it flat, so two opposite corners stand for the whole face.
  const COLORREF face = TTestThemeBackend::PaintColor("BUTTON", 1, 3);
  EXPECT_EQ(Px(1, 1), face);
  EXPECT_EQ(Px(58, 22), face);
  int red = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 60; ++x) red += Px(x, y) == RGB(255, 0, 0);
  EXPECT_EQ(red, 0);  // the given colours are not used
  EXPECT_EQ(Themed()->CheckFrameWidth(), 0);
  Theme.Active = false;
  // Setting the field only changes the test theme; the broadcast announces the change, after which
  // the check frame width is 2 again.
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(Themed()->CheckFrameWidth(), 2);
}

TEST_F(ThemedPainter, RefusedScrollBarClassDrawsLikeTheStandardPainter) {
  Theme.RefusedClasses.insert("SCROLLBAR");
  const TcxScrollBarArea areas[] = {sbaStartArrow, sbaEndArrow, sbaThumb, sbaStartPage};
  for (TcxScrollBarArea a : areas) {
    // Uses the brush as it stands: white from SetUp in the first turn, from the end of the loop
    // body afterwards.
    Bmp.Canvas()->FillRect(Rect(0, 0, 120, 80));
    Themed()->PaintScrollBarArea(Cx.get(), true, Rect(2, 2, 19, 19), a, pbsHot);
    const auto themed = Snapshot();
    Bmp.Canvas()->Brush()->SetColor(clWhite);
    Bmp.Canvas()->FillRect(Rect(0, 0, 120, 80));
    Standard()->PaintScrollBarArea(Cx.get(), true, Rect(2, 2, 19, 19), a, pbsHot);
    EXPECT_EQ(Snapshot(), themed) << int(a);
    // The painter may have left another brush colour, and the fill at the start of the next turn
    // does not choose one.
    Bmp.Canvas()->Brush()->SetColor(clWhite);
  }
  Theme.RefusedClasses.clear();
  // The class was refused while the loop ran; the notice lets the painter ask for it again now
  // that it is allowed.
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  Themed()->PaintScrollBarArea(Cx.get(), false, Rect(0, 0, 17, 17), sbaEndArrow, pbsPressed);
  // Arrow states come in blocks of four for each direction, in the order normal, hot, pressed,
  // disabled, so pressed is the block's start plus 3.
  EXPECT_EQ(Px(8, 8), TTestThemeBackend::PaintColor("SCROLLBAR", 1, 4 * padDown + 3));
}

TEST_F(ThemedPainter, VerticalTabIsTurned) {
  Themed()->PaintTab(Cx.get(), Rect(10, 10, 30, 50), nAll, String(), pbsNormal, true, nullptr, clBlack, clWhite,
                     false);
  const COLORREF tab = TTestThemeBackend::PaintColor("TAB", 1, 1);
  // An unturned tab, 40 wide and 20 high from the same corner, would end above row 30 and miss
  // this pixel, but would cover (30, 30), which must stay white.
  EXPECT_EQ(Px(20, 30), tab);
  EXPECT_EQ(Px(9, 30), 0xFFFFFFu);
  EXPECT_EQ(Px(30, 30), 0xFFFFFFu);
}

}  // namespace

namespace {

TEST_F(ThemedPainter, Office11OnTheBlueSchemeTakesTheTableColours) {
  AcquireOffice11Scheme();
  ComputeOffice11Colors();
  // The fixed RGB values below belong to row 1 of the scheme table, so going on with another
  // scheme would mean nothing.
  ASSERT_EQ(Office11SchemeNumber(), 1);
  Office11()->PaintButton(Cx.get(), Rect(0, 0, 40, 20), String(), pbsHot);
  EXPECT_EQ(Px(5, 5), RGB(255, 244, 204));
  EXPECT_EQ(Px(0, 0), RGB(0, 0, 128));
  EXPECT_EQ(ColorToRGB(Office11()->ButtonGlyphColor(pbsHot)), RGB(0, 0, 0));
  EXPECT_NE(Office11()->ButtonGlyphColor(pbsPressed), clHighlightText);
  TColor from, to;
  // The two ends of the gradient come back through from and to, which are not initialised
  // beforehand.
  TcxOffice11LookAndFeelPainter::ButtonGradient(pbsPressed, from, to);
  EXPECT_EQ(from, Office11Color24);
  EXPECT_EQ(to, Office11Color25);
  TcxOffice11LookAndFeelPainter::ButtonGradient(pbsDisabled, from, to);
  EXPECT_EQ(from, Office11Color00);
  // Scroll bars go to the themed painter while the scroll-bar class opens.
  Office11()->PaintScrollBarArea(Cx.get(), false, Rect(0, 30, 17, 47), sbaThumb, pbsNormal);
  // In the SCROLLBAR class part 9 is the vertical gripper, and (8, 38) is the middle of the thumb,
  // where it sits.
  EXPECT_EQ(Px(8, 38), TTestThemeBackend::PaintColor("SCROLLBAR", 9, 0));
  ReleaseOffice11Scheme();
}

TEST_F(ThemedPainter, HeaderIsThemedWithItsTextMovedWhenPressed) {
  Themed()->PaintHeader(Cx.get(), Rect(0, 0, 60, 20), Rect(0, 0, 60, 20), 0, nAll, pbsPressed, taCenter, vaCenter,
                        false, false, String(), nullptr, clBlack, clWhite, nullptr, false);
  EXPECT_EQ(Px(1, 1), TTestThemeBackend::PaintColor("HEADER", 1, 3));
  EXPECT_FALSE(Themed()->HeaderPressedInverts());
  // Without the header class: the standard raised frame.
  Theme.RefusedClasses.insert("HEADER");
  // HEADER was already opened for the first drawing, so the refusal has to be announced before the
  // painter falls back to the plain frame.
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  Themed()->PaintHeader(Cx.get(), Rect(0, 30, 60, 50), Rect(0, 30, 60, 50), 0, nAll, pbsNormal, taCenter, vaCenter,
                        false, false, String(), nullptr, clBlack, clWhite, nullptr, false);
  EXPECT_EQ(Px(0, 30), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Px(59, 49), GetSysColor(COLOR_BTNSHADOW));
}

}  // namespace

namespace {

TEST_F(Painter, RadioImagesByKindStateAndFlags) {
  // The pattern: the centre is the dot, the corners are outside, the outline meets the edges.
  EXPECT_EQ(RadioPatternCode(6, 6), 6);
  EXPECT_EQ(RadioPatternCode(0, 0), 0);
  // The top and bottom of the outline carry different codes, 1 and 2, so a painter can colour the
  // two halves separately.
  EXPECT_EQ(RadioPatternCode(6, 0), 1);
  EXPECT_EQ(RadioPatternCode(6, 12), 2);
  EXPECT_EQ(UltraFlat()->RadioButtonExtent(), (TSize{13, 13}));
  // The default state draws the normal image.
  UltraFlat()->PaintRadioButton(Cx.get(), 0, 0, pbsNormal, true, false, clcxDefault);
  const auto normal = Snapshot();
  Clear();
  UltraFlat()->PaintRadioButton(Cx.get(), 0, 0, pbsDefault, true, false, clcxDefault);
  // Both drawings start on a cleared canvas at the same place, so equality covers the corners as
  // well as the button.
  EXPECT_EQ(Snapshot(), normal);
  EXPECT_EQ(Px(6, 6), Sys(COLOR_WINDOWTEXT));
  EXPECT_EQ(Px(6, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Px(0, 0), 0xFFFFFFu);  // outside the shape the canvas shows through
  const struct {
    const TcxCustomLookAndFeelPainter* P;
    TcxPainterButtonState State;
    bool Checked, AlwaysHighlight;
    COLORREF Outline, Centre;
  } cases[] = {
      {UltraFlat(), pbsHot, false, false, Sys(COLOR_HIGHLIGHT), ColorToRGB(HotTrackBlendColor())},
      {UltraFlat(), pbsNormal, false, true, Sys(COLOR_HIGHLIGHT), Sys(COLOR_WINDOW)},
      {Standard(), pbsDisabled, true, false, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW)},
      {Flat(), pbsPressed, false, false, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNFACE)},
      {Office11(), pbsNormal, false, false, Sys(COLOR_BTNTEXT), Sys(COLOR_WINDOW)},
  };
  for (const auto& c : cases) {
    Clear();
    // Drawn at (20, 20), so the probes at offsets (6, 0) and (6, 6) hit the top of the outline and
    // the centre. When unchecked, the centre shows the inner fill; when checked, the dot.
    c.P->PaintRadioButton(Cx.get(), 20, 20, c.State, c.Checked, c.AlwaysHighlight, clYellow);
    EXPECT_EQ(Px(26, 20), c.Outline) << int(c.P->PainterStyle()) << " " << int(c.State);
    EXPECT_EQ(Px(26, 26), c.Centre) << int(c.P->PainterStyle()) << " " << int(c.State);
    EXPECT_EQ(Px(20, 20), ColorToRGB(clYellow));  // the given background behind the corners
  }
}

}  // namespace

namespace {

TEST_F(Painter, IndicatorCellFramesAndCentresItsImage) {
  Flat()->PaintIndicatorCell(Cx.get(), Rect(0, 0, 20, 20), 1, clWindow, nullptr);
  EXPECT_EQ(Px(0, 0), Sys(COLOR_BTNHIGHLIGHT));  // the flat header frame
  EXPECT_EQ(Px(19, 19), Sys(COLOR_BTNSHADOW));
  // The current-row arrow, 12 x 11, centred: its tip row is the middle one.
  EXPECT_EQ(Ink(Rect(1, 1, 19, 19), Sys(COLOR_WINDOW)).Box, Rect(8, 5, 13, 14));
  Clear();
  Flat()->PaintIndicatorCell(Cx.get(), Rect(0, 0, 20, 20), 0, clWindow, nullptr);
  // Image index 0 means no image: inside the frame only the background is left.
  EXPECT_EQ(Ink(Rect(1, 1, 19, 19), Sys(COLOR_WINDOW)).Count, 0);
}

TEST_F(ThemedPainter, IndicatorCellIsTheFlatPaintersEvenUnderATheme) {
  Themed()->PaintIndicatorCell(Cx.get(), Rect(0, 0, 20, 20), 1, clWindow, nullptr);
  // No class is refused in this test, so a themed frame would show the theme's flat colour here
  // instead of the system colours.
  EXPECT_EQ(Px(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Px(19, 19), GetSysColor(COLOR_BTNSHADOW));
}

}  // namespace
