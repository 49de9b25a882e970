// Reading text and the interchange format back into the grid's dataset.
#include "grid/DBGridEhImpExp.h"
#include "data/DB.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Dialogs.h"
#include "core/UserTexts.h"

#include <cassert>
#include <cstring>


namespace {

// An inserted record counts as being edited too, so the code that posts or cancels need not tell
// the two states apart.
bool Editing(TDataSet* DS) { return DS->State() == dsEdit || DS->State() == dsInsert; }

// Does nothing when no value of the record was written. WriteColumnValue opens the edit on the
// first value it assigns, so a record whose values were all skipped is still in the browsing state
// and must not be posted.
void PostRecord(TDataSet* DS) {
  if (Editing(DS)) DS->Post();
}

}  // namespace

// ================================================================ the import walk

TDBGridEhImport::TDBGridEhImport() : FColumns(std::make_unique<TColumnsEhList>()) {}
TDBGridEhImport::~TDBGridEhImport() = default;

// The stream lives only as long as this call, while FStream goes on pointing at it, so nothing may
// read through the importer once the import has returned.
void TDBGridEhImport::ImportGridFromFile(const String& FileName, bool AllRecords) {
  TFileStream file(FileName, fmOpenRead);
  ImportGridFromStream(&file, AllRecords);
}

// Sets up the shared reading state, then ImportRecords picks the columns, reads the prefix and
// walks the records. With no active dataset it returns quietly and nothing is read from the
// stream.
void TDBGridEhImport::ImportGridFromStream(TStream* AStream, bool AllRecords) {
  assert(FDBGrid);
  FStream = AStream;
  FEof = false;
  TDataSet* ds = FDBGrid->DataSet();
  if (!ds || !ds->Active()) return;
  if (AllRecords) {
    // Without a selection the walk starts at the current record and column. For a whole import the
    // selection is therefore dropped and both are moved to the first ones.
    FDBGrid->Selection()->Reset();
    ds->First();
    if (FDBGrid->VisibleColumns()->Count() > 0) FDBGrid->SetSelectedIndex(FDBGrid->VisibleColumns()->Items(0)->Index());
  }
  // Read after the moves above, which can change the dataset's state. Inside the block the walk
  // scope is told about insert mode, and it ends before the suffix is parsed.
  bool insertMode = ds->State() == dsInsert;
  {
    TGridWalkScopeEh scope(FDBGrid, !insertMode);
    ImportRecords(FDBGrid->Selection()->SelectionKind());
  }
  ParseSuffix();
}

// The order is the same for each kind: collect the target columns, read the prefix (which also
// fetches the first value ahead), then walk the records. In insert mode the selection still
// chooses the columns, but new records are made and the selected ones are not overwritten.
void TDBGridEhImport::ImportRecords(TDBGridEhSelectionType Kind) {
  TDataSet* ds = FDBGrid->DataSet();
  // Both are taken before anything here moves the dataset, since GotoBookmark and First below
  // would change what they report.
  bool insertMode = ds->State() == dsInsert, appendMode = ds->Eof();
  TColumnsEhList* visible = FDBGrid->VisibleColumns();
  FColumns->Clear();
  // To may lie past the last visible column. With no visible columns the callers pass -1 and
  // nothing is added.
  auto takeVisible = [&](int From, int To) {
    for (int i = From; i <= To && i < visible->Count(); ++i) FColumns->Add(visible->Items(i));
  };
  switch (Kind) {
    case gstNon: {
      // A current column that is not visible gives -1 and the walk starts at the first one. With
      // five visible columns and the third current, indexes 2 to 4 receive values.
      int from = visible->IndexOf(FDBGrid->CurrentColumn());
      takeVisible(from < 0 ? 0 : from, visible->Count() - 1);
      ReadPrefix();
      if (insertMode) return InsertRecords(appendMode);
      return ParseToEnd(FDBGrid->AllowedOperations().Contains(alopAppendEh));
    }
    case gstRecordBookmarks: {
      takeVisible(0, visible->Count() - 1);
      ReadPrefix();
      if (insertMode) return InsertRecords(appendMode);
      TBookmarkListEh* rows = FDBGrid->SelectedRows();
      for (int i = 0; i < rows->Count() && !FEof; ++i) {
        // A row whose record is gone is skipped without reading from the data, so the next record
        // of the data goes to the next selected row that still exists.
        if (!ds->BookmarkValid(rows->Items(i))) continue;
        ds->GotoBookmark(rows->Items(i));
        ParseInRecord(FColumns.get());
      }
      return;
    }
    case gstRectangle: {
      TDBGridEhSelectionRect* rect = FDBGrid->Selection()->CellRange();
      String top = rect->TopRowBookmark(), bottom = rect->BottomRowBookmark();
      // A block whose corner record is gone has no place to paste into.
      if (!ds->BookmarkValid(top) || !ds->BookmarkValid(bottom)) return;
      // The corners are indexes into all columns and not into the visible ones, so hidden columns
      // inside the block have to be left out here: 1 to 3 with 2 hidden fills 1 and 3.
      for (int i = rect->LeftColumnIndex(); i <= rect->RightColumnIndex(); ++i)
        if (FDBGrid->Columns()->Items(i)->Visible()) FColumns->Add(FDBGrid->Columns()->Items(i));
      ReadPrefix();
      if (insertMode) return InsertRecords(appendMode);
      ds->GotoBookmark(top);
      // Ends with whichever runs out first, the data or the block. The bottom row is compared
      // after it was written, so it belongs to the block.
      while (!ds->Eof() && !FEof) {
        ParseInRecord(FColumns.get());
        if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
        ds->Next();
      }
      return;
    }
    case gstColumns:
    case gstAll: {
      if (Kind == gstColumns) {
        TDBGridEhSelectionCols* cols = FDBGrid->Selection()->ColumnSet();
        for (int i = 0; i < cols->Count(); ++i) FColumns->Add(cols->Items(i));
      } else {
        takeVisible(0, visible->Count() - 1);
      }
      ReadPrefix();
      if (insertMode) return InsertRecords(appendMode);
      ds->First();
      // Whole columns or the whole grid are overwritten from the first record on. Data left over
      // after the last record is dropped, as nothing may be appended here.
      ParseToEnd(false);
      return;
    }
  }
}

