// The workbook reader: the format is told by the first bytes, each format fills one cell map.
#include "core/SpreadsheetBiff_p.h"
#include "core/UserTexts.h"

#include "core/CellFormat.h"
#include "core/DateUtils.h"
#include "core/FloatFormat.h"
#include "core/FormatSettings.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace {

// A zipped part packed tighter than this is refused; parts smaller than the floor may pack as
// tightly as they like.
constexpr std::uint64_t kMaxPackRatio = 200;
// In bytes, 1 MiB unpacked; the ratio is tested only above it.
constexpr std::uint64_t kRatioFloor = std::uint64_t(1) << 20;

// Numbers in the file's XML are written with a point whatever the user's settings.
const TFormatSettings kInvariant;

// The column takes the low 16 bits and the row those above, so a column must stay below 65536 for
// keys to be distinct. B12 gives 12 * 65536 + 2 = 786434.
std::uint64_t CellKey(int Row, int Col) { return (std::uint64_t(Row) << 16) | std::uint64_t(Col); }

}  // namespace

// Never returns; callers go on after it as if the condition they tested cannot hold. FileName must
// be set by then, as the message quotes it.
void TSpreadsheet::TImpl::Fail(const String& Reason) const {
  throw ESpreadsheetError(Format(SSheetCannotRead, {FileName, Reason}));
}

// Rows and Cols grow only for cells that are kept, so an empty text does not widen the sheet. A
// cell given twice keeps the later value, unless that one is an empty text, which leaves the
// earlier in place.
void TSpreadsheet::TImpl::Put(int Row, int Col, TCell Cell) {
  if (Row < 1 || Col < 1 || Row > MaxRows || Col > MaxColumns) Fail(SSheetOutOfRange);
  if (Cell.Kind == TCellKind::Text && Cell.Text.empty()) return;  // an empty text is no value
  if (Row > Rows) Rows = Row;
  if (Col > Cols) Cols = Col;
  Cells[CellKey(Row, Col)] = std::move(Cell);
}

// An index outside the style list gives the empty code. It is a static so that the returned
// reference outlives the call.
const String& TSpreadsheet::TImpl::FormatOf(int Style) const {
  static const String general;
  return Style >= 0 && std::size_t(Style) < Formats.size() ? Formats[std::size_t(Style)] : general;
}

// ---------------------------------------------------------------- zipped XML workbook (.xlsx)

namespace {

// Closes the archive on every way out, including the exceptions of Fail; zip_discard writes
// nothing back.
struct TZipCloser {
  zip_t* Z;
  ~TZipCloser() { zip_discard(Z); }
};

String AttributeText(const QXmlStreamReader& X, const char* Name) {
  return X.attributes().value(QLatin1String(Name)).toString().toStdString();
}

// "B12" → row 12, column 2; false when it is no cell reference.
bool ParseReference(const String& Ref, int& Row, int& Col) {
  std::size_t i = 0;
  // Letters count in base 26 with A as 1: "AB3" gives 1 * 26 + 2 = 28, row 3. Going past a limit
  // returns true with a value one beyond it, so the caller reports a cell out of range and not a
  // bad reference, and a long run of letters or digits cannot overflow.
  std::int64_t col = 0, row = 0;
  for (; i < Ref.size() && std::isalpha(static_cast<unsigned char>(Ref[i])); ++i) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(Ref[i])) - 'A' + 1);
    if (col > TSpreadsheet::MaxColumns) return Col = TSpreadsheet::MaxColumns + 1, Row = 1, true;
  }
  // Letters alone or digits alone are no reference. Row and Col stay untouched whenever false is
  // returned.
  if (i == 0 || i == Ref.size()) return false;
  for (; i < Ref.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(Ref[i]))) return false;
    row = row * 10 + (Ref[i] - '0');
    if (row > TSpreadsheet::MaxRows) return Row = TSpreadsheet::MaxRows + 1, Col = 1, true;
  }
  Row = int(row);
  Col = int(col);
  return true;
}

