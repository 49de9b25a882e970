// Small programs in each of the four script languages against Lua 5.4, warm and in a fresh
// process per run, and the first three of them in JScript against Duktape:
//   fib(27)           recursive calls;
//   sum to 3,000,000  a Variant accumulator that leaves 32 bits (4,500,001,500,000);
//   100,000 appends   a string grown one character at a time;
// then a table of loop bodies, each the whole body of a counted loop:
//   appends of two and three pieces (s := s + 'x' + 'y'), an append through a temporary
//   (t := s + 'x'; s := t), Integer and float accumulation, an array read and an array write, a
//   call of a script function, a character of a string.
// The peers run on their fast paths: Lua with locals, its chunk loaded once, building strings
// the way Lua builds a long string (t[#t+1] = 'x' and one table.concat, whatever the body's
// shape); Duktape with the program as the body of a function, compiled once, so its variables
// are locals. Compiling stays outside the timing on every side.
// Warm: one compiled program run over and over in this process. Fresh: this program starts
// itself once per run, as a report script meets the heap in a new process, and reads the time
// the run took (process start and compile not timed). Against Lua, each run of a language is
// paired with a run of Lua's taken right before or after it, so both sides of a ratio meet the
// same load. Each run's result must be the expected
// one, on every side. Times are the processor time the run took, on both sides: the machines
// these run on are shared, and the wall clock of a busy one measures its other work too. Aim:
// every program within 2 x of Lua in every language, warm and fresh; JScript within 1 x of
// Duktape.
#include "BenchUtil.h"
#include "FreshProcess.h"
#include "script/fs_iscript.h"
#include "core/StringList.h"
#include "core/Variant.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <duktape.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


