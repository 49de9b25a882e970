// The grid's in-cell editor over a database file: its button strip and events, completion
// against key and pick lists, the pick list, calendar and calculator drop-downs, the list of
// recently entered texts, refused input and the required mark. Driven through messages.
#include "TreeMemTable.h"
#include "GridPaintFixture.h"
#include "GuiTestUtil.h"
#include "MenuTestUtil.h"
#include "FileQuery.h"
#include "TempFolder.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "data/MemDataSet.h"
#include "grid/CalculatorEh.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhInplace.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/Screen.h"
#include "gui/ImgList.h"
#include "gui/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

// 2024-05-15 as a day count.
const char* const kItemScript = R"(
CREATE TABLE t_item (id COUNTER, qty INTEGER, amount DOUBLE, signdate DATETIME, city TEXT(10), note TEXT(20));
INSERT INTO t_item (qty, amount, signdate, city, note) VALUES (7, 100, 45427, '01', 'first');
INSERT INTO t_item (qty, amount, signdate, city, note) VALUES (8, 200, 45428, '02', 'second');
)";

// These values are column indexes, not field indexes: they must match the order in which SetUp
// adds the columns. The table's id field has no grid column, so kQty is 0 although qty is the
// second field of the record.
enum { kQty, kAmount, kDate, kCity, kNote };


// Builds a fresh form, query and grid over a two-record file for each test, so a test may change
// records, columns and options freely. Tests get the editor through Edit(), send messages with
// Type(), Press() and AltDown(), and compare the editor's text with what Field() reads from the
// record. The editor, the grid's data link and the query hold separate states: text reaches a
// field through UpdateRecord() and is stored by Post().
class InplaceEditorTest : public ::testing::Test {
protected:
  // As a member, the folder is destroyed after TearDown has run, so it outlives the form and the
  // controls on it.
  TempFolder Dir;
  TForm* Form = nullptr;
  TADOQuery* Query = nullptr;
  TDataSource* Source = nullptr;
  TDBGridEh* Grid = nullptr;

  void SetUp() override {
    EnsureGridTestApplication();
    String file = Dir / "items.db";
    CreateDatabaseFromScript(file, kItemScript);
    Form = new TForm(Application);
    Form->SetBounds(40, 40, 560, 300);
    Query = FileQuery(Form, file, "select * from t_item order by id");
    Source = new TDataSource(Form);
    Source->SetDataSet(Query);
    Query->Open();
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 540, 260);
    // Each call with -1 adds one column, so the order of these names fixes the indexes in the enum
    // above.
    for (const char* name : {"qty", "amount", "signdate", "city", "note"}) Column(-1)->SetFieldName(name);
    // Keys and pick texts pair up by line: 01 stands for 北京 and 02 for 上海. The field holds the key
    // and the cell shows the text, so the first record's city reads 北京 in the editor and "01" in
    // the query.
    Column(kCity)->KeyList()->SetText("01\n02");
    Column(kCity)->PickList()->SetText("北京\n上海");
    Grid->SetDataSource(Source);
    Form->Show();
    // Four buffered records and five grid rows: the extra row is the title row. Both numbers have
    // to change together.
    Grid->DataLink()->SetBufferCount(4);
    Grid->SetRowCount(5);
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The key state set by SetKeyDownState outlasts a test. One that leaves between pressing and
    // releasing a key, or sends a key with the Ctrl modifier, would otherwise hand a held key to
    // the next test.
    SetKeyDownState(VK_CONTROL, false);
    SetKeyDownState(VK_MENU, false);
    // The data source and the grid were created with Form as their owner, so deleting it is enough
    // and the pointers must not be used afterwards. The message pass then delivers what the
    // deletion left in the queue.
    delete Form;
    Application->ProcessMessages();
  }
  // Column Index, or a new one for -1.
  TColumnEh* Column(int Index) {
    return Index < 0 ? Grid->Columns()->AddColumn() : Grid->Columns()->Items(Index);
  }
  // The editor on column Index of the current record, all its text selected.
  TDBGridInplaceEdit* Edit(int Index) {
    // The grid needs the focus and the right column before F2, because F2 opens the editor on the
    // current cell. A second call with another index moves on to that column, and a call with the
    // same index lets the editor take up column settings changed since.
    Grid->SetFocus();
    Grid->SetSelectedIndex(Index);
    Application->ProcessMessages();
    Grid->Perform(WM_KEYDOWN, VK_F2, 0);
    auto* ed = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
    EXPECT_NE(ed, nullptr);
    // The checks here are EXPECT because gtest's ASSERT returns without a value and does not
    // compile in a function that returns a pointer. Callers therefore test the result with
    // ASSERT_TRUE before they use it.
    if (!ed) return nullptr;
    EXPECT_TRUE(ed->Visible());
    ed->SelectAll();
    return ed;
  }
  void Type(TWinControl* C, const String& Text) {
    // Sends one WM_CHAR for each code point, so 上 arrives as one character and not as three UTF-8
    // bytes. No WM_KEYDOWN goes with it, so the key handlers stay out of it; a test that needs
    // them uses Press() or Perform().
    for (char32_t ch : Utf8ToUtf32(Text)) C->Perform(WM_CHAR, ch, 0);
  }
  // A key with its character queued behind it, as the keyboard gives them.
  void Press(TWinControl* C, Word Key, Char Ch) {
    // The character is posted before the key is performed, since Perform runs the handler at once.
    // The handler thus finds the character already waiting and can remove it; what it leaves is
    // delivered by ProcessMessages. A Ch of 0 posts no character.
    if (Ch) PostMessage(C->Handle(), WM_CHAR, Ch, 0);
    C->Perform(WM_KEYDOWN, Key, 0);
    Application->ProcessMessages();
  }
  void AltDown(TWinControl* C) {
    // Alt has to show in two places, the key state and the message's AltMask. It is released right
    // away so that later keys of the test don't count as Alt keys.
    SetKeyDownState(VK_MENU, true);
    C->Perform(WM_SYSKEYDOWN, VK_DOWN, AltMask);
    SetKeyDownState(VK_MENU, false);
  }
  // Reads the current record and not the grid, so a test sees whether a value has really reached
  // the field.
  String Field(const char* Name) { return Query->FieldByName(Name)->AsString(); }
};

// ================================================================ buttons

TEST_F(InplaceEditorTest, AnEllipsisColumnShowsOneButtonWhoseClickTellsTheGridThenTheColumn) {
  TColumnEh* note = Column(kNote);
  note->SetButtonStyle(cbsEllipsis);
  note->SetAlwaysShowEditButton(true);
  std::vector<String> log;
  // Both handlers write into one log, so the comparison checks the order of the two events as well
  // as their number.
  Grid->OnEditButtonClick = TNotifyEvent::Lambda([&](TObject*) { log.push_back("grid"); });
  note->OnEditButtonClick = TButtonClickEventEh::Lambda([&](TObject*, bool&) { log.push_back("column"); });
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->CurrentEditStyle(), edsEllipsis);
  ASSERT_EQ(ed->ButtonCount(), 1);
  TEditButtonControlEh* b = ed->ButtonControl(0);
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(b->Style(), ebsEllipsisEh);
  // The strip ends flush with the editor's right edge, so the only button must end exactly at the
  // client width.
  EXPECT_EQ(b->Left() + b->Width(), ed->ClientWidth());
  EXPECT_EQ(ed->TextRect().Right, ed->Width() - 2 - ed->ButtonStripWidth()) << "text stops before the strip";

  b->Click();
  EXPECT_EQ(log, (std::vector<String>{"grid", "column"}));

  log.clear();
  SetKeyDownState(VK_CONTROL, true);
  // Ctrl+Enter gives character 10 where plain Enter gives 13. If that queued character got through
  // to the edit, it would replace the selected text, which the last check would show.
  Press(ed, VK_RETURN, 10);
  SetKeyDownState(VK_CONTROL, false);
  EXPECT_EQ(log, (std::vector<String>{"grid"})) << "Ctrl+Enter tells the grid only";
  EXPECT_EQ(ed->Text(), "first") << "and inserts no line";
}

