// The control tree: alignment, anchors, property-change messages, focus, capture, painting
// of windowless children, the non-client frame, popups, hints and dragging.
#include "GuiTestUtil.h"
#include "TempFolder.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/LayoutText.h"
#include "core/SysUtils.h"
#include "gui/ToolBar.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/ListCtrls.h"
#include "gui/StdCtrls.h"

#include <QtCore/QDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <map>

using namespace guitest;

namespace {

// A container that records the change messages it and its children are sent.
class TRecorder : public TCustomControl {
public:
  // The log is borrowed and may be null, in which case nothing is recorded. Several controls can
  // share one vector, so its entries show the order in which messages travelled across the tree,
  // and the tag tells which control received each one.
  TRecorder(TComponent* owner, std::vector<std::string>* log, std::string name)
      : TCustomControl(owner), Log(log), Tag(std::move(name)) {}
  // The entry is written before the inherited handling runs. Whatever that handling sends on to
  // the children is therefore logged after the message that caused it: a font change gives
  // "P:CM_FONTCHANGED" first, and "C:CM_PARENTFONTCHANGED" follows.
  void Dispatch(TMessage& M) override {
    // Messages missing from this table pass through unlogged. The focus, capture and change tests
    // compare the whole log with an exact list, so a message added here can lengthen the lists
    // they must expect.
    static const std::map<UINT, const char*> names = {
        {CM_ENABLEDCHANGED, "CM_ENABLEDCHANGED"}, {CM_VISIBLECHANGED, "CM_VISIBLECHANGED"},
        {CM_FONTCHANGED, "CM_FONTCHANGED"},       {CM_COLORCHANGED, "CM_COLORCHANGED"},
        {CM_PARENTFONTCHANGED, "CM_PARENTFONTCHANGED"}, {CM_PARENTCOLORCHANGED, "CM_PARENTCOLORCHANGED"},
        {CM_TEXTCHANGED, "CM_TEXTCHANGED"},       {CM_ENTER, "CM_ENTER"},
        {CM_EXIT, "CM_EXIT"},                     {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},           {CM_CURSORCHANGED, "CM_CURSORCHANGED"},
        {WM_CANCELMODE, "WM_CANCELMODE"},         {CM_SHOWINGCHANGED, "CM_SHOWINGCHANGED"},
        {CM_BIDIMODECHANGED, "CM_BIDIMODECHANGED"}, {CM_PARENTBIDIMODECHANGED, "CM_PARENTBIDIMODECHANGED"}};
    if (Log) {
      auto it = names.find(M.Msg);
      if (it != names.end()) Log->push_back(Tag + ":" + it->second);
    }
    // Recording only listens in: without this call the control would neither act on the message
    // nor pass changes on to its children.
    TCustomControl::Dispatch(M);
  }
  std::vector<std::string>* Log;
  std::string Tag;
};

// Each test gets a fresh form. Add makes the form the owner of the controls, so deleting the form
// in TearDown frees them too, and a test deletes a control itself only when it wants it gone
// earlier.
struct TreeFixture : ::testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = new TForm(Application);
    // Without a border the client area equals the bounds, 400 x 300 at the origin. The expected
    // rectangles and pixel positions in the tests are worked out from that size.
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(20, 20, 400, 300);
  }
  void TearDown() override {
    delete Form;
    // Messages still queued when the form goes are handled here, so they do not run in the middle
    // of the next test.
    Application->ProcessMessages();
  }
  // T needs a constructor taking owner, log and name, which is why control classes below that
  // record nothing still accept the last two. The bounds are set before the parent, so the control
  // joins the tree already at its starting place.
  template <class T = TRecorder> T* Add(TWinControl* parent, TRect r, std::vector<std::string>* log = nullptr,
                                         const char* name = "") {
    auto* c = new T(Form, log, name);
    c->SetBoundsRect(r);
    c->SetParent(parent);
    return c;
  }
};

}  // namespace

// ---------------------------------------------------------------- alignment

TEST_F(TreeFixture, AlignedChildrenShareTheClientAreaInTheirOrder) {
  ASSERT_EQ(Form->ClientRect(), Rect(0, 0, 400, 300));
  // Worked through: the top panels take 20 and then 30 pixels, so the middle starts at 50. The
  // bottom ones take 290 to 300 and then 275 to 290, which leaves a height of 275 - 50 = 225. Left
  // and right take 40 and 60 of the width, and the client child gets 400 - 100 = 300.
  struct Case {
    TAlign align;
    TRect start;
    TRect expected;
  };
  // Two top panels in the order of their tops, two bottom ones with the lowest last, then
  // left, right and the client filling the rest.
  const Case cases[] = {
      {alTop, Bounds(0, 50, 10, 30), Bounds(0, 20, 400, 30)},
      {alTop, Bounds(0, 5, 10, 20), Bounds(0, 0, 400, 20)},
      {alBottom, Bounds(0, 290, 10, 10), Bounds(0, 290, 400, 10)},
      {alBottom, Bounds(0, 200, 10, 15), Bounds(0, 275, 400, 15)},
      {alLeft, Bounds(0, 0, 40, 10), Bounds(0, 50, 40, 225)},
      {alRight, Bounds(0, 0, 60, 10), Bounds(340, 50, 60, 225)},
      {alClient, Bounds(0, 0, 1, 1), Bounds(40, 50, 300, 225)},
  };
  std::vector<TControl*> made;
  // Aligning is held back until all the panels stand at their starting places. Otherwise the first
  // top panel would move from 50 to 0 as soon as it was aligned, and the second, starting at 5,
  // would then sort below it.
  Form->DisableAlign();
  for (const Case& c : cases) {
    TControl* p = Add(Form, c.start);
    p->SetAlign(c.align);
    made.push_back(p);
  }
  Form->EnableAlign();
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i]->BoundsRect(), cases[i].expected);
  }
  EXPECT_EQ(Form->AlignedRemainder(), Rect(40, 50, 340, 275));
  // Growing the form gives the extra room to the client child.
  Form->SetBounds(20, 20, 500, 300);
  // The left and right panels keep their widths, so the client child grows to 500 - 40 - 60 = 400
  // and the right panel moves to 440.
  EXPECT_EQ(made[6]->BoundsRect(), Bounds(40, 50, 400, 225));
  EXPECT_EQ(made[5]->BoundsRect(), Bounds(440, 50, 60, 225));
}

TEST_F(TreeFixture, HiddenChildrenTakeNoRoomAndConstraintsHold) {
  auto* top = Add(Form, Bounds(0, 0, 10, 40));
  top->SetAlign(alTop);
  auto* client = Add(Form, Bounds(0, 0, 10, 10));
  client->SetAlign(alClient);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 400, 300));
  // Hiding and showing realign the siblings without a call to Realign: the client child takes over
  // the 40 pixels at the top and gives them back.
  top->Hide();
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 400, 300));
  top->Show();
  // The limit cuts the height but not the starting point: the client child still begins below the
  // top panel at 40 and ends at 140 instead of 300.
  client->Constraints()->SetMaxHeight(100);
  Form->Realign();
  EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 400, 140));
  // A minimum above the present size takes effect at once, raising the height from 40 to 60
  // although the alignment had kept 40.
  top->Constraints()->SetMinHeight(60);
  EXPECT_EQ(top->Height(), 60);
}

