// A program the compiler cannot run is refused with its position, never accepted and left to
// the run to read an operand that is not there:
// - half-written expressions in the four languages (HalfWrittenPrograms.h), which the front
//   end refuses itself, and the same programs completed, which run;
// - incomplete expressions a host hands in as a unit's intermediate program, which the builder
//   refuses as it finishes them;
// - a built program with a part missing, which the whole-program check finds wherever it lies.
#include "HalfWrittenPrograms.h"
#include "ListSeparators.h"
#include "ScriptTestUtil.h"
#include "script/fs_idesignator.h"
#include "script/fs_iexpression.h"
#include "script/fs_iilparser.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_iprogramcheck.h"
#include "script/fs_istatements.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

String RunHalfWritten(const char* Language, const String& Source) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  return RunScript(*s, Source);
}

}  // namespace

// Two or more operators of one level and one more with nothing after it (and a lone one), at
// every level of each language, in statements, conditions, arguments and indexes: the error
// where the operand is missing, the same whether the matcher answers for the items the next
// token cannot begin or tries them; the whole program runs.
TEST(ScriptIncompletePrograms, HalfWrittenExpressionsAreRefusedWhereTheOperandIsMissing) {
  const int refusals = TfsProgramCheck::Refusals();
  for (const THalfWritten& row : kHalfWritten) {
    const String broken = HalfWrittenText(row, "");
    const String error = String("error: ") + row.Error + " at " + row.Pos;
    EXPECT_EQ(RunHalfWritten(row.Language, broken), error) << row.Language << ": " << broken;
    {
      TScopeExit restore([saved = TfsILParser::FirstTokenSkipping()] { TfsILParser::SetFirstTokenSkipping(saved); });
      TfsILParser::SetFirstTokenSkipping(false);
      EXPECT_EQ(RunHalfWritten(row.Language, broken), error) << row.Language << ", every item tried: " << broken;
    }
    const String whole = HalfWrittenText(row, row.Operand);
    EXPECT_EQ(RunHalfWritten(row.Language, whole), row.Emitted) << row.Language << ": " << whole;
  }
  // The front end refused each one itself: nothing was left for the check behind it.
  EXPECT_EQ(TfsProgramCheck::Refusals(), refusals);
}

// A separator promises an item: every kind of list in each language, with a separator too
// many at its end, doubled or in front, is refused where the item is missing and says what was
// wanted, whether or not the matcher answers for the items the next token cannot begin; only
// JScript's array literal may end with a comma. The whole list runs.
TEST(ScriptIncompletePrograms, ASeparatorWithoutItsItemIsRefusedInEveryList) {
  int rows = 0;
  for (const TListRow& row : kListRows) {
    const std::string whole = WholeList(row);
    EXPECT_EQ(RunHalfWritten(row.Language, whole), row.Emitted) << row.Language << " " << row.List << ": " << whole;
    for (TListBreak b : kListBreaks) {
      const TBrokenList broken = BreakList(row, b);
      const std::string pos = b == TListBreak::Leading && row.LeadPos ? row.LeadPos : ListLineCol(broken.Text, broken.ErrorAt);
      const String expect = b == TListBreak::Trailing && row.TrailingAccepted
                                ? String(row.Emitted)
                                : String("error: ") + ListError(row, b) + " at " + pos;
      const std::string what = std::string(row.Language) + " " + row.List + ", " + ListBreakName(b) + ": " + broken.Text;
      EXPECT_EQ(RunHalfWritten(row.Language, broken.Text), expect) << what;
      TScopeExit restore([saved = TfsILParser::FirstTokenSkipping()] { TfsILParser::SetFirstTokenSkipping(saved); });
      TfsILParser::SetFirstTokenSkipping(false);
      EXPECT_EQ(RunHalfWritten(row.Language, broken.Text), expect) << what << " (every item tried)";
    }
    ++rows;
  }
  // Every language has each kind of list it writes.
  EXPECT_GE(rows, 30);
}

