// Metafiles from outside are played from their records onto whatever they are drawn on: a WMF
// and an EMF of the same drawing come out as that drawing at any size, copies and pictures of
// the same bytes share one reading, damaged records draw a crossed frame and say why, and the
// records' own colours, fill modes, bitmaps and 8-bit text in the font's character set are
// drawn as the drawing system draws them.
#include "gui/metafile/ForeignMetafile.h"
#include "CostlyMetafiles.h"
#include "GuiTestUtil.h"
#include "MetafileSamples.h"
#include "PixelAreas.h"
#include "TempFolder.h"

#include "core/Streams.h"
#include "core/UserTexts.h"
#include "gui/Graphics_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/metafile/MetafileWindowImages_p.h"
#include "gui/Background.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace {

TBytes MetaBytesOf(const String& s) { return TBytes(s.begin(), s.end()); }

std::unique_ptr<TPicture> MetaLoaded(const String& Bytes) {
  TBytesStream in(MetaBytesOf(Bytes));
  auto pic = std::make_unique<TPicture>();
  pic->LoadFromStream(&in);
  return pic;
}

// The picture drawn by the graphic into a white bitmap of W × H.
QImage MetaDrawn(TGraphic* Graphic, int W, int H) {
  TBitmap b;
  b.SetSize(W, H);
  b.Canvas()->StretchDraw(TRect{0, 0, W, H}, Graphic);
  return ImageOf(b).convertToFormat(QImage::Format_RGB32);
}

int MetaPixelsOf(const QImage& Img, QRgb Colour, int Tolerance = 0) {
  return pixel_areas::AreaOf(Img, Colour, Tolerance).Count;
}

int MetaPixelsApart(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != B.pixel(x, y);
  return n;
}

QRgb MetaRgb(const QImage& Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }

// The texts a metafile draws, one after another, as a page's find reads them.
String MetaTextsOf(const TForeignMetafile* M) {
  QString out;
  for (const TKeptText& t : TMetafileRecords::Read(M->Data())->Texts(QRectF(0, 0, M->Width(), M->Height())))
    out += t.Text;
  return out.toStdString();
}

TForeignMetafile* MetafileOf(const std::unique_ptr<TPicture>& Picture) {
  return dynamic_cast<TForeignMetafile*>(Picture->Graphic());
}

// The sample is a red rectangle over the left half and a blue ellipse filling the right half:
// at any size the red covers half the box and the blue the ellipse's area, to within their
// edges (a shape drawn without a pen leaves out a pixel along its right and bottom sides after
// mapping, and the EMF's rectangle ends a unit short of the middle), and nothing crosses the
// box.
TEST(MetafilePictures, WmfAndEmfDrawTheirDrawingAtAnySize) {
  const struct {
    const char* Name;
    String Bytes;
    bool Enhanced;
  } files[] = {{"WMF", metafile_samples::Wmf(), false}, {"EMF", metafile_samples::Emf(), true}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    auto pic = MetaLoaded(f.Bytes);
    auto* m = MetafileOf(pic);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Enhanced(), f.Enhanced);
    EXPECT_EQ(pic->Width(), 200);  // from the header: 200 × 100 pixels at 96 dpi
    EXPECT_EQ(pic->Height(), 100);
    EXPECT_EQ(m->PlayError(), "");
    for (const auto& [w, h] : {std::pair{200, 100}, std::pair{600, 300}, std::pair{90, 120}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      const QImage ours = MetaDrawn(m, w, h);
      if (w == 600) ours.save(QString("screens/metafile_%1.png").arg(f.Name));
      const int edges = (w / 200 + 2) * (w + h);
      EXPECT_NEAR(MetaPixelsOf(ours, 0xFF0000), w / 2 * h, edges);
      EXPECT_NEAR(MetaPixelsOf(ours, 0x0000FF), M_PI / 4 * (w / 2.0) * h, edges);
      EXPECT_EQ(MetaRgb(ours, w / 4, h / 2), 0xFF0000u);
      EXPECT_EQ(MetaRgb(ours, w * 3 / 4, h / 2), 0x0000FFu);
      EXPECT_EQ(MetaRgb(ours, w - 2, 1), 0xFFFFFFu);
      EXPECT_EQ(MetaRgb(ours, w * 9 / 10, h / 20), 0xFFFFFFu);  // on the second diagonal
    }
  }
  // The WMF and the EMF are the same drawing, pixel for pixel but for their edges.
  auto wmf = MetaLoaded(metafile_samples::Wmf()), emf = MetaLoaded(metafile_samples::Emf());
  EXPECT_LE(MetaPixelsApart(MetaDrawn(wmf->Graphic(), 400, 200), MetaDrawn(emf->Graphic(), 400, 200)), 4 * (400 + 200));
}

