// One program in six texts. The four script languages are written as a user writes them, within
// each dialect (a unary minus only at the start of an expression, each language's string
// escapes, its case, loop and try forms). Free Pascal and Duktape compute what the engine's
// rules say: their helpers carry the rules where the reference language differs (32-bit
// wrapping on the integer path, Variant arithmetic elsewhere, no short circuit over Variants,
// the library's functions as the system library defines them).
#include "DiffProgram.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace kdiff {

const char* TargetName(Target T) {
  switch (T) {
    case Target::Pascal: return "PascalScript";
    case Target::Cpp: return "C++Script";
    case Target::Basic: return "BasicScript";
    case Target::JScript: return "JScript";
    case Target::FreePascal: return "FreePascal";
    case Target::Duktape: return "Duktape";
    case Target::Lua: return "Lua";
  }
  return "";
}

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Hex2(unsigned char c) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", c);
  return b;
}

// The code of the character at S[I], I moved past it: a well-formed UTF-8 sequence's code point,
// a stray byte's U+DC00 + the byte (the programs' stray bytes start no sequence).
unsigned CodePoint(const std::string& S, std::size_t& I) {
  unsigned char c = static_cast<unsigned char>(S[I++]);
  if (c == 0xC0 || c == 0xC1 || c >= 0xF5) return 0xDC00 + c;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  unsigned cp = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
  for (; more > 0 && I < S.size(); --more) cp = (cp << 6) | (static_cast<unsigned char>(S[I++]) & 0x3F);
  return cp;
}

// 'It''s'#9'x': control characters by their codes. The script languages read a Chinese
// character as it stands (their source is UTF-8) or, with Codes, by its code #$XXXX, as Free
// Pascal (Wide) takes it, a wide character which makes the literal a UnicodeString.
std::string PascalString(const std::string& s, bool Codes = false) {
  std::string out;
  bool open = false;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 32 || c == 127 || (Codes && c >= 128)) {
      if (open) out += '\'', open = false;
      if (c >= 128) {
        char b[16];
        std::snprintf(b, sizeof b, "#$%04X", CodePoint(s, i));
        out += b;
      } else {
        out += "#" + std::to_string(c);
        ++i;
      }
      continue;
    }
    if (!open) out += '\'', open = true;
    out += c == '\'' ? std::string("''") : std::string(1, s[i]);
    ++i;
  }
  if (open) out += '\'';
  if (out.empty()) out = "''";
  return out;
}

// The engine's C-style literal: a backslash escapes, "\x" takes every hex digit that follows,
// so a code before a hex digit ends its part and the next part follows at once. With Codes a
// character beyond ASCII goes by its code too.
std::string EngineCString(const std::string& s, bool Codes = false) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 32 || c == 127 || (Codes && c >= 128)) {
      char b[16];
      std::snprintf(b, sizeof b, "\\x%X", c >= 128 ? CodePoint(s, i) : static_cast<unsigned>(s[i++]));
      out += b;
      if (i < s.size() && IsHex(s[i])) out += "\"\"";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += char(c);
    ++i;
  }
  return out + "\"";
}

// A JavaScript literal: a character beyond ASCII as \uXXXX (the programs' texts keep to the
// basic plane).
std::string JsString(const std::string& s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 128) {
      char b[16];
      std::snprintf(b, sizeof b, "\\u%04X", CodePoint(s, i));
      out += b;
      continue;
    }
    if (c < 32 || c == 127) out += "\\x" + Hex2(c);
    else if (c == '"' || c == '\\') out += '\\', out += char(c);
    else out += char(c);
    ++i;
  }
  return out + "\"";
}

// A Lua literal: a byte outside printable ASCII as \xNN (a Chinese character as its UTF-8
// bytes, which a Lua text holds).
std::string LuaString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c >= 127) out += "\\x" + Hex2(c);
    else if (c == '"' || c == '\\') out += '\\', out += ch;
    else out += ch;
  }
  return out + "\"";
}

std::string FloatText(double v) {
  char b[40];
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(b, sizeof b, "%.*g", prec, v);
    if (std::strtod(b, nullptr) == v) break;
  }
  std::string s = b;
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  // "1e-03" is no literal of the languages' number reader when the exponent has a sign it
  // cannot take; every reader takes "1e-3".
  return s;
}

class TWriter {
public:
  void Line(const std::string& s) { FOut << std::string(FIndent * 2, ' ') << s << '\n'; }
  void In() { ++FIndent; }
  void Out() { --FIndent; }
  std::string Text() const { return FOut.str(); }

private:
  std::ostringstream FOut;
  int FIndent = 0;
};

// ---------------------------------------------------------------- expressions

int Level(Op o) {
  switch (o) {
    case Op::Mul: case Op::FDiv: case Op::IDiv: case Op::Mod: case Op::And: return 2;
    case Op::Add: case Op::Sub: case Op::Or: case Op::Xor: return 3;
    case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: case Op::Eq: case Op::Ne: return 4;
    default: return 0;
  }
}

class TRenderer {
public:
  TRenderer(const Program& AP, Target AT)
      : P(AP), T(AT), W(AT == Target::JScript || AT == Target::Duktape || AT == Target::Lua ? World::Untyped : World::Typed) {}
  // Lua as the peer of one of the engine's languages: its logic evaluates what that language's
  // logic evaluates.
  TRenderer(const Program& AP, Target AT, Target Language) : TRenderer(AP, AT) {
    W = Language == Target::JScript ? World::Untyped : World::Typed;
    FPeer = true;
  }
  std::string Program_(const std::string& Name);
  std::string LuaProgramText() { return LuaProgram(); }

private:
  const Program& P;
  Target T;
  World W;
  bool FPeer = false;
  TWriter O;
  int FTemps = 0;
  int FFunc = -1;

  bool Engine() const { return T == Target::Pascal || T == Target::Cpp || T == Target::Basic || T == Target::JScript; }
  bool PascalLike() const { return T == Target::Pascal || T == Target::FreePascal; }
  bool CLike() const { return T == Target::Cpp || T == Target::JScript || T == Target::Duktape; }

  std::string Name(int v) const { return P.Vars[v].Name; }
  std::string Str(const std::string& s) const {
    if (PascalLike()) return PascalString(s, T == Target::FreePascal ? P.Wide : P.Codes);
    if (T == Target::Duktape) return JsString(s);
    if (T == Target::Lua) return LuaString(s);
    return EngineCString(s, P.Codes);
  }
  // Free Pascal's helpers of texts: L... on AnsiStrings, W... on the UnicodeStrings of a
  // program with Chinese texts (P.Wide); the same for Lua's helpers that count characters.
  std::string TextHelper(const char* Name) const { return (P.Wide ? "W" : "L") + std::string(Name); }
  std::string Bool(bool b) const {
    if (T == Target::Duktape || T == Target::Lua) return b ? "true" : "false";
    if (T == Target::Cpp || T == Target::JScript) return b ? "true" : "false";
    return b ? "True" : "False";
  }
  std::string TypeName(Ty t) const;
  std::string Expr_(const Expr& E, bool atStart);
  std::string EngineExpr(const Expr& E, bool atStart);
  std::string RefExpr(const Expr& E);
  std::string LuaExpr(const Expr& E);
  std::string RefTerm(const Expr& E);
  // [i, j] or [i][j], as the target writes an element's indexes.
  // Of variable V, whose declaration decides the script languages' brackets.
  std::string Indexes(int V, const std::vector<Expr>& X, std::size_t Count);
  std::string LibName(Lib l) const;
  std::string Args(const Expr& E) {
    std::string s;
    for (std::size_t i = 0; i < E.A.size(); ++i) s += (i ? ", " : "") + Expr_(E.A[i], true);
    return s;
  }
  std::string CallText(int f, const std::vector<Expr>& args, bool fill);
  std::string Cond(const Expr& E) { return Expr_(E, true); }

