// What the metafile player hands back is never trusted: its drawing is rebuilt from the
// elements and attributes the converters write, and a drawing that names anything outside its
// own bytes (a file, a device, a pipe, an address, an entity) is refused with the reason,
// before anything it names is opened. The player itself writes what a metafile's text and face
// names hold as text, whatever characters they are, and a WMF's colours as they are.
#include "MetafileSamples.h"
#include "TempFolder.h"

#include "core/Streams.h"
#include "gui/Graphics_p.h"
#include "gui/MetafilePlayer_p.h"
#include "gui/MetafileProcess_p.h"
#include "gui/MetafileSvg.h"
#include "gui/Pictures.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace {

std::unique_ptr<TPicture> Load(const String& Bytes) {
  TBytesStream in(TBytes(Bytes.begin(), Bytes.end()));
  auto pic = std::make_unique<TPicture>();
  pic->LoadFromStream(&in);
  return pic;
}

QImage Drawn(TGraphic* Graphic, int W, int H) {
  TBitmap b;
  b.SetSize(W, H);
  b.Canvas()->StretchDraw(TRect{0, 0, W, H}, Graphic);
  return ImageOf(b).convertToFormat(QImage::Format_RGB32);
}

int PixelsOf(const QImage& Img, QRgb Colour, int Tolerance = 0) {
  int n = 0;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) {
      const QRgb c = Img.pixel(x, y);
      n += std::abs(qRed(c) - qRed(Colour)) <= Tolerance && std::abs(qGreen(c) - qGreen(Colour)) <= Tolerance &&
           std::abs(qBlue(c) - qBlue(Colour)) <= Tolerance;
    }
  return n;
}

int PixelsApart(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != B.pixel(x, y);
  return n;
}

// The drawing the program renders for a metafile (as played once for the process).
QByteArray SvgOf(const TForeignMetafile* M) {
  TMetafilePlayer player(M->Data(), M->Enhanced());
  return QByteArray(player.Svg().constData(), player.Svg().size());
}

// The characters of a drawing's <text> elements, as an XML reader reads them.
String TextOf(const QByteArray& Svg) {
  QXmlStreamReader xml(Svg);
  QString text;
  int inText = 0;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) inText += xml.name() == u"text";
    else if (token == QXmlStreamReader::EndElement && xml.name() == u"text") --inText;
    else if (token == QXmlStreamReader::Characters && inText) text += xml.text();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return text.toStdString();
}

// The same player answering a drawing of our own.
class ForgedAnswer : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = MetafilePlayerProcess();
    TMetafilePlayer::ForgetPlayed();
    // A green picture the user has on disk.
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(Dir / "green.png")));
  }
  void TearDown() override {
    MetafilePlayerProcess() = FSaved;
    TMetafilePlayer::ForgetPlayed();
  }
  // The player's answer is the drawing given, 200 × 100. Each answer is a file of its own: a
  // player of an earlier answer may still be reading its file when the next one is written.
  void Answer(const String& Svg) {
    const String name = "answer" + std::to_string(++FAnswers);
    Dir.Write(name, "KMP1 OK 200 100 " + std::to_string(Svg.size()) + "\n" + Svg);
    MetafilePlayerProcess().Command = {"sh", "-c", "cat '" + Dir / name + "'"};
    TMetafilePlayer::ForgetPlayed();
  }
  // The player the program starts, not the forged one.
  const TMetafilePlayerProcess& FSavedPlayer() const { return FSaved; }
  TempFolder Dir;

private:
  int FAnswers = 0;
  TMetafilePlayerProcess FSaved;
};

const String kSvgStart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" "
    "height=\"100\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#ff0000\"/>";

