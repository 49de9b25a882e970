// The single-line edit: its own text model driven by keys, the input method, the mouse and
// the edit messages, as the editor library and the windows rely on them.
#include "StdTestUtil.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/Scope.h"
#include "gui/Caret.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/Memo.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"

#include <functional>

using namespace guitest;
using namespace stdtest;

namespace {

// Gives each test a focused edit, a log of selected messages and a counter of OnChange. SetUp
// attaches the log, then focuses the edit, works off the queue and clears the log, so the messages
// caused by taking the focus are not counted. Tests then act through keys, mouse or code and
// compare text, selection, message counts and changes.
struct EditFixture : FormFixture {
  TEdit* Edit = nullptr;
  TMsgLog Log;
  int Changes = 0;
  void SetUp() override {
    FormFixture::SetUp();
    Edit = Add<TEdit>(Rect(8, 8, 208, 29));
    Edit->OnChange = TNotifyEvent::Lambda([this](TObject*) { ++Changes; });
    // Only the messages listed here are recorded. A count of 0 says something about these alone,
    // and a test that needs others attaches a log of its own.
    Log.Attach(Edit, {EM_SETSEL, WM_SETTEXT, WM_CHAR, WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR, CN_COMMAND});
    Edit->SetFocus();
    Application->ProcessMessages();
    Log.Clear();
  }
  // Start and length of the selection, and the caret (either end of it).
  struct TSel {
    // Caret equals either Start or Start + Length. It tells the direction of a selection, which
    // the other two numbers cannot.
    int Start, Length, Caret;
    bool operator==(const TSel&) const = default;
  };
  TSel Sel() { return {Edit->SelStart(), Edit->SelLength(), Edit->CaretPos()}; }
  // Sets up the text and caret for a step. Both calls send messages and the first may fire
  // OnChange, so log and counter are reset last. The caret counts characters, not bytes.
  void Fill(const String& text, int caret) {
    Edit->SetText(text);
    Edit->SetSelStart(caret);
    Log.Clear();
    Changes = 0;
  }
};

// Lets a failed comparison of selections print its numbers. It stands in the namespace of the type
// so that the test library finds it.
std::ostream& operator<<(std::ostream& os, const EditFixture::TSel& s) {
  return os << "{start " << s.Start << ", length " << s.Length << ", caret " << s.Caret << "}";
}

}  // namespace

// The text is a, b, 合, 同 and 1: five characters, so five WM_CHAR, five changes and the caret at 5,
// although the string takes 2 + 6 + 1 = 9 bytes in UTF-8.
TEST_F(EditFixture, TypedAndComposedCharactersBuildTheTextOneChangeEach) {
  Type("ab");
  Commit(Edit, "合同");
  Type("1");
  EXPECT_EQ(Edit->Text(), "ab合同1");
  EXPECT_EQ(Changes, 5) << "one OnChange per character, composed ones included";
  EXPECT_EQ(Log.Count(WM_CHAR), 5);
  EXPECT_EQ(Sel(), (TSel{5, 0, 5})) << "positions count characters, not bytes";
  EXPECT_EQ(Log.Count(EM_SETSEL), 0) << "the user's typing moves the caret without EM_SETSEL";
  EXPECT_TRUE(Edit->Modified());
}

