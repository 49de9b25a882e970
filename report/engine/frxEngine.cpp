// The engine's run: preparing and finishing a run, the wiring of each page's bands, the shift
// tree of a band, the dialog pages, the passes and the run of each report page.
//
// The walk of a field's value from its data set to a glyph on a PDF page:
//  1. When the report compiles its script, each text object cuts its text at its bracketed
//     expressions once (TfrxCustomMemoView::BindExpressions): `[Customers."Name"]` becomes a
//     binding that holds the data set Customers and the field name (TfrxBoundExpression).
//  2. The data-band loop (frxEngineBands.cpp) stands the data set on a record and shows the
//     band; PrepareBand has each object fetch its data: the text object has the report
//     evaluate the binding (TfrxReport::Calc), which takes the field's Variant from the data
//     set (TfrxDataSet::GetValue), and puts the value's text, under the object's display
//     format, between the literal pieces of its text (FormatValue).
//  3. The text object measures that text (TfrxDrawText, at 600 dpi); the band stretches.
//  4. OutputBand adds the band to the prepared-pages store (TfrxPreviewPages::AddObject): each
//     object becomes an element of the store's XML document, its attributes the object's
//     differences from its source copy; the text is the "u" attribute.
//  5. Printing (TfrxPreviewPages::Print) builds each page again from its elements (GetPage:
//     each element is read into a new object of its class), and DrawPage has every text object
//     lay its text out again and draw it glyph by glyph on the printer's canvas.
//  6. The printer records each sheet as a metafile (the drawing calls themselves) and the PDF
//     device plays the sheet into the PDF writer, which writes the glyphs into the file.
// Steps 4 and 5 turn every object into text and back within one process: that is the form of
// the store, which keeps a page as the text that the .fp3 file and the swap file hold and
// builds objects from it to draw them. Nothing else on the walk turns an object into text and
// back.
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
#include "report/common/frxKind.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/Format.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "report/binding/frxAggregate.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/engine/frxShiftTree.h"
#include "report/model/frxView.h"

namespace {

bool IsKind(TfrxComponent* C, TClass Class) { return C && C->InheritsFrom(Class); }

// Positions compared to two decimals: -10 before -5, and 0.004 apart counts as equal.
long long PositionKey(Extended Value) { return std::llround(Value * 100); }

TfrxDataSet* BandDataSet(TfrxBand* Band) {
  auto* data = KindOf<TfrxDataBand>(Band);
  return data ? data->DataSet() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- header list

void TfrxHeaderList::Add(TfrxBand* Band, bool AddedWhileKeeping, Extended Left) {
  FItems.push_back(TfrxHeaderListItem{Band, Left, AddedWhileKeeping});
}

void TfrxHeaderList::RemoveBand(TfrxBand* Band) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->Band == Band) {
      FItems.erase(it);
      return;
    }
}

// ---------------------------------------------------------------- engine

namespace {
// Every report runs on this engine.
[[maybe_unused]] const bool kEngineFactorySet =
    (EngineFactory = [](TfrxReport* R) -> std::unique_ptr<TfrxCustomEngine> { return std::make_unique<TfrxEngine>(R); },
     true);
}  // namespace

KELM_PUBLISH(TfrxEngine) {}

// A band's tree as BuildShiftTree saw it, kept while an object's list may still be asked for.
struct TfrxEngine::TShiftTrees {
  struct TBuilt {
    explicit TBuilt(std::vector<TfrxShiftBox> Boxes) : Tree(std::move(Boxes)) {}
    TfrxShiftTree Tree;
    std::vector<TfrxReportComponent*> Objects;  // in the tree's order; the band's stand-in first
  };
  struct TPending {
    std::shared_ptr<TBuilt> Built;
    int Index;
  };
  std::unordered_map<TfrxReportComponent*, TPending> Pending;
};

TfrxEngine::TfrxEngine(TfrxReport* AReport)
    : TfrxCustomEngine(AReport),
      FRun(std::make_unique<TRunState>()),
      FAggregates(std::make_unique<TfrxAggregateList>(AReport)),
      FShiftTrees(std::make_unique<TShiftTrees>()) {}

TfrxEngine::~TfrxEngine() = default;

TfrxPreviewPages* TfrxEngine::Store() const { return static_cast<TfrxPreviewPages*>(PreviewPages()); }

Variant TfrxEngine::AggregateValue(const String& Name, const String& Expression, TfrxBand* Band, int Flags) {
  // Only data bands feed totals: a call that names another band matches nothing.
  auto* data = KindOf<TfrxDataBand>(Band);
  if (Band && !data) return Null();
  return FAggregates->AggregateLookup(FRun->AggregateBand, CurVColumn(), Flags, data, Expression, Name);
}

