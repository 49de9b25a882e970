// Push buttons, check boxes, radio buttons, group boxes, labels and scroll bars: clicks by
// mouse, keys and accelerators, dialog keys, modal results and the published properties.
#include "StdTestUtil.h"
#include "gui/WinScroll.h"

#include "gui/ActnList.h"
#include "gui/Buttons.h"
#include "core/ClassBuilder.h"
#include "gui/ExtCtrls.h"
#include "core/Filer.h"
#include "gui/Edit.h"
#include "gui/StdCtrls.h"

#include <algorithm>
#include <functional>

using namespace guitest;
using namespace stdtest;

namespace {

// Shared base of the tests in this file that need a form. Named creates a control, names it and
// points its OnClick at Recorder, so Clicks holds component names in the order the clicks fired.
// The list keeps growing through a test unless the test clears it, so a size check counts all
// clicks since the start or the last clear. The recorder captures the fixture by pointer, so a
// control must not fire a click after the fixture is gone.
struct ButtonFixture : FormFixture {
  std::vector<String> Clicks;
  TNotifyEvent Recorder() {
    // The sender arrives as a plain TObject and is cast without a check, so this handler may be
    // attached to components only.
    return TNotifyEvent::Lambda([this](TObject* s) { Clicks.push_back(static_cast<TComponent*>(s)->Name()); });
  }
  // A null parent places the control directly on Form. The click handler goes in last, after
  // creation and naming, so Clicks starts with what the test itself does. T must have an OnClick.
  template <class T> T* Named(const char* name, TRect r, TWinControl* parent = nullptr) {
    T* c = Add<T>(parent ? parent : Form, r);
    static_cast<TComponent*>(c)->SetName(name);
    c->OnClick = Recorder();
    return c;
  }
};

}  // namespace

// The count in Clicks is cumulative: 1 after the click, still 1 after the drag-off, 2 after Space,
// 3 after BM_CLICK, and still 3 once the button is disabled.
TEST_F(ButtonFixture, AButtonClicksWhenReleasedOverIt) {
  auto* b = Named<TButton>("Btn_ok", Rect(10, 10, 85, 35));
  b->SetCaption("确定(&Y)");
  Click(b, {20, 10});
  EXPECT_EQ(Clicks, (std::vector<String>{"Btn_ok"}));
  EXPECT_TRUE(b->Focused()) << "a click focuses the button";
  // Pressed, dragged off and released outside: no click.
  Press(b, {20, 10}, Qt::LeftButton, 1000);
  // Points are relative to the control. The button is 75 by 25, so (200, 100) lies outside it, and
  // the move is sent with the left button held so that the button sees the pointer leave before
  // the release.
  Move(b, {200, 100}, Qt::LeftButton);
  Release(b, {200, 100});
  EXPECT_EQ(Clicks.size(), 1u);
  // Space presses it from the keyboard.
  Key(Qt::Key_Space);
  // Space goes to whichever control has the focus, which is this button because the first click
  // focused it.
  EXPECT_EQ(Clicks.size(), 2u);
  // BM_CLICK clicks it from code.
  b->Perform(BM_CLICK);
  EXPECT_EQ(Clicks.size(), 3u);
  b->SetEnabled(false);
  Click(b, {20, 10});
  EXPECT_EQ(Clicks.size(), 3u) << "a disabled button takes no clicks";
}

