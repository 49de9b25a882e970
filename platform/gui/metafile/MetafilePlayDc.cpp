// The player's device context: the painter taken over and given back, saved states, the
// object table and stock objects, colours through palettes, the mapping from logical
// coordinates to the painter's pixels, and the clip region.
#include "gui/metafile/MetafilePlayDc_p.h"

#include "core/Coord.h"
#include "gui/GdiDC.h"

#include <uemf.h>

#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

namespace {

// SAVEDC records beyond this depth are not kept (each keeps a whole state; a file of nothing
// but SAVEDC records would otherwise hold states many times its size).
constexpr std::size_t kMaxSavedStates = 4096;
// Stock objects the record library does not name.
constexpr std::uint32_t kStockDcBrush = 0x80000012, kStockDcPen = 0x80000013;
// A clip region of more rectangles than this is not made at the picture's own size: each clip
// record costs at most work in proportion to it (thousands of holes cut one by one would cost
// their square). A play, at another size, may make several times as many as its rows (a
// region's rows, rounded, may hold a few more spans than the picture's own).
constexpr int kMaxClipRects = 4096;
constexpr double kPlayClipRoom = 4;
// The object table of a file: EMF and WMF count their handles in 16 bits.
constexpr std::size_t kMaxPlayObjects = 65536;

bool FiniteTransform(const QTransform& T) {
  for (double v : {T.m11(), T.m12(), T.m21(), T.m22(), T.dx(), T.dy()})
    if (!std::isfinite(v)) return false;
  return std::abs(T.determinant()) > 1e-300;
}

double ClampedCoord(double v) { return ClampCoord(v); }

// The stock pens and brushes, as GDI gives them.
constexpr struct {
  std::uint32_t Id;
  int BrushStyle;  // -1: a pen
  QRgb Colour;
  int PenStyle;
} kStock[] = {
    {U_WHITE_BRUSH, BS_SOLID, 0xFFFFFFFF, 0},        {U_LTGRAY_BRUSH, BS_SOLID, 0xFFC0C0C0, 0},
    {U_GRAY_BRUSH, BS_SOLID, 0xFF808080, 0},          {U_DKGRAY_BRUSH, BS_SOLID, 0xFF404040, 0},
    {U_BLACK_BRUSH, BS_SOLID, 0xFF000000, 0},         {U_NULL_BRUSH, BS_NULL, 0xFFFFFFFF, 0},
    {U_WHITE_PEN, -1, 0xFFFFFFFF, PS_SOLID},          {U_BLACK_PEN, -1, 0xFF000000, PS_SOLID},
    {U_NULL_PEN, -1, 0xFF000000, PS_NULL},            {kStockDcBrush, BS_SOLID, 0xFFFFFFFF, 0},
    {kStockDcPen, -1, 0xFF000000, PS_SOLID},
};
constexpr std::size_t kStockCount = std::size(kStock);

// A stock pen, brush or font never changes (a solid or null brush makes no tile): each thread
// makes each one once, however many plays select it however often.
struct TStockObjects {
  std::shared_ptr<const TPlayPen> Pens[kStockCount];
  std::shared_ptr<const TPlayBrush> Brushes[kStockCount];
  // The stock fonts, all the default font (its cell's em, measured when first needed, the
  // same for every play).
  std::shared_ptr<const TPlayFont> Font;
};

TStockObjects& StockObjects() {
  thread_local TStockObjects made = [] {
    TStockObjects o;
    o.Font = std::make_shared<const TPlayFont>();
    for (std::size_t i = 0; i < kStockCount; ++i) {
      const auto& s = kStock[i];
      assert(s.BrushStyle == -1 || s.BrushStyle == BS_SOLID || s.BrushStyle == BS_NULL);
      if (s.BrushStyle >= 0) {
        auto b = std::make_shared<TPlayBrush>();
        b->Style = s.BrushStyle;
        b->Colour = s.Colour;
        o.Brushes[i] = std::move(b);
      } else {
        auto p = std::make_shared<TPlayPen>();
        p->Style = s.PenStyle;
        p->Colour = s.Colour;
        o.Pens[i] = std::move(p);
      }
    }
    return o;
  }();
  return made;
}

// Where a stock pen or brush is among kStock, by its id's number (a stock object's id is its
// number with the high bit set; kStockCount for the fonts, the palette and the rest): a
// picture selects the stock ones for every shape it draws and deletes.
constexpr std::uint32_t kStockBit = 0x80000000u;
constexpr auto kStockAt = [] {
  std::array<std::uint8_t, 32> at{};
  at.fill(std::uint8_t(kStockCount));
  for (std::size_t i = 0; i < kStockCount; ++i) at[kStock[i].Id ^ kStockBit] = std::uint8_t(i);
  return at;
}();
static_assert([] {
  for (const auto& s : kStock)
    if ((s.Id & kStockBit) == 0 || (s.Id ^ kStockBit) >= kStockAt.size()) return false;
  return true;
}());

std::size_t StockIndex(std::uint32_t Id) {
  const std::uint32_t n = Id ^ kStockBit;
  return n < kStockAt.size() ? kStockAt[n] : kStockCount;
}

}  // namespace

