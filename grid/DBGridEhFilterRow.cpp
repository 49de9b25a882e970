// The filter row: what its cells show, the one editor the grid places over the cell being
// edited (with its keys, its drop-down of values and special choices), applying the typed
// conditions and clearing them.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpl.h"
#include "grid/DBGridEhAux.h"
#include "grid/DBGridEhColumn.h"
#include "grid/DBGridEhFilterEdit.h"
#include "grid/DBGridEhLink.h"
#include "grid/CellTextEh.h"
#include "grid/GridConstsEh.h"
#include "grid/GridUtilsEh.h"
#include "grid/DBGridEhStyle.h"

#include "core/Scope.h"
#include "core/StrUtils.h"
#include "gui/Forms.h"

#include <algorithm>

namespace {

// A drop-down over a value list starts this wide and this many rows high until the user sizes it.
constexpr int kFilterListWidth = 100;
constexpr int kFilterListRows = 17;

}  // namespace

// ================================================================ cells

bool TCustomDBGridEh::FilterCellShown(int DataCol) const {
  // The range test comes first, so callers may pass an index that matches no column, such as an
  // FFilterCol below zero or a step past the last column, and simply get false.
  if (DataCol < 0 || DataCol >= Columns()->Count()) return false;
  TColumnEh* column = Columns()->Items(DataCol);
  return column->Visible() && column->STFilter()->Visible();
}

String TCustomDBGridEh::FilterRowText(int DataCol) const {
  if (DataCol < 0 || DataCol >= Columns()->Count()) return String();
  TColumnEh* column = Columns()->Items(DataCol);
  // A column without a field name has no condition to show. StoreFilterRowText skips the same
  // columns, so text typed there is not kept.
  if (column->FieldName().empty()) return String();
  return column->STFilter()->ExpressionText();
}

void TCustomDBGridEh::InvalidateFilterCell(int DataCol) {
  if (FilterRowCount() == 0 || DataCol < 0 || DataCol >= Columns()->Count()) return;
  // The filter row is the raw row directly above the first data row, hence TopDataOffset() - 1.
  // PlaceFilterEditor uses the same row, and the two must agree.
  InvalidateCell(DataToRawColumn(DataCol), TopDataOffset() - 1);
}

bool TCustomDBGridEh::DrawFilterRowCell(int ACol, int ARow, int DataCol, const TRect& R, int CellType) {
  TCanvas* c = Canvas();
  TColumnEh* column = Columns()->Items(DataCol);
  c->Font()->Assign(Font());
  c->Font()->SetColor(clBlue);
  TColor back = LightenedColor(FixedColor());
  // The brush takes its colour only after this call, so whatever the call does to back reaches the
  // painted cell.
  bool highlighted = GetFixedCellColors(ACol, ARow, c->Font(), back, TitleInSelection(DataCol), CellType);
  c->Brush()->SetColor(back);
  TRect text = R;
  // A column whose values drop down shows the button at the cell's right, as its editor does.
  const int button = column->STFilter()->ShowsDropDownButton() ? FImpl->FEditButtonWidth + (FImpl->FFlat ? 1 : 0) : 0;
  // The text gives up the button's width but never gets a negative width. In a cell from 0 to 10
  // with a button of 17, Right becomes max(0, -7) = 0, and the button is drawn over the whole
  // cell.
  if (button > 0) text.Right = std::max(text.Left, text.Right - button);
  DrawCellText(c, text, true, 1, 1, FilterRowText(DataCol), taLeftJustify, column->Layout(), false, false, 0, 0, false);
  if (button > 0) DrawCellButtons({{bfsDropDown, button}}, TRect{text.Right, R.Top, R.Right, R.Bottom}, R, back, false);
  return highlighted;
}

// ================================================================ applying and clearing

