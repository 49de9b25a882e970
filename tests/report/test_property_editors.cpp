// The object inspector's editors and lists: each editor kind through its slots on a test
// object (value text, typed text, value lists, double clicks, errors that change nothing), the
// library's own editors and vocabularies, property lists with their sets, sub-objects and
// hidden rows, lists for selections of several objects, and component editors as the designer
// drives them.
#include "DesignRegistriesKept.h"
#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/Persistent.h"
#include "core/StringList.h"
#include "gui/Colors.h"
#include "gui/Menus.h"
#include "report/model/frxClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"
#include "report/model/frxBands.h"
#include "report/model/frxShapes.h"

#include <gtest/gtest.h>

namespace {

// One published property of every kind the editors deal with.
class TPropTarget : public TPersistent {
  KELM_CLASS(TPropTarget, TPersistent)
  template <class B> static void Published(B& b) {
    // Names are published in alphabetical order except for OnChange at the end. The list test
    // expects fourteen of the fifteen as rows in this same order and OnChange left out, so a
    // property added here also changes the expected names and the counts of 14 further down.
    b.Prop("Align", &TPropTarget::Align, &TPropTarget::SetAlign);
    b.Prop("Ch", &TPropTarget::Ch, &TPropTarget::SetCh);
    b.Prop("Count", &TPropTarget::Count, &TPropTarget::SetCount);
    // The type name decides which editor a property list picks. Day and Ratio are both double, but
    // Day is published as TDate and gets the date editor, while Ratio has no name of its own and
    // gets the float editor. In the same way Shade differs from Count, both of them int.
    b.Prop("Day", &TPropTarget::Day, &TPropTarget::SetDay).Type("TDate");
    b.Prop("Flag", &TPropTarget::Flag, &TPropTarget::SetFlag);
    b.Prop("Frames", &TPropTarget::Frames, &TPropTarget::SetFrames);
    b.Prop("Key", &TPropTarget::Key, &TPropTarget::SetKey).Type("TShortCut");
    b.Prop("Next", &TPropTarget::Next, &TPropTarget::SetNext);
    b.Prop("Pointer", &TPropTarget::Pointer, &TPropTarget::SetPointer).Type("TCursor");
    b.Prop("Ratio", &TPropTarget::Ratio, &TPropTarget::SetRatio);
    b.Prop("Result", &TPropTarget::Result, &TPropTarget::SetResult).Type("TModalResult");
    b.Prop("Shade", &TPropTarget::Shade, &TPropTarget::SetShade).Type("TColor");
    b.Prop("Title", &TPropTarget::Title, &TPropTarget::SetTitle);
    b.Prop("When", &TPropTarget::When, &TPropTarget::SetWhen).Type("TDateTime");
    b.Prop("OnChange", &TPropTarget::OnChange, &TPropTarget::SetOnChange);
  }
public:
  TfrxAlign Align() const { return FAlign; }
  void SetAlign(TfrxAlign V) { FAlign = V; }
  char Ch() const { return FCh; }
  void SetCh(char V) { FCh = V; }
  int Count() const { return FCount; }
  void SetCount(int V) { FCount = V; }
  double Day() const { return FDay; }
  void SetDay(double V) { FDay = V; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool V) { FFlag = V; }
  TfrxFrameTypes Frames() const { return FFrames; }
  void SetFrames(TfrxFrameTypes V) { FFrames = V; }
  Word Key() const { return FKey; }
  void SetKey(Word V) { FKey = V; }
  TPropTarget* Next() const { return FNext; }
  void SetNext(TPropTarget* V) { FNext = V; }
  SmallInt Pointer() const { return FPointer; }
  void SetPointer(SmallInt V) { FPointer = V; }
  double Ratio() const { return FRatio; }
  void SetRatio(double V) { FRatio = V; }
  int Result() const { return FResult; }
  void SetResult(int V) { FResult = V; }
  int Shade() const { return FShade; }
  void SetShade(int V) { FShade = V; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  double When() const { return FWhen; }
  void SetWhen(double V) { FWhen = V; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& V) { FOnChange = V; }

private:
  // The tests count on these start values: a false Flag makes the first double click give True, a
  // zero Key shows as (None), and a zero When shows as empty text.
  TfrxAlign FAlign = baNone;
  char FCh = ' ';
  int FCount = 0;
  double FDay = 0, FRatio = 0, FWhen = 0;
  bool FFlag = false;
  TfrxFrameTypes FFrames;
  Word FKey = 0;
  // A plain link that this class never frees, so two objects on the stack can point at each other,
  // as the test of sub-objects needs.
  TPropTarget* FNext = nullptr;
  SmallInt FPointer = 0;
  int FResult = 0, FShade = 0;
  String FTitle;
  TNotifyEvent FOnChange;
};

}  // namespace

// Passes the builder on to the static Published of the class, so the list of properties is kept in
// one place. The unnamed namespace is closed before this line and opened again after it.
KELM_PUBLISH(TPropTarget) { Published(b); }

namespace {

// An editor of the class on one property of the object.
template <class E> std::unique_ptr<E> EditorOn(TObject* Object, const char* Property) {
  // The editor class comes from the caller and not from the registry, so a test can put an editor
  // on a property that would normally get another one, such as the time editor on Ratio. The
  // caller owns the editor. It works on the object itself, not on a copy, so the object has to
  // outlive it.
  auto e = std::make_unique<E>();
  e->AddInstance(Object, GetPropInfo(Object, Property));
  return e;
}

// The list is filled before it is read, and the names are copied in the order the editor gives
// them, so callers can check sorting as well as content.
std::vector<String> ValuesOf(TfrxPropertyEditor* E) {
  E->FillValueList();
  std::vector<String> v;
  for (int i = 0; i < E->Values()->Count(); ++i) v.push_back(E->Values()->Strings(i));
  return v;
}

// The message an editor gives for text it cannot take; nothing may change.
template <class F> String ErrorOf(F&& Action) {
  // Only Exception and its descendants are caught; anything else ends the test. When the action
  // succeeds, the fixed text comes back and cannot match the expected message, so a missing error
  // shows up as a failed comparison. That nothing changed is for the caller to check afterwards.
  try {
    Action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// Looked up by its key in the report resources, so the tests compare with whatever wording is
// loaded and not with a copy of it.
String InvalidValueText() { return ReportResources()->TextOf("prInvProp"); }

TEST(PropertyEditorTest, TheBaseEditorShowsUnknownAndHasNothingToStepThrough) {
  TPropTarget t;
  auto e = EditorOn<TfrxPropertyEditor>(&t, "Title");
  EXPECT_EQ(e->ValueText(), "(Unknown)");
  EXPECT_EQ(e->PropertyName(), "Title");
  // The bits are compared as one number. The 8 of the base editor is also part of the 11 (8 + 2 +
  // 1) expected of the enumeration editor and of the 73 (64 + 8 + 1) expected of the colour
  // editor.
  EXPECT_EQ(e->Traits().Bits(), 8u);
  e->SetItemHeight(16);
  EXPECT_EQ(e->ListExtraWidth(), 18);
  // False means that the double click did nothing; editors that step through a value list return
  // true.
  EXPECT_FALSE(e->RunEdit());
}

TEST(PropertyEditorTest, EnumerationsAndBooleansListTheirNamesAndStepOnDoubleClick) {
  TPropTarget t;
  auto flag = EditorOn<TfrxEnumProperty>(&t, "Flag");
  EXPECT_EQ(ValuesOf(flag.get()), (std::vector<String>{"False", "True"}));
  EXPECT_EQ(flag->ValueText(), "False");
  // With two names a pair of double clicks covers both cases: False steps to the next entry, True,
  // and True as the last entry wraps around to False.
  EXPECT_TRUE(flag->RunEdit());
  EXPECT_TRUE(t.Flag());
  EXPECT_TRUE(flag->RunEdit());
  EXPECT_FALSE(t.Flag());

  // Names in alphabetical order; the last steps back to the first.
  auto align = EditorOn<TfrxEnumProperty>(&t, "Align");
  EXPECT_EQ(flag->Traits().Bits(), 11u);
  std::vector<String> names = ValuesOf(align.get());
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names.front(), "baBottom");
  EXPECT_EQ(names.back(), "baWidth");
  // The value is set on the object behind the editor's back. The step still starts from it, so the
  // editor has to read the property at each double click and must not remember what it wrote last.
  // After baNone the alphabet gives baRight; baWidth is the last name and wraps to baBottom.
  t.SetAlign(baNone);
  align->RunEdit();
  EXPECT_EQ(t.Align(), baRight);
  t.SetAlign(baWidth);
  align->RunEdit();
  EXPECT_EQ(t.Align(), baBottom);
  // Names are matched without regard to case.
  align->ApplyValueText("BACLIENT");
  EXPECT_EQ(t.Align(), baClient);
  // An unknown name raises the message from the resources, and the value of the step before,
  // baClient, has to survive it.
  EXPECT_EQ(ErrorOf([&] { align->ApplyValueText("baMiddle"); }), InvalidValueText());
  EXPECT_EQ(t.Align(), baClient);
}

TEST(PropertyEditorTest, CharactersShowControlCodesAsNumbers) {
  TPropTarget t;
  auto ch = EditorOn<TfrxCharProperty>(&t, "Ch");
  struct Case {
    const char* Typed;
    char Stored;
    const char* Shown;
  };
  // A number sign starts a character code, so #65 stores A, and a single character stands for
  // itself. Empty text stores code 0. On the way back the codes 0, 9 and 32 show as numbers, so a
  // blank stays visible, while the exclamation mark, code 33, already shows as itself. That mark
  // must remain the last case, because the refusals below expect it to be still stored.
  const Case cases[] = {
      {"#65", 'A', "A"}, {"z", 'z', "z"}, {"#9", '\t', "#9"}, {"", '\0', "#0"}, {"#32", ' ', "#32"}, {"!", '!', "!"},
  };
  for (const Case& c : cases) {
    ch->ApplyValueText(c.Typed);
    EXPECT_EQ(t.Ch(), c.Stored) << c.Typed;
    EXPECT_EQ(ch->ValueText(), c.Shown) << c.Typed;
  }
  // Three ways to be wrong: two characters without a number sign, a number sign with no number
  // after it, and a character followed by a digit. None of them may be cut down to its first
  // character.
  for (const char* bad : {"AB", "#x", "x1"}) {
    EXPECT_EQ(ErrorOf([&] { ch->ApplyValueText(bad); }), InvalidValueText()) << bad;
    EXPECT_EQ(t.Ch(), '!') << bad;
  }
}

TEST(PropertyEditorTest, NumbersTakeTheirPlatformSyntaxAndRefuseTheRest) {
  TPropTarget t;
  auto count = EditorOn<TfrxIntegerProperty>(&t, "Count");
  // The dollar sign marks hexadecimal input: 1F is 1 * 16 + 15 = 31. The value is shown in decimal
  // whichever way it was typed.
  count->ApplyValueText("$1F");
  EXPECT_EQ(t.Count(), 31);
  EXPECT_EQ(count->ValueText(), "31");
  // Numbers fail with the conversion error of the runtime and not with the resource message, so
  // the exception type is checked here and not the text.
  EXPECT_THROW(count->ApplyValueText("12a"), EConvertError);
  EXPECT_EQ(t.Count(), 31);

  auto ratio = EditorOn<TfrxFloatProperty>(&t, "Ratio");
  for (const char* typed : {"0,5", "0.5", " 0 .5"}) {
    // Reset on each round; otherwise a text that stored nothing would pass on the 0.5 left by the
    // round before. Comma and point both work as decimal sign, and blanks are dropped even inside
    // the number.
    t.SetRatio(0);
    ratio->ApplyValueText(typed);
    EXPECT_DOUBLE_EQ(t.Ratio(), 0.5) << typed;
  }
  EXPECT_EQ(ratio->ValueText(), "0.5");
  EXPECT_THROW(ratio->ApplyValueText("x"), EConvertError);
  EXPECT_DOUBLE_EQ(t.Ratio(), 0.5);
}

TEST(PropertyEditorTest, ColoursShowNamesOrEightHexDigits) {
  TPropTarget t;
  auto shade = EditorOn<TfrxColorProperty>(&t, "Shade");
  EXPECT_EQ(shade->Traits().Bits(), 73u);
  t.SetShade(0x123456);
  // A value without a name is padded to eight hexadecimal digits; one with a name, like clBtnFace
  // below, shows the name.
  EXPECT_EQ(shade->ValueText(), "$00123456");
  t.SetShade(clBtnFace);
  EXPECT_EQ(shade->ValueText(), "clBtnFace");
  shade->ApplyValueText("clSkyBlue");
  EXPECT_EQ(t.Shade(), 0xF0CAA6);
  shade->ApplyValueText("255");
  EXPECT_EQ(t.Shade(), 255);
  // A colour name outside the vocabulary is treated as a number that cannot be read, hence the
  // conversion error, and the 255 typed before stays.
  EXPECT_THROW(shade->ApplyValueText("clPink"), EConvertError);
  EXPECT_EQ(t.Shade(), 255);
  std::vector<String> names = ValuesOf(shade.get());
  // An assertion that stops the test, since the spots below index up to 51, the last of the 52
  // names.
  ASSERT_EQ(names.size(), 52u);
  // Table order, not sorted.
  const std::pair<int, const char*> spots[] = {{0, "clBlack"},   {15, "clWhite"},   {19, "clMedGray"},
                                               {29, "clDefault"}, {45, "clNone"},   {51, "clWindowText"}};
  for (auto [at, name] : spots) EXPECT_EQ(names[std::size_t(at)], name);
}

TEST(PropertyEditorTest, NamedIntegersUseTheirVocabularies) {
  TPropTarget t;
  auto result = EditorOn<TfrxModalResultProperty>(&t, "Result");
  struct Case {
    const char* Typed;
    int Stored;
    const char* Shown;
  };
  // Typed text is tried as a name in any case and as a number. A number that has a name is shown
  // by it, so 10 comes back as mrYesToAll, while 11 and -1 have none and stay numbers. Empty text
  // stores 0, which shows as mrNone.
  const Case results[] = {{"mrok", 1, "mrOk"}, {"11", 11, "11"}, {"", 0, "mrNone"}, {"-1", -1, "-1"}, {"10", 10, "mrYesToAll"}};
  for (const Case& c : results) {
    result->ApplyValueText(c.Typed);
    EXPECT_EQ(t.Result(), c.Stored) << c.Typed;
    EXPECT_EQ(result->ValueText(), c.Shown) << c.Typed;
  }
  std::vector<String> modal = ValuesOf(result.get());
  ASSERT_EQ(modal.size(), 11u);
  EXPECT_EQ(modal[2], "mrCancel");  // table order

  auto pointer = EditorOn<TfrxCursorProperty>(&t, "Pointer");
  // The name typed need not be the name shown: crSize stores -22, and -22 is shown as crSizeAll.
  const Case cursors[] = {{"crSize", -22, "crSizeAll"}, {"crHandPoint", -21, "crHandPoint"}, {"5", 5, "5"}};
  for (const Case& c : cursors) {
    pointer->ApplyValueText(c.Typed);
    EXPECT_EQ(t.Pointer(), c.Stored) << c.Typed;
    EXPECT_EQ(pointer->ValueText(), c.Shown) << c.Typed;
  }
  std::vector<String> cursorNames = ValuesOf(pointer.get());
  EXPECT_EQ(cursorNames.size(), 22u);
  // Cursor names come sorted without regard to case, unlike the modal results above and the
  // colours, which keep the order of their tables.
  EXPECT_TRUE(std::is_sorted(cursorNames.begin(), cursorNames.end(),
                             [](const String& a, const String& b) { return CompareText(a, b) < 0; }));

  EXPECT_EQ(CharsetIdents().size(), 18u);
  // The same pair, 134 and GB2312_CHARSET, is used again by the font sub-row in the property list
  // tests.
  EXPECT_EQ(CharsetIdents()[7].Value, 134);
  EXPECT_STREQ(CharsetIdents()[7].Name, "GB2312_CHARSET");
}

TEST(PropertyEditorTest, ShortCutsOfferNoneAndTheHundredAndEightChoices) {
  TPropTarget t;
  auto key = EditorOn<TfrxShortCutProperty>(&t, "Key");
  EXPECT_EQ(key->ValueText(), "(None)");
  std::vector<String> values = ValuesOf(key.get());
  // One entry for no shortcut and 108 keys: 26 letters with Ctrl, 26 with Ctrl+Alt, four runs of
  // 12 function keys, and 8 entries from Ins on; 26 + 26 + 48 + 8 = 108. Most spots below are the
  // first entry of a run, so a run that grows or shrinks moves the ones after it.
  ASSERT_EQ(values.size(), 109u);
  const std::pair<int, const char*> spots[] = {{0, "(None)"},        {1, "Ctrl+A"},        {26, "Ctrl+Z"},
                                               {27, "Ctrl+Alt+A"},   {53, "F1"},           {65, "Ctrl+F1"},
                                               {77, "Shift+F1"},     {89, "Shift+Ctrl+F1"}, {101, "Ins"},
                                               {107, "Alt+BkSp"},    {108, "Shift+Alt+BkSp"}};
  for (auto [at, text] : spots) EXPECT_EQ(values[std::size_t(at)], text) << at;
  key->ApplyValueText("Ctrl+Del");
  EXPECT_EQ(t.Key(), scCtrl | VK_DELETE);
  EXPECT_EQ(key->ValueText(), "Ctrl+Del");
  // Ctrl+Del sits at index 106, just before Alt+BkSp at 107, so this also ties the typed text to
  // its place in the list.
  key->RunEdit();  // the entry after Ctrl+Del
  EXPECT_EQ(key->ValueText(), "Alt+BkSp");
  key->ApplyValueText("(none)");
  EXPECT_EQ(t.Key(), 0);
  // Text that names no key raises nothing here, unlike the enumeration and character editors; Key
  // is 0 afterwards.
  key->ApplyValueText("Ctrl+Nothing");
  EXPECT_EQ(t.Key(), 0);
}

TEST(PropertyEditorTest, DatesShowNothingForZeroAndEmptyTextStoresZero) {
  TPropTarget t;
  auto when = EditorOn<TfrxDateTimeProperty>(&t, "When");
  EXPECT_EQ(when->ValueText(), "");
  TDateTime moment = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);
  // The text is made by the same function the editor's output is compared with, so the test does
  // not depend on the date format of the machine.
  when->ApplyValueText(DateTimeToStr(moment));
  // A date is counted in days, so the tolerance of 1e-6 is about 0.09 seconds. It absorbs the
  // rounding on the way through text, yet a value one second off would fail.
  EXPECT_NEAR(t.When(), moment, 1e-6);
  EXPECT_EQ(when->ValueText(), DateTimeToStr(moment));
  when->ApplyValueText("");
  EXPECT_EQ(t.When(), 0);
  EXPECT_THROW(when->ApplyValueText("not a date"), EConvertError);
  EXPECT_EQ(t.When(), 0);

  auto day = EditorOn<TfrxDateProperty>(&t, "Day");
  day->ApplyValueText(DateToStr(EncodeDate(2026, 12, 11)));
  EXPECT_EQ(t.Day(), EncodeDate(2026, 12, 11));
  EXPECT_EQ(day->ValueText(), DateToStr(EncodeDate(2026, 12, 11)));
  // The test class has no time property, so the plain double Ratio stands in. A time is a fraction
  // of a day, which makes twelve o'clock exactly 0.5.
  auto time = EditorOn<TfrxTimeProperty>(&t, "Ratio");
  time->ApplyValueText(TimeToStr(EncodeTime(12, 0, 0, 0)));
  EXPECT_DOUBLE_EQ(t.Ratio(), 0.5);
}

// ---------------------------------------------------------------- property lists

std::vector<String> RowNames(const TfrxPropertyList* L) {
  // Only the rows of this list are named; the rows of an expanded set or sub-object have a list of
  // their own, reached through SubProperties.
  std::vector<String> names;
  for (int i = 0; i < L->Count(); ++i) names.push_back(L->ItemAt(i)->Editor()->PropertyName());
  return names;
}

TEST(PropertyListTest, RowsComeByNameWithTheEditorOfTheirKindAndNoMethods) {
  TPropTarget t;
  TfrxPropertyList list(nullptr);
  list.AssignObject(&t);
  EXPECT_EQ(list.Component(), &t);
  EXPECT_EQ(RowNames(&list), (std::vector<String>{"Align", "Ch", "Count", "Day", "Flag", "Frames", "Key", "Next",
                                                  "Pointer", "Ratio", "Result", "Shade", "Title", "When"}));
  struct Case {
    const char* Name;
    TClass Editor;
  };
  // Classes are compared exactly, so a descendant of the expected editor would fail. Entries such
  // as Day, Key and Shade get their editor by the published type name, the others by the kind of
  // the value.
  const Case cases[] = {
      {"Align", TfrxEnumProperty::StaticClass()},         {"Ch", TfrxCharProperty::StaticClass()},
      {"Count", TfrxIntegerProperty::StaticClass()},      {"Day", TfrxDateProperty::StaticClass()},
      {"Frames", TfrxSetProperty::StaticClass()},         {"Key", TfrxShortCutProperty::StaticClass()},
      {"Next", TfrxClassProperty::StaticClass()},         {"Pointer", TfrxCursorProperty::StaticClass()},
      {"Ratio", TfrxFloatProperty::StaticClass()},        {"Result", TfrxModalResultProperty::StaticClass()},
      {"Shade", TfrxColorProperty::StaticClass()},        {"Title", TfrxStringProperty::StaticClass()},
      {"When", TfrxDateTimeProperty::StaticClass()},
  };
  for (const Case& c : cases) {
    TfrxPropertyItem* item = list.Find(c.Name);
    ASSERT_NE(item, nullptr) << c.Name;
    EXPECT_EQ(item->Editor()->ClassType(), c.Editor) << c.Name;
  }
  // A list filled again starts afresh.
  list.AssignObject(&t);
  // Still 14 and not 28: assigning an object drops the rows of the one before, even if it is the
  // same object.
  EXPECT_EQ(list.Count(), 14);
}

TEST(PropertyListTest, SetsExpandIntoOneRowPerElement) {
  TfrxFrame frame;
  frame.SetTyp({ftLeft, ftTop});
  TfrxPropertyList list(nullptr);
  list.AssignObject(&frame);
  TfrxPropertyItem* typ = list.Find("Typ");
  ASSERT_NE(typ, nullptr);
  EXPECT_EQ(typ->Editor()->ValueText(), "[ftLeft,ftTop]");
  TfrxPropertyList* rows = typ->SubProperties();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->Parent(), &list);
  // Element rows carry the names of the elements as their property names, and all four are listed
  // whether or not they are in the set; membership is the True or False value of the row.
  EXPECT_EQ(RowNames(rows), (std::vector<String>{"ftLeft", "ftRight", "ftTop", "ftBottom"}));
  std::vector<String> shown;
  for (int i = 0; i < rows->Count(); ++i) shown.push_back(rows->ItemAt(i)->Editor()->ValueText());
  EXPECT_EQ(shown, (std::vector<String>{"True", "False", "True", "False"}));
  // A double click on an element row toggles the element.
  rows->ItemAt(1)->Editor()->RunEdit();
  // The set starts as left and top. The double click on row 1 added ftRight, and False on row 0
  // takes ftLeft out, which leaves right and top. Each row changes its own element and keeps the
  // rest of the set.
  rows->ItemAt(0)->Editor()->ApplyValueText("false");
  EXPECT_EQ(frame.Typ(), (TfrxFrameTypes{ftRight, ftTop}));
  // The row of the whole set follows edits made in its element rows without being filled again.
  EXPECT_EQ(typ->Editor()->ValueText(), "[ftRight,ftTop]");
  // An element row takes only the names of a Boolean, so yes is refused and the set stays as it
  // was.
  EXPECT_EQ(ErrorOf([&] { rows->ItemAt(2)->Editor()->ApplyValueText("yes"); }), InvalidValueText());
  EXPECT_EQ(frame.Typ(), (TfrxFrameTypes{ftRight, ftTop}));
  frame.SetTyp({});
  EXPECT_EQ(typ->Editor()->ValueText(), "[]");
}

TEST(PropertyListTest, SubObjectsExpandOnceAndEmptyOnesNotAtAll) {
  TPropTarget a, b;
  TfrxPropertyList alone(nullptr);
  alone.AssignObject(&a);
  TfrxPropertyItem* next = alone.Find("Next");
  ASSERT_NE(next, nullptr);
  // The text is the class name in parentheses and appears even while the reference is null.
  EXPECT_EQ(next->Editor()->ValueText(), "(TPropTarget)");
  EXPECT_EQ(next->SubProperties(), nullptr);  // holds nothing: no expansion

  // a -> b -> a: b's rows are listed under a, and a's own row under b stops there.
  a.SetNext(&b);
  b.SetNext(&a);
  TfrxPropertyList list(nullptr);
  list.AssignObject(&a);
  TfrxPropertyList* ofB = list.Find("Next")->SubProperties();
  ASSERT_NE(ofB, nullptr);
  EXPECT_EQ(ofB->Component(), &b);
  EXPECT_EQ(ofB->Count(), 14);
  // The Next of b leads back to a, which is already open above it. Without this stop the two
  // objects would expand into each other without end.
  EXPECT_EQ(ofB->Find("Next")->SubProperties(), nullptr);
  // Editing through the sub-row reaches b.
  ofB->Find("Title")->Editor()->ApplyValueText("bee");
  EXPECT_EQ(b.Title(), "bee");
  // The title of a stays empty, which shows that the sub-row wrote to b and not to the object at
  // the top of the list.
  EXPECT_EQ(a.Title(), "");
}

TEST(PropertyListTest, RegisteredEditorsAndHiddenRowsApply) {
  TfrxReport report(nullptr);
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  auto* memo = new TfrxMemoView(band);
  memo->SetName("Memo1");
  TfrxPropertyList list(nullptr);
  list.AssignObject(memo);
  struct Case {
    const char* Name;
    TClass Editor;
  };
  // Here the properties of a real report object get their editors: the component name, the colour,
  // the font and the cursor through registered type names, and the reference to another object as
  // a component property.
  const Case cases[] = {
      {"Name", TfrxNameProperty::StaticClass()},   {"Color", TfrxColorProperty::StaticClass()},
      {"Font", TfrxFontProperty::StaticClass()},   {"Cursor", TfrxCursorProperty::StaticClass()},
      {"FlowTo", TfrxComponentProperty::StaticClass()},
  };
  for (const Case& c : cases) {
    TfrxPropertyItem* item = list.Find(c.Name);
    ASSERT_NE(item, nullptr) << c.Name;
    EXPECT_EQ(item->Editor()->ClassType(), c.Editor) << c.Name;
  }
  TfrxPropertyList* font = list.Find("Font")->SubProperties();
  ASSERT_NE(font, nullptr);
  // The same property name gets different editors by its owner: Name of the memo is a component
  // name, while Name inside a font is a font name, because that entry is registered for TFont
  // only.
  EXPECT_EQ(font->Find("Name")->Editor()->ClassType(), TfrxFontNameProperty::StaticClass());
  EXPECT_EQ(font->Find("Charset")->Editor()->ClassType(), TfrxFontCharsetProperty::StaticClass());
  // Changed after the rows were made, and the sub-row still shows the new value, since it reads
  // the font when asked.
  memo->Font()->SetCharset(134);
  EXPECT_EQ(font->Find("Charset")->Editor()->ValueText(), "GB2312_CHARSET");

  // Hiding a set hides its element rows with it; hiding on a class leaves other classes alone.
  HideProperties(TfrxMemoView::StaticClass(), "Restrictions;TagStr");
  // The names are hidden for the class, not in this list, so the object is assigned again to build
  // the rows anew.
  list.AssignObject(memo);
  EXPECT_EQ(list.Find("Restrictions"), nullptr);
  EXPECT_EQ(list.Find("TagStr"), nullptr);
  // Declared after the report, so it is destroyed before the band it was created on; the list made
  // after it goes earlier still.
  TfrxPictureView picture(band);
  TfrxPropertyList other(nullptr);
  other.AssignObject(&picture);
  ASSERT_NE(other.Find("Restrictions"), nullptr);
  // The picture keeps its row and the four element rows under it, although both classes have a
  // property of this name.
  EXPECT_EQ(other.Find("Restrictions")->SubProperties()->Count(), 4);
}

TEST(PropertyListTest, ReferencesOfferTheObjectsOfThePageAndFindThemInTheReport) {
  TfrxReport report(nullptr);
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  auto* m1 = new TfrxMemoView(band);
  m1->SetName("Memo1");
  auto* m2 = new TfrxMemoView(band);
  m2->SetName("Memo2");
  auto* m3 = new TfrxMemoView(band);
  m3->SetName("Amemo");
  auto* line = new TfrxLineView(band);
  line->SetName("Line1");
  auto flow = EditorOn<TfrxComponentProperty>(m1, "FlowTo");
  EXPECT_EQ(ValuesOf(flow.get()), (std::vector<String>{"Amemo", "Memo2"}));  // sorted, itself and the line left out
  flow->ApplyValueText("memo2");
  EXPECT_EQ(m1->FlowTo(), m2);
  EXPECT_EQ(flow->ValueText(), "Memo2");
  // Line1 exists in the report but is not an object FlowTo accepts, and Nobody does not exist at
  // all. Both give the same message, and the reference to the second memo is kept.
  for (const char* bad : {"Line1", "Nobody"}) {
    EXPECT_EQ(ErrorOf([&] { flow->ApplyValueText(bad); }), InvalidValueText()) << bad;
    EXPECT_EQ(m1->FlowTo(), m2) << bad;
  }
  // Empty text is not an error for a reference; it clears it.
  flow->ApplyValueText("");
  EXPECT_EQ(m1->FlowTo(), nullptr);
  // An object outside any report offers nothing.
  TfrxMemoView loose(nullptr);
  auto none = EditorOn<TfrxComponentProperty>(&loose, "FlowTo");
  EXPECT_TRUE(ValuesOf(none.get()).empty());
  EXPECT_EQ(ErrorOf([&] { none->ApplyValueText("Memo1"); }), InvalidValueText());
}

TEST(PropertyListTest, ASelectionSharesItsMultiSelectRowsAndWritesAllObjects) {
  // An empty selection yields no list at all rather than a list without rows, so callers have to
  // check for null.
  EXPECT_EQ(BuildCommonPropertyList({}, nullptr), nullptr);
  TfrxReport report(nullptr);
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  auto* m1 = new TfrxMemoView(band);
  m1->SetName("Memo1");
  auto* m2 = new TfrxMemoView(band);
  m2->SetName("Memo2");
  auto* line = new TfrxLineView(band);
  line->SetName("Line1");

  std::unique_ptr<TfrxPropertyList> one = BuildCommonPropertyList({m1}, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one->Find("Name"), nullptr);  // one object: every row

  std::unique_ptr<TfrxPropertyList> both = BuildCommonPropertyList({m1, m2}, nullptr);
  ASSERT_NE(both, nullptr);
  EXPECT_NE(both->Find("Font"), nullptr);
  // Name drops out as soon as two objects are selected. An edit in the common list goes to every
  // selected object, as the colour below shows, and one name cannot serve two components.
  EXPECT_EQ(both->Find("Name"), nullptr);
  both->Find("Color")->Editor()->ApplyValueText("clRed");
  EXPECT_EQ(m1->Color(), clRed);
  EXPECT_EQ(m2->Color(), clRed);
  // Sub-rows reach both objects too.
  both->Find("Font")->SubProperties()->Find("Size")->Editor()->ApplyValueText("14");
  EXPECT_EQ(m1->Font()->Size(), 14);
  EXPECT_EQ(m2->Font()->Size(), 14);

  // A memo and a line share only what both have.
  std::unique_ptr<TfrxPropertyList> mixed = BuildCommonPropertyList({m1, line}, nullptr);
  // A row has to exist in both classes: the line has no Memo property, so that row is gone, while
  // ShiftMode is common to both and is written to both.
  EXPECT_EQ(mixed->Find("Memo"), nullptr);
  ASSERT_NE(mixed->Find("ShiftMode"), nullptr);
  mixed->Find("ShiftMode")->Editor()->ApplyValueText("smDontShift");
  EXPECT_EQ(m1->ShiftMode(), smDontShift);
  EXPECT_EQ(line->ShiftMode(), smDontShift);
}

// ---------------------------------------------------------------- component editors

// Records what the designer asked of it.
struct TProbeEditor : TfrxComponentEditor {
  using TfrxComponentEditor::TfrxComponentEditor;
  // Shared by all instances, because each action of the designer makes its own editor and drops
  // it; a record kept in the object would be lost with it. The test has to clear it before it
  // starts.
  static inline std::vector<String> Calls;
  bool HasOwnEditor() override { return true; }
  bool OpenEditor() override {
    Calls.push_back("open");
    return true;
  }
  void BuildMenu() override {
    // The arguments are the caption, the tag that comes back in RunMenuItem, and the check mark.
    // The two items differ in all three, so a mix-up shows in the menu.
    AppendMenuItem("First", 3, true);
    AppendMenuItem("Second", 4, false);
  }
  bool RunMenuItem(int Tag, bool Checked) override {
    // Notes whether the editor holds a menu while it runs an item. The result is true for tag 3
    // alone, so the test can see that the caller passes it through.
    Calls.push_back("run " + IntToStr(Tag) + (Checked ? " on" : " off") + (Menu() ? " menu" : ""));
    return Tag == 3;
  }
};

TEST(ComponentEditorTest, TheDesignerUsesAFreshEditorPerAction) {
  TProbeEditor::Calls.clear();
  TDesignRegistriesKept keep;
  // Shapes have no editor of their own, so the exact entry registered here is theirs.
  ComponentEditorRegistry().RegisterEditorClass(TfrxShapeView::StaticClass(), ComponentEditorClassOf<TProbeEditor>());
  TfrxReport report(nullptr);
  TfrxShapeView sys(&report);
  TMenu menu(nullptr);
  EXPECT_TRUE(BuildComponentMenu(nullptr, &sys, &menu));
  ASSERT_EQ(menu.Items()->Count(), 2);
  EXPECT_EQ(menu.Items()->Items(0)->Caption(), "First");
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 3);
  EXPECT_TRUE(menu.Items()->Items(0)->Checked());
  EXPECT_FALSE(menu.Items()->Items(1)->Checked());
  // The items belong to the menu handed in, not to the editor that appended them, so they remain
  // after that editor is gone.
  EXPECT_EQ(menu.Items()->Items(1)->Owner(), &menu);
  EXPECT_TRUE(OpenComponentEditor(nullptr, &sys));
  // The check state is the one given by the caller: item 3 was built checked and still runs as
  // off.
  EXPECT_TRUE(RunComponentMenuItem(nullptr, &sys, 3, false));
  EXPECT_FALSE(RunComponentMenuItem(nullptr, &sys, 4, true));
  // No entry ends in menu, so the editor that runs an item is not the one that built the menu.
  // Building leaves no record, which is why the list begins with open.
  EXPECT_EQ(TProbeEditor::Calls, (std::vector<String>{"open", "run 3 off", "run 4 on"}));
  // Objects no entry covers get nothing.
  TfrxDialogPage page(&report);
  TMenu empty(nullptr);
  // False tells the caller there is no editor for the object, and the menu is left without items.
  EXPECT_FALSE(BuildComponentMenu(nullptr, &page, &empty));
  EXPECT_EQ(empty.Items()->Count(), 0);
  EXPECT_FALSE(OpenComponentEditor(nullptr, &page));
}

}  // namespace

