// The grid over a database file driven by the mouse and its bars: the scroll timer while a
// selection is dragged beyond the rows, record dragging with its drop marker, scrolling by the
// vertical bar and an external bar, cursors, hints and cell tool tips, column selection from
// the titles, frozen and traced column sizing, and the settings objects of the grid unit.
#include "GuiTestUtil.h"
#include "GridPaintFixture.h"
#include "FileQuery.h"
#include "TempFolder.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhAux.h"
#include "grid/CellTextEh.h"
#include "core/LayoutText.h"
#include "data/ADODB.h"
#include "data/MemDataSet.h"
#include "gui/Buttons.h"
#include "gui/Clipbrd.h"
#include "gui/DBActns.h"
#include "gui/DBCtrls.h"
#include "gui/Forms.h"
#include "gui/Screen.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// Builds a grid over 30 known records for each test, then sends it mouse, keyboard, scroll and
// timer events and checks what the dataset, the selection, the columns and the painted pixels
// become. Points come from the grid's own cell rectangles, so a test names a column and a row and
// not pixels. Row numbers map to record numbers only while the grid shows its first records, so a
// test goes to the first record before it counts rows. The query, the grid and the helper controls
// share one form, and freeing that form ends the fixture.
const char* const kCities[] = {"01", "02"};

// 30 contracts: Chinese names in three kinds, amounts, signing dates, a city key (北京 01,
// 上海 02) and a done flag.
String Script() {
  // pactid counts up in insertion order, so a query sorted by it gives record i the number i. The
  // tests use RecNo and contract number as the same thing.
  String s = "CREATE TABLE t_pact (pactid COUNTER, name TEXT(20), amount DOUBLE, signdate DATETIME, "
             "city TEXT(2), done BIT);\n";
  static const char* kinds[] = {"协议", "订单", "合同"};
  // All values derive from i, so any expected cell can be worked out. For i = 3: kinds[0] and
  // "%.2d" give 协议03, the amount is 30, the date 2024-01-03, the city kCities[1] = "02" and done
  // is 1. Raising the limit above 31 would make dates that do not exist.
  for (int i = 1; i <= 30; ++i)
    s += Format("INSERT INTO t_pact (name, amount, signdate, city, done) VALUES ('%s%.2d', %d, #2024-01-%.2d#, '%s', %d);\n",
                {String(kinds[i % 3]), i, i * 10, i, String(kCities[i % 2]), i % 2});
  return s;
}

}  // namespace

// Holds the shown form and the mouse helpers. Grid and Query are pointers into objects owned by
// Form, so they are valid only between SetUp and TearDown.
class GridTracking : public ::testing::Test {
protected:
  // As a member the folder goes after TearDown has run, so the form and its open query are freed
  // before the database file's folder.
  TempFolder Dir;
  TForm* Form = nullptr;
  TDBGridEh* Grid = nullptr;
  TADOQuery* Query = nullptr;
  int SortReports = 0;

  // Makes the database, then the query, the columns and the link between them, and opens the query
  // last. Tests read cell rectangles and send keys straight away, so the form is shown, the grid
  // focused and the messages processed before a test body starts.
  void SetUp() override {
    EnsureGridTestApplication();
    String file = Dir / "pact.db";
    CreateDatabaseFromScript(file, Script());
    Form = new TForm(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(20, 20, 520, 420);
    Query = FileQuery(Form, file, "select * from t_pact order by pactid");
    auto* source = new TDataSource(Form);
    source->SetDataSet(Query);
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 500, 400);
    // The columns are made by hand before any data arrives, which fixes their indexes for all
    // tests: name 0, amount 1, signdate 2, city 3, done 4.
    for (const char* f : {"name", "amount", "signdate", "city", "done"}) Grid->Columns()->AddColumn()->SetFieldName(f);
    TColumnEh* city = Grid->Columns()->Items(3);
    city->PickList()->SetText("北京\n上海");
    // The two lists pair up by line: key 01 goes with 北京 and key 02 with 上海.
    city->KeyList()->SetText("01\n02");
    Grid->SetDataSource(source);
    Query->Open();
    // With this handler set, the grid reports sort marking to the fixture. The test of sorting
    // through the data service has to clear it first.
    Grid->OnSortMarkingChanged = TNotifyEvent::Lambda([this](TObject*) { ++SortReports; });
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  // Cancels a pending hint before the controls it may belong to are freed. Deleting the form also
  // frees what was created with it as owner, and the last message round runs while the application
  // still exists.
  void TearDown() override {
    Application->CancelHint();
    delete Form;
    Application->ProcessMessages();
  }
  int RecNo() { return Query->RecNo(); }
  // Takes raw grid coordinates: column 0 is the indicator and row 0 the title. The middle of a
  // cell keeps the point away from borders, where a press would size a column.
  TPoint CellCentre(int RawCol, int Row) {
    TRect r = Grid->CellRect(RawCol, Row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Takes a data column index and a zero-based row below the titles. With the grid at its top,
  // DataCell(0, 1) is the name in record 2.
  TPoint DataCell(int DataCol, int Record) { return CellCentre(Grid->DataToRawColumn(DataCol), Grid->TopDataOffset() + Record); }
  TPoint Indicator(int Record) { return CellCentre(0, Grid->TopDataOffset() + Record); }
  // Leaves the button down, so MouseMode can be read in the middle of a gesture. Each call needs a
  // ReleaseAt, or something else that ends the tracking, before the next gesture.
  void PressAt(TPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(Grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods, 1000);
    Application->ProcessMessages();
  }
  // Moves with the left button reported as held, which makes it a drag and not a hover. It may be
  // called repeatedly between PressAt and ReleaseAt.
  void DragTo(TPoint p) {
    Move(Grid, p, Qt::LeftButton);
    Application->ProcessMessages();
  }
  void ReleaseAt(TPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(Grid, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods, 5);
    Application->ProcessMessages();
  }
  // Delivers the timer message by hand, so a test decides how many ticks happen and does not
  // depend on elapsed time. The 1 is the same timer id that the tests pass to TimerInterval.
  void Tick() {
    Grid->Perform(WM_TIMER, 1, 0);  // what the running timer delivers
    Application->ProcessMessages();
  }
  // Turns the selection's bookmarks into record numbers by visiting each one. This moves the
  // dataset, so the current record is saved first and restored at the end. The result keeps the
  // order of SelectedRows and is empty when nothing is selected.
  std::vector<int> SelectedRecNos() {
    std::vector<int> r;
    String saved = Query->Bookmark();
    for (int i = 0; i < Grid->SelectedRows()->Count(); ++i) {
      Query->GotoBookmark(Grid->SelectedRows()->Items(i));
      r.push_back(Query->RecNo());
    }
    Query->GotoBookmark(saved);
    return r;
  }
  // Processes messages first, so pending repaints are in the picture. Each call gives a new image,
  // which lets a test compare the states before, during and after a gesture.
  QImage Shot() {
    Application->ProcessMessages();
    return WidgetOf(Grid)->grab().toImage();
  }
  // The colour of a client point in a shot, which holds the border too.
  QRgb At(const QImage& Img, int X, int Y) {
    // Shifts the client point by the distance between the widget's corner and the client's corner.
    // With a frame 2 pixels wide, client point (10, 5) is read at image pixel (12, 7).
    TPoint origin = Grid->ClientToScreen({0, 0});
    QPoint widget = WidgetOf(Grid)->mapToGlobal(QPoint(0, 0));
    return Img.pixel(X + origin.X - widget.x(), Y + origin.Y - widget.y());
  }
  // A point a given number of pixels below the data rows.
  TPoint Below(int Pixels) { return {DataCell(0, 0).X, Grid->DataAreaRect().Bottom - 1 + Pixels}; }
};

// ---------------------------------------------------------------- timer 1

TEST_F(GridTracking, TheScrollTimerMovesByTheDistanceBelowTheRowsAndStopsInside) {
  // Both options are needed: with multi-selection alone, a drag over the cells selects a rectangle
  // and not rows.
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  Query->First();
  PressAt(DataCell(0, 1));
  ASSERT_EQ(RecNo(), 2);
  ASSERT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmRowSelecting);
  // The drag ends 12 pixels below the last row. The speed depends on this distance alone, which is
  // why the helper measures from the bottom of the data area.
  DragTo(Below(12));
  EXPECT_GT(TimerInterval(Grid->Handle(), 1), 0u) << "beyond the rows the timer takes over";
  Tick();
  // The step counts from the current record and not from the last row shown: 2 + 12 / 6 = 4.
  EXPECT_EQ(RecNo(), 4) << "12 pixels: 12 / 6 records a tick";
  EXPECT_EQ(TimerInterval(Grid->Handle(), 1), 20u) << "200 - 15 x 12";
  DragTo(Below(30));
  Tick();
  // A tick at 30 pixels moves 30 / 6 = 5 records, from 4 to 9.
  EXPECT_EQ(RecNo(), 9);
  EXPECT_EQ(TimerInterval(Grid->Handle(), 1), 10u) << "200 - 450 runs at the 10-ms floor, not spinning";
  // A tick that jumps several records must also select those it jumps over: 3 was skipped by the
  // first tick and 5 to 8 by the second.
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9})) << "the rows passed are selected";
  DragTo(DataCell(0, 3));
  // The interval is read after one more tick, so the test leaves open whether the move or the tick
  // itself stops the timer.
  Tick();
  EXPECT_EQ(TimerInterval(Grid->Handle(), 1), 0u) << "back inside the timer stops";
  ReleaseAt(DataCell(0, 3));
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmNone);
}

