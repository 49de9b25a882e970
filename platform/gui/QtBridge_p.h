#pragma once
// Private to platform/gui: what stands behind the drawing handles, and the conversions
// between the layer's values and Qt's. Only platform/gui and the printing built on it
// (platform/print, PRIVATE_OF gui) include it.
#include "core/StrUtils.h"
#include "gui/Graphics.h"
#include "gui/WinGDI.h"
#include "gui/WindowPaint.h"
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QString>
#include <climits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QRawFont;

// ---------------------------------------------------------------- conversions
// System colours (0xFF0000nn) are resolved; anything else keeps its low 24 bits.
inline QRgb ToQRgb(COLORREF c) {
  if ((c & 0xFF000000u) == 0xFF000000u) c = GetSysColor(int(c & 0xFF));
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline QColor ToQColor(COLORREF c) { return QColor::fromRgb(ToQRgb(c)); }
// Qt's solid fill of 32-bit pixels writes with 256-bit registers and returns without clearing
// their upper halves; until they are cleared, the processor makes the next SSE instructions
// (ours and Qt's own) wait on them, which costs a fill of a line or a small rectangle more than
// its pixels do. Called after such fills where many come one after another (frames, edges).
void SettleVectorState();
inline COLORREF FromQRgb(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }
inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline TRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
// A stray byte (core/StrUtils.h) is the lone low surrogate of its code in Qt's text, and comes
// back from it as the same stray byte, so a text shown, edited and read back keeps it; Qt's own
// conversions would make it U+FFFD or '?'.
// The toolkit's UTF-8 and UTF-16 readings drop a leading U+FEFF (they take it for a byte order
// mark): a text that begins with one, like one that holds a stray byte, is handed over as its
// UTF-16 units, which keeps it.
inline QString ToQString(const String& s) {
  if (IsValidUtf8(s) && !s.starts_with("\xEF\xBB\xBF")) [[likely]]
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
  const WideString units = Utf8ToUtf16(s);
  return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}
inline String FromQString(const QString& s) {
  if (s.isValidUtf16()) [[likely]]
    return s.toStdString();
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())));
}
// The characters of a text as the layer counts them: a surrogate pair is one, a lone surrogate
// (a stray byte's) one too.
inline int CharCount(const QString& s) {
  int n = 0;
  for (qsizetype i = 0; i < s.size(); ++i)
    if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())) ++n;
  return n;
}

// ---------------------------------------------------------------- object references
// Keeps a drawing object alive while a device context (or its saved state) holds it.
template <class T> class TGdiRef {
public:
  TGdiRef() = default;
  TGdiRef(T* p) : P(p) { if (P) ++P->GdiRefs; }
  TGdiRef(const TGdiRef& o) : TGdiRef(o.P) {}
  TGdiRef& operator=(const TGdiRef& o) { TGdiRef t(o); std::swap(P, t.P); return *this; }
  ~TGdiRef() { Release(); }
  T* get() const { return P; }
  T* operator->() const { return P; }
  explicit operator bool() const { return P != nullptr; }

private:
  void Release() {
    if (P && --P->GdiRefs == 0 && P->GdiDeleted) delete P;
    P = nullptr;
  }
  T* P = nullptr;
};

// ---------------------------------------------------------------- drawing objects
struct TGdiPen : HPEN__ {
  int Style = PS_SOLID;  // PS_SOLID ... PS_INSIDEFRAME
  int Width = 1;
  COLORREF Color = 0;
  bool Geometric = false;  // made by ExtCreatePen: keeps its dashes when wide
  // The painter's pen last made of it (MakeQPen), for the device width and colour it was made
  // for: a frame of every text object of a printed page draws with the same pen.
  mutable QPen Made;
  mutable int MadeWidth = -1;
  mutable QRgb MadeColor = 0;
};

struct TGdiBrush : HBRUSH__ {
  int Style = BS_SOLID;
  COLORREF Color = 0;
  int Hatch = 0;
  int SysColor = -1;       // a system colour brush follows the scheme
  QImage Pattern;          // BS_PATTERN: the tile
  bool MonoPattern = false;
};

