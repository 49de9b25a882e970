// Characters of texts and writes through chains, in the four languages: s[i] counts characters
// as Copy and Length do (a character is any number of bytes of its UTF-8), reads the i-th and
// writes a whole one; a write lands where the element or character lies, through every step of
// a chain. The Pascal texts run in Free Pascal too, on UnicodeString, whose characters are the
// engine's for every text of the Basic Multilingual Plane.
#include "DiffRun.h"
#include "FreePascalRun.h"
#include "PythonCodec.h"
#include "TempFolder.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kCharLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};

std::string RunCharProgram(const char* Language, const std::string& Source) { return kdiff::RunJoined(Language, Source); }

std::string Replaced(std::string Text, const std::string& What, const std::string& By) {
  for (std::size_t at = 0; (at = Text.find(What, at)) != std::string::npos; at += By.size()) Text.replace(at, What.size(), By);
  return Text;
}

// One program per language over the text %S%: its length; each character and whether it is
// Copy(s, i, 1); the text rebuilt from its characters; each character replaced by '张' in a
// copy, with the copy's length; reads and writes at 0 and past the end, each raising (the
// script cannot read the message: it emits the one Free Pascal's ERangeError has, which the
// uncaught cases below check); the copy after the failed writes.
const char* const kCharPrograms[] = {
    // PascalScript, the same body as Free Pascal's procedure
    "var s, t, u: String; i, j, z: Integer;\n"
    "begin\n"
    "  z := 0;\n"
    "  s := '%S%';\n"
    "%BODY%"
    "end.\n",
    // C++Script
    "string s, t, u; int i, j, z;\n"
    "{\n"
    "  z = 0; s = \"%S%\";\n"
    "  Emit(IntToStr(Length(s)));\n"
    "  for (i = 1; i <= Length(s); i++) { Emit(s[i]); if (s[i] == Copy(s, i, 1)) Emit(\"same\"); else Emit(\"differs\"); }\n"
    "  t = \"\"; for (i = 1; i <= Length(s); i++) t = t + s[i]; Emit(t);\n"
    "  for (j = 1; j <= Length(s); j++) { u = s; u[j] = \"张\"; Emit(u); Emit(IntToStr(Length(u))); }\n"
    "  try { Emit(s[z]); } except { Emit(\"Range check error\"); }\n"
    "  try { Emit(s[Length(s) + 1]); } except { Emit(\"Range check error\"); }\n"
    "  u = s; try { u[z] = \"x\"; } except { Emit(\"Range check error\"); }\n"
    "  try { u[Length(s) + 1] = \"x\"; } except { Emit(\"Range check error\"); }\n"
    "  Emit(u);\n"
    "}\n",
    // BasicScript
    "Dim s As String\nDim t As String\nDim u As String\nDim i As Integer\nDim j As Integer\nDim z As Integer\n"
    "z = 0\ns = \"%S%\"\n"
    "Emit(IntToStr(Length(s)))\n"
    "For i = 1 To Length(s)\n  Emit(s[i])\n  If s[i] = Copy(s, i, 1) Then\n    Emit(\"same\")\n  Else\n    Emit(\"differs\")\n"
    "  End If\nNext\n"
    "t = \"\"\nFor i = 1 To Length(s)\n  t = t & s[i]\nNext\nEmit(t)\n"
    "For j = 1 To Length(s)\n  u = s\n  u[j] = \"张\"\n  Emit(u)\n  Emit(IntToStr(Length(u)))\nNext\n"
    "Try\n  Emit(s[z])\nCatch\n  Emit(\"Range check error\")\nEnd Try\n"
    "Try\n  Emit(s[Length(s) + 1])\nCatch\n  Emit(\"Range check error\")\nEnd Try\n"
    "u = s\nTry\n  u[z] = \"x\"\nCatch\n  Emit(\"Range check error\")\nEnd Try\n"
    "Try\n  u[Length(s) + 1] = \"x\"\nCatch\n  Emit(\"Range check error\")\nEnd Try\n"
    "Emit(u)\n",
    // JScript: s a Variant holding the text
    "var s = \"%S%\", t, u, i, j, z = 0;\n"
    "Emit(IntToStr(Length(s)));\n"
    "for (i = 1; i <= Length(s); i++) { Emit(s[i]); if (s[i] == Copy(s, i, 1)) Emit(\"same\"); else Emit(\"differs\"); }\n"
    "t = \"\"; for (i = 1; i <= Length(s); i++) t = t + s[i]; Emit(t);\n"
    "for (j = 1; j <= Length(s); j++) { u = s; u[j] = \"张\"; Emit(u); Emit(IntToStr(Length(u))); }\n"
    "try { Emit(s[z]); } except { Emit(\"Range check error\"); }\n"
    "try { Emit(s[Length(s) + 1]); } except { Emit(\"Range check error\"); }\n"
    "u = s; try { u[z] = \"x\"; } except { Emit(\"Range check error\"); }\n"
    "try { u[Length(s) + 1] = \"x\"; } except { Emit(\"Range check error\"); }\n"
    "Emit(u);\n",
};