// Keys a layout makes without a key code of its own (Qt's unknown key, or a key no table
// knows) still type their character: the packet key down, its characters queued after it,
// and a key-up with none.
TEST_F(EditFixture, CharactersOfKeysWithoutAKeyCodeArriveAsThePacketKeyAndItsChars) {
  // The fixture's log does not record key-down and key-up, so a second one is attached to the same
  // edit.
  TMsgLog keys;
  keys.Attach(Edit, {WM_KEYDOWN, WM_CHAR, WM_KEYUP});
  struct Case {
    int Key;
    const char* Text;
    Qt::KeyboardModifiers Mods;
    const char* Shows;  // the edit's text after the key
  };
  // The edit is not emptied between the cases, so Shows is the whole text so far. The Ctrl case
  // repeats the text of the case before it because it adds nothing.
  const Case cases[] = {
      {Qt::Key_unknown, "é", Qt::NoModifier, "é"},
      {Qt::Key_Eacute, "é", Qt::NoModifier, "éé"},  // a key outside the key table
      {Qt::Key_unknown, "界", Qt::NoModifier, "éé界"},
      {Qt::Key_ssharp, "ß", Qt::ShiftModifier, "éé界ß"},
      {Qt::Key_unknown, "ñ", Qt::ControlModifier, "éé界ß"},  // Ctrl types no character, as for letters
      {Qt::Key_unknown, "ü", Qt::ControlModifier | Qt::AltModifier, "éé界ßü"},  // AltGr does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    keys.Clear();
    guitest::TypeKey(c.Key, c.Mods, QString::fromUtf8(c.Text));
    EXPECT_EQ(Edit->Text(), c.Shows);
    // Front and back must be two different entries, and Items[1] is read below, so fewer than two
    // messages end the test here.
    ASSERT_GE(keys.Items.size(), 2u);
    EXPECT_EQ(keys.Items.front().Msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(keys.Items.front().WParam, static_cast<WPARAM>(VK_PACKET));
    EXPECT_EQ(keys.Items.back().Msg, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(keys.Items.back().WParam, static_cast<WPARAM>(VK_PACKET));
    // Ctrl alone suppresses the character, Ctrl together with Alt does not: "ñ" with Ctrl gives
    // false, "ü" with Ctrl and Alt gives true.
    bool typed = !(c.Mods & Qt::ControlModifier) || (c.Mods & Qt::AltModifier);
    ASSERT_EQ(keys.Count(WM_CHAR), typed ? 1 : 0) << "one character, none on the key-up";
    if (typed) {
      EXPECT_EQ(keys.Items[1].Msg, static_cast<UINT>(WM_CHAR)) << "right after the key-down";
      // WM_CHAR carries the code point of the character and not its UTF-8 bytes, so "é" arrives as
      // the single value 233.
      EXPECT_EQ(keys.Items[1].WParam, static_cast<WPARAM>(QString::fromUtf8(c.Text).toUcs4().front()));
    }
  }
  // Two characters on one key come one WM_CHAR each, in order.
  Fill("", 0);
  keys.Clear();
  guitest::TypeKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("界面"));
  EXPECT_EQ(Edit->Text(), "界面");
  EXPECT_EQ(keys.Count(WM_CHAR), 2);
  // A key with neither a key code nor a character still reaches no one.
  keys.Clear();
  guitest::TypeKey(Qt::Key_unknown, Qt::NoModifier, QString());
  EXPECT_TRUE(keys.Items.empty());
}

// The text has ten characters: abc at 0 to 2, a blank at 3, 合同 at 4 and 5, a blank at 6 and xyz at
// 7 to 9. Ctrl+Right from 1 therefore stops at 4, the start of the next word, and Ctrl+Left from 6
// stops at 4 as well. The two Shift cases select the same range but differ in the caret, 6 going
// right and 4 going left.
TEST_F(EditFixture, CaretKeysMoveAndExtendTheSelectionWithoutEmSetSel) {
  struct Case {
    const char* name;
    int start;  // caret before the keys
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    TSel expected;
  };
  const Case cases[] = {
      {"home", 5, {{Qt::Key_Home, Qt::NoModifier}}, {0, 0, 0}},
      {"end", 2, {{Qt::Key_End, Qt::NoModifier}}, {10, 0, 10}},
      {"left", 3, {{Qt::Key_Left, Qt::NoModifier}}, {2, 0, 2}},
      {"right at the end stays", 10, {{Qt::Key_Right, Qt::NoModifier}}, {10, 0, 10}},
      {"up acts as left", 3, {{Qt::Key_Up, Qt::NoModifier}}, {2, 0, 2}},
      {"down acts as right", 3, {{Qt::Key_Down, Qt::NoModifier}}, {4, 0, 4}},
      {"ctrl+right to the next word", 1, {{Qt::Key_Right, Qt::ControlModifier}}, {4, 0, 4}},
      {"ctrl+left to the word start", 6, {{Qt::Key_Left, Qt::ControlModifier}}, {4, 0, 4}},
      {"shift+right twice selects two", 4, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, {4, 2, 6}},
      {"shift+left selects backwards, caret first", 6, {{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}}, {4, 2, 4}},
      {"shift+home selects to the start", 6, {{Qt::Key_Home, Qt::ShiftModifier}}, {0, 6, 0}},
      {"left collapses a selection to its start", 4,
       {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Left, Qt::NoModifier}}, {4, 0, 4}},
      {"right collapses a selection to its end", 6,
       {{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Right, Qt::NoModifier}}, {6, 0, 6}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh text and caret with an empty log, so the order of the cases
    // does not matter.
    Fill("abc 合同 xyz", c.start);
    for (auto& [key, mods] : c.keys) Key(key, mods);
    EXPECT_EQ(Sel(), c.expected) << c.name;
    EXPECT_EQ(Log.Count(EM_SETSEL), 0) << c.name;
    EXPECT_EQ(Edit->Text(), "abc 合同 xyz") << c.name;
  }
}

// Code that replaces the window procedure relies on seeing selections made from code as EM_SETSEL.
// The user's own movements, in the test above, send none.
TEST_F(EditFixture, ProgrammaticSelectionGoesThroughEmSetSel) {
  Fill("合同管理系统", 0);
  Edit->SetSelStart(2);
  ASSERT_EQ(Log.Count(EM_SETSEL), 1);
  // Start and end are equal because setting SelStart alone gives an empty selection at that place.
  EXPECT_EQ(Log.Items.back().WParam, 2u);
  EXPECT_EQ(Log.Items.back().LParam, 2);
  Edit->SetSelLength(3);
  EXPECT_EQ(Log.Count(EM_SETSEL), 2);
  // The length counts from the start set before: characters 2, 3 and 4.
  EXPECT_EQ(Edit->SelText(), "管理系");
  Edit->SelectAll();
  EXPECT_EQ(Log.Items.back().Msg, UINT(EM_SETSEL));
  EXPECT_EQ(Log.Items.back().LParam, -1) << "SelectAll asks for everything with -1";
  EXPECT_EQ(Sel(), (TSel{0, 6, 6}));
  // A replaced window procedure that swallows EM_SETSEL keeps the selection where it was.
  TWndMethod old = Edit->WindowProc;
  Edit->WindowProc = [old](TMessage& m) {
    if (m.Msg != EM_SETSEL) old(m);
  };
  // SelStart has no way round the message. Once EM_SETSEL is swallowed, the earlier selection of
  // all six characters stays.
  Edit->SetSelStart(1);
  EXPECT_EQ(Sel(), (TSel{0, 6, 6}));
  // The edit gets its own procedure back before the fixture is torn down.
  Edit->WindowProc = old;
}

TEST_F(EditFixture, TextIsReadThroughGetTextAndWrittenOnlyWhenDifferent) {
  Edit->SetText("项目");
  EXPECT_EQ(Log.Count(WM_SETTEXT), 1);
  EXPECT_EQ(Changes, 1) << "a programmatic change is followed by EN_CHANGE as well";
  EXPECT_FALSE(Edit->Modified()) << "WM_SETTEXT clears the modified flag";
  Edit->SetText("项目");
  EXPECT_EQ(Log.Count(WM_SETTEXT), 1) << "the same text is not sent again";
  EXPECT_EQ(Changes, 1);
  // WM_GETTEXT with room for fewer characters copies those only.
  char buf[2 * kMaxCharBytes] = {};
  // The size of 2 includes the terminating zero, so one character fits and 1 is returned. That one
  // character takes three bytes, which is why the buffer is sized with kMaxCharBytes for each
  // character.
  LRESULT n = Edit->Perform(WM_GETTEXT, 2, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(n, 1);
  EXPECT_STREQ(buf, "项");
  EXPECT_EQ(Edit->Perform(WM_GETTEXTLENGTH), 2) << "the length in characters";
  EXPECT_EQ(Sel(), (TSel{0, 0, 0})) << "new text puts the caret at the start";
}

// A text with stray bytes keeps them through the edit: each one character, copied and pasted
// whole, and the text read back as it was given.
TEST_F(EditFixture, StrayBytesStayCharactersOfTheirOwnThroughEditing) {
  const String stray = "\xED\xB3\xA4\xED\xB2\xB8";  // stray bytes E4 and B8, held
  Edit->SetText("a" + stray + "b");
  EXPECT_EQ(Edit->Text(), "a" + stray + "b");
  // Four characters: a, the two stray ones and b. Each stray takes three bytes in the string but
  // counts once.
  EXPECT_EQ(Edit->Perform(WM_GETTEXTLENGTH), 4);
  Edit->SelectAll();
  Key(Qt::Key_C, Qt::ControlModifier);
  // End drops the selection and puts the caret last. Otherwise the paste would replace the
  // selected text with itself and prove nothing.
  Key(Qt::Key_End);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit->Text(), "a" + stray + "ba" + stray + "b");
  Key(Qt::Key_Home);
  Key(Qt::Key_Right);
  Key(Qt::Key_Delete);
  // Home and Right put the caret after the a, and Delete removes the first stray whole, leaving
  // the second. The literal is split before "ba" because b and a are hex digits and would be read
  // as part of the escape.
  EXPECT_EQ(Edit->Text(), "a\xED\xB2\xB8" "ba" + stray + "b");
}

TEST_F(EditFixture, ClipboardKeysGoThroughTheInterceptableMessages) {
  Fill("合同 2024", 0);
  Edit->SelectAll();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Log.Count(WM_COPY), 1);
  EXPECT_EQ(ClipboardText(), "合同 2024");
  Edit->SetSelStart(2);
  // The five characters from position 2 are the blank and 2024, so the cut leaves 合同 and the
  // clipboard gets the blank too.
  Edit->SetSelLength(5);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Log.Count(WM_CUT), 1);
  EXPECT_EQ(Edit->Text(), "合同");
  EXPECT_EQ(ClipboardText(), " 2024");
  Key(Qt::Key_Home);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Log.Count(WM_PASTE), 1);
  EXPECT_EQ(Edit->Text(), " 2024合同");
  // Shift+Delete cuts, Shift+Insert pastes, Ctrl+Insert copies.
  Edit->SetSelStart(0);
  // The leading blank is cut and pasted back at the same place, so the text ends as it was. The
  // message counts are what show that both keys worked.
  Edit->SetSelLength(1);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Log.Count(WM_CUT), 2);
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Log.Count(WM_PASTE), 2);
  EXPECT_EQ(Edit->Text(), " 2024合同");

  // A window procedure that takes WM_PASTE over stops the native paste.
  TWndMethod old = Edit->WindowProc;
  int intercepted = 0;
  // This procedure refers to locals of the test, so the old one has to be put back before they go
  // out of scope.
  Edit->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_PASTE) {
      ++intercepted;
      return;
    }
    old(m);
  };
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(intercepted, 1);
  EXPECT_EQ(Edit->Text(), " 2024合同");
  Edit->WindowProc = old;
}

