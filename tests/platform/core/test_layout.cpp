// Layout text: the canonical form, reading it back, properties in file order, references,
// handlers, loading state, errors with file and line, and embedded resources.
#include "core/Filer.h"
#include "LayoutFixture.h"
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Serves both as input to the reader and as the exact output expected of the writer, so spaces,
// order and line ends all count. The values cover awkward kinds: Big is 2 to the 40th, past 32
// bits, Lines holds an empty line, and Buddy names Edit2 before that object appears. A change in
// how a value is written has to be made here too.
const char* const kFxMainText =
    "object FxMain: TFxForm\n"
    "  Caption = '合同管理'\n"
    "  Font.Name = 'SimSun'\n"
    "  OnClick = FormClick\n"
    "  object Timer1: TFxTimer\n"
    "    Interval = 250\n"
    "    OnTimer = TimerFire\n"
    "  end\n"
    "  object Panel1: TFxPanel\n"
    "    Align = faTop\n"
    "    Color = fxRed\n"
    "    object Edit1: TFxEdit\n"
    "      Left = 8\n"
    "      Caption = 'it''s'\n"
    "      Font.Size = 12\n"
    "      Font.Style = [fsBold, fsItalic]\n"
    "      Big = 1099511627776\n"
    "      Ratio = 0.1\n"
    "      Scale = 1.5s\n"
    "      Stamp = 45000.5d\n"
    "      Accel = 'x'\n"
    "      Options = []\n"
    "      Data = 42\n"
    "      Lines.Strings = (\n"
    "        'a'\n"
    "        ''\n"
    "        '合同')\n"
    "      Columns = <\n"
    "        item\n"
    "          Title = 'Code'\n"
    "        end\n"
    "        item\n"
    "          Visible = False\n"
    "        end>\n"
    "      Buddy = Edit2\n"
    "      OnChange = EditChange\n"
    "      Picture = {\n"
    "        0102FF}\n"
    "      Extra = (\n"
    "        1\n"
    "        1000\n"
    "        -70000)\n"
    "    end\n"
    "  end\n"
    "  object Edit2: TFxEdit\n"
    "    Text = 'second'\n"
    "  end\n"
    "end\n";

// With no root given, the tests own the returned form and hold it in a unique_ptr. With a root
// given they ignore the result, since they already own that form. The source name turns up in
// error messages, which is why the error cases look for test.txt.
TFxForm* ReadForm(const String& text, TFxForm* root = nullptr, const String& source = "test.txt") {
  return dynamic_cast<TFxForm*>(ReadComponentFromText(root, text, source));
}

// The text of one property value after a trip through the binary form.
String Canonical(const String& value) {
  // The value is wrapped in the smallest object that can hold it. Just the two converters run here
  // and no component is read, so P need not be a real property and the value has no declared type
  // to fit.
  TStringStream in("object X: TFxEdit\n  P = " + value + "\nend\n");
  TMemoryStream bin;
  ObjectTextToBinary(&in, &bin);
  // Writing leaves the stream at its end, so it has to go back to the start before the second
  // conversion can read anything.
  bin.SetPosition(0);
  TStringStream out;
  ObjectBinaryToText(&bin, &out);
  String text = out.DataString();
  const String head = "object X: TFxEdit\n  P = ", tail = "\nend\n";
  // Output of another shape comes back marked and whole, so the comparison fails and shows what
  // was written. Otherwise the wrapper is cut off: "object X: TFxEdit\n  P = 12\nend\n" leaves
  // "12".
  if (!StartsStr(head, text) || !EndsStr(tail, text)) return "(unexpected: " + text + ")";
  return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// Gives each test registered colour names and an empty event log, and compares the number of live
// fixture objects before and after. Tests that build forms use it, so a form left behind by a
// failed read also fails the test.
class LayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Registered names let a colour be read and written as fxRed instead of a number. This runs
    // before each test of the fixture, so registering again must do no harm.
    RegisterFxColors();
    FxLog().clear();
    // The count is taken as a baseline and not assumed to be zero, so objects alive before the
    // test do not disturb the check.
    Live = FxLive();
  }
  // Runs after the test body has returned, when its unique_ptrs and stack forms are already gone.
  // A count above the baseline means a leak, one below it means something was freed twice.
  void TearDown() override { EXPECT_EQ(FxLive(), Live) << "objects leaked or freed twice"; }
  int Live = 0;
};

}  // namespace