// The Pascal body, which Free Pascal compiles as it is.
const char* const kPascalCharBody =
    "  Emit(IntToStr(Length(s)));\n"
    "  for i := 1 to Length(s) do begin Emit(s[i]); if s[i] = Copy(s, i, 1) then Emit('same') else Emit('differs') end;\n"
    "  t := ''; for i := 1 to Length(s) do t := t + s[i]; Emit(t);\n"
    "  for j := 1 to Length(s) do begin u := s; u[j] := '张'; Emit(u); Emit(IntToStr(Length(u))) end;\n"
    "  try Emit(s[z]) except Emit('Range check error') end;\n"
    "  try Emit(s[Length(s) + 1]) except Emit('Range check error') end;\n"
    "  u := s; try u[z] := 'x' except Emit('Range check error') end;\n"
    "  try u[Length(s) + 1] := 'x' except Emit('Range check error') end;\n"
    "  Emit(u)\n";

std::string CharProgram(int Language, const std::string& Text) {
  return Replaced(Replaced(kCharPrograms[Language], "%BODY%", kPascalCharBody), "%S%", Text);
}

// Texts of characters of one, two, three and four bytes, and none. Free Pascal's UnicodeString
// counts UTF-16 units, two for a character beyond the Basic Multilingual Plane: for the text
// that holds one, the figures are worked out here from the rule (one character each).
const char* const kOracleTexts[] = {"中文ab", "a中b", "", "é1"};
const char* const kWideText = "\xF0\xA0\x80\x80x";  // 𠀀x: U+20000 then x
const char* const kWideExpect =
    "2|\xF0\xA0\x80\x80|same|x|same|\xF0\xA0\x80\x80x|张x|2|\xF0\xA0\x80\x80张|2|"
    "Range check error|Range check error|Range check error|Range check error|\xF0\xA0\x80\x80x";

// What Free Pascal emits for each oracle text, the body run on UnicodeString with range checks.
std::vector<std::string> FreePascalCharLines() {
  std::string src =
      "{$mode objfpc}{$H+}{$modeswitch unicodestrings}{$codepage utf8}{$R+}\n"
      "program Chars;\nuses SysUtils;\nvar Emitted: UnicodeString;\n"
      "procedure Emit(const x: UnicodeString);\n"
      "begin if Emitted <> '' then Emitted := Emitted + '|'; Emitted := Emitted + x end;\n";
  for (std::size_t k = 0; k < std::size(kOracleTexts); ++k)
    src += "procedure Case" + std::to_string(k) + ";\nvar s, t, u: String; i, j, z: Integer;\nbegin\n  Emitted := ''; z := 0;\n  s := '" +
           kOracleTexts[k] + "';\n" + kPascalCharBody + ";\n  WriteLn(UTF8Encode(Emitted))\nend;\n";
  src += "begin\n";
  for (std::size_t k = 0; k < std::size(kOracleTexts); ++k) src += "  Case" + std::to_string(k) + ";\n";
  src += "end.\n";
  return FreePascalLines(src);
}

}  // namespace

// The table: four languages by five texts, each character and index, against Free Pascal.
TEST(ScriptCharacters, IndexesCountCharactersAsCopyAndLengthDo) {
  const std::vector<std::string> expect = FreePascalCharLines();
  ASSERT_EQ(expect.size(), std::size(kOracleTexts));
  EXPECT_EQ(expect[0], "4|中|same|文|same|a|same|b|same|中文ab|张文ab|4|中张ab|4|中文张b|4|中文a张|4|"
                       "Range check error|Range check error|Range check error|Range check error|中文ab");
  for (int l = 0; l < 4; ++l) {
    for (std::size_t k = 0; k < std::size(kOracleTexts); ++k)
      EXPECT_EQ(RunCharProgram(kCharLanguages[l], CharProgram(l, kOracleTexts[k])), expect[k])
          << kCharLanguages[l] << " on '" << kOracleTexts[k] << "'";
    EXPECT_EQ(RunCharProgram(kCharLanguages[l], CharProgram(l, kWideText)), kWideExpect) << kCharLanguages[l];
  }
}

