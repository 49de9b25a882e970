// The system library through compiled PascalScript programs: every function's results, their
// Variant kinds and errors, with the format settings and the clock pinned.
#include "ScriptTestUtil.h"
#include "script/fs_imath.h"
#include "script/fs_isysrtti.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/ComObj.h"
#include "core/Format.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

// The values emitted, joined by '|' (Null as "Null"), and their Variant type codes.
struct TRun {
  String Values;
  String Types;
};

TRun RunSysLib(TfsScript& S, const String& Source) {
  ResetFormatSettings();
  TClockOverride clock(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0));
  ScriptTestEmitted().clear();
  S.Lines()->SetText(Source);
  if (!S.CompileSource()) return {"error: " + S.CompileError() + " at " + S.CompileErrorPos(), ""};
  TRun r;
  auto join = [&r] {
    for (const Variant& v : ScriptTestEmitted()) {
      if (!r.Values.empty() || !r.Types.empty()) {
        r.Values += "|";
        r.Types += " ";
      }
      r.Values += VarIsNull(v) ? String("Null") : VarToStr(v);
      r.Types += IntToStr(VarType(v));
    }
  };
  try {
    S.RunProgram();
  } catch (const Exception& e) {
    join();
    return {"raised: " + e.Message() + (r.Values.empty() ? String() : " after " + r.Values), r.Types};
  }
  join();
  return r;
}

TRun RunSysLib(const String& Source) {
  auto s = NewTestScript();
  return RunSysLib(*s, Source);
}

struct TSysCase {
  const char* Source;
  String Expect;
  const char* Types = nullptr;  // the Variant type codes, when they matter
};

void RunSysTable(std::initializer_list<TSysCase> Cases) {
  for (const TSysCase& c : Cases) {
    TRun r = RunSysLib(c.Source);
    EXPECT_EQ(r.Values, c.Expect) << c.Source;
    if (c.Types) {
      EXPECT_EQ(r.Types, c.Types) << c.Source;
    }
  }
}

String Raised(const char* Fmt, const char* Text) { return "raised: " + Format(Fmt, {Text}); }

}  // namespace

TEST(ScriptSysLib, IsTheFirstModuleOfEveryScript) {
  auto s = NewTestScript();
  ASSERT_FALSE(ScriptModuleClasses()->empty());
  EXPECT_EQ(ScriptModuleClasses()->front().Name, "TfsSysFunctions");
  RunSysTable({
      {"var b: Byte; w: Word; c: TColor; d: TDateTime; x: Currency; p: Pointer; ch: Char;"
       " begin b := 1; w := 2; c := 3; d := 1.5; x := 2.25; ch := 'q'; Emit(b + w + c); Emit(d + x); Emit(ch) end.",
       "6|3.75|q"},
      {"begin Emit(True); Emit(False); Emit(nil); Emit(Null) end.", "True|False|0|Null", "11 11 3 1"},
      {"begin Emit(varEmpty); Emit(varInteger); Emit(varDate); Emit(varInt64); Emit(varString); Emit(varTypeMask);"
       " Emit(varArray); Emit(varByRef) end.",
       "0|3|7|20|256|4095|8192|16384", "3 3 3 3 3 3 3 3"},
  });
}

TEST(ScriptSysLib, ALaterConstantOfTheSameNameIsIgnored) {
  auto s = NewTestScript();
  s->RegisterConst("True", "Boolean", Variant(false));
  s->RegisterConst("varString", "Integer", Variant(1));
  EXPECT_EQ(RunSysLib(*s, "begin Emit(True); Emit(varString) end.").Values, "True|256");
}

TEST(ScriptSysLib, IndexingHelpers) {
  RunSysTable({
      // A function's result is no string variable: its characters go through the string helper.
      {"begin Emit(Copy('xyz', 1, 3)[2]) end.", "y"},
      {"var a: Variant; begin a := VarArrayCreate([0, 2], varVariant); a[1] := 'x'; Emit(a[1]) end.", "x"},
      {"var a: Variant; begin a := VarArrayCreate([0, 1, 0, 1], varInteger); a[1, 0] := 7; Emit(a[1, 0]);"
       " Emit(a[0, 1]) end.",
       "7|0"},
  });
}

