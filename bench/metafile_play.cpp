// Playing a metafile in the process: an EMF of 1,000,000 rectangles (24 MB) read, checked and
// played onto a bitmap of 1000 × 1000 pixels, against bare QPainter drawing the same rectangles
// with the same pen and brush onto the same bitmap (goal 1.3 x). And the memory it takes: in a
// process of its own, the peak growth of its resident memory from before the file is made to
// after it has played, less the bitmap, against the file's size (goal 2 x: the file and as much
// again). Before timing, both sides' bitmaps are compared: the program fails when they differ.
// The charge pass that decides once where a picture is cut (its records at its own size,
// drawing nothing), against a play of the same picture onto its bitmap (goal 0.25 x: deciding
// costs a fraction of a drawing).
//
// And the cost bound: each costly picture of the tests (records small one by one, much
// together) drawn at its size on a screen, on an A4 page of 300 dpi (a bitmap) and into an A4
// PDF page of 600 dpi, written to its file: the median time of three runs against the
// picture's bound (50 ms for each kilobyte of the file, at least what one of 16 KB may take;
// goal 4 x) and the rise of the process's memory (goal 300 MB). A picture whose work is the
// output's pixels is not drawn on the page: its time there is that of as many more pixels.
//
// The charge against the time: a picture of each kind of drawing (solid, hatched and mixed
// fills, gradients, fills under a clip of 2,116 rectangles, lines of one pixel, dashed, wide
// and dotted wide, texts small and as outlines, bitmaps, polygons, a clip path of slanted
// bars) played at its own size onto a bitmap, at four times it onto a bitmap, into a PDF page of
// 600 dpi and onto a recording as a printed page keeps one: the median processor time of a play
// (of five samples, each of as many plays as take 30 ms), less the device's own with nothing
// drawn, against the work charged for it there (on the bitmap of its size the charge pass's,
// which decides where it is cut; elsewhere the play's own), printed as
// "<kind>, <device>, charge/cost", the larger over the smaller (goal 2 x: what a picture is
// charged is what it takes). And
// the pictures the tests draw on every output, with others of the kinds users found cut or held
// differently by device and zoom (a dotted pen a unit wide, clip paths of 4 and 7 slanted bars,
// 4,156 hatched ellipses, hatches mixed by XOR, gradients under a clip of 2,116 rectangles),
// at their own size, 2, 4 and 12.5 times it (a
// preview's window of at most 1000 pixels a side) and into a PDF of 600 dpi: their time
// against their bound for as many pixels as the output shows (goal 8 x, what a device may
// take; into the PDF, whatever its resolution, against their bound, goal 2 x, what paper may
// take), and the memory's rise (goal 300 MB).
//
// And how soon a play nobody will see stops: a play of a record that loops long (gradient
// triangles over a million pixels, 1,000 W's filled as outlines, a bitmap of 3 million pixels
// shrunk to one) for a job on a worker, caught inside that record, its job cancelled from the
// main thread: the median time of three from the cancel to the play's return, and the longest
// time between two of its steps in a whole play (what a cancel may wait for the next step),
// together against 100 ms (goal 1 x).
#include "BenchUtil.h"
#include "CostlyMetafiles.h"
#include "FreshProcess.h"
#include "MemoryRise.h"
#include "PeakMemory.h"

#include "MetafileWriter.h"

#include "gui/Background.h"
#include "gui/metafile/MetafilePlayDc_p.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtCore/QBuffer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QPicture>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRectangles = 1000000, kSide = 1000;

// --pictures=TEXT: only the pictures whose names hold TEXT are measured, their figures printed,
// and nothing else is run (a picture timed alone, before and after a change).
std::string& PictureFilter() {
  static std::string filter;
  return filter;
}
bool Chosen(const std::string& Name) { return Name.find(PictureFilter()) != std::string::npos; }

// The i-th rectangle: rows of 4-pixel cells over the picture, again and again.
QRect Cell(int I) {
  const int x = (I % 250) * 4, y = (I / 250) % 250 * 4;
  return QRect(QPoint(x, y), QPoint(x + 3, y + 3));
}

void Put32(TBytes& B, std::size_t& At, std::uint32_t V) {
  std::memcpy(B.data() + At, &V, 4);
  At += 4;
}

