// The runtime: PascalScript programs compiled and run end to end, their compile errors, the
// run-line hook, stopping, limits and expression evaluation.
#include "ScriptTestUtil.h"
#include "script/fs_idesignator.h"
#include "script/fs_iexpression.h"
#include "script/fs_iilparser.h"
#include "script/fs_istatements.h"
#include "script/fs_iwatch.h"
#include "script/fs_xml.h"
#include "core/ObjectHandles.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/Format.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// RunScript with the emitted values joined by blanks.
String RunSpaced(TfsScript& S, const String& Source) { return RunScript(S, Source, " "); }

String RunSpaced(const String& Source) {
  auto s = NewTestScript();
  return RunSpaced(*s, Source);
}

// The same in another of the languages (C++Script, BasicScript, JScript).
String RunSpacedIn(const char* Language, const String& Source) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  return RunSpaced(*s, Source);
}

String Join(const std::vector<String>& Parts, const String& Sep) {
  String s;
  for (const String& p : Parts) s += (s.empty() ? String() : Sep) + p;
  return s;
}

void RunSpacedTable(std::initializer_list<TCase> Cases) {
  for (const TCase& c : Cases) EXPECT_EQ(RunSpaced(c.Source), c.Expect) << c.Source;
}

}  // namespace

TEST(ScriptProgram, AssignmentEndToEnd) {
  EXPECT_EQ(RunSpaced("var x: Integer; begin x := 1 + 2; Emit(x) end."), "3");
}

TEST(ScriptProgram, Arithmetic) {
  RunSpacedTable({
      {"begin Emit(2 + 3 * 4); Emit(10 - 4 - 3); Emit(2 * 3 div 4); Emit(7 / 2); Emit(-7 mod 2) end.",
       "14 3 1 3.5 -1"},
      {"begin Emit((2 + 3) * 4); Emit(2 * (3 - 5)); Emit(7 div 2); Emit(-2 * 3) end.", "20 -4 3 -6"},
      {"var a, b, c: Integer; begin a := 2147483647; b := 1; c := a + b; Emit(c) end.", "-2147483648"},
      {"var a, b, c: Variant; begin a := 2147483647; b := 1; c := a + b; Emit(c) end.", "2147483648"},
      {"var m, n, x: Integer; begin m := -2147483647 - 1; n := -1; x := m div n; Emit(x); Emit(m mod n) end.",
       "-2147483648 0"},
      {"var a, b: Integer; begin a := 1; b := 0; Emit(a div b) end.", "raised: 整数被零除"},
      {"var a, b: Integer; begin a := 1; b := 0; Emit(a mod b) end.", "raised: 整数被零除"},
      {"var s: String; begin s := 'ab'; s := s + 'c'; Emit(s); Emit('x' + s) end.", "abc xabc"},
      {"begin Emit(not True); Emit(True and not False); Emit(1 < 2); Emit(3 = 4); Emit(5 xor 3) end.",
       "False True True False 6"},
      {"begin Emit(1 shl 4); Emit(256 shr 4); Emit(6 and 3); Emit(6 or 1) end.", "16 16 2 7"},
      {"var x: Integer; begin x := 5; x := x + 5; Emit(x); x := 2 * x; Emit(x); x := x - 1; Emit(x) end.", "10 20 19"},
      // `x := x op e` on Integers wraps as `c := a op b` does, though it runs as a compound form.
      {"var x, b: Integer; begin x := 2147483647; b := 1; x := x + b; Emit(x); x := x - 1; Emit(x); "
       "x := 65536; x := x * 65536; Emit(x); x := 3; x := 2147483647 + x; Emit(x) end.",
       "-2147483648 2147483647 0 -2147483646"},
      {"var v: Variant; begin v := 2147483647; v := v + 1; Emit(v) end.", "2147483648"},
      // Variants holding Integers widen instead of wrapping, and divide by zero as Integers do.
      {"var a, b: Variant; begin a := -2147483647 - 1; b := -1; Emit(a div b); Emit(a mod b); Emit(a * b); "
       "Emit(a - 1); Emit(a + 0.5); b := 0; Emit(a div b) end.",
       "raised: 整数被零除 after 2147483648 0 2147483648 -2147483649 -2147483647.5"},
      {"var i: Integer; begin i := 7; if (i > 6) and (i < 8) then Emit('in'); while i > 5 do i := i - 1; Emit(i) end.",
       "in 5"},
  });
}

// An if over a comparison answers it itself while both operands hold plain Integers, and through
// the comparison otherwise: every operator, each way round, held and not (a Variant holding a
// float, a text), must choose the branch the comparison's value chooses.
TEST(ScriptProgram, IfComparisons) {
  const char* ops[] = {"<", "<=", ">", ">=", "=", "<>"};
  const char* pairs[] = {"1, 2", "2, 2", "3, 2", "-2147483647 - 1, 2147483647", "2.5, 2", "'a', 'b'"};
  for (const char* op : ops)
    for (const char* pair : pairs) {
      const String cond = String("a ") + op + " b";
      const String source = String("var a, b: Variant;\nprocedure T(x, y: Variant);\nbegin a := x; b := y;\n"
                                   "  if ") + cond + " then Emit('y') else Emit('n');\n  Emit(" + cond +
                            ")\nend;\nbegin T(" + pair + ") end.";
      const String out = RunSpaced(source);
      EXPECT_TRUE(out == "y True" || out == "n False") << source << " gave " << out;
    }
}

TEST(ScriptProgram, Sets) {
  for (int x = 1; x <= 6; ++x) {
    bool in = x == 1 || (x >= 3 && x <= 5);
    String expect = in ? "True True" : "False False";
    EXPECT_EQ(RunSpaced("var x: Integer; s: Variant; begin x := " + IntToStr(x) +
                  "; s := [1, 3..5]; Emit(x in [1, 3..5]); Emit(x in s) end."),
              expect)
        << x;
  }
  EXPECT_EQ(RunSpaced("var c: String; begin c := 'b'; Emit(c in ['a'..'c']); Emit(c in ['x']) end."), "True False");
}

TEST(ScriptProgram, ShortCircuitOnlyForBooleans) {
  const char* prog =
      "var n: Integer; b: %s;\n"
      "function F: Boolean; begin n := n + 1; Result := True end;\n"
      "begin b := False; n := 0; if b and F then Emit('yes'); Emit(n) end.";
  EXPECT_EQ(RunSpaced(Format(prog, {"Boolean"})), "0");
  EXPECT_EQ(RunSpaced(Format(prog, {"Variant"})), "1");
  // JScript keeps every variable and every result of its functions in a Variant: its && and ||
  // read both sides, even beside a Boolean constant, where the typed languages (and Lua) stop
  // at a deciding left side.
  EXPECT_EQ(RunSpacedIn("JScript", "var n = 0, b = false;\nfunction F() { n = n + 1; return true; }\n"
                                   "if (b && F()) Emit(\"yes\");\nb = true || F();\nEmit(n);"),
            "2");
  EXPECT_EQ(RunSpacedIn("C++Script", "int n; bool b;\nbool F() { n = n + 1; return true; }\n"
                                     "{ n = 0; b = false; if (b && F()) Emit(\"yes\"); b = true || F(); Emit(n); }"),
            "0");
}

// A constant side of "and"/"or" over Booleans settles the answer without the other side, or
// leaves it to the other side alone, as the short-circuit path reads them: F counts its calls.
TEST(ScriptProgram, AConstantSideOfBooleanLogicDecidesAsTheShortCircuitReads) {
  const char* prog =
      "var n, i: Integer; b: Boolean;\n"
      "function F: Boolean; begin n := n + 1; Result := %s end;\n"
      "begin n := 0;\n"
      "  b := False and F; Emit(b); b := True and F; Emit(b); b := F and True; Emit(b);\n"
      "  b := F or False; Emit(b); b := True or F; Emit(b); b := False or F; Emit(b);\n"
      "  Emit(not True); Emit((1 < 2) and True); i := 0; while (i < 3) and True do i := i + 1; Emit(i);\n"
      "  repeat i := i - 1 until (i <= 0) or False; Emit(i); Emit(n) end.";
  EXPECT_EQ(RunSpaced(Format(prog, {"True"})), "False True True True True True False True 3 0 4");
  EXPECT_EQ(RunSpaced(Format(prog, {"False"})), "False False False False True False False True 3 0 4");
  // What the logic leaves is still a value, not the variable: a var parameter given it changes
  // a copy, as with any expression, and b stays True.
  const char* byRef = "procedure P(var x: Boolean); begin x := not x end; var b: Boolean; begin b := True; P(%s); Emit(b) end.";
  EXPECT_EQ(RunSpaced(Format(byRef, {"b and True"})), "True");
  EXPECT_EQ(RunSpaced(Format(byRef, {"b and b"})), "True");
}

// Logic over Variants nested in logic: two Booleans combine as truths, Integers bitwise, at
// every level (6 and 3 = 2, 2 or 8 = 10, 6 xor 3 = 5, not 5 = -6).
TEST(ScriptProgram, NestedLogicOverVariantsKeepsIntegersBitwise) {
  EXPECT_EQ(RunSpaced("var a, b: Variant; begin a := 6; b := 3; Emit((a and b) or 8); Emit(not (a xor b));\n"
                      "  a := True; b := False; Emit(not (a and b) xor b); Emit((a or b) and (b or a)); Emit(not not b) end."),
            "10 -6 True True False");
  // The same assigned, in JScript, where every variable is a Variant: the value stored is the
  // operator's, an Integer where the operands are (6 and 3 = 2, 2 or 8 = 10, not 2 = -3).
  EXPECT_EQ(RunSpacedIn("JScript",
                        "var a = 6, b = 3, t = true, f = false, c;\n"
                        "c = (a && b) || 8; Emit(c); Emit(VarType(c)); c = a && b; Emit(c);\n"
                        "c = !(a && b); Emit(c); c = t && (f || t); Emit(c); c = (t && true) || f; Emit(c);\n"
                        "c = (a > b) && f; Emit(c); c = (true || false) && (t && true) || true; Emit(c);\n"
                        "Emit(VarType(c)); c = t ^ (a < b); Emit(c);\n"
                        "function G(p) { p = p && true; Result = p; }\n"
                        "Emit(G(6)); Emit(G(false)); Emit(VarType(G(true)));"),
            "10 3 2 -3 True True False True 11 True 6 False 11");
  // Two Boolean-typed sides stop after a deciding left one, whose value is the answer even when
  // the variable holds another kind; else the right side's value is.
  EXPECT_EQ(RunSpaced("var b: Boolean; v, c: Variant; begin v := 5; b := v; c := b or False; Emit(c);\n"
                      "  v := 0; b := v; c := b or False; Emit(c); c := b and True; Emit(c); c := b or (v = 0); Emit(c) end."),
            "5 False 0 True");
}

TEST(ScriptProgram, Loops) {
  RunSpacedTable({
      {"var i: Integer; begin for i := 1 to 0 do Emit(i) end.", ""},
      {"var i: Integer; begin for i := 3 downto 1 do Emit(i) end.", "3 2 1"},
      {"var i: Integer; begin for i := 1 to 10 do ; Emit(i) end.", "10"},
      {"var i: Integer; begin for i := 2147483646 to 2147483647 do Emit(i) end.", "2147483646 2147483647"},
      {"var i: Integer; begin for i := -2147483647 downto -2147483647 - 1 do Emit(i) end.", "-2147483647 -2147483648"},
      {"var i, n: Integer; begin n := 3; for i := 1 to n do begin n := 10; Emit(i) end end.", "1 2 3"},
      {"var i: Integer; begin i := 0; while i < 3 do begin i := i + 1; Emit(i) end end.", "1 2 3"},
      {"var i: Integer; begin i := 0; repeat i := i + 1 until i >= 3; Emit(i) end.", "3"},
      {"var i, j: Integer; begin for i := 1 to 2 do for j := 1 to 3 do begin if j = 2 then break; Emit(i * 10 + j) end end.",
       "11 21"},
      {"var i: Integer; begin i := 0; repeat i := i + 1; if i < 3 then continue; Emit(i) until i >= 3; Emit('end') end.",
       "3 end"},
      {"var i: Integer; begin for i := 1 to 5 do begin if i mod 2 = 0 then continue; Emit(i) end end.", "1 3 5"},
      {"procedure P; var i: Integer; begin for i := 1 to 5 do try if i = 2 then exit; Emit(i) finally Emit('f') end; "
       "Emit('after') end; begin P; Emit('out') end.",
       "1 f f out"},
      {"var x: Integer; begin case 2 of 1: Emit('one'); 2, 3: Emit('two'); else Emit('else') end; "
       "case 9 of 1..5: Emit('low') else Emit('other') end end.",
       "two other"},
      {"var x: Integer; begin x := 1; if x = 1 then Emit('a') else Emit('b'); if x = 2 then Emit('c') else Emit('d') end.",
       "a d"},
  });
}

// A loop's bound worked out from variables (k * 2 + 1) is the one they give at each test: a
// body that changes one of them, gives it a value of another kind, or recurses into a frame of
// its own moves the loop's end as the condition reads it. The counts worked out by hand.
TEST(ScriptProgram, ALoopsBoundFollowsTheVariablesItIsWorkedOutFrom) {
  struct TLoopCase {
    const char* Language;
    const char* Source;
    const char* Expect;
  };
  const TLoopCase cases[] = {
      // 11 rounds at first; from i = 3 on the end is 21.
      {"PascalScript",
       "var i, k, n: Integer; begin i := 0; k := 5; n := 0; while i < k * 2 + 1 do begin i := i + 1; "
       "if i = 3 then k := 10; n := n + 1 end; Emit(n) end.",
       "21"},
      // The end 3, then 3.5 * 2 - 1 = 6.0 once k holds a Double.
      {"PascalScript",
       "var i, n: Integer; k: Variant; begin i := 0; k := 2; n := 0; repeat i := i + 1; n := n + 1; "
       "if i = 2 then k := 3.5 until i >= k * 2 - 1; Emit(n) end.",
       "6"},
      {"BasicScript",
       "Dim i, k, n\r\ni = 0\r\nk = 5\r\nn = 0\r\nWhile i < k * 2 + 1\r\n  i = i + 1\r\n  If i = 3 Then\r\n"
       "    k = 10\r\n  End If\r\n  n = n + 1\r\nWend\r\nEmit(n)\r\n",
       "21"},
      // 6 rounds at first; from i = 1 on the end is 12.
      {"JScript", "var i, k, n; k = 2; n = 0; for (i = 0; i < k * 3; i++) { if (i == 1) k = 4; n = n + 1; } Emit(n);",
       "12"},
      // The end falls as i rises: i = 5 meets k = 5.
      {"C++Script", "int i, k, n; { i = 0; k = 10; n = 0; do { i++; k = k - 1; n = n + 1; } while (i < k + 0); Emit(n); }",
       "5"},
      // Each frame's m is its own: F(0) = 1, F(1) = 3 + F(0), F(2) = 5 + F(1).
      {"JScript",
       "function F(d) { var i, m, c; m = d * 2 + 1; c = 0; for (i = 0; i < m * 1 + 0; i++) { c = c + 1; "
       "if (d > 0 && i == 0) c = c + F(d - 1); } return c; } Emit(F(2));",
       "9"},
      {"PascalScript",
       "function F(d: Integer): Integer; var i, m, c: Integer; begin m := d * 2 + 1; c := 0; i := 0; "
       "while i < m * 1 + 0 do begin c := c + 1; if (d > 0) and (i = 0) then c := c + F(d - 1); i := i + 1 end; "
       "Result := c end; begin Emit(F(2)) end.",
       "9"},
      // A parameter in the bound, changed by the body: 4 rounds at first, then from i = 2 on 2.
      {"PascalScript",
       "procedure P(m: Integer); var i: Integer; begin i := 0; while i < m * 2 do begin i := i + 1; Emit(i); "
       "if i = 2 then m := 1 end end; begin P(2) end.",
       "1 2"},
  };
  for (const TLoopCase& c : cases) EXPECT_EQ(RunSpacedIn(c.Language, c.Source), c.Expect) << c.Source;
}

