// A report holding hostile metafiles — those kept under hostile/ that once froze or ended the
// programs that played metafiles, and damaged ones written here: records of no length, cut
// files, bitmaps claiming billions of pixels, coordinates across the whole range, thousands of
// saved states — loads, prepares and prints in bounded memory, with nothing but the program
// itself: each picture either draws or shows the crossed frame, those that cannot be played
// are named in the report's errors after loading, preparing and printing, and the report's
// other objects print beside them.
#include "CostlyMetafiles.h"
#include "GuiTestUtil.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"
#include "MetafileSamples.h"
#include "ReportTestUtil.h"
#include "MemoryRise.h"
#include "MetafileWriter.h"
#include "PixelAreas.h"
#include "ReportTitlePage.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Graphics_p.h"
#include "gui/metafile/MetafilePlayDc_p.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxShapes.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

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
    auto* title = AddTitlePage(Report, 200);
    auto* page = static_cast<TfrxReportPage*>(title->Parent());
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    auto* memo = new TfrxMemoView(title);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 400, 20);
    memo->SetText("The other objects print");
    Add(title, "Sample", metafile_samples::Wmf(), 0, 40);
    for (std::size_t i = 0; i < Pictures.size(); ++i)
      Add(title, "Hostile" + std::to_string(i + 1), HostileBytes(Pictures[i]), 220 * double(i + 1), 40);
  }
  // The sample and the pictures of the bytes given (name and bytes), in rows of two beside it.
  struct TBytesGiven {};
  HostileMetafileReport(TBytesGiven, const std::vector<std::pair<String, String>>& Pictures)
      : HostileMetafileReport(std::vector<String>{}) {
    auto* title = Report.FindObject("ReportTitle1");
    title->SetHeight(40 + 160 * double((Pictures.size() + 1) / 2));
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
      const QRect box = Box(i);
      Add(title, Pictures[i].first, Pictures[i].second, box.left(), box.top());
    }
  }
  // Where picture I of the bytes given stands, in the page's pixels (the page has no margins).
  static QRect Box(std::size_t I) { return QRect(220 * int(1 + I % 2), 40 + 160 * int(I / 2), 200, 100); }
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

// The EMF's text by characters draws its letters; the same text by glyph numbers draws those
// glyphs of the face that stands for its font.
TEST(ReportHostileMetafiles, AReportHoldingEmfsWhoseTextEndsAProcessPrintsThemAll) {
  TempFolder dir;
  HostileMetafileReport run({"text.emf", "text-by-glyph-index-ends-a-process-using-fontconfig.emf"});
  EXPECT_EQ(run.Report.Errors()->Text(), "");
  ASSERT_TRUE(run.Report.Prepare());
  const QImage page = PrintedPage(run.Report, dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(run.Report.Errors()->Text(), "");
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  EXPECT_GT(Pixels(page, qRgb(0, 0, 0), 220, 420), 50);
  EXPECT_GT(Pixels(page, qRgb(0, 0, 0), 440, 640), 50);
}

// Pixels darker than the page's white in a box: the crossed frame's, or a drawing's.
int MetafileInkIn(const QImage& Page, const QRect& Box) {
  return pixel_areas::AreaWhere(Page, [](QRgb c) { return qGray(c) < 230; }, Box).Count;
}

String RawBytes(std::initializer_list<int> Values) {
  String s;
  for (int v : Values) s += char(v);
  return s;
}

TEST(ReportHostileMetafiles, ErrorsNameEachPictureThatCannotBePlayedAfterLoadPrepareAndPrint) {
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
  const String expected = "Empty: 图元文件无法播放：这不是图元文件\r\n"
                          "Nothing: 图元文件无法播放：文件头已损坏\r\n";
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
  for (std::size_t i = 0; i < 2; ++i) EXPECT_GT(MetafileInkIn(page, HostileMetafileReport::Box(i)), 300) << i;
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);
  // Pages kept in a file and printed by another report: their pictures are named all the same.
  dynamic_cast<TfrxPreviewPages*>(report.PreviewPages())->SaveToFile(dir / "hostile.fp3");
  TfrxReport other(nullptr);
  other.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(dynamic_cast<TfrxPreviewPages*>(other.PreviewPages())->LoadFromFile(dir / "hostile.fp3"));
  EXPECT_FALSE(PrintedPage(other, dir).isNull());
  EXPECT_EQ(other.Errors()->Text(), expected);
}