namespace {

// Texts written with character codes, read back character by character: the count, each
// character's code, whether Chr of each code rebuilds the text, and where a character added at
// the end stands. Pascal writes codes as #N, the C-style languages as \xN (a code before a hex
// digit ends its part, the next part following at once).
struct TCodeText {
  const char* Pascal;
  const char* CStyle;
  // Free Pascal's UnicodeString holds the same characters (one unit each: the basic plane, and
  // a stray byte's code as a lone surrogate); the others' figures are worked out from the rule.
  bool FreePascalAgrees;
  const char* Expect;
};
const TCodeText kCodeTexts[] = {
    {"#65", "\\x41", true, nullptr},
    {"#233", "\\xE9", true, nullptr},
    {"#$4E2D#$6587'b'", "\\x4E2D\\x6587\"\"b", true, nullptr},
    {"#$FFFD", "\\xFFFD", true, nullptr},
    // Stray bytes between characters stay one character each.
    {"'a'#$DCE4#$DCB8'x'#$DCFF'中'", "a\\xDCE4\\xDCB8x\\xDCFF中", true, nullptr},
    // Beyond the basic plane: one character (Free Pascal's UnicodeString counts two units).
    {"#$20000'b'", "\\x20000\"\"b", false, "2|131072|98|same|3"},
    // Three stray bytes that as bytes would spell 中 (E4 B8 AD) stay three characters.
    {"#$DCE4#$DCB8#$DCAD", "\\xDCE4\\xDCB8\\xDCAD", true, nullptr},
};

const char* const kCodePrograms[] = {
    "var s, t: String; i: Integer;\nbegin\n  s := %P%;\n"
    "  Emit(IntToStr(Length(s)));\n"
    "  for i := 1 to Length(s) do Emit(IntToStr(Ord(s[i])));\n"
    "  t := ''; for i := 1 to Length(s) do t := t + Chr(Ord(s[i]));\n"
    "  if t = s then Emit('same') else Emit('differs');\n"
    "  Emit(IntToStr(Pos('z', s + 'z')))\nend.\n",
    "string s, t; int i;\n{\n  s = \"%C%\";\n  Emit(IntToStr(Length(s)));\n"
    "  for (i = 1; i <= Length(s); i++) Emit(IntToStr(Ord(s[i])));\n"
    "  t = \"\"; for (i = 1; i <= Length(s); i++) t = t + Chr(Ord(s[i]));\n"
    "  if (t == s) Emit(\"same\"); else Emit(\"differs\");\n  Emit(IntToStr(Pos(\"z\", s + \"z\")));\n}\n",
    "Dim s As String\nDim t As String\nDim i As Integer\ns = \"%C%\"\nEmit(IntToStr(Length(s)))\n"
    "For i = 1 To Length(s)\n  Emit(IntToStr(Ord(s[i])))\nNext\n"
    "t = \"\"\nFor i = 1 To Length(s)\n  t = t & Chr(Ord(s[i]))\nNext\n"
    "If t = s Then\n  Emit(\"same\")\nElse\n  Emit(\"differs\")\nEnd If\nEmit(IntToStr(Pos(\"z\", s & \"z\")))\n",
    "var s = \"%C%\", t, i;\nEmit(IntToStr(Length(s)));\n"
    "for (i = 1; i <= Length(s); i++) Emit(IntToStr(Ord(s[i])));\n"
    "t = \"\"; for (i = 1; i <= Length(s); i++) t = t + Chr(Ord(s[i]));\n"
    "if (t == s) Emit(\"same\"); else Emit(\"differs\");\nEmit(IntToStr(Pos(\"z\", s + \"z\")));\n",
};

// What Free Pascal emits for the texts it holds alike, the same body on UnicodeString, with
// WideChar for Chr (its Chr gives one byte).
std::vector<std::string> FreePascalCodeLines() {
  std::string src =
      "{$mode objfpc}{$H+}{$modeswitch unicodestrings}{$codepage utf8}{$R+}\n"
      "program Codes;\nuses SysUtils;\nvar Emitted: AnsiString;\n"
      "procedure Emit(const x: UnicodeString);\n"
      "begin if Emitted <> '' then Emitted := Emitted + '|'; Emitted := Emitted + AnsiString(x) end;\n";
  std::vector<std::size_t> rows;
  for (std::size_t k = 0; k < std::size(kCodeTexts); ++k) {
    if (!kCodeTexts[k].FreePascalAgrees) continue;
    rows.push_back(k);
    src += "procedure Case" + std::to_string(k) + ";\nvar s, t: String; i: Integer;\nbegin\n  Emitted := '';\n  s := " +
           kCodeTexts[k].Pascal +
           ";\n  Emit(IntToStr(Length(s)));\n  for i := 1 to Length(s) do Emit(IntToStr(Ord(s[i])));\n"
           "  t := ''; for i := 1 to Length(s) do t := t + WideChar(Ord(s[i]));\n"
           "  if t = s then Emit('same') else Emit('differs');\n  Emit(IntToStr(Pos('z', s + 'z')));\n"
           "  WriteLn(Emitted)\nend;\n";
  }
  src += "begin\n";
  for (std::size_t k : rows) src += "  Case" + std::to_string(k) + ";\n";
  src += "end.\n";
  const std::vector<std::string> output = FreePascalLines(src);
  std::vector<std::string> lines(std::size(kCodeTexts));
  for (std::size_t r = 0; r < rows.size() && r < output.size(); ++r) lines[rows[r]] = output[r];
  return lines;
}

}  // namespace

// The table: four languages by texts written with character codes of one to four bytes and of
// stray bytes, read by s[i], Ord, Chr, Length and Pos, against Free Pascal where it holds the
// same characters and the rule's figures where it does not.
TEST(ScriptCharacters, CodesGiveTheirCharactersAndChrOrdGoBothWays) {
  const std::vector<std::string> fpc = FreePascalCodeLines();
  EXPECT_EQ(fpc[1], "1|233|same|2");
  EXPECT_EQ(fpc[4], "6|97|56548|56504|120|56575|20013|same|7");
  for (std::size_t k = 0; k < std::size(kCodeTexts); ++k) {
    const TCodeText& c = kCodeTexts[k];
    const std::string expect = c.FreePascalAgrees ? fpc[k] : c.Expect;
    for (int l = 0; l < 4; ++l) {
      const std::string program = Replaced(Replaced(kCodePrograms[l], "%P%", c.Pascal), "%C%", c.CStyle);
      EXPECT_EQ(RunCharProgram(kCharLanguages[l], program), expect) << kCharLanguages[l] << " on " << c.Pascal;
    }
  }
}