// A while or repeat loop whose last statement steps its counter (i := i + 2) steps it as that
// statement does: skipped by a continue or a break before it, widened past 32 bits as the
// Variant rules say. The values worked out by hand.
TEST(ScriptProgram, AWhileOrRepeatSteppedAtItsEnd) {
  EXPECT_EQ(RunSpaced("var i, n: Integer; begin i := 0; n := 0; while i < 10 do begin i := i + 1; "
                      "if i mod 3 = 0 then continue; n := n + i; i := i + 1 end; Emit(n); Emit(i) end."),
            "22 11");
  EXPECT_EQ(RunSpaced("var i: Integer; begin i := 0; repeat i := i + 1; if i = 4 then break; i := i + 2 until i > 20; "
                      "Emit(i) end."),
            "4");
  EXPECT_EQ(RunSpacedIn("BasicScript", "Dim i\r\ni = 0\r\nWhile i < 7\r\n  Emit(i)\r\n  i = i + 3\r\nWend\r\n"),
            "0 3 6");
  EXPECT_EQ(RunSpacedIn("JScript", "var i = 2147483646; while (i < 2147483650) { Emit(i); i = i + 2; }"),
            "2147483646 2147483648");
  EXPECT_EQ(RunSpacedIn("C++Script", "int i; { i = 9; do { Emit(i); i -= 4; } while (i > 0); }"), "9 5 1");
}

// A counting for that steps by more than one (i = i + 3, i = i - 4) visits what the step
// statement gives, and past the Integer range its sum widens as the Variant rules say.
TEST(ScriptProgram, ACountingForSteppedByAConstant) {
  EXPECT_EQ(RunSpacedIn("JScript", "var i; for (i = 1; i <= 10; i = i + 3) Emit(i);"), "1 4 7 10");
  EXPECT_EQ(RunSpacedIn("C++Script", "int i; { for (i = 10; i > 0; i = i - 4) Emit(i); }"), "10 6 2");
  EXPECT_EQ(RunSpacedIn("JScript", "var i, n = 0; for (i = 0; i < 9; i += 2) { if (i == 4) i = 5; n = n + 1; } Emit(n); Emit(i);"),
            "4 9");
  EXPECT_EQ(RunSpacedIn("JScript", "var i; for (i = 2147483640; i <= 2147483647; i = i + 5) Emit(i); Emit(i);"),
            "2147483640 2147483645 2147483650");
}

// Text labels read an Empty selector as the empty text and Null as equal to none of them, as
// the comparison operators do.
TEST(ScriptProgram, TextLabelsTakeEmptyAsTheEmptyTextAndNullAsNone) {
  auto s = NewTestScript();
  s->RegisterVariable("e", "Variant", Variant());
  EXPECT_EQ(RunSpaced(*s, "begin case e of 'x': Emit('x'); '': Emit('empty') else Emit('other') end;"
                          " case Null of '': Emit('empty'); 'Null': Emit('text') else Emit('none') end end."),
            "empty none");
}

TEST(ScriptProgram, TryAndErrors) {
  RunSpacedTable({
      {"var x, z: Integer; begin z := 0; try x := 1 div z; except x := -1; end; Emit(x); Emit('next') end.", "-1 next"},
      {"var z: Integer; begin z := 0; try try Emit(1 div z) finally Emit('f') end except Emit('e') end end.", "f e"},
      {"var z: Integer; begin z := 0; try Emit(1 div z) finally Emit('f') end; Emit('never') end.",
       "raised: 整数被零除 after f"},
      {"var z: Integer; begin z := 0; try Emit(1) except Emit('e') end; Emit(2) end.", "1 2"},
  });
}

// A minus before a constant is worked out once, when the program is built; it gives what the
// minus gives at run time, its type included.
TEST(ScriptProgram, MinusBeforeAConstant) {
  RunSpacedTable({
      {"var x: Integer; begin x := 5; Emit(x * (-2)); Emit(-(3) + 1); Emit(-(-4)); Emit(VarType(-7)) end.",
       "-10 -2 4 3"},
      {"var d: Double; begin d := -2.25; Emit(d); Emit(VarType(-2.25)); Emit((1.5 + 1) / (-2)); "
       "Emit(-0.5 < 0) end.",
       "-2.25 5 -1.25 True"},
      {"var v: Variant; begin v := -2147483647; Emit(v - 1); Emit(VarType(v - 1)) end.", "-2147483648 3"},
  });
}

// An operator over constants is worked out once, when the program is built: it gives what the
// operator gives at run time, its type included; constants the operator refuses still raise
// when, and only when, the run reaches them.
TEST(ScriptProgram, OperatorsOverConstants) {
  RunSpacedTable({
      {"begin Emit(-(-1e+02 * 2.25)); Emit(-0.001 - 0.2 + (-0.125)); Emit(7 mod 3 + 3); Emit(VarType(7 div 2)) end.",
       "225 -0.326 4 3"},
      {"begin Emit(2147483647 + 1); Emit(VarType(2147483647 + 1)); Emit(6 / 4); Emit(VarType(6 / 3)) end.",
       "-2147483648 3 1.5 5"},
      {"begin Emit(1 < 2); Emit(2.5 = 2.5); Emit((1 < 2) and not (3 < 2)); Emit(True xor True); Emit(5 and 3) end.",
       "True True True False 1"},
      {"begin Emit('ab' + 'cd'); Emit(1 shl 40); Emit(-7 mod 3) end.", "abcd 1099511627776 -1"},
      {"var x: Integer; begin x := 0; if x > 0 then Emit(1 div 0); Emit('reached') end.", "reached"},
      {"begin Emit('before'); Emit(1 div 0) end.", "raised: 整数被零除 after before"},
  });
}

// "not" before a comparison turns its answer over; before a Boolean value it is logical, before
// an Integer bitwise, before Null it is Null.
TEST(ScriptProgram, NotOfComparisonsBooleansAndNumbers) {
  RunSpacedTable({
      {"var a, b: Integer; v, n: Variant; f: Boolean; begin a := 1; b := 2; v := 5; n := Null; f := False; "
       "Emit(not (a < b)); Emit(not (a = b)); Emit(not v); Emit(not (v > a) or f); Emit(not f); "
       "Emit(VarType(not n)); Emit(not (n = n)) end.",
       "False True -6 False True 1 False"},
  });
}

// `x := x op e` on a variable or parameter whose value has left 32 bits is computed in place;
// it must give what the Variant rules give `c := a op b`: Int64 while either side is one (also
// back within 32 bits), a float past 64 bits or with a float or text on either side, and the
// target read before the source.
// An accumulator adding an arithmetic of plain Integers ((i * 5 + 2) mod 7) each round: the
// sum widens past 32 bits as the Variant rules say, an Integer operand's product wraps as the
// 32-bit operations do, a Variant one's goes on in 64 bits, and remainders take the dividend's
// sign. The figures are worked out by hand.
TEST(ScriptProgram, AnAccumulatorOfIntegerArithmeticFollowsTheVariantRules) {
  RunSpacedTable({
      {"var x: Variant; i: Integer; begin x := 2147483640; for i := 1 to 3 do x := x + ((i * 5 + 2) mod 7); "
       "Emit(x); Emit(VarType(x)) end.",
       "2147483648 20"},
      {"var x: Variant; i: Integer; begin x := 0; i := 100000; x := x + ((i * i) mod 1000007); Emit(x) end.", "55538"},
      {"var x, i: Variant; begin x := 0; i := 100000; x := x + ((i * i) mod 1000007); Emit(x) end.", "930007"},
  });
  EXPECT_EQ(RunSpacedIn("JScript", "var x = 0, i; for (i = -3; i <= -1; i++) x = x + ((i * 2 + 1) % 4); Emit(x);"), "-5");
  EXPECT_EQ(RunSpacedIn("JScript", "var x = 2147483647, i = 3; x = x + (i * 2 - 5); Emit(x);"), "2147483648");
  EXPECT_EQ(RunSpacedIn("BasicScript", "Dim x, i\r\nx = 7\r\nFor i = 1 To 4\r\n  x = x + ((i * 3 - 20) Mod 6)\r\nNext\r\n"
                                       "Emit(x)\r\n"),
            "-7");
}

TEST(ScriptProgram, IntegersPastThirtyTwoBitsFollowTheVariantRules) {
  RunSpacedTable({
      {"var v, c: Variant; begin v := 2147483647; v := v + 1; Emit(v); Emit(VarType(v)); v := v - 1; Emit(v); "
       "Emit(VarType(v)); c := 2147483647; c := 1 + c; c := -1 + c; Emit(VarType(c)) end.",
       "2147483648 20 2147483647 20 20"},
      {"var v, w: Variant; i: Integer; begin v := 2147483647; v := v * 2147483647; Emit(v); w := v; "
       "v := v * 2; Emit(v); Emit(VarType(v)); w := w * 4; Emit(VarType(w)); i := 3; v := w; v := v - i; "
       "Emit(VarType(v)) end.",
       "4611686014132420609 9223372028264841218 20 5 5"},
      {"var v, d: Variant; begin v := 65536; v := v * 65536; Emit(VarType(v)); d := 0.5; v := v + d; Emit(v); "
       "Emit(VarType(v)); v := 65536; v := v * 65536; v := v + '1'; Emit(v); Emit(VarType(v)); v := v * Null; "
       "Emit(VarType(v)) end.",
       "20 4294967296.5 5 4294967297 5 1"},
      {"var v, w: Variant; begin v := 65536; v := v * 65536; w := v; v := v + v; Emit(v); Emit(w); v := v - w; Emit(v); "
       "Emit(VarType(v)); w := 2; v := v * w; Emit(v) end.",
       "8589934592 4294967296 4294967296 20 8589934592"},
      {"var v: Variant; function F: Integer; begin v := 0; Result := 1 end; begin v := 65536; v := v * 65536; v := v + F; "
       "Emit(v) end.",
       "4294967297"},
      {"function P(p: Variant): Variant; begin p := p + 1; p := p * 3; Result := p end; "
       "var v: Variant; begin v := 65536; v := v * 65536; Emit(P(v)); Emit(v) end.",
       "12884901891 4294967296"},
      {"var v: Variant; i: Integer; begin v := -2147483647; for i := 1 to 3 do v := v - 1; Emit(v); Emit(VarType(v)); "
       "v := v + 1; Emit(VarType(v)) end.",
       "-2147483650 20 20"},
      // An Int64 accumulator stepped by an Integer up to and past 64 bits, an Integer one past 32.
      {"var v: Variant; i: Integer; begin v := 9223372036854775806; i := 1; v := v + i; Emit(v); Emit(VarType(v)); "
       "v := v + i; Emit(VarType(v)); v := 2147483646; v := v + i; Emit(VarType(v)); v := v + i; Emit(v); "
       "Emit(VarType(v)) end.",
       "9223372036854775807 20 5 3 2147483648 20"},
      // A plain Integer target is read before a source that stores into it.
      {"var v: Variant; function F: Integer; begin v := 0; Result := 1 end; begin v := 5; v := v + F; Emit(v); "
       "v := 5; v := v + (F + 0.5); Emit(v); v := 2147483647; v := v + F; Emit(v); Emit(VarType(v)) end.",
       "6 6.5 2147483648 20"},
      {"var i: Integer; function F: Integer; begin i := 100; Result := 1 end; begin i := 2147483647; i := i + F; "
       "Emit(i) end.",
       "-2147483648"},
  });
}

TEST(ScriptProgram, RoutinesAndCalls) {
  RunSpacedTable({
      {"function F(n: Integer): Integer; begin if n = 0 then Result := 1 else Result := n * F(n - 1) end; "
       "begin Emit(F(5)) end.",
       "120"},
      {"procedure Inc2(var a: Integer); begin a := a + 2 end; var x: Integer; "
       "begin x := 1; Inc2(x); Emit(x); Inc2(5); Inc2(x + 1); Emit(x) end.",
       "3 3"},
      {"function G(a: Integer; b: Integer = 7): Integer; begin Result := a + b end; begin Emit(G(1)); Emit(G(1, 2)) end.",
       "8 3"},
      {"procedure P(a, b: Integer); begin Emit(a); Emit(b) end; begin P(1, 2) end.", "1 2"},
      {"var s: String; begin s := 'abc'; Emit(s[2]); s[2] := 'xyz'; Emit(s) end.", "b axc"},
      {"var a: array[1..3] of Integer; i: Integer; begin for i := 1 to 3 do a[i] := i * i; Emit(a[1] + a[2] + a[3]) end.",
       "14"},
      {"var a: array[0..1, 0..1] of Integer; begin a[1, 0] := 5; Emit(a[1, 0]) end.", "5"},
      {"var v: Variant; begin v := 'hello'; Emit(v[2]) end.", "e"},
      {"procedure Early; begin Emit(1); exit; Emit(2) end; begin Early; Emit(3) end.", "1 3"},
      {"function F(var r: Integer): Integer; begin r := 9; Result := r + 1 end; var x: Integer; begin Emit(F(x)); Emit(x) end.",
       "10 9"},
      // A procedure with var parameters called as a statement: the values go back after the
      // call, in order (the same variable twice takes the last), into variables, elements and
      // texts; a call that raises writes nothing back.
      {"procedure Sw(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t end;\n"
       "procedure Sh(var a, b: Integer); begin a := a + 1; b := b + 10 end;\n"
       "procedure Ap(var s: String); begin s := s + '!' end;\n"
       "procedure Rz(var a: Integer); begin a := 99; RaiseException('x') end;\n"
       "var x, y: Integer; s: String; ar: array[0..1] of Integer;\n"
       "begin x := 1; y := 2; Sw(x, y); Emit(x); Emit(y); Sh(x, x); Emit(x); ar[0] := 5; ar[1] := 6; Sw(ar[0], ar[1]);"
       " Emit(ar[0]); Emit(ar[1]); Sw(ar[0], x); Emit(ar[0]); Emit(x); s := 'a'; Ap(s); Ap(s); Emit(s);"
       " try Rz(x) except Emit(x) end end.",
       "2 1 12 6 5 12 6 a!! 6"},
      // A recursive call keeps the caller's locals, parameters and Result, of every type.
      {"function Sum(n: Integer): Integer; var k: Integer; begin k := n * 10; "
       "if n > 0 then Result := Sum(n - 1) + k else Result := 0; Emit(k) end; begin Emit(Sum(3)) end.",
       "0 10 20 30 60"},
      {"function D(n: Integer): Integer; begin if n > 0 then begin n := n - 1; Result := D(n) + n end "
       "else Result := 0 end; begin Emit(D(3)) end.",
       "3"},
      {"function R(n: Integer): String; var s: String; begin if n = 0 then s := 'a' else if n = 1 then s := 'b' "
       "else s := 'c'; if n > 0 then Result := R(n - 1) + s else Result := s end; begin Emit(R(2)) end.",
       "abc"},
      {"procedure Count(n: Integer; var c: Integer); begin if n > 0 then begin c := c + 1; Count(n - 1, c) end end; "
       "var x: Integer; begin x := 0; Count(4, x); Emit(x) end.",
       "4"},
      // Each call starts from the initial values while the caller's come back after it.
      {"function F(n: Integer): Integer; var k: Integer = 5; begin k := k + n; "
       "if n > 0 then Result := F(n - 1) + k else Result := k; Emit(k) end; begin Emit(F(2)) end.",
       "5 6 7 18"},
      {"function G(n: Integer): Variant; var v: Variant = 'i'; begin Emit(v); if n > 0 then begin v := 'b'; "
       "Result := G(n - 1) + v end else begin v := 'a'; Result := v end end; "
       "begin Emit(G(1)) end.",
       "i i ab"},
  });
}

