#pragma once
// Private to the metafile player (MetafilePlay*.cpp): where reading found the records, a
// record's fields read within its bytes, the drawing objects and the device context a play
// keeps, and the player that the EMF and WMF record tables drive.
//
// Spaces: a record's logical coordinates go through the world transform (EMF) and the mapping
// (map mode, window and viewport) to the recording's device; the frame maps that device onto
// the target rectangle, and the painter's own transform takes the target to the painter's
// device. The player draws in the painter's device pixels ("out"), so that it can keep GDI's
// pixel rules on a raster painter; ToOut is the whole chain, recomputed when a part changes.
#include "core/Coord.h"
#include "gui/metafile/MetafilePlayBitmaps_p.h"
#include "gui/metafile/MetafilePlayDraw_p.h"
#include "gui/metafile/MetafilePlayRecord_p.h"
#include "gui/metafile/MetafilePlayText_p.h"
#include "gui/metafile/MetafilePlayScan_p.h"
#include "gui/metafile/MetafilePlayWide_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/QtBridge_p.h"
#include "gui/Background.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <variant>
#include <vector>

// ---------------------------------------------------------------- reading

struct TMetafileRecords::TLayout {
  std::size_t First = 0;  // the first record after the header
  std::size_t End = 0;    // just past the end record
  std::size_t Count = 0;  // records from First to End
  std::size_t Handles = 0;  // entries of the object table the records may use
  // EMF: the reference device's pixels per millimetre, and the frame in its pixels.
  // WMF: the frame is the window its records start drawing in, in logical units.
  double PixelsPerMmX = 96 / 25.4, PixelsPerMmY = 96 / 25.4;
  QRectF Frame;
  bool Placeable = false;
  // The first record that draws what cannot be drawn here, named ('' when none).
  String Lost;
};

// ---------------------------------------------------------------- drawing objects

// A WMF region (logical units).
struct TPlayRegion {
  QRegion Area;
};

// What a WMF record makes that takes a slot of the object table and draws nothing here (a
// bitmap, which only a memory device selects).
struct TPlayInert {};

using TPlayObject = std::variant<std::monostate, std::shared_ptr<const TPlayPen>, std::shared_ptr<const TPlayBrush>,
                                 std::shared_ptr<const TPlayFont>, std::shared_ptr<const TPlayPalette>,
                                 std::shared_ptr<const TPlayRegion>, TPlayInert>;

// ---------------------------------------------------------------- the device context

// What SAVEDC keeps and RESTOREDC brings back.
struct TPlayDc {
  int MapMode = MM_TEXT;
  QPointF WinOrg, VpOrg;
  QSizeF WinExt{1, 1}, VpExt{1, 1};
  QTransform World;
  std::shared_ptr<const TPlayPen> Pen;
  std::shared_ptr<const TPlayBrush> Brush;
  std::shared_ptr<const TPlayFont> Font;
  std::shared_ptr<const TPlayPalette> Palette;
  QRgb TextColour = 0xFF000000, BkColour = 0xFFFFFFFF;
  bool Opaque = true;  // background mode
  unsigned TextAlign = TA_LEFT | TA_TOP;
  bool Winding = false;  // polygon fill mode
  int Rop2 = R2_COPYPEN;
  int StretchMode = BLACKONWHITE;  // how a bitmap shrunk by a blit loses pixels (ShrinkPixels)
  int CharExtra = 0;
  QPointF Position;  // the current position, logical
  QPoint BrushOrg;
  bool Clockwise = false;  // arc direction
  double MiterLimit = 10;
  unsigned Layout = 0;  // LAYOUT_RTL (mirrored drawing), LAYOUT_BITMAPORIENTATIONPRESERVED
  bool Clipped = false;
  QRegion Clip;  // out pixels
  // The meta region (SETMETARGN): every clip lies within it; Clip is already within it.
  bool MetaClipped = false;
  QRegion Meta;  // out pixels
  // SetTextJustification (WMF): extra logical units spread over the next texts' breaks, an
  // equal share each; the units left over (BreakRest, of the extra's sign, fewer than the
  // breaks) go one to a break, to the first breaks drawn, whichever text of the line holds them.
  int BreakExtra = 0, BreakCount = 0, BreakRest = 0;
};

// The estimated work of a drawing: its time (nanoseconds of this machine's kind) and the
// memory it holds at once (bytes).
// The estimated work of a drawing: its time (nanoseconds of this machine's kind), the memory
// it holds while it is made (bytes), and what the device keeps of it after (a page's content,
// held until the page ends).
struct TWork {
  double Time = 0, Bytes = 0, Kept = 0;
  TWork& operator+=(const TWork& W) {
    Time += W.Time;
    Bytes += W.Bytes;
    Kept += W.Kept;
    return *this;
  }
  friend TWork operator+(TWork A, const TWork& B) { return A += B; }
  friend TWork operator*(TWork A, double K) { return {A.Time * K, A.Bytes * K, A.Kept * K}; }
};

// The charge of a box of whole pixels on pixels (MetafilePlayCost.cpp's BoxWork), its rates and
// the state's part of it looked up once: a run of rectangles charges each of its boxes here.
struct TBoxCharge {
  double Rate = 0;                                   // of a pixel
  double ElementTime = 0, ElementBytes = 0, ElementKept = 0;  // of the box's elements together
  double Drawing = 0, AreaRow = 0, AreaColumn = 0;   // of the drawing, of a row of it, of a column
  double ClipSpans = 0, SpanRate = 0;                // the clip's spans in a row, each blended apart
  TWork Of(double Width, double Height) const {
    TWork w{Width * Height * Rate + ElementTime, ElementBytes, ElementKept};
    w.Time += Drawing + Height * AreaRow + Width * AreaColumn + Height * ClipSpans * SpanRate;
    return w;
  }
};

