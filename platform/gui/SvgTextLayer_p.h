#pragma once
// Private to platform/gui: the texts of a played metafile's drawing, written again as text on
// a printer or a PDF. The toolkit's SVG renderer draws text as outlines there, which no reader
// of the document finds; each text is therefore drawn once more where the outlines are, in a
// pen that leaves no mark, so the document's text can be searched and copied.
#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QTransform>

#include <vector>

class QPainter;

struct TSvgText {
  QTransform Transform;  // of its element and those around it
  QPointF At;            // its x and y
  QString Text;
  QString Family;
  double Size = 16;      // in the drawing's units
  int Weight = 400;
  bool Italic = false;
  int Anchor = 0;        // 0 start, 1 middle, 2 end
};

// The texts of an SVG drawing in the order they are drawn.
std::vector<TSvgText> SvgTexts(const QByteArray& Svg);

// Draws Texts without a mark, the drawing's ViewBox stretched into Target.
void DrawSvgTextLayer(QPainter& Painter, const std::vector<TSvgText>& Texts, const QRectF& ViewBox, const QRectF& Target);

// Where each of Texts is when the drawing's ViewBox is stretched into Target: the box of its
// letters' cells (ascent to descent, its advance wide), in Target's coordinates.
std::vector<QRectF> SvgTextBounds(const std::vector<TSvgText>& Texts, const QRectF& ViewBox, const QRectF& Target);
