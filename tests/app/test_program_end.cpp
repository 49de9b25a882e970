// The program ends soon after its main window closes, whatever is drawing then. The program
// body runs as the program runs it (its start, the login, its message loop) in a child process
// under the offscreen platform; a picture whose one record draws for seconds is open in one of
// the places that draw pictures, each reached the way the program reaches it. Once a worker is
// inside that record (caught there by the tests' probe of a play's steps), the main window gets
// the close its close box sends, and the worker goes on; the time from that close to the end of
// the child is measured from outside and printed. The child ends with status 0, and no job was
// left running when its workers stopped (a drawing that did not see the stop would be).
#include "AppWindows.h"
#include "CaseChild.h"
#include "MetafileWriter.h"

#include "app/Program.h"
#include "app/StoredReports.h"
#include "app/ufrmPact.h"
#include "core/Streams.h"
#include "grid/PrnDbgeh.h"
#include "grid/PrViewEh.h"
#include "grid/PrViewFormEh.h"
#include "gui/Application.h"
#include "gui/Background.h"
#include "gui/Menus.h"
#include "gui/Pictures.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxShapes.h"
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassObjects.h"
#include "report_legacy/FR_View.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

namespace mw = metafile_writer;

constexpr const char* kEndCase = "KELM_PROGRAM_END_CASE";
constexpr const char* kClosingLine = "the main window closes at ";
constexpr const char* kStoppedLine = "jobs running once the workers stopped: ";
constexpr const char* kEndedLine = "the program body returned ";

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// 2,000 gradient triangles over a picture of 100 x 100: little at its own size, ten thousand
// pixels a triangle and more wherever it is shown larger, one record drawn for seconds.
const String& HeavyPicture() {
  static const String bytes = mw::HeavyGradientPicture();
  return bytes;
}

void LoadHeavy(TPicture* P) {
  TStringStream in(HeavyPicture());
  in.SetPosition(0);
  P->LoadFromStream(&in);
}

// The main window gets the close its close box sends (the window system's WM_CLOSE): a window
// over it closes first, then the main window, and the program's loop ends.
void CloseMainWindow() {
  std::printf("%s%.6f\n", kClosingLine, MonotonicSeconds());
  std::fflush(stdout);
  PostMessage(Frm_Main->Handle(), WM_CLOSE, 0, 0);
}

// The probe of a play's steps: the first step a worker takes inside a long record is held
// there while the main window is closed from the user-interface thread, then let go.
struct TProbeState {
  std::atomic<bool> Armed{false};
  std::mutex Lock;
  std::condition_variable Changed;
  bool Released = false;
};
TProbeState gProbe;

void Probe() {
  // The user-interface thread measures pictures (their cut) but never draws them for a window.
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) return;
  if (!gProbe.Armed.exchange(false)) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        CloseMainWindow();
        std::lock_guard hold(gProbe.Lock);
        gProbe.Released = true;
        gProbe.Changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock hold(gProbe.Lock);
  gProbe.Changed.wait(hold, [] { return gProbe.Released; });
}

// ---------------------------------------------------------------- the places, as the program opens them

// The customer report, its title band holding the picture: the report the program loaded from
// Reports/ at its start.
void PutPictureInCustomerReport() {
  auto* title = dynamic_cast<TfrxBand*>(Frm_Data->frx_cust->FindObject("ReportTitle1"));
  ASSERT_NE(title, nullptr);
  title->SetHeight(400);
  auto* picture = new TfrxPictureView(title);
  picture->SetName("Heavy");
  picture->SetBounds(0, 40, 700, 350);
  LoadHeavy(picture->Picture());
}

// 往来单位资料报表设计: the designer on the customer report.
void OpenDesigner() {
  PutPictureInCustomerReport();
  Frm_Main->N13->Click();
}

// The customer list's 打印: the report's preview.
void OpenPreview() {
  PutPictureInCustomerReport();
  Frm_Main->Printcust->Execute();
}

