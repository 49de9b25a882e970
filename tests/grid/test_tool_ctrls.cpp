// Edit buttons, button faces and their cache, drop-down placement and the small helpers of
// the edit-button unit.
#include "core/ClassBuilder.h"
#include "GridPaintFixture.h"
#include "grid/ToolCtrlsEh.h"
#include "gui/Controls.h"
#include "gui/Screen.h"
#include "gui/StyleTheme.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
// The colour is read at each call, so the expectations follow the desktop's current settings.
COLORREF Sys(int Index) { return GetSysColor(Index); }
}  // namespace

// ================================================================ the cache

class ButtonFaces : public TGridPaintFixture {
protected:
  // The cache is shared by the whole process. It is emptied before each test, so faces painted by
  // an earlier test can neither be reused nor counted.
  void SetUp() override {
    TGridPaintFixture::SetUp();
    ResetButtonBitmapCache();
  }
  TRect BlackBox(const TRect& Area) { return BoxWhere(Area, [](COLORREF c) { return c == kBlack; }); }
};

TEST_F(ButtonFaces, TheCacheGivesOneBitmapPerKeyAndIsEmptyAfterAReset) {
  TButtonsBitmapCache* cache = ButtonsBitmapCache();
  ASSERT_EQ(cache->Count(), 0);
  TButtonFaceKey a = ButtonFaceKey(15, 17, bfsDropDown, false, false, false, true, 0, 0);
  // The first request draws the face and stores it. The later request builds a new key with equal
  // values and gets the same pointer, so keys are compared by content.
  TBitmap* first = cache->GetButtonBitmap(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Width(), 15);
  EXPECT_EQ(first->Height(), 17);
  EXPECT_EQ(cache->GetButtonBitmap(ButtonFaceKey(15, 17, bfsDropDown, false, false, false, true, 0, 0)), first);
  EXPECT_EQ(cache->Count(), 1);

  // Any field of the key makes another face.
  const TButtonFaceKey others[] = {
      ButtonFaceKey(16, 17, bfsDropDown, false, false, false, true, 0, 0),
      ButtonFaceKey(15, 17, bfsEllipsis, false, false, false, true, 0, 0),
      ButtonFaceKey(15, 17, bfsDropDown, true, false, false, true, 0, 0),
      ButtonFaceKey(15, 17, bfsDropDown, false, true, false, true, 0, 0),
      ButtonFaceKey(15, 17, bfsDropDown, false, false, true, true, 0, 0),
      ButtonFaceKey(15, 17, bfsDropDown, false, false, false, false, 0, 0),
      ButtonFaceKey(15, 17, bfsDropDown, false, false, false, true, 1, 0),
      ButtonFaceKey(15, 17, bfsDropDown, false, false, false, true, 0, 2),
  };
  // Each of these keys differs from the first in one argument. The eight of them bring the count
  // to nine, so they are also distinct from one another.
  for (const TButtonFaceKey& k : others) EXPECT_NE(cache->GetButtonBitmap(k), first);
  EXPECT_EQ(cache->Count(), 1 + int(std::size(others)));

  // Painting reuses the faces: a grid of equal buttons adds one entry.
  for (int i = 0; i < 10; ++i)
    PaintEditButtonFace(DC(), Bounds(i * 16, 0, 14, 17), clBtnFace, bfsEllipsis, 0, false, false, true, 0);
  // The ten buttons are all 14 x 17, a size not asked for before, so together they add a single
  // face: 1 + 8 + 1 = 10. Their positions are not part of the key.
  EXPECT_EQ(cache->Count(), 1 + int(std::size(others)) + 1);

  ResetButtonBitmapCache();
  EXPECT_EQ(cache->Count(), 0);
  // A negative width is raised to 0, while the valid height of 9 stays.
  EXPECT_EQ(ButtonFaceKey(-4, 9, bfsPlus, false, false, false, true, 0, 0).Size, (TSize{0, 9}));
}

TEST_F(ButtonFaces, ACachedFaceIsReusedUntilTheCacheIsReset) {
  const TRect r = Rect(0, 0, 15, 17);
  PaintEditButtonFace(DC(), r, clBtnFace, bfsEllipsis, 0, false, false, true, 0);
  // The key has to match the one the paint call above used. Only then is this the stored bitmap
  // itself, and filling it red changes what the next paint shows.
  TBitmap* face = ButtonsBitmapCache()->GetButtonBitmap(ButtonFaceKey(15, 17, bfsEllipsis, false, false, false, true, 0, 0));
  // Stands for faces painted before the system colours changed.
  face->Canvas()->Brush()->SetColor(clRed);
  face->Canvas()->FillRect(r);
  Clear();
  PaintEditButtonFace(DC(), r, clBtnFace, bfsEllipsis, 0, false, false, true, 0);
  EXPECT_EQ(CountColour(r, kRed), 15 * 17) << "without a reset the old face stays";
  ResetButtonBitmapCache();
  Clear();
  PaintEditButtonFace(DC(), r, clBtnFace, bfsEllipsis, 0, false, false, true, 0);
  EXPECT_EQ(CountColour(r, kRed), 0);
  // After the reset the face is drawn anew: three dots of 2 x 2 make 12 black pixels.
  EXPECT_EQ(CountColour(r, kBlack), 12) << "three 2 x 2 dots";
}

// ================================================================ face geometry

struct SpinCase {
  int Height;
  bool Flat;
  std::vector<int> ParentRows;  // rows of the face's interior filled with the parent colour
};

// GoogleTest finds this function by the argument's type and uses it in messages, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const SpinCase& c, std::ostream* os) { *os << "height " << c.Height << (c.Flat ? " flat" : ""); }

// Adds a parameter to the shared fixture, so each height runs as a test of its own with an empty
// cache.
class SpinFaces : public ButtonFaces, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinFaces, OnlyAnOddHeightOrAFlatFrameLeavesAMiddleLine) {
  const SpinCase c = GetParam();
  const int width = 15;
  const TRect r = Rect(0, 0, width, c.Height);
  // After the face style come the pressed part (0 for none), flat, active, enabled and the check
  // state. Red as the parent's colour makes the places easy to find where the button lets its
  // parent show.
  PaintEditButtonFace(DC(), r, clRed, bfsUpDown, 0, c.Flat, false, true, 0);
  // The frame of a flat button is in the parent's colour too. Leaving it out of the scan keeps its
  // top and bottom rows from being counted as interior rows.
  const int inset = c.Flat ? 1 : 0;
  std::vector<int> rows;
  for (int y = inset; y < c.Height - inset; ++y)
    if (RowIs(y, inset, width - inset, kRed)) rows.push_back(y);
  // A raised face of 17 rows has halves of 8 and one row left over, row 8; 16 rows divide evenly
  // and leave none. In a flat face the rows where the halves meet also carry the parent's colour,
  // so 17 gives 7, 8, 9 and 16 gives 7, 8.
  EXPECT_EQ(rows, c.ParentRows);
  // Flat and inactive: the button is framed in the parent's colour.
  EXPECT_EQ(RingIs(r, kRed), c.Flat);
  EXPECT_EQ(Pixel(width, 0), kBackground) << "nothing outside the rectangle";
}

