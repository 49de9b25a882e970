// The player's text: a text record's characters in the font selected (its face through the
// platform's substitutes, its height mapped, weight, italic, underline, strike-out), turned by
// its escapement about the reference point, placed by the text alignment (the reference point
// at the cell's top, baseline or bottom, its left, centre or right), advanced by the record's
// advances where it gives them, over the background colour when the background mode is opaque
// or the record asks for its rectangle filled, clipped to that rectangle when it asks. 8-bit
// text is read in the font's character set, GBK for the sets that stand for the system's own.
// Text given as glyph numbers (ETO_GLYPH_INDEX) draws those glyphs of the face, the same way.
#include "gui/metafile/MetafilePlayText_p.h"

#include "gui/metafile/MetafilePlayDc_p.h"

#include "core/Coord.h"

#include <uemf.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>

#include <iconv.h>

namespace {

// ---------------------------------------------------------------- character sets

struct TCharsetCodePage {
  int Charset;
  const char* Encoding;
};

// Windows character sets and the code pages their text is written in. The ANSI and default
// sets, and any set not listed, stand for the code page of the system the file was made on,
// which for this program's users is GBK.
constexpr TCharsetCodePage kCharsetCodePages[] = {
    {2, "ISO-8859-1"},  // SYMBOL: the bytes are the symbol font's own codes
    {77, "MACINTOSH"},  {128, "CP932"},  {129, "CP949"},  {130, "JOHAB"},  {134, "GBK"},
    {136, "CP950"},     {161, "CP1253"}, {162, "CP1254"}, {163, "CP1258"}, {177, "CP1255"},
    {178, "CP1256"},    {186, "CP1257"}, {204, "CP1251"}, {222, "CP874"},  {238, "CP1250"},
    {255, "CP437"},
};

const char* EncodingOfCharset(int Charset) {
  for (const auto& c : kCharsetCodePages)
    if (c.Charset == Charset) return c.Encoding;
  return "GBK";
}

// One converter to UTF-16 per code page and thread (opening one costs more than a short text).
iconv_t ConverterFrom(const char* Encoding) {
  struct TConverters {
    std::vector<std::pair<const char*, iconv_t>> Open;
    ~TConverters() {
      for (auto& [name, cd] : Open)
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
  };
  thread_local TConverters converters;
  for (auto& [name, cd] : converters.Open)
    if (name == Encoding) return cd;
  iconv_t cd = iconv_open("UTF-16LE", Encoding);
  converters.Open.emplace_back(Encoding, cd);
  return cd;
}

// The character the bytes from At start, as UTF-16 units, and how many bytes it takes: the
// shortest run that reads as one character; a byte that starts none reads as U+FFFD.
int DecodeOneChar(iconv_t Cd, std::string_view Bytes, std::size_t At, char16_t Units[2], int& UnitCount) {
  UnitCount = 1;
  Units[0] = 0xFFFD;
  for (std::size_t take = 1; Cd != iconv_t(-1) && take <= 4 && At + take <= Bytes.size(); ++take) {
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(Bytes.data() + At);
    std::size_t inLeft = take;
    char buf[8];
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    if (iconv(Cd, &in, &inLeft, &o, &oLeft) != std::size_t(-1) && inLeft == 0) {
      const std::size_t units = (sizeof buf - oLeft) / 2;
      if (units < 1 || units > 2) return 1;
      UnitCount = int(units);
      for (std::size_t u = 0; u < units; ++u)
        Units[u] = char16_t(std::uint8_t(buf[2 * u]) | std::uint8_t(buf[2 * u + 1]) << 8);
      return int(take);
    }
    if (errno != EINVAL) return 1;  // not the start of a character
  }
  return 1;
}

// The largest em a face is made at, in pixels: a larger text is drawn in a face of this size
// magnified (the font engine makes no face past 16384 pixels, and text asked of it in one is
// drawn nowhere, on a PDF page as on any other; its outlines and metrics only grow from here).
constexpr double kMaxEm = 4096;

// A glyph number the face does not hold.
constexpr quint32 kNoGlyph = ~quint32(0);

// What each code of the symbol font Windows has means (its symbol encoding from 0x20 on; 0:
// no glyph): Greek letters, mathematical signs, arrows, card suits and the pieces of large
// brackets.
constexpr char16_t kSymbolMeanings[0xE0] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40: capitals
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60: small letters
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80: none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

// Text in a symbol font: the codes of its characters mapped to the glyphs the font holds.
QString SymbolText(const QString& Text, const QRawFont& Raw) {
  // A symbol font holds its glyphs at F020-F0FF, a character's code from F000 on. Where the
  // face does not hold a code (the font named is not here), it stands for the symbol font
  // Windows falls back to, whose glyphs are known by their meaning: the character that means
  // the code's glyph is drawn, and found, instead.
  QString out = Text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    const int code = u < 0x100 ? u : u >= 0xF000 && u <= 0xF0FF ? u - 0xF000 : -1;
    if (code < 0x20) continue;
    if (Raw.isValid() && Raw.supportsCharacter(char32_t(0xF000 + code))) c = QChar(char16_t(0xF000 + code));
    else if (const char16_t meant = kSymbolMeanings[code - 0x20]) c = QChar(meant);
  }
  return out;
}

}  // namespace

