#include "gui/MetafilePlayer_p.h"

#include "gui/MetafileProcess_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <sched.h>

using TClock = std::chrono::steady_clock;

// One metafile being played or played: the outcome once the player is done.
struct TMetafilePlay {
  std::mutex Mutex;
  std::condition_variable Over;
  std::shared_ptr<const TMetafileSvg> Played;  // null while playing
  // The drawing as parsed on one thread, while a player holds it: the players of the same
  // bytes on that thread (a picture, its prepared copies, its pages' copies) parse it once. A
  // renderer is used on the thread that made it only.
  std::weak_ptr<QSvgRenderer> Renderer;
  std::weak_ptr<const std::vector<TSvgText>> Texts;
  std::thread::id ParsedOn;
};

namespace {

// A rendered picture larger than this many pixels is rendered smaller and stretched.
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

// Threads that play metafiles, each through a player process of its own: as many as the
// process may run on processors, at most 8 (a player is one process working on one processor).
class TPlayThreads {
public:
  void Add(std::function<void()> Job) {
    std::lock_guard lock(FMutex);
    FJobs.push_back(std::move(Job));
    if (FIdle == 0 && FThreads < MetafilePlayThreadCount()) {
      ++FThreads;
      std::thread([this] { Run(); }).detach();  // lives as long as the program
    } else {
      FWork.notify_one();
    }
  }
  // Waits until no job is queued or running.
  void WaitIdle() {
    std::unique_lock lock(FMutex);
    FIdleChanged.wait(lock, [this] { return FJobs.empty() && FIdle == FThreads; });
  }

private:
  void Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
      ++FIdle;
      FIdleChanged.notify_all();
      FWork.wait(lock, [this] { return !FJobs.empty(); });
      --FIdle;
      std::function<void()> job = std::move(FJobs.front());
      FJobs.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex FMutex;
  std::condition_variable FWork;
  std::condition_variable FIdleChanged;
  std::deque<std::function<void()>> FJobs;
  int FThreads = 0;
  int FIdle = 0;
};

// What played or is playing, by the bytes' digest and kind: every outcome is kept (a metafile
// that made the player hang would otherwise cost its time at every draw), the least recently
// used going first once the drawings kept pass their budget. A play still queued or running is
// kept only while a picture holds it: one nobody holds any more (a closed report's) is dropped
// from the queue, or stopped, so later pictures do not wait behind it.
class TPlayedMetafiles {
public:
  std::shared_ptr<TMetafilePlay> Get(const TBytes& Data, bool Enhanced) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size())));
    hash.addData(QByteArrayView(Enhanced ? "E" : "W", 1));
    const QByteArray key = hash.result();
    std::lock_guard lock(FMutex);
    if (auto it = FItems.find(key); it != FItems.end()) {
      if (std::shared_ptr<TMetafilePlay> held = it->second.Held()) {
        FOrder.splice(FOrder.begin(), FOrder, it->second.Place);
        return held;
      }
      FOrder.erase(it->second.Place);  // abandoned before it was over: played again
      FItems.erase(it);
    }
    auto play = std::make_shared<TMetafilePlay>();
    FOrder.push_front(key);
    FItems[key] = {play, nullptr, FOrder.begin(), 0};
    std::weak_ptr<TMetafilePlay> wanted = play;
    Threads().Add([this, wanted, key, Data, Enhanced] {
      if (wanted.expired()) return Forget(key);
      auto played = std::make_shared<const TMetafileSvg>(
          PlayMetafileApart(Data, Enhanced, [&wanted] { return !wanted.expired(); }));
      std::shared_ptr<TMetafilePlay> play = wanted.lock();
      if (!play) return Forget(key);
      {
        std::lock_guard done(play->Mutex);
        play->Played = played;
      }
      play->Over.notify_all();
      Kept(key, play, Cost(*played));
    });
    return play;
  }
  void Clear() {
    std::lock_guard lock(FMutex);
    FItems.clear();
    FOrder.clear();
    FBytes = 0;
  }
  static TPlayThreads& Threads() {
    static auto* threads = new TPlayThreads;  // never ended: its threads may be playing at exit
    return *threads;
  }

