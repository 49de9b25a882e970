// The ratio lines under a benchmark program's table, read from runs whose times are set by
// hand: each repetition of a benchmark takes a known time, so the line shows which of them
// (or which aggregate) it was computed from.
#include "BenchUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Milliseconds per repetition of the measured side; the base takes 1 ms every time. The median
// (2) differs from the first (1), the last (4) and the mean (2.33).
const double kOursMs[] = {1, 2, 4};

// Runs the two benchmarks with the given flags and gives what the program printed.
std::string RunAndPrint(std::vector<std::string> flags) {
  benchmark::ClearRegisteredBenchmarks();
  int repetition = 0;
  benchmark::RegisterBenchmark("BM_Ours", [&](benchmark::State& state) {
    const double ms = kOursMs[repetition++ % 3];
    for (auto _ : state) state.SetIterationTime(ms / 1000);
    state.counters["time_ratio"] = ms;
  })->UseManualTime()->Iterations(1);
  benchmark::RegisterBenchmark("BM_Base", [](benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(0.001);
  })->UseManualTime()->Iterations(1);

  // Later flags win, so each case starts from the defaults whatever the last case set.
  flags.insert(flags.begin(), {"test_bench", "--benchmark_repetitions=1", "--benchmark_display_aggregates_only=false",
                               "--benchmark_report_aggregates_only=false"});
  std::vector<char*> argv;
  for (std::string& f : flags) argv.push_back(f.data());
  int argc = static_cast<int>(argv.size());
  benchmark::Initialize(&argc, argv.data());

  testing::internal::CaptureStdout();
  bench::TTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::PrintRatioRows(reporter, {{"ours against the base", "BM_Ours/iterations:1/manual_time", "BM_Base/iterations:1/manual_time", 3}});
  bench::PrintTimeRatio(reporter, "BM_Ours", "the ratio counter", 3);
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  benchmark::ClearRegisteredBenchmarks();
  return out;
}

TEST(TimesReporter, RepeatedBenchmarksPrintTheRatioOfTheirMedians) {
  struct Case {
    std::vector<std::string> Flags;
    const char* Ratio;  // both lines' ratio
  };
  const Case cases[] = {
      {{}, "1.00"},  // one run: its own time, the first of the table
      {{"--benchmark_repetitions=3"}, "2.00"},
      {{"--benchmark_repetitions=3", "--benchmark_display_aggregates_only=true"}, "2.00"},
      {{"--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"}, "2.00"},
  };
  for (const Case& c : cases) {
    std::string flags;
    for (const std::string& f : c.Flags) flags += f + " ";
    SCOPED_TRACE(flags);
    std::string out = RunAndPrint(c.Flags);
    EXPECT_NE(out.find(std::string("\nours against the base  ") + c.Ratio + " x (goal 3.0 x)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string("\nthe ratio counter  ") + c.Ratio + " x (goal 3.0 x)\n"), std::string::npos) << out;
  }
}

}  // namespace