TEST_F(GridTracking, LosingTheCaptureEndsTheTrackingAndItsTimer) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  Query->First();
  PressAt(DataCell(0, 0));
  DragTo(Below(20));
  ASSERT_GT(TimerInterval(Grid->Handle(), 1), 0u);
  // The button is still down here and no release follows. The grid must leave its tracking mode on
  // the loss of capture alone.
  gui_glue::CancelCapture();  // a modal loop or a lost activation
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmNone);
  EXPECT_EQ(TimerInterval(Grid->Handle(), 1), 0u);
  int at = RecNo();
  // A timer message that arrives after the tracking has ended must not scroll any further.
  Tick();
  EXPECT_EQ(RecNo(), at);
}

// Without multi-selection a press tracks cells only: the current record and column follow the
// mouse and nothing is selected.
TEST_F(GridTracking, CellTrackingMovesTheCurrentCellAndARectangleFollowsWhenAllowed) {
  Query->First();
  PressAt(DataCell(0, 0));
  // Row 4 is record 5 and the data column is 2, so a single drag changes both the record and the
  // column.
  DragTo(DataCell(2, 4));
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  ReleaseAt(DataCell(2, 4));
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);

  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  // The first half left the dataset on record 5, so it goes back to the top before rows are
  // counted again.
  Query->First();
  PressAt(DataCell(0, 1));
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmRectSelecting);
  DragTo(DataCell(1, 3));
  ReleaseAt(DataCell(1, 3));
  ASSERT_EQ(Grid->Selection()->SelectionKind(), gstRectangle);
  // The rectangle keeps its columns as indexes and its rows as bookmarks. The rows are therefore
  // checked by moving the query to each bookmark and reading RecNo: rows 1 to 3 are records 2 to
  // 4.
  TDBGridEhSelectionRect* r = Grid->Selection()->CellRange();
  EXPECT_EQ(r->LeftColumnIndex(), 0);
  EXPECT_EQ(r->RightColumnIndex(), 1);
  Query->GotoBookmark(r->TopRowBookmark());
  EXPECT_EQ(RecNo(), 2);
  Query->GotoBookmark(r->BottomRowBookmark());
  EXPECT_EQ(RecNo(), 4);
  // A cell of the rectangle is drawn selected, one beside it is not.
  Query->SetRecNo(3);
  // The row, the bookmark and the column must describe one cell: record 3 stands in row offset 2
  // while the grid is at its top. Column 1 is the right edge of the rectangle and still belongs to
  // it, column 2 does not.
  EXPECT_TRUE(Grid->IsCellSelected(Grid->DataToRawColumn(1), Grid->TopDataOffset() + 2, Query->Bookmark(), 1));
  EXPECT_FALSE(Grid->IsCellSelected(Grid->DataToRawColumn(2), Grid->TopDataOffset() + 2, Query->Bookmark(), 2));
}

// ---------------------------------------------------------------- record dragging

namespace {
// Keeps the values of one OnMoveRecords call, so the order of calls can be judged after the
// gesture: questions with CheckOnly set while the mouse moves, then the call that really moves.
struct TMoveCall {
  int Rows, ToRecNo;
  bool CheckOnly;
};
}  // namespace

TEST_F(GridTracking, DraggingSelectedRowsHandsThemAllToOnMoveRecords) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  Grid->SetOptionsEh(Grid->OptionsEh() + dghRecordMoving);
  std::vector<TMoveCall> calls;
  bool allow = true;
  // The handler only records and agrees. It moves nothing, so the records keep their order and the
  // row numbers used later in the test stay right.
  Grid->OnMoveRecords = TGridMoveRecordsEventEh::Lambda(
      [&](TObject*, TBookmarkListEh* List, int& ToRecNo, int&, bool CheckOnly) {
        calls.push_back({List->Count(), ToRecNo, CheckOnly});
        return allow;
      });
  Query->First();
  SendMouse(Grid, QEvent::MouseButtonPress, DataCell(0, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1000);
  SendMouse(Grid, QEvent::MouseButtonRelease, DataCell(0, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 5);
  // Shift extends the selection from the row clicked before, so rows 1 and 2 give records 2 and 3.
  // Dragging needs such a selection to exist before the press.
  SendMouse(Grid, QEvent::MouseButtonPress, DataCell(0, 2), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, 1000);
  SendMouse(Grid, QEvent::MouseButtonRelease, DataCell(0, 2), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, 5);
  Application->ProcessMessages();
  ASSERT_EQ(SelectedRecNos(), (std::vector<int>{2, 3}));

  // Own row: the press and release on the row that was pressed move nothing.
  PressAt(Indicator(1));
  // With row selection on, a press on the indicator starts a drag only because this row is already
  // selected. The last lines of the test show the other case.
  ASSERT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmRecordDragging);
  ReleaseAt(Indicator(1));
  // Questions with CheckOnly are allowed here. Only a call that would move records is an error.
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const TMoveCall& c) { return !c.CheckOnly; }));

  // Forgets the calls of the first gesture, so that front() and back() below belong to the real
  // drag.
  calls.clear();
  PressAt(Indicator(1));
  DragTo(Indicator(6));
  // The target is a raw grid row, so the title rows count too. The handler gets a record number
  // instead, 7 for row offset 6.
  EXPECT_EQ(Grid->DragTargetRow(), Grid->TopDataOffset() + 6);
  ReleaseAt(Indicator(6));
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.front().CheckOnly) << "tracking only asks";
  // This is a reference into the vector, and a further recorded call may move the elements. It has
  // to be read before the next mouse action.
  const TMoveCall& last = calls.back();
  EXPECT_FALSE(last.CheckOnly);
  EXPECT_EQ(last.Rows, 2) << "every selected row goes, not only the one pressed";
  EXPECT_EQ(last.ToRecNo, 7);
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmNone);

  // An unselected row is selected by its press, not dragged.
  PressAt(Indicator(10));
  EXPECT_NE(Grid->MouseMode(), TCustomDBGridEh::mmRecordDragging);
  ReleaseAt(Indicator(10));
}

