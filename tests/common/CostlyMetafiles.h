#pragma once
// Metafiles whose records are each small but ask much of the painter together, for the tests of
// the player's cost bound and its benchmark, each with whether drawing it at its own size passes
// the bound of its bytes (and so whether it is cut, on every output the tests draw it on: a
// screen, a page of 300 dpi, a PDF file of 600 dpi); and sound pictures that ask much of the
// output's pixels only, whole at every size.
#include "MetafileWriter.h"

#include "core/UserTexts.h"

#include <cctype>
#include <vector>

namespace costly_metafiles {

namespace mw = metafile_writer;

// Whether Message names a picture cut where its own size cuts it (SMetafileOverBound, with the
// record, whichever it is).
inline bool NamesCut(const String& Message) {
  const String text = SMetafileOverBound;
  const std::size_t hole = text.find("%d");
  const String head = text.substr(0, hole), tail = text.substr(hole + 2);
  for (std::size_t at = Message.find(head); at != String::npos; at = Message.find(head, at + 1)) {
    std::size_t end = at + head.size();
    while (end < Message.size() && std::isdigit(static_cast<unsigned char>(Message[end]))) ++end;
    if (end > at + head.size() && Message.compare(end, tail.size(), tail) == 0) return true;
  }
  return false;
}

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

// A record of points (POLYLINE 4, POLYBEZIER 2, POLYGON 3, ...): bounds, count, 32-bit points.
inline void PointsRecord(mw::TEmfWriter& W, int Type, const std::vector<mw::TPoint16>& Points) {
  String b;
  for (int v : {0, 0, -1, -1}) mw::Put32(b, v);
  mw::Put32(b, std::int64_t(Points.size()));
  for (const mw::TPoint16& p : Points) {
    mw::Put32(b, p.X);
    mw::Put32(b, p.Y);
  }
  W.Record(Type, b);
}

// An extended pen (EXTCREATEPEN) of the style bits given (type, end caps, joins and style) and
// no style entries; selected.
inline void SelectExtPen(mw::TEmfWriter& W, std::int64_t StyleBits, int Width, std::uint32_t Colour) {
  const int h = W.NewHandle();
  W.Record(95, {h, 0, 0, 0, 0, StyleBits, Width, 0, Colour, 0, 0});
  W.Select(h);
}

// Points spread over a square of Side units (in the order of a walk that jumps across it).
inline std::vector<mw::TPoint16> Scattered(int Count, int Side, int Seed = 1) {
  std::vector<mw::TPoint16> out;
  for (int i = 0; i < Count; ++i)
    out.push_back({int((std::int64_t(i + Seed) * 37) % Side), int((std::int64_t(i + Seed) * 53) % Side)});
  return out;
}

// The path of Points (POLYLINE, or POLYBEZIER when Curves) made the clip (SELECTCLIPPATH) in
// Mode (RGN_AND 1 ... RGN_COPY 5).
inline void ClipToPath(mw::TEmfWriter& W, const std::vector<mw::TPoint16>& Points, bool Curves, int Mode) {
  W.Record(59, String());  // BEGINPATH
  PointsRecord(W, Curves ? 2 : 4, Points);
  W.Record(60, String());  // ENDPATH
  W.Record(67, {Mode});
}

// Outputs the pictures are drawn on, each at the picture's own size at its resolution.
enum TOutput { kScreen, kPage300, kPdf600 };

struct TCostly {
  const char* Name;
  String Bytes;
  int Side;  // the picture's width and height at 96 dpi
  // Whether drawing it at its own size passes its bound: cut, and named in the errors.
  bool Cut;
  // Whether its work is the output's pixels: drawn on a page of ten times a screen's pixels it
  // takes ten times the time, as any drawing of as many pixels does (the tests draw it on the
  // screen and into the PDF).
  bool Pixels = false;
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
    out.push_back({"a clip region of 4,096 rectangles moved 3,000 times, then a rectangle", w.Bytes(100, 100), 100, false});
  }
  {
    // The same region given to the painter again before each of 3,000 dots (on paper, the
    // part of it each dot can reach).
    mw::TEmfWriter w;
    SelectManyRectangles(w, 4096);
    for (int i = 0; i < 3000; ++i) {
      w.Record(26, {i % 3 - 1, 1 - i % 3});
      w.Record(15, {i % 100, i % 97, 0});
    }
    out.push_back({"a clip region of 4,096 rectangles moved before each of 3,000 dots", w.Bytes(100, 100), 100, false});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Pen(0, 32767, mw::Rgb(0, 0, 255)));
    PointsRecord(w, 4, Scattered(100000, 100, 0));
    out.push_back({"a polyline of 100,000 points with a pen 32,767 wide", w.Bytes(100, 100), 100, false});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Brush(2, mw::Rgb(0, 160, 0), 5));  // a hatch: a pattern over every pixel
    for (int i = 0; i < 2000; ++i) w.Rectangle(0, 0, 101, 101);
    out.push_back({"2,000 hatched rectangles over the whole picture", w.Bytes(100, 100), 100, false, true});
  }
  {
    mw::TEmfWriter w;
    String bits;
    const String info = mw::Dib24(1, 1, [](int, int) { return mw::Rgb(200, 0, 200); }, &bits);
    for (int i = 0; i < 2000; ++i) w.Bitmap(0, 0, 100, 100, 1, 1, info, bits);
    out.push_back({"2,000 one-pixel bitmaps stretched over the whole picture", w.Bytes(100, 100), 100, false, true});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Font(-100, 0, 400, u"Arial"));
    for (int i = 0; i < 500; ++i) w.Text(0, 0, u"WWWWWWWWWWWWWWWWWWWW");
    out.push_back({"500 lines of 20 characters as high as the picture", w.Bytes(100, 100), 100, false, true});
  }
  {
    // A clip path of one long polyline: its region, row by row, holds hundreds of rectangles
    // in each row of the picture (22 KB).
    mw::TEmfWriter w;
    ClipToPath(w, Scattered(2821, 800), false, 5);
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 800, 800);
    out.push_back({"a clip path of a polyline of 2,821 points", w.Bytes(800, 800), 800, true});
  }
  {
    // A clip path of 1,000 points far above and below the picture, each edge down across it
    // (8 KB): every row is cut alike, into 500 stripes that make one band of the region.
    mw::TEmfWriter w;
    std::vector<mw::TPoint16> far;
    for (int i = 0; i < 1000; ++i) far.push_back({int(std::int64_t(i) * 7919 % 800), i % 2 ? -2000000000 : 2000000000});
    ClipToPath(w, far, false, 5);
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 800, 800);
    out.push_back({"a clip path of 1,000 points far outside the picture", w.Bytes(800, 800), 800, false});
  }
  {
    // Curves widened by a pen and made the clip, again and again (29 KB).
    mw::TEmfWriter w;
    SelectExtPen(w, 0x10000, 20, mw::Rgb(0, 0, 255));  // geometric, round ends and joins
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    for (int r = 0; r < 12; ++r) {
      w.Record(59, String());
      PointsRecord(w, 2, Scattered(301, 800, r * 11 + 1));
      w.Record(60, String());
      w.Record(66, String());  // WIDENPATH
      w.Record(67, {1});
      w.Rectangle(0, 0, 800, 800);
    }
    out.push_back({"curves widened by a pen 20 wide made the clip 12 times", w.Bytes(800, 800), 800, true});
  }
  {
    // A path widened by a dashed pen as wide as the picture, made the clip (1 KB).
    mw::TEmfWriter w;
    SelectExtPen(w, 0x10000 | 0x2000 | 1, 800, mw::Rgb(0, 0, 255));  // geometric, mitred, dashed
    w.Record(59, String());
    PointsRecord(w, 2, Scattered(31, 800));
    w.Record(60, String());
    w.Record(66, String());
    w.Record(67, {5});
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 800, 800);
    out.push_back({"curves widened by a dashed pen as wide as the picture made the clip", w.Bytes(800, 800), 800, true});
  }
  {
    // An alternating pen (a pixel on, a pixel off) under a turn (103 KB).
    mw::TEmfWriter w;
    w.WorldTransform(0.866f, 0.5f, -0.5f, 0.866f, 400.f, 0.f);
    SelectExtPen(w, 8, 1, mw::Rgb(0, 0, 0));
    for (int i = 0; i < 850; ++i) PointsRecord(w, 4, Scattered(12, 800, i + 1));
    out.push_back({"850 polylines of an alternating pen under a turn", w.Bytes(800, 800), 800, false});
  }
  {
    // A polyline of dashes and dots with a pen 32,767 wide (1 KB).
    mw::TEmfWriter w;
    SelectExtPen(w, 0x10000 | 3, 32767, mw::Rgb(0, 0, 255));
    PointsRecord(w, 4, Scattered(100, 800));
    out.push_back({"a polyline of dashes and dots with a pen 32,767 wide", w.Bytes(800, 800), 800, false});
  }
  return out;
}

