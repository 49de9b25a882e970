// A recorded page drawn into pixels on another thread, while this thread goes on drawing the
// same recording and the same picture: the pixels are the page's (its played metafile's
// colours where the sample EMF puts them, the rest as the canvas draws it), with or without
// the played metafiles, at any size, and nothing when cancelled before it begins. The pixels
// then show on a canvas at a place, within its clip, stretched or not.
#include "../../common/MetafileSamples.h"
#include "../../common/StretchRules.h"

#include "core/Streams.h"
#include "gui/GdiDC.h"
#include "gui/Graphics.h"
#include "gui/RasterImage.h"
#include "gui/metafile/ForeignMetafile.h"
#include "print/Metafile.h"
#include "print/MetafileSnapshot.h"
#include "print/PageImages.h"
#include "gui/Application.h"
#include "gui/Background.h"
#include "print/Metafile_p.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <QtWidgets/QApplication>

namespace {

constexpr int kWidth = 240, kHeight = 300;
// Where the sample EMF goes (its own size, 200 × 100): a red square of 100 at the left, a blue
// ellipse in the right half.
const TRect kPicture{20, 180, 220, 280};

void LoadSampleEmf(TForeignMetafile& Emf) {
  TStringStream in(metafile_samples::Emf());
  in.SetPosition(0);
  Emf.LoadFromStream(&in);
}

// Texts, lines and fills at the top, the picture below them when given.
void DrawPage(TCanvas* C, TGraphic* Picture) {
  C->Brush()->SetColor(clYellow);
  C->FillRect(Rect(5, 5, 60, 30));
  C->Pen()->SetColor(clBlack);
  C->MoveTo(5, 60);
  C->LineTo(230, 60);
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetName("Arial");
  C->Font()->SetHeight(-16);
  C->Font()->SetColor(clBlack);
  C->TextOut(10, 100, "Page 1 of 3");
  if (Picture) C->StretchDraw(kPicture, Picture);
}

void Record(TMetafile& M, TGraphic* Picture) {
  TBitmap reference;
  reference.SetSize(1, 1);
  M.SetWidth(kWidth);
  M.SetHeight(kHeight);
  TMetafileCanvas canvas(&M, reference.Canvas()->Handle());
  DrawPage(&canvas, Picture);
}

int CountPixels(const TRasterImage& Img, const TRect& Within, TColor Colour) {
  int n = 0;
  for (int y = Within.Top; y < Within.Bottom; ++y)
    for (int x = Within.Left; x < Within.Right; ++x) n += Img.Pixel(x, y) == Colour;
  return n;
}

int Dark(const TRasterImage& Img, const TRect& Within) {
  int n = 0;
  for (int y = Within.Top; y < Within.Bottom; ++y)
    for (int x = Within.Left; x < Within.Right; ++x) {
      const TColor c = Img.Pixel(x, y);
      n += (GetRValue(c) + GetGValue(c) + GetBValue(c)) < 3 * 100;
    }
  return n;
}

TEST(MetafileSnapshot, DrawnOnAnotherThreadItIsThePageWithItsPlayedMetafile) {
  TForeignMetafile emf;
  LoadSampleEmf(emf);
  TMetafile recorded;
  Record(recorded, &emf);
  TMetafileSnapshot snapshot(recorded);
  EXPECT_TRUE(snapshot.KeepsDrawings());
  EXPECT_EQ(snapshot.Width(), kWidth);
  EXPECT_EQ(snapshot.Height(), kHeight);

  // This thread draws the recording and the picture meanwhile, as a window goes on painting.
  TRasterImage full, bare, twice;
  std::thread worker([&] {
    full = snapshot.Render(kWidth, kHeight, clWhite, true);
    bare = snapshot.Render(kWidth, kHeight, clWhite, false);
    twice = snapshot.Render(2 * kWidth, 2 * kHeight, clWhite, true);
  });
  TBitmap direct;
  direct.SetSize(kWidth, kHeight);
  for (int i = 0; i < 20; ++i) {
    direct.Canvas()->Brush()->SetColor(clWhite);
    direct.Canvas()->FillRect(Rect(0, 0, kWidth, kHeight));
    recorded.Draw(direct.Canvas(), Rect(0, 0, kWidth, kHeight));
    emf.Draw(direct.Canvas(), kPicture);
  }
  worker.join();

  ASSERT_EQ(full.Width(), kWidth);
  ASSERT_EQ(full.Height(), kHeight);
  const TRect red{kPicture.Left, kPicture.Top, kPicture.Left + 100, kPicture.Bottom};
  const TRect blue{kPicture.Left + 100, kPicture.Top, kPicture.Right, kPicture.Bottom};
  EXPECT_GT(CountPixels(full, red, clRed), 100 * 100 * 95 / 100);
  // The ellipse of 0..99 in the EMF: GDI leaves out its right and bottom pixels and, drawn
  // without a pen, one more, so it is 98 across: π/4 × 98².
  EXPECT_NEAR(CountPixels(full, blue, clBlue), 0.7854 * 98 * 98, 98 * 98 * 0.01);
  const TRect top{0, 0, kWidth, kPicture.Top - 10};
  EXPECT_GT(CountPixels(full, Rect(5, 5, 60, 30), clYellow), 55 * 25 * 95 / 100);
  EXPECT_GT(Dark(full, Rect(10, 95, 200, 125)), 80) << "the text";
  // What the canvas drew directly, pixel for pixel but for a few at the text's edges.
  int differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const TColor a = full.Pixel(x, y), b = direct.Canvas()->Pixels(x, y);
      differ += std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                    std::abs(GetBValue(a) - GetBValue(b)) > 150;
    }
  EXPECT_LT(differ, kWidth * kHeight / 100);

