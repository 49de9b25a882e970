// The combo box: list sizes from rows and the widest item, row snapping, the popup with no
// items, rows, double-click stepping, the press hand-over, item events and owner drawing.
#include "DropDownFixture.h"

#include "editors/cxCanvas.h"
#include "editors/cxComboBox.h"
#include "editors/cxPopupEdit.h"
#include "editors/cxRegisteredClasses.h"
#include "editors/cxScrollBar.h"
#include "gui/SysColors.h"
#include "gui/WinScroll.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace droptest;
using namespace guitest;

namespace {

// A form with one combo box and a count of its clicks. Tests fill the items, open the popup and
// then look at the list or its lookup data.
struct ComboForm : DropDownForm {
  TcxComboBox* CB = nullptr;
  int Clicks = 0;
  void SetUp() override {
    DropDownForm::SetUp();
    CB = Add<TcxComboBox>(Rect(10, 60, 170, 81));
    Wire(CB);
    CB->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++Clicks; });
    Application->ProcessMessages();
  }
  // Replaces the items with n numbered ones, the first ending in 0. An empty prefix leaves bare
  // numbers.
  void Fill(int n, const char* prefix = "item ") {
    TStrings* items = CB->Properties()->Items();
    items->Clear();
    for (int i = 0; i < n; ++i) items->Add(String(prefix) + std::to_string(i));
  }
  TcxComboBoxLookupData* Data() { return CB->ComboLookupData(); }
  TcxComboBoxListBox* List() { return CB->ListBox(); }
  // Focus is taken and its messages handled before the popup is asked for. Nothing here checks
  // that it opened, and with no items it stays closed, so tests assert IsPopupOpen or the list
  // themselves.
  void Open() {
    if (!CB->Focused()) {
      CB->SetFocus();
      Pump();
    }
    CB->SetPopupOpen(true);
    Pump();
  }
};

}  // namespace

TEST_F(ComboForm, PreferredListSizeComesFromRowsAndTheWidestItem) {
  CB->Properties()->SetItemHeight(16);
  Fill(3);
  Open();
  ASSERT_TRUE(CB->IsPopupOpen());
  ASSERT_NE(List(), nullptr);
  int widest = 0;
  // Items are added and cleared while the popup is open, so the measuring below starts from a list
  // that has already changed under it.
  for (int i = 0; i < 20; ++i) {
    CB->Properties()->Items()->Add("");
  }
  CB->Properties()->Items()->Clear();
  struct Case { int items; int widthLimit; int height; int extraWidth; const char* what; };
  const int cxv = GetSystemMetrics(SM_CXVSCROLL), cyh = GetSystemMetrics(SM_CYHSCROLL);
  // Rows are 16 high: three make 48, while twenty are held to the default of eight rows, 128, and
  // add the width of a vertical bar. A width limit of 10 adds the height of a horizontal bar but
  // does not narrow the preferred width.
  const Case cases[] = {{3, 1000, 48, 0, "three items"},
                        {20, 1000, 128, cxv, "twenty items scroll"},
                        {3, 10, 48 + cyh, 0, "too narrow: a horizontal bar"}};
  for (const Case& c : cases) {
    Fill(c.items);
    // The open list is given its new count directly, so that GetItemWidth can be asked for every
    // row.
    List()->SetItemCount(c.items);
    widest = 0;
    for (int i = 0; i < c.items; ++i) widest = std::max(widest, List()->GetItemWidth(i));
    TSize s{0, 0};
    Data()->GetListPreferredSize(1000, c.widthLimit, s);
    EXPECT_EQ(s.cy, c.height) << c.what;
    // The width is that of the widest item plus 4 pixels, and the bar where the rows scroll.
    EXPECT_EQ(s.cx, widest + 4 + c.extraWidth) << c.what;
  }
  // A longer item, or a larger font, is measured again.
  Fill(3);
  TSize before{0, 0}, after{0, 0};
  Data()->GetListPreferredSize(1000, 1000, before);
  CB->Properties()->Items()->Add("a much longer item than the others");
  Data()->GetListPreferredSize(1000, 1000, after);
  EXPECT_GT(after.cx, before.cx);
  List()->Font()->SetSize(List()->Font()->Size() * 2);
  TSize larger{0, 0};
  Data()->GetListPreferredSize(1000, 1000, larger);
  EXPECT_GT(larger.cx, after.cx);
  // The popup is as wide as the editor at least and as high as the rows.
  Fill(3);
  // The popup takes its size on opening, so it is closed and opened again after the items change.
  CB->ClosePopup(pcrCancel);
  Open();
  TcxCustomEditPopupWindow* w = CB->PopupForm();
  TRect e;
  w->ViewInfo()->GetClientExtents(e);
  // The extents are the frame's thickness on each side, not a rectangle. The doubled font does not
  // count, as the item height fixes three rows at 48.
  EXPECT_EQ(w->Height(), e.Top + 48 + e.Bottom);
  EXPECT_GE(w->Width(), w->OwnerRect.Width());
}