// The EMF, written straight into its bytes (so that making it takes no more than it holds):
// a green brush selected, the rectangles (each a RECTANGLE record of 24 bytes, its right and
// bottom outside it), the end record.
std::shared_ptr<const TBytes> RectanglesEmf() {
  constexpr std::size_t header = 108, brush = 24, select = 12, rect = 24, eof = 20;
  auto bytes = std::make_shared<TBytes>(header + brush + select + rect * kRectangles + eof);
  TBytes& b = *bytes;
  std::size_t at = 0;
  for (std::uint32_t v : {1u, std::uint32_t(header), 0u, 0u, std::uint32_t(kSide - 1), std::uint32_t(kSide - 1), 0u, 0u,
                          std::uint32_t(kSide * 2540 / 96), std::uint32_t(kSide * 2540 / 96), 0x464D4520u, 0x10000u,
                          std::uint32_t(b.size()), std::uint32_t(kRectangles + 4), 2u, 0u, 0u, 0u, 1920u, 1080u, 508u,
                          286u, 0u, 0u, 0u, 508000u, 285750u})
    Put32(b, at, v);
  for (std::uint32_t v : {39u, 24u, 1u, 0u, 0x008000u, 0u, 37u, 12u, 1u}) Put32(b, at, v);
  for (int i = 0; i < kRectangles; ++i) {
    const QRect r = Cell(i);
    for (std::uint32_t v : {43u, 24u, std::uint32_t(r.left()), std::uint32_t(r.top()), std::uint32_t(r.right() + 1),
                            std::uint32_t(r.bottom() + 1)})
      Put32(b, at, v);
  }
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(b, at, v);
  return bytes;
}

const std::shared_ptr<const TBytes>& File() {
  static const std::shared_ptr<const TBytes> file = RectanglesEmf();
  return file;
}

QImage& Bitmap() {
  static QImage img(kSide, kSide, QImage::Format_RGB32);
  return img;
}

bool Play() {
  Bitmap().fill(Qt::white);
  auto records = TMetafileRecords::Read(File());
  if (!records->Error().empty()) return false;
  QPainter p(&Bitmap());
  records->Render(p, QRectF(0, 0, kSide, kSide));
  return true;
}

// The peer: the same rectangles, given to the painter as rectangles, one call each.
bool DrawBare() {
  static const std::vector<QRect> rects = [] {
    std::vector<QRect> out;
    out.reserve(kRectangles);
    for (int i = 0; i < kRectangles; ++i) out.push_back(Cell(i));
    return out;
  }();
  Bitmap().fill(Qt::white);
  QPainter p(&Bitmap());
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(QColor(0, 128, 0));
  for (const QRect& r : rects) p.drawRect(r.adjusted(0, 0, -1, -1));
  return true;
}

