// The calculator editor on a shown form: text and value, display formats, typing, paste,
// validation, the popup calculator opened by F4 or its button and closed by its keys, and a
// test window loaded from a layout shaped like the legacy record dialogs.
#include "StdTestUtil.h"

#include "core/ClassBuilder.h"
#include "core/LayoutText.h"
#include "core/Scope.h"
#include "core/SysUtils.h"
#include "editors/cxCalc.h"
#include "editors/cxCanvas.h"
#include "editors/cxControlUtils.h"
#include "editors/cxEditProperties.h"
#include "editors/cxEditStyles.h"
#include "gui/Window.h"

#include <QtGui/QPainter>

using stdtest::Type;
using guitest::TypeKey;

namespace {

// Drives a TcxCalcEdit with keys, clicks and direct calls, and compares the text shown with the
// value behind it and, where input is refused, with the number of beeps. Keys go to whatever has
// the focus: after Focus the fixture's Chars types into the editor, after Open into the
// calculator. Leave moves the focus to a plain edit, which makes the editor validate and reformat
// its text. Opening and closing the popup need queued messages to run, so the helpers pump before
// a test looks at the result. The tests without the fixture check the properties alone, a form
// read from layout text, and the class registration.
struct CalcEditForm : stdtest::FormFixture {
  TcxCalcEdit* Ed = nullptr;
  TEdit* Other = nullptr;
  stdtest::TBeepCounter Beeps;

  void SetUp() override {
    FormFixture::SetUp();
    Ed = Add<TcxCalcEdit>(Rect(10, 10, 130, 31));
    Other = Add<TEdit>(Rect(10, 150, 110, 171));
    Application->ProcessMessages();
  }
  void TearDown() override {
    // Dismissing a popup can take it out of the list of open ones, so the loop walks a copy. It
    // runs before the base's teardown, while the form and the editor are still there.
    for (TcxCustomPopupWindow* p : std::vector<TcxCustomPopupWindow*>(OpenPopupWindows())) p->DismissPopup();
    FormFixture::TearDown();
  }
  TcxCalcEditProperties* P() { return Ed->Properties(); }
  void Pump() {
    // One round is not enough where handling a message posts another, so three are run.
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  }
  void Focus() {
    Ed->SetFocus();
    Pump();
  }
  void Leave() {
    Other->SetFocus();
    Pump();
  }
  void Open() {
    TypeKey(Qt::Key_F4);
    Pump();
  }
  // Turns a character into a key press that carries both the key code and the text. The last
  // branch serves more than digits: Qt's codes for digits and capital letters equal their ASCII
  // codes, so 'C' gives Key_0 + 19, which is Key_C. A lower-case letter needs a branch of its own,
  // as 'e' and 'a' have.
  void Char(char c) {
    const int key = c == '+' ? Qt::Key_Plus : c == '=' ? Qt::Key_Equal : c == '*' ? Qt::Key_Asterisk
                    : c == '/' ? Qt::Key_Slash : c == '.' ? Qt::Key_Period : c == '-' ? Qt::Key_Minus
                    : c == 'e' ? Qt::Key_E : c == 'a' ? Qt::Key_A : Qt::Key_0 + (c - '0');
    TypeKey(key, c == '+' || c == '*' ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c)));
  }
  void Chars(const char* s) {
    for (; *s; ++s) Char(*s);
    Pump();
  }
};

TEST_F(CalcEditForm, ANewEditorShowsZeroAndTextWritesAndReadsNumbers) {
  EXPECT_EQ(Ed->Text(), "0");
  EXPECT_EQ(VarToStr(Ed->EditValue()), "0");
  struct Case {
    const char* Text;
    const char* Shown;
    double Value;
    bool Null;
  } cases[] = {{"2500.5", "2500.5", 2500.5, false},
               {"-3", "-3", -3, false},
               {"", "", 0, true},
               {"  ", "  ", 0, true},
               {"1e3", "1e3", 1000, false}};
  // Text set from code is kept as given, even where the number would be written differently: "1e3"
  // stays "1e3" with the value 1000. Empty and blank texts make EditValue null, while Value still
  // reads as 0, so only EditValue can tell "no amount" from zero.
  for (const Case& c : cases) {
    Ed->SetText(c.Text);
    EXPECT_EQ(Ed->Text(), c.Shown) << c.Text;
    EXPECT_DOUBLE_EQ(double(Ed->Value()), c.Value) << c.Text;
    EXPECT_EQ(VarIsNull(Ed->EditValue()), c.Null) << c.Text;
  }
  Ed->SetValue(12.25);
  EXPECT_EQ(Ed->Text(), "12.25");
}

