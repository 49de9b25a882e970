// The grid as the column model sees it: data source and link, column collection, defaults,
// fonts, sort-marked columns, the sum list and the footer texts built from it.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpl.h"
#include "grid/DBGridEhAux.h"
#include "grid/DBGridEhFilterEdit.h"
#include "grid/DBGridEhInplace.h"
#include "grid/DBGridEhStyle.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/Screen.h"

#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "core/Filer.h"
#include "gui/WinGDI.h"
#include "core/Scope.h"

#include <typeinfo>
#include <algorithm>
#include <cassert>

// ================================================================ the grid's sum list

KELM_PUBLISH(TDBGridEhSumList) { Published(b); }

// Summing starts switched off, but the list may work at design time, so a grid in the form
// designer can show sums as well. There RefreshLayout recalculates an active list itself, because
// HookDataSet leaves a designed dataset's handlers alone.
TDBGridEhSumList::TDBGridEhSumList(TComponent* AOwner) : TDBSumListProducer(AOwner) {
  SetWorksAtDesignTime(true);
  SetActive(false);
}

TDBGridEhSumList::~TDBGridEhSumList() {
  // Unhooked here, while this class's own rule for designed grids still applies.
  StopSumming(false);
}

// The state asked is the owner's, not the list's own. A list without an owner counts as not
// designed and so hooks its dataset in the normal way.
bool TDBGridEhSumList::Designing() const { return Owner() && Owner()->ComponentState().Contains(csDesigning); }

void TDBGridEhSumList::HookDataSet() {
  if (Designing()) {
    // A designed grid leaves the dataset's handlers alone and only records the hook.
    if (DataSet()) SetHandlersHooked(true);
    return;
  }
  TDBSumListProducer::HookDataSet();
}

// Must mirror HookDataSet branch for branch. At design time no handlers were taken, so there are
// none to give back and clearing the flag is the whole job; running the base version there would
// restore handlers that were never replaced.
void TDBGridEhSumList::UnhookDataSet() {
  if (Designing()) {
    SetHandlersHooked(false);
    return;
  }
  TDBSumListProducer::UnhookDataSet();
}

// ================================================================ the grid

KELM_PUBLISH(TCustomDBGridEh) {}

