// Cell text painting: placement rules probed in rendered bitmaps, measuring, shortening,
// rotated text, images in cells and the small grid helpers.
#include "grid/CellTextEh.h"
#include "GridPaintFixture.h"
#include "core/StrUtils.h"

#include <gtest/gtest.h>

class CellText : public TGridPaintFixture {
protected:
  // Where the same text lands when written at (X, Y) on white, clipped to Clip.
  TRect ReferenceInk(const String& Text, int X, int Y, TRect Clip = Rect(0, 0, 10000, 10000)) {
    // Draws on a separate surface of the same size, so its ink box can be compared directly with
    // the one under test. Comparing with real output avoids any assumption about the size of the
    // glyphs.
    TPaintSurface ref;
    ref.Reset(Bitmap->Width(), Bitmap->Height());
    ref.Clear(RGB(255, 255, 255));
    // The tests may change the font, so the reference has to take it over each time to measure the
    // same glyphs.
    ref.Canvas()->Font()->Assign(Canvas()->Font());
    ref.Canvas()->Brush()->SetStyle(bsClear);
    ref.Canvas()->TextRect(Clip, X, Y, Text);
    return ref.InkBox(ref.FullArea());
  }
  void Draw(const TRect& R, int DX, int DY, const String& Text, TAlignment A, TTextLayout L, bool FillRect = true,
            bool MultiLine = false, bool EndEllipsis = false) {
    // A white fill differs from the fixture's background colour, so pixels show whether the cell
    // was filled.
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->Brush()->SetStyle(bsSolid);
    DrawCellText(Canvas(), R, FillRect, DX, DY, Text, A, L, MultiLine, EndEllipsis, 0, 0, false);
  }
};

TEST_F(CellText, RightAlignedTextEndsThreePixelsFromTheRightEdgeWhateverDX) {
  const TRect cell = Rect(10, 10, 150, 30);
  const String text = "Total 123";
  const int w = Canvas()->TextWidth(text);
  // With right alignment the text starts at the right edge less 3 less its width. DX has no part
  // in it, so one expectation serves all the offsets below.
  const TRect expected = ReferenceInk(text, cell.Right - 3 - w, cell.Top + 1);
  ASSERT_FALSE(IsRectEmpty(expected));
  for (int dx : {0, 1, 2, 6}) {
    Reset(200, 80);
    Draw(cell, dx, 1, text, taRightJustify, tlTop);
    EXPECT_EQ(InkBox(FullArea()), expected) << "DX " << dx;
    // The rest of the cell is filled with the brush, nothing outside it is touched.
    EXPECT_EQ(Pixel(cell.Left, cell.Top), COLORREF(0xFFFFFF));
    EXPECT_EQ(Pixel(cell.Right - 1, cell.Bottom - 1), COLORREF(0xFFFFFF));
    // The right edge is exclusive: column 149 is the last one filled and column 150 keeps the
    // background.
    EXPECT_EQ(Pixel(cell.Right, cell.Top), kBackground);
  }
}

TEST_F(CellText, OneLineTextIsPlacedByAlignmentAndLayout) {
  const String text = "Hg 42";
  const int w = Canvas()->TextWidth(text), h = Canvas()->TextHeight(text);
  struct Case {
    TRect Cell;
    int DX, DY;
    TAlignment Alignment;
    TTextLayout Layout;
    int X, Y;  // the expected top-left of the text cell
  };
  const TRect tall = Rect(20, 5, 160, 45);   // 40 high: room for centring
  const TRect low = Rect(20, 50, 160, 58);   // lower than the text
  // In the tall cell centring works on its 40 pixels: for a text 16 high the top is (5 + 45 - 16)
  // / 2 = 17. The low cell is only 8 high, where centring or bottom alignment would push the text
  // above the cell, so it falls back to the top layout with DY.
  const Case cases[] = {
      {tall, 2, 1, taLeftJustify, tlTop, tall.Left + 2, tall.Top + 1},
      {tall, 4, 3, taLeftJustify, tlTop, tall.Left + 4, tall.Top + 3},
      {tall, 2, 1, taCenter, tlTop, tall.Left + tall.Width() / 2 - w / 2, tall.Top + 1},
      {tall, 2, 1, taLeftJustify, tlCenter, tall.Left + 2, (tall.Top + tall.Bottom - h) / 2},
      {tall, 2, 1, taLeftJustify, tlBottom, tall.Left + 2, tall.Bottom - h},
      // Text higher than the cell keeps the top layout.
      {low, 2, 1, taLeftJustify, tlCenter, low.Left + 2, low.Top + 1},
      {low, 2, 1, taLeftJustify, tlBottom, low.Left + 2, low.Top + 1},
  };
  for (const Case& c : cases) {
    Reset(200, 80);
    Draw(c.Cell, c.DX, c.DY, text, c.Alignment, c.Layout);
    // The reference is clipped to the cell too, since the text in the low cell is cut off at the
    // bottom.
    TRect expected = ReferenceInk(text, c.X, c.Y, c.Cell);
    EXPECT_EQ(InkBox(FullArea()), expected) << "alignment " << int(c.Alignment) << " layout " << int(c.Layout);
  }
}