// `s := s + e` appends to s's own text: every other holder of the text keeps what it had, and
// the value is what the Variant rules give, the target read before the source.
TEST(ScriptProgram, AppendingToATextChangesThatVariableAlone) {
  RunTable({
      {"var s, t: String; i: Integer; begin s := ''; for i := 1 to 5 do s := s + IntToStr(i); Emit(s) end.", "12345"},
      {"var s, t: String; begin s := 'ab'; t := s; s := s + 'c'; Emit(t); Emit(s) end.", "ab|abc"},
      {"var s: String; v: Variant; begin s := 'ab'; v := s; s := s + 'c'; v := v + 'd'; Emit(s); Emit(v) end.",
       "abc|abd"},
      {"const K = 'k'; var s: String; begin s := K; s := s + 'x'; Emit(K); Emit(s) end.", "k|kx"},
      {"var s: String; begin s := 'ab'; s := s + s; s := s + s; Emit(s) end.", "abababab"},
      {"var v: Variant; begin v := '5'; v := v + 1; Emit(v) end.", "6"},
      {"var s: String; begin s := 'a'; s := s + Null; Emit(s = '') end.", "True"},
      // A source that assigns the target: the sum takes the text the target had before.
      {"var s: String; function F: String; begin s := 'zz'; Result := 'y' end; "
       "begin s := 'a'; s := s + F; Emit(s) end.",
       "ay"},
      {"var v: Variant; function F: String; begin v := 'zz'; Result := 'y' end; "
       "begin v := 'a'; v := v + F; Emit(v) end.",
       "ay"},
      // Locals and parameters, recursion keeping the caller's text.
      {"function R(n: Integer; p: String): String; var s: String; begin s := 'x'; p := p + IntToStr(n); "
       "if n > 0 then s := s + R(n - 1, p); Result := s + p end; begin Emit(R(2, '-')) end.",
       "xxx-210-21-2"},
      {"function F: String; begin Result := 'r'; Result := Result + 's' end; begin Emit(F + F) end.", "rsrs"},
  });
}

TEST(ScriptProgram, Objects) {
  RunSpacedTable({
      {"var o: TTestObj; begin o := TTestObj.Create(nil); o.Caption := 'c'; Emit(o.Caption); Emit(o.Twice(21)); "
       "o[3] := 'three'; Emit(o[3]); Emit(o.Items[3]); o.Free end.",
       "c 42 three three"},
      {"var o: TTestObj; begin o := TTestObj.Create(nil); with o do begin Caption := 'w'; Emit(Twice(2)) end; "
       "Emit(o.Caption); o.Free end.",
       "4 w"},
      {"var o: TObject; begin o := TTestChild.Create(nil); Emit(o is TTestObj); Emit(o is TTestChild); "
       "o := nil; Emit(o is TTestObj) end.",
       "True True False"},
      {"var v: Variant; begin v := TTestObj.Create(nil); v.Caption := 'late'; Emit(v.Caption) end.", "late"},
      // A property of 64 bits in an Integer sum: its value while it fits, an overflow past it;
      // the property itself keeps what was written.
      {"var o: TComponent; n: Integer; v: Variant; begin o := TComponent.Create(nil); o.Tag := 40; n := o.Tag + 2; "
       "Emit(n); v := 4000000000; o.Tag := v; try n := o.Tag + 1; Emit(n) except Emit('overflow') end; Emit(o.Tag); "
       "o.Tag := -7; n := o.Tag - 1; Emit(n); o.Free end.",
       "42 overflow 4000000000 -8"},
  });
}

// A name alone, the operand or target the front end writes as one element, reads what it
// names: a property of a with-statement's object, a function called without brackets, a field
// of a with-statement's Variant bound late, a Variant, a constant of the modules.
TEST(ScriptProgram, ANameAloneReadsWhatItNames) {
  RunSpacedTable({
      {"var o: TTestObj; s: String; begin o := TTestObj.Create(nil); o.Caption := 'c';\n"
       "  with o do begin s := Caption; Emit(s); Emit(Caption); Emit((Caption)); Caption := 'd' end; Emit(o.Caption); o.Free end.",
       "c c c d"},
      {"var n: Integer; function F: Integer; begin Result := 7 end; procedure P; begin Emit('p') end;\n"
       "begin n := F; Emit(n); Emit(F); Emit(F + 1); P end.",
       "7 7 8 p"},
      {"var v: Variant; s: String; begin v := TTestObj.Create(nil);\n"
       "  with v do begin Caption := 'late'; s := Caption; Emit(s); Emit(Caption) end; Emit(v.Caption) end.",
       "late late late"},
      {"var v, w: Variant; begin v := 'a'; w := v; Emit(w); v := 2; w := v; Emit(w + 1) end.", "a 3"},
      {"var b: Boolean; begin b := True; Emit(b); b := False; Emit(b) end.", "True False"},
  });
}

TEST(ScriptProgram, CompileErrors) {
  RunSpacedTable({
      {"begin x := 1; end.", "error: Undeclared identifier: 'x' at 1:8"},
      {"var s: String; begin s := 1 end.", "error: Incompatible types: 'String', 'Integer' at 1:28"},
      {"var i: Integer; begin i := 1.5 end.", "error: Incompatible types: 'Integer', 'Extended' at 1:31"},
      {"const c = 1; begin c := 2 end.", "error: Left side cannot be assigned to at 1:21"},
      {"var s: String; begin for s := 1 to 2 do ; end.", "error: For loop variable must be numeric variable at 1:27"},
      {"procedure P(a: Integer); begin end; begin P end.", "error: Not enough actual parameters at 1:44"},
      {"procedure P; begin end; begin P(1) end.", "error: Too many actual parameters at 1:32"},
      {"var s: String; begin s.Foo := 1 end.", "error: Strings doesn't have properties or methods at 1:27"},
      {"var i: Integer; begin i[0] := 1 end.", "error: Array type required at 1:25"},
      {"var i: Integer; begin with i do Emit(1); end.", "error: Class type required at 1:29"},
      {"var a: Variant; begin a := 'x' + 1 end.", "error: Incompatible types at 1:33"},
      {"var x: Integer; x: String; begin end.", "error: Identifier redeclared: 'x' at 1:18"},
      {"var x: TNoSuchType; begin end.", "error: Unknown type: 'TNoSuchType' at 1:6"},
      {"var o: TTestObj; begin o.NoMember := 1 end.", "error: Undeclared identifier: 'NoMember' at 1:34"},
      {"var b: Boolean; begin b := True + True end.", "error: Incompatible types at 1:34"},
      // A name alone inside a with-statement, looked for among the object's members first, is
      // reported at its end as anywhere: an assignment's target, an expression, one in brackets.
      {"var o: TTestObj; begin o := nil; with o do z := 1 end.", "error: Undeclared identifier: 'z' at 1:45"},
      {"var o: TTestObj; x: Integer; begin o := nil; with o do x := y end.", "error: Undeclared identifier: 'y' at 1:62"},
      {"var o: TTestObj; x: Integer; begin o := nil; with o do x := (w) + 1 end.",
       "error: Undeclared identifier: 'w' at 1:63"},
  });
}

TEST(ScriptProgram, MacroArgumentsArriveAsSourceText) {
  auto s = NewTestScript();
  s->RegisterFunction("macrofunction M(a: Variant): Variant",
                      [](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return Caller->ParamValue(0); });
  EXPECT_EQ(RunSpaced(*s, "var a, b: Integer; begin Emit(M(a + b)); Emit(M( 1  *  2 )) end."), "a + b 1  *  2");
  // Texts longer than a String holds in itself, and longer than the blocks a compile lays
  // side by side (they come from the heap).
  String longer = "a + b * (a - b) div 3";
  String longest = "a";
  while (longest.size() < 10000) longest += " + b";
  auto t = NewTestScript();
  t->RegisterFunction("macrofunction M(a: Variant): Variant",
                      [](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return Caller->ParamValue(0); });
  EXPECT_EQ(RunSpaced(*t, "var a, b: Integer; begin Emit(M(" + longer + ")); Emit(M(" + longest + ")) end."),
            longer + " " + longest);
  // A class's macro method receives its argument's text as well, nested in a call or not; a
  // plain function's argument beside it, and one inside the macro's argument, its value.
  auto u = NewTestScript();
  u->LookupClass("TTestObj")->RegisterMethod(
      "macrofunction Said(a: Variant): Variant",
      [](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return Caller->ParamValue(0); });
  EXPECT_EQ(RunSpaced(*u, "var o: TTestObj; a: Integer; begin a := 4; o := TTestObj.Create(nil);\n"
                          "  Emit(o.Said(a  * 2)); Emit(IntToStr(a * 2)); Emit(o.Said(IntToStr(a) + 'x')) end."),
            "a  * 2 8 IntToStr(a) + 'x'");
}

TEST(ScriptProgram, PositionsAndSourceTextsCountCharactersNotBytes) {
  auto s = NewTestScript();
  s->RegisterFunction("macrofunction M(a: Variant): Variant",
                      [](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return Caller->ParamValue(0); });
  EXPECT_EQ(RunSpaced(*s, "var a: String; begin a := 'x'; Emit(M('中文' + a)); Emit(M(a + 'b')) end."),
            "'中文' + a a + 'b'");
  s->DiscardProgram();
  EXPECT_EQ(RunSpaced(*s, "var t: String; begin t := '中文'; x := 1 end."), "error: Undeclared identifier: 'x' at 1:34");
  s->DiscardProgram();
  EXPECT_EQ(RunSpaced(*s, "var t: String; begin t := 'ab'; x := 1 end."), "error: Undeclared identifier: 'x' at 1:34");
  // A text with Chinese on some lines only: columns by characters on those, and on the lines
  // before and after them as on any. (An undeclared name is reported at its end, as above.)
  const struct {
    const char* Source;
    const char* Result;
  } lines[] = {
      {"var t: String;\nbegin t := '中文';\n  x := 1 end.", "error: Undeclared identifier: 'x' at 3:4"},
      {"var t: String;\nbegin t := '中文'; x := 1\nend.", "error: Undeclared identifier: 'x' at 2:19"},
      {"var t: String;\nbegin t := 'ab';\n  x := 1 end.", "error: Undeclared identifier: 'x' at 3:4"},
      {"var t: String;\nbegin\n  x := 1;\n  t := '中文' end.", "error: Undeclared identifier: 'x' at 3:4"},
      {"var a: String;\nbegin a := '中';\n Emit(M(a + 'b')) end.", "a + 'b'"},
      {"var a: String;\nbegin a := '中'; Emit(M('文' + a)) end.", "'文' + a"},
      {"var a: String;\nbegin a := '中'; Emit(M('文' + a));\n  Emit(M(a  +  'b')) end.", "'文' + a a  +  'b'"},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Source);
    auto m = NewTestScript();
    m->RegisterFunction("macrofunction M(a: Variant): Variant",
                        [](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return Caller->ParamValue(0); });
    EXPECT_EQ(RunSpaced(*m, l.Source), l.Result);
  }
}

TEST(ScriptProgram, LateBindingFollowsTheValuesClass) {
  // The same designator meets objects of different classes: each is resolved by its own class.
  const char* prog =
      "var v: Variant; i: Integer; a, b: TComponent;\n"
      "begin a := TComponent.Create(nil); a.Name := 'first'; b := TTestChild.Create(nil); b.Name := 'second';\n"
      "  for i := 1 to 2 do begin if i = 1 then v := a else v := b; Emit(v.Name) end;\n"
      "  for i := 1 to 2 do begin if i = 1 then v := b else v := a; Emit(v.Extra) end;\n"
      "end.";
  EXPECT_EQ(RunSpaced(prog), "raised: Undeclared identifier: 'Extra' after first second 0");
}

TEST(ScriptProgram, ASecondVariantStepBindsLateAgain) {
  // `v.Partner` is late bound on v; Partner answers a Variant, so `.Name` and `.Extra` bind
  // late once more, each time by the class of the object Partner answers then.
  auto s = NewTestScript();
  s->LookupClass("TTestObj")->RegisterMethod(
      "function Partner: Variant", [](TObject* Instance, TClass, const String&, TfsMethodHelper*) {
        return Variant(static_cast<Integer>(static_cast<TComponent*>(Instance)->Tag()));
      });
  const char* prog =
      "var v, w: Variant; i: Integer; a: TTestObj; b, c: TComponent;\n"
      "begin a := TTestObj.Create(nil); b := TTestChild.Create(nil); b.Name := 'child';\n"
      "  c := TComponent.Create(nil); c.Name := 'comp'; v := a;\n"
      "  for i := 1 to 3 do begin if i = 2 then w := b else w := c; a.Tag := w; Emit(v.Partner.Name) end;\n"
      "  w := b; a.Tag := w; v.Partner.Name := 'renamed'; Emit(b.Name);\n"
      "  for i := 1 to 2 do begin if i = 1 then w := b else w := c; a.Tag := w; Emit(v.Partner.Extra) end;\n"
      "end.";
  EXPECT_EQ(RunSpaced(*s, prog), "raised: Undeclared identifier: 'Extra' after comp child comp renamed 0");
  // A step that answers no object cannot be followed.
  s->DiscardProgram();
  EXPECT_EQ(RunSpaced(*s, "var v: Variant; a: TTestObj; begin a := TTestObj.Create(nil); v := a; "
                          "Emit(v.Partner.Name) end."),
            "raised: Class type required");
}

namespace {

// Keeps each position the run-line hook reports in Lines; at StopAt (when given) asks the run to
// stop.
void RecordRunLines(TfsScript& S, std::vector<String>& Lines, const char* StopAt = nullptr) {
  S.SetOnRunLine(TfsRunLineEvent::Lambda([&Lines, StopAt](TfsScript* Sender, const String&, const String& Pos) {
    Lines.push_back(Pos);
    if (StopAt && Pos == StopAt) Sender->StopRun();
  }));
}

// A program run once reporting every line, then again stopped at the line StopAt: what it
// emitted and the lines it reported each time, and that the stopped run has ended.
void ExpectRunLinesAndStop(const char* Prog, const char* Out, const char* Lines, const char* StopAt,
                           const char* OutStopped, const char* LinesStopped) {
  auto s = NewTestScript();
  std::vector<String> lines;
  RecordRunLines(*s, lines);
  EXPECT_EQ(RunSpaced(*s, Prog), Out);
  EXPECT_EQ(Join(lines, " "), Lines);
  lines.clear();
  RecordRunLines(*s, lines, StopAt);
  s->DiscardProgram();
  EXPECT_EQ(RunSpaced(*s, Prog), OutStopped);
  EXPECT_EQ(Join(lines, " "), LinesStopped);
  EXPECT_FALSE(s->Running());
  s->SetOnRunLine(nullptr);
}

}  // namespace

