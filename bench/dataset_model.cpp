// The in-memory cursor without a database: filling 100,000 rows of 20 columns, sorting them by a
// text column, locating the last row and walking with field reads, each against the same work
// on plain vectors. Prints the ratios under the table; goals: fill within 3x, sort within 5x,
// locate within 1.5x, the walk within 1.3x, memory of the held rows within 3x the raw data size.
#include "BenchUtil.h"
#include "data/DB.h"
#include "data/RowMemory.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

constexpr int kRows = 100000;
constexpr int kTexts = 10;  // columns 0..9 text, 10..19 numbers

using bench::Clock;
using bench::Ms;

// Column c of the table is Texts[c] below kTexts and Numbers[c - kTexts] from there on, so column
// 12 is Numbers[2].
struct TRawRow {
  std::vector<String> Texts;
  std::vector<double> Numbers;
};

// Built on the first call and kept until the program ends; the fixed seed gives every benchmark
// and every run the same rows.
const std::vector<TRawRow>& RawRows() {
  static const std::vector<TRawRow> rows = [] {
    std::mt19937 rng(7);
    std::vector<TRawRow> r(kRows);
    // The case is mixed on purpose of the comparisons: sorting and locating have to fold it. The
    // array also holds the closing zero, so the index is taken modulo 26 and not modulo its size.
    const char letters[] = "abcdefghijKLMNOPQRSTuvwxyz";
    for (auto& row : r) {
      for (int c = 0; c < kTexts; ++c) {
        String s;
        // The remainder is 0 to 15, so a text has 4 to 19 characters and fits the field size of 20
        // that InternalOpen declares.
        int len = 4 + static_cast<int>(rng() % 16);
        for (int i = 0; i < len; ++i) s += letters[rng() % 26];
        row.Texts.push_back(s);
      }
      for (int c = kTexts; c < 20; ++c) row.Numbers.push_back(static_cast<double>(rng() % 100000) / 7.0);
    }
    return r;
  }();
  return rows;
}

// Counts the payload only: the characters of the texts and 80 bytes of numbers per row (10 doubles
// of 8), without string or vector overhead. This is the divisor of memory_ratio.
std::size_t RawBytes() {
  std::size_t n = 0;
  for (const auto& r : RawRows()) {
    for (const auto& t : r.Texts) n += t.size();
    n += r.Numbers.size() * sizeof(double);
  }
  return n;
}

// A dataset over the raw rows.
class TBenchDataSet : public TDataSet {
public:
  using TDataSet::TDataSet;

protected:
  void InternalOpen() override {
    // The definitions are added only while there are none, so opening the same dataset again does
    // not add the columns twice.
    if (FieldDefs()->Count() == 0) {
      for (int c = 0; c < kTexts; ++c) FieldDefs()->Add("T" + IntToStr(c), ftWideString, 20);
      for (int c = kTexts; c < 20; ++c) FieldDefs()->Add("N" + IntToStr(c), ftFloat);
    }
    ReserveRows(kRows);
    // One writer serves every row, so it is cleared before each one is filled.
    TRowWriter w(20);
    for (const auto& r : RawRows()) {
      w.Clear();
      for (int c = 0; c < kTexts; ++c) w.SetText(c, r.Texts[c]);
      for (int c = kTexts; c < 20; ++c) w.SetFloat(c, r.Numbers[c - kTexts]);
      AppendRow(w);
    }
  }
};

// The allocator's memory in use, its own mappings for large blocks included, and the large row
// pieces the data layer maps itself.
std::size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd + MappedRowMemory();
}

void Fill(benchmark::State& state) {
  // Generates the rows ahead of the loop; otherwise the first iteration would time their
  // generation as part of the plain copy.
  RawRows();
  double kelm = 0, raw = 0, ratio = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<TRawRow> copy = RawRows();
    benchmark::DoNotOptimize(copy.data());
    auto t1 = Clock::now();
    // Read while the plain copy is alive, and the copy outlives the second reading too, so it
    // cancels out of the difference. The dataset is constructed after this reading, so its own
    // memory counts as held, but before t2, so its construction is not timed.
    std::size_t before = HeapInUse();
    TBenchDataSet ds(nullptr);
    auto t2 = Clock::now();
    ds.Open();
    auto t3 = Clock::now();
    ratio = static_cast<double>(HeapInUse() - before) / static_cast<double>(RawBytes());
    // Assigned, not summed: the counters report the last iteration.
    raw = Ms(t0, t1);
    kelm = Ms(t2, t3);
  }
  bench::SetTimeCounters(state, raw, kelm);
  state.counters["memory_ratio"] = ratio;
}

