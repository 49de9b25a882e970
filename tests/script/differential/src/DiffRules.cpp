// What a value can be, and which path the engine takes for an operator: the rules the
// generator builds by and the reducer checks every candidate against.
#include "DiffProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kdiff {

// Folds the Variant types into the kind of value they hold, so the type rules treat Int and VInt
// alike; whether a value travels as a Variant is asked of IsVariant instead. A new Ty without a
// case here would count as Int.
Kind KindOf(Ty t) {
  switch (t) {
    case Ty::Int: case Ty::VInt: return Kind::Int;
    case Ty::Float: case Ty::VFloat: return Kind::Float;
    case Ty::Str: case Ty::VStr: return Kind::Str;
    case Ty::Bool: return Kind::Bool;
  }
  return Kind::Int;
}

bool IsVariant(Ty t) { return t == Ty::VInt || t == Ty::VFloat || t == Ty::VStr; }

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: the two
// bytes C3 A9 count as one. Text intervals are measured in characters, so a byte count would give
// such literals too great a length.
std::int64_t CharCount(const std::string& S) {
  std::int64_t n = 0;
  for (char c : S) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

namespace {

// In the untyped world a declared type has no effect and the code is Variant; in the typed world
// only the V types give that.
Code CodeOfType(Ty t, World W) {
  if (W == World::Untyped || IsVariant(t)) return Code::Variant;
  switch (KindOf(t)) {
    case Kind::Int: return Code::Integer;
    case Kind::Float: return Code::Float;
    case Kind::Str: return Code::String;
    case Kind::Bool: return Code::Boolean;
  }
  return Code::Variant;
}

// Both range tests lean on the order of the Op enumerators: Lt to Ne and Add to Mod must stay
// contiguous, with no other operator between them.
bool IsCompare(Op o) { return o >= Op::Lt && o <= Op::Ne; }
bool IsArith(Op o) { return o >= Op::Add && o <= Op::Mod; }

// The declared result types of the library functions.
Code LibCode(Lib l) {
  switch (l) {
    case Lib::Length: case Lib::Pos: case Lib::StrToInt: case Lib::Ord: case Lib::CompareText:
    case Lib::Round: case Lib::Trunc: return Code::Integer;
    case Lib::StrToFloat: case Lib::Abs: return Code::Float;
    case Lib::Chr: return Code::String;  // Char: a string operand for the type rules
    default: return Code::String;
  }
}

std::int64_t Sat(__int128 v) {
  if (v > kMaxBound * 4) return kMaxBound * 4;
  if (v < -kMaxBound * 4) return -kMaxBound * 4;
  return static_cast<std::int64_t>(v);
}

// The interval a parent may rely on: a value beyond 32 bits may have wrapped in the typed
// world, so only its magnitude is known.
void Usable(const Expr& E, std::int64_t& Lo, std::int64_t& Hi) {
  // An interval that reaches the lowest 32-bit value is widened too, as its magnitude is one above
  // kI32Max. [5, 3000000000] becomes [-3000000000, 3000000000], so a parent can no longer count on
  // the sign.
  Lo = E.Lo;
  Hi = E.Hi;
  if (Magnitude(E) > kI32Max) {
    Hi = Magnitude(E);
    Lo = -Hi;
  }
}

double FMag(const Expr& E) { return std::max(std::fabs(E.FLo), std::fabs(E.FHi)); }

// The float interval of a numeric operand.
void FloatRange(const Expr& E, double& Lo, double& Hi) {
  if (KindOf(E.T) == Kind::Float) {
    Lo = E.FLo;
    Hi = E.FHi;
  } else {
    std::int64_t l, h;
    // Integers pass through Usable here as well, so a possible wrap also widens a float result
    // built from them.
    Usable(E, l, h);
    Lo = double(l);
    Hi = double(h);
  }
}

// Both operands must be settled already. E is written only after the last test that can refuse, so
// a false return leaves its type and interval as they were.
bool SettleArith(Expr& E) {
  const Expr& a = E.A[0];
  const Expr& b = E.A[1];
  Kind ka = KindOf(a.T), kb = KindOf(b.T);
  if ((ka != Kind::Int && ka != Kind::Float) || (kb != Kind::Int && kb != Kind::Float)) return false;
  bool isFloat = ka == Kind::Float || kb == Kind::Float || E.O == Op::FDiv;
  // Handled before the float case, because these two give an integer even when an operand is a
  // float.
  if (E.O == Op::IDiv || E.O == Op::Mod) {
    // On floats the engine rounds both operands to integers first.
    std::int64_t al, ah, bl, bh;
    if (ka == Kind::Float) {
      if (FMag(a) > double(kI32Max)) return false;
      // The magnitude test above keeps these casts within 64 bits. The extra one at each end
      // covers rounding in either direction: [2.5, 7.2] becomes [1, 9].
      al = std::int64_t(std::floor(a.FLo)) - 1, ah = std::int64_t(std::ceil(a.FHi)) + 1;
    } else {
      Usable(a, al, ah);
    }
    if (kb == Kind::Float) {
      if (FMag(b) > double(kI32Max)) return false;
      // A float divisor must round away from zero on both sides.
      if (!(b.FLo >= 1 || b.FHi <= -1)) return false;
      bl = std::int64_t(std::floor(b.FLo)) - 1, bh = std::int64_t(std::ceil(b.FHi)) + 1;
      // The widening turns a divisor of [1, 4] into [0, 5], which would fail the zero test below.
      // A value of at least 1 cannot round to 0, so the end goes back to 1; the next line mirrors
      // this for negative divisors.
      if (b.FLo >= 1) bl = std::max<std::int64_t>(bl, 1);
      if (b.FHi <= -1) bh = std::min<std::int64_t>(bh, -1);
    } else {
      Usable(b, bl, bh);
    }
    // An integer divisor that may pass 32 bits comes from Usable as a symmetric interval, so it is
    // refused here too. Beyond this line bmin is at least 1, and dividing by it is defined.
    if (bl <= 0 && bh >= 0) return false;
    std::int64_t bmax = std::max(std::llabs(bl), std::llabs(bh));
    std::int64_t bmin = std::min(std::llabs(bl), std::llabs(bh));
    std::int64_t am = std::max(std::llabs(al), std::llabs(ah));
    E.T = Ty::Int;
    if (E.O == Op::IDiv) {
      // The largest quotient takes the largest dividend over the smallest divisor: [-20, 7] by [3,
      // 5] gives 20 / 3 = 6, hence [-6, 6].
      std::int64_t q = am / bmin;
      E.Lo = al >= 0 && bl > 0 ? 0 : -q;
      E.Hi = ah <= 0 && bl > 0 ? 0 : q;
      if (al >= 0 && bl > 0) E.Hi = q;
    } else {
      // A remainder is smaller than the divisor, no larger than the dividend, and has the
      // dividend's sign: [-20, 7] by [3, 5] gives [-4, 4], and [0, 7] by the same gives [0, 4].
      std::int64_t m = std::min(am, bmax - 1);
      E.Lo = al >= 0 ? 0 : -m;
      E.Hi = ah <= 0 ? 0 : m;
    }
    return true;
  }
  if (isFloat) {
    double al, ah, bl, bh;
    FloatRange(a, al, ah);
    FloatRange(b, bl, bh);
    double lo, hi;
    switch (E.O) {
      case Op::Add: lo = al + bl, hi = ah + bh; break;
      case Op::Sub: lo = al - bh, hi = ah - bl; break;
      case Op::Mul: {
        // Signs can put the extremes at any pair of ends, so all four products are needed: [-2, 3]
        // times [-5, 4] gives 10, -8, -15 and 12, hence [-15, 12].
        double c[] = {al * bl, al * bh, ah * bl, ah * bh};
        lo = *std::min_element(c, c + 4), hi = *std::max_element(c, c + 4);
        break;
      }
      default: {  // FDiv
        if (bl <= 0 && bh >= 0) return false;
        double bmin = std::min(std::fabs(bl), std::fabs(bh));
        // A divisor near zero would blow the quotient up, so its magnitude must be at least 0.001.
        // [2, 6] over [0.5, 4] then gives m = 12 and the interval [0, 12].
        if (bmin < 1e-3) return false;
        double m = std::max(std::fabs(al), std::fabs(ah)) / bmin;
        lo = -m, hi = m;
        if (al >= 0 && bl > 0) lo = 0;
        break;
      }
    }
    // Written as a negated test so that a NaN bound, which fails every comparison, is refused
    // along with one that is too large.
    if (!(std::fabs(lo) <= 1e30 && std::fabs(hi) <= 1e30)) return false;
    E.T = Ty::Float;
    E.FLo = lo;
    E.FHi = hi;
    return true;
  }
  std::int64_t al, ah, bl, bh;
  Usable(a, al, ah);
  Usable(b, bl, bh);
  // The bounds are computed in 128 bits because a product of two 64-bit ends could overflow before
  // the kMaxBound test sees it.
  __int128 lo, hi;
  switch (E.O) {
    case Op::Add: lo = __int128(al) + bl, hi = __int128(ah) + bh; break;
    case Op::Sub: lo = __int128(al) - bh, hi = __int128(ah) - bl; break;
    default: {
      __int128 c[] = {__int128(al) * bl, __int128(al) * bh, __int128(ah) * bl, __int128(ah) * bh};
      lo = *std::min_element(c, c + 4), hi = *std::max_element(c, c + 4);
      break;
    }
  }
  if (lo < -kMaxBound || hi > kMaxBound) return false;
  E.T = Ty::Int;
  E.Lo = Sat(lo);
  E.Hi = Sat(hi);
  return true;
}

bool SettleLib(Expr& E) {
  auto kind = [&](int i) { return KindOf(E.A[i].T); };
  auto isNum = [&](int i) { return kind(i) == Kind::Int || kind(i) == Kind::Float; };
  // For a text, Lo and Hi hold its length in characters, so this is the longest the first argument
  // can be.
  std::int64_t lenHi = E.A.empty() ? 0 : E.A[0].Hi;
  switch (E.L) {
    case Lib::Length:
      if (kind(0) != Kind::Str) return false;
      E.T = Ty::Int, E.Lo = 0, E.Hi = lenHi;
      return true;
    case Lib::Copy:
      if (kind(0) != Kind::Str || kind(1) != Kind::Int || kind(2) != Kind::Int) return false;
      if (Magnitude(E.A[1]) > kI32Max || Magnitude(E.A[2]) > kI32Max) return false;
      // Both the source and the count limit the length: a text of up to 10 characters with a count
      // in [2, 4] gives at most 4, and a negative count gives 0. Lo stays 0 since the start may
      // lie past the end.
      E.T = Ty::Str, E.Lo = 0, E.Hi = std::max<std::int64_t>(0, std::min(lenHi, E.A[2].Hi));
      return true;
    case Lib::Pos:
      if (kind(0) != Kind::Str || kind(1) != Kind::Str) return false;
      // The second argument is the text searched, so its length bounds the position; 0 stands for
      // not found.
      E.T = Ty::Int, E.Lo = 0, E.Hi = E.A[1].Hi;
      return true;
    case Lib::Uppercase: case Lib::Lowercase: case Lib::Trim:
      if (kind(0) != Kind::Str) return false;
      E.T = Ty::Str, E.Lo = 0, E.Hi = lenHi;
      return true;
    case Lib::IntToStr:
      if (kind(0) != Kind::Int) return false;
      E.T = Ty::Str, E.Lo = 1, E.Hi = 21;
      return true;
    case Lib::FloatToStr:
      if (!isNum(0)) return false;
      E.T = Ty::Str, E.Lo = 1, E.Hi = 24;
      return true;
    case Lib::StrToInt:
      if (kind(0) != Kind::Str) return false;
      // Lo exceeds kI32Max in magnitude, so Settle refuses this call in a program with Shape set,
      // and Neg refuses it as an operand.
      E.T = Ty::Int, E.Lo = -kI32Max - 1, E.Hi = kI32Max;
      return true;
    case Lib::StrToFloat: {
      // Only of texts whose numbers are known: a literal, or a number made text.
      const Expr& s = E.A[0];
      double m;
      if (s.O == Op::Lit) {
        char* end = nullptr;
        double v = std::strtod(s.S.c_str(), &end);
        m = std::isfinite(v) ? std::fabs(v) : 0;
      } else if (s.O == Op::Lib && (s.L == Lib::FloatToStr || s.L == Lib::IntToStr)) {
        double lo, hi;
        FloatRange(s.A[0], lo, hi);
        // The margin allows for a text rounded away from its number: a range of [-5, 3] gives m =
        // 5.005.
        m = std::max(std::fabs(lo), std::fabs(hi)) * 1.001;
      } else {
        return false;
      }
      if (m > 1e15) return false;
      E.T = Ty::Float, E.FLo = -m, E.FHi = m;
      return true;
    }
    case Lib::Chr:
      if (kind(0) != Kind::Int || E.A[0].Lo < 32 || E.A[0].Hi > 126) return false;
      E.T = Ty::Str, E.Lo = 1, E.Hi = 1;
      return true;
    case Lib::Ord:
      // Of a text that is never empty.
      if (kind(0) != Kind::Str || E.A[0].Lo < 1) return false;
      E.T = Ty::Int, E.Lo = 0, E.Hi = 255;
      return true;
    case Lib::CompareText:
      if (kind(0) != Kind::Str || kind(1) != Kind::Str) return false;
      E.T = Ty::Int, E.Lo = -1, E.Hi = 1;
      return true;
    case Lib::Round: case Lib::Trunc: {
      if (!isNum(0)) return false;
      double lo, hi;
      FloatRange(E.A[0], lo, hi);
      if (std::max(std::fabs(lo), std::fabs(hi)) > double(kI32Max - 2)) return false;
      // The extra one at each end covers rounding either way, and the limit of kI32Max - 2 above
      // leaves room for it within 32 bits.
      E.T = Ty::Int, E.Lo = std::int64_t(std::floor(lo)) - 1, E.Hi = std::int64_t(std::ceil(hi)) + 1;
      return true;
    }
    case Lib::Abs: {
      if (!isNum(0)) return false;
      double lo, hi;
      FloatRange(E.A[0], lo, hi);
      E.T = Ty::Float, E.FLo = 0, E.FHi = std::max(std::fabs(lo), std::fabs(hi));
      return true;
    }
  }
  return false;
}

// What a variable, an element or a result holds between statements.
void StoredRange(Expr& E, Ty T) {
  // These bounds follow from the declared type alone, not from the last assignment. Every store
  // has to keep to them, or the intervals computed from later reads are wrong.
  switch (KindOf(T)) {
    case Kind::Int: E.Lo = -kVarBound, E.Hi = kVarBound; break;
    case Kind::Float: E.FLo = -kFloatBound, E.FHi = kFloatBound; break;
    case Kind::Str: E.Lo = 0, E.Hi = kStrBound; break;
    case Kind::Bool: break;
  }
}

}  // namespace

std::int64_t Magnitude(const Expr& E) { return std::max(std::llabs(E.Lo), std::llabs(E.Hi)); }

// Works out the operand code from declarations and operators, so an untyped variable is a Variant
// even where E.T says Int. Where no rule below applies the left operand decides: a Variant plus an
// integer is a Variant, a string plus a Variant is a String.
Code EngineCode(const Program& P, const Expr& E, World W) {
  switch (E.O) {
    case Op::Lit:
      switch (KindOf(E.T)) {
        case Kind::Int: return Code::Integer;
        case Kind::Float: return Code::Float;
        case Kind::Str: return Code::String;
        case Kind::Bool: return Code::Boolean;
      }
      break;
    case Op::Var: case Op::Elem: return CodeOfType(P.Vars[E.Var].T, W);
    case Op::Call: return CodeOfType(P.Funcs[E.Fn].Ret, W);
    case Op::Lib: return LibCode(E.L);
    case Op::Neg: case Op::Not: return EngineCode(P, E.A[0], W);
    default: break;
  }
  if (IsCompare(E.O)) return Code::Boolean;
  Code l = EngineCode(P, E.A[0], W), r = EngineCode(P, E.A[1], W);
  if (E.O == Op::FDiv) return Code::Float;
  if ((l == Code::Integer && r == Code::Float) || (l == Code::Float && r == Code::Integer)) return Code::Float;
  // An integer beside a Variant makes a Variant: the integer path would round the Variant.
  if (l == Code::Integer && r == Code::Variant) return Code::Variant;
  return l;
}

// Literals keep their code in both worlds, so 1 + 2 takes the integer path in either, while an Int
// variable plus 1 takes it only in the typed one.
bool IntegerPath(const Program& P, const Expr& E, World W) {
  if (!IsArith(E.O) || E.O == Op::FDiv) return false;
  return EngineCode(P, E.A[0], W) == Code::Integer && EngineCode(P, E.A[1], W) == Code::Integer;
}

bool BooleanPath(const Program& P, const Expr& E, World W) {
  if (E.O != Op::And && E.O != Op::Or) return false;
  return EngineCode(P, E.A[0], W) == Code::Boolean && EngineCode(P, E.A[1], W) == Code::Boolean;
}

namespace {
bool SettleNode(const Program& P, Expr& E);
}

// Settles one node from its children and does not descend, so after a change the nodes must be
// settled from the leaves up. After a false return E may already carry a new type or Effects flag.
bool Settle(const Program& P, Expr& E) {
  if (!SettleNode(P, E)) return false;
  // A shape keeps every integer within 32 bits: the typed world wraps beyond them, the untyped
  // world and Lua do not.
  return !P.Shape || KindOf(E.T) != Kind::Int || Magnitude(E) <= kI32Max;
}

namespace {

bool SettleNode(const Program& P, Expr& E) {
  E.Effects = false;
  for (const Expr& a : E.A) E.Effects = E.Effects || a.Effects;
  switch (E.O) {
    case Op::Lit:
      switch (KindOf(E.T)) {
        case Kind::Int: E.Lo = E.Hi = E.I; break;
        case Kind::Float: E.FLo = E.FHi = E.F; break;
        case Kind::Str: E.Lo = E.Hi = CharCount(E.S); break;
        case Kind::Bool: break;
      }
      return true;
    case Op::Var: {
      const VarDecl& v = P.Vars[E.Var];
      E.T = v.T;
      if (v.ArrayLen > 0) return false;
      // Lo and Hi keep what the node already holds, so they must have been set before this call.
      if (v.LoopVar || v.Counter) return true;  // the loop gives the range
      StoredRange(E, v.T);
      return true;
    }
    case Op::Elem: {
      const VarDecl& v = P.Vars[E.Var];
      E.T = v.T;
      if (v.ArrayLen <= 0 || int(E.A.size()) != Dims(v)) return false;
      for (std::size_t i = 0; i < E.A.size(); ++i) {
        if (KindOf(E.A[i].T) != Kind::Int) return false;
        std::int64_t lo, hi;
        Usable(E.A[i], lo, hi);
        // Every possible index must lie inside the array: with ArrayLen 8, [0, 7] passes and [0,
        // 8] does not. An index that may pass 32 bits has a negative Lo after Usable and fails as
        // well.
        if (lo < 0 || hi >= (i == 0 ? v.ArrayLen : v.ArrayLen2)) return false;
      }
      StoredRange(E, v.T);
      return true;
    }
    case Op::Call: {
      const Func& f = P.Funcs[E.Fn];
      if (f.Removed || !f.IsFunction) return false;
      E.T = f.Ret;
      E.Effects = E.Effects || !f.Pure;
      StoredRange(E, f.Ret);
      return true;
    }
    case Op::Lib: return SettleLib(E);
    case Op::Neg: {
      const Expr& a = E.A[0];
      if (KindOf(a.T) == Kind::Int) {
        // The engine negates a Variant: the lowest 32-bit value would widen.
        if (Magnitude(a) > kI32Max - 1) return false;
        // Negation swaps the ends: [-3, 8] becomes [-8, 3].
        E.T = Ty::Int, E.Lo = -a.Hi, E.Hi = -a.Lo;
        return true;
      }
      if (KindOf(a.T) == Kind::Float) {
        E.T = Ty::Float, E.FLo = -a.FHi, E.FHi = -a.FLo;
        return true;
      }
      return false;
    }
    case Op::Not:
      E.T = Ty::Bool;
      return KindOf(E.A[0].T) == Kind::Bool;
    case Op::And: case Op::Or: case Op::Xor:
      E.T = Ty::Bool;
      return KindOf(E.A[0].T) == Kind::Bool && KindOf(E.A[1].T) == Kind::Bool;
    default: break;
  }
  if (IsCompare(E.O)) {
    E.T = Ty::Bool;
    Kind a = KindOf(E.A[0].T), b = KindOf(E.A[1].T);
    bool num = (a == Kind::Int || a == Kind::Float) && (b == Kind::Int || b == Kind::Float);
    if (num) return true;
    if (a == Kind::Str && b == Kind::Str) return true;
    return a == Kind::Bool && b == Kind::Bool && (E.O == Op::Eq || E.O == Op::Ne);
  }
  // Joining texts has to be caught before SettleArith, which refuses text. Lengths add up, so [1,
  // 10] and [0, 20] give [1, 30]; the cap stops nested joins from growing without limit.
  if (E.O == Op::Add && KindOf(E.A[0].T) == Kind::Str && KindOf(E.A[1].T) == Kind::Str) {
    E.T = Ty::Str;
    E.Lo = E.A[0].Lo + E.A[1].Lo;
    E.Hi = E.A[0].Hi + E.A[1].Hi;
    return E.Hi <= 4000;
  }
  return SettleArith(E);
}

}  // namespace

}  // namespace kdiff