TEST(ScriptProgram, RunLinesAndStop) {
  auto s = NewTestScript();
  std::vector<String> lines;
  RecordRunLines(*s, lines);
  EXPECT_EQ(RunSpaced(*s, "var i: Integer;\nbegin\n  for i := 1 to 2 do\n  begin\n    if i = 2 then\n      break;\n"
                          "    Emit(i)\n  end\nend."),
            "1");
  // for, then per round: if (and in round 2 nothing else: break reports no line), Emit.
  EXPECT_EQ(Join(lines, " "), "3:3 5:5 7:5 5:5");

  lines.clear();
  RecordRunLines(*s, lines, "3:3");
  s->DiscardProgram();
  EXPECT_EQ(RunSpaced(*s, "begin\n  Emit(1);\n  Emit(2);\n  Emit(3)\nend."), "1");
  EXPECT_EQ(Join(lines, " "), "2:3 3:3");
  EXPECT_FALSE(s->Running());

  s->SetOnRunLine(nullptr);
  s->DiscardProgram();
  EXPECT_EQ(RunSpaced(*s, "var z: Integer; begin z := 0; Emit(1 div z) end."), "raised: 整数被零除");
  EXPECT_FALSE(s->Running());
}

// A raise that a try/except of its routine catches reports its line as the call did, and a stop
// asked for at that line keeps it from raising: the handler does not run and nothing after it.
TEST(ScriptProgram, RunLinesAndStopAtACaughtRaise) {
  const char* prog =
      "var i: Integer;\n"
      "begin\n"
      "  for i := 1 to 2 do\n"
      "    try\n"
      "      if i = 2 then\n"
      "        RaiseException('x');\n"
      "      Emit(i)\n"
      "    except\n"
      "      Emit('e')\n"
      "    end;\n"
      "  Emit('end')\n"
      "end.";
  // for; round 1: try, if, Emit; round 2: try, if, the raise, the handler's Emit; then Emit.
  ExpectRunLinesAndStop(prog, "1 e end", "3:3 4:5 5:7 7:7 4:5 5:7 6:9 9:7 11:3", "6:9", "1",
                        "3:3 4:5 5:7 7:7 4:5 5:7 6:9");
}

// A loop whose body can call nothing (assignments to plain variables from constants, plain
// variables and arithmetic over them) gives what its statements give: Integers wrap at 32 bits,
// Variants widen to Int64, a text or a Double in a slot is joined or added, a statement's error
// is raised, a bound the body moves ends the loop where the condition reads it, and each frame of
// a recursive routine counts in its own locals. A run-line hook sees every statement of every
// round, and a stop it asks for ends the loop there. The values worked out by hand.
TEST(ScriptProgram, ALoopThatCallsNothingRunsAsItsStatements) {
  RunSpacedTable({
      // 2147483600 + 100 - 2^32, -2147483600 - 100 + 2^32, 65537 * 65537 - 2^32.
      {"var i, x, y, z: Integer; begin x := 2147483600; y := -2147483600; z := 65537; "
       "for i := 1 to 100 do begin x := x + 1; y := y - 1 end; "
       "i := 0; while i < 1 do begin z := z * 65537; i := i + 1 end; Emit(x); Emit(y); Emit(z) end.",
       "-2147483596 2147483596 131073"},
      // 100 rounds up, then 25 down by 4: 3 to the 25th.
      {"var i: Integer; v, w: Variant; begin v := 2147483600; w := 1; i := 0; "
       "while i < 100 do begin v := v + 1; i := i + 1 end; repeat w := w * 3; i := i - 4 until i <= 0; "
       "Emit(v); Emit(VarType(v)); Emit(w) end.",
       "2147483700 20 847288609443"},
      {"var i: Integer; s, d: Variant; begin s := ''; d := 0; "
       "for i := 3 downto 1 do begin s := s + 'ab'; d := d + 0.25 end; Emit(s); Emit(d) end.",
       "ababab 0.75"},
      {"var i, k, s: Integer; begin k := 0; s := 0; for i := 1 to 3 do s := s + i mod k; Emit(s) end.",
       "raised: 整数被零除"},
      // Round n leaves i = n, k = 10 - n: the test fails first at 7 < 6.
      {"var i, k: Integer; begin i := 0; k := 10; while i < k * 2 do begin i := i + 1; k := k - 1 end; "
       "Emit(i); Emit(k) end.",
       "7 3"},
      // F(4) = 10 + F(3) = 10 + 6 + 3 + 1 + 0.
      {"function F(d: Integer): Integer; var i, c: Integer; begin c := 0; for i := 1 to d do c := c + i; "
       "if d > 0 then Result := c + F(d - 1) else Result := c end; begin Emit(F(4)) end.",
       "20"},
  });
  // JScript's variables are Variants: 0, 2, 4, 0, 2 and 2147483646 + 5 past 32 bits.
  EXPECT_EQ(RunSpacedIn("JScript", "var i = 0, s = 0, t = 2147483646; "
                                   "while (i < 5) { s = s + i % 3 * 2; t = t + 1; i = i + 1; } Emit(s); Emit(t);"),
            "8 2147483651");
  // The counting for of C++Script and JScript and BasicScript's For: each frame counts in its own
  // locals (F(4) = 20 as above); 1 + 9 + 25 + 49 + 81 less 5; 10, 7, 4 and 1 doubled.
  EXPECT_EQ(RunSpacedIn("JScript", "function F(d) { var i, c; c = 0; for (i = 1; i <= d; i++) c = c + i; "
                                   "if (d > 0) return c + F(d - 1); return c; } Emit(F(4));"),
            "20");
  EXPECT_EQ(RunSpacedIn("C++Script", "int i, s; { s = 0; for (i = 1; i < 10; i = i + 2) { s = s + i * i; s = s - 1; } "
                                     "Emit(s); }"),
            "160");
  EXPECT_EQ(RunSpacedIn("BasicScript", "Function F(d)\r\n  Dim i, c\r\n  c = 0\r\n  For i = 1 To d\r\n    c = c + i\r\n"
                                       "  Next\r\n  If d > 0 Then\r\n    c = c + F(d - 1)\r\n  End If\r\n  Return c\r\n"
                                       "End Function\r\nDim j, s\r\ns = 0\r\nFor j = 10 To 1 Step -3\r\n  s = s + j * 2\r\n"
                                       "Next\r\nEmit(F(4))\r\nEmit(s)\r\n"),
            "20 44");
  const char* prog = "var i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to 2 do\n  begin\n    s := s + i;\n"
                     "    s := s * 2\n  end;\n  Emit(s)\nend.";
  ExpectRunLinesAndStop(prog, "8", "3:3 4:3 6:5 7:5 6:5 7:5 9:3", "7:5", "", "3:3 4:3 6:5 7:5");
}

TEST(ScriptProgram, RunawayRecursionAndEndlessLoops) {
  EXPECT_EQ(RunSpaced("procedure P; begin P; end; begin P end."), "raised: 堆栈溢出");
  EXPECT_EQ(RunSpaced("procedure P; begin P; end; begin try P except Emit('caught') end; Emit('on') end."),
            "caught on");
  auto s = NewTestScript();
  s->SetMaxCallDepth(10);
  EXPECT_EQ(RunSpaced(*s, "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := F(n - 1) + 1 end;"
                          " begin Emit(F(9)); Emit(F(10)) end."),
            "raised: 堆栈溢出 after 9");

  auto t = NewTestScript();
  t->SetRunTimeLimit(200);
  EXPECT_EQ(RunSpaced(*t, "begin while 1 = 1 do ; end."), "raised: 脚本运行超过了时间限制");
  t->DiscardProgram();
  EXPECT_EQ(RunSpaced(*t, "var i: Integer; begin i := 0; repeat i := i + 1 until i < 0 end."),
            "raised: 脚本运行超过了时间限制");
}

// A host's watch over a run: called while the script runs however it loops or calls, and a
// stop it asks for ends the run with an error no try/except of the script catches, after the
// finally handlers have run.
TEST(ScriptProgram, AWatchStopsEveryKindOfEndlessRun) {
  struct TCase {
    const char* What;
    const char* Source;
    const char* Expect;
  } cases[] = {
      {"empty loop", "begin while true do ; end.", "raised: 脚本已停止"},
      {"repeat", "begin repeat until false end.", "raised: 脚本已停止"},
      {"counting for ever", "var i: Integer; begin i := 0; repeat i := i + 1 until i = 0 end.", "raised: 脚本已停止"},
      {"calls only", "procedure P(n: Integer); begin if n > 0 then begin P(n - 1); P(n - 1) end end; begin P(60) end.",
       "raised: 脚本已停止"},
      {"caught and looping on", "begin while true do try while true do ; except Emit('caught') end end.",
       "raised: 脚本已停止"},
      {"finally runs", "begin try while true do ; finally Emit('finally') end; Emit('after') end.",
       "raised: 脚本已停止 after finally"},
      {"a loop in a function", "function F: Integer; begin while true do ; end; begin Emit(F) end.",
       "raised: 脚本已停止"},
      {"raising and catching for ever", "begin while true do try while true do RaiseException('x') except end end.",
       "raised: 脚本已停止"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    int checks = 0;
    TfsRunWatch watch(10, [&](long long) { return ++checks >= 3; });
    EXPECT_EQ(RunScript(c.Source), c.Expect);
    EXPECT_EQ(checks, 3);
  }
  // A watch that lets the run go on sees it to its end, with the time the run has taken so far:
  // growing, and never more than the time the test saw pass; outside a watch nothing is called.
  // Many short runs one after another are each short: the time a watch sees is never more than
  // the longest single run took, however many runs went before.
  using TTestClock = std::chrono::steady_clock;
  struct TSeen {
    std::vector<long long> RunMs;
    long long Longest() const { return RunMs.empty() ? 0 : *std::max_element(RunMs.begin(), RunMs.end()); }
  };
  auto sinceMs = [](TTestClock::time_point From) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TTestClock::now() - From).count();
  };
  const char* const kFifthOfASecond =
      "var t: TDateTime; begin t := Now; while Now - t < 0.2 / 86400 do ; Emit('done') end.";
  {
    TSeen one;
    TfsRunWatch watch(1, [&one](long long RunMs) {
      one.RunMs.push_back(RunMs);
      return false;
    });
    const TTestClock::time_point start = TTestClock::now();
    EXPECT_EQ(RunScript(kFifthOfASecond), "done");
    EXPECT_LE(one.Longest(), sinceMs(start) + 1);  // each clock read to the millisecond
    EXPECT_TRUE(std::is_sorted(one.RunMs.begin(), one.RunMs.end()));
  }
  auto p = NewTestScript();
  p->Lines()->SetText("procedure P; var t: TDateTime; begin t := Now; while Now - t < 0.002 / 86400 do ; end; begin end.");
  ASSERT_TRUE(p->CompileSource()) << p->CompileError();
  {
    TSeen many;
    TfsRunWatch watch(1, [&many](long long RunMs) {
      many.RunMs.push_back(RunMs);
      return false;
    });
    long long longestRun = 0;
    // Until the watch has looked in a few times, however slowly the machine lets it.
    while (many.RunMs.size() < 3) {
      const TTestClock::time_point start = TTestClock::now();
      p->InvokeFunction("P", Null());
      longestRun = std::max<long long>(longestRun, sinceMs(start));
    }
    EXPECT_LE(many.Longest(), longestRun + 1);  // each clock read to the millisecond
  }
  int outside = 0;
  {
    TfsRunWatch watch(1, [&](long long) { return ++outside < 0; });
  }
  EXPECT_EQ(RunScript(kFifthOfASecond), "done");
  EXPECT_EQ(outside, 0);
  // The time limit cannot be caught either.
  auto t = NewTestScript();
  t->SetRunTimeLimit(100);
  EXPECT_EQ(RunScript(*t, "begin while true do try while true do ; except end end."),
            "raised: 脚本运行超过了时间限制");
}

TEST(ScriptProgram, EvaluateExpressionAndInvokeFunction) {
  auto s = NewTestScript();
  s->Lines()->SetText("var g: Integer; function Add(a: Integer; b: Integer = 10): Integer; begin Result := a + b end; "
                      "begin g := 5 end.");
  ASSERT_TRUE(s->CompileSource()) << s->CompileError();
  s->RunProgram();
  EXPECT_EQ(s->EvaluateExpression("g * 2 + Add(1, 2)").AsInteger(), 13);
  String error;
  Variant v = s->EvaluateExpression("1 +", error);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(VarToStr(v), error);
  EXPECT_TRUE(s->EvaluateExpression("2 + 2", error) == Variant(4));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(s->InvokeFunction("Add", VarArrayOf({Variant(1)})).AsInteger(), 11);
  EXPECT_EQ(s->InvokeFunction("Add", VarArrayOf({Variant(1), Variant(2), Variant(3)})).AsInteger(), 3);
}

namespace {

// Builds a hand-written intermediate program (the children of `program`) into a fresh script
// and runs it.
String RunIL(const String& Body) {
  auto s = NewTestScript();
  ScriptTestEmitted().clear();
  TfsILParser parser(s.get());
  TStringStream stream("<?xml version=\"1.0\"?><program>" + Body + "<types/></program>");
  parser.ILDoc()->LoadFromStream(&stream);
  parser.BuildProgram();
  if (!s->CompileError().empty()) return "error: " + s->CompileError() + " at " + s->CompileErrorPos();
  try {
    s->RunProgram();
  } catch (const Exception& e) {
    return "raised: " + e.Message();
  }
  return Joined(" ");
}

const char* kVarI = "<var><ident text=\"i\" pos=\"1:1\"/><type text=\"Integer\"/></var>";

String Num(int N) { return "<expr pos=\"1:1\"><number text=\"" + IntToStr(N) + "\"/></expr>"; }
String EmitOf(const String& Name) {
  return "<callstmt pos=\"2:1\"><dsgn><node text=\"Emit\" pos=\"2:5\"/><expr><dsgn><node text=\"" + Name +
         "\"/></dsgn></expr></dsgn></callstmt>";
}

}  // namespace

TEST(ScriptProgram, HandWrittenPositionsReachTheHookUnchanged) {
  // Positions are kept as numbers; texts of any other form must still come back as written,
  // and code lines are marked from either.
  auto s = NewTestScript();
  ScriptTestEmitted().clear();
  std::vector<String> lines;
  s->SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript*, const String&, const String& Pos) { lines.push_back(Pos); }));
  String body;
  for (const char* pos : {"12:3", "07:2", "4:0", "x", "1234567890:1", "9:10"})
    body += String("<callstmt pos=\"") + pos + "\"><dsgn><node text=\"Emit\"/><expr><number text=\"1\"/></expr></dsgn></callstmt>";
  TfsILParser parser(s.get());
  TStringStream stream("<?xml version=\"1.0\"?><program>" + body + "<types/></program>");
  parser.ILDoc()->LoadFromStream(&stream);
  parser.BuildProgram();
  ASSERT_EQ(s->CompileError(), "");
  s->RunProgram();
  EXPECT_EQ(Join(lines, " "), "12:3 07:2 4:0 x 1234567890:1 9:10");
  EXPECT_TRUE(s->IsCodeLine("", 12));
  EXPECT_TRUE(s->IsCodeLine("", 9));
  EXPECT_FALSE(s->IsCodeLine("", 7));  // "07" is no plain line number
  EXPECT_TRUE(s->IsCodeLine("", 4));
}