// A font realised at one device pixel height.
struct TFontFace {
  std::uint64_t Id;  // unique for the process's life, unlike the face's address
  QFont Font;
  QFontMetrics Metrics;
  TEXTMETRIC Tm;
  explicit TFontFace(const QFont& f);
  ~TFontFace();
  // The advance of one character, as Metrics gives it. Texts are measured a character at a
  // time on every layout and paint; a face's advances never change, so each is asked once.
  int CharAdvance(QChar c) const;
  // The face's own glyphs, for texts placed glyph by glyph; made when first asked for.
  const QRawFont& Raw() const;
  int GlyphCount() const;  // of Raw (see GlyphCount below)
  // Its measures in fractions of a pixel, for text placed by them (a played metafile's); taken
  // once, when first asked for: each ask of the toolkit finds the font's engine again.
  const QFontMetricsF& MetricsF() const;
  double AscentF() const {
    MetricsF();
    return FAscentF;
  }
  double DescentF() const {
    MetricsF();
    return FDescentF;
  }

private:
  mutable std::unique_ptr<QRawFont> FRaw;
  mutable std::unique_ptr<QFontMetricsF> FMetricsF;
  mutable double FAscentF = 0, FDescentF = 0;
  mutable int FGlyphCount = -1;
  static constexpr int kUnmeasured = INT_MIN;
  mutable std::vector<int> FLatinAdvances;  // by code below 256, kUnmeasured until asked
  mutable std::unordered_map<char16_t, int> FOtherAdvances;
  mutable std::uint32_t FAdvancesGeneration = 0;  // the tables hold advances measured in this one
};

// The face of a font description at a character height of Em device pixels, shared by every
// font of the same description on the window's thread; on another thread a face of its own.
std::shared_ptr<const TFontFace> SharedFace(const LOGFONT& Lf, int Em, bool Unhinted);

struct TGdiFont : HFONT__ {
  LOGFONT Lf;
  // devicePixels: the character height in device pixels (the logical height, mapped).
  // Unhinted faces keep the outlines' own advances, as high-resolution devices measure.
  const TFontFace& Face(int devicePixels, bool unhinted = false);
  int EmPixels(double scale);  // character height in device pixels for a logical-to-device scale

private:
  std::map<int, std::shared_ptr<const TFontFace>> FFaces;
  int FCellToEm100 = 0;  // for positive heights: em size per 100 pixels of cell height
};

struct TGdiBitmap : HBITMAP__ {
  QImage Image;           // Format_RGB32, top row first
  bool Mono = false;      // pixels are black or white only
  HDC SelectedIn = nullptr;
  // The size a bitmap was given while one side is 0. An image cannot be 10 by 0, yet a bitmap
  // whose width is set before its height must keep that width; 0 whenever Image has pixels.
  int EmptyWidth = 0;
  int EmptyHeight = 0;
};

struct TGdiRegion : HRGN__ {
  QRegion Rgn;
};

// The family list for a face name: the one place where the platform's face names become the
// fonts installed here (Chinese-capable faces stand in for the Latin and Chinese UI faces,
// metric-compatible faces for the report faces).
QStringList SubstituteFontFamilies(const String& FaceName, bool FixedPitch);
QFont MakeQFont(const LOGFONT& Lf, int EmPixels, bool Unhinted = false);

// ---------------------------------------------------------------- device context
struct TDCState {
  TGdiRef<TGdiPen> Pen;
  TGdiRef<TGdiBrush> Brush;
  TGdiRef<TGdiFont> Font;
  COLORREF TextColor = 0;
  COLORREF BkColor = 0xFFFFFF;
  int BkMode = OPAQUE;
  UINT TextAlign = TA_LEFT | TA_TOP;
  int CharExtra = 0, JustExtra = 0, JustBreaks = 0;
  int Rop2 = R2_COPYPEN;
  int PolyFill = ALTERNATE;
  int StretchMode = BLACKONWHITE;
  TPoint BrushOrg, Pos;
  int MapMode = MM_TEXT;
  TPoint WinOrg, VpOrg;
  TSize WinExt{1, 1}, VpExt{1, 1};
  bool HasClip = false;
  QRegion Clip;  // device coordinates
};

