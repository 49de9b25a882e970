#pragma once
// TWorkerImages: pictures a window shows, drawn into images by the background workers
// (gui/Background.h), so that a window's paint only copies pixels whatever a picture takes to
// draw. The previews' pages (print/PageImages.h) and the metafiles shown in windows (the
// designer's, any picture box's) are kept here alike, by one set of rules:
//
// - The area. A picture is drawn whole when it is not too large (its owner's limit in pixels),
//   else the part in view and as much again on every side, within the picture: a picture zoomed
//   far never asks for more than a few windows' worth.
// - The first look. Until its drawing is finished a place shows the last image of the same
//   picture: its own of another part, else one drawn at another scale (its own, or another
//   place's of the same picture, the one used last), stretched to the new scale, so that a zoom
//   shows at once. An owner with a quicker look of its own (drawn here, of the part in view)
//   has it shown instead where that image does not cover what is in view, and wherever there
//   is no earlier image; an owner without shows nothing there.
// - The jobs. A drawing belongs to the picture, scale and area it was started for: another
//   started in its place (the picture changed, or more of it came into view) drops it, and a
//   drawing finished for a place gone is dropped unseen. A drawing nobody will see stops at the
//   next record it draws (its job cancelled: the play asks between records, gui/Background.h's
//   drawing watch): that of a place gone out of view (Trim), and that whose every waiting window
//   went. Nothing off the thread touches the owner: a drawing uses only what its Draw holds.
// - The trim. Images of places out of view go, those used longest ago first, once their pixels
//   pass the owner's budget; the places in view keep theirs whatever they take.
//
// A key names a place an image shows (a preview's page, by its number; a picture at one size),
// its subject what it shows apart from the scale (a page's store, revision and number; a
// metafile's records): images of the same subject stand in for each other at another scale.
// A scale is a TImageScale, an image with the part of the picture it holds a TWorkerImage, an
// owner's limits (the whole picture's pixels, the budget) its TWorkerImagesOptions;
// TWorkerImagesBase holds what every cache shares whatever its keys. Everything here runs on the
// user-interface thread.
#include "core/Types.h"
#include "gui/Background.h"
#include "gui/RasterImage.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// How large a picture is drawn: its pixels per unit of the owner's measure on each axis (a page's
// zoom on both; a metafile's width and height in pixels).
struct TImageScale {
  Extended X = 1, Y = 1;
  bool operator==(const TImageScale&) const = default;
};

// An image of part of a picture: Image (empty: nothing to show) holds Area of the picture drawn
// at Scale (in the picture's pixels at that scale).
struct TWorkerImage {
  TRasterImage Image;
  TRect Area;
  TImageScale Scale;
  // Where Area lies at another scale (where the image shows stretched then).
  TRect AreaAt(TImageScale To) const;
};

struct TWorkerImagesOptions {
  // A picture of up to this many pixels at its scale is drawn whole.
  Int64 WholePixels = Int64(8) << 20;
  // The pixels of images out of view kept (four bytes each): past them, those used longest ago go.
  Int64 KeptPixels = Int64(32) << 20;
};

// What the caches have in common whatever their keys: the area rule, the first look's cover, and
// hearing that a window went.
class TWorkerImagesBase {
public:
  // Draws Area of the picture (its pixels at the scale asked) into an image, on a worker; what it
  // uses belongs to it. Cancelled: set once nobody will use the image (the play stops at its
  // next record). An empty image: none could be made (no memory for it).
  using TDraw = std::function<TRasterImage(const TRect& Area, const std::atomic<bool>& Cancelled)>;
  // An owner's quicker first look of Part (the part in view), drawn on the calling thread.
  using TQuickLook = std::function<TRasterImage(const TRect& Part)>;

  // What is drawn of a picture whose pixels at its scale are Whole, when Needed shows: all of it
  // up to WholePixels, else Needed and as much again on every side, within Whole.
  static TRect AreaToDraw(const TRect& Whole, const TRect& Needed, Int64 WholePixels);

