// One picture drawn alike on every device: each row of the table is a drawing GDI's rules say
// the pixels of (mix modes, gradient triangles, text stepped by ETO_PDY, a pen of a hatched
// brush, bitmaps shrunk by each stretch mode), drawn on a bitmap at 96 dpi, on one at twice
// that, on a PDF page at 600 dpi and through the printer's PDF (once, and twice on a page, when
// the file holds the drawing once); the pages are read back by pdftoppm at 600 dpi. The pixels
// expected are worked out here from the rules, at each device's own resolution.
#include "MetafileWriter.h"
#include "PrintTestUtil.h"
#include "StretchRules.h"

#include "core/Streams.h"
#include "gui/Pictures.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

namespace device_rows {

namespace fs = std::filesystem;
namespace mw = metafile_writer;

// A device's drawing of a picture: its pixels and how many of them stand for one of the
// picture's along a side.
struct TDrawn {
  QImage Image;
  double Scale = 1;
  bool Whole = true;  // the play was not cut short
  // The pixel where the picture's point (X, Y) lands.
  QRgb At(double X, double Y) const {
    const int x = std::clamp(int(std::floor(X * Scale)), 0, Image.width() - 1);
    const int y = std::clamp(int(std::floor(Y * Scale)), 0, Image.height() - 1);
    return Image.pixel(x, y) & 0xFFFFFF;
  }
};

// Colours as GDI's COLORREF (red in the low byte) and as the pixels hold them.
constexpr QRgb Qt24(std::uint32_t C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
int Apart(QRgb A, QRgb B) {
  return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B))});
}

// A point of the picture and the colour its pixel is to have (a COLORREF), on every device.
struct TProbe {
  double X, Y;
  std::uint32_t Colour;
};
void ExpectProbes(const TDrawn& D, std::initializer_list<TProbe> Probes) {
  for (const TProbe& p : Probes) EXPECT_LE(Apart(D.At(p.X, p.Y), Qt24(p.Colour)), 1) << p.X << ", " << p.Y;
}

// A point of a line one device pixel wide and its colour: the pixel across it nearest that
// colour, within a pixel of the picture's each side, is to have it.
struct TLineProbe {
  double X, Y;
  bool Across;  // a horizontal line: look down the column
  std::uint32_t Colour;
};
void ExpectLines(const TDrawn& D, std::initializer_list<TLineProbe> Probes) {
  for (const TLineProbe& l : Probes) {
    int nearest = 256;
    for (double o = -1; o <= 1; o += 1 / D.Scale)
      nearest = std::min(nearest, Apart(D.At(l.X + (l.Across ? 0 : o), l.Y + (l.Across ? o : 0)), Qt24(l.Colour)));
    EXPECT_LE(nearest, 1) << "line at " << l.X << ", " << l.Y;
  }
}

struct TRow {
  const char* Name;
  bool WmfToo;  // the records exist in both formats (else the EMF's alone)
  int W, H;     // the picture's size, multiples of 16 (a whole number of pixels at 600 dpi)
  std::function<void(mw::TMetaWriter&)> Draw;
  std::function<void(const TDrawn&)> Check;
};

// The EMF writer of a row whose records the EMF has alone.
mw::TEmfWriter& Emf(mw::TMetaWriter& W) { return static_cast<mw::TEmfWriter&>(W); }

// ---------------------------------------------------------------- the rows

// The sixteen mix modes by their definitions: what a pixel of the pen P becomes over D.
std::uint32_t Mixed(int Mode, std::uint32_t P, std::uint32_t D) {
  const std::uint32_t m = 0xFFFFFF;
  switch (Mode) {
    case 1: return 0;                      // R2_BLACK
    case 2: return ~(P | D) & m;           // R2_NOTMERGEPEN
    case 3: return ~P & D & m;             // R2_MASKNOTPEN
    case 4: return ~P & m;                 // R2_NOTCOPYPEN
    case 5: return P & ~D & m;             // R2_MASKPENNOT
    case 6: return ~D & m;                 // R2_NOT
    case 7: return (P ^ D) & m;            // R2_XORPEN
    case 8: return ~(P & D) & m;           // R2_NOTMASKPEN
    case 9: return P & D;                  // R2_MASKPEN
    case 10: return ~(P ^ D) & m;          // R2_NOTXORPEN
    case 11: return D;                     // R2_NOP
    case 12: return (~P | D) & m;          // R2_MERGENOTPEN
    case 13: return P;                     // R2_COPYPEN
    case 14: return (P | ~D) & m;          // R2_MERGEPENNOT
    case 15: return P | D;                 // R2_MERGEPEN
    default: return m;                     // R2_WHITE
  }
}

constexpr std::uint32_t kUnder = mw::Rgb(0x3C, 0x78, 0xB4), kPen = mw::Rgb(0xF0, 0x5A, 0x96), kWhite = 0xFFFFFF,
                        kDeep = mw::Rgb(0x10, 0x60, 0x30);

using stretch_rules::LineColumn;
using stretch_rules::StretchedGrey;
constexpr int kStretchModes[] = {1, 2, 3, 4};  // BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE

// The colour of a point of the square whose corners are TL, TR, BL, BR, cut along the
// diagonal from its top-right to its bottom-left: between the corners of its triangle.
constexpr std::uint32_t kTl = mw::Rgb(255, 0, 0), kTr = mw::Rgb(0, 0, 255), kBl = mw::Rgb(0, 255, 0),
                        kBr = mw::Rgb(255, 255, 0);
constexpr int kSquare = 128;
QRgb GradientAt(double X, double Y) {
  const double u = X / kSquare, v = Y / kSquare;
  std::array<double, 4> w{};  // weights of TL, TR, BL, BR
  if (u + v <= 1) w = {1 - u - v, u, v, 0};
  else w = {0, 1 - v, 1 - u, u + v - 1};
  auto channel = [&](int Shift) {
    double c = 0;
    const std::uint32_t corners[] = {kTl, kTr, kBl, kBr};
    for (int i = 0; i < 4; ++i) c += w[std::size_t(i)] * ((corners[i] >> Shift) & 0xFF);
    return int(std::lround(c));
  };
  return qRgb(channel(0), channel(8), channel(16));
}

// Count rectangles over the whole of a picture of 128 x 64, of a crossed hatch of the pen's
// colour on an opaque background, mixed by XOR.
void XorHatches(mw::TMetaWriter& W, int Count) {
  W.Select(W.Pen(5, 0, 0));  // PS_NULL
  W.Select(W.Brush(2, kPen, 5));  // BS_HATCHED, HS_DIAGCROSS
  W.Rop2(7);
  for (int i = 0; i < Count; ++i) W.Rectangle(0, 0, 129, 65);
}

// The colour of the I-th of 32 stripes: each its own.
constexpr std::uint32_t Stripe(int I) { return mw::Rgb(8 * I, 255 - 8 * I, 64 + 4 * I); }