struct HDC__ {
  enum TKind { dkImage, dkPainter, dkMemory, dkScreen };
  TKind Kind = dkImage;
  QImage* Image = nullptr;  // the pixels, when the surface is raster
  QPainter* Painter = nullptr;
  std::unique_ptr<QPainter> OwnPainter;
  // A painter given from outside (CreatePainterDC, SetDCPainter) and its device's bounds then.
  QPainter* GivenPainter = nullptr;
  QRect GivenBounds;
  QTransform Base;           // a given painter's transform when it arrived
  TGdiRef<TGdiBitmap> Bitmap;  // memory context: the selected bitmap
  int Dpi = 96;  // above 96 (printers) text is measured unhinted
  // A page being recorded for printing or replay at other sizes, or drawn straight onto a
  // printer's or PDF file's page: lines are drawn as lines (a one-pixel pen stays one pixel
  // wide at any zoom) instead of being plotted pixel by pixel.
  bool Vector = false;
  // A recording that keeps a text drawn with explicit advances as runs carrying them; while
  // such a text is drawn, its advances in device pixels, one per UTF-16 unit (0 for the
  // second unit of a pair).
  bool KeepsRuns = false;
  std::vector<qreal> RunAdvances;
  unsigned RunSerial = 0;  // counts the texts drawn so
  // A printer's paper in device pixels and the printable area's offset on it (the surface is
  // the printable area); an empty size means the surface is the whole paper.
  QSize Physical;
  QPoint PhysicalOffset;
  TDCState S;
  std::vector<TDCState> Saved;
  bool ClipApplied = false;  // the painter holds S's clip
  // The face the painter was last given (the context assumes nobody else sets its font).
  std::uint64_t PainterFont = 0;  // a TFontFace::Id
  // A fresh window buffer not yet made white: the first drawing makes it white unless it is a
  // fill of the whole surface, which covers it anyway (see CoversFreshSurface).
  bool* PendingWhite = nullptr;
  // The lineage of the window buffer a paint draws on (TCanvas::SurfaceLineage), read live so a
  // buffer replaced during the paint shows at once; nullptr for every other surface.
  const std::uint64_t* Lineage = nullptr;
  // The part of the surface a paint may change (the invalid part of a window), apart from the
  // program's own clip: selecting or removing a clip region never reaches beyond it.
  bool HasSysClip = false;
  QRegion SysClip;
  // The clip that applies: the program's and the paint's together.
  bool Clipped() const { return S.HasClip || HasSysClip; }
  QRegion EffectiveClip() const {
    if (!HasSysClip) return S.Clip;
    return S.HasClip ? S.Clip.intersected(SysClip) : SysClip;
  }
  // Mapping, kept ready for the common case of a mere offset.
  bool Scaled = false;
  double Sx = 1, Sy = 1;