// The time a picture of Bytes may take at its own size, and the memory it may hold
// (MetafilePlayCost.cpp).
double PlayBound(std::size_t Bytes);
double PlayMemoryBound(std::size_t Bytes);
// The rectangles a region operation (RGN_AND ... RGN_COPY) of A and B may make at the most,
// found from their bands before it is done (MetafilePlayDc.cpp).
double RegionOpRects(const QRegion& A, const QRegion& B, int Mode);
// The rectangles the union of Rects may hold at the most (MetafilePlayDc.cpp).
double UnionRects(const std::vector<QRect>& Rects);

struct TPaperRates;  // what paper's writers take (MetafilePlayCost.cpp)

// One play of a metafile's records onto a painter, the charge pass that decides where every
// play stops, or a walk that gathers the records' texts. Lives for one Render, Cut or Texts
// call: the records stay untouched. Its methods are grouped as their files hold them.
//
// The device context's invariants, asserted after every record a play plays (CheckDc; the charge
// pass before it goes through the same records with the same context): a pen, a brush and a
// font are always selected; the mix mode is one of GDI's sixteen; saved states number at most
// kMaxSavedStates; the object table has at least one slot, every slot before FFirstFree is
// taken; a clip region is empty when there is no clip, and in the charge pass holds at most
// kMaxClipRects rectangles (asserted where the regions change, CheckClip); the mapping to the
// painter's pixels is finite and invertible (asserted where it is set, the one place it
// changes); what a drawing can reach lies within the device; the memory held stays within the
// bound (the work charged in the charge pass is held within its bound where it is charged,
// Afford); every drawing was charged before the painter was given it (asserted where every
// drawing passes, BeginDraw). A run of rectangle records (RectangleRun) changes none of them
// but the work charged, and is checked once, after it.
class TRecordPlayer : private TDrawingWatch {
public:
  // A play of the records before the cut onto Painter (ClipToTarget: the painter's clip narrowed
  // to Target for the play, RenderCosted), or, without a painter, a walk gathering their texts.
  TRecordPlayer(const TMetafileRecords& Records, QPainter* Painter, const QRectF& Target, std::vector<TKeptText>* Texts,
                bool ClipToTarget, const TMetafileRecords::TCut& Cut);
  // The charge pass: every record at the picture's own size (96 dpi, on pixels), each drawing
  // charged and none drawn, until one would pass Bound.
  TRecordPlayer(const TMetafileRecords& Records, double Bound);
  ~TRecordPlayer();
  TRecordPlayer(const TRecordPlayer&) = delete;
  TRecordPlayer& operator=(const TRecordPlayer&) = delete;

  // ---- playing the records (MetafilePlay.cpp)
  // Plays the records in order, through the format's table, until the end record, the records
  // it was given, its bound or the drawing being abandoned.
  void Play();
  // The records played whole: those before the one that stopped the play.
  std::size_t Played() const { return FPlayed; }
  // A record (counted from the first after the header) as the messages count it.
  std::int64_t MessageIndex(std::size_t Record) const;

  // ---- the device context (MetafilePlayDc.cpp)
  const TMetafileRecords& Records;
  const TMetafileRecords::TLayout& Layout;
  const bool Enhanced;
  TPlayDc S;

  void SaveDc();
  void RestoreDc(int Which);  // negative: that many back; positive: that saved state
  // The object table; an index beyond it, or a slot of another kind, gives nothing.
  void Keep(std::size_t Index, TPlayObject Object);
  // WMF: the first free slot.
  void KeepFirstFree(TPlayObject Object);
  void Forget(std::size_t Index);
  const TPlayObject* Object(std::size_t Index) const;
  void Select(std::size_t Index);
  void SelectStock(std::uint32_t Stock);
  // A colour of a record: an RGB value, a palette index (0x01 in the high byte) or a palette
  // RGB (0x02), resolved with the palette selected.
  QRgb Colour(std::uint32_t ColorRef) const;
  // Asserts the invariants above (those of the clip regions where they change: CheckClip).
  void CheckDc() const;
  void CheckClip() const;

  // Mapping changes; every one recomputes ToOut.
  void MappingChanged();
  void SetMapMode(int Mode);
  void SetWindowOrg(QPointF P);
  void SetWindowExt(QSizeF E);
  void SetViewportOrg(QPointF P);
  void SetViewportExt(QSizeF E);
  void ScaleWindowExt(double XNum, double XDenom, double YNum, double YDenom);
  void ScaleViewportExt(double XNum, double XDenom, double YNum, double YDenom);
  void SetWorldTransform(const QTransform& T);
  void ModifyWorldTransform(const QTransform& T, int Mode);
  // Layout flags: a right-to-left layout mirrors the drawing about the picture's vertical
  // middle (its text placed mirrored, its glyphs upright; its bitmaps mirrored unless their
  // orientation is preserved).
  void SetLayout(std::uint32_t Flags);

  // Logical to out.
  QTransform ToOut;
  // The same without the layout's mirror: the mapping glyphs stand in.
  QTransform GlyphsToOut;
  // The recording's device to out (EMF regions and clip rectangles of device units).
  QTransform DeviceToOut;
  [[gnu::always_inline]] QPointF Out(QPointF Logical) const { return Held(OutExact(Logical)); }
  [[gnu::always_inline]] QPointF OutExact(QPointF Logical) const {
    // Every point of every record comes here: an axis-aligned mapping (the usual one) is worked
    // out inline, as the painter's general map would.
    const QPointF p = FAxisAligned ? QPointF(Logical.x() * ToOut.m11() + ToOut.dx(), Logical.y() * ToOut.m22() + ToOut.dy())
                                   : ToOut.map(Logical);
    return QPointF(ClampCoord(p.x()), ClampCoord(p.y()));
  }
  // An out point held to the device's whole units where the device has them, or to a fraction
  // of them (FUnitSteps).
  [[gnu::always_inline]] QPointF Held(QPointF P) const {
    // Every point of every record comes here, most to whole units (pixels, a printer's dots).
    if (FUnitSteps == 1) return QPointF(RoundHalfAway(P.x()), RoundHalfAway(P.y()));
    if (!FUnitSteps) return P;
    // Steps are a power of two: a step's length is exact, and multiplying by it is dividing by
    // the steps (a division takes several times as long).
    return QPointF(RoundHalfAway(P.x() * FUnitSteps) * FUnitStep, RoundHalfAway(P.y() * FUnitSteps) * FUnitStep);
  }
  // The nearest whole number, halves away from zero and the sign kept, as std::round gives it,
  // worked out inline (the library's call cost more than the rest of holding a point). Numbers
  // of 2^52 and more are whole already.
  static double RoundHalfAway(double V) {
    if (!(std::abs(V) < 0x1p52)) return V;
    const double whole = double(static_cast<long long>(V)), rest = V - whole;
    return std::copysign(whole + double(rest >= 0.5) - double(rest <= -0.5), V);
  }
  // Out length of a logical width along x (pens, advances).
  double OutWidth(double Logical) const;

