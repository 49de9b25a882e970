// Generated loop bodies in each of the four script languages against Lua 5.4: the differential
// generator's grammar (strings and their functions, characters of texts written, scans with Pos
// and Copy, arrays of one and two dimensions written through both indexes, declared or a Variant
// holding an array of rows, calls with up to seven parameters of mixed kinds, string and Variant
// results, case on numbers and on texts, while and repeat with compound conditions, try with
// raise) makes each body, kdiff::GenerateShape runs it kShapeRounds times in a counted
// loop and emits the globals at the end; the same program is rendered in Lua as Lua is written
// (locals, its own operators, small helpers where its library differs), as the peer of each
// language: where the language evaluates both sides of an and/or, Lua makes the calls of both
// sides too (kdiff::RenderLuaPeer). Every side's emitted values must agree, value by value, before
// anything is timed.
//
// Warm: each side compiled once (untimed), then run over and over, a language's runs paired with
// Lua's in every iteration (bench::MeasurePair, processor time). For each language the median
// and the worst ratio over the fixed seeds are printed: goals 1.5 x and 2 x.
//
//   bench_script_shapes --search=SECONDS [--from=SEED] [--keep=N] [--out=DIR]
// instead tries new seeds for SECONDS, a few quick paired runs each, and keeps the N slowest
// shapes (their text in the language and in Lua, with the ratio) in DIR (tools/shapes.sh);
//   bench_script_shapes --seed=SEED
// times one seed's shape in each language (its text on standard error);
//   bench_script_shapes --seed=SEED --language=N --runs=R
// runs the shape R times in language N only (0 PascalScript .. 3 JScript), for a profiler;
// with --lua, its Lua peer instead.
// --wide (with any of them) lets the shapes' texts hold Chinese characters (kdiff::WideTexts).
//
// Generated loop shapes (LoopShapes.h): a plain loop, a property read and written in a loop, a
// matrix product, Copy(s, i, 1) over a short text and a recursive walk over a tree of objects,
// each written ten ways (names, locals or globals, the loop's form and bound, the object's class)
// in each language against the same loops in Lua; per kind and language the worst and the
// median variant are printed (goal 2 x), so a speed that holds for one text and not for its
// neighbours shows.
//   bench_script_shapes --loop=K --variant=V prints a variant's texts; with --language=L
//   --runs=R it runs it R times in language L (4: Lua) only, for a profiler.
//
// Named shapes: fixed programs of the kinds a report script writes, each in the four languages
// against the same algorithm in Lua as a Lua programmer writes it, each with a ratio line per
// language (goal 2 x), timed as the idioms are (bench::MeasurePair, processor time, the
// result of every run checked against a figure worked out here):
//   a word replaced through a 10,000-character text with Pos and Copy, building the result
//     and cutting the rest off the text at each find, Chinese and ASCII; Lua: string.find
//     (plain) and string.sub on the same UTF-8 text, utf8.len for the length;
//   a VarArrayCreate array of 100,000 Doubles: summed and scaled, its elements read, its
//     elements written; Lua: a table of 100,000 numbers (its sequence from 1, as Lua keeps one);
//   a published property of a host object read and written (o.Tag := o.Tag + ...), against
//     two Lua peers: a table's field (the fastest form Lua has, what a Lua program holding
//     the object itself writes) and a userdata whose metatable's __index and __newindex
//     reach the host's field by name (the way a Lua program reaches a property of an object
//     that lives in the host, as the script's TComponent does).
#include "BenchUtil.h"
#include "DiffProgram.h"
#include "DiffRun.h"
#include "LoopShapes.h"
#include "ScriptSides.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

using kdiff::Outcome;
using kdiff::Target;

constexpr int kLanguageCount = 4;  // Target 0 .. 3
// The fixed set: seeds whose shapes every side runs to the end with the same values.
constexpr std::uint64_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kSeedCount = sizeof kSeeds / sizeof kSeeds[0];
constexpr int kRepetitions = 3;
constexpr double kMedianGoal = 1.5, kWorstGoal = 2.0;
// A timed block of runs lasts at least this long on Lua's side.
constexpr double kBlockSeconds = 0.002;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Why two outcomes differ, or empty when they agree and both ran to their end.
std::string Disagreement(const Outcome& Ours, const Outcome& Lua) {
  if (Ours.End != "end") return "the script ends " + Ours.End;
  if (Lua.End != "end") return "Lua ends " + Lua.End;
  const std::size_t n = std::min(Ours.Values.size(), Lua.Values.size());
  for (std::size_t i = 0; i < n; ++i)
    if (Ours.Values[i] != Lua.Values[i])
      return "value " + std::to_string(i + 1) + ": " + Ours.Values[i] + " where Lua has " + Lua.Values[i];
  if (Ours.Values.size() != Lua.Values.size())
    return std::to_string(Ours.Values.size()) + " values where Lua has " + std::to_string(Lua.Values.size());
  return std::string();
}