TEST_F(GridTracking, ARefusedTargetLeavesTheDropMarkerWhereItWas) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghRecordMoving);  // no row selection: any row drags
  int asked = 0;
  // Refuses every target and checks on each call that the list holds one record, although no row
  // was ever selected.
  Grid->OnMoveRecords = TGridMoveRecordsEventEh::Lambda([&](TObject*, TBookmarkListEh* List, int&, int&, bool) {
    ++asked;
    EXPECT_EQ(List->Count(), 1) << "the dragged record alone";
    return false;
  });
  Query->First();
  // Taken before the press, as the picture without a marker that all later pixels are compared
  // with.
  QImage before = Shot();
  PressAt(Indicator(2));
  ASSERT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmRecordDragging);
  QImage marked = Shot();
  TRect row2 = Grid->CellRect(0, Grid->TopDataOffset() + 2), row5 = Grid->CellRect(0, Grid->TopDataOffset() + 5);
  // The pixels are read near the right edge of the client, so the checks also show that the marker
  // reaches across the rows and is not only drawn in the indicator.
  int x = Grid->ClientWidth() - 20;
  EXPECT_NE(At(marked, x, row2.Top), At(before, x, row2.Top)) << "the marker stands above the pressed row";
  DragTo(Indicator(5));
  EXPECT_GT(asked, 0);
  // The pointer is on row 5, but the target stays at row 2, where the drag began, because the
  // handler said no.
  EXPECT_EQ(Grid->DragTargetRow(), Grid->TopDataOffset() + 2);
  QImage after = Shot();
  EXPECT_NE(At(after, x, row2.Top), At(before, x, row2.Top)) << "still there";
  EXPECT_EQ(At(after, x, row5.Bottom), At(before, x, row5.Bottom)) << "nothing at the refused row";
  ReleaseAt(Indicator(5));
  QImage gone = Shot();
  EXPECT_EQ(At(gone, x, row2.Top), At(before, x, row2.Top)) << "the release takes the marker away";
}

// ---------------------------------------------------------------- scrolling

TEST_F(GridTracking, TheVerticalBarMovesTheDatasetByItsRules) {
  Query->First();
  // The number of records the link holds for the rows on show. The expected values are derived
  // from it, so the test does not depend on the row height of the platform.
  int shown = Grid->DataLink()->RecordCount();
  // Without records outside the rows, the line commands below would have nothing to scroll to.
  ASSERT_LT(shown, 30);
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(RecNo(), shown + 1) << "line down: the record after the last one shown";
  // ActiveRecord is the zero-based place of the current record among those held. With 18 rows,
  // line down goes to record 19 at place 17, so the first shown is 19 - 17 = 2.
  int firstShown = RecNo() - Grid->DataLink()->ActiveRecord();
  // A record has to exist above the first one shown, or line up could not be told from standing
  // still.
  ASSERT_GT(firstShown, 1);
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_LINEUP, 0), 0);
  EXPECT_EQ(RecNo(), firstShown - 1) << "line up: the record before the first one shown";
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_BOTTOM, 0), 0);
  EXPECT_EQ(RecNo(), 30);
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_TOP, 0), 0);
  EXPECT_EQ(RecNo(), 1);
  // With tracking the thumb moves the dataset while it is dragged; the drop then changes nothing.
  Grid->VertScrollBar()->SetTracking(true);
  // The position sent with the thumb is a record number counted from 1, so 12 means record 12.
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 12), 0);
  EXPECT_EQ(RecNo(), 12);
  // The position differs from the tracked one on purpose. If the drop were obeyed, the record
  // would become 20.
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 20), 0);
  EXPECT_EQ(RecNo(), 12);
  // The same message now works, so the preceding drop used up the state left by tracking. Only the
  // first drop after a tracked drag is ignored.
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 20), 0);
  EXPECT_EQ(RecNo(), 20) << "a later drop goes to its record";
  Grid->VertScrollBar()->SetTracking(false);
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 5), 0);
  EXPECT_EQ(RecNo(), 20) << "without tracking the thumb's drag moves nothing";
}

TEST_F(GridTracking, ClickingTheBarsArrowsAndTrackScrollsTheRecords) {
  Query->First();
  SCROLLBARINFO bi;
  ASSERT_TRUE(GetScrollBarInfo(Grid->Handle(), OBJID_VSCROLL, &bi));
  // The bar's rectangle is in screen coordinates, while Click wants client ones. Four pixels above
  // its bottom edge is inside the down arrow.
  TPoint down = Grid->ScreenToClient({(bi.rcScrollBar.Left + bi.rcScrollBar.Right) / 2, bi.rcScrollBar.Bottom - 4});
  int shown = Grid->DataLink()->RecordCount();
  Click(Grid, down);
  Application->ProcessMessages();
  // A real click on the arrow ends at the same record as the line-down message does in the test of
  // the bar's rules.
  EXPECT_EQ(RecNo(), shown + 1);
}

TEST_F(GridTracking, AnUnsequencedDatasetsBarHasFivePlacesAndTheMiddleDoesNothing) {
  auto* mem = new TMemDataSet(Form);
  mem->FieldDefs()->Add("name", ftString, 20);
  for (int i = 1; i <= 30; ++i) mem->AddRow({Variant("行" + IntToStr(i))});
  // Without record numbers the bar cannot show an exact place, so its positions 0 to 4 stand for
  // commands: 0 goes to the first record, 3 a page down and 4 to the last.
  mem->SetSequenced(false);
  Grid->DataSource()->SetDataSet(mem);
  mem->Open();
  Application->ProcessMessages();
  // The rows are recognised by their text, as record numbers are not to be relied on in an
  // unsequenced dataset.
  auto name = [&] { return mem->FieldByName("name")->AsString(); };
  // Ten steps from the first row lead to 行11, away from both ends, so that a wrong move at the
  // middle position would show.
  mem->MoveBy(10);
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 2), 0);
  EXPECT_EQ(name(), "行11") << "the middle place stays";
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 4), 0);
  EXPECT_EQ(name(), "行30");
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(name(), "行1");
  Grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 3), 0);
  // The page starts from the first row, reached just before: with 18 visible rows the result is
  // 行19.
  EXPECT_EQ(name(), "行" + IntToStr(1 + Grid->VisibleDataRowCount())) << "3: a page down";
}

// ---------------------------------------------------------------- cursors

TEST_F(GridTracking, TheBottomOfATitleShowsTheColumnCursorAndTheIndicatorTheRowCursor) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  TRect title = Grid->CellRect(Grid->DataToRawColumn(1), 0);
  HCURSOR column = Screen->Cursors(GridColumnSelectCursor()), row = Screen->Cursors(GridRowSelectCursor());
  ASSERT_NE(column, nullptr);
  ASSERT_NE(row, nullptr);
  // The x is 10 pixels inside the title, clear of the column borders, where a sizing cursor could
  // appear.
  Move(Grid, {title.Left + 10, title.Bottom - 3});
  EXPECT_EQ(GetCursor(), column);
  Move(Grid, {title.Left + 10, title.Bottom - 7});
  EXPECT_EQ(GetCursor(), column) << "the band is 7 pixels high";
  // Bottom itself is outside the cell, so the band covers Bottom - 7 to Bottom - 1, and Bottom - 8
  // is the first pixel above it.
  Move(Grid, {title.Left + 10, title.Bottom - 8});
  EXPECT_NE(GetCursor(), column);
  Move(Grid, Indicator(3));
  EXPECT_EQ(GetCursor(), row);
  Grid->SetBiDiMode(bdRightToLeft);
  // The point is worked out after the direction has changed, because the cell rectangles may
  // differ once the grid is mirrored.
  Move(Grid, Indicator(4));
  EXPECT_EQ(GetCursor(), Screen->Cursors(GridRowSelectCursorRtl()));
  Grid->SetBiDiMode(bdLeftToRight);
  // Row selection takes the column cursor away; without multi-selection there is none.
  Grid->SetOptions(Grid->Options() + dgRowSelect);
  Move(Grid, {title.Left + 10, title.Bottom - 3});
  EXPECT_NE(GetCursor(), column);
  Grid->SetOptions(Grid->Options() - dgMultiSelect - dgRowSelect);
  // Both options are off now, so the indicator no longer offers row selection and must not show
  // its cursor.
  Move(Grid, Indicator(3));
  EXPECT_NE(GetCursor(), row);
}

