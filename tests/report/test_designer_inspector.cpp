// The object inspector over a report's objects, driven offscreen with real keys and mouse:
// rows of one and of several objects, the remembered row, descriptions, typed, toggled and
// picked values, a value refused by one object of several, the object combo box, the split
// line, the drop-down's reopen guard, and rows drawn again only where they change.
#include "DesignerFixture.h"
#include "GuiTestUtil.h"
#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/GraphicsObjects.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "gui/ListCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/Clipbrd.h"
#include "gui/Window.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/dialogs/frxEditFrame.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designtime/frxPropertyList.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtGui/QPainter>

#include <algorithm>
#include <functional>

using namespace designer_test;
using namespace guitest;

namespace {

// A report object with one property no description covers and that one object can refuse.
class TInspTarget : public TfrxView {
  KELM_CLASS(TInspTarget, TfrxView)
  template <class B> static void Published(B& b) { b.Prop("Foo", &TInspTarget::Foo, &TInspTarget::SetFoo); }
public:
  explicit TInspTarget(TComponent* AOwner) : TfrxView(AOwner) {}
  int Foo() const { return FFoo; }
  void SetFoo(int Value) {
    if (Refuse && Value != 0) throw Exception("Foo refused");
    FFoo = Value;
  }
  bool Refuse = false;

private:
  int FFoo = 0;
};

// A report object whose sub-object can be replaced by a new one, as a setter may do.
class TSwappingTarget : public TfrxView {
  KELM_CLASS(TSwappingTarget, TfrxView)
  template <class B> static void Published(B& b) { b.Prop("Pen", &TSwappingTarget::Pen, &TSwappingTarget::SetPen); }
public:
  explicit TSwappingTarget(TComponent* AOwner) : TfrxView(AOwner) {}
  TFont* Pen() const { return FPen.get(); }
  void SetPen(TFont* Value) { FPen->Assign(Value); }
  void ReplacePen() {
    auto pen = std::make_unique<TFont>();
    pen->Assign(FPen.get());
    FPen = std::move(pen);
  }

private:
  std::unique_ptr<TFont> FPen = std::make_unique<TFont>();
};

}  // namespace

KELM_PUBLISH(TInspTarget) { Published(b); }
KELM_PUBLISH(TSwappingTarget) { Published(b); }

namespace {

class InspectorTest : public DesignerDialogsTest {
protected:
  void SetUp() override {
    DesignerDialogsTest::SetUp();
    RegisterDesignerEditors();
    Memo2 = new TfrxMemoView(Band);
    Memo2->SetName("Memo2");
    Memo2->SetLeft(40);
    Line = new TfrxLineView(Band);
    Line->SetName("Line1");
    Picture = new TfrxPictureView(Band);
    Picture->SetName("Picture1");
    Insp = new TfrxObjectInspector(Designer.get());
    Insp->OnPropertyModified = TNotifyEvent::Lambda([this](TObject*) { ++Modified; });
    Insp->OnObjectChosen = TNotifyEvent::Lambda([this](TObject*) { ++Chosen; });
    Insp->FillObjectList({Memo, Memo2, Line, Picture});
    Insp->Show();
    Application->ProcessMessages();
  }

  void Inspect(std::vector<TObject*> Objects) {
    Selection = std::move(Objects);
    Insp->InspectSelection(&Selection);
    Application->ProcessMessages();
  }
  int RowOf(const String& Name, int Level = 0) const {
    for (int i = 0; i < Insp->RowCount(); ++i)
      if (Insp->RowName(i) == Name && Insp->RowLevel(i) == Level) return i;
    return -1;
  }
  TPoint At(int Row, int X) const { return TPoint{X, Row * Insp->RowHeight() + Insp->RowHeight() / 2}; }
  void ClickName(int Row) { Click(Insp->PB, At(Row, Insp->NameColumnWidth() - 8)); }
  void TypeText(const String& Text) {
    for (char ch : Text) {
      int key = ch >= 'a' && ch <= 'z' ? Qt::Key_A + (ch - 'a') : ch >= '0' && ch <= '9' ? Qt::Key_0 + (ch - '0') : ch;
      TypeKey(key, Qt::NoModifier, QString(QChar(ch)));
    }
  }
  void Enter() { TypeKey(Qt::Key_Return, Qt::NoModifier, "\r"); }
  String ComboText(int Index) const { return Insp->ObjectsCB->Items()->Strings(Index); }

  TfrxMemoView* Memo2 = nullptr;
  TfrxLineView* Line = nullptr;
  TfrxPictureView* Picture = nullptr;
  TfrxObjectInspector* Insp = nullptr;  // owned by the designer
  std::vector<TObject*> Selection;
  int Modified = 0, Chosen = 0;
};

TEST_F(InspectorTest, RefusesAnOwnerThatIsNoDesigner) {
  TForm plain(nullptr);
  try {
    TfrxObjectInspector insp(&plain);
    FAIL() << "created";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "对象检查器的所有者必须是 TfrxCustomDesigner");
  }
}

