// Sets in report scripts: a set-typed published property (a text object's font style, its
// frame's sides, its restrictions) takes a single member, a set constructor, an empty set and
// a range, reads back and answers membership, in every script language; and every set-typed
// published property of every class scripts see carries the name its members are registered
// under.
#include "core/Collection.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "report/model/frxBands.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxReport.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// How each language writes the three statements the cases need. PascalScript reads a "." after
// a name as the start of a member's name, so a range between two names ([fsBold..fsItalic])
// does not compile there; its ranges are written between numbers or bracketed names.
struct TSetLanguage {
  const char* Name;
  String (*Range)(const String& Low, const String& High);
  String (*Assign)(const String& Target, const String& Value);
  String (*If)(const String& Condition, const String& Statement);
  String (*Program)(const String& Body);
};

String Dotted(const String& Low, const String& High) { return Low + ".." + High; }

const TSetLanguage kSetLanguages[] = {
    {"PascalScript", [](const String& a, const String& b) { return "(" + a + ")..(" + b + ")"; },
     [](const String& t, const String& v) { return t + " := " + v + ";\n"; },
     [](const String& c, const String& s) { return "if " + c + " then " + s; },
     [](const String& b) { return "begin\n" + b + "end."; }},
    {"C++Script", Dotted, [](const String& t, const String& v) { return t + " = " + v + ";\n"; },
     [](const String& c, const String& s) { return "if (" + c + ") " + s; },
     [](const String& b) { return "{\n" + b + "}"; }},
    {"BasicScript", Dotted, [](const String& t, const String& v) { return t + " = " + v + "\n"; },
     [](const String& c, const String& s) { return "If " + c + " Then\n" + s + "End If\n"; },
     [](const String& b) { return b; }},
    {"JScript", Dotted, [](const String& t, const String& v) { return t + " = " + v + ";\n"; },
     [](const String& c, const String& s) { return "if (" + c + ") " + s; },
     [](const String& b) { return b; }},
};

// A one-page report whose title band holds Memo1 (bold and underlined as designed), Memo2 and
// Memo3; the script's main block runs before the engine copies them onto the prepared page.
class ReportScriptSets : public ::testing::Test {
protected:
  TfrxReport Report{nullptr};
  TfrxMemoView *Memo1 = nullptr, *Memo2 = nullptr, *Memo3 = nullptr;

  void SetUp() override {
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    auto* title = new TfrxReportTitle(page);
    title->SetName("ReportTitle1");
    title->SetHeight(60);
    Memo1 = AddMemo(title, "Memo1", 0);
    Memo2 = AddMemo(title, "Memo2", 20);
    Memo3 = AddMemo(title, "Memo3", 40);
  }
  TfrxMemoView* AddMemo(TfrxComponent* Band, const char* Name, Extended Top) {
    auto* memo = new TfrxMemoView(Band);
    memo->SetName(Name);
    memo->SetText(Name);
    memo->SetBounds(0, Top, 200, 20);
    return memo;
  }
  // Prepares the report with Program as its script; false (and a failure) when it does not.
  // The report reloads its design after every run, as it does for a user, so the design's
  // objects are found anew by name first.
  bool Prepare(const char* Language, const String& Program) {
    Memo1 = dynamic_cast<TfrxMemoView*>(Report.FindObject("Memo1"));
    Memo2 = dynamic_cast<TfrxMemoView*>(Report.FindObject("Memo2"));
    Memo3 = dynamic_cast<TfrxMemoView*>(Report.FindObject("Memo3"));
    if (!Memo1 || !Memo2 || !Memo3) {
      ADD_FAILURE() << "the design lost its text objects";
      return false;
    }
    Memo1->Font()->SetStyle({fsBold, fsUnderline});
    Memo1->Frame()->SetTyp({});
    Memo1->SetRestrictions({});
    for (TfrxMemoView* m : {Memo2, Memo3}) m->Font()->SetStyle({});
    Report.SetScriptLanguage(Language);
    Report.ScriptText()->SetText(Program);
    if (Report.Prepare()) return true;
    ADD_FAILURE() << Program << "\n" << Report.Errors()->Text();
    return false;
  }
  // The object of that name on the first prepared page.
  TfrxMemoView* Prepared(const char* Name) {
    auto* pages = static_cast<TfrxPreviewPages*>(Report.PreviewPages());
    return dynamic_cast<TfrxMemoView*>(pages->GetPage(0)->FindObject(Name));
  }
};

