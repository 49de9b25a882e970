// A report's expressions against Lua 5.4 doing the same, over 100,000 in-memory rows walked
// through the report's data set: (a) a bracketed expression reading a field and multiplying
// against a Lua function that reads the field by name through a C call-back and multiplies;
// (b) a field name evaluated by the report against the data set's own FieldByName read;
// (c) 500 distinct cached expressions used round-robin against 500 Lua functions in a table
// keyed by their text. Both sides of each are timed in every iteration.
#include "BenchUtil.h"
#include "data/Fields.h"
#include "data/MemDataSet.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "core/SysUtils.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kExpressions = 500;

// The rows, the report data set over them and a report that lists it as "Sales".
struct TSales {
  TMemDataSet Data{nullptr};
  TfrxReport Report{nullptr};
  TfrxDBDataset Sales{nullptr};
  TField* Amount = nullptr;

  TSales() {
    Data.FieldDefs()->Add("Id", ftInteger, 0);
    Data.FieldDefs()->Add("Amount", ftFloat, 0);
    for (int i = 0; i < kRows; ++i) Data.AddRow({Variant(i), Variant(1.0 + i % 97)});
    Data.Open();
    Amount = Data.FieldByName("Amount");
    Sales.SetUserName("Sales");
    Sales.SetDataSet(&Data);
    Report.DataSets()->AddDataSet(&Sales);
    Report.ScriptText()->SetText("begin end.");
    if (!Report.CompileReportScript()) std::fprintf(stderr, "script: %s\n", Report.Errors()->Text().c_str());
    Report.DataSets()->BeginUseAll();
  }
  ~TSales() { Report.DataSets()->EndUseAll(); }
};

TSales& Sales() {
  static TSales s;
  return s;
}

// ---- Lua: the field by name through a C function, as the report reads it.
int LuaField(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  // "Sales.Amount": the data set, then the field by name.
  const char* dot = std::strchr(name, '.');
  TSales& s = Sales();
  lua_pushnumber(L, s.Data.FieldByName(dot ? dot + 1 : name)->AsFloat());
  return 1;
}

lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "Field", LuaField);
  return L;
}

// Walks every row, calling Body once per row.
template <class F> void Walk(TfrxDataSet& Ds, F Body) {
  Ds.First();
  while (!Ds.Eof()) {
    Body();
    Ds.Next();
  }
}

// Each of ours is timed with its peer in the same iterations (bench::MeasurePair), so both
// sides of a ratio meet the same load of the machine; a side is one walk of every row.

// ---- (a) an expression with a field
void BM_ReportFieldProduct(benchmark::State& state) {
  TSales& s = Sales();
  lua_State* L = NewState();
  // The function and the call-back it uses held where Lua code keeps them: a reference and an
  // upvalue, not looked up by name on every row.
  luaL_dostring(L, "local Field = Field return function() return Field('Sales.Amount') * 1.17 end");
  const int f = luaL_ref(L, LUA_REGISTRYINDEX);
  double sum = 0, luaSum = 0;
  auto ours = [&] {
    Walk(s.Sales, [&] { sum += s.Report.Calc("<Sales.\"Amount\"> * 1.17").AsDouble(); });
    return true;
  };
  auto lua = [&] {
    Walk(s.Sales, [&] {
      lua_rawgeti(L, LUA_REGISTRYINDEX, f);
      lua_call(L, 0, 1);
      luaSum += lua_tonumber(L, -1);
      lua_pop(L, 1);
    });
    return true;
  };
  bench::MeasurePair(state, ours, lua);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(luaSum);
  lua_close(L);
}
BENCHMARK(BM_ReportFieldProduct)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- (b) a field name
void BM_ReportFieldName(benchmark::State& state) {
  TSales& s = Sales();
  double sum = 0, directSum = 0;
  auto ours = [&] {
    Walk(s.Sales, [&] { sum += s.Report.Calc("Sales.\"Amount\"").AsDouble(); });
    return true;
  };
  auto direct = [&] {
    Walk(s.Sales, [&] { directSum += s.Data.FieldByName("Amount")->Value().AsDouble(); });
    return true;
  };
  bench::MeasurePair(state, ours, direct);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(directSum);
}
BENCHMARK(BM_ReportFieldName)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- (c) many cached expressions
std::vector<String> ExpressionTexts() {
  std::vector<String> texts;
  for (int i = 0; i < kExpressions; ++i) texts.push_back("<Sales.\"Amount\"> + " + IntToStr(i));
  return texts;
}

void BM_ReportManyExpressions(benchmark::State& state) {
  TSales& s = Sales();
  const std::vector<String> texts = ExpressionTexts();
  for (const String& t : texts) s.Report.Calc(t);  // compiled once, before timing
  lua_State* L = NewState();
  lua_newtable(L);
  for (int i = 0; i < kExpressions; ++i) {
    std::string chunk = "local Field = Field return function() return Field('Sales.Amount') + " + std::to_string(i) + " end";
    luaL_dostring(L, chunk.c_str());
    lua_setfield(L, -2, texts[i].c_str());
  }
  // The table stays on the stack, as a caller walking the rows would hold it.
  const int cache = lua_gettop(L);
  double sum = 0, luaSum = 0;
  auto ours = [&] {
    int i = 0;
    Walk(s.Sales, [&] { sum += s.Report.Calc(texts[i++ % kExpressions]).AsDouble(); });
    return true;
  };
  auto lua = [&] {
    int i = 0;
    Walk(s.Sales, [&] {
      lua_getfield(L, cache, texts[i++ % kExpressions].c_str());
      lua_call(L, 0, 1);
      luaSum += lua_tonumber(L, -1);
      lua_pop(L, 1);
    });
    return true;
  };
  bench::MeasurePair(state, ours, lua);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(luaSum);
  lua_close(L);
}
BENCHMARK(BM_ReportManyExpressions)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintTimeRatio(times, "BM_ReportFieldProduct", "an expression reading a field against a Lua 5.4 function with a C call-back", 5.0);
    bench::PrintTimeRatio(times, "BM_ReportFieldName", "a field name through the report against FieldByName", 3.0);
    bench::PrintTimeRatio(times, "BM_ReportManyExpressions", "500 cached expressions round-robin against 500 Lua functions keyed by text", 5.0);
  });
}