TEST(ScriptProgram, IntermediateElementsOtherLanguagesWrite) {
  // Basic for with step -2.
  EXPECT_EQ(RunIL(String(kVarI) + "<vbforstmt pos=\"1:1\"><ident text=\"i\"/>" + Num(10) + Num(1) +
                  "<expr><op text=\"unminus\"/><number text=\"2\"/></expr>" + EmitOf("i") + "</vbforstmt>"),
            "10 8 6 4 2");
  // C-style for without a body.
  EXPECT_EQ(RunIL(String(kVarI) + "<cppforstmt pos=\"1:1\"><assignstmt><dsgn><node text=\"i\"/></dsgn>" + Num(0) +
                  "</assignstmt><expr><dsgn><node text=\"i\"/></dsgn><op text=\"&#60;\"/><number text=\"3\"/></expr>"
                  "<callstmt><dsgn><node text=\"i\"/></dsgn><modificator text=\"+\"/></callstmt></cppforstmt>" +
                  EmitOf("i")),
            "3");
  // return x: Result, then exit.
  EXPECT_EQ(RunIL("<function pos=\"1:1\"><name text=\"F\"/><type text=\"Integer\"/><return pos=\"1:5\">" + Num(7) +
                  "</return>" + EmitOf("Result") + "</function>" +
                  "<callstmt><dsgn><node text=\"Emit\"/><expr><dsgn><node text=\"F\"/></dsgn></expr></dsgn></callstmt>"),
            "7");
  // A designator or an expression written as its name alone, as the front end writes a lone
  // name: the designator it stands for, inside a with-statement too.
  EXPECT_EQ(RunIL(String(kVarI) + "<assignstmt><dsgn text=\"i\" pos=\"1:1\" pos1=\"1:2\"/>" + Num(4) + "</assignstmt>" +
                  "<callstmt><dsgn><node text=\"Emit\"/><expr text=\"i\" pos=\"2:6\" pos1=\"2:7\"/></dsgn></callstmt>" +
                  "<var><ident text=\"o\"/><type text=\"TTestObj\"/></var><assignstmt><dsgn text=\"o\"/><expr><new><dsgn>"
                  "<node text=\"TTestObj\"/><expr text=\"nil\"/></dsgn></new></expr></assignstmt>"
                  "<with><dsgn text=\"o\"/><assignstmt><dsgn text=\"Caption\"/><expr><string text=\"'w'\"/></expr>"
                  "</assignstmt></with><with><dsgn text=\"o\"/><callstmt><dsgn><node text=\"Emit\"/><expr text=\"Caption\"/>"
                  "</dsgn></callstmt></with>"),
            "4 w");
  EXPECT_EQ(RunIL("<callstmt><dsgn><node text=\"Emit\"/><expr><dsgn text=\"nosuch\" pos=\"2:6\" pos1=\"2:12\"/></expr>"
                  "</dsgn></callstmt>"),
            "error: Undeclared identifier: 'nosuch' at 2:12");
  // An expression written as its literal alone (`lit`), as the front end writes one, reads as
  // the expression holding the literal: assigned, as an argument, in a set; an error at it is
  // told where the literal ends (`pos1`), as the literal's own element tells it. The same text
  // without `lit` is a name.
  const String emitIn = "<callstmt><dsgn><node text=\"Emit\"/><expr><number text=\"1\"/><op text=\"in\"/><set>"
                        "<expr text=\"0\" lit=\"1\"/><range/><expr text=\"2\" lit=\"1\"/></set></expr></dsgn></callstmt>";
  const struct {
    const char* Body;
    const char* Expect;
  } literals[] = {
      {"<assignstmt><dsgn text=\"i\"/><expr text=\"6\" lit=\"1\"/></assignstmt>", "6 made True"},
      {"<assignstmt><dsgn text=\"i\"/><expr><number text=\"6\"/></expr></assignstmt>", "6 made True"},
      {"<assignstmt><dsgn text=\"i\"/><expr text=\"6\" pos=\"2:6\" pos1=\"2:7\"/></assignstmt>",
       "error: Undeclared identifier: '6' at 2:7"},
      {"<assignstmt><dsgn text=\"i\"/><expr text=\"'a'\" lit=\"1\" pos=\"2:6\" pos1=\"2:9\"/></assignstmt>",
       "error: Incompatible types: 'Integer', 'String' at 2:9"},
      {"<assignstmt><dsgn text=\"i\"/><expr pos=\"2:6\" pos1=\"2:9\"><string text=\"'a'\" pos=\"2:9\"/></expr></assignstmt>",
       "error: Incompatible types: 'Integer', 'String' at 2:9"},
  };
  for (const auto& c : literals)
    EXPECT_EQ(RunIL(String(kVarI) + c.Body + EmitOf("i") +
                    "<callstmt><dsgn><node text=\"Emit\"/><expr text=\"'made'\" lit=\"1\"/></dsgn></callstmt>" + emitIn),
              c.Expect)
        << c.Body;
  // Nested with statements get hidden variables 0 and 1.
  auto s = NewTestScript();
  TfsILParser parser(s.get());
  TStringStream stream(
      "<?xml version=\"1.0\"?><program><var><ident text=\"o\"/><type text=\"TTestObj\"/></var>"
      "<with pos=\"1:1\"><dsgn><node text=\"o\"/></dsgn><with pos=\"1:2\"><dsgn><node text=\"o\"/></dsgn>"
      "<assignstmt><dsgn><node text=\"Caption\"/></dsgn><expr><string text=\"'x'\"/></expr></assignstmt></with></with>"
      "<types/></program>");
  parser.ILDoc()->LoadFromStream(&stream);
  parser.BuildProgram();
  EXPECT_EQ(s->CompileError(), "");
  EXPECT_NE(dynamic_cast<TfsVariable*>(s->LookupLocalName("0")), nullptr);
  EXPECT_NE(dynamic_cast<TfsVariable*>(s->LookupLocalName("1")), nullptr);
  EXPECT_EQ(s->LookupLocalName("2"), nullptr);
}

TEST(ScriptProgram, AddressesAndWatches) {
  RunSpacedTable({
      {"procedure P; begin end; var x: Variant; begin x := @P; Emit(x) end.", "P"},
      {"var o: TTestObj; x: Variant; begin x := @o.Caption end.", "error: Variable required at 1:41"},
  });
  // A watch evaluated while a procedure runs sees its locals.
  auto s = NewTestScript();
  String watched;
  s->SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript* Sender, const String&, const String& Pos) {
    if (Pos == "1:32") watched = VarToStr(s->EvaluateExpression("n * 10"));
  }));
  EXPECT_EQ(RunSpaced(*s, "procedure P(n: Integer); begin Emit(n) end; begin P(4) end."), "4");
  EXPECT_EQ(watched, "40");
}

TEST(ScriptProgram, NewDeleteAndUnitsFromTheHost) {
  ScriptTestCalls().clear();
  // A script made first: the handles the modules give out for good (the application's) exist
  // before counting.
  NewTestScript();
  int handles = ObjectHandleCount();
  EXPECT_EQ(RunIL("<var><ident text=\"o\"/><type text=\"TTestObj\"/></var>"
                  "<assignstmt><dsgn><node text=\"o\"/></dsgn><expr><new><dsgn><node text=\"TTestObj\"/>"
                  "<expr><dsgn><node text=\"nil\"/></dsgn></expr></dsgn></new></expr></assignstmt>"
                  "<assignstmt><dsgn><node text=\"o\"/><node text=\"Caption\"/></dsgn><expr><string text=\"'made'\"/></expr>"
                  "</assignstmt>"
                  "<callstmt><dsgn><node text=\"Emit\"/><expr><dsgn><node text=\"o\"/><node text=\"Caption\"/>"
                  "</dsgn></expr></dsgn></callstmt><delete><dsgn><node text=\"o\"/></dsgn></delete>"),
            "made");
  ASSERT_GE(ScriptTestCalls().size(), 1u);
  EXPECT_EQ(ScriptTestCalls().front(), "TTestObj.CREATE");
  EXPECT_EQ(ObjectHandleCount(), handles);  // delete freed it, through TObject's Free

  // A unit's intermediate program handed in by the host replaces the inlined one.
  auto s = NewTestScript();
  s->SetOnGetILUnit(TfsGetUnitEvent::Lambda([](TfsScript*, const String& Name, String& Text) {
    if (Name == "U")
      Text = "<?xml version=\"1.0\"?><program><var><ident text=\"u\"/><type text=\"Integer\"/><init><expr>"
             "<number text=\"5\"/></expr></init></var><types/></program>";
  }));
  ScriptTestEmitted().clear();
  TfsILParser parser(s.get());
  TStringStream stream("<?xml version=\"1.0\"?><program><uses unit=\"U\"/>" + EmitOf("u") + "<types/></program>");
  parser.ILDoc()->LoadFromStream(&stream);
  parser.BuildProgram();
  ASSERT_EQ(s->CompileError(), "");
  s->RunProgram();
  EXPECT_EQ(Joined(" "), "5");
}

// Texts compare byte by byte, case-sensitively, wherever they lie: in variables, parameters,
// Variants and constants, and against values that are no texts (then by the Variant rules).
// Each row: the operands' declarations and values, then what < = > <= >= <> answer.
TEST(ScriptProgram, TextComparisonsOrderBytes) {
  const char* prog =
      "%s begin %s Emit(a < b); Emit(a = b); Emit(a > b); Emit(a <= b); Emit(a >= b); Emit(a <> b) end.";
  struct TRow {
    const char* Decl;
    const char* Values;
    const char* Expect;
  };
  const TRow rows[] = {
      {"var a, b: String;", "a := 'apple'; b := 'apricot';", "True False False True False True"},
      {"var a, b: String;", "a := 'abc'; b := 'ab';", "False False True False True True"},
      {"var a, b: String;", "a := ''; b := 'a';", "True False False True False True"},
      {"var a, b: String;", "a := 'B'; b := 'a';", "True False False True False True"},
      {"var a, b: String;", "a := 'same'; b := 'sa' + 'me';", "False True False True True False"},
      {"var a, b: String;", "a := 'z'; b := '中';", "True False False True False True"},
      {"var a: String; b: Variant;", "a := '9'; b := '10';", "False False True False True True"},
      {"var a: Variant; b: String;", "a := 10; b := '9';", "False False True False True True"},
      {"var a: Variant; b: Variant;", "a := Null; b := '';", "True False False True False True"},
      {"const b = 'm'; var a: String;", "a := 'k';", "True False False True False True"},
  };
  for (const TRow& r : rows) {
    const String source = Format(prog, {r.Decl, r.Values});
    EXPECT_EQ(RunSpaced(source), r.Expect) << source;
  }
  // A parameter against a constant, and a function's result against a variable.
  RunSpacedTable({
      {"function Low(x: String): Boolean; begin Result := x < 'm' end; begin Emit(Low('a')); Emit(Low('z')) end.",
       "True False"},
      {"var s: String; function F: String; begin Result := 'b' end; begin s := 'a'; Emit(F > s); Emit(s = F) end.",
       "True False"},
  });
}

// A Variant holding an array shares it until a write: the write copies for the variable that
// writes, never for another; an index is evaluated once, and the element written is that of the
// array the variable holds once the index is known.
TEST(ScriptProgram, ElementsOfAVariantArray) {
  RunSpacedTable({
      {"var v, w: Variant; begin v := VarArrayCreate([0, 2], varVariant); v[0] := 1; w := v; v[0] := 5; "
       "Emit(w[0]); Emit(v[0]) end.",
       "1 5"},
      {"var v, w: Variant; begin v := VarArrayCreate([0, 2], varVariant); v[1] := 'a'; w := v; w[1] := 'b'; "
       "Emit(v[1]); Emit(w[1]) end.",
       "a b"},
      {"var v: Variant; i: Integer; begin v := VarArrayCreate([0, 9], varVariant); for i := 0 to 9 do v[i] := i * i; "
       "Emit(v[3] + v[9]) end.",
       "90"},
      {"var v: Variant; n: Integer; function Next: Integer; begin n := n + 1; Result := n end; "
       "begin n := 0; v := VarArrayCreate([0, 3], varVariant); v[Next] := 'x'; Emit(n); Emit(v[1]) end.",
       "1 x"},
      {"var v: Variant; function Swap: Integer; begin v := VarArrayCreate([0, 5], varVariant); Result := 4 end; "
       "begin v := VarArrayCreate([0, 1], varVariant); v[Swap] := 'z'; Emit(v[4]) end.",
       "z"},
      {"var v: Variant; begin v := VarArrayCreate([0, 1], varInteger); v[0] := '7'; Emit(v[0] + 1) end.", "8"},
      {"var v: Variant; begin v := VarArrayCreate([0, 1, 0, 1], varVariant); v[1, 0] := 3; Emit(v[1, 0]) end.", "3"},
      {"var v: Variant; begin v := VarArrayCreate([0, 2], varVariant); Emit(v[3]) end.",
       "raised: Variant 或安全数组的索引越界"},
      {"var v: Variant; begin v := VarArrayCreate([0, 2], varVariant); v[-1] := 1 end.",
       "raised: Variant 或安全数组的索引越界"},
      {"var v: Variant; begin v := 'abc'; v[2] := 'x'; Emit(v) end.", "axc"},
  });
}

// A declared array of Variants indexed by values no plain Integer (a Variant holding a float or
// a text, a sum of floats) takes the element the index converts to, half to even as every
// conversion: 1.5 is 2, '1' is 1, 0.4 is 0 and 0.4 + 0.6 is 1; '3' lies outside and raises.
TEST(ScriptProgram, ElementsOfADeclaredArrayAtIndexesOfAnyKind) {
  RunSpacedTable({
      {"var a: array[0..2] of Variant; b: array[0..1, 0..1] of Variant; v: Variant; i: Integer;\n"
       "begin for i := 0 to 2 do a[i] := i * 10; v := 2; Emit(a[v]); v := 1.5; a[v] := 7; Emit(a[2]);\n"
       "  v := '1'; Emit(a[v] + 1); b[0, 1] := 3; v := 0.4; b[v, v + 0.6] := b[v, v + 0.6] + 1; Emit(b[0, 1]);\n"
       "  v := '3'; Emit(a[v]) end.",
       "raised: Variant 或安全数组的索引越界 after 20 7 11 4"},
  });
}

// A text handed to a parameter, a function's Result or another variable is shared, never
// changed for the variable it came from.
TEST(ScriptProgram, TextsHandedOnStayTheirOwners) {
  RunSpacedTable({
      {"var u, t: String; function F(s: String): String; begin s := s + '!'; Result := s end; "
       "begin u := 'a'; t := F(u); Emit(u); Emit(t) end.",
       "a a!"},
      {"var u, t: String; function F(s: String): String; begin Result := s; Result := Result + '?' end; "
       "begin u := 'b'; t := F(u); t := t + '.'; Emit(u); Emit(t) end.",
       "b b?."},
      {"var u: String; v: Variant; begin u := 'c'; v := u; v := v + 'd'; Emit(u); Emit(v) end.", "c cd"},
      {"var t: String; v: Variant; begin v := 5; t := v; t := t + '0'; Emit(t); Emit(v + 1) end.", "50 6"},
  });
}