// Centring halves the cell and the text separately, both rounded down: 10 + 101 / 2 - 21 / 2 = 10
// + 50 - 10 = 50. A rectangle with no width or a negative one gives 0 instead of a position
// outside it. Right alignment gives 110 - 3 - 20 = 87.
TEST(CellTextLeft, CentredTextInAnEmptyOrInvertedRectangleStartsAtZero) {
  struct Case {
    TRect R;
    int Width;
    TAlignment Alignment;
    int Expected;
  } cases[] = {
      {Rect(10, 0, 110, 0), 20, taCenter, 50},
      {Rect(10, 0, 111, 0), 21, taCenter, 10 + 50 - 10},
      {Rect(50, 0, 50, 10), 20, taCenter, 0},
      {Rect(60, 0, 40, 10), 20, taCenter, 0},
      {Rect(10, 0, 110, 0), 20, taRightJustify, 87},
      {Rect(10, 0, 110, 0), 20, taLeftJustify, 13},  // DX 3
  };
  for (const auto& c : cases) EXPECT_EQ(CellTextLeft(c.R, 3, c.Width, c.Alignment), c.Expected);
}

TEST_F(CellText, WithoutFillRectTheBackgroundStays) {
  const TRect cell = Rect(10, 10, 150, 40);
  for (bool multiLine : {false, true}) {
    Reset(200, 80);
    Draw(cell, 2, 1, "Text", taLeftJustify, tlTop, false, multiLine);
    // The probe lies near the bottom right corner, which the short text does not reach, so only a
    // fill could change it.
    EXPECT_EQ(Pixel(cell.Right - 2, cell.Bottom - 2), kBackground) << multiLine;
    EXPECT_FALSE(IsRectEmpty(InkBox(cell))) << multiLine;
    // Text written without a fill needs a clear brush for the moment; the caller's solid one must
    // be back afterwards.
    EXPECT_EQ(Canvas()->Brush()->Style(), bsSolid) << "the brush is restored";
    Reset(200, 80);
    Draw(cell, 2, 1, "Text", taLeftJustify, tlTop, true, multiLine);
    EXPECT_EQ(Pixel(cell.Right - 2, cell.Bottom - 2), COLORREF(0xFFFFFF)) << multiLine;
  }
}

TEST_F(CellText, EndEllipsisWritesTheShortenedText) {
  const TRect cell = Rect(10, 10, 70, 30);
  const String text = "ABCDEFGHIJKLMN";
  // The room is the cell's width less DX: 60 - 2 = 58.
  const String shortened = ShortenWithEllipsis(text, Canvas(), cell.Width() - 2);
  // Makes sure the text really is too wide, or the comparison below would prove nothing about
  // shortening.
  ASSERT_NE(shortened, text);
  Draw(cell, 2, 1, text, taLeftJustify, tlTop, true, false, true);
  EXPECT_EQ(InkBox(FullArea()), ReferenceInk(shortened, cell.Left + 2, cell.Top + 1, cell));
  EXPECT_LE(InkBox(FullArea()).Right, cell.Right);
}

