// The four script languages on the one parser and runtime: a check table whose every case is
// one program per language (languages/<case>.pas, .cpp, .bas, .js) that must print what the
// PascalScript program prints; then each language's own syntax, messages and positions, the
// builder branches only the C-like and Basic languages reach, and the grammar registry as
// the code editor uses it.
#include "ScriptTestUtil.h"
#include "script/fs_iilparser.h"
#include "script/fs_iparser.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

#include <map>

namespace {

// A script of the language with the test module, and a `Get` that answers its argument (the
// function a `<...>` reference calls).
std::unique_ptr<TfsScript> NewScript(const String& Language) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  s->RegisterFunction("function Get(Name: String): Variant",
                      [](TObject*, TClass, const String&, TfsMethodHelper* Caller) { return Caller->ParamValue(0); });
  return s;
}

// RunScript in a script of the language.
String RunIn(const String& Language, const String& Source) {
  auto s = NewScript(Language);
  return RunScript(*s, Source);
}

// Parses the raw text (no line handling of Lines in between); "ok" or "<message> at <L:C>".
String Parse(const String& Language, const String& Source) {
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.LoadGrammar(Language);
  if (parser.SourceToIL(Source)) return "ok";
  return script.CompileError() + " at " + script.CompileErrorPos();
}

struct TCheck {
  const char* Case;
  const char* Expect;  // the values emitted, joined by "|"
};

// Runs each case in the four languages: every language prints Expect, and so the same lines as
// the PascalScript program.
void RunChecks(std::initializer_list<TCheck> Checks) {
  for (const TCheck& c : Checks)
    for (const TLanguage& l : kLanguages)
      EXPECT_EQ(RunIn(l.Name, ProgramText(c.Case, l.Extension)), c.Expect) << c.Case << "." << l.Extension;
}

struct TLanguageCase {
  const char* Language;
  const char* Source;
  const char* Expect;
};

void RunCases(std::initializer_list<TLanguageCase> Cases) {
  for (const TLanguageCase& c : Cases) EXPECT_EQ(RunIn(c.Language, c.Source), c.Expect) << c.Language << ": " << c.Source;
}