TEST_F(GridTracking, TheGridsCursorsComeFromTheResourcesAtTheirOwnIds) {
  TCursor ids[] = {GridColumnSelectCursor(), GridRowSelectCursor(), GridRowSelectCursorRtl()};
  for (TCursor id : ids) {
    // The predefined cursors of the VCL have numbers of zero and below, so a positive id cannot
    // replace one of them.
    EXPECT_GT(id, 0);
    EXPECT_NE(Screen->Cursors(id), nullptr);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  // The unit's setup has to be repeatable. A second registration under new numbers would change
  // the ids that are already in use.
  InitDBGridEhUnit();  // again: nothing new is registered
  EXPECT_EQ(GridColumnSelectCursor(), ids[0]);
}

// ---------------------------------------------------------------- column selection and sizing

TEST_F(GridTracking, PressingTitleBandsSelectsColumnsShiftExtendsAndCtrlToggles) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  // Two pixels above the bottom lies inside the selecting band of the title. The middle of the
  // title would be an ordinary title click.
  auto band = [&](int DataCol) {
    TRect r = Grid->CellRect(Grid->DataToRawColumn(DataCol), 0);
    return TPoint{(r.Left + r.Right) / 2, r.Bottom - 2};
  };
  auto selected = [&] {
    std::vector<String> r;
    for (int i = 0; i < Grid->Selection()->ColumnSet()->Count(); ++i)
      r.push_back(Grid->Selection()->ColumnSet()->Items(i)->FieldName());
    return r;
  };
  PressAt(band(1));
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmColSelecting);
  ReleaseAt(band(1));
  EXPECT_EQ(selected(), (std::vector<String>{"amount"}));
  // The plain click on amount set the anchor at column 1, so Shift on column 3 takes 1 to 3, the
  // column between included.
  PressAt(band(3), Qt::ShiftModifier);
  ReleaseAt(band(3), Qt::ShiftModifier);
  EXPECT_EQ(selected(), (std::vector<String>{"amount", "signdate", "city"}));
  // Ctrl takes out just the pressed column, so a set with a gap is possible. Amount and city stay
  // selected without signdate.
  PressAt(band(2), Qt::ControlModifier);
  ReleaseAt(band(2), Qt::ControlModifier);
  EXPECT_EQ(selected(), (std::vector<String>{"amount", "city"}));
  // Dragging along the titles extends from the anchor.
  PressAt(band(0));
  // The press without a modifier replaced the old set and put the anchor at column 0. Dragging to
  // column 2 gives 0 to 2, and city from the old set is gone.
  DragTo(band(2));
  ReleaseAt(band(2));
  EXPECT_EQ(selected(), (std::vector<String>{"name", "amount", "signdate"}));
  // Row 0 is the title row, so the column selection covers the title as well as the data cells.
  EXPECT_TRUE(Grid->IsCellSelected(Grid->DataToRawColumn(1), 0, String(), 1)) << "its title is drawn selected";
  EXPECT_FALSE(Grid->IsCellSelected(Grid->DataToRawColumn(3), 0, String(), 3));
}

TEST_F(GridTracking, AFrozenColumnIsSizedByItsDottedLineAtTheRelease) {
  Grid->SetFrozenCols(1);
  Application->ProcessMessages();
  // Raw column 1 is the first data column, since the indicator takes raw column 0.
  TRect name = Grid->CellRect(1, 0);
  int width = Grid->Columns()->Items(0)->Width();
  QImage before = Shot();
  // One pixel inside the right border of the frozen column. The mode asserted next differs from
  // the one for other columns, and so does the time at which the width changes.
  PressAt({name.Right - 1, name.Top + 5});
  ASSERT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmFrozenColSizing);
  DragTo({name.Right + 29, name.Top + 5});
  EXPECT_EQ(Grid->Columns()->Items(0)->Width(), width) << "nothing changes while the line moves";
  QImage moving = Shot();
  // The pixels are read in a data row and not in the title, so the line must run down through the
  // grid. Four pixels in a column are enough to catch a dotted line, of which only some are
  // changed.
  int y = Grid->CellRect(1, 5).Top + 3;
  int changed = 0;
  for (int dy = 0; dy < 4; ++dy) changed += At(moving, name.Right + 30, y + dy) != At(before, name.Right + 30, y + dy);
  EXPECT_GE(changed, 2) << "a dotted line in XOR marks the new border";
  ReleaseAt({name.Right + 29, name.Top + 5});
  // The width is the release point less what stands before the column.
  EXPECT_EQ(Grid->Columns()->Items(0)->Width(), width + 29);
  QImage released = Shot();
  int gone = 0;
  // Compared with the picture taken while sizing and not with the first one, because the layout
  // has changed with the new width.
  for (int dy = 0; dy < 4; ++dy) gone += At(released, name.Right + 30, y + dy) != At(moving, name.Right + 30, y + dy);
  EXPECT_EQ(gone, changed) << "the line is gone";
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmNone);

  // Esc ends the sizing without a change.
  width = Grid->Columns()->Items(0)->Width();
  // The border has moved with the first sizing, so its place is read again before the second
  // press.
  name = Grid->CellRect(1, 0);
  PressAt({name.Right - 1, name.Top + 5});
  DragTo({name.Right + 20, name.Top + 5});
  TypeKey(Qt::Key_Escape);
  // The release still arrives after Esc and must not be taken for the end of a sizing.
  ReleaseAt({name.Right + 20, name.Top + 5});
  EXPECT_EQ(Grid->Columns()->Items(0)->Width(), width);
}

// A frozen column wider than the client has its border beyond the client: a press at the
// client's right edge in the titles names no column and sizes nothing.
TEST_F(GridTracking, APressAtTheClientsRightEdgeSizesNoFrozenColumnBeyondIt) {
  Grid->SetFrozenCols(1);
  // Puts the column's right border 50 pixels beyond the client, where the mouse cannot reach it.
  Grid->Columns()->Items(0)->SetWidth(Grid->ClientWidth() + 50);
  Application->ProcessMessages();
  // Read back after the layout and not computed, so the final check compares with the width the
  // grid really uses.
  int frozen = Grid->Columns()->Items(0)->Width();
  PressAt({Grid->ClientWidth() - 2, 5});
  EXPECT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmNone);
  // Moving 38 pixels to the left would make the column narrower if the press had begun a sizing
  // after all.
  DragTo({Grid->ClientWidth() - 40, 5});
  ReleaseAt({Grid->ClientWidth() - 40, 5});
  EXPECT_EQ(Grid->Columns()->Items(0)->Width(), frozen);
}

TEST_F(GridTracking, TracedSizingWidensTheColumnAsTheMouseMoves) {
  Grid->SetOptionsEh(Grid->OptionsEh() + dghTraceColSizing);
  TRect amount = Grid->CellRect(Grid->DataToRawColumn(1), 0);
  int width = Grid->Columns()->Items(1)->Width();
  PressAt({amount.Right, amount.Top + 5});
  ASSERT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmColSizing);
  // The change equals the distance from the press, here 25 pixels, and the column has it before
  // the button is released.
  DragTo({amount.Right + 25, amount.Top + 5});
  EXPECT_EQ(Grid->Columns()->Items(1)->Width(), width + 25) << "the width follows at once";
  ReleaseAt({amount.Right + 25, amount.Top + 5});
  // The release must not add the distance a second time.
  EXPECT_EQ(Grid->Columns()->Items(1)->Width(), width + 25);
}

// While the new widths reach the columns (and the grid's handler), the filter row's editor is
// held still; the hold ends with the change, also when the handler raises.
TEST_F(GridTracking, TheFilterRowsEditorIsHeldStillWhileColumnWidthsChange) {
  std::vector<int> depths;
  bool raise = false;
  // Runs inside the width change, which is the only moment at which the hold can be seen from
  // outside.
  Grid->OnColWidthsChanged = TNotifyEvent::Lambda([&](TObject*) {
    depths.push_back(Grid->STFilter()->UpdateDepth());
    if (raise) throw Exception("宽度不可用");
  });
  Grid->SetOptionsEh(Grid->OptionsEh() + dghTraceColSizing);
  TRect amount = Grid->CellRect(Grid->DataToRawColumn(1), 0);
  PressAt({amount.Right, amount.Top + 5});
  ASSERT_EQ(Grid->MouseMode(), TCustomDBGridEh::mmColSizing);
  DragTo({amount.Right + 20, amount.Top + 5});
  ReleaseAt({amount.Right + 20, amount.Top + 5});
  // An empty list would equal the empty list it is compared with next, so that check would pass
  // without a single call.
  ASSERT_FALSE(depths.empty()) << "sizing with the mouse changed the widths";
  // Each call has to see a depth of exactly 1: the hold is on, and it is not nested.
  EXPECT_EQ(depths, std::vector<int>(depths.size(), 1));
  EXPECT_EQ(Grid->STFilter()->UpdateDepth(), 0) << "released after the change";
  raise = true;
  // Sets a width directly, without the mouse, so the exception reaches the test. The depth must
  // come back to 0 on this path too, or the filter editor would stay held.
  EXPECT_THROW(Grid->SetColWidths(Grid->DataToRawColumn(2), 90), Exception);
  EXPECT_EQ(Grid->STFilter()->UpdateDepth(), 0) << "released also when the handler raised";
}