// Chr of a number no character has for its code raises the range error; Ord of a text gives
// its first character's code, a stray byte's too, in every language.
TEST(ScriptCharacters, ChrRefusesNumbersNoCharacterHas) {
  const char* const programs[] = {
      "var i: Integer; begin Emit(Ord(#$DCFF'a')); Emit(Length(Chr($DC80) + Chr(65))); for i := 0 to 3 do try"
      " Emit(Chr(StrToInt(Trim(Copy('-1      $D800   $DC7F   $110000 ', 1 + 8 * i, 8))))) except Emit('refused') end end.",
      "int i; { Emit(Ord(\"\\xDCFF\"\"a\")); Emit(Length(Chr(0xDC80) + Chr(65))); for (i = 0; i <= 3; i++) try {"
      " Emit(Chr(StrToInt(Trim(Copy(\"-1      $D800   $DC7F   $110000 \", 1 + 8 * i, 8))))); } except { Emit(\"refused\"); } }",
      "Dim i As Integer\nEmit(Ord(\"\\xDCFF\"\"a\"))\nEmit(Length(Chr(0xDC80) & Chr(65)))\nFor i = 0 To 3\n  Try\n"
      "    Emit(Chr(StrToInt(Trim(Copy(\"-1      $D800   $DC7F   $110000 \", 1 + 8 * i, 8)))))\n  Catch\n    Emit(\"refused\")\n  End Try\nNext\n",
      "var i; Emit(Ord(\"\\xDCFF\"\"a\")); Emit(Length(Chr(0xDC80) + Chr(65))); for (i = 0; i <= 3; i++) try {"
      " Emit(Chr(StrToInt(Trim(Copy(\"-1      $D800   $DC7F   $110000 \", 1 + 8 * i, 8))))); } except { Emit(\"refused\"); }"};
  for (int l = 0; l < 4; ++l)
    EXPECT_EQ(RunCharProgram(kCharLanguages[l], programs[l]), "56575|2|refused|refused|refused|refused") << kCharLanguages[l];
  EXPECT_EQ(RunCharProgram("PascalScript", "begin Emit(Chr(1114112)) end."), "raised: 范围检查错误");
}

namespace {

const char* const kFilePrograms[] = {
    "var l: TStringList; i, p: Integer; t: String;\nbegin\n  l := TStringList.Create;\n  l.LoadFromFile('%IN%');\n"
    "  for i := 0 to l.Count - 1 do begin t := l[i]; p := Pos(',', t); Emit(Copy(t, p + 1, Length(t))) end;\n"
    "  l.SaveToFile('%OUT%');\n  l.Free\nend.\n",
    "TStringList l; int i, p; string t;\n{\n  l = new TStringList;\n  l.LoadFromFile(\"%IN%\");\n"
    "  for (i = 0; i < l.Count; i++) { t = l[i]; p = Pos(\",\", t); Emit(Copy(t, p + 1, Length(t))); }\n"
    "  l.SaveToFile(\"%OUT%\");\n  l.Free;\n}\n",
    "Dim l\nDim i As Integer\nDim p As Integer\nDim t As String\nl = New TStringList\nl.LoadFromFile(\"%IN%\")\n"
    "For i = 0 To l.Count - 1\n  t = l[i]\n  p = Pos(\",\", t)\n  Emit(Copy(t, p + 1, Length(t)))\nNext\n"
    "l.SaveToFile(\"%OUT%\")\nl.Free\n",
    "var l, i, p, t;\nl = new TStringList();\nl.LoadFromFile(\"%IN%\");\n"
    "for (i = 0; i < l.Count; i++) { t = l[i]; p = Pos(\",\", t); Emit(Copy(t, p + 1, Length(t))); }\n"
    "l.SaveToFile(\"%OUT%\");\nl.Free;\n",
};

}  // namespace

// A comma-separated file read by a script's string list in each of the encodings text files come
// in, each line split at its comma, and written back: the fields are the file's (the ages whole,
// where counting the file's bytes as characters once lost digits) and the file comes back byte
// for byte. Latin-1's letters are read as the code page reads them, never taking a comma.
TEST(ScriptCharacters, StringListFilesAreReadSplitAndWrittenBackInTheirEncoding) {
  const std::string chinese = "姓名,年龄\r\n王璐,30\r\n张伟,41\r\n";
  const std::pair<const char*, std::string> files[] = {{"utf-8", chinese},     {"utf-8-sig", chinese}, {"utf-16", chinese},
                                                       {"utf-16-be", chinese}, {"gbk", chinese},
                                                       {"latin-1", "Name,Age\r\nMüller,30\r\nJosé,41\r\n"}};
  TempFolder dir;
  for (const auto& [codec, text] : files) {
    const std::string bytes = EncodedByPython(text, codec);
    dir.Write("in.csv", bytes);
    const std::string header = text.substr(text.find(',') + 1, text.find('\r') - text.find(',') - 1);
    for (int l = 0; l < 4; ++l) {
      const std::string program = Replaced(Replaced(kFilePrograms[l], "%IN%", dir / "in.csv"), "%OUT%", dir / "out.csv");
      EXPECT_EQ(RunCharProgram(kCharLanguages[l], program), header + "|30|41") << kCharLanguages[l] << " " << codec;
      EXPECT_TRUE(dir.Read("out.csv") == bytes) << kCharLanguages[l] << " " << codec << ": written back differently";
    }
  }
}

