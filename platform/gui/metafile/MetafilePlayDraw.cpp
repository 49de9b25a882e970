// The player's lines, shapes and paths, drawn with the pen and brush selected by GDI's rules:
// on a raster painter a rectangle or ellipse leaves out its right and bottom pixels, a null
// pen shrinks a filled one by a pixel more, a one-pixel line leaves out its end point; a pen
// made one pixel wide keeps its style's dashes, a wider one draws solid unless it is
// geometric; dash gaps and hatch gaps take the background colour when the background mode is
// opaque; each polygon fills by the fill mode in force when it is drawn. Inside a path the
// figures are kept (in out pixels, as GDI keeps them in device units) until the path is
// filled, stroked or made the clip.
#include "gui/metafile/MetafilePlayDraw_p.h"

#include "gui/metafile/MetafilePlayDc_p.h"

#include "core/Coord.h"

#include <uemf.h>

#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <numbers>

namespace {

// Dashes a stroke may have: a longer dashed stroke (a huge ellipse in a small dash) draws
// solid rather than laying out millions of dashes.
constexpr double kMaxDashes = 100000;
// The widest pen the painter takes, in pixels (wider than any page anyway).
constexpr double kMaxPenWidth = 32767;
// The points a path may gather (curves flattened for the clip included).
constexpr int kMaxPathElements = 1 << 20;
// Rectangles that wait to be drawn together (FlushRects): enough that the painter's work for
// each call is spread thin, few enough to hold little memory.
constexpr std::size_t kMaxWaitingRects = 4096;
// The most rows a fill on a page's shadow takes at once (FillRows): the raster engine blends
// fewer than 96 spans on the thread that draws.
constexpr int kShadowBandRows = 64;

QRgb Opaque(QRgb C) { return C | 0xFF000000u; }

// The nearest whole number, halves away from zero (as std::lround), of a coordinate already
// held within int's range: inline, where the library's call cost more than the rest of a
// rectangle's mapping. The rest after the whole part is exact in a double.
int NearestInt(double V) {
  const int whole = static_cast<int>(V);
  const double rest = V - whole;
  return whole + (rest >= 0.5) - (rest <= -0.5);
}

// Whether two rectangles share a pixel, as QRect::intersects says it (each taken normalized; a
// null one shares none), and their bounding rectangle, as QRect's | gives it: inline, where the
// library's calls cost more than the rest of a rectangle's bookkeeping.
struct TSpan {
  int Low, High;
};
inline TSpan SpanOf(int A1, int A2) { return A2 < A1 - 1 ? TSpan{A2 + 1, A1 - 1} : TSpan{A1, A2}; }

inline bool RectsMeet(const QRect& A, const QRect& B) {
  if (A.isNull() || B.isNull()) return false;
  const TSpan ax = SpanOf(A.left(), A.right()), bx = SpanOf(B.left(), B.right());
  if (ax.Low > bx.High || bx.Low > ax.High) return false;
  const TSpan ay = SpanOf(A.top(), A.bottom()), by = SpanOf(B.top(), B.bottom());
  return !(ay.Low > by.High || by.Low > ay.High);
}

inline QRect RectsCover(const QRect& A, const QRect& B) {
  if (A.isNull()) return B;
  if (B.isNull()) return A;
  const TSpan ax = SpanOf(A.left(), A.right()), bx = SpanOf(B.left(), B.right());
  const TSpan ay = SpanOf(A.top(), A.bottom()), by = SpanOf(B.top(), B.bottom());
  return QRect(QPoint(std::min(ax.Low, bx.Low), std::min(ay.Low, by.Low)), QPoint(std::max(ax.High, bx.High), std::max(ay.High, by.High)));
}

}  // namespace

