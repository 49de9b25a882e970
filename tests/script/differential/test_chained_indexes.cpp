// Chained indexes in the four languages: a designator that indexes what an indexed property, a
// default property, a call, a Variant array (held in a variable or a property) or a declared
// array gives, in two bracket groups, one comma list or both mixed. A step takes as many indexes
// as it declares; the rest index its value. The Pascal texts that Free Pascal also accepts are
// run there too, on a string list of its own with the same host properties.
#include "DiffRun.h"
#include "FreePascalRun.h"

#include "script/fs_iclassvariable.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iscript.h"
#include "core/Classes.h"
#include "core/ObjectHandles.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// The host's properties of the lists the programs use: Cells[Row, Col] keeps what is written
// and is "r<Row>c<Col>" before; Data holds any value; Row[i] answers a fresh array of two
// texts, "r<i>a" and "r<i>b".
struct TListState {
  std::map<std::pair<int, int>, String> Cells;
  Variant Data;
};
std::map<const TObject*, TListState>& States() {
  static std::map<const TObject*, TListState> s;
  return s;
}

void RegisterListProperties(TfsScript& S) {
  TfsClassVariable* c = S.LookupClass("TStringList");
  ASSERT_NE(c, nullptr);
  c->RegisterIndexProperty("Cells", "Integer, Integer", "String",
                           [](TObject* o, TClass, const String& Name, TfsMethodHelper* Caller) {
                             const std::pair<int, int> at{Caller->ParamValue(0).AsInteger(), Caller->ParamValue(1).AsInteger()};
                             auto& cells = States()[o].Cells;
                             if (Name == "CELLS.SET") {
                               cells[at] = VarToStr(Caller->ParamValue(2));
                               return Null();
                             }
                             auto f = cells.find(at);
                             return Variant(f != cells.end() ? f->second
                                                             : "r" + IntToStr(at.first) + "c" + IntToStr(at.second));
                           });
  c->RegisterIndexProperty(
      "Row", "Integer", "Variant",
      [](TObject*, TClass, const String&, TfsMethodHelper* Caller) {
        const String i = IntToStr(Caller->ParamValue(0).AsInteger());
        Variant row = VarArrayCreate({0, 1}, varVariant);
        row.PutElement({0}, Variant("r" + i + "a"));
        row.PutElement({1}, Variant("r" + i + "b"));
        return row;
      },
      true);
  c->RegisterMethod("function Word(i: Integer): String", [](TObject*, TClass, const String&, TfsMethodHelper* Caller) {
    return Variant("w" + IntToStr(Caller->ParamValue(0).AsInteger()) + "x");
  });
  c->RegisterProperty(
      "Data", "Variant", [](TObject* o, TClass, const String&) { return States()[o].Data; },
      [](TObject* o, TClass, const String&, const Variant& v) { States()[o].Data = v; });
}

// Runs Source in the language with the lists' properties: the values emitted joined by "|", then
// "raised: <message>" or "compile: <message>" when it ended so.
std::string RunChain(const char* Language, const std::string& Source) {
  std::string joined = kdiff::RunJoined(Language, Source, [](TfsScript& S) { RegisterListProperties(S); });
  States().clear();
  return joined;
}

// The same data in each language: a list of four lines ("alpha", "beta", "gamma", "key=word")
// whose Data holds v; v an array of "zero", "one", "two"; m a 2 x 2 array of "ab", "cd" / "ef",
// "gh"; a declared array a of "p0", "p1", "p2" and b, 2 x 2, of "q00", "q01" / "q10", "q11";
// s = "hello"; F(n) = "fun<n>", G(n) answers v.
const char* const kPascalDeclarations =
    "var sl: TStringList; v, m: Variant; s: String; a: array[0..2] of String; b: array[0..1, 0..1] of String;\n"
    "function F(n: Integer): String; begin Result := 'fun' + IntToStr(n) end;\n"
    "function G(n: Integer): Variant; begin Result := v end;\n";
const char* const kPascalSetup =
    "  sl := TStringList.Create; sl.Add('alpha'); sl.Add('beta'); sl.Add('gamma'); sl.Add('key=word');\n"
    "  v := VarArrayCreate([0, 2], varVariant); v[0] := 'zero'; v[1] := 'one'; v[2] := 'two';\n"
    "  m := VarArrayCreate([0, 1, 0, 1], varVariant); m[0, 0] := 'ab'; m[0, 1] := 'cd'; m[1, 0] := 'ef'; m[1, 1] := 'gh';\n"
    "  sl.Data := v; s := 'hello';\n"
    "  a[0] := 'p0'; a[1] := 'p1'; a[2] := 'p2'; b[0, 0] := 'q00'; b[0, 1] := 'q01'; b[1, 0] := 'q10'; b[1, 1] := 'q11';\n";
