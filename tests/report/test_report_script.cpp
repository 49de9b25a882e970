// The report's script binding: names and expressions through LookupValue and the cache of
// compiled expressions, the report's own functions, script events, and the report classes,
// constants and functions scripts see.
#include "core/DateUtils.h"
#include "core/FileUtils.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Timers.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDCtrl.h"
#include "ReportTestUtil.h"
#include "gui/StdCtrls.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxExpressionCache.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/model/frxShapes.h"
#include "gui/Pictures.h"
#include "report/model/frxVariables.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------- a recording engine

struct TRecord {
  // Checks how a report and its script work together: names and expressions evaluated through
  // Report.Calc, the cache of compiled expressions, script events, dialog pages, and definitions
  // saved and loaded again. The fixture gives the report a recording engine, page store and
  // outline that all append to one shared TRecord, so a test can compare the calls a script
  // caused, in order, with a list of strings. A test sets up objects and event names first,
  // compiles the program, and only then runs it or evaluates expressions against it. The groups
  // after the fixture tests build their own reports or a bare script.
  std::vector<String> Calls;
};

// Turns outline navigation into text entries in the shared record. It holds the record by
// reference, so the record must outlive the report that owns the outline.
class TRecordingOutline : public TfrxCustomOutline {
public:
  TRecordingOutline(TfrxCustomPreviewPages* Pages, TRecord& R) : TfrxCustomOutline(Pages), Rec(R) {}
  void AddItem(const String& Text, int Top) override { Rec.Calls.push_back("AddItem " + Text + " " + IntToStr(Top)); }
  void LevelRoot() override { Rec.Calls.push_back("LevelRoot"); }
  void LevelUp() override { Rec.Calls.push_back("LevelUp"); }
  TRecord& Rec;
};

// Stands in for the store of finished pages. It brings its own outline, which writes to the same
// record, so page and outline calls come out in one sequence. Cur and First are plain fields that
// a test sets to steer the page number variables.
class TRecordingPages : public TfrxCustomPreviewPages {
public:
  TRecordingPages(TfrxReport* R, TRecord& Rec) : TfrxCustomPreviewPages(R), Rec(Rec) {
    SetOutline(std::make_unique<TRecordingOutline>(this, Rec));
  }
  int Cur = 0, First = 0;
  int CurPage() const override { return Cur; }
  int FirstPage() const override { return First; }
  void AddAnchor(const String& Text) override { Rec.Calls.push_back("AddAnchor " + Text); }
  // Answers 7 for the exact text "here" and 0 for other text. The lookup is not recorded, so it
  // leaves no entry in the expected call lists.
  int GetAnchorPage(const String& Text) override { return Text == "here" ? 7 : 0; }
  TRecord& Rec;
};

// Replaces the engine that would build the report: nothing is laid out, calls are logged, and the
// queries return fixed values a test can recognise.
class TRecordingEngine : public TfrxCustomEngine {
public:
  TRecordingEngine(TfrxReport* R, TRecord& Rec) : TfrxCustomEngine(R), Rec(Rec) {}
  void FinishPage() override { Rec.Calls.push_back("FinishPage"); }
  void NewColumn() override { Rec.Calls.push_back("NewColumn"); }
  void NewPage() override { Rec.Calls.push_back("NewPage"); }
  // A null band is written as "nil", so a call without a band is still recorded and can be
  // compared.
  void ShowBand(TfrxBand* Band) override { Rec.Calls.push_back("ShowBand " + (Band ? Band->Name() : String("nil"))); }
  void ShowBandOfClass(TClass) override {}
  Extended FootersHeight() override { return 0; }
  // The fraction shows that the value reaches the script as a floating-point number and is not cut
  // to an integer on the way.
  Extended FreeSpace() override { return 123.5; }
  // Returns 42 whatever is asked, so a 42 in a test shows that the expression went through the
  // engine. The entry keeps the arguments as they arrived, with an empty expression leaving two
  // spaces in a row.
  Variant AggregateValue(const String& Name, const String& Expression, TfrxBand* Band, int Flags) override {
    Rec.Calls.push_back("Aggregate " + Name + " " + Expression + " " + (Band ? Band->Name() : String("nil")) + " " +
                        IntToStr(Flags));
    return Variant(42);
  }
  bool BuildReport() override { return true; }
  TRecord& Rec;
};

// The fixture: a report over a user data set "Customers" (Name, Amount) with one Null row,
// a page with a master band and two memos, and the recording engine and store.
class TCustomers : public TfrxUserDataSet {
public:
  using TfrxUserDataSet::TfrxUserDataSet;
  // Field names compare without regard to case, and a field other than Name counts as numeric.
  TfrxFieldType GetFieldType(const String& Field) override { return SameText(Field, "Name") ? fftString : fftNumeric; }
};

class ReportScript : public ::testing::Test {
protected:
  // Declared first so that it is destroyed last. Report owns the engine and the page store, and
  // both refer to this record until they are gone.
  TRecord Rec;
  TfrxReport Report{nullptr};
  TCustomers Customers{nullptr};
  // This and the pointers below are plain views for the tests; none of them owns its object. SetUp
  // fills them for each test.
  TRecordingEngine* Engine = nullptr;
  TRecordingPages* Pages = nullptr;
  TfrxMasterData* Band = nullptr;
  TfrxMemoView *Memo1 = nullptr, *Memo2 = nullptr;
  // Sum of the arguments passed to the script function Mark. It shows which calls were really
  // evaluated, not just which result came back.
  int Marks = 0;

  void SetUp() override {
    Customers.SetUserName("Customers");
    Customers.Fields()->SetText("Name\nAmount");
    // The set ends by count, here 3, so the records are numbered 0, 1 and 2.
    Customers.SetRangeEnd(reCount);
    Customers.SetRangeEndCount(3);
    Customers.OnGetValue = TfrxGetValueEvent::Lambda([this](const String& f, Variant& v) {
      static const char* const names[] = {"张三", "Li", nullptr};
      static const int amounts[] = {10, 20, 0};
      int row = Customers.RecNo();
      // Returning before v is assigned is what makes the row Null. It also keeps the null pointer
      // in names[2] from being turned into a String.
      if (row == 2) return;  // the Null row
      v = SameText(f, "Name") ? Variant(String(names[row])) : Variant(amounts[row]);
    });
    Report.DataSets()->AddDataSet(&Customers);
    auto engine = std::make_unique<TRecordingEngine>(&Report, Rec);
    auto pages = std::make_unique<TRecordingPages>(&Report, Rec);
    // The raw pointers have to be taken before the moves below, which leave both unique_ptrs
    // empty.
    Engine = engine.get();
    Pages = pages.get();
    Report.SetEngine(std::move(engine));
    Report.SetPreviewPages(std::move(pages));
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    // Passing the page to the constructor makes the band its child, and the memos become children
    // of the band the same way. Creation order is the order in the Objects list, which a later
    // test reads as "Memo1;Memo2;".
    Band = new TfrxMasterData(page);
    Band->SetName("MasterData1");
    Memo1 = new TfrxMemoView(Band);
    Memo1->SetName("Memo1");
    Memo2 = new TfrxMemoView(Band);
    Memo2->SetName("Memo2");
  }

