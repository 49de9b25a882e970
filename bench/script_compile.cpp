// Compiling one long expression, in each of the four languages: a chain of "or" (and one of
// "and") over bracketed comparisons, `(x = 1) or (x = 2) or ...`, against a chain of "+" over
// bracketed sums of the same length and shape, `(x + 1) + (x + 2) + ...`. A generated condition
// (a report script's filter, a list of codes) is written this way, and the logical operators
// must compile as the arithmetic ones do: in time proportional to the chain's length. A chain
// that grew faster stands out by orders of magnitude at this size (20,000 terms took 19 s
// where the "+" chain took 40 ms).
// Aim: a 20,000-term "or" or "and" chain within 2 x of the 20,000-term "+" chain. The two
// trees differ only in what each operator node notes about its operands, once (PascalScript
// shows that part alone); but C++Script, BasicScript and JScript write every comparison between
// brackets of its own, so that their ranking of operators holds, and the chain over comparisons
// is the longer intermediate program: twelve elements a term against ten, about a third more
// instructions and a fifth more memory touched.
// Both sides are compiled in every iteration, paired (bench::MeasurePair), each in a script of
// its own with the modules installed, and each compile on a thread of its own, timed by that
// thread's processor time: a report compiles its script once, on memory the thread has not used
// for a compile before (a thread keeps what one compile's elements took for the next, up to a
// bound, and a loop of compiles on one thread would time the bound as much as the chain).
//
// Generated programs: the differential generator's long programs (kdiff::GenerateLong: globals,
// routines with parameters and locals of mixed kinds, nested routines, loops, case on numbers
// and texts, try, string and arithmetic expressions, calls of the system library) of about
// 1,000, 10,000 and 50,000 lines, compiled in each of the four languages against Lua 5.4
// loading (luaL_loadbuffer) the generator's Lua translation of the same program, its helpers
// included. Every iteration takes a new seed, so each compile meets a text neither side has
// seen; both sides compile on a fresh thread, timed by its processor time, and a fresh Lua
// state loads each text. Aim: within 3 x of Lua's load in every language and size (medians of
// 5 repetitions).
#include "BenchUtil.h"
#include "DiffProgram.h"
#include "script/fs_iscript.h"
#include "core/StringList.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr const auto& kLanguages = bench::kScriptLanguages;
constexpr int kLanguageCount = bench::kScriptLanguageCount;
enum TChain { chOr, chAnd, chPlus };
constexpr const char* kChainNames[] = {"or", "and", "+"};
constexpr int kTerms = 20000;

// The operator and the comparison (or "+") of the language, and the statement around them.
struct TLanguageText {
  const char* Or;
  const char* And;
  const char* Equal;
  const char* Head;  // declarations and the start of the assignment; %T% is b or n
  const char* Tail;
};

const TLanguageText kTexts[] = {
    {" or ", " and ", " = ", "var x, n: Integer; b: Boolean;\r\nbegin\r\n  %T% := ", "\r\nend."},
    {" || ", " && ", " == ", "int x, n; bool b;\r\n{\r\n  %T% = ", ";\r\n}"},
    {" Or ", " And ", " = ", "Dim x As Integer\r\nDim n As Integer\r\nDim b As Boolean\r\n%T% = ", "\r\n"},
    {" || ", " && ", " == ", "var x = 0, n, b;\r\n%T% = ", ";\r\n"},
};

// One assignment of a chain of Terms terms, on one line (a line end would end a Basic
// statement).
String ChainProgram(int Language, TChain Chain, int Terms) {
  const TLanguageText& t = kTexts[Language];
  String head = t.Head;
  head.replace(head.find("%T%"), 3, Chain == chPlus ? "n" : "b");
  const char* op = Chain == chOr ? t.Or : Chain == chAnd ? t.And : " + ";
  const char* inner = Chain == chPlus ? " + " : t.Equal;
  String s = head;
  s.reserve(head.size() + static_cast<std::size_t>(Terms) * 24);
  for (int i = 1; i <= Terms; ++i) {
    if (i > 1) s.append(op);
    s.append("(x").append(inner).append(std::to_string(i)).append(")");
  }
  return s + t.Tail;
}

