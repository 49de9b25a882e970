// The WMF records, each played onto the player's device context. A record reaches here after
// reading found it within the file; the record library's reader of its type checks it against
// its own size before any field is taken (a record it refuses is passed over), and what the
// player reads beyond those fields (points, text, advances, bitmaps, scans) is read within the
// record's bytes. A WMF's viewport is the target the player maps it onto, so its viewport
// records are passed over; so are escapes, and the flood fills, which draw with the device's
// own pixels (a picture holding one is named).
#include "gui/metafile/MetafilePlayWmf_p.h"

#include "gui/metafile/MetafilePlayDc_p.h"

#include "core/UserTexts.h"
#include "gui/QtBridge_p.h"

#include <uwmf.h>

#include <algorithm>
#include <cmath>

namespace {

using P = TRecordPlayer;
using R_ = const TRecordView&;

const char* WmfBytes(const TRecordView& R) { return reinterpret_cast<const char*>(R.P); }

// The offset of a pointer the record library gave into the record.
std::size_t WmfOffsetIn(const TRecordView& R, const char* At) {
  const auto* p = reinterpret_cast<const Byte*>(At);
  return p >= R.P && p <= R.P + R.Size ? std::size_t(p - R.P) : R.Size;
}

QPointF WmfPt(U_POINT16 P) { return QPointF(P.x, P.y); }
QRectF WmfRect16(const U_RECT16& R) { return QRectF(QPointF(R.left, R.top), QPointF(R.right, R.bottom)); }

// Points from At to the record's end, at most Count.
std::vector<QPointF> WmfPoints16(const TRecordView& R, std::size_t At, std::size_t Count) {
  const std::size_t fit = At <= R.Size ? (R.Size - At) / 4 : 0;
  std::vector<QPointF> out;
  out.reserve(std::min(Count, fit));
  for (std::size_t i = 0; i < Count && i < fit; ++i) out.emplace_back(R.I16(At + 4 * i), R.I16(At + 4 * i + 2));
  return out;
}

std::uint32_t WmfColorRef(const U_COLORREF& C) { return std::uint32_t(C.Red | (C.Green << 8) | (C.Blue << 16) | (C.Reserved << 24)); }

// ---------------------------------------------------------------- bitmaps

// A DIB in a record (header, colour table, pixels) split into its header and its pixels.
bool WmfSplitDib(const TRecordView& Dib, TRecordView& Info, TRecordView& Bits) {
  const std::uint32_t headerSize = Dib.U32(0);
  std::uint64_t table = 0;
  if (headerSize == 12) {
    const int bits = Dib.U16(10);
    table = bits <= 8 ? (std::uint64_t(1) << bits) * 3 : 0;
  } else if (headerSize >= 40 && headerSize <= 124) {
    const int bits = Dib.U16(14);
    const std::uint32_t compression = Dib.U32(16), used = Dib.U32(32);
    table = std::uint64_t(used ? used : bits <= 8 && bits > 0 ? 1u << bits : 0) * 4;
    if (compression == 3 && headerSize == 40) table += 12;
  } else {
    return false;
  }
  const std::uint64_t pixelsAt = headerSize + table;
  if (pixelsAt > Dib.Size) return false;
  Info = Dib.Sub(0, std::size_t(pixelsAt));
  Bits = Dib.Sub(std::size_t(pixelsAt), Dib.Size - std::size_t(pixelsAt));
  return true;
}

QImage WmfDibAt(P& Player, const TRecordView& R, const char* Dib, std::uint32_t Usage) {
  if (!Dib) return QImage();
  const std::size_t at = WmfOffsetIn(R, Dib);
  TRecordView info, bits;
  if (!WmfSplitDib(R.Sub(at, R.Size - at), info, bits)) return QImage();
  return Player.Dib(info, bits, Usage);
}

// A device-dependent bitmap (BITMAP16): its rows top first, WidthBytes each. A monochrome one
// draws its 0 bits in the text colour and its 1 bits in the background colour.
QImage WmfBitmap16Image(const P& Player, const TRecordView& R, const U_BITMAP16& Bm, const char* Pixels) {
  if (!Pixels || Bm.Width <= 0 || Bm.Height <= 0 || Bm.WidthBytes <= 0) return QImage();
  const std::size_t at = WmfOffsetIn(R, Pixels);
  const std::uint64_t need = std::uint64_t(Bm.WidthBytes) * std::uint64_t(Bm.Height);
  const int bpp = Bm.BitsPixel * std::max<int>(1, Bm.Planes);
  if (need > R.Size - at || std::uint64_t(Bm.Width) * std::uint64_t(bpp) > std::uint64_t(Bm.WidthBytes) * 8) return QImage();
  QImage img(Bm.Width, Bm.Height, QImage::Format_RGB32);
  const QRgb fg = Player.S.TextColour | 0xFF000000u, bg = Player.S.BkColour | 0xFF000000u;
  for (int y = 0; y < Bm.Height; ++y) {
    const Byte* row = R.P + at + std::size_t(y) * std::size_t(Bm.WidthBytes);
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < Bm.Width; ++x) {
      switch (bpp) {
        case 1: out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? bg : fg; break;
        case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 32: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
        case 8: out[x] = qRgb(row[x], row[x], row[x]); break;
        default: out[x] = qRgb(0, 0, 0); break;
      }
    }
  }
  return img;
}