TEST(ScriptSysLib, Maths) {
  RunSysTable({
      {"begin Emit(Round(2.5)); Emit(Round(3.5)); Emit(Round(-2.5)); Emit(Trunc(-2.7)); Emit(Int(-2.7));"
       " Emit(Frac(-2.7)) end.",
       "2|4|-2|-2|-2|-0.7", "3 3 3 3 5 5"},
      // The whole 64-bit result, not its low 32 bits.
      {"begin Emit(Round(3e9)); Emit(Trunc(-3e9 - 0.5)) end.", "3000000000|-3000000000", "20 20"},
      {"begin Emit(Round(1e30)) end.", "raised: 无效的浮点运算"},
      {"begin Emit(Trunc(-1e19)) end.", "raised: 无效的浮点运算"},
      {"begin Emit(Sqrt(-1)) end.", "raised: 无效的浮点运算"},
      {"begin Emit(Ln(-1)) end.", "raised: 无效的浮点运算"},
      {"begin Emit(Ln(0)) end.", "raised: 浮点数被零除"},
      {"begin Emit(Exp(1000)) end.", "raised: 浮点运算溢出"},
      {"begin Emit(Sin(1e19)); Emit(Cos(-1e19)); Emit(Sin(0)); Emit(Cos(0)) end.", "0|0|0|1"},
      {"begin Emit(Sqrt(16)); Emit(Abs(-3)); Emit(Exp(0)); Emit(Ln(Exp(2))); Emit(Tan(0)); Emit(ArcTan(1) * 4 - Pi)"
       " end.",
       "4|3|1|2|0|0", "5 5 5 5 5 5"},
      {"begin Emit(Pi); Emit(Exp(-1000)) end.", "3.14159265358979|0", "5 5"},
  });
}

// Sin and Cos of doubles answer what the 80-bit routine rounded to a double answers: wherever
// the double way decides, its answer is that one, bit for bit (the expected values are libm's
// sinl and cosl), over the arguments scripts meet (a grid, random ones at several scales,
// neighbours of multiples of π/2 where the reduction cancels most) and the edges it leaves to
// the 80-bit routine; and it decides for nearly all of them.
TEST(ScriptSysLib, SinAndCosOfDoublesAreThe80BitAnswersRounded) {
  std::vector<double> xs;
  for (int i = 1; i <= 200000; ++i) xs.push_back(i * 0.001);
  std::mt19937_64 random(20240229);
  for (double scale : {1e6, 1e3, 10.0, 1.0, 1e-3}) {
    std::uniform_real_distribution<double> within(-scale, scale);
    for (int i = 0; i < 100000; ++i) xs.push_back(within(random));
  }
  // Typical arguments end here; near multiples of π/2 half the answers are ±1 or near it, a
  // power of two the double way leaves to the 80-bit routine.
  const std::size_t typical = xs.size();
  for (int k = -20000; k <= 20000; ++k) {
    const double m = static_cast<double>(static_cast<long double>(k) * 1.5707963267948966192313216916397514L);
    double up = m, down = m;
    for (int step = 0; step < 3; ++step) {
      xs.push_back(up = std::nextafter(up, 1e300));
      xs.push_back(down = std::nextafter(down, -1e300));
    }
    xs.push_back(m);
  }
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (double edge : {0.0, -0.0, 0x1p-21, 0x1p-20, -0x1p-20, 1e6, -1e6, 1000000.0000000001, 2e6, 0x1p63, 1e300,
                      inf, -inf, nan, 0x1p-1074})
    xs.push_back(edge);
  std::size_t decided = 0, disagree = 0, wrongEdge = 0;
  for (std::size_t n = 0; n < xs.size(); ++n) {
    const double x = xs[n];
    const double sinl80 = static_cast<double>(std::sin(static_cast<long double>(x)));
    const double cosl80 = static_cast<double>(std::cos(static_cast<long double>(x)));
    double r = 0;
    const auto check = [&](bool (*Fn)(double, double*), double Expected) {
      if (!Fn(x, &r)) return;
      if (n < typical) ++decided;
      if (std::bit_cast<std::uint64_t>(r) != std::bit_cast<std::uint64_t>(Expected)) ++disagree;
    };
    // The pair of an angle is kept: either may be asked first, and a new angle's first asked.
    if (n % 2 == 0) {
      check(fsSinOfDouble, sinl80);
      check(fsCosOfDouble, cosl80);
    } else {
      check(fsCosOfDouble, cosl80);
      check(fsSinOfDouble, sinl80);
    }
    const bool taken = std::fabs(x) >= 0x1p-20 && std::fabs(x) <= 1e6;
    if (!taken && (fsSinOfDouble(x, &r) || fsCosOfDouble(x, &r))) ++wrongEdge;
  }
  EXPECT_EQ(disagree, 0u);
  EXPECT_EQ(wrongEdge, 0u);
  EXPECT_GT(decided, typical * 2 * 95 / 100) << "of " << typical * 2;
}

