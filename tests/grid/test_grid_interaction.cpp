// The grid driven by keys and the mouse as a user drives it: navigation and appending,
// deleting with confirmation, incremental search, title sorting and row selection, over a
// database file.
#include "GuiTestUtil.h"
#include "GridPaintFixture.h"
#include "grid/DBGridEh.h"
#include "FileQuery.h"
#include "TempFolder.h"
#include "data/ADODB.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"

#include <QtGui/QInputMethodEvent>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace guitest;

namespace {

// Contract names in three kinds, so a typed prefix matches every third record.
String NameOf(int i) {
  // The number modulo 3 picks the kind: 1 gives 订单01, 2 gives 合同02, 3 gives 协议03. So 合同 stands at
  // records 2, 5, 8, 11, 14 and so on, which the search tests count on.
  static const char* kinds[] = {"协议", "订单", "合同"};
  return String(kinds[i % 3]) + Format("%.2d", {i});
}

// Text committed by an input method, as Chinese is typed.
void Commit(TControl* c, const char* Utf8) {
  // The text arrives as a finished commit string with no key press before it, so it takes a
  // different way into the grid than TypeKey does.
  QInputMethodEvent e;
  e.setCommitString(QString::fromUtf8(Utf8));
  QApplication::sendEvent(InputWidget(c), &e);
  Application->ProcessMessages();
}

}  // namespace

// Each test gets a fresh file of 30 records ordered by id, so record number and id agree until a
// row is deleted. The grid shows Name, Amount and Code as data columns 0, 1 and 2. Keys and clicks
// go through the real widget, and the tests then read the dataset and the grid's state.
class GridInteraction : public ::testing::Test {
protected:
  TempFolder Dir;
  TForm* Form = nullptr;
  TDBGridEh* Grid = nullptr;
  TADOQuery* DS = nullptr;
  // Counts the OnSortMarkingChanged events since SetUp, or since a test last set it to zero.
  int SortReports = 0;

  // 30 contracts in a database file: Chinese names, amounts, codes, a done flag, signing
  // dates and a city key.
  static String Script() {
    String s = "CREATE TABLE t_pact (id COUNTER, Name TEXT(20), Amount DOUBLE, Code TEXT(10), Done BIT, "
               "SignDate DATETIME, City TEXT(2));\n";
    // Record 2, for example, becomes 合同02, 20, C02, done, 2 March, city 02. Odd records are not
    // done and have city 01. Thirty rows still fit the days of March.
    for (int i = 1; i <= 30; ++i)
      s += Format("INSERT INTO t_pact (Name, Amount, Code, Done, SignDate, City) VALUES ('%s', %d, 'C%.2d', %d, "
                  "#2024-03-%.2d#, '%s');\n",
                  {NameOf(i), i * 10, i, i % 2 == 0 ? 1 : 0, i, String(i % 2 ? "01" : "02")});
    return s;
  }

