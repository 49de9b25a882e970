// The windows that show a report's pictures, and how long their own thread is held.
//
// The designer: the customer list report the program ships (Reports/frx_cust.fr3) with one EMF
// of text in fonts far larger than the picture (120 KB; every glyph filled as its outline) put
// on its page at Top = 1020, and the same with six of them, opened in the designer:
// - BM_DesignerPaint/1, /6: a full repaint of the design surface, from the invalidation to the
//   window having painted (the aim: 100 ms; goal <= 1 x of 100 ms). The pictures are drawn by
//   the background workers; the paint shows their images, or their first look meanwhile.
// - BM_PictureDrawnWhole: the picture's play at the surface's size onto an image, as a worker
//   does it (for comparison: what one paint cost when the window played its pictures itself,
//   and how long a worker is busy with one).
//
// The preview: a report of 30 pages, each with two EMF pictures (of 20,000 ellipses, 480 KB),
// a bitmap of 800 x 600 stretched small and texts, paged through at 300 % and 400 %:
// - BM_PreviewStep/300, /400: each step (a Page Down of 300 pixels, every tenth step Ctrl+Page
//   Down to the next page; past the last page, Ctrl+Home) from the key to the window having painted; the median, the longest
//   and how many of them took over 100 ms (the aim: every step within 100 ms), in wall-clock
//   time and in the window thread's own processor time (what its work took, whatever the
//   machine's other load).
//   The same at 100 %.
// - BM_LegacyPreviewStep/100, /300, /400: the same pages made by the older engine, paged the
//   same way in its preview (its page area copies the workers' images of its pages).
// - BM_GridPreviewStep/100, /200, /500: 30 pages of cell texts and lines with the bitmap, as the
//   grid printer records them, paged in the grid's print preview at its fixed zooms (a Page
//   Down, and at the foot of a page the next page from its top).
//   Each also counts the texts and pictures the page area's paints drew onto the window
//   themselves (none: they copy images).
// - BM_PreviewFirstZoomNotch: the first Ctrl+wheel notch after the window shows its first page
//   (the aim: 100 ms).
// - BM_PreviewClose: closing the window while its pages draw, until it is gone (the aim:
//   100 ms; the drawings in flight are dropped, never waited for).
#include "BenchUtil.h"
#include "../tests/common/CostlyMetafiles.h"
#include "../tests/common/MetafileSamples.h"
#include "../tests/common/ReportTitlePage.h"

#include "app/StoredReports.h"
#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Background.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/Pictures.h"
#include "gui/WindowPaint.h"
#include "gui/QtGlue_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassObjects.h"
#include "report_legacy/FR_View.h"
#include "grid/PrViewEh.h"
#include "grid/PrViewFormEh.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

void LoadPicture(TfrxPictureView* View, const String& Bytes) {
  TStringStream in(Bytes);
  in.SetPosition(0);
  View->LoadPictureFromStream(&in);
}

const String& HugeText() {
  static const String bytes = costly_metafiles::HugeTextEmf(120);
  return bytes;
}

// The processor time of the calling thread (the window's): what its own work took, whatever the
// machine's other load.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Every posted message and paint due, until nothing is left but the workers' answers.
void Settle() {
  QApplication::processEvents();
  Application->ProcessMessages();
}

// ---------------------------------------------------------------- designer

class TDesigned {
public:
  explicit TDesigned(int Pictures) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kelm-bench-designer-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    FFolder = folder.string() + "/";
    WriteStoredReports(FFolder);
    Report.LoadFromFile(FFolder + "Reports/frx_cust.fr3");
    auto* page = dynamic_cast<TfrxPage*>(Report.FindObject("Page1"));
    for (int i = 0; i < Pictures; ++i) {
      auto* picture = new TfrxPictureView(page);
      picture->SetName("HugeText" + std::to_string(i + 1));
      picture->SetBounds(0, 1020 + 20 * i, 718, 478);
      LoadPicture(picture, HugeText());
    }
    Window = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, &Report, false));
    Window->Show();
    Settle();
  }
  ~TDesigned() {
    delete Window;
    Settle();
    while (BackgroundJobsBusy() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::filesystem::remove_all(FFolder);
  }
  // The surface invalidated whole and painted.
  void Repaint() {
    QWidget* w = gui_glue::TAccess::Widget(Window->Workspace());
    Window->Workspace()->Invalidate();
    w->repaint();
  }
  TfrxReport Report{nullptr};
  TfrxDesignerForm* Window = nullptr;

private:
  String FFolder;
};

