#include "core/Variant.h"

#include "core/StrUtils.h"
#include "core/Collation.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/VarText.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

__extension__ typedef __int128 Int128;

// A variant's object (an automation object, a custom type's value): the object is shared by the
// atomic count of its own pointer, the box by the variants' plain count.
struct VarObject final : TVarBlock {
  explicit VarObject(std::shared_ptr<void> Value) : Object(std::move(Value)) {}
  std::shared_ptr<void> Object;
};

struct VarArrayData final : TVarArrayBlock {
  VarArrayData() = default;
  VarArrayData(const VarArrayData&) = default;
  // Arrays nested in this one go without recursion (see the definition).
  ~VarArrayData();
};

// Private access for the free functions of this file.
struct VariantAccess {
  static Variant Make(TVarType t, Int64 i) {
    Variant v;
    v.FVType = t;
    v.FData.I = i;
    return v;
  }
  static Variant MakeDouble(TVarType t, double d) {
    Variant v;
    v.FVType = t;
    v.FData.D = d;
    return v;
  }
  static Variant MakeStr(TVarType t, String s) {
    Variant v;
    v.FVType = t;
    if (!s.empty()) v.FRef = TVarRef(new TVarText(std::move(s)));
    return v;
  }
  // A variant of type t holding Text, a text that is not empty (the variant owns it).
  static Variant MakeText(TVarType t, TVarText* Text) {
    assert(!Text->Text.empty());
    Variant v;
    v.FVType = t;
    v.FRef = TVarRef(Text);
    return v;
  }
  // A variant of type t sharing the block ref (a text given another string type).
  static Variant Share(TVarType t, const TVarRef& ref) {
    Variant v;
    v.FVType = t;
    v.FRef = ref;
    return v;
  }
  // A variant of type t holding the object (none for nullptr).
  static Variant MakeObject(TVarType t, std::shared_ptr<void> object) {
    Variant v;
    v.FVType = t;
    if (object) v.FRef = TVarRef(new VarObject(std::move(object)));
    return v;
  }
  static Variant MakeArray(VarArrayData* data) {
    Variant v;
    v.FVType = varArray | data->ElementType;
    v.FRef = TVarRef(data);
    return v;
  }
  static Int64 I(const Variant& v) { return v.FData.I; }
  static double D(const Variant& v) { return v.FData.D; }
  static float S(const Variant& v) { return v.FData.S; }
  static const String& Str(const Variant& v) { return v.FRef ? static_cast<const TVarText*>(v.FRef.get())->Text : kEmpty; }
  static inline const String kEmpty;
  static const TVarRef& Ref(const Variant& v) { return v.FRef; }
  // The object a variant of an object or custom type holds; nullptr for none.
  static const std::shared_ptr<void>& Object(const Variant& v) {
    static const std::shared_ptr<void> none;
    return v.FRef ? static_cast<const VarObject*>(v.FRef.get())->Object : none;
  }
  static const VarArrayData& Arr(const Variant& v) { return *static_cast<const VarArrayData*>(v.FRef.get()); }
  // The text block of v, its own (a copy keeps all the shared one has learnt of its
  // characters); v then has type t.
  static TVarText& OwnText(Variant& v, TVarType t) {
    if (!v.FRef) v.FRef = TVarRef(new TVarText);
    else if (v.FRef.use_count() != 1) v.FRef = TVarRef(new TVarText(*static_cast<const TVarText*>(v.FRef.get())));
    v.FVType = t;
    return *static_cast<TVarText*>(v.FRef.get());
  }
  // The array of v, copied first when another variant shares it: a writer in a loop finds it
  // its own, without a call.
  [[gnu::always_inline]] static VarArrayData& MutableArr(Variant& v) {
    if (v.FRef.use_count() > 1) [[unlikely]]
      Unshare(v);
    return *static_cast<VarArrayData*>(v.FRef.get());
  }
  [[gnu::noinline]] static void Unshare(Variant& v) { v.FRef = TVarRef(new VarArrayData(Arr(v))); }
  // The array v holds, taken out of it (v is left Empty); no block when it holds none.
  static TVarRef TakeArray(Variant& v) {
    if (!(v.FVType & varArray) || !v.FRef) return TVarRef();
    v.FVType = varEmpty;
    return std::move(v.FRef);
  }
  static void SetRef(Variant& v, TVarRef ref) { v.FRef = std::move(ref); }
  static void Clear(Variant& v) {
    v.FVType = varEmpty;
    v.FData.I = 0;
    v.FRef.reset();
  }
};

using VA = VariantAccess;

void TVarRef::Free(TVarBlock* P) noexcept { delete P; }

// Made before any other static object (whose initialiser may read a variant's text): not
// constinit, which not every compiler the project builds with accepts for a string.
[[gnu::init_priority(101)]] const String kVarNoText;

// An array of variants may hold arrays that hold arrays, as deep as a script likes; freed the
// plain way, each level would free the next from inside its own end. The arrays held here are
// taken out first and freed from a list instead, each handing its own to the list before it
// goes, so no end runs inside another's.
VarArrayData::~VarArrayData() {
  if (ElementType != varVariant) return;
  std::vector<TVarRef> held;
  auto takeArrays = [&held](std::vector<Variant>& Items) {
    for (Variant& item : Items)
      if (TVarRef array = VA::TakeArray(item)) held.push_back(std::move(array));
  };
  takeArrays(Items);
  while (!held.empty()) {
    TVarRef ref = std::move(held.back());
    held.pop_back();
    // Only the last holder frees it: only then are its arrays taken too.
    if (ref.use_count() == 1) takeArrays(static_cast<VarArrayData*>(ref.get())->Items);
  }
}

namespace {

constexpr Int64 kMaxCurrencyUnits = Currency::kMaxUnits;

enum class Kind { Empty, Null, Ordinal, Float, Curr, Date, Str, Object, Error, Array, Custom, Bad };

std::vector<const TCustomVariantType*>& CustomTypes() {
  static std::vector<const TCustomVariantType*> types;
  return types;
}

inline bool IsStrType(TVarType t) { return t == varString || t == varOleStr; }

// The kinds of the built-in type codes below varInt64's, read from a table: every operator
// asks this of both operands, often more than once.
constexpr Kind kKindOfCode[] = {
    Kind::Empty,   Kind::Null,    Kind::Ordinal, Kind::Ordinal, Kind::Float,   Kind::Float,
    Kind::Curr,    Kind::Date,    Kind::Str,     Kind::Object,  Kind::Error,   Kind::Ordinal,
    Kind::Bad,     Kind::Object,  Kind::Bad,     Kind::Bad,     Kind::Ordinal, Kind::Ordinal,
    Kind::Ordinal, Kind::Ordinal, Kind::Ordinal};
static_assert(sizeof kKindOfCode / sizeof kKindOfCode[0] == varInt64 + 1);

[[gnu::noinline]] Kind KindOfOther(TVarType t) {
  if (t & varArray) return Kind::Array;
  if (t == varString) return Kind::Str;
  return FindCustomVariantType(t) ? Kind::Custom : Kind::Bad;
}

inline Kind KindOf(TVarType t) { return t <= varInt64 ? kKindOfCode[t] : KindOfOther(t); }

const TCustomVariantType& CustomOf(const Variant& v) {
  const TCustomVariantType* type = FindCustomVariantType(v.VType());
  assert(type);
  return *type;
}

// A value of a custom type as the type converts it; any other value as it is.
Variant CustomCast(const Variant& v, TVarType target) { return CustomOf(v).CastTo(v, target); }
Variant Plain(const Variant& v) {
  if (KindOf(v.VType()) != Kind::Custom) return v;
  return CustomOf(v).ToPlain(v);
}

bool IsWide(TVarType t) { return t == varInt64 || t == varLongWord; }

bool IsElementType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varOleStr: case varDispatch: case varError: case varBoolean:
    case varVariant: case varUnknown: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varString:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void CastError(TVarType from, TVarType to) { VarCastError(from, to); }
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError(Format(SVarOverflow, {VarTypeAsText(from), VarTypeAsText(to)}));
}
[[noreturn]] void VariantInvalidOp() { throw EVariantInvalidOpError(SVarInvalidOp); }
[[noreturn]] void BadIndex() { throw EVariantBadIndexError(SVarArrayIndex); }
[[noreturn]] void ArrayCreateError() { throw EVariantArrayCreateError(SVarArrayCreate); }
[[noreturn]] void NotAnArray() { throw EVariantNotAnArrayError(SVarNotArray); }

