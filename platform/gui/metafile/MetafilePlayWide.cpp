// Lines of a wide pen on pixels (MetafilePlayWide_p.h): the figures flattened, dashes cut from
// them, each segment, join and end made a convex piece (or a disc), and the pieces' spans
// joined row by row.
#include "gui/metafile/MetafilePlayWide_p.h"

#include "gui/metafile/MetafilePlayScan_p.h"

#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Spans held at a time while rows are made, and the most rows made together.
constexpr std::size_t kBandSpans = 1 << 20;
// The pieces a stroke holds at once (about 100 bytes each): a dotted pen along a long line at a
// large size makes millions, and is then made a band of rows at a time.
constexpr double kMaxHeldPieces = 1 << 18;
constexpr int kMaxBandRows = 64;
// A curve is flattened into pieces whose count grows as the square root of its control
// polygon's length (within half a pixel of a circle of any size), at most this many.
constexpr int kMaxCurvePieces = 512;

// Out coordinates are held within the painter's range: their squares cannot overflow.
double Length(QPointF D) { return std::sqrt(D.x() * D.x() + D.y() * D.y()); }

int CurvePieces(QPointF A, QPointF B, QPointF C, QPointF D) {
  const double control = Length(B - A) + Length(C - B) + Length(D - C);
  if (!(control < 1e12)) return kMaxCurvePieces;
  return std::clamp(int(std::ceil(std::sqrt(control / 2))), 1, kMaxCurvePieces);
}

QPointF CubicAt(QPointF A, QPointF B, QPointF C, QPointF D, double T) {
  const double u = 1 - T;
  return u * u * u * A + 3 * u * u * T * B + 3 * u * T * T * C + T * T * T * D;
}

// The part [T0, T1] of segment A–B within R (Liang and Barsky); false when it misses R.
bool ClipSegment(QPointF A, QPointF B, const QRectF& R, double& T0, double& T1) {
  T0 = 0;
  T1 = 1;
  // A segment with both ends within R is whole (nearly every segment of a stroke): the
  // divisions below would give no part less, each end's quotient beyond [0, 1] or on it.
  auto within = [&R](QPointF P) { return P.x() >= R.left() && P.x() <= R.right() && P.y() >= R.top() && P.y() <= R.bottom(); };
  if (within(A) && within(B)) return true;
  const double d[2] = {B.x() - A.x(), B.y() - A.y()};
  const double lo[2] = {R.left() - A.x(), R.top() - A.y()}, hi[2] = {R.right() - A.x(), R.bottom() - A.y()};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (lo[k] > 0 || hi[k] < 0) return false;
      continue;
    }
    double a = lo[k] / d[k], b = hi[k] / d[k];
    if (a > b) std::swap(a, b);
    T0 = std::max(T0, a);
    T1 = std::min(T1, b);
    if (T0 > T1) return false;
  }
  return true;
}

// How far beyond a segment its pieces may reach: half the pen, a square end's corner, a miter.
double PieceReach(const TWidePen& Pen) {
  const double half = Pen.Width / 2;
  const double miter = Pen.Join == Qt::MiterJoin ? std::max(1.0, Pen.MiterLimit) * half : 0;
  return std::max(half * 1.5, miter) + 2;
}

double DashPeriod(const TWidePen& Pen) {
  double period = 0;
  for (double d : Pen.Dashes) period += d;
  return period;
}

// Visits the path's figures as lines: Start(point) for each figure, To(point) for each point
// after it (a curve's as its flattened points, or with Controls its control points), End(closed)
// after its last. A figure is closed when it ends where it started; a move alone is none.
template <class FStart, class FTo, class FEnd>
void WalkFigures(const QPainterPath& Out, bool Controls, FStart Start, FTo To, FEnd End) {
  QPointF first, last;
  bool open = false;
  auto finish = [&] {
    if (open) End(last == first);
    open = false;
  };
  for (int i = 0; i < Out.elementCount(); ++i) {
    const QPainterPath::Element e = Out.elementAt(i);
    const QPointF p(e.x, e.y);
    if (e.isMoveTo()) {
      finish();
      first = last = p;
    } else if (e.isLineTo()) {
      if (!open) {
        Start(last);
        first = last;
        open = true;
      }
      To(p);
      last = p;
    } else if (e.isCurveTo() && i + 2 < Out.elementCount()) {
      const QPointF b = p, c(Out.elementAt(i + 1).x, Out.elementAt(i + 1).y), d(Out.elementAt(i + 2).x, Out.elementAt(i + 2).y);
      if (!open) {
        Start(last);
        first = last;
        open = true;
      }
      if (Controls) {
        To(b);
        To(c);
        To(d);
      } else {
        const int n = CurvePieces(last, b, c, d);
        for (int k = 1; k < n; ++k) To(CubicAt(last, b, c, d, double(k) / n));
        To(d);
      }
      last = d;
      i += 2;
    }
  }
  finish();
}

}  // namespace

