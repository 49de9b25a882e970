#pragma once
// What the benchmark programs share: a clock for timing both sides of a comparison inside one
// loop, the counters that report such a pair, and a console report that remembers each
// benchmark's time so a program can print its ratios under the table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <time.h>

#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

// The script languages, in the order the script benchmarks number them (their argument);
// PascalScript, the first, is the baseline where one is compared with another.
inline constexpr const char* kScriptLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
inline constexpr int kScriptLanguageCount = 4;

// A file of this process's own in the temporary folder (Name with the process id before its
// extension): programs run side by side must not write or delete each other's files.
inline std::string ProcessTempFile(const std::string& Name) {
  const std::size_t dot = Name.rfind('.');
  const std::string stem = dot == std::string::npos ? Name : Name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : Name.substr(dot);
  return (std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + ext)).string();
}

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The counters of a benchmark that does the same work raw and through the layer.
inline void SetTimeCounters(benchmark::State& state, double rawMs, double kelmMs) {
  state.counters["raw_ms"] = rawMs;
  state.counters["kelm_ms"] = kelmMs;
  state.counters["time_ratio"] = kelmMs / rawMs;
}

// How MeasurePair takes its turns.
struct TPairOptions {
  int Block = 1;        // timed runs of each side in a row, per iteration
  bool WarmUp = true;   // one untimed run before each side's block
  bool CpuTime = false; // the thread's processor time instead of the wall clock
};

