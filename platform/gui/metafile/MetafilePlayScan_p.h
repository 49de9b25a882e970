#pragma once
// Private to the metafile player: areas of out pixels made row by row. A pixel is in an area
// when its centre is (a pixel's left and top edges in, its right and bottom ones out, as
// GDI's and the painter's fills take them). Each row's spans are joined there, and rows of the
// same spans become one rectangle, so that what is made holds as many rectangles as the area
// has spans where it changes, in the order a region keeps them (by rows, then across). The
// work grows with the rows the edges cross and the spans made, never with their square.
#include <QtCore/QRect>
#include <QtGui/QPolygonF>

#include <cstddef>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// The first pixel whose centre lies at or past the coordinate V (a row's, or a column's).
inline int PixelAt(double V) {
  const double v = V - 0.5;
  if (!(v > -2e9)) return -2000000000;
  if (v > 2e9) return 2000000000;
  const int i = int(v);  // towards zero: one less than the ceiling when v lies above it
  return i + (double(i) < v);
}

// Rows of spans made rectangles, handed on a batch at a time; none overlaps or touches another
// of its band, rows of the same spans form one band.
class TSpanRows {
public:
  using TFill = std::function<void(const std::vector<QRect>&)>;
  // Fill takes each batch; past MaxRects rectangles the rest are not made (Over).
  explicit TSpanRows(TFill Fill, std::size_t MaxRects = std::numeric_limits<std::size_t>::max());
  ~TSpanRows();
  TSpanRows(const TSpanRows&) = delete;
  TSpanRows& operator=(const TSpanRows&) = delete;

  // The spans of row Y, each [left, right) in pixels, in any order, overlapping or not; rows
  // come in rising order. Spans is left in any state.
  void Row(int Y, std::vector<std::pair<int, int>>& Spans);
  // Hands on what is still held.
  void Finish();
  // Drops what is still held, unfilled (the drawing is no longer wanted).
  void Drop();
  // Whether the rectangles would have passed MaxRects.
  bool Over() const { return FOver; }

private:
  void Join(std::vector<std::pair<int, int>>& Spans);
  void Flush();

  TFill FFill;
  std::size_t FMax, FMade = 0;
  bool FOver = false;
  std::vector<std::pair<int, int>> FSpans, FJoined;
  int FTop = 0, FRows = 0;
  int FNext = std::numeric_limits<int>::min();  // the first row that may come next
  std::vector<QRect> FBatch;
  std::vector<int> FCount;
};

// The rows an area of polygon Out crosses within Within, and its edges: the work of making it.
struct TScanWork {
  double Edges = 0, Crossings = 0;
};
TScanWork PolygonScanWork(const QPolygonF& Out, const QRect& Within);

// The pixels within Within whose centres polygon Out covers by Rule, as rectangles a region
// takes as they are (QRegion::setRects); false when they would be more than MaxRects (Rects
// then holds what was made).
bool PolygonRects(const QPolygonF& Out, Qt::FillRule Rule, const QRect& Within, std::size_t MaxRects,
                  std::vector<QRect>& Rects);