// A picture holding a record that draws what cannot be drawn here (a flood fill, which fills
// by the colours already on the device) is named in the errors after loading, preparing and
// printing, as one that cannot be played is, and the rest of it is drawn, not crossed.
TEST(ReportHostileMetafiles, APictureWithARecordThatCannotBeDrawnHereIsNamedAndTheRestDrawn) {
  metafile_writer::TEmfWriter w;
  w.Select(w.Pen(5, 0, 0));
  w.Select(w.Brush(0, metafile_writer::Rgb(255, 0, 0)));
  w.Rectangle(0, 0, 201, 101);
  w.Record(53, {50, 50, 0, 1});  // EXTFLOODFILL, the seventh record (the header the first)
  TempFolder dir;
  HostileMetafileReport run(HostileMetafileReport::TBytesGiven{}, {{"Flood", w.Bytes(200, 100)}});
  const String expected = "Flood: 图元文件中有未能绘制的内容：第 7 条记录，按设备上已有的颜色填充的区域（泛填充）\r\n";
  EXPECT_EQ(run.Report.Errors()->Text(), expected);
  ASSERT_TRUE(run.Report.Prepare());
  EXPECT_EQ(run.Report.Errors()->Text(), expected);
  run.Report.Errors()->Clear();
  const QImage page = PrintedPage(run.Report, dir);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(run.Report.Errors()->Text(), expected);
  EXPECT_GT(pixel_areas::AreaOf(page, qRgb(255, 0, 0), 40, HostileMetafileReport::Box(0)).Count, 150 * 80);
}

// A sound picture whose work is its pixels (100 hatched rectangles over the whole of it, 7 KB)
// draws whole at the preview's size and at 1200 dpi, and nothing is named; a picture whose
// clip path would make a region of more rectangles than a clip may hold at its own size (a
// polyline of 2,821 points over 800 x 800 pixels, 22 KB) is drawn as far as it goes and named
// in the report's errors, once, at either size (drawn an eighth of its size, or at 1200 dpi).
TEST(ReportHostileMetafiles, APictureDrawnPastItsCostBoundIsNamedInTheErrorsASoundOneAtNoSize) {
  String hatched, clipped;
  for (const auto& [name, bytes] : costly_metafiles::SoundPictures())
    if (String(name).find("hatched") != String::npos) hatched = bytes;
  for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures())
    if (String(c.Name).find("clip path of a polyline") != String::npos) clipped = c.Bytes;
  ASSERT_FALSE(hatched.empty());
  ASSERT_FALSE(clipped.empty());
  HostileMetafileReport made(HostileMetafileReport::TBytesGiven{},
                             std::vector<std::pair<String, String>>{{"Sound", hatched}, {"Costly", clipped}});
  ASSERT_TRUE(made.Report.Prepare());
  EXPECT_EQ(made.Report.Errors()->Text(), "");
  auto& pages = *dynamic_cast<TfrxPreviewPages*>(made.Report.PreviewPages());
  auto draw = [&](double Scale) {
    TBitmap bmp;
    bmp.SetWidth(int(660 * Scale));
    bmp.SetHeight(int(160 * Scale));
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect({0, 0, bmp.Width(), bmp.Height()});
    pages.DrawPage(0, bmp.Canvas(), Scale, Scale, 0, 0);
    // The green square the sound picture ends with, at its bottom right (320 x 240 pixels
    // drawn 133 x 100, its aspect kept).
    const QRect box = HostileMetafileReport::Box(0);
    return bmp.Canvas()->Pixels(int((box.left() + 129) * Scale), int((box.top() + 96) * Scale));
  };
  // Cut at its SELECTCLIPPATH, the fifth record (its header the first).
  const String named = "Costly: 图元文件只绘制了一部分：从第 5 条记录起，绘制它所需的工作超出了按文件大小允许的上限\r\n";
  EXPECT_EQ(draw(1), TColor(0x00C800));
  EXPECT_EQ(made.Report.Errors()->Text(), named);
  EXPECT_EQ(draw(1200.0 / 96), TColor(0x00C800));
  EXPECT_EQ(made.Report.Errors()->Text(), named);
}

