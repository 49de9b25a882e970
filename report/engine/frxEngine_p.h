#pragma once
// The engine's run state, seen only by the engine's own files (frxEngine*.cpp) and by tests
// that drive the engine from inside: the header lists, the vertical cell state, the keep
// block, the guards used while a page opens, the page flags and the bands being printed.
// Everything here lives from PrepareRun to FinishRun; outside a run it keeps the last run's
// values and means nothing.
//
// The cursor (CurX, CurY, CurColumn, PageHeight, ...) is published on TfrxCustomEngine, so a
// script may move it; the engine checks its own moves of the cursor where no script runs in
// between (TfrxEngine::CheckBandPlaced, CheckPageOpened, CheckColumnStarted), and those
// checks are asserted in every build: a failure is a fault of the engine, never of a report.
#include "report/engine/frxEngine.h"

#include <utility>
#include <vector>

class TfrxNullBand;
class TfrxXMLItem;

// A band printed again at the top of each new page or column, at X Left.
struct TfrxHeaderListItem {
  TfrxBand* Band = nullptr;
  Extended Left = 0;
  bool AddedWhileKeeping = false;
};

class TfrxHeaderList {
public:
  // Appends; nil bands are kept as items too.
  void Add(TfrxBand* Band, bool AddedWhileKeeping, Extended Left);
  // The first item of the band goes; nothing when there is none.
  void RemoveBand(TfrxBand* Band);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TfrxHeaderListItem& Items(int Index) { return FItems.at(static_cast<std::size_t>(Index)); }

private:
  std::vector<TfrxHeaderListItem> FItems;
};

struct TfrxEngine::TRunState {
  TfrxHeaderList HeaderList;
  std::vector<TfrxBand*> VHeaderList;
  // Object indexes of the horizontal band at which built cells begin a new output page.
  std::vector<int> VPageBreaks;
  // The horizontal band whose vertical cells are being built, else nil.
  TfrxBand* VCellHost = nullptr;
  TfrxReportPage* RunningPage = nullptr;

  // ---- the keep block
  bool Keeping = false;
  TfrxBand* KeepBand = nullptr;
  int KeepPosition = 0;
  TfrxXMLItem* KeepOutlineItem = nullptr;
  bool KeepingFooter = false;
  bool KeepSuspended = false;

  // ---- guards while a page opens
  bool PrintingHeaders = false;
  // A band of the header list that prints again on the next page or column is being printed
  // (everything but the report title, which prints once): it takes no free-space test, as a
  // new page would only print it again.
  bool HeaderRepeats = false;
  bool PrintingSummary = false;
  bool SkipDataHeaders = false;
  TfrxBand* NewPageBand = nullptr;

  // ---- page flags
  bool IsFirstPage = false;
  bool IsLastPage = false;
  bool FirstPageOfPass = false;
  // The next output page opened is the store's FirstPage (set by BeginReportPage).
  bool FirstPageDue = false;

  // X of the first page column (sub-reports shift it).
  Extended ColumnOriginX = 0;
  // The pages of the sub-reports running, outermost first: a page that would show itself, on
  // its own or through other sub-reports, is not run again inside itself.
  std::vector<TfrxReportPage*> SubreportPages;
  // Collects the output of PrintOnParent sub-reports, else nil.
  TfrxNullBand* CaptureBand = nullptr;
  // The band whose objects are being evaluated; AggregateValue answers for it.
  TfrxBand* AggregateBand = nullptr;

  // The bands of the running page found by class, asked for several times per band output;
  // found again when the running page or its object count changes.
  struct TPageBandCache {
    TfrxReportPage* Page = nullptr;
    int ObjectCount = -1;
    std::vector<std::pair<TClass, TfrxBand*>> Bands;
    // The page's bands in page order, listed once: a class asked for afterwards is looked for
    // among them instead of among all the objects on the page.
    std::vector<TfrxBand*> PageBands;
  };
  TPageBandCache PageBands;
  bool DataSetsInUse = false;
  // New columns and pages begun in this run: a band that did not fit is placed after one.
  int Breaks = 0;
};

// What tests reach of the run state, and the steps of a run they drive one at a time.
struct TfrxEngineSeam {
  static TfrxEngine::TRunState& State(TfrxEngine& Engine) { return *Engine.FRun; }
  static bool PrepareRun(TfrxEngine& Engine) { return Engine.PrepareRun(); }
  static void FinishRun(TfrxEngine& Engine) { Engine.FinishRun(); }
  static void PrepareBand(TfrxEngine& Engine, TfrxBand* Band) { Engine.PrepareBand(Band); }
  static void FinishBand(TfrxEngine& Engine, TfrxBand* Band) { Engine.FinishBand(Band); }
  static void BuildShiftTree(TfrxEngine& Engine, TfrxBand* Band) { Engine.BuildShiftTree(Band); }
  static void CheckBandPlaced(TfrxEngine& Engine, Extended Below, Extended Limit, bool Fitted, bool Broke,
                              int BreaksBefore) {
    Engine.CheckBandPlaced(Below, Limit, Fitted, Broke, BreaksBefore);
  }
  static std::vector<TfrxReportComponent*>& ShiftChildren(TfrxEngine& Engine, TfrxReportComponent* Parent) {
    return Engine.ShiftChildren(Parent);
  }
  static TfrxAggregateList* Aggregates(TfrxEngine& Engine) { return Engine.Aggregates(); }
};