namespace {

constexpr const char* kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
constexpr int kLanguageCount = 4;
constexpr int kRepetitions = 5;
constexpr int kFreshRepetitions = 7;

struct TProgram {
  const char* Name;
  const char* Text[kLanguageCount];  // by kLanguages
  const char* Lua;                    // a chunk returning the result
  const char* Duktape;                // a function returning the result; nullptr: not run
  String (*Expected)();               // what every side must answer, as text
  const char* ResultVar = "s";        // the scripts' variable holding the result
};

String Fib27() { return "196418"; }
String SumTo3M() { return "4500001500000"; }
String Xs() { return String(100000, 'x'); }
String XYs() {
  String r;
  for (int i = 0; i < 100000; ++i) r += "xy";
  return r;
}
String XYZs() {
  String r;
  for (int i = 0; i < 100000; ++i) r += "xyz";
  return r;
}
// 1 + 2 + ... + 9 + 0 per ten rounds, 300,000 times.
String SumOfRemainders() { return "13500000"; }
// i / 2 for i up to 1,000,000: 1,000,000 * 1,000,001 / 4.
String HalvesTo1M() { return "250000250000"; }
// The remainders by ten again, 100,000 times 45.
String ArrayReads() { return "4500000"; }
// The last i of each remainder: 999,991 to 999,999 and 1,000,000.
String ArrayWrites() { return "9999955"; }
// i mod 3 for i up to 1,000,000: 333,333 times 1 + 2, and 1 for the last.
String CallRemainders() { return "1000000"; }
// Every tenth character read is the first one.
String FirstChars() { return "100000"; }

// Typed where the language declares types and the value fits them; the sum's accumulator is a
// Variant everywhere, as no 32-bit type holds the total.
const TProgram kPrograms[] = {
    {"fib(27)",
     {"var s: Integer;\r\nfunction Fib(n: Integer): Integer;\r\nbegin\r\n  if n < 2 then Result := n else "
      "Result := Fib(n - 1) + Fib(n - 2)\r\nend;\r\nbegin\r\n  s := Fib(27)\r\nend.",
      "int s;\r\nint Fib(int n) {\r\n  if (n < 2) return n;\r\n  return Fib(n - 1) + Fib(n - 2);\r\n}\r\n{\r\n"
      "  s = Fib(27);\r\n}",
      "Function Fib(n)\r\n  If n < 2 Then Return n\r\n  Return Fib(n - 1) + Fib(n - 2)\r\nEnd Function\r\ns = Fib(27)",
      "function Fib(n) {\r\n  if (n < 2) return n;\r\n  return Fib(n - 1) + Fib(n - 2);\r\n}\r\ns = Fib(27);"},
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)",
     "function () { function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); } return Fib(27); }", Fib27},
    {"sum to 3,000,000",
     {"var s: Variant; i: Integer;\r\nbegin\r\n  s := 0;\r\n  for i := 1 to 3000000 do s := s + i\r\nend.",
      "Variant s; int i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 3000000; i++) s = s + i;\r\n}",
      "s = 0\r\nFor i = 1 To 3000000\r\n  s = s + i\r\nNext",
      "var s = 0;\r\nfor (var i = 1; i <= 3000000; i++) s = s + i;"},
     "local s = 0 for i = 1, 3000000 do s = s + i end return s",
     "function () { var s = 0; for (var i = 1; i <= 3000000; i++) s = s + i; return s; }", SumTo3M},
    {"100,000 appends",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do s := s + 'x'\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\";\r\n}",
      "s = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\"\r\nNext",
      "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\";"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' end return table.concat(t)",
     "function () { var s = ''; for (var i = 1; i <= 100000; i++) s = s + 'x'; return s; }", Xs},
    // ---- the table of loop bodies
    {"appends of two pieces",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do s := s + 'x' + 'y'\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\" + \"y\";\r\n}",
      "Dim s As String\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\" & \"y\"\r\nNext",
      "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\" + \"y\";"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' t[#t + 1] = 'y' end return table.concat(t)", nullptr, XYs},
    {"appends of three pieces",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do s := s + 'x' + 'y' + 'z'\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\" + \"y\" + \"z\";\r\n}",
      "Dim s As String\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\" & \"y\" & \"z\"\r\nNext",
      "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\" + \"y\" + \"z\";"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' t[#t + 1] = 'y' t[#t + 1] = 'z' end return table.concat(t)",
     nullptr, XYZs},
    {"an append through a temporary",
     {"var s, t: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do\r\n  begin\r\n"
      "    t := s + 'x';\r\n    s := t\r\n  end\r\nend.",
      "string s, t; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) {\r\n    t = s + \"x\";\r\n"
      "    s = t;\r\n  }\r\n}",
      "Dim s As String\r\nDim t As String\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  t = s & \"x\"\r\n  s = t\r\nNext",
      "var s = \"\", t;\r\nfor (var i = 1; i <= 100000; i++) {\r\n  t = s + \"x\";\r\n  s = t;\r\n}"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' end return table.concat(t)", nullptr, Xs},
    {"Integer accumulation",
     {"var s, i: Integer;\r\nbegin\r\n  s := 0;\r\n  for i := 1 to 3000000 do s := s + i mod 10\r\nend.",
      "int s, i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 3000000; i++) s = s + i % 10;\r\n}",
      "Dim s As Integer\r\nDim i As Integer\r\ns = 0\r\nFor i = 1 To 3000000\r\n  s = s + i Mod 10\r\nNext",
      "var s = 0;\r\nfor (var i = 1; i <= 3000000; i++) s = s + i % 10;"},
     "local s = 0 for i = 1, 3000000 do s = s + i % 10 end return s", nullptr, SumOfRemainders},
    {"float accumulation",
     {"var s: Double; i: Integer;\r\nbegin\r\n  s := 0;\r\n  for i := 1 to 1000000 do s := s + i / 2\r\nend.",
      "float s; int i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 1000000; i++) s = s + i / 2;\r\n}",
      "Dim s As Double\r\nDim i As Integer\r\ns = 0\r\nFor i = 1 To 1000000\r\n  s = s + i / 2\r\nNext",
      "var s = 0;\r\nfor (var i = 1; i <= 1000000; i++) s = s + i / 2;"},
     "local s = 0 for i = 1, 1000000 do s = s + i / 2 end return math.tointeger(s)", nullptr, HalvesTo1M},
    {"an array read",
     {"var s, i: Integer; a: array[0..9] of Integer;\r\nbegin\r\n  for i := 0 to 9 do a[i] := i;\r\n  s := 0;\r\n"
      "  for i := 1 to 1000000 do s := s + a[i mod 10]\r\nend.",
      "int s, i; int a[10];\r\n{\r\n  for (i = 0; i < 10; i++) a[i] = i;\r\n  s = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) s = s + a[i % 10];\r\n}",
      "Dim a[10]\r\nDim s As Integer\r\nDim i As Integer\r\nFor i = 0 To 9\r\n  a[i] = i\r\nNext\r\ns = 0\r\n"
      "For i = 1 To 1000000\r\n  s = s + a[i Mod 10]\r\nNext",
      "var a[10], s = 0, i;\r\nfor (i = 0; i < 10; i++) a[i] = i;\r\nfor (i = 1; i <= 1000000; i++) s = s + a[i % 10];"},
     "local a = {} for i = 0, 9 do a[i] = i end local s = 0 for i = 1, 1000000 do s = s + a[i % 10] end return s", nullptr,
     ArrayReads},
    {"an array write",
     {"var s, i: Integer; a: array[0..9] of Integer;\r\nbegin\r\n  for i := 1 to 1000000 do a[i mod 10] := i;\r\n"
      "  s := 0;\r\n  for i := 0 to 9 do s := s + a[i]\r\nend.",
      "int s, i; int a[10];\r\n{\r\n  for (i = 1; i <= 1000000; i++) a[i % 10] = i;\r\n  s = 0;\r\n"
      "  for (i = 0; i < 10; i++) s = s + a[i];\r\n}",
      "Dim a[10]\r\nDim s As Integer\r\nDim i As Integer\r\nFor i = 1 To 1000000\r\n  a[i Mod 10] = i\r\nNext\r\n"
      "s = 0\r\nFor i = 0 To 9\r\n  s = s + a[i]\r\nNext",
      "var a[10], s = 0, i;\r\nfor (i = 1; i <= 1000000; i++) a[i % 10] = i;\r\nfor (i = 0; i < 10; i++) s = s + a[i];"},
     "local a = {} for i = 1, 1000000 do a[i % 10] = i end local s = 0 for i = 0, 9 do s = s + a[i] end return s", nullptr,
     ArrayWrites},
    {"a call per round",
     {"var s, i: Integer;\r\nfunction F(x: Integer): Integer;\r\nbegin\r\n  Result := x mod 3\r\nend;\r\nbegin\r\n"
      "  s := 0;\r\n  for i := 1 to 1000000 do s := s + F(i)\r\nend.",
      "int s, i;\r\nint F(int x) {\r\n  return x % 3;\r\n}\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 1000000; i++) s = s + F(i);\r\n}",
      "Function F(x As Integer) As Integer\r\n  Return x Mod 3\r\nEnd Function\r\nDim s As Integer\r\nDim i As Integer\r\n"
      "s = 0\r\nFor i = 1 To 1000000\r\n  s = s + F(i)\r\nNext",
      "function F(x) {\r\n  return x % 3;\r\n}\r\nvar s = 0;\r\nfor (var i = 1; i <= 1000000; i++) s = s + F(i);"},
     "local function F(x) return x % 3 end local s = 0 for i = 1, 1000000 do s = s + F(i) end return s", nullptr,
     CallRemainders},
    {"a character of a string",
     {"var s: String; n, i: Integer;\r\nbegin\r\n  s := 'abcdefghij';\r\n  n := 0;\r\n"
      "  for i := 1 to 1000000 do if s[i mod 10 + 1] = 'a' then n := n + 1\r\nend.",
      "string s; int n, i;\r\n{\r\n  s = \"abcdefghij\";\r\n  n = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) if (s[i % 10 + 1] == \"a\") n++;\r\n}",
      "Dim s As String\r\nDim n As Integer\r\nDim i As Integer\r\ns = \"abcdefghij\"\r\nn = 0\r\n"
      "For i = 1 To 1000000\r\n  If s[i Mod 10 + 1] = \"a\" Then n = n + 1\r\nNext",
      "var s = \"abcdefghij\", n = 0;\r\nfor (var i = 1; i <= 1000000; i++) if (s[i % 10 + 1] == \"a\") n++;"},
     "local s = 'abcdefghij' local n = 0 for i = 1, 1000000 do if s:byte(i % 10 + 1) == 97 then n = n + 1 end end "
     "return n",
     nullptr, FirstChars, "n"},
};
constexpr int kProgramCount = sizeof kPrograms / sizeof kPrograms[0];

String Expected(int Program) { return kPrograms[Program].Expected(); }

// ---- the three sides: compile (untimed), run, read the result

class TScriptSide {
public:
  TScriptSide(int Program, int Language) : FScript(nullptr), FResultVar(kPrograms[Program].ResultVar) {
    FScript.InstallModules();
    FScript.SetSyntaxType(kLanguages[Language]);
    FScript.Lines()->SetText(kPrograms[Program].Text[Language]);
    if (!FScript.CompileSource()) FError = FScript.CompileError() + " at " + FScript.CompileErrorPos();
  }
  const String& Error() const { return FError; }
  void Run() { FScript.RunProgram(); }
  String Result() {
    TfsCustomVariable* s = FScript.LookupName(FResultVar);
    return s ? VarToStr(s->FetchValue()) : "(no " + FResultVar + ")";
  }

private:
  TfsScript FScript;
  String FResultVar;
  String FError;
};

class TLuaSide {
public:
  explicit TLuaSide(int Program) : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (luaL_loadstring(L, kPrograms[Program].Lua) != 0) FError = lua_tostring(L, -1);
  }
  ~TLuaSide() { lua_close(L); }
  const String& Error() const { return FError; }
  // Leaves the result on the stack for Result; Run drops the one before.
  void Run() {
    if (FHasResult) lua_pop(L, 1);
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 1, 0) != 0) FError = lua_tostring(L, -1);
    FHasResult = true;
  }
  String Result() {
    size_t n = 0;
    const char* s = luaL_tolstring(L, -1, &n);
    String r(s, n);
    lua_pop(L, 1);
    return r;
  }

private:
  lua_State* L;
  String FError;
  bool FHasResult = false;
};