TEST_F(GridTracking, ADoubleClickOnABorderFitsTheColumnAndTheSelectedOnes) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  Grid->SetOptionsEh(Grid->OptionsEh() + dghDblClickOptimizeColWidth);
  // Twenty pixels is too narrow for the contents of these columns, so fitting has to widen them,
  // and an untouched column is known by its 20.
  for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetWidth(20);
  // Selects signdate but not name. The double click then lands on a column outside the selection,
  // and both must be fitted.
  Grid->Selection()->ColumnSet()->SelectColumn(Grid->Columns()->Items(2), false);
  Application->ProcessMessages();
  TRect name = Grid->CellRect(Grid->DataToRawColumn(0), 0);
  TPoint border{name.Right, name.Top + 5};
  SendMouse(Grid, QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1000);
  SendMouse(Grid, QEvent::MouseButtonRelease, border, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 5);
  // The second press passes 5 where the first passed 1000 and hits the same point, so the two
  // count as a double click. PressAt cannot be used here, since it passes 1000 each time.
  SendMouse(Grid, QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 5);
  SendMouse(Grid, QEvent::MouseButtonRelease, border, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 5);
  Application->ProcessMessages();
  EXPECT_GT(Grid->Columns()->Items(0)->Width(), 20) << "the clicked column";
  EXPECT_EQ(Grid->Columns()->Items(1)->Width(), 20) << "an unselected one";
  EXPECT_GT(Grid->Columns()->Items(2)->Width(), 20) << "a selected one";
}

// ---------------------------------------------------------------- hints and tool tips

TEST_F(GridTracking, ACutTextShowsItsToolTipUnlessCtrlIsHeldAndATitleHintShowsItsShortPart) {
  TColumnEh* name = Grid->Columns()->Items(0);
  name->SetWidth(30);
  name->SetToolTips(true);
  name->Title()->SetHint("短|长的说明");
  Grid->SetShowHint(true);
  Application->SetHintPause(5000);  // tool tips come at once all the same
  Application->ProcessMessages();
  Query->First();
  // The hint window may not exist before the first hint, so the pointer is tested before its
  // visibility.
  auto shown = [] { return Application->HintWindow() && Application->HintWindow()->Visible(); };
  Move(Grid, DataCell(0, 2));
  ASSERT_TRUE(WaitFor(shown));
  // Row 2 is record 3, whose kind index is 3 % 3 = 0. The tip shows the whole text although the
  // column is only 30 pixels wide.
  EXPECT_EQ(Application->HintWindow()->Caption(), "协议03");
  // Cut text uses a window class of its own, which tells a tool tip from an ordinary hint.
  EXPECT_EQ(Application->HintWindow()->ClassType(), TToolTipsWindow::StaticClass());
  EXPECT_EQ(RecNo(), 1) << "reading the row leaves the current record";
  // A text that fits shows none.
  Move(Grid, DataCell(1, 2));
  Application->ProcessMessages();
  EXPECT_FALSE(shown());
  Application->CancelHint();
  // Sent directly so that Ctrl goes with the move. The cell is again in the narrow column, so its
  // text is cut and Ctrl is the only reason for no tip.
  SendMouse(Grid, QEvent::MouseMove, DataCell(0, 4), Qt::NoButton, Qt::NoButton, Qt::ControlModifier, 5);
  // The result is not looked at: the call only gives a wrong tip time to appear before the check.
  WaitFor(shown, 300);
  EXPECT_FALSE(shown()) << "not with Ctrl held";
  Application->CancelHint();
  // A title hint does wait for the pause, unlike the tool tips, so the pause is made short.
  Application->SetHintPause(10);
  Move(Grid, CellCentre(Grid->DataToRawColumn(0), 0));
  ASSERT_TRUE(WaitFor(shown));
  EXPECT_EQ(Application->HintWindow()->Caption(), "短") << "the title's hint, its part before the bar";
  // The application object outlives the test, so the pause goes back to 500, the VCL default, for
  // the tests that follow.
  Application->SetHintPause(500);
}

// ---------------------------------------------------------------- the settings objects

TEST_F(GridTracking, VisibleSetsTheModeAndOneBarServesOneGridOnly) {
  TVertDBGridEhScrollBar* v = dynamic_cast<TVertDBGridEhScrollBar*>(Grid->VertScrollBar());
  ASSERT_NE(v, nullptr);
  v->SetVisibleMode(sbAlwaysShowEh);
  // Visible has no storage of its own here but sets the mode: false gives never and true gives
  // automatic. The earlier "always" is therefore lost on the way.
  v->SetVisible(false);
  EXPECT_EQ(v->VisibleMode(), sbNeverShowEh);
  EXPECT_FALSE(v->IsShownNow());
  v->SetVisible(true);
  EXPECT_EQ(v->VisibleMode(), sbAutoShowEh) << "not the mode set before";
  // In automatic mode the bar shows because the 30 records do not fit in the rows.
  EXPECT_TRUE(v->IsShownNow());

  auto* bar = new TScrollBar(Form);
  static_cast<TComponent*>(bar)->SetName("Bar1");
  bar->SetParent(Form);
  bar->SetKind(sbVertical);
  bar->SetBounds(500, 0, 17, 400);
  Grid->VertScrollBar()->SetExtScrollBar(bar);
  auto* other = new TDBGridEh(Form);
  other->SetParent(Form);
  try {
    // The bar already serves Grid, so this has to raise. The next line is reached only if it does
    // not.
    other->VertScrollBar()->SetExtScrollBar(bar);
    ADD_FAILURE() << "a bar attached twice";
  } catch (const Exception& e) {
    // The message names the bar by its component name, which is why the bar was given one.
    EXPECT_EQ(e.Message(), "Bar1 可能已经连接到另一个控件");
  }
  EXPECT_EQ(other->VertScrollBar()->ExtScrollBar(), nullptr) << "the settings stay unchanged";
  // The external bar scrolls the grid.
  Query->First();
  int shown = Grid->DataLink()->RecordCount();
  // The bar is 17 pixels wide, so x = 8 is its middle, and 5 pixels above the bottom is inside the
  // arrow.
  Click(bar, {8, bar->Height() - 5});  // its down arrow
  EXPECT_EQ(RecNo(), shown + 1);
  SCROLLINFO si;
  // Only the position is asked for. Like the thumb positions in the scrolling test, it is a record
  // number.
  si.fMask = SIF_POS;
  ASSERT_TRUE(Grid->VertScrollBar()->ReadScrollInfo(si));
  EXPECT_EQ(si.nPos, RecNo()) << "the bar stands where the grid is";
  // Detached, the bar is its own again and may serve the other grid.
  Grid->VertScrollBar()->SetExtScrollBar(nullptr);
  // While attached, the bar's messages pass through the grid's procedure. Detaching has to put the
  // bar's own procedure back, or a second grid could not take the bar.
  EXPECT_TRUE(bar->WindowProcIsOwn());
  other->VertScrollBar()->SetExtScrollBar(bar);
  EXPECT_EQ(other->VertScrollBar()->ExtScrollBar(), bar);
  // Freed while still attached. A procedure left behind in the bar would lead into the deleted
  // grid.
  delete other;
  EXPECT_TRUE(bar->WindowProcIsOwn()) << "a freed grid gives the bar its procedure back";
}

