#pragma once
// Private to the metafile player: palettes, device-independent bitmaps read within their
// record, and the corners of gradients (MetafilePlayBitmaps.cpp).
#include "gui/metafile/MetafilePlayRecord_p.h"

#include <QtGui/QImage>
#include <QtCore/QPointF>

#include <cstdint>
#include <vector>

struct TPlayPalette {
  std::vector<QRgb> Entries;
};

// A corner of a gradient: where it is (logical) and its colour.
struct TPlayVertex {
  QPointF At;
  QRgb Colour;
};

// A device-independent bitmap: its header (BITMAPINFO) and its bits, each within the record;
// a null image (and Why) when it cannot be read or is beyond the bounds. Usage DIB_PAL_COLORS
// reads its colour table as indices into Palette. The fourth byte of a 32-bit BI_RGB pixel is
// its alpha with KeepAlpha only (a blend of the source's alpha); otherwise the pixel is opaque.
QImage DecodeDib(TRecordView Info, TRecordView Bits, std::uint32_t Usage, const TPlayPalette* Palette,
                 bool KeepAlpha = false, String* Why = nullptr);