  // ---- statements
  void Block(const std::vector<Stmt>& B);
  void Statement(const Stmt& S);
  void Assign(const std::string& target, const std::string& value);
  void SetChar(const Stmt& S);
  // A case arm's labels as the target's tests of the selector's value held in Sel (Duktape and
  // Lua, which write a case as tests one after another).
  std::string LabelTests(const CaseArm& A, const std::string& Sel, const char* Or, const char* And, const char* Equal);
  void OpenIf(const std::string& cond);
  void ElseIf();
  void CloseIf();
  void Func_(int f);
  std::string VarDeclText(int v, bool withInit);
  std::string DeclText(const VarDecl& v, bool withInit);
  std::string Default(const VarDecl& v);
  bool Hoisted(int v) const { return T == Target::Cpp && P.Vars[v].SeenByNested && P.Vars[v].Owner >= 0; }
  std::string ResultRefs(int f) const;
  bool ByRefFunc(int f) const {
    for (int p : P.Funcs[f].Params)
      if (P.Vars[p].ByRef) return true;
    return false;
  }
  void Exit();
  std::string Temp() { return "t" + std::to_string(++FTemps) + "_"; }

  // ---- Lua
  void LuaBlock(const std::vector<Stmt>& B);
  void LuaStatement(const Stmt& S);
  void LuaFunc(int f);
  std::string LuaProgram();
  std::vector<std::string> FContinue;  // the continue label of each enclosing loop ("" none)
};

std::string TRenderer::TypeName(Ty t) const {
  switch (T) {
    case Target::Pascal: case Target::Basic:
      switch (t) {
        case Ty::Int: return "Integer";
        case Ty::Float: return "Double";
        case Ty::Str: return "String";
        case Ty::Bool: return "Boolean";
        default: return "Variant";
      }
    case Target::Cpp:
      switch (t) {
        case Ty::Int: return "int";
        case Ty::Float: return "double";
        case Ty::Str: return "String";
        case Ty::Bool: return "bool";
        default: return "Variant";
      }
    case Target::FreePascal:
      switch (t) {
        case Ty::Int: return "Longint";
        case Ty::Float: case Ty::VFloat: return "Double";
        case Ty::Str: case Ty::VStr: return P.Wide ? "UnicodeString" : "AnsiString";
        case Ty::Bool: return "Boolean";
        case Ty::VInt: return "Int64";
      }
      break;
    default: break;
  }
  return "";
}

std::string TRenderer::LibName(Lib l) const {
  static const char* engine[] = {"Length", "Copy", "Pos", "Uppercase", "Lowercase", "Trim", "IntToStr", "FloatToStr",
                                 "StrToInt", "StrToFloat", "Chr", "Ord", "CompareText", "Round", "Trunc", "Abs"};
  std::string n = engine[int(l)];
  if (T == Target::FreePascal) return TextHelper(n.c_str());
  if (T == Target::Duktape) return "L" + n;
  // The engine finds names without regard to case.
  if (T == Target::JScript && l == Lib::Uppercase) return "UpperCase";
  if (T == Target::Basic && l == Lib::Trim) return "TRIM";
  return n;
}

std::string TRenderer::Expr_(const Expr& E, bool atStart) {
  if (Engine()) return EngineExpr(E, atStart);
  if (T == Target::Lua) return LuaExpr(E);
  return RefExpr(E);
}

std::string TRenderer::Indexes(int V, const std::vector<Expr>& X, std::size_t Count) {
  bool apart = T == Target::Cpp || T == Target::Duktape || T == Target::Lua ||
               (Engine() && (P.Vars[V].Chained || P.Vars[V].Nested));
  std::string s = "[";
  for (std::size_t i = 0; i < Count; ++i) s += (i == 0 ? "" : apart ? "][" : ", ") + Expr_(X[i], true);
  return s + "]";
}

std::string TRenderer::CallText(int f, const std::vector<Expr>& args, bool fill) {
  const Func& fn = P.Funcs[f];
  std::string s = fn.Name + "(";
  std::size_t n = args.size();
  bool defaults = fill || T == Target::JScript;
  std::size_t total = defaults ? fn.Params.size() : n;
  for (std::size_t i = 0; i < total; ++i) {
    if (i) s += ", ";
    if (i < n) s += Expr_(args[i], true);
    else s += Expr_(P.Vars[fn.Params[i]].Default, true);
  }
  s += ")";
  if (T == Target::Basic && total == 0) return fn.Name + "()";
  if (T == Target::Pascal && total == 0) return fn.Name;
  if (T == Target::FreePascal && total == 0) return fn.Name + "()";
  return s;
}

std::string TRenderer::EngineExpr(const Expr& E, bool atStart) {
  switch (E.O) {
    case Op::Lit:
      switch (KindOf(E.T)) {
        case Kind::Int:
          if (E.I < 0) return atStart ? "-" + std::to_string(-E.I) : "(-" + std::to_string(-E.I) + ")";
          return std::to_string(E.I);
        case Kind::Float:
          if (std::signbit(E.F)) return atStart ? "-" + FloatText(-E.F) : "(-" + FloatText(-E.F) + ")";
          return FloatText(E.F);
        case Kind::Str: return Str(E.S);
        case Kind::Bool: return Bool(E.B);
      }
      break;
    case Op::Var: return Name(E.Var);
    case Op::Elem: return Name(E.Var) + Indexes(E.Var, E.A, E.A.size());
    case Op::Call: return CallText(E.Fn, E.A, false);
    case Op::Lib: return LibName(E.L) + "(" + Args(E) + ")";
    case Op::Neg: {
      std::string x = EngineExpr(E.A[0], false);
      if (E.A[0].O > Op::Lib || x[0] == '-' || x[0] == '(') x = "(" + EngineExpr(E.A[0], true) + ")";
      return atStart ? "-" + x : "(-" + x + ")";
    }
    case Op::Not: {
      std::string x = EngineExpr(E.A[0], false);
      bool factor = E.A[0].O <= Op::Lib || E.A[0].O == Op::Not;
      if (!factor) x = "(" + EngineExpr(E.A[0], true) + ")";
      return (T == Target::Cpp || T == Target::JScript ? "!" : "not ") + x;
    }
    default: break;
  }
  static const char* pascal[] = {"+", "-", "*", "/", "div", "mod", "<", "<=", ">", ">=", "=", "<>", "and", "or", "xor"};
  static const char* clike[] = {"+", "-", "*", "/", "div", "%", "<", "<=", ">", ">=", "==", "!=", "&&", "||", "^"};
  static const char* basic[] = {"+", "-", "*", "/", "\\", "Mod", "<", "<=", ">", ">=", "=", "<>", "And", "Or", "Xor"};
  int idx = int(E.O) - int(Op::Add);
  const char* word = T == Target::Pascal ? pascal[idx] : T == Target::Basic ? basic[idx] : clike[idx];
  // BasicScript joins two texts with either operator.
  if (T == Target::Basic && E.O == Op::Add && KindOf(E.T) == Kind::Str && (E.A[0].Hi + E.A[1].Hi) % 2) word = "&";
  int lv = Level(E.O);
  auto side = [&](const Expr& c, bool right, bool start) {
    int cl = Level(c.O);
    // Comparisons beside comparisons are bracketed for the reader; the engine groups
    // equal levels from the left.
    // And, or and xor rank below the comparisons in C++Script, BasicScript and JScript, above
    // them in PascalScript: a logical operand of a comparison is bracketed in every language.
    bool logical = c.O == Op::And || c.O == Op::Or || c.O == Op::Xor;
    bool paren = cl > 0 && (cl > lv || (right && cl == lv) || (cl == 4 && lv == 4) || (lv == 4 && logical));
    if (paren) return "(" + EngineExpr(c, true) + ")";
    return EngineExpr(c, start);
  };
  std::string l = side(E.A[0], false, atStart);
  // A comparison's right side starts an expression of its own (a minus may stand there).
  std::string r = side(E.A[1], true, lv == 4);
  return l + " " + word + " " + r;
}