// A picture past its bound in a print to PDF: the PDF plays its pictures at the job's end, after
// the report's pages were drawn, and the picture is named all the same, once, in the errors and
// in the one box the message-box mode shows (none when nothing new is named); the PDF is whole
// (pdfinfo reads its page, pdftotext the report's other text). The picture: the costly clip
// path of a polyline of 2,821 points, cut at its SELECTCLIPPATH, the fifth record, at its own
// size and so in the PDF, which is the first to play it.
TEST(ReportHostileMetafiles, APictureDrawnPastItsCostBoundInAPdfIsNamedToTheUser) {
  String clipped;
  for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures())
    if (String(c.Name).find("clip path of a polyline") != String::npos) clipped = c.Bytes;
  ASSERT_FALSE(clipped.empty());
  const String named = "Costly: 图元文件只绘制了一部分：从第 5 条记录起，绘制它所需的工作超出了按文件大小允许的上限";
  // Read anew: a reading of the same bytes another case played knows its cut already, and the
  // report would name it as it loads.
  ForgetReadMetafiles();
  TempFolder dir;
  HostileMetafileReport made(HostileMetafileReport::TBytesGiven{}, std::vector<std::pair<String, String>>{{"Costly", clipped}});
  ASSERT_TRUE(made.Report.Prepare());
  EXPECT_EQ(made.Report.Errors()->Text(), "");
  made.Report.EngineOptions()->SetNewSilentMode(simMessageBoxes);
  const String file = dir / "costly.pdf";
  for (int print = 1; print <= 2; ++print) {
    SCOPED_TRACE(print);
    guitest::TBoxRecorder boxes;
    ASSERT_TRUE(PrintToPdf(made.Report, file));
    EXPECT_EQ(made.Report.Errors()->Text(), named + "\r\n");
    // The first print names it; the second has nothing new to say.
    ASSERT_EQ(boxes.Calls.size(), print == 1 ? 1u : 0u);
    if (print == 1) { EXPECT_NE(boxes.Calls[0].Text.find(named), String::npos) << boxes.Calls[0].Text; }
    const std::string info = printtest::Shell("pdfinfo '" + file + "' 2>&1");
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
    EXPECT_NE(printtest::PdfText(std::string(file)).find("The other objects print"), std::string::npos);
  }
}

// The pictures the player's tests draw on every output (a dotted pen one unit wide, a clip path
// of slanted bars, hatched ellipses, a clip path of too many rectangles, hatches past a large
// picture's bound, a bitmap claiming 16 million pixels), printed in a report to PDF, which is
// the first to play them: each is drawn whole, or cut at the record a charge at its own size
// cuts it at (a pass of its own here, apart from the one that decided for the print), and each
// cut one is named with that record, once. The green square each ends with is on the printed
// page exactly when it is whole.
TEST(ReportHostileMetafiles, APrintedReportCutsEachPictureWhereItsOwnSizeCutsIt) {
  ForgetReadMetafiles();
  const std::vector<costly_metafiles::TCutPicture> pictures = costly_metafiles::CutPictures();
  std::vector<std::pair<String, String>> given;
  for (std::size_t i = 0; i < pictures.size(); ++i) given.emplace_back("Cut" + std::to_string(i + 1), pictures[i].Bytes);
  HostileMetafileReport made(HostileMetafileReport::TBytesGiven{}, given);
  ASSERT_TRUE(made.Report.Prepare());
  EXPECT_EQ(made.Report.Errors()->Text(), "");
  TempFolder dir;
  const QImage page = PrintedPage(made.Report, dir);
  ASSERT_FALSE(page.isNull());
  String named;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const costly_metafiles::TCutPicture& p = pictures[i];
    SCOPED_TRACE(p.Name);
    auto records = TMetafileRecords::Read(TBytes(p.Bytes.begin(), p.Bytes.end()));
    const std::int64_t at = records->CutWithin(PlayBound(p.Bytes.size())).At;
    EXPECT_GE(at, p.CutFrom);
    EXPECT_LE(at, p.CutTo);
    if (at)
      named += given[i].first + ": 图元文件只绘制了一部分：从第 " + std::to_string(at) + " 条记录起，绘制它所需的工作超出了按文件大小允许的上限\r\n";
    // The square's middle, the picture kept in its proportions in its box.
    const QRect box = HostileMetafileReport::Box(i);
    const double scale = std::min(double(box.width()) / p.Width, double(box.height()) / p.Height), middle = p.Width / 16.0 * scale;
    const QRgb c = page.pixel(box.left() + int(middle), box.top() + int(middle));
    EXPECT_EQ(std::abs(qRed(c)) < 60 && std::abs(qGreen(c) - 200) < 60 && qBlue(c) < 60, at == 0) << std::hex << c;
  }
  EXPECT_EQ(made.Report.Errors()->Text(), named);
}

