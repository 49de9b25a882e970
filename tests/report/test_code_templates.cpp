// Event-handler templates: the stored texts, listing, finding and inserting handlers, the
// search for the main block, and empty scripts, per script language.
#include "core/Exceptions.h"
#include "core/StringList.h"
#include "report/designer/code/frxCodeUtils.h"
#include "report/common/frxRes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TextLines = std::vector<String>;

// Fixture for the handler-template tests. Its two helpers turn a script into plain values and
// back, so a test can state the whole script before and after a call.
class CodeTemplatesTest : public ::testing::Test {
protected:
  // Runs before every test, so each one finds the language templates registered, whichever test
  // runs first or alone.
  void SetUp() override { RegisterScriptTemplates(); }
  // Clears the list first, so one script object can serve several steps of a test; an empty Text
  // leaves an empty script.
  static void Fill(TStringList& List, const TextLines& Text) {
    List.Clear();
    for (const String& l : Text) List.Add(l);
  }
  // Copies the lines out so that one EXPECT_EQ compares their number, order and text together.
  static TextLines Read(const TStrings& List) {
    TextLines r;
    for (int i = 0; i < List.Count(); ++i) r.push_back(List.Strings(i));
    return r;
  }
};

}  // namespace

// A template is one string of name="value" pairs per language. An attribute that is missing, or a
// language without a template, gives an empty string, just as BasicScript's empty begin does.
TEST_F(CodeTemplatesTest, TemplateValuesOfTheFourLanguages) {
  struct Case {
    const char* Language;
    const char* Proc;
    const char* Begin;
    const char* End;
    const char* LastEnd;
  };
  const Case cases[] = {
      {"PascalScript", "procedure", "begin", "end;", "end."},
      {"C++Script", "void", "{", "}", "}"},
      {"BasicScript", "sub", "", "end sub", ""},
      {"JScript", "function", "{", "}", ""},
      {"Nope", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Language);
    EXPECT_EQ(TemplateValue(c.Language, "proc"), c.Proc);
    EXPECT_EQ(TemplateValue(c.Language, "BEGIN"), c.Begin) << "attribute names ignore case";
    EXPECT_EQ(TemplateValue(c.Language, "end"), c.End);
    EXPECT_EQ(TemplateValue(c.Language, "lastend"), c.LastEnd);
    EXPECT_EQ(TemplateValue(c.Language, "middle"), "");
  }
  EXPECT_EQ(ReportResources()->TextOf("C++Script"), "proc=\"void\" begin=\"{\" end=\"}\" lastend=\"}\"");
}

TEST_F(CodeTemplatesTest, AnAttributeCountsOnlyAtTheStartOrAfterABlank) {
  // The search for "proc" stops at its first hit, inside xproc, and does not go on to the proper
  // proc after it. Order in a template therefore matters: the C++Script text has end before
  // lastend, so a search for "end" meets the right one first.
  ReportResources()->PutText("TestLang", "xproc=\"no\" proc=\"yes\" begin=\"b\"");
  EXPECT_EQ(TemplateValue("TestLang", "proc"), "") << "the first occurrence is glued to another name";
  EXPECT_EQ(TemplateValue("TestLang", "begin"), "b");
}

TEST_F(CodeTemplatesTest, EventParametersPerLanguage) {
  struct Case {
    const char* Event;
    const char* Language;
    const char* Params;
  };
  // The text holds the parentheses and, in PascalScript, the closing semicolon, since it completes
  // the header line. An unknown event or language gives an empty string.
  const Case cases[] = {
      {"TfrxNotifyEvent", "PascalScript", "(Sender: TfrxComponent);"},
      {"TfrxCloseQueryEvent", "C++Script", "(TfrxComponent Sender, bool &CanClose)"},
      {"TfrxKeyEvent", "BasicScript", "(Sender, byref Key, Shift)"},
      {"TfrxKeyPressEvent", "JScript", "(Sender, &Key)"},
      {"TfrxMouseEvent", "PascalScript", "(Sender: TfrxComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer);"},
      {"TfrxMouseMoveEvent", "C++Script", "(TfrxComponent Sender, int Shift, int X, int Y)"},
      {"TfrxPreviewClickEvent", "BasicScript", "(Sender, Button, Shift, byref Modified)"},
      {"TfrxRunDialogsEvent", "JScript", "(&Result)"},
      {"TfrxRunDialogsEvent", "Nope", ""},
      {"TNoEvent", "PascalScript", ""},
  };
  for (const Case& c : cases) {
    // The first operand must be a String, because + cannot join two character pointers.
    SCOPED_TRACE(String(c.Event) + " " + c.Language);
    EXPECT_EQ(EventParameters(c.Event, c.Language), c.Params);
  }
}

