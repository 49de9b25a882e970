// The EMF records, each played onto the player's device context. A record reaches here only
// after reading checked it (its size within the file, the record library's check of its
// fields, or the player's own where that one is wrong); its fields are still read through the
// record's bounds, and every count read is bounded by the bytes the record holds. Records of
// EMF+ (comments of a dual file) and those that change nothing drawn here (colour management,
// font matching, drivers' escapes) are passed over; so are the few that draw with a device's
// own state (flood fills, OpenGL), and a picture holding one is named.
#include "gui/metafile/MetafilePlayEmf_p.h"

#include "gui/metafile/MetafilePlayDc_p.h"

#include "core/Coord.h"
#include "core/UserTexts.h"
#include "gui/QtBridge_p.h"

#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cmath>

namespace {

using P = TRecordPlayer;

QPointF EmfPointL(const TRecordView& R, std::size_t At) { return QPointF(R.I32(At), R.I32(At + 4)); }
QPointF EmfPoint16(const TRecordView& R, std::size_t At) { return QPointF(R.I16(At), R.I16(At + 2)); }

// A RECTL: left, top, right, bottom.
QRectF EmfRectL(const TRecordView& R, std::size_t At) {
  return QRectF(QPointF(R.I32(At), R.I32(At + 4)), QPointF(R.I32(At + 8), R.I32(At + 12)));
}

// Up to Count points from At, as many as the record holds.
const std::vector<QPointF>& EmfPoints(P& Player, const TRecordView& R, std::size_t At, std::uint64_t Count, bool Short) {
  const std::size_t each = Short ? 4 : 8;
  const std::size_t fit = R.Has(At, 0) ? (R.Size - At) / each : 0;
  const std::size_t n = std::size_t(std::min<std::uint64_t>(Count, fit));
  std::vector<QPointF>& out = Player.RecordPoints();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(Short ? EmfPoint16(R, At + i * each) : EmfPointL(R, At + i * each));
  return out;
}

QTransform EmfXForm(const TRecordView& R, std::size_t At) {
  return QTransform(R.F32(At), R.F32(At + 4), R.F32(At + 8), R.F32(At + 12), R.F32(At + 16), R.F32(At + 20));
}

// RGNDATA: its header, then its rectangles.
QRegion EmfRegionData(P& Player, const TRecordView& Data, const std::function<QRect(const QRectF&)>& Map) {
  const std::uint32_t count = Data.U32(8);
  std::vector<QRect> rects;
  for (std::size_t i = 0; i < count && Data.Has(32 + 16 * i, 16); ++i) {
    rects.push_back(Map(EmfRectL(Data, 32 + 16 * i)));
  }
  return Player.JoinRegion(rects);
}

// ---------------------------------------------------------------- objects

void EmfCreatePen(P& Player, const TRecordView& R) {
  auto pen = std::make_shared<TPlayPen>();
  const std::uint32_t style = R.U32(offsetof(U_EMRCREATEPEN, lopn));
  pen->Style = int(style & U_PS_STYLE_MASK);
  pen->Width = R.I32(offsetof(U_EMRCREATEPEN, lopn) + 4);
  pen->Colour = Player.Colour(R.U32(offsetof(U_EMRCREATEPEN, lopn) + 12));
  Player.Keep(R.U32(offsetof(U_EMRCREATEPEN, ihPen)), std::move(pen));
}

void EmfExtCreatePen(P& Player, const TRecordView& R) {
  auto pen = std::make_shared<TPlayPen>();
  const std::size_t elp = offsetof(U_EMREXTCREATEPEN, elp);
  const std::uint32_t style = R.U32(elp);
  pen->Style = int(style & U_PS_STYLE_MASK);
  pen->Geometric = (style & U_PS_TYPE_MASK) == U_PS_GEOMETRIC;
  pen->Width = R.U32(elp + 4);
  pen->Colour = Player.Colour(R.U32(elp + 12));
  if (R.U32(elp + 8) == U_BS_NULL) pen->Style = PS_NULL;
  // A geometric pen's lines in a hatch (a cosmetic pen's brush is always solid).
  if (R.U32(elp + 8) == U_BS_HATCHED && pen->Geometric) {
    pen->BrushStyle = BS_HATCHED;
    pen->Hatch = int(std::min<std::uint32_t>(R.U32(elp + 16), U_HS_DIAGCROSS));
  }
  switch (style & U_PS_ENDCAP_MASK) {
    case U_PS_ENDCAP_SQUARE: pen->Cap = Qt::SquareCap; break;
    case U_PS_ENDCAP_FLAT: pen->Cap = Qt::FlatCap; break;
    default: pen->Cap = Qt::RoundCap; break;
  }
  switch (style & U_PS_JOIN_MASK) {
    case U_PS_JOIN_BEVEL: pen->Join = Qt::BevelJoin; break;
    // A join past the miter limit is bevelled (the painter's plain miter would be cut short).
    case U_PS_JOIN_MITER: pen->Join = Qt::SvgMiterJoin; break;
    default: pen->Join = Qt::RoundJoin; break;
  }
  if (pen->Style == U_PS_USERSTYLE) {
    // At most 16 entries; each within the record.
    const std::uint32_t n = std::min<std::uint32_t>(R.U32(elp + 20), 16);
    for (std::uint32_t i = 0; i < n && R.Has(elp + 24 + 4 * i, 4); ++i) pen->UserDashes.push_back(R.U32(elp + 24 + 4 * i));
  }
  Player.Keep(R.U32(offsetof(U_EMREXTCREATEPEN, ihPen)), std::move(pen));
}

void EmfCreateBrush(P& Player, const TRecordView& R) {
  auto brush = std::make_shared<TPlayBrush>();
  const std::size_t lb = offsetof(U_EMRCREATEBRUSHINDIRECT, lb);
  const std::uint32_t style = R.U32(lb);
  brush->Colour = Player.Colour(R.U32(lb + 4));
  brush->Hatch = int(std::min<std::uint32_t>(R.U32(lb + 8), U_HS_DIAGCROSS));
  brush->Style = style == U_BS_NULL ? BS_NULL : style == U_BS_HATCHED ? BS_HATCHED : BS_SOLID;
  Player.Keep(R.U32(offsetof(U_EMRCREATEBRUSHINDIRECT, ihBrush)), std::move(brush));
}

// CREATEMONOBRUSH and CREATEDIBPATTERNBRUSHPT share their layout.
void EmfCreatePatternBrush(P& Player, const TRecordView& R, bool Mono) {
  auto brush = std::make_shared<TPlayBrush>();
  const TRecordView info = R.Sub(R.U32(offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, offBmi)),
                                 R.U32(offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, cbBmi)));
  const TRecordView bits = R.Sub(R.U32(offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, offBits)),
                                 R.U32(offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, cbBits)));
  brush->Style = BS_PATTERN;
  brush->Pattern = Player.Dib(info, bits, R.U32(offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, iUsage)));
  brush->MonoPattern = Mono;
  if (brush->Pattern.isNull() || std::int64_t(brush->Pattern.width()) * brush->Pattern.height() > kMaxPatternPixels)
    brush->Style = BS_SOLID;
  Player.Keep(R.U32(offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, ihBrush)), std::move(brush));
}