  TWorkerImagesBase(const TWorkerImagesBase&) = delete;
  TWorkerImagesBase& operator=(const TWorkerImagesBase&) = delete;

protected:
  explicit TWorkerImagesBase(TWorkerImagesOptions Options);
  ~TWorkerImagesBase();

  // One place's image and drawing.
  struct TEntry {
    TImageScale Scale;      // of the drawing in flight or finished
    TRect Area;             // of that drawing, at Scale
    TWorkerImage Shown;     // the finished image, or the first look until it is
    bool Finished = false;  // Shown is the drawing of Area at Scale
    TBackgroundJob Job;
    std::uint64_t Used = 0;
    std::vector<std::uintptr_t> Windows;  // painted with its first look: told when it is finished
  };

  // Whether the drawing finished or in flight of Entry, at Scale, covers Needed.
  static bool Serves(const TEntry& Entry, TImageScale Scale, const TRect& Needed);
  // Whether Last, an earlier image, is the first look of a drawing at Scale where Needed shows:
  // always without a quick look of the owner's, else where it covers Needed.
  static bool StandsIn(const TWorkerImage& Last, TImageScale Scale, const TRect& Needed, bool OwnerHasQuickLook);
  // The owner's quicker look of the part of Area in Needed, or nothing.
  static TWorkerImage QuickLookOf(TImageScale Scale, const TRect& Area, const TRect& Needed, const TQuickLook& QuickLook);
  // Starts Entry's drawing of Area at Scale by Draw, dropping the one in flight; Done runs on this
  // thread when its image is finished (set in Entry first).
  static void StartJob(TEntry& Entry, TImageScale Scale, const TRect& Area, TDraw Draw, std::function<void()> Done);
  static Int64 PixelsOf(const TRect& R);
  // The window being painted now (WindowBeingPainted), if any, among those Entry's drawing tells.
  static void Waits(TEntry& Entry);
  // The window going from Entry's waiting ones; its drawing dropped when no window waits for it
  // any more.
  static void DropWindow(TEntry& Entry, std::uintptr_t Window);

  // Window went (its handle freed): drawings only it waited for stop.
  virtual void WindowGone(std::uintptr_t Window) = 0;

  TWorkerImagesOptions FOptions;
  std::uint64_t FUseClock = 0;

private:
  friend struct TWorkerImagesWatch;
};

template <class TKey, class TSubject>
class TWorkerImages final : private TWorkerImagesBase {
public:
  // Key's drawing was finished (its image set); Windows: those painted with its first look
  // meanwhile, to repaint when the owner does not repaint otherwise.
  using TReady = std::function<void(const TKey& Key, const std::vector<std::uintptr_t>& Windows)>;

  explicit TWorkerImages(TWorkerImagesOptions Options, TReady Ready = {})
      : TWorkerImagesBase(Options), FReady(std::move(Ready)) {}
  ~TWorkerImages() { Clear(); }

  using TWorkerImagesBase::AreaToDraw;
  using TWorkerImagesBase::TDraw;
  using TWorkerImagesBase::TQuickLook;

  // Whether Key's drawing, finished or in flight, is of Subject at Scale and covers Needed (the
  // part in view, in the picture's pixels at Scale). Marks the place used.
  bool Serves(const TKey& Key, const TSubject& Subject, TImageScale Scale, const TRect& Needed) {
    auto it = FEntries.find(Key);
    if (it == FEntries.end()) return false;
    it->second.Used = ++FUseClock;
    return it->second.Subject == Subject && TWorkerImagesBase::Serves(it->second, Scale, Needed);
  }