TEST_F(CodeTemplatesTest, CompatibleProceduresMatchTheParameterTextExactly) {
  TStringList script, found;
  // Two lines match the notify event: letter case and a blank before the parenthesis do not
  // matter. Spaced fails on its second blank after the colon, Indented on its leading blank, Keys
  // on its other parameters.
  Fill(script, {"procedure Memo1OnBeforePrint(Sender: TfrxComponent);", "begin", "end;",
                "PROCEDURE Other (Sender: TfrxComponent);", "procedure Spaced(Sender:  TfrxComponent);",
                " procedure Indented(Sender: TfrxComponent);", "procedure Keys(Sender: TfrxComponent; var Key: Char);",
                "begin", "end."});
  ListCompatibleProcedures(&script, "PascalScript", "TfrxNotifyEvent", &found);
  EXPECT_EQ(Read(found), (TextLines{"Memo1OnBeforePrint", "Other"}));
  // The result list still holds the two names found before; the call must replace them, not add to
  // them.
  ListCompatibleProcedures(&script, "PascalScript", "TfrxKeyPressEvent", &found);
  EXPECT_EQ(Read(found), (TextLines{"Keys"}));
  ListCompatibleProcedures(&script, "Nope", "TfrxNotifyEvent", &found);
  EXPECT_EQ(found.Count(), 0);
  // An unknown event has empty parameter text, which must match no procedure rather than all of
  // them.
  ListCompatibleProcedures(&script, "PascalScript", "TNoEvent", &found);
  EXPECT_EQ(found.Count(), 0);
}

TEST_F(CodeTemplatesTest, FindProcedureLineByNameAtTheLineStart) {
  TStringList script;
  Fill(script, {"sub Button1OnClick(Sender)", "end sub", " sub Indented(Sender)", "end sub",
                "SUB BUTTON2ONCLICK (Sender)", "Sub Button2OnClick(Sender)"});
  struct Case {
    const char* Name;
    int Line;
  };
  const Case cases[] = {{"Button1OnClick", 0}, {"button2onclick", 5}, {"Indented", -1}, {"Missing", -1}};
  for (const Case& c : cases) EXPECT_EQ(FindProcedureLine(&script, "BasicScript", c.Name), c.Line) << c.Name;
}

