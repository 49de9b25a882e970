// The text editor driven offscreen with real keys: text messages, completion from lookup
// items, clipboard limits, echo and alignment of the inner edit, the properties' rules and
// the lookup data's search and movement.
#include "StdTestUtil.h"

#include "core/ClassBuilder.h"
#include "editors/cxCanvas.h"
#include "editors/cxInnerTextEdit.h"
#include "editors/cxRegisteredClasses.h"
#include "editors/cxTextEdit.h"
#include "editors/cxTextEditLookupData.h"
#include "editors/cxTextEditViewInfo.h"
#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "gui/Application.h"
#include "gui/Edit.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace textedittest {
// A fixed-list editor: only items can be chosen, typed characters extend the completion.
class TFixedListProps : public TcxTextEditProperties {
  // KELM_CLASS here and KELM_PUBLISH further down come in pairs, in the same namespace; a new
  // editor or properties class of this kind needs both.
  KELM_CLASS(TFixedListProps, TcxTextEditProperties)
public:
  using TcxTextEditProperties::TcxTextEditProperties;
  TcxTextEditingStyle GetEditingStyle() override { return tesFixedList; }
};

class TFixedListEdit : public TcxTextEdit {
  KELM_CLASS(TFixedListEdit, TcxTextEdit)
public:
  // The base constructor is told to leave out initialization, and InitializeEdit() runs from this
  // body instead. While a base constructor runs, virtual calls reach the base versions, so the
  // GetPropertiesClass() below would be passed over if the edit were set up there.
  explicit TFixedListEdit(TComponent* AOwner) : TcxTextEdit(AOwner, false, TDeferInitialize{}) { InitializeEdit(); }
  TClass GetPropertiesClass() override { return TFixedListProps::StaticClass(); }
};

// Numbers: the shown text follows the locale.
class TNumberEditProps : public TcxTextEditProperties {
  KELM_CLASS(TNumberEditProps, TcxTextEditProperties)
public:
  using TcxTextEditProperties::TcxTextEditProperties;
  // With this answer the editor's text is formatted from the number, so a value of 1234.5 reads
  // "1234,5" once the decimal separator is a comma.
  bool HasNumericValue() override { return true; }
};

class TNumberEdit : public TcxTextEdit {
  KELM_CLASS(TNumberEdit, TcxTextEdit)
public:
  explicit TNumberEdit(TComponent* AOwner) : TcxTextEdit(AOwner, false, TDeferInitialize{}) { InitializeEdit(); }
  TClass GetPropertiesClass() override { return TNumberEditProps::StaticClass(); }
};

// Numbers typed with thousand separators put in as the user types.
class TSeparatedProps : public TNumberEditProps {
  KELM_CLASS(TSeparatedProps, TNumberEditProps)
public:
  using TNumberEditProps::TNumberEditProps;
  // The argument is ignored, so separators are enabled for either value a caller passes.
  bool ThousandSeparatorEnabled(bool) override { return true; }
};

class TSeparatedEdit : public TcxTextEdit {
  KELM_CLASS(TSeparatedEdit, TcxTextEdit)
public:
  explicit TSeparatedEdit(TComponent* AOwner) : TcxTextEdit(AOwner, false, TDeferInitialize{}) { InitializeEdit(); }
  TClass GetPropertiesClass() override { return TSeparatedProps::StaticClass(); }
};

// Lookup data with a list whose rows show the items.
class TItemsListBox : public TcxCustomEditListBox {
public:
  using TcxCustomEditListBox::TcxCustomEditListBox;
  // One pointer serves all instances of the list box. It must be set before a row's text is asked
  // for, and the last lookup data to set it decides whose items the rows show.
  static inline TcxCustomTextEditLookupData* Data = nullptr;
  void GetItemText(int Index, String& Text) override { Text = Data->ItemText(Index); }
};

class TListedLookupData : public TcxCustomTextEditLookupData {
public:
  using TcxCustomTextEditLookupData::TcxCustomTextEditLookupData;
  // The returned factory captures nothing and receives just the owner, so the lookup data can't be
  // handed to the new list through it. It is left in the static pointer first, which GetItemText()
  // then reads.
  TcxCustomEditListBoxClass ListBoxClass() override {
    TItemsListBox::Data = this;
    return [](TComponent* Owner) -> TcxCustomEditListBox* { return new TItemsListBox(Owner); };
  }
};

class TListedProps : public TcxTextEditProperties {
  KELM_CLASS(TListedProps, TcxTextEditProperties)
public:
  using TcxTextEditProperties::TcxTextEditProperties;
  // The properties choose the lookup data class by returning a factory; the editor passed to it
  // becomes the one the new lookup data works for.
  TcxTextEditLookupDataClass GetLookupDataClass() override {
    return [](TcxCustomTextEdit* E) -> TcxCustomTextEditLookupData* { return new TListedLookupData(E); };
  }
};

class TListedEdit : public TcxTextEdit {
  KELM_CLASS(TListedEdit, TcxTextEdit)
public:
  explicit TListedEdit(TComponent* AOwner) : TcxTextEdit(AOwner, false, TDeferInitialize{}) { InitializeEdit(); }
  TClass GetPropertiesClass() override { return TListedProps::StaticClass(); }
};
}  // namespace textedittest
using textedittest::TNumberEdit;
using textedittest::TSeparatedEdit;
using textedittest::TListedEdit;
using textedittest::TItemsListBox;
using textedittest::TFixedListEdit;
using textedittest::TFixedListProps;