bool TryTextToBool(const String& s, bool& out) {
  if (SameText(s, "True")) { out = true; return true; }
  if (SameText(s, "False")) { out = false; return true; }
  return false;
}

// Half to even, into Int64; beyond its range is an overflow.
Int64 FloatToInt(long double e, TVarType from, TVarType to) {
  if (std::isnan(e) || e >= 0x1p63L - 0.5L || e < -0x1p63L) OverflowError(from, to);
  return Round(e);
}

Int64 RoundDivScale(Int128 p) {
  Int128 q = p / Currency::kScale, rem = p % Currency::kScale;
  Int128 absRem = rem < 0 ? -rem : rem;
  int sign = p < 0 ? -1 : 1;
  if (absRem > 5000 || (absRem == 5000 && (q % 2) != 0)) q += sign;
  return static_cast<Int64>(q);
}

bool FitsInt64(Int128 r) {
  return r >= std::numeric_limits<Int64>::min() && r <= std::numeric_limits<Int64>::max();
}
bool FitsInt32(Int64 r) {
  return r >= std::numeric_limits<Integer>::min() && r <= std::numeric_limits<Integer>::max();
}

Int64 ToInt64(const Variant& v, TVarType target) {
  TVarType t = v.VType();
  switch (KindOf(t)) {
    case Kind::Empty: return 0;
    case Kind::Ordinal: return VA::I(v);
    case Kind::Float: return FloatToInt(t == varSingle ? VA::S(v) : VA::D(v), t, target);
    case Kind::Date: return FloatToInt(VA::D(v), t, target);
    case Kind::Curr: return RoundDivScale(VA::I(v));
    case Kind::Custom: return ToInt64(CustomCast(v, varInt64), target);
    case Kind::Str: {
      const String& s = VA::Str(v);
      Int64 i;
      if (TryStrToInt64(s, i)) return i;
      Extended e;
      if (TryStrToFloat(s, e)) return FloatToInt(e, t, target);
      bool b;
      if (TryTextToBool(s, b)) return b ? -1 : 0;
      CastError(t, target);
    }
    default: CastError(t, target);
  }
}

double CheckedDouble(long double e, TVarType from, TVarType to) {
  if (std::isfinite(e) && std::fabs(e) > DBL_MAX) OverflowError(from, to);
  return static_cast<double>(e);
}

double StrToDouble(const String& s, TVarType from, TVarType to) {
  Extended e;
  if (TryStrToFloat(s, e)) return CheckedDouble(e, from, to);
  bool b;
  if (TryTextToBool(s, b)) return b ? -1.0 : 0.0;
  CastError(from, to);
}

double ToDouble(const Variant& v, TVarType target) {
  TVarType t = v.VType();
  switch (KindOf(t)) {
    case Kind::Empty: return 0.0;
    case Kind::Ordinal: return static_cast<double>(VA::I(v));
    case Kind::Float: return t == varSingle ? VA::S(v) : VA::D(v);
    case Kind::Date: return VA::D(v);
    case Kind::Curr: return Currency::FromRaw(VA::I(v)).ToDouble();
    case Kind::Str: return StrToDouble(VA::Str(v), t, target);
    case Kind::Custom: return ToDouble(CustomCast(v, varDouble), target);
    default: CastError(t, target);
  }
}

// Exact enough for ordering an Int64 against a double.
long double ToLongDouble(const Variant& v) {
  switch (KindOf(v.VType())) {
    case Kind::Ordinal: return static_cast<long double>(VA::I(v));
    case Kind::Curr: return static_cast<long double>(VA::I(v)) / Currency::kScale;
    default: return ToDouble(v, varDouble);
  }
}

Int64 FloatToCurrencyRaw(long double e, TVarType from) {
  long double scaled = e * Currency::kScale;
  if (!(std::fabs(scaled) < 0x1p63L - 0.5L)) OverflowError(from, varCurrency);
  return Currency::FromExtended(e).Value;
}

Int64 ToCurrencyRaw(const Variant& v) {
  TVarType t = v.VType();
  switch (KindOf(t)) {
    case Kind::Empty: return 0;
    case Kind::Ordinal: {
      Int64 i = VA::I(v);
      if (i > kMaxCurrencyUnits || i < -kMaxCurrencyUnits) OverflowError(t, varCurrency);
      return i * Currency::kScale;
    }
    case Kind::Float: return FloatToCurrencyRaw(t == varSingle ? VA::S(v) : VA::D(v), t);
    case Kind::Date: return FloatToCurrencyRaw(VA::D(v), t);
    case Kind::Curr: return VA::I(v);
    case Kind::Custom: return ToCurrencyRaw(CustomCast(v, varCurrency));
    case Kind::Str: {
      const String& s = VA::Str(v);
      Currency c;
      if (TryStrToCurr(s, c)) return c.Value;
      Extended e;
      if (TryStrToFloat(s, e)) return FloatToCurrencyRaw(e, t);
      bool b;
      if (TryTextToBool(s, b)) return b ? -Currency::kScale : 0;
      CastError(t, varCurrency);
    }
    default: CastError(t, varCurrency);
  }
}

TDateTime ToDate(const Variant& v) {
  TVarType t = v.VType();
  if (KindOf(t) == Kind::Custom) return ToDate(CustomCast(v, varDate));
  if (KindOf(t) != Kind::Str) return ToDouble(v, varDate);
  const String& s = VA::Str(v);
  TDateTime dt;
  if (TryStrToDateTime(s, dt)) return dt;
  Extended e;
  if (TryStrToFloat(s, e)) return CheckedDouble(e, t, varDate);
  CastError(t, varDate);
}

bool ToBool(const Variant& v) {
  TVarType t = v.VType();
  switch (KindOf(t)) {
    case Kind::Empty: return false;
    case Kind::Ordinal: case Kind::Curr: return VA::I(v) != 0;
    case Kind::Float: return (t == varSingle ? VA::S(v) : VA::D(v)) != 0.0;
    case Kind::Date: return VA::D(v) != 0.0;
    case Kind::Custom: return ToBool(CustomCast(v, varBoolean));
    case Kind::Str: {
      const String& s = VA::Str(v);
      bool b;
      if (TryTextToBool(s, b)) return b;
      Extended e;
      if (TryStrToFloat(s, e)) return e != 0;
      CastError(t, varBoolean);
    }
    default: CastError(t, varBoolean);
  }
}

