// The grid's keyboard: record and column navigation with selection extension, deleting with
// confirmation, appending at the end, and the incremental search with its keys and time-out.
#include "grid/DBGridEh.h"
#include "core/UserTexts.h"
#include "grid/DBGridEhImpl.h"
#include "grid/DBGridEhAux.h"
#include "grid/DBGridEhImpExp.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "gui/Application.h"
#include "core/Scope.h"

#include <cassert>
#include <cstdlib>
#include <optional>

namespace {

// Routes a key press through a fixed chain: KeyDown lets the event handler and the filter row go
// first, then SearchKey, and then hands the key to CtrlKey or PlainKey. A taken key is set to
// zero, so a key that is still nonzero remains open to later handling. MoveByRows and
// MoveToDataColumn do the stepping and extend either bookmarked rows or a cell rectangle,
// depending on which selection kinds are allowed. Printable characters arrive separately in
// KeyPress and feed IncSearch, whose text, active flag and time-out are kept in FImpl until
// StopIncSearch ends the search.
constexpr Word kCopyFromAboveKey = kCopyFromAboveShortCutEh & 0xFF;

// An inserted record counts as untouched only when neither the dataset nor the link reports a
// change. VerticalKey cancels such a record without asking, so a looser test here would throw away
// input.
bool UntouchedInsert(TDataSet* ds, TGridDataLinkEh* link) {
  return ds->State() == dsInsert && !ds->Modified() && !link->Modified();
}

// Raises the flag for the length of a block and lowers it on every way out, including an
// exception. Scopes on the same flag must not nest, because the inner one would clear it for the
// outer one.
struct TSearchingScope {
  bool& Flag;
  explicit TSearchingScope(bool& AFlag) : Flag(AFlag) { Flag = true; }
  ~TSearchingScope() { Flag = false; }
};

}  // namespace

// Row selection rules out rectangles and columns even when they are among the allowed kinds. The
// moving methods rely on this answer to choose between extending a rectangle and extending
// bookmarked rows.
bool TCustomDBGridEh::SelectionKindAllowed(TDBGridEhSelectionType Kind) const {
  if (!FOptions.Contains(dgMultiSelect) || !FImpl->FAllowedSelections.Contains(Kind)) return false;
  if (Kind == gstRectangle || Kind == gstColumns) return !FOptions.Contains(dgRowSelect);
  return true;
}

// ---------------------------------------------------------------- key down

void TCustomDBGridEh::KeyDown(Word& Key, TShiftState Shift) {
  // Worked out before the event handler runs, since ExtendRowStep later reads it to decide whether
  // rows outside the current extension keep their state.
  FImpl->FKeepSelection = Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection);
  TCustomControl::KeyDown(Key, Shift);  // OnKeyDown may take the key
  // A handler takes the key by zeroing it, and nothing below may act on it then.
  if (!Key) return;
  if (EnterFilterRowByKey(Key, Shift)) return;
  if (BiDiMode() == bdRightToLeft) {
    // Left and right are swapped once, here, so the methods below can treat VK_RIGHT as the next
    // column in either reading direction.
    if (Key == VK_LEFT) Key = VK_RIGHT;
    else if (Key == VK_RIGHT) Key = VK_LEFT;
  }
  // The base grid's own key handling is not used: without a link the keys do nothing.
  if (!FDataLink->Active() || !DataSet()) return;
  // The search comes before navigation because it needs keys such as Backspace, Ctrl+Enter and
  // Shift+Insert for itself while it runs.
  if (SearchKey(Key, Shift)) return;
  if (Shift.Contains(ssCtrl)) CtrlKey(Key, Shift);
  else PlainKey(Key, Shift);
  // PlainKey does not handle VK_DELETE and leaves it nonzero, so it is still seen here. Check box
  // and image cells are emptied through their field, and a required field is left as it is.
  if (Key == VK_DELETE && !Shift.Contains(ssCtrl) && !FOptions.Contains(dgRowSelect)) {
    TColumnEh* c = CurrentColumn();
    if (c && (c->ColumnKind() == ckImage || c->ColumnKind() == ckCheckbox) && c->Field() && !c->Field()->Required() &&
        c->IsEditable(true))
      c->Field()->Clear();
  }
}

