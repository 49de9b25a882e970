// The cost bound of a play. Records are bounded one by one by their bytes, but not what they
// ask of the painter together: a few bytes may fill a page, stroke a line with a pen as wide as
// the coordinates go, or set a clip region of thousands of rectangles again and again. Every
// drawing is therefore charged, before the painter does it, an estimate of its work: the time
// it takes in nanoseconds of this machine's kind, and the memory it holds (while it is made, and
// what the device keeps of it after: a page's content). The estimates follow where the painter
// spends: on pixels, the area touched (a solid colour copied costs less than a pattern, a
// gradient or a mix of bits), the rows each edge crosses, the spans of a clip of several
// rectangles each row blends apart, the pieces of a wide pen and the elements of an outline;
// on paper, in PDF files and in recordings, what the device's writer takes for each drawing,
// element, stroke, brush, clip rectangle and text it writes (a PDF's numbers written as text
// against a recording's commands kept whole), the elements held in the page until it ends;
// everywhere, the rectangles of the regions made. Each rate was measured on the kind of
// drawing it stands for, a busy machine's: what a picture is charged is what it takes there,
// within twice.
//
// Where a picture is cut is decided once, whatever draws it: the charge pass plays its records
// at its own size (96 dpi), on pixels, drawing nothing; a picture may take 50 ms of time, and
// hold 2 MB of memory at once, for each kilobyte of its file (and every picture what one of
// 16 KB may). The first drawing that would pass either bound cuts the picture at its record:
// every play plays the records before it, none after, and names the picture (the same record
// on every device, at every size).
//
// A play then charges the same estimates in its own device's pixels. Its memory is held within
// its device's bound, kDeviceMemory whatever the picture and the size (a clip the painter would
// hold as gigabytes of spans is given as its outline; one that still would not fit stops the
// play there, and the picture is named as drawn in part on that device): a device out of memory
// cannot be stopped afterwards. Its time is not held against an estimate: a picture whole at its
// own size is whole on every device, whatever its drawings are estimated to take there, unless
// the work it really spends there passes the guard below. The estimates on a device serve to
// choose how finely raster patches are made, and say what the play was expected to take.
//
// Estimates may fall short of the work, or run over it. So the work really spent is measured as
// it goes: the processor time of the playing thread, read every few steps (at every charge, and
// between the steps of every drawing that loops long inside one record: a glyph's outline, rows
// of a bitmap made or shrunk, of gradient triangles, of a patch, of a region, bands of a wide
// pen), against the guard, the device's time bound: the picture's bound for as many more pixels
// as the play shows than the picture at its own size, kDeviceTime times over; on paper, in PDF
// files and in recordings, whose work is their elements and not their resolution, kPaperTime
// times the picture's bound (a few seconds), the raster patches of what vectors cannot draw
// within it (their shadow drawn at the resolution that keeps it there). A play past it stops at
// that step and is named as one past its device's bound; the same step stops a play whose job
// was cancelled (nobody will see it), within milliseconds. The cut stays the estimate's, the
// same on every device.
#include "gui/metafile/MetafilePlayDc_p.h"

#include "gui/Background.h"
#include "gui/DrawingClock.h"

#include <QtGui/QPaintEngine>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

struct TPaperRates {
  double Drawing, BoxElement, FilledBox, Element, CurveElement, Stroke, Dashed, Pattern, Gradient, ClipRect, Text, Glyph, OutlineGlyph;
};

