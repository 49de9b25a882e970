// 100,000 appends of one character to a string variable, `s := s + 'x'` (Basic: `s = s & "x"`),
// in each of the four script languages, against Lua 5.4 building the same string the way Lua
// does it fast: t[#t+1] = 'x' and one table.concat. Each run is a fresh process, as a report
// script meets the heap: the program starts itself once per run and reads the time the run took
// (the compile and the process start are not timed, on either side). Aim: within 2 x of Lua in
// every language.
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

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>


namespace {

constexpr int kAppends = 100000;
constexpr int kRepetitions = 7;

struct TLanguage {
  const char* Name;
  const char* Source;
};

const TLanguage kLanguages[] = {
    {"PascalScript", "var s: String; i: Integer; begin s := ''; for i := 1 to 100000 do s := s + 'x' end."},
    {"C++Script", "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\";\r\n}"},
    {"BasicScript", "Dim s As String\r\nDim i As Integer\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\"\r\nNext\r\n"},
    {"JScript", "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\";"},
};

const char* const kLua = "local t = {} for i = 1, 100000 do t[#t+1] = 'x' end local s = table.concat(t) return #s";

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// ---- the runs, each in a process of its own: the seconds on stdout, or a negative number
// after a line on stderr when the run went wrong

int RunScriptChild(int Language) {
  const TLanguage& l = kLanguages[Language];
  TfsScript script(nullptr);
  script.InstallModules();
  script.SetSyntaxType(l.Name);
  script.Lines()->SetText(l.Source);
  if (!script.CompileSource()) {
    std::fprintf(stderr, "%s: %s at %s\n", l.Name, script.CompileError().c_str(), script.CompileErrorPos().c_str());
    std::printf("-1\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  script.RunProgram();
  const double seconds = SecondsSince(start);
  TfsCustomVariable* s = script.LookupName("s");
  const String text = s ? VarToStr(s->FetchValue()) : String();
  if (text != String(kAppends, 'x')) {
    std::fprintf(stderr, "%s: %zu characters instead of %d\n", l.Name, text.size(), kAppends);
    std::printf("-1\n");
    return 1;
  }
  std::printf("%.9f\n", seconds);
  return 0;
}

int RunLuaChild() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_loadstring(L, kLua);
  const auto start = std::chrono::steady_clock::now();
  lua_pcall(L, 0, 1, 0);
  const double seconds = SecondsSince(start);
  const lua_Integer n = lua_tointeger(L, -1);
  lua_close(L);
  if (n != kAppends) {
    std::printf("-1\n");
    return 1;
  }
  std::printf("%.9f\n", seconds);
  return 0;
}

void Measure(benchmark::State& state, const std::string& Argument) {
  for (auto _ : state) {
    const double seconds = RunInFreshProcess(Argument);
    if (seconds < 0) {
      state.SkipWithError(("the run " + Argument + " failed").c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_ScriptAppend(benchmark::State& state) {
  const int language = static_cast<int>(state.range(0));
  state.SetLabel(kLanguages[language].Name);
  Measure(state, "--append-child=" + std::to_string(language));
}
BENCHMARK(BM_ScriptAppend)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

void BM_LuaAppend(benchmark::State& state) { Measure(state, "--append-child=lua"); }
BENCHMARK(BM_LuaAppend)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string child = "--append-child=";
  if (argc == 2 && std::strncmp(argv[1], child.c_str(), child.size()) == 0) {
    const std::string which = argv[1] + child.size();
    return which == "lua" ? RunLuaChild() : RunScriptChild(std::atoi(which.c_str()) & 3);
  }
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    const std::string suffix = "/iterations:1/repeats:" + std::to_string(kRepetitions) + "/manual_time";
    const double lua = times.Time("BM_LuaAppend" + suffix);
    for (int i = 0; i < 4; ++i) {
      const double ours = times.Time("BM_ScriptAppend/" + std::to_string(i) + suffix);
      if (ours > 0 && lua > 0)
        bench::PrintRatio(std::string("100,000 appends in ") + kLanguages[i].Name + ", fresh process, against Lua 5.4",
                          ours / lua, 2.0);
    }
  });
}