// Copies and pictures loaded apart from the same bytes draw the same and stream the bytes back
// unchanged.
TEST(MetafilePictures, CopiesDrawTheSameDrawingAndStreamTheSameBytes) {
  auto pic = MetaLoaded(metafile_samples::Emf()), apart = MetaLoaded(metafile_samples::Emf());
  TPicture copy;
  copy.Assign(pic.get());
  auto* m = static_cast<TForeignMetafile*>(copy.Graphic());
  EXPECT_EQ(m->Data(), MetaBytesOf(metafile_samples::Emf()));
  EXPECT_EQ(MetaRgb(MetaDrawn(m, 40, 20), 10, 10), 0xFF0000u);
  EXPECT_EQ(MetaPixelsApart(MetaDrawn(m, 80, 40), MetaDrawn(apart->Graphic(), 80, 40)), 0);
  TMemoryStream out;
  copy.SaveToStream(&out);
  ASSERT_EQ(out.Size(), Int64(metafile_samples::Emf().size()));
  EXPECT_EQ(String(static_cast<const char*>(out.Memory()), std::size_t(out.Size())), metafile_samples::Emf());
}

// A picture whose records reach past its frame draws inside its rectangle only, and leaves the
// canvas drawing everywhere after it.
TEST(MetafilePictures, ADrawingPastItsFrameStaysInItsRectangle) {
  namespace ms = metafile_samples;
  String r;
  ms::EmfRecord(r, 38, {1, 5, 0, 0, 0});  // a null pen
  ms::EmfRecord(r, 39, {2, 0, ms::Rgb(0, 160, 0), 0});
  ms::EmfRecord(r, 37, {1});
  ms::EmfRecord(r, 37, {2});
  ms::EmfRecord(r, 43, {-100, -100, 200, 200});  // three frames wide
  ms::EmfRecord(r, 14, {0, 16, 20});
  auto pic = MetaLoaded(ms::EmfOf(r, 6, 100, 100));
  auto* m = MetafileOf(pic);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->PlayError(), "");
  TBitmap b;
  b.SetSize(120, 120);
  b.Canvas()->StretchDraw(TRect{20, 20, 80, 80}, m);
  QImage drawn = ImageOf(b).convertToFormat(QImage::Format_RGB32);
  for (const QPoint at : {QPoint(21, 21), QPoint(50, 50), QPoint(78, 78)}) EXPECT_EQ(MetaRgb(drawn, at.x(), at.y()), 0x00A000u);
  for (const QPoint at : {QPoint(18, 50), QPoint(50, 18), QPoint(81, 50), QPoint(50, 81), QPoint(5, 5), QPoint(115, 115)})
    EXPECT_EQ(MetaRgb(drawn, at.x(), at.y()), 0xFFFFFFu) << at.x() << "," << at.y();
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(TRect{0, 0, 120, 120});
  drawn = ImageOf(b).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(MetaPixelsOf(drawn, 0xFF0000), 120 * 120);
}

TEST(MetafilePictures, DamagedRecordsDrawACrossedFrameAndSayWhy) {
  // A WMF whose rectangle record claims to run far past the end, and an EMF cut after its
  // first brush.
  String wmf = metafile_samples::Wmf();
  const std::size_t rect = wmf.find(String("\x1B\x04", 2));
  ASSERT_NE(rect, String::npos);
  wmf[rect - 4] = char(0xFF);
  wmf[rect - 3] = char(0x7F);
  String emf = metafile_samples::Emf().substr(0, 108 + 28 + 24);
  const String lead = "图元文件无法播放：";
  for (const String& bytes : {wmf, emf}) {
    auto pic = MetaLoaded(bytes);
    auto* m = MetafileOf(pic);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PlayError().rfind(lead, 0), 0u) << m->PlayError();
    EXPECT_GT(m->PlayError().size(), String(lead).size());  // and why
    EXPECT_EQ(pic->Width(), 200);
    QImage drawn = MetaDrawn(m, 200, 100);
    EXPECT_NE(MetaRgb(drawn, 100, 50), 0xFFFFFFu);  // the cross
    EXPECT_NE(MetaRgb(drawn, 0, 50), 0xFFFFFFu);    // the frame
    EXPECT_EQ(MetaRgb(drawn, 100, 20), 0xFFFFFFu);  // nothing of the drawing
    EXPECT_EQ(MetaPixelsOf(drawn, 0xFF0000, 40), 0);
  }
}

