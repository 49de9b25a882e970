// The grid's copy, cut, paste and delete of its selection.
#include "grid/DBGridEhImpExp.h"
#include "data/DB.h"
#include "grid/GridUtilsEh.h"
#include "gui/Clipbrd.h"
#include "gui/Dialogs.h"


// Moves a grid's selection to and from the Windows clipboard, and deletes it. A copy runs four
// exporters one after another through a single memory stream and puts each result on the clipboard
// under its own format. A paste picks one importer by the formats it finds, VCLDBIF first and
// plain text second. A cut is a copy followed by a delete, and the delete removes records or only
// empties cells, depending on the kind of selection. ExecuteGridEditAction routes an edit action
// to these functions once the grid allows it.
UINT VcldbifClipboardFormat() {
  // Windows gives a name the same number each time it is registered, in whichever program, so the
  // static only saves repeated calls.
  static const UINT f = RegisterClipboardFormat("VCLDBIF");
  return f;
}

UINT CsvClipboardFormat() {
  static const UINT f = RegisterClipboardFormat("Csv");
  return f;
}

UINT RtfClipboardFormat() {
  static const UINT f = RegisterClipboardFormat("Rich Text Format");
  return f;
}

namespace {

// Closes the clipboard when the scope ends, also on failure.
struct TClipboardOpen {
  TClipboardOpen() { Clipboard()->Open(); }
  ~TClipboardOpen() { Clipboard()->Close(); }
};

// One export into Stream, emptied first.
void ExportInto(TDBGridEhExport* Exporter, TCustomDBGridEh* Grid, TMemoryStreamEh& Stream, bool AllRecords) {
  Stream.Clear();
  // The exporter belongs to this function from here on and is destroyed on return; callers pass a
  // fresh one and keep no pointer to it.
  std::unique_ptr<TDBGridEhExport> e(Exporter);
  e->SetDBGrid(Grid);
  e->SetEncoding(teUtf8);
  e->ExportGridToStream(&Stream, AllRecords);
}

bool ActiveDataSet(TCustomDBGridEh* Grid) { return Grid->DataSet() && Grid->DataSet()->Active(); }

}  // namespace

void CopyGridSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  if (!ActiveDataSet(DBGridEh)) return;
  // Held over all four formats, so no other program can take the clipboard between two of them.
  TClipboardOpen open;
  TGridWalkScopeEh controls(DBGridEh, false);
  TMemoryStreamEh ms;
  ms.SetHalfMemoryDelta(32768);  // 64 KiB steps
  // Every form goes as the exporters' bytes; the text's are read back as a text by the one rule.
  ExportInto(new TDBGridEhExportAsText(), DBGridEh, ms, ForWholeGrid);
  Clipboard()->SetAsBytes(CF_TEXT, ms.Memory(), static_cast<std::size_t>(ms.Size()));
  ExportInto(new TDBGridEhExportAsCSV(), DBGridEh, ms, ForWholeGrid);
  Clipboard()->SetAsBytes(CsvClipboardFormat(), ms.Memory(), static_cast<std::size_t>(ms.Size()));
  ExportInto(new TDBGridEhExportAsRTF(), DBGridEh, ms, ForWholeGrid);
  Clipboard()->SetAsBytes(RtfClipboardFormat(), ms.Memory(), static_cast<std::size_t>(ms.Size()));
  ExportInto(new TDBGridEhExportAsVCLDBIF(), DBGridEh, ms, ForWholeGrid);
  Clipboard()->SetAsBytes(VcldbifClipboardFormat(), ms.Memory(), static_cast<std::size_t>(ms.Size()));
}

void CutGridSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  // If the copy throws, the delete is not reached. If the user declines the delete's question, the
  // copied data stays on the clipboard.
  CopyGridSelection(DBGridEh, ForWholeGrid);
  DeleteGridSelection(DBGridEh, ForWholeGrid);
}

void PasteIntoGrid(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  if (!ActiveDataSet(DBGridEh)) return;
  TClipboardOpen open;
  TClipboard* cb = Clipboard();
  std::unique_ptr<TDBGridEhImport> importer;
  TMemoryStream ms;
  // CopyGridSelection offers both forms, so data copied from a grid comes back through VCLDBIF and
  // not through its text.
  if (cb->HasFormat(VcldbifClipboardFormat())) {
    TBytes data = cb->GetAsBytes(VcldbifClipboardFormat());
    ms.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
    importer = std::make_unique<TDBGridEhImportAsVCLDBIF>();
  } else if (cb->HasFormat(CF_TEXT)) {
    // The text's bytes, as a file's would be: the importer reads them as a text.
    TBytes text = cb->GetAsBytes(CF_TEXT);
    ms.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    importer = std::make_unique<TDBGridEhImportAsText>();
    importer->SetEncoding(teUtf8);
  } else {
    return;
  }
  // Writing left the position at the end; the import has to start at the first byte.
  ms.SetPosition(0);
  importer->SetDBGrid(DBGridEh);
  importer->ImportGridFromStream(&ms, ForWholeGrid);
}

// ================================================================ delete

