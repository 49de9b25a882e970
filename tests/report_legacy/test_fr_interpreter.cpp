// The older engine's scripts: the compiled line layout, running with a variable store,
// labels and GOTO, and error messages in source coordinates.
#include "report_legacy/FR_Intrp.h"

#include "core/StrUtils.h"
#include "core/StringList.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An interpreter whose names live in a map; calls are recorded.
class TStoreInterpreter : public TfrInterpretator {
public:
  // Keyed by the name in upper case, since script names ignore case; a test has to look up "S" for
  // a variable written as s.
  std::map<String, Variant> Vars;
  std::vector<String> Calls;
  void GetValue(const String& Name, Variant& Value) override {
    // An unknown name leaves Value as the caller passed it.
    auto it = Vars.find(UpperCase(Name));
    if (it != Vars.end()) Value = it->second;
  }
  void SetValue(const String& Name, const Variant& Value) override { Vars[UpperCase(Name)] = Value; }
  // Records the call as "NAME|p1|p2|p3" and returns 0. A parameter that was not given shows as
  // empty text.
  void DoFunction(const String& Name, Variant p1, Variant p2, Variant p3, Variant& Val) override {
    Calls.push_back(Name + "|" + VarToStr(p1) + "|" + VarToStr(p2) + "|" + VarToStr(p3));
    Val = Variant(0);
  }
};

// Compiles in its constructor. The source list is gone afterwards, so whatever a test runs or
// checks comes from Lines and Errors alone.
struct TCompiled {
  TStringList Lines, Errors;
  TCompiled(TfrInterpretator& in, const String& text) {
    TStringList src;
    src.SetText(text);
    in.CompileScript(&src, &Lines, &Errors);
  }
};

// A jump target as stored: the line's index in two bytes, low byte first, so 3 is 0x03 0x00. The
// zero byte is part of the string.
String Target(int t) { return String{char(t & 0xFF), char(t >> 8)}; }

TEST(FrInterpreter, CompiledLinesHaveTheStoredLayout) {
  TStoreInterpreter in;
  {
    TCompiled c(in, "IF a THEN b := 1 ELSE b := 2");
    ASSERT_EQ(c.Errors.Count(), 0) << c.Errors.Text();
    ASSERT_EQ(c.Lines.Count(), 4);
    EXPECT_EQ(c.Lines[0], String(1, frline::IfFalseJump) + Target(3) + "a ");
    EXPECT_EQ(c.Lines[1], "b 1 ");
    // Ends the THEN branch by jumping over ELSE. Target 4 is one past the last line, which ends
    // the script.
    EXPECT_EQ(c.Lines[2], String(1, frline::Jump) + Target(4));
    EXPECT_EQ(c.Lines[3], "b 2 ");
  }
  {
    TCompiled c(in, "x := 1; y := 2");  // one statement only
    ASSERT_EQ(c.Lines.Count(), 1);
    EXPECT_EQ(c.Lines[0], "x 1 ");
  }
  {
    TCompiled c(in, "begin a[1] := 5; Foo; exit end");
    ASSERT_EQ(c.Errors.Count(), 0) << c.Errors.Text();
    ASSERT_EQ(c.Lines.Count(), 3);
    // Assigning to an array element has no line form of its own and becomes a call of SETARRAY.
    // Calls without parameters, exit among them, get a single 0.
    EXPECT_EQ(c.Lines[0], String(1, frline::Call) + "SETARRAY(a, 1, 5)");
    EXPECT_EQ(c.Lines[1], String(1, frline::Call) + "Foo(0)");
    EXPECT_EQ(c.Lines[2], String(1, frline::Call) + "exit(0)");
  }
  for (const char* empty : {"", "BEGIN END", "begin end;"}) {
    TCompiled c(in, empty);
    EXPECT_EQ(c.Lines.Count(), 0) << empty;
    EXPECT_EQ(c.Errors.Count(), 0) << empty;
  }
  TCompiled one(in, "BEGIN x := 1; END");
  EXPECT_EQ(one.Lines.Count(), 1);
}