// Each opening measures the list again and brings it back to its left edge; a list already as
// wide is left alone only while it stands at that edge.
TEST_F(ComboForm, MeasuringTheListSetsItsWidthAndBringsItBackToItsLeftEdge) {
  Fill(3, "a rather long item of the list number ");
  Open();
  ASSERT_NE(List(), nullptr);
  TSize s{0, 0};
  Data()->GetListPreferredSize(1000, 1000, s);
  ASSERT_EQ(List()->ScrollWidth(), s.cx);
  // The list is made narrower than its items so that it can scroll sideways at all.
  List()->SetBounds(0, 0, 40, List()->Height());
  struct Case { int extent; const char* what; };
  const Case cases[] = {{-1, "as wide already, scrolled"}, {5, "narrower"}, {s.cx + 50, "wider"}};
  for (const Case& c : cases) {
    // An extent of -1 leaves the width from the last measuring in place, which is the case where
    // only the scroll position is wrong.
    if (c.extent >= 0) List()->SetScrollWidth(c.extent);
    List()->Perform(WM_HSCROLL, SB_PAGERIGHT, 0);
    // An extent of 5 fits into the 40 pixels and cannot scroll, so a moved position is required
    // only for the wider ones.
    if (c.extent < 0 || c.extent > 40) {
      ASSERT_GT(GetScrollPos(List()->Handle(), SB_HORZ), 0) << c.what;
    }
    TSize again{0, 0};
    Data()->GetListPreferredSize(1000, 1000, again);
    EXPECT_EQ(again.cx, s.cx) << c.what;
    EXPECT_EQ(List()->ScrollWidth(), s.cx) << c.what;
    EXPECT_EQ(GetScrollPos(List()->Handle(), SB_HORZ), 0) << c.what;
  }
}

TEST_F(ComboForm, ResizingSnapsTheListToWholeRowsWithinTheLimit) {
  CB->Properties()->SetItemHeight(20);
  Fill(20, "");
  Open();
  ASSERT_NE(List(), nullptr);
  List()->SetBounds(0, 0, 150, 160);
  // A scroll width below the list's own 150 keeps a horizontal bar from adding to the height.
  List()->SetScrollWidth(10);
  struct Case { int request; int limit; int expected; };
  // Heights go to the nearest whole row of 20: 181 gives 180, 139 gives 140, and 170, halfway,
  // goes down to 160. A limit of 0 means none; under 175 the request of 200 falls to the eight
  // rows that fit.
  const Case cases[] = {{170, 0, 160}, {181, 0, 180}, {139, 0, 140}, {200, 175, 160}};
  for (const Case& c : cases) {
    TSize s{150, c.request};
    EXPECT_TRUE(Data()->MayResizeList(s, c.limit));
    EXPECT_EQ(s.cy, c.expected) << c.request << " within " << c.limit;
  }
  // Without items the size stays as asked.
  CB->ClosePopup(pcrCancel);
  // With no rows there is no height to snap to.
  CB->Properties()->Items()->Clear();
  TSize s{150, 133};
  EXPECT_TRUE(Data()->MayResizeList(s, 0));
  EXPECT_EQ(s.cy, 133);
  EXPECT_EQ(s.cx, 150);
}

TEST_F(ComboForm, NoItemsNoPopupAndDropDownRowsIgnoresValuesBelowOne) {
  CB->SetPopupOpen(true);
  Pump();
  EXPECT_FALSE(CB->IsPopupOpen());
  for (int v : {0, -3}) {
    CB->Properties()->SetDropDownRows(v);
    // A value below one is dropped, not raised to one, so the default of eight stays.
    EXPECT_EQ(CB->Properties()->DropDownRows(), 8);
  }
  CB->Properties()->SetDropDownRows(5);
  EXPECT_EQ(CB->Properties()->GetDropDownPageRowCount(), 5);
}

