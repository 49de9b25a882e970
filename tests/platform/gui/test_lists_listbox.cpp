// List boxes and check list boxes: the native list model behind the LB_ messages, selection
// by keys and mouse with the notifications the windows rely on, owner drawing, virtual lists,
// scrolling and the window's scroll bar, check boxes, and reading them from layouts.
#include "ListsTestUtil.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "gui/ListCtrls.h"
#include "core/SysUtils.h"
#include "gui/WinScroll.h"

using namespace guitest;
using namespace stdtest;
using namespace liststest;

namespace {

// Puts one empty list box on a form and logs its clicks and double clicks with the index each
// handler saw. Tests fill the list themselves, because several need a style or a handler set
// before the first item.
struct ListBoxFixture : FormFixture {
  TListBox* List = nullptr;
  std::vector<std::string> Events;
  void SetUp() override {
    FormFixture::SetUp();
    List = Add<TListBox>(Rect(8, 8, 168, 108));
    List->OnClick = TNotifyEvent::Lambda([this](TObject*) { Events.push_back("click " + std::to_string(List->ItemIndex())); });
    List->OnDblClick = TNotifyEvent::Lambda([this](TObject*) { Events.push_back("dblclick " + std::to_string(List->ItemIndex())); });
  }
  // Appends to what the list already holds and starts numbering at 0 again, so Fill(3) followed by
  // Fill(47) leaves 50 items. BeginUpdate and EndUpdate bracket the additions as one change.
  void Fill(int n) {
    List->Items()->BeginUpdate();
    for (int i = 0; i < n; ++i) List->Items()->Add(Format("第%d项", {i}));
    List->Items()->EndUpdate();
  }
  // The client point in the middle of an item.
  TPoint ItemPoint(int i) {
    TRect r = List->ItemRect(i);
    return {r.Left + 10, (r.Top + r.Bottom) / 2};
  }
  // Sends the press and the release itself so that Ctrl or Shift can be held through both. The
  // item's point is taken just before the press and so allows for any scrolling done earlier.
  void ClickItem(int i, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    TPoint p = ItemPoint(i);
    SendMouse(List, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods, 1000);
    SendMouse(List, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods, 5);
    Application->ProcessMessages();
  }
};

// Gives one flag per item, so a comparison fails for an item selected by mistake as well as for
// one that is missing.
std::vector<bool> SelectionOf(TListBox* l) {
  std::vector<bool> r;
  for (int i = 0; i < l->Count(); ++i) r.push_back(l->Selected(i));
  return r;
}

}  // namespace

TEST_F(ListBoxFixture, ItemsAreTheWindowsLbModel) {
  TMsgLog log;
  log.Attach(List, {LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_GETTEXT, LB_FINDSTRINGEXACT, LB_SETITEMDATA});
  TStrings* items = List->Items();
  items->Add("合同");
  items->Insert(0, "客户");
  TObject tag;
  items->AddObject("项目", &tag);
  // The insertion at 0 puts 客户 ahead of the item added first. The text ends every item with a line
  // break, the last one too.
  EXPECT_EQ(items->Text(), "客户\r\n合同\r\n项目\r\n");
  EXPECT_EQ(items->Objects(2), &tag);
  EXPECT_EQ(items->IndexOf("项目"), 2);
  EXPECT_EQ(items->IndexOf("none"), -1);
  // Add and AddObject both arrive as LB_ADDSTRING, Insert as LB_INSERTSTRING. Only the tagged item
  // needs LB_SETITEMDATA, so plain items must not send it.
  EXPECT_EQ(log.Count(LB_ADDSTRING), 2);
  EXPECT_EQ(log.Count(LB_INSERTSTRING), 1);
  EXPECT_EQ(log.Count(LB_SETITEMDATA), 1);
  EXPECT_GE(log.Count(LB_GETTEXT), 3) << "reading the items asks the window";
  EXPECT_GE(log.Count(LB_FINDSTRINGEXACT), 1) << "IndexOf is the window's exact search";
  // Item lengths count characters, as every text length does.
  EXPECT_EQ(List->Perform(LB_GETTEXTLEN, 1), 2);
  // Room for two characters at their largest size in bytes and the closing zero. The message
  // writes bytes into the buffer but answers with characters, hence 2 for 合同.
  char buf[2 * kMaxCharBytes + 1] = {};
  EXPECT_EQ(List->Perform(LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 2);
  EXPECT_STREQ(buf, "合同");
  // The window's own answers for what is not there.
  EXPECT_EQ(List->Perform(LB_GETTEXTLEN, 7), LB_ERR);
  EXPECT_EQ(List->Perform(LB_DELETESTRING, 7), LB_ERR);
  EXPECT_EQ(List->Perform(LB_SETCURSEL, 9), LB_ERR);
  // Written out as try and catch because the message of the exception is checked as well as its
  // type; index 5 is past the three items.
  try {
    (void)items->Strings(5);
    ADD_FAILURE() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "列表索引越界 (5)");
  }
  items->Delete(0);
  EXPECT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Strings(0), "合同");
}

