// List views: the report view's columns, rows and sub-items, selection by mouse and keys with
// its events, column clicks and resizing, check boxes, sorting, deletion, the icon view's grid
// and renaming in place.
#include "ListsTestUtil.h"

#include "gui/ListView.h"
#include "core/SysUtils.h"

using namespace guitest;
using namespace stdtest;
using namespace liststest;

namespace {

// Drives one report-style list view with mouse and key input and checks what the view then tells
// about itself. SetUp builds a new view for each test, with three columns and five rows, and hooks
// OnSelectItem after the rows are filled. Tests turn a row and column into a point with CellPoint,
// send input there, and compare the Selection string and the Log of events with what they expect.
// Rows are found by index, so after a sort or a deletion the same index may give another item.
struct ListViewFixture : FormFixture {
  TListView* View = nullptr;
  std::vector<std::string> Log;
  void SetUp() override {
    FormFixture::SetUp();
    View = Add<TListView>(Rect(8, 8, 348, 228));
    View->SetViewStyle(vsReport);
    const std::pair<const char*, int> cols[] = {{"名称", 100}, {"类型", 80}, {"金额", 70}};
    for (auto [caption, width] : cols) {
      TListColumn* c = View->Columns()->Add();
      c->SetCaption(caption);
      c->SetWidth(width);
    }
    View->Columns()->Items(2)->SetAlignment(taRightJustify);
    for (int i = 0; i < 5; ++i) {
      TListItem* it = View->Items()->Add();
      // Row 3 reads 合同3, 采购, 4000. The caption fills column 0, so sub-item 0 belongs to column 1
      // and the amount is sub-item 1.
      it->SetCaption("合同" + IntToStr(i));
      it->SubItems()->Add(i % 2 ? "采购" : "销售");
      it->SubItems()->Add(IntToStr(1000 * (i + 1)));
    }
    View->OnSelectItem = TLVSelectItemEvent::Lambda([this](TObject*, TListItem* it, bool sel) {
      Log.push_back((sel ? "select " : "unselect ") + it->Caption());
    });
  }
  // Adds up the widths of the columns before col and steps 6 pixels into the cell, halfway down
  // the row. With the row's left edge at 0, cell (3, 2) gives x = 100 + 80 + 6 = 186. Widths are
  // read at each call, so the point stays right after a column is resized.
  TPoint CellPoint(int row, int col) {
    TRect b = View->Items()->Item(row)->DisplayRect(drBounds);
    int x = b.Left;
    for (int c = 0; c < col; ++c) x += View->Columns()->Items(c)->Width();
    return {x + 6, (b.Top + b.Bottom) / 2};
  }
  // The press reports the left button as held and the release reports none, because Qt gives the
  // button state after the event. Messages are pumped before returning, so a caller can check the
  // result at once.
  void ClickAt(TPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(View, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods, 1000);
    SendMouse(View, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods, 5);
    Application->ProcessMessages();
  }
  // Gives one digit for each row in index order: "10010" means rows 0 and 3 are selected.
  std::string Selection() {
    std::string s;
    for (int i = 0; i < View->Items()->Count(); ++i) s += View->Items()->Item(i)->Selected() ? '1' : '0';
    return s;
  }
};

}  // namespace

TEST_F(ListViewFixture, ReportRowsLieUnderTheHeaderInColumns) {
  int h = View->HeaderHeight();
  EXPECT_GT(h, 0);
  TRect r0 = View->Items()->Item(0)->DisplayRect(drBounds), r1 = View->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(r0.Top, h);
  EXPECT_EQ(r1.Top, r0.Bottom);
  // 100 + 80 + 70 = 250, less than the 340 pixels the view was given.
  EXPECT_EQ(r0.Width(), 250) << "a row is as wide as its columns";
  // The columns span 0 to 100, 100 to 180 and 180 to 250, so 150 falls in column 1 and 260 lies
  // past the last one.
  EXPECT_EQ(View->ColumnAtPos(150), 1);
  EXPECT_EQ(View->ColumnAtPos(260), -1);
  EXPECT_EQ(View->GetItemAt(CellPoint(3, 0).X, CellPoint(3, 0).Y), View->Items()->Item(3));
  EXPECT_EQ(View->GetItemAt(CellPoint(3, 2).X, CellPoint(3, 2).Y), nullptr) << "without RowSelect only the label is the item";
  View->SetRowSelect(true);
  EXPECT_EQ(View->GetItemAt(CellPoint(3, 2).X, CellPoint(3, 2).Y), View->Items()->Item(3));
  View->SetShowColumnHeaders(false);
  EXPECT_EQ(View->Items()->Item(0)->DisplayRect(drBounds).Top, 0);
}