void EmfCreateFont(P& Player, const TRecordView& R) {
  auto font = std::make_shared<TPlayFont>();
  LOGFONT& lf = font->Lf;
  const std::size_t at = offsetof(U_EMREXTCREATEFONTINDIRECTW, elfw);
  SetLogFont(lf, R.I32(at), R.I32(at + 4), R.I32(at + 8), R.I32(at + 12), R.I32(at + 16), R.Sub(at + 20, 8));
  // The face's name: its units up to the first null (all of them without one), made the
  // layer's text straight from them, as any text from outside is, without a toolkit string
  // built unit by unit and converted after (every picture makes its fonts, in its charge pass
  // and in every play).
  char16_t face[U_LF_FACESIZE];
  std::size_t length = 0;
  while (length < U_LF_FACESIZE && (face[length] = R.U16(at + 28 + 2 * length)) != 0) ++length;
  lf.lfFaceName = Utf16ToUtf8(std::u16string_view(face, length));
  Player.Keep(R.U32(offsetof(U_EMREXTCREATEFONTINDIRECTW, ihFont)), std::move(font));
}

void EmfCreatePalette(P& Player, const TRecordView& R) {
  auto palette = std::make_shared<TPlayPalette>();
  const std::size_t at = offsetof(U_EMRCREATEPALETTE, lgpl);
  palette->Entries = PaletteEntries(R, at + 4, R.U16(at + 2));
  Player.Keep(R.U32(offsetof(U_EMRCREATEPALETTE, ihPal)), std::move(palette));
}

const TPlayPalette* EmfPaletteObject(const P& Player, std::uint32_t Index) {
  const TPlayObject* o = Player.Object(Index);
  auto* palette = o ? std::get_if<std::shared_ptr<const TPlayPalette>>(o) : nullptr;
  return palette ? palette->get() : nullptr;
}

void EmfSetPaletteEntries(P& Player, const TRecordView& R) {
  if (const TPlayPalette* palette = EmfPaletteObject(Player, R.U32(offsetof(U_EMRSETPALETTEENTRIES, ihPal))))
    palette->Set(R.U32(offsetof(U_EMRSETPALETTEENTRIES, iStart)),
                 PaletteEntries(R, offsetof(U_EMRSETPALETTEENTRIES, aPalEntries), R.U32(offsetof(U_EMRSETPALETTEENTRIES, cEntries))));
}

void EmfResizePalette(P& Player, const TRecordView& R) {
  if (const TPlayPalette* palette = EmfPaletteObject(Player, R.U32(offsetof(U_EMRRESIZEPALETTE, ihPal))))
    palette->Resize(R.U32(offsetof(U_EMRRESIZEPALETTE, cEntries)));
}

// ---------------------------------------------------------------- shapes

// POLYLINE, POLYGON, POLYBEZIER and their ..TO forms; the 16-bit ones share their layout with
// shorter points.
const std::vector<QPointF>& EmfPolyPoints(P& Player, const TRecordView& R, bool Short) {
  const std::size_t countAt = offsetof(U_EMRPOLYLINE, cptl);
  return EmfPoints(Player, R, countAt + 4, R.U32(countAt), Short);
}

// SELECTOBJECT and SELECTPALETTE: a stock object or one of the table.
void EmfSelect(P& Player, std::uint32_t Handle) {
  if (Handle & U_STOCK_OBJECT) Player.SelectStock(Handle);
  else Player.Select(Handle);
}

void EmfPolyPoly(P& Player, const TRecordView& R, bool Polygon, bool Short) {
  const std::uint32_t polys = R.U32(offsetof(U_EMRPOLYPOLYLINE, nPolys));
  const std::uint32_t total = R.U32(offsetof(U_EMRPOLYPOLYLINE, cptl));
  const std::size_t countsAt = offsetof(U_EMRPOLYPOLYLINE, aPolyCounts);
  if (!R.Has(countsAt, std::uint64_t(polys) * 4 > R.Size ? R.Size + 1 : polys * 4)) return;
  std::vector<std::uint32_t> counts;
  counts.reserve(polys);
  for (std::size_t i = 0; i < polys; ++i) counts.push_back(R.U32(countsAt + 4 * i));
  const std::vector<QPointF>& pts = EmfPoints(Player, R, countsAt + 4 * std::size_t(polys), total, Short);
  if (Polygon) Player.PolyPolygon(pts, counts);
  else Player.PolyPolyline(pts, counts);
}

void EmfPolyDraw(P& Player, const TRecordView& R, bool Short) {
  const std::size_t countAt = offsetof(U_EMRPOLYDRAW, cptl);
  const std::uint32_t n = R.U32(countAt);
  const std::vector<QPointF>& pts = EmfPoints(Player, R, countAt + 4, n, Short);
  const std::size_t kindsAt = countAt + 4 + pts.size() * (Short ? 4 : 8);
  std::vector<Byte> kinds;
  for (std::size_t i = 0; i < pts.size() && R.Has(kindsAt + i, 1); ++i) kinds.push_back(R.U8(kindsAt + i));
  Player.PolyDraw(pts, kinds);
}

void EmfArcRecord(P& Player, const TRecordView& R, TRecordPlayer::TArc Kind) {
  Player.Arc(EmfRectL(R, offsetof(U_EMRARC, rclBox)), EmfPointL(R, offsetof(U_EMRARC, ptlStart)),
             EmfPointL(R, offsetof(U_EMRARC, ptlEnd)), Kind);
}

// ---------------------------------------------------------------- text

// The text of an EMRTEXT at At (reference point, characters, options, the rectangle unless
// ETO_NO_RECT says there is none, advances) played in the font selected; where the next
// EMRTEXT starts (POLYTEXTOUT holds several). Unit: the bytes of a character.
std::size_t EmfText(P& Player, const TRecordView& R, std::size_t At, std::size_t Unit, bool Advanced) {
  TPlayTextRun run;
  run.Advanced = Advanced;
  run.Reference = EmfPointL(R, At);
  const std::uint32_t count = R.U32(At + 8), offString = R.U32(At + 12);
  run.Options = R.U32(At + 16);
  std::size_t at = At + 20;
  if (!(run.Options & U_ETO_NO_RECT)) {
    run.Box = EmfRectL(R, at);
    run.HasBox = true;
    at += 16;
  }
  const std::uint32_t offDx = R.U32(at);
  const std::size_t next = at + 4;
  if (!R.Has(offString, std::uint64_t(count) * Unit > R.Size ? R.Size + 1 : count * Unit)) return next;
  // ETO_PDY: each advance a pair, along the text and up the font's vertical direction.
  const bool pairs = run.Options & U_ETO_PDY;
  std::vector<double> dx, dy;
  if (offDx && R.Has(offDx, std::uint64_t(count) * (pairs ? 8 : 4) > R.Size ? R.Size + 1 : count * (pairs ? 8 : 4))) {
    dx.resize(count);
    for (std::size_t i = 0; i < count; ++i) dx[i] = R.I32(offDx + 4 * i * (pairs ? 2 : 1));
    if (pairs) {
      dy.resize(count);
      for (std::size_t i = 0; i < count; ++i) dy[i] = R.I32(offDx + 8 * i + 4);
    }
  }
  if (Unit == 2) {
    run.Text.resize(qsizetype(count));
    QChar* text = run.Text.data();
    for (std::size_t i = 0; i < count; ++i) text[i] = QChar(R.U16(offString + 2 * i));
    run.Dx = std::move(dx);
    run.Dy = std::move(dy);
  } else {
    Player.SetText8Bit(run, std::string_view(reinterpret_cast<const char*>(R.P + offString), count), dx, dy);
  }
  Player.TextOut(run);
  return next;
}