  // Compiles Text as the report's script in Language; fails the test when it does not.
  void Compile(const String& Text, const String& Language = "PascalScript") {
    // Language and text are both set before the compile, since the compile reads them.
    Report.SetScriptLanguage(Language);
    Report.ScriptText()->SetText(Text);
    // A failed ASSERT leaves only this helper, not the test that called it, so the lines after a
    // call to Compile still run.
    ASSERT_TRUE(Report.CompileReportScript()) << Report.Errors()->Text();
  }
  // Compiles and runs the main block.
  void Run(const String& Text) {
    Compile(Text);
    Report.Script()->RunProgram();
  }
  void RegisterMark() {
    // Mark returns its argument and also adds it to Marks. The result tells which value was
    // chosen, while Marks tells how many of the calls ran.
    Report.Script()->RegisterFunction("function Mark(n: Integer): Integer",
                                      [this](TObject*, TClass, const String&, TfsMethodHelper* C) {
                                        Marks += C->ParamValue(0).AsInteger();
                                        return C->ParamValue(0);
                                      });
  }
  int Cached() const { return Report.ExpressionCache()->Count(); }
};

// ---------------------------------------------------------------- compiling

TEST_F(ReportScript, CompilingRegistersTheObjectsForTheRunAndDropsTheNamesOfAnEarlierCompile) {
  // Puts the memo in the design state and, below, gives a picture a pending change. The compile
  // has to clear both before a run, so both must be set beforehand for the checks to mean
  // anything.
  Memo1->SetIsDesigning(true);
  auto* picture = new TfrxPictureView(Band);
  picture->SetName("Picture1");
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  picture->Picture()->Assign(&bitmap);
  // Confirms the starting state; without it the later check for false could pass though the
  // compile did nothing.
  ASSERT_TRUE(picture->PictureChanged());
  auto* extra = new TfrxMemoView(Band);
  extra->SetName("Extra");
  Compile("begin end.");
  EXPECT_FALSE(Memo1->IsDesigning());
  EXPECT_FALSE(picture->PictureChanged());
  struct {
    const char* Name;
    const TObject* Object;
  } const names[] = {{"Memo1", Memo1},  {"masterdata1", Band}, {"Page1", Report.PageAt(0)}, {"Report", &Report},
                     {"Engine", Engine}, {"Outline", Pages->Outline()}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.Name);
    // An object comes back from an expression as an integer handle, so it is compared with
    // HandleOf rather than with a pointer. The lower-case "masterdata1" also shows that case does
    // not matter.
    EXPECT_EQ(Report.Calc(n.Name).AsInteger(), HandleOf(n.Object));
  }
  // No current value has been set, so the report's own Value is Null.
  EXPECT_TRUE(VarIsNull(Report.Calc("Value")));
  EXPECT_EQ(Report.Script()->LookupLocalName("Extra")->TypeName(), "TfrxMemoView");
  // The object goes before the second compile, which must then leave no trace of its name in the
  // script: the lookup finds nothing and an expression using it fails.
  delete extra;
  Compile("begin end.");
  EXPECT_EQ(Report.Script()->LookupLocalName("Extra"), nullptr);
  EXPECT_THROW(Report.Calc("Extra.Text"), Exception);
}

// The objects, the report, its engine and its outline are registered when the program or an
// expression first names them: a program that names one of three hundred objects registers
// that one. An object named as one of the report's own names takes it, as when every object
// was registered first; an object freed or made after the compile is not found.
TEST_F(ReportScript, ObjectsAreRegisteredWhenFirstNamedAndKeepTheirPrecedence) {
  for (int i = 1; i <= 300; ++i) (new TfrxMemoView(Band))->SetName("Many" + IntToStr(i));
  auto* value = new TfrxMemoView(Band);
  value->SetName("Value");
  auto* freed = new TfrxMemoView(Band);
  freed->SetName("Freed");
  // Taken after the objects exist but before the compile, so the difference counts only the
  // handles made by registering objects. Creating more than three hundred memos must not show up
  // in it.
  const int handles = ObjectHandleCount();
  // Names just Many150, Memo1 and the report, so the other memos should stay unregistered.
  Compile("begin Many150.Text := 'named'; Memo1.Text := Report.Name; end.");
  // Freed between the compile and the run. The program never names it, so the run is unaffected,
  // and a later expression must not find it.
  delete freed;
  (new TfrxMemoView(Band))->SetName("Later");
  Report.Script()->RunProgram();
  EXPECT_EQ(static_cast<TfrxMemoView*>(Report.FindObject("Many150"))->Text(), "named");
  EXPECT_EQ(Memo1->Text(), Report.Name());
  // Many150, Memo1 and the report, and the object named Value, which the report's own Value
  // would have taken otherwise.
  EXPECT_EQ(ObjectHandleCount(), handles + 4);
  // The memo called Value hides the report's own Value: the result is the memo's handle, not the
  // current value.
  EXPECT_EQ(Report.Calc("Value").AsInteger(), HandleOf(value));
  // This object was not named by the program, so it is registered only now, by the expression, and
  // again without regard to case.
  EXPECT_EQ(Report.Calc("many7").AsInteger(), HandleOf(Report.FindObject("Many7")));
  EXPECT_EQ(Report.Calc("Engine").AsInteger(), HandleOf(Engine));
  EXPECT_THROW(Report.Calc("Freed"), Exception);
  EXPECT_THROW(Report.Calc("Later"), Exception);
}

// ---------------------------------------------------------------- names

TEST_F(ReportScript, FieldsAndSystemVariablesAnswerWithoutCompiling) {
  Compile("begin end.");
  EXPECT_EQ(Report.Calc("Customers.\"Name\"").AsString(), "张三");
  EXPECT_EQ(Report.Calc("customers.\"Amount\"").AsInteger(), 10);
  // Two steps from record 0 lead to record 2, the one the handler leaves Null.
  Customers.Next();
  Customers.Next();  // the Null row
  // With nulls converted, the field type decides the replacement: an empty string for Name and 0
  // for Amount. The VarIsStr check is needed because a Null might also read as an empty string.
  EXPECT_EQ(Report.Calc("Customers.\"Name\"").AsString(), "");
  EXPECT_TRUE(VarIsStr(Report.Calc("Customers.\"Name\"")));
  EXPECT_EQ(Report.Calc("Customers.\"Amount\"").AsInteger(), 0);
  // With the conversion off, the same field on the same record comes back as a real Null.
  Report.EngineOptions()->SetConvertNulls(false);
  EXPECT_TRUE(VarIsNull(Report.Calc("Customers.\"Name\"")));

  Pages->First = 2;
  Pages->Cur = 4;
  Engine->SetTotalPages(9);
  Engine->SetCurRow(3);
  Engine->SetCurRowThrough(11);
  // The plain names count from the first page of this run, the ones with # from the start. With
  // First 2 and Cur 4, page is 4 - 2 + 1 = 3 and Page# is 4 + 1 = 5; of 9 pages in total,
  // TotalPages is 9 - 2 = 7.
  struct {
    const char* Name;
    int Value;
  } const cases[] = {{"page", 3}, {"Page#", 5}, {"TotalPages", 7}, {"TotalPages#", 9}, {"Line", 3}, {"LINE#", 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Report.Calc(c.Name).AsInteger(), c.Value);
  }
  Engine->SetStartDate(EncodeDate(2024, 5, 6));
  EXPECT_DOUBLE_EQ(Report.Calc("Date").AsDouble(), EncodeDate(2024, 5, 6));
  // None of the names above went through the expression compiler; they were answered directly.
  EXPECT_EQ(Cached(), 0);
}