  // Clipping: the records' clip region, given to the painter only before something is drawn
  // and only when it differs from the one the painter has (a run of clip records costs no
  // drawing; a region set again and again is not written again and again).
  void ClipToRect(const QRectF& Logical, bool Exclude);
  void ClipToRegion(const QRegion* Out, int Mode);  // null: none (RGN_COPY) / as it is
  void OffsetClip(QPointF Logical);
  // The clip becomes the meta region, the clip within it none.
  void SetMetaRegion();
  // The region of out pixels a polygon of out points covers within Within (and the device),
  // its work charged before it is made; empty, and the play ended, when it is past the bound
  // or would hold more rectangles than a clip may.
  QRegion PolygonRegion(const QPolygonF& Out, Qt::FillRule Rule, const QRect& Within);
  QRegion PolygonRegion(const QPolygonF& Out, Qt::FillRule Rule) { return PolygonRegion(Out, Rule, FDeviceBounds); }
  // The union of rectangles of out pixels, charged the same way.
  QRegion JoinRegion(const std::vector<QRect>& Rects);
  // The region of a WMF region object (logical) in out pixels.
  QRegion RegionOut(const QRegion& Logical);
  // Whether out rectangle R can change anything.
  bool Reaches(const QRectF& R) const;
  // Where every drawing passes once its work is charged, before the painter is given anything:
  // asserts it was charged, gives the painter the records' clip (for what the drawing can reach
  // within Box, out pixels) when it has another, and the mix mode Rop2 (-1: none, the drawing
  // sets its own); false when nothing is to be drawn (the charge pass, a clip past the bound).
  bool BeginDraw(int Rop2, const QRectF& Box);

