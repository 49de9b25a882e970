// A report whose script runs for ever, also one that calls nothing: the user stops it from the
// progress window (its cancel button, Esc) or from the preview window (Esc), the run ends
// at once, its Errors say in Chinese that it was cancelled, the message shows as
// information and not as an error, and the program goes on to run reports. Every run offers
// that cancel, whatever starts it: a run from code without a window, a run whose progress
// window is switched off, a run started inside another report's run, a run whose engine (not
// a script) goes on for ever.
#include "GuiTestUtil.h"

#include "core/Scope.h"
#include "core/StringList.h"
#include "gui/Dialogs.h"
#include "gui/Messages.h"
#include "gui/Forms.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"
#include "report/output/frxProgress.h"
#include "script/fs_iscript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using SteadyClock = std::chrono::steady_clock;

// What Errors hold after the user's cancel, and what the information box says.
const char* const kCancelled = "报表运行已被用户取消";

// A list of five rows whose script the test sets.
class ScriptStopTest : public ::testing::Test {
protected:
  void SetUp() override {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(5);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Rows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Report.EngineOptions()->SetReloadAfterRun(false);
    // A stop that fails ends the test with this error instead of hanging it (long enough for
    // any machine to get to the stop first).
    Report.Script()->SetRunTimeLimit(120 * 1000);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    Master = new TfrxMasterData(page);
    Master->SetName("MasterData1");
    Master->SetTop(60);
    Master->SetHeight(20);
    Master->SetDataSet(&Rows);
    auto* memo = RowMemo = new TfrxMemoView(Master);
    memo->SetName("RowMemo");
    memo->SetText("[Rows.\"N\"]");
    memo->SetBounds(0, 0, 200, 20);
    Caller.Show();
    Caller.SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    if (auto* w = dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm())) w->Close();
    Application->ProcessMessages();
  }

  // Acts once, as soon as Ready holds, from inside the loop the running script lets the
  // windows take their input in (Ready is asked every 50 ms from now on), so the action meets
  // the window it is for however slowly the machine brings it up.
  void ActWhen(std::function<bool()> Ready, std::function<void()> Action) {
    Timer.SetEnabled(false);
    Timer.SetInterval(50);
    Timer.SetOnTimer(TNotifyEvent::Lambda([this, Ready, Action](TObject*) {
      if (!Ready()) return;
      Timer.SetEnabled(false);
      ++Actions;
      Action();
    }));
    Timer.SetEnabled(true);
  }
  bool ProgressShown() {
    TfrxProgress* p = Progress();
    return p && p->Visible();
  }
  // The preview window is up and its run going, with at least Pages pages prepared.
  bool PreviewPreparing(int Pages = 0) {
    auto* w = dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm());
    return w && w->Preview()->Preparing() && w->Preview()->PageCount() >= Pages;
  }

  TfrxProgress* Progress() { return Report.ProgressWindow(); }

  TForm Caller{nullptr};  // the window the progress window disables
  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
  TfrxMasterData* Master = nullptr;
  TfrxMemoView* RowMemo = nullptr;
  TTimer Timer{nullptr};
  int Actions = 0;
};