// Whether the functions are registered in a script with every module installed.
bool Registered(std::initializer_list<const char*> Names) {
  auto s = NewScript("PascalScript");
  for (const char* n : Names)
    if (!s->LookupName(n)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the check table

TEST(ScriptLanguages, OneOutputInAllFourLanguages) {
  RunChecks({
      {"loops", "55|3|3"},
      {"arithmetic", "14|3|3.5|3|-1"},
      {"logic", "True|False"},
      // Numbers of mixed kinds, Booleans that comparisons answer beside Booleans, Integers and
      // Null held in Variants, sums past the double range or 32 bits, and and/or/xor of a
      // comparison with a Boolean, an Integer or Null in a Variant: True is -1 as a number (5
      // and True is 5, 5 xor True -6), False orders before True, Null below every value (Null
      // or True is True, Null and False False), a text against a number compares as floats.
      {"mixedkinds",
       "True|True|False|False|True|True|-0.5|5.5|6.25|True|True|True|False|False|True|True|False|True|True|"
       "overflow|2147483649.5|True|5|True|False|False|-6|True|False"},
      {"branches", "b|in"},
      {"nested", "11|21|31"},
      {"routines", "3|1|55"},
      // Texts in and out of calls: a result used twice, a parameter changed by its callee
      // (the caller's text and the result stay), var parameters (one the caller's own text
      // passed twice), texts built by recursion, errors leaving a half-built result (the next
      // call starts afresh), an Integer result used twice, an array parameter written; results
      // assigned straight to variables, kept when the function runs again, stored after a
      // callee changed the target.
      {"calls", "abab|ab|ab/ab!|ab/abz|ab/abab|abababab|edcba|xxxxxxxx|before/caught|partdone|caught kept|zyx|ab...|20|5|1|"
                "first/second|outer|30"},
      {"recursion", "s0/0/0.5|s1/10/1.5|s2/20/2.5|30|4|b0a1b2a3|106|f0|f1|f2|caught"},
      {"arrays", "6"},
      // Labels single, listed and ranged, overlapping (the first branch holding the value
      // wins) and far apart; selectors of each kind; labels that are no literals; text labels
      // (by their bytes, Chinese ranges in the code page's order, the empty text) and text
      // labels against a number or beside numbers.
      {"cases", ".a.b.b.bccc.cdd.|131|seven|in|five|big|n + 1|21.34.5|text seven|one"},
      // Two-dimensional arrays read and written, indexed by Integers, Variants and texts, and
      // beyond their bounds.
      {"matrices", "360|24|x|5|21|11|raised|raised"},
      {"strings", "a\tb|C:\\temp"},
      {"references", "T.\"f\""},
  });
}

// String literals of the three languages that quote with '"' follow one rule: a backslash
// escapes the next character, "\n", "\r" and "\xHH" stand for their codes, any other character
// after a backslash is taken as it is; parts written together make one string.
TEST(ScriptLanguages, DoubleQuotedStringsEscapeAlikeInTheThreeLanguages) {
  struct TLiteral {
    const char* Source;
    const char* Value;
  } literals[] = {
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("a\x41")", "aA"},
      {R"("C:\\temp")", "C:\\temp"},
      {R"("C:\temp")", "C:temp"},
      {R"("a\tb\x41")", "atbA"},
      {R"("a\0b")", "a0b"},
      {R"("l1\nl2\r\N")", "l1\nl2\r\n"},
      {R"("\x4e\X4E\x")", "NN"},
      {R"("back\\")", "back\\"},
      {R"("a""b")", "ab"},
  };
  struct TShape {
    const char* Language;
    const char* Before;
    const char* After;
  } shapes[] = {{"C++Script", "{ Emit(", "); }"}, {"BasicScript", "Emit(", ")"}, {"JScript", "Emit(", ");"}};
  for (const TLiteral& l : literals)
    for (const TShape& s : shapes)
      EXPECT_EQ(RunIn(s.Language, String(s.Before) + l.Source + s.After), l.Value) << s.Language << ": " << l.Source;
}

// An accumulator that leaves 32 bits in each language: the sum goes on as an Int64 (VarType
// 20) and stays one on its way back, and `s = s + i` gives what `t = s + i` gives.
TEST(ScriptLanguages, SumsPastThirtyTwoBitsInEveryLanguage) {
  RunCases({
      {"PascalScript", "var s, t: Variant; i: Integer; begin s := 0; for i := 1 to 70000 do s := s + i; t := s + 0; "
                       "Emit(s); Emit(VarType(s)); for i := 1 to 70000 do s := s - i; Emit(s); Emit(VarType(s)); "
                       "Emit(t) end.",
       "2450035000|20|0|20|2450035000"},
      {"C++Script", "Variant s, t; int i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 70000; i++) s = s + i;\r\n  t = s + 0;\r\n"
                    "  Emit(s); Emit(VarType(s));\r\n  for (i = 1; i <= 70000; i++) s -= i;\r\n  Emit(s); Emit(VarType(s)); "
                    "Emit(t);\r\n}",
       "2450035000|20|0|20|2450035000"},
      {"BasicScript", "s = 0\r\nFor i = 1 To 70000\r\n  s = s + i\r\nNext\r\nt = s + 0\r\nEmit(s)\r\nEmit(VarType(s))\r\n"
                      "For i = 1 To 70000\r\n  s = s - i\r\nNext\r\nEmit(s)\r\nEmit(VarType(s))\r\nEmit(t)",
       "2450035000|20|0|20|2450035000"},
      {"JScript", "var s = 0; for (var i = 1; i <= 70000; i++) s = s + i; var t = s + 0; Emit(s); Emit(VarType(s)); "
                  "for (i = 1; i <= 70000; i++) s -= i; Emit(s); Emit(VarType(s)); Emit(t);",
       "2450035000|20|0|20|2450035000"},
  });
}

// A finally handler runs to its end whatever leaves its block: break and continue as well as
// exit, then the loop goes on as they asked (Free Pascal and JavaScript run the same loops).
TEST(ScriptLanguages, FinallyRunsWholeAfterBreakOrContinue) {
  RunCases({
      {"PascalScript", "var i: Integer; s: String; begin s := ''; for i := 1 to 3 do begin try if i = 2 then Continue; "
                       "if i = 3 then Break; s := s + 'b' finally s := s + 'f'; s := s + IntToStr(i) end; s := s + '.' end; "
                       "Emit(s) end.",
       "bf1.f2f3"},
      {"C++Script", "int i; String s;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 3; i++) {\r\n    try {\r\n"
                    "      if (i == 2) continue;\r\n      if (i == 3) break;\r\n      s = s + \"b\";\r\n    } finally {\r\n"
                    "      s = s + \"f\";\r\n      s = s + IntToStr(i);\r\n    }\r\n    s = s + \".\";\r\n  }\r\n  Emit(s);\r\n}",
       "bf1.f2f3"},
      {"BasicScript", "Dim s As String\r\ns = \"\"\r\nFor i = 1 To 3\r\n  Try\r\n    If i = 2 Then Continue\r\n"
                      "    If i = 3 Then Break\r\n    s = s + \"b\"\r\n  Finally\r\n    s = s + \"f\"\r\n"
                      "    s = s + IntToStr(i)\r\n  End Try\r\n  s = s + \".\"\r\nNext\r\nEmit(s)",
       "bf1.f2f3"},
      {"JScript", "var s = \"\"; var n = 0; while (n < 3) { n++; try { if (n == 2) continue; if (n == 3) break; s = s + \"b\"; } "
                  "finally { s = s + \"f\"; s = s + IntToStr(n); } s = s + \".\"; } Emit(s);",
       "bf1.f2f3"},
  });
}

// Appends in each language, typed and untyped, with '+', '+=' and Basic's '&': the target's
// text grows, and what shared it before keeps its own.
TEST(ScriptLanguages, AppendsInEveryLanguageLeaveOtherHoldersAlone) {
  RunCases({
      {"PascalScript", "var s, t: String; i: Integer; begin s := ''; for i := 1 to 3 do begin s := s + IntToStr(i); "
                       "t := s end; s := s + '!'; Emit(s); Emit(t) end.",
       "123!|123"},
      {"C++Script", "string s, t; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 3; i++) { s = s + IntToStr(i); t = s; }\r\n"
                    "  s += \"!\";\r\n  Emit(s); Emit(t);\r\n}",
       "123!|123"},
      {"BasicScript", "Dim s As String\r\ns = \"a\"\r\nt = s\r\ns = s & 1\r\ns = s & \"b\"\r\ns += \"c\"\r\n"
                      "Emit(s)\r\nEmit(t)",
       "a1bc|a"},
      {"BasicScript", "x = 5\r\nx = x & \"a\"\r\ny = \"p\"\r\ny = y & y\r\nEmit(x)\r\nEmit(y)", "5a|pp"},
      {"JScript", "var s = \"\"; var t; for (var i = 0; i < 3; i++) { s += \"x\"; t = s; } s = s + \"y\"; Emit(s); Emit(t);",
       "xxxy|xxx"},
  });
}

// The cases that call the system library's functions.
TEST(ScriptLanguages, OneOutputInAllFourLanguagesWithTheSystemLibrary) {
  ASSERT_TRUE(Registered({"RaiseException", "Chr"})) << "the system library must register RaiseException and Chr";
  RunChecks({
      {"exceptions", "caught|finally"},
      // Texts changed where they lie: appends and chains of joins, Delete and Insert on
      // variables, var and value parameters whose text another variable or Variant shares, a
      // text inserted into itself, a number deleted from; Boolean operators on Variants.
      {"textedits", "abcx/abc|ac/abcZ/abcx|c/<abcZ/abcZ|c#Z|abcZ|ppqq|ppqqppqq/ppqq|ppqq!ppqq|ppqq|145x|True|False|True|"
                    "True"},
  });
  // A Basic string has no escapes: a quote inside one is Chr(34) (or a doubled quote).
  RunCases({
      {"BasicScript", "Emit(\"say \" & Chr(34) & \"hi\" & Chr(34))", "say \"hi\""},
      {"BasicScript", "Try\r\n  RaiseException(\"no\")\r\nCatch\r\nEnd Try\r\nEmit(1)", "1"},
      {"BasicScript", "Try\r\n  RaiseException(\"no\")\r\nCatch End Try\r\nEmit(2)", "2"},
  });
}

// A C-like loop whose bound is an expression or a variable reads it again every round (the body
// may change it, to a float too), and an element read or written at an index worked out in place holds whatever it holds:
// Integers, texts, floats, past 32 bits.
TEST(ScriptLanguages, LoopBoundsAndElementsWorkedOutInPlace) {
  RunCases({
      {"C++Script",
       "Variant a[4]; int b[3], i, j, n; Variant t;\r\n"
       "{ i = 0; n = 0; for (j = 0; j < 10 - i; j++) { i++; n++; } Emit(n);\r\n"
       "  n = 0; for (j = 0; j < 1.5 + i; j++) n++; Emit(n);\r\n"
       "  a[0] = 3; a[1] = 2.5; a[2] = 3000000000; a[3] = \"x\";\r\n"
       "  for (j = 0; j < 2; j++) if (a[j + 1] > a[j]) Emit(a[j + 1]);\r\n"
       "  j = 2; t = a[j + 1]; a[j + 1] = a[j]; a[j] = t; Emit(a[2]); Emit(a[3]); a[j - 1] = 7; Emit(a[1] + 1);\r\n"
       "  b[0] = 5; for (j = 0; j < 2; j++) b[j + 1] = b[j] * 2; Emit(b[2]);\r\n"
       "  t = 3; n = 0; for (j = 0; j < t; j++) { if (j == 2) t = 4.5; n++; } Emit(n); }",
       "5|7|3000000000|x|3000000000|8|20|5"},
      {"JScript",
       "var a[4], b[3], i = 0, j, n = 0, t;\r\n"
       "for (j = 0; j < 10 - i; j++) { i++; n++; } Emit(n);\r\n"
       "n = 0; for (j = 0; j < 1.5 + i; j++) n++; Emit(n);\r\n"
       "a[0] = 3; a[1] = 2.5; a[2] = 3000000000; a[3] = \"x\";\r\n"
       "for (j = 0; j < 2; j++) if (a[j + 1] > a[j]) Emit(a[j + 1]);\r\n"
       "j = 2; t = a[j + 1]; a[j + 1] = a[j]; a[j] = t; Emit(a[2]); Emit(a[3]); a[j - 1] = 7; Emit(a[1] + 1);\r\n"
       "b[0] = 5; for (j = 0; j < 2; j++) b[j + 1] = b[j] * 2; Emit(b[2]);\r\n"
       "t = 3; n = 0; for (j = 0; j < t; j++) { if (j == 2) t = 4.5; n++; } Emit(n);",
       "5|7|3000000000|x|3000000000|8|20|5"},
  });
}

// An element of an array of arrays written and read at indexes worked out by the system
// library's pure functions (Round, Length, Trunc), as at any other index; an index that calls a
// script function is worked out once; a text held where a row was takes a character.
TEST(ScriptLanguages, IndexesWorkedOutByPureFunctionsReachTheirElements) {
  const char* expect = "two|zero|bumped|2|aQcd";
  RunCases({
      {"PascalScript",
       "var r: Variant; s: String; n: Integer;\r\n"
       "function Bump: Integer; begin n := n + 1; Result := 1 end;\r\n"
       "begin n := 0; r := VarArrayCreate([0, 1], varVariant); r[0] := VarArrayCreate([0, 3], varVariant);\r\n"
       "  r[1] := 'abcd'; s := 'xyz'; r[0][Round(1.6)] := 'two'; r[0][Length(s) - 3] := 'zero';\r\n"
       "  r[0][Bump + Bump + 1] := 'bumped'; Emit(r[0][Round(2.4)]); Emit(r[0][Length(s) - 3]); Emit(r[0][3]); Emit(n);\r\n"
       "  r[1][Trunc(2.9)] := 'Q'; Emit(r[1]) end.",
       expect},
      {"JScript",
       "var r, s, n = 0;\r\nfunction Bump() { n++; return 1; }\r\n"
       "r = VarArrayCreate([0, 1], varVariant); r[0] = VarArrayCreate([0, 3], varVariant);\r\n"
       "r[1] = \"abcd\"; s = \"xyz\"; r[0][Round(1.6)] = \"two\"; r[0][Length(s) - 3] = \"zero\";\r\n"
       "r[0][Bump() + Bump() + 1] = \"bumped\"; Emit(r[0][Round(2.4)]); Emit(r[0][Length(s) - 3]); Emit(r[0][3]); Emit(n);\r\n"
       "r[1][Trunc(2.9)] = \"Q\"; Emit(r[1]);",
       expect},
  });
}

// Inc and Dec on Integers, past 32 bits, on a Variant holding a Double, through a var
// parameter, with the step given and left out: the Variant sum or difference, in every
// language.
TEST(ScriptLanguages, IncAndDecStepAVariableInEveryLanguage) {
  RunCases({
      {"PascalScript",
       "var i: Integer; v, d: Variant;\r\n"
       "procedure Bump(var n: Integer); begin Inc(n, 2) end;\r\n"
       "begin i := 5; Inc(i); Inc(i, 10); Dec(i, 3); Dec(i); Bump(i); v := 2147483647; Inc(v); "
       "d := 1.5; Inc(d, 2); Dec(d); Emit(i); Emit(v); Emit(d) end.",
       "14|2147483648|2.5"},
      {"C++Script",
       "int i; Variant v, d;\r\nvoid Bump(int &n) { Inc(n, 2); }\r\n"
       "{ i = 5; Inc(i); Inc(i, 10); Dec(i, 3); Dec(i); Bump(i); v = 2147483647; Inc(v); "
       "d = 1.5; Inc(d, 2); Dec(d); Emit(i); Emit(v); Emit(d); }",
       "14|2147483648|2.5"},
      {"BasicScript",
       "Dim i, v, d\r\nSub Bump(ByRef n)\r\n  Inc(n, 2)\r\nEnd Sub\r\n"
       "i = 5\r\nInc(i)\r\nInc(i, 10)\r\nDec(i, 3)\r\nDec(i)\r\nBump(i)\r\nv = 2147483647\r\nInc(v)\r\n"
       "d = 1.5\r\nInc(d, 2)\r\nDec(d)\r\nEmit(i)\r\nEmit(v)\r\nEmit(d)",
       "14|2147483648|2.5"},
      {"JScript",
       "var i, v, d; function Bump(&n) { Inc(n, 2); }\r\n"
       "i = 5; Inc(i); Inc(i, 10); Dec(i, 3); Dec(i); Bump(i); v = 2147483647; Inc(v); "
       "d = 1.5; Inc(d, 2); Dec(d); Emit(i); Emit(v); Emit(d);",
       "14|2147483648|2.5"},
  });
}

// x++ and x-- in the C-like languages: an Integer steps past 32 bits into an Int64 as the
// Variant sum does, a Double by one, a var parameter in its caller, a loop counter as it runs.
TEST(ScriptLanguages, StepsKeepTheVariantRulesInTheCLikeLanguages) {
  const char* expect = "2147483647|2147483648|-2147483649|2.5|4|7|10";
  RunCases({
      {"C++Script",
       "int i, c; Variant v, d;\r\nvoid Bump(int &n) { n++; n++; }\r\n"
       "{ i = 2147483646; i++; Emit(i); i++; Emit(i); v = -2147483647 - 1; v--; Emit(v); d = 1.5; d++; Emit(d); "
       "i = 5; i--; Emit(i); c = 5; Bump(c); Emit(c); c = 0; while (c < 10) c++; Emit(c); }",
       expect},
      {"JScript",
       "var i, c, v, d; function Bump(&n) { n++; n++; }\r\n"
       "i = 2147483646; i++; Emit(i); i++; Emit(i); v = -2147483647 - 1; v--; Emit(v); d = 1.5; d++; Emit(d); "
       "i = 5; i--; Emit(i); c = 5; Bump(c); Emit(c); c = 0; while (c < 10) c++; Emit(c);",
       expect},
  });
}

// A minus before an Integer, a sum, the lowest Integer (whose negation widens past 32 bits), a
// Double and a numeric text, in every language.
TEST(ScriptLanguages, NegationKeepsTheVariantRulesInEveryLanguage) {
  const char* expect = "-5|-6|2147483648|-1.5|-7|5";
  RunCases({
      {"PascalScript",
       "var i: Integer; v, d, t: Variant; begin i := 5; v := -2147483647 - 1; d := 1.5; t := '7'; "
       "Emit(-i); Emit(-(i + 1)); Emit(-v); Emit(-d); Emit(-t); Emit(-(-i)) end.",
       expect},
      {"C++Script",
       "int i; Variant v, d, t; { i = 5; v = -2147483647 - 1; d = 1.5; t = \"7\"; "
       "Emit(-i); Emit(-(i + 1)); Emit(-v); Emit(-d); Emit(-t); Emit(-(-i)); }",
       expect},
      {"BasicScript",
       "Dim i, v, d, t\r\ni = 5\r\nv = -2147483647 - 1\r\nd = 1.5\r\nt = \"7\"\r\n"
       "Emit(-i)\r\nEmit(-(i + 1))\r\nEmit(-v)\r\nEmit(-d)\r\nEmit(-t)\r\nEmit(-(-i))",
       expect},
      {"JScript",
       "var i, v, d, t; i = 5; v = -2147483647 - 1; d = 1.5; t = \"7\"; "
       "Emit(-i); Emit(-(i + 1)); Emit(-v); Emit(-d); Emit(-t); Emit(-(-i));",
       expect},
  });
}

// ---------------------------------------------------------------- C++Script

TEST(ScriptLanguages, CppScriptSyntaxAndMessages) {
  RunCases({
      // Case-sensitive: `If` is a name, so this is a call missing its `;`.
      {"C++Script", "{ If (x) {} }", "error: ';' expected at 1:10"},
      {"C++Script", "{ int i; for (i = 0; ; i++) ; }", "error: Expression expected at 1:22"},
      // One statement per label and no fall-through: a `break` after it is no label.
      {"C++Script", "{ int a; switch (1) { case 1: a = 1; break; } }", "error: '}' expected at 1:38"},
      {"C++Script", "{}", ""},
      {"C++Script", "{ Emit(1 == 1 & & 2 == 2); }", "True"},
      {"C++Script", "{ Emit(1 = = 1); }", "error: ')' expected at 1:10"},
      {"C++Script", "{ int x = 1; x = 2 }", "error: ';' expected at 1:20"},
      // A value the assignment refuses is told where its expression ends: after the call's
      // bracket, not after the call's last argument.
      {"C++Script", "{ int i; i = Copy(\"abc\", 1, 2 ); }", "error: Incompatible types: 'Integer', 'String' at 1:32"},
      // A loop or condition without a body before `}` gets an empty one.
      {"C++Script", "{ int i; { for (i = 0; i < 3; i++) } Emit(i); }", "3"},
      {"C++Script", "{ int i = 0; { while (i > 0) } { if (i == 0) } Emit(i); }", "0"},
      // Text after the main block is no part of the program.
      {"C++Script", "{ Emit(1); } x = 2;", "error: 语法错误 at 1:14"},
      {"C++Script", "{ Emit(0x1F); Emit(\"a\\x41\\n\" == \"aA\\n\"); Emit(7 >> 1 << 2); }", "31|True|12"},
      // `||` and `^` below `&&` below the comparisons, all below arithmetic.
      {"C++Script", "{ int a = 1, b = 2; Emit(a + 1 == b && b < 3 || a == 5); Emit(!(a == 1)); }", "True|False"},
      {"C++Script", "{ Emit(1 == 1 && 2 + 3 == 5); Emit(0 == 1 || 1 == 1 && 0 == 1); Emit((6 ^ 3) == 5); }",
       "True|False|True"},
  });
}

TEST(ScriptLanguages, CppScriptDeclarationsAndStatements) {
  RunCases({
      {"C++Script", "#define MAX 10\r\n{ Emit(MAX); }", "10"},
      {"C++Script", "#define MAX 10\r\n{ MAX = 1; }", "error: Left side cannot be assigned to at 2:6"},
      {"C++Script",
       "void f(int a, int &b, float c = 1.5) { b = a; Emit(c); }\r\n"
       "{ int x = 0; f(5, x); Emit(x); f(1, x, 2); }",
       "1.5|5|2"},
      {"C++Script", "int g() { return 1; Emit(2); }\r\n{ Emit(g()); }", "1"},
      {"C++Script", "void p(int &r) { r = 1; return; r = 2; }\r\n{ int x; p(x); Emit(x); }", "1"},
      // Global variables with their initialisers, arrays of C sizes.
      {"C++Script", "int n = 3, a[3];\r\n{ a[2] = n; Emit(a[2]); Emit(n); }", "3|3"},
      {"C++Script", "{ int a[3]; a[3] = 1; }", "raised: Variant 或安全数组的索引越界"},
      {"C++Script", "{ int a[2][3]; a[1][2] = 7; Emit(a[1, 2]); a[0, 1] = 4; Emit(a[0][1]); }", "7|4"},
      {"C++Script", "{ int x = 10; x += 5; x -= 3; x *= 2; x /= 4; Emit(x); x++; x++; x--; Emit(x); }", "6|7"},
      {"C++Script", "{ float f = 1; bool b = f == 1.0; long l = 3; Emit(f / 2); Emit(b); Emit(l); }", "0.5|True|3"},
      {"C++Script", "{ int i, j, s = 0; for (i = 0, j = 9; i < j; i++, j--) s += 1; Emit(s); }", "5"},
      {"C++Script", "{ int i = 5; for (; i < 7; ) i++; Emit(i); }", "7"},
      {"C++Script", "{ int s = 0; for (int k = 1; k <= 3; k++) s += k; Emit(s); }", "6"},
      {"C++Script", "{ int x = 0; do x++; while (x < 10); Emit(x); do { x--; } while (x > 100); Emit(x); }",
       "10|9"},
      {"C++Script",
       "{ int i; for (i = 1; i <= 5; i++) { if (i == 2) continue; if (i == 4) break; Emit(i); } }", "1|3"},
      {"C++Script", "{ switch (7) { case 1: Emit(1); } Emit(2); }", "2"},
      {"C++Script", "{ TTestObj o = new TTestObj(nil); o.Caption = \"c\"; Emit(o.Caption); delete o; }", "c"},
      {"C++Script", "{ int i = 1; delete i; }", "error: Class type required at 1:22"},
      {"C++Script", "void P() { }\r\n{ Emit(&P); }", "P"},
      {"C++Script", "{ Emit(&P.Q); }", "error: Variable required at 1:8"},
      {"C++Script", "{ y = 1; }", "error: Undeclared identifier: 'y' at 1:4"},
      {"C++Script", "{ try { exit; } finally { Emit(\"f\"); } Emit(\"not here\"); }", "f"},
  });
}

// ---------------------------------------------------------------- BasicScript

TEST(ScriptLanguages, BasicScriptLines) {
  RunCases({
      {"BasicScript", "x = 1 : y = 2\r\nEmit(x + y)", "3"},
      {"BasicScript", "x = 1 + _\r\n  2\r\nEmit(x)", "3"},
      {"BasicScript", "_x = 4\r\nEmit(_x)", "4"},
      {"BasicScript", "x = 1 ' note\r\nEmit(x) rem note\r\n", "1"},
      {"BasicScript", "REM note\r\nRem note\r\nEmit(1)", "1"},
      {"BasicScript", "remainder = 1\r\nEmit(remainder)", "1"},
      {"BasicScript", "x = 1\r\n\r\n\r\nEmit(x)\r\n\r\n", "1"},
      {"BasicScript", "x = 1 /\\ a block\r\ncomment /\\ + 1\r\nEmit(x)", "2"},
      {"BasicScript", "Do\r\nx = 1\r\nLoop\r\n", "error: 'WHILE' expected at 3:5"},
      {"BasicScript", "For i = 1 To 2\r\nNext i\r\n", "error: End of line expected at 2:6"},
      {"BasicScript", "For i = 1 To 9 Step 4\r\nEmit(i)\r\nNext", "1|5|9"},
      {"BasicScript", "For i = 10 To 1 Step -2\r\nEmit(i)\r\nNext", "10|8|6|4|2"},
      {"BasicScript", "For i = 2147483646 To 2147483647\r\nEmit(i)\r\nNext", "2147483646|2147483647"},
      {"BasicScript", "For i = 1 To 3\r\ni = 10\r\nEmit(i)\r\nNext", "10|10|10"},
      {"BasicScript", "For i = 1.5 To 3\r\nEmit(i)\r\nNext", "1.5|2.5"},
      {"BasicScript", "n = 0\r\nFor i = 1 To 2 Step 0\r\nn = n + 1\r\nIf n = 3 Then Break\r\nNext\r\nEmit(n)", "3"},
      // A reserved word no statement begins with is refused at its end, whether statements
      // came before it or not.
      {"BasicScript", "x = 1\r\nWend\r\nEmit(x)", "error: 语法错误 at 2:5"},
      {"BasicScript", "Wend\r\nEmit(x)", "error: 语法错误 at 1:5"},
      {"BasicScript", "If 1 = 1 Then\r\nEmit(1)\r\n", "error: 'END' expected at 3:1"},
      {"BasicScript", "Emit(\"a\" & 1)\r\nn = 3\r\nEmit(n & \" items\")\r\nEmit(1 & 2)", "a1|3 items|12"},
      {"BasicScript", "Sub P\r\nEnd Sub\r\nEmit(AddressOf P)", "P"},
      {"BasicScript", "x = 0\r\nIf x = 0 Or x = 5 And x = 1 Then Emit(\"yes\")\r\nEmit(Not x = 1)", "yes|False"},
      {"BasicScript", "If 1 = 2 Then\r\nElse\r\nEmit(\"else\")\r\nEnd If", "else"},
      {"BasicScript", "x = 5\r\nIf x > 1 Then Emit(1) : Emit(2)\r\nIf x > 9 Then Emit(3) : Emit(4)", "1|2"},
  });
}

TEST(ScriptLanguages, BasicScriptDeclarationsAndRoutines) {
  RunCases({
      {"BasicScript", "Dim a[3], b As Integer = 1\r\na[2] = \"z\"\r\nEmit(a[2])\r\nEmit(b)", "z|1"},
      {"BasicScript", "Dim d As Decimal = 1.5\r\nEmit(d * 2)", "3"},
      {"BasicScript", "Dim b As Integer\r\nb = \"x\"", "error: Incompatible types: 'Integer', 'String' at 2:8"},
      {"BasicScript", "Dim b As Integer\r\nb = Copy(\"abc\", 1, 2 )  ", "error: Incompatible types: 'Integer', 'String' at 2:23"},
      {"BasicScript",
       "Sub P(ByRef a, b As String = \"x\")\r\n  a = b\r\nEnd Sub\r\nP(v)\r\nEmit(v)\r\nP(v, \"y\")\r\nEmit(v)",
       "x|y"},
      {"BasicScript", "Function F() As Integer\r\n  Return 1\r\nEnd Function\r\nEmit(F())", "1"},
      {"BasicScript", "Sub P(ByVal a)\r\n  a = 2\r\nEnd Sub\r\nx = 1\r\nP(x)\r\nEmit(x)", "1"},
      {"BasicScript", "Emit(G(2))\r\nFunction G(n)\r\n  Return n * 2\r\nEnd Function", "4"},
      {"BasicScript", "x = 0\r\nDo\r\n  x += 2\r\nLoop Until x >= 5\r\nEmit(x)", "6"},
      {"BasicScript", "Select Case 2\r\nCase 1:\r\n  Emit(1)\r\nCase 2, 3:\r\n  Emit(2)\r\n  Emit(3)\r\nEnd Select", "2|3"},
      {"BasicScript", "Set o = New TTestObj(Nil)\r\nWith o\r\n  Caption = \"w\"\r\nEnd With\r\nEmit(o.Caption)", "w"},
      {"BasicScript", "With o\r\n  .Caption = \"w\"\r\nEnd With", "error: 语法错误 at 2:3"},
      {"BasicScript", "Sub P(a, ByRef)\r\nEnd Sub", "error: Identifier expected at 1:15"},
      {"BasicScript", "o = New TTestObj(Nil)\r\no.Caption = \"w\"\r\nEmit(o.Caption)\r\nDelete o", "w"},
      {"BasicScript", "x = 1\r\nTry\r\n  Exit\r\nFinally\r\n  Emit(\"f\")\r\nEnd Try\r\nEmit(x)", "f"},
      {"BasicScript", "Try\r\n  x = 1\r\nCatch End Try\r\nEmit(x)", "1"},
  });
}

// ---------------------------------------------------------------- JScript

TEST(ScriptLanguages, CountingForLoopsKeepTheVariantRules) {
  // A C-style for comparing and stepping plain Integers takes a shorter way; each case is
  // written as that for and as the while loop that the Variant operations run, and both must
  // print the same, the variable's value after the loop last.
  struct Case {
    const char* Init;
    const char* Cond;
    const char* Step;
    const char* Body;
    const char* Expect;
  };
  const Case cases[] = {
      {"i = 1", "i <= 3", "i++", "Emit(i);", "1|2|3|4"},
      {"i = 3", "i > 0", "i--", "Emit(i);", "3|2|1|0"},
      {"i = 0", "3 > i", "i++", "Emit(i);", "0|1|2|3"},
      // Every comparison against a fixed Integer.
      {"i = 0", "i < 3", "i++", "Emit(i);", "0|1|2|3"},
      {"i = 2", "i >= 0", "i--", "Emit(i);", "2|1|0|-1"},
      {"i = 0", "i != 3", "i++", "Emit(i);", "0|1|2|3"},
      {"i = 0", "i == 0", "i++", "Emit(i);", "0|1"},
      {"i = 5", "i < 3", "i++", "Emit(i);", "5"},
      // The step at the edge of the Integer range widens as the Variant sum does.
      {"i = 2147483646", "i != 2147483649", "i++", "Emit(i);", "2147483646|2147483647|2147483648|2147483649"},
      {"i = -2147483647", "i >= -2147483649", "i--", "Emit(i);", "-2147483647|-2147483648|-2147483649|-2147483650"},
      {"i = 2147483646", "i <= 2147483647", "i++", "Emit(i);", "2147483646|2147483647|2147483648"},
      // Values that stop being plain Integers, or change in the body.
      {"i = 0.5", "i < 3", "i++", "Emit(i);", "0.5|1.5|2.5|3.5"},
      {"i = 0", "i < 4", "i++", "Emit(i); if (i == 1) i = 2.5;", "0|1|3.5|4.5"},
      {"i = 0", "i < 8", "i++", "Emit(i); if (i == 1) i = 5;", "0|1|6|7|8"},
      {"i = 0", "i < 3", "i++", "Emit(i); if (i == 1) i = \"7\";", "0|1|8"},
      {"i = 0; n = 3", "i < n", "i++", "Emit(i); n = 2;", "0|1|2"},
      {"i = 0; n = 3", "i < n", "i++", "Emit(i); n = \"2\";", "0|1|2"},
      // Flow inside the body.
      {"i = 0", "i < 4", "i++", "if (i == 1) continue; if (i == 3) break; Emit(i);", "0|2|3"},
  };
  for (const char* language : {"JScript", "C++Script"}) {
    const bool cpp = String(language) == "C++Script";
    for (const Case& c : cases) {
      const String decl = cpp ? "Variant i, n;\r\n{\r\n" : "";
      const String close = cpp ? "\r\n}" : "";
      const String loop = decl + c.Init + ";\r\nfor (; " + c.Cond + "; " + c.Step + ") { " + c.Body + " }\r\nEmit(i);" + close;
      const String whileLoop = decl + c.Init + ";\r\nwhile (" + c.Cond + ") { " +
                               StringReplace(c.Body, "continue;", "{ " + String(c.Step) + "; continue; }", {rfReplaceAll}) + " " +
                               c.Step + "; }\r\nEmit(i);" + close;
      for (const String& text : {loop, whileLoop}) {
        // A loop that missed its end fails with the run-time limit instead of hanging.
        auto script = NewScript(language);
        script->SetRunTimeLimit(60 * 1000);
        EXPECT_EQ(RunScript(*script, text).substr(0, 200), c.Expect) << language << ": " << text;
      }
    }
  }
  // An Integer declared as such steps as one too.
  EXPECT_EQ(RunIn("C++Script", "int i, s;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 10; i++) s += i;\r\n  Emit(s); Emit(i);\r\n}"),
            "55|11");
}

TEST(ScriptLanguages, AnExpressionReadsTheSameAsArgumentSourceAndCondition) {
  // A statement keeps only what evaluating its expression reads (an operator reads a plain
  // variable straight, without its node), an argument keeps the whole expression: each
  // expression is emitted as an argument, then assigned and emitted, then tested.
  struct Case {
    const char* Pascal;
    const char* Js;
    const char* Expect;
  };
  const Case cases[] = {
      {"a * b - a mod b", "a * b - a % b", "20"},
      {"(a + b) * (a - b)", "(a + b) * (a - b)", "40"},
      {"c + a", "c + a", "2147483654"},
      {"f * a + b", "f * a + b", "6.5"},
      {"-a + b", "-a + b", "-4"},
      {"b - (a - b * a)", "b - (a - b * a)", "17"},
      {"a > b", "a > b", "True"},
      {"(a > b) and (b > a)", "a > b && b > a", "False"},
      {"(a * b >= c) or (a <> b)", "a * b >= c || a != b", "True"},
      {"not (a = b)", "!(a == b)", "True"},
  };
  for (const Case& c : cases) {
    const bool test = String(c.Expect) == "True" || String(c.Expect) == "False";
    const String tested = test ? (String(c.Expect) == "True" ? "|T" : "|F") : "";
    const String pascal = String("var a, b, c, f, r: Variant;\r\nbegin\r\n  a := 7; b := 3; c := 2147483647; f := 0.5;\r\n") +
                          "  Emit(" + c.Pascal + ");\r\n  r := " + c.Pascal + ";\r\n  Emit(r);\r\n" +
                          (test ? String("  if ") + c.Pascal + " then Emit('T') else Emit('F');\r\n" : String()) + "end.";
    const String js = String("a = 7; b = 3; c = 2147483647; f = 0.5;\r\nEmit(") + c.Js + ");\r\nr = " + c.Js +
                      ";\r\nEmit(r);\r\n" + (test ? String("if (") + c.Js + ") Emit(\"T\"); else Emit(\"F\");" : String());
    const String expect = String(c.Expect) + "|" + c.Expect + tested;
    EXPECT_EQ(RunIn("PascalScript", pascal), expect) << pascal;
    EXPECT_EQ(RunIn("JScript", js), expect) << js;
  }
  // Loops whose tests and bounds compare variables, as a condition and as a bound.
  EXPECT_EQ(RunIn("PascalScript", "var a, b, i, r: Variant;\r\nbegin\r\n  a := 7; b := 3; r := 0;\r\n"
                                  "  while r < a do r := r + b;\r\n  Emit(r);\r\n"
                                  "  for i := b to a - b do r := r + i;\r\n  Emit(r);\r\n"
                                  "  repeat r := r - a until r <= b * b;\r\n  Emit(r)\r\nend."),
            "9|16|9");
}

TEST(ScriptLanguages, CountingForLoopsReportTheirSteps) {
  // A run-line hook sees the step statement every round, and a stop asked for there ends the
  // loop before the step acts.
  auto s = NewScript("JScript");
  std::vector<String> lines;
  s->SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript* Sender, const String&, const String& Pos) {
    lines.push_back(Pos);
    if (Pos == "2:20" && lines.size() > 6) Sender->StopRun();
  }));
  EXPECT_EQ(RunScript(*s, "n = 0;\r\nfor (i = 0; i < 5; i++) n = i;\r\nEmit(i);"), "");
  String joined;
  for (const String& l : lines) joined += (joined.empty() ? "" : " ") + l;
  // n = 0; the for; its first statement; then per round the body and the step (the stop
  // comes in the second round's step, which then does not act).
  EXPECT_EQ(joined, "1:1 2:1 2:6 2:25 2:20 2:25 2:20");
  EXPECT_EQ(VarToStr(s->LookupName("i")->FetchValue()), "1");
}

