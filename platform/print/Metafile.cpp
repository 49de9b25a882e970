// Metafiles: a paint engine of our own records what the device context paints, so every
// drawing function of the layer is recorded without knowing about metafiles; replay hands the
// records to any painter (a preview's bitmap, a printer, a PDF writer) under a mapping.
#include "print/Metafile_p.h"
#include "core/ClassBuilder.h"
#include "core/UserTexts.h"
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QPixmap>
#include <QTextItem>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

using namespace meta;

// A page holds thousands of records: they stay small, bulky data lives behind pointers.
static_assert(sizeof(TRecord) <= 80);

// ================================================================ the recording engine

namespace {

// Sits behind a QPainter as its paint engine. State changes arrive through updateState and drawing
// calls through the draw functions; both become records in Target's list by way of Add. Shapes are
// kept in the coordinates they were drawn with, and the transform that places them is a record of
// its own before them.
class TRecordingEngine : public QPaintEngine, public TDrawingKeeper {
public:
  TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  TMetafileData* Target = nullptr;

  // A new recording starts with no transform and no clip, the same state ReplayRecords sets up, so
  // nothing of the page before leaks into the clips computed here.
  bool begin(QPaintDevice*) override {
    Current = QTransform();
    ClipPath.reset();
    ClipEnabled = true;
    return true;
  }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // The painter calls this before a drawing call with flags for what changed since the last one,
  // so only differences are recorded. The transform is handled before the clip, because a new clip
  // path is given in the coordinates of the new transform and SetClip needs Current up to date.
  void updateState(const QPaintEngineState& st) override {
    DirtyFlags f = st.state();
    if (f & DirtyPen) Add(RPen{st.pen()});
    if (f & DirtyBrush) Add(RBrush{st.brush()});
    if (f & DirtyBrushOrigin) Add(RBrushOrigin{st.brushOrigin()});
    if (f & (DirtyBackground | DirtyBackgroundMode)) Add(RBackground{st.backgroundBrush(), st.backgroundMode()});
    if (f & DirtyCompositionMode) Add(RComposition{st.compositionMode()});
    if (f & DirtyHints) Add(RHints{st.renderHints()});
    if (f & DirtyTransform) {
      Current = st.transform();
      // Identity is stored as a null pointer, which costs no allocation; replay and WalkText read
      // null as identity.
      Add(RTransform{Current.isIdentity() ? nullptr : std::make_shared<const QTransform>(Current)});
    }
    if (f & (DirtyClipRegion | DirtyClipPath)) {
      QPainterPath p;
      if (f & DirtyClipRegion) p.addRegion(st.clipRegion());
      else p = st.clipPath();
      // The clip is mapped to recording pixels at once, so later transform changes don't move it,
      // and replay can set it without knowing the transform it was made under.
      SetClip(Current.map(p), st.clipOperation());
    }
    // Switching clipping off records an empty clip but leaves ClipPath as it is, so switching it
    // on again can record the same path. When path and switch change together, this second clip
    // record has the last word.
    if (f & DirtyClipEnabled) {
      ClipEnabled = st.isClipEnabled();
      AddClip();
    }
  }

