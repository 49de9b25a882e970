// The tests' person at modal windows: a window a step opens over the served one is played by
// that window's own steps, and the served window's steps go on once it is gone; a window
// nobody plays is cancelled and reported instead of waiting for ever.
#include "AppWindows.h"

#include <memory>

namespace {

class ModalStepsTest : public AppWindowsTest {};

TEST_F(ModalStepsTest, AWindowOpenedOverTheServedOneHasItsOwnStepsAndTheServedOnesGoOnAfterIt) {
  std::unique_ptr<TForm> outer(new TForm(Application)), inner(new TForm(Application));
  std::vector<String> played;
  TModalSteps person({[&](TCustomForm* f) {
                        played.push_back("outer 1");
                        TModalSteps nested({[&](TCustomForm* n) {
                          EXPECT_EQ(n, inner.get());
                          played.push_back("inner");
                          n->SetModalResult(mrOk);
                        }});
                        EXPECT_EQ(inner->ShowModal(), mrOk);
                        EXPECT_FALSE(nested.Overran());
                      },
                      [&](TCustomForm* f) {
                        EXPECT_EQ(f, outer.get());
                        played.push_back("outer 2");
                        f->SetModalResult(mrOk);
                      }});
  EXPECT_EQ(outer->ShowModal(), mrOk);
  EXPECT_FALSE(person.Overran());
  EXPECT_EQ(played, (std::vector<String>{"outer 1", "inner", "outer 2"}));
}

TEST_F(ModalStepsTest, TheStepsEndWithTheServedWindowAndNeverReachTheNextOne) {
  std::unique_ptr<TForm> first(new TForm(Application)), second(new TForm(Application));
  int steps = 0;
  TModalSteps person({[&](TCustomForm* f) {
    ++steps;
    f->SetModalResult(mrOk);
  }});
  EXPECT_EQ(first->ShowModal(), mrOk);
  // The first window is closed but not freed: the second is not served by these steps.
  TModalSteps other({[&](TCustomForm* f) {
    EXPECT_EQ(f, second.get());
    f->SetModalResult(mrYes);
  }});
  EXPECT_EQ(second->ShowModal(), mrYes);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(person.Overran());
}

TEST_F(ModalStepsTest, AWindowNobodyPlaysIsCancelledAndReportedInsteadOfWaitingForEver) {
  // A second opening after the served window is gone, under the same steps.
  {
    TModalSteps person({[](TCustomForm* f) { f->SetModalResult(mrOk); }});
    EXPECT_EQ(std::make_unique<TForm>(Application)->ShowModal(), mrOk);
    EXPECT_FALSE(person.Overran());
    EXPECT_EQ(std::make_unique<TForm>(Application)->ShowModal(), mrCancel);
    EXPECT_TRUE(person.Overran());
    EXPECT_EQ(person.Met(), (std::vector<String>{"TForm", "TForm"}));
  }
  // A window a step opens without steps of its own: it is cancelled, and the served window's
  // next step still comes.
  {
    std::unique_ptr<TForm> outer(new TForm(Application)), inner(new TForm(Application));
    int innerResult = mrNone;
    TModalSteps person({[&](TCustomForm*) { innerResult = inner->ShowModal(); },
                        [&](TCustomForm* f) { f->SetModalResult(mrRetry); }});
    EXPECT_EQ(outer->ShowModal(), mrRetry);
    EXPECT_EQ(innerResult, mrCancel);
    EXPECT_TRUE(person.Overran());
  }
}

}  // namespace