// Where an EMRTEXT at At ends when it, its characters and its advances lie within the record;
// 0 when they do not. (The record library's checks take the advances of EXTTEXTOUT for given,
// though a text may come without them, and check no text of POLYTEXTOUT.)
std::size_t EmfTextEnd(const TRecordView& R, std::size_t At, std::size_t Unit) {
  if (!R.Has(At, sizeof(U_EMRTEXT))) return 0;
  const std::uint64_t count = R.U32(At + offsetof(U_EMRTEXT, nChars));
  const std::uint32_t options = R.U32(At + offsetof(U_EMRTEXT, fOptions));
  const std::size_t dxAt = At + sizeof(U_EMRTEXT) + (options & U_ETO_NO_RECT ? 0 : sizeof(U_RECTL));
  if (!R.Has(dxAt, 4)) return 0;
  const std::uint32_t offDx = R.U32(dxAt);
  auto within = [&](std::size_t Offset, std::uint64_t Bytes) { return Bytes <= R.Size && R.Has(Offset, std::size_t(Bytes)); };
  if (count && !within(R.U32(At + offsetof(U_EMRTEXT, offString)), count * Unit)) return 0;
  if (count && offDx && !within(offDx, count * 4)) return 0;
  return dxAt + 4;
}

bool EmfGraphicsAdvanced(const TRecordView& R) { return R.U32(offsetof(U_EMREXTTEXTOUTW, iGraphicsMode)) == U_GM_ADVANCED; }

void EmfExtTextOut(P& Player, const TRecordView& R, std::size_t Unit) {
  EmfText(Player, R, offsetof(U_EMREXTTEXTOUTW, emrtext), Unit, EmfGraphicsAdvanced(R));
}

bool EmfExtTextSafe(const TRecordView& R, std::size_t Unit) { return EmfTextEnd(R, offsetof(U_EMREXTTEXTOUTW, emrtext), Unit) != 0; }

// POLYTEXTOUT: texts one after another, each an EMRTEXT of its own, in the font selected.
void EmfPolyTextOut(P& Player, const TRecordView& R, std::size_t Unit) {
  const bool advanced = EmfGraphicsAdvanced(R);
  const std::uint32_t n = R.U32(offsetof(U_EMRPOLYTEXTOUTW, cStrings));
  std::size_t at = offsetof(U_EMRPOLYTEXTOUTW, emrtext);
  // Each text takes bytes of the record: the count is bounded by them.
  for (std::uint32_t i = 0; i < n && R.Has(at, sizeof(U_EMRTEXT)); ++i) at = EmfText(Player, R, at, Unit, advanced);
}

bool EmfPolyTextSafe(const TRecordView& R, std::size_t Unit) {
  const std::uint32_t n = R.U32(offsetof(U_EMRPOLYTEXTOUTW, cStrings));
  std::size_t at = offsetof(U_EMRPOLYTEXTOUTW, emrtext);
  if (!R.Has(at, 0)) return false;
  for (std::uint32_t i = 0; i < n; ++i)
    if (!(at = EmfTextEnd(R, at, Unit))) return false;
  return true;
}

// SMALLTEXTOUT: a text without advances of its own, its characters 16-bit or (ETO_SMALL_CHARS)
// 8-bit, each then a character below 256, and its rectangle only when ETO_NO_RECT is clear.
std::size_t EmfSmallTextAt(const TRecordView& R) {
  return sizeof(U_EMRSMALLTEXTOUT) + (R.U32(offsetof(U_EMRSMALLTEXTOUT, fuOptions)) & U_ETO_NO_RECT ? 0 : sizeof(U_RECTL));
}

void EmfSmallTextOut(P& Player, const TRecordView& R) {
  TPlayTextRun run;
  run.Reference = EmfPointL(R, offsetof(U_EMRSMALLTEXTOUT, Dest));
  run.Options = R.U32(offsetof(U_EMRSMALLTEXTOUT, fuOptions));
  run.Advanced = R.U32(offsetof(U_EMRSMALLTEXTOUT, iGraphicsMode)) == U_GM_ADVANCED;
  if (!(run.Options & U_ETO_NO_RECT)) {
    run.Box = EmfRectL(R, sizeof(U_EMRSMALLTEXTOUT));
    run.HasBox = true;
  }
  const std::uint32_t count = R.U32(offsetof(U_EMRSMALLTEXTOUT, cChars));
  const std::size_t at = EmfSmallTextAt(R), unit = run.Options & U_ETO_SMALL_CHARS ? 1 : 2;
  std::u16string text;
  for (std::size_t i = 0; i < count && R.Has(at + unit * i, unit); ++i)
    text += char16_t(unit == 1 ? R.U8(at + i) : R.U16(at + 2 * i));
  // Its units as they are: the toolkit's UTF-16 reading would drop a leading U+FEFF, and the
  // advances, one a unit, would no longer meet their characters.
  run.Text = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
  Player.TextOut(run);
}

// The record library's check of SMALLTEXTOUT wants a rectangle even where the record says it
// has none.
bool EmfSmallTextSafe(const TRecordView& R) {
  if (!R.Has(0, sizeof(U_EMRSMALLTEXTOUT))) return false;
  const std::uint64_t bytes = std::uint64_t(R.U32(offsetof(U_EMRSMALLTEXTOUT, cChars))) *
                              (R.U32(offsetof(U_EMRSMALLTEXTOUT, fuOptions)) & U_ETO_SMALL_CHARS ? 1 : 2);
  return bytes <= R.Size && R.Has(EmfSmallTextAt(R), std::size_t(bytes));
}

// ---------------------------------------------------------------- bitmaps

// The source rectangle of a blit: the record's source corner and size through its transform
// (a bitmap of its own pixels unless the record says otherwise).
QRectF EmfSourceRect(const TRecordView& R, std::size_t SrcAt, QSizeF Size, std::size_t XFormAt) {
  const QTransform t = EmfXForm(R, XFormAt);
  const QRectF src(EmfPointL(R, SrcAt), Size);
  bool usable = t.type() <= QTransform::TxScale && t.isInvertible();
  for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) usable = usable && std::isfinite(v);
  return usable ? t.mapRect(src) : src;
}

