#include "gui/MetafilePlayer_p.h"

#include "gui/MetafileProcess_p.h"

#include <QtCore/QCryptographicHash>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cmath>
#include <list>
#include <map>
#include <mutex>

namespace {

// A rendered picture larger than this many pixels is rendered smaller and stretched.
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

// What played, by the bytes' digest and kind: every outcome is kept (a metafile that made the
// player hang would otherwise cost its time at every draw), the least recently used going
// first once the drawings kept pass their budget.
class TPlayedMetafiles {
public:
  std::shared_ptr<const TMetafileSvg> Get(const TBytes& Data, bool Enhanced) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size())));
    hash.addData(QByteArrayView(Enhanced ? "E" : "W", 1));
    const QByteArray key = hash.result();
    {
      std::lock_guard lock(FMutex);
      if (auto it = FItems.find(key); it != FItems.end()) {
        FOrder.splice(FOrder.begin(), FOrder, it->second.Place);
        return it->second.Played;
      }
    }
    auto played = std::make_shared<const TMetafileSvg>(PlayMetafileApart(Data, Enhanced));
    std::lock_guard lock(FMutex);
    if (FItems.count(key)) return played;
    FOrder.push_front(key);
    FItems[key] = {played, FOrder.begin()};
    FBytes += Cost(*played);
    while ((FBytes > kBudget || FItems.size() > kMaxItems) && FOrder.size() > 1) {
      auto last = FItems.find(FOrder.back());
      FBytes -= Cost(*last->second.Played);
      FItems.erase(last);
      FOrder.pop_back();
    }
    return played;
  }
  void Clear() {
    std::lock_guard lock(FMutex);
    FItems.clear();
    FOrder.clear();
    FBytes = 0;
  }

private:
  static constexpr std::size_t kBudget = std::size_t(64) << 20;
  static constexpr std::size_t kMaxItems = 4096;
  static std::size_t Cost(const TMetafileSvg& p) { return p.Svg.size() + p.Error.size() + 64; }
  struct TItem {
    std::shared_ptr<const TMetafileSvg> Played;
    std::list<QByteArray>::iterator Place;
  };
  std::mutex FMutex;
  std::map<QByteArray, TItem> FItems;
  std::list<QByteArray> FOrder;  // most recent first
  std::size_t FBytes = 0;
};

TPlayedMetafiles& Played() {
  static TPlayedMetafiles played;
  return played;
}

}  // namespace

TMetafilePlayer::TMetafilePlayer(const TBytes& Data, bool Enhanced) : FPlayed(Played().Get(Data, Enhanced)) {
  const String cannot = String(Enhanced ? "Enhanced metafile" : "Metafile") + " cannot be played: ";
  if (!FPlayed->Error.empty()) {
    FError = cannot + FPlayed->Error;
    return;
  }
  FSvg = QByteArray::fromRawData(FPlayed->Svg.data(), qsizetype(FPlayed->Svg.size()));
  if (FPlayed->Width > 0 && FPlayed->Height > 0) FNatural = QSize(FPlayed->Width, FPlayed->Height);
  Parse();
  if (!FRenderer) FError = cannot + "its drawing cannot be rendered";
}

TMetafilePlayer::~TMetafilePlayer() = default;

void TMetafilePlayer::ForgetPlayed() { Played().Clear(); }

void TMetafilePlayer::Parse() {
  FRenderer = std::make_unique<QSvgRenderer>(FSvg);
  if (!FRenderer->isValid()) {
    FRenderer.reset();
    return;
  }
  if (FNatural.isEmpty()) FNatural = FRenderer->defaultSize();
}

const QImage& TMetafilePlayer::Image(QSize Size) {
  if (!FRenderer || Size.isEmpty()) {
    FImage = QImage();
    return FImage;
  }
  const qint64 pixels = qint64(Size.width()) * Size.height();
  if (pixels > kMaxPixels) {
    const double k = std::sqrt(double(kMaxPixels) / double(pixels));
    Size = QSize(std::max(1, int(Size.width() * k)), std::max(1, int(Size.height() * k)));
  }
  if (FImage.size() == Size) return FImage;
  FImage = QImage(Size, QImage::Format_ARGB32_Premultiplied);
  FImage.fill(Qt::transparent);
  QPainter p(&FImage);
  p.setRenderHint(QPainter::Antialiasing);
  FRenderer->render(&p, QRectF(0, 0, Size.width(), Size.height()));
  return FImage;
}