// The processor seconds of compiling the script's text on a thread of its own, as a fresh
// thread (a report's worker, say) meets it; Compiled tells whether it compiled.
double CompileOnFreshThread(TfsScript& Script, bool& Compiled) {
  double seconds = -1;
  std::thread([&] {
    const double start = bench::PairClockSeconds(true);
    Compiled = Script.CompileSource();
    seconds = bench::PairClockSeconds(true) - start;
  }).join();
  return seconds;
}

// Compiles the program in a script of its own with the modules installed, as a report does.
class TCompileSide {
public:
  TCompileSide(int Language, TChain Chain, int Terms) : FSource(ChainProgram(Language, Chain, Terms)) {
    FScript.InstallModules();
    FScript.SetSyntaxType(kLanguages[Language]);
  }
  // The compile's seconds, or -1 after SkipWithError.
  double operator()(benchmark::State& state) {
    FScript.DiscardProgram();
    FScript.Lines()->SetText(FSource);
    bool compiled = false;
    const double seconds = CompileOnFreshThread(FScript, compiled);
    if (compiled) return seconds;
    state.SkipWithError((FScript.CompileError() + " at " + FScript.CompileErrorPos()).c_str());
    return -1;
  }

private:
  String FSource;
  TfsScript FScript{nullptr};
};

