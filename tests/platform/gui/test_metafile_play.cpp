// Metafiles played from their own records, as GDI plays them: one table of features, each a
// small drawing written as a placeable WMF and as an EMF by the same calls, played onto a
// white bitmap of the picture's size, and the pixels GDI's rules give for its geometry and
// colours checked (fills, hatches, bitmaps, fill modes, clipping, rotated text, faces, pens,
// borders, gradients, Chinese 8-bit text).
#include "MetafileWriter.h"
#include "OfficeConvert.h"
#include "PixelAreas.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include "gui/metafile/MetafilePlayBitmaps_p.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtCore/QBuffer>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPicture>
#include <QtGui/QRawFont>
#include <QtGui/QPdfWriter>
#include <QtGui/QPageSize>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <functional>
#include <sstream>
#include <tuple>

namespace {

namespace mw = metafile_writer;
using pixel_areas::TPixelArea;

QImage PlayedOnWhite(const String& Bytes, int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  auto records = TMetafileRecords::Read(TBytes(Bytes.begin(), Bytes.end()));
  EXPECT_EQ(records->Error(), "");
  QPainter p(&img);
  records->Render(p, QRectF(0, 0, W, H));
  p.end();
  return img;
}

QRgb PlayPixel(const QImage& Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }
constexpr QRgb PlayQt24(std::uint32_t ColorRef) {
  return ((ColorRef & 0xFF) << 16) | (ColorRef & 0xFF00) | ((ColorRef >> 16) & 0xFF);
}

// Pixels of a colour inside and outside a rectangle.
int PlayCountOf(const QImage& Img, QRgb Colour, const QRect& Within, bool Inside) {
  int n = 0;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      n += Within.contains(x, y) == Inside && PlayPixel(Img, x, y) == Colour;
  return n;
}

// The ink of a text drawn alone in a picture of the feature's size by Draw.
QImage PlayedText(bool Enhanced, int W, int H, const std::function<void(mw::TMetaWriter&)>& Draw) {
  std::unique_ptr<mw::TMetaWriter> w;
  if (Enhanced) w = std::make_unique<mw::TEmfWriter>();
  else w = std::make_unique<mw::TWmfWriter>();
  Draw(*w);
  return PlayedOnWhite(w->Bytes(W, H), W, H);
}

// Where the ink of a text lies across and along a direction from a point: the least and most
// of each, over every dark pixel (its centre).
struct TPlayInkSpan {
  double AlongMin = 1e9, AlongMax = -1e9, AcrossMin = 1e9, AcrossMax = -1e9;
  int Count = 0;
};
TPlayInkSpan PlayInkSpan(const QImage& Img, QPointF From, double Degrees) {
  const double a = Degrees * std::numbers::pi / 180;
  const QPointF along(std::cos(a), -std::sin(a)), across(std::sin(a), std::cos(a));
  TPlayInkSpan s;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) {
      if (qGray(Img.pixel(x, y)) >= 100) continue;
      const QPointF d = QPointF(x + 0.5, y + 0.5) - From;
      const double u = d.x() * along.x() + d.y() * along.y(), v = d.x() * across.x() + d.y() * across.y();
      s.AlongMin = std::min(s.AlongMin, u);
      s.AlongMax = std::max(s.AlongMax, u);
      s.AcrossMin = std::min(s.AcrossMin, v);
      s.AcrossMax = std::max(s.AcrossMax, v);
      ++s.Count;
    }
  return s;
}

// A face at a size in pixels.
QFont PlayFace(const char* Family, int Pixels) {
  QFont f(Family);
  f.setPixelSize(Pixels);
  return f;
}

// The numbers of a text's glyphs in a face.
std::vector<int> PlayGlyphNumbers(const char* Family, const std::u16string& Text) {
  const QRawFont raw = QRawFont::fromFont(PlayFace(Family, 40));
  const QString text = QString::fromStdU16String(Text);
  QList<quint32> ids(text.size());
  int count = int(text.size());
  raw.glyphIndexesForChars(text.constData(), count, ids.data(), &count);
  return std::vector<int>(ids.begin(), ids.begin() + count);
}

struct TPlayFeature {
  const char* Name;
  bool WmfToo;  // the records exist in both formats
  int W, H;
  std::function<void(mw::TMetaWriter&)> Draw;
  std::function<void(const QImage&)> Check;
  bool EmfToo = true;  // false: the records are the WMF's alone
};

// A 32-bit BI_RGB bitmap of W × H (top row first in the picture, stored bottom row first),
// each pixel's fourth byte given apart from its colour.
String PlayDib32(int W, int H, const std::function<std::uint32_t(int, int)>& Colour,
                 const std::function<int(int, int)>& Fourth, String* Bits) {
  String info;
  for (std::int64_t v : {std::int64_t(40), std::int64_t(W), std::int64_t(H)}) mw::Put32(info, v);
  mw::Put16(info, 1);
  mw::Put16(info, 32);
  for (std::int64_t v : {std::int64_t(0), std::int64_t(4) * W * H, std::int64_t(3780), std::int64_t(3780), std::int64_t(0), std::int64_t(0)})
    mw::Put32(info, v);
  Bits->clear();
  for (int y = H - 1; y >= 0; --y)
    for (int x = 0; x < W; ++x) {
      const std::uint32_t c = Colour(x, y);
      mw::Put8(*Bits, int(c >> 16));
      mw::Put8(*Bits, int(c >> 8));
      mw::Put8(*Bits, int(c));
      mw::Put8(*Bits, Fourth(x, y));
    }
  return info;
}

constexpr std::uint32_t kPlayOrange = mw::Rgb(0xE0, 0xA0, 0x00), kPlayRed = mw::Rgb(255, 0, 0), kPlayGreen = mw::Rgb(0, 0xA0, 0),
                        kPlayBlue = mw::Rgb(0, 0, 255), kPlayYellow = mw::Rgb(255, 255, 0), kPlayBlack = 0;

