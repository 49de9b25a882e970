// Metafiles the office suite makes from a drawing: its WMF draws as its EMF of the same
// drawing does (the window's origin is the picture's corner and a margin around the drawing
// stays a margin), and WMF text in Chinese (GBK, the font's character set 134 or the
// program's default) is drawn like the same picture's ASCII text.
#include "gui/metafile/ForeignMetafile.h"
#include "OfficeConvert.h"
#include "PixelAreas.h"

#include "core/Streams.h"
#include "gui/Graphics_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/Pictures.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::unique_ptr<TPicture> OfficePicture(const String& Bytes) {
  TBytesStream in(TBytes(Bytes.begin(), Bytes.end()));
  auto pic = std::make_unique<TPicture>();
  pic->LoadFromStream(&in);
  return pic;
}

QImage OfficeDrawn(TGraphic* Graphic, int W, int H) {
  TBitmap b;
  b.SetSize(W, H);
  b.Canvas()->StretchDraw(TRect{0, 0, W, H}, Graphic);
  return ImageOf(b).convertToFormat(QImage::Format_RGB32);
}

// The texts the picture draws, one after another.
String OfficeTexts(const TForeignMetafile* M) {
  QString out;
  for (const TKeptText& t : TMetafileRecords::Read(M->Data())->Texts(QRectF(0, 0, M->Width(), M->Height())))
    out += t.Text;
  return out.toStdString();
}

bool Near(QRgb A, QRgb B, int Tolerance = 24) { return pixel_areas::NearColour(A, B, Tolerance); }

// Pixels apart outside a rectangle.
int PixelsApart(const QImage& A, const QImage& B, const QRect& Except) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += !Except.contains(x, y) && !Near(A.pixel(x, y), B.pixel(x, y), 48);
  return n;
}

QRect BoxOf(const QImage& Img, QRgb Colour) {
  const pixel_areas::TPixelArea a = pixel_areas::AreaOf(Img, Colour, 24);
  return QRect(QPoint(a.Left, a.Top), QPoint(a.Right - 1, a.Bottom - 1));
}

using pixel_areas::TPixelArea;
using pixel_areas::InkOf;

// A yellow field with a margin, a red frame (a polygon with a hole), a blue ellipse: 300 × 150
// user units, which the suite takes as pixels.
const char* const kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"150\" viewBox=\"0 0 300 150\">"
    "<rect x=\"30\" y=\"15\" width=\"240\" height=\"120\" fill=\"#ffff00\"/>"
    "<path d=\"M45 30 H135 V120 H45 Z M70 55 H110 V95 H70 Z\" fill=\"#ff0000\" fill-rule=\"evenodd\"/>"
    "<ellipse cx=\"205\" cy=\"75\" rx=\"50\" ry=\"35\" fill=\"#0000ff\"/>"
    "</svg>";

