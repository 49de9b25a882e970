// The workers' image cache that the previews' pages and the windows' metafile pictures share:
// a change of what a place shows drops the drawing in flight, which stops where it next asks
// whether it is still wanted; a place shows the last image of the same picture, drawn at another
// scale, until its own is finished, or the owner's quicker look where that image falls short;
// images out of view go, those used longest ago first, once their pixels pass the budget; a
// drawing whose every waiting window went stops. The drawings here are plain images of one
// colour as large as the area asked, and a "play" of many records that asks between them; every
// wait is for an event (a worker caught at its question, the workers idle), never for a time.
#include "GuiTestUtil.h"

#include "gui/Background.h"
#include "gui/Forms.h"
#include "gui/WindowPaint.h"
#include "gui/WorkerImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using TImages = TWorkerImages<int, int>;

// A drawing of one colour covering the area asked.
TImages::TDraw Plain(TColor Colour) {
  return [Colour](const TRect& Area, const std::atomic<bool>&) { return TRasterImage(Area.Width(), Area.Height(), Colour); };
}

// A play of 1,000 records that asks before each whether it goes on, as a metafile's play does;
// Records counts those drawn.
struct TPlay {
  std::shared_ptr<std::atomic<int>> Records = std::make_shared<std::atomic<int>>(0);
  TImages::TDraw Draw(TColor Colour) const {
    return [records = Records, Colour](const TRect& Area, const std::atomic<bool>&) {
      for (int i = 0; i < 1000; ++i) {
        if (!DrawingGoesOn()) return TRasterImage{};
        ++*records;
      }
      return TRasterImage(Area.Width(), Area.Height(), Colour);
    };
  }
};

constexpr TImageScale kOne{1, 1};

class WorkerImagesTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; })); }
  // The cache under test: pictures up to WholePixels drawn whole, KeptPixels kept out of view.
  std::unique_ptr<TImages> Make(Int64 WholePixels = Int64(1) << 20, Int64 KeptPixels = Int64(1) << 20) {
    return std::make_unique<TImages>(TWorkerImagesOptions{WholePixels, KeptPixels},
                                     [this](const int& Key, const std::vector<std::uintptr_t>& Windows) {
                                       Ready.push_back(Key);
                                       Told = Windows;
                                     });
  }
  // Starts Key's drawing unless the one it has serves (the owners' one call).
  void Ask(TImages& Images, int Key, int Subject, TImageScale Scale, const TRect& Whole, const TRect& Needed,
           const TImages::TDraw& Draw, const TImages::TQuickLook& Quick = {}) {
    if (!Images.Serves(Key, Subject, Scale, Needed))
      Images.Start(Key, Subject, Scale, TImages::AreaToDraw(Whole, Needed, Int64(1) << 20), Needed, Draw, Quick);
  }
  std::vector<int> Ready;
  std::vector<std::uintptr_t> Told;
};

}  // namespace

