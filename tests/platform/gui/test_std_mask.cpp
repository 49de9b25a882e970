// The masked edit: typing into the positions of a mask, the cursor over literals, deleting,
// pasting and the validation when the focus leaves.
#include "StdTestUtil.h"

#include "gui/MaskEdit.h"

using namespace guitest;
using namespace stdtest;

namespace {

// Drives a masked edit with simulated keys, edit messages and clipboard text, and compares the
// shown text, the stored text and the cursor after each step. SetUp focuses the edit and pumps the
// messages before it attaches the log, so the log counts only what a test causes itself. A second,
// plain edit is there to take the focus away, which is what starts the validation. Expected dates
// pass through DateText, so the results hold for whichever date separator the settings carry.
struct MaskFixture : FormFixture {
  TMaskEdit* Edit = nullptr;
  TEdit* Other = nullptr;
  TMsgLog Log;
  void SetUp() override {
    FormFixture::SetUp();
    Edit = Add<TMaskEdit>(Rect(8, 8, 208, 29));
    Other = Add<TEdit>(Rect(8, 40, 208, 61));
    Edit->SetEditMask("!9999/99/99;1; ");
    Edit->SetFocus();
    Application->ProcessMessages();
    Log.Attach(Edit, {EM_SETSEL});
  }
  // The cursor of a masked edit: the selected character's position (or the caret at the end).
  int Cursor() { return Edit->SelStart(); }
};

// A text with '/' standing for the settings' date separator, which a mask's '/' shows.
String DateText(const char* s) {
  // With '-' as the separator "2024/03/15" becomes "2024-03-15". A text without slashes, such as
  // "123-4567", comes back unchanged, so the table of masks below can pass each value through
  // here.
  String r = s;
  for (char& c : r)
    if (c == '/') c = FormatSettings().DateSeparator;
  return r;
}

}  // namespace

TEST_F(MaskFixture, AnEmptyMaskedEditShowsItsLiteralsAndBlanks) {
  EXPECT_EQ(Edit->EditText(), DateText("    /  /  "));
  EXPECT_EQ(Edit->Text(), DateText("    /  /  ")) << "literals kept, blanks as spaces";
  EXPECT_EQ(Edit->SelLength(), 10) << "entered with AutoSelect: all of it";
  Key(Qt::Key_Home);
  EXPECT_EQ(Cursor(), 0);
  EXPECT_EQ(Edit->SelLength(), 1) << "the cursor is the character it stands on";
}

TEST_F(MaskFixture, TypedDigitsFillThePositionsAndSkipTheLiterals) {
  Type("20240315");
  EXPECT_EQ(Edit->EditText(), DateText("2024/03/15"));
  EXPECT_EQ(Edit->Text(), DateText("2024/03/15"));
  // The mask is ten characters long, 0 to 9, so after the last digit the cursor stands at 10,
  // behind the text.
  EXPECT_EQ(Cursor(), 10);
  EXPECT_GT(Log.Count(EM_SETSEL), 0) << "the masked cursor is placed through EM_SETSEL";
  EXPECT_TRUE(Edit->Modified());
}

TEST_F(MaskFixture, CharactersTheMaskRefusesBeepAndChangeNothing) {
  TBeepCounter beeps;
  Type("20a");
  EXPECT_EQ(Edit->EditText(), DateText("20  /  /  "));
  EXPECT_EQ(beeps.Count, 1);
  EXPECT_EQ(Cursor(), 2);
}

TEST_F(MaskFixture, TypingTheSeparatorJumpsToTheNextField) {
  Edit->SetEditMask("!99/99/9999;1; ");
  Edit->SetFocus();
  // A start of 1 and an end of 0 select the one character at 0, so typing begins on the first
  // position.
  Edit->Perform(EM_SETSEL, 1, 0);
  // The 3 fills position 0, the separator leaves 1 blank and moves on to 3, the 7 fills 3, and the
  // year starts at 6.
  Type(DateText("3/7/2024"));
  EXPECT_EQ(Edit->EditText(), DateText("3 /7 /2024"));
}