void TCustomDBGridEh::ApplyFilter() {
  // The text still in the editor is stored first, so the handler sees what was just typed. This
  // stands outside TryFinally: if storing raises, nothing is applied.
  if (FilterEditorShown()) StoreFilterRowText(FImpl->FFilterCol);
  const int left = LeftCol();
  // A handler that fails still leaves the grid scrolled as it was, the editor where it was
  // and the footers summing what the dataset now shows.
  FImpl->FSumsCurrent = false;
  TryFinally(
      [&] {
        if (OnApplyFilter)
          OnApplyFilter(this);
        else
          ApplyFilterDefault();
      },
      [&] {
        // The handler may have changed the columns, so the old left column is restored only while
        // it is still a scrolling one.
        if (left >= FixedCols() && left < ColCount()) SetLeftCol(left);
        // The editor is filled again from the stored expression, which the handler may have
        // changed.
        if (FImpl->FInFilterRow) PlaceFilterEditor(true);
        // A handler that reopened the dataset had the sums walked already; a second walk over
        // the same records would only repeat them.
        const bool current = FImpl->FSumsCurrent && FImpl->FSumsCurrentAt == FDataLink->ChangeCount();
        // The flag was cleared before the handler ran, so finding it set means the sums were
        // walked meanwhile. The change count must match as well, or the dataset has moved on since
        // that walk.
        if (FSumList->Active() && !current) FSumList->Recalculate();
        Invalidate();
      });
}

void TCustomDBGridEh::ClearAllFilters() {
  // The editor must close before the reset, because closing stores its text in the column. In the
  // other order, the condition just cleared would come back. The dataset is not refiltered here;
  // FilterListCloseUp calls ApplyFilter afterwards.
  LeaveFilterRow();
  for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->STFilter()->ResetFilter();
  Invalidate();
}

void TCustomDBGridEh::FilterExpressionChanged(TColumnEh* Column) {
  InvalidateCol(DataToRawColumn(Column->Index()));
  // An open editor over this column still holds the old text and would write it back over the new
  // expression when it closes, so it is loaded again.
  if (FilterEditorShown() && FImpl->FFilterCol == Column->Index()) PlaceFilterEditor(true);
}

// ================================================================ the editor

TInplaceFilterEditEh* TCustomDBGridEh::NewFilterRowEditor() { return new TInplaceFilterEditEh(this); }

bool TCustomDBGridEh::FilterEditorShown() const { return FImpl->FFilterEdit && FImpl->FFilterEdit->ShownInplace(); }

TInplaceFilterEditEh* TCustomDBGridEh::EnsureFilterEditor() {
  if (FImpl->FFilterEdit) return FImpl->FFilterEdit;
  TInplaceFilterEditEh* e = NewFilterRowEditor();
  // The field is set before the editor is configured, so code reached from the setters that asks
  // for the editor finds this one instead of creating a second.
  FImpl->FFilterEdit = e;
  e->SetVisible(false);
  e->SetParent(this);
  e->SetInplaceEditHolder(this);
  e->SetAutoSize(false);  // the filter cell gives the height
  e->SetBorderStyle(bsNone);
  e->Font()->Assign(Font());
  e->Font()->SetColor(clBlue);
  e->SetColor(LightenedColor(FixedColor()));
  e->OnKeyPress = TKeyPressEvent(this, &TCustomDBGridEh::FilterEditKeyPress);
  e->OnExit = TNotifyEvent::Lambda([](TObject*) {});
  e->SetFlat(FImpl->FFlat);
  return e;
}

void TCustomDBGridEh::SetFilterRowActive(bool Value) {
  if (Value)
    OpenFilterEditor(SelectedIndex());
  else
    LeaveFilterRow();
}