void SetLogFont(LOGFONT& Lf, int Height, int Width, int Escapement, int Orientation, int Weight,
                const TRecordView& Flags) {
  Lf.lfHeight = Height;
  Lf.lfWidth = Width;
  Lf.lfEscapement = Escapement % 3600;
  Lf.lfOrientation = Orientation % 3600;
  Lf.lfWeight = std::clamp(Weight, 0, 1000);
  Lf.lfItalic = Flags.U8(0);
  Lf.lfUnderline = Flags.U8(1);
  Lf.lfStrikeOut = Flags.U8(2);
  Lf.lfCharSet = Flags.U8(3);
  Lf.lfPitchAndFamily = Flags.U8(7);
}

void TRecordPlayer::SetText8Bit(TPlayTextRun& Run, std::string_view Bytes, const std::vector<double>& ByteDx,
                                const std::vector<double>& ByteDy) const {
  if (Run.Options & U_ETO_GLYPH_INDEX) {
    Run.Text.resize(qsizetype(Bytes.size()));
    for (std::size_t b = 0; b < Bytes.size(); ++b) Run.Text[qsizetype(b)] = QChar(char16_t(std::uint8_t(Bytes[b])));
    Run.Dx = ByteDx;
    Run.Dy = ByteDy;
    return;
  }
  std::vector<int> units;
  Run.Text = DecodeCharset8Bit(Bytes, S.Font->Lf.lfCharSet, &units);
  // A character advances by the sum of its bytes' advances, each way.
  auto perUnit = [&](const std::vector<double>& ByteAdvances, std::vector<double>& Advances) {
    Advances.clear();
    if (ByteAdvances.size() < Bytes.size()) return;
    Advances.assign(std::size_t(Run.Text.size()), 0);
    int last = 0;
    for (std::size_t b = 0; b < Bytes.size(); ++b) {
      if (units[b] >= 0) last = units[b];
      Advances[std::size_t(last)] += ByteAdvances[b];
    }
  };
  perUnit(ByteDx, Run.Dx);
  perUnit(ByteDy, Run.Dy);
}

QString DecodeCharset8Bit(std::string_view Bytes, int Charset, std::vector<int>* ByteUnits) {
  QString out;
  out.reserve(qsizetype(Bytes.size()));
  if (ByteUnits) ByteUnits->assign(Bytes.size(), -1);
  const iconv_t cd = ConverterFrom(EncodingOfCharset(Charset));
  for (std::size_t at = 0; at < Bytes.size();) {
    if (ByteUnits) (*ByteUnits)[at] = int(out.size());
    if (std::uint8_t(Bytes[at]) < 0x80) {
      out += QChar(char16_t(Bytes[at]));
      ++at;
      continue;
    }
    char16_t units[2];
    int count = 1;
    const int took = DecodeOneChar(cd, Bytes, at, units, count);
    for (int u = 0; u < count; ++u) out += QChar(units[u]);
    at += std::size_t(took);
  }
  return out;
}