  // ---- the cost bound (MetafilePlayCost.cpp)
  // Every drawing is charged its estimated work (time, and memory held) before the painter
  // does it. In the charge pass, at the picture's own size, the work of all drawings so far is
  // held against the picture's bound: the drawing that would pass it is not done and the play
  // ends there, which cuts the picture there for every play. A play on a device charges the
  // same estimates in its own pixels: past its device's memory it stops, and the picture is
  // named; its time is counted, not held (the guard holds what it really spends). Afford is
  // where every charge passes. Inline: a picture of a million small drawings passes here once
  // for each.
  bool Afford(TWork W) {
    if (!FPainter) return true;  // a walk for texts draws nothing
    if (FOverBound || !Checked()) return false;
    // A NaN estimate is past any bound.
    auto held = [](double V) { return V >= 0 ? V : V < 0 ? 0 : HUGE_VAL; };
    const double time = held(W.Time), bytes = held(W.Bytes), kept = held(W.Kept);
    // The drawing's memory is held while it is made, what the device keeps of it until the
    // end. The estimate of time decides at the picture's own size alone, where the picture is
    // cut: a play on a device goes on whatever its drawings are estimated to take there (what
    // it really spends is the guard's), and only what its device would hold stops it here.
    const bool late = FCharging && !(time <= FBound - FWork);
    if (late || !(FHeld + bytes + kept <= FMemoryBound)) {
      FOverBound = true;
      return false;
    }
    FWork += time;
    FHeld += kept;
    FCharged = true;
    return true;
  }
  // A box of out pixels filled, of Elements elements on paper, with a solid colour (else a
  // pattern, a gradient or a bitmap), in the mix mode in force.
  bool AffordArea(const QRectF& Out, double Elements, bool Solid);
  // The same for a box of whole pixels, valid: the same charge, worked out in whole numbers
  // (a rectangle of a picture of a million of them passes here once each).
  bool AffordArea(const QRect& Out, double Elements, bool Solid);
  // A box of whole pixels, valid, on pixels within a valid reach, charged as Charge says (the
  // state's BoxCharge): its overlap with the reach, as the rectangles' intersection gives it,
  // none when they only touch.
  bool AffordBox(const QRect& Out, const TBoxCharge& Charge) {
    const int left = std::max(Out.left(), FReach.left()), top = std::max(Out.top(), FReach.top());
    const int right = std::min(Out.right(), FReach.right()) + 1, bottom = std::min(Out.bottom(), FReach.bottom()) + 1;
    return Afford(right > left && bottom > top ? Charge.Of(right - left, bottom - top) : Charge.Of(0, 0));
  }
  bool AffordPixels(std::int64_t Pixels);  // a bitmap made from a record
  // A bitmap drawn scaled into a box of out pixels (on paper a figure of four corners).
  bool AffordImage(const QRectF& Out);
  // The rows a text's glyphs, filled as outlines, cross with their edges for each pixel of
  // their em, on the average over its glyphs: slanted edges and curves (which the rasteriser
  // walks cell by cell) apart from upright ones; and the elements of a glyph's outline.
  struct TEdgeRows {
    double Slanted = 0, Upright = 0, Elements = 0;
  };
  TEdgeRows OutlineEdgeRows(const TFontFace& Face, const QString& Text, const QList<quint32>& Glyphs);
  // Glyphs of an em of Em out pixels in a cell Cell (out pixels), their outlines' edges Edges
  // where they are filled as outlines.
  bool AffordGlyphs(qsizetype Glyphs, double Em, const QRectF& Cell, const TEdgeRows& Edges);
  // Whether glyphs of an em of Em out pixels are filled as their outlines here.
  bool GlyphsOutlined(double Em) const;
  // Work of a drawing, to be charged together: a path filled with Brush (the brush selected
  // when none is given); a path stroked with a pen (QPen::NoPen: none); a path widened by the
  // pen selected (its outline made).
  TWork FillWork(const QPainterPath& Out, const QBrush* Brush = nullptr) const;
  TWork StrokeWork(const QPainterPath& Out, const QPen& Pen) const;
  TWork WidenWork(const QPainterPath& Out, const QPen& Pen) const;
  // A clip given to the painter (the records' clip, or the part of it a drawing can reach); a
  // region made by an operation that walks Walked rectangles and makes Rects; one moved.
  TWork ClipWork(const QRegion& Clip) const;
  TWork RegionWork(double Walked, double Rects) const;
  TWork MovedRegionWork(double Rects) const;
  // A path flattened into the points of a polygon; a polygon's area made row by row.
  TWork PathPointsWork(const QPainterPath& Out) const;
  TWork ScanWork(const TScanWork& Scan, double Rects) const;
  // Gradient triangles: Pixels weighed (each its three shares worked out and its colour) in
  // Rows rows (each set up), on a raster of Raster pixels held.
  TWork TrianglesWork(double Pixels, double Rows, double Raster) const;
  // A bitmap of Pixels decoded from run lengths (through the platform's reader, then made
  // 32 bits), and one of Pixels shrunk by the stretch mode's rule: each source pixel read.
  TWork RunLengthWork(double Pixels) const;
  TWork ShrinkWork(double Pixels) const;
  // A block of Bytes made for a drawing: one larger than the allocator keeps (DrawingClock.h)
  // is fresh pages, each faulted in and cleared by the system.
  TWork FreshBlockWork(double Bytes) const;
  // Ends the play as past its bound: what is asked cannot be drawn as it should.
  void Refuse() { FOverBound = true; }
  // Whether the drawing is still wanted: false once the job it draws for was cancelled
  // (asked by every charge, and between the pieces of a long drawing). A play on a thread that
  // runs no job is always wanted: it asks nothing more (a picture of a million rectangles asks
  // here twice for each).
  bool Wanted() {
    if (FAbandoned) return false;
    if (FOnJob && BackgroundJobCancelled()) FAbandoned = true;
    return !FAbandoned;
  }
  // Whether the play stopped at its bound (the picture's in the charge pass, the device's in a
  // play).
  bool OverBound() const { return FOverBound; }
  // The most rectangles a clip region may hold: what the charge pass allows (at the picture's
  // own size), as many more as the rows a play draws for each row of the picture.
  double MaxClipRects() const;
  // Whether a long drawing inside one record goes on, asked between its steps (a glyph's
  // outline, a row of a bitmap, of a gradient, of a patch, of a region, a band of a wide pen)
  // and at every charge: false once the job it draws for was cancelled (the play is
  // abandoned), or once the processor time the play has spent passes its guard (the play
  // stops there as past its device's bound, and the picture is named). The clock is read every
  // few steps, as many as take about a millisecond (the processor time only when the wall
  // time says the guard may be near); the job's flag at every step.
  bool Going();
  // Whether the play stopped because the job it draws for was cancelled (nobody will see it).
  bool Abandoned() const { return FAbandoned; }
  // Whether the guard stopped it: its processor time passed the guard.
  bool Guarded() const { return FGuarded; }
  // The processor time the playing thread has spent on the play so far (nanoseconds); for a
  // play of less than a millisecond, the wall time, which bounds it.
  double CpuSpent() const;
  // The processor time the play may take: its time bound, whatever the estimates charged.
  double Guard() const { return FGuard; }
  // The work charged so far, and its bound (in a play on a device, its time bound: the guard's,
  // which the estimates may pass).
  double Work() const { return FWork; }
  double Bound() const { return FBound; }
  // The charge pass: the pixels of the drawings so far that read the page, or that paper writes
  // into it as a raster (TCut::PatchArea).
  double PatchArea() const { return FPatchArea; }

  // ---- lines, shapes and paths (MetafilePlayDraw.cpp)
  void MoveTo(QPointF P);
  void LineTo(QPointF P);
  void Polyline(std::span<const QPointF> Points, bool FromCurrent);
  void PolyBezier(const std::vector<QPointF>& Points, bool FromCurrent);
  void Polygon(std::span<const QPointF> Points);
  void PolyPolygon(std::span<const QPointF> Points, const std::vector<std::uint32_t>& Counts);
  void PolyPolyline(std::span<const QPointF> Points, const std::vector<std::uint32_t>& Counts);
  // Room for the points of the record being played, emptied: kept from record to record, so a
  // picture of many lines reads each one's points without making room for them again.
  std::vector<QPointF>& RecordPoints() {
    FRecordPoints.clear();
    return FRecordPoints;
  }
  void Rectangle(const QRectF& Box);
  // An EMF's rectangle records from At that follow one drawn on pixels by PixelRectangle (set
  // FRectangleRun), at most Most of them: drawn the same way, At moved past those played whole,
  // how many they were.
  std::size_t RectangleRun(std::size_t& At, std::size_t Most);
  void RoundRect(const QRectF& Box, QSizeF Corner);
  void Ellipse(const QRectF& Box);
  enum class TArc { Open, Chord, Pie, To };
  void Arc(const QRectF& Box, QPointF Start, QPointF End, TArc Kind);
  void AngleArc(QPointF Centre, double Radius, double Start, double Sweep);
  void PolyDraw(const std::vector<QPointF>& Points, const std::vector<Byte>& Kinds);
  void SetPixel(QPointF P, QRgb Colour);
  // The ratio of a mitred join's length to its pen's width past which the join is bevelled.
  void SetMiterLimit(double Limit);
  // Paths.
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void FillPath(bool Stroke, bool Fill);
  void SelectClipPath(int Mode);
  void WidenPath();
  // Fills out pixels with a brush (regions, PATBLT, ETO_OPAQUE, gradients' fallback).
  void FillOut(const QRegion& Area, const TPlayBrush& Brush);
  void FillOut(const QPainterPath& Area, const QBrush& Brush);
  void FrameOut(const QRegion& Area, const TPlayBrush& Brush, QSize Width);
  void InvertOut(const QRegion& Area);