TEST_F(TreeFixture, AnchorsKeepDistancesWhenTheParentResizes) {
  struct Case {
    TAnchors anchors;
    TRect afterGrow;  // the form grows by 100 x 50
  };
  // The control starts 250 pixels from the right edge (400 - 150). Anchored right only, it moves
  // to 500 - 250 - 50 = 200; anchored left and right, it stretches from 50 to 150 wide. Top and
  // bottom together turn the height of 20 into 70.
  const Case cases[] = {
      {{akLeft, akTop}, Bounds(100, 100, 50, 20)},
      {{akRight, akTop}, Bounds(200, 100, 50, 20)},
      {{akLeft, akRight, akTop}, Bounds(100, 100, 150, 20)},
      {{akLeft, akTop, akBottom}, Bounds(100, 100, 50, 70)},
      {{akRight, akBottom}, Bounds(200, 150, 50, 20)},
      {{akTop}, Bounds(131, 100, 50, 20)},  // the centre keeps its proportion: 125 * 500 / 400 - 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SetToString(EnumInfo<TAnchorKind>(), c.anchors.Bits()));
    Form->SetBounds(20, 20, 400, 300);
    auto* ctl = Add(Form, Bounds(100, 100, 50, 20));
    ctl->SetAnchors(c.anchors);
    Form->SetBounds(20, 20, 500, 350);
    EXPECT_EQ(ctl->BoundsRect(), c.afterGrow);
    // Going back checks that rounding does not pile up. The top-only case stands at 131 after
    // growing, and scaling its centre back from there gives 156 * 400 / 500 - 25 = 99.8, which
    // cuts to 99. The result must be exactly 100.
    Form->SetBounds(20, 20, 400, 300);
    EXPECT_EQ(ctl->BoundsRect(), Bounds(100, 100, 50, 20)) << "no drift when the parent goes back";
    // The control is removed before the next case, so one control at a time stands on the form
    // while it is resized.
    delete ctl;
  }
}

// A layout that takes a control off the alignment its class starts with (a tool bar's top)
// also takes it off the anchors that alignment gave: its width stays when the window grows or
// shrinks, as every unaligned control's does; anchors the layout names stay.
TEST(LayoutAlignment, AControlTakenOffItsClassAlignmentKeepsItsPlaceAndAnchorsItWasGiven) {
  // Stretched names its anchors before its Align line, so the later change to alNone must not wipe
  // them. Plain names none and has to lose the right anchor that came with the tool bar's own
  // alignment.
  const char* text =
      "object Holder: TForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 223\n"
      "  Height = 147\n"
      "  BorderStyle = bsNone\n"
      "  object Plain: TToolBar\n"
      "    Left = 8\n"
      "    Top = 16\n"
      "    Width = 207\n"
      "    Height = 24\n"
      "    Align = alNone\n"
      "  end\n"
      "  object Stretched: TToolBar\n"
      "    Left = 8\n"
      "    Top = 50\n"
      "    Width = 207\n"
      "    Height = 24\n"
      "    Anchors = [akLeft, akTop, akRight]\n"
      "    Align = alNone\n"
      "  end\n"
      "end\n";
  auto* form = new TForm(Application);
  ReadComponentFromText(form, text);
  auto* plain = dynamic_cast<TControl*>(form->FindComponent("Plain"));
  auto* stretched = dynamic_cast<TControl*>(form->FindComponent("Stretched"));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(stretched, nullptr);
  EXPECT_EQ(plain->BoundsRect(), Bounds(8, 16, 207, 24));
  EXPECT_EQ(plain->Anchors(), (TAnchors{akLeft, akTop}));
  EXPECT_EQ(stretched->Anchors(), (TAnchors{akLeft, akTop, akRight}));
  ASSERT_EQ(form->ClientWidth(), 223);
  // The form grows by 100. Stretched keeps its right margin of 223 - 215 = 8 and becomes 307 wide,
  // while Plain, held at the left only, stays at 207.
  form->SetClientWidth(323);
  EXPECT_EQ(plain->Width(), 207);
  EXPECT_EQ(stretched->Width(), 307);
  // Written back, a layout names the anchors that differ from those of the alignment, and
  // only those: it reads to the same anchors.
  stretched->SetAlign(alTop);
  // These three are the anchors alTop gives anyway, so Stretched has nothing to write. Plain is
  // set to two anchors just below and differs from its alignment, so its anchors must be written.
  EXPECT_EQ(stretched->Anchors(), (TAnchors{akLeft, akTop, akRight}));
  plain->SetAlign(alTop);
  plain->SetAnchors({akLeft, akTop});
  const String written = WriteComponentToText(form);
  delete form;
  auto* again = new TForm(Application);
  ReadComponentFromText(again, written);
  EXPECT_EQ(dynamic_cast<TControl*>(again->FindComponent("Stretched"))->Anchors(), (TAnchors{akLeft, akTop, akRight}));
  EXPECT_EQ(dynamic_cast<TControl*>(again->FindComponent("Plain"))->Anchors(), (TAnchors{akLeft, akTop})) << written;
  // The first and last occurrence are the same when the word appears once, but also when it does
  // not appear at all. The check on Plain just above covers the second case, since its two anchors
  // could not come back without being written.
  EXPECT_EQ(written.find("Anchors"), written.rfind("Anchors")) << "one control names its anchors\n" << written;
  delete again;
}

// ---------------------------------------------------------------- change messages

