// What the report does around a run of its engine: the data-set check, the copy of the
// definition that the run's changes are undone from, the script's main block, the engine's
// run, and reporting what went wrong; and the progress of runs, prints and exports.
#include "report/model/frxDBSet.h"
#include "report/model/frxReport.h"

#include "core/Format.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Messages.h"
#include "gui/Screen.h"
#include "gui/Timers.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxPages.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/output/frxProgress.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxFormUtils.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"
#include "script/fs_iscript.h"
#include "script/fs_istatement.h"
#include "script/fs_iwatch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

// How often a script of a run lets the windows take their input, and from how long on a run
// counts as going on: it is offered a cancel then. Shorter runs are left alone: the engine
// lets the windows take their input between its bands and pages.
constexpr int kWatchInterval = 100;
constexpr long long kLongRunMs = 300;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The runs in progress on this thread, outermost first: a run started inside another (by one
// of its events or its script) comes after it, and goes when the other is cancelled.
thread_local std::vector<TfrxReport*> gRuns;

// Whether Inner runs inside Outer.
bool RunsInside(const TfrxReport* Inner, const TfrxReport* Outer) {
  auto inner = std::find(gRuns.begin(), gRuns.end(), Inner), outer = std::find(gRuns.begin(), gRuns.end(), Outer);
  return inner != gRuns.end() && outer != gRuns.end() && outer < inner;
}

// The progress window a run opened to offer its cancel while it goes on, and that run. No
// second one opens meanwhile (it would disable the first): a run inside that run takes its
// cancel from this window, a run around it waits for it to close.
thread_local TfrxProgress* gOfferedCancel = nullptr;
thread_local const TfrxReport* gOfferedBy = nullptr;

// Whether a progress kind shows the progress window: preparing only in the old style.
bool ShowsProgressWindow(const TfrxReport* Report, TfrxProgressType Kind) {
  return (Report->OldStyleProgress() || Kind != ptRunning) && Report->ShowProgress();
}

}  // namespace

bool TfrxReport::Prepare(bool ClearLastReport) {
  // A run asked for from inside a run's (or a print's) message loop would rebuild the pages
  // under the one in progress.
  if (FBusy) return false;
  TRestore<bool> busy(FBusy, true);
  gRuns.push_back(this);
  TScopeExit leave([this] { gRuns.erase(std::find(gRuns.begin(), gRuns.end(), this)); });
  if (ClearLastReport)
    if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages.get())) store->Clear();
  FErrors->Clear();
  FPlayErrors.clear();
  SetTerminated(false);
  FCancelled = false;
  FRunStart = NowMs();
  bool result = false;

  for (int i = 0; i < FDataSets->Count(); ++i)
    if (!FDataSets->Items(i)->DataSet())
      FErrors->Add(Format(ReportResources()->TextOf("clDSNotExist"), {FDataSets->Items(i)->DataSetName()}));

  if (FErrors->Count() == 0) {
    // The definition kept as its elements' texts, not as a file's text: its pictures' bytes are
    // shared, not written out as digits and read back.
    std::unique_ptr<TfrxSavedTree> saved;
    if (FEngineOptions->ReloadAfterRun()) {
      saved = std::make_unique<TfrxSavedTree>();
      SaveForRun(*saved);
    }
    try {
      // Scripts of the run, however they loop, stay within reach of the user's cancel.
      TfsRunWatch watch(kWatchInterval, [this](long long RunMs) { return WatchRun(RunMs); });
      TScopeExit offered([this] {
        auto* preview = dynamic_cast<TfrxPreview*>(FPreview);
        if (std::exchange(FWatchStartedPreview, false) && preview && preview->Preparing()) preview->PrepareFinished();
        if (std::exchange(FWatchOpenedProgress, false)) CloseProgressWindow();
      });
      if (OnBeginDoc.Assigned()) OnBeginDoc(this);
      if (CompileReportScript()) {
        if (FScript->MainStatement() && FScript->MainStatement()->StatementCount() > 0) FScript->RunProgram();
        if (FEngine && FEngine->BuildReport()) {
          if (OnEndDoc.Assigned()) OnEndDoc(this);
          result = true;
        }
      }
    } catch (const EfsRunStopped& e) {
      // The user's stop is no error of the run; its line is added below.
      if (!FCancelled) FErrors->Add(e.Message());
    } catch (const Exception& e) {
      FErrors->Add(e.Message());
    }
    // The run's changes go: the definition comes back as it was, its errors stay. Where the
    // run changed only values of its objects, those take the values back in place; the whole
    // definition is built again only when that does not bring it back.
    bool back = false;
    if (saved) try {
        back = PutBack(*saved);
      } catch (const Exception&) {
        back = false;
      }
    if (saved && !back) {
      String errors = FErrors->Text();
      {
        TRestore<bool> reloading(FReloading, true);
        try {
          TfrxXMLItem item;
          saved->ToItem(&item);
          LoadFromItem(&item);
        } catch (const Exception& e) {
          errors += e.Message() + "\r\n";
        }
      }
      FErrors->SetText(errors);
    }
  }

  // The user's cancel ends the run early, whether it stopped a script or the engine between
  // bands: what was prepared stays, and the run answers as one whose Errors say it was
  // cancelled. That alone is no failure to show as one.
  // Pictures that cannot be played are named, but print crossed: no failure of the run.
  int failures = 0;
  for (int i = 0; i < FErrors->Count(); ++i) failures += !FPlayErrors.count(FErrors->Strings(i));
  if (FCancelled) {
    const bool only = failures == 0;
    const String cancelled = ReportResources()->TextOf("clRunCancelled");
    FErrors->Add(cancelled);
    if (only) {
      ReportInfoByMode(this, cancelled);
      return false;
    }
  }
  if (failures > 0) {
    result = false;
    ReportErrorByMode(this, ReportResources()->TextOf("clErrors") + "\r\n" + FErrors->Text());
  } else if (FErrors->Count() > 0) {
    // The pictures are named once a run.
    ShowPlayErrors();
  }
  return result;
}

