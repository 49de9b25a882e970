#pragma once
// Private to platform: what stands behind a TRasterImage.
#include "gui/RasterImage.h"

#include <QtGui/QImage>

struct TRasterImage::TPixels {
  // Format_RGB32, or ARGB32 premultiplied where what lies under shows through (a metafile drawn
  // for a window); never changed once the image is made.
  QImage Image;
};