// The edit holds the focus at first, so Enter and Escape can reach the buttons only through the
// form's dialog key handling. Active tells which button Enter would press at the moment: the
// default one while the focus is on no button, otherwise the focused one.
TEST_F(ButtonFixture, DialogKeysPressTheDefaultTheFocusedAndTheCancelButton) {
  auto* edit = Add<TEdit>(Rect(10, 50, 150, 71));
  auto* ok = Named<TButton>("ok", Rect(10, 10, 85, 35));
  auto* cancel = Named<TButton>("cancel", Rect(100, 10, 175, 35));
  auto* other = Named<TButton>("other", Rect(190, 10, 265, 35));
  ok->SetDefault(true);
  cancel->SetCancel(true);
  edit->SetFocus();
  EXPECT_TRUE(ok->Active());
  Key(Qt::Key_Return);
  Key(Qt::Key_Escape);
  EXPECT_EQ(Clicks, (std::vector<String>{"ok", "cancel"}));
  // A focused button takes Enter over the default one.
  other->SetFocus();
  EXPECT_TRUE(other->Active());
  EXPECT_FALSE(ok->Active());
  Key(Qt::Key_Return);
  EXPECT_EQ(Clicks.back(), "other");
  edit->SetFocus();
  EXPECT_TRUE(ok->Active()) << "with the focus off the buttons the default one is active again";
  // The reply may hold other dialog code bits, so it is masked before comparing. It is asked for
  // after the focus went back to the edit, when ok is the active button again.
  EXPECT_EQ(ok->Perform(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
}

// CM_DIALOGCHAR is sent straight to the form, which offers the letter to its controls. A result
// other than 0 means that one of them took it, 0 that none did. The case of the letter does not
// matter: 'y' finds "&Y" and 'a' finds "&A".
TEST_F(ButtonFixture, AcceleratorsClickButtonsAndFocusThroughLabels) {
  auto* edit = Add<TEdit>(Rect(10, 50, 150, 71));
  auto* yes = Named<TButton>("Btn_ok", Rect(10, 10, 85, 35));
  yes->SetCaption("确定(&Y)");
  auto* target = Add<TEdit>(Rect(10, 80, 150, 101));
  auto* label = Add<TLabel>(Rect(160, 80, 230, 95));
  label->SetCaption("关键字(&K)：");
  // A label cannot hold the focus itself, so its accelerator K needs this link to have somewhere
  // to go.
  label->SetFocusControl(target);
  auto* box = Named<TCheckBox>("chk", Rect(10, 110, 150, 127));
  box->SetCaption("全部(&A)");
  edit->SetFocus();
  // Alt+letter works from inside an edit; the form finds the owner of the accelerator.
  EXPECT_NE(Form->Perform(CM_DIALOGCHAR, 'y', 0), 0);
  EXPECT_EQ(Clicks, (std::vector<String>{"Btn_ok"}));
  EXPECT_NE(Form->Perform(CM_DIALOGCHAR, 'K', 0), 0);
  EXPECT_TRUE(target->Focused());
  EXPECT_NE(Form->Perform(CM_DIALOGCHAR, 'a', 0), 0);
  // For a check box the accelerator does what a mouse click does: it changes the state and also
  // moves the focus there.
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'q', 0), 0) << "no control has Q";
  // Typed on a button (which takes no characters) the letter is its accelerator too.
  yes->SetFocus();
  Type("y");
  // Ticking the box put "chk" at the end of the list, so "Btn_ok" as the last entry can come only
  // from the letter just typed.
  EXPECT_EQ(Clicks.back(), "Btn_ok");
}

// Unlike the accelerator test above, which sends the dialog message itself, this one types real
// key events at the focused edit and so covers the way from the key to the form's accelerator
// search.
TEST_F(ButtonFixture, AltAndALetterTypedInAnEditPressesTheButtonWithThatAccelerator) {
  // The login window: the password edit has the focus, Alt+Y presses "确定(&Y)".
  auto* password = Add<TEdit>(Rect(10, 50, 150, 71));
  password->SetPasswordChar('*');
  auto* yes = Named<TButton>("Btn_ok", Rect(10, 10, 85, 35));
  yes->SetCaption("确定(&Y)");
  password->SetFocus();
  Application->ProcessMessages();
  // The last argument is the text the key would type. It is passed along with Alt on purpose, so
  // that the empty password below shows the character was dropped and not just absent.
  guitest::TypeKey(Qt::Key_Y, Qt::AltModifier, "y");
  EXPECT_EQ(Clicks, (std::vector<String>{"Btn_ok"}));
  EXPECT_EQ(password->Text(), "") << "the accelerator is no character of the edit";
  // A plain letter is the edit's: it is typed, nothing is pressed.
  password->SetFocus();
  // The focus was put back on the edit because the accelerator may have moved it. The queue is
  // emptied before typing so that the key meets a settled focus.
  Application->ProcessMessages();
  guitest::TypeKey(Qt::Key_Y, Qt::NoModifier, "y");
  EXPECT_EQ(password->Text(), "y");
  EXPECT_EQ(Clicks.size(), 1u);
  // Alt with a letter no control has leaves the edit as it was.
  guitest::TypeKey(Qt::Key_Q, Qt::AltModifier, "q");
  EXPECT_EQ(password->Text(), "y");
  EXPECT_EQ(Clicks.size(), 1u);
}

