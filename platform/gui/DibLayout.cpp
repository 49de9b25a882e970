// Bitmap headers read against the bytes that hold them (BMP files, icon and cursor images),
// and the icon and cursor files decoded from what they lay out.
#include "gui/DibLayout_p.h"

#include "core/UserTexts.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t DibU16(const Byte* p) { return std::uint32_t(p[0] | (p[1] << 8)); }
std::uint32_t DibU32(const Byte* p) { return DibU16(p) | (DibU16(p + 2) << 16); }

// The header sizes the readers know: the old core header, then the info header and its
// longer forms (with bit masks, colour space, profile).
bool KnownHeaderSize(std::uint32_t n) { return n == 12 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124; }

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
// Icons are never larger than this: their pixels are set one by one.
constexpr int kMaxIconSide = 1024;

}  // namespace

String ReadDibLayout(const Byte* Dib, std::size_t Size, bool Icon, TDibParts& L) {
  L = TDibParts();
  if (Size < 4) return SPicHeaderCut;
  const std::uint32_t headerSize = DibU32(Dib);
  if (!KnownHeaderSize(headerSize) || (Icon && headerSize < 40)) return SPicHeaderSize;
  if (headerSize > Size) return SPicHeaderCut;
  L.HeaderSize = headerSize;
  std::int64_t width, height;
  if (headerSize == 12) {
    width = DibU16(Dib + 4);
    height = DibU16(Dib + 6);
    L.Bits = int(DibU16(Dib + 10));
    L.ColourSize = 3;
  } else {
    width = std::int32_t(DibU32(Dib + 4));
    height = std::int32_t(DibU32(Dib + 8));
    L.Bits = int(DibU16(Dib + 14));
    L.Compression = DibU32(Dib + 16);
  }
  if (Icon) {
    // The height counts the colour rows and the mask rows below them.
    if (height <= 0) return SPicSizeInvalid;
    height /= 2;
  } else if (height < 0) {
    L.TopDown = true;
    height = -height;
  }
  if (width <= 0 || height <= 0) return SPicSizeInvalid;
  if (width * height > kMaxPicturePixels || (Icon && (width > kMaxIconSide || height > kMaxIconSide)))
    return SPicTooLarge;
  L.Width = int(width);
  L.Height = int(height);
  const int b = L.Bits;
  if (Icon ? !(b == 1 || b == 4 || b == 8 || b == 24 || b == 32) : !(b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32))
    return SPicDepthUnknown;
  const std::uint32_t c = L.Compression;
  const bool knownCompression = c == kRgb || (c == kRle8 && b == 8) || (c == kRle4 && b == 4) ||
                                (c == kBitFields && (b == 16 || b == 32));
  if (!knownCompression || (Icon && c != kRgb) || (L.TopDown && (c == kRle8 || c == kRle4)))
    return SPicCompressionUnknown;
  // Three bit masks follow an info header of 40 bytes; the longer headers hold them.
  L.ColoursAt = headerSize + (c == kBitFields && headerSize == 40 ? 12 : 0);
  const std::uint32_t used = headerSize >= 40 ? DibU32(Dib + 32) : 0;
  L.Colours = used ? used : b <= 8 ? std::size_t(1) << b : 0;
  // Sizes in 64 bits: no product of these fields wraps.
  const std::uint64_t tableEnd = std::uint64_t(L.ColoursAt) + std::uint64_t(L.Colours) * L.ColourSize;
  if (tableEnd > Size) return SPicColoursCut;
  L.PixelsAt = std::size_t(tableEnd);
  L.Stride = std::size_t((std::uint64_t(width) * std::uint64_t(b) + 31) / 32 * 4);
  if (!Icon) return String();
  const std::uint64_t pixelsEnd = tableEnd + std::uint64_t(L.Stride) * std::uint64_t(height);
  if (pixelsEnd > Size) return SPicPixelsCut;
  const std::size_t maskStride = std::size_t((std::uint64_t(width) + 31) / 32 * 4);
  if (pixelsEnd + std::uint64_t(maskStride) * std::uint64_t(height) <= Size) {
    L.MaskAt = std::size_t(pixelsEnd);
    L.MaskStride = maskStride;
  } else if (b != 32) {
    // Only colours with their own transparency may come without the mask.
    return SPicMaskCut;
  }
  return String();
}