TEST_F(InspectorTest, KeepsTheSelectedRowAcrossSelectionsWhenTheNewObjectHasIt) {
  Inspect({Memo});
  int font = RowOf("Font");
  ASSERT_GE(font, 0);
  ClickName(font);
  EXPECT_EQ(Insp->RowName(Insp->RowIndex()), "Font");
  EXPECT_EQ(Insp->PropL->Caption(), "Font");

  Inspect({Memo2});
  EXPECT_EQ(Insp->RowName(Insp->RowIndex()), "Font");
  EXPECT_EQ(Insp->ObjectsCB->Text(), "Memo2: TfrxMemoView");

  // A picture has no font: the first row.
  Inspect({Picture});
  ASSERT_EQ(RowOf("Font"), -1);
  EXPECT_EQ(Insp->RowIndex(), 0);
}

TEST_F(InspectorTest, SeveralObjectsShowOnlyTheirSharedMultiEditRowsAndATypedValueGoesToAll) {
  Inspect({Memo, Memo2, Line});
  ASSERT_GT(Insp->RowCount(), 0);
  EXPECT_EQ(Insp->ObjectsCB->ItemIndex(), -1);
  for (int i = 0; i < Insp->RowCount(); ++i) {
    if (Insp->RowLevel(i) != 0) continue;
    const String name = Insp->RowName(i);
    EXPECT_TRUE(Insp->RowEditor(i)->Traits().Contains(TraitMultiSelect)) << name;
    for (TObject* o : Selection) EXPECT_NE(GetPropInfo(o, name), nullptr) << name << " on " << o->ClassName();
  }
  EXPECT_EQ(RowOf("Name"), -1);
  EXPECT_EQ(RowOf("Memo"), -1);

  int left = RowOf("Left");
  ASSERT_GE(left, 0);
  ClickName(left);
  ASSERT_TRUE(Insp->Edit1->Focused());
  TypeText("3");
  Enter();
  EXPECT_EQ(Memo->Left(), Memo2->Left());
  EXPECT_EQ(Memo->Left(), Line->Left());
  EXPECT_GT(Memo->Left(), 100);  // 3 cm, not 3 pixels
  EXPECT_EQ(Modified, 1);
}

TEST_F(InspectorTest, DescriptionsPreferTheKeyOfTheOwningClass) {
  auto* target = new TInspTarget(Band);
  target->SetName("Target1");
  Inspect({Memo});
  int font = RowOf("Font");
  ASSERT_GE(font, 0);
  Click(Insp->PB, At(font, 5));  // the expander
  ASSERT_TRUE(Insp->RowItem(font)->Expanded());
  struct Case {
    TObject* Object;
    const char* Row;
    int Level;
    const char* Text;
  } cases[] = {
      {Memo, "Color", 1, "文本的颜色。"},
      {Memo, "Color", 0, "对象的颜色。"},
      {Memo, "Name", 1, "字体名称"},
      {Memo, "Name", 0, "对象名称"},
      {Memo, "Clipped", 0, "设置文本是否在对象的边界内剪裁。"},
      {target, "Foo", 0, ""},  // no description: nothing under the name, not the key looked up
      {Memo, "OnBeforePrint", 0, ""},
  };
  for (const Case& c : cases) {
    if (Selection.front() != c.Object) Inspect({c.Object});
    const int tab = String(c.Row).rfind("On", 0) == 0 ? 1 : 0;
    if (Insp->Tab->TabIndex() != tab) {
      Insp->Tab->SetTabIndex(tab);
      Insp->Tab->OnChange(Insp->Tab);
    }
    int row = RowOf(c.Row, c.Level);
    ASSERT_GE(row, 0) << c.Row << " at " << c.Level;
    ClickName(row);
    EXPECT_EQ(Insp->PropL->Caption(), c.Row);
    EXPECT_EQ(Insp->DescrL->Caption(), c.Text) << c.Row << " at " << c.Level;
  }
}

TEST_F(InspectorTest, ARefusedValueShowsTheErrorAndLeavesEveryObjectAsItWas) {
  Inspect({Memo});
  const int oldLeft = static_cast<int>(Memo->Left());
  ClickName(RowOf("Left"));
  const String shown = Insp->Edit1->Text();
  {
    TBoxRecorder boxes;
    TypeText("x");
    Enter();
    ASSERT_EQ(boxes.Calls.size(), 1u);
    EXPECT_EQ(boxes.Calls[0].Caption, ReportResources()->TextOf("mbError"));
  }
  EXPECT_EQ(Insp->Edit1->Text(), shown);
  EXPECT_EQ(static_cast<int>(Memo->Left()), oldLeft);
  EXPECT_EQ(Modified, 0);

  // Three objects, the second refuses: none keeps the new value.
  TInspTarget* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = new TInspTarget(Band);
    t[i]->SetName("Target" + std::to_string(i + 1));
  }
  t[1]->Refuse = true;
  Inspect({t[0], t[1], t[2]});
  ClickName(RowOf("Foo"));
  {
    TBoxRecorder boxes;
    TypeText("7");
    Enter();
    ASSERT_EQ(boxes.Calls.size(), 1u);
    EXPECT_EQ(boxes.Calls[0].Text, "Foo refused");
  }
  for (TInspTarget* x : t) EXPECT_EQ(x->Foo(), 0) << x->Name();
  EXPECT_EQ(Insp->Edit1->Text(), "0");
  EXPECT_EQ(Modified, 0);
}

