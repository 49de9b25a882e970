// The message queue and the translation of Qt input into messages in the platform's order.
#include "GuiTestUtil.h"
#include "gui/Calendar.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/ListCtrls.h"
#include "gui/Memo.h"
#include "gui/Timers.h"

#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/SysUtils.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QInputMethodEvent>

#include <gtest/gtest.h>

#include <thread>

using namespace guitest;

namespace {

// Feeds keys, mouse events, wheel turns and posted messages into real controls and checks which
// messages and events come out, and in what order. The key and mouse tests share one form with two
// logging probes; every logged line is tagged, so a test filters the log by prefix and compares
// the rest in order. The queue, exception and timer tests use small windows that take their
// messages in Dispatch or in a callback. Posted work runs only when a loop pumps it, so most tests
// post first and call ProcessMessages before they check. Handlers, hooks and the quit flag set on
// the shared Application are put back within the test that set them, because the next test uses
// the same object.
std::string MsgName(UINT m) {
  switch (m) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    case CN_KEYDOWN: return "CN_KEYDOWN";
    case CN_CHAR: return "CN_CHAR";
    case CN_KEYUP: return "CN_KEYUP";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_CONTEXTMENU: return "WM_CONTEXTMENU";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_SETCURSOR: return "WM_SETCURSOR";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    case WM_TIMER: return "WM_TIMER";
    default: return "0x" + std::to_string(m);
  }
}

// A control that records the messages it is sent and the events it fires.
class TProbe : public TCustomControl {
public:
  // Wires the events to handlers that write the tag and the event's value to the log. SetTabStop
  // lets Tab and the arrows move the focus between probes, which the dialog key tests rely on. A
  // test that assigns one of these events again replaces the logging for it.
  TProbe(TComponent* owner, TLog* log, std::string name) : TCustomControl(owner), Log(log), Tag(std::move(name)) {
    SetTabStop(true);
    OnKeyDown = TKeyEvent::Lambda([this](TObject*, Word& k, TShiftState) {
      Log->Add(Tag + ":OnKeyDown " + std::to_string(k));
      if (ZeroKeyDown) k = 0;
      if (PeekCharInKeyDown) {
        TMsg m;
        // Minimum and maximum are both WM_CHAR, so only a character can be taken, and PM_REMOVE
        // takes it out of the queue before it is delivered. An answer of -1 means the handler ran
        // and found none.
        PeekedChar = PeekMessage(m, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE) ? static_cast<int>(m.wParam) : -1;
      }
    });
    OnKeyPress = TKeyPressEvent::Lambda([this](TObject*, Char& c) { Log->Add(Tag + ":OnKeyPress " + std::to_string(c)); });
    OnKeyUp = TKeyEvent::Lambda([this](TObject*, Word& k, TShiftState) { Log->Add(Tag + ":OnKeyUp " + std::to_string(k)); });
    OnMouseDown = TMouseEvent::Lambda([this](TObject*, TMouseButton, TShiftState s, int x, int y) {
      Log->Add(Tag + ":OnMouseDown " + std::to_string(x) + "," + std::to_string(y) + (s.Contains(ssDouble) ? " double" : ""));
    });
    OnClick = TNotifyEvent::Lambda([this](TObject*) { Log->Add(Tag + ":OnClick"); });
    OnDblClick = TNotifyEvent::Lambda([this](TObject*) { Log->Add(Tag + ":OnDblClick"); });
  }
  // Logs a message before passing it on, so its line stands ahead of the events it causes:
  // "A:WM_KEYDOWN" comes before "A:OnKeyDown 65". Cursor, move and paint messages are left out
  // because their number depends on the screen, not on the input under test.
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_GETDLGCODE) {
      // Answered here without the base class and without a log line, so DlgCode alone decides
      // which dialog keys the probe claims.
      M.Result = DlgCode;
      return;
    }
    if (M.Msg != WM_SETCURSOR && M.Msg != WM_MOUSEMOVE && M.Msg != WM_PAINT && M.Msg != WM_ERASEBKGND &&
        M.Msg < CM_BASE)
      Log->Add(Tag + ":" + MsgName(M.Msg));
    // The test above drops what lies at CM_BASE and beyond; this one lets the 0x400 messages from
    // CN_BASE into the log, so that CN_KEYDOWN, CN_CHAR and CN_KEYUP can be checked.
    if (M.Msg >= CN_BASE && M.Msg < CN_BASE + 0x400) Log->Add(Tag + ":" + MsgName(M.Msg));
    TCustomControl::WndProc(M);
  }

  // Not owned, and it must outlive the probe, which may still log while it is being destroyed. The
  // fixture keeps the log as a member and deletes the form in TearDown; the exception test
  // declares its log before the form.
  TLog* Log;
  std::string Tag;
  // The DLGC_ bits given as the answer to WM_GETDLGCODE. With 0 the probe claims no dialog key, so
  // Tab and the arrows move the focus.
  UINT DlgCode = 0;
  bool ZeroKeyDown = false;
  bool PeekCharInKeyDown = false;
  // The character taken by the peek in OnKeyDown, -1 when there was none, and 0 while no peek has
  // been made.
  int PeekedChar = 0;
};

struct KeyFixture : ::testing::Test {
  TLog Log;
  TForm* Form = nullptr;
  TProbe* A = nullptr;
  TProbe* B = nullptr;

  // Builds the form with A above B, shows it and gives A the focus. The log is cleared last, after
  // the queue is drained, because showing and focusing send messages of their own that would
  // otherwise stand at the head of each expected list.
  void SetUp() override {
    Form = new TForm(Application);
    Form->SetBounds(100, 100, 300, 200);
    // Logs the key before zeroing it, so the form's line appears even when the key is stopped
    // there. Tests that expect the form to hear keys ahead of the control turn on KeyPreview
    // first.
    Form->OnKeyDown = TKeyEvent::Lambda([this](TObject*, Word& k, TShiftState) {
      Log.Add("form:OnKeyDown " + std::to_string(k));
      if (FormZeroes) k = 0;
    });
    Form->OnKeyPress = TKeyPressEvent::Lambda([this](TObject*, Char& c) { Log.Add("form:OnKeyPress " + std::to_string(c)); });
    Form->OnKeyUp = TKeyEvent::Lambda([this](TObject*, Word& k, TShiftState) { Log.Add("form:OnKeyUp " + std::to_string(k)); });
    A = new TProbe(Form, &Log, "A");
    A->SetBounds(10, 10, 100, 50);
    A->SetParent(Form);
    B = new TProbe(Form, &Log, "B");
    B->SetBounds(10, 80, 100, 50);
    B->SetParent(Form);
    Form->Show();
    A->SetFocus();
    Application->ProcessMessages();
    Log.Clear();
  }
  void TearDown() override {
    // The form owns both probes, so they go with it. The queue is drained afterwards so that
    // nothing left over is pumped in the next test.
    delete Form;
    Application->ProcessMessages();
  }
  // Makes the form's OnKeyDown set the key to 0. It has no effect on OnKeyPress or OnKeyUp.
  bool FormZeroes = false;
};

}  // namespace

TEST_F(KeyFixture, TypedKeyGivesKeyDownThenQueuedCharWithKeyPreviewFirst) {
  Form->SetKeyPreview(true);
  TypeKey(Qt::Key_A, Qt::NoModifier, "a");
  // The whole path of one typed "a": each step reaches the control first as a CN_ notification,
  // then as the WM_ message, then the form's event, then the control's. The key events carry the
  // key code 65, the same for either case of the letter, and OnKeyPress carries the character 97.
  // The queued character is handled before the key-up.
  std::vector<std::string> expected = {
      "A:CN_KEYDOWN",        "A:WM_KEYDOWN", "form:OnKeyDown 65",  "A:OnKeyDown 65", "A:CN_CHAR",
      "A:WM_CHAR",           "form:OnKeyPress 97", "A:OnKeyPress 97", "A:CN_KEYUP",   "A:WM_KEYUP",
      "form:OnKeyUp 65",     "A:OnKeyUp 65"};
  EXPECT_EQ(Log.Items, expected);
}

TEST_F(KeyFixture, KeyZeroedInPreviewStopsTheControlsKeyDownButNotTheQueuedChar) {
  Form->SetKeyPreview(true);
  FormZeroes = true;
  TypeKey(Qt::Key_B, Qt::NoModifier, "b");
  auto events = Log.Only({"A:On", "form:On"});
  // "A:OnKeyDown 66" is missing because the form set the key to 0. The character 98 still comes,
  // since it was already in the queue when the key-down was handled, and the key-up is a separate
  // event that nobody zeroed.
  std::vector<std::string> expected = {"form:OnKeyDown 66", "form:OnKeyPress 98", "A:OnKeyPress 98",
                                       "form:OnKeyUp 66", "A:OnKeyUp 66"};
  EXPECT_EQ(events, expected);
}