// ---------------------------------------------------------------- objects

void WmfCreatePen(P& Player, const TRecordView& R) {
  U_PEN pen{};
  if (!U_WMRCREATEPENINDIRECT_get(WmfBytes(R), &pen)) return;
  auto p = std::make_shared<TPlayPen>();
  p->Style = pen.Style & U_PS_STYLE_MASK;
  p->Width = std::int16_t(pen.Widthw[0]);
  p->Colour = Player.Colour(WmfColorRef(pen.Color));
  Player.KeepFirstFree(std::move(p));
}

void WmfCreateBrush(P& Player, const TRecordView& R) {
  const char* lb = nullptr;
  if (!U_WMRCREATEBRUSHINDIRECT_get(WmfBytes(R), &lb) || !lb) return;
  const std::size_t at = WmfOffsetIn(R, lb);
  auto b = std::make_shared<TPlayBrush>();
  const std::uint16_t style = R.U16(at);
  b->Colour = Player.Colour(R.U32(at + 2));
  b->Hatch = std::min<int>(R.U16(at + 6), U_HS_DIAGCROSS);
  b->Style = style == U_BS_NULL ? BS_NULL : style == U_BS_HATCHED ? BS_HATCHED : BS_SOLID;
  Player.KeepFirstFree(std::move(b));
}

void WmfCreateFont(P& Player, const TRecordView& R) {
  const char* f = nullptr;
  if (!U_WMRCREATEFONTINDIRECT_get(WmfBytes(R), &f) || !f) return;
  const std::size_t at = WmfOffsetIn(R, f);
  auto font = std::make_shared<TPlayFont>();
  LOGFONT& lf = font->Lf;
  SetLogFont(lf, R.I16(at), R.I16(at + 2), R.I16(at + 4), R.I16(at + 6), R.I16(at + 8), R.Sub(at + 10, 8));
  // The face name: 8-bit, up to 32 bytes, to its first NUL (ASCII but for the system's own).
  std::string face;
  for (std::size_t i = 0; i < 32 && at + 18 + i < R.Size && R.U8(at + 18 + i); ++i) face += char(R.U8(at + 18 + i));
  lf.lfFaceName = FromQString(DecodeCharset8Bit(face, lf.lfCharSet, nullptr));
  Player.KeepFirstFree(std::move(font));
}

void WmfCreatePalette(P& Player, const TRecordView& R) {
  U_PALETTE head{};
  const char* entries = nullptr;
  if (!U_WMRCREATEPALETTE_get(WmfBytes(R), &head, &entries) || !entries) return;
  // The record holds a LOGPALETTE: its version (0x300), its count, and its entries as the
  // palette's own (red, green, blue, flags), whatever order the format's description gives.
  auto palette = std::make_shared<TPlayPalette>();
  palette->Entries = PaletteEntries(R, WmfOffsetIn(R, entries), head.NumEntries);
  Player.KeepFirstFree(std::move(palette));
}

void WmfCreatePatternBrush(P& Player, const TRecordView& R) {
  U_BITMAP16 bm{};
  int size = 0;
  const char* pattern = nullptr;
  if (!U_WMRCREATEPATTERNBRUSH_get(WmfBytes(R), &bm, &size, &pattern)) return;
  auto b = std::make_shared<TPlayBrush>();
  b->Style = BS_PATTERN;
  b->Pattern = WmfBitmap16Image(Player, R, bm, pattern);
  b->MonoPattern = bm.BitsPixel == 1;
  if (b->MonoPattern) {
    // Kept as black and white; the colours are those in force when it fills.
    for (int y = 0; y < b->Pattern.height(); ++y)
      for (int x = 0; x < b->Pattern.width(); ++x)
        b->Pattern.setPixel(x, y, b->Pattern.pixel(x, y) == (Player.S.BkColour | 0xFF000000u) ? 0xFFFFFFFF : 0xFF000000);
  }
  if (b->Pattern.isNull() || std::int64_t(b->Pattern.width()) * b->Pattern.height() > kMaxPatternPixels) b->Style = BS_SOLID;
  Player.KeepFirstFree(std::move(b));
}

void WmfDibCreatePatternBrush(P& Player, const TRecordView& R) {
  std::uint16_t style = 0, usage = 0;
  const char* bm16 = nullptr;
  const char* dib = nullptr;
  if (!U_WMRDIBCREATEPATTERNBRUSH_get(WmfBytes(R), &style, &usage, &bm16, &dib)) return;
  auto b = std::make_shared<TPlayBrush>();
  b->Style = BS_PATTERN;
  b->Pattern = WmfDibAt(Player, R, dib, usage);
  if (b->Pattern.isNull() || std::int64_t(b->Pattern.width()) * b->Pattern.height() > kMaxPatternPixels) b->Style = BS_SOLID;
  Player.KeepFirstFree(std::move(b));
}

