// Preparing a report whose page holds N plain text objects beside a list of 1,000 rows (page
// header, master band with one text object, page footer with the page number) over a user
// data set held in memory.
// The store copies every object of the page for the prepared pages and gives each copy a short
// name of its own, so the run costs something per object besides the rows:
// - Prepare with 100,000 objects against 10,000, per object, both prepared in each repetition
//   (aim <= 1.3 x: an object costs the same however many stand beside it).
#include "BenchUtil.h"
#include "ListReportBench.h"
#include "core/SysUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 1000;

// The list of 1,000 rows with the plain objects on its page, outside every band: they are
// copied into the prepared report's source page and named, but print nowhere.
struct TObjectsReport : bench::TListReport {
  explicit TObjectsReport(int Objects) : TListReport(kRows) {
    for (int i = 1; i <= Objects; ++i) {
      auto* memo = new TfrxMemoView(Page);
      memo->SetName("Text" + IntToStr(i));
      memo->SetText("text");
      memo->SetBounds(0, 300 + i % 500, 100, 18);
    }
  }
};

// Prepares the report with range(0) objects; with range(1) set, the report with range(1)
// objects too, in every iteration, before or after in turn, so both sizes meet the same load
// of the machine: the counter per_object_ratio is the cost per object of the first against
// the second.
void BM_PrepareWithObjects(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0)), pairedObjects = static_cast<int>(state.range(1));
  TObjectsReport r(objects);
  std::unique_ptr<TObjectsReport> paired(pairedObjects > 0 ? new TObjectsReport(pairedObjects) : nullptr);
  static bool pairedFirst = false;
  auto prepare = [&state](TObjectsReport& R, int Objects, double& Seconds) {
    const bench::Clock::time_point start = bench::Clock::now();
    const bool ok = R.Report.Prepare();
    Seconds += bench::Seconds(start, bench::Clock::now());
    if (!ok) {
      state.SkipWithError(R.Report.Errors()->Text().c_str());
      return false;
    }
    // Every object copied and named: the plain ones, three bands and two text objects.
    if (static_cast<TfrxPreviewPages*>(R.Report.PreviewPages())->Dictionary().Count() != Objects + 5) {
      state.SkipWithError("objects missing from the store");
      return false;
    }
    return true;
  };
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (paired && pairedFirst && !prepare(*paired, pairedObjects, theirs)) return;
    if (!prepare(r, objects, seconds)) return;
    if (paired && !pairedFirst && !prepare(*paired, pairedObjects, theirs)) return;
    pairedFirst = !pairedFirst;
    ours += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["pages"] = static_cast<TfrxPreviewPages*>(r.Report.PreviewPages())->Count();
  if (paired && theirs > 0)
    state.counters["per_object_ratio"] = (ours / objects) / (theirs / pairedObjects);
}
BENCHMARK(BM_PrepareWithObjects)
    ->Args({100000, 10000})
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintRatio("prepare per object, 100,000 objects against 10,000",
                      times.Counter("BM_PrepareWithObjects/100000/10000/iterations:1/repeats:5/manual_time", "per_object_ratio"), 1.3);
  });
}