TEST_F(LayoutTest, WritesOnlyNonDefaultValuesInDeclarationOrder) {
  std::unique_ptr<TFxForm> f(BuildFxForm());
  EXPECT_EQ(WriteComponentToText(f.get()), kFxMainText);

  TFxEdit e(nullptr);
  e.SetName("E");
  // A new edit has nothing but its name to write, since all its values are still the defaults.
  EXPECT_EQ(WriteComponentToText(&e), "object E: TFxEdit\nend\n");
  e.SetOptions({fsBold});  // the default again
  e.SetWidth(100);
  e.Font()->SetName("Tahoma");
  EXPECT_EQ(WriteComponentToText(&e), "object E: TFxEdit\nend\n");
  // An empty set is not the same as an unset property: the default is [fsBold], so Options = []
  // must be written. The three values are set as Options, Visible, Tag but come out as Tag,
  // Visible, Options, which shows that call order does not matter.
  e.SetOptions({});
  e.SetVisible(false);
  e.SetTag(3);
  EXPECT_EQ(WriteComponentToText(&e), "object E: TFxEdit\n  Tag = 3\n  Visible = False\n  Options = []\nend\n");
}

TEST_F(LayoutTest, ReadingTheTextRebuildsTheFormAndWritesItBackUnchanged) {
  std::unique_ptr<TFxForm> f(ReadForm(kFxMainText));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Name(), "FxMain");
  EXPECT_EQ(f->Caption(), "合同管理");
  EXPECT_EQ(f->Font()->Name(), "SimSun");
  // Reading also fills the form's own pointer fields with the components of the same name. The
  // assertion stops the test here, because the lines below go through these pointers.
  ASSERT_TRUE(f->Edit1 && f->Panel1 && f->Timer1);
  EXPECT_EQ(f->Timer1->Interval(), 250);
  EXPECT_EQ(f->Panel1->Color(), fxRed);
  // Nesting in the text decides the parent, while the owner is the root form whatever the depth.
  // Edit1 sits inside Panel1, so the two differ.
  EXPECT_EQ(f->Edit1->ParentComponent(), f->Panel1);
  EXPECT_EQ(f->Edit1->Owner(), f.get());
  EXPECT_EQ(f->Edit1->Caption(), "it's");
  EXPECT_EQ(f->Edit1->Lines()->Count(), 3);
  EXPECT_EQ(f->Edit1->Lines()->Strings(2), "合同");
  EXPECT_EQ(f->Edit1->Columns()->Item(0)->Title(), "Code");
  // Data takes a value of any kind, so the type must come from the text: 42 without a suffix or a
  // point arrives as an integer.
  EXPECT_EQ(VarType(f->Edit1->Data()), varInteger);

  // Handlers are bound to this form's methods.
  f->OnClick(f.get());
  f->Timer1->OnTimer(f->Timer1);
  EXPECT_EQ(f->Clicks, 1);
  EXPECT_EQ(f->Ticks, 1);

  EXPECT_EQ(WriteComponentToText(f.get()), kFxMainText);
}

// A text is converted once and kept: each later read of it builds a whole new tree, and a
// changed text under the same source name reads as changed.
TEST_F(LayoutTest, ATextReadAgainBuildsAFreshTreeAndAChangedTextReadsTheChange) {
  std::unique_ptr<TFxForm> first(ReadForm(kFxMainText));
  std::unique_ptr<TFxForm> second(ReadForm(kFxMainText));
  ASSERT_TRUE(first && second);
  // Sharing one tree between the two reads would make these pointers equal and would free the same
  // objects twice at the end.
  EXPECT_NE(first->Edit1, second->Edit1);
  EXPECT_EQ(second->Edit1->Owner(), second.get());
  EXPECT_EQ(WriteComponentToText(second.get()), kFxMainText);
  // The changed text is read under the same default source name, test.txt, so a lookup by name
  // alone would wrongly give back the 250.
  const String changed = StringReplace(kFxMainText, "Interval = 250", "Interval = 500", TReplaceFlags());
  std::unique_ptr<TFxForm> third(ReadForm(changed));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->Timer1->Interval(), 500);
  EXPECT_EQ(first->Timer1->Interval(), 250);
  // Many texts in turn: each still reads as itself.
  for (int i = 0; i < 100; ++i) {
    const String text = StringReplace(kFxMainText, "Interval = 250", "Interval = " + IntToStr(1000 + i), TReplaceFlags());
    // Three source names serve a hundred texts, so text0.txt stands for the intervals 1000, 1003,
    // 1006 and so on. Neither the name nor an earlier text under it may decide what is read.
    std::unique_ptr<TFxForm> f(ReadForm(text, nullptr, "text" + IntToStr(i % 3) + ".txt"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Timer1->Interval(), 1000 + i);
  }
  // The first text must still read correctly after a hundred others, whether its conversion was
  // kept or has to be made again.
  std::unique_ptr<TFxForm> again(ReadForm(kFxMainText));
  EXPECT_EQ(again->Timer1->Interval(), 250);
}

