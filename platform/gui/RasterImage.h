#pragma once
// TRasterImage: pixels made on any thread (a page drawn off the user-interface thread) and
// shown on a canvas on the user-interface thread. The pixels never change once made: copies
// share them, and a copy may pass from one thread to another.
#include "core/Types.h"
#include "gui/Colors.h"

#include <memory>

class TCanvas;

class TRasterImage {
public:
  TRasterImage() = default;
  // Width × Height pixels of Colour (an empty image when either is not positive).
  TRasterImage(int Width, int Height, TColor Colour);

  bool Empty() const { return !FPixels; }
  int Width() const;
  int Height() const;
  // The colour at a pixel (clNone outside the image).
  TColor Pixel(int X, int Y) const;

  // Onto the canvas (user-interface thread), stretched into Rect when its size differs, within
  // the canvas's clip.
  void Draw(TCanvas* Canvas, const TRect& Rect) const;

  // The pixels, for platform code (RasterImage_p.h).
  struct TPixels;
  explicit TRasterImage(std::shared_ptr<const TPixels> Pixels) : FPixels(std::move(Pixels)) {}
  const TPixels* Pixels() const { return FPixels.get(); }

private:
  std::shared_ptr<const TPixels> FPixels;
};