TEST(ScriptLanguages, JScriptStatements) {
  RunCases({
      {"JScript", "", ""},
      {"JScript", "a = 1 b = 2 Emit(a + b)", "3"},
      {"JScript", "x = 1;; y = 2; Emit(y);", "2"},
      {"JScript", "x = 1; y = 0; IF (x == 1) y = 1; Emit(y);", "1"},
      {"JScript", "function (a) {}", "error: Expression expected at 1:10"},
      {"JScript", "var a = 1, b[3]; b[2] = a; Emit(b[2]);", "1"},
      {"JScript", "function f(a, &b) { b = a; return a + 1; } Emit(f(4, r)); Emit(r);", "5|4"},
      {"JScript", "var s = 0; for (var i = 0; i < 10; i++) s += i; Emit(s);", "45"},
      {"JScript", "x = 0; do x++; while (x < 10); Emit(x);", "10"},
      {"JScript", "try x = 1; finally y = 2; Emit(y);", "2"},
      {"JScript", "switch (2) { case 1, 2: a = 1; default: a = 0; } Emit(a);", "1"},
      {"JScript", "function p() { Emit(1); return; Emit(2); } p();", "1"},
      {"JScript", "o = new TTestObj(nil); with (o) Caption = \"x\"; Emit(o.Caption); delete o;", "x"},
      {"JScript", "Emit(1 == 1 || 0 == 1 && 0 == 1);", "True"},
      {"JScript", "function P() {} Emit(&P);", "P"},
      {"JScript", "x = 1; }", "error: 语法错误 at 1:8"},
  });
}