TEST_F(MaskFixture, CursorKeysStepOverLiteralsAndDeletingBlanksPositions) {
  Edit->SetText(DateText("2024/03/15"));
  Edit->SetFocus();
  Key(Qt::Key_Home);
  EXPECT_EQ(Cursor(), 0);
  struct Case {
    int key;
    int expected;
  };
  // The separators stand at 4 and 7, so Right from 3 lands on 5 and Left from 5 goes back to 3.
  const Case walk[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 5},
                       {Qt::Key_Left, 3},  {Qt::Key_End, 10},  {Qt::Key_Left, 9},  {Qt::Key_Up, 9}};
  for (const Case& c : walk) {
    Key(c.key);
    EXPECT_EQ(Cursor(), c.expected) << c.key;
  }
  Key(Qt::Key_Delete);
  EXPECT_EQ(Edit->EditText(), DateText("2024/03/1 "));
  EXPECT_EQ(Cursor(), 9);
  Edit->Perform(EM_SETSEL, 6, 5);  // the cursor on the first digit of the month
  // The cursor is on 5 and 4 is a literal, so the position that is blanked is 3, the last digit of
  // the year.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Edit->EditText(), DateText("202 /03/1 ")) << "backspace blanks the position before, over the literal";
  EXPECT_EQ(Cursor(), 3);
  EXPECT_EQ(::Length(Edit->EditText()), 10) << "the length never changes";
}

TEST_F(MaskFixture, TextAssignedFromCodeIsLaidIntoTheMask) {
  struct Case {
    const char* mask;
    const char* value;
    const char* edit;
    const char* text;
  };
  // The field after the first semicolon decides what Text returns: with 1 it keeps literals and
  // blanks, with 0 "12_-____" reads back as "12".
  const Case cases[] = {
      {"!9999/99/99;1; ", "2024/3/15", "2024/ 3/15", "2024/ 3/15"},  // '!' pads at the front
      {"9999/99/99;1; ", "2024/3/15", "2024/3 /15", "2024/3 /15"},
      {"000-0000;0;_", "1234567", "123-4567", "1234567"},
      {"000-0000;0;_", "12", "12_-____", "12"},
      {"\\(000\\)0000;1;_", "(010)6789", "(010)6789", "(010)6789"},
  };
  for (const Case& c : cases) {
    Edit->SetEditMask(c.mask);
    Edit->SetText(DateText(c.value));
    EXPECT_EQ(Edit->EditText(), DateText(c.edit)) << c.mask;
    EXPECT_EQ(Edit->Text(), DateText(c.text)) << c.mask;
  }
  // The mask's case directive converts what is typed.
  Edit->SetEditMask(">LL-00;1;_");
  Key(Qt::Key_Home);
  // Four keys fill five characters, as the '-' is stepped over.
  Type("ab12");
  EXPECT_EQ(Edit->Text(), "AB-12");
}

TEST_F(MaskFixture, PastingTypesTheClipboardIntoTheMask) {
  SetClipboard("202412");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit->EditText(), DateText("2024/12/  "));
  SetClipboard("x");
  Edit->Perform(EM_SETSEL, 9, 8);
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->EditText(), DateText("2024/12/  ")) << "a refused character stops the paste";
}

TEST_F(MaskFixture, LeavingWithAnIncompleteRequiredMaskRaisesAndKeepsTheFocus) {
  TBoxRecorder boxes;
  Edit->SetEditMask("0000-00-00;1;_");
  // Leaving and entering again with nothing filled in makes the blank mask the text that Escape
  // restores later. This first exit shows no box, since the count below is still one after the
  // second.
  Edit->SetText("");
  Other->SetFocus();
  Edit->SetFocus();
  Key(Qt::Key_Home);
  Type("2024");
  Other->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_EQ(Pos(SMaskEditErr, boxes.Calls[0].Text), 1);
  EXPECT_TRUE(Edit->Focused()) << "the focus comes back to the edit";
  // "2024" fills 0 to 3 and 4 is a literal, so the first required blank is 5.
  EXPECT_EQ(Cursor(), 5) << "on the first position that fails";
  // Escape gives the text back that the edit had when it was entered.
  Key(Qt::Key_Escape);
  EXPECT_EQ(Edit->EditText(), "____-__-__");
  Type("20240101");
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(boxes.Calls.size(), 1u);
  EXPECT_TRUE(Other->Focused());
}

TEST_F(MaskFixture, WithoutAMaskItIsAPlainEdit) {
  Edit->SetEditMask("");
  EXPECT_FALSE(Edit->IsMasked());
  Edit->SetText("");
  Type("abc");
  EXPECT_EQ(Edit->Text(), "abc");
  EXPECT_EQ(Edit->SelLength(), 0);
}