// A character read or written outside the text ends the run with the range error, uncaught.
TEST(ScriptCharacters, OutsideTheTextRaisesTheRangeError) {
  const char* const reads[] = {
      "var s: String; begin s := 'a中'; Emit(s[3]) end.", "string s; { s = \"a中\"; Emit(s[3]); }",
      "Dim s As String\ns = \"a中\"\nEmit(s[3])\n", "var s = \"a中\"; Emit(s[3]);"};
  const char* const writes[] = {
      "var s: String; begin s := 'a中'; s[0] := 'x'; Emit(s) end.", "string s; { s = \"a中\"; s[0] = \"x\"; Emit(s); }",
      "Dim s As String\ns = \"a中\"\ns[0] = \"x\"\nEmit(s)\n", "var s = \"a中\"; s[0] = \"x\"; Emit(s);"};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(RunCharProgram(kCharLanguages[l], reads[l]), "raised: 范围检查错误") << kCharLanguages[l];
    EXPECT_EQ(RunCharProgram(kCharLanguages[l], writes[l]), "raised: 范围检查错误") << kCharLanguages[l];
  }
}

// A write takes the first character of the value's text, of whatever length in bytes, and the
// text keeps its length: several characters give their first, an empty text changes nothing, a
// number held in a Variant its first digit.
TEST(ScriptCharacters, AWriteReplacesOneWholeCharacter) {
  const char* const programs[] = {
      "var u: String; v: Variant; begin v := 57; u := 'a中b'; u[2] := 'XY'; Emit(u); u[2] := ''; Emit(u); u[2] := '\xF0\xA0\x80\x80';"
      " Emit(u); Emit(Length(u)); u[3] := v; Emit(u); u[1] := '张'; Emit(u) end.",
      "string u; Variant v; { v = 57; u = \"a中b\"; u[2] = \"XY\"; Emit(u); u[2] = \"\"; Emit(u); u[2] = \"\xF0\xA0\x80\x80\";"
      " Emit(u); Emit(Length(u)); u[3] = v; Emit(u); u[1] = \"张\"; Emit(u); }",
      "Dim u As String\nDim v\nv = 57\nu = \"a中b\"\nu[2] = \"XY\"\nEmit(u)\nu[2] = \"\"\nEmit(u)\nu[2] = \"\xF0\xA0\x80\x80\"\n"
      "Emit(u)\nEmit(Length(u))\nu[3] = v\nEmit(u)\nu[1] = \"张\"\nEmit(u)\n",
      "var v = 57, u = \"a中b\"; u[2] = \"XY\"; Emit(u); u[2] = \"\"; Emit(u); u[2] = \"\xF0\xA0\x80\x80\";"
      " Emit(u); Emit(Length(u)); u[3] = v; Emit(u); u[1] = \"张\"; Emit(u);"};
  for (int l = 0; l < 4; ++l)
    EXPECT_EQ(RunCharProgram(kCharLanguages[l], programs[l]),
              "aXb|aXb|a\xF0\xA0\x80\x80" "b|3|a\xF0\xA0\x80\x80" "5|张\xF0\xA0\x80\x80" "5")
        << kCharLanguages[l];
}