// A TEST_P runs only for the values listed here. Even and odd heights are both needed, since only
// the odd ones leave a row over.
INSTANTIATE_TEST_SUITE_P(Heights, SpinFaces,
                         ::testing::Values(SpinCase{16, false, {}}, SpinCase{17, false, {8}},
                                           SpinCase{20, false, {}}, SpinCase{21, false, {10}},
                                           SpinCase{17, true, {7, 8, 9}}, SpinCase{16, true, {7, 8}}));

TEST_F(ButtonFaces, PressingASpinHalfChangesOnlyThatHalf) {
  const TRect r = Rect(0, 0, 15, 17);
  PaintEditButtonFace(DC(), r, clRed, bfsUpDown, 0, false, false, true, 0);
  TPaintSurface up;
  up.Reset(15, 17);
  // The unpressed face is copied before the second paint draws over it in the same place.
  BitBlt(up.DC(), 0, 0, 15, 17, DC(), 0, 0, SRCCOPY);
  PaintEditButtonFace(DC(), r, clRed, bfsUpDown, 2, false, false, true, 0);
  int topDiff = 0, bottomDiff = 0;
  // Rows 0 to 7 belong to the upper half. The middle row 8 is counted with the lower one, so the
  // strict check is on the upper half, where nothing may change.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 15; ++x)
      if (Pixel(x, y) != up.Pixel(x, y)) (y < 8 ? topDiff : bottomDiff)++;
  EXPECT_EQ(topDiff, 0);
  EXPECT_GT(bottomDiff, 0);
}

TEST_F(ButtonFaces, AFlatInactiveButtonIsFramedInItsParentsColourAndAnActiveOneShowsAnEdge) {
  const TRect r = Rect(0, 0, 15, 17);
  // These three styles draw one whole button, so one set of edge pixels fits them all. The samples
  // lie 3 pixels in from the corners, where the light and dark edges meet.
  for (TButtonFaceStyle face : {bfsDropDown, bfsEllipsis, bfsPlus}) {
    Clear();
    PaintEditButtonFace(DC(), r, clRed, face, 0, true, false, true, 0);
    EXPECT_TRUE(RingIs(r, kRed)) << int(face);
    Clear();
    PaintEditButtonFace(DC(), r, clRed, face, 0, true, true, true, 0);
    // An active button covers its whole rectangle with its own colours, so no pixel of the
    // parent's red may be left.
    EXPECT_EQ(CountColour(r, kRed), 0) << int(face);
    // A raised inner edge: highlight at the top-left, shadow at the bottom-right.
    EXPECT_EQ(Pixel(3, 0), Sys(COLOR_BTNHIGHLIGHT)) << int(face);
    EXPECT_EQ(Pixel(0, 3), Sys(COLOR_BTNHIGHLIGHT)) << int(face);
    EXPECT_EQ(Pixel(3, 16), Sys(COLOR_BTNSHADOW)) << int(face);
    EXPECT_EQ(Pixel(14, 3), Sys(COLOR_BTNSHADOW)) << int(face);
    // Pressed: a sunken outer edge.
    Clear();
    PaintEditButtonFace(DC(), r, clRed, face, 1, true, true, true, 0);
    // Pressing swaps the two edge colours: the top is now in shadow and the bottom is highlighted.
    EXPECT_EQ(Pixel(3, 0), Sys(COLOR_BTNSHADOW)) << int(face);
    EXPECT_EQ(Pixel(3, 16), Sys(COLOR_BTNHIGHLIGHT)) << int(face);
  }
}

TEST_F(ButtonFaces, EllipsisDotsFollowTheButtonSizeAndState) {
  struct Case {
    int Width;
    int DownButton;
    bool Enabled;
    int DotSize;
    int Gap;
  } cases[] = {
      {16, 0, true, 2, 2},   // interior 12 wide
      {15, 0, true, 2, 1},   // interior 11
      {11, 0, true, 1, 1},   // interior 7
      {16, 1, true, 2, 2},
      {16, 0, false, 2, 2},
  };
  for (const Case& c : cases) {
    Clear();
    const TRect r = Rect(0, 0, c.Width, 16);
    PaintEditButtonFace(DC(), r, clBtnFace, bfsEllipsis, c.DownButton, false, false, c.Enabled, 0);
    COLORREF dots = c.Enabled ? kBlack : Sys(COLOR_BTNSHADOW);
    // The search leaves out the two outer pixels on each side. The dots of a disabled button have
    // the shadow colour, which the button's edge uses as well, and the edge would stretch the box.
    TRect box = BoxWhere(Rect(2, 2, c.Width - 2, 14), [&](COLORREF p) { return p == dots; });
    const int inner = c.Width - 4;
    // The middle dot is centred first, then the start moves left by one dot and one gap. For width
    // 16: 2 + (12 - 2) / 2 - 2 - 2 = 3, and the box is 3 * 2 + 2 * 2 = 10 wide. A pressed button
    // shifts everything by one pixel right and down.
    int x = 2 + (inner - c.DotSize) / 2 - c.Gap - c.DotSize + (c.DownButton ? 1 : 0);
    int y = 2 + (12 - c.DotSize) / 2 + (c.DownButton ? 1 : 0);
    EXPECT_EQ(box, Bounds(x, y, 3 * c.DotSize + 2 * c.Gap, c.DotSize)) << c.Width << " down " << c.DownButton;
    // The box alone would also fit a solid bar. The count shows that the gaps are free: three dots
    // of 2 x 2 fill 12 of the 20 pixels in a 10 x 2 box.
    EXPECT_EQ(CountColour(box, dots), 3 * c.DotSize * c.DotSize);
    if (!c.Enabled) {
      // The highlight copy lies one pixel down and right.
      EXPECT_EQ(Pixel(box.Right, box.Bottom), Sys(COLOR_BTNHIGHLIGHT));
      EXPECT_EQ(CountColour(r, kBlack), 0);
    }
  }
}

TEST_F(ButtonFaces, PlusAndMinusBarsTakeTheirLengthFromTheShorterSide) {
  struct Case {
    int Size;  // of the square button
    bool Flat;
    bool Plus;
    int Pixels;  // in the text colour
  } cases[] = {
      // 16: interior 12, bar 6 x 2; the plus's vertical bar 2 x 6 overlaps it in 2 x 2.
      {16, false, false, 12},
      {16, false, true, 20},
      // 13: interior 9, bar 5 x 1.
      {13, false, false, 5},
      {13, false, true, 9},
      // 15: interior 11, bar 6 made odd (7); the plus lengthens it to 8 to centre the bars.
      {15, false, false, 14},
      {15, false, true, 28},
  };
  for (const Case& c : cases) {
    Clear();
    const TRect r = Rect(0, 0, c.Size, c.Size);
    DrawSignButton(DC(), r, c.Plus, false, false, c.Flat, true);
    // The totals count the crossing of the bars once. At size 16 that is 12 + 12 - 4 = 20, and at
    // size 13 it is 5 + 5 - 1 = 9.
    EXPECT_EQ(CountColour(r, kBlack), c.Pixels) << c.Size << (c.Plus ? " plus" : " minus");
  }
  // Flat: the interior is inset by one pixel, and an even bar on an odd side shortens.
  struct FlatCase {
    int Size;
    bool Plus;
    int Pixels;
  } flat[] = {{13, false, 10}, {13, true, 20}, {14, false, 12}};
  for (const FlatCase& c : flat) {
    Clear();
    const TRect r = Rect(0, 0, c.Size, c.Size);
    DrawSignButton(DC(), r, c.Plus, false, false, true, true);
    // Size 13 has an interior of 11 here: the minus is 5 x 2 = 10 pixels, and the plus uses two
    // bars of 6 x 2, so 12 + 12 - 4 = 20. Size 14 has an even interior of 12 and keeps the 6 x 2
    // bar.
    EXPECT_EQ(CountColour(r, kBlack), c.Pixels) << "flat " << c.Size << (c.Plus ? " plus" : " minus");
  }
}