const TFontFace& TRecordPlayer::Face(const std::shared_ptr<const TPlayFont>& Of, bool CellHeight, double Em, int Width) {
  const TPlayFont& Font = *Of;
  // A positive height is the cell's: the em is in proportion, by the face's own measure.
  if (CellHeight) {
    if (Font.CellToEm <= 0) {
      LOGFONT lf = Font.Lf;
      lf.lfWidth = 0;
      const QFontMetricsF m(MakeQFont(lf, 100, true));
      Font.CellToEm = 100 / std::max(1.0, m.ascent() + m.descent());
    }
    Em *= Font.CellToEm;
  }
  const int em = int(std::lround(std::min(Em, kMaxEm)));
  for (const TFaceUse& use : FFaces)
    if (use.Font == Of && use.Em == em && use.Width == Width) return *use.Face;
  // Faces of many sizes (a text stretched record by record) are not kept past a bound.
  if (FFaces.size() >= 256) FFaces.clear();
  // A picture's texts use a few faces: room for them at once, not grown one by one.
  if (FFaces.capacity() == 0) FFaces.reserve(8);
  LOGFONT made = Font.Lf;
  made.lfWidth = Width;
  return *FFaces.emplace_back(TFaceUse{Of, em, Width, SharedFace(made, em, !FRaster)}).Face;
}

// ---------------------------------------------------------------- a text record's steps

// Where a text stands on the painter.
struct TRecordPlayer::TTextPlace {
  // From the reference point along the baseline, its y down the glyphs, in out pixels.
  QTransform Frame;
  double Height = 0;        // the font's height, logical (the device's default font's for none)
  double Em = 0;            // the em of the face drawn, out pixels
  double DrawnEm = 0;       // the em asked for (larger when the frame magnifies the face)
  double AdvanceScale = 0;  // the face's pixels of a logical advance
  // How far down the glyphs a logical unit of an ETO_PDY advance moves the next character:
  // the advance is the logical vector (0, -dy) turned by the escapement, mapped to the page.
  double Rise = 0;
  double Angle = 0;         // the escapement, degrees
};

// A text's advances in the face's pixels, one for each UTF-16 unit, and their sum; with text
// given as glyph numbers, the numbers the face holds (kNoGlyph for the others). Drops: how far
// each unit moves the next one down the glyphs (ETO_PDY; none when the text keeps its line).
struct TRecordPlayer::TTextAdvances {
  std::vector<float> Each;
  double Width = 0;
  QList<quint32> Glyphs;
  std::vector<float> Drops;
  // Where its glyphs go: the cell, moved down and up as far as the drops take them.
  QRectF Inked(const QRectF& Cell) const {
    QRectF inked = Cell;
    double down = 0;
    for (const float d : Drops) inked |= Cell.translated(0, down += d);
    return inked;
  }
};

QPainterPath TRecordPlayer::TextBox(const TPlayTextRun& Run) const {
  QPainterPath box;
  if (!Run.HasBox || !(Run.Options & (U_ETO_OPAQUE | U_ETO_CLIPPED))) return box;
  QPolygonF corners;
  for (QPointF c : {Run.Box.topLeft(), Run.Box.topRight(), Run.Box.bottomRight(), Run.Box.bottomLeft()}) corners << Out(c);
  box.addPolygon(corners);
  box.closeSubpath();
  return box;
}