TEST_F(GridTracking, StoredColumnOrderAndWidthsAreReadBackThroughTheInterceptors) {
  auto* cols = Grid->Columns();
  // The caller owns the interceptor, so it goes into a unique_ptr. It reads and writes the
  // collection that was passed in.
  std::unique_ptr<TStoragePropertyInterceptor> order(CreateReadPropertyInterceptor(cols));
  ASSERT_NE(order, nullptr);
  auto* ci = dynamic_cast<TColumnsEhPropertyInterceptor*>(order.get());
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->ColumnsIndex(), "\"name\",\"amount\",\"signdate\",\"city\",\"done\"");
  // Each name goes to the place it has in the list: amount to 0, name to 1, done to 3. X matches
  // no column but still uses up place 2, where signdate stays, and city is pushed to the end.
  ci->SetColumnsIndex("amount,name,X,done");
  std::vector<String> names;
  for (int i = 0; i < cols->Count(); ++i) names.push_back(cols->Items(i)->FieldName());
  EXPECT_EQ(names, (std::vector<String>{"amount", "name", "signdate", "done", "city"})) << "X is skipped";
  // If case did not matter, this would move name to place 0.
  ci->SetColumnsIndex("NAME");
  EXPECT_EQ(cols->Items(1)->FieldName(), "name") << "a name differing in case is ignored";
  // An empty collection must give an empty list and not a pair of quotes or a comma.
  TDBGridColumnsEh empty(Grid, TDBGridColumnEh::StaticClass());
  EXPECT_EQ(TColumnsEhPropertyInterceptor(&empty).ColumnsIndex(), "");

  TColumnEh* c = cols->Items(0);
  std::unique_ptr<TStoragePropertyInterceptor> w(CreateReadPropertyInterceptor(c));
  auto* wi = dynamic_cast<TColumnEhPropertyInterceptor*>(w.get());
  ASSERT_NE(wi, nullptr);
  // Without auto-fit the stored width is applied to the column at once.
  wi->SetWidth(77);
  EXPECT_EQ(c->Width(), 77);
  Grid->SetAutoFitColWidths(true);
  Application->ProcessMessages();
  int shown = c->Width();
  // No messages are processed between this line and the checks, so no new fit can run and the
  // shown width stays as it was.
  wi->SetWidth(150);
  EXPECT_EQ(c->InitialWidth(), 150) << "under auto-fit the stored width is where fitting starts";
  EXPECT_EQ(c->Width(), shown) << "until the next fit";
}

TEST_F(GridTracking, TitleSortingGoesToTheDataServiceWithoutAHandler) {
  // Counts the sorting calls through a pointer to a variable of the test. It must not stay
  // registered once that variable is gone.
  struct TCounting : TDatasetFeaturesEh {
    int* Sorts;
    explicit TCounting(int* S) : Sorts(S) {}
    void ApplySorting(TCustomDBGridEh*, TDataSet*, bool) override { ++*Sorts; }
  };
  int sorts = 0, requests = 0;
  RegisterDatasetFeaturesEh(TADOQuery::StaticClass(), new TCounting(&sorts));
  // Removes the fixture's handler, which would otherwise receive the sort marking in place of the
  // data service.
  Grid->OnSortMarkingChanged = {};
  Grid->SetOptionsEh(Grid->OptionsEh() + dghAutoSortMarking);
  // The click sorts only with both settings: the grid's automatic sort marking and a title that
  // acts as a button.
  Grid->Columns()->Items(1)->Title()->SetTitleButton(true);
  Click(Grid, CellCentre(Grid->DataToRawColumn(1), 0));
  EXPECT_EQ(sorts, 1) << "the dataset's features sort";
  // The service is shared and not part of this form, and the handler refers to local variables, so
  // it has to be cleared before the test ends.
  GridDataService()->OnSortingRequest = TDBGridEhDataServiceRequestEvent::Lambda([&](TCustomDBGridEh* G) {
    EXPECT_EQ(G, Grid);
    ++requests;
  });
  Click(Grid, CellCentre(Grid->DataToRawColumn(1), 0));
  EXPECT_EQ(requests, 1) << "the service's handler comes first";
  // Still 1: a request handled by the service does not go on to the dataset's features.
  EXPECT_EQ(sorts, 1);
  GridDataService()->OnSortingRequest = {};
  // The registration is for the dataset class and not for this grid. Removing it keeps the counter
  // from later tests and sets up the last case, with neither handler nor features.
  UnregisterDatasetFeaturesEh(TADOQuery::StaticClass());
  Click(Grid, CellCentre(Grid->DataToRawColumn(1), 0));
  EXPECT_EQ(sorts, 1) << "no features: nothing sorts";
}

// A lookup column's filter looks the typed text up in the list; a text the list does not hold
// gives an empty key list that no record matches, never a test for empty keys.
TEST_F(GridTracking, ALookupFiltersTextNotInTheListMatchesNoRecord) {
  auto* cities = new TMemDataSet(Form);
  cities->FieldDefs()->Add("code", ftString, 2);
  cities->FieldDefs()->Add("cityname", ftString, 10);
  cities->AddRow({Variant("01"), Variant("北京")});
  cities->AddRow({Variant("02"), Variant("上海")});
  cities->Open();
  auto* orders = new TMemDataSet(Form);
  orders->FieldDefs()->Add("city", ftString, 2);
  orders->AddRow({Variant("01")});
  // Sets name and kind before the field joins the dataset, and hands the field back so that the
  // lookup settings can be added.
  auto field = [&](TField* F, const char* Name, TFieldKind Kind) {
    F->SetFieldName(Name);
    F->SetFieldKind(Kind);
    F->SetDataSet(orders);
    return F;
  };
  field(new TStringField(Form), "city", fkData);
  TField* lookup = field(new TStringField(Form), "cityname", fkLookup);
  // The lookup takes city from the order, finds it as code in the city list and shows that row's
  // cityname: 01 gives 北京.
  lookup->SetKeyFields("city");
  lookup->SetLookupDataSet(cities);
  lookup->SetLookupKeyFields("code");
  lookup->SetLookupResultField("cityname");
  orders->Open();
  Grid->DataSource()->SetDataSet(orders);
  TColumnEh* c = Grid->Columns()->AddColumn();
  c->SetFieldName("cityname");
  TSTColumnFilterEh* f = c->STFilter();
  EXPECT_TRUE(f->Visible());
  // The two names belong to different datasets: the key is read from the list's code, and the
  // condition is put on the city field of the orders.
  EXPECT_EQ(f->KeyFieldName(), "code");
  EXPECT_EQ(f->TargetFieldName(), "city");
  // The typed name is translated to its key before it is compared: 上海 stands beside code 02.
  f->SetExpressionText("上海");
  EXPECT_EQ(VarToStr(f->FirstOperand()), "02");
  EXPECT_EQ(f->Expression().Operator1, foIn);
  f->SetExpressionText("广州");
  Variant keys = f->FirstOperand();
  ASSERT_TRUE(VarIsArray(keys));
  // The number of elements is high bound less low bound plus 1, so an empty array such as 0 to -1
  // gives 0.
  EXPECT_EQ(VarArrayHighBound(keys, 1) - VarArrayLowBound(keys, 1) + 1, 0) << "no key at all";
  EXPECT_EQ(f->Expression().Operator1, foIn) << "not the null test";
  // The text stays as typed, even though it led to no key.
  EXPECT_EQ(f->TypedText(), "广州");
  f->ResetFilter();
  EXPECT_TRUE(VarIsNull(f->FirstOperand()));
  EXPECT_EQ(f->Expression().Operator1, foNon);
  // A plain column's text is read by the filter language; with no field of that name in
  // the dataset now shown the value stays a text.
  TSTColumnFilterEh* amount = Grid->Columns()->Items(1)->STFilter();
  amount->SetExpressionText(">100");
  EXPECT_EQ(amount->Expression().Operator1, foGreaterThan);
  // The quotes show that the value was kept as text and not turned into a number.
  EXPECT_EQ(amount->ExpressionText(), "> '100'");
}

