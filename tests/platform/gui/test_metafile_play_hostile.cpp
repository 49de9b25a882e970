// Hostile metafiles read in the process: every file the tests keep as hostile, every seed of the
// metafile fuzzer and files written here to ask for too much (a bitmap of a billion pixels in a
// few bytes, a shape light-years wide drawn in dashes, tens of thousands of saved states and
// clip rectangles, a header claiming more than the file) either read with a reason or play,
// and none takes more memory than a bound while it does (measured in a process of its own).
// Pictures whose records are each small but ask much together (a clip region of thousands of
// rectangles moved thousands of times, a polyline of a hundred thousand points under a pen as
// wide as the coordinates go, clip paths of thousands of crossing edges, dashed pens) cost at
// most their bound: the player's own count of the work it did, and the memory the process took
// while it drew them at their size on a screen, a page of 300 dpi and into a PDF of 600 dpi;
// and sound pictures that ask much of the output's pixels only are drawn whole at every size.
#include "CostlyMetafiles.h"
#include "MemoryRise.h"
#include "MetafileWriter.h"
#include "PeakMemory.h"
#include "TempFolder.h"

#include "core/Sanitizer.h"
#include "gui/metafile/MetafilePlayDc_p.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace mw = metafile_writer;

String HostileFileBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files written to ask for more than their bytes are worth.
std::vector<std::pair<String, String>> AskingTooMuch() {
  std::vector<std::pair<String, String>> files;
  {
    // A bitmap header of 30000 × 30000 pixels with four bytes of pixels.
    mw::TEmfWriter w;
    String info;
    for (std::int64_t v : {40, 30000, 30000}) mw::Put32(info, v);
    mw::Put16(info, 1);
    mw::Put16(info, 24);
    for (std::int64_t v : {0, 0, 0, 0, 0, 0}) mw::Put32(info, v);
    w.Bitmap(0, 0, 100, 100, 30000, 30000, info, String(4, '\x7F'));
    files.emplace_back("a bitmap of 900 million pixels in 4 bytes (EMF)", w.Bytes(100, 100));
    mw::TWmfWriter v;
    v.Bitmap(0, 0, 100, 100, 30000, 30000, info, String(4, '\x7F'));
    files.emplace_back("a bitmap of 900 million pixels in 4 bytes (WMF)", v.Bytes(100, 100));
  }
  {
    // Run-length pixels (RLE8) for 16000 × 16000 pixels: an end of bitmap at once.
    mw::TEmfWriter w;
    w.Bitmap(0, 0, 100, 100, 16000, 16000, mw::RunLengthInfo(16000, 16000), String("\0\1", 2));
    files.emplace_back("run-length pixels for 256 million pixels", w.Bytes(100, 100));
  }
  {
    // A geometric pen of dashes round an ellipse as wide as the coordinates go, and lines
    // from one end of them to the other.
    mw::TEmfWriter w;
    w.Select(w.Pen(2, 3, 0, true));
    w.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    w.Select(w.Pen(2, 1, 0));
    w.MoveTo(-2147483647, -2147483647);
    w.LineTo(2147483647, 2147483647);
    w.Rectangle(-2147483647, 5, 2147483647, 2147483647);
    files.emplace_back("dashes round an ellipse of four billion pixels", w.Bytes(100, 100));
    mw::TWmfWriter v;
    v.Select(v.Pen(2, 1, 0));
    v.Ellipse(-32768, -32768, 32767, 32767);
    v.Record(0x020C, {1, 1});  // a window one unit wide: every unit is the whole picture
    v.MoveTo(-32768, -32768);
    v.LineTo(32767, 32767);
    v.Ellipse(-32768, -32768, 32767, 32767);
    files.emplace_back("dashes round an ellipse 65536 times the picture (WMF)", v.Bytes(100, 100));
  }
  {
    // Saved states and clip rectangles by the tens of thousands.
    mw::TEmfWriter w;
    for (int i = 0; i < 50000; ++i) w.SaveDc();
    for (int i = 0; i < 20000; ++i) w.Record(29, {(i * 7) % 100, (i * 13) % 100, (i * 7) % 100 + 1, (i * 13) % 100 + 1});
    w.Rectangle(0, 0, 100, 100);
    files.emplace_back("50000 saved states and 20000 clip holes", w.Bytes(100, 100));
  }
  {
    // A clip region of the record's whole range of device units, set and joined with another:
    // its rectangles made pixels are held where drawing keeps its coordinates.
    mw::TEmfWriter w;
    const std::int64_t lo = -2147483647 - 1, hi = 2147483647;
    for (const std::int64_t mode : {5, 2}) {  // RGN_COPY, then RGN_OR
      // EXTSELECTCLIPRGN: the data's size, the mode, RGNDATAHEADER (its size, RDH_RECTANGLES,
      // two rectangles, their bytes, the bounds), the rectangles.
      w.Record(75, {32 + 32, mode, 32, 1, 2, 32, lo, lo, hi, hi, lo, lo, hi, hi, hi - 1, hi - 1, hi, hi});
    }
    w.Rectangle(0, 0, 100, 100);
    files.emplace_back("a clip region across the whole range of device units", w.Bytes(100, 100));
  }
  {
    // A font as high as a house and a long text in it.
    mw::TEmfWriter w;
    w.Select(w.Font(-2000000000, 0, 400, u"Arial"));
    w.Text(0, 0, std::u16string(5000, u'W'));
    files.emplace_back("a text of 5000 characters two billion pixels high", w.Bytes(100, 100));
  }
  return files;
}

