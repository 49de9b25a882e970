#pragma once
// TMetafileSnapshot: a recorded page drawn into pixels off the user-interface thread. A
// snapshot copies a metafile's records on the user-interface thread and shares nothing with
// it that that thread may use or change meanwhile: fonts, paths and texture brushes are copied
// apart; images and played metafiles are shared, since they never change. It is then drawn on
// one thread at a time, whichever, and freed on any.
#include "core/Types.h"
#include "gui/RasterImage.h"

#include <atomic>
#include <memory>

class TMetafile;
struct TMetafileData;

class TMetafileSnapshot {
public:
  explicit TMetafileSnapshot(const TMetafile& Source);
  ~TMetafileSnapshot();
  TMetafileSnapshot(const TMetafileSnapshot&) = delete;
  TMetafileSnapshot& operator=(const TMetafileSnapshot&) = delete;

  // The recording's frame, in its pixels.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Whether it holds drawings kept whole (played metafiles), which may take long to draw.
  bool KeepsDrawings() const { return FKeepsDrawings; }

  // Width × Height pixels of Background (a colour of its own, not a system colour) with the
  // recording on them, scaled from its frame; with the kept drawings when Drawings, else
  // without them (quick: a first look at the page). Once Cancelled is set it stops between two
  // records and the image is left unfinished.
  TRasterImage Render(int Width, int Height, TColor Background, bool Drawings,
                      const std::atomic<bool>* Cancelled = nullptr) const;
  // The part Part (of those Width × Height pixels) alone: an image of Part's size.
  TRasterImage RenderPart(int Width, int Height, const TRect& Part, TColor Background, bool Drawings,
                          const std::atomic<bool>* Cancelled = nullptr) const;
  // The part Part of a sheet on which the recording is scaled into Place (the sheet's pixels),
  // Background elsewhere: an image of Part's size.
  TRasterImage RenderPlaced(const TRect& Place, const TRect& Part, TColor Background, bool Drawings,
                            const std::atomic<bool>* Cancelled = nullptr) const;

private:
  std::unique_ptr<TMetafileData> FData;
  int FWidth = 0, FHeight = 0;
  bool FKeepsDrawings = false;
};