TEST_F(TreeFixture, PropertyChangesSendTheirMessagesAndReachChildren) {
  std::vector<std::string> log;
  auto* parent = Add(Form, Bounds(0, 0, 200, 200), &log, "P");
  auto* child = Add(parent, Bounds(5, 5, 50, 50), &log, "C");
  auto* own = Add(parent, Bounds(60, 5, 50, 50), &log, "O");
  // O is given a font, colour and reading order of its own while C keeps following P. That
  // difference is what the expected lists show: both hear that the parent changed, but only C goes
  // on to report a change of its own.
  own->Font()->SetName("Arial");  // its own font from now on
  own->SetColor(clYellow);
  own->SetBiDiMode(bdLeftToRight);  // its own reading order
  // The set-up above sends change messages too, and they are dropped here.
  log.clear();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  // The cases run in order on the same controls and build on each other. "same colour" and "same
  // text" expect an empty log only because the case before them has already set that value, and
  // the checks after the loop read the values the cases leave behind.
  const Case cases[] = {
      {"font", [&] { parent->Font()->SetSize(14); },
       {"P:CM_FONTCHANGED", "C:CM_PARENTFONTCHANGED", "C:CM_FONTCHANGED", "O:CM_PARENTFONTCHANGED"}},
      {"colour", [&] { parent->SetColor(clRed); },
       {"P:CM_COLORCHANGED", "C:CM_PARENTCOLORCHANGED", "C:CM_COLORCHANGED", "O:CM_PARENTCOLORCHANGED"}},
      {"same colour", [&] { parent->SetColor(clRed); }, {}},
      {"enabled", [&] { child->SetEnabled(false); }, {"C:CM_ENABLEDCHANGED"}},
      {"text", [&] { child->SetText("编号"); }, {"C:CM_TEXTCHANGED"}},
      {"same text", [&] { child->SetText("编号"); }, {}},
      {"cursor", [&] { child->SetCursor(crHandPoint); }, {"C:CM_CURSORCHANGED"}},
      {"visible", [&] { child->SetVisible(false); }, {"C:CM_VISIBLECHANGED"}},
      {"reading order", [&] { parent->SetBiDiMode(bdRightToLeft); },
       {"P:CM_BIDIMODECHANGED", "C:CM_PARENTBIDIMODECHANGED", "C:CM_BIDIMODECHANGED", "O:CM_PARENTBIDIMODECHANGED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    c.change();
    EXPECT_EQ(log, c.expected);
  }
  EXPECT_EQ(child->Font()->Size(), 14);
  EXPECT_TRUE(child->ParentFont());
  EXPECT_EQ(child->Color(), clRed);
  EXPECT_TRUE(child->ParentColor());
  EXPECT_EQ(own->Font()->Name(), "Arial");
  EXPECT_NE(own->Font()->Size(), 14);
  EXPECT_EQ(own->Color(), clYellow);
  EXPECT_FALSE(own->ParentColor());
  EXPECT_EQ(child->BiDiMode(), bdRightToLeft);
  EXPECT_TRUE(child->ParentBiDiMode());
  EXPECT_EQ(own->BiDiMode(), bdLeftToRight);
  EXPECT_FALSE(own->ParentBiDiMode());
  // Switching the flag on takes over the parent's value immediately. O had bdLeftToRight and now
  // reads bdRightToLeft, without any further change to P.
  own->SetParentBiDiMode(true);
  EXPECT_EQ(own->BiDiMode(), bdRightToLeft) << "following the parent again takes its order";
}

// ---------------------------------------------------------------- focus

TEST_F(TreeFixture, FocusMovesSendExitUpTheOldChainAndEnterDownTheNew) {
  std::vector<std::string> log;
  auto* p1 = Add(Form, Bounds(0, 0, 190, 100), &log, "P1");
  auto* e1 = Add(p1, Bounds(5, 5, 50, 20), &log, "E1");
  auto* p2 = Add(Form, Bounds(200, 0, 190, 100), &log, "P2");
  auto* inner = Add(p2, Bounds(5, 5, 150, 80), &log, "I");
  auto* e2 = Add(inner, Bounds(5, 5, 50, 20), &log, "E2");
  for (TWinControl* c : std::initializer_list<TWinControl*>{e1, e2}) c->SetTabStop(true);
  Form->Show();
  e1->SetFocus();
  log.clear();
  e2->SetFocus();
  // The window focus changes hands first, and only then do the exit and enter messages run. Exits
  // go from the old control outwards and enters from the outermost new container inwards. Both
  // stop below the form, which contains the two controls and so is neither left nor entered.
  std::vector<std::string> expected = {"E1:WM_KILLFOCUS", "E2:WM_SETFOCUS", "E1:CM_EXIT", "P1:CM_EXIT",
                                       "P2:CM_ENTER",     "I:CM_ENTER",     "E2:CM_ENTER"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(e2->Focused());
  EXPECT_EQ(Form->ActiveControl(), e2);
  EXPECT_EQ(Screen->ActiveControl(), e2);
  // Within the same parent only the two controls change.
  auto* e3 = Add(inner, Bounds(60, 5, 50, 20), &log, "E3");
  e3->SetTabStop(true);
  log.clear();
  e3->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"E2:WM_KILLFOCUS", "E3:WM_SETFOCUS", "E2:CM_EXIT", "E3:CM_ENTER"}));
}

TEST_F(TreeFixture, AFailingExitHandlerIsShownAndTheFocusComesBack) {
  TBoxRecorder boxes;
  auto* a = Add(Form, Bounds(0, 0, 50, 20));
  auto* b = Add(Form, Bounds(0, 30, 50, 20));
  a->SetTabStop(true);
  b->SetTabStop(true);
  int exits = 0;
  // Only the first exit throws. Later exits of the same control pass, so the failure cannot repeat
  // once the focus has been put back.
  a->OnExit = TNotifyEvent::Lambda([&](TObject*) {
    if (++exits == 1) throw Exception("Invalid input value");
  });
  Form->Show();
  a->SetFocus();
  b->SetFocus();
  // The return of the focus is posted, not done inside SetFocus. Without this call the check on a
  // would run before the focus had moved back.
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Calls.size(), 1u);
  // The exception text has no full stop; the box adds one.
  EXPECT_EQ(boxes.Calls[0].Text, "Invalid input value.");
  EXPECT_TRUE(a->Focused()) << "the refocus was posted and handled";
}

TEST_F(TreeFixture, TabOrderDecidesTheNextControl) {
  std::vector<TRecorder*> c;
  for (int i = 0; i < 4; ++i) {
    c.push_back(Add(Form, Bounds(0, i * 30, 50, 20)));
    c.back()->SetTabStop(true);
  }
  // Moving one control to the front pushes the others back by one, which is why c[0] reports a tab
  // order of 1 further down.
  c[3]->SetTabOrder(0);  // order now: 3, 0, 1, 2
  // With c[1] off the tab stops and c[2] disabled, only c[3] and c[0] can be reached. Each case
  // therefore has the other of the two as its answer, whether the search goes straight there or
  // wraps around the end past the skipped ones.
  c[1]->SetTabStop(false);
  c[2]->SetEnabled(false);
  struct Case {
    int from;
    bool forward;
    int expected;
  };
  const Case cases[] = {{3, true, 0}, {0, true, 3}, {0, false, 3}, {3, false, 0}};
  Form->Show();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.from);
    EXPECT_EQ(Form->FindNextControl(c[k.from], k.forward, true, false), c[k.expected]);
  }
  EXPECT_EQ(c[3]->TabOrder(), 0);
  EXPECT_EQ(c[0]->TabOrder(), 1);
  c[0]->SetFocus();
  Form->SelectNext(c[0], true, true);
  EXPECT_TRUE(c[3]->Focused());
}

TEST_F(TreeFixture, FocusingAHiddenOrDisabledControlRaises) {
  auto* a = Add(Form, Bounds(0, 0, 50, 20));
  // The form is visible and the control is too, so being disabled is the one reason left for the
  // refusal.
  Form->Show();
  a->SetEnabled(false);
  try {
    a->SetFocus();
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "无法让禁用或不可见的窗口获得焦点");
  }
}

// ---------------------------------------------------------------- capture

