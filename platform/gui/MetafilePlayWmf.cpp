// The WMF records, each played onto the player's device context. A record reaches here after
// reading found it within the file; the record library's reader of its type checks it against
// its own size before any field is taken (a record it refuses is passed over), and what the
// player reads beyond those fields (points, text, advances, bitmaps, scans) is read within the
// record's bytes. A WMF's viewport is the target the player maps it onto, so its viewport
// records are passed over; so are escapes and flood fills.
#include "gui/MetafilePlayWmf_p.h"

#include "gui/MetafilePlayDc_p.h"

#include <uwmf.h>

#include <algorithm>
#include <cmath>

namespace {

using P = TRecordPlayer;

const char* WmfBytes(const TRecordView& R) { return reinterpret_cast<const char*>(R.P); }

// The offset of a pointer the record library gave into the record.
std::size_t WmfOffsetIn(const TRecordView& R, const char* At) {
  const auto* p = reinterpret_cast<const Byte*>(At);
  // A null pointer, or one outside the record, maps to R.Size, so callers find zero bytes left and
  // their Has checks fail instead of reading elsewhere. A pointer exactly at the end gives the
  // same result, which is why callers need no separate error value.
  return p >= R.P && p <= R.P + R.Size ? std::size_t(p - R.P) : R.Size;
}

QPointF WmfPt(U_POINT16 P) { return QPointF(P.x, P.y); }
// The corners are taken as they stand, without ordering them: a record with right 10 and left 30
// gives a width of -20. QRectF measures right minus left, so no pixel has to be taken off here,
// unlike the integer rectangles in WmfCreateRegion.
QRectF WmfRect16(const U_RECT16& R) { return QRectF(QPointF(R.left, R.top), QPointF(R.right, R.bottom)); }

// Points from At to the record's end, at most Count.
std::vector<QPointF> WmfPoints16(const TRecordView& R, std::size_t At, std::size_t Count) {
  // Each point takes 4 bytes. A record of 30 bytes with its points at 10 has room for (30 - 10) /
  // 4 = 5, whatever count it claims. Testing At first keeps the unsigned subtraction from wrapping
  // to a huge number.
  const std::size_t fit = At <= R.Size ? (R.Size - At) / 4 : 0;
  std::vector<QPointF> out;
  out.reserve(std::min(Count, fit));
  for (std::size_t i = 0; i < Count && i < fit; ++i) out.emplace_back(R.I16(At + 4 * i), R.I16(At + 4 * i + 2));
  return out;
}

// Packs the colour with red in the lowest byte: red 0x12, green 0x34, blue 0x56 and reserved 0
// give 0x00563412. The reserved byte stays on top because a COLORREF uses it to tell a palette
// index from plain RGB. QRgb has red and blue the other way round, so the result goes through
// Player.Colour before it is drawn with.
std::uint32_t WmfColorRef(const U_COLORREF& C) { return std::uint32_t(C.Red | (C.Green << 8) | (C.Blue << 16) | (C.Reserved << 24)); }

// ---------------------------------------------------------------- bitmaps

// A DIB in a record (header, colour table, pixels) split into its header and its pixels.
bool WmfSplitDib(const TRecordView& Dib, TRecordView& Info, TRecordView& Bits) {
  // The first field of a DIB is the size of its own header, which tells the header's kind and so
  // where the depth and colour count are found. Nothing is copied: on success both views point
  // into Dib, and on failure Info and Bits are left as they were.
  const std::uint32_t headerSize = Dib.U32(0);
  std::uint64_t table = 0;
  if (headerSize == 12) {
    const int bits = Dib.U16(10);
    // The 12-byte header is followed by 3-byte colours and has no field for their number, so the
    // table is full for the depth: 4 bits give 16 * 3 = 48 bytes. Depths above 8 have no table.
    table = bits <= 8 ? (std::uint64_t(1) << bits) * 3 : 0;
  } else if (headerSize >= 40 && headerSize <= 124) {
    const int bits = Dib.U16(14);
    const std::uint32_t compression = Dib.U32(16), used = Dib.U32(32);
    // These headers are followed by 4-byte colours. A count of 0 means the full table for the
    // depth: 8 bits with no count give 256 * 4 = 1024 bytes, so the pixels start at 40 + 1024 =
    // 1064. The product is taken in 64 bits, so a huge count fails the size test below instead of
    // wrapping to a small offset.
    table = std::uint64_t(used ? used : bits <= 8 && bits > 0 ? 1u << bits : 0) * 4;
    // Compression 3 puts three 4-byte colour masks after a 40-byte header; longer headers hold the
    // masks inside themselves, so nothing is added for them.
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
  // The library gives only where the DIB starts, not its length, so it is taken to run to the end
  // of the record. WmfSplitDib and the decoder then work inside that view. A missing or refused
  // DIB gives a null image, which the callers must allow for.
  const std::size_t at = WmfOffsetIn(R, Dib);
  TRecordView info, bits;
  if (!WmfSplitDib(R.Sub(at, R.Size - at), info, bits)) return QImage();
  return DecodeDib(info, bits, Usage, Player.S.Palette.get());
}

// A device-dependent bitmap (BITMAP16): its rows top first, WidthBytes each. A monochrome one
// draws its 0 bits in the text colour and its 1 bits in the background colour.
QImage WmfBitmap16Image(const P& Player, const TRecordView& R, const U_BITMAP16& Bm, const char* Pixels) {
  if (!Pixels || Bm.Width <= 0 || Bm.Height <= 0 || Bm.WidthBytes <= 0) return QImage();
  const std::size_t at = WmfOffsetIn(R, Pixels);
  const std::uint64_t need = std::uint64_t(Bm.WidthBytes) * std::uint64_t(Bm.Height);
  // A plane count of 0 is taken as 1, so that the depth does not become 0 through it.
  const int bpp = Bm.BitsPixel * std::max<int>(1, Bm.Planes);
  // Both tests are needed before the loop, which reads rows without checking. The first says all
  // rows lie within the record, the second that one row holds its pixels: 10 pixels of 24 bits
  // need 240 bits, so a WidthBytes of 28 (224 bits) is refused.
  if (need > R.Size - at || std::uint64_t(Bm.Width) * std::uint64_t(bpp) > std::uint64_t(Bm.WidthBytes) * 8) return QImage();
  QImage img(Bm.Width, Bm.Height, QImage::Format_RGB32);
  // The alpha is forced to opaque, and WmfCreatePatternBrush compares pixels with the background
  // colour made opaque in the same way; the two must stay alike.
  const QRgb fg = Player.S.TextColour | 0xFF000000u, bg = Player.S.BkColour | 0xFF000000u;
  for (int y = 0; y < Bm.Height; ++y) {
    const Byte* row = R.P + at + std::size_t(y) * std::size_t(Bm.WidthBytes);
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < Bm.Width; ++x) {
      switch (bpp) {
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, bit 7 - 2 = 5.
        case 1: out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? bg : fg; break;
        // Bytes are stored blue, green, red, hence the reversed order of the arguments.
        case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 32: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
        // The bitmap carries no colour table, so an 8-bit value is used as a level of grey.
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
  // Only the line style is kept; the other bits of the field, such as those for caps and joins,
  // are masked off.
  p->Style = pen.Style & U_PS_STYLE_MASK;
  p->Width = std::int16_t(pen.Widthw[0]);
  p->Colour = Player.Colour(WmfColorRef(pen.Color));
  Player.KeepFirstFree(std::move(p));
}

void WmfCreateBrush(P& Player, const TRecordView& R) {
  const char* lb = nullptr;
  if (!U_WMRCREATEBRUSHINDIRECT_get(WmfBytes(R), &lb) || !lb) return;
  // The brush is read through the record's offsets and not through a struct pointer: its 32-bit
  // colour starts 2 bytes in, so it need not be aligned.
  const std::size_t at = WmfOffsetIn(R, lb);
  auto b = std::make_shared<TPlayBrush>();
  const std::uint16_t style = R.U16(at);
  b->Colour = Player.Colour(R.U32(at + 2));
  // A hatch number past the last known one becomes the diagonal cross, so later code can count on
  // a value in range.
  b->Hatch = std::min<int>(R.U16(at + 6), U_HS_DIAGCROSS);
  // Every style other than null and hatched fills as a solid colour.
  b->Style = style == U_BS_NULL ? BS_NULL : style == U_BS_HATCHED ? BS_HATCHED : BS_SOLID;
  Player.KeepFirstFree(std::move(b));
}

void WmfCreateFont(P& Player, const TRecordView& R) {
  const char* f = nullptr;
  if (!U_WMRCREATEFONTINDIRECT_get(WmfBytes(R), &f) || !f) return;
  const std::size_t at = WmfOffsetIn(R, f);
  auto font = std::make_shared<TPlayFont>();
  LOGFONT& lf = font->Lf;
  // Five 16-bit numbers (height, width, escapement, orientation, weight) are followed by eight
  // single bytes, and the face name starts after them at 18.
  SetLogFont(lf, R.I16(at), R.I16(at + 2), R.I16(at + 4), R.I16(at + 6), R.I16(at + 8), R.Sub(at + 10, 8));
  // The face name: 8-bit, up to 32 bytes, to its first NUL (ASCII but for the system's own).
  std::string face;
  for (std::size_t i = 0; i < 32 && at + 18 + i < R.Size && R.U8(at + 18 + i); ++i) face += char(R.U8(at + 18 + i));
  // The bytes of the name mean different letters in different character sets, so lf.lfCharSet has
  // to be set by SetLogFont before this line.
  lf.lfFaceName = DecodeCharset8Bit(face, lf.lfCharSet, nullptr).toStdString();
  Player.KeepFirstFree(std::move(font));
}

void WmfCreatePalette(P& Player, const TRecordView& R) {
  U_PALETTE head{};
  const char* entries = nullptr;
  if (!U_WMRCREATEPALETTE_get(WmfBytes(R), &head, &entries) || !entries) return;
  const std::size_t at = WmfOffsetIn(R, entries);
  auto palette = std::make_shared<TPlayPalette>();
  // Stops at the end of the record, so the palette can hold fewer colours than NumEntries says.
  for (std::size_t i = 0; i < head.NumEntries && R.Has(at + 4 * i, 4); ++i)
    palette->Entries.push_back(qRgb(R.U8(at + 4 * i + 1), R.U8(at + 4 * i + 2), R.U8(at + 4 * i + 3)));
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
  // WmfBitmap16Image has just painted the bits in the present text and background colours. Pixels
  // that match the background turn white and the others black, which takes those passing colours
  // out of the pattern again.
  if (b->MonoPattern) {
    // Kept as black and white; the colours are those in force when it fills.
    for (int y = 0; y < b->Pattern.height(); ++y)
      for (int x = 0; x < b->Pattern.width(); ++x)
        b->Pattern.setPixel(x, y, b->Pattern.pixel(x, y) == (Player.S.BkColour | 0xFF000000u) ? 0xFFFFFFFF : 0xFF000000);
  }
  // A pattern that could not be read or is too large falls back to a solid brush instead of being
  // dropped. The object is still kept, because later records name objects by their slot number and
  // a missing one would shift the numbers that follow.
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
  // The same fallback as in WmfCreatePatternBrush. A DIB's sides are 32-bit numbers, so their
  // product is taken in 64 bits to keep it from overflowing before the comparison.
  if (b->Pattern.isNull() || std::int64_t(b->Pattern.width()) * b->Pattern.height() > kMaxPatternPixels) b->Style = BS_SOLID;
  Player.KeepFirstFree(std::move(b));
}

void WmfCreateRegion(P& Player, const TRecordView& R) {
  const char* region = nullptr;
  if (!U_WMRCREATEREGION_get(WmfBytes(R), &region) || !region) return;
  const std::size_t at = WmfOffsetIn(R, region);
  // Its scans after a 20-byte head: each a count of x coordinates, top, bottom, the
  // left-right pairs and the count again.
  const std::size_t scans = std::size_t(std::max<int>(0, R.I16(at + 8)));
  std::vector<QRect> rects;
  std::size_t p = at + 20;
  // The scan count is only an upper limit: the loop also ends when the 6 bytes of count, top and
  // bottom no longer fit in the record.
  for (std::size_t s = 0; s < scans && R.Has(p, 6); ++s) {
    const std::size_t count = R.U16(p);
    const int top = R.I16(p + 2), bottom = R.I16(p + 4);
    // i steps over x coordinates, two to a pair, so an odd one left at the end is ignored. Writing
    // i + 1 < count, and not i < count - 1, keeps a count of 0 from wrapping.
    for (std::size_t i = 0; i + 1 < count && R.Has(p + 6 + 2 * i, 4); i += 2) {
      const int left = R.I16(p + 6 + 2 * i), right = R.I16(p + 8 + 2 * i);
      // The record's right and bottom lie just outside the area, while a QRect made from two
      // points includes both, hence the - 1: left 10 and right 20 cover the columns 10 to 19.
      // Empty or reversed pairs are left out.
      if (right > left && bottom > top) rects.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    // The step is 6 bytes of head, 2 for each coordinate and 2 for the repeated count: a scan with
    // 4 coordinates takes 8 + 8 = 16 bytes. It depends on the count alone, so skipped pairs do not
    // disturb the next scan.
    p += 8 + 2 * count;
  }
  auto area = std::make_shared<TPlayRegion>();
  area->Area = JoinRects(rects);
  Player.KeepFirstFree(std::move(area));
}

const TPlayRegion* WmfRegionObject(const P& Player, std::uint16_t Index) {
  const TPlayObject* o = Player.Object(Index);
  // Slots hold objects of several kinds, so the index alone proves nothing: an empty slot and one
  // that holds a pen, say, both give null. The pointer is borrowed from the player's object and
  // must not outlive it.
  auto* r = o ? std::get_if<std::shared_ptr<const TPlayRegion>>(o) : nullptr;
  return r ? r->get() : nullptr;
}

const TPlayBrush* WmfBrushObject(const P& Player, std::uint16_t Index) {
  const TPlayObject* o = Player.Object(Index);
  // The same test as in WmfRegionObject, for brushes.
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
  // Text is padded to an even number of bytes, and the plain record has its 4-byte position after
  // it. With a count of 5 that makes 6 + 4 = 10 bytes from offset 8, so the record must have at
  // least 18. This has to come before the library's reader is called.
  if (claimed < 0 || !R.Has(fixed, (std::size_t(claimed) + 1) / 2 * 2 + (Extended ? 0 : 4))) return;
  const int ok = Extended ? U_WMREXTTEXTOUT_get(WmfBytes(R), &dst, &length, &options, &string, &dx, &rect)
                          : U_WMRTEXTOUT_get(WmfBytes(R), &dst, &length, &string);
  if (!ok || !string || length < 0) return;
  const std::size_t at = WmfOffsetIn(R, string);
  const std::size_t count = std::min<std::size_t>(std::size_t(length), R.Size - at);
  TPlayTextRun run;
  run.Reference = WmfPt(dst);
  run.Options = options;
  // The rectangle is in the record only under these options; otherwise rect is still all zeros and
  // must not be taken for a box.
  if (Extended && (options & (U_ETO_OPAQUE | U_ETO_CLIPPED))) {
    run.Box = WmfRect16(rect);
    run.HasBox = true;
  }
  // One advance for each byte.
  std::vector<double> byteDx;
  const std::size_t dxAt = dx ? WmfOffsetIn(R, reinterpret_cast<const char*>(dx)) : 0;
  // All advances or none: if the record ends before the last of them, byteDx stays empty and the
  // run is set without any.
  if (dx && R.Has(dxAt, 2 * count))
    for (std::size_t b = 0; b < count; ++b) byteDx.push_back(R.I16(dxAt + 2 * b));
  Player.SetText8Bit(run, std::string_view(reinterpret_cast<const char*>(R.P + at), count), byteDx);
  Player.TextOut(run);
}

}  // namespace

bool WmfRecordSafe(const TRecordView& R, std::uint16_t Function) {
  // Parameters start after the record's size and function; the counts they hold say how long
  // their arrays are, and the record library's readers take them as they are.
  constexpr std::size_t p = 6;
  // This first parameter is a count for only some of the records below; the others read theirs
  // from another place or have none.
  const std::uint64_t n = R.U16(p);
  switch (Function & U_WMR_MASK) {
    // The count, the text padded to even and the 4-byte position: 5 characters need 2 + 6 + 4 = 12
    // bytes after the first 6, which agrees with the test in WmfTextRecord.
    case U_WMR_TEXTOUT: return R.Has(p, 2 + (n + 1) / 2 * 2 + 4);
    // The 8 bytes are position, count and options. The padding byte of an odd text is not asked
    // for here, but WmfTextRecord does ask for it.
    case U_WMR_EXTTEXTOUT: return R.Has(p, 8 + (R.U16(p + 6) & (U_ETO_OPAQUE | U_ETO_CLIPPED) ? 8 : 0) + R.U16(p + 4));
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: return R.Has(p, 2 + 4 * n);
    case U_WMR_POLYPOLYGON: {
      // The list of counts must be known to fit before it is added up.
      if (!R.Has(p, 2 + 2 * n)) return false;
      // The sum is kept in 64 bits: 65535 polygons of 65535 points would take some 17 thousand
      // million bytes and wrap in 32. Two polygons of 3 and 4 points need 2 + 4 + 28 = 34 bytes.
      std::uint64_t points = 0;
      for (std::size_t i = 0; i < n; ++i) points += R.U16(p + 2 + 2 * i);
      return R.Has(p, 2 + 2 * n + 4 * points);
    }
    // The number of colours is the second parameter here, so n is not used.
    case U_WMR_CREATEPALETTE: return R.Has(p, 4 + 4 * std::uint64_t(R.U16(p + 2)));
    case U_WMR_CREATEPATTERNBRUSH: return R.Has(p, 10 + 18);
    case U_WMR_DIBCREATEPATTERNBRUSH: return R.Has(p, 4);
    case U_WMR_CREATEFONTINDIRECT: return R.Has(p, 18);
    case U_WMR_CREATEBRUSHINDIRECT: return R.Has(p, 8);
    case U_WMR_CREATEPENINDIRECT: return R.Has(p, 10);
    // Only the head is asked for; WmfCreateRegion checks each scan as it reaches it.
    case U_WMR_CREATEREGION: return R.Has(p, 20);
    // Other records pass because no count of theirs is tested here. Where they carry a bitmap, its
    // extent is checked when it is turned into an image.
    default: return true;
  }
}

// Flood fills count as drawing although PlayWmfRecord passes over them, since they too mark the
// point where the setup of the mapping is over. A record type newly drawn by PlayWmfRecord has to
// be listed here as well.
bool WmfRecordDraws(std::uint16_t Function) {
  switch (Function & U_WMR_MASK) {
    case U_WMR_LINETO: case U_WMR_ARC: case U_WMR_ELLIPSE: case U_WMR_FLOODFILL: case U_WMR_PIE: case U_WMR_RECTANGLE:
    case U_WMR_ROUNDRECT: case U_WMR_PATBLT: case U_WMR_SETPIXEL: case U_WMR_TEXTOUT: case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT: case U_WMR_POLYGON: case U_WMR_POLYLINE: case U_WMR_FILLREGION: case U_WMR_FRAMEREGION:
    case U_WMR_INVERTREGION: case U_WMR_PAINTREGION: case U_WMR_CHORD: case U_WMR_EXTTEXTOUT: case U_WMR_SETDIBTODEV:
    case U_WMR_POLYPOLYGON: case U_WMR_DIBBITBLT: case U_WMR_DIBSTRETCHBLT: case U_WMR_STRETCHDIB:
    case U_WMR_EXTFLOODFILL:
      return true;
    default:
      return false;
  }
}

void PlayWmfRecord(TRecordPlayer& Player, std::uint16_t Function, TRecordView R) {
  // A reference, so the attribute records below change the player's own state at once and the
  // records after them draw with it.
  TPlayDc& s = Player.S;
  const char* c = WmfBytes(R);
  std::uint16_t u16 = 0;
  int16_t i16 = 0;
  U_COLORREF colour{};
  // Shared by the cases. In the bitmap records a is the target's corner, b its size, d the
  // source's corner and e the source's size where it has one of its own.
  U_POINT16 a{}, b{}, d{}, e{};
  U_RECT16 rect{};
  std::uint32_t rop = 0;
  switch (Function & U_WMR_MASK) {
    // ---- mapping
    case U_WMR_SETMAPMODE:
      if (U_WMRSETMAPMODE_get(c, &u16)) Player.SetMapMode(u16);
      break;
    case U_WMR_SETWINDOWORG:
      if (U_WMRSETWINDOWORG_get(c, &a)) Player.SetWindowOrg(WmfPt(a));
      break;
    case U_WMR_SETWINDOWEXT:
      if (U_WMRSETWINDOWEXT_get(c, &a)) Player.SetWindowExt(QSizeF(a.x, a.y));
      break;
    case U_WMR_OFFSETWINDOWORG:
      // The offset is added to the origin now in force, so the result depends on the mapping
      // records played before.
      if (U_WMROFFSETWINDOWORG_get(c, &a)) Player.SetWindowOrg(s.WinOrg + WmfPt(a));
      break;
    case U_WMR_SCALEWINDOWEXT:
      if (U_WMRSCALEWINDOWEXT_get(c, &a, &b)) Player.ScaleWindowExt(b.x, a.x, b.y, a.y);
      break;
    case U_WMR_SAVEDC: Player.SaveDc(); break;
    case U_WMR_RESTOREDC:
      // The number is signed: a negative one counts back from the latest saved state, -1 being the
      // last saved.
      if (U_WMRRESTOREDC_get(c, &i16)) Player.RestoreDc(i16);
      break;
    // ---- attributes
    case U_WMR_SETBKCOLOR:
      if (U_WMRSETBKCOLOR_get(c, &colour)) s.BkColour = Player.Colour(WmfColorRef(colour));
      break;
    case U_WMR_SETTEXTCOLOR:
      if (U_WMRSETTEXTCOLOR_get(c, &colour)) s.TextColour = Player.Colour(WmfColorRef(colour));
      break;
    case U_WMR_SETBKMODE:
      // Any value but OPAQUE means a transparent background, as any but WINDING below means
      // alternate filling.
      if (U_WMRSETBKMODE_get(c, &u16)) s.Opaque = u16 == OPAQUE;
      break;
    case U_WMR_SETPOLYFILLMODE:
      if (U_WMRSETPOLYFILLMODE_get(c, &u16)) s.Winding = u16 == WINDING;
      break;
    case U_WMR_SETROP2:
      // Keeps the mode among the sixteen that exist: 0 becomes R2_BLACK and 40 becomes R2_WHITE.
      if (U_WMRSETROP2_get(c, &u16)) s.Rop2 = std::clamp(int(u16), int(R2_BLACK), int(R2_WHITE));
      break;
    case U_WMR_SETTEXTALIGN:
      if (U_WMRSETTEXTALIGN_get(c, &u16)) s.TextAlign = u16;
      break;
    case U_WMR_SETTEXTCHAREXTRA:
      // The library gives the value unsigned, but it can be negative to draw letters closer:
      // 0xFFFE is -2.
      if (U_WMRSETTEXTCHAREXTRA_get(c, &u16)) s.CharExtra = std::int16_t(u16);
      break;
    // ---- objects
    case U_WMR_CREATEPENINDIRECT: WmfCreatePen(Player, R); break;
    case U_WMR_CREATEBRUSHINDIRECT: WmfCreateBrush(Player, R); break;
    case U_WMR_CREATEFONTINDIRECT: WmfCreateFont(Player, R); break;
    case U_WMR_CREATEPALETTE: WmfCreatePalette(Player, R); break;
    case U_WMR_CREATEPATTERNBRUSH: WmfCreatePatternBrush(Player, R); break;
    case U_WMR_DIBCREATEPATTERNBRUSH: WmfDibCreatePatternBrush(Player, R); break;
    case U_WMR_CREATEREGION: WmfCreateRegion(Player, R); break;
    case U_WMR_SELECTOBJECT:
      if (U_WMRSELECTOBJECT_get(c, &u16)) Player.Select(u16);
      break;
    case U_WMR_SELECTPALETTE:
      // Palettes share one numbering with the other objects, so selecting one goes the same way as
      // SELECTOBJECT.
      if (U_WMRSELECTPALETTE_get(c, &u16)) Player.Select(u16);
      break;
    case U_WMR_DELETEOBJECT:
      if (U_WMRDELETEOBJECT_get(c, &u16)) Player.Forget(u16);
      break;
    // ---- lines and shapes
    case U_WMR_MOVETO:
      if (U_WMRMOVETO_get(c, &a)) Player.MoveTo(WmfPt(a));
      break;
    case U_WMR_LINETO:
      if (U_WMRLINETO_get(c, &a)) Player.LineTo(WmfPt(a));
      break;
    case U_WMR_RECTANGLE:
      if (U_WMRRECTANGLE_get(c, &rect)) Player.Rectangle(WmfRect16(rect));
      break;
    case U_WMR_ELLIPSE:
      if (U_WMRELLIPSE_get(c, &rect)) Player.Ellipse(WmfRect16(rect));
      break;
    case U_WMR_ROUNDRECT: {
      int16_t w = 0, h = 0;
      if (U_WMRROUNDRECT_get(c, &w, &h, &rect)) Player.RoundRect(WmfRect16(rect), QSizeF(w, h));
      break;
    }
    case U_WMR_ARC:
      if (U_WMRARC_get(c, &a, &b, &rect)) Player.Arc(WmfRect16(rect), WmfPt(a), WmfPt(b), TRecordPlayer::TArc::Open);
      break;
    case U_WMR_PIE:
      if (U_WMRPIE_get(c, &a, &b, &rect)) Player.Arc(WmfRect16(rect), WmfPt(a), WmfPt(b), TRecordPlayer::TArc::Pie);
      break;
    case U_WMR_CHORD:
      if (U_WMRCHORD_get(c, &a, &b, &rect)) Player.Arc(WmfRect16(rect), WmfPt(a), WmfPt(b), TRecordPlayer::TArc::Chord);
      break;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: {
      const char* data = nullptr;
      const bool polygon = (Function & U_WMR_MASK) == U_WMR_POLYGON;
      const int ok = polygon ? U_WMRPOLYGON_get(c, &u16, &data) : U_WMRPOLYLINE_get(c, &u16, &data);
      if (!ok || !data) break;
      // The points are read again through the record, and not from data directly, so their number
      // is held to what the record contains.
      const std::vector<QPointF> pts = WmfPoints16(R, WmfOffsetIn(R, data), u16);
      if (polygon) Player.Polygon(pts);
      else Player.Polyline(pts, false);
      break;
    }
    case U_WMR_POLYPOLYGON: {
      const std::uint16_t* counts = nullptr;
      const char* data = nullptr;
      if (!U_WMRPOLYPOLYGON_get(c, &u16, &counts, &data) || !counts || !data) break;
      const std::size_t countsAt = WmfOffsetIn(R, reinterpret_cast<const char*>(counts));
      std::vector<std::uint32_t> n;
      std::size_t total = 0;
      // Gathers the counts and their sum together: counts of 3 and 4 give n = {3, 4} and a total
      // of 7 points, stored one polygon after the other without gaps.
      for (std::size_t i = 0; i < u16 && R.Has(countsAt + 2 * i, 2); ++i) {
        n.push_back(R.U16(countsAt + 2 * i));
        total += n.back();
      }
      Player.PolyPolygon(WmfPoints16(R, WmfOffsetIn(R, data), total), n);
      break;
    }
    case U_WMR_SETPIXEL:
      if (U_WMRSETPIXEL_get(c, &colour, &a)) Player.SetPixel(WmfPt(a), Player.Colour(WmfColorRef(colour)));
      break;
    // ---- clipping and regions
    case U_WMR_INTERSECTCLIPRECT:
      if (U_WMRINTERSECTCLIPRECT_get(c, &rect)) Player.ClipToRect(WmfRect16(rect), false);
      break;
    case U_WMR_EXCLUDECLIPRECT:
      if (U_WMREXCLUDECLIPRECT_get(c, &rect)) Player.ClipToRect(WmfRect16(rect), true);
      break;
    case U_WMR_OFFSETCLIPRGN:
      if (U_WMROFFSETCLIPRGN_get(c, &a)) Player.OffsetClip(WmfPt(a));
      break;
    case U_WMR_SELECTCLIPREGION:
      if (U_WMRSELECTCLIPREGION_get(c, &u16)) {
        // An index that holds no region is not an error here: the player is then given null in
        // place of a region.
        if (const TPlayRegion* r = WmfRegionObject(Player, u16)) {
          const QRegion out = Player.RegionOut(r->Area);
          Player.ClipToRegion(&out, 5);
        } else {
          Player.ClipToRegion(nullptr, 5);
        }
      }
      break;
    case U_WMR_FILLREGION: {
      std::uint16_t region = 0, brush = 0;
      if (!U_WMRFILLREGION_get(c, &region, &brush)) break;
      const TPlayRegion* r = WmfRegionObject(Player, region);
      const TPlayBrush* br = WmfBrushObject(Player, brush);
      // Both objects must exist; with either missing, nothing is drawn.
      if (r && br) Player.FillOut(Player.RegionOut(r->Area), *br);
      break;
    }
    case U_WMR_FRAMEREGION: {
      std::uint16_t region = 0, brush = 0;
      int16_t h = 0, w = 0;
      if (!U_WMRFRAMEREGION_get(c, &region, &brush, &h, &w)) break;
      const TPlayRegion* r = WmfRegionObject(Player, region);
      const TPlayBrush* br = WmfBrushObject(Player, brush);
      if (!r || !br) break;
      // Mapping a size as the difference of two mapped points cancels the origin and leaves only
      // the scale. An axis that runs the other way makes it negative, hence the abs below, and a
      // thin frame is kept at 1 at least: a height of 2 at a scale of 0.25 gives 0.5, cut to 0 and
      // raised to 1.
      const QPointF size = Player.Out(QPointF(w, h)) - Player.Out(QPointF(0, 0));
      Player.FrameOut(Player.RegionOut(r->Area), *br,
                      QSize(std::max(1, int(std::abs(size.x()))), std::max(1, int(std::abs(size.y())))));
      break;
    }
    case U_WMR_PAINTREGION:
      // This record names no brush, so the selected one is used; it is dereferenced untested, so
      // s.Brush must be set whenever a record is played.
      if (U_WMRPAINTREGION_get(c, &u16))
        if (const TPlayRegion* r = WmfRegionObject(Player, u16)) Player.FillOut(Player.RegionOut(r->Area), *s.Brush);
      break;
    case U_WMR_INVERTREGION:
      if (U_WMRINVERTREGION_get(c, &u16))
        if (const TPlayRegion* r = WmfRegionObject(Player, u16)) Player.InvertOut(Player.RegionOut(r->Area));
      break;
    // ---- text
    case U_WMR_TEXTOUT: WmfTextRecord(Player, R, false); break;
    case U_WMR_EXTTEXTOUT: WmfTextRecord(Player, R, true); break;
    // ---- bitmaps
    case U_WMR_PATBLT:
      if (U_WMRPATBLT_get(c, &a, &b, &rop)) Player.PatBlt(QRectF(WmfPt(a), QSizeF(b.x, b.y)), rop);
      break;
    case U_WMR_BITBLT: {
      U_BITMAP16 bm{};
      const char* px = nullptr;
      if (!U_WMRBITBLT_get(c, &a, &b, &d, &rop, &bm, &px)) break;
      const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
      // A record without a bitmap is a pattern fill in the same rectangle, with its own raster
      // operation. The same choice is made in the next three cases.
      if (!px) Player.PatBlt(to, rop);
      else Player.Blit(to, WmfBitmap16Image(Player, R, bm, px), QRectF(WmfPt(d), QSizeF(b.x, b.y)), rop);
      break;
    }
    case U_WMR_STRETCHBLT: {
      U_BITMAP16 bm{};
      const char* px = nullptr;
      if (!U_WMRSTRETCHBLT_get(c, &a, &b, &d, &e, &rop, &bm, &px)) break;
      const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
      if (!px) Player.PatBlt(to, rop);
      else Player.Blit(to, WmfBitmap16Image(Player, R, bm, px), QRectF(WmfPt(d), QSizeF(e.x, e.y)), rop);
      break;
    }
    case U_WMR_DIBBITBLT: {
      const char* dib = nullptr;
      if (!U_WMRDIBBITBLT_get(c, &a, &b, &d, &rop, &dib)) break;
      const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
      // The record has no field for how its colours are meant, so WmfDibAt is told that they are
      // RGB values.
      if (!dib) Player.PatBlt(to, rop);
      else Player.Blit(to, WmfDibAt(Player, R, dib, U_DIB_RGB_COLORS), QRectF(WmfPt(d), QSizeF(b.x, b.y)), rop);
      break;
    }
    case U_WMR_DIBSTRETCHBLT: {
      const char* dib = nullptr;
      if (!U_WMRDIBSTRETCHBLT_get(c, &a, &b, &d, &e, &rop, &dib)) break;
      const QRectF to(WmfPt(a), QSizeF(b.x, b.y));
      if (!dib) Player.PatBlt(to, rop);
      else Player.Blit(to, WmfDibAt(Player, R, dib, U_DIB_RGB_COLORS), QRectF(WmfPt(d), QSizeF(e.x, e.y)), rop);
      break;
    }
    case U_WMR_STRETCHDIB: {
      const char* dib = nullptr;
      if (!U_WMRSTRETCHDIB_get(c, &a, &b, &d, &e, &u16, &rop, &dib) || !dib) break;
      const QImage image = WmfDibAt(Player, R, dib, u16);
      // The source rectangle counts its rows from the bottom of a bitmap stored bottom row first.
      const std::size_t at = WmfOffsetIn(R, dib);
      // The 12-byte header can only describe a bottom-up bitmap; in the others a positive height
      // means bottom-up and a negative one top-down.
      const bool bottomUp = R.U32(at) == 12 || R.I32(at + 8) > 0;
      // The decoded image is addressed from its top, so the source is turned over: in an image 100
      // rows high, a source at y 10 and 30 high starts at 100 - 10 - 30 = 60.
      const double top = bottomUp ? image.height() - d.y - e.y : d.y;
      Player.Blit(QRectF(WmfPt(a), QSizeF(b.x, b.y)), image, QRectF(d.x, top, e.x, e.y), rop);
      break;
    }
    case U_WMR_SETDIBTODEV: {
      std::uint16_t usage = 0, scans = 0, start = 0;
      const char* dib = nullptr;
      if (!U_WMRSETDIBTODEV_get(c, &a, &b, &d, &usage, &scans, &start, &dib) || !dib) break;
      const QImage image = WmfDibAt(Player, R, dib, usage);
      const std::size_t at = WmfOffsetIn(R, dib);
      const bool bottomUp = R.U32(at) == 12 || R.I32(at + 8) > 0;
      // As in STRETCHDIB, but the target's size serves for the source as well, because this record
      // does not stretch: 20 rows from y 0 of a 100-row image start at 80.
      const double top = bottomUp ? image.height() - d.y - b.y : d.y;
      // The record has no raster operation to read, so a fixed one is passed.
      Player.Blit(QRectF(WmfPt(a), QSizeF(b.x, b.y)), image, QRectF(d.x, top, b.x, b.y), 0x00CC0020);
      break;
    }
    default: break;
  }
}
