// The date edit as the legacy record windows use it: dates in and out through GetDateValue
// and SetDateValue, typed and stepped with keys, picked from the drop-down calendar or the
// dialog, re-masked when the locale changes, and checked on exit. The clock stands at
// 2026-03-15 and each case sets its locale.
#include "ControlsTestUtil.h"
#include "DateTestUtil.h"

#include "controls/ToolEdit.h"
#include "core/StringList.h"
#include "gui/Application.h"
#include "core/LayoutText.h"
#include "core/Scope.h"

#include <QtCore/QTimer>

using namespace ctltest;
using namespace datetest;
using namespace guitest;
using stdtest::Key;

namespace {

// Takes the date edit through its ways of changing a date: by code, typing, step keys, drop-down
// and dialog, then inside a form read from layout text. The fixture makes one focused edit and
// counts OnChange, while the layout tests build their own form and free it with the scope. What
// the field shows follows the locale, so its format and mask are checked together with its text. A
// picked date passes through OnAcceptDate, which can refuse it, before it reaches the field. The
// last test compares new controls with their declared defaults, which layouts leave out.
struct DateEditFixture : stdtest::FormFixture {
  TDateScope Dates;
  TDateEdit* Edit = nullptr;
  int Changes = 0;
  void SetUp() override {
    FormFixture::SetUp();
    Edit = Make();
  }
  // Extra edits made by a test share the same Changes counter, and the newest one takes the focus.
  TDateEdit* Make(TRect R = Bounds(10, 10, 120, 21)) {
    auto* e = Add<TDateEdit>(R);
    e->SetNumGlyphs(2);
    e->OnChange = TNotifyEvent::Lambda([this](TObject*) { ++Changes; });
    e->SetFocus();
    Application->ProcessMessages();
    return e;
  }
  void PressButton() {
    TEditButton* b = Edit->Button();
    Click(b, {b->Width() / 2, b->Height() / 2});
  }
  // Picks day D in the open drop-down.
  void PickDay(int D) {
    auto* popup = dynamic_cast<TPopupCalendar*>(Edit->Popup());
    // A failed ASSERT returns from PickDay alone; the calling test goes on, and its own checks
    // then fail as well.
    ASSERT_TRUE(popup && Edit->PopupVisible());
    TRxCalendar* c = popup->Calendar();
    // Counts cells from the first one below the day names. With an offset of -5, day 10 gives 15:
    // column 1, grid row 3.
    const int index = D - c->MonthOffset();
    TRect r = c->CellRect(index % 7, index / 7 + 1);
    Click(c, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
};

}  // namespace

TEST_F(DateEditFixture, DatesGoInAndOut) {
  // The mask has three parts split by semicolons: the digit places, 1 to keep the separators in
  // the text, and the character shown for blanks, here a space. The slash stands for the locale's
  // date separator, which is why the text below shows dashes.
  EXPECT_EQ(Edit->EditMask(), "!9999/99/99;1; ");
  EXPECT_EQ(Edit->DateFormat(), "YYYY/MM/DD");
  EXPECT_EQ(Edit->GetDateValue(), NullDate) << "a blank edit is no date";
  EXPECT_FALSE(Edit->TextHasDate());
  // DefaultToday changes what a blank field returns: today instead of NullDate.
  Edit->SetDefaultToday(true);
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 3, 15));
  Edit->SetDefaultToday(false);