TEST(ScriptSysLib, StringPositionsAndEdits) {
  RunSysTable({
      {"begin Emit(Copy('abc', 0, 2)); Emit(Copy('abc', 5, 1)); Emit(Copy('abc', 2, 100)); Emit(Copy('abc', 2, -1))"
       " end.",
       "ab||bc|"},
      {"begin Emit(Pos('', 'abc')); Emit(Pos('b', 'abcb')); Emit(Pos('b', '')); Emit(Pos('编', '合同编号')) end.",
       "0|2|0|3", "3 3 3 3"},
      {"var s: String; begin s := 'abcd'; Delete(s, 0, 2); Emit(s); Delete(s, 5, 1); Emit(s); Delete(s, 2, 100);"
       " Emit(s) end.",
       "abcd|abcd|a"},
      {"var s: String; begin s := 'abcd'; DeleteStr(s, 2, 2); Emit(s) end.", "ad"},
      {"var s: String; begin s := 'ab'; Insert('x', s, 0); Emit(s); Insert('y', s, 100); Emit(s); Insert('', s, 2);"
       " Emit(s) end.",
       "xab|xaby|xaby"},
      {"var s: String; begin s := '合同'; Insert('编号', s, 2); Emit(s); Delete(s, 1, 1); Emit(s) end.",
       "合编号同|编号同"},
  });
}

// The string functions that read only their arguments are called straight from the call's
// arguments, without the parameter items: they take every kind of argument as the parameters
// would have handed it on (numbers as their text, Null as no text, texts as numbers), read the
// arguments left to right before converting any, answer Integers where an Integer is wanted,
// and raise what the conversions raise.
TEST(ScriptSysLib, StringFunctionsTakeArgumentsOfEveryKind) {
  RunSysTable({
      {"var v, w: Variant; begin v := 12345; w := 3; Emit(Copy(v, 2, 3)); Emit(Pos(w, v)); Emit(Length(v));"
       " Emit(Trim(v)) end.",
       "234|3|5|12345", "256 3 3 256"},
      {"var v: Variant; begin v := Null; Emit(Length(v)); Emit(Copy(v, 1, 1)); Emit(Pos('a', v));"
       " Emit(Uppercase(v)) end.",
       "0||0|", "3 256 3 256"},
      {"var v: Variant; begin v := VarArrayCreate([2, 5], varVariant); Emit(Length(v)) end.", "4", "3"},
      {"var v, w, x: Variant; begin v := '2'; w := 2.0; x := 2.5; Emit(Copy('abcdef', v, w)); Emit(Copy('abcdef', x, 3))"
       " end.",
       "bc|bcd"},  // 2.5 rounds half to even
      {"var s: String; n: Integer; begin s := '合同编号'; n := Pos('编', s) + Length(s) * 10;"
       " Emit(n); Emit(Lowercase(Copy(s + 'AB', 4, 3))) end.",
       "43|号ab", "3 256"},
      {"function A: String; begin Emit('a'); Result := 'xyz' end;\r\n"
       "function B: Integer; begin Emit('b'); Result := 2 end;\r\n"
       "begin Emit(Copy(A, B, B)); Emit(Pos(A, A)) end.",
       "a|b|b|yz|a|a|1"},
      {"var v: Variant; begin v := 'x'; Emit(Copy('abc', v, 1)) end.",
       "raised: 无法把类型为 (String) 的 Variant 转换为类型 (Integer)"},
      {"begin Emit(Length(Copy('abc', 1, 2) + Uppercase('é'))) end.", "3", "3"},
  });
}