bool TRecordPlayer::PlaceText(const TPlayTextRun& Run, QPointF Reference, TTextPlace& Place) const {
  // Without the advanced graphics mode the glyphs stand upright on the page, as high as the
  // font's height mapped, turned by the escapement only; with it the world transform turns,
  // slants and stretches them too. A mirrored layout places the text but never mirrors its
  // glyphs.
  const LOGFONT& lf = S.Font->Lf;
  Place.Angle = lf.lfEscapement / 10.0;
  const QPointF origin = OutExact(Reference);
  const QTransform& upright = GlyphsToOut;
  const QPointF ex(upright.m11(), upright.m12()), ey(upright.m21(), upright.m22());
  const double sx = std::hypot(ex.x(), ex.y()), sy = std::hypot(ey.x(), ey.y());
  Place.Height = lf.lfHeight;
  // No height: the device's default font, 12 points on a screen of 96 pixels per inch.
  if (Place.Height == 0 && sy > 0) Place.Height = -16 * std::hypot(DeviceToOut.m21(), DeviceToOut.m22()) / sy;
  if (Run.Advanced) {
    const double a = Place.Angle * std::numbers::pi / 180;
    const QTransform turn(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 0, 0);
    const QTransform linear = turn * QTransform(upright.m11(), upright.m12(), upright.m21(), upright.m22(), 0, 0);
    const QPointF down = linear.map(QPointF(0, 1));
    const double c = std::hypot(down.x(), down.y());
    if (!(c > 0)) return false;
    Place.Frame = QTransform(linear.m11() / c, linear.m12() / c, linear.m21() / c, linear.m22() / c, origin.x(), origin.y());
    Place.Em = std::abs(Place.Height) * c;
    Place.AdvanceScale = c;
  } else {
    Place.Frame = QTransform::fromTranslate(origin.x(), origin.y()).rotate(-Place.Angle);
    Place.Em = std::abs(Place.Height) * sy;
    Place.AdvanceScale = sx;
  }
  if (!(Place.Em >= 0.5) || !std::isfinite(Place.Em)) return false;
  {
    const double a = Place.Angle * std::numbers::pi / 180;
    const QPointF up = QTransform(upright.m11(), upright.m12(), upright.m21(), upright.m22(), 0, 0)
                           .map(QPointF(-std::sin(a), -std::cos(a)));
    const QTransform frame(Place.Frame.m11(), Place.Frame.m12(), Place.Frame.m21(), Place.Frame.m22(), 0, 0);
    bool invertible = false;
    const QTransform into = frame.inverted(&invertible);
    Place.Rise = invertible ? into.map(up).y() : 0;
  }
  // A text larger than the largest face: that face, and the frame magnified to the size asked.
  // The advances of the record are then counted in the face's pixels.
  Place.DrawnEm = Place.Em;
  if (Place.Em > kMaxEm) {
    const double magnify = Place.Em / kMaxEm;
    Place.Frame = QTransform::fromScale(magnify, magnify) * Place.Frame;
    Place.Em = kMaxEm;
    Place.AdvanceScale /= magnify;
    Place.Rise /= magnify;
  }
  return true;
}

const TFontFace& TRecordPlayer::TextFace(const TTextPlace& Place) {
  return Face(S.Font, Place.Height > 0, Place.Em, int(std::lround(ClampCoord(S.Font->Lf.lfWidth * Place.AdvanceScale))));
}

TRecordPlayer::TTextAdvances TRecordPlayer::TextAdvances(const TPlayTextRun& Run, const QString& Text, const TFontFace& Face,
                                                         double AdvanceScale) const {
  // The record's advances, mapped, else the face's own (no kerning, as GDI places them) with
  // the character extra.
  TTextAdvances a;
  const qsizetype n = Text.size();
  a.Each.assign(std::size_t(n), 0.f);
  // Glyph numbers the face holds (others name nothing: they draw nothing and advance by the
  // record's advances only).
  if (Run.Options & U_ETO_GLYPH_INDEX) {
    a.Glyphs.resize(n);
    for (qsizetype i = 0; i < n; ++i) a.Glyphs[i] = Text[i].unicode() < Face.GlyphCount() ? Text[i].unicode() : kNoGlyph;
  }
  if (!Run.Dx.empty()) {
    for (qsizetype i = 0; i < n; ++i) {
      const double d = std::size_t(i) < Run.Dx.size() ? Run.Dx[std::size_t(i)] : 0;
      a.Each[std::size_t(i)] = float(ClampCoord(d * AdvanceScale));
      a.Width += a.Each[std::size_t(i)];
    }
    return a;
  }
  const double extra = S.CharExtra * AdvanceScale;
  if (Run.Options & U_ETO_GLYPH_INDEX) {
    QList<quint32> held;
    for (const quint32 g : a.Glyphs)
      if (g != kNoGlyph) held.append(g);
    const QList<QPointF> own = Face.Raw().advancesForGlyphIndexes(held);
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
      if (a.Glyphs[i] == kNoGlyph) continue;
      a.Each[std::size_t(i)] = float(own.value(k++).x() + extra);
      a.Width += a.Each[std::size_t(i)];
    }
    return a;
  }
  QList<quint32> glyphs(n);
  int count = int(n);
  if (!Face.Raw().isValid() || !Face.Raw().glyphIndexesForChars(Text.constData(), int(n), glyphs.data(), &count) || count != n)
    glyphs.fill(0);
  const QList<QPointF> held = Face.Raw().isValid() ? Face.Raw().advancesForGlyphIndexes(glyphs) : QList<QPointF>();
  for (qsizetype i = 0; i < n; ++i) {
    if (Text[i].isLowSurrogate()) continue;
    const qsizetype len = Text[i].isHighSurrogate() && i + 1 < n ? 2 : 1;
    // A character the face lacks is measured in the face that draws it.
    const double own = glyphs[i] && len == 1 && i < held.size() ? held[i].x() : Face.MetricsF().horizontalAdvance(Text.mid(i, len));
    a.Each[std::size_t(i)] = float(own + extra);
    a.Width += a.Each[std::size_t(i)];
  }
  return a;
}