TEST_F(ReportScriptSets, EveryLanguageWritesReadsAndTestsTheSetPropertiesOfATextObject) {
  using L = TSetLanguage;
  struct TCase {
    const char* What;
    String (*Body)(const L&);
    TFontStyles Memo1, Memo2, Memo3;
    TfrxFrameTypes Frame;
    TfrxRestrictions Restrictions;
  };
  const TFontStyles designed{fsBold, fsUnderline};
  const TCase cases[] = {
      {"a single member",
       [](const L& l) { return l.Assign("Memo1.Font.Style", "fsItalic"); },
       {fsItalic}, {}, {}, {}, {}},
      {"a set constructor",
       [](const L& l) { return l.Assign("Memo1.Font.Style", "[fsBold, fsItalic]"); },
       {fsBold, fsItalic}, {}, {}, {}, {}},
      {"an empty set",
       [](const L& l) { return l.Assign("Memo1.Font.Style", "[]"); },
       {}, {}, {}, {}, {}},
      {"a range of members",
       [](const L& l) { return l.Assign("Memo1.Font.Style", "[" + l.Range("fsItalic", "fsStrikeOut") + "]"); },
       {fsItalic, fsUnderline, fsStrikeOut}, {}, {}, {}, {}},
      {"members added up",
       [](const L& l) { return l.Assign("Memo1.Font.Style", "fsBold + fsStrikeOut"); },
       {fsBold, fsStrikeOut}, {}, {}, {}, {}},
      {"read back and tested member by member",
       [](const L& l) {
         return l.If("fsBold in Memo1.Font.Style", l.Assign("Memo2.Font.Style", "[fsBold]")) +
                l.If("fsItalic in Memo1.Font.Style", l.Assign("Memo2.Font.Style", "[fsStrikeOut]")) +
                l.If("fsUnderline in Memo1.Font.Style", l.Assign("Memo3.Font.Style", "Memo1.Font.Style"));
       },
       designed, {fsBold}, designed, {}, {}},
      {"a member tested against a set constructor",
       [](const L& l) {
         return l.If("fsItalic in [fsBold, fsItalic]", l.Assign("Memo2.Font.Style", "fsItalic")) +
                l.If("fsStrikeOut in [" + l.Range("fsBold", "fsUnderline") + "]", l.Assign("Memo3.Font.Style", "fsItalic"));
       },
       designed, {fsItalic}, {}, {}, {}},
      {"the frame's sides and the restrictions",
       [](const L& l) {
         return l.Assign("Memo1.Frame.Typ", "[ftLeft, ftBottom]") + l.Assign("Memo1.Restrictions", "rfDontMove") +
                l.If("ftBottom in Memo1.Frame.Typ", l.Assign("Memo2.Font.Style", "[fsItalic]"));
       },
       designed, {fsItalic}, {}, {ftLeft, ftBottom}, {rfDontMove}},
  };
  for (const TSetLanguage& language : kSetLanguages) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(String(language.Name) + ": " + c.What);
      const String program = language.Program(c.Body(language));
      if (!Prepare(language.Name, program)) continue;
      TfrxMemoView* memo1 = Prepared("Memo1");
      ASSERT_NE(memo1, nullptr);
      EXPECT_EQ(memo1->Font()->Style().Bits(), c.Memo1.Bits()) << program;
      EXPECT_EQ(Prepared("Memo2")->Font()->Style().Bits(), c.Memo2.Bits()) << program;
      EXPECT_EQ(Prepared("Memo3")->Font()->Style().Bits(), c.Memo3.Bits()) << program;
      EXPECT_EQ(memo1->Frame()->Typ().Bits(), c.Frame.Bits()) << program;
      EXPECT_EQ(memo1->Restrictions().Bits(), c.Restrictions.Bits()) << program;
    }
  }
}

// The same values through the other roads a set travels: a set kept in a script variable and
// read back, a set handed to a script procedure's parameter, and a set argument of a system
// function.
TEST_F(ReportScriptSets, ASetKeptInAVariableOrPassedAsAnArgumentKeepsItsMembers) {
  ASSERT_TRUE(Prepare("PascalScript",
          "var s: TFontStyles; v: Variant;\n"
          "procedure Apply(Styles: TFontStyles); begin Memo2.Font.Style := Styles; end;\n"
          "begin\n"
          "  s := [fsItalic, fsStrikeOut];\n"
          "  Memo1.Font.Style := s;\n"
          "  v := Memo1.Font.Style;\n"
          "  if fsStrikeOut in v then Apply([fsUnderline]);\n"
          "  if fsBold in v then Apply([fsBold]);\n"
          "  s := Memo2.Font.Style;\n"
          "  if fsUnderline in s then Memo3.Font.Style := s;\n"
          "end."));
  EXPECT_EQ(Prepared("Memo1")->Font()->Style(), (TFontStyles{fsItalic, fsStrikeOut}));
  EXPECT_EQ(Prepared("Memo2")->Font()->Style(), TFontStyles{fsUnderline});
  EXPECT_EQ(Prepared("Memo3")->Font()->Style(), TFontStyles{fsUnderline});
}

// A member of another set does not fit: the compile says so and names both types.
TEST_F(ReportScriptSets, AMemberOfAnotherSetIsRefusedWithBothTypeNames) {
  Report.ScriptText()->SetText("begin Memo1.Font.Style := ftLeft; end.");
  EXPECT_FALSE(Report.CompileReportScript());
  EXPECT_NE(Report.Errors()->Text().find(": 'TFontStyles', 'TfrxFrameTypes'"), String::npos)
      << Report.Errors()->Text();
}