void TfrxReport::ShowPlayErrors() {
  if (FEngineOptions->NewSilentMode() == simMessageBoxes)
    ShowErrorBox(ReportResources()->TextOf("clErrors") + "\r\n" + FErrors->Text());
}

bool TfrxReport::WatchRun(long long) {
  if (FCancelled || NowMs() - FRunStart < kLongRunMs) return FCancelled;
  // A script that runs before the pages begin, after they end, or in a run that shows no
  // window, has no cancel to be stopped from until one is offered.
  OfferCancel();
  if (Application) Application->ProcessMessages();
  if (CancelAsked()) CancelRun();
  return FCancelled;
}

void TfrxReport::OfferCancel() {
  // The preview takes Esc and its cancel button while it shows the pages coming; a preview
  // nobody sees (a control on a hidden form) offers nothing.
  auto* preview = dynamic_cast<TfrxPreview*>(FPreview);
  if (preview && preview->Showing()) {
    if (!preview->Preparing()) {
      preview->PrepareStarted();
      FWatchStartedPreview = true;
    }
  } else if (!FProgress && !gOfferedCancel && Application) {
    OpenProgressWindow();
    FWatchOpenedProgress = true;
    gOfferedCancel = FProgress;
    gOfferedBy = this;
  }
}

bool TfrxReport::CancelAsked() const {
  if (FProgress) return FProgress->CancelRequested();
  return gOfferedCancel && RunsInside(this, gOfferedBy) && gOfferedCancel->CancelRequested();
}

void TfrxReport::OpenProgressWindow() {
  CloseProgressWindow();
  FProgress = new TfrxProgress(nullptr);
  FProgress->InitForm();
  FProgress->OpenWindow(0, "", false, true);
}

void TfrxReport::CloseProgressWindow() {
  if (FProgress && gOfferedCancel == FProgress) {
    gOfferedCancel = nullptr;
    gOfferedBy = nullptr;
  }
  delete FProgress;
  FProgress = nullptr;
}

void TfrxReport::RunTurn() {
  if (!Application || !MessageTurnDue()) return;
  if (!FCancelled && NowMs() - FRunStart >= kLongRunMs) OfferCancel();
  Application->ProcessMessages();
  if (CancelAsked()) CancelRun();
}

void TfrxReport::CancelRun() {
  // The runs started inside this one go with it.
  auto self = std::find(gRuns.begin(), gRuns.end(), this);
  if (self != gRuns.end())
    for (auto inner = self + 1; inner != gRuns.end(); ++inner) {
      (*inner)->FCancelled = true;
      (*inner)->SetTerminated(true);
    }
  FCancelled = true;
  SetTerminated(true);
}