  void drawRects(const QRectF* r, int n) override { Add(RRects{std::vector<QRectF>(r, r + n)}); }
  void drawRects(const QRect* r, int n) override {
    RRects rec;
    rec.Rects.assign(r, r + n);
    Add(std::move(rec));
  }
  void drawLines(const QLineF* l, int n) override { Add(RLines{std::vector<QLineF>(l, l + n)}); }
  void drawLines(const QLine* l, int n) override {
    RLines rec;
    rec.Lines.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) rec.Lines.emplace_back(l[i]);
    Add(std::move(rec));
  }
  void drawEllipse(const QRectF& r) override { Add(REllipse{r}); }
  void drawEllipse(const QRect& r) override { Add(REllipse{QRectF(r)}); }
  void drawPath(const QPainterPath& p) override { Add(RPath{p}); }
  void drawPolygon(const QPointF* p, int n, PolygonDrawMode m) override {
    Add(RPolygon{std::vector<QPointF>(p, p + n), m});
  }
  void drawPolygon(const QPoint* p, int n, PolygonDrawMode m) override {
    RPolygon rec{{}, m};
    rec.Points.assign(p, p + n);
    Add(std::move(rec));
  }
  // The pixmap is turned into a QImage for the record, and the shrink mode stays at its default,
  // unlike in drawImage.
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    Add(RImage{std::make_shared<const TImageDraw>(TImageDraw{r, pm.toImage(), sr})});
  }
  void drawImage(const QRectF& r, const QImage& img, const QRectF& sr, Qt::ImageConversionFlags) override {
    // The shrink mode is asked for now, during the drawing call, and travels with the full image,
    // so that the shrinking itself can wait until replay knows the output size.
    Add(RImage{std::make_shared<const TImageDraw>(TImageDraw{r, img, sr, RecordedShrinkMode()})});
  }
  void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) override {
    // A tiled image is a fill with an image brush from the offset.
    QBrush b(pm);
    // Moves the tile so that its point p falls on the rectangle's corner: with r.x() 100 and p.x()
    // 10 the pattern starts at 90, and tile column 10 shows at 100.
    b.setTransform(QTransform::fromTranslate(r.x() - p.x(), r.y() - p.y()));
    Add(RBrush{b});
    // Without this the fill would also be outlined with the pen in force.
    Add(RPen{QPen(Qt::NoPen)});
    Add(RRects{{r}});
    // The painter still believes its own pen and brush are in force.
    Add(RPen{state->pen()});
    Add(RBrush{state->brush()});
  }
  // Without run advances the text is recorded with its natural width and no index into Advances.
  // With them, each UTF-16 unit takes one advance, and the piece's place is worked out from these
  // instead of from p.x(). For advances 10, 12, 8, 9 and a run at x = 100, a first piece of two
  // units lands at 100 with width 22, a second at 122 with width 17.
  void drawTextItem(const QPointF& p, const QTextItem& ti) override {
    QString text = ti.text();
    if (!Dc || Dc->RunAdvances.empty()) {
      Add(RText{p, text, ti.font(), float(ti.width()), float(ti.ascent()), float(ti.descent())});
      return;
    }
    // A text drawn with advances may reach us in pieces (one per font that holds its
    // characters): each piece takes its advances from the front and starts where the one
    // before it ended.
    std::vector<qreal>& all = Dc->RunAdvances;
    // A new serial means another run. Advances that are used up mean the same run is being drawn
    // again, so counting starts over from the front.
    if (RunSerial != Dc->RunSerial || RunUsed >= all.size()) {
      RunSerial = Dc->RunSerial;
      RunUsed = 0;
      RunStart = p;
    }
    float width = 0, before = 0;
    for (std::size_t k = 0; k < RunUsed && k < all.size(); ++k) before += float(all[k]);
    // Index of this piece's first advance in the list shared by the page's texts. Replay and
    // MakeRun read one value for each UTF-16 unit from there, so exactly text.size() values have
    // to follow.
    int first = Target ? int(Target->Advances.size()) : -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
      // Units beyond the end of the advances get zero width, which keeps the count of stored
      // values equal to the text's length.
      float a = RunUsed < all.size() ? float(all[RunUsed++]) : 0.0f;
      if (Target) Target->Advances.push_back(a);
      width += a;
    }
    Add(RText{QPointF(RunStart.x() + before, p.y()), text, ti.font(), width, float(ti.ascent()),
              float(ti.descent()), first});
  }
  void KeepDrawing(std::shared_ptr<const TKeptDrawing> Drawing, const QRectF& Target, const QTransform& Transform,
                   bool HasClip, const QPainterPath& Clip) override {
    // The drawing comes with its own transform and clip, so it doesn't depend on the state records
    // around it. The parameter Target hides the member of that name here; Add still writes to the
    // member.
    Add(RDrawing{std::make_shared<const TDrawingDraw>(TDrawingDraw{std::move(Drawing), Target, Transform, HasClip, Clip})});
  }
  // Set by the recorder once the context exists. drawTextItem reads the advances of the current
  // run from it and treats null as having none.
  HDC Dc = nullptr;