TRecordPlayer::TRecordPlayer(const TMetafileRecords& R, QPainter* P, const QRectF& Target, std::vector<TKeptText>* Texts,
                             bool ClipToTarget, const TMetafileRecords::TCut& Cut)
    : Records(R), Layout(R.Layout()), Enhanced(R.Enhanced()), FClipToTarget(ClipToTarget), FPainter(P), FTexts(Texts),
      FToPlay(Cut.Records), FOwnWork(Cut.Work), FPatchArea(Cut.PatchArea) {
  Begin(Target, ClipToTarget);
  StartBounds();
}

TRecordPlayer::TRecordPlayer(const TMetafileRecords& R, double Bound)
    : Records(R), Layout(R.Layout()), Enhanced(R.Enhanced()), FToPlay(R.Layout().Count) {
  // At the picture's own size, on pixels: the device is the picture, and draws nothing.
  const QSize natural = R.NaturalSize();
  FCharging = &TChargeSurface::ThreadSurface();
  FPainter = &FCharging->Painter;
  Begin(QRectF(QPointF(0, 0), QSizeF(natural)), false);
  FBound = Bound;
  FMemoryBound = PlayMemoryBound(R.Data().size());
  StartGuard();
}

void TRecordPlayer::Begin(const QRectF& Target, bool ClipToTarget) {
  FTarget = Target;
  FObjects.resize(std::clamp<std::size_t>(Layout.Handles, 1, kMaxPlayObjects));
  // A device context starts with the black pen and the white brush.
  S.Pen = StockObjects().Pens[StockIndex(U_BLACK_PEN)];
  S.Brush = StockObjects().Brushes[StockIndex(U_WHITE_BRUSH)];
  S.Font = StockObjects().Font;
  if (FCharging) {
    // The charge pass's painter is its own: nothing to save, the device the picture's pixels.
    FDeviceBounds = QRect(QPoint(0, 0), Target.size().toSize());
    FRaster = true;
    HoldToSteps(1);
  } else if (FPainter) {
    // One saved state for the play, its clip to the target included: on paper every restore
    // writes the page's whole state out again.
    FPainter->save();
    const bool clippedBefore = FPainter->hasClipping();
    if (ClipToTarget) {
      // Every drawing sets its own pen and brush: the painter's draw nothing here. On paper the
      // clip writes the state out with it, so they go first and are not written for nothing.
      const QPaintEngine* on = FPainter->paintEngine();
      if (on && on->type() != QPaintEngine::Raster) {
        FPainter->setPen(Qt::NoPen);
        FPainter->setBrush(Qt::NoBrush);
      }
      FPainter->setClipRect(Target, clippedBefore ? Qt::IntersectClip : Qt::ReplaceClip);
      FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    FBase = FPainter->transform();
    // The painter's clip in its device's pixels, before its transform is put aside.
    // A recording (a picture) has no size of its own: the target and as much again round it
    // may be shown.
    const QPaintEngine* engine = FPainter->paintEngine();
    QRect device(0, 0, FPainter->device()->width(), FPainter->device()->height());
    if (device.isEmpty() || (engine && engine->type() == QPaintEngine::Picture)) {
      const QRectF t = FBase.mapRect(Target);
      const double grow = std::max(t.width(), t.height());
      device = t.adjusted(-grow, -grow, grow, grow).toAlignedRect() &
               QRect(QPoint(-MaxCoord, -MaxCoord), QPoint(MaxCoord, MaxCoord));
    }
    // A clip that is the target alone is known without asking the painter for it as a path.
    if (ClipToTarget && !clippedBefore) device &= FBase.mapRect(Target).toAlignedRect();
    else if (FPainter->hasClipping()) device &= FBase.map(FPainter->clipPath()).boundingRect().toAlignedRect();
    FDeviceBounds = device;
    FRaster = engine && engine->type() == QPaintEngine::Raster;
    // Points go to the device's whole units, as a GDI device's do: on pixels, and on paper whose
    // units are a printer's (300 an inch or finer), where the step is below what paper shows
    // and the page's numbers are written whole instead of with nine figures each. On a PDF of
    // coarser units (a writer at a screen's resolution) they go to sixteenths of a unit, still
    // finer than a printer's dots, written with four figures after the point at most instead of
    // six: the coordinates are most of a page's bytes. Recordings of any kind, replayed at any
    // size, keep the exact points.
    const QPaintDevice* onto = FPainter->device();
    if (FRaster) HoldToSteps(1);
    else if (engine && engine->type() == QPaintEngine::Pdf && onto)
      HoldToSteps(onto->logicalDpiX() >= kPrinterUnitsPerInch && onto->logicalDpiY() >= kPrinterUnitsPerInch ? 1 : 16);
    // The player draws in the device's pixels (a world transform already none is not set again:
    // on paper each setting writes the state out).
    if (!FPainter->worldMatrixEnabled() || !FBase.isIdentity()) FPainter->setTransform(QTransform());
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    // Bitmaps keep their pixels: unsmoothed, and on paper written without lossy compression.
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    FPainter->setRenderHint(QPainter::LosslessImageRendering, true);
    FPainter->setBackgroundMode(Qt::TransparentMode);
    FPainter->setOpacity(FPainter->opacity());
  } else {
    FDeviceBounds = QRect(QPoint(-MaxCoord, -MaxCoord), QPoint(MaxCoord, MaxCoord));
  }
  // The frame onto the target: an EMF's frame in its reference device's pixels, a WMF's window
  // onto the viewport (the target itself, as an application playing it sets it).
  const QRectF frame = Layout.Frame;
  // A right-to-left layout mirrors about the middle of the frame (an EMF's) or of the target
  // (a WMF's window onto it).
  if (Enhanced) {
    FFrameToOut = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                  QTransform::fromScale(Target.width() / frame.width(), Target.height() / frame.height()) *
                  QTransform::fromTranslate(Target.left(), Target.top()) * FBase;
    DeviceToOut = FFrameToOut;
    FMirror = QTransform(-1, 0, 0, 1, frame.left() + frame.right(), 0);
  } else {
    FMirror = QTransform(-1, 0, 0, 1, Target.left() + Target.right(), 0);
    DeviceToOut = FBase;
    S.MapMode = MM_ANISOTROPIC;
    S.WinOrg = frame.topLeft();
    S.WinExt = frame.size();
    S.VpOrg = Target.topLeft();
    S.VpExt = Target.size();
  }
  MappingChanged();
  UpdateReach();
  // How much larger (or smaller) than the picture at its own size (96 dpi) the painter's
  // pixels draw it.
  const QSize natural = Records.NaturalSize();
  const double out = std::abs(FBase.determinant()) * Target.width() * Target.height();
  const double zoom = std::sqrt(out / (double(natural.width()) * natural.height()));
  if (natural.width() > 0 && natural.height() > 0 && zoom > 0 && std::isfinite(zoom)) FZoom = zoom;
}

void TRecordPlayer::HoldToSteps(int Steps) {
  // Held multiplies by a step's length for dividing by the steps: the same number only where
  // that length is exact.
  assert(Steps > 0 && (Steps & (Steps - 1)) == 0);
  FUnitSteps = Steps;
  FUnitStep = 1.0 / Steps;
}

TRecordPlayer::~TRecordPlayer() {
  // The thread's pass surface serves the next pass as it is.
  assert(!FCharging || FCharging->Untouched());
  if (!FPainter || FCharging) return;
  if (FClipLevel) FPainter->restore();
  FPainter->restore();
}

// ---------------------------------------------------------------- saved states

void TRecordPlayer::SaveDc() {
  if (FSaved.size() < kMaxSavedStates) FSaved.push_back(S);
}

void TRecordPlayer::RestoreDc(int Which) {
  std::size_t keep;
  if (Which < 0) {
    const std::size_t back = std::size_t(-std::int64_t(Which));
    if (back > FSaved.size()) return;
    keep = FSaved.size() - back;
  } else {
    if (Which == 0 || std::size_t(Which) > FSaved.size()) return;
    keep = std::size_t(Which) - 1;
  }
  const bool clipWas = S.Clipped;
  const QRegion clip = S.Clip;
  S = std::move(FSaved[keep]);
  FSaved.resize(keep);
  MappingChanged();
  if (S.Clipped != clipWas || (S.Clipped && S.Clip != clip)) {
    UpdateReach();
    ClipChanged();
  }
}

// ---------------------------------------------------------------- objects

void TRecordPlayer::Keep(std::size_t Index, TPlayObject Object) {
  if (Index < FObjects.size()) FObjects[Index] = std::move(Object);
}

void TRecordPlayer::KeepFirstFree(TPlayObject Object) {
  // The slots before FFirstFree are taken: a file making objects by the million looks at each
  // slot about once.
  for (; FFirstFree < FObjects.size(); ++FFirstFree)
    if (std::holds_alternative<std::monostate>(FObjects[FFirstFree])) {
      FObjects[FFirstFree++] = std::move(Object);
      return;
    }
}

void TRecordPlayer::Forget(std::size_t Index) {
  if (Index >= FObjects.size()) return;
  FObjects[Index] = std::monostate();
  FFirstFree = std::min(FFirstFree, Index);
}

const TPlayObject* TRecordPlayer::Object(std::size_t Index) const {
  return Index < FObjects.size() ? &FObjects[Index] : nullptr;
}

void TRecordPlayer::Select(std::size_t Index) {
  const TPlayObject* o = Object(Index);
  if (!o) return;
  if (auto* pen = std::get_if<std::shared_ptr<const TPlayPen>>(o)) S.Pen = *pen;
  else if (auto* brush = std::get_if<std::shared_ptr<const TPlayBrush>>(o)) S.Brush = *brush;
  else if (auto* font = std::get_if<std::shared_ptr<const TPlayFont>>(o)) S.Font = *font;
  else if (auto* palette = std::get_if<std::shared_ptr<const TPlayPalette>>(o)) S.Palette = *palette;
  else if (auto* region = std::get_if<std::shared_ptr<const TPlayRegion>>(o)) {
    // A region selected is the clip region.
    if (!FPainter) return;  // texts are found wherever they are clipped
    const QRegion out = RegionOut((*region)->Area);
    ClipToRegion(&out, U_RGN_COPY);
  }
}

void TRecordPlayer::SelectStock(std::uint32_t Stock) {
  if (const std::size_t i = StockIndex(Stock); i < kStockCount) {
    const TStockObjects& made = StockObjects();
    if (made.Brushes[i]) S.Brush = made.Brushes[i];
    else S.Pen = made.Pens[i];
    return;
  }
  // The stock fonts are the default font; the default palette has no entries of its own.
  if (Stock >= U_OEM_FIXED_FONT && Stock <= U_DEFAULT_GUI_FONT && Stock != U_DEFAULT_PALETTE)
    S.Font = StockObjects().Font;
  else if (Stock == U_DEFAULT_PALETTE)
    S.Palette.reset();
}

QRgb TRecordPlayer::Colour(std::uint32_t ColorRef) const {
  if ((ColorRef >> 24) == 1) {
    const std::size_t index = ColorRef & 0xFFFF;
    if (S.Palette && index < S.Palette->Entries.size()) return S.Palette->Entries[index];
    return 0xFF000000;
  }
  return 0xFF000000u | ((ColorRef & 0xFF) << 16) | (ColorRef & 0xFF00) | ((ColorRef >> 16) & 0xFF);
}

// ---------------------------------------------------------------- mapping

void TRecordPlayer::MappingChanged() {
  double sx = 1, sy = 1;
  // A WMF's window always maps onto its viewport, the target.
  const int mode = Enhanced ? S.MapMode : (S.MapMode == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC);
  if (const int perInch = MapModeUnitsPerInch(mode)) {
    // The fixed modes count y upward.
    sx = 25.4 / perInch * Layout.PixelsPerMmX;
    sy = -25.4 / perInch * Layout.PixelsPerMmY;
  } else if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
    sx = S.VpExt.width() / S.WinExt.width();
    sy = S.VpExt.height() / S.WinExt.height();
    if (mode == MM_ISOTROPIC) {
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
  }
  const QTransform page = QTransform::fromTranslate(-S.WinOrg.x(), -S.WinOrg.y()) * QTransform::fromScale(sx, sy) *
                          QTransform::fromTranslate(S.VpOrg.x(), S.VpOrg.y());
  const QTransform upright = S.World * page * DeviceToOut;
  const QTransform all = S.Layout & U_LAYOUT_RTL ? S.World * page * FMirror * DeviceToOut : upright;
  if (FiniteTransform(all) && FiniteTransform(upright)) {
    ToOut = all;
    GlyphsToOut = upright;
  }
  // Asserted here, where it is set, rather than after every record.
  assert(FiniteTransform(ToOut));
  FAxisAligned = ToOut.type() <= QTransform::TxScale;
  ++FMappingSerial;
}

void TRecordPlayer::SetMapMode(int Mode) {
  if (Mode < MM_TEXT || Mode > MM_ANISOTROPIC) return;
  S.MapMode = Mode;
  MappingChanged();
}

void TRecordPlayer::SetWindowOrg(QPointF P) {
  S.WinOrg = P;
  MappingChanged();
}

void TRecordPlayer::SetWindowExt(QSizeF E) {
  // Extents count in the two scaling modes only, and never as 0.
  if (E.width() == 0 || E.height() == 0) return;
  if (S.MapMode != MM_ISOTROPIC && S.MapMode != MM_ANISOTROPIC && Enhanced) return;
  S.WinExt = E;
  MappingChanged();
}

void TRecordPlayer::SetViewportOrg(QPointF P) {
  // A WMF's viewport is the target the player maps it onto.
  if (!Enhanced) return;
  S.VpOrg = P;
  MappingChanged();
}

void TRecordPlayer::SetViewportExt(QSizeF E) {
  if (!Enhanced || E.width() == 0 || E.height() == 0) return;
  if (S.MapMode != MM_ISOTROPIC && S.MapMode != MM_ANISOTROPIC) return;
  S.VpExt = E;
  MappingChanged();
}

void TRecordPlayer::ScaleWindowExt(double XNum, double XDenom, double YNum, double YDenom) {
  if (XDenom == 0 || YDenom == 0) return;
  SetWindowExt(QSizeF(S.WinExt.width() * XNum / XDenom, S.WinExt.height() * YNum / YDenom));
}

void TRecordPlayer::ScaleViewportExt(double XNum, double XDenom, double YNum, double YDenom) {
  if (XDenom == 0 || YDenom == 0) return;
  SetViewportExt(QSizeF(S.VpExt.width() * XNum / XDenom, S.VpExt.height() * YNum / YDenom));
}

void TRecordPlayer::SetWorldTransform(const QTransform& T) {
  if (!FiniteTransform(T)) return;
  S.World = T;
  MappingChanged();
}

void TRecordPlayer::ModifyWorldTransform(const QTransform& T, int Mode) {
  switch (Mode) {
    case U_MWT_IDENTITY: S.World = QTransform(); break;
    case U_MWT_LEFTMULTIPLY:
      if (!FiniteTransform(T * S.World)) return;
      S.World = T * S.World;
      break;
    case U_MWT_RIGHTMULTIPLY:
      if (!FiniteTransform(S.World * T)) return;
      S.World = S.World * T;
      break;
    case 4:  // MWT_SET
      if (!FiniteTransform(T)) return;
      S.World = T;
      break;
    default: return;
  }
  MappingChanged();
}

void TRecordPlayer::SetLayout(std::uint32_t Flags) {
  S.Layout = Flags & (U_LAYOUT_RTL | U_LAYOUT_BITMAPORIENTATIONPRESERVED);
  MappingChanged();
}

double TRecordPlayer::OutWidth(double Logical) const {
  const QPointF a = ToOut.map(QPointF(0, 0)), b = ToOut.map(QPointF(Logical, 0));
  return ClampedCoord(std::hypot(b.x() - a.x(), b.y() - a.y()));
}

// ---------------------------------------------------------------- clipping

QRegion TRecordPlayer::RegionOut(const QRegion& Logical) {
  if (!FPainter) return QRegion();
  std::vector<QRect> rects;
  rects.reserve(std::size_t(Logical.rectCount()));
  for (const QRect& r : Logical) {
    QPolygonF corners;
    for (QPointF c : {QPointF(r.left(), r.top()), QPointF(r.right() + 1, r.top()), QPointF(r.right() + 1, r.bottom() + 1),
                      QPointF(r.left(), r.bottom() + 1)})
      corners << Out(c);
    // Turned by a world transform, the rectangle's box.
    rects.push_back(corners.boundingRect().toRect());
  }
  return JoinRegion(rects);
}

QRegion TRecordPlayer::JoinRegion(const std::vector<QRect>& Rects) {
  if (!FPainter) return QRegion();
  // Joined pairwise: each level walks what the last made.
  const double n = double(Rects.size()), most = UnionRects(Rects);
  if (!Afford(RegionWork((n + most) * std::log2(n + 2), most))) return QRegion();
  return JoinRects(Rects);
}

double UnionRects(const std::vector<QRect>& Rects) {
  // Down the rows: between two rows where a rectangle starts or ends, the union has at most a
  // rectangle for each rectangle across them.
  // The row past a rectangle's bottom counted wide: a rectangle may end on the last row an int holds.
  std::vector<std::pair<std::int64_t, int>> edges;
  edges.reserve(2 * Rects.size());
  for (const QRect& r : Rects)
    if (!r.isEmpty()) {
      edges.emplace_back(r.top(), 1);
      edges.emplace_back(std::int64_t(r.bottom()) + 1, -1);
    }
  std::sort(edges.begin(), edges.end());
  double most = 0, across = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    across += edges[i].second;
    if (i + 1 < edges.size() && edges[i + 1].first != edges[i].first) most += across;
  }
  return most;
}