void TCustomDBGridEh::OpenFilterEditor(int DataCol) {
  // A column without a filter cell is refused silently. Callers that need to know whether the row
  // was entered test FInFilterRow or FilterEditorShown afterwards.
  if (!FSTFilter->Visible() || !FilterCellShown(DataCol)) return;
  // A record being edited is posted or cancelled before any filter state changes. If posting
  // raises, the grid stays where it was.
  if (FDataLink->Active() && DataSet()) DataSet()->CheckBrowseMode();
  EnsureFilterEditor();
  // HideFilterEditor stores the text in the column FFilterCol names, so it must run before
  // FFilterCol takes the new column. If storing raises, FFilterCol still names the old one.
  if (DataCol != FImpl->FFilterCol && FilterEditorShown()) {
    const int old = FImpl->FFilterCol;
    TScopeExit repaint([&] { InvalidateFilterCell(old); });
    HideFilterEditor();
  }
  FImpl->FFilterCol = DataCol;
  // EditorAllowedNow and PlaceFilterEditor both require this flag, so it is set before the editor
  // is placed.
  FImpl->FInFilterRow = true;
  HideEditor();
  {
    // The lock ends with this block, before PlaceFilterEditor runs, and the editor's rectangle is
    // measured only after all scrolling is done.
    TRestore lock(FImpl->FUpdateLock, FImpl->FUpdateLock + 1);
    const int raw = DataToRawColumn(DataCol);
    // With left column 3, four columns visible and raw column 9, the loop moves the left column to
    // 6, where 9 < 6 + 4. It stops at the column itself at the latest, even if that column is
    // wider than the view.
    if (FOptions.Contains(dgRowSelect)) {
      // Row selection has no current column: the left column moves until the cell shows.
      if (raw >= FixedCols() && raw < LeftCol()) SetLeftCol(raw);
      while (raw >= FixedCols() && raw >= LeftCol() + VisibleColCount() && LeftCol() < raw) SetLeftCol(LeftCol() + 1);
    } else {
      MoveToColumn(raw);
    }
    InvalidateFilterCell(DataCol);
  }
  PlaceFilterEditor(true);
}

// Any selection in the grid keeps the filter editor hidden, though FInFilterRow stays set.
bool TCustomDBGridEh::EditorAllowedNow() const {
  return FImpl->FInFilterRow && FSelection->SelectionKind() == gstNon;
}

// With Initial set, the editor is reloaded from the stored expression and its text selected.
// Without it the editor is only moved, and typed text stays as it is.
void TCustomDBGridEh::PlaceFilterEditor(bool Initial) {
  if (FSTFilter->UpdateDepth() > 0) return;
  if (!FSTFilter->Visible() || !FilterCellShown(FImpl->FFilterCol) || !FImpl->FInFilterRow) {
    LeaveFilterRow();
    return;
  }
  TInplaceFilterEditEh* e = EnsureFilterEditor();
  if (!EditorAllowedNow()) {
    HideFilterEditor();
    return;
  }
  if (Initial) {
    // HideFilterEditor would not do here: it stores the editor's old text over the expression
    // about to be loaded.
    e->HideInplace();
    PrepareFilterRowEditor(FImpl->FFilterCol);
  }
  TRect r = CellRect(DataToRawColumn(FImpl->FFilterCol), TopDataOffset() - 1);
  if (!IsRectEmpty(r)) r.Left += 1;
  e->MoveInplace(r, Initial);
  if (!e->ShownInplace()) return;  // the cell is scrolled out of view
  if (!e->Focused() && e->CanFocus()) e->SetFocus();
  if (Initial) e->SelectAll();
  SendMessage(e->Handle(), EM_SCROLLCARET, 0, 0);
}