TEST(FrInterpreter, RunsLoopsBranchesAndCalls) {
  struct Case {
    const char* Script;
    const char* Var;
    double Expect;
  };
  // A FOR variable ends one past its limit, 4 here. WHILE and REPEAT overshoot to 6 because i
  // grows by 2 between tests. GOTO skips r := 2, so 1 + 10 = 11. In the last case a lone CR ends
  // the // comment, so the expression goes on as 2 * 4.
  const Case cases[] = {
      {"BEGIN s := 0; FOR i := 1 TO 3 DO s := s + i END", "S", 6},
      {"BEGIN s := 0; FOR i := 1 TO 3 DO s := s + i END", "I", 4},
      {"BEGIN i := 0; WHILE i < 5 DO i := i + 2 END", "I", 6},
      {"BEGIN i := 0; REPEAT i := i + 1; i := i + 1 UNTIL i >= 5 END", "I", 6},
      {"IF 1 = 2 THEN r := 1 ELSE r := 2", "R", 2},
      {"BEGIN r := 1; GOTO 10; r := 2; 10: r := r + 10 END", "R", 11},
      {"BEGIN r := 1; exit; r := 2 END", "R", 1},
      {"begin r := 0; if (1 = 1) and (2 = 2) then begin r := 3; end end", "R", 3},
      {"{lead} BEGIN r := 2 // note\r * 4 END", "R", 8},
  };
  for (const Case& c : cases) {
    // A new interpreter for each case, so that no variable carries over from the one before.
    TStoreInterpreter in;
    TCompiled comp(in, c.Script);
    ASSERT_EQ(comp.Errors.Count(), 0) << c.Script << ": " << comp.Errors.Text();
    in.RunScript(&comp.Lines);
    EXPECT_DOUBLE_EQ(in.Vars[c.Var].AsDouble(), c.Expect) << c.Script;
  }
  TStoreInterpreter in;
  TCompiled comp(in, "BEGIN a[2] := 5; Foo; Bar(1, 'x') END");
  in.RunScript(&comp.Lines);
  ASSERT_EQ(in.Calls.size(), 3u);
  // Parameters arrive as uncalculated text, with the blank after the comma and the quotes still
  // there. The function's name arrives in upper case, though the compiled line keeps it as
  // written.
  EXPECT_EQ(in.Calls[0], "SETARRAY|a| 2| 5");
  EXPECT_EQ(in.Calls[1], "FOO|0||");
  EXPECT_EQ(in.Calls[2], "BAR|1| 'x'|");
}

TEST(FrInterpreter, ErrorsNameTheirPlaceInTheSource) {
  struct Case {
    const char* Script;
    const char* Error;
  };
  // Lines and columns count from 1, and comments keep their width, so a place fits the source as
  // typed. Most errors point at the token found instead of the expected one. An unclosed "[" is
  // reported where it opens, and a faulty expression at its start, with its text quoted. A source
  // that ends too early gives column 0 of the line after the last.
  const Case cases[] = {
      {"BEGIN\n  x := 1\n  y := 2\nEND", "第 3 行第 3 列：这里需要 \";\" 或 \"end\""},
      {"IF a b := 1", "第 1 行第 6 列：这里需要 \"then\""},
      {"BEGIN GOTO x END", "第 1 行第 12 列：\"goto\" 的标号必须是数字"},
      {"BEGIN GOTO 99 END", "第 1 行第 12 列：标号没有定义"},
      {"BEGIN x := 1;; END", "第 1 行第 14 列：这里需要语句"},
      {"BEGIN { a comment } x 1 END", "第 1 行第 23 列：这里需要 \":=\""},
      {"// first\nBEGIN x := (1 END", "第 2 行第 15 列：这里需要 \")\""},
      {"WHILE a x := 1", "第 1 行第 9 列：这里需要 \"do\""},
      {"FOR i := 1 DO x := 1", "第 1 行第 12 列：这里需要 \"to\""},
      {"REPEAT x := 1 END", "第 1 行第 15 列：这里需要 \";\" 或 \"until\""},
      {"x := F(1 2)", "第 1 行第 10 列：这里需要 \",\" 或 \")\""},
      {"x := [a", "第 1 行第 6 列：这里需要 \"]\""},
      {"BEGIN\nx := 1;\nx := 2 * -3\nEND", "第 3 行第 6 列：运算符缺少操作数（表达式“2 * -3”）"},
      {"BEGIN", "第 2 行第 0 列：这里需要 \";\" 或 \"end\""},
  };
  for (const Case& c : cases) {
    TStoreInterpreter in;
    TCompiled comp(in, c.Script);
    // Compiling stops at the first error, so there is never a second one caused by it.
    ASSERT_EQ(comp.Errors.Count(), 1) << c.Script;
    EXPECT_EQ(comp.Errors[0], c.Error) << c.Script;
  }
  // Lines compiled before the error stay.
  TStoreInterpreter in;
  TCompiled comp(in, "BEGIN x := 1; y := 2 z END");
  // The assignment to y is complete before the missing separator is noticed at z, so both lines
  // are kept.
  EXPECT_EQ(comp.Lines.Count(), 2);
}

TEST(FrInterpreter, FindsAggregateCallsInCompiledLines) {
  TStoreInterpreter in;
  TCompiled comp(in, "BEGIN IF SUM([a]) > 1 THEN t := COUNT(x) + 1; MAX(SUM(b)) END");
  ASSERT_EQ(comp.Errors.Count(), 0) << comp.Errors.Text();
  TStringList match, found;
  match.Add("SUM");
  match.Add("COUNT");
  TfrVariables vars;
  in.FindFunctionCalls(&comp.Lines, &match, &vars, &found);
  // Calls are listed in the order they stand, with their arguments. SUM(b) is found inside MAX,
  // which is not listed itself because it is not among the names to match.
  EXPECT_EQ(found.CommaText(), "SUM([a]),COUNT(x),SUM(b)");
}

}  // namespace