String ReadBmpLayout(const Byte* Data, std::size_t Size, TDibParts& L) {
  if (Size < 14 || Data[0] != 'B' || Data[1] != 'M') return SPicNoBitmapHeader;
  String why = ReadDibLayout(Data + 14, Size - 14, false, L);
  if (!why.empty()) return why;
  const std::uint64_t rowsAt = DibU32(Data + 10);
  if (rowsAt > Size) return SPicPixelsCut;
  // Rows stored as they are must all be there: the reader would make up the missing ones, and
  // a few bytes could ask for a picture of millions of rows. (Run-length rows have no size of
  // their own to check.)
  if ((L.Compression == kRgb || L.Compression == kBitFields) &&
      std::max<std::uint64_t>(rowsAt, 14 + L.PixelsAt) + std::uint64_t(L.Stride) * std::uint64_t(L.Height) > Size)
    return SPicPixelsCut;
  return String();
}

namespace {

// The rows of an icon's image decoded inside its checked layout.
QImage DecodeIconDib(const Byte* p, const TDibParts& L) {
  const int w = L.Width, h = L.Height, bits = L.Bits;
  const Byte* table = p + L.ColoursAt;
  QImage img(w, h, QImage::Format_ARGB32);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    const Byte* row = p + L.PixelsAt + std::size_t(h - 1 - y) * L.Stride;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t at = std::size_t(x);
      if (bits == 32) {
        out[x] = qRgba(row[at * 4 + 2], row[at * 4 + 1], row[at * 4], row[at * 4 + 3]);
        anyAlpha = anyAlpha || row[at * 4 + 3];
      } else if (bits == 24) {
        out[x] = qRgb(row[at * 3 + 2], row[at * 3 + 1], row[at * 3]);
      } else {
        const std::size_t index = bits == 8   ? row[at]
                                  : bits == 4 ? (row[at / 2] >> (x % 2 ? 0 : 4)) & 15
                                              : (row[at / 8] >> (7 - x % 8)) & 1;
        // An index past the table takes its last colour.
        const Byte* e = table + std::min(index, L.Colours - 1) * 4;
        out[x] = qRgb(e[2], e[1], e[0]);
      }
    }
  }
  if (!anyAlpha && L.MaskStride)
    for (int y = 0; y < h; ++y) {
      const Byte* row = p + L.MaskAt + std::size_t(h - 1 - y) * L.MaskStride;
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const bool clear = (row[std::size_t(x) / 8] >> (7 - x % 8)) & 1;
        out[x] = clear ? 0 : (out[x] | 0xFF000000u);
      }
    }
  return img;
}

}  // namespace

String DecodeIconFile(const Byte* Data, std::size_t Size, TIconFileImage& Out) {
  Out = TIconFileImage();
  if (Size < 6 || DibU16(Data) != 0 || (DibU16(Data + 2) != 1 && DibU16(Data + 2) != 2))
    return SPicNoIconHeader;
  Out.Cursor = DibU16(Data + 2) == 2;
  // The directory entries the data holds; the largest, then the deepest, is shown.
  const std::size_t count = std::min<std::size_t>(DibU16(Data + 4), (Size - 6) / 16);
  if (count == 0) return SPicNoImage;
  std::size_t best = 0;
  long bestScore = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const Byte* e = Data + 6 + i * 16;
    const long score = long(e[0] ? e[0] : 256) * long(e[1] ? e[1] : 256) * 64 + long(DibU16(e + 6));
    if (score > bestScore) bestScore = score, best = i;
  }
  const Byte* e = Data + 6 + best * 16;
  const std::uint64_t size = DibU32(e + 8), offset = DibU32(e + 12);
  if (offset + size > Size) return SPicImageCut;
  if (Out.Cursor) {
    Out.HotX = int(DibU16(e + 4));
    Out.HotY = int(DibU16(e + 6));
  }
  const Byte* image = Data + offset;
  if (size >= 8 && std::memcmp(image, "\x89PNG", 4) == 0) {
    QImage png = QImage::fromData(image, int(size), "PNG");
    if (png.isNull()) return SPicPngDamaged;
    Out.Image = png.convertToFormat(QImage::Format_ARGB32);
    return String();
  }
  TDibParts layout;
  String why = ReadDibLayout(image, std::size_t(size), true, layout);
  if (!why.empty()) return why;
  Out.Image = DecodeIconDib(image, layout);
  return String();
}