TEST_F(TreeFixture, CaptureOutlivesTheReleaseAndIsCancelledWhenTakenAway) {
  std::vector<std::string> log;
  auto* holder = Add(Form, Bounds(0, 0, 100, 100), &log, "H");
  auto* other = Add(Form, Bounds(200, 0, 100, 100), &log, "O");
  std::vector<TPoint> moves;
  holder->OnMouseMove = TMouseMoveEvent::Lambda([&](TObject*, TShiftState, int x, int y) { moves.push_back({x, y}); });
  // Taking the capture inside the mouse-up handler must outlast the release that is being handled.
  // After the click the holder still has the mouse, although no button is down.
  holder->OnMouseUp = TMouseEvent::Lambda([&](TObject* s, TMouseButton, TShiftState, int, int) {
    static_cast<TControl*>(s)->SetMouseCapture(true);  // keeps it after the button came up
  });
  Form->Show();
  Click(holder, {10, 10});
  EXPECT_EQ(GetCapture(), holder->Handle());
  // A move over another control still goes to the holder, in its coordinates.
  Move(other, {5, 5});
  ASSERT_FALSE(moves.empty());
  // The point (5, 5) of the other control, which starts at x = 200, is (205, 5) for the holder.
  EXPECT_EQ(moves.back(), (TPoint{205, 5}));
  log.clear();
  gui_glue::CancelCapture();  // what a modal loop or a lost activation does
  // The holder hears of the loss through exactly one WM_CANCELMODE, and the other control hears
  // nothing.
  EXPECT_EQ(log, std::vector<std::string>{"H:WM_CANCELMODE"});
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(TreeFixture, CaptureMouseControlsHoldTheMouseWhileTheButtonIsDown) {
  auto* a = Add(Form, Bounds(0, 0, 100, 100));
  auto* b = Add(Form, Bounds(200, 0, 100, 100));
  int bMoves = 0;
  b->OnMouseMove = TMouseMoveEvent::Lambda([&](TObject*, TShiftState, int, int) { ++bMoves; });
  Form->Show();
  Press(a, {5, 5});
  EXPECT_EQ(GetCaptureControl(), a);
  // The move is sent straight to b's window with the left button held. It must still not reach b's
  // handler, because a took the capture on the press.
  SendMouse(b, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(bMoves, 0);
  Release(a, {5, 5});
  // No handler renews the capture here, so the release ends it and the next move over b counts as
  // the first one b sees.
  EXPECT_EQ(GetCapture(), 0u);
  Move(b, {6, 6});
  EXPECT_EQ(bMoves, 1);
}

// ---------------------------------------------------------------- painting

namespace {

// A windowless control that fills itself with one colour.
class TSwatch : public TGraphicControl {
public:
  // Red is the starting fill, and the painting tests rely on it wherever they do not set another
  // colour. The constructor takes the log and name so that the fixture's Add can create it.
  TSwatch(TComponent* owner, std::vector<std::string>* log, const char* name)
      : TGraphicControl(owner), Log(log), Tag(name) {}
  TColor Fill = clRed;
  std::vector<std::string>* Log;
  std::string Tag;
  std::vector<TPoint> Downs;

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(ClientRect());
  }
  // Positions are stored in the swatch's own client coordinates, so a test can tell both which of
  // two overlapping swatches got the press and where.
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    Downs.push_back({x, y});
    TGraphicControl::MouseDown(b, s, x, y);
  }
};

// A custom control with a sunken client edge: a 2-pixel frame outside its client area.
class TFramed : public TCustomControl {
public:
  TFramed(TComponent* owner, std::vector<std::string>*, const char*) : TCustomControl(owner) { SetColor(clWhite); }

protected:
  // The inherited call fills the structure first and the edge style is added to the result; done
  // the other way round, the inherited call could overwrite it.
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    P.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // Only a 10 x 10 corner is filled. Its first pixel shows where the client area begins, and the
  // rest shows the background colour the control was given.
  void Paint() override {
    Canvas()->Brush()->SetColor(clLime);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
};

QColor PixelAt(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }
QImage Grab(TWinControl* c) { return WidgetOf(c)->grab().toImage(); }

}  // namespace

TEST_F(TreeFixture, WindowlessChildrenPaintOnTheParentInZOrder) {
  Form->SetColor(clWhite);
  auto* red = Add<TSwatch>(Form, Bounds(10, 10, 40, 40));
  auto* blue = Add<TSwatch>(Form, Bounds(30, 30, 40, 40));
  blue->Fill = clBlue;
  Form->Show();
  // The swatches overlap from 30 to 50 in both directions, so the pixel at (40, 40) shows which of
  // them was painted last.
  QImage img = Grab(Form);
  EXPECT_EQ(PixelAt(img, 15, 15), QColor(255, 0, 0));
  EXPECT_EQ(PixelAt(img, 40, 40), QColor(0, 0, 255)) << "the later child is on top";
  EXPECT_EQ(PixelAt(img, 100, 100), QColor(255, 255, 255));
  red->BringToFront();
  img = Grab(Form);
  EXPECT_EQ(PixelAt(img, 40, 40), QColor(255, 0, 0));
  // A click on the overlap reaches the top-most child, in its own coordinates.
  Click(red, {35, 35});
  // The click at (35, 35) inside red is (45, 45) on the form, a point that blue covers as well.
  // Only the order set by BringToFront decides that red gets it.
  ASSERT_EQ(red->Downs.size(), 1u);
  EXPECT_EQ(red->Downs[0], (TPoint{35, 35}));
  EXPECT_TRUE(blue->Downs.empty());
}

TEST_F(TreeFixture, NonClientFrameComesFromTheStylesAndIsPaintedFirst) {
  Form->SetColor(clWhite);
  auto* f = Add<TFramed>(Form, Bounds(50, 50, 100, 60));
  Form->Show();
  EXPECT_EQ(f->NonClientMargins(), Rect(2, 2, 2, 2));
  // Two pixels go on each side: 100 - 4 = 96 and 60 - 4 = 56. The border width of 3 set at the end
  // is added inside the edge and takes another 6 from both.
  EXPECT_EQ(f->ClientRect(), Rect(0, 0, 96, 56));
  EXPECT_EQ(f->ClientToScreen({0, 0}), Form->ClientToScreen({52, 52}));
  QImage img = Grab(Form);
  // Sunken edge: shadow, then dark shadow at the top-left; highlight at the bottom-right.
  EXPECT_EQ(PixelAt(img, 50, 50), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(PixelAt(img, 51, 51), QColor(0x40, 0x40, 0x40));
  // The frame's last pixel is at 50 + 100 - 1 = 149 and 50 + 60 - 1 = 109.
  EXPECT_EQ(PixelAt(img, 149, 109), QColor(255, 255, 255));
  EXPECT_EQ(PixelAt(img, 52, 52), QColor(0, 255, 0)) << "client painting starts inside the frame";
  EXPECT_EQ(PixelAt(img, 70, 70), QColor(255, 255, 255));
  f->SetBorderWidth(3);
  EXPECT_EQ(f->ClientRect(), Rect(0, 0, 90, 50));
}

TEST_F(TreeFixture, PaintToDrawsTheControlAndItsChildrenIntoABitmap) {
  Form->SetColor(clWhite);
  auto* panel = Add(Form, Bounds(10, 10, 100, 80));
  panel->SetColor(clYellow);
  Add<TSwatch>(panel, Bounds(20, 20, 10, 10));
  TBitmap bmp;
  bmp.SetSize(120, 100);
  // Black is used by neither the panel nor the swatch, so a pixel that is still black was not
  // drawn on.
  bmp.Canvas()->Brush()->SetColor(clBlack);
  bmp.Canvas()->FillRect(Rect(0, 0, 120, 100));
  // The offset moves the picture: the panel covers 5 to 105 across and 5 to 85 down, and the
  // swatch 25 to 35. So (27, 27) is red, while (110, 95) lies outside the panel.
  panel->PaintTo(bmp.Canvas(), 5, 5);
  EXPECT_EQ(bmp.Canvas()->Pixels(6, 6), clYellow);
  EXPECT_EQ(bmp.Canvas()->Pixels(27, 27), clRed);
  EXPECT_EQ(bmp.Canvas()->Pixels(110, 95), clBlack) << "nothing outside the control";
}

// A control whose Paint throws is left unpainted until it is invalidated. Reporting shows a box,
// which can itself cause repainting, so trying again on each paint would bring up box after box.
TEST_F(TreeFixture, AFailingPaintIsReportedOnceNotInALoop) {
  TBoxRecorder boxes;
  class TBroken : public TCustomControl {
  public:
    TBroken(TComponent* o, std::vector<std::string>*, const char*) : TCustomControl(o) {}
    int Paints = 0;

  protected:
    void Paint() override {
      ++Paints;
      throw Exception("paint failed");
    }
  };
  auto* b = Add<TBroken>(Form, Bounds(0, 0, 50, 50));
  Form->Show();
  Grab(Form);
  // The second grab would call Paint again if the failure had not been remembered. One paint and
  // one box in total show that it was.
  Grab(Form);
  Application->ProcessMessages();
  EXPECT_EQ(b->Paints, 1);
  EXPECT_EQ(boxes.Calls.size(), 1u);
  b->Invalidate();
  Grab(Form);
  EXPECT_EQ(b->Paints, 2) << "an invalidation tries again";
}

TEST_F(TreeFixture, GrabToPngWritesTheControlsPicture) {
  Form->SetColor(clWhite);
  auto* s = Add<TSwatch>(Form, Bounds(10, 10, 30, 20));
  s->Fill = clGreen;
  Form->Show();
  TempFolder dir;
  String formFile = dir / "form.png", childFile = dir / "child.png";
  ASSERT_TRUE(GrabToPng(Form, formFile));
  // The swatch has no window of its own, yet the file must hold just its 30 x 20 area and not the
  // form's picture.
  ASSERT_TRUE(GrabToPng(s, childFile));
  QImage f(QString::fromStdString(formFile)), c(QString::fromStdString(childFile));
  EXPECT_EQ(f.size(), QSize(400, 300));
  EXPECT_EQ(c.size(), QSize(30, 20));
  EXPECT_EQ(QColor(c.pixel(5, 5)), QColor(0, 0x80, 0));
  // A file that cannot be written is reported through the return value, not by an exception.
  EXPECT_FALSE(GrabToPng(Form, "/nonexistent-dir/x.png"));
}

// ---------------------------------------------------------------- cursors

TEST_F(TreeFixture, ScreenCursorOverridesEveryControlsCursor) {
  auto* a = Add(Form, Bounds(0, 0, 100, 100));
  a->SetCursor(crHandPoint);
  Form->Show();
  Move(a, {5, 5});
  EXPECT_EQ(WidgetOf(a)->cursor().shape(), Qt::PointingHandCursor);
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // crDefault takes the override away altogether instead of setting an arrow, so the cursors of
  // the individual controls show again.
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(CursorToString(crHandPoint), "crHandPoint");
  EXPECT_EQ(StringToCursor("crIBeam"), crIBeam);
  // Text that is not a cursor name is read as a number, so cursors without a name can be given
  // too.
  EXPECT_EQ(StringToCursor("17"), 17);
}

// ---------------------------------------------------------------- popups

TEST(Popups, PlacedBelowOrAboveWithinTheWorkArea) {
  // The last three cases are measured from the edges of this work area, so they hold for any
  // screen size.
  TRect work = Screen->MonitorFromPoint({10, 10})->WorkareaRect();
  struct Case {
    const char* what;
    TRect anchor;
    TSize size;
    bool right;
    TPoint expected;
  };
  // Worked through: right-aligned gives 300 + 80 - 150 = 230. An anchor ending 10 above the bottom
  // has no room for 100, so the popup goes above it, at Bottom - 30 - 100. Near the left edge,
  // right-aligning would give Left + 10 + 40 - 150 = Left - 100, which is moved to Left.
  const Case cases[] = {
      {"below, left-aligned", Bounds(100, 100, 80, 20), {150, 100}, false, {100, 120}},
      {"right-aligned", Bounds(300, 100, 80, 20), {150, 100}, true, {230, 120}},
      {"no room below: above", Bounds(100, work.Bottom - 30, 80, 20), {150, 100}, false, {100, work.Bottom - 130}},
      {"pushed left at the right edge", Bounds(work.Right - 50, 100, 40, 20), {150, 100}, false,
       {work.Right - 150, 120}},
      {"pushed right at the left edge", Bounds(work.Left + 10, 100, 40, 20), {150, 100}, true, {work.Left, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlacePopup(c.anchor, c.size, c.right), c.expected);
  }
}

TEST(Popups, ShownWithoutFocusAndClosedByAPressOutside) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 300, 200);
  auto* edit = new TRecorder(&form, nullptr, "");
  edit->SetBounds(10, 10, 100, 20);
  edit->SetParent(&form);
  edit->SetTabStop(true);
  auto* other = new TRecorder(&form, nullptr, "");
  other->SetBounds(10, 100, 100, 20);
  other->SetParent(&form);
  form.Show();
  edit->SetFocus();
  // The popup has no owner and lives on the stack. Being declared after the form, it is destroyed
  // before it.
  TRecorder popup(nullptr, nullptr, "");
  popup.SetBounds(0, 0, 120, 80);
  int closed = 0;
  // The callback does the hiding itself as well as the counting. Had the click inside the popup
  // triggered it, closed would already be 1 at the first check.
  ShowPopupBelow(&popup, edit, edit->ClientRect(), false, [&] {
    ++closed;
    HidePopup(&popup);
  });
  EXPECT_TRUE(popup.Visible());
  EXPECT_EQ(popup.ClientToScreen({0, 0}), edit->ClientToScreen({0, 20}));
  EXPECT_TRUE(edit->Focused()) << "the popup does not take the focus";
  EXPECT_TRUE(WidgetOf(&popup)->testAttribute(Qt::WA_ShowWithoutActivating));
  // A press inside keeps it; one outside closes it and still reaches its target.
  Click(&popup, {5, 5});
  EXPECT_EQ(closed, 0);
  int otherDowns = 0;
  other->OnMouseDown = TMouseEvent::Lambda([&](TObject*, TMouseButton, TShiftState, int, int) { ++otherDowns; });
  // The press that closes the popup is not swallowed: the control under it gets the same press, so
  // one click does both.
  Click(other, {5, 5});
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(otherDowns, 1);
  EXPECT_FALSE(popup.Visible());
  EXPECT_TRUE(OpenPopups().empty());
}

TEST(Popups, HidingTheOwnersFormClosesItsPopups) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 300, 200);
  auto* owner = new TRecorder(&form, nullptr, "");
  owner->SetBounds(10, 10, 100, 20);
  owner->SetParent(&form);
  form.Show();
  TRecorder popup(nullptr, nullptr, "");
  popup.SetBounds(0, 0, 50, 50);
  // The owner passed here ties the popup to a form. Nothing else links the two, as the popup has
  // neither owner nor parent, and hiding that form is what closes it.
  ShowPopupAt(&popup, 30, 30, owner);
  ASSERT_EQ(OpenPopups().size(), 1u);
  form.Hide();
  EXPECT_TRUE(OpenPopups().empty());
  EXPECT_FALSE(popup.Visible());
}

