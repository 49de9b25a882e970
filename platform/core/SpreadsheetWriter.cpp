// The records of a workbook: little-endian, each a 16-bit type, a 16-bit length and at most
// 8224 bytes of body; a longer shared text table goes on in continuation records.
#include "core/SpreadsheetWriter.h"

#include "core/CompoundFile.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/SpreadsheetRecords_p.h"
#include "core/StrUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using namespace biff;

constexpr std::size_t kMaxBody = 8224;
constexpr Word kUtf16CodePage = 1200;
// Cells take the first cell style, after the fifteen built-in styles.
constexpr Word kCellStyle = 15;
constexpr Int64 kRkMin = -(Int64(1) << 29), kRkMax = (Int64(1) << 29) - 1;

template <class T> void Put(String& S, T V) {
  for (std::size_t i = 0; i < sizeof(T); ++i) S.push_back(static_cast<char>((static_cast<std::uint64_t>(V) >> (8 * i)) & 0xFF));
}

void Record(String& Out, Word Type, std::string_view Body) {
  Put<Word>(Out, Type);
  Put<Word>(Out, static_cast<Word>(Body.size()));
  Out.append(Body);
}

String Bof(Word Kind) {
  String b;
  for (Word w : {Word(0x0600), Kind, Word(0x0DBB), Word(0x07CC)}) Put<Word>(b, w);
  Put<std::uint32_t>(b, 0);
  Put<std::uint32_t>(b, 0x0600);
  return b;
}

// A short text of ASCII or Latin letters (a count byte, then one byte per character).
String ShortText(std::u16string_view Text) {
  String b;
  Put<Byte>(b, static_cast<Byte>(Text.size()));
  const bool wide = std::any_of(Text.begin(), Text.end(), [](char16_t c) { return c > 0xFF; });
  Put<Byte>(b, wide ? 1 : 0);
  for (char16_t c : Text) wide ? Put<Word>(b, c) : Put<Byte>(b, static_cast<Byte>(c));
  return b;
}

bool Compressible(const WideString& Text) {
  return std::all_of(Text.begin(), Text.end(), [](char16_t c) { return c <= 0xFF; });
}

}  // namespace

// ---------------------------------------------------------------- cells

void TWorkbookWriter::Cell(Word Type, int Row, int Col, std::string_view Value) {
  // Row numbers are 16 bits: a longer table would wrap onto the first rows.
  if (Row < 0 || Row >= MaxRows) throw Exception(Format(STooManyRows, {MaxRows}));
  if (Col < 0 || Col >= MaxColumns)
    throw Exception(Format(STooManyColumns, {MaxColumns}));
  String body;
  Put<Word>(body, static_cast<Word>(Row));
  Put<Word>(body, static_cast<Word>(Col));
  Put<Word>(body, kCellStyle);
  body.append(Value);
  Record(FCells, Type, body);
  FRows = std::max(FRows, Row + 1);
  FColumns = std::max(FColumns, Col + 1);
}

void TWorkbookWriter::AddLabel(int Row, int Col, std::string_view Utf8) {
  String key(Utf8);
  auto found = FTextIndex.find(key);
  std::uint32_t index = 0;
  if (found != FTextIndex.end()) {
    index = found->second;
  } else {
    WideString text = Utf8ToUtf16(Utf8);
    if (text.size() > std::size_t(MaxTextLength))
      throw Exception(Format(SCellTextTooLong, {int(text.size()), MaxTextLength}));
    index = static_cast<std::uint32_t>(FTexts.size());
    FTexts.push_back(std::move(text));
    FTextIndex.emplace(std::move(key), index);
  }
  String value;
  Put<std::uint32_t>(value, index);
  Cell(rLabelSst, Row, Col, value);
  ++FTextReferences;
}

void TWorkbookWriter::AddNumber(int Row, int Col, double Value) {
  static_assert(std::endian::native == std::endian::little, "the file's doubles are little-endian");
  Cell(rNumber, Row, Col, std::string_view(reinterpret_cast<const char*>(&Value), 8));
}

void TWorkbookWriter::AddInteger(int Row, int Col, Int64 Value) {
  if (Value < kRkMin || Value > kRkMax) return AddNumber(Row, Col, static_cast<double>(Value));
  String value;
  Put<std::uint32_t>(value, static_cast<std::uint32_t>(static_cast<std::int32_t>(Value * 4 + 2)));
  Cell(rRk, Row, Col, value);
}

void TWorkbookWriter::AddBlank(int Row, int Col) { Cell(rBlank, Row, Col, {}); }

// ---------------------------------------------------------------- the stream

