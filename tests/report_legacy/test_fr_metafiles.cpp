// The older engine keeps and draws metafile pictures, played from their records as the newer
// engine plays them: a picture object holding a WMF is stored as a metafile (kind 2) and read back as
// one, and its report, saved, reloaded, prepared and printed to PDF, shows the drawing where
// the object stands; prepared pages of the older form, which held each page as a metafile,
// show their page; a report and its prepared pages stored by an earlier version of the program
// print their pictures.
#include "gui/metafile/ForeignMetafile.h"
#include "FrPdfTest.h"
#include "MetafileSamples.h"
#include "PixelAreas.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"

#include "report_legacy/FR_ClassPrepared.h"

#include "core/Scope.h"
#include "core/Streams.h"
#include "gui/Canvas.h"
#include "gui/Graphics_p.h"
#include "gui/Pictures.h"

#include <QtGui/QImage>


namespace {

using frtest::TEngineTest;

TBytes MetafileBytes(const String& s) { return TBytes(s.begin(), s.end()); }

using pixel_areas::AreaOf;
using pixel_areas::TPixelArea;

// The sample drawing (a red square and a blue ellipse side by side, 200 × 100) drawn into a
// box W × H: the square fills the left half, the ellipse the right, to within a unit of the
// drawing and a pixel (a shape drawn without a pen leaves out its right and bottom pixels, the
// EMF's square ends a unit short of the middle).
void ExpectTheDrawing(const QImage& Img, int W, int H) {
  const TPixelArea red = AreaOf(Img, qRgb(255, 0, 0)), blue = AreaOf(Img, qRgb(0, 0, 255));
  const int unit = W / 200 + 3;
  EXPECT_NEAR(red.Right - red.Left, W / 2, unit);
  EXPECT_NEAR(red.Bottom - red.Top, H, unit);
  EXPECT_NEAR(red.Count, W / 2 * H, W * H / 20);
  EXPECT_NEAR(blue.Left, red.Right, unit);
  EXPECT_NEAR(blue.Top, red.Top, unit);
  EXPECT_NEAR(blue.Count, 3.14159 * W / 4 * H / 2, W * H / 20);  // the ellipse's area
}

// A page of the report with a title band holding a picture of the bytes, W × H at (100, 40).
TfrPage* AddPicturePage(TfrReport& Report, const String& Bytes, int W, int H) {
  TfrPage* page = Report.Pages()->Add();
  auto* title = new TfrBandView;
  title->Name = "ReportTitle1";
  title->SetBandType(btReportTitle);
  title->SetViewBounds(0, 20, 700, H + 140);
  page->AddObject(title);
  auto* picture = new TfrPictureView;
  picture->Name = "Picture1";
  picture->SetViewBounds(100, 40, W, H);
  TBytesStream in(MetafileBytes(Bytes));
  picture->Picture->LoadFromStream(&in);
  page->AddObject(picture);
  return page;
}

// The first prepared page drawn at its own size (report pixels) on white, as the preview draws it.
QImage DrawnFirstPage(TfrReport& Report) {
  TfrPageInfo& info = Report.PreparedPages()->PageInfo(0);
  info.PageVisible = true;
  const int w = info.PageInfo.PageWidth, h = info.PageInfo.PageHeight;
  TBitmap b;
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect({0, 0, w, h});
  Report.PreparedPages()->Draw(0, b.Canvas(), {0, 0, w, h});
  return ImageOf(b).convertToFormat(QImage::Format_RGB32);
}

class FrMetafiles : public frtest::TPdfPrintTest {};

TEST_F(FrMetafiles, APictureRecordHoldsAMetafileAsOne) {
  TfrPictureView view;
  TBytesStream wmf(MetafileBytes(metafile_samples::Wmf()));
  view.Picture->LoadFromStream(&wmf);
  TMemoryStream record;
  TRestore<int> version(frState().StreamVersion, frCurrentVersion);
  view.WriteToStream(&record);
  // After the view's record: the kind, the blob type, the end position and the bytes.
  const Int64 kindAt = record.Size() - Int64(metafile_samples::Wmf().size()) - 6;
  record.SetPosition(kindAt);
  Byte kind = 0;
  record.ReadBuffer(&kind, 1);
  EXPECT_EQ(kind, 2);
  record.SetPosition(0);
  TfrPictureView back;
  back.ReadFromStream(&record);
  auto* m = dynamic_cast<TForeignMetafile*>(back.Picture->Graphic());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Data(), MetafileBytes(metafile_samples::Wmf()));
  EXPECT_TRUE(back.RawGraphic.empty());
}

