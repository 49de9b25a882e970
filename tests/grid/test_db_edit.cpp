// The data-aware edit, combo box and check box on a shown form, driven by real keys and
// mouse, with their field link bound to an in-memory table or unbound.
#include "GridPaintFixture.h"
#include "GridTestUtil.h"
#include "GuiTestUtil.h"
#include "StdTestUtil.h"
#include "grid/DBCheckBoxEh.h"
#include "grid/DBEditEh.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Menus.h"

#include <gtest/gtest.h>

using namespace gridtest;
using guitest::TypeKey;

namespace {

// Types ASCII text into the focused window, one key per character.
void Type(const char* Text) {
  // The loop stops at the terminating NUL and sends one key stroke per char, so the text must be
  // ASCII. A multi-byte character would be cut into pieces here; TypeText takes those.
  for (const char* p = Text; *p; ++p) {
    char c = *p;
    // Letters map to Qt's key codes by their offset, the same for both cases: 'c' gives Key_A + 2,
    // which is Key_C. Other characters use their own code, which is also Qt's code for them: '7'
    // is 0x37, Qt::Key_7.
    int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A') : c;
    // Shift goes with capitals only. The text argument carries the character itself, so the case
    // typed comes from c and not from the key code.
    TypeKey(key, c >= 'A' && c <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c)));
  }
}

// Sends the whole string as the text of a single key event with no real key code, since characters
// such as "全" have no key of their own.
void TypeText(const char* Utf8) {
  TypeKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(Utf8));
}

// Gives each test a form with a spare edit to move the focus to and a three-row table behind a
// data source. The form owns all of them, so the pointers are good until TearDown deletes it.
class EditForm : public ::testing::Test {
protected:
  void SetUp() override {
    // The clock is moved forward, not set, so time runs on from one test to the next and a test
    // starts well after the last input of the one before.
    guitest::Clock() += 5000;
    // With FarEast on, an edit is writable as soon as it is entered, for the input method. Tests
    // that expect a browsing edit to be read-only need it off before the edit gets the focus.
    SysLocale().FarEast = false;
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 200, 100, 21);
    DS = new TMemDataSet(Form);
    DS->FieldDefs()->Add("Code", ftString, 10);
    DS->FieldDefs()->Add("Amount", ftFloat);
    DS->FieldDefs()->Add("Qty", ftInteger);
    DS->FieldDefs()->Add("Flag", ftString, 5);
    DS->FieldDefs()->Add("Done", ftBoolean);
    // The rows are chosen for their values: Flag holds "yes", "NO" and "maybe" to test matching
    // without regard to case and a value in no list, while the Nulls in Amount, Qty and Done stand
    // in different places. Many expectations name these values, so a change here reaches most
    // tests.
    DS->AddRow({Variant("A1"), Variant(1234.5), Variant(3), Variant("yes"), Variant(true)});
    DS->AddRow({Variant("A2"), Null(), Variant(4), Variant("NO"), Null()});
    DS->AddRow({Variant("A3"), Variant(2.0), Null(), Variant("maybe"), Variant(false)});
    Source = new TDataSource(Form);
    Source->SetDataSet(DS);
    DS->Open();
    // The format makes the display text differ from the edit text: 1234.5 shows as "1,234.50". The
    // cast is unchecked and relies on Amount being a numeric field.
    static_cast<TNumericField*>(DS->FieldByName("Amount"))->SetDisplayFormat("#,##0.00");
  }
  void TearDown() override {
    // Deleting the form also frees the controls, the dataset and the source it owns. SysLocale is
    // global and outlives it, so the flag has to be put back separately.
    delete Form;
    SysLocale().FarEast = true;
  }
  // The form is both owner and parent: the first frees the control, the second gives it a place to
  // show. Tests with two controls pass different Tops so that they do not overlap, and stay clear
  // of Other at 200.
  template <class T> T* Make(int Top = 10) {
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(10, Top, 200, 21);
    return c;
  }
  // The form must be shown first, because a control on a hidden form cannot take the focus. The
  // messages are then run so that the effects of entering, such as the switch to edit text, are
  // done before the test goes on.
  void Show(TWinControl* Focus) {
    Form->Show();
    Focus->SetFocus();
    Application->ProcessMessages();
  }
  TForm* Form = nullptr;
  TEdit* Other = nullptr;
  TMemDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
};

// ================================================================ the field link