namespace {

// A piece of the stroke: a convex polygon of up to five corners, or a disc.
struct TPiece {
  double Top = 0, Bottom = 0;
  int First = 0, End = 0;  // the rows whose centres it may cover: [First, End)
  int Corners = 0;  // 0: a disc of Radius about P[0]
  QPointF P[4];
  double Radius = 0;
  double Slope[4] = {};  // each side's step in x down a row (from corner i to the next)
};

bool Inside(const TPiece& P, QPointF Q) {
  if (P.Corners == 0) return Length(Q - P.P[0]) < P.Radius;
  int sides = 0;
  for (int i = 0; i < P.Corners; ++i) {
    const QPointF a = P.P[i], b = P.P[(i + 1) % P.Corners];
    const double cross = (b.x() - a.x()) * (Q.y() - a.y()) - (b.y() - a.y()) * (Q.x() - a.x());
    sides |= cross > 0 ? 1 : cross < 0 ? 2 : 0;
  }
  return sides != 3;
}

// Whether the piece holds every pixel centre of Centres (it is convex: its corners suffice).
bool Covers(const TPiece& P, const QRectF& Centres) {
  for (QPointF c : {Centres.topLeft(), Centres.topRight(), Centres.bottomLeft(), Centres.bottomRight()})
    if (!Inside(P, c)) return false;
  return true;
}

TPiece DiscPiece(QPointF C, double Radius) {
  TPiece p;
  p.P[0] = C;
  p.Radius = Radius;
  p.Top = C.y() - Radius;
  p.Bottom = C.y() + Radius;
  return p;
}

// The band of the pen along A–B (not a point).
TPiece SegmentPiece(QPointF A, QPointF B, double Half) {
  const QPointF d = B - A, n = QPointF(-d.y(), d.x()) * (Half / Length(d));
  TPiece p;
  p.Corners = 4;
  p.P[0] = A + n;
  p.P[1] = B + n;
  p.P[2] = B - n;
  p.P[3] = A - n;
  p.Top = std::min({p.P[0].y(), p.P[1].y(), p.P[2].y(), p.P[3].y()});
  p.Bottom = std::max({p.P[0].y(), p.P[1].y(), p.P[2].y(), p.P[3].y()});
  return p;
}

// The centres of Reach's pixels.
QRectF CentresOf(const QRect& Reach) { return QRectF(Reach.left() + 0.5, Reach.top() + 0.5, Reach.width() - 1, Reach.height() - 1); }

}  // namespace