// range(0): the language; range(1): the logical operator (chOr or chAnd). A 20,000-term chain
// of it against the 20,000-term chain of "+".
void BM_LogicAgainstPlus(benchmark::State& state) {
  const int language = static_cast<int>(state.range(0));
  const auto chain = static_cast<TChain>(state.range(1));
  state.SetLabel(String(kLanguages[language]) + " " + kChainNames[chain]);
  TCompileSide logic(language, chain, kTerms), plus(language, chPlus, kTerms);
  bench::MeasurePair(state, [&] { return logic(state); }, [&] { return plus(state); });
}
BENCHMARK(BM_LogicAgainstPlus)
    ->ArgsProduct({{0, 1, 2, 3}, {chOr, chAnd}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- generated programs

constexpr int kGeneratedSizes[] = {1000, 10000, 50000};
constexpr double kGeneratedGoal = 3.0;

int LineCount(const std::string& Text) { return static_cast<int>(std::count(Text.begin(), Text.end(), '\n')); }

// Routines per PascalScript line of a long program, from a sample of 200 routines: the number
// of routines that makes a program of about Lines lines.
int RoutinesFor(int Lines) {
  static const double perLine = [] {
    const kdiff::Program p = kdiff::GenerateLong(1, 200);
    return 200.0 / LineCount(kdiff::Render(p, kdiff::Target::Pascal));
  }();
  return std::max(1, static_cast<int>(Lines * perLine + 0.5));
}

// Seeds no other iteration of the program takes.
std::atomic<std::uint64_t> NextSeed{1000};

// range(0): the language; range(1): the lines. Each iteration compiles a new program in the
// language and its Lua translation, in turns which goes first.
// A script set up for a generated program in Language, as a report sets up its own: the
// modules installed and the generator's Emit registered.
void PrepareGenerated(TfsScript& Script, int Language, const String& Text) {
  Script.InstallModules();
  Script.SetSyntaxType(kLanguages[Language]);
  Script.RegisterFunction("procedure Emit(v: Variant)",
                          [](TObject*, TClass, const String&, TfsMethodHelper*) { return Null(); }, "ctOther");
  Script.Lines()->SetText(Text);
}

void BM_CompileGenerated(benchmark::State& state) {
  const int language = static_cast<int>(state.range(0));
  const int routines = RoutinesFor(static_cast<int>(state.range(1)));
  double oursTotal = 0, luaTotal = 0;
  long long lines = 0, runs = 0;
  bool luaFirst = false;
  for (auto _ : state) {
    const kdiff::Program program = kdiff::GenerateLong(NextSeed++, routines);
    const String text = kdiff::Render(program, kdiff::Target(language));
    const std::string luaText = kdiff::LuaPrelude() + kdiff::RenderLuaPeer(program, kdiff::Target(language));
    lines += LineCount(text);
    TfsScript script(nullptr);
    PrepareGenerated(script, language, text);
    auto ours = [&] {
      bool compiled = false;
      const double seconds = CompileOnFreshThread(script, compiled);
      if (!compiled) {
        state.SkipWithError(("seed " + std::to_string(program.Seed) + ": " + script.CompileError() + " at " +
                             script.CompileErrorPos()).c_str());
        return -1.0;
      }
      return seconds;
    };
    auto lua = [&] {
      double seconds = -1;
      std::string error;
      std::thread([&] {
        lua_State* L = luaL_newstate();
        const double start = bench::PairClockSeconds(true);
        const int status = luaL_loadbuffer(L, luaText.data(), luaText.size(), "generated");
        seconds = bench::PairClockSeconds(true) - start;
        if (status != LUA_OK) error = lua_tostring(L, -1);
        lua_close(L);
      }).join();
      if (!error.empty()) {
        state.SkipWithError(("seed " + std::to_string(program.Seed) + ": Lua: " + error).c_str());
        return -1.0;
      }
      return seconds;
    };
    double o = 0, l = 0;
    if (luaFirst && (l = lua()) < 0) return;
    if ((o = ours()) < 0) return;
    if (!luaFirst && (l = lua()) < 0) return;
    luaFirst = !luaFirst;
    oursTotal += o;
    luaTotal += l;
    ++runs;
    state.SetIterationTime(o);
  }
  if (runs > 0 && luaTotal > 0) {
    bench::SetTimeCounters(state, luaTotal * 1e3 / runs, oursTotal * 1e3 / runs);
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(runs);
  }
}

// Iterations per repetition: a few programs for the small size, one for the largest.
void GeneratedArgs(benchmark::internal::Benchmark* B) {
  for (int l = 0; l < kLanguageCount; ++l)
    for (int lines : kGeneratedSizes) B->Args({l, lines});
}

BENCHMARK(BM_CompileGenerated)
    ->Apply(GeneratedArgs)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// --profile=LANGUAGE,LINES,RUNS compiles one generated program of the language (0
// PascalScript .. 3 JScript) RUNS times, each on a thread of its own, for a profiler; with
// LANGUAGE 4, Lua loads its Lua text instead.
int Profile(const char* Args) {
  int language = 0, lines = 0, runs = 0;
  if (std::sscanf(Args, "%d,%d,%d", &language, &lines, &runs) != 3 || language < 0 || language > 4) return 2;
  const kdiff::Program program = kdiff::GenerateLong(1, RoutinesFor(lines));
  if (language == 4) {
    const std::string luaText = kdiff::LuaPrelude() + kdiff::RenderLuaPeer(program, kdiff::Target::Pascal);
    for (int i = 0; i < runs; ++i) {
      lua_State* L = luaL_newstate();
      if (luaL_loadbuffer(L, luaText.data(), luaText.size(), "generated") != LUA_OK) return 1;
      lua_close(L);
    }
    return 0;
  }
  const String text = kdiff::Render(program, kdiff::Target(language));
  for (int i = 0; i < runs; ++i) {
    bool compiled = false;
    // Made and freed where the benchmark makes and frees it.
    TfsScript script(nullptr);
    PrepareGenerated(script, language, text);
    std::thread([&] {
      compiled = script.CompileSource();
      if (!compiled) std::fprintf(stderr, "%s at %s\n", script.CompileError().c_str(), script.CompileErrorPos().c_str());
    }).join();
    if (!compiled) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--profile=", 0) == 0) return Profile(argv[i] + 10);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    for (int l = 0; l < kLanguageCount; ++l) {
      for (TChain c : {chOr, chAnd}) {
        const std::string name = "BM_LogicAgainstPlus/" + std::to_string(l) + "/" + std::to_string(c) + "/manual_time";
        bench::PrintRatio(std::string("20,000-term ") + kChainNames[c] + " chain against 20,000-term + chain, compiled, " +
                              kLanguages[l],
                          times.Counter(name, "time_ratio"), 2.0);
      }
    }
    for (int l = 0; l < kLanguageCount; ++l)
      for (int lines : kGeneratedSizes) {
        const std::string name = "BM_CompileGenerated/" + std::to_string(l) + "/" + std::to_string(lines) + "/iterations:3/repeats:5/manual_time";
        bench::PrintRatio(std::string("compile generated ") + kLanguages[l] + " " + std::to_string(lines) + " lines",
                          times.Counter(name, "time_ratio"), kGeneratedGoal);
      }
  });
}
