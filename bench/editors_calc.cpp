// The calculator and the calculator editor:
// (a) PaintTo of the popup calculator of a calculator editor into a bitmap, against PaintTo of
//     the grid's calculator at the same size;
// (b) Text written and read 10,000 times on each of 16 calculator editors (the legacy
//     dialogs' path), against 16 platform edits.
// Prints each ratio with its goal.
#include "BenchUtil.h"

#include "editors/cxCalc.h"
#include "grid/CalculatorEh.h"
#include "gui/Application.h"
#include "gui/Edit.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------- (a) painting

struct TPaintSetup {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
  TcxCalcEdit* Edit = nullptr;
  TCalculatorEh* Grid = nullptr;
  TBitmap Bmp;
  TPaintSetup() {
    Edit = new TcxCalcEdit(Form.get());
    Edit->SetParent(Form.get());
    Form->SetBounds(0, 0, 600, 400);
    Form->Show();
    TcxPopupCalculator* calc = Edit->Calculator();
    calc->SetParent(Form.get());
    calc->SetBounds(0, 40, 200, 130);
    calc->SetVisible(true);
    Grid = new TCalculatorEh(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetBounds(250, 40, calc->Width(), calc->Height());
    Grid->SetVisible(true);
    Application->ProcessMessages();
    Bmp.SetSize(calc->Width(), calc->Height());
  }
};

// Made on first use and freed before the application ends.
std::unique_ptr<TPaintSetup> gPaint;
TPaintSetup& Paint() {
  if (!gPaint) gPaint = std::make_unique<TPaintSetup>();
  return *gPaint;
}

void BM_PopupCalculatorPaintTo(benchmark::State& state) {
  TPaintSetup& s = Paint();
  for (auto _ : state) {
    s.Edit->Calculator()->PaintTo(s.Bmp.Canvas(), 0, 0);
    benchmark::DoNotOptimize(s.Bmp.ScanLine(0));
  }
}
BENCHMARK(BM_PopupCalculatorPaintTo)->Unit(benchmark::kMicrosecond);

void BM_GridCalculatorPaintTo(benchmark::State& state) {
  TPaintSetup& s = Paint();
  for (auto _ : state) {
    s.Grid->PaintTo(s.Bmp.Canvas(), 0, 0);
    benchmark::DoNotOptimize(s.Bmp.ScanLine(0));
  }
}
BENCHMARK(BM_GridCalculatorPaintTo)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- (b) Text

constexpr int kEditors = 16, kRounds = 10000;

// Editors of one kind on a form of their own, shown.
template <class E> struct TEditForm {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
  std::vector<E*> Edits;
  TEditForm() {
    for (int i = 0; i < kEditors; ++i) {
      auto* e = new E(Form.get());
      e->SetParent(Form.get());
      e->SetBounds(10, 10 + 25 * i, 120, 21);
      Edits.push_back(e);
    }
    Form->Show();
  }
  // Writes amounts as the dialogs' save and load do and reads them back; the seconds it took.
  // The events the previous run posted are handled first, untimed: the application's queue is
  // shared, and left to grow it slows whichever editors run next.
  double WriteAndRead() {
    static const char* const kAmounts[] = {"1234.5", "0", "-17.25", "2500000"};
    Application->ProcessMessages();
    const bench::Clock::time_point start = bench::Clock::now();
    std::size_t total = 0;
    for (E* e : Edits)
      for (int i = 0; i < kRounds; ++i) {
        e->SetText(kAmounts[i & 3]);
        total += e->Text().size();
      }
    const double seconds = bench::Seconds(start, bench::Clock::now());
    benchmark::DoNotOptimize(total);
    return seconds;
  }
};

// The platform edits alone, in a loop of their own: shows what the pairing costs them.
void BM_PlatformEditText(benchmark::State& state) {
  TEditForm<TEdit> edits;
  for (auto _ : state) state.SetIterationTime(edits.WriteAndRead());
}
BENCHMARK(BM_PlatformEditText)->UseManualTime()->Unit(benchmark::kMillisecond);

// The calculator editors against the platform edits, each kind on its own form, both in every
// iteration (bench::MeasurePair). An iteration takes about half a second, so each repetition
// runs for two seconds of our side's time: the ratio of a handful of iterations swings.
void BM_CalcEditText(benchmark::State& state) {
  TEditForm<TcxCalcEdit> calc;
  TEditForm<TEdit> platform;
  bench::MeasurePair(state, [&calc] { return calc.WriteAndRead(); }, [&platform] { return platform.WriteAndRead(); });
}
BENCHMARK(BM_CalcEditText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintRatioRows(times, {
        {"popup calculator PaintTo against the grid's calculator", "BM_PopupCalculatorPaintTo",
         "BM_GridCalculatorPaintTo", 2},
    });
    bench::PrintTimeRatio(times, "BM_CalcEditText", "16 calculator editors' Text written and read against 16 platform edits", 2);
  });
  gPaint.reset();
  DoneApplication();
  return rc;
}
