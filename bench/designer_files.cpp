// The designer window's file commands on a report of 2,000 objects (40 bands of 49 memos plus
// their page): Save (the code into the report, the date stamp, the write beside the target and
// the rename, the recent-file menu and a fresh undo snapshot) against the report's own
// SaveToFile, and opening the file from the recent list (the kept copy for a failed load, the
// load and the window refreshed from the report) against the report's own LoadFromFile; both
// sides of each timed in every iteration.
#include "BenchUtil.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"
#include "gui/ActnList.h"
#include "gui/Application.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

String Folder() {
  static String folder = [] {
    String tmpl = GetTempDir() + "kelm-bench-files-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    return tmpl + "/";
  }();
  return folder;
}

void FillReport(TfrxReport* Report) {
  auto* page = new TfrxReportPage(Report);
  page->SetParent(Report);
  page->SetName("Page1");
  for (int b = 0; b < 40; ++b) {
    auto* band = new TfrxMasterData(page);
    band->SetParent(page);
    band->SetName("MasterData" + IntToStr(b + 1));
    band->SetTop(b * 60);
    band->SetHeight(50);
    for (int m = 0; m < 49; ++m) {
      auto* memo = new TfrxMemoView(band);
      memo->SetParent(band);
      memo->SetName("Memo" + IntToStr(b * 49 + m + 1));
      memo->SetBounds(m * 14, 0, 14, 18);
      memo->Memo()->SetText("[Customers.\"Name\"] " + IntToStr(m));
    }
  }
}

// A shown designer window over the report, its settings in the bench's folder.
struct TBenchWindow {
  TfrxReport Report{nullptr};
  TfrxDesignerForm* Window = nullptr;
  TBenchWindow() {
    Report.SetIniFile(Folder() + "designer.ini");
    FillReport(&Report);
    Report.SetFileName(Folder() + "window.fr3");
    Window = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, &Report, false));
    Window->Show();
    Application->ProcessMessages();
  }
  ~TBenchWindow() { delete Window; }
};

// Each of ours is timed with its peer in the same iterations (bench::MeasurePair), so both
// sides of a ratio meet the same load of the machine.
void BM_SaveCmd(benchmark::State& state) {
  TBenchWindow w;
  TfrxReport report(nullptr);
  FillReport(&report);
  auto save = [&] {
    w.Window->FlagModified(true);
    const bench::Clock::time_point start = bench::Clock::now();
    w.Window->SaveCmd->Execute();
    const double seconds = bench::Seconds(start, bench::Clock::now());
    if (!w.Window->Modified()) return seconds;
    state.SkipWithError("not saved");
    return -1.0;
  };
  auto plain = [&] {
    report.SaveToFile(Folder() + "plain.fr3");
    return true;
  };
  bench::MeasurePair(state, save, plain);
}
BENCHMARK(BM_SaveCmd)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenReport(benchmark::State& state) {
  TBenchWindow w;
  w.Report.SaveToFile(Folder() + "open.fr3");
  TfrxReport source(nullptr);
  FillReport(&source);
  source.SaveToFile(Folder() + "load.fr3");
  TfrxReport report(nullptr);
  auto open = [&] {
    w.Window->OpenReport(Folder() + "open.fr3", false);
    if (w.Report.FileName() == Folder() + "open.fr3") return true;
    state.SkipWithError("not opened");
    return false;
  };
  auto load = [&] {
    report.LoadFromFile(Folder() + "load.fr3");
    return true;
  };
  bench::MeasurePair(state, open, load);
}
BENCHMARK(BM_OpenReport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
  InitApplication(argc, argv);
  int result = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    bench::PrintTimeRatio(times, "BM_SaveCmd", "Save command against SaveToFile, 2,000 objects", 1.2);
    bench::PrintTimeRatio(times, "BM_OpenReport", "opening a report in the designer against LoadFromFile, 2,000 objects", 1.5);
  });
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return result;
}