// The text of the element the reader stands on, its runs joined; phonetic guides left out.
String RunsText(QXmlStreamReader& X) {
  // The loop ends at the end tag of this name. On malformed XML atEnd stops it instead, and the
  // error stays in the reader for the caller to check.
  const QString end = X.name().toString();
  String text;
  int skip = 0;
  while (!X.atEnd()) {
    X.readNext();
    if (X.isStartElement()) {
      // A depth count, so every text inside a guide is passed over until its end tag; plain and
      // formatted runs outside it are joined in order.
      if (X.name() == QLatin1String("rPh")) ++skip;
      else if (X.name() == QLatin1String("t") && !skip) text += X.readElementText().toStdString();
    } else if (X.isEndElement()) {
      if (X.name() == QLatin1String("rPh")) --skip;
      else if (X.name() == end) break;
    }
  }
  return text;
}

}  // namespace

void TSpreadsheet::TImpl::ReadZipped() {
  int error = 0;
  zip_t* z = zip_open(FileName.c_str(), ZIP_RDONLY, &error);
  if (!z) Fail(SSheetDamaged);
  TZipCloser closer{z};

  // Unpacks one part whole. A missing part raises only when Required; otherwise it comes back as
  // an empty array, which the XML readers below see as a document that ends too early.
  auto part = [&](const String& Name, bool Required) -> QByteArray {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, Name.c_str(), ZIP_FL_NOCASE, &st) != 0) {
      if (Required) Fail(Format(SSheetPartMissing, {Name}));
      return QByteArray();
    }
    // The declared size is checked before the buffer is allocated from it, so a part without a
    // size is refused as well.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxWorkbookPart) Fail(Format(SSheetPartTooLarge, {Name}));
    // Whole-number division, with the packed size taken as at least 1 to avoid dividing by zero. A
    // part of 10485760 bytes packed into 40000 gives 262 and is refused.
    if ((st.valid & ZIP_STAT_COMP_SIZE) && st.size > kRatioFloor && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > kMaxPackRatio)
      Fail(Format(SSheetPartRatio, {Name}));
    zip_file_t* f = zip_fopen(z, Name.c_str(), ZIP_FL_NOCASE);
    if (!f) Fail(Format(SSheetPartUnreadable, {Name}));
    QByteArray data;
    data.resize(qsizetype(st.size));
    zip_int64_t got = st.size ? zip_fread(f, data.data(), st.size) : 0;
    // Closed before the length is checked, since Fail would leave without closing it.
    zip_fclose(f);
    if (got < 0 || zip_uint64_t(got) != st.size) Fail(Format(SSheetPartCut, {Name}));
    return data;
  };
  // A reader is at its end both after the last tag and after a syntax error, so the loops below
  // stop alike for both; this tells them apart afterwards.
  auto checked = [&](QXmlStreamReader& X, const String& Name) {
    if (X.hasError()) Fail(Format(SSheetPartInvalid, {Name}));
  };

  // The first sheet: the workbook names it, its relations give its part.
  String sheetId;
  bool date1904 = false;
  {
    QXmlStreamReader x(part("xl/workbook.xml", true));
    // Stops at the first sheet, so workbookPr counts only when it stands before the sheets.
    while (!x.atEnd() && sheetId.empty()) {
      if (x.readNext() != QXmlStreamReader::StartElement) continue;
      if (x.name() == QLatin1String("workbookPr")) {
        String v = LowerCase(AttributeText(x, "date1904"));
        date1904 = v == "1" || v == "true";
      } else if (x.name() == QLatin1String("sheet")) {
        // The attribute carries a namespace prefix, and name() compares without it, whatever
        // prefix the file chose. The separate sheetId attribute does not match.
        for (const QXmlStreamAttribute& a : x.attributes())
          if (a.name() == QLatin1String("id")) sheetId = a.value().toString().toStdString();
      }
    }
    checked(x, "xl/workbook.xml");
  }
  if (sheetId.empty()) Fail(SSheetNoSheet);
  String sheetPart, stringsPart = "xl/sharedStrings.xml", stylesPart = "xl/styles.xml";
  {
    QXmlStreamReader x(part("xl/_rels/workbook.xml.rels", true));
    while (!x.atEnd()) {
      if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship")) continue;
      String target = AttributeText(x, "Target"), type = AttributeText(x, "Type");
      // A target with a leading slash counts from the archive's root, others from xl/:
      // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
      // "xl/worksheets/sheet1.xml".
      target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
      if (AttributeText(x, "Id") == sheetId) sheetPart = target;
      else if (EndsStr("/sharedStrings", type)) stringsPart = target;
      else if (EndsStr("/styles", type)) stylesPart = target;
    }
    checked(x, "xl/_rels/workbook.xml.rels");
  }
  if (sheetPart.empty()) Fail(SSheetNoSheet);

  // Cells refer to these by position, so each si adds one entry, even when its text is empty.
  std::vector<String> strings;
  {
    QXmlStreamReader x(part(stringsPart, false));
    while (!x.atEnd())
      if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) strings.push_back(RunsText(x));
    // A workbook without shared strings gives an empty document here, which must not fail the
    // load.
    if (x.error() != QXmlStreamReader::PrematureEndOfDocumentError) checked(x, stringsPart);
  }

  // The number format of each cell style (the style index of a cell).
  std::vector<bool> isDate;
  {
    // Codes are looked up as each xf is read, so a numFmt has to come before the xf that uses it.
    // A code from the file wins over the built-in one of the same number.
    std::map<int, String> codes;
    QXmlStreamReader x(part(stylesPart, false));
    // xf elements also occur in other lists of the styles part; a cell's style index counts only
    // those inside cellXfs.
    bool inXfs = false;
    while (!x.atEnd()) {
      auto t = x.readNext();
      if (t == QXmlStreamReader::StartElement) {
        if (x.name() == QLatin1String("numFmt"))
          codes[StrToIntDef(AttributeText(x, "numFmtId"), -1)] = AttributeText(x, "formatCode");
        else if (x.name() == QLatin1String("cellXfs")) inXfs = true;
        else if (inXfs && x.name() == QLatin1String("xf")) {
          int id = StrToIntDef(AttributeText(x, "numFmtId"), 0);
          auto code = codes.find(id);
          // Formats and isDate grow together, one entry per xf, so one style index serves both.
          Formats.push_back(code != codes.end() ? code->second : BuiltinFormatCode(id));
          isDate.push_back(IsDateFormatCode(Formats.back()));
        }
      } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
        inXfs = false;
      }
    }
  }

  QXmlStreamReader x(part(sheetPart, true));
  // The position of the last row and cell read, from which those without an "r" attribute are
  // placed: after C5 in row 5, an unmarked cell becomes D5, and an unmarked row becomes 6.
  int row = 0, col = 0;
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    if (x.name() == QLatin1String("row")) {
      int r = StrToIntDef(AttributeText(x, "r"), row + 1);
      if (r < 1 || r > MaxRows) Fail(SSheetOutOfRange);
      row = r;
      col = 0;
      continue;
    }
    if (x.name() != QLatin1String("c")) continue;
    String ref = AttributeText(x, "r"), type = AttributeText(x, "t");
    int r = row ? row : 1, c = col + 1;
    if (!ref.empty() && !ParseReference(ref, r, c)) Fail(Format(SSheetBadReference, {ref}));
    if (r > MaxRows || c > MaxColumns) Fail(SSheetOutOfRange);
    col = c;
    const int style = StrToIntDef(AttributeText(x, "s"), 0);
    String value;
    bool hasValue = false;
    // Reads on to the cell's end tag. Only v and is give a value, so a formula's own text is
    // passed over and its stored result is taken.
    while (!x.atEnd()) {
      auto t = x.readNext();
      if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("v")) {
        value = x.readElementText().toStdString();
        hasValue = true;
      } else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("is")) {
        value = RunsText(x);
        hasValue = true;
      } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) {
        break;
      }
    }
    // A cell that has only a style is dropped and does not count towards the sheet's size.
    if (!hasValue) continue;
    TCell cell;
    if (type == "s") {
      // A zero-based position in strings; text that is no number turns into -1 and is refused with
      // the rest.
      int i = StrToIntDef(value, -1);
      if (i < 0 || std::size_t(i) >= strings.size()) Fail(Format(SSheetNoSharedText, {value}));
      cell.Text = strings[std::size_t(i)];
    } else if (type == "str" || type == "inlineStr") {
      cell.Text = value;
    } else if (type == "b") {
      cell.Kind = TCellKind::Boolean;
      cell.Number = value == "1" ? 1 : 0;
    } else if (type == "e") {
      cell.Kind = TCellKind::Error;
      cell.Text = value;
    } else {
      // Every type not named above is read as a number, and the style alone decides whether it is
      // a date.
      Extended v = 0;
      if (!TryStrToFloat(value, v, kInvariant)) Fail(Format(SSheetBadNumber, {value}));
      bool date = style >= 0 && std::size_t(style) < isDate.size() && isDate[std::size_t(style)];
      cell.Kind = date ? TCellKind::Date : TCellKind::Number;
      // Dates of a 1904 workbook are moved by 1462 days to the count other workbooks use, so a
      // stored 1 becomes 1463. Plain numbers stay as they are.
      cell.Number = static_cast<double>(v) + (date && date1904 ? 1462 : 0);
    }
    cell.Format = style;
    Put(r, c, std::move(cell));
  }
  // Checked only after cells were stored; the constructor then throws, so no half-read sheet
  // reaches a caller.
  checked(x, sheetPart);
}