// Writes through chains of every kind land in the element or character they name, and nothing
// that shared the value before sees them: a Variant array of arrays (r[k][j], and r[k][j][i]
// three deep), a character of an element's text (r[k][j][i] on a text), a declared array's
// element's character, a parameter's character, an index property's character. Each figure is
// worked out from the data: r[k] is [k, 10 k, 'w<k>'] and r[3][1] holds [7, 8].
TEST(ScriptCharacters, WritesThroughChainsLandInPlace) {
  const char* const programs[] = {
      "var r, keep: Variant; a: array[0..1] of String; sl: TStringList; k, n: Integer;\n"
      "procedure P(s: String); begin s[2] := 'Z'; Emit(s) end;\n"
      "begin\n"
      "  r := VarArrayCreate([0, 3], varVariant);\n"
      "  for k := 0 to 3 do begin r[k] := VarArrayCreate([0, 2], varVariant); r[k][0] := k; r[k][1] := 10 * k;"
      " r[k][2] := 'w' + IntToStr(k) end;\n"
      "  keep := r[2];\n"
      "  for n := 1 to 5 do r[2][1] := r[2][1] + r[2][0];\n"
      "  Emit(r[2][1]); Emit(keep[1]); keep[2] := keep[2] + '!'; Emit(keep[2]); Emit(r[2][2]);\n"
      "  r[3][1] := VarArrayCreate([0, 1], varVariant); r[3][1][0] := 7; r[3][1][1] := 8;\n"
      "  r[3][1][1] := r[3][1][1] * 10; Emit(r[3][1][0] + r[3][1][1]);\n"
      "  r[1][2][2] := '中'; Emit(r[1][2]); Emit(r[1][0]);\n"
      "  a[1] := '中文'; a[1][2] := 'x'; Emit(a[1]); Emit(Length(a[1]));\n"
      "  P('天地'); sl := TStringList.Create; sl.Add('ab'); sl[0][1] := '张'; Emit(sl[0]); sl.Free\n"
      "end.\n",
      "Variant r, keep; String a[2]; TStringList sl; int k, n;\n"
      "void P(string s) { s[2] = \"Z\"; Emit(s); }\n"
      "{\n"
      "  r = VarArrayCreate([0, 3], varVariant);\n"
      "  for (k = 0; k < 4; k++) { r[k] = VarArrayCreate([0, 2], varVariant); r[k][0] = k; r[k][1] = 10 * k;"
      " r[k][2] = \"w\" + IntToStr(k); }\n"
      "  keep = r[2];\n"
      "  for (n = 1; n <= 5; n++) r[2][1] = r[2][1] + r[2][0];\n"
      "  Emit(r[2][1]); Emit(keep[1]); keep[2] = keep[2] + \"!\"; Emit(keep[2]); Emit(r[2][2]);\n"
      "  r[3][1] = VarArrayCreate([0, 1], varVariant); r[3][1][0] = 7; r[3][1][1] = 8;\n"
      "  r[3][1][1] = r[3][1][1] * 10; Emit(r[3][1][0] + r[3][1][1]);\n"
      "  r[1][2][2] = \"中\"; Emit(r[1][2]); Emit(r[1][0]);\n"
      "  a[1] = \"中文\"; a[1][2] = \"x\"; Emit(a[1]); Emit(Length(a[1]));\n"
      "  P(\"天地\"); sl = new TStringList; sl.Add(\"ab\"); sl[0][1] = \"张\"; Emit(sl[0]); sl.Free;\n"
      "}\n",
      "Dim r, keep\nDim a[2] As String\nDim sl\nDim k As Integer\nDim n As Integer\n"
      "Sub P(s As String)\n  s[2] = \"Z\"\n  Emit(s)\nEnd Sub\n"
      "r = VarArrayCreate([0, 3], varVariant)\n"
      "For k = 0 To 3\n  r[k] = VarArrayCreate([0, 2], varVariant)\n  r[k][0] = k\n  r[k][1] = 10 * k\n"
      "  r[k][2] = \"w\" & IntToStr(k)\nNext\n"
      "keep = r[2]\n"
      "For n = 1 To 5\n  r[2][1] = r[2][1] + r[2][0]\nNext\n"
      "Emit(r[2][1])\nEmit(keep[1])\nkeep[2] = keep[2] & \"!\"\nEmit(keep[2])\nEmit(r[2][2])\n"
      "r[3][1] = VarArrayCreate([0, 1], varVariant)\nr[3][1][0] = 7\nr[3][1][1] = 8\n"
      "r[3][1][1] = r[3][1][1] * 10\nEmit(r[3][1][0] + r[3][1][1])\n"
      "r[1][2][2] = \"中\"\nEmit(r[1][2])\nEmit(r[1][0])\n"
      "a[1] = \"中文\"\na[1][2] = \"x\"\nEmit(a[1])\nEmit(Length(a[1]))\n"
      "P(\"天地\")\nsl = New TStringList\nsl.Add(\"ab\")\nsl[0][1] = \"张\"\nEmit(sl[0])\nsl.Free\n",
      "var r, keep, a[2], sl, k, n;\n"
      "function P(s) { s[2] = \"Z\"; Emit(s); }\n"
      "r = VarArrayCreate([0, 3], varVariant);\n"
      "for (k = 0; k < 4; k++) { r[k] = VarArrayCreate([0, 2], varVariant); r[k][0] = k; r[k][1] = 10 * k;"
      " r[k][2] = \"w\" + IntToStr(k); }\n"
      "keep = r[2];\n"
      "for (n = 1; n <= 5; n++) r[2][1] = r[2][1] + r[2][0];\n"
      "Emit(r[2][1]); Emit(keep[1]); keep[2] = keep[2] + \"!\"; Emit(keep[2]); Emit(r[2][2]);\n"
      "r[3][1] = VarArrayCreate([0, 1], varVariant); r[3][1][0] = 7; r[3][1][1] = 8;\n"
      "r[3][1][1] = r[3][1][1] * 10; Emit(r[3][1][0] + r[3][1][1]);\n"
      "r[1][2][2] = \"中\"; Emit(r[1][2]); Emit(r[1][0]);\n"
      "a[1] = \"中文\"; a[1][2] = \"x\"; Emit(a[1]); Emit(Length(a[1]));\n"
      "P(\"天地\"); sl = new TStringList(); sl.Add(\"ab\"); sl[0][1] = \"张\"; Emit(sl[0]); sl.Free;\n",
  };
  // r[2][1] = 20 + 5 * 2; keep shares r[2] as it was, and its text appended to stays its own;
  // 7 + 80; 'w1' with '中' for its '1'.
  for (int l = 0; l < 4; ++l)
    EXPECT_EQ(RunCharProgram(kCharLanguages[l], programs[l]), "30|20|w2!|w2|87|w中|1|中x|2|天Z|张b") << kCharLanguages[l];
}