void TCustomDBGridEh::PrepareFilterRowEditor(int DataCol) {
  TInplaceFilterEditEh* e = EnsureFilterEditor();
  TColumnEh* column = Columns()->Items(DataCol);
  TSTColumnFilterEh* filter = column->STFilter();
  // Items and codes are parallel lists and are emptied together. FillFilterList fills both again
  // when the editor asks for its items.
  e->Items()->Clear();
  FImpl->FFilterItemCodes.clear();
  // One editor serves every column, so both branches set the handlers and the button's visibility.
  // Anything left out of one would carry over from the previous column.
  if (filter->ListSource() || MemTableSupport()) {
    e->OnCloseUp = TCloseUpEventEh(this, &TCustomDBGridEh::FilterListCloseUp);
    e->OnBeforeCloseUp = TBeforeCloseUpEventEh(this, &TCustomDBGridEh::FilterListClosingUp);
    e->OnNeedItems = TNeedItemsEventEh(this, &TCustomDBGridEh::FilterListNeedItems);
    e->OnButtonClick = nullptr;
    e->EditButton()->SetVisible(true);
    e->DropDownBox()->SetSizable(true);
    e->DropDownBox()->SetWidth(filter->DropDownWidth() > 0 ? filter->DropDownWidth() : kFilterListWidth);
    e->DropDownBox()->SetRows(filter->DropDownRows() > 0 ? filter->DropDownRows() : kFilterListRows);
    // Over looked-up keys the editor shows the condition's display text for them.
    e->ShowKeyValueText(VarIsNull(filter->KeyValues()) ? Null() : filter->KeyValues(), FilterRowText(DataCol));
  } else {
    e->OnCloseUp = nullptr;
    e->OnBeforeCloseUp = nullptr;
    e->OnNeedItems = nullptr;
    e->EditButton()->SetVisible(false);
    e->ShowKeyValueText(Null(), FilterRowText(DataCol));
  }
}

void TCustomDBGridEh::StoreFilterRowText(int DataCol) {
  if (!FImpl->FFilterEdit || DataCol < 0 || DataCol >= Columns()->Count()) return;
  TColumnEh* column = Columns()->Items(DataCol);
  if (column->FieldName().empty()) return;
  // The text is read whether or not the editor is shown; HideFilterEditor relies on this, storing
  // after it has hidden the editor.
  column->STFilter()->SetExpressionText(FImpl->FFilterEdit->Text());
}

void TCustomDBGridEh::HideFilterEditor() {
  if (!FilterEditorShown()) return;
  // Focus returns to the grid while the editor is still visible; hiding a focused control first
  // could send the focus elsewhere.
  if (FImpl->FFilterEdit->Focused() && Visible() && CanFocus()) SetFocus();
  FImpl->FFilterEdit->HideInplace();
  const int col = FImpl->FFilterCol;
  // A condition that does not parse is reported; its cell shows the typed text all the same.
  TScopeExit repaint([&] { InvalidateFilterCell(col); });
  StoreFilterRowText(col);
}

void TCustomDBGridEh::LeaveFilterRow() {
  if (FSTFilter->UpdateDepth() > 0) return;
  const bool wasIn = FImpl->FInFilterRow;
  // Storing the text can raise, and the filter row must be left even then, so the flag is cleared
  // in the final part. The ordinary cell editor is touched only if the row was really active.
  TryFinally([&] { HideFilterEditor(); },
             [&] {
               FImpl->FInFilterRow = false;
               if (!wasIn) return;
               if (FOptions.Contains(dgAlwaysShowEditor))
                 OpenEditor();
               else
                 HideEditor();
             });
}

// ================================================================ the drop-down

TCustomDBGridEh::TFilterChoiceEh TCustomDBGridEh::FilterListItemCode(int Index) const {
  // An index outside the list, such as -1 for no item, counts as an ordinary value, so no special
  // action runs for it.
  if (Index < 0 || Index >= static_cast<int>(FImpl->FFilterItemCodes.size())) return fcValueEh;
  return FImpl->FFilterItemCodes[static_cast<std::size_t>(Index)];
}