// A unit's intermediate program handed in by the host (OnGetILUnit) assigns the expression
// below to v and emits v; each incomplete expression is refused at the node short of what its
// kind takes, the error naming the unit, and the check counts it.
TEST(ScriptIncompletePrograms, IncompleteExpressionsOfAHostsUnitAreRefused) {
  struct TCase {
    const char* What;
    const char* Items;  // the expression's items, positions on line 2
    String Expect;
  };
  const String syntax = String("error: ") + SScriptSyntaxError + " at ";
  const TCase cases[] = {
      {"whole", "<number text=\"1\" pos=\"2:7\"/><op text=\"+\" pos=\"2:9\"/><number text=\"2\" pos=\"2:11\"/>", "3"},
      // Brackets closed at the top of the tree, and an operator taking the whole tree below it.
      {"whole, a bracket first", "<op text=\"(\" pos=\"2:7\"/><number text=\"1\" pos=\"2:8\"/><op text=\"+\" pos=\"2:9\"/>"
       "<number text=\"2\" pos=\"2:10\"/><op text=\")\" pos=\"2:11\"/><op text=\"*\" pos=\"2:12\"/>"
       "<number text=\"3\" pos=\"2:13\"/>", "9"},
      {"whole, a bracket last", "<number text=\"2\" pos=\"2:7\"/><op text=\"*\" pos=\"2:8\"/><op text=\"(\" pos=\"2:9\"/>"
       "<number text=\"1\" pos=\"2:10\"/><op text=\"+\" pos=\"2:11\"/><number text=\"3\" pos=\"2:12\"/>"
       "<op text=\")\" pos=\"2:13\"/><op text=\"-\" pos=\"2:14\"/><number text=\"1\" pos=\"2:15\"/>", "7"},
      {"an operator without its right operand", "<number text=\"1\" pos=\"2:7\"/><op text=\"+\" pos=\"2:9\"/>",
       syntax + "2:9"},
      {"two of one level, the second without its right operand",
       "<number text=\"1\" pos=\"2:7\"/><op text=\"*\" pos=\"2:9\"/><number text=\"2\" pos=\"2:11\"/>"
       "<op text=\"*\" pos=\"2:13\"/>",
       syntax + "2:13"},
      {"an operator without its left operand", "<op text=\"-\" pos=\"2:7\"/><number text=\"1\" pos=\"2:9\"/>",
       syntax + "2:7"},
      {"not without its operand", "<op text=\"not\" pos=\"2:9\"/>", syntax + "2:9"},
      {"two operands side by side", "<number text=\"1\" pos=\"2:7\"/><number text=\"2\" pos=\"2:9\"/>", syntax + "2:9"},
      {"a bracket left open", "<op text=\"(\" pos=\"2:7\"/><number text=\"1\" pos=\"2:8\"/>",
       String("error: ") + SScriptUnbalancedBrackets + " at 2:7"},
      {"an operator without its operand inside brackets",
       "<op text=\"(\" pos=\"2:7\"/><number text=\"1\" pos=\"2:8\"/><op text=\"=\" pos=\"2:10\"/><op text=\")\" pos=\"2:11\"/>",
       syntax + "2:10"},
      {"an operator without its operand in a call's argument",
       "<dsgn pos=\"2:6\"><node text=\"IntToStr\" pos=\"2:14\"/><expr pos=\"2:15\" pos1=\"2:19\">"
       "<number text=\"1\" pos=\"2:16\"/><op text=\"shl\" pos=\"2:19\"/></expr></dsgn>",
       syntax + "2:19"},
      {"a range without its high bound",
       "<number text=\"1\" pos=\"2:7\"/><op text=\"in\" pos=\"2:10\"/><set pos=\"2:11\"><expr pos=\"2:12\" pos1=\"2:13\">"
       "<number text=\"0\" pos=\"2:13\"/></expr><range pos=\"2:14\"/></set>",
       syntax + "2:11"},
      // Not the check's: a name the unit does not know, which names the unit all the same.
      {"an undeclared name", "<dsgn pos=\"2:7\"><node text=\"nosuch\" pos=\"2:13\"/></dsgn>",
       "error: Undeclared identifier: 'nosuch' at 2:13"},
  };
  for (const TCase& c : cases) {
    auto s = NewTestScript();
    const String il = String("<?xml version=\"1.0\"?><program><var><ident text=\"v\"/></var>") +
                      "<assignstmt pos=\"2:1\"><dsgn pos=\"2:1\"><node text=\"v\" pos=\"2:2\"/></dsgn>"
                      "<expr pos=\"2:5\" pos1=\"2:20\">" + c.Items + "</expr></assignstmt>"
                      "<callstmt pos=\"3:1\"><dsgn pos=\"3:1\"><node text=\"Emit\" pos=\"3:5\"/><expr pos=\"3:6\" pos1=\"3:7\">"
                      "<dsgn pos=\"3:6\"><node text=\"v\" pos=\"3:7\"/></dsgn></expr></dsgn></callstmt><types/></program>";
    s->SetOnGetUnit(TfsGetUnitEvent::Lambda([](TfsScript*, const String&, String& Text) { Text = "begin end."; }));
    s->SetOnGetILUnit(TfsGetUnitEvent::Lambda([il](TfsScript*, const String& Name, String& Text) {
      if (Name == "U") Text = il;
    }));
    const int refusals = TfsProgramCheck::Refusals();
    EXPECT_EQ(RunScript(*s, "uses 'U';\r\nbegin end."), c.Expect) << c.What;
    const bool refused = c.Expect.rfind("error: ", 0) == 0;
    const bool checked = refused && c.Expect.find("Undeclared") == String::npos;
    EXPECT_EQ(TfsProgramCheck::Refusals(), refusals + (checked ? 1 : 0)) << c.What;
    if (refused) {
      EXPECT_EQ(s->CompileErrorUnit(), "U") << c.What;
    }
  }
}

