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

void TRecordPlayer::SetText8Bit(TPlayTextRun& Run, std::string_view Bytes, const std::vector<double>& ByteDx) const {
  if (Run.Options & U_ETO_GLYPH_INDEX) {
    Run.Text.resize(qsizetype(Bytes.size()));
    for (std::size_t b = 0; b < Bytes.size(); ++b) Run.Text[qsizetype(b)] = QChar(char16_t(std::uint8_t(Bytes[b])));
    Run.Dx = ByteDx;
    return;
  }
  std::vector<int> units;
  Run.Text = DecodeCharset8Bit(Bytes, S.Font->Lf.lfCharSet, &units);
  Run.Dx.clear();
  if (ByteDx.size() < Bytes.size()) return;
  Run.Dx.assign(std::size_t(Run.Text.size()), 0);
  int last = 0;
  for (std::size_t b = 0; b < Bytes.size(); ++b) {
    if (units[b] >= 0) last = units[b];
    Run.Dx[std::size_t(last)] += ByteDx[b];
  }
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

const TPlayFace& TRecordPlayer::Face(const std::shared_ptr<const TPlayFont>& Of, bool CellHeight, double Em, int Width) {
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
  const TFaceKey key{Of.get(), em, Width};
  auto it = FFaces.find(key);
  if (it != FFaces.end()) return *it->second;
  // Faces of many sizes (a text stretched record by record) are not kept past a bound.
  if (FFaces.size() >= 256) FFaces.clear();
  LOGFONT made = Font.Lf;
  made.lfWidth = Width;
  const QFont font = MakeQFont(made, em, !FRaster);
  return *FFaces.emplace(key, std::make_unique<TPlayFace>(Of, font)).first->second;
}

void TRecordPlayer::TextOut(const TPlayTextRun& Run) {
  if (FInPath) return;
  const bool updateCp = S.TextAlign & TA_UPDATECP;
  const QPointF reference = updateCp ? S.Position : Run.Reference;
  // The rectangle to fill or clip to, in out pixels.
  QPainterPath box;
  if (Run.HasBox && (Run.Options & (U_ETO_OPAQUE | U_ETO_CLIPPED))) {
    QPolygonF corners;
    for (QPointF c : {Run.Box.topLeft(), Run.Box.topRight(), Run.Box.bottomRight(), Run.Box.bottomLeft()})
      corners << Out(c);
    box.addPolygon(corners);
    box.closeSubpath();
  }
  if (FPainter && (Run.Options & U_ETO_OPAQUE) && !box.isEmpty())
    FillOut(box, QBrush(QColor::fromRgb(S.BkColour | 0xFF000000u)));
  if (Run.Text.isEmpty()) return;
  // Text may come as the glyph numbers of the face selected, one to each unit of the text.
  const bool glyphNumbers = Run.Options & U_ETO_GLYPH_INDEX;

  // The text's own frame: from the reference point along the baseline, its y down the glyphs,
  // in out pixels. Without the advanced graphics mode the glyphs stand upright on the page,
  // as high as the font's height mapped, turned by the escapement only; with it the world
  // transform turns, slants and stretches them too.
  const LOGFONT& lf = S.Font->Lf;
  const double angle = lf.lfEscapement / 10.0;
  const QPointF origin = OutExact(reference);
  const QPointF ex(ToOut.m11(), ToOut.m12()), ey(ToOut.m21(), ToOut.m22());
  const double sx = std::hypot(ex.x(), ex.y()), sy = std::hypot(ey.x(), ey.y());
  QTransform frame;
  double em = 0, advanceScale = 0;
  double height = lf.lfHeight;
  // No height: the device's default font, 12 points on a screen of 96 pixels per inch.
  if (height == 0 && sy > 0) height = -16 * std::hypot(DeviceToOut.m21(), DeviceToOut.m22()) / sy;
  if (Run.Advanced) {
    const double a = angle * std::numbers::pi / 180;
    const QTransform turn(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 0, 0);
    const QTransform linear = turn * QTransform(ToOut.m11(), ToOut.m12(), ToOut.m21(), ToOut.m22(), 0, 0);
    const QPointF down = linear.map(QPointF(0, 1));
    const double c = std::hypot(down.x(), down.y());
    if (!(c > 0)) return;
    frame = QTransform(linear.m11() / c, linear.m12() / c, linear.m21() / c, linear.m22() / c, origin.x(), origin.y());
    em = std::abs(height) * c;
    advanceScale = c;
  } else {
    frame = QTransform::fromTranslate(origin.x(), origin.y()).rotate(-angle);
    em = std::abs(height) * sy;
    advanceScale = sx;
  }
  if (!(em >= 0.5) || !std::isfinite(em)) return;
  // A text larger than the largest face: that face, and the frame magnified to the size asked.
  // The advances of the record are then counted in the face's pixels.
  const double drawnEm = em;
  if (em > kMaxEm) {
    const double magnify = em / kMaxEm;
    frame = QTransform::fromScale(magnify, magnify) * frame;
    em = kMaxEm;
    advanceScale /= magnify;
  }
  const TPlayFace& face = Face(S.Font, height > 0, em, int(std::lround(ClampCoord(lf.lfWidth * advanceScale))));
  const QFont& font = face.Font;
  const QFontMetricsF& metrics = face.Metrics;

  // Advances: the record's, mapped, else the face's own (no kerning, as GDI places them) with
  // the character extra. Either way the text goes out as glyphs placed one by one: laying it
  // out as a line would shape it twice, for its width and for drawing.
  if (!face.RawMade) {
    face.Raw = QRawFont::fromFont(font);
    face.GlyphCount = GlyphCount(face.Raw);
    face.RawMade = true;
  }
  const qsizetype n = Run.Text.size();
  std::vector<float> advances(std::size_t(n), 0.f);
  double width = 0;
  // Glyph numbers the face holds (others name nothing: they draw nothing and advance by the
  // record's advances only).
  QList<quint32> numbers;
  if (glyphNumbers) {
    numbers.resize(n);
    for (qsizetype i = 0; i < n; ++i) numbers[i] = Run.Text[i].unicode() < face.GlyphCount ? Run.Text[i].unicode() : kNoGlyph;
  }
  if (!Run.Dx.empty()) {
    for (qsizetype i = 0; i < n; ++i) {
      const double d = std::size_t(i) < Run.Dx.size() ? Run.Dx[std::size_t(i)] : 0;
      advances[std::size_t(i)] = float(ClampCoord(d * advanceScale));
      width += advances[std::size_t(i)];
    }
  } else if (glyphNumbers) {
    const double extra = S.CharExtra * advanceScale;
    QList<quint32> held;
    for (const quint32 g : numbers)
      if (g != kNoGlyph) held.append(g);
    const QList<QPointF> own = face.Raw.advancesForGlyphIndexes(held);
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
      if (numbers[i] == kNoGlyph) continue;
      advances[std::size_t(i)] = float(own.value(k++).x() + extra);
      width += advances[std::size_t(i)];
    }
  } else {
    const double extra = S.CharExtra * advanceScale;
    QList<quint32> glyphs(n);
    int count = int(n);
    if (!face.Raw.isValid() || !face.Raw.glyphIndexesForChars(Run.Text.constData(), int(n), glyphs.data(), &count) || count != n)
      glyphs.fill(0);
    const QList<QPointF> held = face.Raw.isValid() ? face.Raw.advancesForGlyphIndexes(glyphs) : QList<QPointF>();
    for (qsizetype i = 0; i < n; ++i) {
      if (Run.Text[i].isLowSurrogate()) continue;
      const qsizetype len = Run.Text[i].isHighSurrogate() && i + 1 < n ? 2 : 1;
      // A character the face lacks is measured in the face that draws it.
      const double a = glyphs[i] && len == 1 && i < held.size() ? held[i].x() : metrics.horizontalAdvance(Run.Text.mid(i, len));
      advances[std::size_t(i)] = float(a + extra);
      width += advances[std::size_t(i)];
    }
  }
  // SetTextJustification: the extra goes to the breaks (the blanks) of a text that does not
  // place its characters itself, an equal share each and a unit more to the first ones until
  // the remainder is spent.
  if (Run.Dx.empty() && !glyphNumbers && S.BreakCount > 0 && S.BreakExtra != 0) {
    const int share = S.BreakExtra / S.BreakCount, rest = S.BreakExtra % S.BreakCount;
    int k = 0;
    for (qsizetype i = 0; i < n; ++i) {
      if (Run.Text[i] != u' ') continue;
      const double extra = (share + (k < std::abs(rest) ? (rest < 0 ? -1 : 1) : 0)) * advanceScale;
      ++k;
      advances[std::size_t(i)] = float(advances[std::size_t(i)] + extra);
      width += extra;
    }
  }
  width = ClampCoord(width);
  const unsigned align = S.TextAlign;
  const double x0 = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
  const double baseline = (align & TA_BASELINE) == TA_BASELINE ? 0 : (align & TA_BOTTOM) ? -metrics.descent() : metrics.ascent();
  const QRectF cell(x0, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
  if (updateCp) {
    // The current position moves along the baseline by the text's width (back for text
    // aligned by its right).
    const double logical = advanceScale > 0 ? width / advanceScale : 0;
    const double a = angle * std::numbers::pi / 180, along = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -logical : logical;
    S.Position = reference + QPointF(along * std::cos(a), -along * std::sin(a));
  }
  // Glyph numbers are no text to find.
  if (FTexts && !glyphNumbers) FTexts->push_back(TKeptText{Run.Text, font.families().value(0, font.family()), frame.mapRect(cell)});
  if (!FPainter || !Reaches(frame.mapRect(cell)) || !AffordGlyphs(n, drawnEm)) return;
  SyncClip();

  FPainter->save();
  if ((Run.Options & U_ETO_CLIPPED) && !box.isEmpty()) FPainter->setClipPath(box, Qt::IntersectClip);
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->setTransform(frame);
  // An opaque background mode fills the text's cell.
  if (S.Opaque) FPainter->fillRect(cell, QColor::fromRgb(S.BkColour | 0xFF000000u));
  FPainter->setFont(font);
  FPainter->setPen(QColor::fromRgb(S.TextColour | 0xFF000000u));
  if (glyphNumbers) {
    QList<quint32> ids;
    QList<QPointF> positions;
    double x = 0;
    for (qsizetype i = 0; i < n; x += advances[std::size_t(i)], ++i) {
      if (numbers[i] == kNoGlyph) continue;
      ids.append(numbers[i]);
      positions.append(QPointF(x, 0));
    }
    DrawGlyphs(*FPainter, face.Raw, QPointF(x0, baseline), ids, positions, width, &font);
  } else {
    DrawPlacedGlyphs(*FPainter, face.Raw, QPointF(x0, baseline), Run.Text, advances.data(), &font);
  }
  FPainter->restore();
  FPainterPenOf.reset();
  FPainterBrushOf.reset();
  FPainterRop2 = -1;
}