  // ---- text (MetafilePlayText.cpp)
  void TextOut(const TPlayTextRun& Run);
  // Extra logical units spread over the breaks of the next texts (SETTEXTJUSTIFICATION).
  void SetTextJustification(int Extra, int Breaks);
  // An 8-bit text record's string into Run: characters read in the selected font's character
  // set, each advancing by the sum of its bytes' advances; glyph numbers (ETO_GLYPH_INDEX) one
  // to a byte. ByteDx, ByteDy: an advance for each byte (along, ETO_PDY up), or none.
  void SetText8Bit(TPlayTextRun& Run, std::string_view Bytes, const std::vector<double>& ByteDx,
                   const std::vector<double>& ByteDy = {}) const;
  // The face of a font at an em (or, CellHeight, a cell height) of Em out pixels, Width wide.
  const TFontFace& Face(const std::shared_ptr<const TPlayFont>& Font, bool CellHeight, double Em, int Width);

  // ---- bitmaps (MetafilePlayBitmaps.cpp)
  // A record's device-independent bitmap (DecodeDib), when its pixels are within the bound.
  QImage Dib(TRecordView Info, TRecordView Bits, std::uint32_t Usage, bool KeepAlpha = false);
  // A bitmap of one bit a pixel that a blit copies from its device is a monochrome bitmap: its
  // black pixels take the text colour, its white ones the background colour (a table of other
  // colours is taken for black and white by their brightness). Others as they are.
  QImage MonochromeSource(const TRecordView& Info, const QImage& Image) const;
  // Draws Source's part Src stretched over the logical rectangle Dest with a raster operation.
  void Blit(const QRectF& Dest, const QImage& Source, const QRectF& Src, std::uint32_t Rop);
  // The same onto the parallelogram of Src's top-left, top-right and bottom-left corners.
  void BlitOnto(const std::array<QPointF, 3>& Corners, const QImage& Source, const QRectF& Src, std::uint32_t Rop);
  // A raster operation with no source (PATBLT, BITBLT without a bitmap).
  void PatBlt(const QRectF& Dest, std::uint32_t Rop);
  void AlphaBlend(const QRectF& Dest, const QImage& Source, const QRectF& Src, int ConstantAlpha, bool SourceAlpha);
  void GradientRect(const TPlayVertex& A, const TPlayVertex& B, bool Vertical);
  // The triangles of a record (three indices into Vertices each; those beyond them left out),
  // each pixel of each in the colour its place takes between the corners'.
  void GradientTriangles(const std::vector<TPlayVertex>& Vertices, const std::vector<std::array<std::uint32_t, 3>>& Triangles);

  // How a bitmap shrunk by a blit loses pixels (SETSTRETCHBLTMODE; another value changes nothing).
  void SetStretchMode(int Mode);

  // ---- raster patches (MetafilePlayBitmaps.cpp)
  // Plays the record at At (reading found it whole and checked it); where the next one starts
  // (MetafilePlay.cpp). A record made a raster patch is drawn here, once it has played.
  std::size_t PlayRecord(std::size_t At);

private:
  // ---- the device context (MetafilePlayDc.cpp)
  // Set up for the painter (none in a walk, FCharging's own in the charge pass).
  void Begin(const QRectF& Target, bool ClipToTarget);
  void UpdateReach();
  // Makes Clip the clip region unless it holds more rectangles than a clip may.
  void SetClip(const QRegion& Clip);
  // Made from A and B by region operation Mode, charged before it is made; false, nothing
  // made, when past what a clip may hold or the bound.
  bool RegionOp(const QRegion& A, const QRegion& B, int Mode, QRegion& Made);
  // The clip changed: the painter gets it before the next drawing.
  void ClipChanged();
  // The records' clip onto the painter, when it has another, for a drawing within Box
  // (BeginDraw); false when its charge stopped the play.
  bool SyncClip(const QRectF& Box);

  // ---- text (MetafilePlayText.cpp): TextOut's steps
  struct TTextPlace;
  struct TTextAdvances;
  // The rectangle to fill or clip to, out pixels (empty when the record asks neither).
  QPainterPath TextBox(const TPlayTextRun& Run) const;
  // Where a text of the font selected stands; false when it is too small to draw.
  bool PlaceText(const TPlayTextRun& Run, QPointF Reference, TTextPlace& Place) const;
  // The face that draws it there, its glyphs ready.
  const TFontFace& TextFace(const TTextPlace& Place);
  TTextAdvances TextAdvances(const TPlayTextRun& Run, const QString& Text, const TFontFace& Face, double AdvanceScale) const;
  // The extra of SetTextJustification spread over the text's breaks.
  void JustifyText(const QString& Text, double AdvanceScale, TTextAdvances& A);
  // The text's cell in its frame, placed by the text alignment.
  QRectF TextCell(const TFontFace& Face, double Width) const;
  // The current position past a text drawn from it.
  void MoveAlongText(QPointF Reference, double Width, const TTextPlace& Place);
  void DrawTextRun(const TPlayTextRun& Run, const QString& Text, const TFontFace& Face, const TTextPlace& Place,
                   const TTextAdvances& A, const QRectF& Cell, const QPainterPath& Box);