namespace {

using Log = std::vector<std::string>;

// Numeric text properties: the range rules apply to them.
class TNumberProps : public TcxTextEditProperties {
public:
  using TcxTextEditProperties::TcxTextEditProperties;
  bool HasNumericValue() override { return true; }
};

// A list-style editor: typing completes only to items.
class TListProps : public TcxTextEditProperties {
public:
  using TcxTextEditProperties::TcxTextEditProperties;
  // A plain member rather than a constant answer, so a test can switch the style on one object
  // without another subclass.
  TcxTextEditingStyle Style = tesFixedList;
  TcxTextEditingStyle GetEditingStyle() override { return Style; }
};

// Gives each test a form with the editor under test and a second control. The handlers append
// their names to Events in the order they fire, so a test can compare the exact sequence as well
// as which events came; it clears the log first when its own setup has fired some.
struct TextEditForm : stdtest::FormFixture {
  TcxTextEdit* Ed = nullptr;
  // Takes the focus away from Ed in the tests that need the editor's unfocused look.
  TEdit* Other = nullptr;
  Log Events;

  void SetUp() override {
    FormFixture::SetUp();
    Ed = Add<TcxTextEdit>(Rect(10, 10, 170, 31));
    Other = Add<TEdit>(Rect(10, 150, 110, 171));
    auto* p = Ed->Properties();
    p->OnChange = TNotifyEvent::Lambda([this](TObject*) { Events.push_back("OnChange"); });
    p->OnEditValueChanged = TNotifyEvent::Lambda([this](TObject*) { Events.push_back("OnEditValueChanged"); });
    // The handler just logs: value, error text and error flag stay as they came in, so validation
    // is observed without changing its outcome.
    p->OnValidate = TcxEditValidateEvent::Lambda(
        [this](TObject*, Variant&, String&, bool&) { Events.push_back("OnValidate"); });
    // Lets messages queued by creating the controls run before the test body, so they don't arrive
    // in the middle of it.
    Application->ProcessMessages();
  }
  // Pumps the queue after the focus change so that its messages have been handled before a test
  // sends keys or looks at the inner edit.
  void FocusEditor() {
    Ed->SetFocus();
    Application->ProcessMessages();
  }
  TcxCustomInnerTextEdit* Inner() { return Ed->InnerTextEditControl(); }
};

}  // namespace

namespace textedittest {
KELM_PUBLISH(TFixedListProps) {}
KELM_PUBLISH(TFixedListEdit) {}
KELM_PUBLISH(TNumberEditProps) {}
KELM_PUBLISH(TNumberEdit) {}
KELM_PUBLISH(TSeparatedProps) {}
KELM_PUBLISH(TSeparatedEdit) {}
KELM_PUBLISH(TListedProps) {}
KELM_PUBLISH(TListedEdit) {}
}  // namespace textedittest

// ---------------------------------------------------------------- text messages

TEST_F(TextEditForm, GetTextCopiesWhatFitsTheBufferAndSetTextFiresChangeWithoutValidation) {
  Ed->SetText("abcdef");
  struct Case {
    WPARAM size;
    LRESULT result;
    const char* buffer;
  };
  // The size counts the terminating zero. Size 4 has room for "abc" plus the zero and returns 3;
  // size 1 holds the zero alone and returns 0; size 0 writes nothing, so the buffer keeps its x
  // characters.
  for (const Case& c : {Case{1, 0, ""}, Case{4, 3, "abc"}, Case{0, 0, "xxxxxxx"}}) {
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(SendMessage(Ed->Handle(), WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buf)), c.result) << c.size;
    EXPECT_STREQ(buf, c.buffer) << c.size;
  }
  EXPECT_EQ(SendMessage(Ed->Handle(), WM_GETTEXTLENGTH, 0, 0), 6);

  // Drops the events fired by the first SetText() above, so the log holds those of the calls
  // below.
  Events.clear();
  int setTexts = 0;
  TWndMethod old = Ed->WindowProc;
  // Counts WM_SETTEXT and passes each message on to the former procedure, so the editor still
  // behaves normally. The lambda refers to locals of this test, which is why the old procedure has
  // to be put back before the test returns.
  Ed->WindowProc = [&](TMessage& M) {
    if (M.Msg == WM_SETTEXT) ++setTexts;
    old(M);
  };
  Ed->SetText("abcdef");
  EXPECT_EQ(setTexts, 0) << "the same text sends no message";
  EXPECT_TRUE(Events.empty());

  Ed->SetText("中文");
  EXPECT_EQ(setTexts, 1);
  EXPECT_EQ(Ed->Text(), "中文");
  EXPECT_EQ(VarToStr(Ed->EditValue()), "中文") << "the value follows the written text";
  // The whole log is compared: the change comes before the value change, and no OnValidate stands
  // between or after them.
  EXPECT_EQ(Events, (Log{"OnChange", "OnEditValueChanged"}));
  Ed->WindowProc = old;
}

// Text is read without its messages while the editor's own window procedure is in place; a
// procedure put in front still sees them and has the last word.
TEST_F(TextEditForm, TextIsReadThroughAProcedurePutInFront) {
  Ed->SetText("合同 7");
  EXPECT_EQ(Ed->Text(), "合同 7");
  int reads = 0;
  TWndMethod old = Ed->WindowProc;
  // The two text messages are answered here and don't reach the old procedure, so "hooked" can
  // come from this lambda alone. The rest goes through as usual.
  Ed->WindowProc = [&](TMessage& M) {
    if (M.Msg == WM_GETTEXTLENGTH) {
      ++reads;
      return AnswerGetTextLength("hooked", M);
    }
    if (M.Msg == WM_GETTEXT) {
      ++reads;
      return AnswerGetText("hooked", M);
    }
    old(M);
  };
  EXPECT_EQ(Ed->Text(), "hooked");
  // One Text() call costs two messages: the length first, then the characters.
  EXPECT_EQ(reads, 2);
  Ed->WindowProc = old;
  // The hook answered in place of the editor without writing to it, so the stored text reappears
  // as soon as the old procedure is back.
  EXPECT_EQ(Ed->Text(), "合同 7");
  EXPECT_EQ(reads, 2);
}