std::vector<std::pair<String, String>> HostileInputs() {
  std::vector<std::pair<String, String>> inputs;
  for (const char* folder : {"/tests/platform/gui/hostile", "/fuzz/seeds/fuzz_metafile"})
    for (const auto& entry : std::filesystem::directory_iterator(String(KELM_SOURCE_DIR) + folder)) {
      const String bytes = HostileFileBytes(entry.path());
      inputs.emplace_back(entry.path().filename().string(), bytes);
      // A fuzzer's seed starts with the byte that chooses what its target does with the rest.
      if (!bytes.empty()) inputs.emplace_back(entry.path().filename().string() + " (after its first byte)", bytes.substr(1));
    }
  for (auto& f : AskingTooMuch()) inputs.push_back(std::move(f));
  return inputs;
}

// In the process of its own: reads and plays every input, and ends with 1 (naming it) as soon
// as one has made the process's peak grow past the bound.
[[noreturn]] void PlayEveryHostileInput() {
#ifdef KELM_ADDRESS_SANITIZER
  const long boundKb = 1024L * 1024;  // the sanitizer's quarantine keeps what is freed
#else
  const long boundKb = 256L * 1024;
#endif
  const long before = PeakResidentKb();
  for (const auto& [name, bytes] : HostileInputs()) {
    auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    if (records->Error().empty()) {
      QImage img(200, 150, QImage::Format_RGB32);
      img.fill(Qt::white);
      {
        QPainter p(&img);
        records->Render(p, QRectF(0, 0, 200, 150));
        records->Render(p, QRectF(3, 5, 7, 300));
      }
      records->Texts(QRectF(0, 0, 200, 150));
    }
    if (PeakResidentKb() - before > boundKb) {
      std::fprintf(stderr, "%s took %ld kB\n", name.c_str(), PeakResidentKb() - before);
      std::_Exit(1);
    }
  }
  std::_Exit(0);
}

TEST(MetafilePlayHostile, EveryHostileFileReadsWithItsReasonOrPlaysWithinAMemoryBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PlayEveryHostileInput(), ::testing::ExitedWithCode(0), "");
}