  // Without its played metafile: the same page, the picture's box left white.
  EXPECT_EQ(CountPixels(bare, kPicture, clWhite), 200 * 100);
  EXPECT_EQ(Dark(bare, top), Dark(full, top));

  // Twice the size: the picture's colours over four times the pixels.
  const TRect red2{2 * red.Left, 2 * red.Top, 2 * red.Right, 2 * red.Bottom};
  EXPECT_GT(CountPixels(twice, red2, clRed), 4 * 100 * 100 * 95 / 100);
}

TEST(MetafileSnapshot, ARecordingWithoutPlayedMetafilesAndACancelledDrawing) {
  TMetafile plain;
  Record(plain, nullptr);
  TMetafileSnapshot snapshot(plain);
  EXPECT_FALSE(snapshot.KeepsDrawings());
  EXPECT_GT(Dark(snapshot.Render(kWidth, kHeight, clWhite, true), Rect(10, 95, 200, 125)), 80);
  // Cancelled before it begins: the background alone.
  std::atomic<bool> cancelled{true};
  TRasterImage none = snapshot.Render(kWidth, kHeight, clWhite, true, &cancelled);
  EXPECT_EQ(CountPixels(none, Rect(0, 0, kWidth, kHeight), clWhite), kWidth * kHeight);
  // Nothing to draw on.
  EXPECT_TRUE(snapshot.Render(0, kHeight, clWhite, true).Empty());
}

// A bitmap of thin lines shrunk by a blit onto a recording, by each stretch mode: the recording
// keeps the bitmap at its own size (the window's thread that records a page does no pixel work
// for it), and the page drawn on another thread shows the lines by the mode's rule, as the blit
// onto pixels shows them; drawn twice as large, the bitmap is shrunk to that size instead.
TEST(MetafileSnapshot, ABitmapShrunkOntoARecordingIsShrunkWhereItIsDrawnByTheStretchMode) {
  TBitmap lines;
  lines.SetSize(stretch_rules::kColumns, 8);
  for (int x = 0; x < stretch_rules::kColumns; ++x)
    for (int y = 0; y < 8; ++y) lines.Canvas()->SetPixels(x, y, stretch_rules::LineColumn(x) ? clBlack : clWhite);
  for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    constexpr int n = 4;  // the 16 columns into 4
    TMetafile page;
    page.SetWidth(n);
    page.SetHeight(8);
    {
      TBitmap reference;
      reference.SetSize(1, 1);
      TMetafileCanvas canvas(&page, reference.Canvas()->Handle());
      SetStretchBltMode(canvas.Handle(), mode);
      StretchBlt(canvas.Handle(), 0, 0, n, 8, lines.Canvas()->Handle(), 0, 0, stretch_rules::kColumns, 8, SRCCOPY);
    }
    int kept = 0;
    for (const meta::TRecord& r : page.Data().Records)
      if (auto* image = std::get_if<meta::RImage>(&r)) kept += image->Draw->Image.width() == stretch_rules::kColumns;
    EXPECT_EQ(kept, 1) << "the recording keeps the bitmap at its own size";
    TMetafileSnapshot snapshot(page);
    TRasterImage drawn, doubled;
    std::thread([&] {
      drawn = snapshot.Render(n, 8, clWhite, true);
      doubled = snapshot.Render(2 * n, 16, clWhite, true);
    }).join();
    auto shows = [mode](const TRasterImage& Drawn, int Columns) {
      for (int j = 0; j < Columns; ++j) {
        const int grey = stretch_rules::StretchedGrey(mode, Columns, j);
        EXPECT_EQ(Drawn.Pixel(j, 4), TColor(grey | grey << 8 | grey << 16)) << Columns << " columns, column " << j;
      }
    };
    shows(drawn, n);
    shows(doubled, 2 * n);
  }
}

