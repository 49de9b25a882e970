#pragma once
// Private to the metafile player: lines of a wide pen on pixels, drawn as GDI draws them. Each
// segment is the band of the pen's width along it, each join and each end of a figure the
// piece its style asks (round, bevelled, or mitred while the miter is within the limit; round,
// square or flat ends); a dashed pen's dashes are cut from the figures first, each with ends
// of its own. The pieces are never joined into one outline: each pixel row takes the spans of
// the pieces that cross it, joined there, so that a pixel the line covers is filled once (a mix
// mode combines it once) and rows of the same spans are filled as one rectangle. The work
// grows with the pieces and the rows each crosses, the memory with the pieces (a stroke of
// millions, a dotted pen along a long line at a large size, is made a band of rows at a time,
// each band's pieces alone held); neither with how often the line crosses itself. All of it is in out pixels, within the part of them a
// drawing can reach.
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>

#include <functional>
#include <vector>

class QPainterPath;

struct TWidePen {
  double Width = 1;
  Qt::PenCapStyle Cap = Qt::RoundCap;
  Qt::PenJoinStyle Join = Qt::RoundJoin;
  // The longest miter, in widths: from where the sides meet inside the join to where they
  // meet outside it. A longer one is bevelled.
  double MiterLimit = 10;
  // On and off lengths in turn, in out pixels, from each figure's start; none: solid.
  std::vector<double> Dashes;
};

// What a stroke will take, found from the path's elements before anything is made: the pieces
// (segments, joins, ends), the rows they cross and the pixels they may cover, all within Reach;
// the points the flattened figures hold.
// A stroke of more pieces than a stroke may hold at once is made a band of rows at a time
// (Bands of them, each the path walked again for the pieces that reach it): HeldPieces, the
// most held at once.
struct TWideWork {
  double Pieces = 0, Rows = 0, Area = 0, Points = 0;
  double Bands = 1, HeldPieces = 0;
};
TWideWork WideStrokeWork(const QPainterPath& Out, const TWidePen& Pen, const QRect& Reach);

// Covers the pixels of Out stroked with Pen within Reach, each once, handing Fill the
// rectangles to fill a batch at a time (none overlaps another). Wanted is asked before each
// band of rows: once it answers false the stroke ends there, what it holds not filled.
void WideStroke(const QPainterPath& Out, const TWidePen& Pen, const QRect& Reach,
                const std::function<void(const std::vector<QRect>&)>& Fill, const std::function<bool()>& Wanted);
