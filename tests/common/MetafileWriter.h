#pragma once
// Metafiles written record by record for tests, the same drawing as a placeable WMF or as an
// EMF: a writer takes drawing calls in logical units (pixels at 96 dpi for a picture of Width ×
// Height, the window's origin at 0, 0) and writes each as the record of its format, as a
// program drawing on a metafile's device context would. The records are the formats' own
// (MS-WMF, MS-EMF); fields the player must not rely on are written as programs write them.
#include "core/System.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace metafile_writer {

inline void Put8(String& s, int v) { s += char(v & 0xFF); }
inline void Put16(String& s, int v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(String& s, std::int64_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
inline void PutFloat(String& s, float f) {
  std::uint32_t u;
  static_assert(sizeof u == sizeof f);
  std::memcpy(&u, &f, 4);
  Put32(s, u);
}
constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r | (g << 8) | (b << 16)); }

struct TPoint16 {
  int X, Y;
};

// A bitmap as a device-independent bitmap: BITMAPINFOHEADER (24 bits, bottom row first) and
// its rows; Pixel(x, y) gives the colour of each pixel (0x00BBGGRR), y counted from the top.
template <class F> String Dib24(int W, int H, F Pixel, String* Bits) {
  String info;
  const int stride = (W * 3 + 3) / 4 * 4;
  for (std::int64_t v : {std::int64_t(40), std::int64_t(W), std::int64_t(H)}) Put32(info, v);
  Put16(info, 1);
  Put16(info, 24);
  for (std::int64_t v : {0, stride * H, 3780, 3780, 0, 0}) Put32(info, v);
  Bits->clear();
  for (int y = H - 1; y >= 0; --y) {
    for (int x = 0; x < W; ++x) {
      const std::uint32_t c = Pixel(x, y);
      Put8(*Bits, int(c >> 16));
      Put8(*Bits, int(c >> 8));
      Put8(*Bits, int(c));
    }
    Bits->append(std::size_t(stride - W * 3), '\0');
  }
  return info;
}

// A BITMAPINFOHEADER of 8-bit run lengths (RLE8) claiming W × H pixels, its one colour red: with
// an end of bitmap at once for its bits, it asks for pixels its bytes never hold.
inline String RunLengthInfo(int W, int H) {
  String info;
  for (std::int64_t v : {std::int64_t(40), std::int64_t(W), std::int64_t(H)}) Put32(info, v);
  Put16(info, 1);
  Put16(info, 8);
  for (std::int64_t v : {1, 2, 0, 0, 1, 0}) Put32(info, v);
  Put32(info, 0x0000FF);
  return info;
}