// One record from the data; false, and the end of the data, when it read nothing: a record
// that describes nothing ends the import, where repeating it would never end.
bool TDBGridEhImport::ParseOneRecord(TColumnsEhList* Columns) {
  Int64 before = FStream->Position();
  ParseRecord(Columns);
  // Reaching the end counts as success, because the last record usually meets it while its own
  // values are being read, and those still have to be posted.
  if (FEof || FStream->Position() != before) return true;
  FEof = true;
  return false;
}

void TDBGridEhImport::ParseInRecord(TColumnsEhList* Columns) {
  TDataSet* ds = FDBGrid->DataSet();
  // A record the import leaves by an exception is cancelled, so none is left half written.
  CancelRecordOnFailure(ds, [&] {
    if (ParseOneRecord(Columns)) PostRecord(ds);
    else if (Editing(ds)) ds->Cancel();
  });
}

// With three records left and five in the data, three are overwritten, Next then reaches the end
// of the dataset, and the other two are appended if that is allowed. An empty dataset skips the
// loop and goes straight to appending.
void TDBGridEhImport::ParseToEnd(bool AppendAllowed) {
  TDataSet* ds = FDBGrid->DataSet();
  while (!ds->Eof() && !FEof) {
    ParseInRecord(FColumns.get());
    ds->Next();
  }
  if (!FEof && AppendAllowed) InsertRecords(true);
}

// Makes one new record for each record of the data. One that read nothing is cancelled, and
// ParseOneRecord has then set FEof, which ends the loop.
void TDBGridEhImport::InsertRecords(bool Append) {
  TDataSet* ds = FDBGrid->DataSet();
  while (!FEof) {
    if (Append) ds->Append();
    else ds->Insert();
    bool parsed = false;
    CancelRecordOnFailure(ds, [&] {
      parsed = ParseOneRecord(FColumns.get());
      if (parsed) PostRecord(ds);
      else ds->Cancel();
    });
    // Insert puts the new record before the current one. Stepping back onto the old record keeps
    // the data's order: A and B inserted before X give A, B, X and not B, A, X.
    if (parsed && !Append) ds->Next();
  }
}

// One value per column, in column order. The two formats below walk their records in their own
// way, because these can hold more or fewer values than there are columns.
void TDBGridEhImport::ParseRecord(TColumnsEhList* Columns) {
  for (int i = 0; i < Columns->Count(); ++i) ParseDataCell(Columns->Items(i));
}