TEST_F(CellText, ShortenWithEllipsisDropsTwoCharactersFirstThenOneAtATime) {
  const String text = "ABCDEFG";
  // The forms in the order they are tried. The one with a single character dropped, "ABCDEF...",
  // is not among them.
  const char* forms[] = {"ABCDEFG", "ABCDE...", "ABCD...", "ABC...", "AB...", "A...", "..."};
  for (const char* form : forms) {
    int w = Canvas()->TextWidth(form);
    // A form exactly as wide as the room fits; only a wider one is shortened further.
    EXPECT_EQ(ShortenWithEllipsis(text, Canvas(), w), form) << "room " << w;
  }
  // One pixel less than a form needs gives a later one that fits.
  for (const char* form : {"ABCDEFG", "ABCDE...", "ABC..."}) {
    int w = Canvas()->TextWidth(form) - 1;
    String r = ShortenWithEllipsis(text, Canvas(), w);
    EXPECT_NE(r, form);
    EXPECT_LE(Canvas()->TextWidth(r), w) << form;
  }
  // The first shortened form drops two characters even when dropping one would fit.
  ASSERT_LT(Canvas()->TextWidth("合同金额管..."), Canvas()->TextWidth("合同金额管理"));
  // There is room for the form with one character dropped, yet the answer has two dropped.
  EXPECT_EQ(ShortenWithEllipsis("合同金额管理", Canvas(), Canvas()->TextWidth("合同金额管...")), "合同金额...");
  // With no room at all the shortest form remains, although too wide.
  EXPECT_EQ(ShortenWithEllipsis(text, Canvas(), 0), "...");
  EXPECT_EQ(ShortenWithEllipsis("中文合同", Canvas(), Canvas()->TextWidth("中文...")), "中文...");
  // An empty text has nothing to drop and stays empty, where any other would end as the bare dots.
  EXPECT_EQ(ShortenWithEllipsis("", Canvas(), 0), "");
}

TEST_F(CellText, ShortenWithEllipsisAgreesWithTryingEveryFormInTurn) {
  // The rule as stated: shorten while too wide, one form after the other.
  auto byTheRule = [&](const String& text, int maxWidth) {
    // The slow reference: form i keeps length - i - 1 characters, so for seven characters the
    // first keeps 5 and the sixth none. The limit at 0 matters for short texts: "i" goes straight
    // to "...", even though that may be wider than the text itself.
    String result = text;
    int length = Length(text);
    for (int i = 1; i <= length && Canvas()->TextWidth(result) > maxWidth; ++i)
      result = Copy(text, 1, std::max(0, length - i - 1)) + "...";
    return result;
  };
  for (const char* text : {"ABCDEFG", "Wide Wall of Text", "合同金额 123,456.78", "i", "ab"}) {
    for (TFontStyles style : {TFontStyles{}, TFontStyles{fsBold}}) {
      // Set before the widths are measured, so the range below runs up to one pixel past the full
      // width in this style. Trying each width from -1 on means a quicker search must still settle
      // on the very same form.
      Canvas()->Font()->SetStyle(style);
      for (int w = -1; w <= Canvas()->TextWidth(text) + 1; ++w)
        ASSERT_EQ(ShortenWithEllipsis(text, Canvas(), w), byTheRule(text, w)) << text << " in " << w;
    }
  }
}

