// The report preview while a page's picture draws: a page holding a 7.2 MB EMF (300,000 filled
// ellipses, about as large as the pictures users keep in reports; it takes over a second to
// draw) is shown, and the user turns the wheel with Ctrl, one notch at a time: each notch zooms,
// so the page must be drawn anew while the drawing before is still running.
// - BM_ZoomNotchWhileThePictureDraws: from the wheel's event to the window having painted the
//   new zoom (the page's first look, its picture still drawing off the user-interface thread).
//   The aim: the window answers within 100 ms (goal <= 1 x of 100 ms, for the median notch and
//   for the longest).
// - BM_PageDrawnOnTheUserInterfaceThread: the same page drawn straight onto a canvas, as the
//   window did before (for comparison: that is how long each notch used to block it).
// A page whose 800 KB picture (100 polylines of 1,000 points under a pen 1,000 wide) takes
// seconds to draw, closed while it draws:
// - BM_CloseWhileThePageDraws: from the close to the workers idle, the drawing nobody will see
//   stopped (the aim: within 0.5 s; goal <= 1 x of 0.5 s, the median and the longest).
// - BM_ReopenAfterACloseWhileThePageDraws: the preview opened again right after, from the
//   command to its window having painted the page (the aim: within 100 ms; goal <= 1 x of
//   100 ms); BM_OpenFromIdle, the same from an idle program, for comparison.
#include "BenchUtil.h"
#include "../tests/common/MetafileSamples.h"
#include "../tests/common/ReportTitlePage.h"

#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Background.h"
#include "gui/Graphics.h"
#include "gui/QtGlue_p.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/output/frxPreviewPageImages.h"
#include "report/store/frxPreviewPages.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {


// One page: a text and the picture below it, prepared once and shown in a preview window.
class TSlowPage {
public:
  explicit TSlowPage(const String& Bytes = metafile_samples::ManyEllipsesEmf(300000)) {
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.PreviewOptions()->SetModal(false);
    Report.PreviewOptions()->SetMaximized(false);
    auto* title = AddTitlePage(Report, 400);
    auto* memo = new TfrxMemoView(title);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 400, 24);
    memo->SetText("The text shows at once");
    auto* picture = new TfrxPictureView(title);
    picture->SetName("Slow");
    picture->SetBounds(0, 40, 600, 330);
    TStringStream in(Bytes);
    in.SetPosition(0);
    picture->LoadPictureFromStream(&in);
  }
  TfrxPreviewForm* Window() { return static_cast<TfrxPreviewForm*>(Report.PreviewForm()); }
  bool Show() {
    Report.ShowReport();
    while (!Window() || Window()->Preview()->Preparing() || Window()->Preview()->PageCount() == 0) {
      if (!Window() && !Report.Errors()->Text().empty()) return false;
      Application->HandleMessage();
    }
    Application->ProcessMessages();
    return true;
  }
  // Shown, until its window has painted the page (its first look while the picture draws).
  bool ShowPainted() {
    if (!Show()) return false;
    while (!Window()->Preview()->Workspace()->PageImages().ShowsImage(0)) Application->HandleMessage();
    return true;
  }
  void CloseAndWaitIdle() {
    Window()->Close();
    Application->ProcessMessages();
    while (BackgroundJobsBusy() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  }
  TfrxReport Report{nullptr};
};