const char* const kPascalTail = "end.\n";

const char* const kCppHead =
    "TStringList sl; Variant v, m; String s; String a[3]; String b[2, 2];\n"
    "String F(int n) { return \"fun\" + IntToStr(n); }\n"
    "Variant G(int n) { return v; }\n"
    "{\n"
    "  sl = new TStringList; sl.Add(\"alpha\"); sl.Add(\"beta\"); sl.Add(\"gamma\"); sl.Add(\"key=word\");\n"
    "  v = VarArrayCreate([0, 2], varVariant); v[0] = \"zero\"; v[1] = \"one\"; v[2] = \"two\";\n"
    "  m = VarArrayCreate([0, 1, 0, 1], varVariant); m[0, 0] = \"ab\"; m[0, 1] = \"cd\"; m[1, 0] = \"ef\"; m[1, 1] = \"gh\";\n"
    "  sl.Data = v; s = \"hello\";\n"
    "  a[0] = \"p0\"; a[1] = \"p1\"; a[2] = \"p2\"; b[0, 0] = \"q00\"; b[0, 1] = \"q01\"; b[1, 0] = \"q10\"; b[1, 1] = \"q11\";\n";
const char* const kCppTail = "}\n";

const char* const kBasicHead =
    "Dim sl, v, m\nDim s As String\nDim a[3] As String\nDim b[2, 2] As String\n"
    "Function F(n As Integer) As String\n  Return \"fun\" & IntToStr(n)\nEnd Function\n"
    "Function G(n As Integer)\n  Return v\nEnd Function\n"
    "sl = New TStringList\nsl.Add(\"alpha\")\nsl.Add(\"beta\")\nsl.Add(\"gamma\")\nsl.Add(\"key=word\")\n"
    "v = VarArrayCreate([0, 2], varVariant)\nv[0] = \"zero\"\nv[1] = \"one\"\nv[2] = \"two\"\n"
    "m = VarArrayCreate([0, 1, 0, 1], varVariant)\nm[0, 0] = \"ab\"\nm[0, 1] = \"cd\"\nm[1, 0] = \"ef\"\nm[1, 1] = \"gh\"\n"
    "sl.Data = v\ns = \"hello\"\n"
    "a[0] = \"p0\"\na[1] = \"p1\"\na[2] = \"p2\"\nb[0, 0] = \"q00\"\nb[0, 1] = \"q01\"\nb[1, 0] = \"q10\"\nb[1, 1] = \"q11\"\n";
const char* const kBasicTail = "";

const char* const kJScriptHead =
    "var sl, v, m, s, a[3], b[2, 2];\n"
    "function F(n) { return \"fun\" + IntToStr(n); }\n"
    "function G(n) { return v; }\n"
    "sl = new TStringList(); sl.Add(\"alpha\"); sl.Add(\"beta\"); sl.Add(\"gamma\"); sl.Add(\"key=word\");\n"
    "v = VarArrayCreate([0, 2], varVariant); v[0] = \"zero\"; v[1] = \"one\"; v[2] = \"two\";\n"
    "m = VarArrayCreate([0, 1, 0, 1], varVariant); m[0, 0] = \"ab\"; m[0, 1] = \"cd\"; m[1, 0] = \"ef\"; m[1, 1] = \"gh\";\n"
    "sl.Data = v; s = \"hello\";\n"
    "a[0] = \"p0\"; a[1] = \"p1\"; a[2] = \"p2\"; b[0, 0] = \"q00\"; b[0, 1] = \"q01\"; b[1, 0] = \"q10\"; b[1, 1] = \"q11\";\n";
const char* const kJScriptTail = "";

enum TLang { lPascal, lCpp, lBasic, lJScript };
const char* const kLanguageNames[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};

// A statement written once: "E <expr>" emits, "<target> := <expr>" assigns; texts in single
// quotes. Each language's punctuation is put in by Render.
std::string InLanguage(std::string Text, TLang L) {
  if (L != lPascal)
    for (char& ch : Text)
      if (ch == '\'') ch = '"';
  return Text;
}