// The progress window's cancel button, clicked as a person clicks it, and Esc typed into the
// window: each stops a script that loops in its main block, in an event of the run, or in
// nothing but calls, and one that catches every error.
TEST_F(ScriptStopTest, TheProgressWindowsCancelAndEscStopAnEndlessScript) {
  struct TCase {
    const char* What;
    const char* Main;
    const char* Event;  // OnBeforePrint of the master band, when given
    bool Esc;
  } cases[] = {
      {"an empty loop in the main block, cancel button", "begin while true do ; end.", nullptr, false},
      {"an empty loop in the main block, Esc", "begin while true do ; end.", nullptr, true},
      {"calls without end, cancel button",
       "procedure P(n: Integer); begin if n > 0 then begin P(n - 1); P(n - 1) end end; begin P(60) end.", nullptr, false},
      {"a loop that catches its stop, Esc", "begin while true do try while true do ; except end end.", nullptr, true},
      {"a loop in a band's event, cancel button",
       "procedure MasterData1OnBeforePrint(Sender: TfrxComponent); begin while true do ; end; begin end.",
       "MasterData1OnBeforePrint", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Caller.SetFocus();
    Application->ProcessMessages();
    Report.SetOldStyleProgress(true);
    Report.ScriptText()->SetText(c.Main);
    Master->SetOnBeforePrint(c.Event ? c.Event : "");
    bool windowShown = false, callerDisabled = false;
    ActWhen([&] { return ProgressShown(); }, [&] {
      TfrxProgress* p = Progress();
      windowShown = p && p->Visible();
      callerDisabled = !Caller.Enabled();
      if (!p) return;
      if (c.Esc) {
        p->SetFocus();
        guitest::TypeKey(Qt::Key_Escape);
      } else {
        guitest::Click(p->CancelB, TPoint{p->CancelB->Width() / 2, p->CancelB->Height() / 2});
      }
    });
    const int before = Actions;
    EXPECT_FALSE(Report.Prepare());
    ASSERT_EQ(Actions, before + 1);
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(callerDisabled);
    EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
    EXPECT_TRUE(Report.Terminated());
    // The window is gone, the caller takes input again, and the report runs as ever.
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_TRUE(Caller.Enabled());
    Report.ScriptText()->SetText("begin end.");
    Master->SetOnBeforePrint("");
    ASSERT_TRUE(Report.Prepare()) << Report.Errors()->Text();
    EXPECT_EQ(static_cast<TfrxPreviewPages*>(Report.PreviewPages())->Count(), 1);
  }
}

// A report prepared without a window to show it in has no cancel of its own: a script that
// runs long gets the progress window, and that stops it.
TEST_F(ScriptStopTest, ARunWithoutAWindowOffersTheProgressWindowToALongScript) {
  Report.ScriptText()->SetText("begin while true do ; end.");
  ActWhen([&] { return ProgressShown(); }, [&] {
    if (TfrxProgress* p = Progress()) p->CancelB->Click();
  });
  EXPECT_FALSE(Report.Prepare());
  EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
  EXPECT_EQ(Progress(), nullptr);
  // A script that ends the run itself is no cancel: what runs after it, however long, ends
  // without an error.
  Report.ScriptText()->SetText(
      "procedure Slow(Sender: TfrxComponent); var t: TDateTime; begin t := Now; while Now - t < 0.3 / 86400 do ; end; "
      "begin Report.Terminated := True end.");
  Report.SetOnStartReport("Slow");
  const auto start = SteadyClock::now();
  Report.Prepare();
  // The event ran. Now counts whole milliseconds, so the script's 0.3 s can end up to a
  // millisecond short of the clock's.
  EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(Report.Errors()->Count(), 0) << Report.Errors()->Text();
}

// The preview window opens first; Esc there stops the script of the run that fills it, and the
// window, whose run failed, closes.
TEST_F(ScriptStopTest, EscInThePreviewStopsTheScriptThatFillsIt) {
  Report.ScriptText()->SetText("begin while true do ; end.");
  Report.PreviewOptions()->SetModal(false);
  Report.PreviewOptions()->SetMaximized(false);
  bool preparing = false;
  ActWhen([&] { return PreviewPreparing(); }, [&] {
    auto* w = dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm());
    if (!w) return;
    preparing = w->Preview()->Preparing();
    w->SetFocus();
    guitest::TypeKey(Qt::Key_Escape);
  });
  Report.ShowReport();
  ASSERT_NE(Report.PreviewForm(), nullptr);
  ASSERT_TRUE(guitest::WaitFor([&] { return Actions == 1 && !Report.Busy(); }));
  EXPECT_TRUE(preparing);  // Esc cancels rather than closing the window under the run
  EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
  // Cancelled before its first page, the run leaves nothing to show: the window closes.
  EXPECT_TRUE(guitest::WaitFor([&] { return Report.PreviewForm() == nullptr; }));
}

// The cancel is the user's, not a failure: with message boxes on, one box captioned as
// information says the run was cancelled, in Chinese, without the heading of a list of errors.
TEST_F(ScriptStopTest, ACancelIsSaidInChineseAsInformation) {
  Report.EngineOptions()->SetNewSilentMode(simMessageBoxes);
  Report.ScriptText()->SetText("begin while true do ; end.");
  TDialogScript person;
  person.Button(IDOK);
  ActWhen([&] { return ProgressShown(); }, [&] {
    if (TfrxProgress* p = Progress()) p->CancelB->Click();
  });
  EXPECT_FALSE(Report.Prepare());
  ASSERT_EQ(person.Asked().size(), 1u);
  const TDialogRequest& box = person.Asked()[0];
  EXPECT_EQ(box.Kind, dkMessageBox);
  EXPECT_EQ(box.Caption, "资讯");
  EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_EQ(box.Text, kCancelled);
  EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
}

