// The drop-down windows: the pop-up pick list with its size grip, the recently-used list box and
// the drop-down month calendar, driven through their messages.
#include "GridPaintFixture.h"
#include "grid/ToolCtrlsEh.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Forms.h"
#include "gui/ImgList.h"
#include "gui/Screen.h"

#include <gtest/gtest.h>

namespace {

// An edit that opens drop-downs and records how they closed.
class TOwnerEdit : public TEdit, public IDropDownOwnerEh {
public:
  using TEdit::TEdit;
  // One entry per CloseDropDown call, oldest first: true for accept, false for cancel. Tests can
  // thus check the order and number of closes; entries pile up until a test clears them.
  std::vector<bool> Closes;
  void CloseDropDown(bool Accept) override { Closes.push_back(Accept); }
};

// Form holds Edit, and the drop-downs are made with Edit as their owner, so deleting Form in
// TearDown is the fixture's whole cleanup. Edit is also an IDropDownOwnerEh, which is how a
// closing drop-down reaches the test.
class DropDowns : public ::testing::Test {
protected:
  void SetUp() override {
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Edit = new TOwnerEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 120, 21);
  }
  void TearDown() override { delete Form; }
  // The height of 100 is only a request, since the list snaps to whole rows. Tests that depend on
  // a row count call SetRowsHeight afterwards.
  TPopupListboxEh* MakeList(std::initializer_list<const char*> Items) {
    auto* list = new TPopupListboxEh(Edit);
    for (const char* s : Items) list->Items()->Add(s);
    list->SetBounds(0, 0, 120, 100);
    return list;
  }
  // Sends the character straight to the control, so no shown window or focus is needed.
  void Key(TWinControl* C, Char K) { C->Perform(WM_CHAR, K, 0); }
  TForm* Form = nullptr;
  TOwnerEdit* Edit = nullptr;
};

// ================================================================ the pick list