TEST_F(ButtonFaces, CheckBoxFacesAreSquareAndShowTheirState) {
  struct Case {
    int CheckState;
    bool Enabled;
    COLORREF Mark;  // colour of the check mark, or the background when unchecked
    // This is a lower bound, because the exact shape of the mark is not what the test is about. A
    // 0 is treated differently below: it demands that there is no black at all.
    int Marks;      // expect at least this many pixels of it
  } cases[] = {
      {0, true, kBlack, 0},
      {1, true, kBlack, 10},
      {2, true, Sys(COLOR_BTNSHADOW), 10},
      {1, false, Sys(COLOR_GRAYTEXT), 10},
  };
  for (const Case& c : cases) {
    Clear();
    const TRect r = Rect(0, 0, 20, 13);  // a 13 x 13 square centred: x 3..15
    PaintEditButtonFace(DC(), r, clRed, bfsCheckBox, 0, false, false, c.Enabled, c.CheckState);
    // Columns 2 and 16 are the nearest ones outside the square, 3 and 15 its first and last.
    // Together the four samples fix its width at 13 and its place in the middle of 20.
    EXPECT_EQ(Pixel(2, 6), kBackground);
    EXPECT_EQ(Pixel(16, 6), kBackground);
    EXPECT_NE(Pixel(3, 6), kBackground);
    EXPECT_NE(Pixel(15, 6), kBackground);
    // The square shrunk by two pixels on each side. The frame can contain the same shadow colour
    // as a mixed mark and must not be counted as part of it.
    const TRect inside = Rect(5, 2, 14, 11);
    if (c.Marks == 0) { EXPECT_EQ(CountColour(inside, kBlack), 0); }
    else EXPECT_GE(CountColour(inside, c.Mark), c.Marks) << c.CheckState;
  }
  // Flat: a ring in the parent colour, or a sunken edge when active.
  Clear();
  PaintEditButtonFace(DC(), Rect(0, 0, 13, 13), clRed, bfsCheckBox, 0, true, false, true, 1);
  EXPECT_TRUE(RingIs(Rect(0, 0, 13, 13), kRed));
  // One pixel further in the ring is no longer red, so the parent's frame is exactly one pixel
  // wide.
  EXPECT_FALSE(RingIs(Rect(1, 1, 12, 12), kRed));
  Clear();
  PaintEditButtonFace(DC(), Rect(0, 0, 13, 13), clRed, bfsCheckBox, 0, true, true, true, 1);
  EXPECT_EQ(Pixel(5, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(5, 12), Sys(COLOR_BTNHIGHLIGHT));
}

TEST_F(ButtonFaces, DropDownFacesPointDownAndSpinHalvesPointAway) {
  struct Case {
    TButtonFaceStyle Face;
    int DownButton;
    bool ArrowUp;
  } cases[] = {{bfsDropDown, 0, false}, {bfsDropDown, 1, false}};
  for (const Case& c : cases) {
    Clear();
    PaintEditButtonFace(DC(), Rect(0, 0, 17, 17), clRed, c.Face, c.DownButton, false, false, true, 0);
    // The search stays two pixels inside the button, so that dark edge lines do not count as part
    // of the arrow.
    TRect arrow = BlackBox(Rect(2, 2, 15, 15));
    ASSERT_FALSE(IsRectEmpty(arrow));
    // A downward triangle is widest at its top row.
    int top = CountColour(Rect(0, arrow.Top, 17, arrow.Top + 1), kBlack);
    int bottom = CountColour(Rect(0, arrow.Bottom - 1, 17, arrow.Bottom), kBlack);
    EXPECT_GT(top, bottom);
  }
  Clear();
  PaintEditButtonFace(DC(), Rect(0, 0, 17, 21), clRed, bfsUpDown, 0, false, false, true, 0);
  // At height 21 the middle line is row 10. The two areas leave it out, and each holds the arrow
  // of one half.
  TRect up = BlackBox(Rect(0, 0, 17, 10)), down = BlackBox(Rect(0, 11, 17, 21));
  ASSERT_FALSE(IsRectEmpty(up));
  ASSERT_FALSE(IsRectEmpty(down));
  // The upper arrow must be narrower at its top row than at its bottom row, and the lower arrow
  // the other way round. This holds for whatever size the arrows are drawn in.
  EXPECT_LT(CountColour(Rect(0, up.Top, 17, up.Top + 1), kBlack),
            CountColour(Rect(0, up.Bottom - 1, 17, up.Bottom), kBlack));
  EXPECT_GT(CountColour(Rect(0, down.Top, 17, down.Top + 1), kBlack),
            CountColour(Rect(0, down.Bottom - 1, 17, down.Bottom), kBlack));
}

TEST_F(ButtonFaces, ImagesAreCentredAndClippedToTheirRectangle) {
  TImageList list(nullptr);
  TBitmap image;
  image.SetSize(16, 16);
  image.Canvas()->Brush()->SetColor(clRed);
  image.Canvas()->FillRect(Rect(0, 0, 16, 16));
  list.Add(&image, nullptr);
  auto red = [](COLORREF c) { return c == kRed; };
  DrawImageCentered(Canvas(), Rect(10, 10, 50, 50), &list, false, 0);
  // The image is centred in 40 x 40: 10 + (40 - 16) / 2 = 22, up to 38.
  EXPECT_EQ(BoxWhere(FullArea(), red), Rect(22, 22, 38, 38));
  Clear();
  DrawImageCentered(Canvas(), Rect(10, 10, 20, 50), &list, false, 0);
  // The rectangle is only 10 wide, so the centred image would reach from 7 to 23. It is cut to
  // 10..20, while the height has room for all 16 rows.
  EXPECT_EQ(BoxWhere(FullArea(), red), Rect(10, 22, 20, 38));
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn needs an existing region to write to and returns 0 when the device context has no
  // clip region. A region left behind would cut off everything painted later.
  EXPECT_EQ(GetClipRgn(DC(), none), 0) << "no clipping is left behind";
  DeleteObject(none);
  // Selected: blended with the highlight colour.
  Clear();
  DrawImageCentered(Canvas(), Rect(10, 10, 50, 50), &list, true, 0);
  // The blend reaches every pixel of the image, so no pure red is left, yet the middle still shows
  // something other than the background.
  EXPECT_EQ(CountWhere(FullArea(), red), 0);
  EXPECT_NE(Pixel(30, 30), kBackground);
}

// ================================================================ sizes

TEST(ButtonSizes, HeightsRoundHalfToEvenAndTheFlatWidthIsOddAndNarrow) {
  struct Case {
    int Width;
    bool Flat;
    int Height;
  } cases[] = {{10, true, 15}, {11, true, 16}, {13, true, 20}, {15, true, 22}, {7, false, 7}, {0, true, 0}};
  // A flat button is one and a half times as high as wide. Halves go to the even number: 11 gives
  // 16.5 and becomes 16, 13 gives 19.5 and becomes 20, 15 gives 22.5 and becomes 22. A button that
  // is not flat is as high as it is wide.
  for (const Case& c : cases) EXPECT_EQ(EditButtonHeightFor(c.Width, c.Flat), c.Height) << c.Width;
  EnsureGridTestApplication();
  int w = CalcFlatButtonWidth();
  EXPECT_EQ(w % 2, 1);
  // The width depends on the system's scroll bar metric, so it is checked for its limits and for
  // being odd, not for one fixed number.
  EXPECT_LE(w, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GE(w, 7);
  EXPECT_EQ(FlatButtonWidth(), w);
  EXPECT_EQ(CheckBoxGlyphWidth(), 13);
  EXPECT_EQ(CheckBoxGlyphHeight(), 13);
}

TEST(ButtonSizes, CheckBoxesArePlacedInCellsByAlignment) {
  EnsureGridTestApplication();
  struct Case {
    TRect Cell;
    TAlignment Alignment;
    TRect Expected;
  } cases[] = {
      {Rect(10, 10, 50, 40), taLeftJustify, Rect(10, 19, 23, 32)},   // 40 - 13 offset: 15 - 6 = 9
      {Rect(10, 10, 50, 40), taRightJustify, Rect(37, 19, 50, 32)},
      {Rect(10, 10, 50, 40), taCenter, Rect(10, 19, 23, 32)},
      {Rect(10, 10, 20, 18), taRightJustify, Rect(10, 10, 20, 18)},  // smaller than the glyph
      {Rect(10, 10, 23, 23), taRightJustify, Rect(10, 10, 23, 23)},  // exactly the glyph
  };
  // Right alignment puts the 13-pixel glyph at 50 - 13 = 37. Centred cells give the same place as
  // left-aligned ones. A cell without room for the glyph is returned whole, so the result never
  // reaches outside the cell.
  for (const Case& c : cases) EXPECT_EQ(PlaceCheckBoxInCell(c.Cell, c.Alignment), c.Expected) << c.Cell;
}

// ================================================================ edit-button descriptions

TEST(EditButtons, NumGlyphsIsKeptWithinOneToFour) {
  // The cast picks the constructor that takes a control. With null the description stands alone,
  // without an owning edit.
  TEditButtonEh b(static_cast<TWinControl*>(nullptr));
  // Values outside the range go to its nearer end, 9 to 4 and both 0 and -3 to 1, so the glyph
  // count can be used as a divisor.
  for (auto [in, out] : {std::pair{0, 1}, {1, 1}, {3, 3}, {4, 4}, {9, 4}, {-3, 1}}) {
    b.SetNumGlyphs(in);
    EXPECT_EQ(b.NumGlyphs(), out) << in;
  }
}

TEST(EditButtons, SettersTellTheOwnerOrTheCollection) {
  TEditButtonEh b(static_cast<TWinControl*>(nullptr));
  std::vector<TObject*> told;
  // The senders are collected as well as counted, so a notification naming the wrong object fails
  // too.
  b.OnChanged = TNotifyEvent::Lambda([&](TObject* s) { told.push_back(s); });
  b.SetStyle(ebsEllipsisEh);
  b.SetHint("Pick");
  b.SetHint("Pick");  // same text: no news
  b.SetWidth(12);
  b.SetWidth(12);
  b.SetVisible(true);
  b.SetShortCut(0x4041);  // a plain field
  // Four calls for style, hint, width and visible. The repeated hint and width change nothing and
  // stay silent, and the shortcut does not notify at all.
  EXPECT_EQ(told, (std::vector<TObject*>{&b, &b, &b, &b}));

  TEditButtonsEh buttons(nullptr);
  std::vector<TObject*> changed;
  buttons.OnChanged = TNotifyEvent::Lambda([&](TObject* s) { changed.push_back(s); });
  TEditButtonEh* item = buttons.Add();
  ASSERT_FALSE(changed.empty());
  // Adding the button has already notified. The list is emptied so that only the style change
  // below is measured.
  changed.clear();
  item->SetStyle(ebsPlusEh);
  // The collection passes the changed button on as the sender, not itself.
  EXPECT_EQ(changed, (std::vector<TObject*>{item}));
}

TEST(EditButtons, NewCollectionButtonsAreVisibleWhenTheCollectionFirstHearsOfThem) {
  TEditButtonsEh buttons(nullptr);
  std::vector<std::pair<bool, Word>> seen;
  // The state is taken during the notification, while Add is still running. Reading it after Add
  // returned would not show whether a listener had seen a button that was only half set up.
  buttons.OnChanged = TNotifyEvent::Lambda([&](TObject*) {
    for (int i = 0; i < buttons.Count(); ++i) seen.push_back({buttons.Items(i)->Visible(), buttons.Items(i)->ShortCut()});
  });
  TEditButtonEh* item = buttons.Add();
  EXPECT_TRUE(item->Is<TVisibleEditButtonEh>());
  ASSERT_FALSE(seen.empty());
  for (auto [visible, shortCut] : seen) {
    EXPECT_TRUE(visible);
    EXPECT_EQ(shortCut, 32808);
  }
  // A button made outside a collection starts hidden and without a shortcut, so the two defaults
  // belong to the collection's button class.
  TEditButtonEh plain(static_cast<TWinControl*>(nullptr));
  EXPECT_FALSE(plain.Visible());
  EXPECT_EQ(plain.ShortCut(), 0);
}

TEST(EditButtons, PublishedDefaultsDifferForVisibleButtons) {
  struct Case {
    TClass Class;
    const char* Prop;
    Int64 Default;
  } cases[] = {
      {TEditButtonEh::StaticClass(), "Visible", 0},
      {TEditButtonEh::StaticClass(), "ShortCut", 0},
      {TEditButtonEh::StaticClass(), "NumGlyphs", 1},
      {TVisibleEditButtonEh::StaticClass(), "Visible", 1},
      {TVisibleEditButtonEh::StaticClass(), "ShortCut", 32808},
  };
  for (const Case& c : cases) {
    const TPropInfo* p = GetPropInfo(c.Class, c.Prop);
    // A missing property has to stop the test here, because the next lines read through the
    // pointer.
    ASSERT_NE(p, nullptr) << c.Prop;
    EXPECT_TRUE(p->HasDefault);
    // The published default has to agree with the value the constructor sets. The test above finds
    // 32808 and visible on a new collection button, and the same numbers are expected here.
    EXPECT_EQ(p->OrdDefault, c.Default) << c.Class->Name() << "." << c.Prop;
  }
  // Published in the order of the description, the redeclared ones keeping their places.
  std::vector<String> names;
  for (const TPropInfo* p : TVisibleEditButtonEh::StaticClass()->Properties()) names.push_back(p->Name);
  // Properties come first and events last, each group in alphabetical order. Redeclaring Visible
  // and ShortCut in the derived class must neither move them nor list them twice.
  EXPECT_EQ(names, (std::vector<String>{"DropdownMenu", "Glyph", "Hint", "NumGlyphs", "ShortCut", "Style", "Visible",
                                        "Width", "OnClick", "OnDown"}));
}

TEST(EditButtons, AssignCopiesEverySetting) {
  EnsureGridTestApplication();
  TPopupMenu menu(nullptr);
  TEditButtonEh src(static_cast<TWinControl*>(nullptr));
  int clicks = 0;
  src.SetDropdownMenu(&menu);
  TBitmap glyph;
  // An uneven size that no default is likely to have, so the width found in the copy must come
  // from this glyph.
  glyph.SetSize(8, 4);
  src.SetGlyph(&glyph);
  src.SetHint("hint");
  src.SetNumGlyphs(2);
  src.SetShortCut(0x2071);
  src.SetStyle(ebsUpDownEh);
  src.SetVisible(true);
  src.SetWidth(14);
  src.OnClick = TButtonClickEventEh::Lambda([&](TObject*, bool&) { ++clicks; });

  TEditButtonEh dst(static_cast<TWinControl*>(nullptr));
  dst.Assign(&src);
  EXPECT_EQ(dst.DropdownMenu(), &menu);
  EXPECT_EQ(dst.Glyph()->Width(), 8);
  // The glyph is copied into the target's own object, while the menu above is the same object in
  // both. Changing one button's glyph later leaves the other alone.
  EXPECT_NE(dst.Glyph(), src.Glyph());
  EXPECT_EQ(dst.Hint(), "hint");
  EXPECT_EQ(dst.NumGlyphs(), 2);
  EXPECT_EQ(dst.ShortCut(), 0x2071);
  EXPECT_EQ(dst.Style(), ebsUpDownEh);
  EXPECT_TRUE(dst.Visible());
  EXPECT_EQ(dst.Width(), 14);
  bool handled = false;
  // Calling the handler through the copy raises the counter that the source's handler captured,
  // which proves that the event itself was copied.
  dst.OnClick(&dst, handled);
  EXPECT_EQ(clicks, 1);
}

// ================================================================ the button control

class EditButtonControl : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridTestApplication();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 200, 100);
    Button = new TEditButtonControlEh(Form);
    Button->SetParent(Form);
    // The button is 20 pixels high, so y below 10 is the upper half. The tests use 3 and 4 for it,
    // and 15 and 17 for the lower half.
    Button->SetBounds(10, 10, 15, 20);
    Button->SetStyle(ebsUpDownEh);
    Button->OnDown = TButtonDownEventEh::Lambda([this](TObject*, bool Top, bool& AutoRepeat, bool&) {
      Downs.push_back(Top);
      // A handler ends the repeat by clearing this flag. StopAfter is high by default, so only a
      // test that lowers it sees the repeat end this way.
      if (int(Downs.size()) >= StopAfter) AutoRepeat = false;
    });
    Button->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++Clicks; });
  }
  // The form is the button's owner and parent, so deleting the form takes the button along.
  void TearDown() override { delete Form; }

  // The message goes straight to the control, so no visible window or real pointer is needed. The
  // coordinates are the control's own.
  void Press(int Y) { Button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, Y)); }
  void Move(int Y) { Button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, Y)); }
  void Release(int Y) { Button->Perform(WM_LBUTTONUP, 0, MakeLParam(5, Y)); }
  // Calls the timer's handler directly, so tests neither wait nor depend on the clock. It also
  // runs while the timer is disabled, and it needs a spin half to have been pressed before, since
  // the timer does not exist until then.
  void Tick() { Button->AutoRepeatTimer()->OnTimer()(Button->AutoRepeatTimer()); }

  TForm* Form = nullptr;
  TEditButtonControlEh* Button = nullptr;
  std::vector<bool> Downs;
  int StopAfter = 1000;
  int Clicks = 0;
};