TEST_F(CalcEditForm, LeavingReformatsWithThousandSeparatorsOrTheDisplayFormat) {
  // The separators are put in on leaving: "1234.5" set with the focus becomes "1,234.5" once the
  // focus is gone.
  P()->SetUseThousandSeparator(true);
  Focus();
  Ed->SetText("1234.5");
  Leave();
  EXPECT_EQ(Ed->Text(), "1,234.5");
  EXPECT_DOUBLE_EQ(double(Ed->Value()), 1234.5);
  // Back in the editor the separators stay readable as the same number.
  Focus();
  EXPECT_DOUBLE_EQ(double(Ed->Value()), 1234.5);
  Leave();

  P()->SetUseThousandSeparator(false);
  P()->SetDisplayFormat("0.00");
  Focus();
  EXPECT_EQ(Ed->Text(), "1234.5") << "the display format applies only without the focus";
  Leave();
  EXPECT_EQ(Ed->Text(), "1234.50");

  Focus();
  // An empty amount stays empty under the format "0.00" and does not turn into a formatted zero.
  Ed->SetText("");
  Leave();
  EXPECT_EQ(Ed->Text(), "");
  EXPECT_TRUE(VarIsNull(Ed->EditValue()));
  EXPECT_EQ(Ed->Value(), 0);
}

TEST(CalcEditProperties, PrecisionAndTheScientificMantissa) {
  TcxCalcEditProperties p(nullptr);
  EXPECT_EQ(p.Precision(), 15);
  EXPECT_FALSE(p.PrecisionStored());
  p.SetPrecision(15);
  EXPECT_TRUE(p.PrecisionStored()) << "setting the default still marks it given";
  // Values above 15 are cut back to 15, so 20 reads as 15.
  p.SetPrecision(20);
  EXPECT_EQ(p.Precision(), 15);
  TcxCalcEditProperties copy(nullptr);
  // Assign copies whether a precision was given, not just the number. Copying from p marks the
  // copy as given, and copying from a fresh object takes the mark away again.
  copy.Assign(&p);
  EXPECT_TRUE(copy.PrecisionStored());
  TcxCalcEditProperties fresh(nullptr);
  copy.Assign(&fresh);
  EXPECT_FALSE(copy.PrecisionStored()) << "an unassigned precision is not carried over";

  struct Case {
    double Value;
    bool Scientific, Thousands;
    int Precision;
    const char* Shown;
  } cases[] = {
      {12345, true, false, 15, "1.2345E+4"},
      {2, true, false, 15, "2E+0"},
      {-0.000125, true, false, 15, "-1.25E-4"},
      {1234567.5, false, true, 15, "1,234,567.5"},
      {1234567.5, true, true, 15, "1.2345675E+6"},
      {1.0 / 3, false, false, 0, "0.333333333333333"},
      {1.0 / 3, false, false, 4, "0.3333"},
  };
  // Where both formats are on, the scientific one wins: 1234567.5 shows as 1.2345675E+6 without
  // separators. A precision of 0 gives 15 digits, as the row for 1/3 shows, and 4 cuts the same
  // value to 0.3333.
  for (const Case& c : cases) {
    TcxCalcEditProperties q(nullptr);
    q.SetScientificFormat(c.Scientific);
    q.SetUseThousandSeparator(c.Thousands);
    q.SetPrecision(Byte(c.Precision));
    Variant shown;
    q.PrepareDisplayValue(c.Value, shown, true);
    EXPECT_EQ(VarToStr(shown), c.Shown) << c.Value;
  }
}