TEST_F(FrMetafiles, AReportWithAWmfSavedReloadedPreparedAndPrintedShowsItsDrawing) {
  TempFolder dir;
  {
    TfrReport report(nullptr);
    TfrPage* page = AddPicturePage(report, metafile_samples::Wmf(), 200, 100);
    auto* memo = new TfrMemoView;
    memo->Name = "Memo1";
    memo->SetViewBounds(100, 160, 300, 20);
    memo->Memo.SetText("Printed beside its picture");
    page->AddObject(memo);
    report.SaveToFile(dir / "picture.frf");
  }
  TfrReport report(nullptr);
  report.LoadFromFile(dir / "picture.frf");
  ASSERT_TRUE(Boxes.empty());
  report.SetShowProgress(false);
  ASSERT_TRUE(report.PrepareReport()) << frState().ErrorText;
  // Saved and opened again as prepared pages, then printed.
  report.SavePreparedReport(dir / "picture.frp");
  TfrReport opened(nullptr);
  opened.SetShowProgress(false);
  opened.LoadPreparedReport(dir / "picture.frp");
  ASSERT_EQ(opened.PreparedPages()->Count(), 1);
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF"));
  Printer()->SetFileName(dir / "picture.pdf");
  opened.PrintPreparedReport("", 1, 0, true);
  EXPECT_NE(printtest::PdfText(std::string(dir / "picture.pdf")).find("Printed beside its picture"), std::string::npos);
  QImage page(QString::fromStdString(printtest::PdfFirstPagePng(std::string(dir / "picture.pdf"))));
  ASSERT_FALSE(page.isNull());
  // The printed page spans the report page's width: the picture is 200 × 100 of it.
  const double k = double(page.width()) / opened.PreparedPages()->PageInfo(0).PageInfo.PageWidth;
  ExpectTheDrawing(page, int(200 * k + 0.5), int(100 * k + 0.5));
  const TPixelArea red = AreaOf(page, qRgb(255, 0, 0));
  EXPECT_NEAR(red.Top, AreaOf(page, qRgb(0, 0, 255)).Top, 3);
  EXPECT_GT(red.Left, 100 * k - 3);
}

// A WMF prints in its own colours (none taken for a near one), its outline open.
TEST_F(FrMetafiles, AWmfPrintsInItsOwnColours) {
  TempFolder dir;
  TfrReport report(nullptr);
  AddPicturePage(report, metafile_samples::ColouredWmf(), 400, 200);
  report.SetShowProgress(false);
  ASSERT_TRUE(report.PrepareReport()) << frState().ErrorText;
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF"));
  Printer()->SetFileName(dir / "colours.pdf");
  report.PrintPreparedReport("", 1, 0, true);
  const QImage page1 = QImage(QString::fromStdString(printtest::PdfFirstPagePng(std::string(dir / "colours.pdf"))))
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page1.isNull());
  // The square's green is #00A000 (not the near #008000), the outline #C00000 (not
  // firebrick's #B22222), and white inside the outline.
  const TPixelArea green = AreaOf(page1, qRgb(0, 0xA0, 0), 12), named = AreaOf(page1, qRgb(0, 0x80, 0), 12);
  EXPECT_GT(green.Count, 6000);
  EXPECT_EQ(named.Count, 0);
  const TPixelArea red = AreaOf(page1, qRgb(0xC0, 0, 0), 12);
  EXPECT_GT(red.Count, 3000);
  long long sum = 0;
  const TPixelArea reddish = pixel_areas::AreaWhere(page1, [&](QRgb c) {
    const bool is = qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40;
    if (is) sum += qRed(c);
    return is;
  });
  EXPECT_NEAR(double(sum) / std::max(1, reddish.Count), 0xC0, 6);
  // Inside the outline (from 114 to 186 across, 14 to 86 down, of the drawing's 200 × 100),
  // placed by the green square (10 to 90): white.
  const double k = (green.Right - green.Left) / 80.0;
  const QRect inside(int(green.Left + (130 - 10) * k), int(green.Top + (30 - 10) * k), int(40 * k), int(40 * k));
  EXPECT_EQ(pixel_areas::AreaWhere(page1, [](QRgb c) { return qGray(c) < 200; }, inside).Count, 0);
}

