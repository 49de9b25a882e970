// Small programs in each of the four script languages against Lua 5.4, warm and in a fresh
// process per run, and the first three of them in JScript against Duktape:
//   fib(27)           recursive calls;
//   sum to 3,000,000  a Variant accumulator that leaves 32 bits (4,500,001,500,000);
//   100,000 appends   a string grown one character at a time;
// then a table of loop bodies, each the whole body of a counted loop:
//   appends of two and three pieces (s := s + 'x' + 'y'), an append through a temporary
//   (t := s + 'x'; s := t), Integer and float accumulation, an array read and an array write, a
//   call of a script function, a character of a string, a string read from a Variant array and
//   cased on its first character (Ord(s[1]));
// then the writes a designator lands in place and the shapes it dispatches on: a chained write
//   on a Variant array of arrays (r[k][2] := r[k][1] + 1), a text built character by character
//   after SetLength, a scan of fields with Pos and Copy (t := Copy(t, p + 1, Length(t))), a call
//   with five parameters of mixed kinds;
// and a second table of bodies a report script's writer writes: a string comparison (a < b and
//   b = a), a call with a string parameter and a string result, a concatenation into another
//   variable (t := s + 'a'), a two-dimensional array read and written, a case of single labels,
//   lists and ranges, a case of string labels (one chosen by the round, and the fifth of five
//   labels every round), StrToInt, Copy, Pos and Length, Format, a Variant array, while with and
//   and or, an exception every 100 rounds, nested 1000 x 1000 loops.
// The peers run on their fast paths: Lua with locals, its chunk loaded once, building strings
// the way Lua builds a long string (t[#t+1] = 'x' and one table.concat, whatever the body's
// shape; a short text made anew each round with .., string.format and s:sub, as Lua makes one);
// Duktape with the program as the body of a function, compiled once, so its variables are
// locals. Compiling stays outside the timing on every side.
// Warm: one compiled program run over and over in this process. Fresh: this program starts
// itself once per run, as a report script meets the heap in a new process, and reads the time
// the run took (process start and compile not timed). Against Lua, each run of a language is
// paired with a run of Lua's taken right before or after it, so both sides of a ratio meet the
// same load. Each run's result must be the expected
// one, on every side. Times are the processor time the run took, on both sides: the machines
// these run on are shared, and the wall clock of a busy one measures its other work too. Aim:
// every program within 2 x of Lua in every language, warm and fresh; JScript within 1 x of
// Duktape.
#include "BenchUtil.h"
#include "FreshProcess.h"
#include "ScriptSides.h"

#include <duktape.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