TEST_F(TextEditForm, AFixedListRefusesTextsThatAreNoItemAndTakesTheItemCase) {
  auto* e = new TcxTextEdit(Form);
  e->SetParent(Form);
  // Created without an owner, so the test deletes it at the end. The edit above belongs to the
  // form and needs no delete.
  auto* props = new TListProps(nullptr);
  props->LookupItems()->Add("ABD");
  props->SetCharCase(ecUpperCase);
  e->Properties()->Assign(props);
  // The editor's own properties answer tesEdit: the list rule comes from the list class.
  Variant v = String("abc");
  // The lookup ignores letter case: "abc" has no counterpart among the items and is refused, while
  // "abd" finds "ABD" and the variant is rewritten to the item's spelling. The argument is
  // therefore both input and result.
  EXPECT_FALSE(props->AcceptText(v));
  v = String("abd");
  EXPECT_TRUE(props->AcceptText(v));
  EXPECT_EQ(VarToStr(v), "ABD");
  v = String();
  EXPECT_TRUE(props->AcceptText(v)) << "an empty text is always accepted";
  delete props;
}

// ---------------------------------------------------------------- properties

TEST(TextEditProperties, LengthRangeEchoAndRegistration) {
  TcxTextEditProperties p(nullptr);
  // A negative length is stored as 0, yet the setting still counts as assigned: the flag records
  // that a value was given, not that it differs from the default.
  p.SetMaxLength(-5);
  EXPECT_EQ(p.MaxLength(), 0);
  EXPECT_TRUE(p.AssignedValues()->MaxLength());

  p.SetEchoMode(eemPassword);
  String s = "中a1";
  // The string is replaced in place. The three characters here take five bytes in UTF-8, so
  // counting bytes would give five stars instead of three.
  p.ApplyEchoAndCase(s);
  EXPECT_EQ(s, "***") << "one echo character per character";
  p.SetPasswordChar(U'#');
  s = "ab";
  p.ApplyEchoAndCase(s);
  EXPECT_EQ(s, "##");

  p.SetDisplayFormat("");
  EXPECT_TRUE(p.AssignedValues()->DisplayFormat()) << "an explicit empty format counts as given";

  struct Range {
    const char* what;
    bool setMin, setMax;
    double min, max;
    const char* text;
    bool error;
  };
  // A bound that was not set must not act as a limit of 0. With a minimum of 5 alone the maximum
  // still reads 0, and 7 has to pass. Equal bounds switch the check off, so 100 passes with 3 and
  // 3. Both bounds are inclusive when they differ, and "1,000" shows that a thousand separator in
  // the text is understood.
  const Range cases[] = {
      {"min 5 alone refuses 4", true, false, 5, 0, "4", true},
      {"min 5 alone keeps 7", true, false, 5, 0, "7", false},
      {"min = max: no check", true, true, 3, 3, "100", false},
      {"min -5 alone refuses -6", true, false, -5, 0, "-6", true},
      {"min -5 alone keeps 1,000", true, false, -5, 0, "1,000", false},
      {"both: above max refused", true, true, 1, 10, "11", true},
      {"both: inside kept", true, true, 1, 10, "10", false},
  };
  for (const Range& c : cases) {
    // A fresh object for each case, because a bound once set would stay assigned and turn a
    // one-sided case into a two-sided one.
    TNumberProps n(nullptr);
    if (c.setMin) n.SetMinValue(c.min);
    if (c.setMax) n.SetMaxValue(c.max);
    Variant shown = String(c.text);
    String error;
    bool failed = false;
    n.CheckDisplayValue(shown, error, failed, nullptr);
    EXPECT_EQ(failed, c.error) << c.what;
    if (c.error) {
      EXPECT_EQ(error, "值超出范围") << c.what;
    }
  }

  TcxRegisteredClasses* r = EditPropertiesRegistry();
  // The index is taken before the explicit registration below, so the class must already be in the
  // registry at this point. The later call has to leave it at the same place.
  const int at = r->IndexOfClass(TcxTextEditProperties::StaticClass());
  ASSERT_GE(at, 0);
  EXPECT_EQ(r->Descriptions(at), "TextEdit|Represents a single line text editor");
  RegisterTextEditProperties();
  EXPECT_EQ(r->IndexOfClass(TcxTextEditProperties::StaticClass()), at) << "registered once";
}

// ---------------------------------------------------------------- lookup data

TEST_F(TextEditForm, LookupSearchFindsFromTheTopOrOnFromTheCurrentItemAndMovesWithinBounds) {
  Ed->Properties()->LookupItems()->Add("Apple");
  Ed->Properties()->LookupItems()->Add("apricot");
  TcxCustomTextEditLookupData* d = Ed->LookupDataObject();
  String text = "ap", tail;
  // A hit splits the item in two: the text becomes the matched part in the item's letter case and
  // the tail receives the rest. "ap" finds "Apple" and gives "Ap" and "ple".
  ASSERT_TRUE(d->FindItemByPrefix(text, tail, false));
  EXPECT_EQ(text, "Ap");
  EXPECT_EQ(tail, "ple");
  // The earlier search overwrote the text with the item's spelling, so the search word is set
  // again. Passing true goes on behind the current item "Apple", which makes "apricot" the next
  // hit; passing false would find "Apple" again.
  text = "ap";
  ASSERT_TRUE(d->FindItemByPrefix(text, tail, true));
  EXPECT_EQ(text + tail, "apricot");
  text.clear();
  EXPECT_FALSE(d->FindItemByPrefix(text, tail, false));
  EXPECT_EQ(d->ActiveKey(), -1) << "an empty search clears the key under tesEdit";
  // With two items the valid keys are 0 and 1; 5 is dropped without an error and the key stays
  // cleared.
  d->StoreActiveKey(5);
  EXPECT_EQ(d->ActiveKey(), -1) << "a key past the items is ignored";

  struct Move {
    int items, from;
    TcxLookupDirection dir;
    bool circular;
    int to;
  };
  // A page step is seven items here: 2 goes to 9 and 10 goes back to 3. From 15 the step would
  // reach 22 and stops at the last item, 19. Circular movement wraps only from an end: 2 of three
  // items goes to 0, and 0 goes back to 19 for both the single and the page step.
  const Move moves[] = {{3, 2, ldNext, false, 2}, {3, 2, ldNext, true, 0},  {20, 2, ldPageDown, false, 9},
                        {20, 15, ldPageDown, false, 19}, {20, 0, ldPrior, false, 0}, {20, 0, ldPrior, true, 19},
                        {20, 10, ldPageUp, false, 3},  {20, 0, ldPageUp, true, 19}, {20, 7, ldLast, false, 19}};
  for (const Move& m : moves) {
    TStringList* items = Ed->Properties()->LookupItems();
    items->Clear();
    for (int i = 0; i < m.items; ++i) items->Add("item" + std::to_string(i));
    // The items are filled in before the key is stored, since a key past the end of the list would
    // be ignored.
    d->StoreActiveKey(m.from);
    d->MoveActiveKey(m.dir, m.circular);
    EXPECT_EQ(d->ActiveKey(), m.to) << "from " << m.from << " direction " << int(m.dir);
  }
}