// Prepared pages of the older form held each page as a picture: the page shows the metafile.
TEST_F(FrMetafiles, AnOlderPreparedFileShowsItsPagesMetafile) {
  String file = String("PDF") + '\0';
  auto put32 = [&](std::int64_t v) {
    for (int i = 0; i < 4; ++i) file += char((v >> (8 * i)) & 0xFF);
  };
  put32(1);
  const String emf = metafile_samples::Emf();
  const std::size_t entry = file.size();
  put32(0);  // the end of the page's entry, set below
  file += String("\x09\x00", 2);  // A4
  put32(2100);
  put32(2970);
  file += String("\0\0", 2);  // portrait, no margins
  file += emf;
  const std::size_t end = file.size();
  for (int i = 0; i < 4; ++i) file[entry + std::size_t(i)] = char((end >> (8 * i)) & 0xFF);
  TBytesStream in(TBytes(file.begin(), file.end()));
  TfrReport report(nullptr);
  report.PreparedPages()->LoadFromStream(&in);
  ASSERT_EQ(report.PreparedPages()->Count(), 1);
  const QImage page = DrawnFirstPage(report);
  // The page-wide picture keeps its aspect: the drawing across the page's width.
  ExpectTheDrawing(page, page.width(), page.width() / 2);
}

// A report and its prepared pages stored by an earlier version, which played metafiles another
// way: the sample WMF and an EMF drawing the same with the text "Stored 存档" beside it, each
// 200 × 100 report pixels. Printed, both show their halves and the EMF its text.
TEST_F(FrMetafiles, AReportAndItsPagesStoredBeforePrintTheirPictures) {
  TempFolder dir;
  const String stored = String(KELM_FR_STORED_DIR) + "/metafiles-stored-before";
  auto print = [&](TfrReport& Report, const String& Name) {
    Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF"));
    Printer()->SetFileName(dir / (Name + ".pdf"));
    Report.PrintPreparedReport("", 1, 0, true);
    EXPECT_NE(printtest::PdfText(std::string(dir / (Name + ".pdf"))).find("Stored 存档"), std::string::npos);
    const QImage page(QString::fromStdString(printtest::PdfFirstPagePng(std::string(dir / (Name + ".pdf")))));
    ASSERT_FALSE(page.isNull());
    const double k = double(page.width()) / Report.PreparedPages()->PageInfo(0).PageInfo.PageWidth;
    const int w = int(200 * k + 0.5), h = int(100 * k + 0.5);
    // Two red halves and two blue ellipses, one picture beside the other.
    EXPECT_NEAR(AreaOf(page, qRgb(255, 0, 0)).Count, 2 * (w / 2 * h), w * h / 10);
    EXPECT_NEAR(AreaOf(page, qRgb(0, 0, 255)).Count, 2 * 3.14159 * w / 4 * h / 2, w * h / 10);
    EXPECT_NEAR(AreaOf(page, qRgb(0, 0, 255)).Right - AreaOf(page, qRgb(255, 0, 0)).Left, 420 * k, 4);
  };
  TfrReport report(nullptr);
  report.LoadFromFile(stored + ".frf");
  ASSERT_TRUE(Boxes.empty());
  report.SetShowProgress(false);
  ASSERT_TRUE(report.PrepareReport()) << frState().ErrorText;
  print(report, "definition");
  TfrReport pages(nullptr);
  pages.SetShowProgress(false);
  pages.LoadPreparedReport(stored + ".frp");
  ASSERT_EQ(pages.PreparedPages()->Count(), 1);
  print(pages, "pages");
}