TEST_F(CellText, TextExceedsRectMeasuresAsTheLayoutWould) {
  const int line = Canvas()->TextHeight("A");
  const String words = "alpha beta gamma";
  const int wordWidth = Canvas()->TextWidth("gamma");
  const int oneLine = Canvas()->TextWidth(words);
  struct Case {
    TRect R;
    bool WordWrap;
    int RightIndent, ExtraHeight;
    bool Exceeds;
    int Lines;
  } cases[] = {
      // Room for one word per line: three lines.
      {Rect(0, 0, wordWidth + 8, 3 * line), true, 0, 0, false, 3},
      {Rect(0, 0, wordWidth + 8, 3 * line - 2), true, 0, 0, true, 3},
      {Rect(0, 0, wordWidth + 8, 3 * line - 1), true, 0, 0, false, 3},  // one pixel of slack
      {Rect(0, 0, wordWidth + 8, 3 * line), true, 0, 2, true, 3},
      // On one line it needs the whole width plus two pixels.
      {Rect(0, 0, oneLine + 2, line), false, 0, 0, false, 1},
      {Rect(0, 0, oneLine + 1, line), false, 0, 0, true, 1},
      {Rect(0, 0, oneLine + 6, line), false, 5, 0, true, 1},
  };
  for (const Case& c : cases) {
    // Both results start at an impossible -1, so one that the call did not write would show.
    int w = -1, h = -1;
    bool exceeds = TextExceedsRect(Canvas(), c.R, words, c.WordWrap, c.RightIndent, c.ExtraHeight, 0, w, h);
    EXPECT_EQ(exceeds, c.Exceeds) << c.R << " wrap " << c.WordWrap;
    // The measured height is that of the text alone; the extra height counts only in the
    // comparison with the rectangle.
    EXPECT_EQ(h, c.Lines * line) << c.R;
    if (!c.WordWrap) { EXPECT_EQ(w, oneLine); }
    else EXPECT_LE(w, c.R.Width() - 2);
  }
}

TEST_F(CellText, MultiLineTextWrapsAndCentresItsBlock) {
  // Wide enough for one word but not for two, which forces three lines. The cell is 70 high, so
  // the block has room above and below it.
  const TRect cell = Rect(10, 5, 10 + Canvas()->TextWidth("gamma") + 10, 75);
  const int line = Canvas()->TextHeight("A");
  Draw(cell, 2, 1, "alpha beta gamma", taLeftJustify, tlCenter, true, true);
  TRect ink = InkBox(cell);
  ASSERT_FALSE(IsRectEmpty(ink));
  // Three lines: the ink spans more than two line heights.
  EXPECT_GT(ink.Height(), 2 * line);
  EXPECT_LE(ink.Height(), 3 * line);
  // The block is centred vertically (within the glyphs' own margins).
  int above = ink.Top - cell.Top, below = cell.Bottom - ink.Bottom;
  // The ink does not fill its line boxes evenly above and below, so the two margins may differ by
  // up to half a line and 2 pixels.
  EXPECT_LE(std::abs(above - below), line / 2 + 2) << ink;
  EXPECT_GE(ink.Left, cell.Left + 2);
}

// Three lines do not fit into a cell two lines high. Centred or aligned to the bottom, the first
// line would be cut off, so both layouts must give exactly the picture of tlTop.
TEST_F(CellText, WrappedTextHigherThanItsCellStartsAtTheTop) {
  const int line = Canvas()->TextHeight("A");
  const TRect cell = Rect(10, 5, 10 + Canvas()->TextWidth("gamma") + 10, 5 + 2 * line);
  Draw(cell, 2, 1, "alpha beta gamma", taLeftJustify, tlTop, true, true);
  const TRect top = InkBox(FullArea());
  ASSERT_FALSE(IsRectEmpty(top));
  for (TTextLayout layout : {tlCenter, tlBottom}) {
    Reset(200, 80);
    Draw(cell, 2, 1, "alpha beta gamma", taLeftJustify, layout, true, true);
    EXPECT_EQ(InkBox(FullArea()), top) << int(layout);
  }
}

TEST_F(CellText, MeasureTextWidthKeepsAmpersandsAndFollowsTheFontStyle) {
  // Text drawing can take an ampersand as the mark of an underlined letter and leave it out. Equal
  // widths show that it is counted as a character.
  EXPECT_EQ(MeasureTextWidth(Canvas(), "A&B"), Canvas()->TextWidth("A&B"));
  EXPECT_EQ(MeasureTextWidth(Canvas(), "合同 12"), Canvas()->TextWidth("合同 12"));
  int plain = MeasureTextWidth(Canvas(), "Bold text");
  Canvas()->Font()->SetStyle({fsBold});
  EXPECT_GT(MeasureTextWidth(Canvas(), "Bold text"), plain);
}