TEST_F(InplaceEditorTest, ADateColumnDropsDownUnlessReadOnlyAndExtraButtonsFollowTheMainOne) {
  TDBGridInplaceEdit* ed = Edit(kDate);
  ASSERT_TRUE(ed);
  // The column has no button style set: the date field alone brings the calendar and its drop-down
  // button.
  EXPECT_EQ(ed->CurrentEditStyle(), edsDateCalendar);
  EXPECT_TRUE(ed->ButtonControl(0)->Visible());
  EXPECT_EQ(ed->ButtonControl(0)->Style(), ebsDropDownEh);

  Column(kDate)->SetReadOnly(true);
  // Edit() is called again because the column changed after the editor was opened. With no button
  // left to show, the strip's width falls to 0 and the text gets the room.
  ed = Edit(kDate);
  EXPECT_EQ(ed->CurrentEditStyle(), edsSimple);
  EXPECT_FALSE(ed->ButtonControl(0)->Visible());
  EXPECT_EQ(ed->ButtonStripWidth(), 0);

  Column(kNote)->SetButtonStyle(cbsEllipsis);
  for (int i = 0; i < 2; ++i) Column(kNote)->EditButtons()->Add()->SetStyle(ebsPlusEh);
  ed = Edit(kNote);
  // Control 0 is the main button and control i + 1 belongs to EditButtons item i, so two added
  // buttons make three controls.
  ASSERT_EQ(ed->ButtonCount(), 3);
  // Holds the right edge of the button before. Each button must start at or after it, which rules
  // out overlaps, and after the loop it must equal the client width.
  int right = 0;
  for (int i = 0; i < 3; ++i) {
    TEditButtonControlEh* b = ed->ButtonControl(i);
    EXPECT_TRUE(b->Visible()) << i;
    EXPECT_GE(b->Left(), right) << "main, button 0, button 1 from left to right";
    right = b->Left() + b->Width();
  }
  EXPECT_EQ(right, ed->ClientWidth());
  EXPECT_EQ(ed->ButtonControl(1)->Style(), ebsPlusEh);
  EXPECT_EQ(ed->ButtonStripWidth(), ed->ClientWidth() - ed->ButtonControl(0)->Left());
}

// The strip's buttons follow the editor's Enabled: disabled they take no click, enabled again
// they do.
TEST_F(InplaceEditorTest, TheButtonsOfADisabledEditorTakeNoClick) {
  TColumnEh* note = Column(kNote);
  note->SetButtonStyle(cbsEllipsis);
  // One counter serves all three buttons: the main one counts through the grid's event, the two
  // extra ones through their own. A full round of clicks must therefore add exactly 3.
  int clicks = 0;
  Grid->OnEditButtonClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  for (int i = 0; i < 2; ++i)
    note->EditButtons()->Add()->OnClick = TButtonClickEventEh::Lambda([&](TObject*, bool&) { ++clicks; });
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ASSERT_EQ(ed->ButtonCount(), 3);
  auto enabled = [&] {
    // One digit for each button, so a failure such as "101" shows which button did not follow the
    // editor.
    std::string s;
    for (int i = 0; i < ed->ButtonCount(); ++i) s += ed->ButtonControl(i)->Enabled() ? '1' : '0';
    return s;
  };
  auto clickAll = [&] {
    for (int i = 0; i < ed->ButtonCount(); ++i) {
      TEditButtonControlEh* b = ed->ButtonControl(i);
      // The click goes in as mouse input at the button's centre and not as a call of Click(), so
      // the button's enabled state takes part.
      guitest::Click(b, {b->Width() / 2, b->Height() / 2});
      Application->ProcessMessages();
    }
  };
  EXPECT_EQ(enabled(), "111");
  ed->SetEnabled(false);
  EXPECT_EQ(enabled(), "000");
  clickAll();
  EXPECT_EQ(clicks, 0);
  ed->SetEnabled(true);
  EXPECT_EQ(enabled(), "111");
  clickAll();
  // Exactly 3 also shows that no click made while the editor was disabled was kept and delivered
  // later.
  EXPECT_EQ(clicks, 3);
}

TEST_F(InplaceEditorTest, AnExtraButtonsShortcutPressesAndClicksIt) {
  TEditButtonEh* e = Column(kNote)->EditButtons()->Add();
  e->SetShortCut(ShortCut(VK_F4, {}));
  int downs = 0, clicks = 0;
  e->OnDown = TButtonDownEventEh::Lambda([&](TObject*, bool, bool&, bool&) { ++downs; });
  e->OnClick = TButtonClickEventEh::Lambda([&](TObject*, bool&) { ++clicks; });
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  // One key message must give both events once, without any mouse input and without the main
  // button being involved.
  ed->Perform(WM_KEYDOWN, VK_F4, 0);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(InplaceEditorTest, TheCellParametersHandlersColourTheEditorAndCanMakeItReadOnly) {
  // The two handlers act at different levels: this one runs for the whole grid and colours the
  // focused cell, the column's own one makes the cell read-only, and only when asked in edit mode.
  Grid->OnGetCellParams = TGetCellEhParamsEvent::Lambda(
      [](TObject*, TColumnEh*, TFont*, TColor& Background, TGridDrawState State) {
        if (State.Contains(gdFocused)) Background = clYellow;
      });
  Column(kNote)->SetOnGetCellParams(TGetColCellParamsEventEh::Lambda([](TObject*, bool EditMode, TColCellParamsEh* P) {
    if (EditMode) P->SetReadOnly(true);
  }));
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->Color(), clYellow);
  EXPECT_TRUE(ed->ExplicitReadOnly());
  EXPECT_TRUE(ed->ReadOnly());
  // Edit() left the whole text selected, so an accepted "z" would have replaced "first"
  // altogether.
  Type(ed, "z");
  EXPECT_EQ(ed->Text(), "first");
  // The read-only state came from a handler of the note column and must not stick to the editor
  // when it moves to another column.
  ed = Edit(kQty);
  EXPECT_FALSE(ed->ExplicitReadOnly());
  EXPECT_FALSE(ed->ReadOnly());
}

// ================================================================ completion

TEST_F(InplaceEditorTest, AKeyListColumnCompletesTypedTextAndDropsWhatMatchesNothing) {
  TDBGridInplaceEdit* ed = Edit(kCity);
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->Text(), "北京");
  // The typed 上 replaces the selected text and is completed to 上海 with 海 selected. The x that
  // follows would replace 海 and give 上x, which no pick text starts with, so it is dropped and the
  // text stays.
  Type(ed, "上");
  EXPECT_EQ(ed->Text(), "上海");
  EXPECT_EQ(ed->SelText(), "海") << "the completed part is selected";
  Type(ed, "x");
  EXPECT_EQ(ed->Text(), "上海") << "no pick text starts with 上x";
  Press(ed, VK_RETURN, 13);
  // UpdateRecord moves the editor's value into the field and Post stores the record. The field
  // receives the key paired with the second pick text, "02", not the text itself.
  Grid->DataLink()->UpdateRecord();
  Query->Post();
  EXPECT_EQ(Field("city"), "02");

  Column(kNote)->PickList()->SetText("alpha\nbeta");
  ed = Edit(kNote);
  Type(ed, "b");
  EXPECT_EQ(ed->Text(), "beta");
  // After "b" the completed part "eta" is selected, so a "z" typed now would give "bz". Selecting
  // everything makes the z stand alone.
  ed->SelectAll();
  Type(ed, "z");
  EXPECT_EQ(ed->Text(), "z") << "a plain pick list types an unmatched character";
}