TEST_F(DropDowns, APickListIsAFramedPopupThatSnapsToWholeRows) {
  TPopupListboxEh* list = MakeList({"a", "b", "c", "d", "e"});
  list->HandleNeeded();
  EXPECT_TRUE(list->WindowStyle() & WS_POPUP);
  EXPECT_TRUE(list->WindowExStyle() & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(list->WindowExStyle() & WS_EX_TOPMOST);
  EXPECT_EQ(list->NonClientMargins(), (TRect{2, 2, 2, 2}));
  EXPECT_FALSE(list->CanFocus());
  // The border height is the top and bottom margins together, 2 + 2 = 4. The expected heights
  // below are this plus a whole number of rows.
  const int ih = list->RowHeight(), border = list->BorderHeight();
  ASSERT_GT(ih, 0);
  EXPECT_EQ(border, 4);

  struct TCase {
    int Height, Rows;
  };
  // With rows of 16 pixels, say, the heights are 52, 60, 51, 1 and 4. Less the border of 4, 52 and
  // 60 hold three whole rows and 51 holds two; the last two hold none and are raised to one row.
  const TCase cases[] = {{border + 3 * ih, 3}, {border + 3 * ih + ih / 2, 3}, {border + 3 * ih - 1, 2}, {1, 1}, {border, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Height);
    list->SetBounds(5, 6, 100, c.Height);
    EXPECT_EQ(list->VisibleRows(), c.Rows);
    EXPECT_EQ(list->Height(), border + c.Rows * ih);
  }
  list->SetBounds(5, 6, 1, 1);
  EXPECT_EQ(list->Width(), GetSystemMetrics(SM_CXVSCROLL)) << "never narrower than a scroll bar";
  // Zero rows still give a list one row high. Seven rows are granted although there are five
  // items, so the height follows the number asked for and not the item count.
  for (int rows : {0, 1, 7}) {
    TPopupListboxEh::SetRowsHeight(list, rows);
    EXPECT_EQ(list->Height(), border + std::max(rows, 1) * ih);
  }
  EXPECT_TRUE(list->WasResized());
}

TEST_F(DropDowns, TypedCharactersSearchWithinTwoSecondsOfEachOther) {
  TPopupListboxEh* list = MakeList({"apple", "Abacus", "abc", "banana", "北京", "北海"});
  TDateTime t = EncodeDate(2024, 5, 1);
  // The clock reads t by reference, so moving t moves the time the list sees and the test needs no
  // real waiting.
  TClockOverride clock([&] { return t; });
  // A TDateTime counts days, hence the division by the 86,400,000 milliseconds of a day.
  auto after = [&](int ms) { t += ms / 86400000.0; };
  Key(list, U'a');
  EXPECT_EQ(list->ItemIndex(), 0);
  after(1500);
  // 1.5 seconds is within the limit, so this character joins the earlier one. Both "Abacus" and
  // "abc" fit, and the lower index wins.
  Key(list, U'B');
  EXPECT_EQ(list->SearchText(), "aB");
  EXPECT_EQ(list->ItemIndex(), 1) << "the first item beginning with ab, any case";
  after(2500);
  // 2.5 seconds is over the limit, so the old text is dropped and a new search begins. Had it been
  // kept, the text would be "aBb", which no item starts with.
  Key(list, U'b');
  EXPECT_EQ(list->SearchText(), "b");
  EXPECT_EQ(list->ItemIndex(), 3);
  // Character 8 is Backspace, which takes the last character off the search text.
  Key(list, 8);
  EXPECT_EQ(list->SearchText(), "");
  // Two items begin with this character, at 4 and 5, so the second one typed has to decide between
  // them.
  Key(list, U'北');
  Key(list, U'海');
  EXPECT_EQ(list->ItemIndex(), 5);
  Key(list, 27);
  // The clock stands still here, so the forty characters belong to one search and the limit of 32
  // is what stops the text growing.
  for (int i = 0; i < 40; ++i) Key(list, U'x');
  EXPECT_EQ(Length(list->SearchText()), 32);
}

TEST_F(DropDowns, ThePointerSelectsTheItemUnderItAndTheWheelScrollsByOneRow) {
  TPopupListboxEh* list = MakeList({"0", "1", "2", "3", "4", "5", "6", "7"});
  // Three rows for eight items leave the top index room to move from 0 to 5, so the wheel steps
  // below are not cut short at an end.
  TPopupListboxEh::SetRowsHeight(list, 3);
  const int ih = list->RowHeight();
  // The point is in client coordinates, which start inside the frame: with the top index at 0, 2 *
  // ih + 1 lies in the third row, item 2.
  list->Perform(WM_MOUSEMOVE, 0, MakeLParam(5, 2 * ih + 1));
  EXPECT_EQ(list->ItemIndex(), 2);
  list->Perform(WM_MOUSEMOVE, MK_RBUTTON, MakeLParam(5, ih + 1));
  EXPECT_EQ(list->ItemIndex(), 2) << "not while a button is held";
  // The wheel's delta travels in the high word of wParam as a signed 16-bit number; the mask keeps
  // the low 16 bits of -120, one notch down.
  list->Perform(WM_MOUSEWHEEL, MakeWParam(0, WPARAM(-120) & 0xFFFF), 0);
  EXPECT_EQ(list->TopIndex(), 1);
  list->Perform(WM_MOUSEWHEEL, MakeWParam(0, WPARAM(-120) & 0xFFFF), 0);
  // Down to 2 and back up to 1: the two directions undo each other.
  list->Perform(WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
  EXPECT_EQ(list->TopIndex(), 1);
}

TEST_F(DropDowns, VirtualItemsGiveTheTexts) {
  TPopupListboxEh* list = MakeList({});
  TStringList texts;
  texts.Add("北京");
  texts.Add("上海");
  list->SetVirtualItems(&texts);
  EXPECT_EQ(list->Style(), lbVirtualOwnerDraw);
  // The list's own Items are empty, so the 2 comes from the outside texts.
  EXPECT_EQ(list->Count(), 2);
  // Passing null returns the list to its own items. It also lets go of texts, a local that is gone
  // before TearDown deletes the list.
  list->SetVirtualItems(nullptr);
  EXPECT_EQ(list->Style(), lbOwnerDrawFixed);
}

TEST_F(DropDowns, ImagesStandInTheirColumnBeforeTheText) {
  TImageList images(nullptr);
  // Image 0 is plain red and image 1 plain blue, so counting pixels of a colour tells which image
  // was drawn and where.
  for (TColor c : {clRed, clBlue}) {
    TBitmap b;
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images.Add(&b, nullptr);
  }
  TPopupListboxEh* list = MakeList({"一", "二", "三"});
  list->SetImages(&images);
  list->SetItemHeight(20);
  TPopupListboxEh::SetRowsHeight(list, 3);
  std::vector<int> asked;
  // Index arrives already set to the item's own number: items 0 and 1 get images 0 and 1 without
  // the handler touching it. Item 2 has no image of that number, so the handler gives it image 0.
  list->OnGetItemImage = TListGetImageIndexEventEh::Lambda([&](TObject* Sender, int Item, int& Index) {
    EXPECT_EQ(Sender, Edit) << "the list's owner";
    asked.push_back(Item);
    if (Item == 2) Index = 0;
  });
  list->HandleNeeded();
  TPaintSurface s;
  s.Reset(list->Width(), list->Height());
  list->PaintTo(s.Canvas(), 0, 0);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  auto is = [](COLORREF c) { return [c](COLORREF p) { return p == c; }; };
  const int top = list->NonClientMargins().Top, left = list->NonClientMargins().Left;
  // The column ends after the left margin, the 16 pixels of an image and 4 more. Red beyond that
  // edge would mean an image had strayed into the text.
  TRect imageColumn = Rect(0, 0, left + 16 + 4, list->Height());
  EXPECT_EQ(s.CountWhere(Rect(imageColumn.Right, 0, list->Width(), list->Height()), is(red)), 0);
  // Rows begin below the top margin, so row 0 covers 2 to 22 in the painted surface. A count of
  // 256 means the whole image is there, neither clipped nor stretched.
  EXPECT_EQ(s.CountWhere(Rect(0, top, imageColumn.Right, top + 20), is(red)), 16 * 16);
  EXPECT_EQ(s.CountWhere(Rect(0, top + 20, imageColumn.Right, top + 40), is(blue)), 16 * 16);
  EXPECT_EQ(s.CountWhere(Rect(0, top + 40, imageColumn.Right, top + 60), is(red)), 16 * 16) << "the handler's image";
  // One question per row in painting order; a second paint of a row would show up here as a
  // repeated number.
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
}

// ================================================================ the size grip

TEST_F(DropDowns, TheGripFollowsTheSideTheDropDownWasPlacedOn) {
  TPopupListboxEh* list = MakeList({"a"});
  list->HandleNeeded();
  TSizeGripEh* grip = list->SizeGrip();
  EXPECT_EQ(grip->Corner(), gripBottomRight);
  EXPECT_EQ(grip->Cursor(), crSizeNWSE);
  auto corner = [&] { return grip->BoundsRect().TopLeft(); };
  EXPECT_EQ(corner(), (TPoint{list->ClientWidth() - grip->Width(), list->ClientHeight() - grip->Height()}));
  struct TStep {
    WPARAM Side;
    TGripCorner Corner;
  };
  // Each message moves the grip along one axis and keeps the other. From bottom right, Top gives
  // top right and Left then gives top left; a repeated Left changes nothing, and Bottom and Right
  // lead back to the start.
  const TStep steps[] = {{kGripSideTopEh, gripTopRight},  {kGripSideLeftEh, gripTopLeft},
                         {kGripSideLeftEh, gripTopLeft},   {kGripSideBottomEh, gripBottomLeft},
                         {kGripSideRightEh, gripBottomRight}};
  for (const TStep& s : steps) {
    list->Perform(CM_GRIPSIDE, s.Side, 0);
    EXPECT_EQ(grip->Corner(), s.Corner);
  }
  list->Perform(CM_GRIPSIDE, kGripSideTopEh, 0);
  EXPECT_EQ(corner(), (TPoint{list->ClientWidth() - grip->Width(), 0}));
  EXPECT_EQ(grip->Cursor(), crSizeNESW);
  // The grip's place is ruled by its corner, so a position set from outside is overridden at once.
  grip->SetBounds(3, 3, grip->Width(), grip->Height());
  EXPECT_EQ(corner(), (TPoint{list->ClientWidth() - grip->Width(), 0})) << "moved back into its corner";
}

TEST_F(DropDowns, DraggingATopGripGrowsTheListUpwardKeepingItsBottom) {
  TPopupListboxEh* list = MakeList({"a", "b", "c", "d", "e", "f", "g", "h"});
  TPopupListboxEh::SetRowsHeight(list, 3);
  list->SetBounds(200, 300, 120, list->Height());
  list->HandleNeeded();
  list->Perform(CM_GRIPSIDE, kGripSideTopEh, 0);
  // The bottom edge is noted before the drag, because it must stay put while the top moves.
  const int ih = list->RowHeight(), bottom = list->Top() + list->Height();
  TSizeGripEh* grip = list->SizeGrip();
  int sized = 0;
  grip->OnParentSized = TNotifyEvent::Lambda([&](TObject*) { ++sized; });
  grip->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(4, 4));
  ASSERT_TRUE(grip->MouseCapture());
  // Measured from the press at (4, 4), the pointer moves 30 right and two rows up. The width grows
  // from 120 to 150 and the rows from 3 to 5, with the top rising by the same two rows.
  grip->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(4 + 30, 4 - 2 * ih));
  EXPECT_EQ(list->VisibleRows(), 5);
  EXPECT_EQ(list->Top() + list->Height(), bottom);
  EXPECT_EQ(list->Width(), 150);
  EXPECT_EQ(sized, 1);
  EXPECT_EQ(grip->BoundsRect().TopLeft(), (TPoint{list->ClientWidth() - grip->Width(), 0}));
  grip->Perform(WM_LBUTTONUP, 0, MakeLParam(4, 4));
}

