#pragma once
// Private to platform: a drawing that renders itself (a played metafile), and the painters that
// keep it whole. A page being recorded keeps the drawing as one record and renders it on the
// device the page is replayed on, so a printer or a PDF gets its paths and its text as text:
// the recording engine sees a drawing's text only as glyphs, without the characters.
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <memory>

class QPainter;
class QRectF;

class TKeptDrawing {
public:
  virtual ~TKeptDrawing() = default;
  // Draws it stretched into Target, in the painter's coordinates.
  virtual void Render(QPainter& Painter, const QRectF& Target) const = 0;
};

// A paint engine that keeps drawings whole.
class TDrawingKeeper {
public:
  virtual ~TDrawingKeeper() = default;
  // Keeps Drawing for Target under Transform (the painter's, to the device), within Clip in
  // the device's coordinates when HasClip.
  virtual void KeepDrawing(std::shared_ptr<const TKeptDrawing> Drawing, const QRectF& Target, const QTransform& Transform,
                           bool HasClip, const QPainterPath& Clip) = 0;
};