  void SetUp() override {
    EnsureGridTestApplication();
    String file = Dir / "pact.db";
    CreateDatabaseFromScript(file, Script());
    Form = new TForm(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(20, 20, 520, 420);
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 500, 400);
    DS = FileQuery(Form, file, "select * from t_pact order by id");
    auto* source = new TDataSource(Form);
    source->SetDataSet(DS);
    // The columns are added by hand before the data source is attached, which limits the grid to
    // these three although the query also returns id, Done, SignDate and City.
    for (const char* f : {"Name", "Amount", "Code"}) Grid->Columns()->AddColumn()->SetFieldName(f);
    Grid->SetDataSource(source);
    DS->Open();
    Grid->OnSortMarkingChanged = TNotifyEvent::Lambda([this](TObject*) { ++SortReports; });
    Form->Show();
    // Typed keys have to arrive at the grid, so it takes the focus once the form is shown, and the
    // messages are run before a test starts.
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The grid and the data source were created with the form as owner and go with it.
    delete Form;
    Application->ProcessMessages();
  }
  int RecNo() { return DS->RecNo(); }
  String Name() { return DS->FieldByName("Name")->AsString(); }
  // The middle of the cell showing data column DataCol of the grid's visible record Record (0-based).
  TPoint DataCell(int DataCol, int Record) {
    // Record counts from the top visible row, not from the start of the dataset. With the grid
    // scrolled to the top, DataCell(0, 1) lies in record 2.
    TRect r = Grid->CellRect(Grid->DataToRawColumn(DataCol), Grid->TopDataOffset() + Record);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  TPoint Title(int DataCol) {
    // Raw row 0 holds the titles, so no data offset is added here.
    TRect r = Grid->CellRect(Grid->DataToRawColumn(DataCol), 0);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // The modifiers only accompany the mouse events and no key event is sent for them. A test that
  // depends on Ctrl being let go must send that release itself.
  void ClickWith(TPoint p, Qt::KeyboardModifiers mods) {
    SendMouse(Grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods, 1000);
    SendMouse(Grid, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods, 5);
    Application->ProcessMessages();
  }
  std::vector<int> SelectedRecNos() {
    std::vector<int> r;
    // Reading the record numbers moves the dataset through the selected rows. The bookmark puts
    // the current record back, so a RecNo check after this call still sees the record the user's
    // action left.
    String saved = DS->Bookmark();
    for (int i = 0; i < Grid->SelectedRows()->Count(); ++i) {
      DS->GotoBookmark(Grid->SelectedRows()->Items(i));
      r.push_back(DS->RecNo());
    }
    DS->GotoBookmark(saved);
    return r;
  }
  // Takes the column's present position, so after a column has been moved the same index means
  // another column.
  TSortMarkerEh Marker(int DataCol) { return Grid->Columns()->Items(DataCol)->Title()->SortMarker(); }
};

// ---------------------------------------------------------------- keys

TEST_F(GridInteraction, ShiftTabOnTheFirstColumnGoesToTheLastColumnOfThePreviousRecord) {
  DS->SetRecNo(5);
  Grid->SetSelectedIndex(0);
  // Qt reports Tab with Shift held as Key_Backtab. From record 5, column 0, the step wraps to
  // record 4, column 2, and the plain Tab below has to undo exactly that.
  TypeKey(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  TypeKey(Qt::Key_Tab);
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
}

TEST_F(GridInteraction, DownOnTheLastRecordAppendsAndUpDropsTheUntouchedRecord) {
  DS->Last();
  TypeKey(Qt::Key_Down);
  ASSERT_EQ(DS->State(), dsInsert);
  TypeKey(Qt::Key_Down);  // nothing happens at the end of an untouched new record
  EXPECT_EQ(DS->State(), dsInsert);
  // The new record was never typed into, so moving up discards it instead of posting it: the state
  // returns to browsing and the count is still 30.
  TypeKey(Qt::Key_Up);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 30);
  EXPECT_EQ(RecNo(), 30);
  // A read-only grid never appends.
  Grid->SetReadOnly(true);
  // The grid still stands on record 30, where the same key appended a record a moment ago.
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(GridInteraction, CtrlDeleteAsksAndDeletesOnlyOnOk) {
  DS->SetRecNo(3);
  // The recorder takes the confirmation box, keeps its text and gives back Answer, so the first
  // Ctrl+Delete is declined and the second accepted.
  TBoxRecorder boxes;
  boxes.Answer = IDCANCEL;
  TypeKey(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_EQ(boxes.Calls[0].Text, "删除记录?");
  EXPECT_EQ(DS->RecordCount(), 30);
  boxes.Answer = IDOK;
  TypeKey(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(DS->RecordCount(), 29);
  // Names contain the record's number and are unique, so a failed search for 协议03 proves that it
  // was record 3 that went.
  EXPECT_EQ(DS->Locate("Name", Variant(NameOf(3)), {}), false);
}

TEST_F(GridInteraction, CtrlDeleteOnSelectedRowsAsksForAllAndDeletesThem) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  DS->SetRecNo(2);
  // The starting record belongs to the selection: two steps down from record 2 mark 2, 3 and 4.
  // Deleting them leaves 27 of 30, after one question for all three.
  TypeKey(Qt::Key_Down, Qt::ShiftModifier);
  TypeKey(Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 3);
  TBoxRecorder boxes;
  TypeKey(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_EQ(boxes.Calls[0].Text, "删除所有选择的记录?");
  EXPECT_EQ(DS->RecordCount(), 27);
}

// The edit-action keys reach the clipboard operations only when the action is enabled and the
// grid allows the change.
TEST_F(GridInteraction, EditActionKeysCopyCutAndDeleteTheSelectionOnlyWhenEnabled) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  DS->SetRecNo(2);
  TypeKey(Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 2);
  // A marker text shows whether a key wrote to the clipboard at all. It is put back before
  // Ctrl+Insert, since the text left by Ctrl+C would otherwise satisfy that check.
  Clipboard()->SetAsText("untouched");
  TypeKey(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard()->AsText(), "untouched") << "copy is not among the edit actions";

  Grid->SetEditActions({geaCopyEh, geaDeleteEh});
  TypeKey(Qt::Key_C, Qt::ControlModifier);
  // Records 2 and 3 are selected, so both names must be in the copied text and the name of record
  // 4 must not.
  EXPECT_NE(Clipboard()->AsText().find(NameOf(2)), String::npos);
  EXPECT_NE(Clipboard()->AsText().find(NameOf(3)), String::npos);
  EXPECT_EQ(Clipboard()->AsText().find(NameOf(4)), String::npos);

  Clipboard()->SetAsText("untouched");
  TypeKey(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_NE(Clipboard()->AsText().find(NameOf(2)), String::npos) << "Ctrl+Insert copies too";

  TypeKey(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(DS->RecordCount(), 30) << "cut is not among the edit actions";

  // A read-only grid deletes nothing; Ctrl+Delete then falls back to the record delete,
  // which a read-only grid refuses as well.
  Grid->SetReadOnly(true);
  TypeKey(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(DS->RecordCount(), 30);
  Grid->SetReadOnly(false);

  // The two rows are still selected after the refused cut and the refused delete, so this one
  // takes both: 30 becomes 28.
  TBoxRecorder boxes;
  TypeKey(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(DS->RecordCount(), 28);
  EXPECT_FALSE(DS->Locate("Name", Variant(NameOf(2)), {}));
  EXPECT_FALSE(DS->Locate("Name", Variant(NameOf(3)), {}));
}

TEST_F(GridInteraction, LeftAndRightStepColumnsAndSwapRightToLeft) {
  DS->SetRecNo(1);
  Grid->SetSelectedIndex(1);
  TypeKey(Qt::Key_Left);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  TypeKey(Qt::Key_Left);  // nothing left of the first column
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  // With the reading order reversed, the key that could go no further from column 0 now leads to
  // column 1.
  Grid->SetBiDiMode(bdRightToLeft);
  TypeKey(Qt::Key_Left);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
}

TEST_F(GridInteraction, PagesAndEndsMoveByRecords) {
  DS->SetRecNo(1);
  // The page size depends on the row height, so it is asked from the grid. It has to exceed 1, or
  // a page step could not be told from a single step.
  int page = Grid->VisibleDataRowCount();
  ASSERT_GT(page, 1);
  TypeKey(Qt::Key_PageDown);
  EXPECT_EQ(RecNo(), 1 + page);
  TypeKey(Qt::Key_PageUp);
  EXPECT_EQ(RecNo(), 1);
  TypeKey(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(RecNo(), 30);
  TypeKey(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(RecNo(), 1);
  // Home and End go to the first and last column of a grid with several.
  TypeKey(Qt::Key_End);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  EXPECT_EQ(RecNo(), 1);
}

// ---------------------------------------------------------------- incremental search

TEST_F(GridInteraction, CtrlFStartsASearchWithoutTimeOutAndAgainOpensTheFindDialog) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghIncSearch + dghDialogFind);
  // The hook's lambda captures nothing, so its counter must be static. It is set to zero
  // separately because a static keeps its value between runs of the test.
  static int opened = 0;
  opened = 0;
  TCustomDBGridEh::OpenFindDialogHook = [](TCustomDBGridEh*, bool, const String&) { ++opened; };
  DS->SetRecNo(1);
  TypeKey(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Grid->IncSearchActive());
  // Timer 2 is the one that ends a typed search, and an interval of 0 means that it is not
  // running.
  EXPECT_EQ(TimerInterval(Grid->Handle(), 2), 0u) << "Ctrl+F starts no time-out timer";
  // No time-out: still searching well after the typed-search time-out.
  EXPECT_FALSE(WaitFor([&] { return !Grid->IncSearchActive(); }, 1800));
  TypeKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(Grid->IncSearchActive());
  EXPECT_EQ(opened, 1);
  TCustomDBGridEh::OpenFindDialogHook = nullptr;
}

TEST_F(GridInteraction, TypedTextFindsARecordAndAMissKeepsTextAndRecord) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghIncSearch);
  Grid->Columns()->Items(0)->SetReadOnly(true);  // a column that is not edited is searched
  DS->SetRecNo(1);
  Commit(Grid, "合");
  ASSERT_TRUE(Grid->IncSearchActive());
  EXPECT_EQ(Grid->IncSearchText(), "合");
  // The search starts at record 1, 订单01, and the next name beginning with 合 is 合同02.
  EXPECT_EQ(Name(), NameOf(2));
  EXPECT_EQ(TimerInterval(Grid->Handle(), 2), 1500u) << "a typed search ends on timer 2";
  int row = Grid->DataLink()->ActiveRecord();
  // No name begins with 合x, so the letter is not added and the search goes on with the text it
  // had.
  TypeKey(Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(Grid->IncSearchText(), "合");
  EXPECT_EQ(Name(), NameOf(2));
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), row) << "the record stays on its row";
  Commit(Grid, "同");
  // The text is now 合同1. Names of that kind with a number from 10 to 19 are 11, 14 and 17, so the
  // search stops at 11, and stepping on and back visits 14 and 11.
  TypeKey(Qt::Key_1, Qt::NoModifier, "1");
  EXPECT_EQ(Name(), NameOf(11));
  // Ctrl+Enter goes on to the next match, Ctrl+Shift+Enter back.
  TypeKey(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(Name(), NameOf(14));
  TypeKey(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Name(), NameOf(11));
  // Backspace drops a whole character.
  TypeKey(Qt::Key_Backspace);
  EXPECT_EQ(Grid->IncSearchText(), "合同");
  TypeKey(Qt::Key_Backspace);
  EXPECT_EQ(Grid->IncSearchText(), "合");
  // A typed search ends by itself.
  EXPECT_TRUE(WaitFor([&] { return !Grid->IncSearchActive(); }));
  EXPECT_EQ(Grid->IncSearchText(), "");
}

TEST_F(GridInteraction, EscAndMovingTheRecordEndTheSearch) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghIncSearch);
  Grid->Columns()->Items(0)->SetReadOnly(true);
  DS->SetRecNo(1);
  Commit(Grid, "订");
  ASSERT_TRUE(Grid->IncSearchActive());
  EXPECT_EQ(RecNo(), 1);  // the current record matches already
  // Besides ending the search, this step leaves record 2, 合同02, current, so the 合 committed next
  // matches where it stands.
  TypeKey(Qt::Key_Down);
  EXPECT_FALSE(Grid->IncSearchActive());
  Commit(Grid, "合");
  ASSERT_TRUE(Grid->IncSearchActive());
  TypeKey(Qt::Key_Escape);
  EXPECT_FALSE(Grid->IncSearchActive());
  // A miss walks the whole dataset and shows the record on the row it stood on.
  DS->Last();
  // Four back from record 30 is record 26. The row is required to be above 0 so that a grid
  // scrolled to put the record on its top row would be noticed.
  DS->MoveBy(-4);
  int row = Grid->DataLink()->ActiveRecord();
  ASSERT_GT(row, 0);
  TypeKey(Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(RecNo(), 26);
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), row);
}

TEST_F(GridInteraction, AFieldRaisingMidWalkLeavesControlsOnAndTheRecordBack) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghIncSearch);
  Grid->Columns()->Items(0)->SetReadOnly(true);
  DS->SetRecNo(4);
  TBoxRecorder boxes;  // the error is shown by the application
  int raised = 0;
  DS->FieldByName("Name")->SetOnGetText(TFieldGetTextEvent::Lambda([&](TField* f, String& Text, bool) {
    // The error is raised only while the controls are disabled, that is during the search walk, so
    // ordinary painting of record 9 does not trigger it.
    if (DS->ControlsDisabled() && f->AsString() == NameOf(9)) {
      ++raised;
      throw Exception("unreadable");
    }
    Text = f->AsString();
  }));
  // No name begins with z, so the walk from record 4 cannot end before it meets record 9.
  TypeKey(Qt::Key_Z, Qt::NoModifier, "z");  // walks past record 9
  EXPECT_EQ(raised, 1);
  ASSERT_EQ(boxes.Calls.size(), 1u);
  // The full stop is not part of the thrown text. It is there by the time the application shows
  // the message.
  EXPECT_EQ(boxes.Calls[0].Text, "unreadable.");
  // If the exception skipped the step that enables the controls again, the grid would no longer
  // follow the dataset. The record must also return to 4 from wherever the walk broke off.
  EXPECT_FALSE(DS->ControlsDisabled());
  EXPECT_EQ(RecNo(), 4);
}

// ---------------------------------------------------------------- titles

TEST_F(GridInteraction, TitleClicksCycleTheMarkerAndReportAtOnce) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking + dghMultiSortMarking);
  for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->Title()->SetTitleButton(true);
  std::vector<TSortMarkerEh> seen;
  // Plain clicks go from no marker to down, then up, then down again. They never return to none,
  // and each click is reported by itself.
  for (int i = 0; i < 3; ++i) {
    ClickWith(Title(1), Qt::NoModifier);
    seen.push_back(Marker(1));
  }
  EXPECT_EQ(seen, (std::vector<TSortMarkerEh>{smDownEh, smUpEh, smDownEh}));
  EXPECT_EQ(SortReports, 3);
  // A plain click on another title drops the first one's marker.
  ClickWith(Title(0), Qt::NoModifier);
  EXPECT_EQ(Marker(1), smNoneEh);
  EXPECT_EQ(Marker(0), smDownEh);
}