// ---------------------------------------------------------------- typing and completion

TEST_F(TextEditForm, TypingCompletesFromTheItemsAndBackspaceStepsBack) {
  Ed->Properties()->LookupItems()->Add("Alpha");
  Ed->Properties()->LookupItems()->Add("Beta");
  FocusEditor();
  // The typed part stays in front of the selection and the completion is the selection: "B" is
  // followed by the selected "eta", hence start 1 and length 3. The next typed character replaces
  // that tail.
  stdtest::Type("b");
  EXPECT_EQ(Ed->Text(), "Beta") << "the item's letter case";
  EXPECT_EQ(Ed->SelStart(), 1);
  EXPECT_EQ(Ed->SelLength(), 3);
  EXPECT_TRUE(Ed->CompletionShown());
  stdtest::Key(Qt::Key_Backspace);
  EXPECT_EQ(Ed->Text(), "") << "the typed part minus its last character is empty";

  stdtest::Type("Be");
  EXPECT_EQ(Ed->Text(), "Beta");
  EXPECT_EQ(Ed->SelStart(), 2);
  // Backspace shortens the typed part and then completes again, instead of merely deleting the
  // selected tail. "Be" becomes "B", which still finds "Beta", so the text stays and the selection
  // grows from two characters to three.
  stdtest::Key(Qt::Key_Backspace);
  EXPECT_EQ(Ed->Text(), "Beta");
  EXPECT_EQ(Ed->SelStart(), 1);
  EXPECT_EQ(Ed->SelLength(), 3);

  stdtest::Key(Qt::Key_Right);  // takes the completion
  EXPECT_FALSE(Ed->CompletionShown());
  EXPECT_EQ(Ed->SelLength(), 0);
  EXPECT_EQ(Ed->SelStart(), 4);
  stdtest::Type("x");
  EXPECT_EQ(Ed->Text(), "Betax") << "free typing past the items";
}

TEST_F(TextEditForm, PasteKeepsTheMaximumLengthAndIgnoresANonTextClipboard) {
  Ed->Properties()->SetMaxLength(5);
  FocusEditor();
  stdtest::Type("abc");
  stdtest::SetClipboard("defgh");
  stdtest::Key(Qt::Key_V, Qt::ControlModifier);
  // Three of the five characters are used up, so the paste is cut to "de" and not refused as a
  // whole; the caret ends behind the last character that fitted.
  EXPECT_EQ(Ed->Text(), "abcde");
  EXPECT_EQ(Ed->SelStart(), 5);

  QGuiApplication::clipboard()->clear();
  stdtest::Key(Qt::Key_Home);
  stdtest::Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Ed->Text(), "abcde") << "nothing to paste";

  Ed->SetText("");
  Ed->Properties()->SetMaxLength(2);
  stdtest::Commit(Inner(), "中文");
  EXPECT_EQ(Ed->Text(), "中文") << "two characters fit a length of two";
}

TEST_F(TextEditForm, EchoPasswordAndAlignmentOfTheInnerEdit) {
  Ed->SetText("secret");
  Ed->Properties()->SetEchoMode(eemPassword);
  EXPECT_EQ(Inner()->PasswordChar(), U'*');
  Ed->Properties()->SetEchoMode(eemNormal);
  EXPECT_EQ(Inner()->PasswordChar(), 0) << "the plain text again";

  // Kept to prove that changing the alignment works on the existing window: a recreated one would
  // be expected to have another handle.
  const HWND before = Inner()->Handle();
  Ed->Properties()->Alignment()->SetHorz(taRightJustify);  // UseLeftAlignmentOnEditing is on
  EXPECT_EQ(Inner()->Alignment(), taLeftJustify);
  EXPECT_EQ(Inner()->Handle(), before) << "not recreated";

  // Unfocused and right-aligned: the inner edit is clipped away and the view info paints.
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(Ed->IsInnerEditShown());
  auto* v = dynamic_cast<TcxCustomTextEditViewInfo*>(Ed->ViewInfo());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Text, "secret");
  // Two separate facts are checked: a clip is in force, and its rectangle covers nothing. An empty
  // rectangle without a clip in force would not hide the inner edit.
  EXPECT_FALSE(Ed->HostedControlClip().Empty);
  EXPECT_TRUE(IsRectEmpty(Ed->HostedControlClip().Rect));
  FocusEditor();
  EXPECT_TRUE(Ed->IsInnerEditShown());
}

TEST_F(TextEditForm, ATabNeverReachesTheInnerEditAndEnterDoesNotBeepWhenTold) {
  FocusEditor();
  stdtest::Type("ab");
  Ed->BeepOnEnter = false;
  Char key = U'\r';
  // The message goes straight to the inner edit's window procedure, with no key press before it,
  // so the test sees how WM_CHAR itself is treated.
  Inner()->Perform(WM_CHAR, key, 0);
  EXPECT_TRUE(Inner()->KeyHandled) << "Enter is taken before the platform edit";
  Inner()->Perform(WM_CHAR, U'\t', 0);
  EXPECT_EQ(Ed->Text(), "ab") << "no tab character typed";
}

