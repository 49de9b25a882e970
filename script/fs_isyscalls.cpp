// The system library's seven call-backs: each converts the arguments, calls the platform's
// routine and turns its result into a Variant of the kind the function answers.
#include "script/fs_isysrtti.h"

#include "script/fs_ihelpers.h"
#include "script/fs_imath.h"
#include "script/fs_itools.h"
#include "core/ComObj.h"
#include "core/Mask.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace {

TfsMessageBoxProc gMessageBox = nullptr;

// ---- arguments
String Text(TfsMethodHelper* C, int i) { return VarToStr(C->ParamValue(i)); }
int Int(TfsMethodHelper* C, int i) { return C->ParamValue(i).AsInteger(); }
Word WordArg(TfsMethodHelper* C, int i) { return static_cast<Word>(C->ParamValue(i).AsInt64()); }
// Read from the parameter's slot where it is one (a parameter fetches nothing but its slot):
// a maths function's argument needs no Variant copied out for it.
long double Float(TfsMethodHelper* C, int i) {
  if (i >= C->ParamCount()) return C->ParamValue(i).AsDouble();
  const TfsSlot& s = C->Params(i)->Slot();
  return s.IntHeld ? static_cast<double>(s.Int) : s.Value.AsDouble();
}
TDateTime DateArg(TfsMethodHelper* C, int i) { return C->ParamValue(i).AsDateTime(); }

// A value's text as a string variant: the value itself when it is one (its text keeps what it
// has learnt of its characters).
Variant TextValue(const Variant& V) { return VarIsStr(V) ? V : Variant(VarToStr(V)); }

// Copy(Text, From, Count) of a text: one character, as a loop over a text takes them, is the
// text of that character shared with the reads before (no new text per call).
Variant CopyOfText(const Variant& Text, Integer From, Integer Count) {
  if (std::size_t start, end; Count == 1 && VarStrCharRange(Text, From < 1 ? 1 : From, start, end))
    return fsCharText(std::string_view(VarStrRef(Text)).substr(start, end - start));
  return VarStrCopy(Text, From, Count);
}

// ---- results
Variant WordResult(int v) { return Variant(static_cast<unsigned short>(v)); }

// Whether a whole number fits a plain Integer.
bool FitsInteger(Int64 v) { return v >= std::numeric_limits<Integer>::min() && v <= std::numeric_limits<Integer>::max(); }

// An integer that keeps its whole value: 32 bits when it fits, else 64.
Variant IntegerResult(Int64 v) {
  if (FitsInteger(v)) return Variant(static_cast<Integer>(v));
  return Variant(static_cast<long long>(v));
}

// CompareText's answer: the comparison's sign.
int Sign(int r) { return r < 0 ? -1 : r > 0 ? 1 : 0; }

// Ord's answer: a Byte for a one-byte code.
Variant OrdResult(int code) { return code <= 255 ? Variant(static_cast<unsigned char>(code)) : Variant(code); }

[[noreturn]] void InvalidOp() { throw EInvalidOp(SInvalidFloatOp); }

// A float result, checked as the floating-point unit would: NaN is an invalid operation, a
// value beyond the double range an overflow.
Variant FloatResult(long double v) {
  if (std::isnan(v)) InvalidOp();
  double d = static_cast<double>(v);
  if (!std::isfinite(d)) throw EOverflow(SFloatOverflow);
  return Variant(d);
}

// Sine and cosine answer 0 from 2^63 on, where the argument has no fraction left to reduce.
bool BeyondReduction(long double x) { return std::fabs(x) >= 0x1p63L; }

// The maths functions of one argument, as the call-back and the direct way in compute them.
long double IntOf(long double x) { return ::Int(x); }
long double FracOf(long double x) { return Frac(x); }
long double SqrtOf(long double x) {
  if (x < 0) InvalidOp();
  return std::sqrt(x);
}
// A double argument (every float a script holds is one) in doubles where they decide the
// 80-bit answer's rounding (fs_imath.h), which is all that reaches the script.
long double SinOf(long double x) {
  if (BeyondReduction(x)) return 0.0L;
  const double d = static_cast<double>(x);
  if (double r; d == x && fsSinOfDouble(d, &r)) return r;
  return std::sin(x);
}
long double CosOf(long double x) {
  if (BeyondReduction(x)) return 0.0L;
  const double d = static_cast<double>(x);
  if (double r; d == x && fsCosOfDouble(d, &r)) return r;
  return std::cos(x);
}
long double ArcTanOf(long double x) { return std::atan(x); }
long double TanOf(long double x) {
  if (BeyondReduction(x)) InvalidOp();  // 0 / 0
  return std::sin(x) / std::cos(x);
}
long double ExpOf(long double x) { return std::exp(x); }
long double LnOf(long double x) {
  if (x == 0) throw EZeroDivide(SFloatZeroDivide);
  if (x < 0) InvalidOp();
  return std::log(x);
}