TEST_F(LayoutTest, OldAndLooseTextBecomesCanonical) {
  // Gathers the liberties the reader must accept: a byte order mark, CRLF line ends, missing or
  // extra spaces, a string continued with +, character codes, lower-case hex split over lines, and
  // a last line without a line break. PixelsPerInch and TextHeight are accepted but not written
  // back.
  const char* loose =
      "\xEF\xBB\xBF"
      "object FxMain : TFxForm\r\n"
      "  PixelsPerInch = 120\r\n"
      "  TextHeight = 13\r\n"
      "  Caption = 'Line one'#13#10 +\r\n"
      "     'line two'\r\n"
      "  Color = $FF\r\n"
      "  Font.Style = [ fsItalic ,fsBold ]\r\n"
      "  object Edit1:TFxEdit\r\n"
      "    Ratio = 1.50\r\n"
      "    Big = -0\r\n"
      "    Stamp = 2\r\n"
      "    Scale = 2\r\n"
      "    Accel = #65\r\n"
      "    Data = 'v'\r\n"
      "    Lines.Strings = ('a' 'b')\r\n"
      "    Text = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'\r\n"
      "    Columns = <item Width = 1 end>\r\n"
      "    Picture = {01 02\r\n 0a}\r\n"
      "  end\r\n"
      "end";
  std::unique_ptr<TFxForm> f(ReadForm(loose));
  ASSERT_TRUE(f);
  // The declared type decides the written form: $FF becomes fxRed, the integer 2 becomes 2s for
  // Scale and 2.0d for Stamp, and #65 becomes 'A'. Big = -0 reads as 0 and leaves no line. The 70
  // letters of Text break after 64, leaving 6 on the next line, and properties move into
  // declaration order.
  EXPECT_EQ(WriteComponentToText(f.get()),
            "object FxMain: TFxForm\n"
            "  Caption = 'Line one'#13#10'line two'\n"
            "  Color = fxRed\n"
            "  Font.Style = [fsBold, fsItalic]\n"
            "  object Edit1: TFxEdit\n"
            "    Ratio = 1.5\n"
            "    Scale = 2s\n"
            "    Stamp = 2.0d\n"
            "    Accel = 'A'\n"
            "    Data = 'v'\n"
            "    Text = '" + String(64, 'a') + "' +\n"
            "      'aaaaaa'\n"
            "    Lines.Strings = (\n"
            "      'a'\n"
            "      'b')\n"
            "    Columns = <\n"
            "      item\n"
            "        Width = 1\n"
            "      end>\n"
            "    Picture = {\n"
            "      01020A}\n"
            "  end\n"
            "end\n");
}

// Without a property type the text alone must keep the kind of a value: 1.0 keeps its point so
// that it is not taken for an integer, and the s, c and d suffixes stay. For the same reason [b,a]
// keeps its order here, whereas a real set property is written in the order of its elements. The
// 64-bit limits must pass without rounding, both as an integer and with four decimals.
TEST(LayoutValues, EachValueHasOneCanonicalText) {
  struct Case { String in; String out; };
  const Case cases[] = {
      {"12", "12"},
      {"-5", "-5"},
      {"+7", "7"},
      {"$FF", "255"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"0.1", "0.1"},
      {"1.50", "1.5"},
      {"1.0", "1.0"},
      {"2.5e-3", "0.0025"},
      {"1E20", "1e+20"},
      {"-0.0", "-0.0"},
      {"3.33333333333333333342e-01", "3.33333333333333333342e-01"},  // beyond a double
      {"1.5s", "1.5s"},
      {"12.34c", "12.34c"},
      {"-0.5c", "-0.5c"},
      {"7c", "7c"},
      {"922337203685477.5807c", "922337203685477.5807c"},
      {"45000.5d", "45000.5d"},
      {"'a'#13#10'b'", "'a'#13#10'b'"},
      {"'合同'", "'合同'"},
      {"#$41#66", "'AB'"},
      {"#21512", "'合'"},
      {"'x' +\n 'y' + #9", "'xy'#9"},
      {"''''", "''''"},
      {"''", "''"},
      {"True", "True"},
      {"nil", "nil"},
      {"Null", "Null"},
      {"Form2.Edit1", "Form2.Edit1"},
      {"[]", "[]"},
      {"[b,a]", "[b, a]"},
      {"()", "()"},
      {"(1 'a' (2))", "(\n    1\n    'a'\n    (\n      2))"},
      {"<>", "<>"},
      {"<item [3] A = 1 end item end>", "<\n    item [3]\n      A = 1\n    end\n    item\n    end>"},
      {"{}", "{}"},
      {"{0a 0B}", "{\n    0A0B}"},
      {"{" + String(66, 'a') + "}", "{\n    " + String(64, 'A') + "\n    AA}"},  // 32 bytes a line
      {"'" + String(65, 'z') + "'", "'" + String(64, 'z') + "' +\n    'z'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Canonical(c.in), c.out);
  }
}

TEST_F(LayoutTest, PropertiesAreSetInFileOrderAndLoadedFollowsReadOrder) {
  const char* text =
      "object FxMain: TFxForm\n"
      "  Caption = 'c'\n"
      "  object Edit1: TFxEdit\n"
      "    Caption = 'first'\n"
      "    Width = 7\n"
      "    Left = 5\n"
      "    Caption = 'again'\n"
      "    Text = 't'\n"
      "  end\n"
      "  object Panel1: TFxPanel\n"
      "    Align = faClient\n"
      "    object Edit2: TFxEdit\n"
      "      Left = 1\n"
      "    end\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TFxForm> f(ReadForm(text));
  ASSERT_TRUE(f);
  // Caption is given twice for Edit1 and both settings are logged, so repeats are neither merged
  // nor moved. The Loaded calls come after the last property of the whole tree, in the order the
  // components appear in the text, a parent before its children: Panel1, then Edit2.
  const std::vector<String> expected = {
      "FxMain.Caption", "Edit1.Caption", "Edit1.Width", "Edit1.Left", "Edit1.Caption", "Edit1.Text",
      "Panel1.Align", "Edit2.Left", "Loaded:FxMain", "Loaded:Edit1", "Loaded:Panel1", "Loaded:Edit2"};
  EXPECT_EQ(FxLog(), expected);
  EXPECT_EQ(f->Edit1->Caption(), "again");
  auto* e2 = dynamic_cast<TFxEdit*>(f->FindComponent("Edit2"));
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->ParentComponent(), f->Panel1);
  EXPECT_EQ(f->Edit1->ParentComponent(), f.get());
  for (TFxControl* c : {static_cast<TFxControl*>(f->Edit1), static_cast<TFxControl*>(f->Panel1),
                        static_cast<TFxControl*>(e2)}) {
    SCOPED_TRACE(c->Name());
    EXPECT_TRUE(c->SawLoading);
    // The loading state must still be set while Loaded runs, so that a component can tell it is
    // not yet in normal use. It is cleared afterwards, as the checks below show.
    EXPECT_TRUE(c->LoadingInLoaded);
    EXPECT_FALSE(c->ReadingInLoaded);  // reading is over when Loaded runs
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
  }
  EXPECT_FALSE(f->ComponentState().Contains(csLoading));
}

