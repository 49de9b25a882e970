// What the button families and font boxes of the libraries share from the platform: the glyph
// cache with its state images, where a glyph and a caption go inside a button, the recent fonts
// of a font box and where its preview opens.
#include "StdTestUtil.h"
#include "core/Registry.h"
#include "core/StringList.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/FontPreview.h"
#include "gui/GlyphCache.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using namespace stdtest;

namespace {

// ---------------------------------------------------------------- glyph and caption placement

TEST(GlyphPlacement, EachLayoutMarginAndSpacingRuleAndBothCentrings) {
  using C = TGlyphCentring;
  // One row of the table: the inputs of PlaceGlyphAndText and the glyph corner and text rectangle
  // expected back. A Margin or Spacing of -1 asks for that distance to be computed.
  struct TCase {
    const char* Name;
    TRect Client;
    TPoint Offset, Glyph, Text;
    TButtonLayout Layout;
    int Margin, Spacing;
    C Centring;
    TPoint GlyphAt;
    TRect TextAt;
  };
  // The odd sizes leave an uneven remainder, so the two centrings differ: 21 - 16 leaves 5 rows
  // around the glyph, which puts it at 3 rounded and at 2 halved.
  const TRect odd = Rect(0, 0, 31, 21), tall = Rect(0, 0, 40, 50);
  // Worked by hand, the first row needs 16 + 4 + 10 = 30 of 31 columns. The one left over rounds
  // up to a margin of 1, so the text starts at 1 + 16 + 4 = 21; halved, the margin is 0 and the
  // text starts at 20. With both distances computed, 50 - 16 - 13 = 21 free rows give three gaps
  // of 7, hence the glyph at 7 and the text at 30.
  const TCase cases[] = {
      // Margin computed: the pair is centred along the axis; odd room rounds up or halves down.
      {"left, margin computed, rounded", odd, {0, 0}, {16, 16}, {10, 13}, blGlyphLeft, -1, 4, C::Rounded, {1, 3},
       Bounds(21, 4, 10, 13)},
      {"left, margin computed, halved", odd, {0, 0}, {16, 16}, {10, 13}, blGlyphLeft, -1, 4, C::Halved, {0, 2},
       Bounds(20, 4, 10, 13)},
      // Spacing computed: the room left after the margin and the glyph, halved around the text.
      {"right, spacing computed, rounded", odd, {0, 0}, {16, 16}, {10, 13}, blGlyphRight, 2, -1, C::Rounded, {13, 3},
       Bounds(2, 4, 10, 13)},
      {"right, spacing computed, halved", odd, {0, 0}, {16, 16}, {10, 13}, blGlyphRight, 2, -1, C::Halved, {13, 2},
       Bounds(2, 4, 10, 13)},
      // Both computed: the free room in three equal parts.
      {"top, both computed", tall, {0, 0}, {16, 16}, {20, 13}, blGlyphTop, -1, -1, C::Rounded, {12, 7},
       Bounds(10, 30, 20, 13)},
      // No caption: no spacing either.
      {"bottom, no caption", tall, {0, 0}, {16, 16}, {0, 0}, blGlyphBottom, 3, 4, C::Rounded, {12, 31},
       Bounds(20, 31, 0, 0)},
      // The client's corner and the pressed offset move both parts.
      {"left, moved client and offset", Rect(2, 3, 33, 24), {1, 1}, {16, 16}, {10, 13}, blGlyphLeft, -1, 4,
       C::Rounded, {4, 7}, Bounds(24, 8, 10, 13)},
  };
  for (const TCase& c : cases) {
    // Names the row in a failure message, since the expectations below are the same lines for each
    // case.
    SCOPED_TRACE(c.Name);
    const TGlyphPlacement p =
        PlaceGlyphAndText(c.Client, c.Offset, c.Glyph, c.Text, c.Layout, c.Margin, c.Spacing, c.Centring);
    EXPECT_EQ(p.GlyphPos.X, c.GlyphAt.X);
    EXPECT_EQ(p.GlyphPos.Y, c.GlyphAt.Y);
    EXPECT_EQ(p.TextBounds.Left, c.TextAt.Left);
    EXPECT_EQ(p.TextBounds.Top, c.TextAt.Top);
    EXPECT_EQ(p.TextBounds.Right, c.TextAt.Right);
    EXPECT_EQ(p.TextBounds.Bottom, c.TextAt.Bottom);
  }
}

// ---------------------------------------------------------------- the glyph cache

// A glyph family that records which state images it was asked to build, from which part of
// the strip.
class TProbeGlyph : public TCachedGlyph {
public:
  // MaxImages is the largest number of images a strip may hold for this family. The clOlive handed
  // to the base differs from the colour TakeTransparentColor returns, so a test can tell which of
  // the two is in use.
  explicit TProbeGlyph(int MaxImages = 4) : TCachedGlyph(MaxImages, clOlive) {}
  std::vector<std::pair<int, int>> Built;  // (state, part)

protected:
  TColor TakeTransparentColor(TBitmap*) const override { return clFuchsia; }
  // Called by the base when a state has no image yet. The returned list index is what StateImage
  // hands out, so the entries in Built count real builds and not lookups.
  int BuildStateImage(int State, int Part, int W, int H, TGlyphList* List) override {
    Built.emplace_back(State, Part);
    TBitmap image;
    image.SetSize(W, H);
    // Shifts the strip left until the wanted part starts at column 0; the bitmap's own size clips
    // the rest. Part 2 of a strip of 16 pixel images is drawn from -32.
    image.Canvas()->Draw(-Part * W, 0, Glyph());
    return List->AddImage(&image, nullptr);
  }
};

// Makes a strip of square images side by side, each in its own plain colour, so that one pixel
// tells which part was drawn. Images may be at most 5, the length of the colour table.
std::unique_ptr<TBitmap> GlyphStrip(int Images, int Size) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(Images * Size, Size);
  static const TColor colours[] = {clRed, clGreen, clBlue, clYellow, clAqua};
  for (int i = 0; i < Images; ++i) {
    b->Canvas()->Brush()->SetColor(colours[i]);
    b->Canvas()->FillRect(Rect(i * Size, 0, (i + 1) * Size, Size));
  }
  return b;
}