void TfrxReport::ProgressBegin(TfrxProgressType ProgressType) {
  if (OnProgressStart.Assigned()) OnProgressStart(this, ProgressType, 0);
  // A print or an export shows its window once it has gone on a while, as a run offers its
  // cancel: one that ends sooner is over before a window could be read, and building the
  // window would cost it more than a few pages.
  if (ProgressType != ptRunning) FProgressFrom = NowMs();
  else if (ShowsProgressWindow(this, ProgressType)) OpenProgressWindow();
  if (ProgressType == ptRunning && FPreview) FPreview->PrepareStarted();
  if (Application) Application->ProcessMessages();
}

void TfrxReport::ProgressStep(TfrxProgressType ProgressType, int Progress) {
  if (OnProgress.Assigned()) OnProgress(this, ProgressType, Progress);
  // A preview being filled takes each page as it comes; the progress window's text and the
  // message loop follow at the screen's pace (pages print faster than a screen shows them).
  const bool fills = ProgressType == ptRunning && FPreview;
  bool due = fills || MessageTurnDue();
  const bool shows = ShowsProgressWindow(this, ProgressType);
  if (shows && !FProgress && ProgressType != ptRunning && FProgressFrom >= 0 && NowMs() - FProgressFrom >= kLongRunMs) {
    OpenProgressWindow();
    due = true;  // its message at once
  }
  if (shows && FProgress) {
    if (due) {
      const char* key = ProgressType == ptExporting ? "prExporting"
                        : ProgressType == ptPrinting ? "prPrinting"
                        : FEngine && FEngine->DoublePass() && !FEngine->FinalPass() ? "prRunningFirst"
                                                                                    : "prRunning";
      FProgress->SetMessageText(Format(ReportResources()->TextOf(key), {Progress}));
    }
    if (FProgress->CancelRequested()) CancelRun();
  }
  if (fills) FPreview->PagePrepared(Progress - 1);
  if (Application && due) Application->ProcessMessages();
}

void TfrxReport::ProgressEnd(TfrxProgressType ProgressType) {
  if (OnProgressStop.Assigned()) OnProgressStop(this, ProgressType, 0);
  if (ShowsProgressWindow(this, ProgressType)) CloseProgressWindow();
  if (ProgressType != ptRunning) FProgressFrom = -1;
  if (ProgressType == ptRunning && FPreview) FPreview->PrepareFinished();
  if (Application) Application->ProcessMessages();
}

void TfrxReport::ShowProgressMessage(const String& Value) {
  if (FOldStyleProgress && FEngine && FEngine->Running() && FShowProgress && FProgress)
    FProgress->SetMessageText(Value);
  if (auto* form = dynamic_cast<TfrxPreviewForm*>(FPreviewForm)) form->ShowStatusHint(Value);
  if (Application) Application->ProcessMessages();
}

// ---------------------------------------------------------------- showing

void TfrxReport::ShowReport(bool ClearLastReport) {
  // Asked again while preparing or printing (a script, a second click in the loop): the run
  // in progress is left alone.
  if (FBusy || (FTimer && FTimer->Enabled())) return;
  if (ClearLastReport)
    if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages.get())) store->Clear();
  if (!FOldStyleProgress) {
    if (!FTimer) {
      FTimer = std::make_unique<TTimer>(nullptr);
      FTimer->SetEnabled(false);
      FTimer->SetInterval(50);
      FTimer->SetOnTimer(MakeEvent(this, &TfrxReport::TimerPrepare));
    }
    // The run waits only for the message loop (the preview window's, once it is shown): a
    // message posted now starts it on the loop's first turn instead of after the timer's
    // interval. The enabled timer marks the run as pending; whichever comes first disables
    // it, so the run starts once.
    if (!FPrepareWindow)
      FPrepareWindow = AllocateHWnd([this](TMessage& M) {
        if (M.Msg == WM_USER && FTimer && FTimer->Enabled()) TimerPrepare(FTimer.get());
      });
    FTimer->SetEnabled(true);
    PostMessage(FPrepareWindow, WM_USER, 0, 0);
    ShowPrepared();
    return;
  }
  if (Prepare(false)) ShowPrepared();
}

