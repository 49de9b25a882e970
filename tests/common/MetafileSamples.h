#pragma once
// Small metafiles written record by record for tests: a placeable WMF and an EMF of the same
// drawing, 200 × 100 logical units (pixels at 96 dpi) — a red rectangle filling the left
// half, a blue ellipse in the right half, on no background.
#include "core/System.h"

#include <cstdint>
#include <string>

namespace metafile_samples {

inline void Put16(String& s, int v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(String& s, std::int64_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
inline std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r | (g << 8) | (b << 16)); }

// One record of a WMF: size in words, function, parameters (16-bit words).
inline void WmfRecord(String& s, int Function, std::initializer_list<int> Words) {
  Put32(s, 3 + std::int64_t(Words.size()));
  Put16(s, Function);
  for (int w : Words) Put16(s, w);
}

// The records (ending with the end record) as a placeable WMF of 200 × 100 pixels (bounding
// box 0,0-200,100 at 96 units per inch), with the header's count of objects and its largest
// record in words.
inline String PlaceableWmf(const String& Records, int Objects, int LargestRecord) {
  String header;
  Put16(header, 1);
  Put16(header, 9);
  Put16(header, 0x0300);
  Put32(header, (18 + std::int64_t(Records.size())) / 2);
  Put16(header, Objects);
  Put32(header, LargestRecord);
  Put16(header, 0);
  String placeable;
  Put32(placeable, 0x9AC6CDD7);
  for (int w : {0, 0, 0, 200, 100, 96, 0, 0}) Put16(placeable, w);
  int sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= (unsigned char)placeable[i] | ((unsigned char)placeable[i + 1] << 8);
  Put16(placeable, sum);
  return placeable + header + Records;
}

// The drawing as a placeable WMF (bounding box 0,0-200,100 at 96 units per inch).
inline String Wmf() {
  String records;
  WmfRecord(records, 0x020B, {0, 0});      // window origin y, x
  WmfRecord(records, 0x020C, {100, 200});  // window extent y, x
  const std::uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  WmfRecord(records, 0x02FA, {5, 0, 0, 0, 0});  // a null pen (object 0)
  WmfRecord(records, 0x02FC, {0, int(red & 0xFFFF), int(red >> 16), 0});    // brush 1
  WmfRecord(records, 0x02FC, {0, int(blue & 0xFFFF), int(blue >> 16), 0});  // brush 2
  WmfRecord(records, 0x012D, {0});
  WmfRecord(records, 0x012D, {1});
  WmfRecord(records, 0x041B, {100, 100, 0, 0});  // rectangle bottom, right, top, left
  WmfRecord(records, 0x012D, {2});
  WmfRecord(records, 0x0418, {100, 200, 0, 100});  // ellipse
  WmfRecord(records, 0x0000, {});                  // end
  return PlaceableWmf(records, 3, 8);
}

inline void EmfRecord(String& s, int Type, std::initializer_list<std::int64_t> Values) {
  Put32(s, Type);
  Put32(s, 8 + 4 * std::int64_t(Values.size()));
  for (std::int64_t v : Values) Put32(s, v);
}

// An EMF of Records (Count of them, the end record among them) framed Width × Height pixels
// on a reference device of 96 pixels per inch.
inline String EmfOf(const String& Records, int Count, int Width, int Height) {
  const int headerSize = 108;
  String header;
  Put32(header, 1);
  Put32(header, headerSize);
  for (int v : {0, 0, Width - 1, Height - 1}) Put32(header, v);  // bounds, device pixels
  for (std::int64_t v : {std::int64_t(0), std::int64_t(0), std::int64_t(Width) * 2646 / 100, std::int64_t(Height) * 2646 / 100})
    Put32(header, v);                                            // frame, 0.01 mm
  Put32(header, 0x464D4520);                                     // " EMF"
  Put32(header, 0x10000);
  Put32(header, headerSize + std::int64_t(Records.size()));
  Put32(header, Count + 1);
  Put16(header, 4);  // handles
  Put16(header, 0);
  for (int v : {0, 0, 0}) Put32(header, v);                // description, palette
  for (int v : {1920, 1080, 508, 286}) Put32(header, v);  // device pixels and millimetres: 96 dpi
  for (int v : {0, 0, 0}) Put32(header, v);                // pixel format, OpenGL
  for (int v : {508000, 285750}) Put32(header, v);        // micrometres
  return header + Records;
}

// The drawing as an EMF on a reference device of 96 pixels per inch.
inline String Emf() {
  String records;
  const std::uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  EmfRecord(records, 38, {1, 5, 0, 0, 0});    // pen 1: null
  EmfRecord(records, 39, {2, 0, red, 0});     // brush 2
  EmfRecord(records, 39, {3, 0, blue, 0});    // brush 3
  EmfRecord(records, 37, {1});
  EmfRecord(records, 37, {2});
  EmfRecord(records, 43, {0, 0, 99, 99});     // rectangle (right and bottom included)
  EmfRecord(records, 37, {3});
  EmfRecord(records, 42, {100, 0, 199, 99});  // ellipse
  EmfRecord(records, 14, {0, 16, 20});        // end
  return EmfOf(records, 9, 200, 100);
}

// Count filled ellipses of 60 × 40, green (#00A000) with a black outline, strewn over an EMF of
// 2000 × 1100 pixels: a picture as large as Count makes it (300,000: 7.2 MB, over a second to
// draw), its ellipses in rows.
inline String ManyEllipsesEmf(int Count) {
  String r;
  EmfRecord(r, 38, {1, 0, 1, 0, 0});            // pen 1: solid, black
  EmfRecord(r, 37, {1});
  EmfRecord(r, 39, {2, 0, Rgb(0, 160, 0), 0});  // brush 2: green
  EmfRecord(r, 37, {2});
  for (int i = 0; i < Count; ++i) {
    const int x = (i * 37) % 1940, y = (i * 53) % 1060;
    EmfRecord(r, 42, {x, y, x + 60, y + 40});
  }
  EmfRecord(r, 14, {0, 16, 20});
  return EmfOf(r, Count + 5, 2000, 1100);
}

// Lines polylines of 1,000 points each strewn over an EMF of 100 × 100 pixels, under a blue pen
// 1,000 wide: 100 lines make 800 KB, within the picture's cost bound, that take seconds to draw
// (a picture a user closed the preview on while it drew).
inline String WidePenEmf(int Lines) {
  String r;
  EmfRecord(r, 38, {1, 0, 1000, 0, Rgb(0, 0, 255)});  // pen 1: solid, 1,000 wide, blue
  EmfRecord(r, 37, {1});
  for (int line = 0; line < Lines; ++line) {
    Put32(r, 4);  // POLYLINE: bounds, count, points
    Put32(r, 8 + 16 + 4 + 8 * 1000);
    for (int v : {0, 0, 100, 100}) Put32(r, v);
    Put32(r, 1000);
    for (int k = 0; k < 1000; ++k) {
      const int i = line * 1000 + k;
      Put32(r, (i * 37) % 100);
      Put32(r, (i * 53) % 100);
    }
  }
  EmfRecord(r, 14, {0, 16, 20});
  return EmfOf(r, Lines + 3, 100, 100);
}

// A line of text drawn at (X, Y) in an EMF (EXTTEXTOUTW), its characters in UTF-16.
inline void EmfText(String& Records, int X, int Y, const std::u16string& Text) {
  const std::int64_t chars = std::int64_t(Text.size());
  const std::int64_t textBytes = (chars * 2 + 3) / 4 * 4;
  Put32(Records, 84);
  Put32(Records, 76 + textBytes);
  for (int v : {0, 0, -1, -1}) Put32(Records, v);  // bounds: none
  Put32(Records, 1);                                // GM_COMPATIBLE
  Put32(Records, 0);                                // x and y scale
  Put32(Records, 0);
  Put32(Records, X);
  Put32(Records, Y);
  Put32(Records, chars);
  Put32(Records, 76);                               // where the characters start
  Put32(Records, 0);                                // options
  for (int v : {0, 0, -1, -1}) Put32(Records, v);   // rectangle
  Put32(Records, 0);                                // no advances
  for (char16_t c : Text) Put16(Records, int(c));
  for (std::int64_t i = chars * 2; i < textBytes; ++i) Records += '\0';
}

// The drawing as an EMF with its colours given (the rectangle's, the ellipse's) and a line of
// text across it, in black Arial 20 pixels high.
inline String EmfWithText(const std::u16string& Text, std::uint32_t Left = Rgb(255, 0, 0),
                          std::uint32_t Right = Rgb(0, 0, 255)) {
  String records;
  EmfRecord(records, 38, {1, 5, 0, 0, 0});
  EmfRecord(records, 39, {2, 0, Left, 0});
  EmfRecord(records, 39, {3, 0, Right, 0});
  EmfRecord(records, 37, {1});
  EmfRecord(records, 37, {2});
  EmfRecord(records, 43, {0, 0, 99, 99});
  EmfRecord(records, 37, {3});
  EmfRecord(records, 42, {100, 0, 199, 99});
  // Font 4: 20 pixels high, Arial, the default character set.
  Put32(records, 82);
  Put32(records, 104);
  Put32(records, 4);
  for (int v : {-20, 0, 0, 0, 400}) Put32(records, v);
  for (int v : {0, 0, 0, 1, 0, 0, 0, 0}) records += char(v);
  const std::u16string face = u"Arial";
  for (int i = 0; i < 32; ++i) Put16(records, i < int(face.size()) ? int(face[std::size_t(i)]) : 0);
  EmfRecord(records, 37, {4});
  EmfText(records, 10, 40, Text);
  EmfRecord(records, 14, {0, 16, 20});
  return EmfOf(records, 12, 200, 100);
}

// An EMF holding one bitmap of Width × Height pixels at Bits per pixel (1 or 24), stretched
// over the whole frame: a scan or a photo. Its pixels are a pattern that does not compress
// to nothing (Seed varies it).
inline String EmfWithBitmap(int Width, int Height, int Bits, unsigned Seed = 1) {
  const std::int64_t stride = ((std::int64_t(Width) * Bits + 31) / 32) * 4;
  const int palette = Bits == 1 ? 8 : 0;
  const std::int64_t bmi = 40 + palette, bits = stride * Height;
  String r;
  Put32(r, 81);  // STRETCHDIBITS
  Put32(r, 80 + bmi + bits);
  for (int v : {0, 0, Width - 1, Height - 1}) Put32(r, v);   // bounds
  for (int v : {0, 0, 0, 0, Width, Height}) Put32(r, v);     // destination, source x y cx cy
  Put32(r, 80);                                              // the bitmap's header
  Put32(r, bmi);
  Put32(r, 80 + bmi);                                        // its bits
  Put32(r, bits);
  Put32(r, 0);                                               // RGB colours
  Put32(r, 0x00CC0020);                                      // SRCCOPY
  Put32(r, Width);
  Put32(r, Height);
  Put32(r, 40);
  Put32(r, Width);
  Put32(r, Height);
  Put16(r, 1);
  Put16(r, Bits);
  for (int v : {0, 0, 0, 0, 0, 0}) Put32(r, v);
  if (Bits == 1) {
    Put32(r, 0x000000);
    Put32(r, 0xFFFFFF);
  }
  String pixels(std::size_t(bits), '\0');
  unsigned x = Seed * 2654435761u + 1;
  for (char& c : pixels) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  r += pixels;
  EmfRecord(r, 14, {0, 16, 20});
  return EmfOf(r, 2, Width, Height);
}

// An EMF of 200 × 100 pixels: a red rectangle filling the left half, and over the right half
// a bitmap of Width × Height pixels whose bits are Bytes, compressed as Compression says
// (4: a JPEG file, 5: a PNG file).
inline String EmfWithImage(int Compression, const String& Bytes, int Width, int Height) {
  String r;
  EmfRecord(r, 38, {1, 5, 0, 0, 0});     // pen 1: null
  EmfRecord(r, 39, {2, 0, Rgb(255, 0, 0), 0});
  EmfRecord(r, 37, {1});
  EmfRecord(r, 37, {2});
  EmfRecord(r, 43, {0, 0, 99, 99});
  const std::int64_t bits = (std::int64_t(Bytes.size()) + 3) / 4 * 4;
  Put32(r, 81);  // STRETCHDIBITS
  Put32(r, 80 + 40 + bits);
  for (int v : {100, 0, 199, 99}) Put32(r, v);               // bounds
  for (int v : {100, 0, 0, 0, Width, Height}) Put32(r, v);   // destination, source x y cx cy
  Put32(r, 80);                                              // the bitmap's header
  Put32(r, 40);
  Put32(r, 120);                                             // its bits
  Put32(r, std::int64_t(Bytes.size()));
  Put32(r, 0);                                               // RGB colours
  Put32(r, 0x00CC0020);                                      // SRCCOPY
  Put32(r, 100);                                             // destination width and height
  Put32(r, 100);
  Put32(r, 40);
  Put32(r, Width);
  Put32(r, Height);
  Put16(r, 1);
  Put16(r, 0);                                               // bits per pixel: the file's own
  Put32(r, Compression);
  Put32(r, std::int64_t(Bytes.size()));
  for (int v : {0, 0, 0, 0}) Put32(r, v);
  r += Bytes;
  r.append(std::size_t(bits) - Bytes.size(), '\0');
  EmfRecord(r, 14, {0, 16, 20});
  return EmfOf(r, 7, 200, 100);
}

// An EMF of Count small rectangles in rows over a frame of 1000 × 1000 pixels.
inline String EmfWithRectangles(int Count) {
  String r;
  EmfRecord(r, 39, {1, 0, Rgb(0, 128, 0), 0});
  EmfRecord(r, 37, {1});
  for (int i = 0; i < Count; ++i) {
    const int x = (i % 250) * 4, y = (i / 250) % 250 * 4;
    EmfRecord(r, 43, {x, y, x + 3, y + 3});
  }
  EmfRecord(r, 14, {0, 16, 20});
  return EmfOf(r, Count + 3, 1000, 1000);
}

// An EMF of 400 × 100 pixels holding one line of text, 40 pixels high, in the face given and
// the colour given, from (10, 20): an EXTTEXTOUTW record of the UTF-16 text, or with Ansi an
// EXTTEXTOUTA record of the bytes (each char of Text taken as one byte). The font is of the
// character set given (1: the default one).
inline String EmfText(const std::u16string& Text, const std::u16string& Face, std::uint32_t Colour = 0,
                      bool Ansi = false, int Charset = 1) {
  auto record = [](int Type, const String& Body) {
    String r;
    Put32(r, Type);
    Put32(r, 8 + std::int64_t(Body.size()));
    return r + Body;
  };
  String font;
  Put32(font, 1);                                         // object 1
  for (int v : {-40, 0, 0, 0, 400}) Put32(font, v);       // height, width, escapement, orientation, weight
  font += String("\0\0\0", 3) + char(Charset) + String(4, '\0');  // italic .. pitch; the character set
  for (int i = 0; i < 32; ++i) Put16(font, i < int(Face.size()) ? Face[std::size_t(i)] : 0);
  String text;
  for (char16_t c : Text) Ansi ? void(text += char(c)) : Put16(text, c);
  while (text.size() % 4) text += '\0';
  const std::size_t count = Text.size();
  String out;
  for (int v : {0, 0, 399, 99}) Put32(out, v);            // bounds
  Put32(out, 1);                                          // graphics mode
  Put32(out, 0x3F800000);                                 // x scale 1.0
  Put32(out, 0x3F800000);                                 // y scale 1.0
  for (int v : {10, 20}) Put32(out, v);                   // reference point
  Put32(out, std::int64_t(count));
  Put32(out, 76);                                         // the string, after the fixed part
  Put32(out, 0);                                          // options
  for (int v : {0, 0, 399, 99}) Put32(out, v);            // rectangle
  Put32(out, 76 + std::int64_t(text.size()));             // the advances, after the string
  out += text;
  for (std::size_t i = 0; i < count; ++i) Put32(out, 20);
  String colour, select, end;
  Put32(colour, Colour);
  Put32(select, 1);
  for (int v : {0, 16, 20}) Put32(end, v);
  const String records = record(82, font) + record(37, select) + record(24, colour) +
                         record(Ansi ? 83 : 84, out) + record(14, end);
  const int headerSize = 108, recordCount = 6;
  String header;
  Put32(header, 1);
  Put32(header, headerSize);
  for (int v : {0, 0, 399, 99}) Put32(header, v);
  for (int v : {0, 0, 10583, 2646}) Put32(header, v);     // 400 × 100 px at 96 dpi
  Put32(header, 0x464D4520);
  Put32(header, 0x10000);
  Put32(header, headerSize + std::int64_t(records.size()));
  Put32(header, recordCount);
  Put16(header, 2);
  Put16(header, 0);
  for (int v : {0, 0, 0}) Put32(header, v);
  for (int v : {1920, 1080, 508, 286}) Put32(header, v);
  for (int v : {0, 0, 0}) Put32(header, v);
  for (int v : {508000, 285750}) Put32(header, v);
  return header + records;
}

inline String WmfWords(std::initializer_list<int> Values) {
  String s;
  for (int v : Values) Put16(s, v);
  return s;
}

inline void WmfParams(String& Out, int Function, const String& Params) {
  Put32(Out, 3 + std::int64_t(Params.size() + 1) / 2);
  Put16(Out, Function);
  Out += Params;
  if (Params.size() % 2) Out += '\0';
}

// A placeable WMF of 200 × 100 pixels in colours near common ones but none of them: a #00A000 square on
// the left, an outline round a square on the right drawn by a polyline 8 pixels wide in
// #C00000 (white inside), and "Hi" in #C00000 in the green square, 40 pixels high from y = 50.
inline String ColouredWmf() {
  const std::uint32_t green = Rgb(0, 0xA0, 0), red = Rgb(0xC0, 0, 0);
  auto lo = [](std::uint32_t c) { return int(c & 0xFFFF); };
  auto hi = [](std::uint32_t c) { return int(c >> 16); };
  String r;
  WmfParams(r, 0x020B, WmfWords({0, 0}));
  WmfParams(r, 0x020C, WmfWords({100, 200}));
  WmfParams(r, 0x02FA, WmfWords({5, 0, 0, 0, 0}));                      // 0: null pen
  WmfParams(r, 0x02FC, WmfWords({0, lo(green), hi(green), 0}));         // 1: green brush
  WmfParams(r, 0x02FA, WmfWords({0, 8, 0, lo(red), hi(red)}));          // 2: red pen, 8 wide
  String font = WmfWords({-40, 0, 0, 0, 700}) + String("\0\0\0\0\0\0\0\0", 8) + "Sans";
  font.resize(18 + 32, '\0');
  WmfParams(r, 0x02FB, font);                                        // 3: font
  WmfParams(r, 0x012D, WmfWords({0}));
  WmfParams(r, 0x012D, WmfWords({1}));
  WmfParams(r, 0x041B, WmfWords({90, 90, 10, 10}));                     // the square
  WmfParams(r, 0x012D, WmfWords({2}));
  WmfParams(r, 0x0325, WmfWords({5, 110, 10, 190, 10, 190, 90, 110, 90, 110, 10}));  // the outline
  WmfParams(r, 0x012D, WmfWords({3}));
  WmfParams(r, 0x0209, WmfWords({lo(red), hi(red)}));
  WmfParams(r, 0x0521, WmfWords({2}) + "Hi" + WmfWords({50, 20}));        // text at (20, 50)
  WmfParams(r, 0x0000, "");
  return PlaceableWmf(r, 4, 40);
}

}  // namespace metafile_samples