// Source with its pixels left out where the mask's bit is clear (the mask's MaskAt lying on the
// source's From corner): a copy through a mask keeps the destination there.
QImage EmfMasked(const QImage& Source, const QImage& Mask, QPointF MaskAt, QPointF From) {
  QImage image = Source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int mx = x - int(From.x()) + int(MaskAt.x()), my = y - int(From.y()) + int(MaskAt.y());
      const bool set = mx >= 0 && my >= 0 && mx < Mask.width() && my < Mask.height() && (Mask.pixel(mx, my) & 0xFFFFFF);
      if (!set) row[x] = 0;
    }
  }
  return image;
}

// BITBLT, STRETCHBLT, TRANSPARENTBLT, ALPHABLEND and MASKBLT all start with the same fields
// up to the source bitmap; the size of the source follows for the stretching ones.
void EmfBlitRecord(P& Player, const TRecordView& R, std::uint32_t Type) {
  const QPointF dest = EmfPointL(R, offsetof(U_EMRBITBLT, Dest));
  const QPointF cDest = EmfPointL(R, offsetof(U_EMRBITBLT, cDest));
  const QRectF to(dest, QSizeF(cDest.x(), cDest.y()));
  const std::uint32_t rop = Type == U_EMR_BITBLT || Type == U_EMR_STRETCHBLT || Type == U_EMR_MASKBLT
                                ? R.U32(offsetof(U_EMRBITBLT, dwRop))
                                : 0x00CC0020;
  const std::uint32_t cbBmi = R.U32(offsetof(U_EMRBITBLT, cbBmiSrc));
  if (cbBmi == 0) {
    // No source: the brush and the destination only.
    Player.PatBlt(to, rop);
    return;
  }
  const TRecordView info = R.Sub(R.U32(offsetof(U_EMRBITBLT, offBmiSrc)), cbBmi);
  const TRecordView bits = R.Sub(R.U32(offsetof(U_EMRBITBLT, offBitsSrc)), R.U32(offsetof(U_EMRBITBLT, cbBitsSrc)));
  // A 32-bit bitmap's fourth byte is its alpha only to a blend that says so; every other
  // operation takes the bitmap as opaque.
  const bool sourceAlpha = Type == U_EMR_ALPHABLEND && (R.U8(offsetof(U_EMRALPHABLEND, Blend) + 3) & U_AC_SRC_ALPHA);
  QImage image = Player.Dib(info, bits, R.U32(offsetof(U_EMRBITBLT, iUsageSrc)), sourceAlpha);
  if (image.isNull()) return;
  // A copy of a bitmap from its device (the blends aside) takes a monochrome one in the colours
  // in force.
  if (Type == U_EMR_BITBLT || Type == U_EMR_STRETCHBLT || Type == U_EMR_MASKBLT) image = Player.MonochromeSource(info, image);
  QSizeF srcSize(cDest.x(), cDest.y());
  if (Type != U_EMR_BITBLT && Type != U_EMR_MASKBLT) {
    const QPointF c = EmfPointL(R, offsetof(U_EMRSTRETCHBLT, cSrc));
    srcSize = QSizeF(c.x(), c.y());
  }
  const QRectF from = EmfSourceRect(R, offsetof(U_EMRBITBLT, Src), srcSize, offsetof(U_EMRBITBLT, xformSrc));
  switch (Type) {
    case U_EMR_ALPHABLEND: {
      const std::size_t blend = offsetof(U_EMRALPHABLEND, Blend);
      Player.AlphaBlend(to, image, from, R.U8(blend + 2), sourceAlpha);
      return;
    }
    case U_EMR_TRANSPARENTBLT: {
      // The transparent colour is left out.
      const QRgb key = Player.Colour(R.U32(offsetof(U_EMRTRANSPARENTBLT, TColor))) & 0xFFFFFF;
      image = image.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
          if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
      }
      Player.AlphaBlend(to, image, from, 255, true);
      return;
    }
    case U_EMR_MASKBLT: {
      // Where the mask's bit is set the foreground operation, elsewhere the background one;
      // with the destination kept in the background (a masked copy) the mask is the source's
      // transparency.
      const TRecordView maskInfo = R.Sub(R.U32(offsetof(U_EMRMASKBLT, offBmiMask)), R.U32(offsetof(U_EMRMASKBLT, cbBmiMask)));
      const TRecordView maskBits = R.Sub(R.U32(offsetof(U_EMRMASKBLT, offBitsMask)), R.U32(offsetof(U_EMRMASKBLT, cbBitsMask)));
      const QImage mask = maskInfo.Size ? Player.Dib(maskInfo, maskBits, R.U32(offsetof(U_EMRMASKBLT, iUsageMask))) : QImage();
      if (!mask.isNull() && ((rop >> 24) & 0xFF) == 0xAA) {
        Player.AlphaBlend(to, EmfMasked(image, mask, EmfPointL(R, offsetof(U_EMRMASKBLT, Mask)), from.topLeft()), from, 255, true);
        return;
      }
      Player.Blit(to, image, from, rop & 0x00FFFFFF);
      return;
    }
    default: Player.Blit(to, image, from, rop); return;
  }
}

// PLGBLT: the source rectangle onto a parallelogram (its top-left, top-right and bottom-left
// corners), through its mask where it has one.
void EmfPlgBlt(P& Player, const TRecordView& R) {
  const TRecordView info = R.Sub(R.U32(offsetof(U_EMRPLGBLT, offBmiSrc)), R.U32(offsetof(U_EMRPLGBLT, cbBmiSrc)));
  const TRecordView bits = R.Sub(R.U32(offsetof(U_EMRPLGBLT, offBitsSrc)), R.U32(offsetof(U_EMRPLGBLT, cbBitsSrc)));
  QImage image = Player.Dib(info, bits, R.U32(offsetof(U_EMRPLGBLT, iUsageSrc)));
  if (image.isNull()) return;
  image = Player.MonochromeSource(info, image);
  const QPointF size = EmfPointL(R, offsetof(U_EMRPLGBLT, cSrc));
  const QRectF from = EmfSourceRect(R, offsetof(U_EMRPLGBLT, Src), QSizeF(size.x(), size.y()), offsetof(U_EMRPLGBLT, xformSrc));
  const TRecordView maskInfo = R.Sub(R.U32(offsetof(U_EMRPLGBLT, offBmiMask)), R.U32(offsetof(U_EMRPLGBLT, cbBmiMask)));
  if (maskInfo.Size) {
    const TRecordView maskBits = R.Sub(R.U32(offsetof(U_EMRPLGBLT, offBitsMask)), R.U32(offsetof(U_EMRPLGBLT, cbBitsMask)));
    const QImage mask = Player.Dib(maskInfo, maskBits, R.U32(offsetof(U_EMRPLGBLT, iUsageMask)));
    if (mask.isNull()) return;
    image = EmfMasked(image, mask, EmfPointL(R, offsetof(U_EMRPLGBLT, Mask)), from.topLeft());
  }
  const std::size_t corners = offsetof(U_EMRPLGBLT, aptlDst);
  Player.BlitOnto({EmfPointL(R, corners), EmfPointL(R, corners + 8), EmfPointL(R, corners + 16)}, image, from, 0x00CC0020);
}