// ---------------------------------------------------------------- hostile pictures

void Set32(String& Bytes, std::size_t At, std::int64_t Value) {
  for (int i = 0; i < 4; ++i) Bytes[At + std::size_t(i)] = char((Value >> (8 * i)) & 0xFF);
}

// The sample EMF's 4 × 4 bitmap record claiming Width × Height pixels over the bytes it holds.
String BitmapClaimingEmf(int Width, int Height) {
  String emf = metafile_samples::EmfWithBitmap(4, 4, 24);
  const std::size_t record = 108;
  Set32(emf, record + 40, Width);   // the source's width and height
  Set32(emf, record + 44, Height);
  Set32(emf, record + 84, Width);   // the bitmap header's
  Set32(emf, record + 88, Height);
  return emf;
}

// A green rectangle over the picture after Records, in an EMF of 200 × 100.
String GreenAfter(const String& Records, int Count) {
  using namespace metafile_samples;
  String r = Records;
  EmfRecord(r, 39, {2, 0, Rgb(0, 160, 0), 0});  // brush 2 of the header's 4 handles
  EmfRecord(r, 37, {2});
  EmfRecord(r, 43, {20, 20, 179, 79});
  EmfRecord(r, 14, {0, 16, 20});
  return EmfOf(r, Count + 3, 200, 100);
}

// A dashed cosmetic pen drawing lines from one end of the coordinates' range to the other.
String LinesAcrossTheRangeEmf() {
  using namespace metafile_samples;
  String r;
  EmfRecord(r, 38, {1, 1, 0, 0, 0});  // pen 1: dashed, cosmetic, black
  EmfRecord(r, 37, {1});
  const std::int64_t lo = -2147483648LL, hi = 2147483647LL;
  EmfRecord(r, 4, {0, 0, 199, 99, 4, lo, lo, hi, hi, lo, 50, hi, 50});  // POLYLINE
  return GreenAfter(r, 3);
}

// Count SAVEDC records, each keeping the state before it.
String SavedStatesEmf(int Count) {
  String r;
  for (int i = 0; i < Count; ++i) metafile_samples::EmfRecord(r, 33, {});
  return GreenAfter(r, Count);
}

// The sample with a record that claims no length: a reader that steps by the claim never
// moves on.
String RecordOfNoLengthEmf() {
  String r;
  metafile_samples::Put32(r, 43);  // a rectangle
  metafile_samples::Put32(r, 0);
  return GreenAfter(r, 1);
}

String RecordOfNoLengthWmf() {
  String wmf = metafile_samples::Wmf();
  const std::size_t rect = wmf.find(String("\x1B\x04", 2));
  Set32(wmf, rect - 4, 0);
  return wmf;
}

// The sample EMF cut inside its ellipse: its header claims the bytes it lost.
String CutEmf() {
  const String emf = metafile_samples::Emf();
  return emf.substr(0, emf.size() - 20 - 10);
}