TEST_F(GridInteraction, CtrlTitleClicksCycleToNoneAndReportOnceAtCtrlRelease) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking + dghMultiSortMarking);
  for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->Title()->SetTitleButton(true);
  std::vector<TSortMarkerEh> seen;
  for (int i = 0; i < 3; ++i) {
    ClickWith(Title(2), Qt::ControlModifier);
    seen.push_back(Marker(2));
  }
  // With Ctrl held the cycle has a third state: down, up, then none. That is how a single column
  // is taken out of a sort over several.
  EXPECT_EQ(seen, (std::vector<TSortMarkerEh>{smDownEh, smUpEh, smNoneEh}));
  // Ends the first series of Ctrl clicks, so its pending report is delivered before the counter is
  // set to zero.
  SendKey(QEvent::KeyRelease, Qt::Key_Control);
  Application->ProcessMessages();
  SortReports = 0;
  ClickWith(Title(0), Qt::ControlModifier);
  ClickWith(Title(1), Qt::ControlModifier);
  EXPECT_EQ(Marker(0), smDownEh);
  EXPECT_EQ(Marker(1), smDownEh);
  // Both titles carry a marker by now, since Ctrl keeps the first one, but the report is held back
  // until the key is released.
  EXPECT_EQ(SortReports, 0);
  SendKey(QEvent::KeyRelease, Qt::Key_Control);
  Application->ProcessMessages();
  EXPECT_EQ(SortReports, 1);
}

