// Metafiles drawn for a window's paint from images the workers draw (MetafileWindowImages_p.h).
#include "gui/metafile/MetafileWindowImages_p.h"

#include "gui/metafile/MetafilePlay_p.h"

#include "gui/Application.h"
#include "gui/Background.h"
#include "gui/Messages.h"
#include "gui/Window.h"
#include "gui/WindowPaint.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace {

// A picture's image is drawn whole up to this many pixels (32 MB); beyond, the part in view
// and as much again on every side, so a picture zoomed far never asks for more than a few
// windows' worth.
constexpr qint64 kWholePixels = qint64(8) << 20;
// The images kept of pictures drawn longest ago go once those kept pass this many pixels.
constexpr qint64 kKeptPixels = qint64(32) << 20;

qint64 PixelsOf(const QRect& R) { return R.isValid() ? qint64(R.width()) * R.height() : 0; }

// One picture's image at one size on the device.
struct TWindowImage {
  QRect Area;        // of the picture's pixels (0, 0, its size) drawn, or being drawn
  QImage Image;      // the last finished image, of ImageArea
  QRect ImageArea;
  bool Finished = false;  // Image is the drawing of Area
  TBackgroundJob Job;
  std::uint64_t JobId = 0;
  std::set<std::uintptr_t> Windows;  // to repaint once the drawing is finished
  std::uint64_t Used = 0;
  // Keeps the key's records alive while the entry lives.
  std::shared_ptr<const TMetafileRecords> Records;
};

class TWindowImages {
public:
  bool Draw(QPainter& P, const QRectF& Target, const std::shared_ptr<const TMetafileRecords>& Records);
  int Count() const { return int(FImages.size()); }
  void Clear() { FImages.clear(); }

private:
  // The records, and the picture's width and height on the device.
  using TKey = std::tuple<const TMetafileRecords*, int, int>;

  void Start(const TKey& Key, TWindowImage& Entry, const QRect& Area);
  void FirstLook(QPainter& P, const QRectF& Target, const TKey& Key, const TWindowImage& Entry) const;
  void Trim(const TKey& Keep);

  std::map<TKey, TWindowImage> FImages;
  std::uint64_t FClock = 0;
  std::uint64_t FJobs = 0;
};

// The part Area of a picture whose whole is Size pixels, drawn where it lies when the picture
// is stretched into Target.
void Show(QPainter& P, const QRectF& Target, QSize Size, const QImage& Image, const QRect& Area) {
  if (Image.isNull() || Size.isEmpty()) return;
  const double kx = Target.width() / Size.width(), ky = Target.height() / Size.height();
  const QRectF into(Target.left() + Area.left() * kx, Target.top() + Area.top() * ky, Area.width() * kx,
                    Area.height() * ky);
  P.save();
  P.setRenderHint(QPainter::SmoothPixmapTransform);
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
  P.drawImage(into, Image);
  P.restore();
}

// What to draw of a picture of Size pixels when Needed shows: all of it when it is not too
// large, else Needed and as much again on every side.
QRect AreaFor(QSize Size, const QRect& Needed) {
  const QRect whole(QPoint(0, 0), Size);
  if (PixelsOf(whole) <= kWholePixels) return whole;
  return Needed.adjusted(-Needed.width(), -Needed.height(), Needed.width(), Needed.height()) & whole;
}

bool TWindowImages::Draw(QPainter& P, const QRectF& Target, const std::shared_ptr<const TMetafileRecords>& Records) {
  const std::uintptr_t window = WindowBeingPainted();
  if (!window || !P.paintEngine() || P.paintEngine()->type() != QPaintEngine::Raster || !P.device()) return false;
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
  const TKey key{Records.get(), size.width(), size.height()};
  TWindowImage& entry = FImages[key];
  entry.Used = ++FClock;
  entry.Records = Records;
  // The drawing finished or in flight serves when it covers what shows; otherwise another is
  // started in its place (the one in flight dropped).
  if (!entry.Area.contains(needed) || !(entry.Finished || entry.Job.Pending())) Start(key, entry, AreaFor(size, needed));
  if (entry.Finished) {
    Show(P, Target, size, entry.Image, entry.ImageArea);
  } else {
    entry.Windows.insert(window);
    FirstLook(P, Target, key, entry);
  }
  Trim(key);
  return true;
}