TWideWork WideStrokeWork(const QPainterPath& Out, const TWidePen& Pen, const QRect& Reach) {
  TWideWork work;
  if (Reach.isEmpty()) return work;
  const double w = Pen.Width, height = Reach.height(), across = std::min(w, height);
  const QRectF grown = QRectF(Reach).adjusted(-PieceReach(Pen), -PieceReach(Pen), PieceReach(Pen), PieceReach(Pen));
  const double period = DashPeriod(Pen);
  const double onEntries = double(Pen.Dashes.size() + 1) / 2;
  // A solid line whose piece covers all that can be reached is drawn as that (a pen wider
  // than the page): a segment's band, or the disc every point of a round pen has.
  const QRectF centres = CentresOf(Reach);
  const bool discs = Pen.Cap == Qt::RoundCap && Pen.Join == Qt::RoundJoin;
  // A band of width w holds a rectangle only when w spans its shorter side, and a disc of
  // diameter w its diagonal, longer still: a narrower pen (nearly every one) covers nothing,
  // and its pieces need not be asked. The margin keeps rounding in the corners' tests apart.
  const bool mayCover = period <= 0 && !(w < 0.999 * std::min(centres.width(), centres.height()));
  bool covered = false;
  auto covers = [&](const TPiece& P) { return mayCover && Covers(P, centres); };
  QPointF at;
  // Each point a segment, a join or an end; a curve's control polygon stands for its own
  // segments, which lie within it, its pieces counted as its flattening makes them.
  WalkFigures(
      Out, true,
      [&](QPointF P) {
        at = P;
        work.Points += 1;
        covered = covered || (discs && mayCover && covers(DiscPiece(P, w / 2)));
      },
      [&](QPointF P) {
        const QPointF from = std::exchange(at, P);
        work.Points += 1;
        if (covered) return;
        if (mayCover && from != P) covered = covers(SegmentPiece(from, P, w / 2)) || (discs && covers(DiscPiece(P, w / 2)));
        double t0, t1;
        if (!ClipSegment(from, P, grown, t0, t1)) return;
        const QPointF d = (P - from) * (t1 - t0);
        const double length = Length(d);
        const double dashes = period > 0 ? std::ceil(length / period * onEntries) + 1 : 0;
        work.Pieces += 2 + 3 * dashes;
        work.Rows += std::min(std::abs(d.y()) + w, height) + (1 + 2 * dashes) * across;
        work.Area += (length + w) * w + 2 * dashes * w * w;
        work.Points += 2 * dashes;
      },
      [&](bool) { work.Pieces += 2; });
  // Curves are flattened: their points counted apart (the control polygon's stand in above).
  for (int i = 1; i + 2 < Out.elementCount(); ++i) {
    if (!Out.elementAt(i).isCurveTo()) continue;
    const auto p = [&](int k) { return QPointF(Out.elementAt(k).x, Out.elementAt(k).y); };
    const double n = CurvePieces(p(i - 1), p(i), p(i + 1), p(i + 2));
    work.Points += n;
    work.Pieces += 2 * n;
    work.Rows += n * across;
  }
  work.Area = std::min(work.Area, double(Reach.width()) * height);
  if (covered) work.Rows = 0;  // nothing is scanned: all that can be reached is filled
  work.Bands = std::clamp(std::ceil(work.Pieces / kMaxHeldPieces), 1.0, std::max(1.0, height));
  // A band holds its share of the pieces, and those of the rest that reach into it.
  work.HeldPieces = work.Bands > 1 ? std::min(work.Pieces, 2 * kMaxHeldPieces) : work.Pieces;
  return work;
}

namespace {

class TPieces {
public:
  TPieces(const TWidePen& Pen, const QRect& Reach) : FPen(Pen), FHalf(Pen.Width / 2), FCentres(CentresOf(Reach)) {
    const double g = PieceReach(Pen);
    FGrown = QRectF(Reach).adjusted(-g, -g, g, g);
  }

  // One figure: its points with no two in a row the same (a closed one without its last, the
  // first again).
  void Figure(std::vector<QPointF> Points, bool Closed) {
    if (FCovers) return;
    Points.erase(std::unique(Points.begin(), Points.end()), Points.end());
    if (Closed && Points.size() > 1 && Points.back() == Points.front()) Points.pop_back();
    const std::size_t n = Points.size();
    if (n == 0) return;
    if (n == 1) {
      // A point: its ends only (a dot for a round pen, a square for a square one).
      if (FPen.Cap == Qt::RoundCap) Disc(Points[0]);
      else if (FPen.Cap == Qt::SquareCap) End(Points[0], QPointF(1, 0)), End(Points[0], QPointF(-1, 0));
      return;
    }
    if (n == 2) Closed = false;
    const std::size_t segments = Closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) Segment(Points[i], Points[(i + 1) % n]);
    for (std::size_t i = Closed ? 0 : 1; i < (Closed ? n : n - 1); ++i)
      Join(Points[(i + n - 1) % n], Points[i], Points[(i + 1) % n]);
    if (!Closed) {
      End(Points[0], Points[0] - Points[1]);
      End(Points[n - 1], Points[n - 1] - Points[n - 2]);
    }
  }

  std::vector<TPiece>& Pieces() { return FPieces; }
  void Reserve(std::size_t N) { FPieces.reserve(N); }
  // Whether one piece covers all that can be reached (the rest need not be made).
  bool Covered() const { return FCovers; }

private:
  static QPointF Unit(QPointF D) { return D / Length(D); }
  static QPointF Normal(QPointF D) { return QPointF(-D.y(), D.x()); }