TEST_F(ForgedAnswer, ADrawingThatNamesAnythingOutsideItIsRefusedAndNothingItNamesIsRead) {
  const String png = Dir / "green.png", fifo = Dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto image = [](const String& Ref) {
    return "<image x=\"100\" y=\"0\" width=\"100\" height=\"100\" xlink:href=\"" + Ref + "\"/>";
  };
  struct Case {
    const char* What;
    String Svg;
    String Why;
  } cases[] = {
      {"a local image", kSvgStart + image(png) + "</svg>", "its drawing refers to \"" + png + "\", outside the picture"},
      {"a local image by URL", kSvgStart + image("file://" + png) + "</svg>",
       "its drawing refers to \"file://" + png + "\", outside the picture"},
      {"standard input", kSvgStart + image("/dev/stdin") + "</svg>",
       "its drawing refers to \"/dev/stdin\", outside the picture"},
      {"a FIFO", kSvgStart + image(fifo) + "</svg>", "its drawing refers to \"" + fifo + "\", outside the picture"},
      {"an address", kSvgStart + image("http://127.0.0.1:9/x.png") + "</svg>",
       "its drawing refers to \"http://127.0.0.1:9/x.png\", outside the picture"},
      {"another drawing's fragment", kSvgStart + "<use xlink:href=\"" + png + "#a\"/></svg>",
       "its drawing refers to \"" + png + "#a\", outside the picture"},
      {"a paint from a file", kSvgStart + "<rect width=\"9\" height=\"9\" style=\"fill:url(" + png + "#p)\"/></svg>",
       "its drawing refers to \"url(" + png + "#p)\", outside the picture"},
      {"an external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e SYSTEM \"" + fifo + "\">]>" + kSvgStart +
           "<text>&e;</text></svg>",
       "its drawing declares entities"},
      {"an internal entity", "<!DOCTYPE svg [<!ENTITY e \"x\">]>" + kSvgStart + "<text>&e;</text></svg>",
       "its drawing declares entities"},
      {"an entity never declared", kSvgStart + "<text>&e;</text></svg>", "its drawing cannot be rendered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Answer(c.Svg);
    const auto start = std::chrono::steady_clock::now();
    auto pic = Load(metafile_samples::Wmf());
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PlayError(), "Metafile cannot be played: " + c.Why);
    const QImage drawn = Drawn(m, 200, 100);
    // Nothing blocked (a FIFO nobody writes would block its reader for good), and the user's
    // picture is nowhere: the picture is the crossed frame.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(PixelsOf(drawn, qRgb(0, 200, 0), 40), 0);
    EXPECT_EQ(PixelsOf(drawn, qRgb(255, 0, 0), 40), 0);
  }
}

// What the converters write comes through; what they never write is left out, and the drawing
// still renders.
TEST_F(ForgedAnswer, WhatTheConvertersWriteIsKeptAndNothingElse) {
  // A one-pixel blue PNG.
  const String pngData =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNgYPgPAAEDAQAIicLsAAAAAElFTkSuQmCC";
  Answer("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20001102//EN\"\n"
         "\"http://www.w3.org/TR/2000/CR-SVG-20001102/DTD/svg-20001102.dtd\">\n" +
         kSvgStart + "<?xml-stylesheet href=\"" + Dir / "x.css" + "\"?><style>@import url(" + Dir / "x.css" +
         ");</style><script>alert(1)</script><foreignObject><image xlink:href=\"" + Dir / "green.png" +
         "\"/></foreignObject><defs><clipPath id=\"c\"><rect x=\"100\" y=\"0\" width=\"100\" height=\"100\"/></clipPath>"
         "</defs><g clip-path=\"url(#c)\"><image x=\"100\" y=\"0\" width=\"100\" height=\"100\" "
         "preserveAspectRatio=\"none\" xlink:href=\"" + pngData + "\" onload=\"x()\"/></g>"
         "<text x=\"0\" y=\"20\" font-family=\"M&amp;S &quot;Sans&quot;\"><![CDATA[a]]>&gt;b</text><!-- c --></svg>");
  auto pic = Load(metafile_samples::Wmf());
  auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->PlayError(), "");
  const String svg = SvgOf(m).toStdString();
  for (const char* gone : {"style>", "script", "foreignObject", "onload", "x.css", "green.png", "c -->", "DOCTYPE"})
    EXPECT_EQ(svg.find(gone), String::npos) << gone << " in " << svg;
  EXPECT_NE(svg.find(pngData), String::npos);
  EXPECT_NE(svg.find("clip-path=\"url(#c)\""), String::npos);
  EXPECT_NE(svg.find("font-family=\"M&amp;S &quot;Sans&quot;\""), String::npos);
  EXPECT_EQ(TextOf(SvgOf(m)), "a>b");
  const QImage drawn = Drawn(m, 200, 100);
  EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));
  EXPECT_EQ(drawn.pixel(150, 50), qRgb(0, 0, 255));
}

