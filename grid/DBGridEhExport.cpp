// The export walk and the text, CSV, spreadsheet and interchange formats.
#include "grid/DBGridEhImpExp.h"
#include "core/StrUtils.h"
#include "core/SpreadsheetWriter.h"
#include "core/SysUtils.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

// Writes a grid's records, titles and footers to a stream as tab-separated text, CSV, a workbook
// or a tagged binary format. The base exporter picks columns and records from the selection or the
// whole dataset, moves the dataset through them and calls the Emit steps that the formats
// override: prefix, titles, records, footers, suffix. Footer sums and counts are gathered during
// the walk, so footers come after the records. One cell parameter object and one font are refilled
// for each cell, so a format must use them before the next cell. The grid must be set before an
// export starts.
char CsvSeparatorChar = ';';

// ================================================================ walk scope

TGridWalkScopeEh::TGridWalkScopeEh(TCustomDBGridEh* Grid, bool RestorePosition)
    : TWalkScope(Grid->DataSet(), RestorePosition) {}

// ================================================================ the export walk

TDBGridEhExport::TDBGridEhExport()
    : FColumns(std::make_unique<TColumnsEhList>()), FColCellParams(std::make_unique<TColCellParamsEh>()),
      FCellFont(std::make_unique<TFont>()) {}

TDBGridEhExport::~TDBGridEhExport() = default;

// Appends to Out rather than returning a string, so the text formats can encode straight into
// their row buffer. Only teFile converts to GB18030.
void TDBGridEhExport::AppendEncoded(String& Out, std::string_view Text) const {
  if (FEncoding == teFile) AppendUtf8AsGb18030(Out, Text);
  else AppendBytesFromText(Out, Text);
}

void TDBGridEhExport::ExportGridToFile(const String& FileName, bool AllRecords) {
  TBufferedFileStream file(FileName);
  ExportGridToStream(&file, AllRecords);
  // Reached only when the export returned normally; an exception leaves the function without a
  // commit.
  file.Commit();
}

// AllRecords overrides whatever is selected. With nothing selected, or a dataset that is missing
// or closed, it returns before the prefix, so no Emit step runs at all.
void TDBGridEhExport::ExportGridToStream(TStream* AStream, bool AllRecords) {
  assert(FDBGrid);
  FStream = AStream;
  TDBGridEhSelectionType kind = AllRecords ? gstAll : FDBGrid->Selection()->SelectionKind();
  TDataSet* ds = FDBGrid->DataSet();
  if (kind == gstNon || !ds || !ds->Active()) return;
  {
    // The inner block ends the scope before the suffix is written, and an exception ends it too,
    // so the dataset is released from the walk on both paths.
    TGridWalkScopeEh scope(FDBGrid, true);
    WalkRecords(kind);
  }
  EmitSuffix();
}

// FColumns has to be complete before EmitTitleAndPrefix runs: the footer totals are sized from it
// and a prefix may write the column count. Footers follow for each kind that walks records.
void TDBGridEhExport::WalkRecords(TDBGridEhSelectionType Kind) {
  FColumns->Clear();
  TColumnsEhList* visible = FDBGrid->VisibleColumns();
  switch (Kind) {
    case gstRecordBookmarks:
      for (int i = 0; i < visible->Count(); ++i) FColumns->Add(visible->Items(i));
      EmitTitleAndPrefix();
      WalkBookmarks();
      break;
    case gstRectangle: {
      TDBGridEhSelectionRect* rect = FDBGrid->Selection()->CellRange();
      // Both ends are included, and the indexes count all the grid's columns, hidden ones too, so
      // hidden columns inside the block are filtered out here.
      for (int i = rect->LeftColumnIndex(); i <= rect->RightColumnIndex(); ++i)
        if (FDBGrid->Columns()->Items(i)->Visible()) FColumns->Add(FDBGrid->Columns()->Items(i));
      EmitTitleAndPrefix();
      WalkRectangle();
      break;
    }
    case gstColumns: {
      TDBGridEhSelectionCols* cols = FDBGrid->Selection()->ColumnSet();
      // Selected columns are taken as the selection holds them, without the visibility test that
      // the rectangle makes.
      for (int i = 0; i < cols->Count(); ++i) FColumns->Add(cols->Items(i));
      EmitTitleAndPrefix();
      WalkToEnd();
      break;
    }
    case gstAll:
      for (int i = 0; i < visible->Count(); ++i) FColumns->Add(visible->Items(i));
      EmitTitleAndPrefix();
      WalkToEnd();
      break;
    case gstNon:
      return;
  }
  EmitFooters();
}