// First character upper case, and every character after a blank from the second position on;
// a stray byte stays as it is.
String NameCase(std::string_view S) {
  const String lower = AnsiLowerCase(S);
  String r;
  r.reserve(lower.size());
  bool blankBefore = false;  // the character before is a blank at position 2 or later
  for (std::size_t p = 0, index = 1; p < lower.size(); ++index) {
    const std::string_view ch(lower.data() + p, Utf8CharLen(lower, p));
    p += ch.size();
    if (index == 1 || blankBefore) r += AnsiUpperCase(ch);
    else r += ch;
    blankBefore = index >= 2 && ch == " ";
  }
  return r;
}

std::mt19937_64& RandomGenerator() {
  thread_local std::mt19937_64 generator;
  return generator;
}

// 0 <= x < 1 from 53 random bits.
double NextRandom() { return static_cast<double>(RandomGenerator()() >> 11) * 0x1p-53; }

}  // namespace

Variant TfsSysFunctions::CallToText(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfIntToStr: return Variant(IntToStr(C->ParamValue(0).AsInt64()));
    case sfFloatToStr: return Variant(FloatToStr(Float(C, 0)));
    case sfDateToStr: return Variant(DateToStr(C->ParamValue(0).AsDouble()));
    case sfTimeToStr: return Variant(TimeToStr(C->ParamValue(0).AsDouble()));
    case sfDateTimeToStr: return Variant(DateTimeToStr(C->ParamValue(0).AsDouble()));
    default: return Null();
  }
}

Variant TfsSysFunctions::CallFromText(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfStrToInt: return Variant(StrToInt(Text(C, 0)));
    case sfStrToInt64: return Variant(static_cast<long long>(StrToInt64(Text(C, 0))));
    case sfStrToFloat: return FloatResult(StrToFloat(Text(C, 0)));
    case sfStrToDate: return Variant::FromDate(StrToDate(Text(C, 0)));
    case sfStrToTime: return Variant::FromDate(StrToTime(Text(C, 0)));
    case sfStrToDateTime: return Variant::FromDate(StrToDateTime(Text(C, 0)));
    default: return Null();
  }
}

Variant TfsSysFunctions::CallFormat(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfFormat: {
      // The arguments view texts the list owns, so it lives until Format returns.
      TfsConstArgs args = VariantArrayToConstArgs(C->ParamValue(1));
      return Variant(Format(Text(C, 0), args.Args()));
    }
    case sfFormatFloat: return Variant(FormatFloat(Text(C, 0), Float(C, 1)));
    case sfFormatDateTime: return Variant(FormatDateTime(Text(C, 0), DateArg(C, 1)));
    case sfFormatMaskText: return Variant(FormatMaskText(Text(C, 0), Text(C, 1)));
    default: return Null();
  }
}

Variant TfsSysFunctions::CallDateTime(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfEncodeDate: return Variant::FromDate(EncodeDate(WordArg(C, 0), WordArg(C, 1), WordArg(C, 2)));
    case sfDecodeDate: {
      Word y, m, d;
      DecodeDate(DateArg(C, 0), y, m, d);
      C->SetParamValue(1, WordResult(y));
      C->SetParamValue(2, WordResult(m));
      C->SetParamValue(3, WordResult(d));
      return Null();
    }
    case sfEncodeTime:
      return Variant::FromDate(EncodeTime(WordArg(C, 0), WordArg(C, 1), WordArg(C, 2), WordArg(C, 3)));
    case sfDecodeTime: {
      Word h, n, s, ms;
      DecodeTime(DateArg(C, 0), h, n, s, ms);
      C->SetParamValue(1, WordResult(h));
      C->SetParamValue(2, WordResult(n));
      C->SetParamValue(3, WordResult(s));
      C->SetParamValue(4, WordResult(ms));
      return Null();
    }
    case sfDate: return Variant::FromDate(Date());
    case sfTime: return Variant::FromDate(Time());
    case sfNow: return Variant::FromDate(Now());
    case sfDayOfWeek: return WordResult(DayOfWeek(DateArg(C, 0)));
    case sfIsLeapYear: return Variant(IsLeapYear(WordArg(C, 0)));
    case sfDaysInMonth: {
      // A month outside the year has no days.
      int month = Int(C, 1);
      return Variant(month >= 1 && month <= 12 ? DaysInMonth(Int(C, 0), month) : 0);
    }
    default: return Null();
  }
}