// A literal, a variable, an element or a call as Free Pascal, Duktape and Lua write it: a
// negative number bracketed, every parameter passed.
std::string TRenderer::RefTerm(const Expr& E) {
  switch (E.O) {
    case Op::Lit:
      switch (KindOf(E.T)) {
        case Kind::Int: return E.I < 0 ? "(" + std::to_string(E.I) + ")" : std::to_string(E.I);
        case Kind::Float: return std::signbit(E.F) ? "(-" + FloatText(-E.F) + ")" : FloatText(E.F);
        case Kind::Str: return Str(E.S);
        case Kind::Bool: return Bool(E.B);
      }
      break;
    case Op::Var: return Name(E.Var);
    case Op::Elem: return Name(E.Var) + Indexes(E.Var, E.A, E.A.size());
    case Op::Call: return CallText(E.Fn, E.A, true);
    default: break;
  }
  return "";
}

// Free Pascal and Duktape: every operation through a helper of the rule it follows, so that
// neither language's own precedence, promotion or evaluation order comes in.
std::string TRenderer::RefExpr(const Expr& E) {
  bool fp = T == Target::FreePascal;
  auto call = [&](const std::string& f, const std::string& a) { return f + "(" + a + ")"; };
  auto two = [&](const char* f) { return call(f, RefExpr(E.A[0]) + ", " + RefExpr(E.A[1])); };
  Kind k0 = E.A.empty() ? Kind::Int : KindOf(E.A[0].T);
  Kind k1 = E.A.size() < 2 ? Kind::Int : KindOf(E.A[1].T);
  bool flt = k0 == Kind::Float || k1 == Kind::Float;
  switch (E.O) {
    case Op::Lit: case Op::Var: case Op::Elem: case Op::Call: return RefTerm(E);
    case Op::Lib: {
      std::string a;
      for (std::size_t i = 0; i < E.A.size(); ++i) a += (i ? ", " : "") + RefExpr(E.A[i]);
      return call(LibName(E.L), a);
    }
    case Op::Neg: return call(k0 == Kind::Float ? "FNeg" : "INeg", RefExpr(E.A[0]));
    case Op::Not: return call("BNot", RefExpr(E.A[0]));
    case Op::Add:
      if (k0 == Kind::Str) return fp ? two(TextHelper("Add").c_str()) : two("SAdd");
      [[fallthrough]];
    case Op::Sub: case Op::Mul: {
      const char* n = E.O == Op::Add ? "Add" : E.O == Op::Sub ? "Sub" : "Mul";
      std::string f = flt ? std::string("F") + n : IntegerPath(P, E, W) ? std::string("I32") + n : std::string("V") + n;
      return call(f, RefExpr(E.A[0]) + ", " + RefExpr(E.A[1]));
    }
    case Op::FDiv: return two("FDiv");
    case Op::IDiv: case Op::Mod: {
      const char* n = E.O == Op::IDiv ? "Div" : "Mod";
      std::string f = flt ? std::string("R") + n : IntegerPath(P, E, W) ? std::string("I32") + n : std::string("V") + n;
      return call(f, RefExpr(E.A[0]) + ", " + RefExpr(E.A[1]));
    }
    case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: case Op::Eq: case Op::Ne: {
      static const char* n[] = {"Lt", "Le", "Gt", "Ge", "Eq", "Ne"};
      std::string kind = k0 == Kind::Str ? (fp && P.Wide ? "W" : "S") : k0 == Kind::Bool ? "B" : (flt ? "F" : "I");
      return call(kind + n[int(E.O) - int(Op::Lt)], RefExpr(E.A[0]) + ", " + RefExpr(E.A[1]));
    }
    case Op::And: case Op::Or:
      if (BooleanPath(P, E, W)) {
        // Both sides Boolean: the engine stops after a deciding left side, as the reference
        // language does.
        const char* w = fp ? (E.O == Op::And ? " and " : " or ") : (E.O == Op::And ? " && " : " || ");
        return "(" + RefExpr(E.A[0]) + w + RefExpr(E.A[1]) + ")";
      }
      return two(E.O == Op::And ? "VAnd" : "VOr");
    case Op::Xor: return two("BXor");
    default: break;
  }
  return "";
}

// ---------------------------------------------------------------- statements

void TRenderer::Assign(const std::string& target, const std::string& value) {
  if (PascalLike()) O.Line(target + " := " + value + ";");
  else if (T == Target::Basic) O.Line(target + " = " + value);
  else O.Line(target + " = " + value + ";");
}

void TRenderer::OpenIf(const std::string& cond) {
  if (PascalLike()) O.Line("if " + cond + " then begin");
  else if (T == Target::Basic) O.Line("If " + cond + " Then");
  else O.Line("if (" + cond + ") {");
  O.In();
}
void TRenderer::ElseIf() {
  O.Out();
  if (PascalLike()) O.Line("end else begin");
  else if (T == Target::Basic) O.Line("Else");
  else O.Line("} else {");
  O.In();
}
void TRenderer::CloseIf() {
  O.Out();
  if (PascalLike()) O.Line("end;");
  else if (T == Target::Basic) O.Line("End If");
  else O.Line("}");
}

void TRenderer::Block(const std::vector<Stmt>& B) {
  for (const Stmt& s : B) Statement(s);
}

std::string TRenderer::ResultRefs(int f) const {
  std::string s = "[Result";
  for (int p : P.Funcs[f].Params)
    if (P.Vars[p].ByRef) s += ", " + P.Vars[p].Name;
  return s + "]";
}

void TRenderer::Exit() {
  switch (T) {
    case Target::Pascal: case Target::FreePascal: O.Line("Exit;"); break;
    case Target::Basic: O.Line("Exit"); break;
    case Target::Cpp: O.Line("exit;"); break;
    case Target::JScript: O.Line("return;"); break;
    case Target::Duktape:
      // The body runs in a function of its own (Func_), so that a finally handler that sets
      // Result after the exit still sets what the routine answers.
      O.Line("return;");
      break;
    case Target::Lua: break;  // LuaStatement, LuaFunc, LuaProgram
  }
}