int TCustomDBGridEh::FillFilterList() {
  if (!FImpl->FFilterEdit || FImpl->FFilterCol < 0 || FImpl->FFilterCol >= Columns()->Count()) return 0;
  TColumnEh* column = Columns()->Items(FImpl->FFilterCol);
  TSTColumnFilterEh* filter = column->STFilter();
  IMemTableDataFieldValueListEh* values = column->FilterValueList();
  // The list is kept on the column and reused by later drop-downs. A list source takes precedence
  // over the memory table's distinct values; with neither, only the special choices appear.
  if (!values) {
    if (filter->ListSource())
      values = filter->ValueList().get();  // the filter keeps the list alive
    else if (IMemTableEh* table = MemTableSupport())
      values = table->DistinctValueList(column->FieldName());
    column->SetFilterValueList(values);
  }
  TStrings* items = FImpl->FFilterEdit->Items();
  FImpl->FFilterItemCodes.clear();
  items->BeginUpdate();
  TScopeExit end([&] { items->EndUpdate(); });
  items->Clear();
  if (TStrings* list = values ? values->ValueList() : nullptr) items->Assign(list);
  // Codes follow item positions. With three values, 0 to 2 are values, 3 to 6 the filter choices,
  // 7 the separator, and 8 and 9 the sort choices, ten items in all.
  FImpl->FFilterItemCodes.assign(static_cast<std::size_t>(items->Count()), fcValueEh);
  auto add = [&](const char* Text, TFilterChoiceEh Code) {
    items->Add(Text);
    FImpl->FFilterItemCodes.push_back(Code);
  };
  add(SEmptyValueEh, fcEmptyEh);
  add(SNotEmptyValueEh, fcNotEmptyEh);
  add(SAllValuesEh, fcAllEh);
  add(SClearFilterEh, fcClearFilterEh);
  if (FOptionsEh.Contains(dghAutoSortMarking) && column->Title()->TitleButton()) {
    add("-", fcSeparatorEh);
    add(SSortAscendingEh, fcSortAscendingEh);
    add(SSortDescendingEh, fcSortDescendingEh);
  }
  return items->Count();
}

int TCustomDBGridEh::FilterListNeedItems(TObject*) { return FillFilterList(); }

void TCustomDBGridEh::FilterListClosingUp(TObject*, bool& Accept) {
  // Reset first, so an early return or a cancelled list cannot leave the previous choice to be
  // acted on.
  FImpl->FFilterChoice = fcValueEh;
  TPopupListboxEh* list = FImpl->FFilterEdit ? FImpl->FFilterEdit->PopupList() : nullptr;
  if (!list || FImpl->FFilterCol < 0 || FImpl->FFilterCol >= Columns()->Count()) return;
  TSTColumnFilterEh* filter = Columns()->Items(FImpl->FFilterCol)->STFilter();
  // The user's sizing is remembered even when the list is cancelled, and PrepareFilterRowEditor
  // uses it next time.
  filter->SetDropDownWidth(list->Width());
  filter->SetDropDownRows(list->VisibleRows());
  if (!Accept) return;
  FImpl->FFilterChoice = FilterListItemCode(list->ItemIndex());
  if (FImpl->FFilterChoice != fcValueEh) Accept = false;  // a special choice never becomes the text
}

void TCustomDBGridEh::FilterListCloseUp(TObject*, bool Accept) {
  const TFilterChoiceEh choice = FImpl->FFilterChoice;
  // The choice is consumed before it is carried out, so it acts once. Accept is already false for
  // special choices, which is why the code below goes by the choice.
  FImpl->FFilterChoice = fcValueEh;
  const bool onCloseUp = FImpl->FStyle && FImpl->FStyle->ApplyFilterOnCloseUp();
  if (choice == fcValueEh) {
    if (Accept && onCloseUp) ApplyFilter();
    return;
  }
  TColumnEh* column =
      FImpl->FFilterCol >= 0 && FImpl->FFilterCol < Columns()->Count() ? Columns()->Items(FImpl->FFilterCol) : nullptr;
  // This and the tests below depend on the order of the enumerators: conditions up to fcAllEh,
  // sort choices after fcSeparatorEh. Old markers go first, so the chosen column becomes the only
  // sort key.
  if (choice > fcSeparatorEh) {
    for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->Title()->SetSortMarker(smNoneEh);
    SortMarkedColumns()->Clear();
  }
  switch (choice) {
    // These choices only put text into the editor. ApplyFilter stores it in the column, at once if
    // the style applies on close-up, otherwise when Enter is pressed.
    case fcEmptyEh: FImpl->FFilterEdit->ShowKeyValueText(Null(), "=Null"); break;
    case fcNotEmptyEh: FImpl->FFilterEdit->ShowKeyValueText(Null(), "<>Null"); break;
    case fcAllEh: FImpl->FFilterEdit->ShowKeyValueText(Null(), String()); break;
    case fcClearFilterEh: ClearAllFilters(); break;
    case fcSortAscendingEh:
      // Here smDownEh marks ascending order and smUpEh descending.
      if (column) column->Title()->SetSortMarker(smDownEh);
      break;
    case fcSortDescendingEh:
      if (column) column->Title()->SetSortMarker(smUpEh);
      break;
    default: break;
  }
  // Clearing is applied whatever the style says, since ClearAllFilters resets the expressions but
  // leaves the dataset filtered.
  if (choice == fcClearFilterEh || (choice <= fcAllEh && onCloseUp)) ApplyFilter();
  if (choice > fcSeparatorEh) SortMarkingChanged();
}