bool TCustomDBGridEh::StartFind(const String& Text) {
  bool dialog = FOptionsEh.Contains(dghDialogFind);
  // With both options set, the first call starts the incremental search and a second one, made
  // while it runs, opens the dialog. With the search option alone, each call restarts the search
  // with empty text. The time-out of -1 means no timer ends it.
  if (FOptionsEh.Contains(dghIncSearch) && !(FImpl->FIncSearchActive && dialog)) {
    StopIncSearch();
    IncSearch(String(), -1, 0);
    return true;
  }
  if (!dialog) return false;
  StopIncSearch();
  if (OpenFindDialogHook) OpenFindDialogHook(this, FindDialogModal(), Text);
  return true;
}

// Ctrl+', Ctrl+F and the keys of a running search; true when the key was taken.
bool TCustomDBGridEh::SearchKey(Word& Key, TShiftState Shift) {
  bool ctrl = Shift.Contains(ssCtrl);
  // Ctrl+F is taken even when StartFind returns false because neither way of finding is enabled.
  if (ctrl && Key == 'F') {
    StartFind(String());
    Key = 0;
    return true;
  }
  if (!FImpl->FIncSearchActive) return false;
  if (Plain(Shift) && (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_F2)) {
    // These keys end the search but are not taken, so they still have their normal effect in
    // PlainKey: F2, for example, also opens the editor.
    StopIncSearch();
    return false;
  }
  if (Plain(Shift) && Key == VK_BACK) {
    // One character, however many bytes it takes.
    FImpl->FIncSearchText = Copy(FImpl->FIncSearchText, 1, std::max(0, Length(FImpl->FIncSearchText) - 1));
    InvalidateCurrentRow();
    // Setting the timer again under the same id restarts the countdown, so the search does not
    // expire while its text is being corrected. A negative time-out means there is no timer to
    // restart.
    if (FImpl->FIncSearchTimeOut >= 0 && HandleAllocated())
      SetTimer(Handle(), kIncSearchTimer, FImpl->FIncSearchTimeOut);
    Key = 0;
    return true;
  }
  if (ctrl && Key == VK_RETURN) {
    // Empty text keeps the present search text and only looks for the next match, or with Shift
    // the previous one.
    IncSearch(String(), FImpl->FIncSearchTimeOut, Shift.Contains(ssShift) ? 2 : 1);
    Key = 0;
    return true;
  }
  if ((ctrl && Key == 'V') || (Shift.Contains(ssShift) && !ctrl && Key == VK_INSERT)) {
    IncSearch(Clipboard()->AsText(), FImpl->FIncSearchTimeOut, 0);
    Key = 0;
    return true;
  }
  return false;
}

void TCustomDBGridEh::CtrlKey(Word& Key, TShiftState Shift) {
  TDataSet* ds = DataSet();
  bool shift = Shift.Contains(ssShift);
  bool extend = shift && FOptions.Contains(dgMultiSelect);
  bool vertical = Key == VK_HOME || Key == VK_END || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN;
  // Only an unshifted move drops the selection. With Shift held it must survive, because the move
  // is about to extend it.
  if (vertical && !shift && FOptionsEh.Contains(dghClearSelection)) FSelection->Reset();
  bool rows = FOptions.Contains(dgRowSelect);
  // Distances from the current row to the first and last rows shown. With 10 records shown and the
  // current one at index 3, they are -3 and 6. On an edge row the distance is 0 and MoveByRows
  // does nothing.
  int firstShown = -FDataLink->ActiveRecord();
  int lastShown = FDataLink->RecordCount() - 1 - FDataLink->ActiveRecord();
  switch (Key) {
    case VK_UP:
    case VK_PRIOR: MoveByRows(extend, firstShown, rows, false); break;
    case VK_DOWN:
    case VK_NEXT: MoveByRows(extend, lastShown, rows, false); break;
    case VK_HOME:
      if (extend) MoveByRows(true, -1, rows, true);
      else ds->First();
      break;
    case VK_END:
      if (extend) MoveByRows(true, 1, rows, true);
      else ds->Last();
      break;
    // Starts at the outermost column and searches inward, so a hidden first or last column is
    // passed over.
    case VK_LEFT: MoveToDataColumn(0, 1, false); break;
    case VK_RIGHT: MoveToDataColumn(FColumns->Count() - 1, -1, false); break;
    case VK_DELETE:
      if (!(FImpl->FEditActions.Contains(geaDeleteEh) && CanDeleteSelection() &&
            ExecuteGridEditAction(this, geaDeleteEh)))
        ConfirmDelete();
      break;
    case 'C':
    case VK_INSERT:
      // Returning here skips the zeroing at the end, so a copy, cut or paste that is not possible
      // leaves the key untaken.
      if (!CanCopySelection()) return;
      ExecuteGridEditAction(this, geaCopyEh);
      break;
    case 'X':
      if (!CanCutSelection()) return;
      ExecuteGridEditAction(this, geaCutEh);
      break;
    case 'V':
      if (!CanPasteSelection()) return;
      ExecuteGridEditAction(this, geaPasteEh);
      break;
    case 'A':
      if (CanSelectAll() && SelectionKindAllowed(gstAll) && FImpl->FEditActions.Contains(geaSelectAllEh))
        FSelection->SelectWholeGrid();
      break;
    // Only the low byte of the shortcut, its virtual key, is compared. The Ctrl part is already
    // given, since KeyDown calls this method only with Ctrl held.
    case kCopyFromAboveKey: CopyFromRecordAbove(); break;
    default: return;
  }
  Key = 0;
}