std::string ChainBody(const std::vector<std::string>& Statements, TLang L) {
  std::string body;
  const char* end = L == lPascal || L == lBasic ? "" : ";";
  for (const std::string& st : Statements) {
    std::string line;
    if (st.rfind("E ", 0) == 0) {
      line = "Emit(" + InLanguage(st.substr(2), L) + ")";
    } else {
      const std::size_t at = st.find(" := ");
      line = InLanguage(st.substr(0, at), L) + (L == lPascal ? " := " : " = ") + InLanguage(st.substr(at + 4), L);
    }
    body += (L == lBasic ? "" : "  ") + line + (L == lPascal ? ";" : end) + "\n";
  }
  return body;
}

std::string RenderChain(const std::vector<std::string>& Statements, TLang L) {
  const std::string body = ChainBody(Statements, L);
  switch (L) {
    case lPascal: return std::string(kPascalDeclarations) + "begin\n" + kPascalSetup + body + kPascalTail;
    case lCpp: return kCppHead + body + kCppTail;
    case lBasic: return kBasicHead + body + kBasicTail;
    default: return kJScriptHead + body + kJScriptTail;
  }
}

struct TChainCase {
  std::vector<std::string> Statements;
  const char* Expect;
  bool FreePascal;  // the Pascal text is Free Pascal's too (what it emits is checked there)
  bool CharWrite;   // writes a character of a text: not in JScript, whose texts are values
};

// Expected values worked out from the data above; characters counted from 1 in every language.
const std::vector<TChainCase>& ChainCases() {
  static const std::vector<TChainCase> cases = {
      // Reading.
      {{"E sl.Strings[1][3]"}, "t", true, false},
      {{"E sl[2][1]"}, "g", true, false},
      {{"E sl.Strings[1, 2]"}, "e", false, false},
      {{"E sl[0, 5]"}, "a", false, false},
      {{"E sl.Values['key'][2]"}, "o", true, false},
      {{"E sl.Cells[1, 2][3]"}, "c", true, false},
      {{"E sl.Cells[1, 2, 4]"}, "2", false, false},
      {{"E sl.Cells[1][2]"}, "r1c2", false, false},
      {{"E sl.Row[1][0]", "E sl.Row[1][0][2]", "E sl.Row[1, 1]", "E sl.Row[2, 1, 3]"}, "r1a|1|r1b|b", false, false},
      {{"E sl.Data[2][3]", "E sl.Data[0, 1]"}, "o|z", false, false},
      {{"E F(7)[2]"}, "u", true, false},
      {{"E sl.Word(3)[3]", "E sl.Word(4)[2]"}, "x|4", false, false},
      {{"E sl[StrToInt(sl.Cells[0, 2][4])][1]", "E v[Length(sl.Strings[1][2])][StrToInt(sl.Cells[0, 1, 4])]"}, "g|o", false, false},
      {{"E Copy(s, 2, 3)[1]"}, "e", true, false},
      {{"E G(0)[1][2]", "E G(0)[2, 3]"}, "n|o", false, false},
      {{"E v[1][2]", "E v[2, 1]"}, "n|t", false, false},
      {{"E m[1, 0][2]", "E m[0, 1, 2]"}, "f|d", false, false},
      {{"E s[2]"}, "e", true, false},
      {{"E a[1][2]", "E a[2, 1]", "E b[1, 0][3]", "E b[1][1]", "E b[0, 1, 2]"}, "1|p|0|q11|0", true, false},
      // Writing through the chain.
      {{"sl.Strings[1][1] := 'B'", "E sl[1]"}, "Beta", false, true},
      {{"sl[2][5] := 'A'", "E sl.Strings[2]"}, "gammA", false, true},
      {{"sl.Strings[0, 1] := 'A'", "E sl[0]"}, "Alpha", false, true},
      {{"sl.Cells[1, 2][1] := 'X'", "E sl.Cells[1, 2]"}, "X1c2", false, true},
      {{"sl.Cells[3, 4, 2] := 'Y'", "E sl.Cells[3, 4]"}, "rYc4", false, true},
      {{"sl.Cells[5][6] := 'w'", "E sl.Cells[5, 6]"}, "w", false, false},
      {{"v[1][1] := 'O'", "E v[1]"}, "One", false, true},
      {{"v[2, 3] := 'W'", "E v[2]"}, "twW", false, true},
      {{"m[1, 1][2] := 'H'", "E m[1, 1]"}, "gH", false, true},
      {{"sl.Data[2][1] := 'T'", "E sl.Data[2]"}, "Two", false, true},
      {{"sl.Data[0, 4] := 'O'", "E sl.Data[0]"}, "zerO", false, true},
      {{"s[1] := 'J'", "E s"}, "Jello", true, true},
      {{"a[1][1] := 'P'", "E a[1]"}, "P1", true, true},
      {{"b[1][0] := 'z'", "E b[1, 0]"}, "z", true, false},
      {{"b[0, 1][3] := 'Q'", "E b[0, 1]"}, "q0Q", true, true},
  };
  return cases;
}

}  // namespace