TEST_F(KeyFixture, ControlCharactersComeFromTheKeyNotFromTheText) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::string expectedChar;
  };
  // With Ctrl held, the character is the letter's place in the alphabet: C gives 3, V 22, X 24, Z
  // 26. The texts differ on purpose (none, "v", the control character itself) and must make no
  // difference. Backspace gives 8 with no text, and Shift+A gives 65.
  const Case cases[] = {
      {Qt::Key_C, Qt::ControlModifier, "", "A:OnKeyPress 3"},
      {Qt::Key_V, Qt::ControlModifier, "v", "A:OnKeyPress 22"},
      {Qt::Key_X, Qt::ControlModifier, "\x18", "A:OnKeyPress 24"},
      {Qt::Key_Z, Qt::ControlModifier, "", "A:OnKeyPress 26"},
      {Qt::Key_Backspace, Qt::NoModifier, "", "A:OnKeyPress 8"},
      {Qt::Key_A, Qt::ShiftModifier, "A", "A:OnKeyPress 65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedChar);
    Log.Clear();
    TypeKey(c.key, c.mods, c.text);
    // Comparing with a list of one item also checks that the key gives exactly one character, not
    // one from the key and another from the text.
    EXPECT_EQ(Log.Only({"A:OnKeyPress"}), std::vector<std::string>{c.expectedChar});
  }
  Log.Clear();
  TypeKey(Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(Log.Only({"A:OnKeyPress"}).empty()) << "a modifier alone types nothing";
}

TEST_F(KeyFixture, UnicodeTextGivesOneCharPerCharacter) {
  TypeKey(Qt::Key_A, Qt::NoModifier, QString::fromUtf8("合同"));
  // One key event carries two characters. The values are UTF-16 code units, U+5408 = 21512 and
  // U+540C = 21516, so the text is neither split into its UTF-8 bytes nor cut to its first
  // character.
  EXPECT_EQ(Log.Only({"A:OnKeyPress"}), (std::vector<std::string>{"A:OnKeyPress 21512", "A:OnKeyPress 21516"}));
}

TEST_F(KeyFixture, PeekMessageInKeyDownRemovesTheQueuedChar) {
  A->PeekCharInKeyDown = true;
  TypeKey(Qt::Key_Q, Qt::NoModifier, "q");
  // The character is found although the key-down is still being handled, which shows that it is
  // queued before the handler runs. Once it is removed, neither WM_CHAR nor OnKeyPress follows and
  // the queue is empty.
  EXPECT_EQ(A->PeekedChar, 'q');
  EXPECT_TRUE(Log.Only({"A:WM_CHAR", "A:OnKeyPress"}).empty());
  EXPECT_EQ(QueuedMessageCount(), 0);
}

TEST_F(KeyFixture, DialogKeysMoveTheFocusUnlessTheControlWantsThem) {
  struct Case {
    UINT dlgCode;
    int key;
    QString text;
    bool focusMoves;
  };
  const Case cases[] = {
      {0, Qt::Key_Tab, "\t", true},
      {DLGC_WANTTAB, Qt::Key_Tab, "\t", false},
      {DLGC_WANTALLKEYS, Qt::Key_Tab, "\t", true},  // all keys means Enter and Esc, not Tab
      {0, Qt::Key_Down, "", true},
      {DLGC_WANTARROWS, Qt::Key_Down, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Set again for each case, because a case that moves the focus leaves it on B, and the next
    // key would then go to the wrong control.
    A->SetFocus();
    A->DlgCode = c.dlgCode;
    Log.Clear();
    TypeKey(c.key, Qt::NoModifier, c.text);
    EXPECT_EQ(B->Focused(), c.focusMoves);
    // A consumed dialog key never becomes WM_KEYDOWN or WM_CHAR.
    EXPECT_EQ(Log.Only({"A:WM_KEYDOWN"}).empty(), c.focusMoves);
    // Only a Tab that the control keeps gives a character. With DLGC_WANTARROWS the Down key does
    // reach A as WM_KEYDOWN, but an arrow types nothing, so the list of characters is expected to
    // be empty there too.
    EXPECT_EQ(Log.Only({"A:WM_CHAR"}).empty(), c.focusMoves || c.key != Qt::Key_Tab);
  }
}

TEST_F(KeyFixture, KeyStateFollowsTheTranslatedKeys) {
  SendKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  // A key that is down sets the high bit of the 16-bit state, which makes the value negative. That
  // is why the checks compare with 0 instead of testing a bit.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  SendKey(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // The low bit is a toggle whose value depends on earlier presses, so it is read first and only
  // the change is checked. TypeKey presses and releases the key, and the bit flips once for the
  // pair.
  short before = GetKeyState(VK_F7) & 1;
  TypeKey(Qt::Key_F7);
  EXPECT_NE(GetKeyState(VK_F7) & 1, before) << "each press toggles the low bit";
}

// ---------------------------------------------------------------- mouse

TEST_F(KeyFixture, ClickOrderDependsOnDoubleClicksStyle) {
  struct Case {
    bool doubleClicks;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {true, {"A:WM_LBUTTONDOWN", "A:OnMouseDown 5,6", "A:WM_LBUTTONUP", "A:OnClick", "A:WM_LBUTTONDBLCLK",
              "A:OnDblClick", "A:OnMouseDown 5,6 double", "A:WM_LBUTTONUP"}},
      {false, {"A:WM_LBUTTONDOWN", "A:OnMouseDown 5,6", "A:WM_LBUTTONUP", "A:OnClick", "A:WM_LBUTTONDOWN",
               "A:OnMouseDown 5,6", "A:WM_LBUTTONUP", "A:OnClick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doubleClicks);
    // Only the one flag is added or removed; the other style flags of the probe stay as they were.
    TControlStyle s = A->ControlStyle();
    if (c.doubleClicks) s += csDoubleClicks;
    else s -= csDoubleClicks;
    A->SetControlStyle(s);
    Log.Clear();
    // The long gap keeps this press from pairing with a click of the case before; the gap of 100
    // below is short enough to make a double click.
    Press(A, {5, 6}, Qt::LeftButton, 2000);
    Release(A, {5, 6});
    // Qt sends a press and a double-click event for the second click; only one message comes.
    Press(A, {5, 6}, Qt::LeftButton, 100);
    SendMouse(A, QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 0);
    Release(A, {5, 6});
    // With csDoubleClicks the second click gives WM_LBUTTONDBLCLK, then OnDblClick, then
    // OnMouseDown with ssDouble, and no second OnClick. Without it the second click repeats the
    // first exactly, OnClick included.
    auto got = Log.Only({"A:WM_L", "A:On"});
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(KeyFixture, ThirdQuickClickIsAPlainPressAgain) {
  Press(A, {5, 5}, Qt::LeftButton, 2000);
  Release(A, {5, 5});
  Press(A, {5, 5}, Qt::LeftButton, 100);
  Release(A, {5, 5});
  Press(A, {5, 5}, Qt::LeftButton, 100);
  Release(A, {5, 5});
  // The second press completes a pair and uses it up, so the third starts afresh as
  // WM_LBUTTONDOWN, however quickly it comes. Three quick clicks are therefore a press, a double
  // click and a press, not two double clicks.
  EXPECT_EQ(Log.Only({"A:WM_LBUTTONDOWN", "A:WM_LBUTTONDBLCLK"}),
            (std::vector<std::string>{"A:WM_LBUTTONDOWN", "A:WM_LBUTTONDBLCLK", "A:WM_LBUTTONDOWN"}));
}

TEST_F(KeyFixture, RightButtonUpProposesTheContextMenuAfterTheButtonMessages) {
  bool handled = false;
  // Starts at a point the click cannot give, so a handler that never ran cannot pass for one that
  // was told the right place.
  TPoint where{-5, -5};
  A->OnContextPopup = TContextPopupEvent::Lambda([&](TObject*, TPoint p, bool& h) {
    where = p;
    h = true;
    handled = true;
  });
  Click(A, {7, 8}, Qt::RightButton);
  EXPECT_EQ(Log.Only({"A:WM_R", "A:WM_CONTEXTMENU"}),
            (std::vector<std::string>{"A:WM_RBUTTONDOWN", "A:WM_RBUTTONUP", "A:WM_CONTEXTMENU"}));
  EXPECT_TRUE(handled);
  // The handler gets the point in the control's client coordinates, the same {7, 8} that was
  // clicked, and not the screen position.
  EXPECT_EQ(where, (TPoint{7, 8}));
}

// A wheel turned over B while A has the focus is B's: B sees it first, then its parents; the
// focused control never hears of it.
TEST_F(KeyFixture, WheelGoesToTheControlUnderTheMouseThenItsParentsNeverToTheFocus) {
  std::vector<std::string> seen;
  A->OnMouseWheel = TMouseWheelEvent::Lambda([&](TObject*, TShiftState, int d, TPoint, bool& h) {
    seen.push_back("A " + std::to_string(d));
    h = true;
  });
  Form->OnMouseWheel = TMouseWheelEvent::Lambda([&](TObject*, TShiftState, int d, TPoint, bool& h) {
    seen.push_back("form " + std::to_string(d));
    h = true;
  });
  bool bTakes = false;
  B->OnMouseWheel = TMouseWheelEvent::Lambda([&](TObject*, TShiftState, int d, TPoint, bool& h) {
    seen.push_back("B " + std::to_string(d));
    // B leaves the wheel while bTakes is false and claims it once the test sets it to true. The
    // handler reads the variable by reference, so it need not be assigned again for the second
    // half.
    h = bTakes;
  });
  ASSERT_TRUE(A->Focused());
  TPoint s = B->ClientToScreen({5, 5});
  // The pixel delta is left empty and the angle delta is -120, one notch towards the user, which
  // arrives in the handlers as -120. The event goes straight to B's widget, while A keeps the
  // focus.
  QWheelEvent e(QPointF(5, 5), QPointF(s.X, s.Y), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(WidgetOf(B), &e);
  EXPECT_EQ(seen, (std::vector<std::string>{"B -120", "form -120"})) << "what B leaves goes to its parent";
  seen.clear();
  bTakes = true;
  QApplication::sendEvent(WidgetOf(B), &e);
  EXPECT_EQ(seen, (std::vector<std::string>{"B -120"})) << "what B takes goes no further";
  EXPECT_TRUE(A->Focused());
}

// A form docked in the window (a tool window) is a form of its own: the wheel turned over it
// reaches the control under the mouse and its parents up to the docked form, wherever the focus
// is; turned over the window around, the control under the mouse there and that window.
TEST_F(KeyFixture, WheelOverADockedFormWithoutTheFocusGoesToTheControlUnderTheMouse) {
  auto* tool = new TForm(Form);
  tool->SetBorderStyle(bsNone);
  static_cast<TControl*>(tool)->SetParent(Form);  // docked, as a tool window is
  tool->SetBounds(150, 10, 120, 150);
  auto* inner = new TProbe(tool, &Log, "inner");
  inner->SetBounds(5, 5, 100, 40);
  inner->SetParent(tool);
  auto* other = new TProbe(tool, &Log, "other");
  other->SetBounds(5, 60, 100, 40);
  other->SetParent(tool);
  tool->Show();
  Application->ProcessMessages();
  std::vector<std::string> seen;
  // Gives a control a handler that records its name and claims the wheel or leaves it. The name
  // and the flag are captured by value because they are parameters, gone when the lambda returns,
  // while the handler stays; the list is captured by reference because it lives as long as the
  // test.
  auto watch = [&](TWinControl* c, const std::string& name, bool handles) {
    c->OnMouseWheel = TMouseWheelEvent::Lambda([&seen, name, handles](TObject*, TShiftState, int d, TPoint, bool& h) {
      seen.push_back(name + " " + std::to_string(d));
      h = handles;
    });
  };
  watch(A, "A", false);
  watch(inner, "inner", false);
  watch(other, "other", false);
  watch(tool, "tool", true);
  watch(Form, "form", true);
  // Turns the wheel one notch over a control and returns a copy of what was recorded. The list is
  // cleared first, so each expectation stands for one turn only.
  auto turn = [&](TWinControl* over) {
    seen.clear();
    TPoint s = over->ClientToScreen({5, 5});
    QWheelEvent e(QPointF(5, 5), QPointF(s.X, s.Y), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(WidgetOf(over), &e);
    Application->ProcessMessages();
    return seen;
  };
  ASSERT_TRUE(A->Focused());
  // The inner probe leaves the wheel and the docked form claims it, so it stops there. The outer
  // form would claim it too, and its name in the list would mean that the wheel had left the
  // docked form.
  EXPECT_EQ(turn(inner), (std::vector<std::string>{"inner -120", "tool -120"}));
  // B has no wheel handler in this test, so the first name recorded is that of its parent.
  EXPECT_EQ(turn(B), (std::vector<std::string>{"form -120"}));
  // The same turns again with the focus inside the docked form. The last one, over A, checks the
  // other direction: the docked form must not draw in a wheel turned outside it just because it
  // holds the focus.
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(turn(inner), (std::vector<std::string>{"inner -120", "tool -120"}));
  EXPECT_EQ(turn(other), (std::vector<std::string>{"other -120", "tool -120"}));
  EXPECT_EQ(turn(A), (std::vector<std::string>{"A -120", "form -120"}));
}

// The wheel scrolls what is under the mouse and nothing else: a control that can scroll takes a
// wheel turned over it (or over a control inside it that cannot) wherever the focus is, inside
// the focused control too; a wheel turned over a control that cannot scroll is that control's
// and its parents', never the focused control's elsewhere; a form docked in the window and the
// window around it each keep the wheels turned over them. A list or a scroll box under the
// mouse scrolls itself: the controls around it never see its wheel, so a form whose handler
// takes every wheel (scrolling something of its own) takes none from it. A combo box or a date
// picker steps its value by the wheel only while it has the focus.
TEST(WheelPlacement, TheWheelScrollsWhatIsUnderTheMouse) {
  auto* form = new TForm(Application);
  form->SetBounds(50, 50, 560, 360);
  // Makes a list in the given parent, always owned by the form, so deleting the form frees it. The
  // number of items decides whether it can scroll: 40 overflow the heights used here and 2 do not.
  auto list = [&](TWinControl* Parent, TRect R, int Items) {
    auto* l = new TListBox(form);
    l->SetParent(Parent);
    l->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    for (int i = 0; i < Items; ++i) l->Items()->Add("item " + std::to_string(i));
    return l;
  };
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 120, 22);
  TListBox* longList = list(form, Rect(10, 40, 130, 120), 40);
  TListBox* shortList = list(form, Rect(10, 130, 130, 200), 2);
  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->SetBounds(10, 205, 120, 60);
  memo->SetScrollBars(ssVertical);
  for (int i = 0; i < 40; ++i) memo->Lines()->Add("line " + std::to_string(i));
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(10, 275, 120, 21);
  for (const char* t : {"一", "二", "三", "四"}) combo->Items()->Add(t);
  // The second of four items, so that a step either way can be seen; at the end of the list a step
  // could have nowhere to go.
  combo->SetItemIndex(1);
  auto* picker = new TDateTimePicker(form);
  picker->SetParent(form);
  picker->SetBounds(10, 305, 120, 21);
  const TDateTime day = EncodeDate(2025, 3, 8);
  picker->SetDate(day);
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(150, 10, 180, 200);
  TListBox* boxList = list(box, Rect(0, 0, 150, 60), 40);
  auto* boxPanel = new TPanel(form);
  boxPanel->SetParent(box);
  // The panel reaches down to 70 + 400 = 470 in a box 200 high. That gives the box something to
  // scroll, while the panel itself cannot scroll.
  boxPanel->SetBounds(0, 70, 150, 400);
  auto* tool = new TForm(form);
  tool->SetBorderStyle(bsNone);
  static_cast<TControl*>(tool)->SetParent(form);  // docked, as a tool window is
  tool->SetBounds(350, 10, 180, 260);
  auto* toolEdit = new TEdit(tool);
  toolEdit->SetParent(tool);
  toolEdit->SetBounds(5, 5, 150, 22);
  TListBox* toolList = list(tool, Rect(5, 40, 150, 120), 40);
  tool->Show();
  form->Show();
  Application->ProcessMessages();
  // The expectations in the table rest on these facts, so the test stops here if a size or an item
  // count no longer gives them. The combo box and the picker count as unable to scroll, although
  // with the focus they step their value.
  ASSERT_TRUE(longList->CanScrollByWheel() && boxList->CanScrollByWheel() && box->CanScrollByWheel() &&
              toolList->CanScrollByWheel() && memo->CanScrollByWheel());
  ASSERT_FALSE(shortList->CanScrollByWheel() || edit->CanScrollByWheel() || boxPanel->CanScrollByWheel() ||
               combo->CanScrollByWheel() || picker->CanScrollByWheel());

  std::vector<std::pair<TWinControl*, std::string>> named = {
      {edit, "edit"},      {longList, "long"}, {shortList, "short"},       {box, "box"},
      {boxList, "boxList"}, {boxPanel, "panel"}, {tool, "tool"},          {toolEdit, "toolEdit"},
      {toolList, "toolList"}, {memo, "memo"},   {combo, "combo"},         {picker, "picker"},
      {form, "form"}};
  std::vector<std::string> seen;
  bool formTakes = false;
  for (auto& [c, name] : named)
    c->OnMouseWheel = TMouseWheelEvent::Lambda([&, n = name](TObject*, TShiftState, int, TPoint, bool& Handled) {
      // The name is copied by an init capture, because a structured binding cannot be captured
      // directly before C++20.
      seen.push_back(n);
      // Only the form's handler ever sets Handled. The others just record, so what stops a wheel
      // below the form is a control that scrolls, not a handler.
      if (n == "form") Handled = formTakes;
    });
  // What moved: the lists by their top item, the scroll box by its position, the memo by its
  // first line, the combo box by its item and the picker by its date.
  auto scrolled = [&] {
    // Lists what differs from the state that each case starts in. The values compared here (top
    // item 0, positions 0, item 1, the fixed day) must match those set at the head of the case
    // loop, or a control would count as moved in every case.
    std::vector<std::string> out;
    for (TListBox* l : {longList, boxList, toolList})
      if (l->TopIndex() != 0) out.push_back(l == longList ? "long" : l == boxList ? "boxList" : "toolList");
    if (box->VertScrollBar()->Position() != 0) out.push_back("box");
    if (memo->Perform(EM_GETFIRSTVISIBLELINE) != 0) out.push_back("memo");
    if (combo->ItemIndex() != 1) out.push_back("combo");
    if (picker->Date() != day) out.push_back("picker");
    return out;
  };
  struct Case {
    TWinControl* Focus;
    TWinControl* Over;
    std::vector<std::string> Seen;  // the wheel events, in their order
    std::vector<std::string> Scrolled;
    bool FormTakes = false;  // the form's handler takes every wheel it sees
  };
  // Each row gives the focus, the control under the mouse, the handlers that hear the wheel and
  // what moves. With the focus in the long list and the wheel over the edit, "edit" and "form"
  // hear it and nothing moves. Over the panel in the scroll box, only "box" hears it and the box
  // scrolls. In the last row the form claims the wheel, so the focused combo box, which stepped in
  // the earlier row, keeps its item.
  const Case cases[] = {
      {edit, longList, {"long"}, {"long"}},
      {longList, edit, {"edit", "form"}, {}},
      {longList, longList, {"long"}, {"long"}},
      {edit, shortList, {"short", "form"}, {}},
      {longList, shortList, {"short", "form"}, {}},
      {edit, boxPanel, {"box"}, {"box"}},
      {boxList, boxList, {"boxList"}, {"boxList"}},
      {boxList, boxPanel, {"box"}, {"box"}},
      {box, boxList, {"boxList"}, {"boxList"}},
      {toolEdit, longList, {"long"}, {"long"}},
      {toolEdit, edit, {"edit", "form"}, {}},
      {edit, toolList, {"toolList"}, {"toolList"}},
      {edit, toolEdit, {"toolEdit", "tool", "form"}, {}},
      {toolList, toolEdit, {"toolEdit", "tool", "form"}, {}},
      {edit, longList, {"long"}, {"long"}, true},
      {boxList, boxPanel, {"box"}, {"box"}, true},
      {edit, edit, {"edit", "form"}, {}, true},
      {longList, edit, {"edit", "form"}, {}, true},
      {edit, memo, {"memo"}, {"memo"}, true},
      {memo, edit, {"edit", "form"}, {}, true},
      {longList, combo, {"combo", "form"}, {}},
      {combo, combo, {"combo", "form"}, {"combo"}},
      {combo, edit, {"edit", "form"}, {}},
      {combo, longList, {"long"}, {"long"}},
      {longList, picker, {"picker", "form"}, {}},
      {picker, picker, {"picker", "form"}, {"picker"}},
      {combo, combo, {"combo", "form"}, {}, true},
  };
  for (const Case& c : cases) {
    // Everything that can move is put back before each case, so a scroll in one row cannot show up
    // in the next. This is done before the focus is set and the recorded names are cleared.
    for (TListBox* l : {longList, boxList, toolList}) l->SetTopIndex(0);
    box->VertScrollBar()->SetPosition(0);
    memo->Perform(EM_LINESCROLL, 0, -memo->Perform(EM_GETFIRSTVISIBLELINE));
    combo->SetItemIndex(1);
    picker->SetDate(day);
    formTakes = c.FormTakes;
    c.Focus->SetFocus();
    Application->ProcessMessages();
    // Some rows depend on the focus, such as the combo box stepping only while focused, so a focus
    // that did not arrive ends the test before the wheel is turned.
    ASSERT_TRUE(c.Focus->Focused());
    seen.clear();
    TurnWheel(c.Over, {5, 5}, -120);
    auto nameOf = [&](TWinControl* w) {
      for (auto& [ctl, name] : named)
        if (ctl == w) return name;
      return std::string("?");
    };
    SCOPED_TRACE("focus " + nameOf(c.Focus) + ", wheel over " + nameOf(c.Over) + (c.FormTakes ? ", the form takes" : ""));
    EXPECT_EQ(seen, c.Seen);
    EXPECT_EQ(scrolled(), c.Scrolled);
    EXPECT_TRUE(c.Focus->Focused()) << "the wheel leaves the focus where it is";
  }
  delete form;
  Application->ProcessMessages();
}

// A window hears of its moves (WM_MOVE, with its client area's new place in its parent's client
// area): moved by code, by its parent's scrolling, and a window of its own moved on the screen.
TEST(WindowMoves, AWindowHearsWhereItsClientAreaMovedTo) {
  auto* form = new TForm(Application);
  form->SetBounds(40, 40, 300, 200);
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  // The box, the panel and the panel's bevel all go without borders, so the panel's client area
  // starts exactly at its Left and Top and the expected points can be written down as plain
  // numbers.
  box->SetBorderStyle(bsNone);
  box->SetBounds(0, 0, 200, 150);
  auto* child = new TPanel(form);
  child->SetParent(box);
  child->SetBorderStyle(bsNone);
  child->SetBevelOuter(bvNone);
  child->SetBounds(10, 20, 100, 400);
  form->Show();
  Application->ProcessMessages();
  std::vector<TPoint> childMoves, formMoves;
  auto record = [](TWinControl* C, std::vector<TPoint>& Into) {
    // The old procedure is kept by value and called after recording, so the control goes on
    // handling its messages. The list is only referred to, so it has to outlive the control; the
    // test deletes the form while both lists still exist.
    TWndMethod old = C->WindowProc;
    C->WindowProc = [old, &Into](TMessage& M) {
      // The two coordinates are packed as 16-bit halves. Without the cast to short a negative one
      // would be read wrongly: -5 would come back as 65531.
      if (M.Msg == WM_MOVE) Into.push_back({static_cast<short>(LoWord(M.LParam)), static_cast<short>(HiWord(M.LParam))});
      old(M);
    };
  };
  record(child, childMoves);
  record(form, formMoves);
  child->SetBounds(15, 25, 100, 400);
  // Scrolling down by 30 takes the panel from 25 to 25 - 30 = -5, which is the second move
  // expected.
  box->VertScrollBar()->SetPosition(30);
  // The current Top is passed, not the 25 set earlier, because scrolling has changed it to -5;
  // passing 25 would be a real move.
  child->SetBounds(15, child->Top(), 120, 400);  // sized only: no move
  EXPECT_EQ(childMoves, (std::vector<TPoint>{{15, 25}, {15, -5}}));
  form->SetBounds(70, 90, 300, 200);
  Application->ProcessMessages();
  // Checked before the element is read, and it also says that one change of bounds gives one
  // message, not one for each coordinate.
  ASSERT_EQ(formMoves.size(), 1u);
  EXPECT_EQ(formMoves[0], form->ClientOrigin()) << "a window of its own: its client area on the screen";
  delete form;
  Application->ProcessMessages();
}

// A Position set is applied at the next show: a form placed where it was designed, hidden and
// given the screen's centre, shows centred; shown again unchanged it keeps its place.
TEST(FormPlacement, APositionSetBeforeAShowIsAppliedAtThatShow) {
  auto* form = new TForm(Application);
  form->SetBounds(265, 150, 300, 200);
  form->SetPosition(poDesigned);
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(TPoint(form->Left(), form->Top()), (TPoint{265, 150}));
  form->Hide();
  form->SetPosition(poScreenCenter);
  form->Show();
  Application->ProcessMessages();
  TRect area = Screen->PrimaryMonitor()->WorkareaRect();
  // The place is worked out from the monitor's work area, including its offset. In an area of 1920
  // by 1040 starting at 0,0 it would be (1920 - 300) / 2 = 810 and (1040 - 200) / 2 = 420.
  const TPoint centred{area.Left + (area.Width() - 300) / 2, area.Top + (area.Height() - 200) / 2};
  EXPECT_EQ(TPoint(form->Left(), form->Top()), centred);
  form->Hide();
  // Moved while hidden and with no new SetPosition call. If poScreenCenter were applied at every
  // show, the form would jump back to the centre instead of staying at 20, 30.
  form->SetBounds(20, 30, 300, 200);
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(TPoint(form->Left(), form->Top()), (TPoint{20, 30})) << "placed once for each Position set";
  delete form;
  Application->ProcessMessages();
}

TEST_F(KeyFixture, SetCursorComesBeforeEachMove) {
  std::vector<UINT> msgs;
  A->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_SETCURSOR || m.Msg == WM_MOUSEMOVE) msgs.push_back(m.Msg);
    // Hands the message on to the probe's own procedure, so that replacing WindowProc only adds
    // the recording and normal handling goes on.
    A->WndProc(m);
  };
  Move(A, {3, 3});
  Move(A, {4, 4});
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_MOUSEMOVE}));
}

TEST_F(KeyFixture, MouseEnterAndLeaveFollowTheMouse) {
  std::vector<std::string> seen;
  A->OnMouseEnter = TNotifyEvent::Lambda([&](TObject*) { seen.push_back("enter A"); });
  A->OnMouseLeave = TNotifyEvent::Lambda([&](TObject*) { seen.push_back("leave A"); });
  B->OnMouseEnter = TNotifyEvent::Lambda([&](TObject*) { seen.push_back("enter B"); });
  Move(A, {3, 3});
  Move(A, {5, 5});
  Move(B, {3, 3});
  // The second move inside A adds nothing: entering is reported once, when the mouse arrives. A's
  // leave comes before B's enter.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter A", "leave A", "enter B"}));
}

// ---------------------------------------------------------------- the queue

namespace {

class TReceiver : public TWinControl {
public:
  using TWinControl::TWinControl;
  std::vector<std::string> Seen;
  std::function<void(TMessage&)> OnMsg;
  // Takes the 100 messages from WM_USER up for the test and never passes them on; with no OnMsg
  // set they are simply dropped. All others go to the base class, so the window is created and
  // destroyed as usual.
  void Dispatch(TMessage& M) override {
    if (M.Msg >= WM_USER && M.Msg < WM_USER + 100) {
      if (OnMsg) OnMsg(M);
      return;
    }
    TWinControl::Dispatch(M);
  }
};

}  // namespace

TEST(MessageQueue, PostedMessageIsDeliveredOnceAfterTheCurrentHandler) {
  TReceiver r(nullptr);
  r.OnMsg = [&](TMessage& M) {
    r.Seen.push_back("start " + std::to_string(M.Msg - WM_USER));
    if (M.Msg == WM_USER + 1) PostMessage(r.Handle(), WM_USER + 2, 7, 8);
    r.Seen.push_back("end " + std::to_string(M.Msg - WM_USER));
  };
  SendMessage(r.Handle(), WM_USER + 1, 0, 0);
  // SendMessage has run the whole handler by the time it returns, while the message posted from
  // inside it still waits in the queue. "start 2" between "start 1" and "end 1" would mean that
  // posting ran the handler at once.
  EXPECT_EQ(r.Seen, (std::vector<std::string>{"start 1", "end 1"}));
  EXPECT_EQ(QueuedMessageCount(), 1);
  Application->ProcessMessages();
  // The second call checks that a delivered message has left the queue and is not handled again.
  Application->ProcessMessages();
  EXPECT_EQ(r.Seen, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
  EXPECT_EQ(QueuedMessageCount(), 0);
}

TEST(MessageQueue, PostedMessagesKeepTheirOrderAndParameters) {
  TReceiver r(nullptr);
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
  r.OnMsg = [&](TMessage& M) { got.emplace_back(M.Msg, M.WParam, M.LParam); };
  // The last parameter is negative from the second message on, so the check below also shows that
  // its sign survives the queue.
  for (int i = 0; i < 5; ++i) PostMessage(r.Handle(), WM_USER + 10 + i, i, -i);
  Application->ProcessMessages();
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::get<0>(got[i]), WM_USER + 10 + i);
    EXPECT_EQ(std::get<1>(got[i]), static_cast<WPARAM>(i));
    EXPECT_EQ(std::get<2>(got[i]), -i);
  }
}

TEST(MessageQueue, PeekMessageFiltersByWindowAndRange) {
  TReceiver a(nullptr), b(nullptr);
  int delivered = 0;
  a.OnMsg = b.OnMsg = [&](TMessage&) { ++delivered; };
  PostMessage(a.Handle(), WM_USER + 1, 1, 0);
  PostMessage(b.Handle(), WM_USER + 2, 2, 0);
  PostMessage(a.Handle(), WM_USER + 3, 3, 0);
  struct Case {
    HWND h;
    UINT lo, hi;
    UINT remove;
    bool found;
    WPARAM wp;
    int leftAfter;
  };
  // The rows work on one queue, one after another: a's message 1, b's 2, a's 3. A window of 0
  // matches any window, and a range of 0 to 0 any message. The first two rows only look, so 3
  // stay. The third finds nothing in its range. The fourth takes message 3 and leaves 2. The last
  // takes the oldest, message 1, and leaves b's for the delivery counted at the end.
  const Case cases[] = {
      {b.Handle(), 0, 0, PM_NOREMOVE, true, 2, 3},
      {a.Handle(), WM_USER + 2, WM_USER + 5, PM_NOREMOVE, true, 3, 3},
      {0, WM_USER + 4, WM_USER + 9, PM_REMOVE, false, 0, 3},
      {a.Handle(), WM_USER + 3, WM_USER + 3, PM_REMOVE, true, 3, 2},
      {0, 0, 0, PM_REMOVE, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wp);
    TMsg m;
    EXPECT_EQ(PeekMessage(m, c.h, c.lo, c.hi, c.remove) != 0, c.found);
    if (c.found) {
      EXPECT_EQ(m.wParam, c.wp);
    }
    EXPECT_EQ(QueuedMessageCount(), c.leftAfter);
  }
  Application->ProcessMessages();
  EXPECT_EQ(delivered, 1);
}

TEST(MessageQueue, MessagesToAFreedWindowAreDropped) {
  // Static so that the handler can count without a capture. It is set to 0 again below because a
  // static keeps its value if the test is run more than once in a process.
  static int delivered = 0;
  delivered = 0;
  auto* r = new TReceiver(nullptr);
  r->OnMsg = [](TMessage&) { ++delivered; };
  HWND h = r->Handle();
  // Still waiting in the queue when the window is deleted. Pumping afterwards must not deliver it,
  // as the handle no longer leads to a control.
  PostMessage(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(FindControl(h), r);
  delete r;
  EXPECT_EQ(FindControl(h), nullptr);
  // Posting to a handle whose window is gone is refused, and sending to it answers 0. Neither call
  // reaches the deleted object.
  EXPECT_FALSE(PostMessage(h, WM_USER + 1, 0, 0));
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 0);
  Application->ProcessMessages();
  EXPECT_EQ(delivered, 0);
}

TEST(MessageQueue, QuitMessageEndsTheLoop) {
  // Run returns once WM_QUIT is handled; the flag is restored for the other tests.
  TReceiver r(nullptr);
  r.OnMsg = [](TMessage&) { PostQuitMessage(0); };
  PostMessage(r.Handle(), WM_USER + 1, 0, 0);
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  // Application is shared by the tests in the process, and a flag left on would tell the next
  // test's loop that the program is ending.
  gui_glue::TAccess::ResetTerminated();
  EXPECT_FALSE(Application->Terminated());
}

TEST(MessageQueue, TextMessagesAnswerWholeCharacters) {
  // The room and the answer count characters; the buffer holds kMaxCharBytes per character.
  struct Case {
    std::size_t room;
    std::string expected;
    int chars;
  };
  const String text = "合同A";  // 3 + 3 + 1 bytes
  // The room includes the closing NUL. With room 3, two characters and the NUL fit, so the answer
  // is 2; with room 1 only the NUL fits and the answer is 0. With room 0 there is no buffer at all
  // and nothing may be written.
  const Case cases[] = {{0, "", 0}, {1, "", 0}, {2, "合", 1}, {3, "合同", 2}, {4, "合同A", 3}, {20, "合同A", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    char buf[20 * kMaxCharBytes];
    // Filled with a visible letter so that a missing NUL shows up: the string read back would run
    // on into the x's.
    std::memset(buf, 'x', sizeof buf);
    TMessage m;
    m.Msg = WM_GETTEXT;
    m.WParam = c.room;
    m.LParam = reinterpret_cast<LPARAM>(c.room ? buf : nullptr);
    AnswerGetText(text, m);
    EXPECT_EQ(m.Result, c.chars);
    if (c.room) {
      EXPECT_EQ(std::string(buf), c.expected);
    }
  }
  TMessage len;
  AnswerGetTextLength(text, len);
  EXPECT_EQ(len.Result, 3);
  // A buffer measured in bytes takes whole characters only.
  const Case bytes[] = {{0, "", 0}, {1, "", 0}, {3, "", 0}, {4, "合", 1}, {7, "合同", 2}, {8, "合同A", 3}};
  for (const Case& c : bytes) {
    SCOPED_TRACE(c.room);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // Here the size is in bytes and again includes the NUL. The first character takes 3 bytes, so
    // it needs 4; with 3 the result is empty, not a cut character. Two characters need 6 + 1 = 7,
    // and all three need 7 + 1 = 8.
    EXPECT_EQ(CopyTextToBuffer(text, c.room ? buf : nullptr, static_cast<int>(c.room)), c.chars);
    if (c.room) {
      EXPECT_EQ(std::string(buf), c.expected);
    }
  }
}

namespace {
class TTextProbe : public TWinControl {
public:
  using TWinControl::TWinControl;
  int SetTexts = 0, TextChanged = 0;
  // Counts and then passes the message on, so the text is stored as usual and can be read back.
  void Dispatch(TMessage& M) override {
    if (M.Msg == WM_SETTEXT) ++SetTexts;
    if (M.Msg == CM_TEXTCHANGED) ++TextChanged;
    TWinControl::Dispatch(M);
  }
};
}  // namespace

TEST(MessageQueue, TextIsWrittenThroughTheWindowOnlyWhenItDiffers) {
  TTextProbe p(nullptr);
  p.SetText("金额");
  p.SetText("金额");
  p.SetCaption("金额");
  // The first SetText writes the text. The second one and SetCaption bring the same value, so
  // neither sends WM_SETTEXT nor reports a change.
  EXPECT_EQ(p.SetTexts, 1);
  EXPECT_EQ(p.TextChanged, 1);
  EXPECT_EQ(p.Text(), "金额");
  EXPECT_EQ(GetWindowText(p.Handle()), "金额");
  SetWindowText(p.Handle(), "x");
  EXPECT_EQ(p.Caption(), "x");
}

// A control that answers the text read itself gives what the two messages would have given:
// the text up to a NUL, whole characters only.
TEST(MessageQueue, TextAsAnsweredIsWhatTheMessagesGive) {
  class TOwnText : public TWinControl {
  public:
    using TWinControl::TWinControl;
    String Model;
    void Dispatch(TMessage& M) override {
      if (M.Msg == WM_GETTEXTLENGTH) return AnswerGetTextLength(Model, M);
      if (M.Msg == WM_GETTEXT) return AnswerGetText(Model, M);
      TWinControl::Dispatch(M);
    }
  } e(nullptr);
  using namespace std::string_literals;
  // The s suffix keeps the bytes after a NUL, which a plain literal would lose when converted. The
  // set covers a NUL in the middle and at the start, characters cut off after one or two bytes,
  // stray continuation bytes and a four-byte character.
  const String texts[] = {"",          "7",           "1234.5",        "合同A",   "a\0b"s,   "\0abc"s,
                          "\xE5\x90"s, "ab\xE5\x90"s, "\x80\x80x"s, "é\0合"s, "\xF0\x9F\x98\x80!"s, "x\xC3"s};
  for (const String& t : texts) {
    SCOPED_TRACE(::testing::PrintToString(t));
    e.Model = t;
    // The direct answer is compared with what really comes back through the window, so both ways
    // must treat broken or cut text alike, whatever they make of it.
    EXPECT_EQ(TextAsAnswered(t), e.Text());
  }
  EXPECT_EQ(TextAsAnswered("a\0b"s), "a");
  EXPECT_EQ(TextAsAnswered("合同A"), "合同A");
}

TEST(MessageQueue, ControlsCanAnswerTheTextMessagesThemselves) {
  // What an edit of the editor library does: the text lives in its own model.
  class TOwnText : public TWinControl {
  public:
    using TWinControl::TWinControl;
    String Model = "123.45";
    void Dispatch(TMessage& M) override {
      if (M.Msg == WM_GETTEXTLENGTH) return AnswerGetTextLength(Model, M);
      if (M.Msg == WM_GETTEXT) return AnswerGetText(Model, M);
      if (M.Msg == WM_SETTEXT) {
        // The message carries a pointer to NUL-terminated text, and the assignment copies it, so
        // the model does not depend on the sender's buffer afterwards. The result of 1 reports
        // success.
        Model = reinterpret_cast<const char*>(M.LParam);
        M.Result = 1;
        return;
      }
      TWinControl::Dispatch(M);
    }
  } e(nullptr);
  EXPECT_EQ(e.Text(), "123.45");
  e.SetText("7");
  EXPECT_EQ(e.Model, "7");
}

// ---------------------------------------------------------------- exceptions

TEST(Exceptions, ExceptionInAClickHandlerReachesHandleExceptionAndTheLoopGoesOn) {
  TLog log;
  TForm form(nullptr);
  form.SetBounds(50, 50, 200, 100);
  auto* p = new TProbe(&form, &log, "P");
  p->SetBounds(0, 0, 100, 50);
  p->SetParent(&form);
  int clicks = 0;
  p->OnClick = TNotifyEvent::Lambda([&](TObject*) {
    ++clicks;
    // The first click throws an ordinary error, the second an EAbort and the third nothing. The
    // count is raised before the throw, so reaching 3 proves that clicks still arrive after both
    // exceptions.
    if (clicks == 1) throw EConvertError("'x' is not a valid integer value");
    if (clicks == 2) throw EAbort();
  });
  std::vector<std::pair<TObject*, String>> handled;
  Application->OnException = TExceptionEvent::Lambda([&](TObject* s, Exception* e) {
    handled.emplace_back(s, e->Message());
  });
  form.Show();
  Click(p, {5, 5});
  Click(p, {5, 5});
  Click(p, {5, 5});
  // Taken off before the checks, because an ASSERT that fails leaves the test at once and the
  // handler refers to a local list.
  Application->OnException = nullptr;
  EXPECT_EQ(clicks, 3);
  ASSERT_EQ(handled.size(), 1u) << "EAbort is silent";
  // The sender given to the handler is the control whose event threw, not the form or the
  // application.
  EXPECT_EQ(handled[0].first, p);
  EXPECT_EQ(handled[0].second, "'x' is not a valid integer value");
}

TEST(Exceptions, WithoutAHandlerTheMessageBoxShowsTheErrorCaptionedWithTheTitle) {
  TBoxRecorder boxes;
  Application->SetTitle("沃岚工程合同管理软件");
  TReceiver r(nullptr);
  r.OnMsg = [&](TMessage& M) {
    if (M.WParam == 1) throw Exception("Cannot open file");
    if (M.WParam == 2) throw Exception("操作失败！");
    if (M.WParam == 3) throw std::runtime_error("boom");
  };
  for (int i = 1; i <= 3; ++i) PostMessage(r.Handle(), WM_USER + 1, i, 0);
  // One call delivers all three messages: each exception is caught for its own message, shown, and
  // the loop goes on to the next.
  Application->ProcessMessages();
  Application->SetTitle("");
  ASSERT_EQ(boxes.Calls.size(), 3u);
  // A full stop is added to a message that ends without punctuation, and the same holds for the
  // text of a std::runtime_error.
  EXPECT_EQ(boxes.Calls[0].Text, "Cannot open file.");
  EXPECT_EQ(boxes.Calls[1].Text, "操作失败！") << "no full stop after Chinese punctuation";
  EXPECT_EQ(boxes.Calls[2].Text, "boom.");
  for (auto& c : boxes.Calls) {
    EXPECT_EQ(c.Caption, "沃岚工程合同管理软件");
    // The flags also hold bits for the buttons, so the icon is compared under its mask.
    EXPECT_EQ(c.Flags & MB_ICONMASK, MB_ICONSTOP);
  }
}

TEST(Exceptions, TheBoxShowsTheMessageAndTheErrorLogTakesTheDetailsTheMessageLeavesOut) {
  // An error with details (a failed statement's text) and one without.
  struct EWithDetails : Exception {
    using Exception::Exception;
    String Details() const override { return "数据库结果代码 5：database is locked（SQL 语句：BEGIN IMMEDIATE）"; }
  };
  // Static because the hook is a lambda without captures; it is emptied in case the test runs
  // again in the same process.
  static std::vector<String> logged;
  logged.clear();
  TErrorLogHook previous = SetErrorLogHook([](const String& Entry) { logged.push_back(Entry); });
  TBoxRecorder boxes;
  TReceiver r(nullptr);
  r.OnMsg = [&](TMessage& M) {
    if (M.WParam == 1) throw EWithDetails("数据库正被其他程序使用，操作没有完成。");
    throw Exception("操作失败！");
  };
  for (int i = 1; i <= 2; ++i) PostMessage(r.Handle(), WM_USER + 1, i, 0);
  Application->ProcessMessages();
  // Put back before the first ASSERT, so that a failure cannot leave this hook in place for later
  // tests.
  SetErrorLogHook(previous);
  ASSERT_EQ(boxes.Calls.size(), 2u);
  EXPECT_EQ(boxes.Calls[0].Text, "数据库正被其他程序使用，操作没有完成。");
  EXPECT_EQ(boxes.Calls[1].Text, "操作失败！");
  // Two errors but one entry: the second exception has no details, so nothing is logged for it.
  // The details stay out of the box, whose text is checked above.
  EXPECT_EQ(logged, std::vector<String>{"数据库结果代码 5：database is locked（SQL 语句：BEGIN IMMEDIATE）"});
}

TEST(Exceptions, ExceptionsInSendMessagePerformAndTimers) {
  TBoxRecorder boxes;
  TReceiver r(nullptr);
  r.OnMsg = [](TMessage&) { throw Exception("bad"); };
  // SendMessage goes through the window's entry, which shows the error and answers 0.
  EXPECT_EQ(SendMessage(r.Handle(), WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(boxes.Calls.size(), 1u);
  // Perform calls the handler directly: the caller sees the exception.
  EXPECT_THROW(r.Perform(WM_USER + 1, 0, 0), Exception);
  TTimer t(nullptr);
  t.SetInterval(10);
  t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    // Stopped before the throw, so one tick gives one box. Further ticks could add more, and the
    // wait below, which looks for exactly 2, could miss that moment.
    t.SetEnabled(false);
    throw Exception("tick");
  }));
  ASSERT_TRUE(WaitFor([&] { return boxes.Calls.size() == 2; }));
  EXPECT_EQ(boxes.Calls[1].Text, "tick.");
}

// ---------------------------------------------------------------- timers

TEST(Timers, WindowTimersTickOnTheGuiThreadUntilKilled) {
  int ticks = 0;
  std::thread::id tid;
  class TTicker : public TWinControl {
  public:
    using TWinControl::TWinControl;
    std::function<void(TMessage&)> Tick;
    void Dispatch(TMessage& M) override {
      if (M.Msg == WM_TIMER) Tick(M);
      else TWinControl::Dispatch(M);
    }
  } t(nullptr);
  t.Tick = [&](TMessage& M) {
    EXPECT_EQ(M.WParam, 42u);
    ++ticks;
    // Recorded inside the tick and compared later with the test's own thread: the tick runs in the
    // loop that the test pumps, so the handler may touch controls and locals without a lock.
    tid = std::this_thread::get_id();
  };
  ASSERT_NE(SetTimer(t.Handle(), 42, 10), 0u);
  ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
  EXPECT_EQ(tid, std::this_thread::get_id());
  // True when a timer was there to stop; the second call further down answers false because it is
  // already gone.
  EXPECT_TRUE(KillTimer(t.Handle(), 42));
  // Taken after the kill. The loop then pumps for 50 ms, five times the interval, so a timer still
  // running would show up as a higher count.
  int after = ticks;
  QElapsedTimer c2;
  c2.start();
  while (c2.elapsed() < 50) Application->ProcessMessages();
  EXPECT_EQ(ticks, after);
  EXPECT_FALSE(KillTimer(t.Handle(), 42));
}

// A 0 ms timer would spin: it runs at the floor, and fires.
TEST(Timers, ZeroIntervalsAreRaisedToTenMilliseconds) {
  int ticks = 0;
  HWND w = AllocateHWnd([&](TMessage& M) {
    if (M.Msg == WM_TIMER) ++ticks;
  });
  SetTimer(w, 1, 0);
  EXPECT_EQ(TimerInterval(w, 1), 10u);
  EXPECT_TRUE(WaitFor([&] { return ticks > 0; }));
  KillTimer(w, 1);
  DeallocateHWnd(w);
}

// A window's timer tells the interval it runs at: the floor applied, a restart's new value, and
// 0 once stopped or for an id never started.
TEST(Timers, TheIntervalOfARunningTimerCanBeRead) {
  HWND w = AllocateHWnd([](TMessage&) {});
  EXPECT_EQ(TimerInterval(w, 1), 0u);
  SetTimer(w, 1, 0);
  EXPECT_EQ(TimerInterval(w, 1), 10u);
  // Starting an id that already runs replaces its interval instead of adding a second timer.
  SetTimer(w, 1, 60);
  EXPECT_EQ(TimerInterval(w, 1), 60u);
  SetTimer(w, 2, 1500);
  EXPECT_EQ(TimerInterval(w, 2), 1500u);
  EXPECT_EQ(TimerInterval(w, 1), 60u) << "ids are apart";
  KillTimer(w, 1);
  EXPECT_EQ(TimerInterval(w, 1), 0u);
  EXPECT_EQ(TimerInterval(w, 2), 1500u);
  DeallocateHWnd(w);
  EXPECT_EQ(TimerInterval(w, 2), 0u) << "a window's timers go with it";
}

TEST(Timers, TTimerStopsWithIntervalZeroOrDisabled) {
  TTimer t(nullptr);
  int ticks = 0;
  t.SetInterval(10);
  t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) { ++ticks; }));
  ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
  struct Case {
    const char* what;
    std::function<void()> stop, restart;
  };
  // Three ways to make the timer idle, each with the step that undoes it. The timer runs again
  // after each case, so the next one starts from a ticking timer.
  const Case cases[] = {
      {"interval 0", [&] { t.SetInterval(0); }, [&] { t.SetInterval(10); }},
      {"disabled", [&] { t.SetEnabled(false); }, [&] { t.SetEnabled(true); }},
      {"no handler", [&] { t.SetOnTimer(nullptr); },
       [&] { t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) { ++ticks; })); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.stop();
    // Read after the stop and before pumping. Any tick within the next 40 ms, four intervals,
    // would make the counts differ.
    int at = ticks;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 40) Application->ProcessMessages();
    EXPECT_EQ(ticks, at);
    c.restart();
    EXPECT_TRUE(WaitFor([&] { return ticks > at; }));
  }
}