TEST_F(ReportScript, VariablesProgramValuesAndScriptVariables) {
  // A string variable holds an expression: "2*3" is compiled and gives 6. The number 17 below is
  // returned as it is.
  Report.Variables()->SetVariables("Rate", "2*3");
  // Text over two lines is no expression and comes back unchanged, line break included. It adds
  // nothing to the cache either, as the count of 1 below shows.
  Report.Variables()->SetVariables("Address", "line one\r\nline two");
  Report.Variables()->SetVariables("Count", 17);
  Compile("var Local: Integer; begin Local := 8; end.");
  Report.Script()->RunProgram();
  EXPECT_EQ(Report.Calc("Rate").AsInteger(), 6);
  EXPECT_EQ(Report.Calc("Address").AsString(), "line one\r\nline two");
  EXPECT_EQ(Report.Calc("count").AsInteger(), 17);
  EXPECT_EQ(Report.Calc("Local").AsInteger(), 8);  // a script variable, no compile
  EXPECT_EQ(Cached(), 1);                          // only "2*3"

  // OnGetValue answers before variables; an Empty answer passes the name on.
  Report.OnGetValue = TfrxGetValueEvent::Lambda([](const String& n, Variant& v) {
    // Leaves v untouched for other names, which is how Rate still reaches the report's variables
    // and gives 6.
    if (n == "Count") v = Variant(99);
  });
  EXPECT_EQ(Report.Calc("Count").AsInteger(), 99);
  EXPECT_EQ(Report.Calc("Rate").AsInteger(), 6);
  Variant v;
  // An unknown name is reported by the false result, with v left Null; LookupValue does not throw
  // for it.
  EXPECT_FALSE(Report.LookupValue("Nobody", v));
  EXPECT_TRUE(VarIsNull(v));
}

// ---------------------------------------------------------------- the cache

TEST_F(ReportScript, EachDistinctTextCompilesOnceIgnoringCase) {
  Compile("begin end.");
  Report.Script()->RegisterVariable("A", "Integer", Variant(4));
  EXPECT_EQ(Report.Calc("1+2").AsInteger(), 3);
  EXPECT_EQ(Report.Calc("1+2").AsInteger(), 3);
  EXPECT_EQ(Cached(), 1);
  // Functions are numbered in the order their texts were first compiled, starting at 0. Asking for
  // "1+2" a second time used no new number, so "2+3" gets 1.
  EXPECT_EQ(Report.ExpressionCache()->FunctionNameOf("1+2"), "fr3f0");
  EXPECT_EQ(Report.Calc("2+3").AsInteger(), 5);
  EXPECT_EQ(Report.ExpressionCache()->FunctionNameOf("2+3"), "fr3f1");
  EXPECT_EQ(Report.Calc("A+1").AsInteger(), 5);
  EXPECT_EQ(Report.Calc("a+1").AsInteger(), 5);
  // Four different spellings were evaluated, but "A+1" and "a+1" share an entry, which leaves
  // three.
  EXPECT_EQ(Cached(), 3);
  // An earlier function still runs after later ones compiled; a new compile forgets them.
  EXPECT_EQ(Report.Calc("1+2").AsInteger(), 3);
  Compile("begin end.");
  EXPECT_EQ(Cached(), 0);
}

TEST_F(ReportScript, AnExpressionErrorNamesTheObjectOnceAndIsNotCached) {
  Compile("begin end.");
  Report.SetCurrentObjectName("Memo1");
  // Evaluates the same broken text twice. Both rounds must throw, since a failure is not cached,
  // yet the error list gains only one line.
  for (int i = 0; i < 2; ++i) {
    try {
      Report.Calc("1+");
      // Reached only if Calc returned normally; without it a missing exception would go unnoticed.
      FAIL() << "no error";
    } catch (const Exception& E) {
      EXPECT_TRUE(StartsStr("Memo1: 运算式错误 '1+': ", E.Message())) << E.Message();
    }
  }
  EXPECT_EQ(Report.Errors()->Count(), 1);
  EXPECT_EQ(Cached(), 0);
  // A run-time failure is an expression error too, without the compile prefix.
  Report.SetCurrentObjectName("");
  // This text compiles and fails only when run. It still ends as an exception and adds a second
  // entry to the error list.
  EXPECT_THROW(Report.Calc("1 div 0"), Exception);
  EXPECT_EQ(Report.Errors()->Count(), 2);
}

TEST_F(ReportScript, EveryLanguageCompilesItsOwnWrapper) {
  struct {
    const char* Language;
    const char* Program;
  } const languages[] = {{"PascalScript", "begin end."}, {"C++Script", "{}"}, {"BasicScript", ""}, {"JScript", ""}};
  // Each language is compiled in the same report, one after another, so this also covers switching
  // between them. The empty programs are valid for BasicScript and JScript.
  for (const auto& [language, program] : languages) {
    SCOPED_TRACE(language);
    Report.SetScriptLanguage(language);
    Report.ScriptText()->SetText(program);
    ASSERT_TRUE(Report.CompileReportScript()) << Report.Errors()->Text();
    EXPECT_EQ(Report.Calc("1+2").AsInteger(), 3);
    // The part in angle brackets is read as a field, 10 on the first record, before the
    // multiplication gives 20.
    EXPECT_EQ(Report.Calc("<Customers.\"Amount\"> * 2").AsInteger(), 20);
  }
  // A JScript variable is a name the report knows: nothing compiles.
  Compile("var a = 7;", "JScript");
  // The variable gets its value only when the main block runs; the compile alone would not set it
  // to 7.
  Report.Script()->RunProgram();
  EXPECT_EQ(Report.Calc("a").AsInteger(), 7);
  EXPECT_EQ(Cached(), 0);
  // A language nobody registered is an expression error, not a crash of the run.
  Report.ExpressionCache()->SetScriptLanguage("Cobol");
  String error;
  Variant value;
  // Called on the cache itself, the failure comes back in the error argument and the value stays
  // Null, whereas Report.Calc throws.
  Report.ExpressionCache()->Calc("1", error, value, Report.Script());
  EXPECT_TRUE(StartsStr("运算式错误 '1': ", error)) << error;
  EXPECT_TRUE(VarIsNull(value));
}