TEST_F(InspectorTest, AClickRightOfTheSplitTogglesABooleanWithoutSelectingItsRow) {
  Inspect({Memo});
  int visible = RowOf("Visible");
  ASSERT_GE(visible, 0);
  ASSERT_NE(Insp->RowIndex(), visible);
  const int selected = Insp->RowIndex();
  for (bool expected : {false, true}) {
    Click(Insp->PB, At(visible, Insp->NameColumnWidth() + 10));
    EXPECT_EQ(Memo->Visible(), expected);
    EXPECT_EQ(Insp->RowIndex(), selected);
  }
  EXPECT_EQ(Modified, 2);
}

TEST_F(InspectorTest, TheSplitLineStaysThirtyPixelsFromEitherSide) {
  Inspect({Memo});
  const int width = Insp->PB->Width();
  struct Case {
    int DragTo, Expected;
  } cases[] = {{70, 70}, {10, 30}, {width - 5, width - 30}, {width / 2, width / 2}};
  for (const Case& c : cases) {
    int from = Insp->NameColumnWidth();
    TPoint p{from - 1, 5};
    Move(Insp->PB, p);
    ASSERT_EQ(Insp->PB->Cursor(), crHSplit);
    Press(Insp->PB, p);
    Move(Insp->PB, TPoint{c.DragTo, 5}, Qt::LeftButton);
    Release(Insp->PB, TPoint{c.DragTo, 5});
    EXPECT_EQ(Insp->NameColumnWidth(), c.Expected) << c.DragTo;
    EXPECT_EQ(Insp->Edit1->Left(), c.Expected + 2) << c.DragTo;
  }
}

TEST_F(InspectorTest, KeysMoveBetweenRowsAndEscapeTakesTheTypingBack) {
  Inspect({Memo});
  ClickName(0);
  ASSERT_TRUE(Insp->Edit1->Focused());
  TypeKey(Qt::Key_Down);
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(Insp->RowIndex(), 2);
  TypeKey(Qt::Key_Up);
  EXPECT_EQ(Insp->RowIndex(), 1);
  TypeKey(Qt::Key_Up);
  TypeKey(Qt::Key_Up);
  EXPECT_EQ(Insp->RowIndex(), 0);
  TypeKey(Qt::Key_PageDown);
  EXPECT_GT(Insp->RowIndex(), 1);
  for (int i = 0; i < Insp->RowCount(); ++i) TypeKey(Qt::Key_Down);
  EXPECT_EQ(Insp->RowIndex(), Insp->RowCount() - 1);

  int top = RowOf("Top");
  ClickName(top);
  const String before = Insp->Edit1->Text();
  TypeText("9");
  EXPECT_NE(Insp->Edit1->Text(), before);
  TypeKey(Qt::Key_Escape);
  EXPECT_EQ(Insp->Edit1->Text(), before);
  EXPECT_FALSE(Insp->Edit1->Modified());
  TypeKey(Qt::Key_Down);  // nothing pending to commit
  EXPECT_EQ(Modified, 0);
}

TEST_F(InspectorTest, RenamingThroughNameRewritesTheComboEntryAtOnce) {
  Inspect({Memo});
  ClickName(RowOf("Name"));
  TypeText("total");
  Enter();
  EXPECT_EQ(Memo->Name(), "total");
  EXPECT_EQ(Insp->ObjectsCB->Text(), "total: TfrxMemoView");
  EXPECT_EQ(Insp->ObjectsCB->Items()->IndexOf("Memo1: TfrxMemoView"), -1);
  EXPECT_EQ(Modified, 1);
}

