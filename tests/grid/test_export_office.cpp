// Other programs read what the exporters write: the office suite the spreadsheet's cells with
// their Chinese text and the rich text in its word processor, a second spreadsheet reader the
// same cells, and Python's GB18030 codec the text files; every character arrives, those
// beyond GBK and beyond the basic plane too, and a long text whole. Each group starts the
// suite once, with a profile of its own in the test's folder.
#include "ExportFixture.h"
#include "OfficeConvert.h"
#include "SecondReader.h"
#include "core/FileUtils.h"

using namespace exporttest;

namespace {

// Latin letters with marks, German, Korean, a character beyond the basic plane (four bytes in
// UTF-8, two units in UTF-16) and Turkish: none of them but the space and the ASCII has a
// code in GBK.
const String kWorldName = "Ñandú ß 한국 😀 ğ";

// 1,000 characters of Chinese, four-byte, Latin, Korean and ASCII ones.
String ThousandCharacters() {
  static const char* const kPieces[] = {"合", "😀", "ğ", "한", "x"};
  String s;
  for (int i = 0; i < 1000; ++i) s += kPieces[i % 5];
  return s;
}

void SetNameOf(TADOQuery* Query, int RecNo, const String& Name) {
  Query->SetRecNo(RecNo);
  Query->Edit();
  Query->FieldByName("name")->SetAsString(Name);
  Query->Post();
}

}  // namespace


TEST_F(ExportFixture, TheOfficeSuiteReadsTheSpreadsheetCellsWithTheirChineseText) {
  String file = Dir / "合同列表.xls";
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsXLS>, Grid, file, true);
  String csv = ConvertWithOffice(Dir, file, "csv:Text - txt - csv (StarCalc):44,34,76", ".csv");
  auto lines = Split(csv, "\n");
  ASSERT_GE(lines.size(), 5u) << csv;
  EXPECT_EQ(lines[0], "编号,金额|数值,金额|货币,签订日期,合同名称,完成,状态");
  EXPECT_EQ(lines[1], "42,1.5,10.25,2024-01-02,合同名称,True,启用");
  EXPECT_EQ(lines[2], ",,0,,\"a\"\"b\",False,停用");
  EXPECT_EQ(lines[3], "1073741824,2.25,5,2024-03-04,项目{A}\\x,False,启用");
  EXPECT_EQ(lines[4], ",3.75,,,3,,");
}

TEST_F(ExportFixture, TheWordProcessorReadsTheRichTextTable) {
  Grid->SetUseMultiTitle(true);
  String file = Dir / "list.rtf";
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsRTF>, Grid, file, true);
  String text = ConvertWithOffice(Dir, file, "txt:Text (encoded):UTF8", ".txt");
  ASSERT_FALSE(text.empty());
  for (const char* cell : {"项目{A}\\x", "合同名称", "金额", "数值", "货币", "启用", "a\"b", "3.75"})
    EXPECT_NE(text.find(cell), String::npos) << cell << " in\n" << text;
  EXPECT_EQ(text.find("\\u"), String::npos) << "no escape shows as text";
}

TEST_F(ExportFixture, BothSpreadsheetReadersGetEveryCharacterAndTheWholeText) {
  // The third name is longer than a record of the file holds: it goes on in the next.
  String sixThousand;
  for (int i = 0; i < 6; ++i) sixThousand += ThousandCharacters();
  SetNameOf(Query, 1, kWorldName);
  SetNameOf(Query, 2, sixThousand);
  SetNameOf(Query, 3, ThousandCharacters());
  ASSERT_EQ(Query->FieldByName("name")->AsString(), ThousandCharacters()) << "the data set keeps the text";
  String file = Dir / "合同列表.xls";
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsXLS>, Grid, file, true);

  auto rows = ReadWithXlrd(file);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<String>{"编号", "金额|数值", "金额|货币", "签订日期", "合同名称", "完成", "状态"}));
  EXPECT_EQ(rows[1], (std::vector<String>{"42.0", "1.5", "10.25", "2024-01-02", kWorldName, "True", "启用"}));
  EXPECT_EQ(rows[2][4], sixThousand);
  EXPECT_EQ(rows[3][4], ThousandCharacters());
  EXPECT_EQ(rows[3][0], "1073741824.0");
  EXPECT_EQ(rows[4][1], "3.75");

  String csv = ConvertWithOffice(Dir, file, "csv:Text - txt - csv (StarCalc):44,34,76", ".csv");
  auto lines = Split(csv, "\n");
  ASSERT_GE(lines.size(), 5u) << csv;
  EXPECT_EQ(lines[1], "42,1.5,10.25,2024-01-02," + kWorldName + ",True,启用");
  EXPECT_EQ(lines[2], ",,0,," + sixThousand + ",False,停用");
  EXPECT_EQ(lines[3], "1073741824,2.25,5,2024-03-04," + ThousandCharacters() + ",False,启用");
}