namespace {

// Base grid options for each grid option (row sizing comes from RowSizingAllowed).
const std::pair<TDBGridOption, TGridOptions> kBaseOptions[] = {
    {dgColLines, {goFixedVertLine, goVertLine}}, {dgRowLines, {goFixedHorzLine, goHorzLine}},
    {dgColumnResize, {goColSizing, goColMoving}}, {dgTabs, {goTabs}},
    {dgRowSelect, {goRowSelect}},                 {dgEditing, {goEditing}},
    {dgAlwaysShowEditor, {goAlwaysShowEditor}}};

// Options whose change re-runs the layout pass.
const TDBGridOptions kLayoutOptions = {dgEditing,   dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                       dgColLines,  dgRowLines,         dgRowSelect, dgAlwaysShowSelection};

// Turns a lone CR, a lone LF and a CR LF pair into CR LF, so a memo's text has one form wherever
// it is compared. For example "a\nb\r\nc\rd" becomes "a\r\nb\r\nc\r\nd".
String NormalizedLineBreaks(const String& S) {
  String r;
  // A lower bound: the result is longer than the source by one character for each lone CR or LF,
  // and the string grows by itself then.
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\r') {
      r += "\r\n";
      // Swallows the LF of a pair whose break is already written; without the skip "\r\n" would
      // come out as two breaks. The length test covers a text that ends in CR.
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace

// FImpl is made in the initializer list because the body stores into it from the start. The order
// below matters: the column defaults come before the columns, the fonts are copied before their
// handlers are attached, and ApplyBaseOptions runs last, on a grid whose parts exist.
TCustomDBGridEh::TCustomDBGridEh(TComponent* AOwner) : TCustomGrid(AOwner), FImpl(std::make_unique<TImpl>()) {
  InitDBGridEhUnit();
  SetStyle(SharedGridStyle());
  TCustomGrid::SetDefaultDrawing(false);
  AcquireSharedBitmap();
  TCustomGrid::SetScrollBars(ssHorizontal);
  FImpl->FColumnDefValues.reset(CreateColumnDefValues());
  FColumns.reset(CreateColumns());
  FVisibleColumns = std::make_unique<TColumnsEhList>();
  TCustomGrid::SetColCount(2);
  TCustomGrid::SetRowCount(2);
  FDataLink = std::make_unique<TGridDataLinkEh>(this);
  SetColor(clWindow);
  SetParentColor(false);
  FImpl->FTitleFont = std::make_unique<TFont>();
  FImpl->FTitleFont->Assign(Font());
  // Attached after the Assign above, so copying the grid's font does not reach TitleFontChanged,
  // which would switch ParentFont off and ask for a layout pass while the grid is still being
  // built. The footer font below follows the same order.
  FImpl->FTitleFont->SetOnChange(TNotifyEvent(this, &TCustomDBGridEh::TitleFontChanged));
  FBookmarks = std::make_unique<TBookmarkListEh>(this);
  FSumList = std::make_unique<TDBGridEhSumList>(this);
  // The list reports back through three handlers: a changed sum repaints the footer rows, and the
  // two recalculation events are passed on to the grid's own events, the later one also noting
  // that the sums are current.
  FSumList->SumListChanged = TNotifyEvent(this, &TCustomDBGridEh::SumListChangedHandler);
  FSumList->OnRecalcAll = TNotifyEvent(this, &TCustomDBGridEh::SumListRecalcAllHandler);
  FSumList->OnAfterRecalcAll = TNotifyEvent(this, &TCustomDBGridEh::SumListAfterRecalcAllHandler);
  FImpl->FHorzScrollBar.reset(CreateScrollBar(SB_HORZ));
  FImpl->FVertScrollBar.reset(CreateScrollBar(SB_VERT));
  FSortMarkedColumns = std::make_unique<TColumnsEhList>();
  FImpl->FFooterFont = std::make_unique<TFont>();
  FImpl->FFooterFont->Assign(Font());
  FImpl->FFooterFont->SetOnChange(TNotifyEvent(this, &TCustomDBGridEh::FooterFontChanged));
  FSelection = std::make_unique<TDBGridEhSelection>(this);
  FImpl->FCellParams = std::make_unique<TColCellParamsEh>();
  FSTFilter = std::make_unique<TSTDBGridEhFilter>(this);
  FImpl->FHeadTree = std::make_unique<THeadTreeNode>("Root", 0, 10);
  FImpl->FTitleImageChangeLink = std::make_unique<TChangeLink>();
  FImpl->FTitleImageChangeLink->SetOnChange(TNotifyEvent(this, &TCustomDBGridEh::TitleImagesChanged));
  // The base grid's options are derived from FOptions, FRowSizingAllowed and the design state, so
  // this first call brings the base in line with the defaults of those members.
  ApplyBaseOptions();
}

TCustomDBGridEh::~TCustomDBGridEh() {
  // Marks the grid as being destroyed before anything is taken down. EndLayout, DeferLayout,
  // ColumnsChanged and OpenEditor test that state, so the steps below cannot start a layout pass
  // or open an editor on a half-freed grid.
  Destroying();
  // The editors hold the current column's lists and the grid as their holder: they go
  // before the columns.
  DestroyEditor();
  delete FImpl->FFilterEdit;
  // HasInputFocus and the FilterEditor accessor read this raw pointer, so it must not keep the
  // address of the deleted editor.
  FImpl->FFilterEdit = nullptr;
  SetStyle(nullptr);
  FImpl->FMemTable = nullptr;
  FImpl->FCellParams.reset();
  FSelection->Reset();
  if (TDataSource* ds = DataSource()) ds->RemoveFreeNotification(this);
  // The image list holds a pointer to the change link, so the link is taken off the list here,
  // before it is freed further down. Otherwise the next change of the images would call into freed
  // memory.
  if (FImpl->FTitleImages) FImpl->FTitleImages->UnRegisterChanges(FImpl->FTitleImageChangeLink.get());
  // Columns go first: their footers give their items back to the sum list.
  FColumns.reset();
  // The defaults outlive the columns, the reverse of the order in which the constructor made them.
  FImpl->FColumnDefValues.reset();
  FVisibleColumns.reset();
  FSortMarkedColumns.reset();
  FDataLink.reset();
  FImpl->FHorzScrollBar.reset();
  FImpl->FVertScrollBar.reset();
  FImpl->FTitleFont.reset();
  FBookmarks.reset();
  FImpl->FTitleImageChangeLink.reset();
  FSumList.reset();
  FSelection.reset();
  FImpl->FFooterFont.reset();
  FSTFilter.reset();
  ReleaseSharedBitmap();
}

// ---- the state's accessors

void TCustomDBGridEh::RefreshFocusHighlight() {
  // Repaints the selection only when the focus now differs from the last recorded one, so a move
  // between the grid and its own editors costs nothing: HasInputFocus counts those editors as the
  // grid.
  if (HasInputFocus() != FImpl->FHadInputFocus) InvalidateSelection();
}
// Like the other setters here for objects the grid owns, this copies the content into the existing
// object instead of adopting the pointer. The caller keeps its object, and the grid's collection
// stays at the same address.
void TCustomDBGridEh::SetColumns(TDBGridColumnsEh* Value) { FColumns->Assign(Value); }
TColumnDefValuesEh* TCustomDBGridEh::ColumnDefValues() const { return FImpl->FColumnDefValues.get(); }
void TCustomDBGridEh::SetColumnDefValues(TColumnDefValuesEh* Value) { FImpl->FColumnDefValues->Assign(Value); }
void TCustomDBGridEh::SetSumList(TDBGridEhSumList* Value) { FSumList->Assign(Value); }
TDBGridEhAllowedOperations TCustomDBGridEh::AllowedOperations() const { return FImpl->FAllowedOperations; }
void TCustomDBGridEh::SetAllowedOperations(TDBGridEhAllowedOperations Value) { FImpl->FAllowedOperations = Value; }
TDBGridEhAllowedSelections TCustomDBGridEh::AllowedSelections() const { return FImpl->FAllowedSelections; }
bool TCustomDBGridEh::AutoFitColWidths() const { return FImpl->FAutoFitColWidths; }
// Stores the grid's own flag. The base grid's flag of the same name was switched off in the
// constructor and is deliberately not touched here.
void TCustomDBGridEh::SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }
bool TCustomDBGridEh::DrawMemoText() const { return FImpl->FDrawMemoText; }
TDBGridEhEditActions TCustomDBGridEh::EditActions() const { return FImpl->FEditActions; }
void TCustomDBGridEh::SetEditActions(TDBGridEhEditActions Value) { FImpl->FEditActions = Value; }
// Until a row colour is assigned the rows take Color(), and they follow its later changes. A
// separate flag records the assignment, so no colour value has to be reserved to mean "not set".
TColor TCustomDBGridEh::EvenRowColor() const { return FImpl->FEvenRowColorAssigned ? FImpl->FEvenRowColor : Color(); }
TColor TCustomDBGridEh::OddRowColor() const { return FImpl->FOddRowColorAssigned ? FImpl->FOddRowColor : Color(); }
bool TCustomDBGridEh::EvenRowColorAssigned() const { return FImpl->FEvenRowColorAssigned; }
bool TCustomDBGridEh::OddRowColorAssigned() const { return FImpl->FOddRowColorAssigned; }
bool TCustomDBGridEh::Flat() const { return FImpl->FFlat; }
TColor TCustomDBGridEh::FooterColor() const { return FImpl->FFooterColor; }
TFont* TCustomDBGridEh::FooterFont() const { return FImpl->FFooterFont.get(); }
void TCustomDBGridEh::SetFooterFont(TFont* Value) { FImpl->FFooterFont->Assign(Value); }
int TCustomDBGridEh::FrozenCols() const { return FImpl->FFrozenCols; }
TDBGridEhScrollBar* TCustomDBGridEh::HorzScrollBar() const { return FImpl->FHorzScrollBar.get(); }
void TCustomDBGridEh::SetHorzScrollBar(TDBGridEhScrollBar* Value) { FImpl->FHorzScrollBar->Assign(Value); }
TDBGridEhScrollBar* TCustomDBGridEh::VertScrollBar() const { return FImpl->FVertScrollBar.get(); }
void TCustomDBGridEh::SetVertScrollBar(TDBGridEhScrollBar* Value) { FImpl->FVertScrollBar->Assign(Value); }
int TCustomDBGridEh::MinAutoFitWidth() const { return FImpl->FMinAutoFitWidth; }
bool TCustomDBGridEh::ReadOnly() const { return FImpl->FReadOnly; }
int TCustomDBGridEh::RowHeight() const { return FImpl->FRowHeight; }
int TCustomDBGridEh::RowLines() const { return FImpl->FRowLines; }
bool TCustomDBGridEh::RowSizingAllowed() const { return FImpl->FRowSizingAllowed; }
bool TCustomDBGridEh::SortLocal() const { return FImpl->FSortLocal; }
void TCustomDBGridEh::SetSortLocal(bool Value) { FImpl->FSortLocal = Value; }
void TCustomDBGridEh::SetSTFilter(TSTDBGridEhFilter* Value) { FSTFilter->Assign(Value); }
TFont* TCustomDBGridEh::TitleFont() const { return FImpl->FTitleFont.get(); }
void TCustomDBGridEh::SetTitleFont(TFont* Value) { FImpl->FTitleFont->Assign(Value); }
int TCustomDBGridEh::TitleHeight() const { return FImpl->FTitleHeight; }
TCustomImageList* TCustomDBGridEh::TitleImages() const { return FImpl->FTitleImages; }
int TCustomDBGridEh::TitleLines() const { return FImpl->FTitleLines; }
bool TCustomDBGridEh::UseMultiTitle() const { return FImpl->FUseMultiTitle; }
int TCustomDBGridEh::VTitleMargin() const { return FImpl->FVTitleMargin; }
const String& TCustomDBGridEh::EditText() const { return FImpl->FEditText; }
const Variant& TCustomDBGridEh::EditValue() const { return FImpl->FEditValue; }
void TCustomDBGridEh::SetEditorReadOnly(TEditorReadOnly Value) { FImpl->FEditorReadOnly = Value; }
bool TCustomDBGridEh::IncSearchActive() const { return FImpl->FIncSearchActive; }
const String& TCustomDBGridEh::IncSearchText() const { return FImpl->FIncSearchText; }
int TCustomDBGridEh::PressedTitleColumn() const { return FImpl->FPressedTitle; }
// The test for a non-negative index keeps a caller passing -1 from matching the "no title pressed"
// state. A title that was pressed but that the mouse has since left also answers false, through
// FPressedTitleIn.
bool TCustomDBGridEh::TitlePressed(int DataCol) const {
  return FImpl->FPressedTitle >= 0 && FImpl->FPressedTitle == DataCol && FImpl->FPressedTitleIn;
}
int TCustomDBGridEh::LayoutLockCount() const { return FImpl->FLayoutLock; }
int TCustomDBGridEh::InternalUpdateCount() const { return FImpl->FUpdateLock; }
bool TCustomDBGridEh::InDataLinkLayoutChange() const { return FImpl->FDataLinkLayoutChanging; }
int TCustomDBGridEh::EditButtonWidth() const { return FImpl->FEditButtonWidth; }
int TCustomDBGridEh::EditButtonHeight() const { return FImpl->FEditButtonHeight; }
THeadTreeNode* TCustomDBGridEh::HeadTree() const { return FImpl->FHeadTree.get(); }
bool TCustomDBGridEh::WordWrapPossible() const { return FImpl->FWordWrapPossible; }
bool TCustomDBGridEh::LayingOut() const { return FImpl->FLayingOut; }
TDBGridEhStyle* TCustomDBGridEh::Style() const { return FImpl->FStyle; }
TCustomDBGridEh::TMouseModeEh TCustomDBGridEh::MouseMode() const { return FImpl->FMouseMode; }
// FDragEndRow has a meaning only while a record is being dragged; in the other mouse modes the
// answer is -1, so a row left from an earlier drag is not reported.
int TCustomDBGridEh::DragTargetRow() const { return FImpl->FMouseMode == mmRecordDragging ? FImpl->FDragEndRow : -1; }
bool TCustomDBGridEh::ApplyingFilter() const { return FImpl->FApplyingFilter; }
TInplaceFilterEditEh* TCustomDBGridEh::FilterEditor() const { return FImpl->FFilterEdit; }
int TCustomDBGridEh::FilterEditColumn() const { return FImpl->FFilterCol; }
bool TCustomDBGridEh::InFilterRow() const { return FImpl->FInFilterRow; }
bool TCustomDBGridEh::DoubleBuffering() const { return FImpl->FDoubleBuffering; }
int TCustomDBGridEh::FlatBorderInset() const { return FImpl->FFlatInset; }

TColumnDefValuesEh* TCustomDBGridEh::CreateColumnDefValues() { return new TDBGridEhColumnDefValuesEh(this); }

TDBGridColumnsEh* TCustomDBGridEh::CreateColumns() { return new TDBGridColumnsEh(this, TDBGridColumnEh::StaticClass()); }

// The constructor can only make this class's own column objects, since a derived class is not
// built yet at that point. Calling this later replaces them through the same two factory methods.
void TCustomDBGridEh::RecreateColumnObjects() {
  // The old collection is deleted in the next step, so no column may be left in it: the visible
  // and sort-marked lists hold plain column pointers, which would then point at freed columns.
  assert(FColumns->Count() == 0);
  FColumns.reset(CreateColumns());
  FImpl->FColumnDefValues.reset(CreateColumnDefValues());
}

// Only the vertical bar has a class of its own; any other kind gets the plain bar, which is told
// its kind.
TDBGridEhScrollBar* TCustomDBGridEh::CreateScrollBar(int Kind) {
  if (Kind == SB_VERT) return new TVertDBGridEhScrollBar(this);
  return new TDBGridEhScrollBar(this, Kind);
}

void TCustomDBGridEh::Loaded() {
  // Must come first: EndLayout skips the pass while the grid still counts as loading, so a
  // RebuildLayout ahead of this call would do nothing.
  TCustomGrid::Loaded();
  // Three columns and an indicator give four grid columns. A sum of 1, a single column without an
  // indicator, leaves the present count for the layout pass to settle.
  if (FColumns->Count() > 0 && FColumns->Count() + IndicatorOffset() > 1)
    TCustomGrid::SetColCount(FColumns->Count() + IndicatorOffset());
  // The stored widths become the initial widths, the shares from which the fit distributes the
  // client width. SetAutoFitColWidths leaves this step out while loading because the columns'
  // widths may not have been read by then. Fitted columns need no horizontal bar, so the base bars
  // go off.
  if (FImpl->FAutoFitColWidths && !Designing()) {
    WithinUpdate(*FColumns, [&] {
      for (int i = 0; i < FColumns->Count(); ++i)
        FColumns->Items(i)->SetInitialWidth(FColumns->Items(i)->Width());
    });
    TCustomGrid::SetScrollBars(ssNone);
  }
  RebuildSortMarkedColumns();
  // Without a data source there is nothing to sum, so the sum list is told of the end of loading
  // only when one is set.
  if (DataSource()) FSumList->Loaded();
  RebuildLayout();
  // Has an effect only if the window already exists; before that DeferLayout returns at once and
  // CreateWnd brings the grid up to date.
  DeferLayout();
}

void TCustomDBGridEh::DefineProperties(TFiler* Filer) {
  TCustomGrid::DefineProperties(Filer);
  // The last argument decides whether the columns are written at all: columns that merely mirror
  // the dataset's fields are not stored, so they are derived again from the fields at run time.
  Filer->DefineProperty(
      "Columns", [this](TReader* R) { ReadColumns(R); }, [this](TWriter* W) { WriteColumns(W); },
      FColumns->IsCustomized());
}

void TCustomDBGridEh::ReadColumns(TReader* Reader) {
  // Columns already present go first, so the stored ones replace them instead of being added
  // behind them.
  FColumns->Clear();
  Reader->ReadCollection(FColumns.get());
}

void TCustomDBGridEh::WriteColumns(TWriter* Writer) { Writer->WriteCollection(FColumns.get()); }

// One font serves all the grids, so a caller must neither free it nor change it for its own use.
TFont* TCustomDBGridEh::SortIndexFont() {
  // Made when first needed and freed when the grid library ends; its characters are one
  // pixel lower than the marker bitmaps.
  static TFont* font = nullptr;
  if (!font) {
    TBitmap marker;
    marker.LoadFromResourceName("DBSMDOWNEH");
    font = new TFont();
    font->SetName("Arial");
    // A negative height is taken as the height of the characters without the leading above them. A
    // marker bitmap 10 pixels high gives -9.
    font->SetHeight(-(marker.Height() - 1));
    // Clearing the pointer along with the delete means that a call made after this exit step would
    // build a new font instead of returning a freed one.
    AddExitProc([] {
      delete font;
      font = nullptr;
    });
  }
  return font;
}

void TCustomDBGridEh::CreateWnd() {
  TCustomGrid::CreateWnd();
  // These sizes are taken whenever a window is made. SetFlat relies on that: it recreates the
  // window so that the button size follows the new FFlat.
  FImpl->FEditButtonWidth = FImpl->FFlat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  int rowHeight = DefaultRowHeight();
  // A button fills the row up to one and a half times its width. With a width of 16 a row of 24
  // still gets a button of 24, while a row of 30 gets the height EditButtonHeightFor computes.
  FImpl->FEditButtonHeight = rowHeight <= Round(FImpl->FEditButtonWidth * 1.5)
                                 ? rowHeight
                                 : EditButtonHeightFor(FImpl->FEditButtonWidth, FImpl->FFlat);
  // Fitting the columns needs the client width, which is known only now that there is a window, so
  // it takes a whole pass. Otherwise the number of rows that fit is the one thing that was
  // missing.
  if (FImpl->FAutoFitColWidths) RebuildLayout();
  else RecalcRowCount();
  RefreshVertScrollBar();
  // Kept as the mode to go back to: ApplyColumnImeMode overwrites the grid's mode for a column
  // with a setting of its own and uses this one for the rest.
  FImpl->FOriginalImeMode = ImeMode();
  FImpl->FOriginalImeName = ImeName();
}

// ---------------------------------------------------------------- data

void TCustomDBGridEh::SetDataSource(TDataSource* Value) {
  // Setting the same source again must not cost the user the marked records, which the next line
  // drops because bookmarks are valid only for the dataset that gave them.
  if (Value == DataSource()) return;
  FBookmarks->Clear();
  // Done before the link is switched, while DataSource() still names the old source.
  if (TDataSource* old = DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  // Called outright, so that going from one open dataset to another also renews the selection, the
  // sums and the layout, although the link is active before and after.
  LinkActiveChanged(FDataLink->Active());
}

void TCustomDBGridEh::LinkActiveChanged(bool Active) {
  if (!Active) HideEditor();
  // Value lists came from the dataset that was linked: the next drop-down asks anew.
  for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->SetFilterValueList(nullptr);
  FSelection->DataLinkSwitched(Active);
  // Comes before the layout pass, so a pass that shows footers already finds the sum list on the
  // new dataset.
  FSumList->SetDataSet(DataSet());
  RebuildLayout();
  // Comes after the pass: CanEditShow refuses an editor while the layout lock is held.
  if (Active && ShouldShowEditor()) OpenEditor();
  RefreshVertScrollBar();
  CheckMemTable();
}

IMemTableEh* TCustomDBGridEh::MemTableSupport() const { return dynamic_cast<IMemTableEh*>(DataSet()); }

void TCustomDBGridEh::CheckMemTable() {
  // No dataset of this system offers the memory-table interface.
  IMemTableEh* found = MemTableSupport();
  // A pass is run only when the answer differs from the remembered one, so frequent callers such
  // as SetFooterRowCount cost little. A null dataset simply casts to null.
  if (found == FImpl->FMemTable) return;
  FImpl->FMemTable = found;
  RebuildLayout();
}

void TCustomDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // The base class can pass on a removal while the grid is being built or taken down. FColumns is
  // null before the constructor makes it and after the destructor frees it, and the code below
  // needs it.
  if (Operation != opRemove || !FColumns) return;
  if (AComponent == DataSource()) {
    SetDataSource(nullptr);
    return;
  }
  // The list is going away, so the pointer is dropped without unregistering the change link from
  // it.
  if (AComponent == FImpl->FTitleImages) FImpl->FTitleImages = nullptr;
  for (TDBGridEhScrollBar* bar : {FImpl->FHorzScrollBar.get(), FImpl->FVertScrollBar.get()})
    if (bar && bar->ExtScrollBar() == AComponent) bar->ExtScrollBarGone();
  if (AComponent == DataSet()) CheckMemTable();
  // Compared by address only: a component announces its removal while it is being destroyed.
  bool shownField = false;
  // Each column may refer to the vanishing component through its menu, its images or its list
  // source, and several columns may share one, so the walk does not stop at the first match.
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* c = FColumns->Items(i);
    if (c->FPopupMenu == AComponent) c->FPopupMenu = nullptr;
    if (c->FImageList == AComponent) c->FImageList = nullptr;
    if (c->DropDownBox()->ListSource() == AComponent) c->DropDownBox()->ListSourceGone();
    shownField = shownField || c->FField == AComponent;
  }
  // Left until the walk is over, because UnbindField can end in a layout pass, and that must not
  // run while the columns are being gone through.
  if (shownField) UnbindField(AComponent);
}

