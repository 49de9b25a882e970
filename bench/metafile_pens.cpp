// Wide pens: an EMF of one polyline of 100,000 points with a pen 1,000 pixels wide (781 KB,
// the picture a page of the preview once took 25 s and 1.6 GB to draw) played at 96 dpi onto
// a bitmap of its size, against bare QPainter filling the same pieces one by one (each
// segment's band and each point's disc, the pen being round); the same for a polyline of
// 100,000 points across a picture of 1,000 x 1,000 pixels with a pen 10 wide, whose pieces
// cover only their own part of it (goal 1 x: no slower than filling each piece). And the
// picture's own figures (goals 1 s and 200 MB): its play's processor time, and in a process
// of its own the peak growth of its resident memory from before the file is read to after it
// has played. Before timing, both sides' bitmaps are compared: the program fails when more
// than five pixels in a thousand differ (single pixels on the pieces' edges, which the two
// round each their own way, differ; nothing else may).
#include "BenchUtil.h"
#include "CostlyMetafiles.h"
#include "FreshProcess.h"
#include "PeakMemory.h"

#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace cm = costly_metafiles;

struct TWideCase {
  int Side, Width;
  std::shared_ptr<const TBytes> File;
  std::vector<QPointF> Points;
};

TWideCase MakeCase(int Side, int Width) {
  metafile_writer::TEmfWriter w;
  w.Select(w.Pen(0, Width, metafile_writer::Rgb(0, 0, 255)));
  const std::vector<metafile_writer::TPoint16> points = cm::Scattered(100000, Side, 0);
  cm::PointsRecord(w, 4, points);
  const String bytes = w.Bytes(Side, Side);
  TWideCase c{Side, Width, std::make_shared<const TBytes>(bytes.begin(), bytes.end()), {}};
  for (const auto& p : points) c.Points.emplace_back(p.X, p.Y);
  return c;
}

const TWideCase& Case(int Which) {
  static const TWideCase cases[] = {MakeCase(100, 1000), MakeCase(1000, 10)};
  return cases[Which];
}

QImage& Bitmap(int Which) {
  static QImage images[] = {QImage(100, 100, QImage::Format_RGB32), QImage(1000, 1000, QImage::Format_RGB32)};
  return images[Which];
}

bool Play(int Which) {
  QImage& img = Bitmap(Which);
  img.fill(Qt::white);
  auto records = TMetafileRecords::Read(Case(Which).File);
  if (!records->Error().empty()) return false;
  QPainter p(&img);
  return records->RenderCosted(p, QRectF(0, 0, img.width(), img.height())).Whole();
}

// The peer: each segment's band and each point's disc, filled by the painter one by one.
bool FillPieces(int Which) {
  const TWideCase& c = Case(Which);
  QImage& img = Bitmap(Which);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 255));
  const double half = c.Width / 2.0;
  for (std::size_t i = 0; i + 1 < c.Points.size(); ++i) {
    const QPointF a = c.Points[i], b = c.Points[i + 1], d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length == 0) continue;
    const QPointF n(-d.y() * half / length, d.x() * half / length);
    const QPointF band[] = {a + n, b + n, b - n, a - n};
    p.drawPolygon(band, 4);
  }
  for (const QPointF& point : c.Points) p.drawEllipse(point, half, half);
  return true;
}

// A fixed count of iterations: the pair's time is nearly all the peer's (some 3.7 s of processor
// time a run for its 200,000 pieces, against some 60 ms of ours, which fills the bitmap once),
// while an iteration's time is ours alone: running until ours added up to 2 s took dozens of
// iterations of 7.5 s each, and a run of five repetitions more than a quarter of an hour.
void BM_WidePolylinePage(benchmark::State& state) {
  bench::MeasurePair(state, [] { return Play(0); }, [] { return FillPieces(0); }, {.CpuTime = true});
}
BENCHMARK(BM_WidePolylinePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WidePolylineNarrow(benchmark::State& state) {
  bench::MeasurePair(state, [] { return Play(1); }, [] { return FillPieces(1); }, {.CpuTime = true});
}
BENCHMARK(BM_WidePolylineNarrow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Pixels that differ between the play and the pieces filled, per thousand.
double Differing(int Which) {
  Play(Which);
  const QImage played = Bitmap(Which).copy();
  FillPieces(Which);
  const QImage& filled = Bitmap(Which);
  double n = 0;
  for (int y = 0; y < played.height(); ++y)
    for (int x = 0; x < played.width(); ++x) n += played.pixel(x, y) != filled.pixel(x, y);
  return n * 1000 / (double(played.width()) * played.height());
}

// Run as a process of its own: prints the peak growth (MB) of reading and playing the picture,
// less the bitmap.
int MeasureMemory() {
  Bitmap(0).fill(Qt::white);
  const long before = PeakResidentKb();
  if (!Play(0)) return 1;
  std::printf("%.3f\n", double(PeakResidentKb() - before) / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory();
  for (int which : {0, 1}) {
    const double differing = Differing(which);
    if (differing > 5) {
      std::fprintf(stderr, "the played polyline and the filled pieces differ in %.2f pixels of a thousand\n", differing);
      return 1;
    }
  }
  const double megabytes = RunInFreshProcess("--memory");
  return bench::RunBenchmarks(argc, argv, [megabytes](const bench::TTimesReporter& times) {
    bench::PrintTimeRatio(times, "BM_WidePolylinePage",
                          "a polyline of 100,000 points with a pen 1,000 wide played at 96 dpi against bare QPainter filling its pieces", 1);
    bench::PrintTimeRatio(times, "BM_WidePolylineNarrow",
                          "a polyline of 100,000 points across 1,000 x 1,000 pixels with a pen 10 wide against bare QPainter filling its pieces", 1);
    bench::PrintRatio("seconds of processor time to play the polyline with a pen 1,000 wide at 96 dpi",
                      times.Counter("BM_WidePolylinePage", "kelm_ms") / 1000, 1);
    bench::PrintRatio("MB of peak memory to read and play it", megabytes, 200);
    return megabytes > 0;
  });
}