// The conversions and the maths of one argument are called straight as well, and take every
// kind of argument as their parameters would have handed it on: a number as its text where a
// text is wanted, a text as a number where a number is, Null as no text.
TEST(ScriptSysLib, ConversionsAndMathsTakeArgumentsOfEveryKind) {
  RunSysTable({
      {"var v, w: Variant; begin v := 12; w := '16'; Emit(StrToInt(v)); Emit(Sqrt(w)); Emit(StrToFloat(v));"
       " Emit(VarToStr(v)); Emit(NameCase(v)); Emit(StrToInt(v) + 1) end.",
       "12|4|12|12|12|13", "3 5 5 256 256 3"},
      {"var i: Integer; begin i := 3; Emit(Int(i)); Emit(Frac(i)); Emit(Sin(i - 3)); Emit(Cos(i - 3)); Emit(Exp(i - 3));"
       " Emit(Ln(i - 2)); Emit(ArcTan(i - 3)); Emit(Tan(i - 3)) end.",
       "3|0|0|1|1|0|0|0", "5 5 5 5 5 5 5 5"},
      {"var v: Variant; begin v := 2.5; Emit(StrToInt64('-9000000000')); Emit(ValidFloat(v)); Emit(ValidInt(v));"
       " Emit(NameCase('JOHN SMITH')) end.",
       "-9000000000|True|False|John Smith", "20 11 11 256"},
      {"var v: Variant; begin v := Null; Emit(VarToStr(v)); Emit(ValidInt(v)); Emit(StrToInt(v)) end.",
       "raised: " + Format(SInvalidInteger, {""}) + " after |False"},
      {"var v: Variant; begin v := 'x'; Emit(Sqrt(v)) end.",
       "raised: 无法把类型为 (String) 的 Variant 转换为类型 (Double)"},
      // Texts held by a string variable, a Variant one and parameters of both kinds.
      {"function F(p: String; q: Variant): Integer; begin Result := StrToInt(p) + StrToInt(q) end;"
       " var s: String; w: Variant; begin s := ' 7'; w := '$10'; Emit(StrToInt(s)); Emit(StrToInt(w)); Emit(F(s, w))"
       " end.",
       "7|16|23", "3 3 3"},
      {"var s: String; begin s := '12 '; Emit(StrToInt(s)) end.", Raised(SInvalidInteger, "12 ")},
  });
}