class GlyphCacheTest : public ::testing::Test {
protected:
  // The cache is shared by the glyphs of the whole process, so a glyph left alive elsewhere would
  // upset the list counts and the checks for null.
  void SetUp() override { ASSERT_EQ(GlyphCache(), nullptr) << "no glyph of another test left"; }
};

TEST_F(GlyphCacheTest, AStripGivesItsImagesAndEachStateIsBuiltOnceFromItsPart) {
  TProbeGlyph g;
  EXPECT_EQ(g.StateImage(0), -1) << "no picture, no image";
  EXPECT_EQ(GlyphCache(), nullptr) << "a glyph without a picture needs no list";
  auto strip = GlyphStrip(3, 16);
  g.SetGlyph(strip.get());
  EXPECT_EQ(g.NumGlyphs(), 3);
  EXPECT_EQ(g.TransparentColor(), clFuchsia) << "the family takes the picture's transparent colour";
  EXPECT_EQ(g.ImageSize().X, 16);
  // The order of these calls matters, because Built is compared as a sequence below. State 3 has
  // no part in a strip of three (parts 0 to 2) and falls back to part 0, yet it still gets an
  // image of its own.
  const int up = g.StateImage(0), held = g.StateImage(2), grouped = g.StateImage(3);
  EXPECT_EQ(g.StateImage(0), up) << "built once";
  EXPECT_EQ(g.Built, (std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {3, 0}}))
      << "a state beyond the strip is made from the up image";
  EXPECT_NE(up, held);
  EXPECT_NE(held, grouped);
  // The image drawn is the state's own part of the strip.
  TBitmap target;
  target.SetSize(16, 16);
  // The pixel read next lies in the middle of the image and must be blue, the third colour of the
  // strip, which is part 2.
  EXPECT_EQ(g.DrawState(target.Canvas(), 0, 0, 2).X, 16);
  EXPECT_EQ(target.Canvas()->Pixels(8, 8), clBlue);

  // One image: a held-down button shows the up image, without a slot of its own.
  auto single = GlyphStrip(1, 16);
  // A new picture drops the images built from the old one: state 0 was already built above, and
  // the count of one below is its rebuild.
  g.SetGlyph(single.get());
  EXPECT_EQ(g.NumGlyphs(), 1);
  g.Built.clear();
  // Whichever of the two calls runs first does the single build; the other finds the image there.
  EXPECT_EQ(g.StateImage(2), g.StateImage(0));
  EXPECT_EQ(g.Built.size(), 1u);
  // More images than the family draws: the strip is one picture.
  auto wide = GlyphStrip(5, 16);
  // The strip is 80 by 16, which would divide into five squares, but five is more than the four
  // this family allows, so it is not split.
  g.SetGlyph(wide.get());
  EXPECT_EQ(g.NumGlyphs(), 1);
  g.SetNumGlyphs(9);
  EXPECT_EQ(g.NumGlyphs(), 4) << "at most the family's image count";
}