TEST_F(GridTracking, ColumnsStoreTheirDropDownBoxAndFilterSettings) {
  auto* list = new TDataSource(Form);
  // References to components are written by name, so the list source needs one to appear in the
  // form's text below.
  static_cast<TComponent*>(list)->SetName("CityList");
  TColumnEh* c = Grid->Columns()->Items(3);
  c->DropDownBox()->SetListSource(list);
  c->DropDownBox()->SetAutoFitColWidths(false);
  c->DropDownBox()->SetUseMultiTitle(true);
  c->STFilter()->SetVisible(false);
  c->STFilter()->SetListField("cityname");
  TDBGridColumnsEh copy(Grid, TDBGridColumnEh::StaticClass());
  copy.Assign(Grid->Columns());
  TColumnEh* d = copy.Items(3);
  // The copy refers to the same data source; only the reference is assigned.
  EXPECT_EQ(d->DropDownBox()->ListSource(), list);
  EXPECT_FALSE(d->DropDownBox()->AutoFitColWidths());
  EXPECT_TRUE(d->DropDownBox()->UseMultiTitle());
  String text = WriteComponentToText(Form);
  EXPECT_NE(text.find("DropDownBox.ListSource = CityList"), String::npos) << text;
  EXPECT_NE(text.find("DropDownBox.AutoFitColWidths = False"), String::npos);
  EXPECT_NE(text.find("STFilter.ListField = 'cityname'"), String::npos);
  EXPECT_NE(text.find("STFilter.Visible = False"), String::npos);
  // The data source exists but has no dataset set, so there is no list to show.
  EXPECT_EQ(c->ListDataSet(), nullptr) << "an empty list source gives no list";
  // The column must drop its pointer when the source is freed, or it would keep an address of
  // freed memory.
  delete list;
  EXPECT_EQ(c->DropDownBox()->ListSource(), nullptr) << "a freed list source is forgotten";
}

// ---------------------------------------------------------------- clicks and edit operations

TEST_F(GridTracking, TheIndicatorsTitleSelectsAllAndTheEditOperationsFollowTheSelection) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  EXPECT_FALSE(Grid->CanCopySelection()) << "nothing selected";
  EXPECT_FALSE(Grid->CanDeleteSelection());
  EXPECT_TRUE(Grid->CanSelectAll());
  // Raw cell (0, 0) is the corner where the indicator column and the titles meet.
  Click(Grid, CellCentre(0, 0));
  ASSERT_EQ(Grid->Selection()->SelectionKind(), gstAll);
  EXPECT_TRUE(Grid->IsCellSelected(2, Grid->TopDataOffset() + 3, Query->Bookmark(), 1));
  // One row of the table: a change to the grid and the operations expected after it. The cases run
  // in order on the same grid and their changes add up, since nothing is reset inside the loop.
  struct Case {
    const char* What;
    std::function<void()> Set;
    bool Copy, Delete, Cut;
  } cases[] = {
      {"all", [] {}, true, true, true},
      {"read-only grid", [&] { Grid->SetReadOnly(true); }, true, false, false},
      {"no deleting", [&] { Grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopAppendEh}); }, true, false, false},
  };
  for (const Case& c : cases) {
    c.Set();
    EXPECT_EQ(Grid->CanCopySelection(), c.Copy) << c.What;
    EXPECT_EQ(Grid->CanDeleteSelection(), c.Delete) << c.What;
    // Cutting follows deleting in each row of the table, while copying stays possible because it
    // changes no record.
    EXPECT_EQ(Grid->CanCutSelection(), c.Cut) << c.What;
  }
  Grid->SetReadOnly(false);
  Click(Grid, CellCentre(0, 0));
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon) << "a second press clears";
  // Without gstAll among the allowed kinds, the same click on the corner must leave the selection
  // empty.
  Grid->SetAllowedSelections(Grid->AllowedSelections() - gstAll);
  EXPECT_FALSE(Grid->CanSelectAll());
  Click(Grid, CellCentre(0, 0));
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
}

// A grid that drags automatically still selects by clicks: a press on the selection only
// prepares a drag, which a move starts and a release turns back into a click.
TEST_F(GridTracking, APressOnTheSelectionPreparesADragThatAMoveStarts) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  // In this mode a press normally starts a drag at once, which would leave no way to select by
  // clicking.
  Grid->SetDragMode(dmAutomatic);
  int drags = 0;
  Grid->OnStartDrag = TStartDragEvent::Lambda([&](TObject*, TDragObject*&) { ++drags; });
  Query->First();
  Click(Grid, DataCell(0, 1));
  ASSERT_EQ(SelectedRecNos(), (std::vector<int>{2}));
  EXPECT_EQ(Grid->DragMode(), dmAutomatic) << "given back after the click";
  // Pressed and released on the selection without moving: a plain click clears it.
  Click(Grid, DataCell(0, 1));
  // The first click on an unselected row selects it, and the second, on the selected row without a
  // move, clears it. OnStartDrag must not have fired in either.
  EXPECT_TRUE(SelectedRecNos().empty());
  EXPECT_EQ(drags, 0);
  Click(Grid, DataCell(0, 2));
  SendMouse(Grid, QEvent::MouseButtonPress, DataCell(0, 2), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, 1000);
  // Pressed with Ctrl, the row is switched off at a click and again no drag begins.
  SendMouse(Grid, QEvent::MouseButtonRelease, DataCell(0, 2), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier, 5);
  Application->ProcessMessages();
  EXPECT_TRUE(SelectedRecNos().empty()) << "Ctrl toggles the row";
  Click(Grid, DataCell(0, 3));
  PressAt(DataCell(0, 3));
  DragTo(DataCell(0, 6));
  EXPECT_EQ(drags, 1) << "moving starts the drag";
  // The move crosses rows 4 to 6 without adding them: a press on a selected row drags, and does
  // not extend the selection as a press elsewhere would.
  EXPECT_EQ(SelectedRecNos(), (std::vector<int>{4})) << "the selection goes along unchanged";
  ReleaseAt(DataCell(0, 6));
}

TEST_F(GridTracking, APressOnAnAlwaysShownButtonOpensTheEditorAndPressesTheButton) {
  TColumnEh* name = Grid->Columns()->Items(0);
  name->SetButtonStyle(cbsEllipsis);
  name->SetAlwaysShowEditButton(true);
  int clicks = 0;
  Grid->OnEditButtonClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  Query->First();
  // Puts the current cell in another column and row than the button, so one click has to move the
  // record, move the column, open the editor and reach the button.
  Grid->SetSelectedIndex(1);
  Application->ProcessMessages();
  TRect cell = Grid->CellRect(Grid->DataToRawColumn(0), Grid->TopDataOffset() + 3);
  // Four pixels inside the right edge of the cell is on the button and not on the text.
  Click(Grid, {cell.Right - 4, (cell.Top + cell.Bottom) / 2});
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  EXPECT_TRUE(Grid->InplaceEditorVisible());
  EXPECT_EQ(clicks, 1) << "the press reached the button, the release clicked it";
  // A press on the text of another row's cell opens nothing.
  Grid->HideEditor();
  Click(Grid, DataCell(0, 5));
  EXPECT_FALSE(Grid->InplaceEditorVisible());
  // The count is unchanged, so the click on the text did not reach a button either.
  EXPECT_EQ(clicks, 1);
}

TEST_F(GridTracking, CtrlQuoteCopiesTheValueOfTheRecordAbove) {
  Query->SetRecNo(5);
  Grid->SetSelectedIndex(1);
  Grid->SetFocus();
  TypeKey(Qt::Key_Apostrophe, Qt::ControlModifier);
  EXPECT_EQ(Query->State(), dsEdit);
  // Record 5 had the amount 50 and takes 40 from record 4. The dataset is in edit state, so the
  // value is not posted yet.
  EXPECT_EQ(Query->FieldByName("amount")->AsFloat(), 40.0);
  ASSERT_TRUE(Grid->InplaceEditorVisible());
  EXPECT_EQ(Grid->InplaceEditor()->SelLength(), Length(Grid->InplaceEditor()->Text())) << "its text selected";
  // The first record shown has nothing above it in the rows.
  Grid->DataLink()->ResetRecord();
  Query->First();
  // The editor has to be closed and the grid focused, so that the key goes to the grid itself.
  Grid->HideEditor();
  Grid->SetFocus();
  TypeKey(Qt::Key_Apostrophe, Qt::ControlModifier);
  // With nothing to copy, the key must not even put the record into edit state.
  EXPECT_EQ(Query->State(), dsBrowse);
}