// The shared way of a value into a field. Columns that cannot be edited are passed over silently,
// while an error raised by Assign is put to the user, who decides whether the import goes on.
void TDBGridEhImport::WriteColumnValue(TColumnEh* Column, const std::function<void(TField* Target)>& Assign) {
  if (!Column || !Column->IsEditable(false)) return;
  TField* f = Column->Field();
  // A lookup field only displays a value found through its key, so the write goes to the key field
  // of the record, and Assign gets that one as its target.
  if (f && f->Lookup()) f = f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
  if (!f || !f->DataSet()) return;
  TDataSet* ds = f->DataSet();
  try {
    if (!ds->CanModify()) return;
    // The edit is opened only when there is a value to write. The state is tested again
    // afterwards, so Assign does not run on a dataset that did not enter the edit.
    if (!Editing(ds)) ds->Edit();
    if (Editing(ds)) Assign(f);
  } catch (const EAbort&) {
    // This handler has to stand before the general one: a silent abort is an Exception as well and
    // would otherwise be shown to the user as an error.
    throw;
  } catch (const Exception& e) {
    if (FIgnoreAll) return;
    String msg = String(SErrorDuringInsertValueEh) + "\n" + e.Message() + "\n\n" + SIgnoreErrorsEh;
    // Yes skips this one value, All skips this and later failures without asking, and No or a
    // closed dialog aborts. The abort cancels the record being written, but records posted before
    // it stay.
    int answer = MessageDlg(msg, mtError, TMsgDlgButtons{mbYes, mbNo, mbAll}, 0);
    if (answer == mrAll) FIgnoreAll = true;
    else if (answer != mrYes) Abort();
  }
}

// ================================================================ text

void TDBGridEhImportAsText::ImportGridFromStream(TStream* AStream, bool AllRecords) {
  // An answer of All holds for one import only.
  SetIgnoreAll(false);
  // Read to the last byte; only a terminating zero (as clipboard text may carry) is left out.
  FEnd = AStream->Size();
  if (FEnd > AStream->Position()) {
    Int64 pos = AStream->Position();
    char last = 0;
    AStream->Seek(FEnd - 1, soBeginning);
    AStream->ReadBuffer(&last, 1);
    // The look at the last byte moved the stream, so the reading position goes back to where the
    // caller left it.
    AStream->Seek(pos, soBeginning);
    if (last == '\0') --FEnd;
  }
  TDBGridEhImport::ImportGridFromStream(AStream, AllRecords);
}

// Bounded by FEnd and not by the stream's size, which is how a terminating zero stays unread. At
// the end C keeps its old value.
bool TDBGridEhImportAsText::ReadChar(char& C) {
  if (Stream()->Position() >= FEnd) return false;
  Stream()->ReadBuffer(&C, 1);
  return true;
}

// Reads one character ahead and sorts it: 0 is a character of a value, kept in FLastChar, 1 a TAB,
// 2 a line break and 3 the end. The methods below rely on this state being one step ahead of what
// they have used. CR without LF is a format error, while LF alone counts as an ordinary character.
int TDBGridEhImportAsText::CheckState() {
  if (!ReadChar(FLastChar)) {
    SetEof(true);
    return FLastState = 3;
  }
  if (FLastChar == '\t') return FLastState = 1;
  if (FLastChar == '\r') {
    char next = 0;
    if (!ReadChar(next) || next != '\n')
      throw Exception(Format(SImportFormatEh, {"TDBGridEhImportAsText.CheckState", SInvalidTextFormatEh}));
    return FLastState = 2;
  }
  return FLastState = 0;
}

// Text has no header, so this only reads the first character ahead for ParseRecord.
void TDBGridEhImportAsText::ReadPrefix() { CheckState(); }

String TDBGridEhImportAsText::CollectQuoted() {
  // Opened by a quote: quotes inside are doubled, TAB and line breaks belong to the value.
  String v;
  char c = 0;
  while (ReadChar(c)) {
    if (c != '"') {
      v.push_back(c);
      continue;
    }
    // A quote as the very last byte closes the value, and CheckState then records the end.
    if (!ReadChar(c)) {
      CheckState();  // the end
      return v;
    }
    if (c == '"') {
      v.push_back('"');
      continue;
    }
    // This byte was read only to tell a doubled quote from a closing one, so it is put back for
    // CheckState to sort. For "a""b" followed by a TAB the value is a"b and the state becomes 1.
    Stream()->Seek(-1, soCurrent);
    break;
  }
  // What follows the closing quote up to the cell's end still belongs to it.
  while (CheckState() == 0) v.push_back(FLastChar);
  return v;
}