String ToStr(const Variant& v, TVarType target) {
  TVarType t = v.VType();
  switch (KindOf(t)) {
    case Kind::Empty: return String();
    case Kind::Ordinal:
      if (t == varBoolean) return VA::I(v) ? "True" : "False";
      return IntToStr(VA::I(v));
    case Kind::Float: return FloatToStr(t == varSingle ? VA::S(v) : VA::D(v));
    case Kind::Date: return DateTimeToStr(VA::D(v));
    case Kind::Curr: return CurrToStr(Currency::FromRaw(VA::I(v)));
    case Kind::Str: return VA::Str(v);
    case Kind::Custom: return ToStr(CustomCast(v, varString), target);
    default: CastError(t, target);
  }
}

Variant MakeInt(Int64 r, bool wide) {
  if (wide || !FitsInt32(r)) return Variant(static_cast<long long>(r));
  return Variant(static_cast<int>(r));
}

// Arrays cannot take part in operators; objects and error codes are not numbers.
void CheckOperand(const Variant& v, TVarType target) {
  switch (KindOf(v.VType())) {
    case Kind::Array: VariantInvalidOp();
    case Kind::Object: case Kind::Error: case Kind::Bad: CastError(v.VType(), target);
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// + - * /

enum class ArithOp { Add, Sub, Mul, Div };

double FloatArith(ArithOp op, double x, double y) {
  double r = 0;
  switch (op) {
    case ArithOp::Add: r = x + y; break;
    case ArithOp::Sub: r = x - y; break;
    case ArithOp::Mul: r = x * y; break;
    case ArithOp::Div:
      if (y == 0 && !std::isnan(x)) {
        if (x == 0) throw EInvalidOp(SInvalidFloatOp);
        throw EZeroDivide(SFloatZeroDivide);
      }
      r = x / y;
      break;
  }
  if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) throw EOverflow(SFloatOverflow);
  return r;
}

Variant FloatResult(ArithOp op, const Variant& a, const Variant& b) {
  return Variant(FloatArith(op, ToDouble(a, varDouble), ToDouble(b, varDouble)));
}

Variant IntArith(ArithOp op, const Variant& a, const Variant& b) {
  Int64 x = VA::I(a), y = VA::I(b), r = 0;
  bool overflow = false;
  switch (op) {
    case ArithOp::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case ArithOp::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
    case ArithOp::Mul: overflow = __builtin_mul_overflow(x, y, &r); break;
    case ArithOp::Div: return FloatResult(op, a, b);
  }
  // Beyond Int64 the value goes on as a float rather than wrapping.
  if (overflow) return FloatResult(op, a, b);
  return MakeInt(r, IsWide(a.VType()) || IsWide(b.VType()));
}

Variant CurrArith(ArithOp op, const Variant& a, const Variant& b) {
  bool ca = a.VType() == varCurrency, cb = b.VType() == varCurrency;
  Int128 r = 0;
  if (op == ArithOp::Mul) {
    Int128 p = Int128(VA::I(a)) * VA::I(b);
    r = (ca && cb) ? Int128(RoundDivScale(p)) : p;
  } else {
    Int128 x = ca ? Int128(VA::I(a)) : Int128(VA::I(a)) * Currency::kScale;
    Int128 y = cb ? Int128(VA::I(b)) : Int128(VA::I(b)) * Currency::kScale;
    r = op == ArithOp::Add ? x + y : x - y;
  }
  if (!FitsInt64(r)) return FloatResult(op, a, b);
  return Variant(Currency::FromRaw(static_cast<Int64>(r)));
}

// A Double or an Integer as a double; whether the value is one of the two.
inline bool PlainNumber(const Variant& v, double& d) {
  const TVarType t = v.VType();
  if (t == varDouble) d = VA::D(v);
  else if (t == varInteger) d = static_cast<double>(VA::I(v));
  else return false;
  return true;
}

// Integers and Int64s, the operands of nearly every sum a script computes, straight to the
// integer arithmetic the general rules would reach after classifying both.
inline bool BothWhole(const Variant& a, const Variant& b) {
  const TVarType ta = a.VType(), tb = b.VType();
  return (ta == varInteger || ta == varInt64) && (tb == varInteger || tb == varInt64);
}

Variant Arith(ArithOp op, const Variant& a, const Variant& b) {
  // A Double with a Double or an Integer (two Integers divided), the float operands scripts
  // and reports meet most: the float rule at once, without asking each operand's kind.
  if (double x, y; PlainNumber(a, x) && PlainNumber(b, y) &&
                   (a.VType() == varDouble || b.VType() == varDouble || op == ArithOp::Div))
    return Variant(FloatArith(op, x, y));
  if (KindOf(a.VType()) == Kind::Custom || KindOf(b.VType()) == Kind::Custom) return Arith(op, Plain(a), Plain(b));
  CheckOperand(a, varDouble);
  CheckOperand(b, varDouble);
  TVarType ta = a.VType(), tb = b.VType();
  Kind ka = KindOf(ta), kb = KindOf(tb);
  if (ka == Kind::Null || kb == Kind::Null) return Null();
  bool sa = ka == Kind::Str, sb = kb == Kind::Str;
  if (op == ArithOp::Add && (sa || sb) && (sa || ka == Kind::Empty) && (sb || kb == Kind::Empty)) {
    TVarType rt = (ta == varString || tb == varString) ? varString : varOleStr;
    if (ka == Kind::Empty) return VA::Share(rt, VA::Ref(b));
    if (kb == Kind::Empty) return VA::Share(rt, VA::Ref(a));
    return VA::MakeStr(rt, VA::Str(a) + VA::Str(b));
  }
  if (sa || sb) return FloatResult(op, a, b);
  if (ka == Kind::Date || kb == Kind::Date) {
    // A date moved by a number stays a date; the distance of two dates is a number of days.
    bool shift = op == ArithOp::Add || (op == ArithOp::Sub && kb != Kind::Date);
    if (!shift) return FloatResult(op, a, b);
    return Variant::FromDate(FloatArith(op, ToDouble(a, varDate), ToDouble(b, varDate)));
  }
  if (ka == Kind::Float || kb == Kind::Float || op == ArithOp::Div) return FloatResult(op, a, b);
  if (ka == Kind::Curr || kb == Kind::Curr) return CurrArith(op, a, b);
  return IntArith(op, a, b);
}

// ---------------------------------------------------------------------------------------
// div mod and or xor shl shr

enum class IntOp { Div, Mod, And, Or, Xor, Shl, Shr };

Variant WholeOp(IntOp op, Int64 x, Int64 y, bool wide);

// And, or and xor of two truths.
Variant LogicalOp(IntOp op, bool x, bool y) {
  return Variant(op == IntOp::And ? (x && y) : op == IntOp::Or ? (x || y) : (x != y));
}

Variant IntegerOp(IntOp op, const Variant& a, const Variant& b) {
  if (BothWhole(a, b)) return WholeOp(op, VA::I(a), VA::I(b), IsWide(a.VType()) || IsWide(b.VType()));
  if (KindOf(a.VType()) == Kind::Custom || KindOf(b.VType()) == Kind::Custom) return IntegerOp(op, Plain(a), Plain(b));
  CheckOperand(a, varInteger);
  CheckOperand(b, varInteger);
  TVarType ta = a.VType(), tb = b.VType();
  if (ta == varNull || tb == varNull) {
    const Variant& other = ta == varNull ? b : a;
    if (other.VType() == varBoolean) {
      bool o = VA::I(other) != 0;
      if (op == IntOp::And && !o) return Variant(false);
      if (op == IntOp::Or && o) return Variant(true);
    }
    return Null();
  }
  bool logical = op == IntOp::And || op == IntOp::Or || op == IntOp::Xor;
  bool boolA = ta == varBoolean || ta == varEmpty, boolB = tb == varBoolean || tb == varEmpty;
  if (logical && boolA && boolB && (ta == varBoolean || tb == varBoolean)) return LogicalOp(op, VA::I(a) != 0, VA::I(b) != 0);
  return WholeOp(op, ToInt64(a, varInteger), ToInt64(b, varInteger), IsWide(ta) || IsWide(tb));
}

// The integer operations on two whole numbers; wide: the result is an Int64 whatever it is.
Variant WholeOp(IntOp op, Int64 x, Int64 y, bool wide) {
  switch (op) {
    case IntOp::Div:
    case IntOp::Mod:
      if (y == 0) throw EDivByZero(SIntZeroDivide);
      if (y == -1) {
        if (op == IntOp::Mod) return MakeInt(0, wide);
        if (x == std::numeric_limits<Int64>::min()) throw EIntOverflow(SIntOverflow);
      }
      return MakeInt(op == IntOp::Div ? x / y : x % y, wide);
    case IntOp::And: return MakeInt(x & y, wide);
    case IntOp::Or: return MakeInt(x | y, wide);
    case IntOp::Xor: return MakeInt(x ^ y, wide);
    case IntOp::Shl:
      // Shifted in 64 bits, so bits leaving an Integer widen it to Int64.
      return MakeInt(static_cast<Int64>(static_cast<std::uint64_t>(x) << (y & 63)), wide);
    case IntOp::Shr:
      if (!wide && FitsInt32(x))
        return MakeInt(static_cast<Integer>(static_cast<std::uint32_t>(x) >> (y & 31)), false);
      return MakeInt(static_cast<Int64>(static_cast<std::uint64_t>(x) >> (y & 63)), true);
  }
  return Variant();
}

// ---------------------------------------------------------------------------------------
// Comparison

TVariantRelationship RelOf(int c) { return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual; }

template <class T> TVariantRelationship RelOf(T x, T y) {
  if (x < y) return vrLessThan;
  if (x > y) return vrGreaterThan;
  if (x == y) return vrEqual;
  return vrNotEqual;  // NaN
}

TVariantRelationship Compare(const Variant& a, const Variant& b, bool ordered);

// Arrays of the same shape compare element by element, the first unequal pair deciding.
// Arrays nested in arrays are walked from a list of the pairs being compared, not by
// recursion: a script nests them deeper than the stack would hold.
bool SameShape(const VarArrayData& x, const VarArrayData& y) {
  if (x.Bounds.size() != y.Bounds.size()) return false;
  for (std::size_t d = 0; d < x.Bounds.size(); ++d)
    if (x.Bounds[d].LowBound != y.Bounds[d].LowBound || x.Bounds[d].ElementCount != y.Bounds[d].ElementCount)
      return false;
  return true;
}

TVariantRelationship CompareArrays(const Variant& a, const Variant& b, bool ordered) {
  struct TPair {
    const VarArrayData* X;
    const VarArrayData* Y;
    std::size_t Next;
  };
  std::vector<TPair> open;
  auto enter = [&](const Variant& p, const Variant& q) {
    const VarArrayData& x = VA::Arr(p);
    const VarArrayData& y = VA::Arr(q);
    if (!SameShape(x, y)) {
      if (ordered) VariantInvalidOp();
      return false;
    }
    open.push_back({&x, &y, 0});
    return true;
  };
  if (!enter(a, b)) return vrNotEqual;
  while (!open.empty()) {
    TPair& top = open.back();
    if (top.Next == top.X->Items.size()) {
      open.pop_back();
      continue;
    }
    const Variant& p = top.X->Items[top.Next];
    const Variant& q = top.Y->Items[top.Next];
    ++top.Next;
    if (KindOf(p.VType()) == Kind::Array && KindOf(q.VType()) == Kind::Array) {
      if (!enter(p, q)) return vrNotEqual;
      continue;
    }
    const TVariantRelationship r = Compare(p, q, ordered);
    if (r != vrEqual) return r;
  }
  return vrEqual;
}

// Objects and error codes can be told equal or not, but have no order.
TVariantRelationship CompareIdentities(const Variant& a, const Variant& b, bool ordered) {
  Kind ka = KindOf(a.VType()), kb = KindOf(b.VType());
  if (ka != kb || ka == Kind::Bad) VariantInvalidOp();
  bool same = ka == Kind::Object ? a.AsUnknown().get() == b.AsUnknown().get() : VA::I(a) == VA::I(b);
  if (same) return vrEqual;
  if (ordered) VariantInvalidOp();
  return vrNotEqual;
}

TVariantRelationship Compare(const Variant& a, const Variant& b, bool ordered) {
  // Two whole numbers, or two Booleans (False before True): as below, without the walk of kinds.
  if (BothWhole(a, b)) return RelOf(VA::I(a), VA::I(b));
  if (a.VType() == varBoolean && b.VType() == varBoolean) return RelOf<int>(VA::I(a) != 0, VA::I(b) != 0);
  // A Double against a Double or an Integer: as floats, as below, without the walk of kinds.
  if (double x, y; PlainNumber(a, x) && PlainNumber(b, y) && (a.VType() == varDouble || b.VType() == varDouble))
    return RelOf<long double>(x, y);
  TVarType ta = a.VType(), tb = b.VType();
  Kind ka = KindOf(ta), kb = KindOf(tb);
  if (ka == Kind::Array || kb == Kind::Array) {
    if (ka != kb) VariantInvalidOp();
    return CompareArrays(a, b, ordered);
  }
  if (ka == Kind::Null || kb == Kind::Null) {
    if (ka == kb) return vrEqual;
    return ka == Kind::Null ? vrLessThan : vrGreaterThan;
  }
  if (ka == Kind::Custom) return CustomOf(a).Compare(a, b);
  if (kb == Kind::Custom) return CustomOf(b).Compare(a, b);
  auto special = [](Kind k) { return k == Kind::Object || k == Kind::Error || k == Kind::Bad; };
  if (special(ka) || special(kb)) return CompareIdentities(a, b, ordered);
  if (ka == Kind::Empty && kb == Kind::Empty) return vrEqual;
  bool sa = ka == Kind::Str, sb = kb == Kind::Str;
  // Strings order as the 8-bit strings of the program's code page did (so '李' < '张'): the one
  // routine the script's comparison operators use too.
  if ((sa || ka == Kind::Empty) && (sb || kb == Kind::Empty)) return RelOf(CompareCodePageStr(VA::Str(a), VA::Str(b)));
  bool ba = ta == varBoolean, bb = tb == varBoolean;
  if ((ba || sa || ka == Kind::Empty) && (bb || sb || kb == Kind::Empty))
    return RelOf<int>(ToBool(a), ToBool(b));  // False orders before True
  if (sa || sb || ka == Kind::Float || kb == Kind::Float || ka == Kind::Date || kb == Kind::Date) {
    if ((sa && kb == Kind::Date) || (sb && ka == Kind::Date)) return RelOf<double>(ToDate(a), ToDate(b));
    return RelOf(ToLongDouble(a), ToLongDouble(b));
  }
  if (ka == Kind::Curr || kb == Kind::Curr) {
    Int128 x = ka == Kind::Curr ? Int128(VA::I(a)) : Int128(VA::I(a)) * Currency::kScale;
    Int128 y = kb == Kind::Curr ? Int128(VA::I(b)) : Int128(VA::I(b)) * Currency::kScale;
    return RelOf(x, y);
  }
  return RelOf(VA::I(a), VA::I(b));
}

// ---------------------------------------------------------------------------------------
// Arrays

std::size_t Offset(const VarArrayData& data, const int* idx, std::size_t n) {
  if (n != data.Bounds.size()) BadIndex();
  std::size_t offset = 0, stride = 1;
  for (std::size_t d = 0; d < n; ++d) {
    const TVarArrayBound& b = data.Bounds[d];
    Int64 rel = Int64(idx[d]) - b.LowBound;
    if (rel < 0 || rel >= b.ElementCount) BadIndex();
    offset += static_cast<std::size_t>(rel) * stride;
    stride *= static_cast<std::size_t>(b.ElementCount);
  }
  return offset;
}

const VarArrayData& ArrayOf(const Variant& v) {
  if (!VarIsArray(v)) NotAnArray();
  return VA::Arr(v);
}

// Zero, '', False or no object: a scalar variant with cleared storage reads as each of them.
Variant DefaultElement(TVarType t) { return t == varVariant ? Variant() : VA::Make(t, 0); }

void ResizeItems(VarArrayData& data, Int64 total) {
  if (total > std::numeric_limits<int>::max()) ArrayCreateError();
  try {
    data.Items.resize(static_cast<std::size_t>(total), DefaultElement(data.ElementType));
  } catch (const std::bad_alloc&) {
    ArrayCreateError();
  }
}

Variant GetAt(const Variant& v, const int* idx, std::size_t n) {
  const VarArrayData& data = ArrayOf(v);
  return data.Items[Offset(data, idx, n)];
}

void PutAt(Variant& v, const int* idx, std::size_t n, const Variant& value) {
  const VarArrayData& current = ArrayOf(v);
  std::size_t offset = Offset(current, idx, n);
  // Convert before writing so that a failed conversion leaves the array as it was.
  Variant item = current.ElementType == varVariant ? value : VarAsType(value, current.ElementType);
  VA::MutableArr(v).Items[offset] = std::move(item);
}

Variant ConvertArray(const Variant& v, TVarType elementType) {
  const VarArrayData& src = VA::Arr(v);
  auto* data = new VarArrayData;
  data->ElementType = elementType;
  Variant result = VA::MakeArray(data);  // owns it from here on
  data->Bounds = src.Bounds;
  data->PlainBoundsChanged();
  data->Items.reserve(src.Items.size());
  for (const Variant& item : src.Items)
    data->Items.push_back(elementType == varVariant ? item : VarAsType(item, elementType));
  return result;
}

Variant RangeChecked(const Variant& v, TVarType t, Int64 lo, Int64 hi) {
  Int64 i = ToInt64(v, t);
  if (i < lo || i > hi) OverflowError(v.VType(), t);
  return VA::Make(t, i);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Variant

Variant::Variant(char c) : Variant(String(1, c)) {}

Variant::Variant(unsigned long v) noexcept : Variant(static_cast<unsigned long long>(v)) {}

Variant::Variant(unsigned long long v) noexcept {
  if (v <= static_cast<unsigned long long>(std::numeric_limits<Int64>::max())) {
    FVType = varInt64;
    FData.I = static_cast<Int64>(v);
  } else {
    FVType = varDouble;
    FData.D = static_cast<double>(v);
  }
}

Variant::Variant(const String& s) : Variant(String(s)) {}
Variant::Variant(String&& s) : FVType(varString), FRef(s.empty() ? nullptr : new TVarText(std::move(s))) {}
Variant::Variant(std::string_view s) : FVType(varString), FRef(s.empty() ? nullptr : new TVarText(s)) {}
Variant::Variant(const char* s) : Variant(String(s ? s : "")) {}

Variant Variant::FromDate(TDateTime v) noexcept { return VA::MakeDouble(varDate, v); }
Variant Variant::FromOleStr(String s) { return VA::MakeStr(varOleStr, std::move(s)); }
Variant Variant::FromError(int code) noexcept { return VA::Make(varError, code); }
Variant Variant::FromDispatch(std::shared_ptr<IDispatchObject> obj) {
  return VA::MakeObject(varDispatch, std::move(obj));
}
Variant Variant::FromUnknown(std::shared_ptr<IUnknownObject> obj) {
  return VA::MakeObject(varUnknown, std::move(obj));
}

Integer Variant::AsInteger() const {
  // The two integers scripts hold most, as they are: a property of 64 bits is read per round.
  const bool whole = FVType == varInteger || FVType == varInt64;
  Int64 i = whole ? FData.I : ToInt64(*this, varInteger);
  if (!FitsInt32(i)) OverflowError(FVType, varInteger);
  return static_cast<Integer>(i);
}
Int64 Variant::AsInt64() const {
  if (FVType == varInteger || FVType == varInt64) return FData.I;
  return ToInt64(*this, varInt64);
}
double Variant::AsDouble() const {
  // A Double as it is: float arithmetic of scripts reads one per operand.
  if (FVType == varDouble) return FData.D;
  return ToDouble(*this, varDouble);
}
Currency Variant::AsCurrency() const { return Currency::FromRaw(ToCurrencyRaw(*this)); }
bool Variant::AsBooleanOther() const { return ToBool(*this); }
String Variant::AsString() const { return ToStr(*this, varString); }
TDateTime Variant::AsDateTime() const { return ToDate(*this); }

std::shared_ptr<IDispatchObject> Variant::AsDispatch() const {
  switch (FVType) {
    case varEmpty: return nullptr;
    case varDispatch: return std::static_pointer_cast<IDispatchObject>(VA::Object(*this));
    case varUnknown: {
      auto obj = std::static_pointer_cast<IUnknownObject>(VA::Object(*this));
      if (!obj) return nullptr;
      if (auto disp = std::dynamic_pointer_cast<IDispatchObject>(obj)) return disp;
      break;
    }
    default: break;
  }
  CastError(FVType, varDispatch);
}

IDispatchObject* Variant::DispatchHeld() const {
  return FVType == varDispatch ? static_cast<IDispatchObject*>(VA::Object(*this).get()) : nullptr;
}

std::shared_ptr<IUnknownObject> Variant::AsUnknown() const {
  switch (FVType) {
    case varEmpty: return nullptr;
    case varDispatch: return std::static_pointer_cast<IDispatchObject>(VA::Object(*this));
    case varUnknown: return std::static_pointer_cast<IUnknownObject>(VA::Object(*this));
    default: CastError(FVType, varUnknown);
  }
}

int Variant::ErrorCode() const {
  if (FVType != varError) CastError(FVType, varError);
  return static_cast<int>(FData.I);
}

Variant Variant::GetElement(std::initializer_list<int> indices) const {
  return GetAt(*this, indices.begin(), indices.size());
}
Variant Variant::GetElement(const std::vector<int>& indices) const {
  return GetAt(*this, indices.data(), indices.size());
}
void Variant::PutElement(std::initializer_list<int> indices, const Variant& value) {
  PutAt(*this, indices.begin(), indices.size(), value);
}
void Variant::PutElement(const std::vector<int>& indices, const Variant& value) {
  PutAt(*this, indices.data(), indices.size(), value);
}
Variant Variant::operator[](int index) const { return GetAt(*this, &index, 1); }

namespace {

// The place of the element at (Index, Index2) of a two-dimensional array of variants (the first
// index varies fastest); -1 when there is none.
std::ptrdiff_t PlainElementAt(const VarArrayData& Data, int Index, int Index2) {
  if (Data.ElementType != varVariant || Data.Bounds.size() != 2) return -1;
  const Int64 rel = Int64(Index) - Data.Bounds[0].LowBound, rel2 = Int64(Index2) - Data.Bounds[1].LowBound;
  if (rel < 0 || rel >= Data.Bounds[0].ElementCount || rel2 < 0 || rel2 >= Data.Bounds[1].ElementCount) return -1;
  return static_cast<std::ptrdiff_t>(rel + rel2 * Data.Bounds[0].ElementCount);
}

}  // namespace

const Variant* Variant::ElementRef(int index, int index2) const noexcept {
  if ((FVType & varArray) == 0 || !FRef) return nullptr;
  const VarArrayData& data = VA::Arr(*this);
  const std::ptrdiff_t at = PlainElementAt(data, index, index2);
  return at < 0 ? nullptr : &data.Items[static_cast<std::size_t>(at)];
}

Variant* Variant::MutableElementRef(int index, int index2) {
  if ((FVType & varArray) == 0 || !FRef) return nullptr;
  const std::ptrdiff_t at = PlainElementAt(VA::Arr(*this), index, index2);
  return at < 0 ? nullptr : &VA::MutableArr(*this).Items[static_cast<std::size_t>(at)];
}

void Variant::UnshareArray() { VA::Unshare(*this); }

// ---------------------------------------------------------------------------------------
// Free functions

Variant Unassigned() { return Variant(); }
Variant VarError(int code) { return Variant::FromError(code); }

TVarType VarType(const Variant& v) { return v.VType(); }
bool VarIsNull(const Variant& v) { return v.VType() == varNull; }
bool VarIsEmpty(const Variant& v) { return v.VType() == varEmpty; }
bool VarIsClear(const Variant& v) {
  TVarType t = v.VType();
  return t == varEmpty || ((t == varDispatch || t == varUnknown) && !VA::Ref(v));
}
bool VarIsOrdinal(const Variant& v) { return KindOf(v.VType()) == Kind::Ordinal; }
bool VarIsFloat(const Variant& v) {
  TVarType t = v.VType();
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
// The two string types, without KindOf's walk of the type list: every append asks this twice.
bool VarIsStr(const Variant& v) { return IsStrType(v.VType()); }
bool VarIsArray(const Variant& v) { return (v.VType() & varArray) != 0; }
bool VarIsType(const Variant& v, TVarType t) { return v.VType() == t; }
void VarClear(Variant& v) { VA::Clear(v); }

void VarCastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError(Format(SVarTypeCastError, {VarTypeAsText(From), VarTypeAsText(To)}));
}

String VarTypeAsText(TVarType t) {
  struct Name { TVarType Type; const char* Text; };
  static const Name names[] = {
      {varEmpty, "Empty"},       {varNull, "Null"},         {varSmallint, "Smallint"}, {varInteger, "Integer"},
      {varSingle, "Single"},     {varDouble, "Double"},     {varCurrency, "Currency"}, {varDate, "Date"},
      {varOleStr, "OleStr"},     {varDispatch, "Dispatch"}, {varError, "Error"},       {varBoolean, "Boolean"},
      {varVariant, "Variant"},   {varUnknown, "Unknown"},   {varShortInt, "ShortInt"}, {varByte, "Byte"},
      {varWord, "Word"},         {varLongWord, "LongWord"}, {varInt64, "Int64"},       {varStrArg, "StrArg"},
      {varString, "String"},     {varAny, "Any"},
  };
  TVarType base = t & varTypeMask;
  String text;
  for (const Name& n : names)
    if (n.Type == base) text = n.Text;
  if (const TCustomVariantType* custom = FindCustomVariantType(base)) text = custom->Name();
  if (text.empty()) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%.4X", static_cast<unsigned>(base));
    text = buf;
  }
  if (t & varArray) text = "Array " + text;
  if (t & varByRef) text = "ByRef " + text;
  return text;
}

String VarToStr(const Variant& v) {
  // A text as it is: every argument a host function takes as a string comes this way.
  if (IsStrType(v.VType())) return VA::Str(v);
  return VarIsNull(v) ? String() : v.AsString();
}


namespace {

// The text a string variant holds, or none (an empty text holds no block).
inline const TVarText* TextOf(const Variant& V) { return static_cast<const TVarText*>(VA::Ref(V).get()); }

// Suffix added to the end of the text block Target: what the text has learnt of its
// characters is kept (the suffix may be Target's own text, read as the append goes).
[[gnu::always_inline]] inline void AppendTo(TVarText& Target, std::string_view Suffix) { Target.Append(Suffix); }

}  // namespace

bool VarStrAppend(Variant& Target, const Variant& Suffix) {
  if (!IsStrType(Target.VType()) || !IsStrType(Suffix.VType())) return false;
  const TVarType t = Target.VType() == varString || Suffix.VType() == varString ? varString : varOleStr;
  // A text another variant shares is joined into a new one, sized once for both (the suffix
  // may be that very text); a string appended to itself is read by the append as it goes.
  if (VA::Ref(Target).use_count() > 1) {
    const String& a = VA::Str(Target);
    const String& b = VA::Str(Suffix);
    String joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    Target = VA::MakeStr(t, std::move(joined));
    return true;
  }
  if (const TVarText* suffix = TextOf(Suffix)) AppendTo(VA::OwnText(Target, t), suffix->Text);
  else Target = VA::Share(t, VA::Ref(Target));
  return true;
}

String& VarStrOwn(Variant& Target) {
  assert(IsStrType(Target.VType()));
  TVarText& text = VA::OwnText(Target, varString);
  // The caller may change the text anywhere.
  text.ForgetMarks();
  return text.Text;
}

int VarStrLength(const Variant& V) {
  assert(IsStrType(V.VType()));
  const TVarText* text = TextOf(V);
  return text ? static_cast<int>(std::min<std::size_t>(text->CharCount(), INT_MAX)) : 0;
}

bool VarStrCharRange(const Variant& V, int Index, std::size_t& Start, std::size_t& End) {
  if (!IsStrType(V.VType()) || Index < 1) return false;
  const TVarText* text = TextOf(V);
  if (!text) return false;
  std::size_t length = 0;
  const std::size_t at = text->ByteOfChar(static_cast<std::size_t>(Index) - 1, &length);
  if (at == TVarText::kUnknown) return false;
  Start = at;
  End = at + length;
  return true;
}

Variant VarStrCopy(const Variant& V, int Index, int Count) {
  assert(IsStrType(V.VType()));
  const TVarText* text = TextOf(V);
  if (!text || Count <= 0) return Variant(String());
  const std::size_t first = static_cast<std::size_t>(Index < 1 ? 1 : Index) - 1;
  std::size_t length = 0;
  const std::size_t start = text->ByteOfChar(first, &length);
  if (start == TVarText::kUnknown) return Variant(String());
  const String& s = text->Text;
  // The copy's count where it is known without a walk: a piece from a character's start to
  // another's (or the end) holds the characters between them, whatever bytes lie around it.
  std::size_t end, chars = TVarText::kUnknown;
  if (Count == 1) {
    end = start + length;
    chars = 1;
  } else if (Count <= 16) {
    end = Utf8Advance(s, start, Count);
    if (end < s.size()) chars = static_cast<std::size_t>(Count);
  } else {
    // The end found as a character by number, then the mark put back at the start, where a
    // scan goes on from.
    end = text->ByteOfChar(first + static_cast<std::size_t>(Count));
    if (end == TVarText::kUnknown) end = s.size();
    else chars = static_cast<std::size_t>(Count);
    text->ByteOfChar(first);
  }
  if (chars == TVarText::kUnknown && end == s.size() && text->KnownCharCount() != TVarText::kUnknown)
    chars = text->KnownCharCount() - first;
  return VA::MakeText(varString, new TVarText(s.substr(start, end - start), chars));
}

int VarStrPos(std::string_view Sub, const Variant& V) {
  assert(IsStrType(V.VType()));
  const TVarText* text = TextOf(V);
  if (!text || Sub.empty()) return 0;
  const std::size_t at = FindChars(text->Text, Sub);
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(text->CharOfByte(at)) + 1;
}

bool VarStrPutChar(Variant& V, int Index, std::string_view Char) {
  std::size_t start, end;
  if (!VarStrCharRange(V, Index, start, end)) return false;
  // A copy made for this variant alone keeps all the shared text has learnt.
  TVarText& text = VA::OwnText(V, V.VType());
  text.Replace(start, end, Char, static_cast<std::size_t>(Index) - 1);
  return true;
}

void VarStrDelete(Variant& V, int Index, int Count) {
  assert(IsStrType(V.VType()));
  TVarText& text = VA::OwnText(V, varString);
  if (Index < 1 || Count <= 0) return;
  const std::size_t first = static_cast<std::size_t>(Index) - 1;
  const std::size_t start = text.ByteOfChar(first);
  if (start == TVarText::kUnknown) return;
  std::size_t end = text.ByteOfChar(first + static_cast<std::size_t>(Count));
  if (end == TVarText::kUnknown) end = text.Text.size();
  text.Replace(start, end, std::string_view(), first);
}

void VarStrInsert(std::string_view Source, Variant& V, int Index) {
  assert(IsStrType(V.VType()));
  // The source may be this very text: it is copied before the text changes.
  const String source(Source);
  TVarText& text = VA::OwnText(V, varString);
  const std::size_t first = static_cast<std::size_t>(Index < 1 ? 1 : Index) - 1;
  std::size_t at = text.ByteOfChar(first);
  if (at == TVarText::kUnknown) at = text.Text.size();
  text.Replace(at, at, source, at < text.Text.size() ? first : TVarText::kUnknown);
}

bool VarStrAppendText(Variant& Target, const Variant& Suffix) {
  if (!IsStrType(Target.VType())) return false;
  if (IsStrType(Suffix.VType())) {
    if (const TVarText* suffix = TextOf(Suffix)) AppendTo(VA::OwnText(Target, varString), suffix->Text);
    else Target = VA::Share(varString, VA::Ref(Target));
  } else {
    AppendTo(VA::OwnText(Target, varString), VarToStr(Suffix));
  }
  return true;
}

namespace {

// v's block replaced by a copy of its own; an array's copy is listed, its elements still
// sharing the original's.
void OwnBlock(Variant& v, std::vector<VarArrayData*>& Arrays) {
  if (!VA::Ref(v)) return;
  if (v.VType() & varArray) {
    auto* copy = new VarArrayData(VA::Arr(v));
    VA::SetRef(v, TVarRef(copy));
    Arrays.push_back(copy);
  } else if (IsStrType(v.VType())) {
    VA::SetRef(v, TVarRef(new TVarText(VA::Str(v))));
  } else {
    VA::SetRef(v, TVarRef(new VarObject(VA::Object(v))));
  }
}

}  // namespace

Variant VarDetached(const Variant& v) {
  Variant copy = v;
  // Arrays nested in arrays, as deep as a script builds them, from a list rather than by
  // recursion.
  std::vector<VarArrayData*> arrays;
  OwnBlock(copy, arrays);
  while (!arrays.empty()) {
    VarArrayData* array = arrays.back();
    arrays.pop_back();
    for (Variant& item : array->Items) OwnBlock(item, arrays);
  }
  return copy;
}

String VarToStrDef(const Variant& v, const String& def) {
  return VarIsNull(v) || VarIsEmpty(v) ? def : v.AsString();
}

Variant VarAsType(const Variant& v, TVarType t) {
  TVarType from = v.VType();
  if (t == from || t == varVariant) return v;
  if (t & varArray) {
    if ((t & ~(varArray | varTypeMask)) || !IsElementType(t & varTypeMask))
      throw EVariantBadVarTypeError(SVarBadType);
    if (!VarIsArray(v)) CastError(from, t);
    return ConvertArray(v, t & varTypeMask);
  }
  if (VarIsArray(v) && t != varEmpty && t != varNull) CastError(from, t);
  if (const TCustomVariantType* custom = FindCustomVariantType(t)) {
    if (VarIsNull(v)) CastError(from, t);
    return custom->CastFrom(v);
  }
  switch (t) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varSmallint: return RangeChecked(v, t, -32768, 32767);
    case varInteger: return Variant(v.AsInteger());
    case varShortInt: return RangeChecked(v, t, -128, 127);
    case varByte: return RangeChecked(v, t, 0, 255);
    case varWord: return RangeChecked(v, t, 0, 65535);
    case varLongWord: return RangeChecked(v, t, 0, 4294967295LL);
    case varInt64: return VA::Make(t, ToInt64(v, t));
    case varSingle: {
      double d = ToDouble(v, t);
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) OverflowError(from, t);
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(ToDouble(v, t));
    case varCurrency: return Variant(v.AsCurrency());
    case varDate: return Variant::FromDate(v.AsDateTime());
    case varBoolean: return Variant(v.AsBoolean());
    case varOleStr:
    case varString:
      if (VarIsStr(v)) return VA::Share(t, VA::Ref(v));
      return VA::MakeStr(t, ToStr(v, t));
    case varDispatch: return Variant::FromDispatch(v.AsDispatch());
    case varUnknown: return Variant::FromUnknown(v.AsUnknown());
    case varError:
      if (VarIsOrdinal(v) && FitsInt32(VA::I(v))) return Variant::FromError(static_cast<int>(VA::I(v)));
      CastError(from, t);
    default: throw EVariantBadVarTypeError(SVarBadType);
  }
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) { return Compare(a, b, false); }