void TCustomDBGridEh::UnbindField(TComponent* Field) {
  // Not the scoped lock: ending the layout may raise, and that must reach the caller rather
  // than leave a destructor.
  BeginLayout();
  bool defer = false;
  TryFinally(
      [&] {
        for (int i = 0; i < FColumns->Count(); ++i)
          if (FColumns->Items(i)->FField == Field) FColumns->Items(i)->FieldGone();
        // A field freed while the dataset's controls are off (a close or a rebuild of the
        // field list): the pass waits until they are on again.
        TDataSet* ds = DataSet();
        // Decides how the lock ends: EndLayout(false) releases it without a pass, and the message
        // posted afterwards brings the pass later. If the loop above raises, defer is still false
        // and the normal end applies.
        defer = ds && ds->ControlsDisabled();
      },
      [&] { EndLayout(!defer); });
  if (defer) DeferLayout();
}

// An index of zero or less means that the column does not take part in the sort. With stored
// indexes 5, 0, 2, 2 the list becomes the third, fourth and first column: gaps do no harm, and
// equal indexes keep the collection's order.
void TCustomDBGridEh::RebuildSortMarkedColumns() {
  std::vector<TColumnEh*> marked;
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Title()->SortIndex() > 0) marked.push_back(FColumns->Items(i));
  // Ordered by index rather than placed at it: a stored index can be anything.
  std::stable_sort(marked.begin(), marked.end(), [](TColumnEh* a, TColumnEh* b) {
    return a->Title()->SortIndex() < b->Title()->SortIndex();
  });
  FSortMarkedColumns->Clear();
  for (TColumnEh* c : marked) FSortMarkedColumns->Add(c);
}

// Gives null for an empty collection or an index outside it, so callers have to test the result
// before they use it.
TColumnEh* TCustomDBGridEh::CurrentColumn() const {
  int i = SelectedIndex();
  return i >= 0 && i < FColumns->Count() ? FColumns->Items(i) : nullptr;
}

// An index that has no grid column is ignored, and the current cell stays where it is. Only the
// column changes; the row passed on is the present one.
void TCustomDBGridEh::SetSelectedIndex(int Value) {
  int raw = DataToRawColumn(Value);
  if (raw < 0 || raw >= ColCount()) return;
  MoveCurrent(raw, Row(), true, true);
}

TField* TCustomDBGridEh::SelectedField() const {
  TColumnEh* c = CurrentColumn();
  return c ? c->Field() : nullptr;
}

void TCustomDBGridEh::SelectField(TField* Field) {
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Field() == Field) SetSelectedIndex(i);
}

// ---------------------------------------------------------------- options and settings

void TCustomDBGridEh::ApplyBaseOptions() {
  // Built from nothing on each call and then set whole, so a base option that FOptions no longer
  // asks for disappears by itself. With dgColLines alone the result is goFixedVertLine and
  // goVertLine, before row sizing and the design rule are added.
  TGridOptions base;
  for (auto& [option, grid] : kBaseOptions)
    if (FOptions.Contains(option)) base += grid;
  if (FImpl->FRowSizingAllowed) base += goRowSizing;
  // Column sizing stays on at design time.
  if (Designing()) base += goColSizing;
  TCustomGrid::SetOptions(base);
}