TEST_F(DropDowns, DraggingStopsAtTheWorkArea) {
  TPopupListboxEh* list = MakeList({"a", "b"});
  TRect work = Screen->WorkAreaRect();
  // The right edge starts 80 pixels short of the work area's and the bottom at least 50 short, so
  // the drag of 500 runs far past both.
  list->SetBounds(work.Right - 200, work.Bottom - 150, 120, 100);
  list->HandleNeeded();
  TSizeGripEh* grip = list->SizeGrip();
  grip->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(2, 2));
  grip->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(2 + 500, 2 + 500));
  EXPECT_EQ(list->Left() + list->Width(), work.Right);
  EXPECT_LE(list->Top() + list->Height(), work.Bottom);
  // The width can stop exactly at the edge, but the height snaps down to whole rows, so the bottom
  // may end short of it by less than one row.
  EXPECT_GT(list->Top() + list->Height(), work.Bottom - list->RowHeight());
  grip->Perform(WM_LBUTTONUP, 0, MakeLParam(2, 2));
}

TEST_F(DropDowns, TheGripDrawsItsStrokesTowardItsCorner) {
  TPopupListboxEh* list = MakeList({"a"});
  list->HandleNeeded();
  TSizeGripEh* grip = list->SizeGrip();
  const int w = grip->Width(), h = grip->Height();
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  struct TCase {
    WPARAM Vertical, Horizontal;
    TGripCorner Corner;
    TPoint FirstStroke;  // the highlight at the start of the outermost stroke
    int Step;            // the next strokes lie this way along the edge
    TPoint Far;          // the corner away from the grip's corner stays plain
  };
  // Strokes repeat every four pixels: highlight, two of shadow, one of face. At the bottom right,
  // x = 1 is light, 2 and 3 dark, 4 plain and 5 light again. Corners on the left mirror this from
  // w - 2 with a step of -1.
  const TCase cases[] = {
      {kGripSideBottomEh, kGripSideRightEh, gripBottomRight, {1, h - 1}, 1, {0, 0}},
      {kGripSideTopEh, kGripSideRightEh, gripTopRight, {1, 0}, 1, {0, h - 1}},
      {kGripSideTopEh, kGripSideLeftEh, gripTopLeft, {w - 2, 0}, -1, {w - 1, h - 1}},
      {kGripSideBottomEh, kGripSideLeftEh, gripBottomLeft, {w - 2, h - 1}, -1, {w - 1, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Corner));
    // Both sides are sent each time, since the grip still stands in the corner the case before
    // left it in.
    list->Perform(CM_GRIPSIDE, c.Vertical, 0);
    list->Perform(CM_GRIPSIDE, c.Horizontal, 0);
    ASSERT_EQ(grip->Corner(), c.Corner);
    TPaintSurface s;
    s.Reset(w, h);
    grip->PaintTo(s.Canvas(), 0, 0);
    TPoint p = c.FirstStroke;
    EXPECT_EQ(s.Pixel(p.X, p.Y), light);
    EXPECT_EQ(s.Pixel(p.X + c.Step, p.Y), dark);
    EXPECT_EQ(s.Pixel(p.X + 2 * c.Step, p.Y), dark);
    EXPECT_EQ(s.Pixel(p.X + 3 * c.Step, p.Y), face);
    EXPECT_EQ(s.Pixel(p.X + 4 * c.Step, p.Y), light) << "the next group of four";
    EXPECT_EQ(s.Pixel(c.Far.X, c.Far.Y), face);
  }
}