TEST_F(CalcEditForm, TypingKeepsTheTextANumberOrTheStartOfOne) {
  struct Case {
    const char* Start;
    const char* Typed;
    const char* Result;
    int Beeps;
  } cases[] = {
      {"12", ".", "12.", 0},  {"12.", ".", "12.", 1},  {"", "-", "-", 0},     {"5", "a", "5", 1},
      {"", "1e5", "1e5", 0},  {"", "-.5", "-.5", 0},   {"", "e", "", 1},      {"1e5", "-", "1e5", 1},
      {"", "1e999", "1e99", 1}, {"3", "--", "3", 2},
  };
  Focus();
  // A key is judged by the text it would produce, and a refused one beeps and changes nothing. "-"
  // and "12." pass as beginnings of a number, a second point does not. In "1e999" the third
  // exponent digit is refused, which leaves "1e99" and one beep; "--" after "3" is refused twice.
  for (const Case& c : cases) {
    Ed->SetText(c.Start);
    // The caret is put at the end with nothing selected, so the typed characters are added to the
    // start text instead of replacing it.
    Ed->SetSelStart(int(String(c.Start).size()));
    Ed->SetSelLength(0);
    // Reset after the text and the caret are set, so that only the typed keys are counted.
    Beeps.Count = 0;
    Chars(c.Typed);
    EXPECT_EQ(Ed->Text(), c.Result) << c.Start << " + " << c.Typed;
    EXPECT_EQ(Beeps.Count, c.Beeps) << c.Start << " + " << c.Typed;
  }
  // A selection is replaced by what is typed.
  Ed->SetText("123");
  // With everything selected the text to judge is "-" alone, which is allowed; behind a digit the
  // same key is refused, as the row starting with "3" shows.
  Ed->SetSelStart(0);
  Ed->SetSelLength(3);
  Chars("-");
  EXPECT_EQ(Ed->Text(), "-");
}

// The dialogs' round: an amount typed, taken by the exit and read back, the editor cleared by
// Text, and an amount typed again. Each typing must reach the value, not only the first.
TEST_F(CalcEditForm, EveryAmountTypedIsTakenNotOnlyTheFirst) {
  const char* const clears[] = {"0", ""};
  for (const char* cleared : clears) {
    SCOPED_TRACE(String("cleared to \"") + cleared + "\"");
    // The repeated 7 matters: after the clearing, an amount equal to the one before must still be
    // taken as a new one.
    for (const char* typed : {"7", "7", "35"}) {
      Focus();
      // Selecting everything lets the first typed character replace the "0" left by a new editor
      // or by the clearing.
      Ed->SetSelStart(0);
      Ed->SetSelLength(int(Ed->Text().size()));
      Chars(typed);
      Leave();
      EXPECT_EQ(Ed->Text(), typed);
      EXPECT_EQ(VarToStr(Ed->EditValue()), typed);
      // The clearing happens while the other edit has the focus, so the editor gets it from code
      // and not as typing.
      Ed->SetText(cleared);
      EXPECT_EQ(Ed->Text(), cleared);
    }
  }
  // Typing after Enter validated the text in place is taken too.
  Focus();
  // The last round of the loop cleared the editor to an empty text, so "12" is all it holds here.
  Chars("12");
  // Enter validates without moving the focus. The "3" is then added to the text already validated,
  // and leaving has to validate once more to get 123.
  TypeKey(Qt::Key_Return);
  Pump();
  Chars("3");
  Leave();
  EXPECT_EQ(Ed->Text(), "123");
  EXPECT_EQ(VarToStr(Ed->EditValue()), "123");
}

TEST_F(CalcEditForm, PastingTakesANumberAndLeavesTheAmountForAnythingElse) {
  Focus();
  Ed->SetText("100");
  // The currency sign is dropped and the number replaces the whole amount, so 100 does not remain
  // beside it.
  stdtest::SetClipboard("¥1234.5");
  Ed->ClipboardPaste();
  EXPECT_EQ(Ed->Text(), "1234.5");
  stdtest::SetClipboard("abc");
  Ed->ClipboardPaste();
  EXPECT_EQ(Ed->Text(), "1234.5");
  // The count covers both pastes: the accepted one is silent and the refused one beeps once.
  EXPECT_EQ(Beeps.Count, 1);
}