void TCustomDBGridEh::PlainKey(Word& Key, TShiftState Shift) {
  bool shift = Shift.Contains(ssShift);
  bool extend = shift && FOptions.Contains(dgMultiSelect);
  bool rows = FOptions.Contains(dgRowSelect);
  switch (Key) {
    case VK_TAB:
      if (Shift.Contains(ssAlt) || !FOptions.Contains(dgTabs)) return;
      StepColumn(!shift);
      break;
    case VK_RETURN:
      if (!FOptionsEh.Contains(dghEnterAsTab)) return;
      StepColumn(!shift);
      break;
    case VK_ESCAPE:
      FDataLink->ResetRecord();
      FSelection->Reset();
      if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
      // A running sizing, moving, selecting or record drag ends unaccepted.
      if (FImpl->FMouseMode != mmNone || FImpl->FTracking || FImpl->FRowTracking || FImpl->FPressedTitle >= 0 ||
          GridState() != gsNormal)
        Perform(WM_CANCELMODE);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      int page = std::max(1, VisibleDataRowCount());
      if (!extend) FSelection->Reset();
      // Where rectangles are not allowed the move runs in row mode, so that Shift can still extend
      // a selection of bookmarked rows.
      MoveByRows(extend, Key == VK_PRIOR ? -page : page, !SelectionKindAllowed(gstRectangle), false);
      break;
    }
    case VK_HOME:
    case VK_END: {
      bool toLast = Key == VK_END;
      // With several visible columns Home and End travel along the row. With one column, or with
      // row selection, there is nowhere to go sideways, so they go to the first or last record
      // instead.
      if (FVisibleColumns->Count() > 1 && !rows) {
        MoveToDataColumn(toLast ? FColumns->Count() - 1 : 0, toLast ? -1 : 1, extend);
      } else {
        if (!extend) FSelection->Reset();
        MoveByRows(extend, toLast ? 1 : -1, rows, true);
      }
      break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      bool right = Key == VK_RIGHT;
      if (rows) {
        // With row selection there is no current cell to move, so the arrows scroll by one column,
        // stopping at the fixed columns on the left and at the last column on the right.
        int first = std::max(FixedCols(), IndicatorOffset());
        if (!right && LeftCol() > first) SetLeftCol(LeftCol() - 1);
        if (right && LeftCol() + VisibleColCount() < ColCount()) SetLeftCol(LeftCol() + 1);
      } else {
        if (!extend) FSelection->Reset();
        MoveToDataColumn(SelectedIndex() + (right ? 1 : -1), right ? 1 : -1, extend);
      }
      break;
    }
    case VK_UP:
    case VK_DOWN: VerticalKey(Key, Shift); break;
    case VK_INSERT: {
      TDataSet* ds = DataSet();
      if (shift) {  // Shift+Insert pastes (incremental search took it already when active)
        if (!CanPasteSelection()) return;
        ExecuteGridEditAction(this, geaPasteEh);
        break;
      }
      if ( !ds->CanModify() || FImpl->FReadOnly || !FOptions.Contains(dgEditing)) return;
      FSelection->Reset();
      if (FImpl->FAllowedOperations.Contains(alopInsertEh)) ds->Insert();
      else if (FImpl->FAllowedOperations.Contains(alopAppendEh)) ds->Append();
      break;
    }
    case VK_F2: SetEditorMode(true); break;
    default: return;
  }
  Key = 0;
}