void BM_DesignerPaint(benchmark::State& state) {
  TDesigned designed(int(state.range(0)));
  designed.Repaint();  // the pictures' records read, their drawings started
  double longest = 0;
  const long playsBefore = MetafilePlaysInWindowPaints();
  for (auto _ : state) {
    const auto start = bench::Clock::now();
    designed.Repaint();
    const double seconds = bench::Seconds(start, bench::Clock::now());
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["longest_ms"] = longest * 1000;
  state.counters["plays_in_paint"] = double(MetafilePlaysInWindowPaints() - playsBefore);
}
BENCHMARK(BM_DesignerPaint)->Arg(1)->Arg(6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PictureDrawnWhole(benchmark::State& state) {
  const String emf = costly_metafiles::HugeTextEmf(120, int(state.range(1)));
  const TBytes bytes(emf.begin(), emf.end());
  auto records = TMetafileRecords::Read(bytes);
  const int w = int(state.range(0)), h = w * 2 / 3;
  for (auto _ : state) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const auto cost = records->RenderCosted(p, QRectF(0, 0, w, h), true);
    state.counters["over_bound"] = cost.OverBound;
    state.counters["work_ms"] = cost.Work / 1e6;
    state.counters["bound_ms"] = cost.Bound / 1e6;
  }
}
BENCHMARK(BM_PictureDrawnWhole)->Args({100, 2000})->Args({600, 2000})->Args({600, 200})->Args({600, 50})->Args({1800, 2000})->Args({1800, 200})->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- preview

// A bitmap of 800 x 600 in squares of colour, as a photo stands in a report.
void Photo(TBitmap& B) {
  B.SetPixelFormat(pf32bit);
  B.SetSize(800, 600);
  for (int y = 0; y < 600; y += 20)
    for (int x = 0; x < 800; x += 20) {
      B.Canvas()->Brush()->SetColor(TColor((x * 255 / 800) | ((y * 255 / 600) << 8) | 0x400000));
      B.Canvas()->FillRect(TRect{x, y, x + 20, y + 20});
    }
}

class TPictureReport {
public:
  TPictureReport() {
    auto* band = new TfrxMasterData(AddPreviewedPage(Report));
    band->SetName("MasterData1");
    band->SetBounds(0, 20, 718, 330);
    band->SetRowCount(90);
    auto* memo = new TfrxMemoView(band);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 718, 40);
    memo->SetText("客户名称 [Line] 联系人 地址 电话 传真 电子邮件 开户银行 账号 税号 备注");
    const String ellipses = metafile_samples::ManyEllipsesEmf(20000);
    for (int i = 0; i < 2; ++i) {
      auto* picture = new TfrxPictureView(band);
      picture->SetName("Drawing" + std::to_string(i + 1));
      picture->SetBounds(240 * i, 50, 230, 260);
      LoadPicture(picture, ellipses);
    }
    TBitmap photo;
    Photo(photo);
    auto* bitmap = new TfrxPictureView(band);
    bitmap->SetName("Photo");
    bitmap->SetBounds(490, 50, 228, 170);
    bitmap->Picture()->SetGraphic(&photo);
  }
  TfrxPreviewForm* Window() { return static_cast<TfrxPreviewForm*>(Report.PreviewForm()); }
  bool Show() {
    Report.ShowReport();
    while (!Window() || Window()->Preview()->Preparing() || Window()->Preview()->PageCount() == 0) {
      if (!Window() && !Report.Errors()->Text().empty()) return false;
      Application->HandleMessage();
    }
    Settle();
    return true;
  }
  void CloseAndWaitIdle() {
    if (Window()) Window()->Close();
    Settle();
    while (BackgroundJobsBusy() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  TfrxReport Report{nullptr};
};

void SendKey(QWidget* To, int Key, Qt::KeyboardModifiers Modifiers) {
  QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
  QApplication::sendEvent(To, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Modifiers);
  QApplication::sendEvent(To, &release);
}

// Steps through a preview: each Step(i) from the key to the window having painted, timed in
// wall-clock time and in the window thread's own processor time.
// Where says where the view stands (a scroll position and page): each step must move it.
template <class F, class W>
void MeasureSteps(benchmark::State& state, TWinControl* Area, F Step, W Where) {
  std::vector<double> steps, cpu;
  int still = 0;
  const long playsBefore = MetafilePlaysInWindowPaints();
  const long drawnBefore = DrawingsInWindowPaints(Area->Handle());
  int step = 0;
  for (auto _ : state) {
    const auto start = bench::Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const auto before = Where();
    Step(step++);
    Settle();
    still += Where() == before;
    const double seconds = bench::Seconds(start, bench::Clock::now());
    cpu.push_back(ThreadCpuSeconds() - cpuStart);
    steps.push_back(seconds);
    state.SetIterationTime(seconds);
    // The workers' images arrive between steps, as they do while a user reads.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if (steps.empty()) return;
  // A step that moved nothing measured nothing (the end of the pages aside).
  if (still > int(steps.size()) / 10) state.SkipWithError("the steps did not move the view");
  state.counters["longest_ms"] = *std::max_element(steps.begin(), steps.end()) * 1000;
  auto over100 = [](const std::vector<double>& Times) {
    return double(std::count_if(Times.begin(), Times.end(), [](double s) { return s > 0.1; }));
  };
  state.counters["longest_cpu_ms"] = *std::max_element(cpu.begin(), cpu.end()) * 1000;
  state.counters["over_100ms"] = over100(steps);
  state.counters["cpu_over_100ms"] = over100(cpu);
  state.counters["plays_in_paint"] = double(MetafilePlaysInWindowPaints() - playsBefore);
  state.counters["drawn_in_paint"] = double(DrawingsInWindowPaints(Area->Handle()) - drawnBefore);
}

void BM_PreviewStep(benchmark::State& state) {
  TPictureReport report;
  if (!report.Show()) {
    state.SkipWithError("the report did not run");
    return;
  }
  TfrxPreview* preview = report.Window()->Preview();
  preview->SetZoom(state.range(0) / 100.0);
  Settle();
  QWidget* pages = gui_glue::TAccess::Widget(preview->Workspace());
  MeasureSteps(
      state, preview->Workspace(),
      [&](int Step) {
        const int before = preview->Workspace()->OffsetY();
        SendKey(pages, Qt::Key_PageDown, Step % 10 == 9 ? Qt::ControlModifier : Qt::NoModifier);
        // Past the last page, back to the first.
        if (preview->Workspace()->OffsetY() == before) SendKey(pages, Qt::Key_Home, Qt::ControlModifier);
      },
      [&] { return std::pair(preview->Workspace()->OffsetY(), preview->PageNo()); });
  report.CloseAndWaitIdle();
}
BENCHMARK(BM_PreviewStep)->Arg(100)->Arg(300)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(250);

void BM_PreviewFirstZoomNotch(benchmark::State& state) {
  for (auto _ : state) {
    TPictureReport report;
    if (!report.Show()) {
      state.SkipWithError("the report did not run");
      return;
    }
    QWidget* pages = gui_glue::TAccess::Widget(report.Window()->Preview()->Workspace());
    const QPoint at(pages->width() / 2, pages->height() / 2);
    const auto start = bench::Clock::now();
    QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pages, &wheel);
    Settle();
    state.SetIterationTime(bench::Seconds(start, bench::Clock::now()));
    report.CloseAndWaitIdle();
  }
}
BENCHMARK(BM_PreviewFirstZoomNotch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewClose(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    TPictureReport report;
    if (!report.Show()) {
      state.SkipWithError("the report did not run");
      return;
    }
    report.Window()->Preview()->SetZoom(4);
    Settle();
    const auto start = bench::Clock::now();
    report.Window()->Close();
    Settle();
    const double seconds = bench::Seconds(start, bench::Clock::now());
    if (report.Window()) {
      state.SkipWithError("the window did not close");
      return;
    }
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
    report.CloseAndWaitIdle();
  }
  state.counters["longest_ms"] = longest * 1000;
}
BENCHMARK(BM_PreviewClose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------- the older engine's preview

// The same pages made by the older engine: 30 pages, each with a text, the two EMF pictures
// and the bitmap.
class TLegacyPictureReport {
public:
  TLegacyPictureReport() {
    Report.SetShowProgress(false);
    const String ellipses = metafile_samples::ManyEllipsesEmf(20000);
    TBitmap photo;
    Photo(photo);
    for (int n = 0; n < 30; ++n) {
      TfrPage* page = Report.Pages()->Add();
      auto* title = new TfrBandView;
      title->Name = "ReportTitle" + std::to_string(n + 1);
      title->SetBandType(btReportTitle);
      title->SetViewBounds(0, 10, 760, 350);
      page->AddObject(title);
      auto* memo = new TfrMemoView;
      memo->Name = "Memo" + std::to_string(n + 1);
      memo->SetViewBounds(20, 20, 718, 40);
      memo->Memo.SetText("客户名称 联系人 地址 电话 传真 电子邮件 开户银行 账号 税号 备注");
      page->AddObject(memo);
      for (int i = 0; i < 2; ++i) {
        auto* picture = new TfrPictureView;
        picture->Name = "Drawing" + std::to_string(n * 2 + i + 1);
        picture->SetViewBounds(20 + 240 * i, 70, 230, 260);
        TStringStream in(ellipses);
        in.SetPosition(0);
        picture->Picture->LoadFromStream(&in);
        page->AddObject(picture);
      }
      auto* bitmap = new TfrPictureView;
      bitmap->Name = "Photo" + std::to_string(n + 1);
      bitmap->SetViewBounds(510, 70, 228, 170);
      bitmap->Picture->SetGraphic(&photo);
      page->AddObject(bitmap);
    }
  }
  bool Show(int Percent) {
    if (!Report.PrepareReport()) return false;
    Window = new TfrPreviewForm(nullptr);
    Window->InitForm();
    Window->TakePages(&Report);
    Window->ApplyReportOptions();
    Window->SetBounds(0, 0, 1000, 800);
    Window->Show();
    Settle();
    Window->ShowPages(true);
    Window->SetZoomTag(Percent);
    Settle();
    return true;
  }
  ~TLegacyPictureReport() {
    delete Window;
    Settle();
    while (BackgroundJobsBusy() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  TfrReport Report{nullptr};
  TfrPreviewForm* Window = nullptr;
};

void BM_LegacyPreviewStep(benchmark::State& state) {
  TLegacyPictureReport report;
  if (!report.Show(int(state.range(0)))) {
    state.SkipWithError("the report did not run");
    return;
  }
  QWidget* pages = gui_glue::TAccess::Widget(report.Window->PBox);
  TfrPreviewForm* window = report.Window;
  MeasureSteps(
      state, window->PBox,
      [&](int Step) {
        const int before = window->VScrollBar->Position();
        SendKey(pages, Qt::Key_PageDown, Step % 10 == 9 ? Qt::ControlModifier : Qt::NoModifier);
        // Past the last page, back to the first.
        if (window->VScrollBar->Position() == before) SendKey(pages, Qt::Key_Home, Qt::ControlModifier);
      },
      [&] { return std::pair(window->VScrollBar->Position(), window->CurrentPage); });
}
BENCHMARK(BM_LegacyPreviewStep)->Arg(100)->Arg(300)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(250);

// ---------------------------------------------------------------- the grid's print preview

// 30 pages recorded as the grid printer records them: rows of cell texts and lines, and the
// bitmap on each page.
void RecordGridPages(TPrinterPreview* P) {
  TBitmap photo;
  Photo(photo);
  P->StartDocument();
  for (int n = 0; n < 30; ++n) {
    if (n > 0) P->StartNewPage();
    TCanvas* c = P->GetCanvas();
    c->Font()->SetSize(10);
    for (int row = 0; row < 60; ++row) {
      const int y = 200 + row * 100;
      c->MoveTo(200, y);
      c->LineTo(4600, y);
      for (int col = 0; col < 6; ++col)
        c->TextOut(220 + col * 730, y + 20, "客户 " + std::to_string(n * 60 + row) + " 联系人 地址");
    }
    c->StretchDraw(TRect{3000, 6300, 4600, 6300 + 1200}, &photo);
  }
  P->FinishDocument();
}

void BM_GridPreviewStep(benchmark::State& state) {
  TPrinterPreview* previewer = GetSharedPrinterPreview();
  RecordGridPages(previewer);
  TPreviewFormEh* window = SharedPreviewForm();
  window->SetBounds(0, 0, 1000, 800);
  window->Show();
  TPreviewBox* box = window->PreviewEh1;
  const int mode = state.range(0) == 100 ? pvm100 : state.range(0) == 200 ? pvm200 : pvm500;
  box->SetViewMode(mode);
  box->SetPageIndex(1);
  Settle();
  QWidget* boxWidget = gui_glue::TAccess::Widget(box);
  MeasureSteps(
      state, box->PagePanel(),
      [&](int) {
        // Down the page, then the next page from its top.
        const int before = box->VertScrollBar()->Position();
        SendKey(boxWidget, Qt::Key_PageDown, Qt::NoModifier);
        if (box->VertScrollBar()->Position() != before) return;
        box->SetPageIndex(box->PageIndex() % box->PageCount() + 1);
        box->VertScrollBar()->SetPosition(0);
      },
      [&] { return std::pair(box->VertScrollBar()->Position(), box->PageIndex()); });
  window->Hide();
  Settle();
  while (BackgroundJobsBusy() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}
BENCHMARK(BM_GridPreviewStep)->Arg(100)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(250);

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    constexpr double kAimNs = 100e6;
    for (const char* n : {"1", "6"}) {
      const std::string name = std::string("BM_DesignerPaint/") + n + "/iterations:10/manual_time";
      bench::PrintRatio(std::string("a repaint of the designer's surface with ") + n +
                            " huge-text pictures of 120 KB, against 100 ms",
                        times.Time(name) / kAimNs, 1.0);
      bench::PrintRatio(std::string("the longest such repaint (") + n + " pictures) against 100 ms",
                        times.Counter(name, "longest_ms") * 1e6 / kAimNs, 1.0);
    }
    std::printf("one huge-text picture played whole at the surface's size (a worker's time for it): %.0f ms\n",
                times.Time("BM_PictureDrawnWhole/100/2000/iterations:1") / 1e6);
    auto steps = [&](const std::string& Name, const std::string& Run, const char* Zoom) {
      bench::PrintRatio("the longest step through " + Name + " at " + Zoom + " % against 100 ms",
                        times.Counter(Run, "longest_ms") * 1e6 / kAimNs, 1.0);
      bench::PrintRatio("the window thread's processor time in the longest step through " + Name + " at " + Zoom +
                            " % against 100 ms",
                        times.Counter(Run, "longest_cpu_ms") * 1e6 / kAimNs, 1.0);
      std::printf("steps through %s over 100 ms at %s %%: %.0f of 250 (window thread's time over 100 ms: %.0f; "
                  "texts and pictures its paints drew themselves: %.0f)\n",
                  Name.c_str(), Zoom, times.Counter(Run, "over_100ms"), times.Counter(Run, "cpu_over_100ms"),
                  times.Counter(Run, "drawn_in_paint"));
    };
    for (const char* z : {"100", "300", "400"})
      steps("the older engine's preview", std::string("BM_LegacyPreviewStep/") + z + "/iterations:250/manual_time", z);
    for (const char* z : {"100", "200", "500"})
      steps("the grid's print preview", std::string("BM_GridPreviewStep/") + z + "/iterations:250/manual_time", z);
    for (const char* z : {"100", "300", "400"}) {
      const std::string run = std::string("BM_PreviewStep/") + z + "/iterations:250/manual_time";
      bench::PrintRatio(std::string("a step through the picture report's preview at ") + z + " %, against 100 ms",
                        times.Time(run) / kAimNs, 1.0);
      bench::PrintRatio(std::string("the longest step at ") + z + " % against 100 ms",
                        times.Counter(run, "longest_ms") * 1e6 / kAimNs, 1.0);
      bench::PrintRatio(std::string("the window thread's processor time in the longest step at ") + z + " % against 100 ms",
                        times.Counter(run, "longest_cpu_ms") * 1e6 / kAimNs, 1.0);
      std::printf("steps over 100 ms at %s %%: %.0f of 250\n", z, times.Counter(run, "over_100ms"));
      std::printf("steps whose window thread's processor time passed 100 ms at %s %%: %.0f of 250\n", z,
                  times.Counter(run, "cpu_over_100ms"));
    }
    bench::PrintRatio("the first Ctrl+wheel notch against 100 ms",
                      times.Time("BM_PreviewFirstZoomNotch/iterations:5/manual_time") / kAimNs, 1.0);
    bench::PrintRatio("closing the preview at 400 % while its pages draw, until the window is gone, against 100 ms",
                      times.Time("BM_PreviewClose/iterations:5/manual_time") / kAimNs, 1.0);
    bench::PrintRatio("the longest such close against 100 ms", times.Counter("BM_PreviewClose/iterations:5/manual_time", "longest_ms") * 1e6 / kAimNs,
                      1.0);
  });
}