void TCustomDBGridEh::SetOptions(TDBGridOptions Value) {
  // Selecting whole rows and editing cells exclude each other, and row selection wins. The options
  // are dropped before the comparison, so asking for dgRowSelect with dgEditing on a grid that
  // already has just dgRowSelect counts as no change.
  if (Value.Contains(dgRowSelect)) Value -= TDBGridOptions{dgEditing, dgAlwaysShowEditor};
  if (Value == FOptions) return;
  TDBGridOptions old = FOptions;
  FOptions = Value;
  // Marked records and a selection made under multi-select have no meaning once it is off.
  // FOptions already holds the new value here, so the repaint that follows sees the new rules.
  if (old.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) {
    FBookmarks->Clear();
    FSelection->Reset();
  }
  ApplyBaseOptions();
  // The options that were switched either way. Going from {dgTitles, dgTabs} to {dgTitles,
  // dgEditing} gives {dgTabs, dgEditing}; dgEditing is a layout option, so the pass runs. A change
  // of dgTabs alone would reach just the base options.
  TDBGridOptions changed = (old - Value) + (Value - old);
  if (!(changed * kLayoutOptions).Empty()) {
    RebuildLayout();
    if (InplaceEditor() && InplaceEditor()->Visible()) InplaceEditor()->Invalidate();
  }
}

void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions Value) {
  bool multiOff = FOptionsEh.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking);
  if (multiOff && FSortMarkedColumns->Count() > 1) {
    // One sort column is left: the first of the order. The others are cleared while the
    // numbering rules of several sort columns still apply.
    std::vector<TColumnEh*> rest;
    // Collected first, so that the walk does not depend on the sort list while markers are being
    // cleared. It starts at 1 because item 0 is the column that keeps its marker.
    for (int i = 1; i < FSortMarkedColumns->Count(); ++i) rest.push_back(FSortMarkedColumns->Items(i));
    for (TColumnEh* c : rest) c->Title()->SetSortMarker(smNoneEh);
  }
  bool changed = Value != FOptionsEh;
  FOptionsEh = Value;
  if (changed) RebuildLayout();
  else Invalidate();
}

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections Value) {
  if (Value == FImpl->FAllowedSelections) return;
  FImpl->FAllowedSelections = Value;
  // A selection of a kind that is still allowed survives; any other kind is dropped rather than
  // left in a state the user could no longer produce.
  if (!Value.Contains(FSelection->SelectionKind())) FSelection->Reset();
}

void TCustomDBGridEh::SetAutoFitColWidths(bool Value) {
  if (Value == FImpl->FAutoFitColWidths) return;
  FImpl->FAutoFitColWidths = Value;
  // In the designer the value is only stored, and the widths stay as the designer set them.
  if (Designing()) return;
  if (Value && !Loading()) {
    // The widths now are the shares the fit distributes from.
    for (int i = 0; i < FColumns->Count(); ++i)
      FColumns->Items(i)->SetInitialWidth(FColumns->Items(i)->Width());
  } else if (!Value) {
    // Switching the fit off gives the columns back the widths they had as shares, in place of the
    // fitted ones. The collection update groups the changes, so they are reported together.
    WithinUpdate(*FColumns, [&] {
      for (int i = 0; i < FColumns->Count(); ++i)
        FColumns->Items(i)->SetWidth(FColumns->Items(i)->InitialWidth());
    });
  }
  RebuildLayout();
}

void TCustomDBGridEh::SetDefaultColWidth(int Value) {
  if (Value == DefaultColWidth()) return;
  TCustomGrid::SetDefaultColWidth(Value);
  RebuildLayout();
}

void TCustomDBGridEh::SetDrawMemoText(bool Value) {
  if (Value == FImpl->FDrawMemoText) return;
  FImpl->FDrawMemoText = Value;
  Invalidate();
}

void TCustomDBGridEh::SetEvenRowColor(TColor Value) {
  FImpl->FEvenRowColor = Value;
  // Set even when the value equals the present colour: from now on the even rows no longer follow
  // Color().
  FImpl->FEvenRowColorAssigned = true;
  Invalidate();
}

void TCustomDBGridEh::SetOddRowColor(TColor Value) {
  FImpl->FOddRowColor = Value;
  FImpl->FOddRowColorAssigned = true;
  Invalidate();
}

void TCustomDBGridEh::SetFlat(bool Value) {
  if (Value == FImpl->FFlat) return;
  FImpl->FFlat = Value;
  // The frame and the edit buttons change with it.
  if (HandleAllocated()) RecreateWnd();
  RebuildLayout();
}

void TCustomDBGridEh::SetFooterColor(TColor Value) {
  // A colour set by the program ends the inheritance from the parent. While loading, the
  // ParentColor read from the form decides, so it is left alone.
  if (!Loading()) SetParentColor(false);
  FImpl->FFooterColor = Value;
  InvalidateFooterRows();
}

void TCustomDBGridEh::SetFooterRowCount(int Value) {
  if (Value < 0 || Value == FFooterRowCount) return;
  FFooterRowCount = Value;
  CheckMemTable();
  RebuildLayout();
}

void TCustomDBGridEh::SetFrozenCols(int Value) {
  // Setting the same count again still lays the grid out; a negative one freezes nothing.
  if (Value == FImpl->FFrozenCols && Value < 0) return;
  FImpl->FFrozenCols = Value;
  RebuildLayout();
}

void TCustomDBGridEh::SetMinAutoFitWidth(int Value) {
  FImpl->FMinAutoFitWidth = Value;
  RebuildLayout();
}

void TCustomDBGridEh::SetRowHeight(int Value) {
  if (Value == FImpl->FRowHeight) return;
  // A negative height is stored as zero. The comparison above uses the value as given, so -5 over
  // a stored 0 still runs a pass.
  FImpl->FRowHeight = std::max(0, Value);
  RebuildLayout();
}

void TCustomDBGridEh::SetRowLines(int Value) {
  if (Value == FImpl->FRowLines) return;
  FImpl->FRowLines = std::max(0, Value);
  RebuildLayout();
}

void TCustomDBGridEh::SetReadOnly(bool Value) {
  if (Value == FImpl->FReadOnly) return;
  FImpl->FReadOnly = Value;
  Invalidate();
  UpdateTabStops();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool Value) {
  if (Value == FImpl->FRowSizingAllowed) return;
  FImpl->FRowSizingAllowed = Value;
  ApplyBaseOptions();
}

void TCustomDBGridEh::SetTitleHeight(int Value) {
  FImpl->FTitleHeight = Value;
  RebuildLayout();
}

void TCustomDBGridEh::SetTitleLines(int Value) {
  FImpl->FTitleLines = Value;
  RebuildLayout();
}

void TCustomDBGridEh::SetVTitleMargin(int Value) {
  FImpl->FVTitleMargin = Value;
  RebuildLayout();
}

void TCustomDBGridEh::SetTitleImages(TCustomImageList* Value) {
  if (Value == FImpl->FTitleImages) return;
  // The link must leave the old list before it joins the new one, else changes of the old images
  // would go on causing layout passes.
  if (FImpl->FTitleImages) FImpl->FTitleImages->UnRegisterChanges(FImpl->FTitleImageChangeLink.get());
  FImpl->FTitleImages = Value;
  if (Value) {
    Value->RegisterChanges(FImpl->FTitleImageChangeLink.get());
    // Asks the list to announce its destruction; Notification then clears FTitleImages, which is a
    // plain pointer to an object the grid does not own.
    Value->FreeNotification(this);
  }
  RebuildLayout();
}

void TCustomDBGridEh::SetUseMultiTitle(bool Value) {
  FImpl->FUseMultiTitle = Value;
  RebuildLayout();
}

void TCustomDBGridEh::FooterFontChanged(TObject*) {
  // A footer font changed by the program is a choice of its own, so the grid stops following its
  // parent's font. Changes made while loading or by ScaleFontsAndWidths are not such a choice.
  // TitleFontChanged keeps the same rule.
  if (!FImpl->FSettingTitleFont && !Loading()) SetParentFont(false);
  if (FFooterRowCount > 0) RebuildLayout();
}

void TCustomDBGridEh::TitleFontChanged(TObject*) {
  if (!FImpl->FSettingTitleFont && !Loading()) SetParentFont(false);
  if (FOptions.Contains(dgTitles)) RebuildLayout();
}

void TCustomDBGridEh::TitleImagesChanged(TObject*) { RebuildLayout(); }

int TCustomDBGridEh::TextMargin() const { return FImpl->FFlat ? 2 : 4; }

void TCustomDBGridEh::ChangeScale(int M, int D) {
  // An equal pair changes nothing, and a zero divisor has no meaning for MulDiv.
  if (M == D || D == 0) return;
  // The pass at the end of the lock gives the grid columns the scaled column widths.
  BeginLayout();
  // The lock has to come off even if scaling raises, since a count left above zero would make
  // RebuildLayout return early from then on.
  TryFinally(
      [&] {
        // Runs before the base scales the grid's own font: the title font is computed from
        // Font()'s size, and taking it afterwards would apply the factor twice.
        ScaleFontsAndWidths(M, D);
        TCustomGrid::ChangeScale(M, D);
      },
      [&] { EndLayout(); });
}

