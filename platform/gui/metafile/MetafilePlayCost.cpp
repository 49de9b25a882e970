// The cost bound of a play. Records are bounded one by one by their bytes, but not what they
// ask of the painter together: a few bytes may fill a page, stroke a line with a pen as wide as
// the coordinates go, or set a clip region of thousands of rectangles again and again. Every
// drawing is therefore charged, before the painter does it, an estimate of its work in
// nanoseconds of this machine's kind, memory it holds counted at the rate that makes 2 MB cost
// as much as 50 ms; a picture may cost 50 ms for each kilobyte of its file (and every picture
// what one of 16 KB may). A drawing that would pass the bound is not done, and the play ends
// there: the picture is drawn as far as it went and its records say so (OverBound), so that it
// is named in the errors. The estimates follow where the painter spends: on pixels, the area
// touched, the rows each edge crosses, the pieces of a wide pen and the elements of an
// outline; on paper, in PDF files and in recordings, the elements written, each held in the
// page until it ends; everywhere, the rectangles of the regions made.
//
// The work is counted in the picture's own terms, not the output's: an out pixel counts as
// much of a pixel of the picture at its own size (at 96 dpi) as it covers, and a row as much
// of a row, so that a picture is drawn whole, or cut, at every size and resolution as it is
// at its own size (drawn larger, its pixels take the time any drawing of as many pixels
// takes); what a picture asks beyond its bytes is cut at every size alike.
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
// a row crossed by an edge, an element of an outline (with its place in the rasteriser's edge
// list).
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
// A wide pen's piece made, kept and sorted (about 100 bytes), the span it gives a row, a
// flattened point held.
constexpr double kWidePiece = 150 + 104 * kMemoryWork, kPieceRow = 10, kFlatPoint = 5 + 16 * kMemoryWork;
// An edge of a polygon made a region (48 bytes held), and its crossing of a row: found, sorted
// among the row's, made a span.
constexpr double kEdgeHeld = 20 + 48 * kMemoryWork, kRowCrossing = 20;
// A region's rectangle walked or made by an operation (16 bytes held).
constexpr double kRegionRect = 30 + 16 * kMemoryWork;
// A rectangle of a clip region given to the painter on pixels (its span in each of its rows).
constexpr double kClipSpan = 20;
// A dash of a one-pixel pen: a run of its own for the painter.
constexpr double kCosmeticDash = 20;
// The elements an outline of a widened path makes for each of the path's: two sides and a
// join of curves.
constexpr double kWidenedElements = 12;
// A path's element made, held (24 bytes).
constexpr double kPathElement = 40 + 24 * kMemoryWork;

double AreaOf(const QRectF& R) { return R.isValid() ? R.width() * R.height() : 0; }

// The elements a path's curves add when flattened for the painter (as many pieces as the
// square root of a curve's size; a hundred at the most, as the painter's flattening goes).
double CurvePoints(const QPainterPath& Out) {
  double n = 0;
  for (int i = 1; i + 2 < Out.elementCount(); ++i) {
    if (!Out.elementAt(i).isCurveTo()) continue;
    double control = 0;
    for (int k = i - 1; k < i + 2; ++k)
      control += std::hypot(Out.elementAt(k + 1).x - Out.elementAt(k).x, Out.elementAt(k + 1).y - Out.elementAt(k).y);
    n += std::min(std::sqrt(std::min(control, 1e12) / 2), 512.0);
  }
  return n;
}

}  // namespace

double PlayBound(std::size_t Bytes) { return kWorkPerByte * std::max<double>(double(Bytes), kLeastBytes); }

bool TRecordPlayer::Afford(double Work) {
  if (!FPainter) return true;  // a walk for texts draws nothing
  if (FOverBound || !Wanted()) return false;
  if (!(Work >= 0)) Work = Work < 0 ? 0 : HUGE_VAL;  // a NaN estimate is past any bound
  if (Work > FBound - FWork) {
    FOverBound = true;
    return false;
  }
  FWork += Work;
  return true;
}

bool TRecordPlayer::Wanted() {
  if (FAbandoned) return false;
  // A drawing whose job was cancelled stops at its next charge: nobody will show it.
  if (BackgroundJobCancelled()) FAbandoned = true;
  return !FAbandoned;
}

double TRecordPlayer::PixelWork(double Area, double Rows) const {
  return Area * kRasterPixel / (FZoom * FZoom) + Rows * kScanCrossing / FZoom;
}

bool TRecordPlayer::AffordArea(const QRectF& Out, double Elements) {
  if (!FRaster) return Afford(Elements * kVectorElement);
  const QRectF r = Out.normalized() & QRectF(FReach);
  return Afford(PixelWork(AreaOf(r), 2 * r.height()) + Elements * kRasterElement);
}

bool TRecordPlayer::AffordArea(const QRect& Out, double Elements) {
  if (!FRaster || !Out.isValid() || !FReach.isValid()) return AffordArea(QRectF(Out), Elements);
  // The box's overlap with the reach, as the rectangles' intersection gives it: none when they
  // only touch.
  const int left = std::max(Out.left(), FReach.left()), top = std::max(Out.top(), FReach.top());
  const int right = std::min(Out.right(), FReach.right()) + 1, bottom = std::min(Out.bottom(), FReach.bottom()) + 1;
  const bool overlap = right > left && bottom > top;
  const double width = overlap ? right - left : 0, height = overlap ? bottom - top : 0;
  return Afford(PixelWork(width * height, 2 * height) + Elements * kRasterElement);
}

