// Fonts and text on device contexts: face substitution, metrics, TextOut/ExtTextOut placed by
// the top-left of the text cell, and DrawText's layout (alignment, word breaks between words,
// prefixes, tabs, ellipses, margins, calculation).
#include "gui/GdiText.h"

#include "gui/QtBridge_p.h"
#include "gui/Background.h"
#include "core/Bidi.h"
#include "core/Coord.h"
#include "core/StrUtils.h"
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// ================================================================ fonts

namespace {

constexpr const char* kChineseFace = "WenQuanYi Micro Hei";
constexpr const char* kChineseMonoFace = "WenQuanYi Micro Hei Mono";

struct TFaceSubstitute {
  const char* From;
  const char* To;
};
// The user interface's faces become the Chinese-capable face; the Latin faces reports name
// become their metric-compatible equivalents, so report layouts keep their line breaks.
constexpr TFaceSubstitute kFaceSubstitutes[] = {
    {"Default", kChineseFace},        {"MS Sans Serif", kChineseFace}, {"System", kChineseFace},
    {"Tahoma", kChineseFace},         {"Verdana", kChineseFace},       {"Wingdings", kChineseFace},
    {"Symbol", kChineseFace},         {"宋体", kChineseFace},          {"SimSun", kChineseFace},
    {"新宋体", kChineseFace},         {"NSimSun", kChineseFace},       {"黑体", kChineseFace},
    {"SimHei", kChineseFace},         {"楷体_GB2312", kChineseFace},   {"楷体", kChineseFace},
    {"KaiTi", kChineseFace},          {"仿宋_GB2312", kChineseFace},   {"仿宋", kChineseFace},
    {"FangSong", kChineseFace},       {"隶书", kChineseFace},          {"幼圆", kChineseFace},
    {"Arial", "Liberation Sans"},     {"Arial Narrow", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"}, {"Courier", "Liberation Mono"}, {"Lucida Console", "Liberation Mono"},
    {"Fixedsys", kChineseMonoFace},   {"Terminal", kChineseMonoFace},
};

}  // namespace

QStringList SubstituteFontFamilies(const String& FaceName, bool FixedPitch) {
  QString mapped;
  for (const auto& s : kFaceSubstitutes)
    if (AnsiSameText(FaceName, s.From)) {
      mapped = ToQString(s.To);
      break;
    }
  if (mapped.isEmpty()) mapped = FaceName.empty() ? ToQString(FixedPitch ? kChineseMonoFace : kChineseFace)
                                                  : ToQString(FaceName);
  bool mono = FixedPitch || mapped == "Liberation Mono" || mapped == kChineseMonoFace;
  // Characters the face lacks (Chinese in a Latin face) come from the Chinese face.
  QString fallback = ToQString(mono ? kChineseMonoFace : kChineseFace);
  QStringList families{mapped};
  if (mapped != fallback) families << fallback;
  return families;
}

QFont MakeQFont(const LOGFONT& Lf, int EmPixels, bool Unhinted) {
  QFont f;
  f.setFamilies(SubstituteFontFamilies(Lf.lfFaceName, (Lf.lfPitchAndFamily & 3) == FIXED_PITCH));
  f.setPixelSize(std::max(1, EmPixels));
  f.setWeight(QFont::Weight(std::clamp(Lf.lfWeight == 0 ? int(FW_NORMAL) : Lf.lfWeight, 1, 1000)));
  f.setItalic(Lf.lfItalic != 0);
  f.setUnderline(Lf.lfUnderline != 0);
  f.setStrikeOut(Lf.lfStrikeOut != 0);
  // No kerning and, on the screen, whole-pixel advances: extents of parts add up to the
  // extent of the whole.
  f.setKerning(false);
  f.setHintingPreference(Unhinted ? QFont::PreferNoHinting : QFont::PreferFullHinting);
  if (Lf.lfWidth > 0) {
    int natural = QFontMetrics(f).averageCharWidth();
    // A width of any size (a metafile's, mapped) stretches the face as far as it goes.
    if (natural > 0) f.setStretch(int(std::clamp<long long>(Lf.lfWidth * 100LL / natural, 1, 4000)));
  }
  return f;
}

TFontFace::TFontFace(const QFont& f) : Font(f), Metrics(f) {
  static std::atomic<std::uint64_t> serial{0};
  Id = ++serial;
  Tm.tmAscent = Metrics.ascent();
  Tm.tmDescent = Metrics.descent();
  Tm.tmHeight = Tm.tmAscent + Tm.tmDescent;
  Tm.tmInternalLeading = std::max(0, Tm.tmHeight - f.pixelSize());
  Tm.tmExternalLeading = std::max(0, Metrics.leading());
  Tm.tmAveCharWidth = Metrics.averageCharWidth();
  Tm.tmMaxCharWidth = Metrics.maxWidth();
  Tm.tmWeight = f.weight();
  Tm.tmOverhang = 0;
  Tm.tmItalic = f.italic();
  Tm.tmUnderlined = f.underline();
  Tm.tmStruckOut = f.strikeOut();
  // The platform's pitch bit is set for variable-pitch fonts; all faces here are outline fonts.
  Tm.tmPitchAndFamily = Byte((QFontInfo(f).fixedPitch() ? 0 : 1) | 2 | 4);
}

TFontFace::~TFontFace() = default;

const QRawFont& TFontFace::Raw() const {
  if (!FRaw) FRaw = std::make_unique<QRawFont>(QRawFont::fromFont(Font));
  return *FRaw;
}

const QFontMetricsF& TFontFace::MetricsF() const {
  if (!FMetricsF) {
    FMetricsF = std::make_unique<QFontMetricsF>(Font);
    FAscentF = FMetricsF->ascent();
    FDescentF = FMetricsF->descent();
  }
  return *FMetricsF;
}

int TFontFace::GlyphCount() const {
  if (FGlyphCount < 0) FGlyphCount = ::GlyphCount(Raw());
  return FGlyphCount;
}

namespace {

std::mutex gJoinedFormsLock;
std::set<const QPaintDevice*> gJoinedForms;  // PDF writers that were given joined forms

void MarkJoinedForms(QPainter& P, const QString& Text) {
  if (!P.paintEngine() || P.paintEngine()->type() != QPaintEngine::Pdf) return;
  if (std::none_of(Text.begin(), Text.end(), [](QChar c) { return IsJoinedForm(c.unicode()); })) return;
  std::lock_guard<std::mutex> hold(gJoinedFormsLock);
  gJoinedForms.insert(P.device());
}

// The raster engine draws a glyph from its cache, rasterised there by FreeType, whenever the
// font's pixel size under the painter's transform is within the cache's bound, whatever the
// font's stretch or a slanting transform make of the glyph's real size; FreeType's rasteriser
// fails on a glyph thousands of pixels wide and slightly turned, and the engine then copies
// from nothing. Glyphs that would be larger than that bound are filled as outlines, as the
// engine draws large text itself. Other surfaces (PDF files, printers, recordings) keep text
// as text, but for glyphs larger than kMaxTextGlyphInches on the page: a PDF reader's renderer
// leaves out glyphs of a couple of thousand points (none of 1,966 points is drawn, while the
// text is there to find), so such glyphs go as their outlines, which every reader fills.
constexpr double kMaxCachedGlyph = 64;
constexpr double kMaxTextGlyphInches = 10;

}  // namespace

bool GlyphsFilledAsOutlines(double Extent, bool Raster, int Dpi) {
  if (Raster) return !(Extent <= kMaxCachedGlyph);
  // Paper, PDF and recordings (replayed onto them) measure the glyph in inches of the device.
  return Dpi > 0 && !(Extent / Dpi <= kMaxTextGlyphInches);
}

namespace {

bool GlyphsAsOutlines(const QPainter& P, const QRawFont& Raw) {
  const QPaintEngine* engine = P.paintEngine();
  if (!engine) return false;
  // The longest a unit vector becomes under the transform (its larger singular value).
  const QTransform t = P.combinedTransform();
  const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
  const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
  const double longest = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
  const double extent = Raw.pixelSize() * std::max(1.0, P.font().stretch() / 100.0) * longest;
  return GlyphsFilledAsOutlines(extent, engine->type() == QPaintEngine::Raster, P.device() ? P.device()->logicalDpiY() : 0);
}

// Fills outlines of text as the painter draws text: in its pen's colour (none without a pen),
// smoothed as its text is.
void FillTextOutlines(QPainter& P, const QPainterPath& Outlines) {
  if (P.pen().style() == Qt::NoPen) return;
  const bool smooth = P.testRenderHint(QPainter::Antialiasing);
  P.setRenderHint(QPainter::Antialiasing, P.testRenderHint(QPainter::TextAntialiasing));
  P.fillPath(Outlines, P.pen().brush());
  P.setRenderHint(QPainter::Antialiasing, smooth);
}

// Decorations as the painter draws them under a glyph run: an underline at the face's
// position, an overline at its ascent, a strike-out at a third of it, each the face's line
// thickness high and Width long from Start.
void AddDecorations(QPainterPath& Path, const QRawFont& Raw, QPointF Start, qreal Width, const QFont& Decorations) {
  const qreal thickness = std::max<qreal>(1, Raw.lineThickness());
  if (Decorations.underline()) Path.addRect(QRectF(Start.x(), Start.y() + Raw.underlinePosition(), Width, thickness));
  if (Decorations.overline()) Path.addRect(QRectF(Start.x(), Start.y() - Raw.ascent(), Width, thickness));
  if (Decorations.strikeOut()) Path.addRect(QRectF(Start.x(), Start.y() - Raw.ascent() / 3, Width, thickness));
}

// The glyphs' outlines filled, with the decorations' bars. A glyph so large that it is filled
// as its outline may take milliseconds, and a text of thousands of them minutes, most often
// far outside what the painter shows: on pixels only the glyphs whose box reaches the
// painter's pixels (its clip) are made and filled, a batch of them at a time (as many as
// keep a batch's elements few: kGlyphOutlineBatchElements), the drawing asked between batches
// whether it goes on.

void FillGlyphOutlines(QPainter& P, const QRawFont& Raw, QPointF Start, const QList<quint32>& Glyphs,
                       const QList<QPointF>& Positions, qreal Width, const QFont* Decorations) {
  const QPaintEngine* engine = P.paintEngine();
  const bool pixels = engine && engine->type() == QPaintEngine::Raster && P.device();
  // The painter's pixels in the glyphs' coordinates, a pixel around (smoothing): what a glyph
  // must reach to change any.
  QRectF reach;
  if (pixels) {
    QRectF shown(0, 0, P.device()->width(), P.device()->height());
    if (P.hasClipping()) shown &= P.combinedTransform().mapRect(P.clipBoundingRect());
    bool invertible = false;
    const QTransform back = P.combinedTransform().inverted(&invertible);
    reach = invertible ? back.mapRect(shown.adjusted(-2, -2, 2, 2)) : QRectF();
    if (!invertible) return;
  }
  QPainterPath batch;
  batch.setFillRule(Qt::WindingFill);
  auto fill = [&] {
    if (batch.isEmpty()) return true;
    FillTextOutlines(P, batch);
    batch = QPainterPath();
    batch.setFillRule(Qt::WindingFill);
    return DrawingGoesOn();
  };
  for (qsizetype i = 0; i < Glyphs.size(); ++i) {
    const QPointF at = Start + Positions[i];
    if (pixels && !Raw.boundingRect(Glyphs[i]).translated(at).intersects(reach)) continue;
    batch.addPath(Raw.pathForGlyph(Glyphs[i]).translated(at));
    if (batch.elementCount() >= kGlyphOutlineBatchElements && !fill()) return;
  }
  if (Decorations) AddDecorations(batch, Raw, Start, Width, *Decorations);
  fill();
}

// A recording holds text by its characters and a glyph run only as its outlines, so onto one a
// run goes as text (in the painter's font, with its decorations): at once where its advances
// are the face's own, else character by character at their places.
void RecordRun(QPainter& P, const QRawFont& Raw, QPointF Start, const QString& Text, const QList<quint32>& Glyphs,
               const QList<QPointF>& Positions, const float* Advances) {
  const QList<QPointF> own = Raw.advancesForGlyphIndexes(Glyphs);
  bool natural = own.size() == Glyphs.size();
  for (qsizetype k = 0; natural && k < own.size(); ++k) natural = std::abs(own[k].x() - Advances[k]) < 0.01;
  if (natural) {
    P.drawText(Start, Text);
    return;
  }
  for (qsizetype k = 0; k < Text.size(); ++k) P.drawText(Start + Positions[k], Text.mid(k, 1));
}

}  // namespace

bool TakeJoinedFormsMark(const QPaintDevice* Device) {
  std::lock_guard<std::mutex> hold(gJoinedFormsLock);
  return gJoinedForms.erase(Device) > 0;
}

void DrawGlyphs(QPainter& P, const QRawFont& Raw, QPointF Start, const QList<quint32>& Glyphs,
                const QList<QPointF>& Positions, qreal Width, const QFont* Decorations) {
  if (Glyphs.isEmpty() || !Raw.isValid()) return;
  if (GlyphsAsOutlines(P, Raw)) {
    FillGlyphOutlines(P, Raw, Start, Glyphs, Positions, Width, Decorations);
    return;
  }
  QGlyphRun run;
  run.setRawFont(Raw);
  run.setGlyphIndexes(Glyphs);
  run.setPositions(Positions);
  if (Decorations) {
    run.setUnderline(Decorations->underline());
    run.setOverline(Decorations->overline());
    run.setStrikeOut(Decorations->strikeOut());
  }
  P.drawGlyphRun(Start, run);
}

void DrawPlacedGlyphs(QPainter& P, const QRawFont& Raw, QPointF Origin, const QString& Text, const float* Advances,
                      const QFont* Decorations) {
  MarkJoinedForms(P, Text);
  const qsizetype n = Text.size();
  // On the stack for the short texts most are: every text of a printed page passes here.
  QVarLengthArray<quint32, 128> glyphs(n);
  int count = int(n);
  const bool mapped = n > 0 && Raw.isValid() && Raw.glyphIndexesForChars(Text.constData(), int(n), glyphs.data(), &count) &&
                      count == n;  // one glyph for each UTF-16 unit
  auto held = [&](qsizetype i) { return mapped && glyphs[i] != 0 && !Text[i].isSurrogate(); };
  const bool recording = P.paintEngine() && P.paintEngine()->type() == QPaintEngine::Picture;
  qreal x = Origin.x();
  for (qsizetype i = 0; i < n;) {
    if (held(i)) {
      const qreal start = x;
      qsizetype end = i;
      while (end < n && held(end)) ++end;
      QList<quint32> ids;
      QList<QPointF> positions;
      ids.reserve(end - i);
      positions.reserve(end - i);
      const qsizetype first = i;
      for (; i < end; ++i) {
        ids.append(glyphs[i]);
        positions.append(QPointF(x - start, 0));
        x += Advances[i];
      }
      // A recording keeps text as text, and outlines where a glyph is too large for text.
      if (recording && !GlyphsAsOutlines(P, Raw))
        RecordRun(P, Raw, QPointF(start, Origin.y()), Text.mid(first, end - first), ids, positions, Advances + first);
      else DrawGlyphs(P, Raw, QPointF(start, Origin.y()), ids, positions, x - start, Decorations);
      continue;
    }
    const qsizetype len = Text[i].isHighSurrogate() && i + 1 < n ? 2 : 1;
    // A character the face lacks, in the face that holds it (the painter's font finds it).
    if (GlyphsAsOutlines(P, Raw)) {
      QPainterPath outline;
      outline.addText(QPointF(x, Origin.y()), P.font(), Text.mid(i, len));
      FillTextOutlines(P, outline);
    } else {
      P.drawText(QPointF(x, Origin.y()), Text.mid(i, len));
    }
    for (qsizetype k = i; k < i + len; ++k) x += Advances[k];
    i += len;
  }
}

int GlyphCount(const QRawFont& Raw) {
  // The face's own count, in its table of maximums.
  const QByteArray maxp = Raw.isValid() ? Raw.fontTable("maxp") : QByteArray();
  return maxp.size() >= 6 ? int(quint8(maxp[4])) << 8 | quint8(maxp[5]) : 0;
}

namespace {
// Bumped when the kept text is forgotten: every face then measures its characters anew.
std::uint32_t gAdvancesGeneration = 0;
}  // namespace

int TFontFace::CharAdvance(QChar c) const {
  const char16_t code = c.unicode();
  // The place of a letter joined into the one before it (a lam-alef ligature's alef).
  if (code == char16_t(kJoinedAway)) return 0;
  if (FAdvancesGeneration != gAdvancesGeneration) {
    FLatinAdvances.clear();
    FOtherAdvances.clear();
    FAdvancesGeneration = gAdvancesGeneration;
  }
  if (code < 256) {
    if (FLatinAdvances.empty()) FLatinAdvances.assign(256, kUnmeasured);
    int& kept = FLatinAdvances[code];
    if (kept == kUnmeasured) kept = Metrics.horizontalAdvance(c);
    return kept;
  }
  auto it = FOtherAdvances.find(code);
  if (it != FOtherAdvances.end()) return it->second;
  const int w = Metrics.horizontalAdvance(c);
  FOtherAdvances.emplace(code, w);
  return w;
}

int TGdiFont::EmPixels(double scale) {
  // No surface shows more of a glyph than a face this large draws; larger sizes are held here,
  // so that no font makes glyph pictures or text extents beyond what can be drawn.
  static constexpr double kMaxEm = 16384;
  auto held = [](double em) { return int(std::llround(std::clamp(std::isnan(em) ? 1.0 : em, 0.0, kMaxEm))); };
  const double h = Lf.lfHeight;
  if (h == 0) return held(12 * scale);
  if (h < 0) return std::max(1, held(-h * scale));
  if (!FCellToEm100) {
    QFontMetrics m(MakeQFont(Lf, 100));
    FCellToEm100 = std::max(1, m.ascent() + m.descent());
  }
  // A positive height is the cell height: the character height is in proportion.
  return std::max(1, held(h * scale * 100.0 / FCellToEm100));
}

namespace {

// Faces shared by font objects of the same description: a canvas whose font changes for
// every cell (bold titles, coloured rows) finds the realised face again instead of building it.
struct TFaceKey {
  String Name;
  int Em, Weight, Width;
  int Flags;  // italic, underline, strike-out, pitch, unhinted
  bool operator==(const TFaceKey& o) const {
    return Em == o.Em && Weight == o.Weight && Width == o.Width && Flags == o.Flags && Name == o.Name;
  }
};
struct TFaceKeyHash {
  std::size_t operator()(const TFaceKey& k) const {
    std::size_t h = std::hash<String>()(k.Name);
    for (std::size_t v : {std::size_t(k.Em), std::size_t(k.Weight), std::size_t(k.Width), std::size_t(k.Flags)})
      h = (h ^ v) * 0x100000001B3ull;
    return h;
  }
};

}  // namespace

std::shared_ptr<const TFontFace> SharedFace(const LOGFONT& lf, int em, bool unhinted) {
  // A font's engines belong to the thread that made them: faces are shared on the window's
  // thread only, and a worker's are its own.
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->thread() != QThread::currentThread()) return std::make_shared<TFontFace>(MakeQFont(lf, em, unhinted));
  static std::unordered_map<TFaceKey, std::shared_ptr<const TFontFace>, TFaceKeyHash> cache;
  TFaceKey key{lf.lfFaceName, em, lf.lfWeight, lf.lfWidth,
               (lf.lfItalic ? 1 : 0) | (lf.lfUnderline ? 2 : 0) | (lf.lfStrikeOut ? 4 : 0) |
                   ((lf.lfPitchAndFamily & 3) << 3) | (unhinted ? 32 : 0)};
  auto& slot = cache[key];
  if (!slot) {
    if (cache.size() > 512) {
      // Faces in use stay alive through their fonts; the cache only forgets them.
      cache.clear();
      auto& fresh = cache[key];
      fresh = std::make_shared<TFontFace>(MakeQFont(lf, em, unhinted));
      return fresh;
    }
    slot = std::make_shared<TFontFace>(MakeQFont(lf, em, unhinted));
  }
  return slot;
}