  // The fraction of a TDateTime is the time of day, so 0.75 is 18:00 and 0.25 further down is
  // 06:00. Both fall on 29 February and give the same text.
  Edit->SetDateValue(Ymd(2024, 2, 29) + 0.75);
  EXPECT_EQ(Edit->Text(), "2024-02-29") << "the time is dropped";
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2024, 2, 29));
  EXPECT_TRUE(Edit->Modified());
  Edit->SetDateValue(Ymd(2024, 2, 29) + 0.25);
  EXPECT_FALSE(Edit->Modified()) << "the same date shown again";
  Edit->SetDateValue(NullDate);
  EXPECT_FALSE(Edit->TextHasDate()) << "NullDate empties the field";
  EXPECT_EQ(Edit->GetDateValue(), NullDate);
  // Days count from 30 December 1899, so -800000 lies roughly 2190 years before that.
  Edit->SetDateValue(-800000.0);
  EXPECT_EQ(Edit->GetDateValue(), NullDate) << "a date before year 1 is no date";
  Edit->SetDefaultToday(true);
  Edit->SetDateValue(NullDate);
  EXPECT_EQ(Edit->Text(), "2026-03-15") << "with DefaultToday no date shows today";

  // Typed text is read by the field's format.
  Edit->SetDefaultToday(false);
  // The field is emptied and selected first, so the eight digits fill it from the start; the mask
  // supplies the separators.
  Edit->SetText("");
  Edit->SelectAll();
  stdtest::Type("20250704");
  EXPECT_EQ(Edit->Text(), "2025-07-04");
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2025, 7, 4));
}

TEST_F(DateEditFixture, KeysStepTheDate) {
  struct {
    TDateTime From;
    int Key;
    Qt::KeyboardModifiers Mods;
    TDateTime To;
  } cases[] = {{NullDate, Qt::Key_Plus, Qt::KeypadModifier, Ymd(2026, 3, 16)},
               {Ymd(2025, 12, 31), Qt::Key_Plus, Qt::KeypadModifier, Ymd(2026, 1, 1)},
               {Ymd(2026, 1, 1), Qt::Key_Minus, Qt::KeypadModifier, Ymd(2025, 12, 31)},
               {Ymd(2025, 12, 31), Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, Ymd(2025, 12, 31)}};
  // A blank field steps from today, so the first case gives 15 + 1 = 16 March. The last case shows
  // that Shift keeps the keypad plus from stepping.
  for (auto& c : cases) {
    Edit->SetDateValue(c.From);
    Key(c.Key, c.Mods);
    EXPECT_EQ(Edit->GetDateValue(), c.To) << DateToStr(c.From) << " key " << c.Key;
  }
  Edit->SetDateValue(Ymd(2020, 5, 5));
  stdtest::Type("t");
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 3, 15));
  // A typed plus sign is a character for the mask, unlike the keypad key above, so it neither
  // steps nor enters the text.
  stdtest::Type("+");
  EXPECT_EQ(Edit->Text(), "2026-03-15") << "'+' is no character of a date";
}

TEST_F(DateEditFixture, TheDropDownOpensOnTheDateAndAcceptsPicks) {
  PressButton();
  // The same popup object serves each opening in this test, so the pointer is fetched once.
  auto* popup = dynamic_cast<TPopupCalendar*>(Edit->Popup());
  ASSERT_TRUE(popup);
  ASSERT_TRUE(Edit->PopupVisible());
  EXPECT_EQ(popup->Calendar()->CalendarDate(), Ymd(2026, 3, 15)) << "a blank edit opens on today";
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Edit->TextHasDate());

  Edit->SetDateValue(Ymd(2026, 3, 10));
  // SetDateValue has just changed the field, so the count restarts before the pick.
  Changes = 0;
  PressButton();
  EXPECT_EQ(popup->Calendar()->CalendarDate(), Ymd(2026, 3, 10));
  PickDay(10);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(Changes, 0) << "the date shown was picked again";
  PressButton();
  // From 10 March, Right gives the 11th and Page Down 11 April. Alt+Down then moves a week to the
  // 18th, and the keypad plus makes it the 19th. The field keeps 10 March until Return.
  Key(Qt::Key_Right);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 3, 10)) << "keys move the open calendar, not the field";
  EXPECT_EQ(Changes, 0);
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(Edit->PopupVisible()) << "Alt+Down goes to the calendar while it is open";
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  Key(Qt::Key_Return);
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 4, 19)) << "Right, Page Down, Down a week, + a day";
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Edit->Modified());
  EXPECT_EQ(Edit->SelLength(), Length(Edit->Text())) << "the taken date is selected";

  // An OnAcceptDate that clears Action leaves the field as it is.
  int asked = 0;
  // Action decides whether the picked date is taken: 20 April clears it and is dropped, while 21
  // April leaves it set.
  Edit->OnAcceptDate = TExecDateDialog::Lambda([&](TObject*, TDateTime& D, bool& Action) {
    ++asked;
    Action = D != Ymd(2026, 4, 20);
  });
  PressButton();
  // The field holds 19 April, so the calendar opens on April and day 20 means 20 April.
  PickDay(20);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 4, 19));
  PressButton();
  PickDay(21);
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 4, 21));
}