TEST_F(ReportScript, ASyntaxErrorReportsItsPosition) {
  // The missing operand stands on the second line of the text, and the message must start with
  // that line number. The column is not checked.
  Report.ScriptText()->SetText("begin\n  x := ;\nend.");
  EXPECT_FALSE(Report.CompileReportScript());
  ASSERT_EQ(Report.Errors()->Count(), 1);
  String line = (*Report.Errors())[0];
  EXPECT_TRUE(StartsStr("Script 错误在 2:", line)) << line;
}

// ---------------------------------------------------------------- the report's functions

TEST_F(ReportScript, GetSetAndAggregates) {
  Compile("begin end.");
  EXPECT_TRUE(VarIsNull(Report.Calc("Get('Missing')")));
  // Asked twice on purpose: both calls give Null, but the unknown name is listed as an error only
  // once.
  EXPECT_TRUE(VarIsNull(Report.Calc("Get('Missing')")));
  ASSERT_EQ(Report.Errors()->Count(), 1);
  EXPECT_EQ((*Report.Errors())[0], "未知的变量或数据库字段: Missing");
  EXPECT_EQ(Report.Calc("Get('Customers.\"Name\"')").AsString(), "张三");

  // Get also accepts an aggregate as text. No band is given, so the engine sees a null band and
  // flags 0, and its fixed 42 comes back.
  EXPECT_EQ(Report.Calc("Get('SUM(<Customers.\"Amount\">)')").AsInteger(), 42);
  // For COUNT the first argument is the band and the second the flags. The flags are evaluated
  // before the call, 1 + 2 arriving as 3, and the expression is empty.
  EXPECT_EQ(Report.Calc("COUNT(MasterData1, 1 + 2)").AsInteger(), 42);
  EXPECT_EQ(Report.Calc("<Customers.\"Amount\"> + 1").AsInteger(), 11);
  // Only two entries: the field sum evaluated just above is plain arithmetic and never asks the
  // engine for an aggregate.
  const std::vector<String> expected = {"Aggregate SUM <Customers.\"Amount\"> nil 0",
                                        "Aggregate COUNT  MasterData1 3"};
  EXPECT_EQ(Rec.Calls, expected);

  // The second argument is evaluated first, so the variable stores the number 10 and not the text
  // "5 * 2".
  Report.Calc("Set('Total', 5 * 2)");
  EXPECT_EQ(Report.Variables()->GetVariables("Total").AsInteger(), 10);
}

TEST_F(ReportScript, IifEvaluatesOnlyTheChosenBranchInTheRunningProcedure) {
  Compile(
      "function Pick(x: Integer): String;\n"
      "var Local: Integer;\n"
      "begin\n"
      "  Local := x * 2;\n"
      "  Result := IIF(Local > 5, 'big ' + IntToStr(Local), 'small');\n"
      "end;\n"
      "begin end.");
  RegisterMark();
  // If both branches ran, Marks would be 101 here instead of 1.
  EXPECT_EQ(Report.Calc("IIF(True, Mark(1), Mark(100))").AsInteger(), 1);
  EXPECT_EQ(Marks, 1);
  // The condition is false, so only Mark(100) runs and Marks goes from 1 to 101.
  EXPECT_EQ(Report.Calc("IIF(1 > 2, Mark(1), Mark(100))").AsInteger(), 100);
  EXPECT_EQ(Marks, 101);
  // The chosen branch must see the local variable of the procedure that is running. For 4, Local
  // is 8 and the result "big 8"; for 1, Local is 2 and the other branch answers.
  EXPECT_EQ(Report.Script()->InvokeFunction("Pick", VarArrayOf({Variant(4)})).AsString(), "big 8");
  EXPECT_EQ(Report.Script()->InvokeFunction("Pick", VarArrayOf({Variant(1)})).AsString(), "small");
}

// ---------------------------------------------------------------- events

TEST_F(ReportScript, ScriptEventsFireOnlyDuringARunUnlessForced) {
  Compile(
      "procedure Memo1OnBeforePrint(Sender: TfrxComponent);\n"
      "begin\n"
      "  Memo1.Text := 'printed by ' + TfrxComponent(Sender).Name;\n"
      "end;\n"
      "procedure Click(Sender: TfrxView; Button, Shift: Integer; var Modified: Boolean);\n"
      "begin\n"
      "  Modified := Button + Shift = 3;\n"
      "end;\n"
      "begin end.");
  // The event property holds the name of a script procedure, not the procedure itself; the name is
  // looked up when the event fires.
  Memo1->SetOnBeforePrint("Memo1OnBeforePrint");
  std::vector<String> order;
  // Records the memo's text at the moment of the call, which shows whether the script's procedure
  // has already run.
  Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* c) {
    order.push_back("native " + c->Name() + " [" + Memo1->Text() + "]");
  });
  Report.FireBeforePrint(Memo1);
  EXPECT_EQ(Memo1->Text(), "");  // no run: only the program's event
  Engine->SetRunning(true);
  Report.FireBeforePrint(Memo1);
  EXPECT_EQ(Memo1->Text(), "printed by Memo1");
  // Both entries show an empty text. In the second round the program's handler therefore ran
  // before the script changed the memo.
  const std::vector<String> expected = {"native Memo1 []", "native Memo1 []"};
  EXPECT_EQ(order, expected);
  Engine->SetRunning(false);
  // With the last argument true the procedure runs although the engine is not running. Sender is
  // Memo2, so its name ends up in the text of Memo1.
  Report.RunScriptEvent(Memo2, "Memo1OnBeforePrint", true);
  EXPECT_EQ(Memo1->Text(), "printed by Memo2");
  Report.RunScriptEvent(Memo2, "", true);  // nothing

  Memo1->SetOnPreviewClick("Click");
  bool modified = false, native = false;
  // Copies the flag as this handler finds it. It becomes true only because the script's procedure
  // ran first, the reverse of the order seen for OnBeforePrint.
  Report.OnClickObject = TfrxClickObjectEvent::Lambda([&](TfrxView*, int, int, bool& m) { native = m; });
  // The engine is not running here, yet the script's click procedure fires. Button and Shift add
  // up to 1 + 2 = 3, so it sets Modified.
  Report.FirePreviewClick(Memo1, 1, 2, modified);
  EXPECT_TRUE(modified);
  EXPECT_TRUE(native);
  // 1 + 1 is not 3, so the script writes False over the true left by the previous click.
  Report.FirePreviewClick(Memo1, 1, 1, modified);
  EXPECT_FALSE(modified);

  Report.SetCurrentValue(Variant(12));
  EXPECT_EQ(Report.Calc("Value + 1").AsInteger(), 13);
}