// ShowModal does not return until the form has a modal result. The default button gets Enter, its
// click hands mrOk to the form, and that ends the loop and becomes the return value.
TEST_F(ButtonFixture, AButtonWithAModalResultClosesAModalForm) {
  auto* dlg = new TForm(Application);
  dlg->SetBounds(100, 100, 200, 120);
  auto* ok = new TButton(dlg);
  ok->SetParent(dlg);
  ok->SetBounds(10, 10, 75, 25);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  // The Enter key is queued to reach the dialog once its loop runs.
  QTimer::singleShot(0, [] { Key(Qt::Key_Return); });
  // The key has to be queued before this call, since nothing after it runs while the dialog is
  // open. Without that key the test would wait here for good.
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  // The button was created with dlg as its owner, so deleting the form frees it as well.
  delete dlg;
}

// Without AllowGrayed a click switches between two states. With it the order becomes unchecked,
// grayed, checked and back to unchecked.
TEST_F(ButtonFixture, CheckBoxesCycleTheirStatesAndClickOnEveryChange) {
  auto* box = Named<TCheckBox>("Pact_Add", Rect(10, 10, 120, 27));
  Click(box, {5, 8});
  EXPECT_TRUE(box->Checked());
  Click(box, {5, 8});
  EXPECT_FALSE(box->Checked());
  box->SetAllowGrayed(true);
  struct Step {
    TCheckBoxState after;
  };
  // The second click left the box unchecked, so the first Space must give cbGrayed. The fourth
  // entry shows that the cycle wraps round, and it leaves the box grayed, which makes the
  // SetChecked(true) further down a real change.
  const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked, cbGrayed};
  for (TCheckBoxState want : cycle) {
    Key(Qt::Key_Space);
    EXPECT_EQ(box->State(), want);
  }
  // The clicks and key presses above have already filled the list, so what follows is measured
  // against this count and not against a fixed number.
  std::size_t before = Clicks.size();
  box->SetChecked(true);
  EXPECT_EQ(Clicks.size(), before + 1) << "setting the state from code clicks as well";
  box->SetChecked(true);
  EXPECT_EQ(Clicks.size(), before + 1) << "an unchanged state does not";
  EXPECT_EQ(box->Perform(BM_GETCHECK), BST_CHECKED);
}

// The boxes sit inside the group box but are owned by the form, so a walk over the form's
// components finds them whatever their parent is. The dynamic_cast passes over the group box and
// anything else that is no check box.
TEST_F(ButtonFixture, RightsAreTickedByWalkingTheCheckBoxesByName) {
  // The rights window ticks each box whose name occurs in the user's list.
  auto* group = Add<TGroupBox>(Rect(8, 8, 300, 120));
  group->SetCaption("合同管理");
  const char* names[] = {"Pact_Add", "Pact_Edit", "Pact_Del", "Pact_Print"};
  int y = 20;
  for (const char* n : names) {
    auto* c = Named<TCheckBox>(n, Rect(10, y, 150, y + 17), group);
    c->SetCaption(n);
    y += 20;
  }
  // Each name is followed by a comma, the last one too, because the second walk builds its string
  // the same way. Pos gives the 1-based place of a name or 0 when it is absent: "Pact_Add" is
  // found at 1, "Pact_Print" at 10, "Pact_Edit" gives 0. The match is on substrings, so it relies
  // on no box name being part of another.
  String rights = "Pact_Add,Pact_Print,";
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TCheckBox*>(Form->Components(i))) c->SetChecked(Pos(c->Name(), rights) > 0);
  // The names are gathered in component order, which is the order of creation. The comparison
  // holds because the rights string lists its names in that order too.
  String built;
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TCheckBox*>(Form->Components(i)); c && c->Checked()) built += c->Name() + ",";
  EXPECT_EQ(built, rights);
}

