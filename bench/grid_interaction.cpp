// The grid's keys over 100,000 SQLite rows, sent as keyboard events: a typed character that
// only the last record matches (incremental search) against a bare First/Next walk
// upper-casing the same column, and Shift+Ctrl+End selecting every row under row selection
// against the walk collecting the bookmarks (both in every iteration). Goals: the search
// within 2x its walk, the selection within 3x its walk.
#include "BenchDb.h"
#include "BenchQuery.h"
#include "BenchUtil.h"
#include "core/StrUtils.h"
#include "data/ADODB.h"
#include "grid/DBGridEh.h"
#include "gui/Forms.h"
#include "gui/QtGlue_p.h"
#include "gui/Application.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <malloc.h>
#include <filesystem>
#include <memory>

namespace {

constexpr int kRows = 100000;

using bench::Clock;
using bench::Seconds;


struct TScene {
  bench::TBenchDb Db;
  TForm* Form = nullptr;
  TADOQuery* Query = nullptr;
  TDBGridEh* Grid = nullptr;

  explicit TScene(const std::string& DbName)
      : Db(DbName, "name", kRows, [](int i) {
          // Only the last name starts with "z".
          return (i == kRows - 1 ? "z合同" : "合同") + std::to_string(100000 + i);
        }) {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 600, 400);
    bench::TBenchQuery q = bench::NewBenchQuery(Form, Db.ConnectionString(), "select * from pact");
    Query = q.Query;
    auto* source = q.Source;
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 580, 380);
    Grid->SetDataSource(source);
    Grid->SetOptionsEh(Grid->OptionsEh() + dghIncSearch);
    Grid->SetReadOnly(true);  // a column that is not edited is searched by typing
    Query->Open();
    Grid->SetSelectedIndex(1);  // the name column
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  ~TScene() { delete Form; }
};

std::unique_ptr<TScene> GScene, GWalkScene;

TScene& Scene() {
  if (!GScene) GScene = std::make_unique<TScene>("kelm-gridkeys");
  return *GScene;
}

// A scene of its own for the walk timed against Shift+Ctrl+End in the same iterations: the
// walk then meets a grid and a query in the state it meets when timed alone (no selection,
// no row selection), whatever the keys did to the other scene. The keys' scene gets the focus
// back once the walk's form has been shown: without it Shift+Ctrl+End selects nothing.
TScene& WalkScene() {
  if (GWalkScene) return *GWalkScene;
  GWalkScene = std::make_unique<TScene>("kelm-gridkeys-walk");
  TScene& keys = Scene();
  keys.Form->Show();
  keys.Grid->SetFocus();
  Application->ProcessMessages();
  return *GWalkScene;
}

void SendKey(int Key, Qt::KeyboardModifiers Mods, const QString& Text = QString()) {
  QWidget* w = gui_glue::TAccess::Widget(Scene().Grid);
  QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(w, &press);
  Application->ProcessMessages();
  QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(w, &release);
  Application->ProcessMessages();
}

void BM_UpperCaseWalk(benchmark::State& state) {
  TDataSet* ds = Scene().Query;
  TField* name = ds->FieldByName("name");
  for (auto _ : state) {
    ds->First();
    auto t0 = Clock::now();
    int found = 0;
    ds->DisableControls();  // as the search walks: no grid notified per record
    for (ds->First(); !ds->Eof(); ds->Next())
      if (AnsiUpperCase(name->Text()).rfind("Z", 0) == 0) ++found;
    ds->EnableControls();
    state.SetIterationTime(Seconds(t0, Clock::now()));
    if (found != 1) state.SkipWithError("the walk did not find the one record");
  }
}
BENCHMARK(BM_UpperCaseWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IncSearchKey(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state) {
    s.Grid->StopIncSearch();
    s.Query->First();
    auto t0 = Clock::now();
    SendKey(Qt::Key_Z, Qt::NoModifier, "z");
    state.SetIterationTime(Seconds(t0, Clock::now()));
    if (s.Query->RecNo() != kRows) state.SkipWithError("the search did not reach the last record");
  }
  s.Grid->StopIncSearch();
}
BENCHMARK(BM_IncSearchKey)->UseManualTime()->Unit(benchmark::kMillisecond);

