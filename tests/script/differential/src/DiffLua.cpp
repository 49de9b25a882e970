// Lua 5.4 running a shape's Lua text: the helpers and the program as one chunk, loaded once, run
// as often as asked; emit keeps what the chunk emits as the engine's runner writes it.
#include "DiffRun.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace kdiff {

// Emit holds the address of Values as a light userdata, which Lua neither owns nor follows, so a
// TImpl must stay at one address while L lives; the unique_ptr gives it that.
struct TLuaProgram::TImpl {
  lua_State* L = luaL_newstate();
  std::vector<std::string> Values;
  std::string Error;
  ~TImpl() { lua_close(L); }

  // Integers and floats both pass through a double here, so 3 and 3.0 give the same entry; a type
  // without a case is recorded by name, nil as ?nil, instead of raising.
  static int Emit(lua_State* S) {
    auto* values = static_cast<std::vector<std::string>*>(lua_touserdata(S, lua_upvalueindex(1)));
    switch (lua_type(S, 1)) {
      case LUA_TNUMBER: values->push_back(EmittedNumber(lua_tonumber(S, 1))); break;
      case LUA_TBOOLEAN: values->push_back(lua_toboolean(S, 1) ? "b:True" : "b:False"); break;
      case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(S, 1, &n);
        values->push_back(EmittedText(std::string(s, n)));
        break;
      }
      default: values->push_back(std::string("?") + luaL_typename(S, 1)); break;
    }
    return 0;
  }
};

TLuaProgram::TLuaProgram(const std::string& Source) : F(std::make_unique<TImpl>()) {
  lua_State* L = F->L;
  luaL_openlibs(L);
  lua_pushlightuserdata(L, &F->Values);
  lua_pushcclosure(L, TImpl::Emit, 1);
  lua_setglobal(L, "emit");
  const std::string chunk = LuaPrelude() + Source;
  // On success the compiled chunk stays on top of the stack, where Run expects it; on failure the
  // message lies there and Error keeps Run from calling it.
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "shape") != 0) F->Error = std::string("compile:") + lua_tostring(L, -1);
}

TLuaProgram::~TLuaProgram() = default;

const std::string& TLuaProgram::Error() const { return F->Error; }

Outcome TLuaProgram::Run() {
  Outcome out;
  if (!F->Error.empty()) {
    out.End = F->Error;
    return out;
  }
  lua_State* L = F->L;
  F->Values.clear();
  // lua_pcall takes the function off the stack, so a copy is called and the chunk stays for the
  // next run.
  lua_pushvalue(L, -1);
  if (lua_pcall(L, 0, 0, 0) != 0) {
    const char* m = lua_tostring(L, -1);
    out.End = std::string("raised:") + (m ? m : "?");
    lua_pop(L, 1);
  } else {
    out.End = "end";
  }
  out.Values = std::move(F->Values);
  F->Values.clear();
  return out;
}

}  // namespace kdiff