// Waits until the page's drawing has played a while: it is in the middle of its picture.
void WhileItDraws() {
  while (BackgroundJobsBusy() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  const auto started = bench::Clock::now();
  while (bench::Seconds(started, bench::Clock::now()) < 0.3) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void BM_CloseWhileThePageDraws(benchmark::State& state) {
  TSlowPage slow(metafile_samples::WidePenEmf(100));
  double longest = 0;
  for (auto _ : state) {
    if (!slow.ShowPainted()) {
      state.SkipWithError("the report did not run");
      return;
    }
    WhileItDraws();
    const auto start = bench::Clock::now();
    slow.CloseAndWaitIdle();
    const double seconds = bench::Seconds(start, bench::Clock::now());
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["longest_ms"] = longest * 1000;
}
BENCHMARK(BM_CloseWhileThePageDraws)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Opening the preview, until its window has painted the page: right after a window before was
// closed while its page drew, or from an idle program (each time after the one before's
// drawing has stopped).
void OpenThePreview(benchmark::State& state, bool AfterACloseWhileItDraws) {
  TSlowPage slow(metafile_samples::WidePenEmf(100));
  bool shown = slow.ShowPainted();  // the picture's records read before the first measure
  for (auto _ : state) {
    if (!shown) break;
    if (AfterACloseWhileItDraws) {
      WhileItDraws();
      slow.Window()->Close();
      Application->ProcessMessages();
    } else {
      slow.CloseAndWaitIdle();
    }
    const auto start = bench::Clock::now();
    shown = slow.ShowPainted();
    state.SetIterationTime(bench::Seconds(start, bench::Clock::now()));
  }
  if (!shown) state.SkipWithError("the report did not run");
  else slow.CloseAndWaitIdle();
}
void BM_ReopenAfterACloseWhileThePageDraws(benchmark::State& state) { OpenThePreview(state, true); }
BENCHMARK(BM_ReopenAfterACloseWhileThePageDraws)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_OpenFromIdle(benchmark::State& state) { OpenThePreview(state, false); }
BENCHMARK(BM_OpenFromIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ZoomNotchWhileThePictureDraws(benchmark::State& state) {
  TSlowPage slow;
  if (!slow.Show()) {
    state.SkipWithError("the report did not run");
    return;
  }
  TfrxPreview* preview = slow.Window()->Preview();
  TfrxPreviewWorkspace* workspace = preview->Workspace();
  QWidget* pages = gui_glue::TAccess::Widget(workspace);
  double longest = 0;
  int notch = 0;
  for (auto _ : state) {
    // Up five notches, then down five: every zoom is new to the page's drawing before it.
    const int delta = (notch++ / 5) % 2 == 0 ? 120 : -120;
    const Extended before = preview->Zoom();
    const QPoint at(workspace->ClientWidth() / 2, workspace->ClientHeight() / 2);
    const auto start = bench::Clock::now();
    QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pages, &wheel);
    Application->ProcessMessages();
    const auto end = bench::Clock::now();
    if (preview->Zoom() == before || !workspace->PageImages().ShowsImage(0)) {
      state.SkipWithError("the notch did not zoom the page's image");
      break;
    }
    const double seconds = bench::Seconds(start, end);
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["longest_ms"] = longest * 1000;
  state.counters["drawings_busy"] = BackgroundJobsBusy();
  slow.Window()->Close();
  Application->ProcessMessages();
  while (BackgroundJobsBusy() > 0) Application->ProcessMessages();
}
BENCHMARK(BM_ZoomNotchWhileThePictureDraws)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PageDrawnOnTheUserInterfaceThread(benchmark::State& state) {
  TSlowPage slow;
  if (!slow.Report.Prepare()) {
    state.SkipWithError("the report did not run");
    return;
  }
  auto* store = static_cast<TfrxPreviewPages*>(slow.Report.PreviewPages());
  TPoint size = store->GetPageSize(0);
  TBitmap sheet;
  sheet.SetSize(size.X, size.Y);
  store->DrawPage(0, sheet.Canvas(), 1, 1, 0, 0);  // the picture's records read once
  for (auto _ : state) store->DrawPage(0, sheet.Canvas(), 1, 1, 0, 0);
}
BENCHMARK(BM_PageDrawnOnTheUserInterfaceThread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    constexpr double kAimNs = 100e6;
    bench::PrintRatio("a Ctrl+wheel notch over a page whose 7.2 MB picture draws, until the window has painted it, against 100 ms",
                      times.Time("BM_ZoomNotchWhileThePictureDraws/iterations:30/manual_time") / kAimNs, 1.0);
    bench::PrintRatio("the longest such notch against 100 ms",
                      times.Counter("BM_ZoomNotchWhileThePictureDraws", "longest_ms") * 1e6 / kAimNs, 1.0);
    constexpr double kIdleAimNs = 500e6;
    bench::PrintRatio("closing a preview while its page's 800 KB picture draws, until the drawing has stopped, against 0.5 s",
                      times.Time("BM_CloseWhileThePageDraws/iterations:10/manual_time") / kIdleAimNs, 1.0);
    bench::PrintRatio("the longest such close against 0.5 s",
                      times.Counter("BM_CloseWhileThePageDraws", "longest_ms") * 1e6 / kIdleAimNs, 1.0);
    bench::PrintRatio("opening the preview again right after such a close, until its page is painted, against 100 ms",
                      times.Time("BM_ReopenAfterACloseWhileThePageDraws/iterations:10/manual_time") / kAimNs, 1.0);
    // Not a ratio with a goal: the same opening from an idle program, for comparison.
    std::printf("opening it from an idle program took %.1f ms\n", times.Time("BM_OpenFromIdle/iterations:10/manual_time") / 1e6);
    // Not a ratio with a goal: how long each notch blocked the window when pages drew on it.
    std::printf("before, each notch blocked the window while the page drew: %.0f ms\n",
                times.Time("BM_PageDrawnOnTheUserInterfaceThread/iterations:3") / 1e6);
  });
}