TEST_F(EditForm, TheLinkIsUnboundUntilASourceOrFieldIsSetAndKeepsTheValueMeanwhile) {
  auto* ed = Make<TDBEditEh>();
  auto* box = Make<TDBCheckBoxEh>(40);
  // The link belongs to the control and stays the same object through binding and unbinding, so
  // one pointer serves the whole test.
  TFieldDataLinkEh* l = ed->DataLink();
  EXPECT_TRUE(l->Unbound());
  EXPECT_TRUE(l->Active());
  EXPECT_TRUE(l->CanModify());
  EXPECT_TRUE(VarIsNull(l->UnboundValue()));
  // The edit's unbound value starts as Null but the check box's as a Boolean, which is why the box
  // starts unchecked and not grayed.
  EXPECT_EQ(VarType(box->DataLink()->UnboundValue()), varBoolean);
  EXPECT_EQ(box->State(), cbUnchecked);

  ed->SetEditTextEh("kept");
  EXPECT_EQ(VarToStr(l->UnboundValue()), "kept");

  // A source alone already ends the unbound state, yet the link becomes active only once a field
  // is named too. Between the two calls it is neither unbound nor active.
  ed->SetDataSource(Source);
  EXPECT_FALSE(l->Unbound());
  EXPECT_TRUE(VarIsNull(l->UnboundValue())) << "binding drops the kept value";
  EXPECT_FALSE(l->Active()) << "no field yet";
  ed->SetDataField("Code");
  EXPECT_TRUE(l->Active());
  EXPECT_EQ(ed->Text(), "A1");

  ed->SetDataField("");
  ed->SetDataSource(nullptr);
  EXPECT_TRUE(l->Unbound());
  EXPECT_EQ(ed->Text(), "") << "unbound again, the editor shows the empty value";

  l->SetReadOnly(true);
  EXPECT_FALSE(l->Edit()) << "a read-only unbound link refuses to edit";
  // The edit takes the link's state into its own ReadOnly flag on this call. The qualified name
  // below reads that base-class flag, the one that governs typing.
  ed->RefreshReadOnly();
  EXPECT_TRUE(ed->TCustomEdit::ReadOnly());
}

TEST_F(EditForm, AnUnknownFieldNameNamesTheEditAndHeldControlsDropTheField) {
  auto* ed = Make<TDBEditEh>();
  // The component's name is put before the error text, so it has to be set before the failing
  // call.
  static_cast<TComponent*>(ed)->SetName("edCode");
  ed->SetDataSource(Source);
  try {
    ed->SetDataField("Nope");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(String(e.what()), "edCode: 找不到字段“Nope”");
  }
  ed->SetDataField("Code");
  ASSERT_EQ(ed->Field(), DS->FieldByName("Code"));
  {
    // While the hold lasts the controls are not kept up to date, yet the link must still let go of
    // the field on Close, since a closed dataset's field may no longer exist. The inner block ends
    // the hold, and the text is checked only after that.
    TControlsHold hold(DS);
    DS->Close();
    EXPECT_EQ(ed->Field(), nullptr) << "the closed dataset's field is no longer referred to";
    DS->Open();
    EXPECT_EQ(ed->Field(), DS->FieldByName("Code"));
  }
  EXPECT_EQ(ed->Text(), "A1");
}

TEST_F(EditForm, AWindowReadRightToLeftIsMadeAgainWhenTheResolvedFieldCallsForTheOtherAlignment) {
  // Under a Middle-East locale an edit read right to left stands text from the right, while
  // figures and dates keep their own alignment: resolving a field whose alignment the window
  // does not have makes the window again, with it; one it has already changes nothing.
  SysLocale().MiddleEast = true;
  // The flag is global, so it is reset on every way out of the test, an exception included.
  TScopeExit back([] { SysLocale().MiddleEast = false; });
  auto* ed = Make<TDBEditEh>();
  ed->SetBiDiMode(bdRightToLeft);
  auto* plain = Make<TDBEditEh>(40);
  int remade = 0, plainRemade = 0;
  // Both edits get the same hook. The pairs hold pointers, so assigning through the copied binding
  // still changes the real control, and each counter is reached through its own address.
  for (auto [edit, count] : {std::pair{ed, &remade}, std::pair{plain, &plainRemade}}) {
    TWndMethod old = edit->WindowProc;
    // Every message is passed on to the old procedure after counting; otherwise the window would
    // not be made again, nor would the edit work at all. The counter is captured by an initializer
    // because a structured binding cannot be captured portably by name.
    edit->WindowProc = [old, count = count](TMessage& M) {
      if (M.Msg == CM_RECREATEWND) ++*count;
      old(M);
    };
  }
  Show(Other);
  auto rightAligned = [](TDBEditEh* e) { return (e->WindowExStyle() & WS_EX_RIGHT) != 0; };
  EXPECT_TRUE(rightAligned(ed)) << "no field yet: text, from the right";
  EXPECT_FALSE(rightAligned(plain));
  ed->SetDataSource(Source);
  plain->SetDataSource(Source);
  // Remade is the running total after the step, not the number for that step, so the order of the
  // rows matters. Going from Code to Qty changes the alignment and gives 1, Qty to Amount keeps it
  // and stays at 1, Amount to Flag changes it back and gives 2.
  struct TStep {
    const char* Field;
    bool Right;
    int Remade;
  };
  const TStep steps[] = {
      {"Code", true, 0},    // text: the window is right-aligned already
      {"Qty", false, 1},    // an integer keeps its alignment: made again without it
      {"Amount", false, 1}, // a float: as the window is
      {"Flag", true, 2},    // text again: made again right-aligned
      {"Done", true, 2},    // a Boolean reads as text
  };
  for (const TStep& s : steps) {
    ed->SetDataField(s.Field);
    plain->SetDataField(s.Field);
    EXPECT_EQ(rightAligned(ed), s.Right) << s.Field;
    EXPECT_EQ(remade, s.Remade) << s.Field;
    EXPECT_FALSE(rightAligned(plain)) << s.Field;
  }
  EXPECT_EQ(plainRemade, 0) << "an edit read left to right is never made again for its field";
  EXPECT_EQ(ed->Text(), DS->FieldByName("Done")->DisplayText()) << "the window made again shows the field";
  // Outside a Middle-East locale nothing is read right to left.
  SysLocale().MiddleEast = false;
  // Under the Middle-East locale this same move from a text field to an integer raised the count.
  // It stays at 2 here because the locale flag is off.
  ed->SetDataField("Qty");
  EXPECT_EQ(remade, 2);
}

