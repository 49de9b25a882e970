// Rectangles mixed by XOR over the paper, and lines of the copy mode between them, on paper as
// vectors (MetafilePlayDc_p.h).
#include "gui/metafile/MetafilePlayDc_p.h"

#include <QtGui/QPaintEngine>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace {

// The most areas (a rectangle is one or two) and lines a run holds, and the most boxes noted:
// past any, rectangles are patches as before and lines are drawn at once.
constexpr std::size_t kMostRunAreas = 4096, kMostRunLines = 4096, kMostDrawnBoxes = 4096;
// A rectangle's elements as it joins the run: the rectangles of one turn its areas make with
// those they meet, each written as one; and two for each line of the run it may cut.
constexpr double kXorRectElements = 60, kXorCutElements = 2;
// What the run writes, in elements: a rectangle of one turn, a piece of a line.
constexpr double kTurnRectElements = 4, kPieceElements = 2;
// The most planes a run is drawn in (DrawXorRun), and a corner of a plane's outline in elements
// (a point written, where a rectangle of one turn is written as its corner and its size).
constexpr std::size_t kMostPlanes = 3;
constexpr double kCornerElements = 2;
// A line of one segment is drawn in a frame of its own (DrawXorRun) from this many pieces on
// (below, the transform written costs more than its pieces save), its steps along its major
// axis sixteenths of a unit.
constexpr std::size_t kFramedPieces = 4;
constexpr double kFrameSteps = 16;

constexpr QRgb kRgb = 0xFFFFFFu;

// The colour mode Rop2 turns a pixel's bits by with Colour, when it is an XOR (else false).
bool XorColour(int Rop2, QRgb Colour, QRgb& Turn) {
  switch (Rop2) {
    case R2_XORPEN: Turn = Colour & kRgb; return true;
    case R2_NOTXORPEN: Turn = ~Colour & kRgb; return true;
    case R2_NOT: Turn = kRgb; return true;
    default: return false;
  }
}

// An area of a run: a rectangle and the colour it turns pixels by.
using TArea = std::pair<QRectF, QRgb>;

// Between the places of Sides (in order, each a place and the turn a side there makes), where
// the turn is not 0: Each(From, To, Turn), in order.
template <typename FEach>
void ForTurns(const std::vector<std::pair<double, QRgb>>& Sides, FEach&& Each) {
  QRgb turn = 0;
  for (std::size_t j = 0; j < Sides.size();) {
    const double at = Sides[j].first;
    while (j < Sides.size() && Sides[j].first == at) turn ^= Sides[j++].second;
    if (j < Sides.size() && turn != 0) Each(at, Sides[j].first, turn);
  }
}