void TRecordPlayer::SetTextJustification(int Extra, int Breaks) {
  // Held where a line's extra can lie (a text of no breaks spends none).
  S.BreakCount = std::clamp(Breaks, 0, 1 << 16);
  S.BreakExtra = std::clamp(Extra, -(1 << 24), 1 << 24);
  S.BreakRest = S.BreakCount > 0 ? S.BreakExtra % S.BreakCount : 0;
}

void TRecordPlayer::JustifyText(const QString& Text, double AdvanceScale, TTextAdvances& A) {
  // SetTextJustification: the extra goes to the breaks (the blanks) of a text that does not
  // place its characters itself, an equal share each and a unit more to the first ones until
  // the remainder is spent. The remainder is the context's, as GDI's running error term: a
  // line written as several texts gets the extra it was given, no more.
  if (S.BreakCount <= 0 || S.BreakExtra == 0) return;
  const int share = S.BreakExtra / S.BreakCount;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] != u' ') continue;
    const int unit = S.BreakRest > 0 ? 1 : S.BreakRest < 0 ? -1 : 0;
    S.BreakRest -= unit;
    const double extra = (share + unit) * AdvanceScale;
    A.Each[std::size_t(i)] = float(A.Each[std::size_t(i)] + extra);
    A.Width += extra;
  }
}

QRectF TRecordPlayer::TextCell(const TFontFace& Face, double Width) const {
  // The reference point at the cell's left, centre or right (a mirrored layout's left is the
  // page's right), at its top, baseline or bottom.
  unsigned align = S.TextAlign & TA_CENTER;
  if ((S.Layout & U_LAYOUT_RTL) && align != TA_CENTER) align ^= TA_RIGHT;
  const double x0 = align == TA_CENTER ? -Width / 2 : align == TA_RIGHT ? -Width : 0;
  const double baseline = (S.TextAlign & TA_BASELINE) == TA_BASELINE ? 0
                          : (S.TextAlign & TA_BOTTOM)                ? -Face.DescentF()
                                                                     : Face.AscentF();
  return QRectF(x0, baseline - Face.AscentF(), Width, Face.AscentF() + Face.DescentF());
}

void TRecordPlayer::MoveAlongText(QPointF Reference, double Width, const TTextPlace& Place) {
  // The current position moves along the baseline by the text's width (back for text aligned
  // by its right).
  const unsigned align = S.TextAlign;
  const double logical = Place.AdvanceScale > 0 ? Width / Place.AdvanceScale : 0;
  const double a = Place.Angle * std::numbers::pi / 180;
  const double along = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -logical : logical;
  S.Position = Reference + QPointF(along * std::cos(a), -along * std::sin(a));
}