// A crossed hatch over an opaque background of a colour in the copy mode over W x H, then the
// same hatch mixed over its left half by XOR and over its right half by NOTXOR.
void HatchOverItself(mw::TMetaWriter& W, int Width, int Height) {
  W.Select(W.Pen(5, 0, 0));       // PS_NULL
  W.Select(W.Brush(2, kPen, 5));  // BS_HATCHED, HS_DIAGCROSS
  W.BkColour(kUnder);
  W.Rectangle(0, 0, Width + 1, Height + 1);  // [0, W) x [0, H)
  W.Rop2(7);
  W.Rectangle(0, 0, Width / 2 + 1, Height + 1);
  W.Rop2(10);
  W.Rectangle(Width / 2, 0, Width + 1, Height + 1);
}
// Each pixel of the hatch turned by itself: black on the left, white on the right, every one
// (the pen's and the background's colours alike; a page's patch of one colour has no smoothed
// edge inside), two pixels of the picture in from each side.
void CheckHatchOverItself(const TDrawn& D, int Width, int Height) {
  for (const bool right : {false, true}) {
    const QRgb want = right ? 0xFFFFFF : 0;
    const double left = right ? Width / 2 + 2 : 2;
    int off = 0, n = 0;
    for (int y = int(2 * D.Scale); y < int((Height - 2) * D.Scale); ++y)
      for (int x = int(left * D.Scale); x < int((left + Width / 2 - 4) * D.Scale); ++x, ++n)
        off += Apart(D.Image.pixel(x, y) & 0xFFFFFF, want) > 8;
    EXPECT_EQ(off, 0) << (right ? "NOTXOR" : "XOR") << ", of " << n;
  }
}

// The pixels of Window (the picture's) taken for the nearer of Line and Gap: what share of
// them each holds. Where the two are alike every pixel must be that colour.
struct TShares {
  double Lines = 0, Gaps = 0;
};
TShares SharesIn(const TDrawn& D, const QRectF& Window, QRgb Line, QRgb Gap) {
  int lines = 0, gaps = 0, n = 0;
  for (int y = int(Window.top() * D.Scale); y < int(Window.bottom() * D.Scale); ++y)
    for (int x = int(Window.left() * D.Scale); x < int(Window.right() * D.Scale); ++x) {
      const QRgb c = D.Image.pixel(x, y) & 0xFFFFFF;
      const int line = Apart(c, Line), gap = Apart(c, Gap);
      lines += line < gap && line <= 96;
      gaps += gap <= line && gap <= 96;
      ++n;
    }
  return {double(lines) / n, double(gaps) / n};
}

// A window of a hatch of Lines of the pixels (its lines mixed into Line, its gaps the ground
// Gap as it was): about that share Line, the rest Gap; all Gap where the mode leaves the ground.
void ExpectHatch(const TDrawn& D, const QRectF& Window, QRgb Line, QRgb Gap, double Lines) {
  const TShares s = SharesIn(D, Window, Line, Gap);
  if (Apart(Line, Gap) <= 8) {
    EXPECT_NEAR(s.Gaps, 1.0, 0.02);
    return;
  }
  // A page read back smooths the lines' edges into the gaps: a blend near enough to both colours
  // counts for the nearer.
  EXPECT_NEAR(s.Lines, Lines, 0.08);
  EXPECT_NEAR(s.Gaps, 1 - Lines, 0.08);
}

// A black line one pixel wide across the picture, then over it a rectangle mixed by NOTXOR with an
// outline one pixel wide and one mixed by XOR across its right part; the paper and the line's
// pixels, its colour mixed by the fill of each rectangle over them alone, across the outline too.
void DrawLineUnderMixed(mw::TMetaWriter& w) {
  w.Select(w.Pen(0, 0, 0));  // black, one pixel wide
  w.MoveTo(4, 20);
  w.LineTo(124, 20);
  w.Select(w.Pen(0, 0, mw::Rgb(0, 200, 0)));
  w.Select(w.Brush(0, kPen));
  w.Rop2(10);
  w.Rectangle(16, 8, 48, 32);  // the outline on the edge of [16, 48) x [8, 32)
  w.Select(w.Pen(5, 0, 0));    // PS_NULL
  w.Select(w.Brush(0, kUnder));
  w.Rop2(7);
  w.Rectangle(40, 12, 73, 29);  // [40, 72) x [12, 28)
}
void CheckLineUnderMixed(const TDrawn& d) {
  const std::uint32_t inside = Mixed(10, kPen, kWhite);
  ExpectProbes(d, {
      {28, 14, inside},
      {44, 14, Mixed(7, kUnder, inside)},
      {60, 14, Mixed(7, kUnder, kWhite)},
      {100, 14, kWhite},
  });
  ExpectLines(d, {
      {8, 20, true, 0},
      {28, 20, true, Mixed(10, kPen, 0)},
      {44, 20, true, Mixed(7, kUnder, Mixed(10, kPen, 0))},
      {60, 20, true, Mixed(7, kUnder, 0)},
      {100, 20, true, 0},
  });
}

// Forty rectangles over a picture of 128 x 64, each from 6 to 49 pixels a side (a generator's
// fixed sequence), mixed by NOTXOR every other one: their sides cut each other's bands at every
// height and place.
struct TMixedRect {
  int L, T, R, B;
  bool NotXor;
};
const std::vector<TMixedRect>& MixedRects() {
  static const std::vector<TMixedRect> rects = [] {
    std::vector<TMixedRect> out;
    std::uint32_t seed = 2024;
    auto next = [&](int N) {
      seed = seed * 1103515245u + 12345u;
      return int((seed >> 8) % std::uint32_t(N));
    };
    for (int i = 0; i < 40; ++i) {
      const int w = 6 + next(44), h = 6 + next(44), l = next(128 - w), t = next(64 - std::min(h, 60));
      out.push_back({l, t, l + w, std::min(t + h, 64), i % 2 == 1});
    }
    return out;
  }();
  return rects;
}

// Rectangles of a solid brush without a pen, mixed by XOR, NOTXOR and NOT, whose sides lie over
// each other where the area goes on across them (two tops at one height over the same stretch,
// two lefts, two rights, two bottoms, each pair of one turn, so that their overlap is the paper),
// and a grid of bars that cross each other beside them.
struct TSideRect {
  int L, T, R, B, Mode;
};
const std::vector<TSideRect>& SideRects() {
  static const std::vector<TSideRect> rects = [] {
    std::vector<TSideRect> out = {
        {8, 6, 40, 28, 7},    {20, 6, 56, 36, 7},    // tops at 6
        {64, 4, 96, 30, 10},  {64, 14, 84, 44, 10},  // lefts at 64
        {100, 10, 124, 40, 6}, {108, 20, 124, 56, 6},  // rights at 124
        {8, 40, 44, 60, 7},   {16, 48, 40, 60, 7},   // bottoms at 60
    };
    for (int k = 0; k < 6; ++k) {
      out.push_back({50, 45 + 3 * k, 100, 47 + 3 * k, 7});
      out.push_back({52 + 9 * k, 42, 55 + 9 * k, 63, 10});
    }
    return out;
  }();
  return rects;
}
// The turn the rectangles over the picture's point (X, Y) give the paper (a COLORREF).
std::uint32_t SideTurn(double X, double Y) {
  std::uint32_t turn = 0;
  for (const TSideRect& r : SideRects())
    if (X >= r.L && X < r.R && Y >= r.T && Y < r.B) turn ^= r.Mode == 7 ? kUnder : r.Mode == 10 ? ~kUnder & kWhite : kWhite;
  return turn;
}

