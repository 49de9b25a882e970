// Look-and-feel objects: master chains, notifications, the controller, the painter choice by
// kind, native style and theme, and system colour changes.
#include "ThemeFixture.h"

#include "core/SysUtils.h"
#include "editors/cxLookAndFeelPainters.h"
#include "editors/cxLookAndFeels.h"
#include "editors/dxOffice11.h"
#include "gui/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records every notice a look-and-feel sends to its owner.
struct TNoticeLog {
  // Kept in order of arrival, with the sender, so one log can watch several objects.
  std::vector<std::pair<TcxLookAndFeel*, TcxLookAndFeelValues>> Notices;
  // The handler holds a pointer to this log, so a watched object must not send a notice once the
  // log is gone.
  void Watch(TcxLookAndFeel* L) {
    L->SetOnChanged(TcxLookAndFeelChangedEvent::Lambda(
        [this](TcxLookAndFeel* S, TcxLookAndFeelValues V) { Notices.push_back({S, V}); }));
  }
  int CountFor(TcxLookAndFeel* L) const {
    int n = 0;
    for (auto& p : Notices) n += p.first == L;
    return n;
  }
};

TEST(LookAndFeel, NewOneIsUltraFlatWithoutNativeStyle) {
  TcxLookAndFeel lf(nullptr);
  EXPECT_EQ(lf.Kind(), lfUltraFlat);
  EXPECT_FALSE(lf.NativeStyle());
  // Nothing is assigned locally: kind and native style come from the root, which acts as master as
  // long as none is set.
  EXPECT_TRUE(lf.AssignedValues().Empty());
  EXPECT_EQ(lf.Painter(), TcxUltraFlatLookAndFeelPainter::Instance());
  EXPECT_EQ(lf.EffectiveMaster(), GlobalLookAndFeel());
}

TEST(LookAndFeel, ControllerSwitchesThoseWithoutALocalKindAndItsEndRestores) {
  TcxLookAndFeel plain(nullptr), local(nullptr);
  // A kind set locally shields this object from the root, so the controller can change neither its
  // painter nor cause it a notice.
  local.SetKind(lfFlat);
  TNoticeLog log;
  log.Watch(&plain);
  log.Watch(&local);
  // Held by pointer so that its end can be triggered in the middle of the test.
  auto controller = std::make_unique<TcxLookAndFeelController>(nullptr);
  EXPECT_EQ(LookAndFeelControllerCount(), 1);
  controller->SetKind(lfOffice11);
  EXPECT_EQ(plain.Painter(), TcxOffice11LookAndFeelPainter::Instance());
  EXPECT_EQ(local.Painter(), TcxFlatLookAndFeelPainter::Instance());
  EXPECT_EQ(log.CountFor(&plain), 1);
  EXPECT_EQ(log.CountFor(&local), 0);
  // Ending the controller clears the values it assigned to the root. The kind of "plain" falls
  // back to ultra flat, which is its second notice; "local" still has none.
  controller.reset();
  EXPECT_EQ(LookAndFeelControllerCount(), 0);
  EXPECT_EQ(plain.Kind(), lfUltraFlat);
  EXPECT_EQ(GlobalLookAndFeel()->AssignedValues(), TcxLookAndFeelValues{});
  EXPECT_EQ(log.CountFor(&plain), 2);
  EXPECT_EQ(log.CountFor(&local), 0);
}

TEST(LookAndFeel, ControllerAttachesOnlyToTheRoot) {
  TcxLookAndFeel lf(nullptr);
  TcxLookAndFeelController controller(nullptr);
  const int before = lf.ListenerCount();
  // A controller is accepted as listener by the root only; on an ordinary object the call changes
  // neither that object's listener count nor the number of controllers.
  lf.AddChangeListener(&controller);
  EXPECT_EQ(lf.ListenerCount(), before);
  EXPECT_EQ(LookAndFeelControllerCount(), 1);
}

TEST(LookAndFeel, MasterChangesThatChangeNothingSendNoNotice) {
  TcxLookAndFeel a(nullptr);
  TNoticeLog log;
  log.Watch(&a);
  // Being one's own master is ignored, as it would make the chain endless.
  a.SetMaster(&a);
  // Naming the root explicitly is the same as naming no master, so Master() still answers null.
  a.SetMaster(GlobalLookAndFeel());
  EXPECT_EQ(a.Master(), nullptr);
  a.SetKind(lfUltraFlat);  // the value it already has through the root
  // The kind now counts as assigned although its effective value is unchanged, and only an
  // effective change sends a notice.
  EXPECT_TRUE(a.AssignedValues().Contains(lfvKind));
  EXPECT_TRUE(IsPublishedProp(&a, "Kind"));
  EXPECT_TRUE(log.Notices.empty());
}