// The typed character is a change that could be undone. The query message, Ctrl+Z and the Undo
// method are all tried, and none of them takes it back.
TEST_F(EditFixture, TheEditKeepsNoUndoOfItsOwn) {
  Fill("abc", 3);
  Type("d");
  EXPECT_EQ(Edit->Perform(EM_CANUNDO), 0);
  Key(Qt::Key_Z, Qt::ControlModifier);
  Edit->Undo();
  EXPECT_EQ(Edit->Text(), "abcd");
  EXPECT_FALSE(Edit->CanUndo());
}

TEST_F(EditFixture, ReadOnlyAndPasswordEditsRefuseWhatTheyMustNotDo) {
  // Counts beeps from here on, so it is created before the first refused key.
  TBeepCounter beeps;
  Fill("secret", 0);
  Edit->SetReadOnly(true);
  Type("x");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Edit->Text(), "secret");
  // One beep each for the character, Backspace and Delete. The caret is at 0, where Backspace
  // would have nothing to remove, and it still counts as refused.
  EXPECT_EQ(beeps.Count, 3) << "each refused edit beeps";
  // A known clipboard text lets both later checks see whether anything was copied over it.
  SetClipboard("zzz");
  Edit->SelectAll();
  Edit->PasteFromClipboard();
  Edit->CutToClipboard();
  EXPECT_EQ(Edit->Text(), "secret");
  EXPECT_EQ(ClipboardText(), "zzz") << "cutting from a read-only edit copies nothing away";
  Edit->SetSelText("new");
  EXPECT_EQ(Edit->Text(), "new") << "EM_REPLACESEL still works from code";

  Edit->SetReadOnly(false);
  Edit->SetPasswordChar(U'*');
  Edit->SetText("pa55");
  Edit->SelectAll();
  Edit->CopyToClipboard();
  EXPECT_EQ(ClipboardText(), "zzz") << "a password is never copied";
  EXPECT_EQ(Edit->Text(), "pa55") << "Text keeps the real characters";
  // Shown as equal stars: the cells are as wide as each other whatever the characters.
  Edit->SetText("iWiW");
  // Gives the left edge of character i, so the difference of two neighbours is the width of a
  // cell. The highest index used is 3, the last character of "iWiW", because the position just
  // past the end has no answer.
  auto x = [&](int i) { return GetXLParam(Edit->Perform(EM_POSFROMCHAR, i)); };
  EXPECT_EQ(x(1) - x(0), x(2) - x(1));
  EXPECT_EQ(x(2) - x(1), x(3) - x(2));
  Edit->SetPasswordChar(0);
  EXPECT_NE(x(1) - x(0), x(2) - x(1)) << "without the password character 'i' and 'W' differ";
}