TEST_F(TextEditForm, AFixedListSwallowsStrayCharactersAndStepsThroughItsCompletion) {
  auto* e = Add<TFixedListEdit>(Rect(10, 50, 170, 71));
  e->Properties()->LookupItems()->Add("Alpha");
  e->Properties()->LookupItems()->Add("Beta");
  Application->ProcessMessages();
  e->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(e->IsInnerEditShown()) << "a fixed list paints its text itself";
  struct Step {
    const char* key;  // typed text, or "BS" for Backspace
    const char* text;
    int selStart, selLength;
  };
  // The steps build on each other: each starts from the text and selection the one before left
  // behind, so changing or moving a row changes what the later rows must expect.
  const Step steps[] = {
      {"x", "", 0, 0},      // starts no item: swallowed
      {"b", "Beta", 1, 3},  // the item, its tail selected
      {"e", "Beta", 2, 2},  // extends the completion
      {"x", "Beta", 2, 2},  // Bex is no item: swallowed, the completion stays
      {"BS", "Beta", 1, 3}, // steps back
      {"a", "Beta", 1, 3},  // Ba is no item either
  };
  for (const Step& s : steps) {
    if (std::string(s.key) == "BS") stdtest::Key(Qt::Key_Backspace);
    else stdtest::Type(s.key);
    EXPECT_EQ(e->Text(), s.text) << "after " << s.key;
    EXPECT_EQ(e->SelStart(), s.selStart) << "after " << s.key;
    EXPECT_EQ(e->SelLength(), s.selLength) << "after " << s.key;
  }
  auto* v = static_cast<TcxCustomTextEditViewInfo*>(e->ViewInfo());
  EXPECT_EQ(v->SelStart, 1) << "the completion is highlighted in the painted text";
  EXPECT_EQ(v->SelLength, 3);
  // Moving the caret ends the completion but keeps the text "Beta". The painted selection must go
  // with it, which is why the view info is checked along with the editor.
  stdtest::Key(Qt::Key_Left);
  EXPECT_FALSE(e->CompletionShown());
  EXPECT_EQ(e->SelLength(), 0) << "a fixed list shows no selection without a completion";
  EXPECT_EQ(v->SelLength, 0);

  stdtest::SetClipboard("gamma");
  stdtest::Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e->Text(), "Beta") << "no item: refused";
  stdtest::SetClipboard("beta");
  stdtest::Key(Qt::Key_V, Qt::ControlModifier);
  // Pasting matches items without regard to letter case but keeps the pasted spelling, whereas
  // typing "b" above took over the item's "Beta".
  EXPECT_EQ(e->Text(), "beta") << "an item replaces the whole text";
}

TEST_F(TextEditForm, ClearCutAndTheCaretFollowTheEditModel) {
  FocusEditor();
  EXPECT_EQ(Ed->CaretCharIndex(), 0) << "empty text";
  stdtest::Type("abcd");
  EXPECT_EQ(Ed->CaretCharIndex(), 4);
  Ed->SetSelStart(1);
  Ed->SetSelLength(2);
  // The selection is "bc" in "abcd", so "ad" remains and the caret stands where the selection
  // began.
  SendMessage(Ed->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(Ed->Text(), "ad");
  EXPECT_EQ(Ed->SelStart(), 1);

  Ed->SelectWholeText();
  stdtest::Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Ed->Text(), "");
  EXPECT_EQ(stdtest::ClipboardText(), "ad");

  stdtest::Type("ef");
  Ed->Properties()->SetReadOnly(true);
  Ed->SelectWholeText();
  SendMessage(Ed->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(Ed->Text(), "ef") << "read-only";
  // Lifted again so that the typing below reaches the text.
  Ed->Properties()->SetReadOnly(false);
  Ed->SetText("");

  // Text longer than the window scrolls; the caret index is still the model's.
  const String lengthy(60, 'w');
  stdtest::Type(lengthy);
  stdtest::Key(Qt::Key_End);
  EXPECT_EQ(Ed->CaretCharIndex(), 60);
  stdtest::Key(Qt::Key_Left);
  EXPECT_EQ(Ed->CaretCharIndex(), 59);
}

TEST_F(TextEditForm, LockedBoundsHoldTheInnerEditInPlace) {
  TcxCustomInnerTextEdit* inner = Inner();
  const TRect before = inner->BoundsRect();
  // While the lock is held a SetBounds() call has no effect and reports nothing. Locks are
  // counted, so code that takes one must release it as often as it took it.
  Ed->InnerEdit()->LockBounds(true);
  inner->SetBounds(0, 0, 5, 5);
  EXPECT_EQ(inner->BoundsRect(), before);
  Ed->InnerEdit()->LockBounds(false);
  Ed->InnerEdit()->LockBounds(false);  // never below zero
  inner->SetBounds(0, 0, 5, 5);
  EXPECT_EQ(inner->BoundsRect(), Rect(0, 0, 5, 5));
}

TEST_F(TextEditForm, AnUnfocusedRightAlignedEditorPaintsItsTextAtTheRight) {
  Ed->Properties()->Alignment()->SetHorz(taRightJustify);
  Ed->SetText("WWW");
  // Without the focus the editor paints its own text at the right; with it, the inner edit would
  // show the text left-aligned.
  Other->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(Ed->IsInnerEditShown());
  Form->Repaint();
  Application->ProcessMessages();
  QImage img = Grab();
  // Counts dark pixels in a range of the editor's columns. Three rows at the top and bottom are
  // left out so the frame doesn't count as text, and each point is converted to form coordinates
  // because the picture is of the form.
  auto dark = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 3; y < Ed->Height() - 3; ++y) {
        const TPoint p = Ed->ClientToParent({x, y}, Form);
        if (QColor(img.pixel(p.X, p.Y)).lightness() < 100) ++n;
      }
    return n;
  };
  // At a width of 160 the right check covers columns 80 to 157 and the left one 2 to 52. The two
  // columns at each edge are skipped for the frame.
  const int w = Ed->Width();
  EXPECT_GT(dark(w / 2, w - 2), 0) << "the text is painted at the right";
  EXPECT_EQ(dark(2, w / 3), 0) << "nothing at the left";
}