const TRow kRows[] = {
    {"a crossed hatch over a transparent background in each of the sixteen mix modes, over a colour and over the paper: "
     "its lines mixed by the mode, its gaps the ground as it was",
     true, 256, 32,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(0, 0, 257, 17);  // [0, 256) x [0, 16)
       w.Select(w.Brush(2, kPen, 5));  // BS_HATCHED, HS_DIAGCROSS
       w.BkMode(1);
       for (int mode = 1; mode <= 16; ++mode) {
         w.Rop2(mode);
         w.Rectangle(16 * (mode - 1), 0, 16 * mode + 1, 33);  // [16 (mode - 1), 16 mode) x [0, 32)
       }
     },
     [](const TDrawn& d) {
       for (int mode = 1; mode <= 16; ++mode) {
         SCOPED_TRACE("mode " + std::to_string(mode));
         const double x = 16 * (mode - 1) + 1;
         // Both diagonals of the 8 x 8 tile: 16 of its 64 pixels.
         ExpectHatch(d, QRectF(x, 1, 14, 14), Qt24(Mixed(mode, kPen, kUnder)), Qt24(kUnder), 16.0 / 64);
         ExpectHatch(d, QRectF(x, 17, 14, 14), Qt24(Mixed(mode, kPen, kWhite)), Qt24(kWhite), 16.0 / 64);
       }
     }},
    {"a wide pen of a hatched brush over a transparent background in four mix modes over a colour: its lines mixed, "
     "its gaps the colour",
     false, 128, 128,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(0, 0, 129, 129);  // [0, 128) x [0, 128)
       w.BkMode(1);
       w.Select(Emf(w).BrushPen(24, kPen, 2, 0));  // BS_HATCHED, HS_HORIZONTAL
       const int modes[] = {6, 9, 10, 14};  // R2_NOT, R2_MASKPEN, R2_NOTXORPEN, R2_MERGEPENNOT
       for (int k = 0; k < 4; ++k) {
         w.Rop2(modes[k]);
         w.MoveTo(16, 16 + 32 * k);
         w.LineTo(112, 16 + 32 * k);  // rows 32 k + 4 to 32 k + 28
       }
     },
     [](const TDrawn& d) {
       const int modes[] = {6, 9, 10, 14};
       for (int k = 0; k < 4; ++k) {
         SCOPED_TRACE("mode " + std::to_string(modes[k]));
         // Three hatches of eight rows, one row in eight a line.
         ExpectHatch(d, QRectF(24, 4 + 32 * k, 80, 24), Qt24(Mixed(modes[k], kPen, kUnder)), Qt24(kUnder), 1.0 / 8);
       }
     }},
    {"each of the sixteen mix modes over a colour and over the paper, as the mode defines it", true, 256, 32,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(0, 0, 257, 17);  // without a pen a pixel smaller: the band [0, 256) x [0, 16)
       w.Select(w.Brush(0, kPen));
       for (int mode = 1; mode <= 16; ++mode) {
         w.Rop2(mode);
         w.Rectangle(16 * (mode - 1), 0, 16 * mode + 1, 33);
       }
     },
     [](const TDrawn& d) {
       for (int mode = 1; mode <= 16; ++mode) {
         SCOPED_TRACE("mode " + std::to_string(mode));
         const double x = 16 * (mode - 1) + 8;
         EXPECT_LE(Apart(d.At(x, 8), Qt24(Mixed(mode, kPen, kUnder))), 1);
         EXPECT_LE(Apart(d.At(x, 24), Qt24(Mixed(mode, kPen, kWhite))), 1);
       }
     }},
    {"forty rectangles over each other mixed by XOR and by NOTXOR in turn, outlined by a black pen: away from every "
     "rectangle's edges each pixel is the paper turned by the brushes of the rectangles over it",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(0, 1, 0));
       w.Select(w.Brush(0, kUnder));
       for (const TMixedRect& r : MixedRects()) {
         w.Rop2(r.NotXor ? 10 : 7);
         w.Rectangle(r.L, r.T, r.R, r.B);
       }
     },
     [](const TDrawn& d) {
       // Each pixel's colour worked out from the rectangles over it, and whether it or a
       // neighbour lies on a rectangle's edge (where the outline is, as wide as each device
       // draws it).
       constexpr int W = 128, H = 64;
       std::uint32_t turn[H][W] = {};
       bool edge[H][W] = {};
       for (const TMixedRect& r : MixedRects())
         for (int y = std::max(r.T - 1, 0); y <= std::min(r.B, H - 1); ++y)
           for (int x = std::max(r.L - 1, 0); x <= std::min(r.R, W - 1); ++x) {
             if (x >= r.L && x < r.R && y >= r.T && y < r.B) turn[y][x] ^= r.NotXor ? ~kUnder & kWhite : kUnder;
             if (x <= r.L || x >= r.R - 2 || y <= r.T || y >= r.B - 2) edge[y][x] = true;
           }
       int probed = 0;
       for (int y = 0; y < H; ++y)
         for (int x = 0; x < W; ++x) {
           if (edge[y][x]) continue;
           ++probed;
           EXPECT_LE(Apart(d.At(x + 0.5, y + 0.5), Qt24(kWhite ^ turn[y][x])), 1) << x << ", " << y;
         }
       EXPECT_GE(probed, 1000);
     }},
    {"rectangles mixed by XOR, NOTXOR and NOT whose sides lie over each other where the colour goes on across them, "
     "beside a grid of crossing bars: every device pixel away from where the colour changes is the paper turned by the "
     "brushes over it, those on the sides that cancel too",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       for (const TSideRect& r : SideRects()) {
         w.Rop2(r.Mode);
         w.Rectangle(r.L, r.T, r.R, r.B);
       }
     },
     [](const TDrawn& d) {
       // Every pixel of the device whose point of the picture has the same turn a pixel and a
       // half of the picture each way (a fill without a pen ends a device pixel short of the
       // right and bottom sides; a page read back smooths the edges). The rectangles' sides are
       // whole units: each of the picture's pixels has one turn.
       constexpr int W = 128, H = 64;
       std::vector<std::uint32_t> turns(W * H);
       for (int y = 0; y < H; ++y)
         for (int x = 0; x < W; ++x) turns[y * W + x] = SideTurn(x + 0.5, y + 0.5);
       int probed = 0, onSides = 0;
       for (int j = 0; j < d.Image.height(); ++j)
         for (int i = 0; i < d.Image.width(); ++i) {
           const double x = (i + 0.5) / d.Scale, y = (j + 0.5) / d.Scale;
           const std::uint32_t turn = turns[std::size_t(int(y) * W + int(x))];
           bool flat = true;
           for (int cy = int(std::floor(y - 1.5)); cy <= int(std::floor(y + 1.5)) && flat; ++cy)
             for (int cx = int(std::floor(x - 1.5)); cx <= int(std::floor(x + 1.5)) && flat; ++cx)
               flat = cx >= 0 && cy >= 0 && cx < W && cy < H && turns[std::size_t(cy * W + cx)] == turn;
           if (!flat) continue;
           ++probed;
           // Within a device pixel of a side that cancels.
           bool side = false;
           for (const TSideRect& r : SideRects())
             side = side || std::abs(y - r.T) * d.Scale < 1 || std::abs(x - r.L) * d.Scale < 1 ||
                    std::abs(x - r.R) * d.Scale < 2 || std::abs(y - r.B) * d.Scale < 2;
           onSides += side;
           ASSERT_LE(Apart(d.Image.pixel(i, j) & 0xFFFFFF, Qt24(kWhite ^ turn)), 2) << i << ", " << j << " of " << d.Scale;
         }
       EXPECT_GE(probed, int(4000 * d.Scale * d.Scale));
       EXPECT_GE(onSides, int(100 * d.Scale));
     }},
    {"rectangles mixed by XOR and by NOTXOR in turn with lines of the copy mode between them: each mixed with what "
     "the records before it left, line or rectangle",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       const int none = w.Pen(5, 0, 0);  // PS_NULL
       w.Select(none);
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(0, 0, 129, 33);  // [0, 128) x [0, 32)
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(16, 16, 81, 49);  // [16, 80) x [16, 48)
       w.Rop2(13);
       w.Select(w.Pen(0, 6, 0));
       w.MoveTo(8, 40);
       w.LineTo(120, 40);  // black, y from 37 to 43
       w.Select(none);
       w.Rop2(10);
       w.Rectangle(48, 8, 113, 57);  // [48, 112) x [8, 56)
       w.Rop2(13);
       w.Select(w.Pen(0, 6, mw::Rgb(0, 200, 0)));
       w.MoveTo(100, 4);
       w.LineTo(100, 60);  // green, x from 97 to 103
     },
     [](const TDrawn& d) {
       const std::uint32_t xor1 = Mixed(7, kPen, kUnder), green = mw::Rgb(0, 200, 0);
       ExpectProbes(d, {
           {8, 8, kUnder},   {8, 56, kWhite},  {30, 24, xor1}, {30, 46, Mixed(7, kPen, kWhite)}, {30, 40, 0},
           {60, 12, Mixed(10, kPen, kUnder)},  {60, 24, Mixed(10, kPen, xor1)},  {60, 40, Mixed(10, kPen, 0)},
           {60, 52, Mixed(10, kPen, kWhite)},  {90, 24, Mixed(10, kPen, kUnder)}, {90, 40, Mixed(10, kPen, 0)},
           {100, 24, green}, {100, 48, green}, {118, 40, 0}, {120, 56, kWhite},
       });
     }},
    {"tall rectangles with an outline one pixel wide mixed by XOR and by NOTXOR over a colour and the paper, overlapping: "
     "every row of each inside mixed once, whatever it is drawn on",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(0, 0, 129, 33);  // [0, 128) x [0, 32)
       w.Select(w.Pen(0, 0, mw::Rgb(0, 200, 0)));  // one pixel wide on every device
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(16, 4, 61, 61);  // inside [17, 59) x [5, 59)
       w.Rop2(10);
       w.Rectangle(40, 2, 113, 63);  // inside [41, 111) x [3, 61)
     },
     [](const TDrawn& d) {
       const std::uint32_t overUnder = Mixed(7, kPen, kUnder), overWhite = Mixed(7, kPen, kWhite);
       for (const double y : {8, 20, 28}) {
         EXPECT_LE(Apart(d.At(28, y), Qt24(overUnder)), 1) << y;
         EXPECT_LE(Apart(d.At(50, y), Qt24(Mixed(10, kPen, overUnder))), 1) << y;
         EXPECT_LE(Apart(d.At(90, y), Qt24(Mixed(10, kPen, kUnder))), 1) << y;
         EXPECT_LE(Apart(d.At(8, y), Qt24(kUnder)), 1) << y;
       }
       for (const double y : {36, 44, 52, 57}) {
         EXPECT_LE(Apart(d.At(28, y), Qt24(overWhite)), 1) << y;
         EXPECT_LE(Apart(d.At(50, y), Qt24(Mixed(10, kPen, overWhite))), 1) << y;
         EXPECT_LE(Apart(d.At(90, y), Qt24(Mixed(10, kPen, kWhite))), 1) << y;
         EXPECT_LE(Apart(d.At(120, y), Qt24(kWhite)), 1) << y;
       }
     }},
    {"a rectangle mixed by XOR over 40 stripes of as many colours, a line of the copy mode beside it, another over "
     "three stripes: each stripe's colour mixed, the line and the gap between them as drawn",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       for (int i = 0; i < 40; ++i) {  // [2 i, 2 i + 2) x [0, 32)
         w.Select(w.Brush(0, mw::Rgb(6 * i, 255 - 6 * i, (37 * i) & 0xFF)));
         w.Rectangle(2 * i, 0, 2 * i + 3, 33);
       }
       const std::uint32_t three[] = {kUnder, mw::Rgb(200, 30, 30), 0};
       for (int i = 0; i < 3; ++i) {  // [88 + 14 i, 102 + 14 i) x [0, 32)
         w.Select(w.Brush(0, three[i]));
         w.Rectangle(88 + 14 * i, 0, 103 + 14 * i, 33);
       }
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(0, 0, 81, 65);  // [0, 80) x [0, 64)
       w.Rop2(13);
       w.Select(w.Pen(0, 2, 0));
       w.MoveTo(84, 0);
       w.LineTo(84, 64);  // black, x from 83 to 85
       w.Select(w.Pen(5, 0, 0));
       w.Rop2(7);
       w.Rectangle(88, 0, 129, 65);  // [88, 128) x [0, 64)
     },
     [](const TDrawn& d) {
       for (int i = 0; i < 40; ++i)
         EXPECT_LE(Apart(d.At(2 * i + 1, 16), Qt24(kPen ^ mw::Rgb(6 * i, 255 - 6 * i, (37 * i) & 0xFF))), 1) << "stripe " << i;
       const std::uint32_t three[] = {kUnder, mw::Rgb(200, 30, 30), 0};
       for (int i = 0; i < 3; ++i) EXPECT_LE(Apart(d.At(95 + 14 * i, 16), Qt24(kPen ^ three[i])), 1) << "stripe " << i;
       for (const double x : {40.0, 110.0}) EXPECT_LE(Apart(d.At(x, 48), Qt24(kPen ^ kWhite)), 1) << x;
       for (const double y : {8.0, 48.0}) {
         EXPECT_EQ(d.At(84, y), 0u) << y;
         EXPECT_EQ(d.At(81.5, y), 0xFFFFFFu) << y;
         EXPECT_EQ(d.At(86.5, y), 0xFFFFFFu) << y;
       }
     }},
    {"a rectangle mixed by NOTXOR over a coloured square holding a white hole, one by XOR after it over part of both: "
     "each part mixed with what lies under it, the hole's too",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(16, 8, 113, 57);  // [16, 112) x [8, 56)
       w.Select(w.Brush(0, kWhite));
       w.Rectangle(24, 24, 57, 41);  // the hole [24, 56) x [24, 40)
       w.Select(w.Brush(0, kPen));
       w.Rop2(10);
       w.Rectangle(8, 4, 121, 61);  // [8, 120) x [4, 60)
       w.Select(w.Brush(0, mw::Rgb(0x11, 0xEE, 0x44)));
       w.Rop2(7);
       w.Rectangle(40, 16, 89, 49);  // [40, 88) x [16, 48)
     },
     [](const TDrawn& d) {
       const std::uint32_t square = Mixed(10, kPen, kUnder), hole = Mixed(10, kPen, kWhite), second = mw::Rgb(0x11, 0xEE, 0x44);
       ExpectProbes(d, {
           {4, 2, kWhite},  {124, 62, kWhite}, {12, 30, hole},   {64, 58, hole},   {30, 12, square}, {100, 30, square},
           {30, 32, hole},  {50, 32, second ^ hole}, {44, 20, second ^ square}, {80, 44, second ^ square}, {86, 30, second ^ square},
       });
     }},
    {"rectangles mixed by XOR, NOTXOR and NOT one after another over the paper, overlapping, with an outline one pixel "
     "wide and without, then a fill of the copy mode and a rectangle mixed by XOR within it: each pixel the paper mixed "
     "by every rectangle over it in turn, the fill over what it covers, mixed by the last",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(8, 8, 57, 41);  // [8, 56) x [8, 40)
       w.Select(w.Brush(0, kUnder));
       w.Rop2(10);
       w.Rectangle(32, 24, 89, 57);  // [32, 88) x [24, 56)
       w.Select(w.Pen(0, 0, mw::Rgb(0, 200, 0)));  // one pixel wide on every device
       w.Rop2(6);
       w.Rectangle(48, 4, 121, 33);  // [48, 120) x [4, 32), the outline inverted as the inside
       w.Select(w.Pen(0, 0, kUnder));
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(64, 40, 113, 61);  // [64, 112) x [40, 60)
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, mw::Rgb(0, 200, 0)));
       w.Rop2(13);
       w.Rectangle(16, 44, 41, 61);  // [16, 40) x [44, 60)
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(24, 50, 37, 59);  // [24, 36) x [50, 58)
     },
     [](const TDrawn& d) {
       const std::uint32_t a = Mixed(7, kPen, kWhite), green = mw::Rgb(0, 200, 0);
       ExpectProbes(d, {
           {4, 60, kWhite},
           {124, 2, kWhite},
           {20, 16, a},
           {40, 32, Mixed(10, kUnder, a)},
           {40, 42, Mixed(10, kUnder, kWhite)},
           {60, 36, Mixed(10, kUnder, kWhite)},
           {52, 16, Mixed(6, 0, a)},
           {52, 28, Mixed(6, 0, Mixed(10, kUnder, a))},
           {70, 28, Mixed(6, 0, Mixed(10, kUnder, kWhite))},
           {100, 16, Mixed(6, 0, kWhite)},
           {70, 48, Mixed(7, kPen, Mixed(10, kUnder, kWhite))},
           {100, 50, Mixed(7, kPen, kWhite)},
           {20, 48, green},
           {38, 48, green},
           {30, 56, Mixed(7, kPen, green)},
       });
     }},
    {"a rectangle mixed by XOR from within a fill of the copy mode out past its bottom edge, and one from the paper "
     "into it through its top and right edges: the fill's pixels mixed up to the fill's edge as the device draws it, "
     "the paper's beyond",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, mw::Rgb(0, 200, 0)));
       w.Rop2(13);
       w.Rectangle(16, 24, 73, 49);  // [16, 72) x [24, 48) at the picture's size
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(24, 40, 41, 57);  // [24, 40) x [40, 56): out through the bottom edge
       w.Rectangle(64, 8, 97, 33);   // [64, 96) x [8, 32): in through the top and right edges
     },
     [](const TDrawn& d) {
       const std::uint32_t green = mw::Rgb(0, 200, 0);
       ExpectProbes(d, {
           {30, 44, Mixed(7, kPen, green)}, {30, 50, Mixed(7, kPen, kWhite)}, {30, 58, kWhite}, {20, 46, green},
           {68, 26, Mixed(7, kPen, green)}, {68, 22, Mixed(7, kPen, kWhite)}, {74, 28, Mixed(7, kPen, kWhite)},
           {80, 12, Mixed(7, kPen, kWhite)}, {60, 30, green},
       });
       // Where the device ends the fill (a pixel short of the edge, its own pixel), the mixed
       // pixels end their ground's colour too: the first pixel past the fill beside the mixed
       // rectangle and within it, down a column and along a row, a device pixel apart at most.
       auto firstPast = [&](bool Down, double Along, double From, double To, QRgb Colour) {
         const int at = int(std::floor(Along * d.Scale));
         for (int i = int(std::floor(From * d.Scale)); i < int(std::ceil(To * d.Scale)); ++i) {
           const QRgb px = (Down ? d.Image.pixel(at, i) : d.Image.pixel(i, at)) & 0xFFFFFF;
           if (Apart(px, Colour) > 1) return i;
         }
         return -1;
       };
       const int fillBottom = firstPast(true, 20, 46, 51, Qt24(green));
       const int mixedBottom = firstPast(true, 30, 46, 51, Qt24(Mixed(7, kPen, green)));
       EXPECT_LE(std::abs(fillBottom - mixedBottom), 1) << fillBottom << " " << mixedBottom;
       const int fillRight = firstPast(false, 36, 70, 75, Qt24(green));
       const int mixedRight = firstPast(false, 28, 70, 75, Qt24(Mixed(7, kPen, green)));
       EXPECT_LE(std::abs(fillRight - mixedRight), 1) << fillRight << " " << mixedRight;
       EXPECT_GT(fillBottom, 0);
       EXPECT_GT(fillRight, 0);
     }},
    {"rectangles mixed by XOR and NOTXOR with lines of the copy mode between them, one pixel wide: the paper mixed "
     "by every rectangle over it, a line's pixels its colour mixed by the rectangles after it alone",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(8, 8, 57, 41);  // [8, 56) x [8, 40)
       w.Select(w.Pen(0, 0, 0));   // black, one pixel wide
       w.Rop2(13);
       w.MoveTo(0, 20);
       w.LineTo(120, 20);  // under the rectangles after it from x 32 on
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kUnder));
       w.Rop2(10);
       w.Rectangle(32, 16, 89, 49);  // [32, 88) x [16, 48)
       w.Select(w.Pen(0, 0, mw::Rgb(0, 200, 0)));
       w.Rop2(13);
       w.MoveTo(44, 2);
       w.LineTo(44, 40);
       w.LineTo(112, 40);  // two segments, the second crossing the last rectangle's right edge
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPen));
       w.Rop2(7);
       w.Rectangle(36, 30, 101, 57);  // [36, 100) x [30, 56)
     },
     [](const TDrawn& d) {
       const std::uint32_t a = Mixed(7, kPen, kWhite), green = mw::Rgb(0, 200, 0);
       ExpectProbes(d, {
           {20, 12, a},
           {20, 30, a},
           {40, 24, Mixed(10, kUnder, a)},
           {60, 24, Mixed(10, kUnder, kWhite)},
           {48, 34, Mixed(7, kPen, Mixed(10, kUnder, a))},
           {70, 52, Mixed(7, kPen, kWhite)},
           {92, 44, Mixed(7, kPen, kWhite)},
           {120, 60, kWhite},
       });
       ExpectLines(d, {
           {4, 20, true, 0},
           {20, 20, true, 0},
           {60, 20, true, Mixed(10, kUnder, 0)},
           {100, 20, true, 0},
           {44, 10, false, green},
           {44, 24, false, green},
           {44, 34, false, Mixed(7, kPen, green)},
           {60, 40, true, Mixed(7, kPen, green)},
           {106, 40, true, green},
       });
     }},
    {"a rectangle mixed by XOR, a line of the copy mode one pixel wide away from it, then over the line a "
     "rectangle mixed by NOTXOR with an outline one pixel wide and one mixed by XOR across its right part: the "
     "line's pixels its colour mixed by the fill of each rectangle over them alone, across the outline too",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rop2(7);
       w.Rectangle(100, 40, 125, 61);  // [100, 124) x [40, 60)
       w.Rop2(13);
       DrawLineUnderMixed(w);
     },
     [](const TDrawn& d) {
       CheckLineUnderMixed(d);
       ExpectProbes(d, {{112, 50, Mixed(7, kUnder, kWhite)}});
     }},
    {"a line of the copy mode one pixel wide first, then over the line a "
     "rectangle mixed by NOTXOR with an outline one pixel wide and one mixed by XOR across its right part: the "
     "line's pixels its colour mixed by the fill of each rectangle over them alone, across the outline too",
     true, 128, 64,
     [](mw::TMetaWriter& w) { DrawLineUnderMixed(w); }, [](const TDrawn& d) { CheckLineUnderMixed(d); }},
    {"a wide line in XOR over a colour and the paper; another drawn twice leaves nothing", true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       w.Select(w.Brush(0, kUnder));
       w.Rectangle(0, 0, 129, 21);  // [0, 128) x [0, 20)
       w.Select(w.Pen(0, 8, kPen));
       w.Rop2(7);
       w.MoveTo(8, 20);
       w.LineTo(120, 20);  // y from 16 to 24: half over the band
       for (int twice = 0; twice < 2; ++twice) {
         w.MoveTo(8, 44);
         w.LineTo(120, 44);
       }
     },
     [](const TDrawn& d) {
       EXPECT_LE(Apart(d.At(60, 17.5), Qt24(kPen ^ kUnder)), 1);
       EXPECT_LE(Apart(d.At(60, 22.5), Qt24(kPen ^ kWhite)), 1);
       EXPECT_LE(Apart(d.At(60, 10), Qt24(kUnder)), 1);
       for (double y : {40.5, 44.0, 47.5}) EXPECT_EQ(d.At(60, y), 0xFFFFFFu) << y;
     }},
    {"two gradient triangles fill their square without a seam, each pixel the colour of its place", false, kSquare, kSquare,
     [](mw::TMetaWriter& w) {
       Emf(w).GradientTriangles({{0, 0, kTl}, {kSquare, 0, kTr}, {0, kSquare, kBl}, {kSquare, kSquare, kBr}}, {{0, 1, 2}, {1, 3, 2}});
     },
     [](const TDrawn& d) {
       // Every pixel whose centre is a pixel or more inside the square.
       double sum = 0;
       int most = 0, n = 0;
       const int side = int(std::lround(kSquare * d.Scale));
       for (int y = 1; y < side - 1; ++y)
         for (int x = 1; x < side - 1; ++x) {
           const int apart = Apart(d.Image.pixel(x, y) & 0xFFFFFF, GradientAt((x + 0.5) / d.Scale, (y + 0.5) / d.Scale));
           sum += apart;
           most = std::max(most, apart);
           ++n;
         }
       EXPECT_LT(sum / n, 1.5);
       EXPECT_LE(most, 4);
     }},
    {"ETO_PDY: each glyph 24 across and, by an advance of -16 up, 16 down from the one before", false, 128, 96,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-16, 0, 700, u"Arial"));
       w.BkMode(1);
       String chars;
       for (char16_t c : u"HHHH") if (c) mw::Put16(chars, c);
       Emf(w).TextRecord(84, 8, 4, chars, 4, {24, -16, 24, -16, 24, -16, 24, -16}, 0x2000);
     },
     [](const TDrawn& d) {
       // The top of each glyph's ink, in the picture's pixels.
       std::array<double, 4> top{};
       for (int i = 0; i < 4; ++i) {
         top[std::size_t(i)] = -1;
         for (int y = 0; y < d.Image.height() && top[std::size_t(i)] < 0; ++y)
           for (int x = int((8 + 24 * i) * d.Scale); x < int((8 + 24 * i + 20) * d.Scale); ++x)
             if (qGray(d.Image.pixel(x, y)) < 128) {
               top[std::size_t(i)] = y / d.Scale;
               break;
             }
         ASSERT_GE(top[std::size_t(i)], 0) << "glyph " << i;
       }
       for (int i = 1; i < 4; ++i) EXPECT_NEAR(top[std::size_t(i)] - top[0], 16.0 * i, 1.0) << "glyph " << i;
     }},
    {"a geometric pen of a hatched brush draws its line in the hatch: one row in eight, the rest the paper", false, 128,
     48,
     [](mw::TMetaWriter& w) {
       w.BkMode(1);
       w.Select(Emf(w).BrushPen(24, kPen, 2, 0));  // BS_HATCHED, HS_HORIZONTAL
       w.MoveTo(0, 24);
       w.LineTo(128, 24);  // rows 12 to 36
     },
     [](const TDrawn& d) {
       int pen = 0, paper = 0, n = 0;
       for (int y = int(12 * d.Scale); y < int(36 * d.Scale); ++y)  // three hatches of eight
         for (int x = int(8 * d.Scale); x < int(120 * d.Scale); ++x) {
           const QRgb c = d.Image.pixel(x, y) & 0xFFFFFF;
           pen += Apart(c, Qt24(kPen)) <= 8;
           paper += c == 0xFFFFFF;
           ++n;
         }
       EXPECT_NEAR(double(pen) / n, 1.0 / 8, 0.04);
       EXPECT_NEAR(double(paper) / n, 7.0 / 8, 0.04);
     }},
    {"501 rectangles of a crossed hatch mixed by XOR over the paper: the hatch once, its lines the pen's inverse, its gaps "
     "black",
     true, 128, 64, [](mw::TMetaWriter& w) { XorHatches(w, 501); },
     [](const TDrawn& d) {
       // An opaque hatch over white: a line's pixel is the pen's colour XOR white, a gap's white XOR
       // white; a crossed hatch's lines, both diagonals of its 8 x 8 tile, are 16 of its 64 pixels
       // (the paper's hatch is the picture's own 8 x 8 pixels, a bitmap's its own pixels). Each
       // pixel is taken for the nearer of the two: a page read back smooths the lines' edges.
       int lines = 0, gaps = 0, n = 0;
       for (int y = int(4 * d.Scale); y < int(60 * d.Scale); ++y)
         for (int x = int(4 * d.Scale); x < int(124 * d.Scale); ++x) {
           const QRgb c = d.Image.pixel(x, y) & 0xFFFFFF;
           const int line = Apart(c, Qt24(kPen ^ kWhite)), gap = Apart(c, 0);
           lines += line < gap && line <= 96;
           gaps += gap <= line && gap <= 96;
           ++n;
         }
       EXPECT_NEAR(double(lines) / n, 16.0 / 64, 0.04);
       EXPECT_NEAR(double(gaps) / n, 48.0 / 64, 0.04);
     }},
    {"a cross hatch over a colour mixed by XOR over 32 stripes of colours: each pixel on column or row 7 of 8 the pen "
     "turned by its stripe's colour, each other the background turned by it",
     true, 128, 64,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));  // PS_NULL
       for (int i = 0; i < 32; ++i) {
         w.Select(w.Brush(0, Stripe(i)));
         w.Rectangle(4 * i, 0, 4 * i + 5, 65);  // [4 i, 4 i + 4) x [0, 64)
       }
       w.Select(w.Brush(2, kUnder, 4));  // BS_HATCHED, HS_CROSS
       w.BkColour(kDeep);
       w.Rop2(7);
       w.Rectangle(0, 0, 129, 65);
     },
     [](const TDrawn& d) {
       // The hatch's pixels are a bitmap's own, and on paper the picture's (each pixel's middle
       // looked at there).
       const double unit = d.Scale > 2 ? d.Scale : 1;
       int off = 0;
       for (int y = 0; y < int(64 * d.Scale / unit); ++y)
         for (int x = 0; x < int(128 * d.Scale / unit); ++x) {
           const double px = (x + 0.5) * unit / d.Scale, py = (y + 0.5) * unit / d.Scale;
           const std::uint32_t line = x % 8 == 7 || y % 8 == 7 ? kUnder : kDeep;
           const int apart = Apart(d.At(px, py), Qt24(Mixed(7, line, Stripe(int(px) / 4))));
           off += apart > 8;
           if (apart > 8 && off <= 4) ADD_FAILURE() << x << ", " << y;
         }
       EXPECT_EQ(off, 0);
     }},
    // A page's shadow of a small picture has a whole number of pixels for each of the
    // picture's, of a large one fewer than the page's (its pixels bounded) and not a whole
    // number: the hatch's pixels there placed by a scale.
    {"a crossed hatch over a colour mixed over itself by XOR and NOTXOR: black and white, every pixel", true, 128, 64,
     [](mw::TMetaWriter& w) { HatchOverItself(w, 128, 64); }, [](const TDrawn& d) { CheckHatchOverItself(d, 128, 64); }},
    {"a large crossed hatch over a colour mixed over itself by XOR and NOTXOR: black and white, every pixel", true, 400,
     400, [](mw::TMetaWriter& w) { HatchOverItself(w, 400, 400); },
     [](const TDrawn& d) { CheckHatchOverItself(d, 400, 400); }},
    {"a bitmap of four one-pixel lines shrunk by each stretch mode: AND keeps them, OR loses them, deletion keeps "
     "some, halftone greys them",
     true, 80, 16,
     [](mw::TMetaWriter& w) {
       String bits;
       const String info = mw::Dib24(16, 16, [](int x, int) { return LineColumn(x) ? 0u : kWhite; }, &bits);
       for (int m = 0; m < 4; ++m) {
         w.StretchMode(kStretchModes[m]);
         w.Bitmap(8 + 16 * m, 0, 4, 16, 16, 16, info, bits);
       }
     },
     [](const TDrawn& d) {
       const int n = int(std::lround(4 * d.Scale));
       for (int m = 0; m < 4; ++m)
         for (int j = 0; j < n; ++j) {
           const int grey = StretchedGrey(kStretchModes[m], n, j);
           if (grey < 0) continue;
           const int x = int(std::lround((8 + 16 * m) * d.Scale)) + j, y = int(8 * d.Scale);
           EXPECT_LE(Apart(d.Image.pixel(x, y) & 0xFFFFFF, qRgb(grey, grey, grey)), 1)
               << "mode " << kStretchModes[m] << ", column " << j << " of " << n;
         }
     }},
};