// The older engine's project report, a page with the picture on its title band, prepared and
// shown in its preview window. (No menu of the program opens this preview: it is opened here
// as the older engine's preview opens it.)
void OpenOlderPreview() {
  TfrReport* report = Frm_Data->fr_Project;
  report->Clear();
  report->SetShowProgress(false);
  TfrPage* page = report->Pages()->Add();
  auto* title = new TfrBandView;
  title->Name = "ReportTitle1";
  title->SetBandType(btReportTitle);
  title->SetViewBounds(0, 20, 700, 400);
  page->AddObject(title);
  auto* picture = new TfrPictureView;
  picture->Name = "Heavy";
  picture->SetViewBounds(20, 40, 600, 330);
  page->AddObject(picture);
  LoadHeavy(picture->Picture.get());
  ASSERT_TRUE(report->PrepareReport());
  auto* window = new TfrPreviewForm(Application);
  window->InitForm();
  window->TakePages(report);
  window->ApplyReportOptions();
  window->Show();
  window->ShowPages(true);
}

// 合同管理's 打印 through the main window's grid printer, the picture drawn on the first page
// before the rows (the printer's before-print event, as a program puts its logo there).
void OpenGridPreview() {
  ASSERT_NE(frmPact, nullptr);
  Frm_Main->dgPrint->OnBeforePrint = TNotifyEvent::Lambda([](TObject*) {
    TPicture picture;
    LoadHeavy(&picture);
    GetSharedPrinterPreview()->GetCanvas()->StretchDraw(Rect(200, 400, 3800, 2400), picture.Graphic());
  });
  Frm_Main->PactPrint->Execute();
}

struct TEndCase {
  const char* Name;
  void (*Open)();
};

const TEndCase kEndCases[] = {
    {"the report designer", OpenDesigner},
    {"the report's preview", OpenPreview},
    {"the older engine's preview", OpenOlderPreview},
    {"the grid's print preview", OpenGridPreview},
};

// The child's part: the program folder, the program body run with the login answered as
// Admin, and, once its loop runs, the place opened.
void RunProgramWithPictureOpen(const TEndCase& Case) {
  // Runs after the workers' own stop at the program's end (exit procedures run last first).
  AddExitProc([] {
    std::printf("%s%d\n", kStoppedLine, BackgroundJobsBusy());
    std::fflush(stdout);
  });
  TProgramFolder folder;
  WriteStoredReports(folder.Path());
  gProbe.Armed = true;
  SetMetafileStepProbe(&Probe);
  enum { kLogin, kLoop, kOpened } step = kLogin;
  Application->AddIdleHandler(Application, [&step, &Case] {
    if (step == kLogin && Frm_Login && Frm_Login->Visible()) {
      step = kLoop;
      Frm_Login->Combo_User->SetText("Admin");
      Frm_Login->Edit_Pass->SetText("");
      Frm_Login->Btn_ok->Click();
    } else if (step == kLoop && Application->ModalLevel() == 0 && Frm_Main && Frm_Main->Visible()) {
      // A place may run a loop of its own: the step is taken before it opens.
      step = kOpened;
      Case.Open();
    }
  });
  const int rc = RunProgram();
  std::printf("%s%d\n", kEndedLine, rc);
  std::fflush(stdout);
  EXPECT_EQ(step, kOpened);
  EXPECT_TRUE(folder.Messages.empty()) << folder.Messages.front().Text;
}

TEST(ProgramEnd, TheProcessEndsSoonAfterItsMainWindowClosesWhileAPictureDrawsInEachPlace) {
  if (const char* which = std::getenv(kEndCase)) {
    for (const TEndCase& c : kEndCases)
      if (std::strcmp(c.Name, which) == 0) RunProgramWithPictureOpen(c);
    return;
  }
  for (const TEndCase& c : kEndCases) {
    SCOPED_TRACE(c.Name);
    TChildRun run;
    ASSERT_TRUE(RunCaseInChild(kEndCase, [&c] { ::setenv(kEndCase, c.Name, 1); }, run)) << run.Output;
    const double gone = MonotonicSeconds();
    EXPECT_EQ(run.Status, 0) << run.Output;
    const std::size_t at = run.Output.find(kClosingLine);
    ASSERT_NE(at, std::string::npos) << "no worker was caught inside the picture's record\n" << run.Output;
    const double closing = std::strtod(run.Output.c_str() + at + std::strlen(kClosingLine), nullptr);
    EXPECT_NE(run.Output.find(std::string(kEndedLine) + "0\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(std::string(kStoppedLine) + "0\n"), std::string::npos) << run.Output;
    const double seconds = gone - closing;
    std::printf("%s: the process ended %.3f s after its main window closed\n", c.Name, seconds);
    // The goal is a second; the bound here only catches a process kept alive by its drawing.
    EXPECT_LT(seconds, 30) << run.Output;
  }
}

}  // namespace