namespace {

constexpr const auto& kLanguages = bench::kScriptLanguages;
constexpr int kLanguageCount = bench::kScriptLanguageCount;
constexpr int kRepetitions = 5;
constexpr int kFreshRepetitions = 7;

struct TProgram {
  const char* Name;
  const char* Text[kLanguageCount];  // by kLanguages
  const char* Lua;                    // a chunk returning the result
  const char* Duktape;                // a function returning the result; nullptr: not run
  String (*Expected)();               // what every side must answer, as text
  const char* ResultVar = "s";        // the scripts' variable holding the result
};

String Fib27() { return "196418"; }
String SumTo3M() { return "4500001500000"; }
String Xs() { return String(100000, 'x'); }
String XYs() {
  String r;
  for (int i = 0; i < 100000; ++i) r += "xy";
  return r;
}
String XYZs() {
  String r;
  for (int i = 0; i < 100000; ++i) r += "xyz";
  return r;
}
// 1 + 2 + ... + 9 + 0 per ten rounds, 300,000 times.
String SumOfRemainders() { return "13500000"; }
// i / 2 for i up to 1,000,000: 1,000,000 * 1,000,001 / 4.
String HalvesTo1M() { return "250000250000"; }
// The remainders by ten again, 100,000 times 45.
String ArrayReads() { return "4500000"; }
// The last i of each remainder: 999,991 to 999,999 and 1,000,000.
String ArrayWrites() { return "9999955"; }
// i mod 3 for i up to 1,000,000: 333,333 times 1 + 2, and 1 for the last.
String CallRemainders() { return "1000000"; }
// Every tenth character read is the first one.
String FirstChars() { return "100000"; }
// w[i mod 5] cycles alpha, bravo, charlie, delta, echo 200,000 times each; their first letters
// add 1 (a), 2 (b, c) and 3 (anything else): 200,000 * (1 + 2 + 2 + 3 + 3).
String FirstCharCases() { return "2200000"; }

// ---- writes in place and the designator's shapes (the rows below "a character of a string")
// r[k][2] := r[k][1] + 1 with r[k][1] = k: the ten written elements add up to 1 + 2 + ... + 10.
String ChainedWrites() { return "55"; }
// 300,000 characters 'A' + i mod 26, written one by one into a text of that length.
String BuiltText() {
  String r;
  for (int i = 1; i <= 300000; ++i) r += static_cast<char>('A' + i % 26);
  return r;
}
// A text of 200 fields "ab," scanned 2,000 times, one Copy past each of its 200 commas.
String ScannedFields() { return std::to_string(2000 * 200); }
// a mod 7 + Length('ab') + Trunc(1.5) for a up to 1,000,000, the Boolean always true.
String MixedCalls() {
  long long n = 0;
  for (int i = 1; i <= 1000000; ++i) n += i % 7 + 2 + 1;
  return std::to_string(n);
}

// ---- the second table: bodies a report script writer writes, each worked out here in plain C++
// Both comparisons of 'apple' and 'apricot' each round: only a < b holds.
String StringComparisons() { return "1000000"; }
String ThreeChars() { return "abc"; }
String AbcA() { return "abca"; }
// a[i mod 10, i mod 7] := a[i mod 7, i mod 10] + 1, then two elements read back.
String TwoDimensions() {
  int a[10][10] = {};
  for (int i = 1; i <= 1000000; ++i) a[i % 10][i % 7] = a[i % 7][i % 10] + 1;
  return std::to_string(a[3][4] + a[4][3]);
}
// 0: 1; 1, 2: 2; 3..5: 3; else 4, by the remainder by ten: 30 per ten rounds.
String CaseSums() { return "3000000"; }
// ---- begin: string cases and a library call per round (their table rows are in the block
// of the same name below)
// 'alpha' 1, 'bravo' and 'charlie' 2, 'delta' 3, else ('echo') 4: 12 per five rounds.
String TextCaseSums() { return "2400000"; }
// The fifth of five labels every round: 5 each.
String FifthLabelSums() { return "5000000"; }
// StrToInt('7') every round.
String SevenPerRound() { return "7000000"; }
// ---- end: string cases and a library call per round
// Three characters of 'abcdefgh' from the remainder by five plus one, and where 'e' is in them.
String CopyPosLength() {
  const std::string s = "abcdefgh";
  long long n = 0;
  for (int i = 1; i <= 300000; ++i) {
    const std::string t = s.substr(i % 5, 3);
    const auto e = t.find('e');
    n += (e == std::string::npos ? 0 : static_cast<long long>(e) + 1) + static_cast<long long>(t.size());
  }
  return std::to_string(n);
}
String LastFormat() { return "300000-ab"; }
// v[i mod 10] := i, then the element five further on added.
String VariantArraySums() {
  long long v[10] = {}, n = 0;
  for (int i = 1; i <= 1000000; ++i) {
    v[i % 10] = i % 100;
    n += v[(i + 5) % 10];
  }
  return std::to_string(n);
}
// i mod 3 added while i < 1,000,000 (the other conditions always hold).
String WhileSums() {
  long long n = 0;
  for (int i = 1; i <= 1000000; ++i) n += i % 3;
  return std::to_string(n);
}
// 1 for a round without an exception, 2 for each of the 10,000 with one.
String ExceptionCounts() { return "1010000"; }
// (i + j) mod 7 over both loops.
String NestedSums() {
  long long n = 0;
  for (int i = 1; i <= 1000; ++i)
    for (int j = 1; j <= 1000; ++j) n += (i + j) % 7;
  return std::to_string(n);
}

// Typed where the language declares types and the value fits them; the sum's accumulator is a
// Variant everywhere, as no 32-bit type holds the total.
const TProgram kPrograms[] = {
    {"fib(27)",
     {"var s: Integer;\r\nfunction Fib(n: Integer): Integer;\r\nbegin\r\n  if n < 2 then Result := n else "
      "Result := Fib(n - 1) + Fib(n - 2)\r\nend;\r\nbegin\r\n  s := Fib(27)\r\nend.",
      "int s;\r\nint Fib(int n) {\r\n  if (n < 2) return n;\r\n  return Fib(n - 1) + Fib(n - 2);\r\n}\r\n{\r\n"
      "  s = Fib(27);\r\n}",
      "Function Fib(n)\r\n  If n < 2 Then Return n\r\n  Return Fib(n - 1) + Fib(n - 2)\r\nEnd Function\r\ns = Fib(27)",
      "function Fib(n) {\r\n  if (n < 2) return n;\r\n  return Fib(n - 1) + Fib(n - 2);\r\n}\r\ns = Fib(27);"},
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)",
     "function () { function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); } return Fib(27); }", Fib27},
    {"sum to 3,000,000",
     {"var s: Variant; i: Integer;\r\nbegin\r\n  s := 0;\r\n  for i := 1 to 3000000 do s := s + i\r\nend.",
      "Variant s; int i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 3000000; i++) s = s + i;\r\n}",
      "s = 0\r\nFor i = 1 To 3000000\r\n  s = s + i\r\nNext",
      "var s = 0;\r\nfor (var i = 1; i <= 3000000; i++) s = s + i;"},
     "local s = 0 for i = 1, 3000000 do s = s + i end return s",
     "function () { var s = 0; for (var i = 1; i <= 3000000; i++) s = s + i; return s; }", SumTo3M},
    {"100,000 appends",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do s := s + 'x'\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\";\r\n}",
      "s = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\"\r\nNext",
      "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\";"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' end return table.concat(t)",
     "function () { var s = ''; for (var i = 1; i <= 100000; i++) s = s + 'x'; return s; }", Xs},
    // ---- the table of loop bodies
    {"appends of two pieces",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do s := s + 'x' + 'y'\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\" + \"y\";\r\n}",
      "Dim s As String\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\" & \"y\"\r\nNext",
      "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\" + \"y\";"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' t[#t + 1] = 'y' end return table.concat(t)", nullptr, XYs},
    {"appends of three pieces",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do s := s + 'x' + 'y' + 'z'\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) s = s + \"x\" + \"y\" + \"z\";\r\n}",
      "Dim s As String\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  s = s & \"x\" & \"y\" & \"z\"\r\nNext",
      "var s = \"\";\r\nfor (var i = 1; i <= 100000; i++) s = s + \"x\" + \"y\" + \"z\";"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' t[#t + 1] = 'y' t[#t + 1] = 'z' end return table.concat(t)",
     nullptr, XYZs},
    {"an append through a temporary",
     {"var s, t: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 100000 do\r\n  begin\r\n"
      "    t := s + 'x';\r\n    s := t\r\n  end\r\nend.",
      "string s, t; int i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 100000; i++) {\r\n    t = s + \"x\";\r\n"
      "    s = t;\r\n  }\r\n}",
      "Dim s As String\r\nDim t As String\r\ns = \"\"\r\nFor i = 1 To 100000\r\n  t = s & \"x\"\r\n  s = t\r\nNext",
      "var s = \"\", t;\r\nfor (var i = 1; i <= 100000; i++) {\r\n  t = s + \"x\";\r\n  s = t;\r\n}"},
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'x' end return table.concat(t)", nullptr, Xs},
    {"Integer accumulation",
     {"var s, i: Integer;\r\nbegin\r\n  s := 0;\r\n  for i := 1 to 3000000 do s := s + i mod 10\r\nend.",
      "int s, i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 3000000; i++) s = s + i % 10;\r\n}",
      "Dim s As Integer\r\nDim i As Integer\r\ns = 0\r\nFor i = 1 To 3000000\r\n  s = s + i Mod 10\r\nNext",
      "var s = 0;\r\nfor (var i = 1; i <= 3000000; i++) s = s + i % 10;"},
     "local s = 0 for i = 1, 3000000 do s = s + i % 10 end return s", nullptr, SumOfRemainders},
    {"float accumulation",
     {"var s: Double; i: Integer;\r\nbegin\r\n  s := 0;\r\n  for i := 1 to 1000000 do s := s + i / 2\r\nend.",
      "float s; int i;\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 1000000; i++) s = s + i / 2;\r\n}",
      "Dim s As Double\r\nDim i As Integer\r\ns = 0\r\nFor i = 1 To 1000000\r\n  s = s + i / 2\r\nNext",
      "var s = 0;\r\nfor (var i = 1; i <= 1000000; i++) s = s + i / 2;"},
     "local s = 0 for i = 1, 1000000 do s = s + i / 2 end return math.tointeger(s)", nullptr, HalvesTo1M},
    {"an array read",
     {"var s, i: Integer; a: array[0..9] of Integer;\r\nbegin\r\n  for i := 0 to 9 do a[i] := i;\r\n  s := 0;\r\n"
      "  for i := 1 to 1000000 do s := s + a[i mod 10]\r\nend.",
      "int s, i; int a[10];\r\n{\r\n  for (i = 0; i < 10; i++) a[i] = i;\r\n  s = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) s = s + a[i % 10];\r\n}",
      "Dim a[10]\r\nDim s As Integer\r\nDim i As Integer\r\nFor i = 0 To 9\r\n  a[i] = i\r\nNext\r\ns = 0\r\n"
      "For i = 1 To 1000000\r\n  s = s + a[i Mod 10]\r\nNext",
      "var a[10], s = 0, i;\r\nfor (i = 0; i < 10; i++) a[i] = i;\r\nfor (i = 1; i <= 1000000; i++) s = s + a[i % 10];"},
     "local a = {} for i = 0, 9 do a[i] = i end local s = 0 for i = 1, 1000000 do s = s + a[i % 10] end return s", nullptr,
     ArrayReads},
    {"an array write",
     {"var s, i: Integer; a: array[0..9] of Integer;\r\nbegin\r\n  for i := 1 to 1000000 do a[i mod 10] := i;\r\n"
      "  s := 0;\r\n  for i := 0 to 9 do s := s + a[i]\r\nend.",
      "int s, i; int a[10];\r\n{\r\n  for (i = 1; i <= 1000000; i++) a[i % 10] = i;\r\n  s = 0;\r\n"
      "  for (i = 0; i < 10; i++) s = s + a[i];\r\n}",
      "Dim a[10]\r\nDim s As Integer\r\nDim i As Integer\r\nFor i = 1 To 1000000\r\n  a[i Mod 10] = i\r\nNext\r\n"
      "s = 0\r\nFor i = 0 To 9\r\n  s = s + a[i]\r\nNext",
      "var a[10], s = 0, i;\r\nfor (i = 1; i <= 1000000; i++) a[i % 10] = i;\r\nfor (i = 0; i < 10; i++) s = s + a[i];"},
     "local a = {} for i = 1, 1000000 do a[i % 10] = i end local s = 0 for i = 0, 9 do s = s + a[i] end return s", nullptr,
     ArrayWrites},
    {"a call per round",
     {"var s, i: Integer;\r\nfunction F(x: Integer): Integer;\r\nbegin\r\n  Result := x mod 3\r\nend;\r\nbegin\r\n"
      "  s := 0;\r\n  for i := 1 to 1000000 do s := s + F(i)\r\nend.",
      "int s, i;\r\nint F(int x) {\r\n  return x % 3;\r\n}\r\n{\r\n  s = 0;\r\n  for (i = 1; i <= 1000000; i++) s = s + F(i);\r\n}",
      "Function F(x As Integer) As Integer\r\n  Return x Mod 3\r\nEnd Function\r\nDim s As Integer\r\nDim i As Integer\r\n"
      "s = 0\r\nFor i = 1 To 1000000\r\n  s = s + F(i)\r\nNext",
      "function F(x) {\r\n  return x % 3;\r\n}\r\nvar s = 0;\r\nfor (var i = 1; i <= 1000000; i++) s = s + F(i);"},
     "local function F(x) return x % 3 end local s = 0 for i = 1, 1000000 do s = s + F(i) end return s", nullptr,
     CallRemainders},
    {"a character of a string",
     {"var s: String; n, i: Integer;\r\nbegin\r\n  s := 'abcdefghij';\r\n  n := 0;\r\n"
      "  for i := 1 to 1000000 do if s[i mod 10 + 1] = 'a' then n := n + 1\r\nend.",
      "string s; int n, i;\r\n{\r\n  s = \"abcdefghij\";\r\n  n = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) if (s[i % 10 + 1] == \"a\") n++;\r\n}",
      "Dim s As String\r\nDim n As Integer\r\nDim i As Integer\r\ns = \"abcdefghij\"\r\nn = 0\r\n"
      "For i = 1 To 1000000\r\n  If s[i Mod 10 + 1] = \"a\" Then n = n + 1\r\nNext",
      "var s = \"abcdefghij\", n = 0;\r\nfor (var i = 1; i <= 1000000; i++) if (s[i % 10 + 1] == \"a\") n++;"},
     "local s = 'abcdefghij' local n = 0 for i = 1, 1000000 do if s:byte(i % 10 + 1) == 97 then n = n + 1 end end "
     "return n",
     nullptr, FirstChars, "n"},
    {"a string from a Variant array cased on its first character",
     {"var w: Variant; s: String; n, i: Integer;\r\nbegin\r\n  w := VarArrayCreate([0, 4], varVariant);\r\n"
      "  w[0] := 'alpha';\r\n  w[1] := 'bravo';\r\n  w[2] := 'charlie';\r\n  w[3] := 'delta';\r\n  w[4] := 'echo';\r\n"
      "  n := 0;\r\n  for i := 1 to 1000000 do\r\n  begin\r\n    s := w[i mod 5];\r\n    case Ord(s[1]) of\r\n"
      "      97: n := n + 1;\r\n      98, 99: n := n + 2\r\n    else\r\n      n := n + 3\r\n    end\r\n  end\r\nend.",
      "Variant w; string s; int n, i;\r\n{\r\n  w = VarArrayCreate([0, 4], varVariant);\r\n  w[0] = \"alpha\";\r\n"
      "  w[1] = \"bravo\";\r\n  w[2] = \"charlie\";\r\n  w[3] = \"delta\";\r\n  w[4] = \"echo\";\r\n  n = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) {\r\n    s = w[i % 5];\r\n    switch (Ord(s[1])) {\r\n"
      "      case 97: n = n + 1;\r\n      case 98, 99: n = n + 2;\r\n      default: n = n + 3;\r\n    }\r\n  }\r\n}",
      "Dim w\r\nDim s As String\r\nDim n As Integer\r\nDim i As Integer\r\nw = VarArrayCreate([0, 4], varVariant)\r\n"
      "w[0] = \"alpha\"\r\nw[1] = \"bravo\"\r\nw[2] = \"charlie\"\r\nw[3] = \"delta\"\r\nw[4] = \"echo\"\r\nn = 0\r\n"
      "For i = 1 To 1000000\r\n  s = w[i Mod 5]\r\n  Select Case Ord(s[1])\r\n  Case 97:\r\n    n = n + 1\r\n"
      "  Case 98, 99:\r\n    n = n + 2\r\n  Case Else:\r\n    n = n + 3\r\n  End Select\r\nNext",
      "var w = VarArrayCreate([0, 4], varVariant), s, n = 0;\r\nw[0] = \"alpha\";\r\nw[1] = \"bravo\";\r\n"
      "w[2] = \"charlie\";\r\nw[3] = \"delta\";\r\nw[4] = \"echo\";\r\nfor (var i = 1; i <= 1000000; i++) {\r\n"
      "  s = w[i % 5];\r\n  switch (Ord(s[1])) {\r\n    case 97: n = n + 1;\r\n    case 98, 99: n = n + 2;\r\n"
      "    default: n = n + 3;\r\n  }\r\n}"},
     "local w = {[0] = 'alpha', 'bravo', 'charlie', 'delta', 'echo'} local byte = string.byte local n = 0 "
     "for i = 1, 1000000 do local c = byte(w[i % 5], 1) if c == 97 then n = n + 1 elseif c == 98 or c == 99 then "
     "n = n + 2 else n = n + 3 end end return n",
     nullptr, FirstCharCases, "n"},
    // ---- writes in place and the designator's shapes: a chained write on a Variant array of
    // arrays, a text built character by character, a Pos and Copy scan, a call with five
    // parameters of mixed kinds
    {"a chained write on a Variant array of arrays",
     {"var r: Variant; s, k, i: Integer;\r\nbegin\r\n  r := VarArrayCreate([0, 9], varVariant);\r\n"
      "  for k := 0 to 9 do\r\n  begin\r\n    r[k] := VarArrayCreate([0, 2], varVariant);\r\n    r[k][0] := 0;\r\n"
      "    r[k][1] := k;\r\n    r[k][2] := 0\r\n  end;\r\n"
      "  for i := 1 to 1000000 do\r\n  begin\r\n    k := i mod 10;\r\n    r[k][2] := r[k][1] + 1\r\n  end;\r\n"
      "  s := 0;\r\n  for k := 0 to 9 do s := s + r[k][2]\r\nend.",
      "Variant r; int s, k, i;\r\n{\r\n  r = VarArrayCreate([0, 9], varVariant);\r\n  for (k = 0; k < 10; k++) {\r\n"
      "    r[k] = VarArrayCreate([0, 2], varVariant);\r\n    r[k][0] = 0;\r\n    r[k][1] = k;\r\n    r[k][2] = 0;\r\n  }\r\n"
      "  for (i = 1; i <= 1000000; i++) {\r\n    k = i % 10;\r\n    r[k][2] = r[k][1] + 1;\r\n  }\r\n"
      "  s = 0;\r\n  for (k = 0; k < 10; k++) s = s + r[k][2];\r\n}",
      "Dim r\r\nDim s As Integer\r\nDim k As Integer\r\nDim i As Integer\r\nr = VarArrayCreate([0, 9], varVariant)\r\n"
      "For k = 0 To 9\r\n  r[k] = VarArrayCreate([0, 2], varVariant)\r\n  r[k][0] = 0\r\n  r[k][1] = k\r\n  r[k][2] = 0\r\nNext\r\n"
      "For i = 1 To 1000000\r\n  k = i Mod 10\r\n  r[k][2] = r[k][1] + 1\r\nNext\r\n"
      "s = 0\r\nFor k = 0 To 9\r\n  s = s + r[k][2]\r\nNext",
      "var r = VarArrayCreate([0, 9], varVariant), s, k, i;\r\nfor (k = 0; k < 10; k++) {\r\n"
      "  r[k] = VarArrayCreate([0, 2], varVariant);\r\n  r[k][0] = 0;\r\n  r[k][1] = k;\r\n  r[k][2] = 0;\r\n}\r\n"
      "for (i = 1; i <= 1000000; i++) {\r\n  k = i % 10;\r\n  r[k][2] = r[k][1] + 1;\r\n}\r\n"
      "s = 0;\r\nfor (k = 0; k < 10; k++) s = s + r[k][2];"},
     "local r = {} for k = 0, 9 do r[k] = {[0] = 0, k, 0} end "
     "for i = 1, 1000000 do local k = i % 10 r[k][2] = r[k][1] + 1 end "
     "local s = 0 for k = 0, 9 do s = s + r[k][2] end return s",
     nullptr, ChainedWrites},
    {"a text built character by character",
     {"var s: String; i: Integer;\r\nbegin\r\n  s := '';\r\n  SetLength(s, 300000);\r\n"
      "  for i := 1 to 300000 do s[i] := Chr(65 + i mod 26)\r\nend.",
      "string s; int i;\r\n{\r\n  s = \"\";\r\n  SetLength(s, 300000);\r\n"
      "  for (i = 1; i <= 300000; i++) s[i] = Chr(65 + i % 26);\r\n}",
      "Dim s As String\r\nDim i As Integer\r\ns = \"\"\r\nSetLength(s, 300000)\r\n"
      "For i = 1 To 300000\r\n  s[i] = Chr(65 + i Mod 26)\r\nNext",
      "var s = \"\", i;\r\nSetLength(s, 300000);\r\nfor (i = 1; i <= 300000; i++) s[i] = Chr(65 + i % 26);"},
     "local t = {} for i = 1, 300000 do t[i] = string.char(65 + i % 26) end return table.concat(t)", nullptr,
     BuiltText},
    {"a Pos and Copy scan",
     {"var s, t: String; n, p, r, i: Integer;\r\nbegin\r\n  s := '';\r\n  for i := 1 to 200 do s := s + 'ab,';\r\n"
      "  n := 0;\r\n  for r := 1 to 2000 do\r\n  begin\r\n    t := s;\r\n    p := Pos(',', t);\r\n"
      "    while p > 0 do\r\n    begin\r\n      n := n + 1;\r\n"
      "      t := Copy(t, p + 1, Length(t));\r\n      p := Pos(',', t)\r\n    end\r\n  end\r\nend.",
      "string s, t; int n, p, r, i;\r\n{\r\n  s = \"\";\r\n  for (i = 1; i <= 200; i++) s = s + \"ab,\";\r\n  n = 0;\r\n"
      "  for (r = 1; r <= 2000; r++) {\r\n    t = s;\r\n    p = Pos(\",\", t);\r\n"
      "    while (p > 0) {\r\n      n = n + 1;\r\n      t = Copy(t, p + 1, Length(t));\r\n"
      "      p = Pos(\",\", t);\r\n    }\r\n  }\r\n}",
      "Dim s As String\r\nDim t As String\r\nDim n As Integer\r\nDim p As Integer\r\nDim r As Integer\r\nDim i As Integer\r\n"
      "s = \"\"\r\nFor i = 1 To 200\r\n  s = s & \"ab,\"\r\nNext\r\nn = 0\r\nFor r = 1 To 2000\r\n  t = s\r\n  p = Pos(\",\", t)\r\n"
      "  While p > 0\r\n    n = n + 1\r\n    t = Copy(t, p + 1, Length(t))\r\n    p = Pos(\",\", t)\r\n"
      "  Wend\r\nNext",
      "var s = \"\", t, n = 0, p, r, i;\r\nfor (i = 1; i <= 200; i++) s = s + \"ab,\";\r\n"
      "for (r = 1; r <= 2000; r++) {\r\n  t = s;\r\n  p = Pos(\",\", t);\r\n  while (p > 0) {\r\n"
      "    n = n + 1;\r\n    t = Copy(t, p + 1, Length(t));\r\n    p = Pos(\",\", t);\r\n  }\r\n}"},
     "local s = string.rep('ab,', 200) local n = 0 for r = 1, 2000 do local t = s local p = t:find(',', 1, true) "
     "while p do n = n + 1 t = t:sub(p + 1) p = t:find(',', 1, true) end end return n",
     nullptr, ScannedFields, "n"},
    {"a call with five parameters of mixed kinds",
     {"var s, i: Integer;\r\nfunction F(a: Integer; b: String; c: Double; d: Boolean; e: Variant): Integer;\r\nbegin\r\n"
      "  if d then Result := a mod 7 + Length(b) + Trunc(c) else Result := e\r\nend;\r\nbegin\r\n  s := 0;\r\n"
      "  for i := 1 to 1000000 do s := s + F(i, 'ab', 1.5, True, i)\r\nend.",
      "int s, i;\r\nint F(int a, string b, float c, bool d, Variant e) {\r\n"
      "  if (d) return a % 7 + Length(b) + Trunc(c);\r\n  return e;\r\n}\r\n{\r\n  s = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) s = s + F(i, \"ab\", 1.5, true, i);\r\n}",
      "Function F(a As Integer, b As String, c As Double, d As Boolean, e) As Integer\r\n"
      "  If d Then Return a Mod 7 + Length(b) + Trunc(c)\r\n  Return e\r\nEnd Function\r\nDim s As Integer\r\n"
      "Dim i As Integer\r\ns = 0\r\nFor i = 1 To 1000000\r\n  s = s + F(i, \"ab\", 1.5, True, i)\r\nNext",
      "function F(a, b, c, d, e) {\r\n  if (d) return a % 7 + Length(b) + Trunc(c);\r\n  return e;\r\n}\r\nvar s = 0;\r\n"
      "for (var i = 1; i <= 1000000; i++) s = s + F(i, \"ab\", 1.5, true, i);"},
     "local function F(a, b, c, d, e) if d then return a % 7 + #b + math.floor(c) end return e end "
     "local s = 0 for i = 1, 1000000 do s = s + F(i, 'ab', 1.5, true, i) end return s",
     nullptr, MixedCalls},
    // ---- end of the writes in place and the designator's shapes
    // ---- the second table
    {"a string comparison",
     {"var a, b: String; n, i: Integer;\r\nbegin\r\n  a := 'apple';\r\n  b := 'apricot';\r\n  n := 0;\r\n"
      "  for i := 1 to 1000000 do\r\n  begin\r\n    if a < b then n := n + 1;\r\n    if b = a then n := n + 2\r\n  end\r\nend.",
      "string a, b; int n, i;\r\n{\r\n  a = \"apple\";\r\n  b = \"apricot\";\r\n  n = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) {\r\n    if (a < b) n = n + 1;\r\n    if (b == a) n = n + 2;\r\n  }\r\n}",
      "Dim a As String\r\nDim b As String\r\nDim n As Integer\r\nDim i As Integer\r\na = \"apple\"\r\nb = \"apricot\"\r\n"
      "n = 0\r\nFor i = 1 To 1000000\r\n  If a < b Then n = n + 1\r\n  If b = a Then n = n + 2\r\nNext",
      "var a = \"apple\", b = \"apricot\", n = 0;\r\nfor (var i = 1; i <= 1000000; i++) {\r\n  if (a < b) n = n + 1;\r\n"
      "  if (b == a) n = n + 2;\r\n}"},
     "local a, b, n = 'apple', 'apricot', 0 for i = 1, 1000000 do if a < b then n = n + 1 end "
     "if b == a then n = n + 2 end end return n",
     nullptr, StringComparisons, "n"},
    {"a call with a string parameter and result",
     {"var s, t: String; i: Integer;\r\nfunction Same(x: String): String;\r\nbegin\r\n  Result := x\r\nend;\r\n"
      "begin\r\n  s := 'abc';\r\n  for i := 1 to 1000000 do t := Same(s)\r\nend.",
      "string s, t; int i;\r\nstring Same(string x) {\r\n  return x;\r\n}\r\n{\r\n  s = \"abc\";\r\n"
      "  for (i = 1; i <= 1000000; i++) t = Same(s);\r\n}",
      "Function Same(x As String) As String\r\n  Return x\r\nEnd Function\r\nDim s As String\r\nDim t As String\r\n"
      "Dim i As Integer\r\ns = \"abc\"\r\nFor i = 1 To 1000000\r\n  t = Same(s)\r\nNext",
      "function Same(x) {\r\n  return x;\r\n}\r\nvar s = \"abc\", t;\r\nfor (var i = 1; i <= 1000000; i++) t = Same(s);"},
     "local function Same(x) return x end local s, t = 'abc' for i = 1, 1000000 do t = Same(s) end return t", nullptr,
     ThreeChars, "t"},
    {"a concatenation into another variable",
     {"var s, t: String; i: Integer;\r\nbegin\r\n  s := 'abc';\r\n  for i := 1 to 1000000 do t := s + 'a'\r\nend.",
      "string s, t; int i;\r\n{\r\n  s = \"abc\";\r\n  for (i = 1; i <= 1000000; i++) t = s + \"a\";\r\n}",
      "Dim s As String\r\nDim t As String\r\nDim i As Integer\r\ns = \"abc\"\r\nFor i = 1 To 1000000\r\n  t = s & \"a\"\r\nNext",
      "var s = \"abc\", t;\r\nfor (var i = 1; i <= 1000000; i++) t = s + \"a\";"},
     "local s, t = 'abc' for i = 1, 1000000 do t = s .. 'a' end return t", nullptr, AbcA, "t"},
    {"a two-dimensional array read and write",
     {"var a: array[0..9, 0..9] of Integer; s, i: Integer;\r\nbegin\r\n"
      "  for i := 0 to 9 do for s := 0 to 9 do a[i, s] := 0;\r\n"
      "  for i := 1 to 1000000 do a[i mod 10, i mod 7] := a[i mod 7, i mod 10] + 1;\r\n  s := a[3, 4] + a[4, 3]\r\nend.",
      "int a[10, 10]; int s, i;\r\n{\r\n  for (i = 0; i < 10; i++) for (s = 0; s < 10; s++) a[i, s] = 0;\r\n"
      "  for (i = 1; i <= 1000000; i++) a[i % 10, i % 7] = a[i % 7, i % 10] + 1;\r\n  s = a[3, 4] + a[4, 3];\r\n}",
      "Dim a[10, 10]\r\nDim s As Integer\r\nDim i As Integer\r\nFor i = 0 To 9\r\n  For s = 0 To 9\r\n    a[i, s] = 0\r\n"
      "  Next\r\nNext\r\nFor i = 1 To 1000000\r\n  a[i Mod 10, i Mod 7] = a[i Mod 7, i Mod 10] + 1\r\nNext\r\n"
      "s = a[3, 4] + a[4, 3]",
      "var a[10, 10], s, i;\r\nfor (i = 0; i < 10; i++) for (s = 0; s < 10; s++) a[i, s] = 0;\r\n"
      "for (i = 1; i <= 1000000; i++) a[i % 10, i % 7] = a[i % 7, i % 10] + 1;\r\ns = a[3, 4] + a[4, 3];"},
     "local a = {} for i = 0, 9 do local r = {} for j = 0, 9 do r[j] = 0 end a[i] = r end "
     "for i = 1, 1000000 do a[i % 10][i % 7] = a[i % 7][i % 10] + 1 end return a[3][4] + a[4][3]",
     nullptr, TwoDimensions},
    {"a case of labels, lists and ranges",
     {"var n, i: Integer;\r\nbegin\r\n  n := 0;\r\n  for i := 1 to 1000000 do\r\n    case i mod 10 of\r\n"
      "      0: n := n + 1;\r\n      1, 2: n := n + 2;\r\n      3..5: n := n + 3\r\n    else\r\n      n := n + 4\r\n"
      "    end\r\nend.",
      "int n, i;\r\n{\r\n  n = 0;\r\n  for (i = 1; i <= 1000000; i++)\r\n    switch (i % 10) {\r\n"
      "      case 0: n = n + 1;\r\n      case 1, 2: n = n + 2;\r\n      case 3..5: n = n + 3;\r\n"
      "      default: n = n + 4;\r\n    }\r\n}",
      "Dim n As Integer\r\nDim i As Integer\r\nn = 0\r\nFor i = 1 To 1000000\r\n  Select Case i Mod 10\r\n"
      "  Case 0:\r\n    n = n + 1\r\n  Case 1, 2:\r\n    n = n + 2\r\n  Case 3..5:\r\n    n = n + 3\r\n  Case Else:\r\n"
      "    n = n + 4\r\n  End Select\r\nNext",
      "var n = 0;\r\nfor (var i = 1; i <= 1000000; i++)\r\n  switch (i % 10) {\r\n    case 0: n = n + 1;\r\n"
      "    case 1, 2: n = n + 2;\r\n    case 3..5: n = n + 3;\r\n    default: n = n + 4;\r\n  }"},
     "local n = 0 for i = 1, 1000000 do local k = i % 10 if k == 0 then n = n + 1 elseif k == 1 or k == 2 then "
     "n = n + 2 elseif k >= 3 and k <= 5 then n = n + 3 else n = n + 4 end end return n",
     nullptr, CaseSums, "n"},
    // ---- begin: string cases and a library call per round
    {"a case of string labels",
     {"var t: array[0..4] of String; n, i: Integer;\r\nbegin\r\n  t[0] := 'alpha';\r\n  t[1] := 'bravo';\r\n"
      "  t[2] := 'charlie';\r\n  t[3] := 'delta';\r\n  t[4] := 'echo';\r\n  n := 0;\r\n  for i := 1 to 1000000 do\r\n"
      "    case t[i mod 5] of\r\n      'alpha': n := n + 1;\r\n      'bravo', 'charlie': n := n + 2;\r\n"
      "      'delta': n := n + 3\r\n    else\r\n      n := n + 4\r\n    end\r\nend.",
      "string t[5]; int n, i;\r\n{\r\n  t[0] = \"alpha\";\r\n  t[1] = \"bravo\";\r\n  t[2] = \"charlie\";\r\n"
      "  t[3] = \"delta\";\r\n  t[4] = \"echo\";\r\n  n = 0;\r\n  for (i = 1; i <= 1000000; i++)\r\n"
      "    switch (t[i % 5]) {\r\n      case \"alpha\": n = n + 1;\r\n      case \"bravo\", \"charlie\": n = n + 2;\r\n"
      "      case \"delta\": n = n + 3;\r\n      default: n = n + 4;\r\n    }\r\n}",
      "Dim t[5]\r\nDim n As Integer\r\nDim i As Integer\r\nt[0] = \"alpha\"\r\nt[1] = \"bravo\"\r\nt[2] = \"charlie\"\r\n"
      "t[3] = \"delta\"\r\nt[4] = \"echo\"\r\nn = 0\r\nFor i = 1 To 1000000\r\n  Select Case t[i Mod 5]\r\n"
      "  Case \"alpha\":\r\n    n = n + 1\r\n  Case \"bravo\", \"charlie\":\r\n    n = n + 2\r\n  Case \"delta\":\r\n"
      "    n = n + 3\r\n  Case Else:\r\n    n = n + 4\r\n  End Select\r\nNext",
      "var t[5], n = 0;\r\nt[0] = \"alpha\";\r\nt[1] = \"bravo\";\r\nt[2] = \"charlie\";\r\nt[3] = \"delta\";\r\n"
      "t[4] = \"echo\";\r\nfor (var i = 1; i <= 1000000; i++)\r\n  switch (t[i % 5]) {\r\n"
      "    case \"alpha\": n = n + 1;\r\n    case \"bravo\", \"charlie\": n = n + 2;\r\n    case \"delta\": n = n + 3;\r\n"
      "    default: n = n + 4;\r\n  }"},
     "local t = {[0] = 'alpha', 'bravo', 'charlie', 'delta', 'echo'} local n = 0 for i = 1, 1000000 do "
     "local k = t[i % 5] if k == 'alpha' then n = n + 1 elseif k == 'bravo' or k == 'charlie' then n = n + 2 "
     "elseif k == 'delta' then n = n + 3 else n = n + 4 end end return n",
     nullptr, TextCaseSums, "n"},
    {"five string labels",
     {"var s: String; n, i: Integer;\r\nbegin\r\n  s := 'echo';\r\n  n := 0;\r\n  for i := 1 to 1000000 do\r\n"
      "    case s of\r\n      'alpha': n := n + 1;\r\n      'bravo': n := n + 2;\r\n      'charlie': n := n + 3;\r\n"
      "      'delta': n := n + 4;\r\n      'echo': n := n + 5\r\n    end\r\nend.",
      "string s; int n, i;\r\n{\r\n  s = \"echo\";\r\n  n = 0;\r\n  for (i = 1; i <= 1000000; i++)\r\n    switch (s) {\r\n"
      "      case \"alpha\": n = n + 1;\r\n      case \"bravo\": n = n + 2;\r\n      case \"charlie\": n = n + 3;\r\n"
      "      case \"delta\": n = n + 4;\r\n      case \"echo\": n = n + 5;\r\n    }\r\n}",
      "Dim s As String\r\nDim n As Integer\r\nDim i As Integer\r\ns = \"echo\"\r\nn = 0\r\nFor i = 1 To 1000000\r\n"
      "  Select Case s\r\n  Case \"alpha\":\r\n    n = n + 1\r\n  Case \"bravo\":\r\n    n = n + 2\r\n"
      "  Case \"charlie\":\r\n    n = n + 3\r\n  Case \"delta\":\r\n    n = n + 4\r\n  Case \"echo\":\r\n    n = n + 5\r\n"
      "  End Select\r\nNext",
      "var s = \"echo\", n = 0;\r\nfor (var i = 1; i <= 1000000; i++)\r\n  switch (s) {\r\n    case \"alpha\": n = n + 1;\r\n"
      "    case \"bravo\": n = n + 2;\r\n    case \"charlie\": n = n + 3;\r\n    case \"delta\": n = n + 4;\r\n"
      "    case \"echo\": n = n + 5;\r\n  }"},
     "local s, n = 'echo', 0 for i = 1, 1000000 do if s == 'alpha' then n = n + 1 elseif s == 'bravo' then n = n + 2 "
     "elseif s == 'charlie' then n = n + 3 elseif s == 'delta' then n = n + 4 elseif s == 'echo' then n = n + 5 end end "
     "return n",
     nullptr, FifthLabelSums, "n"},
    {"StrToInt per round",
     {"var s: String; n, i: Integer;\r\nbegin\r\n  s := '7';\r\n  n := 0;\r\n"
      "  for i := 1 to 1000000 do n := n + StrToInt(s)\r\nend.",
      "string s; int n, i;\r\n{\r\n  s = \"7\";\r\n  n = 0;\r\n  for (i = 1; i <= 1000000; i++) n = n + StrToInt(s);\r\n}",
      "Dim s As String\r\nDim n As Integer\r\nDim i As Integer\r\ns = \"7\"\r\nn = 0\r\nFor i = 1 To 1000000\r\n"
      "  n = n + StrToInt(s)\r\nNext",
      "var s = \"7\", n = 0;\r\nfor (var i = 1; i <= 1000000; i++) n = n + StrToInt(s);"},
     "local s, n = '7', 0 for i = 1, 1000000 do n = n + tonumber(s) end return n", nullptr, SevenPerRound, "n"},
    // ---- end: string cases and a library call per round
    {"Copy, Pos and Length",
     {"var s, t: String; n, i: Integer;\r\nbegin\r\n  s := 'abcdefgh';\r\n  n := 0;\r\n"
      "  for i := 1 to 300000 do\r\n  begin\r\n    t := Copy(s, i mod 5 + 1, 3);\r\n    n := n + Pos('e', t) + Length(t)\r\n"
      "  end\r\nend.",
      "string s, t; int n, i;\r\n{\r\n  s = \"abcdefgh\";\r\n  n = 0;\r\n  for (i = 1; i <= 300000; i++) {\r\n"
      "    t = Copy(s, i % 5 + 1, 3);\r\n    n = n + Pos(\"e\", t) + Length(t);\r\n  }\r\n}",
      "Dim s As String\r\nDim t As String\r\nDim n As Integer\r\nDim i As Integer\r\ns = \"abcdefgh\"\r\nn = 0\r\n"
      "For i = 1 To 300000\r\n  t = Copy(s, i Mod 5 + 1, 3)\r\n  n = n + Pos(\"e\", t) + Length(t)\r\nNext",
      "var s = \"abcdefgh\", t, n = 0;\r\nfor (var i = 1; i <= 300000; i++) {\r\n  t = Copy(s, i % 5 + 1, 3);\r\n"
      "  n = n + Pos(\"e\", t) + Length(t);\r\n}"},
     "local s, n = 'abcdefgh', 0 for i = 1, 300000 do local k = i % 5 + 1 local t = s:sub(k, k + 2) "
     "n = n + (t:find('e', 1, true) or 0) + #t end return n",
     nullptr, CopyPosLength, "n"},
    {"Format",
     {"var s, t: String; i: Integer;\r\nbegin\r\n  s := 'ab';\r\n  for i := 1 to 300000 do t := Format('%d-%s', [i, s])\r\nend.",
      "string s, t; int i;\r\n{\r\n  s = \"ab\";\r\n  for (i = 1; i <= 300000; i++) t = Format(\"%d-%s\", [i, s]);\r\n}",
      "Dim s As String\r\nDim t As String\r\nDim i As Integer\r\ns = \"ab\"\r\nFor i = 1 To 300000\r\n"
      "  t = Format(\"%d-%s\", [i, s])\r\nNext",
      "var s = \"ab\", t;\r\nfor (var i = 1; i <= 300000; i++) t = Format(\"%d-%s\", [i, s]);"},
     "local s, t = 'ab' for i = 1, 300000 do t = string.format('%d-%s', i, s) end return t", nullptr, LastFormat, "t"},
    {"a Variant array",
     {"var v: Variant; n, i: Integer;\r\nbegin\r\n  v := VarArrayCreate([0, 9], varVariant);\r\n"
      "  for i := 0 to 9 do v[i] := 0;\r\n  n := 0;\r\n  for i := 1 to 1000000 do\r\n  begin\r\n"
      "    v[i mod 10] := i mod 100;\r\n    n := n + v[(i + 5) mod 10]\r\n  end\r\nend.",
      "Variant v; int n, i;\r\n{\r\n  v = VarArrayCreate([0, 9], varVariant);\r\n  for (i = 0; i < 10; i++) v[i] = 0;\r\n"
      "  n = 0;\r\n  for (i = 1; i <= 1000000; i++) {\r\n    v[i % 10] = i % 100;\r\n    n = n + v[(i + 5) % 10];\r\n  }\r\n}",
      "Dim v\r\nDim n As Integer\r\nDim i As Integer\r\nv = VarArrayCreate([0, 9], varVariant)\r\nFor i = 0 To 9\r\n"
      "  v[i] = 0\r\nNext\r\nn = 0\r\nFor i = 1 To 1000000\r\n  v[i Mod 10] = i Mod 100\r\n  n = n + v[(i + 5) Mod 10]\r\nNext",
      "var v = VarArrayCreate([0, 9], varVariant), n = 0, i;\r\nfor (i = 0; i < 10; i++) v[i] = 0;\r\n"
      "for (i = 1; i <= 1000000; i++) {\r\n  v[i % 10] = i % 100;\r\n  n = n + v[(i + 5) % 10];\r\n}"},
     "local v, n = {}, 0 for i = 0, 9 do v[i] = 0 end for i = 1, 1000000 do v[i % 10] = i % 100 n = n + v[(i + 5) % 10] end "
     "return n",
     nullptr, VariantArraySums, "n"},
    {"while with and and or",
     {"var n, i: Integer;\r\nbegin\r\n  n := 0;\r\n  i := 0;\r\n"
      "  while (i < 1000000) and ((n >= 0) or (i < 0)) do\r\n  begin\r\n    i := i + 1;\r\n    n := n + i mod 3\r\n"
      "  end\r\nend.",
      "int n, i;\r\n{\r\n  n = 0;\r\n  i = 0;\r\n  while ((i < 1000000) && ((n >= 0) || (i < 0))) {\r\n    i = i + 1;\r\n"
      "    n = n + i % 3;\r\n  }\r\n}",
      "Dim n As Integer\r\nDim i As Integer\r\nn = 0\r\ni = 0\r\nWhile (i < 1000000) And ((n >= 0) Or (i < 0))\r\n"
      "  i = i + 1\r\n  n = n + i Mod 3\r\nWend",
      "var n = 0, i = 0;\r\nwhile ((i < 1000000) && ((n >= 0) || (i < 0))) {\r\n  i = i + 1;\r\n  n = n + i % 3;\r\n}"},
     "local n, i = 0, 0 while i < 1000000 and (n >= 0 or i < 0) do i = i + 1 n = n + i % 3 end return n", nullptr,
     WhileSums, "n"},
    {"an exception every 100 rounds",
     {"var n, i: Integer;\r\nbegin\r\n  n := 0;\r\n  for i := 1 to 1000000 do\r\n    try\r\n"
      "      if i mod 100 = 0 then RaiseException('x');\r\n      n := n + 1\r\n    except\r\n      n := n + 2\r\n"
      "    end\r\nend.",
      "int n, i;\r\n{\r\n  n = 0;\r\n  for (i = 1; i <= 1000000; i++)\r\n    try {\r\n"
      "      if (i % 100 == 0) RaiseException(\"x\");\r\n      n = n + 1;\r\n    } except {\r\n      n = n + 2;\r\n"
      "    }\r\n}",
      "Dim n As Integer\r\nDim i As Integer\r\nn = 0\r\nFor i = 1 To 1000000\r\n  Try\r\n"
      "    If i Mod 100 = 0 Then RaiseException(\"x\")\r\n    n = n + 1\r\n  Catch\r\n    n = n + 2\r\n  End Try\r\nNext",
      "var n = 0;\r\nfor (var i = 1; i <= 1000000; i++)\r\n  try {\r\n    if (i % 100 == 0) RaiseException(\"x\");\r\n"
      "    n = n + 1;\r\n  } except {\r\n    n = n + 2;\r\n  }"},
     "local function step(i) if i % 100 == 0 then error('x') end end local n = 0 for i = 1, 1000000 do "
     "if pcall(step, i) then n = n + 1 else n = n + 2 end end return n",
     nullptr, ExceptionCounts, "n"},
    {"nested 1000 x 1000 loops",
     {"var n, i, j: Integer;\r\nbegin\r\n  n := 0;\r\n  for i := 1 to 1000 do\r\n    for j := 1 to 1000 do n := n + (i + j) mod 7\r\n"
      "end.",
      "int n, i, j;\r\n{\r\n  n = 0;\r\n  for (i = 1; i <= 1000; i++)\r\n    for (j = 1; j <= 1000; j++) n = n + (i + j) % 7;\r\n}",
      "Dim n As Integer\r\nDim i As Integer\r\nDim j As Integer\r\nn = 0\r\nFor i = 1 To 1000\r\n  For j = 1 To 1000\r\n"
      "    n = n + (i + j) Mod 7\r\n  Next\r\nNext",
      "var n = 0, i, j;\r\nfor (i = 1; i <= 1000; i++)\r\n  for (j = 1; j <= 1000; j++) n = n + (i + j) % 7;"},
     "local n = 0 for i = 1, 1000 do for j = 1, 1000 do n = n + (i + j) % 7 end end return n", nullptr, NestedSums, "n"},
};
constexpr int kProgramCount = sizeof kPrograms / sizeof kPrograms[0];

String Expected(int Program) { return kPrograms[Program].Expected(); }

// ---- the three sides: compile (untimed), run, read the result

using bench::TLuaSide;
using bench::TScriptSide;

class TDuktapeSide {
public:
  explicit TDuktapeSide(int Program) : FCtx(duk_create_heap_default()) {
    if (duk_pcompile_string(FCtx, DUK_COMPILE_FUNCTION, kPrograms[Program].Duktape) != 0)
      FError = duk_safe_to_string(FCtx, -1);
  }
  ~TDuktapeSide() { duk_destroy_heap(FCtx); }
  const String& Error() const { return FError; }
  void Run() {
    if (FHasResult) duk_pop(FCtx);
    duk_dup(FCtx, -1);
    if (duk_pcall(FCtx, 0) != 0) FError = duk_safe_to_string(FCtx, -1);
    FHasResult = true;
  }
  String Result() { return duk_safe_to_string(FCtx, -1); }

private:
  duk_context* FCtx;
  String FError;
  bool FHasResult = false;
};

// Side: 0 to 3 a script language, 4 Lua, 5 Duktape.
constexpr int kLua = 4, kDuktape = 5;

const char* SideName(int Side) { return Side < kLanguageCount ? kLanguages[Side] : Side == kLua ? "Lua 5.4" : "Duktape"; }

// Processor time of this thread, in seconds.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class TSide>
void MeasureWarm(benchmark::State& state, TSide& Side, int Program) {
  if (!Side.Error().empty()) {
    state.SkipWithError(Side.Error().c_str());
    return;
  }
  for (auto _ : state) {
    const double start = CpuSeconds();
    Side.Run();
    state.SetIterationTime(CpuSeconds() - start);
  }
  if (!Side.Error().empty()) {
    state.SkipWithError(Side.Error().c_str());
    return;
  }
  const String r = Side.Result();
  if (r != Expected(Program)) state.SkipWithError(("result " + r.substr(0, 40) + " is not the expected one").c_str());
}

// A language's runs paired with Lua's in every iteration (bench::MeasurePair): the ratio is
// taken in the same stretch of the machine's load, which benchmarks run minutes apart are not.
// The programs' data are small and their runs long, so no run warms up the caches first.
void MeasureAgainstLua(benchmark::State& state, TScriptSide& Ours, TLuaSide& Lua, int Program) {
  for (const String* e : {&Ours.Error(), &Lua.Error()})
    if (!e->empty()) {
      state.SkipWithError(e->c_str());
      return;
    }
  bench::MeasurePair(
      state, [&Ours] { return Ours.Run(), true; }, [&Lua] { return Lua.Run(), true; },
      {.Block = 1, .WarmUp = false, .CpuTime = true});
  for (const String* e : {&Ours.Error(), &Lua.Error()})
    if (!e->empty()) {
      state.SkipWithError(e->c_str());
      return;
    }
  for (const String& r : {Ours.Result(), Lua.Result()})
    if (r != Expected(Program)) {
      state.SkipWithError(("result " + r.substr(0, 40) + " is not the expected one").c_str());
      return;
    }
}

// range(0): the program; range(1): the side.
void BM_Warm(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  state.SetLabel(String(kPrograms[program].Name) + " " + SideName(side));
  if (side < kLanguageCount) {
    TScriptSide s(kPrograms[program].Text[side], kLanguages[side], kPrograms[program].ResultVar);
    TLuaSide lua(kPrograms[program].Lua);
    MeasureAgainstLua(state, s, lua, program);
  } else if (side == kLua) {
    TLuaSide s(kPrograms[program].Lua);
    MeasureWarm(state, s, program);
  } else {
    TDuktapeSide s(program);
    MeasureWarm(state, s, program);
  }
}
// Every program with each side that runs it (Duktape only where the program has its text).
void EverySide(benchmark::internal::Benchmark* B) {
  for (int p = 0; p < kProgramCount; ++p)
    for (int side = 0; side <= kDuktape; ++side)
      if (side != kDuktape || kPrograms[p].Duktape) B->Args({p, side});
}

BENCHMARK(BM_Warm)
    ->Apply(EverySide)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- fresh processes: the child runs once and prints the seconds, or a negative number after a
// line on stderr when the run went wrong

template <class TSide>
int RunChild(TSide& Side, int Program, int SideNumber) {
  if (Side.Error().empty()) {
    const double start = CpuSeconds();
    Side.Run();
    const double seconds = CpuSeconds() - start;
    const String r = Side.Error().empty() ? Side.Result() : String();
    if (Side.Error().empty() && r == Expected(Program)) {
      std::printf("%.9f\n", seconds);
      return 0;
    }
    if (Side.Error().empty())
      std::fprintf(stderr, "%s %s: result %s is not the expected one\n", kPrograms[Program].Name, SideName(SideNumber),
                   r.substr(0, 40).c_str());
  }
  if (!Side.Error().empty())
    std::fprintf(stderr, "%s %s: %s\n", kPrograms[Program].Name, SideName(SideNumber), Side.Error().c_str());
  std::printf("-1\n");
  return 1;
}

int Child(int Program, int Side) {
  if (Side < kLanguageCount) {
    TScriptSide s(kPrograms[Program].Text[Side], kLanguages[Side], kPrograms[Program].ResultVar);
    return RunChild(s, Program, Side);
  }
  if (Side == kLua) {
    TLuaSide s(kPrograms[Program].Lua);
    return RunChild(s, Program, Side);
  }
  TDuktapeSide s(Program);
  return RunChild(s, Program, Side);
}

const char kChildFlag[] = "--program-child=";

void BM_Fresh(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  state.SetLabel(String(kPrograms[program].Name) + " " + SideName(side));
  const std::string argument = kChildFlag + std::to_string(program) + "," + std::to_string(side);
  // A language's run is paired with a fresh run of Lua's, in turn first and second from one
  // repetition to the next; the counter against_lua is the ratio of the pair.
  const std::string lua = kChildFlag + std::to_string(program) + "," + std::to_string(kLua);
  const bool paired = side < kLanguageCount;
  static bool luaFirst = false;
  auto run = [&state](const std::string& Argument) {
    const double seconds = RunInFreshProcess(Argument);
    if (seconds < 0) state.SkipWithError(("the run " + Argument + " failed").c_str());
    return seconds;
  };
  for (auto _ : state) {
    double luaSeconds = 0;
    if (paired && luaFirst && (luaSeconds = run(lua)) < 0) return;
    const double seconds = run(argument);
    if (seconds < 0) return;
    if (paired && !luaFirst && (luaSeconds = run(lua)) < 0) return;
    luaFirst = !luaFirst;
    state.SetIterationTime(seconds);
    if (paired && luaSeconds > 0) state.counters["against_lua"] = seconds / luaSeconds;
  }
}
BENCHMARK(BM_Fresh)
    ->Apply(EverySide)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kFreshRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kChildFlag, sizeof kChildFlag - 1) == 0) {
    const char* which = argv[1] + sizeof kChildFlag - 1;
    const int program = std::atoi(which);
    const char* comma = std::strchr(which, ',');
    const int side = comma ? std::atoi(comma + 1) : -1;
    if (program < 0 || program >= kProgramCount || side < 0 || side > kDuktape ||
        (side == kDuktape && !kPrograms[program].Duktape))
      return 2;
    return Child(program, side);
  }
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    const std::string warm = "/min_time:0.300/repeats:" + std::to_string(kRepetitions) + "/manual_time";
    const std::string fresh = "/iterations:1/repeats:" + std::to_string(kFreshRepetitions) + "/manual_time";
    auto name = [](const char* Function, int Program, int Side, const std::string& Suffix) {
      return std::string(Function) + "/" + std::to_string(Program) + "/" + std::to_string(Side) + Suffix;
    };
    for (int p = 0; p < kProgramCount; ++p)
      for (int l = 0; l < kLanguageCount; ++l) {
        const std::string what = std::string(kPrograms[p].Name) + " in " + kLanguages[l];
        bench::PrintRatio(what + ", warm, against Lua 5.4", times.Counter(name("BM_Warm", p, l, warm), "time_ratio"), 2.0);
        bench::PrintRatio(what + ", fresh process, against Lua 5.4",
                          times.Counter(name("BM_Fresh", p, l, fresh), "against_lua"), 2.0);
      }
    for (int p = 0; p < kProgramCount; ++p) {
      if (!kPrograms[p].Duktape) continue;
      const std::string what = std::string(kPrograms[p].Name) + " in JScript";
      bench::PrintRatio(what + ", warm, against Duktape",
                        times.Ratio(name("BM_Warm", p, 3, warm), name("BM_Warm", p, kDuktape, warm)), 1.0);
      bench::PrintRatio(what + ", fresh process, against Duktape",
                        times.Ratio(name("BM_Fresh", p, 3, fresh), name("BM_Fresh", p, kDuktape, fresh)), 1.0);
    }
  });
}