// The parent is what makes a group: a0 to a2 on panelA exclude each other, while b0 on panelB
// keeps its own state.
TEST_F(ButtonFixture, RadioButtonsOfOneParentExcludeEachOther) {
  auto* panelA = Add<TPanel>(Rect(8, 8, 170, 100));
  auto* panelB = Add<TPanel>(Rect(180, 8, 340, 100));
  const char* captions[] = {"全部", "执行中", "已终止"};
  std::vector<TRadioButton*> a;
  for (int i = 0; i < 3; ++i) {
    // The rows are 20 apart and 17 high, so i = 2 gives top 48 and bottom 65. The temporary
    // std::string lives until the end of the full expression, so its c_str() is valid for the
    // whole call to Named.
    a.push_back(Named<TRadioButton>(("a" + std::to_string(i)).c_str(), Rect(8, 8 + 20 * i, 150, 25 + 20 * i), panelA));
    a.back()->SetCaption(captions[i]);
  }
  auto* b0 = Named<TRadioButton>("b0", Rect(8, 8, 150, 25), panelB);
  a[0]->SetChecked(true);
  b0->SetChecked(true);
  EXPECT_TRUE(a[0]->Checked()) << "another parent's button does not clear it";
  // Whatever the two SetChecked calls recorded is dropped, so the list below shows the mouse click
  // alone.
  Clicks.clear();
  Click(a[2], {5, 8});
  EXPECT_TRUE(a[2]->Checked());
  EXPECT_FALSE(a[0]->Checked());
  EXPECT_TRUE(b0->Checked());
  // The click also cleared a0, yet only a2 is reported: a button that loses its check to another
  // one fires no click.
  EXPECT_EQ(Clicks, (std::vector<String>{"a2"}));
  Click(a[2], {5, 8});
  EXPECT_EQ(Clicks.size(), 1u) << "clicking the checked button again is no new click";
  EXPECT_TRUE(a[2]->TabStop());
  EXPECT_FALSE(a[0]->TabStop()) << "only the checked button of a group is a tab stop";
  // An arrow key moves to the next button of the group and checks it.
  a[2]->SetFocus();
  // Up goes from index 2 to index 1. Focus and check move together, so a2 loses both.
  Key(Qt::Key_Up);
  EXPECT_TRUE(a[1]->Focused());
  EXPECT_TRUE(a[1]->Checked());
  EXPECT_FALSE(a[2]->Checked());
}

// The group is 200 wide. A child aligned to alClient starts at 2 and is 196 wide, so the frame
// takes 2 on each side, while the top gives up more room for the caption.
TEST_F(ButtonFixture, AGroupBoxLaysItsChildrenOutBelowItsCaption) {
  auto* group = Add<TGroupBox>(Rect(8, 8, 208, 108));
  group->SetCaption("搜索条件(&S)");
  auto* inner = Add<TPanel>(group, Rect(0, 0, 10, 10));
  inner->SetAlign(alClient);
  EXPECT_GT(inner->Top(), 8) << "the caption's height stays free";
  EXPECT_EQ(inner->Left(), 2);
  EXPECT_EQ(inner->Width(), 200 - 4);
  auto* edit = Add<TEdit>(group, Rect(10, 30, 100, 51));
  // The aligned panel is hidden before the accelerator is tried, which leaves the edit as the only
  // visible child that could take the focus.
  inner->SetVisible(false);
  EXPECT_NE(Form->Perform(CM_DIALOGCHAR, 's', 0), 0);
  EXPECT_TRUE(edit->Focused()) << "the group's accelerator focuses its first control";
}

// The label starts at one by one, so any size it has later comes from its caption. The widths are
// compared with each other or with loose lower bounds, since exact numbers would depend on the
// font.
TEST_F(ButtonFixture, LabelsSizeThemselvesToTheirCaption) {
  auto* label = Add<TLabel>(Rect(100, 10, 101, 11));
  label->SetCaption("用户名称：");
  int w1 = label->Width();
  EXPECT_GT(w1, 40);
  EXPECT_GT(label->Height(), 10);
  label->SetCaption("用户名称和密码：");
  EXPECT_GT(label->Width(), w1);
  // A right-aligned label keeps its right edge.
  label->SetAlignment(taRightJustify);
  // The right edge is taken after the alignment changed and before the shorter caption is set.
  // When the label shrinks, Left has to move right by the lost width for the sum to stay the same.
  int right = label->Left() + label->Width();
  label->SetCaption("名称：");
  EXPECT_EQ(label->Left() + label->Width(), right);
  // "&&" shows one ampersand; without accelerators both show.
  label->SetCaption("A&&B");
  // With accelerators on, "A&&B" is drawn as three characters, and with them off as four, so the
  // second width must be larger.
  int withPrefix = label->Width();
  label->SetShowAccelChar(false);
  EXPECT_GT(label->Width(), withPrefix);
}

