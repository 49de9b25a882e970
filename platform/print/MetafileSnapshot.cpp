#include "print/MetafileSnapshot.h"

#include "gui/RasterImage_p.h"
#include "print/Metafile_p.h"

#include <cassert>
#include <vector>

using namespace meta;

namespace {

// Copies of the painter's values that share no data with the originals. Fonts, paths and
// texture brushes keep caches they fill in when drawn (a font's engines, a path's converted
// form, a texture's image): two threads drawing with the same one would fill them at once.
QFont ApartFont(const QFont& Font) {
  QFont apart = Font;
  const uint resolved = apart.resolveMask();
  // Any change parts the copy from the original; the value then goes back.
  apart.setKerning(!Font.kerning());
  apart.setKerning(Font.kerning());
  apart.setResolveMask(resolved);
  return apart;
}

QPainterPath ApartPath(const QPainterPath& Path) {
  QPainterPath apart;
  apart.setFillRule(Path.fillRule());
  apart.addPath(Path);
  return apart;
}

QBrush ApartBrush(const QBrush& Brush) {
  if (Brush.style() != Qt::TexturePattern) return Brush;
  QBrush apart(Brush.textureImage().copy());
  apart.setColor(Brush.color());
  apart.setTransform(Brush.transform());
  return apart;
}

QPen ApartPen(const QPen& Pen) {
  if (Pen.brush().style() != Qt::TexturePattern) return Pen;
  QPen apart = Pen;
  apart.setBrush(ApartBrush(Pen.brush()));
  return apart;
}

// Each record as the snapshot keeps it; the fonts of a page are few, so each is parted once.
struct TApart {
  std::vector<std::pair<QFont, QFont>> Fonts;
  bool KeepsDrawings = false;

  const QFont& Font(const QFont& F) {
    for (const auto& [original, apart] : Fonts)
      if (original == F && original.resolveMask() == F.resolveMask()) return apart;
    Fonts.emplace_back(F, ApartFont(F));
    return Fonts.back().second;
  }

  TRecord operator()(const RPen& r) { return RPen{ApartPen(r.Pen)}; }
  TRecord operator()(const RBrush& r) { return RBrush{ApartBrush(r.Brush)}; }
  TRecord operator()(const RBackground& r) { return RBackground{ApartBrush(r.Brush), r.Mode}; }
  TRecord operator()(const RClip& r) {
    return RClip{r.Path ? std::make_shared<const QPainterPath>(ApartPath(*r.Path)) : nullptr};
  }
  TRecord operator()(const RPath& r) { return RPath{ApartPath(r.Path)}; }
  TRecord operator()(const RText& r) {
    RText t = r;
    t.Font = Font(r.Font);
    return t;
  }
  TRecord operator()(const RDrawing& r) {
    KeepsDrawings = true;
    TDrawingDraw d = *r.Draw;
    d.Clip = ApartPath(d.Clip);
    return RDrawing{std::make_shared<const TDrawingDraw>(std::move(d))};
  }
  // The rest hold plain values, or images (read only, never changed once recorded).
  template <class T> TRecord operator()(const T& r) { return r; }
};

}  // namespace

TMetafileSnapshot::TMetafileSnapshot(const TMetafile& Source)
    : FData(std::make_unique<TMetafileData>()), FWidth(Source.Width()), FHeight(Source.Height()) {
  const TMetafileData& from = Source.Data();
  TApart apart;
  FData->Records.reserve(from.Records.size());
  for (const TRecord& r : from.Records) FData->Records.push_back(std::visit(apart, r));
  FData->Advances = from.Advances;
  FKeepsDrawings = apart.KeepsDrawings;
}

TMetafileSnapshot::~TMetafileSnapshot() = default;

TRasterImage TMetafileSnapshot::Render(int Width, int Height, TColor Background, bool Drawings,
                                       const std::atomic<bool>* Cancelled) const {
  return RenderPart(Width, Height, TRect{0, 0, Width, Height}, Background, Drawings, Cancelled);
}

TRasterImage TMetafileSnapshot::RenderPart(int Width, int Height, const TRect& Part, TColor Background, bool Drawings,
                                           const std::atomic<bool>* Cancelled) const {
  if (Width <= 0 || Height <= 0) return {};
  return RenderPlaced(TRect{0, 0, Width, Height}, Part, Background, Drawings, Cancelled);
}

TRasterImage TMetafileSnapshot::RenderPlaced(const TRect& Place, const TRect& Part, TColor Background, bool Drawings,
                                             const std::atomic<bool>* Cancelled) const {
  // A system colour would be looked up here, on whatever thread draws.
  assert((Background & 0xFF000000) == 0);
  const int Width = Place.Width(), Height = Place.Height();
  if (Width <= 0 || Height <= 0 || Part.Width() <= 0 || Part.Height() <= 0) return {};
  auto pixels = std::make_shared<TRasterImage::TPixels>();
  pixels->Image = QImage(Part.Width(), Part.Height(), QImage::Format_RGB32);
  if (pixels->Image.isNull()) return {};  // more than the memory allows
  pixels->Image.fill(ToQRgb(COLORREF(Background)));
  if (FWidth > 0 && FHeight > 0) {
    QPainter p(&pixels->Image);
    const QTransform map = QTransform::fromScale(double(Width) / FWidth, double(Height) / FHeight) *
                           QTransform::fromTranslate(Place.Left - Part.Left, Place.Top - Part.Top);
    ReplayRecords(*FData, p, map, Drawings, Cancelled);
  }
  return TRasterImage(std::move(pixels));
}