TEST_F(CodeTemplatesTest, InsertionLineIsTheMainBlockOrTheScriptsEnd) {
  struct Case {
    const char* Name;
    const char* Language;
    TextLines Script;
    int Line;
  };
  const Case cases[] = {
      {"Pascal main block", "PascalScript", {"begin", "", "end."}, 0},
      {"Pascal after a procedure", "PascalScript",
       {"procedure A;", "begin", "  x := 1;", "end;", "", "begin", "  A;", "end."}, 5},
      {"Pascal: words inside strings, comments and longer names count for nothing", "PascalScript",
       {"procedure A;", "begin", "end;", "", "begin", "  Append;", "  s := 'end;';", "  // end;", "  { begin }",
        "end."},
       4},
      {"Pascal without main block", "PascalScript", {"procedure A;", "begin", "end;"}, -1},
      {"Pascal: end. on the first line", "PascalScript", {"end."}, -1},
      {"C++ nested braces", "C++Script",
       {"void f(int a)", "{", "  if (a) { g(); }", "  while (a) {", "    a--;", "  }", "}", "", "{", "  f(1);", "}"}, 8},
      {"C++ brace in a string", "C++Script", {"{", "  s = \"}\";", "}"}, 0},
      {"BasicScript: before the last line", "BasicScript", {"dim a", "a = 1"}, 1},
      {"BasicScript ending with end sub: after it", "BasicScript", {"sub A(Sender)", "end sub"}, 2},
      {"BasicScript empty", "BasicScript", {}, 0},
      {"JScript ending with a function's brace", "JScript", {"function f(Sender)", "{", "}"}, 3},
      {"unknown language", "Nope", {"a", "b"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList script;
    Fill(script, c.Script);
    EXPECT_EQ(FindInsertionLine(&script, c.Language), c.Line);
  }
}

TEST_F(CodeTemplatesTest, InsertHandlerStubWritesTheTemplateLines) {
  TStringList script;
  Fill(script, {"begin", "", "end."});
  // The result is the one-based number of the blank body line. The stub goes in at index 0, its
  // header and begin take 0 and 1, the body is index 2, so 3 is returned.
  EXPECT_EQ(InsertHandlerStub(&script, "PascalScript", "TfrxNotifyEvent", "Memo1OnBeforePrint"), 3);
  EXPECT_EQ(Read(script), (TextLines{"procedure Memo1OnBeforePrint(Sender: TfrxComponent);", "begin", "", "end;", "",
                                 "begin", "", "end."}));

  Fill(script, {"{", "}"});
  EXPECT_EQ(InsertHandlerStub(&script, "C++Script", "TfrxCloseQueryEvent", "Form1OnCloseQuery"), 3);
  EXPECT_EQ(Read(script), (TextLines{"void Form1OnCloseQuery(TfrxComponent Sender, bool &CanClose)", "{", "", "}", "",
                                 "{", "}"}));

  Fill(script, {"sub A(Sender)", "end sub"});
  // Inserted at index 2, after end sub. BasicScript's empty begin still takes a line, so two
  // blanks follow the header; the second, index 4, is the body and gives 5.
  EXPECT_EQ(InsertHandlerStub(&script, "BasicScript", "TfrxNotifyEvent", "B"), 5);
  EXPECT_EQ(Read(script), (TextLines{"sub A(Sender)", "end sub", "sub B(Sender)", "", "", "end sub", ""}));

  // With no lines at all the stub starts at index 0, and its closing blank line stays as the
  // script's last.
  Fill(script, {});
  EXPECT_EQ(InsertHandlerStub(&script, "JScript", "TfrxMouseMoveEvent", "M"), 3);
  EXPECT_EQ(Read(script), (TextLines{"function M(Sender, Shift, X, Y)", "{", "", "}", ""}));
}

TEST_F(CodeTemplatesTest, NoMainBlockRaisesAndLeavesTheScriptAlone) {
  TStringList script;
  // The only begin and end belong to procedure A, so FindInsertionLine gives -1 here and the
  // insertion has no place to go.
  Fill(script, {"procedure A;", "begin", "end;"});
  try {
    InsertHandlerStub(&script, "PascalScript", "TfrxNotifyEvent", "B");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "找不到主过程");
  }
  // The failed call must leave no part of the stub behind.
  EXPECT_EQ(Read(script), (TextLines{"procedure A;", "begin", "end;"}));
}

TEST_F(CodeTemplatesTest, EmptyScriptsPerLanguage) {
  struct Case {
    const char* Language;
    TextLines Script;
  };
  // PascalScript and C++Script start with a main block, which InsertHandlerStub needs to find its
  // place; the other two accept a handler in a script with no lines.
  const Case cases[] = {{"PascalScript", {"begin", "", "end."}},
                        {"C++Script", {"{", "", "}"}},
                        {"BasicScript", {}},
                        {"JScript", {}}};
  for (const Case& c : cases) {
    TStringList script;
    // A line already there shows that the old script is replaced, also where the new one is empty.
    script.Add("old");
    MakeEmptyScript(&script, c.Language);
    EXPECT_EQ(Read(script), c.Script) << c.Language;
  }
}