void TDBGridEhExport::EmitTitleAndPrefix() {
  // One total per footer row and exported column, stored row after row at column + row * columns.
  // With 2 footer rows and 3 columns there are 6 slots, and row 1, column 2 is slot 2 + 1 * 3 = 5.
  // Assigning afresh also clears totals left from an earlier export.
  FFooterValues.assign(static_cast<std::size_t>(FDBGrid->FooterRowCount() * FColumns->Count()), Currency());
  EmitPrefix();
  if (FDBGrid->Options().Contains(dgTitles)) EmitTitle(FColumns.get());
}

// Records go out in the order of the bookmark list. Skipped ones add nothing to the totals either,
// so the footers agree with the records written.
void TDBGridEhExport::WalkBookmarks() {
  TDataSet* ds = FDBGrid->DataSet();
  TBookmarkListEh* rows = FDBGrid->SelectedRows();
  for (int i = 0; i < rows->Count(); ++i) {
    // A record deleted since it was selected is left out.
    if (!ds->BookmarkValid(rows->Items(i))) continue;
    ds->GotoBookmark(rows->Items(i));
    AddToTotals();
    EmitRecord(FColumns.get());
  }
}

void TDBGridEhExport::WalkRectangle() {
  TDataSet* ds = FDBGrid->DataSet();
  TDBGridEhSelectionRect* rect = FDBGrid->Selection()->CellRange();
  String top = rect->TopRowBookmark(), bottom = rect->BottomRowBookmark();
  // Without its top record the block has no start, so no record is written; the titles are already
  // out and the footers still follow, with zero totals.
  if (!ds->BookmarkValid(top)) return;
  ds->GotoBookmark(top);
  // A bottom record deleted since the selection was made lets the block run to the end.
  while (!ds->Eof()) {
    EmitRecord(FColumns.get());
    AddToTotals();
    // Compared after the record is written, so the bottom record is included and a block of one
    // row, where top and bottom are the same, gives one record.
    if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
    ds->Next();
  }
}

void TDBGridEhExport::WalkToEnd() {
  TDataSet* ds = FDBGrid->DataSet();
  ds->First();
  while (!ds->Eof()) {
    EmitRecord(FColumns.get());
    AddToTotals();
    ds->Next();
  }
}

void TDBGridEhExport::EmitFooters() {
  for (int r = 0; r < FDBGrid->FooterRowCount(); ++r) EmitFooter(FColumns.get(), r);
}

// ================================================================ footer totals

TField* TDBGridEhExport::FooterField(TColumnEh* Column, int Row) const {
  TColumnFooterEh* footer = Column->FooterAt(Row);
  TDataSet* ds = FDBGrid->DataSet();
  if (!footer || !ds) return nullptr;
  const String& name = footer->FieldName().empty() ? Column->FieldName() : footer->FieldName();
  return name.empty() ? nullptr : ds->FindField(name);
}

// Must run once for each exported record while the dataset stands on it, since it reads the
// fields' current values.
void TDBGridEhExport::AddToTotals() {
  int n = FColumns->Count();
  for (int r = 0; r < FDBGrid->FooterRowCount(); ++r)
    for (int c = 0; c < n; ++c) {
      TColumnEh* col = FColumns->Items(c);
      TField* f = FooterField(col, r);
      // A footer without a field to read is passed over, so even a count stays at zero unless its
      // column or footer names a field that is found.
      if (!f) continue;
      Currency& total = FFooterValues[static_cast<std::size_t>(c + r * n)];
      switch (col->FooterAt(r)->ValueType()) {
        // Nulls are left out of a sum but still counted by fvtCount: values 5, null and 7 give a
        // sum of 12 and a count of 3.
        case fvtSum:
          if (!f->IsNull()) total = total + Currency::FromDouble(f->AsFloat());
          break;
        case fvtCount: total = total + Currency(1); break;
        default: break;
      }
    }
}