// A host that gives such a function a call-back of its own after the program is compiled has
// its call-back called from then on.
TEST(ScriptSysLib, AHostsNewCallBackReplacesTheStraightCall) {
  auto s = NewTestScript();
  auto* copy = dynamic_cast<TfsMethodHelper*>(s->LookupName("Copy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(RunSysLib(*s, "begin Emit(Copy('abc', 2, 1)) end.").Values, "b");
  copy->SetOnCall([](TObject*, TClass, const String&, TfsMethodHelper* C) {
    return Variant("host " + VarToStr(C->ParamValue(0)));
  });
  // The program as compiled, run again.
  ScriptTestEmitted().clear();
  s->RunProgram();
  ASSERT_EQ(ScriptTestEmitted().size(), 1u);
  EXPECT_EQ(VarToStr(ScriptTestEmitted()[0]), "host abc");
}

TEST(ScriptSysLib, StringCharactersAndCase) {
  RunSysTable({
      {"begin Emit(Copy('合同编号', 2, 2)); Emit(Length('中文')); Emit(Uppercase('é')); Emit(Lowercase('ÀB'));"
       " Emit(CompareText('b', 'A')) end.",
       "同编|2|É|àb|1"},
      {"begin Emit(CompareText('a', 'B')); Emit(CompareText('abc', 'ABC')); Emit(CompareText('abcd', 'abc')) end.",
       "-1|0|1"},
      {"begin Emit(Trim(#9'a b'#13#10)); Emit(Trim('  ')) end.", "a b|"},
      {"begin Emit(NameCase('JOHN SMITH')); Emit(NameCase(' john smith')); Emit(NameCase('a'#9'b c ')) end.",
       "John Smith| john Smith|A\tb C "},
      {"begin Emit(Chr(321)); Emit(Chr(65)); Emit(Ord('ABC')); Emit(Ord('中')); Emit(Ord('')) end.",
       "\xC5\x81|A|65|20013|0", "256 256 17 3 17"},
      {"begin Emit(Length([1, 2, 3])); Emit(Length(12345)); Emit(Length('')) end.", "3|5|0"},
  });
}

TEST(ScriptSysLib, SetLengthOfTextsAndArrays) {
  RunSysTable({
      {"var s: Variant; begin s := 'abcd'; SetLength(s, 2); Emit(s); SetLength(s, 4); Emit(s + '|') end.",
       "ab|ab  |"},
      {"var a: Variant; begin a := [1, 2, 3]; SetLength(a, 5); Emit(Length(a)); Emit(a[0]); Emit(a[1]); Emit(a[2]);"
       " Emit(VarType(a[4])) end.",
       "5|1|2|3|0"},
      // The low bound stays; the high bound becomes L - 1.
      {"var a: Variant; begin a := VarArrayCreate([1, 3], varInteger); a[3] := 9; SetLength(a, 4); Emit(Length(a));"
       " Emit(a[3]) end.",
       "3|9"},
      {"var a: Variant; begin a := VarArrayCreate([0, 2, 1, 4], varInteger); Emit(VarType(a)); Emit(Length(a)) end.",
       "8195|3"},
      {"var a: Variant; begin a := VarArrayCreate([0], varInteger) end.", "raised: " + [] {
         try {
           VarArrayCreate({0}, varInteger);
         } catch (const Exception& e) {
           return e.Message();
         }
         return String("no error");
       }()},
  });
}

TEST(ScriptSysLib, DatesAndTimes) {
  RunSysTable({
      {"begin Emit(DayOfWeek(EncodeDate(2000, 1, 1))); Emit(DaysInMonth(1900, 2)); Emit(DaysInMonth(2000, 2));"
       " Emit(DaysInMonth(2000, 13)); Emit(DaysInMonth(2000, 0)); Emit(IsLeapYear(2100)); Emit(IsLeapYear(2000)) end.",
       "7|28|29|0|0|False|True", "18 3 3 3 3 11 11"},
      {"begin Emit(EncodeDate(2001, 2, 29)) end.", "raised: 日期编码参数无效"},
      {"begin Emit(EncodeTime(24, 0, 0, 0)) end.", "raised: 时间编码参数无效"},
      {"var y, m, d: Word; begin DecodeDate(EncodeDate(2024, 2, 29), y, m, d); Emit(y); Emit(m); Emit(d) end.",
       "2024|2|29", "18 18 18"},
      {"var h, n, s, z: Variant; begin DecodeTime(EncodeTime(13, 5, 7, 250), h, n, s, z); Emit(h); Emit(n); Emit(s);"
       " Emit(z) end.",
       "13|5|7|250", "18 18 18 18"},
      // The clock is pinned at 2024-02-29 13:05.
      {"begin Emit(DateToStr(Date)); Emit(TimeToStr(Time)); Emit(DateTimeToStr(Now)); Emit(Now) end.",
       "2024-02-29|13:05:00|2024-02-29 13:05:00|2024-02-29 13:05:00", "256 256 256 7"},
      {"begin Emit(Now); Emit(Pi); Emit(Length('a')); Emit(Ord('a')); Emit(StrToInt64('1')); Emit(VarType(Now)) end.",
       "2024-02-29 13:05:00|3.14159265358979|1|97|1|7", "7 5 3 17 20 18"},
      {"var d: TDateTime; begin d := EncodeDate(2024, 2, 29); Emit(DateTimeToStr(d));"
       " Emit(DateTimeToStr(d + EncodeTime(13, 5, 0, 0))); Emit(FormatDateTime('yyyy-mm-dd hh:nn', d + EncodeTime(13, 5, 0, 0)))"
       " end.",
       "2024-02-29|2024-02-29 13:05:00|2024-02-29 13:05"},
  });
}

TEST(ScriptSysLib, TextConversions) {
  RunSysTable({
      {"begin Emit(IntToStr(-5)); Emit(FloatToStr(1e15)); Emit(FloatToStr(0.1)); Emit(VarToStr(Null)) end.",
       "-5|1E15|0.1|"},
      {"begin Emit(StrToInt(' 12')); Emit(StrToInt('$1F')); Emit(StrToInt('-0x10')) end.", "12|31|-16", "3 3 3"},
      {"begin Emit(StrToInt('12 ')) end.", Raised(SInvalidInteger, "12 ")},
      {"begin Emit(StrToInt('3000000000')) end.", Raised(SInvalidInteger, "3000000000")},
      {"begin Emit(StrToInt64('3000000000')) end.", "3000000000", "20"},
      {"begin Emit(ValidInt('12a')); Emit(ValidInt('12')); Emit(ValidFloat('1.5')); Emit(ValidFloat('x'));"
       " Emit(ValidDate('2024-02-29')); Emit(ValidDate('2023-02-29')) end.",
       "False|True|True|False|True|False"},
      {"begin Emit(StrToFloat('1.5')) end.", "1.5", "5"},
      {"begin Emit(StrToFloat('1,5')) end.", Raised(SInvalidFloat, "1,5")},
      {"begin Emit(StrToDate('2024-02-29')); Emit(TimeToStr(StrToTime('13:05:00'))); Emit(VarType(StrToTime('1:00')));"
       " Emit(StrToDateTime('2024-02-29 13:05')) end.",
       "2024-02-29|13:05:00|7|2024-02-29 13:05:00", "7 256 18 7"},
      {"begin Emit(StrToDate('x')) end.", Raised(SInvalidDate, "x")},
      {"begin Emit(StrToTime('25:00')) end.", Raised(SInvalidTime, "25:00")},
      {"begin Emit(StrToDateTime('x')) end.", Raised(SInvalidDateTime, "x")},
  });
}

TEST(ScriptSysLib, Formatting) {
  String long300(300, 'w');
  RunSysTable({
      {"begin Emit(Format('%d-%s', [5, 'x'])); Emit(Format('%d', [Null])); Emit(Format('%.2f%%', [1.005 + 1])) end.",
       "5-x|0|2.00%"},
      // Texts reach the format whole.
      {"var s: String; i: Integer; begin s := ''; for i := 1 to 300 do s := s + 'w'; Emit(Format('%s', [s])) end.",
       long300},
      {"begin Emit(Format('%d', ['x'])) end.", "raised: 格式 '%d' 无效或与参数不匹配"},
      {"begin Emit(Format('%d %d', [1])) end.", "raised: 格式 '%d %d' 缺少参数"},
      {"begin Emit(FormatFloat('#,##0.00', 1234.5)); Emit(FormatFloat('0.00', 0.125));"
       " Emit(FormatMaskText('000-0000;0;_', '5551234')) end.",
       "1,234.50|0.13|555-1234"},
  });
}

TEST(ScriptSysLib, IncDecAndErrors) {
  RunSysTable({
      {"var i: Integer; begin i := 1; Inc(i); Emit(i); Inc(i, 5); Emit(i); Dec(i); Emit(i); Dec(i, 10); Emit(i) end.",
       "2|7|6|-4"},
      {"var v: Variant; begin v := '2'; Inc(v); Emit(v) end.", "3"},
      {"begin try RaiseException('boom'); Emit(1) except Emit(2) end end.", "2"},
      {"begin Emit(1); RaiseException('boom') end.", "raised: boom after 1"},
      {"var x: Extended; begin x := Random; Emit((x >= 0) and (x < 1)); Randomize; x := Random;"
       " Emit((x >= 0) and (x < 1)); Emit(VarType(Random)) end.",
       "True|True|5"},
  });
}

TEST(ScriptSysLib, ShowMessageAsksTheDialogService) {
  TDialogScript dialogs;
  dialogs.Button(mrOk);
  EXPECT_EQ(RunSysLib("begin ShowMessage(12); Emit(1) end.").Values, "1");
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].Text, "12");
  EXPECT_EQ(dialogs.Asked()[0].Caption, Application->Title());
  EXPECT_EQ(dialogs.Unanswered(), 0);
}