// An image given as data is read by its bytes, not by the kind its address names: bytes that are
// a drawing of their own (which the renderer would take for one, reading whatever it names)
// are no PNG or JPEG, and such an image is left out while the rest of the picture is drawn. A
// crafted EMF reaches the same through a bitmap record holding a "PNG" or "JPEG" file.
TEST_F(ForgedAnswer, AnImageWhoseBytesAreNotThatKindOfImageIsLeftOut) {
  const String png = Dir / "green.png", fifo = Dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto drawingNaming = [](const String& Ref) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
           "height=\"100\"><image width=\"100\" height=\"100\" preserveAspectRatio=\"none\" xlink:href=\"" +
           Ref + "\"/></svg>";
  };
  auto base64 = [](const String& Bytes) {
    return QByteArray(Bytes.data(), qsizetype(Bytes.size())).toBase64().toStdString();
  };
  auto image = [&](const char* Kind, const String& Bytes) {
    return kSvgStart + "<image x=\"100\" y=\"0\" width=\"100\" height=\"100\" preserveAspectRatio=\"none\" "
                       "xlink:href=\"data:image/" + Kind + ";base64," + base64(Bytes) + "\"/></svg>";
  };
  const String jpegStart("\xFF\xD8\xFF", 3);
  struct Case {
    const char* What;
    String Svg;   // the player's answer, or
    String Emf;   // a metafile played by the player itself
  } cases[] = {
      {"a PNG that is a drawing", image("png", drawingNaming(png)), ""},
      {"a JPEG that is a drawing", image("jpeg", drawingNaming(png)), ""},
      {"a JPEG's first bytes before a drawing", image("jpeg", jpegStart + drawingNaming(png)), ""},
      {"a PNG that is a drawing naming a FIFO", image("png", drawingNaming(fifo)), ""},
      {"an image of no bytes", image("png", ""), ""},
      {"an EMF's PNG that is a drawing", "", metafile_samples::EmfWithImage(5, drawingNaming(png), 100, 100)},
      {"an EMF's JPEG that is a drawing", "", metafile_samples::EmfWithImage(4, drawingNaming(png), 100, 100)},
      {"an EMF's JPEG that is a drawing naming a FIFO", "",
       metafile_samples::EmfWithImage(4, jpegStart + drawingNaming(fifo), 100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Emf.empty()) Answer(c.Svg);
    else {
      MetafilePlayerProcess() = FSavedPlayer();
      TMetafilePlayer::ForgetPlayed();
    }
    const auto start = std::chrono::steady_clock::now();
    auto pic = Load(c.Emf.empty() ? metafile_samples::Wmf() : c.Emf);
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PlayError(), "");
    const QImage drawn = Drawn(m, 200, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(PixelsOf(drawn, qRgb(0, 200, 0), 40), 0);  // the user's picture is nowhere
    EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));     // the rest is drawn
  }
}

// A sound PNG or JPEG in an EMF's bitmap record is drawn where the record puts it.
TEST(MetafileImages, PngAndJpegBitmapsOfAnEmfAreDrawn) {
  QImage blue(20, 20, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 255));
  for (const char* kind : {"PNG", "JPEG"}) {
    SCOPED_TRACE(kind);
    TMetafilePlayer::ForgetPlayed();
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(blue.save(&buffer, kind));
    auto pic = Load(metafile_samples::EmfWithImage(String(kind) == "PNG" ? 5 : 4,
                                                   String(file.constData(), std::size_t(file.size())), 20, 20));
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->PlayError(), "");
    const QImage drawn = Drawn(m, 200, 100);
    EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));
    // The right half is the image's blue, to within the edge the frame's rounding takes.
    EXPECT_GE(PixelsOf(drawn, qRgb(0, 0, 255), 24), 99 * 100);
    EXPECT_EQ(PixelsOf(drawn.copy(101, 1, 98, 98), qRgb(0, 0, 255), 24), 98 * 98);
  }
}

// ---------------------------------------------------------------- the player's own escaping

class MetafileText : public ::testing::Test {
protected:
  void SetUp() override { TMetafilePlayer::ForgetPlayed(); }
  static std::unique_ptr<TPicture> Emf(const std::u16string& Text, const std::u16string& Face = u"Sans",
                                      bool Ansi = false) {
    return Load(metafile_samples::EmfText(Text, Face, 0, Ansi));
  }
};