// A text written character by character after SetLength stays as long as it was, each write
// replacing the character in place: every hundredth of 100,000 characters checked against the
// rule (character i is 'A' + i mod 26), in each language.
TEST(ScriptCharacters, ATextBuiltCharacterByCharacter) {
  const char* const programs[] = {
      "var s: String; i: Integer; ok: Boolean;\nbegin\n  SetLength(s, 100000);\n"
      "  for i := 1 to 100000 do s[i] := Chr(65 + i mod 26);\n  ok := Length(s) = 100000;\n"
      "  i := 1; while i <= 100000 do begin ok := ok and (Ord(s[i]) = 65 + i mod 26); i := i + 100 end;\n  Emit(ok)\nend.",
      "string s; int i; bool ok;\n{\n  SetLength(s, 100000);\n  for (i = 1; i <= 100000; i++) s[i] = Chr(65 + i % 26);\n"
      "  ok = Length(s) == 100000;\n  for (i = 1; i <= 100000; i = i + 100) ok = ok && (Ord(s[i]) == 65 + i % 26);\n"
      "  Emit(ok);\n}",
      "Dim s As String\nDim i As Integer\nDim ok\nSetLength(s, 100000)\nFor i = 1 To 100000\n  s[i] = Chr(65 + i Mod 26)\n"
      "Next\nok = Length(s) = 100000\nFor i = 1 To 100000 Step 100\n  ok = ok And (Ord(s[i]) = 65 + i Mod 26)\nNext\nEmit(ok)\n",
      "var s = \"\", i, ok;\nSetLength(s, 100000);\nfor (i = 1; i <= 100000; i++) s[i] = Chr(65 + i % 26);\n"
      "ok = Length(s) == 100000;\nfor (i = 1; i <= 100000; i = i + 100) ok = ok && (Ord(s[i]) == 65 + i % 26);\nEmit(ok);\n"};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(RunCharProgram(kCharLanguages[l], programs[l]), "True") << kCharLanguages[l];
}

namespace {

// Generated texts of characters and stray bytes, joined, read, written into, cut and mended in
// the four languages (Delete is a reserved word of BasicScript and JScript: DeleteStr is the
// same procedure). The stray bytes are chosen so that as raw bytes side by side they would
// spell characters (E4 B8 AD is 中, C3 A9 é) or the start of a held one (ED B2): the text model
// keeps each the character it was, as Free Pascal's UnicodeString keeps each lone surrogate.
const char32_t kPropertyCodes[] = {U'a', U'x', 0xE9, 0x4E2D, 0xD7FF, 0xDCE4, 0xDCB8, 0xDCAD,
                                   0xDCC3, 0xDCA9, 0xDCED, 0xDCB2, 0xDC80, 0xDCFF};

struct TPropertyCase {
  std::u32string A, B;
  int Write;        // the character written in place
  char32_t Code;    // and its new code
  int From, Count;  // what is deleted and put back
};

std::string CodeHex(char32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(c));
  return b;
}
// A text by its codes: Pascal #$XXXX each; C-style "\xXXXX" each, a part of its own.
std::string PascalCodes(const std::u32string& s) {
  if (s.empty()) return "''";
  std::string r;
  for (char32_t c : s) r += "#$" + CodeHex(c);
  return r;
}
std::string CStyleCodes(const std::u32string& s) {
  std::string r = "\"";
  for (std::size_t k = 0; k < s.size(); ++k) r += (k ? "\"\"\\x" : "\\x") + CodeHex(s[k]);
  return r + "\"";
}

const char* const kPropertyPrograms[] = {
    "var a, b, t, u, d, p: String; k: Integer;\nbegin\n  a := %A%; b := %B%; t := a + b;\n%BODY%end.\n",
    "string a, b, t, u, d, p; int k;\n{\n  a = %A%; b = %B%; t = a + b;\n"
    "  Emit(IntToStr(Length(t)));\n"
    "  if (Copy(t, Length(a) + 1, Length(b)) == b) Emit(\"same\"); else Emit(\"differs\");\n"
    "  for (k = 1; k <= Length(t); k++) Emit(IntToStr(Ord(t[k])));\n"
    "  u = t; u[%I%] = Chr(%C%); Emit(IntToStr(Length(u))); Emit(IntToStr(Ord(u[%I%])));\n"
    "  d = t; p = Copy(d, %F%, %N%); Delete(d, %F%, %N%); Emit(IntToStr(Length(d)));\n"
    "  Insert(p, d, %F%); if (d == t) Emit(\"back\"); else Emit(\"changed\");\n}\n",
    "Dim a As String\nDim b As String\nDim t As String\nDim u As String\nDim d As String\nDim p As String\n"
    "Dim k As Integer\na = %A%\nb = %B%\nt = a & b\nEmit(IntToStr(Length(t)))\n"
    "If Copy(t, Length(a) + 1, Length(b)) = b Then\n  Emit(\"same\")\nElse\n  Emit(\"differs\")\nEnd If\n"
    "For k = 1 To Length(t)\n  Emit(IntToStr(Ord(t[k])))\nNext\n"
    "u = t\nu[%I%] = Chr(%C%)\nEmit(IntToStr(Length(u)))\nEmit(IntToStr(Ord(u[%I%])))\n"
    "d = t\np = Copy(d, %F%, %N%)\nDeleteStr(d, %F%, %N%)\nEmit(IntToStr(Length(d)))\nInsert(p, d, %F%)\n"
    "If d = t Then\n  Emit(\"back\")\nElse\n  Emit(\"changed\")\nEnd If\n",
    "var a = %A%, b = %B%, t = a + b, u, d, p, k;\n"
    "Emit(IntToStr(Length(t)));\n"
    "if (Copy(t, Length(a) + 1, Length(b)) == b) Emit(\"same\"); else Emit(\"differs\");\n"
    "for (k = 1; k <= Length(t); k++) Emit(IntToStr(Ord(t[k])));\n"
    "u = t; u[%I%] = Chr(%C%); Emit(IntToStr(Length(u))); Emit(IntToStr(Ord(u[%I%])));\n"
    "d = t; p = Copy(d, %F%, %N%); DeleteStr(d, %F%, %N%); Emit(IntToStr(Length(d)));\n"
    "Insert(p, d, %F%); if (d == t) Emit(\"back\"); else Emit(\"changed\");\n",
};