namespace {

class TTestServer : public IDispatchObject {};

}  // namespace

TEST(ScriptSysLib, CreateOleObjectUsesTheAutomationRegistry) {
  RegisterAutomationClass("Kelm.TestServer", [] { return std::make_shared<TTestServer>(); });
  RunSysTable({
      {"var o: Variant; begin o := CreateOleObject('Kelm.TestServer'); Emit(VarType(o)) end.", "9"},
      {"begin CreateOleObject('No.Such') end.", "raised: 无效的类字符串"},
  });
  RegisterAutomationClass("Kelm.TestServer", nullptr);
}

TEST(ScriptSysLib, DictionaryListsTheFunctionsBySixCategories) {
  // The library's functions by category: a function added to the library is added to its
  // list here, and each row of the dictionary is checked against the list of the category it
  // stands under. The dictionary lists a category's functions by name.
  std::map<String, std::vector<String>> categories{
      {"ctConv", {"IntToStr", "FloatToStr", "DateToStr", "TimeToStr", "DateTimeToStr", "VarToStr", "StrToInt",
                  "StrToInt64", "StrToFloat", "StrToDate", "StrToTime", "StrToDateTime"}},
      {"ctFormat", {"Format", "FormatFloat", "FormatDateTime", "FormatMaskText"}},
      {"ctDate", {"EncodeDate", "DecodeDate", "EncodeTime", "DecodeTime", "Date", "Time", "Now", "DayOfWeek",
                  "IsLeapYear", "DaysInMonth"}},
      {"ctString", {"Length", "Copy", "Pos", "Delete", "DeleteStr", "Insert", "Uppercase", "Lowercase", "Trim",
                    "NameCase", "CompareText", "Chr", "Ord", "SetLength"}},
      {"ctMath", {"Round", "Trunc", "Int", "Frac", "Sqrt", "Abs", "Sin", "Cos", "ArcTan", "Tan", "Exp", "Ln", "Pi"}},
      {"ctOther", {"Inc", "Dec", "RaiseException", "ShowMessage", "Randomize", "Random", "ValidInt", "ValidFloat",
                   "ValidDate", "CreateOleObject", "VarArrayCreate", "VarType"}},
  };
  for (auto& [category, names] : categories) std::sort(names.begin(), names.end());
  // The system library alone: the other modules add functions of their own.
  TfsScript s(nullptr);
  s.PutItem(String(), new TfsSysFunctions(&s));
  TfsXMLDocument doc;
  FillDictionaryXML(&s, doc.Root(), true);
  TfsXMLItem* functions = doc.Root()->FindItem("Functions");
  std::map<String, std::vector<String>> listed;
  for (int c = 0; c < functions->Count(); ++c) {
    TfsXMLItem* category = functions->Items(c);
    std::vector<String>& rows = listed[category->Name()];
    for (int i = 0; i < category->Count(); ++i) rows.push_back(category->Items(i)->Prop("description"));
  }
  EXPECT_EQ(listed, categories);
  // The item is the signature, its description the function's name.
  TfsXMLItem* math = functions->FindItem("ctMath");
  bool found = false;
  for (int i = 0; i < math->Count(); ++i)
    found |= math->Items(i)->Text() == "text=\"function Round(e: Extended): Integer\" description=\"Round\"";
  EXPECT_TRUE(found);
  EXPECT_EQ(doc.Root()->FindItem("Classes")->Count(), 0);
}