// The object list is in the box's order (the program's collation: case aside, punctuation
// before letters, so "a_x" before "ABC" and "apple" before "Banana") and each entry holds its object; inspecting one object shows its own entry,
// also after another was renamed in place.
TEST_F(InspectorTest, TheObjectListIsInTheBoxesOrderAndShowsEachInspectedObject) {
  std::vector<TObject*> all{Memo, Memo2, Line, Picture};
  for (const char* name : {"Banana", "apple", "a_x", "ABC", "memo10", "Memo9", "zeta", "_first"}) {
    auto* m = new TfrxMemoView(Band);
    m->SetName(name);
    all.push_back(m);
  }
  Insp->FillObjectList(all);
  std::vector<String> expected;
  for (TObject* o : all) expected.push_back(static_cast<TComponent*>(o)->Name() + ": " + o->ClassName());
  std::stable_sort(expected.begin(), expected.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
  TStrings* items = Insp->ObjectsCB->Items();
  ASSERT_EQ(items->Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < items->Count(); ++i) {
    EXPECT_EQ(items->Strings(i), expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(items->Strings(i).substr(0, items->Strings(i).find(':')), static_cast<TComponent*>(items->Objects(i))->Name()) << i;
  }
  EXPECT_LT(items->IndexOf("a_x: TfrxMemoView"), items->IndexOf("ABC: TfrxMemoView"));
  EXPECT_LT(items->IndexOf("apple: TfrxMemoView"), items->IndexOf("Banana: TfrxMemoView"));
  auto showsEach = [&](const char* When) {
    for (TObject* o : all) {
      Inspect({o});
      EXPECT_EQ(Insp->ObjectsCB->Text(), static_cast<TComponent*>(o)->Name() + ": " + o->ClassName()) << When;
    }
  };
  showsEach("filled");
  // Renamed through the inspector: its entry moves to its new place.
  Inspect({Memo2});
  ClickName(RowOf("Name"));
  TypeText("aaa");
  Enter();
  ASSERT_EQ(Memo2->Name(), "aaa");
  // After "_first" and "a_x" only: an underscore sorts before every letter.
  EXPECT_EQ(items->IndexOf("aaa: TfrxMemoView"), 2);
  showsEach("after a rename");
}

// A report read again (an undo, a reopened file) lists new objects under the texts the box
// holds: each entry must lead to the new object of its text, twins of one name included, and
// the box must be left as a refill leaves it; a list that differs in one text is refilled.
TEST_F(InspectorTest, NewObjectsUnderTheSameTextsTakeTheirEntries) {
  auto listOf = [](TfrxReport& R, TfrxMasterData*& B) {
    auto* page = new TfrxReportPage(&R);
    B = new TfrxMasterData(page);
    B->SetName("MasterData1");
    std::vector<TObject*> all{B};
    for (const char* name : {"zeta", "Memo1", "apple", "", ""}) {
      auto* m = new TfrxMemoView(B);
      if (*name) m->SetName(name);  // the twins have no name
      all.push_back(m);
    }
    auto* line = new TfrxLineView(B);
    line->SetName("twin");
    all.push_back(line);
    return all;
  };
  TfrxReport first(nullptr), second(nullptr);
  TfrxMasterData *band1 = nullptr, *band2 = nullptr;
  const std::vector<TObject*> before = listOf(first, band1), after = listOf(second, band2);
  Insp->FillObjectList(before);
  Inspect({before[4]});
  TStrings* items = Insp->ObjectsCB->Items();
  std::vector<String> texts;
  for (int i = 0; i < items->Count(); ++i) texts.push_back(items->Strings(i));

  Insp->FillObjectList(after);
  EXPECT_EQ(Insp->ObjectsCB->ItemIndex(), -1) << "nothing chosen, as after a refill";
  ASSERT_EQ(items->Count(), static_cast<int>(texts.size()));
  for (int i = 0; i < items->Count(); ++i) {
    EXPECT_EQ(items->Strings(i), texts[static_cast<std::size_t>(i)]) << i;
    TObject* o = items->Objects(i);
    EXPECT_NE(std::find(after.begin(), after.end(), o), after.end()) << i << " leads to an object of the new list";
    EXPECT_EQ(items->Strings(i), static_cast<TComponent*>(o)->Name() + ": " + o->ClassName()) << i;
  }
  // Each object, the twins too, has an entry of its own in the same order as a refill gives.
  std::vector<TObject*> listed;
  for (int i = 0; i < items->Count(); ++i) listed.push_back(items->Objects(i));
  Insp->FillObjectList({});
  Insp->FillObjectList(after);
  for (int i = 0; i < items->Count(); ++i) EXPECT_EQ(items->Objects(i), listed[static_cast<std::size_t>(i)]) << i;
  for (TObject* o : after) {
    Inspect({o});
    EXPECT_EQ(items->Objects(Insp->ObjectsCB->ItemIndex()), o) << static_cast<TComponent*>(o)->Name();
  }

  static_cast<TComponent*>(after[1])->SetName("omega");
  Insp->FillObjectList(after);
  EXPECT_EQ(items->IndexOf("zeta: TfrxMemoView"), -1);
  int omega = items->IndexOf("omega: TfrxMemoView");
  ASSERT_GE(omega, 0);
  EXPECT_EQ(items->Objects(omega), after[1]);
  // Nothing of the reports made here stays in the inspector.
  Insp->FillObjectList({Memo});
  Inspect({Memo});
}

TEST_F(InspectorTest, PickingInTheComboInspectsThatObjectAlone) {
  Inspect({Memo, Memo2});
  int i = Insp->ObjectsCB->Items()->IndexOf("Line1: TfrxLineView");
  ASSERT_GE(i, 0);
  Insp->ObjectsCB->SetFocus();
  Insp->ObjectsCB->SetItemIndex(i);
  Insp->ObjectsCB->OnClick(Insp->ObjectsCB);
  ASSERT_EQ(Selection.size(), 1u);
  EXPECT_EQ(Selection[0], Line);
  EXPECT_EQ(Chosen, 1);
  EXPECT_GE(RowOf("Diagonal"), 0);
}

TEST_F(InspectorTest, EventsHaveATabOfTheirOwn) {
  Inspect({Memo});
  EXPECT_EQ(RowOf("OnBeforePrint"), -1);
  Insp->Tab->SetTabIndex(1);
  Insp->Tab->OnChange(Insp->Tab);
  EXPECT_GE(RowOf("OnBeforePrint"), 0);
  EXPECT_EQ(RowOf("Left"), -1);
  EXPECT_EQ(Insp->RowIndex(), -1);
  Insp->Tab->SetTabIndex(0);
  Insp->Tab->OnChange(Insp->Tab);
  EXPECT_GE(RowOf("Left"), 0);
}

TEST_F(InspectorTest, TheDropDownPicksAValueAndAPressThatClosedItDoesNotReopenIt) {
  TDateTime now = EncodeDate(2026, 1, 5);
  TClockOverride clock([&] { return now; });
  Inspect({Memo});
  int align = RowOf("HAlign");
  ASSERT_GE(align, 0);
  ClickName(align);
  ASSERT_TRUE(Insp->ComboPanel->Visible());
  Click(Insp->ComboBtn, TPoint{5, 5});
  ASSERT_NE(Insp->PopupList(), nullptr);
  TListBox* list = Insp->PopupList();
  int right = list->Items()->IndexOf("haRight");
  ASSERT_GE(right, 0);
  EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "haLeft");
  EXPECT_GE(Insp->PopupForm()->Width(), Insp->PB->Width() - Insp->NameColumnWidth());
  list->SetItemIndex(right);
  list->OnClick(list);
  EXPECT_EQ(Memo->HAlign(), haRight);
  EXPECT_EQ(Insp->Edit1->Text(), "haRight");
  EXPECT_EQ(Insp->PopupForm(), nullptr);
  EXPECT_EQ(Modified, 1);

  // The press that closes the list by taking the activation from it comes 50 ms later.
  TfrxPopupForm::PopupFormCloseTime() = GetTickCount();
  now += 50.0 / 86400000.0;
  Click(Insp->ComboBtn, TPoint{5, 5});
  EXPECT_EQ(Insp->PopupForm(), nullptr);
  now += 200.0 / 86400000.0;
  Click(Insp->ComboBtn, TPoint{5, 5});
  EXPECT_NE(Insp->PopupForm(), nullptr);
}

TEST_F(InspectorTest, LockedInspectorKeepsItsEditorWhereItWas) {
  Inspect({Memo});
  ClickName(2);
  const int top = Insp->Edit1->Top();
  Insp->LockUpdates();
  Insp->SelectRow(5);
  EXPECT_EQ(Insp->Edit1->Top(), top);
  Insp->UnlockUpdates();
  EXPECT_EQ(Insp->Edit1->Top(), 5 * Insp->RowHeight() + 1);
}

TEST_F(InspectorTest, TheDialogButtonRunsTheEditorAndShowsTheNewValue) {
  Inspect({Memo});
  int frame = RowOf("Frame");
  ASSERT_GE(frame, 0);
  ClickName(frame);
  ASSERT_TRUE(Insp->EditPanel->Visible());
  EXPECT_EQ(Insp->EditPanel->Left(), Insp->PB->Width() - 15);
  EXPECT_EQ(Insp->Edit1->Left() + Insp->Edit1->Width(), Insp->PB->Width() - 15);
  TModalStep step([](TCustomForm* f) {
    auto* d = static_cast<TfrxFrameEditorForm*>(f);
    d->FrameAllB->Click();
    d->OkB->Click();
  });
  Click(Insp->EditBtn, TPoint{5, 5});
  EXPECT_TRUE(step.Done());
  EXPECT_EQ(Memo->Frame()->Typ(), (TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
  EXPECT_EQ(Modified, 1);
  EXPECT_EQ(Insp->RowIndex(), frame);
}

// A value longer than its box (measured apart, in the box's font) shows its start when the row
// is picked: all of it selected, the caret and the view at its start.
TEST_F(InspectorTest, AValueLongerThanItsBoxShowsItsStart) {
  Insp->SetWidth(150);
  Application->ProcessMessages();
  Memo->SetName("ATextWithALongName");
  Inspect({Memo});
  TEdit* e = Insp->Edit1;
  TBitmap measure;
  int checked = 0;
  for (const char* name : {"Frame", "Font", "Name"}) {
    SCOPED_TRACE(name);
    int row = RowOf(name);
    ASSERT_GE(row, 0);
    ClickName(row);
    measure.Canvas()->Font()->Assign(e->Font());
    const String text = e->Text();
    TRect fr;
    e->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
    if (measure.Canvas()->TextWidth(text) <= fr.Width()) continue;  // fits: nothing to show
    ++checked;
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), Length(text));
    EXPECT_EQ(e->CaretPos(), 0);
    EXPECT_EQ(GetXLParam(e->Perform(EM_POSFROMCHAR, 0)), fr.Left) << "the first character in view";
    QDir().mkpath("screens");
    WidgetOf(Insp)->grab().toImage().save(QString("screens/inspector_long_value_%1.png").arg(name));
  }
  EXPECT_GE(checked, 2) << "the box is narrower than most of these values";
}

TEST_F(InspectorTest, APendingTextIsCommittedWhenTheDesignerReselectsTheRow) {
  Inspect({Memo});
  ClickName(RowOf("Name"));
  TypeText("pending");
  ASSERT_NE(Memo->Name(), "pending");
  Insp->SelectRow(Insp->RowIndex());  // as before Save and Preview
  EXPECT_EQ(Memo->Name(), "pending");
  EXPECT_EQ(Modified, 1);
  Insp->SelectRow(Insp->RowIndex());  // nothing pending any more
  EXPECT_EQ(Modified, 1);
}

TEST_F(InspectorTest, CutCopyAndPasteKeysWorkInTheEditBox) {
  Inspect({Memo});
  ClickName(RowOf("Name"));
  ASSERT_EQ(Insp->Edit1->Text(), "Memo1");
  Clipboard()->SetAsText("");
  TypeKey(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "Memo1");
  Clipboard()->SetAsText("");
  TypeKey(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Insp->Edit1->Text(), "");
  EXPECT_EQ(Clipboard()->AsText(), "Memo1");
  TypeKey(Qt::Key_Insert, Qt::ShiftModifier);
  TypeKey(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Insp->Edit1->Text(), "Memo1Memo1");
  Insp->Edit1->SelectAll();
  TypeKey(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Insp->Edit1->Text(), "");
  TypeKey(Qt::Key_Insert, Qt::ControlModifier);  // copy of nothing keeps the clipboard
  EXPECT_EQ(Clipboard()->AsText(), "Memo1Memo1");
}

TEST_F(InspectorTest, TextsTooWideForTheirCellShowInAHintWindow) {
  Memo->SetName("AMemoWhoseNameIsFarTooLongForTheValueColumn");
  Inspect({Memo});
  ClickName(RowOf("Left"));
  int name = RowOf("Name");
  Move(Insp->PB, At(name, Insp->NameColumnWidth() + 20));
  EXPECT_TRUE(Insp->HintWindow->Visible());
  Move(Insp->PB, At(RowOf("Top"), Insp->NameColumnWidth() + 20));
  EXPECT_FALSE(Insp->HintWindow->Visible());
  Move(Insp->PB, At(name, Insp->NameColumnWidth() + 20));
  EXPECT_TRUE(Insp->HintWindow->Visible());
  Move(Insp->PB, At(name, 20));  // the name itself fits
  EXPECT_FALSE(Insp->HintWindow->Visible());
}

TEST_F(InspectorTest, ADoubleClickOnANameOpensAndClosesItsSubRows) {
  Inspect({Memo});
  int font = RowOf("Font");
  const int rows = Insp->RowCount();
  ClickName(font);
  Press(Insp->PB, At(font, 40), Qt::LeftButton, 1000);
  Release(Insp->PB, At(font, 40));
  SendMouse(Insp->PB, QEvent::MouseButtonDblClick, At(font, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 10);
  Release(Insp->PB, At(font, 40));
  EXPECT_TRUE(Insp->RowItem(font)->Expanded());
  EXPECT_GT(Insp->RowCount(), rows);
  EXPECT_EQ(Insp->RowLevel(font + 1), 1);
  // On the expander each press toggles; the double click adds no third toggle.
  Press(Insp->PB, At(font, 5), Qt::LeftButton, 1000);
  Release(Insp->PB, At(font, 5));
  EXPECT_FALSE(Insp->RowItem(font)->Expanded());
  EXPECT_EQ(Insp->RowCount(), rows);
  SendMouse(Insp->PB, QEvent::MouseButtonDblClick, At(font, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 10);
  Release(Insp->PB, At(font, 5));
  EXPECT_TRUE(Insp->RowItem(font)->Expanded());
  EXPECT_GT(Insp->RowCount(), rows);
}

// The designer inspects its selection again after every change; the rows of an unchanged
// selection are kept, so what they show and edit must still be the objects' own.
TEST_F(InspectorTest, AReinspectedSelectionShowsNewValuesAndFollowsAReplacedSubObject) {
  Inspect({Memo});
  ClickName(RowOf("Left"));
  String before = Insp->Edit1->Text();
  Memo->SetLeft(Memo->Left() + 200);
  Inspect({Memo});
  EXPECT_EQ(Insp->RowName(Insp->RowIndex()), "Left");
  EXPECT_NE(Insp->Edit1->Text(), before);
  EXPECT_EQ(Insp->Edit1->Text(), Insp->RowEditor(Insp->RowIndex())->ValueText());

  auto* target = new TSwappingTarget(Band);
  target->SetName("Swap1");
  auto penObject = [&] {
    TfrxPropertyList* sub = Insp->RowItem(RowOf("Pen"))->SubProperties();
    return sub && sub->Count() > 0 ? sub->ItemAt(0)->Editor()->Instances().front() : nullptr;
  };
  Inspect({target});
  ASSERT_GE(RowOf("Pen"), 0);
  EXPECT_EQ(penObject(), target->Pen());
  target->ReplacePen();
  Inspect({target});
  ASSERT_EQ(penObject(), target->Pen()) << "the rows of the freed sub-object were kept";
  // Typing into a sub-row reaches the object's present sub-object.
  Insp->RowItem(RowOf("Pen"))->SetExpanded(true);
  Inspect({target});
  int size = RowOf("Size", 1);
  ASSERT_GE(size, 0);
  Insp->RowEditor(size)->ApplyValueText("17");
  EXPECT_EQ(target->Pen()->Size(), 17);
}

TEST_F(InspectorTest, NoSelectionHidesTheEditor) {
  Inspect({});
  EXPECT_EQ(Insp->CurrentList(), nullptr);
  EXPECT_EQ(Insp->RowCount(), 0);
  EXPECT_FALSE(Insp->Edit1->Visible());
  EXPECT_FALSE(Insp->ComboPanel->Visible());
}

// Pixels of two pictures of one size that differ by more than the last bits text smoothing may
// round differently when the same text is drawn again; a row left stale differs by whole glyphs.
int DifferingPixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return A.width() * A.height() + 1;
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8) ++n;
    }
  return n;
}

