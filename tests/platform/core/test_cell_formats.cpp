// Spreadsheet number formats: a table of codes and values with the texts a spreadsheet shows,
// and the same codes in workbooks the office suite converts, read back as the suite shows them.
#include "OfficeConvert.h"
#include "TempFolder.h"

#include "core/CellFormat.h"
#include "core/DateUtils.h"
#include "core/FileUtils.h"
#include "core/FloatFormat.h"
#include "core/FormatSettings.h"
#include "core/Spreadsheet.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <limits>

namespace {

// Checks how spreadsheet number formats turn cell values into text, in two ways. Fixed tables pair
// a code and a value with the exact text expected from the formatting functions, padding spaces
// included. A second set of cases has no expected texts: it is written into a small workbook, the
// office suite exports that to text, and the exported lines become the expectation for reading the
// workbook back, both as written and converted to the older binary format. In that second path the
// position of a case ties everything together, since case i is row i + 1, style i + 1 and exported
// line i.
struct TFormatCase {
  // A code may hold several sections split by semicolons, picked by sign or by a condition in
  // brackets: in "0;-0;\"zero\"" the value 0 takes the third section and shows "zero", while -3
  // takes the second and shows "-3".
  const char* Code;
  // The raw number as a cell stores it. Dates are counted in days with the time as a fraction of a
  // day, so 45292.75 is 2024-01-01 at 18:00, and 0.6 is 14:24.
  double Value;
  const char* Text;
};

// Codes and values the import meets: codes with leading zeros, money, percent, dates.
const TFormatCase kCases[] = {
    {"00000", 123, "00123"},
    {"00000", 1234567, "1234567"},
    {"#,##0.00", 1234.5, "1,234.50"},
    {"#,##0.00", -1234567.891, "-1,234,567.89"},
    {"#,##0", 999.5, "1,000"},
    {"0.00%", 0.125, "12.50%"},
    {"0%", 0.5, "50%"},
    {"0.00", 1.005, "1.01"},  // the decimal digits are rounded, not the binary value
    {"0.00", 2.675, "2.68"},
    {"0.0", -0.04, "0.0"},  // no sign on a number shown as zero
    {"#.##", 12, "12"},     // nor a point with nothing after it
    {"0.###", 1.5, "1.5"},
    {"#", 0, ""},
    {"General", 1234.5, "1234.5"},
    {"General", 0.1 + 0.2, "0.3"},
    {"General", -7, "-7"},
    {"", 42, "42"},
    {"@", 42, "42"},
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.00E+00", 0.000123, "1.23E-04"},
    {"##0.0E+0", 12345, "12.3E+3"},
    {"#,##0,", 1234567, "1,235"},
    {"0.0,,", 1234567, "1.2"},
    {"\"¥\"#,##0.00", 1234.5, "¥1,234.50"},
    {"[$¥-804]#,##0.00", 1234.5, "¥1,234.50"},
    {"#,##0.00_);(#,##0.00)", -1234.5, "(1,234.50)"},
    {"#,##0.00_);(#,##0.00)", 1234.5, "1,234.50 "},
    {"0;-0;\"zero\"", 0, "zero"},
    {"0;-0;\"zero\"", -3, "-3"},
    {"0;;", -3, ""},
    {"[Red]0.00;[Blue]-0.00", -2, "-2.00"},
    {"[>=100]\"big\" 0;[<0]\"neg\" 0;0", 150, "big 150"},
    {"[>=100]\"big\" 0;[<0]\"neg\" 0;0", -5, "neg 5"},
    {"[>=100]\"big\" 0;[<0]\"neg\" 0;0", 7, "7"},
    {"000-0000", 5551234, "555-1234"},
    {"\\A0", 5, "A5"},
    {"# ?/?", 1.5, "1 1/2"},
    {"# ?\?/?\?", 3.14159, "3 14/99"},
    {"?/8", 0.375, "3/8"},
    {"# ?/4", 2.25, "2 1/4"},
    {"yyyy-mm-dd", 45292, "2024-01-01"},
    {"yyyy\"年\"m\"月\"d\"日\"", 45292.5, "2024年1月1日"},
    {"m/d/yy h:mm", 45292.75, "1/1/24 18:00"},
    {"hh:mm:ss", 0.5 + 1.0 / 86400 * 0.6, "12:00:01"},  // seconds are rounded, not cut
    {"h:mm AM/PM", 0.75, "6:00 PM"},
    {"h:mm AM/PM", 0, "12:00 AM"},
    {"[h]:mm", 1.5, "36:00"},
    {"mm:ss.0", 1.0 / 86400 * 61.25, "01:01.3"},
    {"d-mmm-yy", 45292, "1-Jan-24"},
    {"dddd", 45292, "Monday"},
    {"上午/下午h\"时\"mm\"分\"", 0.6, "下午2时24分"},
    {"yyyy/m/d aaaa", 45292, "2024/1/1 星期一"},
};

// Fractions (texts as the office suite shows them): the nearest fraction whose denominator has
// at most the placeholders' digits, up to eight; a code asking for more digits, or a written
// denominator past the largest 32-bit integer, is one the suite refuses, and its numbers show
// as General (a denominator of nineteen digits once overflowed: 0.3 showed "0" and 2.5 "3").
const TFormatCase kFractionCases[] = {
    {"# ?/???????????????????", 0.3, "0.3"},
    {"# ?/???????????????????", 2.5, "2.5"},
    {"?/?????????????????????????", -2.5, "-2.5"},
    {"# ?/?????????", 0.123456789, "0.123456789"},
    {"0.00;# ?/???????????????????", 1.5, "1.5"},
    {"# ?/99999999999999999999", 0.3, "0.3"},
    {"# ?/2147483648", 2.5, "2.5"},
    {"# ?/2147483647", 0.3, " 644245094/2147483647"},
    {"# ?/????????", 3.14159265358979, "3 6491466/45846065"},
    {"# ?/???????", 0.123456789, " 1234559/9999928"},
    {"# ?/??????", 3.14159265358979, "3 140914/995207"},
    {"?/????????", 12345678.9, "123456789/10      "},
    {"?/?", 2147483648.5, "4294967297/2"},
    {"# ?/00", 2.5, "2 1/02"},  // a denominator's zeros go before it: 1/20 would be another number
    {"# ?" "?/00000000", 0.3, "  3/00000010"},
};

// Both tables are compared as whole strings, so spaces count. A mismatch doesn't stop the loop:
// the remaining cases still run, and the message names the code and value that failed.
TEST(CellFormats, CodesShowValuesAsTheSpreadsheetDoes) {
  for (const TFormatCase& c : kFractionCases)
    EXPECT_EQ(FormatCellNumber(c.Code, c.Value), c.Text) << c.Code << " with " << c.Value;
  // Some texts worth tracing when one fails: a comma after the last digit divides by a thousand,
  // so "#,##0," shows 1234567 as 1,235. "##0.0E+0" keeps the exponent a multiple of three, so
  // 12345 is 12.3E+3. "[h]:mm" doesn't wrap at a day, so 1.5 days are 36:00. 61.25 seconds under
  // "mm:ss.0" round up to 01:01.3.
  for (const TFormatCase& c : kCases)
    EXPECT_EQ(FormatCellNumber(c.Code, c.Value), c.Text) << c.Code << " with " << c.Value;
}

// Numbers a damaged workbook can hold: no cell holds an infinite or undefined one, and no date
// lies before the first day or after the last; a percent may push a number past the largest.
TEST(CellFormats, NumbersNoCellHoldsShowAsTheSpreadsheetsErrorAndDatesOutOfRangeAsHashes) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // The cases sit on the edges. 2958465 is the last day that shows, and one more gives hashes.
  // 1e307 is a finite double, but the percent sign multiplies it by 100 to 1e309, past the largest
  // double of about 1.8e308, so it shows the error. An infinite value under a date code shows the
  // error and not the hashes, so that check has to win over the date range.
  const TFormatCase cases[] = {
      {"0.00", nan, "#NUM!"},          {"0.00", inf, "#NUM!"},         {"0.00", -inf, "#NUM!"},
      {"", nan, "#NUM!"},              {"0.0E+00", inf, "#NUM!"},      {"# ?/?", -inf, "#NUM!"},
      {"yyyy-mm-dd", inf, "#NUM!"},    {"0%", 1e307, "#NUM!"},         {"0.00E+00%", 1e307, "#NUM!"},
      {"yyyy-mm-dd", -1, "########"},  {"hh:mm:ss", 1e300, "########"}, {"[h]:mm", 2958466, "########"},
      {"yyyy-mm-dd", 2958465, "9999-12-31"},
  };
  for (const TFormatCase& c : cases)
    EXPECT_EQ(FormatCellNumber(c.Code, c.Value), c.Text) << c.Code << " with " << c.Value;
}