const TFontFace& TGdiFont::Face(int devicePixels, bool unhinted) {
  auto& slot = FFaces[devicePixels * 2 + (unhinted ? 1 : 0)];
  if (!slot) slot = SharedFace(Lf, devicePixels, unhinted);
  return *slot;
}

const TFontFace& CurrentFace(HDC DC) {
  TGdiFont* f = DC->S.Font.get();
  return f->Face(f->EmPixels(DC->Scaled ? std::abs(DC->Sy) : 1.0), DC->Dpi > 96);
}

// ================================================================ measuring

namespace {

// The text of a call: the first Count characters, or all of it for a negative Count.
QString CallText(const String& text, int count) {
  if (count < 0) return ToQString(text);
  return ToQString(Copy(text, 1, count));
}

// Text in a face: the key of what is kept about a text (its width, its shaped line). A face's
// Id is never reused, so text in another font (another size, weight, face) is measured and
// shaped anew rather than taken from what was kept for the old one.
struct TLayoutKey {
  std::uint64_t Face;
  QString Text;
  bool operator==(const TLayoutKey& o) const { return Face == o.Face && Text == o.Text; }
};
// The standard library's byte hash: this toolkit build hashes a string through its slow
// portable path, which cost more than the look-up it serves.
struct TLayoutKeyHash {
  std::size_t operator()(const TLayoutKey& k) const {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(k.Text.utf16()), std::size_t(k.Text.size()));
    return std::hash<std::u16string_view>{}(units) ^ (k.Face * 0x9E3779B97F4A7C15ull);
  }
};

