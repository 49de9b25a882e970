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
#include "BenchUtil.h"
#include "script/fs_iscript.h"
#include "core/StringList.h"

#include <benchmark/benchmark.h>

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
    double seconds = -1;
    bool compiled = false;
    std::thread([&] {
      const double start = bench::PairClockSeconds(true);
      compiled = FScript.CompileSource();
      seconds = bench::PairClockSeconds(true) - start;
    }).join();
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

}  // namespace

int main(int argc, char** argv) {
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
  });
}