namespace {

// A region's bands: rows [Top, End) and the rectangles across them (a region keeps its
// rectangles by rows, those of a band side by side).
struct TBand {
  std::int64_t Top, End;
  int Spans;
};

std::vector<TBand> BandsOf(const QRegion& R) {
  std::vector<TBand> bands;
  for (const QRect& r : R) {
    if (!bands.empty() && bands.back().Top == r.top()) ++bands.back().Spans;
    else bands.push_back({r.top(), std::int64_t(r.bottom()) + 1, 1});
  }
  return bands;
}

}  // namespace

double RegionOpRects(const QRegion& A, const QRegion& B, int Mode) {
  if (Mode == U_RGN_COPY) return B.rectCount();
  // Down the rows where either region's bands start or end: each stretch between two such rows
  // is at most a band of the result, its spans at most those of both there (an intersection's
  // one fewer; a difference has none where the first has none).
  const std::vector<TBand> a = BandsOf(A), b = BandsOf(B);
  std::size_t i = 0, j = 0;
  double most = 0;
  constexpr std::int64_t none = std::int64_t(INT_MAX) + 1;  // past every row
  std::int64_t y = std::min(a.empty() ? none : a[0].Top, b.empty() ? none : b[0].Top);
  while (i < a.size() || j < b.size()) {
    while (i < a.size() && a[i].End <= y) ++i;
    while (j < b.size() && b[j].End <= y) ++j;
    if (i == a.size() && j == b.size()) break;
    const bool inA = i < a.size() && a[i].Top <= y, inB = j < b.size() && b[j].Top <= y;
    const double sa = inA ? a[i].Spans : 0, sb = inB ? b[j].Spans : 0;
    switch (Mode) {
      case U_RGN_AND: most += sa > 0 && sb > 0 ? sa + sb - 1 : 0; break;
      case U_RGN_DIFF: most += sa > 0 ? sa + sb : 0; break;
      default: most += sa + sb; break;
    }
    // The next row where something starts or ends.
    std::int64_t next = none;
    if (i < a.size()) next = std::min(next, inA ? a[i].End : a[i].Top);
    if (j < b.size()) next = std::min(next, inB ? b[j].End : b[j].Top);
    y = next;
  }
  return most;
}


