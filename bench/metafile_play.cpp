// Playing a metafile in the process: an EMF of 1,000,000 rectangles (24 MB) read, checked and
// played onto a bitmap of 1000 × 1000 pixels, against bare QPainter drawing the same rectangles
// with the same pen and brush onto the same bitmap (goal 1.5 x). And the memory it takes: in a
// process of its own, the peak growth of its resident memory from before the file is made to
// after it has played, less the bitmap, against the file's size (goal 2 x: the file and as much
// again). Before timing, both sides' bitmaps are compared: the program fails when they differ.
//
// And the cost bound: each costly picture of the tests (records small one by one, much
// together) drawn at its size on a screen, on an A4 page of 300 dpi (a bitmap) and into an A4
// PDF page of 600 dpi, written to its file: the median time of three runs against the
// picture's bound (50 ms for each kilobyte of the file, at least what one of 16 KB may take;
// goal 4 x) and the rise of the process's memory (goal 300 MB). A picture whose work is the
// output's pixels is not drawn on the page: its time there is that of as many more pixels.
#include "BenchUtil.h"
#include "CostlyMetafiles.h"
#include "FreshProcess.h"
#include "MemoryRise.h"
#include "PeakMemory.h"

#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRectangles = 1000000, kSide = 1000;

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
  double bound = 0;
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
        bound = records->RenderCosted(p, target).Bound;
      } else {
        QPainter p(Output == costly_metafiles::kScreen ? &screen : &Page);
        bound = records->RenderCosted(p, target).Bound;
      }
    });
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove(pdf);
  std::sort(ms.begin(), ms.end());
  return {ms[1] * 1e6 / bound, double(std::max(0LL, rise)) / 1048576};
}

std::vector<TCostlyFigures> MeasureCostly() {
  QImage page(2480, 3508, QImage::Format_RGB32);
  page.fill(Qt::white);
  std::vector<TCostlyFigures> out;
  for (const costly_metafiles::TCostly& c : costly_metafiles::Pictures()) {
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

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory();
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
  return bench::RunBenchmarks(argc, argv, [memory, &costly](const bench::TTimesReporter& times) {
    bench::PrintTimeRatio(times, "BM_PlayRectangles",
                          "an EMF of 1,000,000 rectangles read and played onto a bitmap against bare QPainter", 1.5);
    bench::PrintRatio("peak memory of reading and playing it, less the bitmap, against the file's size", memory, 2);
    // Time against the bound and megabytes, printed as the ratio lines are.
    for (const TCostlyFigures& f : costly)
      for (int output = 0; output < 3; ++output) {
        if (f.TimeToBound[output] <= 0) continue;
        bench::PrintRatio("costly: " + f.Name + ", " + kOutputNames[output] + ", time against its bound",
                          std::max(f.TimeToBound[output], 0.01), 4);
        bench::PrintRatio("costly: " + f.Name + ", " + kOutputNames[output] + ", MB of memory", std::max(f.Megabytes[output], 0.01), 300);
      }
    return memory > 0;
  });
}
