#pragma once
// The two sides of a script benchmark against Lua 5.4: a program compiled once (untimed) in one
// of the four script languages, and a Lua chunk loaded once; each run again and again, its
// result read as text after the last run. A side that cannot compile or run keeps its error.
#include "BenchUtil.h"
#include "script/fs_iscript.h"
#include "core/StringList.h"
#include "core/Variant.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace bench {

class TScriptSide {
public:
  // Text in the language named (PascalScript, C++Script, BasicScript, JScript); its result is
  // the variable ResultVar holds after a run.
  TScriptSide(const char* Text, const char* Language, const char* ResultVar)
      : FScript(nullptr), FResultVar(ResultVar) {
    FScript.InstallModules();
    FScript.SetSyntaxType(Language);
    FScript.Lines()->SetText(Text);
    if (!FScript.CompileSource()) FError = FScript.CompileError() + " at " + FScript.CompileErrorPos();
  }
  const String& Error() const { return FError; }
  bool Run() {
    try {
      FScript.RunProgram();
    } catch (const Exception& e) {
      FError = e.Message();
    }
    return FError.empty();
  }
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
  // Chunk: Lua text that returns the result; Open, when given, adds the host's own functions
  // to the state before the chunk is loaded.
  explicit TLuaSide(const char* Chunk, void (*Open)(lua_State*) = nullptr) : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (Open) Open(L);
    if (luaL_loadstring(L, Chunk) != 0) FError = lua_tostring(L, -1);
  }
  ~TLuaSide() { lua_close(L); }
  TLuaSide(const TLuaSide&) = delete;
  TLuaSide& operator=(const TLuaSide&) = delete;
  const String& Error() const { return FError; }
  // Keeps the result of the last run on the stack, above the chunk.
  bool Run() {
    if (FHasResult) lua_pop(L, 1);
    lua_pushvalue(L, -1);
    FHasResult = lua_pcall(L, 0, 1, 0) == 0;
    if (!FHasResult) {
      FError = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
    return FHasResult;
  }
  String Result() {
    if (!FHasResult) return "(no result)";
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

// Why a side cannot be compared, or empty: its error, or a result that is not the expected one.
template <class TSide> std::string SideFault(TSide& Side, const std::string& Expected) {
  if (!Side.Error().empty()) return Side.Error();
  const std::string r = Side.Result();
  return r == Expected ? std::string() : "result " + r.substr(0, 40) + " where " + Expected + " is expected";
}

// Ours against Peer in the same iterations (processor time, one run a block), each run once
// and checked first: a side that answers wrongly is not timed, and a side that goes wrong
// while it is timed fails the benchmark.
template <class TOurs, class TPeer>
void MeasureCheckedSides(benchmark::State& state, TOurs& Ours, TPeer& Peer, const std::string& Expected) {
  for (const std::string& fault : {(Ours.Run(), SideFault(Ours, Expected)), (Peer.Run(), SideFault(Peer, Expected))})
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      return;
    }
  MeasurePair(
      state, [&Ours] { return Ours.Run(); }, [&Peer] { return Peer.Run(); },
      {.Block = 1, .WarmUp = false, .CpuTime = true});
  for (const std::string& fault : {SideFault(Ours, Expected), SideFault(Peer, Expected)})
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      return;
    }
}

}  // namespace bench