TEST_F(InplaceEditorTest, BackspaceInAKeyListColumnMovesLeftOrWithNotInListDeletes) {
  TDBGridInplaceEdit* ed = Edit(kCity);
  ASSERT_TRUE(ed);
  // Positions count characters, not bytes: 2 is the end of 北京.
  ed->SetSelStart(2);
  Press(ed, VK_BACK, 8);
  EXPECT_EQ(ed->Text(), "北京") << "without OnNotInList Backspace acts as Left";
  EXPECT_EQ(ed->SelStart(), 1);

  // The handler does nothing; that one is assigned at all is what turns Backspace from a caret
  // move into a deletion.
  Column(kCity)->OnNotInList = TNotInListEventEh::Lambda([](TObject*, const String&, bool&) {});
  ed->SetSelStart(2);
  Press(ed, VK_BACK, 8);
  EXPECT_EQ(ed->Text(), "北");
  EXPECT_EQ(ed->SelStart(), 1);
  EXPECT_EQ(Grid->EditText(), "北") << "the grid hears the text";
  // The deletion has put the record into edit, although nothing has been written to the field yet.
  EXPECT_EQ(Query->State(), dsEdit);
}

// ================================================================ stepping and the mouse

TEST_F(InplaceEditorTest, UpDownButtonsAndDoubleClicksStepTheValue) {
  TColumnEh* qty = Column(kQty);
  qty->SetButtonStyle(cbsUpDown);
  qty->SetIncrement(2);
  TDBGridInplaceEdit* ed = Edit(kQty);
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->ButtonControl(0)->Style(), ebsUpDownEh);
  TEditButtonControlEh* b = ed->ButtonControl(0);
  // The y coordinate picks the half of the button: 1 lies in the upper half, Height() - 1 in the
  // lower. With an increment of 2 the value goes 7, 9 and back to 7.
  b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(2, 1));
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(2, 1));
  // Read from the field without a call of UpdateRecord: the step writes its value straight into
  // the record.
  EXPECT_EQ(Query->FieldByName("qty")->AsInteger(), 9) << "the upper half adds the increment";
  b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(2, b->Height() - 1));
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(2, b->Height() - 1));
  EXPECT_EQ(Query->FieldByName("qty")->AsInteger(), 7);

  Column(kCity)->SetDblClickNextVal(true);
  ed = Edit(kCity);
  // The double click takes the next key of the list, so 01 becomes 02, and the shown text follows
  // from the pick list.
  ed->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_EQ(Field("city"), "02");
}

TEST_F(InplaceEditorTest, ACancelModeFromElsewhereClosesTheListAndTheWheelIsIgnoredWhileOpen) {
  Column(kNote)->PickList()->SetText("alpha\nbeta");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ed->OpenDropDown();
  // The message's lParam names the control that caused it. The list itself must not close the
  // drop-down, while another control, such as the form further down, must.
  ed->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(ed->PickListBox()));
  EXPECT_TRUE(ed->ListVisible()) << "its own list keeps the mode";
  int row = Grid->Row();
  // One wheel notch down. The delta sits in the high word of wParam, so -120 is cut to 16 bits
  // first, giving 0xFF88.
  ed->Perform(WM_MOUSEWHEEL, MakeWParam(0, WPARAM(-120) & 0xFFFF), 0);
  EXPECT_EQ(Grid->Row(), row);
  EXPECT_TRUE(ed->ListVisible());
  // Closing this way accepts nothing, so the editor keeps "first".
  ed->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Form));
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "first");
}

// ================================================================ the pick list

TEST_F(InplaceEditorTest, ThePickListShowsAtMostDropDownRowsAndEscPutsTheTextBack) {
  // Items is the number of pick texts and Rows the height expected with DropDownRows at 7: three
  // items need three rows, ten are cut to seven and the rest is scrolled.
  struct TCase {
    int Items;
    int Rows;
  } cases[] = {{3, 3}, {10, 7}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Items);
    TStrings* picks = Column(kNote)->PickList();
    picks->Clear();
    for (int i = 0; i < c.Items; ++i) picks->Add("p" + IntToStr(i));
    Column(kNote)->SetDropDownRows(7);
    TDBGridInplaceEdit* ed = Edit(kNote);
    ASSERT_TRUE(ed);
    AltDown(ed);
    ASSERT_TRUE(ed->ListVisible());
    TPopupListboxEh* list = ed->PickListBox();
    EXPECT_TRUE(list->Visible());
    // The client height must be a whole number of rows, so the last row is not cut through.
    EXPECT_EQ(list->ClientHeight(), c.Rows * list->RowHeight());
    EXPECT_GE(list->Width(), ed->Width());
    EXPECT_TRUE(ed->ButtonControl(0)->AlwaysDown()) << "the button stays down while open";
    EXPECT_EQ(GetFocus(), ed->Handle()) << "the list never takes the focus";
    // The text "first" is not among the picks, so the list opens with no item chosen. The first
    // Down goes to p0 and the second to p1.
    ed->Perform(WM_KEYDOWN, VK_DOWN, 0);
    ed->Perform(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(ed->Text(), "p1") << "the text follows the list";
    Press(ed, VK_ESCAPE, 27);
    EXPECT_FALSE(ed->ListVisible());
    EXPECT_FALSE(list->Visible());
    // Esc has to undo the text changed by the arrow keys. The second case relies on this too, as
    // it starts again from "first".
    EXPECT_EQ(ed->Text(), "first");
    EXPECT_FALSE(ed->ButtonControl(0)->AlwaysDown());
  }
}

TEST_F(InplaceEditorTest, AKeyListShowsOnlyPickTextsWithKeysAndStoresTheChosenKey) {
  TColumnEh* c = Column(kNote);
  // Five keys face four texts. The key without a text, k4, gets no row, so the list counts 4.
  c->KeyList()->SetText("k0\nk1\nk2\nk3\nk4");
  c->PickList()->SetText("零\n一\n二\n三");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  AltDown(ed);
  ASSERT_TRUE(ed->ListVisible());
  EXPECT_EQ(ed->PickListBox()->Items()->Count(), 4);
  // From no selection, three Downs reach index 2, which is the text 二 and the key k2. After the
  // post the field must hold that key.
  for (int i = 0; i < 3; ++i) ed->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ed->PickListBox()->ItemIndex(), 2);
  Press(ed, VK_RETURN, 13);
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "二");
  Grid->DataLink()->UpdateRecord();
  Query->Post();
  EXPECT_EQ(Field("note"), "k2");
}

TEST_F(InplaceEditorTest, ResizingThePickListWithItsGripIsKeptInTheColumn) {
  TColumnEh* c = Column(kNote);
  for (int i = 0; i < 12; ++i) c->PickList()->Add("p" + IntToStr(i));
  c->SetDropDownRows(3);
  c->SetDropDownSizing(true);
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ed->OpenDropDown();
  TPopupListboxEh* list = ed->PickListBox();
  ASSERT_TRUE(list->SizeGrip()->Visible());
  const int ih = list->RowHeight();
  TSizeGripEh* grip = list->SizeGrip();
  TPoint g = grip->BoundsRect().TopLeft();
  (void)g;
  grip->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(4, 4));
  // The grip moves to the list's top when the list opens above the editor, and there dragging up
  // makes it taller. Either way the list grows by two row heights, from 3 rows to 5.
  int dy = grip->OnTop() ? -2 * ih : 2 * ih;
  grip->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(4 + 20, 4 + dy));
  grip->Perform(WM_LBUTTONUP, 0, MakeLParam(4 + 20, 4 + dy));
  EXPECT_EQ(list->VisibleRows(), 5);
  // The width is taken from the list after the drag, not worked out, so the check holds whatever
  // width the list opened with.
  int width = list->Width();
  ed->CloseDropDown(false);
  // The column is checked after the list was closed unaccepted: refusing the choice must not lose
  // the new size.
  EXPECT_EQ(c->DropDownRows(), 5u);
  EXPECT_EQ(c->DropDownWidth(), width);
  ed->OpenDropDown();
  EXPECT_EQ(list->ClientHeight(), 5 * ih) << "the next drop-down uses them";
  ed->CloseDropDown(false);
}