// STRETCHDIBITS and SETDIBITSTODEVICE: the source rectangle counts its rows from the bitmap's
// bottom when the bitmap is stored bottom row first.
QRectF EmfDibSource(const TRecordView& Info, const QImage& Image, QPointF Src, QSizeF Size) {
  const bool bottomUp = Info.U32(0) == 12 ? true : Info.I32(8) > 0;
  const double top = bottomUp ? Image.height() - Src.y() - Size.height() : Src.y();
  return QRectF(Src.x(), top, Size.width(), Size.height());
}

void EmfStretchDibits(P& Player, const TRecordView& R) {
  const TRecordView info = R.Sub(R.U32(offsetof(U_EMRSTRETCHDIBITS, offBmiSrc)), R.U32(offsetof(U_EMRSTRETCHDIBITS, cbBmiSrc)));
  const TRecordView bits = R.Sub(R.U32(offsetof(U_EMRSTRETCHDIBITS, offBitsSrc)), R.U32(offsetof(U_EMRSTRETCHDIBITS, cbBitsSrc)));
  const QPointF dest = EmfPointL(R, offsetof(U_EMRSTRETCHDIBITS, Dest));
  const QPointF cDest = EmfPointL(R, offsetof(U_EMRSTRETCHDIBITS, cDest));
  const std::uint32_t rop = R.U32(offsetof(U_EMRSTRETCHDIBITS, dwRop));
  const QRectF to(dest, QSizeF(cDest.x(), cDest.y()));
  if (info.Size == 0) {
    Player.PatBlt(to, rop);
    return;
  }
  const QImage image = Player.Dib(info, bits, R.U32(offsetof(U_EMRSTRETCHDIBITS, iUsageSrc)));
  if (image.isNull()) return;
  const QPointF c = EmfPointL(R, offsetof(U_EMRSTRETCHDIBITS, cSrc));
  Player.Blit(to, image, EmfDibSource(info, image, EmfPointL(R, offsetof(U_EMRSTRETCHDIBITS, Src)), QSizeF(c.x(), c.y())), rop);
}

void EmfSetDibitsToDevice(P& Player, const TRecordView& R) {
  const TRecordView info = R.Sub(R.U32(offsetof(U_EMRSETDIBITSTODEVICE, offBmiSrc)), R.U32(offsetof(U_EMRSETDIBITSTODEVICE, cbBmiSrc)));
  const TRecordView bits = R.Sub(R.U32(offsetof(U_EMRSETDIBITSTODEVICE, offBitsSrc)), R.U32(offsetof(U_EMRSETDIBITSTODEVICE, cbBitsSrc)));
  const QImage image = Player.Dib(info, bits, R.U32(offsetof(U_EMRSETDIBITSTODEVICE, iUsageSrc)));
  if (image.isNull()) return;
  const QPointF c = EmfPointL(R, offsetof(U_EMRSETDIBITSTODEVICE, cSrc));
  const QRectF to(EmfPointL(R, offsetof(U_EMRSETDIBITSTODEVICE, Dest)), QSizeF(c.x(), c.y()));
  Player.Blit(to, image, EmfDibSource(info, image, EmfPointL(R, offsetof(U_EMRSETDIBITSTODEVICE, Src)), QSizeF(c.x(), c.y())), 0x00CC0020);
}

void EmfGradientFill(P& Player, const TRecordView& R) {
  const std::uint32_t nVert = R.U32(offsetof(U_EMRGRADIENTFILL, nTriVert));
  const std::uint32_t nObj = R.U32(offsetof(U_EMRGRADIENTFILL, nGradObj));
  const std::uint32_t mode = R.U32(offsetof(U_EMRGRADIENTFILL, ulMode));
  const std::size_t vertAt = sizeof(U_EMRGRADIENTFILL);
  const std::size_t fit = R.Size > vertAt ? (R.Size - vertAt) / 16 : 0;
  std::vector<TPlayVertex> v;
  for (std::size_t i = 0; i < nVert && i < fit; ++i) {
    const std::size_t at = vertAt + 16 * i;
    v.push_back({EmfPointL(R, at), qRgb(R.U16(at + 8) >> 8, R.U16(at + 10) >> 8, R.U16(at + 12) >> 8)});
  }
  const std::size_t objAt = vertAt + 16 * std::size_t(nVert);
  const std::size_t each = mode == U_GRADIENT_FILL_TRIANGLE ? 12 : 8;
  // The triangles of a record are drawn together (they meet without a seam).
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (std::size_t i = 0; i < nObj && R.Has(objAt + each * i, each); ++i) {
    const std::size_t at = objAt + each * i;
    const std::uint32_t a = R.U32(at), b = R.U32(at + 4), c = each == 12 ? R.U32(at + 8) : 0;
    if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
    if (mode == U_GRADIENT_FILL_TRIANGLE) triangles.push_back({a, b, c});
    else Player.GradientRect(v[a], v[b], mode == U_GRADIENT_FILL_RECT_V);
  }
  if (!triangles.empty()) Player.GradientTriangles(v, triangles);
}

// ---------------------------------------------------------------- regions

void EmfRegionRecord(P& Player, const TRecordView& R, std::uint32_t Type) {
  // The region's rectangles are logical units, filled as the brush fills a rectangle.
  auto logical = [&](const QRectF& r) {
    QPolygonF corners;
    for (QPointF c : {r.topLeft(), r.bottomRight()}) corners << Player.Out(c);
    return corners.boundingRect().toRect().normalized();
  };
  std::size_t dataAt = offsetof(U_EMRFILLRGN, RgnData), sizeAt = offsetof(U_EMRFILLRGN, cbRgnData);
  if (Type == U_EMR_FRAMERGN) dataAt = offsetof(U_EMRFRAMERGN, RgnData);
  if (Type == U_EMR_INVERTRGN || Type == U_EMR_PAINTRGN) dataAt = offsetof(U_EMRINVERTRGN, RgnData);
  const QRegion area = EmfRegionData(Player, R.Sub(dataAt, R.U32(sizeAt)), logical);
  auto brushOf = [&](std::size_t At) -> const TPlayBrush* {
    const TPlayObject* o = Player.Object(R.U32(At));
    auto* b = o ? std::get_if<std::shared_ptr<const TPlayBrush>>(o) : nullptr;
    return b ? b->get() : nullptr;
  };
  switch (Type) {
    case U_EMR_FILLRGN:
      if (const TPlayBrush* b = brushOf(offsetof(U_EMRFILLRGN, ihBrush))) Player.FillOut(area, *b);
      break;
    case U_EMR_FRAMERGN:
      if (const TPlayBrush* b = brushOf(offsetof(U_EMRFRAMERGN, ihBrush))) {
        const QPointF w = Player.Out(EmfPointL(R, offsetof(U_EMRFRAMERGN, szlStroke))) - Player.Out(QPointF(0, 0));
        Player.FrameOut(area, *b, QSize(std::max(1, int(std::abs(w.x()))), std::max(1, int(std::abs(w.y())))));
      }
      break;
    case U_EMR_INVERTRGN: Player.InvertOut(area); break;
    default: Player.FillOut(area, *Player.S.Brush); break;
  }
}