namespace {

// An empty result means no format: the field is not numeric or has none set, and the caller falls
// back to its default text.
String DisplayFormatOf(TField* Field) {
  if (auto* n = dynamic_cast<TNumericField*>(Field)) return n->DisplayFormat();
  return String();
}

// General float text with the field's precision, or currency text when it shows money.
String FloatTotalText(TField* Field, Currency Total) {
  double v = Total.ToDouble();
  bool money = false;
  int precision = 15;
  if (auto* f = dynamic_cast<TFloatField*>(Field)) {
    money = f->Currency();
    precision = f->Precision();
  } else if (auto* b = dynamic_cast<TBCDField*>(Field)) {
    money = b->Currency();
    // A BCD field may report no precision; 15 digits, the default for other fields here, are used
    // instead.
    precision = b->Precision() > 0 ? b->Precision() : 15;
  }
  if (money) return CurrToStrF(Total, ffCurrency, FormatSettings().CurrencyDecimals);
  return FloatToStrF(v, ffGeneral, precision, 0);
}

}  // namespace

// Builds the text from the totals gathered during the walk. A count needs no field; a sum follows
// its field's display format, or else the field's type group. Sums over fields that are neither
// integer nor float give empty text.
String TDBGridEhExport::FooterTotalText(int Row, int Col) const {
  TColumnEh* col = FColumns->Items(Col);
  Currency total = FFooterValues[static_cast<std::size_t>(Col + Row * FColumns->Count())];
  double v = total.ToDouble();
  TFooterValueType type = col->FooterAt(Row)->ValueType();
  if (type == fvtCount) return FloatToStr(v);
  TField* f = FooterField(col, Row);
  if (type != fvtSum || !f) return String();
  String fmt = DisplayFormatOf(f);
  switch (FieldTypeGroup(f->DataType())) {
    case TFieldTypeGroup::Integer:
      // Totals are held as Currency whatever the field type, so an integer sum is rounded back to
      // a whole number before it is written without a format.
      return fmt.empty() ? IntToStr(static_cast<Int64>(std::llround(v))) : FormatFloat(fmt, v);
    case TFieldTypeGroup::Float:
      return fmt.empty() ? FloatTotalText(f, total) : FormatFloat(fmt, v);
    default:
      return String();
  }
}

// Sums and counts come from this export's own totals, so they cover just the records written,
// which may be a selection. Other footer types are left to the grid.
String TDBGridEhExport::FooterText(TColumnEh* Column, int Row, int Col) {
  TFooterValueType type = Column->FooterAt(Row)->ValueType();
  if (type == fvtSum || type == fvtCount) return FooterTotalText(Row, Col);
  return FDBGrid->GetFooterText(Row, Column);
}

// ================================================================ records and footers