TEST_F(InplaceEditorTest, AutoDropDownOpensOnTheFirstCharacterAndCompletes) {
  TColumnEh* c = Column(kNote);
  c->PickList()->SetText("alpha\nbeta\ngamma");
  c->SetAutoDropDown(true);
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  // A single character both opens the list and completes the text; the list's selection must agree
  // with it, gamma being item 2.
  Type(ed, "g");
  EXPECT_TRUE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "gamma");
  EXPECT_EQ(ed->PickListBox()->ItemIndex(), 2);
  ed->CloseDropDown(false);
}

TEST_F(InplaceEditorTest, AtTheWorkAreasBottomThePickListOpensAboveAndTheFormStaysActive) {
  TRect work = Screen->WorkAreaRect();
  // A form 90 pixels high at the bottom of the work area leaves no room for four rows below the
  // editor, so the list has to go above.
  Form->SetBounds(work.Left + 40, work.Bottom - 90, 560, 90);
  Grid->SetBounds(0, 0, 540, 80);
  Application->ProcessMessages();
  Column(kNote)->PickList()->SetText("alpha\nbeta\ngamma\ndelta");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ASSERT_EQ(Screen->ActiveForm(), Form);
  ed->OpenDropDown();
  TPopupListboxEh* list = ed->PickListBox();
  ASSERT_TRUE(list->Visible());
  TPoint top = ed->ClientToScreen({0, 0});
  // The list's lower edge must meet the editor's upper edge exactly, in screen coordinates. The
  // size grip is then on top, the side away from the editor.
  EXPECT_EQ(list->Top() + list->Height(), top.Y) << "above the editor";
  EXPECT_EQ(list->Left(), top.X);
  EXPECT_EQ(list->SizeGrip()->OnTop(), true);
  EXPECT_EQ(GetFocus(), ed->Handle());
  EXPECT_EQ(Screen->ActiveForm(), Form);
  // A click in the list chooses without taking the focus.
  int y = list->RowHeight() + 1;
  // One pixel below the first row's height is inside the second row, so the press and release
  // choose item 1, "beta".
  list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, y));
  list->Perform(WM_LBUTTONUP, 0, MakeLParam(5, y));
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "beta");
  EXPECT_EQ(GetFocus(), ed->Handle());
}

TEST_F(InplaceEditorTest, DeleteInAKeyListColumnClearsAllOrWithNotInListOnlyTheSelection) {
  TDBGridInplaceEdit* ed = Edit(kCity);
  ASSERT_TRUE(ed);
  // Selects 北 alone. Deleting it would leave 京, which is no text of the list and so has no key.
  ed->SetSelStart(0);
  ed->SetSelLength(1);
  ed->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(ed->Text(), "北京") << "part of a key-list text is not deleted";
  ed->SelectAll();
  ed->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(ed->Text(), "");
  EXPECT_EQ(Grid->EditText(), "");

  // With OnNotInList the selection alone goes, and the character after it stays.
  Column(kCity)->OnNotInList = TNotInListEventEh::Lambda([](TObject*, const String&, bool&) {});
  // Cancel drops the cleared value, so the next Edit() starts from the stored record again.
  Query->Cancel();
  ed = Edit(kCity);
  ed->SetText("北京市");
  ed->SetSelStart(1);
  ed->SetSelLength(1);
  ed->Perform(WM_KEYDOWN, VK_DELETE, 0);
  // The caret stood at 1 with 京 selected. Taking 京 out closes the gap, and 市 must survive although
  // a caret with no selection would have deleted the character after it.
  EXPECT_EQ(ed->Text(), "北市");
  EXPECT_EQ(ed->SelStart(), 1);
  EXPECT_EQ(Grid->EditText(), "北市");
}

TEST_F(InplaceEditorTest, PressingTheButtonOpensTheListAndDraggingIntoItSelectsThere) {
  Column(kNote)->PickList()->SetText("alpha\nbeta\ngamma");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  TEditButtonControlEh* b = ed->ButtonControl(0);
  // The list opens on the press, not on the release, and the button keeps the mouse capture so
  // that the drag can go on into the list.
  b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 3));
  ASSERT_TRUE(ed->ListVisible());
  ASSERT_TRUE(b->MouseCapture());
  TPopupListboxEh* list = ed->PickListBox();
  // While the button has the capture it gets the mouse moves, so a point in the list's third row
  // is converted to the button's own coordinates.
  TPoint inList = b->ScreenToClient(list->ClientToScreen({5, 2 * list->RowHeight() + 1}));
  b->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(inList.X, inList.Y));
  EXPECT_FALSE(b->MouseCapture()) << "the button let go";
  EXPECT_EQ(list->ItemIndex(), 2);
  // The capture has passed to the list, so the release below is handled there and chooses the item
  // under the mouse, index 2.
  EXPECT_EQ(GetCapture(), list->Handle());
  list->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 2 * list->RowHeight() + 1));
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "gamma");

  // The press that opened the list does not close it with its click; the next click does.
  b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 3));
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(3, 3));
  EXPECT_TRUE(ed->ListVisible());
  // The list is open from the press before, so this press and its click close it without choosing
  // anything.
  b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 3));
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(3, 3));
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "gamma");
}

// ================================================================ the calendar

TEST_F(InplaceEditorTest, TheCalendarOpensOnTheTextAndWritesTheChosenDate) {
  TDBGridInplaceEdit* ed = Edit(kDate);
  ASSERT_TRUE(ed);
  AltDown(ed);
  ASSERT_TRUE(ed->ListVisible());
  TPopupMonthCalendarEh* cal = ed->Calendar();
  // The record holds day 45427, which is 2024-05-15; the calendar takes it from the editor's text.
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 15));
  ed->Perform(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 16)) << "Right goes to the calendar";
  Press(ed, VK_RETURN, 13);
  EXPECT_FALSE(ed->ListVisible());
  // Accepting the date writes it into the field at once, with no call of UpdateRecord.
  EXPECT_EQ(Query->FieldByName("signdate")->AsDateTime(), EncodeDate(2024, 5, 16));
  EXPECT_EQ(ed->Text(), DateToStr(EncodeDate(2024, 5, 16)));

  // Focus loss closes it unaccepted.
  ed->OpenDropDown();
  cal->SetDate(EncodeDate(2024, 5, 20));
  // The wParam of WM_KILLFOCUS is the window that gets the focus, here the grid. The 20th chosen
  // in the calendar is thrown away and the field keeps the 16th.
  ed->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(Grid->Handle()), 0);
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(Query->FieldByName("signdate")->AsDateTime(), EncodeDate(2024, 5, 16));
}

TEST_F(InplaceEditorTest, TextThatIsNoDateOpensTheCalendarOnTheFieldsDateOrToday) {
  TDBGridInplaceEdit* ed = Edit(kDate);
  ASSERT_TRUE(ed);
  // February has no 30th, so the text cannot be read as a date and the calendar falls back on the
  // field's value.
  ed->SetText("2024-02-30");
  ed->OpenDropDown();
  EXPECT_EQ(ed->Calendar()->Date(), EncodeDate(2024, 5, 15));
  ed->CloseDropDown(false);
  // The record must be in edit before the field can be cleared. With bad text and a null field,
  // today's date is the last resort.
  Query->Edit();
  Query->FieldByName("signdate")->Clear();
  ed->SetText("nonsense");
  ed->OpenDropDown();
  EXPECT_EQ(ed->Calendar()->Date(), Date());
  ed->CloseDropDown(false);
}

// ================================================================ the calculator

