// In-cell editing: Tab through 2,000 cells with the editor always shown against the same Tabs
// without an editor; the distinct-value list of a field over 100,000 rows against the same
// walk into a std::set. Both sides of each are timed in every iteration. Prints the ratios
// (the goal: within 2x each).
#include "BenchUtil.h"
#include "grid/DBGridEh.h"
#include "grid/ToolCtrlsEh.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "data/MemDataSet.h"
#include "core/SysUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

namespace {

// A text column with 5,000 distinct values, Chinese and Latin, in no order.
struct TTable {
  TComponent Owner{nullptr};
  TMemDataSet* DS = nullptr;

  explicit TTable(int Rows) {
    DS = new TMemDataSet(&Owner);
    DS->FieldDefs()->Add("City", ftString, 20);
    DS->FieldDefs()->Add("Qty", ftInteger);
    for (int i = 0; i < Rows; ++i) {
      int k = (i * 7919) % 5000;
      String city = (k % 2 ? "城市" : "City") + IntToStr(k);
      DS->AddRow({Variant(city), Variant(i)});
    }
    DS->Open();
  }
};

TTable& Table(int Rows) {
  static std::map<int, std::unique_ptr<TTable>> tables;
  auto& t = tables[Rows];
  if (!t) t = std::make_unique<TTable>(Rows);
  return *t;
}

// The distinct-value list reloaded, against the walk into a std::set, both in every iteration.
void BM_DistinctValueList(benchmark::State& state) {
  TDataSet* ds = Table(static_cast<int>(state.range(0))).DS;
  TField* f = ds->FieldByName("City");
  TDatasetFieldValueListEh list;
  list.SetSourceDataSet(ds);
  list.SetSourceField("City");
  auto ours = [&] {
    list.Reload();
    if (list.ValueList()->Count() == 5000) return true;
    state.SkipWithError("wrong count");
    return false;
  };
  auto walk = [&] {
    std::set<String> values;
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) values.insert(f->AsString());
    ds->EnableControls();
    benchmark::DoNotOptimize(values);
    if (values.size() == 5000) return true;
    state.SkipWithError("wrong count");
    return false;
  };
  bench::MeasurePair(state, ours, walk);
}
BENCHMARK(BM_DistinctValueList)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A shown grid of five text and number columns over 500 records: 2,000 Tabs cross 400 of
// them, so both runs scroll the same way and never reach the end (where Down would append).
struct TTabScene {
  TForm* Form = nullptr;
  TDBGridEh* Grid = nullptr;
  TMemDataSet* DS = nullptr;

  TTabScene() {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 600, 400);
    DS = new TMemDataSet(Form);
    DS->FieldDefs()->Add("Code", ftString, 10);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->FieldDefs()->Add("Qty", ftInteger);
    DS->FieldDefs()->Add("Amount", ftFloat);
    DS->FieldDefs()->Add("City", ftString, 10);
    for (int i = 0; i < 500; ++i)
      DS->AddRow({Variant("C" + IntToStr(i)), Variant("名称" + IntToStr(i)), Variant(i), Variant(i * 1.5),
                  Variant(String(i % 2 ? "北京" : "上海"))});
    auto* source = new TDataSource(Form);
    source->SetDataSet(DS);
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 580, 380);
    for (const char* name : {"Code", "Name", "Qty", "Amount", "City"}) Grid->Columns()->AddColumn()->SetFieldName(name);
    Grid->SetDataSource(source);
    DS->Open();
    Grid->DataLink()->SetBufferCount(8);
    Grid->SetRowCount(9);
    // One text line per row, as the layout pass sizes them: no cell wraps.
    Grid->SetDefaultRowHeight(18);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  ~TTabScene() { delete Form; }
};

constexpr int kTabs = 2000;

// One side of the comparison: a scene with its editor always shown, or with editing off.
class TTabSide {
public:
  explicit TTabSide(bool WithEditor) : FWithEditor(WithEditor) {
    TDBGridOptions options = FScene.Grid->Options();
    if (WithEditor) options += TDBGridOptions{dgAlwaysShowEditor};
    else options -= TDBGridOptions{dgEditing, dgAlwaysShowEditor};
    FScene.Grid->SetOptions(options);
    if (WithEditor) FScene.Grid->ShowEditor();
    Application->ProcessMessages();
  }

  // Back to the first cell, the grid (or its editor) focused; not timed.
  void Rewind() {
    TCustomGrid* g = FScene.Grid;
    FScene.DS->First();
    g->SetCol(g->FixedCols());
    g->SetFocus();
    if (FWithEditor) FScene.Grid->ShowEditor();
    Application->ProcessMessages();
  }

  // The timed Tabs; nullptr, or what went wrong.
  const char* Tabs() {
    TCustomGrid* g = FScene.Grid;
    int moves = 0;
    for (int i = 0; i < kTabs; ++i) {
      TWinControl* target = g;
      if (g->InplaceEditor() && g->InplaceEditor()->Focused()) target = g->InplaceEditor();
      int col = g->Col();
      target->Perform(WM_KEYDOWN, VK_TAB, 0);
      moves += g->Col() != col;
    }
    return moves == 0                                                                        ? "Tab moved nothing"
           : FScene.DS->RecNo() != 401                                                      ? "the Tabs did not cross 400 records"
           : FWithEditor && !(g->InplaceEditor() && g->InplaceEditor()->Visible()) ? "no editor"
                                                                                            : nullptr;
  }

private:
  TTabScene FScene;
  bool FWithEditor;
};

// Both sides in every iteration (bench::MeasurePair), each on its own form; only the Tabs are
// timed.
void BM_TabWithEditor(benchmark::State& state) {
  TTabSide with(true), without(false);
  auto side = [&state](TTabSide& Side) {
    return [&state, &Side] {
      Side.Rewind();
      const bench::Clock::time_point start = bench::Clock::now();
      const char* error = Side.Tabs();
      const double seconds = bench::Seconds(start, bench::Clock::now());
      if (!error) return seconds;
      state.SkipWithError(error);
      return -1.0;
    };
  };
  bench::MeasurePair(state, side(with), side(without));
}
BENCHMARK(BM_TabWithEditor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    bench::PrintTimeRatio(times, "BM_TabWithEditor", "Tab through 2,000 cells with the editor against without", 2.0);
    bench::PrintRatio("distinct values of 100,000 rows against a walk into a std::set",
                      times.Counter("BM_DistinctValueList/100000/manual_time", "time_ratio"), 2.0);
  });
  DoneApplication();
  return rc;
}