// ---------------------------------------------------------------- the sheet

TSpreadsheet::TSpreadsheet(const String& FileName) : FImpl(std::make_unique<TImpl>()) {
  // Set before anything can fail, because Fail puts it in the message.
  FImpl->FileName = FileName;
  std::ifstream in(FileName, std::ios::binary);
  if (!in) FImpl->Fail(SSheetCannotOpen);
  char head[8] = {};
  in.read(head, sizeof head);
  // A file shorter than eight bytes is not an error yet; each test below first asks for the bytes
  // it compares.
  const std::streamsize got = in.gcount();
  static const unsigned char kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got == 8 && std::memcmp(head, kCompound, 8) == 0) {
    in.seekg(0, std::ios::end);
    // Measured before the file is read into memory.
    if (std::uint64_t(in.tellg()) > kMaxWorkbookPart * 2) FImpl->Fail(SSheetTooLarge);
    in.seekg(0);
    String bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReadCompoundWorkbook(*FImpl, bytes);
  } else if (got >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) {
    // ReadZipped opens the file again by its name.
    in.close();
    FImpl->ReadZipped();
  } else if (got >= 4 && static_cast<unsigned char>(head[0]) == 0x09 &&
             (head[1] == 0x08 || head[1] == 0x02 || head[1] == 0x04 || head[1] == 0x00)) {
    // Back to the start, as the reader needs the bytes already taken into head.
    in.seekg(0);
    String bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReadRecordStream(*FImpl, bytes);
  } else {
    FImpl->Fail(SSheetUnknownKind);
  }
}