  void Polygon(std::initializer_list<QPointF> Corners) {
    TPiece p;
    p.Corners = int(Corners.size());
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    int i = 0;
    for (QPointF c : Corners) {
      p.P[i++] = c;
      left = std::min(left, c.x());
      right = std::max(right, c.x());
      top = std::min(top, c.y());
      bottom = std::max(bottom, c.y());
    }
    if (right < FGrown.left() || left > FGrown.right() || bottom < FGrown.top() || top > FGrown.bottom()) return;
    p.Top = top;
    p.Bottom = bottom;
    Keep(p);
  }

  void Disc(QPointF C) {
    if (C.x() + FHalf < FGrown.left() || C.x() - FHalf > FGrown.right() || C.y() + FHalf < FGrown.top() ||
        C.y() - FHalf > FGrown.bottom())
      return;
    Keep(DiscPiece(C, FHalf));
  }

  void Keep(TPiece P) {
    if (FCovers) return;
    P.First = PixelAt(P.Top);
    P.End = PixelAt(P.Bottom);
    if (P.First >= P.End) return;
    for (int i = 0; i < P.Corners; ++i) {
      const QPointF a = P.P[i], b = P.P[i + 1 == P.Corners ? 0 : i + 1];
      P.Slope[i] = a.y() == b.y() ? 0 : (b.x() - a.x()) / (b.y() - a.y());
    }
    FPieces.push_back(P);
    FCovers = P.Top < FCentres.top() && P.Bottom > FCentres.bottom() && Covers(P, FCentres);
  }

  void Segment(QPointF A, QPointF B) {
    const TPiece p = SegmentPiece(A, B, FHalf);
    if (p.Bottom >= FGrown.top() && p.Top <= FGrown.bottom()) Polygon({p.P[0], p.P[1], p.P[2], p.P[3]});
  }

  // The end of a figure at P, Outward pointing away from the line.
  void End(QPointF P, QPointF Outward) {
    const QPointF d = Unit(Outward) * FHalf, n = Normal(d);
    switch (FPen.Cap) {
      case Qt::RoundCap: Disc(P); break;
      case Qt::SquareCap: Polygon({P + n, P + n + d, P - n + d, P - n}); break;
      default: break;
    }
  }

  void Join(QPointF A, QPointF P, QPointF B) {
    const QPointF d1 = Unit(P - A), d2 = Unit(B - P);
    const double cross = d1.x() * d2.y() - d1.y() * d2.x(), dot = d1.x() * d2.x() + d1.y() * d2.y();
    if (FPen.Join == Qt::RoundJoin) {
      // Every point of a round pen has its disc (a line straight on through it too).
      Disc(P);
      return;
    }
    if (std::abs(cross) <= 1e-12) return;  // straight on, or back along itself (bevelled: nothing)
    // The sides on the outside of the turn.
    const double s = cross > 0 ? -1 : 1;
    const QPointF n1 = Normal(d1) * (s * FHalf), n2 = Normal(d2) * (s * FHalf);
    const double c = dot;  // the cosine of the turn: the normals' too
    if (FPen.Join == Qt::MiterJoin && 1 + c >= 2 / (FPen.MiterLimit * FPen.MiterLimit)) {
      const QPointF tip = (n1 + n2) / (1 + c);
      Polygon({P, P + n1, P + tip, P + n2});
      return;
    }
    Polygon({P, P + n1, P + n2});
  }

  const TWidePen& FPen;
  const double FHalf;
  const QRectF FCentres;
  QRectF FGrown;
  std::vector<TPiece> FPieces;
  bool FCovers = false;
};

// Dashes cut from a figure: each part of it under an "on" length becomes a figure of its own.
class TDasher {
public:
  TDasher(const TWidePen& Pen, const QRect& Reach, TPieces& Out) : FPen(Pen), FOut(Out), FPeriod(DashPeriod(Pen)) {
    const double g = PieceReach(Pen);
    FGrown = QRectF(Reach).adjusted(-g, -g, g, g);
  }

  void Figure(const std::vector<QPointF>& Points, bool Closed) {
    FIndex = 0;
    FLeft = FPen.Dashes.empty() ? 0 : FPen.Dashes[0];
    FDash.clear();
    if (Points.empty()) return;
    if (On()) FDash.push_back(Points[0]);
    const std::size_t n = Points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) Segment(Points[i], Points[i + 1]);
    // A closed figure's dashes run on along the side back to its start.
    if (Closed && n > 2 && Points[0] != Points[n - 1]) Segment(Points[n - 1], Points[0]);
    if (!FDash.empty()) FOut.Figure(std::move(FDash), false);
    FDash.clear();
  }