// ---------------------------------------------------------------- bitmaps

// A sound PNG or JPEG in an EMF's bitmap record is drawn where the record puts it.
TEST(MetafileImages, PngAndJpegBitmapsOfAnEmfAreDrawn) {
  QImage blue(20, 20, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 255));
  for (const char* kind : {"PNG", "JPEG"}) {
    SCOPED_TRACE(kind);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(blue.save(&buffer, kind));
    auto pic = MetaLoaded(metafile_samples::EmfWithImage(String(kind) == "PNG" ? 5 : 4,
                                                         String(file.constData(), std::size_t(file.size())), 20, 20));
    auto* m = MetafileOf(pic);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->PlayError(), "");
    const QImage drawn = MetaDrawn(m, 200, 100);
    EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));
    // The right half is the image's blue, to within the edge the frame's rounding takes.
    EXPECT_GE(MetaPixelsOf(drawn, qRgb(0, 0, 255), 24), 99 * 100);
    EXPECT_EQ(MetaPixelsOf(drawn.copy(101, 1, 98, 98), qRgb(0, 0, 255), 24), 98 * 98);
  }
}

// A bitmap record's "PNG" or "JPEG" whose bytes are a vector drawing naming the user's files
// is no picture: nothing it names is read (a FIFO would never answer), and the rest of the
// picture is drawn.
TEST(MetafileImages, ABitmapWhoseBytesAreNotItsKindOfImageNamesNothing) {
  TempFolder dir;
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(qRgb(0, 200, 0));
  const String png = dir / "green.png", fifo = dir / "fifo";
  ASSERT_TRUE(green.save(QString::fromStdString(png)));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto drawingNaming = [](const String& Ref) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
           "height=\"100\"><image width=\"100\" height=\"100\" preserveAspectRatio=\"none\" xlink:href=\"" +
           Ref + "\"/></svg>";
  };
  const String jpegStart("\xFF\xD8\xFF", 3);
  const struct {
    const char* What;
    int Compression;
    String Bytes;
  } cases[] = {
      {"a PNG that is a drawing", 5, drawingNaming(png)},
      {"a JPEG that is a drawing", 4, drawingNaming(png)},
      {"a JPEG's first bytes before a drawing naming a FIFO", 4, jpegStart + drawingNaming(fifo)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto pic = MetaLoaded(metafile_samples::EmfWithImage(c.Compression, c.Bytes, 100, 100));
    auto* m = MetafileOf(pic);
    ASSERT_NE(m, nullptr);
    const QImage drawn = MetaDrawn(m, 200, 100);
    EXPECT_EQ(MetaPixelsOf(drawn, qRgb(0, 200, 0), 40), 0);  // the user's picture is nowhere
    if (m->PlayError().empty()) {
      EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));  // the rest is drawn
    }
  }
}

// ---------------------------------------------------------------- text

class MetafileText : public ::testing::Test {
protected:
  static std::unique_ptr<TPicture> Emf(const std::u16string& Text, const std::u16string& Face = u"Sans",
                                      bool Ansi = false) {
    return MetaLoaded(metafile_samples::EmfText(Text, Face, 0, Ansi));
  }
};