void EmfSelectClipRegion(P& Player, const TRecordView& R) {
  const std::uint32_t mode = R.U32(offsetof(U_EMREXTSELECTCLIPRGN, iMode));
  const std::uint32_t size = R.U32(offsetof(U_EMREXTSELECTCLIPRGN, cbRgnData));
  if (size == 0) {
    Player.ClipToRegion(nullptr, int(mode));
    return;
  }
  // The region is in the recording's device units.
  // Held within the coordinates drawing keeps to, as every out point is: a rectangle of the
  // record's whole range made pixels would pass an int's.
  auto device = [&](const QRectF& r) {
    const QRectF out = Player.DeviceToOut.mapRect(r);
    return QRectF(QPointF(ClampCoord(out.left()), ClampCoord(out.top())), QPointF(ClampCoord(out.right()), ClampCoord(out.bottom())))
        .toAlignedRect();
  };
  const QRegion area = EmfRegionData(Player, R.Sub(offsetof(U_EMREXTSELECTCLIPRGN, RgnData), size), device);
  if (Player.OverBound()) return;
  Player.ClipToRegion(&area, int(mode));
}

// ---------------------------------------------------------------- the table

// Every EMF record type, and how the player takes it: played (Play, its fields checked by
// Check, else by the record library, before anything is played), or passed over on purpose
// (Unused: why nothing drawn here depends on it; Lost: it draws what cannot be drawn here, and
// a picture holding it is named). Reading checks and playing dispatches through this table
// only, so a record of a type not in it is passed over unread and one in it is never played
// unchecked.
struct TEmfRecordKind {
  std::uint32_t Type;
  TEmfPlay Play = nullptr;
  bool (*Check)(const TRecordView&) = nullptr;
  const char* Unused = nullptr;
  const char* const* Lost = nullptr;
};

using R_ = const TRecordView&;

// Why colour management's types change nothing drawn here.
constexpr const char* kColourManagement = "colour management: colours are drawn as the records give them";

