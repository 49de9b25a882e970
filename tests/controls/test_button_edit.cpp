// The button edit: its buttons and their layout, shortcuts, refused typing, focus on press,
// kinds and flat buttons.
#include "ControlsTestUtil.h"

#include "core/Filer.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

using namespace ctltest;
using stdtest::TBeepCounter;

namespace {

// A form with the edit under test and a plain edit to move the focus to. Both click handlers
// append to Log, and an unexpected sender changes the entry, so one comparison of Log checks which
// button fired, how often, in what order and for whom.
struct ButtonEditFixture : stdtest::FormFixture {
  TRzButtonEdit* E = nullptr;
  TEdit* Other = nullptr;
  std::vector<std::string> Log;
  void SetUp() override {
    FormFixture::SetUp();
    E = Add<TRzButtonEdit>(Rect(10, 10, 170, 31));
    Other = Add<TEdit>(Rect(10, 60, 170, 81));
    E->OnButtonClick = TNotifyEvent::Lambda([this](TObject* s) { Log.push_back(s == E ? "main" : "main:wrong sender"); });
    E->OnAltBtnClick = TNotifyEvent::Lambda([this](TObject* s) { Log.push_back(s == E ? "alt" : "alt:wrong sender"); });
    Settle();
  }
  void Settle() {
    // Several rounds, since handling one message can post another.
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  }
  TRzControlButton* Main() { return E->ButtonOf(TRzButtonEdit::MainIndex); }
  TRzControlButton* Alt() { return E->ButtonOf(TRzButtonEdit::AltIndex); }
  // EM_GETMARGINS answers the left margin in the low word and the right one in the high word.
  int RightMargin() { return HiWord(static_cast<WPARAM>(E->Perform(EM_GETMARGINS))); }
  void FocusEdit() {
    E->SetFocus();
    Settle();
  }
};

TEST_F(ButtonEditFixture, ThePairSitsAtTheRightEndWithTheMainButtonFirst) {
  TRzButtonPair* pair = E->Buttons();
  EXPECT_TRUE(Main()->Visible());
  EXPECT_FALSE(Alt()->Visible());
  EXPECT_EQ(pair->Width(), 17);
  // The edit is 160 wide, so the pair starts at 160 - 17 - 4 = 139. The buttons' own positions
  // below are relative to the pair, not to the edit.
  EXPECT_EQ(pair->Left(), E->Width() - 17 - 4);
  EXPECT_EQ(pair->Top(), 0);
  EXPECT_EQ(pair->Height(), E->Height() - 3);
  EXPECT_EQ(Main()->BoundsRect(), Rect(0, 0, 17, pair->Height() - 1));
  // The margin is the width of the visible buttons plus 2: 17 + 2 here, 34 + 2 once both show.
  EXPECT_EQ(RightMargin(), 19);
  E->SetVisible(TRzButtonEdit::AltIndex, true);
  EXPECT_EQ(pair->Width(), 34);
  EXPECT_EQ(Alt()->Left(), 17) << "right of the main button";
  EXPECT_EQ(Main()->Left(), 0);
  EXPECT_EQ(RightMargin(), 36) << "the text area narrows by the alternate button";
  E->SetVisible(TRzButtonEdit::MainIndex, false);
  // With the main button hidden the alternate one moves up to the pair's left end, and only its
  // width counts from here on.
  EXPECT_EQ(Alt()->Left(), 0);
  E->SetWidth(TRzButtonEdit::AltIndex, 25);
  EXPECT_EQ(pair->Width(), 25);
  EXPECT_EQ(pair->Left(), E->Width() - 25 - 4);
}

TEST_F(ButtonEditFixture, ALowEditGrowsToItsFontsLineHeight) {
  // With automatic sizing off, the height of 8 is left for the layout of the buttons to correct.
  E->SetAutoSize(false);
  E->SetHeight(8);
  const int want = FontTextLineHeight(E->Font());
  E->SetVisible(TRzButtonEdit::AltIndex, true);  // lays the pair out
  EXPECT_EQ(E->Height(), want);
  EXPECT_EQ(E->Buttons()->Height(), want - 3);
}

TEST_F(ButtonEditFixture, F4ClicksTheMainButtonOnceAndTypesNothing) {
  E->SetText("abc");
  FocusEdit();
  stdtest::Key(Qt::Key_F4);
  EXPECT_EQ(Log, (std::vector<std::string>{"main"}));
  EXPECT_EQ(E->Text(), "abc");
  // Hidden or disabled, the main button takes no shortcut.
  Main()->SetVisible(false);
  // Neither this press nor the one while disabled may add to Log, which still holds the single
  // entry from the first F4.
  stdtest::Key(Qt::Key_F4);
  Main()->SetVisible(true);
  Main()->SetEnabled(false);
  stdtest::Key(Qt::Key_F4);
  Main()->SetEnabled(true);
  EXPECT_EQ(Log.size(), 1u);
  // The alternate button's shortcut; a shortcut of 0 is none.
  E->SetVisible(TRzButtonEdit::AltIndex, true);
  // The alternate button is visible now but has no shortcut yet, so an ordinary letter must not
  // click it.
  stdtest::Key(Qt::Key_A);
  EXPECT_EQ(Log.size(), 1u);
  // A key a handler cleared is no key: it does not match the alternate button's empty shortcut.
  E->OnKeyDown = TKeyEvent::Lambda([](TObject*, Word& k, TShiftState) { k = 0; });
  stdtest::Key(Qt::Key_B);
  // The handler has to go before the next step, or it would clear Shift+F5 as well and the
  // shortcut would never be seen.
  E->OnKeyDown = TKeyEvent();
  EXPECT_EQ(Log.size(), 1u);
  E->SetShortCut(TRzButtonEdit::AltIndex, ShortCut(VK_F5, {ssShift}));
  stdtest::Key(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_EQ(Log, (std::vector<std::string>{"main", "alt"}));
}

TEST_F(ButtonEditFixture, AReadOnlyEditStillClicksAndTakesText) {
  E->SetReadOnly(true);
  E->SetColor(clInfoBk);
  FocusEdit();
  stdtest::Type("x");
  EXPECT_EQ(E->Text(), "");
  guitest::Click(Main(), {5, 5});
  stdtest::Key(Qt::Key_F4);
  // One entry from the mouse and one from F4: read-only stops typing, not the button, and text set
  // by code still goes in.
  EXPECT_EQ(Log, (std::vector<std::string>{"main", "main"}));
  E->SetText("工程部");
  EXPECT_EQ(E->Text(), "工程部");
}

TEST_F(ButtonEditFixture, WithoutKeyEditsTypingBeepsAndArrowsStillMove) {
  E->SetText("abcd");
  E->SetAllowKeyEdit(false);
  FocusEdit();
  // The caret stands between b and c, so Delete and Backspace would each have a character to
  // remove if they got through.
  E->SetSelStart(2);
  E->SetSelLength(0);
  TBeepCounter beeps;
  stdtest::Key(Qt::Key_Delete);
  stdtest::Key(Qt::Key_Backspace);
  stdtest::Type("a");
  EXPECT_EQ(E->Text(), "abcd");
  // One beep for each refused key: Delete, Backspace and the letter.
  EXPECT_EQ(beeps.Count, 3);
  stdtest::Key(Qt::Key_Left);
  EXPECT_EQ(E->SelStart(), 1);
  stdtest::Key(Qt::Key_Right);
  stdtest::Key(Qt::Key_Right);
  // From 2, one step left gives 1 and two steps right give 3.
  EXPECT_EQ(E->SelStart(), 3);
  // Cut and paste do nothing, by message or by key.
  stdtest::SetClipboard("zz");
  // With everything selected, a cut that got through would empty the text and a paste would
  // replace it with the clipboard's. The clipboard still holding "zz" shows that the cut copied
  // nothing either.
  E->SelectAll();
  E->CutToClipboard();
  E->PasteFromClipboard();
  stdtest::Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(E->Text(), "abcd");
  EXPECT_EQ(stdtest::ClipboardText(), "zz");
  // With key edits allowed again, paste works.
  E->SetAllowKeyEdit(true);
  E->SelectAll();
  E->PasteFromClipboard();
  EXPECT_EQ(E->Text(), "zz");
}

// An edit that could take the focus but keeps refusing it.
class TStubbornEdit : public TRzButtonEdit {
public:
  using TRzButtonEdit::TRzButtonEdit;
  // Does nothing, so the focus stays where it was although the edit is still a tab stop.
  void SetFocus() override {}
};

TEST_F(ButtonEditFixture, APressTakesTheFocusAndAFailedFocusAbortsTheClick) {
  // The focus starts elsewhere, so that the press itself has to bring it to the edit.
  Other->SetFocus();
  Settle();
  guitest::Click(Main(), {5, 5});
  EXPECT_TRUE(E->Focused()) << "the press focused the edit";
  EXPECT_EQ(Log.size(), 1u);
  auto* stubborn = Add<TStubbornEdit>(Rect(10, 100, 170, 121));
  int clicks = 0;
  stubborn->OnButtonClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  Settle();
  guitest::Click(stubborn->ButtonOf(TRzButtonEdit::MainIndex), {5, 5});
  EXPECT_EQ(clicks, 0) << "the focus did not come: silent abort";
  // The aborted press must not leave the button drawn as held down.
  EXPECT_FALSE(stubborn->ButtonOf(TRzButtonEdit::MainIndex)->Down());
  // An edit that cannot take the focus at all lets the click through.
  stubborn->SetTabStop(false);
  guitest::Click(stubborn->ButtonOf(TRzButtonEdit::MainIndex), {5, 5});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonEditFixture, KindsGiveGlyphsAndDropDownGivesItsArrow) {
  // Two images of 10 x 10 side by side, which is why NumGlyphs is 2.
  EXPECT_EQ(Main()->Glyph()->Width(), 20);
  EXPECT_EQ(Main()->Glyph()->Height(), 10);
  EXPECT_EQ(Main()->NumGlyphs(), 2);
  // Compares pointers: asking twice for a kind gives the same bitmap object.
  EXPECT_EQ(ButtonKindGlyph(TButtonKind::bkLookup), ButtonKindGlyph(TButtonKind::bkLookup)) << "cached once";
  EXPECT_EQ(ButtonKindGlyph(TButtonKind::bkCustom), nullptr);
  // The loop relies on the kinds from bkLookup to bkSearch being consecutive; bkCustom, which has
  // no bitmap, must stay outside that range.
  for (int k = TButtonKind::bkLookup; k <= TButtonKind::bkSearch; ++k) {
    TBitmap* g = ButtonKindGlyph(static_cast<TButtonKind>(k));
    ASSERT_NE(g, nullptr) << k;
    EXPECT_EQ(g->Width(), 20);
    EXPECT_EQ(g->Height(), 10);
  }
  E->SetKind(TRzButtonEdit::AltIndex, TButtonKind::bkFind);
  TBitmap* find = ButtonKindGlyph(TButtonKind::bkFind);
  EXPECT_EQ(Alt()->Glyph()->Canvas()->Pixels(1, 1), find->Canvas()->Pixels(1, 1));
  E->SetKind(TRzButtonEdit::MainIndex, TButtonKind::bkDropDown);
  // The drop-down kind has a bitmap of its own, as the loop above checks, yet the button gets
  // none: its style draws the arrow.
  EXPECT_TRUE(Main()->Glyph()->Empty());
  EXPECT_EQ(Main()->Style(), TRzControlButtonStyle::cbsDropDown);
  E->SetKind(TRzButtonEdit::MainIndex, TButtonKind::bkAccept);
  EXPECT_EQ(Main()->Style(), TRzControlButtonStyle::cbsDropDown) << "the style stays";
  EXPECT_FALSE(Main()->Glyph()->Empty());
  TBitmap own;
  own.SetSize(16, 16);
  E->SetGlyph(TRzButtonEdit::MainIndex, &own);
  // Setting a glyph directly turns the kind into bkCustom, and the square bitmap counts as one
  // image.
  EXPECT_EQ(E->GetKind(TRzButtonEdit::MainIndex), TButtonKind::bkCustom);
  EXPECT_EQ(Main()->NumGlyphs(), 1);
}

// Every kind's glyph shows on its button without the colour the bitmap leaves out (its
// lower-left pixel's teal), in the window as it is painted.
TEST_F(ButtonEditFixture, EveryKindsGlyphShowsWithoutItsBackgroundColour) {
  for (int k = TButtonKind::bkLookup; k <= TButtonKind::bkSearch; ++k) {
    if (k == TButtonKind::bkDropDown) continue;  // an arrow drawn, no glyph
    E->SetKind(TRzButtonEdit::MainIndex, static_cast<TButtonKind>(k));
    E->SetKind(TRzButtonEdit::AltIndex, static_cast<TButtonKind>(k));
    Settle();
    QImage shot = guitest::WidgetOf(E)->grab().toImage();
    int keyed = 0, ink = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = shot.width() / 2; x < shot.width(); ++x) {
        // The mask drops the alpha byte, so that the comparisons see plain RRGGBB.
        QRgb c = shot.pixel(x, y) & 0xFFFFFF;
        keyed += c == 0x008080 || c == 0xFF00FF;
        // Dark pixels count as ink. Teal has a grey value of 84 and would count too, so the ink
        // proves a glyph only together with keyed being 0.
        ink += qGray(c) < 100;
      }
    EXPECT_EQ(keyed, 0) << "kind " << k;
    EXPECT_GT(ink, 4) << "kind " << k << ": the glyph shows";
  }
}

TEST_F(ButtonEditFixture, FlatButtonsTakeTheHotColourWhileTheEditIsHot) {
  E->SetFlatButtons(true);
  E->SetFlatButtonColor(clYellow);
  EXPECT_TRUE(Main()->Flat());
  // The hot colour is not taken until the edit becomes hot. After that, cooling down gives the
  // buttons the edit's own colour, not clBtnFace again.
  EXPECT_EQ(Main()->Color(), clBtnFace);
  E->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(Main()->Color(), clYellow);
  E->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Main()->Color(), E->Color());
  // The mouse has left by now, so the focus alone makes the edit hot.
  FocusEdit();
  EXPECT_EQ(Main()->Color(), clYellow) << "focused counts as hot";
  Other->SetFocus();
  Settle();
  EXPECT_EQ(Main()->Color(), E->Color());
  // Disabling the edit disables its buttons.
  E->SetEnabled(false);
  EXPECT_FALSE(Main()->Enabled());
  EXPECT_FALSE(E->Buttons()->Enabled());
  E->SetEnabled(true);
  // The alternate button is hidden here, and still follows the edit's enabled state.
  EXPECT_TRUE(Alt()->Enabled());
}

TEST_F(ButtonEditFixture, NoChildrenAreStreamed) {
  static_cast<TComponent*>(E)->SetName("edtDepart");
  E->SetKind(TRzButtonEdit::AltIndex, TButtonKind::bkFind);
  E->SetVisible(TRzButtonEdit::AltIndex, true);
  String text = WriteComponentToText(E);
  // The buttons' state is written as properties of the edit, such as AltBtnKind, and not as child
  // components.
  EXPECT_EQ(text.find("TRzButtonPair"), String::npos) << text;
  EXPECT_EQ(text.find("TRzControlButton"), String::npos) << text;
  EXPECT_NE(text.find("AltBtnKind = bkFind"), String::npos) << text;
  EXPECT_NE(text.find("AltBtnVisible = True"), String::npos) << text;
  // The kind is enough to find the glyph again, so the bitmap itself stays out of the text.
  EXPECT_EQ(text.find("ButtonGlyph"), String::npos) << "a kind glyph is not written";
}

}  // namespace