// The grid keeps its rows drawn off screen and draws again only the rows whose look changed.
// After each kind of change the grid must show exactly what a grid drawn whole shows: a row
// left as it was drawn before the change shows up as a difference.
// The rows that come into view by the scroll bar's arrow or by the wheel are drawn at once:
// every row in view shows its name, read from the window's picture.
TEST_F(InspectorTest, RowsScrolledIntoViewByArrowOrWheelAreDrawnAtOnce) {
  Insp->SetHeight(260);
  Inspect({Memo});
  ClickName(1);  // the edit box has the focus, as after any pick of a row
  ASSERT_GT(Insp->RowCount() * Insp->RowHeight(), Insp->Box->ClientHeight()) << "more rows than the box shows";
  // What the window shows now.
  auto screen = [this] {
    Application->ProcessMessages();
    return WidgetOf(Insp)->grab().toImage();
  };
  // Every row in view has the ink of its name in the name column.
  auto namesShown = [&](const QImage& Shot) {
    // The rows wholly in the part of the box the window shows.
    auto inWindow = [&](TControl* C, TPoint P) {
      TPoint at = C->ClientToScreen(P);
      return WidgetOf(Insp)->mapFromGlobal(QPoint(at.X, at.Y));
    };
    const int boxTop = inWindow(Insp->Box, {0, 0}).y();
    const int boxBottom = std::min(inWindow(Insp->Box, {0, Insp->Box->ClientHeight()}).y(), inWindow(Insp->HintPanel, {0, 0}).y() - 3);
    int shown = 0, rows = 0;
    for (int r = 0; r < Insp->RowCount(); ++r) {
      QPoint local = inWindow(Insp->PB, {0, r * Insp->RowHeight()});
      if (local.y() < boxTop || local.y() + Insp->RowHeight() > boxBottom) continue;
      ++rows;
      bool ink = false;
      for (int y = local.y() + 2; y < local.y() + Insp->RowHeight() - 2 && !ink; ++y)
        for (int x = local.x() + 14; x < local.x() + Insp->NameColumnWidth() - 4 && !ink; ++x)
          ink = qGray(Shot.pixel(x, y)) < 100;
      shown += ink;
    }
    return std::make_pair(shown, rows);
  };
  screen();
  SendMessage(Insp->Box->Handle(), WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0);
  SendMessage(Insp->Box->Handle(), WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(Insp->Box->VertScrollBar()->Position(), 2 * Insp->RowHeight());
  QImage afterArrow = screen();
  QDir().mkpath("screens");
  afterArrow.save("screens/inspector_after_arrow.png");
  auto [arrowShown, arrowRows] = namesShown(afterArrow);
  EXPECT_GE(arrowRows, 4);
  EXPECT_EQ(arrowShown, arrowRows) << "after the arrow";

  // The wheel over the grid, one row a notch.
  const int before = Insp->Box->VertScrollBar()->Position();
  TPoint s = Insp->PB->ClientToScreen({40, 40});
  QWheelEvent wheel(QPointF(40, 40), QPointF(s.X, s.Y), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(WidgetOf(Insp->InnerPanel), &wheel);
  EXPECT_EQ(Insp->Box->VertScrollBar()->Position(), before + Insp->RowHeight()) << "one row down";
  QImage afterWheel = screen();
  afterWheel.save("screens/inspector_after_wheel.png");
  auto [wheelShown, wheelRows] = namesShown(afterWheel);
  EXPECT_GE(wheelRows, 4);
  EXPECT_EQ(wheelShown, wheelRows) << "after the wheel";
}

TEST_F(InspectorTest, RowsDrawnAgainOnlyWhereTheyChangeShowWhatAWholeDrawingShows) {
  // The grid's own pixels in view, without the edit controls over it.
  auto gridPixels = [this] {
    Application->ProcessMessages();
    QWidget* w = WidgetOf(Insp->InnerPanel);
    int top = Insp->Box->VertScrollBar()->Position();
    QRect view(0, top, w->width(), std::min(Insp->Box->ClientHeight(), w->height() - top));
    QImage img(view.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    w->render(&p, QPoint(), QRegion(view), QWidget::DrawWindowBackground);
    p.end();
    return img;
  };
  // Another panel colour changes every row; the colour set back draws every row again.
  auto drawnWhole = [&] {
    const TColor color = Insp->Box->Color();
    Insp->SetPanelColor(clYellow);
    gridPixels();
    Insp->SetPanelColor(color);
    return gridPixels();
  };
  struct TCase {
    const char* Name;
    std::function<void()> Before, Change;
  };
  const TCase cases[] = {
      {"another memo", [&] { Inspect({Memo}); },
       [&] {
         Memo2->SetAllowExpressions(false);
         Memo2->SetCharSpacing(3);
         Memo2->SetColor(clRed);
         Inspect({Memo2});
       }},
      {"a line after a memo", [&] { Inspect({Memo}); }, [&] { Inspect({Line}); }},
      {"a value changed behind the rows", [&] { Inspect({Memo}); },
       [&] {
         Memo->SetClipped(!Memo->Clipped());
         Memo->SetGapX(Memo->GapX() + 5);
         Inspect({Memo});
       }},
      {"another row selected", [&] { Inspect({Memo}); }, [&] { ClickName(RowOf("Clipped")); }},
      {"a typed value, then the next row", [&] { Inspect({Memo}); },
       [&] {
         ClickName(RowOf("GapY"));
         TypeText("7");
         TypeKey(Qt::Key_Down);
       }},
      {"sub-rows opened", [&] { Inspect({Memo}); },
       [&] {
         Insp->RowItem(RowOf("Font"))->SetExpanded(true);
         Inspect({Memo});
       }},
      {"split line moved", [&] { Inspect({Memo}); }, [&] { Insp->SetNameColumnWidth(Insp->NameColumnWidth() + 17); }},
      {"scrolled to the last row", [&] { Inspect({Memo}); }, [&] { Insp->SelectRow(Insp->RowCount() - 1); }},
      {"a value changed out of view, then scrolled back to it",
       [&] {
         Inspect({Memo});
         Insp->SelectRow(Insp->RowCount() - 1);
       },
       [&] {
         Memo->SetClipped(!Memo->Clipped());
         Inspect({Memo});
         Insp->SelectRow(0);
       }},
      {"a lower window", [&] { Inspect({Memo}); },
       [&] {
         Insp->SetHeight(Insp->Height() - 40);
         Inspect({Memo2});
       }},
      {"another memo while locked", [&] { Inspect({Memo}); },
       [&] {
         Insp->LockUpdates();
         Inspect({Memo2});
         Insp->UnlockUpdates();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Before();
    // The scroll bar that rows beyond the box bring narrows the box; the grid follows.
    EXPECT_EQ(Insp->InnerPanel->Width(), Insp->Box->ClientWidth());
    QImage before = gridPixels();
    c.Change();
    QImage after = gridPixels();
    EXPECT_GT(DifferingPixels(after, before), 0) << "the change shows nowhere";
    EXPECT_EQ(DifferingPixels(after, drawnWhole()), 0);
    // Each case starts from the first row.
    Insp->SetNameColumnWidth(Insp->Width() / 2);
    Inspect({});
    Insp->SelectRow(0);
  }
}

}  // namespace