constexpr TEmfRecordKind kEmfRecords[] = {
    {.Type = U_EMR_HEADER, .Unused = "the picture's header, read before the records; another one is damage"},
    {.Type = U_EMR_EOF, .Unused = kRecordsEnd},
    {.Type = U_EMR_COMMENT, .Unused = "comments; the EMF+ records of a dual file draw what its EMF records draw "
                                      "(a file of EMF+ records only is named when it is read)"},
    // ---- mapping
    {U_EMR_SETMAPMODE, [](P& p, R_ r) { p.SetMapMode(int(r.U32(8))); }},
    {U_EMR_SETWINDOWEXTEX, [](P& p, R_ r) { p.SetWindowExt(QSizeF(r.I32(8), r.I32(12))); }},
    {U_EMR_SETWINDOWORGEX, [](P& p, R_ r) { p.SetWindowOrg(EmfPointL(r, 8)); }},
    {U_EMR_SETVIEWPORTEXTEX, [](P& p, R_ r) { p.SetViewportExt(QSizeF(r.I32(8), r.I32(12))); }},
    {U_EMR_SETVIEWPORTORGEX, [](P& p, R_ r) { p.SetViewportOrg(EmfPointL(r, 8)); }},
    {U_EMR_SCALEVIEWPORTEXTEX, [](P& p, R_ r) { p.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); }},
    {U_EMR_SCALEWINDOWEXTEX, [](P& p, R_ r) { p.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); }},
    {U_EMR_SETWORLDTRANSFORM, [](P& p, R_ r) { p.SetWorldTransform(EmfXForm(r, 8)); }},
    {U_EMR_MODIFYWORLDTRANSFORM, [](P& p, R_ r) { p.ModifyWorldTransform(EmfXForm(r, 8), int(r.U32(32))); }},
    {U_EMR_SETLAYOUT, [](P& p, R_ r) { p.SetLayout(r.U32(8)); }},
    {U_EMR_SAVEDC, [](P& p, R_) { p.SaveDc(); }},
    {U_EMR_RESTOREDC, [](P& p, R_ r) { p.RestoreDc(r.I32(8)); }},
    // ---- attributes
    {U_EMR_SETBKMODE, [](P& p, R_ r) { p.S.Opaque = r.U32(8) == OPAQUE; }},
    {U_EMR_SETPOLYFILLMODE, [](P& p, R_ r) { p.S.Winding = r.U32(8) == WINDING; }},
    {U_EMR_SETROP2, [](P& p, R_ r) { p.S.Rop2 = int(std::clamp<std::uint32_t>(r.U32(8), R2_BLACK, R2_WHITE)); }},
    {U_EMR_SETTEXTALIGN, [](P& p, R_ r) { p.S.TextAlign = r.U32(8); }},
    {U_EMR_SETTEXTCOLOR, [](P& p, R_ r) { p.S.TextColour = p.Colour(r.U32(8)); }},
    {U_EMR_SETBKCOLOR, [](P& p, R_ r) { p.S.BkColour = p.Colour(r.U32(8)); }},
    {U_EMR_SETBRUSHORGEX, [](P& p, R_ r) { p.S.BrushOrg = EmfPointL(r, 8).toPoint(); }},
    {U_EMR_SETARCDIRECTION, [](P& p, R_ r) { p.S.Clockwise = r.U32(8) == U_AD_CLOCKWISE; }},
    // The limit is a float, whatever the record's documentation says; a writer that wrote it as
    // an integer gives a float of no size, taken as that integer.
    {U_EMR_SETMITERLIMIT,
     [](P& p, R_ r) {
       const float limit = r.F32(8);
       p.SetMiterLimit(limit >= 1e-30f || !(r.U32(8) < 1u << 20) ? double(limit) : double(r.U32(8)));
     }},
    {U_EMR_SETTEXTJUSTIFICATION, [](P& p, R_ r) { p.SetTextJustification(r.I32(8), r.I32(12)); },
     [](R_ r) { return r.Has(8, 8); }},
    {U_EMR_SETSTRETCHBLTMODE, [](P& p, R_ r) { p.SetStretchMode(int(r.U32(8))); }},
    {.Type = U_EMR_SETCOLORADJUSTMENT, .Unused = "colours of HALFTONE stretching only: bitmaps here keep their pixels"},
    {.Type = U_EMR_SETMAPPERFLAGS, .Unused = kFontMatching},
    {.Type = U_EMR_FORCEUFIMAPPING, .Unused = kFontMatching},
    {.Type = U_EMR_SETLINKEDUFIS, .Unused = kFontMatching},
    {.Type = U_EMR_REALIZEPALETTE, .Unused = kPaletteRealised},
    {.Type = U_EMR_SETICMMODE, .Unused = kColourManagement},
    {.Type = U_EMR_CREATECOLORSPACE, .Unused = kColourManagement},
    {.Type = U_EMR_CREATECOLORSPACEW, .Unused = kColourManagement},
    {.Type = U_EMR_SETCOLORSPACE, .Unused = kColourManagement},
    {.Type = U_EMR_DELETECOLORSPACE, .Unused = kColourManagement},
    {.Type = U_EMR_COLORCORRECTPALETTE, .Unused = kColourManagement},
    {.Type = U_EMR_SETICMPROFILEA, .Unused = kColourManagement},
    {.Type = U_EMR_SETICMPROFILEW, .Unused = kColourManagement},
    {.Type = U_EMR_COLORMATCHTOTARGETW, .Unused = kColourManagement},
    {.Type = U_EMR_PIXELFORMAT, .Unused = "the pixel format of a window drawn by OpenGL"},
    {.Type = U_EMR_DRAWESCAPE, .Unused = kDriverData},
    {.Type = U_EMR_EXTESCAPE, .Unused = kDriverData},
    {.Type = U_EMR_NAMEDESCAPE, .Unused = kDriverData},
    // ---- objects
    {U_EMR_SELECTOBJECT, [](P& p, R_ r) { EmfSelect(p, r.U32(8)); }},
    {U_EMR_SELECTPALETTE, [](P& p, R_ r) { EmfSelect(p, r.U32(8)); }},
    {U_EMR_DELETEOBJECT, [](P& p, R_ r) { p.Forget(r.U32(8)); }},
    {U_EMR_CREATEPEN, EmfCreatePen},
    {U_EMR_EXTCREATEPEN, EmfExtCreatePen},
    {U_EMR_CREATEBRUSHINDIRECT, EmfCreateBrush},
    {U_EMR_CREATEMONOBRUSH, [](P& p, R_ r) { EmfCreatePatternBrush(p, r, true); }},
    {U_EMR_CREATEDIBPATTERNBRUSHPT, [](P& p, R_ r) { EmfCreatePatternBrush(p, r, false); }},
    {U_EMR_EXTCREATEFONTINDIRECTW, EmfCreateFont},
    {U_EMR_CREATEPALETTE, EmfCreatePalette},
    {U_EMR_SETPALETTEENTRIES, EmfSetPaletteEntries},
    {U_EMR_RESIZEPALETTE, EmfResizePalette},
    // ---- lines and shapes
    {U_EMR_MOVETOEX, [](P& p, R_ r) { p.MoveTo(EmfPointL(r, 8)); }},
    {U_EMR_LINETO, [](P& p, R_ r) { p.LineTo(EmfPointL(r, 8)); }},
    {U_EMR_POLYBEZIER, [](P& p, R_ r) { p.PolyBezier(EmfPolyPoints(p, r, false), false); }},
    {U_EMR_POLYBEZIER16, [](P& p, R_ r) { p.PolyBezier(EmfPolyPoints(p, r, true), false); }},
    {U_EMR_POLYBEZIERTO, [](P& p, R_ r) { p.PolyBezier(EmfPolyPoints(p, r, false), true); }},
    {U_EMR_POLYBEZIERTO16, [](P& p, R_ r) { p.PolyBezier(EmfPolyPoints(p, r, true), true); }},
    {U_EMR_POLYGON, [](P& p, R_ r) { p.Polygon(EmfPolyPoints(p, r, false)); }},
    {U_EMR_POLYGON16, [](P& p, R_ r) { p.Polygon(EmfPolyPoints(p, r, true)); }},
    {U_EMR_POLYLINE, [](P& p, R_ r) { p.Polyline(EmfPolyPoints(p, r, false), false); }},
    {U_EMR_POLYLINE16, [](P& p, R_ r) { p.Polyline(EmfPolyPoints(p, r, true), false); }},
    {U_EMR_POLYLINETO, [](P& p, R_ r) { p.Polyline(EmfPolyPoints(p, r, false), true); }},
    {U_EMR_POLYLINETO16, [](P& p, R_ r) { p.Polyline(EmfPolyPoints(p, r, true), true); }},
    {U_EMR_POLYPOLYLINE, [](P& p, R_ r) { EmfPolyPoly(p, r, false, false); }},
    {U_EMR_POLYPOLYGON, [](P& p, R_ r) { EmfPolyPoly(p, r, true, false); }},
    {U_EMR_POLYPOLYLINE16, [](P& p, R_ r) { EmfPolyPoly(p, r, false, true); }},
    {U_EMR_POLYPOLYGON16, [](P& p, R_ r) { EmfPolyPoly(p, r, true, true); }},
    {U_EMR_POLYDRAW, [](P& p, R_ r) { EmfPolyDraw(p, r, false); }},
    {U_EMR_POLYDRAW16, [](P& p, R_ r) { EmfPolyDraw(p, r, true); }},
    {U_EMR_RECTANGLE, [](P& p, R_ r) { p.Rectangle(EmfRectL(r, 8)); }},
    {U_EMR_ELLIPSE, [](P& p, R_ r) { p.Ellipse(EmfRectL(r, 8)); }},
    {U_EMR_ROUNDRECT, [](P& p, R_ r) { p.RoundRect(EmfRectL(r, 8), QSizeF(r.I32(24), r.I32(28))); }},
    {U_EMR_ARC, [](P& p, R_ r) { EmfArcRecord(p, r, TRecordPlayer::TArc::Open); }},
    {U_EMR_CHORD, [](P& p, R_ r) { EmfArcRecord(p, r, TRecordPlayer::TArc::Chord); }},
    {U_EMR_PIE, [](P& p, R_ r) { EmfArcRecord(p, r, TRecordPlayer::TArc::Pie); }},
    {U_EMR_ARCTO, [](P& p, R_ r) { EmfArcRecord(p, r, TRecordPlayer::TArc::To); }},
    {U_EMR_ANGLEARC, [](P& p, R_ r) { p.AngleArc(EmfPointL(r, 8), r.U32(16), r.F32(20), r.F32(24)); }},
    {U_EMR_SETPIXELV, [](P& p, R_ r) { p.SetPixel(EmfPointL(r, 8), p.Colour(r.U32(16))); }},
    {.Type = U_EMR_EXTFLOODFILL, .Lost = &SMetaLostFloodFill},
    // ---- paths
    {U_EMR_BEGINPATH, [](P& p, R_) { p.BeginPath(); }},
    {U_EMR_ENDPATH, [](P& p, R_) { p.EndPath(); }},
    {U_EMR_ABORTPATH, [](P& p, R_) { p.AbortPath(); }},
    {U_EMR_CLOSEFIGURE, [](P& p, R_) { p.CloseFigure(); }},
    {.Type = U_EMR_FLATTENPATH, .Unused = "a path's curves are flattened when it is drawn, into the same pixels"},
    {U_EMR_FILLPATH, [](P& p, R_) { p.FillPath(false, true); }},
    {U_EMR_STROKEPATH, [](P& p, R_) { p.FillPath(true, false); }},
    {U_EMR_STROKEANDFILLPATH, [](P& p, R_) { p.FillPath(true, true); }},
    {U_EMR_WIDENPATH, [](P& p, R_) { p.WidenPath(); }},
    {U_EMR_SELECTCLIPPATH, [](P& p, R_ r) { p.SelectClipPath(int(r.U32(8))); }},
    // ---- clipping and regions
    {U_EMR_INTERSECTCLIPRECT, [](P& p, R_ r) { p.ClipToRect(EmfRectL(r, 8), false); }},
    {U_EMR_EXCLUDECLIPRECT, [](P& p, R_ r) { p.ClipToRect(EmfRectL(r, 8), true); }},
    {U_EMR_OFFSETCLIPRGN, [](P& p, R_ r) { p.OffsetClip(EmfPointL(r, 8)); }},
    {U_EMR_EXTSELECTCLIPRGN, EmfSelectClipRegion},
    {U_EMR_SETMETARGN, [](P& p, R_) { p.SetMetaRegion(); }},
    {U_EMR_FILLRGN, [](P& p, R_ r) { EmfRegionRecord(p, r, U_EMR_FILLRGN); }},
    {U_EMR_FRAMERGN, [](P& p, R_ r) { EmfRegionRecord(p, r, U_EMR_FRAMERGN); }},
    {U_EMR_INVERTRGN, [](P& p, R_ r) { EmfRegionRecord(p, r, U_EMR_INVERTRGN); }},
    {U_EMR_PAINTRGN, [](P& p, R_ r) { EmfRegionRecord(p, r, U_EMR_PAINTRGN); }},
    // ---- text
    {U_EMR_EXTTEXTOUTW, [](P& p, R_ r) { EmfExtTextOut(p, r, 2); }, [](R_ r) { return EmfExtTextSafe(r, 2); }},
    {U_EMR_EXTTEXTOUTA, [](P& p, R_ r) { EmfExtTextOut(p, r, 1); }, [](R_ r) { return EmfExtTextSafe(r, 1); }},
    {U_EMR_POLYTEXTOUTW, [](P& p, R_ r) { EmfPolyTextOut(p, r, 2); }, [](R_ r) { return EmfPolyTextSafe(r, 2); }},
    {U_EMR_POLYTEXTOUTA, [](P& p, R_ r) { EmfPolyTextOut(p, r, 1); }, [](R_ r) { return EmfPolyTextSafe(r, 1); }},
    {U_EMR_SMALLTEXTOUT, EmfSmallTextOut, EmfSmallTextSafe},
    // ---- bitmaps
    {U_EMR_BITBLT, [](P& p, R_ r) { EmfBlitRecord(p, r, U_EMR_BITBLT); }},
    {U_EMR_STRETCHBLT, [](P& p, R_ r) { EmfBlitRecord(p, r, U_EMR_STRETCHBLT); }},
    {U_EMR_MASKBLT, [](P& p, R_ r) { EmfBlitRecord(p, r, U_EMR_MASKBLT); }},
    {U_EMR_PLGBLT, EmfPlgBlt},
    {U_EMR_ALPHABLEND, [](P& p, R_ r) { EmfBlitRecord(p, r, U_EMR_ALPHABLEND); }},
    {U_EMR_TRANSPARENTBLT, [](P& p, R_ r) { EmfBlitRecord(p, r, U_EMR_TRANSPARENTBLT); }},
    {U_EMR_STRETCHDIBITS, EmfStretchDibits},
    {U_EMR_SETDIBITSTODEVICE, EmfSetDibitsToDevice},
    {U_EMR_GRADIENTFILL, EmfGradientFill},
    // ---- OpenGL
    {.Type = U_EMR_GLSRECORD, .Lost = &SMetaLostOpenGl},
    {.Type = U_EMR_GLSBOUNDEDRECORD, .Lost = &SMetaLostOpenGl},
};