TEST_F(GlyphCacheTest, GlyphsOfOneSizeShareAListWhoseFreedSlotsAreReusedAndTheCacheGoesWithTheLast) {
  auto small = GlyphStrip(2, 16), big = GlyphStrip(2, 24);
  auto a = std::make_unique<TProbeGlyph>(), b = std::make_unique<TProbeGlyph>(), c = std::make_unique<TProbeGlyph>();
  // Both glyphs take the same strip on purpose: equal pictures still get a slot each, which the
  // count of 2 for their list shows.
  a->SetGlyph(small.get());
  b->SetGlyph(small.get());
  c->SetGlyph(big.get());
  const int a0 = a->StateImage(0);
  b->StateImage(0);
  c->StateImage(0);
  ASSERT_NE(GlyphCache(), nullptr);
  EXPECT_EQ(a->GlyphList(), b->GlyphList()) << "one list for one size";
  EXPECT_NE(a->GlyphList(), c->GlyphList());
  EXPECT_EQ(GlyphCache()->ListCount(), 2);
  EXPECT_EQ(a->GlyphList()->Count(), 2);

  // The pointer is fetched before the release and stays usable after it, because the image b still
  // holds keeps the list alive.
  TGlyphList* shared = a->GlyphList();
  a->ReleaseImages();
  EXPECT_EQ(shared->Count(), 1) << "the slot is given back";
  // Builds a second state for b, which needs a slot just when the one of a has become free.
  b->StateImage(1);
  EXPECT_EQ(b->StateImage(1), a0) << "the freed slot is taken again";

  c.reset();
  EXPECT_EQ(GlyphCache()->ListCount(), 1) << "a list no glyph uses goes";
  // Here a has no images left, but b still lives, so the cache has to outlast this reset.
  a.reset();
  ASSERT_NE(GlyphCache(), nullptr);
  b.reset();
  EXPECT_EQ(GlyphCache(), nullptr) << "the last glyph frees the cache";
}

TEST(GlyphGray, WeighsTheChannelsAndKeepsTheTransparentColourAndTheFace) {
  const COLORREF transparent = RGB(128, 128, 0);
  // The weights add up to 256, so the shift by 8 brings the sum back to the channel range: 770 +
  // 3000 + 870 = 4640, which gives 18. White therefore stays 255.
  const int g = (77 * 10 + 150 * 20 + 29 * 30) >> 8;
  EXPECT_EQ(GrayOfColor(RGB(10, 20, 30), transparent), RGB(g, g, g));
  EXPECT_EQ(GrayOfColor(RGB(255, 255, 255), transparent), RGB(255, 255, 255));
  // Weighed like other colours, this one would become a gray of 113 and no longer match the
  // transparent colour when the image is masked.
  EXPECT_EQ(GrayOfColor(transparent, transparent), transparent);
  EXPECT_EQ(GrayOfColor(ColorToRGB(clBtnFace), transparent), ColorToRGB(clBtnFace));
}

// ---------------------------------------------------------------- recent fonts

class RecentFontsTest : public ::testing::Test {
protected:
  // A key per test name keeps the tests from reading each other's rows.
  const String Key = String("\\Software\\kelm tests\\RecentFonts ") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  TStringList Families, Items;

  void SetUp() override {
    ClearKey();
    // The object slot of each row carries the font type as a plain number, not a pointer, so it
    // must never be dereferenced or freed.
    for (const char* f : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"})
      Families.AddObject(f, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(4)));
    Items.Assign(&Families);
  }
  void TearDown() override { ClearKey(); }
  void ClearKey() {
    TRegistry reg;
    reg.DeleteKey(Key);
  }
  // Last is the index of the last recent row, not a count; -1 means there are none and gives an
  // empty result.
  std::vector<String> Rows(int Last) const {
    std::vector<String> r;
    for (int i = 0; i <= Last; ++i) r.push_back(Items.Strings(i));
    return r;
  }
  // Starts the search below the recent rows, so a face that is listed twice is found at its place
  // among the families. Gives -1 if it is not there.
  int Row(const String& Face, int Last) const {
    for (int i = Last + 1; i < Items.Count(); ++i)
      if (Items.Strings(i) == Face) return i;
    return -1;
  }
};