TEST_F(TextEditForm, TheTextRectangleKeepsOneLineOnlyForStandaloneEditors) {
  auto* standalone = Add<TcxTextEdit>(Rect(10, 80, 170, 88));
  // Automatic sizing has to be off before the bounds are set, or the editor could choose its own
  // height and the eight pixels, less than a line, would be lost.
  standalone->SetAutoSize(false);
  standalone->SetBounds(10, 80, 160, 8);
  // The second constructor argument makes this an in-place editor, the one difference the test
  // depends on.
  auto* inPlace = new TcxTextEdit(Form, true);
  inPlace->SetParent(Form);
  inPlace->SetBounds(10, 100, 160, 8);
  Application->ProcessMessages();
  standalone->UpdateViewAtCursor(true);
  inPlace->UpdateViewAtCursor(true);
  auto* s = static_cast<TcxCustomTextEditViewInfo*>(standalone->ViewInfo());
  auto* p = static_cast<TcxCustomTextEditViewInfo*>(inPlace->ViewInfo());
  const int line = ScreenCanvas()->TextHeightOf("Zg");
  EXPECT_LT(p->TextRect.Height(), line) << "in place: the small rectangle stays";
  // A standalone editor keeps a full line or, if there is less room, whatever lies between the top
  // of the text and the bottom of the content; the smaller of the two is the guaranteed height.
  EXPECT_GE(s->TextRect.Height(), std::min(line, s->ContentRect.Bottom - s->TextRect.Top));
  EXPECT_GT(s->TextRect.Height(), p->TextRect.Height());
}

// The line a small editor's text rectangle keeps is that of the font in force: measured
// again when the font changes, not kept from the last calculation.
TEST_F(TextEditForm, TheTextRectangleFollowsAChangeOfFont) {
  auto* e = Add<TcxTextEdit>(Rect(10, 80, 170, 88));
  e->SetAutoSize(false);
  e->SetBounds(10, 80, 160, 8);
  e->SetText("Zg");
  Application->ProcessMessages();
  auto* v = static_cast<TcxCustomTextEditViewInfo*>(e->ViewInfo());
  // Measures the reference height independently of the view info. The screen canvas is shared and
  // keeps whatever font was last assigned, so the style's visible font is put on it before each
  // measurement.
  auto lineOf = [&] {
    TFont f;
    f.Assign(e->Style()->VisibleFont());
    ScreenCanvas()->Font()->Assign(&f);
    return ScreenCanvas()->TextHeightOf("Zg");
  };
  e->UpdateViewAtCursor(true);
  const int small = v->TextRect.Height();
  EXPECT_EQ(small, lineOf());
  // Multiplying by three and later dividing by three is exact in whole numbers, for example 9, 27
  // and 9 again, so the last check can demand the very height measured at the start.
  e->Style()->Font()->SetSize(e->Style()->Font()->Size() * 3);
  e->UpdateViewAtCursor(true);
  EXPECT_GT(v->TextRect.Height(), small);
  EXPECT_EQ(v->TextRect.Height(), lineOf());
  e->Style()->Font()->SetSize(e->Style()->Font()->Size() / 3);
  e->UpdateViewAtCursor(true);
  EXPECT_EQ(v->TextRect.Height(), small) << "and back";
}

TEST_F(TextEditForm, ANewEditorIsSizedAndLayoutsFindItsClass) {
  auto* e = new TcxTextEdit(Form);
  // The width is read before a parent is set, so it comes from the constructor and not from
  // layout.
  EXPECT_EQ(e->Width(), 121);
  e->SetParent(Form);
  Application->ProcessMessages();
  // The inner edit is one line of its font high and lies inside the frame.
  TcxCustomInnerTextEdit* inner = e->InnerTextEditControl();
  EXPECT_EQ(inner->Height(), ScreenCanvas()->FontLineHeight(inner->Font()));
  EXPECT_GE(inner->Top(), 1);
  EXPECT_LE(inner->Top() + inner->Height(), e->ClientHeight() - 1);
  EXPECT_EQ(GetClass("TcxTextEdit"), TcxTextEdit::StaticClass());
}

// The inner edit draws in the style's font and in the text colour of the look, through each
// change of the style and each update of the look that changes nothing.
TEST_F(TextEditForm, TheInnerEditTakesTheStylesFontAndTextColour) {
  struct Case { const char* what; void (*change)(TcxEditStyle*); };
  const Case cases[] = {
      {"nothing", [](TcxEditStyle*) {}},
      {"size", [](TcxEditStyle* s) { s->Font()->SetSize(s->Font()->Size() + 3); }},
      {"bold", [](TcxEditStyle* s) { s->Font()->SetStyle(TFontStyles{fsBold}); }},
      {"name", [](TcxEditStyle* s) { s->Font()->SetName("Courier New"); }},
      {"text colour", [](TcxEditStyle* s) { s->SetTextColor(clRed); }},
      {"nothing again", [](TcxEditStyle*) {}},
  };
  for (const Case& c : cases) {
    // The changes pile up on one style: the larger size and the bold face are still in force when
    // the name changes. The closing "nothing again" therefore proves that a plain update doesn't
    // reset the inner edit's font or colour.
    c.change(Ed->Style());
    Application->ProcessMessages();
    Ed->UpdateViewAtCursor(true);
    const TFont* in = Inner()->Font();
    TFont* want = Ed->ActiveStyle()->VisibleFont();
    EXPECT_EQ(in->Name(), want->Name()) << c.what;
    EXPECT_EQ(in->Height(), want->Height()) << c.what;
    EXPECT_EQ(in->Style(), want->Style()) << c.what;
    // The colour is compared with the view info and not with the style's font, since the text
    // colour is set apart from the font.
    EXPECT_EQ(in->Color(), Ed->ViewInfo()->TextColor) << c.what;
  }
  EXPECT_EQ(Inner()->Font()->Color(), clRed);
  EXPECT_EQ(Inner()->Font()->Name(), "Courier New");
}