TEST(Timers, TwoTimersFireIndependently) {
  TTimer a(nullptr), b(nullptr);
  int na = 0, nb = 0;
  a.SetInterval(10);
  b.SetInterval(10);
  a.SetOnTimer(TNotifyEvent::Lambda([&](TObject* s) {
    // Each handler checks that it is called for its own timer, so two timers with the same
    // interval cannot be mixed up.
    EXPECT_EQ(s, &a);
    ++na;
  }));
  b.SetOnTimer(TNotifyEvent::Lambda([&](TObject* s) {
    EXPECT_EQ(s, &b);
    ++nb;
  }));
  ASSERT_TRUE(WaitFor([&] { return na >= 2 && nb >= 2; }));
}

// ---------------------------------------------------------------- beep

TEST(Beep, TheHookCountsBeeps) {
  std::vector<UINT> beeps;
  SetBeepHook([&](UINT t) { beeps.push_back(t); });
  Beep();
  MessageBeep(MB_ICONEXCLAMATION);
  // The hook refers to the local list, so it is taken off before that list goes out of scope.
  SetBeepHook(nullptr);
  EXPECT_EQ(beeps, (std::vector<UINT>{0xFFFFFFFFu, static_cast<UINT>(MB_ICONEXCLAMATION)}));
}