TEST_F(RecentFontsTest, AChoiceGoesOnTopTheSixthPushesTheOldestOutAndARecentOneMovesUp) {
  int last = -1;
  // The returned index has to be fed into the next call, because each new recent row pushes the
  // families down by one: Bravo starts at row 1 and is found at row 2 once Alpha is on top.
  for (const char* f : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) last = PromoteRecentFont(&Items, Row(f, last), last);
  EXPECT_EQ(Rows(last), (std::vector<String>{"Echo", "Delta", "Charlie", "Bravo", "Alpha"}));
  last = PromoteRecentFont(&Items, Row("Foxtrot", last), last);
  EXPECT_EQ(Rows(last), (std::vector<String>{"Foxtrot", "Echo", "Delta", "Charlie", "Bravo"})) << "five at most";
  EXPECT_EQ(Items.Count(), 7 + 5) << "the families stay below";
  // Chosen again, from below or among the recent rows: it moves up, nothing is added.
  last = PromoteRecentFont(&Items, Row("Charlie", last), last);
  EXPECT_EQ(Rows(last), (std::vector<String>{"Charlie", "Foxtrot", "Echo", "Delta", "Bravo"}));
  // Row 3 is Delta among the recent rows themselves, so this covers the move within the block,
  // where Bravo below it keeps its place.
  last = PromoteRecentFont(&Items, 3, last);
  EXPECT_EQ(Rows(last), (std::vector<String>{"Delta", "Charlie", "Foxtrot", "Echo", "Bravo"}));
  EXPECT_EQ(Items.Count(), 7 + 5);
}

TEST_F(RecentFontsTest, TheRecentRowsAreKeptAndAFaceNoLongerInstalledIsEmptied) {
  int last = -1;
  // Leaves Bravo in row 0 and Golf in row 1, with last at 1, so the third slot is written without
  // a font.
  for (const char* f : {"Golf", "Bravo"}) last = PromoteRecentFont(&Items, Row(f, last), last);
  WriteRecentFonts(&Items, last, Key);
  {
    TRegistry reg;
    // Opened without leave to create it; SetUp deleted the key, so success shows that
    // WriteRecentFonts made it.
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.ReadString("Font0"), "Bravo");
    EXPECT_EQ(reg.ReadInteger("FontType0"), 4);
    EXPECT_EQ(reg.ReadString("Font2"), "") << "the slots beyond are empty";
    reg.WriteString("Font1", "No Such Family 4711");  // uninstalled since
    reg.WriteString("Font2", "Echo");
    // Differs from the 4 that Echo has among the families, so the check further down shows that
    // the type comes from the registry.
    reg.WriteInteger("FontType2", 2);
  }
  TStringList fresh;
  fresh.Assign(&Families);
  // The installed families are passed separately as the list to check stored names against. Of the
  // three slots filled, two survive, so the last recent row is 1.
  last = InsertRecentFonts(&fresh, Families, Key);
  ASSERT_EQ(last, 1);
  EXPECT_EQ(fresh.Strings(0), "Bravo");
  EXPECT_EQ(fresh.Strings(1), "Echo") << "the missing face leaves no gap";
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(fresh.Objects(1)), 2) << "with its font type";
  EXPECT_EQ(fresh.Count(), 7 + 2);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Key, false));
  EXPECT_EQ(reg.ReadString("Font1"), "") << "the missing face's slot is emptied";
}

// ---------------------------------------------------------------- the preview window

struct FontPreviewFixture : FormFixture {};

TEST_F(FontPreviewFixture, ThePreviewShowsTheFaceBelowTheBoxAboveItOrLeftOfItAtTheScreensEdge) {
  auto* box = Add<TEdit>(Rect(10, 10, 130, 31));
  auto* preview = new TFontPreview(Form);
  preview->ShowFont("Bravo Sans");
  EXPECT_EQ(preview->Panel()->Caption(), "Bravo Sans");
  EXPECT_EQ(preview->Panel()->Font()->Name(), "Bravo Sans");
  EXPECT_EQ(preview->Panel()->Font()->Size(), 18);
  // The lower right corner of the box in screen coordinates, where the preview's upper left corner
  // goes when the list opens downwards.
  const TPoint corner = box->ClientToScreen({box->Width(), box->Height()});
  const TPoint origin = box->ClientToScreen({0, 0});
  preview->ShowBeside(box, false);
  EXPECT_TRUE(preview->Visible());
  EXPECT_EQ(preview->Left(), corner.X);
  EXPECT_EQ(preview->Top(), corner.Y);
  EXPECT_EQ(preview->Width(), 200);
  EXPECT_EQ(preview->Height(), 50);
  preview->ShowBeside(box, true);
  EXPECT_EQ(preview->Top(), origin.Y - 50) << "above a list that opens upwards";
  // A box whose right edge leaves no room for the preview: the preview ends left of it.
  Form->SetBounds(Screen->Width() - 150, 40, 140, 100);
  Application->ProcessMessages();
  // Measured afresh, since the corners taken earlier belong to the form's old position.
  const TPoint left = box->ClientToScreen({0, 0});
  preview->ShowBeside(box, false);
  // The preview's width and one more pixel are taken off, which leaves a gap of one column between
  // it and the box.
  EXPECT_EQ(preview->Left(), left.X - 200 - 1);
}

}  // namespace
