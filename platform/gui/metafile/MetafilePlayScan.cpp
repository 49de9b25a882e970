// Areas of out pixels made row by row (MetafilePlayScan_p.h): spans joined in each row, rows
// of the same spans joined into bands, and a polygon's rows found from its edges.
#include "gui/metafile/MetafilePlayScan_p.h"

#include "gui/Background.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Rows of at least this many spans are joined by counting over their width instead of by
// sorting, when that is shorter.
constexpr std::size_t kCountedSpans = 32;
// Rectangles handed on at a time.
constexpr std::size_t kBatch = 4096;

}  // namespace

TSpanRows::TSpanRows(TFill Fill, std::size_t MaxRects) : FFill(std::move(Fill)), FMax(MaxRects) {}

TSpanRows::~TSpanRows() { Finish(); }

void TSpanRows::Finish() {
  Flush();
  if (!FBatch.empty()) FFill(FBatch);
  FBatch.clear();
}

void TSpanRows::Drop() {
  FSpans.clear();
  FRows = 0;
  FBatch.clear();
}

void TSpanRows::Row(int Y, std::vector<std::pair<int, int>>& Spans) {
  assert(Y >= FNext);  // rows come down the picture, each once
  FNext = Y + 1;
  if (FOver) return;
  Join(Spans);
  if (Y == FTop + FRows && Spans == FSpans) {
    ++FRows;
    return;
  }
  Flush();
  FSpans.swap(Spans);
  FTop = Y;
  FRows = 1;
}

void TSpanRows::Join(std::vector<std::pair<int, int>>& Spans) {
  if (Spans.size() < 2) return;
  FJoined.clear();
  int lo = Spans[0].first, hi = Spans[0].second;
  for (const auto& [a, b] : Spans) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  const double k = double(Spans.size());
  if (Spans.size() >= kCountedSpans && double(hi) - lo < k * std::log2(k)) {
    // Counted across the row: a pixel is in while some span holds it.
    FCount.assign(std::size_t(hi - lo) + 1, 0);
    for (const auto& [a, b] : Spans) {
      ++FCount[std::size_t(a - lo)];
      --FCount[std::size_t(b - lo)];
    }
    int depth = 0, from = 0;
    for (int x = lo; x <= hi; ++x) {
      const int was = depth;
      depth += FCount[std::size_t(x - lo)];
      if (was == 0 && depth > 0) from = x;
      if (was > 0 && depth == 0) FJoined.emplace_back(from, x);
    }
  } else {
    std::sort(Spans.begin(), Spans.end());
    for (const auto& s : Spans) {
      if (!FJoined.empty() && s.first <= FJoined.back().second) FJoined.back().second = std::max(FJoined.back().second, s.second);
      else FJoined.push_back(s);
    }
  }
  Spans.swap(FJoined);
}

void TSpanRows::Flush() {
  if (FMade + FSpans.size() > FMax) {
    FOver = true;
    FSpans.clear();
    return;
  }
  FMade += FSpans.size();
  for (const auto& [a, b] : FSpans) FBatch.emplace_back(a, FTop, b - a, FRows);
  FSpans.clear();
  FRows = 0;
  if (FBatch.size() >= kBatch) {
    FFill(FBatch);
    FBatch.clear();
  }
}

// ---------------------------------------------------------------- polygons

namespace {

// Rows made between two questions whether the drawing goes on.
constexpr int kScanRowsAsked = 64;

// An edge of a polygon over the rows it crosses: its x at the first row's centre, its step
// down a row, and its direction (for the winding rule).
struct TScanEdge {
  int First, End;  // rows [First, End)
  double X, Step;
  int Up;
};

// The edges of Out that cross rows of Within, in the order of their first row.
std::vector<TScanEdge> ScanEdges(const QPolygonF& Out, const QRect& Within) {
  std::vector<TScanEdge> edges;
  const qsizetype n = Out.size();
  for (qsizetype i = 0; i < n; ++i) {
    QPointF a = Out[i], b = Out[(i + 1) % n];
    if (a.y() == b.y() || !std::isfinite(a.x() + a.y() + b.x() + b.y())) continue;
    const int up = b.y() > a.y() ? 1 : -1;
    if (up < 0) std::swap(a, b);
    const int first = std::max(PixelAt(a.y()), Within.top()), end = std::min(PixelAt(b.y()), Within.bottom() + 1);
    if (first >= end) continue;
    const double step = (b.x() - a.x()) / (b.y() - a.y());
    edges.push_back({first, end, a.x() + (first + 0.5 - a.y()) * step, step, up});
  }
  std::sort(edges.begin(), edges.end(), [](const TScanEdge& A, const TScanEdge& B) { return A.First < B.First; });
  return edges;
}

}  // namespace

TScanWork PolygonScanWork(const QPolygonF& Out, const QRect& Within) {
  TScanWork work;
  work.Edges = double(Out.size());
  const double top = Within.top(), bottom = Within.bottom() + 1.0;
  const qsizetype n = Out.size();
  for (qsizetype i = 0; i < n; ++i) {
    const double a = Out[i].y(), b = Out[(i + 1) % n].y();
    const double from = std::max(std::min(a, b), top), to = std::min(std::max(a, b), bottom);
    if (to > from) work.Crossings += to - from + 1;
  }
  return work;
}

bool PolygonRects(const QPolygonF& Out, Qt::FillRule Rule, const QRect& Within, std::size_t MaxRects,
                  std::vector<QRect>& Rects) {
  Rects.clear();
  if (Within.isEmpty() || Out.size() < 3) return true;
  const std::vector<TScanEdge> edges = ScanEdges(Out, Within);
  TSpanRows rows([&](const std::vector<QRect>& Batch) { Rects.insert(Rects.end(), Batch.begin(), Batch.end()); }, MaxRects);
  std::vector<const TScanEdge*> active;
  std::vector<std::pair<double, int>> crossings;
  std::vector<std::pair<int, int>> spans;
  const int left = Within.left(), right = Within.right() + 1;
  std::size_t next = 0;
  int steps = 0;
  for (int y = edges.empty() ? 0 : edges.front().First; next < edges.size() || !active.empty(); ++y) {
    // A region of many rows is made for as long as its drawing goes on.
    if (++steps % kScanRowsAsked == 0 && !DrawingGoesOn()) return false;
    if (active.empty()) y = std::max(y, edges[next].First);
    while (next < edges.size() && edges[next].First <= y) active.push_back(&edges[next++]);
    crossings.clear();
    for (std::size_t i = 0; i < active.size();) {
      const TScanEdge& e = *active[i];
      if (e.End <= y) {
        active[i] = active.back();
        active.pop_back();
        continue;
      }
      crossings.emplace_back(e.X + (y - e.First) * e.Step, e.Up);
      ++i;
    }
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int winding = 0;
    double from = 0;
    for (const auto& [x, up] : crossings) {
      const int was = winding;
      winding = Rule == Qt::WindingFill ? winding + up : winding ^ 1;
      if (was == 0 && winding != 0) {
        from = x;
      } else if (was != 0 && winding == 0) {
        const int a = std::max(left, PixelAt(from)), b = std::min(right, PixelAt(x));
        if (a < b) spans.emplace_back(a, b);
      }
    }
    if (!crossings.empty() || !spans.empty()) rows.Row(y, spans);
    if (rows.Over()) return false;
  }
  rows.Finish();
  return !rows.Over();
}