// The bar is 200 wide and 17 high, so x = 195 and x = 5 hit the arrows at its two ends, and x = 25
// hits the track between the left arrow and a thumb near the middle. The arrows step by the small
// change and the track by the large one: 50 + 5 = 55, 55 - 5 = 50, 50 - 20 = 30.
TEST_F(ButtonFixture, ScrollBarsStepTheirPositionAndReportEachScroll) {
  auto* bar = Add<TScrollBar>(Rect(10, 10, 210, 27));
  // The arguments are position, minimum and maximum, in that order.
  bar->SetParams(50, 0, 100);
  std::vector<std::pair<TScrollCode, int>> scrolls;
  int changes = 0;
  // The position is passed by reference, so a handler could change it. This one only records the
  // value it was given.
  bar->OnScroll = TScrollEvent::Lambda([&](TObject*, TScrollCode c, int& p) { scrolls.push_back({c, p}); });
  bar->OnChange = TNotifyEvent::Lambda([&](TObject*) { ++changes; });
  bar->SetSmallChange(5);
  bar->SetLargeChange(20);
  Click(bar, {195, 8});  // the right arrow
  EXPECT_EQ(bar->Position(), 55);
  Click(bar, {5, 8});  // the left arrow
  EXPECT_EQ(bar->Position(), 50);
  Click(bar, {25, 8});  // the track left of the thumb
  EXPECT_EQ(bar->Position(), 30);
  // Each press scrolls and then ends its scroll.
  using S = std::pair<TScrollCode, int>;
  EXPECT_EQ(scrolls, (std::vector<S>{{scLineDown, 55}, {scEndScroll, 55}, {scLineUp, 50}, {scEndScroll, 50},
                                     {scPageUp, 30}, {scEndScroll, 30}}));
  // Six scroll events give three changes, because scEndScroll repeats the position already
  // reached. The count is checked before the End key moves the bar again.
  EXPECT_EQ(changes, 3);
  bar->SetFocus();
  Key(Qt::Key_End);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetParams(500, 0, 10);
  EXPECT_EQ(bar->Position(), 10) << "positions outside the range are clamped";
  // A position outside the range is clamped, but a minimum above the maximum leaves no range to
  // clamp to and is refused with an exception.
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
}

