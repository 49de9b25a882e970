// The cost bound of a play. Records are bounded one by one by their bytes, but not what they
// ask of the painter together: a few bytes may fill a page, stroke a line with a pen as wide as
// the coordinates go, or set a clip region of thousands of rectangles again and again. Every
// drawing is therefore charged, before the painter does it, an estimate of its work in
// nanoseconds of this machine's kind, memory it holds counted at the rate that makes 2 MB cost
// as much as 50 ms; a picture may cost 50 ms for each kilobyte of its file (and every picture
// what one of 16 KB may). A drawing that would pass the bound is not done, and the play ends
// there: the picture is drawn as far as it went and its records say so (OverBound), so that it
// is named in the errors. The estimates follow where the painter spends: on pixels, the area
// touched, the scan lines each edge crosses and the elements of the outline (a wide pen's
// joins among them); on paper, in PDF files and in recordings, the elements written, each held
// in the page until it ends.
#include "gui/metafile/MetafilePlayDc_p.h"

#include "gui/Background.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWorkPerByte = 50e6 / 1024;
// A byte held while the picture plays (outlines, bitmaps, a page's content).
constexpr double kMemoryWork = kWorkPerByte / 2048;
// The least any picture may cost: a small file drawn over a whole page at 600 dpi.
constexpr double kLeastBytes = 16 * 1024;
// Pixels: one touched (a hatch or pattern fills one in about 1.4 ns, a solid colour faster),
// a scan line crossed by an edge, an element of an outline (with its place in the
// rasteriser's edge list).
constexpr double kRasterPixel = 2, kScanCrossing = 4, kRasterElement = 60 + 48 * kMemoryWork;
// Paper, PDF and recordings: an element written into the page (a clip rectangle takes the PDF
// writer about 1.6 µs; about 30 bytes held till the page ends).
constexpr double kVectorElement = 3000 + 30 * kMemoryWork;
// A bitmap's pixel made from a record (4 bytes held).
constexpr double kBitmapPixel = 2 + 4 * kMemoryWork;
// A glyph placed, and the elements of its outline when it is filled as one.
constexpr double kGlyph = 200, kOutlineElements = 60;
// Glyphs larger than this (pixels) are rasterised outside the glyph cache, each time.
constexpr double kCachedEm = 64;

double AreaOf(const QRectF& R) { return R.isValid() ? R.width() * R.height() : 0; }

}  // namespace

double PlayBound(std::size_t Bytes) { return kWorkPerByte * std::max<double>(double(Bytes), kLeastBytes); }

bool TRecordPlayer::Afford(double Work) {
  if (!FPainter) return true;  // a walk for texts draws nothing
  if (FOverBound || FAbandoned) return false;
  // A drawing whose job was cancelled stops at its next charge: nobody will show it.
  if (BackgroundJobCancelled()) {
    FAbandoned = true;
    return false;
  }
  if (!(Work >= 0)) Work = 0;
  if (Work > FBound - FWork) {
    FOverBound = true;
    return false;
  }
  FWork += Work;
  return true;
}

bool TRecordPlayer::AffordArea(const QRectF& Out, double Elements) {
  if (!FRaster) return Afford(Elements * kVectorElement);
  const QRectF r = Out.normalized() & QRectF(FReach);
  return Afford(AreaOf(r) * kRasterPixel + 2 * r.height() * kScanCrossing + Elements * kRasterElement);
}

bool TRecordPlayer::AffordFigure(const QPainterPath& Out, bool Fill, double PenWidth) {
  const int n = Out.elementCount();
  if (!FRaster) return Afford(n * kVectorElement);
  const double w = PenWidth > 1.5 ? std::min(PenWidth, 32767.0) : 0;
  const double h = std::max(1, FReach.height());
  // A wide pen's outline: two sides to each segment and a round join or cap at each point,
  // flattened into pieces that grow as the square root of its size.
  const double perPoint = w > 0 ? 4 + 2 * std::sqrt(w) : 1;
  double crossings = 0;
  for (int i = 1; i < n; ++i) {
    const double dy = std::abs(Out.elementAt(i).y - Out.elementAt(i - 1).y);
    if (Fill) crossings += std::min(dy, h);
    if (PenWidth > 0) crossings += w > 0 ? 2 * std::min(dy + w, h) + 2 * std::min(w, h) : std::min(dy + 1, h);
  }
  const QRectF box = Out.controlPointRect().adjusted(-w / 2 - 1, -w / 2 - 1, w / 2 + 1, w / 2 + 1) & QRectF(FReach);
  return Afford(AreaOf(box) * kRasterPixel * (Fill || w > 0 ? 1 : 0) + crossings * kScanCrossing +
                n * perPoint * kRasterElement);
}

bool TRecordPlayer::AffordPixels(std::int64_t Pixels) { return Afford(double(std::max<std::int64_t>(Pixels, 0)) * kBitmapPixel); }

bool TRecordPlayer::AffordGlyphs(qsizetype Glyphs, double Em) {
  const double n = double(std::max<qsizetype>(Glyphs, 0));
  const bool outlines = Em > kCachedEm;
  if (!FRaster) return Afford(n * (outlines ? kOutlineElements : 1) * kVectorElement);
  const double area = std::min(Em * Em, AreaOf(QRectF(FReach)));
  // An outline is filled smoothed, as text is: three times a plain fill's work for each pixel.
  return Afford(n * (kGlyph + (outlines ? 3 * area * kRasterPixel + kOutlineElements * kRasterElement : 0)));
}