TEST(LookAndFeel, ChangesTravelDownTheChainDepthFirst) {
  TcxLookAndFeel a(nullptr), b(nullptr), c(nullptr);
  // The chain is now root to a to b, with c directly under the root.
  b.SetMaster(&a);
  std::vector<std::string> order;
  a.SetOnChanged(TcxLookAndFeelChangedEvent::Lambda([&](TcxLookAndFeel*, TcxLookAndFeelValues) { order.push_back("A"); }));
  b.SetOnChanged(TcxLookAndFeelChangedEvent::Lambda([&](TcxLookAndFeel*, TcxLookAndFeelValues) { order.push_back("B"); }));
  c.SetOnChanged(TcxLookAndFeelChangedEvent::Lambda([&](TcxLookAndFeel*, TcxLookAndFeelValues) { order.push_back("C"); }));
  GlobalLookAndFeel()->SetKind(lfStandard);
  // Resetting is the second change, which doubles the sequence, and it also leaves the shared root
  // without assigned values for later tests.
  GlobalLookAndFeel()->ResetAssignedValues();
  // root -> A -> B, root -> C: B is told (through A) before C, twice.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "C", "B", "A", "C"}));
  EXPECT_EQ(b.Kind(), lfUltraFlat);
}

// A listener that takes itself out when told.
class TSelfRemover : public IcxLookAndFeelListener {
public:
  explicit TSelfRemover(TcxLookAndFeel* L) : FL(L) { L->AddChangeListener(this); }
  TObject* GetListenerObject() override { return nullptr; }
  // Removes itself while the sender is still walking its list of listeners, which is the situation
  // under test.
  void LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) override {
    ++Told;
    FL->RemoveChangeListener(this);
  }
  void LookAndFeelDisposing(TcxLookAndFeel*) override {}
  int Told = 0;

private:
  TcxLookAndFeel* FL;
};

TEST(LookAndFeel, AListenerRemovingItselfDoesNotHideTheNext) {
  TcxLookAndFeel a(nullptr), next(nullptr);
  // Registered before "next", so its removal moves "next" into the freed place. A walk that simply
  // stepped on to the following index would miss it.
  TSelfRemover remover(&a);
  next.SetMaster(&a);
  TNoticeLog log;
  log.Watch(&next);
  a.SetKind(lfStandard);
  EXPECT_EQ(remover.Told, 1);
  EXPECT_EQ(log.CountFor(&next), 1);
  EXPECT_EQ(next.Kind(), lfStandard);
}

TEST(LookAndFeel, FreeingTheMasterReturnsDependantsToTheRoot) {
  auto a = std::make_unique<TcxLookAndFeel>(nullptr);
  TcxLookAndFeel b(nullptr);
  a->SetKind(lfOffice11);
  b.SetMaster(a.get());
  EXPECT_EQ(b.Kind(), lfOffice11);
  // The dying master tells its dependants, so b drops its pointer and reads its kind from the root
  // again.
  a.reset();
  EXPECT_EQ(b.Master(), nullptr);
  EXPECT_EQ(b.Kind(), lfUltraFlat);
}

TEST(LookAndFeel, AssignCopiesValuesAndMasterAndRefusesOtherSources) {
  TcxLookAndFeel master(nullptr), source(nullptr), dest(nullptr);
  source.SetMaster(&master);
  source.SetNativeStyle(true);
  master.SetKind(lfFlat);
  // Copies what is assigned and the link to the master, not the resolved values. The flat kind
  // therefore still comes from the master, and native style is the only assigned value.
  dest.Assign(&source);
  EXPECT_EQ(dest.Master(), &master);
  EXPECT_EQ(dest.Kind(), lfFlat);
  EXPECT_TRUE(dest.NativeStyle());
  EXPECT_EQ(dest.AssignedValues(), TcxLookAndFeelValues{lfvNativeStyle});
  TFont font;
  try {
    dest.Assign(&font);
    // Reached only if no exception came; FAIL records the failure and leaves the test.
    FAIL() << "a font was assigned";
  } catch (const EConvertError& e) {
    // The message names both classes, the source first and the target second.
    EXPECT_EQ(String(e.Message()), "无法把 TFont 赋值给 TcxLookAndFeel");
  }
}

using ThemedLookAndFeel = ThemeFixture;