TEST_F(DateEditFixture, TheDialogStyleRunsTheDialog) {
  Edit->SetCalendarStyle(csDialog);
  // The drop-down object exists in the popup style and is gone in the dialog style, so a pointer
  // from Popup must not be kept across a style change.
  EXPECT_EQ(Edit->Popup(), nullptr);
  Edit->SetDateValue(Ymd(2026, 3, 10));
  int asked = 0;
  bool refuse = true;
  Edit->OnAcceptDate = TExecDateDialog::Lambda([&](TObject*, TDateTime&, bool& Action) {
    ++asked;
    Action = !refuse;
  });
  // The refusing round comes first and leaves 10 March in the field, so both rounds start from the
  // same date.
  for (bool r : {true, false}) {
    refuse = r;
    // Queued before the press, because PressButton does not return until the dialog has closed.
    QTimer::singleShot(0, [] {
      WaitFor([] { return dynamic_cast<TSelectDateDlg*>(Screen->ActiveCustomForm()) != nullptr; });
      Key(Qt::Key_PageDown);
      Key(Qt::Key_Return);
    });
    PressButton();
    EXPECT_EQ(Edit->GetDateValue(), r ? Ymd(2026, 3, 10) : Ymd(2026, 4, 10)) << "refused: " << r;
  }
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(Edit->Focused());
  Edit->SetCalendarStyle(csPopup);
  ASSERT_NE(Edit->Popup(), nullptr);
  EXPECT_EQ(Edit->PopupColor(), clBtnFace);
}

TEST_F(DateEditFixture, ReadOnlyOpensNothing) {
  int clicks = 0;
  Edit->OnButtonClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  Edit->SetReadOnly(true);
  PressButton();
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(clicks, 0);
  // Read-only has to hold for both calendar styles, so the press is repeated after the switch.
  Edit->SetCalendarStyle(csDialog);
  PressButton();
  EXPECT_EQ(Screen->ActiveCustomForm(), Form) << "no dialog either";
}

TEST_F(DateEditFixture, TwoDigitYearsAndTheCenturyWindow) {
  // The edit already exists with the year-first format, so the new locale is applied first and
  // SetYearDigits then brings the format and mask into line.
  TDateScope::Apply(kDMY);
  Edit->SetYearDigits(dyTwo);
  EXPECT_EQ(Edit->DateFormat(), "DD/MM/YY");
  EXPECT_EQ(Edit->EditMask(), "!99/99/99;1; ");
  struct {
    const char* Text;
    TDateTime Date;
  } cases[] = {{"31/12/65", Ymd(2065, 12, 31)}, {"31/12/66", Ymd(1966, 12, 31)}, {"01/01/00", Ymd(2000, 1, 1)}};
  // The window covers the hundred years from 1966 to 2065. So 65 becomes 2065, 66 falls back to
  // 1966, and 00 is 2000.
  for (auto& c : cases) {
    Edit->SetText(c.Text);
    EXPECT_EQ(Edit->GetDateValue(), c.Date) << c.Text;
  }
  // 1999 lies inside that window, so the two digits shown still stand for the same year.
  Edit->SetDateValue(Ymd(1999, 7, 4));
  EXPECT_EQ(Edit->Text(), "04/07/99");
}