  // ---- raster patches (MetafilePlayBitmaps.cpp)
  // What a device of vectors (paper, a PDF file, a recording) cannot draw as vectors it draws
  // as a raster patch at its resolution: a drawing that reads what lies under it (a mix mode
  // or a raster operation that takes the destination), and the record it belongs to whole.
  // Whether a drawing covering Out (out pixels) goes to the painter now: always on pixels; on
  // vectors not when VectorsCan is false (the record becomes a patch) nor when its record
  // already is one (its box joins the patch). Every drawing passes here before it draws.
  bool DrawsHere(const QRectF& Out, bool VectorsCan) {
    // On pixels it always is, and only the charge pass counts what paper would make a patch of.
    if (FRaster && (VectorsCan || !FCharging)) return true;
    return DrawsHereCounted(Out, VectorsCan);
  }
  bool DrawsHereCounted(const QRectF& Out, bool VectorsCan);
  // The patch of the record at At (ending at End): the records up to it played on pixels (a
  // shadow of the picture kept for the play), the pixels the record changes there joined to
  // the run of patches under way, placed on the painter where the records drew when it ends.
  void MakePatch(std::size_t At, std::size_t End);
  // The shadow's pixels R (a record's box) joined to the run, kept as they are before the
  // record plays; false when its charge stopped the play.
  bool JoinPatchRun(const QRect& R);
  // The run's patch drawn (the pixels it changed), when one is under way; the run ended.
  void DrawPatchRun();
  // The pixels of the run's region Run that its records changed, as runs of a colour along its
  // rows (and within Changed), and how many corners their outlines can have at most: 2; 1 when
  // none changed; 0 when they have more colours than runs name; -1 when the play stops.
  int ChangedRuns(const QRegion& Run, QRect& Changed, double& Corners);
  // Those runs as the outline of each colour's pixels filled with it, in the order drawn, when
  // that costs less to write than their image (else false).
  bool PatchOutlines(const QRect& Changed, double Corners, std::vector<std::pair<QRgb, QPainterPath>>& Fills);
  // How many pixels of a patch stand for one of the picture at its own size, along a side: the
  // device's (Zoom), at most what a 600-dpi page gives the picture at its own size.
  double PatchZoom() const;
  // The same for the shadow patches are made on: PatchZoom, or less where the picture's work
  // at its own size would take the shadow past its share of the device's time.
  double ShadowZoom() const;
  // Pixels of a raster made for the device (a patch, a shrunk bitmap) across an out length.
  double DevicePixels(double OutLength) const;
  struct TShadow;
  // The shadow made, the first time a patch needs it (false: none can be, the play ends).
  bool MakeShadow();
  // The shadow played up to the record at End; false when the play ends there.
  bool ShadowTo(std::size_t End);
  struct TShadowEnd {
    void operator()(TShadow* Shadow) const;
  };
  std::unique_ptr<TShadow, TShadowEnd> FShadow;
  bool FClipToTarget = false;
  bool FPatching = false;  // the record playing is made a patch
  bool FPatchRun = false;  // a run of patches is under way (drawn before anything else is)
  bool FPageShadow = false;  // this play is the shadow of a page's: its patterns as the page's
  QRectF FPatchBox;        // where its drawings would have gone, out pixels

  // ---- rectangles mixed by XOR over the paper (MetafilePlayXor.cpp)
  // A rectangle mixed by XOR with a colour (R2_XORPEN; R2_NOTXORPEN is XOR with the colour's
  // inverse, R2_NOT with white) turns each pixel's bits by that colour, and a pixel turned twice
  // by it is as it was: after a run of such rectangles over the paper's white, a pixel is white
  // turned by the XOR of the colours of the rectangles over it. A line of the copy mode drawn
  // between them is its pen's colour turned by the rectangles after it alone. So on paper such a
  // run is vectors, drawn when it ends: the run's areas (fills; outlines as their outer and
  // inner rectangles, whose turns cancel within) swept into rectangles of one turn each, filled
  // with white turned by it, then each line, its pieces under the rectangles after it in its
  // colour turned by them. Over the paper only: while the picture has drawings that read the
  // page, every drawing begun notes its box, and a rectangle reaching one is a patch as before.
  struct TXorRun {
    struct TLine {
      QPolygonF Points;   // out, a polyline
      QPen Pen;           // one device pixel, solid
      std::size_t After;  // the areas before it: those from here on turn it
      QRectF Box;         // what it reaches
    };
    std::vector<std::pair<QRectF, QRgb>> Areas;  // and the colour each turns by, in the order drawn
    std::vector<TLine> Lines;
    double Charged = 0;  // the elements its drawings were charged as they joined
    QRectF Box;          // what they reach
  };
  // The rectangle R (out, as paper draws it) joined to the run, when it can be (else false,
  // nothing done).
  bool XorRectangle(const QRectF& R);
  // The polyline Out of a one-pixel solid pen in the copy mode joined to a run under way, when
  // it can be (else false, nothing done); its work charged here.
  bool XorRunLine(const QPainterPath& Out, const QPen& Pen, const QRectF& Reach);
  // The run drawn, when one is under way, and ended.
  void DrawXorRun();
  // On paper, while mixes may come, a drawing begun over Box (out; invalid: anywhere) noted.
  void NoteDrawn(const QRectF& Box);
  TXorRun FXorRun;
  std::vector<QRectF> FDrawnBoxes;  // what the page holds besides the paper (while mixes may come)
  bool FXorOff = false;             // too many boxes noted: no more runs

