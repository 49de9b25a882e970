// Metafiles drawn for a window's paint from images the workers draw (MetafileWindowImages_p.h).
#include "gui/metafile/MetafileWindowImages_p.h"

#include "gui/metafile/MetafilePlay_p.h"

#include "gui/Application.h"
#include "gui/Messages.h"
#include "gui/QtBridge_p.h"
#include "gui/RasterImage_p.h"
#include "gui/Window.h"
#include "gui/WindowPaint.h"
#include "gui/WorkerImages.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <climits>
#include <cmath>
#include <memory>
#include <tuple>

namespace {

// A picture's image is drawn whole up to this many pixels (32 MB); beyond, the part in view
// and as much again on every side, so a picture zoomed far never asks for more than a few
// windows' worth. The images kept of pictures drawn longest ago go once those out of view (no
// window waiting for their drawing) pass the budget's pixels.
constexpr TWorkerImagesOptions kWindowImages{Int64(8) << 20, Int64(32) << 20};

// A place is the records at one size on the device (the picture's width and height there); its
// subject the records, kept alive while it lives: images of the same records at other sizes are
// its first look.
using TKey = std::tuple<const TMetafileRecords*, int, int>;
using TWindowImages = TWorkerImages<TKey, std::shared_ptr<const TMetafileRecords>>;

TWindowImages& WindowImages() {
  // Made once and never freed: the program's end drops its drawings first (its jobs cancelled
  // while the workers still run).
  static TWindowImages* images = [] {
    auto* made = new TWindowImages(kWindowImages, [](const TKey&, const std::vector<std::uintptr_t>& Windows) {
      for (std::uintptr_t w : Windows)
        if (IsWindow(w)) InvalidateRect(w, nullptr, 0);
    });
    AddExitProc([made] { made->Clear(); });
    return made;
  }();
  return *images;
}

// An image of the picture, drawn where it lies when the picture is stretched into Target.
void Show(QPainter& P, const QRectF& Target, const TWorkerImage& Shown) {
  if (Shown.Image.Empty() || !(Shown.Scale.X >= 1 && Shown.Scale.Y >= 1)) return;
  const double kx = Target.width() / double(Shown.Scale.X), ky = Target.height() / double(Shown.Scale.Y);
  const TRect& area = Shown.Area;
  const QRectF into(Target.left() + area.Left * kx, Target.top() + area.Top * ky, area.Width() * kx,
                    area.Height() * ky);
  P.save();
  P.setRenderHint(QPainter::SmoothPixmapTransform);
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
  P.drawImage(into, Shown.Image.Pixels()->Image);
  P.restore();
}

// Area of the records drawn stretched over Size pixels, on a worker: over what lies under it.
TRasterImage Drawn(const TMetafileRecords& Records, QSize Size, const TRect& Area) {
  QImage image(Area.Width(), Area.Height(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};  // no memory for it: the first look stays
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.translate(-Area.Left, -Area.Top);
  Records.RenderCosted(p, QRectF(QPointF(0, 0), QSizeF(Size)), true);
  p.end();
  auto pixels = std::make_shared<TRasterImage::TPixels>();
  pixels->Image = std::move(image);
  return TRasterImage(std::move(pixels));
}

bool DrawForWindow(QPainter& P, const QRectF& Target, const std::shared_ptr<const TMetafileRecords>& Records) {
  if (!P.paintEngine() || P.paintEngine()->type() != QPaintEngine::Raster || !P.device()) return false;
  const QTransform toDevice = P.combinedTransform();
  const QRectF onDevice = toDevice.mapRect(Target);
  const double width = std::min(std::round(onDevice.width()), double(INT_MAX / 2));
  const double height = std::min(std::round(onDevice.height()), double(INT_MAX / 2));
  if (!(width >= 1 && height >= 1)) return true;
  const QSize size{int(width), int(height)};
  // What of it shows: on the device, within the painter's clip.
  QRectF shown = QRectF(0, 0, P.device()->width(), P.device()->height()) & onDevice;
  if (P.hasClipping()) shown &= toDevice.mapRect(P.clipBoundingRect());
  if (shown.isEmpty()) return true;
  const double kx = size.width() / onDevice.width(), ky = size.height() / onDevice.height();
  const QRect needed = QRectF((shown.left() - onDevice.left()) * kx, (shown.top() - onDevice.top()) * ky,
                              shown.width() * kx, shown.height() * ky)
                           .toAlignedRect() &
                       QRect(QPoint(0, 0), size);
  TWindowImages& images = WindowImages();
  const TKey key{Records.get(), size.width(), size.height()};
  const TImageScale scale{Extended(size.width()), Extended(size.height())};
  const TRect need = FromQRect(needed);
  // The drawing finished or in flight serves when it covers what shows; otherwise another is
  // started in its place (the one in flight dropped). The job holds the records (shared, never
  // changed) and makes its own image: nothing the window's thread uses.
  if (!images.Serves(key, Records, scale, need))
    images.Start(key, Records, scale, TWindowImages::AreaToDraw(TRect{0, 0, size.width(), size.height()}, need, kWindowImages.WholePixels), need,
                 [Records, size](const TRect& Area, const std::atomic<bool>&) { return Drawn(*Records, size, Area); });
  Show(P, Target, images.Show(key));
  // The pictures out of view are those no window waits for, but this one.
  images.Trim([&](const TKey& Key) { return Key == key || images.InFlight(Key); });
  return true;
}

}  // namespace

bool DrawMetafileForWindow(QPainter& Painter, const QRectF& Target, const std::shared_ptr<const TMetafileRecords>& Records) {
  if (!WindowBeingPainted() || !Records) return false;
  return DrawForWindow(Painter, Target, Records);
}

int MetafileWindowImagesKept() { return WindowImages().Count(); }

void ForgetMetafileWindowImages() { WindowImages().Clear(); }