void TRenderer::Statement(const Stmt& S) {
  bool fp = T == Target::FreePascal, dk = T == Target::Duktape;
  switch (S.S) {
    case St::Assign: {
      std::string target = Name(S.Var);
      if (S.Indexed) target += Indexes(S.Var, S.X, S.X.size() - 1);
      Assign(target, Expr_(S.X.back(), true));
      break;
    }
    case St::SetResult: Assign("Result", Expr_(S.X[0], true)); break;
    case St::Emit: {
      std::string v = Expr_(S.X[0], true);
      if (fp) {
        static const char* n[] = {"EmitI", "EmitF", "EmitS", "EmitB"};
        if (P.Wide && KindOf(S.X[0].T) == Kind::Str) {
          O.Line("EmitW(" + v + ");");
          break;
        }
        O.Line(std::string(n[int(KindOf(S.X[0].T))]) + "(" + v + ");");
      } else if (dk) {
        O.Line("emit(" + v + ");");
      } else if (T == Target::Basic) {
        O.Line("Emit(" + v + ")");
      } else {
        O.Line("Emit(" + v + ");");
      }
      break;
    }
    case St::If:
      OpenIf(Cond(S.X[0]));
      Block(S.Body);
      if (!S.Else.empty()) {
        ElseIf();
        Block(S.Else);
      }
      CloseIf();
      break;
    case St::Case: {
      std::string sel = Expr_(S.X[0], true);
      const bool texts = !S.Arms.empty() && !S.Arms[0].Texts.empty();
      if (dk) {
        std::string t = Temp();
        O.Line("var " + t + " = " + sel + ";");
        for (std::size_t i = 0; i < S.Arms.size(); ++i) {
          std::string c = LabelTests(S.Arms[i], t, " || ", " && ", " === ");
          O.Line(std::string(i ? "} else if (" : "if (") + c + ") {");
          O.In();
          Block(S.Arms[i].Body);
          O.Out();
        }
        if (!S.Else.empty()) {
          O.Line("} else {");
          O.In();
          Block(S.Else);
          O.Out();
        }
        O.Line("}");
        break;
      }
      auto labels = [&](const CaseArm& a) {
        std::string s;
        for (const auto& [lo, hi] : a.Texts) {
          if (!s.empty()) s += ", ";
          s += Str(lo);
          if (hi != lo) s += ".." + Str(hi);
        }
        for (auto [lo, hi] : a.Labels) {
          if (!s.empty()) s += ", ";
          std::string l = lo < 0 && !PascalLike() && T != Target::Basic ? std::to_string(lo) : std::to_string(lo);
          s += l;
          if (hi != lo) s += ".." + std::to_string(hi);
        }
        return s;
      };
      if (PascalLike()) {
        // Free Pascal gives a constant selector the smallest type that holds it, a case over a
        // constant it folds may leave a jump to a label it dropped, and it takes no constant
        // text as a selector: the selector goes through a function.
        const char* through = texts ? (P.Wide ? "SelW(" : "SelS(") : "Sel(";
        O.Line("case " + (T == Target::FreePascal ? through + sel + ")" : sel) + " of");
        O.In();
        for (std::size_t i = 0; i < S.Arms.size(); ++i) {
          O.Line(labels(S.Arms[i]) + ": begin");
          O.In();
          Block(S.Arms[i].Body);
          O.Out();
          O.Line(i + 1 < S.Arms.size() ? "end;" : "end");
        }
        if (!S.Else.empty()) {
          O.Line("else begin");
          O.In();
          Block(S.Else);
          O.Out();
          O.Line("end");
        }
        O.Out();
        O.Line("end;");
      } else if (T == Target::Basic) {
        O.Line("Select Case " + sel);
        O.In();
        for (const CaseArm& a : S.Arms) {
          O.Line("Case " + labels(a) + ":");
          O.In();
          Block(a.Body);
          O.Out();
        }
        if (!S.Else.empty()) {
          O.Line("Case Else:");
          O.In();
          Block(S.Else);
          O.Out();
        }
        O.Out();
        O.Line("End Select");
      } else {
        O.Line("switch (" + sel + ") {");
        O.In();
        for (const CaseArm& a : S.Arms) {
          O.Line("case " + labels(a) + ": {");
          O.In();
          Block(a.Body);
          O.Out();
          O.Line("}");
        }
        if (!S.Else.empty()) {
          O.Line("default: {");
          O.In();
          Block(S.Else);
          O.Out();
          O.Line("}");
        }
        O.Out();
        O.Line("}");
      }
      break;
    }
    case St::While: case St::Repeat: {
      std::string c = Name(S.Var);
      std::string lim = std::to_string(S.Limit);
      Assign(c, "0");
      const Expr& cond = S.X[0];
      bool shortCircuit = EngineCode(P, cond, W) == Code::Boolean;
      std::string inc = PascalLike() ? c + " := " + c + " + 1;" : T == Target::Basic ? c + " = " + c + " + 1" : c + "++;";
      if (T == Target::Pascal && S.Limit % 2) inc = "Inc(" + c + ");";
      if (S.S == St::While) {
        std::string test;
        if (Engine()) {
          std::string cc = Cond(cond);
          if (T == Target::Pascal || T == Target::Basic) test = "(" + c + " < " + lim + ") " + (T == Target::Basic ? "And" : "and") + " (" + cc + ")";
          else test = "(" + c + " < " + lim + ") && (" + cc + ")";
        } else {
          std::string a = (fp ? "ILt(" : "ILt(") + c + ", " + lim + ")";
          if (shortCircuit) test = fp ? "(" + a + " and " + RefExpr(cond) + ")" : "(" + a + " && " + RefExpr(cond) + ")";
          else test = "VAnd(" + a + ", " + RefExpr(cond) + ")";
        }
        if (PascalLike()) O.Line("while " + test + " do begin");
        else if (T == Target::Basic) O.Line("While " + test);
        else O.Line("while (" + test + ") {");
        O.In();
        O.Line(inc);
        Block(S.Body);
        O.Out();
        O.Line(PascalLike() ? "end;" : T == Target::Basic ? "Wend" : "}");
      } else {
        std::string test;
        if (Engine()) {
          std::string cc = Cond(cond);
          if (T == Target::Pascal || T == Target::Basic) test = "(" + c + " >= " + lim + ") " + (T == Target::Basic ? "Or" : "or") + " (" + cc + ")";
          else test = "(" + c + " >= " + lim + ") || (" + cc + ")";
        } else {
          std::string a = "IGe(" + c + ", " + lim + ")";
          if (shortCircuit) test = fp ? "(" + a + " or " + RefExpr(cond) + ")" : "(" + a + " || " + RefExpr(cond) + ")";
          else test = "VOr(" + a + ", " + RefExpr(cond) + ")";
        }
        if (PascalLike()) O.Line("repeat");
        else if (T == Target::Basic) O.Line("Do");
        else O.Line("do {");
        O.In();
        O.Line(inc);
        Block(S.Body);
        O.Out();
        if (PascalLike()) O.Line("until " + test + ";");
        else if (T == Target::Basic) O.Line("Loop Until " + test);
        else O.Line("} while (!(" + test + "));");
      }
      break;
    }
    case St::For: {
      std::string i = Name(S.Var), e = Name(S.Limit);
      std::string from = Expr_(S.X[0], true), to = Expr_(S.X[1], true);
      if (fp) {
        O.Line("for " + i + " := Longint(" + from + ") " + (S.Down ? "downto" : "to") + " Longint(" + to + ") do begin");
      } else if (T == Target::Pascal) {
        O.Line("for " + i + " := " + from + (S.Down ? " downto " : " to ") + to + " do begin");
      } else if (T == Target::Basic) {
        O.Line("For " + i + " = " + from + " To " + to + (S.Down ? " Step -1" : ""));
      } else {
        Assign(e, to);
        O.Line("for (" + i + " = " + from + "; " + i + (S.Down ? " >= " : " <= ") + e + "; " + i + (S.Down ? "--" : "++") + ") {");
      }
      O.In();
      Block(S.Body);
      O.Out();
      O.Line(PascalLike() ? "end;" : T == Target::Basic ? "Next" : "}");
      break;
    }
    case St::Break: O.Line(PascalLike() ? "Break;" : T == Target::Basic ? "Break" : "break;"); break;
    case St::Continue: O.Line(PascalLike() ? "Continue;" : T == Target::Basic ? "Continue" : "continue;"); break;
    case St::Exit: Exit(); break;
    case St::Call: {
      const Func& fn = P.Funcs[S.Fn];
      if (dk && ByRefFunc(S.Fn)) {
        std::string t = Temp();
        O.Line("var " + t + " = " + CallText(S.Fn, S.X, true) + ";");
        int k = 1;
        for (std::size_t j = 0; j < fn.Params.size(); ++j)
          if (P.Vars[fn.Params[j]].ByRef) O.Line(Name(S.X[j].Var) + " = " + t + "[" + std::to_string(k++) + "];");
        break;
      }
      std::string c = CallText(S.Fn, S.X, !Engine());
      if (T == Target::Basic) O.Line(c);
      else O.Line(c + ";");
      break;
    }
    case St::Try: {
      if (PascalLike()) O.Line("try");
      else if (T == Target::Basic) O.Line("Try");
      else O.Line("try {");
      O.In();
      Block(S.Body);
      O.Out();
      if (PascalLike()) O.Line(S.Finally ? "finally" : "except");
      else if (T == Target::Basic) O.Line(S.Finally ? "Finally" : "Catch");
      else if (dk) O.Line(S.Finally ? "} finally {" : "} catch (" + Temp() + ") {");
      else O.Line(S.Finally ? "} finally {" : "} except {");
      O.In();
      Block(S.Else);
      O.Out();
      O.Line(PascalLike() ? "end;" : T == Target::Basic ? "End Try" : "}");
      break;
    }
    case St::Raise:
      if (fp) O.Line("raise Exception.Create(" + Str(S.Msg) + ");");
      else if (dk) O.Line("throw new Error(" + Str(S.Msg) + ");");
      else if (T == Target::Basic) O.Line("RaiseException(" + Str(S.Msg) + ")");
      else O.Line("RaiseException(" + Str(S.Msg) + ");");
      break;
    case St::Delete: case St::Insert: {
      std::string s = Name(S.Var);
      std::string a = S.S == St::Delete ? s + ", " + Expr_(S.X[0], true) + ", " + Expr_(S.X[1], true)
                                        : Expr_(S.X[0], true) + ", " + s + ", " + Expr_(S.X[1], true);
      // Delete is a reserved word of BasicScript and JScript; DeleteStr is the same procedure.
      const char* n = S.S == St::Delete ? (T == Target::Basic || T == Target::JScript ? "DeleteStr" : "Delete") : "Insert";
      const std::string ref = fp ? TextHelper(S.S == St::Delete ? "Delete" : "Insert") : S.S == St::Delete ? "LDelete" : "LInsert";
      if (dk) O.Line(s + " = " + ref + "(" + a + ");");
      else if (fp) O.Line(ref + "(" + a + ");");
      else if (T == Target::Basic) O.Line(std::string(n) + "(" + a + ")");
      else O.Line(std::string(n) + "(" + a + ");");
      if (S.S == St::Insert) {
        // Texts stay short: an insert is cut back.
        Expr v;
        v.O = Op::Var, v.Var = S.Var, v.T = P.Vars[S.Var].T;
        Expr c;
        c.O = Op::Lib, c.L = Lib::Copy, c.T = Ty::Str;
        Expr one, len;
        one.O = len.O = Op::Lit;
        one.T = len.T = Ty::Int;
        one.I = 1, len.I = kStrBound;
        c.A = {v, one, len};
        Assign(s, Expr_(c, true));
      }
      break;
    }
    case St::MakeRows: {
      // The references declare the rows with the array.
      if (!Engine()) break;
      const VarDecl& v = P.Vars[S.Var];
      auto make = [&](const std::string& Target, int Len) {
        Assign(Target, "VarArrayCreate([0, " + std::to_string(Len - 1) + "], varVariant)");
      };
      make(Name(S.Var), v.ArrayLen);
      for (int i = 0; i < v.ArrayLen; ++i) make(Name(S.Var) + "[" + std::to_string(i) + "]", v.ArrayLen2);
      break;
    }
    case St::SetChar: SetChar(S); break;
    case St::Inc: break;
  }
}