QList<qreal> GeometricPenDashes(int Style) {
  // Qt's pattern units are the pen's width, as a geometric pen's dashes are.
  switch (Style) {
    case PS_DASH: return {3, 1};
    case PS_DOT: return {1, 1};
    case PS_DASHDOT: return {3, 1, 1, 1};
    case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

QRegion JoinRects(const std::vector<QRect>& Rects) {
  // Joined pairwise, so that a region of many costs n log n and not n².
  std::vector<QRegion> level;
  level.reserve(Rects.size());
  for (const QRect& r : Rects)
    if (!r.isEmpty()) level.emplace_back(r);
  while (level.size() > 1) {
    std::vector<QRegion> next;
    next.reserve(level.size() / 2 + 1);
    for (std::size_t i = 0; i < level.size(); i += 2) next.push_back(i + 1 < level.size() ? level[i].united(level[i + 1]) : level[i]);
    level = std::move(next);
  }
  return level.empty() ? QRegion() : level.front();
}



// A one-pixel line leaves out its end point whichever way it runs. The painter's hairline
// leaves out the pixel where it ends along its major axis (x where the run across is at least
// the run down, y otherwise, reckoned in its 1/64-pixel steps), so a line running left or up
// lost its start and drew its end: a frame drawn round by a polyline missed a corner, and a
// line mixed by XOR back over itself cancelled its turning point. Such a line, when it runs
// along an axis, is slid one pixel along itself back towards its start, so the painter's
// pixels are the line's own from its start up to the one before its end. Each segment is
// drawn by itself, as one line of the painter's keeps no state from another; the segments
// go into Lines. False, for the path to be stroked whole as before, where no segment runs
// back along an axis, or where the path holds a curve or a closed figure, the painter's
// transform turns, or a slanted segment runs back: sliding that one a pixel along itself moves its points off the
// painter's 1/64-pixel grid, which changes the pixels its rounding picks.
bool GdiHairlineSegments(const QPainterPath& Out, const QTransform& T, QVector<QLineF>& Lines) {
  if (T.type() > QTransform::TxScale) return false;
  const int n = Out.elementCount();
  Lines.clear();
  bool slid = false;
  const QTransform back = T.isIdentity() ? T : T.inverted();
  QPointF from, start;
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element e = Out.elementAt(i);
    const QPointF to = T.map(QPointF(e.x, e.y));
    if (e.isMoveTo()) {
      from = start = to;
      continue;
    }
    if (!e.isLineTo()) return false;
    // A figure that ends where it began is drawn all round, every corner once, as the painter
    // strokes it.
    if (to == start && (i + 1 == n || Out.elementAt(i + 1).isMoveTo())) return false;
    const double dx = std::round(to.x() * 64) - std::round(from.x() * 64), dy = std::round(to.y() * 64) - std::round(from.y() * 64);
    const bool acrossMajor = std::abs(dx) >= std::abs(dy);
    QLineF line(from, to);
    if ((acrossMajor ? dx : dy) < 0) {
      if ((acrossMajor ? dy : dx) != 0) return false;
      const QPointF step = acrossMajor ? QPointF(from.x() > to.x() ? 1 : -1, 0) : QPointF(0, from.y() > to.y() ? 1 : -1);
      line = QLineF(from + step, to + step);
      slid = true;
    }
    Lines.push_back(T.isIdentity() ? line : back.map(line));
    from = to;
  }
  return slid;
}

// ---------------------------------------------------------------- pens and brushes

QPen PdfFramedHairline(const QPen& Pen) {
  // The writer writes a width to nine places after the point: this one as 0.
  constexpr double kWrittenAsNought = 1e-12;
  // Made anew: setting so small a width on a pen of width 0 leaves it 0, and cosmetic.
  QPen framed(Pen.brush(), kWrittenAsNought, Pen.style(), Pen.capStyle(), Pen.joinStyle());
  framed.setMiterLimit(Pen.miterLimit());
  framed.setCosmetic(false);
  return framed;
}

bool TRecordPlayer::OnePixelPen(const TPlayPen& Pen) const {
  return (!Pen.Geometric && Pen.Width <= 1) || OutWidth(Pen.Width) < 1.5;
}

QPen TRecordPlayer::MakePen(const TPlayPen& Pen) const {
  if (Pen.Null()) return QPen(Qt::NoPen);
  const double wide = OutWidth(Pen.Width);
  const bool onePixel = OnePixelPen(Pen);
  QPen q(QColor::fromRgb(Opaque(Pen.Colour)));
  if (onePixel) {
    // One device pixel: a hairline on paper; the flat cap leaves out the end point.
    q.setWidthF(FRaster ? 1 : 0);
    q.setCosmetic(true);
    q.setCapStyle(Qt::FlatCap);
    QList<qreal> dashes = GdiCosmeticDashes(Pen.Style);
    if (Pen.Style == U_PS_ALTERNATE) dashes = {1, 1};
    if (Pen.Style == U_PS_USERSTYLE && !Pen.UserDashes.empty()) {
      dashes.clear();
      for (double d : Pen.UserDashes) dashes << std::max(1.0, d);
      if (dashes.size() % 2) dashes << dashes;
    }
    if (!dashes.isEmpty()) q.setDashPattern(dashes);
    return q;
  }
  q.setWidthF(std::min(std::round(wide), kMaxPenWidth));
  q.setCapStyle(Pen.Cap);
  q.setJoinStyle(Pen.Join);
  if (Pen.BrushStyle == BS_HATCHED) {
    // The lines drawn in the hatch of the pen's colour, its gaps as a hatched brush's.
    TPlayBrush hatch;
    hatch.Style = BS_HATCHED;
    hatch.Colour = Pen.Colour;
    hatch.Hatch = Pen.Hatch;
    q.setBrush(MakeBrush(hatch));
  }
  q.setMiterLimit(std::clamp(S.MiterLimit, 1.0, 100.0));
  // Wide pens made by CREATEPEN draw solid; geometric ones keep their dashes.
  if (Pen.Geometric) {
    QList<qreal> dashes = GeometricPenDashes(Pen.Style);
    if (Pen.Style == U_PS_USERSTYLE && !Pen.UserDashes.empty()) {
      dashes.clear();
      for (double d : Pen.UserDashes) dashes << std::max(0.01, OutWidth(d) / std::max(1.0, wide));
      if (dashes.size() % 2) dashes << dashes;
    }
    if (!dashes.isEmpty()) q.setDashPattern(dashes);
  }
  return q;
}

namespace {

// The least width and height of a tile given to a raster painter.
constexpr int kWideTile = 64;
// The most pixels of a pattern's tile made larger for a page's shadow (1 MB).
constexpr double kMaxGrownTile = 1 << 18;

}  // namespace

QImage WideTile(const QImage& Tile) {
  // A raster painter fills a row a tile's width at a time, fetching it anew at every repeat: a
  // hatch of 8 pixels fills at several times a solid colour's cost (4,156 hatched ellipses at
  // four times their size took 5 s). The same pattern repeated to a tile of at least 64 pixels
  // a side fills in a fourth of that; an opaque one given without alpha is copied, not blended.
  if (Tile.isNull()) return Tile;
  const bool opaque = !Tile.hasAlphaChannel() || [&] {
    for (int y = 0; y < Tile.height(); ++y)
      for (int x = 0; x < Tile.width(); ++x)
        if (qAlpha(Tile.pixel(x, y)) != 255) return false;
    return true;
  }();
  const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  const QImage one = Tile.convertToFormat(format);
  const int across = (kWideTile + Tile.width() - 1) / Tile.width(), down = (kWideTile + Tile.height() - 1) / Tile.height();
  QImage wide(Tile.width() * across, Tile.height() * down, format);
  if (wide.isNull()) return one;
  for (int y = 0; y < wide.height(); ++y) {
    const uchar* from = one.constScanLine(y % Tile.height());
    uchar* to = wide.scanLine(y);
    for (int i = 0; i < across; ++i) std::memcpy(to + std::size_t(i) * Tile.width() * 4, from, std::size_t(Tile.width()) * 4);
  }
  return wide;
}

QBrush TRecordPlayer::MakeBrush(const TPlayBrush& Brush) const {
  switch (Brush.Style) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_SOLID: return QBrush(QColor::fromRgb(Opaque(Brush.Colour)));
    default: break;
  }
  // The tile in the colours in force, made again only when they changed since it was last made.
  const QRgb fg = Brush.MonoPattern ? Opaque(S.TextColour) : Opaque(Brush.Colour);
  const QRgb bg = S.Opaque || Brush.MonoPattern ? Opaque(S.BkColour) : 0;
  // A shadow of a page (its raster patches) draws patterns as the page does, each pixel of a
  // tile a pixel of the picture at its own size: at a whole zoom the tile is made that large
  // (a raster painter fills a tile placed by a scale several times slower), while it stays small.
  const bool paper = !FRaster || FPageShadow;
  const double wholeZoom = std::round(FZoom);
  const QSize base = Brush.Style == BS_HATCHED ? QSize(8, 8) : Brush.Pattern.size();
  const bool grown = FPageShadow && wholeZoom > 1 && std::abs(FZoom - wholeZoom) < 1e-9 &&
                     double(base.width()) * base.height() * wholeZoom * wholeZoom <= kMaxGrownTile;
  if (Brush.Tile.isNull() || Brush.TileFg != fg || Brush.TileBg != bg) {
    if (Brush.Style == BS_HATCHED) {
      // The gaps show the background only when the background mode is opaque.
      Brush.Tile = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Brush.Tile.setPixel(x, y, GdiHatchBit(Brush.Hatch, x, y) ? fg : bg);
    } else if (Brush.MonoPattern) {
      // A monochrome pattern's black takes the text colour, its white the background colour.
      Brush.Tile = QImage(Brush.Pattern.size(), QImage::Format_RGB32);
      for (int y = 0; y < Brush.Tile.height(); ++y)
        for (int x = 0; x < Brush.Tile.width(); ++x)
          Brush.Tile.setPixel(x, y, (Brush.Pattern.pixel(x, y) & 0xFFFFFF) ? bg : fg);
    } else {
      Brush.Tile = Brush.Pattern;
    }
    if (grown) Brush.Tile = Brush.Tile.scaled(Brush.Tile.size() * int(wholeZoom), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (FRaster) Brush.Tile = WideTile(Brush.Tile);
    Brush.TileFg = fg;
    Brush.TileBg = bg;
  }
  const QImage& tile = Brush.Tile;
  if (tile.isNull()) return QBrush(QColor::fromRgb(Opaque(Brush.Colour)));
  QBrush b(tile);
  // Tiles are device pixels of a screen; on paper, pixels of the picture at its own size (at 96
  // dpi, as a screen shows it), so that it is drawn alike wherever a page puts it: straight at
  // the page's resolution, or once in a PDF for all its places. They start at the brush origin
  // (the recording's device pixels, from where the painter's device starts them).
  QTransform place;
  if (paper && FPainter && !grown) place = QTransform::fromScale(FZoom, FZoom);
  QPointF origin = DeviceToOut.map(QPointF(S.BrushOrg)) - DeviceToOut.map(QPointF(0, 0));
  if (!paper || grown) origin = QPointF(std::round(origin.x()), std::round(origin.y()));
  if (std::isfinite(origin.x()) && std::isfinite(origin.y())) place *= QTransform::fromTranslate(origin.x(), origin.y());
  b.setTransform(place);
  return b;
}

// ---------------------------------------------------------------- figures

namespace {

// The length of a path's outline, for the dash bound.
double OutlineLength(const QPainterPath& P) {
  double n = 0;
  QPointF last;
  for (int i = 0; i < P.elementCount(); ++i) {
    const QPainterPath::Element e = P.elementAt(i);
    const QPointF p(e.x, e.y);
    if (!e.isMoveTo()) n += std::hypot(p.x() - last.x(), p.y() - last.y());
    last = p;
  }
  return n;
}

}  // namespace

bool TRecordPlayer::StrokesWide(const QPen& Pen) const {
  return FRaster && Pen.style() != Qt::NoPen && !Pen.isCosmetic();
}

TWidePen TRecordPlayer::WidePen(const QPen& Pen) const {
  TWidePen w;
  w.Width = Pen.widthF();
  w.Cap = Pen.capStyle();
  // Mitred joins are bevelled past the limit (the painter's SVG miter), as the pieces do.
  w.Join = Pen.joinStyle() == Qt::SvgMiterJoin ? Qt::MiterJoin : Pen.joinStyle();
  w.MiterLimit = std::clamp(S.MiterLimit, 1.0, 100.0);
  if (Pen.style() != Qt::SolidLine)
    for (qreal d : Pen.dashPattern()) w.Dashes.push_back(d * w.Width);
  return w;
}

QPen TRecordPlayer::StrokePen(const QPainterPath& Out) const {
  QPen pen = MakePen(*S.Pen);
  if (pen.style() == Qt::NoPen || pen.style() == Qt::SolidLine || StrokesWide(pen)) return pen;
  // The painter lays out every dash of a line, seen or not: a long line of short dashes draws
  // solid. (A wide pen on pixels cuts the dashes it shows only, each charged.)
  double period = 0;
  for (qreal d : pen.dashPattern()) period += d * std::max<qreal>(1, pen.widthF());
  if (period <= 0 || OutlineLength(Out) / period > kMaxDashes) pen.setStyle(Qt::SolidLine);
  return pen;
}

bool TRecordPlayer::GapsShown(const QPen& Pen) const { return Pen.style() != Qt::NoPen && Pen.style() != Qt::SolidLine && S.Opaque; }

void TRecordPlayer::StrokeOut(const QPainterPath& Out, const QPen& Pen) {
  if (Pen.style() == Qt::NoPen) return;
  auto stroke = [&](const QPen& P) {
    if (!StrokesWide(P)) {
      if (FRaster && P.isCosmetic() && P.style() == Qt::SolidLine && P.widthF() <= 1 &&
          GdiHairlineSegments(Out, FPainter->transform(), FHairlines)) {
        const QPen pen = FPainter->pen();
        FPainter->setPen(P);
        for (const QLineF& l : FHairlines) FPainter->drawLine(l);
        FPainter->setPen(pen);
        return;
      }
      FPainter->strokePath(Out, P);
      return;
    }
    const QBrush brush = P.brush();
    // Charged whole before; asked between its bands whether it is still wanted.
    WideStroke(
        Out, WidePen(P), FReach,
        [&](const std::vector<QRect>& Rects) {
          MixFill(brush, [&](const QBrush& B) { for (const QRect& r : Rects) FPainter->fillRect(r, B); });
        },
        [this] { return Going(); });
  };
  if (GapsShown(Pen)) {
    // The gaps between dashes take the background colour.
    QPen gaps = Pen;
    gaps.setStyle(Qt::SolidLine);
    gaps.setColor(QColor::fromRgb(Opaque(S.BkColour)));
    stroke(gaps);
  }
  stroke(Pen);
}

bool TRecordPlayer::MixesGaps() const {
  return FRaster && S.Rop2 != R2_COPYPEN && S.Brush->Style == BS_HATCHED && !S.Opaque;
}

template <typename F>
void TRecordPlayer::MixFill(const QBrush& Brush, F&& Fill) {
  if (!FRaster || S.Rop2 == R2_COPYPEN || Brush.style() != Qt::TexturePattern || !Brush.textureImage().hasAlphaChannel()) {
    Fill(Brush);
    return;
  }
  const TGapMix mix = GapMixPasses(S.Rop2);
  for (int i = 0; i < mix.Count; ++i) {
    QBrush pass(GapMixTile(Brush.textureImage(), mix.Passes[i]));
    pass.setTransform(Brush.transform());
    FPainter->setCompositionMode(mix.Passes[i].Mode);
    Fill(pass);
  }
  // Back to the mode the drawing was begun with, for its outline.
  FPainter->setCompositionMode(Rop2Composition(S.Rop2));
}

void TRecordPlayer::FillFigure(const QPainterPath& Out) {
  const QBrush b = MakeBrush(*S.Brush);
  if (b.style() == Qt::NoBrush) return;
  MixFill(b, [&](const QBrush& B) { FPainter->fillPath(Out, B); });
}

void TRecordPlayer::DrawFigure(const QPainterPath& Out, bool Fill, bool Stroke) {
  if (FInPath) {
    AddToPath(Out);
    return;
  }
  if (!FPainter || S.Rop2 == R2_NOP) return;
  const QPen pen = Stroke ? StrokePen(Out) : QPen(Qt::NoPen);
  // A miter may reach past the pen's width, as far as its limit.
  const double width = pen.style() == Qt::NoPen ? 0 : std::max<double>(pen.widthF(), 1);
  const double grow = width * ((pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin) ? std::max(1.0, S.MiterLimit / 2) : 1) + 2;
  const QRectF reach = Out.controlPointRect().adjusted(-grow, -grow, grow, grow);
  if (!Reaches(reach) || !DrawsHere(reach, S.Rop2 == R2_COPYPEN)) return;
  const bool brush = Fill && !S.Brush->Null();
  // A line between rectangles mixed by XOR on paper waits with them (MetafilePlayXor.cpp).
  if (!brush && !FXorRun.Areas.empty() && XorRunLine(Out, pen, reach)) return;
  if (!Afford((brush ? FillWork(Out) : TWork()) + StrokeWork(Out, pen) * (GapsShown(pen) ? 2 : 1)) || !BeginDraw(S.Rop2, reach))
    return;
  QPainterPath filled = Out;
  if (Fill) filled.setFillRule(S.Winding ? Qt::WindingFill : Qt::OddEvenFill);
  if (!FRaster && !GapsShown(pen)) {
    // On paper the fill and the outline are one path, filled then stroked by the device: the
    // page says it once, and the painter's pen and brush are not put back in between.
    const QBrush b = brush ? MakeBrush(*S.Brush) : QBrush(Qt::NoBrush);
    if (b.style() == Qt::NoBrush && pen.style() == Qt::NoPen) return;
    FPainter->setPen(pen);
    FPainter->setBrush(b);
    FPainter->drawPath(filled);
    FPainterPenOf.reset();
    FPainterBrushOf.reset();
    return;
  }
  if (Fill) FillFigure(filled);
  StrokeOut(Out, pen);
}

QPainterPath TRecordPlayer::OutPath(const QPainterPath& Logical) const {
  QPainterPath out = ToOut.map(Logical);
  // Points held where the painter draws them (a NaN or a point light-years away is held).
  for (int i = 0; i < out.elementCount(); ++i) {
    const QPainterPath::Element e = out.elementAt(i);
    if (std::abs(e.x) > MaxCoord || std::abs(e.y) > MaxCoord || e.x != e.x || e.y != e.y)
      out.setElementPositionAt(i, ClampCoord(e.x), ClampCoord(e.y));
  }
  return out;
}

void TRecordPlayer::AddToPath(const QPainterPath& Out) {
  if (FPath.elementCount() + Out.elementCount() > kMaxPathElements) return;
  FPath.addPath(Out);
}

// ---------------------------------------------------------------- lines

void TRecordPlayer::MoveTo(QPointF P) {
  S.Position = P;
  if (FInPath) FPath.moveTo(OutExact(P));
}

void TRecordPlayer::LineTo(QPointF P) {
  const QPointF from = S.Position;
  S.Position = P;
  if (FInPath) {
    if (FPath.elementCount() == 0) FPath.moveTo(OutExact(from));
    FPath.lineTo(OutExact(P));
    return;
  }
  if (!FPainter || S.Pen->Null() || S.Rop2 == R2_NOP) return;
  QPainterPath line(Out(from));
  line.lineTo(Out(P));
  DrawFigure(line, false, true);
}

void TRecordPlayer::Polyline(std::span<const QPointF> Points, bool FromCurrent) {
  if (Points.empty()) return;
  if (FInPath) {
    if (!FromCurrent || FPath.elementCount() == 0) FPath.moveTo(OutExact(FromCurrent ? S.Position : Points.front()));
    for (std::size_t i = FromCurrent ? 0 : 1; i < Points.size(); ++i) FPath.lineTo(OutExact(Points[i]));
    if (FromCurrent) S.Position = Points.back();
    return;
  }
  // The out points first, a point the same as the one before it left out (as the path's own
  // lineTo leaves it), then the path made of them at once, in room kept from line to line: a
  // chart's line of many points costs the path's checks of each point once, not again and
  // again, and no room made for each line.
  QPolygonF& points = FFigurePoints;
  points.clear();
  points.reserve(qsizetype(std::min<std::size_t>(Points.size() + 1, INT_MAX)));
  points << Out(FromCurrent ? S.Position : Points.front());
  for (std::size_t i = FromCurrent ? 0 : 1; i < Points.size(); ++i)
    if (const QPointF p = Out(Points[i]); !(p == points.constLast())) points << p;
  if (FromCurrent) S.Position = Points.back();
  if (Points.size() < 2 && !FromCurrent) return;
  FFigure.clear();
  FFigure.addPolygon(points);
  DrawFigure(FFigure, false, true);
}

void TRecordPlayer::PolyPolyline(std::span<const QPointF> Points, const std::vector<std::uint32_t>& Counts) {
  std::size_t at = 0;
  for (std::uint32_t n : Counts) {
    if (n > Points.size() - at) return;
    Polyline(Points.subspan(at, n), false);
    at += n;
  }
}

void TRecordPlayer::PolyBezier(const std::vector<QPointF>& Points, bool FromCurrent) {
  // Start, then three points for each curve (the start is the current position for ..TO).
  std::size_t i = 0;
  QPainterPath logical(FromCurrent ? S.Position : (Points.empty() ? QPointF() : Points[i++]));
  for (; i + 3 <= Points.size(); i += 3) logical.cubicTo(Points[i], Points[i + 1], Points[i + 2]);
  if (FromCurrent && i > 0) S.Position = Points[i - 1];
  if (logical.elementCount() < 2) return;
  const QPainterPath out = OutPath(logical);
  if (FInPath) {
    if (FromCurrent && FPath.elementCount() > 0) FPath.connectPath(out);
    else AddToPath(out);
    return;
  }
  DrawFigure(out, false, true);
}

void TRecordPlayer::PolyDraw(const std::vector<QPointF>& Points, const std::vector<Byte>& Kinds) {
  QPainterPath logical(S.Position);
  const std::size_t n = std::min(Points.size(), Kinds.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int kind = Kinds[i] & ~U_PT_CLOSEFIGURE;
    if (kind == U_PT_MOVETO) {
      logical.moveTo(Points[i]);
    } else if (kind == U_PT_LINETO) {
      logical.lineTo(Points[i]);
    } else if (kind == U_PT_BEZIERTO && i + 2 < n) {
      logical.cubicTo(Points[i], Points[i + 1], Points[i + 2]);
      i += 2;
    }
    if (Kinds[i] & U_PT_CLOSEFIGURE) logical.closeSubpath();
    S.Position = Points[i];
  }
  DrawFigure(OutPath(logical), false, true);
}

// ---------------------------------------------------------------- shapes

void TRecordPlayer::Polygon(std::span<const QPointF> Points) {
  if (Points.size() < 2) return;
  // Made in the room kept from figure to figure (Polyline).
  QPolygonF& points = FFigurePoints;
  points.clear();
  points.reserve(qsizetype(Points.size()));
  for (QPointF p : Points) points << (FInPath ? OutExact(p) : Out(p));
  FFigure.clear();
  FFigure.addPolygon(points);
  FFigure.closeSubpath();
  DrawFigure(FFigure, true, true);
}

void TRecordPlayer::PolyPolygon(std::span<const QPointF> Points, const std::vector<std::uint32_t>& Counts) {
  // One figure: the fill mode decides the holes between its polygons.
  QPainterPath out;
  std::size_t at = 0;
  for (std::uint32_t n : Counts) {
    if (n > Points.size() - at) break;
    QPolygonF poly;
    for (std::size_t i = at; i < at + n; ++i) poly << (FInPath ? OutExact(Points[i]) : Out(Points[i]));
    at += n;
    if (poly.size() < 2) continue;
    out.addPolygon(poly);
    out.closeSubpath();
  }
  DrawFigure(out, true, true);
}

void TRecordPlayer::Rectangle(const QRectF& Box) {
  const TPlayPen& pen = *S.Pen;
  const bool plainPen = pen.Null() || pen.Style == PS_SOLID || pen.Style == PS_INSIDEFRAME ||
                        (!pen.Geometric && pen.Width > 1);  // a wide pen of CREATEPEN draws solid
  // A wide pen on pixels draws by pieces, the area it covers charged: the way of every outline.
  const bool widePen = FRaster && !pen.Null() && !OnePixelPen(pen);
  const double inside = pen.Style == PS_INSIDEFRAME && !pen.Null() ? std::floor(OutWidth(pen.Width) / 2) : 0;
  if (FInPath || !FAxisAligned || !plainPen || !FPainter || widePen) {
    if (FPainter) FlushRects();
    QPolygonF corners;
    for (QPointF c : {Box.topLeft(), Box.topRight(), Box.bottomRight(), Box.bottomLeft()})
      corners << (FInPath ? OutExact(c) : Out(c));
    QPainterPath out;
    const double i = widePen ? inside : 0;
    if (FRaster && !FInPath && FAxisAligned) out.addRect(corners.boundingRect().normalized().adjusted(i, i, -1 - i, -1 - i));
    else out.addPolygon(corners);
    out.closeSubpath();
    DrawFigure(out, true, true);
    return;
  }
  if (S.Rop2 == R2_NOP) return;
  // The common case, straight to the painter: a run of rectangles drawn with the same pen and
  // brush gives them once.
  const QPointF a = OutExact(Box.topLeft()), b = OutExact(Box.bottomRight());
  if (FRaster) {
    PixelRectangle(a, b, RectState(int(inside)));
    // The rectangle records right after it meet the same state: played together (Play).
    FRectangleRun = Enhanced;
    return;
  }
  const QRectF r = QRectF(Held(a), Held(b)).normalized().adjusted(inside, inside, -inside, -inside);
  if (S.Rop2 != R2_COPYPEN && Reaches(r) && XorRectangle(r)) return;
  if (!Reaches(r) || !DrawsHere(r.adjusted(-1, -1, 1, 1), S.Rop2 == R2_COPYPEN) || !AffordArea(r, 5, S.Brush->Style == BS_SOLID) ||
      !BeginDraw(S.Rop2, r.adjusted(-1, -1, 1, 1)))
    return;
  if (pen.Null()) {
    FPainter->fillRect(r, MakeBrush(*S.Brush));
    return;
  }
  SetPenAndBrush();
  FPainter->drawRect(r);
}

TRecordPlayer::TRectState TRecordPlayer::RectState(int Inside) const {
  const bool solid = S.Brush->Style == BS_SOLID;
  // A hatch whose gaps a mix mode would combine fills in passes of its own, the outline after.
  return {.Inside = Inside,
          .NullPen = S.Pen->Null(),
          .Solid = solid,
          .Copy = S.Rop2 == R2_COPYPEN,
          .Gaps = MixesGaps(),
          .Charge = RectangleCharge(solid, !MixesGaps() && (S.Pen->Null() || OnePixelPen(*S.Pen)), !S.Pen->Null())};
}

bool TRecordPlayer::ChargeRectangle(QPointF TopLeft, QPointF BottomRight, const TRectState& State, QRect& Box) {
  const QPointF a = TopLeft, b = BottomRight;
  // Whole pixels: the outline runs through the pixels from left to right - 1, a shape without
  // one is a pixel smaller still.
  const int i = State.Inside;
  int l = NearestInt(a.x()), t = NearestInt(a.y()), r = NearestInt(b.x()), btm = NearestInt(b.y());
  if (l > r) std::swap(l, r);
  if (t > btm) std::swap(t, btm);
  const QRect box(QPoint(l + i, t + i), QPoint(r - 2 - i, btm - 2 - i));
  if (r - l < 1 || btm - t < 1 || !RectsMeet(FReach, box.adjusted(-1, -1, 2, 2))) return false;
  // On pixels every drawing is drawn here (its pixels counted in the charge pass when paper
  // would make a patch of it).
  if (!State.Copy) DrawsHere(QRectF(box.adjusted(-i - 1, -i - 1, i + 2, i + 2)), false);
  const QRect charged = box.adjusted(-i, -i, i + 1, i + 1);
  if (!(charged.isValid() && FReach.isValid() ? AffordBox(charged, State.Charge) : AffordArea(charged, 5, State.Solid))) return false;
  // The charge pass draws nothing: once the records' clip was charged (the first drawing after
  // it changed, BeginDraw), a rectangle's charge is all it takes there.
  if (FCharging && !FClipStale && !FPatchRun) {
    FCharged = false;
    return false;
  }
  Box = box;
  return true;
}

bool TRecordPlayer::RectangleWaits(const QRect& Box, const TRectState& State) {
  // The pixels a one-pixel outline and the fill cover: left to right - 1.
  const QRect cover = Box.adjusted(0, 0, 1, 1);
  if (State.NullPen || State.Gaps || FRects.empty() || FRects.size() >= kMaxWaitingRects || RectsMeet(FRectsCover, cover))
    return false;
  // The records since the first waiting one were rectangles alone: pen, brush, mix mode and
  // clip are still those the painter was given for it.
  FRects.push_back(Box);
  FRectsCover = RectsCover(FRectsCover, cover);
  return true;
}

void TRecordPlayer::PixelRectangle(QPointF TopLeft, QPointF BottomRight, const TRectState& State) {
  QRect box;
  if (ChargeRectangle(TopLeft, BottomRight, State, box) && !RectangleWaits(box, State)) DrawPixelRectangle(box, State);
}

void TRecordPlayer::DrawPixelRectangle(const QRect& Box, const TRectState& State) {
  const QRect& box = Box;
  const int i = State.Inside;
  const QRect cover = box.adjusted(0, 0, 1, 1);
  const bool gaps = State.Gaps;
  FlushRects();
  if (!BeginDraw(S.Rop2, box.adjusted(-i - 1, -i - 1, i + 2, i + 2))) return;
  if (State.NullPen) {
    if (box.isValid()) MixFill(MakeBrush(*S.Brush), [&](const QBrush& B) { FillRows(box, B); });
    return;
  }
  SetPenAndBrush();
  if (gaps) {
    // The inside within the outline, then the outline over none of it.
    const QRect inside = box.adjusted(1, 1, 0, 0);
    if (inside.isValid()) MixFill(FPainter->brush(), [&](const QBrush& B) { FillRows(inside, B); });
    FPainter->setBrush(Qt::NoBrush);
    FPainterBrushOf.reset();
    DrawRect(box);
    return;
  }
  if (FPainter->pen().widthF() > 1) {
    FPainter->drawRect(box);  // a wide outline reaches past the box
    return;
  }
  FRects.push_back(box);
  FRectsCover = cover;
}

std::size_t TRecordPlayer::RectangleRun(std::size_t& At, std::size_t Most) {
  // Nothing but rectangles came between the one played and these: the pen, the brush, the mix
  // mode, the mapping, the clip and the path are those it met, so each is drawn as it was,
  // without its record's dispatch and the checks of its kind; the device context is checked
  // once, after the run.
  FRectangleRun = false;
  const TPlayPen& pen = *S.Pen;
  const TRectState state = RectState(pen.Style == PS_INSIDEFRAME && !pen.Null() ? int(std::floor(OutWidth(pen.Width) / 2)) : 0);
  // Reading found every record within the file, its type and size first, and a rectangle's
  // whole: its fields are read straight from the bytes.
  const Byte* const bytes = Records.Data().data();
  auto field = [bytes](std::size_t At) {
    std::uint32_t v;
    std::memcpy(&v, bytes + At, 4);
    return v;
  };
  auto point = [&](std::size_t At) { return OutExact(QPointF(std::int32_t(field(At)), std::int32_t(field(At + 4)))); };
  std::size_t played = 0;
  while (played < Most && At < Layout.End) {
    const std::uint32_t type = field(At), size = field(At + 4);
    if (type != U_EMR_RECTANGLE || size < 24) break;
    FCharged = false;
    PixelRectangle(point(At + 8), point(At + 16), state);
    if (OverBound() || Abandoned()) return played;
    At += size;
    ++played;
  }
  if (!FCharging) CheckDc();
  return played;
}

namespace {

int Wrapped(int A, int B) { return (A % B + B) % B; }

// An opaque pattern mixed by XOR or NOTXOR into an image of opaque pixels (a page's shadow) over
// Fill, the painter unclipped and untransformed (its brush's origin the image's), the pattern
// moved and scaled (not turned): each pixel turned by the pattern's pixel the raster engine
// takes for it, by the engine's own arithmetic (the inverse of the pattern's placing, moved by a 65,536th of a pixel, in 16.16
// fixed point, a row's steps added one by one; where the pattern is only moved, a whole offset),
// as the engine's operation turns it (its alpha kept whole). The engine fetches the pattern
// through its transform and blends each span, several times the turn's own work: a hatch mixed
// by XOR was most of the drawing of a shadow made patches of. False: the painter fills it.
bool MixTile(QPainter& Painter, const QRect& Fill, const QBrush& B) {
  const QPainter::CompositionMode mode = Painter.compositionMode();
  const bool notXor = mode == QPainter::RasterOp_NotSourceXorDestination;
  if ((mode != QPainter::RasterOp_SourceXorDestination && !notXor) || B.style() != Qt::TexturePattern ||
      Painter.hasClipping() || Painter.transform().type() != QTransform::TxNone || Painter.opacity() != 1.0 ||
      !Painter.brushOrigin().isNull())
    return false;
  QPaintDevice* device = Painter.device();
  if (!device || device->devType() != QInternal::Image) return false;
  QImage& image = *static_cast<QImage*>(device);
  const QImage tile = B.textureImage();
  constexpr double kFixed = 65536;
  bool invertible = false;
  const QTransform inv = (QTransform::fromTranslate(1 / kFixed, 1 / kFixed) * B.transform()).inverted(&invertible);
  if (image.format() != QImage::Format_RGB32 || tile.format() != QImage::Format_RGB32 || tile.isNull() || !invertible ||
      B.transform().type() > QTransform::TxScale)
    return false;
  // Nothing is drawn past the image's edges.
  const QRect R = Fill & image.rect();
  if (R.isEmpty()) return true;
  const int tw = tile.width(), th = tile.height();
  const bool moved = inv.type() <= QTransform::TxTranslate;
  const double f1 = inv.m11() * inv.m11(), f2 = inv.m22() * inv.m22();
  if (moved ? !(std::abs(inv.dx()) < 1e9 && std::abs(inv.dy()) < 1e9)
            // The engine takes the way below only within these bounds.
            : !(f1 < 1e4 && f2 < 1e4 && f1 > 1 / kFixed && f2 > 1 / kFixed && std::abs(inv.dx()) < 1e4 &&
                std::abs(inv.dy()) < 1e4))
    return false;
  // Its fixed point within an int over the whole image.
  if (!moved && (std::abs(inv.m11()) * (image.width() + 1) + std::abs(inv.dx()) + 1) * kFixed > INT_MAX / 2.0) return false;
  if (!moved && (std::abs(inv.m22()) * (image.height() + 1) + std::abs(inv.dy()) + 1) * kFixed > INT_MAX / 2.0) return false;
  // The pattern's column for each of R's, the same on every row.
  thread_local std::vector<int> columns;
  columns.resize(std::size_t(R.width()));
  const int xoff = moved ? Wrapped(-qRound(-inv.dx()), tw) : 0, yoff = moved ? Wrapped(-qRound(-inv.dy()), th) : 0;
  const int fdx = moved ? 0 : int(inv.m11() * kFixed);
  int fx = moved ? 0 : int((inv.m11() * (R.left() + 0.5) + inv.dx()) * kFixed);
  for (int i = 0; i < R.width(); ++i, fx += fdx) columns[std::size_t(i)] = moved ? (R.left() + i + xoff) % tw : Wrapped(fx >> 16, tw);
  const std::uint32_t turn = notXor ? 0xFFFFFFu : 0, alpha = 0xFF000000u;
  for (int y = R.top(); y <= R.bottom(); ++y) {
    const int row = moved ? (y + yoff) % th : Wrapped(int((inv.m22() * (y + 0.5) + inv.dy()) * kFixed) >> 16, th);
    const auto* from = reinterpret_cast<const std::uint32_t*>(tile.constScanLine(row));
    auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + R.left();
    const int* column = columns.data();
    for (int i = 0, n = R.width(); i < n; ++i) to[i] = ((to[i] ^ from[column[i]] ^ turn) & 0xFFFFFFu) | alpha;
  }
  return true;
}

}  // namespace

void TRecordPlayer::FillRows(const QRect& R, const QBrush& B) {
  if (!FPageShadow) {
    FPainter->fillRect(R, B);
    return;
  }
  if (MixTile(*FPainter, R, B)) return;
  // A pattern stays placed as the painter places it, whatever part of R is filled.
  for (int top = R.top(); top <= R.bottom(); top += kShadowBandRows)
    FPainter->fillRect(QRect(R.left(), top, R.width(), std::min(kShadowBandRows, R.bottom() + 1 - top)), B);
}

void TRecordPlayer::DrawRect(const QRect& R) {
  // The painter fills R, then its one-pixel outline runs round the pixels of R grown by one to
  // the right and down, each pixel once (a drawing on pixels has no transform). Its lines
  // blend a span for each pixel; where they are clipped by the device's edge it draws them its
  // own way, and a pen of a pattern places it its own way: drawn by the painter there.
  const QRect cover = R.adjusted(0, 0, 1, 1);
  const QPen& pen = FPainter->pen();
  const QPaintDevice* device = FPainter->device();
  if (!FPageShadow || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.widthF() > 1 ||
      R.width() < 2 || R.height() < 2 ||
      !QRect(0, 0, device->width(), device->height()).contains(cover)) {
    FPainter->drawRect(R);
    return;
  }
  if (FPainter->brush().style() != Qt::NoBrush) FillRows(R, FPainter->brush());
  const QBrush line = pen.brush();
  FPainter->fillRect(QRect(cover.left(), cover.top(), cover.width(), 1), line);
  FPainter->fillRect(QRect(cover.left(), cover.bottom(), cover.width(), 1), line);
  FillRows(QRect(cover.left(), cover.top() + 1, 1, cover.height() - 2), line);
  FillRows(QRect(cover.right(), cover.top() + 1, 1, cover.height() - 2), line);
}

void TRecordPlayer::FlushRects() {
  if (FRects.empty()) return;
  if (FPageShadow)
    for (const QRect& r : FRects) DrawRect(r);
  else
    FPainter->drawRects(FRects.data(), int(FRects.size()));
  FRects.clear();
}

void TRecordPlayer::SetPenAndBrush() {
  // A hatched pen takes the background in force too: made every time.
  const bool plainPen = S.Pen->BrushStyle != BS_HATCHED;
  if (FPainterPenOf != S.Pen || FPainterPenMapping != FMappingSerial || !plainPen) {
    FPainter->setPen(MakePen(*S.Pen));
    FPainterPenOf = plainPen ? S.Pen : nullptr;
    FPainterPenMapping = FMappingSerial;
  }
  // Hatches and patterns take the background and text colours in force: made every time.
  const bool plain = S.Brush->Style == BS_SOLID || S.Brush->Style == BS_NULL;
  if (FPainterBrushOf != S.Brush || !plain) {
    FPainter->setBrush(MakeBrush(*S.Brush));
    FPainterBrushOf = plain ? S.Brush : nullptr;
  }
}

void TRecordPlayer::RoundRect(const QRectF& Box, QSizeF Corner) {
  QPainterPath logical;
  logical.addRoundedRect(Box.normalized(), std::abs(Corner.width()) / 2, std::abs(Corner.height()) / 2);
  QPainterPath out = OutPath(logical);
  if (FRaster && !FInPath && FAxisAligned) {
    const QRectF r = out.boundingRect();
    out = QTransform::fromTranslate(r.left(), r.top())
              .scale(std::max(0.0, r.width() - 1) / std::max(1.0, r.width()), std::max(0.0, r.height() - 1) / std::max(1.0, r.height()))
              .translate(-r.left(), -r.top())
              .map(out);
  }
  DrawFigure(out, true, true);
}

void TRecordPlayer::Ellipse(const QRectF& Box) {
  if (FAxisAligned && !FInPath) {
    QRectF r = QRectF(Out(Box.topLeft()), Out(Box.bottomRight())).normalized();
    if (FRaster) r.adjust(0, 0, -1, -1);
    // Made in the room kept from figure to figure (Polyline).
    FFigure.clear();
    FFigure.addEllipse(r);
    DrawFigure(FFigure, true, true);
    return;
  }
  QPainterPath logical;
  logical.addEllipse(Box.normalized());
  DrawFigure(OutPath(logical), true, true);
}

QPainterPath TRecordPlayer::ArcPath(const QRectF& Box, QPointF Start, QPointF End, TArc Kind) const {
  // In out pixels: the ellipse's box, and the radials from its centre through the two points.
  QRectF r = QRectF(OutExact(Box.topLeft()), OutExact(Box.bottomRight())).normalized();
  if (FRaster && !FInPath) r.adjust(0, 0, -1, -1);
  const QPointF c = r.center(), s = OutExact(Start), e = OutExact(End);
  const double a = std::max(r.width() / 2, 1e-9), b = std::max(r.height() / 2, 1e-9);
  // The angles of the radials as the painter counts them (counter-clockwise on the page), on
  // the circle the ellipse is stretched from.
  auto angle = [&](QPointF p) { return std::atan2(-(p.y() - c.y()) / b, (p.x() - c.x()) / a) * 180 / std::numbers::pi; };
  const double from = angle(s);
  double sweep = angle(e) - from;
  // The arc runs counter-clockwise on the page unless the direction says otherwise (a mapping
  // that turns y upward turns it over).
  const bool flipped = ToOut.m11() * ToOut.m22() - ToOut.m12() * ToOut.m21() < 0;
  const bool clockwise = S.Clockwise != flipped;
  if (!clockwise) {
    while (sweep <= 0) sweep += 360;
  } else {
    while (sweep >= 0) sweep -= 360;
  }
  QPainterPath p;
  switch (Kind) {
    case TArc::Pie:
      p.moveTo(c);
      p.arcTo(r, from, sweep);
      p.closeSubpath();
      break;
    case TArc::Chord:
      p.arcMoveTo(r, from);
      p.arcTo(r, from, sweep);
      p.closeSubpath();
      break;
    case TArc::To:
      p.moveTo(OutExact(S.Position));
      p.arcTo(r, from, sweep);
      break;
    case TArc::Open:
      p.arcMoveTo(r, from);
      p.arcTo(r, from, sweep);
      break;
  }
  return p;
}

void TRecordPlayer::Arc(const QRectF& Box, QPointF Start, QPointF End, TArc Kind) {
  const QPainterPath out = ArcPath(Box, Start, End, Kind);
  if (Kind == TArc::To) {
    // The current position ends where the arc does.
    S.Position = ToOut.inverted().map(out.currentPosition());
  }
  if (FInPath && (Kind == TArc::To || Kind == TArc::Open) && FPath.elementCount() > 0) {
    FPath.connectPath(out);
    return;
  }
  DrawFigure(out, Kind == TArc::Chord || Kind == TArc::Pie, true);
}

void TRecordPlayer::AngleArc(QPointF Centre, double Radius, double Start, double Sweep) {
  if (!std::isfinite(Start) || !std::isfinite(Sweep)) return;
  Radius = std::abs(Radius);
  const QRectF box(Centre.x() - Radius, Centre.y() - Radius, 2 * Radius, 2 * Radius);
  QPainterPath logical(S.Position);
  logical.arcTo(box, Start, std::clamp(Sweep, -3600.0, 3600.0));
  S.Position = logical.currentPosition();
  const QPainterPath out = OutPath(logical);
  if (FInPath && FPath.elementCount() > 0) {
    FPath.connectPath(out);
    return;
  }
  DrawFigure(out, false, true);
}

void TRecordPlayer::SetMiterLimit(double Limit) {
  S.MiterLimit = std::isfinite(Limit) ? std::clamp(Limit, 1.0, 100.0) : 10.0;
  FPainterPenOf.reset();  // the pen given to the painter joins by the limit it was made with
}

void TRecordPlayer::SetPixel(QPointF P, QRgb Colour) {
  if (!FPainter || FInPath) return;
  const QPointF p = Out(P);
  const QRectF r(p, QSizeF(1, 1));
  if (!Reaches(r) || !DrawsHere(r, true) || !AffordArea(r, 1, true) || !BeginDraw(R2_COPYPEN, r)) return;
  FPainter->fillRect(r, QColor::fromRgb(Opaque(Colour)));
}

// ---------------------------------------------------------------- paths

void TRecordPlayer::BeginPath() {
  FInPath = true;
  FPath = QPainterPath();
}

void TRecordPlayer::EndPath() { FInPath = false; }

void TRecordPlayer::AbortPath() {
  FInPath = false;
  FPath = QPainterPath();
}

void TRecordPlayer::CloseFigure() {
  if (FInPath) FPath.closeSubpath();
}

void TRecordPlayer::FillPath(bool Stroke, bool Fill) {
  if (FInPath) return;  // a path is used once it is ended
  QPainterPath path = std::exchange(FPath, QPainterPath());
  if (path.isEmpty()) return;
  if (Fill) path.closeSubpath();
  DrawFigure(path, Fill, Stroke);
}

void TRecordPlayer::WidenPath() {
  if (FInPath || FPath.isEmpty() || S.Pen->Null()) return;
  const double width = std::clamp(OutWidth(S.Pen->Width), 1.0, kMaxPenWidth);
  QPen pen = MakePen(*S.Pen);
  pen.setWidthF(width);
  // The outline is made whatever the painter draws of it later, all its dashes with it.
  if (!Afford(WidenWork(FPath, pen))) {
    FPath = QPainterPath();
    return;
  }
  QPainterPathStroker stroker(pen);
  stroker.setWidth(width);
  FPath = stroker.createStroke(FPath);
}

void TRecordPlayer::SelectClipPath(int Mode) {
  if (FInPath) return;
  QPainterPath path = std::exchange(FPath, QPainterPath());
  if (!FPainter) return;  // texts are found wherever they are clipped
  // Without a path (or a mode) there is nothing to select: the clip stays as it is.
  if (path.isEmpty() || Mode < U_RGN_MIN || Mode > U_RGN_MAX) return;
  // One polygon of all the figures, filled by the fill mode: the region is made in one pass,
  // and only where the clip can keep it (within the clip for an intersection or a difference).
  if (!Afford(PathPointsWork(path))) return;
  const QRect within = S.Clipped && (Mode == U_RGN_AND || Mode == U_RGN_DIFF) ? S.Clip.boundingRect() : FDeviceBounds;
  const QRegion area = PolygonRegion(path.toFillPolygon(), S.Winding ? Qt::WindingFill : Qt::OddEvenFill, within);
  if (OverBound()) return;
  ClipToRegion(&area, Mode);
}

// ---------------------------------------------------------------- areas

void TRecordPlayer::FillOut(const QRegion& Area, const TPlayBrush& Brush) {
  if (!FPainter || Area.isEmpty()) return;
  const QBrush b = MakeBrush(Brush);
  if (b.style() == Qt::NoBrush || !DrawsHere(QRectF(Area.boundingRect()), true) ||
      !AffordArea(QRectF(Area.boundingRect()), 4.0 * Area.rectCount(), Brush.Style == BS_SOLID) ||
      !BeginDraw(R2_COPYPEN, QRectF(Area.boundingRect())))
    return;
  for (const QRect& r : Area)
    if (Reaches(r)) FPainter->fillRect(r, b);
}

void TRecordPlayer::FillOut(const QPainterPath& Area, const QBrush& Brush) {
  if (!FPainter || Area.isEmpty() || !Reaches(Area.controlPointRect()) || !DrawsHere(Area.controlPointRect(), true) ||
      !Afford(FillWork(Area, &Brush)) || !BeginDraw(R2_COPYPEN, Area.controlPointRect()))
    return;
  FPainter->fillPath(Area, Brush);
}

void TRecordPlayer::FrameOut(const QRegion& Area, const TPlayBrush& Brush, QSize Width) {
  if (!FPainter) return;
  // The band inside the region's edge: the region less itself moved in from each side (each
  // step at most doubles the rectangles).
  const double n = Area.rectCount();
  if (!Afford(RegionWork(5 * n, 8 * n))) return;
  QRegion inner = Area;
  for (QPoint d : {QPoint(Width.width(), 0), QPoint(-Width.width(), 0), QPoint(0, Width.height()), QPoint(0, -Width.height())})
    inner = inner.intersected(Area.translated(d));
  FillOut(Area.subtracted(inner), Brush);
}

void TRecordPlayer::InvertOut(const QRegion& Area) {
  if (!FPainter || Area.isEmpty() || !DrawsHere(QRectF(Area.boundingRect()), false) ||
      !AffordArea(QRectF(Area.boundingRect()), 4.0 * Area.rectCount(), false) || !BeginDraw(-1, QRectF(Area.boundingRect())))
    return;
  FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
  FPainterRop2 = -1;
  for (const QRect& r : Area)
    if (Reaches(r)) FPainter->fillRect(r, Qt::white);
}