class TDuktapeSide {
public:
  explicit TDuktapeSide(int Program) : FCtx(duk_create_heap_default()) {
    if (duk_pcompile_string(FCtx, DUK_COMPILE_FUNCTION, kPrograms[Program].Duktape) != 0)
      FError = duk_safe_to_string(FCtx, -1);
  }
  ~TDuktapeSide() { duk_destroy_heap(FCtx); }
  const String& Error() const { return FError; }
  void Run() {
    if (FHasResult) duk_pop(FCtx);
    duk_dup(FCtx, -1);
    if (duk_pcall(FCtx, 0) != 0) FError = duk_safe_to_string(FCtx, -1);
    FHasResult = true;
  }
  String Result() { return duk_safe_to_string(FCtx, -1); }

private:
  duk_context* FCtx;
  String FError;
  bool FHasResult = false;
};

// Side: 0 to 3 a script language, 4 Lua, 5 Duktape.
constexpr int kLua = 4, kDuktape = 5;

const char* SideName(int Side) { return Side < kLanguageCount ? kLanguages[Side] : Side == kLua ? "Lua 5.4" : "Duktape"; }

// Processor time of this thread, in seconds.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class TSide>
void MeasureWarm(benchmark::State& state, TSide& Side, int Program) {
  if (!Side.Error().empty()) {
    state.SkipWithError(Side.Error().c_str());
    return;
  }
  for (auto _ : state) {
    const double start = CpuSeconds();
    Side.Run();
    state.SetIterationTime(CpuSeconds() - start);
  }
  if (!Side.Error().empty()) {
    state.SkipWithError(Side.Error().c_str());
    return;
  }
  const String r = Side.Result();
  if (r != Expected(Program)) state.SkipWithError(("result " + r.substr(0, 40) + " is not the expected one").c_str());
}

