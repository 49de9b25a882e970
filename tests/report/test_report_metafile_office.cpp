// A WMF and an EMF the office suite makes of one drawing print in a report as the suite itself
// draws that WMF: the exact colours (none taken for a near one), an outline that
// stays open, Chinese text in its own colour.
#include "../platform/print/PrintTestUtil.h"
#include "OfficeConvert.h"
#include "PixelAreas.h"
#include "ReportTestUtil.h"
#include "TempFolder.h"

#include "core/Streams.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

// 300 × 150: a green field (#00A000, near the common #008000), a yellow outline (#E0B000)
// round white, GBK text in red (#C00000).
const char* const kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"150\" viewBox=\"0 0 300 150\">"
    "<rect x=\"10\" y=\"10\" width=\"120\" height=\"80\" fill=\"#00A000\"/>"
    "<rect x=\"160\" y=\"10\" width=\"120\" height=\"80\" fill=\"none\" stroke=\"#E0B000\" stroke-width=\"1\"/>"
    "<text x=\"10\" y=\"135\" font-family=\"WenQuanYi Micro Hei\" font-size=\"36\" fill=\"#C00000\">合同金额</text>"
    "</svg>";

bool Near(QRgb A, QRgb B, int Tolerance) { return pixel_areas::NearColour(A, B, Tolerance); }

// The point's colour when the points around it have it too (inside an area, not on an edge).
bool Solid(const QImage& Img, int X, int Y, int Reach) {
  if (X < Reach || Y < Reach || X >= Img.width() - Reach || Y >= Img.height() - Reach) return false;
  for (int dy = -Reach; dy <= Reach; ++dy)
    for (int dx = -Reach; dx <= Reach; ++dx)
      if (!Near(Img.pixel(X + dx, Y + dy), Img.pixel(X, Y), 6)) return false;
  return true;
}

TEST(ReportMetafileOffice, TheSuitesWmfAndEmfPrintAsTheSuiteDrawsTheWmf) {
  TempFolder dir;
  dir.Write("drawing.svg", kDrawing);
  const String wmf = ConvertWithOffice(dir, dir / "drawing.svg", "wmf", ".wmf");
  const String emf = ConvertWithOffice(dir, dir / "drawing.svg", "emf", ".emf");
  ASSERT_FALSE(wmf.empty());
  ASSERT_FALSE(emf.empty());
  // The suite's own drawing of its WMF, on white, cut to the drawing (the suite draws it in the
  // middle of a page).
  dir.Write("suite.wmf", wmf);
  ASSERT_FALSE(ConvertWithOffice(dir, dir / "suite.wmf", "png", ".png").empty());
  const QImage png(QString::fromStdString(dir / "out/suite.png"));
  ASSERT_FALSE(png.isNull());
  QImage onWhite(png.size(), QImage::Format_RGB32);
  onWhite.fill(Qt::white);
  QPainter(&onWhite).drawImage(0, 0, png);
  const pixel_areas::TPixelArea drawn = pixel_areas::AreaWhere(onWhite, [](QRgb c) { return qGray(c) < 250; });
  ASSERT_GT(drawn.Count, 1000);
  const QImage suite = onWhite.copy(drawn.Left, drawn.Top, drawn.Right - drawn.Left, drawn.Bottom - drawn.Top);

  // The two pictures, one above the other, each in a box of the suite's drawing's shape.
  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  auto* page = new TfrxReportPage(&report);
  page->SetName("Page1");
  page->SetPaperSize(9);
  page->SetPaperWidth(210);
  page->SetPaperHeight(297);
  page->SetLeftMargin(0);
  page->SetTopMargin(0);
  page->SetRightMargin(0);
  page->SetBottomMargin(0);
  auto* title = new TfrxReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, 0, 718, 900);
  // Twice the suite's size, each picture in a box of the drawing's shape.
  const double boxW = 2.0 * suite.width(), boxH = 2.0 * suite.height();
  const String files[] = {wmf, emf};
  for (int i = 0; i < 2; ++i) {
    auto* p = new TfrxPictureView(title);
    p->SetName(i == 0 ? "Wmf" : "Emf");
    p->SetBounds(0, i * 400, boxW, boxH);
    p->Frame()->SetTyp(TfrxFrameTypes{});
    TStringStream in(files[i]);
    in.SetPosition(0);
    ASSERT_EQ(p->LoadPictureFromStream(&in), 0);
  }
  EXPECT_EQ(report.Errors()->Text(), "");
  ASSERT_TRUE(report.Prepare());
  ASSERT_TRUE(PrintToPdf(report, dir / "pictures.pdf"));
  const QImage printed = QImage(QString::fromStdString(printtest::PdfFirstPagePng(std::string(dir / "pictures.pdf"))))
                             .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(printed.isNull());

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "WMF" : "EMF");
    // Every point of the suite's drawing inside an area of one colour has that colour on the
    // page (the page at 96 dpi: a report pixel each).
    int compared = 0, apart = 0, green = 0, yellowInside = 0;
    for (int y = 0; y < suite.height(); y += 2)
      for (int x = 0; x < suite.width(); x += 2) {
        if (!Solid(suite, x, y, 3)) continue;
        const QRgb want = suite.pixel(x, y);
        const int px = int((x + 0.5) * boxW / suite.width()), py = int(i * 400 + (y + 0.5) * boxH / suite.height());
        const QRgb got = printed.pixel(px, py);
        ++compared;
        if (!Near(got, want, 20)) ++apart;
        green += Near(want, qRgb(0, 0xA0, 0), 6) && Near(got, want, 20);
        // Inside the outline the suite has white; so must the page.
        yellowInside += x > suite.width() * 0.6 && x < suite.width() * 0.85 && y > suite.height() * 0.2 &&
                        y < suite.height() * 0.5 && Near(want, qRgb(255, 255, 255), 6) && Near(got, want, 20);
      }
    // (The EMF's frame may stand a pixel from the WMF's: a few points near edges differ.)
    EXPECT_GT(compared, 3000);
    EXPECT_LT(apart, compared / 25) << apart << " of " << compared;
    EXPECT_GT(green, 500);
    EXPECT_GT(yellowInside, 200);
    // The text: about as much red ink as the suite's at twice the size, and its strokes' own
    // red, #C00000 (the nearest named colour, firebrick, is #B22222).
    const QRect text(0, int(i * 400 + boxH * 0.6), int(boxW), int(boxH * 0.4));
    auto reddish = [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; };
    const int suiteRed = pixel_areas::AreaWhere(suite, reddish).Count;
    const pixel_areas::TPixelArea printedRed = pixel_areas::AreaWhere(printed, reddish, text);
    EXPECT_GT(printedRed.Count, suiteRed * 2);
    EXPECT_LT(printedRed.Count, suiteRed * 8);
    long long sum = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
      for (int x = text.left(); x <= text.right(); ++x)
        if (reddish(printed.pixel(x, y))) sum += qRed(printed.pixel(x, y));
    EXPECT_NEAR(double(sum) / std::max(1, printedRed.Count), 0xC0, 8);
    // The outline itself in its own yellow, somewhere on its sides.
    const QRect outline(int(boxW * 0.5), i * 400, int(boxW * 0.5), int(boxH * 0.7));
    EXPECT_GT(pixel_areas::AreaOf(printed, qRgb(0xE0, 0xB0, 0), 48, outline).Count, 50);
  }
}

}  // namespace
