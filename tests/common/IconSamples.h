#pragma once
// Icon and cursor files written byte by byte for tests and fuzz seeds: an image of any depth
// (colour table, colour rows of a pattern, a checker of clear pixels in the mask), and the file
// around it; the header's fields can be set one by one to damage them.
#include "core/System.h"

#include <cstdint>

namespace icon_samples {

inline void Le16(String& s, std::uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Le32(String& s, std::uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}

// The fields of a bitmap info header; the tests change one at a time.
struct TInfoHeader {
  std::uint32_t Size = 40;
  std::int32_t Width = 8, Height = 8;  // an icon's Height counts its mask: twice the rows
  std::uint32_t Bits = 8, Compression = 0, Used = 0;
};

inline String InfoHeader(const TInfoHeader& h) {
  String s;
  Le32(s, h.Size);
  Le32(s, std::uint32_t(h.Width));
  Le32(s, std::uint32_t(h.Height));
  Le16(s, 1);
  Le16(s, h.Bits);
  Le32(s, h.Compression);
  for (int i = 0; i < 3; ++i) Le32(s, 0);  // the size of the rows, the resolution
  Le32(s, h.Used);
  Le32(s, 0);
  return s;
}

// The image of an icon: header, colour table, colour rows of a pattern, the mask (a checker of
// clear pixels) unless cut.
inline String IconImage(int W, int H, int Bits, bool Mask = true) {
  TInfoHeader h;
  h.Width = W;
  h.Height = 2 * H;
  h.Bits = std::uint32_t(Bits);
  String dib = InfoHeader(h);
  if (Bits <= 8)
    for (int i = 0; i < (1 << Bits); ++i) Le32(dib, std::uint32_t((i * 37 % 256) | (i * 91 % 256) << 8 | (i * 13 % 256) << 16));
  const int stride = (W * Bits + 31) / 32 * 4, maskStride = (W + 31) / 32 * 4;
  for (int y = 0; y < H; ++y)
    for (int b = 0; b < stride; ++b) dib += char((y * 31 + b * 7 + 3) & 0xFF);
  if (Mask)
    for (int y = 0; y < H; ++y)
      for (int b = 0; b < maskStride; ++b) dib += char(y % 2 ? 0xF0 : 0x0F);
  return dib;
}

// An icon (type 1) or cursor (type 2, hot spot 5, 3) file of one image.
inline String IconFile(const String& Image, int W, int H, bool Cursor = false) {
  String f;
  Le16(f, 0);
  Le16(f, Cursor ? 2 : 1);
  Le16(f, 1);
  f += char(W);
  f += char(H);
  f += '\0';
  f += '\0';
  Le16(f, Cursor ? 5 : 1);
  Le16(f, Cursor ? 3 : 32);
  Le32(f, std::uint32_t(Image.size()));
  Le32(f, 22);
  return f + Image;
}

}  // namespace icon_samples