// The calls both formats take. Objects are made into the slot a writer chooses and selected by
// what the making call answered.
class TMetaWriter {
public:
  virtual ~TMetaWriter() = default;
  virtual bool Enhanced() const = 0;
  // Pens: Style PS_* (0 solid .. 5 null), Width in logical units; Geometric: an extended pen
  // of the geometric type (EMF only; a WMF pen is made by CREATEPENINDIRECT).
  virtual int Pen(int Style, int Width, std::uint32_t Colour, bool Geometric = false) = 0;
  // Brushes: Style 0 solid, 1 null, 2 hatched (Hatch HS_*).
  virtual int Brush(int Style, std::uint32_t Colour, int Hatch = 0) = 0;
  virtual int Font(int Height, int Escapement, int Weight, const std::u16string& Face, int Charset = 1) = 0;
  virtual void Select(int Object) = 0;
  virtual void BkMode(int Mode) = 0;      // 1 transparent, 2 opaque
  virtual void BkColour(std::uint32_t Colour) = 0;
  virtual void TextColour(std::uint32_t Colour) = 0;
  virtual void TextAlign(int Align) = 0;
  virtual void FillMode(int Mode) = 0;    // 1 alternate, 2 winding
  virtual void SaveDc() = 0;
  virtual void RestoreDc(int Which) = 0;
  virtual void Rop2(int Mode) = 0;         // SETROP2: R2_BLACK 1 ... R2_WHITE 16
  virtual void StretchMode(int Mode) = 0;  // SETSTRETCHBLTMODE: BLACKONWHITE 1 ... HALFTONE 4
  virtual void Rectangle(int L, int T, int R, int B) = 0;
  virtual void Ellipse(int L, int T, int R, int B) = 0;
  virtual void MoveTo(int X, int Y) = 0;
  virtual void LineTo(int X, int Y) = 0;
  virtual void Polygon(const std::vector<TPoint16>& Points) = 0;
  virtual void PolyPolygon(const std::vector<std::vector<TPoint16>>& Polygons) = 0;
  virtual void IntersectClip(int L, int T, int R, int B) = 0;
  // Text of 16-bit characters (EMF: EXTTEXTOUTW; WMF: the characters as GBK bytes) and of
  // 8-bit characters as they are (EMF: EXTTEXTOUTA; WMF: EXTTEXTOUT).
  virtual void Text(int X, int Y, const std::u16string& Text) = 0;
  virtual void Text8(int X, int Y, const String& Bytes) = 0;
  // Text of 8-bit characters with the options of ETO_* (ETO_OPAQUE 2, ETO_CLIPPED 4) and their
  // rectangle, and an advance for each character (none when empty).
  virtual void TextEx(int X, int Y, const String& Bytes, int Options, TPoint16 From, TPoint16 To,
                      const std::vector<int>& Dx) = 0;
  // A bitmap copied at its size with a raster operation (EMF: BITBLT; WMF: DIBBITBLT).
  virtual void BitBlt(int X, int Y, int W, int H, const String& Info, const String& Bits, std::uint32_t Rop) = 0;
  // A 24-bit bitmap of W × H pixels stretched over the destination (EMF: STRETCHDIBITS;
  // WMF: STRETCHDIB).
  virtual void Bitmap(int X, int Y, int DW, int DH, int W, int H, const String& Info, const String& Bits) = 0;
  // The metafile, Width × Height pixels at 96 dpi.
  virtual String Bytes(int Width, int Height) const = 0;
};

// ---------------------------------------------------------------- EMF