TEST_F(GridInteraction, CtrlTitleClicksAreReportedWhenTheFocusLeaves) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking + dghMultiSortMarking);
  Grid->Columns()->Items(1)->Title()->SetTitleButton(true);
  // The second grid only serves as a place for the focus to go. No release of Ctrl is sent in this
  // test, so the report can come only from the loss of focus.
  auto* other = new TDBGridEh(Form);
  other->SetParent(Form);
  other->SetBounds(0, 400, 100, 20);
  ClickWith(Title(1), Qt::ControlModifier);
  EXPECT_EQ(SortReports, 0);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(SortReports, 1);
}

TEST_F(GridInteraction, CtrlTitleClicksWaitWhileTheFocusGoesToTheGridsOwnEditor) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking + dghMultiSortMarking);
  Grid->Columns()->Items(1)->Title()->SetTitleButton(true);
  ClickWith(Title(1), Qt::ControlModifier);
  Grid->SetSelectedIndex(0);
  // Opening the editor takes the focus away from the grid's own window. The pending report must
  // survive this, and also the way back after Escape.
  TypeKey(Qt::Key_F2);
  ASSERT_TRUE(Grid->InplaceEditorVisible());
  ASSERT_TRUE(Grid->InplaceEditor()->Focused());
  EXPECT_EQ(SortReports, 0) << "the own editor is still the grid";
  TypeKey(Qt::Key_Escape);  // the editor goes, the grid has the focus again
  ASSERT_TRUE(Grid->Focused());
  EXPECT_EQ(SortReports, 0);
  SendKey(QEvent::KeyRelease, Qt::Key_Control);
  Application->ProcessMessages();
  EXPECT_EQ(SortReports, 1) << "the release of Ctrl in the grid reports";
}