// ================================================================ placement and activation

TEST_F(DropDowns, AtTheWorkAreasBottomTheListOpensAboveWithoutTakingTheFocus) {
  TRect work = Screen->WorkAreaRect();
  // The form's bottom lies on the work area's, so at most 29 of its 60 pixels remain under the
  // edit, whose lower edge is at 31 in the client area.
  Form->SetBounds(work.Left + 50, work.Bottom - 60, 300, 60);
  Form->Show();
  Application->ProcessMessages();
  Edit->SetFocus();
  Application->ProcessMessages();
  // Without the focus in the edit beforehand, the later check that the list did not take it would
  // prove nothing.
  ASSERT_EQ(GetFocus(), Edit->Handle());
  TPopupListboxEh* list = MakeList({"北京", "上海", "广州"});
  TPopupListboxEh::SetRowsHeight(list, 3);
  // Besides returning the screen point, this tells the list which side it was placed on, so the
  // grip has moved before the list is shown.
  TPoint p = PlaceDropDownUnder(Edit, list, daLeft);
  TPoint editTop = Edit->ClientToScreen({0, 0});
  EXPECT_EQ(p.Y + list->Height(), Form->ClientToScreen(Edit->BoundsRect().TopLeft()).Y);
  EXPECT_EQ(list->SizeGrip()->Corner(), gripTopRight) << "the grip goes to the far side";
  ShowPopupAt(list, p.X, p.Y, Edit);
  Application->ProcessMessages();
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(list->BoundsRect().TopLeft(), p);
  // A click in the list selects without taking the focus from the edit.
  list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, list->RowHeight() + 1));
  list->Perform(WM_LBUTTONUP, 0, MakeLParam(5, list->RowHeight() + 1));
  Application->ProcessMessages();
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(GetFocus(), Edit->Handle());
  EXPECT_EQ(Screen->ActiveForm(), Form);
  HidePopup(list);
  (void)editTop;
}