TEST_F(ExportFixture, TheTextWritersKeepEveryCharacterForTheProgramsThatReadThem) {
  SetNameOf(Query, 1, kWorldName);
  for (TColumnEh* c : {Id, Amount, Money, Signed, Done, State}) c->SetVisible(false);
  Grid->SetFooterRowCount(0);
  const String rows = kWorldName + "\r\n" + "a\"b" + "\r\n" + "项目{A}\\x";
  // Tab-separated text and CSV: the files' 8-bit text, which Python's GB18030 codec reads whole
  // and whose Chinese keeps its GBK bytes.
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsText>, Grid, Dir / "list.txt", true);
  EXPECT_EQ(DecodedByPython(Dir / "list.txt", "gb18030"), "合同名称\r\n" + rows);
  EXPECT_NE(Dir.Read("list.txt").find(Utf8ToGbk("项目")), String::npos);
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsCSV>, Grid, Dir / "list.csv", true);
  EXPECT_EQ(DecodedByPython(Dir / "list.csv", "gb18030"),
            "\"合同名称\"\r\n\"" + kWorldName + "\"\r\n\"a\"\"b\"\r\n\"项目{A}\\x\"");
  // The office suite opens the CSV file in that encoding.
  String back = ConvertWithOffice(Dir, Dir / "list.csv", "csv:Text - txt - csv (StarCalc):44,34,76", ".csv",
                                  "Text - txt - csv (StarCalc):59,34,85");
  EXPECT_EQ(back, "合同名称\n" + kWorldName + "\n\"a\"\"b\"\n项目{A}\\x\n");
  // Rich text: the word processor reads the table's cells.
  ExportDBGridEhToFile(NewExporter<TDBGridEhExportAsRTF>, Grid, Dir / "list.rtf", true);
  String text = ConvertWithOffice(Dir, Dir / "list.rtf", "txt:Text (encoded):UTF8", ".txt");
  EXPECT_NE(text.find(kWorldName), String::npos) << text;
}

// A file written in UTF-8, as the clipboard's forms are: a stray byte in a name and in a
// title is the byte itself, the Chinese is UTF-8, and the suite reading the CSV file as UTF-8
// gets every other character in its cell.
TEST_F(ExportFixture, AUtf8FileGivesAStrayByteAsTheByteAndTheSuiteReadsTheRest) {
  SetNameOf(Query, 1, "合同\xED\xB2\x80名称");
  for (TColumnEh* c : {Amount, Money, Signed, Done, State}) c->SetVisible(false);
  Grid->SetFooterRowCount(0);
  Name->Title()->SetCaption("名称\xED\xB3\xBF");
  auto writeUtf8 = [&](TDBGridEhExport* E, const String& File) {
    std::unique_ptr<TDBGridEhExport> e(E);
    e->SetDBGrid(Grid);
    e->SetEncoding(teUtf8);
    e->ExportGridToFile(Dir / File, true);
    return Dir.Read(File);
  };
  EXPECT_EQ(Hex(writeUtf8(new TDBGridEhExportAsText(), "list.txt")),
            Hex("编号\t名称\xFF\r\n42\t合同\x80名称\r\n\ta\"b\r\n1073741824\t项目{A}\\x"));
  EXPECT_EQ(Hex(writeUtf8(new TDBGridEhExportAsCSV(), "list.csv")),
            Hex("\"编号\";\"名称\xFF\"\r\n\"42\";\"合同\x80名称\"\r\n\"\";\"a\"\"b\"\r\n\"1073741824\";\"项目{A}\\x\""));
  String back = ConvertWithOffice(Dir, Dir / "list.csv", "csv:Text - txt - csv (StarCalc):44,34,76", ".csv",
                                  "Text - txt - csv (StarCalc):59,34,76");
  // A reader of UTF-8 shows a byte that begins no character as U+FFFD, one for each such byte.
  EXPECT_EQ(back, "编号,名称\uFFFD\n42,合同\uFFFD名称\n,\"a\"\"b\"\n1073741824,项目{A}\\x\n");
  // Rich text: the byte in the document's code page (\ansi: 1252, where 80 is € and FF ÿ).
  writeUtf8(new TDBGridEhExportAsRTF(), "list.rtf");
  String text = ConvertWithOffice(Dir, Dir / "list.rtf", "txt:Text (encoded):UTF8", ".txt");
  EXPECT_NE(text.find("合同€名称"), String::npos) << text;
  EXPECT_NE(text.find("名称ÿ"), String::npos) << text;
}
