// What the report does around a run of its engine: the data-set check, the copy of the
// definition that the run's changes are undone from, the script's main block, the engine's
// run, and reporting what went wrong; and the progress of runs, prints and exports.
#include "report/frxDBSet.h"
#include "report/frxReport.h"

#include "core/Format.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Messages.h"
#include "gui/Screen.h"
#include "gui/Timers.h"
#include "report/frxDMPClass.h"
#include "report/frxPages.h"
#include "report/frxPreview.h"
#include "report/frxPreviewForm.h"
#include "report/frxProgress.h"
#include "report/frxClassBases.h"
#include "report/frxFormUtils.h"
#include "report/frxPreviewPages.h"
#include "report/frxRes.h"
#include "report/frxUtils.h"
#include "script/fs_iscript.h"
#include "script/fs_istatement.h"
#include "script/fs_iwatch.h"

#include <memory>
#include <utility>

namespace {

// How often a script of a run that runs long lets the windows take their input, and from how
// long on a script counts as running long. Shorter runs are left alone: the engine lets the
// windows take their input between its bands and pages.
constexpr int kWatchInterval = 100;
constexpr long long kLongScriptMs = 300;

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
  if (ClearLastReport)
    if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages.get())) store->Clear();
  FErrors->Clear();
  SetTerminated(false);
  FCancelled = false;
  bool result = false;

  for (int i = 0; i < FDataSets->Count(); ++i)
    if (!FDataSets->Items(i)->DataSet())
      FErrors->Add(Format(ReportResources()->TextOf("clDSNotExist"), {FDataSets->Items(i)->DataSetName()}));

  if (FErrors->Count() == 0) {
    std::unique_ptr<TMemoryStream> saved;
    if (FEngineOptions->ReloadAfterRun()) {
      saved = std::make_unique<TMemoryStream>();
      SaveToStream(saved.get(), true, false);
    }
    try {
      // Scripts of the run, however they loop, stay within reach of the user's cancel.
      TfsRunWatch watch(kWatchInterval, [this](long long RunMs) { return WatchRun(RunMs); });
      TScopeExit offered([this] {
        auto* preview = dynamic_cast<TfrxPreview*>(FPreview);
        if (std::exchange(FWatchStartedPreview, false) && preview && preview->Preparing()) preview->PrepareFinished();
        if (std::exchange(FWatchOpenedProgress, false)) {
          delete FProgress;
          FProgress = nullptr;
        }
      });
      if (OnBeginDoc.Assigned()) OnBeginDoc(this);
      if (CompileReportScript()) {
        if (FScript->MainStatement() && FScript->MainStatement()->StatementCount() > 0) FScript->RunProgram();
        if (FEngine && FEngine->BuildReport()) {
          if (OnEndDoc.Assigned()) OnEndDoc(this);
          result = true;
        }
      }
    } catch (const Exception& e) {
      FErrors->Add(e.Message());
    }
    if (saved) {
      // The run's changes go: the definition comes back as it was, its errors stay.
      String errors = FErrors->Text();
      {
        TRestore<bool> reloading(FReloading, true);
        saved->SetPosition(0);
        try {
          LoadFromStream(saved.get());
        } catch (const Exception& e) {
          errors += e.Message() + "\r\n";
        }
      }
      FErrors->SetText(errors);
    }
  }

  if (FErrors->Count() > 0) {
    result = false;
    ReportErrorByMode(this, ReportResources()->TextOf("clErrors") + "\r\n" + FErrors->Text());
  }
  return result;
}

bool TfrxReport::WatchRun(long long RunMs) {
  if (FCancelled || RunMs < kLongScriptMs) return FCancelled;
  // A script that runs before the pages begin, after they end, or in a run that shows no
  // window, has no cancel to be stopped from: the preview takes Esc and its cancel button as
  // it does while the pages come, and without a preview the progress window opens.
  auto* preview = dynamic_cast<TfrxPreview*>(FPreview);
  if (preview && !preview->Preparing()) {
    preview->PrepareStarted();
    FWatchStartedPreview = true;
  } else if (!preview && !FProgress && FShowProgress) {
    FProgress = new TfrxProgress(nullptr);
    FProgress->InitForm();
    FProgress->OpenWindow(0, "", false, true);
    FWatchOpenedProgress = true;
  }
  if (Application) Application->ProcessMessages();
  if (FProgress && FProgress->CancelRequested()) CancelRun();
  return FCancelled;
}

void TfrxReport::CancelRun() {
  FCancelled = true;
  SetTerminated(true);
}

void TfrxReport::ProgressBegin(TfrxProgressType ProgressType) {
  if (OnProgressStart.Assigned()) OnProgressStart(this, ProgressType, 0);
  if (ShowsProgressWindow(this, ProgressType)) {
    delete FProgress;
    FProgress = new TfrxProgress(nullptr);
    FProgress->InitForm();
    FProgress->OpenWindow(0, "", false, true);
  }
  if (ProgressType == ptRunning && FPreview) FPreview->PrepareStarted();
  if (Application) Application->ProcessMessages();
}

void TfrxReport::ProgressStep(TfrxProgressType ProgressType, int Progress) {
  if (OnProgress.Assigned()) OnProgress(this, ProgressType, Progress);
  // A preview being filled takes each page as it comes; the progress window's text and the
  // message loop follow at the screen's pace (pages print faster than a screen shows them).
  const bool fills = ProgressType == ptRunning && FPreview;
  const bool due = fills || MessageTurnDue();
  if (ShowsProgressWindow(this, ProgressType) && FProgress) {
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
  if (ShowsProgressWindow(this, ProgressType)) {
    delete FProgress;
    FProgress = nullptr;
  }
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
  if (!Prepare(false) && FPreviewForm) FPreviewForm->Close();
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
class TActiveFormHold {
public:
  TActiveFormHold() : FForm(Screen->ActiveForm()) {
    if (FForm) FForm->SetEnabled(false);
  }
  ~TActiveFormHold() {
    if (!FForm) return;
    FForm->SetEnabled(true);
    if (FForm->Visible() && FForm->CanFocus()) FForm->SetFocus();
  }
  TActiveFormHold(const TActiveFormHold&) = delete;
  TActiveFormHold& operator=(const TActiveFormHold&) = delete;

private:
  TForm* FForm;
};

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
  while (!designer->Closed()) Application->HandleMessage();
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
  while (!designer->Closed()) Application->HandleMessage();
  return designer->Modified();
}