// ---------------------------------------------------------------- the devices

constexpr double kPdfScale = 600.0 / 96;

// The picture's square at one inch in, read back from the first page of a PDF at 600 dpi.
QImage ReadBack(const fs::path& Pdf, int W, int H) {
  const fs::path png = Pdf.parent_path() / (Pdf.stem().string() + "-back");
  printtest::Shell("pdftoppm -r 600 -f 1 -l 1 -x 600 -y 600 -W " +
                   std::to_string(int(W * kPdfScale)) + " -H " + std::to_string(int(H * kPdfScale)) +
                   " -png -singlefile '" + Pdf.string() + "' '" + png.string() + "'");
  return QImage(QString::fromStdString(png.string() + ".png"));
}

TDrawn OnBitmap(const std::shared_ptr<const TMetafileRecords>& Records, int W, int H, double Scale) {
  TDrawn d;
  d.Scale = Scale;
  d.Image = QImage(int(W * Scale), int(H * Scale), QImage::Format_RGB32);
  d.Image.fill(Qt::white);
  QPainter p(&d.Image);
  const TMetafileRecords::TPlayCost cost = Records->RenderCosted(p, QRectF(0, 0, W * Scale, H * Scale));
  d.Whole = !cost.OverBound && !cost.DeviceBound;
  return d;
}