const TPlayFeature kPlayFeatures[] = {
    {"a fill after TRANSPARENT is the brush's colour, as after OPAQUE", true, 100, 50,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayOrange));
       w.BkMode(1);
       w.Rectangle(0, 0, 51, 51);
       w.BkMode(2);
       w.Rectangle(50, 0, 101, 51);
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 25, 25), PlayQt24(kPlayOrange));
       EXPECT_EQ(PlayPixel(img, 75, 25), PlayQt24(kPlayOrange));
     }},
    {"rectangles one after another draw in their order: side by side each keeps its outline, a later fill covers an "
     "earlier outline",
     true, 40, 20,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(0, 1, kPlayBlack));
       w.Select(w.Brush(0, kPlayRed));
       w.Rectangle(0, 0, 20, 20);
       w.Select(w.Brush(0, kPlayGreen));
       w.Rectangle(20, 0, 40, 20);
       w.Rectangle(15, 2, 25, 8);  // the same pen and brush, over both sides that meet
       w.Select(w.Brush(0, kPlayBlue));
       w.Rectangle(10, 10, 30, 16);
     },
     [](const QImage& img) {
       // Outlines run from left to right - 1 and top to bottom - 1; fills inside them.
       EXPECT_EQ(PlayPixel(img, 5, 5), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 30, 5), PlayQt24(kPlayGreen));
       EXPECT_EQ(PlayPixel(img, 19, 17), PlayQt24(kPlayBlack));  // the red one's right side
       EXPECT_EQ(PlayPixel(img, 20, 17), PlayQt24(kPlayBlack));  // the green one's left side
       // The small green one's fill (x 16 to 23, y 3 to 6) over both sides, its outline round it.
       EXPECT_EQ(PlayPixel(img, 19, 5), PlayQt24(kPlayGreen));
       EXPECT_EQ(PlayPixel(img, 20, 5), PlayQt24(kPlayGreen));
       EXPECT_EQ(PlayPixel(img, 15, 5), PlayQt24(kPlayBlack));
       EXPECT_EQ(PlayPixel(img, 24, 5), PlayQt24(kPlayBlack));
       EXPECT_EQ(PlayPixel(img, 20, 2), PlayQt24(kPlayBlack));
       EXPECT_EQ(PlayPixel(img, 20, 7), PlayQt24(kPlayBlack));
       // The blue one's (x 11 to 28, y 11 to 14) the same.
       EXPECT_EQ(PlayPixel(img, 19, 12), PlayQt24(kPlayBlue));
       EXPECT_EQ(PlayPixel(img, 20, 12), PlayQt24(kPlayBlue));
       EXPECT_EQ(PlayPixel(img, 10, 12), PlayQt24(kPlayBlack));
       EXPECT_EQ(PlayPixel(img, 29, 12), PlayQt24(kPlayBlack));
       EXPECT_EQ(PlayPixel(img, 15, 15), PlayQt24(kPlayBlack));
       EXPECT_EQ(PlayPixel(img, 15, 16), PlayQt24(kPlayRed));
     }},
    {"hatch lines every 8 pixels, their gaps the background colour when OPAQUE and untouched when TRANSPARENT",
     true, 64, 32,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayYellow));
       w.Rectangle(0, 0, 65, 33);
       w.Select(w.Brush(2, kPlayRed, 0));  // HS_HORIZONTAL
       w.BkColour(kPlayGreen);
       w.BkMode(2);
       w.Rectangle(0, 0, 33, 33);
       w.BkMode(1);
       w.Rectangle(32, 0, 65, 33);
     },
     [](const QImage& img) {
       for (int y = 0; y < 31; ++y) {
         SCOPED_TRACE(y);
         const bool line = y % 8 == 7;
         EXPECT_EQ(PlayPixel(img, 10, y), line ? PlayQt24(kPlayRed) : PlayQt24(kPlayGreen));
         EXPECT_EQ(PlayPixel(img, 45, y), line ? PlayQt24(kPlayRed) : PlayQt24(kPlayYellow));
       }
     }},
    {"a bitmap at an offset, stretched to its destination", true, 100, 100,
     [](mw::TMetaWriter& w) {
       String bits;
       const String info = mw::Dib24(2, 2, [](int x, int y) {
         return y == 0 ? (x == 0 ? kPlayRed : kPlayGreen) : (x == 0 ? kPlayBlue : kPlayYellow);
       }, &bits);
       w.Bitmap(40, 20, 40, 60, 2, 2, info, bits);
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 45, 25), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 75, 25), PlayQt24(kPlayGreen));
       EXPECT_EQ(PlayPixel(img, 45, 75), PlayQt24(kPlayBlue));
       EXPECT_EQ(PlayPixel(img, 75, 75), PlayQt24(kPlayYellow));
       // Its corners and nothing outside: unsmoothed, the colours meet without a blend.
       EXPECT_EQ(PlayPixel(img, 40, 20), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 79, 79), PlayQt24(kPlayYellow));
       EXPECT_EQ(PlayPixel(img, 59, 49), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 60, 50), PlayQt24(kPlayYellow));
       EXPECT_EQ(PlayPixel(img, 39, 50), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 80, 50), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 60, 19), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 60, 80), 0xFFFFFFu);
     }},
    {"each ring fills by the fill mode current when it is drawn: default, ALTERNATE, WINDING", true, 150, 50,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayBlue));
       auto ring = [&](int x) {
         w.PolyPolygon({{{x, 5}, {x + 40, 5}, {x + 40, 45}, {x, 45}}, {{x + 10, 15}, {x + 30, 15}, {x + 30, 35}, {x + 10, 35}}});
       };
       ring(5);
       w.FillMode(1);
       ring(55);
       w.FillMode(2);
       ring(105);
     },
     [](const QImage& img) {
       for (int x : {5, 55, 105}) EXPECT_EQ(PlayPixel(img, x + 5, 25), PlayQt24(kPlayBlue)) << x;
       EXPECT_EQ(PlayPixel(img, 25, 25), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 75, 25), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 125, 25), PlayQt24(kPlayBlue));
     }},
    {"an ellipse clipped to a rectangle draws nothing outside it", true, 100, 100,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayRed));
       w.IntersectClip(20, 20, 60, 60);
       w.Ellipse(0, 0, 101, 101);
     },
     [](const QImage& img) {
       const QRect clip(20, 20, 40, 40);  // right and bottom edges outside
       EXPECT_EQ(PlayCountOf(img, PlayQt24(kPlayRed), clip, false), 0);
       EXPECT_EQ(PlayCountOf(img, PlayQt24(kPlayRed), clip, true), 40 * 40);
     }},
    {"a one-pixel border shows on all four sides", true, 100, 60,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(0, 1, kPlayBlack));
       w.Select(w.Brush(1, 0));
       w.Rectangle(0, 0, 100, 60);
     },
     [](const QImage& img) {
       for (int y : {1, 30, 58}) {
         EXPECT_EQ(PlayPixel(img, 0, y), 0u) << y;
         EXPECT_EQ(PlayPixel(img, 99, y), 0u) << y;
         EXPECT_EQ(PlayPixel(img, 1, y), 0xFFFFFFu) << y;
         EXPECT_EQ(PlayPixel(img, 98, y), 0xFFFFFFu) << y;
       }
       for (int x : {1, 50, 98}) {
         EXPECT_EQ(PlayPixel(img, x, 0), 0u) << x;
         EXPECT_EQ(PlayPixel(img, x, 59), 0u) << x;
         EXPECT_EQ(PlayPixel(img, x, 1), 0xFFFFFFu) << x;
       }
     }},
    {"a wide dashed pen draws solid; a one-pixel one keeps its gaps, in the background colour when OPAQUE", true,
     200, 100,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(1, 5, kPlayBlack));  // PS_DASH, 5 wide
       w.MoveTo(10, 30);
       w.LineTo(190, 30);
       w.Select(w.Pen(1, 1, kPlayBlack));
       w.BkMode(1);
       w.MoveTo(10, 60);
       w.LineTo(190, 60);
       w.BkColour(kPlayGreen);
       w.BkMode(2);
       w.MoveTo(10, 80);
       w.LineTo(190, 80);
     },
     [](const QImage& img) {
       for (int x = 12; x < 186; ++x) ASSERT_EQ(PlayPixel(img, x, 30), 0u) << x;
       // 18 pixels drawn, 6 left: white gaps, then green ones.
       int white = 0, green = 0, black60 = 0, black80 = 0;
       for (int x = 10; x < 190; ++x) {
         white += PlayPixel(img, x, 60) == 0xFFFFFFu;
         black60 += PlayPixel(img, x, 60) == 0u;
         green += PlayPixel(img, x, 80) == PlayQt24(kPlayGreen);
         black80 += PlayPixel(img, x, 80) == 0u;
       }
       EXPECT_EQ(white + black60, 180);
       EXPECT_EQ(green + black80, 180);
       EXPECT_EQ(white, 180 / 24 * 6);
       EXPECT_EQ(green, 180 / 24 * 6);
     }},
    {"text turned by its escapement stands by its top on the reference point: 90 and 45 degrees", true, 200, 120,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-20, 900, 400, u"Arial"));
       w.Text(40, 110, u"HHHH");
       w.Select(w.Font(-20, 450, 400, u"Arial"));
       w.Text(100, 100, u"HHHH");
     },
     [](const QImage& img) {
       // Upward: the glyphs lie right of the reference point (the cell's top is its left),
       // from it upward. The capitals start below the cell's top by its internal leading.
       const TPlayInkSpan up = PlayInkSpan(img.copy(0, 0, 80, 120), QPointF(40, 110), 90);
       EXPECT_GT(up.Count, 100);
       EXPECT_GE(up.AcrossMin, 0.5);
       EXPECT_LE(up.AcrossMax, 20);
       EXPECT_GE(up.AlongMin, -1);
       EXPECT_LE(up.AlongMin, 4);
       const TPlayInkSpan slant = PlayInkSpan(img.copy(80, 0, 120, 120), QPointF(20, 100), 45);
       EXPECT_GT(slant.Count, 100);
       EXPECT_GE(slant.AcrossMin, 0.5);
       EXPECT_LE(slant.AcrossMax, 20.5);
       EXPECT_GE(slant.AlongMin, -1.5);
       EXPECT_LE(slant.AlongMin, 4);
       // Four capitals' width along the baseline.
       EXPECT_NEAR(up.AlongMax - up.AlongMin, slant.AlongMax - slant.AlongMin, 3);
     }},
    {"a text stretched forty times by its font's width and turned a little lies within its turned cell", false, 400,
     100,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       w.Select(e.WideFont(-60, 1000000, 9, 400, u"Arial"));
       w.Text(10, 10, u"合同 W");
     },
     [](const QImage& img) {
       // Its glyphs are thousands of pixels wide: they cover the picture's width.
       const QFontMetricsF m(PlayFace("Liberation Sans", 60));
       const TPlayInkSpan ink = PlayInkSpan(img, QPointF(10, 10), 0.9);
       EXPECT_GT(ink.Count, 500);
       EXPECT_GE(ink.AlongMin, -1);
       EXPECT_GT(ink.AlongMax, 380);
       EXPECT_GE(ink.AcrossMin, -1);
       EXPECT_LE(ink.AcrossMax, m.ascent() + m.descent() + 1);
     }},
    {"text given as glyph numbers draws those glyphs of its face in their cells; numbers it lacks draw nothing", false,
     400, 120,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       w.Select(w.Font(-40, 0, 400, u"Arial"));
       const std::vector<int> hamburg = PlayGlyphNumbers("Liberation Sans", u"Hamburg");
       e.GlyphText(10, 5, hamburg, std::vector<int>(hamburg.size(), 40));
       e.GlyphText(10, 60, hamburg, {});
       e.GlyphText(300, 5, {65000, 65001}, {});
       // In an 8-bit text record each byte is a glyph number.
       w.TextEx(300, 60, String(1, char(PlayGlyphNumbers("Liberation Sans", u"W").at(0))), 0x10, {0, 0}, {0, 0}, {});
     },
     [](const QImage& img) {
       const QFont face = PlayFace("Liberation Sans", 40);
       const double ascent = QFontMetricsF(face).ascent();
       // Placed by their advances: a glyph in each 40-pixel cell, and below the baseline only
       // the g's descender, in the last.
       for (int k = 0; k < 7; ++k) {
         SCOPED_TRACE(k);
         EXPECT_GT(pixel_areas::InkOf(img, QRect(10 + 40 * k, 0, 40, 55)).Count, 20);
         EXPECT_EQ(pixel_areas::InkOf(img, QRect(10 + 40 * k, int(5 + ascent) + 2, 40, 10)).Count > 0, k == 6);
       }
       EXPECT_EQ(pixel_areas::InkOf(img, QRect(0, 0, 10, 120)).Count, 0);
       // By the face's own advances: as wide as the word in the face.
       const TPixelArea own = pixel_areas::InkOf(img, QRect(0, 55, 300, 65));
       EXPECT_GE(own.Left, 10);
       EXPECT_NEAR(own.Right, 10 + QFontMetricsF(face).horizontalAdvance("Hamburg"), 4);
       EXPECT_EQ(pixel_areas::InkOf(img, QRect(300, 0, 100, 55)).Count, 0);
       const TPixelArea w = pixel_areas::InkOf(img, QRect(300, 55, 100, 65));
       EXPECT_NEAR(w.Right - w.Left, QFontMetricsF(face).boundingRect(QChar('W')).width(), 2);
     }},
    {"text by its alignment: baseline and centre, bottom and right", true, 200, 100,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-30, 0, 400, u"Arial"));
       w.TextAlign(24 | 6);  // TA_BASELINE | TA_CENTER
       w.Text(50, 50, u"HH");
       w.TextAlign(8 | 2);  // TA_BOTTOM | TA_RIGHT
       w.Text(190, 50, u"HH");
     },
     [](const QImage& img) {
       const TPixelArea centred = pixel_areas::InkOf(img, QRect(0, 0, 100, 100));
       EXPECT_NEAR(centred.Bottom, 50, 1);
       EXPECT_NEAR((centred.Left + centred.Right) / 2.0, 50, 2);
       // Capitals stand on the baseline, the descent below them: their bottom above 50.
       const QFontMetrics m([] {
         QFont f("Liberation Sans");
         f.setPixelSize(30);
         return f;
       }());
       const TPixelArea right = pixel_areas::InkOf(img, QRect(100, 0, 100, 100));
       EXPECT_NEAR(right.Bottom, 50 - m.descent(), 2);
       EXPECT_LE(right.Right, 190);
       EXPECT_GE(right.Right, 186);
     }},
    {"two faces: each text in its face's metrics (Arial and Times New Roman)", true, 400, 110,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-40, 0, 400, u"Arial"));
       w.Text(10, 5, u"Hamburg");
       w.Select(w.Font(-40, 0, 400, u"Times New Roman"));
       w.Text(10, 60, u"Hamburg");
     },
     [](const QImage& img) {
       auto advance = [](const char* Family) {
         QFont f(Family);
         f.setPixelSize(40);
         return QFontMetrics(f).horizontalAdvance("Hamburg");
       };
       const TPixelArea sans = pixel_areas::InkOf(img, QRect(0, 0, 400, 55));
       const TPixelArea serif = pixel_areas::InkOf(img, QRect(0, 55, 400, 55));
       EXPECT_NEAR(sans.Right - sans.Left, advance("Liberation Sans"), 6);
       EXPECT_NEAR(serif.Right - serif.Left, advance("Liberation Serif"), 6);
       EXPECT_GT(std::abs((sans.Right - sans.Left) - (serif.Right - serif.Left)), 8);
     }},
    {"Chinese 8-bit text in GBK draws as the same characters given as UTF-16", true, 240, 100,
     [](mw::TMetaWriter& w) {
       const String gbk = "\xD6\xD0\xCE\xC4\xBA\xCF\xCD\xAC";  // 中文合同
       w.Select(w.Font(-30, 0, 400, u"SimSun", 134));
       w.Text8(10, 10, gbk);
       w.Select(w.Font(-30, 0, 400, u"SimSun", 1));  // the default set: the system's own, GBK
       w.Text8(10, 55, gbk);
     },
     [](const QImage& img) {
       const QImage wide = PlayedText(true, 240, 100, [](mw::TMetaWriter& w) {
         w.Select(w.Font(-30, 0, 400, u"SimSun", 134));
         w.Text(10, 10, u"中文合同");
         w.Text(10, 55, u"中文合同");
       });
       for (int top : {0, 50}) {
         const QRect band(0, top, 240, 50);
         const TPixelArea got = pixel_areas::InkOf(img, band), want = pixel_areas::InkOf(wide, band);
         EXPECT_GT(want.Count, 200);
         EXPECT_EQ(got.Count, want.Count) << top;
         EXPECT_EQ(got.Left, want.Left);
         EXPECT_EQ(got.Right, want.Right);
         EXPECT_EQ(got.Top, want.Top);
         EXPECT_EQ(got.Bottom, want.Bottom);
       }
     }},
    {"state set before SAVEDC holds after it, and RESTOREDC undoes what changed after it", true, 100, 50,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayBlue));
       w.FillMode(2);
       w.SaveDc();
       w.SaveDc();
       w.RestoreDc(-1);
       w.PolyPolygon({{{5, 5}, {45, 5}, {45, 45}, {5, 45}}, {{15, 15}, {35, 15}, {35, 35}, {15, 35}}});
       w.SaveDc();
       w.FillMode(1);
       w.RestoreDc(-1);
       w.PolyPolygon({{{55, 5}, {95, 5}, {95, 45}, {55, 45}}, {{65, 15}, {85, 15}, {85, 35}, {65, 35}}});
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 25, 25), PlayQt24(kPlayBlue));
       EXPECT_EQ(PlayPixel(img, 75, 25), PlayQt24(kPlayBlue));
     }},
    {"a gradient runs from one corner's colour to the other's, across or down", false, 100, 40,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       e.GradientRect(0, 0, 100, 20, kPlayRed, kPlayBlue, false);
       e.GradientRect(0, 20, 100, 40, kPlayRed, kPlayBlue, true);
     },
     [](const QImage& img) {
       auto near = [](QRgb a, QRgb b) { return pixel_areas::NearColour(a, b, 6); };
       EXPECT_TRUE(near(img.pixel(0, 10), qRgb(255, 0, 0)));
       EXPECT_TRUE(near(img.pixel(50, 10), qRgb(127, 0, 128)));
       EXPECT_TRUE(near(img.pixel(99, 10), qRgb(0, 0, 255)));
       EXPECT_TRUE(near(img.pixel(50, 20), qRgb(255, 0, 0)));
       EXPECT_TRUE(near(img.pixel(50, 30), qRgb(127, 0, 128)));
       EXPECT_TRUE(near(img.pixel(50, 39), qRgb(0, 0, 255)));
     }},
    {"a world transform turns what is drawn", false, 100, 60,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayRed));
       e.WorldTransform(0, 1, -1, 0, 100, 0);  // x' = 100 - y, y' = x
       w.Rectangle(10, 20, 50, 40);
     },
     [](const QImage& img) {
       // (10..50, 20..40) lands on x 60..80, y 10..50.
       EXPECT_EQ(PlayPixel(img, 70, 30), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 62, 12), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 78, 48), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayCountOf(img, PlayQt24(kPlayRed), QRect(59, 9, 22, 42), false), 0);
       EXPECT_EQ(PlayPixel(img, 30, 30), 0xFFFFFFu);
     }},
    {"a JPEG and a PNG held as bitmaps are drawn through the platform's readers", false, 100, 50,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       QImage blue(4, 4, QImage::Format_RGB32);
       blue.fill(QColor(0, 0, 255));
       for (auto [x, format, compression] : {std::tuple{0, "JPEG", 4}, std::tuple{50, "PNG", 5}}) {
         QByteArray bytes;
         QBuffer buffer(&bytes);
         buffer.open(QIODevice::WriteOnly);
         blue.save(&buffer, format);
         // BITMAPINFOHEADER of no bit count, the file's compression, its size.
         String info;
         for (std::int64_t v : {40, 4, 4}) mw::Put32(info, v);
         mw::Put16(info, 1);
         mw::Put16(info, 0);
         for (std::int64_t v : {std::int64_t(compression), std::int64_t(bytes.size()), std::int64_t(0), std::int64_t(0), std::int64_t(0), std::int64_t(0)}) mw::Put32(info, v);
         e.Bitmap(x, 0, 50, 50, 4, 4, info, String(bytes.constData(), std::size_t(bytes.size())));
       }
     },
     [](const QImage& img) {
       EXPECT_TRUE(pixel_areas::NearColour(img.pixel(25, 25), qRgb(0, 0, 255), 8));
       EXPECT_TRUE(pixel_areas::NearColour(img.pixel(75, 25), qRgb(0, 0, 255), 0));
     }},
    {"mapping modes: an isotropic window keeps its aspect, a metric one counts y upward", false, 200, 100,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayBlue));
       w.SaveDc();
       e.Record(17, {7});             // MM_ISOTROPIC
       e.Record(9, {1000, 1000});     // window extent
       e.Record(11, {100, 50});       // viewport extent: the smaller scale, 0.05, both ways
       w.Rectangle(0, 0, 1000, 1000); // 50 × 50 pixels
       w.RestoreDc(-1);
       e.Record(17, {3});             // MM_HIMETRIC: hundredths of a millimetre, y upward
       e.Record(12, {100, 100});      // viewport origin
       w.Select(w.Brush(0, kPlayRed));
       w.Rectangle(0, 0, 1323, 1323);  // 13.23 mm: 50 × 50 pixels up and right from (100, 100)
     },
     [](const QImage& img) {
       EXPECT_EQ(pixel_areas::AreaOf(img, qRgb(0, 0, 255), 0).Count, 49 * 49);
       const TPixelArea red = pixel_areas::AreaOf(img, qRgb(255, 0, 0), 0);
       EXPECT_EQ(red.Left, 100);
       EXPECT_EQ(red.Top, 50);
       EXPECT_EQ(red.Right, 149);
       EXPECT_EQ(red.Bottom, 99);
     }},
    {"an EMF+ file's comments are passed over and its EMF records played beside them", false, 100, 50,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       // A comment of EMF+ records (EMF+ header, its flags those of a dual file, then a record
       // of nonsense).
       String comment;
       mw::Put32(comment, 44);
       mw::Put32(comment, 0x2B464D45);  // "EMF+"
       for (std::int64_t v : {0x14001LL, 28LL, 16LL, 0xDBC01002LL, 1LL, 96LL, 96LL}) mw::Put32(comment, v);
       for (int i = 0; i < 3; ++i) mw::Put32(comment, 0x7FFFFFFF);
       e.Record(70, comment);
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayGreen));
       w.Rectangle(10, 10, 41, 41);
     },
     [](const QImage& img) { EXPECT_EQ(pixel_areas::AreaOf(img, PlayQt24(kPlayGreen), 0).Count, 30 * 30); }},
    {"advances place each character; ETO_OPAQUE fills the text's rectangle, ETO_CLIPPED cuts the text to it", true,
     300, 100,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-20, 0, 400, u"Arial"));
       w.BkMode(1);
       w.BkColour(kPlayGreen);
       w.TextEx(10, 10, "IIII", 0, {0, 0}, {0, 0}, {40, 40, 40, 40});
       w.TextEx(20, 45, "Hi", 2, {10, 40}, {100, 70}, {});
       w.TextEx(150, 45, "WWWW", 4, {150, 40}, {170, 70}, {});
     },
     [](const QImage& img) {
       const TPixelArea spaced = pixel_areas::InkOf(img, QRect(0, 0, 300, 35));
       EXPECT_LT(spaced.Left, 20);
       EXPECT_GT(spaced.Right, 130);
       EXPECT_EQ(pixel_areas::InkOf(img, QRect(22, 0, 24, 35)).Count, 0);  // between the first two
       for (auto [x, y] : {std::pair{10, 40}, std::pair{99, 69}, std::pair{95, 42}}) EXPECT_EQ(PlayPixel(img, x, y), PlayQt24(kPlayGreen)) << x;
       EXPECT_EQ(PlayPixel(img, 100, 50), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 50, 70), 0xFFFFFFu);
       EXPECT_GT(pixel_areas::InkOf(img, QRect(150, 35, 20, 40)).Count, 20);
       EXPECT_EQ(pixel_areas::InkOf(img, QRect(170, 35, 130, 40)).Count, 0);
     }},
    {"raster operations: SRCAND keeps the darker of the bitmap and the page, SRCPAINT the lighter", true, 100, 50,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayYellow));
       w.Rectangle(0, 0, 101, 51);
       String bits;
       String info = mw::Dib24(20, 20, [](int x, int) { return x < 10 ? kPlayBlack : mw::Rgb(255, 255, 255); }, &bits);
       w.BitBlt(10, 10, 20, 20, info, bits, 0x008800C6);  // SRCAND
       info = mw::Dib24(20, 20, [](int x, int) { return x < 10 ? kPlayBlue : kPlayBlack; }, &bits);
       w.BitBlt(50, 10, 20, 20, info, bits, 0x00EE0086);  // SRCPAINT
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 15, 20), 0u);
       EXPECT_EQ(PlayPixel(img, 25, 20), PlayQt24(kPlayYellow));
       EXPECT_EQ(PlayPixel(img, 55, 20), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 65, 20), PlayQt24(kPlayYellow));
     }},
    {"a clip path less an excluded rectangle", false, 100, 100,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       e.Record(59, String());  // BEGINPATH
       w.Ellipse(0, 0, 100, 100);
       e.Record(60, String());  // ENDPATH
       e.Record(67, {5});       // SELECTCLIPPATH, RGN_COPY
       e.Record(29, {40, 40, 60, 60});
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kPlayRed));
       w.Rectangle(0, 0, 101, 101);
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 50, 20), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 50, 50), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 5, 5), 0xFFFFFFu);
       EXPECT_EQ(PlayCountOf(img, PlayQt24(kPlayRed), QRect(40, 40, 20, 20), true), 0);
       EXPECT_NEAR(PlayCountOf(img, PlayQt24(kPlayRed), QRect(), false), 3.14159 * 50 * 50 - 400, 200);
     }},
    {"a colour given as a palette index takes the selected palette's entry; a DIB brush tiles its bitmap", false, 100,
     50,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       const int paletteSlot = e.NewHandle(), brushSlot = e.NewHandle();
       String palette;
       mw::Put32(palette, paletteSlot);
       mw::Put16(palette, 0x300);
       mw::Put16(palette, 2);
       for (int c : {0x000000, 0xE0A000}) mw::Put32(palette, c);  // bytes R, G, B, flags: black, #00A0E0
       e.Record(49, palette);
       e.Record(48, {paletteSlot});                          // SELECTPALETTE
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, 0x01000001));                     // PALETTEINDEX(1)
       w.Rectangle(0, 0, 51, 51);
       String bits;
       const String info = mw::Dib24(2, 2, [](int x, int y) { return (x + y) % 2 ? kPlayRed : kPlayBlue; }, &bits);
       String brush;
       for (std::int64_t v : std::initializer_list<std::int64_t>{brushSlot, 0, 32, 40, 72, std::int64_t(bits.size())})
         mw::Put32(brush, v);
       e.Record(94, brush + info + bits);                    // CREATEDIBPATTERNBRUSHPT
       e.Select(brushSlot);
       w.Rectangle(50, 0, 101, 51);
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 25, 25), 0x00A0E0u);
       for (int y = 10; y < 14; ++y)
         for (int x = 60; x < 64; ++x) EXPECT_EQ(PlayPixel(img, x, y), (x + y) % 2 ? PlayQt24(kPlayRed) : PlayQt24(kPlayBlue)) << x << "," << y;
     }},
    {"a 32-bit bitmap's fourth byte is nothing to BITBLT and STRETCHDIBITS: 0 and 128 draw its colour as it is", true,
     100, 60,
     [](mw::TMetaWriter& w) {
       String bits;
       // Left half fourth byte 0, right half 128; red above, blue below.
       const String info = PlayDib32(
           20, 20, [](int, int y) { return y < 10 ? kPlayRed : kPlayBlue; }, [](int x, int) { return x < 10 ? 0 : 128; },
           &bits);
       w.BitBlt(10, 10, 20, 20, info, bits, 0x00CC0020);
       w.Bitmap(50, 10, 40, 40, 20, 20, info, bits);
     },
     [](const QImage& img) {
       for (const auto& [x, y, colour] : {std::tuple{12, 12, kPlayRed}, std::tuple{27, 12, kPlayRed}, std::tuple{12, 27, kPlayBlue},
                                          std::tuple{27, 27, kPlayBlue}, std::tuple{55, 15, kPlayRed},
                                          std::tuple{85, 15, kPlayRed}, std::tuple{55, 45, kPlayBlue}, std::tuple{85, 45, kPlayBlue}})
         EXPECT_EQ(PlayPixel(img, x, y), PlayQt24(colour)) << x << "," << y;
       EXPECT_EQ(PlayPixel(img, 35, 20), 0xFFFFFFu);
     }},
    {"ALPHABLEND with the source's alpha: a pixel of alpha 0 leaves the page, one of 255 covers it", false, 60, 30,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       String bits;
       // Premultiplied, as the blend takes it: transparent black on the left, opaque blue on the right.
       const String info = PlayDib32(
           20, 10, [](int x, int) { return x < 10 ? kPlayBlack : kPlayBlue; }, [](int x, int) { return x < 10 ? 0 : 255; },
           &bits);
       String b;
       for (int v : {0, 0, -1, -1}) mw::Put32(b, v);
       for (int v : {10, 10, 40, 10}) mw::Put32(b, v);  // destination and its size
       for (int v : {0, 0, 255, 1}) mw::Put8(b, v);      // AC_SRC_OVER, no flags, constant 255, AC_SRC_ALPHA
       for (int v : {0, 0}) mw::Put32(b, v);             // source corner
       for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) mw::PutFloat(b, f);
       mw::Put32(b, 0xFFFFFF);
       mw::Put32(b, 0);  // DIB_RGB_COLORS
       const std::int64_t infoAt = 108, bitsAt = infoAt + std::int64_t(info.size());
       for (std::int64_t v : {infoAt, std::int64_t(info.size()), bitsAt, std::int64_t(bits.size()), std::int64_t(20), std::int64_t(10)})
         mw::Put32(b, v);
       e.Record(114, b + info + bits);
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 15, 15), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 45, 15), PlayQt24(kPlayBlue));
     }},
    {"a region fills its scans whichever head it was written with: the format's 22 bytes or the shorter 20", true, 100,
     60,
     [](mw::TMetaWriter& w) {
       auto& v = static_cast<mw::TWmfWriter&>(w);
       const int brush = v.Brush(0, kPlayRed), green = v.Brush(0, kPlayGreen);
       // An L of two scans: rows 10..29 over columns 10..39, rows 30..49 over 20..59; and
       // another right of it with the shorter head.
       const int longHead = v.Region({{10, 10, 40, 30}, {20, 30, 60, 50}}, true);
       const int shortHead = v.Region({{65, 10, 85, 30}, {70, 30, 95, 50}}, false);
       v.Record(0x0228, {longHead, brush});
       v.Record(0x0228, {shortHead, green});
     },
     [](const QImage& img) {
       EXPECT_EQ(PlayPixel(img, 12, 12), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 39, 29), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 15, 35), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 45, 40), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 45, 50), 0xFFFFFFu);  // the bottom row is outside
       EXPECT_EQ(PlayPixel(img, 67, 12), PlayQt24(kPlayGreen));
       EXPECT_EQ(PlayPixel(img, 67, 35), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 94, 49), PlayQt24(kPlayGreen));
       EXPECT_EQ(PlayPixel(img, 90, 15), 0xFFFFFFu);
     },
     false},
    {"SetTextJustification spreads its extra over the blanks: a line of two blanks 40 units longer, its start kept; "
     "a line of two texts gets its extra once, the units left over going to its first breaks",
     true, 240, 200,
     [](mw::TMetaWriter& w) {
       auto& v = static_cast<mw::TWmfWriter&>(w);
       v.Select(v.Font(-24, 0, 400, u"Arial"));
       v.Text8(10, 10, "A B C");
       v.Record(0x020A, {2, 40});  // two breaks, 40 units over them
       v.Text8(10, 60, "A B C");
       // Ten breaks over two texts, 35 units: 3 each and 5 left over, which the first text's
       // five breaks take (4 each, 20 in all), so the second's get 3 each (15).
       v.Record(0x020A, {10, 35});
       v.Text8(10, 110, "A     B");
       v.Text8(130, 110, "C     D");
       v.Record(0x020A, {0, 0});
       v.Text8(10, 160, "A     B");
       v.Text8(130, 160, "C     D");
     },
     [](const QImage& img) {
       // The ink of a band of the picture from left to right.
       auto span = [&](int Top, int Bottom, int Left = 0, int Right = 240) {
         int from = img.width(), to = -1;
         for (int y = Top; y < Bottom; ++y)
           for (int x = Left; x < Right; ++x)
             if (qGray(img.pixel(x, y)) < 128) {
               from = std::min(from, x);
               to = std::max(to, x);
             }
         return std::pair{from, to};
       };
       const auto plain = span(0, 50), justified = span(50, 100);
       ASSERT_GE(plain.second, 0);
       EXPECT_NEAR(justified.first, plain.first, 1);
       EXPECT_NEAR(justified.second - plain.second, 40, 1);
       for (const auto& [left, right, extra] : {std::tuple{0, 120, 20}, std::tuple{120, 240, 15}}) {
         SCOPED_TRACE(left);
         const auto one = span(150, 200, left, right), spread = span(100, 150, left, right);
         ASSERT_GE(one.second, 0);
         ASSERT_LT(one.second, right - 25);  // room for the extra within the half
         EXPECT_NEAR(spread.first, one.first, 1);
         EXPECT_NEAR(spread.second - one.second, extra, 1);
       }
     },
     false},
    {"the stock pens and brushes are GDI's, each the same when selected again after the file's own",
     false, 100, 10,
     [](mw::TMetaWriter& w) {
       // Stock objects: the high bit and their number.
       auto stock = [&](std::uint32_t n) { w.Select(int(0x80000000u | n)); };
       stock(8);  // NULL_PEN
       for (std::uint32_t b = 0; b <= 4; ++b) {  // WHITE, LTGRAY, GRAY, DKGRAY, BLACK_BRUSH
         stock(b);
         w.Rectangle(int(b) * 10, 0, int(b) * 10 + 11, 11);
       }
       w.Select(w.Brush(0, kPlayRed));
       w.Rectangle(50, 0, 61, 11);
       stock(1);  // LTGRAY_BRUSH again, after the file's own
       w.Rectangle(60, 0, 71, 11);
       w.Select(w.Brush(0, kPlayRed));
       w.Rectangle(70, 0, 81, 11);
       stock(5);  // NULL_BRUSH with BLACK_PEN: an outline over the red
       stock(7);
       w.Rectangle(70, 0, 80, 10);
       stock(4);  // BLACK_BRUSH with WHITE_PEN
       stock(6);
       w.Rectangle(80, 0, 90, 10);
       stock(0x12);  // DC_BRUSH and DC_PEN as a device context starts them: white and black
       stock(0x13);
       w.Rectangle(90, 0, 100, 10);
     },
     [](const QImage& img) {
       const QRgb cells[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, PlayQt24(kPlayRed), 0xC0C0C0};
       for (int i = 0; i < 7; ++i) EXPECT_EQ(PlayPixel(img, i * 10 + 5, 5), cells[i]) << "cell " << i;
       EXPECT_EQ(PlayPixel(img, 75, 5), PlayQt24(kPlayRed));
       EXPECT_EQ(PlayPixel(img, 70, 5), 0x000000u);
       EXPECT_EQ(PlayPixel(img, 85, 5), 0x000000u);
       EXPECT_EQ(PlayPixel(img, 80, 5), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 95, 5), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 90, 5), 0x000000u);
     },
     true},
    {"a polyline of a one-pixel pen through points given twice draws every pixel it passes and none beside it",
     false, 20, 20,
     [](mw::TMetaWriter& w) {
       auto& e = static_cast<mw::TEmfWriter&>(w);
       w.Select(w.Pen(0, 1, kPlayBlack));
       const int points[][2] = {{2, 5}, {10, 5}, {10, 5}, {10, 12}, {10, 12}, {3, 12}};
       String body;
       for (int v : {0, 0, 19, 19}) mw::Put32(body, v);
       mw::Put32(body, std::int64_t(std::size(points)));
       for (const auto& p : points) {
         mw::Put32(body, p[0]);
         mw::Put32(body, p[1]);
       }
       e.Record(4, body);  // POLYLINE
     },
     [](const QImage& img) {
       for (int x = 2; x <= 10; ++x) EXPECT_EQ(PlayPixel(img, x, 5), 0x000000u) << "x " << x;
       for (int y = 5; y <= 12; ++y) EXPECT_EQ(PlayPixel(img, 10, y), 0x000000u) << "y " << y;
       for (int x = 4; x <= 10; ++x) EXPECT_EQ(PlayPixel(img, x, 12), 0x000000u) << "x " << x;
       EXPECT_EQ(PlayPixel(img, 2, 12), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 1, 5), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 11, 5), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 10, 13), 0xFFFFFFu);
       EXPECT_EQ(PlayPixel(img, 6, 8), 0xFFFFFFu);
     }},
};

