#pragma once
// The report engine: turns a report's pages, bands and data sets into prepared pages in the
// report's store. One run wires the bands of every page, runs the dialog pages, then one or two
// passes over the pages; each band is prepared (events, data, stretching), placed at the
// current position and added to the store, with page headers, footers, columns, new pages and
// sub-reports around it.
//
// The work is split by concern: run and wiring (frxEngine.cpp), band output
// (frxEngineOutput.cpp), pages and columns (frxEnginePages.cpp), sub-reports
// (frxEngineSubreports.cpp) and the data-band loop (frxEngineBands.cpp). The run state they
// share is private to them (frxEngine_p.h).
#include "report/model/frxClassBases.h"

#include <memory>
#include <vector>

class TfrxAggregateList;
class TfrxBand;
class TfrxComponent;
class TfrxDataBand;
class TfrxPreviewPages;
class TfrxReportComponent;
class TfrxReportPage;

class TfrxEngine : public TfrxCustomEngine {
  KELM_CLASS(TfrxEngine, TfrxCustomEngine)
public:
  explicit TfrxEngine(TfrxReport* AReport);
  ~TfrxEngine() override;

  void FinishPage() override;
  void NewColumn() override;
  void NewPage() override;
  void ShowBand(TfrxBand* Band) override;
  void ShowBandOfClass(TClass BandClass) override;
  Extended FootersHeight() override;
  Extended FreeSpace() override;
  Variant AggregateValue(const String& Name, const String& Expression, TfrxBand* Band, int Flags) override;
  bool BuildReport() override;

private:
  // The steps of a run, called only by the engine's own files (frxEngine*.cpp); tests drive
  // them one at a time through TfrxEngineSeam (frxEngine_p.h).
  // ---- the store written to
  TfrxPreviewPages* Store() const;

  // ---- run, wiring and the page run
  bool PrepareRun();
  void FinishRun();
  // The bands of the page whose orientation matches: header, footer, group and master/detail
  // links; what cannot be wired goes to the report's errors.
  void WirePageBands(TfrxReportPage* Page, bool Vertical);
  // Which objects each object of the band pushes down when it grows; built once per band.
  // The band's own list is filled at once; an object's list is worked out from the band as it
  // was here when a shift first asks for it (ShiftChildren), as most bands never grow.
  void BuildShiftTree(TfrxBand* Band);
  // Parent's ShiftList, filled on first use from the tree its band last built.
  std::vector<TfrxReportComponent*>& ShiftChildren(TfrxReportComponent* Parent);
  bool RunDialogPages();
  void RunPass();
  void RunAllPages();
  void RunPage(TfrxReportPage* Page);
  void RunPageOnce(TfrxReportPage* Page);
  // Whether a page (its master bands) or a band (its detail bands) has a record to print.
  bool HasDetailData(TfrxComponent* PageOrBand, bool Force);
  // The data-band loop over the page's master bands or the band's detail bands.
  void RunBands(TfrxComponent* PageOrBand);
  // Every text object of the band forgets its last printed value.
  void ResetRepeatedValues(TfrxBand* Band);

  // ---- groups and band columns
  void PrintGroupHeaders(const std::vector<TfrxBand*>& Chain, int From, bool Restart);
  void PrintGroupFooters(const std::vector<TfrxBand*>& Chain, int DownTo, TfrxDataBand* DataBand);
  void DetectGroupChange(TfrxDataBand* DataBand, const std::vector<TfrxBand*>& Chain, Extended RowStartY,
                         int RowStartPos);
  void AdvanceBandColumn(TfrxDataBand* DataBand, int RowStartPos, Extended RowStartY);

  // ---- vertical bands
  void BuildVBandCells(TfrxBand* Host);
  void RunVBands(const std::vector<TfrxBand*>& List);
  void PrintVBand(TfrxBand* Band);
  void OutputVCellSegments(TfrxBand* Host);

  // ---- totals
  TfrxAggregateList* Aggregates() const { return FAggregates.get(); }

  // ---- one band
  void OutputBand(TfrxBand* Band);
  void PrepareBand(TfrxBand* Band);
  void PropagateShift(TfrxReportComponent* Parent, Extended Amount);
  void FinishBand(TfrxBand* Band);
  void SplitBand(TfrxBand* Band);

  // ---- pages and columns
  void BeginReportPage();
  void OpenOutputPage();
  void PrintFooterBand(TfrxBand* Band);
  void PrintColumnFooter();
  void StartNextColumn();
  TfrxBand* FindPageBand(TClass BandClass) const;

  // ---- sub-reports
  void RunSubreports(TfrxBand* Band);
  void RunSubreportsOnParent(TfrxBand* Band);

  // ---- keeping together, reprinted headers, outline
  void BeginKeepBlock(TfrxBand* Band, int Position = 0);
  void EndKeepBlock(TfrxBand* Band);
  void AddReprintHeader(TfrxBand* Band);
  void DropReprintHeader(TfrxBand* Band);
  void AddReprintVHeader(TfrxBand* Band);
  void DropReprintVHeader(TfrxBand* Band);
  void AddBandOutlineItem(TfrxBand* Band);
  void OutlineUpForBand(TfrxBand* Band);
  void AddPageOutlineItem();
  void NotifyRowObjects(TfrxBand* Band);

  // The run state (frxEngine_p.h): only the engine's own files see it.
  struct TRunState;
  friend struct TfrxEngineSeam;
  std::unique_ptr<TRunState> FRun;
  std::unique_ptr<TfrxAggregateList> FAggregates;
  // The objects whose ShiftList is still to be worked out, and the tree each is to come from.
  struct TShiftTrees;
  std::unique_ptr<TShiftTrees> FShiftTrees;
  void AddError(const String& Key, TfrxBand* Band);
  // A band with its child chain placed at CurX/CurY without a free-space test.
  void PrintHeaderChainAt(TfrxBand* Band);
  // Pages run so far in this run, for the progress events.
  void PageAdded();

  // ---- the cursor's invariants, checked where no script can move the cursor in between
  // A band just placed, its bottom Below under the cursor: one that passed the free-space
  // test (Fitted) ends within the page's free space (above Limit); one that failed it (Broke)
  // was placed after a new column or page began.
  void CheckBandPlaced(Extended Below, Extended Limit, bool Fitted, bool Broke, int BreaksBefore);
  // A new output page: the store's current page moved on to a page that exists.
  void CheckPageOpened(int PageBefore);
  // A new page column on the same output page: the next one, within the page's columns.
  void CheckColumnStarted(int ColumnBefore);
  // A data band's column: within 1 and its Columns.
  static void CheckBandColumn(TfrxDataBand* Band);
};