TEST(ScriptSysLib, EvaluateExpressionReachesTheFunctions) {
  auto s = NewTestScript();
  EXPECT_EQ(VarToStr(s->EvaluateExpression("Copy('abc', 2, 1)")), "b");
  EXPECT_EQ(VarToStr(s->EvaluateExpression("IntToStr(Round(2.5)) + Uppercase('x')")), "2X");
  String error;
  s->EvaluateExpression("Sqrt(", error);
  EXPECT_FALSE(error.empty());
}

// The functions with a direct way in beside their call-back (TfsDirectCall): each run both ways
// on the same arguments, read as a value, as an Integer where it answers one and through its
// var argument, against what it answers by its rule (the numbers' texts Python's libm and
// 15-digit formatting give), both ways alike, Variant kinds included. The direct way is proven
// taken by a call-back that fails the test; the call-back's by a helper without a direct way.
TEST(ScriptSysLib, FunctionsWithADirectWayAnswerAlikeBothWays) {
  struct TRow {
    const char* Name;
    const char* Source;
    String Values;
    const char* Types;
  };
  const TRow rows[] = {
      {"Length", "var i: Integer; begin Emit(Length('中文ab')); i := Length('中文ab') * 2; Emit(i) end.", "4|8", "3 3"},
      {"Copy", "begin Emit(Copy('中文abc', 2, 3)); Emit(Copy('中文abc', 0, 2)); Emit(Copy('abc', 4, 1)) end.",
       "文ab|中文|", "256 256 256"},
      {"Pos", "var i: Integer; begin Emit(Pos('文', '中文文')); i := Pos('c', 'abc') + 1; Emit(i); Emit(Pos('x', 'abc')) end.",
       "2|4|0", "3 3 3"},
      {"Uppercase", "begin Emit(Uppercase('ab中c')) end.", "AB中C", "256"},
      {"Lowercase", "begin Emit(Lowercase('AB中C')) end.", "ab中c", "256"},
      {"Trim", "begin Emit(Trim(#9' a 中 '#13#10)) end.", "a 中", "256"},
      {"Delete", "var s: String; begin s := '中文abc'; Delete(s, 2, 2); Emit(s) end.", "中bc", "256"},
      {"DeleteStr", "var s: String; begin s := '中文abc'; DeleteStr(s, 1, 3); Emit(s) end.", "bc", "256"},
      {"Insert", "var s: String; begin s := '中ab'; Insert('文', s, 2); Emit(s) end.", "中文ab", "256"},
      {"Inc", "var i: Integer; begin i := 5; Inc(i); Emit(i); Inc(i, 10); Emit(i) end.", "6|16", "3 3"},
      {"Dec", "var i: Integer; begin i := 5; Dec(i); Emit(i); Dec(i, 10); Emit(i) end.", "4|-6", "3 3"},
      {"Abs", "begin Emit(Abs(-2.5)); Emit(Abs(3)) end.", "2.5|3", "5 5"},
      {"Round", "var i: Integer; begin Emit(Round(2.5)); Emit(Round(3.5)); i := Round(-2.5); Emit(i) end.", "2|4|-2",
       "3 3 3"},
      {"Trunc", "var i: Integer; begin Emit(Trunc(-2.7)); i := Trunc(2.7); Emit(i) end.", "-2|2", "3 3"},
      {"IntToStr", "begin Emit(IntToStr(-123)); Emit(IntToStr(2147483647)) end.", "-123|2147483647", "256 256"},
      {"FloatToStr", "begin Emit(FloatToStr(0.5)); Emit(FloatToStr(1e20)); Emit(FloatToStr(1 / 3)) end.",
       "0.5|1E20|0.333333333333333", "256 256 256"},
      {"CompareText",
       "var i: Integer; begin Emit(CompareText('abc', 'ABD')); Emit(CompareText('ABC', 'abc')); i := CompareText('b', 'A');"
       " Emit(i) end.",
       "-1|0|1", "3 3 3"},
      {"Ord", "begin Emit(Ord('A')); Emit(Ord('中')) end.", "65|20013", "17 3"},
      {"Chr", "begin Emit(Chr(65)); Emit(Chr(20013)) end.", "A|中", "256 256"},
      {"StrToInt", "var i: Integer; begin Emit(StrToInt(' 12')); i := StrToInt('$1F'); Emit(i) end.", "12|31", "3 3"},
      {"StrToInt64", "begin Emit(StrToInt64('9000000000')) end.", "9000000000", "20"},
      {"StrToFloat", "begin Emit(StrToFloat('2.5')) end.", "2.5", "5"},
      {"VarToStr", "var v: Variant; begin v := Null; Emit(VarToStr(v)); Emit(VarToStr(12)) end.", "|12", "256 256"},
      {"NameCase", "begin Emit(NameCase('JOHN SMITH')) end.", "John Smith", "256"},
      {"ValidInt", "begin Emit(ValidInt('12')); Emit(ValidInt('12a')) end.", "True|False", "11 11"},
      {"ValidFloat", "begin Emit(ValidFloat('1.5')); Emit(ValidFloat('x')) end.", "True|False", "11 11"},
      {"Int", "begin Emit(Int(-2.7)); Emit(Int(3.9)) end.", "-2|3", "5 5"},
      {"Frac", "begin Emit(Frac(-2.5)); Emit(Frac(3.25)) end.", "-0.5|0.25", "5 5"},
      {"Sqrt", "begin Emit(Sqrt(2.25)); Emit(Sqrt(16)) end.", "1.5|4", "5 5"},
      {"Sin", "begin Emit(Sin(0.5)) end.", "0.479425538604203", "5"},
      {"Cos", "begin Emit(Cos(0.5)) end.", "0.877582561890373", "5"},
      {"ArcTan", "begin Emit(ArcTan(1)) end.", "0.785398163397448", "5"},
      {"Tan", "begin Emit(Tan(0.5)) end.", "0.54630248984379", "5"},
      {"Exp", "begin Emit(Exp(1)) end.", "2.71828182845905", "5"},
      {"Ln", "begin Emit(Ln(10)) end.", "2.30258509299405", "5"},
  };
  // The table holds every function that has a direct way, and only those.
  std::vector<String> direct, listed;
  {
    auto s = NewTestScript();
    for (int i = 0; i < s->ItemCount(); ++i)
      if (auto* m = dynamic_cast<TfsMethodHelper*>(s->ItemAt(i)); m && m->DirectCall()) direct.push_back(s->ItemName(i));
  }
  for (const TRow& row : rows) listed.push_back(row.Name);
  std::sort(direct.begin(), direct.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(direct, listed);

  for (const TRow& row : rows) {
    auto straight = NewTestScript();
    auto* m = dynamic_cast<TfsMethodHelper*>(straight->LookupName(row.Name));
    ASSERT_NE(m, nullptr) << row.Name;
    const TfsDirectCall call = m->DirectCall();
    const bool pure = m->Pure();
    m->SetOnCall([name = row.Name](TObject*, TClass, const String&, TfsMethodHelper*) {
      ADD_FAILURE() << name << ": its call-back was called where its direct way was to answer";
      return Variant();
    });
    m->SetDirectCall(call);
    m->SetPure(pure);
    const TRun viaDirect = RunSysLib(*straight, row.Source);

    auto calledBack = NewTestScript();
    dynamic_cast<TfsMethodHelper*>(calledBack->LookupName(row.Name))->SetDirectCall(nullptr);
    const TRun viaCallBack = RunSysLib(*calledBack, row.Source);

    EXPECT_EQ(viaDirect.Values, row.Values) << row.Name << ", the direct way";
    EXPECT_EQ(viaDirect.Types, row.Types) << row.Name << ", the direct way";
    EXPECT_EQ(viaCallBack.Values, row.Values) << row.Name << ", the call-back";
    EXPECT_EQ(viaCallBack.Types, row.Types) << row.Name << ", the call-back";
    EXPECT_EQ(viaDirect.Values, viaCallBack.Values) << row.Name;
    EXPECT_EQ(viaDirect.Types, viaCallBack.Types) << row.Name;
  }
}
