// The grid's find dialog: "Find" over "<全部>" (three columns) in a grid over 100,000 SQLite
// rows for a text only the last record holds, against a bare First/Next walk upper-casing
// the same display texts; and Enter on ">50000" typed in the amount's filter cell (an OnApplyFilter
// reopening the query with the value bound, two footer sums recalculated, the grid painted)
// against that statement through bare SQLite with a walk summing the amount, walked in the same
// iterations. Goals: within 2x
// the walk, within 3x the bare statement. And the name's filter-row drop-down listing the distinct
// names of 100,000 rows, opened: goal 0.5 s.
#include "BenchDb.h"
#include "BenchNames.h"
#include "BenchQuery.h"
#include "BenchUtil.h"
#include "core/StrUtils.h"
#include "data/ADODB.h"
#include "grid/DBGridEhFilterEdit.h"
#include "grid/DBGridEhFindDlg.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "grid/DBGridEhAux.h"
#include "grid/DBGridEhColumn.h"
#include "grid/DBGridEhColumnParts.h"
#include "grid/DBGridEhLink.h"
#include "grid/DBSumLst.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100000;

using bench::Clock;
using bench::Seconds;

String NameOf(int i) { return (i == kRows - 1 ? "zh合同" : "合同") + std::to_string(100000 + i); }

struct TFindScene {
  bench::TBenchDb Db{"kelm-gridfind", "name", kRows, NameOf};
  TForm* Form = nullptr;
  TADOQuery* Query = nullptr;
  TDBGridEh* Grid = nullptr;

  TFindScene() {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 500, 300);
    bench::TBenchQuery q = bench::NewBenchQuery(Form, Db.ConnectionString(), "select id, name, amount from pact");
    Query = q.Query;
    auto* source = q.Source;
    Query->Open();
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 260);
    for (const char* f : {"id", "name", "amount"}) Grid->Columns()->AddColumn()->SetFieldName(f);
    Grid->SetDataSource(source);
    Form->Show();
    Application->ProcessMessages();
  }
  ~TFindScene() {
    delete DBGridEhFindDlg();
    delete Form;
  }
};

std::unique_ptr<TFindScene> GFind;

TFindScene& Find() {
  if (!GFind) GFind = std::make_unique<TFindScene>();
  return *GFind;
}

const String kWanted = "ZH合同" + std::to_string(100000 + kRows - 1);

void BM_UpperCaseWalk(benchmark::State& state) {
  TDataSet* ds = Find().Query;
  TField* fields[] = {ds->FieldByName("id"), ds->FieldByName("name"), ds->FieldByName("amount")};
  for (auto _ : state) {
    auto t0 = Clock::now();
    int found = 0;
    {
      TControlsHold hold(ds);
      for (ds->First(); !ds->Eof() && !found; ds->Next())
        for (TField* f : fields)
          if (AnsiUpperCase(f->DisplayText()).find(kWanted) != String::npos) {
            found = ds->RecNo();
            break;
          }
    }
    state.SetIterationTime(Seconds(t0, Clock::now()));
    if (found != kRows) state.SkipWithError("the walk did not find the last record");
  }
}
BENCHMARK(BM_UpperCaseWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindAllColumns(benchmark::State& state) {
  TFindScene& s = Find();
  TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
  dlg->Execute(s.Grid, kWanted, {}, false);
  Application->ProcessMessages();
  dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->Count() - 1);  // <全部>
  bool lower = false;
  for (auto _ : state) {
    // A changed text makes "全部" start from the first record again.
    dlg->cbText->SetEditTextEh(lower ? AnsiLowerCase(kWanted) : kWanted);
    lower = !lower;
    s.Query->Last();
    auto t0 = Clock::now();
    bool found = dlg->FindNext(false);
    state.SetIterationTime(Seconds(t0, Clock::now()));
    if (!found || s.Query->RecNo() != kRows) state.SkipWithError("the search missed the record");
  }
  dlg->Hide();
}
BENCHMARK(BM_FindAllColumns)->UseManualTime()->Unit(benchmark::kMillisecond);

// ================================================================ applying a filter

constexpr const char* kAll = "select id, name, amount from pact";
constexpr const char* kFiltered = "select id, name, amount from pact where amount > :amount";

