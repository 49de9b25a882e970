// The designer's undo buffer and clipboard on a report of 500 objects (10 bands of 49 memos):
// 1,000 changes, each leaving a snapshot, then 1,000 undo commands (each reading the snapshot
// before and keeping the current one for redo), against 1,000 plain saves and 1,000 plain loads
// of the same report; and copy and paste of every object against the serializer's attribute
// text and object-from-text on the same objects (both pairs timed in the same iterations, each
// side on a report of its own); and the object
// inspector showing one memo (its rows built and painted) against building its rows alone.
#include "BenchUtil.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Clipbrd.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/designer/inspector/frxInsp.h"
#include "gui/ExtCtrls.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/designtime/frxPropertyList.h"
#include "report/serialize/frxXMLSerializer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kChanges = 1000;

// The designer window's handling of a change: a snapshot, and nothing left to redo.
class TBenchDesigner : public TfrxCustomDesigner {
public:
  explicit TBenchDesigner(TfrxReport* R) : TfrxCustomDesigner(nullptr, R) {}
  TfrxUndoBuffer Undo;
  void FlagModified(bool Value) override {
    TfrxCustomDesigner::FlagModified(Value);
    if (!Value) return;
    Undo.AddUndo(Report());
    Undo.ClearRedo();
  }
  // The designer's undo command on a page: every change was snapshotted as it was flagged, so
  // the last snapshot is the current state and goes to the redo list as it is.
  void UndoCommand() { Undo.UndoToRedo(Report()); }
  void CurrentCodeLines(TStrings*) override {}
  bool AskExpression(String&) override { return false; }
  void DropSelection() override { SelectedObjects().clear(); }
  void RebuildPageTabs(int) override {}
  void RefreshFromReport() override {}
  void RefreshDataTree() override {}
  void RepaintPage() override {}
};

struct TBenchReport {
  TfrxReport Report{nullptr};
  TfrxReportPage* Page;
  std::vector<TfrxComponent*> All;
  TBenchReport() {
    Page = new TfrxReportPage(&Report);
    Page->SetName("Page1");
    for (int b = 0; b < 10; ++b) {
      auto* band = new TfrxMasterData(Page);
      band->SetName("MasterData" + std::to_string(b + 1));
      band->SetTop(b * 60);
      band->SetHeight(50);
      All.push_back(band);
      for (int m = 0; m < 49; ++m) {
        auto* memo = new TfrxMemoView(band);
        memo->SetName("Memo" + std::to_string(b * 49 + m + 1));
        memo->SetLeft(m * 14);
        memo->SetWidth(14);
        memo->SetHeight(18);
        memo->SetText("[Customers.\"Name\"] " + std::to_string(m));
        All.push_back(memo);
      }
    }
  }
};

double gSnapshotBytes = 0;

// 1,000 changes and 1,000 undos on a report made for the run.
bool ChangesAndUndos() {
  TBenchReport r;
  TBenchDesigner d(&r.Report);
  d.Undo.AddUndo(&r.Report);
  for (int i = 0; i < kChanges; ++i) {
    // Objects are looked up again: an undo reads a new report.
    static_cast<TfrxComponent*>(r.Report.FindObject("Memo1"))->SetLeft(i);
    d.FlagModified(true);
  }
  gSnapshotBytes = static_cast<double>(d.Undo.Size());
  for (int i = 0; i < kChanges; ++i) d.UndoCommand();
  benchmark::DoNotOptimize(d.Undo.RedoCount());
  return true;
}

// 1,000 saves and 1,000 loads on a report made for the run.
bool PlainSavesAndLoads() {
  TBenchReport r;
  TMemoryStream s;
  for (int i = 0; i < kChanges; ++i) {
    static_cast<TfrxComponent*>(r.Report.FindObject("Memo1"))->SetLeft(i);
    s.SetSize(0);
    r.Report.SaveToStream(&s, true, false);
  }
  for (int i = 0; i < kChanges; ++i) {
    s.SetPosition(0);
    r.Report.LoadFromStream(&s);
  }
  benchmark::DoNotOptimize(s.Size());
  return true;
}