TEST(MetafileOffice, AWmfDrawsAsTheEmfOfTheSameDrawing) {
  TempFolder dir;
  dir.Write("drawing.svg", kDrawing);
  const String wmf = ConvertWithOffice(dir, dir / "drawing.svg", "wmf", ".wmf");
  const String emf = ConvertWithOffice(dir, dir / "drawing.svg", "emf", ".emf");
  ASSERT_FALSE(wmf.empty());
  ASSERT_FALSE(emf.empty());
  auto w = OfficePicture(wmf), e = OfficePicture(emf);
  auto* wm = dynamic_cast<TForeignMetafile*>(w->Graphic());
  ASSERT_NE(wm, nullptr);
  ASSERT_TRUE(dynamic_cast<TForeignMetafile*>(e->Graphic()));
  EXPECT_EQ(wm->PlayError(), "");
  EXPECT_NEAR(w->Width(), e->Width(), 1);
  EXPECT_NEAR(w->Height(), e->Height(), 1);
  for (const auto& [W, H] : {std::pair{600, 300}, std::pair{300, 150}}) {
    SCOPED_TRACE(std::to_string(W));
    const QImage ws = OfficeDrawn(w->Graphic(), W, H), es = OfficeDrawn(e->Graphic(), W, H);
    // Edges may fall a pixel apart; the areas may not.
    const double k = W / 300.0;
    EXPECT_LE(PixelsApart(ws, es, QRect()), W * H / 20) << "of " << W * H;
    // The yellow field stands where it stands in the EMF, to a hundredth of the width.
    const QRect wf = BoxOf(ws, qRgb(255, 255, 0)), ef = BoxOf(es, qRgb(255, 255, 0));
    for (auto [a, b] : {std::pair{wf.left(), ef.left()}, std::pair{wf.top(), ef.top()},
                        std::pair{wf.right(), ef.right()}, std::pair{wf.bottom(), ef.bottom()}})
      EXPECT_NEAR(a, b, W / 100);
    // The drawing's own places, scaled from its 300 × 150: the margin stays white, the field
    // yellow (not black), the frame red around its yellow hole, the ellipse blue.
    auto at = [&](int x, int y) { return ws.pixel(int(x * k), int(y * k)); };
    EXPECT_TRUE(Near(at(10, 5), qRgb(255, 255, 255)));
    EXPECT_TRUE(Near(at(285, 140), qRgb(255, 255, 255)));
    EXPECT_TRUE(Near(at(37, 22), qRgb(255, 255, 0)));
    EXPECT_TRUE(Near(at(262, 128), qRgb(255, 255, 0)));
    EXPECT_TRUE(Near(at(55, 40), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(at(90, 75), qRgb(255, 255, 0)));
    EXPECT_TRUE(Near(es.pixel(int(90 * k), int(75 * k)), qRgb(255, 255, 0)));  // the EMF keeps the hole too
    EXPECT_TRUE(Near(at(205, 75), qRgb(0, 0, 255)));
  }
}

// ---------------------------------------------------------------- Chinese text

void Put16(String& s, int v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

// One WMF record: its size in words, its function, its parameters.
String WmfRecord(int Function, const String& Params) {
  const String p = Params.size() % 2 ? Params + '\0' : Params;
  String r;
  const std::size_t words = 3 + p.size() / 2;
  for (int i = 0; i < 4; ++i) r += char((words >> (8 * i)) & 0xFF);
  Put16(r, Function);
  return r + p;
}
String Words(std::initializer_list<int> Values) {
  String s;
  for (int v : Values) Put16(s, v);
  return s;
}

// A placeable WMF, 200 × 100 pixels: a font of the given character set, then the records
// Before, then one TEXTOUT of the bytes at (10, 50).
String TextWmf(const String& Bytes, int Charset, const String& Before = "") {
  String records = WmfRecord(0x020B, Words({0, 0})) + WmfRecord(0x020C, Words({100, 200}));
  String font = Words({-24, 0, 0, 0, 400});
  font += String("\0\0\0", 3) + char(Charset) + String("\0\0\0\0", 4) + "SimSun" + '\0';
  records += WmfRecord(0x02FB, font) + WmfRecord(0x012D, Words({0})) + Before;
  String text = Words({int(Bytes.size())}) + (Bytes.size() % 2 ? Bytes + '\0' : Bytes) + Words({50, 10});
  records += WmfRecord(0x0521, text) + WmfRecord(0x0000, "");
  String header = Words({1, 9, 0x0300});
  const std::size_t total = (18 + records.size()) / 2;
  for (int i = 0; i < 4; ++i) header += char((total >> (8 * i)) & 0xFF);
  header += Words({1});
  for (int i = 0; i < 4; ++i) header += char(((records.size() / 2) >> (8 * i)) & 0xFF);
  header += Words({0});
  String placeable = String("\xD7\xCD\xC6\x9A\0\0", 6) + Words({0, 0, 200, 100, 96}) + String(4, '\0');
  int sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= (unsigned char)placeable[i] | ((unsigned char)placeable[i + 1] << 8);
  Put16(placeable, sum);
  return placeable + header + records;
}

TEST(MetafileOffice, ChineseTextInAWmfMadeByHandIsDecodedByItsFontsCharacterSet) {
  const String gbk = "\xD6\xD0\xCE\xC4\xBA\xCF\xCD\xAC";  // 中文合同 in GBK
  struct Case {
    const char* Name;
    String Bytes;
    int Charset;
    const char* Text;  // the text the picture draws
  } cases[] = {
      {"ASCII", "ABCD", 0, "ABCD"},
      {"GBK, set 134", gbk, 134, "中文合同"},
      {"GBK, the default set", gbk, 1, "中文合同"},
      {"GBK, the ANSI set", gbk, 0, "中文合同"},
      {"Cyrillic, set 204", "\xC4\xEE\xE3", 204, "Дог"},
      {"markup's own characters", "a<b&c", 0, "a<b&c"},
  };
  TPixelArea ascii;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto pic = OfficePicture(TextWmf(c.Bytes, c.Charset));
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PlayError(), "");
    EXPECT_EQ(OfficeTexts(m), c.Text);
    // Drawn where the ASCII text is, as high, four characters as wide as four letters or more.
    const TPixelArea ink = InkOf(OfficeDrawn(m, 200, 100));
    if (c.Charset == 0 && c.Bytes == "ABCD") ascii = ink;
    EXPECT_GT(ink.Count, 40);
    EXPECT_GE(ink.Top, 50);  // text aligned by its top: its letters below it, within the line
    EXPECT_LE(ink.Top, 62);
    EXPECT_NEAR(ink.Left, ascii.Left, 4);
    EXPECT_NEAR(ink.Top, ascii.Top, 6);
    EXPECT_LE(ink.Bottom, ascii.Bottom + 6);
  }
}