TEST_F(GridInteraction, ATitleThatOnCheckButtonDisablesIsNoButton) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking);
  Grid->Columns()->Items(1)->Title()->SetTitleButton(true);
  int clicks = 0;
  Grid->OnTitleBtnClick = TTitleEhClickEvent::Lambda([&](TObject*, int, TColumnEh*) { ++clicks; });
  Grid->OnCheckButton =
      TCheckTitleEhBtnEvent::Lambda([](TObject*, int, TColumnEh*, bool& Enabled) { Enabled = false; });
  ClickWith(Title(1), Qt::NoModifier);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Marker(1), smNoneEh);
  // With the handler gone nothing disables the title any more, so the same click now counts and
  // sets the marker.
  Grid->OnCheckButton = {};
  ClickWith(Title(1), Qt::NoModifier);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Marker(1), smDownEh);
}

// ---------------------------------------------------------------- rows

TEST_F(GridInteraction, ClicksSelectRowsShiftExtendsAndCtrlToggles) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  // Going to the first record puts record 1 on the top visible row, so row index 1 is record 2 and
  // index 4 is record 5.
  DS->First();
  ClickWith(DataCell(0, 1), Qt::NoModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{2}));
  ClickWith(DataCell(0, 4), Qt::ShiftModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(RecNo(), 5);
  // Row index 2 is record 3. The first Ctrl click takes it out of the selected 2 to 5, and the
  // second puts it back in dataset order, not at the end.
  ClickWith(DataCell(0, 2), Qt::ControlModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{2, 4, 5}));
  ClickWith(DataCell(0, 2), Qt::ControlModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{2, 3, 4, 5}));
  // A plain click starts again.
  ClickWith(DataCell(0, 6), Qt::NoModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{7}));
}