TEST_F(ReportScript, TerminatedStopsTheRunningScript) {
  // The loop has no exit of its own; only the flag set through the report object can end it. The
  // script must stop before another pass, so i stays at 5.
  Run(
      "var i: Integer;\n"
      "begin\n"
      "  i := 0;\n"
      "  while True do begin\n"
      "    i := i + 1;\n"
      "    if i = 5 then Report.Terminated := True;\n"
      "  end;\n"
      "end.");
  EXPECT_TRUE(Report.Terminated());
  EXPECT_EQ(Report.Calc("i").AsInteger(), 5);
  // Clears the flag first, so that the true checked afterwards can come only from StopReport.
  Run("begin Report.Terminated := False; Engine.StopReport; end.");
  EXPECT_TRUE(Report.Terminated());
}

// ---------------------------------------------------------------- report classes for scripts

TEST_F(ReportScript, ScriptsReachObjectsDataSetsEngineAndOutline) {
  // The script gives AddItem nothing but a text. The position is taken from the engine's current
  // Y, and 12.5 is recorded as 12.
  Engine->SetCurY(12.5);
  Run(
      "var Space: Extended; Anchor: Integer; Names: String; i: Integer;\n"
      "begin\n"
      "  Engine.NewPage;\n"
      "  Engine.ShowBand(MasterData1);\n"
      "  Space := Engine.FreeSpace;\n"
      "  Engine.AddAnchor('top');\n"
      "  Anchor := Engine.GetAnchorPage('here');\n"
      "  Outline.AddItem('x');\n"
      "  Outline.LevelUp;\n"
      "  Memo2.Text := Report.GetDataset('Customers').Value['Name'] + ' ' +\n"
      "    IntToStr(Report.GetDataset('Customers').FieldType['Name']);\n"
      "  for i := 0 to MasterData1.Objects.Count - 1 do\n"
      "    Names := Names + TfrxComponent(MasterData1.Objects[i]).Name + ';';\n"
      "  Memo1.TagStr := Names + IntToStr(Page1.AllObjects.Count);\n"
      "end.");
  // FreeSpace and GetAnchorPage are missing because the doubles do not log them. AddAnchor is
  // called on the engine but recorded by the page store, so the engine passes it on.
  const std::vector<String> expected = {"NewPage", "ShowBand MasterData1", "AddAnchor top", "AddItem x 12", "LevelUp"};
  EXPECT_EQ(Rec.Calls, expected);
  EXPECT_DOUBLE_EQ(Report.Calc("Space").AsDouble(), 123.5);
  EXPECT_EQ(Report.Calc("Anchor").AsInteger(), 7);
  EXPECT_EQ(Memo2->Text(), "张三 1");
  // Objects lists the band's two memos in creation order. AllObjects of the page counts every
  // level but not the page itself: one band and two memos make 3.
  EXPECT_EQ(Memo1->TagStr(), "Memo1;Memo2;3");

  // A data set walked by the script.
  Run(
      "var ds: TfrxDataSet; n: Integer; s: String;\n"
      "begin\n"
      "  ds := Report.GetDataset('Customers');\n"
      "  ds.First;\n"
      "  while not ds.Eof do begin\n"
      "    s := s + IntToStr(ds.RecNo) + ':' + VarToStr(ds.Value['Amount']) + ';';\n"
      "    ds.Next;\n"
      "  end;\n"
      "  if ds.HasField('Name') and not ds.HasField('Nobody') then s := s + 'fields';\n"
      "  Memo1.TagStr := s + IntToStr(ds.RecordCount);\n"
      "end.");
  // The last record shows an empty amount, not 0: Value on a data set hands the script the Null
  // itself, unlike Calc, which converts it. The record count 3 closes the string.
  EXPECT_EQ(Memo1->TagStr(), "0:10;1:20;2:;fields3");

  // Parent moves the object; AllObjects is read afresh.
  Run("begin Memo2.Parent := Page1; Memo1.TagStr := IntToStr(MasterData1.AllObjects.Count); end.");
  EXPECT_EQ(Memo2->Parent(), Report.PageAt(0));
  // With Memo2 moved to the page, the band keeps only Memo1. A list remembered from before the
  // move would still say 2.
  EXPECT_EQ(Memo1->TagStr(), "1");
}

TEST_F(ReportScript, EveryLanguageReachesTheReportsObjectsByName) {
  struct {
    const char* Language;
    const char* Program;
  } const programs[] = {
      {"PascalScript",
       "begin Memo1.Text := Report.GetDataset('Customers').Value['Name'] + IntToStr(Page1.Objects.Count);"
       " Engine.NewPage; Outline.LevelRoot; end."},
      {"C++Script",
       "{ Memo1.Text = Report.GetDataset(\"Customers\").Value[\"Name\"] + IntToStr(Page1.Objects.Count);"
       " Engine.NewPage; Outline.LevelRoot; }"},
      {"BasicScript",
       "Memo1.Text = Report.GetDataset(\"Customers\").Value(\"Name\") + IntToStr(Page1.Objects.Count)\n"
       "Engine.NewPage\nOutline.LevelRoot"},
      {"JScript",
       "Memo1.Text = Report.GetDataset(\"Customers\").Value[\"Name\"] + IntToStr(Page1.Objects.Count);"
       " Engine.NewPage(); Outline.LevelRoot();"},
  };
  // The programs do the same work in each language's own syntax, for instance Value("Name") with
  // round brackets in BasicScript, so the same results are expected from all of them.
  for (const auto& [language, program] : programs) {
    SCOPED_TRACE(language);
    // Text and record are cleared on each round; otherwise a program that did nothing could pass
    // on what the previous language left behind.
    Memo1->SetText("");
    Rec.Calls.clear();
    Compile(program, language);
    Report.Script()->RunProgram();
    // Objects counts direct children only. The page has just the band, hence the 1 after the name.
    EXPECT_EQ(Memo1->Text(), "张三1");
    const std::vector<String> expected = {"NewPage", "LevelRoot"};
    EXPECT_EQ(Rec.Calls, expected);
  }
}