namespace {

// An expression of the constants and operator words given, each at the position after it.
TfsExpression* MadeExpression(TfsScript* S, std::initializer_list<const char*> Items, int Line) {
  auto* x = new TfsExpression(S);
  int col = 1;
  for (const char* item : Items) {
    col += 2;
    x->SetSourcePos(TfsSourcePos(Line, col));
    if (item[0] >= '0' && item[0] <= '9') x->AddConstOperand(Variant(item[0] - '0'));
    else x->AddOperator(item);
  }
  EXPECT_EQ(x->Finish(), "");
  return x;
}

}  // namespace

// The check behind the builder looks through what the run reads, the program whole: each part
// a statement's kind runs, each operand its operators take, in the main block, in nested
// blocks and in a routine's block, and tells where the first missing one is wanted. The same
// programs with every part in place pass.
TEST(ScriptIncompletePrograms, TheWholeProgramCheckFindsEveryMissingPart) {
  struct TCase {
    const char* What;
    // Builds the program into the script; Whole: with every part in place.
    std::function<void(TfsScript* S, bool Whole)> Build;
    const char* Pos;
  };
  const TCase cases[] = {
      {"a while without its condition",
       [](TfsScript* S, bool Whole) {
         auto* w = new TfsWhileStmt(S, TfsSourcePos(3, 5), "U");
         if (Whole) w->SetCondition(MadeExpression(S, {"1", "=", "2"}, 3));
         S->MainStatement()->AddStatement(w);
       },
       "3:5"},
      {"an if whose condition's operator has no right operand",
       [](TfsScript* S, bool Whole) {
         auto* i = new TfsIfStmt(S, TfsSourcePos(4, 1), "U");
         i->SetCondition(Whole ? MadeExpression(S, {"1", "<", "2"}, 4) : MadeExpression(S, {"1", "<"}, 4));
         S->MainStatement()->AddStatement(i);
       },
       "4:5"},
      {"a minus sign without its operand, deep in a chain",
       [](TfsScript* S, bool Whole) {
         auto* r = new TfsRepeatStmt(S, TfsSourcePos(2, 1), "U");
         r->SetCondition(Whole ? MadeExpression(S, {"1", "+", "2", "*", "unminus", "3", "=", "0"}, 2)
                               : MadeExpression(S, {"1", "+", "2", "*", "unminus"}, 2));
         S->MainStatement()->AddStatement(r);
       },
       "2:11"},
      {"a call without its designator", [](TfsScript* S, bool Whole) {
         if (!Whole) S->MainStatement()->AddStatement(new TfsCallStmt(S, TfsSourcePos(6, 2), "U"));
       },
       "6:2"},
      {"no statement in a nested block",
       [](TfsScript* S, bool Whole) {
         auto* i = new TfsIfStmt(S, TfsSourcePos(7, 3), "U");
         i->SetCondition(MadeExpression(S, {"1"}, 7));
         i->ElseStmt()->AddStatement(Whole ? new TfsBreakStmt(S, TfsSourcePos(8, 1), "U") : nullptr);
         S->MainStatement()->AddStatement(i);
       },
       "7:3"},
      {"a for loop without its end",
       [](TfsScript* S, bool Whole) {
         auto* v = new TfsVariable("i", tcInteger, "Integer");
         S->PutItem("i", v);
         auto* f = new TfsForStmt(S, TfsSourcePos(9, 1), "U");
         f->SetVariable(v);
         f->SetBeginValue(MadeExpression(S, {"1"}, 9));
         if (Whole) f->SetEndValue(MadeExpression(S, {"2"}, 9));
         S->MainStatement()->AddStatement(f);
       },
       "9:1"},
      {"a routine's repeat without its condition",
       [](TfsScript* S, bool Whole) {
         auto* p = new TfsProcVariable("P", tcInteger, String(), S, false);
         S->PutItem("P", p);
         auto* r = new TfsRepeatStmt(p->LocalProgram(), TfsSourcePos(5, 4), "U");
         if (Whole) r->SetCondition(MadeExpression(p->LocalProgram(), {"1", "<>", "0"}, 5));
         p->LocalProgram()->MainStatement()->AddStatement(r);
       },
       "5:4"},
  };
  for (const TCase& c : cases) {
    auto whole = NewTestScript();
    c.Build(whole.get(), true);
    TfsProgramCheck passed;
    EXPECT_TRUE(passed.Program(whole.get())) << c.What << ": " << passed.Message() << " at " << passed.Pos().Text();

    auto broken = NewTestScript();
    c.Build(broken.get(), false);
    const int refusals = TfsProgramCheck::Refusals();
    TfsProgramCheck check;
    EXPECT_FALSE(check.Program(broken.get())) << c.What;
    EXPECT_EQ(check.Message(), SScriptSyntaxError) << c.What;
    EXPECT_EQ(check.Pos().Text(), c.Pos) << c.What;
    EXPECT_EQ(check.Unit(), "U") << c.What;
    EXPECT_EQ(TfsProgramCheck::Refusals(), refusals + 1) << c.What;
    // The builder's way, a block's statements as they are finished: the same verdict for a
    // defect in the main block, none for the main block of a defect in a routine's.
    const TfsStatement* main = broken->MainStatement();
    TfsProgramCheck built;
    const bool inMain = main->StatementCount() > 0;
    EXPECT_EQ(built.Statements(main, 0, main->StatementCount()), !inMain) << c.What;
    if (inMain) {
      EXPECT_EQ(built.Pos().Text(), c.Pos) << c.What;
    }
    TfsProgramCheck wholeBuilt;
    EXPECT_TRUE(wholeBuilt.Statements(whole->MainStatement(), 0, whole->MainStatement()->StatementCount())) << c.What;
  }
}

