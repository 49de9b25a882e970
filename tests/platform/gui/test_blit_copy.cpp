// Plain copies of the same size (the common case of painting from a back buffer), checked pixel
// by pixel against a reference worked out here: every destination pixel inside the copy and the
// clip takes the source pixel it maps from (black beyond the source), every other keeps its
// value.
#include "CanvasProbe.h"

#include <vector>

namespace {

// A colour for every pixel, different from its neighbours and never white.
COLORREF Pattern(int x, int y) { return RGB((x * 7 + 3) & 0xFF, (y * 11 + 5) & 0xFF, ((x ^ y) * 5 + 1) & 0x7F); }

void Paint(TBitmap& b, COLORREF (*colour)(int, int)) {
  for (int y = 0; y < b.Height(); ++y) {
    Byte* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      COLORREF c = colour(x, y);
      row[x * 4] = GetBValue(c);
      row[x * 4 + 1] = GetGValue(c);
      row[x * 4 + 2] = GetRValue(c);
      row[x * 4 + 3] = 0xFF;
    }
  }
}

COLORREF Pixel(const TBitmap& b, int x, int y) {
  const Byte* p = b.ScanLine(y) + x * 4;
  return RGB(p[2], p[1], p[0]);
}

COLORREF Other(int x, int y) { return RGB((y * 3) & 0xFF, 200, (x * 2) & 0xFF); }

}  // namespace

class BlitCopy : public CanvasProbe {};

TEST_F(BlitCopy, SameSizeCopiesMatchTheReferencePixelForPixel) {
  struct Case {
    const char* What;
    bool SameSurface;
    TRect Dest;        // device pixels of the destination bitmap (120 x 80)
    TPoint From;       // device pixel of the source the copy starts at
    TRect Clip;        // empty: no clip
    TPoint DestOrigin; // viewport origin of the destination (logical = device - origin)
    TPoint SrcOrigin;  // window origin of the source (logical = device + origin)
  };
  const Case cases[] = {
      {"offset copy", false, Rect(40, 10, 70, 27), {5, 3}, {}, {}, {}},
      {"clipped", false, Rect(10, 10, 90, 60), {0, 0}, Rect(20, 15, 50, 40), {}, {}},
      {"mapped contexts", false, Rect(30, 20, 60, 50), {12, 7}, {}, {9, 4}, {-6, 5}},
      {"partly outside the source", false, Rect(10, 10, 60, 40), {-8, 30}, {}, {}, {}},
      {"partly outside the destination", false, Rect(100, 65, 140, 95), {2, 2}, {}, {}, {}},
      {"overlapping, down and right", true, Rect(13, 12, 73, 52), {10, 10}, {}, {}, {}},
      {"overlapping, up and left", true, Rect(10, 10, 70, 50), {13, 12}, {}, {}, {}},
      {"same surface, apart", true, Rect(70, 40, 110, 70), {0, 0}, Rect(0, 0, 100, 80), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Paint(Bmp, Other);
    TBitmap other;
    other.SetSize(64, 48);
    Paint(other, Pattern);
    TBitmap& src = c.SameSurface ? Bmp : other;
    if (c.SameSurface) Paint(Bmp, Pattern);
    std::vector<COLORREF> destBefore = Snapshot();
    std::vector<COLORREF> srcBefore;
    for (int y = 0; y < src.Height(); ++y)
      for (int x = 0; x < src.Width(); ++x) srcBefore.push_back(Pixel(src, x, y));

    HDC d = DC(), s = src.Canvas()->Handle();
    int saved = SaveDC(d), savedSrc = c.SameSurface ? 0 : SaveDC(s);
    SetViewportOrgEx(d, c.DestOrigin.X, c.DestOrigin.Y, nullptr);
    if (!c.SameSurface) SetWindowOrgEx(s, c.SrcOrigin.X, c.SrcOrigin.Y, nullptr);
    TPoint srcOrigin = c.SameSurface ? c.DestOrigin : TPoint{-c.SrcOrigin.X, -c.SrcOrigin.Y};
    if (c.Clip.Right > c.Clip.Left) {
      HRGN clip = CreateRectRgn(c.Clip.Left, c.Clip.Top, c.Clip.Right, c.Clip.Bottom);
      SelectClipRgn(d, clip);  // device coordinates
      DeleteObject(clip);
    }
    EXPECT_TRUE(BitBlt(d, c.Dest.Left - c.DestOrigin.X, c.Dest.Top - c.DestOrigin.Y, c.Dest.Width(), c.Dest.Height(),
                       s, c.From.X - srcOrigin.X, c.From.Y - srcOrigin.Y, SRCCOPY));
    RestoreDC(d, saved);
    if (savedSrc) RestoreDC(s, savedSrc);

    int wrong = 0;
    for (int y = 0; y < Bmp.Height(); ++y)
      for (int x = 0; x < Bmp.Width(); ++x) {
        COLORREF want = destBefore[std::size_t(y * Bmp.Width() + x)];
        bool inCopy = x >= c.Dest.Left && x < c.Dest.Right && y >= c.Dest.Top && y < c.Dest.Bottom;
        bool inClip = c.Clip.Right <= c.Clip.Left ||
                      (x >= c.Clip.Left && x < c.Clip.Right && y >= c.Clip.Top && y < c.Clip.Bottom);
        if (inCopy && inClip) {
          int sx = x - c.Dest.Left + c.From.X, sy = y - c.Dest.Top + c.From.Y;
          bool inSource = sx >= 0 && sy >= 0 && sx < src.Width() && sy < src.Height();
          want = inSource ? srcBefore[std::size_t(sy * src.Width() + sx)] : 0;
        }
        if (Px(x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << Px(x, y) << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}