void TRecordPlayer::DrawTextRun(const TPlayTextRun& Run, const QString& Text, const TFontFace& Face,
                                const TTextPlace& Place, const TTextAdvances& A, const QRectF& Cell,
                                const QPainterPath& Box) {
  if (!BeginDraw(-1, Place.Frame.mapRect(A.Inked(Cell)) | Box.boundingRect())) return;
  // A text clipped to its box is drawn in a state of its own; any other puts back what it
  // changed by hand: on paper a painter's restore writes the whole state out at once, drawn
  // with or not.
  const bool clipped = (Run.Options & U_ETO_CLIPPED) && !Box.isEmpty();
  if (clipped) {
    FPainter->save();
    FPainter->setClipPath(Box, Qt::IntersectClip);
  }
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // On paper a text that is only moved is placed where it goes rather than moved there: each
  // transform set and put back writes the page's state out again.
  const bool moved = !FRaster && Place.Frame.type() <= QTransform::TxTranslate;
  const QPointF shift = moved ? QPointF(Place.Frame.dx(), Place.Frame.dy()) : QPointF();
  if (!moved) FPainter->setTransform(Place.Frame);
  // An opaque background mode fills the text's cell.
  if (S.Opaque) FPainter->fillRect(Cell.translated(shift), QColor::fromRgb(S.BkColour | 0xFF000000u));
  FPainter->setFont(Face.Font);
  FPainter->setPen(QColor::fromRgb(S.TextColour | 0xFF000000u));
  const QPointF start = QPointF(Cell.left(), Cell.top() + Face.AscentF()) + shift;
  auto drop = [&](qsizetype I) { return A.Drops.empty() ? 0.f : A.Drops[std::size_t(I)]; };
  if (Run.Options & U_ETO_GLYPH_INDEX) {
    QList<quint32> ids;
    QList<QPointF> positions;
    double x = 0, y = 0;
    for (qsizetype i = 0; i < Text.size(); x += A.Each[std::size_t(i)], y += drop(i), ++i) {
      if (A.Glyphs[i] == kNoGlyph) continue;
      ids.append(A.Glyphs[i]);
      positions.append(QPointF(x, y));
    }
    DrawGlyphs(*FPainter, Face.Raw(), start, ids, positions, A.Width, &Face.Font);
  } else {
    // A line of its own for each stretch of characters that keeps the baseline (ETO_PDY moves
    // the next character off it; a pair's two units stay together).
    QPointF at = start;
    for (qsizetype i = 0, n = Text.size(); i < n;) {
      qsizetype end = i + 1;
      while (end < n && (drop(end - 1) == 0 || Text[end].isLowSurrogate())) ++end;
      DrawPlacedGlyphs(*FPainter, Face.Raw(), at, Text.mid(i, end - i), A.Each.data() + i, &Face.Font);
      for (qsizetype k = i; k < end; ++k) at += QPointF(A.Each[std::size_t(k)], drop(k));
      i = end;
    }
  }
  if (clipped) FPainter->restore();
  else if (!moved) FPainter->setTransform(QTransform());  // the player draws in the painter's pixels
  FPainterPenOf.reset();
  FPainterBrushOf.reset();
  FPainterRop2 = -1;
}

// ---------------------------------------------------------------- a text record