class TEmfWriter : public TMetaWriter {
public:
  bool Enhanced() const override { return true; }
  // A slot of the object table for an object made by a record written by hand.
  int NewHandle() { return ++FHandles; }
  void Record(int Type, const String& Body) {
    Put32(FRecords, Type);
    Put32(FRecords, 8 + std::int64_t(Body.size()));
    FRecords += Body;
    ++FCount;
  }
  void Record(int Type, std::initializer_list<std::int64_t> Values) {
    String b;
    for (std::int64_t v : Values) Put32(b, v);
    Record(Type, b);
  }
  // A whole record made elsewhere, its type and size in its first eight bytes.
  void RawRecord(const String& Whole) {
    FRecords += Whole;
    ++FCount;
  }
  int Pen(int Style, int Width, std::uint32_t Colour, bool Geometric = false) override {
    const int h = ++FHandles;
    if (!Geometric) {
      Record(38, {h, Style, Width, 0, Colour});
    } else {
      // EXTCREATEPEN: no bitmap; the extended pen: style (geometric, flat ends, mitred joins), width,
      // brush style, colour, hatch, no style entries.
      Record(95, {h, 0, 0, 0, 0, 0x10000 | 0x200 | 0x2000 | Style, Width, 0, Colour, 0, 0});
    }
    return h;
  }
  int Brush(int Style, std::uint32_t Colour, int Hatch = 0) override {
    const int h = ++FHandles;
    Record(39, {h, Style, Colour, Hatch});
    return h;
  }
  int Font(int Height, int Escapement, int Weight, const std::u16string& Face, int Charset = 1) override {
    return WideFont(Height, 0, Escapement, Weight, Face, Charset);
  }
  // A font of an average character width of its own (0: the face's).
  int WideFont(int Height, int Width, int Escapement, int Weight, const std::u16string& Face, int Charset = 1) {
    const int h = ++FHandles;
    String b;
    Put32(b, h);
    for (int v : {Height, Width, Escapement, Escapement, Weight}) Put32(b, v);
    for (int v : {0, 0, 0, Charset, 0, 0, 0, 0}) Put8(b, v);
    for (int i = 0; i < 32; ++i) Put16(b, i < int(Face.size()) ? Face[std::size_t(i)] : 0);
    Record(82, b);
    return h;
  }
  void Select(int Object) override { Record(37, {Object}); }
  void BkMode(int Mode) override { Record(18, {Mode}); }
  void BkColour(std::uint32_t Colour) override { Record(25, {Colour}); }
  void TextColour(std::uint32_t Colour) override { Record(24, {Colour}); }
  void TextAlign(int Align) override { Record(22, {Align}); }
  void FillMode(int Mode) override { Record(19, {Mode}); }
  void SaveDc() override { Record(33, String()); }
  void RestoreDc(int Which) override { Record(34, {Which}); }
  // The rectangle as the drawing call takes it: its right and bottom edges are outside.
  void Rectangle(int L, int T, int R, int B) override { Record(43, {L, T, R, B}); }
  void Ellipse(int L, int T, int R, int B) override { Record(42, {L, T, R, B}); }
  void MoveTo(int X, int Y) override { Record(27, {X, Y}); }
  void LineTo(int X, int Y) override { Record(54, {X, Y}); }
  void Polygon(const std::vector<TPoint16>& Points) override {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    Put32(b, std::int64_t(Points.size()));
    for (const TPoint16& p : Points) {
      Put32(b, p.X);
      Put32(b, p.Y);
    }
    Record(3, b);
  }
  void PolyPolygon(const std::vector<std::vector<TPoint16>>& Polygons) override {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    std::int64_t total = 0;
    for (const auto& p : Polygons) total += std::int64_t(p.size());
    Put32(b, std::int64_t(Polygons.size()));
    Put32(b, total);
    for (const auto& p : Polygons) Put32(b, std::int64_t(p.size()));
    for (const auto& poly : Polygons)
      for (const TPoint16& p : poly) {
        Put32(b, p.X);
        Put32(b, p.Y);
      }
    Record(8, b);
  }
  void IntersectClip(int L, int T, int R, int B) override { Record(30, {L, T, R, B}); }
  void TextRecord(int Type, int X, int Y, const String& Chars, int Count, const std::vector<int>& Dx, int Options = 0,
                  TPoint16 From = {0, 0}, TPoint16 To = {-1, -1}) {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);  // bounds
    Put32(b, 1);                                 // GM_COMPATIBLE
    PutFloat(b, 1.f);
    PutFloat(b, 1.f);
    Put32(b, X);
    Put32(b, Y);
    Put32(b, Count);
    const std::int64_t stringAt = 76, dxAt = stringAt + std::int64_t(Chars.size() + 3) / 4 * 4;
    Put32(b, stringAt);
    Put32(b, Options);
    for (int v : {From.X, From.Y, To.X, To.Y}) Put32(b, v);  // rectangle
    Put32(b, Dx.empty() ? 0 : dxAt);
    b += Chars;
    while ((b.size() + 8) % 4) b += '\0';
    for (int d : Dx) Put32(b, d);
    Record(Type, b);
  }
  void Text(int X, int Y, const std::u16string& Text) override {
    String chars;
    for (char16_t c : Text) Put16(chars, c);
    TextRecord(84, X, Y, chars, int(Text.size()), {});
  }
  void Text8(int X, int Y, const String& Bytes) override { TextRecord(83, X, Y, Bytes, int(Bytes.size()), {}); }
  // Text given as glyph numbers of the font selected (EXTTEXTOUTW with ETO_GLYPH_INDEX), with an
  // advance for each (none when empty).
  void GlyphText(int X, int Y, const std::vector<int>& Glyphs, const std::vector<int>& Dx) {
    String numbers;
    for (int g : Glyphs) Put16(numbers, g);
    TextRecord(84, X, Y, numbers, int(Glyphs.size()), Dx, 0x10);
  }
  void TextEx(int X, int Y, const String& Bytes, int Options, TPoint16 From, TPoint16 To,
              const std::vector<int>& Dx) override {
    TextRecord(83, X, Y, Bytes, int(Bytes.size()), Dx, Options, From, To);
  }
  void BitBlt(int X, int Y, int W, int H, const String& Info, const String& Bits, std::uint32_t Rop) override {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    for (std::int64_t v : {std::int64_t(X), std::int64_t(Y), std::int64_t(W), std::int64_t(H), std::int64_t(Rop),
                           std::int64_t(0), std::int64_t(0)})
      Put32(b, v);
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) PutFloat(b, f);  // the source's transform
    Put32(b, 0xFFFFFF);  // its background
    Put32(b, 0);         // DIB_RGB_COLORS
    const std::int64_t infoAt = 100, bitsAt = infoAt + std::int64_t(Info.size());
    Put32(b, infoAt);
    Put32(b, std::int64_t(Info.size()));
    Put32(b, bitsAt);
    Put32(b, std::int64_t(Bits.size()));
    b += Info + Bits;
    while (b.size() % 4) b += '\0';
    Record(76, b);
  }
  void Bitmap(int X, int Y, int DW, int DH, int W, int H, const String& Info, const String& Bits) override {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    for (int v : {X, Y, 0, 0, W, H}) Put32(b, v);
    const std::int64_t infoAt = 80, bitsAt = infoAt + std::int64_t(Info.size());
    Put32(b, infoAt);
    Put32(b, std::int64_t(Info.size()));
    Put32(b, bitsAt);
    Put32(b, std::int64_t(Bits.size()));
    Put32(b, 0);           // DIB_RGB_COLORS
    Put32(b, 0x00CC0020);  // SRCCOPY
    Put32(b, DW);
    Put32(b, DH);
    b += Info + Bits;
    while (b.size() % 4) b += '\0';
    Record(81, b);
  }
  // GRADIENTFILL of rectangles (RECT_H 0, RECT_V 1) from one corner's colour to the other's.
  void GradientRect(int L, int T, int R, int B, std::uint32_t From, std::uint32_t To, bool Vertical) {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    Put32(b, 2);
    Put32(b, 1);
    Put32(b, Vertical ? 1 : 0);
    for (auto [x, y, c] : {std::tuple{L, T, From}, std::tuple{R, B, To}}) {
      Put32(b, x);
      Put32(b, y);
      for (int shift : {0, 8, 16}) Put16(b, int((c >> shift) & 0xFF) << 8);
      Put16(b, 0);
    }
    Put32(b, 0);
    Put32(b, 1);
    Record(118, b);
  }
  // POLYTEXTOUTA (96) or W (97): texts at their points, each an EMRTEXT with a rectangle and
  // without advances, their characters after the EMRTEXTs.
  void PolyText(bool Wide, const std::vector<std::tuple<int, int, std::u16string>>& Texts) {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    Put32(b, 1);
    PutFloat(b, 1.f);
    PutFloat(b, 1.f);
    Put32(b, std::int64_t(Texts.size()));
    std::int64_t at = 8 + std::int64_t(b.size()) + 40 * std::int64_t(Texts.size());
    String chars;
    for (const auto& [x, y, text] : Texts) {
      for (std::int64_t v : {std::int64_t(x), std::int64_t(y), std::int64_t(text.size()), at + std::int64_t(chars.size()), std::int64_t(0)})
        Put32(b, v);
      for (int v : {0, 0, 0, 0, 0}) Put32(b, v);  // the rectangle, no advances
      for (char16_t c : text) {
        if (Wide) Put16(chars, int(c));
        else Put8(chars, int(c));
      }
      while (chars.size() % 4) chars += '\0';
    }
    Record(Wide ? 97 : 96, b + chars);
  }
  // GRADIENTFILL of triangles (TRIANGLE 2): each corner a point and a colour, each triangle
  // three indices into them.
  void GradientTriangles(const std::vector<std::tuple<int, int, std::uint32_t>>& Corners,
                         const std::vector<std::array<int, 3>>& Triangles) {
    String b;
    for (int v : {0, 0, -1, -1}) Put32(b, v);
    Put32(b, std::int64_t(Corners.size()));
    Put32(b, std::int64_t(Triangles.size()));
    Put32(b, 2);
    for (auto [x, y, c] : Corners) {
      Put32(b, x);
      Put32(b, y);
      for (int shift : {0, 8, 16}) Put16(b, int((c >> shift) & 0xFF) << 8);
      Put16(b, 0);
    }
    for (const auto& t : Triangles)
      for (int i : t) Put32(b, i);
    Record(118, b);
  }
  // EXTCREATEPEN: a geometric solid pen of Width, flat ends and mitred joins, its lines in a
  // brush of Style (BS_SOLID 0, BS_HATCHED 2) and Hatch.
  int BrushPen(int Width, std::uint32_t Colour, int Style, int Hatch) {
    const int h = ++FHandles;
    Record(95, {h, 0, 0, 0, 0, 0x10000 | 0x200 | 0x2000, Width, Style, Colour, Hatch, 0});
    return h;
  }
  void Rop2(int Mode) override { Record(20, {Mode}); }
  void StretchMode(int Mode) override { Record(21, {Mode}); }
  void WorldTransform(float M11, float M12, float M21, float M22, float Dx, float Dy) {
    String b;
    for (float f : {M11, M12, M21, M22, Dx, Dy}) PutFloat(b, f);
    Record(35, b);
  }

  String Bytes(int Width, int Height) const override {
    String records = FRecords;
    for (std::int64_t v : {14, 20, 0, 16, 20}) Put32(records, v);  // the end record
    const int headerSize = 108;
    String header;
    Put32(header, 1);
    Put32(header, headerSize);
    for (int v : {0, 0, Width - 1, Height - 1}) Put32(header, v);  // bounds, inclusive
    // The frame in hundredths of a millimetre: the whole picture.
    for (std::int64_t v : {std::int64_t(0), std::int64_t(0), std::int64_t(Width) * 2540 / 96,
                           std::int64_t(Height) * 2540 / 96})
      Put32(header, v);
    Put32(header, 0x464D4520);
    Put32(header, 0x10000);
    Put32(header, headerSize + std::int64_t(records.size()));
    Put32(header, FCount + 2);
    Put16(header, FHandles + 1);
    Put16(header, 0);
    for (int v : {0, 0, 0}) Put32(header, v);
    for (int v : {1920, 1080, 508, 286}) Put32(header, v);  // a screen of 96 dpi
    for (int v : {0, 0, 0}) Put32(header, v);
    for (int v : {508000, 285750}) Put32(header, v);
    return header + records;
  }

