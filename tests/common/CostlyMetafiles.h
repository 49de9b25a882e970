#pragma once
// Metafiles whose records are each small but ask much of the painter together, for the tests of
// the player's cost bound and its benchmark: each with whether drawing it onto a page of 600 dpi
// passes the bound of its size.
#include "MetafileWriter.h"

#include <vector>

namespace costly_metafiles {

namespace mw = metafile_writer;

// An EMF clip region of Count one-pixel-high rectangles down the picture (EXTSELECTCLIPRGN,
// RGN_COPY).
inline void SelectManyRectangles(mw::TEmfWriter& W, int Count) {
  String data;
  for (std::int64_t v : {std::int64_t(32), std::int64_t(1), std::int64_t(Count), std::int64_t(16) * Count}) mw::Put32(data, v);
  for (int v : {0, 0, 100, Count * 2}) mw::Put32(data, v);
  for (int i = 0; i < Count; ++i)
    for (int v : {i % 50, 2 * i, i % 50 + 40, 2 * i + 1}) mw::Put32(data, v);
  String b;
  mw::Put32(b, std::int64_t(data.size()));
  mw::Put32(b, 5);
  W.Record(75, b + data);
}

struct TCostly {
  const char* Name;
  String Bytes;
  bool OverBound;  // whether drawing it onto a 600-dpi page passes its bound (named in the errors)
};

inline std::vector<TCostly> Pictures() {
  std::vector<TCostly> out;
  {
    // Every clip change once wrote the whole region into the PDF again.
    mw::TEmfWriter w;
    SelectManyRectangles(w, 4096);
    for (int i = 0; i < 3000; ++i) w.Record(26, {i % 3 - 1, 1 - i % 3});
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 100, 100);
    out.push_back({"a clip region of 4,096 rectangles moved 3,000 times, then a rectangle", w.Bytes(100, 100), false});
  }
  {
    // The same region given to the painter again before each of 3,000 dots.
    mw::TEmfWriter w;
    SelectManyRectangles(w, 4096);
    for (int i = 0; i < 3000; ++i) {
      w.Record(26, {i % 3 - 1, 1 - i % 3});
      w.Record(15, {i % 100, i % 97, 0});
    }
    out.push_back({"a clip region of 4,096 rectangles moved before each of 3,000 dots", w.Bytes(100, 100), true});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Pen(0, 32767, mw::Rgb(0, 0, 255)));
    String b;
    for (int v : {0, 0, 100, 100}) mw::Put32(b, v);
    mw::Put32(b, 100000);
    for (int i = 0; i < 100000; ++i) {
      mw::Put32(b, (i * 37) % 100);
      mw::Put32(b, (i * 53) % 100);
    }
    w.Record(4, b);
    out.push_back({"a polyline of 100,000 points with a pen 32,767 wide", w.Bytes(100, 100), true});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Brush(2, mw::Rgb(0, 160, 0), 5));  // a hatch: a pattern over every pixel
    for (int i = 0; i < 2000; ++i) w.Rectangle(0, 0, 101, 101);
    out.push_back({"2,000 hatched rectangles over the whole picture", w.Bytes(100, 100), true});
  }
  {
    mw::TEmfWriter w;
    String bits;
    const String info = mw::Dib24(1, 1, [](int, int) { return mw::Rgb(200, 0, 200); }, &bits);
    for (int i = 0; i < 2000; ++i) w.Bitmap(0, 0, 100, 100, 1, 1, info, bits);
    out.push_back({"2,000 one-pixel bitmaps stretched over the whole picture", w.Bytes(100, 100), true});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Font(-100, 0, 400, u"Arial"));
    for (int i = 0; i < 500; ++i) w.Text(0, 0, u"WWWWWWWWWWWWWWWWWWWW");
    out.push_back({"500 lines of 20 characters as high as the picture", w.Bytes(100, 100), true});
  }
  return out;
}

}  // namespace costly_metafiles