void TCustomDBGridEh::ScaleFontsAndWidths(int M, int D) {
  auto scale = [M, D](TFont* F) { F->SetSize(MulDiv(F->Size(), M, D)); };
  {
    // Tells the two font handlers that the grid itself is changing the sizes, so ParentFont is not
    // switched off. The flag goes back at the end of the block, also when something raises.
    TRestore settingTitleFont(FImpl->FSettingTitleFont, true);
    if (!ParentFont()) FImpl->FTitleFont->SetSize(MulDiv(Font()->Size(), M, D));
    scale(FImpl->FFooterFont.get());
  }
  // Widths by running sums: each column takes the difference of the scaled sums, so the
  // total scales without rounding drift.
  int sum = 0, scaledSum = 0;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* c = FColumns->Items(i);
    // Only fonts a column, title or footer holds for itself are scaled here. The others are taken
    // from a font that is scaled elsewhere, and touching them would turn them into fonts of their
    // own.
    if (c->Flagged(evFont)) scale(c->Font());
    if (c->Title()->IsFontStored()) scale(c->Title()->Font());
    if (c->Footer()->FontAssigned()) scale(c->Footer()->Font());
    for (int k = 0; k < c->Footers()->Count(); ++k)
      if (c->Footers()->Items(k)->FontAssigned()) scale(c->Footers()->Items(k)->Font());
    sum += c->Width();
    // Three widths of 33 scaled by 3/2 have the sums 33, 66 and 99, which become 50, 99 and 149,
    // so the columns get 50, 49 and 50. Scaled one by one they would be 50 each, 150 in total.
    int next = MulDiv(sum, M, D);
    c->SetWidth(next - scaledSum);
    scaledSum = next;
  }
}

// ---------------------------------------------------------------- layout

void TCustomDBGridEh::RebuildLayout() {
  // A request made under a lock or during a collection update is dropped, not queued. The
  // outermost EndLayout runs the pass unless told not to, or the end of the collection update
  // reports a change that asks again.
  if (FImpl->FLayoutLock > 0 || (FColumns && FColumns->UpdateCount() > 0)) return;
  BeginLayout();
  EndLayout();
}

void TCustomDBGridEh::BeginLayout() {
  ++FImpl->FUpdateLock;
  // Only the outermost lock opens the collection update, and the matching EndLayout closes it. The
  // test comes after the null check's partner, the count, has been raised, so nested calls still
  // count correctly when there are no columns.
  if (FImpl->FLayoutLock++ == 0 && FColumns) FColumns->BeginUpdate();
}

// Pairs with BeginLayout. After two calls of that, the first EndLayout merely lowers the count to
// 1 and the second runs the pass, whatever RunPass the inner call was given. A call without a lock
// is ignored.
void TCustomDBGridEh::EndLayout(bool RunPass) {
  if (FImpl->FLayoutLock == 0) return;
  if (FImpl->FLayoutLock > 1) {
    --FImpl->FLayoutLock;
    --FImpl->FUpdateLock;
    return;
  }
  // The lock is held until the collection update has ended, so the change that ending reports
  // does not start another pass.
  struct TRelease {
    TCustomDBGridEh* G;
    ~TRelease() {
      G->FImpl->FLayoutLock = 0;
      --G->FImpl->FUpdateLock;
    }
  } release{this};
  TryFinally(
      [&] {
        // Under loading or destruction the locks are released without a pass; Loaded asks for one
        // when the form has been read.
        if (RunPass && !Loading() && !ComponentState().Contains(csDestroying)) {
          // The pass now makes a queued request pointless.
          TMsg m;
          if (HandleAllocated()) PeekMessage(m, Handle(), WM_DEFERREDLAYOUT, WM_DEFERREDLAYOUT, PM_REMOVE);
          LayoutChanged();
        }
      },
      [&] {
        // Runs even if the pass raises, so the collection is not left in its update state. The
        // release object's destructor follows after it and lowers the counts on that path too.
        if (FColumns) FColumns->EndUpdate();
      });
}

void TCustomDBGridEh::DeferLayout() {
  if (!HandleAllocated() || ComponentState().Contains(csDestroying)) return;
  TMsg m;
  // Looks without removing, so at most one request waits in the queue however many changes ask for
  // it. EndLayout takes out a waiting request when it makes the pass itself.
  if (PeekMessage(m, Handle(), WM_DEFERREDLAYOUT, WM_DEFERREDLAYOUT, PM_NOREMOVE)) return;
  PostMessage(Handle(), WM_DEFERREDLAYOUT, 0, 0);
}

void TCustomDBGridEh::BuildFieldMap() {
  // Cleared before the tests, so a closed link is left with an empty map and not with the fields
  // of the dataset it had before.
  FDataLink->ClearFieldMap();
  TDataSet* ds = DataSet();
  if (!FDataLink->Active() || !ds) return;
  // Customized columns ask for one mapping each, in column order, whether or not the dataset has
  // the field; the sparse setting goes with that. Otherwise the map lists the dataset's visible
  // fields in the dataset's order.
  if (FColumns->IsCustomized()) {
    FDataLink->SetSparseFieldMap(true);
    for (int i = 0; i < FColumns->Count(); ++i)
      FDataLink->AddFieldMapping(FColumns->Items(i)->FieldName());
  } else {
    FDataLink->SetSparseFieldMap(false);
    for (int i = 0; i < ds->FieldCount(); ++i)
      if (ds->Fields()->Fields(i)->Visible()) FDataLink->AddFieldMapping(ds->Fields()->Fields(i)->FieldName());
  }
}

void TCustomDBGridEh::UpdateTabStops() {
  int indicator = IndicatorOffset();
  if (indicator && ColCount() > 0) TCustomGrid::SetColWidths(0, kIndicatorWidth);
  // Bounded by both counts, because the grid's columns may lag behind the collection until a pass
  // has set them.
  for (int i = 0; i < FColumns->Count() && i + indicator < ColCount(); ++i) {
    TColumnEh* c = FColumns->Items(i);
    TField* f = c->Field();
    bool fieldWritable = f && f->FieldKind() != fkCalculated && !f->ReadOnly();
    // A lookup field is written through its key fields, so those decide whether the user can
    // change it, and not its own read-only state. With no key fields there is nothing to write to.
    if (f && f->FieldKind() == fkLookup) {
      std::vector<TField*> keys = c->LookupKeyFieldList();
      fieldWritable = !keys.empty() && AllFieldsModifiable(keys);
    }
    TCustomGrid::SetTabStops(i + indicator,
                             c->Visible() && !c->ReadOnly() && FDataLink->Active() && fieldWritable);
    int width = c->Visible() ? c->Width() : (FOptions.Contains(dgColLines) ? -1 : 0);
    TCustomGrid::SetColWidths(i + indicator, width);
  }
}

void TCustomDBGridEh::ColumnsChanged(TColumnEh* Column) {
  if (ComponentState().Contains(csDestroying)) return;
  // A given column means a change in that one, for which a repaint and its width are enough. Null
  // stands for a change of the collection as a whole, so the sort order and the layout are made
  // anew.
  if (Column) {
    InvalidateColumn(Column);
    ColumnWidthChanged(Column);
  } else {
    RebuildSortMarkedColumns();
    RebuildLayout();
  }
  // The current cell must not stay in a column that has just been hidden; it goes to the first
  // visible one, or stays if none is visible.
  TColumnEh* current = CurrentColumn();
  if (current && !current->Visible() && FVisibleColumns->Count() > 0)
    MoveColRow(DataToRawColumn(FVisibleColumns->Items(0)->Index()), Row(), true, false);
  if (FImpl->FLayoutLock == 0 && InplaceEditor() && InplaceEditor()->Visible()) InvalidateEditor();
}

// The grid column follows the column's width; under auto-fit the initial widths are rescaled
// instead and the pass distributes them.
void TCustomDBGridEh::ColumnWidthChanged(TColumnEh* Column) {
  // The pass gives the grid columns their fitted widths itself.
  if (FImpl->FLayingOut) return;
  int raw = DataToRawColumn(Column->Index());
  if (raw < 0 || raw >= ColCount()) return;
  int gridWidth = ColWidths(raw);
  if (!FImpl->FAutoFitColWidths || Designing()) {
    int want = Column->Visible() ? Column->Width() : (FOptions.Contains(dgColLines) ? -1 : 0);
    if (gridWidth == want) {
      // ColumnsChanged brings other changes of a column here as well, such as its title, so a
      // multi-level title is laid out again even when the width is the same.
      if (FImpl->FUseMultiTitle) RebuildLayout();
      return;
    }
    {
      TRestore lock(FImpl->FUpdateLock, FImpl->FUpdateLock + 1);
      TCustomGrid::SetColWidths(raw, want);
    }
    if (FImpl->FInFilterRow) PlaceFilterEditor(false);  // the cells right of it moved
    // The bands of a multi-level title span the new widths.
    if (FImpl->FUseMultiTitle) RebuildLayout();
    return;
  }
  // A hidden column has a width of 0 or -1. It has no fitted share to scale, and MulDiv would
  // divide by that width.
  if (gridWidth <= 0) return;
  int oldInitial = Column->InitialWidth();
  // The new width is turned back into a share. An initial width of 100 shown as 80 and dragged to
  // 120 becomes 100 * 120 / 80 = 150.
  int newInitial = MulDiv(oldInitial, Column->Width(), gridWidth);
  Column->SetInitialWidth(newInitial);
  int next = Column->Index() + 1;
  if (raw < ColCount() - 1 && next < FColumns->Count()) {
    TColumnEh* n = FColumns->Items(next);
    // The neighbour pays for the change, which keeps the total of the shares. In the example a
    // neighbour of 90 drops to 40, so both still make 190. A neighbour too small to pay stops at
    // zero, and the last column has none.
    n->SetInitialWidth(std::max(0, n->InitialWidth() + oldInitial - newInitial));
  }
  RebuildLayout();
}

