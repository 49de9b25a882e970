// The grid's exporters over a SQLite table: the workbook's records, text and
// CSV, the interchange format, rich text, and files that are only replaced by a whole export.
#include "ExportFixture.h"
#include "core/SpreadsheetWriter.h"
#include "data/MemDataSet.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace exporttest;

namespace {

// Bare file names without the path, sorted because a directory is listed in no fixed order and the
// caller compares the whole vector.
std::vector<String> FolderEntries(const String& Path) {
  std::vector<String> r;
  for (const auto& e : std::filesystem::directory_iterator(Path)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Counts matches that do not overlap, since the search resumes after the whole match: "aa" occurs
// once in "aaa". What must not be empty, or the search would stay where it is.
int Occurrences(const String& S, const String& What) {
  int n = 0;
  for (std::size_t p = S.find(What); p != String::npos; p = S.find(What, p + What.size())) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- spreadsheet

TEST_F(ExportFixture, XlsExportAllWritesEveryCellKindAndTheFooterTotals) {
  String xls = Export<TDBGridEhExportAsXLS>();
  EXPECT_EQ(Hex(xls.substr(0, 8)), "D0 CF 11 E0 A1 B1 1A E1") << "a compound document";
  auto recs = ReadXls(xls);
  // Guards the fixed indices below.
  ASSERT_GE(recs.size(), 4u);
  // Little-endian words: 0x0600 is the version of the format, 0x0005 marks the workbook's globals.
  EXPECT_EQ(Hex(recs[0].Body.substr(0, 4)), "00 06 05 00") << "the globals of a workbook of Unicode texts";
  EXPECT_EQ(recs[1].Type, 0x0042);
  EXPECT_EQ(recs[1].Word(0), 1200) << "the code page says UTF-16";
  // The globals and the sheet both open with a 0x0809 record; the type 0x10 picks the sheet's.
  auto sheet = std::find_if(recs.begin(), recs.end(), [](const TXlsRecord& r) { return r.Type == 0x0809 && r.Word(2) == 0x10; });
  ASSERT_NE(sheet, recs.end());
  EXPECT_EQ(sheet[1].Type, 0x0200) << "the sheet's used range first";
  // Four bytes each for the first row and the row after the last, then two each for the columns: 0
  // to 5 and 0 to 7, with the ends exclusive. The last two bytes are reserved.
  EXPECT_EQ(Hex(sheet[1].Body), "00 00 00 00 05 00 00 00 00 00 07 00 00 00") << "rows 0-4, columns 0-6";
  EXPECT_EQ(recs.back().Type, 0x000A) << "EOF last";
  auto cells = XlsCells(recs);
  // The count is checked before the cells are looked up, because [] would quietly add an empty
  // cell for a missing one.
  ASSERT_EQ(cells.size(), 7u * 5) << "title, three records and the footer row, seven columns each";
  // Title row.
  EXPECT_EQ(cells[P(0, 0)].Type, 0x00FD) << "a text is a reference into the shared texts";
  EXPECT_EQ(cells[P(0, 0)].Label(), "编号");
  EXPECT_EQ(cells[P(0, 1)].Label(), "金额|数值") << "captions as they are";
  // Record 1.
  const TXlsCell& id = cells[P(1, 0)];
  EXPECT_EQ(id.Type, 0x027E);
  // An RK integer is shifted left by two with flag bit 2 set: 42 * 4 + 2 = 170 = AA. The first six
  // bytes skipped here are row, column and cell style.
  EXPECT_EQ(Hex(id.Body.substr(6)), "AA 00 00 00") << "RK of 42";
  EXPECT_EQ(id.FormatIndex(), 15) << "the cell style after the fifteen built-in ones";
  EXPECT_EQ(cells[P(1, 1)].Type, 0x0203);
  EXPECT_DOUBLE_EQ(cells[P(1, 1)].Number(), 1.5);
  EXPECT_DOUBLE_EQ(cells[P(1, 2)].Number(), 10.25) << "currency as NUMBER";
  EXPECT_EQ(cells[P(1, 3)].Label(), "2024-01-02") << "a date as its display text";
  EXPECT_EQ(cells[P(1, 4)].Label(), "合同名称");
  EXPECT_EQ(cells[P(1, 5)].Type, 0x00FD) << "a Boolean as its text";
  EXPECT_EQ(cells[P(1, 6)].Label(), "启用") << "a key list writes its pick text, not the key";
  // Record 2: nulls.
  for (int c : {0, 1, 3}) {
    EXPECT_EQ(cells[P(2, c)].Type, 0x0201) << "column " << c;
    EXPECT_EQ(cells[P(2, c)].Body.size(), 6u);
  }
  EXPECT_EQ(cells[P(2, 6)].Label(), "停用");
  // Record 3: beyond the RK range.
  EXPECT_EQ(cells[P(3, 0)].Type, 0x0203) << "2^30 would wrap in an RK";
  EXPECT_DOUBLE_EQ(cells[P(3, 0)].Number(), 1073741824.0);
  // Footer row.
  EXPECT_EQ(cells[P(4, 1)].Type, 0x0203);
  EXPECT_DOUBLE_EQ(cells[P(4, 1)].Number(), 3.75) << "1.5 + null + 2.25";
  EXPECT_DOUBLE_EQ(cells[P(4, 4)].Number(), 3) << "the count counts records with nulls too";
  EXPECT_EQ(cells[P(4, 0)].Type, 0x00FD);
  EXPECT_EQ(cells[P(4, 0)].Label(), "") << "an empty text for a footer without value";
  // Each distinct text is held once.
  EXPECT_EQ(XlsSharedTexts(recs).size(), 7u + 2 + 2 + 2 + 2 + 1)
      << "titles, two dates, two names (the third is a title), flags, states and the empty text";
}

TEST_F(ExportFixture, XlsWithoutTitlesStartsAtRowZeroAndFooterRowsFollow) {
  Grid->SetOptions(Grid->Options() - dgTitles);
  // With titles and footer both off, the sheet is just the three records in rows 0 to 2.
  Grid->SetFooterRowCount(0);
  auto recs = ReadXls(Export<TDBGridEhExportAsXLS>());
  auto cells = XlsCells(recs);
  EXPECT_EQ(cells.size(), 7u * 3);
  EXPECT_EQ(cells[P(0, 4)].Label(), "合同名称") << "the first record is row 0";
  int maxRow = 0;
  for (const auto& [rc, rec] : cells) maxRow = std::max(maxRow, rc.first);
  EXPECT_EQ(maxRow, 2);
}

TEST_F(ExportFixture, XlsKeepsTextsWholeUpToWhatACellHoldsAndRefusesLongerOnes) {
  Grid->SetOptions(Grid->Options() - dgTitles);
  // Length counts pieces, and each piece is a single character, although the Chinese one takes
  // three bytes in UTF-8.
  auto textOf = [](int Length, const char* Piece) {
    String s;
    for (int i = 0; i < Length; ++i) s += Piece;
    return s;
  };
  // A Chinese text of the most a cell holds spans several records of the shared texts; an
  // ASCII one goes one byte a character.
  for (const char* piece : {"合", "x"}) {
    const String full = textOf(TWorkbookWriter::MaxTextLength, piece);
    // The edit lands on the current record, the first, whose name is read back from row 0 as the
    // titles are off.
    Query->Edit();
    Query->FieldByName("name")->SetAsString(full);
    Query->Post();
    auto recs = ReadXls(Export<TDBGridEhExportAsXLS>());
    // A record holds at most 8224 bytes. 32767 characters at two bytes are 65534, needing the
    // first record and seven continuations; at one byte each, the first and three are enough.
    EXPECT_GE(std::count_if(recs.begin(), recs.end(), [](const TXlsRecord& r) { return r.Type == 0x003C; }),
              piece[0] == 'x' ? 3 : 7)
        << "continuation records";
    EXPECT_EQ(XlsCells(recs)[P(0, 4)].Label(), full) << piece;
  }
  // One character over the limit must raise an error rather than be cut off without notice.
  Query->Edit();
  Query->FieldByName("name")->SetAsString(textOf(TWorkbookWriter::MaxTextLength + 1, "合"));
  Query->Post();
  try {
    Export<TDBGridEhExportAsXLS>();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "文本有 32768 个字符，超过了工作表单元格能容纳的长度 (32767)");
  }
}

TEST(XlsExport, MoreRowsThanASheetHoldsFailInsteadOfWrapping) {
  TComponent owner(nullptr);
  auto* ds = new TMemDataSet(&owner);
  ds->FieldDefs()->Add("N", ftInteger);
  // N runs from 0 to MaxRows, which makes 65537 records, one more than the sheet has rows even
  // without a title.
  for (int i = 0; i < TDBGridEhExportAsXLS::MaxRows + 1; ++i) ds->AddRow({Variant(i)});
  auto* src = new TDataSource(&owner);
  src->SetDataSet(ds);
  auto* grid = new TDBGridEh(&owner);
  grid->SetDataSource(src);
  grid->Columns()->AddColumn()->SetFieldName("N");
  grid->SetOptions(grid->Options() - dgTitles);
  ds->Open();
  TStringStream s;
  try {
    ExportDBGridEhToStream(NewExporter<TDBGridEhExportAsXLS>, grid, &s, true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "行数太多：工作表最多只能有 65536 行");
  }
  // An empty stream shows that the limit is hit before any output, so the caller is not left with
  // half a workbook.
  EXPECT_EQ(s.Size(), 0) << "nothing of the workbook is written";
  ds->SetRecNo(1);
  grid->SetOptions(grid->Options() + dgTitles);
  // Two deletions at the end leave N running from 0 to 65534; the title then takes row 0 and the
  // records rows 1 to 65535.
  ds->Last();
  ds->Delete();
  ds->Delete();  // 65,535 records and the title fill the sheet exactly
  TStringStream full;
  ExportDBGridEhToStream(NewExporter<TDBGridEhExportAsXLS>, grid, &full, true);
  auto cells = XlsCells(ReadXls(full.DataString()));
  EXPECT_EQ(cells.rbegin()->first.first, 65535);
  // The cells are ordered by row, so the last one belongs to the last record: N = 65534, in RK
  // form shifted by two with the integer flag.
  EXPECT_EQ(cells.rbegin()->second.RK(), 65534 * 4 + 2);
}

// ---------------------------------------------------------------- text and CSV

TEST_F(ExportFixture, CsvQuotesEveryCellAndTextSeparatesWithTabs) {
  // Leaves the currency and the name visible. That covers a zero, a quote inside a value, and a
  // footer cell without a value beside one with a count.
  for (TColumnEh* c : {Id, Amount, Signed, Done, State}) c->SetVisible(false);
  String csv = Gb18030ToText(Export<TDBGridEhExportAsCSV>());
  EXPECT_EQ(csv, "\"金额|货币\";\"合同名称\"\r\n\"10.25\";\"合同名称\"\r\n\"0\";\"a\"\"b\"\r\n\"5\";\"项目{A}\\x\"\r\n\"\";\"3\"");
  String text = Gb18030ToText(Export<TDBGridEhExportAsText>());
  // The quote in a"b stays as it is here, because plain text quotes a value just when it holds a
  // tab or a line break.
  EXPECT_EQ(text, "金额|货币\t合同名称\r\n10.25\t合同名称\r\n0\ta\"b\r\n5\t项目{A}\\x\r\n\t3") << "no line end after the last row";
  // These four bytes are 合同 in GBK; looking at the raw output makes sure the conversion above has
  // not hidden a wrong encoding.
  EXPECT_NE(Export<TDBGridEhExportAsText>().find("\xBA\xCF\xCD\xAC"), String::npos) << "files carry GBK";
}

// Whole files of every column kind: titles, numbers, currency, dates, Booleans, key-list
// texts, nulls, quotes and separators inside values, and the footer row; in GBK as in files
// and in UTF-8 as on the clipboard, with the CSV separator the exporter was made with.
TEST_F(ExportFixture, TextAndCsvFilesHoldEveryCellByteForByte) {
  // The third record's name now holds quotes, a tab, braces and a backslash, so the text format
  // has to quote it too and double its inner quotes.
  Query->SetRecNo(3);
  Query->Edit();
  Query->FieldByName("name")->SetAsString("\"项目\"\t{A}\\x");
  Query->Post();
  const String csvRows =
      "\"42\";\"1.5\";\"10.25\";\"2024-01-02\";\"合同名称\";\"True\";\"启用\"\r\n"
      "\"\";\"\";\"0\";\"\";\"a\"\"b\";\"False\";\"停用\"\r\n"
      "\"1073741824\";\"2.25\";\"5\";\"2024-03-04\";\"\"\"项目\"\"\t{A}\\x\";\"False\";\"启用\"\r\n"
      "\"\";\"3.75\";\"\";\"\";\"3\";\"\";\"\"";
  const String csvTitle = "\"编号\";\"金额|数值\";\"金额|货币\";\"签订日期\";\"合同名称\";\"完成\";\"状态\"\r\n";
  // A blind replacement works because no value in the expected rows contains a semicolon itself.
  auto commas = [](String S) {
    for (char& c : S)
      if (c == ';') c = ',';
    return S;
  };
  struct Case {
    const char* Name;
    TDBGridEhExportClass Class;
    TTextEncodingEh Encoding;
    char Separator;
    bool Titles;
    String Expected;  // UTF-8
  } cases[] = {
      {"CSV in GBK", NewExporter<TDBGridEhExportAsCSV>, teFile, ';', true, csvTitle + csvRows},
      {"CSV in UTF-8 with commas", NewExporter<TDBGridEhExportAsCSV>, teUtf8, ',', true, commas(csvTitle + csvRows)},
      {"CSV without titles", NewExporter<TDBGridEhExportAsCSV>, teFile, ';', false, csvRows},
      {"text in GBK", NewExporter<TDBGridEhExportAsText>, teFile, ';', true,
       "编号\t金额|数值\t金额|货币\t签订日期\t合同名称\t完成\t状态\r\n"
       "42\t1.5\t10.25\t2024-01-02\t合同名称\tTrue\t启用\r\n"
       "\t\t0\t\ta\"b\tFalse\t停用\r\n"
       "1073741824\t2.25\t5\t2024-03-04\t\"\"\"项目\"\"\t{A}\\x\"\tFalse\t启用\r\n"
       "\t3.75\t\t\t3\t\t"},
  };
  // The separator is a global, so it is saved here and put back for the tests that follow.
  const char separator = CsvSeparatorChar;
  for (const Case& c : cases) {
    CsvSeparatorChar = c.Separator;
    std::unique_ptr<TDBGridEhExport> e(c.Class());
    // Restored before the export runs: if the exporter read the global while writing instead of
    // when it was made, the case with commas would come out with the old separator.
    CsvSeparatorChar = separator;
    e->SetDBGrid(Grid);
    e->SetEncoding(c.Encoding);
    // Set both ways on each pass, since the case without titles would otherwise leave them off for
    // the next one.
    Grid->SetOptions(c.Titles ? Grid->Options() + dgTitles : Grid->Options() - dgTitles);
    TStringStream s;
    e->ExportGridToStream(&s, true);
    EXPECT_EQ(s.DataString(), c.Encoding == teFile ? Utf8ToGbk(c.Expected) : c.Expected) << c.Name;
  }
}

TEST_F(ExportFixture, ATextExportThatFailsMidwayLeavesTheCellsBeforeTheFailureInTheStream) {
  int cells = 0;
  Grid->OnGetCellParams = TGetCellEhParamsEvent::Lambda([&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
    // The event comes once per data cell. Seven calls cover the first record, so the tenth is the
    // third cell of the second; it throws before that cell's separator is written, which leaves a
    // single tab at the end.
    if (++cells == 10) throw Exception("the field cannot give its value");
  });
  TStringStream s;
  try {
    ExportDBGridEhToStream(NewExporter<TDBGridEhExportAsText>, Grid, &s, true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the field cannot give its value");
  }
  // The title, the first record and the two empty cells of the second before its third.
  EXPECT_EQ(Gb18030ToText(s.DataString()),
            "编号\t金额|数值\t金额|货币\t签订日期\t合同名称\t完成\t状态\r\n"
            "42\t1.5\t10.25\t2024-01-02\t合同名称\tTrue\t启用\r\n\t");
}

TEST_F(ExportFixture, NothingSelectedWritesNothingInAnyFormat) {
  ASSERT_EQ(Grid->Selection()->SelectionKind(), gstNon);
  // The false asks for the selection instead of the whole grid. With nothing selected, titles,
  // footers and format headers must be left out as well.
  EXPECT_EQ(Export<TDBGridEhExportAsText>(false), "");
  EXPECT_EQ(Export<TDBGridEhExportAsCSV>(false), "");
  EXPECT_EQ(Export<TDBGridEhExportAsXLS>(false), "");
  EXPECT_EQ(Export<TDBGridEhExportAsVCLDBIF>(false), "");
  EXPECT_EQ(Export<TDBGridEhExportAsRTF>(false), "") << "an empty walk leaves no empty document";
}

TEST_F(ExportFixture, TextQuotesValuesHoldingItsSeparators) {
  for (TColumnEh* c : {Id, Amount, Money, Signed, Done, State}) c->SetVisible(false);
  Grid->SetOptions(Grid->Options() - dgTitles);
  Grid->SetFooterRowCount(0);
  Query->SetRecNo(2);
  Query->Edit();
  // The tab and the line break would both split the value if it were bare. The third record's name
  // has neither and stays unquoted.
  Query->FieldByName("name")->SetAsString("x\ty\r\nz");
  Query->Post();
  EXPECT_EQ(Gb18030ToText(Export<TDBGridEhExportAsText>()), "合同名称\r\n\"x\ty\r\nz\"\r\n项目{A}\\x");
}

TEST_F(ExportFixture, SelectionKindsChooseRecordsAndColumns) {
  Grid->SetOptions(Grid->Options() - dgTitles);
  Grid->SetFooterRowCount(0);
  // Selected rows: in dataset order, all visible columns.
  Query->SetRecNo(3);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Query->SetRecNo(1);
  // Record 3 was marked before record 1, yet the text must begin with 42, the first record's
  // number: dataset order counts, not the order of selecting.
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Grid->Selection()->ChangeKind(gstRecordBookmarks);
  String rows = Gb18030ToText(Export<TDBGridEhExportAsText>(false));
  // One line break separates the two rows, as none follows the last.
  EXPECT_EQ(Occurrences(rows, "\r\n"), 1);
  EXPECT_EQ(rows.substr(0, 3), "42\t");
  // A block: columns 4..5 of records 2..3.
  Grid->Selection()->Reset();
  // Columns count from 0 and records from 1, so this covers the name and the Boolean of the second
  // and third records.
  SelectBlock(4, 2, 5, 3);
  EXPECT_EQ(Gb18030ToText(Export<TDBGridEhExportAsText>(false)), "a\"b\tFalse\r\n项目{A}\\x\tFalse");
  EXPECT_EQ(Query->RecNo(), 3) << "the position the block left is restored";
}

TEST_F(ExportFixture, ABlockWhoseBottomRecordIsGoneRunsToTheEnd) {
  Grid->SetOptions(Grid->Options() - dgTitles);
  Grid->SetFooterRowCount(0);
  SelectBlock(4, 1, 4, 2);
  Query->SetRecNo(2);
  // The block ended on this record. The walk can no longer meet its bottom edge, so it goes on to
  // the last record and takes in the third, which was not selected.
  Query->Delete();
  EXPECT_EQ(Gb18030ToText(Export<TDBGridEhExportAsText>(false)), "合同名称\r\n项目{A}\\x");
}

TEST_F(ExportFixture, CellParameterEventsSeeAndChangeWhatIsExported) {
  int gridCalls = 0;
  Grid->OnGetCellParams = TGetCellEhParamsEvent::Lambda(
      [&](TObject*, TColumnEh* Column, TFont*, TColor& Background, TGridDrawState) {
        ++gridCalls;
        if (Column == Name) Background = clRed;
      });
  TColor seen = clNone;
  // This handler runs after the grid's for the same cell: it sees the red set there, and the text
  // it changes is what gets exported.
  Name->SetOnGetCellParams(TGetColCellParamsEventEh::Lambda([&](TObject*, bool EditMode, TColCellParamsEh* P) {
    EXPECT_FALSE(EditMode);
    seen = P->Background();
    P->SetText(P->Text() + "!");
  }));
  Grid->OnGetFooterParams = TGetFooterParamsEvent::Lambda(
      [&](TObject*, int, int, TColumnEh* Column, TFont*, TColor&, TAlignment&, TGridDrawState, String& Text) {
        if (Column == Name) Text = "共" + Text + "份";
      });
  String text = Gb18030ToText(Export<TDBGridEhExportAsText>());
  // Seven columns by three records: title and footer cells do not raise this event.
  EXPECT_EQ(gridCalls, 7 * 3);
  EXPECT_EQ(seen, clRed) << "the column's event sees the background the grid's left";
  EXPECT_NE(text.find("合同名称!"), String::npos);
  // The tabs on both sides show that the handler's text fills the whole footer cell.
  EXPECT_NE(text.find("\t共3份\t"), String::npos);
}

TEST_F(ExportFixture, FooterTotalsFollowTheSummedFieldsFormat) {
  Grid->SetFooterRowCount(2);
  Id->Footer()->SetValueType(fvtSum);
  Money->Footer()->SetValueType(fvtSum);
  // The column's two footer items serve the two footer rows, a sum in the first and an average in
  // the second.
  Id->Footers()->Add()->SetValueType(fvtSum);
  Id->Footers()->Add()->SetValueType(fvtAvg);
  auto* amount = static_cast<TFloatField*>(Query->FieldByName("amount"));
  amount->SetDisplayFormat("0.000");
  Grid->SetOptions(Grid->Options() - dgTitles);
  String text = Gb18030ToText(Export<TDBGridEhExportAsText>());
  auto lines = Split(text, "\r\n");
  // Three records and two footer rows, with the titles off.
  ASSERT_EQ(lines.size(), 5u);
  auto footer0 = Split(lines[3], "\t");
  // 42 + 1073741824, the null of the second record adding nothing.
  EXPECT_EQ(footer0[0], "1073741866") << "an integer sum in decimal";
  EXPECT_EQ(footer0[1], "3.750") << "the field's display format";
  auto footer1 = Split(lines[4], "\t");
  // Compared with the grid's own answer rather than a literal, so the test does not fix how an
  // average is formatted.
  EXPECT_EQ(footer1[0], Grid->GetFooterText(1, Id)) << "an average is the grid's own footer text";
}

// ---------------------------------------------------------------- interchange format

TEST_F(ExportFixture, VcldbifHeaderTagsAndEnd) {
  // Number, amount and name remain: an integer, a floating-point value and a string, each stored
  // in its own way.
  for (TColumnEh* c : {Signed, Done, State, Money}) c->SetVisible(false);
  String v = Export<TDBGridEhExportAsVCLDBIF>();
  // The first seven bytes spell VCLDBIF. The column count 3 follows in four bytes, low byte first,
  // and the header ends after 12 + 3 * 2 = 18 bytes.
  EXPECT_EQ(Hex(v.substr(0, 18)), "56 43 4C 44 42 49 46 01 03 00 00 00 01 00 01 00 01 00")
      << "12 bytes and two per column";
  // A tag byte precedes each value: the integer takes 1 + 4 bytes and the double 1 + 8, while the
  // string takes a tag, a four-byte length and 8 bytes of text. Titles are on but add nothing
  // between the header and this record.
  String r1 = v.substr(18, 5 + 9 + 5 + 8);
  EXPECT_EQ(Hex(r1.substr(0, 5)), "03 2A 00 00 00") << "integer 42";
  EXPECT_EQ(r1[5], '\x04');
  EXPECT_EQ(Hex(r1.substr(14, 5)), "06 08 00 00 00") << "a wide string: its 8 GBK bytes as binary";
  EXPECT_EQ(Gb18030ToText(r1.substr(19, 8)), "合同名称");
  // A null is a tag alone without data, so the second record's empty number and amount take two
  // bytes together.
  String r2 = v.substr(18 + r1.size(), 2);
  EXPECT_EQ(Hex(r2), "02 02") << "two nulls";
  EXPECT_EQ(v.back(), '\0') << "the end tag";
  // Record 3 holds 2^30, 2.25 and the 9 GBK bytes of 项目{A}\x; the footer row adds nothing.
  EXPECT_EQ(v.size(), 18u + r1.size() + (2 + 5 + 3) + (5 + 9 + 5 + 9) + 1);
}

// ---------------------------------------------------------------- rich text

TEST_F(ExportFixture, RtfTablesHoldOnlyTheColoursAndFontsUsed) {
  Grid->SetFooterRowCount(0);
  Grid->SetOptions(Grid->Options() - dgTitles);
  for (TColumnEh* c : {Id, Amount, Signed, Done, State}) c->SetVisible(false);
  // Both visible columns get the same colour, to show that it enters the colour table once.
  Money->SetColor(clWhite);
  Name->SetColor(clWhite);
  Money->Font()->SetSize(12);
  Money->SetWidth(64);
  Name->SetWidth(64);
  String rtf = Export<TDBGridEhExportAsRTF>();
  EXPECT_EQ(rtf.substr(0, 13), "{\\rtf0\\ansi\r\n");
  EXPECT_NE(rtf.find("{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red"), String::npos);
  // Each colour ends in a semicolon, and the text up to the first closing brace before a line
  // break holds the colour table, so this counts its entries.
  EXPECT_EQ(Occurrences(rtf.substr(0, rtf.find("}\r\n")), ";"), 3) << "black, white, button face";
  String fonts = rtf.substr(rtf.find("{\\fonttbl"));
  fonts = fonts.substr(0, fonts.find("}\r\n"));
  EXPECT_EQ(Occurrences(fonts, "\\fnil"), 1) << "fonts differing in size share an entry";
  // The two columns now name the same font in different case, and the font table must still hold
  // one entry.
  Money->Font()->SetName(UpperCase(Name->Font()->Name()));
  String upper = Export<TDBGridEhExportAsRTF>();
  EXPECT_EQ(Occurrences(upper.substr(0, upper.find("\\trowd")), "\\fnil"), 1) << "names compared without case";
  // RTF gives font sizes in half points, so 12 points are fs24. Colour 0 is the black text and
  // colour 1 the white background from the table above.
  EXPECT_NE(rtf.find("\\fs24\\f0\\cf0\\cb1 10.25\\cell}"), String::npos);
  // Column right edges add up in twips: 64 pixels at 96 per inch are 960.
  EXPECT_NE(rtf.find("\\cellx960\r\n"), String::npos);
  // The second edge is counted from the row's start, not from the first cell: 128 pixels * 1440 /
  // 96 = 1920.
  EXPECT_NE(rtf.find("\\cellx1920\r\n"), String::npos);
  EXPECT_NE(rtf.find("\\sb24\\sa24"), String::npos) << "a 3-D grid";
  Grid->SetFlat(true);
  EXPECT_NE(Export<TDBGridEhExportAsRTF>().find("\\sb12\\sa12"), String::npos);
  // Braces balance outside escapes; the values' own are escaped.
  int depth = 0;
  // A backslash makes the loop skip the next character, so escaped braces and backslashes are not
  // counted. The depth must not drop below zero on the way, which a check of the end alone would
  // miss.
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  // Code units above 32767 are written less 65536: 项 is 39033 and becomes -26503, while 目 at 30446
  // stays as it is.
  EXPECT_NE(rtf.find("\\u-26503?\\u30446?\\{A\\}\\\\x"), String::npos) << "项目{A}\\x escaped";
  EXPECT_EQ(rtf.find("\\clshdng"), String::npos) << "cell colours as backgrounds";
  EXPECT_NE(rtf.find("\\clcbpat1\\cellx"), String::npos);
}

TEST(RtfText, EscapesControlWordsLineBreaksAndWideCharacters) {
  EXPECT_EQ(RtfEscaped("a\\b{c}"), "a\\\\b\\{c\\}");
  // A carriage return with its line feed is one break, and either alone is one too. The space
  // after the word ends it and is not part of the text.
  EXPECT_EQ(RtfEscaped("1\r\n2\n3\r4"), "1\\line 2\\line 3\\line 4");
  EXPECT_EQ(RtfEscaped("合"), "\\u21512?");
  // The bytes are U+FFFD, 65533, and 65533 - 65536 = -3.
  EXPECT_EQ(RtfEscaped("\xEF\xBF\xBD"), "\\u-3?") << "code units above 32767 go negative";
  // U+1F600 lies beyond 16 bits, so it goes out as its two halves D83D and DE00, each with its own
  // fallback character.
  EXPECT_EQ(RtfEscaped("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?") << "a surrogate pair";
}

TEST_F(ExportFixture, RtfMultiLevelTitleMergesSharedCaptions) {
  for (TColumnEh* c : {Id, Signed, Done, State}) c->SetVisible(false);
  // Columns "金额|数值", "金额|货币", "合同名称": the first two share the upper caption.
  Grid->SetUseMultiTitle(true);
  Grid->SetVTitleMargin(10);
  Grid->SetFooterRowCount(0);
  String rtf = Export<TDBGridEhExportAsRTF>();
  String body = rtf.substr(rtf.find("\\trowd"));
  auto rows = Split(body, "\\row}");
  ASSERT_GE(rows.size(), 3u);
  // Cuts the row's definitions, which come before its contents, into one piece per cell ending at
  // that cell's right edge; the 6 steps over the word itself. A piece also starts with the
  // previous cell's edge number, which does no harm as just border words are looked for.
  auto cellFrames = [](const String& Row) {
    std::vector<String> r;
    String head = Row.substr(0, Row.find("{\\trrh0"));
    for (std::size_t p = 0, q; (q = head.find("\\cellx", p)) != String::npos; p = q + 6) r.push_back(head.substr(p, q - p));
    return r;
  };
  auto upper = cellFrames(rows[0]);
  ASSERT_EQ(upper.size(), 3u);
  // Merging shows in the borders: neighbours sharing a caption leave out the line between them,
  // and a caption spanning both rows leaves out the line between the rows.
  EXPECT_EQ(upper[0].find("\\clbrdrr"), String::npos) << "the first shared cell has no right border";
  EXPECT_NE(upper[0].find("\\clbrdrl"), String::npos);
  EXPECT_EQ(upper[1].find("\\clbrdrl"), String::npos) << "the second no left border";
  EXPECT_EQ(upper[2].find("\\clbrdrb"), String::npos) << "the third spans both rows";
  auto lower = cellFrames(rows[1]);
  EXPECT_EQ(lower[2].find("\\clbrdrt"), String::npos);
  // The line under the shared caption stays, drawn as the top border of the lower cells.
  EXPECT_NE(lower[0].find("\\clbrdrt"), String::npos);
  EXPECT_NE(rows[0].find("\\qc\\sb55\\sa55"), String::npos) << "VTitleMargin 10 at 96 ppi";
  EXPECT_NE(rows[0].find("\\u-28207?\\u-26467?\\cell}"), String::npos) << "金额 once";
  // The second cell of the shared caption has to be empty, or the text would show twice in what
  // looks like one cell.
  EXPECT_EQ(Occurrences(rows[0], "\\u-28207?\\u-26467?"), 1);
  EXPECT_NE(rows[0].find("\\u21512?\\u21516?\\u21517?\\u31216?\\cell}"), String::npos) << "合同名称 on the upper row";
  EXPECT_EQ(Occurrences(rows[1], "\\u21512?\\u21516?\\u21517?\\u31216?"), 0) << "and not again below";
  EXPECT_NE(rows[1].find("\\u25968?\\u20540?"), String::npos) << "数值 on the lower row";
}

// ---------------------------------------------------------------- files

TEST_F(ExportFixture, AFailedExportLeavesTheOldFileWholeAndNoTemporaryFile) {
  String target = Dir / "list.xls";
  Dir.Write("list.xls", "the old list");
  ::mkdir((Dir / "folder").c_str(), 0777);
  Dir.Write("ro.xls", "read-only");
  ::chmod((Dir / "ro.xls").c_str(), 0444);
  // Three ways in which the target cannot be created, each with a message naming the path and the
  // reason.
  struct Case {
    String File, Error;
  } cases[] = {
      {Dir / "missing/list.xls", "无法创建文件“" + Dir / "missing/list.xls" + "”。文件或文件夹不存在"},
      {Dir / "ro.xls", "无法创建文件“" + Dir / "ro.xls" + "”。没有访问权限"},
      {Dir / "folder", "无法创建文件“" + Dir / "folder" + "”。这是一个文件夹"},
  };
  for (const auto& c : cases) {
    try {
      ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsXLS>, Grid, c.File, true);
      ADD_FAILURE() << c.File;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), c.Error);
    }
  }
  // A field failing in the middle of the walk.
  int cells = 0;
  Grid->OnGetCellParams = TGetCellEhParamsEvent::Lambda([&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
    if (++cells == 10) throw Exception("the field cannot give its value");
  });
  // The walk starts from the second record so that a restored position can be told from one left
  // at the start or where the failure came.
  Query->SetRecNo(2);
  try {
    ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsXLS>, Grid, target, true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the field cannot give its value");
  }
  EXPECT_EQ(Query->RecNo(), 2) << "the position comes back";
  // A walk that fails must also switch the dataset's controls back on, or bound controls would
  // stay frozen afterwards.
  EXPECT_FALSE(Query->ControlsDisabled());
  EXPECT_EQ(Dir.Read("list.xls"), "the old list");
  EXPECT_EQ(Dir.Read("ro.xls"), "read-only");
  std::vector<String> entries;
  for (const String& e : FolderEntries(Dir.Path()))
    if (e.rfind("list.db", 0) != 0) entries.push_back(e);  // the database's own files aside
  // Exactly the entries put there by the test: a temporary file left behind by any of the four
  // failures would appear here.
  EXPECT_EQ(entries, (std::vector<String>{"folder", "list.xls", "ro.xls"}));
  Grid->OnGetCellParams = TGetCellEhParamsEvent();
  // With the handler gone the same export succeeds over the existing file, which shows that the
  // earlier failures did not block the target.
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsXLS>, Grid, target, true);
  EXPECT_EQ(Dir.Read("list.xls"), Export<TDBGridEhExportAsXLS>());
}

TEST_F(ExportFixture, AColumnHandlerOfANumberColumnSeesItsTextInTheSpreadsheetToo) {
  std::vector<String> seen;
  Amount->SetOnGetCellParams(TGetColCellParamsEventEh::Lambda(
      [&](TObject*, bool, TColCellParamsEh* P) { seen.push_back(P->Text()); }));
  Export<TDBGridEhExportAsXLS>();
  // The amount is written as a number, yet the handler still gets its display text, empty for the
  // null. Three calls mean that neither title nor footer raises the event.
  EXPECT_EQ(seen, (std::vector<String>{"1.5", "", "2.25"}));
}