TEST_F(GridInteraction, ShiftArrowsExtendAndShrinkFromTheAnchor) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  DS->SetRecNo(3);
  // The anchor is record 3. Three steps down select 3 to 6, and the step back up drops record 6
  // instead of adding a row above.
  for (int i = 0; i < 3; ++i) TypeKey(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{3, 4, 5, 6}));
  TypeKey(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{3, 4, 5}));
  // A plain move clears the selection.
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  // Rows selected by keys go when row selection is no longer allowed.
  TypeKey(Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 2);
  // Taking the kind out of the allowed set must also clear rows already selected, or a selection
  // of a forbidden kind would live on.
  Grid->SetAllowedSelections(Grid->AllowedSelections() - gstRecordBookmarks);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
  // Ctrl+A selects everything only with the select-all action enabled.
  TypeKey(Qt::Key_A, Qt::ControlModifier, "a");
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
  Grid->SetEditActions({geaSelectAllEh});
  TypeKey(Qt::Key_A, Qt::ControlModifier, "a");
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstAll);
}

// Row extensions by keys, long ones walking with the dataset's controls held: what the grid
// shows afterwards is what a fresh paint of it shows, every walked row marked.
TEST_F(GridInteraction, LongRowExtensionsShowWhatAFreshPaintShows) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  // Pending messages run first, so that the picture holds the repaints the grid itself asked for.
  auto shot = [&] {
    Application->ProcessMessages();
    return WidgetOf(Grid)->grab().toImage();
  };
  struct Case {
    const char* Name;
    int From;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int Selected;
  };
  const int page = Grid->VisibleRowCount();
  // The expected counts include both ends: from 3 to 30 are 28 rows, from 30 to 30 is one, and a
  // page down from record 2 covers page + 1.
  const Case cases[] = {
      {"Shift+PageDown", 2, Qt::Key_PageDown, Qt::ShiftModifier, page + 1},
      {"Shift+Ctrl+End", 3, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, 28},
      {"Shift+Ctrl+Home", 6, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, 6},
      {"Shift+Ctrl+End on the last row", 30, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, 1},
      // After the long ones, a single step still repaints its rows.
      {"Shift+Down", 4, Qt::Key_Down, Qt::ShiftModifier, 2},
  };
  for (const Case& c : cases) {
    // A plain move clears the marks of the case before and scrolls to the top, so each case starts
    // from an empty selection.
    TypeKey(Qt::Key_Home, Qt::ControlModifier);
    DS->SetRecNo(c.From);
    QImage before = shot();
    TypeKey(c.Key, c.Mods);
    ASSERT_EQ(Grid->SelectedRows()->Count(), c.Selected) << c.Name;
    QImage shown = shot();
    EXPECT_TRUE(shown != before) << c.Name << ": the marks changed";
    // Repainting everything gives the reference picture. A difference means that some row changed
    // its mark without being drawn again.
    Grid->Invalidate();
    EXPECT_TRUE(shown == shot()) << c.Name << ": shown as freshly painted";
  }
  // A Ctrl+click on the current row changes its mark without moving.
  TypeKey(Qt::Key_Home, Qt::ControlModifier);
  DS->SetRecNo(3);
  QImage before = shot();
  // Record 3 is on visible row 2 and already current, so no move of the record can cause the
  // repaint here. The change of the mark has to do it alone.
  ClickWith(DataCell(0, 2), Qt::ControlModifier);
  ASSERT_EQ(RecNo(), 3);
  QImage shown = shot();
  EXPECT_TRUE(shown != before) << "the mark changed";
  Grid->Invalidate();
  EXPECT_TRUE(shown == shot()) << "shown as freshly painted";
}

