// Metafiles from outside are played: a WMF and an EMF of the same drawing come out as the
// toolkit's SVG renderer draws their converted pictures, at any size; damaged records draw a
// crossed frame and say why.
#include "MetafileSamples.h"

#include "core/Streams.h"
#include "gui/Graphics_p.h"
#include "gui/MetafilePlayer_p.h"
#include "gui/Pictures.h"

#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TBytes BytesOf(const String& s) { return TBytes(s.begin(), s.end()); }

std::unique_ptr<TPicture> Loaded(const String& Bytes) {
  TBytesStream in(BytesOf(Bytes));
  auto pic = std::make_unique<TPicture>();
  pic->LoadFromStream(&in);
  return pic;
}

// The picture drawn by the graphic into a white bitmap of W × H.
QImage DrawnBy(TGraphic* Graphic, int W, int H) {
  TBitmap b;
  b.SetSize(W, H);
  b.Canvas()->StretchDraw(TRect{0, 0, W, H}, Graphic);
  return ImageOf(b).convertToFormat(QImage::Format_RGB32);
}

// The converted picture as the renderer draws it by itself on white.
QImage DrawnByRenderer(const QByteArray& Svg, int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  QSvgRenderer renderer(Svg);
  EXPECT_TRUE(renderer.isValid());
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  renderer.render(&p, QRectF(0, 0, W, H));
  return img;
}

// Pixels whose channels differ by more than 8.
int DifferentPixels(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8) ++n;
    }
  return n;
}

QRgb Rgb(const QImage& Img, int X, int Y) { return Img.pixel(X, Y) & 0xFFFFFF; }

TEST(MetafilePictures, WmfAndEmfDrawAsTheRendererDrawsTheirPictures) {
  const struct {
    const char* Name;
    String Bytes;
    bool Enhanced;
  } files[] = {{"WMF", metafile_samples::Wmf(), false}, {"EMF", metafile_samples::Emf(), true}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    auto pic = Loaded(f.Bytes);
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Enhanced(), f.Enhanced);
    EXPECT_EQ(pic->Width(), 200);  // from the header: 200 × 100 pixels at 96 dpi
    EXPECT_EQ(pic->Height(), 100);
    EXPECT_EQ(m->PlayError(), "");
    TMetafilePlayer player(m->Data(), f.Enhanced);
    for (const auto& [w, h] : {std::pair{200, 100}, std::pair{600, 300}, std::pair{90, 120}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      QImage ours = DrawnBy(m, w, h);
      if (w == 600) ours.save(QString("screens/metafile_%1.png").arg(f.Name));
      EXPECT_LE(DifferentPixels(ours, DrawnByRenderer(player.Svg(), w, h)), (w + h) / 20);
      // The drawing itself, stretched: red on the left, blue in the middle of the right half,
      // white in the corner the ellipse leaves, and no crossed frame along the diagonals.
      EXPECT_EQ(Rgb(ours, w / 4, h / 2), 0xFF0000u);
      EXPECT_EQ(Rgb(ours, w * 3 / 4, h / 2), 0x0000FFu);
      EXPECT_EQ(Rgb(ours, w - 2, 1), 0xFFFFFFu);
      EXPECT_EQ(Rgb(ours, w * 9 / 10, h / 20), 0xFFFFFFu);  // on the second diagonal
    }
  }
}

TEST(MetafilePictures, CopiesShareThePlayedDrawingAndStreamTheSameBytes) {
  auto pic = Loaded(metafile_samples::Emf());
  TPicture copy;
  copy.Assign(pic.get());
  auto* m = static_cast<TForeignMetafile*>(copy.Graphic());
  EXPECT_EQ(m->Data(), BytesOf(metafile_samples::Emf()));
  EXPECT_EQ(Rgb(DrawnBy(m, 40, 20), 10, 10), 0xFF0000u);
  TMemoryStream out;
  copy.SaveToStream(&out);
  EXPECT_EQ(out.Size(), Int64(metafile_samples::Emf().size()));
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
  for (const String& bytes : {wmf, emf}) {
    auto pic = Loaded(bytes);
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->PlayError(), "");
    EXPECT_EQ(pic->Width(), 200);
    QImage drawn = DrawnBy(m, 200, 100);
    EXPECT_NE(Rgb(drawn, 100, 50), 0xFFFFFFu);  // the cross
    EXPECT_NE(Rgb(drawn, 0, 50), 0xFFFFFFu);    // the frame
    EXPECT_EQ(Rgb(drawn, 100, 20), 0xFFFFFFu);  // nothing of the drawing
  }
}

}  // namespace