// Texts go through a function of their own, apart from the numbers. The last lines change the
// process's format settings, so they must stay paired with the reset at the end.
TEST(CellFormats, TextsDatesAndBuiltInCodes) {
  EXPECT_EQ(FormatCellText("@", "合同"), "合同");
  EXPECT_EQ(FormatCellText("\"编号:\"@", "A-1"), "编号:A-1");
  // The fourth section is the one for texts: its quoted brackets are copied as they are and @ is
  // replaced by the cell's text.
  EXPECT_EQ(FormatCellText("0;-0;0;\"[\"@\"]\"", "x"), "[x]");
  EXPECT_EQ(FormatCellText("0.00", "text"), "text");  // no text section: as it is

  EXPECT_TRUE(IsDateFormatCode("yyyy-mm-dd"));
  EXPECT_TRUE(IsDateFormatCode("[h]:mm"));
  // The bracketed prefix is skipped and the aaaa after it, a weekday name, makes this a date code.
  // [h] above is also in brackets but does count, so brackets can't simply all be dropped.
  EXPECT_TRUE(IsDateFormatCode("[$-804]aaaa"));
  EXPECT_FALSE(IsDateFormatCode("0.00"));
  EXPECT_FALSE(IsDateFormatCode("\"day\" 0"));  // a quoted letter is no date part
  // The d in the colour's name must not be taken for a day.
  EXPECT_FALSE(IsDateFormatCode("[Red]0"));
  EXPECT_FALSE(IsDateFormatCode(""));

  EXPECT_EQ(BuiltinFormatCode(0), "");
  EXPECT_EQ(BuiltinFormatCode(4), "#,##0.00");
  EXPECT_EQ(FormatCellNumber(BuiltinFormatCode(14), 45292), "2024-01-01");  // the process's short date
  EXPECT_EQ(FormatCellNumber(BuiltinFormatCode(31), 45292), "2024年1月1日");
  EXPECT_EQ(FormatCellNumber(BuiltinFormatCode(10), 0.0125), "1.25%");
  // Built-in code 14 follows this setting at the time of the call, so the same number now shows
  // day first. The setting is shared by the whole process.
  FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  EXPECT_EQ(FormatCellNumber(BuiltinFormatCode(14), 45292), "01/01/2024");
  // Without this, later tests in the same process would format dates with the changed setting. The
  // check above doesn't end the test when it fails, so the reset is reached either way.
  ResetFormatSettings();
}

