#pragma once
// A random program in the abstract: typed variables, routines, statements and expressions that
// every target can say (the four script languages, Free Pascal, Duktape), plus what the
// generator knows about every value (its type, its kind, the largest magnitude it can reach).
//
// Two worlds share one program. In the typed world (PascalScript, C++Script, BasicScript and
// Free Pascal) variables keep their declared types, so arithmetic on two integer-typed operands
// takes the engine's 32-bit path and wraps. In the untyped world (JScript and Duktape) every
// variable is a Variant: integers widen instead of wrapping, and only constants and comparisons
// keep a static type. The generator keeps every value where both worlds are exact: integers
// within 2^52 (so a JavaScript number holds them), floats far from overflow, divisors away from
// zero, indexes within their arrays.
#include <cstdint>
#include <string>
#include <vector>

namespace kdiff {

// Static types. V* are Variant variables; the generator fixes the kind each one holds.
enum class Ty : std::uint8_t { Int, Float, Str, Bool, VInt, VFloat, VStr };
enum class Kind : std::uint8_t { Int, Float, Str, Bool };
Kind KindOf(Ty t);
bool IsVariant(Ty t);

enum class World : std::uint8_t { Typed, Untyped };

// The engine's compile-time type codes that decide its integer and short-circuit paths.
enum class Code : std::uint8_t { Integer = 0, Boolean = 1, Float = 2, String = 4, Variant = 7 };

enum class Op : std::uint8_t {
  Lit, Var, Elem, Call, Lib,
  Add, Sub, Mul, FDiv, IDiv, Mod,
  Lt, Le, Gt, Ge, Eq, Ne,
  And, Or, Xor,
  Neg, Not,
};

// The system library's functions the programs call.
enum class Lib : std::uint8_t {
  Length, Copy, Pos, Uppercase, Lowercase, Trim, IntToStr, FloatToStr, StrToInt, StrToFloat,
  Chr, Ord, CompareText, Round, Trunc, Abs,
};

struct Expr {
  Op O = Op::Lit;
  Ty T = Ty::Int;
  std::int64_t I = 0;   // integer literal
  double F = 0;         // float literal
  std::string S;        // string literal
  bool B = false;       // Boolean literal
  int Var = -1;         // variable (Var, Elem)
  int Fn = -1;          // routine (Call)
  Lib L = Lib::Length;  // library function (Lib)
  std::vector<Expr> A;  // operands, the index, the arguments
  // What the value can be: integers lie within [Lo, Hi] as mathematical values (the typed
  // world may wrap them at 32 bits, never beyond Max(|Lo|, |Hi|)); floats within [FLo, FHi].
  std::int64_t Lo = 0, Hi = 0;
  double FLo = 0, FHi = 0;
  // Whether calls in it may write globals, emit, raise or take var arguments: such an
  // expression stands alone (a whole right side, an Emit argument), never beside others.
  bool Effects = false;
};

enum class St : std::uint8_t {
  Assign, Emit, If, Case, While, Repeat, For, Break, Continue, Exit, Call, Try, Raise,
  SetResult, Delete, Insert, Inc,
  // The rows of a nested array (VarDecl::Nested) made, before its elements are first set.
  MakeRows,
  // A character of a text variable written: when the text is not empty, its character at
  // X[0] (any integer, taken modulo the text's length) becomes X[1], a text of one character.
  SetChar,
};

struct CaseArm {
  std::vector<std::pair<int, int>> Labels;  // single values (a == b) and ranges
  // A case of a text selector: its labels instead, single texts (first == second) and ranges.
  std::vector<std::pair<std::string, std::string>> Texts;
  std::vector<struct Stmt> Body;
};

struct Stmt {
  St S = St::Emit;
  int Var = -1;           // target (Assign, Delete, Insert, Inc), loop variable or counter
  bool Indexed = false;   // Assign to an element: X[0] is the index, X[1] the second one
                          // of a two-dimensional array
  std::vector<Expr> X;    // value, condition, selector, bounds, arguments (in that order)
  std::vector<Stmt> Body, Else;
  std::vector<CaseArm> Arms;
  bool Down = false;      // For: downward; Try: finally instead of except
  bool Finally = false;
  int Limit = 0;          // While, Repeat: the most rounds
  int Fn = -1;            // Call
  std::string Msg;        // Raise
  bool Essential = false; // an initialisation the reducer must keep
};

struct VarDecl {
  std::string Name;
  Ty T = Ty::Int;
  int ArrayLen = 0;        // > 0: an array with indexes 0 .. ArrayLen - 1
  int ArrayLen2 = 0;       // > 0: two-dimensional, second indexes 0 .. ArrayLen2 - 1
  // Two-dimensional, indexed in two brackets by the script languages: a[i][j] (C++Script
  // always writes them so). Nested: a Variant holding an array of rows, each an array of its
  // own (VarArrayCreate), which the references keep as a two-dimensional array.
  bool Chained = false;
  bool Nested = false;
  int Owner = -1;          // routine, -1 for the program
  bool Param = false, ByRef = false;
  bool HasDefault = false;
  Expr Default;            // a literal
  bool LoopVar = false;    // a for loop's variable (read in its body only)
  bool Counter = false;    // a while or repeat loop's round counter
  bool MainOnly = false;   // a variable of the main program no routine sees
  bool SeenByNested = false;
};

struct Func {
  std::string Name;
  int Parent = -1;         // the routine it is declared in
  bool IsFunction = true;
  Ty Ret = Ty::Int;
  std::vector<int> Params, Locals;
  std::vector<Stmt> Body;
  bool Recursive = false;  // its first parameter is the depth, each self call passes depth - 1
  bool Pure = true;        // no global writes, no Emit, no raise, no var parameters
  bool Removed = false;    // dropped by the reducer
};

struct Program {
  std::uint64_t Seed = 0;
  // Texts with Chinese characters in them, read and written by character (Length, Copy, Pos,
  // s[i]) as the system counts them (half of the programs): Free Pascal reads the program's texts
  // as UnicodeString, Lua through its utf8 library.
  bool Wide = false;
  // The engine's texts write every character beyond ASCII by its code (#$XXXX in Pascal, \xXXXX
  // in the C-style languages) instead of its bytes (half of the programs but shapes).
  bool Codes = false;
  // A loop body for the shape benchmark (GenerateShape): every integer within 32 bits, so that
  // the typed world, the untyped world and Lua compute the same values.
  bool Shape = false;
  std::vector<VarDecl> Vars;
  std::vector<Func> Funcs;  // in declaration order; a nested routine follows its parent
  std::vector<int> Globals; // program variables in declaration order
  std::vector<Stmt> Main;
};

// The characters of a UTF-8 text. A program's stray bytes (Wide programs but shapes) are of
// those no sequence can take in or start (C0, C1, F5 to FF), one character each wherever texts
// join or part: Free Pascal and Duktape hold each as the lone surrogate U+DC00 + the byte,
// which is what the engine's Ord answers for it.
std::int64_t CharCount(const std::string& S);

// The largest magnitude an integer may have anywhere (exact in a double).
constexpr std::int64_t kMaxBound = std::int64_t(1) << 52;
// The largest magnitude a variable keeps between statements.
constexpr std::int64_t kVarBound = std::int64_t(1) << 24;
constexpr std::int64_t kI32Max = 2147483647;
constexpr double kFloatBound = 1e9;
// The longest text a variable keeps.
constexpr std::int64_t kStrBound = 40;

// An integer literal, its range the value.
Expr Lit(std::int64_t v);

// The engine's static type code of an expression in a world (integer paths, short circuits).
Code EngineCode(const Program& P, const Expr& E, World W);
// Whether the engine computes the operator node on its 32-bit integer path (both operands of
// integer type) or its short-circuit path (both Boolean).
bool IntegerPath(const Program& P, const Expr& E, World W);
bool BooleanPath(const Program& P, const Expr& E, World W);
// Max(|Lo|, |Hi|).
std::int64_t Magnitude(const Expr& E);
// Recomputes Lo/Hi, FLo/FHi, the type and Effects of E from its operands; false when the
// operands break a rule (a divisor that may be zero, a bound too large, ...).
bool Settle(const Program& P, Expr& E);
// Whether every rule holds in the whole program (the reducer's check of a candidate).
bool Valid(Program& P);

Program Generate(std::uint64_t Seed);
// A loop body of the same grammar for the shape benchmark: globals (arrays of one and two
// dimensions among them) and routines as Generate makes them, then the body run kShapeRounds
// times by a counted loop, then the globals emitted (the checksum every side must agree on).
// Nothing in it leaves a routine by an exception or reaches the host before the end; no var
// parameters, no break, continue or exit across a try (which Lua writes as a function).
constexpr int kShapeRounds = 200;
Program GenerateShape(std::uint64_t Seed);
// A long program for the compile benchmark: a shape (so Lua writes it too) with Routines
// routines at the top level instead of one to four, each as Generate makes them.
Program GenerateLong(std::uint64_t Seed, int Routines);
// The number of dimensions an element or an indexed assignment of variable V takes.
inline int Dims(const VarDecl& V) { return V.ArrayLen2 > 0 ? 2 : V.ArrayLen > 0 ? 1 : 0; }

// The texts of the program in each target.
// Lua 5.4 renders shapes only (the benchmark's peer), written as Lua is written; it is no
// target of the differential run (kTargets).
enum class Target : std::uint8_t { Pascal, Cpp, Basic, JScript, FreePascal, Duktape, Lua };
constexpr int kTargets = 6;
const char* TargetName(Target T);
std::string Render(const Program& P, Target T);
// A shape's Lua text as the peer of Language (Pascal .. JScript) in a benchmark: where that
// language evaluates both sides of an and/or, Lua makes the calls of both sides too.
std::string RenderLuaPeer(const Program& P, Target Language);
// Free Pascal's shared helpers, put once before the programs of a batch; a program is a
// procedure named by Name.
std::string FreePascalPrelude();
std::string RenderFreePascal(const Program& P, const std::string& Name);
std::string DuktapePrelude();
// The Lua helpers a shape's Lua text starts with (locals of the chunk); the chunk calls
// emit(v), which the host provides as the global emit.
std::string LuaPrelude();

}  // namespace kdiff