  // The painter to draw with, begun on demand; nullptr when there is nothing to draw on.
  QPainter* P();
  // Ends a painter of our own, so the pixels may be changed directly.
  void EndPainter();
  QRect DeviceBounds() const;
  void UpdateMapping();
  QPoint ToDevice(int x, int y) const;
  QPoint ToDevice(TPoint p) const { return ToDevice(p.X, p.Y); }
  TPoint ToLogical(QPoint p) const;
  // A logical rectangle in device pixels, normalised where the mapping mirrors it; a
  // rectangle that is inverted already (right before left) covers nothing.
  QRect ToDevice(const TRect& r) const;
  // The same for shapes and blits, which take their corners in any order.
  QRect ToDeviceNormalized(const TRect& r) const {
    return ToDevice(TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                          std::max(r.Top, r.Bottom)});
  }
  TRect ToLogical(const QRect& r) const;
  int ScaleX(int w) const;  // a logical width in device pixels
  // The device pixels a drawing can change (its surface as the painter maps it, and the clip),
  // grown by Margin on every side; empty when nothing can change. Lines, shapes and texts are
  // cut to it before their dashes, glyphs or fills are laid out, so that drawing costs what can
  // be seen of it. Device points are held within ±MaxCoord (core/Coord.h).
  QRect Reach(int Margin) const;
  // Whether a fill of device rectangle r with brush b leaves nothing of a fresh buffer's
  // content to be seen; if so the buffer needs no white first.
  void CoversFreshSurface(const QRect& r, const QBrush& b);
  // Makes a fresh buffer white before its pixels are read directly.
  void Settle() {
    if (PendingWhite && *PendingWhite) P();
  }
  // Puts the clip region (or none) into the painter when it changed.
  void ApplyClip();
  // A text or picture drawn here: counted when this is a window's buffer in its paint.
  void NoteDrawing() const {
    if (Lineage && WindowBeingPainted()) CountDrawingInWindowPaint();
  }
  void ClipChanged() { ClipApplied = false; }
};

// Device contexts over Qt surfaces, not owning them.
HDC CreateImageDC(QImage* Image);
HDC CreatePainterDC(QPainter* Painter);
// Points a context at another image (nullptr: nothing to draw on), keeping its state.
void SetDCImage(HDC DC, QImage* Image);
// Points a painter context at another active painter (the next page of a job), keeping its
// state; the painter's font and clip are set again before the next drawing.
void SetDCPainter(HDC DC, QPainter* Painter);

// Draws a left-to-right text from the baseline start Origin, each UTF-16 unit advancing by its
// entry of Advances (device pixels; 0 for a pair's second unit): the characters Raw holds go
// out as glyph runs, with the lines under, over or through them that Decorations asks for (none
// when null); any other character is drawn by itself in the painter's font, which finds a face
// that holds it. A text call per character would cost a printer or PDF file dearly; texts
// placed by their advances go out this way on pages printed directly and replayed.
void DrawPlacedGlyphs(QPainter& P, const QRawFont& Raw, QPointF Origin, const QString& Text, const float* Advances,
                      const QFont* Decorations);
// Draws Glyphs of Raw at their Positions from Start (a baseline point), with the lines under,
// over or through them, Width long, that Decorations asks for (none when null). Glyphs larger
// on the surface than the raster engine's glyph cache holds are filled as outlines (so are
// DrawPlacedGlyphs' characters, which go through here), and so are glyphs larger than ten
// inches on paper, in a PDF file or in a recording (readers leave such text out). Outlines
// are filled a few glyphs at a time, those that reach the painter's pixels alone (on pixels),
// asking between them whether the drawing goes on (DrawingGoesOn).
void DrawGlyphs(QPainter& P, const QRawFont& Raw, QPointF Start, const QList<quint32>& Glyphs,
                const QList<QPointF>& Positions, qreal Width, const QFont* Decorations);
// Whether DrawGlyphs fills glyphs Extent device pixels large as their outlines: on pixels
// (Raster) past what the glyph cache holds, elsewhere past ten inches at Dpi.
bool GlyphsFilledAsOutlines(double Extent, bool Raster, int Dpi);
// The elements DrawGlyphs gathers into one fill of outlines before it fills them: a batch is
// filled once it holds this many or more.
inline constexpr int kGlyphOutlineBatchElements = 2000;
// How many glyphs Raw's face holds (0 when it does not say): glyph numbers from beyond it name
// nothing.
int GlyphCount(const QRawFont& Raw);

// A PDF writer on which text in Arabic joined forms was drawn (DrawPlacedGlyphs marks it):
// its document's fonts must read those forms as letters. Taking the mark clears it.
bool TakeJoinedFormsMark(const QPaintDevice* Device);