TEST_F(LayoutTest, ReferencesResolveForwardAndClearWhenTheTargetGoes) {
  const char* text =
      "object FxMain: TFxForm\n"
      "  object Edit1: TFxEdit\n"
      "    Buddy = Panel1\n"
      "  end\n"
      "  object Panel1: TFxPanel\n"
      "  end\n"
      "  object Edit2: TFxEdit\n"
      "    Buddy = Edit1\n"
      "  end\n"
      "  object Edit3: TFxEdit\n"
      "    Buddy = nil\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TFxForm> f(ReadForm(text));
  ASSERT_TRUE(f);
  auto* e2 = static_cast<TFxEdit*>(f->FindComponent("Edit2"));
  // Panel1 comes after Edit1 in the text, so this link cannot be made at the moment Buddy is read
  // and has to wait until the target exists.
  EXPECT_EQ(f->Edit1->Buddy(), f->Panel1);
  EXPECT_EQ(e2->Buddy(), f->Edit1);
  // Deleting a target must clear the pointers to it in components that live on. The order matters:
  // Edit1 is checked while it is alive and then deleted as the target of Edit2, which is held in a
  // local pointer.
  delete f->Panel1;
  EXPECT_EQ(f->Edit1->Buddy(), nullptr);
  delete f->Edit1;
  EXPECT_EQ(e2->Buddy(), nullptr);
}

