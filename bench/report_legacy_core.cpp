// The older report engine's core against what a user could pick instead: an expression
// evaluated from its postfix form against the same expression compiled once by Lua, both
// asking the host for the names; and loading a report of 500 text objects, from memory and
// from its file, against a plain read of the same bytes that copies each counted string out
// (from the file: after reading its bytes), each pair timed in the same iterations.
#include "LegacyReportBench.h"
#include "BenchUtil.h"

#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Prntr.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "print/Printers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua5.4/lua.hpp>

namespace {

// ---------------------------------------------------------------- expressions

const char* const kExpression = "([QTY] * [PRICE] - 5) / 2 > 100";

struct TOrderLine {
  Variant Qty{7};
  Variant Price{30.5};
};

int LuaValue(lua_State* L) {
  auto* line = static_cast<TOrderLine*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* n = lua_tostring(L, 1);
  if (std::strcmp(n, "QTY") == 0) lua_pushinteger(L, line->Qty.AsInteger());
  else if (std::strcmp(n, "PRICE") == 0) lua_pushnumber(L, line->Price.AsDouble());
  else lua_pushnil(L);
  return 1;
}

// The expression compiled once by Lua, the host function as an upvalue of the compiled
// expression (not a global looked up twice on every evaluation).
class TLuaExpression {
public:
  explicit TLuaExpression(TOrderLine& Line) : FL(luaL_newstate()) {
    lua_pushlightuserdata(FL, &Line);
    lua_pushcclosure(FL, LuaValue, 1);
    lua_setglobal(FL, "v");
    FCompiled = luaL_dostring(FL, "local v = v return function() return (v('QTY') * v('PRICE') - 5) / 2 > 100 end") == LUA_OK;
    if (FCompiled) FChunk = luaL_ref(FL, LUA_REGISTRYINDEX);
  }
  ~TLuaExpression() { lua_close(FL); }
  TLuaExpression(const TLuaExpression&) = delete;
  TLuaExpression& operator=(const TLuaExpression&) = delete;
  bool Compiled() const { return FCompiled; }
  int Eval() {
    lua_rawgeti(FL, LUA_REGISTRYINDEX, FChunk);
    lua_call(FL, 0, 1);
    const int yes = lua_toboolean(FL, -1);
    lua_pop(FL, 1);
    return yes;
  }

private:
  lua_State* FL;
  bool FCompiled = false;
  int FChunk = 0;
};

// Lua's side alone, in a loop of its own: shows what the pairing costs it.
void BM_LuaCompiledOnce(benchmark::State& state) {
  TOrderLine line;
  TLuaExpression lua(line);
  if (!lua.Compiled()) {
    state.SkipWithError("lua compile");
    return;
  }
  int yes = 0;
  for (auto _ : state) yes += lua.Eval();
  benchmark::DoNotOptimize(yes);
}
BENCHMARK(BM_LuaCompiledOnce);

// EvalPostfix against Lua, both in every iteration (bench::MeasurePair): a run is 1,000
// evaluations, a turn 8 runs.
constexpr int kEvaluations = 1000;

void BM_EvalPostfix(benchmark::State& state) {
  TOrderLine line;
  TfrParser parser;
  parser.SetOnGetValue(TGetPValueEvent::Lambda([&line](const String& n, Variant& v) {
    if (n == "QTY") v = line.Qty;
    else if (n == "PRICE") v = line.Price;
  }));
  const String postfix = parser.ToPostfix(kExpression);
  TOrderLine luaLine;
  TLuaExpression lua(luaLine);
  if (!lua.Compiled()) {
    state.SkipWithError("lua compile");
    return;
  }
  auto ours = [&] {
    int yes = 0;
    for (int i = 0; i < kEvaluations; ++i) {
      Variant v = parser.EvalPostfix(postfix);
      yes += v.AsInteger();
    }
    benchmark::DoNotOptimize(yes);
    if (yes == kEvaluations) return true;
    state.SkipWithError("wrong result");
    return false;
  };
  auto base = [&] {
    int yes = 0;
    for (int i = 0; i < kEvaluations; ++i) yes += lua.Eval();
    benchmark::DoNotOptimize(yes);
    return true;
  };
  bench::MeasurePair(state, ours, base, {.Block = 8});
}
BENCHMARK(BM_EvalPostfix)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- report files

constexpr int kObjects = 500;

String ReportBytes() {
  TfrReport report(nullptr);
  TfrPage* page = report.Pages()->Add();
  for (int i = 0; i < kObjects; ++i) {
    auto* memo = new TfrMemoView;
    memo->Name = "Memo" + IntToStr(i + 1);
    memo->SetViewBounds(10, 20 * i, 300, 18);
    memo->Memo.SetText("Contract [Qry.\"Code\"] of [Qry.\"Customer\"]\nSigned [Qry.\"SignDate\"]");
    memo->Font->SetName("Arial");
    page->AddObject(memo);
  }
  TMemoryStream m;
  report.SaveToStream(&m);
  return String(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
}

// The report's bytes read in place.
class TBytesView : public TCustomMemoryStream {
public:
  explicit TBytesView(const String& b) { SetPointer(const_cast<char*>(b.data()), static_cast<Int64>(b.size())); }
  Int64 Write(const void*, Int64) override { return 0; }
};

// The same bytes read field by field with nothing but copies of the counted strings; the
// number of objects met.
struct TPlainReader {
  const unsigned char* P;
  const unsigned char* End;
  std::vector<std::string> Strings;
  template <class T> T Get() {
    T v;
    std::memcpy(&v, P, sizeof v);
    P += sizeof v;
    return v;
  }
  void Counted() {
    const auto n = Get<std::uint16_t>();
    Strings.emplace_back(reinterpret_cast<const char*>(P), n);
    P += n + 1;
  }
  void Lines() {
    if (Get<std::uint16_t>() == 0) {
      ++P;
      return;
    }
    for (;;) {
      const auto n = Get<std::uint16_t>();
      Strings.emplace_back(reinterpret_cast<const char*>(P), n);
      P += n;
      if (*P++ == 0) break;
    }
  }
};

int PlainRead(const String& bytes) {
  TPlainReader r{reinterpret_cast<const unsigned char*>(bytes.data()),
                 reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size(), {}};
  r.Strings.reserve(kObjects * 7 + 8);  // seven strings an object (two memo lines), three more
  r.P += 1 + 4;  // version, default printer, two passes
  r.Counted();   // printer
  int objects = 0;
  for (bool more = true; more && r.P < r.End;) {
    switch (r.Get<std::uint8_t>()) {
      case 255:  // page
        r.P += 4 * 8 + 1 + 4 + 4 + 8 + 1;
        r.Counted();
        r.P += 1;
        r.Counted();
        r.P += 4 * 5 + 1;
        r.Lines();
        break;
      case 0:  // text object
        r.P += 1 + 4;  // page, end position
        r.Counted();   // name
        r.P += 2 + 30 + 4;
        r.P += 4;
        r.Counted();  // format text
        r.Lines();    // memo
        r.Lines();    // script
        r.P += 2 + 2;
        r.Counted();  // tag
        r.P += 8 + 1;
        r.Counted();  // font
        r.P += 4 + 2 + 4 + 4 + 2 + 10;
        r.Counted();  // highlight
        r.P += 8;
        ++objects;
        break;
      case 254:  // dictionary: three empty lists
        r.P += 2 + 12;
        break;
      default:
        more = false;
    }
  }
  benchmark::DoNotOptimize(r.Strings.data());
  return objects;
}

// Loading the report from memory against the plain read of the same bytes, in the same
// iterations.
void BM_LoadReport(benchmark::State& state) {
  const String bytes = ReportBytes();
  TfrReport report(nullptr);
  auto load = [&] {
    TBytesView m(bytes);
    report.LoadFromStream(&m);
    if (report.Pages()->Page(0)->ObjectCount() == kObjects) return true;
    state.SkipWithError("objects missing");
    return false;
  };
  auto plain = [&] {
    if (PlainRead(bytes) == kObjects) return true;
    state.SkipWithError("plain read lost its place");
    return false;
  };
  bench::MeasurePair(state, load, plain, {.Block = 8});
}
BENCHMARK(BM_LoadReport)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The report loaded from its file (as the program opens one) against reading the same file's
// bytes and the plain read of them, in the same iterations.
void BM_LoadReportFile(benchmark::State& state) {
  const std::string file = bench::ProcessTempFile("legacy-500.frf");
  {
    TFileStream f(file, fmCreate);
    const String bytes = ReportBytes();
    f.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  }
  TfrReport report(nullptr);
  auto load = [&] {
    report.LoadFromFile(file);
    if (report.Pages()->Page(0)->ObjectCount() == kObjects) return true;
    state.SkipWithError("objects missing");
    return false;
  };
  // The peer's fast path: one read of the whole file into a buffer it keeps from run to run.
  String bytes;
  auto read = [&] {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    bool ok = f && std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
      bytes.resize(static_cast<std::size_t>(size));
      ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    if (f) std::fclose(f);
    if (ok && PlainRead(bytes) == kObjects) return true;
    state.SkipWithError("the file's bytes were not read");
    return false;
  };
  bench::MeasurePair(state, load, read, {.Block = 8});
  std::remove(file.c_str());
}
BENCHMARK(BM_LoadReportFile)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A machine without printers, so the pages take the virtual printer's paper.
}  // namespace

int main(int argc, char** argv) {
  bench::StartOffscreenWithoutPrinters(argc, argv);
  TfrGlobals globals;
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintTimeRatio(times, "BM_EvalPostfix", "EvalPostfix against Lua compiled once", 5);
    bench::PrintTimeRatio(times, "BM_LoadReport", "loading a 500-object report against a plain read", 4);
    bench::PrintTimeRatio(times, "BM_LoadReportFile", "loading a 500-object report from its file against reading the file's bytes", 4);
  });
}