TEST_F(ReportScript, LinesAreCopiedVariablesCreatedAndMissingFilesClearTheReport) {
  Memo2->SetText("one\ntwo");
  // The assignment to Memo1.Lines copies the content. The line added to Memo2 afterwards must not
  // appear in Memo1, so the counts end at 2 and 3.
  Run(
      "begin\n"
      "  Memo1.Lines := Memo2.Lines;\n"
      "  Memo2.Lines.Add('three');\n"
      "  Report.Variables['Total'] := 5;\n"
      "  Memo1.TagStr := VarToStr(Report.Variables['Missing']) + '|' + IntToStr(Memo1.Lines.Count) + '|' +\n"
      "    Memo1.Lines[1] + '|' + Report.Calc('Memo2.Lines.Text');\n"
      "end.");
  EXPECT_EQ(Memo1->Memo()->Count(), 2);
  EXPECT_EQ(Memo2->Memo()->Count(), 3);
  // In order: a missing variable as an empty string, the 2 lines of Memo1, its line at index 1,
  // and the text of Memo2 as seen by an expression evaluated from inside the script, each line
  // ended by CR LF.
  EXPECT_EQ(Memo1->TagStr(), "|2|two|one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(Report.Variables()->GetVariables("Total").AsInteger(), 5);
  // A line past the end is refused in the words of the table a script's other errors come from.
  String refused;
  // If nothing is thrown, refused stays empty and the comparison below fails.
  try {
    Run("begin Memo2.Lines.Insert(9, 'x') end.");
  } catch (const Exception& e) {
    refused = e.Message();
  }
  EXPECT_EQ(refused, "宽字符串索引越界");
  EXPECT_EQ(Memo2->Memo()->Count(), 3);

  Report.ScriptText()->SetText("var Loaded: Boolean; begin end.");
  ASSERT_TRUE(Report.CompileReportScript());
  TfsCustomVariable* report = Report.Script()->LookupLocalName("Report");
  ASSERT_NE(report, nullptr);
  // Called from the outside: the call clears the report the script belongs to.
  Variant loaded = Report.Script()->EvaluateExpression("Report.LoadFromFile('none.fr3')");
  // A missing file gives False rather than an exception, but the report is cleared all the same.
  // Nothing after this point may use the page, band or memos of the fixture.
  EXPECT_FALSE(loaded.AsBoolean());
  EXPECT_EQ(Report.CountPages(), 0);
}

// A report's script is handed on to the next report of the thread when the report goes: the
// next one starts as with a script made new, whatever the first did with its own.
TEST(ReportScriptHandOver, TheNextReportsScriptIsAsNewWhateverTheLastOneDid) {
  // The names a new script with the modules installed holds.
  TfsScript fresh(nullptr);
  // This list is the yardstick: the script taken over later must hold exactly these names in this
  // order.
  fresh.InstallModules();
  std::vector<String> freshNames;
  for (int i = 0; i < fresh.ItemCount(); ++i) freshNames.push_back(fresh.ItemName(i));
  // Lives outside the block because the line handler refers to it, and because it is compared
  // again after the first report is gone.
  int runLines = 0;
  {
    // The report ends with this block, and that is the moment its script is handed on.
    TfrxReport first(nullptr);
    first.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&first);
    page->SetName("Page1");
    auto* memo = new TfrxMemoView(page);
    memo->SetName("OnlyInFirst");
    // Leaves a variable and a procedure behind in the script. The settings below are each given a
    // value different from the one expected of a new script.
    first.ScriptText()->SetText("var Kept: Integer;\r\nprocedure P;\r\nbegin\r\nend;\r\nbegin\r\n  Kept := 7;\r\nend.");
    ASSERT_TRUE(first.CompileReportScript()) << first.Errors()->Text();
    TfsScript* s = first.Script();
    s->RegisterFunction("function Extra: Integer", [](TObject*, TClass, const String&, TfsMethodHelper*) { return Variant(1); });
    s->SetRunTimeLimit(5000);
    s->SetMaxCallDepth(3);
    s->SetTag(9);
    s->SetOnRunLine(TfsRunLineEvent::Lambda([&runLines](TfsScript*, const String&, const String&) { ++runLines; }));
    s->SetOnGetUnit(TfsGetUnitEvent::Lambda([](TfsScript*, const String&, String& Text) { Text = "unit"; }));
    s->RunProgram();
    // These checks prove that the changes took hold, so that finding them gone later means
    // something.
    ASSERT_GT(runLines, 0);
    ASSERT_EQ(s->LookupName("Kept")->FetchValue().AsInteger(), 7);
    ASSERT_TRUE(TfsScript::AnyRunLineHook());
  }
  // The hook flag is asked of the class, not of one script, so a handler left on a script that is
  // kept for reuse would still show here.
  EXPECT_FALSE(TfsScript::AnyRunLineHook());
  TfrxReport next(nullptr);
  TfsScript* s = next.Script();
  EXPECT_EQ(s->RunTimeLimit(), 0);
  // The largest int is the starting value, so a new script has no practical limit on call depth;
  // the 3 set above must not survive.
  EXPECT_EQ(s->MaxCallDepth(), std::numeric_limits<int>::max());
  EXPECT_EQ(s->Tag(), 0);
  EXPECT_FALSE(s->OnRunLine().Assigned());
  EXPECT_FALSE(s->OnGetUnit().Assigned());
  EXPECT_EQ(s->SyntaxType(), "PascalScript");
  EXPECT_EQ(s->Lines()->Count(), 0);
  EXPECT_TRUE(s->HighByteIdentChars());
  EXPECT_EQ(s->MainStatement()->StatementCount(), 0);
  EXPECT_EQ(s->CompileError(), "");
  EXPECT_FALSE(s->StopRequested());
  // Covers what the program declared, the first report's objects, the function added by hand, and
  // the names a report supplies itself. The next report has not compiled yet, so even Report and
  // Value are unknown.
  for (const char* gone : {"Kept", "P", "OnlyInFirst", "Page1", "Extra", "Report", "Value"}) {
    SCOPED_TRACE(gone);
    EXPECT_EQ(s->LookupName(gone), nullptr);
  }
  std::vector<String> names;
  for (int i = 0; i < s->ItemCount(); ++i) names.push_back(s->ItemName(i));
  EXPECT_EQ(names, freshNames);
  // It compiles and runs as a new one does; the first report's names are unknown to it.
  next.ScriptText()->SetText("var N: Integer;\r\nbegin\r\n  N := Length(IntToStr(123));\r\nend.");
  ASSERT_TRUE(next.CompileReportScript()) << next.Errors()->Text();
  // The second program must not raise this number, which would mean that the first report's line
  // handler is still attached.
  const int linesBefore = runLines;
  s->RunProgram();
  EXPECT_EQ(s->LookupName("N")->FetchValue().AsInteger(), 3);
  EXPECT_EQ(runLines, linesBefore);
  // The name existed in the first report's script. Here it must count as undeclared and make the
  // compile fail.
  next.ScriptText()->SetText("begin\r\n  Kept := 1;\r\nend.");
  EXPECT_FALSE(next.CompileReportScript());
}

// A variable a module registers, written by one report's program, holds the module's value
// again in the next report's script.
TEST(ReportScriptHandOver, AModulesVariableAProgramWroteToStartsAgainInTheNextReport) {
  // A module whose only act is to register a script variable starting at 5, which the programs
  // below read and overwrite.
  struct TCounterModule : TfsRTTIModule {
    explicit TCounterModule(TfsScript* S) : TfsRTTIModule(S) { S->RegisterVariable("ModuleCounter", "Integer", 5); }
  };
  RegisterScriptModule("HandOverCounter", fmrOther, [](TfsScript* S) { return new TCounterModule(S); });
  // Takes the module out again however the test ends, so that scripts made by later tests do not
  // pick up its variable.
  TScopeExit unregister([] { UnregisterScriptModule("HandOverCounter"); });
  // Each call uses a report of its own that is destroyed on return, which lets the next call take
  // over its script. The result is read as an integer before that happens.
  auto run = [](const String& Program) {
    TfrxReport report(nullptr);
    report.ScriptText()->SetText(Program);
    EXPECT_TRUE(report.CompileReportScript()) << report.Errors()->Text();
    report.Script()->RunProgram();
    return report.Script()->LookupName("Seen")->FetchValue().AsInteger();
  };
  // Seen takes the 5 before the program writes 99. The second run must read 5 again; 99 would mean
  // the written value travelled with the script.
  EXPECT_EQ(run("var Seen: Integer;\r\nbegin\r\n  Seen := ModuleCounter;\r\n  ModuleCounter := 99;\r\nend."), 5);
  EXPECT_EQ(run("var Seen: Integer;\r\nbegin\r\n  Seen := ModuleCounter;\r\nend."), 5);
}