TEST_F(LayoutTest, ReferencesToAnotherRootWaitUntilItExists) {
  // The count is shared by the whole program, so the checks compare with this starting value
  // instead of zero.
  const int pending = PendingReferenceCount();
  const char* a =
      "object FormA: TFxForm\n"
      "  object Edit1: TFxEdit\n"
      "    Buddy = FormB.Edit2\n"
      "  end\n"
      "end\n";
  const char* b =
      "object FormB: TFxForm\n"
      "  object Edit2: TFxEdit\n"
      "  end\n"
      "end\n";
  auto formA = std::make_unique<TFxForm>(nullptr);
  RegisterRoot(formA.get());
  ReadForm(a, formA.get());
  EXPECT_EQ(formA->Edit1->Buddy(), nullptr);
  EXPECT_EQ(PendingReferenceCount(), pending + 1);

  // The second form registers before its layout is read, as a window does.
  auto formB = std::make_unique<TFxForm>(nullptr);
  RegisterRoot(formB.get());
  // Registering alone cannot settle the reference, because the form has no name until its layout
  // is read.
  EXPECT_EQ(PendingReferenceCount(), pending + 1);
  ReadForm(b, formB.get());
  ASSERT_NE(formB->FindComponent("Edit2"), nullptr);
  EXPECT_EQ(formA->Edit1->Buddy(), formB->FindComponent("Edit2"));
  EXPECT_EQ(PendingReferenceCount(), pending);
  // Roots are found without regard to case.
  EXPECT_EQ(FindGlobalRoot("formb"), formB.get());

  // A reference into an existing root must name a component it has.
  EXPECT_THROW(ReadForm("object FormC: TFxForm\n object E: TFxEdit\n Buddy = FormB.Nope\n end\nend\n"), EReadError);

  // Written back with the root's name.
  EXPECT_NE(WriteComponentToText(formA.get()).find("Buddy = FormB.Edit2"), String::npos);

  // A second instance of a registered form gets a name of its own.
  auto formB2 = std::make_unique<TFxForm>(nullptr);
  // This form is registered while still unnamed. Its layout then asks for FormB, which is taken,
  // so the reader must choose another name and not fail or replace the first form in the lookup.
  RegisterRoot(formB2.get());
  ReadForm(b, formB2.get());
  EXPECT_EQ(formB2->Name(), "FormB_1");

  // Destroying a root has to do two things: clear references into it from other forms and take its
  // name out of the global lookup.
  formB.reset();
  EXPECT_EQ(formA->Edit1->Buddy(), nullptr);
  EXPECT_EQ(FindGlobalRoot("FormB"), nullptr);

  // A holder freed while its reference waits takes the reference with it.
  auto formD = std::make_unique<TFxForm>(nullptr);
  // No FormZ exists in this test, so the reference stays waiting. If it outlived its holder, a
  // later FormZ would be linked into freed memory.
  ReadForm("object FormD: TFxForm\n object E: TFxEdit\n Buddy = FormZ.X\n end\nend\n", formD.get());
  EXPECT_EQ(PendingReferenceCount(), pending + 1);
  formD.reset();
  EXPECT_EQ(PendingReferenceCount(), pending);
}

TEST_F(LayoutTest, AReferenceIntoAnOwnedRootIsWrittenFromThatRoot) {
  // Forms and data modules belong to the application object, which has no name.
  TComponent application(nullptr);
  // The application object owns this form and frees it at the end of the test. It is declared
  // first and so destroyed last, after formA, which holds a reference into the form.
  auto* formB = new TFxForm(&application);
  RegisterRoot(formB);
  ReadForm("object FormB: TFxForm\n  object Edit2: TFxEdit\n  end\nend\n", formB);
  auto formA = std::make_unique<TFxForm>(nullptr);
  ReadForm("object FormA: TFxForm\n  object Edit1: TFxEdit\n    Buddy = FormB.Edit2\n  end\nend\n", formA.get());
  ASSERT_EQ(formA->Edit1->Buddy(), formB->FindComponent("Edit2"));
  // The path must start at the registered root. Climbing on to the owner would reach an object
  // without a name and give a path that could not be read back.
  EXPECT_NE(WriteComponentToText(formA.get()).find("Buddy = FormB.Edit2"), String::npos);
  formA.reset();
}