void TfrxReport::TimerPrepare(TObject*) {
  FTimer->SetEnabled(false);
  // A failed run closes the window it would have filled; a cancelled one leaves the pages it
  // prepared to look at.
  const bool failed = !Prepare(false);
  auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages.get());
  if (failed && FPreviewForm && !(FCancelled && store && store->Count() > 0)) FPreviewForm->Close();
}

void TfrxReport::ShowPrepared() {
  FPreviewForm = nullptr;
  if (FPreview) {
    FPreview->SetReport(this);
    FPreview->SetPreviewPages(FPreviewPages.get());
    FPreview->AttachReport(this);
    return;
  }
  auto* form = new TfrxPreviewForm(Application);
  form->InitForm();
  FPreviewForm = form;
  form->FreeNotification(this);
  SetPreview(form->Preview());
  form->ApplyPreviewOptions();
  if (OnPreview.Assigned()) OnPreview(this);
  if (FPreviewOptions->Maximized()) form->SetPosition(poDesigned);
  if (FPreviewOptions->Modal()) {
    std::unique_ptr<TfrxPreviewForm> owned(form);
    TScopeExit unlink([&] {
      // The run may still be waiting in the timer when the window goes.
      if (FTimer) FTimer->SetEnabled(false);
      if (FPreview == form->Preview()) SetPreview(nullptr);
      FPreviewForm = nullptr;
    });
    form->ShowModal();
  } else {
    form->SetFreeOnClose(true);
    form->Show();
  }
}

// ---------------------------------------------------------------- the designer

namespace {

// The form that was active stays disabled while the designer runs, and gets the focus back.
// It may be freed meanwhile (a list window inside the main window, closed with it): then
// there is nothing to give back.
class TActiveFormHold : public TComponent {
public:
  TActiveFormHold() : TComponent(nullptr), FForm(Screen->ActiveForm()) {
    if (!FForm) return;
    FForm->FreeNotification(this);
    FForm->SetEnabled(false);
  }
  ~TActiveFormHold() override {
    if (!FForm) return;
    FForm->RemoveFreeNotification(this);
    FForm->SetEnabled(true);
    if (FForm->Visible() && FForm->CanFocus()) FForm->SetFocus();
  }
  TActiveFormHold(const TActiveFormHold&) = delete;
  TActiveFormHold& operator=(const TActiveFormHold&) = delete;

  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FForm) FForm = nullptr;
  }

private:
  TForm* FForm;
};

// Handles messages until the designer closes, or until the program ends under it (its main
// window closed while the designer is up, a quit): a modal window's loop is left then too, and
// a loop still running after the end would spin without waiting and keep the process alive.
void RunDesignerLoop(TfrxCustomDesigner& Designer) {
  while (!Designer.Closed() && !Application->Terminated()) Application->HandleMessage();
}

}  // namespace

void TfrxReport::RunDesigner() {
  if (FDesigner || !DesignerClass) return;
  if (CountPages() == 0) {
    TfrxReportPage* page = FDotMatrixReport ? new TfrxDMPPage(this) : new TfrxReportPage(this);
    page->SetParent(this);
    page->TakePrinterDefaults();
    page->SetName("Page1");
  }
  FScript->DropOwnerItems(reinterpret_cast<TfsOwnerTag>(static_cast<const TfrxReport*>(this)));
  for (TfrxComponent* object : AllObjects())
    if (auto* data = dynamic_cast<TfrxCustomDBDataSet*>(object)) data->PrepareForRun();
  TActiveFormHold hold;
  FModified = false;
  std::unique_ptr<TfrxCustomDesigner> designer(DesignerClass(nullptr, this, false));
  FDesigner = designer.get();
  TScopeExit forget([&] { FDesigner = nullptr; });
  PostMessage(designer->Handle(), WM_USER + 1, 0, 0);
  designer->Show();
  RunDesignerLoop(*designer);
  FModified = designer->Modified();
}

bool TfrxReport::RunDesignerModified() {
  if (FDesigner || !DesignerClass) return false;
  TActiveFormHold hold;
  FModified = false;
  std::unique_ptr<TfrxCustomDesigner> designer(DesignerClass(nullptr, this, true));
  FDesigner = designer.get();
  TScopeExit forget([&] { FDesigner = nullptr; });
  designer->Show();
  RunDesignerLoop(*designer);
  return designer->Modified();
}