// The pixels on a canvas: at their place, cut by the canvas's clip; stretched into a larger box.
TEST(RasterImage, ShowsAtItsPlaceWithinTheClipStretchedOrNot) {
  TRasterImage green(20, 10, clLime);
  EXPECT_EQ(green.Pixel(19, 9), clLime);
  EXPECT_EQ(green.Pixel(20, 9), clNone);
  TBitmap b;
  b.SetSize(100, 60);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 100, 60));
  HRGN clip = CreateRectRgn(0, 0, 35, 60);
  SelectClipRgn(b.Canvas()->Handle(), clip);
  DeleteObject(clip);
  green.Draw(b.Canvas(), Rect(30, 5, 50, 15));
  SelectClipRgn(b.Canvas()->Handle(), nullptr);
  green.Draw(b.Canvas(), Rect(40, 30, 80, 50));
  int inClip = 0, cut = 0, stretched = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool lime = b.Canvas()->Pixels(x, y) == clLime;
      if (y < 20) (x < 35 ? inClip : cut) += lime;
      else stretched += lime;
    }
  EXPECT_EQ(inClip, 5 * 10);
  EXPECT_EQ(cut, 0);
  EXPECT_EQ(stretched, 40 * 20);
}

}  // namespace

// ---------------------------------------------------------------- the previews' page images