// On a fresh object of the class: a script assigns the set property the member First alone,
// reads it back and tests it with `in`, then assigns the set constructor [First, Last]; the
// object must hold exactly those members each time. False when no object could be made.
bool RoundTrip(TClass Class, const TPropInfo& Info, int First, int Last) {
  TObject* object = Class->Create(nullptr);
  if (!object) return false;
  TfsScript s(nullptr);
  s.InstallModules();
  s.RegisterObject("Obj", object);
  s.RegisterVariable("Alone", "Variant", Null());
  s.RegisterVariable("Held", "Boolean", false);
  const String first = Info.Enum->NameOf(First), last = Info.Enum->NameOf(Last), prop = "Obj." + Info.Name;
  s.Lines()->SetText("begin\n" + prop + " := " + last + ";\nAlone := " + prop + ";\nHeld := " + last + " in " +
                     prop + ";\n" + prop + " := [" + first + ", " + last + "];\nend.");
  const bool compiled = s.CompileSource();
  EXPECT_TRUE(compiled) << s.Lines()->Text() << "\n" << s.CompileError() << " at " << s.CompileErrorPos();
  if (compiled) {
    s.RunProgram();
    const Int64 single = Int64(1) << Last, both = single | Int64(1) << First;
    EXPECT_EQ(s.LookupName("Alone")->FetchValue().AsInt64(), single) << s.Lines()->Text();
    EXPECT_TRUE(s.LookupName("Held")->FetchValue().AsBoolean()) << s.Lines()->Text();
    EXPECT_EQ(GetOrdProp(object, Info.Name), both) << s.Lines()->Text();
  }
  delete object;
  return compiled;
}

// Every class a script sees, with all modules installed: each published property of a set
// type is typed by the set's own name, and where scripts know the set's members (by the names
// of its elements) they are registered under that very name, each valued by its element's bit,
// and a script assigns such a property a member and a set constructor on an object of the class.
TEST(ReportScriptSetSweep, EverySetPropertyOfAScriptedClassCarriesTheNameItsMembersAreRegisteredUnder) {
  TfsScript s(nullptr);
  s.InstallModules();
  std::set<String> checked, registered, assigned;
  for (int i = 0; i < s.ItemCount(); ++i) {
    auto* cls = dynamic_cast<TfsClassVariable*>(s.ItemAt(i));
    if (!cls) continue;
    for (int k = 0; k < cls->MembersCount(); ++k) {
      auto* prop = dynamic_cast<TfsPropertyHelper*>(cls->Members(k));
      if (!prop || !prop->Published() || prop->PropInfo()->Kind != tkSet) continue;
      const TPropInfo& info = *prop->PropInfo();
      const String where = cls->Name() + "." + info.Name + ": " + info.TypeName;
      SCOPED_TRACE(where);
      checked.insert(cls->Name() + "." + info.Name);
      EXPECT_EQ(prop->TypeCode(), tcEnum);
      EXPECT_EQ(prop->TypeName(), info.TypeName);
      EXPECT_EQ(info.TypeName.find_first_of("<>, "), String::npos) << "a set type is known to scripts by a plain name";
      ASSERT_NE(info.Enum, nullptr);
      int first = -1, last = -1;
      for (int e = 0; e < info.Enum->Count(); ++e) {
        TfsCustomVariable* member = s.LookupName(info.Enum->NameOf(e));
        if (!member || member->TypeCode() != tcEnum) continue;
        if (first < 0) first = e;
        last = e;
        EXPECT_TRUE(SameText(member->TypeName(), info.TypeName)) << info.Enum->NameOf(e) << " is registered under "
                                                                 << member->TypeName();
        EXPECT_EQ(member->FetchValue().AsInt64(), Int64(1) << e) << info.Enum->NameOf(e);
      }
      if (first < 0) continue;
      registered.insert(info.TypeName);
      const TClass ref = cls->ClassRef();
      if (ref && !ref->IsAbstract() && !ref->InheritsFrom(TCollectionItem::StaticClass()) &&
          RoundTrip(ref, info, first, last))
        assigned.insert(cls->Name() + "." + info.Name);
    }
  }
  // The sweep reached the set properties that report scripts use, from the platform's classes
  // and the report's own.
  for (const char* p : {"TFont.Style", "TfrxFrame.Typ", "TfrxView.Restrictions", "TfrxBand.Restrictions",
                        "TButton.Anchors", "TOpenDialog.Options", "TFontDialog.Options", "TColorDialog.Options"})
    EXPECT_TRUE(checked.count(p)) << p;
  for (const char* t : {"TFontStyles", "TfrxFrameTypes", "TfrxRestrictions", "TAnchors", "TOpenOptions",
                        "TFontDialogOptions", "TColorDialogOptions"})
    EXPECT_TRUE(registered.count(t)) << t;
  for (const char* p : {"TFont.Style", "TfrxFrame.Typ", "TfrxMemoView.Restrictions", "TButton.Anchors",
                        "TOpenDialog.Options", "TColorDialog.Options"})
    EXPECT_TRUE(assigned.count(p)) << p;
}

}  // namespace