private:
  // Without a target (a measuring context) drawing goes nowhere.
  unsigned RunSerial = 0;
  // How many advances of run RunSerial the pieces recorded so far have taken.
  std::size_t RunUsed = 0;
  // Where the run's first piece was placed; later pieces are measured from its x.
  QPointF RunStart;

  void Add(TRecord&& r) {
    if (Target) Target->Records.push_back(std::move(r));
  }
  // Intersecting when there is no clip yet amounts to setting one. A changed clip is always a new
  // path object, because records already made share the old one.
  void SetClip(const QPainterPath& p, Qt::ClipOperation op) {
    if (op == Qt::NoClip) ClipPath.reset();
    else if (op == Qt::IntersectClip && ClipPath) ClipPath = std::make_shared<const QPainterPath>(ClipPath->intersected(p));
    else ClipPath = std::make_shared<const QPainterPath>(p);
    AddClip();
  }
  // The record carries the whole clip in force, not a change to it, with null standing for no
  // clip.
  void AddClip() { Add(RClip{ClipEnabled ? ClipPath : nullptr}); }

  QTransform Current;
  std::shared_ptr<const QPainterPath> ClipPath;
  bool ClipEnabled = true;
};

}  // namespace

// The surface the recorder's painter paints on: it has no pixels, only a size, a resolution and
// the engine that records.
class TMetaRecorder::TDevice : public QPaintDevice {
public:
  TDevice(int dpi, QSize size) : Dpi(dpi), Size(size) {}
  QPaintEngine* paintEngine() const override { return &Engine; }
  // Millimetres follow from pixels and resolution: 4961 pixels at 600 dpi are 4961 * 25.4 / 600 =
  // 210.02, so 210. Dpi is a divisor here and must not be zero.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return Size.width();
      case PdmHeight: return Size.height();
      case PdmWidthMM: return int(std::lround(Size.width() * 25.4 / Dpi));
      case PdmHeightMM: return int(std::lround(Size.height() * 25.4 / Dpi));
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return Dpi;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // The pixel ratio of 1 once more, as Qt's scaled integer; the default branch would report a
      // ratio of zero.
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }
  int Dpi;
  QSize Size;
  // Mutable because paintEngine() is const yet has to hand out a pointer through which the painter
  // changes the engine.
  mutable TRecordingEngine Engine;
};

// The order matters: the engine gets its target before the painter begins, the context is created
// on the running painter, and only then can the engine be given the context. Target's data is held
// by plain pointer, so the metafile must stay alive while it is recorded into.
TMetaRecorder::TMetaRecorder(TMetafile* Target, int Dpi, QSize Size)
    : FDevice(std::make_unique<TDevice>(Dpi, Size)) {
  FDevice->Engine.Target = Target ? &Target->Data() : nullptr;
  FPainter.begin(FDevice.get());
  FDC = CreatePainterDC(&FPainter);
  FDC->Vector = true;
  FDC->KeepsRuns = true;
  FDC->Dpi = Dpi;
  FDevice->Engine.Dc = FDC;
}

// Finish takes the painter away from the context before the context is deleted.
TMetaRecorder::~TMetaRecorder() {
  Finish();
  DeleteDC(FDC);
}

// Goes on to another metafile with the same context, so its handle stays valid for whoever holds
// it. Beginning the painter again also resets the engine's transform and clip.
void TMetaRecorder::Restart(TMetafile* Target) {
  if (FPainter.isActive()) FPainter.end();
  Complete();
  FDevice->Engine.Target = Target ? &Target->Data() : nullptr;
  FPainter.begin(FDevice.get());
  SetDCPainter(FDC, &FPainter);
  FDC->KeepsRuns = true;
}

// Lends the context to a foreign painter. Nothing is recorded meanwhile, and KeepsRuns is off
// because the recording engine isn't there to take the advances; Restart switches it on again.
void TMetaRecorder::PaintOn(QPainter* Painter) {
  if (FPainter.isActive()) FPainter.end();
  Complete();
  FDevice->Engine.Target = nullptr;
  SetDCPainter(FDC, Painter);
  FDC->KeepsRuns = false;
}

void TMetaRecorder::Finish() {
  // Lent to another painter, the context lets go of it too.
  if (FPainter.isActive()) FPainter.end();
  SetDCPainter(FDC, nullptr);
  Complete();
  FDevice->Engine.Target = nullptr;
}