private:
  bool On() const { return FIndex % 2 == 0; }

  // Moves along the pattern by Length without cutting (a part of the line no one sees).
  void Skip(double Length) {
    if (Length < FLeft) {
      FLeft -= Length;
      return;
    }
    // Past the current entry: whole periods dropped, then the entries walked.
    double left = std::fmod(Length - FLeft, FPeriod);
    FIndex = (FIndex + 1) % FPen.Dashes.size();
    while (left >= FPen.Dashes[FIndex]) {
      left -= FPen.Dashes[FIndex];
      FIndex = (FIndex + 1) % FPen.Dashes.size();
    }
    FLeft = FPen.Dashes[FIndex] - left;
  }

  void Switch(QPointF At) {
    if (On()) {
      FDash.push_back(At);
      FOut.Figure(std::move(FDash), false);
      FDash.clear();
    }
    FIndex = (FIndex + 1) % FPen.Dashes.size();
    FLeft = FPen.Dashes[FIndex];
    if (On()) FDash.push_back(At);
  }

  void Segment(QPointF A, QPointF B) {
    const double length = Length(B - A);
    if (length == 0) return;
    double t0, t1;
    if (!ClipSegment(A, B, FGrown, t0, t1)) t0 = t1 = 1;
    // Unseen before t0: the pattern moves on; a dash under way keeps its course.
    Walk(A, B, length, 0, t0, false);
    Walk(A, B, length, t0, t1, true);
    Walk(A, B, length, t1, 1, false);
  }

  void Walk(QPointF A, QPointF B, double Length, double From, double To, bool Seen) {
    if (To <= From) return;
    double along = (To - From) * Length;
    if (!Seen) {
      const bool was = On();
      Skip(along);
      const QPointF end = A + (B - A) * To;
      if (was && On()) FDash.push_back(end);
      else if (was) {
        FDash.push_back(end);
        FOut.Figure(std::move(FDash), false);
        FDash.clear();
      } else if (On()) {
        FDash.assign(1, end);
      }
      return;
    }
    double t = From;
    while (along >= FLeft) {
      along -= FLeft;
      t += FLeft / Length;
      Switch(A + (B - A) * std::min(t, To));
    }
    FLeft -= along;
    if (On()) FDash.push_back(A + (B - A) * To);
  }

  const TWidePen& FPen;
  TPieces& FOut;
  const double FPeriod;
  QRectF FGrown;
  std::size_t FIndex = 0;
  double FLeft = 0;
  std::vector<QPointF> FDash;
};

using TRowSpans = std::vector<std::vector<std::pair<int, int>>>;

// The spans piece P gives rows [From, To) of the band starting at row Top, within columns
// [Left, Right).
void SpansOf(const TPiece& P, int From, int To, int Top, int Left, int Right, TRowSpans& Band) {
  auto give = [&](int Row, double L, double R) {
    const int a = std::max(Left, PixelAt(L)), b = std::min(Right, PixelAt(R));
    if (a < b) Band[std::size_t(Row - Top)].emplace_back(a, b);
  };
  if (P.Corners == 0) {
    for (int row = From; row < To; ++row) {
      const double dy = row + 0.5 - P.P[0].y(), r2 = P.Radius * P.Radius - dy * dy;
      if (r2 <= 0) continue;
      const double dx = std::sqrt(r2);
      give(row, P.P[0].x() - dx, P.P[0].x() + dx);
    }
    return;
  }
  // The piece is convex: two of its sides cross a row, the same two until the row of the
  // next corner below; along them x steps by their slopes.
  for (int row = From; row < To;) {
    const double yc = row + 0.5;
    int sides[2], found = 0;
    double next = HUGE_VAL;
    for (int i = 0; i < P.Corners && found < 2; ++i) {
      const QPointF& a = P.P[i];
      const QPointF& b = P.P[i + 1 == P.Corners ? 0 : i + 1];
      if ((a.y() <= yc) == (b.y() <= yc)) continue;
      sides[found++] = i;
      next = std::min(next, std::max(a.y(), b.y()));
    }
    if (found < 2) {
      ++row;
      continue;
    }
    const int until = std::min(To, std::max(row + 1, PixelAt(next)));
    const double s0 = P.Slope[sides[0]], s1 = P.Slope[sides[1]];
    double x0 = P.P[sides[0]].x() + (yc - P.P[sides[0]].y()) * s0, x1 = P.P[sides[1]].x() + (yc - P.P[sides[1]].y()) * s1;
    for (; row < until; ++row, x0 += s0, x1 += s1) give(row, std::min(x0, x1), std::max(x0, x1));
  }
}

}  // namespace