Variant TfsSysFunctions::CallString(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfLength: {
      Variant v = C->ParamValue(0);
      if (VarIsArray(v)) return Variant(VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1);
      return Variant(VarStrLength(TextValue(v)));
    }
    case sfCopy: return CopyOfText(TextValue(C->ParamValue(0)), Int(C, 1), Int(C, 2));
    case sfPos: {
      const String sub = Text(C, 0);
      return Variant(VarStrPos(sub, TextValue(C->ParamValue(1))));
    }
    case sfDelete: {
      String s = Text(C, 0);
      Delete(s, Int(C, 1), Int(C, 2));
      C->SetParamValue(0, Variant(std::move(s)));
      return Null();
    }
    case sfInsert: {
      String s = Text(C, 1);
      Insert(Text(C, 0), s, Int(C, 2));
      C->SetParamValue(1, Variant(std::move(s)));
      return Null();
    }
    case sfUppercase: return Variant(AnsiUpperCase(Text(C, 0)));
    case sfLowercase: return Variant(AnsiLowerCase(Text(C, 0)));
    case sfTrim: return Variant(Trim(Text(C, 0)));
    case sfNameCase: return Variant(NameCase(Text(C, 0)));
    case sfCompareText: return Variant(Sign(AnsiCompareText(Text(C, 0), Text(C, 1))));
    case sfChr: return Variant(Chr(Int(C, 0)));
    case sfOrd: return OrdResult(Ord(Text(C, 0)));
    case sfSetLength: {
      Variant v = C->ParamValue(0);
      TVarType t = VarType(v);
      if (t == varString || t == varOleStr) {
        String s = v.AsString();
        SetLength(s, Int(C, 1));
        C->SetParamValue(0, Variant(std::move(s)));
      } else {
        VarArrayRedim(v, Int(C, 1) - 1);
        C->SetParamValue(0, v);
      }
      return Null();
    }
    default: return Null();
  }
}

Variant TfsSysFunctions::CallMath(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfRound: return IntegerResult(Round(Float(C, 0)));
    case sfTrunc: return IntegerResult(Trunc(Float(C, 0)));
    case sfInt: return FloatResult(IntOf(Float(C, 0)));
    case sfFrac: return FloatResult(FracOf(Float(C, 0)));
    case sfSqrt: return FloatResult(SqrtOf(Float(C, 0)));
    case sfAbs: return FloatResult(std::fabs(Float(C, 0)));
    case sfSin: return FloatResult(SinOf(Float(C, 0)));
    case sfCos: return FloatResult(CosOf(Float(C, 0)));
    case sfArcTan: return FloatResult(ArcTanOf(Float(C, 0)));
    case sfTan: return FloatResult(TanOf(Float(C, 0)));
    case sfExp: return FloatResult(ExpOf(Float(C, 0)));
    case sfLn: return FloatResult(LnOf(Float(C, 0)));
    case sfPi: return Variant(static_cast<double>(3.1415926535897932385L));
    default: return Null();
  }
}

Variant TfsSysFunctions::CallOther(TFunc Func, TfsMethodHelper* C) {
  switch (Func) {
    case sfVarToStr: return Variant(VarToStr(C->ParamValue(0)));
    case sfInc: C->SetParamValue(0, C->ParamValue(0) + C->ParamValue(1)); return Null();
    case sfDec: C->SetParamValue(0, C->ParamValue(0) - C->ParamValue(1)); return Null();
    case sfRaiseException: throw Exception(C->RaisedText());
    case sfShowMessage:
      if (gMessageBox) gMessageBox(Text(C, 0));
      return Null();
    case sfRandomize:
      RandomGenerator().seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
      return Null();
    case sfRandom: return Variant(NextRandom());
    case sfValidInt: {
      int v;
      return Variant(TryStrToInt(Text(C, 0), v));
    }
    case sfValidFloat: {
      Extended v;
      return Variant(TryStrToFloat(Text(C, 0), v));
    }
    case sfValidDate: {
      TDateTime v;
      return Variant(TryStrToDate(Text(C, 0), v));
    }
    case sfCreateOleObject: return CreateOleObject(Text(C, 0));
    case sfVarArrayCreate: {
      Variant b = C->ParamValue(0);
      std::vector<int> bounds;
      if (VarIsArray(b))
        for (int i = VarArrayLowBound(b, 1), high = VarArrayHighBound(b, 1); i <= high; ++i)
          bounds.push_back(b.GetElement({i}).AsInteger());
      return VarArrayCreate(bounds, static_cast<TVarType>(Int(C, 1)));
    }
    case sfVarType: return WordResult(VarType(C->ParamValue(0)));
    default: return Null();
  }
}

