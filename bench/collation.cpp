// The program's collation where it sorts most: the dataset's Sort of 100,000 Chinese names
// against the same sort by code point (the order the dataset had before: each name folded
// once, then the folded texts compared as bytes), measured twice: the first Sort of a dataset
// opened afresh, as a user's first click on a title sorts, and the Sort repeated on one
// dataset, which finds its room made by the sort before; and an ORDER BY over 100,000 rows
// with the collation against SQLite's BINARY. Goals: 2x for all three. Each repetition's ratio
// of the repeated Sort is printed too, so that a Sort that slows from one to the next shows.
//
// And what a process pays for its first comparison: a process of its own (a helper that links
// the core alone, so nothing compares before it) times one comparison of two Chinese names
// that the rank table settles, and one that only the collator can (which opens it). Goal:
// 10 ms.
#include "BenchDb.h"
#include "BenchNames.h"
#include "BenchUtil.h"
#include "FreshProcess.h"
#include "core/Collation.h"
#include "core/StrUtils.h"
#include "data/ADODB.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kRows = 100000;

using bench::Clock;
using bench::Seconds;

const std::vector<String>& Names() {
  static const std::vector<String> names = bench::ChineseNames(kRows, 109);
  return names;
}

// Table pact with the names in its column name, in the order made.
bench::TBenchDb& Db() {
  static bench::TBenchDb db("kelm-bench-collation", "name", kRows, [](int i) { return Names()[static_cast<std::size_t>(i)]; });
  return db;
}

// The peer: the names sorted by code point as the dataset sorted them before (each folded
// once, the folded texts compared as bytes), from a list already read.
double CodePointSort() {
  auto t0 = Clock::now();
  std::vector<String> keys;
  keys.reserve(Names().size());
  for (const String& n : Names()) keys.push_back(AnsiLowerCase(n));
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  benchmark::DoNotOptimize(order.data());
  return Seconds(t0, Clock::now());
}

// Ours: the dataset's Sort by the name (read from its rows, headed by the collation, sorted,
// the order rebuilt), repeated on one dataset; the peer as above.
void DatasetSort(benchmark::State& state) {
  TADOConnection conn(nullptr);
  conn.SetConnectionString(Db().ConnectionString());
  TADOQuery q(nullptr);
  q.SetConnection(&conn);
  q.SQL()->SetText("select * from pact");
  q.Open();
  bool right = true;
  auto ours = [&] {
    q.SetSort("");
    auto t0 = Clock::now();
    q.SetSort("name");
    const double seconds = Seconds(t0, Clock::now());
    q.First();
    const String first = q.FieldByName("name")->AsString();
    q.Last();
    right = right && AnsiCompareText(first, q.FieldByName("name")->AsString()) <= 0;
    return seconds;
  };
  bench::MeasurePair(state, ours, CodePointSort);
  if (!right || q.RecordCount() != kRows) state.SkipWithError("wrong order");
}

// The first Sort a user makes: a dataset opened afresh for each run (untimed), then sorted by
// the name once, against the same code-point sort as above.
void DatasetFirstSort(benchmark::State& state) {
  TADOConnection conn(nullptr);
  conn.SetConnectionString(Db().ConnectionString());
  bool right = true;
  auto ours = [&] {
    TADOQuery q(nullptr);
    q.SetConnection(&conn);
    q.SQL()->SetText("select * from pact");
    q.Open();
    auto t0 = Clock::now();
    q.SetSort("name");
    const double seconds = Seconds(t0, Clock::now());
    q.First();
    const String first = q.FieldByName("name")->AsString();
    q.Last();
    right = right && AnsiCompareText(first, q.FieldByName("name")->AsString()) <= 0 && q.RecordCount() == kRows;
    return seconds;
  };
  bench::MeasurePair(state, ours, CodePointSort);
  if (!right) state.SkipWithError("wrong order");
}

// Every row of an ORDER BY stepped through and its text read, on a raw connection with the
// program's collation registered, the statement's COLLATE the only difference.
void OrderBy(benchmark::State& state) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(Db().File().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_create_collation_v2(
      raw, kCollationSqlName, SQLITE_UTF8, nullptr,
      [](void*, int la, const void* a, int lb, const void* b) { return CollateStoredText(la, a, lb, b); }, nullptr);
  auto run = [&](const char* collation) {
    const String sql = String("select name from pact order by name COLLATE ") + collation;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr);
    auto t0 = Clock::now();
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
      ++n;
    }
    const double seconds = Seconds(t0, Clock::now());
    sqlite3_finalize(s);
    return n == kRows ? seconds : -1.0;
  };
  bench::MeasurePair(state, [&] { return run(kCollationSqlName); }, [&] { return run("BINARY"); });
  sqlite3_close(raw);
}

// One comparison in a fresh process (bench/fresh/FirstComparison.cpp): Kind 0 settled by the
// rank table, 1 by the collator. The iteration's time is the comparison's; the median of the
// iterations is kept as a counter.
void FirstComparison(benchmark::State& state) {
  const char* kind = state.range(0) == 0 ? "ranked" : "collator";
  std::vector<double> ms;
  for (auto _ : state) {
    const double seconds = RunProgramInFreshProcess(KELM_FIRST_COMPARISON, kind);
    if (seconds < 0) {
      state.SkipWithError("the first comparison failed or answered wrongly");
      return;
    }
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1e3);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) state.counters["median_ms"] = ms[ms.size() / 2];
}

// The Sort's ratio in each repetition, as it came.
struct TRepetitionRatios : bench::TTimesReporter {
  std::vector<double> SortRatios;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.run_name.function_name == "DatasetSort") {
        auto c = r.counters.find("time_ratio");
        if (c != r.counters.end()) SortRatios.push_back(c->second.value);
      }
    bench::TTimesReporter::ReportRuns(runs);
  }
};

void PrintMilliseconds(const bench::TTimesReporter& r, const std::string& name, const char* what, double goal) {
  const double ms = r.Counter(name, "median_ms");
  if (ms > 0) std::printf("%s  %.2f ms (goal %.0f ms)\n", what, ms, goal);
}

}  // namespace

BENCHMARK(FirstComparison)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(DatasetFirstSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DatasetSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OrderBy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  return bench::RunBenchmarks<TRepetitionRatios>(argc, argv, [](const TRepetitionRatios& r) {
    PrintMilliseconds(r, "FirstComparison/0/iterations:15/manual_time", "first Chinese comparison of a process", 10);
    PrintMilliseconds(r, "FirstComparison/1/iterations:15/manual_time",
                      "first Chinese comparison of a process that opens the collator", 10);
    for (std::size_t i = 0; i < r.SortRatios.size(); ++i)
      std::printf("  the dataset's Sort, repetition %zu of %zu: %.2f x\n", i + 1, r.SortRatios.size(), r.SortRatios[i]);
    bench::PrintTimeRatio(r, "DatasetFirstSort",
                          "the first Sort of a fresh dataset of 100,000 Chinese names by pinyin against by code point", 2.0);
    bench::PrintTimeRatio(r, "DatasetSort", "the dataset's Sort of 100,000 Chinese names repeated, by pinyin against by code point", 2.0);
    bench::PrintTimeRatio(r, "OrderBy", "ORDER BY of 100,000 Chinese names by pinyin against BINARY", 2.0);
  });
}