// What a WMF sets before SAVEDC holds after it: the text alignment, the text colour, the fill
// mode and the background colour; the picture draws as the same one without SAVEDC.
TEST(MetafileOffice, StateSetBeforeSaveDcHoldsAfterIt) {
  const String state = WmfRecord(0x012E, Words({24})) +                 // on the baseline
                       WmfRecord(0x0209, Words({0x00FF, 0x0000})) +     // red text
                       WmfRecord(0x0201, Words({0xFF00, 0x0000})) +     // green background
                       WmfRecord(0x0102, Words({2})) +                  // opaque
                       WmfRecord(0x0106, Words({2}));                   // winding fill
  const String saveDc = WmfRecord(0x001E, "");
  auto plain = OfficePicture(TextWmf("ABCD", 0, state));
  auto saved = OfficePicture(TextWmf("ABCD", 0, state + saveDc + saveDc + WmfRecord(0x0127, Words({-1}))));
  const QImage p = OfficeDrawn(plain->Graphic(), 200, 100), s = OfficeDrawn(saved->Graphic(), 200, 100);
  EXPECT_EQ(PixelsApart(p, s, QRect()), 0);
  // Red letters standing on y = 50.
  const TPixelArea ink = InkOf(s);
  EXPECT_NEAR(ink.Bottom, 50, 3);
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) red += Near(s.pixel(x, y), qRgb(255, 0, 0), 40);
  EXPECT_GT(red, 40);
}

TEST(MetafileOffice, ChineseTextInAWmfTheOfficeSuiteMadeIsDrawnLikeItsAsciiText) {
  TempFolder dir;
  auto svg = [](const String& Text) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"100\" viewBox=\"0 0 300 100\">"
           "<text x=\"20\" y=\"60\" font-family=\"WenQuanYi Micro Hei\" font-size=\"40\" fill=\"#000000\">" +
           Text + "</text></svg>";
  };
  dir.Write("zh.svg", svg("中文合同"));
  dir.Write("en.svg", svg("ABCDEFGH"));
  auto zh = OfficePicture(ConvertWithOffice(dir, dir / "zh.svg", "wmf", ".wmf"));
  auto en = OfficePicture(ConvertWithOffice(dir, dir / "en.svg", "wmf", ".wmf"));
  auto* zm = dynamic_cast<TForeignMetafile*>(zh->Graphic());
  auto* em = dynamic_cast<TForeignMetafile*>(en->Graphic());
  ASSERT_TRUE(zm && em);
  EXPECT_EQ(zm->PlayError(), "");
  EXPECT_EQ(em->PlayError(), "");
  EXPECT_NE(OfficeTexts(zm).find("中文合同"), String::npos) << OfficeTexts(zm);
  const TPixelArea z = InkOf(OfficeDrawn(zm, 600, 200)), e = InkOf(OfficeDrawn(em, 600, 200));
  // The same start and line (the suite's own drawing of the two starts their letters 4 pixels
  // apart at the drawing's size: 8 here); four Chinese characters are as wide as eight Latin
  // letters.
  EXPECT_GT(z.Count, e.Count / 3);
  EXPECT_NEAR(z.Left, e.Left, 8 + 4);
  EXPECT_NEAR(z.Bottom, e.Bottom, 12);
  EXPECT_NEAR(z.Right - z.Left, e.Right - e.Left, (e.Right - e.Left) / 3);
  // The suite's text stands on its baseline (at 60 of 100), as in the EMF of the same drawing.
  auto enEmf = OfficePicture(ConvertWithOffice(dir, dir / "en.svg", "emf", ".emf"));
  const TPixelArea ee = InkOf(OfficeDrawn(enEmf->Graphic(), 600, 200));
  EXPECT_NEAR(e.Bottom, 120, 8);
  EXPECT_NEAR(e.Bottom, ee.Bottom, 4);
  EXPECT_NEAR(e.Top, ee.Top, 4);
  EXPECT_NEAR(e.Left, ee.Left, 4);
}

}  // namespace