  // ---- lines, shapes and paths (MetafilePlayDraw.cpp)
  QBrush MakeBrush(const TPlayBrush& Brush) const;
  QPen MakePen(const TPlayPen& Pen) const;
  // Whether the pen draws one device pixel wide (a hairline on paper).
  bool OnePixelPen(const TPlayPen& Pen) const;
  // Draws an out path with the pen and brush selected, by GDI's rules; Closed paths are filled.
  void DrawFigure(const QPainterPath& Out, bool Fill, bool Stroke);
  // The pen selected as it strokes Out (a long line of the painter's dashes solid).
  QPen StrokePen(const QPainterPath& Out) const;
  // Whether the gaps of the pen's dashes are drawn too (in the background colour).
  bool GapsShown(const QPen& Pen) const;
  void StrokeOut(const QPainterPath& Out, const QPen& Pen);
  // A pen wider than a pixel on pixels, drawn by pieces (MetafilePlayWide_p.h).
  bool StrokesWide(const QPen& Pen) const;
  TWidePen WidePen(const QPen& Pen) const;
  void FillFigure(const QPainterPath& Out);
  // Fill draws an area with the brush it is given, Brush under the mix mode in force: once as it
  // is, or, on pixels for a brush with transparent pixels (a hatch over a transparent background)
  // under a mode that would combine them too, once for each of the mode's passes (GapMixPasses),
  // so that the pixels under them stay as they are.
  template <typename F>
  void MixFill(const QBrush& Brush, F&& Fill);
  // Whether the brush selected has transparent pixels that the mix mode in force, on pixels,
  // draws in passes (MixFill).
  bool MixesGaps() const;
  void AddToPath(const QPainterPath& Out);
  QPainterPath OutPath(const QPainterPath& Logical) const;
  QPainterPath ArcPath(const QRectF& Box, QPointF Start, QPointF End, TArc Kind) const;
  // The pen and brush selected, given to the painter when they changed.
  void SetPenAndBrush();
  // On pixels, rectangles of a run of RECTANGLE records, each drawn with the pen and brush the
  // painter has, wait here and go to the painter together (one call, the painter's pen and
  // brush set up once): only while none covers a pixel another covers, so the order they are
  // drawn in changes nothing. Anything else the player does to the painter gives them first.
  void FlushRects();
  // What a rectangle on pixels takes of the state in force (Inside: how far an inside-frame
  // pen's outline lies within), looked up once for a run of rectangles: none of it changes
  // while only rectangle records follow each other.
  struct TRectState {
    int Inside = 0;
    bool NullPen = false, Solid = false, Copy = false, Gaps = false;
    TBoxCharge Charge;
  };
  TRectState RectState(int Inside) const;
  // A rectangle of a plain pen on pixels, its corners out points: charged, then waiting with
  // the run or drawn.
  [[gnu::always_inline]] inline void PixelRectangle(QPointF TopLeft, QPointF BottomRight, const TRectState& State);
  // Its steps: the rectangle's pixels found and charged, Box set to them when it goes on to the
  // painter (false: nothing of it reaches the device, it stopped the play, or the charge pass
  // charged it and is done with it); then waiting with the run, or drawn.
  [[gnu::always_inline]] inline bool ChargeRectangle(QPointF TopLeft, QPointF BottomRight, const TRectState& State, QRect& Box);
  void DrawPixelRectangle(const QRect& Box, const TRectState& State);
  // The rectangle waits with those waiting when it may (DrawPixelRectangle's first way).
  [[gnu::always_inline]] inline bool RectangleWaits(const QRect& Box, const TRectState& State);
  // The record played last was a rectangle drawn by PixelRectangle (cleared at every record).
  bool FRectangleRun = false;
  // On pixels: R (device pixels) drawn as the painter's drawRect draws it with its pen and
  // brush; FillRows fills R with B. On a page's shadow as fills of a few rows each: the raster
  // engine hands a blend of more spans (a row of a fill, a pixel of an outline's line) to a
  // pool of threads, and on a shadow, whose drawings are a patch's few pixels, waking them
  // costs several times the drawing.
  void DrawRect(const QRect& R);
  void FillRows(const QRect& R, const QBrush& B);