// Pictures for a table of outputs: drawn at their own size, at larger sizes (the part a
// preview's window shows of them) and into a PDF, each is drawn whole, or cut at one record,
// alike on every one. Each ends with a green square at its top left, an eighth of its width
// wide, drawn last: it shows whether a play got to the end.
struct TCutPicture {
  const char* Name;
  String Bytes;
  int Width, Height;  // at 96 dpi
  // The records it may be cut at (counted from 1, the header the first): one, or those where
  // its estimates may put it; none (0, 0) when it is whole.
  std::int64_t CutFrom, CutTo;
};
inline constexpr std::uint32_t kEndGreen = mw::Rgb(0, 200, 0);

inline void EndWithGreenSquare(mw::TEmfWriter& W, int Width) {
  W.Select(W.Pen(5, 0, 0));
  W.Select(W.Brush(0, kEndGreen));
  W.Rectangle(0, 0, Width / 8, Width / 8);
}

inline std::vector<TCutPicture> CutPictures() {
  std::vector<TCutPicture> out;
  {
    // A geometric pen one unit wide, dotted, along a polyline of 200 points: a pixel wide at its
    // own size, wider at every larger one, its dots pieces of their own.
    mw::TEmfWriter w;
    SelectExtPen(w, 0x10000 | 2, 1, mw::Rgb(0, 0, 0));
    PointsRecord(w, 4, Scattered(200, 120));
    EndWithGreenSquare(w, 160);
    out.push_back({"a dotted geometric pen one unit wide", w.Bytes(160, 120), 160, 120, 0, 0});
  }
  {
    // A clip path of seven slanted bars, hatches filled under it: a region of a rectangle for
    // each bar in each row, thousands of them at a large size.
    mw::TEmfWriter w;
    w.Record(59, String());  // BEGINPATH
    std::vector<std::vector<mw::TPoint16>> bars;
    for (int i = 0; i < 7; ++i) bars.push_back({{i * 22 - 40, 0}, {i * 22 - 30, 0}, {i * 22 + 70, 120}, {i * 22 + 60, 120}});
    w.PolyPolygon(bars);
    w.Record(60, String());  // ENDPATH
    w.Record(67, {5});       // SELECTCLIPPATH, RGN_COPY
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(2, mw::Rgb(200, 0, 0), 3));
    for (int i = 0; i < 20; ++i) w.Rectangle(0, 0, 161, 121);
    w.Record(75, {0, 5});  // EXTSELECTCLIPRGN of no region: no clip
    EndWithGreenSquare(w, 160);
    out.push_back({"a clip path of seven slanted bars over hatches", w.Bytes(160, 120), 160, 120, 0, 0});
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Brush(2, mw::Rgb(0, 0, 200), 4));
    for (int i = 0; i < 400; ++i) w.Ellipse(i % 40, i % 30, 160 - i % 25, 120 - i % 20);
    EndWithGreenSquare(w, 160);
    out.push_back({"400 hatched ellipses", w.Bytes(160, 120), 160, 120, 0, 0});
  }
  {
    // Hatches over the whole picture mixed by XOR, an odd number of them: on paper a mix mode
    // is drawn as a patch of pixels, and the run of them one patch.
    mw::TEmfWriter w;
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(2, mw::Rgb(0, 0, 200), 5));
    w.Rop2(7);
    for (int i = 0; i < 501; ++i) w.Rectangle(0, 0, 161, 121);
    w.Rop2(13);
    EndWithGreenSquare(w, 160);
    out.push_back({"501 hatched rectangles mixed by XOR", w.Bytes(160, 120), 160, 120, 0, 0});
  }
  {
    // A clip path whose region would hold more rectangles than a clip may: cut at its
    // SELECTCLIPPATH, the fifth record.
    mw::TEmfWriter w;
    ClipToPath(w, Scattered(2821, 800), false, 5);
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 800, 800);
    EndWithGreenSquare(w, 800);
    out.push_back({"a clip path of a polyline of 2,821 points", w.Bytes(800, 800), 800, 800, 5, 5});
  }
  {
    // Hatches over the whole of a large picture, more than its bytes may pay for at its own
    // size (each about 2 ms of filling, 10 million pixels of a hatch and 3,200 rows of its
    // tile, where a rectangle's 24 bytes pay for about 1.2 ms): cut among them (records 6 to
    // 705, after the pen and the brush).
    mw::TEmfWriter w;
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(2, mw::Rgb(0, 0, 200), 5));
    for (int i = 0; i < 700; ++i) w.Rectangle(0, 0, 3201, 3201);
    EndWithGreenSquare(w, 3200);
    out.push_back({"700 hatched rectangles over 3,200 x 3,200 pixels", w.Bytes(3200, 3200), 3200, 3200, 7, 705});
  }
  {
    // A bitmap of run lengths claiming 4,000 x 4,000 pixels in two bytes: the 64 MB its pixels
    // take is past the 32 MB a small picture may hold. Cut at that record, the sixth.
    mw::TEmfWriter w;
    w.Select(w.Brush(2, mw::Rgb(0, 0, 200), 1));  // records 2, 3
    w.Rectangle(10, 10, 150, 110);                 // 4
    w.Rectangle(20, 20, 140, 100);                                                              // 5
    w.Bitmap(0, 0, 160, 120, 4000, 4000, mw::RunLengthInfo(4000, 4000), String("\0\1", 2));  // 6
    EndWithGreenSquare(w, 160);
    out.push_back({"a bitmap of run lengths claiming 16 million pixels", w.Bytes(160, 120), 160, 120, 6, 6});
  }
  return out;
}