TEST(Popups, WindowRegionsMaskTheWidget) {
  TRecorder popup(nullptr, nullptr, "");
  popup.SetBounds(0, 0, 40, 40);
  popup.HandleNeeded();
  HRGN r = CreateEllipticRgn(0, 0, 40, 40);
  // Following the Win32 rule, the window owns the region from here on, which is why r is not
  // deleted afterwards.
  SetWindowRgn(popup.Handle(), r, true);
  QRegion mask = WidgetOf(&popup)->mask();
  EXPECT_TRUE(mask.contains(QPoint(20, 20)));
  // The ellipse is a circle of radius 20 around (20, 20). The corner pixel (1, 1) is about 27 away
  // from the centre and so is cut off.
  EXPECT_FALSE(mask.contains(QPoint(1, 1)));
  SetWindowRgn(popup.Handle(), nullptr, true);
  EXPECT_TRUE(WidgetOf(&popup)->mask().isEmpty());
}

// ---------------------------------------------------------------- hints

TEST_F(TreeFixture, HintShowsAfterThePauseUnlessTheControlDeclines) {
  auto* a = Add(Form, Bounds(0, 0, 100, 100));
  // The bar splits the hint in two: the text before it goes into the hint window, and the text
  // after it goes to Application->Hint().
  a->SetHint("保存|把合同保存到数据库");
  a->SetShowHint(true);
  int shows = 0;
  String shown;
  class THinted : public TRecorder {
  public:
    using TRecorder::TRecorder;
    bool Decline = false;
    int* Shows = nullptr;
    // The request is answered here and never reaches the inherited handling. Leaving Result alone
    // lets the hint appear, and setting it to 1 refuses it; both count as one request, so the
    // waits below can tell that the question was asked.
    void Dispatch(TMessage& M) override {
      if (M.Msg == CM_HINTSHOW) {
        ++*Shows;
        if (Decline) M.Result = 1;
        return;
      }
      TRecorder::Dispatch(M);
    }
  };
  auto* h = Add<THinted>(Form, Bounds(150, 0, 100, 100));
  h->Shows = &shows;
  h->SetHint("提示");
  h->SetShowHint(true);
  int hints = 0;
  Application->OnHint = TNotifyEvent::Lambda([&](TObject*) {
    ++hints;
    shown = Application->Hint();
  });
  Application->SetHintPause(10);
  Form->Show();
  Move(a, {5, 5});
  EXPECT_EQ(shown, "把合同保存到数据库") << "the long part goes to Application.Hint";
  ASSERT_TRUE(WaitFor([] { return Application->HintWindow() && Application->HintWindow()->Visible(); }));
  EXPECT_EQ(Application->HintWindow()->Caption(), "保存");
  const TPoint cursor = a->ClientToScreen(TPoint{5, 5});
  EXPECT_EQ(Application->HintWindow()->Left(), cursor.X) << "the hint stands under the cursor of the last move";
  EXPECT_EQ(Application->HintWindow()->Top(), cursor.Y + 20);
  Move(h, {5, 5});
  // Moving on to another control hides the old hint at once, before the pause for the new one has
  // run out.
  EXPECT_FALSE(Application->HintWindow()->Visible());
  ASSERT_TRUE(WaitFor([&] { return shows == 1; }));
  h->Decline = true;
  // The mouse has to leave h and come back for the question to be asked again; h would otherwise
  // still be the control last asked.
  Move(a, {6, 6});
  Move(h, {6, 6});
  ASSERT_TRUE(WaitFor([&] { return shows == 2; }));
  Application->ProcessMessages();
  EXPECT_FALSE(Application->HintWindow()->Visible()) << "a non-zero answer to CM_HINTSHOW means no hint";
  // Application outlives this test, and the handler refers to local variables. It is removed, and
  // the pause is reset, before those variables go.
  Application->OnHint = nullptr;
  Application->SetHintPause(500);
  EXPECT_GE(hints, 2);
}