TEST_F(ComboForm, ARevertableDoubleClickStepsToTheNextItemOnlyWhileClosed) {
  Fill(3);
  CB->Properties()->SetRevertable(true);
  CB->SetFocus();
  Pump();
  CB->SetItemIndex(2);
  ASSERT_EQ(CB->ItemIndex(), 2);
  // Index 2 is the last of three, so the step wraps round to 0.
  CB->DblClick();
  EXPECT_EQ(CB->ItemIndex(), 0) << "after the last, the first";
  EXPECT_EQ(CB->Text(), String("item 0"));
  Open();
  ASSERT_TRUE(CB->IsPopupOpen());
  CB->DblClick();
  EXPECT_EQ(CB->ItemIndex(), 0) << "open: nothing steps";
}

TEST_F(ComboForm, PressOnTheButtonDragIntoTheListAndReleaseChoosesAnItem) {
  Fill(5);
  CB->SetFocus();
  Pump();
  ASSERT_GE(CB->ViewInfo()->ButtonCount(), 1);
  const TRect btn = CB->ViewInfo()->Buttons[0]->Bounds;
  const TPoint b{(btn.Left + btn.Right) / 2, (btn.Top + btn.Bottom) / 2};
  // Only a press, with no release: the popup must open already while the button is down.
  Press(CB, b);
  Pump();
  ASSERT_TRUE(CB->IsPopupOpen());
  TcxComboBoxListBox* list = List();
  ASSERT_NE(list, nullptr);
  // Drag to the third row of the list, still holding the button captured by the editor.
  const int rowH = list->GetRowHeight(0);
  // The middle of the row with index 2: with rows of 16 that is y 40 in the list.
  const TPoint target = list->ClientToScreen({20, rowH * 2 + rowH / 2});
  // The same screen point is needed in the editor's coordinates, since the editor still receives
  // the moves.
  const TPoint inEditor = CB->ScreenToClient(target);
  SetCursorPos(target.X, target.Y);
  Move(CB, inEditor, Qt::LeftButton);
  Pump();
  // The release goes to the list and not to the editor, which is the hand-over being tested: the
  // item under the pointer is accepted and the popup closes.
  Release(list, list->ScreenToClient(target));
  Pump();
  EXPECT_FALSE(CB->IsPopupOpen());
  EXPECT_EQ(CB->LastCloseReason, pcrAccept);
  EXPECT_EQ(CB->Text(), String("item 2"));
  EXPECT_EQ(Clicks, 1) << "choosing a different item clicks";

  // A click on the text alone never clicks.
  Clicks = 0;
  Click(CB, {10, 5});
  Pump();
  EXPECT_EQ(Clicks, 0);
}

TEST_F(ComboForm, MeasureHandlersMakeVariableRowsAndAFocusedFixedListIsOwnerDrawn) {
  Fill(4);
  std::vector<int> measured;
  CB->Properties()->SetItemHeight(18);
  // The height comes in holding the ItemHeight of 18 and goes out as 20 plus the index, so row 3
  // becomes 23 high.
  CB->Properties()->OnMeasureItem = TcxMeasureItemEvent::Lambda([&](TcxCustomComboBox* c, int i, TcxCanvas*, int& h) {
    EXPECT_EQ(c, CB);
    EXPECT_EQ(h, 18) << "starts from ItemHeight";
    measured.push_back(i);
    h = 20 + i;
  });
  Open();
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(List()->Style(), lbOwnerDrawVariable);
  EXPECT_EQ(List()->GetRowHeight(3), 23);
  EXPECT_EQ(List()->GetRowHeight(-1), 18) << "the default row asks no handler";
  CB->ClosePopup(pcrCancel);
  // Without a handler the rows are equal again, and the list shows the fixed style at the next
  // opening.
  CB->Properties()->OnMeasureItem = nullptr;
  Open();
  EXPECT_EQ(List()->Style(), lbOwnerDrawFixed);
  CB->ClosePopup(pcrCancel);

  std::vector<TOwnerDrawState> states;
  std::vector<int> indexes;
  CB->Properties()->OnDrawItem = TcxEditDrawItemEvent::Lambda(
      [&](TcxCustomComboBox* c, TcxCanvas*, int i, const TRect&, TOwnerDrawState s) {
        // Keeps only the calls that draw the text in the editor itself; calls for rows of the list
        // lack this state.
        if (c == CB && s.Contains(odComboBoxEdit)) {
          states.push_back(s);
          indexes.push_back(i);
        }
      });
  CB->Properties()->SetDropDownListStyle(lsFixedList);
  CB->SetItemIndex(1);
  CB->SetFocus();
  Pump();
  // Forces a fresh drawing after the focus has arrived, so that the last recorded state includes
  // it.
  CB->Repaint();
  Pump();
  ASSERT_FALSE(states.empty()) << "the closed editor's text is drawn by the handler";
  EXPECT_TRUE(states.back().Contains(odSelected));
  EXPECT_TRUE(states.back().Contains(odFocused));
  EXPECT_EQ(indexes.back(), 1);
}

