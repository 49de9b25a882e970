// Wide pens of an EMF played onto pixels as GDI draws them: each segment the band of the pen's
// width along it, the ends of a figure round, square or flat, its joins round, bevelled or
// mitred (a miter longer than the miter limit times the width bevelled), dashes cut with ends
// of their own, and every pixel the line covers filled once (a mix mode combines it once
// where the line crosses itself). The pixels checked are worked out by hand from that
// geometry, each well inside or outside it (a pixel is in when its centre is), and a wide
// line of many points is checked against the painter filling its pieces one by one.
#include "CostlyMetafiles.h"
#include "MetafileWriter.h"

#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

namespace mw = metafile_writer;
namespace cm = costly_metafiles;

constexpr std::uint32_t kBlue = mw::Rgb(0, 0, 200);
constexpr QRgb kInk = 0x0000C8, kPaper = 0xFFFFFF;

// EXTCREATEPEN's style bits: geometric; end caps; joins.
constexpr std::int64_t kGeometric = 0x10000, kRound = 0, kSquare = 0x100, kFlat = 0x200, kBevel = 0x1000, kMiter = 0x2000;

QImage Played(const String& Bytes, int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  auto records = TMetafileRecords::Read(TBytes(Bytes.begin(), Bytes.end()));
  EXPECT_EQ(records->Error(), "");
  QPainter p(&img);
  EXPECT_FALSE(records->RenderCosted(p, QRectF(0, 0, W, H)).OverBound);
  return img;
}

struct TPenPixel {
  int X, Y;
  QRgb Colour;
};

struct TPenCase {
  const char* Name;
  int W, H;
  std::function<void(mw::TEmfWriter&)> Draw;
  std::vector<TPenPixel> Pixels;
};