// Sound pictures whose work is the output's pixels: whole at their size, and as whole at
// every size and resolution, however many pixels that is.
inline std::vector<std::pair<const char*, String>> SoundPictures() {
  std::vector<std::pair<const char*, String>> out;
  // Each ends with a green square at the bottom right, drawn only when the play got there.
  auto ending = [](mw::TEmfWriter& W) {
    W.Select(W.Pen(5, 0, 0));
    W.Select(W.Brush(0, mw::Rgb(0, 200, 0)));
    W.Rectangle(300, 220, 320, 240);
  };
  {
    // 100 hatched rectangles over the whole picture, each with a brush of its own (8 KB).
    mw::TEmfWriter w;
    w.Select(w.Pen(5, 0, 0));
    for (int i = 0; i < 100; ++i) {
      const int brush = w.Brush(2, mw::Rgb(i * 2, 0, 255 - i * 2), i % 6);
      w.Select(brush);
      w.Rectangle(0, 0, 321, 241);
      w.Record(40, {brush});  // DELETEOBJECT
    }
    ending(w);
    out.emplace_back("100 hatched rectangles over the whole picture", w.Bytes(320, 240));
  }
  {
    // Bitmaps of 48 x 48 pixels stretched over the picture (55 KB).
    mw::TEmfWriter w;
    for (int k = 0; k < 8; ++k) {
      String bits;
      const String info = mw::Dib24(48, 48, [k](int x, int y) { return mw::Rgb(x * 5, y * 5, k * 30); }, &bits);
      w.Bitmap(0, 0, 320, 240, 48, 48, info, bits);
    }
    ending(w);
    out.emplace_back("8 bitmaps of 48 x 48 pixels stretched over the picture", w.Bytes(320, 240));
  }
  {
    // An ellipse made the clip, 60 hatched rectangles inside it, and lines of a dashed pen and
    // of a pen 6 wide across it (8 KB).
    mw::TEmfWriter w;
    w.Record(59, String());
    w.Ellipse(10, 10, 310, 230);
    w.Record(60, String());
    w.Record(67, {5});
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(2, mw::Rgb(200, 0, 0), 3));
    for (int i = 0; i < 60; ++i) w.Rectangle(0, 0, 321, 241);
    w.Select(w.Pen(2, 1, mw::Rgb(0, 0, 0)));
    for (int i = 0; i < 60; ++i) {
      w.MoveTo(0, i * 4);
      w.LineTo(320, 240 - i * 4);
    }
    w.Select(w.Pen(0, 6, mw::Rgb(0, 0, 200)));
    PointsRecord(w, 4, Scattered(60, 240));
    w.Record(75, {0, 5});  // EXTSELECTCLIPRGN of no region: no clip
    ending(w);
    out.emplace_back("an elliptic clip path over hatches, dashes and a wide line", w.Bytes(320, 240));
  }
  return out;
}