// The Pascal body, which Free Pascal compiles with WideChar for Chr (its Chr gives one byte).
const char* const kPascalPropertyBody =
    "  Emit(IntToStr(Length(t)));\n"
    "  if Copy(t, Length(a) + 1, Length(b)) = b then Emit('same') else Emit('differs');\n"
    "  for k := 1 to Length(t) do Emit(IntToStr(Ord(t[k])));\n"
    "  u := t; u[%I%] := %CHR%(%C%); Emit(IntToStr(Length(u))); Emit(IntToStr(Ord(u[%I%])));\n"
    "  d := t; p := Copy(d, %F%, %N%); Delete(d, %F%, %N%); Emit(IntToStr(Length(d)));\n"
    "  Insert(p, d, %F%); if d = t then Emit('back') else Emit('changed')\n";

std::string PropertyProgram(int Language, const TPropertyCase& c, const char* Chr = "Chr") {
  std::string p = Replaced(kPropertyPrograms[Language], "%BODY%", kPascalPropertyBody);
  p = Replaced(p, "%A%", Language == 0 ? PascalCodes(c.A) : CStyleCodes(c.A));
  p = Replaced(p, "%B%", Language == 0 ? PascalCodes(c.B) : CStyleCodes(c.B));
  p = Replaced(p, "%CHR%", Chr);
  p = Replaced(p, "%I%", std::to_string(c.Write));
  p = Replaced(p, "%C%", std::to_string(c.Code));
  p = Replaced(p, "%F%", std::to_string(c.From));
  return Replaced(p, "%N%", std::to_string(c.Count));
}

// What the model of code points says each program emits.
std::string ModelLines(const TPropertyCase& c) {
  const std::u32string t = c.A + c.B;
  const std::size_t deleted = std::min<std::size_t>(static_cast<std::size_t>(c.Count), t.size() - static_cast<std::size_t>(c.From) + 1);
  std::string r = std::to_string(t.size()) + "|same";
  for (char32_t code : t) r += "|" + std::to_string(code);
  r += "|" + std::to_string(t.size()) + "|" + std::to_string(c.Code);
  return r + "|" + std::to_string(t.size() - deleted) + "|back";
}

}  // namespace

// Length(a + b) is Length(a) + Length(b); Copy(a + b, Length(a) + 1, Length(b)) is b; each
// character reads as its code; a write in place keeps Length; Delete then Insert of what was
// deleted gives the text back: generated cases in four languages against the model of code
// points, and the Pascal programs in Free Pascal, which holds the same characters.
TEST(ScriptCharacters, GeneratedTextsKeepTheirCharactersAsTheModelOfCodePointsSays) {
  std::uint64_t seed = 99;
  auto below = [&seed](std::uint64_t N) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % N;
  };
  auto text = [&](std::size_t Max) {
    std::u32string s;
    for (std::size_t n = below(Max + 1); n > 0; --n) s += kPropertyCodes[below(std::size(kPropertyCodes))];
    return s;
  };
  std::vector<TPropertyCase> cases;
  while (cases.size() < 40) {
    TPropertyCase c{text(5), text(5), 0, 0, 0, 0};
    const std::size_t n = c.A.size() + c.B.size();
    if (n == 0) continue;
    c.Write = static_cast<int>(below(n)) + 1;
    c.Code = kPropertyCodes[below(std::size(kPropertyCodes))];
    c.From = static_cast<int>(below(n)) + 1;
    c.Count = static_cast<int>(below(4)) + 1;
    cases.push_back(c);
  }
  // Free Pascal: each case a procedure of one program.
  std::string src =
      "{$mode objfpc}{$H+}{$modeswitch unicodestrings}{$codepage utf8}{$R+}\n"
      "program Props;\nuses SysUtils;\nvar Emitted: AnsiString;\n"
      "procedure Emit(const x: UnicodeString);\n"
      "begin if Emitted <> '' then Emitted := Emitted + '|'; Emitted := Emitted + AnsiString(x) end;\n";
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string program = PropertyProgram(0, cases[k], "WideChar");
    const std::size_t begin = program.find("begin\n"), end = program.rfind("end.");
    src += "procedure Case" + std::to_string(k) + ";\nvar a, b, t, u, d, p: String; k: Integer;\n" +
           program.substr(begin, end - begin) + ";\n  WriteLn(Emitted); Emitted := ''\nend;\n";
  }
  src += "begin\n";
  for (std::size_t k = 0; k < cases.size(); ++k) src += "  Case" + std::to_string(k) + ";\n";
  src += "end.\n";
  const std::vector<std::string> fpc = FreePascalLines(src);
  ASSERT_EQ(fpc.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string expect = ModelLines(cases[k]);
    EXPECT_EQ(fpc[k], expect) << "Free Pascal, case " << k;
    for (int l = 0; l < 4; ++l)
      EXPECT_EQ(RunCharProgram(kCharLanguages[l], PropertyProgram(l, cases[k])), expect)
          << kCharLanguages[l] << ", case " << k << "\n" << PropertyProgram(l, cases[k]);
  }
}