TEST(MetafilePlay, EachFeatureDrawsAsGdiDrawsItInBothFormats) {
  for (std::size_t i = 0; i < std::size(kPlayFeatures); ++i) {
    const TPlayFeature& f = kPlayFeatures[i];
    for (bool enhanced : {false, true}) {
      if ((!enhanced && !f.WmfToo) || (enhanced && !f.EmfToo)) continue;
      SCOPED_TRACE(String(f.Name) + (enhanced ? " (EMF)" : " (WMF)"));
      std::unique_ptr<mw::TMetaWriter> w;
      if (enhanced) w = std::make_unique<mw::TEmfWriter>();
      else w = std::make_unique<mw::TWmfWriter>();
      f.Draw(*w);
      const QImage img = PlayedOnWhite(w->Bytes(f.W, f.H), f.W, f.H);
      img.save(QString("screens/metafile_play_%1_%2.png").arg(i).arg(enhanced ? "emf" : "wmf"));
      f.Check(img);
    }
  }
}

// A one-pixel line draws its start and leaves out its end point whichever way it runs along an
// axis, and a slanted one running right or down: it draws as many pixels as its longer side is
// long, drawn alone (MOVETO, LINETO in both formats) and as a polyline, at the picture's size
// and at twice it. A polyline round a square draws every corner; one mixed by XOR back over
// itself draws its turning point once.
TEST(MetafilePlay, AOnePixelLineLeavesOutItsEndPointWhicheverWayItRuns) {
  struct Line {
    int X0, Y0, X1, Y1;
  };
  const Line lines[] = {
      {2, 5, 10, 5}, {10, 5, 2, 5}, {5, 2, 5, 10}, {5, 10, 5, 2}, {2, 2, 10, 10},
      {2, 10, 10, 2}, {2, 2, 12, 7}, {2, 12, 12, 7}, {3, 2, 8, 14}, {8, 2, 3, 14},
  };
  auto polyline = [](mw::TMetaWriter& W, const std::vector<std::pair<int, int>>& Points) {
    String body;
    for (int v : {0, 0, 19, 19}) mw::Put32(body, v);
    mw::Put32(body, std::int64_t(Points.size()));
    for (const auto& p : Points) {
      mw::Put32(body, p.first);
      mw::Put32(body, p.second);
    }
    static_cast<mw::TEmfWriter&>(W).Record(4, body);  // POLYLINE
  };
  auto count = [](const QImage& Img) {
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
      for (int x = 0; x < Img.width(); ++x) n += PlayPixel(Img, x, y) == 0x000000u;
    return n;
  };
  for (const Line& l : lines) {
    for (int how = 0; how < 3; ++how) {
      for (int scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "(" << l.X0 << "," << l.Y0 << ") to (" << l.X1 << "," << l.Y1 << ") "
                                        << (how == 0 ? "LINETO in a WMF" : how == 1 ? "LINETO in an EMF" : "POLYLINE")
                                        << " at " << scale << "x");
        std::unique_ptr<mw::TMetaWriter> w;
        if (how == 0) w = std::make_unique<mw::TWmfWriter>();
        else w = std::make_unique<mw::TEmfWriter>();
        w->Select(w->Pen(0, 1, kPlayBlack));
        if (how < 2) {
          w->MoveTo(l.X0, l.Y0);
          w->LineTo(l.X1, l.Y1);
        } else {
          polyline(*w, {{l.X0, l.Y0}, {l.X1, l.Y1}});
        }
        const QImage img = PlayedOnWhite(w->Bytes(20, 20), 20 * scale, 20 * scale);
        EXPECT_EQ(PlayPixel(img, l.X0 * scale, l.Y0 * scale), 0x000000u) << "its start";
        EXPECT_EQ(PlayPixel(img, l.X1 * scale, l.Y1 * scale), 0xFFFFFFu) << "its end";
        EXPECT_EQ(count(img), std::max(std::abs(l.X1 - l.X0), std::abs(l.Y1 - l.Y0)) * scale);
      }
    }
  }
  {
    SCOPED_TRACE("round a square");
    mw::TEmfWriter w;
    w.Select(w.Pen(0, 1, kPlayBlack));
    polyline(w, {{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}});
    const QImage img = PlayedOnWhite(w.Bytes(20, 20), 20, 20);
    for (auto [x, y] : {std::pair{3, 3}, {13, 3}, {13, 13}, {3, 13}}) EXPECT_EQ(PlayPixel(img, x, y), 0x000000u) << x << "," << y;
    EXPECT_EQ(count(img), 40);
  }
  {
    // White mixed by XOR over white is black, and black again over black is white: from 2 to 9
    // right, then from 10 back to 5.
    SCOPED_TRACE("mixed by XOR, right and back");
    mw::TEmfWriter w;
    w.Select(w.Pen(0, 1, mw::Rgb(255, 255, 255)));
    w.Rop2(7);  // R2_XORPEN
    polyline(w, {{2, 5}, {10, 5}, {4, 5}});
    const QImage img = PlayedOnWhite(w.Bytes(20, 20), 20, 20);
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(PlayPixel(img, x, 5), x == 2 || x == 3 || x == 4 || x == 10 ? 0x000000u : 0xFFFFFFu) << "x " << x;
  }
}