namespace {

constexpr double kWorkPerByte = 50e6 / 1024;
// The memory a picture may hold at once, for each byte of its file: what its drawings keep, and
// what the one under way takes while it is made.
constexpr double kMemoryPerByte = 2048;
// The least any picture may cost: a small file drawn over a whole page at 600 dpi.
constexpr double kLeastBytes = 16 * 1024;
// The guard looked at about once a millisecond of the play, at most once in this many steps.
constexpr double kSampleEvery = 1e6;
constexpr int kMaxSampleSteps = 256;
// A play's device: the memory it may take for a picture (the picture's reading, and the
// bitmap it draws on, are apart), and its time bound against the picture's for as many pixels.
constexpr double kDeviceMemory = 256 << 20;
constexpr double kDeviceTime = 8;
// Paper's time bound against the picture's (whatever its resolution).
constexpr double kPaperTime = 2;
// Pixels: one touched with a solid colour copied (the painter fills a row of them at once, a
// whole picture of 320 x 240 in about 3 µs), one with a pattern or a hatch copied, one mixed
// with the device's bits (read and written back), one of a gradient (about 0.6 ns), one of a
// bitmap scaled onto the device (under 1 ns); a row of a box filled; a row crossed by an edge
// of an outline (the rasteriser's sorted crossings, a span for each). Those of a pattern, a
// hatch or a gradient are the painter's helper's, counted with the play's (DrawingClock.h).
constexpr double kSolidPixel = 0.035, kPatternPixel = 0.16, kMixedPixel = 0.6, kGradientPixel = 0.7, kImagePixel = 0.8;
constexpr double kAreaRow = 2, kScanCrossing = 18;
// A row of a pattern or a hatch, copied or mixed: each span takes its tile's row fetched and
// set up before its pixels (500 hatched boxes of 320 x 240 take about 23 ms, of 1280 x 960
// about 175 ms; mixed by XOR, 42 and 440 ms; a hatched ellipse adds to a solid one's time
// about 28 µs, four times its size about 175 µs).
constexpr double kPatternRow = 130, kMixedRow = 160;
// A pixel of a box with a pattern, a hatch or a mix of bits on a page's shadow, filled in bands
// of a few rows (about 0.5 ns, none of it handed to the painter's helper).
constexpr double kShadowBoxPatternPixel = 0.7;
// A drawing given to the painter on pixels, and its record played: its path, pen and brush set
// up, the rasteriser's start (a small rectangle filled or a short line stroked takes about
// 0.5 µs, its record read and dispatched among it).
constexpr double kDrawing = 450;
// A rectangle filled or drawn with a one-pixel outline in one pass, its record played (the
// painter's rectangles call, without an outline's elements: 20,000 of 5 x 5 pixels take about
// 7 ms). One with its outline is given to the painter with the run of them it joins, in one
// call, for less; its outline's pixels are each a span blended, as a one-pixel line's are
// (kLinePixel): the same 20,000 of 20 x 20 pixels take about 16 ms, of 30 x 30 about 21 ms.
constexpr double kPlainRectangle = 400, kOutlinedRectangle = 180;
// A span of a clip of several rectangles a row of a drawing crosses: blended apart, with the
// setting up a blend takes (a solid colour copied, anything else).
constexpr double kClippedSolidSpan = 6, kClippedSpan = 60;
// An element of an outline (with its place in the rasteriser's edge list).
constexpr TWork kRasterElement{60, 48};
// Paper, PDF and recordings: an element written into the page (a point of a line, a rectangle's
// corner, a curve's: about 30 bytes held till the page ends). Curves go as curves. Its time,
// and that of the rest a drawing writes, is the device's: TPaperRates.
constexpr TWork kVectorElement{0, 0, 30};
// What paper's writers take (ns): a drawing filled (its record played, the path begun), an
// element of a box (a rectangle: its corners written as one), a box filled without an outline
// (the painter's pen and brush put aside and back, each change kept), an element of a line and
// of a curve written, a stroke (its pen set), a dashed stroke's dashes made, a brush that is not a solid
// colour set (a hatch or a pattern made again, each time; a gradient), a rectangle of a clip
// region written, a text (its font and place set), a glyph of it, a glyph written as its
// outline (larger than a page). A PDF writes numbers as text and curves as six of them; a
// recording keeps its commands and each state change whole (a hatch's tile with it).
constexpr TPaperRates kPdfRates{100, 60, 750, 230, 450, 950, 1230, 3000, 4750, 4000, 6800, 360, 48000};
constexpr TPaperRates kRecordingRates{900, 140, 1800, 150, 150, 900, 1500, 12000, 3000, 700, 14000, 120, 20000};
// Paper of another kind: the greater of the two.
constexpr TPaperRates kOtherPaperRates{900, 140, 1800, 230, 450, 950, 1500, 12000, 4750, 4000, 14000, 360, 48000};
// A bitmap's pixel made from a record (4 bytes held).
constexpr TWork kBitmapPixel{2, 4};
// A pixel of a gradient triangle weighed, a row of it set up (its pixels found, a few more
// weighed at its ends: 40 triangles over 320 x 240 pixels take about 45 ms, over 1280 x 960
// about 600 ms); a pixel of a bitmap made from run lengths (the platform's reader's
// rows, then a copy of 32 bits: 8 bytes held), one of a bitmap read to be shrunk (a copy of 32
// bits made first).
constexpr double kTrianglePixel = 35, kTriangleRow = 200;
constexpr TWork kRunLengthPixel{1, 8};
constexpr double kShrinkPixel = 0.6;
// A page of 4 KB of a block the allocator does not keep, faulted in and cleared by the system
// (a virtual machine's, busy: 13-16 µs).
constexpr double kFreshPage = 12000;
// A text placed (its face found, its advances laid out), a glyph of it drawn from the cache
// and each pixel of its em square blended (an em of 12 pixels about 0.2 µs a glyph, of 48 about
// 1 µs), and the elements of a glyph's outline when it is filled as one. An outline filled
// smoothed takes about what a solid fill does for each pixel of its em square, and, for each
// row, a time for each edge that crosses it: an upright edge a span's end, a slanted edge or a
// curve the cells it walks (an H of 100 pixels, four upright edges, takes about 29 µs played;
// a W, eight slanted ones, as much again and its fill's bands, below). A glyph taller than
// what it can reach costs rows beyond it too, as many again at most. Of a text filled as
// outlines every glyph's box is looked at (its outline made at that size when the font's face
// is asked for it), to pass over the glyphs out of view.
constexpr double kGlyphBox = 600;
constexpr double kText = 1800, kGlyph = 130, kGlyphPixel = 0.35, kOutlineElements = 60, kOutlinePixel = 0.05;
constexpr double kSlantedEdgeRow = 70, kUprightEdgeRow = 80;
// The rasteriser holds a fill's cells in a pool of a few kilobytes: a fill of more cells than
// it holds goes in bands of rows, each band walking again, row by row, every edge that crosses
// it (an upright edge a step a row, a slanted one cell by cell). The bands grow with the cells
// in view, each band's walk with the edges' rows, so a large glyph's fill grows as the square
// of its size, and the glyphs filled together on the same rows (a batch of outlines) share
// their bands: n of them take n times as many bands, each walking n times the edges. Charged
// for each slanted edge's row walked, for each band, a band standing for that many edges' rows
// in view (a W of 800 pixels, filled alone, takes about 1.3 ms, of 400 about 0.36 ms, of 200
// about 0.12 ms; two of 200 side by side about 0.44 ms, five about 2.8 ms).
constexpr double kBandWalk = 0.07;
// A wide pen's piece made, kept and sorted (about 100 bytes), the span it gives a row (each
// span a rectangle filled), a row of the stroke's height (its pieces' spans joined), a
// flattened point held. A line 6 pixels wide across 240 rows takes about 16 µs; a dotted one 2
// wide, of 450 pieces in 850 rows of pieces, about 20 µs.
constexpr TWork kWidePiece{10, 104}, kFlatPoint{5, 16};
constexpr double kPieceRow = 15, kStrokeRow = 45;
// An edge of a polygon made a region (48 bytes held), and its crossing of a row: found, sorted
// among the row's, made a span.
constexpr TWork kEdgeHeld{20, 48};
constexpr double kRowCrossing = 3;
// A region's rectangle walked or made by an operation (16 bytes held), or copied moved.
constexpr TWork kRegionRect{6, 16}, kMovedRect{5, 16};
// A rectangle of a clip region given to the painter on pixels, and each of its rows' spans.
constexpr double kClipSpan = 5, kClipSpanRow = 4;
// A solid one-pixel line's stroke set up over a drawing's (the painter's cosmetic stroker:
// 20,000 lines of 4 pixels take about 19 ms, 5,000 across 241 rows about 20 ms; a dashed
// pen's over its solid gaps takes less than as much again), a pixel of a one-pixel line, and
// a dash of a one-pixel pen: a run of its own for the painter.
constexpr double kCosmeticStroke = 360, kLinePixel = 11, kCosmeticDash = 5;
// The elements an outline of a widened path makes for each of the path's: two sides and a
// join of curves.
constexpr double kWidenedElements = 12;
// A path's element made, held (24 bytes).
constexpr TWork kPathElement{40, 24};

// The tests' probe of a play's steps, their guard and their clock.
std::atomic<void (*)()> gStepProbe{nullptr};
std::atomic<double> gTestGuard{-1};
std::atomic<double (*)()> gTestClock{nullptr};

// The wall clock (nanoseconds), read without a system call. A drawing's processor time grows no
// faster than kDrawingThreads times it: the last reading of the processor time plus that much
// of the wall time since bounds the processor time now. Under a test's clock both are that
// clock.
double WallNs() {
  if (auto clock = gTestClock.load(std::memory_order_relaxed)) return clock();
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The calling thread's last reading of its processor time, and the wall clock before it.
struct TCpuReading {
  double Cpu = 0, Wall = -HUGE_VAL;
};
thread_local TCpuReading tLastReading;

// The processor time the calling thread has spent drawing (nanoseconds), the painter's helper
// threads' with it (DrawingCpuNs): system calls, a few microseconds. Wall: the wall clock just
// before.
double ThreadCpuNs(double Wall) {
  if (auto clock = gTestClock.load(std::memory_order_relaxed)) {
    tLastReading = {};  // a test's reading says nothing of the thread's real clock
    return clock();
  }
  tLastReading = {DrawingCpuNs(), Wall};
  return tLastReading.Cpu;
}

// A play starting within this wall time of the thread's last reading starts from that reading
// (the next picture of a printed page, a play after its charge pass), where this is nothing
// against its guard.
constexpr double kReadingKept = 1e6;
constexpr double kKeptAgainstGuard = 1000;

double AreaOf(const QRectF& R) { return R.isValid() ? R.width() * R.height() : 0; }

// The elements a path's curves add when flattened for the painter (as many pieces as the
// square root of a curve's size; a hundred at the most, as the painter's flattening goes).
double CurvePoints(const QPainterPath& Out) {
  double n = 0;
  const int count = Out.elementCount();
  for (int i = 1; i + 2 < count; ++i) {
    const QPainterPath::Element to = Out.elementAt(i);
    if (!to.isCurveTo()) continue;
    // The point before the curve, the curve's element and its two data elements, each asked
    // of the path once (an ellipse is charged for its fill, its outline and on paper again).
    const QPainterPath::Element at[4] = {Out.elementAt(i - 1), to, Out.elementAt(i + 1), Out.elementAt(i + 2)};
    double control = 0;
    for (int k = 0; k < 3; ++k) control += std::hypot(at[k + 1].x - at[k].x, at[k + 1].y - at[k].y);
    n += std::min(std::sqrt(std::min(control, 1e12) / 2), 512.0);
    // Its two data elements are no curves of their own.
    i += 2;
  }
  return n;
}

// The charge pass's device: the picture's pixels at its own size, keeping nothing drawn on it.
class TNothingEngine final : public QPaintEngine {
public:
  TNothingEngine() : QPaintEngine(AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawRects(const QRect*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}
  Type type() const override { return User; }
};

// Its size is never asked by the pass (which keeps the picture's own as its device's bounds),
// only by the painter when it begins: one pixel.
class TNothingDevice final : public QPaintDevice {
public:
  QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
  int metric(PaintDeviceMetric M) const override {
    switch (M) {
      case PdmWidth: return 1;
      case PdmHeight: return 1;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 1;
    }
  }

private:
  mutable TNothingEngine FEngine;
};

}  // namespace

double PlayBound(std::size_t Bytes) { return kWorkPerByte * std::max<double>(double(Bytes), kLeastBytes); }

double PlayMemoryBound(std::size_t Bytes) { return kMemoryPerByte * std::max<double>(double(Bytes), kLeastBytes); }

TRecordPlayer::TChargeSurface::TChargeSurface() : Device(std::make_unique<TNothingDevice>()) {
  Painter.begin(Device.get());
  BegunPen = Painter.pen();
  BegunBrush = Painter.brush();
}

TRecordPlayer::TChargeSurface::~TChargeSurface() { Painter.end(); }

TRecordPlayer::TChargeSurface& TRecordPlayer::TChargeSurface::ThreadSurface() {
  // Begun for the thread's first pass (a painter begun and ended took half as much again as
  // the rest of setting up a pass of a small picture), ended with the thread.
  thread_local TChargeSurface surface;
  return surface;
}

bool TRecordPlayer::TChargeSurface::Untouched() const {
  // What the player sets up before its drawings, as it was begun.
  return Painter.isActive() && !Painter.hasClipping() && Painter.worldTransform().isIdentity() &&
         Painter.compositionMode() == QPainter::CompositionMode_SourceOver && Painter.pen() == BegunPen &&
         Painter.brush() == BegunBrush && Painter.opacity() == 1 && !Painter.testRenderHint(QPainter::Antialiasing);
}

void TRecordPlayer::StartGuard() {
  // A play may spend its device's time bound, whatever its drawings were charged; the charge
  // pass, which draws nothing, what a device may for the picture at its own size (past that
  // its estimates themselves went wrong, and the picture is cut where they did).
  FGuard = FCharging ? FBound * kDeviceTime : FBound;
  if (const double test = gTestGuard.load(std::memory_order_relaxed); test >= 0 && !FCharging) FGuard = test;
  const double wall = WallNs();
  FWallKnown = FLastSample = wall;
  // Started from the last reading and the wall time since, the play starts from its processor
  // time then or a little more: a guard passed is seen that little later.
  const double since = wall - tLastReading.Wall;
  if (!gTestClock.load(std::memory_order_relaxed) && since >= 0 && since <= kReadingKept &&
      FGuard >= kReadingKept * kKeptAgainstGuard)
    FCpuStart = tLastReading.Cpu + since;
  else
    FCpuStart = ThreadCpuNs(wall);
  FCpuKnown = FCpuStart;
}

void TRecordPlayer::StartBounds() {
  FMemoryBound = kDeviceMemory;
  // Paper, PDF files and recordings take elements, whatever their resolution: a play may take
  // twice what the picture may at its own size, its raster patches' shadow among it (drawn at
  // the resolution that keeps it within half of that: the picture's own, at the least).
  if (!FRaster) {
    const QPaintEngine* engine = FPainter ? FPainter->paintEngine() : nullptr;
    const QPaintEngine::Type type = engine ? engine->type() : QPaintEngine::User;
    FPaperRates = type == QPaintEngine::Pdf ? &kPdfRates : type == QPaintEngine::Picture ? &kRecordingRates : &kOtherPaperRates;
    FBound = PlayBound(Records.Data().size()) * kPaperTime;
    StartGuard();
    return;
  }
  // The pixels the play shows against the picture's at its own size: a play may take as much
  // longer as it has more of them.
  const QSize natural = Records.NaturalSize();
  const double own = double(std::max(natural.width(), 1)) * std::max(natural.height(), 1);
  const double shown = AreaOf(FBase.mapRect(FTarget) & QRectF(FDeviceBounds));
  FBound = PlayBound(Records.Data().size()) * std::max(1.0, shown / own) * kDeviceTime;
  StartGuard();
}

void SetMetafileStepProbe(void (*Probe)()) { gStepProbe.store(Probe); }

void SetMetafileGuardForTests(double Nanoseconds) { gTestGuard.store(Nanoseconds); }

void SetMetafileCpuClockForTests(double (*Clock)()) { gTestClock.store(Clock); }

double TRecordPlayer::CpuSpent() const {
  // A play within a millisecond of its start spent at most the wall time since: the clock's
  // system call is left to longer ones (a printed page plays a picture in much less).
  if (FCpuKnown == FCpuStart)
    if (const double since = WallNs() - FWallKnown; since < kSampleEvery) return since;
  return std::max(0.0, ThreadCpuNs(WallNs()) - FCpuStart);
}

bool TRecordPlayer::Going() {
  if (FOverBound || FAbandoned) return false;
  if (auto probe = gStepProbe.load(std::memory_order_relaxed)) probe();
  return Checked();
}

bool TRecordPlayer::CheckedForPage() {
  // A shadow's drawing is its page's play's work: its guard and its job are the page's.
  if (FGuardOf->Checked()) return !FOverBound && !FAbandoned;
  if (FGuardOf->Abandoned()) FAbandoned = true;
  else FOverBound = true;
  return false;
}

bool TRecordPlayer::SampleGuard() {
  // The guard is looked at every few steps, as many as take about a millisecond together (at
  // most kMaxSampleSteps), so a guard passed is seen within milliseconds of it. The processor
  // time takes a system call: it is read only once the last reading and the wall time since
  // could have passed the guard, so a play well within it (every picture of a printed page, a
  // million small drawings) reads the wall clock alone.
  FSinceSample = 0;
  const double wall = WallNs(), between = wall - FLastSample;
  FLastSample = wall;
  if (between < kSampleEvery) FSampleEvery = std::min(FSampleEvery * 2, kMaxSampleSteps);
  else if (between > 4 * kSampleEvery) FSampleEvery = std::max(FSampleEvery / 4, 1);
  if (FCpuKnown + kDrawingThreads * (wall - FWallKnown) - FCpuStart <= FGuard) return true;
  const double now = ThreadCpuNs(wall);
  FCpuKnown = now;
  FWallKnown = wall;
  if (now - FCpuStart <= FGuard) return true;
  FOverBound = true;
  FGuarded = true;
  return false;
}

namespace {

// The work of Area pixels at Rate crossed by Rows rows of edges (PixelWork); of Rows rows of a
// clip of ClipSpans spans blended apart (ClippedRowWork); of a box on pixels of Width x Height,
// Elements elements, its pixels at Rate (BoxWork). Here once, for the members and the
// rectangle's charge alike.
inline TWork PixelWorkOf(double Area, double Rows, double Rate) { return {Area * Rate + Rows * kScanCrossing}; }

inline double ClippedRowWorkOf(double Rows, double ClipSpans, double Rate) {
  return Rows * ClipSpans * (Rate <= kSolidPixel ? kClippedSolidSpan : kClippedSpan);
}

inline bool Copied(int Rop2) { return Rop2 == R2_COPYPEN || Rop2 == R2_BLACK || Rop2 == R2_WHITE; }

inline double PixelRateOf(int Rop2, bool Solid) {
  // A mix of bits reads the pixels it writes, a row at a time.
  return Solid && Copied(Rop2) ? kSolidPixel : kMixedPixel;
}

// A box's pixels and rows: a solid colour copied, a pattern or a hatch copied (its tile's row
// set up for each), a mix of bits. A page's shadow fills a box a few rows at a time, never
// waking the painter's threads.
struct TBoxRates {
  double Pixel, Row;
};
inline TBoxRates BoxRatesOf(int Rop2, bool Solid, bool PageShadow) {
  const bool copied = Copied(Rop2);
  if (Solid && copied) return {kSolidPixel, kAreaRow};
  if (PageShadow) return {kShadowBoxPatternPixel, kAreaRow};
  return copied ? TBoxRates{kPatternPixel, kPatternRow} : TBoxRates{kMixedPixel, kMixedRow};
}

// A box's charge: its pixels and rows at Rates, its elements, the drawing and the clip's spans
// its rows cross (PixelWorkOf's and ClippedRowWorkOf's rates, for boxes of any size at once).
inline TBoxCharge BoxChargeOf(double Elements, TBoxRates Rates, double ClipSpans) {
  const TWork elements = kRasterElement * Elements;
  return {.Rate = Rates.Pixel,
          .ElementTime = elements.Time,
          .ElementBytes = elements.Bytes,
          .ElementKept = elements.Kept,
          .Drawing = kDrawing,
          .AreaRow = Rates.Row,
          .ClipSpans = ClipSpans,
          .SpanRate = Rates.Pixel <= kSolidPixel ? kClippedSolidSpan : kClippedSpan};
}

inline TWork BoxWorkOf(double Width, double Height, double Elements, TBoxRates Rates, double ClipSpans) {
  return BoxChargeOf(Elements, Rates, ClipSpans).Of(Width, Height);
}

}  // namespace

TWork TRecordPlayer::PixelWork(double Area, double Rows, double Rate) const { return PixelWorkOf(Area, Rows, Rate); }

double TRecordPlayer::PixelRate(bool Solid) const { return PixelRateOf(S.Rop2, Solid); }

double TRecordPlayer::ClippedRowWork(double Rows, double Rate) const { return ClippedRowWorkOf(Rows, FClipSpans, Rate); }

TWork TRecordPlayer::BoxWork(double Width, double Height, double Elements, bool Solid) const {
  return BoxWorkOf(Width, Height, Elements, BoxRatesOf(S.Rop2, Solid, FPageShadow), FClipSpans);
}

TBoxCharge TRecordPlayer::BoxCharge(double Elements, bool Solid) const {
  return BoxChargeOf(Elements, BoxRatesOf(S.Rop2, Solid, FPageShadow), FClipSpans);
}

TBoxCharge TRecordPlayer::RectangleCharge(bool Solid, bool Plain, bool Outlined) const {
  TBoxCharge charge = BoxCharge(5, Solid);
  if (Plain) {
    charge.ElementTime = 0;
    charge.Drawing = kPlainRectangle;
    // With a one-pixel outline, among the run's rectangles given to the painter at once: the
    // outline's pixels, each row's two and each column's two.
    if (Outlined) {
      charge.Drawing = kOutlinedRectangle;
      charge.AreaRow += 2 * kLinePixel;
      charge.AreaColumn += 2 * kLinePixel;
    }
  }
  return charge;
}

bool TRecordPlayer::AffordArea(const QRectF& Out, double Elements, bool Solid) {
  if (!FRaster)
    return Afford(TWork{Paper().Drawing + Elements * Paper().BoxElement + (S.Pen->Null() ? Paper().FilledBox : 0) +
                        (Solid ? 0 : Paper().Pattern)} +
                  kVectorElement * Elements);
  const QRectF r = Out.normalized() & QRectF(FReach);
  return Afford(r.isValid() ? BoxWork(r.width(), r.height(), Elements, Solid) : BoxWork(0, 0, Elements, Solid));
}

bool TRecordPlayer::AffordArea(const QRect& Out, double Elements, bool Solid) {
  if (!FRaster || !Out.isValid() || !FReach.isValid()) return AffordArea(QRectF(Out), Elements, Solid);
  return AffordBox(Out, BoxCharge(Elements, Solid));
}

const TPaperRates& TRecordPlayer::Paper() const { return FPaperRates ? *FPaperRates : kOtherPaperRates; }

TWork TRecordPlayer::PaperWork(double Lines, double Curves) const {
  const TPaperRates& r = Paper();
  return TWork{r.Drawing + Lines * r.Element + Curves * r.CurveElement} + kVectorElement * (Lines + Curves);
}

TWork TRecordPlayer::PaperPathWork(const QPainterPath& Out) const {
  double curves = 0;
  for (int i = 0; i < Out.elementCount(); ++i)
    if (Out.elementAt(i).type == QPainterPath::CurveToElement || Out.elementAt(i).type == QPainterPath::CurveToDataElement) ++curves;
  return PaperWork(double(Out.elementCount()) - curves, curves);
}

bool TRecordPlayer::AffordImage(const QRectF& Out) {
  if (!FRaster) return Afford(PaperWork(4, 0));
  const QRectF r = Out.normalized() & QRectF(FReach);
  const double w = r.isValid() ? r.width() : 0, h = r.isValid() ? r.height() : 0;
  TWork work = PixelWork(w * h, 0, kImagePixel) + kRasterElement * 4;
  work.Time += kDrawing + h * kAreaRow + ClippedRowWork(h, kImagePixel);
  return Afford(work);
}

TWork TRecordPlayer::FillWork(const QPainterPath& Out, const QBrush* Brush) const {
  // The brush given, or the one selected (a solid colour or, as far as its cost goes, a tile).
  const Qt::BrushStyle style = Brush ? Brush->style() : S.Brush->Style == BS_SOLID ? Qt::SolidPattern : Qt::Dense4Pattern;
  const bool gradient = style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern || style == Qt::ConicalGradientPattern;
  if (!FRaster) return PaperPathWork(Out) + TWork{gradient ? Paper().Gradient : style == Qt::SolidPattern ? 0 : Paper().Pattern};
  const double n = Out.elementCount() + CurvePoints(Out);
  const double h = std::max(1, FReach.height());
  double crossings = 0;
  const int count = Out.elementCount();
  double y = count > 0 ? Out.elementAt(0).y : 0;
  for (int i = 1; i < count; ++i) {
    const double next = Out.elementAt(i).y;
    crossings += std::min(std::abs(next - y), h);
    y = next;
  }
  const QRectF box = Out.controlPointRect().adjusted(-1, -1, 1, 1) & QRectF(FReach);
  // A pattern's tile is set up for each row's span, over what a solid colour's fill takes; a
  // mix of bits reads the pixels it writes.
  const bool pattern = !gradient && style != Qt::SolidPattern, copied = Copied(S.Rop2);
  const double rate = gradient ? kGradientPixel : !pattern ? PixelRate(true) : copied ? kSolidPixel + kPatternPixel : kMixedPixel;
  TWork w = PixelWork(AreaOf(box), crossings, rate) + kRasterElement * n;
  w.Time += kDrawing + (pattern ? box.height() * (copied ? kPatternRow : kMixedRow) : 0) + ClippedRowWork(box.height(), rate);
  return w;
}

TWork TRecordPlayer::StrokeWork(const QPainterPath& Out, const QPen& Pen) const {
  if (Pen.style() == Qt::NoPen) return {};
  if (!FRaster)
    return PaperPathWork(Out) + TWork{Paper().Stroke - Paper().Drawing + (Pen.style() != Qt::SolidLine ? Paper().Dashed : 0)};
  const double rate = PixelRate(true);
  if (StrokesWide(Pen)) {
    const TWideWork w = WideStrokeWork(Out, WidePen(Pen), FReach);
    // The pieces made (a band of rows at a time when there are many: those of a band held at
    // once, the figures walked again for each further band).
    TWork work = TWork{kWidePiece.Time * w.Pieces, kWidePiece.Bytes * w.HeldPieces} + kFlatPoint * w.Points +
                 PixelWork(w.Area, 0, rate);
    const double height = std::clamp(Out.controlPointRect().height() + Pen.widthF(), 0.0, double(std::max(FReach.height(), 1)));
    work.Time += kDrawing + w.Rows * kPieceRow + height * kStrokeRow + ClippedRowWork(w.Rows, rate) +
                 (w.Bands - 1) * w.Points * kFlatPoint.Time;
    return work;
  }
  const double n = Out.elementCount() + CurvePoints(Out);
  // A one-pixel line: a row or a column for each pixel along it, and a run for each dash.
  // The length, for the dashes, only of a dashed line: most lines are solid.
  const bool dashed = Pen.style() != Qt::SolidLine;
  const double side = std::max(FReach.width(), FReach.height());
  double rows = 0, length = 0;
  // Each element read once: the path's elements are the library's calls.
  const int count = Out.elementCount();
  double x = count > 0 ? Out.elementAt(0).x : 0, y = count > 0 ? Out.elementAt(0).y : 0;
  for (int i = 1; i < count; ++i) {
    const QPainterPath::Element& to = Out.elementAt(i);
    const double dx = std::abs(to.x - x), dy = std::abs(to.y - y);
    x = to.x;
    y = to.y;
    rows += std::min(std::max(dx, dy) + 1, 2 * side);
    if (dashed) length += std::min(std::hypot(dx, dy), 2 * side);
  }
  double period = 0;
  if (dashed)
    for (qreal d : Pen.dashPattern()) period += d;
  const double dashes = !dashed || period <= 0 ? 0 : length / period * Pen.dashPattern().size() / 2;
  TWork work = kRasterElement * n;
  work.Time += kDrawing + (dashed ? 0 : kCosmeticStroke) + rows * kLinePixel + dashes * kCosmeticDash + ClippedRowWork(std::min(rows, double(FReach.height())), rate);
  return work;
}

TWork TRecordPlayer::WidenWork(const QPainterPath& Out, const QPen& Pen) const {
  double n = Out.elementCount() + CurvePoints(Out);
  double period = 0;
  for (qreal d : Pen.dashPattern()) period += d * std::max<qreal>(1, Pen.widthF());
  if (Pen.style() != Qt::SolidLine && period > 0) {
    double length = 0;
    for (int i = 1; i < Out.elementCount(); ++i)
      length += std::hypot(Out.elementAt(i).x - Out.elementAt(i - 1).x, Out.elementAt(i).y - Out.elementAt(i - 1).y);
    n += std::min(length, 1e15) / period * Pen.dashPattern().size();
  }
  return kPathElement * (n * kWidenedElements);
}

TWork TRecordPlayer::ClipWork(const QRegion& Clip) const {
  // On paper each rectangle is written (a figure of four elements); on pixels the painter
  // makes the spans of each row within the region's box (in the room of the clip it replaces).
  if (!FRaster) return TWork{Paper().ClipRect * Clip.rectCount()} + kVectorElement * (4.0 * Clip.rectCount());
  const QRectF box = QRectF(Clip.boundingRect()) & QRectF(FReach);
  return {Clip.rectCount() * kClipSpan + FClipSpanRows * kClipSpanRow + box.height() * kAreaRow, ClipRoom()};
}

TWork TRecordPlayer::RegionWork(double Walked, double Rects) const { return kRegionRect * (Walked + Rects); }

TWork TRecordPlayer::MovedRegionWork(double Rects) const { return kMovedRect * Rects; }

TWork TRecordPlayer::PathPointsWork(const QPainterPath& Out) const { return kFlatPoint * (Out.elementCount() + CurvePoints(Out)); }

TWork TRecordPlayer::ScanWork(const TScanWork& Scan, double Rects) const {
  // Edges sorted and kept, rows crossed (a crossing found and sorted in its row), rectangles made.
  // A row's crossings are sorted: each costs the more, the more the row has.
  const double rows = std::max(1, FReach.height()), perRow = Scan.Crossings / rows;
  TWork w = kEdgeHeld * Scan.Edges + kRegionRect * Rects;
  w.Time += Scan.Edges * std::log2(Scan.Edges + 2) * 10 + Scan.Crossings * (kRowCrossing + 1.5 * std::log2(perRow + 2));
  return w;
}

TWork TRecordPlayer::TrianglesWork(double Pixels, double Rows, double Raster) const {
  return {Pixels * kTrianglePixel + Rows * kTriangleRow, Raster * 4};
}

TWork TRecordPlayer::RunLengthWork(double Pixels) const { return kRunLengthPixel * Pixels; }

TWork TRecordPlayer::ShrinkWork(double Pixels) const { return {Pixels * kShrinkPixel, Pixels * 4}; }

TWork TRecordPlayer::FreshBlockWork(double Bytes) const { return {Bytes >= kKeptBlockBytes ? Bytes / 4096 * kFreshPage : 0}; }

bool TRecordPlayer::AffordPixels(std::int64_t Pixels) { return Afford(kBitmapPixel * double(std::max<std::int64_t>(Pixels, 0))); }

bool TRecordPlayer::GlyphsOutlined(double Em) const {
  const QPaintDevice* device = FPainter && !FCharging ? FPainter->device() : nullptr;
  return GlyphsFilledAsOutlines(Em, FRaster, device ? device->logicalDpiY() : 0);
}

bool TRecordPlayer::AffordGlyphs(qsizetype Glyphs, double Em, const QRectF& Cell, const TEdgeRows& Edges) {
  const double n = double(std::max<qsizetype>(Glyphs, 0));
  const bool outlines = GlyphsOutlined(Em);
  // On paper, in PDF files and in recordings a glyph is text, and only one larger than a page
  // its outline.
  if (!FRaster)
    return Afford(TWork{Paper().Text + n * (outlines ? Paper().OutlineGlyph : Paper().Glyph), 0,
                        kVectorElement.Kept * n * (outlines ? kOutlineElements : 1)});
  // A glyph drawn from the cache is one no larger than it keeps (larger ones are outlines).
  const double cached = std::min(Em, 64.0);
  TWork w{kText + n * (kGlyph + (outlines ? 0 : cached * cached * kGlyphPixel))};
  if (outlines) {
    // Every glyph's box is looked at; the outlines of those whose box reaches the device are
    // made and filled, the others passed over.
    const double cell = AreaOf(Cell), filled = cell > 0 ? std::min(n, std::ceil(n * AreaOf(Cell & QRectF(FReach)) / cell) + 1) : n;
    const double reach = FReach.height(), area = std::min(Em * Em, AreaOf(QRectF(FReach)));
    const double shown = std::min(Em, reach), rows = shown + std::min(std::max(0.0, Em - reach), reach);
    const double edgeRow = Edges.Slanted * kSlantedEdgeRow + Edges.Upright * kUprightEdgeRow;
    // The glyphs filled together whose cells a band holds: a batch's (as many as its elements
    // hold) of those in view, fewer where they are drawn over each other (a text less than half
    // an em long a glyph: they add to the same cells), of those the ones on a band's rows (a
    // text's rows in view against a glyph's).
    const double batch = std::ceil(kGlyphOutlineBatchElements / std::max(Edges.Elements, 1.0));
    const double spread = std::min(1.0, 2 * std::max(Cell.width(), Cell.height()) / std::max(n * Em, 1.0));
    const double textRows = std::max(shown, (Cell & QRectF(FReach)).height());
    const double together = std::max(1.0, std::min(filled, batch) * spread) * (textRows > 0 ? shown / textRows : 1);
    const double bands = rows * Edges.Slanted * shown * (Edges.Slanted + Edges.Upright) * together * kBandWalk;
    w += kRasterElement * (kOutlineElements * filled) +
         TWork{n * kGlyphBox + (area * kOutlinePixel + rows * edgeRow + bands) * filled};
  }
  w.Time += ClippedRowWork(std::min(Em, double(FReach.height())) * n, kMixedPixel);
  return Afford(w);
}