void SetScriptMessageBox(TfsMessageBoxProc Proc) { gMessageBox = Proc; }

// ---- direct ways in: the arguments read from their expressions, left to right, and converted
// as the call-back's parameters would convert them, texts read where they lie

namespace {

// One argument's value: a plain Integer in I, anything else in V.
using TDirectArg = TfsDirectArg;

bool IntegerAnswer(Integer N, Integer* I, Variant& V) {
  if (I) {
    *I = N;
    return true;
  }
  V = Variant(N);
  return false;
}

// A function of one text giving a text.
template <String (*Fn)(std::string_view)>
bool TextOfText(TfsCustomVariable* const* Args, Variant& V) {
  const TDirectArg s(Args[0]);
  String room;
  V = Variant(Fn(s.Text(room)));
  return false;
}

}  // namespace

bool TfsSysFunctions::DirectLength(TfsCustomVariable* const* Args, Integer* I, Variant& V) {
  const TDirectArg s(Args[0]);
  if (!s.Int && VarIsArray(s.V)) return IntegerAnswer(VarArrayHighBound(s.V, 1) - VarArrayLowBound(s.V, 1) + 1, I, V);
  Variant room;
  return IntegerAnswer(VarStrLength(s.TextVariant(room)), I, V);
}

bool TfsSysFunctions::DirectCopy(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  const TDirectArg s(Args[0]), from(Args[1]), count(Args[2]);
  Variant room;
  const Variant& text = s.TextVariant(room);
  V = CopyOfText(text, from.AsInteger(), count.AsInteger());
  return false;
}

bool TfsSysFunctions::DirectPos(TfsCustomVariable* const* Args, Integer* I, Variant& V) {
  const TDirectArg sub(Args[0]), s(Args[1]);
  String subRoom;
  Variant room;
  const std::string_view subText = sub.Text(subRoom);
  return IntegerAnswer(VarStrPos(subText, s.TextVariant(room)), I, V);
}

bool TfsSysFunctions::DirectUppercase(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return TextOfText<AnsiUpperCase>(Args, V);
}
bool TfsSysFunctions::DirectLowercase(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return TextOfText<AnsiLowerCase>(Args, V);
}
bool TfsSysFunctions::DirectTrim(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return TextOfText<Trim>(Args, V);
}

namespace {

// A var argument's text changed by Edit, after Rest has read the arguments that follow it:
// where the text lies when no other value shares it and Rest left the variable alone, else on
// the value read first, stored back as the call-back's write-back stores it.
template <class Rest, class Edit> void EditVarText(TfsCustomVariable* Target, Rest ReadRest, Edit EditText) {
  Variant before;
  if (const Variant* slot = Target->TextSlot()) before = *slot;  // shares the text
  else if (Integer i; Target->FetchInt(i, before)) before = Variant(i);
  ReadRest();
  Variant* slot = Target->TextSlot();
  if (slot && fsIsTextType(before.VType()) && slot->VType() == before.VType() && &VarStrRef(*slot) == &VarStrRef(before)) {
    // Untouched while the rest was read: once this copy lets go, the slot may be the text's
    // only holder and change where it is.
    before = Variant();
    EditText(*slot);
    return;
  }
  Variant text(VarToStr(before));
  EditText(text);
  Target->StoreValue(text);
}

}  // namespace

bool TfsSysFunctions::DirectDelete(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  Integer from = 0, count = 0;
  EditVarText(
      Args[0],
      [&] {
        from = TDirectArg(Args[1]).AsInteger();
        count = TDirectArg(Args[2]).AsInteger();
      },
      [&](Variant& S) { VarStrDelete(S, from, count); });
  V.AssignNull();
  return false;
}