// One walk collecting the bookmarks of every row of Ds, timed from its first row; a negative
// number when it missed rows.
double BookmarkWalk(benchmark::State& state, TDataSet* Ds) {
  std::vector<String> marks;
  Ds->First();
  auto t0 = Clock::now();
  Ds->DisableControls();
  for (Ds->First(); !Ds->Eof(); Ds->Next()) marks.push_back(Ds->Bookmark());
  Ds->EnableControls();
  const double seconds = Seconds(t0, Clock::now());
  if (marks.size() == kRows) return seconds;
  state.SkipWithError("the walk missed rows");
  return -1;
}

void BM_BookmarkWalk(benchmark::State& state) {
  TDataSet* ds = Scene().Query;
  for (auto _ : state) {
    const double seconds = BookmarkWalk(state, ds);
    if (seconds < 0) break;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_BookmarkWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

// One Shift+Ctrl+End from record From to the end, timed from the key; a negative number when
// not every row was selected. Counts the rows and the heap the selection holds per row.
double ShiftCtrlEnd(benchmark::State& state, int From) {
  TScene& s = Scene();
  const int expected = kRows - From + 1;
  s.Grid->Selection()->Reset();
  s.Query->SetRecNo(From);
  std::size_t heap = mallinfo2().uordblks;
  auto t0 = Clock::now();
  SendKey(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  const double seconds = Seconds(t0, Clock::now());
  double held = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heap);
  state.counters["rows"] = s.Grid->SelectedRows()->Count();
  state.counters["heap_per_row"] = held / std::max(1, s.Grid->SelectedRows()->Count());
  if (s.Grid->SelectedRows()->Count() == expected) return seconds;
  state.SkipWithError("not every row was selected");
  return -1;
}

// From record Arg to the end; the heap the selection holds per selected row shows that it
// grows linearly (the same per row for 50,000 and 100,000 rows).
void BM_ShiftCtrlEnd(benchmark::State& state) {
  TScene& s = Scene();
  s.Grid->SetOptions(s.Grid->Options() + dgMultiSelect + dgRowSelect);
  for (auto _ : state) {
    const double seconds = ShiftCtrlEnd(state, static_cast<int>(state.range(0)));
    if (seconds < 0) break;
    state.SetIterationTime(seconds);
  }
  s.Grid->Selection()->Reset();
  s.Grid->SetOptions(s.Grid->Options() - dgMultiSelect - dgRowSelect);
}
BENCHMARK(BM_ShiftCtrlEnd)->Arg(1)->Arg(kRows / 2 + 1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Shift+Ctrl+End over every row against the walk collecting the bookmarks, both in every
// iteration (bench::MeasurePair), the walk on a scene of its own. The selection is let go
// after each run, untimed: 100,000 selected rows left in the heap slow the walk that follows
// to twice its time alone.
void BM_ShiftCtrlEndAgainstWalk(benchmark::State& state) {
  TScene& s = Scene();
  TDataSet* walked = WalkScene().Query;
  s.Grid->SetOptions(s.Grid->Options() + dgMultiSelect + dgRowSelect);
  auto keys = [&state, &s] {
    const double seconds = ShiftCtrlEnd(state, 1);
    s.Grid->Selection()->Reset();
    return seconds;
  };
  bench::MeasurePair(state, keys, [&state, walked] { return BookmarkWalk(state, walked); });
  s.Grid->Selection()->Reset();
  s.Grid->SetOptions(s.Grid->Options() - dgMultiSelect - dgRowSelect);
}
BENCHMARK(BM_ShiftCtrlEndAgainstWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    struct {
      const char *Ours, *Base, *What;
      double Goal;
    } ratios[] = {{"BM_IncSearchKey/manual_time", "BM_UpperCaseWalk/manual_time", "search key against the walk", 2}};
    for (auto& r : ratios) bench::PrintRatio(r.What, times.Ratio(r.Ours, r.Base), r.Goal);
    bench::PrintTimeRatio(times, "BM_ShiftCtrlEndAgainstWalk", "Shift+Ctrl+End against the walk", 3);
  });
  GWalkScene.reset();
  GScene.reset();
  DoneApplication();
  return rc;
}