struct TFilterScene {
  bench::TBenchDb Db{"kelm-gridfilter", "name", kRows, NameOf};
  TForm* Form = nullptr;
  TADOQuery* Query = nullptr;
  TDBGridEh* Grid = nullptr;
  TColumnEh* Amount = nullptr;
  std::unique_ptr<TBitmap> Target;

  TFilterScene() {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 500, 400);
    bench::TBenchQuery q = bench::NewBenchQuery(Form, Db.ConnectionString(), kAll);
    Query = q.Query;
    auto* source = q.Source;
    Query->Open();
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 360);
    TColumnEh* id = Grid->Columns()->AddColumn();
    id->SetFieldName("id");
    Grid->Columns()->AddColumn()->SetFieldName("name");
    Amount = Grid->Columns()->AddColumn();
    Amount->SetFieldName("amount");
    Amount->SetDisplayFormat("#,##0.00");
    id->Footer()->SetValueType(fvtSum);
    Amount->Footer()->SetValueType(fvtSum);
    Grid->SetFooterRowCount(1);
    Grid->SumList()->SetActive(true);
    Grid->STFilter()->SetVisible(true);
    Grid->SetDataSource(source);
    // The condition's operand is bound, never written into the statement.
    Grid->OnApplyFilter = TNotifyEvent::Lambda([this](TObject*) {
      const TSTFilterExpressionEh& e = Amount->STFilter()->Expression();
      Query->Close();
      Query->SQL()->SetText(e.Operator1 == foGreaterThan ? kFiltered : kAll);
      if (e.Operator1 == foGreaterThan) Query->Parameters()->ParamByName("amount")->SetValue(e.Operand1);
      Query->Open();
    });
    Form->Show();
    Application->ProcessMessages();
    Target = std::make_unique<TBitmap>();
    Target->SetSize(Grid->Width(), Grid->Height());
  }
  ~TFilterScene() { delete Form; }
  String DbFile() const {
    String s = Db.ConnectionString();  // "Data Source=<file>;"
    return s.substr(s.find('=') + 1, s.size() - s.find('=') - 2);
  }
};

std::unique_ptr<TFilterScene> GFilter;

TFilterScene& Filter() {
  if (!GFilter) GFilter = std::make_unique<TFilterScene>();
  return *GFilter;
}

// Sum of the amounts above 50000: i * 1.5 for every i with i * 1.5 > 50000.
double ExpectedSum() {
  double sum = 0;
  for (int i = 0; i < kRows; ++i)
    if (i * 1.5 > 50000) sum += i * 1.5;
  return sum;
}

// The bare statement's walk, summing the amounts; its seconds.
double BareFilteredWalk(sqlite3* Db, double& Sum) {
  auto t0 = Clock::now();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(Db, "select id, name, amount from pact where amount > ?", -1, &s, nullptr);
  sqlite3_bind_double(s, 1, 50000);
  double sum = 0;
  while (sqlite3_step(s) == SQLITE_ROW) sum += sqlite3_column_double(s, 2);
  sqlite3_finalize(s);
  const double seconds = Seconds(t0, Clock::now());
  Sum = sum;
  return seconds;
}

// Enter in the amount's filter cell, as the user presses it, to the grid painted.
void PressEnter(TWinControl* Editor) {
  Editor->Perform(WM_KEYDOWN, VK_RETURN, 0);
  Editor->Perform(WM_CHAR, 13, 0);
  Editor->Perform(WM_KEYUP, VK_RETURN, 0);
}

