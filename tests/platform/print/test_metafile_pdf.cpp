// A metafile from outside printed to PDF is its drawing on paper, not a placeholder: the page
// as the PDF renderer draws it shows the red and blue halves where the picture was put.
#include "MetafileSamples.h"
#include "PrintTestUtil.h"

#include "core/Streams.h"
#include "gui/Pictures.h"

#include <QtGui/QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using MetafilePdf = printtest::PrinterFixture;

String Shell(const String& Command) {
  String out;
  if (std::FILE* f = ::popen(Command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(f), 0) << Command << "\n" << out;
  }
  return out;
}

TEST_F(MetafilePdf, PrintedPicturesAreTheirDrawings) {
  Use({});
  fs::path dir = printtest::PrintTempFolder("metafile");
  for (const auto& [name, bytes] : {std::pair<String, String>{"wmf", metafile_samples::Wmf()},
                                    std::pair<String, String>{"emf", metafile_samples::Emf()}}) {
    SCOPED_TRACE(name);
    TBytesStream in(TBytes(bytes.begin(), bytes.end()));
    TPicture pic;
    pic.LoadFromStream(&in);
    fs::path file = dir / (name + ".pdf");
    P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
    P()->SetFileName(file.string());
    P()->BeginDoc();
    // One inch down and in, four inches by two at the printer's 600 dpi.
    P()->Canvas()->StretchDraw(TRect{600, 600, 3000, 1800}, pic.Graphic());
    P()->EndDoc();
    // The drawing went in as a picture at the paper's resolution, not as lines of a frame.
    String images = Shell("pdfimages -list '" + file.string() + "'");
    EXPECT_NE(images.find("2400  1200"), String::npos) << images;
    Shell("pdftoppm -r 60 -png -singlefile '" + file.string() + "' '" + (dir / name).string() + "'");
    QImage page((dir / (name + ".png")).string().c_str());
    ASSERT_FALSE(page.isNull());
    // At 60 dpi the picture covers (60, 60)-(300, 180).
    // The PDF writer may keep the picture lossy: colours within a few steps.
    auto near = [&](int x, int y, QRgb want) {
      QRgb c = page.pixel(x, y);
      return std::abs(qRed(c) - qRed(want)) <= 8 && std::abs(qGreen(c) - qGreen(want)) <= 8 &&
             std::abs(qBlue(c) - qBlue(want)) <= 8;
    };
    EXPECT_TRUE(near(120, 120, qRgb(255, 0, 0)));    // the red half
    EXPECT_TRUE(near(240, 120, qRgb(0, 0, 255)));    // the ellipse's middle
    EXPECT_TRUE(near(295, 64, qRgb(255, 255, 255)));  // the corner the ellipse leaves, on a diagonal
    EXPECT_TRUE(near(30, 30, qRgb(255, 255, 255)));   // outside the picture
  }
  fs::remove_all(dir);
}

}  // namespace