TEST_F(EditButtonControl, HoldingASpinHalfRepeatsAfter400AndThenEvery100Milliseconds) {
  // The press itself is the first call and three ticks bring it to four.
  StopAfter = 4;
  Press(3);
  EXPECT_EQ(Button->DownButton(), 1);
  EXPECT_EQ(Downs, std::vector<bool>{true});
  TTimer* timer = Button->AutoRepeatTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 400u);
  Tick();
  // The first tick shortens the interval from the starting delay of 400 to the repeat rate of 100.
  EXPECT_EQ(timer->Interval(), 100u);
  EXPECT_EQ(Downs.size(), 2u);
  Tick();
  EXPECT_TRUE(timer->Enabled());
  Tick();  // the fourth call clears AutoRepeat
  EXPECT_EQ(Downs.size(), 4u);
  EXPECT_FALSE(timer->Enabled());
  Release(3);
  // The repeat has ended by itself, but the mouse button was still down. Letting go over the same
  // half counts as one click, however many repeats there were.
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Button->DownButton(), 0);
}

TEST_F(EditButtonControl, ReleasingEndsTheRepeatAndTheBottomHalfCountsDown) {
  Press(17);
  EXPECT_EQ(Button->DownButton(), 2);
  EXPECT_EQ(Downs, std::vector<bool>{false});
  Tick();
  Release(17);
  // The timer object remains after the release and is only disabled.
  EXPECT_FALSE(Button->AutoRepeatTimer()->Enabled());
  EXPECT_EQ(Downs, (std::vector<bool>{false, false}));
  EXPECT_EQ(Clicks, 1);
}

