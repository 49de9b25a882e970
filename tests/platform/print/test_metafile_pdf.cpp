// A metafile from outside printed to PDF is its drawing on paper, not a placeholder, and in
// vectors, not a picture of it: the page as the PDF renderer draws it shows the red and blue
// halves where the picture was put, in their exact colours, and its text; the PDF holds no
// image, and its reader finds the metafile's text. Many pictures of one metafile are one
// drawing in the file, drawn where each picture is as it would be drawn on its own.
#include "MetafileSamples.h"
#include "PdfReader.h"
#include "PrintTestUtil.h"

#include "core/Streams.h"
#include "gui/GdiDC.h"
#include "gui/KeptDrawing_p.h"
#include "gui/QtBridge_p.h"
#include "gui/metafile/MetafilePlayDraw_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/Pictures.h"
#include "print/Metafile.h"
#include "print/SheetRecorder.h"

#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using MetafilePdf = printtest::PrinterFixture;

using printtest::Shell;

// What qpdf finds in a PDF with its objects laid open: its forms and its images.
struct TPdfObjects {
  int Forms = 0, Images = 0;
};
TPdfObjects ObjectsOf(const fs::path& File) {
  const fs::path open = File.string() + ".open";
  Shell("qpdf --qdf --object-streams=disable '" + File.string() + "' '" + open.string() + "'");
  const String objects = Shell("cat '" + open.string() + "'");
  fs::remove(open);
  return {printtest::Count(objects, "/Subtype /Form"), printtest::Count(objects, "/Subtype /Image")};
}

// Every operator of a page's contents with the numbers written before it.
struct TOp {
  std::vector<double> Numbers;
  std::string Name;
};
std::vector<TOp> OperatorsOf(const std::string& Contents) {
  std::vector<TOp> ops;
  std::istringstream in(Contents);
  std::string word;
  std::vector<double> numbers;
  while (in >> word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') {
      numbers.push_back(v);
      continue;
    }
    ops.push_back({numbers, word});
    numbers.clear();
  }
  return ops;
}