// The returned extent is the text's length along its direction, the same number as its horizontal
// width. A call that only calculates must return it as well, without touching the bitmap.
TEST_F(CellText, RotatedTextRunsUpwardsAndTheFontComesBack) {
  Reset(80, 200);
  const String text = "Vertical";
  const TRect cell = Rect(10, 10, 60, 190);
  const int extent = DrawCellTextRotated(Canvas(), cell, true, 2, 3, text, taLeftJustify, tlBottom, false, true);
  EXPECT_EQ(extent, Canvas()->TextWidth(text));
  EXPECT_TRUE(IsRectEmpty(InkBox(FullArea()))) << "CalcOnly draws nothing";

  Canvas()->Brush()->SetColor(clWhite);
  EXPECT_EQ(DrawCellTextRotated(Canvas(), cell, true, 2, 3, text, taLeftJustify, tlBottom, false, false), extent);
  TRect ink = InkBox(FullArea());
  EXPECT_GT(ink.Height(), 2 * ink.Width()) << ink;
  // Glyphs keep a little space at both ends, so the ink may fall up to 4 pixels short of the
  // extent.
  EXPECT_GE(ink.Height(), extent - 4);
  // The text begins DY above the cell's bottom: 190 - 3 = 187, and its ink must end between 183
  // and 187.
  EXPECT_LE(ink.Bottom, cell.Bottom - 3);
  EXPECT_GE(ink.Bottom, cell.Bottom - 3 - 4);
  EXPECT_GE(ink.Left, cell.Left + 2);
  // DX moves the text sideways, and across its direction it takes up no more than one text height:
  // from 12 to 12 plus that height.
  EXPECT_LE(ink.Right, cell.Left + 2 + Canvas()->TextHeight(text));

  // tlTop: the text ends at the top of the cell.
  Clear();
  DrawCellTextRotated(Canvas(), cell, true, 2, 3, text, taLeftJustify, tlTop, false, false);
  TRect top = InkBox(FullArea());
  EXPECT_GE(top.Top, cell.Top);
  EXPECT_LE(top.Top, cell.Top + 4);

  // The canvas writes horizontally again.
  EXPECT_EQ(Canvas()->Font()->Name(), "Arial");
  Clear();
  Canvas()->Brush()->SetStyle(bsClear);
  // The font's name alone would not show a rotation left behind on the canvas, so a text is
  // written once more and has to come out wider than high.
  Canvas()->TextOut(5, 5, text);
  TRect flat = InkBox(FullArea());
  EXPECT_GT(flat.Width(), 2 * flat.Height());
}

// "Default" in any case is replaced by a real face name, while other names pass through unchanged.
// The angle is given in tenths of a degree, so 900 is a quarter turn, upwards.
TEST_F(CellText, RotatedFontsTakeTheFontsDescription) {
  struct Case {
    const char* Name;
    TFontStyles Style;
    TFontPitch Pitch;
    const char* Face;
    int Weight;
    int PitchBits;
  } cases[] = {
      {"Default", {}, fpDefault, "MS Sans Serif", FW_NORMAL, DEFAULT_PITCH},
      {"default", {fsBold}, fpVariable, "MS Sans Serif", FW_BOLD, VARIABLE_PITCH},
      {"Courier New", {fsItalic, fsUnderline}, fpFixed, "Courier New", FW_NORMAL, FIXED_PITCH},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetName(c.Name);
    font.SetHeight(-15);
    font.SetStyle(c.Style);
    font.SetPitch(c.Pitch);
    HFONT h = CreateRotatedFont(&font);
    LOGFONT lf;
    ASSERT_TRUE(GetObject(h, &lf));
    EXPECT_EQ(lf.lfFaceName, c.Face);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, c.Weight);
    EXPECT_EQ(lf.lfItalic != 0, c.Style.Contains(fsItalic));
    EXPECT_EQ(lf.lfUnderline != 0, c.Style.Contains(fsUnderline));
    // The low two bits hold the pitch; the others describe the font family and are left out of the
    // comparison.
    EXPECT_EQ(lf.lfPitchAndFamily & 3, c.PitchBits);
    // The caller owns the font handle and has to delete it.
    DeleteObject(h);
  }
}

// ================================================================ images

class CellImages : public TGridPaintFixture {
protected:
  std::unique_ptr<TBitmap> Solid(int W, int H, TColor C) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(C);
    b->Canvas()->FillRect(Rect(0, 0, W, H));
    return b;
  }
  // Looks for pure red only, which works because the images are solid and drawn at their own size.
  TRect RedBox() { return BoxWhere(FullArea(), [](COLORREF c) { return c == RGB(255, 0, 0); }); }
};