constexpr std::size_t kMaxKeptWidths = 8192;

// The advance of a whole text in a face. Layouts measure the same captions and cell texts on
// every pass, and measuring shapes the text; the width is kept by face and text (bounded: when
// full it forgets everything, as the faces' cache does).
std::unordered_map<TLayoutKey, int, TLayoutKeyHash>& KeptWidths() {
  static std::unordered_map<TLayoutKey, int, TLayoutKeyHash> kept;
  return kept;
}

int TextAdvance(const TFontFace& face, const QString& s) {
  auto& kept = KeptWidths();
  TLayoutKey key{face.Id, s};
  auto it = kept.find(key);
  if (it != kept.end()) return it->second;
  if (kept.size() >= kMaxKeptWidths) kept.clear();
  int w = face.Metrics.horizontalAdvance(s);
  kept.emplace(std::move(key), w);
  return w;
}

std::u16string_view Units(const QString& s) {
  return {reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())};
}

// Device widths for one context: character extra and justification included.
struct TMeasure {
  HDC DC;
  const TFontFace& Face;
  int Extra;
  TMeasure(HDC dc) : DC(dc), Face(CurrentFace(dc)), Extra(dc->ScaleX(dc->S.CharExtra)) {}

  int Justification(const QString& s) const {
    if (DC->S.JustBreaks <= 0) return 0;
    return s.count(QChar(' ')) > 0 ? DC->ScaleX(DC->S.JustExtra) : 0;
  }
  // Widths are summed in 64 bits and held within the drawing range: a long text with a large
  // character extra is as wide as anything can be, not a wrapped-around number.
  int Width(const QString& s) const {
    if (s.isEmpty()) return 0;
    // Unhinted advances are fractional: above the screen's resolution a text is as wide as its
    // characters' whole-pixel extents together, as the cumulative extents report. Arabic is
    // as wide as its letters in the joined forms it is drawn in.
    if (DC->Dpi > 96 || HasJoiningLetters(Units(s)))
      return ClampCoord<Int64>(Int64(Cumulative(s).back()) + Justification(s));
    return ClampCoord<Int64>(Int64(TextAdvance(Face, s)) + Int64(Extra) * CharCount(s) + Justification(s));
  }
  // Widths of the first 0, 1, ... units of s (entries for low surrogates repeat the pair's).
  std::vector<int> Cumulative(const QString& s) const {
    std::vector<int> c;
    Cumulative(s, c);
    return c;
  }
  void Cumulative(const QString& s, std::vector<int>& c) const {
    c.assign(std::size_t(s.size()) + 1, 0);
    // Arabic letters are measured in the joined forms they are drawn in, one for one.
    const std::u16string shaped = HasJoiningLetters(Units(s)) ? ShapeJoiningLetters(Units(s)) : std::u16string();
    Int64 x = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i].isHighSurrogate() && i + 1 < s.size()) {
        x += Int64(Face.Metrics.horizontalAdvance(s.mid(i, 2))) + Extra;
        c[std::size_t(i) + 1] = c[std::size_t(i)];
        ++i;
      } else {
        x += Int64(Face.CharAdvance(shaped.empty() ? s[i] : QChar(shaped[std::size_t(i)]))) + Extra;
      }
      x = ClampCoord(x);
      c[std::size_t(i) + 1] = int(x);
    }
  }
};

int ToLogicalWidth(HDC dc, int w) { return dc->Scaled ? int(std::llround(ClampCoord(w / std::abs(dc->Sx)))) : w; }
int ToLogicalHeight(HDC dc, int h) { return dc->Scaled ? int(std::llround(ClampCoord(h / std::abs(dc->Sy)))) : h; }

}  // namespace

BOOL GetTextExtentPoint32(HDC DC, const String& Text, int Count, TSize* Size) {
  if (!DC || !Size) return 0;
  TMeasure m(DC);
  QString q = CallText(Text, Count);
  *Size = {ToLogicalWidth(DC, m.Width(q)), ToLogicalHeight(DC, m.Face.Tm.tmHeight)};
  return 1;
}

BOOL GetTextExtentPoint(HDC DC, const String& Text, int Count, TSize* Size) {
  return GetTextExtentPoint32(DC, Text, Count, Size);
}

BOOL GetTextExtentExPoint(HDC DC, const String& Text, int Count, int MaxExtent, int* Fit, int* Extents,
                          TSize* Size) {
  if (!DC) return 0;
  TMeasure m(DC);
  QString q = CallText(Text, Count);
  // Kept for its storage: layouts measure every text of every page here.
  static thread_local std::vector<int> cum;
  m.Cumulative(q, cum);
  int chars = 0, fit = 0;
  for (qsizetype i = 0; i < q.size(); ++i) {
    if (q[i].isLowSurrogate()) continue;
    int end = q[i].isHighSurrogate() && i + 1 < q.size() ? int(i) + 2 : int(i) + 1;
    int w = ToLogicalWidth(DC, cum[std::size_t(end)]);
    if (Extents) Extents[chars] = w;
    if (w <= MaxExtent && fit == chars) ++fit;
    ++chars;
  }
  if (Fit) *Fit = fit;
  if (Size) *Size = {ToLogicalWidth(DC, cum.back()), ToLogicalHeight(DC, m.Face.Tm.tmHeight)};
  return 1;
}

BOOL GetTextMetrics(HDC DC, TEXTMETRIC* Metrics) {
  if (!DC || !Metrics) return 0;
  TEXTMETRIC tm = CurrentFace(DC).Tm;
  tm.tmCharSet = DC->S.Font->Lf.lfCharSet;
  if (DC->Scaled) {
    for (int* v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
      *v = ToLogicalHeight(DC, *v);
    for (int* v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth}) *v = ToLogicalWidth(DC, *v);
  }
  *Metrics = tm;
  return 1;
}

namespace {

int TabPitch(HDC DC, int TabCount, const int* TabPositions) {
  if (TabCount >= 1 && TabPositions && TabPositions[0] > 0) return TabPositions[0];
  TEXTMETRIC tm;
  GetTextMetrics(DC, &tm);
  return std::max(1, 8 * tm.tmAveCharWidth);
}

// Calls Segment(text between tabs, its x) for each run, the x measured from the origin; answers
// the width of the whole text.
template <class F>
int WalkTabbed(HDC DC, const String& Text, int Count, int Pitch, int Start, F&& Segment) {
  String text = Count < 0 ? Text : Copy(Text, 1, Count);
  int x = Start;
  std::size_t from = 0;
  for (;;) {
    std::size_t tab = text.find('\t', from);
    String run = text.substr(from, tab == String::npos ? String::npos : tab - from);
    TSize sz{0, 0};
    if (!run.empty()) GetTextExtentPoint32(DC, run, -1, &sz);
    Segment(run, x);
    x += sz.cx;
    if (tab == String::npos) break;
    x = (x / Pitch + 1) * Pitch;
    from = tab + 1;
  }
  return x - Start;
}

DWORD PackSize(int Cx, int Cy) { return (DWORD(std::uint16_t(Cy)) << 16) | std::uint16_t(Cx); }

}  // namespace

DWORD GetTabbedTextExtent(HDC DC, const String& Text, int Count, int TabCount, const int* TabPositions) {
  if (!DC) return 0;
  TEXTMETRIC tm;
  GetTextMetrics(DC, &tm);
  int w = WalkTabbed(DC, Text, Count, TabPitch(DC, TabCount, TabPositions), 0, [](const String&, int) {});
  return PackSize(w, tm.tmHeight);
}

int TabbedTextOut(HDC DC, int X, int Y, const String& Text, int Count, int TabCount, const int* TabPositions,
                   int TabOrigin) {
  if (!DC) return 0;
  TEXTMETRIC tm;
  GetTextMetrics(DC, &tm);
  // Stops count from TabOrigin: walk in origin-relative x and draw shifted back.
  int w = WalkTabbed(DC, Text, Count, TabPitch(DC, TabCount, TabPositions), X - TabOrigin,
                     [&](const String& run, int x) {
                       if (!run.empty()) TextOut(DC, x + TabOrigin, Y, run);
                     });
  return int(PackSize(w, tm.tmHeight));
}

int GetTextFace(HDC DC, int Count, String* Face) {
  if (!DC) return 0;
  const String& name = DC->S.Font->Lf.lfFaceName;
  if (Face) *Face = Count > 0 ? Copy(name, 1, Count - 1) : name;
  return Length(name) + 1;
}

// ================================================================ text output

