#pragma once
// Private to platform/print: the display list behind TMetafile, the recorder that fills it
// from a device context's painting, and replay onto a painter.
#include "print/Metafile.h"
#include "gui/QtBridge_p.h"
#include "gui/KeptDrawing_p.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>
#include <atomic>
#include <variant>

namespace meta {

struct RPen { QPen Pen; };
struct RBrush { QBrush Brush; };
struct RBrushOrigin { QPointF Origin; };
struct RBackground { QBrush Brush; Qt::BGMode Mode; };
struct RComposition { QPainter::CompositionMode Mode; };
struct RHints { QPainter::RenderHints Hints; };
struct RTransform { std::shared_ptr<const QTransform> Transform; };  // null: identity
// The clip in reference pixels; an empty path pointer means no clip.
struct RClip { std::shared_ptr<const QPainterPath> Path; };
struct RRects { std::vector<QRectF> Rects; };
struct RLines { std::vector<QLineF> Lines; };
struct RPolygon { std::vector<QPointF> Points; QPaintEngine::PolygonDrawMode Mode; };
struct RPath { QPainterPath Path; };
struct REllipse { QRectF Rect; };
// ShrinkMode: a blit's bitmap kept at its own size, shrunk by that stretch mode's rule to the
// device pixels Target covers where it is replayed (0: drawn as the painter scales it).
struct TImageDraw { QRectF Target; QImage Image; QRectF Source; int ShrinkMode = 0; };
struct RImage { std::shared_ptr<const TImageDraw> Draw; };  // shared: keeps every record small
// A drawing kept whole (a played metafile), rendered on the device at replay: its target and
// its own transform and clip, which stand in for the state records around it.
struct TDrawingDraw {
  std::shared_ptr<const TKeptDrawing> Drawing;
  QRectF Target;
  QTransform Transform;
  bool HasClip;
  QPainterPath Clip;  // in the recording device's pixels
};
struct RDrawing { std::shared_ptr<const TDrawingDraw> Draw; };
// Text by its baseline start, laid out with its font as the recording device measured it.
// Advances, when given (0 or more), place the characters: one per UTF-16 unit (0 for a pair's
// second) from that index of the metafile's advances.
struct RText { QPointF Pos; QString Text; QFont Font; float Width, Ascent, Descent; int Advances = -1; };

using TRecord = std::variant<RPen, RBrush, RBrushOrigin, RBackground, RComposition, RHints, RTransform, RClip, RRects,
                             RLines, RPolygon, RPath, REllipse, RImage, RText, RDrawing>;

}  // namespace meta

struct TMetafileData {
  std::vector<meta::TRecord> Records;
  std::vector<float> Advances;  // of text runs drawn with explicit advances
};

// Paints into a metafile through a device context of its own (vector lines, the reference
// resolution); the context stays valid from page to page of a job.
class TMetaRecorder {
public:
  // Target nullptr: a context for measuring, whose drawing is not kept.
  TMetaRecorder(TMetafile* Target, int Dpi, QSize Size);
  ~TMetaRecorder();
  TMetaRecorder(const TMetaRecorder&) = delete;
  TMetaRecorder& operator=(const TMetaRecorder&) = delete;
  HDC DC() const { return FDC; }
  // Ends the current metafile and goes on recording into the next one (nullptr: nowhere).
  void Restart(TMetafile* Target);
  // Ends the current metafile and lends the context, with its state, to another painter (a
  // device's page drawn directly) until the next Restart: nothing is recorded meanwhile, and
  // texts placed by their advances go out as glyph runs.
  void PaintOn(QPainter* Painter);
  // Ends the recording (the context stays, drawing nowhere).
  void Finish();

private:
  void Complete();
  class TDevice;
  std::unique_ptr<TDevice> FDevice;
  QPainter FPainter;
  HDC FDC = nullptr;
};

// Replays a metafile onto a painter; Map takes reference pixels to the painter's current
// coordinates (the painter's transform and clip are kept around and within it).
void ReplayMetafile(const TMetafile& Metafile, QPainter& Painter, const QTransform& Map);
// Lets every drawing kept whole in a metafile do ahead what its first render does first
// (TKeptDrawing::Prepare), one after another: a printer does so before it replays a page.
void PrepareDrawings(const TMetafile& Metafile);
// The same for a display list; without its kept drawings unless Drawings, and stopping between
// two records once Cancelled is set.
void ReplayRecords(const TMetafileData& Data, QPainter& Painter, const QTransform& Map, bool Drawings,
                   const std::atomic<bool>* Cancelled);