// Areas as rectangles of one turn each (the XOR of the turns of the areas over them, never 0):
// the bands between the areas' tops and bottoms, each cut where an area begins or ends (runs of
// one turn side by side joined), a band's rectangle grown down into the next band where that
// has the same one. Going is asked between bands (false: the sweep stops, false); past Most
// rectangles it stops too (Out then holds more than Most, and is no partition).
template <typename FGoing>
bool SweepTurns(const std::vector<TArea>& Areas, std::vector<TArea>& Out, std::size_t Most, FGoing&& Going) {
  Out.clear();
  std::vector<double> ys;
  ys.reserve(2 * Areas.size());
  for (const TArea& a : Areas) {
    ys.push_back(a.first.top());
    ys.push_back(a.first.bottom());
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // The areas by their tops and by their bottoms: each comes into the bands at its top and
  // leaves at its bottom, its two sides kept in the band's row of sides, in order along it.
  std::vector<std::size_t> byTop(Areas.size()), byBottom(Areas.size());
  std::iota(byTop.begin(), byTop.end(), std::size_t(0));
  std::iota(byBottom.begin(), byBottom.end(), std::size_t(0));
  std::sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) { return Areas[a].first.top() < Areas[b].first.top(); });
  std::sort(byBottom.begin(), byBottom.end(),
            [&](std::size_t a, std::size_t b) { return Areas[a].first.bottom() < Areas[b].first.bottom(); });
  struct TRun {
    double Left, Right;
    QRgb Turn;
    std::size_t Out;
  };
  std::vector<std::pair<double, QRgb>> xs;
  auto byX = [](const std::pair<double, QRgb>& a, double x) { return a.first < x; };
  auto side = [&](double X, QRgb Turn, bool In) {
    auto at = std::lower_bound(xs.begin(), xs.end(), X, byX);
    if (In) {
      xs.insert(at, {X, Turn});
      return;
    }
    while (at->second != Turn) ++at;  // a side of the same place and turn is as good as another
    xs.erase(at);
  };
  // The runs of the band above, open (their rectangles' bottoms written when they close), in
  // order along the band. A band changes the runs only between the leftmost and the rightmost
  // side that came or went at its top: left of them and right of them every area over a place
  // is the same, the turn too (an area that came or went has both its sides between them). So
  // only the runs reaching that stretch are made again; the rest go on down as they are.
  std::vector<TRun> above, runs;
  std::size_t in = 0, out = 0;
  for (std::size_t b = 0; b + 1 < ys.size(); ++b) {
    if (!Going()) return false;
    if (Out.size() > Most) return true;
    const double top = ys[b];
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (; out < byBottom.size() && Areas[byBottom[out]].first.bottom() <= top; ++out) {
      const TArea& a = Areas[byBottom[out]];
      side(a.first.left(), a.second, false);
      side(a.first.right(), a.second, false);
      lo = std::min(lo, a.first.left());
      hi = std::max(hi, a.first.right());
    }
    for (; in < byTop.size() && Areas[byTop[in]].first.top() <= top; ++in) {
      const TArea& a = Areas[byTop[in]];
      side(a.first.left(), a.second, true);
      side(a.first.right(), a.second, true);
      lo = std::min(lo, a.first.left());
      hi = std::max(hi, a.first.right());
    }
    // The runs above that reach [lo, hi], first to last (their sides in order along the band,
    // their rights too), and the stretch they and it cover.
    const std::size_t first = std::size_t(
        std::partition_point(above.begin(), above.end(), [&](const TRun& r) { return r.Right < lo; }) - above.begin());
    std::size_t last = first;
    while (last < above.size() && above[last].Left <= hi) ++last;
    double from = lo, to = hi;
    QRgb turn = 0;  // over from
    if (first < last && above[first].Left < lo) {
      from = above[first].Left;
      turn = above[first].Turn;
    }
    if (first < last) to = std::max(to, above[last - 1].Right);
    // The runs over [from, to) as the band's sides make them: the turn at from is the run's
    // there (or none, outside every run), and the sides after from change it.
    runs.clear();
    auto j = std::upper_bound(xs.begin(), xs.end(), from, [](double x, const std::pair<double, QRgb>& a) { return x < a.first; });
    if (turn == 0) {
      // From is lo, a side's place: the sides there make the turn after it.
      for (auto k = std::lower_bound(xs.begin(), xs.end(), from, byX); k != j; ++k) turn ^= k->second;
    }
    double at = from;
    while (at < to) {
      const double next = j != xs.end() && j->first < to ? j->first : to;
      if (turn != 0 && next > at) {
        if (!runs.empty() && runs.back().Right == at && runs.back().Turn == turn) runs.back().Right = next;
        else runs.push_back({at, next, turn, 0});
      }
      if (next >= to) break;
      at = next;
      for (; j != xs.end() && j->first == at; ++j) turn ^= j->second;
    }
    // The runs above in the stretch, in order too: the one with the same ends and turn, when
    // there is one, goes on down; the others close at this band's top.
    std::size_t o = first;
    for (TRun& r : runs) {
      while (o < last && above[o].Left < r.Left) {
        Out[above[o].Out].first.setBottom(top);
        ++o;
      }
      if (o < last && above[o].Left == r.Left && above[o].Right == r.Right && above[o].Turn == r.Turn) {
        r.Out = above[o++].Out;
      } else {
        r.Out = Out.size();
        Out.push_back({QRectF(QPointF(r.Left, top), QPointF(r.Right, top)), r.Turn});
      }
    }
    for (; o < last; ++o) Out[above[o].Out].first.setBottom(top);
    above.erase(above.begin() + std::ptrdiff_t(first), above.begin() + std::ptrdiff_t(last));
    above.insert(above.begin() + std::ptrdiff_t(first), runs.begin(), runs.end());
  }
  if (!ys.empty())
    for (const TRun& r : above) Out[r.Out].first.setBottom(ys.back());
  return true;
}