std::string TRenderer::LabelTests(const CaseArm& A, const std::string& Sel, const char* Or, const char* And,
                                  const char* Equal) {
  std::string c;
  auto test = [&](const std::string& Lo, const std::string& Hi, bool One) {
    if (!c.empty()) c += Or;
    if (One) c += "(" + Sel + Equal + Lo + ")";
    else c += "(" + Sel + " >= " + Lo + And + Sel + " <= " + Hi + ")";
  };
  for (const auto& [lo, hi] : A.Texts) test(Str(lo), Str(hi), lo == hi);
  for (auto [lo, hi] : A.Labels) test(std::to_string(lo), std::to_string(hi), lo == hi);
  return c;
}

void TRenderer::SetChar(const Stmt& S) {
  const std::string s = Name(S.Var), at = Expr_(S.X[0], true), c = Expr_(S.X[1], true);
  if (T == Target::FreePascal) {
    O.Line(TextHelper("SetChar") + "(" + s + ", " + at + ", " + c + ");");
    return;
  }
  if (T == Target::Duktape) {
    O.Line(s + " = LSetChar(" + s + ", " + at + ", " + c + ");");
    return;
  }
  // The script languages: when the text is not empty, the position taken modulo its length.
  const std::string len = "Length(" + s + ")";
  const std::string mod = T == Target::Pascal ? " mod " : T == Target::Basic ? " Mod " : " % ";
  OpenIf(len + " > 0");
  Assign(s + "[(" + at + mod + len + " + " + len + ")" + mod + len + " + 1]", c);
  CloseIf();
}

std::string TRenderer::Default(const VarDecl& v) { return Expr_(v.Default, true); }

std::string TRenderer::VarDeclText(int id, bool withInit) {
  const VarDecl& decl = P.Vars[id];
  // A nested array is a Variant in the script languages; its rows are made at run time.
  if (decl.Nested && Engine()) {
    VarDecl plain = decl;
    plain.ArrayLen = plain.ArrayLen2 = 0;
    plain.Nested = false;
    return DeclText(plain, false);
  }
  return DeclText(decl, withInit);
}