TEST(ScriptChainedIndexes, EveryLanguageReadsAndWritesThroughEachStep) {
  for (const TChainCase& c : ChainCases())
    for (TLang l : {lPascal, lCpp, lBasic, lJScript}) {
      if (l == lJScript && c.CharWrite) continue;
      const std::string source = RenderChain(c.Statements, l);
      EXPECT_EQ(RunChain(kLanguageNames[l], source), c.Expect) << kLanguageNames[l] << ":\n" << source;
    }
}


// The Free Pascal program's own string list, with the host's Cells, Row and Data, and Emit.
const char* const kFreePascalList =
    "{$mode objfpc}{$H+}\n"
    "program Chains;\n"
    "uses SysUtils, Classes, Variants;\n"
    "type\n"
    "  TList = class(TStringList)\n"
    "  private\n"
    "    FData: Variant;\n"
    "    function GetCell(r, c: Integer): String;\n"
    "    function GetRow(i: Integer): Variant;\n"
    "  public\n"
    "    property Cells[r, c: Integer]: String read GetCell;\n"
    "    property Row[i: Integer]: Variant read GetRow;\n"
    "    property Data: Variant read FData write FData;\n"
    "  end;\n"
    "function TList.GetCell(r, c: Integer): String; begin Result := 'r' + IntToStr(r) + 'c' + IntToStr(c) end;\n"
    "function TList.GetRow(i: Integer): Variant;\n"
    "begin Result := VarArrayCreate([0, 1], varVariant); Result[0] := 'r' + IntToStr(i) + 'a';"
    " Result[1] := 'r' + IntToStr(i) + 'b' end;\n"
    "var Emitted: String;\n"
    "procedure Emit(const x: Variant);\n"
    "begin if Emitted <> '' then Emitted := Emitted + '|'; Emitted := Emitted + VarToStr(x) end;\n";

// The Pascal texts Free Pascal also accepts, run there: what each emits is what the table
// expects, so the table's figures are Free Pascal's where it has them.
TEST(ScriptChainedIndexes, FreePascalEmitsWhatTheTableExpects) {
  std::vector<const TChainCase*> cases;
  for (const TChainCase& c : ChainCases())
    if (c.FreePascal) cases.push_back(&c);
  ASSERT_FALSE(cases.empty());
  std::string declarations = kPascalDeclarations, setup = kPascalSetup;
  declarations.replace(declarations.find("TStringList"), 11, "TList");
  setup.replace(setup.find("TStringList"), 11, "TList");
  std::string src = kFreePascalList + declarations + "procedure Setup;\nbegin\n" + setup + "end;\n";
  for (std::size_t i = 0; i < cases.size(); ++i)
    src += "procedure Case" + std::to_string(i) + ";\nbegin\n  Emitted := ''; Setup;\n" + ChainBody(cases[i]->Statements, lPascal) +
           "  WriteLn(Emitted); sl.Free\nend;\n";
  src += "begin\n";
  for (std::size_t i = 0; i < cases.size(); ++i) src += "  Case" + std::to_string(i) + ";\n";
  src += "end.\n";
  const std::vector<std::string> lines = FreePascalLines(src);
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i]->Expect) << cases[i]->Statements[0];
}

// A Variant's two-dimensional array indexed by one bracket and then another: C++Script's
// grammar joins the brackets into one list, which indexes both dimensions (a[i][j], as C++
// writes it); in the other languages the first bracket leaves a dimension out, which raises.
// The same indexes in one list reach the element in every language.
TEST(ScriptChainedIndexes, AVariantsArrayTakesWhatItsOwnBracketHolds) {
  EXPECT_EQ(RunChain("C++Script", RenderChain({"E m[1][1]", "m[0][1] := 'x'", "E m[0, 1]", "E m[0, 0]"}, lCpp)), "gh|x|ab");
  for (TLang l : {lPascal, lCpp, lBasic, lJScript}) {
    EXPECT_EQ(RunChain(kLanguageNames[l], RenderChain({"E m[1, 1]", "m[0, 1] := 'x'", "E m[0, 1]", "E m[0, 0]"}, l)), "gh|x|ab")
        << kLanguageNames[l];
    if (l == lCpp) continue;
    EXPECT_EQ(RunChain(kLanguageNames[l], RenderChain({"E m[1][1]"}, l)).rfind("raised: ", 0), 0u) << kLanguageNames[l];
    EXPECT_EQ(RunChain(kLanguageNames[l], RenderChain({"m[0][1] := 'x'"}, l)).rfind("raised: ", 0), 0u) << kLanguageNames[l];
  }
}