// The clock of MeasurePair, in seconds; PairRun: one run of a side, timed (see MeasurePair).
inline double PairClockSeconds(bool CpuTime) {
  if (CpuTime) {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

template <class FSide> double PairRun(FSide& Side, bool CpuTime) {
  if constexpr (std::is_same_v<decltype(Side()), double>) {
    return Side();
  } else {
    const double start = PairClockSeconds(CpuTime);
    if (!Side()) return -1;
    return PairClockSeconds(CpuTime) - start;
  }
}

// Times both sides of a comparison in every iteration, in turns: this iteration one side goes
// first, the next the other. Two benchmarks run minutes apart on a shared machine meet
// different loads; paired this way both sides meet the same one. Each side's turn is an
// untimed run that brings its data back into the caches (the other side's turn has just
// pushed them out), then Block timed runs in a row, so each side is timed as warm as it
// would be in a loop of its own.
//
// A side is a callable doing one run. Returning bool, it is timed whole and false stops the
// benchmark (after it called SkipWithError). Returning double, it timed itself (for a run
// with untimed set-up) and gives its seconds, or a negative number to stop.
// The iteration's time is our side's block (register with UseManualTime); the counters are
// those of SetTimeCounters, per run, with time_ratio the ratio of the two sides' totals.
template <class FOurs, class FBase>
void MeasurePair(benchmark::State& state, FOurs&& Ours, FBase&& Base, TPairOptions Options = {}) {
  double oursTotal = 0, baseTotal = 0;
  long long runs = 0;
  bool baseFirst = false;
  // One side's turn: its seconds for the block, or a negative number to stop.
  auto turn = [&Options](auto& Side) {
    if (Options.WarmUp && PairRun(Side, Options.CpuTime) < 0) return -1.0;
    double total = 0;
    for (int i = 0; i < Options.Block; ++i) {
      const double seconds = PairRun(Side, Options.CpuTime);
      if (seconds < 0) return -1.0;
      total += seconds;
    }
    return total;
  };
  for (auto _ : state) {
    double base = 0;
    if (baseFirst && (base = turn(Base)) < 0) return;
    const double ours = turn(Ours);
    if (ours < 0) return;
    if (!baseFirst && (base = turn(Base)) < 0) return;
    baseFirst = !baseFirst;
    oursTotal += ours;
    baseTotal += base;
    runs += Options.Block;
    state.SetIterationTime(ours);
  }
  if (runs > 0 && baseTotal > 0) SetTimeCounters(state, baseTotal * 1e3 / runs, oursTotal * 1e3 / runs);
}

// The usual console table; it also keeps the time per iteration of every benchmark that
// completed, in nanoseconds whatever unit the run is shown in, so times of different units
// compare. A benchmark run several times (--benchmark_repetitions) is read from the median of
// its repetitions, times and counters alike: the repetitions arrive one by one before their
// aggregates, and keeping whichever came last would make each ratio the chance of one run.
class TTimesReporter : public benchmark::ConsoleReporter {
public:
  // No colours: the table's last colour reset would otherwise stand in front of the first
  // ratio line and break "<what>  <R> x" for whoever reads the lines.
  TTimesReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) Keep(r);
    ConsoleReporter::ReportRuns(runs);
  }

  // A counter of the benchmark function named Function (its last run, the median of its
  // repetitions), or of one benchmark by its whole name with its arguments; 0 when missing.
  double Counter(const std::string& function, const std::string& counter) const {
    auto f = FCounters.find(function);
    if (f == FCounters.end()) return 0;
    auto c = f->second.find(counter);
    return c == f->second.end() ? 0 : c->second;
  }

  // Whether any benchmark of the function named Function ran, failed ones included (a filter
  // may leave a function out).
  bool Ran(const std::string& function) const { return FRan.count(function) > 0; }

  // Nanoseconds per iteration; 0 for a benchmark that did not run or failed.
  double Time(const std::string& name) const {
    auto it = FTimes.find(name);
    return it == FTimes.end() ? 0 : it->second;
  }

  // Time(ours) / Time(base); 0 when either is missing.
  double Ratio(const std::string& ours, const std::string& base) const {
    double a = Time(ours), b = Time(base);
    return a > 0 && b > 0 ? a / b : 0;
  }

private:
  // A repetition stands until its benchmark's median arrives; the median then stays.
  void Keep(const Run& r) {
    FRan.insert(r.run_name.function_name);
    if (r.error_occurred) return;
    const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
    if (r.run_type != Run::RT_Iteration && !median) return;
    const std::string name = r.run_name.str();
    if (!median && FMedians.count(name)) return;
    if (median) FMedians.insert(name);
    FTimes[name] = r.GetAdjustedRealTime() * UnitToNs(r.time_unit);
    for (const auto& [counter, value] : r.counters) {
      FCounters[r.run_name.function_name][counter] = value.value;
      FCounters[name][counter] = value.value;
    }
  }

  static double UnitToNs(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  std::map<std::string, double> FTimes;
  std::map<std::string, std::map<std::string, double>> FCounters;
  std::set<std::string> FMedians;  // benchmarks whose median has been kept
  std::set<std::string> FRan;      // functions with a benchmark reported, failed or not
};

// Every ratio a benchmark program reports goes on a line of its own in one format, so a reader
// (and a script) sees at once which ratios hold:
//   <what it compares>  <R> x (goal <G> x)
// A ratio of 0 (a benchmark that did not run) prints nothing.
inline void PrintRatio(const std::string& what, double ratio, double goal) {
  if (!(ratio > 0)) return;
  double tenths = goal * 10;
  const char* goalFormat = tenths == static_cast<double>(static_cast<long long>(tenths)) ? "%.1f" : "%.2f";
  char goalText[32];
  std::snprintf(goalText, sizeof goalText, goalFormat, goal);
  std::printf("%s  %.2f x (goal %s x)\n", what.c_str(), ratio, goalText);
}

// A ratio of two benchmark functions' times, as the table of a program's ratios holds it.
struct TRatioRow {
  const char* What;
  const char* Ours;
  const char* Base;
  double Goal;
};

// Each row's ratio of Ours to Base, a line each.
inline void PrintRatioRows(const TTimesReporter& reporter, std::initializer_list<TRatioRow> rows) {
  for (const TRatioRow& r : rows) PrintRatio(r.What, reporter.Ratio(r.Ours, r.Base), r.Goal);
}

// The time_ratio counter (see SetTimeCounters) of the benchmark function Function, as a ratio line.
inline void PrintTimeRatio(const TTimesReporter& reporter, const std::string& function, const std::string& what,
                           double goal) {
  PrintRatio(what, reporter.Counter(function, "time_ratio"), goal);
}

// The body of a benchmark program's main: runs what the command line selects through a
// TTimesReporter (or a Reporter derived from it that keeps more), then hands it to PrintRatios.
//
// Repetitions are run interleaved, in a shuffled order of all benchmarks' repetitions, unless
// the command line says otherwise: this machine's speed drifts by up to half over minutes, and
// with all repetitions of one side run before all of the other a slow stretch lands on one
// side of a ratio only. Interleaved, the repetitions of both sides spread over the program's
// whole run, and their medians see the same mix of fast and slow stretches. Each repetition
// runs as many iterations as it would in order: the count is found by a benchmark's first
// repetition and kept for the others.
template <class Reporter = TTimesReporter, class F> int RunBenchmarks(int argc, char** argv, F PrintRatios) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool chosen = false;
  for (char* a : args) chosen = chosen || std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  if (!chosen) args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A PrintRatios that answers false found the runs unfit to compare: the program fails.
  int status = 0;
  if constexpr (std::is_void_v<std::invoke_result_t<F&, const Reporter&>>) PrintRatios(reporter);
  else status = PrintRatios(reporter) ? 0 : 1;
  benchmark::Shutdown();
  return status;
}

}  // namespace bench