namespace {

constexpr qsizetype kMaxKeptLayoutLength = 256;
constexpr std::size_t kMaxKeptLayouts = 4096;

// A line of text shaped in one face: its glyph runs, placed from the layout's top-left, and the
// ascent that puts their baseline.
struct TShapedLine {
  QList<QGlyphRun> Runs;
  qreal Ascent = 0;
};

// Shaped lines by face and text (see TLayoutKey). Bounded: when full it forgets everything.
std::unordered_map<TLayoutKey, TShapedLine, TLayoutKeyHash>& KeptLayouts() {
  static std::unordered_map<TLayoutKey, TShapedLine, TLayoutKeyHash> kept;
  return kept;
}

const TShapedLine& ShapedLine(const TFontFace& face, const QString& s) {
  auto& kept = KeptLayouts();
  TLayoutKey key{face.Id, s};
  auto it = kept.find(key);
  if (it != kept.end()) return it->second;
  if (kept.size() >= kMaxKeptLayouts) kept.clear();
  QTextLayout layout(s, face.Font);
  // The glyphs shaped to lay the line out are the glyphs its runs are taken from: without
  // the cache, ending the layout drops them and every item of the line is shaped twice.
  layout.setCacheEnabled(true);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  TShapedLine shaped;
  shaped.Runs = line.glyphRuns();
  shaped.Ascent = line.ascent();
  return kept.emplace(std::move(key), std::move(shaped)).first->second;
}

void UseFont(HDC dc, QPainter* p, const TFontFace& face, int extra) {
  if (extra == 0 && dc->S.JustBreaks == 0) {
    if (dc->PainterFont != face.Id) p->setFont(face.Font);
    dc->PainterFont = face.Id;
    return;
  }
  dc->PainterFont = 0;
  QFont f = face.Font;
  if (extra) f.setLetterSpacing(QFont::AbsoluteSpacing, extra);
  if (dc->S.JustBreaks > 0) f.setWordSpacing(double(dc->ScaleX(dc->S.JustExtra)) / dc->S.JustBreaks);
  p->setFont(f);
}

// Whether a line can be drawn from a shaped layout kept by face and text: pixels drawn by the
// raster engine, plain spacing, running left to right, no decorations (drawn by the painter's own text path) and no control characters.
// The context's part of KeepsLayout.
bool ContextKeepsLayout(HDC dc, QPainter* p, const TMeasure& m) {
  // Metafiles, printers and PDF files record text as text; only pixels may come from glyph runs.
  if (!p->paintEngine() || p->paintEngine()->type() != QPaintEngine::Raster) return false;
  if (m.Extra != 0 || dc->S.JustBreaks > 0 || p->layoutDirection() == Qt::RightToLeft) return false;
  return !m.Face.Font.underline() && !m.Face.Font.strikeOut();
}

// The text's part of KeepsLayout.
bool TextKeepsLayout(const QString& s) {
  if (s.isEmpty() || s.size() > kMaxKeptLayoutLength) return false;
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  // The painter's automatic direction reads it from the text: kept layouts run left to right.
  return !s.isRightToLeft();
}

bool KeepsLayout(HDC dc, QPainter* p, const TMeasure& m, const QString& s) {
  return ContextKeepsLayout(dc, p, m) && TextKeepsLayout(s);
}

// Whether a line can take its glyphs from its kept shaped layout and move them to explicit
// advances: plain left-to-right lines whose characters map one to one onto glyphs (no
// ligatures, no combining marks), drawn in pixels.
bool PlacesWithAdvances(QPainter* p, const TMeasure& m, const QString& s) {
  if (!p->paintEngine() || p->paintEngine()->type() != QPaintEngine::Raster) return false;
  if (p->layoutDirection() == Qt::RightToLeft || s.isRightToLeft()) return false;
  if (m.Face.Font.underline() || m.Face.Font.strikeOut() || s.isEmpty() || s.size() > kMaxKeptLayoutLength)
    return false;
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) return false;
  return true;
}

// The glyph runs of a line with each character's glyph moved to where the advances (device
// pixels, one per character) put it, placed from the line's left edge; empty when the glyphs do
// not map one to one onto the characters.
QList<QGlyphRun> RunsWithAdvances(const TShapedLine& line, const QString& s, const int* advances) {
  struct TGlyph {
    qreal X;
    int Run, Index;
  };
  std::vector<TGlyph> glyphs;
  glyphs.reserve(std::size_t(s.size()));
  for (int r = 0; r < int(line.Runs.size()); ++r) {
    const QList<QPointF> positions = line.Runs[r].positions();
    for (int k = 0; k < int(positions.size()); ++k) glyphs.push_back({positions[k].x(), r, k});
  }
  if (glyphs.size() != std::size_t(s.size())) return {};
  // Without kerning the glyphs of a left-to-right line stand in the order of its characters.
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const TGlyph& a, const TGlyph& b) { return a.X < b.X; });
  std::vector<QList<QPointF>> placed;
  for (const QGlyphRun& run : line.Runs) placed.push_back(run.positions());
  qreal x = 0;
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    placed[std::size_t(glyphs[k].Run)][glyphs[k].Index].setX(x);
    x += advances[k];
  }
  QList<QGlyphRun> runs = line.Runs;
  for (int r = 0; r < int(runs.size()); ++r) runs[r].setPositions(placed[std::size_t(r)]);
  return runs;
}

// A line's advances in device pixels.
std::vector<int> DeviceAdvances(HDC dc, const int* dx, qsizetype count) {
  std::vector<int> out(static_cast<std::size_t>(count));
  for (qsizetype k = 0; k < count; ++k) out[std::size_t(k)] = dc->ScaleX(dx[k]);
  return out;
}

// Draws a line with explicit advances from its kept shaped layout (see PlacesWithAdvances);
// false otherwise.
bool DrawKeptWithAdvances(HDC dc, QPainter* p, const TMeasure& m, QPointF at, const QString& s, const int* dx) {
  if (!PlacesWithAdvances(p, m, s)) return false;
  const TShapedLine& line = ShapedLine(m.Face, s);
  const QList<QGlyphRun> runs = RunsWithAdvances(line, s, DeviceAdvances(dc, dx, s.size()).data());
  if (runs.isEmpty()) return false;
  QPointF origin(at.x(), at.y() + m.Face.Tm.tmAscent - line.Ascent);
  for (const QGlyphRun& run : runs) p->drawGlyphRun(origin, run);
  return true;
}

// Whether anything of an upright text whose cell starts at cell's top-left can change the
// surface: its glyphs stay within a few ems of the cell's rows, and of its columns when the
// width is known (measured, or given by the advances); a text wholly outside is not laid out.
bool CellReachable(HDC dc, const TMeasure& m, const QRect& cell, const int* dx) {
  const int em = m.Face.Tm.tmHeight;
  const QRect reach = dc->Reach(2 * em + 4);
  if (reach.isEmpty()) return false;
  if (cell.top() > reach.bottom() || cell.top() + em < reach.top()) return false;
  if (cell.left() > reach.right()) return !dx;  // advances may run back
  return !(cell.width() > 0 && cell.left() + cell.width() < reach.left());
}

// Text takes nothing from the pen but its colour: a solid pen of that colour stays, so the
// lines and frames drawn between texts keep theirs, and a printer or PDF file is not told of
// a new pen twice for every text.
void SetTextPen(QPainter* p, COLORREF Color) {
  const QColor ink = ToQColor(Color);
  const QPen& pen = p->pen();
  if (pen.style() != Qt::NoPen && pen.brush().style() == Qt::SolidPattern && pen.color() == ink) return;
  p->setPen(ink);
}

// Draws one line of text whose cell's top-left is at `at` (device pixels).
void DrawTextLine(HDC dc, QPainter* p, const TMeasure& m, QPointF at, const QString& s, const int* dx) {
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  SetTextPen(p, dc->S.TextColor);
  double baseline = at.y() + m.Face.Tm.tmAscent;
  if (!dx && KeepsLayout(dc, p, m, s)) {
    // Shaping is most of what drawing a short line costs, and windows draw the same texts
    // again and again; the glyph runs are drawn where the painter would have put them.
    const TShapedLine& line = ShapedLine(m.Face, s);
    for (const QGlyphRun& run : line.Runs) p->drawGlyphRun(QPointF(at.x(), baseline - line.Ascent), run);
    return;
  }
  if (dx && DrawKeptWithAdvances(dc, p, m, at, s, dx)) return;
  UseFont(dc, p, m.Face, m.Extra);
  if (!dx) {
    p->drawText(QPointF(at.x(), baseline), s);
    return;
  }
  if (dc->KeepsRuns && p->layoutDirection() != Qt::RightToLeft && !s.isRightToLeft()) {
    // One run that keeps its advances: the recording places the characters by them.
    dc->RunAdvances.assign(std::size_t(s.size()), 0);
    ++dc->RunSerial;
    int k = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      dc->RunAdvances[std::size_t(i)] = dc->ScaleX(dx[k++]);
      if (s[i].isHighSurrogate() && i + 1 < s.size()) ++i;
    }
    p->drawText(QPointF(at.x(), baseline), s);
    dc->RunAdvances.clear();
    return;
  }
  if (dc->Vector && p->layoutDirection() != Qt::RightToLeft && !s.isRightToLeft()) {
    // Straight onto a printer's or PDF file's page: one glyph run placed by the advances, as
    // the replay of a recorded page draws it.
    static thread_local std::vector<float> advances;
    advances.assign(std::size_t(s.size()), 0.0f);
    int k = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      advances[std::size_t(i)] = float(dc->ScaleX(dx[k++]));
      if (s[i].isHighSurrogate() && i + 1 < s.size()) ++i;
    }
    DrawPlacedGlyphs(*p, m.Face.Raw(), QPointF(at.x(), baseline), s, advances.data(), &m.Face.Font);
    return;
  }
  // Character by character: only those that can change the surface are drawn.
  const QRect reach = dc->Reach(2 * m.Face.Tm.tmHeight + 4);
  double x = at.x();
  int k = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    int len = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    if (x >= reach.left() && x <= reach.right()) p->drawText(QPointF(x, baseline), s.mid(i, len));
    x += dc->ScaleX(dx[k++]);
    i += len - 1;
  }
}

// ---------------------------------------------------------------- text in both directions

