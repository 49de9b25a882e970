// Drop-down editors against the platform's own:
// (a) 200 cycles of a combo box with 1,000 items: F4, the popup shown, Escape, closed;
//     against the platform combo box with the same items dropped down and closed 200 times;
// (b) the combo list's preferred size over 1,000 items, every item measured (the widths are
//     kept between openings until the items change), against bare
//     QFontMetrics::horizontalAdvance of the same texts.
// Prints each ratio with its goal.
#include "BenchText.h"
#include "BenchUtil.h"

#include "editors/cxComboBox.h"
#include "gui/Application.h"
#include "gui/ComboBox.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/QtBridge_p.h"
#include "gui/WinUser.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kItems = 1000, kCycles = 200;

std::vector<String> ItemTexts() {
  static const char* const kWords[] = {"合同", "工程", "付款", "计划", "发票", "客户", "项目", "金额"};
  std::vector<String> texts;
  for (int i = 0; i < kItems; ++i)
    texts.push_back(String(kWords[i % 8]) + " " + std::to_string(i * 7919 % 100000) + String(kWords[(i / 8) % 8]));
  return texts;
}

struct TBenchForm {
  std::unique_ptr<TForm> Form{new TForm(nullptr)};
  TBenchForm() {
    Form->SetBounds(40, 40, 400, 300);
    Form->Show();
    Application->ProcessMessages();
  }
};

void Pump() {
  Application->ProcessMessages();
  Application->ProcessMessages();
}

// ---------------------------------------------------------------- (a) open and close

// Our combo box's F4/Escape cycles against the platform combo box dropped down and closed as
// often, each on a form of its own, both timed in every iteration.
void BM_ComboBoxCycles(benchmark::State& state) {
  TBenchForm f;
  auto* cb = new TcxComboBox(f.Form.get());
  cb->SetParent(f.Form.get());
  cb->SetBounds(10, 10, 200, 21);
  for (const String& s : ItemTexts()) cb->Properties()->Items()->Add(s);
  TBenchForm pf;
  auto* pcb = new TComboBox(pf.Form.get());
  pcb->SetParent(pf.Form.get());
  pcb->SetBounds(10, 10, 200, 21);
  for (const String& s : ItemTexts()) pcb->Items()->Add(s);
  auto ours = [&] {
    cb->SetFocus();
    Pump();
    for (int i = 0; i < kCycles; ++i) {
      cb->Perform(WM_KEYDOWN, VK_F4, 0);
      Pump();
      if (!cb->IsPopupOpen()) {
        state.SkipWithError("the popup did not open");
        return false;
      }
      cb->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
      Pump();
    }
    return true;
  };
  auto platform = [&] {
    pcb->SetFocus();
    Pump();
    for (int i = 0; i < kCycles; ++i) {
      pcb->SetDroppedDown(true);
      Pump();
      pcb->SetDroppedDown(false);
      Pump();
    }
    return true;
  };
  bench::MeasurePair(state, ours, platform);
}
BENCHMARK(BM_ComboBoxCycles)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (b) preferred list size

void BM_ListPreferredSizeWith(benchmark::State& state, bool Cold) {
  TBenchForm f;
  auto* cb = new TcxComboBox(f.Form.get());
  cb->SetParent(f.Form.get());
  cb->SetBounds(10, 10, 200, 21);
  for (const String& s : ItemTexts()) cb->Properties()->Items()->Add(s);
  cb->SetFocus();
  cb->SetPopupOpen(true);  // the list exists from the first opening
  Pump();
  cb->SetPopupOpen(false);
  TcxComboBoxLookupData* data = cb->ComboLookupData();
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    TSize s{0, 0};
    data->ItemsChanged();  // every item measured, as after a change of the items
    data->GetListPreferredSize(600, 800, s);
    benchmark::DoNotOptimize(s);
  }
}
void BM_ListPreferredSize(benchmark::State& state) { BM_ListPreferredSizeWith(state, false); }
void BM_ListPreferredSizeCold(benchmark::State& state) { BM_ListPreferredSizeWith(state, true); }
BENCHMARK(BM_ListPreferredSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPreferredSizeCold)->Unit(benchmark::kMicrosecond);

// The font the combo's list measures its items in, realised as the list's canvas realises it:
// the very QFont, so both sides measure the same glyphs.
QFont ListFont() {
  TBenchForm f;
  auto* cb = new TcxComboBox(f.Form.get());
  cb->SetParent(f.Form.get());
  cb->SetBounds(10, 10, 200, 21);
  cb->Properties()->Items()->Add("x");
  cb->SetFocus();
  cb->SetPopupOpen(true);
  Pump();
  TBitmap b;
  b.SetSize(1, 1);
  if (TcxComboBoxListBox* list = cb->ListBox()) b.Canvas()->Font()->Assign(list->Font());
  cb->SetPopupOpen(false);
  b.Canvas()->RequiredState({csHandleValid, csFontValid});
  return CurrentFace(b.Canvas()->Handle()).Font;
}

void BM_BareItemAdvances(benchmark::State& state) {
  const QFontMetrics fm(ListFont());
  std::vector<QString> texts;
  for (const String& t : ItemTexts()) texts.push_back(QString::fromUtf8(t.data(), qsizetype(t.size())));
  for (auto _ : state) {
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, fm.horizontalAdvance(t));
    benchmark::DoNotOptimize(widest);
  }
}
BENCHMARK(BM_BareItemAdvances)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintTimeRatio(times, "BM_ComboBoxCycles", "combo box F4/Escape cycles against the platform combo box", 3);
    bench::PrintRatioRows(times, {
        {"combo list preferred size against bare horizontalAdvance", "BM_ListPreferredSize", "BM_BareItemAdvances", 2},
        {"combo list preferred size against bare horizontalAdvance, no text kept between iterations", "BM_ListPreferredSizeCold",
         "BM_BareItemAdvances", 2},
    });
  });
  DoneApplication();
  return rc;
}