// The bare statement is walked in the same iterations (bench::MeasurePair), so both sides of
// the ratio meet the same load of the machine.
void BM_ApplyAmountFilter(benchmark::State& state) {
  TFilterScene& s = Filter();
  const double expected = ExpectedSum();
  s.Grid->OpenFilterEditor(s.Amount->Index());
  TInplaceFilterEditEh* editor = s.Grid->FilterEditor();
  if (!editor || !s.Grid->FilterEditorShown()) {
    state.SkipWithError("the filter row's editor did not open");
    return;
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(s.DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  auto ours = [&] {
    editor->SetEditTextEh("");
    PressEnter(editor);
    editor->SetEditTextEh(">50000");  // typed before the measured key
    auto t0 = Clock::now();
    PressEnter(editor);
    s.Grid->PaintTo(s.Target->Canvas(), 0, 0);
    const double seconds = Seconds(t0, Clock::now());
    TDBSum* sum = s.Amount->Footer()->SumItem();
    if (sum && sum->ResultValue().ToDouble() == expected) return seconds;
    state.SkipWithError("the footer does not sum the filtered rows");
    return -1.0;
  };
  auto bare = [&] {
    double sum = 0;
    const double seconds = BareFilteredWalk(db, sum);
    if (sum == expected) return seconds;
    state.SkipWithError("the bare walk summed the wrong rows");
    return -1.0;
  };
  bench::MeasurePair(state, ours, bare);
  sqlite3_close(db);
}
BENCHMARK(BM_ApplyAmountFilter)->UseManualTime()->Unit(benchmark::kMillisecond);

// ================================================================ the filter row's list

// 100,000 distinct names.
String DistinctName(int i) {
  static const std::vector<String> names = bench::ChineseNames(kRows, 135, true);
  return names[static_cast<std::size_t>(i)];
}

// A grid of a few rows whose name column lists, in its filter row's drop-down, the distinct
// names of a table of 100,000 (its filter's list source), as a user opens it: the editor on the
// name's filter cell, then the drop-down.
struct TFilterListScene {
  static bench::TBenchDb& Db() {
    static bench::TBenchDb db{"kelm-filterlist", "name", kRows, DistinctName};
    return db;
  }
  TForm* Form = nullptr;
  TDBGridEh* Grid = nullptr;
  TColumnEh* Name = nullptr;

  TFilterListScene() {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 500, 400);
    bench::TBenchQuery rows = bench::NewBenchQuery(Form, Db().ConnectionString(), "select id, name from pact where id <= 30");
    rows.Query->Open();
    bench::TBenchQuery values = bench::NewBenchQuery(Form, Db().ConnectionString(), "select name from pact");
    values.Query->Open();
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 360);
    Grid->Columns()->AddColumn()->SetFieldName("id");
    Name = Grid->Columns()->AddColumn();
    Name->SetFieldName("name");
    Name->STFilter()->SetListSource(values.Source);
    Grid->STFilter()->SetVisible(true);
    Grid->SetDataSource(rows.Source);
    Form->Show();
    Application->ProcessMessages();
    Grid->OpenFilterEditor(Name->Index());
  }
  ~TFilterListScene() { delete Form; }
};

// The drop-down opened on a fresh grid each time (the list is made at its first opening), to
// the list shown with every name and the special choices after them.
void BM_FilterListOpens(benchmark::State& state) {
  for (auto _ : state) {
    TFilterListScene scene;
    TInplaceFilterEditEh* editor = scene.Grid->FilterEditor();
    if (!editor || !scene.Grid->FilterEditorShown()) {
      state.SkipWithError("the filter row's editor did not open");
      return;
    }
    const auto t0 = Clock::now();
    editor->OpenDropDown();
    Application->ProcessMessages();
    state.SetIterationTime(Seconds(t0, Clock::now()));
    if (!editor->ListVisible() || editor->Items()->Count() != kRows + 4) {
      state.SkipWithError("the list did not open with every name");
      return;
    }
    const String first = editor->Items()->Strings(0), last = editor->Items()->Strings(kRows - 1);
    if (AnsiCompareText(first, last) >= 0) {
      state.SkipWithError("the names are not in order");
      return;
    }
  }
}
BENCHMARK(BM_FilterListOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    bench::PrintRatioRows(times, {{"find over all columns against the upper-casing walk",
                                   "BM_FindAllColumns/manual_time", "BM_UpperCaseWalk/manual_time", 2.0}});
    bench::PrintTimeRatio(times, "BM_ApplyAmountFilter", "applying the amount filter to its paint against the bare statement", 3.0);
    const double open = times.Time("BM_FilterListOpens/iterations:5/manual_time");
    if (open > 0) std::printf("the filter row's list of 100,000 distinct values opens in  %.3f s (goal 0.5 s)\n", open * 1e-9);
  });
  GFind.reset();
  GFilter.reset();
  DoneApplication();
  return rc;
}