// Figures one after another each draw their own points alone, whatever the figures before them
// held: filled polygons of 9, 3 and 5 corners (a null pen) against a plain painter filling the
// same polygons; and one-pixel lines, a polyline of 12 points in steps of 45 degrees, then one
// of 2, then a POLYPOLYLINE of a line of 3 points and one of 2 along the axes, drawing the
// pixels their segments pass (each leaving out its end) and none elsewhere.
TEST(MetafilePlay, EachFigureDrawsItsOwnPointsWhateverTheFiguresBeforeIt) {
  struct TFigure {
    std::uint32_t Colour;
    std::vector<mw::TPoint16> Points;
  };
  const TFigure polygons[] = {
      {kPlayRed, {{2, 2}, {30, 2}, {30, 8}, {20, 8}, {20, 14}, {30, 14}, {30, 20}, {2, 20}, {2, 10}}},
      {kPlayBlue, {{34, 2}, {46, 18}, {34, 18}}},
      {kPlayGreen, {{4, 24}, {16, 24}, {20, 30}, {10, 36}, {4, 30}}},
  };
  {
    mw::TEmfWriter w;
    w.Select(int(0x80000000u | 8));  // NULL_PEN
    for (const TFigure& f : polygons) {
      w.Select(w.Brush(0, f.Colour));
      w.Polygon(f.Points);
    }
    const QImage played = PlayedOnWhite(w.Bytes(50, 40), 50, 40);
    QImage peer(50, 40, QImage::Format_RGB32);
    peer.fill(Qt::white);
    {
      QPainter p(&peer);
      for (const TFigure& f : polygons) {
        QPainterPath path;
        QPolygonF corners;
        for (const mw::TPoint16& c : f.Points) corners << QPointF(c.X, c.Y);
        path.addPolygon(corners);
        path.closeSubpath();
        p.fillPath(path, QColor(PlayQt24(f.Colour)));
      }
    }
    int apart = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) apart += PlayPixel(played, x, y) != PlayPixel(peer, x, y);
    EXPECT_EQ(apart, 0) << "pixels of the polygons apart from a plain painter's";
  }
  auto polyRecord = [](mw::TEmfWriter& W, int Type, const std::vector<std::vector<mw::TPoint16>>& Lines) {
    String b;
    for (int v : {0, 0, -1, -1}) mw::Put32(b, v);
    std::int64_t total = 0;
    for (const auto& l : Lines) total += std::int64_t(l.size());
    if (Type == 7) mw::Put32(b, std::int64_t(Lines.size()));
    mw::Put32(b, total);
    if (Type == 7)
      for (const auto& l : Lines) mw::Put32(b, std::int64_t(l.size()));
    for (const auto& l : Lines)
      for (const mw::TPoint16& p : l) {
        mw::Put32(b, p.X);
        mw::Put32(b, p.Y);
      }
    W.Record(Type, b);
  };
  // Steps along the top, then a line down the right, then an L and a short line at the bottom.
  std::vector<mw::TPoint16> steps;
  for (int i = 0; i < 12; ++i) steps.push_back({2 + 4 * i, i % 2 ? 6 : 2});
  const std::vector<std::vector<mw::TPoint16>> lines[] = {
      {steps}, {{{48, 10}, {48, 30}}}, {{{4, 20}, {4, 34}, {20, 34}}, {{30, 37}, {40, 37}}}};
  mw::TEmfWriter w;
  w.Select(w.Pen(0, 1, kPlayBlack));
  polyRecord(w, 4, lines[0]);  // POLYLINE
  polyRecord(w, 4, lines[1]);
  polyRecord(w, 7, lines[2]);  // POLYPOLYLINE
  const QImage img = PlayedOnWhite(w.Bytes(50, 40), 50, 40);
  int length = 0;
  QImage expected(50, 40, QImage::Format_RGB32);
  expected.fill(Qt::white);
  for (const auto& record : lines)
    for (const auto& line : record)
      for (std::size_t i = 1; i < line.size(); ++i) {
        const int dx = line[i].X - line[i - 1].X, dy = line[i].Y - line[i - 1].Y, n = std::max(std::abs(dx), std::abs(dy));
        length += n;
        for (int k = 0; k < n; ++k)
          expected.setPixel(line[i - 1].X + dx * k / n, line[i - 1].Y + dy * k / n, 0xFF000000u);
      }
  int black = 0, stray = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      black += PlayPixel(img, x, y) == 0x000000u;
      stray += PlayPixel(img, x, y) == 0x000000u && PlayPixel(expected, x, y) != 0x000000u;
    }
  EXPECT_EQ(black, length);
  EXPECT_EQ(stray, 0);
}

