#pragma once
// TPageImages: a preview's pages drawn into images off the user-interface thread, so a
// window's paint only copies pixels, whatever the page holds (texts at 400 %, bitmaps, played
// metafiles that take seconds). Every preview of the system paints its pages through it: the
// report's, the older engine's and the grid's.
//
// A page is recorded where the preview shows it (its owner's Record: onto a metafile canvas,
// or the page's own recording placed on the sheet: a TPageRecording), once for each state of
// the page (a TPageState: the store, its revision, the zoom, anything else its look depends
// on); a worker draws it from the recording into an image. The images are kept by the workers'
// image cache (gui/WorkerImages.h), whose rules a page follows as every picture a window shows:
// the area drawn (the whole page when it is not too large, else the part in view and as much
// again around it), the first look until the image is finished (the last image of the same
// page stretched to the new zoom, so a zoom shows at once; else, as the owner chooses, nothing
// (the sheet's white) or the recording drawn here without its played pictures), the drawings
// (one belongs to the page's state it was started for: a change starts another and drops the
// one in flight, so nothing off the thread ever touches a page, the store or the window; a
// drawing dropped, and that of a page gone out of view, stops at the next record it draws,
// nobody waiting for it, and the page is drawn again when it comes back) and the trim (images
// of pages out of view go first once their pixels pass a budget).
#include "core/Types.h"
#include "gui/RasterImage.h"
#include "gui/WorkerImages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TCanvas;
class TMetafile;

// What a page's look depends on: two equal states draw the same pixels.
struct TPageState {
  const void* Store = nullptr;  // the pages the page belongs to
  std::uint64_t Revision = 0;   // of the page in its store
  Extended Zoom = 0;
  int Extra = 0;                // anything else (the page count a page shows)
  bool operator==(const TPageState&) const = default;
};

// A page's recording and where it lies on the sheet (the sheet's pixels at the state's zoom).
struct TPageRecording {
  std::shared_ptr<TMetafile> Metafile;
  TRect Place;
};

class TPageImages {
public:
  // What shows of a page whose image is not drawn yet and has no image at another zoom.
  enum class TFirstLook {
    Blank,            // the sheet's white: the window's thread draws nothing of the page
    WithoutDrawings,  // the recording without its played metafiles, drawn on the window's thread
  };
  struct TOptions {
    TFirstLook FirstLook = TFirstLook::Blank;
    // Pages whose recording plays no metafile draw straight onto the window (Paint answers
    // false): a preview whose pages are quick to draw keeps them sharp at once.
    bool OnlyPlayedPages = false;
  };
  // Records page Index of the state asked for, whole, at the state's zoom.
  using TRecord = std::function<TPageRecording()>;
  // Whether a page may play metafiles (asked once per store and revision, before recording);
  // a page that cannot draws straight when OnlyPlayedPages.
  using TMayPlay = std::function<bool()>;

  // Ready(Index): page Index's image was finished; the view repaints the page.
  TPageImages(TOptions Options, std::function<void(int Index)> Ready);
  ~TPageImages();
  TPageImages(const TPageImages&) = delete;
  TPageImages& operator=(const TPageImages&) = delete;

  // Paints page Index onto Canvas (a window's paint): Frame is the page's frame on the canvas
  // (the frame's size is the sheet's, Sheet its part the page draws on, in the frame's own
  // coordinates); the part of the frame within the canvas's clip shows the page's image, or
  // its first look, where the caller has filled the sheet white. False when the page draws
  // straight (OnlyPlayedPages): the caller draws it. Outside a window's paint (a copy of the
  // window into a bitmap, which wants the page at once) the recording is drawn here; it is kept
  // while the page stays in view (Trim), so copies taken at each step of a scroll record each
  // page once.
  bool Paint(TCanvas* Canvas, int Index, const TPageState& State, const TRect& Frame, const TRect& Sheet,
             const TRecord& Record, const TMayPlay& MayPlay = {});

  // What to show of page Index inside its frame: Sheet and Visible (the part of the frame in
  // view) in the frame's coordinates. False when the page draws
  // straight; else Image to draw into Area (the frame's coordinates), finished or a first look
  // (an empty image for a blank one).
  bool Find(int Index, const TPageState& State, const TRect& Sheet, const TRect& Visible,
            const TRecord& Record, const TMayPlay& MayPlay, TRasterImage& Image, TRect& Area);

  // Whether page Index's image is finished for the state it was last asked for; false for a
  // page that draws straight and one never asked for.
  bool Finished(int Index) const;
  // Whether the last Find of page Index showed an image (the page does not draw straight).
  bool ShowsImage(int Index) const;
  // How many pages have an image kept.
  int ImagesKept() const;
  // Drops the drawings in flight of the pages not in InView, and their images while those take
  // more than their budget, the pages seen longest ago first; a view calls it after a paint.
  void Trim(const std::vector<int>& InView);
  // Forgets every page and drops every drawing in flight.
  void Clear();

private:
  // What a page's image shows apart from the zoom: images of the same look stand in for each
  // other at another zoom.
  struct TLook {
    int Index = 0;
    const void* Store = nullptr;
    std::uint64_t Revision = 0;
    int Extra = 0;
    bool operator==(const TLook&) const = default;
  };
  struct TPage {
    TPageState State;
    bool Known = false;
    bool Plain = false;  // draws straight onto the window
    // The page recorded for this state: a part of it coming into view is drawn from it, the
    // page not recorded again on this thread.
    TPageRecording Recording;
  };
  // A page recorded outside a window's paint, for the state it was recorded in.
  struct TRecorded {
    TPageState State;
    TPageRecording Recording;
  };
  // Page Index recorded in State: the one kept for it, else recorded now and kept.
  const TPageRecording& RecordingFor(int Index, const TPageState& State, const TRecord& Record);
  static TLook LookOf(int Index, const TPageState& State) { return {Index, State.Store, State.Revision, State.Extra}; }
  void MarkPlain(int Index, TPage& Page, const TPageState& State);
  bool Draw(int Index, TPage& Page, const TPageState& State, const TRect& Area, const TRect& Needed,
            const TRecord& Record);

  TOptions FOptions;
  std::function<void(int Index)> FReady;
  std::map<int, TPage> FPages;
  TWorkerImages<int, TLook> FImages;
  std::map<int, TRecorded> FRecorded;
};