// Where a region's scans from At end when there are Scans of them within the record (each a
// count of x coordinates, top, bottom, the left-right pairs and the count again), their
// rectangles in Rects; 0 when they do not fit.
std::size_t WmfRegionScans(const TRecordView& R, std::size_t At, std::size_t Scans, std::vector<QRect>& Rects) {
  Rects.clear();
  std::size_t p = At;
  for (std::size_t s = 0; s < Scans; ++s) {
    if (!R.Has(p, 6)) return 0;
    const std::size_t count = R.U16(p);
    const std::size_t size = 8 + 2 * count;
    if (!R.Has(p, size)) return 0;
    const int top = R.I16(p + 2), bottom = R.I16(p + 4);
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      const int left = R.I16(p + 6 + 2 * i), right = R.I16(p + 8 + 2 * i);
      if (right > left && bottom > top) Rects.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    p += size;
  }
  return p;
}

void WmfCreateRegion(P& Player, const TRecordView& R) {
  // The region's head is 22 bytes as the format defines it (a 32-bit count of objects among
  // its fields) and 20 as some writers make it. The head whose scans end where the record
  // ends is the one the record was written with; failing that, the first whose scans fit in
  // it. A region whose scans fit neither is empty (it still takes its slot).
  constexpr std::size_t at = 6;
  constexpr std::size_t kHeads[] = {22, 20};
  std::vector<QRect> rects;
  bool read = false;
  for (const bool exact : {true, false}) {
    for (const std::size_t head : kHeads) {
      // The count of scans stands before the largest scan's count and the bounding rectangle.
      const std::int16_t scans = R.I16(at + head - 12);
      if (scans < 0 || !R.Has(at, head)) continue;
      const std::size_t end = WmfRegionScans(R, at + head, std::size_t(scans), rects);
      if (end && (!exact || end == R.Size)) {
        read = true;
        break;
      }
    }
    if (read) break;
  }
  auto area = std::make_shared<TPlayRegion>();
  if (read) area->Area = Player.JoinRegion(rects);
  Player.KeepFirstFree(std::move(area));
}

const TPlayRegion* WmfRegionObject(const P& Player, std::uint16_t Index) {
  const TPlayObject* o = Player.Object(Index);
  auto* r = o ? std::get_if<std::shared_ptr<const TPlayRegion>>(o) : nullptr;
  return r ? r->get() : nullptr;
}

const TPlayBrush* WmfBrushObject(const P& Player, std::uint16_t Index) {
  const TPlayObject* o = Player.Object(Index);
  auto* b = o ? std::get_if<std::shared_ptr<const TPlayBrush>>(o) : nullptr;
  return b ? b->get() : nullptr;
}

// ---------------------------------------------------------------- text

void WmfTextRecord(P& Player, const TRecordView& R, bool Extended) {
  U_POINT16 dst{};
  int16_t length = 0;
  std::uint16_t options = 0;
  const char* string = nullptr;
  const int16_t* dx = nullptr;
  U_RECT16 rect{};
  // The library reads as far as the record's own count of bytes says: past the record when
  // the count lies.
  const std::size_t fixed = Extended ? 14 + ((R.U16(12) & (U_ETO_OPAQUE | U_ETO_CLIPPED)) ? 8 : 0) : 8;
  const std::int16_t claimed = R.I16(Extended ? 10 : 6);
  if (claimed < 0 || !R.Has(fixed, (std::size_t(claimed) + 1) / 2 * 2 + (Extended ? 0 : 4))) return;
  const int ok = Extended ? U_WMREXTTEXTOUT_get(WmfBytes(R), &dst, &length, &options, &string, &dx, &rect)
                          : U_WMRTEXTOUT_get(WmfBytes(R), &dst, &length, &string);
  if (!ok || !string || length < 0) return;
  const std::size_t at = WmfOffsetIn(R, string);
  const std::size_t count = std::min<std::size_t>(std::size_t(length), R.Size - at);
  TPlayTextRun run;
  run.Reference = WmfPt(dst);
  run.Options = options;
  if (Extended && (options & (U_ETO_OPAQUE | U_ETO_CLIPPED))) {
    run.Box = WmfRect16(rect);
    run.HasBox = true;
  }
  // One advance for each byte.
  std::vector<double> byteDx;
  const std::size_t dxAt = dx ? WmfOffsetIn(R, reinterpret_cast<const char*>(dx)) : 0;
  if (dx && R.Has(dxAt, 2 * count))
    for (std::size_t b = 0; b < count; ++b) byteDx.push_back(R.I16(dxAt + 2 * b));
  Player.SetText8Bit(run, std::string_view(reinterpret_cast<const char*>(R.P + at), count), byteDx);
  Player.TextOut(run);
}

// ---------------------------------------------------------------- the table