// One 8 x 8 hatch tile of a hatch style: true where its line runs (device pixels, from the
// brush origin).
bool GdiHatchBit(int Hatch, int X, int Y);
// The dashes and gaps of a one-pixel pen's style, in pixels; none for a solid style.
QList<qreal> GdiCosmeticDashes(int Style);
// A bitmap's part Src stretched down to Size along each axis where Size is smaller (an axis
// that grows or keeps its size keeps the source's pixels), by the rule of a stretch mode for
// the pixels that meet in one: BLACKONWHITE keeps their AND (a thin black line stays on white),
// WHITEONBLACK their OR, COLORONCOLOR one of them (the one at the middle of their run, as an
// unsmoothed scaling samples), HALFTONE their average. Every stretched blit, on every device,
// shrinks its bitmap here first. Src lies within Image; the result is of Image's format
// (alpha kept), RGB32 or ARGB32; null when the drawing it is for stopped meanwhile (asked
// every few rows read, DrawingGoesOn).
QImage ShrinkPixels(const QImage& Image, const QRect& Src, QSize Size, int StretchMode);
// A recording (a metafile's device, QPaintEngine::User) keeps a shrinking blit's bitmap at its
// own size and shrinks it by the rule where it is replayed, on the replay's thread: a preview
// records its pages on the window's thread and draws them on workers. The blit draws its image
// with this set to the stretch mode (0 otherwise); the recorder notes it with the image.
int& RecordedShrinkMode();

// Painter settings for the current pen, brush and mix mode.
QPen MakeQPen(HDC DC);
QBrush MakeQBrush(HDC DC, TGdiBrush* Brush);
QPainter::CompositionMode Rop2Composition(int Rop2);
// A source with transparent pixels (a hatch over a transparent background) drawn in mix mode
// Rop2 on pixels: the pixels under its transparent ones stay as they are, the others combine by
// the mode. The painter's raster operations combine every pixel of a source, transparent or not,
// so such a source is given in passes (one or two), each a raster operation and the source made
// opaque for it (GapMixTile): its pixels as they are, inverted, white or black, its transparent
// ones the colour that leaves the pixel under it unchanged in that operation. No pass for R2_NOP.
struct TGapMixPass {
  QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
  enum TLines { Same, Inverted, White, Black } Lines = Same;
  QRgb Gap = 0;  // opaque
};
struct TGapMix {
  int Count = 0;
  TGapMixPass Passes[2];
};
TGapMix GapMixPasses(int Rop2);
// Tile for one pass: an opaque image (RGB32) of Tile's size.
QImage GapMixTile(const QImage& Tile, const TGapMixPass& Pass);
// A brush for the handle FillRect and friends accept (system colour index + 1 too).
TGdiBrush* ResolveBrush(HBRUSH Brush);
// Paints a region of device pixels with a brush and a ternary raster operation.
void PatBltDevice(HDC DC, const QRegion& Area, TGdiBrush* Brush, DWORD Rop);
// Draws an image (alpha blended) into a logical rectangle of a context, clip respected.
void DrawQImage(HDC DC, const TRect& Dest, const QImage& Image, bool Smooth = false);
// Writes Image as the PNG file FileName, beside it and put in its place as every file is
// (WriteFileAtomic); EFCreateError when it cannot be written.
void SavePngFile(const QImage& Image, const String& FileName);
// The selected font, realised for this context's mapping.
const TFontFace& CurrentFace(HDC DC);
// Whether opaque text cells drawn again are copied from kept pictures (on by default); either
// way the kept pictures are forgotten. Tests compare the two.
void KeepTextCells(bool Enabled);
// What is kept now: pictures of opaque cells and of transparent texts, and their pixels
// together (bounded); widths and shaped lines of texts by face.
struct TKeptTextCount {
  std::size_t Cells = 0, Texts = 0;
  qint64 Pixels = 0;
  std::size_t Widths = 0, Layouts = 0;
};
TKeptTextCount KeptTextCount();
// ForgetKeptText (KeptText.h): every width, shaped line, advance and picture kept.
void ForgetAllKeptText();