// A list held in a Variant array's element, indexed by the bracket after the element's: its
// default property takes the index, and what is left indexes the line. C++Script's grammar joins
// the brackets into the array's one list, which reaches no object: there it raises.
TEST(ScriptChainedIndexes, AnObjectInAnElementTakesTheNextBracket) {
  const std::vector<std::string> statements = {"m[1, 1] := sl",  "E m[1, 1][2]", "E m[1, 1][2][1]", "E m[1, 1][0, 2]",
                                               "v[0] := sl",      "E v[0][3]",    "E v[0][3, 2]"};
  for (TLang l : {lPascal, lBasic, lJScript})
    EXPECT_EQ(RunChain(kLanguageNames[l], RenderChain(statements, l)), "gamma|g|l|key=word|e") << kLanguageNames[l];
  EXPECT_EQ(RunChain("C++Script", RenderChain(statements, lCpp)), "raised: Variant 不是数组");
}

// A step named by a with-statement takes its indexes as a named one does.
TEST(ScriptChainedIndexes, WithStatementsNameTheIndexedStep) {
  std::string pascal = RenderChain({}, lPascal);
  pascal.replace(pascal.rfind("end."), 4,
                 "  with sl do begin Emit(Strings[1][3]); Emit(Cells[1, 2, 4]); Strings[0, 1] := 'A'; Emit(Strings[0]) end\nend.");
  EXPECT_EQ(RunChain("PascalScript", pascal), "t|2|Alpha");
  EXPECT_EQ(RunChain("BasicScript", RenderChain({}, lBasic) + "With sl\n  Emit(Strings[1][3])\n  Emit(Cells[1, 2, 4])\nEnd With\n"),
            "t|2");
}

namespace {

// Arrays VarArrayCreate makes with an element type: d of three Doubles, n of three Integers,
// with i = 1 and j = 2 as indexes read from variables; v an array of Variants whose element 0
// comes to hold d. An element holds a value of its array's type whatever is written into it: a
// write converts first (a text that is no number raises and leaves the element as it was), and
// an array shared by two variables is copied for the one that writes.
const char* const kTypedPascalHead =
    "var d, n, v, w: Variant; i, j: Integer; x: Double;\nbegin\n"
    "  d := VarArrayCreate([0, 2], varDouble); n := VarArrayCreate([0, 2], varInteger);\n"
    "  v := VarArrayCreate([0, 1], varVariant); i := 1; j := 2; x := 0;\n";
const char* const kTypedCppHead =
    "Variant d, n, v, w; int i, j; float x;\n{\n"
    "  d = VarArrayCreate([0, 2], varDouble); n = VarArrayCreate([0, 2], varInteger);\n"
    "  v = VarArrayCreate([0, 1], varVariant); i = 1; j = 2; x = 0;\n";
const char* const kTypedBasicHead =
    "Dim d, n, v, w\nDim i As Integer\nDim j As Integer\nDim x As Double\n"
    "d = VarArrayCreate([0, 2], varDouble)\nn = VarArrayCreate([0, 2], varInteger)\n"
    "v = VarArrayCreate([0, 1], varVariant)\ni = 1\nj = 2\nx = 0\n";
const char* const kTypedJScriptHead =
    "var d = VarArrayCreate([0, 2], varDouble), n = VarArrayCreate([0, 2], varInteger), "
    "v = VarArrayCreate([0, 1], varVariant), w, i = 1, j = 2, x = 0;\n";

std::string RenderTyped(const std::vector<std::string>& Statements, TLang L) {
  const std::string body = ChainBody(Statements, L);
  switch (L) {
    case lPascal: return kTypedPascalHead + body + "end.\n";
    case lCpp: return kTypedCppHead + body + "}\n";
    case lBasic: return kTypedBasicHead + body;
    default: return kTypedJScriptHead + body;
  }
}

// Expected values: the types' codes (5 Double, 3 Integer) and the conversions by the platform's
// rules (a float to an Integer half to even), checked against Free Pascal where it runs the text.
const std::vector<TChainCase>& TypedCases() {
  static const std::vector<TChainCase> cases = {
      {{"E VarType(d[i])", "E d[i]", "d[i] := 7", "E VarType(d[i])", "E d[i]"}, "5|0|5|7", true, false},
      {{"d[j] := i + 3", "E VarType(d[j])", "E d[j]", "d[i + 1] := 2.5", "E d[j]", "d[0] := '1.5'", "E VarType(d[0])", "E d[0] * 2"},
       "5|4|2.5|5|3", true, false},
      {{"n[i] := 2.75", "E VarType(n[i])", "E n[i]", "n[j] := '7'", "E VarType(n[j])", "E n[j] + 1", "n[0] := 3.5", "E n[0]"},
       "3|3|3|8|4", true, false},
      {{"d[i] := 3", "d[i] := d[i] * 0.5", "E d[i]", "x := x + d[i]", "x := x + d[i]", "E x"}, "1.5|3", true, false},
      {{"d[i] := 6", "w := d", "w[i] := 8", "E d[i]", "E w[i]", "E VarType(w[i])", "d[i] := 9", "E w[i]", "E d[i]"},
       "6|8|5|8|9", true, false},
      {{"d[i] := 6", "d[i] := 'six'"}, "raised: 无法把类型为 (String) 的 Variant 转换为类型 (Double)", false, false},
      {{"n[i] := 6", "n[i] := 'six'"}, "raised: 无法把类型为 (String) 的 Variant 转换为类型 (Integer)", false, false},
      {{"E d[3]"}, "raised: Variant 或安全数组的索引越界", false, false},
      {{"d[j + 1] := 1"}, "raised: Variant 或安全数组的索引越界", false, false},
  };
  return cases;
}

}  // namespace

