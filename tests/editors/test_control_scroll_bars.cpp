// The base control's own scroll bars: what RefreshScrollBars makes of the states a
// descendant records, their layout, the system's scroll-bar size, and middle-button panning
// driven by input queued for its loop.
#include "BaseControlFixture.h"

#include "gui/SystemBroadcast.h"
#include "gui/WinUser.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QRegion>

#include <gtest/gtest.h>

using namespace basetest;
using namespace guitest;

namespace {

// The five flags of a refresh are gathered in one value with a defaulted comparison, so a case is
// checked in one expectation and a failure prints the whole state through PrintTo.
struct ControlBars : TBaseControlForm {
  struct TBars {
    bool hVisible, hEnabled, vVisible, vEnabled, grip;
    bool operator==(const TBars&) const = default;
  };
  // Enabled is read for a shown bar only.
  TBars Bars() const {
    // A hidden bar counts as not enabled whatever its own flag says, so the expected rows must
    // have false in both places for it.
    const TcxScrollBar *h = Ctl->HScrollBar(), *v = Ctl->VScrollBar();
    return {h->Visible(), h->Visible() && h->Enabled(), v->Visible(), v->Visible() && v->Enabled(),
            Ctl->SizeGrip()->Visible()};
  }
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// that holds ControlBars.
void PrintTo(const ControlBars::TBars& b, std::ostream* os) {
  *os << "h " << b.hVisible << "/" << b.hEnabled << " v " << b.vVisible << "/" << b.vEnabled << " grip " << b.grip;
}

}  // namespace

TEST_F(ControlBars, RefreshTurnsTheRecordedStatesIntoBars) {
  using S = TTestControl;
  struct Case {
    const char* name;
    bool countsPixels;
    TScrollStyle shown;
    std::function<void(S*)> fill;
    TBars bars;
  };
  // A descendant that sizes its content as if both bars were there.
  auto bothAssumed = [](S* c) {
    // The horizontal range 0 to 199 has 200 positions against a page of 183, so a bar seems
    // needed. Without the vertical bar the page grows by 17 pixels to 200 and covers the range; 83
    // plus 17 does the same for the vertical 100. That sum holds only if the control counts in
    // pixels, which is why the same states keep both bars when it counts lines.
    c->SetScrollBarState(sbHorizontal, 0, 199, 1, 200 - 17, 0, true, true);
    c->SetScrollBarState(sbVertical, 0, 99, 1, 100 - 17, 0, true, true);
  };
  const Case cases[] = {
      {"nothing needed", false, ssBoth, nullptr, {false, false, false, false, false}},
      {"vertical", false, ssBoth, [](S* c) { c->SetScrollBarState(sbVertical, 0, 100, 1, 10, 5, true, true); },
       {false, false, true, true, false}},
      {"both", false, ssBoth,
       [](S* c) {
         c->SetScrollBarState(sbHorizontal, 0, 500, 1, 100, 0, true, true);
         c->SetScrollBarState(sbVertical, 0, 100, 1, 10, 5, true, true);
       },
       {true, true, true, true, true}},
      {"exact fit once the bars are gone, counting pixels", true, ssBoth, bothAssumed,
       {false, false, false, false, false}},
      {"exact fit, counting lines", false, ssBoth, bothAssumed, {true, true, true, true, true}},
      {"page covers the range, may not hide", false, ssBoth,
       [](S* c) { c->SetScrollBarState(sbVertical, 0, 9, 1, 10, 0, true, false); }, {false, false, true, false, false}},
      {"page covers the range, may hide", false, ssBoth,
       [](S* c) { c->SetScrollBarState(sbVertical, 0, 9, 1, 10, 0, true, true); }, {false, false, false, false, false}},
      {"vertical not shown by the control", false, ssHorizontal,
       [](S* c) { c->SetScrollBarState(sbVertical, 0, 100, 1, 10, 5, true, true); }, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a control without bars: a refresh with nothing recorded takes away
    // those of the case before. Otherwise the outcome could depend on the order of the cases.
    Ctl->FillStates = nullptr;
    Ctl->SetShownScrollBars(ssBoth);
    Ctl->RefreshScrollBars();
    Ctl->CountsPixels = c.countsPixels;
    Ctl->SetShownScrollBars(c.shown);
    Ctl->FillStates = c.fill;
    // The refresh calls FillStates to have the states recorded, so the unit, the shown bars and
    // the callback must be in place before it.
    Ctl->RefreshScrollBars();
    EXPECT_EQ(Bars(), c.bars);
  }
}

TEST_F(ControlBars, BarsThatDependOnEachOtherStayOnScreenInsteadOfFlickering) {
  // Each bar is needed only while the other is hidden, judged from the bars on the screen.
  int fills = 0;
  Ctl->FillStates = [&](TTestControl* c) {
    ++fills;
    // With no bar on screen both are asked for; once both are shown neither is, and so on without
    // end. The refresh has to break this circle itself.
    const bool h = c->HScrollBar()->Visible(), v = c->VScrollBar()->Visible();
    c->SetScrollBarState(sbVertical, 0, 100, 1, 10, 0, !h, true);
    c->SetScrollBarState(sbHorizontal, 0, 100, 1, 10, 0, !v, true);
  };
  Ctl->RefreshScrollBars();
  // The bound only shows that the refresh gave up after a limited number of rounds; the exact
  // number is left open.
  EXPECT_LT(fills, 20);
  EXPECT_TRUE(Ctl->HScrollBar()->Visible());
  EXPECT_TRUE(Ctl->VScrollBar()->Visible());
  EXPECT_FALSE(Ctl->HScrollBar()->Enabled()) << "the bar that kept changing is inert";
  EXPECT_FALSE(Ctl->VScrollBar()->Enabled());
}

TEST_F(ControlBars, BarsAndGripAreLaidOutAroundTheContent) {
  Ctl->LookAndFeel()->SetKind(lfFlat);
  Ctl->SetFrameStyle(cfsPainter);  // a 1-pixel border
  Ctl->FillStates = [](TTestControl* c) {
    c->SetScrollBarState(sbHorizontal, 0, 500, 1, 100, 40, true, true);
    c->SetScrollBarState(sbVertical, 0, 100, 1, 10, 5, true, true);
  };
  Ctl->RefreshScrollBars();
  // The control is 200 by 100. Inside the 1-pixel border the right edge is 199 and the bottom 99;
  // taking off bars of 17 leaves 182 and 82, where the content ends and the bars and the grip
  // begin.
  EXPECT_EQ(Ctl->ContentBounds(), Rect(1, 1, 182, 82));
  EXPECT_EQ(Ctl->HScrollBar()->BoundsRect(), Rect(1, 82, 182, 99));
  EXPECT_EQ(Ctl->VScrollBar()->BoundsRect(), Rect(182, 1, 199, 82));
  EXPECT_EQ(Ctl->SizeGrip()->BoundsRect(), Rect(182, 82, 199, 99));
  EXPECT_EQ(Ctl->HScrollBar()->Position(), 40);
  EXPECT_EQ(Ctl->HScrollBar()->LargeChange(), 100);

  // A click on a bar focuses the control and scrolls its content.
  Other->SetFocus();
  // The bar is 181 pixels wide, so x = 175 falls on the arrow button at its right end and gives
  // one line step. The focus was moved away first, so that the click has to bring it back.
  Click(Ctl->HScrollBar(), {175, 8});
  EXPECT_TRUE(Ctl->Focused());
  EXPECT_EQ(Ctl->ScrollCount(sbHorizontal, scLineDown), 1);

  // Growing the control lays them out again.
  Ctl->SetBounds(10, 10, 250, 120);
  // At 250 by 120 the same sums give 249 - 17 = 232 and 119 - 17 = 102, with no refresh called by
  // the test.
  EXPECT_EQ(Ctl->HScrollBar()->BoundsRect(), Rect(1, 102, 232, 119));
}

TEST_F(ControlBars, ANewSystemScrollBarSizeResizesTheBarsOfEveryControl) {
  auto* second = Add<TTestControl>(Rect(220, 10, 340, 110));
  for (TTestControl* c : {Ctl, second}) {
    c->FillStates = [](TTestControl* t) {
      t->SetScrollBarState(sbHorizontal, 0, 500, 1, 100, 0, true, true);
      t->SetScrollBarState(sbVertical, 0, 100, 1, 10, 5, true, true);
    };
    c->RefreshScrollBars();
    ASSERT_EQ(c->HScrollBar()->Height(), 17);
  }
  SetScrollBarMetricsForTest(20);
  // The broadcast stands for the message the system sends when its metrics change; the test calls
  // no refresh on either control.
  SendSystemBroadcast(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  for (TTestControl* c : {Ctl, second}) {
    EXPECT_EQ(c->HScrollBar()->Height(), 20);
    EXPECT_EQ(c->VScrollBar()->Width(), 20);
    // These controls have no painted border, so the bar ends at the control's bottom edge and
    // starts 20 pixels above it.
    EXPECT_EQ(c->HScrollBar()->BoundsRect().Top, c->Height() - 20);
  }
  // Zero takes the test's size away again. The second broadcast is needed too, so that live
  // controls return to 17 and later tests do not meet bars of 20.
  SetScrollBarMetricsForTest(0);
  SendSystemBroadcast(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(Ctl->HScrollBar()->Height(), 17);
  // The check is a lower bound, since controls beyond these two may be registered as well.
  EXPECT_EQ(SettingsController()->ControlCount() >= 2, true);
  delete second;
}

// ---------------------------------------------------------------- panning

struct Panning : TBaseControlForm {
  // Presses that reach the control's own handler are noted here, so a press swallowed by the
  // panning loop shows by its absence.
  std::vector<std::string> Downs;
  std::function<void()> OnFirstMove;  // runs inside the loop at the first queued move
  void SetUp() override {
    TBaseControlForm::SetUp();
    // Panning needs bars to scroll, so both are set up before a middle press is tried.
    Ctl->FillStates = [](TTestControl* c) {
      c->SetScrollBarState(sbHorizontal, 0, 500, 1, 100, 0, true, true);
      c->SetScrollBarState(sbVertical, 0, 100, 1, 10, 5, true, true);
    };
    Ctl->RefreshScrollBars();
    Ctl->OnMouseDown = TMouseEvent::Lambda([this](TObject*, TMouseButton b, TShiftState, int, int) {
      Downs.push_back(b == mbLeft ? "left" : b == mbRight ? "right" : "middle");
    });
    Ctl->OnMouseMove = TMouseMoveEvent::Lambda([this](TObject*, TShiftState, int, int) {
      if (!Ctl->IsPanning() || !OnFirstMove) return;
      // The callback is taken out and cleared before it runs. It acts once, and a further move
      // handled while it runs finds nothing to call. The explicit nullptr is needed because a
      // moved-from std::function has no specified state.
      auto f = std::move(OnFirstMove);
      OnFirstMove = nullptr;
      f();
    });
  }
};

TEST_F(Panning, MovingDownScrollsOneLineEveryElevenTicksAtSpeedTwo) {
  // Speed (20 - 29 div 2) div 5 + 1 = 2: a line at every (13 - 2)th tick.
  for (const std::pair<int, int>& c : {std::pair{10, 0}, std::pair{11, 1}, std::pair{21, 1}, std::pair{22, 2}}) {
    const int ticks = c.first, lines = c.second;
    SCOPED_TRACE(std::to_string(ticks) + " ticks");
    // Scrolls is emptied for each round, but Downs is not, so it holds one middle press per round
    // at the end.
    Ctl->Scrolls.clear();
    bool anchorRound = false, anchorTopmost = false;
    UINT_PTR timer = 0;
    // The press further down does not return until panning ends, so whatever has to happen during
    // panning is done from this callback. The timer and the anchor window can be reached only
    // then.
    OnFirstMove = [&] {
      // The real timer is stopped; the test ticks it by hand.
      timer = TcxControl::PanningTimerId();
      KillTimer(0, timer);
      TWinControl* anchor = TcxControl::PanningAnchor();
      ASSERT_NE(anchor, nullptr);
      anchorTopmost = (anchor->WindowExStyle() & WS_EX_TOPMOST) != 0;
      QRegion mask = WidgetOf(anchor)->mask();
      // The centre of the anchor must lie in its mask and two opposite corners outside it, which
      // an uncut square would fail.
      anchorRound = mask.contains(QPoint(14, 14)) && !mask.contains(QPoint(0, 0)) && !mask.contains(QPoint(28, 28));
      for (int i = 0; i < ticks; ++i) PostMessage(0, WM_TIMER, timer, 0);
      // Ticks wait behind other messages: Esc comes from the keyboard once they are taken.
      PostKey(Ctl, Qt::Key_Escape);
    };
    // The move is queued before the press, because the press enters the loop and the loop takes
    // its input from this queue.
    PostMouse(Ctl, QEvent::MouseMove, {100, 70}, Qt::NoButton, Qt::MiddleButton);  // 20 px down
    Press(Ctl, {100, 50}, Qt::MiddleButton, 1000);  // never a double click
    Release(Ctl, {100, 70}, Qt::MiddleButton);
    EXPECT_FALSE(Ctl->IsPanning()) << "Esc ended the loop";
    // The id was fetched inside the callback, so a nonzero value also proves that the callback
    // ran.
    EXPECT_NE(timer, 0u);
    EXPECT_TRUE(anchorRound) << "the anchor window is cut to an ellipse";
    EXPECT_TRUE(anchorTopmost);
    // The expected list is the same line step repeated: empty for 10 ticks, one entry for 11 and
    // for 21, two for 22, as the count passes each multiple of 11.
    EXPECT_EQ(Ctl->Scrolls, (std::vector<std::pair<TScrollBarKind, TScrollCode>>(lines, {sbVertical, scLineDown})));
    EXPECT_EQ(GetCursor(), Screen->Cursors(crcxDownScroll));
    // Ending the loop must also remove the anchor window and release the mouse capture, or later
    // input would still go to the control.
    EXPECT_EQ(TcxControl::PanningAnchor(), nullptr);
    EXPECT_EQ(GetCapture(), 0u);
  }
  EXPECT_EQ(Downs, std::vector<std::string>(4, "middle"));
}

TEST_F(Panning, AMiddleClickKeepsPanningUntilAnotherButtonWhichIsNotDispatched) {
  // The release comes at the point of the press, with no movement between them, so it leaves
  // panning on and the right press queued after it is what ends it.
  PostMouse(Ctl, QEvent::MouseButtonRelease, {100, 50}, Qt::MiddleButton, Qt::NoButton);
  PostMouse(Ctl, QEvent::MouseButtonPress, {100, 50}, Qt::RightButton, Qt::RightButton);
  Press(Ctl, {100, 50}, Qt::MiddleButton);
  // Pumping the queue gives a right press that was left in it the chance to reach the handler, so
  // the check on Downs would notice it.
  Application->ProcessMessages();
  EXPECT_FALSE(Ctl->IsPanning());
  EXPECT_EQ(Downs, std::vector<std::string>{"middle"}) << "the right press ended panning without acting";
  EXPECT_TRUE(Ctl->Scrolls.empty());
}

TEST_F(Panning, EscEndsPanningAndAControlWithoutBarsDoesNotPan) {
  // Esc has to be waiting before the press, since nothing after the press runs until the loop has
  // ended.
  PostKey(Ctl, Qt::Key_Escape);
  Press(Ctl, {100, 50}, Qt::MiddleButton);
  EXPECT_FALSE(Ctl->IsPanning());
  EXPECT_EQ(GetCapture(), 0u);
  Release(Ctl, {100, 50}, Qt::MiddleButton);

  Ctl->FillStates = nullptr;
  // With no states recorded the refresh hides both bars, which leaves the control nothing to pan.
  Ctl->RefreshScrollBars();
  bool panned = false;
  // This replaces the fixture's move handler. The flag is only ever raised, so one move seen
  // during panning is enough to fail the test.
  Ctl->OnMouseMove = TMouseMoveEvent::Lambda([&](TObject*, TShiftState, int, int) { panned |= Ctl->IsPanning(); });
  PostMouse(Ctl, QEvent::MouseMove, {100, 90}, Qt::NoButton, Qt::MiddleButton);
  Press(Ctl, {100, 50}, Qt::MiddleButton);
  // When no loop runs, the queued move is still waiting after the press; it is delivered here, and
  // the handler then looks at the panning state.
  Application->ProcessMessages();
  EXPECT_FALSE(panned);
}