TEST_F(InplaceEditorTest, TheCalculatorComputesAndPutsItsResultIntoTheEditor) {
  Column(kAmount)->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* ed = Edit(kAmount);
  ASSERT_TRUE(ed);
  EXPECT_TRUE(ed->CalculatorAllowed());
  // An empty text lets the calculation start from nothing; with the record's 100 left in, the
  // calculator would open on that number.
  ed->SetText("");
  AltDown(ed);
  ASSERT_TRUE(ed->ListVisible());
  TPopupCalculatorEh* calc = ed->CalculatorPopup();
  Type(ed, "2+3=");
  EXPECT_EQ(calc->DisplayText(), "5");
  EXPECT_TRUE(calc->CanCloseOnEnter()) << "the = key reads Ok";
  Press(ed, VK_RETURN, 13);
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "5");
  EXPECT_EQ(GetFocus(), ed->Handle());
}

TEST_F(InplaceEditorTest, CharactersTypedInTheEditorWorkTheCalculator) {
  Column(kAmount)->SetButtonStyle(cbsDropDown);
  // Start is the editor's text before opening, Keys what is typed, Display what the calculator
  // then shows. A percentage after + is taken of the first number, so 200 +10% is 200 + 20 = 220,
  // while 200 *10% is 20. Sixteen typed digits are cut to fifteen.
  struct TCase {
    const char* Start;
    const char* Keys;
    const char* Display;
    const char* Taken;  // the editor's text after Enter
  } cases[] = {
      {"", "2+3=", "5", "5"},
      {"200", "+10%", "220", "220"},
      {"200", "*10%", "20", "20"},
      {"", "1234567890123456", "123456789012345", "123456789012345"},
      {"5", "/0=", "错误", "5"},  // an error is not taken
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TDBGridInplaceEdit* ed = Edit(kAmount);
    ASSERT_TRUE(ed);
    ed->SetText(c.Start);
    ed->OpenDropDown();
    ASSERT_TRUE(ed->ListVisible());
    Type(ed, c.Keys);
    EXPECT_EQ(ed->CalculatorPopup()->DisplayText(), c.Display);
    // The characters go to the editor but work the calculator, so the text must still be the
    // starting one until Enter takes the result.
    EXPECT_EQ(ed->Text(), c.Start) << "the editor's text waits for the result";
    Press(ed, VK_RETURN, 13);
    EXPECT_FALSE(ed->ListVisible());
    EXPECT_TRUE(ed->Visible()) << "the Enter that closed the calculator goes no further";
    EXPECT_EQ(ed->Text(), c.Taken);
    // Puts the record back, so one case's text does not reach the next.
    Query->Cancel();
  }
}

TEST_F(InplaceEditorTest, AnErrorInTheCalculatorIsNotTaken) {
  Column(kAmount)->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* ed = Edit(kAmount);
  ASSERT_TRUE(ed);
  ed->OpenDropDown();
  TPopupCalculatorEh* calc = ed->CalculatorPopup();
  EXPECT_EQ(calc->DisplayText(), "100") << "it starts from the editor's number";
  Type(ed, "/0=");
  EXPECT_EQ(calc->DisplayText(), "错误");
  // True asks for the result to be taken. With an error on display there is none, so the editor
  // keeps its 100.
  ed->CloseDropDown(true);
  EXPECT_EQ(ed->Text(), "100");

  Column(kNote)->SetButtonStyle(cbsDropDown);
  // The same button style on a text field shows that the field's type decides: Alt+Down has
  // nothing to open.
  ed = Edit(kNote);
  EXPECT_FALSE(ed->CalculatorAllowed()) << "a text field gets no calculator";
  AltDown(ed);
  EXPECT_FALSE(ed->ListVisible());
}

// ================================================================ word wrap and images

TEST_F(InplaceEditorTest, AWrappingEditorMovesTheCaretBetweenLinesAndLeavesTheEdgesToTheGrid) {
  Column(kNote)->SetWordWrap(true);
  Grid->SetRowHeight(60);  // the layout pass keeps the grid's own row height
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
  Application->ProcessMessages();
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ASSERT_TRUE(ed->WordWrap());
  // Windows fixes these edit styles when the window is created, so switching word wrap needs a new
  // window. A multiline edit without ES_AUTOHSCROLL breaks its lines at the edge.
  EXPECT_TRUE(ed->WindowStyle() & ES_MULTILINE);
  EXPECT_FALSE(ed->WindowStyle() & ES_AUTOHSCROLL);
  String words;
  // Thirty times five characters make 150, too many for one line of this column, so the caret has
  // lines to move between.
  for (int i = 0; i < 30; ++i) words += "word ";
  ed->SetText(words);
  EXPECT_EQ(ed->Text(), words) << "the recreated window keeps the text";
  ASSERT_GT(ed->Perform(EM_GETLINECOUNT, 0, 0), 1);
  ed->SetSelStart(static_cast<int>(words.size()));
  int row = Grid->Row();
  ed->Perform(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Grid->Row(), row) << "Up from the last line stays in the text";
  EXPECT_LT(ed->SelStart(), static_cast<int>(words.size()));
  // From the start of the text Down has further lines below it, so the key belongs to the edit and
  // the grid's row stays.
  ed->SetSelStart(0);
  ed->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Grid->Row(), row);
  ed->SelectAll();
  ed->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Grid->Row(), row + 1) << "with the whole text selected the grid moves";
}

TEST_F(InplaceEditorTest, AColumnImageStandsBeforeTheTextAndFollowsThePickText) {
  auto* images = new TImageList(Form);
  images->SetWidth(12);
  images->SetHeight(12);
  // Image 0 is plain red and image 1 plain blue, so the colour painted in the editor tells which
  // image was drawn.
  for (TColor colour : {clRed, clBlue}) {
    TBitmap bmp;
    bmp.SetSize(12, 12);
    bmp.Canvas()->Brush()->SetColor(colour);
    bmp.Canvas()->FillRect(Rect(0, 0, 12, 12));
    images->Add(&bmp, nullptr);
  }
  TColumnEh* c = Column(kNote);
  c->PickList()->SetText("first\nsecond");
  c->SetImageList(images);
  c->SetShowImageAndText(true);
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->ImageIndex(), 0);
  // The image's 12 pixels plus the gaps of 2 and 5 around it put the text at 19.
  EXPECT_EQ(ed->TextRect().Left, 2 + 12 + 5);
  Type(ed, "s");
  EXPECT_EQ(ed->Text(), "second");
  EXPECT_EQ(ed->ImageIndex(), 1);
  TPaintSurface shot;
  shot.Reset(ed->Width(), ed->Height());
  // With a device context in wParam the editor paints into the test's surface instead of the
  // screen.
  ed->Perform(WM_PAINT, reinterpret_cast<WPARAM>(shot.DC()), 0);
  // The strip from x 2 to 14 is exactly as wide as the image. A full image has 12 * 12 = 144 blue
  // pixels, so more than 50 cannot come from stray ones.
  EXPECT_GT(shot.CountColour(Rect(2, 0, 14, ed->Height()), RGB(0, 0, 255)), 50) << "image 1 is painted";
}

// ================================================================ recently entered texts

TEST_F(InplaceEditorTest, TypingAPrefixOfARememberedTextOpensTheListAndErasingClosesIt) {
  TMRUListEh* mru = Column(kNote)->MRUList();
  mru->SetActive(true);
  mru->Items()->SetText("apple\napricot\nbanana");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  // The prefix "ap" fits apple and apricot but not banana, so the list must hold two items.
  Type(ed, "ap");
  ASSERT_TRUE(ed->MRUDroppedDown());
  TMRUListboxEh* box = ed->MRUListBox();
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(box->Items()->Count(), 2);
  EXPECT_EQ(GetFocus(), ed->Handle());
  ed->Perform(WM_KEYDOWN, VK_DOWN, 0);
  Press(ed, VK_RETURN, 13);
  EXPECT_FALSE(ed->MRUDroppedDown());
  // Compared with the list's own first item, so the test does not depend on the order in which the
  // matches are shown.
  EXPECT_EQ(ed->Text(), box->Items()->Strings(0));

  ed->SelectAll();
  Type(ed, "b");
  EXPECT_TRUE(ed->MRUDroppedDown());
  // Backspace is sent as a character here. It removes the single "b", and an empty prefix would
  // match everything.
  Type(ed, "\b");
  EXPECT_FALSE(ed->MRUDroppedDown()) << "an empty text closes it";
  EXPECT_FALSE(box->Visible());
}

