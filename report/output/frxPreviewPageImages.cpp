#include "report/output/frxPreviewPageImages.h"

#include "gui/Graphics.h"
#include "gui/Window.h"
#include "gui/metafile/ForeignMetafile.h"
#include "print/Metafile.h"
#include "print/MetafileSnapshot.h"
#include "report/common/frxKind.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/store/frxPreviewPages.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A whole page is drawn into one image up to this many pixels (an A4 page at about 370 %);
// beyond, the part in view and as much again around it.
constexpr Int64 kWholePagePixels = Int64(12) << 20;
// The images kept of pages out of sight, in pixels (four bytes each): those seen longest ago go
// first. The pages in sight keep theirs whatever they take.
constexpr Int64 kKeptPixels = Int64(24) << 20;

// Whether drawing the page plays a metafile from outside, whose drawing may take long.
bool PlaysMetafiles(TfrxReportPage* Page) {
  auto plays = [](const TfrxPictureView* View) {
    auto* metafile = View ? dynamic_cast<const TForeignMetafile*>(View->Picture()->Graphic()) : nullptr;
    return metafile && !metafile->Empty();
  };
  if (plays(Page->BackPictureView())) return true;
  for (TfrxComponent* c : Page->AllObjects())
    if (plays(KindOf<TfrxPictureView>(c))) return true;
  return false;
}

Int64 PixelsOf(const TRect& R) { return Int64(std::max(0, R.Width())) * std::max(0, R.Height()); }

bool Contains(const TRect& Outer, const TRect& Inner) {
  return IsRectEmpty(Inner) || (Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
                                Inner.Bottom <= Outer.Bottom);
}

// A rectangle of the frame at one zoom, where it lies at another.
TRect Rezoomed(const TRect& R, Extended From, Extended To) {
  auto at = [&](int V) { return int(std::lround(double(V * To / From))); };
  return TRect{at(R.Left), at(R.Top), at(R.Right), at(R.Bottom)};
}

}  // namespace

TfrxPageImages::TfrxPageImages(std::function<void(int Index)> Ready) : FReady(std::move(Ready)) {}

TfrxPageImages::~TfrxPageImages() = default;

bool TfrxPageImages::Find(TfrxPreviewPages* Pages, int Index, Extended Zoom, TPoint Sheet, const TRect& Visible,
                          TRasterImage& Image, TRect& Area) {
  if (!Pages || Index < 0 || Index >= Pages->Count()) return false;
  TEntry& entry = FEntries[Index];
  entry.Used = ++FUseClock;
  const std::uint64_t revision = Pages->PageRevision(Index);
  if (!entry.Known || entry.Store != Pages || entry.Revision != revision) {
    TfrxReportPage* page = Pages->GetPage(Index);
    if (!page || !PlaysMetafiles(page)) {
      entry = TEntry{};
      entry.Store = Pages;
      entry.Revision = revision;
      entry.Known = entry.Plain = true;
      return false;
    }
  } else if (entry.Plain) {
    return false;
  }
  // The sheet inside its frame line: what the page draws on.
  const TRect inside{1, 1, Sheet.X - 1, Sheet.Y - 1};
  TRect needed;
  IntersectRect(needed, Visible, inside);
  const int count = Pages->ShowsPageCount(Index) ? Pages->Count() : 0;
  // The same state, its drawing finished or in flight (one dropped out of view is drawn again).
  const bool same = entry.Known && !entry.Plain && entry.Store == Pages && entry.Revision == revision &&
                    entry.Zoom == Zoom && entry.PageCount == count && Contains(entry.Area, needed) &&
                    (entry.Finished || entry.Job.Pending());
  if (!same) {
    TRect area = inside;
    if (PixelsOf(inside) > kWholePagePixels) {
      // Too large to draw whole: the part in view, grown by its own size on every side.
      TRect grown{needed.Left - needed.Width(), needed.Top - needed.Height(), needed.Right + needed.Width(),
                  needed.Bottom + needed.Height()};
      IntersectRect(area, grown, inside);
    }
    if (IsRectEmpty(area)) return false;
    if (!Draw(Pages, Index, entry, Zoom, revision, Sheet, area, needed)) return false;
  }
  Image = entry.Shown;
  Area = entry.ShownZoom == Zoom ? entry.ShownArea : Rezoomed(entry.ShownArea, entry.ShownZoom, Zoom);
  return !Image.Empty();
}