bool TfsSysFunctions::DirectInsert(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  const TDirectArg source(Args[0]);
  String room;
  const std::string_view text = source.Text(room);
  Integer pos = 0;
  EditVarText(Args[1], [&] { pos = TDirectArg(Args[2]).AsInteger(); }, [&](Variant& S) { VarStrInsert(text, S, pos); });
  V.AssignNull();
  return false;
}

namespace {

// Inc (Up) and Dec: the variable read, then the step (1 when left out), and their Variant sum
// or difference stored back as the call-back's write-back stores it.
template <bool Up> bool StepVariable(TfsCustomVariable* const* Args, Variant& V) {
  TfsCustomVariable* target = Args[0];
  Integer a = 0, b = 1;
  Variant value, step;
  const bool whole = target->FetchInt(a, value);
  const bool wholeStep = !Args[1] || Args[1]->FetchInt(b, step);
  if (whole && wholeStep) {
    const long long r = Up ? static_cast<long long>(a) + b : static_cast<long long>(a) - b;
    if (FitsInteger(r))
      target->StoreInt(static_cast<Integer>(r));
    else
      target->StoreValue(Variant(r));
  } else {
    const Variant x = whole ? Variant(a) : value, y = wholeStep ? Variant(b) : step;
    target->StoreValue(Up ? x + y : x - y);
  }
  V.AssignNull();
  return false;
}

}  // namespace

bool TfsSysFunctions::DirectInc(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return StepVariable<true>(Args, V);
}
bool TfsSysFunctions::DirectDec(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return StepVariable<false>(Args, V);
}

// ---- the conversions and sums a loop body asks for most, read straight from their arguments
// as the call-backs read their parameters

namespace {

// The argument as Float reads its parameter.
long double FloatOf(const TDirectArg& A) { return A.Int ? static_cast<double>(A.I) : A.V.AsDouble(); }

// An integer answer that keeps its whole value, as IntegerResult gives it.
bool WholeAnswer(Int64 N, Integer* I, Variant& V) {
  if (FitsInteger(N))
    return IntegerAnswer(static_cast<Integer>(N), I, V);
  V = Variant(static_cast<long long>(N));
  return false;
}

}  // namespace

bool TfsSysFunctions::DirectAbs(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  V = FloatResult(std::fabs(FloatOf(TDirectArg(Args[0]))));
  return false;
}
bool TfsSysFunctions::DirectRound(TfsCustomVariable* const* Args, Integer* I, Variant& V) {
  return WholeAnswer(Round(FloatOf(TDirectArg(Args[0]))), I, V);
}
bool TfsSysFunctions::DirectTrunc(TfsCustomVariable* const* Args, Integer* I, Variant& V) {
  return WholeAnswer(Trunc(FloatOf(TDirectArg(Args[0]))), I, V);
}
namespace {

[[gnu::noinline]] void IntText(Int64 N, Variant& V) { V = Variant(IntToStr(N)); }

}  // namespace

bool TfsSysFunctions::DirectIntToStr(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  // The argument read into V itself, the text made out of line: a recursion through the
  // argument (IntToStr(F(n - 1))) keeps next to nothing of this frame's.
  Integer i;
  const Int64 n = Args[0]->FetchInt(i, V) ? i : V.AsInt64();
  IntText(n, V);
  return false;
}
bool TfsSysFunctions::DirectFloatToStr(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  V = Variant(FloatToStr(FloatOf(TDirectArg(Args[0]))));
  return false;
}
bool TfsSysFunctions::DirectCompareText(TfsCustomVariable* const* Args, Integer* I, Variant& V) {
  const TDirectArg a(Args[0]), b(Args[1]);
  String roomA, roomB;
  const std::string_view textA = a.Text(roomA);
  return IntegerAnswer(Sign(AnsiCompareText(textA, b.Text(roomB))), I, V);
}
namespace {

// A maths function of one argument read as its parameter reads it.
template <long double (*Fn)(long double)> bool FloatOfFloat(TfsCustomVariable* const* Args, Variant& V) {
  V = FloatResult(Fn(FloatOf(TDirectArg(Args[0]))));
  return false;
}

}  // namespace