namespace {

// Equality: two texts are equal exactly when their bytes are, so they answer without the code
// page's order (which reads the characters where they differ).
inline bool Same(const Variant& a, const Variant& b) {
  if (IsStrType(a.VType()) && IsStrType(b.VType())) return VA::Str(a) == VA::Str(b);
  return Compare(a, b, false) == vrEqual;
}

}  // namespace

bool VariantsEqual(const Variant& a, const Variant& b) {
  try {
    return Same(a, b);
  } catch (const EVariantError&) {
    return false;
  }
}

bool VarSameValue(const Variant& a, const Variant& b) {
  if (VarIsEmpty(a) || VarIsEmpty(b)) return VarIsEmpty(a) && VarIsEmpty(b);
  if (VarIsNull(a) || VarIsNull(b)) return VarIsNull(a) && VarIsNull(b);
  return a == b;
}

bool operator==(const Variant& a, const Variant& b) { return Same(a, b); }
bool operator!=(const Variant& a, const Variant& b) { return !Same(a, b); }
bool operator<(const Variant& a, const Variant& b) { return Compare(a, b, true) == vrLessThan; }
bool operator>(const Variant& a, const Variant& b) { return Compare(a, b, true) == vrGreaterThan; }
bool operator<=(const Variant& a, const Variant& b) {
  TVariantRelationship r = Compare(a, b, true);
  return r == vrLessThan || r == vrEqual;
}
bool operator>=(const Variant& a, const Variant& b) {
  TVariantRelationship r = Compare(a, b, true);
  return r == vrGreaterThan || r == vrEqual;
}