namespace {

struct TNestedArrayCase {
  const char* Language;
  const char* Source;
  const char* Expect;
};

// w = [7, 8] held in v[0]: v[0][1] is 8 and v[0][0] an Integer (VarType 3); writing v[0][1]
// changes the array v holds, not w, whose value v[0] took (a Variant array is a value). A text
// held in an element gives its characters; a two-dimensional array keeps its element [1, 2]
// (written a[1][2] in C++Script, whose brackets make one index list).
const TNestedArrayCase kNestedArrayCases[] = {
    {"PascalScript",
     "var v, w, a: Variant;\r\n"
     "begin\r\n"
     "  w := VarArrayCreate([0, 1], 12); w[0] := 7; w[1] := 8;\r\n"
     "  v := VarArrayCreate([0, 0], 12); v[0] := w;\r\n"
     "  Emit(v[0][1]); Emit(VarType(v[0][0]));\r\n"
     "  v[0][1] := 5; Emit(v[0][1]); Emit(w[1]);\r\n"
     "  v[0] := 'abc'; Emit(v[0][2]); v[0][2] := 'x'; Emit(v[0]);\r\n"
     "  a := VarArrayCreate([0, 1, 0, 2], 12); a[1, 2] := 9; a[1, 1] := 4; Emit(a[1, 2]); Emit(a[1, 1])\r\n"
     "end.",
     "8|3|5|8|b|axc|9|4"},
    {"C++Script",
     "{ Variant v, w, a;\r\n"
     "  w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
     "  v = VarArrayCreate([0, 0], 12); v[0] = w;\r\n"
     "  Emit(v[0][1]); Emit(VarType(v[0][0]));\r\n"
     "  v[0][1] = 5; Emit(v[0][1]); Emit(w[1]);\r\n"
     "  v[0] = \"abc\"; Emit(v[0][2]); v[0][2] = \"x\"; Emit(v[0]);\r\n"
     "  a = VarArrayCreate([0, 1, 0, 2], 12); a[1][2] = 9; a[1, 1] = 4; Emit(a[1, 2]); Emit(a[1][1]); }",
     "8|3|5|8|b|axc|9|4"},
    {"BasicScript",
     "Dim v, w, a\r\n"
     "w = VarArrayCreate([0, 1], 12)\r\nw[0] = 7\r\nw[1] = 8\r\n"
     "v = VarArrayCreate([0, 0], 12)\r\nv[0] = w\r\n"
     "Emit(v[0][1])\r\nEmit(VarType(v[0][0]))\r\n"
     "v[0][1] = 5\r\nEmit(v[0][1])\r\nEmit(w[1])\r\n"
     "v[0] = \"abc\"\r\nEmit(v[0][2])\r\nv[0][2] = \"x\"\r\nEmit(v[0])\r\n"
     "a = VarArrayCreate([0, 1, 0, 2], 12)\r\na[1, 2] = 9\r\na[1, 1] = 4\r\nEmit(a[1, 2])\r\nEmit(a[1, 1])\r\n",
     "8|3|5|8|b|axc|9|4"},
    {"JScript",
     "var v, w, a;\r\n"
     "w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
     "v = VarArrayCreate([0, 0], 12); v[0] = w;\r\n"
     "Emit(v[0][1]); Emit(VarType(v[0][0]));\r\n"
     "v[0][1] = 5; Emit(v[0][1]); Emit(w[1]);\r\n"
     "v[0] = \"abc\"; Emit(v[0][2]); v[0][2] = \"x\"; Emit(v[0]);\r\n"
     "a = VarArrayCreate([0, 1, 0, 2], 12); a[1, 2] = 9; a[1, 1] = 4; Emit(a[1, 2]); Emit(a[1, 1]);\r\n",
     "8|3|5|8|b|axc|9|4"},
};

// Where an array of arrays is held: a Variant variable, a declared array of Variants, an object's
// Variant property. Each program gives the holder H the array [[7, 8], 0] (a copy of v, whose
// element is a copy of w), reads H[0][1], writes it and reads it back, writes H[1], and adds
// H[0][1] into H[0][0]: 8, 5, then w[1] and v[0][1] still 8 (a Variant array is a value, and the
// holder's own copy is the one written), 3, 7 + 5 = 12.
struct THeldArrayLanguage {
  const char* Language;
  // $H the holder, $SET the statements giving it its array, $END those after.
  const char* Program;
  const char* Holders[3][3];  // {H, $SET, $END}
};

const THeldArrayLanguage kHeldArrayLanguages[] = {
    {"PascalScript",
     "var v, w, h: Variant; a: array[0..1] of Variant; o: TTestObj;\r\n"
     "begin\r\n"
     "  w := VarArrayCreate([0, 1], 12); w[0] := 7; w[1] := 8;\r\n"
     "  v := VarArrayCreate([0, 1], 12); v[0] := w; v[1] := 0;\r\n"
     "  $SET;\r\n"
     "  Emit($H[0][1]); $H[0][1] := 5; Emit($H[0][1]); Emit(w[1]); Emit(v[0][1]);\r\n"
     "  $H[1] := 3; Emit($H[1]); $H[0][0] := $H[0][0] + $H[0][1]; Emit($H[0][0]);\r\n"
     "  $END\r\n"
     "end.",
     {{"h", "h := v", ""}, {"a", "a[0] := w; a[1] := 0", ""},
      {"o.Data", "o := TTestObj.Create(nil); o.Data := v", "o.Free"}}},
    {"C++Script",
     "{ Variant v, w, h; Variant a[2]; TTestObj o;\r\n"
     "  w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
     "  v = VarArrayCreate([0, 1], 12); v[0] = w; v[1] = 0;\r\n"
     "  $SET;\r\n"
     "  Emit($H[0][1]); $H[0][1] = 5; Emit($H[0][1]); Emit(w[1]); Emit(v[0][1]);\r\n"
     "  $H[1] = 3; Emit($H[1]); $H[0][0] = $H[0][0] + $H[0][1]; Emit($H[0][0]);\r\n"
     "  $END; }",
     {{"h", "h = v", ""}, {"a", "a[0] = w; a[1] = 0", ""},
      {"o.Data", "o = new TTestObj(nil); o.Data = v", "delete o"}}},
    {"BasicScript",
     "Dim v, w, h, o\r\nDim a[2]\r\n"
     "w = VarArrayCreate([0, 1], 12)\r\nw[0] = 7\r\nw[1] = 8\r\n"
     "v = VarArrayCreate([0, 1], 12)\r\nv[0] = w\r\nv[1] = 0\r\n"
     "$SET\r\n"
     "Emit($H[0][1])\r\n$H[0][1] = 5\r\nEmit($H[0][1])\r\nEmit(w[1])\r\nEmit(v[0][1])\r\n"
     "$H[1] = 3\r\nEmit($H[1])\r\n$H[0][0] = $H[0][0] + $H[0][1]\r\nEmit($H[0][0])\r\n"
     "$END\r\n",
     {{"h", "h = v", ""}, {"a", "a[0] = w\r\na[1] = 0", ""},
      {"o.Data", "o = New TTestObj(Nil)\r\no.Data = v", "Delete o"}}},
    {"JScript",
     "var v, w, h, o; var a[2];\r\n"
     "w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
     "v = VarArrayCreate([0, 1], 12); v[0] = w; v[1] = 0;\r\n"
     "$SET;\r\n"
     "Emit($H[0][1]); $H[0][1] = 5; Emit($H[0][1]); Emit(w[1]); Emit(v[0][1]);\r\n"
     "$H[1] = 3; Emit($H[1]); $H[0][0] = $H[0][0] + $H[0][1]; Emit($H[0][0]);\r\n"
     "$END;\r\n",
     {{"h", "h = v", ""}, {"a", "a[0] = w; a[1] = 0", ""},
      {"o.Data", "o = new TTestObj(nil); o.Data = v", "delete o"}}},
};

// A parameter holding an array of arrays: P's own copy is written (v keeps 8), Q's var parameter
// writes v's array (6); w, whose value v[0] took, keeps 8 throughout.
const TNestedArrayCase kHeldByParameterCases[] = {
    {"PascalScript",
     "procedure P(a: Variant); begin Emit(a[0][1]); a[0][1] := 5; Emit(a[0][1]) end;\r\n"
     "procedure Q(var a: Variant); begin a[0][1] := 6 end;\r\n"
     "var v, w: Variant;\r\n"
     "begin\r\n"
     "  w := VarArrayCreate([0, 1], 12); w[1] := 8; v := VarArrayCreate([0, 0], 12); v[0] := w;\r\n"
     "  P(v); Emit(v[0][1]); Q(v); Emit(v[0][1]); Emit(w[1])\r\n"
     "end.",
     "8|5|8|6|8"},
    {"C++Script",
     "void P(Variant a) { Emit(a[0][1]); a[0][1] = 5; Emit(a[0][1]); }\r\n"
     "void Q(Variant &a) { a[0][1] = 6; }\r\n"
     "{ Variant v, w;\r\n"
     "  w = VarArrayCreate([0, 1], 12); w[1] = 8; v = VarArrayCreate([0, 0], 12); v[0] = w;\r\n"
     "  P(v); Emit(v[0][1]); Q(v); Emit(v[0][1]); Emit(w[1]); }",
     "8|5|8|6|8"},
    {"BasicScript",
     "Sub P(a)\r\n  Emit(a[0][1])\r\n  a[0][1] = 5\r\n  Emit(a[0][1])\r\nEnd Sub\r\n"
     "Sub Q(ByRef a)\r\n  a[0][1] = 6\r\nEnd Sub\r\n"
     "Dim v, w\r\nw = VarArrayCreate([0, 1], 12)\r\nw[1] = 8\r\nv = VarArrayCreate([0, 0], 12)\r\nv[0] = w\r\n"
     "P(v)\r\nEmit(v[0][1])\r\nQ(v)\r\nEmit(v[0][1])\r\nEmit(w[1])\r\n",
     "8|5|8|6|8"},
};

// Each case in its language: what it emits is what it expects.
template <std::size_t N> void RunNestedArrayCases(const TNestedArrayCase (&Cases)[N]) {
  for (const TNestedArrayCase& c : Cases) {
    auto s = NewTestScript();
    s->SetSyntaxType(c.Language);
    EXPECT_EQ(RunScript(*s, c.Source), c.Expect) << c.Language;
  }
}

String Substituted(String Text, const String& Name, const String& Value) {
  for (std::size_t at = Text.find(Name); at != String::npos; at = Text.find(Name, at + Value.size()))
    Text.replace(at, Name.size(), Value);
  return Text;
}

}  // namespace

// An element of an array of arrays is read and written where the array is held, whatever holds
// it, in every language.
TEST(ScriptRuntime, ArraysOfArraysAreWrittenWhereTheyAreHeld) {
  for (const THeldArrayLanguage& l : kHeldArrayLanguages)
    for (const auto& h : l.Holders) {
      String source = Substituted(Substituted(Substituted(l.Program, "$SET", h[1]), "$END", h[2]), "$H", h[0]);
      // An empty tail leaves a lone separator, which every language takes as nothing.
      auto s = NewTestScript();
      s->SetSyntaxType(l.Language);
      EXPECT_EQ(RunScript(*s, source), "8|5|8|8|3|12") << l.Language << " " << h[0] << "\n" << source;
    }
  RunNestedArrayCases(kHeldByParameterCases);
  // Three levels below a property, and the property named inside a with-statement.
  auto s = NewTestScript();
  EXPECT_EQ(RunScript(*s, "var o: TTestObj; v, u, w: Variant;\r\n"
                          "begin\r\n"
                          "  u := VarArrayCreate([0, 1], 12); w := VarArrayCreate([0, 1], 12); w[1] := u;\r\n"
                          "  v := VarArrayCreate([0, 0], 12); v[0] := w; o := TTestObj.Create(nil); o.Data := v;\r\n"
                          "  o.Data[0][1][1] := 6; Emit(o.Data[0][1][1]);\r\n"
                          "  with o do begin Data[0][1][0] := 4; Emit(Data[0][1][0]) end; Emit(o.Data[0][1][0]);\r\n"
                          "  Emit(VarType(u[1])); o.Free\r\n"
                          "end."),
            "6|4|4|0");
  // An index beyond a declared array's dimensions applies to its element: a Variant's is
  // indexed, an Integer is no array.
  s = NewTestScript();
  s->SetSyntaxType("C++Script");
  EXPECT_EQ(RunScript(*s, "{ Variant a[2], w; w = VarArrayCreate([0, 1], 12); w[1] = 8; a[0] = w; a[0][1] += 2;"
                          " Emit(a[0][1]); Emit(a[0, 1]); }"),
            "10|10");
  s = NewTestScript();
  s->SetSyntaxType("C++Script");
  EXPECT_EQ(RunScript(*s, "{ int a[2]; a[0][1] = 3; }"), "error: Array type required at 1:18");
}

// A loop reading and writing r[k][1] of an array of rows: the rows start [0, 0], [1, 10],
// [2, 20], each round adds r[k][0] + 1 into r[k][1]. After round 2 w shares r's array, so the
// rounds after write r's own copies (w keeps 0, 12, 23); round 4 puts 2.5 into r[1][0], a value
// no plain Integer, which round 7 reads: r ends with 2, 17.5 and 26. An index past a row's end
// raises after all that.
TEST(ScriptRuntime, ALoopOverRowsWritesItsOwnCopiesOfWhatIsShared) {
  const char* const kEnd = "raised: Variant 或安全数组的索引越界 after 2|17.5|26|0|12|23|2.5";
  const TNestedArrayCase cases[] = {
      {"PascalScript",
       "var r, w: Variant; k, i: Integer;\r\n"
       "begin\r\n"
       "  r := VarArrayCreate([0, 2], 12);\r\n"
       "  for k := 0 to 2 do begin r[k] := VarArrayCreate([0, 1], 12); r[k][0] := k; r[k][1] := 10 * k end;\r\n"
       "  for i := 1 to 7 do\r\n"
       "  begin\r\n"
       "    k := i mod 3;\r\n"
       "    r[k][1] := r[k][0] + r[k][1] + 1;\r\n"
       "    if i = 2 then w := r;\r\n"
       "    if i = 4 then r[1][0] := 2.5\r\n"
       "  end;\r\n"
       "  Emit(r[0][1]); Emit(r[1][1]); Emit(r[2][1]); Emit(w[0][1]); Emit(w[1][1]); Emit(w[2][1]); Emit(r[1][0]);\r\n"
       "  r[1][2] := 1\r\n"
       "end.",
       kEnd},
      {"C++Script",
       "{ Variant r, w; int k, i;\r\n"
       "  r = VarArrayCreate([0, 2], 12);\r\n"
       "  for (k = 0; k < 3; k++) { r[k] = VarArrayCreate([0, 1], 12); r[k][0] = k; r[k][1] = 10 * k; }\r\n"
       "  for (i = 1; i <= 7; i++) {\r\n"
       "    k = i % 3;\r\n"
       "    r[k][1] = r[k][0] + r[k][1] + 1;\r\n"
       "    if (i == 2) w = r;\r\n"
       "    if (i == 4) r[1][0] = 2.5;\r\n"
       "  }\r\n"
       "  Emit(r[0][1]); Emit(r[1][1]); Emit(r[2][1]); Emit(w[0][1]); Emit(w[1][1]); Emit(w[2][1]); Emit(r[1][0]);\r\n"
       "  r[1][2] = 1; }",
       kEnd},
      {"BasicScript",
       "Dim r, w\r\nDim k As Integer\r\nDim i As Integer\r\n"
       "r = VarArrayCreate([0, 2], 12)\r\n"
       "For k = 0 To 2\r\n  r[k] = VarArrayCreate([0, 1], 12)\r\n  r[k][0] = k\r\n  r[k][1] = 10 * k\r\nNext\r\n"
       "For i = 1 To 7\r\n"
       "  k = i Mod 3\r\n"
       "  r[k][1] = r[k][0] + r[k][1] + 1\r\n"
       "  If i = 2 Then w = r\r\n"
       "  If i = 4 Then r[1][0] = 2.5\r\n"
       "Next\r\n"
       "Emit(r[0][1])\r\nEmit(r[1][1])\r\nEmit(r[2][1])\r\nEmit(w[0][1])\r\nEmit(w[1][1])\r\nEmit(w[2][1])\r\n"
       "Emit(r[1][0])\r\nr[1][2] = 1\r\n",
       kEnd},
      {"JScript",
       "var r, w, k, i;\r\n"
       "r = VarArrayCreate([0, 2], 12);\r\n"
       "for (k = 0; k < 3; k++) { r[k] = VarArrayCreate([0, 1], 12); r[k][0] = k; r[k][1] = 10 * k; }\r\n"
       "for (i = 1; i <= 7; i++) {\r\n"
       "  k = i % 3;\r\n"
       "  r[k][1] = r[k][0] + r[k][1] + 1;\r\n"
       "  if (i == 2) w = r;\r\n"
       "  if (i == 4) r[1][0] = 2.5;\r\n"
       "}\r\n"
       "Emit(r[0][1]); Emit(r[1][1]); Emit(r[2][1]); Emit(w[0][1]); Emit(w[1][1]); Emit(w[2][1]); Emit(r[1][0]);\r\n"
       "r[1][2] = 1;\r\n",
       kEnd},
  };
  RunNestedArrayCases(cases);
}