TEST_F(EditButtonControl, SlidingOffThePressedHalfReleasesItWithoutAClick) {
  Press(3);
  Move(15);  // into the lower half
  // The button goes up although the mouse button is still held, and the lower half is not pressed
  // in its place.
  EXPECT_EQ(Button->State(), bsUp);
  size_t before = Downs.size();
  Tick();  // no repeat while the button is up
  EXPECT_EQ(Downs.size(), before);
  Release(15);
  EXPECT_EQ(Clicks, 0);
  // The release outside must leave no flag behind, or the following ordinary click would be
  // swallowed.
  EXPECT_FALSE(Button->SkipNextClick());
  // The next plain press and release clicks again.
  Press(15);
  Release(15);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(EditButtonControl, SlidingBackOntoThePressedHalfPressesItAgain) {
  Press(3);
  Move(15);
  EXPECT_EQ(Button->State(), bsUp);
  Move(4);  // back onto the top half
  EXPECT_EQ(Button->State(), bsDown);
  EXPECT_EQ(Button->DownButton(), 1);
  size_t before = Downs.size();
  Tick();
  // The timer handler does nothing while the button is up and works again once the pointer is back
  // over the half where the press began.
  EXPECT_EQ(Downs.size(), before + 1) << "the repeat resumes";
  Release(4);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Button->State(), bsUp);
}