// ================================================================ the edit

TEST_F(EditForm, ABoundEditShowsDisplayTextUnfocusedAndEditTextFocused) {
  auto* ed = Make<TDBEditEh>();
  ed->SetDataSource(Source);
  ed->SetDataField("Amount");
  Form->Show();
  // Read before the edit is given the focus, so it shows the value through the display format.
  // Entering replaces it with the plain "1234.5", and leaving brings the format back without any
  // change to the field.
  EXPECT_EQ(ed->Text(), "1,234.50");
  ed->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(ed->Text(), "1234.5");
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(ed->Text(), "1,234.50");
}

TEST_F(EditForm, ABrowsingEditIsReadOnlyUntilAKeyThatEditsPutsTheRecordIntoEditState) {
  // Each case is a key that would change the text. Only the dataset state and the read-only flag
  // are checked, not the resulting text, so the clipboard's content does not matter to the paste
  // cases.
  struct TCase {
    const char* Name;
    std::function<void()> Keys;
  };
  const TCase cases[] = {
      {"a character", [] { Type("x"); }},
      {"Backspace", [] { TypeKey(Qt::Key_Backspace); }},
      {"Delete", [] { TypeKey(Qt::Key_Delete); }},
      {"Shift+Insert", [] { TypeKey(Qt::Key_Insert, Qt::ShiftModifier); }},
      {"Ctrl+V", [] { TypeKey(Qt::Key_V, Qt::ControlModifier); }},
      {"Ctrl+X", [] { TypeKey(Qt::Key_X, Qt::ControlModifier); }},
  };
  auto* ed = Make<TDBEditEh>();
  ed->SetDataSource(Source);
  ed->SetDataField("Code");
  Show(ed);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case before left the dataset in dsEdit. Cancel returns it to browsing, which also makes
    // the edit read-only again; without it only the first case would test anything.
    DS->Cancel();
    ed->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(DS->State(), dsBrowse);
    EXPECT_TRUE(ed->TCustomEdit::ReadOnly());
    c.Keys();
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_FALSE(ed->TCustomEdit::ReadOnly());
  }
  DS->Cancel();
  // The flag is read when the edit is entered, so the focus has to leave and come back after the
  // switch. The record is still browsing afterwards: being writable does not by itself start an
  // edit.
  Other->SetFocus();
  SysLocale().FarEast = true;
  ed->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_FALSE(ed->TCustomEdit::ReadOnly()) << "writable on entry for the input method";
}

TEST_F(EditForm, EscapeRestoresTheFieldAndASecondEscapeReachesTheForm) {
  auto* ed = Make<TDBEditEh>();
  ed->SetDataSource(Source);
  ed->SetDataField("Code");
  auto* cancel = new TButton(Form);
  cancel->SetParent(Form);
  cancel->SetBounds(250, 200, 75, 25);
  // A Cancel button is pressed by an Escape that the focused control leaves unused, so its click
  // count shows which Escapes reached the form.
  cancel->SetCancel(true);
  int cancels = 0;
  cancel->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++cancels; });
  Show(ed);
  // End puts the caret after "A1" and drops any selection made on entry; otherwise the typed text
  // could replace the value instead of extending it.
  TypeKey(Qt::Key_End);
  Type("zz");
  EXPECT_EQ(ed->Text(), "A1zz");
  TypeKey(Qt::Key_Escape);
  EXPECT_EQ(ed->Text(), "A1");
  EXPECT_EQ(ed->SelLength(), 2) << "all selected";
  EXPECT_EQ(cancels, 0) << "the first Escape belongs to the edit";
  TypeKey(Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
}