private:
  String FRecords;
  int FCount = 0;
  int FHandles = 0;
};

// ---------------------------------------------------------------- WMF

class TWmfWriter : public TMetaWriter {
public:
  bool Enhanced() const override { return false; }
  void Record(int Function, const String& Params) {
    const String p = Params.size() % 2 ? Params + '\0' : Params;
    Put32(FRecords, 3 + std::int64_t(p.size() / 2));
    Put16(FRecords, Function);
    FRecords += p;
    FLargest = std::max(FLargest, int(3 + p.size() / 2));
  }
  void Record(int Function, std::initializer_list<int> Words) {
    String p;
    for (int w : Words) Put16(p, w);
    Record(Function, p);
  }
  // A whole record made elsewhere, its size in words in its first four bytes. Objects it makes
  // are counted by Made.
  void RawRecord(const String& Whole) {
    FRecords += Whole;
    FLargest = std::max(FLargest, int(Whole.size() / 2));
  }
  int Made() { return FObjects++; }
  // A region (META_CREATEREGION) of scans, each rows [Top, Bottom) and columns [Left, Right) as
  // {left, top, right, bottom}, with the head of the format's definition (22 bytes, a 32-bit
  // count of objects) or the shorter head some writers make (20 bytes); its object.
  int Region(const std::vector<std::array<int, 4>>& Scans, bool LongHead) {
    String scans;
    for (const auto& [left, top, right, bottom] : Scans)
      for (int v : {2, top, bottom, left, right, 2}) Put16(scans, v);
    String p;
    const int head = LongHead ? 22 : 20;
    Put16(p, 0);
    Put16(p, 6);  // a region
    if (LongHead) Put32(p, 0);
    else Put16(p, 0);
    Put16(p, head + int(scans.size()));
    Put16(p, int(Scans.size()));
    Put16(p, 2);
    for (int v : {Scans.front()[0], Scans.front()[1], Scans.back()[2], Scans.back()[3]}) Put16(p, v);
    Record(0x06FF, p + scans);
    return Made();
  }
  int Pen(int Style, int Width, std::uint32_t Colour, bool = false) override {
    Record(0x02FA, {Style, Width, 0, int(Colour & 0xFFFF), int(Colour >> 16)});
    return Made();
  }
  int Brush(int Style, std::uint32_t Colour, int Hatch = 0) override {
    Record(0x02FC, {Style, int(Colour & 0xFFFF), int(Colour >> 16), Hatch});
    return Made();
  }
  int Font(int Height, int Escapement, int Weight, const std::u16string& Face, int Charset = 1) override {
    String p;
    for (int v : {Height, 0, Escapement, Escapement, Weight}) Put16(p, v);
    for (int v : {0, 0, 0, Charset, 0, 0, 0, 0}) Put8(p, v);
    String face;
    for (char16_t c : Face) face += char(c);  // the faces written here are ASCII
    face.resize(32, '\0');
    Record(0x02FB, p + face);
    return Made();
  }
  void Select(int Object) override { Record(0x012D, {Object}); }
  void BkMode(int Mode) override { Record(0x0102, {Mode}); }
  void BkColour(std::uint32_t Colour) override { Record(0x0201, {int(Colour & 0xFFFF), int(Colour >> 16)}); }
  void TextColour(std::uint32_t Colour) override { Record(0x0209, {int(Colour & 0xFFFF), int(Colour >> 16)}); }
  void TextAlign(int Align) override { Record(0x012E, {Align}); }
  void FillMode(int Mode) override { Record(0x0106, {Mode}); }
  void SaveDc() override { Record(0x001E, String()); }
  void RestoreDc(int Which) override { Record(0x0127, {Which}); }
  void Rop2(int Mode) override { Record(0x0104, {Mode}); }
  void StretchMode(int Mode) override { Record(0x0107, {Mode}); }
  void Rectangle(int L, int T, int R, int B) override { Record(0x041B, {B, R, T, L}); }
  void Ellipse(int L, int T, int R, int B) override { Record(0x0418, {B, R, T, L}); }
  void MoveTo(int X, int Y) override { Record(0x0214, {Y, X}); }
  void LineTo(int X, int Y) override { Record(0x0213, {Y, X}); }
  void Polygon(const std::vector<TPoint16>& Points) override {
    String p;
    Put16(p, int(Points.size()));
    for (const TPoint16& q : Points) {
      Put16(p, q.X);
      Put16(p, q.Y);
    }
    Record(0x0324, p);
  }
  void PolyPolygon(const std::vector<std::vector<TPoint16>>& Polygons) override {
    String p;
    Put16(p, int(Polygons.size()));
    for (const auto& poly : Polygons) Put16(p, int(poly.size()));
    for (const auto& poly : Polygons)
      for (const TPoint16& q : poly) {
        Put16(p, q.X);
        Put16(p, q.Y);
      }
    Record(0x0538, p);
  }
  void IntersectClip(int L, int T, int R, int B) override { Record(0x0416, {B, R, T, L}); }
  void Text8(int X, int Y, const String& Bytes) override {
    // EXTTEXTOUT: y, x, length, options, the bytes (even).
    String p;
    for (int v : {Y, X, int(Bytes.size()), 0}) Put16(p, v);
    p += Bytes;
    if (p.size() % 2) p += '\0';
    Record(0x0A32, p);
  }
  void TextEx(int X, int Y, const String& Bytes, int Options, TPoint16 From, TPoint16 To,
              const std::vector<int>& Dx) override {
    String p;
    for (int v : {Y, X, int(Bytes.size()), Options}) Put16(p, v);
    if (Options & 6)
      for (int v : {From.X, From.Y, To.X, To.Y}) Put16(p, v);
    p += Bytes;
    if (p.size() % 2) p += '\0';
    for (int d : Dx) Put16(p, d);
    Record(0x0A32, p);
  }
  void BitBlt(int X, int Y, int W, int H, const String& Info, const String& Bits, std::uint32_t Rop) override {
    // DIBBITBLT: rop, source y, x, height, width, destination y, x, the DIB.
    String p;
    Put32(p, Rop);
    for (int v : {0, 0, H, W, Y, X}) Put16(p, v);
    Record(0x0940, p + Info + Bits);
  }
  void Text(int X, int Y, const std::u16string& Text) override {
    String bytes;
    for (char16_t c : Text) bytes += char(c);  // ASCII; Chinese text goes through Text8
    Text8(X, Y, bytes);
  }
  void Bitmap(int X, int Y, int DW, int DH, int W, int H, const String& Info, const String& Bits) override {
    // STRETCHDIB: rop, usage, source h, w, y, x, destination h, w, y, x, the DIB.
    String p;
    Put32(p, 0x00CC0020);
    for (int v : {0, H, W, 0, 0, DH, DW, Y, X}) Put16(p, v);
    Record(0x0F43, p + Info + Bits);
  }