// ---------------------------------------------------------------- against the office suite

// Codes and values written into a workbook of our own, one cell per row of column A.
const struct {
  // There is no expected text here because the suite supplies it at run time. Cases can be added
  // or moved freely, as rows, styles and exported lines all follow the order of this array.
  const char* Code;
  double Value;
} kSuiteCases[] = {
    {"00000", 123},           {"00000", 98765},          {"#,##0.00", 1234.5},       {"#,##0.00", -1234567.891},
    {"#,##0", 999.5},         {"0.00%", 0.125},          {"0%", 0.333},              {"0.00", 1.005},
    {"0.00", 2.675},          {"0.000", 3},              {"0.00E+00", 12345},        {"0.00E+00", 0.000123},
    {"#,##0,", 1234567},      {"\"¥\"#,##0.00", 1234.5}, {"#,##0.00_);(#,##0.00)", -1234.5},
    {"0;-0;\"zero\"", 0},     {"0;-0;\"zero\"", -3},     {"000-0000", 5551234},      {"# ?/?", 1.5},
    {"?/8", 0.375},           {"# ?/4", 2.25},           {"yyyy-mm-dd", 45292},      {"yyyy-mm-dd hh:mm:ss", 45292.75},
    {"hh:mm:ss", 0.5},        {"h:mm AM/PM", 0.75},      {"[h]:mm", 1.5},            {"mm:ss", 0.0125},
    {"d-mmm-yy", 45292},      {"dddd", 45292},           {"mmmm yyyy", 45413},       {"General", 1234.5},
    {"General", 0.25},        {"General", -7},           {"@", 42},                  {"yyyy\"年\"m\"月\"d\"日\"", 45292},
    {"0.0", -0.04},           {"# ?\?/?\?", 3.14159},    {"#.##", 12},               {"[h]:mm:ss", 2.25},
    {"0.00%", -0.001},        {"#,##0.00_);(#,##0.00)", 1234.5}, {"yyyy/m/d", 45292}, {"0.0,,", 1234567},
    {"0;-0;;@", 0},           {"[>=100]0;[<0]\"neg\" 0;0.0", -5}, {"[>=100]0;[<0]\"neg\" 0;0.0", 150},
    {"\"No. \"000", 7},     {"hh:mm:ss.00", 0.123456}, {"0.00E+00", 0},            {"# ?/?", 0.5},
    {"# ?/?", 3},             {"General", 123456789012}, {"#.##", 0.5},              {"0.0", 0.04},
    // Fractions up to the longest denominators, and past them (values below 2^32, which the
    // suite shows as fractions at all).
    {"# ?/???????????????????", 0.3},  {"# ?/???????????????????", 2.5}, {"?/????????????????????", 2.5},
    {"# ?/?????????", 0.3},            {"# ?/????????", 3.14159265358979}, {"# ?/????????", 0.123456789},
    {"# ?/???????", 0.123456789},      {"?/???????", 3.14159265358979},  {"# ?/??????", 3.14159265358979},
    {"# ?/?????", 3.14159265358979},   {"?/????????", 12345678.9},       {"?/????????", -2.5},
    {"?/????????", 1e-9},              {"# ?/????????", 0.999999999},    {"# ?/00", 2.5},
    {"# ?/000", 0.3},                  {"?" "?/00", 0.999999999},           {"# ?" "?/00000000", 0.3},
    {"# ?/2147483647", 0.3},           {"# ?/123456789", 0.123456789},   {"# ?/12345678", 2.5},
    {"# ?/10000000000000000000", 0.3}, {"?/50", 0.999999999},            {"?/?", 2147483648.5},
    {"0/?", 0.3},                      {"0.00;# ?/???????????????????", 1.5},
};

