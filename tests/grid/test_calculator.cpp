// The drop-down calculator: its layout, every key, the equals button's caption and the pop-up
// that hands the value back to the edit that opened it.
#include "grid/CalculatorEh.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "gui/Application.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The form owns the calculator, so deleting the form frees both. Keys and clicks are sent with
// Perform, which runs the handler before it returns, so the display can be read straight after.
class Calculator : public ::testing::Test {
protected:
  void SetUp() override {
    Form = new TForm(nullptr);
    Calc = new TCalculatorEh(Form);
    Calc->SetParent(Form);
  }
  void TearDown() override { delete Form; }
  // Types the keys as characters; "\b" is Backspace.
  void Type(const String& Keys) {
    // The cast keeps a byte above 127 from being sign-extended into a huge WPARAM.
    for (char c : Keys) Calc->Perform(WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  // Presses and releases at the button's centre, but sends the messages to the calculator in its
  // own client coordinates, so finding the button under the point is tested too. A missing name
  // ends only this helper; the calling test goes on.
  void ClickButton(const String& Name) {
    TSpeedButtonEh* b = Calc->Button(Name);
    ASSERT_NE(b, nullptr) << Name;
    LPARAM at = MakeLParam(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
    Calc->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    Calc->Perform(WM_LBUTTONUP, 0, at);
  }
  TForm* Form = nullptr;
  TCalculatorEh* Calc = nullptr;
};

TEST_F(Calculator, TheLayoutGivesTwentyTwoKeysWithTheirTagsScaledByTheTextHeight) {
  struct TKey {
    const char* Name;
    Char Key;
    int Left, Top, Width, Height;
  };
  // Positions are in the layout's unscaled units. Columns are 29 apart (27 wide and a gap of 2)
  // and rows 24 (22 and 2). C spans two rows, 22 + 2 + 22 = 46, and the equals button two columns,
  // 27 + 2 + 27 = 56. Key 8 is Backspace.
  const TKey keys[] = {
      {"SpeedButton1", U'7', 6, 29, 27, 22},    {"SpeedButton12", U'8', 35, 29, 27, 22},
      {"SpeedButton11", U'9', 64, 29, 27, 22},  {"SpeedButton16", U'/', 93, 29, 27, 22},
      {"SpeedButton20", U'S', 122, 29, 27, 22}, {"SpeedButton23", U'C', 151, 29, 27, 46},
      {"SpeedButton10", U'4', 6, 53, 27, 22},   {"SpeedButton9", U'5', 35, 53, 27, 22},
      {"SpeedButton8", U'6', 64, 53, 27, 22},   {"SpeedButton15", U'*', 93, 53, 27, 22},
      {"SpeedButton19", U'%', 122, 53, 27, 22}, {"SpeedButton7", U'1', 6, 77, 27, 22},
      {"SpeedButton6", U'2', 35, 77, 27, 22},   {"SpeedButton5", U'3', 64, 77, 27, 22},
      {"SpeedButton14", U'-', 93, 77, 27, 22},  {"SpeedButton18", U'R', 122, 77, 27, 22},
      {"SpeedButton22", 8, 151, 77, 27, 22},    {"SpeedButton4", U'0', 6, 101, 27, 22},
      {"SpeedButton3", U'I', 35, 101, 27, 22},  {"SpeedButton2", U'.', 64, 101, 27, 22},
      {"SpeedButton13", U'+', 93, 101, 27, 22}, {"spEqual", U'=', 122, 101, 56, 22},
  };
  int buttons = 0;
  // Counts the buttons among the components, so one that the table does not list fails the test as
  // well.
  for (int i = 0; i < Calc->ComponentCount(); ++i)
    if (dynamic_cast<TSpeedButtonEh*>(Calc->Components(i))) ++buttons;
  EXPECT_EQ(buttons, 22);
  ASSERT_GT(Calc->TextHeight(), 0);
  // The canvas must carry the calculator's font before "0" is measured, or the scale would be that
  // of another font.
  Calc->Canvas()->Font()->Assign(Calc->Font());
  const int now = Calc->Canvas()->TextHeight("0"), stored = Calc->TextHeight();
  // Scales by the ratio of the current text height to the stored one, rounded to the nearest: with
  // 13 stored and 16 now, 27 becomes 33.
  auto scaled = [&](int v) { return MulDiv(v, now, stored); };
  for (const TKey& k : keys) {
    SCOPED_TRACE(k.Name);
    TSpeedButtonEh* b = Calc->Button(k.Name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TCalculatorEh::KeyOfTag(static_cast<int>(b->Tag())), k.Key);
    EXPECT_EQ(b->BoundsRect(), Bounds(scaled(k.Left), scaled(k.Top), scaled(k.Width), scaled(k.Height)));
    EXPECT_EQ(b->Style(), ebsGlyphEh);
    EXPECT_TRUE(b->Active());
    EXPECT_TRUE(b->Flat());
  }
  // A tag that stands for no key gives character 0.
  EXPECT_EQ(TCalculatorEh::KeyOfTag(0), Char(0));
  EXPECT_EQ(TCalculatorEh::KeyOfTag(12), Char(0));
  EXPECT_EQ(Calc->DisplayText(), "0");
  EXPECT_EQ(Calc->EqualsCaption(), "确定") << "the layout's caption is replaced at once";
  // The client area ends 6 units right of the last column, 151 + 27 + 6 = 184, and 4 below the
  // last row, 101 + 22 + 4 = 127.
  EXPECT_EQ(Calc->ClientWidth(), scaled(184));
  EXPECT_EQ(Calc->ClientHeight(), scaled(127));
  EXPECT_EQ(Calc->Display()->Alignment(), taRightJustify);
}

// The equals button reads "=" while an operation waits with its second operand typed, and "确定"
// otherwise: "2+3=+" still shows "确定", and only the 4 after it brings "=" back.
TEST_F(Calculator, KeySequences) {
  struct TCase {
    const char* Keys;
    const char* Display;
    const char* Equals;
  };
  const TCase cases[] = {
      {"2+3=", "5", "确定"},
      {"2+3", "3", "="},
      {"2+3==", "5", "确定"},
      {"200+10%", "220", "确定"},
      {"200-10%", "180", "确定"},
      {"200*10%", "20", "确定"},
      {"200/10%", "2000", "确定"},
      {"2+*3=", "6", "确定"},  // a second operator only replaces the first
      {"7*6\r", "42", "确定"},
      {"5/0=", "错误", "确定"},
      {"5/0=7+2", "错误", "确定"},
      {"5/0=C", "0", "确定"},
      {"0R", "错误", "确定"},
      {"4R", "0.25", "确定"},
      {"4IS", "错误", "确定"},
      {"9S", "3", "确定"},
      {"1234567890123456", "123456789012345", "确定"},
      {"5I1234567890123456", "-512345678901234", "确定"},
      {"5I\b", "0", "确定"},
      {"12\b", "1", "确定"},
      {"9\b", "0", "确定"},
      {".5", "0.5", "确定"},
      {"1..2", "1.2", "确定"},
      {"00007", "7", "确定"},
      {"3+4c", "0", "确定"},
      {"3+4\x1b", "0", "确定"},
      {"1/3=", "0.333333333333333", "确定"},
      {"2+3=+", "5", "确定"},
      {"2+3=+4", "4", "="},
      {"I", "0", "确定"},
      {"2.5I", "-2.5", "确定"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    // Each case needs a fresh start: after one that ends in an error, digits and operators alone
    // would change nothing.
    Calc->Reset();
    Type(c.Keys);
    EXPECT_EQ(Calc->DisplayText(), c.Display);
    EXPECT_EQ(Calc->EqualsCaption(), c.Equals);
  }
}

TEST_F(Calculator, TheErrorStateIsLeftOnlyByCOrDelete) {
  Type("5/0=");
  ASSERT_EQ(Calc->State(), csErrorEh);
  EXPECT_EQ(Calc->DisplayValue(), 0);
  // Digits, operators, functions, the point and Backspace must all be ignored, and so must the
  // wheel.
  Type("123+=RSI.\b");
  Calc->Perform(WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
  EXPECT_EQ(Calc->DisplayText(), "错误");
  // Delete comes as a key press because it produces no character message.
  Calc->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Calc->DisplayText(), "0");
  EXPECT_EQ(Calc->State(), csReadyEh);
}

TEST_F(Calculator, ButtonsWheelAndClipboard) {
  // The digits in the names are not the keys: these four are 1, +, 2 and =, which gives 3.
  for (const char* b : {"SpeedButton7", "SpeedButton13", "SpeedButton6", "spEqual"}) ClickButton(b);
  EXPECT_EQ(Calc->DisplayText(), "3");
  Calc->Perform(WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
  EXPECT_EQ(Calc->DisplayText(), "4");
  // A delta of -240 is two notches, yet the value drops only from 4 to 3: the direction counts,
  // not the distance. The mask cuts the negative number to the 16 bits that its half of the
  // parameter holds.
  Calc->Perform(WM_MOUSEWHEEL, MakeWParam(0, WPARAM(-240) & 0xFFFF), 0);
  EXPECT_EQ(Calc->DisplayText(), "3");

  // Characters 3 and 22 are Ctrl+C and Ctrl+V. Pasting ignores blanks around the number; text that
  // is no number raises an error and leaves the display as it was.
  Type("\x03");
  EXPECT_EQ(Clipboard()->AsText(), "3");
  Clipboard()->SetAsText("  42.5 ");
  Type("\x16");
  EXPECT_EQ(Calc->DisplayText(), "42.5");
  Clipboard()->SetAsText("abc");
  EXPECT_THROW(Calc->ApplyKey(22), EConvertError);
  EXPECT_EQ(Calc->DisplayText(), "42.5");
}

TEST_F(Calculator, ASingleBorderIsASunkenEdge) {
  Calc->HandleNeeded();
  TRect plain = Calc->NonClientMargins();
  EXPECT_EQ(plain, TRect{});
  int w = Calc->Width();
  Calc->SetBorderStyle(bsSingle);
  EXPECT_EQ(Calc->NonClientMargins(), (TRect{2, 2, 2, 2}));
  // The border takes 2 pixels on each side, so the outer width grows by 4 while the client area
  // keeps its size.
  EXPECT_EQ(Calc->Width(), w + 4) << "auto-size keeps the client area";
}

// ================================================================ the pop-up

// An edit that opens the calculator and takes its value when it closes accepting.
class TCalcEdit : public TEdit, public IDropDownOwnerEh {
public:
  using TEdit::TEdit;
  std::vector<bool> Closes;
  TPopupCalculatorEh* Popup = nullptr;
  // Logs each close request with its answer before deciding, so the tests also see the refused
  // ones. An error value is not numeric, and the edit then keeps its old text.
  void CloseDropDown(bool Accept) override {
    Closes.push_back(Accept);
    if (!Accept || !Popup) return;
    Variant v = Popup->GetDropDownValue();
    if (VarIsNumeric(v)) SetText(FloatToStr(v.AsDouble()));
  }
};

class PopupCalculator : public ::testing::Test {
protected:
  void SetUp() override {
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Edit = new TCalcEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 120, 21);
    // The edit owns the pop-up, and it is through this owner that the pop-up reports its closing.
    // Deleting the form frees the edit and the pop-up with it.
    Popup = new TPopupCalculatorEh(Edit);
    Edit->Popup = Popup;
  }
  void TearDown() override { delete Form; }
  void Type(const String& Keys) {
    for (char c : Keys) Popup->Perform(WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  TForm* Form = nullptr;
  TCalcEdit* Edit = nullptr;
  TPopupCalculatorEh* Popup = nullptr;
};

// Enter and "=" do the same thing, and what that is depends on the caption. With 2 + 3 pending
// they calculate and the edit hears nothing; once the caption is "确定" each of them asks the owner
// to close accepting.
TEST_F(PopupCalculator, EnterUnderOkAcceptsAndTheEditTakesTheValue) {
  Edit->SetText("2");
  Popup->SetDropDownValue(Variant(StrToFloat(Edit->Text())));
  EXPECT_EQ(Popup->DisplayText(), "2");
  Type("+3");
  EXPECT_FALSE(Popup->CanCloseOnEnter());
  Type("=");  // under "=" it calculates
  EXPECT_TRUE(Edit->Closes.empty());
  EXPECT_EQ(Popup->DisplayText(), "5");
  EXPECT_EQ(Popup->EqualsCaption(), "确定");
  EXPECT_TRUE(Popup->CanCloseOnEnter());
  Type("\r");
  ASSERT_EQ(Edit->Closes, (std::vector<bool>{true}));
  EXPECT_EQ(Edit->Text(), "5");
  Type("=");
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{true, true}));
}

TEST_F(PopupCalculator, EscapeTheDeferredCloseAndSpecialKeysClose) {
  Word esc = VK_ESCAPE;
  Popup->Perform(WM_KEYDOWN, esc, 0);
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{false}));
  // The posted message has no effect until the queue is processed; it then closes without
  // accepting, as Escape does.
  PostMessage(Popup->Handle(), WM_USER + 101, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{false, false}));
  // The result 1 claims the key for the pop-up. Return and Escape close at once, accepting and
  // refusing; Tab is answered with 0 and adds no close.
  EXPECT_EQ(Popup->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 1);
  EXPECT_EQ(Popup->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  EXPECT_EQ(Edit->Closes, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(Popup->Perform(CM_WANTSPECIALKEY, VK_TAB, 0), 0);
  EXPECT_EQ(Popup->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_FALSE(Popup->CanFocus());

  // Without an owner that closes drop-downs nothing is called.
  TPopupCalculatorEh loose(nullptr);
  loose.Perform(WM_KEYDOWN, esc, 0);
  loose.ApplyKey(13);
}

TEST_F(PopupCalculator, AnErrorIsReadBackAsAnErrorAndNotTaken) {
  Edit->SetText("7");
  Popup->SetDropDownValue(Variant(5.0));
  Type("/0=");
  EXPECT_TRUE(VarIsType(Popup->GetDropDownValue(), varError));
  Type("123+");
  EXPECT_EQ(Popup->DisplayText(), "错误") << "only C leaves the error state";
  // Enter closes accepting even in the error state, so it is the edit that must turn the value
  // down.
  Popup->ApplyKey(13);
  EXPECT_EQ(Edit->Closes, std::vector<bool>{true});
  EXPECT_EQ(Edit->Text(), "7") << "the edit does not take an error";
  // A new value also ends the error state, and Null counts as 0.
  Popup->SetDropDownValue(Null());
  EXPECT_EQ(Popup->DisplayText(), "0");
  EXPECT_EQ(Popup->GetDropDownValue(), Variant(0.0));
}

TEST_F(PopupCalculator, APopupWindowWithARaisedFrameAndFlatButtonsToChoose) {
  Popup->HandleNeeded();
  EXPECT_TRUE(Popup->WindowStyle() & WS_POPUP);
  EXPECT_TRUE(Popup->WindowExStyle() & WS_EX_TOOLWINDOW);
  EXPECT_EQ(Popup->NonClientMargins(), (TRect{2, 2, 2, 2}));
  EXPECT_EQ(Popup->Width(), Popup->ClientWidth() + 4);
  EXPECT_EQ(Popup->Height(), Popup->ClientHeight() + 4);
  EXPECT_TRUE(Popup->GetFlatButtons());
  Popup->SetFlatButtons(false);
  EXPECT_FALSE(Popup->GetFlatButtons());
  // The setting must reach every button the pop-up owns, not only its own property.
  for (int i = 0; i < Popup->ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButtonEh*>(Popup->Components(i))) { EXPECT_FALSE(b->Flat()) << b->Name(); }
}

}  // namespace