void TCustomDBGridEh::ColumnMoved(int FromIndex, int ToIndex) {
  int from = RawToDataColumn(FromIndex), to = RawToDataColumn(ToIndex);
  // Indexes outside the collection, such as that of the indicator, move no column.
  if (from >= 0 && to >= 0 && from < FColumns->Count() && to < FColumns->Count()) {
    TRestore lock(FImpl->FUpdateLock, FImpl->FUpdateLock + 1);
    FColumns->Items(from)->SetIndex(to);
  }
  TCustomGrid::ColumnMoved(from, to);
}

void TCustomDBGridEh::InvalidateColumn(TColumnEh* Column) { InvalidateCol(DataToRawColumn(Column->Index())); }

void TCustomDBGridEh::InvalidateCurrentRow() {
  // The link counts its records from 0 at the top of the view, so the rows above the data are
  // added: with one title row, active record 3 is grid row 4. FRowRepaintHeld suppresses the
  // repaint while it is set.
  if (FDataLink->Active() && !FImpl->FRowRepaintHeld)
    InvalidateRow(TopDataOffset() + FDataLink->ActiveRecord());
}

// ---------------------------------------------------------------- following the dataset

void TCustomDBGridEh::RefreshLayout() {
  // The steps below change the row count and the scroll bar, which can lead back here; the flag
  // stops that second round.
  if (!HandleAllocated() || FImpl->FRefreshing) return;
  TRestore refreshing(FImpl->FRefreshing, true);
  // At design time the sum list is not hooked to the dataset's handlers, so nothing else would
  // tell it that the data changed.
  if (Designing() && FSumList->Active()) FSumList->Recalculate();
  bool barShown = WindowBars()->Visible(SB_VERT);
  RecalcRowCount();
  RefreshVertScrollBar();
  // A vertical bar that appears or goes changes the client width that fitted columns share. The
  // new fit is posted rather than run in the middle of this refresh.
  if (FImpl->FAutoFitColWidths && !Designing() && barShown != WindowBars()->Visible(SB_VERT)) DeferLayout();
  SyncCurrentRow();
  if (InplaceEditor() && InplaceEditor()->Visible()) InplaceEditor()->Invalidate();
  Invalidate();
}

void TCustomDBGridEh::SyncCurrentRow() {
  FImpl->FIncSearchActive = false;
  if (!FDataLink->Active() || !HandleAllocated() || Loading()) return;
  int row = TopDataOffset() + CurrentDataRow();
  if (row != Row() && row < RowCount()) {
    // The editor is hidden before the row moves, so it does not stay over a cell of another
    // record.
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    // In the record-position view the view follows the current record.
    MoveColRow(Col(), row, true, ViewMode());
    InvalidateEditor();
  }
  if (InplaceEditorVisible()) {
    TColumnEh* c = CurrentColumn();
    TField* f = c ? c->Field() : nullptr;
    // Compared with the text the editor was last given or the user last typed, so an unchanged
    // field does not disturb the caret or the selection in the editor.
    if (f && FieldEditText(c, f) != FImpl->FEditText) InvalidateEditor();
  }
}

void TCustomDBGridEh::DataSetScrolled(int Distance) {
  // Scrolling ends an incremental search, except when the search itself moved to the record it
  // found.
  if (Distance != 0 && !FImpl->FSearching) StopIncSearch();
  if (!HandleAllocated()) return;
  if (ViewMode()) {
    ViewDataChanged();
    return;
  }
  // Taken before SyncCurrentRow moves the current row. The loop near the end needs it: with an old
  // row of 5 and a Distance of 2, the pixels of the old current record now stand in row 3.
  int oldRow = Row();
  if (FDataLink->ActiveRecord() + TopDataOffset() >= RowCount()) RecalcRowCount();
  // The same test as in RefreshLayout: a bar that came or went leaves fitted columns with the
  // wrong total width.
  bool barShown = WindowBars()->Visible(SB_VERT);
  RefreshVertScrollBar();
  if (FImpl->FAutoFitColWidths && !Designing() && barShown != WindowBars()->Visible(SB_VERT)) DeferLayout();
  SyncCurrentRow();
  if (Distance != 0) {
    ScrollDataRows(Distance);
    // An editor always shown takes the new record's text where it stands, rather than being
    // hidden and shown again (which moves the focus away and back).
    if (FOptions.Contains(dgAlwaysShowEditor) && InplaceEditorVisible()) InvalidateEditor();
    else {
      HideEditor();
      if (FOptions.Contains(dgAlwaysShowEditor)) OpenEditor();
    }
  }
  // The rows of the old and the new current record (the old one where its pixels went).
  for (int r : {oldRow - Distance, Row()})
    if (r >= TopDataOffset() && r < RowCount()) InvalidateRow(r);
  // Footers showing sums, counts or fixed text do not change with the current record (a sum
  // that changes repaints them itself); only a footer that reads the record, or one a handler
  // or a style may draw from it, is painted again.
  if (FootersFollowRecord()) {
    // The rows are painted before the footers are invalidated: painted together they would be
    // one rectangle from the rows down to the footers, every row between drawn and copied again.
    if (FImpl->FUpdateLock == 0) Update();
    InvalidateFooterRows();
  }
  if (FImpl->FUpdateLock == 0) Update();
}

bool TCustomDBGridEh::FootersFollowRecord() const {
  // Without footer rows there is nothing to repaint. The tests that follow run from the cheapest
  // to the walk over the columns, and one reason is enough.
  if (FFooterRowCount <= 0) return false;
  if (OnGetFooterParams || OnDrawFooterCell) return true;
  // The grids' own style colours a footer by the selection and the focus alone; a style of
  // the program's making might look at anything.
  if (FImpl->FStyle && typeid(*FImpl->FStyle) != typeid(TDBGridEhStyle)) return true;
  for (int i = 0; i < FColumns->Count(); ++i)
    for (int r = 0; r < FFooterRowCount; ++r)
      if (FColumns->Items(i)->FooterAt(r)->ValueType() == fvtFieldValue) return true;
  return false;
}

// Moves the pixels already drawn and lets the system mark the uncovered strip for painting, so a
// step by one record paints about one row instead of the whole view.
void TCustomDBGridEh::ScrollDataRows(int Distance) {
  int top = TopDataOffset();
  TGridRect box = DataCellBox();
  bool duplicates = false;
  for (int i = 0; i < FColumns->Count(); ++i)
    duplicates = duplicates || FColumns->Items(i)->HideDuplicates();
  // One cell of a column in view is enough to measure the rows. The limit keeps the index valid
  // when LeftCol() lies past the last column.
  int probe = std::min(LeftCol(), ColCount() - 1);
  TRect first = CellRect(probe, top);
  // After a jump by more than a page no drawn row can be used again, and without a visible first
  // data row there is no measure to scroll by; both cases repaint everything.
  if (std::abs(Distance) > VisibleDataRowCount() || IsRectEmpty(first)) {
    Invalidate();
    return;
  }
  int rowLine = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  // The data rows only: neither the filler and footers below them nor the empty client.
  int lastRow = FFooterRowCount > 0 ? box.Bottom : RowCount() - 1;
  TRect last = CellRect(probe, std::max(top, lastRow));
  // A cell's rectangle ends above its row line, so the line is added. An empty rectangle means
  // that the last row lies outside the view, and the area then reaches the bottom of the client.
  int bottom = IsRectEmpty(last) ? ClientHeight() : std::min(ClientHeight(), last.Bottom + rowLine);
  TRect area{0, first.Top, ClientWidth(), bottom};
  // With rows of 17 pixels and a line of 1, a Distance of 1 moves the picture up by 18. The same
  // rectangle serves as the clip, so titles and footers stay where they are.
  ScrollWindow(Handle(), 0, -Distance * (DefaultRowHeight() + rowLine), &area, &area);
  // Where repeated values are left blank, the row now at the top may have been drawn blank because
  // of the row above it, which is out of view; it has to be painted with its value.
  if (duplicates) InvalidateRow(top);
}

void TCustomDBGridEh::EditingChanged() {
  // The indicator's mark shows the edit state of the current record, so that one cell is enough.
  if (FOptions.Contains(dgIndicator) && FDataLink->Active())
    InvalidateCell(0, TopDataOffset() + FDataLink->ActiveRecord());
}

void TCustomDBGridEh::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  // A null field stands for the whole record and counts as shown. Otherwise the row is repainted
  // only if some column displays the field.
  bool shown = !Field;
  for (int i = 0; i < FColumns->Count() && !shown; ++i) shown = FColumns->Items(i)->Field() == Field;
  if (shown) InvalidateCurrentRow();
  TColumnEh* c = CurrentColumn();
  TField* current = c ? c->Field() : nullptr;
  if (current && (!Field || Field == current) && FieldEditText(c, current) != FImpl->FEditText) {
    InvalidateEditor();
    // The refreshed text is left unselected, so the next key typed does not replace it.
    if (InplaceEditor() && InplaceEditor()->Visible()) InplaceEditor()->SetSelLength(0);
  }
}

// Gives the field's text in the form the editor receives, so that it can be compared with
// FEditText. A memo has its line breaks normalized here just as in CellEditText; otherwise the
// same memo would look changed each time.
String TCustomDBGridEh::FieldEditText(TColumnEh* Column, TField* Field) const {
  if (FImpl->FDrawMemoText && Field->DataType() == ftMemo) return NormalizedLineBreaks(Field->AsString());
  if (Column->KeyList()->Count() > 0) return Column->CellText();
  return Field->Text();
}