// A language's runs paired with Lua's in every iteration (bench::MeasurePair): the ratio is
// taken in the same stretch of the machine's load, which benchmarks run minutes apart are not.
// The programs' data are small and their runs long, so no run warms up the caches first.
void MeasureAgainstLua(benchmark::State& state, TScriptSide& Ours, TLuaSide& Lua, int Program) {
  for (const String* e : {&Ours.Error(), &Lua.Error()})
    if (!e->empty()) {
      state.SkipWithError(e->c_str());
      return;
    }
  bench::MeasurePair(
      state, [&Ours] { return Ours.Run(), true; }, [&Lua] { return Lua.Run(), true; },
      {.Block = 1, .WarmUp = false, .CpuTime = true});
  for (const String* e : {&Ours.Error(), &Lua.Error()})
    if (!e->empty()) {
      state.SkipWithError(e->c_str());
      return;
    }
  for (const String& r : {Ours.Result(), Lua.Result()})
    if (r != Expected(Program)) {
      state.SkipWithError(("result " + r.substr(0, 40) + " is not the expected one").c_str());
      return;
    }
}

// range(0): the program; range(1): the side.
void BM_Warm(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  state.SetLabel(String(kPrograms[program].Name) + " " + SideName(side));
  if (side < kLanguageCount) {
    TScriptSide s(program, side);
    TLuaSide lua(program);
    MeasureAgainstLua(state, s, lua, program);
  } else if (side == kLua) {
    TLuaSide s(program);
    MeasureWarm(state, s, program);
  } else {
    TDuktapeSide s(program);
    MeasureWarm(state, s, program);
  }
}
// Every program with each side that runs it (Duktape only where the program has its text).
void EverySide(benchmark::internal::Benchmark* B) {
  for (int p = 0; p < kProgramCount; ++p)
    for (int side = 0; side <= kDuktape; ++side)
      if (side != kDuktape || kPrograms[p].Duktape) B->Args({p, side});
}

BENCHMARK(BM_Warm)
    ->Apply(EverySide)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- fresh processes: the child runs once and prints the seconds, or a negative number after a
// line on stderr when the run went wrong