void TDBGridEhExport::FillCellParams(TColumnEh* Column) {
  TColCellParamsEh* p = FColCellParams.get();
  // A handler may read the text; without one a format that writes the raw value skips it.
  p->SetText(Column->OnGetCellParams() || CellTextNeeded(Column) ? Column->CellText() : String());
  // A format that writes no style needs none worked out unless a handler is there to see it.
  if (!CellStyleNeeded() && !Column->OnGetCellParams() && !FDBGrid->OnGetCellParams) return;
  // The cell is not being drawn at a grid position, so handlers get -1 for row and column and an
  // empty draw state.
  p->SetRow(-1);
  p->SetCol(-1);
  p->SetState(TGridDrawState());
  // Handlers get a copy of the column's font, so what they change affects this cell only and the
  // next cell starts from the column's font again.
  FCellFont->Assign(Column->Font());
  p->SetFont(FCellFont.get());
  p->SetBackground(Column->Color());
  p->SetAlignment(Column->Alignment());
  p->SetReadOnly(Column->ReadOnly());
  // Check state and picture belong to the columns that show them; working them out for every
  // cell would read each value twice more.
  TColumnEhKind kind = Column->ColumnKind();
  p->SetCheckboxState(kind == ckCheckbox ? Column->CellCheckState() : cbUnchecked);
  p->SetImageIndex(kind == ckImage ? Column->CellImageIndex() : -1);
  TColor bg = p->Background();
  // The grid's handler runs first and its background is stored before the column's handler is
  // fired, so the column's handler sees that choice and has the last word.
  if (FDBGrid->OnGetCellParams) FDBGrid->OnGetCellParams(FDBGrid, Column, FCellFont.get(), bg, p->State());
  p->SetBackground(bg);
  Column->FireGetCellParams(false, p);
}

// Each cell is filled and emitted before the next is filled, because all cells share the one
// parameter object.
void TDBGridEhExport::EmitRecord(TColumnsEhList* Columns) {
  for (int i = 0; i < Columns->Count(); ++i) {
    FillCellParams(Columns->Items(i));
    EmitDataCell(Columns->Items(i), FColCellParams.get());
  }
}

void TDBGridEhExport::EmitFooter(TColumnsEhList* Columns, int FooterNo) {
  for (int c = 0; c < Columns->Count(); ++c) {
    TColumnEh* col = Columns->Items(c);
    TColumnFooterEh* footer = col->FooterAt(FooterNo);
    FCellFont->Assign(footer->Font());
    TColor bg = footer->Color();
    TAlignment align = footer->Alignment();
    String text = FooterText(col, FooterNo, c);
    // The handler is given the column's own index, while EmitFooterCell gets c, the position among
    // the exported columns, which is what the totals are indexed by. The two can differ when only
    // some columns are exported.
    FDBGrid->FireGetFooterParams(col->Index(), FooterNo, col, FCellFont.get(), bg, align, TGridDrawState(), text);
    EmitFooterCell(c, FooterNo, text, align, bg, FCellFont.get(), col);
  }
}

// ================================================================ text

void TDBGridEhExportAsText::ExportGridToStream(TStream* AStream, bool AllRecords) {
  // Start state is set here so that one exporter can run again: no line break before the first row
  // and no text left from an earlier run.
  FFirstRow = true;
  FOut.clear();
  try {
    TDBGridEhExport::ExportGridToStream(AStream, AllRecords);
  } catch (...) {
    // What was gathered before the failure still goes out, as it would have cell by cell; a
    // stream that failed itself keeps its own error.
    try {
      // If WriteBuffer itself failed, FOut is already empty and this returns at once. The inner
      // catch drops an error from this second write so that the throw below passes on the first
      // one.
      FlushOut();
    } catch (...) {
    }
    throw;
  }
  FlushOut();
}

namespace {
// The buffer goes to the stream in blocks of about this size.
constexpr std::size_t kTextBlock = 65536;
}  // namespace

void TDBGridEhExportAsText::FlushOut() {
  if (FOut.empty() || !Stream()) return;
  // Cleared first: a stream that refuses the block does not get it again.
  String block;
  block.swap(FOut);
  Stream()->WriteBuffer(block.data(), static_cast<Int64>(block.size()));
  block.clear();
  FOut.swap(block);  // the buffer's room is kept for the next block
}

// Called at the end of rows, so a block may pass the limit by part of a row: 65,530 gathered bytes
// stay, and a further row of 200 sends all 65,730 in one write.
void TDBGridEhExportAsText::FlushIfFull() {
  if (FOut.size() >= kTextBlock) FlushOut();
}

// The break goes before each row except the first, so the output does not end with one. Titles,
// records and footers all come through here and share the one flag.
void TDBGridEhExportAsText::SeparateRow() {
  if (!FFirstRow) PutText("\r\n");
  FFirstRow = false;
}