  // Starts drawing Area (AreaToDraw's) of Subject at Scale for Key, in place of the drawing in
  // flight; meanwhile Key shows its first look (the rule above). QuickLook: the owner's own, or
  // none.
  void Start(const TKey& Key, const TSubject& Subject, TImageScale Scale, const TRect& Area, const TRect& Needed,
             TDraw Draw, const TQuickLook& QuickLook = {}) {
    auto [it, added] = FEntries.try_emplace(Key);
    TEntryOf& entry = it->second;
    entry.Used = ++FUseClock;
    const TWorkerImage* last = !added && entry.Subject == Subject && !entry.Shown.Image.Empty()
                                   ? &entry.Shown
                                   : LastOf(Subject, Key);
    if (!last || !StandsIn(*last, Scale, Needed, bool(QuickLook)))
      entry.Shown = QuickLookOf(Scale, Area, Needed, QuickLook);
    else if (last != &entry.Shown)
      entry.Shown = *last;
    entry.Subject = Subject;
    StartJob(entry, Scale, Area, std::move(Draw), [this, Key] {
      auto found = FEntries.find(Key);
      if (found == FEntries.end()) return;
      const std::vector<std::uintptr_t> windows = std::exchange(found->second.Windows, {});
      if (FReady) FReady(Key, windows);
    });
  }

  // What Key shows now: its finished image, or its first look (an empty image: nothing) while
  // it draws; the window being painted (WindowBeingPainted) is then among those told it is
  // finished.
  TWorkerImage Show(const TKey& Key) {
    auto it = FEntries.find(Key);
    if (it == FEntries.end()) return {};
    if (!it->second.Finished && it->second.Job.Pending()) Waits(it->second);
    return it->second.Shown;
  }

  bool Has(const TKey& Key) const { return FEntries.count(Key) != 0; }
  // Key's drawing is finished for the subject, scale and area it was last started for.
  bool Finished(const TKey& Key) const {
    auto it = FEntries.find(Key);
    return it != FEntries.end() && it->second.Finished;
  }
  // Key's drawing is in flight.
  bool InFlight(const TKey& Key) const {
    auto it = FEntries.find(Key);
    return it != FEntries.end() && it->second.Job.Pending();
  }
  int Count() const { return int(FEntries.size()); }
  int ImagesKept() const {
    return int(std::count_if(FEntries.begin(), FEntries.end(), [](const auto& e) { return !e.second.Shown.Image.Empty(); }));
  }

  // Stops the drawings of the places out of view (InView false), and drops their images while
  // those take more pixels than the budget, the places used longest ago first. The keys dropped.
  template <class TInView> std::vector<TKey> Trim(const TInView& InView) {
    std::vector<TKey> dropped;
    Int64 outOfView = 0;
    std::vector<typename TEntries::iterator> out;
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
      if (InView(it->first)) continue;
      it->second.Job.Cancel();
      outOfView += PixelsOf(it->second.Shown.Area);
      out.push_back(it);
    }
    if (outOfView <= FOptions.KeptPixels) return dropped;
    std::sort(out.begin(), out.end(), [](auto A, auto B) { return A->second.Used < B->second.Used; });
    for (auto it : out) {
      if (outOfView <= FOptions.KeptPixels) break;
      outOfView -= PixelsOf(it->second.Shown.Area);
      dropped.push_back(it->first);
      FEntries.erase(it);
    }
    return dropped;
  }

  // Forgets Key (its drawing in flight dropped).
  void Forget(const TKey& Key) { FEntries.erase(Key); }
  // Forgets every place (every drawing in flight dropped).
  void Clear() { FEntries.clear(); }

private:
  struct TEntryOf : TEntry {
    TSubject Subject{};
  };
  using TEntries = std::map<TKey, TEntryOf>;

  // The image of Subject used last at another place than Except, or none.
  const TWorkerImage* LastOf(const TSubject& Subject, const TKey& Except) const {
    const TEntryOf* best = nullptr;
    for (const auto& [key, e] : FEntries)
      if (!(key == Except) && e.Subject == Subject && !e.Shown.Image.Empty() && (!best || e.Used > best->Used)) best = &e;
    return best ? &best->Shown : nullptr;
  }

  void WindowGone(std::uintptr_t Window) override {
    for (auto& [key, e] : FEntries) DropWindow(e, Window);
  }

  TReady FReady;
  TEntries FEntries;
};