// The office suite's WMF and EMF of one drawing (written as SVG): both read, and play where the
// drawing's parts are, stretched over 600 × 400 pixels — the ring red round its yellow hole (each polygon by
// its own fill rule), the ellipse blue, the bitmap's four colours at its place, the text in
// its line — and their shapes alike but for a few edge pixels.
TEST(MetafilePlay, TheOfficeSuitesWmfAndEmfOfOneDrawingPlayWhereTheDrawingIs) {
  TempFolder dir;
  // A 2 × 2 PNG: red, green / blue, yellow.
  QImage quad(2, 2, QImage::Format_RGB32);
  quad.setPixel(0, 0, qRgb(255, 0, 0));
  quad.setPixel(1, 0, qRgb(0, 255, 0));
  quad.setPixel(0, 1, qRgb(0, 0, 255));
  quad.setPixel(1, 1, qRgb(255, 255, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  quad.save(&buffer, "PNG");
  dir.Write("drawing.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"300\" "
            "height=\"200\" viewBox=\"0 0 300 200\">"
            "<rect x=\"10\" y=\"10\" width=\"280\" height=\"130\" fill=\"#ffff00\"/>"
            "<path d=\"M20 20 H110 V110 H20 Z M45 45 H85 V85 H45 Z\" fill=\"#ff0000\" fill-rule=\"evenodd\"/>"
            "<ellipse cx=\"170\" cy=\"65\" rx=\"40\" ry=\"30\" fill=\"#0000ff\"/>"
            "<image x=\"230\" y=\"30\" width=\"40\" height=\"40\" xlink:href=\"data:image/png;base64," +
                png.toBase64().toStdString() +
                "\"/>"
                "<text x=\"20\" y=\"180\" font-family=\"Liberation Sans\" font-size=\"24\" fill=\"#000000\">Office 合同</text>"
                "</svg>");
  QImage drawn[2];
  for (int i = 0; i < 2; ++i) {
    const bool enhanced = i == 1;
    SCOPED_TRACE(enhanced ? "EMF" : "WMF");
    const String bytes = ConvertWithOffice(dir, dir / "drawing.svg", enhanced ? "emf" : "wmf", enhanced ? ".emf" : ".wmf");
    ASSERT_FALSE(bytes.empty());
    auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(records->Error(), "");
    EXPECT_EQ(records->Enhanced(), enhanced);
    // The suite frames what is drawn: from the yellow field's corner (10, 10) to the text's end
    // (the drawing is 280 × 180 units of its 300 × 200).
    const QSize natural = records->NaturalSize();
    EXPECT_NEAR(natural.width(), 280, 2);
    EXPECT_NEAR(natural.height(), 180, 2);
    QImage& img = drawn[i];
    img = QImage(600, 400, QImage::Format_RGB32);
    img.fill(Qt::gray);
    {
      QPainter p(&img);
      records->Render(p, QRectF(0, 0, 600, 400));
    }
    img.save(QString("screens/metafile_play_office_%1.png").arg(enhanced ? "emf" : "wmf"));
    const double sx = 600.0 / natural.width(), sy = 400.0 / natural.height();
    auto at = [&](int x, int y) { return PlayPixel(img, int((x - 10) * sx), int((y - 10) * sy)); };
    EXPECT_EQ(at(150, 130), 0xFFFF00u);  // the yellow field
    EXPECT_EQ(at(30, 30), 0xFF0000u);    // the ring
    EXPECT_EQ(at(65, 65), 0xFFFF00u);    // its hole
    EXPECT_EQ(at(170, 65), 0x0000FFu);   // the ellipse
    EXPECT_EQ(at(240, 40), 0xFF0000u);   // the bitmap's corners
    EXPECT_EQ(at(260, 40), 0x00FF00u);
    EXPECT_EQ(at(240, 60), 0x0000FFu);
    EXPECT_EQ(at(260, 60), 0xFFFF00u);
    const TPixelArea text = pixel_areas::InkOf(img, QRect(0, int(145 * sy), 600, 400));
    EXPECT_NEAR(text.Left, (20 - 10) * sx, 6);
    // Its baseline at 180, a Chinese character's bottom a little below.
    EXPECT_NEAR(text.Bottom, (180 - 10) * sy, 10);
    EXPECT_GT(text.Count, 500);
  }
  // The shapes alike (the WMF's text, without advances of its own, takes the face's).
  int apart = 0;
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 600; ++x) apart += !pixel_areas::NearColour(drawn[0].pixel(x, y), drawn[1].pixel(x, y), 48);
  EXPECT_LT(apart, 600 * 280 / 100);
}

// A drawing of text, shapes and a bitmap played onto a PDF file: the PDF reader finds the
// text as text, and one image, the bitmap's own pixels (2 × 2, not resampled, not JPEG); so
// does a recording of the play replayed onto it.
TEST(MetafilePlay, OnAPdfTheTextIsTextAndTheBitmapKeepsItsPixelsPlayedOrRecordedAndReplayed) {
  mw::TEmfWriter w;
  w.Select(w.Brush(0, kPlayGreen));
  w.Ellipse(10, 10, 100, 60);
  w.Select(w.Font(-20, 0, 400, u"Arial"));
  w.BkMode(1);
  w.Text(110, 20, u"Searchable 合同");
  String bits;
  const String info = mw::Dib24(2, 2, [](int x, int y) { return (x + y) % 2 ? kPlayRed : kPlayBlue; }, &bits);
  w.Bitmap(10, 70, 40, 20, 2, 2, info, bits);
  const String bytes = w.Bytes(300, 100);
  const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  const QRectF target(600, 600, 3000, 1000);
  TempFolder dir;
  // Played onto the PDF writer, and recorded, the recording replayed onto it.
  for (const bool recorded : {false, true}) {
    SCOPED_TRACE(recorded ? "recorded and replayed" : "played");
    const String pdf = dir / (recorded ? "recorded.pdf" : "picture.pdf");
    QPointF margins;  // where the writer's pixels start on its page, in points
    {
      QPdfWriter writer(QString::fromStdString(pdf));
      writer.setResolution(600);
      margins = writer.pageLayout().paintRectPoints().topLeft();
      QPainter p(&writer);
      if (recorded) {
        QPicture picture;
        picture.setBoundingRect(QRect(0, 0, writer.width(), writer.height()));
        QPainter r(&picture);
        records->Render(r, target);
        r.end();
        // Replayed where it was recorded (a picture is scaled from its resolution to the
        // device's), asking for images without loss as the player does.
        p.scale(qreal(picture.logicalDpiX()) / writer.logicalDpiX(), qreal(picture.logicalDpiY()) / writer.logicalDpiY());
        p.setRenderHint(QPainter::LosslessImageRendering);
        p.drawPicture(0, 0, picture);
      } else {
        records->Render(p, target);
      }
    }
    const TCommandRun text = RunCommand("pdftotext " + Quoted(pdf) + " -");
    ASSERT_EQ(text.ExitCode, 0) << text.Output;
    EXPECT_NE(text.Output.find("Searchable 合同"), String::npos) << text.Output;
    // Where the reader finds it: its cell's top-left at (110, 20) of the picture, ten of the
    // writer's pixels a unit from the target's corner: (600 + 1100, 600 + 200) pixels at 600
    // dpi, (204, 96) points from where the writer's pixels start.
    const TCommandRun boxes = RunCommand("pdftotext -bbox " + Quoted(pdf) + " -");
    ASSERT_EQ(boxes.ExitCode, 0) << boxes.Output;
    const std::size_t word = boxes.Output.find(">Searchable<");
    ASSERT_NE(word, String::npos) << boxes.Output;
    const String tag = boxes.Output.substr(boxes.Output.rfind("<word", word), word - boxes.Output.rfind("<word", word));
    auto attribute = [&](const char* Name) {
      const std::size_t at = tag.find(String(Name) + "=\"");
      return at == String::npos ? -1.0 : std::stod(tag.substr(at + std::strlen(Name) + 2));
    };
    EXPECT_NEAR(attribute("xMin"), margins.x() + 204, 2) << tag;
    EXPECT_NEAR(attribute("yMin"), margins.y() + 96, 3) << tag;
    const TCommandRun images = RunCommand("pdfimages -list " + Quoted(pdf));
    ASSERT_EQ(images.ExitCode, 0) << images.Output;
    // The table's heading, its rule, one image: page 1, an image of 2 × 2 in RGB, not JPEG, not interpolated.
    std::istringstream lines(images.Output);
    std::vector<String> rows;
    for (String line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << images.Output;
    std::istringstream row(rows[2]);
    String page, num, type, width, height, color, comp, bpc, enc, interp;
    row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp;
    EXPECT_EQ(type, "image");
    EXPECT_EQ(width, "2");
    EXPECT_EQ(height, "2");
    EXPECT_NE(enc, "jpeg");
    EXPECT_EQ(interp, "no");
  }
}

// A picture played into its rectangle on a PDF page (clipped to it, as a report's picture is)
// writes the pens and brushes its drawings draw with, and not the painter's own, which draw
// nothing inside it: with a green brush and a magenta pen in the painter, and a drawing of
// them before the play and one after it, the page's content (its streams laid open by qpdf)
// names each colour twice, once for each drawing; the picture's own red fill is there once.
TEST(MetafilePlay, APictureClippedToItsRectangleOnAPdfWritesNoPenOrBrushItDoesNotDrawWith) {
  mw::TEmfWriter w;
  w.Select(w.Brush(0, kPlayRed));
  w.Select(w.Pen(0, 1, kPlayBlue));
  w.Rectangle(10, 10, 90, 40);
  const String bytes = w.Bytes(100, 50);
  const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  TempFolder dir;
  const String pdf = dir / "clipped.pdf", open = dir / "clipped-open.pdf";
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(600);
    QPainter p(&writer);
    p.setBrush(QColor(0, 255, 0));
    p.setPen(QPen(QColor(255, 0, 255), 3));
    p.drawRect(QRectF(600, 0, 1000, 500));
    records->RenderCosted(p, QRectF(600, 600, 1000, 500), true);
    p.drawRect(QRectF(600, 1200, 1000, 500));
  }
  const TCommandRun laid = RunCommand("qpdf --qdf --object-streams=disable " + Quoted(pdf) + " " + Quoted(open));
  ASSERT_EQ(laid.ExitCode, 0) << laid.Output;
  const String content = RunCommand("cat " + Quoted(open)).Output;
  auto count = [&](const String& What) {
    int n = 0;
    for (std::size_t at = content.find(What); at != String::npos; at = content.find(What, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("cs 0 1 0 scn"), 2) << content;
  EXPECT_EQ(count("\n1 0 1 SCN"), 2) << content;
  EXPECT_EQ(count("cs 1 0 0 scn"), 1) << content;
}

// Text of a very large font (1,000 units and more, up to 25,000 pixels high on a page of 600
// dpi) is drawn into a PDF as it is on a bitmap, played or recorded and replayed: the page
// rendered by the PDF reader's renderer has the letters' ink where the text stands (a bold H
// and I cover about a seventh of the picture).
TEST(MetafilePlay, TextOfAVeryLargeFontIsDrawnInAPdf) {
  TempFolder dir;
  for (const auto& [height, scale] : {std::pair{1000, 2.0}, std::pair{5000, 5.0}, std::pair{20000, 1.0}}) {
    for (const bool recorded : {false, true}) {
      SCOPED_TRACE(std::to_string(height) + " units, " + std::to_string(height * scale) + " pixels" + (recorded ? ", recorded" : ""));
      mw::TEmfWriter w;
      w.Select(w.Font(-height, 0, 700, u"Arial"));
      w.BkMode(1);
      w.Text(0, 0, u"HI");
      const String bytes = w.Bytes(2 * height, height + height / 4);
      const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
      ASSERT_EQ(records->Error(), "");
      const String pdf = dir / "large.pdf";
      const double tw = 2 * height * scale, th = (height + height / 4) * scale;
      {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(tw / 600 * 25.4 + 1, th / 600 * 25.4 + 1), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        QPainter p(&writer);
        if (recorded) {
          QPicture picture;
          picture.setBoundingRect(QRect(0, 0, writer.width(), writer.height()));
          QPainter r(&picture);
          records->Render(r, QRectF(0, 0, tw, th));
          r.end();
          p.scale(qreal(picture.logicalDpiX()) / writer.logicalDpiX(), qreal(picture.logicalDpiY()) / writer.logicalDpiY());
          p.drawPicture(0, 0, picture);
        } else {
          records->Render(p, QRectF(0, 0, tw, th));
        }
      }
      // The picture about 80 pixels wide.
      const double dpi = 80.0 / (tw / 600);
      const TCommandRun page =
          RunCommand("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile " + Quoted(pdf) + " " + Quoted(dir / "large"));
      ASSERT_EQ(page.ExitCode, 0) << page.Output;
      const QImage img(QString::fromStdString(dir / "large.png"));
      ASSERT_FALSE(img.isNull());
      int ink = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 128;
      EXPECT_GT(ink, img.width() * img.height() / 10);
      EXPECT_LT(ink, img.width() * img.height() / 3);
    }
  }
}

// Played into a recording (a QPicture, as a page keeps its drawing) and the recording replayed:
// the same drawing as played straight, within the caller's transform and clip.
TEST(MetafilePlay, ARecordingOfThePlayReplaysAsThePlay) {
  mw::TEmfWriter w;
  w.Select(w.Brush(0, kPlayGreen));
  w.Ellipse(10, 10, 90, 60);
  w.Select(w.Brush(0, kPlayRed));
  w.Rectangle(100, 10, 190, 90);
  const String bytes = w.Bytes(200, 100);
  auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  auto drawn = [&](auto&& Play) {
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(20, 10);
    p.setClipRect(QRect(0, 0, 300, 150));
    Play(p);
    return img;
  };
  const QImage straight = drawn([&](QPainter& p) { records->Render(p, QRectF(0, 0, 400, 200)); });
  QPicture picture;
  {
    QPainter p(&picture);
    records->Render(p, QRectF(0, 0, 400, 200));
  }
  const QImage replayed = drawn([&](QPainter& p) { p.drawPicture(0, 0, picture); });
  EXPECT_EQ(PlayPixel(straight, 20 + 100, 10 + 70), PlayQt24(kPlayGreen));
  EXPECT_EQ(PlayPixel(straight, 330, 50), 0xFFFFFFu);  // outside the clip
  int apart = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) apart += !pixel_areas::NearColour(straight.pixel(x, y), replayed.pixel(x, y), 40);
  // The recording keeps vectors, not pixels: the outlines (about 1100 pixels) may fall a pixel apart.
  EXPECT_LT(apart, 1100);
  EXPECT_GT(pixel_areas::AreaOf(replayed, qRgb(0, 0xA0, 0), 10).Count, 5000);
}

// An EMF font's face name is its 32 units up to the first null (all 32 when none), read as
// the face the text asks for: a name no face stands in for is the family its text is drawn in.
TEST(MetafilePlay, AnEmfFontsFaceIsItsNameUpToItsFirstNull) {
  const struct {
    const char* What;
    std::u16string Written;
    QString Family;
  } cases[] = {
      {"a plain name", u"Contract Face", QStringLiteral("Contract Face")},
      {"all 32 units, no null", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef")},
      {"units after the null", std::u16string(u"Short\0Tail", 10), QStringLiteral("Short")},
      {"beyond the Latin letters", u"合同字体 Ä", QString::fromUtf8("合同字体 Ä")},
      {"a lone surrogate", std::u16string(u"Face") + char16_t(0xD800) + u"X", QString::fromUtf8("Face\uFFFDX")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    mw::TEmfWriter w;
    w.Select(w.Font(-20, 0, 400, c.Written));
    w.Text(10, 10, u"Clause");
    const String bytes = w.Bytes(200, 60);
    const std::vector<TKeptText> texts = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()))->Texts(QRectF(0, 0, 200, 60));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Family, c.Family);
  }
}

// The texts of a drawing as a preview's search finds them: in drawing order, each where its
// ink lands when the drawing is stretched into a target.
TEST(MetafilePlay, TextsComeInDrawingOrderWhereTheyAreDrawn) {
  for (bool enhanced : {false, true}) {
    SCOPED_TRACE(enhanced ? "EMF" : "WMF");
    std::unique_ptr<mw::TMetaWriter> w;
    if (enhanced) w = std::make_unique<mw::TEmfWriter>();
    else w = std::make_unique<mw::TWmfWriter>();
    w->Select(w->Font(-20, 0, 400, u"Arial"));
    w->Text(150, 60, u"Second");
    w->Text(10, 10, u"First");
    const String bytes = w->Bytes(300, 100);
    auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    const QRectF target(50, 20, 600, 200);  // the picture twice as large, moved
    const std::vector<TKeptText> texts = records->Texts(target);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, "Second");
    EXPECT_EQ(texts[1].Text, "First");
    EXPECT_EQ(texts[0].Family, "Liberation Sans");
    QImage img(700, 250, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      records->Render(p, target);
    }
    for (const TKeptText& t : texts) {
      SCOPED_TRACE(t.Text.toStdString());
      // The ink of the text lies in its box, and fills most of its width.
      const TPixelArea ink = pixel_areas::InkOf(img, t.Bounds.toAlignedRect());
      const TPixelArea around = pixel_areas::InkOf(img, t.Bounds.toAlignedRect().adjusted(-20, -20, 20, 20));
      EXPECT_GT(ink.Count, 50);
      EXPECT_EQ(ink.Count, around.Count);
      EXPECT_GT(ink.Right - ink.Left, t.Bounds.width() * 0.8);
    }
    // Twice the picture's scale: the first text's box starts at (10, 10) scaled and moved.
    EXPECT_NEAR(texts[1].Bounds.left(), 50 + 2 * 10, 1);
    EXPECT_NEAR(texts[1].Bounds.top(), 20 + 2 * 10, 1);
    EXPECT_NEAR(texts[1].Bounds.height(), QFontMetricsF([] {
                                            QFont f("Liberation Sans");
                                            f.setPixelSize(40);
                                            return f;
                                          }()).height(), 2);
  }
}

}  // namespace