// Runs no window watches: prepared from code with the progress window switched off, prepared
// while a preview control of the program's own is hidden, and prepared by another report's
// run (its OnBeginDoc), each with a script that loops for ever. Each offers the progress
// window after a moment, and its cancel stops the run.
TEST_F(ScriptStopTest, EveryRunOffersTheProgressWindowsCancel) {
  TForm hidden(nullptr);
  TfrxPreview* control = new TfrxPreview(&hidden);
  control->SetParent(&hidden);
  TfrxReport outer(nullptr);
  outer.EngineOptions()->SetNewSilentMode(simSilent);
  outer.EngineOptions()->SetReloadAfterRun(false);
  auto* page = new TfrxReportPage(&outer);
  page->SetName("Page1");
  page->SetPaperSize(9);
  auto* title = new TfrxReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetHeight(20);
  struct TCase {
    const char* What;
    std::function<bool()> Run;  // what Prepare of the looping report answered
  } cases[] = {
      {"from code, no progress window", [&] {
         Report.SetShowProgress(false);
         return Report.Prepare();
       }},
      {"a hidden preview control", [&] {
         Report.SetPreview(control);
         TScopeExit unlink([&] { Report.SetPreview(nullptr); });
         return Report.Prepare();
       }},
      {"inside another report's run", [&] {
         bool inner = true;
         outer.OnBeginDoc = TNotifyEvent::Lambda([&](TObject*) { inner = Report.Prepare(); });
         EXPECT_TRUE(outer.Prepare()) << outer.Errors()->Text();
         EXPECT_EQ(static_cast<TfrxPreviewPages*>(outer.PreviewPages())->Count(), 1);
         return inner;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Report.ScriptText()->SetText("begin while true do ; end.");
    bool offered = false;
    ActWhen([&] { return ProgressShown(); }, [&] {
      TfrxProgress* p = Progress();
      offered = p && p->Visible();
      if (p) guitest::Click(p->CancelB, TPoint{p->CancelB->Width() / 2, p->CancelB->Height() / 2});
    });
    EXPECT_FALSE(c.Run());
    EXPECT_TRUE(offered);
    EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
    EXPECT_EQ(Progress(), nullptr);
    Report.SetShowProgress(true);
  }
}

// The engine's own loop, with no script in it, over rows that do not end: the run from code
// offers the progress window too. A cancel, whether it stops a script or the engine between
// bands, answers alike: False, Errors saying the run was cancelled, the pages prepared so far
// kept.
TEST_F(ScriptStopTest, ACancelBetweenBandsAnswersAsACancelledScriptDoes) {
  Rows.SetRangeEndCount(1000000000);
  RowMemo->SetText("row");
  Report.ScriptText()->SetText("begin end.");
  Report.SetShowProgress(false);
  ActWhen([&] { return ProgressShown(); }, [&] {
    if (TfrxProgress* p = Progress()) p->CancelB->Click();
  });
  EXPECT_FALSE(Report.Prepare());
  EXPECT_EQ(Actions, 1);
  EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
  EXPECT_GT(static_cast<TfrxPreviewPages*>(Report.PreviewPages())->Count(), 0);
  EXPECT_TRUE(Report.Terminated());
}

// In the preview, Esc between bands leaves the pages prepared so far in the window, which
// stays open; the run answered as a cancelled one.
TEST_F(ScriptStopTest, ACancelledPreviewKeepsThePagesItHas) {
  Rows.SetRangeEndCount(1000000000);
  Report.ScriptText()->SetText("begin end.");
  Report.PreviewOptions()->SetModal(false);
  Report.PreviewOptions()->SetMaximized(false);
  ActWhen([&] { return PreviewPreparing(1); }, [&] {
    auto* w = dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm());
    if (!w) return;
    w->SetFocus();
    guitest::TypeKey(Qt::Key_Escape);
  });
  Report.ShowReport();
  ASSERT_TRUE(guitest::WaitFor([&] { return Actions == 1 && !Report.Busy(); }));
  EXPECT_EQ(Report.Errors()->Text(), String(kCancelled) + "\r\n");
  Application->ProcessMessages();
  auto* w = dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm());
  ASSERT_NE(w, nullptr);
  EXPECT_GT(w->Preview()->PageCount(), 0);
  EXPECT_EQ(w->CancelB->Caption(), "关闭");
}

}  // namespace