// The turns of a run's areas as planes: a few turns (a basis) whose combinations give every
// area's turn, and each area's as the set of them it combines (bit i: Basis[i]). A pixel's turn
// is then the combination of the planes in which it lies under an odd number of areas, each
// plane an even-odd fill of its areas' rectangles: the paper painted a colour for each
// combination, within the planes it combines, is the run without a partition of its own.
struct TTurnPlanes {
  std::vector<QRgb> Basis;
  std::vector<std::uint8_t> Of;       // each area's
  std::vector<std::size_t> Areas;     // in each plane
};
// Planes of at most Most turns for Areas (false: their turns need more). The commonest turns
// come first into the basis, each then a plane of its own: the rarer ones, which combine
// several, put their areas into several planes.
bool TurnPlanes(const std::vector<TArea>& Areas, std::size_t Most, TTurnPlanes& Out) {
  Out = {};
  // The turns met and their areas, few (else the basis is past Most before they are many).
  std::vector<std::pair<QRgb, std::size_t>> turns;
  for (const TArea& a : Areas) {
    auto at = std::find_if(turns.begin(), turns.end(), [&](const auto& t) { return t.first == a.second; });
    if (at != turns.end()) {
      ++at->second;
      continue;
    }
    if (turns.size() + 1 >= std::size_t(1) << Most) return false;
    turns.push_back({a.second, 1});
  }
  std::stable_sort(turns.begin(), turns.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // The basis made by elimination: each row a turn with its own leading bit, and the basis
  // turns it combines; a turn brought down to nothing by the rows is what they combine.
  struct TRow {
    QRgb Turn, Lead;
    std::uint8_t Of;
  };
  std::vector<TRow> rows;
  auto reduce = [&](QRgb T, std::uint8_t& Of) {
    Of = 0;
    for (const TRow& r : rows)
      if (T & r.Lead) {
        T ^= r.Turn;
        Of ^= r.Of;
      }
    return T;
  };
  std::vector<std::uint8_t> of(turns.size());
  for (std::size_t t = 0; t < turns.size(); ++t) {
    const QRgb rest = reduce(turns[t].first, of[t]);
    if (rest == 0) continue;
    if (Out.Basis.size() == Most) return false;
    const std::uint8_t own = std::uint8_t(1u << Out.Basis.size());
    Out.Basis.push_back(turns[t].first);
    rows.push_back({rest, QRgb(1) << (31 - std::countl_zero(rest)), std::uint8_t(of[t] ^ own)});
    of[t] = own;
  }
  Out.Of.reserve(Areas.size());
  Out.Areas.assign(Out.Basis.size(), 0);
  for (const TArea& a : Areas) {
    const std::size_t t = std::size_t(std::find_if(turns.begin(), turns.end(), [&](const auto& u) { return u.first == a.second; }) - turns.begin());
    Out.Of.push_back(of[t]);
    for (std::size_t i = 0; i < Out.Basis.size(); ++i) Out.Areas[i] += (of[t] >> i) & 1;
  }
  return true;
}

// Whether A and B overlap, as QRectF::intersects says; boxes whose sides keep them apart (most,
// when a rectangle is held against every line of a run) answered here, without the call.
bool Overlap(const QRectF& A, const QRectF& B) {
  if (std::max(A.left(), A.right()) < std::min(B.left(), B.right()) || std::max(B.left(), B.right()) < std::min(A.left(), A.right()) ||
      std::max(A.top(), A.bottom()) < std::min(B.top(), B.bottom()) || std::max(B.top(), B.bottom()) < std::min(A.top(), A.bottom()))
    return false;
  return A.intersects(B);
}

// Where the segment from P to Q is within R: its parameters T0 < T1 (false: it is not).
bool SegmentWithin(QPointF P, QPointF Q, const QRectF& R, double& T0, double& T1) {
  T0 = 0;
  T1 = 1;
  const double d[2] = {Q.x() - P.x(), Q.y() - P.y()}, from[2] = {P.x(), P.y()};
  const double low[2] = {R.left(), R.top()}, high[2] = {R.right(), R.bottom()};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (from[k] < low[k] || from[k] >= high[k]) return false;
      continue;
    }
    double a = (low[k] - from[k]) / d[k], b = (high[k] - from[k]) / d[k];
    if (a > b) std::swap(a, b);
    T0 = std::max(T0, a);
    T1 = std::min(T1, b);
  }
  return T0 < T1;
}

// The areas of a run by the cells of a grid over the run's box that each reaches: a segment is
// held against the areas of the cells it crosses, not against every area of the run.
class TAreaGrid {
public:
  TAreaGrid(const std::vector<TArea>& Areas, const QRectF& Box)
      : FLeft(Box.left()), FTop(Box.top()), FCellW(std::max(Box.width(), 1.0) / kCells), FCellH(std::max(Box.height(), 1.0) / kCells) {
    // The cells' lists one after another, each area in every cell its box reaches, in order.
    std::vector<std::uint32_t> at(kCells * kCells + 1, 0);
    auto cells = [&](const QRectF& R, auto&& Each) {
      for (int y = Cell(R.top(), FTop, FCellH); y <= Cell(R.bottom(), FTop, FCellH); ++y)
        for (int x = Cell(R.left(), FLeft, FCellW); x <= Cell(R.right(), FLeft, FCellW); ++x) Each(y * kCells + x);
    };
    for (const TArea& a : Areas) cells(a.first, [&](int C) { ++at[std::size_t(C) + 1]; });
    for (std::size_t c = 1; c < at.size(); ++c) at[c] += at[c - 1];
    FStart = at;
    FIndex.resize(at.back());
    for (std::uint32_t a = 0; a < Areas.size(); ++a) cells(Areas[a].first, [&](int C) { FIndex[at[std::size_t(C)]++] = a; });
    FSeen.assign(Areas.size(), 0);
  }
  // Each area from After on that the segment from P to Q may reach, once (in no order). The
  // segment's cells are taken along its major axis, a cell at a time, with those across it that
  // it crosses there (a unit wider each way than exactly: a cell missed would miss a piece).
  template <class FEach>
  void Near(QPointF P, QPointF Q, std::size_t After, FEach&& Each) {
    ++FMark;
    const bool steep = std::abs(Q.y() - P.y()) > std::abs(Q.x() - P.x());
    // Along: the major axis; across: the other.
    const double pa = steep ? P.y() : P.x(), qa = steep ? Q.y() : Q.x(), pc = steep ? P.x() : P.y(), qc = steep ? Q.x() : Q.y();
    const double originA = steep ? FTop : FLeft, sizeA = steep ? FCellH : FCellW, originC = steep ? FLeft : FTop, sizeC = steep ? FCellW : FCellH;
    const double lowA = std::min(pa, qa), highA = std::max(pa, qa), slope = qa != pa ? (qc - pc) / (qa - pa) : 0;
    for (int a = Cell(lowA, originA, sizeA); a <= Cell(highA, originA, sizeA); ++a) {
      const double from = std::max(lowA, originA + a * sizeA - 1), to = std::min(highA, originA + (a + 1) * sizeA + 1);
      double c0 = pc + (from - pa) * slope, c1 = pc + (to - pa) * slope;
      if (c0 > c1) std::swap(c0, c1);
      for (int c = Cell(c0 - 1, originC, sizeC); c <= Cell(c1 + 1, originC, sizeC); ++c) {
        const std::size_t cell = steep ? std::size_t(a) * kCells + std::size_t(c) : std::size_t(c) * kCells + std::size_t(a);
        const std::uint32_t *first = FIndex.data() + FStart[cell], *last = FIndex.data() + FStart[cell + 1];
        for (const std::uint32_t* i = std::lower_bound(first, last, std::uint32_t(After)); i < last; ++i)
          if (FSeen[*i] != FMark) {
            FSeen[*i] = FMark;
            Each(std::size_t(*i));
          }
      }
    }
  }

private:
  static constexpr int kCells = 32;  // a side
  static int Cell(double V, double Origin, double Size) { return int(std::clamp(std::floor((V - Origin) / Size), 0.0, double(kCells - 1))); }
  double FLeft, FTop, FCellW, FCellH;
  std::vector<std::uint32_t> FStart, FIndex, FSeen;
  std::uint32_t FMark = 0;
};

