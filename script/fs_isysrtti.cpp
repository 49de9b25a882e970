// The system library's registration: base types, constants, helpers, the 65 functions and the
// Variant type codes, in that order.
#include "script/fs_isysrtti.h"

#include "script/fs_ihelpers.h"

namespace {

using TFunc = TfsSysFunctions::TFunc;
using TGroupCall = Variant (*)(TFunc Func, TfsMethodHelper* Caller);

// Pairs a type name scripts may write with the code the type rules work on. Several names share
// one code, so Byte, Word and Cardinal are all plain tcInteger here; the table carries no range of
// their own for them.
struct TBaseType {
  const char* Name;
  TfsTypeCode Code;
};

// Signatures find their types by name in the script, and TypeCodeOfName answers tcClass for a name
// it does not find. Were TDateTime missing, a TDateTime parameter would be taken for a class, and
// TypesCompatible would refuse a tcFloat argument for it. A type name used in a signature below
// therefore needs its row here.
constexpr TBaseType kBaseTypes[] = {
    {"Byte", tcInteger},  {"Word", tcInteger},     {"Integer", tcInteger}, {"Longint", tcInteger},
    {"Cardinal", tcInteger}, {"TColor", tcInteger}, {"Boolean", tcBoolean}, {"Real", tcFloat},
    {"Single", tcFloat},  {"Double", tcFloat},     {"Extended", tcFloat},  {"Currency", tcFloat},
    {"TDate", tcFloat},   {"TTime", tcFloat},      {"TDateTime", tcFloat}, {"Char", tcChar},
    {"String", tcString}, {"Variant", tcVariant},  {"Pointer", tcVariant}, {"Array", tcArray},
    {"Constructor", tcConstructor},
};

// The values index the categories array in the constructor, so both must keep the same order:
// catDate is 2 and picks the third entry, FCatDate. The category only files a function and does
// not choose its call-back: VarToStr is under catConv but is served by CallOther.
enum TCategory : Byte { catConv, catFormat, catDate, catString, catMath, catOther };

// One row is everything the constructor needs to register a function. Two rows may share a Func:
// Delete and DeleteStr both carry sfDelete and so run the same branch under two names.
struct TFunction {
  // The text is parsed, not just shown. A function's result type is the word after the last colon,
  // and a literal after "=" becomes the default of the last name in its group: "incr: Integer = 1"
  // gives incr the Integer 1.
  const char* Signature;
  TCategory Category;
  // Must be the call-back of the group Func belongs to in TFunc. Both are plain values to the
  // compiler, so a row pairing, say, CallMath with sfTrim would still build.
  TGroupCall Call;
  TFunc Func;
  // Rows are filled by position, so a row that sets Pure has to name its direct way first. The
  // rows with a direct way that leave Pure false (Delete, DeleteStr, Insert, Inc, Dec) write to a
  // var parameter.
  TfsDirectCall Direct = nullptr;  // the same answer without the call-back's machinery
  // The answer comes from the arguments alone and the call changes nothing: no var parameter,
  // no clock, no random numbers, no window.
  bool Pure = false;
};

using S = TfsSysFunctions;

// In the order the dictionary lists them.
const TFunction kFunctions[] = {
    {"function IntToStr(i: Integer): String", catConv, S::CallToText, S::sfIntToStr, S::DirectIntToStr, true},
    {"function FloatToStr(e: Extended): String", catConv, S::CallToText, S::sfFloatToStr, S::DirectFloatToStr, true},
    {"function DateToStr(e: Extended): String", catConv, S::CallToText, S::sfDateToStr},
    {"function TimeToStr(e: Extended): String", catConv, S::CallToText, S::sfTimeToStr},
    {"function DateTimeToStr(e: Extended): String", catConv, S::CallToText, S::sfDateTimeToStr},
    {"function VarToStr(v: Variant): String", catConv, S::CallOther, S::sfVarToStr, S::DirectVarToStr, true},
    {"function StrToInt(s: String): Integer", catConv, S::CallFromText, S::sfStrToInt, S::DirectStrToInt, true},
    {"function StrToInt64(s: String): Integer", catConv, S::CallFromText, S::sfStrToInt64, S::DirectStrToInt64, true},
    {"function StrToFloat(s: String): Extended", catConv, S::CallFromText, S::sfStrToFloat, S::DirectStrToFloat, true},
    {"function StrToDate(s: String): Extended", catConv, S::CallFromText, S::sfStrToDate},
    {"function StrToTime(s: String): Extended", catConv, S::CallFromText, S::sfStrToTime},
    {"function StrToDateTime(s: String): Extended", catConv, S::CallFromText, S::sfStrToDateTime},

    {"function Format(Fmt: String; Args: array): String", catFormat, S::CallFormat, S::sfFormat},
    {"function FormatFloat(Fmt: String; Value: Extended): String", catFormat, S::CallFormat, S::sfFormatFloat},
    {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", catFormat, S::CallFormat,
     S::sfFormatDateTime},
    {"function FormatMaskText(EditMask: string; Value: string): string", catFormat, S::CallFormat,
     S::sfFormatMaskText},

    {"function EncodeDate(Year, Month, Day: Word): TDateTime", catDate, S::CallDateTime, S::sfEncodeDate},
    {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", catDate, S::CallDateTime,
     S::sfDecodeDate},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", catDate, S::CallDateTime, S::sfEncodeTime},
    {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", catDate, S::CallDateTime,
     S::sfDecodeTime},
    {"function Date: TDateTime", catDate, S::CallDateTime, S::sfDate},
    {"function Time: TDateTime", catDate, S::CallDateTime, S::sfTime},
    {"function Now: TDateTime", catDate, S::CallDateTime, S::sfNow},
    {"function DayOfWeek(aDate: TDateTime): Integer", catDate, S::CallDateTime, S::sfDayOfWeek},
    {"function IsLeapYear(Year: Word): Boolean", catDate, S::CallDateTime, S::sfIsLeapYear},
    {"function DaysInMonth(nYear, nMonth: Integer): Integer", catDate, S::CallDateTime, S::sfDaysInMonth},

    {"function Length(s: Variant): Integer", catString, S::CallString, S::sfLength, S::DirectLength, true},
    {"function Copy(s: String; from, count: Integer): String", catString, S::CallString, S::sfCopy, S::DirectCopy, true},
    {"function Pos(substr, s: String): Integer", catString, S::CallString, S::sfPos, S::DirectPos, true},
    {"procedure Delete(var s: String; from, count: Integer)", catString, S::CallString, S::sfDelete, S::DirectDelete},
    {"procedure DeleteStr(var s: String; from, count: Integer)", catString, S::CallString, S::sfDelete, S::DirectDelete},
    {"procedure Insert(s: String; var s2: String; pos: Integer)", catString, S::CallString, S::sfInsert, S::DirectInsert},
    {"function Uppercase(s: String): String", catString, S::CallString, S::sfUppercase, S::DirectUppercase, true},
    {"function Lowercase(s: String): String", catString, S::CallString, S::sfLowercase, S::DirectLowercase, true},
    {"function Trim(s: String): String", catString, S::CallString, S::sfTrim, S::DirectTrim, true},
    {"function NameCase(s: String): String", catString, S::CallString, S::sfNameCase, S::DirectNameCase, true},
    {"function CompareText(s, s1: String): Integer", catString, S::CallString, S::sfCompareText, S::DirectCompareText, true},
    {"function Chr(i: Integer): Char", catString, S::CallString, S::sfChr, S::DirectChr, true},
    {"function Ord(ch: Char): Integer", catString, S::CallString, S::sfOrd, S::DirectOrd, true},
    {"procedure SetLength(var S: Variant; L: Integer)", catString, S::CallString, S::sfSetLength},

    {"function Round(e: Extended): Integer", catMath, S::CallMath, S::sfRound, S::DirectRound, true},
    {"function Trunc(e: Extended): Integer", catMath, S::CallMath, S::sfTrunc, S::DirectTrunc, true},
    {"function Int(e: Extended): Integer", catMath, S::CallMath, S::sfInt, S::DirectInt, true},
    {"function Frac(X: Extended): Extended", catMath, S::CallMath, S::sfFrac, S::DirectFrac, true},
    {"function Sqrt(e: Extended): Extended", catMath, S::CallMath, S::sfSqrt, S::DirectSqrt, true},
    {"function Abs(e: Extended): Extended", catMath, S::CallMath, S::sfAbs, S::DirectAbs, true},
    {"function Sin(e: Extended): Extended", catMath, S::CallMath, S::sfSin, S::DirectSin, true},
    {"function Cos(e: Extended): Extended", catMath, S::CallMath, S::sfCos, S::DirectCos, true},
    {"function ArcTan(X: Extended): Extended", catMath, S::CallMath, S::sfArcTan, S::DirectArcTan, true},
    {"function Tan(X: Extended): Extended", catMath, S::CallMath, S::sfTan, S::DirectTan, true},
    {"function Exp(X: Extended): Extended", catMath, S::CallMath, S::sfExp, S::DirectExp, true},
    {"function Ln(X: Extended): Extended", catMath, S::CallMath, S::sfLn, S::DirectLn, true},
    {"function Pi: Extended", catMath, S::CallMath, S::sfPi},

    {"procedure Inc(var i: Integer; incr: Integer = 1)", catOther, S::CallOther, S::sfInc, S::DirectInc},
    {"procedure Dec(var i: Integer; decr: Integer = 1)", catOther, S::CallOther, S::sfDec, S::DirectDec},
    {"procedure RaiseException(Param: String)", catOther, S::CallOther, S::sfRaiseException},
    {"procedure ShowMessage(Msg: Variant)", catOther, S::CallOther, S::sfShowMessage},
    {"procedure Randomize", catOther, S::CallOther, S::sfRandomize},
    {"function Random: Extended", catOther, S::CallOther, S::sfRandom},
    {"function ValidInt(cInt: String): Boolean", catOther, S::CallOther, S::sfValidInt, S::DirectValidInt, true},
    {"function ValidFloat(cFlt: String): Boolean", catOther, S::CallOther, S::sfValidFloat, S::DirectValidFloat, true},
    {"function ValidDate(cDate: String): Boolean", catOther, S::CallOther, S::sfValidDate},
    {"function CreateOleObject(ClassName: String): Variant", catOther, S::CallOther, S::sfCreateOleObject},
    {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", catOther, S::CallOther, S::sfVarArrayCreate},
    {"function VarType(V: Variant): Integer", catOther, S::CallOther, S::sfVarType},
};
// Adding or dropping a row stops the build until this count is changed too. By category the rows
// are 12 + 4 + 10 + 14 + 13 + 12 = 65, one more than TFunc has values, as sfDelete appears twice.
static_assert(std::size(kFunctions) == 65);

// A Variant type code under the name scripts use for it, registered as an Integer constant.
struct TVarCode {
  const char* Name;
  TVarType Code;
};

// In ascending order of value.
constexpr TVarCode kVarCodes[] = {
    {"varEmpty", varEmpty},       {"varNull", varNull},         {"varSmallint", varSmallint},
    {"varInteger", varInteger},   {"varSingle", varSingle},     {"varDouble", varDouble},
    {"varCurrency", varCurrency}, {"varDate", varDate},         {"varOleStr", varOleStr},
    {"varDispatch", varDispatch}, {"varError", varError},       {"varBoolean", varBoolean},
    {"varVariant", varVariant},   {"varUnknown", varUnknown},   {"varShortInt", varShortInt},
    {"varByte", varByte},         {"varWord", varWord},         {"varLongWord", varLongWord},
    {"varInt64", varInt64},       {"varStrArg", varStrArg},     {"varString", varString},
    {"varAny", varAny},           {"varTypeMask", varTypeMask}, {"varArray", varArray},
    {"varByRef", varByRef},
};
static_assert(std::size(kVarCodes) == 25);

}  // namespace

// The order matters: a signature's type names and named defaults are looked up in the script as it
// stands at that moment, so types and constants have to be there before the functions that mention
// them.
TfsSysFunctions::TfsSysFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  TfsScript* s = AScript;
  for (const TBaseType& t : kBaseTypes) s->RegisterType(t.Name, t.Code);