namespace {

TEST(PropertyEditorRegistryStartTest, TheLibrarysOwnEditorsComeFirstInTheirOrder) {
  const TfrxPropertyEditorCollection& reg = PropertyEditorRegistry();
  struct Row {
    const char* Type;
    TClass Owner;
    const char* Name;
    TClass Editor;
  };
  // A null owner and an empty property name leave the entry open to any class and any property of
  // that type; this is how the TColor entry serves both Shade and the Color of a memo. The two
  // TFont entries are narrowed to one class and one name.
  const Row rows[] = {
      {"TComponentName", nullptr, "Name", TfrxNameProperty::StaticClass()},
      {"TColor", nullptr, "", TfrxColorProperty::StaticClass()},
      {"TFont", nullptr, "", TfrxFontProperty::StaticClass()},
      {"String", TFont::StaticClass(), "Name", TfrxFontNameProperty::StaticClass()},
      {"Integer", TFont::StaticClass(), "Charset", TfrxFontCharsetProperty::StaticClass()},
      {"TModalResult", nullptr, "", TfrxModalResultProperty::StaticClass()},
      {"TShortCut", nullptr, "", TfrxShortCutProperty::StaticClass()},
      {"TCursor", nullptr, "", TfrxCursorProperty::StaticClass()},
      {"TDateTime", nullptr, "", TfrxDateTimeProperty::StaticClass()},
      {"TDate", nullptr, "", TfrxDateProperty::StaticClass()},
      {"TTime", nullptr, "", TfrxTimeProperty::StaticClass()},
  };
  // At least 11, since further editors may be registered behind these. The check stops the test
  // before the loop could read past the end. The 11 here and in the loop is the number of rows
  // above, so all three change together.
  ASSERT_GE(reg.Count(), 11);
  for (int i = 0; i < 11; ++i) {
    const TfrxPropertyEditorItem& item = reg.ItemAt(i);
    EXPECT_EQ(item.PropertyType, rows[i].Type) << i;
    EXPECT_EQ(item.OwnerClass, rows[i].Owner) << i;
    EXPECT_EQ(item.PropertyName, rows[i].Name) << i;
    EXPECT_EQ(item.EditorClass, rows[i].Editor) << i;
  }
}

}  // namespace