// A text record that closes the converter's character data and opens an <image> of the user's
// file is text: it is drawn as such, and the file is not read.
TEST_F(MetafileText, TextThatSpellsElementsIsDrawnAsText) {
  TempFolder dir;
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(qRgb(0, 200, 0));
  ASSERT_TRUE(green.save(QString::fromStdString(dir / "green.png")));
  const std::string injected = "]]></text><image x=\"0\" y=\"0\" width=\"400\" height=\"100\" xlink:href=\"" +
                               dir / "green.png" + "\"/><text><![CDATA[";
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "8-bit" : "UTF-16");
    auto pic = Emf(std::u16string(injected.begin(), injected.end()), u"Sans", ansi);
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->PlayError(), "");
    EXPECT_EQ(TextOf(SvgOf(m)), injected);
    const QImage drawn = Drawn(m, 400, 100);
    EXPECT_EQ(PixelsOf(drawn, qRgb(0, 200, 0), 40), 0);
    EXPECT_GT(PixelsOf(drawn, qRgb(0, 0, 0), 60), 100);  // the text, in black
  }
}

// Texts and face names holding what XML reserves or forbids play, and are drawn as the same
// drawing without those characters is.
TEST_F(MetafileText, TextAndFaceNamesWithSpecialCharactersPlay) {
  const std::u16string code = u"if (a[b[0]]>c) x = 1;";
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "8-bit" : "UTF-16");
    auto pic = Emf(code, u"Sans", ansi);
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_EQ(m->PlayError(), "");
    EXPECT_EQ(TextOf(SvgOf(m)), "if (a[b[0]]>c) x = 1;");
  }
  struct Case {
    const char* What;
    std::u16string Text, Face, PlainText, PlainFace;
    bool Ansi;
  } cases[] = {
      {"& in the face", u"ABC", u"M&S Sans", u"ABC", u"MS Sans", false},
      {"a quote in the face", u"ABC", u"M\"S Sans", u"ABC", u"MS Sans", false},
      {"< in the face", u"ABC", u"M<S Sans", u"ABC", u"MS Sans", false},
      {"a control character in the face", u"ABC", u"M\x01S Sans", u"ABC", u"MS Sans", false},
      {"a control character", u"AB\x01" u"CD", u"Sans", u"ABCD", u"Sans", false},
      {"a NUL", std::u16string(u"AB\0CD", 5), u"Sans", u"ABCD", u"Sans", false},
      {"a noncharacter", u"AB\xFFFF" u"CD", u"Sans", u"ABCD", u"Sans", false},
      {"an 8-bit control character", u"AB\x02" u"CD", u"Sans", u"ABCD", u"Sans", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto special = Emf(c.Text, c.Face, c.Ansi), plain = Emf(c.PlainText, c.PlainFace, c.Ansi);
    auto* s = dynamic_cast<TForeignMetafile*>(special->Graphic());
    auto* p = dynamic_cast<TForeignMetafile*>(plain->Graphic());
    ASSERT_EQ(s->PlayError(), "");
    ASSERT_EQ(p->PlayError(), "");
    EXPECT_EQ(TextOf(SvgOf(s)), TextOf(SvgOf(p)));
    const QImage a = Drawn(s, 400, 100), b = Drawn(p, 400, 100);
    EXPECT_GT(PixelsOf(b, qRgb(0, 0, 0), 60), 100);
    EXPECT_EQ(PixelsApart(a, b), 0);
  }
}

// 8-bit text is read in the character set of the font it is drawn in (the default and ANSI
// sets standing for GBK, as the program's users' systems write it), and drawn as the same
// characters given in UTF-16 are: Chinese is not drawn as blanks.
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
      {"a byte GBK cannot read", "A\xFF" "B", 134, u"A\uFFFDB"},
      {"half a character at the end", "A\xBA", 134, u"A\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TMetafilePlayer::ForgetPlayed();
    auto narrow = Load(metafile_samples::EmfText(std::u16string(c.Bytes.begin(), c.Bytes.end()), u"Sans", 0, true,
                                                 c.Charset));
    auto wide = Load(metafile_samples::EmfText(c.Wide, u"Sans", 0, false, c.Charset));
    auto* n = dynamic_cast<TForeignMetafile*>(narrow->Graphic());
    auto* w = dynamic_cast<TForeignMetafile*>(wide->Graphic());
    ASSERT_EQ(n->PlayError(), "");
    ASSERT_EQ(w->PlayError(), "");
    EXPECT_EQ(TextOf(SvgOf(n)), QString::fromStdU16String(c.Wide).toStdString());
    const QImage a = Drawn(n, 400, 100), b = Drawn(w, 400, 100);
    EXPECT_GT(PixelsOf(b, qRgb(0, 0, 0), 60), 100);
    EXPECT_EQ(PixelsApart(a, b), 0);
  }
}