// A span of a line: where one turn of the rectangles over it turns the line's colour into
// Colour, from From to To along its segment Segment (parameters, 0 at the segment's start and 1
// at its end), in order along the line; Starts: it does not touch the span before it.
struct TLineSpan {
  qsizetype Segment;
  double From, To;
  QRgb Colour;
  bool Starts;
};
// What is drawn of a line: a piece of a segment in Colour, drawn with the pieces of its line of
// the same Rank (Rank and Colour go together), those of a lower rank before.
struct TLinePiece {
  qsizetype Segment;
  double From, To;
  QRgb Colour;
  std::uint32_t Rank;
};

// Spans (a line's, in order) as pieces: spans that touch make a stretch, drawn whole in the
// colour of its spans ranked first, its spans of other colours over it (a line across a
// rectangle's outline and its inside is two pieces, not three). A stretch's colour is ranked
// before the colours of the spans over it, so a pixel a stretch gives a colour not its own is
// given its own after. The colours are ranked in the order that draws the fewest pieces when
// there are a few; more, the commonest first.
void StretchPieces(const std::vector<TLineSpan>& Spans, std::vector<TLinePiece>& Out) {
  Out.clear();
  if (Spans.empty()) return;
  constexpr std::size_t kMostOrdered = 4;
  std::vector<QRgb> colours;
  std::vector<int> seen;
  std::vector<std::uint32_t> of(Spans.size());  // each span's colour, as its place in colours
  for (std::size_t j = 0; j < Spans.size(); ++j) {
    const auto at = std::find(colours.begin(), colours.end(), Spans[j].Colour);
    of[j] = std::uint32_t(at - colours.begin());
    if (at == colours.end()) {
      colours.push_back(Spans[j].Colour);
      seen.push_back(0);
    }
    ++seen[of[j]];
  }
  // Each stretch (its spans From to To) and the colour of its spans ranked first by Rank (a
  // place in colours: Rank[c] the rank of colours[c]).
  auto stretches = [&](const std::vector<std::uint32_t>& Rank, auto&& Each) {
    for (std::size_t j = 0; j < Spans.size();) {
      std::size_t end = j + 1;
      while (end < Spans.size() && !Spans[end].Starts) ++end;
      std::uint32_t first = of[j];
      for (std::size_t m = j + 1; m < end; ++m)
        if (Rank[of[m]] < Rank[first]) first = of[m];
      Each(j, end, first);
      j = end;
    }
  };
  std::vector<std::uint32_t> rank(colours.size()), byCount(colours.size());
  std::iota(byCount.begin(), byCount.end(), 0u);
  std::stable_sort(byCount.begin(), byCount.end(), [&](std::uint32_t a, std::uint32_t b) { return seen[a] > seen[b]; });
  for (std::uint32_t r = 0; r < byCount.size(); ++r) rank[byCount[r]] = r;
  if (colours.size() > 1 && colours.size() <= kMostOrdered) {
    std::vector<std::uint32_t> trial(colours.size());
    std::iota(trial.begin(), trial.end(), 0u);
    std::size_t fewest = SIZE_MAX;
    do {
      std::size_t drawn = 0;
      stretches(trial, [&](std::size_t From, std::size_t To, std::uint32_t First) {
        drawn += 1;
        for (std::size_t m = From; m < To; ++m) drawn += of[m] != First;
      });
      if (drawn < fewest) {
        fewest = drawn;
        rank = trial;
      }
    } while (std::next_permutation(trial.begin(), trial.end()));
  }
  stretches(rank, [&](std::size_t From, std::size_t To, std::uint32_t First) {
    // A stretch lies on one segment: the first span of each starts.
    Out.push_back({Spans[From].Segment, Spans[From].From, Spans[To - 1].To, colours[First], rank[First]});
    for (std::size_t m = From; m < To; ++m)
      if (of[m] != First) Out.push_back({Spans[m].Segment, Spans[m].From, Spans[m].To, colours[of[m]], rank[of[m]]});
  });
}

}  // namespace