TEST_F(CalcEditForm, ATextThatIsNoNumberFailsValidationAndStays) {
  std::vector<String> shown;
  const TExceptionEvent old = Application->OnException;
  // The handler set next refers to the local list, so the old one must be back before the test
  // ends, also when it ends early.
  TScopeExit restore([&] { Application->OnException = old; });
  Application->OnException = TExceptionEvent::Lambda([&](TObject*, Exception* E) { shown.push_back(E->Message()); });
  Focus();
  Ed->SetText("abc");
  Leave();
  EXPECT_EQ(shown, std::vector<String>{"无效的输入值。 使用ESC键放弃改变"});
  EXPECT_EQ(Ed->Text(), "abc");
  EXPECT_TRUE(Ed->Focused()) << "the focus comes back";
  // Text that cannot be read as a number gives the value 0, although the text itself stays for the
  // user to correct.
  EXPECT_EQ(Ed->Value(), 0);
  // Corrected, it leaves.
  Ed->SetText("7");
  Leave();
  // Still the one message from the first attempt: the second exit raised nothing.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(Ed->Focused());
  EXPECT_DOUBLE_EQ(double(Ed->Value()), 7);
}

TEST_F(CalcEditForm, F4OpensTheCalculatorOnTheEditorsNumberAndEnterKeepsTheResult) {
  Focus();
  Ed->SetText("100");
  Open();
  ASSERT_TRUE(Ed->IsPopupOpen());
  // The popup has taken the focus, so the characters typed next reach the calculator and not the
  // editor's text.
  EXPECT_TRUE(Ed->Calculator()->Focused());
  EXPECT_EQ(Ed->Calculator()->CalcState, cstReady);
  // The calculator starts with the editor's 100 as its first operand, so "+5=" gives 105 without
  // the 100 being typed.
  Chars("+5=");
  EXPECT_EQ(Ed->Text(), "105") << "every step shows in the editor";
  TypeKey(Qt::Key_Return);
  Pump();
  EXPECT_FALSE(Ed->IsPopupOpen());
  EXPECT_EQ(Ed->LastCloseReason, pcrAccept);
  EXPECT_EQ(Ed->Text(), "105");
  Leave();
  EXPECT_DOUBLE_EQ(double(Ed->Value()), 105);

  // With QuickClose "=" itself accepts and closes.
  P()->SetQuickClose(true);
  Focus();
  Open();
  ASSERT_TRUE(Ed->IsPopupOpen());
  // This half goes on from the 105 left by the first one: 105 * 2 = 210. No closing key follows,
  // because "=" ends the popup here.
  Chars("*2=");
  EXPECT_FALSE(Ed->IsPopupOpen());
  EXPECT_EQ(Ed->LastCloseReason, pcrAccept);
  EXPECT_EQ(Ed->Text(), "210");
}

TEST_F(CalcEditForm, EscapeAndAnErrorPutBackTheAmountTheEditorHad) {
  struct Case {
    const char* Keys;
    int CloseKey;
    TcxPopupCloseReason Reason;
    int Beeps;
  } cases[] = {
      {"7", Qt::Key_Escape, pcrCancel, 0},
      {"1/0", Qt::Key_Return, pcrAccept, 2},  // the error's beep, then the refused result's
      {"1/0=", Qt::Key_F4, pcrToggle, 2},
  };
  // However the popup is closed, the editor must show 100 again. Escape discards the 7 that was
  // already visible in it, and after a division by zero even Enter, which reports pcrAccept,
  // brings the old amount back.
  for (const Case& c : cases) {
    Focus();
    Ed->SetText("100");
    Open();
    ASSERT_TRUE(Ed->IsPopupOpen()) << c.Keys;
    Beeps.Count = 0;
    Chars(c.Keys);
    TypeKey(c.CloseKey);
    Pump();
    EXPECT_FALSE(Ed->IsPopupOpen()) << c.Keys;
    EXPECT_EQ(Ed->LastCloseReason, c.Reason) << c.Keys;
    EXPECT_EQ(Ed->Text(), "100") << c.Keys;
    EXPECT_DOUBLE_EQ(double(Ed->Value()), 100) << c.Keys;
    EXPECT_EQ(Beeps.Count, c.Beeps) << c.Keys;
    // Leaving makes the editor validate, which would bring out anything of the abandoned
    // calculation still waiting to be stored.
    Leave();
    EXPECT_EQ(Ed->Text(), "100") << c.Keys;
  }
}