// ---------------------------------------------------------------- shortcuts and filters

namespace {
// What an action list or a main menu does with a key: Ctrl+S is its shortcut.
class TShortCuts : public TComponent, public IShortCutHandler {
public:
  using TComponent::TComponent;
  int Hits = 0;
  bool HandleShortCut(TMessage& M) override {
    // The message carries only the key; Ctrl is read from the key state, where a negative value
    // means held. This works only if the state is updated before the shortcut is tried. Returning
    // true ends the key there.
    if (M.WParam == 'S' && GetKeyState(VK_CONTROL) < 0) {
      ++Hits;
      return true;
    }
    return false;
  }
};
}  // namespace

TEST_F(KeyFixture, AShortcutConsumesTheKeySoNoKeyDownOrCharFollows) {
  // Nothing registers the handler: being owned by the form is enough for its HandleShortCut to be
  // asked, and the form frees it.
  auto* sc = new TShortCuts(Form);
  TypeKey(Qt::Key_S, Qt::ControlModifier, "\x13");
  EXPECT_EQ(sc->Hits, 1);
  // The shortcut stops the key-down and the character, but the release is still delivered, so 83,
  // the key code of S, appears in OnKeyUp. Ctrl+D below is no shortcut and gives its character, 4.
  EXPECT_EQ(Log.Only({"A:WM_KEYDOWN", "A:WM_CHAR", "A:OnKey"}), (std::vector<std::string>{"A:OnKeyUp 83"}));
  Log.Clear();
  TypeKey(Qt::Key_D, Qt::ControlModifier, "\x04");
  EXPECT_EQ(sc->Hits, 1);
  EXPECT_EQ(Log.Only({"A:OnKeyPress"}), std::vector<std::string>{"A:OnKeyPress 4"});
}