// The limit is 4. 合同 and ab fill it, and c is refused with a single beep. With one character then
// selected, three stay, which leaves room for one: of "xyz" only x goes in. SetText is not held to
// the limit.
TEST_F(EditFixture, MaxLengthLimitsTypingAndPastingButNotCode) {
  TBeepCounter beeps;
  Edit->SetMaxLength(4);
  Fill("合同", 2);
  Type("ab");
  Type("c");
  EXPECT_EQ(Edit->Text(), "合同ab");
  EXPECT_EQ(beeps.Count, 1);
  SetClipboard("xyz");
  Edit->SetSelStart(1);
  Edit->SetSelLength(1);
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Text(), "合xab") << "the paste is cut to the room left";
  Edit->SetText("longer than four");
  EXPECT_EQ(Edit->Text(), "longer than four");
  EXPECT_EQ(Edit->Perform(EM_GETLIMITTEXT), 4);
}

TEST_F(EditFixture, CharCaseConvertsTypedAndAssignedText) {
  // The case is set while the edit is empty, so the first check covers typed characters alone.
  // Later changes of the case also rewrite the text already there.
  Edit->SetCharCase(ecUpperCase);
  Fill("", 0);
  Type("ab");
  EXPECT_EQ(Edit->Text(), "AB");
  Edit->SetText("mixed Ünï");
  EXPECT_EQ(Edit->Text(), "MIXED ÜNÏ");
  Edit->SetCharCase(ecLowerCase);
  // The conversion starts from the upper-case text, since the mixed spelling assigned before was
  // not kept.
  EXPECT_EQ(Edit->Text(), "mixed ünï") << "changing the case converts the present text";
}