// A plain script that belongs to no report: the module's constants, sets and functions.
TEST(ReportScriptModule, ConstantsEnumerationsAndFunctions) {
  TfsScript s(nullptr);
  s.InstallModules();
  // Evaluates an expression and also fails the test if an error was reported, so a 0 in the table
  // below is a real result and not a hidden failure.
  auto value = [&](const String& e) {
    String error;
    Variant v = s.EvaluateExpression(e, error);
    EXPECT_EQ(error, "") << e;
    return v;
  };
  // Compared as a ratio with a small tolerance, since both constants are floating-point values.
  EXPECT_NEAR(value("fr1cm").AsDouble(), 10 * value("fr01cm").AsDouble(), 1e-9);
  // The constants are checked as numbers because scripts and stored definitions can combine them,
  // as in ftLeft + ftTop. The last two rows show that, without a report behind the script, IIF and
  // SUM evaluate without error but give 0.
  struct {
    const char* Expr;
    int Value;
  } const cases[] = {
      {"fr1in", 96},     {"crZoom", 151},     {"skDiagonal1", 5},  {"skDiamond", 4},      {"fsDouble", 5},
      {"ftLeft + ftTop", 5}, {"haBlock", 3},  {"vaCenter", 2},     {"reCount", 2},        {"fsxWide", 64},
      {"pbTools", 256},  {"pbNoClose", 4096}, {"baClient", 6},     {"fkBoolean", 3},      {"fr1CharY", 17},
      {"DayOf(EncodeDate(2004, 2, 29))", 29}, {"MonthOf(EncodeDate(2004, 2, 29))", 2},
      {"YearOf(EncodeDate(2004, 2, 29))", 2004}, {"IIF(True, 1, 2)", 0}, {"SUM(1)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expr);
    EXPECT_EQ(value(c.Expr).AsInteger(), c.Value);
  }
  EXPECT_EQ(value("clTransparent").AsInteger(), value("clNone").AsInteger());
  for (const char* name : {"TfrxReport", "TfrxMemoView", "TfrxMasterData", "TfrxDialogPage", "TWideStrings",
                           "TfrxCustomEngine", "TfrxCustomOutline", "TfrxVariables", "TfrxUserDataSet"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(s.LookupClass(name), nullptr);
  }
}

}  // namespace

// ---------------------------------------------------------------- dialog pages

namespace {

// A report with a dialog page whose events run script procedures.
struct TDialogReport {
  TfrxReport Report{nullptr};
  TfrxDialogPage* Page = nullptr;
  TDialogReport() {
    Page = new TfrxDialogPage(&Report);
    Page->SetName("Dialog1");
    Page->SetBounds(100, 100, 240, 120);
    // Only stores the text; a test connects the events it needs and then compiles.
    // DialogCloseQuery refuses the first attempt and agrees from the second on. DialogKeyDown logs
    // key and shift before it clears key 13. DialogKeyPress turns 'a' into 'B' and drops other
    // characters.
    Report.ScriptText()->SetText(
        "var Tries, Shown: Integer; Keys: String;\n"
        "procedure DialogShow(Sender: TfrxComponent); begin Shown := Shown + 1; end;\n"
        "procedure DialogCloseQuery(Sender: TfrxComponent; var CanClose: Boolean);\n"
        "begin Tries := Tries + 1; CanClose := Tries >= 2; end;\n"
        "procedure DialogKeyDown(Sender: TfrxComponent; var Key: Word; Shift: Integer);\n"
        "begin Keys := Keys + IntToStr(Key) + '/' + IntToStr(Shift) + ';'; if Key = 13 then Key := 0; end;\n"
        "procedure DialogKeyPress(Sender: TfrxComponent; var Key: Char);\n"
        "begin if Key = 'a' then Key := 'B' else Key := ''; end;\n"
        "begin end.");
  }
  int Int(const char* Name) { return Report.Calc(Name).AsInteger(); }
};

}  // namespace

TEST(ReportDialogPages, TheFormsEventsRunThePagesScriptProcedures) {
  TDialogReport d;
  d.Page->SetOnCloseQuery("DialogCloseQuery");
  d.Page->SetOnKeyDown("DialogKeyDown");
  d.Page->SetOnKeyPress("DialogKeyPress");
  ASSERT_TRUE(d.Report.CompileReportScript()) << d.Report.Errors()->Text();
  // Connects the page's events to the form, so it comes after the event names are set and the
  // script has compiled.
  d.Page->SetupForm();
  TfrxDialogForm* form = d.Page->Form();

  // Starts as true so that the false seen after the first call must have come from the script. The
  // handlers are called directly, without showing the dialog.
  bool canClose = true;
  form->OnCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);
  form->OnCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);

  // Key 13 is cleared by the script and comes back as 0; key 65 passes through unchanged. Both are
  // logged, as the log is written before the key is cleared.
  struct {
    Word Key;
    TShiftState Shift;
    Word After;
  } const keys[] = {{13, {}, 0}, {65, {ssShift}, 65}};
  for (const auto& k : keys) {
    Word key = k.Key;
    form->OnKeyDown(form, key, k.Shift);
    EXPECT_EQ(key, k.After);
  }
  // The shift state reaches the script as an integer holding the set's bits, so the expected text
  // is built from the same bits.
  EXPECT_EQ(d.Report.Calc("Keys").AsString(), "13/0;65/" + IntToStr(static_cast<int>(TShiftState{ssShift}.Bits())) + ";");

  Char typed = U'a';
  form->OnKeyPress(form, typed);
  EXPECT_EQ(typed, U'B');
  typed = U'z';
  form->OnKeyPress(form, typed);
  // The script answers with an empty string, which arrives at the form as the zero character: the
  // key press is swallowed.
  EXPECT_EQ(typed, Char(0));
}