TEST_F(EditForm, OnExitSeesTheTextBeforeItIsPostedAndARefusedValueKeepsTheUsersText) {
  auto* ed = Make<TDBEditEh>();
  ed->SetDataSource(Source);
  ed->SetDataField("Qty");
  String seenText, seenField;
  // The handler records the edit's text and the field's value at the same moment. "37" in the edit
  // against "3" in the field shows that OnExit runs before the value is posted, so a handler can
  // still act on the old value.
  ed->OnExit = TNotifyEvent::Lambda([&](TObject*) {
    seenText = ed->Text();
    seenField = DS->FieldByName("Qty")->AsString();
  });
  Show(ed);
  TypeKey(Qt::Key_End);
  Type("7");
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(seenText, "37");
  EXPECT_EQ(seenField, "3");
  EXPECT_EQ(DS->FieldByName("Qty")->AsInteger(), 37);

  // The field refuses the value on leaving: the typed text stays, all selected, focused.
  DS->FieldByName("Qty")->SetOnValidate(TFieldNotifyEvent::Lambda([](TField* F) {
    // Only values over 100 are refused, so the 37 already posted remains valid. The "00" typed
    // below makes 3700, which is not.
    if (F->AsInteger() > 100) throw EDatabaseError("too many");
  }));
  ed->SetFocus();
  Application->ProcessMessages();
  TypeKey(Qt::Key_End);
  Type("00");
  {
    // The recorder covers just the focus change, the step in which the refused value raises its
    // error.
    guitest::TBoxRecorder boxes;
    Other->SetFocus();
    Application->ProcessMessages();
  }
  EXPECT_EQ(ed->Text(), "3700");
  // All four characters of "3700" are selected, so the next key typed replaces the refused value.
  EXPECT_EQ(ed->SelLength(), 4);
  EXPECT_TRUE(ed->Focused());
  EXPECT_EQ(DS->FieldByName("Qty")->AsInteger(), 37);

  // Value := resets the link on failure: the field's value shows again.
  EXPECT_THROW(ed->SetValue(Variant(500)), EDatabaseError);
  // 500 is refused like 3700, but an assignment from code has no typed text to protect, so the
  // edit goes back to the field's 37.
  EXPECT_EQ(ed->Text(), "37");
}

TEST_F(EditForm, ACharacterTheFieldRefusesBeepsAndIsDropped) {
  auto* ed = Make<TDBEditEh>();
  ed->SetDataSource(Source);
  ed->SetDataField("Qty");
  Show(ed);
  TypeKey(Qt::Key_End);
  // Made after the edit is focused and the caret placed, so it counts only beeps from the typing
  // below. The refused "x" gives one; the accepted "5" must leave the count at 1.
  stdtest::TBeepCounter beeps;
  Type("x");
  EXPECT_EQ(beeps.Count, 1);
  EXPECT_EQ(ed->Text(), "3");
  Type("5");
  EXPECT_EQ(beeps.Count, 1);
  EXPECT_EQ(ed->Text(), "35");
}

// ================================================================ recently-used list and buttons

TEST_F(EditForm, TheRecentlyUsedListFollowsTheTypedText) {
  auto* ed = Make<TDBEditEh>();
  ed->MRUList()->SetActive(true);
  for (const char* s : {"apple", "apricot", "banana"}) ed->MRUList()->Items()->Add(s);
  // The button makes the text area narrower than the edit, so the width check below can tell the
  // two apart.
  ed->EditButtons()->Add()->SetWidth(16);
  Show(ed);
  // The list is matched again after each key. "a" leaves apple and apricot, "ab" leaves nothing
  // and closes it, and going back to "a" opens it again.
  Type("a");
  ASSERT_TRUE(ed->MRUList()->IsDroppedDown());
  TMRUListboxEh* box = ed->MRUListBox();
  EXPECT_EQ(box->Items()->Count(), 2);
  EXPECT_EQ(box->Width(), ed->TextAreaRect().Width()) << "as wide as the text area, buttons excluded";
  Type("b");
  EXPECT_FALSE(ed->MRUList()->IsDroppedDown());
  TypeKey(Qt::Key_Backspace);
  EXPECT_TRUE(ed->MRUList()->IsDroppedDown());
  TypeKey(Qt::Key_Backspace);
  EXPECT_EQ(ed->Text(), "");
  ASSERT_TRUE(ed->MRUList()->IsDroppedDown()) << "an emptied text offers every item";
  EXPECT_EQ(box->Items()->Count(), 3);
  // The first Down moves to the first item of the full list, apple, and Return takes it as the
  // text and closes the list.
  TypeKey(Qt::Key_Down);
  TypeKey(Qt::Key_Return);
  EXPECT_FALSE(ed->MRUList()->IsDroppedDown());
  EXPECT_EQ(ed->Text(), "apple");
}