void TCustomDBGridEh::VerticalKey(Word Key, TShiftState Shift) {
  TDataSet* ds = DataSet();
  bool extend = Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect);
  bool rows = FOptions.Contains(dgRowSelect) || !SelectionKindAllowed(gstRectangle);
  bool atEnd = FDataLink->ActiveRecord() >= FDataLink->RecordCount() - 1;
  // On a last-row insert, Up cancels and returns, while Down does nothing, so empty records cannot
  // pile up. On an insert further up, Down cancels and returns, and Up goes on to the normal move.
  // Where the record is cancelled, the cancel takes the place of the step.
  if (UntouchedInsert(ds, FDataLink.get())) {
    // A new record nobody typed into goes away instead of being posted empty.
    if (Key == VK_UP ? atEnd : !atEnd) ds->Cancel();
    if (Key == VK_DOWN || atEnd) return;
  }
  MoveByRows(extend, Key == VK_UP ? -1 : 1, rows, false);
  // Eof is set only when a move tries to pass the last record. Reaching the last record therefore
  // appends nothing, and the next Down does.
  if (Key == VK_DOWN && ds->Eof() && ds->CanModify() && !FImpl->FReadOnly && FOptions.Contains(dgEditing) &&
      FImpl->FAllowedOperations.Contains(alopAppendEh))
    ds->Append();
}