// ================================================================ the recently-used list box

TEST_F(DropDowns, TheMRUListShowsItsScrollBarBesideTheGripWhenItemsAreHidden) {
  auto* mru = new TMRUListboxEh(Edit);
  mru->SetBounds(0, 0, 150, 100);
  mru->HandleNeeded();
  for (int i = 0; i < 10; ++i) mru->Items()->Add("item" + IntToStr(i));
  // Three rows for ten items: seven stay hidden, which is what brings up the bar.
  TPopupListboxEh::SetRowsHeight(mru, 3);
  TScrollBar* bar = mru->ScrollBar();
  TSizeGripEh* grip = mru->SizeGrip();
  EXPECT_FALSE(mru->ScrollBars().Visible(SB_VERT)) << "the list's own bar gives way";
  ASSERT_TRUE(bar->Visible());
  // Max is the last item's index, not the count. With a page of 3 the highest position is 9 - 3 +
  // 1 = 7, where the last three items show.
  EXPECT_EQ(bar->Max(), 9);
  EXPECT_EQ(bar->PageSize(), 3);
  EXPECT_EQ(bar->BoundsRect(), Rect(mru->ClientWidth() - bar->Width(), 0, mru->ClientWidth(),
                                    mru->ClientHeight() - grip->Height()));
  EXPECT_FALSE(grip->Triangular()) << "square under a scroll bar";

  int pos = 0;
  // The position goes in as 0 and comes back as 1: the handler scrolls the list and writes the
  // resulting top index back.
  bar->OnScroll(bar, scLineDown, pos);
  EXPECT_EQ(mru->TopIndex(), 1);
  EXPECT_EQ(pos, 1);
  // Here the list scrolls first and the bar has to follow, the reverse of the step before.
  mru->Perform(WM_MOUSEWHEEL, MakeWParam(0, WPARAM(-120) & 0xFFFF), 0);
  EXPECT_EQ(bar->Position(), 2);

  // With the grip at the top right, the bar gives up its upper end instead of its lower one.
  mru->Perform(CM_GRIPSIDE, kGripSideTopEh, 0);
  EXPECT_EQ(bar->Top(), grip->Height());
  EXPECT_EQ(bar->Top() + bar->Height(), mru->ClientHeight());
  mru->Perform(CM_GRIPSIDE, kGripSideLeftEh, 0);
  EXPECT_EQ(bar->Top(), 0);
  EXPECT_EQ(bar->Height(), mru->ClientHeight());
  EXPECT_TRUE(grip->Triangular()) << "a grip on the left is not under the bar";

  // No layout call is made: changing the items alone must hide the bar once everything fits.
  mru->Items()->Clear();
  mru->Items()->Add("only");
  EXPECT_FALSE(bar->Visible());
  EXPECT_TRUE(grip->Triangular());
}

// ================================================================ the calendar

