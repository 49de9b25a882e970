// Scans over the characters of long texts in PascalScript against Lua 5.4 walking the same
// characters with utf8.codes (its own iterator, which needs no index): s[i] and Copy(s, i, 1)
// forwards, backwards and at random over Chinese text (and at random over Chinese mixed with
// ASCII), each character counted once; and a
// loop that asks Length(s) every round over an ASCII text against Lua's #s. Each pair is
// timed in turns (bench::MeasurePair), in the thread's processor time (a machine shared with
// other work gives the wall clock's seconds to others at random); both sides' counts must agree. A second size shows the
// cost per character staying the same as the text grows four times.
#include "BenchUtil.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "script/fs_iscript.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kLong = 1000000;
constexpr int kShort = 250000;
constexpr int kAscii = 300000;

// The texts: Chinese characters only, Chinese with an ASCII letter among every few characters
// (so no step of the index is of one byte length), ASCII.
enum TText { ttChinese, ttMixed, ttAscii };

struct TScan {
  const char* Name;
  const char* Pascal;  // counts the characters 中 of the text s into n
  TText Text;
};

// Every character once: forwards, backwards, and at random (steps of 7919, a prime none of the
// sizes shares a factor with, so that each character is read once).
const TScan kScans[] = {
    {"s[i] forwards", "var i: Integer; begin n := 0; for i := 1 to Length(s) do if s[i] = '中' then n := n + 1 end.", ttChinese},
    {"Copy(s, i, 1) forwards",
     "var i: Integer; begin n := 0; for i := 1 to Length(s) do if Copy(s, i, 1) = '中' then n := n + 1 end.", ttChinese},
    {"s[i] backwards",
     "var i: Integer; begin n := 0; for i := Length(s) downto 1 do if s[i] = '中' then n := n + 1 end.", ttChinese},
    {"Copy(s, i, 1) backwards",
     "var i: Integer; begin n := 0; for i := Length(s) downto 1 do if Copy(s, i, 1) = '中' then n := n + 1 end.",
     ttChinese},
    {"s[i] at random",
     "var i, j, m: Integer; begin n := 0; m := Length(s); j := 0;"
     " for i := 1 to m do begin j := (j + 7919) mod m; if s[j + 1] = '中' then n := n + 1 end end.",
     ttChinese},
    {"Copy(s, i, 1) at random",
     "var i, j, m: Integer; begin n := 0; m := Length(s); j := 0;"
     " for i := 1 to m do begin j := (j + 7919) mod m; if Copy(s, j + 1, 1) = '中' then n := n + 1 end end.",
     ttChinese},
    {"s[i] at random over Chinese mixed with ASCII",
     "var i, j, m: Integer; begin n := 0; m := Length(s); j := 0;"
     " for i := 1 to m do begin j := (j + 7919) mod m; if s[j + 1] = '中' then n := n + 1 end end.",
     ttMixed},
    {"while i < Length(s) over ASCII", "var i: Integer; begin i := 0; while i < Length(s) do i := i + 1; n := i end.",
     ttAscii},
};
constexpr int kScanCount = static_cast<int>(std::size(kScans));

const char* const kLuaCodes =
    "local n, target = 0, 0x4E2D for _, c in utf8.codes(s) do if c == target then n = n + 1 end end return n";
const char* const kLuaAscii = "local i = 0 while i < #s do i = i + 1 end return i";

// Characters a Chinese text is made of, picked at random; 中 among them. Mixed: an ASCII letter
// or digit among them, one in every four or so.
String ChineseText(int Chars, bool Mixed = false) {
  static const char* const chinese[] = {"中", "文", "合", "同", "编", "号", "张", "李", "项", "目", "金", "额", "日", "期", "客", "户"};
  static const char* const mixed[] = {"中", "文", "合", "同", "编", "号", "张", "李", "项", "目", "金", "额", "A", "7", "x", "-"};
  const char* const* pool = Mixed ? mixed : chinese;
  String s;
  s.reserve(static_cast<std::size_t>(Chars) * 3);
  std::uint32_t seed = 7;
  for (int i = 0; i < Chars; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += pool[(seed >> 16) % std::size(chinese)];
  }
  return s;
}