void BM_PlayRectangles(benchmark::State& state) {
  // Processor time: the machine is shared, and both sides draw on this thread only.
  bench::MeasurePair(state, [] { return Play(); }, [] { return DrawBare(); }, {.CpuTime = true});
}
BENCHMARK(BM_PlayRectangles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Run as a process of its own: prints the peak growth less the bitmap, over the file's size.
int MeasureMemory() {
  const long before = PeakResidentKb();
  Bitmap().fill(Qt::white);
  if (!Play()) return 1;
  const double grown = double(PeakResidentKb() - before) * 1024;
  const double bitmap = double(Bitmap().sizeInBytes());
  std::printf("%.3f\n", (grown - bitmap) / double(File()->size()));
  return 0;
}

// ---------------------------------------------------------------- the cost bound

constexpr const char* kOutputNames[] = {"on a screen", "on a 300-dpi page", "into a 600-dpi PDF"};

struct TCostlyFigures {
  std::string Name;
  double TimeToBound[3] = {}, Megabytes[3] = {};
};

// One costly picture at its size on Output: the median time of three runs against its bound,
// and the memory's rise (MB) of the last.
std::pair<double, double> DrawCostly(const costly_metafiles::TCostly& C, costly_metafiles::TOutput Output, QImage& Page) {
  const std::string pdf = std::filesystem::temp_directory_path() / ("kelm-bench-costly-" + std::to_string(::getpid()) + ".pdf");
  std::vector<double> ms;
  long long rise = 0;
  for (int run = 0; run < 3; ++run) {
    // Read anew each run: a picture cut once is cut again.
    const auto records = TMetafileRecords::Read(TBytes(C.Bytes.begin(), C.Bytes.end()));
    QImage screen(C.Side, C.Side, QImage::Format_RGB32);
    screen.fill(Qt::white);
    const auto start = std::chrono::steady_clock::now();
    rise = memory_rise::RiseDuring([&] {
      const double scale = Output == costly_metafiles::kScreen ? 1 : Output == costly_metafiles::kPage300 ? 300.0 / 96 : 600.0 / 96;
      const QRectF target(0, 0, C.Side * scale, C.Side * scale);
      if (Output == costly_metafiles::kPdf600) {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        records->RenderCosted(p, target);
      } else {
        QPainter p(Output == costly_metafiles::kScreen ? &screen : &Page);
        records->RenderCosted(p, target);
      }
    });
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove(pdf);
  std::sort(ms.begin(), ms.end());
  return {ms[1] * 1e6 / PlayBound(C.Bytes.size()), double(std::max(0LL, rise)) / 1048576};
}

std::vector<TCostlyFigures> MeasureCostly() {
  QImage page(2480, 3508, QImage::Format_RGB32);
  page.fill(Qt::white);
  std::vector<TCostlyFigures> out;
  for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures()) {
    if (!Chosen(c.Name)) continue;
    TCostlyFigures f;
    f.Name = c.Name;
    for (const costly_metafiles::TOutput output : {costly_metafiles::kScreen, costly_metafiles::kPage300, costly_metafiles::kPdf600}) {
      // A picture whose work is the output's pixels takes on the page the time of as many
      // more pixels as the page has (not measured here).
      if (output == costly_metafiles::kPage300 && c.Pixels) continue;
      std::tie(f.TimeToBound[output], f.Megabytes[output]) = DrawCostly(c, output, page);
      std::printf("%s (%.0f KB) %s: %.2f of its bound in time, %.1f MB%s\n", c.Name, double(c.Bytes.size()) / 1024,
                  kOutputNames[output], f.TimeToBound[output], f.Megabytes[output], c.Cut ? "; cut, as it should" : "");
    }
    out.push_back(f);
  }
  return out;
}


// ---------------------------------------------------------------- the charge against the time

namespace mw = metafile_writer;

String KindEmf(const std::function<void(mw::TEmfWriter&)>& F, int W = 320, int H = 240) {
  mw::TEmfWriter w;
  F(w);
  return w.Bytes(W, H);
}

// An EMF clip region of G x G small rectangles over the picture (RGN_COPY).
void ClipGrid(mw::TEmfWriter& W, int G) {
  String data;
  const int n = G * G;
  for (std::int64_t v : {std::int64_t(32), std::int64_t(1), std::int64_t(n), std::int64_t(16) * n}) mw::Put32(data, v);
  for (int v : {0, 0, 320, 240}) mw::Put32(data, v);
  for (int i = 0; i < G; ++i)
    for (int j = 0; j < G; ++j)
      for (int v : {j * 320 / G, i * 240 / G, j * 320 / G + 160 / G + 1, i * 240 / G + 120 / G + 1}) mw::Put32(data, v);
  String b;
  mw::Put32(b, std::int64_t(data.size()));
  mw::Put32(b, 5);
  W.Record(75, b + data);
}

std::vector<std::pair<const char*, String>> DrawingKinds() {
  namespace cm = costly_metafiles;
  using W = mw::TEmfWriter;
  std::vector<std::pair<const char*, String>> k;
  auto add = [&](const char* Name, std::function<void(W&)> F) { k.emplace_back(Name, KindEmf(F)); };
  add("2,000 solid rectangles over the picture", [](W& w) {
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(0, mw::Rgb(0, 200, 0)));
    for (int i = 0; i < 2000; ++i) w.Rectangle(0, 0, 321, 241);
  });
  add("20,000 small solid rectangles", [](W& w) {
    w.Select(w.Brush(0, mw::Rgb(0, 200, 0)));
    for (int i = 0; i < 20000; ++i) w.Rectangle(i % 300, i % 200, i % 300 + 5, i % 200 + 5);
  });
  add("500 hatched rectangles", [](W& w) {
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(2, mw::Rgb(0, 200, 0), 3));
    for (int i = 0; i < 500; ++i) w.Rectangle(0, 0, 321, 241);
  });
  add("500 hatched rectangles mixed by XOR", [](W& w) {
    w.Record(20, {7});
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(2, mw::Rgb(0, 200, 0), 5));
    for (int i = 0; i < 500; ++i) w.Rectangle(0, 0, 321, 241);
  });
  add("1,000 solid ellipses", [](W& w) {
    w.Select(w.Brush(0, mw::Rgb(0, 0, 200)));
    for (int i = 0; i < 1000; ++i) w.Ellipse(i % 100, i % 80, 320 - i % 60, 240 - i % 50);
  });
  add("1,000 hatched ellipses", [](W& w) {
    w.Select(w.Brush(2, mw::Rgb(0, 0, 200), 4));
    for (int i = 0; i < 1000; ++i) w.Ellipse(i % 100, i % 80, 320 - i % 60, 240 - i % 50);
  });
  add("300 gradients", [](W& w) {
    for (int i = 0; i < 300; ++i) w.GradientRect(0, 0, 320, 240, mw::Rgb(255, 0, 0), mw::Rgb(0, 0, 255), i % 2);
  });
  add("100 gradients under a clip of 2,116 rectangles", [](W& w) {
    ClipGrid(w, 46);
    for (int i = 0; i < 100; ++i) w.GradientRect(0, 0, 320, 240, mw::Rgb(255, 0, 0), mw::Rgb(0, 0, 255), i % 2);
  });
  add("300 solid rectangles under a clip of 2,116 rectangles", [](W& w) {
    ClipGrid(w, 46);
    w.Select(w.Pen(5, 0, 0));
    w.Select(w.Brush(0, mw::Rgb(0, 200, 0)));
    for (int i = 0; i < 300; ++i) w.Rectangle(0, 0, 321, 241);
  });
  add("20,000 short lines of one pixel", [](W& w) {
    for (int i = 0; i < 20000; ++i) {
      w.MoveTo(i % 320, i % 240);
      w.LineTo(i % 320 + 3, i % 240 + 2);
    }
  });
  add("5,000 lines of one pixel across the picture", [](W& w) {
    for (int i = 0; i < 5000; ++i) {
      w.MoveTo(i % 320, 0);
      w.LineTo(320 - i % 320, 240);
    }
  });
  add("5,000 dotted lines of one pixel", [](W& w) {
    w.Select(w.Pen(2, 1, 0));
    for (int i = 0; i < 5000; ++i) {
      w.MoveTo(i % 320, 0);
      w.LineTo(320 - i % 320, 240);
    }
  });
  add("2,000 lines 6 pixels wide", [](W& w) {
    w.Select(w.Pen(0, 6, 0));
    for (int i = 0; i < 2000; ++i) {
      w.MoveTo(i % 320, 0);
      w.LineTo(320 - i % 320, 240);
    }
  });
  add("1,000 dotted lines of a geometric pen 2 wide", [](W& w) {
    w.Select(w.Pen(2, 2, 0, true));
    for (int i = 0; i < 1000; ++i) {
      w.MoveTo(i % 320, 0);
      w.LineTo(320 - i % 320, 240);
    }
  });
  add("5,000 texts of one letter 12 pixels high", [](W& w) {
    w.Select(w.Font(-12, 0, 400, u"Arial"));
    for (int i = 0; i < 5000; ++i) w.Text(i % 250, i % 230, u"H");
  });
  add("300 texts of 60 letters 12 pixels high", [](W& w) {
    w.Select(w.Font(-12, 0, 400, u"Arial"));
    for (int i = 0; i < 300; ++i) w.Text(0, i % 230, u"Hello world Hello world Hello world Hello world Hello world 12");
  });
  add("1,000 H's 100 pixels high, filled as outlines", [](W& w) {
    w.Select(w.Font(-100, 0, 400, u"Arial"));
    for (int i = 0; i < 200; ++i) w.Text(0, 0, u"HHHHH");
  });
  add("1,000 W's 100 pixels high, filled as outlines", [](W& w) {
    w.Select(w.Font(-100, 0, 400, u"Arial"));
    for (int i = 0; i < 200; ++i) w.Text(0, 0, u"WWWWW");
  });
  add("100 bitmaps of 48 x 48 pixels stretched over the picture", [](W& w) {
    String bits;
    const String info = mw::Dib24(48, 48, [](int x, int y) { return mw::Rgb(x * 5, y * 5, 0); }, &bits);
    for (int i = 0; i < 100; ++i) w.Bitmap(0, 0, 320, 240, 48, 48, info, bits);
  });
  add("500 polygons of 20 points crossing themselves", [](W& w) {
    w.Select(w.Brush(0, mw::Rgb(0, 0, 200)));
    for (int i = 0; i < 500; ++i) w.Polygon(cm::Scattered(20, 240, i));
  });
  add("40 gradient triangles over the picture mixed by XOR", [](W& w) {
    w.Rop2(7);
    for (int i = 0; i < 20; ++i)
      w.GradientTriangles({{0, 0, mw::Rgb(255, 0, 0)}, {320, 0, mw::Rgb(0, 255, 0)}, {0, 240, mw::Rgb(0, 0, 255)},
                           {320, 240, mw::Rgb(255, 255, 0)}},
                          {{0, 1, 2}, {1, 2, 3}});
  });
  add("a run-length bitmap of 2,048 x 1,536 stretched to one pixel", [](W& w) {
    w.Bitmap(10, 10, 1, 1, 2048, 1536, mw::RunLengthInfo(2048, 1536), String("\0\1", 2));
  });
  add("20,000 W's of 30,000 pixels running past the picture", [](W& w) {
    w.Select(w.Font(-30000, 0, 400, u"Arial"));
    w.Text(0, -2000, std::u16string(20000, u'W'));
  });
  add("200 texts of 20 letters 3,000 pixels high running past the picture", [](W& w) {
    w.Select(w.Font(-3000, 0, 400, u"Arial"));
    for (int i = 0; i < 200; ++i) w.Text(-(i % 7) * 500, -2000 + (i % 11) * 40, u"HWHWHWHWHWHWHWHWHWHW");
  });
  add("50 clip paths of seven slanted bars, each over a fill", [](W& w) {
    for (int r = 0; r < 50; ++r) {
      w.Record(59, String());
      std::vector<std::vector<mw::TPoint16>> bars;
      for (int i = 0; i < 7; ++i) bars.push_back({{i * 40, 0}, {i * 40 + 20, 0}, {i * 40 + 220, 240}, {i * 40 + 200, 240}});
      w.PolyPolygon(bars);
      w.Record(60, String());
      w.Record(67, {5});
      w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
      w.Rectangle(0, 0, 320, 240);
    }
  });
  return k;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median of three runs: the time on the clock, and the processor time of all the process's