TEST_F(CalcEditForm, AReadOnlyEditorOpensNothing) {
  P()->SetReadOnly(true);
  Focus();
  Open();
  EXPECT_FALSE(Ed->IsPopupOpen());
  // Six pixels in from the right edge at half height is a point on the drop-down button. The same
  // click opens the popup further down, which shows that read-only stopped it here and not a
  // missed button.
  guitest::Click(Ed, {Ed->Width() - 6, Ed->Height() / 2});
  Pump();
  EXPECT_FALSE(Ed->IsPopupOpen());
  P()->SetReadOnly(false);
  guitest::Click(Ed, {Ed->Width() - 6, Ed->Height() / 2});
  Pump();
  EXPECT_TRUE(Ed->IsPopupOpen()) << "the button opens it when editing is allowed";
}

TEST_F(CalcEditForm, ThePopupCalculatorFollowsTheEditorsSettingsAndStartsCleared) {
  P()->SetBeepOnError(false);
  P()->SetPrecision(0);
  // The calculator exists before the first opening, and changes to the properties reach it at
  // once.
  EXPECT_FALSE(Ed->Calculator()->ErrorBeep);
  EXPECT_EQ(Ed->Calculator()->CalcPrecision, 15) << "0 digits means 15, as for the display";
  P()->SetPrecision(6);
  Focus();
  Ed->SetText("2");
  Open();
  Chars("/3=");
  // 2 / 3 rounded to the 6 digits set above.
  EXPECT_EQ(Ed->Text(), "0.666667");
  Chars("C");
  TypeKey(Qt::Key_M, Qt::ControlModifier);  // MS of 0 keeps the memory empty
  Chars("4");
  TypeKey(Qt::Key_P, Qt::ControlModifier);
  // Ctrl+P adds the displayed 4 to the memory, which was still empty, so the sum is 4.
  EXPECT_EQ(Ed->Calculator()->MemoryValue, 4);
  TypeKey(Qt::Key_Escape);
  Pump();
  // The calculator object is the same as before, so a memory of 4 would still be there if opening
  // did not clear it.
  Open();
  EXPECT_EQ(Ed->Calculator()->MemoryValue, 0) << "each opening clears the memory";
  // The popup has the calculator's size, laid out for the editor's font.
  const int lineHeight = 2 * ScreenCanvas()->FontLineHeight(Ed->ActiveEditStyle()->VisibleFont());
  EXPECT_EQ(Ed->Calculator()->KeyHeight, lineHeight);
  EXPECT_EQ(Ed->Calculator()->ClientWidth(), Ed->Calculator()->CalcClientWidth);
}

// While the calculator is open each step rewrites the editor's text; a shorter one (CE after
// eight digits) must not leave the old digits painted after it.
TEST_F(CalcEditForm, AShorterTextFromTheCalculatorLeavesNoOldDigitsPainted) {
  Focus();
  Ed->SetText("12345678");
  Pump();
  Open();
  ASSERT_TRUE(Ed->IsPopupOpen());
  // Delete in the calculator clears the entry, which shortens the editor's text from eight digits
  // to "0" in a single step.
  TypeKey(Qt::Key_Delete);
  Pump();
  ASSERT_EQ(Ed->Text(), "0");
  // The text is painted by the hosted inner control, so that widget is grabbed rather than the
  // editor around it.
  TWinControl* inner = Ed->InnerEdit()->HostedControl();
  const QImage img = guitest::WidgetOf(inner)->grab().toImage();
  // Right of the "0": the editor's background only, no dark pixels of digits.
  int dark = 0;
  // The scan starts at x 12 to pass over the "0" itself; the old digits would have reached further
  // right.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 12; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)).lightness() < 128) ++dark;
  EXPECT_EQ(dark, 0);
}