// One shape in one language with its Lua peer, both compiled, their first runs compared.
struct TShapePair {
  TShapePair(std::uint64_t Seed, int Language)
      : Program(kdiff::GenerateShape(Seed)),
        Text(kdiff::Render(Program, Target(Language))),
        LuaText(kdiff::RenderLuaPeer(Program, Target(Language))),
        Ours(Target(Language), Text),
        Lua(LuaText) {
    Problem = Disagreement(Ours.Run(), Lua.Run());
    if (!Problem.empty()) return;
    // Runs per block: Lua's block lasts kBlockSeconds at least.
    const double start = CpuSeconds();
    int n = 0;
    do {
      Lua.Run();
      ++n;
    } while (CpuSeconds() - start < kBlockSeconds / 4);
    const double each = (CpuSeconds() - start) / n;
    Block = std::max(1, static_cast<int>(std::ceil(kBlockSeconds / std::max(each, 1e-7))));
  }

  kdiff::Program Program;
  std::string Text, LuaText;
  kdiff::TEngineProgram Ours;
  kdiff::TLuaProgram Lua;
  std::string Problem;  // why the sides disagree, or empty
  int Block = 1;
};

// range(0): the seed's index in kSeeds; range(1): the language.
void BM_Shape(benchmark::State& state) {
  const std::uint64_t seed = kSeeds[state.range(0)];
  const int language = static_cast<int>(state.range(1));
  state.SetLabel("seed " + std::to_string(seed) + " " + kdiff::TargetName(Target(language)));
  TShapePair pair(seed, language);
  if (!pair.Problem.empty()) {
    state.SkipWithError(("seed " + std::to_string(seed) + ": " + pair.Problem).c_str());
    return;
  }
  bench::MeasurePair(
      state, [&pair] { return pair.Ours.Run().End == "end"; }, [&pair] { return pair.Lua.Run().End == "end"; },
      {.Block = pair.Block, .WarmUp = true, .CpuTime = true});
}

void EveryShape(benchmark::internal::Benchmark* B) {
  for (int s = 0; s < kSeedCount; ++s)
    for (int l = 0; l < kLanguageCount; ++l) B->Args({s, l});
}

BENCHMARK(BM_Shape)
    ->Apply(EveryShape)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const std::size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// ---- named shapes

constexpr int kNamedRepetitions = 5;
constexpr double kNamedGoal = 2.0;

// A Lua object living in the host: a userdata holding one integer field, Tag, read and written
// through its metatable by name, as a binding of a host class reaches its object's property.
struct TLuaHostObject {
  lua_Integer Tag = 0;
};

int LuaHostIndex(lua_State* L) {
  auto* o = static_cast<TLuaHostObject*>(lua_touserdata(L, 1));
  if (std::strcmp(luaL_checkstring(L, 2), "Tag") == 0) lua_pushinteger(L, o->Tag);
  else lua_pushnil(L);
  return 1;
}

int LuaHostNewIndex(lua_State* L) {
  auto* o = static_cast<TLuaHostObject*>(lua_touserdata(L, 1));
  if (std::strcmp(luaL_checkstring(L, 2), "Tag") == 0) o->Tag = luaL_checkinteger(L, 3);
  else return luaL_error(L, "no such property");
  return 0;
}

int LuaNewHostObject(lua_State* L) {
  new (lua_newuserdatauv(L, sizeof(TLuaHostObject), 0)) TLuaHostObject;
  luaL_setmetatable(L, "HostObject");
  return 1;
}