std::string TRenderer::DeclText(const VarDecl& v, bool withInit) {
  bool init = withInit && v.HasDefault;
  std::string n = v.Name;
  // [3] or [3][4] / [3, 4]: the element counts of each dimension.
  auto Bounds = [&v](const char* open, const char* between) {
    if (v.ArrayLen <= 0) return std::string();
    std::string b = open + std::to_string(v.ArrayLen);
    if (v.ArrayLen2 > 0) b += between + std::to_string(v.ArrayLen2);
    return b + "]";
  };
  switch (T) {
    case Target::Pascal: case Target::FreePascal: {
      std::string t = TypeName(v.T);
      if (v.ArrayLen > 0)
        t = "array[0.." + std::to_string(v.ArrayLen - 1) +
            (v.ArrayLen2 > 0 ? ", 0.." + std::to_string(v.ArrayLen2 - 1) : std::string()) + "] of " + t;
      return n + ": " + t + (init ? " = " + Default(v) : "") + ";";
    }
    case Target::Cpp:
      return TypeName(v.T) + " " + n + Bounds("[", "][") + (init ? " = " + Default(v) : "") + ";";
    case Target::Basic:
      return "Dim " + n + Bounds("[", ", ") + " As " + TypeName(v.T) + (init ? " = " + Default(v) : "");
    case Target::JScript:
      return "var " + n + Bounds("[", ", ") + (init ? " = " + Default(v) : "") + ";";
    case Target::Duktape:
      if (v.ArrayLen2 > 0) {
        std::string rows;
        for (int i = 0; i < v.ArrayLen; ++i) rows += (i ? ", " : "") + std::string("new Array(") + std::to_string(v.ArrayLen2) + ")";
        return "var " + n + " = [" + rows + "];";
      }
      if (v.ArrayLen > 0) return "var " + n + " = new Array(" + std::to_string(v.ArrayLen) + ");";
      return "var " + n + (init ? " = " + Default(v) : "") + ";";
    case Target::Lua: {
      if (v.ArrayLen2 > 0) {
        std::string rows;
        for (int i = 0; i < v.ArrayLen; ++i) rows += (i ? ", " : "") + std::string("[") + std::to_string(i) + "] = {}";
        return "local " + n + " = {" + rows + "}";
      }
      if (v.ArrayLen > 0) return "local " + n + " = {}";
      return "local " + n + (init ? " = " + Default(v) : "");
    }
  }
  return "";
}

void TRenderer::Func_(int f) {
  const Func& fn = P.Funcs[f];
  if (fn.Removed) return;
  int saved = FFunc;
  FFunc = f;
  // Parameters.
  std::string params;
  for (std::size_t i = 0; i < fn.Params.size(); ++i) {
    const VarDecl& p = P.Vars[fn.Params[i]];
    std::string d = p.HasDefault ? Default(p) : "";
    switch (T) {
      case Target::Pascal: case Target::FreePascal:
        params += (i ? "; " : "") + std::string(p.ByRef ? "var " : "") + p.Name + ": " + TypeName(p.T) + (p.HasDefault ? " = " + d : "");
        break;
      case Target::Cpp:
        params += (i ? ", " : "") + TypeName(p.T) + (p.ByRef ? " &" : " ") + p.Name + (p.HasDefault ? " = " + d : "");
        break;
      case Target::Basic:
        params += (i ? ", " : "") + std::string(p.ByRef ? "ByRef " : "") + p.Name + " As " + TypeName(p.T) + (p.HasDefault ? " = " + d : "");
        break;
      case Target::JScript: params += (i ? ", " : "") + std::string(p.ByRef ? "&" : "") + p.Name; break;
      case Target::Duktape: params += (i ? ", " : "") + p.Name; break;
      case Target::Lua: break;  // LuaStatement, LuaFunc, LuaProgram
    }
  }
  std::vector<int> nested;
  for (int g = 0; g < int(P.Funcs.size()); ++g)
    if (P.Funcs[g].Parent == f && !P.Funcs[g].Removed) nested.push_back(g);
  std::vector<int> locals;
  for (int v : fn.Locals)
    if (!Hoisted(v)) locals.push_back(v);

  switch (T) {
    case Target::Pascal: case Target::FreePascal: {
      std::string head = fn.IsFunction ? "function " : "procedure ";
      head += fn.Name + (params.empty() ? "" : "(" + params + ")") + (fn.IsFunction ? ": " + TypeName(fn.Ret) : "") + ";";
      O.Line(head);
      if (!locals.empty()) {
        O.Line("var");
        O.In();
        for (int v : locals) O.Line(VarDeclText(v, true));
        O.Out();
      }
      O.In();
      for (int g : nested) Func_(g);
      O.Out();
      O.Line("begin");
      O.In();
      Block(fn.Body);
      O.Out();
      O.Line("end;");
      break;
    }
    case Target::Cpp: {
      O.Line((fn.IsFunction ? TypeName(fn.Ret) : std::string("void")) + " " + fn.Name + "(" + params + ") {");
      O.In();
      for (int v : locals) O.Line(VarDeclText(v, true));
      for (int v : fn.Locals)
        if (Hoisted(v) && P.Vars[v].HasDefault) Assign(P.Vars[v].Name, Default(P.Vars[v]));
      Block(fn.Body);
      O.Out();
      O.Line("}");
      break;
    }
    case Target::Basic: {
      O.Line(std::string(fn.IsFunction ? "Function " : "Sub ") + fn.Name + "(" + params + ")" + (fn.IsFunction ? " As " + TypeName(fn.Ret) : ""));
      O.In();
      for (int v : locals) O.Line(VarDeclText(v, true));
      for (int g : nested) Func_(g);
      Block(fn.Body);
      O.Out();
      O.Line(fn.IsFunction ? "End Function" : "End Sub");
      break;
    }
    case Target::JScript: case Target::Duktape: {
      bool dk = T == Target::Duktape;
      O.Line("function " + fn.Name + "(" + params + ") {");
      O.In();
      if (dk) O.Line("var Result;");
      for (int v : locals) O.Line(VarDeclText(v, true));
      for (int g : nested) Func_(g);
      if (dk) {
        O.Line("(function () {");
        O.In();
      }
      Block(fn.Body);
      if (dk) {
        O.Out();
        O.Line("})();");
        O.Line(ByRefFunc(f) ? "return " + ResultRefs(f) + ";" : "return Result;");
      }
      O.Out();
      O.Line("}");
      break;
    }
    case Target::Lua: break;  // LuaStatement, LuaFunc, LuaProgram
  }
  FFunc = saved;
}