TEST_F(CalcEditForm, ScreenshotOfTheOpenCalculator) {
  Focus();
  Ed->SetText("1234.5");
  Open();
  ASSERT_TRUE(Ed->IsPopupOpen());
  TcxCustomEditPopupWindow* popup = Ed->PopupForm();
  // The form and the popup on one picture, each at its place on the screen.
  QImage formImg = Grab();
  QImage popupImg = guitest::WidgetOf(popup)->grab().toImage();
  const TPoint formAt = Form->ClientToScreen({0, 0});
  const TPoint popupAt = popup->ClientToScreen({0, 0});
  // The picture must reach as far as the form or the popup, whichever ends later, so the popup's
  // offset from the form is added to its own size.
  QImage all(std::max(formImg.width(), popupAt.X - formAt.X + popupImg.width()),
             std::max(formImg.height(), popupAt.Y - formAt.Y + popupImg.height()), QImage::Format_RGB32);
  all.fill(Qt::white);
  QPainter painter(&all);
  painter.drawImage(0, 0, formImg);
  painter.drawImage(popupAt.X - formAt.X, popupAt.Y - formAt.Y, popupImg);
  painter.end();
  QDir().mkpath("screens");
  ASSERT_TRUE(all.save("screens/calc_edit_open.png"));
  // The popup sits below the editor and shows the keys: the "=" key's red caption is there.
  EXPECT_GE(popupAt.Y, Ed->ClientToScreen({0, Ed->Height()}).Y - 1);
  // The key's bounds are in the calculator's client coordinates. Each point goes through the
  // screen and back by the popup's origin to find its pixel in the popup's picture.
  const TRect eq = Ed->Calculator()->Keys[ckEquals].Bounds;
  bool red = false;
  // Two pixels are left out on each side to keep the key's edge out of the search, and both loops
  // stop at the first red pixel.
  for (int y = eq.Top + 2; y < eq.Bottom - 2 && !red; ++y)
    for (int x = eq.Left + 2; x < eq.Right - 2 && !red; ++x) {
      const TPoint p = Ed->Calculator()->ClientToScreen({x, y});
      const QColor c(popupImg.pixel(p.X - popupAt.X, p.Y - popupAt.Y));
      red = c.red() > 150 && c.green() < 100 && c.blue() < 100;
    }
  EXPECT_TRUE(red);
}

// ================================================================ a legacy record window

class TCalcLegacyForm : public TForm {
  KELM_CLASS(TCalcLegacyForm, TForm)
public:
  using TForm::TForm;
  // Both pointers start as null and are filled when the layout is read, by the names published
  // below.
  TcxCalcEdit* Edit_HTmoney = nullptr;
  TcxCalcEdit* Edit_bgmoney = nullptr;
};

// The amounts are written with a long row of zeros, which must load as a plain "0". No Properties
// entry is given, and the check at the end of the test relies on that.
const char* const kCalcLegacyLayout =
    "object CalcLegacyForm: TCalcLegacyForm\n"
    "  Left = 40\n"
    "  Top = 40\n"
    "  BorderStyle = bsNone\n"
    "  ClientHeight = 200\n"
    "  ClientWidth = 320\n"
    "  object Edit_HTmoney: TcxCalcEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    EditValue = 0.000000000000000000\n"
    "    Style.BorderStyle = ebs3D\n"
    "    Style.ButtonStyle = bts3D\n"
    "    TabOrder = 0\n"
    "    Width = 121\n"
    "  end\n"
    "  object Edit_bgmoney: TcxCalcEdit\n"
    "    Left = 10\n"
    "    Top = 40\n"
    "    EditValue = 0.000000000000000000\n"
    "    Style.BorderStyle = ebs3D\n"
    "    Style.ButtonStyle = bts3D\n"
    "    TabOrder = 1\n"
    "    Width = 121\n"
    "  end\n"
    "end\n";

}  // namespace

