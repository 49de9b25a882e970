/*
 * Holds a block of pixels behind a shared pointer to constant data and paints it on a canvas. An
 * image asked for with a size that is not positive, or too large to allocate, keeps a null
 * pointer; its width and height are then 0, Pixel answers clNone and Draw does nothing.
 */
#include "gui/RasterImage_p.h"

#include "gui/Canvas.h"
#include "gui/QtBridge_p.h"

TRasterImage::TRasterImage(int Width, int Height, TColor Colour) {
  if (Width <= 0 || Height <= 0) return;
  auto pixels = std::make_shared<TPixels>();
  pixels->Image = QImage(Width, Height, QImage::Format_RGB32);
  if (pixels->Image.isNull()) return;  // more than the memory allows
  pixels->Image.fill(ToQRgb(COLORREF(ColorToRGB(Colour))));
  FPixels = std::move(pixels);
}

int TRasterImage::Width() const { return FPixels ? FPixels->Image.width() : 0; }

int TRasterImage::Height() const { return FPixels ? FPixels->Image.height() : 0; }

TColor TRasterImage::Pixel(int X, int Y) const {
  if (!FPixels || !FPixels->Image.rect().contains(X, Y)) return clNone;
  return TColor(FromQRgb(FPixels->Image.pixel(X, Y)));
}

void TRasterImage::Draw(TCanvas* Canvas, const TRect& Rect) const {
  if (!FPixels || !Canvas || IsRectEmpty(Rect)) return;
  HDC dc = Canvas->Handle();
  QPainter* p = dc ? dc->P() : nullptr;
  if (!p) return;
  dc->ApplyClip();
  const QRect dest = dc->ToDevice(Rect);
  const QImage& image = FPixels->Image;
  p->save();
  p->setTransform(dc->Base);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Smoothing is for stretching; at equal sizes the pixels go over one to one and stay sharp.
  p->setRenderHint(QPainter::SmoothPixmapTransform, dest.size() != image.size());
  p->drawImage(QRectF(dest), image);
  p->restore();
}
