// Preparing a report whose page holds N plain text objects beside a list of 1,000 rows (page
// header, master band with one text object, page footer with the page number) over a user
// data set held in memory.
// The store copies every object of the page for the prepared pages and gives each copy a short
// name of its own, so the run costs something per object besides the rows:
// - Prepare with 100,000 objects against 10,000, per object (aim <= 1.3 x: an object costs
//   the same however many stand beside it).
#include "BenchUtil.h"
#include "ListReportBench.h"
#include "core/SysUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>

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

void BM_PrepareWithObjects(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  TObjectsReport r(objects);
  auto* store = static_cast<TfrxPreviewPages*>(r.Report.PreviewPages());
  for (auto _ : state) {
    if (!r.Report.Prepare()) {
      state.SkipWithError(r.Report.Errors()->Text().c_str());
      return;
    }
  }
  // Every object copied and named: the plain ones, three bands and two text objects.
  if (store->Dictionary().Count() != objects + 5) state.SkipWithError("objects missing from the store");
  state.counters["pages"] = store->Count();
}
BENCHMARK(BM_PrepareWithObjects)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    const double small = times.Time("BM_PrepareWithObjects/10000/iterations:1/repeats:5");
    const double large = times.Time("BM_PrepareWithObjects/100000/iterations:1/repeats:5");
    if (small > 0 && large > 0)
      bench::PrintRatio("prepare per object, 100,000 objects against 10,000", (large / 100000) / (small / 10000), 1.3);
  });
}