// A pen 20 wide (10 each side of the line).
const TPenCase kPenCases[] = {
    {"ends: a round one is a half disc, a square one half the width long, a flat one at the point", 200, 140,
     [](mw::TEmfWriter& w) {
       const std::int64_t caps[] = {kRound, kSquare, kFlat};
       for (int i = 0; i < 3; ++i) {
         cm::SelectExtPen(w, kGeometric | caps[i], 20, kBlue);
         cm::PointsRecord(w, 4, {{50, 30 + 40 * i}, {150, 30 + 40 * i}});
       }
     },
     {
         // The band: rows 20 to 39 (centres 20.5 to 39.5 within 10 of 30).
         {100, 20, kInk}, {100, 39, kInk}, {100, 19, kPaper}, {100, 40, kPaper},
         // Round: 7.5 from the point, in; 11.5, out; the corner of the square end (12 away), out.
         {42, 30, kInk}, {38, 30, kPaper}, {41, 21, kPaper}, {44, 24, kInk}, {157, 30, kInk}, {161, 30, kPaper},
         // Square: to 10 past the point (columns 40 to 159), its corners in.
         {41, 61, kInk}, {40, 70, kInk}, {39, 70, kPaper}, {159, 79, kInk}, {160, 70, kPaper},
         // Flat: from column 50 to 149.
         {50, 110, kInk}, {49, 110, kPaper}, {149, 101, kInk}, {150, 110, kPaper}, {45, 110, kPaper},
     }},
    {"joins of a right turn: a disc, the corner cut across, the whole corner", 390, 100,
     [](mw::TEmfWriter& w) {
       const std::int64_t joins[] = {kRound, kBevel, kMiter};
       for (int i = 0; i < 3; ++i) {
         cm::SelectExtPen(w, kGeometric | kFlat | joins[i], 20, kBlue);
         cm::PointsRecord(w, 4, {{20 + 130 * i, 70}, {80 + 130 * i, 70}, {80 + 130 * i, 10}});
       }
     },
     {
         // The outer corner lies below and right of the turn at (80, 70): the square 80-90 by
         // 70-80. Round: (5.5, 5.5) from the point, in; (6.5, 6.5), 9.2 away, in; (7.5, 7.5),
         // 10.6 away, out.
         {85, 75, kInk}, {86, 76, kInk}, {87, 77, kPaper},
         // Bevel: in while the offsets sum to 10 at most.
         {212, 72, kInk}, {214, 74, kInk}, {216, 76, kPaper}, {217, 77, kPaper},
         // Miter: the whole square.
         {346, 76, kInk}, {348, 78, kInk}, {349, 79, kInk}, {350, 80, kPaper}, {350, 75, kPaper},
     }},
    {"a miter 4.1 widths long, drawn under the miter limit of 10, bevelled under a limit of 3", 240, 130,
     [](mw::TEmfWriter& w) {
       // A V of 28 degrees (half of it atan(20 / 80)): its miter is 1 / sin(14.04) = 4.12
       // widths long, its tip 20.6 below the point at (60, 90) for a pen 10 wide.
       cm::SelectExtPen(w, kGeometric | kFlat | kMiter, 10, kBlue);
       cm::PointsRecord(w, 4, {{40, 10}, {60, 90}, {80, 10}});
       w.Record(58, {3});  // SETMITERLIMIT
       cm::PointsRecord(w, 4, {{160, 10}, {180, 90}, {200, 10}});
     },
     {
         // Mitred: the tip's middle down to 104 (its half width 1.5 there), beside it nothing.
         {60, 95, kInk}, {60, 104, kInk}, {60, 113, kPaper}, {56, 100, kPaper},
         // Bevelled: the cut lies 1.2 below the point; nothing under it.
         {180, 90, kInk}, {180, 95, kPaper}, {180, 104, kPaper},
     }},
    {"a line crossing itself under a mix mode is combined once where it crosses", 200, 100,
     [](mw::TEmfWriter& w) {
       w.Record(20, {7});  // SETROP2 R2_XORPEN: blue on white leaves yellow
       cm::SelectExtPen(w, kGeometric | kFlat | kRound, 20, mw::Rgb(0, 0, 255));
       cm::PointsRecord(w, 4, {{20, 50}, {180, 50}, {100, 90}, {100, 5}});
     },
     {
         // Crossed twice and its joins over its bands: each pixel once, yellow.
         {100, 50, 0xFFFF00}, {60, 50, 0xFFFF00}, {100, 20, 0xFFFF00}, {178, 52, 0xFFFF00}, {20, 80, kPaper},
     }},
    {"dashes of a pen 10 wide: 30 on, 10 off, each with flat ends; dashes and dots with round ends", 200, 80,
     [](mw::TEmfWriter& w) {
       w.BkMode(1);
       cm::SelectExtPen(w, kGeometric | kFlat | 1, 10, kBlue);  // PS_DASH
       cm::PointsRecord(w, 4, {{20, 20}, {180, 20}});
       cm::SelectExtPen(w, kGeometric | kRound | 3, 10, kBlue);  // PS_DASHDOT: 30, 10, 10, 10
       cm::PointsRecord(w, 4, {{20, 60}, {180, 60}});
     },
     {
         {20, 20, kInk}, {49, 20, kInk}, {50, 20, kPaper}, {59, 20, kPaper}, {60, 20, kInk}, {89, 24, kInk},
         {95, 20, kPaper},
         // 30, 10, 10, 10: the dash 20-50, the dot 60-70, the dash 80-110, each end a disc of 5
         // about its point: the discs of the dash's end and the dot's start meet on the line,
         // and leave a gap off it.
         {16, 60, kInk}, {52, 62, kInk}, {55, 64, kPaper}, {57, 62, kInk}, {72, 62, kInk}, {75, 63, kPaper},
         {95, 63, kInk},
     }},
};

TEST(MetafilePlayPens, EachWidePenDrawsItsEndsJoinsAndDashesAsGdi) {
  for (const TPenCase& c : kPenCases) {
    SCOPED_TRACE(c.Name);
    mw::TEmfWriter w;
    c.Draw(w);
    const QImage img = Played(w.Bytes(c.W, c.H), c.W, c.H);
    for (const TPenPixel& p : c.Pixels) EXPECT_EQ(img.pixel(p.X, p.Y) & 0xFFFFFF, p.Colour) << p.X << ", " << p.Y;
  }
}