// ================================================================ keys and presses

void TCustomDBGridEh::FilterEditKeyPress(TObject*, Char& Key) {
  if (Key != 13) return;
  // The key is consumed before applying, so it goes no further even if ApplyFilter raises.
  Key = 0;
  ApplyFilter();
}

// This must agree with the Tab case in InplaceEditKeyDown, which moves between cells under the
// same option.
bool TCustomDBGridEh::InplaceEditWantsTab(TControl*) { return FOptions.Contains(dgTabs); }

void TCustomDBGridEh::GetMouseDownInfo(TPoint& Pos, DWORD& Time) {
  if (!FImpl->FMouseDownKept) {
    Pos = {-1, -1};
    Time = 0;
    return;
  }
  // Each press is given once: a later press is not a double click with it.
  Pos = ClientToScreen(FImpl->FMouseDownPos);
  Time = FImpl->FMouseDownTime;
  FImpl->FMouseDownKept = false;
}

void TCustomDBGridEh::InplaceEditKeyDown(TControl* Edit, Word& Key, TShiftState Shift) {
  // While the list is open, the keys belong to it.
  if (!FImpl->FFilterEdit || Edit != FImpl->FFilterEdit || FImpl->FFilterEdit->ListVisible()) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const int caret = FImpl->FFilterEdit->CaretPos();
  const bool atStart = caret <= 0;
  // Arrows leave the cell only from the edge of the text: in ">5", Right moves on at caret 2 but
  // not at 1. Empty text is at both edges at once.
  const bool atEnd = caret >= Length(FImpl->FFilterEdit->Text());
  switch (Key) {
    case VK_LEFT:
      if (ctrl || atStart) MoveToFilterCell(ctrl ? fsFirstEh : fsPriorEh);
      break;
    case VK_RIGHT:
      if (ctrl || atEnd) MoveToFilterCell(ctrl ? fsLastEh : fsNextEh);
      break;
    case VK_HOME:
      if (ctrl || atStart) MoveToFilterCell(fsFirstEh);
      break;
    case VK_END:
      if (ctrl || atEnd) MoveToFilterCell(fsLastEh);
      break;
    case VK_TAB:
      if (!FOptions.Contains(dgTabs)) break;
      MoveToFilterCell(Shift.Contains(ssShift) ? fsPriorEh : fsNextEh);
      Key = 0;
      break;
    case VK_UP:
      if (Plain(Shift)) Key = 0;
      break;
    case VK_DOWN:
      if (!(Plain(Shift) || Shift == TShiftState{ssCtrl}) || !FDataLink->Active() || !DataSet()) break;
      // The grid's current column follows the filter column, so the user lands below the cell just
      // left. Row selection has no current column to move.
      if (!FOptions.Contains(dgRowSelect)) MoveToColumn(DataToRawColumn(FImpl->FFilterCol));
      // ActiveRecord counts from the first record shown: on the fourth it is 3, and MoveBy(-3)
      // reaches the first. Ctrl+Down leaves the record unchanged.
      if (Plain(Shift)) DataSet()->MoveBy(-FDataLink->ActiveRecord());  // to the first record shown
      LeaveFilterRow();
      Key = 0;
      break;
    case VK_F2:
      FImpl->FFilterEdit->SetSelStart(Length(FImpl->FFilterEdit->Text()));
      FImpl->FFilterEdit->SetSelLength(0);
      Key = 0;
      break;
    default: break;
  }
}