// Every hostile picture in one report: each is drawn (its own colour in its box), crossed
// (named in the errors, the box crossed, nothing of its drawing) or empty (bytes that are no
// picture the report knows), as it says after loading, preparing and printing; the memory the
// whole takes stays far below what any of them claims.
TEST(ReportHostileMetafiles, EveryHostilePictureDrawsOrIsCrossedAndNamedInBoundedMemory) {
  enum TVerdict { Drawn, Crossed, Empty };
  struct Case {
    String Name, Bytes;
    TVerdict Verdict;
    QRgb Colour;  // a drawn one's
  };
  const QRgb green = qRgb(0, 160, 0), black = qRgb(0, 0, 0), yellow = qRgb(255, 255, 0);
  const std::vector<Case> cases = {
      {"Text", HostileBytes("text.emf"), Drawn, black},
      {"GlyphIndices", HostileBytes("text-by-glyph-index-ends-a-process-using-fontconfig.emf"), Drawn, black},
      {"LoopedABitmapReader", HostileBytes("bitmap-header-some-readers-loop-on.wmf"), Drawn, yellow},
      {"RecordPastTheEnd", HostileBytes("refused-metafile-claiming-a-record-longer-than-the-file.wmf"), Empty, 0},
      {"GiantBitmap", BitmapClaimingEmf(60000, 60000), Crossed, 0},
      {"NoLengthEmf", RecordOfNoLengthEmf(), Crossed, 0},
      {"NoLengthWmf", RecordOfNoLengthWmf(), Crossed, 0},
      {"Cut", CutEmf(), Crossed, 0},
      {"AcrossTheRange", LinesAcrossTheRangeEmf(), Drawn, green},
      {"SavedStates", SavedStatesEmf(20000), Drawn, green},
  };
  std::vector<std::pair<String, String>> pictures;
  std::set<String> crossed;
  for (const Case& c : cases) {
    pictures.emplace_back(c.Name, c.Bytes);
    if (c.Verdict == Crossed) crossed.insert(c.Name);
  }
  TempFolder dir;
  QImage page;
  String loaded, prepared, printed;
  const long long rise = memory_rise::RiseDuring([&] {
    HostileMetafileReport run(HostileMetafileReport::TBytesGiven{}, pictures);
    loaded = run.Report.Errors()->Text();
    ASSERT_TRUE(run.Report.Prepare());
    prepared = run.Report.Errors()->Text();
    run.Report.Errors()->Clear();
    page = PrintedPage(run.Report, dir);
    printed = run.Report.Errors()->Text();
  });
  ASSERT_FALSE(page.isNull());
  if (rise >= 0) {
    EXPECT_LT(rise, 512LL << 20);
  }
  // The errors name the crossed pictures, each saying why.
  for (const String& errors : {loaded, prepared, printed}) {
    SCOPED_TRACE(errors);
    std::set<String> named;
    for (std::size_t at = 0, end; (end = errors.find("\r\n", at)) != String::npos; at = end + 2) {
      const String line = errors.substr(at, end - at);
      const std::size_t colon = line.find(": ");
      ASSERT_NE(colon, String::npos);
      named.insert(line.substr(0, colon));
      const String why = line.substr(colon + 2);
      EXPECT_TRUE(why.rfind("图元文件无法播放：", 0) == 0 ||
                  why.rfind("Enhanced metafile cannot be played: ", 0) == 0)
          << why;
    }
    EXPECT_EQ(named, crossed);
  }
  EXPECT_GT(Pixels(page, qRgb(255, 0, 0), 0, 200), 9000);  // the sample
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Name);
    const QRect box = HostileMetafileReport::Box(i);
    if (c.Verdict == Drawn) {
      EXPECT_GT(pixel_areas::AreaOf(page, c.Colour, 40, box).Count, 50);
    } else if (c.Verdict == Empty) {
      EXPECT_EQ(MetafileInkIn(page, box), 0);
    } else {
      EXPECT_GT(MetafileInkIn(page, box), 100);  // the frame and its diagonals
      EXPECT_EQ(pixel_areas::AreaOf(page, green, 40, box).Count, 0);
      EXPECT_EQ(pixel_areas::AreaOf(page, qRgb(255, 0, 0), 40, box).Count, 0);
    }
  }
}

}  // namespace
