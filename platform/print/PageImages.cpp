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
// beyond, the part in view and as much again around it. The images kept of pages out of sight,
// in pixels (four bytes each): those seen longest ago go first. The pages in sight keep theirs
// whatever they take.
constexpr TWorkerImagesOptions kPageImages{Int64(12) << 20, Int64(24) << 20};

}  // namespace

TPageImages::TPageImages(TOptions Options, std::function<void(int Index)> Ready)
    : FOptions(Options), FReady(std::move(Ready)), FImages(kPageImages, [this](const int& Index, const auto&) {
        if (FReady) FReady(Index);
      }) {}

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

void TPageImages::MarkPlain(int Index, TPage& Page, const TPageState& State) {
  Page = TPage{};
  Page.State = State;
  Page.Known = Page.Plain = true;
  FImages.Forget(Index);
}

const TPageRecording& TPageImages::RecordingFor(int Index, const TPageState& State, const TRecord& Record) {
  // The recording a window's paint made of the page in the same state serves as well.
  if (auto it = FPages.find(Index); it != FPages.end()) {
    const TPage& page = it->second;
    if (page.Known && !page.Plain && page.State == State && page.Recording.Metafile) return page.Recording;
  }
  TRecorded& kept = FRecorded[Index];
  if (!kept.Recording.Metafile || !(kept.State == State)) {
    kept.Recording = Record();
    kept.State = State;
  }
  return kept.Recording;
}

bool TPageImages::Find(int Index, const TPageState& State, const TRect& Sheet, const TRect& Visible,
                       const TRecord& Record, const TMayPlay& MayPlay, TRasterImage& Image, TRect& Area) {
  TPage& page = FPages[Index];
  const bool sameStore = page.Known && page.State.Store == State.Store && page.State.Revision == State.Revision;
  if (page.Plain && sameStore) return false;
  if (FOptions.OnlyPlayedPages && !sameStore && MayPlay && !MayPlay()) {
    MarkPlain(Index, page, State);
    return false;
  }
  TRect needed;
  IntersectRect(needed, Visible, Sheet);
  const TImageScale zoom{State.Zoom, State.Zoom};
  // The same state, its drawing finished or in flight (one dropped out of view is drawn again).
  if (!FImages.Serves(Index, LookOf(Index, State), zoom, needed)) {
    const TRect area = FImages.AreaToDraw(Sheet, needed, kPageImages.WholePixels);
    if (IsRectEmpty(area)) {
      // Nothing of the sheet shows.
      Image = TRasterImage{};
      return true;
    }
    if (!Draw(Index, page, State, area, needed, Record)) return false;
  }
  const TWorkerImage shown = FImages.Show(Index);
  Image = shown.Image;
  Area = shown.AreaAt(zoom);
  return true;
}

bool TPageImages::Draw(int Index, TPage& Page, const TPageState& State, const TRect& Area, const TRect& Needed,
                       const TRecord& Record) {
  // The page in this state is recorded once: a part of it scrolled into view is drawn from the
  // recording kept.
  const bool recorded = Page.Recording.Metafile && Page.Known && !Page.Plain && Page.State == State;
  if (!recorded) Page.Recording = Record();
  if (!Page.Recording.Metafile) {
    MarkPlain(Index, Page, State);
    return false;
  }
  // A snapshot of its own for each drawing: the one in flight before may still be drawing its
  // own on a worker.
  auto snapshot = std::make_shared<const TMetafileSnapshot>(*Page.Recording.Metafile);
  if (FOptions.OnlyPlayedPages && !snapshot->KeepsDrawings()) {
    // Its metafiles cannot be played (they draw as crossed frames, quickly), or it has none.
    MarkPlain(Index, Page, State);
    return false;
  }
  const TRect place = Page.Recording.Place;
  Page.State = State;
  Page.Known = true;
  Page.Plain = false;
  // The quicker first look: the recording without its played metafiles.
  TWorkerImages<int, TLook>::TQuickLook quick;
  if (FOptions.FirstLook == TFirstLook::WithoutDrawings)
    quick = [&](const TRect& Part) { return snapshot->RenderPlaced(place, Part, clWhite, false); };
  FImages.Start(
      Index, LookOf(Index, State), TImageScale{State.Zoom, State.Zoom}, Area, Needed,
      [snapshot, place](const TRect& Part, const std::atomic<bool>& Cancelled) {
        return snapshot->RenderPlaced(place, Part, clWhite, true, &Cancelled);
      },
      quick);
  return true;
}

void TPageImages::Trim(const std::vector<int>& InView) {
  auto inView = [&](int Index) { return std::find(InView.begin(), InView.end(), Index) != InView.end(); };
  for (int index : FImages.Trim(inView)) FPages.erase(index);
  std::erase_if(FRecorded, [&](const auto& Kept) { return !inView(Kept.first); });
}

bool TPageImages::Finished(int Index) const { return FImages.Finished(Index); }

bool TPageImages::ShowsImage(int Index) const { return FImages.Has(Index); }

int TPageImages::ImagesKept() const { return FImages.ImagesKept(); }

void TPageImages::Clear() {
  FImages.Clear();
  FPages.clear();
  FRecorded.clear();
}
