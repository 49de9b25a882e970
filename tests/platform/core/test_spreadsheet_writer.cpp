// Workbooks written for the spreadsheet programs: the compound document holding the workbook
// stream, read back by the workbook reader and by the second reader's own container reader
// (the one of python3-xlrd) whether it is small, needs a list of its sector-table sectors or is
// empty; the workbook's cells read back with every character, a text as long as a cell holds,
// and a cell beyond the sheet refused.
#include "RunCommand.h"
#include "SecondReader.h"
#include "TempFolder.h"

#include "core/CompoundFile.h"
#include "core/Exceptions.h"
#include "core/Spreadsheet.h"
#include "core/SpreadsheetWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The bytes of the stream named Name in File as xlrd's container reader gives them.
String StreamReadByXlrd(const TempFolder& Dir, const String& File, const String& Name) {
  Dir.Write("stream.py",
            "import sys\n"
            "from xlrd import compdoc\n"
            "doc = compdoc.CompDoc(open(sys.argv[1], 'rb').read())\n"
            "open(sys.argv[3], 'wb').write(doc.get_named_stream(sys.argv[2]))\n");
  TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(Dir / "stream.py") + " " + Quoted(File) + " " +
                               Quoted(Name) + " " + Quoted(Dir / "stream.bin"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return Dir.Read("stream.bin");
}

String PatternBytes(std::size_t Size) {
  String s(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST(CompoundFileWriting, BothContainerReadersGetTheStreamBackWhateverItsSize) {
  TempFolder dir;
  // Empty and small streams are padded to the small-stream limit; 9 MB needs more sector-table
  // sectors than the header lists.
  for (std::size_t size : {std::size_t(0), std::size_t(100), std::size_t(4096), std::size_t(70000),
                           std::size_t(9u << 20)}) {
    const String stream = PatternBytes(size);
    const String file = CompoundFileOf("Workbook", stream);
    EXPECT_EQ(file.size() % 512, 0u);
    String padded = stream;
    if (padded.size() < 4096) padded.resize(4096, '\0');
    TCompoundFile doc(file);
    ASSERT_TRUE(doc.HasStream("Workbook")) << size;
    EXPECT_TRUE(doc.ReadStream("Workbook", 1u << 30) == padded) << size;
    dir.Write("doc.xls", file);
    const String second = StreamReadByXlrd(dir, dir / "doc.xls", "Workbook");
    EXPECT_TRUE(second.substr(0, padded.size()) == padded) << size << ": " << second.size() << " bytes";
  }
}

TEST(WorkbookWriting, TheReaderGetsEveryCellBackAsWritten) {
  TempFolder dir;
  String longText;
  for (int i = 0; i < 20000; ++i) longText += "😀";  // 40,000 UTF-16 units: more than a cell holds
  String cellful;
  for (int i = 0; i < TWorkbookWriter::MaxTextLength; ++i) cellful += "한";
  TWorkbookWriter book;
  book.AddLabel(0, 0, "Ñandú ß 한국 😀 ğ");
  book.AddLabel(0, 1, "合同");
  book.AddNumber(1, 0, 2.5);
  book.AddInteger(1, 1, -7);
  book.AddInteger(1, 2, Int64(1) << 40);  // too wide for the compact form
  book.AddBlank(2, 0);
  book.AddLabel(2, 1, cellful);
  book.AddLabel(3, 255, "合同");  // the same text again, in the last column
  EXPECT_THROW(book.AddLabel(4, 0, longText), Exception);
  dir.Write("book.xls", book.FileBytes());

  TSpreadsheet sheet(dir / "book.xls");
  EXPECT_EQ(sheet.RowCount(), 4);
  EXPECT_EQ(sheet.ColCount(), 256);
  EXPECT_EQ(sheet.Text(1, 1), "Ñandú ß 한국 😀 ğ");
  EXPECT_EQ(sheet.Text(1, 2), "合同");
  EXPECT_EQ(sheet.Value(2, 1).AsDouble(), 2.5);
  EXPECT_EQ(sheet.Text(2, 2), "-7");
  EXPECT_EQ(sheet.Value(2, 3).AsDouble(), double(Int64(1) << 40));
  EXPECT_EQ(sheet.Text(3, 2), cellful);
  EXPECT_EQ(sheet.Text(4, 256), "合同");
  EXPECT_EQ(sheet.CellCount(), 7) << "a blank cell holds no value";

  auto rows = ReadWithXlrd(dir / "book.xls");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "Ñandú ß 한국 😀 ğ");
  EXPECT_EQ(rows[1][1], "-7.0");
  EXPECT_EQ(rows[1][2], "1099511627776.0");
  EXPECT_EQ(rows[2][1], cellful);
  EXPECT_EQ(rows[3][255], "合同");
}

TEST(WorkbookWriting, ACellBeyondTheSheetIsRefusedSayingWhy) {
  const struct {
    int Row, Col;
    const char* Message;
  } cases[] = {
      {65536, 0, "行数太多：工作表最多只能有 65536 行"},
      {0, 256, "列数太多：工作表最多只能有 256 列"},
      {-1, 0, "行数太多：工作表最多只能有 65536 行"},
  };
  for (const auto& c : cases) {
    TWorkbookWriter book;
    try {
      book.AddBlank(c.Row, c.Col);
      ADD_FAILURE() << c.Row << ", " << c.Col << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}