// Each entry names a type of the record library's range once, and either plays it or says why
// not (one reason).
constexpr bool EmfTableSound() {
  bool seen[U_EMR_MAX + 1] = {};
  for (const TEmfRecordKind& k : kEmfRecords) {
    if (k.Type < U_EMR_MIN || k.Type > U_EMR_MAX || seen[k.Type]) return false;
    seen[k.Type] = true;
    if ((k.Play != nullptr) + (k.Unused != nullptr) + (k.Lost != nullptr) != 1 || (k.Check && !k.Play)) return false;
  }
  return true;
}
#ifndef KELM_UNDEFINED_SANITIZER
static_assert(EmfTableSound(), "an EMF record type listed twice, or listed without one way it is taken");
#endif

// The table by type (types run from 1 to U_EMR_MAX).
struct TEmfKinds {
  const TEmfRecordKind* ByType[U_EMR_MAX + 1] = {};
  constexpr TEmfKinds() {
    for (const TEmfRecordKind& k : kEmfRecords) ByType[k.Type] = &k;
  }
};
constexpr TEmfKinds kEmfKinds;

const TEmfRecordKind* EmfKindOf(std::uint32_t Type) { return Type <= U_EMR_MAX ? kEmfKinds.ByType[Type] : nullptr; }

}  // namespace

TEmfPlay EmfPlayOf(std::uint32_t Type) {
  const TEmfRecordKind* k = EmfKindOf(Type);
  return k ? k->Play : nullptr;
}

namespace {
// What of the picture a record of the kind draws that cannot be drawn here (null: nothing).
const char* KindLost(const TEmfRecordKind* K) { return !K ? SMetaLostUnknown : K->Lost ? *K->Lost : nullptr; }
}  // namespace

TRecordTake EmfRecordTake(std::uint32_t Type) {
  const TEmfRecordKind* k = EmfKindOf(Type);
  if (!k) return {.Lost = KindLost(k)};
  return {.Known = true, .Played = k->Play != nullptr, .Unused = k->Unused, .Lost = KindLost(k)};
}

namespace {
bool KindSafe(const TEmfRecordKind* K, const TRecordView& R) {
  if (K && K->Check) return K->Check(R);
  return U_emf_record_safe(reinterpret_cast<const char*>(R.P)) != 0;
}
}  // namespace

bool EmfRecordSafe(const TRecordView& R, std::uint32_t Type) { return KindSafe(EmfKindOf(Type), R); }

TEmfRead EmfReadRecord(const TRecordView& R, std::uint32_t Type) {
  const TEmfRecordKind* k = EmfKindOf(Type);
  if (k && k->Play && !KindSafe(k, R)) return {.Safe = false};
  if (Type == U_EMR_COMMENT && EmfPlusOnly(R)) return {.Lost = SMetaLostEmfPlusOnly};
  return {.Lost = KindLost(k)};
}

bool EmfPlusOnly(const TRecordView& R) {
  constexpr std::uint16_t kEmfPlusHeader = 0x4001;
  // A comment's data (its size, then "EMF+"), its first EMF+ record the EMF+ header: the type,
  // then flags whose lowest bit marks a dual file.
  constexpr std::size_t data = 12;
  return R.U32(0) == U_EMR_COMMENT && R.U32(8) >= 12 && R.Has(data, 8) && R.U32(data) == U_EMR_COMMENT_EMFPLUSRECORD &&
         R.U16(data + 4) == kEmfPlusHeader && !(R.U16(data + 6) & 1);
}