namespace {

// The stroke's pixels within Reach, its pieces all held at once.
void WideStrokeWithin(const QPainterPath& Out, const TWidePen& Pen, const QRect& Reach,
                      const std::function<void(const std::vector<QRect>&)>& Fill, const std::function<bool()>& Wanted) {
  TPieces pieces(Pen, Reach);
  pieces.Reserve(2 * std::size_t(Out.elementCount()) + 2);
  const bool dashed = DashPeriod(Pen) > 0;
  TDasher dasher(Pen, Reach, pieces);
  std::vector<QPointF> points;
  WalkFigures(
      Out, false, [&](QPointF P) { points.assign(1, P); }, [&](QPointF P) { points.push_back(P); },
      [&](bool Closed) {
        if (dashed) dasher.Figure(points, Closed);
        else pieces.Figure(std::move(points), Closed);
        points.clear();
      });
  if (pieces.Covered()) {
    Fill({Reach});
    return;
  }
  std::vector<TPiece>& all = pieces.Pieces();
  std::sort(all.begin(), all.end(), [](const TPiece& A, const TPiece& B) { return A.First < B.First; });
  // Rows are made a band at a time: each piece crossing the band gives its spans for all of
  // its rows there at once (its corners stay at hand), as many rows as keep the spans held
  // within kBandSpans.
  TSpanRows rows(Fill);
  std::vector<const TPiece*> active;
  TRowSpans band(kMaxBandRows);
  std::size_t next = 0;
  const int left = Reach.left(), right = Reach.right() + 1;
  for (int y = Reach.top(); y <= Reach.bottom();) {
    if (!Wanted()) {
      rows.Drop();
      return;
    }
    if (active.empty()) {
      if (next == all.size()) break;
      y = std::max(y, all[next].First);
      if (y > Reach.bottom()) break;
    }
    while (next < all.size() && all[next].First <= y) active.push_back(&all[next++]);
    const int height = std::clamp(int(kBandSpans / std::max<std::size_t>(active.size(), 1)), 1, kMaxBandRows);
    const int end = std::min(y + height, Reach.bottom() + 1);
    // Pieces that start within the band join it for their rows there.
    while (next < all.size() && all[next].First < end) active.push_back(&all[next++]);
    for (int k = 0; k < end - y; ++k) band[std::size_t(k)].clear();
    // Those that end within it leave; the rest keep their order (the order they lie in).
    std::size_t kept = 0;
    for (const TPiece* piece : active) {
      const TPiece& p = *piece;
      SpansOf(p, std::max(p.First, y), std::min(p.End, end), y, left, right, band);
      if (p.End > end) active[kept++] = piece;
    }
    active.resize(kept);
    for (int row = y; row < end; ++row) rows.Row(row, band[std::size_t(row - y)]);
    y = end;
  }
}

}  // namespace

void WideStroke(const QPainterPath& Out, const TWidePen& Pen, const QRect& Reach,
                const std::function<void(const std::vector<QRect>&)>& Fill, const std::function<bool()>& Wanted) {
  if (Reach.isEmpty() || !(Pen.Width > 0)) return;
  // Bands of rows apart hold the pieces that reach them only; each pixel row is in one band,
  // so each pixel is still filled once. The dashes keep their places: each band walks the
  // figures from their starts.
  const int bands = int(WideStrokeWork(Out, Pen, Reach).Bands);
  const std::int64_t height = Reach.height();
  for (int i = 0; i < bands; ++i) {
    const int top = Reach.top() + int(height * i / bands), bottom = Reach.top() + int(height * (i + 1) / bands) - 1;
    if (bottom < top) continue;
    if (i > 0 && !Wanted()) return;
    WideStrokeWithin(Out, Pen, QRect(QPoint(Reach.left(), top), QPoint(Reach.right(), bottom)), Fill, Wanted);
  }
}