// Texts and face names holding characters that mean something elsewhere (markup, quotes,
// brackets, "url(") play; a face name of such characters that names no font is drawn as any
// face the system does not have is.
TEST_F(MetafileText, TextAndFaceNamesWithSpecialCharactersPlay) {
  const std::u16string code = u"if (a[b[0]]>c) x = \"1\" & url(#y);";
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "8-bit" : "UTF-16");
    auto pic = Emf(code, u"Sans", ansi);
    auto* m = MetafileOf(pic);
    ASSERT_EQ(m->PlayError(), "");
    EXPECT_EQ(MetaTextsOf(m), "if (a[b[0]]>c) x = \"1\" & url(#y);");
  }
  auto plain = Emf(u"ABC", u"No Such Face");
  const QImage b = MetaDrawn(plain->Graphic(), 400, 100);
  EXPECT_GT(MetaPixelsOf(b, qRgb(0, 0, 0), 60), 100);
  for (const std::u16string face : {u"M&S Sans", u"M\"S Sans", u"M<S Sans", u"url(#x) Sans", u"M\x01S Sans"}) {
    SCOPED_TRACE(QString::fromStdU16String(face).toStdString());
    auto special = Emf(u"ABC", face);
    auto* s = MetafileOf(special);
    ASSERT_EQ(s->PlayError(), "");
    EXPECT_EQ(MetaTextsOf(s), "ABC");
    EXPECT_EQ(MetaPixelsApart(MetaDrawn(s, 400, 100), b), 0);
  }
}

// 8-bit text is read in the character set of the font it is drawn in (the default and ANSI
// sets standing for GBK, as the program's users' systems write it), and drawn as the same
// characters given in UTF-16 are: Chinese is not drawn as blanks. (The records give each
// character 20 units of advance, each byte of the 8-bit text too: a double-byte character
// then advances by both, so those lines are as wide again, their letters as high.)
TEST_F(MetafileText, EightBitTextIsReadInItsFontsCharacterSet) {
  struct Case {
    const char* What;
    String Bytes;
    int Charset;
    std::u16string Wide;
  } cases[] = {
      {"ASCII", "ABCD", 1, u"ABCD"},
      {"GBK, the default set", "\xD6\xD0\xCE\xC4\xBA\xCF\xCD\xAC", 1, u"中文合同"},
      {"GBK, the ANSI set", "\xD6\xD0\xCE\xC4\xBA\xCF\xCD\xAC", 0, u"中文合同"},
      {"GBK, set 134, among ASCII", "No.\xBA\xCF\xCD\xAC 7", 134, u"No.合同 7"},
      {"Cyrillic, set 204", "\xC4\xEE\xE3", 204, u"Дог"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto narrow = MetaLoaded(metafile_samples::EmfText(std::u16string(c.Bytes.begin(), c.Bytes.end()), u"Sans", 0, true,
                                                       c.Charset));
    auto wide = MetaLoaded(metafile_samples::EmfText(c.Wide, u"Sans", 0, false, c.Charset));
    auto* n = MetafileOf(narrow);
    auto* w = MetafileOf(wide);
    ASSERT_EQ(n->PlayError(), "");
    ASSERT_EQ(w->PlayError(), "");
    EXPECT_EQ(MetaTextsOf(n), QString::fromStdU16String(c.Wide).toStdString());
    const QImage a = MetaDrawn(n, 400, 100), b = MetaDrawn(w, 400, 100);
    EXPECT_GT(MetaPixelsOf(b, qRgb(0, 0, 0), 60), 100);
    if (c.Bytes.size() == c.Wide.size()) {
      EXPECT_EQ(MetaPixelsApart(a, b), 0);
    } else {
      const pixel_areas::TPixelArea inkA = pixel_areas::InkOf(a), inkB = pixel_areas::InkOf(b);
      EXPECT_EQ(inkA.Left, inkB.Left);
      EXPECT_EQ(inkA.Top, inkB.Top);
      EXPECT_EQ(inkA.Bottom, inkB.Bottom);
      EXPECT_GT(inkA.Right, inkB.Right);
    }
  }
}

// ---------------------------------------------------------------- colours and fills

TEST(MetafileColours, AWmfKeepsItsOwnColoursAndItsOutlinesStayOpen) {
  auto pic = MetaLoaded(metafile_samples::ColouredWmf());
  auto* m = MetafileOf(pic);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->PlayError(), "");
  const QImage drawn = MetaDrawn(m, 200, 100);
  EXPECT_EQ(drawn.pixel(50, 25), qRgb(0, 0xA0, 0));      // the square, above the text
  EXPECT_EQ(drawn.pixel(150, 10), qRgb(0xC0, 0, 0));     // the outline's top side
  EXPECT_EQ(drawn.pixel(190, 50), qRgb(0xC0, 0, 0));     // and its right side
  EXPECT_EQ(drawn.pixel(150, 50), qRgb(255, 255, 255));  // inside it: white, not black
  // No colour was taken for a near one (green #008000, firebrick #B22222).
  EXPECT_EQ(MetaPixelsOf(drawn, qRgb(0, 0x80, 0), 8), 0);
  EXPECT_EQ(MetaPixelsOf(drawn, qRgb(0xB2, 0x22, 0x22), 8), 0);
  // The text's own red, inside the square.
  EXPECT_GT(pixel_areas::AreaOf(drawn, qRgb(0xC0, 0, 0), 0, QRect(10, 10, 80, 80)).Count, 40);
}