// A line in visual order: its characters from left to right as they are drawn (right-to-left
// runs reversed, their paired punctuation mirrored, Arabic letters joined), each with its
// advance in device pixels. A letter joined into another draws nothing: its advance goes to
// the character drawn before it, or before the line (Lead).
struct TVisualLine {
  QString Text;
  std::vector<float> Advances;  // one per UTF-16 unit, the second of a pair 0
  float Lead = 0;
};

// Advances in logical order, one per character: the caller's, else as measured (character
// extra and justification included).
std::vector<float> LogicalAdvances(HDC dc, const TMeasure& m, const QString& s, const std::vector<qsizetype>& at,
                                   const int* dx) {
  const std::size_t n = at.size();
  std::vector<float> out(n);
  if (dx) {
    for (std::size_t k = 0; k < n; ++k) out[k] = float(dc->ScaleX(dx[k]));
    return out;
  }
  const std::vector<int> c = m.Cumulative(s);
  for (std::size_t k = 0; k < n; ++k) out[k] = float(c[std::size_t(k + 1 < n ? at[k + 1] : s.size())] - c[std::size_t(at[k])]);
  const int blanks = int(s.count(QChar(' ')));
  if (dc->S.JustBreaks > 0 && blanks > 0) {
    const int total = dc->ScaleX(dc->S.JustExtra);
    int seen = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (s[at[k]] == QChar(' ')) out[k] += float(total / blanks + (seen++ < total % blanks ? 1 : 0));
  }
  return out;
}

TVisualLine VisualLine(HDC dc, const TMeasure& m, const QString& s, const int* dx, bool rtl) {
  std::u32string chars;
  std::vector<qsizetype> at;  // each character's first unit
  for (qsizetype i = 0; i < s.size(); ++i) {
    at.push_back(i);
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      chars.push_back(QChar::surrogateToUcs4(s[i], s[i + 1]));
      ++i;
    } else {
      chars.push_back(s[i].unicode());
    }
  }
  const std::vector<float> advances = LogicalAdvances(dc, m, s, at, dx);
  const std::vector<std::uint8_t> levels = BidiLevels(chars, rtl);
  const std::vector<std::uint8_t> line = BidiLineLevels(chars, levels, rtl);
  const std::u32string shaped = ShapeJoiningLetters(chars);
  TVisualLine out;
  out.Text.reserve(s.size());
  out.Advances.reserve(std::size_t(s.size()));
  for (int k : BidiVisualOrder(chars, levels, rtl)) {
    const std::size_t i = std::size_t(k);
    const float a = advances[i];
    if (shaped[i] == kJoinedAway) {
      if (out.Advances.empty()) out.Lead += a;
      else out.Advances.back() += a;
      continue;
    }
    const char32_t c = (line[i] & 1) && BidiMirror(chars[i]) != chars[i] ? BidiMirror(chars[i]) : shaped[i];
    const qsizetype before = out.Text.size();
    out.Text += QString::fromUcs4(&c, 1);
    out.Advances.push_back(a);
    if (out.Text.size() - before == 2) out.Advances.push_back(0);
  }
  return out;
}

// Draws a line in visual order whose cell's top-left is at `at` (device pixels).
void DrawVisualLine(HDC dc, QPainter* p, const TMeasure& m, QPointF at, const TVisualLine& line) {
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  SetTextPen(p, dc->S.TextColor);
  UseFont(dc, p, m.Face, 0);
  const QPointF origin(at.x() + line.Lead, at.y() + m.Face.Tm.tmAscent);
  if (!dc->KeepsRuns) {
    DrawPlacedGlyphs(*p, m.Face.Raw(), origin, line.Text, line.Advances.data(), &m.Face.Font);
    return;
  }
  // A recording takes text with the advances it comes with, in the painter's order: one
  // character at a time, no painter reorders or joins it again.
  double x = origin.x();
  for (qsizetype i = 0; i < line.Text.size();) {
    const qsizetype len = line.Text[i].isHighSurrogate() && i + 1 < line.Text.size() ? 2 : 1;
    dc->RunAdvances.assign(line.Advances.begin() + i, line.Advances.begin() + i + len);
    ++dc->RunSerial;
    p->drawText(QPointF(x, origin.y()), line.Text.mid(i, len));
    for (qsizetype k = i; k < i + len; ++k) x += line.Advances[std::size_t(k)];
    i += len;
  }
  dc->RunAdvances.clear();
}

// ---------------------------------------------------------------- kept text cells

// An opaque text cell (ExtTextOut with ETO_OPAQUE | ETO_CLIPPED) covers its rectangle with the
// background and the text clipped to it: its pixels depend on nothing but the face, the text,
// the two colours, the rectangle's size, where the text stands in it and the painter's hints.
// Grids and lists draw the same cells again on every move of the current row (the rows the
// selection leaves and enters, the footers), and blending glyphs is most of what a cell costs,
// so a cell drawn a second time is kept as a picture and copied from then on. Everything that
// makes its pixels is in the key: a change of font, text, colour, size or place draws anew.
struct TCellKey {
  std::uint64_t Face;
  String Text;  // as the caller gave it: a kept cell is found without converting the text
  QRgb Ink, Paper;
  QSize Size;
  QPoint Offset;  // of the text cell's top-left in the rectangle
  int Hints;
  bool operator==(const TCellKey& o) const {
    return Face == o.Face && Ink == o.Ink && Paper == o.Paper && Size == o.Size && Offset == o.Offset &&
           Hints == o.Hints && Text == o.Text;
  }
};
struct TCellKeyHash {
  std::size_t operator()(const TCellKey& k) const {
    std::size_t h = std::hash<String>()(k.Text) ^ std::size_t(k.Face);
    for (std::size_t v : {std::size_t(k.Ink), std::size_t(k.Paper), std::size_t(k.Size.width()),
                          std::size_t(k.Size.height()), std::size_t(k.Offset.x()), std::size_t(k.Offset.y()),
                          std::size_t(k.Hints)})
      h = (h ^ v) * 0x100000001B3ull;
    return h;
  }
};

constexpr int kMaxKeptCellPixels = 64 * 1024;           // larger cells are drawn each time
constexpr qint64 kMaxKeptCellsPixels = 4 * 1024 * 1024;  // 16 MB of pictures at most
constexpr std::size_t kMaxSeenCells = 16384;

// A transparent text (no background of its own) drawn again is kept as a picture of its glyphs
// in their colour, with coverage as alpha, and blended from then on: one copy of a small image
// instead of a glyph cache lookup and a blend for each character. Blending the picture gives the
// pixels the glyphs give, whatever lies beneath. The key holds what makes those pixels: face,
// text, colour and the painter's hints.
struct TTextKey {
  std::uint64_t Face;
  String Text;
  QRgb Ink;
  int Hints;
  std::vector<int> Advances;  // device pixels, one per character; empty: the face's own
  bool operator==(const TTextKey& o) const {
    return Face == o.Face && Ink == o.Ink && Hints == o.Hints && Text == o.Text && Advances == o.Advances;
  }
};
struct TTextKeyHash {
  std::size_t operator()(const TTextKey& k) const {
    std::size_t h = std::hash<String>()(k.Text) ^ (std::size_t(k.Face) * 0x9E3779B97F4A7C15ull);
    for (std::size_t v : {std::size_t(k.Ink), std::size_t(k.Hints)}) h = (h ^ v) * 0x100000001B3ull;
    for (int a : k.Advances) h = (h ^ std::size_t(a)) * 0x100000001B3ull;
    return h;
  }
};
// The glyphs of a kept text: the picture's top-left relative to the text cell's top-left. A
// text of blanks has no picture.
struct TTextPicture {
  QImage Image;
  QPoint Offset;
  // Pixels two or more glyphs touch (transparent in the picture): each glyph's own pixel value,
  // in drawing order, blended one after the other as drawing the glyphs does.
  struct TShared {
    QPoint At;  // in the picture
    std::vector<QRgb> Layers;
  };
  std::vector<TShared> Shared;
};

// One premultiplied pixel blended over another the way the raster engine blends a glyph: the
// source plus the destination scaled by what the source leaves through, each channel rounded.
QRgb BlendOver(QRgb dst, QRgb src) {
  if (src >= 0xFF000000u) return src;
  if (src == 0) return dst;
  unsigned a = 255 - qAlpha(src);
  auto mul = [a](unsigned c) {
    unsigned t = c * a;
    return (t + (t >> 8) + 0x80) >> 8;
  };
  QRgb out = 0;
  for (int shift : {0, 8, 16, 24}) out |= std::min(255u, ((src >> shift) & 0xFF) + mul((dst >> shift) & 0xFF)) << shift;
  return out;
}

struct TKeptCells {
  std::unordered_map<TCellKey, QImage, TCellKeyHash> Images;
  std::unordered_map<TTextKey, TTextPicture, TTextKeyHash> Texts;
  // Cells drawn once: a picture is made at the second drawing, so cells seen only once (a long
  // scroll through new rows) cost no more than before.
  std::unordered_set<std::size_t> Seen;
  qint64 Pixels = 0;
  bool Enabled = true;
};

TKeptCells& KeptCells() {
  static TKeptCells kept;
  return kept;
}

void ForgetKept(TKeptCells& kept) {
  kept.Images.clear();
  kept.Texts.clear();
  kept.Pixels = 0;
}

// Whether pixels drawn on this context may come from kept pictures: our own painter on a
// 32-bit opaque image, untransformed, fully opaque, text hinted to whole pixels.
bool DrawsFromPictures(HDC dc, QPainter* p) {
  if (!KeptCells().Enabled || dc->Vector || !dc->Image ||
      dc->Image->format() != QImage::Format_RGB32)
    return false;
  return p == dc->OwnPainter.get() && p->transform().type() == QTransform::TxNone && p->opacity() == 1.0;
}

// The extent of a text placed by its advances, held within the drawing range.
int KeptExtent(const std::vector<int>& advances) {
  Int64 extent = 0;
  for (int a : advances) extent = ClampCoord(extent + a);
  return int(extent);
}

// Whether n pixels hold nothing: eight bytes at a time.
bool RowClear(const QRgb* p, int n) {
  std::uint64_t any = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t a, b;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 2, 8);
    any |= a | b;
  }
  for (; i < n; ++i) any |= p[i];
  return any == 0;
}