  String Bytes(int Width, int Height) const override {
    String records;
    Put32(records, 5);
    Put16(records, 0x020B);
    Put16(records, 0);
    Put16(records, 0);
    Put32(records, 5);
    Put16(records, 0x020C);
    Put16(records, Height);
    Put16(records, Width);
    records += FRecords;
    Put32(records, 3);
    Put16(records, 0);
    String header;
    Put16(header, 1);
    Put16(header, 9);
    Put16(header, 0x0300);
    Put32(header, (18 + std::int64_t(records.size())) / 2);
    Put16(header, FObjects);
    Put32(header, FLargest);
    Put16(header, 0);
    String placeable;
    Put32(placeable, 0x9AC6CDD7);
    for (int w : {0, 0, 0, Width, Height, 96, 0, 0}) Put16(placeable, w);
    int sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= (unsigned char)placeable[i] | ((unsigned char)placeable[i + 1] << 8);
    Put16(placeable, sum);
    return placeable + header + records;
  }

private:
  String FRecords;
  int FObjects = 0;
  int FLargest = 5;
};

// 2,000 gradient triangles over a picture of Size x Size, two triangles of the four corners'
// colours by turns: little at its own size, its one record drawn for seconds wherever it is
// shown much larger.
inline String HeavyGradientPicture(int Size = 100) {
  TEmfWriter w;
  std::vector<std::array<int, 3>> triangles;
  for (int i = 0; i < 2000; ++i) triangles.push_back(i % 2 ? std::array<int, 3>{1, 2, 3} : std::array<int, 3>{0, 1, 2});
  w.GradientTriangles({{0, 0, Rgb(255, 0, 0)}, {Size, 0, Rgb(0, 255, 0)}, {0, Size, Rgb(0, 0, 255)},
                       {Size, Size, Rgb(255, 255, 0)}},
                      triangles);
  return w.Bytes(Size, Size);
}

}  // namespace metafile_writer