QRegion TRecordPlayer::PolygonRegion(const QPolygonF& Out, Qt::FillRule Rule, const QRect& Within) {
  // Made within the device only, row by row: a polygon light-years high crosses the device's
  // rows, no more, and the rectangles stop at what a clip may hold.
  const QRect within = Within & FDeviceBounds;
  const TScanWork scan = PolygonScanWork(Out, within);
  const double most = MaxClipRects();
  if (!Afford(ScanWork(scan, std::min(scan.Crossings / 2, most)))) return QRegion();
  std::vector<QRect> rects;
  if (!PolygonRects(Out, Rule, within, std::size_t(most), rects)) {
    Refuse();
    return QRegion();
  }
  QRegion area;
  area.setRects(rects.data(), int(rects.size()));
  return area;
}

double TRecordPlayer::MaxClipRects() const {
  // A play draws a region of as many more rows as it has pixels along a side for each of the
  // picture's, made from the records the charge pass found within kMaxClipRects.
  return FCharging ? kMaxClipRects : kMaxClipRects * std::max(1.0, FZoom) * kPlayClipRoom;
}

void TRecordPlayer::ClipToRect(const QRectF& Logical, bool Exclude) {
  if (!FPainter) return;  // texts are found wherever they are clipped
  QPolygonF corners;
  for (QPointF c : {Logical.topLeft(), Logical.topRight(), Logical.bottomRight(), Logical.bottomLeft()}) corners << Out(c);
  // Right and bottom edges are outside the rectangle: the pixels from left to right - 1. Turned,
  // it is made row by row, within the clip it cuts.
  const QRegion r = FAxisAligned ? QRegion(corners.boundingRect().toRect().normalized())
                                 : PolygonRegion(corners, Qt::OddEvenFill, S.Clipped ? S.Clip.boundingRect() : FDeviceBounds);
  if (OverBound()) return;
  ClipToRegion(&r, Exclude ? U_RGN_DIFF : U_RGN_AND);
}