TEST_F(DateEditFixture, ALocaleChangeReMasksAndKeepsTheDate) {
  TForm* oldMain = Application->MainForm();
  Application->SetMainForm(Form);
  // Puts the old main form back when the test body ends, also when a check leaves it early.
  TScopeExit restoreMain([oldMain] { Application->SetMainForm(oldMain); });
  EXPECT_TRUE(Edit->Hooked());
  Edit->SetDateValue(Ymd(2024, 2, 29));
  Changes = 0;
  // A copy of the current settings with two fields changed, so the date order and separator are
  // all that differ.
  TFormatSettings dmy = FormatSettings();
  dmy.ShortDateFormat = "dd/mm/yyyy";
  dmy.DateSeparator = '/';
  SimulateLocaleChange(dmy);
  EXPECT_EQ(Edit->DateFormat(), "DD/MM/YYYY");
  EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1; ");
  EXPECT_EQ(Edit->Text(), "29/02/2024");
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2024, 2, 29));
  // Counted while the edit is still hooked, so freeing it must lower the number by exactly one.
  const int hooks = Application->MainWindowHookCount();
  delete Edit;
  // The fixture still holds this pointer, so it is cleared to keep it from dangling.
  Edit = nullptr;
  EXPECT_EQ(Application->MainWindowHookCount(), hooks - 1) << "a freed edit leaves the main window";
}

TEST_F(DateEditFixture, CheckOnExitRefusesABadDateAndKeepsTheFocus) {
  auto* other = Add<TEdit>(Bounds(10, 60, 100, 21));
  Edit->SetCheckOnExit(true);
  Edit->SetFocus();
  Edit->SelectAll();
  // The mask accepts eight digits without knowing the calendar. 2023 is no leap year, so the date
  // turns out bad when the field is left.
  stdtest::Type("20230229");
  // The recorder must exist before the focus moves, since leaving the field is what brings up the
  // message.
  TBoxRecorder boxes;
  other->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_EQ(boxes.Calls[0].Text, "'2023-02-29' 不是有效的日期");
  // The focus returns after the message has been handled, not at once, so the check waits for it.
  EXPECT_TRUE(WaitFor([&] { return Edit->Focused(); })) << "the focus comes back";
  Edit->SelectAll();
  stdtest::Type("20240229");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(boxes.Calls.size(), 1u);
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2024, 2, 29));
}

TEST_F(DateEditFixture, HintsBlanksAndCalendarSettings) {
  TStringList hints;
  hints.SetText("a\nb\nc\nd\ne\nf");
  Edit->SetCalendarHints(&hints);
  // Two of the six lines are cut, and the four kept go to the popup's buttons by position.
  EXPECT_EQ(Edit->CalendarHints()->Count(), 4);
  EXPECT_EQ(Edit->CalendarHints()->Strings(3), "d");
  auto* popup = dynamic_cast<TPopupCalendar*>(Edit->Popup());
  EXPECT_EQ(popup->Buttons(2)->Hint(), "c");
  // CalendarHints gives the live list, so a line added through it is subject to the same limit.
  Edit->CalendarHints()->Add("g");
  EXPECT_EQ(Edit->CalendarHints()->Count(), 4) << "lines beyond the fourth go on every change";
  Edit->SetStartOfWeek(Sun);
  Edit->SetWeekendColor(clBlue);
  EXPECT_EQ(popup->Calendar()->StartOfWeek(), Sun);
  EXPECT_EQ(popup->Calendar()->WeekendColor(), clBlue);
  Edit->SetDateValue(Ymd(2026, 3, 15));
  Edit->SetBlanksChar('_');
  EXPECT_EQ(Edit->EditMask(), "!9999/99/99;1;_");
  EXPECT_EQ(Edit->GetDateValue(), Ymd(2026, 3, 15)) << "the date survives a new mask";
  Edit->SetDateValue(NullDate);
  // EditText shows the blanks and separators of the mask, and a field holding nothing else counts
  // as having no date.
  EXPECT_EQ(Edit->EditText(), "____-__-__");
  EXPECT_FALSE(Edit->TextHasDate());
  Edit->SetBlanksChar('\x01');
  EXPECT_EQ(Edit->BlanksChar(), ' ') << "a control character becomes a space";
  EXPECT_EQ(Edit->ButtonWidth(), 21) << "max(14 + 6, 21)";
  // Two images of 14 pixels side by side make 28; the button width above is based on one of them.
  EXPECT_EQ(Edit->Glyph()->Width(), 28);
  EXPECT_EQ(Edit->NumGlyphs(), 2);
}

// ================================================================ a legacy record window

