// Rectangles mixed by XOR over the paper, on paper as even-odd vectors (MetafilePlayDc_p.h).
#include "gui/metafile/MetafilePlayDc_p.h"

#include <algorithm>
#include <bit>

namespace {

// The most colours a run turns pixels by, the most of them no XOR of the others makes (the sets
// of those are drawn one by one: 2^n - 1 of them), and the most boxes noted: past any,
// rectangles are patches as before.
constexpr std::size_t kMostXorColours = 8, kMostXorBasis = 3, kMostDrawnBoxes = 4096;
// A rectangle's part of the run, written with each set of the colours it is in (at most 2^(n-1)
// times): its fill's and its outline's elements charged that often.
constexpr double kXorRectElements = 15 * (1 << (kMostXorBasis - 1));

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

// Colours as sums (XORs) of a basis: the basis (each a colour's bits left when the basis before
// it is taken out), and for each colour the basis vectors it is the XOR of (bits).
struct TXorBasis {
  std::vector<QRgb> Vectors;
  std::vector<unsigned> Of;
};
TXorBasis XorBasis(const std::vector<QRgb>& Colours) {
  TXorBasis b;
  std::vector<QRgb> pivots;  // each vector's highest bit
  for (QRgb c : Colours) {
    unsigned of = 0;
    for (std::size_t j = 0; j < b.Vectors.size(); ++j)
      if (c & pivots[j]) {
        c ^= b.Vectors[j];
        of |= 1u << j;
      }
    if (c != 0) {
      of |= 1u << b.Vectors.size();
      b.Vectors.push_back(c);
      pivots.push_back(QRgb(1) << (31 - std::countl_zero(c)));
    }
    b.Of.push_back(of);
  }
  return b;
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
  // Over the paper alone.
  const QRectF reach = R.adjusted(-1, -1, 1, 1);
  for (const QRectF& b : FDrawnBoxes)
    if (b.intersects(reach)) return false;
  // The pixels GDI gives the pen and the fill: the outline one pixel wide along the
  // rectangle's inner edge, the fill within it (without a pen, a pixel short of the right and
  // bottom edges).
  const QRectF inside = pen.Null() ? R.adjusted(0, 0, -1, -1) : R.adjusted(1, 1, -1, -1);
  std::vector<std::pair<QRgb, QRectF>> areas;
  if (fill != 0 && inside.isValid()) areas.push_back({fill, inside});
  if (outline != 0) {
    areas.push_back({outline, R});
    if (inside.isValid()) areas.push_back({outline, inside});  // the ring: the even-odd rule takes it out again
  }
  std::vector<QRgb> colours;
  for (const auto& C : FXorRun.Colours) colours.push_back(C.first);
  for (const auto& [colour, area] : areas)
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  if (colours.size() > kMostXorColours || XorBasis(colours).Vectors.size() > kMostXorBasis) return false;
  if (!Afford(PaperWork(kXorRectElements, 0))) return true;
  FCharged = false;  // drawn when the run ends, through BeginDraw then
  for (const auto& [colour, area] : areas) {
    auto it = std::find_if(FXorRun.Colours.begin(), FXorRun.Colours.end(), [&](const auto& C) { return C.first == colour; });
    if (it == FXorRun.Colours.end()) {
      FXorRun.Colours.push_back({colour, QPainterPath()});
      it = FXorRun.Colours.end() - 1;
      it->second.setFillRule(Qt::OddEvenFill);
    }
    it->second.addRect(area);
  }
  FXorRun.Box |= reach;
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

void TRecordPlayer::DrawXorRun() {
  if (FXorRun.Colours.empty()) return;
  const TXorRun run = std::exchange(FXorRun, TXorRun());
  // Drawn as the paper was when its rectangles were: without a clip; charged as they joined it,
  // drawn too when a record after the run stopped the play.
  const bool clipped = std::exchange(S.Clipped, false);
  QRegion clip = std::exchange(S.Clip, QRegion());
  ClipChanged();
  const bool over = std::exchange(FOverBound, false);
  FCharged = true;
  if (BeginDraw(R2_COPYPEN, run.Box)) {
    // A pixel turned by colours is turned by the XOR of them: by the basis vectors that XOR is
    // made of, each a path of the areas of the colours made with it (even-odd: areas turned by
    // it twice cancel, as the turns do).
    std::vector<QRgb> colours;
    for (const auto& c : run.Colours) colours.push_back(c.first);
    const TXorBasis basis = XorBasis(colours);
    std::vector<QPainterPath> paths(basis.Vectors.size());
    for (QPainterPath& p : paths) p.setFillRule(Qt::OddEvenFill);
    for (std::size_t i = 0; i < colours.size(); ++i)
      for (std::size_t j = 0; j < paths.size(); ++j)
        if (basis.Of[i] >> j & 1u) paths[j].addPath(run.Colours[i].second);
    const unsigned n = unsigned(paths.size()), sets = 1u << n;
    for (unsigned size = 1; size <= n; ++size)
      for (unsigned set = 1; set < sets; ++set) {
        if (unsigned(std::popcount(set)) != size) continue;
        QRgb turn = 0;
        QRectF box = run.Box;
        for (unsigned j = 0; j < n; ++j)
          if (set >> j & 1u) {
            turn ^= basis.Vectors[j];
            box &= paths[j].controlPointRect();
          }
        if (box.isEmpty()) continue;
        FPainter->save();
        for (unsigned j = 0; j < n; ++j)
          if (set >> j & 1u) FPainter->setClipPath(paths[j], Qt::IntersectClip);
        FPainter->fillRect(box, QColor::fromRgb(~turn & kRgb));
        FPainter->restore();
      }
    FPainterPenOf.reset();
    FPainterBrushOf.reset();
  }
  FOverBound = FOverBound || over;
  S.Clipped = clipped;
  S.Clip = std::move(clip);
  ClipChanged();
}