// Moving the current record draws its old and new rows and the footer again, not the rows
// between them and the footer, and the grid then shows what a fresh paint shows.
TEST_F(GridInteraction, AMoveDrawsTheTwoRowsAndTheFooterOnly) {
  Grid->SetFooterRowCount(1);
  DS->First();
  Application->ProcessMessages();
  std::set<int> drawn;  // records whose first cell was drawn
  Grid->OnDrawColumnCell = TDrawColumnEhCellEvent::Lambda(
      [&](TObject*, const TRect&, int DataCol, TColumnEh*, TGridDrawState) {
        // The record number read while a cell is drawn is taken as the record of that row. Only
        // column 0 is counted, which is enough to know that a row was drawn.
        if (DataCol == 0) drawn.insert(DS->RecNo());
      });
  struct Case {
    const char* Name;
    std::function<void()> Move;
    std::set<int> Drawn;
  };
  // The cases build on each other: the record goes 1 to 2, then 2 to 3, then back to 2. Their
  // order cannot be changed without changing the expected sets.
  const Case cases[] = {
      {"Next", [&] { DS->Next(); }, {1, 2}},
      {"Down", [&] { TypeKey(Qt::Key_Down); }, {2, 3}},
      {"Prior", [&] { DS->Prior(); }, {2, 3}},
  };
  for (const Case& c : cases) {
    // The grab and the full repaint at the end of a case draw rows too, so the set is emptied
    // before the next move.
    drawn.clear();
    c.Move();
    Application->ProcessMessages();
    ASSERT_FALSE(drawn.empty()) << c.Name;
    for (int r : c.Drawn) EXPECT_EQ(drawn.count(r), 1u) << c.Name << ": record " << r;
    // A row touching them by its grid line may be drawn too, never the rows down to the footer.
    EXPECT_LE(*drawn.rbegin() - *drawn.begin(), 2) << c.Name;
    QImage shown = WidgetOf(Grid)->grab().toImage();
    Grid->Invalidate();
    EXPECT_TRUE(shown == WidgetOf(Grid)->grab().toImage()) << c.Name << ": shown as freshly painted";
  }
  // The handler refers to the local set, so it is removed before that set goes out of scope.
  Grid->OnDrawColumnCell = nullptr;
}