// The picture of a text's glyphs in one colour (premultiplied, coverage as alpha), cut to the
// pixels the glyphs touch.
TTextPicture MakeTextPicture(const TFontFace& face, const QString& s, QColor ink, QPainter::RenderHints hints,
                             const std::vector<int>& advances) {
  const TShapedLine& line = ShapedLine(face, s);
  QList<QGlyphRun> runs = line.Runs;
  int extent = TextAdvance(face, s);
  if (!advances.empty()) {
    runs = RunsWithAdvances(line, s, advances.data());
    extent = KeptExtent(advances);
  }
  // Room for glyphs reaching past their advances (italics, accents) on every side.
  int pad = std::max(4, face.Font.pixelSize());
  int width = ClampCoord(extent + 2 * pad), height = face.Tm.tmHeight + 2 * pad;
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  // Each glyph is drawn on its own and laid into the picture. Where two glyphs touch the same
  // pixel, blending one over the other first and the pair over the background then rounds
  // otherwise than blending each over the background: such pixels keep each glyph's value.
  // Each glyph is drawn alone on a transparent image, its pixels taken into the picture and
  // cleared behind it, so the image is transparent again for the next glyph.
  QImage glyph(width, height, QImage::Format_ARGB32_Premultiplied);
  glyph.fill(Qt::transparent);
  uchar* const glyphBits = glyph.bits();
  uchar* const canvasBits = canvas.bits();
  const qsizetype glyphLine = glyph.bytesPerLine(), canvasLine = canvas.bytesPerLine();
  std::unordered_map<int, std::vector<QRgb>> shared;  // by y * width + x
  QPointF origin(pad, pad + face.Tm.tmAscent - line.Ascent);
  // One painter draws every glyph, each under the clip of its own columns.
  QPainter ip(&glyph);
  ip.setRenderHints(hints);
  ip.setPen(ink);
  for (const QGlyphRun& run : runs) {
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype k = 0; k < indexes.size(); ++k) {
      // A glyph stays within the padding around its em square, as the picture's size assumes:
      // only those columns are drawn on and compared, so a long text costs no more per glyph.
      int x0 = std::clamp(int(std::floor(positions[k].x())), 0, width);
      int x1 = std::clamp(x0 + 3 * pad, 0, width);
      QRect columns(x0, 0, x1 - x0, height);
      QGlyphRun one = run;
      one.setGlyphIndexes({indexes[k]});
      one.setPositions({positions[k]});
      ip.setClipRect(columns);
      ip.drawGlyphRun(origin, one);
      for (int y = 0; y < height; ++y) {
        auto* from = reinterpret_cast<QRgb*>(glyphBits + y * glyphLine);
        if (RowClear(from + x0, x1 - x0)) continue;  // most rows hold no ink of the glyph
        auto* to = reinterpret_cast<QRgb*>(canvasBits + y * canvasLine);
        for (int x = x0; x < x1; ++x) {
          const QRgb px = from[x];
          if (!px) continue;
          from[x] = 0;
          if (to[x] || (!shared.empty() && shared.count(y * width + x))) {
            auto& layers = shared[y * width + x];
            if (layers.empty()) layers.push_back(to[x]);
            layers.push_back(px);
            to[x] = 0;
            continue;
          }
          to[x] = px;
        }
      }
    }
  }
  ip.end();
  // The pixels the glyphs touch: those of the picture, and the shared ones (transparent in it).
  int left = width, right = -1, top = height, bottom = -1;
  auto touch = [&](int x0, int x1, int y) {
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  };
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    int x0 = 0;
    while (x0 < width && !row[x0]) ++x0;
    if (x0 == width) continue;
    int x1 = width - 1;
    while (!row[x1]) --x1;
    touch(x0, x1, y);
  }
  for (const auto& kept : shared) touch(kept.first % width, kept.first % width, kept.first / width);
  TTextPicture picture;
  if (right < 0) return picture;
  QRect used(left, top, right - left + 1, bottom - top + 1);
  picture.Image = canvas.copy(used);
  picture.Offset = used.topLeft() - QPoint(pad, pad);
  for (auto& [at, layers] : shared)
    picture.Shared.push_back({QPoint(at % width, at / width) - used.topLeft(), std::move(layers)});
  return picture;
}

// Draws a text whose cell's top-left is at `at` from its kept picture (making the picture at
// the text's second drawing), cut to `box` when given, over its cell filled with the background
// colour when `cell` is given; false when the text is to be drawn directly (nothing drawn).
bool DrawKeptText(HDC dc, QPainter* p, const TMeasure& m, QPoint at, const String& text, const int* dx,
                  const QRect* box, const QRect* cell) {
  TKeptCells& kept = KeptCells();
  // Unhinted glyphs stand at fractions of a pixel, which a picture would move.
  // Shared pixels are written into the image itself: it must be the context's alone.
  if (dc->Dpi > 96 || !DrawsFromPictures(dc, p) || !ContextKeepsLayout(dc, p, m) || !dc->Image->isDetached())
    return false;
  QColor ink = ToQColor(dc->S.TextColor);
  if (ink.alpha() != 255) return false;
  TTextKey key{m.Face.Id, text, ink.rgb(), int(p->renderHints()), {}};
  // The text in the painter's encoding, made only when needed: with advances (one per
  // character) and for a text drawn the first time.
  QString s;
  if (dx) {
    s = ToQString(text);
    // One advance per character: a pair of units would read past them.
    if (CharCount(s) != s.size()) return false;
    key.Advances = DeviceAdvances(dc, dx, s.size());
    for (int a : key.Advances)
      if (a < 0) return false;
  }
  auto it = kept.Texts.find(key);
  if (it == kept.Texts.end()) {
    if (!dx) s = ToQString(text);
    if (!TextKeepsLayout(s) || (dx && !PlacesWithAdvances(p, m, s))) return false;
    if (kept.Seen.size() >= kMaxSeenCells) kept.Seen.clear();
    if (kept.Seen.insert(TTextKeyHash()(key) ^ 0x5bd1e995u).second) return false;
    const Int64 extent = dx ? KeptExtent(key.Advances) : TextAdvance(m.Face, s);
    if (extent * m.Face.Tm.tmHeight > kMaxKeptCellPixels) return false;
    if (dx && RunsWithAdvances(ShapedLine(m.Face, s), s, key.Advances.data()).isEmpty()) return false;
    TTextPicture picture = MakeTextPicture(m.Face, s, ink, p->renderHints(), key.Advances);
    qint64 pixels = qint64(picture.Image.width()) * picture.Image.height();
    if (kept.Pixels + pixels > kMaxKeptCellsPixels) ForgetKept(kept);
    kept.Pixels += pixels;
    it = kept.Texts.emplace(std::move(key), std::move(picture)).first;
  }
  const TTextPicture& picture = it->second;
  // Cut to the box by the fill and the copy themselves rather than by a clip set and reset for
  // each text; a text wholly outside the box or the surface costs nothing.
  QRect bounds = box ? *box & dc->Image->rect() : dc->Image->rect();
  if (cell && !(*cell & bounds).isEmpty()) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(*cell & bounds, ToQColor(dc->S.BkColor));
  }
  if (picture.Image.isNull()) return true;
  QRect target(at + picture.Offset, picture.Image.size());
  QRect shown = target & bounds;
  if (shown.isEmpty()) return true;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(shown.topLeft(), picture.Image, shown.translated(-target.topLeft()));
  // The shared pixels go on one glyph after the other, where the clip lets them.
  if (picture.Shared.empty()) return true;
  const QRegion clip = dc->Clipped() ? dc->EffectiveClip() : QRegion(dc->Image->rect());
  for (const TTextPicture::TShared& px : picture.Shared) {
    QPoint d = target.topLeft() + px.At;
    if (!shown.contains(d) || !clip.contains(d)) continue;
    auto* row = reinterpret_cast<QRgb*>(dc->Image->scanLine(d.y()));
    for (QRgb layer : px.Layers) row[d.x()] = BlendOver(row[d.x()], layer);
  }
  return true;
}

// Draws an opaque text cell from its kept picture (making the picture at the cell's second
// drawing); false when the cell is to be drawn directly. The painter's clip (the context's
// region) applies to the copy as it would to the drawing.
bool DrawKeptCell(HDC dc, QPainter* p, const TMeasure& m, const QRect& box, QPoint at, const String& text) {
  TKeptCells& kept = KeptCells();
  if (!DrawsFromPictures(dc, p)) return false;
  if (box.isEmpty() || box.width() * box.height() > kMaxKeptCellPixels) return false;
  if (!ContextKeepsLayout(dc, p, m)) return false;
  TCellKey key{m.Face.Id,
               text,
               ToQColor(dc->S.TextColor).rgb(),
               ToQColor(dc->S.BkColor).rgb(),
               box.size(),
               at - box.topLeft(),
               int(p->renderHints())};
  auto it = kept.Images.find(key);
  if (it == kept.Images.end()) {
    // Only texts whose layout is kept are kept as pictures (a key is never made for others).
    QString s = ToQString(text);
    if (!TextKeepsLayout(s)) return false;
    if (kept.Seen.size() >= kMaxSeenCells) kept.Seen.clear();
    if (kept.Seen.insert(TCellKeyHash()(key)).second) return false;
    qint64 pixels = qint64(box.width()) * box.height();
    if (kept.Pixels + pixels > kMaxKeptCellsPixels) ForgetKept(kept);
    QImage picture(box.size(), QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(key.Paper));
    {
      QPainter ip(&picture);
      ip.setRenderHints(p->renderHints());
      ip.setPen(QColor::fromRgb(key.Ink));
      const TShapedLine& line = ShapedLine(m.Face, s);
      QPointF origin(key.Offset.x(), key.Offset.y() + m.Face.Tm.tmAscent - line.Ascent);
      for (const QGlyphRun& run : line.Runs) ip.drawGlyphRun(origin, run);
    }
    kept.Pixels += pixels;
    it = kept.Images.emplace(std::move(key), std::move(picture)).first;
  }
  // An opaque picture over an opaque surface: copied line by line.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(box.topLeft(), it->second);
  return true;
}