// The host's side of a Lua state: the HostObject class and its constructor, NewHostObject.
void OpenHostObjects(lua_State* L) {
  luaL_newmetatable(L, "HostObject");
  lua_pushcfunction(L, LuaHostIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, LuaHostNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pop(L, 1);
  lua_register(L, "NewHostObject", LuaNewHostObject);
}

struct TNamedShape {
  const char* Name;
  const char* Text[kLanguageCount];  // by bench::kScriptLanguages
  const char* Lua;                    // a chunk returning the result
  const char* Expected;               // n after a run, worked out by hand below
  const char* Peer = "Lua 5.4";       // what the Lua side is, for the ratio's line
};

// The Chinese text: 本合同由甲乙双方签订，合同金额以人民币计 (20 characters, 合同 twice) 500 times;
// each 合同 (2 characters) becomes 协议书 (3): 1000 finds and 10,000 + 1000 characters, n = 1000
// * 100000 + 11000. The ASCII text: "Lot 7 ht by A+B, ht " (20 characters, ht twice) 500 times,
// each ht becoming pct: the same figures.
#define KELM_REPLACE_SHAPE(NAME, PHRASE, WORD, BY)                                                              \
  {NAME,                                                                                                        \
   {"var s, r, w: String; n, k, p, i: Integer;\r\nbegin\r\n  s := '';\r\n"                                     \
    "  for i := 1 to 500 do s := s + '" PHRASE "';\r\n  w := '" WORD "';\r\n  r := '';\r\n  k := 0;\r\n"         \
    "  p := Pos(w, s);\r\n  while p > 0 do\r\n  begin\r\n    r := r + Copy(s, 1, p - 1) + '" BY "';\r\n"         \
    "    s := Copy(s, p + Length(w), Length(s));\r\n    k := k + 1;\r\n    p := Pos(w, s)\r\n  end;\r\n"         \
    "  r := r + s;\r\n  n := k * 100000 + Length(r)\r\nend.",                                                   \
    "string s, r, w; int n, k, p, i;\r\n{\r\n  s = \"\";\r\n"                                                   \
    "  for (i = 1; i <= 500; i++) s = s + \"" PHRASE "\";\r\n  w = \"" WORD "\";\r\n  r = \"\";\r\n  k = 0;\r\n" \
    "  p = Pos(w, s);\r\n  while (p > 0) {\r\n    r = r + Copy(s, 1, p - 1) + \"" BY "\";\r\n"                  \
    "    s = Copy(s, p + Length(w), Length(s));\r\n    k = k + 1;\r\n    p = Pos(w, s);\r\n  }\r\n"             \
    "  r = r + s;\r\n  n = k * 100000 + Length(r);\r\n}",                                                       \
    "Dim s As String\r\nDim r As String\r\nDim w As String\r\nDim n As Integer\r\nDim k As Integer\r\n"          \
    "Dim p As Integer\r\nDim i As Integer\r\ns = \"\"\r\n"                                                       \
    "For i = 1 To 500\r\n  s = s & \"" PHRASE "\"\r\nNext\r\nw = \"" WORD "\"\r\nr = \"\"\r\nk = 0\r\n"          \
    "p = Pos(w, s)\r\nWhile p > 0\r\n  r = r & Copy(s, 1, p - 1) & \"" BY "\"\r\n"                               \
    "  s = Copy(s, p + Length(w), Length(s))\r\n  k = k + 1\r\n  p = Pos(w, s)\r\nWend\r\n"                      \
    "r = r & s\r\nn = k * 100000 + Length(r)",                                                                  \
    "var s = \"\", r = \"\", w = \"" WORD "\", n = 0, k = 0, p, i;\r\n"                                          \
    "for (i = 1; i <= 500; i++) s = s + \"" PHRASE "\";\r\n"                                                    \
    "p = Pos(w, s);\r\nwhile (p > 0) {\r\n  r = r + Copy(s, 1, p - 1) + \"" BY "\";\r\n"                         \
    "  s = Copy(s, p + Length(w), Length(s));\r\n  k = k + 1;\r\n  p = Pos(w, s);\r\n}\r\n"                     \
    "r = r + s;\r\nn = k * 100000 + Length(r);"},                                                               \
   "local find, sub = string.find, string.sub local s = '' for i = 1, 500 do s = s .. '" PHRASE "' end "         \
   "local w, r, k = '" WORD "', '', 0 local p = find(s, w, 1, true) "                                           \
   "while p do r = r .. sub(s, 1, p - 1) .. '" BY "' s = sub(s, p + #w) k = k + 1 p = find(s, w, 1, true) end " \
   "r = r .. s return k * 100000 + utf8.len(r)",                                                                \
   "100011000"}

// The arrays: element i (from 0) starts as i mod 1000, which sums to 100 * 499500 = 49,950,000.
// Summed and scaled: five sums, each followed by halving every element: 49,950,000 * (1 + 1/2 +
// 1/4 + 1/8 + 1/16) = 96,778,125, exact in Doubles. Read: ten sums, 499,500,000. Written: ten
// rounds writing i mod 1000 + r, the last (r = 10) summed: 49,950,000 + 1,000,000.
#define KELM_ARRAY_SHAPE(NAME, PASCAL_BODY, CPP_BODY, BASIC_BODY, JS_BODY, LUA_BODY, EXPECTED)                \
  {NAME,                                                                                                        \
   {"var a: Variant; n, i, r: Integer; x: Double;\r\nbegin\r\n  a := VarArrayCreate([0, 99999], varDouble);\r\n" \
    PASCAL_BODY "  n := Round(x)\r\nend.",                                                                      \
    "Variant a; int n, i, r; float x;\r\n{\r\n  a = VarArrayCreate([0, 99999], varDouble);\r\n" CPP_BODY        \
    "  n = Round(x);\r\n}",                                                                                     \
    "Dim a\r\nDim n As Integer\r\nDim i As Integer\r\nDim r As Integer\r\nDim x As Double\r\n"                   \
    "a = VarArrayCreate([0, 99999], varDouble)\r\n" BASIC_BODY "n = Round(x)",                                   \
    "var a = VarArrayCreate([0, 99999], varDouble), n, i, r, x;\r\n" JS_BODY "n = Round(x);"},                 \
   "local a, x = {}, 0 " LUA_BODY " return math.floor(x + 0.5)", EXPECTED}

// TComponent's Tag, a published property, read and written a million times.
#define KELM_PROPERTY_SHAPE(PEER, LUA)                                                                          \
  {"a property of an object read and written",                                                                                                        \
   {"var o: TComponent; n, i: Integer;\r\nbegin\r\n  o := TComponent.Create(nil);\r\n"                       \
    "  for i := 1 to 1000000 do o.Tag := o.Tag + i mod 3;\r\n  n := o.Tag;\r\n  o.Free\r\nend.",                \
    "TComponent o; int n, i;\r\n{\r\n  o = new TComponent(nil);\r\n"                                            \
    "  for (i = 1; i <= 1000000; i++) o.Tag = o.Tag + i % 3;\r\n  n = o.Tag;\r\n  o.Free;\r\n}",                 \
    "Dim o As TComponent\r\nDim n As Integer\r\nDim i As Integer\r\no = New TComponent(nil)\r\n"                \
    "For i = 1 To 1000000\r\n  o.Tag = o.Tag + i Mod 3\r\nNext\r\nn = o.Tag\r\no.Free",                         \
    "var o = new TComponent(nil), n, i;\r\nfor (i = 1; i <= 1000000; i++) o.Tag = o.Tag + i % 3;\r\n"          \
    "n = o.Tag;\r\no.Free;"},                                                                                   \
   LUA, "1000000", PEER}

const TNamedShape kNamedShapes[] = {
    KELM_REPLACE_SHAPE("replacing a Chinese word through a 10,000-character text with Pos and Copy",
                       "本合同由甲乙双方签订，合同金额以人民币计", "合同", "协议书"),
    KELM_REPLACE_SHAPE("replacing a word through a 10,000-character ASCII text with Pos and Copy",
                       "Lot 7 ht by A+B, ht ", "ht", "pct"),
    KELM_ARRAY_SHAPE("a VarArrayCreate array of 100,000 Doubles summed and scaled",
                     "  for i := 0 to 99999 do a[i] := i mod 1000;\r\n  x := 0;\r\n  for r := 1 to 5 do\r\n  begin\r\n"
                     "    for i := 0 to 99999 do x := x + a[i];\r\n    for i := 0 to 99999 do a[i] := a[i] * 0.5\r\n"
                     "  end;\r\n",
                     "  for (i = 0; i < 100000; i++) a[i] = i % 1000;\r\n  x = 0;\r\n  for (r = 1; r <= 5; r++) {\r\n"
                     "    for (i = 0; i < 100000; i++) x = x + a[i];\r\n"
                     "    for (i = 0; i < 100000; i++) a[i] = a[i] * 0.5;\r\n  }\r\n",
                     "For i = 0 To 99999\r\n  a[i] = i Mod 1000\r\nNext\r\nx = 0\r\nFor r = 1 To 5\r\n"
                     "  For i = 0 To 99999\r\n    x = x + a[i]\r\n  Next\r\n  For i = 0 To 99999\r\n"
                     "    a[i] = a[i] * 0.5\r\n  Next\r\nNext\r\n",
                     "for (i = 0; i < 100000; i++) a[i] = i % 1000;\r\nx = 0;\r\nfor (r = 1; r <= 5; r++) {\r\n"
                     "  for (i = 0; i < 100000; i++) x = x + a[i];\r\n"
                     "  for (i = 0; i < 100000; i++) a[i] = a[i] * 0.5;\r\n}\r\n",
                     "for i = 1, 100000 do a[i] = (i - 1) % 1000 end for r = 1, 5 do "
                     "for i = 1, 100000 do x = x + a[i] end for i = 1, 100000 do a[i] = a[i] * 0.5 end end",
                     "96778125"),
    KELM_ARRAY_SHAPE("a VarArrayCreate array of 100,000 Doubles, its elements read",
                     "  for i := 0 to 99999 do a[i] := i mod 1000;\r\n  x := 0;\r\n"
                     "  for r := 1 to 10 do\r\n    for i := 0 to 99999 do x := x + a[i];\r\n",
                     "  for (i = 0; i < 100000; i++) a[i] = i % 1000;\r\n  x = 0;\r\n"
                     "  for (r = 1; r <= 10; r++)\r\n    for (i = 0; i < 100000; i++) x = x + a[i];\r\n",
                     "For i = 0 To 99999\r\n  a[i] = i Mod 1000\r\nNext\r\nx = 0\r\nFor r = 1 To 10\r\n"
                     "  For i = 0 To 99999\r\n    x = x + a[i]\r\n  Next\r\nNext\r\n",
                     "for (i = 0; i < 100000; i++) a[i] = i % 1000;\r\nx = 0;\r\n"
                     "for (r = 1; r <= 10; r++)\r\n  for (i = 0; i < 100000; i++) x = x + a[i];\r\n",
                     "for i = 1, 100000 do a[i] = (i - 1) % 1000 end "
                     "for r = 1, 10 do for i = 1, 100000 do x = x + a[i] end end",
                     "499500000"),
    KELM_ARRAY_SHAPE("a VarArrayCreate array of 100,000 Doubles, its elements written",
                     "  for r := 1 to 10 do\r\n    for i := 0 to 99999 do a[i] := i mod 1000 + r;\r\n  x := 0;\r\n"
                     "  for i := 0 to 99999 do x := x + a[i];\r\n",
                     "  for (r = 1; r <= 10; r++)\r\n    for (i = 0; i < 100000; i++) a[i] = i % 1000 + r;\r\n"
                     "  x = 0;\r\n  for (i = 0; i < 100000; i++) x = x + a[i];\r\n",
                     "For r = 1 To 10\r\n  For i = 0 To 99999\r\n    a[i] = i Mod 1000 + r\r\n  Next\r\nNext\r\n"
                     "x = 0\r\nFor i = 0 To 99999\r\n  x = x + a[i]\r\nNext\r\n",
                     "for (r = 1; r <= 10; r++)\r\n  for (i = 0; i < 100000; i++) a[i] = i % 1000 + r;\r\n"
                     "x = 0;\r\nfor (i = 0; i < 100000; i++) x = x + a[i];\r\n",
                     "for r = 1, 10 do for i = 1, 100000 do a[i] = (i - 1) % 1000 + r end end "
                     "for i = 1, 100000 do x = x + a[i] end",
                     "50950000"),
    // i mod 3 added for i up to 1,000,000: 333,333 times 1 + 2, and 1 for the last.
    KELM_PROPERTY_SHAPE("a Lua 5.4 table's field",
                        "local o = {Tag = 0} for i = 1, 1000000 do o.Tag = o.Tag + i % 3 end return o.Tag"),
    KELM_PROPERTY_SHAPE("a Lua 5.4 host object's property",
                        "local o = NewHostObject() for i = 1, 1000000 do o.Tag = o.Tag + i % 3 end return o.Tag"),
};
constexpr int kNamedShapeCount = sizeof kNamedShapes / sizeof kNamedShapes[0];

// range(0): the named shape; range(1): the language.
void BM_NamedShape(benchmark::State& state) {
  const TNamedShape& shape = kNamedShapes[state.range(0)];
  const int language = static_cast<int>(state.range(1));
  state.SetLabel(std::string(shape.Name) + " " + bench::kScriptLanguages[language]);
  bench::TScriptSide ours(shape.Text[language], bench::kScriptLanguages[language], "n");
  bench::TLuaSide lua(shape.Lua, OpenHostObjects);
  bench::MeasureCheckedSides(state, ours, lua, shape.Expected);
}

void EveryNamedShape(benchmark::internal::Benchmark* B) {
  for (int s = 0; s < kNamedShapeCount; ++s)
    for (int l = 0; l < kLanguageCount; ++l) B->Args({s, l});
}

BENCHMARK(BM_NamedShape)
    ->Apply(EveryNamedShape)
    ->Repetitions(kNamedRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --named=S --language=L --runs=R runs named shape S in language L (0 PascalScript .. 3
// JScript; 4 its Lua text) R times and nothing else, for a profiler.
int RunNamedForProfiler(int Shape, int Language, long Runs) {
  if (Shape < 0 || Shape >= kNamedShapeCount || Language < 0 || Language > kLanguageCount) return 2;
  const TNamedShape& shape = kNamedShapes[Shape];
  std::string fault;
  auto runs = [&](auto& Side) {
    for (long r = 0; r < Runs && fault.empty(); ++r) {
      Side.Run();
      fault = bench::SideFault(Side, shape.Expected);
    }
  };
  if (Language == kLanguageCount) {
    bench::TLuaSide lua(shape.Lua, OpenHostObjects);
    runs(lua);
  } else {
    bench::TScriptSide ours(shape.Text[Language], bench::kScriptLanguages[Language], "n");
    runs(ours);
  }
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s\n", fault.c_str());
  return 1;
}

// ---- generated loop shapes

// Each kind of loop in kLoopVariants variants (LoopShapes.h), every variant in each language
// against its Lua text; the Lua side's result is the expected one. For each kind and language
// the worst variant's ratio is printed (goal 2 x) with the median of the variants beside it.
constexpr int kLoopVariants = 10;
constexpr int kLoopRepetitions = 3;
constexpr double kLoopGoal = 2.0;

// range(0): the kind; range(1): the variant; range(2): the language.
void BM_LoopShape(benchmark::State& state) {
  const auto kind = static_cast<loopshapes::TKind>(state.range(0));
  const auto seed = static_cast<std::uint64_t>(state.range(1));
  const int language = static_cast<int>(state.range(2));
  const loopshapes::TProgram p = loopshapes::Generate(kind, seed);
  state.SetLabel(std::string(loopshapes::kKindNames[kind]) + " (" + p.What + ") " + bench::kScriptLanguages[language]);
  bench::TLuaSide lua(p.Text[loopshapes::kLua].c_str());
  if (!lua.Run()) {
    state.SkipWithError(("Lua: " + lua.Error()).c_str());
    return;
  }
  const std::string expected = lua.Result();
  bench::TScriptSide ours(p.Text[language].c_str(), bench::kScriptLanguages[language], "n");
  bench::MeasureCheckedSides(state, ours, lua, expected);
}

void EveryLoopShape(benchmark::internal::Benchmark* B) {
  for (int k = 0; k < loopshapes::lkKindCount; ++k)
    for (int v = 0; v < kLoopVariants; ++v)
      for (int l = 0; l < kLanguageCount; ++l) B->Args({k, v, l});
}

BENCHMARK(BM_LoopShape)
    ->Apply(EveryLoopShape)
    ->Repetitions(kLoopRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --loop=K --variant=V [--language=L] [--runs=R]: the variant's texts on standard output, or,
// with --runs, R runs of it in language L (4: its Lua text) and nothing else, for a profiler.
int RunLoopShape(int Kind, int Variant, int Language, long Runs) {
  if (Kind < 0 || Kind >= loopshapes::lkKindCount || Language < 0 || Language > loopshapes::kLua) return 2;
  const loopshapes::TProgram p = loopshapes::Generate(static_cast<loopshapes::TKind>(Kind), Variant);
  if (Runs <= 0) {
    std::printf("%s (%s)\n", loopshapes::kKindNames[Kind], p.What.c_str());
    for (int l = 0; l <= loopshapes::kLua; ++l)
      std::printf("==== %s\n%s\n", l == loopshapes::kLua ? "Lua 5.4" : bench::kScriptLanguages[l], p.Text[l].c_str());
    return 0;
  }
  bench::TLuaSide lua(p.Text[loopshapes::kLua].c_str());
  if (!lua.Run()) return std::fprintf(stderr, "Lua: %s\n", lua.Error().c_str()), 1;
  const std::string expected = lua.Result();
  std::string fault;
  if (Language == loopshapes::kLua) {
    for (long r = 0; r < Runs && fault.empty(); ++r) lua.Run(), fault = bench::SideFault(lua, expected);
  } else {
    bench::TScriptSide ours(p.Text[Language].c_str(), bench::kScriptLanguages[Language], "n");
    for (long r = 0; r < Runs && fault.empty(); ++r) ours.Run(), fault = bench::SideFault(ours, expected);
  }
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s\n", fault.c_str());
  return 1;
}

// ---- the search for slow shapes

struct TFound {
  double Ratio;
  std::uint64_t Seed;
  int Language;
};

// Rounds paired blocks of runs, in turns; the median of their ratios.
double QuickRatio(TShapePair& Pair, int Rounds = 5) {
  std::vector<double> ratios;
  for (int round = 0; round < Rounds; ++round) {
    double t[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const bool ours = (k == 0) == (round % 2 == 0);
      if (ours) Pair.Ours.Run();
      else Pair.Lua.Run();
      const double start = CpuSeconds();
      for (int i = 0; i < Pair.Block; ++i)
        if (ours) Pair.Ours.Run();
        else Pair.Lua.Run();
      t[ours ? 0 : 1] = CpuSeconds() - start;
    }
    if (t[1] > 0) ratios.push_back(t[0] / t[1]);
  }
  return Median(ratios);
}

void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
  std::ofstream f(Path);
  f << Text;
}

std::string ShapeReport(const TFound& F) {
  const kdiff::Program p = kdiff::GenerateShape(F.Seed);
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", F.Ratio);
  return "seed " + std::to_string(F.Seed) + " in " + kdiff::TargetName(Target(F.Language)) + ": " + ratio +
         " x Lua 5.4\n==== " + kdiff::TargetName(Target(F.Language)) + "\n" + kdiff::Render(p, Target(F.Language)) +
         "==== Lua 5.4\n" + kdiff::RenderLuaPeer(p, Target(F.Language));
}

std::string WhoIsWrong(std::uint64_t Seed) {
  return "(tests/kelm-differential --shapes " + std::to_string(Seed) +
         " 1 runs the shape in Free Pascal and Duktape too and says which side is wrong)\n";
}

// Keeps the Keep slowest shapes in Out: slowest.txt lists them (ratio, seed, language), one
// file each holds the texts; per language, the median and worst ratio of all seeds tried.
void WriteFindings(const std::filesystem::path& Out, std::vector<TFound> All, int Keep, int Disagreed) {
  std::string summary;
  for (int l = 0; l < kLanguageCount; ++l) {
    std::vector<double> r;
    for (const TFound& f : All)
      if (f.Language == l) r.push_back(f.Ratio);
    if (r.empty()) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%s: %zu shapes, median %.2f x, worst %.2f x\n", kdiff::TargetName(Target(l)),
                  r.size(), Median(r), *std::max_element(r.begin(), r.end()));
    summary += line;
  }
  summary += std::to_string(Disagreed) + " shapes whose sides disagree (disagree-*.txt)\n\nslowest:\n";
  std::sort(All.begin(), All.end(), [](const TFound& a, const TFound& b) { return a.Ratio > b.Ratio; });
  if (static_cast<int>(All.size()) > Keep) All.resize(Keep);
  for (const auto& entry : std::filesystem::directory_iterator(Out))
    if (entry.path().filename().string().rfind("shape-", 0) == 0) std::filesystem::remove(entry.path());
  for (const TFound& f : All) {
    char line[160];
    std::snprintf(line, sizeof line, "%.2f x  seed %llu  %s\n", f.Ratio, static_cast<unsigned long long>(f.Seed),
                  kdiff::TargetName(Target(f.Language)));
    summary += line;
    WriteFile(Out / ("shape-" + std::to_string(f.Seed) + "-" + std::to_string(f.Language) + ".txt"), ShapeReport(f));
  }
  WriteFile(Out / "slowest.txt", summary);
}

int Search(double Seconds, std::uint64_t From, int Keep, const std::filesystem::path& Out) {
  std::filesystem::create_directories(Out);
  std::vector<TFound> all;
  int disagreed = 0;
  const auto start = bench::Clock::now();
  auto last = start;
  for (std::uint64_t seed = From; bench::Seconds(start, bench::Clock::now()) < Seconds; ++seed) {
    for (int l = 0; l < kLanguageCount; ++l) {
      TShapePair pair(seed, l);
      if (!pair.Problem.empty()) {
        ++disagreed;
        std::fprintf(stderr, "seed %llu in %s disagrees with Lua: %s\n", static_cast<unsigned long long>(seed),
                     kdiff::TargetName(Target(l)), pair.Problem.c_str());
        WriteFile(Out / ("disagree-" + std::to_string(seed) + "-" + std::to_string(l) + ".txt"),
                  pair.Problem + "\n" + WhoIsWrong(seed) + ShapeReport({0, seed, l}));
        continue;
      }
      all.push_back({QuickRatio(pair), seed, l});
    }
    if (bench::Seconds(last, bench::Clock::now()) > 30) {
      WriteFindings(Out, all, Keep, disagreed);
      last = bench::Clock::now();
    }
  }
  WriteFindings(Out, all, Keep, disagreed);
  std::printf("%s", [&] {
    std::ifstream f(Out / "slowest.txt");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }().c_str());
  return disagreed ? 1 : 0;
}

// One seed's shape in each language, more paired blocks than the search takes; the text of the
// shape goes to standard error.
int OneSeed(std::uint64_t Seed, int Language, long Runs, bool LuaRuns) {
  int status = 0;
  for (int l = 0; l < kLanguageCount; ++l) {
    if (Language >= 0 && l != Language) continue;
    TShapePair pair(Seed, l);
    if (!pair.Problem.empty()) {
      std::printf("seed %llu in %s disagrees with Lua: %s\n", static_cast<unsigned long long>(Seed),
                  kdiff::TargetName(Target(l)), pair.Problem.c_str());
      if (!status) std::printf("%s", WhoIsWrong(Seed).c_str());
      status = 1;
      continue;
    }
    if (Runs > 0) {
      for (long i = 0; i < Runs; ++i) LuaRuns ? pair.Lua.Run() : pair.Ours.Run();
      continue;
    }
    std::printf("seed %llu in %s: %.2f x Lua 5.4\n", static_cast<unsigned long long>(Seed), kdiff::TargetName(Target(l)),
                QuickRatio(pair, 21));
  }
  std::fprintf(stderr, "%s", ShapeReport({0, Seed, Language > 0 ? Language : 0}).c_str());
  return status;
}

const char* Option(int argc, char** argv, const char* Name) {
  const std::size_t n = std::strlen(Name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], Name, n) == 0) return argv[i] + n;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* loop = Option(argc, argv, "--loop=")) {
    const char* variant = Option(argc, argv, "--variant=");
    const char* language = Option(argc, argv, "--language=");
    const char* runs = Option(argc, argv, "--runs=");
    return RunLoopShape(std::atoi(loop), variant ? std::atoi(variant) : 0, language ? std::atoi(language) : 0,
                        runs ? std::atol(runs) : 0);
  }
  if (const char* named = Option(argc, argv, "--named=")) {
    const char* language = Option(argc, argv, "--language=");
    const char* runs = Option(argc, argv, "--runs=");
    return RunNamedForProfiler(std::atoi(named), language ? std::atoi(language) : 0, runs ? std::atol(runs) : 1);
  }
  if (const char* seed = Option(argc, argv, "--seed=")) {
    const char* language = Option(argc, argv, "--language=");
    const char* runs = Option(argc, argv, "--runs=");
    return OneSeed(std::strtoull(seed, nullptr, 10), language ? std::atoi(language) : -1,
                   runs ? std::atol(runs) : 0, Option(argc, argv, "--lua") != nullptr);
  }
  if (const char* seconds = Option(argc, argv, "--search=")) {
    const char* from = Option(argc, argv, "--from=");
    const char* keep = Option(argc, argv, "--keep=");
    const char* out = Option(argc, argv, "--out=");
    return Search(std::atof(seconds), from ? std::strtoull(from, nullptr, 10) : 1000, keep ? std::atoi(keep) : 20,
                  out ? out : "shapes");
  }
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bool whole = true;
    const std::string suffix = "/min_time:0.100/repeats:" + std::to_string(kRepetitions) + "/manual_time";
    for (int l = 0; l < kLanguageCount; ++l) {
      std::vector<double> ratios;
      int missing = 0;
      for (int s = 0; s < kSeedCount; ++s) {
        const std::string name = "BM_Shape/" + std::to_string(s) + "/" + std::to_string(l) + suffix;
        const double r = times.Counter(name, "time_ratio");
        if (r > 0) ratios.push_back(r);
        else ++missing;
      }
      const std::string what = std::string("generated shapes in ") + kdiff::TargetName(Target(l));
      if (missing == kSeedCount && !times.Ran("BM_Shape")) continue;  // not chosen by the filter
      // A median over the seeds that happened to agree would be a figure over another set: a
      // seed that disagrees or did not run leaves its language without one.
      if (missing) {
        std::printf("%s: %d of %d seeds disagreed with Lua or did not run (their errors above): no ratio\n",
                    what.c_str(), missing, kSeedCount);
        whole = false;
        continue;
      }
      bench::PrintRatio(what + ", median of " + std::to_string(ratios.size()) + " seeds, against Lua 5.4",
                        Median(ratios), kMedianGoal);
      bench::PrintRatio(what + ", worst of " + std::to_string(ratios.size()) + " seeds, against Lua 5.4",
                        *std::max_element(ratios.begin(), ratios.end()), kWorstGoal);
    }
    const std::string namedSuffix = "/min_time:0.200/repeats:" + std::to_string(kNamedRepetitions) + "/manual_time";
    for (int s = 0; s < kNamedShapeCount; ++s)
      for (int l = 0; l < kLanguageCount; ++l)
        bench::PrintRatio(std::string(kNamedShapes[s].Name) + " in " + kdiff::TargetName(Target(l)) + ", against " +
                              kNamedShapes[s].Peer,
                          times.Counter("BM_NamedShape/" + std::to_string(s) + "/" + std::to_string(l) + namedSuffix,
                                        "time_ratio"),
                          kNamedGoal);
    const std::string loopSuffix = "/min_time:0.100/repeats:" + std::to_string(kLoopRepetitions) + "/manual_time";
    for (int k = 0; k < loopshapes::lkKindCount; ++k)
      for (int l = 0; l < kLanguageCount; ++l) {
        std::vector<double> ratios;
        for (int v = 0; v < kLoopVariants; ++v) {
          const double r = times.Counter("BM_LoopShape/" + std::to_string(k) + "/" + std::to_string(v) + "/" +
                                             std::to_string(l) + loopSuffix,
                                         "time_ratio");
          if (r > 0) ratios.push_back(r);
        }
        if (ratios.empty()) continue;
        // A variant that failed leaves its kind without a worst figure: its error is above.
        const std::string what = std::string(loopshapes::kKindNames[k]) + " in " + kdiff::TargetName(Target(l));
        if (static_cast<int>(ratios.size()) < kLoopVariants) {
          std::printf("%s: %d of %d variants did not run (their errors above): no ratio\n", what.c_str(),
                      kLoopVariants - static_cast<int>(ratios.size()), kLoopVariants);
          whole = false;
          continue;
        }
        bench::PrintRatio(what + ", worst of " + std::to_string(kLoopVariants) + " generated variants, against Lua 5.4",
                          *std::max_element(ratios.begin(), ratios.end()), kLoopGoal);
        bench::PrintRatio(what + ", median of " + std::to_string(kLoopVariants) + " generated variants, against Lua 5.4",
                          Median(ratios), kLoopGoal);
      }
    return whole;
  });
}