void TRecordPlayer::SetClip(const QRegion& Clip) {
  if (Clip.rectCount() > MaxClipRects()) {
    Refuse();
    return;
  }
  S.Clip = Clip;
  S.Clipped = true;
  UpdateReach();
  ClipChanged();
}

bool TRecordPlayer::RegionOp(const QRegion& A, const QRegion& B, int Mode, QRegion& Made) {
  // Made only when the rectangles it may hold are within what a clip may, and within the bound.
  const double most = RegionOpRects(A, B, Mode);
  if (most > MaxClipRects()) {
    Refuse();
    return false;
  }
  // A copy shares the region's rectangles: nothing walked, nothing made.
  if (!Afford(Mode == U_RGN_COPY ? TWork{} : RegionWork(A.rectCount() + B.rectCount(), most))) return false;
  switch (Mode) {
    case U_RGN_AND: Made = A.intersected(B); break;
    case U_RGN_OR: Made = A.united(B); break;
    case U_RGN_XOR: Made = A.xored(B); break;
    case U_RGN_DIFF: Made = A.subtracted(B); break;
    default: Made = B; break;
  }
  return true;
}

void TRecordPlayer::ClipToRegion(const QRegion* Area, int Mode) {
  if (!FPainter) return;  // texts are found wherever they are clipped
  if (!Area) {
    if (Mode != U_RGN_COPY) return;
    if (S.MetaClipped) {
      SetClip(S.Meta);  // no clip within the meta region
      return;
    }
    S.Clipped = false;
    S.Clip = QRegion();
    UpdateReach();
    ClipChanged();
    return;
  }
  if (Mode < U_RGN_MIN || Mode > U_RGN_MAX) return;
  // The clip so far lies within the meta region: what an operation adds to it is cut to it.
  QRegion area = *Area;
  if (S.MetaClipped && !RegionOp(*Area, S.Meta, U_RGN_AND, area)) return;
  const QRegion before = S.Clipped ? S.Clip : QRegion(FDeviceBounds);
  QRegion clip;
  if (RegionOp(before, area, Mode, clip)) SetClip(clip);
}

