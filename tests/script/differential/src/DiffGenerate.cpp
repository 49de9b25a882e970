// The random program: routines (nested, recursive, with default and var parameters, up to
// seven of mixed kinds), typed and Variant variables, arrays of one and two dimensions (declared,
// or a Variant holding an array of rows) written through both indexes, loops with break and
// continue, case on numbers and on texts, try/except/finally, raise, characters of texts
// written, scans of a text with Pos and Copy, and the system library's string and conversion
// functions. Every choice keeps the rules of DiffRules.cpp, so each target computes the same
// values.
#include "DiffProgram.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace kdiff {

Expr Lit(std::int64_t v) {
  Expr e;
  e.O = Op::Lit, e.T = Ty::Int, e.I = v, e.Lo = e.Hi = v;
  return e;
}

namespace {

// SplitMix64. The seed is mixed first: a state that starts at a multiple of the step would make
// seed N + 1's stream seed N's one draw on, and neighbouring seeds nearly the same program.
class TRng {
public:
  explicit TRng(std::uint64_t Seed) : FState(Mix(Seed + 0x632BE59BD9B4E019ull)) {}
  std::uint64_t Next() { return Mix(FState += 0x9E3779B97F4A7C15ull); }
  int Below(int n) { return n <= 1 ? 0 : int(Next() % std::uint64_t(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Chance(int percent) { return Below(100) < percent; }

private:
  static std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t FState;
};

Expr FLit(double v) {
  Expr e;
  e.O = Op::Lit, e.T = Ty::Float, e.F = v, e.FLo = e.FHi = v;
  return e;
}
Expr SLit(std::string s) {
  Expr e;
  e.O = Op::Lit, e.T = Ty::Str, e.Lo = e.Hi = CharCount(s), e.S = std::move(s);
  return e;
}
Expr BLit(bool b) {
  Expr e;
  e.O = Op::Lit, e.T = Ty::Bool, e.B = b;
  return e;
}

class TGen {
public:
  TGen(std::uint64_t Seed, bool Shape, int Routines = 0) : R(Seed), FRoutines(Routines) {
    P.Seed = Seed;
    P.Shape = Shape;
  }
  Program Run();

private:
  struct TCtx {
    int Fn = -1;          // routine being written, -1 for the main program
    int Loops = 0;        // enclosing loops within the routine
    bool Pure = false;    // writes only its own variables, emits and raises nothing
    bool NoTry = false;   // a recursive routine: its frames would not be restored
    double Mult = 1;      // rounds of the enclosing loops
    int Depth = 0;        // statement nesting
    bool Finally = false; // in a finally handler, which no break, continue or exit leaves
    int Tries = 0;        // enclosing try statements of the routine
    int InTry = 0;        // enclosing try statements, body or handler
    int Catches = 0;      // enclosing try bodies of the routine with an except handler
  };

  TRng R;
  Program P;
  TCtx C;
  int FRoutines = 0;  // routines at the top level; 0: one to four
  // The variables of each owner (the program's at 0, routine f's at f + 1), in declaration
  // order: a long program's routines see a few of its thousands.
  std::vector<std::vector<int>> FOwned;
  bool FWide = false;  // Chinese characters among the texts (WideTexts)
  int FNames = 0;
  std::vector<double> FCost;  // per routine: statements one call performs, roughly
  double FBudget = 0;         // what the routine being written has spent

  // ---- names and declarations
  std::string NewName(const char* prefix) { return prefix + std::to_string(++FNames); }
  int AddVar(VarDecl v) {
    const auto owner = static_cast<std::size_t>(v.Owner + 1);
    if (FOwned.size() <= owner) FOwned.resize(owner + 1);
    P.Vars.push_back(std::move(v));
    FOwned[owner].push_back(int(P.Vars.size()) - 1);
    return int(P.Vars.size()) - 1;
  }
  Ty RandomType(bool variants) {
    static const Ty all[] = {Ty::Int, Ty::Int, Ty::Float, Ty::Str, Ty::Bool, Ty::VInt, Ty::VFloat, Ty::VStr};
    Ty t = all[R.Below(variants ? 8 : 5)];
    return t;
  }
  Ty VariantOf(Kind k) { return k == Kind::Int ? Ty::VInt : k == Kind::Float ? Ty::VFloat : Ty::VStr; }

  // ---- visibility
  bool IsAncestor(int a, int f) const {
    for (int p = P.Funcs[f].Parent; p >= 0; p = P.Funcs[p].Parent)
      if (p == a) return true;
    return false;
  }
  bool Visible(int v) const {
    const VarDecl& d = P.Vars[v];
    if (d.Owner < 0) return C.Fn < 0 || !d.MainOnly;
    if (d.Owner == C.Fn) return true;
    // Locals of an enclosing routine (not its parameters), when the routine is not recursive.
    return C.Fn >= 0 && IsAncestor(d.Owner, C.Fn) && !d.Param && !d.LoopVar && !d.Counter &&
           !P.Funcs[d.Owner].Recursive && d.ArrayLen == 0;
  }
  bool Writable(int v) const {
    const VarDecl& d = P.Vars[v];
    if (d.LoopVar || d.Counter) return false;
    if (C.Pure) return d.Owner == C.Fn;
    return true;
  }
  std::vector<int> Candidates(Kind k, bool arrays, bool forWrite) {
    // Only the program's, the routine's and its enclosing routines' variables can be visible:
    // those, in declaration order.
    std::vector<int> owned;
    auto take = [&](int Owner) {
      if (static_cast<std::size_t>(Owner + 1) < FOwned.size())
        owned.insert(owned.end(), FOwned[static_cast<std::size_t>(Owner + 1)].begin(), FOwned[static_cast<std::size_t>(Owner + 1)].end());
    };
    take(-1);
    for (int f = C.Fn; f >= 0; f = P.Funcs[f].Parent) take(f);
    std::sort(owned.begin(), owned.end());
    std::vector<int> out;
    for (int v : owned) {
      const VarDecl& d = P.Vars[v];
      if (!Visible(v) || KindOf(d.T) != k || (d.ArrayLen > 0) != arrays) continue;
      if ((d.LoopVar || d.Counter) && !d.Param && !FLive[v]) continue;
      if (forWrite && !Writable(v)) continue;
      out.push_back(v);
    }
    return out;
  }
  std::vector<bool> FLive;  // loop variables whose loop is being written

  std::vector<int> Callable(bool needFunction, Kind k) {
    std::vector<int> out;
    for (int f = 0; f < int(P.Funcs.size()); ++f) {
      const Func& fn = P.Funcs[f];
      if (fn.Body.empty() && f != C.Fn) continue;  // not written yet
      if (needFunction && (!fn.IsFunction || KindOf(fn.Ret) != k)) continue;
      bool byRef = false;
      for (int p : fn.Params) byRef = byRef || P.Vars[p].ByRef;
      if (needFunction && byRef) continue;
      if (C.Pure && !fn.Pure) continue;
      if (f == C.Fn) {
        if (!fn.Recursive || C.Loops > 0 || FRecCalls >= 2) continue;
      } else {
        bool ok;
        if (C.Fn < 0) ok = fn.Parent < 0;
        else ok = (f < C.Fn && !IsAncestor(f, C.Fn) && (fn.Parent < 0 || fn.Parent == C.Fn || IsAncestor(fn.Parent, C.Fn))) ||
                  fn.Parent == C.Fn;
        if (!ok) continue;
        if (fn.Recursive && FRecursiveCaller) continue;
        if (FBudget + C.Mult * FCost[f] > Budget()) continue;
      }
      out.push_back(f);
    }
    return out;
  }
  int FRecCalls = 0;
  bool FRecursiveCaller = false;
  // A shape's body is run many times: a round of it stays small.
  double Budget() const { return C.Fn < 0 ? (P.Shape ? 300 : 40000) : 3000; }

  // ---- expressions
  Expr Settled(Expr e, Expr fallback) {
    if (Settle(P, e)) return e;
    return fallback;
  }
  Expr Literal(Kind k) {
    switch (k) {
      case Kind::Int: {
        static const std::int64_t big[] = {1000, 4096, 65535, 100000, 1000000, 16777215, 46341};
        if (R.Chance(15)) return Lit(big[R.Below(7)] * (R.Chance(30) ? -1 : 1));
        return Lit(R.Between(-3, 12));
      }
      case Kind::Float: {
        static const double f[] = {0.5, 1.5, 2.25, 0.125, 3.75, 10.5, 0.1, 0.2, 0.3, 1e-3, 2.5e3, 7.0, 100.0, 1e6, 0.7, 1.1};
        double v = f[R.Below(16)];
        return FLit(R.Chance(25) ? -v : v);
      }
      case Kind::Str: return SLit(RandomText());
      case Kind::Bool: return BLit(R.Chance(50));
    }
    return Lit(0);
  }
  std::string RandomText() {
    static const char* words[] = {"", "a", "abc", "Hello", "x y", " pad ", "O'Neil", "say \"hi\"", "back\\slash",
                                  "12", "-7", "3.5", "ABCdef", "tab\there", "zz", "mixed Case", "1e3", "$1F"};
    static const char* wide[] = {"张", "中文ab", "a中b", "合同编号", "李四 ", "编号-7",
                                 // Stray bytes, which shapes leave out (Lua's utf8 library refuses them).
                                 "\xFF", "a\xF5" "b", "中\xC0", "\xC1\xFE文"};
    if (FWide && R.Chance(30)) return wide[R.Below(P.Shape ? 6 : 10)];
    if (R.Chance(70)) return words[R.Below(18)];
    std::string s;
    int n = R.Between(1, 6);
    for (int i = 0; i < n; ++i) s += char(R.Between(32, 126));
    return s;
  }
  // A text StrToInt reads, or (sometimes) one it refuses.
  Expr NumberText(bool isFloat, int depth) {
    static const char* ints[] = {"12", " 42", "-7", "+5", "$1F", "0x10", "x1a", "2147483647", "0", "-0"};
    static const char* floats[] = {"1.5", "-2.25", "1e3", "0.1", "7", " 3.5", "-0.5"};
    static const char* bad[] = {"12 ", "abc", "", "1.5.2", "--1", "9999999999"};
    // Not in a shape: the typed world stops at a deciding left side of and/or where the
    // untyped world reads both, so whether a refused text raises differs between them.
    if (FRaisers == 0 && !C.Pure && !P.Shape && R.Chance(15)) return SLit(bad[R.Below(6)]);
    if (R.Chance(50)) return SLit(isFloat ? floats[R.Below(7)] : ints[R.Below(10)]);
    Expr e;
    e.O = Op::Lib;
    e.L = isFloat ? Lib::FloatToStr : Lib::IntToStr;
    e.A.push_back(isFloat ? Num(depth + 1, false) : Gen(Kind::Int, depth + 1));
    return Settled(e, SLit("8"));
  }
  int FRaisers = 0;  // raising calls in the expression being written

  // Chr of a printable character's code.
  Expr PrintableChr(int depth) {
    // In a program with Chinese texts, sometimes a character beyond ASCII by its code: letters
    // without case (Uppercase and Lowercase change ASCII letters only in the references), and
    // stray bytes' codes.
    if (FWide && !P.Shape && R.Chance(30)) {
      static const std::int64_t codes[] = {0x4E2D, 0x6587, 0x3001, 0xB7, 0xDCFF, 0xDCC0, 0xDCF5};
      Expr e;
      e.O = Op::Lib, e.L = Lib::Chr, e.A = {Lit(codes[R.Below(7)])};
      return Settled(e, SLit("c"));
    }
    Expr x = Gen(Kind::Int, depth + 1);
    if (x.Effects) x = Lit(7);
    Expr code = Settled(Bin(Op::Add, Settled(Bin(Op::Mod, Settled(Bin(Op::Add, Settled(Bin(Op::Mod, x, Lit(90)), Lit(1)), Lit(90)), Lit(1)), Lit(90)), Lit(1)), Lit(33)), Lit(65));
    Expr e;
    e.O = Op::Lib, e.L = Lib::Chr, e.A = {code};
    return Settled(e, SLit("c"));
  }

  Expr Num(int depth, bool preferFloat) {
    return Gen(preferFloat || R.Chance(40) ? Kind::Float : Kind::Int, depth);
  }
  Expr VarRef(int v) {
    Expr e;
    e.O = Op::Var, e.Var = v, e.T = P.Vars[v].T;
    if (P.Vars[v].LoopVar || P.Vars[v].Counter) {
      e.Lo = FRange[v].first, e.Hi = FRange[v].second;
      return e;
    }
    Settle(P, e);
    return e;
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> FRange;  // loop variables' ranges

  Expr Index(int len, int depth) {
    int c = R.Below(10);
    if (c < 4) return Lit(R.Below(len));
    if (c < 6) {
      for (int v : Candidates(Kind::Int, false, false))
        if (P.Vars[v].LoopVar && FRange[v].first >= 0 && FRange[v].second < len) return VarRef(v);
    }
    Expr e = Gen(Kind::Int, depth + 1);
    if (e.Effects) e = Lit(1);
    Expr m1 = Bin(Op::Mod, e, Lit(len));
    Expr s = Bin(Op::Add, m1, Lit(len));
    Expr m2 = Bin(Op::Mod, s, Lit(len));
    return Settled(m2, Lit(0));
  }
  Expr Bin(Op o, Expr a, Expr b) {
    Expr e;
    e.O = o;
    e.A.push_back(std::move(a));
    e.A.push_back(std::move(b));
    return e;
  }
  Expr Un(Op o, Expr a) {
    Expr e;
    e.O = o;
    e.A.push_back(std::move(a));
    return e;
  }
  // A divisor that is never zero.
  Expr Divisor(Kind k, int depth, bool integral) {
    if (R.Chance(40)) {
      if (k == Kind::Int) {
        std::int64_t v = R.Between(1, 9);
        return Lit(R.Chance(20) ? -v : v);
      }
      static const double f[] = {2.0, 0.5, 4.0, 1.5, 3.0, 8.0};
      return FLit(f[R.Below(6)]);
    }
    Expr e = Gen(k, depth + 1);
    if (e.Effects) return k == Kind::Int ? Lit(3) : FLit(2.0);
    Expr probe = e;
    if (k == Kind::Int) {
      std::int64_t K = R.Between(2, 9);
      if (!(e.Lo > 0 || e.Hi < 0) || Magnitude(e) > kI32Max) e = Settled(Bin(Op::Add, Settled(Bin(Op::Mod, e, Lit(K)), Lit(1)), Lit(K)), Lit(K));
      return e;
    }
    double lo = e.FLo, hi = e.FHi;
    double need = integral ? 1.0 : 1e-3;
    if (!(lo >= need || hi <= -need)) {
      Expr a;
      a.O = Op::Lib, a.L = Lib::Abs;
      a.A.push_back(e);
      a = Settled(a, FLit(1.0));
      e = Settled(Bin(Op::Add, a, FLit(integral ? 1.5 : 0.5)), FLit(2.0));
    }
    return e;
  }
  Expr Call(int f, int depth) {
    const Func& fn = P.Funcs[f];
    Expr e;
    e.O = Op::Call, e.Fn = f;
    bool self = f == C.Fn;
    for (std::size_t i = 0; i < fn.Params.size(); ++i) {
      const VarDecl& p = P.Vars[fn.Params[i]];
      if (p.HasDefault && R.Chance(50)) {
        // Leave out this and every later defaulted parameter.
        bool rest = true;
        for (std::size_t j = i; j < fn.Params.size(); ++j) rest = rest && P.Vars[fn.Params[j]].HasDefault;
        if (rest) break;
      }
      if (i == 0 && fn.Recursive) {
        if (self) e.A.push_back(Settled(Bin(Op::Sub, VarRef(fn.Params[0]), Lit(1)), Lit(0)));
        else e.A.push_back(Lit(R.Between(0, 3)));
        continue;
      }
      e.A.push_back(Argument(p, depth));
    }
    if (self) ++FRecCalls;
    FBudget += C.Mult * (self ? 10 : FCost[f]);
    return e;
  }
  Expr Argument(const VarDecl& p, int depth) {
    Kind k = KindOf(p.T);
    Expr a = Gen(k, depth + 1);
    if (a.Effects) a = Literal(k);
    return FitStore(a, p.T);
  }
  // The value made fit for a variable of type T.
  Expr FitStore(Expr e, Ty t) {
    Kind k = KindOf(t);
    if (k == Kind::Int && Magnitude(e) > kVarBound) {
      if (e.Effects) return Literal(k);
      static const std::int64_t m[] = {7, 10, 97, 1000, 65536, 1000003, 16777213};
      return Settled(Bin(Op::Mod, e, Lit(m[R.Below(7)])), Lit(1));
    }
    if (k == Kind::Float && !(std::fabs(e.FLo) <= kFloatBound && std::fabs(e.FHi) <= kFloatBound)) return Literal(k);
    if (k == Kind::Str && e.Hi > kStrBound) {
      if (e.Effects) return Literal(k);
      Expr c;
      c.O = Op::Lib, c.L = Lib::Copy;
      c.A = {e, Lit(R.Between(1, 3)), Lit(R.Between(5, kStrBound - 2))};
      return Settled(c, SLit("cut"));
    }
    return e;
  }

  Expr Gen(Kind k, int depth);
  Expr GenLib(Kind k, int depth);

  // ---- statements
  std::vector<Stmt> Block(int n);
  Stmt Statement();
  Stmt Assign();
  Stmt EmitStmt();
  Stmt IfStmt();
  Stmt CaseStmt();
  Stmt Loop();
  Stmt TryStmt();
  Stmt CallStmt();
  Stmt StringProc();
  Stmt SetCharStmt();
  // The arms of a case: one to four, each of one or two labels taken upward from Next while they
  // stay below End, a single value or (RangeChance percent) a range of up to three, which Label
  // adds to the arm; a body each, and now and then an else branch.
  void CaseArms(Stmt& S, int Next, int End, int RangeChance, const std::function<void(CaseArm&, int, int)>& Label);
  Stmt TextCaseStmt();
  Stmt ScanStmt();
  // A while loop of at most Rounds rounds under Cond, with its round counter; Body writes its
  // body (the loop's rounds counted in C).
  Stmt CountedWhile(int Rounds, const std::function<Expr()>& Cond, const std::function<std::vector<Stmt>()>& Body);
  // A while or repeat loop's round counter, a variable of the routine being written.
  int AddCounter(const std::string& Name, int Rounds);
  // Writes a loop's body (Body) with its variable live and its rounds counted.
  std::vector<Stmt> InLoop(int Var, int Rounds, const std::function<std::vector<Stmt>()>& Body);
  Stmt Cond(St s, Expr c) {
    Stmt st;
    st.S = St::If;
    st.X.push_back(std::move(c));
    (void)s;
    return st;
  }
  Expr Condition(int depth = 0) {
    Expr e = Gen(Kind::Bool, depth);
    if (e.Effects) return BLit(true);
    return e;
  }
  std::vector<Stmt> Init(int v);
  // An array made two-dimensional, its rows up to MaxLen2 long: declared and indexed [i, j] or
  // [i][j], or a Variant holding an array of rows.
  void TwoDimensional(VarDecl& V, int MaxLen2) {
    V.ArrayLen2 = R.Between(2, MaxLen2);

    if (R.Chance(45)) {
      V.Nested = true;
      V.T = VariantOf(KindOf(V.T));
    } else {
      V.Chained = R.Chance(P.Shape ? 75 : 60);
    }
  }
  void MakeFunc(int parent, int depth);
  Stmt ShapeLoop();
};

Expr TGen::Gen(Kind k, int depth) {
  for (int attempt = 0; attempt < 6; ++attempt) {
    int c = R.Below(depth >= 3 ? 4 : 12);
    switch (c) {
      case 0: return Literal(k);
      case 1: case 2: {
        auto vs = Candidates(k, false, false);
        if (vs.empty()) continue;
        return VarRef(vs[R.Below(int(vs.size()))]);
      }
      case 3: {
        if (k == Kind::Bool) continue;
        auto vs = Candidates(k, true, false);
        if (vs.empty()) continue;
        int v = vs[R.Below(int(vs.size()))];
        Expr e;
        e.O = Op::Elem, e.Var = v;
        e.A.push_back(Index(P.Vars[v].ArrayLen, depth));
        if (P.Vars[v].ArrayLen2 > 0) e.A.push_back(Index(P.Vars[v].ArrayLen2, depth));
        if (!Settle(P, e)) continue;
        return e;
      }
      case 4: {
        auto fs = Callable(true, k);
        if (fs.empty() || depth >= 2) continue;
        Expr e = Call(fs[R.Below(int(fs.size()))], depth);
        if (!Settle(P, e)) continue;
        if (e.Effects && depth > 0) continue;
        return e;
      }
      case 5: case 6: {
        Expr e = GenLib(k, depth);
        if (e.O == Op::Lit && attempt < 5) continue;
        return e;
      }
      default: break;
    }
    // Operators.
    Expr e;
    switch (k) {
      case Kind::Int: {
        static const Op ops[] = {Op::Add, Op::Sub, Op::Mul, Op::IDiv, Op::Mod, Op::Add, Op::Neg};
        Op o = ops[R.Below(7)];
        if (o == Op::Neg) {
          e = Un(Op::Neg, Gen(Kind::Int, depth + 1));
        } else if (o == Op::IDiv || o == Op::Mod) {
          // On floats, div and mod are typed float and no integer slot takes them.
          bool onFloats = false;
          e = Bin(o, Gen(onFloats ? Kind::Float : Kind::Int, depth + 1), Divisor(onFloats ? Kind::Float : Kind::Int, depth, true));
        } else {
          e = Bin(o, Gen(Kind::Int, depth + 1), Gen(Kind::Int, depth + 1));
        }
        break;
      }
      case Kind::Float: {
        static const Op ops[] = {Op::Add, Op::Sub, Op::Mul, Op::FDiv, Op::Neg};
        Op o = ops[R.Below(5)];
        if (o == Op::Neg) {
          e = Un(Op::Neg, Gen(Kind::Float, depth + 1));
        } else if (o == Op::FDiv) {
          bool fl = R.Chance(50);
          e = Bin(o, Num(depth + 1, false), Divisor(fl ? Kind::Float : Kind::Int, depth, false));
        } else if (R.Chance(50)) {
          e = Bin(o, Gen(Kind::Float, depth + 1), Num(depth + 1, false));
        } else {
          e = Bin(o, Num(depth + 1, false), Gen(Kind::Float, depth + 1));
        }
        break;
      }
      case Kind::Str: e = Bin(Op::Add, Gen(Kind::Str, depth + 1), Gen(Kind::Str, depth + 1)); break;
      case Kind::Bool: {
        int c2 = R.Below(10);
        if (c2 < 5) {
          static const Op cmp[] = {Op::Lt, Op::Le, Op::Gt, Op::Ge, Op::Eq, Op::Ne};
          Op o = cmp[R.Below(6)];
          int which = R.Below(5);
          if (which < 3) e = Bin(o, Num(depth + 1, false), Num(depth + 1, false));
          // Chinese texts order by the code page's codes in the system, by their code points in
          // the references: only whether they are equal is asked.
          else if (which < 4) e = Bin(FWide && o != Op::Eq && o != Op::Ne ? Op::Eq : o, Gen(Kind::Str, depth + 1), Gen(Kind::Str, depth + 1));
          else e = Bin(R.Chance(50) ? Op::Eq : Op::Ne, Gen(Kind::Bool, depth + 1), Gen(Kind::Bool, depth + 1));
        } else if (c2 < 9) {
          static const Op lg[] = {Op::And, Op::Or, Op::Xor, Op::And, Op::Or};
          e = Bin(lg[R.Below(5)], Gen(Kind::Bool, depth + 1), Gen(Kind::Bool, depth + 1));
        } else {
          e = Un(Op::Not, Gen(Kind::Bool, depth + 1));
        }
        break;
      }
    }
    // Calls with effects stand alone; a raising call is the only one of its expression.
    bool effects = false;
    for (const Expr& a : e.A) effects = effects || a.Effects;
    if (effects) continue;
    if (Settle(P, e)) return e;
  }
  return Literal(k);
}

Expr TGen::GenLib(Kind k, int depth) {
  Expr e;
  e.O = Op::Lib;
  auto str = [&] {
    Expr s = Gen(Kind::Str, depth + 1);
    return s.Effects ? SLit("s") : s;
  };
  auto small = [&](int lo, int hi) {
    if (R.Chance(60)) return Lit(R.Between(lo, hi));
    Expr x = Gen(Kind::Int, depth + 1);
    if (x.Effects) return Lit(lo);
    return Settled(Bin(Op::Mod, x, Lit(hi + 1)), Lit(lo));
  };
  switch (k) {
    case Kind::Int: {
      int c = R.Below(8);
      if (c == 0) e.L = Lib::Length, e.A = {str()};
      else if (c == 1) e.L = Lib::Pos, e.A = {str(), str()};
      // CompareText reads texts by a collation the references know for ASCII only; Ord reads
      // codes everywhere but in Lua, a shape's peer, which reads bytes.
      else if (c == 2 && FWide && P.Shape) e.L = Lib::Length, e.A = {str()};
      else if (c == 3 && FWide) e.L = Lib::Pos, e.A = {str(), str()};
      else if (c == 2) e.L = Lib::Ord, e.A = {Settled(Bin(Op::Add, str(), SLit("x")), SLit("x"))};
      else if (c == 3) e.L = Lib::CompareText, e.A = {str(), str()};
      else if (c == 4 || c == 5) {
        e.L = c == 4 ? Lib::Round : Lib::Trunc;
        Expr f = Gen(Kind::Float, depth + 1);
        e.A = {f.Effects ? FLit(2.5) : f};
      } else {
        if (C.Pure || FRaisers > 0) return Literal(k);
        ++FRaisers;
        e.L = Lib::StrToInt, e.A = {NumberText(false, depth)};
      }
      break;
    }
    case Kind::Float: {
      if (R.Chance(50) || C.Pure || FRaisers > 0) {
        Expr n = Num(depth + 1, false);
        e.L = Lib::Abs, e.A = {n.Effects ? FLit(-1.5) : n};
      } else {
        ++FRaisers;
        e.L = Lib::StrToFloat, e.A = {NumberText(true, depth)};
      }
      break;
    }
    case Kind::Str: {
      int c = R.Below(8);
      if (c == 0) e.L = Lib::Copy, e.A = {str(), small(-1, 6), small(-1, 8)};
      else if (c == 1) e.L = Lib::Uppercase, e.A = {str()};
      else if (c == 2) e.L = Lib::Lowercase, e.A = {str()};
      else if (c == 3) e.L = Lib::Trim, e.A = {str()};
      else if (c == 4) {
        Expr i = Gen(Kind::Int, depth + 1);
        e.L = Lib::IntToStr, e.A = {i.Effects ? Lit(5) : i};
      } else if (c == 5 || c == 6) {
        Expr n = Num(depth + 1, true);
        e.L = Lib::FloatToStr, e.A = {n.Effects ? FLit(0.5) : n};
      } else {
        return PrintableChr(depth);
      }
      break;
    }
    case Kind::Bool: return Literal(k);
  }
  if (!Settle(P, e)) return Literal(k);
  return e;
}

// ---- statements

std::vector<Stmt> TGen::Init(int v) {
  std::vector<Stmt> out;
  const VarDecl& d = P.Vars[v];
  Kind k = KindOf(d.T);
  auto value = [&] {
    if (k == Kind::Bool) return BLit(R.Chance(50));
    Expr e = Literal(k);
    return FitStore(e, d.T);
  };
  if (d.ArrayLen > 0) {
    if (d.Nested) {
      Stmt rows;
      rows.S = St::MakeRows, rows.Var = v, rows.Essential = true;
      out.push_back(std::move(rows));
    }
    for (int i = 0; i < d.ArrayLen; ++i)
      for (int j = 0; j < std::max(d.ArrayLen2, 1); ++j) {
        Stmt s;
        s.S = St::Assign, s.Var = v, s.Indexed = true, s.Essential = true;
        s.X = {Lit(i)};
        if (d.ArrayLen2 > 0) s.X.push_back(Lit(j));
        s.X.push_back(value());
        out.push_back(std::move(s));
      }
    return out;
  }
  if (d.HasDefault) return out;  // initialised by its declaration
  Stmt s;
  s.S = St::Assign, s.Var = v, s.Essential = true;
  s.X = {value()};
  out.push_back(std::move(s));
  return out;
}

std::vector<Stmt> TGen::Block(int n) {
  std::vector<Stmt> out;
  ++C.Depth;
  for (int i = 0; i < n; ++i) out.push_back(Statement());
  --C.Depth;
  return out;
}

Stmt TGen::Statement() {
  FRaisers = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    int c = R.Below(C.Depth >= 3 ? 8 : 23);
    switch (c) {
      case 0: case 1: case 2: return Assign();
      // A shape reaches the host only at its end.
      case 3: case 4: if (P.Shape) return Assign(); if (!C.Pure) return EmitStmt(); break;
      case 5: if (C.Loops > 0) { Stmt s = Cond(St::If, Condition()); Stmt b; b.S = R.Chance(60) ? St::Break : St::Continue; s.Body.push_back(b); return s; } break;
      case 6: if (C.Fn >= 0 && P.Funcs[C.Fn].IsFunction) { Stmt s; s.S = St::SetResult; Expr v = Gen(KindOf(P.Funcs[C.Fn].Ret), 0); s.X = {FitStore(v, P.Funcs[C.Fn].Ret)}; return s; } break;
      case 7: return StringProc();
      case 8: case 9: case 10: return IfStmt();
      case 11: return CaseStmt();
      case 12: case 13: case 14: return Loop();
      case 15: if (!C.Pure && !C.NoTry) return TryStmt(); break;
      case 16: case 17: return CallStmt();
      case 18:
        // Mostly where a try catches it, so that most programs run to their end.
        // In a shape, only where an except handler of the same routine catches it.
        if (!C.Pure && (P.Shape ? C.Catches > 0 : C.Tries > 0 || R.Chance(20))) {
          Stmt s = Cond(St::If, Condition());
          Stmt r;
          r.S = St::Raise;
          static const char* msgs[] = {"boom", "bad value", "stop here", "E1"};
          r.Msg = msgs[R.Below(4)];
          s.Body.push_back(r);
          return s;
        }
        break;
      case 19:
        // A shape's main program runs to its end; Lua's try is a function an exit would
        // leave alone.
        if (C.Depth > 1 && !C.Finally && !(P.Shape && (C.Fn < 0 || C.InTry > 0))) {
          Stmt s = Cond(St::If, Condition());
          if (C.Fn >= 0 && P.Funcs[C.Fn].IsFunction) {
            Stmt r;
            r.S = St::SetResult;
            r.X = {FitStore(Gen(KindOf(P.Funcs[C.Fn].Ret), 1), P.Funcs[C.Fn].Ret)};
            if (r.X[0].Effects) r.X[0] = Literal(KindOf(P.Funcs[C.Fn].Ret));
            s.Body.push_back(r);
          }
          Stmt x;
          x.S = St::Exit;
          s.Body.push_back(x);
          return s;
        }
        break;
      case 20: return SetCharStmt();
      case 21: return ScanStmt();
      case 22: return TextCaseStmt();
      default: return Assign();
    }
  }
  return Assign();
}

Stmt TGen::Assign() {
  Stmt s;
  s.S = St::Assign;
  static const Kind kinds[] = {Kind::Int, Kind::Int, Kind::Float, Kind::Str, Kind::Bool};
  for (int attempt = 0; attempt < 4; ++attempt) {
    Kind k = kinds[R.Below(5)];
    bool arr = k != Kind::Bool && R.Chance(P.Shape ? 30 : 20);
    auto vs = Candidates(k, arr, true);
    if (vs.empty()) continue;
    int v = vs[R.Below(int(vs.size()))];
    s.Var = v;
    if (arr) {
      s.Indexed = true;
      s.X.push_back(Index(P.Vars[v].ArrayLen, 0));
      if (P.Vars[v].ArrayLen2 > 0) s.X.push_back(Index(P.Vars[v].ArrayLen2, 0));
    }
    Expr e = Gen(k, 0);
    if (e.Effects && (arr || C.Pure)) e = Literal(k);
    // x := x op e, the shape the engine turns into an add (subtract, ...) assignment.
    if (!arr && KindOf(P.Vars[v].T) != Kind::Bool && R.Chance(20) && !e.Effects) {
      static const Op ops[] = {Op::Add, Op::Sub, Op::Mul, Op::Add};
      Op o = k == Kind::Str ? Op::Add : ops[R.Below(4)];
      Expr x = VarRef(v);
      Expr r = R.Chance(75) ? Bin(o, x, e) : Bin(o, e, x);
      if (Settle(P, r)) e = r;
    }
    s.X.push_back(FitStore(e, P.Vars[v].T));
    return s;
  }
  return EmitStmt();
}

Stmt TGen::EmitStmt() {
  Stmt s;
  s.S = St::Emit;
  static const Kind kinds[] = {Kind::Int, Kind::Float, Kind::Str, Kind::Bool, Kind::Int, Kind::Str};
  if (P.Shape && !C.Pure) {
    // A shape reaches the host only at its end: a test of a condition instead.
    return Cond(St::If, Condition());
  }
  if (C.Pure) {
    // A pure function (pure routines are functions) sets its result instead.
    s.S = St::SetResult;
    s.X = {FitStore(Gen(KindOf(P.Funcs[C.Fn].Ret), 1), P.Funcs[C.Fn].Ret)};
    if (s.X[0].Effects) s.X[0] = Literal(KindOf(P.Funcs[C.Fn].Ret));
    return s;
  }
  s.X.push_back(Gen(kinds[R.Below(6)], 0));
  return s;
}

Stmt TGen::IfStmt() {
  Stmt s = Cond(St::If, Condition());
  s.Body = Block(R.Between(1, 3));
  if (R.Chance(50)) s.Else = Block(R.Between(1, 2));
  return s;
}

Stmt TGen::CaseStmt() {
  Stmt s;
  s.S = St::Case;
  Expr sel = Gen(Kind::Int, 1);
  if (sel.Effects) sel = Lit(2);
  if (R.Chance(60)) sel = Settled(Bin(Op::Mod, sel, Lit(R.Between(3, 8))), sel);
  s.X.push_back(sel);
  CaseArms(s, R.Between(-3, 1), INT_MAX, 30, [](CaseArm& A, int Lo, int Hi) { A.Labels.push_back({Lo, Hi}); });
  return s;
}

void TGen::CaseArms(Stmt& S, int Next, int End, int RangeChance, const std::function<void(CaseArm&, int, int)>& Label) {
  int arms = R.Between(1, 4);
  for (int i = 0; i < arms && Next < End; ++i) {
    CaseArm a;
    int labels = R.Between(1, 2);
    for (int j = 0; j < labels && Next < End; ++j) {
      int lo = std::min(Next + R.Below(2), End - 1);
      int hi = R.Chance(RangeChance) ? std::min(lo + R.Between(1, 2), End - 1) : lo;
      Label(a, lo, hi);
      Next = hi + 1;
    }
    a.Body = Block(R.Between(1, 2));
    S.Arms.push_back(std::move(a));
  }
  if (R.Chance(60)) S.Else = Block(1);
}

Stmt TGen::SetCharStmt() {
  auto vs = Candidates(Kind::Str, false, true);
  if (vs.empty()) return Assign();
  Stmt s;
  s.S = St::SetChar;
  s.Var = vs[R.Below(int(vs.size()))];
  // The position is read three times (the guard of the length, the modulo): a literal or a
  // variable, which reading changes nothing.
  Expr at = Lit(R.Between(-3, 12));
  if (R.Chance(60)) {
    auto is = Candidates(Kind::Int, false, false);
    if (!is.empty()) at = VarRef(is[R.Below(int(is.size()))]);
  }
  s.X.push_back(at);
  if (R.Chance(50)) {
    static const char* ones[] = {"x", "A", "-", " ", "7", "z"};
    static const char* wide[] = {"张", "中", "\xFF"};
    s.X.push_back(SLit(FWide && R.Chance(40) ? wide[R.Below(P.Shape ? 2 : 3)] : ones[R.Below(6)]));
  } else {
    s.X.push_back(PrintableChr(1));
  }
  return s;
}

Stmt TGen::TextCaseStmt() {
  // Labels from texts in their order by bytes (the order of the comparisons of texts, for
  // these ASCII texts alike everywhere), taken upward so no two labels meet.
  static const char* vocab[] = {"", " ", "-7", "12", "A", "Hello", "a", "abc", "b", "x y", "zz"};
  constexpr int kVocab = 11;
  Stmt s;
  s.S = St::Case;
  Expr sel;
  int c = R.Below(10);
  if (c < 6) {
    auto vs = Candidates(Kind::Str, false, false);
    sel = vs.empty() || c < 3 ? SLit(vocab[R.Below(kVocab)]) : VarRef(vs[R.Below(int(vs.size()))]);
  } else {
    sel = Gen(Kind::Str, 1);
    if (sel.Effects) sel = SLit("a");
  }
  s.X.push_back(sel);
  // Lua, a shape's peer, orders texts by the locale's collation: no ranges there.
  CaseArms(s, 0, kVocab, P.Shape ? 0 : 25, [](CaseArm& A, int Lo, int Hi) { A.Texts.push_back({vocab[Lo], vocab[Hi]}); });
  return s;
}

Stmt TGen::ScanStmt() {
  if (C.Depth >= 3 || C.Loops >= 2 || C.Mult > 60) return Assign();
  auto vs = Candidates(Kind::Str, false, true);
  if (vs.empty()) return Assign();
  const int t = vs[R.Below(int(vs.size()))];
  static const char* seps[] = {",", " ", "a", "-", "b"};
  const Expr sep = SLit(FWide && R.Chance(30) ? "中" : seps[R.Below(5)]);
  auto pos = [&] {
    Expr p;
    p.O = Op::Lib, p.L = Lib::Pos, p.A = {sep, VarRef(t)};
    return Settled(p, Lit(0));
  };
  // The text scanned, set first (or as it is), then the scan: while the separator is in it,
  // what stands before it goes somewhere and the text goes on after it.
  Stmt outer = Cond(St::If, BLit(true));
  if (R.Chance(60)) {
    static const char* texts[] = {"a,b,,c", "x y z", "abc-def-g", "b,a,b", "Hello world", "--"};
    static const char* wide[] = {"中,文,ab", "合同中编号中", "中,\xFF,a\xFE" "b"};
    Stmt a;
    a.S = St::Assign, a.Var = t;
    a.X = {FitStore(SLit(FWide && R.Chance(40) ? wide[R.Below(P.Shape ? 2 : 3)] : texts[R.Below(6)]), P.Vars[t].T)};
    outer.Body.push_back(std::move(a));
  }
  outer.Body.push_back(CountedWhile(R.Between(2, 6), [&] { return Settled(Bin(Op::Gt, pos(), Lit(0)), BLit(false)); }, [&] {
    std::vector<Stmt> body;
    if (R.Chance(60)) {
      auto is = Candidates(Kind::Int, false, true);
      std::vector<int> ss;
      for (int v : Candidates(Kind::Str, false, true))
        if (v != t) ss.push_back(v);
      Stmt a;
      a.S = St::Assign;
      if (R.Chance(50) && !is.empty()) {
        a.Var = is[R.Below(int(is.size()))];
        a.X = {FitStore(Settled(Bin(Op::Add, VarRef(a.Var), pos()), pos()), P.Vars[a.Var].T)};
        body.push_back(std::move(a));
      } else if (!ss.empty()) {
        a.Var = ss[R.Below(int(ss.size()))];
        Expr piece;
        piece.O = Op::Lib, piece.L = Lib::Copy, piece.A = {VarRef(t), Lit(1), Settled(Bin(Op::Sub, pos(), Lit(1)), Lit(0))};
        a.X = {FitStore(Settled(piece, SLit("")), P.Vars[a.Var].T)};
        body.push_back(std::move(a));
      }
    }
    Stmt step;
    step.S = St::Assign, step.Var = t;
    Expr rest;
    rest.O = Op::Lib, rest.L = Lib::Copy;
    Expr len;
    len.O = Op::Lib, len.L = Lib::Length, len.A = {VarRef(t)};
    rest.A = {VarRef(t), Settled(Bin(Op::Add, pos(), Lit(1)), Lit(1)), Settled(len, Lit(kStrBound))};
    step.X = {FitStore(Settled(rest, SLit("")), P.Vars[t].T)};
    body.push_back(std::move(step));
    return body;
  }));
  return outer;
}

Stmt TGen::Loop() {
  if (C.Depth >= 3 || C.Loops >= 2 || C.Mult > 60) return Assign();
  Stmt s;
  int kind = R.Below(3);
  int rounds = R.Between(1, 6);
  int owner = C.Fn;
  VarDecl v;
  v.Name = NewName(kind == 2 ? "i" : "c");
  v.T = Ty::Int;
  v.Owner = owner;
  if (C.Fn < 0) v.MainOnly = true;
  if (kind == 2) {
    v.LoopVar = true;
    s.S = St::For;
    s.Down = R.Chance(30);
    std::int64_t from = R.Between(-2, 3), to = s.Down ? from - rounds + 1 : from + rounds - 1;
    s.X.push_back(Lit(from));
    s.X.push_back(Lit(to));
    if (R.Chance(30)) {
      // A bound computed at run time: the loop reads it once.
      auto vs = Candidates(Kind::Int, false, false);
      if (!vs.empty()) {
        Expr m = Settled(Bin(Op::Mod, VarRef(vs[R.Below(int(vs.size()))]), Lit(3)), Lit(0));
        Expr b = Settled(Bin(Op::Add, m, Lit(to)), Lit(to));
        s.X[1] = b;
      }
    }
    std::int64_t lo = std::min({s.X[0].Lo, s.X[1].Lo}), hi = std::max({s.X[0].Hi, s.X[1].Hi});
    rounds = int(hi - lo + 1);
    int id = AddVar(v);
    FRange.resize(P.Vars.size());
    FLive.resize(P.Vars.size());
    FRange[id] = {lo, hi};
    s.Var = id;
    // The end bound's copy for the C-like targets, which test it each round.
    VarDecl e;
    e.Name = NewName("e");
    e.T = Ty::Int;
    e.Owner = owner;
    e.Counter = true;
    e.MainOnly = C.Fn < 0;
    s.Limit = AddVar(e);
    FRange.resize(P.Vars.size());
    FLive.resize(P.Vars.size());
    FRange[s.Limit] = {s.X[1].Lo, s.X[1].Hi};
    if (owner >= 0) P.Funcs[owner].Locals.push_back(id), P.Funcs[owner].Locals.push_back(s.Limit);
    else P.Globals.push_back(id), P.Globals.push_back(s.Limit);
    FLive[id] = true;
  } else {
    s.S = kind == 0 ? St::While : St::Repeat;
    s.Limit = rounds;
    s.Var = AddCounter(v.Name, rounds);
    s.X.push_back(R.Chance(50) ? BLit(kind == 0) : Condition(1));
  }
  s.Body = InLoop(s.Var, rounds, [&] { return Block(R.Between(1, 3)); });
  return s;
}

int TGen::AddCounter(const std::string& Name, int Rounds) {
  VarDecl v;
  v.Name = Name;
  v.T = Ty::Int;
  v.Owner = C.Fn;
  v.MainOnly = C.Fn < 0;
  v.Counter = true;
  int id = AddVar(v);
  FRange.resize(P.Vars.size());
  FLive.resize(P.Vars.size());
  FRange[id] = {0, Rounds};
  if (C.Fn >= 0) P.Funcs[C.Fn].Locals.push_back(id);
  else P.Globals.push_back(id);
  return id;
}

std::vector<Stmt> TGen::InLoop(int Var, int Rounds, const std::function<std::vector<Stmt>()>& Body) {
  FLive[Var] = true;
  ++C.Loops;
  double mult = C.Mult;
  C.Mult *= Rounds;
  std::vector<Stmt> body = Body();
  C.Mult = mult;
  --C.Loops;
  FLive[Var] = false;
  return body;
}

Stmt TGen::CountedWhile(int Rounds, const std::function<Expr()>& Cond, const std::function<std::vector<Stmt>()>& Body) {
  Stmt s;
  s.S = St::While;
  s.Limit = Rounds;
  s.Var = AddCounter(NewName("c"), Rounds);
  s.X.push_back(Cond());
  s.Body = InLoop(s.Var, Rounds, Body);
  return s;
}

Stmt TGen::TryStmt() {
  Stmt s;
  s.S = St::Try;
  s.Finally = R.Chance(35);
  // Lua's try is a function: no break or continue crosses it.
  int outerLoops = C.Loops;
  if (P.Shape) C.Loops = 0;
  ++C.InTry;
  ++C.Tries;
  if (!s.Finally) ++C.Catches;
  s.Body = Block(R.Between(1, 3));
  if (!s.Finally) --C.Catches;
  --C.Tries;
  bool fin = C.Finally;
  C.Finally = C.Finally || s.Finally;
  // A loop inside the handler may break out of itself.
  int loops = C.Loops;
  if (s.Finally) C.Loops = 0;
  s.Else = Block(R.Between(1, 2));
  C.Finally = fin;
  C.Loops = loops;
  --C.InTry;
  C.Loops = outerLoops;
  return s;
}

Stmt TGen::CallStmt() {
  auto fs = Callable(false, Kind::Int);
  if (fs.empty()) return Assign();
  int f = fs[R.Below(int(fs.size()))];
  const Func& fn = P.Funcs[f];
  Stmt s;
  s.S = St::Call;
  s.Fn = f;
  Expr call = Call(f, 0);
  // Var parameters take variables of the caller that nothing else reaches.
  for (std::size_t i = 0; i < call.A.size(); ++i) {
    const VarDecl& p = P.Vars[fn.Params[i]];
    if (!p.ByRef) continue;
    std::vector<int> own;
    for (int v : Candidates(KindOf(p.T), false, true)) {
      const VarDecl& d = P.Vars[v];
      bool taken = false;
      for (const Expr& a : call.A) taken = taken || (a.O == Op::Var && a.Var == v);
      bool mine = C.Fn < 0 ? d.MainOnly : (d.Owner == C.Fn && !d.SeenByNested);
      if (d.T == p.T && mine && !taken) own.push_back(v);
    }
    if (own.empty()) return Assign();
    call.A[i] = VarRef(own[R.Below(int(own.size()))]);
  }
  s.X = std::move(call.A);
  return s;
}

Stmt TGen::StringProc() {
  auto vs = Candidates(Kind::Str, false, true);
  if (vs.empty()) return Assign();
  Stmt s;
  s.Var = vs[R.Below(int(vs.size()))];
  if (R.Chance(50)) {
    s.S = St::Delete;
    s.X = {Lit(R.Between(-1, 6)), Lit(R.Between(-1, 5))};
  } else {
    s.S = St::Insert;
    Expr t = Gen(Kind::Str, 1);
    if (t.Effects || t.Hi > 20) t = SLit("ins");
    s.X = {t, Lit(R.Between(-1, 8))};
  }
  return s;
}

void TGen::MakeFunc(int parent, int depth) {
  Func f;
  f.Name = NewName("F");
  f.Parent = parent;
  f.IsFunction = R.Chance(75);
  f.Ret = RandomType(true);
  if (!f.IsFunction) f.Ret = Ty::Int;
  f.Pure = f.IsFunction && R.Chance(55);
  f.Recursive = f.IsFunction && parent < 0 && R.Chance(30);
  int id = int(P.Funcs.size());
  P.Funcs.push_back(f);
  FCost.push_back(0);
  // Now and then many, of mixed kinds, as a report script's helper takes them.
  int nparams = R.Chance(P.Shape ? 50 : 30) ? R.Between(5, 7) : R.Between(f.Recursive ? 1 : 0, 4);
  bool defaults = false;
  for (int i = 0; i < nparams; ++i) {
    VarDecl p;
    p.Name = NewName("p");
    p.Owner = id;
    p.Param = true;
    if (i == 0 && P.Funcs[id].Recursive) {
      p.T = Ty::Int;
      p.Counter = true;
    } else {
      p.T = RandomType(true);
      p.ByRef = !P.Shape && !P.Funcs[id].Pure && !P.Funcs[id].Recursive && R.Chance(25);
      if (!p.ByRef && (defaults || R.Chance(30))) {
        defaults = true;
        p.HasDefault = true;
        p.Default = Literal(KindOf(p.T));
        if (KindOf(p.T) == Kind::Int) p.Default = Lit(R.Between(-5, 20));
      }
    }
    if (p.ByRef && defaults) p.ByRef = false;
    int v = AddVar(p);
    P.Funcs[id].Params.push_back(v);
  }
  // Defaults only at the end (a default before a plain parameter is no default).
  {
    bool tail = true;
    for (int i = int(P.Funcs[id].Params.size()) - 1; i >= 0; --i) {
      VarDecl& p = P.Vars[P.Funcs[id].Params[i]];
      if (!p.HasDefault) tail = false;
      if (!tail) p.HasDefault = false;
    }
  }
  FRange.resize(P.Vars.size());
  FLive.resize(P.Vars.size());
  if (P.Funcs[id].Recursive) FRange[P.Funcs[id].Params[0]] = {0, 4};
  int nlocals = R.Between(0, 3);
  for (int i = 0; i < nlocals; ++i) {
    VarDecl l;
    l.Name = NewName("l");
    l.Owner = id;
    l.T = RandomType(true);
    if (R.Chance(15) && KindOf(l.T) != Kind::Bool) l.ArrayLen = R.Between(2, 5);
    if (l.ArrayLen > 0 && R.Chance(50)) TwoDimensional(l, 4);
    if (l.ArrayLen == 0 && R.Chance(30)) {
      l.HasDefault = true;
      l.Default = FitStore(Literal(KindOf(l.T)), l.T);
    }
    int v = AddVar(l);
    P.Funcs[id].Locals.push_back(v);
  }
  // Nested routines, written before the body that calls them.
  if (depth < 1 && !P.Funcs[id].Recursive && R.Chance(35)) {
    MakeFunc(id, depth + 1);
    for (int v : P.Funcs[id].Locals) P.Vars[v].SeenByNested = true;
  }

  TCtx saved = C;
  double savedBudget = FBudget;
  int savedRec = FRecCalls;
  bool savedRecCaller = FRecursiveCaller;
  C = TCtx();
  C.Fn = id;
  C.Pure = P.Funcs[id].Pure;
  C.NoTry = P.Funcs[id].Recursive;
  FBudget = 0;
  FRecCalls = 0;
  FRecursiveCaller = P.Funcs[id].Recursive;
  std::vector<Stmt> body;
  if (P.Funcs[id].IsFunction) {
    Stmt r;
    r.S = St::SetResult, r.Essential = true;
    r.X = {FitStore(Literal(KindOf(P.Funcs[id].Ret)), P.Funcs[id].Ret)};
    body.push_back(r);
  }
  for (int v : P.Funcs[id].Locals)
    for (Stmt& s : Init(v)) body.push_back(std::move(s));
  if (P.Funcs[id].Recursive) {
    Stmt s = Cond(St::If, Settled(Bin(Op::Le, VarRef(P.Funcs[id].Params[0]), Lit(0)), BLit(true)));
    s.Essential = true;
    Stmt x;
    x.S = St::Exit;
    s.Body.push_back(x);
    body.push_back(std::move(s));
  }
  P.Funcs[id].Body.push_back(Stmt());  // marks it written for its own recursive calls
  for (Stmt& s : Block(R.Between(2, 5))) body.push_back(std::move(s));
  // Locals a nested routine reads stay out of var arguments.
  P.Funcs[id].Body = std::move(body);
  FCost[id] = (FBudget + 10) * (P.Funcs[id].Recursive ? 16 : 1);
  C = saved;
  FBudget = savedBudget;
  FRecCalls = savedRec;
  FRecursiveCaller = savedRecCaller;
}

// The shape's counted loop: its variable runs from 1 to kShapeRounds and the body may read
// it; a break or continue of the body's own loops never leaves this one.
Stmt TGen::ShapeLoop() {
  Stmt s;
  s.S = St::For;
  VarDecl v;
  v.Name = NewName("r");
  v.T = Ty::Int;
  v.LoopVar = v.MainOnly = true;
  s.Var = AddVar(v);
  VarDecl e;
  e.Name = NewName("e");
  e.T = Ty::Int;
  e.Counter = e.MainOnly = true;
  s.Limit = AddVar(e);
  P.Globals.push_back(s.Var);
  P.Globals.push_back(s.Limit);
  FRange.resize(P.Vars.size());
  FLive.resize(P.Vars.size());
  FRange[s.Var] = {1, kShapeRounds};
  FRange[s.Limit] = {kShapeRounds, kShapeRounds};
  s.X = {Lit(1), Lit(kShapeRounds)};
  FLive[s.Var] = true;
  s.Body = Block(R.Between(2, 5));
  FLive[s.Var] = false;
  return s;
}

Program TGen::Run() {
  FWide = P.Wide = R.Chance(50);
  if (!P.Shape) P.Codes = R.Chance(50);
  int nglobals = R.Between(3, 7);
  for (int i = 0; i < nglobals; ++i) {
    VarDecl g;
    g.Name = NewName("g");
    g.T = RandomType(true);
    if (R.Chance(P.Shape ? 35 : 20) && KindOf(g.T) != Kind::Bool) g.ArrayLen = R.Between(2, 6);
    if (g.ArrayLen > 0 && R.Chance(50)) TwoDimensional(g, 5);
    if (g.ArrayLen == 0 && R.Chance(25)) {
      g.HasDefault = true;
      g.Default = FitStore(Literal(KindOf(g.T)), g.T);
    }
    P.Globals.push_back(AddVar(g));
  }
  int nmain = R.Between(1, 3);
  for (int i = 0; i < nmain; ++i) {
    VarDecl m;
    m.Name = NewName("m");
    m.T = RandomType(true);
    m.MainOnly = true;
    P.Globals.push_back(AddVar(m));
  }
  FRange.resize(P.Vars.size());
  FLive.resize(P.Vars.size());
  int nfuncs = FRoutines > 0 ? FRoutines : R.Between(1, 4);
  for (int i = 0; i < nfuncs; ++i) MakeFunc(-1, 0);
  C = TCtx();
  FBudget = 0;
  std::vector<int> inits = P.Globals;
  for (int v : inits)
    for (Stmt& s : Init(v)) P.Main.push_back(std::move(s));
  if (P.Shape) P.Main.push_back(ShapeLoop());
  else
    for (Stmt& s : Block(R.Between(4, 10))) P.Main.push_back(std::move(s));
  // Every program ends by showing its globals, so a wrong value anywhere shows.
  for (int v : P.Globals) {
    const VarDecl& d = P.Vars[v];
    if (d.LoopVar || d.Counter) continue;
    Stmt s;
    s.S = St::Emit;
    if (d.ArrayLen > 0) {
      for (int i = 0; i < d.ArrayLen; ++i)
        for (int j = 0; j < std::max(d.ArrayLen2, 1); ++j) {
          Expr e;
          e.O = Op::Elem, e.Var = v;
          e.A.push_back(Lit(i));
          if (d.ArrayLen2 > 0) e.A.push_back(Lit(j));
          Settle(P, e);
          s.X = {e};
          P.Main.push_back(s);
        }
      continue;
    }
    s.X = {VarRef(v)};
    P.Main.push_back(s);
  }
  return std::move(P);
}

}  // namespace

Program Generate(std::uint64_t Seed) { return TGen(Seed, false).Run(); }

Program GenerateShape(std::uint64_t Seed) { return TGen(Seed, true).Run(); }

Program GenerateLong(std::uint64_t Seed, int Routines) { return TGen(Seed, true, std::max(Routines, 1)).Run(); }

}  // namespace kdiff