template <class TSide>
int RunChild(TSide& Side, int Program, int SideNumber) {
  if (Side.Error().empty()) {
    const double start = CpuSeconds();
    Side.Run();
    const double seconds = CpuSeconds() - start;
    const String r = Side.Error().empty() ? Side.Result() : String();
    if (Side.Error().empty() && r == Expected(Program)) {
      std::printf("%.9f\n", seconds);
      return 0;
    }
    if (Side.Error().empty())
      std::fprintf(stderr, "%s %s: result %s is not the expected one\n", kPrograms[Program].Name, SideName(SideNumber),
                   r.substr(0, 40).c_str());
  }
  if (!Side.Error().empty())
    std::fprintf(stderr, "%s %s: %s\n", kPrograms[Program].Name, SideName(SideNumber), Side.Error().c_str());
  std::printf("-1\n");
  return 1;
}

int Child(int Program, int Side) {
  if (Side < kLanguageCount) {
    TScriptSide s(Program, Side);
    return RunChild(s, Program, Side);
  }
  if (Side == kLua) {
    TLuaSide s(Program);
    return RunChild(s, Program, Side);
  }
  TDuktapeSide s(Program);
  return RunChild(s, Program, Side);
}

const char kChildFlag[] = "--program-child=";

void BM_Fresh(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  state.SetLabel(String(kPrograms[program].Name) + " " + SideName(side));
  const std::string argument = kChildFlag + std::to_string(program) + "," + std::to_string(side);
  // A language's run is paired with a fresh run of Lua's, in turn first and second from one
  // repetition to the next; the counter against_lua is the ratio of the pair.
  const std::string lua = kChildFlag + std::to_string(program) + "," + std::to_string(kLua);
  const bool paired = side < kLanguageCount;
  static bool luaFirst = false;
  auto run = [&state](const std::string& Argument) {
    const double seconds = RunInFreshProcess(Argument);
    if (seconds < 0) state.SkipWithError(("the run " + Argument + " failed").c_str());
    return seconds;
  };
  for (auto _ : state) {
    double luaSeconds = 0;
    if (paired && luaFirst && (luaSeconds = run(lua)) < 0) return;
    const double seconds = run(argument);
    if (seconds < 0) return;
    if (paired && !luaFirst && (luaSeconds = run(lua)) < 0) return;
    luaFirst = !luaFirst;
    state.SetIterationTime(seconds);
    if (paired && luaSeconds > 0) state.counters["against_lua"] = seconds / luaSeconds;
  }
}
BENCHMARK(BM_Fresh)
    ->Apply(EverySide)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kFreshRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kChildFlag, sizeof kChildFlag - 1) == 0) {
    const char* which = argv[1] + sizeof kChildFlag - 1;
    const int program = std::atoi(which);
    const char* comma = std::strchr(which, ',');
    const int side = comma ? std::atoi(comma + 1) : -1;
    if (program < 0 || program >= kProgramCount || side < 0 || side > kDuktape ||
        (side == kDuktape && !kPrograms[program].Duktape))
      return 2;
    return Child(program, side);
  }
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    const std::string warm = "/min_time:0.300/repeats:" + std::to_string(kRepetitions) + "/manual_time";
    const std::string fresh = "/iterations:1/repeats:" + std::to_string(kFreshRepetitions) + "/manual_time";
    auto name = [](const char* Function, int Program, int Side, const std::string& Suffix) {
      return std::string(Function) + "/" + std::to_string(Program) + "/" + std::to_string(Side) + Suffix;
    };
    for (int p = 0; p < kProgramCount; ++p)
      for (int l = 0; l < kLanguageCount; ++l) {
        const std::string what = std::string(kPrograms[p].Name) + " in " + kLanguages[l];
        bench::PrintRatio(what + ", warm, against Lua 5.4", times.Counter(name("BM_Warm", p, l, warm), "time_ratio"), 2.0);
        bench::PrintRatio(what + ", fresh process, against Lua 5.4",
                          times.Counter(name("BM_Fresh", p, l, fresh), "against_lua"), 2.0);
      }
    for (int p = 0; p < kProgramCount; ++p) {
      if (!kPrograms[p].Duktape) continue;
      const std::string what = std::string(kPrograms[p].Name) + " in JScript";
      bench::PrintRatio(what + ", warm, against Duktape",
                        times.Ratio(name("BM_Warm", p, 3, warm), name("BM_Warm", p, kDuktape, warm)), 1.0);
      bench::PrintRatio(what + ", fresh process, against Duktape",
                        times.Ratio(name("BM_Fresh", p, 3, fresh), name("BM_Fresh", p, kDuktape, fresh)), 1.0);
    }
  });
}