// An element changed by a sum of itself, r[k][1] := r[k][1] + e, as the expression computes it
// whatever the element and e hold. The rows start [0, 0], [1, 10], [2, 20]; rounds 1 to 6 add
// i into r[i mod 3][1] (11, 22, 3, then 15, 27, 9), w sharing r's array from round 3 on and
// keeping 3, 11 and 22. Then 15 - 0.25 is 14.75, + 1 15.75; 2147483647 + 1 leaves 32 bits: the
// Int64 2147483648 (VarType 20); 'ab' + 'cd' joins; r[k][0] := r[j][0] + 1 with k = j changes
// r[1][0] to 2, with k = 0 reads r[1][0] into r[0][0] (7); 2 + 0.25 is 2.25. An array of Doubles
// takes 0.5 + 2 as 2.5; an array of Integers takes 5 + 0.75 rounded to 6. 1e308 + 1e308
// overflows, leaving the element as it was.
TEST(ScriptRuntime, AnElementChangedBySumsOfItselfGetsWhatTheExpressionGives) {
  const char* const kEnd = "raised: 浮点运算溢出 after 9|15|27|3|11|22|14.75|15.75|2147483648|20|abcd|2|7|2|2.25|2.5|6";
  const TNestedArrayCase cases[] = {
      {"PascalScript",
       "var r, w, a, b: Variant; k, i, j: Integer; d: Double; s: String;\r\n"
       "begin\r\n"
       "  r := VarArrayCreate([0, 2], 12);\r\n"
       "  for k := 0 to 2 do begin r[k] := VarArrayCreate([0, 1], 12); r[k][0] := k; r[k][1] := 10 * k end;\r\n"
       "  for i := 1 to 6 do\r\n"
       "  begin\r\n"
       "    k := i mod 3;\r\n"
       "    r[k][1] := r[k][1] + i;\r\n"
       "    if i = 3 then w := r\r\n"
       "  end;\r\n"
       "  Emit(r[0][1]); Emit(r[1][1]); Emit(r[2][1]); Emit(w[0][1]); Emit(w[1][1]); Emit(w[2][1]);\r\n"
       "  d := 0.25; r[1][1] := r[1][1] - d; Emit(r[1][1]); r[1][1] := r[1][1] + 1; Emit(r[1][1]);\r\n"
       "  r[2][1] := 2147483647; r[2][1] := r[2][1] + 1; Emit(r[2][1]); Emit(VarType(r[2][1]));\r\n"
       "  r[0][1] := 'ab'; s := 'cd'; r[0][1] := r[0][1] + s; Emit(r[0][1]);\r\n"
       "  j := 1; k := 1; r[k][0] := r[j][0] + 1; k := 0; r[k][0] := r[j][0] + 5; Emit(r[1][0]); Emit(r[0][0]);\r\n"
       "  k := 2; Emit(r[k][0]); r[k][0] := r[k][0] + d; Emit(r[k][0]);\r\n"
       "  a := VarArrayCreate([0, 2], 5); a[1] := 0.5; i := 1; a[i] := a[i] + 2; Emit(a[i]);\r\n"
       "  b := VarArrayCreate([0, 1], 3); b[0] := 5; i := 0; b[i] := b[i] + 0.75; Emit(b[i]);\r\n"
       "  d := 1.0e308; r[k][0] := d; r[k][0] := r[k][0] + d\r\n"
       "end.",
       kEnd},
      {"C++Script",
       "{ Variant r, w, a, b; int k, i, j; float d; String s;\r\n"
       "  r = VarArrayCreate([0, 2], 12);\r\n"
       "  for (k = 0; k < 3; k++) { r[k] = VarArrayCreate([0, 1], 12); r[k][0] = k; r[k][1] = 10 * k; }\r\n"
       "  for (i = 1; i <= 6; i++) {\r\n"
       "    k = i % 3;\r\n"
       "    r[k][1] = r[k][1] + i;\r\n"
       "    if (i == 3) w = r;\r\n"
       "  }\r\n"
       "  Emit(r[0][1]); Emit(r[1][1]); Emit(r[2][1]); Emit(w[0][1]); Emit(w[1][1]); Emit(w[2][1]);\r\n"
       "  d = 0.25; r[1][1] = r[1][1] - d; Emit(r[1][1]); r[1][1] = r[1][1] + 1; Emit(r[1][1]);\r\n"
       "  r[2][1] = 2147483647; r[2][1] = r[2][1] + 1; Emit(r[2][1]); Emit(VarType(r[2][1]));\r\n"
       "  r[0][1] = \"ab\"; s = \"cd\"; r[0][1] = r[0][1] + s; Emit(r[0][1]);\r\n"
       "  j = 1; k = 1; r[k][0] = r[j][0] + 1; k = 0; r[k][0] = r[j][0] + 5; Emit(r[1][0]); Emit(r[0][0]);\r\n"
       "  k = 2; Emit(r[k][0]); r[k][0] = r[k][0] + d; Emit(r[k][0]);\r\n"
       "  a = VarArrayCreate([0, 2], 5); a[1] = 0.5; i = 1; a[i] = a[i] + 2; Emit(a[i]);\r\n"
       "  b = VarArrayCreate([0, 1], 3); b[0] = 5; i = 0; b[i] = b[i] + 0.75; Emit(b[i]);\r\n"
       "  d = 1.0e308; r[k][0] = d; r[k][0] = r[k][0] + d; }",
       kEnd},
      {"BasicScript",
       "Dim r, w, a, b\r\nDim k As Integer\r\nDim i As Integer\r\nDim j As Integer\r\nDim d As Double\r\nDim s As String\r\n"
       "r = VarArrayCreate([0, 2], 12)\r\n"
       "For k = 0 To 2\r\n  r[k] = VarArrayCreate([0, 1], 12)\r\n  r[k][0] = k\r\n  r[k][1] = 10 * k\r\nNext\r\n"
       "For i = 1 To 6\r\n"
       "  k = i Mod 3\r\n"
       "  r[k][1] = r[k][1] + i\r\n"
       "  If i = 3 Then w = r\r\n"
       "Next\r\n"
       "Emit(r[0][1])\r\nEmit(r[1][1])\r\nEmit(r[2][1])\r\nEmit(w[0][1])\r\nEmit(w[1][1])\r\nEmit(w[2][1])\r\n"
       "d = 0.25\r\nr[1][1] = r[1][1] - d\r\nEmit(r[1][1])\r\nr[1][1] = r[1][1] + 1\r\nEmit(r[1][1])\r\n"
       "r[2][1] = 2147483647\r\nr[2][1] = r[2][1] + 1\r\nEmit(r[2][1])\r\nEmit(VarType(r[2][1]))\r\n"
       "r[0][1] = \"ab\"\r\ns = \"cd\"\r\nr[0][1] = r[0][1] + s\r\nEmit(r[0][1])\r\n"
       "j = 1\r\nk = 1\r\nr[k][0] = r[j][0] + 1\r\nk = 0\r\nr[k][0] = r[j][0] + 5\r\nEmit(r[1][0])\r\nEmit(r[0][0])\r\n"
       "k = 2\r\nEmit(r[k][0])\r\nr[k][0] = r[k][0] + d\r\nEmit(r[k][0])\r\n"
       "a = VarArrayCreate([0, 2], 5)\r\na[1] = 0.5\r\ni = 1\r\na[i] = a[i] + 2\r\nEmit(a[i])\r\n"
       "b = VarArrayCreate([0, 1], 3)\r\nb[0] = 5\r\ni = 0\r\nb[i] = b[i] + 0.75\r\nEmit(b[i])\r\n"
       "d = 1.0e308\r\nr[k][0] = d\r\nr[k][0] = r[k][0] + d\r\n",
       kEnd},
      {"JScript",
       "var r, w, a, b, k, i, j, d, s;\r\n"
       "r = VarArrayCreate([0, 2], 12);\r\n"
       "for (k = 0; k < 3; k++) { r[k] = VarArrayCreate([0, 1], 12); r[k][0] = k; r[k][1] = 10 * k; }\r\n"
       "for (i = 1; i <= 6; i++) {\r\n"
       "  k = i % 3;\r\n"
       "  r[k][1] = r[k][1] + i;\r\n"
       "  if (i == 3) w = r;\r\n"
       "}\r\n"
       "Emit(r[0][1]); Emit(r[1][1]); Emit(r[2][1]); Emit(w[0][1]); Emit(w[1][1]); Emit(w[2][1]);\r\n"
       "d = 0.25; r[1][1] = r[1][1] - d; Emit(r[1][1]); r[1][1] = r[1][1] + 1; Emit(r[1][1]);\r\n"
       "r[2][1] = 2147483647; r[2][1] = r[2][1] + 1; Emit(r[2][1]); Emit(VarType(r[2][1]));\r\n"
       "r[0][1] = \"ab\"; s = \"cd\"; r[0][1] = r[0][1] + s; Emit(r[0][1]);\r\n"
       "j = 1; k = 1; r[k][0] = r[j][0] + 1; k = 0; r[k][0] = r[j][0] + 5; Emit(r[1][0]); Emit(r[0][0]);\r\n"
       "k = 2; Emit(r[k][0]); r[k][0] = r[k][0] + d; Emit(r[k][0]);\r\n"
       "a = VarArrayCreate([0, 2], 5); a[1] = 0.5; i = 1; a[i] = a[i] + 2; Emit(a[i]);\r\n"
       "b = VarArrayCreate([0, 1], 3); b[0] = 5; i = 0; b[i] = b[i] + 0.75; Emit(b[i]);\r\n"
       "d = 1.0e308; r[k][0] = d; r[k][0] = r[k][0] + d;\r\n",
       kEnd},
  };
  RunNestedArrayCases(cases);
}

// r[k][j] := r[k][0] + 1 over two rows of [0, 0]: for rounds 1 to 20 j is 1, so the write never
// lands where the read reads (each r[k][1] becomes 1) and the statement stops looking for one
// place; from round 21 j is 0 and each round adds 1 to r[k][0] where it lies, ten times in each
// row.
TEST(ScriptRuntime, AWriteThatLongNamedAnotherElementStillAddsOnceItNamesItsOwn) {
  const TNestedArrayCase cases[] = {
      {"PascalScript",
       "var r: Variant; k, i, j: Integer;\r\n"
       "begin\r\n"
       "  r := VarArrayCreate([0, 1], 12);\r\n"
       "  for k := 0 to 1 do begin r[k] := VarArrayCreate([0, 1], 12); r[k][0] := 0; r[k][1] := 0 end;\r\n"
       "  for i := 1 to 40 do\r\n"
       "  begin\r\n"
       "    k := i mod 2;\r\n"
       "    if i <= 20 then j := 1 else j := 0;\r\n"
       "    r[k][j] := r[k][0] + 1\r\n"
       "  end;\r\n"
       "  Emit(r[0][0]); Emit(r[0][1]); Emit(r[1][0]); Emit(r[1][1])\r\n"
       "end.",
       "10|1|10|1"},
      {"JScript",
       "var r, k, i, j;\r\n"
       "r = VarArrayCreate([0, 1], 12);\r\n"
       "for (k = 0; k < 2; k++) { r[k] = VarArrayCreate([0, 1], 12); r[k][0] = 0; r[k][1] = 0; }\r\n"
       "for (i = 1; i <= 40; i++) {\r\n"
       "  k = i % 2;\r\n"
       "  if (i <= 20) j = 1; else j = 0;\r\n"
       "  r[k][j] = r[k][0] + 1;\r\n"
       "}\r\n"
       "Emit(r[0][0]); Emit(r[0][1]); Emit(r[1][0]); Emit(r[1][1]);\r\n",
       "10|1|10|1"},
  };
  RunNestedArrayCases(cases);
}