void TfrxEngine::AddError(const String& Key, TfrxBand* Band) {
  String text = ReportResources()->TextOf(Key);
  if (text.empty()) text = Key;
  // A text with a place for the name takes it there; otherwise the name follows a blank.
  if (text.find("%s") != String::npos)
    text = Format(text, {Band->Name()});
  else
    text += " " + Band->Name();
  Report()->Errors()->Add(text);
}

// ---- the run

bool TfrxEngine::BuildReport() {
  TfrxReport* report = Report();
  if (!PrepareRun()) {
    FinishRun();
    return false;
  }
  return TryFinally(
      [&]() -> bool {
        return TryFinally(
            [&]() -> bool {
              report->DataSets()->BeginUseAll();
              FRun->DataSetsInUse = true;
              report->RunScriptEvent(report, report->OnStartReport());
              if (!RunDialogPages()) return false;
              for (int i = 0; i < report->CountPages(); ++i)
                if (auto* page = KindOf<TfrxReportPage>(report->PageAt(i))) {
                  Store()->AddSourcePage(page);
                  FAggregates->AddPageAggregates(page);
                }
              report->ProgressBegin(ptRunning);
              // The progress ends however the passes end; its events may raise in turn.
              TryFinally(
                  [&] {
                    SetFinalPass(!DoublePass());
                    SetTotalPages(0);
                    Store()->BeginPass();
                    RunPass();
                    if (DoublePass()) {
                      SetTotalPages(Store()->Count());
                      Store()->ClearFirstPass();
                      FAggregates->ResetAll();
                      SetFinalPass(true);
                      RunPass();
                    }
                  },
                  [&] { report->ProgressEnd(ptRunning); });
              return true;
            },
            [&] { report->RunScriptEvent(report, report->OnStopReport()); });
      },
      [&] { FinishRun(); });
}

bool TfrxEngine::PrepareRun() {
  TfrxReport* report = Report();
  Store()->Initialize();
  FAggregates->Clear();
  FRun->PageBands = TRunState::TPageBandCache{};
  TDateTime now = Now();
  SetStartDate(std::floor(now));
  SetStartTime(now - std::floor(now));
  SetRunning(true);
  FRun->Keeping = false;
  FRun->KeepBand = nullptr;
  FRun->KeepSuspended = false;
  SetCurVColumn(0);
  FRun->CaptureBand = nullptr;
  FRun->NewPageBand = nullptr;
  FRun->PrintingHeaders = FRun->PrintingSummary = FRun->SkipDataHeaders = false;

  std::vector<TfrxReportPage*> pages;
  for (int i = 0; i < report->CountPages(); ++i)
    if (auto* page = KindOf<TfrxReportPage>(report->PageAt(i))) pages.push_back(page);
  for (TfrxReportPage* page : pages) {
    FRun->RunningPage = page;
    WirePageBands(page, false);
    WirePageBands(page, true);
  }

  TStrings* errors = report->Errors();
  for (TfrxReportPage* page : pages) {
    if (report->DataSet() && report->DataSet() == page->DataSet()) {
      errors->Add(ReportResources()->TextOf("exSameDataSetReportPage"));
      break;
    }
    for (TfrxComponent* c : page->MasterBands()) {
      TfrxDataSet* ds = BandDataSet(static_cast<TfrxBand*>(c));
      if (!ds) continue;
      if (ds == report->DataSet()) {
        errors->Add(ReportResources()->TextOf("exSameDataSetReportBand"));
        break;
      }
      if (ds == page->DataSet()) {
        errors->Add(ReportResources()->TextOf("exSameDataSetPageBand"));
        break;
      }
    }
  }
  return errors->Count() == 0;
}

void TfrxEngine::FinishRun() {
  // Only a run that began using its data sets ends using them: a run stopped by the wiring
  // never began.
  if (FRun->DataSetsInUse) Report()->DataSets()->EndUseAll();
  FRun->DataSetsInUse = false;
  Store()->Finish();
  SetRunning(false);
}

// ---- wiring