// Both in every iteration (bench::MeasurePair), each on a report of its own.
void BM_UndoBufferChangesAndUndos(benchmark::State& state) {
  bench::MeasurePair(state, ChangesAndUndos, PlainSavesAndLoads);
  state.counters["snapshot_bytes"] = gSnapshotBytes;
}
BENCHMARK(BM_UndoBufferChangesAndUndos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The saves and loads on their own, to show what the turns cost them.
void BM_PlainSavesAndLoads(benchmark::State& state) {
  for (auto _ : state) PlainSavesAndLoads();
}
BENCHMARK(BM_PlainSavesAndLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

// Copy and paste of every object of a report of its own; deleting the pasted objects is not
// timed.
struct TCopyPaste {
  TBenchReport R;
  TBenchDesigner D{&R.Report};
  TfrxClipboard Clip{&D};
  TCopyPaste() { D.ChangePage(R.Page); }
  double Run() {
    const bench::Clock::time_point start = bench::Clock::now();
    D.SelectedObjects().assign(R.All.begin(), R.All.end());
    Clip.Copy();
    D.Objects().clear();
    Clip.Paste();
    const double seconds = bench::Seconds(start, bench::Clock::now());
    std::vector<TfrxComponent*> placed = D.SelectedObjects();
    for (TfrxComponent* o : placed) delete o;
    return seconds;
  }
};

// The attribute text and the object from text of every object of a report of its own;
// deleting the objects made is not timed.
struct TAttributesAndObjects {
  TBenchReport R;
  double Run() {
    const bench::Clock::time_point start = bench::Clock::now();
    TfrxXMLSerializer s(nullptr);
    s.SetOwner(&R.Report);
    std::vector<TfrxComponent*> made;
    for (TfrxComponent* c : R.All) {
      String text = c->ClassName() + s.PropsToAttributes(c, String());
      made.push_back(s.ObjectFromText(&R.Report, text));
    }
    const double seconds = bench::Seconds(start, bench::Clock::now());
    for (TfrxComponent* c : made) delete c;
    return seconds;
  }
};

// Both in every iteration (bench::MeasurePair), each on a report of its own.
void BM_CopyPasteAll(benchmark::State& state) {
  TCopyPaste ours;
  TAttributesAndObjects serializer;
  bench::MeasurePair(state, [&ours] { return ours.Run(); }, [&serializer] { return serializer.Run(); });
}
BENCHMARK(BM_CopyPasteAll)->UseManualTime()->Unit(benchmark::kMillisecond);

// The serializer on its own, to show what the turns cost it.
void BM_AttributesAndObjectFromText(benchmark::State& state) {
  TAttributesAndObjects serializer;
  for (auto _ : state) {
    const double seconds = serializer.Run();
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_AttributesAndObjectFromText)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InspectOneMemo(benchmark::State& state) {
  TBenchReport r;
  auto* d = new TBenchDesigner(&r.Report);
  auto* insp = new TfrxObjectInspector(d);
  insp->Show();
  // Two memos in turn: the inspector keeps the rows of an unchanged selection, and each
  // round here must build them as a newly selected memo does.
  std::vector<TObject*> selection;
  bool second = false;
  for (auto _ : state) {
    selection.assign(1, r.All[second ? 2 : 1]);
    second = !second;
    insp->InspectSelection(&selection);
    insp->PB->Repaint();
  }
  delete d;
}
BENCHMARK(BM_InspectOneMemo)->Unit(benchmark::kMicrosecond);

void BM_BuildCommonPropertyList(benchmark::State& state) {
  TBenchReport r;
  TBenchDesigner d(&r.Report);
  std::vector<TObject*> selection{r.All[1]};
  for (auto _ : state) benchmark::DoNotOptimize(BuildCommonPropertyList(selection, &d));
}
BENCHMARK(BM_BuildCommonPropertyList)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  RegisterDesignerEditors();
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\nsnapshots of 1,000 changes hold %.0f bytes\n", gSnapshotBytes);
    bench::PrintTimeRatio(times, "BM_UndoBufferChangesAndUndos", "1,000 changes and 1,000 undos against 1,000 saves and 1,000 loads",
                          1.3);
    bench::PrintTimeRatio(times, "BM_CopyPasteAll", "copy and paste of 500 objects against attribute text and object from text", 2.0);
    bench::PrintRatioRows(times, {
        {"inspecting one memo with its paint against building its property list", "BM_InspectOneMemo",
         "BM_BuildCommonPropertyList", 2.0},
    });
  });
}