// ---------------------------------------------------------------- units of every language

TEST(ScriptLanguages, UnitsThroughIncludeImportsAndImport) {
  EXPECT_EQ(ErrorText([] { RunIn("JScript", "import \"kelm_no_such_unit.js\"; x = 1;"); }),
            "无法打开文件“kelm_no_such_unit.js”。文件或文件夹不存在");
  std::map<String, String> units = {
      {"u.cpp", "#define K 7\r\nint Twice(int a) { return 2 * a; }\r\n{}"},
      {"u.bas", "Function Twice(a)\r\n  Return 2 * a\r\nEnd Function\r\nK = 7"},
      {"u.js", "function Twice(a) { return 2 * a; }\r\nK = 7;"},
  };
  struct TUnitCase {
    const char* Language;
    const char* Source;
  };
  for (const TUnitCase& c : {TUnitCase{"C++Script", "#include \"u.cpp\"\r\n{ Emit(Twice(K)); }"},
                             TUnitCase{"BasicScript", "Imports \"u.bas\"\r\nEmit(Twice(K))"},
                             TUnitCase{"JScript", "import \"u.js\"; Emit(Twice(K));"}}) {
    auto s = NewScript(c.Language);
    s->SetOnGetUnit(TfsGetUnitEvent::Lambda([&](TfsScript*, const String& Name, String& Text) { Text = units[Name]; }));
    EXPECT_EQ(RunScript(*s, c.Source), "14") << c.Language;
  }
}