class CalendarDropDown : public DropDowns {
protected:
  // The base SetUp runs first because the calendar needs Edit as its owner. The fixed date makes
  // the visible month and the wheel steps below predictable.
  void SetUp() override {
    DropDowns::SetUp();
    Cal = new TPopupMonthCalendarEh(Edit);
    Cal->SetDate(EncodeDate(2024, 5, 15));
    Cal->HandleNeeded();
  }
  // The first client point the calendar's hit test reports as Code.
  TPoint Find(UINT Code) {
    // Asking the hit test, row by row from the top, keeps fixed pixel positions out of the tests,
    // as the layout depends on font and theme.
    for (int y = 0; y < Cal->ClientHeight(); ++y)
      for (int x = 0; x < Cal->ClientWidth(); ++x)
        if (Cal->HitTest({x, y}) == Code) return {x, y};
    ADD_FAILURE() << "no point with code " << Code;
    return {-1, -1};
  }
  void Click(TPoint P) {
    Cal->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(P.X, P.Y));
    Cal->Perform(WM_LBUTTONUP, 0, MakeLParam(P.X, P.Y));
  }
  TPopupMonthCalendarEh* Cal = nullptr;
};

TEST_F(CalendarDropDown, ADateClickAcceptsTheArrowOnlyTurnsTheMonth) {
  EXPECT_TRUE(Cal->WindowStyle() & WS_POPUP);
  EXPECT_EQ(Cal->NonClientMargins(), (TRect{2, 2, 2, 2}));
  TRect req = Cal->MinReqRect();
  EXPECT_EQ(Cal->Width(), req.Width() + 4);
  EXPECT_EQ(Cal->Height(), req.Height() + 4);

  TDateTime month = Cal->VisibleMonth();
  // This turns May to June; the drop-down has to stay open, so no close may be recorded.
  Click(Find(MCHT_TITLEBTNNEXT));
  EXPECT_TRUE(Edit->Closes.empty());
  EXPECT_EQ(Cal->VisibleMonth(), IncMonth(month, 1));
  Click(Find(MCHT_CALENDARDAY));
  EXPECT_TRUE(Edit->Closes.empty()) << "the weekday header";
  // Days of the neighbouring months report codes of their own, so this finds a day of the visible
  // month and the click does not turn the page.
  TPoint day = Find(MCHT_CALENDARDATE);
  Click(day);
  ASSERT_EQ(Edit->Closes, (std::vector<bool>{true}));
  SYSTEMTIME st{};
  // The same point is asked again for its date, which still holds because the month has not
  // changed.
  Cal->HitTest(day, &st);
  EXPECT_EQ(Cal->Date(), SystemTimeToDateTime(st));
  EXPECT_EQ(Cal->VisibleMonth(), IncMonth(month, 1));

  Cal->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(-3, 5));
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{true, false})) << "a press outside";
}

TEST_F(CalendarDropDown, KeysFocusLossAndWheel) {
  Word enter = VK_RETURN, esc = VK_ESCAPE;
  Cal->Perform(WM_KEYDOWN, enter, 0);
  Cal->Perform(WM_KEYDOWN, esc, 0);
  // The special-key question answers 1 for Enter and also closes with accept: the third entry
  // below comes from this call, not from a key press.
  EXPECT_EQ(Cal->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 1);
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{true, false, true}));
  Edit->Closes.clear();

  Cal->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(Edit->Handle()), 0);
  EXPECT_TRUE(Edit->Closes.empty()) << "closed later, through the queue";
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{false}));

  Cal->Perform(WM_MOUSEWHEEL, MakeWParam(0, WPARAM(-120) & 0xFFFF), 0);
  EXPECT_EQ(Cal->Date(), EncodeDate(2024, 5, 16));
  // Each message moves one day whatever its delta: the 240 goes from 16 back to 15 and the 120 to
  // 14.
  Cal->Perform(WM_MOUSEWHEEL, MakeWParam(0, 240), 0);
  Cal->Perform(WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
  EXPECT_EQ(Cal->Date(), EncodeDate(2024, 5, 14));

  SYSTEMTIME st{};
  DateTimeToSystemTime(EncodeDate(2024, 6, 1), st);
  // The selection is set by the raw message, past SetDate, and Date must still report it.
  EXPECT_EQ(Cal->Perform(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st)), 1);
  EXPECT_EQ(Cal->Date(), EncodeDate(2024, 6, 1));

  TPopupMonthCalendarEh loose(nullptr);
  loose.Perform(WM_KEYDOWN, enter, 0);  // no owner to tell: nothing happens
}

}  // namespace