// The text is cut at the line break, and neither the break nor the second line is inserted.
TEST_F(EditFixture, PastingIntoASingleLineEditKeepsTheFirstLine) {
  Fill("", 0);
  SetClipboard("第一行\r\n第二行");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit->Text(), "第一行");
}

// Compares two ways of getting the focus. The second edit is added after the fixture's own one, so
// Tab leads from there to it, and its log is attached beforehand to catch the selection made on
// entering.
TEST_F(EditFixture, EnteringByTabSelectsAllButAClickPlacesTheCaret) {
  auto* other = Add<TEdit>(Rect(8, 40, 208, 61));
  other->SetText("合同编号");
  TMsgLog otherLog;
  otherLog.Attach(other, {EM_SETSEL});
  Key(Qt::Key_Tab);
  ASSERT_TRUE(other->Focused());
  EXPECT_EQ(other->SelLength(), 4);
  EXPECT_EQ(otherLog.Count(EM_SETSEL), 1) << "AutoSelect goes through EM_SETSEL";

  Edit->SetText("abcdef");
  otherLog.Clear();
  // A click between 'c' and 'd' of the first edit.
  int xc = GetXLParam(Edit->Perform(EM_POSFROMCHAR, 3));
  Click(Edit, {xc, 6});
  ASSERT_TRUE(Edit->Focused());
  EXPECT_EQ(Sel(), (TSel{3, 0, 3}));
  EXPECT_EQ(Log.Count(EM_SETSEL), 0) << "a click is the user's selection";
}

TEST_F(EditFixture, DraggingAndDoubleClickingSelectLikeTheUser) {
  Fill("abc 合同 xyz", 0);
  auto x = [&](int i) { return GetXLParam(Edit->Perform(EM_POSFROMCHAR, i)); };
  // One pixel past the left edge makes sure the point is inside the cell. Dragging from character
  // 1 to character 5 selects 1 to 4, the end not included.
  Press(Edit, {x(1) + 1, 6}, Qt::LeftButton, 1000);
  Move(Edit, {x(5) + 1, 6}, Qt::LeftButton);
  Release(Edit, {x(5) + 1, 6});
  EXPECT_EQ(Sel(), (TSel{1, 4, 5}));
  EXPECT_EQ(Edit->SelText(), "bc 合");
  // Double click on the Chinese word selects the run between blanks.
  Press(Edit, {x(5), 6}, Qt::LeftButton, 1000);
  Release(Edit, {x(5), 6});
  // This press passes 50 where the others pass 1000, and that makes it the second half of a double
  // click and not a new single one.
  Press(Edit, {x(5), 6}, Qt::LeftButton, 50);
  Release(Edit, {x(5), 6});
  EXPECT_EQ(Edit->SelText(), "合同");
  EXPECT_EQ(Log.Count(EM_SETSEL), 0);
}

TEST_F(EditFixture, KeyHandlersStopTheNativeHandling) {
  Fill("abc", 3);
  // The character comes by reference, and the edit uses what the handler leaves in it: 0 drops it
  // and another value replaces it. Typing "xa" after "abc" therefore gives "abcA".
  Edit->OnKeyPress = TKeyPressEvent::Lambda([](TObject*, Char& k) {
    if (k == U'x') k = 0;
    if (k == U'a') k = U'A';
  });
  Edit->OnKeyDown = TKeyEvent::Lambda([](TObject*, Word& k, TShiftState) {
    if (k == VK_HOME) k = 0;
  });
  Type("xa");
  EXPECT_EQ(Edit->Text(), "abcA");
  Key(Qt::Key_Home);
  // The caret stood at 4, after the typed A. Had Home been carried out it would be 0.
  EXPECT_EQ(Edit->SelStart(), 4) << "a key set to 0 in OnKeyDown does not move the caret";
}