namespace {

// The page recorded above, placed on a sheet as a printable area lies on paper: on a sheet of
// 300 × 400 at zoom 1 it lies at 30, 40 at its own size; at zoom 2 everything doubles.
struct TPlacedPage {
  TMetafile Page;
  int Recorded = 0;
  TPlacedPage() { Record(Page, nullptr); }
  TPageImages::TRecord At(int Zoom) {
    return [this, Zoom] {
      ++Recorded;
      return TPageRecording{std::shared_ptr<TMetafile>(std::shared_ptr<TMetafile>(), &Page),
                            TRect{30 * Zoom, 40 * Zoom, (30 + kWidth) * Zoom, (40 + kHeight) * Zoom}};
    };
  }
};

// The workers' answers come back through the message loop.
bool WaitForJobs(const std::function<bool()>& Done) {
  for (int i = 0; i < 100000 && !Done(); ++i) {
    Application->ProcessMessages();
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return Done();
}

}  // namespace

// A page through the previews' one path of page images: asked for, it shows nothing of itself
// (the white sheet) while a worker draws it; the worker's image is the recording at its place on
// the sheet, and its arrival is told. Asked again in the same state, the page is neither
// recorded nor drawn again. Zoomed, until its own image arrives the page shows the last one
// stretched to the new zoom.
TEST(PageImages, APageIsDrawnOffTheThreadAtItsPlaceAndAZoomShowsTheLastImageUntilItsOwnIsDone) {
  TPlacedPage placed;
  std::vector<int> ready;
  TPageImages images({}, [&](int Index) { ready.push_back(Index); });
  const TRect sheet{0, 0, 300, 400};
  const TPageState state{&placed.Page, 1, 1.0, 0};
  TRasterImage image;
  TRect area;
  {
    TBackgroundHold hold;
    ASSERT_TRUE(images.Find(0, state, sheet, sheet, placed.At(1), {}, image, area));
    EXPECT_TRUE(image.Empty()) << "the sheet stays white until the worker's image arrives";
    EXPECT_FALSE(images.Finished(0));
    ASSERT_TRUE(images.Find(0, state, sheet, sheet, placed.At(1), {}, image, area));
    EXPECT_EQ(placed.Recorded, 1);
    EXPECT_EQ(BackgroundJobsBusy(), 1);
  }
  ASSERT_TRUE(WaitForJobs([&] { return images.Finished(0); }));
  EXPECT_EQ(ready, std::vector<int>{0});
  ASSERT_TRUE(images.Find(0, state, sheet, sheet, placed.At(1), {}, image, area));
  EXPECT_EQ(placed.Recorded, 1);
  ASSERT_EQ(image.Width(), 300);
  ASSERT_EQ(image.Height(), 400);
  EXPECT_EQ(area, sheet);
  // The yellow box of the page (5, 5 to 60, 30) lies 30, 40 further on the sheet.
  EXPECT_EQ(CountPixels(image, Rect(35, 45, 90, 70), clYellow), 55 * 25);
  EXPECT_EQ(CountPixels(image, Rect(0, 0, 30, 400), clWhite), 30 * 400);
  EXPECT_GT(Dark(image, Rect(40, 135, 230, 165)), 80);

  // Zoomed to 2: the last image, stretched over the sheet twice as large, until the new one.
  const TRect sheet2{0, 0, 600, 800};
  const TPageState zoomed{&placed.Page, 1, 2.0, 0};
  {
    TBackgroundHold hold;
    ASSERT_TRUE(images.Find(0, zoomed, sheet2, sheet2, placed.At(2), {}, image, area));
    EXPECT_EQ(image.Width(), 300);
    EXPECT_EQ(area, sheet2);
    EXPECT_FALSE(images.Finished(0));
  }
  ASSERT_TRUE(WaitForJobs([&] { return images.Finished(0); }));
  ASSERT_TRUE(images.Find(0, zoomed, sheet2, sheet2, placed.At(2), {}, image, area));
  EXPECT_EQ(image.Width(), 600);
  EXPECT_EQ(CountPixels(image, Rect(70, 90, 180, 140), clYellow), 110 * 50);
  EXPECT_EQ(placed.Recorded, 2);
}

// Outside a window's paint (a copy of a window into a bitmap) the page is drawn at once, at its
// place in its frame, within the sheet.
TEST(PageImages, OutsideAWindowsPaintThePageIsDrawnAtOnce) {
  TPlacedPage placed;
  TPageImages images({}, nullptr);
  TBitmap shot;
  shot.SetSize(400, 500);
  shot.Canvas()->Brush()->SetColor(clWhite);
  shot.Canvas()->FillRect(Rect(0, 0, 400, 500));
  ASSERT_TRUE(images.Paint(shot.Canvas(), 0, TPageState{&placed.Page, 1, 1.0, 0}, TRect{10, 20, 310, 420},
                           TRect{0, 0, 300, 400}, placed.At(1)));
  EXPECT_EQ(BackgroundJobsBusy(), 0);
  // The yellow box at 10 + 30 + 5, 20 + 40 + 5.
  for (TPoint p : {Point(46, 66), Point(98, 88)}) EXPECT_EQ(shot.Canvas()->Pixels(p.X, p.Y), clYellow);
  EXPECT_EQ(shot.Canvas()->Pixels(44, 64), clWhite);
}

// Copies taken one after another (a scroll's steps) record a page once for its state while it
// stays in view: drawn again from the kept recording at another place, a new revision records
// it again, and so does a page that went out of view in between.
TEST(PageImages, OutsideAWindowsPaintAPageInViewIsRecordedOnceForItsState) {
  TPlacedPage placed;
  TPageImages images({}, nullptr);
  TBitmap shot;
  shot.SetSize(400, 500);
  auto paint = [&](std::uint64_t Revision, int Top) {
    shot.Canvas()->Brush()->SetColor(clWhite);
    shot.Canvas()->FillRect(Rect(0, 0, 400, 500));
    ASSERT_TRUE(images.Paint(shot.Canvas(), 0, TPageState{&placed.Page, Revision, 1.0, 0}, TRect{10, Top, 310, Top + 400},
                             TRect{0, 0, 300, 400}, placed.At(1)));
    images.Trim({0});
  };
  paint(1, 20);
  paint(1, 0);
  EXPECT_EQ(placed.Recorded, 1);
  // The yellow box at 10 + 30 + 5, 0 + 40 + 5, moved up with its page.
  EXPECT_EQ(shot.Canvas()->Pixels(46, 46), clYellow);
  EXPECT_EQ(shot.Canvas()->Pixels(44, 44), clWhite);
  paint(2, 0);
  EXPECT_EQ(placed.Recorded, 2);
  images.Trim({});
  paint(2, 0);
  EXPECT_EQ(placed.Recorded, 3);
  EXPECT_EQ(shot.Canvas()->Pixels(46, 46), clYellow);
}