// ---------------------------------------------------------------- WMF colours

TEST(MetafileColours, AWmfKeepsItsOwnColoursAndItsOutlinesStayOpen) {
  TMetafilePlayer::ForgetPlayed();
  auto pic = Load(metafile_samples::ColouredWmf());
  auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->PlayError(), "");
  const QImage drawn = Drawn(m, 200, 100);
  EXPECT_EQ(drawn.pixel(50, 25), qRgb(0, 0xA0, 0));    // the square, above the text
  EXPECT_EQ(drawn.pixel(150, 10), qRgb(0xC0, 0, 0));   // the outline's top side
  EXPECT_EQ(drawn.pixel(190, 50), qRgb(0xC0, 0, 0));   // and its right side
  EXPECT_EQ(drawn.pixel(150, 50), qRgb(255, 255, 255));  // inside it: white, not black
  // No colour was taken for the nearest named one (green #008000, firebrick #B22222).
  EXPECT_EQ(PixelsOf(drawn, qRgb(0, 0x80, 0), 8), 0);
  EXPECT_EQ(PixelsOf(drawn, qRgb(0xB2, 0x22, 0x22), 8), 0);
  // The text's own red, inside the square.
  int red = 0;
  for (int y = 10; y < 90; ++y)
    for (int x = 10; x < 90; ++x) red += drawn.pixel(x, y) == qRgb(0xC0, 0, 0);
  EXPECT_GT(red, 40);
}

// ---------------------------------------------------------------- EMF fill rules

// A shape of two outlines, one inside the other and drawn the same way round (a green ring
// 10..90 with its hole 30..70), is filled as the EMF's fill mode says: the alternate rule, an
// EMF's own unless its records choose the other, leaves the hole; the winding rule fills it.
// A POLYPOLYGON16 record and a path filled by FILLPATH alike.
TEST(MetafileFill, ShapesOfSeveralOutlinesFollowTheFillMode) {
  using namespace metafile_samples;
  auto outlines = [](int Type, bool Path) {
    const int square[2][4][2] = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}};
    String r;
    auto points = [&](int i) {
      String p;
      for (const auto& xy : square[i]) {
        Put16(p, xy[0]);
        Put16(p, xy[1]);
      }
      return p;
    };
    if (!Path) {
      String body;
      for (int v : {0, 0, 99, 99}) Put32(body, v);
      Put32(body, 2);
      Put32(body, 8);
      Put32(body, 4);
      Put32(body, 4);
      body += points(0) + points(1);
      Put32(r, Type);
      Put32(r, 8 + std::int64_t(body.size()));
      return r + body;
    }
    EmfRecord(r, 59, {});  // BEGINPATH
    for (int i = 0; i < 2; ++i) {
      String body;
      for (int v : {0, 0, 99, 99}) Put32(body, v);
      Put32(body, 4);
      body += points(i);
      Put32(r, 86);  // POLYGON16
      Put32(r, 8 + std::int64_t(body.size()));
      r += body;
    }
    EmfRecord(r, 60, {});                 // ENDPATH
    EmfRecord(r, 62, {0, 0, 99, 99});     // FILLPATH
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
    TMetafilePlayer::ForgetPlayed();
    String r;
    EmfRecord(r, 38, {1, 5, 0, 0, 0});  // a null pen
    EmfRecord(r, 39, {2, 0, metafile_samples::Rgb(0, 160, 0), 0});
    EmfRecord(r, 37, {1});
    EmfRecord(r, 37, {2});
    int count = 4;
    if (c.Mode) {
      EmfRecord(r, 19, {c.Mode});
      ++count;
    }
    r += outlines(91, c.Path);
    count += c.Path ? 5 : 1;
    EmfRecord(r, 14, {0, 16, 20});
    auto pic = Load(EmfOf(r, count + 1, 100, 100));
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->PlayError(), "");
    const QImage drawn = Drawn(m, 100, 100);
    EXPECT_EQ(drawn.pixel(20, 50), qRgb(0, 160, 0));  // the ring
    EXPECT_EQ(drawn.pixel(50, 50), c.HoleFilled ? qRgb(0, 160, 0) : qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(95, 95), qRgb(255, 255, 255));  // outside
  }
}

}  // namespace