namespace {
// A hint window of its own kind, as a grid asks for for its tool tips.
class TOwnHintWindow : public THintWindow {
  KELM_CLASS(TOwnHintWindow, THintWindow)
public:
  explicit TOwnHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}
};
KELM_PUBLISH(TOwnHintWindow) {}

// Gives a hint per 50-pixel cell without a Hint of its own, in the window class it names,
// after the pause it names.
class TCellHinted : public TCustomControl {
public:
  explicit TCellHinted(TComponent* AOwner) : TCustomControl(AOwner) {}
  std::vector<TRect> Asked;
  int Pause = 10;
  // Both messages carry a pointer in LParam that is filled in for the sender: an int for the
  // pause, a THintInfo for the hint itself. The rectangle written there decides how long the
  // answer stays good.
  void Dispatch(TMessage& M) override {
    if (M.Msg == CM_HINTSHOWPAUSE) {
      *reinterpret_cast<int*>(M.LParam) = Pause;
      return;
    }
    if (M.Msg == CM_HINTSHOW) {
      auto* info = reinterpret_cast<THintInfo*>(M.LParam);
      // Cells are 50 pixels wide, so x = 60 falls in cell 1 with the rectangle 50 to 100, and x =
      // 120 in cell 2. Cell 1 answers with an empty text on purpose.
      int cell = info->CursorPos.X / 50;
      info->CursorRect = Rect(cell * 50, 0, cell * 50 + 50, Height());
      info->HintStr = cell == 1 ? String() : "格" + IntToStr(cell);
      info->HintWindowClass = TOwnHintWindow::StaticClass();
      // One entry per question lets a test prove that a move within the same rectangle did not ask
      // again.
      Asked.push_back(info->CursorRect);
      return;
    }
    TCustomControl::Dispatch(M);
  }
};
}  // namespace

// A control without a Hint of its own answers CM_HINTSHOW per cursor rectangle: moving within
// it keeps the answer, leaving it asks again (an empty answer included); the hint window is of
// the class the control names, and CM_HINTSHOWPAUSE sets the pause.
TEST_F(TreeFixture, HintsFollowTheCursorRectangleInTheWindowClassTheControlNames) {
  auto* c = new TCellHinted(Form);
  c->SetParent(Form);
  c->SetBounds(0, 0, 200, 40);
  c->SetShowHint(true);
  c->Pause = 1;
  // The general pause is made far longer than the control's own, so a hint that comes up quickly
  // shows that the control's 1 was used.
  Application->SetHintPause(5000);  // the control's own pause stands
  Form->Show();
  Move(c, {10, 10});
  ASSERT_TRUE(WaitFor([] { return Application->HintWindow() && Application->HintWindow()->Visible(); }));
  EXPECT_EQ(Application->HintWindow()->Caption(), "格0");
  EXPECT_EQ(Application->HintWindow()->ClassType(), TOwnHintWindow::StaticClass());
  ASSERT_EQ(c->Asked.size(), 1u);
  Move(c, {30, 20});
  Application->ProcessMessages();
  EXPECT_EQ(c->Asked.size(), 1u) << "still in the cursor rectangle";
  Move(c, {60, 20});  // the empty cell
  ASSERT_TRUE(WaitFor([&] { return c->Asked.size() == 2; }));
  EXPECT_FALSE(Application->HintWindow()->Visible());
  Move(c, {70, 20});
  Application->ProcessMessages();
  EXPECT_EQ(c->Asked.size(), 2u) << "an empty answer also stands for its rectangle";
  Move(c, {120, 20});
  ASSERT_TRUE(WaitFor([] { return Application->HintWindow()->Visible(); }));
  EXPECT_EQ(Application->HintWindow()->Caption(), "格2");
  // The hint is cancelled while its control still exists, and the shared pause goes back to the
  // value the other hint test also restores.
  Application->CancelHint();
  Application->SetHintPause(500);
}

// ---------------------------------------------------------------- dragging