// The arrays a record's counts announce lie within it (the record library's readers of those
// records take the counts as they are); parameters start after the record's size and function.
constexpr std::size_t kParams = 6;
bool WmfTextSafe(R_ R) { return R.Has(kParams, 2 + (std::uint64_t(R.U16(kParams)) + 1) / 2 * 2 + 4); }
bool WmfExtTextSafe(R_ R) {
  return R.Has(kParams, 8 + (R.U16(kParams + 6) & (U_ETO_OPAQUE | U_ETO_CLIPPED) ? 8 : 0) + R.U16(kParams + 4));
}
bool WmfPointsSafe(R_ R) { return R.Has(kParams, 2 + 4 * std::uint64_t(R.U16(kParams))); }
bool WmfPolyPolygonSafe(R_ R) {
  const std::uint64_t n = R.U16(kParams);
  if (!R.Has(kParams, 2 + 2 * n)) return false;
  std::uint64_t points = 0;
  for (std::size_t i = 0; i < n; ++i) points += R.U16(kParams + 2 + 2 * i);
  return R.Has(kParams, 2 + 2 * n + 4 * points);
}
template <std::size_t Bytes> bool WmfHas(R_ R) { return R.Has(kParams, Bytes); }
bool WmfPaletteSafe(R_ R) { return R.Has(kParams, 4 + 4 * std::uint64_t(R.U16(kParams + 2))); }
// META_SETLAYOUT's function (0x0149), and the first WMF's CREATEBRUSH (0x00F8), which the record
// library's list names only by number.
constexpr std::uint8_t kWmfSetLayout = 0x49, kWmfCreateBrush = 0xF8;

// SETPALENTRIES and ANIMATEPALETTE: entries from the first one named on, in the palette
// selected.
void WmfChangePalette(P& Player, R_ R) {
  if (!Player.S.Palette) return;
  Player.S.Palette->Set(R.U16(kParams), PaletteEntries(R, kParams + 4, R.U16(kParams + 2)));
}

void WmfRegionClip(P& Player, R_ R) {
  std::uint16_t index = 0;
  if (!U_WMRSELECTCLIPREGION_get(WmfBytes(R), &index)) return;
  if (const TPlayRegion* r = WmfRegionObject(Player, index)) {
    const QRegion out = Player.RegionOut(r->Area);
    Player.ClipToRegion(&out, U_RGN_COPY);
  } else {
    Player.ClipToRegion(nullptr, U_RGN_COPY);
  }
}

void WmfFillRegion(P& Player, R_ R) {
  std::uint16_t region = 0, brush = 0;
  if (!U_WMRFILLREGION_get(WmfBytes(R), &region, &brush)) return;
  const TPlayRegion* r = WmfRegionObject(Player, region);
  const TPlayBrush* b = WmfBrushObject(Player, brush);
  if (r && b) Player.FillOut(Player.RegionOut(r->Area), *b);
}

void WmfFrameRegion(P& Player, R_ R) {
  std::uint16_t region = 0, brush = 0;
  int16_t h = 0, w = 0;
  if (!U_WMRFRAMEREGION_get(WmfBytes(R), &region, &brush, &h, &w)) return;
  const TPlayRegion* r = WmfRegionObject(Player, region);
  const TPlayBrush* b = WmfBrushObject(Player, brush);
  if (!r || !b) return;
  const QPointF size = Player.Out(QPointF(w, h)) - Player.Out(QPointF(0, 0));
  Player.FrameOut(Player.RegionOut(r->Area), *b, QSize(std::max(1, int(std::abs(size.x()))), std::max(1, int(std::abs(size.y())))));
}

void WmfPoly(P& Player, R_ R, bool Polygon) {
  std::uint16_t n = 0;
  const char* data = nullptr;
  const int ok = Polygon ? U_WMRPOLYGON_get(WmfBytes(R), &n, &data) : U_WMRPOLYLINE_get(WmfBytes(R), &n, &data);
  if (!ok || !data) return;
  const std::vector<QPointF> pts = WmfPoints16(R, WmfOffsetIn(R, data), n);
  if (Polygon) Player.Polygon(pts);
  else Player.Polyline(pts, false);
}

void WmfPolyPolygon(P& Player, R_ R) {
  std::uint16_t polygons = 0;
  const std::uint16_t* counts = nullptr;
  const char* data = nullptr;
  if (!U_WMRPOLYPOLYGON_get(WmfBytes(R), &polygons, &counts, &data) || !counts || !data) return;
  const std::size_t countsAt = WmfOffsetIn(R, reinterpret_cast<const char*>(counts));
  std::vector<std::uint32_t> n;
  std::size_t total = 0;
  for (std::size_t i = 0; i < polygons && R.Has(countsAt + 2 * i, 2); ++i) {
    n.push_back(R.U16(countsAt + 2 * i));
    total += n.back();
  }
  Player.PolyPolygon(WmfPoints16(R, WmfOffsetIn(R, data), total), n);
}

// An arc, pie or chord: the library's reader of each, the same fields.
template <int (*Get)(const char*, U_POINT16*, U_POINT16*, U_RECT16*), TRecordPlayer::TArc Kind>
void WmfArc(P& Player, R_ R) {
  U_POINT16 a{}, b{};
  U_RECT16 box{};
  if (Get(WmfBytes(R), &a, &b, &box)) Player.Arc(WmfRect16(box), WmfPt(a), WmfPt(b), Kind);
}