TEST_F(ListViewFixture, ClicksSelectAndCtrlAndShiftExtendWithMultiSelect) {
  ClickAt(CellPoint(1, 0));
  EXPECT_EQ(Selection(), "01000");
  EXPECT_EQ(View->ItemFocused(), View->Items()->Item(1));
  EXPECT_EQ(Log, std::vector<std::string>{"select 合同1"});
  Log.clear();
  ClickAt(CellPoint(3, 0), Qt::ControlModifier);
  EXPECT_EQ(Selection(), "00010") << "Ctrl is nothing special without MultiSelect";
  // The old item is reported as unselected before the new one is reported as selected.
  EXPECT_EQ(Log, (std::vector<std::string>{"unselect 合同1", "select 合同3"}));
  View->SetMultiSelect(true);
  // Row 3 is still selected from the click before, so Ctrl adds row 0 to it. This click also moves
  // the anchor to row 0, and the Shift click on row 2 then selects 0 to 2 and drops row 3.
  ClickAt(CellPoint(0, 0), Qt::ControlModifier);
  EXPECT_EQ(Selection(), "10010");
  ClickAt(CellPoint(2, 0), Qt::ShiftModifier);
  EXPECT_EQ(Selection(), "11100") << "a range from the anchor";
  EXPECT_EQ(View->SelCount(), 3);
  // With several rows selected, Selected gives the first of them, and GetNextSelected goes on from
  // the item it is handed.
  EXPECT_EQ(View->Selected(), View->Items()->Item(0));
  EXPECT_EQ(View->GetNextSelected(View->Items()->Item(0)), View->Items()->Item(1));
  // A press on no item clears the selection.
  ClickAt({View->ClientWidth() - 5, View->ClientHeight() - 5});
  EXPECT_EQ(Selection(), "00000");
}

TEST_F(ListViewFixture, KeysMoveTheFocusedSelectedItem) {
  View->SetFocus();
  // No item is focused yet, so the first Down lands on row 0 and not on row 1.
  Key(Qt::Key_Down);
  EXPECT_EQ(View->ItemIndex(), 0);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(View->ItemIndex(), 2);
  Key(Qt::Key_End);
  EXPECT_EQ(View->ItemIndex(), 4);
  Key(Qt::Key_Home);
  EXPECT_EQ(View->ItemIndex(), 0);
  // Each of the five captions begins with this character, so reaching row 1 from row 0 shows that
  // the search starts after the current item.
  Commit(View, "合");
  EXPECT_EQ(View->ItemIndex(), 1) << "a typed character finds the next caption it begins";
}

TEST_F(ListViewFixture, ColumnClicksNameTheColumnAndDividersResize) {
  std::vector<std::string> clicked;
  View->OnColumnClick = TLVColumnClickEvent::Lambda([&](TObject*, TListColumn* c) { clicked.push_back(c->Caption()); });
  int y = View->HeaderHeight() / 2;
  // x = 120 lies in the second column, which spans 100 to 180.
  Click(View, {120, y});
  Application->ProcessMessages();
  EXPECT_EQ(clicked, std::vector<std::string>{"类型"});
  View->SetColumnClick(false);
  Click(View, {120, y});
  Application->ProcessMessages();
  EXPECT_EQ(clicked.size(), 1u);
  // Dragging the divider after the first column makes it wider.
  Press(View, {100, y}, Qt::LeftButton, 1000);
  Move(View, {140, y}, Qt::LeftButton);
  Release(View, {140, y});
  Application->ProcessMessages();
  // The divider moved from 100 to 140, so the first column grows by 40. The second column now
  // spans 140 to 220, and 150 still falls in it.
  EXPECT_EQ(View->Columns()->Items(0)->Width(), 140);
  EXPECT_EQ(View->ColumnAtPos(150), 1);
  EXPECT_EQ(clicked.size(), 1u) << "a resize is no click";
}