// Codes go into an attribute in double quotes, so their own quotes must be escaped as well as the
// markup characters: "0;-0;\"zero\"" becomes 0;-0;&quot;zero&quot;. Each input character is looked
// at once, so the & of an entity just written is not escaped again. The bytes of characters such
// as ¥ or 年 match none of the tests and pass through unchanged.
String XmlEscaped(const String& s) {
  String out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Builds the smallest set of workbook parts the cases need, as strings, and zips them into the
// given folder. Returns the path of the file, which lives as long as that folder does.
String SuiteWorkbook(const TempFolder& Dir) {
  // A cell's s attribute is a zero-based index into the cellXfs list. This plain entry takes index
  // 0, so the style of case n lands at index n.
  String fmts, xfs = R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)", rows;
  int n = 0;
  for (const auto& c : kSuiteCases) {
    // Counted up before use, so the first case is row 1, style 1 and format id 164, the first id
    // past those reserved for built-in formats.
    ++n;
    fmts += "<numFmt numFmtId=\"" + IntToStr(163 + n) + "\" formatCode=\"" + XmlEscaped(c.Code) + "\"/>";
    xfs += "<xf numFmtId=\"" + IntToStr(163 + n) + R"(" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)";
    // Seventeen significant digits are enough to tell any two doubles apart, so the suite reads
    // the same value the case holds, and 1.005 tests the same rounding in both programs.
    rows += "<row r=\"" + IntToStr(n) + "\"><c r=\"A" + IntToStr(n) + "\" s=\"" + IntToStr(n) + "\"><v>" +
            FloatToStrF(c.Value, ffGeneral, 17, 0) + "</v></c></row>";
  }
  // The format list holds n entries but the style list n + 1, because of the plain entry put
  // first.
  const String styles = R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count=")" +
                        IntToStr(n) + "\">" + fmts +
                        R"(</numFmts><fonts count="1"><font><sz val="11"/><name val="Liberation Sans"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count=")" +
                        IntToStr(n + 1) + "\">" + xfs + "</cellXfs></styleSheet>";
  const String sheet = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                       rows + "</sheetData></worksheet>";
  const String parts[][2] = {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
      {"xl/styles.xml", styles},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  const String path = Dir / "formats.xlsx";
  int error = 0;
  // Truncating makes an archive already at this path start out empty.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(z, nullptr);
  for (const auto& part : parts) {
    // The last argument of 0 tells libzip not to free the buffer, and it doesn't copy it either:
    // the bytes are read when the archive is closed. The array of parts must therefore stay alive
    // and unchanged until after zip_close.
    zip_source_t* s = zip_source_buffer(z, part[1].data(), part[1].size(), 0);
    // Once added, the source belongs to the archive, so it is not freed here.
    zip_file_add(z, part[0].c_str(), s, ZIP_FL_OVERWRITE);
  }
  // The file is written at this point, so a failure to read a part or write the archive shows up
  // here.
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

// The lines of the suite's text export, each one quoted field or a bare one.
std::vector<String> CsvLines(const String& Csv) {
  std::vector<String> out;
  String field;
  // inField records that the current line has begun, even if its text is empty. A last line of
  // just "" without a line end leaves field empty but still has to count as a line.
  bool quoted = false, inField = false;
  for (std::size_t i = 0; i < Csv.size(); ++i) {
    char c = Csv[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: the second is appended and skipped, so
      // "a""b" gives a"b. This test must come before the one for a closing quote. Line breaks
      // inside quotes stay in the field.
      if (c == '"' && i + 1 < Csv.size() && Csv[i + 1] == '"') field += Csv[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = inField = true;
    } else if (c == '\n' || c == '\r') {
      // A carriage return followed by a line feed is one line end; counted as two, it would add an
      // empty line and shift all the lines after it.
      if (c == '\r' && i + 1 < Csv.size() && Csv[i + 1] == '\n') ++i;
      // Empty lines are kept, because a case whose code shows nothing, such as 0 under "0;-0;;@",
      // still needs its place in the list.
      out.push_back(field);
      field.clear();
      inField = false;
    } else {
      field += c;
      inField = true;
    }
  }
  // Adds a last line that has no line end. After a final line end both conditions are false, so no
  // extra empty line appears.
  if (inField || !field.empty()) out.push_back(field);
  return out;
}

TEST(CellFormats, WorkbooksReadAsTheOfficeSuiteShowsThem) {
  TempFolder dir;
  const String xlsx = SuiteWorkbook(dir);
  const std::vector<String> shown =
      CsvLines(ConvertWithOffice(dir, xlsx, "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true", ".csv"));
  // Stops the test here on a mismatch: the loop below indexes the lines by case, so a missing line
  // would pair cases with the wrong texts or read past the end.
  ASSERT_EQ(shown.size(), std::size(kSuiteCases));
  const String xls = ConvertWithOffice(dir, xlsx, "xls:MS Excel 97", ".xls");
  ASSERT_FALSE(xls.empty());
  dir.Write("formats.xls", xls);
  // Both files are held to the texts exported from the first one, so the older format must read
  // back with the same texts, too.
  for (const String& file : {xlsx, dir / "formats.xls"}) {
    TSpreadsheet sheet(file);
    // Cases count from 0 and the sheet's rows and columns from 1, so case 0 is the cell in row 1,
    // column 1.
    for (std::size_t i = 0; i < std::size(kSuiteCases); ++i)
      EXPECT_EQ(sheet.Text(int(i) + 1, 1), shown[i])
          << ExtractFileName(file) << ": " << kSuiteCases[i].Code << " with " << kSuiteCases[i].Value;
  }
}

}  // namespace