// v[Pick(k)][j], Pick counting its calls: the index before the second bracket is evaluated
// once for each read and each write, whatever the element holds. v is [w, 'abc', w] with
// w = [7, 8]: v[0][1] is 8; v[2][0] := 5 writes v's own copy of w (w keeps 7); v[1][2] is the
// text's 'b', and writing 'x' there makes v[1] 'axc'; four calls so far; v[3] lies outside and
// raises.
TEST(ScriptRuntime, AnIndexBeforeAnotherIsEvaluatedOnceWhateverTheElementHolds) {
  const char* const kEnd = "raised: Variant 或安全数组的索引越界 after 8|b|axc|5|7|4";
  const TNestedArrayCase cases[] = {
      {"PascalScript",
       "var v, w: Variant; n: Integer;\r\n"
       "function Pick(k: Integer): Integer; begin n := n + 1; Result := k end;\r\n"
       "begin\r\n"
       "  n := 0; w := VarArrayCreate([0, 1], 12); w[0] := 7; w[1] := 8;\r\n"
       "  v := VarArrayCreate([0, 2], 12); v[0] := w; v[1] := 'abc'; v[2] := w;\r\n"
       "  Emit(v[Pick(0)][1]); v[Pick(2)][0] := 5; Emit(v[Pick(1)][2]); v[Pick(1)][2] := 'x';\r\n"
       "  Emit(v[1]); Emit(v[2][0]); Emit(w[0]); Emit(n); Emit(v[Pick(3)][0])\r\n"
       "end.",
       kEnd},
      {"C++Script",
       "Variant v, w; int n;\r\n"
       "int Pick(int k) { n = n + 1; return k; }\r\n"
       "{ n = 0; w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
       "  v = VarArrayCreate([0, 2], 12); v[0] = w; v[1] = \"abc\"; v[2] = w;\r\n"
       "  Emit(v[Pick(0)][1]); v[Pick(2)][0] = 5; Emit(v[Pick(1)][2]); v[Pick(1)][2] = \"x\";\r\n"
       "  Emit(v[1]); Emit(v[2][0]); Emit(w[0]); Emit(n); Emit(v[Pick(3)][0]); }",
       kEnd},
      {"BasicScript",
       "Dim v, w, n\r\n"
       "Function Pick(k)\r\n  n = n + 1\r\n  Return k\r\nEnd Function\r\n"
       "n = 0\r\nw = VarArrayCreate([0, 1], 12)\r\nw[0] = 7\r\nw[1] = 8\r\n"
       "v = VarArrayCreate([0, 2], 12)\r\nv[0] = w\r\nv[1] = \"abc\"\r\nv[2] = w\r\n"
       "Emit(v[Pick(0)][1])\r\nv[Pick(2)][0] = 5\r\nEmit(v[Pick(1)][2])\r\nv[Pick(1)][2] = \"x\"\r\n"
       "Emit(v[1])\r\nEmit(v[2][0])\r\nEmit(w[0])\r\nEmit(n)\r\nEmit(v[Pick(3)][0])\r\n",
       kEnd},
      {"JScript",
       "var v, w, n;\r\n"
       "function Pick(k) { n = n + 1; return k; }\r\n"
       "n = 0; w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
       "v = VarArrayCreate([0, 2], 12); v[0] = w; v[1] = \"abc\"; v[2] = w;\r\n"
       "Emit(v[Pick(0)][1]); v[Pick(2)][0] = 5; Emit(v[Pick(1)][2]); v[Pick(1)][2] = \"x\";\r\n"
       "Emit(v[1]); Emit(v[2][0]); Emit(w[0]); Emit(n); Emit(v[Pick(3)][0]);\r\n",
       kEnd},
  };
  RunNestedArrayCases(cases);
}

// v[i][Pick(j)] in a loop, the second round reading where the first built the chain's tail: the
// index after the row is evaluated once a round, from the row as it was before it (Swap empties
// v[i] while its row is read: 7 and 8 still). u shares v's array of two rows w = [7, 8] until
// u's own writes; the last round's index lies outside. (C++Script's brackets make one index
// list, evaluated before the row is read.)
TEST(ScriptRuntime, AnIndexAfterARowIsEvaluatedOnceFromTheRowAsItWas) {
  const char* const kEnd = "raised: Variant 或安全数组的索引越界 after 8|8|7|8|gone|4|5|7|4|8";
  const TNestedArrayCase cases[] = {
      {"PascalScript",
       "var v, u, w: Variant; n, i: Integer;\r\n"
       "function Pick(k: Integer): Integer; begin n := n + 1; Result := k end;\r\n"
       "function Swap(k: Integer): Integer; begin v[k] := 'gone'; Result := k end;\r\n"
       "begin\r\n"
       "  n := 0; w := VarArrayCreate([0, 1], 12); w[0] := 7; w[1] := 8;\r\n"
       "  v := VarArrayCreate([0, 1], 12); v[0] := w; v[1] := w; u := v;\r\n"
       "  for i := 0 to 1 do Emit(v[i][Pick(1)]);\r\n"
       "  for i := 0 to 1 do Emit(v[i][Swap(i)]);\r\n"
       "  Emit(v[1]); for i := 0 to 1 do u[i][Pick(0)] := 4 + i;\r\n"
       "  Emit(u[0][0]); Emit(u[1][0]); Emit(w[0]); Emit(n);\r\n"
       "  for i := 0 to 1 do Emit(u[i][Pick(i + 1)])\r\n"
       "end.",
       kEnd},
      {"BasicScript",
       "Dim v, u, w, n, i\r\n"
       "Function Pick(k)\r\n  n = n + 1\r\n  Return k\r\nEnd Function\r\n"
       "Function Swap(k)\r\n  v[k] = \"gone\"\r\n  Return k\r\nEnd Function\r\n"
       "n = 0\r\nw = VarArrayCreate([0, 1], 12)\r\nw[0] = 7\r\nw[1] = 8\r\n"
       "v = VarArrayCreate([0, 1], 12)\r\nv[0] = w\r\nv[1] = w\r\nu = v\r\n"
       "For i = 0 To 1\r\n  Emit(v[i][Pick(1)])\r\nNext\r\n"
       "For i = 0 To 1\r\n  Emit(v[i][Swap(i)])\r\nNext\r\n"
       "Emit(v[1])\r\nFor i = 0 To 1\r\n  u[i][Pick(0)] = 4 + i\r\nNext\r\n"
       "Emit(u[0][0])\r\nEmit(u[1][0])\r\nEmit(w[0])\r\nEmit(n)\r\n"
       "For i = 0 To 1\r\n  Emit(u[i][Pick(i + 1)])\r\nNext\r\n",
       kEnd},
      {"JScript",
       "var v, u, w, n, i;\r\n"
       "function Pick(k) { n = n + 1; return k; }\r\n"
       "function Swap(k) { v[k] = \"gone\"; return k; }\r\n"
       "n = 0; w = VarArrayCreate([0, 1], 12); w[0] = 7; w[1] = 8;\r\n"
       "v = VarArrayCreate([0, 1], 12); v[0] = w; v[1] = w; u = v;\r\n"
       "for (i = 0; i <= 1; i++) Emit(v[i][Pick(1)]);\r\n"
       "for (i = 0; i <= 1; i++) Emit(v[i][Swap(i)]);\r\n"
       "Emit(v[1]); for (i = 0; i <= 1; i++) u[i][Pick(0)] = 4 + i;\r\n"
       "Emit(u[0][0]); Emit(u[1][0]); Emit(w[0]); Emit(n);\r\n"
       "for (i = 0; i <= 1; i++) Emit(u[i][Pick(i + 1)]);\r\n",
       kEnd},
  };
  RunNestedArrayCases(cases);
}

// A character of a text a property or an index property holds is written there: "abc" becomes
// "axc", "def" "dey" (C++Script's brackets make one index list, which Items does not take).
TEST(ScriptRuntime, CharactersOfAPropertysTextAreWrittenThere) {
  const TNestedArrayCase cases[] = {
      {"PascalScript",
       "var o: TTestObj; begin o := TTestObj.Create(nil); o.Caption := 'abc'; o.Caption[2] := 'x'; Emit(o.Caption);"
       " o.Items[1] := 'def'; o.Items[1][3] := 'y'; Emit(o.Items[1]); o.Free end.",
       "axc|dey"},
      {"C++Script",
       "{ TTestObj o = new TTestObj(nil); o.Caption = \"abc\"; o.Caption[2] = \"x\"; Emit(o.Caption); delete o; }",
       "axc"},
      {"BasicScript",
       "o = New TTestObj(Nil)\r\no.Caption = \"abc\"\r\no.Caption[2] = \"x\"\r\nEmit(o.Caption)\r\n"
       "o.Items[1] = \"def\"\r\no.Items[1][3] = \"y\"\r\nEmit(o.Items[1])\r\nDelete o",
       "axc|dey"},
      {"JScript",
       "var o = new TTestObj(nil); o.Caption = \"abc\"; o.Caption[2] = \"x\"; Emit(o.Caption);"
       " o.Items[1] = \"def\"; o.Items[1][3] = \"y\"; Emit(o.Items[1]); delete o;",
       "axc|dey"},
  };
  RunNestedArrayCases(cases);
}

// An index written beyond an array's dimensions indexes the element, read and written where it
// lies, in every language; an element that holds no array says so, and three levels go too.
TEST(ScriptRuntime, IndexesBeyondAnArraysDimensionsIndexItsElement) {
  RunNestedArrayCases(kNestedArrayCases);
  auto cpp = [](const String& Source) {
    auto s = NewTestScript();
    s->SetSyntaxType("C++Script");
    return RunScript(*s, Source);
  };
  EXPECT_EQ(cpp("{ Variant v; v = VarArrayCreate([0, 0], 12); v[0] = 5; Emit(v[0][1]); }"),
            "raised: Variant 不是数组");
  EXPECT_EQ(cpp("{ Variant v, w; w = VarArrayCreate([0, 1], 12); v = VarArrayCreate([0, 0], 12);"
                          " v[0] = w; v[0][5] = 1; }"),
            "raised: Variant 或安全数组的索引越界");
  EXPECT_EQ(cpp("{ Variant v, w, u; u = VarArrayCreate([0, 1], 12); u[1] = 6;"
                          " w = VarArrayCreate([0, 1], 12); w[1] = u; v = VarArrayCreate([0, 0], 12); v[0] = w;"
                          " v[0][1][1] = 7; Emit(v[0][1][1]); Emit(u[1]); Emit(w[1][1]); }"),
            "7|6|6");
  // Four levels in a language whose brackets each index the value before: read and written.
  auto s = NewTestScript();
  s->SetSyntaxType("JScript");
  EXPECT_EQ(RunScript(*s, "var a, b, c, d; d = VarArrayCreate([0, 1], 12); d[1] = 6; c = VarArrayCreate([0, 1], 12);"
                          " c[1] = d; b = VarArrayCreate([0, 1], 12); b[1] = c; a = VarArrayCreate([0, 1], 12);"
                          " a[1] = b; Emit(a[1][1][1][1]); a[1][1][1][1] = 8; Emit(a[1][1][1][1]); Emit(d[1]);"),
            "6|8|6");
  // The element's indexes are evaluated once for a write; an object held in an element is
  // indexed by its default property, which the write reaches.
  s = NewTestScript();
  s->SetSyntaxType("JScript");
  EXPECT_EQ(RunScript(*s, "var v, w, i, l; function N() { i = i + 1; return 0; }"
                          " w = VarArrayCreate([0, 1], 12); w[1] = 8; v = VarArrayCreate([0, 1], 12); v[0] = w; v[1] = w;"
                          " i = 0; v[N()][1] = 5; Emit(i); Emit(v[0][1]); Emit(v[1][1]);"
                          " l = new TStringList(); l.Add(\"a\"); l.Add(\"b\"); v[0] = l; Emit(v[0][1]);"
                          " v[0][1] = \"c\"; Emit(l[1]); l.Free();"),
            "1|5|8|b|c");
  // Texts in an array of texts (elements that are no Variants) change as copies put back.
  EXPECT_EQ(cpp("{ Variant v; v = VarArrayCreate([0, 1], varOleStr); v[0] = \"abc\"; v[0][2] = \"x\"; Emit(v[0]); }"),
            "axc");
}

// A plain Integer variable compared with a value that is fetched (a call's result, a sum with a
// member read): the variable is read first, the other side's value of any kind compared by the
// Variant rules, as a comparison of two variables compares them.
TEST(ScriptProgram, AnIntegerComparedWithAFetchedValueOfAnyKind) {
  // The Variant F answers: 3, 2.5, 3.5, 3.0 and 2^31 (an Int64), each against i = 3.
  const char* prog =
      "var i: Integer; v: Variant;\n"
      "function F: Variant; begin Result := v end;\n"
      "function G: Integer; begin i := 100; Result := 5 end;\n"
      "begin i := 3;\n"
      "  v := 3; Emit(i <= F); Emit(i < F); Emit(i = F); Emit(i <> F);\n"
      "  v := 2.5; Emit(i <= F); Emit(i > F); Emit(i >= F); Emit(i = F);\n"
      "  v := 3.5; Emit(i < F); Emit(i >= F);\n"
      "  v := 3.0; Emit(i = F); Emit(i < F);\n"
      "  v := 2147483647; v := v + 1; Emit(i < F); Emit(i > F);\n"
      // i is read before G stores 100 into it: 3 >= 5, not 100 >= 5.
      "  Emit(i >= G); Emit(i)\n"
      "end.";
  EXPECT_EQ(RunSpaced(prog),
            "True False True False False True True False True False True False True False False 100");
  // The same in JScript, whose variables are Variants holding plain Integers, against a call
  // and against a member read with a constant taken off it.
  EXPECT_EQ(RunSpacedIn("JScript",
                        "var i = 3, v, l = new TStringList();\n"
                        "function F() { return v; }\n"
                        "v = 2.5; Emit(i > F()); Emit(i <= F());\n"
                        "v = 4; Emit(i < F()); Emit(i == F());\n"
                        "l.Add(\"a\"); l.Add(\"b\"); l.Add(\"c\");\n"
                        "Emit(i <= l.Count - 1); Emit(i - 1 <= l.Count - 1); Emit(i == l.Count); l.Free;"),
            "True False True False False True True");
}

// A routine walking a tree of elements by their Count, Items and Data, recursing on each
// element: the sum of every element's Data, worked out here from the values the script gives
// them (the walk's own frames hand each element on as an argument).
TEST(ScriptProgram, ARecursiveWalkOverATreeOfElements) {
  // Fan-out 3, depth 4: element number k (1 to 120, in the order Build makes them) holds
  // k * 7 mod 11.
  int expected = 0;
  for (int k = 1; k <= 3 + 9 + 27 + 81; ++k) expected += k * 7 % 11;
  const String build =
      "function Build(node, depth, seq) {\n"
      "  var b, made;\n"
      "  for (b = 1; b <= 3; b++) {\n"
      "    made = node.Add(); seq = seq + 1; made.Data = seq * 7 % 11;\n"
      "    if (depth > 1) seq = Build(made, depth - 1, seq);\n"
      "  }\n"
      "  return seq;\n"
      "}\n";
  const char* walks[] = {
      "function Walk(node) { var k, s; s = node.Data; for (k = 0; k <= node.Count - 1; k++) s = s + Walk(node.Items[k]); "
      "return s; }\n",
      "function Walk(node) { var k, s, kid; s = node.Data; k = 0; while (k <= node.Count - 1) { kid = node.Items[k]; "
      "s = s + Walk(kid); k++; } return s; }\n",
      "function Walk(node) { var k, s; s = node.Data; for (k = node.Count - 1; k >= 0; k--) s = s + Walk(node.Items[k]); "
      "return s; }\n",
  };
  for (const char* walk : walks) {
    const String prog = build + walk +
                        "var root = new TfsXMLItem(), made = Build(root, 4, 0), r, total = 0;\n"
                        "for (r = 1; r <= 3; r++) total = total + Walk(root);\n"
                        "Emit(made); Emit(total); root.Free;";
    EXPECT_EQ(RunSpacedIn("JScript", prog), "120 " + IntToStr(3 * expected)) << walk;
  }
}

// Every call of a routine starts with its locals at their initial values, a call that recurses
// in a frame of its own as much as the outermost one, however often the frame is taken again.
TEST(ScriptProgram, EachCallOfARecursionStartsWithItsLocalsInitial) {
  RunSpacedTable({
      {"function Down(n: Integer): Integer; var k: Integer; s: String; d: Double;\n"
       "begin Emit(k); Emit(s = ''); Emit(d); k := n + 10; s := 'x'; d := 1.5; if n > 0 then Down(n - 1); "
       "Result := k end;\n"
       "begin Emit(Down(2)); Emit(Down(1)) end.",
       "0 True 0 0 True 0 0 True 0 12 0 True 0 0 True 0 11"},
  });
}