// A WMF that cannot be played shows its box crossed from corner to corner in the system's
// button-shadow colour, whether or not its header gives it a size: the sample cut before its
// end record, once with its placeable header (a size, 200 × 100) and once without (none).
TEST_F(FrMetafiles, AnUnplayableWmfShowsItsBoxCrossed) {
  String records = metafile_samples::Wmf().substr(22 + 18);
  records.resize(records.size() - 6);  // the end record cut off
  String plain = metafile_samples::Wmf().substr(22, 18) + records;
  const struct {
    const char* Name;
    String Bytes;
    int Width, Height;
  } cases[] = {{"placeable", metafile_samples::PlaceableWmf(records, 3, 8), 200, 100},
               {"plain", plain, 0, 0}};
  const QRgb shadow = qRgb(GetRValue(ColorToRGB(clBtnShadow)), GetGValue(ColorToRGB(clBtnShadow)),
                           GetBValue(ColorToRGB(clBtnShadow)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrReport report(nullptr);
    TfrPage* page = AddPicturePage(report, c.Bytes, 240, 90);
    auto* view = dynamic_cast<TfrPictureView*>(page->FindObject("Picture1"));
    ASSERT_NE(view, nullptr);
    view->Flags = 1;  // stretched: the picture takes the object's box
    auto* m = dynamic_cast<TForeignMetafile*>(view->Picture->Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->PlayError().empty());
    EXPECT_EQ(m->Width(), c.Width);
    EXPECT_EQ(m->Height(), c.Height);
    report.SetShowProgress(false);
    ASSERT_TRUE(report.PrepareReport()) << frState().ErrorText;
    const QImage img = DrawnFirstPage(report);
    TfrPageInfo& info = report.PreparedPages()->PageInfo(0);
    // The prepared object's box, drawn at scale 1: its pixels run from Left to Left + Width and
    // from Top to Top + Height, both ends included.
    TfrView* drawn = nullptr;
    for (const auto& v : info.PageObject->Objects)
      if (v->Name == "Picture1") drawn = v.get();
    ASSERT_NE(drawn, nullptr);
    const int l = drawn->Left, t = drawn->Top, r = drawn->Left + drawn->Width, bt = drawn->Top + drawn->Height;
    ASSERT_EQ(r - l, 240);
    ASSERT_EQ(bt - t, 90);
    auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    const QRgb white = 0xFFFFFF, grey = shadow & 0xFFFFFF;
    // The frame: every pixel of its four sides; white just outside them.
    int frame = 0;
    for (int x = l; x <= r; ++x) frame += (at(x, t) == grey) + (at(x, bt) == grey);
    for (int y = t + 1; y < bt; ++y) frame += (at(l, y) == grey) + (at(r, y) == grey);
    EXPECT_EQ(frame, 2 * (r - l + 1) + 2 * (bt - t - 1));
    for (int x = l; x <= r; x += 10) {
      EXPECT_EQ(at(x, t - 1), white);
      EXPECT_EQ(at(x, bt + 1), white);
    }
    for (int y = t; y <= bt; y += 10) {
      EXPECT_EQ(at(l - 1, y), white);
      EXPECT_EQ(at(r + 1, y), white);
    }
    // The cross: both diagonals, within a pixel of the straight line at every column; the
    // rest of the box white.
    int onCross = 0, elsewhere = 0;
    for (int x = l + 1; x < r; ++x) {
      const double k = double(x - l) / (r - l);
      const int down = t + int(std::lround(k * (bt - t))), up = bt - int(std::lround(k * (bt - t)));
      auto near = [&](int y0) { return at(x, y0) == grey || at(x, y0 - 1) == grey || at(x, y0 + 1) == grey; };
      onCross += near(down) + near(up);
      for (int y = t + 1; y < bt; ++y)
        if (std::abs(y - down) > 1 && std::abs(y - up) > 1 && at(x, y) != white) ++elsewhere;
    }
    EXPECT_EQ(onCross, 2 * (r - l - 1));
    EXPECT_EQ(elsewhere, 0);
  }
}

}  // namespace