  QPainter* FPainter = nullptr;
  std::vector<TKeptText>* FTexts = nullptr;
  QRectF FTarget;
  QTransform FBase;  // the painter's transform as Render found it
  QTransform FFrameToOut;
  QTransform FMirror;  // a right-to-left layout's mirror, before DeviceToOut
  bool FRaster = false;
  // Points held to this many steps a device unit (a power of two), 0: exact (see the
  // constructor); a step's length.
  double FUnitSteps = 0, FUnitStep = 0;
  void HoldToSteps(int Steps);
  static constexpr int kPrinterUnitsPerInch = 300;
  bool FAxisAligned = true;
  QRect FDeviceBounds;  // the painter's device (and clip), out pixels
  QRect FReach;
  std::vector<TPlayDc> FSaved;
  std::vector<TPlayObject> FObjects;
  std::size_t FFirstFree = 0;  // no free slot before it
  // The clip the painter has (as the records' S.Clipped and S.Clip), and whether the records'
  // may differ from it.
  bool FPainterClipped = false;
  QRegion FPainterClip;
  bool FClipStale = false;
  bool FClipLevel = false;  // the painter's state saved for the records' clip (SyncClip)
  // The spans a row of the records' clip holds, on average (0: a rectangle or none): a
  // drawing under it blends each it crosses apart; and the spans of all its rows.
  double FClipSpans = 0, FClipSpanRows = 0;
  // The memory the painter takes to hold the records' clip as its own (on pixels, as spans).
  double ClipRoom() const;
  // The charge pass: FPainter is begun on a device that keeps nothing, and is given nothing:
  // no drawing passes BeginDraw, and the records' clip is charged there before the painter
  // would be given it. So every pass on a thread shares one surface, begun once
  // (ThreadSurface), its painter still in the state it was begun in after each pass
  // (Untouched, asserted when the pass ends) (MetafilePlayCost.cpp).
  struct TChargeSurface {
    TChargeSurface();
    ~TChargeSurface();
    static TChargeSurface& ThreadSurface();
    bool Untouched() const;
    std::unique_ptr<QPaintDevice> Device;
    QPainter Painter;
    QPen BegunPen;
    QBrush BegunBrush;
  };
  TChargeSurface* FCharging = nullptr;
  // A play's bounds of its device: its time and memory (MetafilePlayCost.cpp).
  void StartBounds();
  // The records to play, and those played so far; what the records to play cost at the
  // picture's own size (the charge pass's work, 0 when not known).
  std::size_t FToPlay = 0, FPlayed = 0;
  double FOwnWork = 0;
  // The pixels of the drawings that read the page: counted by the charge pass, known to a play
  // (its own size's).
  double FPatchArea = 0;
  // Whether the drawing under way was charged (set by Afford, taken by BeginDraw, cleared at
  // every record).
  bool FCharged = false;
  // The work charged so far and its bound (the picture's in the charge pass; a device's time
  // bound in a play), the memory a play's device holds for it (a page's content, the painter's
  // clip) and its bound; whether a drawing was refused.
  double FWork = 0, FBound = 0;
  double FHeld = 0, FClipHeld = 0, FMemoryBound = 0;
  // How many out pixels stand for one of the picture at its own size, along a side.
  double FZoom = 1;
  // Pixel work: Area pixels touched of a brush or pen that costs Rate each, Rows rows crossed
  // (out).
  TWork PixelWork(double Area, double Rows, double Rate) const;
  // On paper: what the device's writer takes (MetafilePlayCost.cpp), chosen by its kind when
  // the play starts; a drawing of Lines elements of lines and Curves of curves written, a
  // path's.
  const TPaperRates* FPaperRates = nullptr;
  const TPaperRates& Paper() const;
  TWork PaperWork(double Lines, double Curves) const;
  TWork PaperPathWork(const QPainterPath& Out) const;
  // A box of out pixels filled (Elements elements of an outline), solid or not.
  TWork BoxWork(double Width, double Height, double Elements, bool Solid) const;
  // The same as a charge for boxes of whole pixels drawn in the state in force.
  TBoxCharge BoxCharge(double Elements, bool Solid) const;
  // A rectangle's: Plain, one filled or drawn with a one-pixel outline in one pass (with the
  // run it joins), set up for less than a box of an outline of its elements; Outlined, with a
  // pen.
  TBoxCharge RectangleCharge(bool Solid, bool Plain, bool Outlined) const;
  // What a pixel costs with a solid colour (or a tile, a gradient, a bitmap) and the mix mode
  // in force; the clip's spans Rows rows of a drawing cross, blended apart.
  double PixelRate(bool Solid) const;
  double ClippedRowWork(double Rows, double Rate) const;
  bool FOverBound = false;
  bool FAbandoned = false;
  // Whether the play runs inside a job's Work (only there can it be cancelled).
  const bool FOnJob = BackgroundJobRunning();
  // The guard: the thread's processor time when the play began (or a little more, taken from
  // the thread's last reading), what it may spend, whether it stopped the play; a shadow's play
  // asks its page's play (FGuardOf). The processor time last read and the wall clock then (it
  // bounds the processor time since), and the wall clock at the last look at the guard.
  bool FGuarded = false;
  double FCpuStart = 0, FGuard = HUGE_VAL, FCpuKnown = 0, FWallKnown = 0, FLastSample = 0;
  TRecordPlayer* FGuardOf = nullptr;
  // Steps since the clock was last read, and how many go between two readings (grown while
  // they take less than a millisecond together, shrunk when they take more).
  int FSinceSample = 0, FSampleEvery = 1;
  bool SampleGuard();
  // Going without the tests' probe: every charge asks here.
  bool Checked() {
    if (FGuardOf) return CheckedForPage();
    if (FOverBound || !Wanted()) return false;
    if (++FSinceSample < FSampleEvery) return true;
    return SampleGuard();
  }
  // Checked for a page's shadow: its page's play's guard and job.
  bool CheckedForPage();
  // The guard started: the play's time bound from now on (StartBounds; the charge pass's).
  void StartGuard();
  bool GoesOn() override { return Going(); }
  // The faces realised for the play's fonts, by font, em and width: a picture uses a few, each
  // again and again, so a short list is looked through. The font is held, so that no font made
  // later is taken for it at the same address.
  struct TFaceUse {
    std::shared_ptr<const TPlayFont> Font;
    int Em, Width;
    std::shared_ptr<const TFontFace> Face;
  };
  std::vector<TFaceUse> FFaces;
  // The edges of the glyphs' outlines found so far, by face and glyph.
  std::map<std::pair<const TFontFace*, quint32>, TEdgeRows> FEdgeRows;
  // The path being recorded (out pixels) and whether one is open or was ended.
  bool FInPath = false;
  QPainterPath FPath;
  // The points of the record being played (RecordPoints), and a line's or a polygon's out
  // points and its figure (Polyline, Polygon): each kept between records for its room.
  std::vector<QPointF> FRecordPoints;
  QPolygonF FFigurePoints;
  QPainterPath FFigure;
  // The segments of a one-pixel line as the painter is given them (StrokeOut), kept between
  // strokes for their room.
  QVector<QLineF> FHairlines;
  // What the painter was last given, so that a run of records of the same pen and brush sets
  // them once.
  // Held, so that no object made later is taken for them at the same address.
  std::shared_ptr<const TPlayPen> FPainterPenOf;
  unsigned FPainterPenMapping = 0;  // the mapping the pen was made for (its width)
  unsigned FMappingSerial = 0;      // counts the mapping's changes
  std::shared_ptr<const TPlayBrush> FPainterBrushOf;
  int FPainterRop2 = -1;
  // The rectangles waiting (FlushRects) and the box of the pixels they cover.
  std::vector<QRect> FRects;
  QRect FRectsCover;
};