bool TfrxPageImages::Draw(TfrxPreviewPages* Pages, int Index, TEntry& Entry, Extended Zoom, std::uint64_t Revision,
                          TPoint Sheet, const TRect& Area, const TRect& Needed) {
  const int shownCount = Pages->ShowsPageCount(Index) ? Pages->Count() : 0;
  // The page at this zoom is recorded once: a part of it scrolled into view is drawn from the
  // recording kept. The recording keeps each played metafile as one record: it takes no
  // longer than the page's other objects do.
  const bool recorded = Entry.Recording && Entry.Known && !Entry.Plain && Entry.Store == Pages &&
                        Entry.Revision == Revision && Entry.Zoom == Zoom && Entry.PageCount == shownCount;
  if (!recorded) {
    auto recording = std::make_shared<TMetafile>();
    recording->SetWidth(Sheet.X);
    recording->SetHeight(Sheet.Y);
    {
      HDC screen = GetDC(0);
      TMetafileCanvas canvas(recording.get(), screen);
      Pages->DrawPage(Index, &canvas, Zoom, Zoom, 0, 0);
      ReleaseDC(0, screen);
    }
    Entry.Recording = std::move(recording);
  }
  // Drawn, the page knows whether it shows the page count.
  const int count = Pages->ShowsPageCount(Index) ? Pages->Count() : 0;
  // A snapshot of its own for each drawing: the one in flight before may still be drawing its
  // own on a worker.
  auto snapshot = std::make_shared<const TMetafileSnapshot>(*Entry.Recording);
  if (!snapshot->KeepsDrawings()) {
    // Its metafiles cannot be played: they draw as crossed frames, quickly.
    Entry = TEntry{};
    Entry.Store = Pages;
    Entry.Revision = Revision;
    Entry.Known = Entry.Plain = true;
    return false;
  }
  // The last look of the same page, stretched to the new zoom, until the new drawing is
  // finished: a zoom shows at once, and zooming on while it draws keeps it. Else the page
  // without its played pictures.
  bool keep = Entry.Known && !Entry.Plain && !Entry.Shown.Empty() && Entry.Store == Pages &&
              Entry.Revision == Revision && Entry.PageCount == count;
  if (keep) {
    // It must still cover what is in view (a pixel of rounding aside).
    TRect covers = Rezoomed(Entry.ShownArea, Entry.ShownZoom, Zoom);
    covers = TRect{covers.Left - 1, covers.Top - 1, covers.Right + 1, covers.Bottom + 1};
    keep = Contains(covers, Needed);
  }
  if (!keep) {
    // Of the part in view alone: a page zoomed far is many windows large, and this is drawn
    // here, on the window's thread.
    TRect part;
    IntersectRect(part, Needed, Area);
    Entry.Shown = snapshot->RenderPart(Sheet.X, Sheet.Y, part, clWhite, false);
    Entry.ShownArea = part;
    Entry.ShownZoom = Zoom;
  }
  Entry.Store = Pages;
  Entry.Revision = Revision;
  Entry.Known = true;
  Entry.Plain = false;
  Entry.Zoom = Zoom;
  Entry.PageCount = count;
  Entry.Area = Area;
  Entry.Finished = false;
  auto result = std::make_shared<TRasterImage>();
  const TRect part = Area;
  // Starting the new drawing drops the one in flight for the page's earlier state.
  Entry.Job = TBackgroundJob::Start(
      [snapshot, result, Sheet, part](const std::atomic<bool>& Cancelled) {
        *result = snapshot->RenderPart(Sheet.X, Sheet.Y, part, clWhite, true, &Cancelled);
      },
      [this, Index, result] {
        auto it = FEntries.find(Index);
        if (it == FEntries.end()) return;
        TEntry& entry = it->second;
        // An image that could not be made (no memory for it) leaves the first look.
        if (!result->Empty()) {
          entry.Shown = *result;
          entry.ShownArea = entry.Area;
          entry.ShownZoom = entry.Zoom;
        }
        entry.Finished = true;
        if (FReady) FReady(Index);
      });
  return true;
}

void TfrxPageImages::Trim(const std::vector<int>& InView) {
  auto inView = [&](int Index) { return std::find(InView.begin(), InView.end(), Index) != InView.end(); };
  for (auto& [index, e] : FEntries)
    if (!inView(index)) e.Job.Cancel();
  for (;;) {
    Int64 outOfView = 0;
    auto oldest = FEntries.end();
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
      const TEntry& e = it->second;
      if (e.Plain || inView(it->first)) continue;
      outOfView += PixelsOf(e.ShownArea);
      if (oldest == FEntries.end() || e.Used < oldest->second.Used) oldest = it;
    }
    if (outOfView <= kKeptPixels || oldest == FEntries.end()) break;
    FEntries.erase(oldest);
  }
}

bool TfrxPageImages::Finished(int Index) const {
  auto it = FEntries.find(Index);
  return it != FEntries.end() && it->second.Known && !it->second.Plain && it->second.Finished;
}

bool TfrxPageImages::ShowsImage(int Index) const {
  auto it = FEntries.find(Index);
  return it != FEntries.end() && it->second.Known && !it->second.Plain;
}

int TfrxPageImages::ImagesKept() const {
  return int(std::count_if(FEntries.begin(), FEntries.end(), [](const auto& e) { return !e.second.Shown.Empty(); }));
}

void TfrxPageImages::Clear() { FEntries.clear(); }