  s->RegisterConst("True", "Boolean", Variant(true));
  s->RegisterConst("False", "Boolean", Variant(false));
  // nil is an integer 0 held in a constant of type Variant. Being tcVariant, it passes
  // TypesCompatible for any target but a constructor, class variables included. Null is a separate
  // value, not zero.
  s->RegisterConst("nil", "Variant", Variant(0));
  s->RegisterConst("Null", "Variant", Null());

  s->PutItem("__StringHelper", new TfsStringHelper("__StringHelper"));
  s->PutItem("__ArrayHelper", new TfsArrayHelper("__ArrayHelper", 3, 1, tcVariant, "Variant"));

  // Listed in TCategory order and indexed without a range check, so a new category needs its entry
  // here as well.
  const String* categories[] = {&FCatConv, &FCatFormat, &FCatDate, &FCatString, &FCatMath, &FCatOther};
  for (const TFunction& f : kFunctions) {
    // Copied out of the row so that the lambda holds just these two values, by value; it is called
    // long after this loop has ended.
    TGroupCall call = f.Call;
    TFunc func = f.Func;
    // The lambda drops the object, class and method name, since Func already tells which function
    // is meant: a call of Trunc becomes CallMath(sfTrunc, Caller).
    TfsMethodHelper* m = s->RegisterFunction(
        f.Signature, [call, func](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return call(func, Caller); },
        *categories[f.Category]);
    // Only RaiseException takes this mark, so it is keyed on Func here instead of being a column
    // in the table.
    if (func == S::sfRaiseException) m->SetRaisesText(true);
    // Null for a row without a direct way, such as DateToStr or Now, which leaves the lambda above
    // as its way in.
    m->SetDirectCall(f.Direct);
    // A row that says nothing counts as not pure. Now and Random must stay so, since two calls
    // with the same arguments may differ.
    m->SetPure(f.Pure);
  }

  // The cast makes the value an int, matching the Integer type it is registered under, so scripts
  // can reckon with the codes: varArray + varInteger is 8192 + 3 = 8195.
  for (const TVarCode& c : kVarCodes) s->RegisterConst(c.Name, "Integer", Variant(static_cast<int>(c.Code)));
}

namespace {

// First in the module list: every other module names the base types registered here.
const bool kRegistered = [] {
  // Runs during static initialisation, and the constant exists only to make that happen. The
  // language does not fix the order of such calls between source files, so the module's place
  // cannot rest on when this one runs. The factory makes a new TfsSysFunctions for the script it
  // is given.
  RegisterScriptModule("TfsSysFunctions", fmrSystem, [](TfsScript* s) { return new TfsSysFunctions(s); });
  return true;
}();

}  // namespace