String TDBGridEhImportAsText::CollectValue() {
  String v;
  if (FLastChar == '"') {
    v = CollectQuoted();
  } else {
    v.push_back(FLastChar);
    while (CheckState() == 0) v.push_back(FLastChar);
  }
  // Steps over the TAB that ended this value, so the state already describes the next cell. In a,
  // TAB, TAB, b the second TAB is seen here, and ParseRecord takes it as an empty cell.
  if (FLastState == 1) CheckState();
  // Converted only once the value is complete, so a character of several bytes is not cut.
  // Splitting by bytes works for GB18030 because the later bytes of its characters are never a
  // TAB, a CR, an LF or a quote.
  return Encoding() == teFile ? Gb18030ToText(v) : TextFromBytes(v);
}

// Hands each value to ParseDataCell through FLastValue. A line with fewer values than columns
// leaves the remaining columns as they are, and a blank line writes nothing.
void TDBGridEhImportAsText::ParseRecord(TColumnsEhList* Columns) {
  if (FLastState == 3) return;
  int next = 0;
  auto put = [&](const String& Value) {
    FLastValue = Value;
    if (next < Columns->Count()) ParseDataCell(Columns->Items(next));
    ++next;  // surplus values are read and dropped
  };
  if (FLastState == 0) put(CollectValue());
  while (FLastState != 2 && FLastState != 3) {
    if (FLastState == 1) {
      CheckState();
      put(String());
    } else {
      put(CollectValue());
    }
  }
  // Looks past the line break at once. Text that closes with a line break thus reports its end
  // here, and no further record is opened for it.
  if (FLastState == 2) CheckState();
}

void TDBGridEhImportAsText::ParseDataCell(TColumnEh* Column) { WriteText(Column, FLastValue); }

// Turns text back into what the record stores: the key for lookup and key-list columns, otherwise
// the text as the field parses it. The not-in-list errors are raised inside Assign, so
// WriteColumnValue puts them to the user.
void TDBGridEhImportAsText::WriteText(TColumnEh* Column, const String& Text) {
  TField* f = Column->Field();
  if (f && f->Lookup()) {
    if (f->KeyFields().empty()) return;
    TDataSet* list = f->LookupDataSet();
    WriteColumnValue(Column, [&](TField* Key) {
      // The whole text first, so "ab" is not taken for "abc" listed before it.
      bool found = list && list->Active() &&
                   (list->Locate(f->LookupResultField(), Variant(Text), TLocateOptions{loCaseInsensitive}) ||
                    list->Locate(f->LookupResultField(), Variant(Text), TLocateOptions{loCaseInsensitive, loPartialKey}));
      if (!found) throw Exception(Format(SNotInListEh, {Text}));
      // Locate has moved the list dataset to the matching record, and the key is read from there.
      Key->SetAsVariant(list->FieldValues(f->LookupKeyFields()));
    });
    return;
  }
  if (Column->ColumnKind() == ckKeyList) {
    WriteColumnValue(Column, [&](TField* Target) {
      int pos = Column->PickList()->IndexOf(Text);
      // Texts and keys belong together by position, so a text without a key at its index counts as
      // not in the list.
      if (pos < 0 || pos >= Column->KeyList()->Count())
        throw Exception(Format(SNotInListEh, {Text}));
      Target->SetAsString(Column->KeyList()->Strings(pos));
    });
    return;
  }
  WriteColumnValue(Column, [&](TField* Target) { Target->SetText(Text); });
}

// ================================================================ interchange format

TDBGridEhImportAsVCLDBIF::TDBGridEhImportAsVCLDBIF() = default;
TDBGridEhImportAsVCLDBIF::~TDBGridEhImportAsVCLDBIF() = default;

void TDBGridEhImportAsVCLDBIF::ImportGridFromStream(TStream* AStream, bool AllRecords) {
  SetIgnoreAll(false);
  FUseFieldNames = false;
  FNames = std::make_unique<TStringList>();
  // The names serve one import. A local guard frees them because both the prefix and the values
  // can end the import by an exception.
  struct TFree {
    std::unique_ptr<TStringList>& Names;
    ~TFree() { Names.reset(); }
  } freeNames{FNames};
  TDBGridEhImport::ImportGridFromStream(AStream, AllRecords);
}

void TDBGridEhImportAsVCLDBIF::FormatError() const {
  throw Exception(Format(SImportFormatEh, {"TDBGridEhImportAsVCLDBIF.ReadPrefix", SInvalidVCLDBIFFormatEh}));
}

void TDBGridEhImportAsVCLDBIF::ReadExact(void* Buffer, Int64 Count) {
  // A count beyond what is left is found before anything is read or allocated.
  if (Count < 0 || Count > Stream()->Size() - Stream()->Position()) FormatError();
  if (Stream()->Read(Buffer, Count) != Count) FormatError();
}

