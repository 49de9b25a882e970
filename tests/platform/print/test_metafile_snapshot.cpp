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
#include "print/Metafile_p.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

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

int Count(const TRasterImage& Img, const TRect& Within, TColor Colour) {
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
  EXPECT_GT(Count(full, red, clRed), 100 * 100 * 95 / 100);
  // The ellipse of 0..99 in the EMF: GDI leaves out its right and bottom pixels and, drawn
  // without a pen, one more, so it is 98 across: π/4 × 98².
  EXPECT_NEAR(Count(full, blue, clBlue), 0.7854 * 98 * 98, 98 * 98 * 0.01);
  const TRect top{0, 0, kWidth, kPicture.Top - 10};
  EXPECT_GT(Count(full, Rect(5, 5, 60, 30), clYellow), 55 * 25 * 95 / 100);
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
  EXPECT_EQ(Count(bare, kPicture, clWhite), 200 * 100);
  EXPECT_EQ(Dark(bare, top), Dark(full, top));

  // Twice the size: the picture's colours over four times the pixels.
  const TRect red2{2 * red.Left, 2 * red.Top, 2 * red.Right, 2 * red.Bottom};
  EXPECT_GT(Count(twice, red2, clRed), 4 * 100 * 100 * 95 / 100);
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
  EXPECT_EQ(Count(none, Rect(0, 0, kWidth, kHeight), clWhite), kWidth * kHeight);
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