// A record of one point or one rectangle handed to the player.
template <int (*Get)(const char*, U_POINT16*), void (*Use)(P&, QPointF)> void WmfPointRecord(P& Player, R_ R) {
  U_POINT16 a{};
  if (Get(WmfBytes(R), &a)) Use(Player, WmfPt(a));
}
template <int (*Get)(const char*, U_RECT16*), void (*Use)(P&, const QRectF&)> void WmfRectRecord(P& Player, R_ R) {
  U_RECT16 r{};
  if (Get(WmfBytes(R), &r)) Use(Player, WmfRect16(r));
}
// A record of one 16-bit value, and one of a colour.
template <int (*Get)(const char*, std::uint16_t*), void (*Use)(P&, std::uint16_t)> void WmfValueRecord(P& Player, R_ R) {
  std::uint16_t v = 0;
  if (Get(WmfBytes(R), &v)) Use(Player, v);
}
template <int (*Get)(const char*, U_COLORREF*), void (*Use)(P&, QRgb)> void WmfColourRecord(P& Player, R_ R) {
  U_COLORREF c{};
  if (Get(WmfBytes(R), &c)) Use(Player, Player.Colour(WmfColorRef(c)));
}

void WmfPatBlt(P& Player, R_ R) {
  U_POINT16 a{}, b{};
  std::uint32_t rop = 0;
  if (U_WMRPATBLT_get(WmfBytes(R), &a, &b, &rop)) Player.PatBlt(QRectF(WmfPt(a), QSizeF(b.x, b.y)), rop);
}

void WmfBitBlt(P& Player, R_ R) {
  U_POINT16 a{}, b{}, d{};
  std::uint32_t rop = 0;
  U_BITMAP16 bm{};
  const char* px = nullptr;
  if (!U_WMRBITBLT_get(WmfBytes(R), &a, &b, &d, &rop, &bm, &px)) return;
  const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
  if (!px) Player.PatBlt(to, rop);
  else Player.Blit(to, WmfBitmap16Image(Player, R, bm, px), QRectF(WmfPt(d), QSizeF(b.x, b.y)), rop);
}

void WmfStretchBlt(P& Player, R_ R) {
  U_POINT16 a{}, b{}, d{}, e{};
  std::uint32_t rop = 0;
  U_BITMAP16 bm{};
  const char* px = nullptr;
  if (!U_WMRSTRETCHBLT_get(WmfBytes(R), &a, &b, &d, &e, &rop, &bm, &px)) return;
  const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
  if (!px) Player.PatBlt(to, rop);
  else Player.Blit(to, WmfBitmap16Image(Player, R, bm, px), QRectF(WmfPt(d), QSizeF(e.x, e.y)), rop);
}

void WmfDibBitBlt(P& Player, R_ R) {
  U_POINT16 a{}, b{}, d{};
  std::uint32_t rop = 0;
  const char* dib = nullptr;
  if (!U_WMRDIBBITBLT_get(WmfBytes(R), &a, &b, &d, &rop, &dib)) return;
  const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
  if (!dib) Player.PatBlt(to, rop);
  else Player.Blit(to, WmfDibAt(Player, R, dib, U_DIB_RGB_COLORS), QRectF(WmfPt(d), QSizeF(b.x, b.y)), rop);
}

void WmfDibStretchBlt(P& Player, R_ R) {
  U_POINT16 a{}, b{}, d{}, e{};
  std::uint32_t rop = 0;
  const char* dib = nullptr;
  if (!U_WMRDIBSTRETCHBLT_get(WmfBytes(R), &a, &b, &d, &e, &rop, &dib)) return;
  const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
  if (!dib) Player.PatBlt(to, rop);
  else Player.Blit(to, WmfDibAt(Player, R, dib, U_DIB_RGB_COLORS), QRectF(WmfPt(d), QSizeF(e.x, e.y)), rop);
}

// STRETCHDIB and SETDIBTODEV: the source rectangle counts its rows from the bottom of a bitmap
// stored bottom row first.
double WmfDibSourceTop(R_ R, const char* Dib, const QImage& Image, double Y, double Height) {
  const std::size_t at = WmfOffsetIn(R, Dib);
  const bool bottomUp = R.U32(at) == 12 || R.I32(at + 8) > 0;
  return bottomUp ? Image.height() - Y - Height : Y;
}

void WmfStretchDib(P& Player, R_ R) {
  U_POINT16 a{}, b{}, d{}, e{};
  std::uint16_t usage = 0;
  std::uint32_t rop = 0;
  const char* dib = nullptr;
  if (!U_WMRSTRETCHDIB_get(WmfBytes(R), &a, &b, &d, &e, &usage, &rop, &dib) || !dib) return;
  const QImage image = WmfDibAt(Player, R, dib, usage);
  Player.Blit(QRectF(WmfPt(a), QSizeF(b.x, b.y)), image, QRectF(d.x, WmfDibSourceTop(R, dib, image, d.y, e.y), e.x, e.y), rop);
}

void WmfSetDibToDevice(P& Player, R_ R) {
  U_POINT16 a{}, b{}, d{};
  std::uint16_t usage = 0, scans = 0, start = 0;
  const char* dib = nullptr;
  if (!U_WMRSETDIBTODEV_get(WmfBytes(R), &a, &b, &d, &usage, &scans, &start, &dib) || !dib) return;
  const QImage image = WmfDibAt(Player, R, dib, usage);
  Player.Blit(QRectF(WmfPt(a), QSizeF(b.x, b.y)), image, QRectF(d.x, WmfDibSourceTop(R, dib, image, d.y, b.y), b.x, b.y),
              0x00CC0020);
}