void TDBGridEhExportAsText::SeparateCell() {
  if (!FFirstCell) PutText("\t");
  FFirstCell = false;
}

bool TDBGridEhExportAsText::ValueQuoted(std::string_view Text) const {
  // A value holding the format's own separators is quoted, so it reads back whole.
  return Text.find_first_of("\t\r\n") != std::string_view::npos || (!Text.empty() && Text[0] == '"');
}

void TDBGridEhExportAsText::PutValue(std::string_view Text) {
  std::string_view value = Text;
  if (ValueQuoted(Text)) {
    FQuoted.clear();
    AppendQuotedStr(FQuoted, Text, '"');
    // The view points into FQuoted, which the next quoted value overwrites; that is fine because
    // the bytes are appended to FOut before this call returns.
    value = FQuoted;
  }
  // The quotes are encoded with the text: a malformed sequence at its end takes the closing
  // quote with it as it did when the quoted text was converted whole.
  AppendEncoded(FOut, value);
}

void TDBGridEhExportAsText::EmitTitle(TColumnsEhList* Columns) {
  SeparateRow();
  StartRow();
  for (int i = 0; i < Columns->Count(); ++i) {
    SeparateCell();
    // Titles go as they are, unquoted.
    AppendEncoded(FOut, Columns->Items(i)->Title()->Caption());
  }
  FlushIfFull();
}

// Wraps the base walk over the cells with row handling; StartRow has to precede the first cell,
// since SeparateCell depends on the first-cell flag.
void TDBGridEhExportAsText::EmitRecord(TColumnsEhList* Columns) {
  SeparateRow();
  StartRow();
  TDBGridEhExport::EmitRecord(Columns);
  FlushIfFull();
}

void TDBGridEhExportAsText::EmitDataCell(TColumnEh*, TColCellParamsEh* Params) {
  SeparateCell();
  PutValue(Params->Text());
}

void TDBGridEhExportAsText::EmitFooter(TColumnsEhList* Columns, int FooterNo) {
  SeparateRow();
  StartRow();
  TDBGridEhExport::EmitFooter(Columns, FooterNo);
  FlushIfFull();
}

void TDBGridEhExportAsText::EmitFooterCell(int, int, const String& Text, TAlignment, TColor, TFont*, TColumnEh*) {
  SeparateCell();
  PutValue(Text);
}

// ================================================================ CSV

void TDBGridEhExportAsCSV::SeparateCell() {
  // The separator is a single char with no terminator, so the view is given its length of 1
  // explicitly.
  if (!FirstCellPending()) PutText(std::string_view(&FSeparator, 1));
  ClearFirstCell();
}

void TDBGridEhExportAsCSV::EmitTitle(TColumnsEhList* Columns) {
  SeparateRow();
  StartRow();
  for (int i = 0; i < Columns->Count(); ++i) {
    SeparateCell();
    // Unlike the tab-separated titles, captions take the same path as values and are quoted by the
    // same rule.
    PutValue(Columns->Items(i)->Title()->Caption());
  }
}

// ================================================================ spreadsheet

namespace {

// A 64-bit integer goes as text: the sheet's numbers are doubles, which round it past 2^53.
bool IsIntegerType(TFieldType T) { return IsIntegerFieldType(T) && T != ftLargeint; }
bool IsFloatType(TFieldType T) { return IsFloatFieldType(T); }

}  // namespace

TDBGridEhExportAsXLS::TDBGridEhExportAsXLS() = default;
TDBGridEhExportAsXLS::~TDBGridEhExportAsXLS() = default;

void TDBGridEhExportAsXLS::ExportGridToStream(TStream* AStream, bool AllRecords) {
  // The cell cursor belongs to one export and must go back to the top left before the next.
  FRow = 0;
  FCol = 0;
  TDBGridEhExport::ExportGridToStream(AStream, AllRecords);
}

