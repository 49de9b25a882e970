// A preview's pages drawn into images off the user-interface thread (PageImages.h).
#include "print/PageImages.h"

#include "gui/Graphics.h"
#include "gui/WinGDI.h"
#include "gui/WindowPaint.h"
#include "print/Metafile.h"
#include "print/MetafileSnapshot.h"

#include <algorithm>
#include <cmath>

namespace {

// A whole page is drawn into one image up to this many pixels (an A4 page at about 370 %);
// beyond, the part in view and as much again around it.
constexpr Int64 kWholePagePixels = Int64(12) << 20;
// The images kept of pages out of sight, in pixels (four bytes each): those seen longest ago go
// first. The pages in sight keep theirs whatever they take.
constexpr Int64 kKeptPixels = Int64(24) << 20;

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

TPageImages::TPageImages(TOptions Options, std::function<void(int Index)> Ready)
    : FOptions(Options), FReady(std::move(Ready)) {}

TPageImages::~TPageImages() = default;

bool TPageImages::Paint(TCanvas* Canvas, int Index, const TPageState& State, const TRect& Frame, const TRect& Sheet,
                        const TRecord& Record, const TMayPlay& MayPlay) {
  if (!WindowBeingPainted()) {
    if (FOptions.OnlyPlayedPages) return false;
    const TPageRecording& recording = RecordingFor(Index, State, Record);
    if (!recording.Metafile) return false;
    TRect place = recording.Place;
    OffsetRect(place, Frame.Left, Frame.Top);
    HDC dc = Canvas->Handle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, Frame.Left + Sheet.Left, Frame.Top + Sheet.Top, Frame.Left + Sheet.Right,
                      Frame.Top + Sheet.Bottom);
    recording.Metafile->Draw(Canvas, place);
    RestoreDC(dc, saved);
    return true;
  }
  TRect clip;
  GetClipBox(Canvas->Handle(), &clip);
  TRect visible;
  IntersectRect(visible, clip, Frame);
  OffsetRect(visible, -Frame.Left, -Frame.Top);
  TRasterImage image;
  TRect area;
  if (!Find(Index, State, Sheet, visible, Record, MayPlay, image, area))
    return false;
  if (!image.Empty()) {
    OffsetRect(area, Frame.Left, Frame.Top);
    image.Draw(Canvas, area);
  }
  return true;
}

const TPageRecording& TPageImages::RecordingFor(int Index, const TPageState& State, const TRecord& Record) {
  // The recording a window's paint made of the page in the same state serves as well.
  if (auto it = FEntries.find(Index); it != FEntries.end()) {
    const TEntry& entry = it->second;
    if (entry.Known && !entry.Plain && entry.State == State && entry.Recording.Metafile) return entry.Recording;
  }
  TRecorded& kept = FRecorded[Index];
  if (!kept.Recording.Metafile || !(kept.State == State)) {
    kept.Recording = Record();
    kept.State = State;
  }
  return kept.Recording;
}

bool TPageImages::SameButZoom(const TEntry& Entry, const TPageState& State) const {
  return Entry.Known && !Entry.Plain && Entry.State.Store == State.Store && Entry.State.Revision == State.Revision &&
         Entry.State.Extra == State.Extra;
}

void TPageImages::MarkPlain(TEntry& Entry, const TPageState& State) {
  Entry = TEntry{};
  Entry.State = State;
  Entry.Known = Entry.Plain = true;
}

bool TPageImages::Find(int Index, const TPageState& State, const TRect& Sheet, const TRect& Visible,
                       const TRecord& Record, const TMayPlay& MayPlay, TRasterImage& Image, TRect& Area) {
  TEntry& entry = FEntries[Index];
  entry.Used = ++FUseClock;
  const bool sameStore = entry.Known && entry.State.Store == State.Store && entry.State.Revision == State.Revision;
  if (entry.Plain && sameStore) return false;
  if (FOptions.OnlyPlayedPages && !sameStore && MayPlay && !MayPlay()) {
    MarkPlain(entry, State);
    return false;
  }
  TRect needed;
  IntersectRect(needed, Visible, Sheet);
  // The same state, its drawing finished or in flight (one dropped out of view is drawn again).
  const bool same = entry.Known && !entry.Plain && entry.State == State && Contains(entry.Area, needed) &&
                    (entry.Finished || entry.Job.Pending());
  if (!same) {
    TRect area = Sheet;
    if (PixelsOf(Sheet) > kWholePagePixels) {
      // Too large to draw whole: the part in view, grown by its own size on every side.
      TRect grown{needed.Left - needed.Width(), needed.Top - needed.Height(), needed.Right + needed.Width(),
                  needed.Bottom + needed.Height()};
      IntersectRect(area, grown, Sheet);
    }
    if (IsRectEmpty(area)) {
      // Nothing of the sheet shows.
      Image = TRasterImage{};
      return true;
    }
    if (!Draw(Index, entry, State, area, needed, Record)) return false;
  }
  Image = entry.Shown;
  Area = entry.ShownZoom == State.Zoom ? entry.ShownArea : Rezoomed(entry.ShownArea, entry.ShownZoom, State.Zoom);
  return true;
}