Variant operator+(const Variant& a, const Variant& b) {
  return BothWhole(a, b) ? IntArith(ArithOp::Add, a, b) : Arith(ArithOp::Add, a, b);
}
Variant operator-(const Variant& a, const Variant& b) {
  return BothWhole(a, b) ? IntArith(ArithOp::Sub, a, b) : Arith(ArithOp::Sub, a, b);
}
Variant operator*(const Variant& a, const Variant& b) {
  return BothWhole(a, b) ? IntArith(ArithOp::Mul, a, b) : Arith(ArithOp::Mul, a, b);
}
Variant operator/(const Variant& a, const Variant& b) { return Arith(ArithOp::Div, a, b); }
Variant operator-(const Variant& a) { return VarNeg(a); }

Variant VarIntDiv(const Variant& a, const Variant& b) { return IntegerOp(IntOp::Div, a, b); }
Variant VarMod(const Variant& a, const Variant& b) { return IntegerOp(IntOp::Mod, a, b); }
// Two Booleans, the operands of nearly every condition an untyped script writes, straight to
// the logical answer the general rules would reach after classifying both.
static inline bool BothBoolean(const Variant& a, const Variant& b) {
  return a.VType() == varBoolean && b.VType() == varBoolean;
}
static inline Variant Logical(IntOp op, const Variant& a, const Variant& b) {
  return BothBoolean(a, b) ? LogicalOp(op, VA::I(a) != 0, VA::I(b) != 0) : IntegerOp(op, a, b);
}
Variant VarAnd(const Variant& a, const Variant& b) { return Logical(IntOp::And, a, b); }
Variant VarOr(const Variant& a, const Variant& b) { return Logical(IntOp::Or, a, b); }
Variant VarXor(const Variant& a, const Variant& b) { return Logical(IntOp::Xor, a, b); }
Variant VarShl(const Variant& a, const Variant& b) { return IntegerOp(IntOp::Shl, a, b); }
Variant VarShr(const Variant& a, const Variant& b) { return IntegerOp(IntOp::Shr, a, b); }