void SortByText(benchmark::State& state) {
  TBenchDataSet ds(nullptr);
  ds.Open();
  double kelm = 0, raw = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<int> idx(kRows);
    std::iota(idx.begin(), idx.end(), 0);
    std::vector<String> keys;
    keys.reserve(kRows);
    // Each key is folded once before sorting, so the comparisons work on ready keys; the folding
    // is part of the plain side's time.
    for (const auto& r : RawRows()) keys.push_back(AnsiLowerCase(r.Texts[3]));
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    benchmark::DoNotOptimize(idx.data());
    auto t1 = Clock::now();
    ds.SetSort("T3");
    auto t2 = Clock::now();
    // Runs after t2 was taken, so it adds nothing to the measured sort.
    ds.SetSort("");
    raw = Ms(t0, t1);
    kelm = Ms(t1, t2);
  }
  bench::SetTimeCounters(state, raw, kelm);
}

void LocateLast(benchmark::State& state) {
  TBenchDataSet ds(nullptr);
  ds.Open();
  // Taken from the last row, so the plain loop passes over all the rows unless an earlier one
  // holds the same text in any case.
  const String key = RawRows().back().Texts[5];
  double kelm = 0, raw = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int found = -1;
    for (int i = 0; i < kRows; ++i)
      if (AnsiSameText(RawRows()[i].Texts[5], key)) {
        found = i;
        break;
      }
    benchmark::DoNotOptimize(found);
    auto t1 = Clock::now();
    // The return to the first row is inside the layer's time.
    ds.First();
    bool ok = ds.Locate("T5", key, {loCaseInsensitive});
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(ok);
    raw = Ms(t0, t1);
    kelm = Ms(t1, t2);
  }
  bench::SetTimeCounters(state, raw, kelm);
}

void WalkReadingFields(benchmark::State& state) {
  TBenchDataSet ds(nullptr);
  ds.Open();
  TField* text = ds.FieldByName("T1");
  // N12 is the third number column, the same value the plain loop reads as Numbers[2].
  TField* number = ds.FieldByName("N12");
  double kelm = 0, raw = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::size_t len = 0;
    double sum = 0;
    for (const auto& r : RawRows()) {
      // The text is copied so that the plain loop also pays for a string per row.
      String s = r.Texts[1];
      len += s.size();
      sum += r.Numbers[2];
    }
    benchmark::DoNotOptimize(len);
    benchmark::DoNotOptimize(sum);
    auto t1 = Clock::now();
    len = 0;
    sum = 0;
    // Keeps attached controls from being notified at each step; it must be paired with
    // EnableControls after the walk. Both calls are timed.
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
      len += text->AsString().size();
      sum += number->AsFloat();
    }
    ds.EnableControls();
    benchmark::DoNotOptimize(len);
    benchmark::DoNotOptimize(sum);
    auto t2 = Clock::now();
    raw = Ms(t0, t1);
    kelm = Ms(t1, t2);
  }
  bench::SetTimeCounters(state, raw, kelm);
}

}  // namespace

BENCHMARK(Fill)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByText)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateLast)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkReadingFields)->Iterations(3)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& r) {
    // The names given here must match the registered benchmarks, and memory_ratio the counter that
    // Fill sets.
    bench::PrintTimeRatio(r, "Fill", "fill of 100,000 rows of 20 columns against copying vectors", 3.0);
    bench::PrintRatio("memory the filled rows hold against the data size", r.Counter("Fill", "memory_ratio"), 3.0);
    bench::PrintTimeRatio(r, "SortByText", "sort by a text column against a stable sort of keys", 5.0);
    bench::PrintTimeRatio(r, "LocateLast", "locate of the last row without regard to case against a loop", 1.5);
    bench::PrintTimeRatio(r, "WalkReadingFields", "walk reading a text and a number field against a loop", 1.3);
  });
}