double TRecordPlayer::FillWork(const QPainterPath& Out) const {
  const double n = Out.elementCount() + CurvePoints(Out);
  if (!FRaster) return n * kVectorElement;
  const double h = std::max(1, FReach.height());
  double crossings = 0;
  for (int i = 1; i < Out.elementCount(); ++i) crossings += std::min(std::abs(Out.elementAt(i).y - Out.elementAt(i - 1).y), h);
  const QRectF box = Out.controlPointRect().adjusted(-1, -1, 1, 1) & QRectF(FReach);
  return PixelWork(AreaOf(box), crossings) + n * kRasterElement;
}

double TRecordPlayer::StrokeWork(const QPainterPath& Out, const QPen& Pen) const {
  if (Pen.style() == Qt::NoPen) return 0;
  const double n = Out.elementCount() + CurvePoints(Out);
  if (!FRaster) return n * kVectorElement;
  if (StrokesWide(Pen)) {
    const TWideWork w = WideStrokeWork(Out, WidePen(Pen), FReach);
    return w.Pieces * kWidePiece + w.Points * kFlatPoint + PixelWork(w.Area, 0) + w.Rows * kPieceRow / FZoom;
  }
  // A one-pixel line: a row or a column for each pixel along it, and a run for each dash.
  const double side = std::max(FReach.width(), FReach.height());
  double rows = 0, length = 0;
  for (int i = 1; i < Out.elementCount(); ++i) {
    const double dx = std::abs(Out.elementAt(i).x - Out.elementAt(i - 1).x), dy = std::abs(Out.elementAt(i).y - Out.elementAt(i - 1).y);
    rows += std::min(std::max(dx, dy) + 1, 2 * side);
    length += std::min(std::hypot(dx, dy), 2 * side);
  }
  double period = 0;
  for (qreal d : Pen.dashPattern()) period += d;
  const double dashes = Pen.style() == Qt::SolidLine || period <= 0 ? 0 : length / period * Pen.dashPattern().size() / 2;
  return PixelWork(0, rows) + n * kRasterElement + dashes * kCosmeticDash / FZoom;
}

double TRecordPlayer::WidenWork(const QPainterPath& Out, const QPen& Pen) const {
  double n = Out.elementCount() + CurvePoints(Out);
  double period = 0;
  for (qreal d : Pen.dashPattern()) period += d * std::max<qreal>(1, Pen.widthF());
  if (Pen.style() != Qt::SolidLine && period > 0) {
    double length = 0;
    for (int i = 1; i < Out.elementCount(); ++i)
      length += std::hypot(Out.elementAt(i).x - Out.elementAt(i - 1).x, Out.elementAt(i).y - Out.elementAt(i - 1).y);
    n += std::min(length, 1e15) / period * Pen.dashPattern().size();
  }
  return n * kWidenedElements * kPathElement;
}

double TRecordPlayer::ClipWork(const QRegion& Clip, double Weight) const {
  // On paper each rectangle is written as a figure of four elements; on pixels the painter
  // makes the spans of each row within the region's box (in the room of the clip it replaces).
  if (!FRaster) return 4.0 * Clip.rectCount() * Weight * kVectorElement;
  const QRectF box = QRectF(Clip.boundingRect()) & QRectF(FReach);
  return Clip.rectCount() * Weight * kClipSpan + PixelWork(0, box.height());
}

double TRecordPlayer::RegionWork(double Walked, double Rects, double Weight) const {
  return (Walked + Rects) * Weight * kRegionRect;
}

double TRecordPlayer::PathPointsWork(const QPainterPath& Out) const {
  return (Out.elementCount() + CurvePoints(Out)) * kFlatPoint;
}

double TRecordPlayer::ScanWork(const TScanWork& Scan, double Rects) const {
  // Edges sorted and kept, rows crossed (a crossing found and sorted in its row), rectangles made.
  return Scan.Edges * (std::log2(Scan.Edges + 2) * 10 + kEdgeHeld) + Scan.Crossings * kRowCrossing / FZoom +
         Rects * kRegionRect / FZoom;
}

bool TRecordPlayer::AffordPixels(std::int64_t Pixels) { return Afford(double(std::max<std::int64_t>(Pixels, 0)) * kBitmapPixel); }

bool TRecordPlayer::AffordGlyphs(qsizetype Glyphs, double Em) {
  const double n = double(std::max<qsizetype>(Glyphs, 0));
  const bool outlines = Em > kCachedEm;
  if (!FRaster) return Afford(n * (outlines ? kOutlineElements : 1) * kVectorElement);
  const double area = std::min(Em * Em, AreaOf(QRectF(FReach)));
  // An outline is filled smoothed, as text is: three times a plain fill's work for each pixel.
  return Afford(n * (kGlyph + (outlines ? PixelWork(3 * area, 0) + kOutlineElements * kRasterElement : 0)));
}