void TRecordPlayer::SetMetaRegion() {
  // The clip (within the old meta region) is the new meta region; within it the clip is none,
  // which clips to the same pixels.
  S.MetaClipped = S.Clipped;
  S.Meta = S.Clip;
  CheckClip();
}

void TRecordPlayer::OffsetClip(QPointF Logical) {
  if (!FPainter) return;  // texts are found wherever they are clipped
  if (!S.Clipped) return;
  const QPointF d = Out(Logical) - Out(QPointF(0, 0));
  // Moved, the region is made anew.
  if (!Afford(MovedRegionWork(S.Clip.rectCount()))) return;
  QRegion moved = S.Clip.translated(int(std::lround(ClampedCoord(d.x()))), int(std::lround(ClampedCoord(d.y()))));
  // The meta region stays where it is.
  if (S.MetaClipped && !RegionOp(QRegion(moved), S.Meta, U_RGN_AND, moved)) return;
  S.Clip = moved;
  UpdateReach();
  ClipChanged();
}

void TRecordPlayer::UpdateReach() {
  FReach = S.Clipped ? S.Clip.boundingRect() & FDeviceBounds : FDeviceBounds;
}

bool TRecordPlayer::Reaches(const QRectF& R) const {
  if (FTexts && !FPainter) return true;
  const QRectF r = R.normalized().adjusted(-1, -1, 1, 1);
  return r.intersects(QRectF(FReach));
}