// The workbook is made whole in memory: its global records (the shared texts among them)
// come before the sheet's cells, and the container wants the stream's length first.
void TDBGridEhExportAsXLS::EmitPrefix() { FBook = std::make_unique<TWorkbookWriter>(); }

// Stops the build if the row limit the exporter states and the writer's own limit drift apart.
static_assert(TDBGridEhExportAsXLS::MaxRows == TWorkbookWriter::MaxRows);

// The stream gets its first bytes here, after the whole walk, so an export that fails during the
// walk leaves no partial workbook in it.
void TDBGridEhExportAsXLS::EmitSuffix() {
  Put(FBook->FileBytes());
  FBook.reset();
}

// Moves along the row and wraps at the last exported column: with 3 columns, (0,2) is followed by
// (1,0). Nothing else marks a row's end, so each title, value and footer must write exactly one
// cell, blanks included, or all later cells shift.
void TDBGridEhExportAsXLS::NextCell() {
  if (FCol + 1 >= ExportedColumns()->Count()) {
    ++FRow;
    FCol = 0;
  } else {
    ++FCol;
  }
}

void TDBGridEhExportAsXLS::WriteBlankCell() {
  FBook->AddBlank(FRow, FCol);
  NextCell();
}

void TDBGridEhExportAsXLS::WriteIntegerCell(Int64 Value) {
  FBook->AddInteger(FRow, FCol, Value);
  NextCell();
}

void TDBGridEhExportAsXLS::WriteFloatCell(double Value) {
  FBook->AddNumber(FRow, FCol, Value);
  NextCell();
}

void TDBGridEhExportAsXLS::WriteStringCell(const String& Text) {
  FBook->AddLabel(FRow, FCol, Text);
  NextCell();
}

// Has to agree with EmitDataCell: wherever that writes Params->Text(), this must return true, or
// the cell goes out empty when no handler is set.
bool TDBGridEhExportAsXLS::CellTextNeeded(TColumnEh* Column) const {
  TField* f = Column->Field();
  return !f || Column->ColumnKind() == ckKeyList || !(IsIntegerType(f->DataType()) || IsFloatType(f->DataType()));
}

void TDBGridEhExportAsXLS::EmitTitle(TColumnsEhList* Columns) {
  for (int i = 0; i < Columns->Count(); ++i) WriteStringCell(Columns->Items(i)->Title()->Caption());
}

void TDBGridEhExportAsXLS::EmitDataCell(TColumnEh* Column, TColCellParamsEh* Params) {
  TField* f = Column->Field();
  if (!f) return WriteBlankCell();
  // Tested before null and before the number types, so a key list column shows its text even when
  // the field is null or holds a numeric key.
  if (Column->ColumnKind() == ckKeyList) return WriteStringCell(Params->Text());
  if (f->IsNull()) return WriteBlankCell();
  if (IsIntegerType(f->DataType())) return WriteIntegerCell(f->AsLargeInt());
  if (IsFloatType(f->DataType())) return WriteFloatCell(f->AsFloat());
  WriteStringCell(Params->Text());
}

void TDBGridEhExportAsXLS::EmitFooterCell(int DataCol, int Row, const String& Text, TAlignment, TColor, TFont*,
                                          TColumnEh* Column) {
  TFooterValueType type = Column->FooterAt(Row)->ValueType();
  if (type != fvtSum && type != fvtCount) return WriteStringCell(Text);
  // Sums and counts go in as numbers from the totals, not as the prepared text, so a display
  // format or a handler's change to that text does not reach the sheet.
  Currency total = FooterTotals()[static_cast<std::size_t>(DataCol + Row * ExportedColumns()->Count())];
  WriteFloatCell(total.ToDouble());
}

// ================================================================ interchange format