private:
  static constexpr std::size_t kBudget = std::size_t(64) << 20;
  static constexpr std::size_t kMaxItems = 4096;
  static std::size_t Cost(const TMetafileSvg& p) { return p.Svg.size() + p.Error.size() + 64; }
  // A play nobody held any more is over: its entry goes, unless a new play took its place.
  void Forget(const QByteArray& Key) {
    std::lock_guard lock(FMutex);
    auto it = FItems.find(Key);
    if (it == FItems.end() || it->second.Kept || !it->second.Playing.expired()) return;
    FOrder.erase(it->second.Place);
    FItems.erase(it);
  }
  // A play is over: its drawing is kept and counts against the budget, and the least recently
  // used that are over go while the budget is passed.
  void Kept(const QByteArray& Key, const std::shared_ptr<TMetafilePlay>& Play, std::size_t Bytes) {
    std::lock_guard lock(FMutex);
    auto it = FItems.find(Key);
    if (it == FItems.end() || it->second.Playing.lock() != Play) return;  // forgotten meanwhile
    it->second.Kept = Play;
    it->second.Bytes = Bytes;
    FBytes += Bytes;
    for (auto at = FOrder.end(); (FBytes > kBudget || FItems.size() > kMaxItems) && at != FOrder.begin();) {
      --at;
      auto item = FItems.find(*at);
      if (item->second.Bytes == 0 || *at == Key) continue;  // still playing, or the newest
      FBytes -= item->second.Bytes;
      FItems.erase(item);
      at = FOrder.erase(at);
    }
  }
  struct TItem {
    std::weak_ptr<TMetafilePlay> Playing;  // the pictures hold it
    std::shared_ptr<TMetafilePlay> Kept;   // once it is over
    std::list<QByteArray>::iterator Place;
    std::size_t Bytes = 0;  // 0 while playing
    std::shared_ptr<TMetafilePlay> Held() const { return Kept ? Kept : Playing.lock(); }
  };
  std::mutex FMutex;
  std::map<QByteArray, TItem> FItems;
  std::list<QByteArray> FOrder;  // most recent first
  std::size_t FBytes = 0;
};

TPlayedMetafiles& Played() {
  static auto* played = new TPlayedMetafiles;  // the play threads report to it until the end
  return *played;
}

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// While the program's thread waits for pictures in the middle of drawing, windows are not
// drawn again (their drawing may be the one waiting): requests to draw are held and made
// again once the wait is over.
class THeldRepaints : public QObject {
public:
  THeldRepaints() { QCoreApplication::instance()->installEventFilter(this); }
  ~THeldRepaints() override {
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QObject>& o : FHeld) {
      if (auto* w = qobject_cast<QWidget*>(o.data())) w->update();
      else if (auto* window = qobject_cast<QWindow*>(o.data())) window->requestUpdate();
    }
  }
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    const QEvent::Type t = Event->type();
    if (t != QEvent::UpdateRequest && t != QEvent::UpdateLater && t != QEvent::Paint) return false;
    if (std::find(FHeld.begin(), FHeld.end(), Receiver) == FHeld.end()) FHeld.push_back(Receiver);
    return true;
  }

private:
  std::vector<QPointer<QObject>> FHeld;
};