// Frames of rectangles mixed by XOR (a pen, no brush), each followed by a line drawn by copy:
// Pairs of each (five records a pair), over a picture of 320 x 240. On paper each frame is a
// raster patch of its own (the line between ends the run), and the picture's estimate there
// once stopped it at a third of its records where the screen drew it whole.
inline String XorFramesAndLines(int Pairs = 980) {
  mw::TEmfWriter w;
  w.Select(w.Pen(0, 1, mw::Rgb(0, 0, 200)));
  w.Select(w.Brush(1, 0));  // BS_NULL: frames only
  for (int i = 0; i < Pairs; ++i) {
    w.Rop2(7);  // R2_XORPEN
    w.Rectangle(i % 97, i % 71, 320 - i % 89, 240 - i % 61);
    w.Rop2(13);  // R2_COPYPEN
    w.MoveTo(i % 320, 0);
    w.LineTo(320 - i % 320, 240);
  }
  return w.Bytes(320, 240);
}

// One polyline of Points points over a picture of 320 x 240 (8 bytes a point: 48 KB for 6,000)
// drawn with a geometric pen one unit wide of a style of its own (PS_USERSTYLE: a unit on, a
// unit off): a pixel wide at the picture's own size, wider at every larger one, each dot a
// piece of its own there.
inline String UserDottedPolyline(int Points = 6000) {
  mw::TEmfWriter w;
  const int h = w.NewHandle();
  // EXTCREATEPEN: no bitmap, geometric | PS_USERSTYLE, width 1, a solid brush, two entries.
  w.Record(95, {h, 0, 0, 0, 0, 0x10000 | 7, 1, 0, mw::Rgb(0, 0, 0), 0, 2, 1, 1});
  w.Select(h);
  std::vector<mw::TPoint16> points;
  for (int i = 0; i < Points; ++i) points.push_back({int(std::int64_t(i) * 37 % 320), int(std::int64_t(i) * 53 % 240)});
  PointsRecord(w, 4, points);
  return w.Bytes(320, 240);
}