// ---------------------------------------------------------------- line ends and the directive

TEST(ScriptLanguages, LineEndsAndTheLanguageDirective) {
  // Bare LF, bare CR and a last line without a line end parse as CR LF does.
  for (const char* source : {"x = 1\r\nEmit(x)\r\n", "x = 1\nEmit(x)", "x = 1\rEmit(x)", "x = 1\n\nEmit(x)\n"})
    EXPECT_EQ(Parse("BasicScript", source), "ok") << source;
  EXPECT_EQ(Parse("BasicScript", "x = 1\ny = 2 z = 3"), "End of line expected at 2:7");
  EXPECT_EQ(RunIn("BasicScript", "x = 1\nEmit(x)"), "1");

  RunCases({
      {"PascalScript", "#language JScript\nEmit(1 == 1);", "True"},
      {"PascalScript", "#language BasicScript\r\nx = 2\r\nEmit(x)", "2"},
      {"JScript", "#language PascalScript\nbegin Emit(1) end.", "1"},
  });
}

// ---------------------------------------------------------------- the registry and the code editor

namespace {

// A lexer set from a grammar's `parser` element, as the code editor sets its own.
void ConfigureAsEditor(TfsParser& Lexer, const String& Language) {
  TfsXMLDocument doc;
  TStringStream stream(FindGrammarText(Language));
  doc.LoadFromStream(&stream);
  TfsXMLItem* parser = doc.Root()->FindItem("parser");
  Lexer.RestoreDefaults();
  TfsXMLItem* keywords = parser->FindItem("keywords");
  for (int i = 0; i < keywords->Count(); ++i) Lexer.Keywords()->Add(keywords->Items(i)->Name());
  for (int i = 0; i < parser->Count(); ++i) {
    const String name = LowerCase(parser->Items(i)->Name());
    const String value = parser->Items(i)->Prop("text");
    if (name == "identchars") Lexer.DefineIdentChars(value);
    else if (name == "commentline1") Lexer.SetCommentLine1(value);
    else if (name == "commentline2") Lexer.SetCommentLine2(value);
    else if (name == "commentblock1") Lexer.DefineCommentBlock1(value);
    else if (name == "commentblock2") Lexer.DefineCommentBlock2(value);
    else if (name == "stringquotes") Lexer.SetStringQuotes(value);
    else if (name == "hexsequence") Lexer.SetHexSequence(value);
    else if (name == "casesensitive") Lexer.SetCaseSensitive(value == "1");
  }
  Lexer.SetSkipBlanks(false);
}

// The editor's colouring loop: blanks and comments, word, number, string, else one character.
// Each token as "k:" (keyword), "w:", "n:", "s:" or "c:" and its text, joined by blanks.
String EditorTokens(TfsParser& Lexer, const String& Text) {
  Lexer.LoadSource(Text);
  String out;
  while (true) {
    Lexer.SkipBlanksAndComments();
    if (Lexer.Position() > Lexer.Size()) break;
    String t, kind;
    if (!(t = Lexer.ReadWordToken()).empty()) kind = Lexer.KeywordListed(t) ? "k:" : "w:";
    else if (!(t = Lexer.ReadNumberLiteral()).empty()) kind = "n:";
    else if (!(t = Lexer.ReadStringLiteral()).empty()) kind = "s:";
    else {
      kind = "c:";
      t = String(1, Lexer.Text()[static_cast<std::size_t>(Lexer.Position() - 1)]);
      Lexer.MoveTo(Lexer.Position() + 1);
    }
    out += (out.empty() ? "" : " ") + kind + t;
  }
  return out;
}

int KeywordCount(const String& Language) {
  TfsXMLDocument doc;
  TStringStream stream(FindGrammarText(Language));
  doc.LoadFromStream(&stream);
  return doc.Root()->FindItem("parser")->FindItem("keywords")->Count();
}

}  // namespace