// A polyline of 400 points across 200 x 200 pixels with a round pen 9 wide covers the pixels
// the painter fills with each segment's band and each point's disc, but for single pixels on
// their edges (which the painter's rasteriser rounds its own way).
TEST(MetafilePlayPens, AWideLineCoversThePixelsOfItsPiecesFilledOneByOne) {
  mw::TEmfWriter w;
  w.Select(w.Pen(0, 9, kBlue));
  const std::vector<mw::TPoint16> points = cm::Scattered(400, 200);
  cm::PointsRecord(w, 4, points);
  const QImage played = Played(w.Bytes(200, 200), 200, 200);
  QImage filled(200, 200, QImage::Format_RGB32);
  filled.fill(Qt::white);
  {
    QPainter p(&filled);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 200));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const QPointF a(points[i].X, points[i].Y), b(points[i + 1].X, points[i + 1].Y), d = b - a;
      const QPointF n = QPointF(-d.y(), d.x()) * (4.5 / std::hypot(d.x(), d.y()));
      const QPointF band[] = {a + n, b + n, b - n, a - n};
      p.drawPolygon(band, 4);
    }
    for (const auto& q : points) p.drawEllipse(QPointF(q.X, q.Y), 4.5, 4.5);
  }
  int inked = 0, differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      inked += filled.pixel(x, y) != 0xFFFFFFFF;
      if (played.pixel(x, y) == filled.pixel(x, y)) continue;
      ++differing;
      // Only where the filled pieces have an edge: a neighbour of the other colour.
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          edge = edge || (filled.valid(x + dx, y + dy) && filled.pixel(x + dx, y + dy) != filled.pixel(x, y));
      EXPECT_TRUE(edge) << x << ", " << y;
    }
  EXPECT_GT(inked, 10000);
  EXPECT_LT(differing * 100, inked);
}

// A dotted pen a unit wide along a polyline of 6,000 points, at four times the picture's size:
// some two million dots in a window of 1,280 x 960, more than a stroke holds at once, so it is
// made a band of rows at a time. Each band walks the line from its start, so the dots keep
// their places, and each row is in one band, so each pixel is filled once: the window shows
// what tiles of 256 x 240 show of the same drawing, each of them few enough dots to be made at
// once.
TEST(MetafilePlayPens, ADottedLineOfMillionsOfDotsDrawsWhatItsTilesDraw) {
  const String bytes = cm::UserDottedPolyline();
  auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  constexpr int kW = 1280, kH = 960, kTileW = 256, kTileH = 240;
  QImage window(kW, kH, QImage::Format_RGB32);
  window.fill(Qt::white);
  {
    QPainter p(&window);
    const TMetafileRecords::TPlayCost cost = records->RenderCosted(p, QRectF(0, 0, kW, kH));
    EXPECT_FALSE(cost.DeviceBound);
    EXPECT_FALSE(cost.OverBound);
  }
  QImage tiled(kW, kH, QImage::Format_RGB32);
  for (int ty = 0; ty < kH; ty += kTileH)
    for (int tx = 0; tx < kW; tx += kTileW) {
      QImage tile(kTileW, kTileH, QImage::Format_RGB32);
      tile.fill(Qt::white);
      {
        QPainter p(&tile);
        EXPECT_FALSE(records->RenderCosted(p, QRectF(-tx, -ty, kW, kH)).DeviceBound);
      }
      QPainter p(&tiled);
      p.drawImage(tx, ty, tile);
    }
  int inked = 0, differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      inked += tiled.pixel(x, y) != 0xFFFFFFFF;
      differing += window.pixel(x, y) != tiled.pixel(x, y);
    }
  EXPECT_GT(inked, kW * kH / 20);
  EXPECT_EQ(differing, 0);
}

}  // namespace