namespace {

// Clears what the column shows in the current record, when it may be edited.
void ClearColumnField(TColumnEh* Column) {
  if (!Column->IsEditable(false)) return;
  TField* f = Column->Field();
  if (!f || !f->DataSet()) return;
  TDataSet* ds = f->DataSet();
  std::vector<TField*> targets{f};
  // A lookup field takes its value from its key fields, so those are cleared in its place: with
  // KeyFields "A;B" the targets become A and B.
  if (f->Lookup()) {
    targets.clear();
    ds->GetFieldList(targets, f->KeyFields());
  }
  if (!ds->CanModify()) return;
  // A record already being edited or inserted is carried on with, so several columns share one
  // edit.
  if (ds->State() != dsEdit && ds->State() != dsInsert) ds->Edit();
  if (ds->State() == dsEdit || ds->State() == dsInsert)
    for (TField* t : targets) t->Clear();
}

// Clears the columns in the current record and posts it; a failure cancels the record.
void ClearRecord(TDataSet* DS, const std::vector<TColumnEh*>& Columns) {
  CancelRecordOnFailure(DS, [&] {
    for (TColumnEh* c : Columns) ClearColumnField(c);
    // When no column could be cleared the record never entered an edit state, and there is nothing
    // to post.
    if (DS->State() == dsEdit || DS->State() == dsInsert) DS->Post();
  });
}

String DeleteQuestion(TCustomDBGridEh* Grid, TDBGridEhSelectionType Kind) {
  switch (Kind) {
    case gstRecordBookmarks:
      return Grid->SelectedRows()->Count() < 2 ? SDeleteRecordQuestion : SDeleteMultipleRecordsQuestion;
    case gstRectangle:
    case gstColumns: return SClearSelectedCellsEh;
    // Reached for gstAll, the whole grid.
    default: return SDeleteMultipleRecordsQuestion;
  }
}

void DeleteRecords(TCustomDBGridEh* Grid) {
  TDataSet* ds = Grid->DataSet();
  // The bookmarks are copied before the first delete, so the loop below does not depend on a
  // selection list that may change as records go.
  std::vector<String> marks;
  for (int i = 0; i < Grid->SelectedRows()->Count(); ++i) marks.push_back(Grid->SelectedRows()->Items(i));
  for (const String& b : marks) {
    if (!ds->BookmarkValid(b)) continue;
    ds->GotoBookmark(b);
    ds->Delete();
  }
  Grid->Selection()->Reset();
}

void ClearRectangle(TCustomDBGridEh* Grid) {
  TDataSet* ds = Grid->DataSet();
  TDBGridEhSelectionRect* rect = Grid->Selection()->CellRange();
  std::vector<TColumnEh*> cols;
  // Hidden columns between the two edges keep their values.
  for (int i = rect->LeftColumnIndex(); i <= rect->RightColumnIndex(); ++i)
    if (Grid->Columns()->Items(i)->Visible()) cols.push_back(Grid->Columns()->Items(i));
  String bottom = rect->BottomRowBookmark();
  ds->GotoBookmark(rect->TopRowBookmark());
  while (!ds->Eof()) {
    ClearRecord(ds, cols);
    // Compared after clearing, so the bottom row is included: for rows 3 to 5 the loop clears 3, 4
    // and 5, then stops before moving to 6.
    if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
    ds->Next();
  }
}

void ClearColumns(TCustomDBGridEh* Grid) {
  TDataSet* ds = Grid->DataSet();
  std::vector<TColumnEh*> cols;
  TDBGridEhSelectionCols* set = Grid->Selection()->ColumnSet();
  for (int i = 0; i < set->Count(); ++i) cols.push_back(set->Items(i));
  for (ds->First(); !ds->Eof(); ds->Next()) ClearRecord(ds, cols);
}

}  // namespace

void DeleteGridSelection(TCustomDBGridEh* DBGridEh, bool ForWholeGrid) {
  if (!ActiveDataSet(DBGridEh)) return;
  TDataSet* ds = DBGridEh->DataSet();
  TDBGridEhSelectionType kind = ForWholeGrid ? gstAll : DBGridEh->Selection()->SelectionKind();
  if (kind == gstNon) return;
  if (kind == gstRectangle) {
    // A block whose corner record is gone is not cleared down to some other end.
    TDBGridEhSelectionRect* rect = DBGridEh->Selection()->CellRange();
    if (!ds->BookmarkValid(rect->TopRowBookmark()) || !ds->BookmarkValid(rect->BottomRowBookmark())) return;
  }
  if (DBGridEh->Options().Contains(dgConfirmDelete) &&
      MessageDlg(DeleteQuestion(DBGridEh, kind), mtConfirmation, mbOKCancel, 0) != mrOk)
    return;
  // Clearing cells leaves the records in place, so there is a position to return to; deleting
  // records may remove the current one.
  bool keepPosition = kind == gstRectangle || kind == gstColumns;
  TGridWalkScopeEh scope(DBGridEh, keepPosition);
  switch (kind) {
    case gstRecordBookmarks: DeleteRecords(DBGridEh); break;
    case gstRectangle: ClearRectangle(DBGridEh); break;
    case gstColumns: ClearColumns(DBGridEh); break;
    case gstAll:
      // No step in the loop: each delete makes a neighbouring record current, until none is left.
      for (ds->First(); !ds->IsEmpty();) ds->Delete();
      break;
    case gstNon: break;
  }
}

bool ExecuteGridEditAction(TCustomDBGridEh* DBGridEh, TDBGridEhEditAction Action) {
  // False means the grid does not allow the action. True means only that it was passed on; a
  // declined question or an empty selection also ends in true.
  if (!DBGridEh->EditActions().Contains(Action)) return false;
  switch (Action) {
    case geaCutEh: CutGridSelection(DBGridEh, false); break;
    case geaCopyEh: CopyGridSelection(DBGridEh, false); break;
    case geaPasteEh: PasteIntoGrid(DBGridEh, false); break;
    case geaDeleteEh: DeleteGridSelection(DBGridEh, false); break;
    case geaSelectAllEh: DBGridEh->Selection()->SelectWholeGrid(); break;
  }
  return true;
}