// threads (the raster painter fills large areas on a pool of threads: on a busy machine the
// clock's time is mostly theirs waiting for a processor).
struct TMedian {
  double Wall, Cpu;
};
TMedian MedianTimes(const std::function<void()>& F) {
  std::vector<double> wall, cpu;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuMs();
    F();
    cpu.push_back(ProcessCpuMs() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[1], cpu[1]};
}

double MedianMs(const std::function<void()>& F) { return MedianTimes(F).Wall; }

// The processor time of one run of F (ms): the median of five samples, each of as many runs as
// take about 30 ms together (a play of a few milliseconds timed once is mostly the clock's and
// the machine's noise).
double RepeatedCpuMs(const std::function<void()>& F) {
  const double first = ProcessCpuMs();
  F();
  const double once = std::max(ProcessCpuMs() - first, 0.01);
  const int runs = int(std::clamp(std::ceil(30 / once), 1.0, 200.0));
  std::vector<double> cpu;
  for (int sample = 0; sample < 5; ++sample) {
    const double start = ProcessCpuMs();
    for (int run = 0; run < runs; ++run) F();
    cpu.push_back((ProcessCpuMs() - start) / runs);
  }
  std::sort(cpu.begin(), cpu.end());
  return cpu[2];
}

struct TKindFigure {
  std::string Name;
  double Apart;  // its charge and its time, the larger over the smaller
};

