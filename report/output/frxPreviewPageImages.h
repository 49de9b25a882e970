#pragma once
// The report preview's pages drawn into images off the user-interface thread, so the window
// answers while a picture that takes seconds is drawn. A page's state is its store, its
// revision, the zoom and the page count it shows.
#include "core/Types.h"
#include "print/PageImages.h"

#include <functional>
#include <vector>

class TfrxPreviewPages;
class TRasterImage;

// The report's pages through the previews' one path of page images (print/PageImages.h): a
// page that plays no metafile from outside draws straight, as it always did; one that does
// first shows its recording without its played pictures.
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
  bool Finished(int Index) const { return FImages.Finished(Index); }
  bool ShowsImage(int Index) const { return FImages.ShowsImage(Index); }
  int ImagesKept() const { return FImages.ImagesKept(); }
  void Trim(const std::vector<int>& InView) { FImages.Trim(InView); }
  void Clear() { FImages.Clear(); }

private:
  TPageImages FImages;
};