// ---------------------------------------------------------------- focus and editor

bool TCustomDBGridEh::AcquireFocus() {
  if (!CanFocus() || Designing()) return HasInputFocus();
  if (!HasInputFocus()) SetFocus();
  if (!HasInputFocus()) {
    // In an MDI frame the form may refuse the control; the window takes the focus directly.
    TForm* active = Screen ? Screen->ActiveForm() : nullptr;
    if (active && active->FormStyle() == fsMDIForm) ::SetFocus(Handle());
  }
  return HasInputFocus();
}

bool TCustomDBGridEh::HasInputFocus() const {
  // The grid counts as focused while its cell editor or filter editor has the focus. The filter
  // editor is asked for its handle only if it has one, since asking could otherwise create its
  // window.
  HWND f = GetFocus();
  return f == Handle() || (InplaceEditor() && f == InplaceEditor()->Handle()) ||
         (FImpl->FFilterEdit && FImpl->FFilterEdit->HandleAllocated() && f == FImpl->FFilterEdit->Handle());
}

bool TCustomDBGridEh::ShouldShowEditor() const { return FOptions.Contains(dgAlwaysShowEditor); }

void TCustomDBGridEh::OpenEditor() {
  if (ComponentState().Contains(csDestroying)) return;
  if (FImpl->FInFilterRow) LeaveFilterRow();  // leaving restores the editor itself
  ShowEditor();
}

bool TCustomDBGridEh::InplaceEditorVisible() const { return InplaceEditor() && InplaceEditor()->Visible(); }

String TCustomDBGridEh::InplaceEditorText() const { return InplaceEditor() ? InplaceEditor()->Text() : String(); }

void TCustomDBGridEh::ColEnter() {
  if (HandleAllocated()) ApplyColumnImeMode();
  if (OnColEnter) OnColEnter(this);
}

void TCustomDBGridEh::ApplyColumnImeMode() {
  TColumnEh* c = CurrentColumn();
  // A column that stores neither mode nor name gets the mode CreateWnd remembered. The editor and
  // the grid are both set, because keys reach the one or the other depending on whether the editor
  // is open.
  bool own = c && (c->IsImeModeStored() || c->IsImeNameStored());
  TImeMode mode = own ? c->ImeMode() : FImpl->FOriginalImeMode;
  // The name selects an input method on other systems; here only the mode acts.
  if (InplaceEditor()) InplaceEditor()->SetImeMode(mode);
  SetImeMode(mode);
}

void TCustomDBGridEh::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TCustomDBGridEh::DoExit() {
  StopIncSearch();
  TDataSet* ds = DataSet();
  if (FDataLink->Active() && ds) {
    // Text typed in the editor but not yet written shows up only in the link's flag, so the
    // dataset's own state is not enough to call the record untouched.
    bool untouchedInsert = ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified();
    // Leaving cancels a record the user never touched, else keeps what the editor holds. A
    // value the field refuses brings the focus back to the grid: a step on failure only, not a
    // restore, so it stays a handler.
    try {
      if (FOptions.Contains(dgCancelOnExit) && untouchedInsert) ds->Cancel();
      else FDataLink->UpdateRecord();
    } catch (...) {
      if (CanFocus()) SetFocus();
      // Passing the exception on also skips the base DoExit, so the grid does not report having
      // been left while the refused value is still in it.
      throw;
    }
  }
  TCustomGrid::DoExit();
}

bool TCustomDBGridEh::SelectCell(int ACol, int ARow) {
  // ColExit fires while Col() is still the column being left; the matching ColEnter comes from
  // CurrentChanged, when Col() is the new one. A change of row alone fires neither, and the
  // indicator is not counted as a column.
  if (ACol != Col() && Col() >= IndicatorOffset()) ColExit();
  return TCustomGrid::SelectCell(ACol, ARow);
}

void TCustomDBGridEh::CurrentChanged(int OldCol, int OldRow) {
  TCustomGrid::CurrentChanged(OldCol, OldRow);
  if (Col() != OldCol && Col() >= IndicatorOffset()) ColEnter();
}

// ---------------------------------------------------------------- edit hooks

TInplaceEdit* TCustomDBGridEh::CreateEditor() { return new TDBGridInplaceEdit(this); }

bool TCustomDBGridEh::CanEditAcceptKey(Char Key) {
  TColumnEh* c = CurrentColumn();
  TField* f = c ? c->Field() : nullptr;
  // Without an open dataset or a field nothing can judge the key, so it is taken only when the
  // editor has been declared writable.
  if (!FDataLink->Active() || !f) return FImpl->FEditorReadOnly == erWritable;
  if (FImpl->FEditorReadOnly == erReadOnly) return false;
  // In a key-list column the user types the text of a list entry, not the field's value. The names
  // shown for a numeric key would fail the field's character test.
  return c->KeyList()->Count() > 0 || f->IsValidChar(Key);
}

bool TCustomDBGridEh::CanEditModify() {
  if (FImpl->FEditorReadOnly == erReadOnly) return false;
  // The writable setting goes past the column's own checks: the link is put into edit state if it
  // is active, and the text is marked as changed.
  if (FImpl->FEditorReadOnly == erWritable) {
    if (FDataLink->Active()) FDataLink->Edit();
    FDataLink->MarkModified();
    return true;
  }
  TColumnEh* c = CurrentColumn();
  // A checkbox has no text to type into, and during an incremental search the keys belong to the
  // search.
  if (!c || c->ColumnKind() == ckCheckbox || FImpl->FIncSearchActive) return false;
  return c->IsEditable(true);
}

bool TCustomDBGridEh::CanEditShow() {
  // No cell editor while the filter row is being edited.
  if (!TCustomGrid::CanEditShow() || FImpl->FLayoutLock > 0 || FImpl->FInFilterRow) return false;
  TColumnEh* c = CurrentColumn();
  if (!c || c->ColumnKind() == ckImage || c->ColumnKind() == ckCheckbox) return false;
  // An existing selection keeps the editor away only if all three hold: something is selected, the
  // selection is cleared by moving on, and rectangles may be selected.
  bool blockSelection = FSelection->SelectionKind() != gstNon && FOptionsEh.Contains(dghClearSelection) &&
                        FImpl->FAllowedSelections.Contains(gstRectangle);
  return !blockSelection && !FImpl->FIncSearchActive;
}

int TCustomDBGridEh::GetEditLimit() {
  TColumnEh* c = CurrentColumn();
  // Zero means no limit. The length of a list text has nothing to do with the field's size, so a
  // key-list column gets none; a plain string field of size 20 gives 20.
  if (!c || c->KeyList()->Count() > 0) return 0;
  TField* f = c->Field();
  return f && f->DataType() == ftString ? f->Size() : 0;
}

String TCustomDBGridEh::GetEditMask(int ACol, int) {
  if (!FDataLink->Active()) return String();
  int i = RawToDataColumn(ACol);
  if (i < 0 || i >= FColumns->Count()) return String();
  TColumnEh* c = FColumns->Items(i);
  // The column's mask goes before the field's. A key-list column does not fall back to the field's
  // mask, which describes the stored key and not the text shown.
  if (!c->EditMask().empty()) return c->EditMask();
  if (!c->Field() || c->KeyList()->Count() > 0) return String();
  return c->Field()->EditMask();
}

String TCustomDBGridEh::GetEditText(int ACol, int ARow) {
  int i = RawToDataColumn(ACol);
  bool inRange = FDataLink->Active() && i >= 0 && i < FColumns->Count();
  // Called even for a cell out of range, because it also resets FEditValue; a key left from the
  // cell edited before would otherwise be written by WriteLookup.
  String text = CellEditText(ACol);
  if (!inRange) {
    FImpl->FEditText.clear();
    return FImpl->FEditText;
  }
  TColCellParamsEh params;
  params.SetCol(ACol);
  params.SetRow(ARow);
  params.SetText(text);
  params.SetFont(Canvas()->Font());
  // The column's handler may replace the text. What it leaves is kept in FEditText, which is what
  // UpdateData writes and what later refreshes compare with.
  FColumns->Items(i)->FireGetCellParams(true, &params);
  FImpl->FEditText = params.Text();
  return FImpl->FEditText;
}

String TCustomDBGridEh::CellEditText(int ACol) {
  FImpl->FEditValue = Null();
  int i = RawToDataColumn(ACol);
  if (!FDataLink->Active() || i < 0 || i >= FColumns->Count()) return String();
  TColumnEh* c = FColumns->Items(i);
  TField* f = c->Field();
  String text;
  if (c->KeyList()->Count() > 0) {
    // The key list and the pick list run in parallel. With keys "1", "2" and texts "Open",
    // "Closed", a field holding "2" is found at index 1 and shown as "Closed". An unknown key, or
    // one without a text beside it, gives an empty string.
    int k = c->KeyList()->IndexOf(f ? f->Text() : String());
    text = k >= 0 && k < c->PickList()->Count() ? c->PickList()->Strings(k) : String();
  } else if (f) {
    text = FImpl->FDrawMemoText && f->DataType() == ftMemo ? NormalizedLineBreaks(f->AsString()) : f->Text();
  }
  if (f && f->FieldKind() == fkLookup && !f->KeyFields().empty())
    FImpl->FEditValue = FDataLink->DataSet()->FieldValues(f->KeyFields());
  return text;
}

// Only keeps what the user typed; the field is written when the link calls for UpdateData.
void TCustomDBGridEh::SetEditText(int, int, const String& Value) { FImpl->FEditText = Value; }