void TRecordPlayer::ClipChanged() {
  CheckClip();
  FClipStale = true;
  // The rows of the region a drawing crosses, its spans in each, are charged to the drawing.
  FClipSpans = FClipSpanRows = 0;
  if (S.Clipped && S.Clip.rectCount() > 1) {
    for (const QRect& r : S.Clip) FClipSpanRows += r.height();
    FClipSpans = FClipSpanRows / std::max(1, S.Clip.boundingRect().height());
  }
}

bool TRecordPlayer::BeginDraw(int Rop2, const QRectF& Box) {
  // Every drawing reaches the painter through here, its work charged first: a drawing that was
  // not would be drawn past every bound.
  assert(FCharged && "a drawing reached the painter without its work charged");
  FCharged = false;
  // The runs before it go first (they draw through here too, each ended first): rectangles
  // mixed by XOR, then patches (whose pixels were found with those rectangles drawn).
  if (!FXorRun.Areas.empty()) DrawXorRun();
  if (FPatchRun) DrawPatchRun();
  NoteDrawn(Box);
  if (FOverBound || FAbandoned || !SyncClip(Box) || FCharging) return false;
  if (Rop2 < 0 || FPainterRop2 == Rop2) return true;
  FPainterRop2 = Rop2;
  // Mix modes combine bits on pixels only; paper takes the pen as it is.
  FPainter->setCompositionMode(FRaster ? Rop2Composition(Rop2) : QPainter::CompositionMode_SourceOver);
  return true;
}

namespace {

// On pixels the painter keeps a clip of several rectangles as the spans of each of its rows.
// Given as a region, it first makes room for every one of the region's rectangles in every one
// of its rows (a region of slanted bars at a large size would take gigabytes); given as the
// outline of its rectangles, for the spans the rows have. The room of a span, a row's.
constexpr double kClipSpanRoom = 12, kClipRowRoom = 16;
// A region given to the painter as it is, while the room it makes (its spans written, the rest
// only reserved) stays within this.
constexpr double kRegionClipRoom = 64 << 20;
// On paper, a clip of more rectangles than this goes as the part a drawing can reach.
constexpr int kFewClipRects = 16;

double RegionClipRoom(const QRegion& Clip, int DeviceRows) {
  return double(Clip.boundingRect().height()) * Clip.rectCount() * kClipSpanRoom + DeviceRows * kClipRowRoom;
}

}  // namespace