// unique_ptr can delete only a complete TImpl, which is known here.
TSpreadsheet::~TSpreadsheet() = default;

const String& TSpreadsheet::FileName() const { return FImpl->FileName; }
// The highest row with a stored value, not a count of filled rows: a sheet holding only C7 has 7
// rows, 3 columns and 1 cell.
int TSpreadsheet::RowCount() const { return FImpl->Rows; }
int TSpreadsheet::ColCount() const { return FImpl->Cols; }
int TSpreadsheet::CellCount() const { return static_cast<int>(FImpl->Cells.size()); }

Variant TSpreadsheet::Value(int Row, int Col) const {
  auto it = FImpl->Cells.find(CellKey(Row, Col));
  // Numbers below 1 are refused even when the key is found, because they can pack into another
  // cell's key: row 0, column 65537 gives the same key as A1.
  if (Row < 1 || Col < 1 || it == FImpl->Cells.end()) return Variant();
  const TCell& c = it->second;
  switch (c.Kind) {
    case TCellKind::Number: return Variant(c.Number);
    case TCellKind::Boolean: return Variant(c.Number != 0);
    case TCellKind::Date: return Variant::FromDate(c.Number);
    // An error comes back as its text, so a caller cannot tell it from a text cell by the value.
    case TCellKind::Error: return Variant(c.Text);
    case TCellKind::Text: break;
  }
  return Variant(c.Text);
}

String TSpreadsheet::Text(int Row, int Col) const {
  auto it = FImpl->Cells.find(CellKey(Row, Col));
  if (Row < 1 || Col < 1 || it == FImpl->Cells.end()) return String();
  const TCell& c = it->second;
  // Numbers and dates share one formatter, the code deciding the look; a date has already been
  // moved to the common day count. Booleans and errors ignore the code.
  const String& code = FImpl->FormatOf(c.Format);
  switch (c.Kind) {
    case TCellKind::Number: return FormatCellNumber(code, c.Number);
    case TCellKind::Boolean: return c.Number != 0 ? "TRUE" : "FALSE";
    case TCellKind::Date: return FormatCellNumber(code, c.Number);
    case TCellKind::Text: return code.empty() ? c.Text : FormatCellText(code, c.Text);
    case TCellKind::Error: break;
  }
  return c.Text;
}