TEST(ScriptLanguages, TheRegistryServesTheCodeEditor) {
  // The built-in languages lead the list in the order they registered; languages that other
  // code of the process registered later follow them.
  TStringList names;
  ListGrammarNames(&names);
  ASSERT_GE(names.Count(), 4);
  while (names.Count() > 4) names.Delete(4);
  EXPECT_EQ(names.CommaText(), "JScript,BasicScript,C++Script,PascalScript");
  EXPECT_EQ(KeywordCount("C++Script"), 19);
  EXPECT_EQ(KeywordCount("BasicScript"), 40);
  EXPECT_EQ(KeywordCount("JScript"), 22);
  EXPECT_EQ(KeywordCount("PascalScript"), 40);
  for (const char* name : {"C++Script", "BasicScript", "JScript"}) {
    TfsScript script(nullptr);
    TfsILParser parser(&script);
    parser.LoadGrammar(name);
    EXPECT_EQ(parser.GrammarRoot()->Prop("text"), name);
  }

  TfsParser cpp;
  ConfigureAsEditor(cpp, "C++Script");
  EXPECT_TRUE(cpp.KeywordListed("if"));
  EXPECT_FALSE(cpp.KeywordListed("If"));
  EXPECT_EQ(EditorTokens(cpp, "if (x) /* c */ y = 0x1F; // z\r\nIf"),
            "k:if c:( w:x c:) w:y c:= n:$1F c:; w:If");

  TfsParser basic;
  ConfigureAsEditor(basic, "BasicScript");
  EXPECT_TRUE(basic.KeywordListed("WEND"));
  EXPECT_EQ(EditorTokens(basic, "If x Then ' c\r\nREM d\r\ns = \"a\" /\\ e /\\"), "k:If w:x k:Then w:s c:= s:'a'");

  TfsParser js;
  ConfigureAsEditor(js, "JScript");
  EXPECT_TRUE(js.KeywordListed("Function"));
  EXPECT_EQ(EditorTokens(js, "var s = \"a\\x41\\\"\";"), "k:var w:s c:= s:'aA\"' c:;");
  EXPECT_EQ(EditorTokens(basic, "s = \"C:\\temp\""), "w:s c:= s:'C:temp'");
}

// Two texts joined into another variable leave both operands as they were, in every language;
// "+" joins only texts, "&" the text of anything.
TEST(ScriptLanguages, JoiningTwoTextsIntoAThirdLeavesBoth) {
  RunCases({
      {"PascalScript", "var s, t: String; begin s := 'ab'; t := s + 'c'; t := t + 'd'; Emit(s); Emit(t) end.",
       "ab|abcd"},
      {"PascalScript", "var a, b: Variant; begin a := 'p'; b := 'q'; Emit(a + b); a := 1; b := '2'; Emit(a + b) end.",
       "pq|3"},
      {"C++Script", "{ string s = \"ab\", t; t = s + \"c\"; t = t + \"d\"; Emit(s); Emit(t); }", "ab|abcd"},
      {"BasicScript", "Dim s As String\r\nDim t As String\r\ns = \"ab\"\r\nt = s & \"c\"\r\nt = t & 5\r\nEmit(s)\r\nEmit(t)",
       "ab|abc5"},
      {"BasicScript", "Dim v\r\nv = 7\r\nEmit(v & \"x\")", "7x"},
      {"JScript", "var s = \"ab\", t; t = s + \"c\"; t = t + \"d\"; Emit(s); Emit(t);", "ab|abcd"},
  });
}