// ---------------------------------------------------------------- actions

// Dataset actions reach the focused grid's data link: a button moves the grid's records, the
// post action writes what the cell editor holds, and a focused edit on another dataset takes
// the actions away from the grid.
TEST_F(GridTracking, DatasetActionsActOnTheDatasetOfTheFocusedGrid) {
  auto* list = new TActionList(Form);
  auto* next = new TDataSetNext(Form);
  auto* last = new TDataSetLast(Form);
  auto* post = new TDataSetPost(Form);
  // The casts give the list one element type, which a loop over a braced list needs.
  for (TDataSetAction* a : {static_cast<TDataSetAction*>(next), static_cast<TDataSetAction*>(last),
                            static_cast<TDataSetAction*>(post)})
    a->SetActionList(list);
  // A speed button does not take the focus when clicked, so the grid is still the focused control
  // when the action looks for its dataset.
  auto* button = new TSpeedButton(Form);
  button->SetParent(Form);
  button->SetBounds(420, 400, 60, 20);
  button->SetAction(next);
  auto* notes = new TMemDataSet(Form);
  notes->FieldDefs()->Add("note", ftWideString, 10);
  for (const char* n : {"甲", "乙"}) notes->AddRow({Variant(String(n))});
  notes->Open();
  auto* noteSource = new TDataSource(Form);
  noteSource->SetDataSet(notes);
  auto* noteEdit = new TDBEdit(Form);
  noteEdit->SetParent(Form);
  noteEdit->SetBounds(0, 400, 100, 20);
  noteEdit->SetDataSource(noteSource);
  noteEdit->SetDataField("note");
  Grid->SetFocus();
  Application->ProcessMessages();

  Click(button, {30, 10});
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(Grid->Row(), Grid->TopDataOffset() + 1) << "the grid's current row follows";
  // The second dataset is open and could move as well, but its edit does not have the focus.
  EXPECT_EQ(notes->RecNo(), 1);
  EXPECT_TRUE(last->Execute());
  EXPECT_EQ(RecNo(), 30);
  // Updates the actions at once, without waiting for the application to be idle, so the button's
  // state can be read on the next line.
  Form->UpdateActions();
  EXPECT_FALSE(button->Enabled()) << "no next record after the last";
  post->Update();
  EXPECT_FALSE(post->Enabled()) << "nothing to post while browsing";

  // Typed into the cell editor: the editor has the focus, its grid takes the action.
  Query->First();
  Grid->SetSelectedIndex(1);
  TypeKey(Qt::Key_F2);
  ASSERT_TRUE(Grid->InplaceEditorVisible());
  // With the old text selected, the typed digits replace it and are not added to it.
  Grid->InplaceEditor()->SelectAll();
  // The key code follows the digit: '7' - '0' is 7, so Key_0 + 7 is Key_7. The text passed along
  // is the character that the editor receives.
  for (char ch : std::string("777")) TypeKey(Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
  ASSERT_EQ(Query->State(), dsEdit);
  post->Update();
  EXPECT_TRUE(post->Enabled());
  EXPECT_TRUE(post->Execute());
  EXPECT_EQ(Query->State(), dsBrowse);
  // Posting has to take the text from the open editor first. Otherwise the record would keep its
  // old amount of 10.
  EXPECT_EQ(Query->FieldByName("amount")->AsFloat(), 777.0) << "the editor's text was posted";

  noteEdit->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(next->Execute());
  EXPECT_EQ(notes->RecNo(), 2) << "the focused edit's dataset moved";
  EXPECT_EQ(RecNo(), 1) << "the grid's stayed";
}

// ---------------------------------------------------------------- messages

TEST_F(GridTracking, LosingTheFocusRepaintsTheSelectedRowsWithoutTheHighlight) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect + dgRowSelect);
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 400, 100, 20);
  Query->First();
  Click(Grid, DataCell(1, 2));
  // The current row has its own look, so it is moved off row 2. The pixel read there then depends
  // on the selection alone.
  Query->First();  // the current row moves away from the selected one
  Application->ProcessMessages();
  ASSERT_EQ(SelectedRecNos(), (std::vector<int>{3}));
  TRect r = Grid->CellRect(Grid->DataToRawColumn(1), Grid->TopDataOffset() + 2);
  // Takes a new picture at each call, which also lets pending repaints run. The mask drops the
  // alpha byte, so only the colours are compared.
  auto at = [&] { return At(Shot(), r.Left + 3, r.Top + 3) & 0xFFFFFF; };
  QRgb focused = at();
  // Two row heights further down is row 4, which is not selected.
  EXPECT_NE(focused, At(Shot(), r.Left + 3, r.Top + 3 + r.Height() * 2) & 0xFFFFFF) << "drawn as selected";
  other->SetFocus();
  EXPECT_NE(at(), focused) << "without the focus the selected row is repainted";
  Grid->SetFocus();
  EXPECT_EQ(at(), focused);
}

TEST_F(GridTracking, TheParentsFontAndColourReachTitlesAndFooters) {
  Grid->SetParentFont(true);
  Grid->SetParentColor(true);
  Form->Font()->SetHeight(-16);
  Form->SetColor(clAqua);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->TitleFont()->Height(), -16);
  EXPECT_EQ(Grid->FooterFont()->Height(), -16);
  EXPECT_TRUE(Grid->ParentFont()) << "following the parent does not end it";
  EXPECT_EQ(Grid->FooterColor(), clAqua);
  // A title font of its own stays.
  Grid->TitleFont()->SetHeight(-20);
  // The parent changes again after the title font was set directly, so this change must no longer
  // reach the title.
  Form->Font()->SetHeight(-12);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->TitleFont()->Height(), -20);
}

TEST_F(GridTracking, AFlatGridDrawsItsOwnOnePixelBorder) {
  // The difference holds the frame and the vertical bar. The bar is the same in both measurements,
  // so only the change of the frame shows.
  int framed = Grid->Width() - Grid->ClientWidth();
  Grid->SetFlat(true);
  Grid->RecreateWnd();
  Application->ProcessMessages();
  EXPECT_EQ(Grid->FlatBorderInset(), 1);
  // The frame gives back 2 pixels on each side and the flat border takes 1: with a 17-pixel bar,
  // 21 becomes 21 - 4 + 2 = 19.
  EXPECT_EQ(Grid->Width() - Grid->ClientWidth(), framed - 4 + 2) << "one pixel each side instead of the 3-D frame";
  Grid->SetBorderStyle(bsNone);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->FlatBorderInset(), 0);
}

TEST_F(GridTracking, ComposingTextOpensTheCellEditor) {
  Query->First();
  Grid->SetSelectedIndex(0);
  // Holds text that is still being composed and commits nothing, so the editor has to open before
  // the first finished character.
  QInputMethodEvent e(QString::fromUtf8("he"), {});
  QApplication::sendEvent(WidgetOf(Grid), &e);
  Application->ProcessMessages();
  EXPECT_TRUE(Grid->InplaceEditorVisible());
}

// Leaving the grid writes what the editor holds; a value the field refuses brings the focus
// back to the grid with the error shown.
TEST_F(GridTracking, ARefusedValueOnLeavingGivesTheFocusBack) {
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 400, 100, 20);
  Query->First();
  Grid->SetSelectedIndex(1);
  TypeKey(Qt::Key_F2);
  ASSERT_TRUE(Grid->InplaceEditorVisible());
  Clipboard()->SetAsText("abc");
  Grid->InplaceEditor()->SelectAll();
  Grid->InplaceEditor()->Perform(WM_PASTE, 0, 0);  // what the edit's menu does
  ASSERT_EQ(Grid->InplaceEditor()->Text(), "abc");
  // Exists before the focus moves, so that the error box raised on leaving is recorded by it.
  TBoxRecorder boxes;
  other->SetFocus();
  Application->ProcessMessages();
  // Asserted and not just expected, because the next line reads the first element.
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_NE(boxes.Calls[0].Text.find("abc"), String::npos);
  EXPECT_TRUE(Grid->HasInputFocus()) << "the focus came back";
  // The refused value is not posted, and the record stays in edit state so that it can be
  // corrected.
  EXPECT_EQ(Query->State(), dsEdit);
}