namespace {

// Lowest byte first: an int32_t of 258 gives 02 01 00 00. Widening a negative value extends its
// sign, so -1 gives four FF bytes.
template <class T> void PutLE(String& S, T V) {
  for (std::size_t i = 0; i < sizeof(T); ++i) S.push_back(static_cast<char>((static_cast<uint64_t>(V) >> (8 * i)) & 0xFF));
}

// The tag decides what follows it: four bytes for an integer, eight for a float, a four-byte
// length and that many bytes for a string or binary. End, unassigned and null stand alone.
enum : Byte { tagEnd = 0, tagUnassigned = 1, tagNull = 2, tagInteger = 3, tagFloat = 4, tagString = 5, tagBinary = 6 };

// The tag a field type is carried with.
Byte VcldbifTag(TFieldType T) {
  switch (T) {
    case ftString: case ftBoolean: case ftMemo: case ftFixedChar: case ftLargeint: case ftOraClob: case ftGuid:
      return tagString;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      return tagInteger;
    case ftFloat: case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
    case ftFMTBcd:
      return tagFloat;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftWideString: case ftOraBlob:
      return tagBinary;
    default:
      return tagUnassigned;
  }
}

}  // namespace

void TDBGridEhExportAsVCLDBIF::EmitPrefix() {
  String s = "VCLDBIF";
  s.push_back('\x01');
  // The column count matters to a reader because records carry no row marks; cells are told apart
  // into rows only by counting. Two columns make a prefix of 7 + 1 + 4 + 2 * 2 = 16 bytes.
  PutLE<int32_t>(s, ExportedColumns()->Count());
  for (int i = 0; i < ExportedColumns()->Count(); ++i) {
    s.push_back(ExportedColumns()->Items(i)->Visible() ? '\x01' : '\x00');
    s.push_back('\0');  // no field name
  }
  Put(s);
}

void TDBGridEhExportAsVCLDBIF::EmitSuffix() { PutByte(tagEnd); }

// Writes exactly one tagged value per cell, even for a null or a missing field, since a skipped
// cell would shift all that follow.
void TDBGridEhExportAsVCLDBIF::EmitDataCell(TColumnEh* Column, TColCellParamsEh*) {
  TField* f = Column->Field();
  // A lookup column carries its key.
  if (f && f->Lookup()) f = f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
  // A missing field always gets tagUnassigned, and the code below touches f only under other tags,
  // so a null f is never read.
  Byte tag = f ? VcldbifTag(f->DataType()) : Byte(tagUnassigned);
  if (tag != tagUnassigned && f->IsNull()) tag = tagNull;
  String s(1, static_cast<char>(tag));
  switch (tag) {
    case tagInteger: PutLE<int32_t>(s, f->AsInteger()); break;
    case tagFloat: {
      double v = f->AsFloat();
      char b[8];
      std::memcpy(b, &v, 8);
      s.append(b, 8);
      break;
    }
    case tagString:
    case tagBinary: {
      // Text (wide text too) goes in the files' 8-bit text; binary bytes as they are.
      bool text = tag == tagString || f->DataType() == ftWideString;
      // The length is taken after conversion: 中 is three bytes in UTF-8 but two in GB18030, so a
      // length of 2 is written.
      String bytes = text ? Utf8ToGb18030(f->AsString()) : f->AsString();
      PutLE<int32_t>(s, static_cast<int32_t>(bytes.size()));
      s += bytes;
      break;
    }
    default: break;
  }
  Put(s);
}

// ================================================================ the functions

void ExportDBGridEhToStream(TDBGridEhExportClass ExportClass, TCustomDBGridEh* DBGridEh, TStream* Stream,
                            bool AllRecords) {
  // ExportClass makes a new exporter that this function owns, so it is destroyed even if the
  // export throws. The grid is set before the export because the base class asserts on it.
  std::unique_ptr<TDBGridEhExport> e(ExportClass());
  e->SetDBGrid(DBGridEh);
  e->ExportGridToStream(Stream, AllRecords);
}

void ExportDBGridEhToFile(TDBGridEhExportClass ExportClass, TCustomDBGridEh* DBGridEh, const String& FileName,
                          bool AllRecords) {
  std::unique_ptr<TDBGridEhExport> e(ExportClass());
  e->SetDBGrid(DBGridEh);
  e->ExportGridToFile(FileName, AllRecords);
}