TDrawn OnPdfWriter(const std::shared_ptr<const TMetafileRecords>& Records, int W, int H, const fs::path& Dir) {
  const fs::path file = Dir / "writer.pdf";
  TDrawn d;
  d.Scale = kPdfScale;
  {
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    const TMetafileRecords::TPlayCost cost = Records->RenderCosted(p, QRectF(600, 600, W * kPdfScale, H * kPdfScale));
    d.Whole = !cost.OverBound && !cost.DeviceBound;
  }
  d.Image = ReadBack(file, W, H);
  return d;
}

// Through the printer to its PDF: the picture once, or twice on the page (the second far
// below the first), which the file then holds as one drawing.
TDrawn OnPrinter(TPrinter& Printer, const String& Bytes, int W, int H, const fs::path& Dir, bool Twice) {
  const fs::path file = Dir / (Twice ? "printer-twice.pdf" : "printer.pdf");
  TBytesStream in(TBytes(Bytes.begin(), Bytes.end()));
  TPicture picture;
  picture.LoadFromStream(&in);
  Printer.SetPrinterIndex(Printer.Printers()->IndexOf("PDF"));
  Printer.SetFileName(file.string());
  Printer.BeginDoc();
  const int w = int(W * kPdfScale), h = int(H * kPdfScale);
  Printer.Canvas()->StretchDraw(TRect{600, 600, 600 + w, 600 + h}, picture.Graphic());
  if (Twice) Printer.Canvas()->StretchDraw(TRect{600, 4000, 600 + w, 4000 + h}, picture.Graphic());
  Printer.EndDoc();
  TDrawn d;
  d.Scale = kPdfScale;
  d.Image = ReadBack(file, W, H);
  return d;
}