bool TRecordPlayer::XorRectangle(const QRectF& R) {
  if (FRaster || FCharging || FXorOff || FPatchArea <= 0 || !FPainter || S.Clipped || FPatchRun || FPatching) return false;
  const TPlayPen& pen = *S.Pen;
  const TPlayBrush& brush = *S.Brush;
  if (!(brush.Null() || brush.Style == BS_SOLID) || !(pen.Null() || (pen.Style == PS_SOLID && OnePixelPen(pen)))) return false;
  QRgb fill = 0, outline = 0;
  if ((!brush.Null() && !XorColour(S.Rop2, brush.Colour, fill)) || (!pen.Null() && !XorColour(S.Rop2, pen.Colour, outline)))
    return false;
  if (FXorRun.Areas.size() + 2 > kMostRunAreas) return false;
  // Over the paper alone.
  const QRectF reach = R.adjusted(-1, -1, 1, 1);
  for (const QRectF& b : FDrawnBoxes)
    if (Overlap(b, reach)) return false;
  // The pixels GDI gives the pen and the fill: the outline one pixel wide along the
  // rectangle's inner edge, the fill within it (without a pen, a pixel short of the right and
  // bottom edges).
  const QRectF inside = pen.Null() ? R.adjusted(0, 0, -1, -1) : R.adjusted(1, 1, -1, -1);
  // The outline as its outer rectangle and its inner one turned too, where the two turns
  // cancel: the inner one's turn and the fill's as one area.
  TArea areas[2];
  int count = 0;
  if (outline != 0 && R.isValid()) areas[count++] = {R, outline};
  if (inside.isValid() && (fill ^ outline) != 0) areas[count++] = {inside, fill ^ outline};
  // The lines it may cut: their boxes, like reach, of some size and their sides in order, so
  // one that meets it is one QRectF::intersects says does, read here without a call.
  double cuts = 0;
  for (const TXorRun::TLine& l : FXorRun.Lines)
    if (l.Box.left() < reach.right() && reach.left() < l.Box.right() && l.Box.top() < reach.bottom() && reach.top() < l.Box.bottom())
      cuts += kXorCutElements;
  if (!Afford(PaperWork(kXorRectElements + cuts, 0))) return true;
  FCharged = false;  // drawn when the run ends, through BeginDraw then
  FXorRun.Charged += kXorRectElements + cuts;
  FXorRun.Areas.insert(FXorRun.Areas.end(), areas, areas + count);
  FXorRun.Box |= reach;
  return true;
}

bool TRecordPlayer::XorRunLine(const QPainterPath& Out, const QPen& Pen, const QRectF& Reach) {
  if (FXorRun.Areas.empty() || FRaster || S.Clipped || S.Rop2 != R2_COPYPEN || FPatchRun || FPatching) return false;
  if (S.Pen->Null() || !OnePixelPen(*S.Pen) || Pen.style() != Qt::SolidLine || FXorRun.Lines.size() >= kMostRunLines) return false;
  // One figure of straight lines.
  QPolygonF points;
  points.reserve(Out.elementCount());
  for (int i = 0; i < Out.elementCount(); ++i) {
    const QPainterPath::Element e = Out.elementAt(i);
    if (e.isCurveTo() || (i > 0 && e.isMoveTo())) return false;
    points << QPointF(e.x, e.y);
  }
  if (points.size() < 2) return false;
  const TWork work = StrokeWork(Out, Pen);
  if (!Afford(work)) return true;
  FCharged = false;  // drawn when the run ends, through BeginDraw then
  FXorRun.Lines.push_back({std::move(points), Pen, FXorRun.Areas.size(), Reach});
  FXorRun.Box |= Reach;
  return true;
}

void TRecordPlayer::NoteDrawn(const QRectF& Box) {
  if (FRaster || FXorOff || FPatchArea <= 0 || FCharging) return;
  if (FDrawnBoxes.size() >= kMostDrawnBoxes) {
    FXorOff = true;
    FDrawnBoxes = {};
    return;
  }
  FDrawnBoxes.push_back(Box.isValid() ? Box.adjusted(-1, -1, 1, 1) : QRectF(QPointF(-MaxCoord, -MaxCoord), QPointF(MaxCoord, MaxCoord)));
}

