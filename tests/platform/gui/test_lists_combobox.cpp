// Combo boxes: the CB_ messages over the list, the edit part's typing and completion, the
// list style's keys, the drop-down list (opening, choosing, closing) and the notifications in
// the order the windows rely on; owner drawing; the simple style; reading from layouts.
#include "ListsTestUtil.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "gui/ComboBox.h"
#include "gui/Clipbrd.h"
#include "gui/Edit.h"
#include "gui/ListCtrls.h"
#include "core/SysUtils.h"

#include <QtWidgets/QLineEdit>

using namespace guitest;
using namespace stdtest;
using namespace liststest;

namespace {

// Puts one editable combo box with three items on a form and turns its four notifications into
// strings, so a test can compare the order of events, and the state each handler saw, in one
// vector.
struct ComboBoxFixture : FormFixture {
  TComboBox* Combo = nullptr;
  std::vector<std::string> Events;
  void SetUp() override {
    FormFixture::SetUp();
    Combo = Add<TComboBox>(Rect(8, 8, 168, 29));
    // The lambda reads ItemIndex and Text when the event runs, not when it is assigned. An entry
    // such as "click 2 李四" therefore also shows that the selection and the text were already in
    // place when the handler was called.
    auto log = [this](const char* what) {
      return TNotifyEvent::Lambda([this, what](TObject*) {
        Events.push_back(std::string(what) + " " + std::to_string(Combo->ItemIndex()) + " " + Combo->Text());
      });
    };
    Combo->OnChange = log("change");
    Combo->OnClick = log("click");
    Combo->OnDropDown = log("dropdown");
    Combo->OnCloseUp = log("closeup");
    for (const char* s : {"Admin", "张三", "李四"}) Combo->Items()->Add(s);
  }
  // The log is cleared last, after the pending messages have run, so nothing that taking the focus
  // may set off gets into a test's expected events.
  void Focus() {
    Combo->SetFocus();
    Application->ProcessMessages();
    Events.clear();
  }
  // Six pixels in from the right edge at half height, which is where the tests expect the
  // drop-down button.
  TPoint ButtonPoint() { return {Combo->ClientWidth() - 6, Combo->ClientHeight() / 2}; }
  // A point on an item of the dropped list, in the list's client coordinates.
  TPoint ListItemPoint(int i) {
    TRect r = Combo->ListBox()->ItemRect(i);
    return {r.Left + 5, (r.Top + r.Bottom) / 2};
  }
};

// Asks for two things: the list must be among the open popups and be visible itself. Tests use it
// beside DroppedDown, which is the box's own answer, so that the two cannot drift apart unnoticed.
bool ListShown(TComboBox* c) {
  auto v = OpenPopups();
  return std::find(v.begin(), v.end(), static_cast<TWinControl*>(c->ListBox())) != v.end() && c->ListBox()->Visible();
}

}  // namespace