// Images are centred vertically whatever the alignment: 10 high in a cell of 20 leaves 5 above, so
// rows 15 to 25. Across the cell, right alignment starts at 60 - 20 = 40 and centring at 10 + (50
// - 20) / 2 = 25. An image larger than the cell in either direction is cut at its edges.
TEST_F(CellImages, ImagesAreAlignedInTheCellAndClippedToIt) {
  auto image = Solid(20, 10, clRed);
  struct Case {
    TRect Cell;
    int Offset;
    TAlignment Alignment;
    TRect Expected;
  } cases[] = {
      {Rect(10, 10, 60, 30), 0, taLeftJustify, Rect(10, 15, 30, 25)},
      {Rect(10, 10, 60, 30), 2, taLeftJustify, Rect(12, 15, 32, 25)},
      {Rect(10, 10, 60, 30), 0, taRightJustify, Rect(40, 15, 60, 25)},
      {Rect(10, 10, 60, 30), 0, taCenter, Rect(25, 15, 45, 25)},
      // Wider than its cell: clipped.
      {Rect(10, 10, 25, 30), 0, taLeftJustify, Rect(10, 15, 25, 25)},
      {Rect(10, 10, 25, 30), 0, taRightJustify, Rect(10, 15, 25, 25)},
      {Rect(10, 10, 60, 16), 0, taLeftJustify, Rect(10, 10, 30, 16)},
  };
  for (const Case& c : cases) {
    Reset(100, 50);
    DrawImageInRect(image.get(), Canvas(), c.Cell, c.Offset, c.Alignment);
    EXPECT_EQ(RedBox(), c.Expected) << c.Cell << " " << int(c.Alignment);
  }
}

TEST_F(CellImages, ThePreviousClippingIsBackAfterAClippedImage) {
  auto image = Solid(40, 10, clRed);
  // A clip already set by the caller. The image is wider than its cell and needs a clip of its
  // own, which must not stay behind in place of this one.
  HRGN previous = CreateRectRgn(0, 0, 35, 50);
  SelectClipRgn(DC(), previous);
  DrawImageInRect(image.get(), Canvas(), Rect(10, 10, 20, 30), 0, taLeftJustify);
  // GetClipRgn copies into a region that already exists, so an empty one is created to receive it.
  // The result 1 means a clip is set, 0 that there is none.
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(DC(), now), 1);
  EXPECT_TRUE(EqualRgn(now, previous));
  EXPECT_EQ(RedBox(), Rect(10, 15, 20, 25));
  // The device context works with a copy of the region, so the clip has to be removed here as well
  // as the handle deleted.
  SelectClipRgn(DC(), nullptr);
  DeleteObject(previous);
  DeleteObject(now);

  // Without a clip before there is none after.
  DrawImageInRect(image.get(), Canvas(), Rect(50, 10, 60, 30), 0, taLeftJustify);
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(DC(), none), 0);
  DeleteObject(none);
}

TEST_F(CellImages, ImageListImagesArePlacedLikeGraphics) {
  TImageList list(nullptr);
  list.SetWidth(16);
  list.SetHeight(16);
  auto image = Solid(16, 16, clRed);
  list.Add(image.get(), nullptr);
  DrawImageInRect(&list, Canvas(), Rect(10, 10, 20, 40), 0, 0, taCenter);
  // The image is 16 by 16 in a cell 10 wide and 30 high: 10 + (30 - 16) / 2 = 17 gives rows 17 to
  // 33, and the width is cut to the cell.
  EXPECT_EQ(RedBox(), Rect(10, 17, 20, 33));
}

// ================================================================ helpers

TEST(GridHelpers, PointInGridRectIncludesItsBounds) {
  // Columns 2 to 5 and rows 3 to 7, the last ones included: cell (5, 7) is inside, unlike in a
  // pixel rectangle, whose right and bottom edges lie outside.
  const TRect g = Rect(2, 3, 5, 7);
  struct Case {
    int Col, Row;
    bool In;
  } cases[] = {{2, 3, true}, {5, 7, true}, {4, 5, true}, {1, 3, false}, {6, 7, false}, {2, 2, false}, {5, 8, false}};
  for (const Case& c : cases) EXPECT_EQ(PointInGridRect(c.Col, c.Row, g), c.In) << c.Col << "," << c.Row;
}