// The same key is pressed twice, first with no button on the form and then with a default one. The
// first press reaches the edit, giving one OnKeyPress and one beep. The second is used up by the
// dialog handling, so both counts stay at 1 and only the button's click is added.
TEST_F(EditFixture, EnterClicksTheDefaultButtonWithoutReachingTheEdit) {
  TBeepCounter beeps;
  int clicks = 0, presses = 0;
  Edit->OnKeyPress = TKeyPressEvent::Lambda([&](TObject*, Char&) { ++presses; });
  Key(Qt::Key_Return);
  EXPECT_EQ(beeps.Count, 1) << "a single-line edit beeps at Enter when no button takes it";
  EXPECT_EQ(presses, 1);
  auto* ok = Add<TButton>(Rect(220, 8, 295, 33));
  ok->SetDefault(true);
  ok->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  Edit->SetFocus();
  Key(Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(presses, 1) << "the key the dialog used produces no character";
  EXPECT_EQ(beeps.Count, 1);
}

// Asks for the position of each character and feeds a point just inside it back, which must return
// the same index. The index comes in the low word of the reply.
TEST_F(EditFixture, PositionsAndCharactersConvertBothWays) {
  Fill("合同abc", 0);
  for (int i = 0; i < 5; ++i) {
    LRESULT pos = Edit->Perform(EM_POSFROMCHAR, static_cast<WPARAM>(i));
    ASSERT_NE(pos, -1) << i;
    TPoint p = PointFromLParam(pos);
    EXPECT_EQ(LoWord(static_cast<std::uintptr_t>(Edit->Perform(EM_CHARFROMPOS, 0, PointToLParam({p.X + 1, p.Y + 2})))), i);
  }
  // The text has five characters, so 5 is the first index without a character.
  EXPECT_EQ(Edit->Perform(EM_POSFROMCHAR, 5), -1) << "past the last character";
  EXPECT_EQ(GetXLParam(Edit->Perform(EM_POSFROMCHAR, 0)), 1) << "the default left margin";
  // The flags say which margins to set. The value holds the left one in its low word and the right
  // one in its high word, here 6 and 3.
  Edit->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MakeLParam(6, 3));
  EXPECT_EQ(GetXLParam(Edit->Perform(EM_POSFROMCHAR, 0)), 6);
  EXPECT_EQ(Edit->Perform(EM_GETMARGINS), MakeLParam(6, 3));
  // The caret can be found by bisecting over the character positions, as the editors do.
  Edit->SetSelStart(3);
  TPoint caret;
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(GetXLParam(Edit->Perform(EM_POSFROMCHAR, 3)), caret.X);
  // A formatting rectangle moves the text too.
  TRect fr = Rect(20, 0, 150, 18);
  // The rectangle replaces what the margins gave: the text now starts at 20 and not at 6.
  Edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(GetXLParam(Edit->Perform(EM_POSFROMCHAR, 0)), 20);
  TRect back;
  Edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back, fr);
}

// Read right to left, a line starts at the right: its last character ends at the formatting
// rectangle's right edge (the text's width measured apart, on a bitmap in the edit's font).
// Only bdRightToLeft moves it; a right-justified edit read right to left starts at the left.
TEST_F(EditFixture, ALineReadRightToLeftStandsAtTheRight) {
  Fill("12345.67", 0);
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Edit->Font());
  // Measured on a bitmap, so the expected right edge does not come from the edit's own layout.
  const int width = measure.Canvas()->TextWidth("12345.67");
  TRect fr;
  Edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  struct Case {
    TBiDiMode mode;
    TAlignment alignment;
    bool atRight;
  } cases[] = {{bdLeftToRight, taLeftJustify, false},      {bdRightToLeft, taLeftJustify, true},
               {bdRightToLeftNoAlign, taLeftJustify, false}, {bdRightToLeftReadingOnly, taLeftJustify, false},
               {bdRightToLeft, taRightJustify, false},      {bdLeftToRight, taRightJustify, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + "/" + std::to_string(static_cast<int>(c.alignment)));
    Edit->SetAlignment(c.alignment);
    Edit->SetBiDiMode(c.mode);
    Application->ProcessMessages();
    int first = GetXLParam(Edit->Perform(EM_POSFROMCHAR, 0));
    // Two pixels are allowed because the width was measured apart from the edit. At the left edge
    // no width is involved, so there the match is exact. The rectangle was read once before the
    // loop and serves all cases.
    if (c.atRight) EXPECT_NEAR(first + width, fr.Right, 2) << "the figure ends at the right edge";
    else EXPECT_EQ(first, fr.Left);
  }
  EXPECT_EQ(Edit->Text(), "12345.67") << "the window made again keeps the text";
}