// The devices a kind is drawn on: a bitmap at its own size (its charge the charge pass's, which
// decides where it is cut), a bitmap four times its size (a preview zoomed in: its charge the
// play's own in its pixels, the shape of each rate by size), a PDF page of 600 dpi written to
// memory and a recording of its own size as a printed page keeps one (their charge the play's
// own there, each element written).
enum TKindDevice { kKindBitmap, kKindBitmap4, kKindPdf, kKindRecording };
constexpr const char* kKindDeviceNames[] = {"on a bitmap", "on a bitmap at 4 x", "into a 600-dpi PDF", "onto a printer's recording"};

// Plays of Records onto Device, the whole of its device's work included (the PDF's page written
// and compressed, the recording ended); Records null: the same device with nothing drawn. On
// paper the picture is played Times times onto the one page (the work charged added up), so
// that what its drawings take stands out of what the page itself does.
TMetafileRecords::TPlayCost PlayKindOn(const TMetafileRecords* Records, TKindDevice Device, QImage& Image, int Times = 1) {
  const bool drawn = Records;
  TMetafileRecords::TPlayCost cost;
  auto plays = [&](QPainter& P, const QRectF& Target) {
    for (int i = 0; i < Times; ++i) {
      const TMetafileRecords::TPlayCost one = Records->RenderCosted(P, Target);
      const double work = cost.Work + one.Work;
      cost = one;
      cost.Work = work;
    }
  };
  const QRectF own(0, 0, 320, 240);
  switch (Device) {
    case kKindBitmap: {
      Image.fill(Qt::white);
      QPainter p(&Image);
      if (drawn) cost = Records->RenderCosted(p, own);
      break;
    }
    case kKindBitmap4: {
      Image.fill(Qt::white);
      QPainter p(&Image);
      if (drawn) cost = Records->RenderCosted(p, QRectF(0, 0, 320 * 4, 240 * 4));
      break;
    }
    case kKindPdf: {
      QBuffer file;
      file.open(QIODevice::WriteOnly);
      QPdfWriter writer(&file);
      writer.setResolution(600);
      writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
      QPainter p(&writer);
      if (drawn) plays(p, QRectF(600, 600, 320 * 6.25, 240 * 6.25));
      break;
    }
    case kKindRecording: {
      QPicture recording;
      QPainter p(&recording);
      if (drawn) plays(p, own);
      break;
    }
  }
  return cost;
}

// Each kind on each device: the median processor time of a play (the cut decided before), less
// that of the same device with nothing drawn, against the work charged for its records there.
std::vector<TKindFigure> MeasureKinds() {
  std::vector<TKindFigure> out;
  QImage own(320, 240, QImage::Format_RGB32), large(320 * 4, 240 * 4, QImage::Format_RGB32);
  for (const TKindDevice device : {kKindBitmap, kKindBitmap4, kKindPdf, kKindRecording}) {
    QImage& img = device == kKindBitmap4 ? large : own;
    const double empty = device == kKindBitmap ? 0 : RepeatedCpuMs([&] { PlayKindOn(nullptr, device, img); });
    for (const auto& [name, bytes] : DrawingKinds()) {
      if (!Chosen(name)) continue;
      const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
      const TMetafileRecords::TCut cut = records->CutWithin(HUGE_VAL);
      // The cut decided before the clock starts.
      const double first = ProcessCpuMs();
      TMetafileRecords::TPlayCost cost = PlayKindOn(records.get(), device, img);
      // On paper, as many plays on a page as take about 20 ms (the page's own work is less).
      const double once = std::max(ProcessCpuMs() - first - empty, 0.05);
      const int repeat = device == kKindBitmap || device == kKindBitmap4 ? 1 : int(std::clamp(std::ceil(20 / once), 1.0, 20.0));
      TMedian times = MedianTimes([&] { cost = PlayKindOn(records.get(), device, img, repeat); });
      times.Wall /= repeat;
      // Against the processor time: the clock's on a busy machine is the painter's threads waiting.
      const double played = RepeatedCpuMs([&] { PlayKindOn(records.get(), device, img, repeat); });
      const double charged = (device == kKindBitmap ? cut.Work : cost.Work / repeat) / 1e6;
      const double cpu = std::max((played - empty) / repeat, 0.01);
      out.push_back({std::string(name) + ", " + kKindDeviceNames[device], std::max(charged / cpu, cpu / charged)});
      std::printf("%s (%.0f KB) %s: %.1f ms played (%.1f ms of processor time), %.1f ms charged: %.2f of its time%s\n", name,
                  double(bytes.size()) / 1024, kKindDeviceNames[device], times.Wall, cpu, charged, charged / cpu,
                  cost.OverBound ? "; cut" : cost.DeviceBound ? "; stopped by its device" : "");
    }
  }
  return out;
}