void TWindowImages::Start(const TKey& Key, TWindowImage& Entry, const QRect& Area) {
  Entry.Area = Area;
  Entry.Finished = false;
  const std::uint64_t id = Entry.JobId = ++FJobs;
  const QSize size(std::get<1>(Key), std::get<2>(Key));
  auto result = std::make_shared<QImage>();
  // The job holds the records (shared, never changed) and its own image: nothing the window's
  // thread uses.
  Entry.Job = TBackgroundJob::Start(
      [records = Entry.Records, size, Area, result](const std::atomic<bool>&) {
        QImage image(Area.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return;  // no memory for it: the first look stays
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.translate(-Area.topLeft());
        records->RenderCosted(p, QRectF(QPointF(0, 0), QSizeF(size)), true);
        p.end();
        *result = std::move(image);
      },
      [this, Key, id, result] {
        auto it = FImages.find(Key);
        if (it == FImages.end() || it->second.JobId != id) return;
        TWindowImage& e = it->second;
        e.Finished = true;
        if (!result->isNull()) {
          e.Image = std::move(*result);
          e.ImageArea = e.Area;
        }
        for (std::uintptr_t w : std::exchange(e.Windows, {}))
          if (IsWindow(w)) InvalidateRect(w, nullptr, 0);
      });
}

void TWindowImages::FirstLook(QPainter& P, const QRectF& Target, const TKey& Key, const TWindowImage& Entry) const {
  // The last image at this size (of another part), else the one drawn last at another size.
  if (!Entry.Image.isNull()) {
    Show(P, Target, QSize(std::get<1>(Key), std::get<2>(Key)), Entry.Image, Entry.ImageArea);
    return;
  }
  const TMetafileRecords* records = std::get<0>(Key);
  const TWindowImage* best = nullptr;
  QSize bestSize;
  for (auto it = FImages.lower_bound(TKey{records, INT_MIN, INT_MIN}); it != FImages.end() && std::get<0>(it->first) == records;
       ++it)
    if (!it->second.Image.isNull() && (!best || it->second.Used > best->Used)) {
      best = &it->second;
      bestSize = QSize(std::get<1>(it->first), std::get<2>(it->first));
    }
  if (best) Show(P, Target, bestSize, best->Image, best->ImageArea);
}

void TWindowImages::Trim(const TKey& Keep) {
  for (;;) {
    qint64 kept = 0;
    auto oldest = FImages.end();
    for (auto it = FImages.begin(); it != FImages.end(); ++it) {
      if (it->first == Keep) continue;
      kept += PixelsOf(it->second.ImageArea);
      // A drawing in flight stays: a window waits for it to be repainted.
      if (it->second.Job.Pending()) continue;
      if (oldest == FImages.end() || it->second.Used < oldest->second.Used) oldest = it;
    }
    if (kept <= kKeptPixels || oldest == FImages.end()) return;
    FImages.erase(oldest);
  }
}

TWindowImages& WindowImages() {
  // Made once and never freed: the program's end drops its drawings first (its jobs cancelled
  // while the workers still run).
  static TWindowImages* images = [] {
    auto* made = new TWindowImages;
    AddExitProc([made] { made->Clear(); });
    return made;
  }();
  return *images;
}

}  // namespace

bool DrawMetafileForWindow(QPainter& Painter, const QRectF& Target, const std::shared_ptr<const TMetafileRecords>& Records) {
  if (!WindowBeingPainted() || !Records) return false;
  return WindowImages().Draw(Painter, Target, Records);
}

int MetafileWindowImagesKept() { return WindowImages().Count(); }

void ForgetMetafileWindowImages() { WindowImages().Clear(); }