// Expressions built one after another hand the node of a closed bracket to the next bracket
// opened: each reads as written (values worked out by hand), a ")" without its "(" is still
// refused, and the node kept goes with its holder.
TEST(ScriptIncompletePrograms, BracketsKeptForTheNextExpressionReadAsWritten) {
  auto s = NewTestScript();
  std::unique_ptr<TfsExpressionNode> spare;
  auto build = [&](const std::vector<const char*>& Items) {
    auto x = std::make_unique<TfsExpression>(s.get());
    for (const char* item : Items) {
      if (item[0] >= '0' && item[0] <= '9') x->AddConstOperand(Variant(item[0] - '0'));
      else x->AddOperator(item, spare);
    }
    return x;
  };
  struct TCase {
    std::vector<const char*> Items;
    int Value;
  };
  const TCase cases[] = {
      {{"(", "1", "+", "2", ")", "*", "(", "3", "+", "4", ")"}, 21},
      {{"(", "(", "2", ")", ")", "-", "(", "1", ")"}, 1},
      {{"9", "-", "(", "4", "-", "(", "2", "-", "1", ")", ")"}, 6},
      {{"2", "*", "(", "3", ")", "+", "1"}, 7},
  };
  for (int round = 0; round < 2; ++round)
    for (const TCase& c : cases) {
      auto x = build(c.Items);
      ASSERT_EQ(x->Finish(), "");
      EXPECT_EQ(x->FetchValue().AsInteger(), c.Value) << c.Items.size() << " items, round " << round;
    }
  EXPECT_NE(spare, nullptr);
  EXPECT_THROW(build({"(", "1", ")", "+", "1", ")"}), EConvertError);
  auto x = build({"(", "5", ")"});
  ASSERT_EQ(x->Finish(), "");
  EXPECT_EQ(x->FetchValue().AsInteger(), 5);
}
