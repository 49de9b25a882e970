#pragma once
// The preview's pages that play metafiles from outside, drawn into images off the
// user-interface thread, so the window answers while a picture that takes seconds is drawn.
//
// Such a page is recorded where the preview shows it (a quick recording keeps each played
// metafile as one record) and the recording is drawn into an image by a worker thread. Until
// that image is finished the page shows a first look: the last image of the same page
// stretched to the new zoom (a zoom shows at once), or else the recording drawn without its
// played pictures. Every other page draws straight onto the window, as it always did.
//
// A drawing belongs to the page's state it was started for (the store, the page's revision,
// the zoom, the page count it shows, the part of the page): a change starts another and the
// one in flight is dropped, so nothing off the thread ever touches a page, the store or the
// window; a drawing finished for a state gone is dropped unseen. A drawing dropped stops at the
// next drawing of its pictures (nobody waits for it), and so does that of a page gone out of
// view, drawn again when the page comes back. Images of pages out of view go first once their
// pixels pass a budget.
#include "core/Types.h"
#include "gui/Background.h"
#include "gui/RasterImage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TfrxPreviewPages;
class TMetafile;

class TfrxPageImages {
public:
  // Ready(Index): page Index's image was finished; the view repaints the page.
  explicit TfrxPageImages(std::function<void(int Index)> Ready);
  ~TfrxPageImages();

  // What to show of page Index at Zoom inside its frame: Sheet is the frame's size (pixels at
  // Zoom), Visible the part of it in view (the frame's own coordinates). False when the page
  // draws straight onto the window; else Image to draw into Area (the frame's coordinates),
  // finished or a first look while a worker draws it.
  bool Find(TfrxPreviewPages* Pages, int Index, Extended Zoom, TPoint Sheet, const TRect& Visible,
            TRasterImage& Image, TRect& Area);
  // Whether page Index's image is finished for the state it was last asked for; false for a
  // page that draws straight onto the window and one never asked for.
  bool Finished(int Index) const;
  // Whether the last Find of page Index showed an image (the page plays metafiles).
  bool ShowsImage(int Index) const;
  // How many pages have an image kept.
  int ImagesKept() const;
  // Drops the drawings in flight of the pages not in InView, and their images while those take
  // more than their budget, the pages seen longest ago first; a view calls it after a paint.
  void Trim(const std::vector<int>& InView);
  // Forgets every page and drops every drawing in flight.
  void Clear();

private:
  struct TEntry {
    const TfrxPreviewPages* Store = nullptr;
    std::uint64_t Revision = 0;
    bool Known = false;
    bool Plain = false;  // draws straight onto the window
    Extended Zoom = 0;
    int PageCount = 0;
    TRect Area;        // of the drawing in flight or finished, in the frame at Zoom
    // The whole page recorded at Zoom for this state: a part of it coming into view is drawn
    // from it, the page not drawn again on this thread.
    std::shared_ptr<TMetafile> Recording;
    TRasterImage Shown;
    TRect ShownArea;   // where Shown goes, in the frame at ShownZoom
    Extended ShownZoom = 1;
    bool Finished = false;    // the drawing for this state is finished
    TBackgroundJob Job;
    std::uint64_t Used = 0;
  };
  // Records the page whole (unless its recording for this state is kept) and starts drawing
  // Area of it; false when it turns out to draw straight.
  bool Draw(TfrxPreviewPages* Pages, int Index, TEntry& Entry, Extended Zoom, std::uint64_t Revision, TPoint Sheet,
            const TRect& Area, const TRect& Needed);

  std::function<void(int Index)> FReady;
  std::map<int, TEntry> FEntries;
  std::uint64_t FUseClock = 0;
};