void TCustomDBGridEh::ConfirmDelete() {
  TDataSet* ds = DataSet();
  if (FImpl->FReadOnly || ds->IsEmpty() || !ds->CanModify() || !FImpl->FAllowedOperations.Contains(alopDeleteEh))
    return;
  TBookmarkListEh* rows = SelectedRows();
  // One selected row gets the single-record question but is still deleted through the selection,
  // which need not be the current record. The current record is deleted only when no rows are
  // selected.
  const char* question = rows->Count() < 2 ? SDeleteRecordQuestion : SDeleteMultipleRecordsQuestion;
  if (FOptions.Contains(dgConfirmDelete) &&
      Application->MessageBox(question, SMsgDlgConfirm, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  if (rows->Count() > 0) rows->DeleteSelected();
  else ds->Delete();
}

void TCustomDBGridEh::CopyFromRecordAbove() {
  TColumnEh* c = CurrentColumn();
  TField* f = c ? c->Field() : nullptr;
  // The value comes from the rows the link holds, so on the first of them there is nothing above
  // to copy, even if the dataset has earlier records.
  if (!f || FDataLink->ActiveRecord() == 0 || !c->IsEditable(true)) return;
  Variant value;
  {
    // The link points at the row above only inside this block. It must be back on the current row
    // before Edit is called, or the wrong record would be changed.
    TActiveRecordScopeEh scope(FDataLink.get(), FDataLink->ActiveRecord() - 1);
    // A lookup field's value follows from its key fields, so those are read here and written below
    // instead of the field itself.
    value = f->FieldKind() == fkLookup ? DataSet()->FieldValues(f->KeyFields()) : f->Value();
  }
  FDataLink->Edit();
  if (f->FieldKind() == fkLookup) DataSet()->SetFieldValues(f->KeyFields(), value);
  else f->SetValue(value);
  FSelection->Reset();
  SetEditorMode(true);
  if (InplaceEditor()) InplaceEditor()->SelectAll();
}

// ---------------------------------------------------------------- moving

void TCustomDBGridEh::StepColumn(bool Forward) {
  FSelection->Reset();
  int count = FColumns->Count();
  if (count == 0) return;
  // Walks to the next tab stop and wraps at the ends, counting a wrap as a change of record. With
  // three columns and the last one current, a forward step gives 3, which becomes 0 with records
  // at 1. If column 0 is a tab stop, the grid then goes one record down and to that column.
  int start = std::clamp(SelectedIndex(), 0, count - 1), i = start, records = 0;
  do {
    i += Forward ? 1 : -1;
    if (i >= count || i < 0) {
      i = Forward ? 0 : count - 1;
      ++records;
    }
    if (i == start) break;
  } while (!TabStops(DataToRawColumn(i)));
  // Back at the start, no other column takes a tab stop, so nothing moves, not even the record.
  if (i == start) return;
  if (records > 0) {
    VerticalKey(Forward ? VK_DOWN : VK_UP, TShiftState());
  }
  MoveToDataColumn(i, 0, false);
}

void TCustomDBGridEh::MoveToDataColumn(int DataCol, int Direction, bool Extend) {
  int count = FColumns->Count();
  if (count == 0) return;
  // When no rectangle exists yet, the cell being left must enter the range before the move. The
  // second call, after the move, extends the range to the cell reached.
  if (Extend && SelectionKindAllowed(gstRectangle) && FSelection->SelectionKind() != gstRectangle)
    FSelection->CellRange()->ExtendTo(SelectedIndex(), DataSet()->Bookmark(), false);
  // Pending input is written to the record while its own column is still current.
  FDataLink->UpdateRecord();
  DataCol = std::clamp(DataCol, 0, count - 1);
  // Skips hidden and zero-width columns in the given direction; a Direction of 0 takes the column
  // as it is. If column 0 is hidden and column 1 is current, Left tries 0, runs on to -1 and gives
  // up, leaving the current column alone.
  if (Direction != 0)
    while (DataCol >= 0 && DataCol < count &&
           (!FColumns->Items(DataCol)->Visible() || ColWidths(DataToRawColumn(DataCol)) <= 0))
      DataCol += Direction;
  if (DataCol < 0 || DataCol >= count) return;
  if (DataCol != SelectedIndex()) {
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    MoveToColumn(DataToRawColumn(DataCol));
  }
  if (Extend && SelectionKindAllowed(gstRectangle))
    FSelection->CellRange()->ExtendTo(SelectedIndex(), DataSet()->Bookmark(), true);
  StopIncSearch();
}

void TCustomDBGridEh::MoveByRows(bool Extend, int Distance, bool RowMode, bool ToTheEnd) {
  TDataSet* ds = DataSet();
  if (!FDataLink->Active() || !ds || (Distance == 0 && !ToTheEnd)) return;
  int dir = Distance < 0 ? -1 : 1;
  if (RowMode || FOptions.Contains(dgRowSelect)) {
    bool extend = Extend && SelectionKindAllowed(gstRecordBookmarks);
    if (FOptions.Contains(dgMultiSelect) && !extend) {
      // A plain move ends any row extension, and clearing the anchor makes the next Shift move
      // start from the row it finds.
      FSelection->Reset();
      FImpl->FRowAnchor.clear();
    }
    int left = std::abs(Distance);
    // Long extensions walk without repainting the grid at every record.
    std::optional<TControlsHold> off;
    // A single step keeps the controls live, so ordinary arrow movement shows at once.
    if (ToTheEnd || left > 1) off.emplace(ds);
    bool away = false;  // once moving away from the anchor, every later step does too
    {
      // While the controls are held the grid still stands on the row it showed, and releasing
      // them repaints it whole: invalidating that one row at every record walked is no use.
      TRestore held(FImpl->FRowRepaintHeld, off.has_value());
      while (ToTheEnd || left > 0) {
        bool moved = extend ? ExtendRowStep(dir, FImpl->FKeepSelection, away) : ds->MoveBy(dir) != 0;
        // The dataset's refusal to move ends the loop. It is the only way out when walking to the
        // end, as left is not counted down then.
        if (!moved) break;
        if (!ToTheEnd) --left;
      }
    }
  } else if (Extend && SelectionKindAllowed(gstRectangle)) {
    if (FSelection->SelectionKind() != gstRectangle)
      FSelection->CellRange()->ExtendTo(SelectedIndex(), ds->Bookmark(), false);
    if (ToTheEnd) dir > 0 ? ds->Last() : ds->First();
    else ds->MoveBy(Distance);
    FSelection->CellRange()->ExtendTo(SelectedIndex(), ds->Bookmark(), true);
  } else {
    if (ToTheEnd) dir > 0 ? ds->Last() : ds->First();
    else ds->MoveBy(Distance);
  }
  if (FImpl->FUpdateLock == 0) Update();
}

// One record of a row extension; false when the dataset could not move further.
bool TCustomDBGridEh::ExtendRowStep(int Dir, bool Keep, bool& Away) {
  TDataSet* ds = DataSet();
  TBookmarkListEh* rows = SelectedRows();
  // The first step of an extension fixes the anchor at the current row. It remembers whether that
  // row was selected before selecting it, because the later steps need the earlier state.
  if (FImpl->FRowAnchor.empty() || FSelection->SelectionKind() != gstRecordBookmarks) {
    FImpl->FRowAnchor = ds->Bookmark();
    FImpl->FRowAnchorSelected = rows->CurrentRowSelected();
    rows->SetCurrentRowSelected(true);
    Away = true;
  } else if (!Away) {
    // Anchor 5 with rows 5 to 7 selected, walking up four records without Keep: 7 and 6 are
    // deselected as they are left. At 5 the comparison gives 0 and Away is set, so 4 and 3 are
    // added, leaving 3 to 5.
    int cmp = ds->CompareBookmarks(ds->Bookmark(), FImpl->FRowAnchor);
    // A row left on the way back toward the anchor leaves the selection.
    if ((Dir > 0 && cmp < 0) || (Dir < 0 && cmp > 0)) rows->SetCurrentRowSelected(Keep && FImpl->FRowAnchorSelected);
    else Away = true;
  }
  if (ds->MoveBy(Dir) == 0) return false;
  // With Keep, the rows reached take the opposite of the anchor's earlier state, so an extension
  // begun on a selected row deselects the rows it covers.
  rows->SetCurrentRowSelected(Keep ? !FImpl->FRowAnchorSelected : true);
  return true;
}

// ---------------------------------------------------------------- key press and up

bool TCustomDBGridEh::IncSearchAllowed() const {
  // An edit, insert or key-setting state blocks even a running search, since walking the dataset
  // would leave the record being worked on.
  TDataSet* ds = DataSet();
  if (!FDataLink->Active() || !ds || ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey)
    return false;
  if (FImpl->FIncSearchActive) return true;
  TColumnEh* c = CurrentColumn();
  // The plain search option yields to typing in columns that can be edited. The preferring option
  // searches there too, as long as no editor is open or permanently shown.
  bool columnEditable = c && c->IsEditable(false) && FOptions.Contains(dgEditing);
  if (FOptionsEh.Contains(dghIncSearch) && !columnEditable) return true;
  return FOptionsEh.Contains(dghPreferIncSearch) && !FOptions.Contains(dgAlwaysShowEditor) &&
         !EditorMode();
}

void TCustomDBGridEh::KeyPress(Char& Key) {
  TColumnEh* c = CurrentColumn();
  bool stepped =
      c && (c->ColumnKind() == ckImage || c->ColumnKind() == ckCheckbox) && !FOptions.Contains(dgRowSelect);
  if (Key == ' ' && stepped && FDataLink->Active()) {
    // Space toggles a check box and steps an image column (back with Shift).
    TCustomControl::KeyPress(Key);
    // The event handler may have zeroed the key, in which case the value is not stepped.
    if (Key) c->StepValue(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    Key = 0;
    return;
  }
  // Once turned into a tab, Enter no longer meets the check below that writes the record's pending
  // input.
  if (FOptionsEh.Contains(dghEnterAsTab) && Key == 13) Key = 9;
  if (Key == 13 && !FOptions.Contains(dgAlwaysShowEditor)) FDataLink->UpdateRecord();
  TCustomControl::KeyPress(Key);
  // Control characters and keys the search may not have go to the base grid's handling; a key
  // zeroed by the handler goes nowhere.
  if (Key < 32 || !IncSearchAllowed()) {
    if (Key) TCustomGrid::KeyPress(Key);
    return;
  }
  String typed;
  AppendUtf8(typed, Key);
  // A running search keeps its own time-out, so one started by StartFind stays without a timer,
  // while one started by typing gets the default.
  IncSearch(typed, FImpl->FIncSearchActive ? FImpl->FIncSearchTimeOut : kIncSearchTimeOutEh, 0);
  Key = 0;
}

void TCustomDBGridEh::KeyUp(Word& Key, TShiftState Shift) {
  TCustomGrid::KeyUp(Key, Shift);
  if (Key == VK_CONTROL && FImpl->FSortMarkedWithCtrl) {
    // The flag is cleared first, so releasing Ctrl again without a new marking reports nothing.
    FImpl->FSortMarkedWithCtrl = false;
    SortMarkingChanged();
  }
}

// ---------------------------------------------------------------- incremental search

bool TCustomDBGridEh::CellTextMatches(const String& Upper) {
  TColumnEh* c = CurrentColumn();
  if (!c) return false;
  // Only the cell's text is put in upper case here; the caller must pass Upper already converted.
  // The match is on the beginning of the text, so a cell shorter than the search text cannot
  // match.
  String text = AnsiUpperCase(c->CellText());
  return text.compare(0, Upper.size(), Upper) == 0;
}

// Walks the dataset for a match; the position comes back when nothing matched or the walk
// raised (a field that cannot be read leaves the grid where it was).
bool TCustomDBGridEh::SearchWalk(const String& Upper, int Direction) {
  TDataSet* ds = DataSet();
  // Held until the method returns, so the position is restored before the controls show anything
  // of a failed walk.
  TControlsHold off(ds);
  TViewPosition saved = SaveViewPosition();
  bool found = false;
  TryFinally(
      [&] {
        // Direction 0 searches from the first record, 1 from the record after the current one and
        // 2 from the one before it. The walk stops at the end of the dataset and does not wrap
        // around.
        if (Direction == 0) ds->First();
        else ds->MoveBy(Direction == 1 ? 1 : -1);
        bool moved = Direction == 0 || !(Direction == 1 ? ds->Eof() : ds->Bof());
        while (moved && !found) {
          found = CellTextMatches(Upper);
          if (found) break;
          if (Direction == 2) {
            ds->Prior();
            moved = !ds->Bof();
          } else {
            ds->Next();
            moved = !ds->Eof();
          }
        }
      },
      [&] {
        if (!found) RestoreViewPosition(saved);
      });
  return found;
}

// The record near the middle of the rows shown and the current record's distance from it:
// going back to it and moving by the distance shows the current record where it was.
TCustomDBGridEh::TViewPosition TCustomDBGridEh::SaveViewPosition() {
  TViewPosition p;
  int middle = std::max(0, FDataLink->RecordCount() / 2);
  // Must be taken before the scope below moves the active record. With 9 records shown and index 7
  // current, the middle is 4 and the distance 3.
  p.Distance = FDataLink->ActiveRecord() - middle;
  TActiveRecordScopeEh scope(FDataLink.get(), middle);
  p.Bookmark = DataSet()->Bookmark();
  return p;
}

void TCustomDBGridEh::RestoreViewPosition(const TViewPosition& P) {
  TDataSet* ds = DataSet();
  // If the bookmarked record is gone, the dataset stays where the walk left it.
  if (P.Bookmark.empty() || !ds->BookmarkValid(P.Bookmark)) return;
  ds->GotoBookmark(P.Bookmark);
  if (P.Distance != 0) ds->MoveBy(P.Distance);
}

void TCustomDBGridEh::IncSearch(const String& Text, int TimeOut, int Direction) {
  if (!FDataLink->Active() || !DataSet()) return;
  String candidate = FImpl->FIncSearchText + Text;
  // Empty text with no earlier search text skips the walk and only switches the search on.
  if (!candidate.empty()) {
    TSearchingScope searching(FImpl->FSearching);
    String upper = AnsiUpperCase(candidate);
    // The current record is tried first, so typing further letters stays on it while it still
    // matches.
    bool found = Direction == 0 && CellTextMatches(upper);
    if (!found) found = SearchWalk(upper, Direction);
    // The text is taken over only on a match, and with the cell's own upper and lower case. If
    // "be" has found "Berlin", the text is "Be"; an "x" that leads to no match is dropped and "Be"
    // remains.
    if (found) FImpl->FIncSearchText = Copy(CurrentColumn()->CellText(), 1, Length(candidate));
  }
  HideEditor();
  FImpl->FIncSearchActive = true;
  InvalidateCurrentRow();
  FImpl->FIncSearchTimeOut = TimeOut;
  if (TimeOut >= 0 && HandleAllocated()) SetTimer(Handle(), kIncSearchTimer, TimeOut);
}

void TCustomDBGridEh::StopIncSearch() {
  // Makes the call harmless when no search runs, which MoveToDataColumn and StartFind rely on.
  if (!FImpl->FIncSearchActive) return;
  FImpl->FIncSearchActive = false;
  if (HandleAllocated()) KillTimer(Handle(), kIncSearchTimer);
  FImpl->FIncSearchText.clear();
  InvalidateCurrentRow();
  // IncSearch hid the editor, so a grid that always shows one needs it opened again here.
  if (FOptions.Contains(dgAlwaysShowEditor) && ShouldShowEditor()) OpenEditor();
}