// Twelve items in eight rows: the list's own bar shows beside the rows, drawn by the editor's
// scroll bar, in a fixed popup and in a sizeable one; three items need none.
TEST_F(ComboForm, AListLongerThanItsRowsDrawsAVerticalScrollBar) {
  const struct {
    int items;
    bool sizeable;
  } cases[] = {{12, false}, {12, true}, {3, false}};
  for (const auto& c : cases) {
    const int items = c.items;
    SCOPED_TRACE(std::to_string(items) + (c.sizeable ? " sizeable" : ""));
    Fill(items);
    CB->Properties()->SetDropDownSizeable(c.sizeable);
    Open();
    ASSERT_TRUE(CB->IsPopupOpen());
    TcxScrollBar* bar = List()->VScrollBar();
    ASSERT_NE(bar, nullptr);
    // Eight is the default number of rows, so twelve items need the bar and three do not.
    EXPECT_EQ(bar->Visible(), items > 8);
    if (items > 8) {
      // The bar is a sibling of the list, not its child, so their positions can be compared
      // directly in the lines below.
      EXPECT_EQ(bar->Parent(), List()->Parent());
      // Beside the rows, within the list's right edge.
      EXPECT_GE(bar->Left(), List()->Left() + List()->ClientWidth());
      EXPECT_LE(bar->Left() + bar->Width(), List()->Left() + List()->Width());
      EXPECT_EQ(bar->Height(), List()->ClientHeight());
      // The bar is painted: its middle column is not the list's white.
      const QImage popup = WidgetOf(CB->PopupForm())->grab().toImage();
      // The bar's middle is mapped into the popup because the picture was taken of the whole
      // popup.
      const QPoint at = WidgetOf(bar)->mapTo(WidgetOf(CB->PopupForm()), QPoint(bar->Width() / 2, bar->Height() / 2));
      // The mask drops the alpha byte, which would otherwise make an opaque white differ from
      // 0xFFFFFF.
      EXPECT_NE(popup.pixel(at) & 0xFFFFFF, 0xFFFFFFu);
      EXPECT_GT(List()->ClientWidth(), 0);
      EXPECT_LE(List()->ClientWidth(), List()->Width() - bar->Width());
    }
    // Closing here makes the next case open a popup with its own item count and sizeable setting.
    CB->SetPopupOpen(false);
    Pump();
  }
}

TEST_F(ComboForm, AnOpenComboBoxForAPerson) {
  Fill(12);
  CB->Properties()->SetDropDownSizeable(true);
  CB->SetFocus();
  CB->SetItemIndex(3);
  Open();
  ASSERT_TRUE(CB->IsPopupOpen());
  EXPECT_TRUE(CB->PopupForm()->PanelOn()) << "a sizeable combo popup shows its grip panel";
  SaveScreen(Form, "combo_box_open");
  // Loading a picture that was not written gives an empty image of width 0, so this proves that
  // the file was saved.
  EXPECT_TRUE(QImage("screens/combo_box_open.png").width() > 0);
}

TEST(ComboBoxRegistry, BothDropDownEditorsAreRegisteredWithTheirDescriptions) {
  TcxRegisteredClasses* r = EditPropertiesRegistry();
  struct Case { TClass c; const char* d; };
  for (const Case c : {Case{TcxComboBoxProperties::StaticClass(), "ComboBox|Represents the combo box editor"},
                       Case{TcxPopupEditProperties::StaticClass(), "PopupEdit|Represents an edit control with a dropdown list"}}) {
    const int i = r->IndexOfClass(c.c);
    // A class that is not registered gives -1, so the test stops here before using it as an index.
    ASSERT_GE(i, 0);
    // Descriptions gives the whole text, with the name before the bar and the explanation after
    // it.
    EXPECT_EQ(r->Descriptions(i), String(c.d));
  }
}
