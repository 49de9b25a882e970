// Workbooks of records: the "Workbook" (or older "Book") stream of a compound document, and
// the bare record stream the grid's export writes. The workbook's global records give the
// shared texts, the cell styles with their number formats and the position of the first
// worksheet, whose records give the cells. Every length, count and index is checked against
// the bytes that remain; what does not fit makes the file damaged.
#include "core/SpreadsheetBiff_p.h"
#include "core/SpreadsheetRecords_p.h"
#include "core/UserTexts.h"

#include "core/CellFormat.h"
#include "core/CompoundFile.h"
#include "core/NamedEncodings.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <cstring>
#include <map>

namespace {

using namespace biff;

Word LE16(const unsigned char* p) { return Word(p[0] | (p[1] << 8)); }
std::uint32_t LE32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Thrown where the bytes end early or a value points outside the workbook; the reader turns it
// into its own failure naming the file.
struct TDamaged {
  const char* Why;
};
[[noreturn]] void WorkbookDamaged(const char* Why = SSheetDamaged) { throw TDamaged{Why}; }

double DecodeRK(std::uint32_t RK) {
  double v;
  if (RK & 2) {
    v = double(std::int32_t(RK) >> 2);
  } else {
    std::uint64_t bits = std::uint64_t(RK & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (RK & 1) ? v / 100 : v;
}

// An 8-bit text of the older records, in the workbook's code page by the platform's one rule
// for it: a byte the code page does not read is held as the stray byte it is, so no byte is
// lost or becomes another character. Code page 1200 (UTF-16) gives its 8-bit texts the low
// bytes of their characters, as the newer records' compressed texts do; a code page no
// converter knows reads as the program's own.
String CodePageText(std::string_view Bytes, Word CodePage) {
  const String name = CodePage == 65001 ? String("UTF-8") : CodePage == 1200 ? String("ISO-8859-1") : "CP" + IntToStr(CodePage);
  String text;
  if (!TryTextFromEncodedBytes(Bytes, name, text)) TryTextFromEncodedBytes(Bytes, "CP936", text);
  return text;
}

// ---------------------------------------------------------------- records

struct TRecord {
  Word Type = 0;
  std::string_view Body;
  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(Body.data()); }
  void Need(std::size_t n) const {
    if (Body.size() < n) WorkbookDamaged();
  }
};

class TRecords {
public:
  TRecords(std::string_view Bytes, std::size_t At) : FBytes(Bytes), FAt(At) {}
  bool AtEnd() const { return FAt >= FBytes.size(); }
  TRecord Next() {
    if (FBytes.size() - FAt < 4) WorkbookDamaged(SSheetCutShort);
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + FAt;
    TRecord r;
    r.Type = LE16(p);
    const Word length = LE16(p + 2);
    if (FBytes.size() - FAt - 4 < length) WorkbookDamaged(SSheetCutShort);
    r.Body = FBytes.substr(FAt + 4, length);
    FAt += 4 + std::size_t(length);
    return r;
  }
  // The type of the next record, 0 at the end.
  Word PeekType() const {
    if (FBytes.size() - FAt < 4) return 0;
    return LE16(reinterpret_cast<const unsigned char*>(FBytes.data()) + FAt);
  }
  // The bodies of the CONTINUE records that follow, consumed.
  std::vector<std::string_view> Continues() {
    std::vector<std::string_view> out;
    while (PeekType() == rContinue) out.push_back(Next().Body);
    return out;
  }

private:
  std::string_view FBytes;
  std::size_t FAt;
};

// Bytes spread over a record and its continuations. Characters of a text that runs into the
// next piece start that piece with a flag byte of their own (whether they are 8- or 16-bit).
class TPieces {
public:
  explicit TPieces(std::vector<std::string_view> Pieces) : FPieces(std::move(Pieces)) {}
  bool AtEnd() {
    while (FIndex < FPieces.size() && FAt == FPieces[FIndex].size()) NextPiece();
    return FIndex >= FPieces.size();
  }
  void Read(void* Out, std::size_t n) {
    auto* out = static_cast<char*>(Out);
    while (n > 0) {
      if (AtEnd()) WorkbookDamaged();
      std::size_t take = std::min(n, FPieces[FIndex].size() - FAt);
      std::memcpy(out, FPieces[FIndex].data() + FAt, take);
      out += take;
      FAt += take;
      n -= take;
    }
  }
  void Skip(std::uint64_t n) {
    while (n > 0) {
      if (AtEnd()) WorkbookDamaged();
      std::size_t take = std::size_t(std::min<std::uint64_t>(n, FPieces[FIndex].size() - FAt));
      FAt += take;
      n -= take;
    }
  }
  Byte U8() {
    Byte b;
    Read(&b, 1);
    return b;
  }
  Word U16() {
    unsigned char b[2];
    Read(b, 2);
    return LE16(b);
  }
  std::uint32_t U32() {
    unsigned char b[4];
    Read(b, 4);
    return LE32(b);
  }
  // A text of the newer records: character count, flags, optional run and extension sizes,
  // the characters (across pieces), then the runs and the extension skipped.
  String UnicodeText() {
    const Word chars = U16();
    const Byte flags = U8();
    const Word runs = (flags & 0x08) ? U16() : 0;
    const std::uint32_t ext = (flags & 0x04) ? U32() : 0;
    std::u16string wide;
    bool wideChars = (flags & 0x01) != 0;
    for (std::size_t left = chars; left > 0;) {
      if (FAt == FPieces[FIndex].size()) {
        NextPiece();
        if (FIndex >= FPieces.size()) WorkbookDamaged();
        wideChars = (U8() & 0x01) != 0;
        continue;
      }
      const std::size_t width = wideChars ? 2 : 1;
      const std::size_t fit = std::min(left, (FPieces[FIndex].size() - FAt) / width);
      if (fit == 0) WorkbookDamaged();
      const auto* p = reinterpret_cast<const unsigned char*>(FPieces[FIndex].data()) + FAt;
      for (std::size_t i = 0; i < fit; ++i) wide += wideChars ? char16_t(LE16(p + 2 * i)) : char16_t(p[i]);
      FAt += fit * width;
      left -= fit;
    }
    Skip(std::uint64_t(runs) * 4 + ext);
    return Utf16ToUtf8(wide);
  }

private:
  void NextPiece() {
    ++FIndex;
    FAt = 0;
  }
  std::vector<std::string_view> FPieces;
  std::size_t FIndex = 0, FAt = 0;
};

// ---------------------------------------------------------------- the workbook's globals

struct TBook {
  bool Unicode = true;  // texts of the newer records; else 8-bit texts in the code page
  Word CodePage = 1252;
  bool Date1904 = false;
  std::vector<String> Shared;
  std::map<int, String> FormatCodes;
  std::vector<int> StyleFormats;  // the format number of each cell style
  std::size_t FirstSheet = String::npos;
};

// A text in a record at Offset: 16-bit count and flags (newer), or a count of CountBytes
// bytes and the code page's bytes (older).
String RecordText(const TRecord& r, std::size_t Offset, const TBook& Book, int CountBytes) {
  r.Need(Offset + std::size_t(CountBytes));
  const unsigned char* p = r.Data() + Offset;
  if (Book.Unicode) {
    TPieces pieces({r.Body.substr(Offset)});
    return pieces.UnicodeText();
  }
  const std::size_t chars = CountBytes == 1 ? p[0] : LE16(p);
  r.Need(Offset + std::size_t(CountBytes) + chars);
  return CodePageText(r.Body.substr(Offset + std::size_t(CountBytes), chars), Book.CodePage);
}

void ReadShared(const TRecord& Sst, TRecords& Records, TBook& Book) {
  std::vector<std::string_view> pieces{Sst.Body};
  for (std::string_view c : Records.Continues()) pieces.push_back(c);
  TPieces in(pieces);
  in.U32();  // references
  const std::uint32_t unique = in.U32();
  // Each text takes three bytes at least, so the count cannot ask for more than there is.
  std::size_t total = 0;
  for (std::string_view p : pieces) total += p.size();
  if (unique > total / 3) WorkbookDamaged();
  Book.Shared.reserve(unique);
  for (std::uint32_t i = 0; i < unique; ++i) Book.Shared.push_back(in.UnicodeText());
}

void ReadGlobals(std::string_view Stream, TBook& Book) {
  TRecords records(Stream, 0);
  const TRecord bof = records.Next();
  if (bof.Type != rBof) WorkbookDamaged();
  bof.Need(4);
  Book.Unicode = LE16(bof.Data()) == 0x0600;
  while (!records.AtEnd()) {
    const TRecord r = records.Next();
    switch (r.Type) {
      case rEof: return;
      case rFilePass: WorkbookDamaged(SSheetPassword);
      case rCodePage:
        r.Need(2);
        Book.CodePage = LE16(r.Data());
        break;
      case rDateMode:
        r.Need(2);
        Book.Date1904 = LE16(r.Data()) == 1;
        break;
      case rFormat:
        r.Need(2);
        Book.FormatCodes[LE16(r.Data())] = RecordText(r, 2, Book, Book.Unicode ? 2 : 1);
        break;
      case rXf:
        r.Need(4);
        Book.StyleFormats.push_back(LE16(r.Data() + 2));
        break;
      case rSst: ReadShared(r, records, Book); break;
      case rBoundSheet:
        r.Need(6);
        // The first worksheet (kind 0) is the one read.
        if (Book.FirstSheet == String::npos && r.Data()[5] == 0) Book.FirstSheet = LE32(r.Data());
        break;
      default: break;
    }
  }
  WorkbookDamaged(SSheetCutShort);
}

// ---------------------------------------------------------------- a sheet's cells

const char* ErrorText(Byte Code) {
  switch (Code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#VALUE!";
  }
}

class TSheetReader {
public:
  TSheetReader(TSpreadsheet::TImpl& Sheet, TBook& Book) : FSheet(Sheet), FBook(Book) {
    for (int format : Book.StyleFormats) {
      auto code = Book.FormatCodes.find(format);
      FSheet.Formats.push_back(code != Book.FormatCodes.end() ? code->second : BuiltinFormatCode(format));
      FIsDate.push_back(IsDateFormatCode(FSheet.Formats.back()));
    }
  }

  void Read(std::string_view Stream, std::size_t At) {
    TRecords records(Stream, At);
    bool ended = false;
    while (!records.AtEnd() && !ended) {
      const TRecord r = records.Next();
      switch (r.Type) {
        case rEof: ended = true; break;
        case rBof:
          r.Need(2);
          if (FFirst) FBook.Unicode = LE16(r.Data()) == 0x0600;
          break;
        case rCodePage:
          r.Need(2);
          FBook.CodePage = LE16(r.Data());
          break;
        case rNumber: {
          r.Need(14);
          double v;
          std::memcpy(&v, r.Data() + 6, 8);
          PutNumber(r, LE16(r.Data() + 2), v);
          break;
        }
        case rRk:
          r.Need(10);
          PutNumber(r, LE16(r.Data() + 2), DecodeRK(LE32(r.Data() + 6)));
          break;
        case rMulRk: ReadMulRk(r); break;
        case rLabelSst: {
          r.Need(10);
          const std::uint32_t index = LE32(r.Data() + 6);
          if (index >= FBook.Shared.size()) WorkbookDamaged();
          PutText(r, FBook.Shared[index]);
          break;
        }
        case rLabel:
        case rRString: PutText(r, RecordText(r, 6, FBook, 2)); break;
        case rBoolErr: ReadBoolErr(r); break;
        case rFormula: ReadFormula(r, records); break;
        default: break;  // BLANK, MULBLANK and whatever else carries no value
      }
      FFirst = false;
    }
    if (!ended) WorkbookDamaged(SSheetCutShort);
  }

private:
  TCell Styled(const TRecord& r, TCellKind Kind) const {
    TCell cell;
    cell.Kind = Kind;
    const Word style = LE16(r.Data() + 4);
    cell.Format = style < FSheet.Formats.size() ? int(style) : -1;
    return cell;
  }
  void Put(const TRecord& r, Word Col, TCell Cell) { FSheet.Put(LE16(r.Data()) + 1, Col + 1, std::move(Cell)); }
  void PutNumber(const TRecord& r, Word Col, double Value) {
    const Word style = LE16(r.Data() + 4);
    const bool date = style < FIsDate.size() && FIsDate[style];
    TCell cell = Styled(r, date ? TCellKind::Date : TCellKind::Number);
    cell.Number = date && FBook.Date1904 ? Value + 1462 : Value;
    Put(r, Col, std::move(cell));
  }
  void PutText(const TRecord& r, String Text) {
    TCell cell = Styled(r, TCellKind::Text);
    cell.Text = std::move(Text);
    Put(r, LE16(r.Data() + 2), std::move(cell));
  }
  void ReadMulRk(const TRecord& r) {
    r.Need(6);
    const Word first = LE16(r.Data() + 2);
    const std::size_t count = (r.Body.size() - 6) / 6;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* p = r.Data() + 4 + 6 * i;
      TCell cell;
      const Word style = LE16(p);
      const bool date = style < FIsDate.size() && FIsDate[style];
      cell.Kind = date ? TCellKind::Date : TCellKind::Number;
      cell.Format = style < FSheet.Formats.size() ? int(style) : -1;
      const double v = DecodeRK(LE32(p + 2));
      cell.Number = date && FBook.Date1904 ? v + 1462 : v;
      FSheet.Put(LE16(r.Data()) + 1, int(first) + int(i) + 1, std::move(cell));
    }
  }
  void ReadBoolErr(const TRecord& r) {
    r.Need(8);
    const bool error = r.Data()[7] != 0;
    TCell cell = Styled(r, error ? TCellKind::Error : TCellKind::Boolean);
    if (error) cell.Text = ErrorText(r.Data()[6]);
    else cell.Number = r.Data()[6] ? 1 : 0;
    Put(r, LE16(r.Data() + 2), std::move(cell));
  }
  // The formula's last result: a number, or a tag for a text (in the STRING record that
  // follows), a Boolean, an error or an empty text.
  void ReadFormula(const TRecord& r, TRecords& Records) {
    r.Need(20);
    const unsigned char* v = r.Data() + 6;
    if (LE16(v + 6) != 0xFFFF) {
      double number;
      std::memcpy(&number, v, 8);
      PutNumber(r, LE16(r.Data() + 2), number);
      return;
    }
    switch (v[0]) {
      case 0: {
        // The formula's own shared or array parts may stand between it and its text.
        while (Records.PeekType() == rSharedFormula || Records.PeekType() == rArray || Records.PeekType() == rTable)
          Records.Next();
        if (Records.PeekType() != rString) WorkbookDamaged();
        const TRecord text = Records.Next();
        std::vector<std::string_view> pieces{text.Body};
        for (std::string_view c : Records.Continues()) pieces.push_back(c);
        String s;
        if (FBook.Unicode) {
          TPieces in(pieces);
          s = in.UnicodeText();
        } else {
          s = RecordText(text, 0, FBook, 2);
        }
        PutText(r, std::move(s));
        break;
      }
      case 1: {
        TCell cell = Styled(r, TCellKind::Boolean);
        cell.Number = v[2] ? 1 : 0;
        Put(r, LE16(r.Data() + 2), std::move(cell));
        break;
      }
      case 2: {
        TCell cell = Styled(r, TCellKind::Error);
        cell.Text = ErrorText(v[2]);
        Put(r, LE16(r.Data() + 2), std::move(cell));
        break;
      }
      default: break;  // an empty text is no value
    }
  }

  TSpreadsheet::TImpl& FSheet;
  TBook& FBook;
  std::vector<bool> FIsDate;
  bool FFirst = true;
};

}  // namespace

void ReadCompoundWorkbook(TSpreadsheet::TImpl& Sheet, const String& Bytes) {
  String stream;
  try {
    TCompoundFile file(Bytes);
    const char* name = file.HasStream("Workbook") ? "Workbook" : "Book";
    if (!file.HasStream(name)) Sheet.Fail(SSheetNoSheet);
    stream = file.ReadStream(name, kMaxWorkbookPart);
  } catch (const ECompoundFileError&) {
    Sheet.Fail(SSheetDamaged);
  }
  try {
    TBook book;
    ReadGlobals(stream, book);
    if (book.FirstSheet == String::npos || book.FirstSheet >= stream.size()) Sheet.Fail(SSheetNoSheet);
    TSheetReader(Sheet, book).Read(stream, book.FirstSheet);
  } catch (const TDamaged& d) {
    Sheet.Fail(d.Why);
  }
}

void ReadRecordStream(TSpreadsheet::TImpl& Sheet, const String& Bytes) {
  try {
    TBook book;
    book.Unicode = false;
    TSheetReader(Sheet, book).Read(Bytes, 0);
  } catch (const TDamaged& d) {
    Sheet.Fail(d.Why);
  }
}