TEST_F(GridInteraction, WithoutMultiSelectEveryKindIsRefused) {
  Grid->SetOptions(Grid->Options() - dgMultiSelect);
  for (auto kind : {gstRecordBookmarks, gstRectangle, gstColumns, gstAll})
    EXPECT_FALSE(Grid->SelectionKindAllowed(kind)) << int(kind);
  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  for (auto kind : {gstRecordBookmarks, gstRectangle, gstColumns, gstAll})
    EXPECT_TRUE(Grid->SelectionKindAllowed(kind)) << int(kind);
  // Whole-row selection rules out rectangles of cells but leaves the selection of records allowed.
  Grid->SetOptions(Grid->Options() + dgRowSelect);
  EXPECT_FALSE(Grid->SelectionKindAllowed(gstRectangle));
  EXPECT_TRUE(Grid->SelectionKindAllowed(gstRecordBookmarks));
  // Shift+Down without multi-selection only moves.
  Grid->SetOptions(Grid->Options() - dgMultiSelect);
  DS->SetRecNo(1);
  TypeKey(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
}

TEST_F(GridInteraction, ClickingACellMakesItsRecordAndColumnCurrent) {
  DS->First();
  int clicked = 0;
  Grid->OnCellClick = TDBGridEhClickEvent::Lambda([&](TColumnEh*) { ++clicked; });
  // Visible row 3 is record 4 while the grid is at the top. One press and release must give one
  // OnCellClick.
  ClickWith(DataCell(2, 3), Qt::NoModifier);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  EXPECT_EQ(clicked, 1);
}

TEST_F(GridInteraction, TheWheelMovesOneRecord) {
  DS->SetRecNo(5);
  // A Qt wheel event carries the position both in the widget's and in global coordinates, so the
  // cell's centre is converted to the screen and then back to the input widget.
  TPoint s = Grid->ClientToScreen(DataCell(0, 2));
  QWidget* w = InputWidget(Grid);
  QPointF local = w->mapFromGlobal(QPointF(s.X, s.Y));
  // In Qt an angle delta of 120 is one notch of a common wheel, and a negative value turns it
  // towards the user. One notch has to move one record, here from 5 to 6.
  QWheelEvent down(local, QPointF(s.X, s.Y), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &down);
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 6);
  QWheelEvent up(local, QPointF(s.X, s.Y), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &up);
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 5);
}

// ---------------------------------------------------------------- column moving by titles

TEST_F(GridInteraction, ATitleDraggedOntoTheNextColumnMovesItButtonOrNot) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking);
  Grid->Columns()->Items(0)->Title()->SetTitleButton(true);
  bool enabled = false;
  Grid->OnCheckButton =
      TCheckTitleEhBtnEvent::Lambda([&](TObject*, int, TColumnEh*, bool& Enabled) { Enabled = enabled; });
  // The first move of 10 pixels already passes the 3 pixel limit while still near the start, so
  // the drag has begun before the pointer reaches the other title.
  auto drag = [&](int From, int To) {
    TPoint a = Title(From), b = Title(To);
    SendMouse(Grid, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1000);
    Move(Grid, {a.X + 10, a.Y}, Qt::LeftButton);
    Move(Grid, b, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 5);
    Application->ProcessMessages();
  };
  // Name goes from position 0 to 1, which is why the second drag starts at title 1. After it the
  // order is Amount, Code, Name.
  drag(0, 1);  // a disabled button is a plain title: the base grid moves the column
  EXPECT_EQ(Grid->Columns()->Items(1)->FieldName(), "Name");
  EXPECT_EQ(Marker(1), smNoneEh);
  enabled = true;
  drag(1, 2);  // a held button dragged past 3 pixels turns into column moving, no click
  EXPECT_EQ(Grid->Columns()->Items(2)->FieldName(), "Name");
  EXPECT_EQ(Marker(2), smNoneEh);
  // Neither drag may count as a click on the title, so no marker is set and no sort is reported.
  EXPECT_EQ(SortReports, 0);
}

// ---------------------------------------------------------------- check boxes

TEST_F(GridInteraction, ACheckBoxTogglesByClickAndSpaceAndDeleteClearsIt) {
  Grid->Columns()->Items(2)->SetFieldName("Done");
  ASSERT_EQ(Grid->Columns()->Items(2)->ColumnKind(), ckCheckbox);
  DS->First();
  TField* done = DS->FieldByName("Done");
  // Record 1 is odd and therefore stored as not done, so the first click turns it on. Space then
  // turns it off and on again.
  ClickWith(DataCell(2, 0), Qt::NoModifier);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(done->AsBoolean());
  TypeKey(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_FALSE(done->AsBoolean());
  TypeKey(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(done->AsBoolean());
  TypeKey(Qt::Key_Delete);
  // Delete clears the field to null, which is different from unchecked.
  EXPECT_TRUE(done->IsNull());
  // A read-only grid keeps its values.
  DS->Cancel();
  Grid->SetReadOnly(true);
  bool before = done->AsBoolean();
  ClickWith(DataCell(2, 0), Qt::NoModifier);
  TypeKey(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(done->AsBoolean(), before);
}