using MetafileDevices = printtest::PrinterFixture;

TEST_F(MetafileDevices, EachRowDrawsByGdisRulesOnEveryDevice) {
  Use({});
  const fs::path dir = printtest::PrintTempFolder("metafile_devices");
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    for (const bool enhanced : {true, false}) {
      const TRow& row = kRows[i];
      if (!enhanced && !row.WmfToo) continue;
      std::unique_ptr<mw::TMetaWriter> w;
      if (enhanced) w = std::make_unique<mw::TEmfWriter>();
      else w = std::make_unique<mw::TWmfWriter>();
      row.Draw(*w);
      const String bytes = w->Bytes(row.W, row.H);
      const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
      ASSERT_EQ(records->Error(), "") << row.Name;
      const std::pair<const char*, std::function<TDrawn()>> devices[] = {
          {"a bitmap at 96 dpi", [&] { return OnBitmap(records, row.W, row.H, 1); }},
          {"a bitmap at 192 dpi", [&] { return OnBitmap(records, row.W, row.H, 2); }},
          {"a PDF writer at 600 dpi", [&] { return OnPdfWriter(records, row.W, row.H, dir); }},
          {"the printer's PDF", [&] { return OnPrinter(*P(), bytes, row.W, row.H, dir, false); }},
          {"the printer's PDF, drawn twice and held once", [&] { return OnPrinter(*P(), bytes, row.W, row.H, dir, true); }},
      };
      for (std::size_t k = 0; k < std::size(devices); ++k) {
        SCOPED_TRACE(String(row.Name) + (enhanced ? " (EMF) / " : " (WMF) / ") + devices[k].first);
        const TDrawn drawn = devices[k].second();
        ASSERT_FALSE(drawn.Image.isNull());
        drawn.Image.save(QString("screens/metafile_devices_%1_%2_%3.png").arg(i).arg(enhanced ? "emf" : "wmf").arg(k));
        EXPECT_TRUE(drawn.Whole);
        row.Check(drawn);
      }
    }
  fs::remove_all(dir);
}

