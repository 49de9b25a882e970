// The designer's report tree (rebuilt after every change) on a report of 2,000 objects
// (20 bands of 99 memos on one page) against filling a plain tree view with the same names,
// nesting and images.
#include "BenchUtil.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/TreeView.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/designer/window/frxReportTree.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// The least designer that can own a report tree: its overrides do nothing and AskExpression
// returns false, so they add no work of a real window to a rebuild.
class TBenchDesigner : public TfrxCustomDesigner {
public:
  explicit TBenchDesigner(TfrxReport* R) : TfrxCustomDesigner(nullptr, R) {}
  void CurrentCodeLines(TStrings*) override {}
  bool AskExpression(String&) override { return false; }
  void DropSelection() override {}
  void RebuildPageTabs(int) override {}
  void RefreshFromReport() override {}
  void RefreshDataTree() override {}
  void RepaintPage() override {}
};

struct TBenchReport {
  TfrxReport Report{nullptr};
  TfrxReportPage* Page;
  TBenchReport() {
    Page = new TfrxReportPage(&Report);
    Page->SetName("Page1");
    for (int b = 0; b < 20; ++b) {
      auto* band = new TfrxMasterData(Page);
      band->SetName("MasterData" + std::to_string(b + 1));
      for (int m = 0; m < 99; ++m) new TfrxMemoView(band);
      // Numbers run on across the bands, which keeps the names unique: b = 0, m = 0 gives Memo1,
      // and b = 19, m = 98 gives 19 * 99 + 98 + 1, Memo1980.
      for (int m = 0; m < 99; ++m) band->Objects(m)->SetName("Memo" + std::to_string(b * 99 + m + 1));
    }
  }
};

void BM_RebuildTree(benchmark::State& state) {
  TBenchReport r;
  TBenchDesigner d(&r.Report);
  auto* tree = new TfrxReportTreeForm(&d);
  tree->InitForm();
  tree->Show();
  d.SelectedObjects().assign(1, r.Page->Objects(19)->Objects(98));  // the last memo
  for (auto _ : state) {
    tree->RebuildTree();
    benchmark::DoNotOptimize(tree->Tree->Items()->Count());
  }
  state.counters["nodes"] = tree->Tree->Items()->Count();
}
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMillisecond);

// The same nodes straight into a tree view: what a hand-written window would do.
void AddPlain(TTreeView* View, TTreeNode* Parent, TfrxComponent* Object, TfrxComponent* Wanted, TTreeNode*& Found) {
  // Works depth first: a node is added before its children, which then hang under it in list
  // order. Found is written only when Object is Wanted, so the caller has to start it at null.
  TTreeNode* node = View->Items()->AddChildObject(Parent, Object->Name(), Object);
  // Taking the image from the report tree's own function keeps the icons of both sides equal.
  const int image = TfrxReportTreeForm::ImageOf(Object);
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
  if (Object == Wanted) Found = node;
  for (int i = 0; i < Object->ObjectCount(); ++i) AddPlain(View, node, Object->Objects(i), Wanted, Found);
}

void BM_PlainTreeView(benchmark::State& state) {
  TBenchReport r;
  // Declared after the report and so destroyed before it, because the view's nodes hold pointers
  // to the report's objects.
  TForm form(nullptr);
  auto* view = new TTreeView(&form);
  view->SetParent(&form);
  view->SetAlign(alClient);
  view->SetImages(ReportResources()->ToolImages());
  form.SetBounds(0, 0, 179, 319);  // the report tree's size
  form.Show();
  TfrxComponent* last = r.Page->Objects(19)->Objects(98);
  for (auto _ : state) {
    // Filling and expanding inside one update keeps the view from refreshing for each of the 2,002
    // nodes: the report, the page, 20 bands and 1,980 memos.
    view->Items()->BeginUpdate();
    view->Items()->Clear();
    TTreeNode* found = nullptr;
    AddPlain(view, nullptr, &r.Report, last, found);
    view->FullExpand();
    view->Items()->EndUpdate();
    // Clear has removed the previous round's nodes, so selection and scroll position are set again
    // from the node found in this round.
    view->SetSelected(found);
    view->SetTopItem(found);
    benchmark::DoNotOptimize(view->Items()->Count());
  }
}
BENCHMARK(BM_PlainTreeView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    // The two sides are looked up by benchmark name, so renaming either function means changing
    // its string here.
    bench::PrintRatioRows(times, {
        {"report tree of 2,000 objects against a plain tree view of the same nodes", "BM_RebuildTree",
         "BM_PlainTreeView", 1.5},
    });
  });
}