// Draws text under the context's clip, cut to `cut` too when given. Under a clip of several
// rectangles the glyphs are drawn once for each rectangle with that rectangle alone as the clip:
// drawn under the whole region they were found uncut by it in windows (a text clipped to two
// columns showed between them too).
template <class F>
void UnderClip(HDC dc, QPainter* p, const QRect* cut, F&& draw) {
  // Clip rectangles are set in device pixels: a rotated text keeps the region.
  if (!dc->Clipped() || p->transform().type() != QTransform::TxNone || dc->EffectiveClip().rectCount() <= 1) {
    draw();
    return;
  }
  for (const QRect& r : dc->EffectiveClip()) {
    QRect part = cut ? r & *cut : r;
    if (part.isEmpty()) continue;
    p->setClipRect(part);
    draw();
  }
  dc->ClipChanged();
}

void SetRtl(QPainter* p, bool rtl) { p->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight); }

}  // namespace

void KeepTextCells(bool Enabled) {
  TKeptCells& kept = KeptCells();
  ForgetKept(kept);
  kept.Seen.clear();
  kept.Enabled = Enabled;
}

void ForgetAllKeptText() {
  TKeptCells& kept = KeptCells();
  ForgetKept(kept);
  kept.Seen.clear();
  KeptWidths().clear();
  KeptLayouts().clear();
  ++gAdvancesGeneration;
}

TKeptTextCount KeptTextCount() {
  const TKeptCells& kept = KeptCells();
  return {kept.Images.size(), kept.Texts.size(), kept.Pixels, KeptWidths().size(), KeptLayouts().size()};
}

BOOL ExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect* Rect, const String& Text, const int* Dx) {
  if (!DC) return 0;
  DC->NoteDrawing();
  TMeasure m(DC);
  UINT align = DC->S.TextAlign;
  // The extent is measured only where something depends on it: the current position, an
  // alignment other than left, or an opaque text cell that the opaque rectangle, to which the
  // text is clipped, has not already filled with the same colour.
  bool boxFilled = (Options & ETO_OPAQUE) && (Options & ETO_CLIPPED) && Rect;
  bool widthNeeded =
      (align & TA_UPDATECP) || (align & TA_CENTER) != 0 || (DC->S.BkMode == OPAQUE && !boxFilled);
  // The text in the painter's encoding, made only when needed (a kept cell does without).
  QString q;
  bool converted = false;
  auto convert = [&] {
    if (!converted) q = ToQString(Text);
    converted = true;
  };
  int width = 0;
  if (Dx) {
    convert();
    Int64 sum = 0;
    for (int i = 0, n = CharCount(q); i < n; ++i) sum = ClampCoord(sum + DC->ScaleX(Dx[i]));
    width = int(sum);
  } else if (widthNeeded) {
    convert();
    width = m.Width(q);
  }
  TPoint ref = (align & TA_UPDATECP) ? DC->S.Pos : TPoint{X, Y};
  if (align & TA_UPDATECP) {
    int advance = ToLogicalWidth(DC, width);
    DC->S.Pos.X += (align & TA_CENTER) == TA_RIGHT ? -advance : (align & TA_CENTER) == TA_CENTER ? 0 : advance;
  }
  QPainter* p = DC->P();
  if (!p) return 1;
  DC->ApplyClip();
  QPoint dref = DC->ToDevice(ref);
  QRect box;
  if (Rect) box = DC->ToDevice(*Rect);
  int escapement = DC->S.Font->Lf.lfEscapement;
  bool rtl = (Options & ETO_RTLREADING) || (align & TA_RTLREADING);
  // Right-to-left reading, or right-to-left letters in a left-to-right line, lay the text out by
  // the bidirectional algorithm.
  const bool bidi = rtl || HasRightToLeft(std::string_view(Text));
  // The cell relative to the reference point, along the (possibly rotated) baseline.
  int dx = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_CENTER) == TA_RIGHT ? -width : 0;
  int dy = (align & TA_BASELINE) == TA_BASELINE ? -m.Face.Tm.tmAscent
           : (align & TA_BASELINE) == TA_BOTTOM ? -m.Face.Tm.tmHeight : 0;
  if (boxFilled && !Dx && !bidi && escapement % 3600 == 0 &&
      DrawKeptCell(DC, p, m, box, QPoint(dref.x() + dx, dref.y() + dy), Text))
    return 1;
  if ((Options & ETO_OPAQUE) && Rect) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(box, ToQColor(DC->S.BkColor));
  }
  bool clipped = (Options & ETO_CLIPPED) && Rect;
  bool cellFilled = DC->S.BkMode == OPAQUE && !boxFilled;
  if (!bidi && escapement % 3600 == 0) {
    QRect cell(dref.x() + dx, dref.y() + dy, width, m.Face.Tm.tmHeight);
    if (DrawKeptText(DC, p, m, cell.topLeft(), Text, Dx, clipped ? &box : nullptr, cellFilled ? &cell : nullptr))
      return 1;
  }
  convert();
  // Upright text whose cell (its advances by the cell height) lies inside the rectangle has
  // nothing to cut: it goes without a clip of its own, which on a recording or PDF device is
  // a clip path set and reset for every text.
  if (clipped && Dx && escapement % 3600 == 0 && !bidi &&
      box.contains(QRect(dref.x() + dx, dref.y() + dy, std::max(1, width), m.Face.Tm.tmHeight)))
    clipped = false;
  if (clipped) p->setClipRect(box, DC->Clipped() ? Qt::IntersectClip : Qt::ReplaceClip);
  if (escapement % 3600) {
    QTransform t = DC->Base;
    t.translate(dref.x(), dref.y());
    t.rotate(-escapement / 10.0);
    p->setTransform(t);
    dref = QPoint(0, 0);
  }
  QRect cell(dref.x() + dx, dref.y() + dy, width, m.Face.Tm.tmHeight);
  if (cellFilled) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(cell, ToQColor(DC->S.BkColor));
  }
  if (!escapement && !bidi && !CellReachable(DC, m, cell, Dx)) {
    if (clipped) DC->ClipChanged();
    return 1;
  }
  if (bidi) {
    const TVisualLine line = VisualLine(DC, m, q, Dx, rtl);
    UnderClip(DC, p, clipped ? &box : nullptr, [&] { DrawVisualLine(DC, p, m, cell.topLeft(), line); });
  } else {
    UnderClip(DC, p, clipped ? &box : nullptr, [&] { DrawTextLine(DC, p, m, cell.topLeft(), q, Dx); });
  }
  if (escapement % 3600) p->setTransform(DC->Base);
  if (clipped) DC->ClipChanged();
  return 1;
}

BOOL TextOut(HDC DC, int X, int Y, const String& Text) { return ExtTextOut(DC, X, Y, 0, nullptr, Text, nullptr); }

// ================================================================ DrawText

namespace {

struct TTextLine {
  QString Text;
  int Underline = -1;  // index of the character the prefix marks
  int Width = 0;
};

bool IsBreakingChar(QChar c) {
  // Ideographs, kana, hangul and full-width forms break like words of their own.
  ushort u = c.unicode();
  return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F);
}

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

// Where text runs on without a blank, a line neither begins with closing punctuation or a
// separator (the ":" of "例如:1,3" stays with 例如) nor ends with an opening bracket.
bool MayNotBeginLine(QChar c) {
  static const QString set = QStringLiteral("!),.:;?]}%、。，．：；？！）］｝」』】〕〉》’”");
  return set.contains(c);
}
bool MayNotEndLine(QChar c) {
  static const QString set = QStringLiteral("([{（［｛「『【〔〈《‘“");
  return set.contains(c);
}
// Whether a line may end before s[i] where no blank stands between s[i - 1] and s[i].
bool MayBreakBefore(const QString& s, qsizetype i) {
  return i > 0 && i < s.size() && !MayNotBeginLine(s[i]) && !MayNotEndLine(s[i - 1]);
}

class TDrawTextLayout {
public:
  TDrawTextLayout(HDC dc, UINT format, const DRAWTEXTPARAMS* params)
      : DC(dc), Format(format), M(dc),
        TabWidth(std::max(1, (params && params->iTabLength > 0 ? params->iTabLength : 8) * M.Face.Tm.tmAveCharWidth)) {}

  HDC DC;
  UINT Format;
  TMeasure M;
  int TabWidth;

  bool Has(UINT f) const { return (Format & f) != 0; }