// Records a page's vectors cannot draw (a mix mode) are drawn as patches of pixels: those of a
// run of such records, one after another, go into the page as one image when the run ends, and
// a play on paper keeps within a few seconds' work for the picture, whatever its resolution.
// Two runs of hatches mixed by XOR, a square of solid green between them: at most an image for
// each in the file (pdfimages lists each with its mask), the green over the first run and under
// the second.
TEST(MetafileDevicePatches, ARunOfRecordsDrawnAsPatchesIsOneImageInThePageWithinPapersBound) {
  const fs::path dir = printtest::PrintTempFolder("metafile_patches");
  mw::TEmfWriter w;
  XorHatches(w, 501);
  w.Rop2(13);  // R2_COPYPEN
  w.Select(w.Brush(0, mw::Rgb(0, 200, 0)));
  w.Rectangle(0, 0, 33, 33);  // [0, 32) x [0, 32)
  w.Select(w.Brush(2, kPen, 5));
  w.Rop2(7);
  w.Rectangle(64, 0, 129, 65);  // the right half mixed once more: the paper's white back
  const String bytes = w.Bytes(128, 64);
  const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  const fs::path file = dir / "patches.pdf";
  TMetafileRecords::TPlayCost cost;
  {
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    cost = records->RenderCosted(p, QRectF(600, 600, 128 * kPdfScale, 64 * kPdfScale));
  }
  EXPECT_FALSE(cost.DeviceBound);
  EXPECT_EQ(cost.CutAt, 0);
  EXPECT_LE(cost.Work, cost.Bound);
  // A picture of 12 KB takes paper no more than a few seconds' work, whatever its resolution.
  EXPECT_LE(cost.Bound, 2e9);
  const std::string images = printtest::Shell("pdfimages -list '" + file.string() + "' 2>&1");
  int pictures = 0;
  std::istringstream lines(images);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page, num, type;
    fields >> page >> num >> type;
    pictures += type == "image";
  }
  // Each run is at most one image: the first, of a hatch, is; the second, the hatch mixed back to
  // white over the right half, may be the outline of its one colour filled instead.
  EXPECT_GE(pictures, 1) << images;
  EXPECT_LE(pictures, 2) << images;
  const QImage page = ReadBack(file, 128, 64);
  ASSERT_FALSE(page.isNull());
  TDrawn d;
  d.Image = page;
  d.Scale = kPdfScale;
  EXPECT_LE(Apart(d.At(16, 16), qRgb(0, 200, 0)), 8);
  for (const double x : {72.0, 100.0, 124.0}) EXPECT_EQ(d.At(x, 40), 0xFFFFFFu) << x;
  fs::remove_all(dir);
}