// The most rectangles a union of rectangles makes, counted from the rows where they start and
// end, at the ends of an int's range: a rectangle may end on the last row there is.
TEST(MetafilePlayHostile, RectangleCountsHoldAtTheEndsOfTheCoordinates) {
  const struct {
    const char* Name;
    std::vector<QRect> Rects;
    double Most;
  } cases[] = {
      {"one rectangle ending on the last row", {QRect(QPoint(0, INT_MAX - 9), QPoint(5, INT_MAX))}, 1},
      {"two side by side ending on the last row, the second starting lower",
       {QRect(QPoint(0, INT_MAX - 9), QPoint(5, INT_MAX)), QRect(QPoint(10, INT_MAX - 4), QPoint(15, INT_MAX))}, 3},
      {"one over every row", {QRect(QPoint(0, INT_MIN), QPoint(5, INT_MAX))}, 1},
      {"one over every row and one on the last", {QRect(QPoint(0, INT_MIN), QPoint(5, INT_MAX)), QRect(QPoint(9, INT_MAX), QPoint(9, INT_MAX))}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(UnionRects(c.Rects), c.Most) << c.Name;
}

// Files kept for what they once did to the player reach the part they are for: their records
// pass the record checks and play.
TEST(MetafilePlayHostile, KeptFilesReachWhatTheyAreFor) {
  for (const char* name : {"rle-bitmap-whose-pixels-lie-nowhere.emf"}) {
    SCOPED_TRACE(name);
    const String bytes = HostileFileBytes(String(KELM_SOURCE_DIR) + "/tests/platform/gui/hostile/" + name);
    auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(records->Error(), "");
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    records->Render(p, QRectF(0, 0, 100, 100));
    p.end();
    EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);  // run lengths without pixels draw nothing
  }
}

TEST(MetafilePlayHostile, DamagedFilesSayWhy) {
  const String wmf = [] {
    mw::TWmfWriter w;
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 100, 100);
    return w.Bytes(200, 100);
  }();
  const String emf = [] {
    mw::TEmfWriter w;
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 100, 100);
    return w.Bytes(200, 100);
  }();
  // The rectangle record of the WMF made longer than the file.
  String longRecord = wmf;
  const std::size_t rect = longRecord.find(String("\x1B\x04", 2));
  ASSERT_NE(rect, String::npos);
  longRecord[rect - 4] = char(0xFF);
  longRecord[rect - 3] = char(0x7F);
  // An EMF's polygon whose count of points reaches past the record.
  mw::TEmfWriter poly;
  poly.Polygon({{0, 0}, {10, 0}, {10, 10}});
  String badCount = poly.Bytes(100, 100);
  const std::size_t count = 108 + 8 + 16;  // after the header, the record's type, size and bounds
  badCount[count] = char(0x40);
  // A WMF's text whose length runs past its record.
  mw::TWmfWriter text;
  text.Text8(10, 10, "AB");
  String longText = text.Bytes(200, 100);
  const std::size_t textAt = longText.find(String("\x32\x0A", 2));
  ASSERT_NE(textAt, String::npos);
  longText[textAt + 6] = char(0x40);  // the length, after y and x
  // Each with the size its header gives (the picture's frame is drawn crossed at it).
  const QSize header(200, 100);
  const struct {
    const char* Name;
    String Bytes;
    const char* Why;
    QSize Natural;
  } cases[] = {
      {"a WMF record longer than the file", longRecord, "第 5 条记录超出了文件的末尾", header},
      {"a WMF text longer than its record", longText, "第 3 条记录已损坏", header},
      {"an EMF cut inside a record", emf.substr(0, 108 + 24 + 12 + 10), "第 4 条记录超出了文件的末尾", header},
      {"an EMF cut inside a record's head", emf.substr(0, 108 + 24 + 12 + 6), "第 4 条记录不完整", header},
      {"an EMF cut at a record's end", emf.substr(0, 108 + 24), "在结束记录之前就结束了", header},
      {"an EMF's point count past its record", badCount, "第 2 条记录已损坏",
       QSize(100, 100)},
      {"an EMF without its header", emf.substr(108), "这不是图元文件", QSize()},
      {"an EMF whose header claims less than its fields", String("\x01\0\0\0\x1C\0\0\0", 8) + emf.substr(8),
       "文件头已损坏", QSize()},
      {"nothing", "", "这不是图元文件", QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = TMetafileRecords::Read(TBytes(c.Bytes.begin(), c.Bytes.end()));
    EXPECT_EQ(r->Error(), String("图元文件无法播放：") + c.Why);
    EXPECT_EQ(r->NaturalSize(), c.Natural);
    EXPECT_EQ(r->SharedKey(), nullptr);
    // Nothing is drawn.
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r->Render(p, QRectF(0, 0, 50, 50));
    p.end();
    EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
  }
}

// ---------------------------------------------------------------- the cost of a picture

// A picture's bound in memory: 2 MB for each kilobyte of its file, and what a picture of 16 KB
// may take (every picture may draw over a whole page); never more than 300 MB.
long long PictureMemoryBound(std::size_t Bytes) {
  return std::min(2 * std::max<long long>(Bytes, 16 * 1024) * 1024 + (32LL << 20), 300LL << 20);
}

// A picture played at its size Scale times over onto Painter, and what the play cost.
TMetafileRecords::TPlayCost PlayedAt(const TMetafileRecords& Records, QPainter& Painter, double Scale) {
  const QSize natural = Records.NaturalSize();
  return Records.RenderCosted(Painter, QRectF(0, 0, natural.width() * Scale, natural.height() * Scale));
}