// A shape of two outlines, one inside the other and drawn the same way round (a green ring
// 10..90 with its hole 30..70), is filled as the EMF's fill mode says: the alternate rule, an
// EMF's own unless its records choose the other, leaves the hole; the winding rule fills it.
// A POLYPOLYGON16 record and a path filled by FILLPATH alike.
TEST(MetafileFill, ShapesOfSeveralOutlinesFollowTheFillMode) {
  namespace ms = metafile_samples;
  auto outlines = [](int Type, bool Path) {
    const int square[2][4][2] = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}};
    String r;
    auto points = [&](int i) {
      String p;
      for (const auto& xy : square[i]) {
        ms::Put16(p, xy[0]);
        ms::Put16(p, xy[1]);
      }
      return p;
    };
    if (!Path) {
      String body;
      for (int v : {0, 0, 99, 99}) ms::Put32(body, v);
      ms::Put32(body, 2);
      ms::Put32(body, 8);
      ms::Put32(body, 4);
      ms::Put32(body, 4);
      body += points(0) + points(1);
      ms::Put32(r, Type);
      ms::Put32(r, 8 + std::int64_t(body.size()));
      return r + body;
    }
    ms::EmfRecord(r, 59, {});  // BEGINPATH
    for (int i = 0; i < 2; ++i) {
      String body;
      for (int v : {0, 0, 99, 99}) ms::Put32(body, v);
      ms::Put32(body, 4);
      body += points(i);
      ms::Put32(r, 86);  // POLYGON16
      ms::Put32(r, 8 + std::int64_t(body.size()));
      r += body;
    }
    ms::EmfRecord(r, 60, {});              // ENDPATH
    ms::EmfRecord(r, 62, {0, 0, 99, 99});  // FILLPATH
    return r;
  };
  struct Case {
    const char* What;
    int Mode;  // SETPOLYFILLMODE's, 0: none
    bool Path;
    bool HoleFilled;
  } cases[] = {
      {"shapes, the EMF's own mode", 0, false, false}, {"shapes, alternate", 1, false, false},
      {"shapes, winding", 2, false, true},             {"a path, the EMF's own mode", 0, true, false},
      {"a path, alternate", 1, true, false},           {"a path, winding", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    String r;
    ms::EmfRecord(r, 38, {1, 5, 0, 0, 0});  // a null pen
    ms::EmfRecord(r, 39, {2, 0, ms::Rgb(0, 160, 0), 0});
    ms::EmfRecord(r, 37, {1});
    ms::EmfRecord(r, 37, {2});
    int count = 4;
    if (c.Mode) {
      ms::EmfRecord(r, 19, {c.Mode});
      ++count;
    }
    r += outlines(91, c.Path);
    count += c.Path ? 5 : 1;
    ms::EmfRecord(r, 14, {0, 16, 20});
    auto pic = MetaLoaded(ms::EmfOf(r, count + 1, 100, 100));
    auto* m = MetafileOf(pic);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->PlayError(), "");
    const QImage drawn = MetaDrawn(m, 100, 100);
    EXPECT_EQ(drawn.pixel(20, 50), qRgb(0, 160, 0));  // the ring
    EXPECT_EQ(drawn.pixel(50, 50), c.HoleFilled ? qRgb(0, 160, 0) : qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(95, 95), qRgb(255, 255, 255));  // outside
  }
}

// ---------------------------------------------------------------- drawn for a window's paint