TEST(ScriptChainedIndexes, ElementsOfTypedArraysKeepTheirType) {
  for (const TChainCase& c : TypedCases())
    for (TLang l : {lPascal, lCpp, lBasic, lJScript}) {
      const std::string source = RenderTyped(c.Statements, l);
      EXPECT_EQ(RunChain(kLanguageNames[l], source), c.Expect) << kLanguageNames[l] << ":\n" << source;
    }
  // A failed write leaves the element as it was (the script catches the error and reads it).
  EXPECT_EQ(RunChain("PascalScript", std::string(kTypedPascalHead) +
                                         "  d[i] := 6; n[i] := 4;\n  try d[i] := 'six' except end;\n"
                                         "  try n[i] := 'four' except end;\n  Emit(d[i]); Emit(n[i])\nend.\n"),
            "6|4");
  // A row of Doubles held in an array of Variants, written through both indexes in C++Script
  // (v[0][j] is v[0, j]) and read back through both.
  EXPECT_EQ(RunChain("C++Script", std::string(kTypedCppHead) +
                                      "  v[0] = d; v[0][j] = 5; v[0][i] = \"2.5\"; Emit(VarType(v[0][j])); Emit(v[0][j] + v[0][i]);\n"
                                      "  Emit(d[j]);\n}\n"),
            "5|7.5|0");
}

// The Pascal texts of the table that Free Pascal runs, with its own Emit: what each emits is
// what the table expects.
TEST(ScriptChainedIndexes, FreePascalTypesTheElementsAsTheTableExpects) {
  std::vector<const TChainCase*> cases;
  for (const TChainCase& c : TypedCases())
    if (c.FreePascal) cases.push_back(&c);
  ASSERT_FALSE(cases.empty());
  std::string src =
      "{$mode objfpc}{$H+}\nprogram Typed;\nuses SysUtils, Variants;\nvar Emitted: String;\n"
      "procedure Emit(const x: Variant);\n"
      "begin if Emitted <> '' then Emitted := Emitted + '|'; Emitted := Emitted + VarToStr(x) end;\n";
  std::string head = kTypedPascalHead;
  head.replace(head.find("begin\n"), 6, "begin\n  Emitted := '';\n");
  for (std::size_t k = 0; k < cases.size(); ++k)
    src += "procedure Case" + std::to_string(k) + ";\n" + head + ChainBody(cases[k]->Statements, lPascal) +
           "  WriteLn(Emitted)\nend;\n";
  src += "begin\n";
  for (std::size_t k = 0; k < cases.size(); ++k) src += "  Case" + std::to_string(k) + ";\n";
  src += "end.\n";
  const std::vector<std::string> lines = FreePascalLines(src);
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(lines[k], cases[k]->Expect) << cases[k]->Statements[0];
}