TEST_F(InplaceEditorTest, AKeyWaitingInTheQueueStopsTheRecentlyEnteredListFromOpening) {
  TMRUListEh* mru = Column(kNote)->MRUList();
  mru->SetActive(true);
  mru->Items()->SetText("apple\napricot");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  // The posted key stays in the queue, while Type() performs its character directly. The editor
  // therefore handles the "a" with another key still waiting.
  PostMessage(ed->Handle(), WM_KEYDOWN, 'P', 0);
  Type(ed, "a");
  EXPECT_FALSE(ed->MRUDroppedDown()) << "the next key is coming: no list yet";
  // Empties the queue, so the next character finds no key behind it and the list may open.
  Application->ProcessMessages();
  Type(ed, "p");
  EXPECT_TRUE(ed->MRUDroppedDown());
}

TEST_F(InplaceEditorTest, ColumnsBuiltAgainUnderAnOpenRecentTextsListLeaveTheEditorWithoutIt) {
  TMRUListEh* mru = Column(kNote)->MRUList();
  mru->SetActive(true);
  mru->Items()->SetText("apple\napricot");
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  Type(ed, "ap");
  ASSERT_TRUE(ed->MRUDroppedDown());
  TMRUListboxEh* box = ed->MRUListBox();
  // A list window builds its columns again from its settings: the old ones, and their lists
  // of recent texts, go while the editor lives on.
  Grid->Columns()->Clear();
  // The list of recent texts belonged to the column that is gone. The editor must have let go of
  // it by the time Clear returns, as any later use would reach a deleted object.
  EXPECT_EQ(ed->MRUList(), nullptr);
  EXPECT_FALSE(ed->MRUDroppedDown());
  EXPECT_FALSE(box->Visible());
  // Messages queued while the columns went are delivered now, with the editor still alive and its
  // column gone.
  Application->ProcessMessages();
}

// ================================================================ refused input

TEST_F(InplaceEditorTest, AValueTheFieldRefusesShowsTheErrorAndKeepsTheEditAndNothingIsPosted) {
  // Message is the error text expected from the field. Old is its value before the edit; for the
  // date the check below formats the value with DateToStr, so it does not depend on the date
  // format in use.
  struct TCase {
    int Column;
    const char* Text;
    const char* Message;
    const char* Field;
    const char* Old;
  } cases[] = {
      {kQty, "abc", "'abc' 不是有效的整数值", "qty", "7"},
      {kDate, "2024-02-30", "'2024-02-30' 不是有效的日期和时间", "signdate", "2024-05-15"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TDBGridInplaceEdit* ed = Edit(c.Column);
    ASSERT_TRUE(ed);
    if (c.Column == kQty) {
      Type(ed, "a");
      EXPECT_EQ(ed->Text(), c.Old) << "a letter is not typed into an integer";
    }
    Clipboard()->SetAsText(c.Text);
    ed->SelectAll();
    // Pasting gets past the check on typed characters, so an integer field's editor can hold "abc"
    // and the refusal falls to the field.
    ed->Perform(WM_PASTE, 0, 0);
    ASSERT_EQ(ed->Text(), c.Text);
    // The second round shows that a refusal keeps the edit pending. If the first failure cleared
    // Modified, the next UpdateRecord would write nothing, raise nothing and leave message empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
      String message;
      try {
        Grid->DataLink()->UpdateRecord();
      } catch (const Exception& e) {
        message = e.Message();
      }
      EXPECT_EQ(message, c.Message) << "attempt " << attempt;
      EXPECT_TRUE(ed->Visible());
      EXPECT_EQ(ed->Text(), c.Text);
      EXPECT_EQ(Query->State(), dsEdit);
      EXPECT_TRUE(Grid->DataLink()->Modified()) << "the next post writes again";
    }
    Query->Cancel();
    // After Cancel the grid's link is reset as well, so the refused text is not written to the
    // field later.
    Grid->DataLink()->ResetRecord();
    EXPECT_EQ(Field(c.Field), c.Column == kDate ? DateToStr(EncodeDate(2024, 5, 15)) : String(c.Old));
  }
}

// ================================================================ required mark

TEST_F(InplaceEditorTest, ARequiredNullFieldOfAnInsertedRecordIsMarkedOnlyWithHighlightRequired) {
  Query->FieldByName("note")->SetRequired(true);
  // The appended record has a null note, and both rounds of the loop work on this same record
  // before it is cancelled.
  Query->Append();
  for (bool highlight : {true, false}) {
    SCOPED_TRACE(highlight);
    Column(kNote)->SetHighlightRequired(highlight);
    TDBGridInplaceEdit* ed = Edit(kNote);
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->RequiredMarkShown(), highlight);
    TPaintSurface shot;
    shot.Reset(ed->Width(), ed->Height());
    ed->Perform(WM_PAINT, reinterpret_cast<WPARAM>(shot.DC()), 0);
    TRect r = ed->TextRect();
    // Counts pure red in a single row of pixels, the last but one of the editor, across its whole
    // width.
    int reds = shot.CountColour(Rect(0, ed->Height() - 2, ed->Width(), ed->Height() - 1), RGB(255, 0, 0));
    // The line is dotted, so not every pixel is red: more than a third of the text's width less 5
    // is asked for.
    if (highlight) { EXPECT_GT(reds, (r.Width() - 5) / 3) << "a dotted red line"; }
    else EXPECT_EQ(reds, 0);
  }
  Query->Cancel();
}

// ================================================================ lookups

// Orders whose city name is looked up through CityCode in a list of two cities.
class LookupEditorTest : public ::testing::Test {
protected:
  TForm* Form = nullptr;
  TMemDataSet *Cities = nullptr, *Orders = nullptr;
  TField *CityCode = nullptr, *CityName = nullptr;
  TDBGridEh* Grid = nullptr;

  // Cities is filled and opened before Orders, so the lookup field has rows to search when the
  // orders are opened. The one order carries code 01 and therefore shows 北京.
  void SetUp() override {
    EnsureGridTestApplication();
    Form = new TForm(Application);
    Form->SetBounds(40, 40, 400, 200);
    Cities = new TMemDataSet(Form);
    Cities->FieldDefs()->Add("Code", ftString, 10);
    Cities->FieldDefs()->Add("Name", ftWideString, 20);
    Cities->AddRow({Variant("01"), Variant(String("北京"))});
    Cities->AddRow({Variant("02"), Variant(String("上海"))});
    Cities->Open();
    Orders = new TMemDataSet(Form);
    Orders->FieldDefs()->Add("OrderNo", ftInteger);
    Orders->FieldDefs()->Add("CityCode", ftString, 10);
    Orders->AddRow({Variant(1), Variant("01")});
    // The fields are created by hand before Orders is opened because a lookup field has no column
    // in the data and no field definition. The search goes from CityCode in Orders to Code in
    // Cities and yields Name.
    AddField(new TIntegerField(Form), "OrderNo", fkData);
    CityCode = AddField(new TStringField(Form), "CityCode", fkData);
    CityName = AddField(new TWideStringField(Form), "CityName", fkLookup);
    CityName->SetKeyFields("CityCode");
    CityName->SetLookupDataSet(Cities);
    CityName->SetLookupKeyFields("Code");
    CityName->SetLookupResultField("Name");
    Orders->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Orders);
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 380, 160);
    Grid->Columns()->AddColumn()->SetFieldName("CityName");
    Grid->SetDataSource(source);
    Form->Show();
    // As in the other fixture, the grid has one row more than the buffered records, for the title.
    Grid->DataLink()->SetBufferCount(3);
    Grid->SetRowCount(4);
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    Application->ProcessMessages();
  }
  TField* AddField(TField* F, const char* Name, TFieldKind Kind) {
    F->SetFieldName(Name);
    F->SetFieldKind(Kind);
    // Attaching comes last, when the field already has its name and kind; the call must be made
    // while Orders is closed.
    F->SetDataSet(Orders);
    return F;
  }
  TDBGridInplaceEdit* Edit() {
    Grid->SetFocus();
    Application->ProcessMessages();
    // The grid has a single column, so no index is needed. Unlike the other fixture's Edit(), this
    // one leaves the selection as it is, and tests that replace the text call SelectAll() first.
    Grid->Perform(WM_KEYDOWN, VK_F2, 0);
    auto* ed = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
    EXPECT_TRUE(ed && ed->Visible());
    return ed;
  }
};