TEST_F(KeyFixture, OnMessageSeesInputFirstAndCanSwallowIt) {
  std::vector<UINT> seen;
  Application->OnMessage = TMessageEvent::Lambda([&](TMsg& m, bool& handled) {
    seen.push_back(m.message);
    // Swallows only the key-down of X. Its character is then never made, so the list below goes
    // from WM_KEYDOWN straight to WM_KEYUP for X, while Y shows WM_CHAR in between.
    handled = m.message == WM_KEYDOWN && m.wParam == 'X';
  });
  TypeKey(Qt::Key_X, Qt::NoModifier, "x");
  TypeKey(Qt::Key_Y, Qt::NoModifier, "y");
  Application->OnMessage = nullptr;
  EXPECT_EQ(seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(Log.Only({"A:OnKeyPress"}), std::vector<std::string>{"A:OnKeyPress 121"});
}

TEST_F(KeyFixture, CommittedInputMethodTextArrivesAsChars) {
  std::vector<UINT> ime;
  A->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_IME_STARTCOMPOSITION || m.Msg == WM_IME_ENDCOMPOSITION) ime.push_back(m.Msg);
    A->WndProc(m);
  };
  // Text still being composed: it starts the composition but types nothing, so no "h" or "e" may
  // appear among the key presses.
  QInputMethodEvent pre(QString::fromUtf8("he"), {});
  QApplication::sendEvent(WidgetOf(A), &pre);
  QInputMethodEvent commit;
  // The committed text ends the composition and arrives as one character message for each
  // character, with the same values as typed text.
  commit.setCommitString(QString::fromUtf8("合同"));
  QApplication::sendEvent(WidgetOf(A), &commit);
  Application->ProcessMessages();
  EXPECT_EQ(ime, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION}));
  EXPECT_EQ(Log.Only({"A:OnKeyPress"}), (std::vector<std::string>{"A:OnKeyPress 21512", "A:OnKeyPress 21516"}));
}