TEST_F(EditFixture, LongTextScrollsToKeepTheCaretInView) {
  Fill(String(60, 'w'), 0);
  // For a single-line edit this message gives the index of the first visible character, so 0 means
  // the view is not scrolled.
  EXPECT_EQ(Edit->Perform(EM_GETFIRSTVISIBLELINE), 0);
  Key(Qt::Key_End);
  int first = static_cast<int>(Edit->Perform(EM_GETFIRSTVISIBLELINE));
  EXPECT_GT(first, 0) << "the view moved right";
  TPoint caret;
  GetCaretPos(&caret);
  EXPECT_GE(caret.X, 0);
  EXPECT_LT(caret.X, Edit->ClientWidth());
  Key(Qt::Key_Home);
  EXPECT_EQ(Edit->Perform(EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditFixture, AutoSizeFitsTheHeightToTheFont) {
  TEXTMETRIC tm;
  HDC dc = GetDC(0);
  // The edit's font is selected into a screen device context to get its cell height. The previous
  // font goes back in before the context is released.
  HGDIOBJ old = SelectObject(dc, Edit->Font()->Handle());
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  Edit->SetHeight(40);
  // The height asked for is overruled while AutoSize is on. A cell of 13, for example, gives 13 +
  // 8 = 21.
  EXPECT_EQ(Edit->Height(), tm.tmHeight + 8) << "character cell plus the sunken frame";
  // A negative height asks for the height of the characters without the leading above them. The
  // edit has to follow the new font with no further call.
  Edit->Font()->SetHeight(-20);
  EXPECT_GT(Edit->Height(), tm.tmHeight + 8);
  // With AutoSize off, the same request for 40 that was overruled above is kept.
  Edit->SetAutoSize(false);
  Edit->SetHeight(40);
  EXPECT_EQ(Edit->Height(), 40);
}

// The edit paints its whole background with its text, as the native edit does: an owner that
// takes WM_ERASEBKGND away (as the editor library's inner edits do) sees no old characters
// after a shorter text, focused or not.
TEST_F(EditFixture, AShorterTextLeavesNoOldCharactersWhenTheOwnerSkipsTheErase) {
  TWndMethod old = Edit->WindowProc;
  // The lambda below stays installed for the whole test, and this puts the old procedure back
  // however the test is left.
  TScopeExit restore([&] { Edit->WindowProc = old; });
  Edit->WindowProc = [old](TMessage& m) {
    // A result of 1 tells the caller that the background has been erased, although nothing was
    // drawn. Old pixels stay unless the edit's own painting covers them.
    if (m.Msg == WM_ERASEBKGND) m.Result = 1;
    else old(m);
  };
  const QColor window = QColor::fromRgb(GetSysColor(COLOR_WINDOW));
  for (bool focused : {true, false}) {
    SCOPED_TRACE(focused ? "focused" : "unfocused");
    if (!focused) Add<TEdit>(Rect(8, 40, 208, 61))->SetFocus();
    // The wide text has to be on the form before the short one is set. Without it there would be
    // no old characters to leave behind, and the check would pass on any edit.
    Edit->SetText("WWWWWWWWWWWW");
    Application->ProcessMessages();
    Grab();
    Edit->SetText("1");
    Application->ProcessMessages();
    // From a little after the "1" to the right, inside the frame's edges.
    const int from = GetXLParam(Edit->Perform(EM_POSFROMCHAR, 0)) + 12;
    const QImage img = Grab();
    int marked = 0;
    for (int y = 2; y < Edit->ClientHeight() - 2; ++y)
      for (int x = from; x < Edit->ClientWidth() - 2; ++x) {
        // The picture is of the whole form, so each point of the edit is converted to the form's
        // coordinates first.
        const TPoint p = Edit->ClientToParent({x, y}, Form);
        // Past the "1" the line should be plain background, so a single pixel of another colour
        // counts as a leftover.
        if (QColor(img.pixel(p.X, p.Y)) != window) ++marked;
      }
    EXPECT_EQ(marked, 0);
  }
}

TEST_F(EditFixture, SelectionIsPaintedInTheHighlightColourOnlyWhileFocused) {
  Fill("合同管理", 0);
  Edit->SetSelStart(1);
  Edit->SetSelLength(2);
  auto x = [&](int i) { return GetXLParam(Edit->Perform(EM_POSFROMCHAR, i)); };
  int y = 2;
  QColor highlight = QColor::fromRgb(0x0A, 0x24, 0x6A);
  // Highlight pixels in the selected cells (the characters on it are drawn in white).
  auto countHighlight = [&] {
    QImage img = Grab();
    int n = 0;
    for (int py = 1; py < Edit->ClientHeight() - 1; ++py)
      for (int px = x(1); px < x(3); ++px) {
        TPoint p = Edit->ClientToParent({px, py}, Form);
        if (QColor(img.pixel(p.X, p.Y)) == highlight) ++n;
      }
    return n;
  };
  int area = (x(3) - x(1)) * (Edit->ClientHeight() - 2);
  // Characters drawn in white cover part of the highlight, so a quarter of the area is asked for
  // and not the whole.
  EXPECT_GT(countHighlight(), area / 4);
  TPoint before = Edit->ClientToParent({x(0) + 1, y}, Form);
  // Character 0 is not selected, so a point in its cell must keep another colour.
  EXPECT_NE(QColor(Grab().pixel(before.X, before.Y)), highlight);
  Shot("edit_selection");
  auto* other = Add<TEdit>(Rect(8, 40, 208, 61));
  other->SetFocus();
  EXPECT_EQ(countHighlight(), 0) << "HideSelection hides it without the focus";
  Edit->SetHideSelection(false);
  // The edit still lacks the focus. The selection itself was kept all along and only its painting
  // was held back.
  EXPECT_GT(countHighlight(), 0);
}

// ---------------------------------------------------------------- layouts

namespace {
// A form with a published edit and a published handler, used to check that reading a layout fills
// the field and connects the event.
class TFrmEditLayout : public TForm {
  KELM_CLASS(TFrmEditLayout, TForm)
public:
  explicit TFrmEditLayout(TComponent* o) : TForm(o) {}
  TEdit* Edit_Pass = nullptr;
  int Changed = 0;
  void Edit_PassChange(TObject*) { ++Changed; }
};
}  // namespace

// The layout refers to the component and the handler by name. These entries tie the names to the
// members, and the test below depends on both: the field must be filled and the handler must
// count.
KELM_PUBLISH(TFrmEditLayout) {
  b.Field("Edit_Pass", &TFrmEditLayout::Edit_Pass);
  b.Method("Edit_PassChange", &TFrmEditLayout::Edit_PassChange);
}

TEST(EditLayout, AnEditIsReadFromALayoutWithItsPropertiesAndHandler) {
  auto* f = new TFrmEditLayout(Application);
  ReadComponentFromText(f,
                        "object FrmEditLayout: TFrmEditLayout\n"
                        "  object Edit_Pass: TEdit\n"
                        "    Left = 120\n"
                        "    Top = 60\n"
                        "    Width = 145\n"
                        "    Height = 21\n"
                        "    ImeMode = imDisable\n"
                        "    MaxLength = 20\n"
                        "    PasswordChar = '*'\n"
                        "    TabOrder = 1\n"
                        "    Text = '初始'\n"
                        "    OnChange = Edit_PassChange\n"
                        "  end\n"
                        "end\n");
  // The field started as null and is used from here on, so the test stops if the reader did not
  // fill it.
  ASSERT_NE(f->Edit_Pass, nullptr);
  TEdit* e = f->Edit_Pass;
  EXPECT_EQ(e->PasswordChar(), U'*');
  EXPECT_EQ(e->MaxLength(), 20);
  EXPECT_EQ(e->Text(), "初始");
  EXPECT_EQ(e->ImeMode(), imDisable);
  EXPECT_EQ(f->Changed, 0) << "loading the text is no change";
  EXPECT_FALSE(e->Modified());
  // Emptying the loaded text is a real change, so the count of 1 shows that the handler from the
  // layout is connected.
  e->SetText("");
  EXPECT_EQ(f->Changed, 1);
  // The property is read through its published name as an ordinal: '*' comes back as its character
  // code, 42.
  EXPECT_EQ(GetOrdProp(e, "PasswordChar"), Int64(U'*')) << "published as a character";
  delete f;
}

// Text lengths, positions and limits all count characters, so code that compares them holds
// on Chinese text.
TEST_F(FormFixture, TextLengthSelectionAndLimitCountCharacters) {
  // One row for each kind of control. The edit and the memo share TCustomEdit but the combo box
  // has its own methods and its own message for reading the selection, so these differences are
  // held as functions and a message number, and one loop can check all three.
  struct TTextControl {
    const char* Name;
    TWinControl* Control;
    std::function<void(int, int)> Select;
    std::function<String()> SelText;
    std::function<void(int)> SetMaxLength;
    UINT GetSel;
  };
  auto* edit = Add<TEdit>(Rect(8, 8, 208, 29));
  auto* memo = Add<TMemo>(Rect(8, 40, 208, 100));
  auto* combo = Add<TComboBox>(Rect(8, 110, 208, 131));
  // Builds the row for a control derived from TCustomEdit. The lambdas copy the pointer, so they
  // stay usable after this call has returned.
  auto editLike = [](const char* name, TCustomEdit* e) {
    return TTextControl{name, e, [e](int s, int l) { e->SetSelStart(s); e->SetSelLength(l); },
                        [e] { return e->SelText(); }, [e](int n) { e->SetMaxLength(n); }, EM_GETSEL};
  };
  const TTextControl controls[] = {
      editLike("edit", edit),
      editLike("memo", memo),
      {"combo box", combo, [combo](int s, int l) { combo->SetSelStart(s); combo->SetSelLength(l); },
       [combo] { return combo->SelText(); }, [combo](int n) { combo->SetMaxLength(n); }, CB_GETEDITSEL},
  };
  for (const TTextControl& c : controls) {
    SCOPED_TRACE(c.Name);
    c.Control->SetText("合同A");
    // Three characters, although the string takes 3 + 3 + 1 = 7 bytes in UTF-8.
    EXPECT_EQ(c.Control->Perform(WM_GETTEXTLENGTH), 3);
    EXPECT_EQ(c.Control->Text(), "合同A");
    EXPECT_EQ(GetWindowText(c.Control->Handle()), "合同A");
    c.Select(1, 1);
    EXPECT_EQ(c.SelText(), "同");
    DWORD from = 0, to = 0;
    // Both selection messages write the start and the end through the two pointers. The end is the
    // position after the last selected character, so one character from 1 gives 1 and 2.
    c.Control->Perform(c.GetSel, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 1u);
    EXPECT_EQ(to, 2u);
    // A limit of two characters refuses a third typed one.
    c.Control->SetText("合同");
    c.SetMaxLength(2);
    c.Control->SetFocus();
    // The caret goes to the end with nothing selected. If a character were selected, the typed one
    // would replace it and fit within the limit.
    c.Select(2, 0);
    Type("A");
    EXPECT_EQ(c.Control->Text(), "合同");
  }
}