// A picture box on a form, showing a metafile stretched over it.
class MetafileWindowPaint : public ::testing::Test {
protected:
  void SetUp() override {
    ForgetMetafileWindowImages();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 320, 200);
    Box = new TImage(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(0, 0, 200, 100);
    Box->SetStretch(true);
  }
  void TearDown() override {
    Form.reset();
    EXPECT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
    ForgetMetafileWindowImages();
  }
  void Show(const String& Bytes) {
    auto pic = MetaLoaded(Bytes);
    Box->Picture()->Assign(pic.get());
    Form->Show();
  }
  // What the window shows now, without painting anything anew that was not invalidated.
  QImage Shown() { return guitest::WidgetOf(Form.get())->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  int Red(const QImage& Img) { return pixel_areas::AreaOf(Img, qRgb(255, 0, 0), 0, QRect(0, 0, 200, 100)).Count; }

  std::unique_ptr<TForm> Form;
  TImage* Box = nullptr;
};

// The window's paint never plays the picture: while the workers are held (the drawing surely
// not done, on any machine) the window shows the box without it and one drawing waits; once
// released, the worker's finished image repaints the window of itself (the test invalidates
// nothing) and the picture shows. No play ever ran inside a window's paint. Painted again at
// the same size, the image shows at once, nothing drawn anew.
TEST_F(MetafileWindowPaint, AWindowShowsTheImageAWorkerDrewAndIsRepaintedWhenItIsFinished) {
  const long plays = MetafilePlaysInWindowPaints();
  auto hold = std::make_unique<TBackgroundHold>();
  Show(metafile_samples::Emf());  // a red rectangle over the left half, a blue ellipse over the right
  EXPECT_EQ(Red(Shown()), 0);
  EXPECT_EQ(BackgroundJobsBusy(), 1);
  hold.reset();
  ASSERT_TRUE(guitest::WaitFor([&] { return BackgroundJobsBusy() == 0 && Red(Shown()) > 0; }));
  EXPECT_GT(Red(Shown()), 100 * 100 * 8 / 10);
  Box->Invalidate();
  EXPECT_GT(Red(Shown()), 100 * 100 * 8 / 10);
  EXPECT_EQ(BackgroundJobsBusy(), 0) << "the image at this size is kept";
  // A new size is a new drawing; meanwhile the box shows the image it has, stretched.
  hold = std::make_unique<TBackgroundHold>();
  Box->SetBounds(0, 0, 300, 150);
  EXPECT_GT(pixel_areas::AreaOf(Shown(), qRgb(255, 0, 0), 40, QRect(0, 0, 150, 150)).Count, 150 * 150 * 7 / 10);
  EXPECT_EQ(BackgroundJobsBusy(), 1);
  hold.reset();
  EXPECT_EQ(MetafilePlaysInWindowPaints(), plays);
}

// A picture whose drawing passes its bound, shown in a window (hatches over the whole of a large
// picture, more than its bytes pay for): the worker draws it as far as the bound lets it and
// the picture says so, as a drawing on any device does; the window's thread played nothing of
// it.
TEST_F(MetafileWindowPaint, APicturePastItsBoundIsDrawnInPartByTheWorkerAndNamed) {
  const long plays = MetafilePlaysInWindowPaints();
  String bytes;
  for (const costly_metafiles::TCutPicture& p : costly_metafiles::CutPictures())
    if (String(p.Name) == "700 hatched rectangles over 3,200 x 3,200 pixels") bytes = p.Bytes;
  ASSERT_FALSE(bytes.empty());
  Show(bytes);
  auto* metafile = dynamic_cast<TForeignMetafile*>(Box->Picture()->Graphic());
  ASSERT_NE(metafile, nullptr);
  Shown();
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
  EXPECT_TRUE(costly_metafiles::NamesCut(metafile->PlayError())) << metafile->PlayError();
  EXPECT_EQ(MetafilePlaysInWindowPaints(), plays);
}

// The window goes while its picture's drawing is caught in the middle of its play (the pause
// lets a play go on only once it is dropped): nobody will see it, and it stops there.
TEST_F(MetafileWindowPaint, APicturesDrawingStopsWhenItsWindowGoes) {
  TBackgroundPause pause;
  Show(costly_metafiles::HugeTextEmf(40, 2000, 2000));
  Shown();
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsPaused() == 1; }));
  Form.reset();
  EXPECT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
}

}  // namespace