// A procedure put in front of a bar's own sees its scroll notifications and passes them on;
// giving the old procedure back makes the bar's own procedure the only one again.
TEST_F(ButtonFixture, AScrollBarsWindowProcIsReplaceableAndRestorable) {
  auto* bar = Add<TScrollBar>(Rect(10, 10, 210, 27));
  bar->SetParams(50, 0, 100);
  EXPECT_TRUE(bar->WindowProcIsOwn());
  std::vector<UINT> seen;
  TWndMethod old = bar->WindowProc;
  // The old procedure is captured by value. Calling bar->WindowProc from in here would call this
  // same lambda again without end.
  bar->WindowProc = [&seen, old](TMessage& M) {
    // The bar's scroll messages come back to it as CN_ notifications, with the scroll code in the
    // low word of WParam.
    if (M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL) seen.push_back(LoWord(M.WParam));
    old(M);
  };
  EXPECT_FALSE(bar->WindowProcIsOwn());
  Click(bar, {195, 8});  // the right arrow
  // SmallChange is not set in this test, and the arrow moves the bar by one: 50 becomes 51 here
  // and 52 after the second click.
  EXPECT_EQ(bar->Position(), 51) << "the bar's own procedure still runs";
  EXPECT_EQ(seen, (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
  bar->WindowProc = old;
  EXPECT_TRUE(bar->WindowProcIsOwn()) << "the saved procedure is the bar's own";
  seen.clear();
  Click(bar, {195, 8});
  EXPECT_EQ(bar->Position(), 52);
  EXPECT_TRUE(seen.empty());
  auto* other = Add<TScrollBar>(Rect(10, 40, 210, 57));
  // The assigned procedure is a genuine control procedure, but it belongs to the other bar. The
  // check must therefore compare whose procedure it is, not merely what kind.
  bar->WindowProc = other->WindowProc;
  EXPECT_FALSE(bar->WindowProcIsOwn()) << "another control's own procedure is not this one's";
  bar->RestoreWindowProc();
  EXPECT_TRUE(bar->WindowProcIsOwn());
  // The bar answers the platform's scroll information as a bar control.
  SCROLLINFO si;
  // The mask goes in before the call because it chooses which fields are filled.
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(bar->Handle(), SB_CTL, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 100);
  EXPECT_EQ(si.nPos, 52);
  // For setting, the mask names the fields to be applied. With a page of 5 the highest position in
  // 10 to 40 is 40 - 5 + 1 = 36, so 20 is taken as it stands.
  si.fMask = SIF_POS | SIF_RANGE | SIF_PAGE;
  si.nMin = 10, si.nMax = 40, si.nPage = 5, si.nPos = 20;
  SetScrollInfo(bar->Handle(), SB_CTL, &si, true);
  EXPECT_EQ(bar->Position(), 20);
  EXPECT_EQ(bar->Max(), 40);
  EXPECT_EQ(bar->PageSize(), 5);
}

// Buttons sharing a group index other than 0 release each other. The third button gets no index,
// so it does not take part and does not stay down.
TEST_F(ButtonFixture, SpeedButtonsOfAGroupStayDownOneAtATime) {
  auto* s1 = Named<TSpeedButton>("s1", Rect(10, 10, 33, 32));
  auto* s2 = Named<TSpeedButton>("s2", Rect(40, 10, 63, 32));
  auto* free = Named<TSpeedButton>("free", Rect(70, 10, 93, 32));
  s1->SetGroupIndex(1);
  s2->SetGroupIndex(1);
  Click(s1, {5, 5});
  EXPECT_TRUE(s1->Down());
  Click(s2, {5, 5});
  EXPECT_TRUE(s2->Down());
  EXPECT_FALSE(s1->Down());
  Click(s2, {5, 5});
  EXPECT_TRUE(s2->Down()) << "the last one down stays down without AllowAllUp";
  s2->SetAllowAllUp(true);
  Click(s2, {5, 5});
  EXPECT_FALSE(s2->Down());
  Click(free, {5, 5});
  EXPECT_FALSE(free->Down()) << "a button of no group springs back";
  // A click is reported even when Down does not change: s2 appears three times, for going down,
  // for staying down and for coming up once AllowAllUp is set.
  EXPECT_EQ(Clicks, (std::vector<String>{"s1", "s2", "s2", "s2", "free"}));
}

// One button goes through all the kinds, so each SetKind must also undo what the one before it
// set. After bkNo, for instance, bkRetry has to clear Cancel and remove the glyph.
TEST_F(ButtonFixture, BitButtonKindsGiveCaptionResultAndDefaults) {
  auto* b = Add<TBitBtn>(Rect(10, 10, 85, 35));
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool def, cancel, glyph;
  };
  const Case cases[] = {
      {bkOK, "确定", mrOk, true, false, true},     {bkCancel, "取消", mrCancel, false, true, true},
      {bkYes, "是(&Y)", mrYes, true, false, true}, {bkNo, "否(&N)", mrNo, false, true, true},
      {bkRetry, "重试(&R)", mrRetry, false, false, false}, {bkClose, "关闭(&C)", mrNone, false, false, false},
  };
  for (const Case& c : cases) {
    b->SetKind(c.kind);
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->ModalResult(), c.result);
    EXPECT_EQ(b->Default(), c.def);
    EXPECT_EQ(b->Cancel(), c.cancel);
    EXPECT_EQ(!b->Glyph()->Empty(), c.glyph) << c.caption;
    EXPECT_EQ(b->Kind(), c.kind);
  }
  // Up to here the kind supplied the caption. Assigning one directly is enough to drop the kind,
  // without a call to SetKind.
  b->SetCaption("完成");
  EXPECT_EQ(b->Kind(), bkCustom) << "a caption of its own makes it custom";
}