// The items sit at 0 apple, 1 Banana, 2 blueberry and 3 cherry; the cases give the item to start
// after, the text and the message to send.
TEST_F(ListBoxFixture, FindStringSearchesPrefixesWithoutRegardToCaseAndWraps) {
  for (const char* s : {"apple", "Banana", "blueberry", "cherry"}) List->Items()->Add(s);
  struct Case {
    int start;
    const char* text;
    UINT msg;
    LRESULT expected;
  };
  // A search begins with the item after start and goes round the end. "b" from 1 skips Banana and
  // finds blueberry at 2; "B" from 2 passes cherry and apple and finds Banana at 1; "a" from 3
  // wraps to 0. The exact search wants the whole text, so "banan" fails where "BANANA" matches.
  const Case cases[] = {
      {-1, "b", LB_FINDSTRING, 1},       {1, "b", LB_FINDSTRING, 2},        {2, "B", LB_FINDSTRING, 1},
      {-1, "BANANA", LB_FINDSTRINGEXACT, 1}, {-1, "banan", LB_FINDSTRINGEXACT, LB_ERR}, {-1, "x", LB_FINDSTRING, LB_ERR},
      {3, "a", LB_FINDSTRING, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The cast turns -1 into the largest unsigned value, which the list must read as "before the
    // first item".
    EXPECT_EQ(List->Perform(c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.expected);
  }
  // Unlike the find messages, this one also selects what it finds.
  EXPECT_EQ(List->Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ch")), 3);
  EXPECT_EQ(List->ItemIndex(), 3);
}

TEST_F(ListBoxFixture, SortedListsPlaceItemsByFoldedCodePointAndKeepTheirData) {
  List->SetSorted(true);
  TObject a, b;
  List->Items()->AddObject("delta", &a);
  List->Items()->Add("Alpha");
  List->Items()->AddObject("charlie", &b);
  List->Items()->Add("Bravo");
  EXPECT_EQ(List->Items()->CommaText(), "Alpha,Bravo,charlie,delta");
  // The objects were given in the order delta, charlie and must follow their texts to positions 3
  // and 2.
  EXPECT_EQ(List->Items()->Objects(2), &b);
  EXPECT_EQ(List->Items()->Objects(3), &a);
  // Sorting an unsorted list afterwards keeps the selected item selected.
  List->SetSorted(false);
  // With Sorted off the item is simply appended, so the list is Alpha, Bravo, charlie, delta, aaa
  // and index 2 is charlie.
  List->Items()->Add("aaa");
  List->SetItemIndex(2);
  // Sorting moves "aaa" to the front, ahead of "Alpha" only because case is folded; by raw code
  // points the capital A would come first. That pushes charlie from 2 to 3, and ItemIndex has to
  // follow the item, not stay on the number.
  List->SetSorted(true);
  EXPECT_EQ(List->Items()->Strings(0), "aaa");
  EXPECT_EQ(List->Items()->Strings(List->ItemIndex()), "charlie");
}

// A batch handed over with AddStrings lands where adding each item would put it, with its
// object, whether the items come in order, out of order, with equal texts or after items the
// box already holds; a virtual list takes no batch, as it takes no string.
TEST_F(ListBoxFixture, ABatchLandsWhereAddingEachItemWould) {
  // One object for each place in the longest batch. Items with equal or similar texts, such as the
  // second "mike", can be told apart by their objects, so a wrong order among equals shows up in
  // the comparison.
  TObject objects[6];
  struct Case {
    const char* What;
    bool Sorted;
    std::vector<const char*> Before, Batch;
  };
  const Case cases[] = {
      {"sorted, in order after the items held", true, {"Alpha", "Bravo"}, {"bravo", "charlie", "Delta", "echo"}},
      {"sorted, out of order with equal texts", true, {"mike"}, {"zulu", "Alpha", "ALPHA", "mike", "甲", "beta"}},
      {"sorted, into an empty box", true, {}, {"Memo10", "Memo2", "Memo1", "Memo100"}},
      {"unsorted", false, {"z"}, {"c", "a", "b"}},
  };
  for (const Case& c : cases) {
    // Builds the same list in one of two ways and returns its texts with their objects. The list
    // is emptied and Sorted set anew on each call, so neither the previous case nor the previous
    // way leaves anything behind.
    auto fill = [&](bool Batch) {
      List->Items()->Clear();
      List->SetSorted(c.Sorted);
      for (const char* s : c.Before) List->Items()->Add(s);
      TStringList batch;
      for (std::size_t i = 0; i < c.Batch.size(); ++i) batch.AddObject(c.Batch[i], &objects[i]);
      if (Batch) {
        List->Items()->AddStrings(&batch);
      } else {
        // The reference: items go in one at a time, each with its object, and the batch has to
        // give the same result.
        for (int i = 0; i < batch.Count(); ++i) List->Items()->AddObject(batch[i], batch.Objects(i));
      }
      std::vector<std::pair<String, TObject*>> held;
      for (int i = 0; i < List->Items()->Count(); ++i) held.emplace_back(List->Items()->Strings(i), List->Items()->Objects(i));
      return held;
    };
    const auto one = fill(false);
    const auto batch = fill(true);
    EXPECT_EQ(batch, one) << c.What;
    // Equality alone would also hold if both ways lost the same items, so the number is checked
    // against what was put in.
    EXPECT_EQ(static_cast<int>(batch.size()), static_cast<int>(c.Before.size() + c.Batch.size())) << c.What;
  }
  // Emptied first, so the switch to a virtual list starts without strings of its own.
  List->Items()->Clear();
  List->SetStyle(lbVirtual);
  TStringList one;
  one.Add("x");
  EXPECT_THROW(List->Items()->AddStrings(&one), EOutOfResources) << "a virtual list takes no strings";
}

TEST_F(ListBoxFixture, OnlyTheUsersSelectionRunsOnClick) {
  Fill(5);
  // Set from code and expected to leave the log empty, whereas the mouse click further down must
  // add exactly one entry.
  List->SetItemIndex(2);
  EXPECT_EQ(List->ItemIndex(), 2);
  EXPECT_TRUE(Events.empty()) << "a programmatic ItemIndex is no click";
  ClickItem(3);
  EXPECT_EQ(List->ItemIndex(), 3);
  EXPECT_EQ(Events, (std::vector<std::string>{"click 3"}));
  EXPECT_TRUE(List->Focused()) << "a click focuses the list";
  Events.clear();
  ClickItem(3);
  EXPECT_TRUE(Events.empty()) << "clicking the selected item again changes nothing";
  List->SetItemIndex(-1);
  EXPECT_EQ(List->ItemIndex(), -1);
  // LB_ERR is -1, so the message and ItemIndex agree on how "nothing selected" is expressed.
  EXPECT_EQ(List->Perform(LB_GETCURSEL), LB_ERR);
}

TEST_F(ListBoxFixture, KeysMoveTheSelectionAndTellEachMove) {
  Fill(20);
  List->SetFocus();
  Application->ProcessMessages();
  struct Case {
    int key;
    int expected;
  };
  // Whole rows in view. It is computed because the row height is not fixed here; the division
  // drops a partly visible row.
  int rows = List->ClientHeight() / List->ItemHeight();
  // Nothing is selected at first, so Down goes to 0 and then 1. End gives 19, Up 18, Home 0. From
  // the top, PageDown goes to the last row in view, rows - 1, and not a full page further; the
  // final Up lands one above it.
  const Case cases[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, 19}, {Qt::Key_Up, 18}, {Qt::Key_Home, 0},
                        {Qt::Key_PageDown, rows - 1}, {Qt::Key_Up, rows - 2}};
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(List->ItemIndex(), c.expected);
    expected.push_back("click " + std::to_string(c.expected));
  }
  EXPECT_EQ(Events, expected);
  // The selection stays in view.
  Key(Qt::Key_End);
  // With item 19 on the last full row, the row at the top is 20 - rows.
  EXPECT_EQ(List->TopIndex(), 20 - rows);
  // The point is worked out from the scrolled position, so finding 19 there again shows that
  // ItemRect and ItemAtPos agree after scrolling.
  EXPECT_EQ(List->ItemAtPos(ItemPoint(19), true), 19);
}

TEST_F(ListBoxFixture, TypedCharactersSelectTheItemTheyBegin) {
  for (const char* s : {"Apple", "Banana", "Blueberry", "Cherry"}) List->Items()->Add(s);
  List->SetFocus();
  // The "b" alone would stop at Banana; joined with the "l" the search text is "bl", which begins
  // Blueberry at 2.
  Type("bl");
  EXPECT_EQ(List->ItemIndex(), 2) << "characters typed together search on";
  EXPECT_EQ(Events.back(), "click 2");
  // Without AutoComplete each character finds the next item that begins with it.
  List->SetAutoComplete(false);
  // Starting from Apple, the first b finds Banana at 1 and the second Blueberry at 2. The third
  // passes Cherry and Apple and comes back to Banana.
  List->SetItemIndex(0);
  Type("b");
  EXPECT_EQ(List->ItemIndex(), 1);
  Type("b");
  EXPECT_EQ(List->ItemIndex(), 2);
  Type("b");
  EXPECT_EQ(List->ItemIndex(), 1) << "the search wraps round";
}

TEST_F(ListBoxFixture, DoubleClickTellsAfterTheSelection) {
  Fill(4);
  TPoint p = ItemPoint(2);
  // The sequence is the one Qt delivers for a double click: press, release, a double-click event
  // in place of the second press, release.
  Press(List, p, Qt::LeftButton, 1000);
  Release(List, p);
  SendMouse(List, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
  Release(List, p);
  Application->ProcessMessages();
  // There is a single click entry because the second press falls on an item that is already
  // selected and changes nothing.
  EXPECT_EQ(Events, (std::vector<std::string>{"click 2", "dblclick 2"}));
}

TEST_F(ListBoxFixture, ExtendedMultiSelectFollowsCtrlAndShift) {
  Fill(6);
  List->SetMultiSelect(true);
  // The plain click selects item 1. Ctrl adds 3 and moves the anchor there, and Shift then selects
  // from 3 to 5 and drops item 1, which lies outside the range.
  ClickItem(1);
  ClickItem(3, Qt::ControlModifier);
  EXPECT_EQ(SelectionOf(List), (std::vector<bool>{false, true, false, true, false, false}));
  ClickItem(5, Qt::ShiftModifier);
  EXPECT_EQ(SelectionOf(List), (std::vector<bool>{false, false, false, true, true, true})) << "a range from the anchor";
  EXPECT_EQ(List->SelCount(), 3);
  int items[6] = {};
  // The 6 is the room in the array. The answer is the number of indices written, here 3, in
  // ascending order.
  ASSERT_EQ(List->Perform(LB_GETSELITEMS, 6, reinterpret_cast<LPARAM>(items)), 3);
  EXPECT_EQ((std::vector<int>(items, items + 3)), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(List->ItemIndex(), 5) << "with multiple selection ItemIndex is the focused item";
  List->SelectAll();
  EXPECT_EQ(List->SelCount(), 6);
  // All six items are selected at this point, so deleting the selection empties the list and the
  // next Fill starts afresh.
  List->DeleteSelected();
  EXPECT_EQ(List->Count(), 0);
  // The plain multiple selection toggles each clicked item.
  Fill(3);
  // Without extended selection a plain click leaves the other items alone: 0 goes on, 2 goes on,
  // and the second click on 0 turns it off, leaving just 2.
  List->SetExtendedSelect(false);
  ClickItem(0);
  ClickItem(2);
  ClickItem(0);
  EXPECT_EQ(SelectionOf(List), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(List->SelCount(), 1);
  List->SetMultiSelect(false);
  EXPECT_EQ(List->SelCount(), -1) << "a single-selection list has no selection count";
}

TEST_F(ListBoxFixture, ScrollBarShowsWhenTheItemsOverflowAndFollowsTheTopItem) {
  Fill(3);
  EXPECT_EQ(List->WindowStyle() & WS_VSCROLL, 0u) << "three items fit";
  // Adds to the three items already there, so the list now holds 50 and its last index is 49.
  Fill(47);
  ASSERT_NE(List->WindowStyle() & WS_VSCROLL, 0u);
  int rows = List->ClientHeight() / List->ItemHeight();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  // The bar counts in items, not pixels: the range runs from 0 to the last index, and a page is
  // the number of whole rows in view.
  ASSERT_TRUE(GetScrollInfo(List->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 49);
  EXPECT_EQ(static_cast<int>(si.nPage), rows);
  List->SetTopIndex(10);
  EXPECT_EQ(GetScrollPos(List->Handle(), SB_VERT), 10);
  EXPECT_EQ(List->ItemAtPos({5, 1}, true), 10);
  // Asking for item 49 at the top would leave the page nearly empty, so the position is held at 50
  // - rows.
  List->SetTopIndex(49);
  EXPECT_EQ(List->TopIndex(), 50 - rows) << "the last page stays full";
  // The wheel scrolls three lines a notch.
  List->SetTopIndex(10);
  // The distance travels in the high word. -120 is one notch towards the user, which takes the top
  // item from 10 to 13.
  SendMessage(List->Handle(), WM_MOUSEWHEEL, MakeWParam(0, -120), 0);
  EXPECT_EQ(List->TopIndex(), 13);
  // The bar's down arrow, pressed with the mouse, scrolls one line; its notification is the
  // window's own WM_VSCROLL.
  TMsgLog log;
  log.Attach(List, {WM_VSCROLL});
  SCROLLBARINFO bi;
  ASSERT_TRUE(GetScrollBarInfo(List->Handle(), OBJID_VSCROLL, &bi));
  // The middle of the bar's width and 4 pixels above its lower end, a point on the down arrow. The
  // rectangle comes in screen coordinates and has to be turned into the list's own before it can
  // be clicked.
  TPoint arrow = List->ScreenToClient({(bi.rcScrollBar.Left + bi.rcScrollBar.Right) / 2, bi.rcScrollBar.Bottom - 4});
  EXPECT_GE(arrow.X, List->ClientWidth()) << "the bar lies beside the client area";
  Click(List, arrow);
  Application->ProcessMessages();
  EXPECT_EQ(List->TopIndex(), 14);
  EXPECT_GE(log.Count(WM_VSCROLL), 1);
  EXPECT_EQ(List->ItemIndex(), -1) << "a press on the bar selects nothing";
}

// A list filled before its window exists (as a drop-down fills its list before showing it)
// gets the bar its items need when the window is made; the window's creation styles alone
// carry none.
TEST_F(ListBoxFixture, AListFilledBeforeItsWindowExistsShowsTheBarItsItemsNeed) {
  // One count that overflows the list and one that fits, so a bar that was always shown or always
  // hidden would fail one of the rounds.
  for (int items : {30, 3}) {
    SCOPED_TRACE(items);
    auto* late = new TListBox(Form);
    late->SetBounds(200, 8, 120, 100);
    for (int i = 0; i < items; ++i) late->Items()->Add(Format("第%d项", {i}));
    // Guards the premise. The list has an owner but no parent yet, so the items were added without
    // a window to hold them.
    ASSERT_FALSE(late->HandleAllocated());
    // Gaining a parent is what lets the window be made, and the items kept until now have to be
    // taken into account for its bar.
    late->SetParent(Form);
    Application->ProcessMessages();
    ASSERT_TRUE(late->HandleAllocated());
    // Worked out from the real heights and not from the item count, so the expectation holds
    // whatever font sets the row height.
    const bool overflows = items * late->ItemHeight() > late->ClientHeight();
    EXPECT_EQ((late->WindowStyle() & WS_VSCROLL) != 0, overflows);
    SCROLLBARINFO bi;
    ASSERT_TRUE(GetScrollBarInfo(late->Handle(), OBJID_VSCROLL, &bi));
    // The first state entry is that of the bar as a whole. It must tell the same as the window
    // style checked above.
    EXPECT_EQ((bi.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0, overflows);
    // Both rounds use the same bounds, so the first list is removed before the second is made.
    delete late;
  }
}

TEST_F(ListBoxFixture, OwnerDrawnItemsAreDrawnByTheHandlerWithTheirState) {
  List->SetStyle(lbOwnerDrawFixed);
  List->SetItemHeight(20);
  Fill(3);
  List->SetItemIndex(1);
  List->SetFocus();
  // What the handler was told in one call: the item, its rectangle and its state.
  struct TDraw {
    int Index;
    TRect Rect;
    TOwnerDrawState State;
  };
  std::vector<TDraw> draws;
  List->OnDrawItem = TDrawItemEvent::Lambda([&](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
    draws.push_back({i, r, s});
    auto* lb = static_cast<TListBox*>(c);
    // Item 2 is painted red. The others use whatever colour the list put in the brush before
    // calling, which makes the list's own choice of colour visible on the screen.
    lb->Canvas()->Brush()->SetColor(i == 2 ? clRed : lb->Canvas()->Brush()->Color());
    lb->Canvas()->FillRect(r);
  });
  List->Repaint();
  Application->ProcessMessages();
  ASSERT_GE(draws.size(), 3u);
  // Earlier paints may have left entries too, so just the last three are looked at; they must be
  // the rows 0, 1 and 2 in that order.
  std::vector<TDraw> last(draws.end() - 3, draws.end());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(last[static_cast<std::size_t>(i)].Index, i);
    EXPECT_EQ(last[static_cast<std::size_t>(i)].Rect.Top, i * 20);
    EXPECT_EQ(last[static_cast<std::size_t>(i)].Rect.Height(), 20);
  }
  EXPECT_TRUE(last[1].State.Contains(odSelected));
  EXPECT_TRUE(last[1].State.Contains(odFocused));
  EXPECT_FALSE(last[0].State.Contains(odSelected));
  // With rows 20 high, y = 50 lies in item 2 (from 40) and y = 30 in item 1 (from 20), the
  // selected one.
  EXPECT_EQ(At(Form, List, 30, 50), QColor(255, 0, 0)) << "the handler's red reaches the screen";
  EXPECT_EQ(At(Form, List, 30, 30), SysQColor(COLOR_HIGHLIGHT)) << "the selected item's canvas brush is the highlight";
}

TEST_F(ListBoxFixture, AListToldItHasTheFocusShowsItWhileTheInputStaysElsewhere) {
  // A second control that holds the real input focus throughout the test.
  auto* edit = Add<TEdit>(Rect(180, 8, 300, 30));
  List->SetStyle(lbOwnerDrawFixed);
  Fill(3);
  List->SetItemIndex(1);
  edit->SetFocus();
  Application->ProcessMessages();
  std::vector<std::pair<int, bool>> draws;
  List->OnDrawItem = TDrawItemEvent::Lambda([&](TWinControl*, int i, const TRect&, TOwnerDrawState s) {
    draws.push_back({i, s.Contains(odFocused)});
  });
  // Repaints the list and returns the rows drawn with odFocused. The log is cleared first, so each
  // call reports the state at that moment.
  auto focusedRows = [&] {
    draws.clear();
    List->Repaint();
    Application->ProcessMessages();
    std::vector<int> r;
    for (auto& d : draws)
      if (d.second) r.push_back(d.first);
    return r;
  };
  // Item 1 is selected, yet no row is drawn as focused while the edit has the focus.
  EXPECT_EQ(focusedRows(), std::vector<int>{});
  // A drop-down list is told so through its default handler only.
  TMessage set{WM_SETFOCUS, 0, 0, 0};
  // Handed straight to the default handler, the message changes how the list draws itself. The
  // focus is not moved, which the check on GetFocus confirms: the edit still has it.
  List->DefaultHandler(set);
  EXPECT_EQ(focusedRows(), std::vector<int>{1});
  EXPECT_EQ(GetFocus(), edit->Handle());
  TMessage kill{WM_KILLFOCUS, 0, 0, 0};
  // Takes the appearance back by the same route; without it row 1 would go on being drawn as
  // focused.
  List->DefaultHandler(kill);
  EXPECT_EQ(focusedRows(), std::vector<int>{});
}

TEST_F(ListBoxFixture, VariableHeightsAreMeasuredOncePerItem) {
  List->SetStyle(lbOwnerDrawVariable);
  std::vector<int> measured;
  // Assigned before Fill, so a handler is there to answer when the height of an item is first
  // needed.
  List->OnMeasureItem = TMeasureItemEvent::Lambda([&](TWinControl*, int i, int& h) {
    measured.push_back(i);
    h = 10 + 5 * i;
  });
  Fill(4);
  // The heights 10, 15, 20 and 25 add up to these tops: 0, 10, 10 + 15 = 25 and 25 + 20 = 45.
  int tops[4] = {0, 10, 25, 45};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(List->ItemRect(i).Top, tops[i]);
    EXPECT_EQ(List->ItemRect(i).Height(), 10 + 5 * i);
    EXPECT_EQ(List->Perform(LB_GETITEMHEIGHT, static_cast<WPARAM>(i)), 10 + 5 * i);
  }
  List->Repaint();
  Application->ProcessMessages();
  // The order of measuring is left open, so the indices are sorted first; an item measured twice
  // would still show as a duplicate.
  std::sort(measured.begin(), measured.end());
  EXPECT_EQ(measured, (std::vector<int>{0, 1, 2, 3})) << "each item is measured once, not at every paint";
  // Item 2 covers 25 up to 45, so y = 30 falls in it. The last row ends at 45 + 25 = 70, which
  // leaves y = 99 below all items.
  EXPECT_EQ(List->ItemAtPos({5, 30}, true), 2);
  EXPECT_EQ(List->ItemAtPos({5, 99}, true), -1) << "below the last item";
  EXPECT_EQ(List->ItemAtPos({5, 99}, false), 4) << "below the last item without Existing: the count";
}

TEST_F(ListBoxFixture, VirtualListsHoldACountAndAskForTheTexts) {
  List->SetStyle(lbVirtual);
  int asked = 0;
  // The text is produced on request. The counter shows how often the list asks, which is what
  // keeps a count of 100000 affordable.
  List->OnData = TLBGetDataEvent::Lambda([&](TWinControl*, int i, String& s) {
    ++asked;
    s = "行" + IntToStr(i);
  });
  List->OnDataFind = TLBFindDataEvent::Lambda([](TWinControl*, const String& s) { return s == "行7" ? 7 : -1; });
  List->SetCount(100000);
  EXPECT_EQ(List->Count(), 100000);
  EXPECT_EQ(List->Items()->Count(), 100000);
  EXPECT_EQ(List->Items()->Strings(54321), "行54321");
  EXPECT_THROW(List->Items()->Add("x"), EOutOfResources) << "a virtual list takes no strings";
  // Reading item 54321 has already asked once, so the counter is reset before the paint is
  // measured.
  asked = 0;
  List->Repaint();
  Application->ProcessMessages();
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, 20) << "painting asks only for the items in view";
  List->SetFocus();
  Type("7");
  EXPECT_EQ(List->ItemIndex(), -1) << "\"7\" alone is not found";
  List->SetAutoComplete(true);
  // Answers 7 for any text that is not empty, so it does not matter whether the "7" typed before
  // is still part of the search text.
  List->OnDataFind = TLBFindDataEvent::Lambda([](TWinControl*, const String& s) { return s.empty() ? -1 : 7; });
  Type("x");
  EXPECT_EQ(List->ItemIndex(), 7) << "typed text is searched through OnDataFind";
  // The selected item 7 no longer exists among three items, so the selection must go and not be
  // moved to the last one.
  List->SetCount(3);
  EXPECT_EQ(List->ItemIndex(), -1) << "a shrinking count drops a selection past its end";
}

// ---------------------------------------------------------------- check list box

namespace {

// A check list with three unchecked items and a counter of the notifications that a user's
// toggling sends.
struct CheckListFixture : FormFixture {
  TCheckListBox* Checks = nullptr;
  int ClickChecks = 0;
  void SetUp() override {
    FormFixture::SetUp();
    Checks = Add<TCheckListBox>(Rect(8, 8, 208, 108));
    Checks->OnClickCheck = TNotifyEvent::Lambda([this](TObject*) { ++ClickChecks; });
    for (const char* s : {"合同", "客户", "项目"}) Checks->Items()->Add(s);
  }
  // The middle of an item's check box, which CheckRect derives from the rectangle of the whole
  // item.
  TPoint BoxPoint(int i) {
    TRect b = Checks->CheckRect(Checks->ItemRect(i));
    return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
  }
};

// Gives the states of all items at once, so a state that slipped to a neighbouring item is seen
// along with the one that was expected.
std::vector<int> StatesOf(TCheckListBox* c) {
  std::vector<int> r;
  for (int i = 0; i < c->Count(); ++i) r.push_back(static_cast<int>(c->State(i)));
  return r;
}

}  // namespace

TEST_F(CheckListFixture, ClickingTheBoxOrSpaceTogglesAndTells) {
  Click(Checks, BoxPoint(1));
  Application->ProcessMessages();
  EXPECT_TRUE(Checks->Checked(1));
  EXPECT_EQ(ClickChecks, 1);
  EXPECT_EQ(Checks->ItemIndex(), 1) << "the click selects the item too";
  // A click on the text selects without toggling.
  TRect r = Checks->ItemRect(0);
  // 60 pixels from the left is past the check box and still on the item's row.
  Click(Checks, {r.Left + 60, (r.Top + r.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_FALSE(Checks->Checked(0));
  EXPECT_EQ(Checks->ItemIndex(), 0);
  // The space works on the item selected by the click just before, item 0, and raises the counter
  // from 1 to 2 as a click on the box would.
  Type(" ");
  EXPECT_TRUE(Checks->Checked(0));
  EXPECT_EQ(ClickChecks, 2);
  // A disabled item keeps its state.
  Checks->SetItemEnabled(2, false);
  Click(Checks, BoxPoint(2));
  Application->ProcessMessages();
  EXPECT_FALSE(Checks->Checked(2));
  // The refused toggle is not told either, so the counter stays at 2.
  EXPECT_EQ(ClickChecks, 2);
}

TEST_F(CheckListFixture, GrayedIsTheThirdStateOnlyWhenAllowed) {
  // The states seen after each of three toggles that start from unchecked. With two states the
  // third toggle is back at checked; with three, grayed comes between checked and unchecked.
  const std::vector<int> cycle2 = {cbChecked, cbUnchecked, cbChecked};
  const std::vector<int> cycle3 = {cbChecked, cbGrayed, cbUnchecked};
  for (bool grayed : {false, true}) {
    SCOPED_TRACE(grayed);
    Checks->SetAllowGrayed(grayed);
    // The first round ends on checked, so the start has to be set again for the second.
    Checks->SetState(0, cbUnchecked);
    std::vector<int> seen;
    for (int k = 0; k < 3; ++k) {
      Checks->ToggleClickCheck(0);
      seen.push_back(Checks->State(0));
    }
    EXPECT_EQ(seen, grayed ? cycle3 : cycle2);
  }
}

TEST_F(CheckListFixture, StatesStayWithTheirItemsWhenTheListChanges) {
  Checks->SetChecked(0, true);
  Checks->SetState(2, cbGrayed);
  // The states begin as checked, unchecked, grayed. The new item gets its own unchecked state at 1
  // and the later ones move up with their items; deleting item 0 then takes its checked state
  // along.
  Checks->Items()->Insert(1, "员工");
  EXPECT_EQ(StatesOf(Checks), (std::vector<int>{cbChecked, cbUnchecked, cbUnchecked, cbGrayed}));
  Checks->Items()->Delete(0);
  EXPECT_EQ(StatesOf(Checks), (std::vector<int>{cbUnchecked, cbUnchecked, cbGrayed}));
  // Three items are left, so 3 is the first index past the end.
  EXPECT_THROW(Checks->SetChecked(3, true), EListError);
  Checks->Items()->Clear();
  Checks->Items()->Add("新");
  EXPECT_FALSE(Checks->Checked(0)) << "a new item starts unchecked";
}

// ---------------------------------------------------------------- layouts

namespace {

// The form class the layout below names, with a pointer for each list and a handler that counts
// its calls.
class TLbForm : public TForm {
  KELM_CLASS(TLbForm, TForm)
public:
  explicit TLbForm(TComponent* AOwner) : TForm(AOwner) {}
  TListBox* SrcList = nullptr;
  TCheckListBox* CLB_Data = nullptr;
  int Clicks = 0;
  void SrcListClick(TObject*) { ++Clicks; }
};

}  // namespace

// Publishes the handler as well as the two fields, so that the line OnClick = SrcListClick in the
// layout can be resolved to a method by its name.
KELM_PUBLISH(TLbForm) {
  b.Field("SrcList", &TLbForm::SrcList);
  b.Field("CLB_Data", &TLbForm::CLB_Data);
  b.Method("SrcListClick", &TLbForm::SrcListClick);
}

TEST(ListLayouts, ListBoxesComeFromALayoutWithTheirItemsAndHandlers) {
  const char* text =
      "object LbForm: TLbForm\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "  object SrcList: TListBox\n"
      "    Left = 8\n"
      "    Top = 8\n"
      "    Width = 120\n"
      "    Height = 97\n"
      "    ItemHeight = 13\n"
      "    Items.Strings = (\n"
      "      '合同编号'\n"
      "      '合同名称')\n"
      "    MultiSelect = True\n"
      "    Sorted = True\n"
      "    TabOrder = 0\n"
      "    OnClick = SrcListClick\n"
      "  end\n"
      "  object CLB_Data: TCheckListBox\n"
      "    Left = 140\n"
      "    Top = 8\n"
      "    Width = 150\n"
      "    Height = 97\n"
      "    Style = lbOwnerDrawFixed\n"
      "    ItemHeight = 18\n"
      "    AllowGrayed = True\n"
      "    Items.Strings = (\n"
      "      '清除合同'\n"
      "      '清除客户')\n"
      "  end\n"
      "end\n";
  auto* f = new TLbForm(Application);
  ReadComponentFromText(f, text);
  ASSERT_NE(f->SrcList, nullptr);
  ASSERT_NE(f->CLB_Data, nullptr);
  // The two texts differ in their third character, 编 against 名, which is where the readings
  // decide.
  EXPECT_EQ(f->SrcList->Items()->CommaText(), "合同编号,合同名称") << "sorted by reading: bian before ming";
  EXPECT_TRUE(f->SrcList->MultiSelect());
  EXPECT_EQ(f->CLB_Data->ItemHeight(), 18);
  EXPECT_TRUE(f->CLB_Data->AllowGrayed());
  EXPECT_EQ(f->CLB_Data->Count(), 2);
  // Runs the event directly, without a mouse, since the binding is under test here and not the
  // click.
  f->SrcList->OnClick(f->SrcList);
  EXPECT_EQ(f->Clicks, 1) << "the handler was bound by name";
  // Written back, the items and the changed properties come out again.
  String written = WriteComponentToText(f);
  EXPECT_NE(written.find("'合同编号'"), String::npos);
  EXPECT_NE(written.find("Style = lbOwnerDrawFixed"), String::npos);
  // ExtendedSelect was never changed and is left out, whereas the check list's Style differs from
  // its default and is written.
  EXPECT_EQ(written.find("ExtendedSelect"), String::npos) << "defaults are not written";
  delete f;
}

namespace {

// A button that hands a drag on to the list: cancel mode for itself, a synthesised press for
// the list, which then holds the mouse until the real button-up.
TEST_F(ListBoxFixture, ASynthesisedPressHandsTheCaptureToTheListUntilTheRealRelease) {
  Fill(5);
  auto* button = Add<TButton>(Rect(180, 8, 260, 30));
  // A press through the widget gives the button the capture, the state from which the hand-over
  // starts.
  SendMouse(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1000);
  ASSERT_EQ(GetCapture(), button->Handle());
  // Makes the button give up the mouse before the list is asked to take it.
  button->Perform(WM_CANCELMODE, 0, 0);
  TPoint p = ItemPoint(2);
  // The press comes as a bare window message with no Qt mouse event behind it, so the list has to
  // take the capture and select item 2 on the strength of the message alone.
  List->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
  EXPECT_EQ(GetCapture(), List->Handle()) << "the list holds the mouse";
  EXPECT_EQ(List->ItemIndex(), 2);
  // This release does come through the widget, although the list never had a matching press there;
  // it must still free the capture.
  SendMouse(List, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 5);
  Application->ProcessMessages();
  EXPECT_EQ(GetCapture(), HWND(0)) << "the real release ends it";
}

}  // namespace