TEST_F(LayoutTest, BadLayoutsNameWhatAndWhereAndLeaveNothingBehind) {
  const String head = "object FxMain: TFxForm\n  Caption = 'x'\n  object Edit1: TFxEdit\n";
  const String tail = "  end\nend\n";
  enum Kind { Read, ClassMissing, Parser };
  struct Case { const char* name; String text; Kind kind; std::vector<String> parts; };
  const Case cases[] = {
      {"unknown class", "object FxMain: TFxForm\n  Caption = 'x'\n  object Edit1: TFxNoSuch\n" + tail, ClassMissing,
       {"读取 FxMain.Edit1 时出错：找不到类 TFxNoSuch（test.txt，第 3 行）"}},
      {"unknown property", head + "    Left = 1\n    Lft = 1\n" + tail, Read,
       {"读取 FxMain.Edit1.Lft 时出错：属性 Lft 不存在（test.txt，第 5 行）"}},
      {"unknown sub-object", head + "    Fnt.Size = 1\n" + tail, Read, {"FxMain.Edit1.Fnt.Size", "属性 Fnt 不存在", "第 4 行"}},
      {"string for an integer", head + "    Left = 'abc'\n" + tail, Read,
       {"FxMain.Edit1.Left", "应为整数，却是字符串", "第 4 行"}},
      {"integer beyond 32 bits", head + "    Left = 99999999999\n" + tail, Read, {"Edit1.Left", "超出范围", "第 4 行"}},
      {"identifier for a string", head + "    Caption = Hello\n" + tail, Read, {"Edit1.Caption", "应为字符串，却是标识符"}},
      {"unknown enumeration value", head + "    Align = faMiddle\n" + tail, Read, {"Edit1.Align", "faMiddle", "第 4 行"}},
      {"unknown set element", head + "    Options = [fsBold, fsStrike]\n" + tail, Read, {"Edit1.Options", "fsStrike"}},
      {"unknown colour name", head + "    Font.Color = fxPurple\n" + tail, Read, {"Edit1.Font.Color", "fxPurple"}},
      {"missing handler", head + "    OnClick = NoSuchClick\n" + tail, Read,
       {"Edit1.OnClick", "在 TFxForm 中找不到事件处理程序 NoSuchClick", "第 4 行"}},
      {"handler of the wrong kind", head + "    OnClick = EditChange\n" + tail, Read, {"Edit1.OnClick", "EditChange"}},
      {"missing component", head + "    Left = 2\n    Buddy = Edit9\n" + tail, Read,
       {"读取 FxMain.Edit1.Buddy 时出错：找不到组件 Edit9（test.txt，第 5 行）"}},
      {"bad collection item value", head + "    Columns = <\n      item\n        Width = 'w'\n      end>\n" + tail, Read,
       {"FxMain.Edit1.Columns[0].Width", "第 6 行"}},
      {"duplicate name", head + tail.substr(0, 6) + "  object Edit1: TFxEdit\n  end\nend\n", Read,
       {"已经有名为 Edit1 的组件", "第 5 行"}},
      {"unterminated object", head + "    Left = 1\nend\n", Parser, {"对象 FxMain 没有结束", "test.txt，第 1 行"}},
      {"unterminated string", head + "    Caption = 'abc\n" + tail, Parser, {"字符串没有结束", "第 4 行"}},
      {"property after children", head + tail.substr(0, 6) + "  Color = fxRed\nend\n", Parser,
       {"属性 Color 出现在 FxMain 的子对象之后", "第 5 行"}},
      {"bad value", head + "    Left = @\n" + tail, Parser, {"应为属性值，却遇到了“@”", "第 4 行"}},
      {"text after the end", head + tail + "end\n", Parser, {"对象结束以后还有文本", "第 6 行"}},
      {"unclosed list", head + "    Lines.Strings = (\n      'a'\n", Parser, {"缺少 ')'", "第 4 行"}},
      {"odd hex digits", head + "    Picture = {012}\n" + tail, Parser, {"二进制数据中十六进制数字的个数是奇数", "第 4 行"}},
      {"empty text", "", Parser, {"应为'object'", "第 1 行"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two ways clean up differently: a root made by the reader must be freed by it, which
    // TearDown checks through the live count, while a given root must survive and be emptied.
    for (bool given : {false, true}) {
      SCOPED_TRACE(given ? "into a given root" : "root made from the class name");
      TFxForm root(nullptr);
      String msg;
      try {
        ReadForm(c.text, given ? &root : nullptr);
        ADD_FAILURE() << "no error";
      } catch (const EClassNotFound& e) {
        // Each handler checks the expected kind, so an error of the wrong class fails the case
        // even when its message fits.
        EXPECT_EQ(c.kind, ClassMissing);
        msg = e.Message();
      } catch (const EParserError& e) {
        EXPECT_EQ(c.kind, Parser);
        msg = e.Message();
      } catch (const EReadError& e) {
        EXPECT_EQ(c.kind, Read);
        msg = e.Message();
      }
      for (const String& part : c.parts) EXPECT_NE(msg.find(part), String::npos) << msg;
      EXPECT_EQ(root.ComponentCount(), 0);
      // The pointer field must be cleared along with the component, or the caller's form would
      // keep a dangling Edit1 after the failed read.
      EXPECT_EQ(root.Edit1, nullptr);
      EXPECT_FALSE(root.ComponentState().Contains(csLoading));
    }
  }
}

TEST_F(LayoutTest, AnErrorHandlerCanSkipBadValuesAndGoOn) {
  const char* text =
      "object FxMain: TFxForm\n"
      "  object Edit1: TFxEdit\n"
      "    Lft = 1\n"
      "    Align = faMiddle\n"
      "    Buddy = Edit9\n"
      "    OnClick = Missing\n"
      "    Columns = <\n"
      "      item\n"
      "        Width = 'w'\n"
      "        Title = 'kept'\n"
      "      end>\n"
      "    Left = 4\n"
      "  end\n"
      "  object Bad: TFxNoSuch\n"
      "    Left = 1\n"
      "    object Inner: TFxEdit\n"
      "    end\n"
      "  end\n"
      "  object Edit2: TFxEdit\n"
      "    Left = 6\n"
      "  end\n"
      "end\n";
  TStringStream in(text);
  TMemoryStream bin;
  // The binary form is what the reader works on, so the map made during conversion carries the
  // text lines over to its error messages.
  TTextSourceMap map;
  ObjectTextToBinary(&in, &bin, "skip.txt", &map);
  bin.SetPosition(0);
  TReader r(&bin);
  r.SetSourceMap(&map);
  std::vector<String> errors;
  r.OnError = [&](TReader*, const String& msg, bool& handled) {
    errors.push_back(msg);
    // Setting this tells the reader to drop the bad value or component and go on. In the cases
    // above, where no handler is set, the same kinds of fault end the read with an exception.
    handled = true;
  };
  std::unique_ptr<TFxForm> f(dynamic_cast<TFxForm*>(r.ReadRootComponent(nullptr)));
  ASSERT_TRUE(f);
  // Missing components are known only once the whole tree is read, so that one comes last.
  const std::vector<String> lines = {"第 3 行）", "第 4 行）", "第 6 行）", "第 9 行）", "第 14 行）", "第 5 行）"};
  ASSERT_EQ(errors.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(EndsStr(lines[i], errors[i])) << errors[i];
  EXPECT_EQ(f->Edit1->Left(), 4);
  EXPECT_EQ(f->Edit1->Columns()->Item(0)->Title(), "kept");
  EXPECT_EQ(static_cast<TFxEdit*>(f->FindComponent("Edit2"))->Left(), 6);
  // Skipping an unknown class drops its whole record, children included, although Inner is of a
  // known class. Reading must then resume exactly at Edit2, which leaves two components.
  EXPECT_EQ(f->FindComponent("Inner"), nullptr);
  EXPECT_EQ(f->ComponentCount(), 2);
}

TEST_F(LayoutTest, AMissingHandlerCanBeSuppliedByTheReader) {
  TStringStream in("object FxMain: TFxForm\n  OnClick = OldName\nend\n");
  TMemoryStream bin;
  ObjectTextToBinary(&in, &bin);
  bin.SetPosition(0);
  TReader r(&bin);
  // The handler gets the name that was not found and may supply a method. Clearing error accepts
  // it; for other names error is left as it was. Binding to the reader's root makes the call below
  // count on this form.
  r.OnFindMethod = [](TReader* reader, const String& name, TMethod& m, bool& error) {
    if (name == "OldName") {
      m = MethodAddress(reader->Root(), "FormClick");
      error = false;
    }
  };
  std::unique_ptr<TFxForm> f(dynamic_cast<TFxForm*>(r.ReadRootComponent(nullptr)));
  f->OnClick(f.get());
  EXPECT_EQ(f->Clicks, 1);
}

TEST_F(LayoutTest, LayoutsComeFromResources) {
  RegisterResource("forms\\Fx_Main.txt", std::string_view(kFxMainText));
  // Lookup ignores case, the direction of slashes and a leading slash, while the view keeps the
  // name as it was registered.
  const TResourceView* v = FindResourceData("FORMS/fx_main.TXT");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Name, "forms\\Fx_Main.txt");
  EXPECT_EQ(v->Text(), kFxMainText);
  EXPECT_TRUE(ResourceExists("/forms/FX_MAIN.txt"));
  EXPECT_EQ(LoadResourceString("forms/fx_main.txt"), kFxMainText);
  EXPECT_EQ(LoadResourceBytes("forms/fx_main.txt").size(), String(kFxMainText).size());

  std::unique_ptr<TFxForm> f(dynamic_cast<TFxForm*>(LoadLayoutResource(nullptr, "forms/fx_main.txt")));
  ASSERT_TRUE(f);
  EXPECT_EQ(WriteComponentToText(f.get()), kFxMainText);

  // A binary layout is read as it is.
  TMemoryStream bin;
  WriteComponentToBinary(f.get(), &bin);
  // The range constructor copies the stream's bytes, so the resource does not depend on bin.
  RegisterResource("forms/fx_main.bin", TBytes(static_cast<Byte*>(bin.Memory()), static_cast<Byte*>(bin.Memory()) + bin.Size()));
  std::unique_ptr<TFxForm> g(dynamic_cast<TFxForm*>(LoadLayoutResource(nullptr, "forms/fx_main.bin")));
  ASSERT_TRUE(g);
  EXPECT_EQ(WriteComponentToText(g.get()), kFxMainText);

  // Errors name the resource.
  RegisterResource("forms/broken.txt", std::string_view("object X: TFxForm\n  Colour = 1\nend\n"));
  try {
    LoadLayoutResource(nullptr, "forms/broken.txt");
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("（forms/broken.txt，第 2 行）"), String::npos) << e.Message();
  }

  // A stream keeps its data even when the resource is replaced or removed meanwhile.
  TResourceStream s("forms/fx_main.txt");
  // This is the same resource as forms\Fx_Main.txt registered above, since names are compared
  // without case or slash direction. The stream opened before must still give the old text.
  RegisterResource("forms/fx_main.txt", std::string_view("replaced"));
  UnregisterResource("forms/fx_main.txt");
  EXPECT_FALSE(ResourceExists("forms/fx_main.txt"));
  String back(static_cast<std::size_t>(s.Size()), '\0');
  s.ReadBuffer(back.data(), s.Size());
  EXPECT_EQ(back, kFxMainText);
  EXPECT_THROW(s.Write("x", 1), EStreamError);
  // Resources are registered for the whole program and not for one test, so they are removed here
  // to keep them out of later tests.
  UnregisterResource("forms/fx_main.bin");
  UnregisterResource("forms/broken.txt");
}

TEST(Resources, MissingResourcesAreNamed) {
  // Wrapping each call in a function without a result lets loaders with different return types,
  // and a constructor, share one check of the exception and its message.
  struct Case { const char* name; std::function<void()> call; };
  const Case cases[] = {
      {"stream", [] { TResourceStream s("nowhere/none.txt"); }},
      {"string", [] { LoadResourceString("nowhere/none.txt"); }},
      {"bytes", [] { LoadResourceBytes("nowhere/none.txt"); }},
      {"layout", [] { LoadLayoutResource(nullptr, "nowhere/none.txt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const EResNotFound& e) {
      EXPECT_EQ(e.Message(), "找不到资源 nowhere/none.txt");
    }
  }
  // A plain lookup answers null for a missing resource, whereas the loaders above throw.
  EXPECT_EQ(FindResourceData("nowhere/none.txt"), nullptr);
}


TEST_F(LayoutTest, RecordPrefixesSurviveTheTextAndInheritedRecordsReuseComponents) {
  const String text =
      "object FxMain: TFxForm\n"
      "  inherited Edit1: TFxEdit\n"
      "    Left = 3\n"
      "  end\n"
      "  inline Panel1: TFxPanel [2]\n"
      "  end\n"
      "  object TFxTimer\n"
      "  end\n"
      "end\n";
  TStringStream in(text);
  TMemoryStream bin;
  ObjectTextToBinary(&in, &bin);
  // The length is passed because the binary data contains zero bytes, at which a plain C string
  // would end.
  String bytes(static_cast<const char*>(bin.Memory()), static_cast<std::size_t>(bin.Size()));
  // The prefix byte comes first, then the class name and the object name, each after its length: 7
  // for TFxEdit, 5 for Edit1. The literal is split because E is a hex digit and would otherwise be
  // read as part of the \x05 escape.
  EXPECT_NE(bytes.find("\xF1\x07TFxEdit\x05" "Edit1"), String::npos);
  EXPECT_NE(bytes.find("\xF6\x02\x02\x08TFxPanel\x06Panel1"), String::npos);
  // The explicit 12 is 1 length byte, 8 letters and 3 zeros. Without it the string would stop at
  // the first zero and the check would no longer cover the empty name and lists.
  EXPECT_NE(bytes.find(String("\x08TFxTimer\x00\x00\x00", 12)), String::npos);  // no name, no properties, no children
  bin.SetPosition(0);
  TStringStream out;
  ObjectBinaryToText(&bin, &out);
  EXPECT_EQ(out.DataString(), text);

  // An inherited record reads into the component the root already has.
  TFxForm root(nullptr);
  auto* made = new TFxEdit(&root);
  made->SetName("Edit1");
  ReadForm(text, &root);
  // Edit1 was there already, so just Panel1 and the unnamed timer are added. A count of four would
  // mean the inherited record had made a second Edit1.
  EXPECT_EQ(root.ComponentCount(), 3);
  EXPECT_EQ(root.Edit1, made);
  EXPECT_EQ(made->Left(), 3);
  EXPECT_NE(root.Panel1, nullptr);
  EXPECT_EQ(root.Timer1, nullptr) << "the unnamed timer is not the Timer1 field";
}

TEST_F(LayoutTest, ComponentsPastedIntoAnotherFormKeepTheirReferences) {
  std::unique_ptr<TFxForm> f(BuildFxForm());
  TMemoryStream clip;
  TWriter w(&clip);
  w.SetRoot(f.get());
  // Each component gets its own signature, and one list end closes the whole run. Edit1 travels
  // inside Panel1 and refers to Edit2, which is written as a separate entry, so the link has to
  // hold across entries.
  for (const char* name : {"Edit2", "Panel1"}) {
    w.WriteSignature();
    w.WriteComponent(f->FindComponent(name));
  }
  w.WriteListEnd();

  TFxForm target(nullptr);
  target.SetName("Target");
  clip.SetPosition(0);
  TReader r(&clip);
  std::vector<String> told;
  // The target is passed for both roles, so pasted components end up owned by it and the outermost
  // ones have it as parent. The callback reports just those outermost ones: Edit1 arrives within
  // Panel1 and is not told.
  r.ReadComponents(&target, &target, [&](TComponent* c) { told.push_back(c->Name()); });
  EXPECT_EQ(told, (std::vector<String>{"Edit2", "Panel1"}));
  ASSERT_NE(target.Edit1, nullptr);
  EXPECT_EQ(target.Edit1->ParentComponent(), target.Panel1);
  EXPECT_EQ(target.Edit1->Buddy(), target.FindComponent("Edit2"));
  // The handler was written by name and must be bound to the form pasted into. Still pointing at
  // the source form, it would dangle once that form is gone.
  EXPECT_EQ(target.Edit1->OnChange.Target(), &target);
  EXPECT_EQ(static_cast<TFxEdit*>(target.FindComponent("Edit2"))->ParentComponent(), &target);
  EXPECT_FALSE(target.Edit1->ComponentState().Contains(csLoading));
}