// ---------------------------------------------------------------- a play stopped inside a record

// The probe that holds the play at its first step inside the record until the cancel is made.
struct TStopProbe {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Armed = false, Reached = false, Released = false, Returned = false;
  // A whole play's steps: when the last was, and the longest time between two.
  std::chrono::steady_clock::time_point Last;
  double LongestMs = 0;
};
TStopProbe gStop;

void StopProbe() {
  std::unique_lock hold(gStop.Lock);
  const auto now = std::chrono::steady_clock::now();
  if (gStop.Last != std::chrono::steady_clock::time_point())
    gStop.LongestMs = std::max(gStop.LongestMs, std::chrono::duration<double, std::milli>(now - gStop.Last).count());
  gStop.Last = now;
  if (!gStop.Armed) return;
  gStop.Armed = false;
  gStop.Reached = true;
  gStop.Changed.notify_all();
  gStop.Changed.wait(hold, [] { return gStop.Released; });
}

struct TStopFigure {
  std::string Name;
  double Ms;
};

std::vector<TStopFigure> MeasureStops() {
  std::vector<std::pair<std::string, String>> kinds;
  {
    mw::TEmfWriter w;
    w.GradientTriangles({{0, 0, mw::Rgb(255, 0, 0)}, {1000, 0, mw::Rgb(0, 255, 0)}, {0, 1000, mw::Rgb(0, 0, 255)},
                         {1000, 1000, mw::Rgb(255, 255, 0)}},
                        {{0, 1, 2}, {1, 2, 3}});
    kinds.emplace_back("gradient triangles over 1,000,000 pixels", w.Bytes(1000, 1000));
  }
  {
    mw::TEmfWriter w;
    w.Select(w.Font(-100, 0, 400, u"Arial"));
    String chars;
    for (int i = 0; i < 1000; ++i) mw::Put16(chars, 'W');
    w.TextRecord(84, 10, 10, chars, 1000, std::vector<int>(1000, 0));
    kinds.emplace_back("1,000 W's filled as outlines", w.Bytes(1000, 1000));
  }
  {
    mw::TEmfWriter w;
    w.Bitmap(0, 0, 1, 1, 2048, 1536, mw::RunLengthInfo(2048, 1536), String("\0\1", 2));
    kinds.emplace_back("a bitmap of 2,048 x 1,536 shrunk to a pixel", w.Bytes(1000, 1000));
  }
  std::vector<TStopFigure> out;
  SetMetafileStepProbe(&StopProbe);
  for (const auto& [name, bytes] : kinds) {
    if (!Chosen(name)) continue;
    const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    TMetafileRecords::TCut cut;
    records->Cut(cut);
    {
      // A whole play here, its steps timed.
      QImage image(1000, 1000, QImage::Format_RGB32);
      QPainter p(&image);
      gStop.Last = {};
      gStop.LongestMs = 0;
      records->RenderCosted(p, QRectF(0, 0, 1000, 1000));
      gStop.Last = {};
    }
    const double longest = gStop.LongestMs;
    std::vector<double> ms;
    for (int run = 0; run < 3; ++run) {
      {
        std::lock_guard hold(gStop.Lock);
        gStop.Armed = true;
        gStop.Reached = gStop.Released = gStop.Returned = false;
        gStop.Last = {};
      }
      TBackgroundJob job = TBackgroundJob::Start(
          [records](const std::atomic<bool>&) {
            QImage image(1000, 1000, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
              QPainter p(&image);
              records->RenderCosted(p, QRectF(0, 0, 1000, 1000));
            }
            std::lock_guard hold(gStop.Lock);
            gStop.Returned = true;
            gStop.Changed.notify_all();
          },
          [] {});
      std::unique_lock hold(gStop.Lock);
      gStop.Changed.wait(hold, [] { return gStop.Reached; });
      const auto start = std::chrono::steady_clock::now();
      job.Cancel();
      gStop.Released = true;
      gStop.Changed.notify_all();
      gStop.Changed.wait(hold, [] { return gStop.Returned; });
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("a play stopped from another thread inside %s: it returned %.2f ms after the cancel; its longest step %.2f ms\n",
                name.c_str(), ms[1], longest);
    out.push_back({name, ms[1] + longest});
  }
  SetMetafileStepProbe(nullptr);
  return out;
}

struct TOutputFigure {
  std::string Name;
  double TimeToBound, Megabytes;
  bool Paper;  // into the PDF: against the picture's bound whatever the resolution
};

// A clip path of Bars slanted bars over the picture, hatched rectangles filled under it.
String SlantedBarsClip(int Bars, int Fills) {
  mw::TEmfWriter w;
  w.Record(59, String());
  std::vector<std::vector<mw::TPoint16>> bars;
  for (int i = 0; i < Bars; ++i) bars.push_back({{i * 40, 0}, {i * 40 + 20, 0}, {i * 40 + 220, 240}, {i * 40 + 200, 240}});
  w.PolyPolygon(bars);
  w.Record(60, String());
  w.Record(67, {5});
  w.Select(w.Brush(2, mw::Rgb(200, 0, 0), 3));
  for (int i = 0; i < Fills; ++i) w.Rectangle(0, 0, 321, 241);
  return w.Bytes(320, 240);
}

// Pictures of the kinds users found cut or held differently by device and zoom, beside the
// tests' pictures: a dotted pen a unit wide, clip paths of slanted bars, thousands of hatched
// ellipses, hatches mixed by XOR, gradients under a clip of 2,116 rectangles.
std::vector<costly_metafiles::TCutPicture> OutputPictures() {
  namespace cm = costly_metafiles;
  std::vector<cm::TCutPicture> out = cm::CutPictures();
  {
    mw::TEmfWriter w;
    cm::SelectExtPen(w, 0x10000 | 2, 1, mw::Rgb(0, 0, 0));
    cm::PointsRecord(w, 4, cm::Scattered(50, 240));
    out.push_back({"a dotted pen a unit wide along 50 points", w.Bytes(320, 240), 320, 240, 0, 0});
  }
  out.push_back({"a clip path of 7 slanted bars over a hatch", SlantedBarsClip(7, 1), 320, 240, 0, 0});
  out.push_back({"a clip path of 4 slanted bars over 20 hatches", SlantedBarsClip(4, 20), 320, 240, 0, 0});
  {
    mw::TEmfWriter w;
    w.Select(w.Brush(2, mw::Rgb(0, 0, 200), 4));
    for (int i = 0; i < 4156; ++i) w.Ellipse(i % 100, i % 80, 320 - i % 60, 240 - i % 50);
    out.push_back({"4,156 hatched ellipses", w.Bytes(320, 240), 320, 240, 0, 0});
  }
  for (const auto& [name, bytes] : DrawingKinds())
    if (std::strstr(name, "XOR") || std::strstr(name, "2,116")) out.push_back({name, bytes, 320, 240, 0, 0});
  out.push_back({"980 frames mixed by XOR between lines drawn by copy", cm::XorFramesAndLines(), 320, 240, 0, 0});
  out.push_back({"a polyline of 6,000 points of a dotted pen of its own style", cm::UserDottedPolyline(), 320, 240, 0, 0});
  return out;
}

// The pictures the tests draw on every output and those above: each output's median time
// against the picture's bound for as many pixels as it shows, and the memory's rise.
std::vector<TOutputFigure> MeasureOutputs() {
  std::vector<TOutputFigure> out;
  const std::string pdf = std::filesystem::temp_directory_path() / ("kelm-bench-cut-" + std::to_string(::getpid()) + ".pdf");
  for (const costly_metafiles::TCutPicture& p : OutputPictures()) {
    if (!Chosen(p.Name)) continue;
    const auto records = TMetafileRecords::Read(TBytes(p.Bytes.begin(), p.Bytes.end()));
    const double own = double(p.Width) * p.Height, bound = PlayBound(p.Bytes.size());
    for (const double scale : {1.0, 2.0, 4.0, 12.5, 0.0}) {
      long long rise = 0;
      double shown = own;  // paper's time is the picture's, whatever its resolution
      const TMedian times = MedianTimes([&] {
        rise = memory_rise::RiseDuring([&] {
          if (scale == 0) {
            QPdfWriter writer(QString::fromStdString(pdf));
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QSizeF(p.Width * 25.4 / 96, p.Height * 25.4 / 96), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            records->RenderCosted(painter, QRectF(0, 0, p.Width * 6.25, p.Height * 6.25));
          } else {
            QImage window(std::min(int(p.Width * scale), 1000), std::min(int(p.Height * scale), 1000), QImage::Format_RGB32);
            shown = double(window.width()) * window.height();
            window.fill(Qt::white);
            QPainter painter(&window);
            records->RenderCosted(painter, QRectF(0, 0, p.Width * scale, p.Height * scale));
          }
        });
      });
      const double ms = times.Wall;
      const std::string where = scale == 0 ? "into a 600-dpi PDF" : "at " + std::to_string(scale).substr(0, 4) + " x";
      out.push_back({std::string(p.Name) + ", " + where, ms * 1e6 / (bound * std::max(1.0, shown / own)),
                     double(std::max(0LL, rise)) / 1048576, scale == 0});
      std::printf("%s (%zu bytes) %s: %.0f ms (%.0f ms of processor time), %.1f MB%s\n", p.Name, p.Bytes.size(), where.c_str(), ms,
                  times.Cpu, out.back().Megabytes,
                  records->PlayedInPart().empty() ? "" : ("; " + records->PlayedInPart()).c_str());
    }
  }
  std::filesystem::remove(pdf);
  return out;
}

// The charge pass of the EMF of rectangles against a play of it onto its bitmap.
double MeasureChargePass() {
  const auto records = TMetafileRecords::Read(File());
  const double charge = MedianMs([&] { records->CutWithin(HUGE_VAL); });
  const double play = MedianMs([&] {
    Bitmap().fill(Qt::white);
    QPainter p(&Bitmap());
    records->RenderCosted(p, QRectF(0, 0, kSide, kSide));
  });
  std::printf("the charge pass of the 1,000,000 rectangles: %.0f ms; their play: %.0f ms\n", charge, play);
  return charge / play;
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory();
  // --kinds=TEXT: only the charge against the time of the kinds whose names hold TEXT.
  if (argc == 2 && std::strncmp(argv[1], "--kinds=", 8) == 0) {
    PictureFilter() = argv[1] + 8;
    for (const TKindFigure& k : MeasureKinds()) std::printf("%s, charge/cost  %.2f x (goal 2 x)\n", k.Name.c_str(), k.Apart);
    return 0;
  }
  if (argc == 2 && std::strncmp(argv[1], "--pictures=", 11) == 0) {
    PictureFilter() = argv[1] + 11;
    MeasureCostly();
    MeasureKinds();
    MeasureOutputs();
    MeasureStops();
    return 0;
  }
  // Both sides draw the same pixels.
  Play();
  const QImage played = Bitmap().copy();
  DrawBare();
  if (played != Bitmap()) {
    std::fprintf(stderr, "the played metafile and the bare rectangles differ\n");
    return 1;
  }
  const double memory = RunInFreshProcess("--memory");
  const std::vector<TCostlyFigures> costly = MeasureCostly();
  const double chargePass = MeasureChargePass();
  const std::vector<TKindFigure> kinds = MeasureKinds();
  const std::vector<TOutputFigure> outputs = MeasureOutputs();
  const std::vector<TStopFigure> stops = MeasureStops();
  return bench::RunBenchmarks(argc, argv, [memory, chargePass, &costly, &kinds, &outputs, &stops](const bench::TTimesReporter& times) {
    bench::PrintTimeRatio(times, "BM_PlayRectangles",
                          "an EMF of 1,000,000 rectangles read and played onto a bitmap against bare QPainter", 1.3);
    bench::PrintRatio("peak memory of reading and playing it, less the bitmap, against the file's size", memory, 2);
    // Time against the bound and megabytes, printed as the ratio lines are.
    for (const TCostlyFigures& f : costly)
      for (int output = 0; output < 3; ++output) {
        if (f.TimeToBound[output] <= 0) continue;
        bench::PrintRatio("costly: " + f.Name + ", " + kOutputNames[output] + ", time against its bound",
                          std::max(f.TimeToBound[output], 0.01), 4);
        bench::PrintRatio("costly: " + f.Name + ", " + kOutputNames[output] + ", MB of memory", std::max(f.Megabytes[output], 0.01), 300);
      }
    bench::PrintRatio("the charge pass of 1,000,000 rectangles against their play onto a bitmap", chargePass, 0.25);
    for (const TKindFigure& k : kinds)
      bench::PrintRatio(k.Name + ", charge/cost", k.Apart, 2);
    for (const TOutputFigure& o : outputs) {
      if (o.Paper) bench::PrintRatio("cut alike: " + o.Name + ", time against its bound", std::max(o.TimeToBound, 0.01), 2);
      else bench::PrintRatio("cut alike: " + o.Name + ", time against its bound for the pixels shown", std::max(o.TimeToBound, 0.01), 8);
      bench::PrintRatio("cut alike: " + o.Name + ", MB of memory", std::max(o.Megabytes, 0.01), 300);
    }
    for (const TStopFigure& s : stops)
      bench::PrintRatio("stopped inside a record: " + s.Name + ", its longest step and the return after a cancel against 100 ms",
                        std::max(s.Ms / 100, 0.001), 1);
    return memory > 0;
  });
}