// The shared texts: each a 16-bit count, a flag byte (0 one byte per character, 1 two) and
// the characters. A text that does not fit its record goes on in the next, which starts with
// the flag byte again; a text's count and flag are never parted from its first character.
String TWorkbookWriter::SharedTextRecords() const {
  std::vector<String> bodies(1);
  Put<std::uint32_t>(bodies[0], FTextReferences);
  Put<std::uint32_t>(bodies[0], static_cast<std::uint32_t>(FTexts.size()));
  for (const WideString& text : FTexts) {
    const bool narrow = Compressible(text);
    const std::size_t charSize = narrow ? 1 : 2;
    if (bodies.back().size() + 3 + (text.empty() ? 0 : charSize) > kMaxBody) bodies.emplace_back();
    Put<Word>(bodies.back(), static_cast<Word>(text.size()));
    Put<Byte>(bodies.back(), narrow ? 0 : 1);
    for (std::size_t at = 0; at < text.size();) {
      std::size_t room = (kMaxBody - bodies.back().size()) / charSize;
      // A character of two units stays whole in one record: readers decode a record's part
      // of a text on its own.
      auto fits = [&](std::size_t Take) {
        return Take == text.size() - at || Take == 0 || text[at + Take - 1] < 0xD800 || text[at + Take - 1] > 0xDBFF
                   ? Take
                   : Take - 1;
      };
      if (fits(std::min(room, text.size() - at)) == 0) {
        bodies.emplace_back();
        Put<Byte>(bodies.back(), narrow ? 0 : 1);
        room = (kMaxBody - 1) / charSize;
      }
      const std::size_t take = fits(std::min(room, text.size() - at));
      for (std::size_t i = at; i < at + take; ++i) narrow ? Put<Byte>(bodies.back(), Byte(text[i])) : Put<Word>(bodies.back(), text[i]);
      at += take;
    }
  }
  String out;
  for (std::size_t i = 0; i < bodies.size(); ++i) Record(out, i == 0 ? rSst : rContinue, bodies[i]);
  return out;
}

String TWorkbookWriter::GlobalRecords(std::size_t& SheetOffsetAt) const {
  String out;
  Record(out, rBof, Bof(0x0005));
  String codePage;
  Put<Word>(codePage, kUtf16CodePage);
  Record(out, rCodePage, codePage);
  String window;
  for (Word w : {Word(0), Word(0), Word(0x4000), Word(0x2000), Word(0x0038), Word(0), Word(0), Word(1), Word(0x0258)})
    Put<Word>(window, w);
  Record(out, rWindow1, window);
  // Five fonts, as the spreadsheet programs expect (index 4 is never used); the Chinese face.
  String font;
  for (Word w : {Word(240), Word(0), Word(0x7FFF), Word(400), Word(0)}) Put<Word>(font, w);
  for (Byte b : {Byte(0), Byte(0), Byte(134), Byte(0)}) Put<Byte>(font, b);
  font += ShortText(u"宋体");
  for (int i = 0; i < 5; ++i) Record(out, rFont, font);
  // Fifteen built-in styles and one cell style over them, all General, bottom-aligned.
  for (int i = 0; i <= kCellStyle; ++i) {
    String xf;
    for (Word w : {Word(0), Word(0), Word(i < kCellStyle ? 0xFFF5 : 0x0001)}) Put<Word>(xf, w);
    for (Byte b : {Byte(0x20), Byte(0), Byte(0), Byte(0)}) Put<Byte>(xf, b);
    Put<std::uint32_t>(xf, 0);
    Put<std::uint32_t>(xf, 0);
    Put<Word>(xf, 0x20C0);
    Record(out, rXf, xf);
  }
  String style;
  Put<Word>(style, 0x8000);
  Put<Byte>(style, 0);
  Put<Byte>(style, 0xFF);
  Record(out, rStyle, style);
  String sheet;
  SheetOffsetAt = out.size() + 4;  // filled in once the globals' length is known
  Put<std::uint32_t>(sheet, 0);
  Put<Word>(sheet, 0);  // visible worksheet
  sheet += ShortText(u"Sheet1");
  Record(out, rBoundSheet, sheet);
  out += SharedTextRecords();
  Record(out, rEof, {});
  return out;
}

String TWorkbookWriter::SheetRecords() const {
  String out;
  Record(out, rBof, Bof(0x0010));
  String dimensions;
  Put<std::uint32_t>(dimensions, 0);
  Put<std::uint32_t>(dimensions, static_cast<std::uint32_t>(FRows));
  Put<Word>(dimensions, 0);
  Put<Word>(dimensions, static_cast<Word>(FColumns));
  Put<Word>(dimensions, 0);
  Record(out, rDimensions, dimensions);
  String window;
  for (Word w : {Word(0x06B6), Word(0), Word(0), Word(64), Word(0), Word(0), Word(0), Word(0), Word(0)})
    Put<Word>(window, w);
  Record(out, rWindow2, window);
  out += FCells;
  Record(out, rEof, {});
  return out;
}

String TWorkbookWriter::WorkbookStream() const {
  std::size_t offsetAt = 0;
  String out = GlobalRecords(offsetAt);
  const auto sheetAt = static_cast<std::uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[offsetAt + std::size_t(i)] = static_cast<char>((sheetAt >> (8 * i)) & 0xFF);
  return out + SheetRecords();
}

String TWorkbookWriter::FileBytes() const { return CompoundFileOf("Workbook", WorkbookStream()); }