// ---------------------------------------------------------------- write-back

void TCustomDBGridEh::UpdateData() {
  TColumnEh* c = CurrentColumn();
  if (!c) return;
  TField* f = c->Field();
  const String& text = FImpl->FEditText;
  if (!f) {
    c->WriteValue(text, Variant(text), true);
    return;
  }
  switch (c->ColumnKind()) {
    case ckPickList:
      // For a pick list the handler is merely informed: the text is written afterwards whatever it
      // answers, unlike in WriteKeyList, where the answer decides the value.
      if (c->OnNotInList && c->PickList()->IndexOf(text) < 0) {
        bool recheck = false;
        c->OnNotInList(c, text, recheck);
      }
      c->WriteValue(text, Variant(text), true);
      return;
    case ckKeyList: WriteKeyList(c, text); return;
    case ckLookup:
      // A lookup field without key fields has nothing to translate the text into and falls through
      // to the plain write at the end.
      if (!f->KeyFields().empty()) {
        WriteLookup(c, f, text);
        return;
      }
      break;
    default: break;
  }
  c->WriteValue(text, Variant(text), true);
}

void TCustomDBGridEh::WriteKeyList(TColumnEh* Column, const String& Text) {
  // The reverse of CellEditText: with the same lists "Closed" is found at index 1 and gives the
  // key "2". A text that is not listed, or has no key beside it, gives null.
  auto keyOf = [Column](const String& T) {
    int i = Column->PickList()->IndexOf(T);
    return i >= 0 && i < Column->KeyList()->Count() ? Variant(Column->KeyList()->Strings(i)) : Null();
  };
  Variant value = Text.empty() ? Null() : keyOf(Text);
  if (!Text.empty() && Column->PickList()->IndexOf(Text) < 0 && Column->OnNotInList) {
    bool recheck = false;
    Column->OnNotInList(Column, Text, recheck);
    // The handler may have added the entry to the lists; since keyOf searches the columns' lists
    // anew on each call, a recheck finds it. Without a recheck the value becomes null. Empty text
    // writes null and does not ask the handler.
    value = recheck ? keyOf(Text) : Null();
  }
  Column->WriteValue(Text, value, false);
}

void TCustomDBGridEh::WriteLookup(TColumnEh* Column, TField* Field, const String& Text) {
  Variant value = FImpl->FEditValue;
  TDataSet* list = Field->LookupDataSet();
  // The text is searched for only when no key is known yet and a handler is set. A record found in
  // the list supplies its key; otherwise the handler is asked, and with recheck the list is
  // searched a second time.
  if (VarIsNull(value) && !Text.empty() && Column->OnNotInList && list) {
    TLocateOptions ci{loCaseInsensitive};
    if (!list->Locate(Field->LookupResultField(), Variant(Text), ci)) {
      bool recheck = false;
      Column->OnNotInList(Column, Text, recheck);
      if (recheck && list->Locate(Field->LookupResultField(), Variant(Text), ci))
        value = list->FieldValues(Field->LookupKeyFields());
    } else {
      value = list->FieldValues(Field->LookupKeyFields());
    }
  }
  std::vector<TField*> keys = Column->LookupKeyFieldList();
  // The keys are written together or not at all, since a partly written key would point at a
  // different record. Edit comes first because the fields take values only in an edit state.
  if (AllFieldsModifiable(keys)) {
    FDataLink->Edit();
    Column->WriteValue(Text, value, false);
  }
  if (FImpl->FDrawMemoText && Field->DataType() == ftMemo) Field->SetAsString(Text);
  else Field->SetText(Text);
}

// ---------------------------------------------------------------- editing

bool TCustomDBGridEh::OperationsAllowEdit() const {
  if (!FDataLink->Active()) return false;
  TDataSet* ds = DataSet();
  // A record being inserted may be filled in even where updates are not allowed, as it does not
  // change an existing one.
  if (!FImpl->FAllowedOperations.Contains(alopUpdateEh) && !(ds && ds->State() == dsInsert)) return false;
  // Typing into an empty dataset creates a record, so it needs the right to insert or to append.
  if (ds && ds->IsEmpty() && !FImpl->FAllowedOperations.Contains(alopInsertEh) &&
      !FImpl->FAllowedOperations.Contains(alopAppendEh))
    return false;
  return true;
}

// ---------------------------------------------------------------- footers and sums

void TCustomDBGridEh::InvalidateFooterRows() {
  if (FFooterRowCount <= 0 || !HandleAllocated()) return;
  // The footers are the last grid rows: with 20 rows and 2 footers these are 18 and 19. The lower
  // bound matters while the row count has not caught up with a raised footer count.
  for (int r = std::max(0, RowCount() - FFooterRowCount); r < RowCount(); ++r) InvalidateRow(r);
}

void TCustomDBGridEh::SumListChangedHandler(TObject*) { InvalidateFooterRows(); }

void TCustomDBGridEh::SumListRecalcAllHandler(TObject*) {
  if (OnSumListRecalcAll) OnSumListRecalcAll(FSumList.get());
}

void TCustomDBGridEh::SumListAfterRecalcAllHandler(TObject*) {
  // Ties the sums to the link's change count at this moment, so they can be recognized as current
  // until the count moves on. Set before the event, so a handler already sees the sums as current.
  FImpl->FSumsCurrentAt = FDataLink->ChangeCount();
  FImpl->FSumsCurrent = true;
  if (OnSumListAfterRecalcAll) OnSumListAfterRecalcAll(FSumList.get());
}

void TCustomDBGridEh::FireGetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                                          TAlignment& Alignment, TGridDrawState State, String& Text) {
  if (OnGetFooterParams) OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}

namespace {

// A sum or an average formatted the way its field shows numbers.
String FormatAggregate(Currency Value, TField* Field, const String& FooterFormat) {
  // The footer's own format goes first, then the field's display format, then a default for the
  // field's type. A field that is not numeric has no display format to offer.
  String fieldFormat;
  if (auto* n = dynamic_cast<TNumericField*>(Field)) fieldFormat = n->DisplayFormat();
  Extended v = Value.ToExtended();
  TFieldType t = Field->DataType();
  if (IsIntegerFieldType(t)) {
    if (!FooterFormat.empty()) return FormatFloat(FooterFormat, v);
    if (!fieldFormat.empty()) return FormatFloat(fieldFormat, v);
    // An average over whole numbers can have a fraction, which is rounded away here: 2.6 shows as
    // "3". A footer format such as "0.00" keeps it.
    return IntToStr(Round(v));
  }
  if (t == ftFloat || t == ftCurrency) {
    if (!FooterFormat.empty()) return FormatFloat(FooterFormat, v);
    if (!fieldFormat.empty()) return FormatFloat(fieldFormat, v);
    auto* f = dynamic_cast<TFloatField*>(Field);
    if (f && f->Currency()) return FloatToStrF(v, ffCurrency, 18, FormatSettings().CurrencyDecimals);
    return FloatToStrF(v, ffGeneral, f ? f->Precision() : 15, 0);
  }
  if (t == ftBCD || t == ftFMTBcd) {
    if (!FooterFormat.empty()) return FormatFloat(FooterFormat, v);
    // Formats the exact currency value directly, without the step through floating point that the
    // footer format above takes.
    if (!fieldFormat.empty()) return FormatCurr(fieldFormat, Value);
    auto* f = dynamic_cast<TBCDField*>(Field);
    if (f && f->Currency()) return CurrToStrF(Value, ffCurrency, FormatSettings().CurrencyDecimals);
    return CurrToStr(Value);
  }
  // Field types without a numeric form show the same "0" that GetFooterText gives when it has no
  // sum to show.
  return "0";
}

}  // namespace

String TCustomDBGridEh::GetFooterText(int Row, TColumnEh* Column) {
  TColumnFooterEh* footer = Column->FooterAt(Row);
  switch (footer->ValueType()) {
    case fvtSum:
    case fvtAvg: {
      TDataSet* ds = DataSet();
      if (!ds) return "0";
      // A footer may sum a field other than the one its column shows; without a name of its own it
      // takes the column's.
      TField* field = ds->FindField(footer->FieldName().empty() ? Column->FieldName() : footer->FieldName());
      if (!field) return "0";
      TDBSum* sum =
          FSumList->SumCollection()->FindSum(footer->ValueType() == fvtSum ? goSum : goAvg, field->FieldName());
      if (!sum) return "0";
      return FormatAggregate(sum->ResultValue(), field, footer->DisplayFormat());
    }
    case fvtCount: {
      // A count does not depend on a field, so it is looked up under an empty name and serves the
      // footers of all columns alike.
      TDBSum* sum = FSumList->SumCollection()->FindSum(goCount, String());
      Extended n = sum ? sum->ResultValue().ToExtended() : 0;
      return footer->DisplayFormat().empty() ? FloatToStr(n) : FormatFloat(footer->DisplayFormat(), n);
    }
    case fvtFieldValue: {
      TDataSet* ds = DataSet();
      // Reads the current record, which is why FootersFollowRecord looks for this kind of footer
      // and has it repainted on each scroll.
      if (!ds || !ds->Active() || footer->FieldName().empty()) return String();
      // A footer naming a field the dataset lacks shows an empty cell rather than failing
      // every paint.
      TField* field = ds->FindField(footer->FieldName());
      return field ? FormatFieldValue(field, footer->DisplayFormat()) : String();
    }
    case fvtStaticText: return footer->Value();
    case fvtNon: return String();
  }
  return String();
}

// ================================================================ the published grid

KELM_PUBLISH(TDBGridEh) { Published(b); }