TEST_F(ComboBoxFixture, ItemsAndSelectionAreTheCbMessagesOverTheList) {
  TMsgLog log;
  // Attached after SetUp has added its three items, so the counts below start from the fourth.
  log.Attach(Combo, {CB_ADDSTRING, CB_GETLBTEXT, CB_SETCURSEL, CB_GETCURSEL});
  Combo->Items()->Add("王五");
  EXPECT_EQ(log.Count(CB_ADDSTRING), 1);
  EXPECT_EQ(Combo->Items()->Strings(3), "王五");
  EXPECT_GE(log.Count(CB_GETLBTEXT), 1);
  EXPECT_EQ(Combo->ItemIndex(), -1);
  Combo->SetItemIndex(1);
  EXPECT_EQ(log.Count(CB_SETCURSEL), 1);
  EXPECT_EQ(Combo->Text(), "张三") << "selecting an item shows its text";
  EXPECT_TRUE(Events.empty()) << "a programmatic ItemIndex runs no event";
  EXPECT_EQ(Combo->ListBox()->ItemIndex(), 1) << "the list keeps the selection";
  // Index 7 is past the four items. The message answers CB_ERR but still drops the selection that
  // was there, so the index goes from 1 to -1 and the text empties.
  EXPECT_EQ(SendMessage(Combo->Handle(), CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(Combo->ItemIndex(), -1);
  EXPECT_EQ(Combo->Text(), "") << "no item, no text";
  EXPECT_EQ(SendMessage(Combo->Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("李四")), 2);
  // A start of -1 searches from the first item. This search takes a beginning and ignores case, so
  // "ad" finds item 0, and the field then shows the item's own spelling.
  EXPECT_EQ(SendMessage(Combo->Handle(), CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ad")), 0);
  EXPECT_EQ(Combo->Text(), "Admin");
  // Setting the text selects the item that has it, or none.
  Combo->SetText("李四");
  EXPECT_EQ(Combo->ItemIndex(), 2);
  Combo->SetText("nobody");
  EXPECT_EQ(Combo->ItemIndex(), -1);
  EXPECT_EQ(Combo->Text(), "nobody");
  // Clearing the items keeps what the edit shows.
  Combo->Items()->Clear();
  EXPECT_EQ(Combo->Text(), "nobody");
  EXPECT_EQ(Combo->Items()->Count(), 0);
}

// A combo box hands a batch to its list in one message, each item with its object in place.
// A text longer than the field shows its start: set while the box has no focus, the caret
// stands at the start; taking the focus, or set while focused, the whole text is selected with
// the caret at its start, so the field does not scroll to the end.
TEST_F(ComboBoxFixture, AFieldShowsTheStartOfATextLongerThanIt) {
  // The caret is read from the Qt line edit inside the box's widget.
  auto* line = WidgetOf(Combo)->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  const String text = "A name much longer than the field of this combo box";
  // Guards the premise: if the text fitted the field, nothing could scroll and the checks below
  // would prove nothing.
  ASSERT_LT(line->width(), line->fontMetrics().horizontalAdvance(QString::fromStdString(text)));
  Combo->SetText(text);
  EXPECT_EQ(line->cursorPosition(), 0);
  Focus();
  EXPECT_EQ(line->cursorPosition(), 0);
  EXPECT_EQ(line->selectedText().toStdString(), text);
  Combo->SetText("Another long text that the narrow field cannot hold");
  EXPECT_EQ(line->cursorPosition(), 0);
  // A caret at 0 with a selection that also starts at 0 and covers the whole text means the anchor
  // is at the end, the reverse of Qt's own selectAll, which leaves the caret at the end.
  EXPECT_EQ(line->selectionStart(), 0);
  EXPECT_EQ(line->selectedText().size(), line->text().size());
}

TEST_F(ComboBoxFixture, ABatchOfItemsIsOneMessage) {
  TMsgLog log;
  log.Attach(Combo, {CB_ADDSTRING, CB_ADDSTRINGS, CB_SETITEMDATA});
  // Sorted is on before the batch arrives, so the new items have to be merged among the three
  // already held instead of being appended.
  Combo->SetSorted(true);
  TObject first, second;
  TStringList batch;
  batch.AddObject("赵六", &first);
  batch.AddObject("Bob", &second);
  Combo->Items()->AddStrings(&batch);
  EXPECT_EQ(log.Count(CB_ADDSTRINGS), 1);
  // A single CB_ADDSTRING or CB_SETITEMDATA here would mean the batch had been taken apart, with
  // texts or objects sent one by one.
  EXPECT_EQ(log.Count(CB_ADDSTRING) + log.Count(CB_SETITEMDATA), 0);
  // The readings are li, zhang and zhao, so 李四 goes before 张三 although it was added later; the
  // Latin names come ahead of them.
  EXPECT_EQ(Combo->Items()->CommaText(), "Admin,Bob,李四,张三,赵六");  // Chinese by reading
  // The objects move with their texts: Bob was second in the batch and lands at 1, 赵六 was first
  // and lands at 4.
  EXPECT_EQ(Combo->Items()->Objects(1), &second);
  EXPECT_EQ(Combo->Items()->Objects(4), &first);
  EXPECT_EQ(Combo->ListBox()->Items()->Objects(4), &first) << "the list holds the objects";
}

TEST_F(ComboBoxFixture, TypedTextFindsItsItemOrNone) {
  Focus();
  // With completion on, "Admi" would be filled out to "Admin" and match item 0, so the case of an
  // unfinished name could not be tested.
  Combo->SetAutoComplete(false);
  struct Case {
    const char* typed;
    int index;
  };
  // "admin" matches "Admin", so case is ignored, while "Admi" matches nothing, because the whole
  // text has to agree and not just its beginning.
  const Case cases[] = {{"xyz", -1}, {"admin", 0}, {"Admi", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Combo->SetText("");
    Combo->SelectAll();
    Events.clear();
    Type(c.typed);
    EXPECT_EQ(Combo->Text(), c.typed);
    EXPECT_EQ(Combo->ItemIndex(), c.index) << "the typed name is the list position it matches, else -1";
    // strlen counts bytes, which equals the characters typed because the cases are plain ASCII.
    // The equality also rules out other logged events, such as a click when "admin" reaches its
    // item.
    EXPECT_EQ(Events.size(), std::strlen(c.typed)) << "one OnChange per typed character";
  }
  Combo->SetText("");
  Commit(Combo, "张三");
  EXPECT_EQ(Combo->ItemIndex(), 1) << "composed Chinese text is typing too";
}

TEST_F(ComboBoxFixture, CompletionFillsInTheRestOfTheFirstMatchingItem) {
  Focus();
  Combo->SetText("");
  // The first item beginning with "ad", whatever its case, is "Admin". The field keeps the typed
  // "ad" and adds the item's remaining "min", selected from 2 over 3 characters.
  Type("ad");
  EXPECT_EQ(Combo->Text(), "admin") << "the typed part keeps its case";
  EXPECT_EQ(Combo->SelStart(), 2);
  EXPECT_EQ(Combo->SelLength(), 3) << "the completion is selected, so typing on replaces it";
  EXPECT_EQ(Combo->ItemIndex(), 0);
  // The x replaces the selected "min". No item begins with "adx", so nothing is filled in and the
  // index falls back to -1.
  Type("x");
  EXPECT_EQ(Combo->Text(), "adx");
  EXPECT_EQ(Combo->ItemIndex(), -1);
  // If deleting also completed, "ad" would turn into "admin" again at once and the user could
  // never shorten the text.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Combo->Text(), "ad") << "backspace deletes without completing again";
}

TEST_F(ComboBoxFixture, KeyPressCanDropTypedCharacters) {
  Focus();
  Combo->SetText("");
  // The character comes by reference, and setting it to 0 swallows it before it reaches the field.
  // Of "a1b2" the two digits vanish and "ab" remains.
  Combo->OnKeyPress = TKeyPressEvent::Lambda([](TObject*, Char& k) {
    if (k >= '0' && k <= '9') k = 0;
  });
  Type("a1b2");
  EXPECT_EQ(Combo->Text(), "ab");
}

TEST_F(ComboBoxFixture, MaxLengthAndCharCaseApplyToTyping) {
  Focus();
  // Keeps completion from adding characters of its own, so the limit and the upper case are tested
  // on typed text alone.
  Combo->SetAutoComplete(false);
  Combo->SetText("");
  Combo->SetMaxLength(3);
  Combo->SetCharCase(ecUpperCase);
  TBeepCounter beeps;
  Type("abcd");
  EXPECT_EQ(Combo->Text(), "ABC");
  EXPECT_EQ(beeps.Count, 1) << "the refused character beeps";
  SetClipboard("xyz");
  // Selecting all three characters first makes room for the three pasted ones. The limit of 3 is
  // then no obstacle, and the check shows that pasted text is put into upper case as typed text
  // is.
  Combo->SelectAll();
  Combo->Perform(WM_PASTE);
  EXPECT_EQ(Combo->Text(), "XYZ");
}

TEST_F(ComboBoxFixture, ReadOnlyFieldRefusesEditingButTakesChoices) {
  Focus();
  Combo->SetAutoComplete(false);
  Combo->SetText("Admin");
  // Set through the edit message and read back through the property, so both must share one state.
  // The ASSERT stops the test here because the rest depends on it.
  Combo->Perform(EM_SETREADONLY, 1, 0);
  ASSERT_TRUE(Combo->EditReadOnly());
  // With the whole text selected, one character, deletion or paste that got through would replace
  // or remove all of it, so a leak cannot go unseen.
  Combo->SelectAll();
  Type("x");
  TypeKey(Qt::Key_Backspace);
  TypeKey(Qt::Key_Delete);
  // The clipboard gets a text different from the field's. A paste that went through would show,
  // and the later copy has to put "Admin" there itself.
  SetClipboard("pasted");
  Combo->Perform(WM_PASTE);
  Combo->Perform(WM_CUT);
  EXPECT_EQ(Combo->Text(), "Admin") << "typing, deleting, pasting and cutting change nothing";
  EXPECT_EQ(Combo->SelText(), "Admin") << "the selection stays";
  Combo->Perform(WM_COPY);
  EXPECT_EQ(Clipboard()->AsText(), "Admin") << "copying still works";
  // Setting the text to "Admin" had selected item 0, so Down moves on to item 1. Read-only covers
  // editing, not choosing from the list.
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(Combo->Text(), "张三") << "the keys still choose items";
  Combo->SetEditReadOnly(false);
  Combo->SelectAll();
  Type("x");
  EXPECT_EQ(Combo->Text(), "x");
}

TEST_F(ComboBoxFixture, ListStyleKeysChooseItemsAndTellEachChoice) {
  Combo->SetStyle(csDropDownList);
  Focus();
  // Nothing is selected at first, so Down goes to 0, the second Down to 1, Up back to 0 and End to
  // 2. Each step logs click before change, which makes eight entries.
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Up);
  Key(Qt::Key_End);
  EXPECT_EQ(Combo->ItemIndex(), 2);
  EXPECT_EQ(Events, (std::vector<std::string>{"click 0 Admin", "change 0 Admin", "click 1 张三", "change 1 张三",
                                              "click 0 Admin", "change 0 Admin", "click 2 李四", "change 2 李四"}));
  // Typed characters select the item they begin.
  Events.clear();
  Type("a");
  EXPECT_EQ(Combo->ItemIndex(), 0);
  EXPECT_EQ(Combo->Text(), "Admin");
  // With OnSelect assigned the choice runs it instead of OnChange.
  int selects = 0;
  // OnSelect takes the place of the change notification only; the click entry is still expected
  // below.
  Combo->OnSelect = TNotifyEvent::Lambda([&](TObject*) { ++selects; });
  Events.clear();
  Key(Qt::Key_Down);
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(Events, (std::vector<std::string>{"click 1 张三"}));
}

TEST_F(ComboBoxFixture, TheListDropsDownAndAClickChoosesAndClosesIt) {
  Combo->SetStyle(csDropDownList);
  Combo->SetItemIndex(0);
  Focus();
  Click(Combo, ButtonPoint());
  Application->ProcessMessages();
  ASSERT_TRUE(Combo->DroppedDown());
  ASSERT_TRUE(ListShown(Combo));
  EXPECT_EQ(Events, (std::vector<std::string>{"dropdown 0 Admin"}));
  TComboListBox* list = Combo->ListBox();
  EXPECT_GE(list->Width(), Combo->Width());
  // The lower edge of the box in screen coordinates, because the popup's Top is compared with it
  // as a screen position.
  TPoint below = Combo->ClientToScreen({0, Combo->ClientHeight()});
  EXPECT_GE(list->Top(), below.Y) << "the list opens below the box";
  EXPECT_FALSE(list->Focused()) << "the list never takes the focus";
  EXPECT_TRUE(Combo->Focused());
  // The highlight follows the mouse; the release on an item chooses it.
  Move(list, ListItemPoint(2));
  EXPECT_EQ(list->ItemIndex(), 2);
  Click(list, ListItemPoint(2));
  Application->ProcessMessages();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_FALSE(ListShown(Combo));
  EXPECT_EQ(Combo->ItemIndex(), 2);
  // The hover left no entry between dropdown and click, so highlighting is not told as a choice.
  // The close-up comes last, which lets its handler read the new index and text.
  EXPECT_EQ(Events, (std::vector<std::string>{"dropdown 0 Admin", "click 2 李四", "change 2 李四", "closeup 2 李四"}));
}

TEST_F(ComboBoxFixture, EscapeAndOutsidePressesCloseWithoutChoosing) {
  Combo->SetStyle(csDropDownList);
  Combo->SetItemIndex(0);
  Focus();
  Key(Qt::Key_F4);
  ASSERT_TRUE(Combo->DroppedDown());
  // Moves the list's highlight from 0 to 1, so Escape has something to undo. The box's own index
  // must still be 0 afterwards.
  Move(Combo->ListBox(), ListItemPoint(1));
  EXPECT_EQ(Combo->ListBox()->ItemIndex(), 1) << "hovering highlights";
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->ItemIndex(), 0) << "Escape keeps the choice made before the list opened";
  // A press on the box's button while the list is down closes it and does not open it again.
  Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Combo->DroppedDown());
  Click(Combo, ButtonPoint());
  // Pending messages run before the checks, so a reopening that the press had merely posted would
  // be noticed.
  Application->ProcessMessages();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_FALSE(ListShown(Combo));
  // A press elsewhere on the form closes it too.
  Click(Combo, ButtonPoint());
  ASSERT_TRUE(Combo->DroppedDown());
  Click(Form, {300, 200});
  Application->ProcessMessages();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(std::count(Events.begin(), Events.end(), std::string("change 0 Admin")), 0) << "nothing was chosen";
}

TEST_F(ComboBoxFixture, EnterChoosesTheHighlightedItemOfTheDroppedList) {
  Focus();
  Combo->SetText("");
  Key(Qt::Key_F4);
  ASSERT_TRUE(Combo->DroppedDown());
  EXPECT_EQ(Combo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, static_cast<LRESULT>(DLGC_WANTALLKEYS))
      << "the dropped box keeps Enter and Escape from the form";
  // The empty text left nothing selected, so the first Down highlights item 0 and the second item
  // 1, the one Enter takes.
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->ItemIndex(), 1);
  EXPECT_EQ(Combo->Text(), "张三");
  // The flag has to go away with the list; while it is set, Enter and Escape do not get through to
  // the form.
  EXPECT_EQ(Combo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
}

TEST_F(ComboBoxFixture, DropDownHandlerMayFillTheList) {
  Combo->Items()->Clear();
  // Replaces the fixture's logging handler. It runs before the list is measured, so items added
  // here count for its size: 5 of the 20 rows show and a scroll bar covers the rest. The test for
  // an empty list keeps a later opening from adding them twice.
  Combo->OnDropDown = TNotifyEvent::Lambda([this](TObject*) {
    if (Combo->Items()->Count() == 0)
      for (int i = 0; i < 20; ++i) Combo->Items()->Add(IntToStr(i));
  });
  Combo->SetDropDownCount(5);
  Focus();
  Key(Qt::Key_F4);
  ASSERT_TRUE(Combo->DroppedDown());
  EXPECT_EQ(Combo->ListBox()->Count(), 20);
  EXPECT_EQ(Combo->ListBox()->ClientHeight(), 5 * Combo->ListBox()->ItemHeight()) << "DropDownCount rows show";
  EXPECT_NE(Combo->ListBox()->WindowStyle() & WS_VSCROLL, 0u) << "the rest scrolls";
  Key(Qt::Key_Escape);
}

TEST_F(ComboBoxFixture, OwnerDrawnBoxesDrawTheirFieldAndTheirList) {
  Combo->SetStyle(csOwnerDrawFixed);
  Combo->SetItemHeight(20);
  Combo->SetItemIndex(1);
  std::vector<std::pair<int, bool>> draws;  // index, drawn as the field
  Combo->OnDrawItem = TDrawItemEvent::Lambda([&](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
    // One handler serves both places, and odComboBoxEdit in the state is what tells the field from
    // a row of the list.
    draws.push_back({i, s.Contains(odComboBoxEdit)});
    auto* cb = static_cast<TComboBox*>(c);
    cb->Canvas()->Brush()->SetColor(clLime);
    cb->Canvas()->FillRect(r);
  });
  // The height follows ItemHeight: 20 plus 6 gives 26 in place of the 21 the fixture asked for.
  EXPECT_EQ(Combo->Height(), 20 + 6) << "the field is one item high";
  Combo->Repaint();
  Application->ProcessMessages();
  ASSERT_FALSE(draws.empty());
  // Only the last entry is compared, since the number of paints up to here is left open.
  EXPECT_EQ(draws.back(), (std::pair<int, bool>{1, true}));
  EXPECT_EQ(At(Form, Combo, 10, Combo->ClientHeight() / 2), QColor(0, 255, 0));
  Focus();
  Key(Qt::Key_F4);
  ASSERT_TRUE(Combo->DroppedDown());
  // Drops what the opening drew, so the count of 3 comes from the one repaint that follows. Draws
  // of the field are left out by their flag.
  draws.clear();
  Combo->ListBox()->Repaint();
  Application->ProcessMessages();
  int listItems = static_cast<int>(std::count_if(draws.begin(), draws.end(), [](auto& d) { return !d.second; }));
  EXPECT_EQ(listItems, 3) << "each item of the dropped list is drawn by the box's handler";
  Key(Qt::Key_Escape);
}

TEST_F(ComboBoxFixture, TheSimpleStyleShowsItsListUnderTheEdit) {
  Combo->SetStyle(csSimple);
  Combo->SetBounds(8, 8, 160, 120);
  Application->ProcessMessages();
  TComboListBox* list = Combo->ListBox();
  // In this style the list is a child window inside the box, not a popup.
  EXPECT_EQ(list->Parent(), Combo);
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(Combo->Height(), 120) << "the simple style keeps the height it is given";
  Focus();
  TRect r = list->ItemRect(2);
  Click(list, {r.Left + 5, (r.Top + r.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_EQ(Combo->ItemIndex(), 2);
  EXPECT_EQ(Combo->Text(), "李四");
  EXPECT_TRUE(Combo->Focused()) << "the box keeps the focus";
  // There are no dropdown or closeup entries, since this list is on show from the start and
  // nothing opens or closes.
  EXPECT_EQ(Events, (std::vector<std::string>{"click 2 李四", "change 2 李四"}));
}

namespace {

// The form class named by the layout text below. Its two pointers start as null and are filled
// while the layout is read.
class TCbForm : public TForm {
  KELM_CLASS(TCbForm, TForm)
public:
  explicit TCbForm(TComponent* AOwner) : TForm(AOwner) {}
  TComboBox* cmbField = nullptr;
  TComboBox* Combo_User = nullptr;
};

}  // namespace

// Ties the object names used in a layout to the members, so that reading leaves each pointer on
// the box created under that name.
KELM_PUBLISH(TCbForm) {
  b.Field("cmbField", &TCbForm::cmbField);
  b.Field("Combo_User", &TCbForm::Combo_User);
}

// ItemIndex = 1 is read while the box is still empty, so it has to be kept until the three strings
// have arrived. Applied at once it would be out of range and lost; applied after loading it
// selects the second string.
TEST(ComboLayouts, TheIndexWrittenBeforeTheItemsSelectsAfterLoading) {
  const char* text =
      "object CbForm: TCbForm\n"
      "  object cmbField: TComboBox\n"
      "    Left = 8\n"
      "    Top = 8\n"
      "    Width = 145\n"
      "    Height = 21\n"
      "    Style = csDropDownList\n"
      "    ItemHeight = 13\n"
      "    ItemIndex = 1\n"
      "    TabOrder = 0\n"
      "    Items.Strings = (\n"
      "      '合同编号'\n"
      "      '合同名称'\n"
      "      '客户名称')\n"
      "  end\n"
      "  object Combo_User: TComboBox\n"
      "    Left = 8\n"
      "    Top = 40\n"
      "    Width = 145\n"
      "    Height = 21\n"
      "    Text = 'Admin'\n"
      "  end\n"
      "end\n";
  auto* f = new TCbForm(Application);
  ReadComponentFromText(f, text);
  ASSERT_NE(f->cmbField, nullptr);
  EXPECT_EQ(f->cmbField->Style(), csDropDownList);
  EXPECT_EQ(f->cmbField->ItemIndex(), 1);
  EXPECT_EQ(f->cmbField->Text(), "合同名称");
  EXPECT_EQ(f->Combo_User->Text(), "Admin");
  // This box has a text but no items, so there is nothing for the text to match.
  EXPECT_EQ(f->Combo_User->ItemIndex(), -1);
  delete f;
}