// Every WMF record type and how the player takes it: whether it draws (reading takes a WMF's
// frame from the mapping set before the first that does), the check of the arrays its counts
// announce, made by reading before anything is played, and how it plays; or why it is passed
// over (Unused: nothing drawn here depends on it; Lost: it draws what cannot be drawn here,
// and a picture holding it is named). Reading checks and playing dispatches through this one
// table, so no record plays unchecked.
struct TWmfRecordKind {
  std::uint8_t Function;  // the low byte of the record's function
  bool Draws = false;
  bool (*Safe)(R_) = nullptr;
  TWmfPlay Play = nullptr;
  const char* Unused = nullptr;
  const char* const* Lost = nullptr;
};

// Why the types passed over change nothing drawn here.
constexpr const char* kViewportIsTarget = "a WMF's viewport is the target the picture is played into";

constexpr TWmfRecordKind kWmfRecords[] = {
    {.Function = U_WMR_EOF, .Unused = kRecordsEnd},
    {.Function = U_WMR_ESCAPE, .Unused = kDriverData},
    // ---- mapping
    {U_WMR_SETMAPMODE, false, nullptr, WmfValueRecord<U_WMRSETMAPMODE_get, [](P& p, std::uint16_t v) { p.SetMapMode(v); }>},
    {U_WMR_SETWINDOWORG, false, nullptr, WmfPointRecord<U_WMRSETWINDOWORG_get, [](P& p, QPointF o) { p.SetWindowOrg(o); }>},
    {U_WMR_SETWINDOWEXT, false, nullptr,
     WmfPointRecord<U_WMRSETWINDOWEXT_get, [](P& p, QPointF e) { p.SetWindowExt(QSizeF(e.x(), e.y())); }>},
    {U_WMR_OFFSETWINDOWORG, false, nullptr,
     WmfPointRecord<U_WMROFFSETWINDOWORG_get, [](P& p, QPointF d) { p.SetWindowOrg(p.S.WinOrg + d); }>},
    {U_WMR_SCALEWINDOWEXT, false, nullptr,
     [](P& p, R_ r) {
       U_POINT16 denom{}, num{};
       if (U_WMRSCALEWINDOWEXT_get(WmfBytes(r), &denom, &num)) p.ScaleWindowExt(num.x, denom.x, num.y, denom.y);
     }},
    {.Function = U_WMR_SETVIEWPORTORG, .Unused = kViewportIsTarget},
    {.Function = U_WMR_SETVIEWPORTEXT, .Unused = kViewportIsTarget},
    {.Function = U_WMR_OFFSETVIEWPORTORG, .Unused = kViewportIsTarget},
    {.Function = U_WMR_SCALEVIEWPORTEXT, .Unused = kViewportIsTarget},
    // SETLAYOUT: its flags in the first word (the record library names no such record).
    {kWmfSetLayout, false, WmfHas<2>, [](P& p, R_ r) { p.SetLayout(r.U16(kParams)); }},
    {U_WMR_SAVEDC, false, nullptr, [](P& p, R_) { p.SaveDc(); }},
    {U_WMR_RESTOREDC, false, nullptr,
     [](P& p, R_ r) {
       int16_t which = 0;
       if (U_WMRRESTOREDC_get(WmfBytes(r), &which)) p.RestoreDc(which);
     }},
    // ---- attributes
    {U_WMR_SETBKCOLOR, false, nullptr, WmfColourRecord<U_WMRSETBKCOLOR_get, [](P& p, QRgb c) { p.S.BkColour = c; }>},
    {U_WMR_SETTEXTCOLOR, false, nullptr, WmfColourRecord<U_WMRSETTEXTCOLOR_get, [](P& p, QRgb c) { p.S.TextColour = c; }>},
    {U_WMR_SETBKMODE, false, nullptr, WmfValueRecord<U_WMRSETBKMODE_get, [](P& p, std::uint16_t v) { p.S.Opaque = v == OPAQUE; }>},
    {U_WMR_SETPOLYFILLMODE, false, nullptr,
     WmfValueRecord<U_WMRSETPOLYFILLMODE_get, [](P& p, std::uint16_t v) { p.S.Winding = v == WINDING; }>},
    {U_WMR_SETROP2, false, nullptr,
     WmfValueRecord<U_WMRSETROP2_get, [](P& p, std::uint16_t v) { p.S.Rop2 = std::clamp(int(v), int(R2_BLACK), int(R2_WHITE)); }>},
    {U_WMR_SETTEXTALIGN, false, nullptr, WmfValueRecord<U_WMRSETTEXTALIGN_get, [](P& p, std::uint16_t v) { p.S.TextAlign = v; }>},
    {U_WMR_SETTEXTCHAREXTRA, false, nullptr,
     WmfValueRecord<U_WMRSETTEXTCHAREXTRA_get, [](P& p, std::uint16_t v) { p.S.CharExtra = std::int16_t(v); }>},
    {U_WMR_SETTEXTJUSTIFICATION, false, WmfHas<4>,
     [](P& p, R_ r) {
       // The count of breaks, then the extra spread over them (logical units).
       p.SetTextJustification(r.I16(kParams + 2), r.U16(kParams));
     }},
    {.Function = U_WMR_SETRELABS, .Unused = "reserved: it changes nothing"},
    {U_WMR_SETSTRETCHBLTMODE, false, nullptr,
     WmfValueRecord<U_WMRSETSTRETCHBLTMODE_get, [](P& p, std::uint16_t v) { p.SetStretchMode(v); }>},
    {.Function = U_WMR_SETMAPPERFLAGS, .Unused = kFontMatching},
    {.Function = U_WMR_REALIZEPALETTE, .Unused = kPaletteRealised},
    // ---- objects
    {U_WMR_CREATEPENINDIRECT, false, WmfHas<10>, WmfCreatePen},
    {U_WMR_CREATEBRUSHINDIRECT, false, WmfHas<8>, WmfCreateBrush},
    {U_WMR_CREATEFONTINDIRECT, false, WmfHas<18>, WmfCreateFont},
    {U_WMR_CREATEPALETTE, false, WmfPaletteSafe, WmfCreatePalette},
    {U_WMR_CREATEPATTERNBRUSH, false, WmfHas<10 + 18>, WmfCreatePatternBrush},
    {U_WMR_DIBCREATEPATTERNBRUSH, false, WmfHas<4>, WmfDibCreatePatternBrush},
    {U_WMR_CREATEREGION, false, WmfHas<20>, WmfCreateRegion},
    // Bitmaps, and the brush of the first WMF, made by records no document describes: each takes
    // its slot, so that the objects after it are found where they are.
    {U_WMR_CREATEBITMAP, false, nullptr, [](P& p, R_) { p.KeepFirstFree(TPlayInert{}); }},
    {U_WMR_CREATEBITMAPINDIRECT, false, nullptr, [](P& p, R_) { p.KeepFirstFree(TPlayInert{}); }},
    {kWmfCreateBrush, false, nullptr, [](P& p, R_) { p.KeepFirstFree(TPlayInert{}); }},
    {U_WMR_SETPALENTRIES, false, WmfPaletteSafe, [](P& p, R_ r) { WmfChangePalette(p, r); }},
    {U_WMR_ANIMATEPALETTE, false, WmfPaletteSafe, [](P& p, R_ r) { WmfChangePalette(p, r); }},
    {U_WMR_RESIZEPALETTE, false, WmfHas<2>,
     [](P& p, R_ r) {
       if (p.S.Palette) p.S.Palette->Resize(r.U16(kParams));
     }},
    {U_WMR_SELECTOBJECT, false, nullptr, WmfValueRecord<U_WMRSELECTOBJECT_get, [](P& p, std::uint16_t v) { p.Select(v); }>},
    {U_WMR_SELECTPALETTE, false, nullptr, WmfValueRecord<U_WMRSELECTPALETTE_get, [](P& p, std::uint16_t v) { p.Select(v); }>},
    {U_WMR_DELETEOBJECT, false, nullptr, WmfValueRecord<U_WMRDELETEOBJECT_get, [](P& p, std::uint16_t v) { p.Forget(v); }>},
    // ---- lines and shapes
    {U_WMR_MOVETO, false, nullptr, WmfPointRecord<U_WMRMOVETO_get, [](P& p, QPointF a) { p.MoveTo(a); }>},
    {U_WMR_LINETO, true, nullptr, WmfPointRecord<U_WMRLINETO_get, [](P& p, QPointF a) { p.LineTo(a); }>},
    {U_WMR_RECTANGLE, true, nullptr, WmfRectRecord<U_WMRRECTANGLE_get, [](P& p, const QRectF& r) { p.Rectangle(r); }>},
    {U_WMR_ELLIPSE, true, nullptr, WmfRectRecord<U_WMRELLIPSE_get, [](P& p, const QRectF& r) { p.Ellipse(r); }>},
    {U_WMR_ROUNDRECT, true, nullptr,
     [](P& p, R_ r) {
       int16_t w = 0, h = 0;
       U_RECT16 box{};
       if (U_WMRROUNDRECT_get(WmfBytes(r), &w, &h, &box)) p.RoundRect(WmfRect16(box), QSizeF(w, h));
     }},
    {U_WMR_ARC, true, nullptr, WmfArc<U_WMRARC_get, TRecordPlayer::TArc::Open>},
    {U_WMR_PIE, true, nullptr, WmfArc<U_WMRPIE_get, TRecordPlayer::TArc::Pie>},
    {U_WMR_CHORD, true, nullptr, WmfArc<U_WMRCHORD_get, TRecordPlayer::TArc::Chord>},
    {U_WMR_POLYGON, true, WmfPointsSafe, [](P& p, R_ r) { WmfPoly(p, r, true); }},
    {U_WMR_POLYLINE, true, WmfPointsSafe, [](P& p, R_ r) { WmfPoly(p, r, false); }},
    {U_WMR_POLYPOLYGON, true, WmfPolyPolygonSafe, WmfPolyPolygon},
    {U_WMR_SETPIXEL, true, nullptr,
     [](P& p, R_ r) {
       U_COLORREF c{};
       U_POINT16 a{};
       if (U_WMRSETPIXEL_get(WmfBytes(r), &c, &a)) p.SetPixel(WmfPt(a), p.Colour(WmfColorRef(c)));
     }},
    {.Function = U_WMR_FLOODFILL, .Draws = true, .Lost = &SMetaLostFloodFill},
    {.Function = U_WMR_EXTFLOODFILL, .Draws = true, .Lost = &SMetaLostFloodFill},
    // ---- clipping and regions
    {U_WMR_INTERSECTCLIPRECT, false, nullptr,
     WmfRectRecord<U_WMRINTERSECTCLIPRECT_get, [](P& p, const QRectF& r) { p.ClipToRect(r, false); }>},
    {U_WMR_EXCLUDECLIPRECT, false, nullptr,
     WmfRectRecord<U_WMREXCLUDECLIPRECT_get, [](P& p, const QRectF& r) { p.ClipToRect(r, true); }>},
    {U_WMR_OFFSETCLIPRGN, false, nullptr, WmfPointRecord<U_WMROFFSETCLIPRGN_get, [](P& p, QPointF d) { p.OffsetClip(d); }>},
    {U_WMR_SELECTCLIPREGION, false, nullptr, WmfRegionClip},
    {U_WMR_FILLREGION, true, nullptr, WmfFillRegion},
    {U_WMR_FRAMEREGION, true, nullptr, WmfFrameRegion},
    {U_WMR_PAINTREGION, true, nullptr,
     WmfValueRecord<U_WMRPAINTREGION_get,
                    [](P& p, std::uint16_t v) {
                      if (const TPlayRegion* r = WmfRegionObject(p, v)) p.FillOut(p.RegionOut(r->Area), *p.S.Brush);
                    }>},
    {U_WMR_INVERTREGION, true, nullptr,
     WmfValueRecord<U_WMRINVERTREGION_get,
                    [](P& p, std::uint16_t v) {
                      if (const TPlayRegion* r = WmfRegionObject(p, v)) p.InvertOut(p.RegionOut(r->Area));
                    }>},
    // ---- text
    {U_WMR_TEXTOUT, true, WmfTextSafe, [](P& p, R_ r) { WmfTextRecord(p, r, false); }},
    {U_WMR_EXTTEXTOUT, true, WmfExtTextSafe, [](P& p, R_ r) { WmfTextRecord(p, r, true); }},
    // A record of the first Windows no document describes: what it draws is not known.
    {.Function = U_WMR_DRAWTEXT, .Draws = true, .Lost = &SMetaLostUnknown},
    // ---- bitmaps
    {U_WMR_PATBLT, true, nullptr, WmfPatBlt},
    {U_WMR_BITBLT, true, nullptr, WmfBitBlt},
    {U_WMR_STRETCHBLT, true, nullptr, WmfStretchBlt},
    {U_WMR_DIBBITBLT, true, nullptr, WmfDibBitBlt},
    {U_WMR_DIBSTRETCHBLT, true, nullptr, WmfDibStretchBlt},
    {U_WMR_STRETCHDIB, true, nullptr, WmfStretchDib},
    {U_WMR_SETDIBTODEV, true, nullptr, WmfSetDibToDevice},
};