// Works on the engine's current target, so callers run it before they change or clear that
// pointer, and after the painter has ended. With no target it does nothing.
void TMetaRecorder::Complete() {
  // A finished page takes no more records: it gives back what the list grew beyond them, as
  // a document keeps all of its pages.
  if (TMetafileData* done = FDevice->Engine.Target) {
    done->Records.shrink_to_fit();
    done->Advances.shrink_to_fit();
  }
}

// ================================================================ replay

namespace {

// A visitor with one overload for each kind of record, which carries state from one record to the
// next: the recorded transform, whether a clip is in force and which font the painter has.
class TReplayer {
public:
  // Recording pixels go through map first and then through the transform the painter came with.
  // The painter's own clip is taken in device pixels before the transform changes, so that clip
  // records can narrow it but not widen it.
  TReplayer(QPainter& p, const QTransform& map, const TMetafileData& data, bool drawings = true)
      : P(p), Data(data), Map(map * p.transform()), Drawings(drawings) {
    Porter = p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::PorterDuff);
    Rops = p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (p.hasClipping()) BaseClip = p.transform().map(p.clipPath());
    HasBaseClip = p.hasClipping();
    P.setTransform(Map);
  }

  void operator()(const RPen& r) { P.setPen(r.Pen); }
  void operator()(const RBrush& r) { P.setBrush(r.Brush); }
  void operator()(const RBrushOrigin& r) { P.setBrushOrigin(r.Origin); }
  void operator()(const RBackground& r) {
    P.setBackground(r.Brush);
    P.setBackgroundMode(r.Mode);
  }
  // A mode the painter's engine can't do becomes plain SourceOver. Everything below the raster
  // operations except SourceOver counts as needing PorterDuff, blend modes included.
  void operator()(const RComposition& r) {
    // Paper and PDF know no raster operations: opaque painting covers what is below.
    bool rop = r.Mode >= QPainter::RasterOp_SourceOrDestination;
    bool porter = !rop && r.Mode != QPainter::CompositionMode_SourceOver;
    P.setCompositionMode((rop && !Rops) || (porter && !Porter) ? QPainter::CompositionMode_SourceOver : r.Mode);
  }
  // Text antialiasing and smooth image scaling are added to whatever hints were recorded.
  void operator()(const RHints& r) { P.setRenderHints(r.Hints | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform); }
  // The recorded transform applies first, then Map. Current is kept separately because clip
  // records and kept drawings need Map without it.
  void operator()(const RTransform& r) {
    Current = r.Transform ? *r.Transform : QTransform();
    P.setTransform(Current * Map);
  }
  // Builds the clip from scratch each time, since a record holds the whole clip. The base clip is
  // in device pixels and goes in under identity; the recorded path is in recording pixels and goes
  // in under Map alone. The drawing transform is then put back for the records that follow.
  void operator()(const RClip& r) {
    Clipped = r.Path != nullptr;
    P.setTransform(QTransform());
    if (HasBaseClip) P.setClipPath(BaseClip);
    else P.setClipping(false);
    if (r.Path) {
      P.setTransform(Map);
      P.setClipPath(*r.Path, HasBaseClip ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    P.setTransform(Current * Map);
  }
  void operator()(const RRects& r) { P.drawRects(r.Rects.data(), int(r.Rects.size())); }
  void operator()(const RLines& r) { P.drawLines(r.Lines.data(), int(r.Lines.size())); }
  void operator()(const RPolygon& r) {
    const QPointF* pts = r.Points.data();
    int n = int(r.Points.size());
    switch (r.Mode) {
      case QPaintEngine::PolylineMode: P.drawPolyline(pts, n); break;
      case QPaintEngine::WindingMode: P.drawPolygon(pts, n, Qt::WindingFill); break;
      case QPaintEngine::ConvexMode: P.drawConvexPolygon(pts, n); break;
      default: P.drawPolygon(pts, n, Qt::OddEvenFill); break;
    }
  }
  void operator()(const RPath& r) { P.drawPath(r.Path); }
  void operator()(const REllipse& r) { P.drawEllipse(r.Rect); }
  void operator()(const RImage& r) {
    const TImageDraw& d = *r.Draw;
    // A first look draws a shrinking blit's bitmap as the painter scales it, quickly.
    if (!d.ShrinkMode || !Drawings) {
      P.drawImage(d.Target, d.Image, d.Source);
      return;
    }
    // The size the image takes on the output decides the shrink: a target 600 wide under a scale
    // of 0.1 gives 60 pixels. At least one pixel is kept each way, so thin images don't vanish.
    const QRectF device = P.transform().mapRect(d.Target);
    const QSize size(std::max(1, int(std::lround(device.width()))), std::max(1, int(std::lround(device.height()))));
    QImage shrunk = ShrinkPixels(d.Image, d.Source.toAlignedRect(), size, d.ShrinkMode);
    if (shrunk.isNull()) return;
    // What still grows along an axis is scaled as the blit scales it; then pixel for pixel.
    if (shrunk.size() != size)
      shrunk = shrunk.scaled(size, Qt::IgnoreAspectRatio,
                             d.ShrinkMode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation);
    const bool smooth = P.testRenderHint(QPainter::SmoothPixmapTransform);
    // The pixels already have their final size, and smoothing would blur them again. The hint is
    // put back because later images rely on it.
    P.setRenderHint(QPainter::SmoothPixmapTransform, false);
    P.drawImage(d.Target, shrunk);
    P.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  }
  void operator()(const RDrawing& r) {
    if (!Drawings) return;
    const TDrawingDraw& d = *r.Draw;
    // Clearing this makes the next text record set its font again, even if it equals LastFont.
    HasFont = false;  // the drawing sets fonts of its own
    // A drawing puts back the painter's state it changes. Where no clip is in force or kept
    // with it, only its transform is set, when it is another, and set back: on paper each save
    // put back writes the page's whole state out again.
    if (!HasBaseClip && !Clipped && !d.HasClip) {
      const QTransform at = d.Transform * Map, before = P.transform();
      const bool moves = at != before;
      if (moves) P.setTransform(at);
      d.Drawing->Render(P, d.Target);
      if (moves) P.setTransform(before);
      return;
    }
    // Here the clip has to change: the drawing's own clip takes the place of the records' clip
    // instead of adding to it, still within the base clip. The restore brings back the clip,
    // transform and other state the next records expect.
    P.save();
    P.setTransform(QTransform());
    if (HasBaseClip) P.setClipPath(BaseClip);
    else P.setClipping(false);
    if (d.HasClip) {
      P.setTransform(Map);
      P.setClipPath(d.Clip, HasBaseClip ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    P.setTransform(d.Transform * Map);
    d.Drawing->Render(P, d.Target);
    P.restore();
  }
  void operator()(const RText& r) {
    // Lines under or through the text were recorded as fills of their own. Runs in one font
    // follow each other: the painter takes a font only when it changes.
    if (!HasFont || !(r.Font == LastFont)) {
      // Keeps the font as recorded, line flags included, so the comparison above matches the next
      // record; the painter gets the copy without lines.
      LastFont = r.Font;
      HasFont = true;
      QFont f = r.Font;
      f.setUnderline(false);
      f.setStrikeOut(false);
      f.setOverline(false);
      P.setFont(f);
      // Runs placed by their advances go out as glyph runs of the characters the font
      // holds (DrawPlacedGlyphs).
      Raw = f.pixelSize() > 0 ? QRawFont::fromFont(f) : QRawFont();
    }
    // A negative index marks text recorded without advances, which the painter spaces itself.
    if (r.Advances < 0) {
      P.drawText(r.Pos, r.Text);
      return;
    }
    DrawPlacedGlyphs(P, Raw, r.Pos, r.Text, Data.Advances.data() + r.Advances, nullptr);
  }

private:
  QPainter& P;
  const TMetafileData& Data;
  // Map leads from recording pixels to device pixels; Current is the transform last recorded,
  // without Map.
  QTransform Map, Current;
  QPainterPath BaseClip;
  QFont LastFont;
  QRawFont Raw;
  // False while the painter's font is not known to be LastFont: at the start and after a kept
  // drawing.
  bool HasFont = false;
  bool HasBaseClip = false, Porter = true, Rops = true;
  bool Clipped = false;  // a clip of the records is in force
  bool Drawings = true;
};

}  // namespace

void ReplayMetafile(const TMetafile& Metafile, QPainter& Painter, const QTransform& Map) {
  ReplayRecords(Metafile.Data(), Painter, Map, true, nullptr);
}

void PrepareDrawings(const TMetafile& Metafile) {
  for (const TRecord& r : Metafile.Data().Records)
    if (const auto* d = std::get_if<RDrawing>(&r)) d->Draw->Drawing->Prepare();
}

// Leaves the painter as it was, also when cancelled, since breaking out of the loop still reaches
// the restore. The painter's transform and clip are not reset like the rest, because TReplayer
// builds on them. Cancelled may be null and is looked at between records, so a long record runs to
// its end.
void ReplayRecords(const TMetafileData& Data, QPainter& Painter, const QTransform& Map, bool Drawings,
                   const std::atomic<bool>* Cancelled) {
  Painter.save();
  // Recording starts from a fresh painter's state; only changes to it were recorded.
  Painter.setPen(QPen());
  Painter.setBrush(Qt::NoBrush);
  Painter.setBrushOrigin(0, 0);
  Painter.setBackground(Qt::white);
  Painter.setBackgroundMode(Qt::TransparentMode);
  Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Painter.setRenderHint(QPainter::TextAntialiasing, true);
  TReplayer replay(Painter, Map, Data, Drawings);
  for (const TRecord& r : Data.Records) {
    if (Cancelled && *Cancelled) break;
    // The same replayer object visits all records, which is how its transform, clip and font carry
    // over.
    std::visit(replay, r);
  }
  Painter.restore();
}

// ================================================================ TMetafile

KELM_PUBLISH(TMetafile) {}

TMetafile::TMetafile() : FData(std::make_unique<TMetafileData>()) {}
TMetafile::~TMetafile() = default;

// Copies the lists, while bulky data behind the records' shared pointers to const, such as images,
// is shared by both metafiles. Other kinds of source are left to the base class.
void TMetafile::Assign(TPersistent* Source) {
  if (auto* m = dynamic_cast<TMetafile*>(Source)) {
    *FData = *m->FData;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FDpi = m->FDpi;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

// Negative widths become zero. Only the frame changes: the records keep their coordinates, so a
// new width changes the scale Draw uses.
void TMetafile::SetWidth(int v) {
  FWidth = std::max(0, v);
  Changed(this);
}

void TMetafile::SetHeight(int v) {
  FHeight = std::max(0, v);
  Changed(this);
}

void TMetafile::SetDpi(int v) {
  if (v <= 0) throw EInvalidGraphicOperation(SMetafileDpi);
  FDpi = v;
}

// A metafile with a frame but no records is not empty: it stands for a blank page.
bool TMetafile::Empty() const { return FData->Records.empty() && (FWidth == 0 || FHeight == 0); }

// Both lists go together, because text records hold indexes into Advances. The frame and
// resolution stay.
void TMetafile::Clear() {
  FData->Records.clear();
  FData->Advances.clear();
  Changed(this);
}

void TMetafile::LoadFromStream(TStream*) { throw EInvalidGraphicOperation(SRecordedMetafileLoad); }
void TMetafile::SaveToStream(TStream*) { throw EInvalidGraphicOperation(SRecordedMetafileSave); }

// Scales the frame onto Rect in device pixels. For a frame 4000 wide and a destination 1000 wide
// at x = 50, the scale is 0.25 and a recorded x of 2000 lands at 550, before Base is applied.
void TMetafile::Draw(TCanvas* Canvas, const TRect& Rect) {
  if (!Canvas || FWidth <= 0 || FHeight <= 0 || IsRectEmpty(Rect)) return;
  HDC dc = Canvas->Handle();
  QPainter* p = dc->P();
  if (!p) return;
  dc->NoteDrawing();
  // Must come before the replay, which takes the clip it finds on the painter as the limit for the
  // recorded clips.
  dc->ApplyClip();
  QRect dest = dc->ToDevice(Rect);
  QTransform map = QTransform::fromScale(double(dest.width()) / FWidth, double(dest.height()) / FHeight) *
                   QTransform::fromTranslate(dest.x(), dest.y());
  // ToDevice has already applied the canvas's mapping to Rect, so the painter is set to Base lest
  // the mapping count twice.
  p->setTransform(dc->Base);
  ReplayMetafile(*this, *p, map);
  // The painter's font and clip are the context's again before its next drawing.
  dc->PainterFont = 0;
  dc->ClipChanged();
}

int TMetafile::RecordCount() const { return int(FData->Records.size()); }

namespace {

struct TKindOf {
  TMetaRecordKind operator()(const RRects&) const { return mrRects; }
  TMetaRecordKind operator()(const RLines&) const { return mrLines; }
  TMetaRecordKind operator()(const RPolygon& r) const {
    return r.Mode == QPaintEngine::PolylineMode ? mrPolyline : mrPolygon;
  }
  TMetaRecordKind operator()(const RPath&) const { return mrPath; }
  TMetaRecordKind operator()(const REllipse&) const { return mrEllipse; }
  TMetaRecordKind operator()(const RImage&) const { return mrImage; }
  TMetaRecordKind operator()(const RDrawing&) const { return mrImage; }
  TMetaRecordKind operator()(const RText&) const { return mrText; }
  // Catches whatever has no overload above. A new record type that draws needs an overload of its
  // own, or it is reported as state.
  template <class T> TMetaRecordKind operator()(const T&) const { return mrState; }
};

}  // namespace

std::vector<TMetaRecordKind> TMetafile::RecordKinds() const {
  std::vector<TMetaRecordKind> out;
  out.reserve(FData->Records.size());
  for (const TRecord& r : FData->Records) out.push_back(std::visit(TKindOf{}, r));
  return out;
}

namespace {

// Turns a recorded text into page terms, with m the transform and clip the clip in force at that
// record. The clip is already in recording pixels, so it meets the bounds only after m has been
// applied.
TMetaTextRun MakeRun(const RText& t, const TMetafileData& data, const QTransform& m, const QPainterPath* clip) {
  TMetaTextRun run;
  run.Text = FromQString(t.Text);
  // Pos lies on the baseline: with y 100, ascent 20 and descent 5 the cell runs from 80 to 105.
  QRectF cell(t.Pos.x(), t.Pos.y() - t.Ascent, t.Width, t.Ascent + t.Descent);
  QPointF origin = m.map(cell.topLeft());
  run.Origin = {int(std::lround(origin.x())), int(std::lround(origin.y()))};
  QRectF bounds = m.mapRect(cell);
  if (clip) {
    // The clip's bounding box stands in for its shape, and Clipped tells that a clip was in force,
    // even if it cut nothing off.
    bounds = bounds.intersected(clip->boundingRect());
    run.Clipped = true;
  }
  // Rounds outwards so that the whole text stays inside: 10.4 to 20.2 becomes 10 to 21.
  run.Bounds = {int(std::floor(bounds.left())), int(std::floor(bounds.top())), int(std::ceil(bounds.right())),
                int(std::ceil(bounds.bottom()))};
  // QFontInfo names the family the system matched, which may differ from the one the font asks
  // for.
  run.FontName = FromQString(QFontInfo(t.Font).family());
  run.FontHeight = t.Font.pixelSize() > 0 ? t.Font.pixelSize() : int(std::lround(t.Font.pointSizeF()));
  // With y pointing down a positive angle turns clockwise, hence the minus sign. A quarter turn
  // counter-clockwise has m11 = 0 and m12 = -1, and gives 900.
  run.Escapement = int(std::lround(-std::atan2(m.m12(), m.m11()) * 1800 / std::numbers::pi));
  QFontMetricsF fm(t.Font);
  for (qsizetype i = 0; i < t.Text.size(); ++i) {
    // A surrogate pair is one character and gets one entry, the sum of its two recorded advances,
    // so Advances can be shorter than the UTF-16 text.
    qsizetype len = t.Text[i].isHighSurrogate() && i + 1 < t.Text.size() ? 2 : 1;
    if (t.Advances >= 0) {
      float a = 0;
      for (qsizetype k = i; k < i + len; ++k) a += data.Advances[std::size_t(t.Advances + k)];
      run.Advances.push_back(int(std::lround(a)));
    } else {
      run.Advances.push_back(int(std::lround(fm.horizontalAdvance(t.Text.mid(i, len)))));
    }
    i += len - 1;
  }
  return run;
}

// A drawing's text (a played metafile's) as a run: where the drawing put it on the page, its
// font's height that of the box; the drawing gives no advances of its own.
TMetaTextRun MakeRun(const TKeptText& t, const TDrawingDraw& d) {
  TMetaTextRun run;
  run.Text = FromQString(t.Text);
  QRectF bounds = d.Transform.mapRect(t.Bounds);
  run.Origin = {int(std::lround(bounds.left())), int(std::lround(bounds.top()))};
  run.FontHeight = int(std::lround(bounds.height()));
  // Origin and height are taken before this cut, so they describe the whole box even when the clip
  // hides part of it.
  if (d.HasClip) {
    bounds = bounds.intersected(d.Clip.boundingRect());
    run.Clipped = true;
  }
  run.Bounds = {int(std::floor(bounds.left())), int(std::floor(bounds.top())), int(std::ceil(bounds.right())),
                int(std::ceil(bounds.bottom()))};
  run.FontName = FromQString(t.Family);
  return run;
}

}  // namespace

// A replay reduced to what places text: it follows only transform and clip records. Texts of a
// kept drawing use the transform and clip stored with that drawing, not the ones tracked here.
void TMetafile::WalkText(const std::function<void(const TMetaTextRun& Run)>& Visit) const {
  QTransform current;
  std::shared_ptr<const QPainterPath> clip;
  for (const TRecord& r : FData->Records) {
    if (auto* t = std::get_if<RTransform>(&r)) current = t->Transform ? *t->Transform : QTransform();
    else if (auto* c = std::get_if<RClip>(&r)) clip = c->Path;
    else if (auto* x = std::get_if<RText>(&r)) Visit(MakeRun(*x, *FData, current, clip.get()));
    else if (auto* k = std::get_if<RDrawing>(&r))
      for (const TKeptText& t : k->Draw->Drawing->Texts(k->Draw->Target)) Visit(MakeRun(t, *k->Draw));
  }
}

String TMetafile::Text() const {
  String out;
  WalkText([&](const TMetaTextRun& run) {
    // No separator is added while the result is still empty, so leading runs without text leave no
    // blank lines.
    if (!out.empty()) out += '\n';
    out += run.Text;
  });
  return out;
}

// ================================================================ TMetafileCanvas

KELM_PUBLISH(TMetafileCanvas) {}

namespace {

constexpr int kDefaultDpi = 600;
// 210 mm / 25.4 * 600 = 4960.6 and 297 mm / 25.4 * 600 = 7015.7, both rounded.
constexpr QSize kA4At600(4961, 7016);

}  // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile* Metafile, HDC ReferenceDevice) {
  assert(Metafile);
  int dpi = ReferenceDevice ? GetDeviceCaps(ReferenceDevice, LOGPIXELSY) : kDefaultDpi;
  // If either side is missing, both are taken from the reference, so the frame keeps that page's
  // proportions.
  if (Metafile->Width() <= 0 || Metafile->Height() <= 0) {
    QSize size = ReferenceDevice ? QSize(GetDeviceCaps(ReferenceDevice, HORZRES), GetDeviceCaps(ReferenceDevice, VERTRES))
                                 : kA4At600;
    Metafile->SetWidth(size.width());
    Metafile->SetHeight(size.height());
  }
  Metafile->Clear();
  // Rejects a resolution of zero or less by throwing, before the recorder's device divides by it.
  Metafile->SetDpi(dpi);
  FRecorder = std::make_unique<TMetaRecorder>(Metafile, dpi, QSize(Metafile->Width(), Metafile->Height()));
  // Point sizes must turn into pixels at the reference resolution, or text would come out too
  // small for the page.
  Font()->SetPixelsPerInch(dpi);
  SetHandle(FRecorder->DC());
}

// The canvas lets go of the context first, because destroying the recorder deletes it.
TMetafileCanvas::~TMetafileCanvas() {
  SetHandle(nullptr);
  FRecorder.reset();
}
