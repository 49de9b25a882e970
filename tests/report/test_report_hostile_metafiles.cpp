// A report holding a metafile that freezes or ends the libraries that play metafiles still
// prints (and one whose player answers a drawing that names the user's files prints none of
// them); each picture that cannot be played is named in the report's errors after loading,
// preparing and printing, and prints as the crossed frame: a picture whose player never answers
// says why in the report's errors when it loads and prints as the crossed frame, the EMFs whose text ends a process that uses the font configuration draw their
// text; the report's other objects print beside them.
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "MetafileSamples.h"
#include "ReportTestUtil.h"
#include "PixelAreas.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxShapes.h"
#include "gui/MetafilePlayer_p.h"
#include "gui/MetafileProcess_p.h"
#include "gui/Pictures.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <utility>

#include <sys/stat.h>
#include <fstream>
#include <sstream>

namespace {

const String kHostileMetafiles = String(KELM_REPORT_FIXTURES_DIR) + "/../../platform/gui/hostile/";

String HostileBytes(const String& Name) {
  std::ifstream in(kHostileMetafiles + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A title with a text, the sample drawing and the pictures given, side by side.
class HostileMetafileReport {
public:
  explicit HostileMetafileReport(const std::vector<String>& Pictures) {
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    auto* title = new TfrxReportTitle(page);
    title->SetName("ReportTitle1");
    title->SetBounds(0, 0, 718, 200);
    auto* memo = new TfrxMemoView(title);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 400, 20);
    memo->SetText("The other objects print");
    Add(title, "Sample", metafile_samples::Wmf(), 0, 40);
    for (std::size_t i = 0; i < Pictures.size(); ++i)
      Add(title, "Hostile" + std::to_string(i + 1), HostileBytes(Pictures[i]), 220 * double(i + 1), 40);
  }
  // The sample and the pictures of the bytes given (name and bytes), in rows of three beside it.
  struct TBytesGiven {};
  HostileMetafileReport(TBytesGiven, const std::vector<std::pair<String, String>>& Pictures)
      : HostileMetafileReport(std::vector<String>{}) {
    auto* title = Report.FindObject("ReportTitle1");
    title->SetHeight(400);
    for (std::size_t i = 0; i < Pictures.size(); ++i)
      Add(title, Pictures[i].first, Pictures[i].second, 220 * double(1 + i % 3), 40 + 160 * double(i / 3));
  }
  void Add(TfrxComponent* Parent, const String& Name, const String& Bytes, double Left, double Top) {
    auto* p = new TfrxPictureView(Parent);
    p->SetName(Name);
    p->SetBounds(Left, Top, 200, 100);
    TStringStream in(Bytes);
    in.SetPosition(0);
    p->LoadPictureFromStream(&in);
  }
  TfrxReport Report{nullptr};
};

QImage PrintedPage(TfrxReport& Report, const TempFolder& Dir) {
  EXPECT_TRUE(PrintToPdf(Report, Dir / "hostile.pdf"));
  EXPECT_NE(printtest::PdfText(std::string(Dir / "hostile.pdf")).find("The other objects print"), std::string::npos);
  return QImage(QString::fromStdString(printtest::PdfFirstPagePng(std::string(Dir / "hostile.pdf"))));
}

// Pixels near a colour in a column band of the page.
int Pixels(const QImage& Page, QRgb Colour, int Left, int Right) {
  return pixel_areas::AreaOf(Page, Colour, 39, QRect(Left, 0, Right - Left, Page.height())).Count;
}

// A player that never answers, in place of a file that makes a library loop: it sleeps, so
// the bound that stops it (a time without working, set to nothing here) is the one met
// whatever the machine's load.
class NeverAnsweringPlayer {
public:
  NeverAnsweringPlayer() : FSaved(MetafilePlayerProcess()) {
    MetafilePlayerProcess().Command = {"sh", "-c", "exec sleep 100000"};
    MetafilePlayerProcess().WallMilliseconds = 1;
  }
  ~NeverAnsweringPlayer() {
    MetafilePlayerProcess() = FSaved;
    TMetafilePlayer::ForgetPlayed();
  }

private:
  TMetafilePlayerProcess FSaved;
};

TEST(ReportHostileMetafiles, AReportHoldingAPictureWhosePlayerNeverAnswersPrintsTheRest) {
  TempFolder dir;
  // The sample plays on the real player before the stand-in takes its place.
  TMetafilePlayer::ForgetPlayed();
  const String sample = metafile_samples::Wmf();
  TForeignMetafile warm;
  {
    TStringStream in(sample);
    in.SetPosition(0);
    warm.LoadFromStream(&in);
    ASSERT_EQ(warm.PlayError(), "");
  }
  NeverAnsweringPlayer player;
  HostileMetafileReport run({"bitmap-header-some-readers-loop-on.wmf"});
  // Loading it said why, as a picture fetched from a data field says it.
  EXPECT_EQ(run.Report.Errors()->Text(),
            "Hostile1: Metafile cannot be played: its player did not finish in the time allowed\r\n");
  ASSERT_TRUE(run.Report.Prepare());
  const QImage page = PrintedPage(run.Report, dir);
  ASSERT_FALSE(page.isNull());
  // The page has no margins: at 96 dpi its pixels are the report's. The sample's red half and
  // blue ellipse print.
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  EXPECT_GT(Pixels(page, qRgb(0, 0, 255), 0, 200), 7000);
  // Beside it the crossed frame, in the shadow grey: its sides and diagonals.
  const QRect beside(220, 30, 200, 160);  // below the text
  const pixel_areas::TPixelArea cross = pixel_areas::AreaWhere(page, [](QRgb c) { return qGray(c) < 230; }, beside);
  // (The frame keeps the metafile's own aspect, 56 × 36, from the corner of the box.)
  EXPECT_GT(cross.Count, 250);
  EXPECT_NEAR(cross.Left, 220, 3);
  EXPECT_NEAR(cross.Top, 40, 3);
  EXPECT_NEAR(double(cross.Right - cross.Left) / (cross.Bottom - cross.Top), 56.0 / 36, 0.1);
}

TEST(ReportHostileMetafiles, AReportHoldingEmfsWhoseTextEndsAProcessPrintsThemAll) {
  TempFolder dir;
  HostileMetafileReport run({"text.emf", "text-by-glyph-index-ends-a-process-using-fontconfig.emf"});
  EXPECT_EQ(run.Report.Errors()->Text(), "");
  ASSERT_TRUE(run.Report.Prepare());
  const QImage page = PrintedPage(run.Report, dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  // Each EMF's letters in its own place.
  for (int i = 1; i <= 2; ++i) EXPECT_GT(Pixels(page, qRgb(0, 0, 0), 220 * i, 220 * i + 200), 50) << i;
}

// Pixels darker than the page's white in a box: the crossed frame's, or a drawing's.
int InkIn(const QImage& Page, const QRect& Box) {
  return pixel_areas::AreaWhere(Page, [](QRgb c) { return qGray(c) < 230; }, Box).Count;
}

String RawBytes(std::initializer_list<int> Values) {
  String s;
  for (int v : Values) s += char(v);
  return s;
}

TEST(ReportHostileMetafiles, ErrorsNameEachPictureThatCannotBePlayedAfterLoadPrepareAndPrint) {
  TMetafilePlayer::ForgetPlayed();
  TempFolder dir;
  // A placeable WMF that reads as 0 × 0 and holds no records, and an EMF whose records are
  // nothing: neither can be played.
  String emf(100, '\0');
  emf.replace(40, 4, " EMF");
  String layout;
  {
    HostileMetafileReport made(HostileMetafileReport::TBytesGiven{}, std::vector<std::pair<String, String>>{
        {"Empty", RawBytes({0xD7, 0xCD, 0xC6, 0x9A}) + String(40, '\0')}, {"Nothing", emf}});
    EXPECT_EQ(made.Report.Errors()->Count(), 2) << made.Report.Errors()->Text();
    TMemoryStream out;
    made.Report.SaveToStream(&out);
    layout = StreamText(out);
  }
  const String expected = "Empty: Metafile cannot be played: its records are damaged\r\n"
                          "Nothing: Enhanced metafile cannot be played: its records are damaged\r\n";
  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  TStringStream in(layout);
  in.SetPosition(0);
  report.LoadFromStream(&in);
  EXPECT_EQ(report.Errors()->Text(), expected);
  // The run names them and is done: the pages show them crossed.
  ASSERT_TRUE(report.Prepare());
  EXPECT_EQ(report.Errors()->Text(), expected);
  report.Errors()->Clear();
  const QImage page = PrintedPage(report, dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(report.Errors()->Text(), expected);
  // Each box crossed (the 0 × 0 one in its whole box); the sample drawn beside them.
  for (int i = 1; i <= 2; ++i) EXPECT_GT(InkIn(page, QRect(220 * i, 40, 200, 100)), 300) << i;
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  // Pages kept in a file and printed by another report: their pictures are named all the same.
  dynamic_cast<TfrxPreviewPages*>(report.PreviewPages())->SaveToFile(dir / "hostile.fp3");
  TfrxReport other(nullptr);
  other.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(dynamic_cast<TfrxPreviewPages*>(other.PreviewPages())->LoadFromFile(dir / "hostile.fp3"));
  EXPECT_FALSE(PrintedPage(other, dir).isNull());
  EXPECT_EQ(other.Errors()->Text(), expected);
}

// A player whose answer is the picture's bytes after a placeable header: each picture of the
// report answers the drawing it holds.
class ForgedPlayer {
public:
  ForgedPlayer() : FSaved(MetafilePlayerProcess()) {
    // Each request's metafile, less its 22-byte placeable header, is the answer.
    MetafilePlayerProcess().Command = {
        "sh", "-c", "while read -r magic verb kind n; do head -c 22 >/dev/null; head -c $((n - 22)); done"};
    TMetafilePlayer::ForgetPlayed();
  }
  ~ForgedPlayer() {
    MetafilePlayerProcess() = FSaved;
    TMetafilePlayer::ForgetPlayed();
  }
  static String Picture(const String& Svg) {
    String placeable = RawBytes({0xD7, 0xCD, 0xC6, 0x9A}) + String(18, '\0');
    placeable[10] = char(200);  // 200 × 100 at 96 units per inch
    placeable[12] = char(100);
    placeable[14] = char(96);
    return placeable + "KMP1 OK 200 100 " + std::to_string(Svg.size()) + "\n" + Svg;
  }

private:
  TMetafilePlayerProcess FSaved;
};

TEST(ReportHostileMetafiles, PicturesWhoseDrawingsNameTheUsersFilesPrintNoneOfThem) {
  ForgedPlayer player;
  TempFolder dir;
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(qRgb(0, 200, 0));
  ASSERT_TRUE(green.save(QString::fromStdString(dir / "green.png")));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  auto drawing = [](const String& Inside) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" "
           "height=\"100\"><rect width=\"50\" height=\"50\" fill=\"#0000ff\"/>" + Inside + "</svg>";
  };
  auto image = [&](const String& Ref) {
    return ForgedPlayer::Picture(drawing("<image width=\"200\" height=\"100\" xlink:href=\"" + Ref + "\"/>"));
  };
  const std::vector<std::pair<String, String>> pictures = {
      {"Image", image(dir / "green.png")},
      {"Stdin", image("/dev/stdin")},
      {"Fifo", image(dir / "fifo")},
      {"Address", image("http://127.0.0.1:9/green.png")},
      {"Entity", ForgedPlayer::Picture("<!DOCTYPE svg [<!ENTITY e SYSTEM \"" + dir / "fifo" + "\">]>" +
                                       drawing("<text>&e;</text>"))},
  };
  HostileMetafileReport run(HostileMetafileReport::TBytesGiven{}, pictures);
  // The sample answers a sound drawing of its own: red all over.
  TStringStream sound(ForgedPlayer::Picture(drawing("<rect width=\"200\" height=\"100\" fill=\"#ff0000\"/>")));
  sound.SetPosition(0);
  static_cast<TfrxPictureView*>(run.Report.FindObject("Sample"))->LoadPictureFromStream(&sound);
  ASSERT_TRUE(run.Report.Prepare());
  const String outside = "\", outside the picture\r\n";
  EXPECT_EQ(run.Report.Errors()->Text(),
            "Address: Metafile cannot be played: its drawing refers to \"http://127.0.0.1:9/green.png" + outside +
                "Entity: Metafile cannot be played: its drawing declares entities\r\n"
                "Fifo: Metafile cannot be played: its drawing refers to \"" + dir / "fifo" + outside +
                "Image: Metafile cannot be played: its drawing refers to \"" + dir / "green.png" + outside +
                "Stdin: Metafile cannot be played: its drawing refers to \"/dev/stdin" + outside);
  const QImage page = PrintedPage(run.Report, dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  // None of the user's green, none of the drawings' blue: each picture is the crossed frame.
  EXPECT_EQ(pixel_areas::AreaOf(page, qRgb(0, 200, 0), 40).Count, 0);
  EXPECT_EQ(Pixels(page, qRgb(0, 0, 255), 220, 900), 0);
  for (std::size_t i = 0; i < pictures.size(); ++i)
    EXPECT_GT(InkIn(page, QRect(220 * int(1 + i % 3), 40 + 160 * int(i / 3), 200, 100)), 300) << i;
}

}  // namespace