TEST_F(TextEditForm, AssignCopiesTheGivenSettingsAndNotTheUnsetOnes) {
  TcxTextEditProperties source(nullptr);
  source.SetMaxLength(7);
  source.LookupItems()->Add("b");
  source.LookupItems()->Add("a");
  source.SetLookupItemsSorted(true);
  source.SetEchoMode(eemPassword);
  TcxTextEditProperties* p = Ed->Properties();
  // Set on the target alone, so the test can tell whether Assign() also takes away a setting the
  // source doesn't have.
  p->SetDisplayFormat("0.00");
  int changes = 0;
  // Attached after the format was set, so the count covers Assign() alone. Several settings are
  // copied, and the listeners must still hear of one change.
  p->ChangedHandler = TNotifyEvent::Lambda([&](TObject*) { ++changes; });
  p->Assign(&source);
  EXPECT_EQ(changes, 1) << "one change at the end";
  EXPECT_EQ(p->MaxLength(), 7);
  EXPECT_TRUE(p->AssignedValues()->MaxLength());
  EXPECT_FALSE(p->AssignedValues()->DisplayFormat()) << "the source had none";
  EXPECT_EQ(p->DisplayFormat(), "");
  EXPECT_TRUE(p->LookupItemsSorted());
  // "a" was added second; it comes first because the sorted setting is carried over along with the
  // items.
  EXPECT_EQ(p->LookupItems()->Strings(0), "a");
  EXPECT_EQ(p->EchoMode(), eemPassword);
}

TEST_F(TextEditForm, ALocaleChangeReshowsTheValueOnlyWhileUpdatesAreOn) {
  // Puts the global format settings back when the test ends, however it ends; otherwise the comma
  // locale would leak into later tests.
  TRestore<TFormatSettings> keep(FormatSettings());
  auto* e = Add<TNumberEdit>(Rect(10, 50, 170, 71));
  e->SetEditValue(1234.5);
  Application->ProcessMessages();
  EXPECT_EQ(e->Text(), "1234.5");
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  {
    Application->SetUpdateFormatSettings(false);
    // Turns the updates on again at the closing brace, before the second locale change below,
    // which is the one the editor must react to.
    TScopeExit on([] { Application->SetUpdateFormatSettings(true); });
    SimulateLocaleChange(comma);
  }
  EXPECT_EQ(e->Text(), "1234.5") << "nobody is told";
  // The same settings are sent a second time; the text changes now because the updates are on, not
  // because the locale is a new one.
  SimulateLocaleChange(comma);
  EXPECT_EQ(e->Text(), "1234,5");
}

TEST_F(TextEditForm, TheListShowsTheItemsAndChoosingARowSetsTheEditorsText) {
  auto* e = Add<TListedEdit>(Rect(10, 50, 170, 71));
  for (const char* item : {"合同", "发票", "客户"}) e->Properties()->LookupItems()->Add(item);
  IcxTextEditLookupData* data = e->LookupData();
  data->CreateListIn(Form);
  auto* list = dynamic_cast<TItemsListBox*>(data->GetListControl());
  ASSERT_NE(list, nullptr);
  list->SetBounds(10, 80, 150, 60);
  // The list has to be visible for the next steps: with a visible list, moving goes through its
  // highlight instead of changing the active key directly.
  list->Show();
  Application->ProcessMessages();
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->ItemHeight(), list->GetRowHeight(0));
  EXPECT_GT(list->GetItemWidth(0), 0);

  // Browsing a visible list moves only its highlight; applying it sets the editor's text.
  data->MoveActiveKey(ldNext, false);
  auto* impl = static_cast<TcxCustomTextEditLookupData*>(data->GetImplementor());
  EXPECT_EQ(impl->ItemIndex(), 0);
  EXPECT_EQ(impl->ActiveKey(), -1);
  data->MoveActiveKey(ldNext, false);
  EXPECT_EQ(list->ItemIndex(), 1);
  // This is the step that turns the highlighted row into a value: row 1 becomes the active key,
  // and the editor takes that item's text.
  data->ApplyListSelection();
  EXPECT_EQ(impl->ActiveKey(), 1);
  EXPECT_EQ(e->Text(), "发票");
  EXPECT_EQ(e->ItemIndex(), 1);

  // Hot tracking: the row under the mouse becomes the list's index.
  const TRect row = list->ItemRect(2);
  // Aims at the middle of the row's height, a few pixels from its left edge, so the point can't
  // fall on a neighbouring row.
  guitest::Move(list, {row.Left + 5, (row.Top + row.Bottom) / 2});
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(impl->ItemIndex(), 2) << "the list tells the lookup data";
  EXPECT_EQ(impl->ActiveKey(), 1) << "the value waits for the choice";

  // Setting the index from code changes the text at once, with no separate step to apply it.
  e->SetItemIndex(0);
  EXPECT_EQ(e->Text(), "合同");
}