TEST_F(LookupEditorTest, TypingCompletesFromTheListAndWritesTheKey) {
  TDBGridInplaceEdit* ed = Edit();
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->CurrentEditStyle(), edsDataList);
  EXPECT_EQ(ed->Text(), "北京");
  ed->SelectAll();
  ed->Perform(WM_CHAR, U'上', 0);
  EXPECT_EQ(ed->Text(), "上海");
  EXPECT_EQ(ed->SelText(), "海");
  // The grid's edit value is the key of the completed city, already set before anything is written
  // to the record.
  EXPECT_EQ(Grid->EditValue(), Variant(String("02")));
  ed->Perform(WM_CHAR, U'x', 0);
  EXPECT_EQ(ed->Text(), "上海") << "no city starts with 上x";
  Grid->DataLink()->UpdateRecord();
  Orders->Post();
  // The lookup field stores nothing itself: the change arrives in CityCode, the field it looks up
  // by.
  EXPECT_EQ(CityCode->AsString(), "02");
}

TEST_F(LookupEditorTest, DeleteOnTheWholeTextClearsTheKeyAndOnPartOfItDoesNothing) {
  TDBGridInplaceEdit* ed = Edit();
  ASSERT_TRUE(ed);
  ed->SetSelStart(0);
  ed->SetSelLength(1);
  ed->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(ed->Text(), "北京");
  ed->SelectAll();
  ed->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(ed->Text(), "");
  // Clearing gives a null value, not an empty string, so the stored code becomes null too.
  EXPECT_TRUE(VarIsNull(Grid->EditValue()));
  Grid->DataLink()->UpdateRecord();
  Orders->Post();
  EXPECT_TRUE(CityCode->IsNull());
}

TEST_F(LookupEditorTest, PasteIsCompletedLikeTypingAndUnmatchedTextIsRefused) {
  TDBGridInplaceEdit* ed = Edit();
  ASSERT_TRUE(ed);
  ed->SelectAll();
  Clipboard()->SetAsText("上");
  // The pasted 上 replaces the whole text and is completed like a typed one, with the key following
  // to 02.
  ed->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(ed->Text(), "上海");
  EXPECT_EQ(Grid->EditValue(), Variant(String("02")));
  ed->SelectAll();
  Clipboard()->SetAsText("广州");
  ed->Perform(WM_PASTE, 0, 0);
  // The refused paste must leave the text untouched, even though all of it was selected for
  // replacement.
  EXPECT_EQ(ed->Text(), "上海") << "without OnNotInList only list texts are taken";
}

TEST_F(LookupEditorTest, TheSpecialRowsShortcutPutsItsTextAndValueIn) {
  TColumnEh* c = Grid->Columns()->Items(0);
  c->DropDownSpecRow()->SetCellsText("（无）");
  // The special row pairs a text that is in no city list with a value of its own, 01.
  c->DropDownSpecRow()->SetValue(Variant("01"));
  c->DropDownSpecRow()->SetVisible(true);
  TDBGridInplaceEdit* ed = Edit();
  ASSERT_TRUE(ed);
  ed->SelectAll();
  // Moves the value to 02 first. The record starts with 01, the same as the special row's value,
  // so without this step the last check would pass even if the shortcut did nothing.
  ed->Perform(WM_CHAR, U'上', 0);
  SetKeyDownState(VK_MENU, true);
  ed->Perform(WM_SYSKEYDOWN, VK_DELETE, AltMask);
  SetKeyDownState(VK_MENU, false);
  EXPECT_EQ(ed->Text(), "（无）");
  EXPECT_EQ(ed->SelText(), "（无）");
  EXPECT_EQ(Grid->EditValue(), Variant(String("01")));
}

}  // namespace

// ================================================================ keys, mouse and focus for the grid

// A character a keyboard layout makes without a key code of its own opens the editor and is
// typed into it, as a letter is.
TEST_F(InplaceEditorTest, CharactersOfKeysWithoutAKeyCodeAreTypedIntoTheCell) {
  // Edit() is not used here, because the first character itself has to open the editor.
  Grid->SetFocus();
  Grid->SetSelectedIndex(kNote);
  Application->ProcessMessages();
  guitest::TypeKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("é"));
  auto* ed = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(ed->Visible());
  guitest::TypeKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("界"));
  // The first character replaces the cell's old text "first", and the second is added behind it.
  EXPECT_EQ(ed->Text(), "é界");
}

TEST_F(InplaceEditorTest, EnterAsTabCtrlQuoteAndCtrlFGoFromTheEditorToTheGrid) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghEnterAsTab);
  TDBGridInplaceEdit* ed = Edit(kQty);
  ASSERT_TRUE(ed);
  guitest::TypeKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Grid->SelectedIndex(), kAmount) << "Enter steps to the next column";
  EXPECT_EQ(Query->RecNo(), 1);

  // The copy from the record above needs one above: the second record's 200 becomes the first
  // one's 100.
  Query->Next();
  SCOPED_TRACE("amount");
  ed = Edit(kAmount);
  ASSERT_TRUE(ed);
  guitest::TypeKey(Qt::Key_Apostrophe, Qt::ControlModifier);
  SetKeyDownState(VK_CONTROL, false);  // the key's release still carried Ctrl
  EXPECT_EQ(Query->FieldByName("amount")->AsFloat(), 100.0) << "the record above's amount";
  Query->Cancel();
  Grid->DataLink()->ResetRecord();

  // Static variables can be written by a lambda without captures. The count is set back to 0
  // below, so repeating the test in one process starts clean.
  static String found;
  static int opened = 0;
  opened = 0;
  // The hook belongs to the class and not to this grid, so it is cleared at the end; left in place
  // it would answer for later tests' grids as well.
  TCustomDBGridEh::OpenFindDialogHook = [](TCustomDBGridEh*, bool, const String& Text) {
    ++opened;
    found = Text;
  };
  Grid->SetOptionsEh(Grid->OptionsEh() + dghIncSearch + dghDialogFind);
  SCOPED_TRACE("note");
  ed = Edit(kNote);
  ASSERT_TRUE(ed);
  guitest::TypeKey(Qt::Key_F, Qt::ControlModifier);
  SetKeyDownState(VK_CONTROL, false);
  EXPECT_TRUE(Grid->IncSearchActive()) << "the first Ctrl+F searches";
  EXPECT_FALSE(ed->Visible());
  Grid->StopIncSearch();
  SCOPED_TRACE("note again");
  ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ed->SetSelStart(0);
  ed->SetSelLength(3);
  // A search started while the editor keeps the focus (a search key typed into it).
  Grid->IncSearch(String(), -1, 0);
  // The search took the editor away, so it is placed over the current cell and focused again. The
  // selection is then set once more, because its three characters, "sec" of "second", are what the
  // dialog must receive.
  ed->Move(Grid->CellRect(Grid->Col(), Grid->Row()));
  ed->SetFocus();
  ed->SetSelStart(0);
  ed->SetSelLength(3);
  guitest::TypeKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(opened, 1) << "during a search the find dialog opens";
  EXPECT_EQ(found, "sec");
  EXPECT_FALSE(Grid->IncSearchActive());
  TCustomDBGridEh::OpenFindDialogHook = nullptr;
}