namespace {

// The outline of where an odd number of Rects lie, added to Out as closed figures (filled
// even-odd, the rectangles' own area): the rectangles' sides, where several lie over each other
// on a line cancelled in pairs, joined end to end. A renderer paints every pixel a side of a
// path passes through, whatever lies on either side: two rectangles' sides over each other,
// where the area neither begins nor ends (two tops at one height, a bottom on a top under a
// third rectangle), would paint a line of pixels that belongs to neither; the outline has no
// such sides. Along a line the sides that are left end where an odd number of the rectangles'
// sides end, and a corner is such an end both along and across (each rectangle's corner is
// both), so every end of a side along meets one end of a side across, and following them gives
// closed figures. False: the ends did not meet (never, for rectangles of finite sides).
bool AddOddOutline(const std::vector<QRectF>& Rects, QPainterPath& Out) {
  using TPoint = std::pair<double, double>;  // (y, x): ordered along the rows
  // The ends of the sides where an odd number of sides end, in order: along the rows by
  // (y, x), a side from each even place to the next; across, by (x, y) likewise.
  auto oddEnds = [](std::vector<TPoint>& Ends) {
    std::sort(Ends.begin(), Ends.end());
    std::size_t kept = 0;
    for (std::size_t j = 0; j < Ends.size();) {
      std::size_t same = j + 1;
      while (same < Ends.size() && Ends[same] == Ends[j]) ++same;
      if ((same - j) & 1) Ends[kept++] = Ends[j];
      j = same;
    }
    Ends.resize(kept);
  };
  std::vector<TPoint> along, across;
  along.reserve(4 * Rects.size());
  across.reserve(4 * Rects.size());
  for (const QRectF& r : Rects) {
    along.insert(along.end(), {{r.top(), r.left()}, {r.top(), r.right()}, {r.bottom(), r.left()}, {r.bottom(), r.right()}});
    across.insert(across.end(), {{r.left(), r.top()}, {r.left(), r.bottom()}, {r.right(), r.top()}, {r.right(), r.bottom()}});
  }
  oddEnds(along);
  oddEnds(across);
  if (along.size() != across.size()) return false;
  // Each end across as its place among the ends along (the same points), and the other end of
  // its side: along, the ends j and j ^ 1 are a side's.
  std::vector<std::uint32_t> other(across.size());
  for (std::size_t j = 0; j < across.size(); ++j) {
    const TPoint p{across[j].second, across[j].first};
    const auto at = std::lower_bound(along.begin(), along.end(), p);
    if (at == along.end() || *at != p) return false;
    other[j] = std::uint32_t(at - along.begin());
  }
  std::vector<std::uint32_t> acrossTo(along.size());  // each end along: the other end across
  for (std::size_t j = 0; j < across.size(); j += 2) {
    acrossTo[other[j]] = other[j + 1];
    acrossTo[other[j + 1]] = other[j];
  }
  std::vector<bool> done(along.size(), false);
  for (std::size_t start = 0; start < along.size(); ++start) {
    if (done[start]) continue;
    // Along from start, across, along and so on until across comes back to start (the figure
    // closed by the fill).
    Out.moveTo(along[start].second, along[start].first);
    for (std::size_t at = start;;) {
      const std::size_t end = at ^ 1;
      done[at] = done[end] = true;
      Out.lineTo(along[end].second, along[end].first);
      at = acrossTo[end];
      if (at == start) break;
      Out.lineTo(along[at].second, along[at].first);
    }
  }
  return true;
}

// Plane I of a run's areas as its outline (AddOddOutline), an even-odd path.
bool PlaneOutline(const std::vector<TArea>& Areas, const TTurnPlanes& Planes, std::size_t I, QPainterPath& Out) {
  std::vector<QRectF> rects;
  rects.reserve(Planes.Areas[I]);
  for (std::size_t a = 0; a < Areas.size(); ++a)
    if ((Planes.Of[a] >> I) & 1) rects.push_back(Areas[a].first);
  Out = QPainterPath();
  Out.setFillRule(Qt::OddEvenFill);
  Out.reserve(int(4 * rects.size()));
  return AddOddOutline(rects, Out);
}

// Each combination of the planes, fewest first (a pixel under several is painted last by the
// combination of them all), and the planes it combines: Each(Combination, Turn), the turn the
// planes' basis turns in it make.
template <typename FEach>
void ForCombinations(const TTurnPlanes& Planes, FEach&& Each) {
  const std::size_t k = Planes.Basis.size();
  for (int bits = 1; bits <= int(k); ++bits)
    for (std::size_t v = 1; v < (std::size_t(1) << k); ++v)
      if (std::popcount(v) == bits) {
        QRgb turn = 0;
        for (std::size_t i = 0; i < k; ++i)
          if ((v >> i) & 1) turn ^= Planes.Basis[i];
        Each(v, turn);
      }
}

}  // namespace