// Each entry names a function once, and either plays it or says why not (one reason).
constexpr bool WmfTableSound() {
  bool seen[256] = {};
  for (const TWmfRecordKind& k : kWmfRecords) {
    if (seen[k.Function]) return false;
    seen[k.Function] = true;
    if ((k.Play != nullptr) + (k.Unused != nullptr) + (k.Lost != nullptr) != 1 || (k.Safe && !k.Play)) return false;
  }
  return true;
}
#ifndef KELM_UNDEFINED_SANITIZER
static_assert(WmfTableSound(), "a WMF record function listed twice, or listed without one way it is taken");
#endif

struct TWmfKinds {
  const TWmfRecordKind* ByFunction[256] = {};
  constexpr TWmfKinds() {
    for (const TWmfRecordKind& k : kWmfRecords) ByFunction[k.Function] = &k;
  }
};
constexpr TWmfKinds kWmfKinds;

}  // namespace

TWmfPlay WmfPlayOf(std::uint16_t Function) {
  const TWmfRecordKind* k = kWmfKinds.ByFunction[Function & U_WMR_MASK];
  return k ? k->Play : nullptr;
}

TRecordTake WmfRecordTake(std::uint16_t Function) {
  const TWmfRecordKind* k = kWmfKinds.ByFunction[Function & U_WMR_MASK];
  if (!k) return {.Lost = SMetaLostUnknown};
  return {.Known = true, .Played = k->Play != nullptr, .Unused = k->Unused, .Lost = k->Lost ? *k->Lost : nullptr};
}

bool WmfRecordSafe(const TRecordView& Record, std::uint16_t Function) {
  const TWmfRecordKind* k = kWmfKinds.ByFunction[Function & U_WMR_MASK];
  return !k || !k->Safe || k->Safe(Record);
}

bool WmfRecordDraws(std::uint16_t Function) {
  const TWmfRecordKind* k = kWmfKinds.ByFunction[Function & U_WMR_MASK];
  return k && k->Draws;
}