TRecordPlayer::TEdgeRows TRecordPlayer::OutlineEdgeRows(const TFontFace& Face, const QString& Text, const QList<quint32>& Glyphs) {
  // The glyphs of the text's first characters stand for all of it (a text of thousands of
  // glyphs repeats a few).
  constexpr qsizetype kLooked = 64;
  const QRawFont& raw = Face.Raw();
  const double em = raw.pixelSize();
  if (!raw.isValid() || !(em > 0)) return {};
  QList<quint32> ids = Glyphs.mid(0, kLooked);
  if (Glyphs.isEmpty()) {
    const QString part = Text.left(kLooked);
    ids.resize(part.size());
    int count = int(part.size());
    if (!raw.glyphIndexesForChars(part.constData(), int(part.size()), ids.data(), &count)) return {};
    ids.resize(count);
  }
  TEdgeRows sum;
  int counted = 0;
  for (const quint32 id : ids) {
    if (id == kNoGlyph) continue;
    auto [at, fresh] = FEdgeRows.try_emplace({&Face, id});
    if (fresh) {
      // An edge is upright when it runs within a sixteenth of its height across; a curve is
      // walked as slanted for the rows its points span.
      const QPainterPath outline = raw.pathForGlyph(id);
      TEdgeRows& e = at->second;
      e.Elements = outline.elementCount();
      for (int i = 1; i < outline.elementCount(); ++i) {
        const QPainterPath::Element p = outline.elementAt(i), from = outline.elementAt(i - 1);
        if (p.isMoveTo()) continue;
        if (p.isCurveTo() && i + 2 < outline.elementCount()) {
          const QPainterPath::Element to = outline.elementAt(i + 2);
          const double top = std::min({from.y, p.y, outline.elementAt(i + 1).y, to.y});
          const double bottom = std::max({from.y, p.y, outline.elementAt(i + 1).y, to.y});
          e.Slanted += (bottom - top) / em;
          i += 2;
          continue;
        }
        const double dx = std::abs(p.x - from.x), dy = std::abs(p.y - from.y);
        (dx * 16 <= dy ? e.Upright : e.Slanted) += dy / em;
      }
    }
    sum.Slanted += at->second.Slanted;
    sum.Upright += at->second.Upright;
    sum.Elements += at->second.Elements;
    ++counted;
  }
  if (counted == 0) return {};
  return {sum.Slanted / counted, sum.Upright / counted, sum.Elements / counted};
}

void TRecordPlayer::TextOut(const TPlayTextRun& Run) {
  if (FInPath) return;
  const bool updateCp = S.TextAlign & TA_UPDATECP;
  const QPointF reference = updateCp ? S.Position : Run.Reference;
  const QPainterPath box = TextBox(Run);
  if (FPainter && (Run.Options & U_ETO_OPAQUE) && !box.isEmpty())
    FillOut(box, QBrush(QColor::fromRgb(S.BkColour | 0xFF000000u)));
  TTextPlace place;
  if (Run.Text.isEmpty() || !PlaceText(Run, reference, place)) return;
  const TFontFace& face = TextFace(place);
  // Text may come as the glyph numbers of the face selected, one to each unit of the text.
  const bool glyphNumbers = Run.Options & U_ETO_GLYPH_INDEX;
  const QString text = S.Font->Lf.lfCharSet == SYMBOL_CHARSET && !glyphNumbers ? SymbolText(Run.Text, face.Raw()) : Run.Text;
  // The text goes out as glyphs placed one by one: laying it out as a line would shape it
  // twice, for its width and for drawing.
  TTextAdvances advances = TextAdvances(Run, text, face, place.AdvanceScale);
  if (Run.Dx.empty() && !glyphNumbers) JustifyText(text, place.AdvanceScale, advances);
  // ETO_PDY: the second advance of each pair moves the next character across the line.
  for (std::size_t i = 0; i < Run.Dy.size() && i < std::size_t(text.size()); ++i)
    if (const float d = float(ClampCoord(Run.Dy[i] * place.Rise)); d != 0) {
      advances.Drops.resize(std::size_t(text.size()), 0.f);
      advances.Drops[i] = d;
    }
  advances.Width = ClampCoord(advances.Width);
  const QRectF cell = TextCell(face, advances.Width);
  if (updateCp) MoveAlongText(reference, advances.Width, place);
  // Glyph numbers are no text to find.
  if (FTexts && !glyphNumbers)
    FTexts->push_back(TKeptText{text, face.Font.families().value(0, face.Font.family()), place.Frame.mapRect(cell)});
  if (!FPainter) return;
  const QRectF reach = place.Frame.mapRect(advances.Inked(cell));
  if (!Reaches(reach) || !DrawsHere(reach | box.boundingRect(), true)) return;
  const TEdgeRows edges = GlyphsOutlined(place.DrawnEm) ? OutlineEdgeRows(face, text, advances.Glyphs) : TEdgeRows();
  if (!AffordGlyphs(text.size(), place.DrawnEm, reach, edges)) return;
  DrawTextRun(Run, text, face, place, advances, cell, box);
}
