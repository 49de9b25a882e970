#pragma once
// Small metafiles written record by record for tests: a placeable WMF and an EMF of the same
// drawing, 200 × 100 logical units (pixels at 96 dpi) — a red rectangle filling the left
// half, a blue ellipse in the right half, on no background.
#include "core/System.h"

#include <cstdint>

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
  String header;
  Put16(header, 1);
  Put16(header, 9);
  Put16(header, 0x0300);
  Put32(header, (18 + std::int64_t(records.size())) / 2);
  Put16(header, 3);   // objects
  Put32(header, 8);   // largest record, words
  Put16(header, 0);
  String placeable;
  Put32(placeable, 0x9AC6CDD7);
  for (int w : {0, 0, 0, 200, 100, 96, 0, 0}) Put16(placeable, w);
  int sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= (unsigned char)placeable[i] | ((unsigned char)placeable[i + 1] << 8);
  Put16(placeable, sum);
  return placeable + header + records;
}

inline void EmfRecord(String& s, int Type, std::initializer_list<std::int64_t> Values) {
  Put32(s, Type);
  Put32(s, 8 + 4 * std::int64_t(Values.size()));
  for (std::int64_t v : Values) Put32(s, v);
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
  const int headerSize = 108, count = 10;
  String header;
  Put32(header, 1);
  Put32(header, headerSize);
  for (int v : {0, 0, 199, 99}) Put32(header, v);          // bounds, device pixels
  for (int v : {0, 0, 5292, 2646}) Put32(header, v);       // frame, 0.01 mm (200 × 100 px at 96 dpi)
  Put32(header, 0x464D4520);                               // " EMF"
  Put32(header, 0x10000);
  Put32(header, headerSize + std::int64_t(records.size()));
  Put32(header, count);
  Put16(header, 4);  // handles
  Put16(header, 0);
  for (int v : {0, 0, 0}) Put32(header, v);                // description, palette
  for (int v : {1920, 1080, 508, 286}) Put32(header, v);  // device pixels and millimetres: 96 dpi
  for (int v : {0, 0, 0}) Put32(header, v);                // pixel format, OpenGL
  for (int v : {508000, 285750}) Put32(header, v);        // micrometres
  return header + records;
}

}  // namespace metafile_samples
