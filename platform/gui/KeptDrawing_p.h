#pragma once
// Private to platform: a drawing that renders itself (a played metafile), and the painters that
// keep it whole. A page being recorded keeps the drawing as one record and renders it on the
// device the page is replayed on, so a printer or a PDF gets its paths and its text as text:
// the recording engine sees a drawing's text only as glyphs, without the characters. A device
// may share a drawing among its draws (TDrawingSharer), so a PDF holds it once.
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QSizeF;

// A text of a drawing and the box of its letters.
struct TKeptText {
  QString Text;
  QString Family;
  QRectF Bounds;
};

class TKeptDrawing {
public:
  virtual ~TKeptDrawing() = default;
  // Draws it stretched into Target, in the painter's coordinates, and leaves the painter's
  // state as it found it.
  virtual void Render(QPainter& Painter, const QRectF& Target) const = 0;
  // Its texts, in the order they are drawn, where they are when it is stretched into Target
  // (so a page's texts can be searched).
  virtual std::vector<TKeptText> Texts(const QRectF& Target) const = 0;
  // What a sharer knows its drawing by (TDrawingSharer::Draw's Key): the same for every
  // drawing of the same bytes; null when it draws nothing.
  virtual const void* SharedKey() const = 0;
  // Does ahead what its first render does before drawing anything (a played metafile decides
  // where it is cut, by its charge pass): a printer about to draw a page of many drawings lets
  // each do it first, so the page runs each kind of work in one stretch, not the two in turn
  // for every drawing. Asked by printers only, never in a window's paint.
  virtual void Prepare() const {}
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

// A device that writes a drawing drawn many times once, each draw a reference to it (a PDF
// writer whose document is finished by the print layer). The device's owner sets it for the
// device while a job draws on it.
class TDrawingSharer {
public:
  virtual ~TDrawingSharer() = default;
  // Draws the drawing Key stands for stretched into Target, in the painter's coordinates and
  // within its clip. The first draw of a key renders the drawing once, through Render, into a
  // rectangle of a painter of the sharer's own (of the proportions of Size); Key is kept as
  // long as the sharer, so it names the same drawing throughout. A drawing the sharer was told
  // to draw straight (a device that knows it is drawn once) is rendered where it is drawn.
  virtual void Draw(QPainter& Painter, const QRectF& Target, const std::shared_ptr<const void>& Key, const QSizeF& Size,
                    const std::function<void(QPainter&, const QRectF&)>& Render) = 0;

  // The sharer set for Device; null when there is none.
  static TDrawingSharer* Of(const QPaintDevice* Device);
  // Sets Sharer for Device; null takes it away.
  static void Set(const QPaintDevice* Device, TDrawingSharer* Sharer);
};