void TfrxEngine::WirePageBands(TfrxReportPage* Page, bool Vertical) {
  Page->ArrangeAlignedChildren();
  (Vertical ? Page->VMasterBands() : Page->MasterBands()).clear();

  // The page's bands, found in one pass: the page may hold any number of other objects.
  std::vector<TfrxBand*> pageBands;
  for (int i = 0; i < Page->ObjectCount(); ++i)
    if (auto* b = KindOf<TfrxBand>(Page->Objects(i))) pageBands.push_back(b);

  std::vector<TfrxBand*> vbands;
  if (!Vertical)
    for (TfrxBand* b : pageBands)
      if (b->Vertical()) vbands.push_back(b);

  std::vector<TfrxBand*> bands;
  for (TfrxBand* band : pageBands) {
    if (band->Vertical() != Vertical) continue;
    bands.push_back(band);
    BuildShiftTree(band);
    band->SubBands().clear();
    band->LinkedHeader = band->LinkedFooter = band->LinkedGroup = nullptr;
    band->HasVCells = false;
    if (auto* data = KindOf<TfrxDataBand>(band); data && !data->DataSet() && data->RowCount() > 0) {
      data->SetDataSet(data->RowCounterDataSet());
      data->RowCounterDataSet()->BeginUse();
    }
    if (!Vertical && !KindOf<TfrxOverlay>(band) && !vbands.empty()) {
      // Views that lie within a vertical band's extent become its cells.
      for (int k = 0; k < band->ObjectCount();) {
        auto* view = KindOf<TfrxView>(band->Objects(k));
        TfrxBand* host = nullptr;
        if (view)
          for (TfrxBand* v : vbands)
            if (view->Left() >= v->Left() - 0.0001 && view->Left() + view->Width() <= v->Left() + v->Width() + 0.0001) {
              host = v;
              break;
            }
        if (!host) {
          ++k;
          continue;
        }
        view->SetParent(host);
        view->OriginalBand = band;
        view->SetLeft(view->Left() - host->Left());
        band->HasVCells = true;
      }
    }
  }

  std::vector<TfrxBand*> L;
  for (TfrxBand* b : bands) {
    int kind = b->KindIndex();
    if (kind >= 4 && kind <= 13) L.push_back(b);
  }
  std::stable_sort(L.begin(), L.end(), [Vertical](TfrxBand* A, TfrxBand* B) {
    return Vertical ? PositionKey(A->Left()) < PositionKey(B->Left()) : PositionKey(A->Top()) < PositionKey(B->Top());
  });
  auto compact = [&L] { L.erase(std::remove(L.begin(), L.end(), nullptr), L.end()); };
  const TClass groupHeader = TfrxGroupHeader::StaticClass(), groupFooter = TfrxGroupFooter::StaticClass();
  const TClass dataBand = TfrxDataBand::StaticClass();

  // Group header chains and their data bands.
  for (std::size_t i = 0; i < L.size();) {
    if (!IsKind(L[i], groupHeader)) {
      ++i;
      continue;
    }
    TfrxBand* g = L[i];
    std::size_t j = i;
    while (j < L.size() && IsKind(L[j], groupHeader)) g->SubBands().push_back(L[j++]);
    std::size_t k = j;
    while (k < L.size() && !IsKind(L[k], dataBand)) ++k;
    if (k < L.size())
      L[k]->LinkedGroup = g;
    else
      AddError("enUnconnGroup", g);
    i = j;
  }
  // Group footers match the nearest open group header before them, like parentheses.
  for (std::size_t i = 0; i < L.size(); ++i) {
    if (!IsKind(L[i], groupFooter)) continue;
    for (std::size_t k = i; k-- > 0;)
      if (IsKind(L[k], groupHeader)) {
        L[k]->LinkedFooter = L[i];
        L[k] = L[i] = nullptr;
        break;
      }
  }
  for (TfrxBand*& b : L) {
    if (IsKind(b, groupHeader)) b = nullptr;
    if (IsKind(b, groupFooter)) {
      AddError("enUnconnGFooter", b);
      b = nullptr;
    }
  }
  compact();

  // Data headers and footers.
  const TClass header = TfrxHeader::StaticClass(), footer = TfrxFooter::StaticClass();
  for (std::size_t i = 0; i < L.size(); ++i) {
    if (!IsKind(L[i], dataBand)) continue;
    if (i > 0 && IsKind(L[i - 1], header)) {
      L[i]->LinkedHeader = L[i - 1];
      L[i - 1] = nullptr;
    }
    if (i + 1 < L.size() && IsKind(L[i + 1], footer)) {
      L[i]->LinkedFooter = L[i + 1];
      L[i + 1] = nullptr;
    }
  }
  compact();
  for (TfrxBand*& b : L)
    if (IsKind(b, header) || IsKind(b, footer)) {
      AddError("enUnconnHeader", b);
      b = nullptr;
    }
  compact();

  // Masters and their details, one nesting level at a time.
  std::vector<TfrxComponent*>& masters = Vertical ? Page->VMasterBands() : Page->MasterBands();
  auto collect = [&L](auto& self, TfrxBand* Owner, std::size_t Pos) -> std::size_t {
    int level = Owner->KindIndex();
    while (Pos < L.size()) {
      TfrxBand* e = L[Pos];
      if (!e) {
        ++Pos;
        continue;
      }
      int kind = e->KindIndex();
      if (kind <= level) break;
      if (kind == level + 1 && level < 11) {
        if (BandDataSet(e)) Owner->SubBands().push_back(e);
        L[Pos] = nullptr;
        Pos = self(self, e, Pos + 1);
      } else {
        ++Pos;
      }
    }
    return Pos;
  };
  const TClass master = TfrxMasterData::StaticClass();
  for (std::size_t i = 0; i < L.size(); ++i) {
    if (!L[i] || !IsKind(L[i], master)) continue;
    TfrxBand* m = L[i];
    if (BandDataSet(m)) masters.push_back(m);
    L[i] = nullptr;
    collect(collect, m, i + 1);
  }
  compact();
  for (TfrxBand* b : L) AddError("enBandPos", b);
}