TEST_F(EditButtonControl, OtherStylesPressAsAWholeWithoutRepeating) {
  Button->SetStyle(ebsEllipsisEh);
  Press(17);
  EXPECT_EQ(Button->DownButton(), 1);
  EXPECT_EQ(Downs, std::vector<bool>{true});
  // No timer is even created for a style that does not repeat, so Tick must not be used here.
  EXPECT_EQ(Button->AutoRepeatTimer(), nullptr);
  Release(17);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(EditButtonControl, AlwaysDownKeepsTheButtonPressed) {
  Button->SetStyle(ebsDropDownEh);
  Button->SetAlwaysDown(true);
  // Staying down is done through the button's group: it gets group 1 and may not be released.
  // Switching AlwaysDown off has to undo all of these settings, or the button would go on behaving
  // as a member of a group.
  EXPECT_TRUE(Button->Down());
  EXPECT_EQ(Button->GroupIndex(), 1);
  EXPECT_FALSE(Button->AllowAllUp());
  EXPECT_EQ(Button->DownButton(), 1);
  EXPECT_EQ(Button->State(), bsExclusive);
  Button->SetAlwaysDown(false);
  EXPECT_FALSE(Button->Down());
  EXPECT_EQ(Button->GroupIndex(), 0);
  EXPECT_TRUE(Button->AllowAllUp());
  EXPECT_EQ(Button->DownButton(), 0);
}

TEST_F(EditButtonControl, ControlsMadeForAButtonLiveInTheEdit) {
  TWinControl* edit = new TWinControl(Form);
  edit->SetParent(Form);
  TEditButtonEh main(edit);
  TEditButtonControlEh* c = main.CreateEditButtonControl();
  EXPECT_EQ(c->Owner(), edit);
  EXPECT_EQ(c->Parent(), edit);
  // The description has no width set, so this is the size a new control starts with. The edit can
  // change it later.
  EXPECT_EQ(c->Width(), 10);
  EXPECT_EQ(c->Height(), 17);
  EXPECT_TRUE(c->Visible());
  EXPECT_FALSE(c->Transparent());
  EXPECT_TRUE(c->ControlStyle().Contains(csReplicatable));
}

TEST_F(EditButtonControl, PaintingDrawsTheFaceOfTheStyle) {
  Button->SetStyle(ebsPlusEh);
  Button->SetBounds(10, 10, 16, 16);
  TPaintSurface s;
  s.Reset(16, 16);
  // The device context travels in WParam, so the button paints onto the test surface and not into
  // a window.
  Button->Perform(WM_PAINT, WPARAM(s.DC()), 0);
  // The same 20 black pixels that DrawSignButton gives for a plus of size 16, so the control uses
  // the same face.
  EXPECT_EQ(s.CountColour(Rect(0, 0, 16, 16), kBlack), 20);
}

TEST_F(EditButtonControl, AGlyphButtonDrawsItsGlyphCentredAndShiftedWhilePressed) {
  Button->SetStyle(ebsGlyphEh);
  Button->SetBounds(10, 10, 16, 16);
  TBitmap glyph;
  glyph.SetSize(6, 6);
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(Rect(0, 0, 6, 6));
  // Without this pixel the lower-left colour would be red, and the whole glyph would be
  // transparent. One white corner does not shrink the red box, because other red pixels remain in
  // its column and row.
  glyph.Canvas()->SetPixels(0, 5, clWhite);  // the lower-left colour is the transparent one
  Button->SetGlyph(&glyph);
  // Each call paints onto a fresh surface, so nothing of an earlier state can remain in the box.
  auto paint = [&] {
    TPaintSurface s;
    s.Reset(16, 16);
    Button->Perform(WM_PAINT, WPARAM(s.DC()), 0);
    return s.BoxWhere(Rect(0, 0, 16, 16), [](COLORREF c) { return c == RGB(255, 0, 0); });
  };
  TRect up = paint();
  EXPECT_EQ(up.Width(), 6);
  EXPECT_EQ(up.Height(), 6);
  // (16 - 6) / 2 = 5, with one pixel allowed either way for rounding and the frame.
  EXPECT_NEAR(up.Left, 5, 1);
  EXPECT_NEAR(up.Top, 5, 1);
  Press(8);
  TRect down = paint();
  EXPECT_EQ(down.Left, up.Left + 1);
  EXPECT_EQ(down.Top, up.Top + 1);
  Release(8);
  EXPECT_EQ(paint().Left, up.Left);
}

// ================================================================ drop-down placement

namespace {
// Stands in for a drop-down window and records the grip messages, which the placement sends to
// tell it where its sizing grip belongs. All other messages take their normal way.
class TGripRecorder : public TWinControl {
public:
  using TWinControl::TWinControl;
  std::vector<WPARAM> Sides;
  void Dispatch(TMessage& M) override {
    if (M.Msg == CM_GRIPSIDE) {
      Sides.push_back(M.WParam);
      // The message ends here, so the base class does not act on it while the sides are compared.
      return;
    }
    TWinControl::Dispatch(M);
  }
};
}  // namespace

TEST(DropDownPlacement, DropDownsStayInTheWorkAreaAndMoveTheirGrip) {
  EnsureGridTestApplication();
  ASSERT_NE(Screen, nullptr);
  const TRect work = Screen->MonitorFromRect(Rect(10, 10, 20, 20))->WorkareaRect();
  // The fixed distances in the table need this much room. On a smaller work area a 100-pixel
  // drop-down might not fit where its case expects it.
  ASSERT_GT(work.Height(), 300);
  // All cases are written relative to the work area, so they hold for any screen size and any
  // position of the task bar.
  const int L = work.Left, T = work.Top, R = work.Right, B = work.Bottom;
  struct Case {
    const char* Name;
    TRect Master;
    int Width, Height;
    TDropDownAlign Align;
    TPoint Expected;
    int ExpectedWidth, ExpectedHeight;
    // The two messages in order. The first is 3 when the window hangs below its master and 2 when
    // it stands above. The second is 1 normally and 0 when the window is aligned to the right or
    // had to move left from the right border.
    std::vector<WPARAM> Sides;
  } cases[] = {
      {"below", Rect(L + 50, T + 50, L + 150, T + 70), 120, 100, daLeft, {L + 50, T + 70}, 120, 100, {3, 1}},
      {"right aligned", Rect(L + 50, T + 50, L + 150, T + 70), 120, 100, daRight, {L + 30, T + 70}, 120, 100, {3, 0}},
      {"centred", Rect(L + 50, T + 50, L + 150, T + 70), 120, 100, daCenter, {L + 40, T + 70}, 120, 100, {3, 1}},
      {"above", Rect(L + 50, B - 40, L + 150, B - 20), 120, 100, daLeft, {L + 50, B - 140}, 120, 100, {2, 1}},
      // Fits on neither side: the larger room, shortened to it.
      {"shortened above", Rect(L + 50, B - 100, L + 150, B - 80), 120, work.Height(), daLeft,
       {L + 50, T}, 120, work.Height() - 100, {2, 1}},
      {"shortened below", Rect(L + 50, T + 80, L + 150, T + 100), 120, work.Height(), daLeft,
       {L + 50, T + 100}, 120, work.Height() - 100, {3, 1}},
      // Horizontal overflow.
      {"past the right", Rect(R - 60, T + 50, R - 10, T + 70), 120, 100, daLeft, {R - 120, T + 70}, 120, 100, {3, 0}},
      {"past the left", Rect(L + 10, T + 50, L + 60, T + 70), 120, 100, daRight, {L, T + 70}, 120, 100, {3, 1}},
      {"too wide", Rect(L + 10, T + 50, L + 60, T + 70), work.Width() + 50, 100, daLeft, {L, T + 70}, work.Width(),
       100, {3, 0}},
  };
  for (const Case& c : cases) {
    // Placement may shrink the window, so each case gets a new one with its full size.
    TGripRecorder drop(nullptr);
    drop.SetBounds(0, 0, c.Width, c.Height);
    // Centred: 50 + (100 - 120) / 2 = 40 from the left. Above: B - 40 - 100 = B - 140. Past the
    // right border the window moves back to R - 120, and one wider than the work area starts at L
    // and is cut to its width.
    TPoint p = PlaceDropDownAtRect(c.Master, &drop, c.Align);
    EXPECT_EQ(p, c.Expected) << c.Name;
    EXPECT_EQ(drop.Width(), c.ExpectedWidth) << c.Name;
    EXPECT_EQ(drop.Height(), c.ExpectedHeight) << c.Name;
    EXPECT_EQ(drop.Sides, c.Sides) << c.Name;
  }
}

TEST(DropDownPlacement, UnderAControlUsesItsScreenRectangle) {
  EnsureGridTestApplication();
  TForm form(nullptr);
  form.SetBounds(40, 30, 300, 200);
  TWinControl* edit = new TWinControl(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 20, 100, 21);
  TGripRecorder drop(nullptr);
  drop.SetBounds(0, 0, 80, 60);
  // The edit sits at 10, 20 in the form's client area, so its screen position includes whatever
  // border and caption the form has.
  TPoint origin = form.ClientToScreen({10, 20});
  EXPECT_EQ(PlaceDropDownUnder(edit, &drop, daLeft), (TPoint{origin.X, origin.Y + 21}));
  // Aligned to the right edges, the 80-pixel window starts 100 - 80 = 20 pixels further in.
  EXPECT_EQ(PlaceDropDownUnder(edit, &drop, daRight), (TPoint{origin.X + 20, origin.Y + 21}));
}

// ================================================================ small helpers

TEST(ToolHelpers, VariantsEqualComparesArraysByTheirFirstDimension) {
  // The bounds come in pairs, low and high for each dimension. Both arrays have rows 0 to 1, but
  // the second has columns 0 to 3 where the first has only column 0.
  Variant a2 = VarArrayCreate({0, 1, 0, 0}, varVariant);
  Variant b2 = VarArrayCreate({0, 1, 0, 3}, varVariant);
  for (int i = 0; i <= 1; ++i) {
    // Column 0 is filled alike in both, so they compare as equal although the second array has
    // further, empty columns.
    a2.PutElement({i, 0}, i * 10);
    b2.PutElement({i, 0}, i * 10);
  }
  struct Case {
    const char* Name;
    Variant A, B;
    bool Equal;
  } cases[] = {
      {"null and empty", Null(), Variant(), false},
      {"empty and empty", Variant(), Variant(), true},
      {"null and null", Null(), Null(), true},
      {"empty and zero", Variant(), Variant(0), false},
      {"numbers", Variant(3), Variant(3.0), true},
      {"strings", Variant("合同"), Variant("合同"), true},
      {"string and number", Variant("12"), Variant(12), true},
      {"different strings", Variant("a"), Variant("A"), false},
      {"arrays", VarArrayOf({1, "x"}), VarArrayOf({1, "x"}), true},
      {"array elements differ", VarArrayOf({1, "x"}), VarArrayOf({1, "y"}), false},
      {"array lengths differ", VarArrayOf({1}), VarArrayOf({1, 2}), false},
      {"array and value", VarArrayOf({1}), Variant(1), false},
      {"second dimensions differ", a2, b2, true},
      {"dimension counts differ", a2, VarArrayOf({0, 10}), false},
      {"incomparable", Variant("abc"), Variant(12), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToolCtrlsEh::VariantsEqual(c.A, c.B), c.Equal) << c.Name;
    // Each pair is compared in both orders, since the result must not depend on which value is an
    // array, null or of another type.
    EXPECT_EQ(ToolCtrlsEh::VariantsEqual(c.B, c.A), c.Equal) << c.Name << " (swapped)";
  }
}

TEST(ToolHelpers, SecondClicksCountWithinTheDoubleClickTimeAndDistance) {
  EnsureGridTestApplication();
  struct Case {
    TPoint Old, New;
    DWORD Interval;
    bool Double;
  } cases[] = {
      {{10, 10}, {10, 10}, 0, true},    {{10, 10}, {14, 6}, 500, true},  {{10, 10}, {15, 10}, 100, false},
      {{10, 10}, {10, 15}, 100, false}, {{10, 10}, {10, 10}, 501, false},
  };
  // The table marks the limits: 4 pixels in either direction and 500 milliseconds still count, 5
  // pixels or 501 milliseconds do not. Both distances are checked separately, so 4 across and 4 up
  // is still a double click.
  for (const Case& c : cases)
    EXPECT_EQ(IsSecondClickOfDoubleClick(c.Old, c.New, c.Interval), c.Double) << c.New.X << "," << c.New.Y;
}

class DottedLines : public TGridPaintFixture {
protected:
  // Returns the positions of the black pixels along one row or column, so a wrong start, spacing
  // or end all show in the same comparison.
  std::vector<int> DotsAlong(bool Horizontal, int Fixed, int From, int To) {
    std::vector<int> at;
    for (int i = From; i < To; ++i)
      if ((Horizontal ? Pixel(i, Fixed) : Pixel(Fixed, i)) == kBlack) at.push_back(i);
    return at;
  }
};

// Dots lie where X + Y is even, or odd when the parity flag is set, whatever point the line starts
// from. From (10, 10) with the flag set, the first dot is therefore 11, while from (11, 10) it is
// the starting point itself. Lines drawn separately thus share one pattern where they meet.
TEST_F(DottedLines, DotsFollowTheParityLattice) {
  struct Case {
    TPoint From;
    int Length;
    bool Parity;
    bool Horizontal;
    std::vector<int> Dots;
  } cases[] = {
      {{10, 10}, 10, false, true, {10, 12, 14, 16, 18}},
      {{10, 10}, 11, false, true, {10, 12, 14, 16, 18, 20}},
      {{10, 10}, 10, true, true, {11, 13, 15, 17, 19}},  // starts one later, one shorter
      {{11, 10}, 4, true, true, {11, 13}},
      {{10, 11}, 7, false, false, {12, 14, 16}},
      {{10, 10}, 1, true, true, {}},
  };
  for (const Case& c : cases) {
    Clear();
    Canvas()->Pen()->SetColor(clBlack);
    Canvas()->Pen()->SetWidth(1);
    DrawDottedLine(Canvas(), c.From, c.Length, c.Parity, c.Horizontal);
    int fixed = c.Horizontal ? c.From.Y : c.From.X;
    int start = c.Horizontal ? c.From.X : c.From.Y;
    // The scan begins two pixels early and ends three late, so dots drawn beyond either end of the
    // line are found as well.
    EXPECT_EQ(DotsAlong(c.Horizontal, fixed, start - 2, start + c.Length + 3), c.Dots)
        << c.From.X << "," << c.From.Y << " length " << c.Length;
  }
}

TEST_F(DottedLines, TreeNodeLinesDrawTheBoxAndTheLinesOfTheirKind) {
  const TRect cell = Rect(0, 0, 20, 20);  // centre (10, 10), box 6..14
  auto shadow = Sys(COLOR_BTNSHADOW);
  struct Case {
    int Kind;
    bool Box, Plus, Up, Down, Right;
  } cases[] = {
      {0, true, false, true, true, true},   {1, true, false, true, false, true},
      {2, true, false, false, true, true},  {3, true, true, true, true, true},
      {5, true, true, false, true, true},   {6, false, false, true, true, true},
      {7, false, false, true, false, true}, {8, false, false, false, true, true},
      {9, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    Clear();
    DrawTreeNodeLines(Canvas(), cell, c.Kind, 1.0, 1.0, false);
    // Two opposite corners are enough to tell the frame, since the lines from the centre do not
    // pass through them.
    EXPECT_EQ(Pixel(6, 6) == shadow && Pixel(14, 14) == shadow, c.Box) << c.Kind;
    if (c.Box) {
      EXPECT_EQ(Pixel(8, 10), RGB(0, 0, 0)) << "minus bar, kind " << c.Kind;
      // The pixel above the middle is black only when the upright bar is there. The horizontal bar
      // is common to both signs and was checked just before.
      EXPECT_EQ(Pixel(10, 8) == kBlack, c.Plus) << c.Kind;
      // A point inside the box but beside both bars. It must be white, so the box hides any lines
      // that would run through it.
      EXPECT_EQ(Pixel(9, 9), kWhite) << c.Kind;
    }
    auto anyShadow = [&](const TRect& r) { return CountColour(r, shadow) > 0; };
    // The strips lie outside the box and around the centre at 10. Lines may be dotted, so a single
    // pixel of the line colour counts as a line.
    EXPECT_EQ(anyShadow(Rect(9, 0, 12, 5)), c.Up) << c.Kind;
    EXPECT_EQ(anyShadow(Rect(9, 16, 12, 20)), c.Down) << c.Kind;
    EXPECT_EQ(anyShadow(Rect(16, 9, 20, 12)), c.Right) << c.Kind;
  }
}

// ================================================================ faces under the desktop's theme

namespace {

// The desktop's theme for one test; the faces cached before it are not reused.
class ThemedButtonFaces : public ButtonFaces {
protected:
  void SetUp() override {
    ButtonFaces::SetUp();
    // The theme backend is a setting of the whole process. The earlier one is kept and put back in
    // TearDown, or later tests would paint with this theme.
    FPrevious = SetThemeBackend(DesktopThemeBackend());
  }
  void TearDown() override { SetThemeBackend(FPrevious); }
  // The theme's own drawing of a part on white, as a cached face is drawn.
  std::vector<COLORREF> Theme(const char* Class, int Part, int State, const TRect& R) {
    // This clears the shared test surface. A test has to read its own pixels before calling Theme,
    // or paint its face afterwards.
    Clear(RGB(255, 255, 255));
    HTHEME t = OpenThemeData(0, Class);
    EXPECT_NE(t, 0) << Class;
    DrawThemeBackground(t, DC(), Part, State, R, nullptr);
    CloseThemeData(t);
    return Pixels(R);
  }
  std::vector<COLORREF> Pixels(const TRect& R) {
    // Row by row from the top left, so a caller can find pixel x, y of an area 17 wide at y * 17 +
    // x.
    std::vector<COLORREF> out;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) out.push_back(Pixel(x, y));
    return out;
  }

private:
  TThemeBackend* FPrevious = nullptr;
};

}  // namespace

TEST_F(ThemedButtonFaces, DropDownSpinAndCheckFacesAreTheThemesPartsInTheirStates) {
  ASSERT_TRUE(IsThemeActive());
  const TRect r = Rect(0, 0, 17, 17);
  struct Case {
    const char* Name;
    // Painting is held in a function because it has to happen later, after Theme has drawn the
    // expected picture on the same surface and the surface has been cleared.
    std::function<void()> Face;
    const char* Class;
    int Part, State;
  } cases[] = {
      {"drop-down", [&] { PaintEditButtonFace(DC(), r, clRed, bfsDropDown, 0, false, false, true, 0); }, "ComboBox", 1, 1},
      {"drop-down active", [&] { PaintEditButtonFace(DC(), r, clRed, bfsDropDown, 0, false, true, true, 0); }, "ComboBox", 1, 2},
      {"drop-down pressed", [&] { PaintEditButtonFace(DC(), r, clRed, bfsDropDown, 1, false, true, true, 0); }, "ComboBox", 1, 3},
      {"drop-down disabled", [&] { PaintEditButtonFace(DC(), r, clRed, bfsDropDown, 0, false, false, false, 0); }, "ComboBox", 1, 4},
      {"check box", [&] { PaintEditButtonFace(DC(), r, clRed, bfsCheckBox, 0, false, false, true, 0); }, "Button", 3, 1},
      {"checked", [&] { PaintEditButtonFace(DC(), r, clRed, bfsCheckBox, 0, false, false, true, 1); }, "Button", 3, 5},
      {"mixed, disabled", [&] { PaintEditButtonFace(DC(), r, clRed, bfsCheckBox, 0, false, false, false, 2); }, "Button", 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<COLORREF> expected = Theme(c.Class, c.Part, c.State, r);
    Clear();
    c.Face();
    // The whole face is compared pixel by pixel. The table also fixes the priority of the states:
    // a button that is both active and pressed shows the theme's pressed state.
    EXPECT_EQ(Pixels(r), expected);
  }
  // Spin halves: the upper (hot: the button is active) and the lower (pressed) spin part.
  std::vector<COLORREF> up = Theme("Spin", 1, 2, Rect(0, 0, 17, 10)), down = Theme("Spin", 2, 3, Rect(0, 10, 17, 20));
  Clear();
  // The lower half is pressed on an active button, so the two halves show different states at
  // once. With 20 rows they divide evenly and no middle line comes between them.
  PaintEditButtonFace(DC(), Rect(0, 0, 17, 20), clRed, bfsUpDown, 2, false, true, true, 0);
  EXPECT_EQ(Pixels(Rect(0, 0, 17, 10)), up);
  EXPECT_EQ(Pixels(Rect(0, 10, 17, 20)), down);
}

TEST_F(ThemedButtonFaces, EllipsisButtonsStandOnAToolBarButtonWhenFlatElseOnAPushButton) {
  const TRect r = Rect(0, 0, 17, 17);
  for (bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "3-D");
    Clear();
    PaintEditButtonFace(DC(), r, clRed, bfsEllipsis, 0, flat, true, true, 0);
    std::vector<COLORREF> shown = Pixels(r);
    // Outside the dots (the face inset by 1 or 2 pixels, then its middle), the theme's part.
    std::vector<COLORREF> part = Theme(flat ? "ToolBar" : "Button", 1, 2, r);
    int same = 0, ring = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 17; ++x) {
        // The dots cover part of the theme's picture, so five rows are left out. The other 12 rows
        // of 17 pixels, 204 in all, must match exactly.
        if (y >= 6 && y <= 10) continue;  // the dots' row
        ++ring;
        same += shown[std::size_t(y * 17 + x)] == part[std::size_t(y * 17 + x)];
      }
    EXPECT_EQ(same, ring);
    // The comparison above skips the dots' rows, so a face without any dots would pass it. This
    // check makes sure that they are drawn.
    EXPECT_GT(std::count(shown.begin(), shown.end(), GetSysColor(COLOR_BTNTEXT)), 0) << "the dots";
  }
  // The classic face is another picture: a face cached under one look is not shown under the other.
  Clear();
  PaintEditButtonFace(DC(), r, clRed, bfsEllipsis, 0, true, true, true, 0);
  std::vector<COLORREF> themed = Pixels(r);
  // The theme changes without a cache reset, with the same size, style and state. If the look were
  // not told apart, the themed face would come out of the cache again.
  SetThemeBackend(ClassicThemeBackend());
  Clear();
  PaintEditButtonFace(DC(), r, clRed, bfsEllipsis, 0, true, true, true, 0);
  EXPECT_NE(Pixels(r), themed);
  SetThemeBackend(DesktopThemeBackend());
}