// Each costly picture drawn at its size on a screen, on an A4 page of 300 dpi and into an A4
// PDF of 600 dpi, from one reading: every output plays the same records, those the charge at
// the picture's own size found within the bound of its bytes; a picture that asks more (a clip
// path whose region would hold more rectangles than a clip may, letters as high as the picture
// filled as outlines) is cut at the same record on every output, and its records say so,
// which names it; no output's own bounds stop it; and the memory the process took while it
// drew stays within the bound. (Their time, against the bound, is the benchmark's.)
TEST(MetafilePlayHostile, EachCostlyPictureIsCutAtTheSameRecordOnAScreenAPageAndInAPdf) {
  QImage page(2480, 3508, QImage::Format_RGB32);
  page.fill(Qt::white);
  TempFolder dir;
  for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures()) {
    SCOPED_TRACE(c.Name);
    auto records = TMetafileRecords::Read(TBytes(c.Bytes.begin(), c.Bytes.end()));
    ASSERT_EQ(records->Error(), "");
    std::vector<std::size_t> played;
    for (const costly_metafiles::TOutput output : {costly_metafiles::kScreen, costly_metafiles::kPage300, costly_metafiles::kPdf600}) {
      if (output == costly_metafiles::kPage300 && c.Pixels) continue;
      SCOPED_TRACE(int(output));
      QImage screen(c.Side, c.Side, QImage::Format_RGB32);
      screen.fill(Qt::white);
      const String file = dir / "costly.pdf";
      TMetafileRecords::TPlayCost cost;
      const long long rise = memory_rise::RiseDuring([&] {
        if (output == costly_metafiles::kPdf600) {
          QPdfWriter pdf(QString::fromStdString(file));
          pdf.setResolution(600);
          pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
          QPainter p(&pdf);
          cost = PlayedAt(*records, p, 600.0 / 96);
        } else {
          QPainter p(output == costly_metafiles::kScreen ? &screen : &page);
          cost = PlayedAt(*records, p, output == costly_metafiles::kScreen ? 1 : 300.0 / 96);
        }
      });
      EXPECT_LE(cost.Work, cost.Bound);
      EXPECT_EQ(cost.OverBound, c.Cut);
      EXPECT_EQ(cost.CutAt > 0, c.Cut);
      EXPECT_FALSE(cost.DeviceBound);
      EXPECT_FALSE(cost.Abandoned);
      played.push_back(cost.Played);
      if (rise >= 0) {
        EXPECT_LE(rise, PictureMemoryBound(c.Bytes.size()));
      }
      if (output == costly_metafiles::kPdf600) {
        EXPECT_LE(std::filesystem::file_size(file), std::uintmax_t(PictureMemoryBound(c.Bytes.size())));
      }
    }
    EXPECT_EQ(records->OverBound(), c.Cut);
    EXPECT_EQ(std::count(played.begin(), played.end(), played.front()), std::ptrdiff_t(played.size()));
    EXPECT_EQ(records->PlayedInPart().empty(), !c.Cut);
  }
}

// Sound pictures whose work is the output's pixels (hatches over the whole picture, bitmaps
// stretched over it, a clip path of an ellipse under dashes and a wide line) are counted in the
// picture's own pixels: drawn whole at their size, they are drawn whole at 4 and 12.5 times it
// (a page of 1,200 dpi) and into a PDF of 600 dpi. Each ends with a green square at its bottom
// right: drawn, the play got there.
TEST(MetafilePlayHostile, SoundPicturesAreWholeAtEverySizeAndInAPdf) {
  TempFolder dir;
  for (const auto& [name, bytes] : costly_metafiles::SoundPictures()) {
    SCOPED_TRACE(name);
    auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(records->Error(), "");
    ASSERT_EQ(records->NaturalSize(), QSize(320, 240));
    for (const double scale : {1.0, 4.0, 12.5}) {
      SCOPED_TRACE(scale);
      QImage img(int(320 * scale), int(240 * scale), QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      EXPECT_FALSE(PlayedAt(*records, p, scale).OverBound);
      p.end();
      EXPECT_EQ(img.pixel(int(310 * scale), int(230 * scale)) & 0xFFFFFF, 0x00C800u);
    }
    {
      QPdfWriter pdf(QString::fromStdString(dir / "sound.pdf"));
      pdf.setResolution(600);
      pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
      QPainter p(&pdf);
      EXPECT_FALSE(PlayedAt(*records, p, 600.0 / 96).OverBound);
    }
    EXPECT_FALSE(records->OverBound());
  }
}

}  // namespace