// A raster patch on paper may go as the outline of each colour's pixels, filled. Filled by the
// even-odd rule on pixels, with no corner dropped, the outlines cover exactly the pixels of the
// labels asked for: shapes with holes, pixels that meet only at a corner, several labels.
namespace {

// Pixels of a small picture as runs: each character a pixel, '.' none, a digit its label.
TPatchRuns RunsOf(const std::vector<std::string>& Rows) {
  TPatchRuns runs;
  for (const std::string& row : Rows) {
    runs.RowStart.push_back(int(runs.Runs.size()));
    for (int x = 0; x < int(row.size()); ++x) {
      if (row[std::size_t(x)] == '.') continue;
      const auto label = std::uint8_t(row[std::size_t(x)] - '0');
      if (!runs.Runs.empty() && int(runs.Runs.size()) > runs.RowStart.back() && runs.Runs.back().X1 == x &&
          runs.Runs.back().Label == label)
        ++runs.Runs.back().X1;
      else runs.Runs.push_back({x, x + 1, label});
    }
  }
  runs.RowStart.push_back(int(runs.Runs.size()));
  return runs;
}

// The pixels the polygons cover, filled on pixels by the even-odd rule, scaled up Zoom times
// (a pixel covered when its centre is).
QImage Filled(const std::vector<QPolygonF>& Polygons, int W, int H, int Zoom) {
  QImage image(W * Zoom, H * Zoom, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (const QPolygonF& polygon : Polygons) {
    path.addPolygon(QTransform::fromScale(Zoom, Zoom).map(polygon));
    path.closeSubpath();
  }
  p.fillPath(path, Qt::black);
  return image;
}

}  // namespace

TEST(MetafilePatchOutlines, FilledWithEveryCornerTheyCoverTheLabelsPixelsAndNoOthers) {
  const std::vector<std::string> picture = {
      "..........1111.....",  //
      ".111111...1111...2.",  //
      ".1....1......1..2..",  // a ring, a square with a notch
      ".1.22.1.......12...",  // a label inside the ring's hole
      ".1.22.1.......2....",  //
      ".111111.1.1.12.....",  // pixels meeting only at corners, of both labels
      "1.......1.1.1......",  //
      ".1.1.1...1.2.......",  //
      "2.2.2.2.1.1........",  //
  };
  const TPatchRuns runs = RunsOf(picture);
  const int w = int(picture[0].size()), h = int(picture.size());
  const struct {
    std::uint32_t Labels;
    const char* What;
  } cases[] = {{1u << 1, "label 1"}, {1u << 2, "label 2"}, {(1u << 1) | (1u << 2), "both"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<QPolygonF> polygons;
    const std::size_t corners = OutlineOfRuns(runs, c.Labels, 0, polygons);
    std::size_t counted = 0;
    for (const QPolygonF& p : polygons) counted += std::size_t(p.size());
    EXPECT_EQ(corners, counted);
    constexpr int zoom = 4;
    const QImage filled = Filled(polygons, w, h, zoom);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char ch = picture[std::size_t(y)][std::size_t(x)];
        const bool in = ch != '.' && (c.Labels >> (ch - '0') & 1u);
        EXPECT_EQ(filled.pixel(x * zoom + zoom / 2, y * zoom + zoom / 2) == qRgb(0, 0, 0), in) << x << ", " << y;
      }
  }
  // A square is its four corners, a ring eight.
  std::vector<QPolygonF> square;
  EXPECT_EQ(OutlineOfRuns(RunsOf({"....", ".11.", ".11.", "...."}), 1u << 1, 0, square), 4u);
  std::vector<QPolygonF> ring;
  EXPECT_EQ(OutlineOfRuns(RunsOf({"111", "1.1", "111"}), 1u << 1, 0, ring), 8u);
}

// A slanted band's stairs of single pixels, within 1.25 pixels of a straight edge, are that edge: a
// band of 40 rows is a handful of corners, and covers about its pixels (its area within a pixel
// of each of its rows).
TEST(MetafilePatchOutlines, StairsOfSinglePixelsAreOneStraightEdge) {
  std::vector<std::string> line(40, std::string(76, '.'));
  for (int y = 0; y < 40; ++y)
    for (int x = y * 3 / 2; x < y * 3 / 2 + 14; ++x) line[std::size_t(y)][std::size_t(x)] = '1';
  const TPatchRuns runs = RunsOf(line);
  std::vector<QPolygonF> exact, straight;
  const std::size_t all = OutlineOfRuns(runs, 1u << 1, 0, exact), few = OutlineOfRuns(runs, 1u << 1, 1.25, straight);
  EXPECT_GT(all, 100u);
  EXPECT_LE(few, 8u);
  ASSERT_EQ(straight.size(), 1u);
  // The area by the shoelace formula: 40 rows of 14 pixels, give or take a pixel each.
  double area = 0;
  const QPolygonF& p = straight.front();
  for (int i = 0; i < p.size(); ++i) {
    const QPointF a = p[i], b = p[(i + 1) % p.size()];
    area += a.x() * b.y() - b.x() * a.y();
  }
  EXPECT_NEAR(std::abs(area) / 2, 560.0, 40.0);
}

// Straightening stairs never closes a part thinner than the tolerance: a strip one pixel high,
// an L of arms one pixel wide and a frame of them keep every pixel (a rectangle's outline was
// once straightened into its diagonal, and a line under a mixed rectangle vanished from paper);
// a slanted line one pixel wide keeps about its area.
TEST(MetafilePatchOutlines, APartThinnerThanTheToleranceKeepsItsPixels) {
  const std::vector<std::vector<std::string>> pictures = {
      {"............................................", ".1111111111111111111111111111111111111111111.", "............................................"},
      {"..........", ".1........", ".1........", ".1........", ".1........", ".11111111.", ".........."},
      {"..........", ".11111111.", ".1......1.", ".1......1.", ".11111111.", ".........."},
  };
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture[1]);
    std::vector<QPolygonF> polygons;
    OutlineOfRuns(RunsOf(picture), 1u << 1, 1.25, polygons);
    const int w = int(picture[0].size()), h = int(picture.size());
    constexpr int zoom = 4;
    const QImage filled = Filled(polygons, w, h, zoom);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(filled.pixel(x * zoom + zoom / 2, y * zoom + zoom / 2) == qRgb(0, 0, 0), picture[std::size_t(y)][std::size_t(x)] == '1')
            << x << ", " << y;
  }
  // One pixel a row, two rows a step: 60 pixels.
  std::vector<std::string> line(60, std::string(40, '.'));
  for (int y = 0; y < 60; ++y) line[std::size_t(y)][std::size_t(5 + y / 2)] = '1';
  std::vector<QPolygonF> straight;
  OutlineOfRuns(RunsOf(line), 1u << 1, 1.25, straight);
  double area = 0;
  for (const QPolygonF& p : straight)
    for (int i = 0; i < p.size(); ++i) {
      const QPointF a = p[i], b = p[(i + 1) % p.size()];
      area += a.x() * b.y() - b.x() * a.y();
    }
  EXPECT_NEAR(std::abs(area) / 2, 60.0, 20.0);
}