std::string TRenderer::Program_(const std::string& ProcName) {
  std::vector<int> globals = P.Globals;
  std::vector<int> hoisted;
  for (int v = 0; v < int(P.Vars.size()); ++v)
    if (Hoisted(v) && !P.Funcs[P.Vars[v].Owner].Removed) hoisted.push_back(v);
  std::vector<int> top;
  for (int f = 0; f < int(P.Funcs.size()); ++f)
    if (P.Funcs[f].Parent < 0 || T == Target::Cpp) top.push_back(f);
  switch (T) {
    case Target::Pascal: case Target::FreePascal: {
      bool fp = T == Target::FreePascal;
      if (fp) O.Line("procedure " + ProcName + ";");
      else O.Line("program Diff;");
      if (!globals.empty()) {
        O.Line("var");
        O.In();
        for (int v : globals) O.Line(VarDeclText(v, true));
        O.Out();
      }
      if (fp) O.In();
      for (int f : top) Func_(f);
      if (fp) O.Out();
      O.Line("begin");
      O.In();
      Block(P.Main);
      O.Out();
      O.Line(fp ? "end;" : "end.");
      break;
    }
    case Target::Cpp:
      for (int v : globals) O.Line(VarDeclText(v, true));
      for (int v : hoisted) O.Line(VarDeclText(v, false));
      for (int f : top) Func_(f);
      O.Line("{");
      O.In();
      Block(P.Main);
      O.Out();
      O.Line("}");
      break;
    case Target::Basic: case Target::JScript:
      for (int v : globals) O.Line(VarDeclText(v, true));
      for (int f : top) Func_(f);
      Block(P.Main);
      break;
    case Target::Duktape:
      for (int v : globals) O.Line(VarDeclText(v, true));
      for (int f : top) Func_(f);
      O.Line("function main_() {");
      O.In();
      Block(P.Main);
      O.Out();
      O.Line("}");
      O.Line("main_();");
      break;
    case Target::Lua: break;  // LuaStatement, LuaFunc, LuaProgram
  }
  return O.Text();
}


// ---------------------------------------------------------------- Lua
// Written as Lua is written: the operators of the language (integer division and remainder
// through idiv and fmod only where an operand may be negative, as the engine truncates and Lua
// floors), the globals as locals of the chunk, the library's functions through small helpers
// where Lua's own differ (LuaPrelude).

namespace {

// The most routines at the top level a Lua chunk declares as its locals.
constexpr int kLuaLocalRoutines = 100;

// Whether a continue of this loop's body (not of a loop inside it) is in B.
bool HasContinue(const std::vector<Stmt>& B) {
  for (const Stmt& s : B) {
    if (s.S == St::Continue) return true;
    if (s.S == St::While || s.S == St::Repeat || s.S == St::For) continue;
    if (HasContinue(s.Body) || HasContinue(s.Else)) return true;
    for (const CaseArm& a : s.Arms)
      if (HasContinue(a.Body)) return true;
  }
  return false;
}

// Whether evaluating E calls a function, the script's or the library's (a helper in Lua).
bool HasCall(const Expr& E) {
  if (E.O == Op::Call || E.O == Op::Lib) return true;
  for (const Expr& a : E.A)
    if (HasCall(a)) return true;
  return false;
}

bool Negative(const Expr& E) {
  return E.O == Op::Lit && ((KindOf(E.T) == Kind::Int && E.I < 0) || (KindOf(E.T) == Kind::Float && std::signbit(E.F)));
}

}  // namespace

std::string TRenderer::LuaExpr(const Expr& E) {
  // An operand: a single term as it is, anything else bracketed (no precedence to mind).
  auto sub = [&](const Expr& c) {
    std::string x = LuaExpr(c);
    return c.O <= Op::Lib || Negative(c) ? x : "(" + x + ")";
  };
  auto args = [&] {
    std::string a;
    for (std::size_t i = 0; i < E.A.size(); ++i) a += (i ? ", " : "") + LuaExpr(E.A[i]);
    return a;
  };
  switch (E.O) {
    case Op::Lit: case Op::Var: case Op::Elem: case Op::Call: return RefTerm(E);
    case Op::Lib:
      switch (E.L) {
        case Lib::Length: return P.Wide ? "len(" + args() + ")" : "#" + sub(E.A[0]);
        case Lib::Copy: case Lib::Pos: return TextHelper(E.L == Lib::Copy ? "Copy" : "Pos") + "(" + args() + ")";
        case Lib::Uppercase: return "upper(" + args() + ")";
        case Lib::Lowercase: return "lower(" + args() + ")";
        case Lib::IntToStr: return "tostring(" + args() + ")";
        case Lib::Chr: return "char(" + args() + ")";
        case Lib::Ord: return "byte(" + args() + ")";
        case Lib::Abs: return "abs(" + args() + ")";
        default: return "L" + LibName(E.L) + "(" + args() + ")";
      }
    case Op::Neg: return "-" + sub(E.A[0]);
    case Op::Not: return "not " + sub(E.A[0]);
    default: break;
  }
  const Expr& a = E.A[0];
  const Expr& b = E.A[1];
  bool natural = a.Lo >= 0 && b.Lo > 0;  // no sign for truncation and flooring to differ on
  const char* op = "";
  switch (E.O) {
    case Op::Add: op = KindOf(a.T) == Kind::Str ? " .. " : " + "; break;
    case Op::Sub: op = " - "; break;
    case Op::Mul: op = " * "; break;
    case Op::FDiv: op = " / "; break;
    case Op::IDiv:
      if (!natural) return "idiv(" + LuaExpr(a) + ", " + LuaExpr(b) + ")";
      op = " // ";
      break;
    case Op::Mod:
      if (!natural) return "fmod(" + LuaExpr(a) + ", " + LuaExpr(b) + ")";
      op = " % ";
      break;
    case Op::Lt: op = " < "; break;
    case Op::Le: op = " <= "; break;
    case Op::Gt: op = " > "; break;
    case Op::Ge: op = " >= "; break;
    case Op::Eq: op = " == "; break;
    case Op::Ne: case Op::Xor: op = " ~= "; break;
    case Op::And: op = " and "; break;
    case Op::Or: op = " or "; break;
    default: break;
  }
  if (FPeer && (E.O == Op::And || E.O == Op::Or) && !BooleanPath(P, E, W) && b.O != Op::Lit && b.O != Op::Var) {
    // The language evaluates both sides of this and/or (its operands are not both typed
    // Boolean), Lua's operator stops after a deciding left one. The operands of a logic are
    // Booleans without effects, so Lua may take them in either order: the right one first where
    // the left one calls nothing, a helper's arguments where both call, and as written where
    // only the left one calls. Lua then skips at most a side that calls nothing.
    if (!HasCall(a)) return sub(b) + op + sub(a);
    if (HasCall(b)) return std::string(E.O == Op::And ? "both_and(" : "both_or(") + LuaExpr(a) + ", " + LuaExpr(b) + ")";
  }
  return sub(a) + op + sub(b);
}

void TRenderer::LuaBlock(const std::vector<Stmt>& B) {
  for (const Stmt& s : B) LuaStatement(s);
}

