// A sorted string list built line by line, as the grid's filter row and many callers build
// one: 100,000 Chinese names added one by one to a sorted list against the same names added
// to an unsorted list and sorted once (goal 2x); 1,000,000 names against 100,000 added one by
// one, which grows as n log n (goal 15x; the one sort's growth is printed beside it, as what
// this machine's memory makes of ten times the lines); and the memory a sorted list keeps for its searches
// beside its lines, against the lines' own (goal 1x: the keys no bigger than the texts).
// Times are the thread's processor time: the work is one thread's, and a machine shared with
// other work gives the wall clock's seconds to others at random.
// Both sizes run on a heap that keeps what it was given: by default the heap hands a block of
// more than 32 MB (the million lines' pool) back to the system when it is freed, and the next
// run takes it fresh, a page fault and a page cleared by the system for every 4 KB, while the
// 100,000 lines' blocks are taken again from the heap. The growth compared is the list's own;
// what fresh memory adds to the million is printed beside it.
#include "BenchNames.h"
#include "BenchUtil.h"
#include "core/Classes.h"
#include "core/HugePages.h"
#include "core/StrUtils.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

// The thread's processor seconds.
double Now() { return bench::PairClockSeconds(true); }

// The heap keeps what it is given (see above); blocks from kFreshBlocks bytes are the system's.
constexpr int kFreshBlocks = 128 * 1024;
void KeepHeap() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

const std::vector<String>& Names(int Count) {
  static const std::vector<String> small = bench::ChineseNames(100000, 109), large = bench::ChineseNames(1000000, 110);
  return Count == 100000 ? small : large;
}

// Each name added to a sorted list that accepts duplicates (so both sides hold every name);
// the seconds of the adds. The list is checked in order and freed untimed.
double SortedAdds(int Count, bool& Right) {
  const std::vector<String>& names = Names(Count);
  auto list = std::make_unique<TStringList>();
  list->SetSorted(true);
  list->SetDuplicates(dupAccept);
  const double t0 = Now();
  for (const String& name : names) list->Add(name);
  const double seconds = Now() - t0;
  Right = Right && list->Count() == Count && AnsiCompareText((*list)[0], (*list)[Count / 2]) <= 0 &&
          AnsiCompareText((*list)[Count / 2], (*list)[Count - 1]) <= 0;
  return seconds;
}

// Each name added to an unsorted list, then the list sorted once; the seconds of both.
double AddsAndSort(int Count, bool& Right) {
  const std::vector<String>& names = Names(Count);
  auto list = std::make_unique<TStringList>();
  const double t0 = Now();
  for (const String& name : names) list->Add(name);
  list->Sort();
  const double seconds = Now() - t0;
  Right = Right && list->Count() == Count && AnsiCompareText((*list)[0], (*list)[Count - 1]) <= 0;
  return seconds;
}

void SortedAddAgainstAddAndSort(benchmark::State& state) {
  bool right = true;
  bench::MeasurePair(state, [&] { return SortedAdds(100000, right); }, [&] { return AddsAndSort(100000, right); });
  if (!right) state.SkipWithError("wrong order");
}

// Both sides on the heap as it stands after a run of each (see above).
void SortedAddGrowth(benchmark::State& state) {
  bool right = true;
  bench::MeasurePair(state, [&] { return SortedAdds(1000000, right); }, [&] { return SortedAdds(100000, right); });
  if (!right) state.SkipWithError("wrong order");
}

// The million lines on memory taken fresh from the system each time, against the same on the
// heap that kept it: what the system's clearing of new pages adds.
void FreshMemoryCost(benchmark::State& state) {
  bool right = true;
  bench::MeasurePair(
      state,
      [&] {
        mallopt(M_MMAP_THRESHOLD, kFreshBlocks);
        mallopt(M_TRIM_THRESHOLD, 0);
        malloc_trim(0);
        const double seconds = SortedAdds(1000000, right);
        KeepHeap();
        return seconds;
      },
      [&] { return SortedAdds(1000000, right); });
  if (!right) state.SkipWithError("wrong order");
}

// The same growth of the one sort, for comparison: what the machine's memory makes of ten
// times the lines.
void AddAndSortGrowth(benchmark::State& state) {
  bool right = true;
  bench::MeasurePair(state, [&] { return AddsAndSort(1000000, right); }, [&] { return AddsAndSort(100000, right); });
  if (!right) state.SkipWithError("wrong order");
}

// Bytes the heap holds (its arena's and its mapped blocks') for what Make builds, kept alive
// while measured, and the huge pages a long list maps beside the heap, whole.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd + hugepages::MappedBytes();
}
template <class F> double HeapBytes(F Make) {
  malloc_trim(0);
  const std::size_t before = HeapInUse();
  auto kept = Make();
  const std::size_t after = HeapInUse();
  benchmark::DoNotOptimize(kept.get());
  return static_cast<double>(after) - static_cast<double>(before);
}

// The lines' own memory: an unsorted list of the names, added one by one. The keys': what the
// same list built sorted, line by line, holds beyond that.
void KeysMemory(benchmark::State& state) {
  const auto& names = Names(100000);
  double lines = 0, sorted = 0;
  for (auto _ : state) {
    lines = HeapBytes([&] {
      auto l = std::make_unique<TStringList>();
      for (const String& n : names) l->Add(n);
      return l;
    });
    sorted = HeapBytes([&] {
      auto l = std::make_unique<TStringList>();
      l->SetSorted(true);
      l->SetDuplicates(dupAccept);
      for (const String& n : names) l->Add(n);
      return l;
    });
  }
  state.counters["line_bytes"] = lines / static_cast<double>(names.size());
  state.counters["key_bytes"] = (sorted - lines) / static_cast<double>(names.size());
}

}  // namespace

// Each ratio is the median of its repetitions' (each repetition one paired turn of both sides,
// or five at 100,000 lines, whose single runs are short), so one run the machine slowed, on
// either side, moves no figure.
BENCHMARK(SortedAddAgainstAddAndSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(SortedAddGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(FreshMemoryCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AddAndSortGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(KeysMemory)->Iterations(1);

int main(int argc, char** argv) {
  KeepHeap();
  // The names are made before any run: made by the first run that asks for them, they fell
  // into its timed seconds.
  Names(100000);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& r) {
    bench::PrintTimeRatio(r, "SortedAddAgainstAddAndSort",
                          "100,000 Chinese names added one by one to a sorted list against added and sorted once", 2.0);
    bench::PrintTimeRatio(r, "SortedAddGrowth", "1,000,000 names added one by one to a sorted list against 100,000", 15.0);
    bench::PrintTimeRatio(r, "AddAndSortGrowth", "1,000,000 names added and sorted once against 100,000", 15.0);
    const double fresh = r.Counter("FreshMemoryCost", "time_ratio");
    if (fresh > 0)
      std::printf("the system's price for new pages: 1,000,000 names added one by one on fresh memory take %.2f times their time on the heap's own\n", fresh);
    const double lines = r.Counter("KeysMemory", "line_bytes"), keys = r.Counter("KeysMemory", "key_bytes");
    if (lines > 0) {
      std::printf("a sorted list's lines: %.0f bytes a line; what it keeps for its searches beside them: %.0f bytes a line\n", lines, keys);
      bench::PrintRatio("the memory a sorted list keeps for its searches against its lines' own", keys / lines, 1.0);
    }
  });
}