TEST_F(ListViewFixture, CheckBoxesToggleByClickAndSpace) {
  View->SetCheckboxes(true);
  std::vector<std::string> changes;
  View->OnChange = TLVChangeEvent::Lambda([&](TObject*, TListItem* it, TItemChange ch) {
    // Checked is read inside the handler, so these strings also show that the new state is in
    // place when the event runs.
    if (ch == ctState) changes.push_back(it->Caption() + (it->Checked() ? " on" : " off"));
  });
  TRect b = View->Items()->Item(2)->DisplayRect(drBounds);
  Click(View, {b.Left + 8, (b.Top + b.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_TRUE(View->Items()->Item(2)->Checked());
  EXPECT_FALSE(View->Items()->Item(2)->Selected()) << "the box toggles without selecting";
  // Space acts on the focused item, and the click on the box is not relied on to have focused it.
  View->SetItemFocused(View->Items()->Item(2));
  View->SetFocus();
  Type(" ");
  EXPECT_FALSE(View->Items()->Item(2)->Checked());
  EXPECT_EQ(changes, (std::vector<std::string>{"合同2 on", "合同2 off"}));
}

TEST_F(ListViewFixture, SortingAndDeletion) {
  std::vector<std::string> deleted;
  // The handler refers to a local of this test, so the items have to be gone before the test
  // returns; the Clear at the end sees to that.
  View->OnDeletion = TLVDeletedEvent::Lambda([&](TObject*, TListItem* it) { deleted.push_back(it->Caption()); });
  View->Items()->Item(0)->SetCaption("戊");
  View->Items()->Item(1)->SetCaption("甲");
  View->Items()->Item(2)->SetCaption("B");
  View->Items()->Item(3)->SetCaption("a");
  View->Items()->Item(4)->SetCaption("丙");
  View->SetSortType(stText);
  std::string order;
  for (int i = 0; i < View->Items()->Count(); ++i) order += View->Items()->Item(i)->Caption() + " ";
  // By character code B would come before a, so this order also shows that case is ignored.
  EXPECT_EQ(order, "a B 丙 甲 戊 ");  // Chinese by reading: bing, jia, wu
  TListItem* added = View->Items()->Add();
  // The item is added with no caption and finds its place when it gets one: C goes after a and B,
  // to index 2.
  added->SetCaption("C");
  EXPECT_EQ(View->Items()->Item(2), added) << "a sorted view places new items";
  // Custom order through OnCompare: by the amount, descending.
  View->OnCompare = TLVCompareEvent::Lambda([](TObject*, TListItem* a, TListItem* b, int, int& r) {
    // The item added above has no sub-items, so it counts as 0 and sorts last; without the check,
    // Strings(1) would be read from an empty list.
    auto amount = [](TListItem* i) { return i->SubItems()->Count() > 1 ? StrToIntDef(i->SubItems()->Strings(1), 0) : 0; };
    // A negative result puts a first: for 5000 against 1000, r = 1000 - 5000 = -4000.
    r = amount(b) - amount(a);
  });
  View->AlphaSort();
  EXPECT_EQ(View->Items()->Item(0)->SubItems()->Strings(1), "5000");
  View->SetSelected(View->Items()->Item(0));
  View->Items()->Item(0)->Delete();
  EXPECT_EQ(deleted, std::vector<std::string>{"丙"});
  EXPECT_EQ(View->Selected(), nullptr);
  View->Items()->Clear();
  // Five items plus the added one make six: one was reported by Delete and the other five by
  // Clear.
  EXPECT_EQ(deleted.size(), 6u);
  EXPECT_EQ(View->Items()->Count(), 0);
}

TEST_F(ListViewFixture, IconViewsLayItemsOutInAGrid) {
  View->SetViewStyle(vsIcon);
  TRect a = View->Items()->Item(0)->DisplayRect(drBounds), b = View->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(b.Top, a.Top) << "icons go left to right";
  EXPECT_EQ(b.Left, a.Right);
  int perRow = View->ClientWidth() / a.Width();
  // Item(perRow) is the first icon that no longer fits in the top row. With five items it exists
  // only if perRow is at most 4.
  ASSERT_LT(perRow, 5);
  TRect wrap = View->Items()->Item(perRow)->DisplayRect(drBounds);
  EXPECT_EQ(wrap.Left, 0);
  EXPECT_EQ(wrap.Top, a.Bottom) << "then on the next row";
  TRect icon = View->Items()->Item(0)->DisplayRect(drIcon), label = View->Items()->Item(0)->DisplayRect(drLabel);
  EXPECT_LE(icon.Bottom, label.Top) << "the caption lies under the icon";
  View->SetViewStyle(vsList);
  TRect l0 = View->Items()->Item(0)->DisplayRect(drBounds), l1 = View->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(l1.Left, l0.Left) << "the list view goes down first";
  EXPECT_EQ(l1.Top, l0.Bottom);
}

TEST_F(ListViewFixture, CaptionsAreRenamedInPlace) {
  std::string edited;
  View->OnEdited = TLVEditedEvent::Lambda([&](TObject*, TListItem*, String& s) { edited = s; });
  TListItem* it = View->Items()->Item(1);
  // The rest of the test works on the open edit, so it stops here if none opens.
  ASSERT_TRUE(it->EditCaption());
  EXPECT_TRUE(View->IsEditing());
  // The view's edit is reached through the window that has the focus, which ties the rename to the
  // focus having moved.
  TWinControl* editor = FindControl(GetFocus());
  ASSERT_NE(editor, View) << "the edit has the focus";
  Commit(editor, "新合同");
  Key(Qt::Key_Return);
  EXPECT_FALSE(View->IsEditing());
  EXPECT_EQ(edited, "新合同");
  EXPECT_EQ(it->Caption(), "新合同");
  View->SetReadOnly(true);
  EXPECT_FALSE(it->EditCaption());
}
