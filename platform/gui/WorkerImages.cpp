// Pictures a window shows, drawn into images by the background workers (WorkerImages.h).
#include "gui/WorkerImages.h"

#include "gui/MessageHooks.h"
#include "gui/WindowPaint.h"

#include <cmath>
#include <memory>

TRect TWorkerImage::AreaAt(TImageScale To) const {
  if (To == Scale) return Area;
  auto at = [](int V, Extended From, Extended To) { return int(std::lround(double(V * To / From))); };
  return TRect{at(Area.Left, Scale.X, To.X), at(Area.Top, Scale.Y, To.Y), at(Area.Right, Scale.X, To.X),
               at(Area.Bottom, Scale.Y, To.Y)};
}

// The caches alive, told when a window's handle goes (its WM_DESTROY, which the sent-message
// observers hear of every window, also of one freed without its handler): one observer for them
// all, added once and never removed, so that a cache made or freed while windows go never
// changes the observers' list under them.
struct TWorkerImagesWatch {
  static std::vector<TWorkerImagesBase*>& Caches() {
    static auto* caches = new std::vector<TWorkerImagesBase*>;  // never freed: reached after main
    return *caches;
  }
  static void Add(TWorkerImagesBase* Cache) {
    static const bool hooked = [] {
      AddSentMessageHook([](HWND Window, UINT Msg, WPARAM, LPARAM) {
        if (Msg != WM_DESTROY || Caches().empty()) return;
        // A copy: a cache's drawings dropped free what they hold, never a cache, yet the list
        // stays as it was whatever that does.
        const std::vector<TWorkerImagesBase*> caches = Caches();
        for (TWorkerImagesBase* c : caches)
          if (std::find(Caches().begin(), Caches().end(), c) != Caches().end()) c->WindowGone(Window);
      });
      return true;
    }();
    (void)hooked;
    Caches().push_back(Cache);
  }
  static void Remove(TWorkerImagesBase* Cache) { std::erase(Caches(), Cache); }
};

TWorkerImagesBase::TWorkerImagesBase(TWorkerImagesOptions Options) : FOptions(Options) { TWorkerImagesWatch::Add(this); }

TWorkerImagesBase::~TWorkerImagesBase() { TWorkerImagesWatch::Remove(this); }

Int64 TWorkerImagesBase::PixelsOf(const TRect& R) { return Int64(std::max(0, R.Width())) * std::max(0, R.Height()); }

TRect TWorkerImagesBase::AreaToDraw(const TRect& Whole, const TRect& Needed, Int64 WholePixels) {
  if (PixelsOf(Whole) <= WholePixels) return Whole;
  // Too large to draw whole: the part in view, grown by its own size on every side.
  const TRect grown{Needed.Left - Needed.Width(), Needed.Top - Needed.Height(), Needed.Right + Needed.Width(),
                    Needed.Bottom + Needed.Height()};
  TRect area;
  IntersectRect(area, grown, Whole);
  return area;
}

namespace {

bool Contains(const TRect& Outer, const TRect& Inner) {
  return IsRectEmpty(Inner) || (Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
                                Inner.Bottom <= Outer.Bottom);
}

}  // namespace

bool TWorkerImagesBase::Serves(const TEntry& Entry, TImageScale Scale, const TRect& Needed) {
  return Entry.Scale == Scale && !IsRectEmpty(Entry.Area) && Contains(Entry.Area, Needed) &&
         (Entry.Finished || Entry.Job.Pending());
}

bool TWorkerImagesBase::StandsIn(const TWorkerImage& Last, TImageScale Scale, const TRect& Needed, bool OwnerHasQuickLook) {
  if (!OwnerHasQuickLook) return true;
  // It must cover what is in view (a pixel of rounding aside), else the owner's quicker look of
  // the part in view shows.
  TRect covers = Last.AreaAt(Scale);
  InflateRect(covers, 1, 1);
  return Contains(covers, Needed);
}

TWorkerImage TWorkerImagesBase::QuickLookOf(TImageScale Scale, const TRect& Area, const TRect& Needed,
                                            const TQuickLook& QuickLook) {
  TWorkerImage look;
  look.Scale = Scale;
  if (QuickLook) {
    // Of the part in view alone: a picture zoomed far is many windows large, and this is drawn
    // here, on the window's thread.
    IntersectRect(look.Area, Needed, Area);
    look.Image = QuickLook(look.Area);
  }
  return look;
}

void TWorkerImagesBase::StartJob(TEntry& Entry, TImageScale Scale, const TRect& Area, TDraw Draw,
                                 std::function<void()> Done) {
  Entry.Scale = Scale;
  Entry.Area = Area;
  Entry.Finished = false;
  auto result = std::make_shared<TRasterImage>();
  // Starting the new drawing drops the one in flight (its answer never comes); the answer is
  // looked for by its key, so a place gone meanwhile takes nothing.
  Entry.Job = TBackgroundJob::Start(
      [draw = std::move(Draw), result, Area](const std::atomic<bool>& Cancelled) { *result = draw(Area, Cancelled); },
      [&Entry, result, done = std::move(Done)] {
        // An image that could not be made (no memory for it) leaves the first look.
        if (!result->Empty()) Entry.Shown = TWorkerImage{*result, Entry.Area, Entry.Scale};
        Entry.Finished = true;
        done();
      });
}

void TWorkerImagesBase::Waits(TEntry& Entry) {
  const std::uintptr_t window = WindowBeingPainted();
  if (window && std::find(Entry.Windows.begin(), Entry.Windows.end(), window) == Entry.Windows.end())
    Entry.Windows.push_back(window);
}

void TWorkerImagesBase::DropWindow(TEntry& Entry, std::uintptr_t Window) {
  auto it = std::find(Entry.Windows.begin(), Entry.Windows.end(), Window);
  if (it == Entry.Windows.end()) return;
  Entry.Windows.erase(it);
  // Nobody else will see it: it stops at its next record, and is drawn again when asked again.
  if (Entry.Windows.empty()) Entry.Job.Cancel();
}