Variant VarNot(const Variant& a) {
  if (a.VType() == varBoolean) return Variant(VA::I(a) == 0);
  if (KindOf(a.VType()) == Kind::Custom) return VarNot(Plain(a));
  CheckOperand(a, varInteger);
  TVarType t = a.VType();
  switch (KindOf(t)) {
    case Kind::Null: return Null();
    case Kind::Empty: return Variant(-1);
    case Kind::Ordinal:
      if (t == varBoolean) return Variant(VA::I(a) == 0);
      return MakeInt(~VA::I(a), IsWide(t));
    default: return MakeInt(~ToInt64(a, varInteger), false);
  }
}

Variant VarNeg(const Variant& a) {
  if (a.VType() == varDouble) return Variant(-VA::D(a));
  if (KindOf(a.VType()) == Kind::Custom) return VarNeg(Plain(a));
  CheckOperand(a, varDouble);
  TVarType t = a.VType();
  constexpr Int64 minInt64 = std::numeric_limits<Int64>::min();
  switch (KindOf(t)) {
    case Kind::Null: return Null();
    case Kind::Empty: return Variant(0);
    case Kind::Ordinal:
      if (VA::I(a) == minInt64) return Variant(-static_cast<double>(VA::I(a)));
      return MakeInt(-VA::I(a), IsWide(t));
    case Kind::Float:
      return t == varSingle ? Variant(-VA::S(a)) : Variant(-VA::D(a));
    case Kind::Date: return Variant::FromDate(-VA::D(a));
    case Kind::Curr:
      if (VA::I(a) == minInt64) return Variant(-static_cast<double>(VA::I(a)) / Currency::kScale);
      return Variant(Currency::FromRaw(-VA::I(a)));
    default: return Variant(-ToDouble(a, varDouble));
  }
}

Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType) {
  if (bounds.empty() || bounds.size() % 2 != 0 || !IsElementType(elementType)) ArrayCreateError();
  auto* data = new VarArrayData;
  data->ElementType = elementType;
  Variant result = VA::MakeArray(data);  // owns it from here on
  Int64 total = 1;
  for (std::size_t i = 0; i < bounds.size(); i += 2) {
    Int64 count = Int64(bounds[i + 1]) - bounds[i] + 1;
    if (count < 0 || count > std::numeric_limits<int>::max()) ArrayCreateError();
    data->Bounds.push_back({bounds[i], static_cast<int>(count)});
    if (count != 0 && total > std::numeric_limits<int>::max() / count) ArrayCreateError();
    total *= count;
  }
  data->PlainBoundsChanged();
  ResizeItems(*data, total);
  return result;
}

