#pragma once
// The two sides of a script benchmark against Lua 5.4: a program compiled once (untimed) in one
// of the four script languages, and a Lua chunk loaded once; each run again and again, its
// result read as text after the last run. A side that cannot compile or run keeps its error.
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

}  // namespace bench