TEST_F(TreeFixture, DragAndDropWithTheControlAsSource) {
  auto* source = Add(Form, Bounds(0, 0, 100, 100));
  auto* target = Add(Form, Bounds(200, 0, 100, 100));
  std::vector<std::string> seen;
  TObject* dropped = nullptr;
  target->OnDragOver = TDragOverEvent::Lambda([&](TObject*, TObject* src, int x, int y, TDragState st, bool& accept) {
    seen.push_back(std::to_string(st) + "@" + std::to_string(x) + "," + std::to_string(y));
    accept = src == source;
  });
  target->OnDragDrop = TDragDropEvent::Lambda([&](TObject*, TObject* src, int, int) { dropped = src; });
  // The starting value is a marker that is neither null nor a real object, so an end event without
  // a target could be told apart from no event at all. It is only compared, not followed.
  TObject* endTarget = reinterpret_cast<TObject*>(1);
  source->OnEndDrag = TEndDragEvent::Lambda([&](TObject*, TObject* t, int, int) { endTarget = t; });
  source->SetDragMode(dmAutomatic);
  Form->Show();
  Press(source, {10, 10});
  // Automatic mode does not start the drag on the press: two pixels across and one down still
  // count as a click.
  Move(source, {12, 11}, Qt::LeftButton);  // within the threshold: nothing yet
  EXPECT_FALSE(source->Dragging());
  // This move leaves the threshold and starts the drag. The target's first call carries state 0
  // and the next one state 2, and the release at the same point adds no further call to the list.
  SendMouse(target, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton);
  SendMouse(target, QEvent::MouseMove, {30, 25}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(source->Dragging());
  SendMouse(target, QEvent::MouseButtonRelease, {30, 25}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(seen, (std::vector<std::string>{"0@20,20", "2@30,25"}));
  EXPECT_EQ(dropped, source);
  EXPECT_EQ(endTarget, target);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(GetCapture(), 0u);
}

// ---------------------------------------------------------------- actions

namespace {
class TTestAction : public TBasicAction {
  KELM_CLASS(TTestAction, TBasicAction)
public:
  using TBasicAction::TBasicAction;
  String Caption() const { return FCaption; }
  // The links are told before the field changes, so during the loop Caption() still returns the
  // old text and a link can compare its control's caption with it. The loop runs over a copy of
  // the client list, so a link that leaves meanwhile does not disturb it.
  void SetCaption(const String& v) {
    for (auto* l : std::vector<TBasicActionLink*>(Clients())) l->SetCaption(v);
    FCaption = v;
  }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) {
    for (auto* l : std::vector<TBasicActionLink*>(Clients())) l->SetEnabled(v);
    FEnabled = v;
  }

private:
  String FCaption;
  bool FEnabled = true;
};
}  // namespace

KELM_PUBLISH(TTestAction) {
  b.Prop("Caption", &TTestAction::Caption, &TTestAction::SetCaption);
  // The default given here matches the field's starting value. The two must stay equal, since a
  // value equal to the default can be left out of a layout.
  b.Prop("Enabled", &TTestAction::Enabled, &TTestAction::SetEnabled).Default(true);
}

TEST_F(TreeFixture, ActionsDriveTheirControlsUntilTheControlShowsItsOwnCaption) {
  TTestAction act(nullptr);
  act.SetCaption("添加");
  int runs = 0;
  act.OnExecute = TNotifyEvent::Lambda([&](TObject*) { ++runs; });
  int updates = 0;
  act.OnUpdate = TNotifyEvent::Lambda([&](TObject*) { ++updates; });
  auto* btn = Add(Form, Bounds(0, 0, 80, 25));
  btn->SetAction(&act);
  EXPECT_EQ(btn->Caption(), "添加");
  act.SetEnabled(false);
  EXPECT_FALSE(btn->Enabled());
  act.SetEnabled(true);
  act.SetCaption("新增");
  EXPECT_EQ(btn->Caption(), "新增");
  // From here the button's text differs from the action's "新增", and the next change of the action
  // must leave it alone.
  btn->SetCaption("自定义");
  act.SetCaption("再改");
  EXPECT_EQ(btn->Caption(), "自定义") << "a caption of the control's own stays";
  Form->Show();
  Click(btn, {5, 5});
  EXPECT_EQ(runs, 1);
  Form->UpdateActions();
  // Exactly one update in all: neither showing the form nor the click has asked for one before
  // UpdateActions does.
  EXPECT_EQ(updates, 1);
}

// ---------------------------------------------------------------- the window

TEST_F(TreeFixture, DrawingOutsidePaintShowsUntilTheNextPaint) {
  Form->SetColor(clWhite);
  auto* c = Add(Form, Bounds(10, 10, 50, 50));
  c->SetColor(clWhite);
  Form->Show();
  // Any painting still due is done now. Left pending, it would run during the grab and cover the
  // red square drawn next.
  c->Repaint();
  c->Canvas()->Brush()->SetColor(clRed);
  c->Canvas()->FillRect(Rect(0, 0, 10, 10));
  QImage img = Grab(Form);
  // The control stands at (10, 10), so (12, 12) on the form is (2, 2) in the control, inside the
  // red square.
  EXPECT_EQ(PixelAt(img, 12, 12), QColor(255, 0, 0));
  EXPECT_EQ(PixelAt(img, 30, 30), QColor(255, 255, 255));
  c->Invalidate();
  img = Grab(Form);
  EXPECT_EQ(PixelAt(img, 12, 12), QColor(255, 255, 255)) << "painting draws the control again";
  HDC dc = GetDC(c->Handle());
  ASSERT_NE(dc, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  TRect r = Rect(20, 20, 30, 30);
  FillRect(dc, r, blue);
  DeleteObject(blue);
  EXPECT_EQ(ReleaseDC(c->Handle(), dc), 1);
  img = Grab(Form);
  // The blue square covers 20 to 30 in the control, which is 30 to 40 on the form.
  EXPECT_EQ(PixelAt(img, 35, 35), QColor(0, 0, 255));
}

// A dotted line drawn in XOR mode on a window's device context, outside painting, inverts the
// pixels under it; drawing it again on a new context gives the window its pixels back.
TEST_F(TreeFixture, XorLinesDrawnTwiceThroughGetDCRestoreThePixels) {
  Form->SetColor(clWhite);
  auto* c = Add(Form, Bounds(10, 10, 80, 60));
  c->SetColor(clYellow);
  Form->Show();
  c->Repaint();
  QImage before = Grab(Form);
  auto drawLine = [&] {
    HDC dc = GetDC(c->Handle());
    ASSERT_NE(dc, nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Pen()->SetStyle(psDot);
    canvas.Pen()->SetWidth(5);
    canvas.Pen()->SetMode(pmXor);
    canvas.Pen()->SetColor(clWhite);
    canvas.MoveTo(0, 30);
    canvas.LineTo(80, 30);
    // The canvas lets go of the context before it is released, so it holds no handle to a context
    // that is already gone when it is destroyed.
    canvas.SetHandle(nullptr);
    ReleaseDC(c->Handle(), dc);
  };
  drawLine();
  QImage marked = Grab(Form);
  // Yellow (255, 255, 0) xor white (255, 255, 255) gives (0, 0, 255). The pen is 5 wide around y =
  // 30, so with the control's offset of 10 the band covers 38 to 42 on the form, and x = 12 lies
  // in the first dot of the line.
  EXPECT_EQ(PixelAt(marked, 12, 40), QColor(0, 0, 255)) << "yellow xor white";
  EXPECT_EQ(PixelAt(marked, 12, 30), QColor(255, 255, 0)) << "above the band";
  drawLine();
  QImage after = Grab(Form);
  // The range takes in the full width of the control and more than the band in height, so pixels
  // spoilt beside the line would show up too.
  for (int y = 20; y < 50; ++y)
    for (int x = 10; x < 90; ++x) ASSERT_EQ(PixelAt(after, x, y), PixelAt(before, x, y)) << x << "," << y;
}

namespace {
class TRecreated : public TCustomControl {
public:
  TRecreated(TComponent* o, std::vector<std::string>*, const char*) : TCustomControl(o) {}
  int Creates = 0;
  bool Bordered = false;

protected:
  // Bordered is read only while the window is being made. Setting it on a control that already has
  // its window changes nothing until RecreateWnd runs.
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    if (Bordered) P.Style |= WS_BORDER;
  }
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    ++Creates;
  }
};
}  // namespace

TEST_F(TreeFixture, RecreateWndTakesNewStylesAndRunsCreateWndAgain) {
  auto* c = Add<TRecreated>(Form, Bounds(0, 0, 40, 40));
  EXPECT_EQ(c->Creates, 0) << "the window is made when it is first needed";
  // Asking for the handle is what makes the window, so the count goes from 0 to 1 here.
  HWND h = c->Handle();
  EXPECT_EQ(c->Creates, 1);
  EXPECT_EQ(c->ClientRect(), Rect(0, 0, 40, 40));
  c->Bordered = true;
  c->RecreateWnd();
  EXPECT_EQ(c->Creates, 2);
  EXPECT_EQ(c->Handle(), h) << "the handle stays valid across the re-creation";
  // The border takes one pixel on each side: 40 - 2 = 38.
  EXPECT_EQ(c->ClientRect(), Rect(0, 0, 38, 38));
  EXPECT_NE(GetWindowLong(h, GWL_STYLE) & static_cast<long>(WS_BORDER), 0);
}

TEST_F(TreeFixture, ScrollByMovesEveryChild) {
  auto* a = Add(Form, Bounds(10, 10, 20, 20));
  auto* g = Add<TSwatch>(Form, Bounds(50, 10, 20, 20));
  Form->ScrollBy(-5, 7);
  EXPECT_EQ(a->BoundsRect(), Bounds(5, 17, 20, 20));
  // The swatch has no window of its own, so it must be moved by its bounds just as the windowed
  // child is.
  EXPECT_EQ(g->BoundsRect(), Bounds(45, 17, 20, 20));
  EXPECT_EQ(a->ClientToParent({1, 1}), (TPoint{6, 18}));
  EXPECT_EQ(a->ParentToClient({6, 18}), (TPoint{1, 1}));
}

// A child window that paints only the part of it its parent shows (as a long grid in a scroll
// box does) gets the part a scroll brings into view painted at once.
TEST_F(TreeFixture, AScrollPaintsThePartOfAChildWindowItBringsIntoView) {
  class TVisiblePartPainter : public TCustomControl {
  public:
    TVisiblePartPainter(TComponent* o, std::vector<std::string>*, const char*) : TCustomControl(o) {}
    TColor Fill = clBlue;

  protected:
    void Paint() override {
      // The visible part is worked out in the child's own coordinates. With Top at -400 and a
      // parent 300 high, it runs from 400 to min(900, 300 + 400) = 700; before the scroll it was 0
      // to 300. Moving the old picture alone would therefore leave the new part unpainted.
      const int top = std::max(0, -Top()), bottom = std::min(Height(), Parent()->ClientHeight() - Top());
      Canvas()->Brush()->SetColor(Fill);
      Canvas()->FillRect(Rect(0, top, Width(), bottom));
    }
  };
  Form->SetColor(clWhite);
  auto* c = Add<TVisiblePartPainter>(Form, Bounds(0, 0, 100, 900));
  Form->Show();
  ASSERT_EQ(PixelAt(Grab(Form), 50, 250), QColor(0, 0, 255));
  Form->ScrollBy(0, -400);
  Application->ProcessMessages();
  QImage img = Grab(Form);
  EXPECT_EQ(c->Top(), -400);
  for (int y : {10, 150, 290}) EXPECT_EQ(PixelAt(img, 50, y), QColor(0, 0, 255)) << "y " << y;
  // Scrolling back stops at -400 + 350 = -50, so the visible part is 50 to 350, which again
  // includes rows the last paint did not draw.
  Form->ScrollBy(0, 350);
  Application->ProcessMessages();
  img = Grab(Form);
  for (int y : {10, 150, 290}) EXPECT_EQ(PixelAt(img, 50, y), QColor(0, 0, 255)) << "back, y " << y;
}

TEST_F(TreeFixture, AWindowAnsweringCaptionIsMovedByTheMouse) {
  class TGrip : public TCustomControl {
  public:
    TGrip(TComponent* o, std::vector<std::string>*, const char*) : TCustomControl(o) {}
    int Downs = 0;
    void Dispatch(TMessage& M) override {
      // Each point of the grip claims to be a caption. The press is then handled as the start of a
      // window move and does not arrive as WM_LBUTTONDOWN, which the counter checks.
      if (M.Msg == WM_NCHITTEST) {
        M.Result = HTCAPTION;
        return;
      }
      if (M.Msg == WM_LBUTTONDOWN) ++Downs;
      TCustomControl::Dispatch(M);
    }
  };
  auto* grip = Add<TGrip>(Form, Bounds(0, 0, 400, 20));
  Form->Show();
  TPoint start = grip->ClientToScreen({5, 5});
  Press(grip, {5, 5});
  // The mouse goes from (5, 5) to (35, 25), a distance of 30 and 20. The grip is only a child, but
  // it is the form that must move by that much.
  SendMouse(grip, QEvent::MouseMove, {35, 25}, Qt::NoButton, Qt::LeftButton);
  SendMouse(grip, QEvent::MouseButtonRelease, {35, 25}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ((TPoint{Form->Left(), Form->Top()}), (TPoint{20 + 30, 20 + 20}));
  EXPECT_EQ(grip->ClientToScreen({5, 5}), (TPoint{start.X + 30, start.Y + 20}));
  EXPECT_EQ(grip->Downs, 0) << "a caption press is not a client press";
}

// ---------------------------------------------------------------- published properties

// A class that declares its own default for a base property keeps the property where the
// group put it (layouts write in that order) and takes the new default.
TEST(PublishedProperties, AClassDefaultReplacesTheBaseOneInPlace) {
  struct Case {
    TClass Class;
    const char* Name;
    const char* Before;  // the property published just before it
    Int64 Default;
  } cases[] = {
      {TButton::StaticClass(), "TabStop", "TabOrder", 1},
      {TRadioButton::StaticClass(), "TabStop", "TabOrder", 0},
      {TPanel::StaticClass(), "ParentColor", "Color", 0},
      {TLabel::StaticClass(), "ParentColor", "Color", 1},
      {TListBox::StaticClass(), "ParentColor", "PopupMenu", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Class->Name() + "." + c.Name);
    const TPropInfo* p = c.Class->FindProperty(c.Name);
    ASSERT_NE(p, nullptr);
    // The property must not be the first in the list, because the next line reads the entry before
    // it.
    ASSERT_GT(p->Index, 0);
    EXPECT_EQ(c.Class->Properties()[p->Index - 1]->Name, c.Before);
    EXPECT_TRUE(p->HasDefault);
    EXPECT_EQ(p->OrdDefault, c.Default);
    // Published once: the replacement leaves no second entry behind.
    int count = 0;
    // Names are compared without regard to case, and each match adds 1 to the count.
    for (const TPropInfo* q : c.Class->Properties()) count += SameText(q->Name, c.Name);
    EXPECT_EQ(count, 1);
  }
}

// Colour, font and hint taken from the parent are not the control's own and are not stored.
TEST_F(TreeFixture, ValuesTakenFromTheParentAreNotStored) {
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  const TPropInfo* font = TEdit::StaticClass()->FindProperty("Font");
  const TPropInfo* hint = TEdit::StaticClass()->FindProperty("ShowHint");
  const TPropInfo* ctl3d = TEdit::StaticClass()->FindProperty("Ctl3D");
  ASSERT_TRUE(font && hint && ctl3d);
  EXPECT_FALSE(font->IsStored(edit));
  EXPECT_FALSE(hint->IsStored(edit));
  EXPECT_FALSE(ctl3d->IsStored(edit));
  // Setting one attribute of the font is enough to make it the control's own, so from here on it
  // is stored.
  edit->Font()->SetSize(14);
  edit->SetShowHint(true);
  edit->SetCtl3D(false);
  EXPECT_TRUE(font->IsStored(edit));
  EXPECT_TRUE(hint->IsStored(edit));
  EXPECT_TRUE(ctl3d->IsStored(edit));

  auto* panel = new TPanel(Form);
  panel->SetParent(Form);
  const TPropInfo* color = TPanel::StaticClass()->FindProperty("Color");
  // A panel starts with ParentColor off, as the defaults table above has it, so it must be
  // switched on before the colour counts as the parent's. Setting a colour then switches it off
  // again.
  panel->SetParentColor(true);
  EXPECT_FALSE(color->IsStored(panel));
  panel->SetColor(clRed);
  EXPECT_FALSE(panel->ParentColor());
  EXPECT_TRUE(color->IsStored(panel));
}