namespace {

class TLegacyForm : public TForm {
  KELM_CLASS(TLegacyForm, TForm)
public:
  using TForm::TForm;
  // These pointers start as null and are filled when a layout is read, through the names published
  // below.
  TDateEdit* edtDate = nullptr;
  TRxSpeedButton* btnToday = nullptr;
  TRxCalendar* calPlan = nullptr;
  void btnTodayClick(TObject*) { edtDate->SetDateValue(Date()); }
};

// A small layout in the text form that ReadComponentFromText takes. Its object names and its
// OnClick value have to match the published names, and the later width test relies on "Width =
// 121" occurring once.
const char* const LegacyLayout =
    "object LegacyForm: TLegacyForm\n"
    "  Left = 40\n"
    "  Top = 40\n"
    "  BorderStyle = bsNone\n"
    "  ClientHeight = 220\n"
    "  ClientWidth = 320\n"
    "  object edtDate: TDateEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 121\n"
    "    Height = 21\n"
    "    NumGlyphs = 2\n"
    "    TabOrder = 0\n"
    "  end\n"
    "  object btnToday: TRxSpeedButton\n"
    "    Left = 140\n"
    "    Top = 10\n"
    "    Width = 60\n"
    "    Height = 21\n"
    "    Caption = '今天'\n"
    "    OnClick = btnTodayClick\n"
    "  end\n"
    "  object calPlan: TRxCalendar\n"
    "    Left = 10\n"
    "    Top = 40\n"
    "    Width = 220\n"
    "    Height = 150\n"
    "    StartOfWeek = Sun\n"
    "  end\n"
    "end\n";

}  // namespace

KELM_PUBLISH(TLegacyForm) {
  // Ties the names used in the layout text to the members. A renamed member needs its string and
  // the layout kept in step, or reading cannot connect them.
  b.Field("edtDate", &TLegacyForm::edtDate);
  b.Field("btnToday", &TLegacyForm::btnToday);
  b.Field("calPlan", &TLegacyForm::calPlan);
  b.Method("btnTodayClick", &TLegacyForm::btnTodayClick);
}

// The legacy window read from a layout and shown; freed with the scope.
struct TShownLegacyForm {
  explicit TShownLegacyForm(const String& Layout) {
    // The classes have to be registered before the read, which finds them by the names in the
    // text.
    RegisterDateEditControls();
    Form = new TLegacyForm(Application);
    ReadComponentFromText(Form, Layout);
    Form->Show();
    Application->ProcessMessages();
  }
  ~TShownLegacyForm() {
    // The form is freed first, then messages left over from closing it are handled before the next
    // test starts.
    delete Form;
    Application->ProcessMessages();
  }
  // The destructor deletes Form, so a copy would free the same form twice.
  TShownLegacyForm(const TShownLegacyForm&) = delete;
  TShownLegacyForm& operator=(const TShownLegacyForm&) = delete;
  TLegacyForm* Form = nullptr;
};

TEST(LegacyDateWindow, LayoutsPlaceDateEditsThatTakeAndGiveDates) {
  TDateScope dates;
  TShownLegacyForm shown(LegacyLayout);
  TLegacyForm* form = shown.Form;
  ASSERT_NE(form->edtDate, nullptr);
  ASSERT_NE(form->calPlan, nullptr);
  EXPECT_EQ(form->edtDate->GetDateValue(), NullDate);
  EXPECT_EQ(form->calPlan->StartOfWeek(), Sun);
  EXPECT_EQ(form->calPlan->MonthOffset(), 1) << "March 2026 starts on a Sunday";
  form->edtDate->SetDateValue(Ymd(2025, 6, 30));
  EXPECT_EQ(form->edtDate->GetDateValue(), Ymd(2025, 6, 30));
  String text = WriteComponentToText(form);
  EXPECT_NE(text.find("Text = '2025-06-30'"), String::npos) << text;
  EXPECT_EQ(text.find("GlyphKind"), String::npos) << "defaults are not written";
  EXPECT_EQ(text.find("ButtonWidth"), String::npos);
  // The click reaches btnTodayClick through the OnClick name in the layout, so this checks the
  // method binding as well as the date.
  Click(form->btnToday, {10, 10});
  EXPECT_EQ(form->edtDate->GetDateValue(), Ymd(2026, 3, 15));
  form->edtDate->SetDateValue(NullDate);
  // The text is written again after clearing; the earlier string still holds the June date.
  text = WriteComponentToText(form);
  EXPECT_EQ(text.find("Text ="), String::npos) << "an empty date writes no text\n" << text;
}

