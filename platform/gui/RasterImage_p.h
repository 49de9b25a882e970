#pragma once
// Private to platform: what stands behind a TRasterImage.
#include "gui/RasterImage.h"

#include <QtGui/QImage>

struct TRasterImage::TPixels {
  QImage Image;  // Format_RGB32, never changed once the image is made
};