TEST_F(KeyFixture, TheMenuKeyAsksForTheContextMenuAtTheClientOrigin) {
  TPoint where{-9, -9};
  A->OnContextPopup = TContextPopupEvent::Lambda([&](TObject*, TPoint p, bool& h) {
    where = p;
    h = true;
  });
  QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0), Qt::NoModifier);
  QApplication::sendEvent(WidgetOf(A), &e);
  EXPECT_EQ(where, (TPoint{-1, -1})) << "a keyboard request has no mouse point";
}

TEST_F(KeyFixture, MessageTimeIsTheTimeOfTheMessageBeingHandled) {
  DWORD at = 0;
  A->OnKeyDown = TKeyEvent::Lambda([&](TObject*, Word&, TShiftState) { at = GetMessageTime(); });
  TypeKey(Qt::Key_M, Qt::NoModifier, "m");
  EXPECT_NE(at, 0u);
  EXPECT_LE(at, GetTickCount());
}

// ---------------------------------------------------------------- input through the queue

namespace {

// Queues a Qt mouse event for a control's widget, as the window system would deliver it
// later; the loop that runs Qt's events then translates it.
void PostMouse(TControl* c, QEvent::Type type, TPoint client, Qt::MouseButtons held) {
  TPoint s = c->ClientToScreen(client);
  // The widget that takes the input may have an origin other than the control's, so the point goes
  // through screen coordinates and is mapped back for that widget.
  QWidget* w = InputWidget(c);
  QPointF global(s.X, s.Y);
  auto* e = new QMouseEvent(type, w->mapFromGlobal(global), global,
                            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  // Every posted event gets a later time than the one before, on the clock shared with the other
  // input helpers.
  Clock() += 5;
  e->setTimestamp(Clock());
  // The event now belongs to Qt's queue, which deletes it after delivery, so it has to come from
  // new and must not be deleted here.
  QCoreApplication::postEvent(w, e);
}

void PostKey(TWinControl* c, QEvent::Type type, int key, const QString& text) {
  QCoreApplication::postEvent(WidgetOf(c), new QKeyEvent(type, key, Qt::NoModifier, text));
}

}  // namespace

TEST_F(KeyFixture, ANestedLoopUnderCaptureTakesTheMoveAndTheButtonUpFromTheQueue) {
  std::vector<std::string> pulled;
  A->OnMouseDown = TMouseEvent::Lambda([&](TObject*, TMouseButton, TShiftState, int, int) {
    // A drag loop: it holds the capture and takes the mouse messages itself.
    SetCapture(A->Handle());
    TMsg m;
    // The loop ends when the capture is given up, here by its own handling of the button-up, or
    // when GetMessage answers 0 for a quit. Other messages are translated and dispatched as in the
    // main loop.
    while (GetCapture() == A->Handle() && GetMessage(m, 0, 0, 0) > 0) {
      if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
        TPoint p = PointFromLParam(m.lParam);
        pulled.push_back(MsgName(m.message) + " " + std::to_string(p.X) + "," + std::to_string(p.Y));
        if (m.message == WM_LBUTTONUP) ReleaseCapture();
        // Mouse messages are not dispatched, which is why the probe never logs the button-up.
        continue;
      }
      TranslateMessage(m);
      DispatchMessage(m);
    }
  });
  // Both events must be queued before the press. Press does not return until the nested loop in
  // OnMouseDown has ended, and that loop waits for the button-up.
  PostMouse(A, QEvent::MouseMove, {20, 12}, Qt::LeftButton);
  PostMouse(A, QEvent::MouseButtonRelease, {21, 13}, Qt::NoButton);
  Press(A, {5, 6});
  EXPECT_EQ(pulled, (std::vector<std::string>{"WM_MOUSEMOVE 20,12", "WM_LBUTTONUP 21,13"}));
  Application->ProcessMessages();
  EXPECT_TRUE(Log.Only({"A:WM_LBUTTONUP"}).empty()) << "the loop took the button-up; nobody else gets it";
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(QueuedMessageCount(), 0);
}