TEST(ReportDialogPages, ShowModalRunsTheDialogUntilItsScriptLetsItClose) {
  TDialogReport d;
  d.Page->SetOnShow("DialogShow");
  d.Page->SetOnCloseQuery("DialogCloseQuery");
  ASSERT_TRUE(d.Report.CompileReportScript()) << d.Report.Errors()->Text();
  // Each tick asks the dialog to close with OK; the script refuses the first time.
  TTimer close(nullptr);
  close.SetInterval(20);
  int ticks = 0;
  // ShowModal does not return while the dialog is open, so the request to close has to come from a
  // timer that fires in the meantime. The result is set again on each tick because the script
  // refuses the first one.
  close.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    ++ticks;
    d.Page->SetModalResult(mrOk);
  }));
  EXPECT_EQ(d.Page->ShowModal(), mrOk);
  // Stopped as soon as the dialog has closed, so that no further tick sets a result on the page.
  close.SetEnabled(false);
  // Only a lower bound, since the number of ticks depends on timing. The count of close queries
  // below is exact.
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(d.Int("Shown"), 1);
  EXPECT_EQ(d.Int("Tries"), 2);
  EXPECT_FALSE(d.Page->Form()->Visible());
}

// The controls of a dialog page keep what they were given through the definition's text, and
// a control's event runs its script procedure, which reads and sets the other controls.
TEST(ReportDialogPages, DialogControlsStreamWithTheReportAndTheirEventsRunTheScript) {
  TDialogReport d;
  // The controls are created on the report and moved to the dialog page here. The names matter:
  // the loaded copies are found by them, and the script uses them too.
  auto add = [&](TfrxDialogControl* c, const String& Name, int Top) {
    c->SetParent(d.Page);
    c->SetName(Name);
    c->SetTop(Top);
    c->SetLeft(8);
  };
  auto* label = new TfrxLabelControl(&d.Report);
  add(label, "Label1", 8);
  label->SetCaption("合同编号：");
  auto* edit = new TfrxEditControl(&d.Report);
  add(edit, "Edit1", 30);
  edit->SetText("HT-01");
  edit->SetMaxLength(20);
  auto* memo = new TfrxMemoControl(&d.Report);
  add(memo, "Memo1", 60);
  memo->Lines()->SetText("第一行\r\n第二行\r\n");
  auto* box = new TfrxCheckBoxControl(&d.Report);
  add(box, "CheckBox1", 160);
  box->SetCaption("含已终止");
  auto* combo = new TfrxComboBoxControl(&d.Report);
  add(combo, "ComboBox1", 190);
  combo->Items()->SetText("施工合同\r\n设计合同\r\n");
  // Index 1 is the second entry. The items are filled first, so the index has something to point
  // to.
  combo->SetItemIndex(1);
  auto* button = new TfrxButtonControl(&d.Report);
  add(button, "Button1", 220);
  button->SetCaption("确定");
  button->SetModalResult(mrOk);
  // No procedure of this name exists in this report's script. That does no harm, as this report is
  // never compiled; the name is only carried along as text.
  button->SetOnClick("Button1OnClick");

  TfrxReport loaded(nullptr);
  // From here on only the copy read back from text is examined, so each value below must have been
  // written and read again.
  LoadText(loaded, SaveText(d.Report));
  auto* label2 = dynamic_cast<TfrxLabelControl*>(loaded.FindObject("Label1"));
  auto* edit2 = dynamic_cast<TfrxEditControl*>(loaded.FindObject("Edit1"));
  auto* memo2 = dynamic_cast<TfrxMemoControl*>(loaded.FindObject("Memo1"));
  auto* box2 = dynamic_cast<TfrxCheckBoxControl*>(loaded.FindObject("CheckBox1"));
  auto* combo2 = dynamic_cast<TfrxComboBoxControl*>(loaded.FindObject("ComboBox1"));
  auto* button2 = dynamic_cast<TfrxButtonControl*>(loaded.FindObject("Button1"));
  // dynamic_cast gives null both for a missing object and for one of the wrong class, so this one
  // check guards all the uses below.
  ASSERT_TRUE(label2 && edit2 && memo2 && box2 && combo2 && button2);
  EXPECT_EQ(label2->Caption(), "合同编号：");
  EXPECT_EQ(edit2->Text(), "HT-01");
  EXPECT_EQ(edit2->MaxLength(), 20);
  EXPECT_EQ(memo2->Lines()->Text(), "第一行\r\n第二行\r\n");
  EXPECT_EQ(box2->Caption(), "含已终止");
  // Was never set, so it must come back unchecked. This is also the starting point for the script,
  // which ticks the box.
  EXPECT_FALSE(box2->Checked());
  EXPECT_EQ(combo2->Items()->Text(), "施工合同\r\n设计合同\r\n");
  EXPECT_EQ(combo2->ItemIndex(), 1);
  EXPECT_EQ(button2->Caption(), "确定");
  EXPECT_EQ(button2->ModalResult(), mrOk);
  EXPECT_EQ(button2->OnClick(), "Button1OnClick");
  EXPECT_EQ(button2->Top(), 220);

  // Replaces the script text that came with the saved report. The compile has to follow before the
  // click, so that the procedure named in the button's event exists.
  loaded.ScriptText()->SetText(
      "procedure Button1OnClick(Sender: TfrxComponent);\n"
      "begin Edit1.Text := Edit1.Text + ' ' + ComboBox1.Text; CheckBox1.Checked := True; end;\n"
      "begin end.");
  ASSERT_TRUE(loaded.CompileReportScript()) << loaded.Errors()->Text();
  // Clicks the real button behind the report control, so the path from the window control through
  // the event name to the script is covered. The procedure joins "HT-01", a space and the combo
  // box entry at index 1.
  button2->ButtonCtl()->Click();
  EXPECT_EQ(edit2->Text(), "HT-01 设计合同");
  EXPECT_TRUE(box2->Checked());
}

// ---------------------------------------------------------------- a definition on disk

TEST(ReportFixtures, ADefinitionFileLoadsAndSavesBackTheSame) {
  const String path = String(KELM_REPORT_FIXTURES_DIR) + "/Bands.fr3";
  TFileStream file(path, fmOpenRead);
  // Reads the whole file as raw bytes, sized in advance, so that the comparison at the end is
  // exact, line ends included.
  String original(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadBuffer(original.data(), file.Size());

  TfrxReport r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(path));
  EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
  ASSERT_EQ(r.CountPages(), 1);
  auto* page = dynamic_cast<TfrxReportPage*>(r.PageAt(0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->PaperWidth(), 210);
  EXPECT_EQ(page->PaperHeight(), 120);
  EXPECT_EQ(page->PaperSize(), 256);
  int bands = 0;
  // Adds 1 for each object that is a band of whatever kind, at any depth below the page.
  for (TfrxComponent* c : page->AllObjects()) bands += dynamic_cast<TfrxBand*>(c) != nullptr;
  EXPECT_EQ(bands, 5);
  auto* amount = dynamic_cast<TfrxMemoView*>(r.FindObject("Amount"));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->Text(), "[<Pacts.\"Amount\">]");

  TMemoryStream saved;
  r.SaveToStream(&saved, true, false);
  // The stream's memory is not a terminated string, so the length is passed explicitly. Any change
  // in the order, spelling or defaults of what is written makes this comparison fail.
  EXPECT_EQ(String(static_cast<const char*>(saved.Memory()), static_cast<std::size_t>(saved.Size())), original);
}