// The area: the whole picture up to the owner's limit, else the part in view and as much again
// on every side, within the picture (figures worked out by hand).
TEST(WorkerImages, AreaIsTheWholePictureOrThePartInViewAndAsMuchAgainAround) {
  struct Case {
    const char* What;
    TRect Whole, Needed;
    Int64 Limit;
    TRect Area;
  } cases[] = {
      {"small: whole", {0, 0, 300, 400}, {10, 10, 50, 50}, 300 * 400, {0, 0, 300, 400}},
      {"too large: the part grown by its size", {0, 0, 3000, 4000}, {1000, 1000, 1200, 1100}, 300 * 400, {800, 900, 1400, 1200}},
      {"too large, at the corner: cut by the picture", {1, 1, 3000, 4000}, {1, 1, 101, 51}, 300 * 400, {1, 1, 201, 101}},
      {"too large, nothing in view", {0, 0, 3000, 4000}, {}, 300 * 400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(TImages::AreaToDraw(c.Whole, c.Needed, c.Limit), c.Area);
  }
}

// A place asked to show another subject while its drawing is caught in the middle of its play:
// the drawing in flight is dropped and stops at the next record it asks about (none of its
// records drawn past the question), its answer never comes; the new subject's drawing finishes
// and is told once, its colour shown. Meanwhile the place shows nothing (no earlier image of the
// new subject), or the owner's quicker look of the part in view.
TEST_F(WorkerImagesTest, AStateChangeDropsTheDrawingInFlight) {
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "with the owner's quicker look" : "without");
    Ready.clear();
    auto images = Make();
    TPlay red;
    const TRect whole{0, 0, 40, 30}, needed{10, 0, 30, 20};
    const TImages::TQuickLook look = quick ? TImages::TQuickLook([](const TRect& Part) {
      return TRasterImage(Part.Width(), Part.Height(), clGreen);
    })
                                           : TImages::TQuickLook{};
    {
      TBackgroundPause pause;
      Ask(*images, 7, 1, kOne, whole, needed, red.Draw(clRed));
      ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsPaused() == 1; }));
      EXPECT_TRUE(images->Serves(7, 1, kOne, needed));
      EXPECT_FALSE(images->Serves(7, 2, kOne, needed));
      Ask(*images, 7, 2, kOne, whole, needed, Plain(clBlue), look);
      // The paused play returns only once dropped; the blue drawing asks nothing.
      ASSERT_TRUE(guitest::WaitFor([&] { return BackgroundJobsBusy() == 0 && images->Finished(7); }));
    }
    EXPECT_EQ(red.Records->load(), 0) << "the dropped play stopped at its first question";
    EXPECT_EQ(Ready, std::vector<int>{7});
    const TWorkerImage shown = images->Show(7);
    EXPECT_EQ(shown.Image.Pixel(5, 5), clBlue);
    EXPECT_EQ(shown.Area, whole);
  }
  // While the new drawing waits: nothing, or the quicker look of the part in view.
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "the first look, the owner's" : "the first look, none");
    // The last round's drawing, cancelled as its cache went, may still be leaving its worker.
    ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
    auto images = Make();
    TBackgroundHold hold;
    Ask(*images, 7, 1, kOne, {0, 0, 40, 30}, {10, 0, 30, 20}, Plain(clRed));
    Ask(*images, 7, 2, kOne, {0, 0, 40, 30}, {10, 0, 30, 20}, Plain(clBlue),
        quick ? TImages::TQuickLook([](const TRect& Part) { return TRasterImage(Part.Width(), Part.Height(), clGreen); })
              : TImages::TQuickLook{});
    EXPECT_EQ(BackgroundJobsBusy(), 1) << "the red drawing waiting went";
    const TWorkerImage shown = images->Show(7);
    EXPECT_EQ(shown.Image.Empty(), !quick);
    if (quick) {
      EXPECT_EQ(shown.Area, (TRect{10, 0, 30, 20}));
      EXPECT_EQ(shown.Image.Width(), 20);
      EXPECT_EQ(shown.Image.Pixel(0, 0), clGreen);
    }
  }
}