TEST(MessageQueue, AQuitTakenByANestedLoopStillEndsTheProgramsLoop) {
  struct Case {
    const char* name;
    std::function<bool()> nestedLoop;  // true when it met WM_QUIT
  };
  const Case cases[] = {
      {"peek", [] {
         TMsg m;
         while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
           if (m.message == WM_QUIT) return true;
           DispatchMessage(m);
         }
         return false;
       }},
      {"get", [] {
         TMsg m;
         while (GetMessage(m, 0, 0, 0) > 0) DispatchMessage(m);
         // GetMessage answers 0 for a quit but still fills in the message, so it can be recognised
         // after the loop.
         return m.message == WM_QUIT;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReceiver r(nullptr);
    // Each flag starts at the value that fails its check below, so a handler that never ran cannot
    // pass.
    bool metQuit = false, metAgain = true, later = false;
    r.OnMsg = [&](TMessage& M) {
      if (M.Msg == WM_USER + 2) later = true;
      if (M.Msg != WM_USER + 1) return;
      // Posted before the quit and so handled first: the nested loop dispatches it and only then
      // meets WM_QUIT.
      PostMessage(r.Handle(), WM_USER + 2, 0, 0);
      PostQuitMessage(5);
      metQuit = c.nestedLoop();
      // The loop that took the quit does not see it a second time.
      TMsg m;
      metAgain = PeekMessage(m, 0, 0, 0, PM_REMOVE) && m.message == WM_QUIT;
    };
    // A guard against a loop that never ends: it would be seen below.
    bool guardFired = false;
    // Ends the program's loop after two seconds if the quit was lost, so that the test fails
    // instead of hanging. It clears the flag and posts a fresh quit, and guardFired tells that
    // this was needed.
    HWND guard = AllocateHWnd([&](TMessage& M) {
      if (M.Msg != WM_TIMER) return;
      guardFired = true;
      gui_glue::TAccess::ResetTerminated();
      PostQuitMessage(0);
    });
    SetTimer(guard, 1, 2000);
    PostMessage(r.Handle(), WM_USER + 1, 0, 0);
    Application->Run();
    KillTimer(guard, 1);
    DeallocateHWnd(guard);
    EXPECT_TRUE(metQuit);
    EXPECT_FALSE(metAgain);
    EXPECT_TRUE(later) << "the nested loop handled what came before the quit";
    EXPECT_FALSE(guardFired) << "the program's loop did not end";
    EXPECT_EQ(QueuedMessageCount(), 0);
    gui_glue::TAccess::ResetTerminated();
  }
}

TEST(MessageQueue, PostingAQuitTwiceQueuesOne) {
  PostQuitMessage(1);
  PostQuitMessage(2);
  ASSERT_EQ(QueuedMessageCount(), 1);
  TMsg m;
  ASSERT_TRUE(PeekMessage(m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  // The second call replaces the code of the quit already waiting instead of adding another: one
  // message remains, and it carries 2. The peek leaves it in place, so ProcessMessages still finds
  // it and sets the flag.
  EXPECT_EQ(m.wParam, 2u);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(QueuedMessageCount(), 0);
  gui_glue::TAccess::ResetTerminated();
}

TEST(Timers, ATickWaitsForMessagesPostedAfterItFired) {
  std::vector<UINT> got;
  HWND w = AllocateHWnd([&](TMessage& M) { got.push_back(M.Msg); });
  ASSERT_NE(SetTimer(w, 9, 10), 0u);
  WaitMessage();  // the tick is queued while nothing takes it
  ASSERT_EQ(QueuedMessageCount(), 1);
  PostMessage(w, WM_USER + 1, 0, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  TMsg m;
  ASSERT_TRUE(PeekMessage(m, 0, 0, 0, PM_NOREMOVE));
  // The tick was queued first, yet an unfiltered peek passes over it while a posted message waits.
  // Only a peek that asks for WM_TIMER gets it straight away.
  EXPECT_EQ(m.message, WM_USER + 1) << "a peek answers the later message first";
  ASSERT_TRUE(PeekMessage(m, w, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "the tick is there for who asks for it";
  Application->ProcessMessages();
  KillTimer(w, 9);
  DeallocateHWnd(w);
  // More ticks may come while the queue is drained, so at least three messages are required and
  // only the first three are compared.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + 3), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_TIMER}));
}

TEST_F(KeyFixture, KeysQueuedTogetherKeepTheirOrderWithTheCharBetween) {
  PostKey(A, QEvent::KeyPress, Qt::Key_K, "k");
  PostKey(A, QEvent::KeyRelease, Qt::Key_K, "k");
  Application->ProcessMessages();
  // Press and release were both waiting before anything was handled. The character made from the
  // press must still come ahead of the release, not behind it at the end of the queue.
  EXPECT_EQ(Log.Only({"A:WM_"}), (std::vector<std::string>{"A:WM_KEYDOWN", "A:WM_CHAR", "A:WM_KEYUP"}));
  EXPECT_EQ(Log.Only({"A:OnKeyPress"}), std::vector<std::string>{"A:OnKeyPress 107"});

  // A nested loop that takes the keys itself sees the same order: the character its
  // TranslateMessage queues comes before the key-up that already waited.
  Log.Clear();
  std::vector<UINT> pulled;
  HWND h = A->Handle();
  TWndMethod plain = A->WindowProc;
  A->WindowProc = [&](TMessage& M) {
    if (M.Msg != WM_USER + 50) return plain(M);
    TMsg m;
    // The range lets only key messages through, so the loop leaves others in the queue. The
    // messages are not dispatched, and the probe itself sees none of them.
    while (GetMessage(m, h, WM_KEYFIRST, WM_KEYLAST) > 0) {
      pulled.push_back(m.message);
      TranslateMessage(m);
      // The key-up is the last one expected. Without this exit GetMessage would wait for another
      // key that never comes.
      if (m.message == WM_KEYUP) break;
    }
  };
  PostMessage(h, WM_USER + 50, 0, 0);  // starts the loop before the keys arrive
  PostKey(A, QEvent::KeyPress, Qt::Key_L, "l");
  PostKey(A, QEvent::KeyRelease, Qt::Key_L, "l");
  Application->ProcessMessages();
  A->WindowProc = plain;
  EXPECT_EQ(pulled, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));

  // CN_KEYDOWN eats the character: Tab is a dialog key of the form.
  Log.Clear();
  A->SetFocus();
  PostKey(A, QEvent::KeyPress, Qt::Key_Tab, "\t");
  PostKey(A, QEvent::KeyRelease, Qt::Key_Tab, "\t");
  Application->ProcessMessages();
  EXPECT_TRUE(B->Focused());
  // The press ends at CN_KEYDOWN, because the form uses Tab to move the focus. The release that
  // was already queued for A does not reach it either, since B has the focus by then.
  EXPECT_EQ(Log.Only({"A:CN_", "A:WM_"}), std::vector<std::string>{"A:CN_KEYDOWN"});
  EXPECT_EQ(Log.Only({"B:WM_CHAR", "B:WM_KEYDOWN"}), std::vector<std::string>{});
}

TEST(MessageQueue, APostedKeyRunsTheTypedKeyPipeline) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* first = new TEdit(&form);
  first->SetBounds(10, 10, 100, 24);
  first->SetParent(&form);
  auto* second = new TEdit(&form);
  second->SetBounds(10, 50, 100, 24);
  second->SetParent(&form);
  form.Show();
  first->SetFocus();
  Application->ProcessMessages();
  // A control that posts Tab to itself hands the focus on as a typed Tab would.
  PostMessage(first->Handle(), WM_KEYDOWN, VK_TAB, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(first->Text(), "") << "a dialog key types nothing";
  // A posted letter types its character.
  PostMessage(second->Handle(), WM_KEYDOWN, 'Q', 0);
  Application->ProcessMessages();
  // The key code is 'Q' for either case of the letter; with Shift not held, the character typed is
  // the small one.
  EXPECT_EQ(second->Text(), "q");
}
