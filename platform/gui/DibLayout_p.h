#pragma once
// Private to platform/gui and its tests: the headers of device-independent bitmaps, as BMP
// files, icon files and cursor files hold them, read in one place. Every field is checked
// against the bytes there are before any offset made from it is used, so a layout either lies
// whole inside the data or is refused with the reason; the decoders then index only inside it.
#include "core/System.h"

#include <QtGui/QImage>

#include <cstddef>
#include <cstdint>

// A bitmap's parts as offsets from the start of its header (the BITMAPINFOHEADER or the older
// BITMAPCOREHEADER).
struct TDibParts {
  int Width = 0, Height = 0;  // Height counts the colour rows only (an icon's header counts its mask too)
  bool TopDown = false;
  int Bits = 0;
  std::uint32_t Compression = 0;
  std::size_t HeaderSize = 0;
  std::size_t Colours = 0, ColourSize = 4;  // entries of the colour table, and bytes per entry
  std::size_t ColoursAt = 0;                // the colour table (after the header and any bit masks)
  std::size_t PixelsAt = 0, Stride = 0;     // the colour rows, bottom row first unless TopDown
  std::size_t MaskAt = 0, MaskStride = 0;   // an icon's 1-bit transparency mask; MaskStride 0 when absent
};

// The largest picture the readers accept: what no drawing could need is refused before memory
// is taken for it (the toolkit's own readers stop at the same size).
constexpr std::int64_t kMaxPicturePixels = std::int64_t(8192) * 8192;  // 256 MB in 32-bit pixels

// The bitmap whose header starts at Dib, with Size bytes from there to the end of the data.
// An icon's image (Icon) counts its mask in the height, keeps its rows uncompressed and must
// hold all of them. '' when Layout was filled, else why not.
String ReadDibLayout(const Byte* Dib, std::size_t Size, bool Icon, TDibParts& Layout);

// A BMP file: its file header, then ReadDibLayout; the rows must start inside the data, and
// rows stored uncompressed must all be there.
String ReadBmpLayout(const Byte* Data, std::size_t Size, TDibParts& Layout);

// The best image of an icon or cursor file (the largest, then the deepest) with the hot spot of
// a cursor (an icon's is 0, 0): PNG data or a DIB with its transparency mask. '' when it was
// read, else why not.
struct TIconFileImage {
  QImage Image;  // ARGB32
  int HotX = 0, HotY = 0;
  bool Cursor = false;
};
String DecodeIconFile(const Byte* Data, std::size_t Size, TIconFileImage& Out);