TEST_F(InplaceEditorTest, TheMouseOutsideTheTextLeavesTheCaretAndShowsTheArrow) {
  auto* images = new TImageList(Form);
  images->SetWidth(12);
  images->SetHeight(12);
  TColumnEh* c = Column(kNote);
  c->SetImageList(images);
  c->SetShowImageAndText(true);
  c->SetButtonStyle(cbsEllipsis);
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ed->SetSelStart(3);
  ed->SetSelLength(0);
  TRect text = ed->TextRect();
  // Six pixels left of the text is inside the image strip. The caret was put at 3 so that a press
  // wrongly passed on to the edit would move it.
  guitest::Click(ed, {text.Left - 6, ed->Height() / 2});  // on the image strip
  EXPECT_EQ(ed->SelStart(), 3) << "the edit did not see the press";
  guitest::Move(ed, {text.Left - 6, ed->Height() / 2});
  EXPECT_EQ(guitest::WidgetOf(ed)->cursor().shape(), Qt::ArrowCursor);
  guitest::Move(ed, {text.Left + 2, ed->Height() / 2});
  EXPECT_EQ(guitest::WidgetOf(ed)->cursor().shape(), Qt::IBeamCursor) << "over the text the edit's own";
  guitest::Click(ed, {text.Left + 1, ed->Height() / 2});
  EXPECT_EQ(ed->SelStart(), 0) << "a press on the text places the caret";
}

TEST_F(InplaceEditorTest, ATreeNodesEditorLeavesItsIndentAndAPressThereTogglesTheNode) {
  auto* tree = new TTreeMemTable(Form);
  tree->Node(1, 0, "根");
  tree->Node(2, 1, "叶子");
  tree->Node(3, 1, "树枝");
  // The grid gets another data set, so its old columns are replaced by the one that shows the node
  // names.
  Source->SetDataSet(tree);
  tree->Open();
  Grid->Columns()->Clear();
  Column(-1)->SetFieldName("Name");
  Application->ProcessMessages();
  // Goes to the second node, whose number 2 is what the toggle must report.
  tree->Next();
  TDBGridInplaceEdit* ed = Edit(0);
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->TreeIndent(), 36);
  // The text starts behind the indent: 2 + 36 + 1 = 39.
  EXPECT_EQ(ed->TextRect().Left, 2 + 36 + 1);
  // At x 27 the press falls inside the 36 pixels of indent and is taken as a press on the node.
  // The later one at x 44 lies beyond the text's start at 39.
  guitest::Click(ed, {36 - 9, ed->Height() / 2});
  ASSERT_EQ(tree->Toggles.size(), 1u);
  EXPECT_EQ(tree->Toggles[0], std::make_pair(2, false)) << "the node of the edited record, closed";
  guitest::Click(ed, {36 + 8, ed->Height() / 2});
  EXPECT_EQ(tree->Toggles.size(), 1u) << "a press on the text is a plain press";
}

TEST_F(InplaceEditorTest, ARightToLeftColumnMirrorsTheButtonStrip) {
  TColumnEh* c = Column(kNote);
  c->SetButtonStyle(cbsEllipsis);
  c->SetBiDiMode(bdRightToLeft);
  for (int i = 0; i < 2; ++i) c->EditButtons()->Add()->SetStyle(ebsPlusEh);
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  ASSERT_EQ(ed->ButtonCount(), 3);
  // Left to right the order is now button 1, button 0, main, the reverse of the usual one, and the
  // strip stands at the left edge. The text therefore starts after it.
  EXPECT_EQ(ed->ButtonControl(2)->Left(), 0) << "button 1 leftmost";
  EXPECT_GT(ed->ButtonControl(1)->Left(), ed->ButtonControl(2)->Left());
  EXPECT_GT(ed->ButtonControl(0)->Left(), ed->ButtonControl(1)->Left()) << "the main button rightmost";
  EXPECT_EQ(ed->TextRect().Left, 2 + ed->ButtonStripWidth());
}

// A press on a button with a drop-down menu shows the menu; the press that closes the menu by
// clicking the button again arrives before the menu's close notice and is swallowed.
TEST_F(InplaceEditorTest, TheClickThatClosesAButtonsMenuDoesNotOpenItAgain) {
  auto* menu = new TPopupMenu(Form);
  menu->Items()->Add(NewItem("复制", 0, false, true, TNotifyEvent(), 0, "miCopy"));
  int popups = 0;
  menu->OnPopup = TNotifyEvent::Lambda([&](TObject*) { ++popups; });
  TEditButtonEh* e = Column(kNote)->EditButtons()->Add();
  e->SetDropdownMenu(menu);
  TDBGridInplaceEdit* ed = Edit(kNote);
  ASSERT_TRUE(ed);
  TEditButtonControlEh* b = ed->ButtonControl(1);
  // Given in the editor's coordinates, since the messages below are posted to the editor's window
  // and not to the button. Control 1 is the first extra button.
  LPARAM onButton = MakeLParam(b->Left() + 3, b->Top() + 3);
  // Set up before the click, because the callback has to run while the menu that the click opens
  // is still showing.
  mnutest::WhilePopupOpen([&](QMenu*) {
    // The user clicks the button again: the click waits behind the open menu.
    PostMessage(ed->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onButton);
    PostMessage(ed->Handle(), WM_LBUTTONUP, 0, onButton);
  });
  guitest::Click(ed, {b->Left() + 3, b->Top() + 3});
  // Delivers the click that waited behind the menu. Were it not swallowed, the menu would open
  // again and the count would be 2.
  Application->ProcessMessages();
  EXPECT_EQ(popups, 1) << "the closing click opened nothing";
  mnutest::WhilePopupOpen([](QMenu*) {});
  guitest::Click(ed, {b->Left() + 3, b->Top() + 3});
  Application->ProcessMessages();
  EXPECT_EQ(popups, 2) << "a later press opens it again";
}

// Enter posts; a value the field refuses shows its error and leaves editor, text and record
// in edit, every time; Esc twice brings the old value back.
TEST_F(InplaceEditorTest, EnterOnARefusedValueShowsTheErrorEachTimeAndEscEscRestores) {
  TDBGridInplaceEdit* ed = Edit(kQty);
  ASSERT_TRUE(ed);
  guitest::TypeKey(Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(ed->Text(), "7") << "a letter is not typed into an integer";
  Clipboard()->SetAsText("abc");
  ed->SelectAll();
  ed->Perform(WM_PASTE, 0, 0);
  // Collects the message boxes. Here the error comes through the whole Enter handling and ends in
  // a box, not in an exception the test could catch.
  guitest::TBoxRecorder boxes;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    guitest::TypeKey(Qt::Key_Return, Qt::NoModifier, "\r");
    // Must hold before back() is used; it also demands exactly one box for each Enter.
    ASSERT_EQ(boxes.Calls.size(), static_cast<size_t>(attempt));
    EXPECT_EQ(boxes.Calls.back().Text, "'abc' 不是有效的整数值");
    EXPECT_TRUE(ed->Visible());
    EXPECT_EQ(ed->Text(), "abc");
    EXPECT_EQ(Query->State(), dsEdit) << "nothing posted";
  }
  guitest::TypeKey(Qt::Key_Escape);
  guitest::TypeKey(Qt::Key_Escape);
  // After two Escs the record has left edit without a post, so the field still has its old 7.
  EXPECT_EQ(Query->State(), dsBrowse);
  EXPECT_EQ(Field("qty"), "7");
}