// The first look of a place whose drawing is not finished: the last image of the same subject,
// its own at another scale or another place's, where it lies at the new scale; never another
// subject's. With a quicker look of the owner's, an image that does not cover the part in view
// (a pixel of rounding aside) gives way to it.
TEST_F(WorkerImagesTest, TheFirstLookIsTheLastImageOfTheSameSubjectAtAnotherScale) {
  auto images = Make();
  // Place 0, subject 1, drawn at scale 1: 100 x 50, whole. Place 3, subject 9, drawn too. Place 8,
  // subject 4, drawn only in part: its left 40 x 50.
  Ask(*images, 0, 1, kOne, {0, 0, 100, 50}, {0, 0, 100, 50}, Plain(clRed));
  Ask(*images, 3, 9, kOne, {0, 0, 100, 50}, {0, 0, 100, 50}, Plain(clBlue));
  images->Start(8, 4, kOne, {0, 0, 40, 50}, {0, 0, 40, 50}, Plain(clRed));
  ASSERT_TRUE(guitest::WaitFor([&] { return images->Finished(0) && images->Finished(3) && images->Finished(8); }));
  auto quick = [](const TRect& Part) { return TRasterImage(Part.Width(), Part.Height(), clGreen); };
  TBackgroundHold hold;
  struct Case {
    const char* What;
    int Key, Subject;
    TImageScale Scale;
    TRect Needed;
    bool Quick;
    TColor Colour;    // of the first look, clNone: nothing shown
    int Width;        // of its image
    TRect AreaThere;  // where it lies at the new scale
  } cases[] = {
      // Its own, twice as large: the 100 x 50 image stretched over 200 x 100.
      {"its own at scale 2", 0, 1, {2, 2}, {0, 0, 200, 100}, false, clRed, 100, {0, 0, 200, 100}},
      // Another place, the same subject: the image used last of it (place 0's).
      {"another place's at scale 3 by 1.5", 5, 1, {3, 1.5}, {0, 0, 300, 75}, false, clRed, 100, {0, 0, 300, 75}},
      {"another subject's: nothing", 6, 2, {2, 2}, {0, 0, 200, 100}, false, clNone, 0, {}},
      // Covering the part in view at 1.5 (0, 0, 150, 75): kept over the owner's quicker look.
      {"covering, with the quicker look", 0, 1, {1.5, 1.5}, {20, 10, 150, 75}, true, clRed, 100, {0, 0, 150, 75}},
      // Place 8 at scale 3, its part in view right of the image it has: without a quicker look of
      // the owner's, that image shows.
      {"not covering, without", 8, 4, {3, 3}, {150, 0, 240, 90}, false, clRed, 40, {0, 0, 120, 150}},
      // Place 8's image lies at 0, 0, 80, 100 at scale 2, left of the part in view: the quicker
      // look of that part shows instead.
      {"not covering, with the quicker look", 8, 4, {2, 2}, {100, 0, 160, 60}, true, clGreen, 60, {100, 0, 160, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Ask(*images, c.Key, c.Subject, c.Scale, TRect{0, 0, int(100 * c.Scale.X), int(50 * c.Scale.Y)}, c.Needed,
        Plain(clYellow), c.Quick ? TImages::TQuickLook(quick) : TImages::TQuickLook{});
    EXPECT_FALSE(images->Finished(c.Key));
    const TWorkerImage shown = images->Show(c.Key);
    if (c.Colour == clNone) {
      EXPECT_TRUE(shown.Image.Empty());
      continue;
    }
    ASSERT_FALSE(shown.Image.Empty());
    EXPECT_EQ(shown.Image.Pixel(20, 25), c.Colour);
    EXPECT_EQ(shown.Image.Width(), c.Width);
    EXPECT_EQ(shown.AreaAt(c.Scale), c.AreaThere);
  }
}

// Places out of view go once their images pass the budget, those used longest ago first, until
// the rest fit; places in view keep theirs whatever they take, and a place out of view has its
// drawing in flight stopped.
TEST_F(WorkerImagesTest, ImagesOutOfViewGoOldestFirstOnceTheyPassTheBudget) {
  // A budget of 250 pixels; five places of 10 x 10 drawn, then place 2 used again.
  auto images = Make(Int64(1) << 20, 250);
  for (int key = 0; key < 5; ++key) Ask(*images, key, key, kOne, {0, 0, 10, 10}, {0, 0, 10, 10}, Plain(clRed));
  // Place 9 in view takes 10,000 pixels.
  Ask(*images, 9, 9, kOne, {0, 0, 100, 100}, {0, 0, 100, 100}, Plain(clRed));
  ASSERT_TRUE(guitest::WaitFor([&] {
    for (int key : {0, 1, 2, 3, 4, 9})
      if (!images->Finished(key)) return false;
    return true;
  }));
  EXPECT_TRUE(images->Serves(2, 2, kOne, {0, 0, 10, 10}));
  // Place 5's drawing in flight, out of view.
  auto hold = std::make_unique<TBackgroundHold>();
  Ask(*images, 5, 5, kOne, {0, 0, 10, 10}, {0, 0, 10, 10}, Plain(clRed));
  ASSERT_EQ(BackgroundJobsBusy(), 1);
  auto inView = [](int Key) { return Key == 4 || Key == 9; };
  // Out of view: 0, 1, 2, 3 (400 pixels; 5 has none yet). Used longest ago: 0, 1, 3, 2. Gone:
  // 0 (300 left), 1 (200 left, within 250).
  std::vector<int> dropped = images->Trim(inView);
  EXPECT_EQ(dropped, (std::vector<int>{0, 1}));
  for (int key : {2, 3, 4, 5, 9}) EXPECT_TRUE(images->Has(key)) << key;
  EXPECT_EQ(images->ImagesKept(), 4);
  EXPECT_FALSE(images->InFlight(5));
  EXPECT_EQ(BackgroundJobsBusy(), 0) << "place 5's waiting drawing went";
  // Within the budget nothing more goes.
  EXPECT_TRUE(images->Trim(inView).empty());
  hold.reset();
}

// A drawing stops when every window that was painted with its first look went: place 0, waited
// for by one window, stops at its next record when that window goes; place 1, waited for by two,
// draws on until the second goes too. Neither answer comes.
TEST_F(WorkerImagesTest, ADrawingStopsWhenItsWindowsGo) {
  auto images = Make();
  auto first = std::make_unique<TForm>(nullptr);
  auto second = std::make_unique<TForm>(nullptr);
  first->HandleNeeded();
  second->HandleNeeded();
  TPlay play0, play1;
  TBackgroundPause pause;
  {
    TWindowPaintScope painted(first->Handle());
    Ask(*images, 0, 0, kOne, {0, 0, 10, 10}, {0, 0, 10, 10}, play0.Draw(clRed));
    Ask(*images, 1, 1, kOne, {0, 0, 10, 10}, {0, 0, 10, 10}, play1.Draw(clRed));
    EXPECT_TRUE(images->Show(0).Image.Empty());
    images->Show(1);
  }
  {
    TWindowPaintScope painted(second->Handle());
    images->Show(1);
  }
  // Both caught in their plays (the two workers).
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsPaused() == 2; }));
  first.reset();
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 1; })) << "place 0's drawing stopped";
  EXPECT_EQ(BackgroundJobsPaused(), 1);
  EXPECT_FALSE(images->InFlight(0));
  EXPECT_TRUE(images->InFlight(1));
  second.reset();
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; })) << "place 1's drawing stopped";
  EXPECT_EQ(play0.Records->load(), 0);
  EXPECT_EQ(play1.Records->load(), 0);
  Application->ProcessMessages();
  EXPECT_TRUE(Ready.empty());
  // Asked again, a place is drawn again.
  Ask(*images, 0, 0, kOne, {0, 0, 10, 10}, {0, 0, 10, 10}, Plain(clBlue));
  EXPECT_TRUE(images->InFlight(0));
}

// A finished drawing tells the windows painted with its first look meanwhile, each once.
TEST_F(WorkerImagesTest, AFinishedDrawingTellsTheWindowsThatWaited) {
  auto images = Make();
  TForm form(nullptr);
  form.HandleNeeded();
  {
    TBackgroundHold hold;
    Ask(*images, 3, 3, kOne, {0, 0, 10, 10}, {0, 0, 10, 10}, Plain(clRed));
    images->Show(3);  // outside a paint: nobody waits
    TWindowPaintScope painted(form.Handle());
    images->Show(3);
    images->Show(3);
  }
  ASSERT_TRUE(guitest::WaitFor([&] { return images->Finished(3); }));
  EXPECT_EQ(Ready, std::vector<int>{3});
  EXPECT_EQ(Told, std::vector<std::uintptr_t>{form.Handle()});
}
