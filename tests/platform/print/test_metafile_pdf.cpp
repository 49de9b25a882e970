// A metafile from outside printed to PDF is its drawing on paper, not a placeholder, and in
// vectors, not a picture of it: the page as the PDF renderer draws it shows the red and blue
// halves where the picture was put, in their exact colours, and its text; the PDF holds no
// image, and its reader finds the metafile's text.
#include "MetafileSamples.h"
#include "PrintTestUtil.h"

#include "core/Streams.h"
#include "gui/Pictures.h"

#include <QtGui/QImage>

#include <algorithm>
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

// Drawn on the page directly (one copy) and from the recorded page (two copies: the page is
// kept and replayed for each).
TEST_F(MetafilePdf, PrintedPicturesAreTheirDrawingsInVectors) {
  Use({});
  fs::path dir = printtest::PrintTempFolder("metafile");
  for (int copies : {1, 2})
    for (const auto& [name, bytes] : {std::pair<String, String>{"wmf", metafile_samples::Wmf()},
                                      std::pair<String, String>{"emf", metafile_samples::Emf()},
                                      std::pair<String, String>{"emf-text", metafile_samples::EmfWithText(u"Picture text 合同")}}) {
      SCOPED_TRACE(name + " " + std::to_string(copies));
      TBytesStream in(TBytes(bytes.begin(), bytes.end()));
      TPicture pic;
      pic.LoadFromStream(&in);
      fs::path file = dir / (name + ".pdf");
      P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
      P()->SetFileName(file.string());
      P()->SetCopies(copies);
      P()->BeginDoc();
      // One inch down and in, four inches by two at the printer's 600 dpi.
      P()->Canvas()->StretchDraw(TRect{600, 600, 3000, 1800}, pic.Graphic());
      P()->EndDoc();
      // No image: the list has its two heading lines only.
      const String images = Shell("pdfimages -list '" + file.string() + "'");
      EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;
      // Its reader finds the metafile's text.
      if (name == "emf-text") EXPECT_NE(Shell("pdftotext '" + file.string() + "' -").find("Picture text 合同"), String::npos);
      Shell("pdftoppm -r 60 -png -singlefile '" + file.string() + "' '" + (dir / name).string() + "'");
      QImage page((dir / (name + ".png")).string().c_str());
      ASSERT_FALSE(page.isNull());
      // At 60 dpi the picture covers (60, 60)-(300, 180).
      auto at = [&](int x, int y) { return page.pixel(x, y) & 0xFFFFFF; };
      EXPECT_EQ(at(120, 150), 0xFF0000u);  // the red half, below the text
      EXPECT_EQ(at(240, 160), 0x0000FFu);  // the ellipse, below the text
      EXPECT_EQ(at(295, 64), 0xFFFFFFu);   // the corner the ellipse leaves, on a diagonal
      EXPECT_EQ(at(30, 30), 0xFFFFFFu);    // outside the picture
      // The text's letters, 20 of the drawing's pixels high from 40 down: dark on the red and
      // the blue.
      int ink = 0;
      for (int y = 108; y < 134; ++y)
        for (int x = 70; x < 270; ++x) {
          const QRgb c = page.pixel(x, y);
          ink += qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
        }
      if (name == "emf-text") EXPECT_GT(ink, 300);
      else EXPECT_EQ(ink, 0);
    }
  fs::remove_all(dir);
}

}  // namespace