TEST_F(EditForm, ButtonsOfAFlatEditTakeTheirWidthsWithOnePixelSeparators) {
  auto* ed = Make<TDBEditEh>();
  ed->SetFlat(true);
  // A width of 0 asks for the default, FlatButtonWidth(), while 20 is taken as it is.
  ed->EditButtons()->Add()->SetWidth(0);
  ed->EditButtons()->Add()->SetWidth(20);
  Show(ed);
  // Index 0 is the edit's own button, which is counted even while hidden, so the two added buttons
  // are 1 and 2. The separators use the same numbers as their buttons.
  ASSERT_EQ(ed->ButtonControlCount(), 3);
  EXPECT_EQ(ed->ButtonControl(0)->Width(), 0) << "the edit's own button is hidden";
  EXPECT_EQ(ed->ButtonControl(1)->Width(), FlatButtonWidth());
  EXPECT_EQ(ed->ButtonControl(2)->Width(), 20);
  EXPECT_EQ(ed->ButtonSeparator(1)->Width(), 1);
  EXPECT_EQ(ed->ButtonSeparator(2)->Width(), 1);
  EXPECT_EQ(ed->ButtonSeparator(1)->Left() + 1, ed->ButtonControl(1)->Left()) << "left of its button";
  EXPECT_EQ(ed->ButtonControl(2)->Left() + 20, ed->ClientWidth()) << "the last button is outermost";
  // Two buttons and two separators of one pixel: FlatButtonWidth() + 1 + 20 + 1. The text area
  // gives up exactly this width on the right.
  EXPECT_EQ(ed->ButtonWidth(), FlatButtonWidth() + 20 + 2);
  EXPECT_EQ(ed->TextAreaRect().Right, ed->ClientWidth() - ed->ButtonWidth());
}

TEST_F(EditForm, AShortCutPressesItsButtonAndAMenuButtonClickedAgainClosesWithoutReopening) {
  auto* ed = Make<TDBEditEh>();
  TEditButtonEh* b = ed->EditButtons()->Add();
  b->SetShortCut(ShortCut(VK_F4, TShiftState()));
  int clicks = 0;
  b->OnClick = TButtonClickEventEh::Lambda([&](TObject*, bool&) { ++clicks; });
  Show(ed);
  TypeKey(Qt::Key_F4);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(ed->Focused());

  // The menu closed by the button's own press: the queued notice stops the reopening.
  auto* menu = new TPopupMenu(Form);
  b->SetDropdownMenu(menu);
  int pops = 0;
  menu->OnPopup = TNotifyEvent::Lambda([&](TObject*) { ++pops; });
  bool repeat = false, handled = false;
  // The notice is posted, not sent, so it waits in the queue as it would when a press on the
  // button has just closed the menu.
  PostMessage(ed->Handle(), CM_MENUCLOSED, 1, 0);
  // The handler is called directly because running the message loop first would deliver the notice
  // before the button could look for it.
  ed->ButtonControl(1)->OnDown(ed->ButtonControl(1), true, repeat, handled);
  EXPECT_EQ(pops, 0);
  TMsg m;
  EXPECT_FALSE(PeekMessage(m, ed->Handle(), CM_MENUCLOSED, CM_MENUCLOSED, PM_NOREMOVE)) << "the notice is used up";
}