bool TPageImages::Draw(int Index, TEntry& Entry, const TPageState& State, const TRect& Area, const TRect& Needed,
                       const TRecord& Record) {
  // The page in this state is recorded once: a part of it scrolled into view is drawn from the
  // recording kept.
  const bool recorded = Entry.Recording.Metafile && Entry.Known && !Entry.Plain && Entry.State == State;
  if (!recorded) Entry.Recording = Record();
  if (!Entry.Recording.Metafile) {
    MarkPlain(Entry, State);
    return false;
  }
  // A snapshot of its own for each drawing: the one in flight before may still be drawing its
  // own on a worker.
  auto snapshot = std::make_shared<const TMetafileSnapshot>(*Entry.Recording.Metafile);
  if (FOptions.OnlyPlayedPages && !snapshot->KeepsDrawings()) {
    // Its metafiles cannot be played (they draw as crossed frames, quickly), or it has none.
    MarkPlain(Entry, State);
    return false;
  }
  const TRect place = Entry.Recording.Place;
  // The last look of the same page, stretched to the new zoom, until the new drawing is
  // finished: a zoom shows at once, and zooming on while it draws keeps it.
  bool keep = SameButZoom(Entry, State) && !Entry.Shown.Empty();
  if (keep && FOptions.FirstLook == TFirstLook::WithoutDrawings) {
    // It must still cover what is in view (a pixel of rounding aside), else the quicker look
    // of the part in view is drawn here.
    TRect covers = Rezoomed(Entry.ShownArea, Entry.ShownZoom, State.Zoom);
    covers = TRect{covers.Left - 1, covers.Top - 1, covers.Right + 1, covers.Bottom + 1};
    keep = Contains(covers, Needed);
  }
  if (!keep) {
    Entry.Shown = TRasterImage{};
    Entry.ShownArea = TRect{};
    Entry.ShownZoom = State.Zoom;
    if (FOptions.FirstLook == TFirstLook::WithoutDrawings) {
      // Of the part in view alone: a page zoomed far is many windows large, and this is drawn
      // here, on the window's thread.
      TRect part;
      IntersectRect(part, Needed, Area);
      Entry.Shown = snapshot->RenderPlaced(place, part, clWhite, false);
      Entry.ShownArea = part;
    }
  }
  Entry.State = State;
  Entry.Known = true;
  Entry.Plain = false;
  Entry.Area = Area;
  Entry.Finished = false;
  auto result = std::make_shared<TRasterImage>();
  const TRect part = Area;
  // Starting the new drawing drops the one in flight for the page's earlier state.
  Entry.Job = TBackgroundJob::Start(
      [snapshot, result, place, part](const std::atomic<bool>& Cancelled) {
        *result = snapshot->RenderPlaced(place, part, clWhite, true, &Cancelled);
      },
      [this, Index, result] {
        auto it = FEntries.find(Index);
        if (it == FEntries.end()) return;
        TEntry& entry = it->second;
        // An image that could not be made (no memory for it) leaves the first look.
        if (!result->Empty()) {
          entry.Shown = *result;
          entry.ShownArea = entry.Area;
          entry.ShownZoom = entry.State.Zoom;
        }
        entry.Finished = true;
        if (FReady) FReady(Index);
      });
  return true;
}

void TPageImages::Trim(const std::vector<int>& InView) {
  auto inView = [&](int Index) { return std::find(InView.begin(), InView.end(), Index) != InView.end(); };
  for (auto& [index, e] : FEntries)
    if (!inView(index)) e.Job.Cancel();
  std::erase_if(FRecorded, [&](const auto& Kept) { return !inView(Kept.first); });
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

bool TPageImages::Finished(int Index) const {
  auto it = FEntries.find(Index);
  return it != FEntries.end() && it->second.Known && !it->second.Plain && it->second.Finished;
}

bool TPageImages::ShowsImage(int Index) const {
  auto it = FEntries.find(Index);
  return it != FEntries.end() && it->second.Known && !it->second.Plain;
}

int TPageImages::ImagesKept() const {
  return int(std::count_if(FEntries.begin(), FEntries.end(), [](const auto& e) { return !e.second.Shown.Empty(); }));
}

void TPageImages::Clear() {
  FEntries.clear();
  FRecorded.clear();
}