TEST_F(TextEditForm, AHostSelectionTakesItsColoursOrContrastingDefaults) {
  constexpr TColor red = clRed, yellow = clYellow;
  struct Case {
    const char* what;
    TColor text, back, styleColour;
    TColor wantText, wantBack;
  };
  // A colour that is missing is made to contrast with the one that is given, by taking its
  // complement: red text gets an aqua background, and a yellow background gets blue text. With
  // neither given, the system highlight pair is used, unless the style already has the highlight
  // colour, where it would not stand out and white on black takes its place.
  const Case cases[] = {
      {"no colours", clDefault, clDefault, clWindow, clHighlightText, clHighlight},
      {"the style is highlighted", clDefault, clDefault, clHighlight, clWhite, clBlack},
      {"text colour only", red, clDefault, clWindow, red, clAqua},
      {"background only", clDefault, yellow, clWindow, clBlue, yellow},
      {"both", red, yellow, clWindow, red, yellow},
  };
  TcxEditStyle* style = Ed->ActiveEditStyle();
  for (const Case& c : cases) {
    // The style's colour is set before the view data is made from it, because the choice of
    // default colours depends on it.
    style->SetColor(c.styleColour);
    std::unique_ptr<TcxCustomTextEditViewData> d(
        static_cast<TcxCustomTextEditViewData*>(Ed->Properties()->MakeViewData(style, true)));
    // Selects "bc" in "abcdef"; the selection has to be given before FillValueText(), which
    // carries it into the view info.
    d->SelStart = 1;
    d->SelLength = 2;
    d->TextColorA = c.text;
    d->TextColorB = c.back;
    TcxCustomTextEditViewInfo v;
    d->FillValueText(ScreenCanvas(), String("abcdef"), &v);
    EXPECT_EQ(v.Text, "abcdef") << c.what;
    EXPECT_EQ(v.SelStart, 1) << c.what;
    EXPECT_EQ(v.SelTextColor, c.wantText) << c.what;
    EXPECT_EQ(v.SelBackgroundColor, c.wantBack) << c.what;
  }
}

TEST_F(TextEditForm, OnlyCutOffTextAsksForAHint) {
  Ed->Properties()->Alignment()->SetHorz(taRightJustify);  // unfocused: the view info paints the text
  Other->SetFocus();
  auto* v = static_cast<TcxCustomTextEditViewInfo*>(Ed->ViewInfo());
  for (const auto& [text, truncated] : {std::pair<String, bool>{"ab", false}, {String(80, 'W'), true}}) {
    Ed->SetText(text);
    // Recalculates the text rectangle for the new text before its centre is used as the point to
    // ask about.
    Ed->UpdateViewAtCursor(true);
    const TPoint centre{(v->TextRect.Left + v->TextRect.Right) / 2, (v->TextRect.Top + v->TextRect.Bottom) / 2};
    String hint;
    EXPECT_EQ(v->NeedsHintInRect(ScreenCanvas(), centre, hint, TRect()), truncated) << text;
    // The hint string is examined only when one is due; in the other case the return value alone
    // counts.
    if (truncated) {
      EXPECT_EQ(hint, text);
    }
    EXPECT_FALSE(v->NeedsHintInRect(ScreenCanvas(), {-5, -5}, hint, TRect())) << "outside the text";
  }
}

TEST_F(TextEditForm, AMultiRowInPlaceTextWrapsAndStartsAtTheTopWhenItOverflows) {
  Ed->Properties()->Alignment()->SetVert(taVCenter);
  TcxEditStyle* style = Ed->ActiveEditStyle();
  struct Case {
    const char* text;
    Byte options;
    bool wraps;
  };
  // Wrapping needs both the option and a text too wide for the area: with options 2 the long text
  // wraps and "ab" does not, and with options 0 the long text stays on one line as well.
  for (const Case& c : {Case{"alpha beta gamma delta", 2, true}, Case{"ab", 2, false},
                        Case{"alpha beta gamma delta", 0, false}}) {
    std::unique_ptr<TcxCustomTextEditViewData> d(
        static_cast<TcxCustomTextEditViewData*>(Ed->Properties()->MakeViewData(style, true)));
    d->PaintOptions = c.options;
    TcxCustomTextEditViewInfo v;
    d->FillValueText(ScreenCanvas(), String(c.text), &v);
    const int line = ScreenCanvas()->TextHeightOf("Zg");
    // The area is 70 wide and just two pixels higher than one line, so a second row already
    // overflows it. That is what makes the wrapped case give up vertical centring.
    d->ComputeViewInfo(ScreenCanvas(), Rect(0, 0, 70, line + 2), {-1, -1}, mbcNone, &v, {}, false);
    EXPECT_EQ((v.LayoutFlags & tofWordBreak) != 0, c.wraps) << c.text << " options " << int(c.options);
    EXPECT_EQ((v.LayoutFlags & tofSingleLine) == 0, c.wraps) << c.text;
    EXPECT_EQ((v.LayoutFlags & tofCenterVert) == 0, c.wraps) << "rows higher than the area start at the top";
  }
}

TEST_F(TextEditForm, TypedNumbersGetThousandSeparatorsAndTheCaretStaysAfterTheSameDigit) {
  auto* e = Add<TSeparatedEdit>(Rect(10, 50, 170, 71));
  Application->ProcessMessages();
  e->SetFocus();
  Application->ProcessMessages();
  stdtest::Type("1234567");
  EXPECT_EQ(e->Text(), "1,234,567");
  // Seven digits and two separators put the caret at 9: separators inserted in front of it must
  // move it along.
  EXPECT_EQ(e->SelStart(), 9);
  // Into the middle: after the digit 2 the caret stays after it.
  e->SetSelStart(3);  // 1,2|34,567
  stdtest::Type("0");
  EXPECT_EQ(e->Text(), "12,034,567");
  // The caret is tracked by the digits in front of it, not by its position. "12" stood before it
  // and the 0 makes three; in "12,034,567" the third digit ends at position 4.
  EXPECT_EQ(e->SelStart(), 4) << "after the typed 0";
  stdtest::Type(".5");
  // The point splits the number behind "120", so the separators that stood further right vanish.
  // The integer part has three digits and needs none, and the caret follows the typed 5 to
  // position 5.
  EXPECT_EQ(e->Text(), "120.534567") << "separators only in the integer part";
  EXPECT_EQ(e->SelStart(), 5);
}