Variant VarArrayOf(const std::vector<Variant>& values) {
  auto* data = new VarArrayData;
  Variant result = VA::MakeArray(data);  // owns it from here on
  data->Bounds.push_back({0, static_cast<int>(values.size())});
  data->PlainBoundsChanged();
  data->Items = values;
  return result;
}

Variant VarArrayOf(std::initializer_list<Variant> values) { return VarArrayOf(std::vector<Variant>(values)); }

int VarArrayDimCount(const Variant& v) {
  return VarIsArray(v) ? static_cast<int>(VA::Arr(v).Bounds.size()) : 0;
}

int VarArrayLowBound(const Variant& v, int dim) {
  const VarArrayData& data = ArrayOf(v);
  if (dim < 1 || dim > static_cast<int>(data.Bounds.size())) BadIndex();
  return data.Bounds[dim - 1].LowBound;
}

int VarArrayHighBound(const Variant& v, int dim) {
  const VarArrayData& data = ArrayOf(v);
  if (dim < 1 || dim > static_cast<int>(data.Bounds.size())) BadIndex();
  const TVarArrayBound& b = data.Bounds[dim - 1];
  return static_cast<int>(Int64(b.LowBound) + b.ElementCount - 1);
}

void VarArrayRedim(Variant& v, int highBound) {
  const VarArrayData& current = ArrayOf(v);
  Int64 count = Int64(highBound) - current.Bounds.back().LowBound + 1;
  if (count < 0) ArrayCreateError();
  Int64 slice = 1;  // elements per index of the last dimension
  for (std::size_t d = 0; d + 1 < current.Bounds.size(); ++d) slice *= current.Bounds[d].ElementCount;
  if (count != 0 && slice > std::numeric_limits<int>::max() / count) ArrayCreateError();
  VarArrayData& data = VA::MutableArr(v);
  ResizeItems(data, slice * count);
  data.Bounds.back().ElementCount = static_cast<int>(count);
  data.PlainBoundsChanged();
}

// ---------------------------------------------------------------------------------------
// Custom variant types

TCustomVariantType::TCustomVariantType(TVarType Code, String Name) : FCode(Code), FName(std::move(Name)) {
  assert(Code >= varFirstCustom && Code <= varTypeMask && !FindCustomVariantType(Code));
  CustomTypes().push_back(this);
}

TCustomVariantType::~TCustomVariantType() { std::erase(CustomTypes(), this); }

Variant TCustomVariantType::CastTo(const Variant& Source, TVarType Target) const {
  return VarAsType(ToPlain(Source), Target);
}

Variant TCustomVariantType::Make(std::shared_ptr<const void> Data) const {
  return VA::MakeObject(FCode, std::const_pointer_cast<void>(std::move(Data)));
}

const void* TCustomVariantType::DataOf(const Variant& V) { return VA::Object(V).get(); }

const TCustomVariantType* FindCustomVariantType(TVarType Code) {
  if (Code < varFirstCustom) return nullptr;
  for (const TCustomVariantType* t : CustomTypes())
    if (t->VarType() == Code) return t;
  return nullptr;
}