void TRenderer::LuaStatement(const Stmt& S) {
  // A loop's body in a block of its own, so that a continue's goto to the label after it
  // enters no local's scope.
  auto loopBody = [&](const std::vector<Stmt>& Body, const std::string& Counter) {
    O.In();
    if (!Counter.empty()) O.Line(Counter + " = " + Counter + " + 1");
    std::string label = HasContinue(Body) ? "continue" + Temp() : std::string();
    FContinue.push_back(label);
    if (!label.empty()) {
      O.Line("do");
      O.In();
    }
    LuaBlock(Body);
    if (!label.empty()) {
      O.Out();
      O.Line("end");
      O.Line("::" + label + "::");
    }
    FContinue.pop_back();
    O.Out();
  };
  switch (S.S) {
    case St::Assign: {
      std::string target = Name(S.Var);
      if (S.Indexed) target += Indexes(S.Var, S.X, S.X.size() - 1);
      O.Line(target + " = " + LuaExpr(S.X.back()));
      break;
    }
    case St::SetResult: O.Line("Result = " + LuaExpr(S.X[0])); break;
    case St::Emit: O.Line("emit(" + LuaExpr(S.X[0]) + ")"); break;
    case St::If:
      O.Line("if " + LuaExpr(S.X[0]) + " then");
      O.In();
      LuaBlock(S.Body);
      O.Out();
      if (!S.Else.empty()) {
        O.Line("else");
        O.In();
        LuaBlock(S.Else);
        O.Out();
      }
      O.Line("end");
      break;
    case St::Case: {
      O.Line("do");
      O.In();
      std::string t = Temp();
      O.Line("local " + t + " = " + LuaExpr(S.X[0]));
      for (std::size_t i = 0; i < S.Arms.size(); ++i) {
        std::string c = LabelTests(S.Arms[i], t, " or ", " and ", " == ");
        O.Line(std::string(i ? "elseif " : "if ") + c + " then");
        O.In();
        LuaBlock(S.Arms[i].Body);
        O.Out();
      }
      if (!S.Else.empty()) {
        O.Line(S.Arms.empty() ? "do" : "else");
        O.In();
        LuaBlock(S.Else);
        O.Out();
      }
      if (!S.Arms.empty() || !S.Else.empty()) O.Line("end");
      O.Out();
      O.Line("end");
      break;
    }
    case St::While: case St::Repeat: {
      std::string c = Name(S.Var), lim = std::to_string(S.Limit);
      O.Line(c + " = 0");
      std::string cond = "(" + LuaExpr(S.X[0]) + ")";
      // The language joins the count's test and the condition by its and/or: where that
      // evaluates both (the condition is not typed Boolean) and the condition calls, Lua tests
      // the condition first, as LuaExpr orders such a logic.
      const bool condFirst = FPeer && EngineCode(P, S.X[0], W) != Code::Boolean && HasCall(S.X[0]);
      if (S.S == St::While) {
        const std::string count = "(" + c + " < " + lim + ")";
        O.Line("while " + (condFirst ? cond + " and " + count : count + " and " + cond) + " do");
        loopBody(S.Body, c);
        O.Line("end");
      } else {
        const std::string count = "(" + c + " >= " + lim + ")";
        O.Line("repeat");
        loopBody(S.Body, c);
        O.Line("until " + (condFirst ? cond + " or " + count : count + " or " + cond));
      }
      break;
    }
    case St::For:
      O.Line("for " + Name(S.Var) + " = " + LuaExpr(S.X[0]) + ", " + LuaExpr(S.X[1]) + (S.Down ? ", -1" : "") + " do");
      loopBody(S.Body, "");
      O.Line("end");
      break;
    case St::Break: O.Line("break"); break;
    case St::Continue: O.Line("goto " + FContinue.back()); break;
    case St::Exit:
      O.Line(FFunc >= 0 && P.Funcs[FFunc].IsFunction ? "do return Result end" : "do return end");
      break;
    case St::Call: O.Line(CallText(S.Fn, S.X, true)); break;
    case St::Try: {
      std::string ok = Temp(), err = Temp();
      O.Line("do");
      O.In();
      O.Line("local " + ok + ", " + err + " = pcall(function()");
      O.In();
      LuaBlock(S.Body);
      O.Out();
      O.Line("end)");
      if (S.Finally) {
        LuaBlock(S.Else);
        O.Line("if not " + ok + " then error(" + err + ", 0) end");
      } else {
        O.Line("if not " + ok + " then");
        O.In();
        LuaBlock(S.Else);
        O.Out();
        O.Line("end");
      }
      O.Out();
      O.Line("end");
      break;
    }
    case St::Raise: O.Line("error(" + Str(S.Msg) + ", 0)"); break;
    case St::Delete: case St::Insert: {
      std::string s = Name(S.Var);
      if (S.S == St::Delete) {
        O.Line(s + " = " + TextHelper("Delete") + "(" + s + ", " + LuaExpr(S.X[0]) + ", " + LuaExpr(S.X[1]) + ")");
      } else {
        O.Line(s + " = " + TextHelper("Insert") + "(" + LuaExpr(S.X[0]) + ", " + s + ", " + LuaExpr(S.X[1]) + ")");
        O.Line(s + " = " + TextHelper("Copy") + "(" + s + ", 1, " + std::to_string(kStrBound) + ")");
      }
      break;
    }
    case St::MakeRows: break;  // the rows are made with the array
    case St::SetChar: {
      const std::string s = Name(S.Var), n = Temp(), k = Temp();
      O.Line("do");
      O.In();
      O.Line("local " + n + " = " + (P.Wide ? "len(" + s + ")" : "#" + s));
      O.Line("if " + n + " > 0 then");
      O.In();
      // Lua's remainder is never negative.
      O.Line("local " + k + " = " + LuaExpr(S.X[0]) + " % " + n + " + 1");
      if (P.Wide) O.Line(s + " = WSetChar(" + s + ", " + k + ", " + LuaExpr(S.X[1]) + ")");
      else O.Line(s + " = sub(" + s + ", 1, " + k + " - 1) .. " + LuaExpr(S.X[1]) + " .. sub(" + s + ", " + k + " + 1)");
      O.Out();
      O.Line("end");
      O.Out();
      O.Line("end");
      break;
    }
    case St::Inc: break;
  }
}

void TRenderer::LuaFunc(int f) {
  const Func& fn = P.Funcs[f];
  if (fn.Removed) return;
  int saved = FFunc;
  FFunc = f;
  std::string params;
  for (std::size_t i = 0; i < fn.Params.size(); ++i) params += (i ? ", " : "") + P.Vars[fn.Params[i]].Name;
  // A chunk holds 200 locals at most: a long program's routines are Lua's globals.
  int topLevel = 0;
  for (const Func& g : P.Funcs) topLevel += g.Parent < 0;
  const bool global = fn.Parent < 0 && topLevel > kLuaLocalRoutines;
  O.Line((global ? "function " : "local function ") + fn.Name + "(" + params + ")");
  O.In();
  if (fn.IsFunction) O.Line("local Result");
  for (int v : fn.Locals) O.Line(VarDeclText(v, true));
  for (int g = 0; g < int(P.Funcs.size()); ++g)
    if (P.Funcs[g].Parent == f) LuaFunc(g);
  LuaBlock(fn.Body);
  if (fn.IsFunction) O.Line("return Result");
  O.Out();
  O.Line("end");
  FFunc = saved;
}

std::string TRenderer::LuaProgram() {
  for (int v : P.Globals) O.Line(VarDeclText(v, true));
  for (int f = 0; f < int(P.Funcs.size()); ++f)
    if (P.Funcs[f].Parent < 0) LuaFunc(f);
  LuaBlock(P.Main);
  return O.Text();
}

}  // namespace

std::string Render(const Program& P, Target T) {
  if (T == Target::Lua) return TRenderer(P, T).LuaProgramText();
  return TRenderer(P, T).Program_("Prog");
}

std::string RenderLuaPeer(const Program& P, Target Language) {
  return TRenderer(P, Target::Lua, Language).LuaProgramText();
}

std::string RenderFreePascal(const Program& P, const std::string& Name) {
  return TRenderer(P, Target::FreePascal).Program_(Name);
}

}  // namespace kdiff