double TRecordPlayer::ClipRoom() const {
  if (!FRaster || FClipSpans == 0) return 0;
  // As many spans as the region has rectangles in each row (made room for by doubling, when
  // it goes as its outline), and a row's room for each of the device's rows.
  return 2 * FClipSpanRows * kClipSpanRoom + (FDeviceBounds.bottom() + 1.0) * kClipRowRoom;
}

bool TRecordPlayer::SyncClip(const QRectF& Box) {
  // On paper a clip is written whole each time it is set: a clip of many rectangles goes as the
  // part of it the drawing can reach (a picture that moves such a clip before each of its dots
  // writes a few rectangles for each, not thousands).
  const bool narrowed = !FRaster && S.Clipped && S.Clip.rectCount() > kFewClipRects &&
                        !Box.toAlignedRect().contains(S.Clip.boundingRect());
  if (!FClipStale && !narrowed) return true;
  // Rectangles beyond the device (on paper, beyond what the drawing can reach) clip nothing
  // there: given, they would only take room.
  QRegion clip = S.Clip;
  QRect within = FDeviceBounds;
  if (narrowed) within &= Box.toAlignedRect().adjusted(-1, -1, 1, 1);
  if (S.Clipped && !within.contains(S.Clip.boundingRect())) {
    if (!Afford(RegionWork(S.Clip.rectCount(), S.Clip.rectCount()))) return false;
    clip = S.Clip.intersected(within);
  }
  FClipStale = false;
  if (S.Clipped == FPainterClipped && (!S.Clipped || clip == FPainterClip)) return true;
  // Charged as the drawing of its rectangles; the clip the painter had is let go first.
  FHeld -= FClipHeld;
  FClipHeld = 0;
  const TWork work = S.Clipped ? ClipWork(clip) : TWork();
  if (!Afford(work)) {
    FClipStale = true;
    return false;
  }
  FPainterClipped = S.Clipped;
  FPainterClip = clip;
  FClipHeld = work.Bytes;
  FHeld += FClipHeld;
  if (FCharging) return true;  // the charge pass draws nothing, but charges as a play would
  // Back to the state the clip is set on: pen, brush and mix mode go with it.
  FPainterPenOf.reset();
  FPainterBrushOf.reset();
  FPainterRop2 = -1;
  // The state the records' clip is set on, again and again: saved when a clip is first set (a
  // restore writes a PDF page's whole state out, so a picture without one saves none).
  if (FClipLevel) FPainter->restore();
  FPainter->save();
  FClipLevel = true;
  if (!S.Clipped) return true;
  if (FRaster && clip.rectCount() > 1 && RegionClipRoom(clip, FDeviceBounds.bottom() + 1) > kRegionClipRoom) {
    QPainterPath outline;
    outline.addRegion(clip);
    FPainter->setClipPath(outline, Qt::IntersectClip);
  } else {
    FPainter->setClipRegion(clip, Qt::IntersectClip);
  }
  return true;
}

void TRecordPlayer::CheckClip() const {
  // Asserted where the regions change (the clip and the meta region, and a restore that brings
  // back another clip), not after every record: a record that sets neither leaves them as they
  // were. Out of force they are empty.
  assert(S.Clipped ? S.Clip.rectCount() <= MaxClipRects() : S.Clip.isEmpty());
  assert(S.MetaClipped ? S.Meta.rectCount() <= MaxClipRects() && S.Clipped : S.Meta.isEmpty());
}

void TRecordPlayer::CheckDc() const {
  assert(S.Pen && S.Brush && S.Font);
  assert(S.Rop2 >= R2_BLACK && S.Rop2 <= R2_WHITE);
  assert(FSaved.size() <= kMaxSavedStates);
  assert(!FObjects.empty() && FObjects.size() <= kMaxPlayObjects);
  assert(FFirstFree <= FObjects.size());
  assert(FFirstFree == 0 || !std::holds_alternative<std::monostate>(FObjects[FFirstFree - 1]));
  assert(FReach.isEmpty() || (FReach.left() >= FDeviceBounds.left() && FReach.right() <= FDeviceBounds.right() &&
                              FReach.top() >= FDeviceBounds.top() && FReach.bottom() <= FDeviceBounds.bottom()));
  assert(FHeld <= FMemoryBound + 1);
  assert(std::abs(S.BreakRest) <= std::abs(S.BreakExtra) && (S.BreakCount == 0 || std::abs(S.BreakRest) < S.BreakCount));
}