// The published names must match the object names in the layout text, since that is how a loaded
// editor finds its field.
KELM_PUBLISH(TCalcLegacyForm) {
  b.Field("Edit_HTmoney", &TCalcLegacyForm::Edit_HTmoney);
  b.Field("Edit_bgmoney", &TCalcLegacyForm::Edit_bgmoney);
}

TEST(CalcEditLegacyWindow, AmountsLoadAsZeroTakeNumbersAsTextAndTakeTheCalculatorsResult) {
  auto* form = new TCalcLegacyForm(Application);
  // Runs on every way out, including a failed ASSERT. Popups are closed while their editors still
  // exist, then the form is deleted, and the last message round handles what that left in the
  // queue.
  TScopeExit free([&] {
    for (TcxCustomPopupWindow* p : std::vector<TcxCustomPopupWindow*>(OpenPopupWindows())) p->DismissPopup();
    delete form;
    Application->ProcessMessages();
  });
  ReadComponentFromText(form, kCalcLegacyLayout);
  form->Show();
  Application->ProcessMessages();
  TcxCalcEdit* money = form->Edit_HTmoney;
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->Text(), "0");
  EXPECT_EQ(money->Style()->BorderStyle(), ebs3D);
  EXPECT_EQ(money->Style()->ButtonStyle(), bts3D);
  EXPECT_EQ(StrToFloat(form->Edit_bgmoney->Text()), 0);
  money->SetText("2500.5");
  EXPECT_EQ(money->Text(), "2500.5");
  EXPECT_EQ(StrToFloat(money->Text()), 2500.5L);

  // Through the keyboard: the calculator opens on F4 and its result stays.
  money->SetFocus();
  Application->ProcessMessages();
  TypeKey(Qt::Key_F4);
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  ASSERT_TRUE(money->IsPopupOpen());
  TypeKey(Qt::Key_Asterisk, Qt::ShiftModifier, "*");
  TypeKey(Qt::Key_2, Qt::NoModifier, "2");
  // No "=" is typed: Enter finishes the pending 2500.5 * 2 and accepts the result in one step.
  TypeKey(Qt::Key_Return);
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  EXPECT_FALSE(money->IsPopupOpen());
  // Moving to the second editor makes the first validate and reformat, so 5001 is checked as the
  // amount that stays and not just as the calculator's last display.
  form->Edit_bgmoney->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(money->Text(), "5001");
  EXPECT_EQ(StrToFloat(money->Text()), 5001);
  // Nothing but what the layout gave is written back.
  const String text = WriteComponentToText(form);
  // The layout sets no properties, so a "Properties." entry in the output would mean that a
  // default, or something changed by using the editor, had been written as if it were given.
  EXPECT_EQ(text.find("Properties."), String::npos) << text;
}

TEST(CalcEditRegistration, TheEditorIsRegisteredForLayoutsAndTheRepository) {
  EXPECT_EQ(FindClass("TcxCalcEdit"), TcxCalcEdit::StaticClass());
  const int i = EditPropertiesRegistry()->IndexOfClass(TcxCalcEditProperties::StaticClass());
  // The index is used to read the description next, so a class that was not found has to stop the
  // test here.
  ASSERT_GE(i, 0);
  EXPECT_EQ(EditPropertiesRegistry()->Descriptions(i), "CalcEdit|Represents an edit control with a dropdown calculator window");
  // The properties are created without an owner or an editor, so what follows are the defaults of
  // the class itself.
  TcxCalcEditProperties p(nullptr);
  EXPECT_EQ(p.GetEditorClass(), TcxCalcEdit::StaticClass());
  EXPECT_FALSE(p.PopupSizeable());
  EXPECT_FALSE(p.ImmediateDropDown());
  EXPECT_TRUE(p.BeepOnError());
}