TEST_F(ThemedLookAndFeel, NativeStylePicksTheThemedPainterOnlyWhileStylesAreActive) {
  TcxLookAndFeel lf(nullptr);
  // The standard kind is what shows through whenever the themed painter is not available.
  lf.SetKind(lfStandard);
  lf.SetNativeStyle(true);
  EXPECT_EQ(lf.Painter(), TcxWinXPLookAndFeelPainter::Instance());
  Theme.Active = false;
  // The test theme is only a set of flags, so each change to it is followed by the broadcast with
  // which Windows announces a new theme.
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(lf.Painter(), TcxStandardLookAndFeelPainter::Instance());
  TNoticeLog log;
  log.Watch(&lf);
  Theme.Active = true;
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  // The painter is chosen when it is asked for, so it follows the theme without an event.
  EXPECT_EQ(lf.Painter(), TcxWinXPLookAndFeelPainter::Instance());  // no notice needed
  EXPECT_TRUE(log.Notices.empty());
  Theme.RefusedClasses.insert("SCROLLBAR");
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  // Availability is decided per theme class: refusing the scroll bar sends only that part back to
  // the standard painter, while the button stays themed.
  EXPECT_EQ(lf.PainterForThemeClass(tcScrollBar), TcxStandardLookAndFeelPainter::Instance());
  EXPECT_EQ(lf.PainterForThemeClass(tcButton), TcxWinXPLookAndFeelPainter::Instance());
}

TEST(PaletteChange, SchemeAndPrimariesAreRefreshedBeforeAnyLookAndFeelIsTold) {
  TcxLookAndFeel lf(nullptr);
  std::vector<std::string> order;
  TcxSystemPaletteChangedNotifier primary(true);
  primary.SetOnPaletteChanged(TcxPaletteChangedEvent::Lambda([&] { order.push_back("primary"); }));
  const int face = COLOR_BTNFACE;
  // Saved because the button face colour is shared system state and must be put back at the end.
  const COLORREF oldFace = GetSysColor(COLOR_BTNFACE);
  const COLORREF green = RGB(0, 128, 0);
  std::vector<COLORREF> seen;
  lf.SetOnChanged(TcxLookAndFeelChangedEvent::Lambda([&](TcxLookAndFeel*, TcxLookAndFeelValues v) {
    order.push_back("lookandfeel");
    // Resolves the Office 11 scheme colour during the notice. Seeing green here proves the scheme
    // was recalculated before the look-and-feel heard of the change.
    seen.push_back(ColorToRGB(Office11Color02));
    EXPECT_EQ(v, TcxLookAndFeelValues{lfvNativeStyle});
  }));
  SetSysColors(1, &face, &green);  // tells every receiver
  // The look-and-feel hears of it twice: from its own notifier and through the root.
  EXPECT_EQ(order, (std::vector<std::string>{"primary", "lookandfeel", "lookandfeel"}));
  EXPECT_EQ(seen, (std::vector<COLORREF>{green, green}));
  // Putting the colour back starts another round of notices, which the next check uses to see that
  // the scheme follows in this direction too. The order was compared before, so the extra entries
  // do no harm.
  SetSysColors(1, &face, &oldFace);
  EXPECT_EQ(seen.back(), oldFace);
}

TEST(PaletteChange, EachListIsToldFromTheLastToTheFirst) {
  std::vector<int> order;
  TcxSystemPaletteChangedNotifier a(false), b(false), p(true);
  a.SetOnPaletteChanged(TcxPaletteChangedEvent::Lambda([&] { order.push_back(1); }));
  b.SetOnPaletteChanged(TcxPaletteChangedEvent::Lambda([&] { order.push_back(2); }));
  p.SetOnPaletteChanged(TcxPaletteChangedEvent::Lambda([&] { order.push_back(0); }));
  SendSystemBroadcast(WM_SYSCOLORCHANGE, 0, 0);
  // The primary notifier comes first, then the ordinary ones from the newest to the oldest: b was
  // created after a, so 2 precedes 1.
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
}

// The first control of any earlier test leaves the root look-and-feel holding the listener
// for the rest of the process, so this is checked in a process of its own, started afresh.
TEST(PaletteChange, TheListenerLivesWhileANotifierDoes) {
  // In this style the child process runs the test program anew instead of continuing from a fork,
  // so it starts without the state left by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failed expectations in the child are not seen by the parent, so the exit code carries them: 0
  // only if none failed. Asking for the bitmap while the notifier lives checks that this does not
  // keep the listener alive afterwards.
  EXPECT_EXIT(
      {
        EXPECT_FALSE(PaletteListenerExists());
        {
          TcxSystemPaletteChangedNotifier n(false);
          EXPECT_TRUE(PaletteListenerExists());
          EXPECT_NE(Office11ExpandButtonBitmap(true), nullptr);
        }
        EXPECT_FALSE(PaletteListenerExists());
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