// Three controls share one action. Its caption, checked and enabled state flow to them, and their
// clicks flow back to OnExecute. They have no OnClick of their own, so runs counts executions of
// the action alone.
TEST_F(ButtonFixture, ButtonsFollowTheirActionAndRunItOnce) {
  auto* list = new TActionList(Form);
  auto* act = new TAction(Form);
  act->SetActionList(list);
  act->SetCaption("图标统计");
  act->SetChecked(true);
  int runs = 0;
  act->OnExecute = TNotifyEvent::Lambda([&](TObject*) { ++runs; });
  auto* btn = Add<TButton>(Rect(10, 10, 85, 35));
  auto* box = Add<TCheckBox>(Rect(10, 50, 150, 67));
  auto* speed = Add<TSpeedButton>(Rect(160, 10, 183, 32));
  // The group index is set before the controls are bound, so the speed button has to pick it up
  // while binding.
  act->SetGroupIndex(3);
  btn->SetAction(act);
  box->SetAction(act);
  speed->SetAction(act);
  speed->SetAllowAllUp(true);  // else the last button down of its group stays down
  EXPECT_EQ(speed->GroupIndex(), 3) << "the speed button joins the action's group";
  EXPECT_EQ(btn->Caption(), "图标统计");
  EXPECT_TRUE(box->Checked()) << "the action's Checked shows";
  EXPECT_TRUE(speed->Down());
  EXPECT_EQ(runs, 0) << "binding shows the state without running the action";
  // A change made in the action reaches the bound controls without counting as a click on them.
  // Otherwise runs would rise here.
  act->SetChecked(false);
  EXPECT_FALSE(box->Checked());
  EXPECT_FALSE(speed->Down());
  EXPECT_EQ(runs, 0);
  act->SetEnabled(false);
  EXPECT_FALSE(btn->Enabled());
  EXPECT_FALSE(box->Enabled());
  Click(btn, {10, 10});
  EXPECT_EQ(runs, 0);
  act->SetEnabled(true);
  Click(btn, {10, 10});
  EXPECT_EQ(runs, 1) << "a click runs the action once";
  // The same counter goes from 1 to 2, so a click on the check box runs the shared action once as
  // well.
  Click(box, {5, 8});
  EXPECT_EQ(runs, 2);
}

// A plain TEST without the fixture: the form and everything on it come from the layout text, and
// the test deletes the form itself.
TEST(ButtonsLayout, ButtonsAndBoxesAreReadFromALayout) {
  auto* f = new TForm(Application);
  ReadComponentFromText(f,
                        "object F: TForm\n"
                        "  object GroupBox1: TGroupBox\n"
                        "    Left = 8\n"
                        "    Top = 8\n"
                        "    Width = 200\n"
                        "    Height = 100\n"
                        "    Caption = '其它管理'\n"
                        "    object MoneyIn: TCheckBox\n"
                        "      Left = 8\n"
                        "      Top = 20\n"
                        "      Width = 97\n"
                        "      Height = 17\n"
                        "      Caption = '收款查询'\n"
                        "      Checked = True\n"
                        "      State = cbChecked\n"
                        "    end\n"
                        "    object rbAll: TRadioButton\n"
                        "      Left = 8\n"
                        "      Top = 40\n"
                        "      Caption = '全部'\n"
                        "      Checked = True\n"
                        "      TabStop = True\n"
                        "    end\n"
                        "  end\n"
                        "  object Btn_Exit: TButton\n"
                        "    Left = 120\n"
                        "    Top = 120\n"
                        "    Caption = '取消(&C)'\n"
                        "    Cancel = True\n"
                        "    ModalResult = 2\n"
                        "  end\n"
                        "end\n");
  // FindComponent is asked on the form even for the two controls nested in the group box, because
  // the form owns all that is read. Only their Parent is the group box.
  auto* box = dynamic_cast<TCheckBox*>(f->FindComponent("MoneyIn"));
  auto* rb = dynamic_cast<TRadioButton*>(f->FindComponent("rbAll"));
  auto* btn = dynamic_cast<TButton*>(f->FindComponent("Btn_Exit"));
  // The lines below dereference all three pointers, so a missing or wrongly typed component has to
  // end the test here.
  ASSERT_TRUE(box && rb && btn);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->Parent()->Name(), "GroupBox1");
  EXPECT_TRUE(rb->Checked());
  EXPECT_TRUE(btn->Cancel());
  // The layout stores the modal result as the number 2, which is mrCancel.
  EXPECT_EQ(btn->ModalResult(), mrCancel);
  EXPECT_EQ(btn->Caption(), "取消(&C)");
  delete f;
}