// Text in fonts far larger than the picture (glyphs of 2,000 to 6,000 units in a picture of
// 600 x 400), each record a line of Chinese characters over the picture, about Kilobytes long:
// every glyph is filled as its outline, each larger than the picture itself. A picture of this
// kind (120 KB) once held a designer's window for minutes. Side: the picture's width and
// height, when not 600 x 400 (a square of 2,000 has every glyph in view fill its rows, and is
// past its bound at its own size).
inline String HugeTextEmf(int Kilobytes = 120, int Height = 2000, int Side = 0) {
  mw::TEmfWriter w;
  const int fonts[] = {w.Font(-Height, 0, 400, u"宋体"), w.Font(-2 * Height, 0, 700, u"宋体"), w.Font(-3 * Height, 0, 400, u"宋体")};
  w.BkMode(1);
  w.TextColour(mw::Rgb(0, 0, 160));
  const std::u16string line = u"合同管理软件客户名称联系电话地址金额合计";
  // A record of 20 characters takes 124 bytes.
  for (int i = 0; i < Kilobytes * 1024 / 124; ++i) {
    if (i % 8 == 0) w.Select(fonts[(i / 8) % 3]);
    w.Text(-300 * (i % 5), -1000 + 120 * (i % 23), line);
  }
  return Side > 0 ? w.Bytes(Side, Side) : w.Bytes(600, 400);
}

}  // namespace costly_metafiles