TEST(GridHelpers, SwapRectExtentKeepsTheTopLeft) {
  TRect r = Rect(10, 20, 40, 25);
  SwapRectExtent(r);
  // The size 30 by 5 turns into 5 by 30 from the same corner: 10 + 5 = 15 and 20 + 30 = 50.
  EXPECT_EQ(r, Rect(10, 20, 15, 50));
  EXPECT_EQ(IntMax(3, -4), 3);
  EXPECT_EQ(IntMin(3, -4), -4);
  EXPECT_EQ(IntIf(true, 1, 2), 1);
  EXPECT_EQ(IntIf(false, 1, 2), 2);
}

// The other window's message is posted between the two of the first, so removing one for the first
// window must leave two, led by the other window's. The handler's counter staying at 0 shows that
// the message was dropped and not delivered.
TEST(GridHelpers, DiscardPendingMessageRemovesOneMessageOfTheWindow) {
  EnsureGridTestApplication();
  int seen = 0;
  HWND a = AllocateHWnd([&](TMessage& m) { if (m.Msg == WM_USER + 3) ++seen; });
  HWND b = AllocateHWnd([](TMessage&) {});
  PostMessage(a, WM_USER + 3, 0, 0);
  PostMessage(b, WM_USER + 3, 0, 0);
  PostMessage(a, WM_USER + 3, 0, 0);
  DiscardPendingMessage(a, WM_USER + 3);
  TMsg m;
  int left = 0;
  while (PeekMessage(m, 0, WM_USER + 3, WM_USER + 3, PM_REMOVE)) {
    ++left;
    EXPECT_TRUE(left != 1 || m.hwnd == b) << "the first message of the window went";
  }
  EXPECT_EQ(left, 2);
  DiscardPendingMessage(a, WM_USER + 3);  // nothing pending: nothing happens
  EXPECT_EQ(seen, 0);
  DeallocateHWnd(a);
  DeallocateHWnd(b);
}

// The bitmap is created for the first user and freed with the last, and the same object serves all
// in between. The count must be 0 at the start, so whoever used it earlier has to have released
// it. It also stops at 0 on a surplus release.
TEST(GridHelpers, TheSharedBitmapLivesWhileItHasUsers) {
  EnsureGridTestApplication();
  ASSERT_EQ(SharedBitmapUserCount(), 0);
  EXPECT_EQ(SharedDrawBitmap(), nullptr);
  AcquireSharedBitmap();
  AcquireSharedBitmap();
  TBitmap* b = SharedDrawBitmap();
  ASSERT_NE(b, nullptr);
  ReleaseSharedBitmap();
  EXPECT_EQ(SharedDrawBitmap(), b);
  ReleaseSharedBitmap();
  EXPECT_EQ(SharedDrawBitmap(), nullptr);
  ReleaseSharedBitmap();  // one release too many does no harm
  EXPECT_EQ(SharedBitmapUserCount(), 0);
}

TEST(ToolTips, TheTipIsSizedInTheFontHandedOver) {
  EnsureGridTestApplication();
  TToolTipsWindow tip(nullptr);
  TFont small, large;
  small.SetName("Arial");
  small.SetHeight(-10);
  small.SetColor(clRed);
  large.SetName("Arial");
  large.SetHeight(-24);
  TRect a = tip.CalcHintRect(400, "Contract 2024", &small);
  // Size and colour are treated differently: the height comes from the font handed over, but its
  // red is replaced by the window text colour. Both the canvas and the window itself must have the
  // font, so that the tip is drawn as it was measured.
  for (TFont* f : {tip.Canvas()->Font(), tip.Font()}) {
    EXPECT_EQ(f->Height(), -10);
    EXPECT_EQ(f->Color(), clWindowText);
  }
  TRect b = tip.CalcHintRect(400, "Contract 2024", &large);
  EXPECT_GT(b.Width(), a.Width());
  EXPECT_GT(b.Height(), a.Height());
}