void TCustomDBGridEh::MoveToFilterCell(TFilterCellStepEh Step) {
  const int count = Columns()->Count();
  if (count == 0) return;
  int dir = 1, c = 0;
  switch (Step) {
    case fsNextEh:
    case fsPriorEh:
      dir = Step == fsNextEh ? 1 : -1;
      // With five columns, Next from column 4 gives 5 and wraps to 0; if 0 has no filter cell, the
      // walk goes on to 1. Next from 3 with 4 hidden runs off the end, and the editor stays put.
      c = FImpl->FFilterCol + dir;
      // One wrap around the ends, then a plain walk.
      if (c >= count) c = 0;
      else if (c < 0) c = count - 1;
      if (c == FImpl->FFilterCol) return;
      break;
    case fsFirstEh: dir = 1, c = 0; break;
    case fsLastEh: dir = -1, c = count - 1; break;
  }
  while (c >= 0 && c < count && !FilterCellShown(c)) c += dir;
  if (c < 0 || c >= count) return;
  OpenFilterEditor(c);
}

bool TCustomDBGridEh::EnterFilterRowByKey(Word& Key, TShiftState Shift) {
  if (Key != VK_UP || !FSTFilter->Visible() || !FDataLink->Active() || !DataSet()) return false;
  const bool ctrl = Shift == TShiftState{ssCtrl};
  if (!Plain(Shift) && !ctrl) return false;
  TDataSet* ds = DataSet();
  // Plain Up enters the filter row only from the first record; Ctrl+Up does so from any. RecNo is
  // tested too, because Bof can be false while the first record is current.
  if (!ctrl && !(ds->Bof() || ds->RecNo() == 1)) return false;
  int col = SelectedIndex();
  if (FOptions.Contains(dgRowSelect)) {
    // From the last filter column on; from the first column shown when that one is out of view.
    int from = std::max(0, FImpl->FFilterCol);
    int raw = DataToRawColumn(from);
    if (raw >= FixedCols() && (raw < LeftCol() || raw >= LeftCol() + VisibleColCount()))
      from = RawToDataColumn(LeftCol());
    col = from;
    while (col < Columns()->Count() && !FilterCellShown(col)) ++col;
  }
  OpenFilterEditor(col);
  // If no column qualified, col has run past the end and OpenFilterEditor refused it. The key is
  // then left for the grid's usual handling.
  if (!FImpl->FInFilterRow) return false;
  Key = 0;
  return true;
}

bool TCustomDBGridEh::FilterRowPress(TMessage& M) {
  if (Designing() || FilterRowCount() == 0) return false;
  TPoint p = PointFromLParam(M.LParam);
  TGridCoord cell = MouseCoord(p.X, p.Y);
  if (cell.X < 0 || cell.Y < 0) return false;
  int dataCol = 0, dataRow = 0;
  int type = GetCellType(cell.X, cell.Y, dataCol, dataRow);
  // The cell type holds the row's area above the low byte and the column's area within it; both
  // must match.
  if ((type >> 8) != raFilter || (type & 0xFF) != caData || !FilterCellShown(dataCol)) return false;
  // This precedes opening because EditorAllowedNow refuses the editor while anything is selected.
  if (FOptionsEh.Contains(dghClearSelection)) FSelection->Reset();
  OpenFilterEditor(dataCol);
  if (M.Msg == WM_LBUTTONDOWN && FilterEditorShown()) {
    // The press is passed on in the editor's own coordinates, so the click that opens the editor
    // also places the caret.
    TPoint q = FImpl->FFilterEdit->ScreenToClient(ClientToScreen(p));
    FImpl->FFilterEdit->Perform(WM_LBUTTONDOWN, M.WParam, MakeLParam(q.X, q.Y));
  }
  // Kept after the editor had the press, so that only a second press completes a double click.
  FImpl->FMouseDownPos = p;
  FImpl->FMouseDownTime = GetMessageTime();
  FImpl->FMouseDownKept = true;
  return true;
}