// A metafile picture of its own: the sample drawing with Text.
TPicture& PictureOf(std::map<String, std::unique_ptr<TPicture>>& Pictures, const std::u16string& Text) {
  const String bytes = metafile_samples::EmfWithText(Text);
  std::unique_ptr<TPicture>& pic = Pictures[bytes];
  if (!pic) {
    TBytesStream in(TBytes(bytes.begin(), bytes.end()));
    pic = std::make_unique<TPicture>();
    pic->LoadFromStream(&in);
  }
  return *pic;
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
      if (name == "emf-text") { EXPECT_NE(Shell("pdftotext '" + file.string() + "' -").find("Picture text 合同"), String::npos); }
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

using printtest::Count;

// Where picture I of a page goes, at 600 dpi: four columns of five, about an inch by half an
// inch, each a little larger, in the drawing's proportions, all different places on the sheet.
TRect SharedBox(int I) {
  const int x = 300 + (I % 4) * 1100, y = 300 + (I / 4) * 1300;
  return {x, y, x + 1000 + 10 * I, y + 500 + 5 * I};
}

// Page Page (from 1) of File against the same page drawn by hand, picture I (the metafile
// Bytes[I]) played on its own into SharedBox(I) of a PDF writer of the printer's resolution
// and sheet: the pages match pixel for pixel but for the edges' shading and the letters' (a
// drawing shared is played once at a size of its own, and its text's advances, rounded to
// whole pixels of the size played, may end a letter a pixel apart from the same text played
// at the size of the page).
void ExpectDrawnAsAlone(const fs::path& File, int Page, const std::vector<String>& Bytes) {
  const fs::path alone = File.string() + ".alone.pdf", printedPng = File.string() + ".page", alonePng = File.string() + ".alone";
  {
    QPdfWriter writer(QString::fromStdString(alone.string()));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
      const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(TBytes(Bytes[i].begin(), Bytes[i].end()));
      ASSERT_EQ(records->Error(), "");
      const TRect r = SharedBox(int(i));
      records->Render(painter, QRectF(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    }
  }
  const String page = std::to_string(Page);
  Shell("pdftoppm -r 100 -f " + page + " -l " + page + " -png -singlefile '" + File.string() + "' '" + printedPng.string() + "'");
  Shell("pdftoppm -r 100 -png -singlefile '" + alone.string() + "' '" + alonePng.string() + "'");
  const QImage printed((printedPng.string() + ".png").c_str()), own((alonePng.string() + ".png").c_str());
  ASSERT_FALSE(printed.isNull());
  ASSERT_EQ(printed.size(), own.size());
  int differing = 0, ink = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) {
      const QRgb a = printed.pixel(x, y), b = own.pixel(x, y);
      differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
      ink += (b & 0xFFFFFF) != 0xFFFFFF;
    }
  EXPECT_GT(ink, int(Bytes.size()) * 100 * 50 / 2);  // the pictures are there to compare
  EXPECT_LT(differing, ink / 30) << "of " << ink << " inked pixels";
}

// 200 pictures of one metafile, 20 a page, printed to PDF, are one drawing in the file: the
// file holds one form (qpdf lists its objects), no image, and 200 times the picture's text; it
// is larger than the file of one picture by little more than the pages and references; and a
// page draws as the same pictures drawn each on its own onto a PDF writer do. Two copies (the
// pages recorded and replayed) still hold the drawing once.
TEST_F(MetafilePdf, PicturesOfOneMetafileAreWrittenOnce) {
  Use({});
  fs::path dir = printtest::PrintTempFolder("shared");
  const String bytes = metafile_samples::EmfWithText(u"Picture text 合同");
  TBytesStream in(TBytes(bytes.begin(), bytes.end()));
  TPicture pic;
  pic.LoadFromStream(&in);
  auto print = [&](const fs::path& File, int Pictures, int Copies) {
    P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
    P()->SetFileName(File.string());
    P()->SetCopies(Copies);
    P()->BeginDoc();
    for (int i = 0; i < Pictures; ++i) {
      if (i > 0 && i % 20 == 0) P()->NewPage();
      P()->Canvas()->StretchDraw(SharedBox(i % 20), pic.Graphic());
    }
    P()->EndDoc();
  };
  const fs::path one = dir / "one.pdf", blank = dir / "blank.pdf";
  print(one, 1, 1);
  print(blank, 0, 1);
  // What the drawing itself costs in the file, over a blank page's file.
  const auto drawing = std::intmax_t(fs::file_size(one)) - std::intmax_t(fs::file_size(blank));
  ASSERT_GT(drawing, 2000);
  for (int copies : {1, 2}) {
    SCOPED_TRACE(copies);
    const fs::path many = dir / ("many" + std::to_string(copies) + ".pdf");
    print(many, 200, copies);
    EXPECT_EQ(Shell("qpdf --show-npages '" + many.string() + "'"), std::to_string(10 * copies) + "\n");
    EXPECT_EQ(Shell("qpdf --check '" + many.string() + "' >/dev/null 2>&1; echo $?"), "0\n");
    const TPdfObjects objects = ObjectsOf(many);
    EXPECT_EQ(objects.Forms, 1);
    EXPECT_EQ(objects.Images, 0);
    const String images = Shell("pdfimages -list '" + many.string() + "'");
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;
    EXPECT_EQ(Count(Shell("pdftotext '" + many.string() + "' -"), "Picture text 合同"), 200 * copies);
    // Each further picture costs its place on the page, not its drawing again: 200 drawings
    // would be 200 times the one.
    const auto extra = std::intmax_t(fs::file_size(many)) - std::intmax_t(fs::file_size(one));
    EXPECT_LT(extra, 10 * copies * 2000 + 200 * copies * 150) << "one drawing: " << drawing << " bytes";
  }
  ExpectDrawnAsAlone(dir / "many1.pdf", 3, std::vector<String>(20, bytes));
  fs::remove_all(dir);
}

// Pictures loaded each from the same bytes (a report's pages built again from a file) are one
// drawing in the file: three on two pages print as one form and three references.
TEST_F(MetafilePdf, PicturesLoadedApartFromTheSameBytesAreWrittenOnce) {
  Use({});
  fs::path dir = printtest::PrintTempFolder("apart");
  const String bytes = metafile_samples::EmfWithText(u"Apart 分");
  const fs::path file = dir / "apart.pdf";
  P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
  P()->SetFileName(file.string());
  P()->BeginDoc();
  for (int i = 0; i < 3; ++i) {
    if (i == 2) P()->NewPage();
    TBytesStream in(TBytes(bytes.begin(), bytes.end()));
    TPicture pic;
    pic.LoadFromStream(&in);
    P()->Canvas()->StretchDraw(SharedBox(i), pic.Graphic());
  }
  P()->EndDoc();
  EXPECT_EQ(Shell("qpdf --check '" + file.string() + "' >/dev/null 2>&1; echo $?"), "0\n");
  const TPdfObjects objects = ObjectsOf(file);
  EXPECT_EQ(objects.Forms, 1);
  EXPECT_EQ(objects.Images, 0);
  EXPECT_EQ(Count(Shell("pdftotext '" + file.string() + "' -"), "Apart 分"), 3);
  fs::remove_all(dir);
}

// A picture drawn once in a job goes onto its page as it is; one drawn more than once is one
// drawing in the file. Alpha is on the first page, Beta on both, Gamma on the second: the
// file holds one form (Beta's) and no image, and pdftotext finds each text as often as it is
// drawn. Two copies draw every picture twice: three forms. The second page draws as the same
// pictures drawn each on its own onto a PDF writer do.
TEST_F(MetafilePdf, APictureDrawnOnceGoesStraightOntoItsPageAndOneDrawnAgainIsShared) {
  Use({});
  fs::path dir = printtest::PrintTempFolder("straight");
  std::map<String, std::unique_ptr<TPicture>> pictures;
  const std::vector<std::vector<std::u16string>> pages = {{u"Alpha 甲", u"Beta 乙"}, {u"Beta 乙", u"Gamma 丙"}};
  for (int copies : {1, 2}) {
    SCOPED_TRACE(copies);
    const fs::path file = dir / ("pages" + std::to_string(copies) + ".pdf");
    P()->SetPrinterIndex(P()->Printers()->IndexOf("PDF"));
    P()->SetFileName(file.string());
    P()->SetCopies(copies);
    P()->BeginDoc();
    for (std::size_t page = 0; page < pages.size(); ++page) {
      if (page > 0) P()->NewPage();
      for (std::size_t i = 0; i < pages[page].size(); ++i)
        P()->Canvas()->StretchDraw(SharedBox(int(i)), PictureOf(pictures, pages[page][i]).Graphic());
    }
    P()->EndDoc();
    EXPECT_EQ(Shell("qpdf --check '" + file.string() + "' >/dev/null 2>&1; echo $?"), "0\n");
    const TPdfObjects objects = ObjectsOf(file);
    EXPECT_EQ(objects.Forms, copies == 1 ? 1 : 3);
    EXPECT_EQ(objects.Images, 0);
    const String text = Shell("pdftotext '" + file.string() + "' -");
    EXPECT_EQ(Count(text, "Alpha 甲"), copies);
    EXPECT_EQ(Count(text, "Beta 乙"), 2 * copies);
    EXPECT_EQ(Count(text, "Gamma 丙"), copies);
  }
  ExpectDrawnAsAlone(dir / "pages1.pdf", 2,
                     {metafile_samples::EmfWithText(pages[1][0]), metafile_samples::EmfWithText(pages[1][1])});
  fs::remove_all(dir);
}

// Sheets drawn straight onto the PDF printer until one holds a picture: the sheets after it
// are recorded (the printer takes none straight while it holds one), so a picture on the
// second and third sheets is written once and one on the fourth only goes onto its page.
// A job of many sheets holds 64 at most: the pictures of those are shared when the 64th
// comes (any may come again), those after go straight; one on the first and on the last
// sheet is still written once.
TEST(PdfSheets, SheetsAfterAPictureAreHeldUntilThePicturesDrawnOnceAreKnown) {
  fs::path dir = printtest::PrintTempFolder("held");
  std::map<String, std::unique_ptr<TPicture>> pictures;
  // Sheet I (from 0) shows the pictures Pictures(I) gives, and says whether it went straight.
  auto print = [&](const fs::path& File, int Sheets, const std::function<std::vector<std::u16string>(int)>& Pictures) {
    std::vector<bool> direct;
    std::unique_ptr<TPrintDevice> pdf = CreatePdfPrintDevice();
    DEVMODE mode = pdf->DefaultMode();
    pdf->BeginJob(TPrintJob{"held", mode, File.string(), pdf->Caps(mode)});
    TSheetRecorder rec(pdf->Caps(mode));
    TCanvas canvas;
    for (int sheet = 0; sheet < Sheets; ++sheet) {
      rec.BeginSheet(*pdf, mode);
      direct.push_back(rec.SheetDirect());
      canvas.SetHandle(rec.DC());
      const std::vector<std::u16string> shown = Pictures(sheet);
      for (std::size_t i = 0; i < shown.size(); ++i) canvas.StretchDraw(SharedBox(int(i)), PictureOf(pictures, shown[i]).Graphic());
      canvas.SetHandle(nullptr);
      if (std::unique_ptr<TMetafile> recorded = rec.EndSheet()) pdf->AddSheet(*recorded, mode);
    }
    pdf->EndJob();
    EXPECT_EQ(Shell("qpdf --check '" + File.string() + "' >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(Shell("qpdf --show-npages '" + File.string() + "'"), std::to_string(Sheets) + "\n");
    return direct;
  };
  {
    const fs::path file = dir / "four.pdf";
    const std::vector<bool> direct = print(file, 4, [](int Sheet) {
      return Sheet == 0 ? std::vector<std::u16string>{} : Sheet < 3 ? std::vector<std::u16string>{u"Delta 丁"}
                                                                     : std::vector<std::u16string>{u"Omega 戊"};
    });
    EXPECT_EQ(direct, (std::vector<bool>{true, true, false, false}));
    const TPdfObjects objects = ObjectsOf(file);
    EXPECT_EQ(objects.Forms, 1);
    EXPECT_EQ(objects.Images, 0);
    const String text = Shell("pdftotext '" + file.string() + "' -");
    EXPECT_EQ(Count(text, "Delta 丁"), 2);
    EXPECT_EQ(Count(text, "Omega 戊"), 1);
  }
  {
    const fs::path file = dir / "many.pdf";
    const int sheets = 70;
    auto own = [](int Sheet) { return u"Sheet " + std::u16string(1, char16_t(u'A' + Sheet % 26)) + u"-" +
                                      std::u16string(1, char16_t(u'a' + Sheet / 26)); };
    print(file, sheets, [&](int Sheet) {
      std::vector<std::u16string> shown{own(Sheet)};
      if (Sheet == 0 || Sheet == sheets - 1) shown.push_back(u"Both ends 己");
      return shown;
    });
    const TPdfObjects objects = ObjectsOf(file);
    // The first sheet went straight onto the printer: the first held are sheets 2 to 65.
    EXPECT_EQ(objects.Forms, 1 + 1 + 64);
    EXPECT_EQ(objects.Images, 0);
    const String text = Shell("pdftotext '" + file.string() + "' -");
    EXPECT_EQ(Count(text, "Both ends 己"), 2);
    for (int sheet = 0; sheet < sheets; ++sheet) {
      const std::u16string t = own(sheet);
      EXPECT_EQ(Count(text, String(t.begin(), t.end())), 1) << sheet;
    }
  }
  fs::remove_all(dir);
}

// A printer lets every drawing kept whole on a sheet prepare itself (a metafile decides where
// it is cut) before it draws the sheet's first: a page of many pictures runs their charge
// passes in one stretch and their plays in another. Each is prepared once and drawn once, the
// sheets and their drawings in their order.
TEST(PdfSheets, EveryDrawingOfASheetIsPreparedBeforeItsFirstIsDrawn) {
  struct TLogged final : TKeptDrawing {
    TLogged(std::vector<std::string>& ALog, std::string AName) : Log(ALog), Name(std::move(AName)) {}
    void Render(QPainter&, const QRectF&) const override { Log.push_back("draw " + Name); }
    std::vector<TKeptText> Texts(const QRectF&) const override { return {}; }
    const void* SharedKey() const override { return nullptr; }
    void Prepare() const override { Log.push_back("prepare " + Name); }
    std::vector<std::string>& Log;
    std::string Name;
  };
  fs::path dir = printtest::PrintTempFolder("prepared");
  const fs::path file = dir / "prepared.pdf";
  std::vector<std::string> log;
  std::unique_ptr<TPrintDevice> pdf = CreatePdfPrintDevice();
  DEVMODE mode = pdf->DefaultMode();
  pdf->BeginJob(TPrintJob{"prepared", mode, file.string(), pdf->Caps(mode)});
  TSheetRecorder rec(pdf->Caps(mode));
  for (const std::string sheet : {"1", "2"}) {
    rec.BeginSheet();
    auto* keeper = dynamic_cast<TDrawingKeeper*>(rec.DC()->P()->paintEngine());
    ASSERT_NE(keeper, nullptr);
    for (const std::string at : {"a", "b", "c"})
      keeper->KeepDrawing(std::make_shared<TLogged>(log, sheet + at), QRectF(0, 0, 100, 100), QTransform(), false, QPainterPath());
    std::unique_ptr<TMetafile> recorded = rec.EndSheet();
    ASSERT_NE(recorded, nullptr);
    pdf->AddSheet(*recorded, mode);
  }
  pdf->EndJob();
  EXPECT_EQ(log, (std::vector<std::string>{"prepare 1a", "prepare 1b", "prepare 1c", "draw 1a", "draw 1b", "draw 1c",
                                           "prepare 2a", "prepare 2b", "prepare 2c", "draw 2a", "draw 2b", "draw 2c"}));
  EXPECT_EQ(Shell("qpdf --show-npages '" + file.string() + "'"), "2\n");
  fs::remove_all(dir);
}

// A recorded page keeps a metafile picture whole; walking the page's text finds the picture's
// text where the picture draws it. The EMF draws its line 20 pixels high from (10, 40) of its
// 200 × 100; the picture is stretched twice as wide and three times as high at (300, 200), so
// its text's cell starts at (320, 320) and is three times the font's ascent and descent high
// (the font's ascent and descent, about 1.1 of the 20 pixels). A picture clipped away on its
// right is reported clipped, within the clip.
TEST(MetafileText, APagesWalkFindsAPicturesTextWhereItIsDrawn) {
  const String bytes = metafile_samples::EmfWithText(u"Picture text 合同");
  TBytesStream in(TBytes(bytes.begin(), bytes.end()));
  TPicture pic;
  pic.LoadFromStream(&in);
  for (bool clipped : {false, true}) {
    SCOPED_TRACE(clipped);
    TMetafile page;
    page.SetWidth(1000);
    page.SetHeight(1000);
    {
      TMetafileCanvas canvas(&page, nullptr);
      canvas.TextOut(10, 10, "页眉");
      if (clipped) IntersectClipRect(canvas.Handle(), 0, 0, 400, 1000);
      canvas.StretchDraw(TRect{300, 200, 700, 500}, pic.Graphic());
    }
    std::vector<TMetaTextRun> runs;
    page.WalkText([&](const TMetaTextRun& r) { runs.push_back(r); });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "页眉");
    const TMetaTextRun& t = runs[1];
    EXPECT_EQ(t.Text, "Picture text 合同");
    EXPECT_NEAR(t.Bounds.Left, 320, 2);
    EXPECT_NEAR(t.Bounds.Top, 320, 6);
    EXPECT_NEAR(t.Bounds.Bottom - t.Bounds.Top, 3 * 20 * 1.1, 3 * 20 * 0.15);
    EXPECT_EQ(t.Clipped, clipped);
    if (clipped) EXPECT_EQ(t.Bounds.Right, 400);
    else EXPECT_GT(t.Bounds.Right, 320 + 2 * 100);  // the line is over a hundred of the drawing's pixels long
  }
}

// On paper whose units are a printer's, a picture's points go to the device's whole units, as
// GDI plays a metafile onto a printer: the page's numbers are written whole. On a writer at a
// screen's resolution they go to the nearest sixteenth of a unit (1/1536 inch at 96 dpi), a
// number of four figures after the point at most. The EMF's frame is 200 × 100 of its pixels in
// 0.01 mm (5292 × 2646) on a reference device of 1920 pixels in 508 mm, so a picture pixel is
// 1000 / 200.0126 of the 600 dpi writer's units across the picture's 1000, or 160 / 200.0126
// of the 96 dpi writer's: x = 37 falls at 784.988 and 129.598 (the frame taken one 0.01 mm
// wider, as some players do, moves each by less than 0.04). Down, the 100 pixels are 2646
// hundredths of a millimetre on 1080 pixels in 286 mm (or 285.75, the micrometres): 99.92
// pixels or 100.005, a difference the tolerances below take.
TEST(MetafilePdfUnits, APicturesPointsAreTheDevicesWholeUnitsOnAPrintersUnitsAndSixteenthsOnCoarserOnes) {
  using metafile_samples::EmfRecord;
  String r;
  EmfRecord(r, 38, {1, 0, 10, 0, metafile_samples::Rgb(0, 0, 160)});  // pen 1: solid, 10 wide
  EmfRecord(r, 37, {1});
  const std::vector<QPoint> line{{37, 13}, {101, 57}, {163, 91}}, shape{{23, 71}, {77, 29}, {141, 83}};
  auto points = [&](int Type, const std::vector<QPoint>& Points) {
    String body;
    for (int v : {0, 0, 199, 99, int(Points.size())}) metafile_samples::Put32(body, v);
    for (QPoint p : Points) {
      metafile_samples::Put32(body, p.x());
      metafile_samples::Put32(body, p.y());
    }
    metafile_samples::Put32(r, Type);
    metafile_samples::Put32(r, 8 + std::int64_t(body.size()));
    r += body;
  };
  points(4, line);   // EMR_POLYLINE
  points(3, shape);  // EMR_POLYGON
  EmfRecord(r, 43, {11, 47, 59, 97});  // EMR_RECTANGLE
  EmfRecord(r, 14, {0, 16, 20});
  const String emf = metafile_samples::EmfOf(r, 7, 200, 100);
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(TBytes(emf.begin(), emf.end()));
  ASSERT_EQ(records->Error(), "");
  const fs::path dir = printtest::PrintTempFolder("metafile-units");
  const double across = 5292 / 100.0 * 1920 / 508, down = 2646 / 100.0 * 1080 / 286;
  for (const int dpi : {600, 96}) {
    SCOPED_TRACE(dpi);
    // One inch in, 5/3 of an inch wide and 5/6 of an inch high.
    const QRectF target(dpi, dpi, dpi * 5.0 / 3, dpi * 5.0 / 6);
    const fs::path file = dir / ("units-" + std::to_string(dpi) + ".pdf");
    {
      QPdfWriter writer(QString::fromStdString(file.string()));
      writer.setResolution(dpi);
      writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
      QPainter painter(&writer);
      records->Render(painter, target);
    }
    const std::vector<std::string> contents = pdftest::TPdfReader(file.string()).Contents();
    ASSERT_EQ(contents.size(), 1u);
    const std::vector<TOp> ops = OperatorsOf(contents[0]);
    auto exact = [&](QPointF Logical) {
      return QPointF(target.left() + Logical.x() * target.width() / across, target.top() + Logical.y() * target.height() / down);
    };
    // The written point nearest where Logical falls, with the operator it goes with.
    auto written = [&](QPointF Logical, const char* Op) {
      const QPointF e = exact(Logical);
      for (const TOp& op : ops)
        if (op.Name == Op && op.Numbers.size() >= 2) {
          const QPointF w(op.Numbers[op.Numbers.size() - (op.Name == "re" ? 4 : 2)],
                          op.Numbers[op.Numbers.size() - (op.Name == "re" ? 3 : 1)]);
          if (std::abs(w.x() - e.x()) < 0.6 && std::abs(w.y() - e.y()) < 0.6) return std::optional<QPointF>(w);
        }
      return std::optional<QPointF>();
    };
    auto whole = [](double V) { return V == std::floor(V); };
    int fractions = 0;
    auto expectAt = [&](QPointF Logical, const char* Op) {
      SCOPED_TRACE(std::to_string(Logical.x()) + ", " + std::to_string(Logical.y()) + " " + Op);
      const std::optional<QPointF> w = written(Logical, Op);
      ASSERT_TRUE(w.has_value()) << contents[0];
      const QPointF e = exact(Logical);
      if (dpi == 600) {
        // The device's nearest whole unit: x is never a whole number here, and rounding down
        // would miss it by more than half a unit.
        EXPECT_TRUE(whole(w->x()) && whole(w->y())) << w->x() << " " << w->y();
        EXPECT_LE(std::abs(w->x() - e.x()), 0.5 + 0.04);
        EXPECT_LE(std::abs(w->y() - e.y()), 0.5 + 0.1);
      } else {
        EXPECT_TRUE(whole(w->x() * 16) && whole(w->y() * 16)) << w->x() << " " << w->y();
        EXPECT_NEAR(w->x(), e.x(), 1.0 / 32 + 0.04);
        EXPECT_NEAR(w->y(), e.y(), 1.0 / 32 + 0.1);
        fractions += !whole(w->x()) + !whole(w->y());
      }
    };
    for (std::size_t i = 0; i < line.size(); ++i) expectAt(line[i], i == 0 ? "m" : "l");
    for (std::size_t i = 0; i < shape.size(); ++i) expectAt(shape[i], i == 0 ? "m" : "l");
    expectAt(QPointF(11, 47), "re");
    if (dpi == 96) { EXPECT_EQ(fractions, 14); }  // every coordinate of the seven points
    // The rectangle's size is whole too on the printer's units.
    for (const TOp& op : ops)
      if (op.Name == "re" && op.Numbers.size() >= 4 && dpi == 600 && std::abs(op.Numbers[op.Numbers.size() - 4] - exact({11, 47}).x()) < 0.6) {
        EXPECT_TRUE(whole(op.Numbers[op.Numbers.size() - 2]) && whole(op.Numbers[op.Numbers.size() - 1]));
      }
  }
  fs::remove_all(dir);
}

// A drawing that reads the page (a rectangle mixed by XOR over another and the paper) goes onto
// paper as a patch of its pixels, here of two flat colours: their outlines filled. Their corners
// are held to the device's units as every point of the records is, whole on a printer's units and
// sixteenths of a unit on a writer at a screen's resolution, not nine figures after the point.
TEST(MetafilePdfUnits, APatchsOutlinesAreHeldToTheDevicesUnitsToo) {
  using metafile_samples::EmfRecord;
  String r;
  EmfRecord(r, 39, {1, 0, metafile_samples::Rgb(40, 160, 220), 0});  // brush 1: solid
  EmfRecord(r, 37, {1});
  EmfRecord(r, 38, {2, 5, 0, 0, 0});  // pen 2: null
  EmfRecord(r, 37, {2});
  EmfRecord(r, 43, {20, 10, 120, 70});  // a plain rectangle
  EmfRecord(r, 20, {7});                // R2_XORPEN
  EmfRecord(r, 43, {61, 33, 173, 91});  // over it and the paper: black there, the brush's inverse here
  EmfRecord(r, 14, {0, 16, 20});
  const String emf = metafile_samples::EmfOf(r, 8, 200, 100);
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(TBytes(emf.begin(), emf.end()));
  ASSERT_EQ(records->Error(), "");
  const fs::path dir = printtest::PrintTempFolder("metafile-patch-units");
  for (const int dpi : {600, 96}) {
    SCOPED_TRACE(dpi);
    const fs::path file = dir / ("patch-" + std::to_string(dpi) + ".pdf");
    {
      QPdfWriter writer(QString::fromStdString(file.string()));
      writer.setResolution(dpi);
      writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
      QPainter painter(&writer);
      // Over 4.4875 of the device's units for each of the picture's pixels at 600 dpi: the
      // patch's pixels (four units each) fall between units.
      records->Render(painter, QRectF(dpi, dpi, dpi * 897.5 / 600, dpi * 448.75 / 600));
    }
    const std::vector<std::string> contents = pdftest::TPdfReader(file.string()).Contents();
    ASSERT_EQ(contents.size(), 1u);
    // The points of the page's paths (the plain rectangle is an "re"), and whether an image is
    // drawn.
    std::vector<double> coordinates;
    bool image = false;
    for (const TOp& op : OperatorsOf(contents[0])) {
      if ((op.Name == "m" || op.Name == "l") && op.Numbers.size() >= 2)
        coordinates.insert(coordinates.end(), op.Numbers.end() - 2, op.Numbers.end());
      image = image || op.Name == "Do";
    }
    EXPECT_FALSE(image) << contents[0];
    // Two outlines of four corners at least.
    EXPECT_GE(coordinates.size(), 16u) << contents[0];
    const double steps = dpi == 600 ? 1 : 16;
    for (const double v : coordinates) EXPECT_EQ(v * steps, std::floor(v * steps)) << v;
  }
  fs::remove_all(dir);
}

// A hairline drawn with the pen PdfFramedHairline makes of the player's, under a transform that
// takes its own frame (whole steps along it) onto the page, is the page's thinnest line: the page
// writes the transform once, the width 0 and the path's figures whole; and read back by pdftoppm
// at the writer's resolution it is the same pixels as the player's hairline drawn along the same
// line in the page's units, but where it ends: there the line meets the corner of a pixel, and
// the frame's figures, nine after the point, may put it on either side. Slants of every kind,
// steep and shallow, each way (none meets a pixel's corner between its ends).
TEST(MetafilePdfUnits, AHairlineInItsOwnFrameIsThePagesThinnestLineWrittenInWholeFigures) {
  const fs::path dir = printtest::PrintTempFolder("metafile-framed-hairline");
  const fs::path file = dir / "framed.pdf";
  struct TCase {
    QPoint From, To;
  };
  const TCase cases[] = {{{10, 10}, {290, 107}}, {{10, 120}, {97, 10}}, {{290, 10}, {10, 33}}, {{150, 10}, {161, 119}}, {{200, 120}, {31, 9}}};
  constexpr int kBand = 130, kSide = 300;  // each case's own band of the page, the framed line in the lower half
  QPen hairline(QColor(0, 0, 0), 0);
  hairline.setCosmetic(true);
  hairline.setCapStyle(Qt::FlatCap);
  {
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const QPointF from = cases[i].From + QPointF(0, 2 * kBand * double(i)), along = cases[i].To - cases[i].From;
      painter.setTransform(QTransform());
      painter.setPen(hairline);
      painter.drawLine(from, from + along);
      const QPointF framedFrom = from + QPointF(0, kBand);
      const double steps = 16 * std::max(std::abs(along.x()), std::abs(along.y()));
      painter.setTransform(QTransform(along.x() / steps, along.y() / steps, 0, 1, framedFrom.x(), framedFrom.y()));
      painter.setPen(PdfFramedHairline(hairline));
      painter.drawLine(QPointF(0, 0), QPointF(steps, 0));
    }
  }
  const std::vector<std::string> contents = pdftest::TPdfReader(file.string()).Contents();
  ASSERT_EQ(contents.size(), 1u);
  int transforms = 0, strokes = 0;
  for (const TOp& op : OperatorsOf(contents[0])) {
    if (op.Name == "w") {
      EXPECT_EQ(op.Numbers, std::vector<double>{0}) << contents[0];
    }
    transforms += op.Name == "cm";
    strokes += op.Name == "S";
    if ((op.Name == "m" || op.Name == "l") && op.Numbers.size() >= 2) {
      for (double v : {op.Numbers[op.Numbers.size() - 2], op.Numbers[op.Numbers.size() - 1]}) EXPECT_EQ(v, std::floor(v)) << contents[0];
    }
  }
  EXPECT_EQ(strokes, 2 * int(std::size(cases)));
  EXPECT_GE(transforms, int(std::size(cases)));  // the page's own, and one for each framed line
  const fs::path png = dir / "framed-back";
  printtest::Shell("pdftoppm -r 600 -f 1 -l 1 -x 0 -y 0 -W " + std::to_string(kSide) + " -H " + std::to_string(2 * kBand * int(std::size(cases))) +
                   " -png -singlefile '" + file.string() + "' '" + png.string() + "'");
  const QImage back = QImage(QString::fromStdString(png.string() + ".png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(back.height(), 2 * kBand * int(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    int inked = 0, apart = 0;
    for (int y = 0; y < kBand; ++y)
      for (int x = 0; x < kSide; ++x) {
        const QPointF centre(x + 0.5, y + 0.5);
        if (QLineF(centre, cases[i].From).length() < 2 || QLineF(centre, cases[i].To).length() < 2) continue;
        const int top = 2 * kBand * int(i);
        const bool plain = qGray(back.pixel(x, top + y)) < 128, framed = qGray(back.pixel(x, top + kBand + y)) < 128;
        inked += plain;
        apart += plain != framed;
      }
    EXPECT_GE(inked, 90);
    EXPECT_EQ(apart, 0);
  }
  fs::remove_all(dir);
}

// A rectangle mixed by XOR, then a slanted black line one pixel wide across the picture (128 x 64),
// then across it rectangles mixed by NOTXOR and by XOR, two of them overlapping, none with an
// outline: on paper the line waits with the rectangles and is drawn with them, its pieces under
// each in its colour mixed by it.
String SlantedLineAmongMixedRectangles() {
  using metafile_samples::EmfRecord;
  using metafile_samples::Rgb;
  String r;
  constexpr std::int64_t kNullPen = 0x80000008;           // the stock object
  EmfRecord(r, 38, {1, 0, 0, 0, 0});                    // pen 1: black, one pixel wide
  EmfRecord(r, 39, {2, 0, Rgb(0x3C, 0x78, 0xB4), 0});   // brush 2: solid
  EmfRecord(r, 39, {3, 0, Rgb(0xF0, 0x5A, 0x96), 0});   // brush 3: solid
  EmfRecord(r, 37, {kNullPen});
  EmfRecord(r, 37, {2});
  EmfRecord(r, 20, {7});                                // R2_XORPEN
  EmfRecord(r, 43, {100, 2, 125, 19});                  // [100, 124) x [2, 18), away from the line
  EmfRecord(r, 20, {13});                               // R2_COPYPEN
  EmfRecord(r, 37, {1});
  EmfRecord(r, 27, {4, 8});                             // EMR_MOVETOEX
  EmfRecord(r, 54, {124, 56});                          // EMR_LINETO: y = 8 + 0.4 (x - 4)
  EmfRecord(r, 37, {kNullPen});
  EmfRecord(r, 37, {3});
  EmfRecord(r, 20, {10});                               // R2_NOTXORPEN
  EmfRecord(r, 43, {12, 4, 29, 25});                    // [12, 28) x [4, 24)
  EmfRecord(r, 37, {2});
  EmfRecord(r, 20, {7});
  EmfRecord(r, 43, {36, 10, 53, 31});                   // [36, 52) x [10, 30)
  EmfRecord(r, 43, {60, 20, 77, 41});                   // [60, 76) x [20, 40)
  EmfRecord(r, 43, {100, 40, 117, 61});                 // [100, 116) x [40, 60)
  EmfRecord(r, 37, {3});
  EmfRecord(r, 20, {10});
  EmfRecord(r, 43, {70, 26, 95, 47});                   // [70, 94) x [26, 46), over the one before's right part
  EmfRecord(r, 14, {0, 16, 20});
  return metafile_samples::EmfOf(r, 24, 128, 64);
}

// The slanted line among rectangles mixed by XOR on a PDF page: its pieces, as its whole, are
// written in whole figures in the line's own frame (the page's transform for it written once),
// not nine figures after the point, at the printer's units and at a screen's. Read back by
// pdftoppm (without smoothing, which blends a slanted hairline's pixels with the paper beside
// them), the line's pixels are its colour mixed by each rectangle over them (by both where both
// are), its own between them, and the paper in each rectangle is mixed by it: the colours GDI's
// rules give, worked out here.
TEST(MetafilePdfUnits, ALineAmongRectanglesMixedByXorIsWrittenInWholeFiguresWhereItsPiecesBelong) {
  const String emf = SlantedLineAmongMixedRectangles();
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(TBytes(emf.begin(), emf.end()));
  ASSERT_EQ(records->Error(), "");
  const fs::path dir = printtest::PrintTempFolder("metafile-framed-pieces");
  for (const int dpi : {600, 96}) {
    SCOPED_TRACE(dpi);
    const double scale = dpi / 96.0;
    const fs::path file = dir / ("pieces-" + std::to_string(dpi) + ".pdf");
    {
      QPdfWriter writer(QString::fromStdString(file.string()));
      writer.setResolution(dpi);
      writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
      QPainter painter(&writer);
      const TMetafileRecords::TPlayCost cost = records->RenderCosted(painter, QRectF(dpi, dpi, 128 * scale, 64 * scale));
      EXPECT_FALSE(cost.OverBound);
    }
    const std::vector<std::string> contents = pdftest::TPdfReader(file.string()).Contents();
    ASSERT_EQ(contents.size(), 1u);
    int points = 0, strokes = 0;
    bool image = false;
    for (const TOp& op : OperatorsOf(contents[0])) {
      strokes += op.Name == "S";
      image = image || op.Name == "Do";
      if ((op.Name != "m" && op.Name != "l") || op.Numbers.size() < 2) continue;
      ++points;
      for (double v : {op.Numbers[op.Numbers.size() - 2], op.Numbers[op.Numbers.size() - 1]}) EXPECT_EQ(v, std::floor(v)) << contents[0];
    }
    EXPECT_FALSE(image) << contents[0];
    // The line whole and its pieces in a colour or more, one under each rectangle at least.
    EXPECT_GE(strokes, 2) << contents[0];
    EXPECT_GE(points, 2 + 2 * 5) << contents[0];
    if (dpi != 600) continue;
    const fs::path png = dir / "pieces-back";
    printtest::Shell("pdftoppm -r 600 -aaVector no -f 1 -l 1 -x 600 -y 600 -W 800 -H 400 -png -singlefile '" + file.string() + "' '" +
                     png.string() + "'");
    const QImage back = QImage(QString::fromStdString(png.string() + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), QSize(800, 400));
    auto apart = [](QRgb A, QRgb B) {
      return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B))});
    };
    // Colours as the pixels hold them; what a mode makes of the brush B over the pixel D.
    const QRgb under = qRgb(0x3C, 0x78, 0xB4), pen = qRgb(0xF0, 0x5A, 0x96), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    auto byXor = [](QRgb B, QRgb D) { return (B ^ D) | 0xFF000000u; };
    auto byNotXor = [](QRgb B, QRgb D) { return ~(B ^ D) | 0xFF000000u; };
    // The line's pixel in the column of X (the picture's), within a unit of Y, nearest Colour.
    auto expectLine = [&](double X, double Y, QRgb Colour) {
      int nearest = 256;
      for (int y = int((Y - 1) * 6.25); y <= int((Y + 1) * 6.25); ++y) nearest = std::min(nearest, apart(back.pixel(int(X * 6.25), y), Colour));
      EXPECT_LE(nearest, 1) << "line at " << X << ", " << Y;
    };
    expectLine(8, 9.6, black);
    expectLine(20, 14.4, byNotXor(pen, black));
    expectLine(32, 19.2, black);
    expectLine(44, 24, byXor(under, black));
    expectLine(56, 28.8, black);
    expectLine(65, 32.4, byXor(under, black));
    expectLine(73, 35.6, byNotXor(pen, byXor(under, black)));
    expectLine(85, 40.4, byNotXor(pen, black));
    expectLine(97, 45.2, black);
    expectLine(108, 49.6, byXor(under, black));
    expectLine(120, 54.4, black);
    const struct {
      double X, Y;
      QRgb Colour;
    } paper[] = {{112, 10, byXor(under, white)},
                 {20, 20, byNotXor(pen, white)},
                 {44, 14, byXor(under, white)},
                 {73, 29, byNotXor(pen, byXor(under, white))},
                 {88, 30, byNotXor(pen, white)},
                 {108, 56, byXor(under, white)},
                 {8, 40, white}};
    for (const auto& p : paper) EXPECT_LE(apart(back.pixel(int(p.X * 6.25), int(p.Y * 6.25)), p.Colour), 1) << p.X << ", " << p.Y;
  }
  fs::remove_all(dir);
}

}  // namespace