// Runs of patches apart, each a hatch mixed by XOR over the whole picture with a square of solid
// green after it: every run is a patch of its own, of all the picture's pixels at the page's
// resolution. Whole at its own size, and so whole on paper too: the patches' pixels are charged
// as they are written, and whatever that comes to on paper stops nothing (an estimate past
// paper's bound once stopped the play among the runs, where the screen drew it whole); only the
// work a play really spends past its guard would, and the clock the guard reads stands still
// here. The last run's green square is on the page.
TEST(MetafileDevicePatches, RunsOfPatchesWholeAtTheirOwnSizeAreWholeOnPaper) {
  constexpr int kRuns = 160, kW = 160, kH = 120;  // 15 KB
  mw::TEmfWriter w;
  w.Select(w.Pen(5, 0, 0));  // records 2, 3
  const int hatch = w.Brush(2, kPen, 5), green = w.Brush(0, mw::Rgb(0, 200, 0));  // 4, 5
  for (int i = 0; i < kRuns; ++i) {  // six records each, from record 6
    w.Select(hatch);
    w.Rop2(7);
    w.Rectangle(0, 0, kW + 1, kH + 1);
    w.Select(green);
    w.Rop2(13);
    w.Rectangle(0, 0, 9, 9);
  }
  const String bytes = w.Bytes(kW, kH);
  const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  QImage own(kW, kH, QImage::Format_RGB32);
  own.fill(Qt::white);
  TMetafileRecords::TPlayCost cost;
  {
    QPainter p(&own);
    cost = records->RenderCosted(p, QRectF(0, 0, kW, kH));
  }
  EXPECT_FALSE(cost.OverBound);
  EXPECT_FALSE(cost.DeviceBound);
  EXPECT_EQ(records->PlayedInPart(), "");
  // Its records after the header: the pen's and the brushes' four, the runs', the end.
  const std::size_t all = cost.Played;
  EXPECT_EQ(all, std::size_t(4 + 6 * kRuns + 1));
  const fs::path dir = printtest::PrintTempFolder("metafile_patch_runs");
  const fs::path file = dir / "runs.pdf";
  SetMetafileCpuClockForTests([] { return 0.0; });
  {
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    cost = records->RenderCosted(p, QRectF(600, 600, kW * kPdfScale, kH * kPdfScale));
  }
  SetMetafileCpuClockForTests(nullptr);
  EXPECT_FALSE(cost.OverBound);
  EXPECT_FALSE(cost.DeviceBound);
  EXPECT_EQ(cost.Played, all);
  EXPECT_EQ(records->PlayedInPart(), "");
  const QImage page = ReadBack(file, kW, kH);
  ASSERT_FALSE(page.isNull());
  TDrawn d;
  d.Image = page;
  d.Scale = kPdfScale;
  EXPECT_LE(Apart(d.At(4, 4), qRgb(0, 200, 0)), 8);
  fs::remove_all(dir);
}

}  // namespace device_rows