bool TfsSysFunctions::DirectInt(TfsCustomVariable* const* Args, Integer*, Variant& V) { return FloatOfFloat<IntOf>(Args, V); }
bool TfsSysFunctions::DirectFrac(TfsCustomVariable* const* Args, Integer*, Variant& V) { return FloatOfFloat<FracOf>(Args, V); }
bool TfsSysFunctions::DirectSqrt(TfsCustomVariable* const* Args, Integer*, Variant& V) { return FloatOfFloat<SqrtOf>(Args, V); }
namespace {

// Sine or cosine of the argument read as a double (as FloatOf reads it), answered in doubles
// where they decide (fs_imath.h), else as the call-back answers.
template <bool (*InDoubles)(double, double*), long double (*Fn)(long double)>
bool SinOrCos(TfsCustomVariable* const* Args, Variant& V) {
  const TDirectArg a(Args[0]);
  const double x = a.Int ? static_cast<double>(a.I) : a.V.AsDouble();
  if (double r; InDoubles(x, &r)) {
    if (!V.ReplaceDouble(r)) V = Variant(r);
    return false;
  }
  V = FloatResult(Fn(x));
  return false;
}

}  // namespace

bool TfsSysFunctions::DirectSin(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return SinOrCos<fsSinOfDouble, SinOf>(Args, V);
}
bool TfsSysFunctions::DirectCos(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return SinOrCos<fsCosOfDouble, CosOf>(Args, V);
}
bool TfsSysFunctions::DirectArcTan(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return FloatOfFloat<ArcTanOf>(Args, V);
}
bool TfsSysFunctions::DirectTan(TfsCustomVariable* const* Args, Integer*, Variant& V) { return FloatOfFloat<TanOf>(Args, V); }
bool TfsSysFunctions::DirectExp(TfsCustomVariable* const* Args, Integer*, Variant& V) { return FloatOfFloat<ExpOf>(Args, V); }
bool TfsSysFunctions::DirectLn(TfsCustomVariable* const* Args, Integer*, Variant& V) { return FloatOfFloat<LnOf>(Args, V); }

// Any argument evaluated, out of line: a recursion through the argument keeps this frame only,
// as large as it was before the string variable's way below.
namespace {
[[gnu::noinline]] bool StrToIntEvaluated(TfsCustomVariable* Arg, Integer* I, Variant& V) {
  String room;
  return IntegerAnswer(StrToInt(TDirectArg(Arg).Text(room)), I, V);
}
}  // namespace

bool TfsSysFunctions::DirectStrToInt(TfsCustomVariable* const* Args, Integer* I, Variant& V) {
  // A variable's or parameter's text read where it lies (their value is what their slot holds),
  // without a copy of the value to let go again: nothing runs between the read and the
  // conversion (StrToInt(v) in a loop over a list's values).
  if (Args[0]->IsKind(fsvkVariable | fsvkParam))
    if (const TfsSlot& s = Args[0]->Slot(); !s.IntHeld && fsIsTextType(s.Value.VType()))
      return IntegerAnswer(StrToInt(VarStrRef(s.Value)), I, V);
  return StrToIntEvaluated(Args[0], I, V);
}
bool TfsSysFunctions::DirectStrToInt64(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  String room;
  V = Variant(static_cast<long long>(StrToInt64(TDirectArg(Args[0]).Text(room))));
  return false;
}
bool TfsSysFunctions::DirectStrToFloat(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  String room;
  V = FloatResult(StrToFloat(TDirectArg(Args[0]).Text(room)));
  return false;
}
bool TfsSysFunctions::DirectVarToStr(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  const TDirectArg a(Args[0]);
  V = Variant(a.Int ? IntToStr(a.I) : VarToStr(a.V));
  return false;
}
bool TfsSysFunctions::DirectNameCase(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  return TextOfText<NameCase>(Args, V);
}
bool TfsSysFunctions::DirectValidInt(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  String room;
  int v;
  V = Variant(TryStrToInt(TDirectArg(Args[0]).Text(room), v));
  return false;
}
bool TfsSysFunctions::DirectValidFloat(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  String room;
  Extended v;
  V = Variant(TryStrToFloat(TDirectArg(Args[0]).Text(room), v));
  return false;
}

bool TfsSysFunctions::DirectOrd(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  const TDirectArg a(Args[0]);
  String room;
  V = OrdResult(Ord(a.Text(room)));
  return false;
}
bool TfsSysFunctions::DirectChr(TfsCustomVariable* const* Args, Integer*, Variant& V) {
  V = Variant(Chr(TDirectArg(Args[0]).AsInteger()));
  return false;
}