String AsciiText(int Chars) {
  String s;
  for (int i = 0; i < Chars; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

const String& TextOf(const TScan& Scan, int Chars) {
  static const String chineseLong = ChineseText(kLong), chineseShort = ChineseText(kShort);
  static const String mixedLong = ChineseText(kLong, true), mixedShort = ChineseText(kShort, true);
  static const String ascii = AsciiText(kAscii);
  if (Scan.Text == ttAscii) return ascii;
  if (Scan.Text == ttMixed) return Chars == kLong ? mixedLong : mixedShort;
  return Chars == kLong ? chineseLong : chineseShort;
}

struct TLua {
  explicit TLua(const String& Text, const char* Chunk) : L(luaL_newstate()) {
    luaL_openlibs(L);
    lua_pushlstring(L, Text.data(), Text.size());
    lua_setglobal(L, "s");
    luaL_loadstring(L, Chunk);
  }
  ~TLua() { lua_close(L); }
  Int64 Run() {
    lua_pushvalue(L, -1);
    lua_pcall(L, 0, 1, 0);
    const Int64 n = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return n;
  }
  lua_State* L;
};

void BM_TextScan(benchmark::State& state) {
  const TScan& scan = kScans[state.range(0)];
  const int chars = static_cast<int>(state.range(1));
  const String& text = TextOf(scan, chars);
  TfsScript script(nullptr);
  script.InstallModules();
  script.RegisterVariable("s", "String", Variant(text));
  script.RegisterVariable("n", "Integer", Variant(0));
  script.Lines()->SetText(scan.Pascal);
  if (!script.CompileSource()) {
    state.SkipWithError((script.CompileError() + " at " + script.CompileErrorPos()).c_str());
    return;
  }
  TLua lua(text, scan.Text == ttAscii ? kLuaAscii : kLuaCodes);
  Int64 ours = -1, theirs = -2;
  bench::MeasurePair(
      state,
      [&] {
        script.RunProgram();
        ours = script.LookupName("n")->FetchValue().AsInt64();
        return true;
      },
      [&] {
        theirs = lua.Run();
        return true;
      },
      {.Block = 1, .WarmUp = true, .CpuTime = true});
  if (ours != theirs)
    state.SkipWithError(("count " + std::to_string(ours) + " differs from Lua's " + std::to_string(theirs)).c_str());
  state.SetLabel(scan.Name);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < kScanCount; ++i) {
    if (kScans[i].Text == ttAscii) {
      b->Args({i, kAscii});
      continue;
    }
    b->Args({i, kLong});
    b->Args({i, kShort});
  }
}
BENCHMARK(BM_TextScan)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string Name(int Scan, int Chars) {
  return "BM_TextScan/" + std::to_string(Scan) + "/" + std::to_string(Chars) + "/manual_time";
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    for (int i = 0; i < kScanCount; ++i) {
      const TScan& scan = kScans[i];
      if (scan.Text == ttAscii) {
        bench::PrintRatio(std::string(scan.Name) + ", 300,000 characters, against Lua's #s",
                          times.Counter(Name(i, kAscii), "time_ratio"), 2.0);
        continue;
      }
      const double ratioLong = times.Counter(Name(i, kLong), "time_ratio");
      bench::PrintRatio(std::string(scan.Name) + ", 1,000,000 characters, against Lua's utf8.codes", ratioLong, 3.0);
      // Linear: the ratio to Lua (whose walk is linear) the same at four times the length; each
      // ratio's two sides were timed in turns, so the machine's load weighs on both alike.
      const double ratioShort = times.Counter(Name(i, kShort), "time_ratio");
      if (ratioShort > 0)
        bench::PrintRatio(std::string(scan.Name) + ", its ratio to Lua at 1,000,000 characters against at 250,000",
                          ratioLong / ratioShort, 1.0);
    }
  });
}
