#pragma once
// Private to the metafile player: its pens and brushes (the records' own, made into the
// painter's by the player's drawing, MetafilePlayDraw.cpp), the dashes of a geometric pen and
// regions of many rectangles.
#include "gui/QtBridge_p.h"

#include <QtGui/QImage>
#include <QtGui/QPen>
#include <QtGui/QRegion>

#include <cstdint>
#include <vector>

struct TPlayPen {
  int Style = PS_SOLID;  // PS_SOLID ... PS_INSIDEFRAME, PS_USERSTYLE (7), PS_ALTERNATE (8)
  double Width = 0;      // logical units; 0 or 1 draw one device pixel
  QRgb Colour = 0xFF000000;
  bool Geometric = false;      // made by EXTCREATEPEN with PS_GEOMETRIC: keeps its dashes when wide
  Qt::PenCapStyle Cap = Qt::RoundCap;
  Qt::PenJoinStyle Join = Qt::RoundJoin;
  std::vector<double> UserDashes;  // PS_USERSTYLE, in logical units (bounded by the record)
  // A geometric pen made with a hatched brush draws its lines in the hatch, in its colour
  // (BS_HATCHED), else in its colour alone (BS_SOLID).
  int BrushStyle = 0;  // BS_SOLID
  int Hatch = 0;
  bool Null() const { return Style == PS_NULL; }
};

// A pattern brush's tile larger than this fills as a solid brush of its colour: a tile is
// coloured again whenever the colours change.
constexpr std::int64_t kMaxPatternPixels = 256 * 256;

struct TPlayBrush {
  int Style = BS_SOLID;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN (and DIB patterns)
  QRgb Colour = 0xFFFFFFFF;
  int Hatch = 0;
  QImage Pattern;          // BS_PATTERN: the tile (at most kMaxPatternPixels)
  bool MonoPattern = false;  // its black pixels take the text colour, its white ones the background
  // The tile as last drawn, in the colours it was made for (a play's own objects: one thread).
  mutable QImage Tile;
  mutable QRgb TileFg = 0, TileBg = 0;
  bool Null() const { return Style == BS_NULL; }
};

// A brush's tile as a raster painter fills fastest: the same pattern repeated to a tile of at
// least 64 pixels a side, without alpha when it is opaque.
QImage WideTile(const QImage& Tile);

// The dashes and gaps of a geometric pen's style, in the pen's widths; none for a solid one.
QList<qreal> GeometricPenDashes(int Style);

// Pen (a hairline, one device pixel wide) as a PDF writer strokes it as the page's thinnest line
// whatever the painter's transform, with the path written in the transform's units: a width
// that is not 0, so the writer does not take it for a cosmetic pen (whose path it writes point
// by point in the page's units, each figure to nine places), and that it writes as 0, the
// thinnest line. Elsewhere such a pen draws next to nothing: for PDF writers only.
QPen PdfFramedHairline(const QPen& Pen);

// The region of rectangles (empty ones left out), joined pairwise: n log n, not n².
QRegion JoinRects(const std::vector<QRect>& Rects);