// The head is twelve bytes, of which the first seven are compared and the last four hold the
// column count. A visibility byte and a zero-terminated name follow for each column, then the
// values.
void TDBGridEhImportAsVCLDBIF::ReadPrefix() {
  char head[12];
  ReadExact(head, 12);
  if (std::memcmp(head, "VCLDBIF", 7) != 0) FormatError();
  int32_t count;
  std::memcpy(&count, head + 8, 4);
  // Each column takes at least two bytes.
  if (count < 0 || Int64(count) * 2 > Stream()->Size() - Stream()->Position()) FormatError();
  FColumnCount = count;
  if (count == 0) {
    // No column holds a value: only an empty table (nothing, or the end tag) is one.
    Byte tag = 0;
    if (Stream()->Position() < Stream()->Size()) ReadExact(&tag, 1);
    if (tag != 0) FormatError();
    SetEof(true);
    return;
  }
  for (int i = 0; i < count; ++i) {
    char visible, c;
    ReadExact(&visible, 1);
    String name;
    for (ReadExact(&c, 1); c != '\0'; ReadExact(&c, 1)) name.push_back(c);
    if (!name.empty()) FUseFieldNames = true;
    // The object slot carries the visibility byte as a number, so it must not be dereferenced or
    // freed as an object.
    FNames->AddObject(name, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(visible)));
  }
  FetchValue();
}

// Reads the next tagged value ahead into FValue, which ParseDataCell writes later. An unassigned
// value means that the column is left alone, unlike Null, which is written. The end tag leaves
// FValue unassigned, so the remaining cells of a record cut short write nothing.
void TDBGridEhImportAsVCLDBIF::FetchValue() {
  if (Eof()) return;
  Byte tag;
  ReadExact(&tag, 1);
  FValue = Unassigned();
  FBinary = false;
  switch (tag) {
    case 0: SetEof(true); break;
    case 1: break;
    case 2: FValue = Null(); break;
    case 3: {
      int32_t v;
      ReadExact(&v, 4);
      FValue = Variant(static_cast<int>(v));
      break;
    }
    case 4: {
      double v;
      ReadExact(&v, 8);
      FValue = Variant(v);
      break;
    }
    case 5:
    case 6: {
      int32_t len;
      ReadExact(&len, 4);
      // Tested before the string is made, so a negative or huge length ends as a format error and
      // not as a failed allocation.
      if (len < 0 || len > Stream()->Size() - Stream()->Position()) FormatError();
      String bytes(static_cast<std::size_t>(len), '\0');
      ReadExact(bytes.data(), len);
      // Text comes in the file's code page; binary bytes stay as they are until the target
      // field shows whether they are text.
      FValue = Variant(tag == 5 ? Gb18030ToText(bytes) : bytes);
      FBinary = tag == 6;
      break;
    }
    default: break;
  }
}

// Goes by the column count of the data and not by that of the grid, because each value has to be
// consumed to keep the reading in step. With four values and three target columns the fourth is
// read and dropped.
void TDBGridEhImportAsVCLDBIF::ParseRecord(TColumnsEhList* Columns) {
  for (int i = 0; i < FColumnCount; ++i) ParseDataCell(i < Columns->Count() ? Columns->Items(i) : nullptr);
}

void TDBGridEhImportAsVCLDBIF::ParseDataCell(TColumnEh* Column) {
  if (!VarIsEmpty(FValue) && Column)
    WriteColumnValue(Column, [&](TField* Target) {
      bool text = FBinary && !Target->IsBlob() && Target->DataType() != ftBytes && Target->DataType() != ftVarBytes;
      Target->SetAsVariant(text ? Variant(Gb18030ToText(FValue.AsString())) : FValue);
    });
  // Runs also when nothing was written, or the next column would be given the same value again.
  FetchValue();
}

// ================================================================ the functions

void ImportDBGridEhFromStream(TDBGridEhImportClass ImportClass, TCustomDBGridEh* DBGridEh, TStream* Stream,
                              bool AllRecords) {
  // The class is a function that makes a new importer. It is owned here, so it is freed also when
  // the import ends by an exception.
  std::unique_ptr<TDBGridEhImport> i(ImportClass());
  i->SetDBGrid(DBGridEh);
  i->ImportGridFromStream(Stream, AllRecords);
}

void ImportDBGridEhFromFile(TDBGridEhImportClass ImportClass, TCustomDBGridEh* DBGridEh, const String& FileName,
                            bool AllRecords) {
  std::unique_ptr<TDBGridEhImport> i(ImportClass());
  i->SetDBGrid(DBGridEh);
  i->ImportGridFromFile(FileName, AllRecords);
}