// A form's designer sees the input of the form's controls first; what it takes never reaches
// the control, so a button being designed is not clicked and an edit takes no typing.
namespace {
// Records each message it is asked about and gives the answer in Take. Recording comes before the
// answer, so declined messages are in Seen too, and a test can tell "asked and declined" from "not
// asked".
struct TRecordingDesigner : IDesignerHook {
  bool Take = true;
  std::vector<std::pair<String, Cardinal>> Seen;
  // Returning true keeps the message from the control, false lets it go on as usual.
  bool IsDesignMsg(TControl* Sender, TMessage& Message) override {
    Seen.emplace_back(Sender->Name(), Message.Msg);
    return Take;
  }
  // Looks for the exact pair of control name and message, wherever it stands in the list and
  // however often.
  bool Saw(const String& name, Cardinal msg) const {
    return std::find(Seen.begin(), Seen.end(), std::make_pair(name, msg)) != Seen.end();
  }
};
}  // namespace

// The designer is a local variable and the form keeps a pointer to it, so it has to be taken off
// the form before the test returns. The last part does that and checks that the form then works as
// before.
TEST_F(ButtonFixture, AFormsDesignerTakesTheMouseAndKeysOfItsControls) {
  auto* b = Named<TButton>("Btn", Rect(10, 10, 85, 35));
  auto* edit = Add<TEdit>(Rect(10, 50, 150, 71));
  static_cast<TComponent*>(edit)->SetName("Ed");
  // The checks further down compare the whole text, so the edit must start out empty.
  edit->SetText("");
  auto* label = Named<TLabel>("Lbl", Rect(160, 80, 230, 95));
  label->SetCaption("标签");
  TRecordingDesigner d;
  Form->SetDesigner(&d);
  struct TCase {
    const char* what;
    bool take;
    std::function<void()> act;
    const char* sender;
    Cardinal msg;
    size_t clicks;
  };
  // The lambdas refer to the locals by reference, which is fine as they run within this test. The
  // label case expects 0 clicks although the label has a recorder, so it shows that the press was
  // really held back.
  const std::vector<TCase> cases = {
      {"button press taken", true, [&] { Click(b, {20, 10}); }, "Btn", WM_LBUTTONDOWN, 0},
      {"windowless label press goes to the designer as the label", true, [&] { Click(label, {5, 5}); }, "Lbl",
       WM_LBUTTONUP, 0},
      {"declined: the button clicks", false, [&] { Click(b, {20, 10}); }, "Btn", WM_LBUTTONUP, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are emptied and Take is set before acting, so messages and clicks belong to a
    // single case.
    Clicks.clear();
    d.Seen.clear();
    d.Take = c.take;
    c.act();
    Application->ProcessMessages();
    EXPECT_TRUE(d.Saw(c.sender, c.msg));
    EXPECT_EQ(Clicks.size(), c.clicks);
  }
  // Keys typed into a focused edit: taken, the edit stays empty; declined, they type.
  edit->SetFocus();
  d.Take = true;
  d.Seen.clear();
  TypeKey(Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_TRUE(d.Saw("Ed", WM_KEYDOWN));
  EXPECT_EQ(edit->Text(), "");
  d.Take = false;
  TypeKey(Qt::Key_B, Qt::NoModifier, "b");
  // The text is "b" and not "ab": a key the designer took is gone and is not typed later.
  EXPECT_EQ(edit->Text(), "b");
  // Without a designer nothing is asked.
  Form->SetDesigner(nullptr);
  d.Seen.clear();
  Clicks.clear();
  Click(b, {20, 10});
  EXPECT_TRUE(d.Seen.empty());
  EXPECT_EQ(Clicks, (std::vector<String>{"Btn"}));
}