void TfrxEngine::BuildShiftTree(TfrxBand* Band) {
  if (!Band->ShiftList().empty()) return;
  // Ordered by top, ties in list order. Every object is read once, in list order (its key and
  // box); the sort and the placing then work on those in a few blocks of memory instead of
  // reaching into the objects in sorted order (a page's own objects can number a hundred
  // thousand).
  std::vector<TfrxReportComponent*> listed;
  std::vector<TfrxShiftBox> listedBoxes;
  std::vector<std::pair<long long, std::uint32_t>> keyed;  // (key, place in listed)
  listed.reserve(static_cast<std::size_t>(Band->ObjectCount()));
  listedBoxes.reserve(listed.capacity());
  keyed.reserve(listed.capacity());
  for (int i = 0; i < Band->ObjectCount(); ++i)
    if (auto* o = KindOf<TfrxReportComponent>(Band->Objects(i))) {
      keyed.emplace_back(PositionKey(o->Top()), static_cast<std::uint32_t>(listed.size()));
      listed.push_back(o);
      listedBoxes.push_back({o->Left(), o->Top(), o->Width(), o->Height()});
    }
  std::sort(keyed.begin(), keyed.end());  // the places break ties: stable
  std::vector<TfrxReportComponent*> objects;
  objects.reserve(keyed.size() + 1);
  objects.push_back(nullptr);
  // A stand-in above everything, as wide as the band: its children are the band's own.
  std::vector<TfrxShiftBox> boxes;
  boxes.reserve(keyed.size() + 1);
  boxes.push_back({0, -2, Band->Width(), 1});
  std::vector<int> sortedAt(listed.size());
  for (const auto& [key, at] : keyed) {
    sortedAt[at] = static_cast<int>(objects.size());
    objects.push_back(listed[at]);
    boxes.push_back(listedBoxes[at]);
  }
  auto built = std::make_shared<TShiftTrees::TBuilt>(std::move(boxes));
  // Room made at once for a band with many objects; a table big enough is left as it is.
  if (const std::size_t need = FShiftTrees->Pending.size() + objects.size(); need > FShiftTrees->Pending.bucket_count())
    FShiftTrees->Pending.reserve(need);
  for (std::size_t at = 0; at < listed.size(); ++at) {
    listed[at]->ShiftList().clear();
    FShiftTrees->Pending[listed[at]] = {built, sortedAt[at]};
  }
  for (int k : built->Tree.Children(0)) Band->ShiftList().push_back(objects[k]);
  built->Objects = std::move(objects);
}

std::vector<TfrxReportComponent*>& TfrxEngine::ShiftChildren(TfrxReportComponent* Parent) {
  std::vector<TfrxReportComponent*>& list = Parent->ShiftList();
  auto it = FShiftTrees->Pending.find(Parent);
  if (it == FShiftTrees->Pending.end()) return list;
  TShiftTrees::TPending pending = std::move(it->second);
  FShiftTrees->Pending.erase(it);
  TShiftTrees::TBuilt& built = *pending.Built;
  assert(built.Objects[pending.Index] == Parent && list.empty());
  for (int k : built.Tree.Children(pending.Index)) list.push_back(built.Objects[k]);
  return list;
}