// A host that drives an edit in place and writes down what it was asked.
class THolder : public TCustomControl, public IInplaceEditHolderEh {
public:
  explicit THolder(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  bool Writable = true;
  std::vector<Word> KeysSeen;
  // False means the host did not handle the message, so the edit goes on to process it itself.
  bool InplaceEditWndProc(TControl*, TMessage&) override { return false; }
  void InplaceEditKeyDown(TControl*, Word& Key, TShiftState) override {
    // The key is recorded before it may be cleared, so KeysSeen also holds the keys the host keeps
    // for itself.
    KeysSeen.push_back(Key);
    // Key is passed by reference, and setting it to 0 uses it up: the edit does nothing more with
    // it.
    if (Key == VK_F9) Key = 0;  // the host's own key
  }
  void InplaceEditKeyPress(TControl*, Char&) override {}
  void InplaceEditKeyUp(TControl*, Word&, TShiftState) override {}
  bool InplaceEditCanModify(TControl*) override { return Writable; }
  bool InplaceEditWantsTab(TControl*) override { return true; }
  void GetMouseDownInfo(TPoint& Pos, DWORD& Time) override {
    Pos = {-100, -100};
    Time = 0;
  }
};

TEST_F(EditForm, AHostDrivesAnEditInPlace) {
  auto* host = new THolder(Form);
  host->SetParent(Form);
  host->SetBounds(10, 60, 300, 100);
  auto* ed = new TDBEditEh(Form);
  // The edit's parent is the host and not the form, so it is built here without Make, and the
  // bounds given to MoveInplace are in the host's coordinates.
  ed->SetParent(host);
  ed->SetInplaceEditHolder(host);
  ed->SetAutoSize(false);  // the host gives the height
  ed->OnUpdateData = TUpdateDataEventEh::Lambda([](TObject*, bool& Handled) { Handled = true; });
  Form->Show();
  // The edit takes the focus on being placed because its holder has it, so the host must be
  // focused before MoveInplace.
  host->SetFocus();
  Application->ProcessMessages();
  ed->MoveInplace(Rect(20, 10, 140, 31), false);
  EXPECT_TRUE(ed->ShownInplace());
  EXPECT_TRUE(ed->Focused()) << "the holder had the focus";
  EXPECT_EQ(ed->BoundsRect(), Rect(20, 10, 140, 31));
  // Only the Tab bit is compared, as the answer may hold other dialog codes too. It is set because
  // the host's InplaceEditWantsTab returns true.
  EXPECT_EQ(ed->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, DLGC_WANTTAB);
  guitest::TypeKey(Qt::Key_F9);
  guitest::TypeKey(Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(ed->Text(), "a");
  EXPECT_GE(host->KeysSeen.size(), 2u);
  EXPECT_EQ(host->KeysSeen.front(), VK_F9);
  host->Writable = false;
  ed->RefreshReadOnly();
  EXPECT_TRUE(ed->TCustomEdit::ReadOnly()) << "the holder says the value cannot change";
  // An empty rectangle hides the edit instead of giving it a size.
  ed->MoveInplace(TRect{}, false);
  EXPECT_FALSE(ed->ShownInplace());
  EXPECT_TRUE(host->Focused()) << "hiding hands the focus back";
}

TEST_F(EditForm, AFlatEditShowsItsSunkenRingOnlyWhileActive) {
  auto* ed = Make<TDBEditEh>();
  ed->SetFlat(true);
  Form->Show();
  Other->SetFocus();
  Application->ProcessMessages();
  // Grabs the widget afresh on each call and reads its top left pixel, which lies on the outer
  // edge where the ring is drawn.
  auto ring = [&] {
    QImage img = guitest::WidgetOf(ed)->grab().toImage();
    return QColor(img.pixel(0, 0));
  };
  EXPECT_FALSE(ed->ActiveBorderShown());
  // A TColor keeps red in its lowest byte, then green, then blue, so the three are taken apart in
  // that order for QColor.
  EXPECT_EQ(ring(), QColor(ColorToRGB(clBtnFace) & 0xFF, (ColorToRGB(clBtnFace) >> 8) & 0xFF,
                           (ColorToRGB(clBtnFace) >> 16) & 0xFF));
  ed->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(ed->ActiveBorderShown());
  EXPECT_LT(ring().lightness(), 200) << "the sunken edge's shadow";
}

TEST_F(EditForm, DraggingFromTheButtonIntoTheListChoosesThere) {
  auto* cb = Make<TDBComboBoxEh>();
  for (const char* s : {"一", "二", "三"}) {
    cb->Items()->Add(s);
    // The same texts serve as items and as keys. Filling KeyItems is what makes the combo pick
    // from the list instead of taking free text.
    cb->KeyItems()->Add(s);
  }
  Show(cb);
  TEditButtonControlEh* button = cb->ButtonControl(0);
  guitest::Press(button, {3, 3});
  ASSERT_TRUE(cb->ListVisible());
  TPopupListboxEh* list = cb->PopupList();
  // Two rows down plus two pixels falls inside the third row: with a row height of 16 that is y =
  // 34, between 32 and 47.
  TPoint inList = list->ClientToScreen({5, list->RowHeight() * 2 + 2});
  // The button holds the mouse from the press, so the move is sent to it in its own coordinates.
  // Once the pointer is over the list the button gives up the capture, and the release therefore
  // goes to the list.
  guitest::Move(button, button->ScreenToClient(inList), Qt::LeftButton);
  EXPECT_FALSE(button->MouseCapture());
  guitest::Release(list, list->ScreenToClient(inList));
  EXPECT_FALSE(cb->ListVisible());
  EXPECT_EQ(cb->Text(), "三");
}

TEST_F(EditForm, TheImageFollowsANumericValueAndStandsLeftOfTheText) {
  auto* images = new TImageList(Form);
  images->SetWidth(12);
  images->SetHeight(12);
  // Two plain squares, red as image 0 and blue as image 1, so the painted colour tells which image
  // was used.
  for (TColor colour : {clRed, clBlue}) {
    TBitmap bmp;
    bmp.SetSize(12, 12);
    bmp.Canvas()->Brush()->SetColor(colour);
    bmp.Canvas()->FillRect(Rect(0, 0, 12, 12));
    images->Add(&bmp, nullptr);
  }
  auto* ed = Make<TDBEditEh>();
  ed->EditImageObject()->SetImages(images);
  ed->EditImageObject()->SetVisible(true);
  ed->SetDataSource(Source);
  ed->SetDataField("Qty");  // 3, 4, null
  Show(Other);
  EXPECT_EQ(ed->ImageAreaWidth(), 12 + 4);
  EXPECT_EQ(ed->TextAreaRect().Left, 16);
  // -2 is neither an index nor the default -1, so it shows whether the handler was called at all.
  int seen = -2;
  ed->OnGetImageIndex = TGetImageIndexEventEh::Lambda([&](TObject*, int& Index) {
    seen = Index;
    Index = Index - 3;  // 3 shows image 0, 4 image 1
  });
  ed->SetEditTextEh("4");
  EXPECT_EQ(seen, -1) << "the text is a string value: the default index";
  ed->OnGetImageIndex = TGetImageIndexEventEh::Lambda([&](TObject*, int& Index) { Index = 1; });
  ed->SetEditTextEh("5");
  EXPECT_EQ(ed->EditImageObject()->ImageIndex(), 1);
  TPaintSurface shot;
  shot.Reset(ed->Width(), ed->Height());
  // The device context in wParam makes the edit paint onto the test surface. An image of 12 by 12
  // has 144 blue pixels, so the limit of 50 still holds if part of it is cut off by the edit's
  // height.
  ed->Perform(WM_PAINT, reinterpret_cast<WPARAM>(shot.DC()), 0);
  EXPECT_GT(shot.CountColour(Rect(0, 0, 16, ed->Height()), RGB(0, 0, 255)), 50) << "image 1 is painted";
}

TEST_F(EditForm, AHolderWithoutTheInterfaceIsRefused) {
  auto* ed = Make<TDBEditEh>();
  try {
    // Other is a plain TEdit. The parameter's type lets it through, so the check for the interface
    // happens at run time, and the refusal leaves the edit with no holder.
    ed->SetInplaceEditHolder(Other);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(String(e.what()), "InplaceEditHolder 必须支持 IInplaceEditHolderEh 接口");
  }
  EXPECT_FALSE(ed->InplaceMode());
}

// ================================================================ the combo box

TEST_F(EditForm, AKeyBasedComboSearchesAndStepsThroughItsItems) {
  auto* cb = Make<TDBComboBoxEh>();
  for (const char* s : {"向上", "向下", "全部"}) {
    cb->Items()->Add(s);
    cb->KeyItems()->Add(s);
  }
  Show(cb);
  EXPECT_TRUE(cb->KeyItemsMode());
  TypeText("全");
  EXPECT_EQ(cb->Text(), "全部");
  EXPECT_EQ(cb->ItemIndex(), 2);
  EXPECT_EQ(VarToStr(cb->Value()), "全部");

  struct TStep {
    int Before;
    int Key;
    int After;
  };
  const TStep steps[] = {
      {0, Qt::Key_Up, 0},    // the first item: nothing
      {2, Qt::Key_Down, 2},  // the last item: nothing
      {-1, Qt::Key_Up, 2},   // no item: the last
      {-1, Qt::Key_Down, 0}, // no item: the first
      {1, Qt::Key_Up, 0},
  };
  for (const TStep& s : steps) {
    // Each step sets its own starting item, so the rows do not depend on one another. -1 means
    // that no item is chosen.
    cb->SetItemIndex(s.Before);
    TypeKey(s.Key);
    EXPECT_EQ(cb->ItemIndex(), s.After) << s.Before << " " << s.Key;
  }
}

TEST_F(EditForm, AKeyBasedComboShowsKeysNotInTheListAsNothingAndDeleteClearsOnlyOptionalFields) {
  auto* cb = Make<TDBComboBoxEh>();
  // Items and KeyItems are paired by position: the field's "yes" is key 0 and shows "是", and "NO"
  // finds key 1 and shows "否".
  for (const char* s : {"是", "否"}) cb->Items()->Add(s);
  for (const char* s : {"yes", "no"}) cb->KeyItems()->Add(s);
  cb->SetDataSource(Source);
  cb->SetDataField("Flag");
  EXPECT_EQ(cb->Text(), "是");
  DS->Next();
  EXPECT_EQ(cb->Text(), "否") << "keys are found without regard to case";
  DS->Next();
  EXPECT_EQ(cb->Text(), "") << "maybe is no key";
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(VarToStr(cb->Value()), "maybe") << "the value stays what the field holds";
  DS->First();
  Show(cb);

  // Delete would set the value to Null, which a required field may not hold, so the key is ignored
  // until the flag is cleared. Even then the field gets its Null only when the focus leaves.
  DS->FieldByName("Flag")->SetRequired(true);
  TypeKey(Qt::Key_Delete);
  EXPECT_EQ(cb->Text(), "是") << "a required field keeps its value";
  DS->FieldByName("Flag")->SetRequired(false);
  TypeKey(Qt::Key_Delete);
  EXPECT_EQ(cb->Text(), "");
  EXPECT_TRUE(VarIsNull(cb->Value()));
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(DS->FieldByName("Flag")->IsNull()) << "Null reaches the field";
}

TEST_F(EditForm, AFreeTextComboCompletesFromItsItems) {
  auto* cb = Make<TDBComboBoxEh>();
  for (const char* s : {"Apple", "Apricot"}) cb->Items()->Add(s);
  int notInList = 0;
  cb->OnNotInList = TNotInListEventEh::Lambda([&](TObject*, const String&, bool&) { ++notInList; });
  Show(cb);
  // The first matching item is filled in with the untyped rest selected, so the next key replaces
  // that rest. "a" gives Apple, "ap" gives Apple again, and "apr" no longer fits it and gives
  // Apricot with "icot" selected.
  Type("a");
  EXPECT_EQ(cb->Text(), "Apple");
  EXPECT_EQ(cb->SelText(), "pple");
  Type("p");
  EXPECT_EQ(cb->SelText(), "ple");
  Type("r");
  EXPECT_EQ(cb->Text(), "Apricot");
  EXPECT_EQ(cb->SelText(), "icot");
  // Takes the text over without leaving the combo, which is the moment when a text outside the
  // list is reported.
  cb->PostToLink();
  EXPECT_EQ(notInList, 0) << "the text matches an item";
  // Drops the selected "icot" as a selection and keeps it as text, so the "s" is added after it
  // and makes a text that is no item.
  TypeKey(Qt::Key_End);
  Type("s");
  EXPECT_EQ(cb->Text(), "Apricots");
  cb->PostToLink();
  EXPECT_EQ(notInList, 1);
}

TEST_F(EditForm, TheDropDownOfWidthMinusOneFitsTheWidestItem) {
  auto* cb = Make<TDBComboBoxEh>();
  // Narrower than the long item, so the list has to grow past the combo to fit it. The width of
  // 300 further down tests the opposite case, where the combo sets the width.
  cb->SetWidth(40);
  for (const char* s : {"a", "a considerably longer item"}) cb->Items()->Add(s);
  cb->DropDownBox()->SetWidth(-1);
  Show(cb);
  cb->OpenDropDown();
  ASSERT_TRUE(cb->ListVisible());
  TPopupListboxEh* list = cb->PopupList();
  int widest = FontTextWidthEh(cb->Font(), "a considerably longer item");
  EXPECT_EQ(list->ClientWidth(), widest + 5);
  TypeKey(Qt::Key_Down);
  TypeKey(Qt::Key_Down);
  TypeKey(Qt::Key_Return);
  EXPECT_FALSE(cb->ListVisible());
  EXPECT_EQ(cb->Text(), "a considerably longer item");

  cb->SetWidth(300);
  cb->OpenDropDown();
  EXPECT_EQ(list->Width(), 300) << "never narrower than the combo";
  TypeKey(Qt::Key_Escape);
  EXPECT_FALSE(cb->ListVisible());
}

// ================================================================ the check box

TEST_F(EditForm, ACheckBoxMapsFieldTextsThroughItsValueLists) {
  auto* box = Make<TDBCheckBoxEh>();
  // The entries are separated by semicolons, blanks around them do not count, and case is ignored:
  // "yes" matches "Yes", "NO" matches "No", and "maybe" is in neither list and shows grayed.
  box->SetValueChecked("Y; Yes");
  box->SetValueUnchecked("N;No");
  box->SetDataSource(Source);
  box->SetDataField("Flag");
  const TCheckBoxState expected[] = {cbChecked, cbUnchecked, cbGrayed};
  for (TCheckBoxState s : expected) {
    EXPECT_EQ(box->State(), s) << DS->FieldByName("Flag")->AsString();
    DS->Next();
  }
  DS->First();
  // Writing uses the first entry of the list, so the field gets "N" and not "No", whichever entry
  // it matched before.
  box->SetChecked(false);
  EXPECT_EQ(DS->FieldByName("Flag")->AsString(), "N");
  box->SetChecked(true);
  EXPECT_EQ(DS->FieldByName("Flag")->AsString(), "Y");

  // A Boolean field ignores the lists; Null shows grayed whatever AllowGrayed says.
  box->SetDataField("Done");
  EXPECT_EQ(box->State(), cbChecked);
  DS->Next();
  EXPECT_EQ(box->State(), cbGrayed);
  Show(box);
  // One click takes the box from grayed to checked. The value is posted as the focus leaves, and
  // must arrive as a Boolean and not as one of the list texts.
  guitest::Click(box, {5, 8});
  EXPECT_EQ(box->State(), cbChecked);
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(VarType(DS->FieldByName("Done")->Value()), varBoolean);
  EXPECT_TRUE(DS->FieldByName("Done")->AsBoolean());
}

TEST_F(EditForm, AnUnboundCheckBoxCyclesAndClicksOncePerChange) {
  auto* box = Make<TDBCheckBoxEh>();
  int clicks = 0;
  box->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box->DataLink()->UnboundValue().AsBoolean());
  box->SetChecked(false);
  box->SetAllowGrayed(true);
  // The two SetChecked calls above count as clicks as well, since the state changed. The count
  // starts again so that it covers only the three keys.
  clicks = 0;
  Show(box);
  const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked};
  for (TCheckBoxState s : cycle) {
    TypeKey(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(box->State(), s);
  }
  EXPECT_EQ(clicks, 3);
}

TEST_F(EditForm, ACheckBoxThatCannotTakeTheFocusIgnoresTheClick) {
  auto* ed = Make<TDBEditEh>();
  ed->SetDataSource(Source);
  ed->SetDataField("Qty");
  DS->FieldByName("Qty")->SetOnValidate(TFieldNotifyEvent::Lambda([](TField* F) {
    if (F->AsInteger() > 100) throw EDatabaseError("too many");
  }));
  auto* box = Make<TDBCheckBoxEh>(60);
  Show(ed);
  TypeKey(Qt::Key_End);
  // Makes the text "300", which the validation refuses, so the edit will not let the focus go.
  Type("00");
  {
    guitest::TBoxRecorder boxes;
    // A click has to move the focus to the box before it toggles. The edit's failed exit keeps the
    // focus where it was, and the box stays unchecked.
    guitest::Click(box, {5, 8});
  }
  EXPECT_TRUE(ed->Focused());
  EXPECT_EQ(box->State(), cbUnchecked);
}

}  // namespace