void TRecordPlayer::DrawXorRun() {
  if (FXorRun.Areas.empty()) return;
  const TXorRun run = std::exchange(FXorRun, TXorRun());
  // The paper under the run: as rectangles of one turn, swept; or, when the turns take a few
  // planes (TurnPlanes) and the rectangles would write more than the planes' outlines can, as
  // the planes, each combination of them a fill within the ones before. An outline has at most
  // its rectangles' corners: the sweep stops once past what they write.
  TTurnPlanes planes;
  double bound = 0;  // the corners the planes' fills and clips write at most
  if (TurnPlanes(run.Areas, kMostPlanes, planes))
    ForCombinations(planes, [&](std::size_t V, QRgb) {
      for (std::size_t i = 0; i < planes.Basis.size(); ++i)
        if ((V >> i) & 1) bound += 4.0 * double(planes.Areas[i]);
    });
  std::vector<TArea> turned;
  const std::size_t most =
      bound > 0 ? std::size_t(bound * kCornerElements / kTurnRectElements) : std::numeric_limits<std::size_t>::max();
  if (!SweepTurns(run.Areas, turned, most, [this] { return Going(); })) return;
  std::vector<QPainterPath> outlines;
  double corners = 0;  // the planes' corners written
  if (turned.size() > most) {
    outlines.resize(planes.Basis.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      if (!Going()) return;
      if (!PlaneOutline(run.Areas, planes, i, outlines[i])) {
        outlines.clear();
        if (!SweepTurns(run.Areas, turned, std::numeric_limits<std::size_t>::max(), [this] { return Going(); })) return;
        break;
      }
    }
    ForCombinations(planes, [&](std::size_t V, QRgb) {
      for (std::size_t i = 0; i < outlines.size(); ++i)
        if ((V >> i) & 1) corners += outlines[i].elementCount();
    });
  }
  const bool asPlanes = !outlines.empty();
  if (asPlanes) turned.clear();
  // Each line's pieces under the rectangles after it, in its colour turned by them, in order
  // along it; the whole line in its own colour under them.
  std::vector<std::vector<TLinePiece>> pieces(run.Lines.size());
  std::vector<std::pair<double, QRgb>> ts;
  std::vector<TLineSpan> spans;
  // The areas' sides, left, top, right and bottom, one after another: a segment is held against
  // the areas after its line in the cells it crosses, most far from it still.
  std::vector<double> sides;
  std::optional<TAreaGrid> grid;  // made when there are lines
  if (!run.Lines.empty()) {
    sides.reserve(4 * run.Areas.size());
    for (const TArea& a : run.Areas) sides.insert(sides.end(), {a.first.left(), a.first.top(), a.first.right(), a.first.bottom()});
    grid.emplace(run.Areas, run.Box);
  }
  double written = asPlanes ? kCornerElements * corners : kTurnRectElements * double(turned.size());
  for (std::size_t i = 0; i < run.Lines.size(); ++i) {
    const TXorRun::TLine& line = run.Lines[i];
    const QRgb colour = line.Pen.color().rgb() & kRgb;
    spans.clear();
    // Each segment looks over every area after its line: asked between them, a polyline of
    // many points stops as soon as a long one does.
    for (qsizetype k = 0; k + 1 < line.Points.size(); ++k) {
      if (!Going()) return;
      const QPointF p = line.Points[k], q = line.Points[k + 1];
      const QRectF box = QRectF(p, q).normalized();
      ts.clear();
      const double left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
      grid->Near(p, q, line.After, [&](std::size_t a) {
        const double* r = &sides[4 * a];
        double t0, t1;
        if (r[0] > right || r[2] < left || r[1] > bottom || r[3] < top || !SegmentWithin(p, q, run.Areas[a].first, t0, t1)) return;
        ts.push_back({t0, run.Areas[a].second});
        ts.push_back({t1, run.Areas[a].second});
      });
      std::sort(ts.begin(), ts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      double end = -1;  // where the segment's last span ends
      ForTurns(ts, [&](double From, double To, QRgb Turn) {
        spans.push_back({k, From, To, colour ^ Turn, From != end});
        end = To;
      });
    }
    StretchPieces(spans, pieces[i]);
    written += kPieceElements * double(pieces[i].size());
  }
  // Drawn as the paper was when its drawings were: without a clip; charged as they joined it
  // (what it writes past that here), drawn too when a record after the run stopped the play.
  const bool clipped = std::exchange(S.Clipped, false);
  QRegion clip = std::exchange(S.Clip, QRegion());
  ClipChanged();
  const bool overBound = std::exchange(FOverBound, false);
  if (Afford(PaperWork(std::max(0.0, written - run.Charged), 0)) && BeginDraw(R2_COPYPEN, run.Box)) {
    FPainter->setPen(Qt::NoPen);
    // The planes: each combination filled within every plane it combines but one (its last),
    // that one filled; a clip is set in a state saved and put back around the fill.
    if (asPlanes)
      ForCombinations(planes, [&](std::size_t V, QRgb Turn) {
        const std::size_t last = std::size_t(std::bit_width(V) - 1);
        const bool within = V != (std::size_t(1) << last);
        if (within) {
          FPainter->save();
          for (std::size_t i = 0; i < last; ++i)
            if ((V >> i) & 1) FPainter->setClipPath(outlines[i], Qt::IntersectClip);
        }
        FPainter->setBrush(QColor::fromRgb(~Turn & kRgb));
        FPainter->drawPath(outlines[last]);
        if (within) FPainter->restore();
      });
    // The rectangles of each turn together: the page says their colour once. Within a turn, from
    // left to right and down each column: the page's neighbouring lines then share their first
    // figures (1,000 rectangles mixed one after another: their page a tenth smaller written than
    // in the sweep's order, its compression a twentieth quicker).
    std::sort(turned.begin(), turned.end(), [](const TArea& a, const TArea& b) {
      if (a.second != b.second) return a.second < b.second;
      if (a.first.left() != b.first.left()) return a.first.left() < b.first.left();
      return a.first.top() < b.first.top();
    });
    std::vector<QRectF> rects;
    for (std::size_t i = 0; i < turned.size();) {
      const QRgb turn = turned[i].second;
      rects.clear();
      for (; i < turned.size() && turned[i].second == turn; ++i) rects.push_back(turned[i].first);
      FPainter->setBrush(QColor::fromRgb(~turn & kRgb));
      FPainter->drawRects(rects.data(), int(rects.size()));
    }
    FPainter->setBrush(Qt::NoBrush);
    QPainterPath path;
    // A slanted line of one segment with a few pieces or more is drawn, on a PDF page, in its own
    // frame: the painter's transform takes (U, 0) to the point U sixteenths of a unit along the
    // line's major axis from its start, so its pieces' ends, written in that frame, are whole
    // numbers on one axis and 0 on the other, instead of one of them nine figures after the point
    // in the page's units (the transform is written once for the line). A line along an axis has
    // its pieces' ends on the rectangles' sides, whole units already.
    const bool pdf = FPainter->paintEngine() && FPainter->paintEngine()->type() == QPaintEngine::Pdf;
    bool framed = false;
    for (std::size_t i = 0; i < run.Lines.size(); ++i) {
      const TXorRun::TLine& line = run.Lines[i];
      // The pieces of each rank (of one colour) as one path, in order along the line: the same
      // pixels in any order, but the page's neighbouring figures then share their first digits
      // and its compression finds them again.
      std::vector<TLinePiece>& mine = pieces[i];
      std::sort(mine.begin(), mine.end(), [](const TLinePiece& a, const TLinePiece& b) {
        if (a.Rank != b.Rank) return a.Rank < b.Rank;
        if (a.Segment != b.Segment) return a.Segment < b.Segment;
        return a.From < b.From;
      });
      const QPointF from = line.Points.first(), along = line.Points.last() - from;
      const double steps = std::ceil(kFrameSteps * std::max(std::abs(along.x()), std::abs(along.y())));
      const bool inFrame = pdf && line.Points.size() == 2 && mine.size() >= kFramedPieces && along.x() != 0 && along.y() != 0;
      if (inFrame) {
        // The frame's other axis down the page: the frame stays turnable (the line is slanted),
        // and the page writes it in a figure each.
        FPainter->setTransform(QTransform(along.x() / steps, along.y() / steps, 0, 1, from.x(), from.y()));
        framed = true;
      } else if (framed) {
        FPainter->setTransform(QTransform());
        framed = false;
      }
      QPen pen = inFrame ? PdfFramedHairline(line.Pen) : line.Pen;
      FPainter->setPen(pen);
      if (inFrame) FPainter->drawLine(QPointF(0, 0), QPointF(steps, 0));
      else FPainter->drawPolyline(line.Points);
      for (std::size_t j = 0; j < mine.size();) {
        const TLinePiece& first = mine[j];
        path.clear();
        for (; j < mine.size() && mine[j].Rank == first.Rank; ++j) {
          const TLinePiece& piece = mine[j];
          if (inFrame) {
            path.moveTo(std::round(piece.From * steps), 0);
            path.lineTo(std::round(piece.To * steps), 0);
            continue;
          }
          // Where a piece ends held to sixteenths of a unit: within a thirty-second of the line
          // the piece is drawn over (the same pixels), and the page says it in a few figures
          // instead of nine.
          const QPointF p = line.Points[piece.Segment], q = line.Points[piece.Segment + 1];
          auto at = [&](double T) {
            const QPointF e = p + (q - p) * T;
            return QPointF(std::round(e.x() * 16) / 16, std::round(e.y() * 16) / 16);
          };
          path.moveTo(at(piece.From));
          path.lineTo(at(piece.To));
        }
        pen.setColor(QColor::fromRgb(first.Colour));
        FPainter->setPen(pen);
        FPainter->drawPath(path);
      }
    }
    if (framed) FPainter->setTransform(QTransform());
    FPainterPenOf.reset();
    FPainterBrushOf.reset();
  }
  FOverBound = FOverBound || overBound;
  S.Clipped = clipped;
  S.Clip = std::move(clip);
  ClipChanged();
}