bool TfrxEngine::RunDialogPages() {
  TfrxReport* report = Report();
  if (!Trim(report->OnRunDialogs()).empty()) {
    Variant params = VarArrayOf({Variant(true)});
    report->RunScriptEventWithParams(report->OnRunDialogs(), params);
    return params.GetElement({0}).AsBoolean();
  }
  for (int i = 0; i < report->CountPages(); ++i) {
    auto* page = KindOf<TfrxDialogPage>(report->PageAt(i));
    if (!page || !page->Visible()) continue;
    page->Form()->SetBorderStyle(page->BorderStyle());
    if (page->Form()->ControlCount() == 0) continue;
    if (OnRunDialogPage)
      OnRunDialogPage(page);
    else
      page->ShowModal();
    if (page->ModalResult() == mrCancel) return false;
  }
  return true;
}

void TfrxEngine::RunPass() {
  FRun->FirstPageOfPass = true;
  TfrxReport* report = Report();
  if (TfrxDataSet* ds = report->DataSet()) {
    ds->First();
    while (!ds->Eof() && !report->Terminated()) {
      RunAllPages();
      ds->Next();
    }
  } else {
    RunAllPages();
  }
}

void TfrxEngine::RunAllPages() {
  TfrxReport* report = Report();
  for (int i = 0; i < report->CountPages(); ++i) {
    auto* page = KindOf<TfrxReportPage>(report->PageAt(i));
    if (!page) continue;
    FRun->RunningPage = page;
    if (!page->SubreportOwner() && page->Visible()) RunPage(page);
    if (report->Terminated()) break;
    FRun->FirstPageOfPass = false;
  }
}

void TfrxEngine::RunPage(TfrxReportPage* Page) {
  // A sub-report's page only runs its bands, inside the page that shows it: that page's
  // footers, columns and new pages stay in force.
  if (Page->SubreportOwner()) {
    std::vector<TfrxReportPage*>& running = FRun->SubreportPages;
    if (std::find(running.begin(), running.end(), Page) != running.end()) return;
    running.push_back(Page);
    TScopeExit done([&] { running.pop_back(); });
    RunBands(Page);
    return;
  }
  TfrxReport* report = Report();
  FRun->KeepSuspended = true;
  report->RunScriptEvent(Page, Page->OnBeforePrint());
  if (TfrxDataSet* ds = Page->DataSet()) {
    ds->First();
    while (!ds->Eof() && !report->Terminated()) {
      RunPageOnce(Page);
      ds->Next();
    }
  } else {
    RunPageOnce(Page);
  }
  report->RunScriptEvent(Page, Page->OnAfterPrint());
}

void TfrxEngine::RunPageOnce(TfrxReportPage* Page) {
  TfrxReport* report = Report();
  if (!HasDetailData(Page, report->EngineOptions()->PrintIfEmpty())) return;
  BeginReportPage();

  // The objects placed on the page itself print once, listed by a band as big as the page.
  {
    TfrxNullBand holder(nullptr);
    holder.SetBounds(0, 0, PageWidth(), PageHeight());
    std::vector<TfrxComponent*> own;
    for (int i = 0; i < Page->ObjectCount(); ++i)
      if (!KindOf<TfrxBand>(Page->Objects(i))) own.push_back(Page->Objects(i));
    if (!own.empty()) {
      Extended y = CurY();
      holder.ListObjects(own);
      TScopeExit release([&] {
        holder.UnlistObjects();
        SetCurY(y);
      });
      holder.ArrangeAlignedChildren();
      ShowBand(&holder);
    }
  }

  if (report->OnManualBuild.Assigned())
    report->OnManualBuild(Page);
  else if (!Trim(Page->OnManualBuild()).empty())
    report->RunScriptEvent(Page, Page->OnManualBuild());
  else
    RunBands(Page);

  FRun->IsLastPage = true;
  FinishPage();
  FRun->IsLastPage = false;
}

bool TfrxEngine::HasDetailData(TfrxComponent* PageOrBand, bool Force) {
  if (Force) return true;
  std::vector<TfrxComponent*> list;
  bool isBand = false;
  if (auto* page = KindOf<TfrxReportPage>(PageOrBand)) {
    list = page->MasterBands();
  } else if (auto* band = KindOf<TfrxBand>(PageOrBand)) {
    isBand = true;
    list.assign(band->SubBands().begin(), band->SubBands().end());
  }
  if (list.empty()) return isBand;
  TfrxReport* report = Report();
  for (TfrxComponent* c : list) {
    auto* data = KindOf<TfrxDataBand>(c);
    TfrxDataSet* ds = data ? data->DataSet() : nullptr;
    if (!ds) continue;
    report->RunScriptEvent(data, data->OnMasterDetail());
    ds->First();
    while (!ds->Eof()) {
      if (HasDetailData(data, data->PrintIfDetailEmpty())) return true;
      ds->Next();
    }
  }
  return false;
}

void TfrxEngine::PageAdded() { Report()->ProgressStep(ptRunning, Store()->Count()); }