  // Width of a line as drawn from x = 0: tab stops count from the line's start.
  int LineWidth(const QString& s) const {
    if (!Has(DT_EXPANDTABS) || !s.contains('\t')) return M.Width(s);
    int x = 0;
    const QStringList parts = s.split('\t');
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) x = (x / TabWidth + 1) * TabWidth;
      x += M.Width(parts[i]);
    }
    return x;
  }

  // Takes the prefix characters out: "&&" is "&", "&x" underlines x.
  TTextLine StripPrefix(const QString& s) const {
    TTextLine line;
    if (Has(DT_NOPREFIX) || !s.contains('&')) {
      line.Text = s;
      return line;
    }
    line.Text.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i] == '&' && i + 1 < s.size()) {
        ++i;
        if (s[i] != '&' && line.Underline < 0 && !Has(DT_HIDEPREFIX)) line.Underline = int(line.Text.size());
      } else if (s[i] == '&') {
        continue;
      }
      line.Text += s[i];
    }
    return line;
  }

  // Lines of a paragraph wrapped into width w: between words only, a longer word standing
  // alone on its line (broken between characters when it behaves as an edit control).
  void Wrap(const TTextLine& para, int w, std::vector<TTextLine>& out) const {
    const QString& s = para.Text;
    if (s.isEmpty()) {
      out.push_back(para);
      return;
    }
    std::vector<int> cum = M.Cumulative(s);
    auto width = [&](qsizetype a, qsizetype b) { return cum[std::size_t(b)] - cum[std::size_t(a)]; };
    qsizetype n = s.size(), pos = 0;
    bool first = true;
    while (pos < n) {
      if (!first)
        while (pos < n && IsBlank(s[pos])) ++pos;
      if (pos >= n) break;
      first = false;
      qsizetype start = pos, i = pos, breakEnd = -1, breakNext = -1, end = n, next = n;
      bool broke = false;
      while (i < n) {
        if (IsBlank(s[i])) {
          breakEnd = i;
          while (i < n && IsBlank(s[i])) ++i;
          breakNext = i;
          continue;
        }
        qsizetype tokEnd = i + 1;
        if (IsBreakingChar(s[i])) {
          if (i > start && MayBreakBefore(s, i)) breakEnd = breakNext = i;
        } else {
          while (tokEnd < n && !IsBlank(s[tokEnd]) && !IsBreakingChar(s[tokEnd])) ++tokEnd;
        }
        if (width(start, tokEnd) > w) {
          broke = true;
          if (breakEnd > start) {
            end = breakEnd;
            next = breakNext;
          } else if (Has(DT_EDITCONTROL)) {
            qsizetype k = i;
            while (k < tokEnd && width(start, k + 1) <= w) ++k;
            if (k == start) ++k;
            if (k < n && s[k].isLowSurrogate()) ++k;
            end = next = k;
          } else {
            end = next = tokEnd;
          }
          break;
        }
        i = tokEnd;
        if (IsBreakingChar(s[tokEnd - 1]) && (tokEnd == n || MayBreakBefore(s, tokEnd))) breakEnd = breakNext = tokEnd;
      }
      if (!broke) end = next = n;
      TTextLine line;
      line.Text = s.mid(start, end - start);
      if (para.Underline >= start && para.Underline < end) line.Underline = int(para.Underline - start);
      out.push_back(std::move(line));
      pos = next;
    }
  }

  // The longest start of s that fits into w with "..." after it ("..." alone when none does).
  QString EndEllipsis(const QString& s, int w, bool wordsOnly) const {
    const QString dots = QStringLiteral("...");
    int dw = M.Width(dots);
    std::vector<int> cum = M.Cumulative(s);
    qsizetype k = s.size();
    while (k > 0 && (cum[std::size_t(k)] + dw > w || s[k - 1].isHighSurrogate() ||
                     (wordsOnly && k < s.size() && !IsBlank(s[k]) && !IsBlank(s[k - 1]))))
      --k;
    while (k > 0 && wordsOnly && IsBlank(s[k - 1])) --k;
    return s.left(k) + dots;
  }

  // Keeps the last part of a path and as much of its start as fits: "C:\dir\...\file.txt".
  QString PathEllipsis(const QString& s, int w) const {
    qsizetype sep = std::max(s.lastIndexOf('\\'), s.lastIndexOf('/'));
    if (sep < 0) return EndEllipsis(s, w, false);
    QString tail = s.mid(sep), dots = QStringLiteral("...");
    int tw = M.Width(dots + tail);
    if (tw > w) return EndEllipsis(dots + tail, w, false);
    std::vector<int> cum = M.Cumulative(s);
    qsizetype k = sep;
    while (k > 0 && (cum[std::size_t(k)] + tw > w || s[k - 1].isHighSurrogate())) --k;
    return s.left(k) + dots + tail;
  }

  void Shorten(TTextLine& line, int w, bool force) const {
    if (!force && line.Width <= w) return;
    if (Has(DT_PATH_ELLIPSIS)) line.Text = PathEllipsis(line.Text, w);
    else if (Has(DT_END_ELLIPSIS) || force) line.Text = EndEllipsis(line.Text, w, false);
    else if (Has(DT_WORD_ELLIPSIS)) line.Text = EndEllipsis(line.Text, w, true);
    else return;
    if (line.Underline >= line.Text.size() - 3) line.Underline = -1;
    line.Width = LineWidth(line.Text);
  }

  std::vector<TTextLine> Lines(const QString& text, int w) const {
    std::vector<TTextLine> lines;
    if (Has(DT_SINGLELINE)) {
      QString one = text;
      one.remove('\r');
      one.remove('\n');
      lines.push_back(StripPrefix(one));
    } else {
      QString norm = text;
      norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
      for (const QString& para : norm.split('\n')) {
        TTextLine l = StripPrefix(para);
        if (Has(DT_WORDBREAK)) Wrap(l, w, lines);
        else lines.push_back(std::move(l));
      }
    }
    for (TTextLine& l : lines) l.Width = LineWidth(l.Text);
    return lines;
  }

  void DrawLine(QPainter* p, const TTextLine& line, int x, int y, int lineHeight) const {
    if (DC->S.BkMode == OPAQUE && line.Width > 0) {
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(QRect(x, y, line.Width, lineHeight), ToQColor(DC->S.BkColor));
    }
    if (!Has(DT_PREFIXONLY)) {
      if (Has(DT_EXPANDTABS) && line.Text.contains('\t')) {
        int cx = 0;
        const QStringList parts = line.Text.split('\t');
        for (qsizetype i = 0; i < parts.size(); ++i) {
          if (i > 0) cx = (cx / TabWidth + 1) * TabWidth;
          DrawTextLine(DC, p, M, QPointF(x + cx, y), parts[i], nullptr);
          cx += M.Width(parts[i]);
        }
      } else if (!line.Text.isEmpty()) {
        DrawTextLine(DC, p, M, QPointF(x, y), line.Text, nullptr);
      }
    }
    if (line.Underline >= 0 && line.Underline < line.Text.size()) {
      int ux = x + LineWidth(line.Text.left(line.Underline));
      int uw = M.Width(line.Text.mid(line.Underline, line.Text[line.Underline].isHighSurrogate() ? 2 : 1));
      int uy = y + M.Face.Tm.tmAscent + std::max(1, M.Face.Metrics.underlinePos());
      p->setCompositionMode(QPainter::CompositionMode_SourceOver);
      p->fillRect(QRect(ux, uy, uw, std::max(1, M.Face.Metrics.lineWidth())), ToQColor(DC->S.TextColor));
    }
  }
};

}  // namespace

int DrawTextEx(HDC DC, const String& Text, int Count, TRect* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
  if (!DC || !Rect) return 0;
  if (!(Format & DT_CALCRECT)) DC->NoteDrawing();
  TDrawTextLayout layout(DC, Format, Params);
  QString text = CallText(Text, Count);
  QRect r = DC->ToDevice(*Rect);
  int lm = Params ? DC->ScaleX(Params->iLeftMargin) : 0, rm = Params ? DC->ScaleX(Params->iRightMargin) : 0;
  int avail = r.width() - lm - rm;
  if (Params) Params->uiLengthDrawn = UINT(CharCount(text));
  const TEXTMETRIC& tm = layout.M.Face.Tm;
  int lineHeight = tm.tmHeight + (layout.Has(DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  std::vector<TTextLine> lines = layout.Lines(text, avail);
  int height = lineHeight * int(lines.size());

  if (layout.Has(DT_CALCRECT)) {
    int widest = 0;
    for (const TTextLine& l : lines) widest = std::max(widest, l.Width);
    QRect out(r.left(), r.top(), widest + lm + rm, height);
    TRect lr = DC->ToLogical(out);
    Rect->Right = Rect->Left + lr.Width();
    Rect->Bottom = Rect->Top + lr.Height();
    return ToLogicalHeight(DC, height);
  }

  int y = r.top();
  bool single = layout.Has(DT_SINGLELINE);
  if (single && layout.Has(DT_VCENTER)) y = (r.top() + r.top() + r.height() - lineHeight) / 2;
  else if (single && layout.Has(DT_BOTTOM)) y = r.top() + r.height() - lineHeight;

  // An edit control shows no partly visible last line; with an end ellipsis, the last line
  // it shows ends in "..." when text was cut off below it.
  std::size_t shown = lines.size();
  if (layout.Has(DT_EDITCONTROL) && !single) {
    shown = std::size_t(std::max(0, r.height() / lineHeight));
    if (shown == 0 && !lines.empty()) shown = 1;
    shown = std::min(shown, lines.size());
  }
  bool ellipsis = layout.Has(DT_END_ELLIPSIS) || layout.Has(DT_PATH_ELLIPSIS) || layout.Has(DT_WORD_ELLIPSIS);
  if (ellipsis) {
    for (std::size_t i = 0; i < shown; ++i) layout.Shorten(lines[i], avail, false);
    if (shown < lines.size() && shown > 0 && layout.Has(DT_END_ELLIPSIS) && layout.Has(DT_EDITCONTROL))
      layout.Shorten(lines[shown - 1], avail, true);
  }

  int result = single && (layout.Has(DT_VCENTER) || layout.Has(DT_BOTTOM)) ? y - r.top() + lineHeight : height;
  QPainter* p = DC->P();
  if (!p) return ToLogicalHeight(DC, result);
  DC->ApplyClip();
  bool fits = y >= r.top() && y + lineHeight * int(shown) <= r.top() + r.height();
  std::vector<int> xs(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    const TTextLine& l = lines[i];
    int x = r.left() + lm;
    if (layout.Has(DT_RIGHT)) x = r.left() + r.width() - rm - l.Width;
    else if (layout.Has(DT_CENTER)) x = r.left() + lm + (avail - l.Width) / 2;
    xs[i] = x;
    if (x < r.left() || x + l.Width > r.left() + r.width()) fits = false;
  }
  bool clip = !layout.Has(DT_NOCLIP) && !fits;
  if (clip) p->setClipRect(r, DC->Clipped() ? Qt::IntersectClip : Qt::ReplaceClip);
  bool rtl = layout.Has(DT_RTLREADING);
  if (rtl) SetRtl(p, true);
  UnderClip(DC, p, clip ? &r : nullptr, [&] {
    for (std::size_t i = 0; i < shown; ++i) layout.DrawLine(p, lines[i], xs[i], y + lineHeight * int(i), lineHeight);
  });
  if (rtl) SetRtl(p, false);
  if (clip) DC->ClipChanged();
  return ToLogicalHeight(DC, result);
}

int DrawText(HDC DC, const String& Text, int Count, TRect* Rect, UINT Format) {
  return DrawTextEx(DC, Text, Count, Rect, Format, nullptr);
}

// ---------------------------------------------------------------- font families

std::vector<TFontFamilyEntry> EnumFontFamilies(HDC) {
  std::vector<TFontFamilyEntry> out;
  std::unordered_set<std::string> seen;
  for (const QString& family : QFontDatabase::families()) {
    // Private faces (a leading dot) are the font system's own, never offered to a user.
    if (family.startsWith('.')) continue;
    String name = FromQString(family);
    if (!seen.insert(name).second) continue;
    out.push_back({name, QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE});
  }
  return out;
}