// Waits for a play to be over, until the wait limit in force. The program's own thread goes
// on handling its events (all but the user's input and drawing) meanwhile, so its windows
// answer: their timers and messages go on.
bool WaitFor(TMetafilePlay& Play) {
  const bool gui = OnGuiThread();
  std::optional<THeldRepaints> held;
  const TClock::time_point waitUntil = PictureWaitUntil();
  std::unique_lock lock(Play.Mutex);
  while (!Play.Played) {
    const TClock::time_point now = TClock::now();
    if (now >= waitUntil) return false;
    const TClock::time_point until = gui ? std::min(waitUntil, now + std::chrono::milliseconds(10)) : waitUntil;
    Play.Over.wait_until(lock, until);
    if (gui && !Play.Played) {
      lock.unlock();
      if (!held) held.emplace();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      lock.lock();
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- TMetafilePlayer

TMetafilePlayer::TMetafilePlayer(const TBytes& Data, bool Enhanced)
    : FPlay(Played().Get(Data, Enhanced)), FEnhanced(Enhanced) {}

TMetafilePlayer::~TMetafilePlayer() = default;

void TMetafilePlayer::ForgetPlayed() { Played().Clear(); }

void TMetafilePlayer::WaitForPlays() { TPlayedMetafiles::Threads().WaitIdle(); }

int MetafilePlayThreadCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
  return std::clamp(usable, 2, 8);
}

bool TMetafilePlayer::Settle() {
  if (FSettled) return true;
  const String cannot = String(FEnhanced ? "Enhanced metafile" : "Metafile") + " cannot be played: ";
  if (!WaitFor(*FPlay)) {
    FError = cannot + "its player had not finished when the time allowed for the pictures drawn with it ran out";
    return false;
  }
  FSettled = true;
  FError.clear();
  {
    std::lock_guard lock(FPlay->Mutex);
    FPlayed = FPlay->Played;
  }
  if (!FPlayed->Error.empty()) {
    FError = cannot + FPlayed->Error;
    return true;
  }
  FSvg = QByteArray::fromRawData(FPlayed->Svg.data(), qsizetype(FPlayed->Svg.size()));
  if (FPlayed->Width > 0 && FPlayed->Height > 0) FNatural = QSize(FPlayed->Width, FPlayed->Height);
  Parse();
  if (!FRenderer) FError = cannot + "its drawing cannot be rendered";
  return true;
}

const String& TMetafilePlayer::Error() {
  Settle();
  return FError;
}

const QByteArray& TMetafilePlayer::Svg() {
  Settle();
  return FSvg;
}

QSize TMetafilePlayer::NaturalSize() {
  Settle();
  return FNatural;
}

void TMetafilePlayer::Parse() {
  const std::thread::id thread = std::this_thread::get_id();
  {
    std::lock_guard lock(FPlay->Mutex);
    if (FPlay->ParsedOn == thread) {
      FRenderer = FPlay->Renderer.lock();
      FTexts = FPlay->Texts.lock();
    }
  }
  if (!FRenderer || !FTexts) {
    FRenderer = std::make_shared<QSvgRenderer>(FSvg);
    if (!FRenderer->isValid()) {
      FRenderer.reset();
      FTexts.reset();
      return;
    }
    FTexts = std::make_shared<const std::vector<TSvgText>>(SvgTexts(FSvg));
    std::lock_guard lock(FPlay->Mutex);
    FPlay->Renderer = FRenderer;
    FPlay->Texts = FTexts;
    FPlay->ParsedOn = thread;
  }
  if (FNatural.isEmpty()) FNatural = FRenderer->defaultSize();
}

const QImage& TMetafilePlayer::Image(QSize Size) {
  if (!Playable() || !FRenderer || Size.isEmpty()) {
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

bool TMetafilePlayer::Render(QPainter& Painter, const QRectF& Target) {
  if (!Playable() || !FRenderer || Target.isEmpty()) return false;
  static_cast<const TMetafilePlayer&>(*this).Render(Painter, Target);
  return true;
}

void TMetafilePlayer::Render(QPainter& Painter, const QRectF& Target) const {
  if (!FSettled || !FRenderer || Target.isEmpty()) return;
  Painter.save();
  // The drawing stays in its rectangle whatever its records reach.
  Painter.setClipRect(Target, Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  const bool pdf = Painter.paintEngine() && Painter.paintEngine()->type() == QPaintEngine::Pdf;
  // Drawn with its texts as text on a PDF; a document that shares its drawings holds it once,
  // drawn the first time (the played drawing names it: the same bytes play into the same one).
  auto draw = [this, pdf](QPainter& On, const QRectF& Into) {
    On.setRenderHint(QPainter::Antialiasing);
    FRenderer->render(&On, Into);
    if (pdf) DrawSvgTextLayer(On, *FTexts, FRenderer->viewBoxF(), Into);
  };
  if (TDrawingSharer* sharer = pdf ? TDrawingSharer::Of(Painter.device()) : nullptr)
    sharer->Draw(Painter, Target, FPlayed, FRenderer->viewBoxF().size(), draw);
  else
    draw(Painter, Target);
  Painter.restore();
}

std::vector<TKeptText> TMetafilePlayer::Texts(const QRectF& Target) const {
  std::vector<TKeptText> out;
  if (!FSettled || !FRenderer) return out;
  const std::vector<TSvgText>& texts = *FTexts;
  const std::vector<QRectF> bounds = SvgTextBounds(texts, FRenderer->viewBoxF(), Target);
  for (std::size_t i = 0; i < bounds.size(); ++i) out.push_back({texts[i].Text, texts[i].Family, bounds[i]});
  return out;
}