// A width read from a layout (the contract dialog's date edits are 176 wide) puts the button
// at the right edge, not where the default width had it.
TEST(LegacyDateWindow, TheButtonStandsAtTheRightEdgeOfTheLoadedWidth) {
  TDateScope dates;
  String layout = LegacyLayout;
  // The length 11 is that of "Width = 121", so exactly that text is swapped and the rest of the
  // layout stays as it was.
  layout.replace(layout.find("Width = 121"), 11, "Width = 176");
  TShownLegacyForm shown(layout);
  TLegacyForm* form = shown.Form;
  ASSERT_EQ(form->edtDate->Width(), 176);
  TEditButton* b = form->edtDate->Button();
  // Subtracting the edit's left edge from the button's right edge, both in screen coordinates,
  // gives the button's end measured inside the edit.
  const int right = b->ClientToScreen(TPoint{b->Width(), 0}).X - form->edtDate->ClientToScreen(TPoint{0, 0}).X;
  EXPECT_GE(right, 176 - 6) << "the button ends near the edit's right edge";
  EXPECT_LE(right, 176);
}

TEST_F(DateEditFixture, ScreenshotOfDateEdits) {
  Edit->SetDateValue(Ymd(2026, 3, 15));
  auto* disabled = Make(Bounds(10, 40, 120, 21));
  disabled->SetDateValue(Ymd(2024, 2, 29));
  // Disabled last, because Make gives the edit the focus while it is still enabled.
  disabled->SetEnabled(false);
  auto* blank = Make(Bounds(10, 70, 120, 21));
  blank->SetBlanksChar('_');
  Application->ProcessMessages();
  Shot("date_edits");
  // The calendar page glyph: its red top in the enabled button, gray in the disabled one.
  auto glyphPixels = [&](TDateEdit* e, unsigned Colour) {
    // Counts the pixels of one exact colour over the whole button, so the check does not depend on
    // where the glyph is drawn.
    int n = 0;
    TEditButton* b = e->Button();
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        if (HexOf(Pixel(b, x, y)) == Colour) ++n;
    return n;
  };
  EXPECT_GT(glyphPixels(Edit, 0xC00000u), 10);
  EXPECT_EQ(glyphPixels(disabled, 0xC00000u), 0) << "the disabled image is the second one";
  EXPECT_GT(glyphPixels(disabled, 0x808080u), 10);
}

TEST(DateEditClasses, EveryDeclaredDefaultIsWhatANewControlHolds) {
  TDateScope dates;
  RegisterDateEditControls();
  auto* form = new TForm(Application);
  // Frees the form on each way out, including an ASSERT that ends the test inside the loop.
  TScopeExit free([&] { delete form; });
  int checked = 0;
  for (const char* name : {"TDateEdit", "TRxSpeedButton", "TRxTimerSpeedButton", "TRxCalendar"}) {
    TClass c = FindClass(name);
    ASSERT_NE(c, nullptr) << name << " is registered for layouts";
    // A fresh object with nothing set shows what its constructor leaves. Writing a layout skips
    // values equal to the declared default, so a control that starts with another value would come
    // back changed.
    TObject* o = c->Create(form);
    for (const TPropInfo* p : c->Properties())
      // The date edit's two images differ from the declared 1 on purpose: layouts carry
      // "NumGlyphs = 2", and reading it back gives the same two.
      if (p->Writable() && p->IsOrdinal() && p->HasDefault && !(String(name) == "TDateEdit" && p->Name == "NumGlyphs")) {
        ++checked;
        EXPECT_EQ(p->Access->GetOrd(o), p->OrdDefault) << name << "." << p->Name;
      }
    // Deleted while the form that owns it is still alive, before the next class is tried.
    delete o;
  }
  // Guards against a pass that compared nothing, for example if the property lists came back
  // empty.
  EXPECT_GT(checked, 60);
}
