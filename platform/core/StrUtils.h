#pragma once
// Character-aware string routines. Strings hold UTF-8; indexes and counts are in
// characters (code points) and 1-based, as the system's code expects.
#include "core/System.h"
#include <string_view>
#include <vector>

extern const char* const sLineBreak;  // CR LF

// --- characters: one rule for every routine that counts, finds, codes or walks them ---
// A character is a well-formed UTF-8 sequence (no overlong form, no surrogate, nothing past
// U+10FFFF). A byte that is no part of one, as a text read from a file in another encoding may
// hold, is a stray byte: a character of its own whose code is kStrayByteCode + the byte,
// U+DC80..U+DCFF (low surrogates, which no character has), so codes and characters correspond
// one to one (Chr(Ord(c)) is c for every character).
// A text holds a stray byte as its code's own three bytes, ED B2 80 to ED B3 BF: no UTF-8
// sequence (they spell a surrogate) and none that a neighbour can take a byte from or give one
// to. So texts joined, cut or written into keep every character they had (the stray bytes E4
// and B8 AD side by side are two characters, never 中), and equal texts are equal bytes, which
// order as their codes do. Texts take this form where they come in from outside
// (TextFromBytes, or TextFileToUtf8 for a text file: files, streams, component streams, INI
// files and the settings store, the database, the clipboard's 8-bit text, script units) and
// give the bytes back where they leave (BytesFromText, the code page's and UTF-16's encoders:
// files written in the encoding read, the database, GBK exports). Every entry reads bytes by
// the one rule: a well-formed sequence is a character, every other byte a stray byte, so the
// three bytes of a held form that come in from outside (ED B3 A9) are three stray bytes, as
// every other reader of UTF-8 reads them, never the one stray byte a text holds them for. A
// raw byte met in a text that came in no such way (a buffer of bytes written into a text by
// the program itself, a literal) reads as the same stray character, one byte long (and three
// raw bytes that spell a held form as that stray byte); HeldText makes such a text a held one.
// Length, Copy, Pos, Delete, Insert, a text's i-th character, Ord, Chr, the code page's order and
// every walk over a text's characters in the libraries go by this rule, through the routines
// below.
constexpr char32_t kStrayByteCode = 0xDC00;
// Whether the code is a stray byte's (U+DC80..U+DCFF).
bool IsStrayCode(char32_t code);
// The bytes of the character that starts at pos (1 to 4), pos inside s.
std::size_t Utf8CharLen(std::string_view s, std::size_t pos);
// The same in a text that ends in a NUL byte, read no further than it (1 at the NUL).
std::size_t Utf8CharLen(const char* P);
// Where the character before the one that starts at pos starts (0 < pos <= size).
std::size_t Utf8PrevChar(std::string_view s, std::size_t pos);
// Whether a character starts at pos (0 and the end included).
bool IsCharStart(std::string_view s, std::size_t pos);
std::size_t CharToByteIndex(std::string_view s, int charIndex0);  // byte offset of 0-based char
// The byte offset Chars characters on from the character that starts at byte From, clipped to
// the end: the one walk that Length, Copy, Pos and CharToByteIndex count characters by. A run of
// ASCII goes eight bytes at a time.
std::size_t Utf8Advance(std::string_view s, std::size_t from, int chars);
int ByteToCharIndex(std::string_view s, std::size_t byteIndex);    // chars before a byte offset
// The characters that start in [From, To), From a character's start.
std::size_t CountChars(std::string_view s, std::size_t from, std::size_t to);
// Reads one character, advances pos past it: its code point, U+FFFD for a stray byte (for
// display; Ord's code is CharCodeAt's).
char32_t DecodeUtf8(std::string_view s, std::size_t& pos);
// The code of the character at pos by the rule above (a stray byte's in the stray range); pos
// moves past it.
char32_t CharCodeAt(std::string_view s, std::size_t& pos);
// Whether some character has the code: 0..U+10FFFF but the surrogates, and the stray range.
bool IsCharCode(Int64 code);
// The character with the code added to out (a stray byte's code adds the byte held as a text
// holds it); false, out unchanged, for a code no character has.
bool AppendCharCode(String& out, Int64 code);
// One character that is no stray byte: true with its code point and pos after it; false for a
// stray byte, pos after it.
bool NextUtf8Char(std::string_view s, std::size_t& pos, char32_t& cp);
// The UTF-8 of a code point (a surrogate's three bytes too).
void AppendUtf8(String& out, char32_t cp);
// Characters as their codes (CharCodeAt's, a stray byte's included) and back; a code no
// character has becomes U+FFFD.
std::u32string Utf8ToUtf32(std::string_view s);
String Utf32ToUtf8(std::u32string_view s);
bool IsAscii(std::string_view s);
// The bytes of the text's leading run of ASCII: where its first other byte stands, or its size.
std::size_t AsciiPrefix(std::string_view s);

// --- Delphi-style character routines (1-based, in characters) ---
int Length(std::string_view s);
String Copy(std::string_view s, int index, int count);
int Pos(std::string_view sub, std::string_view s);
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
// The byte offset where sub's characters first stand in s from byte From on (a character's
// start), npos when nowhere: a byte match that begins or ends inside a character is none.
std::size_t FindChars(std::string_view s, std::string_view sub, std::size_t from = 0);
void Delete(String& s, int index, int count);
void Insert(std::string_view src, String& s, int index);
void SetLength(String& s, int newLength);  // pads with spaces
String CharAt(std::string_view s, int index);  // the index-th character as a string, '' past the end
// The character with the code (CharCodeAt's codes); ERangeError for a code no character has.
String Chr(Int64 code);
int Ord(std::string_view s);                     // code of the first character, 0 when empty
String StringOfChar(std::string_view ch, int count);
String DupeString(std::string_view s, int count);
String LeftStr(std::string_view s, int count);
String RightStr(std::string_view s, int count);
String MidStr(std::string_view s, int index, int count);
String ReverseString(std::string_view s);

// --- case and comparison ---
String UpperCase(std::string_view s);   // ASCII only
String LowerCase(std::string_view s);
// Unicode simple case mapping; a malformed byte stays as it is.
String AnsiUpperCase(std::string_view s);
String AnsiLowerCase(std::string_view s);
// One character with the same Unicode simple case mapping as AnsiUpperCase, AnsiLowerCase.
char32_t AnsiUpperChar(char32_t c);
char32_t AnsiLowerChar(char32_t c);
// A letter or digit of any script (what word-wise editing treats as part of a word).
bool IsLetterOrDigitChar(char32_t c);
// '0' to '9' alone, whatever the locale: what numbers in files and masks are written with.
constexpr bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
int CompareStr(std::string_view a, std::string_view b);    // byte order, <0 0 >0
int CompareText(std::string_view a, std::string_view b);   // ASCII case folded
bool SameStr(std::string_view a, std::string_view b);
// Inline: names are looked up by it on every property access.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Only a letter in its two cases differs in bit 0x20 alone.
    unsigned char upper = x & ~0x20;
    if ((x ^ y) != 0x20 || upper < 'A' || upper > 'Z') return false;
  }
  return true;
}
// A hash that agrees with SameText (names equal but for ASCII case hash alike), so that
// case-insensitive tables are searched without building an upper-case copy.
// It reads the length and three characters only: the names it serves are short, and the
// table compares the whole name anyway.
inline std::size_t TextHash(std::string_view s) noexcept {
  std::size_t n = s.size();
  if (n == 0) return 0;
  auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(s[i] | 0x20)); };
  std::size_t h = (n << 24) ^ (at(0) << 16) ^ (at(n / 2) << 8) ^ at(n - 1);
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
// The same agreement over every character: for names that differ only in their middle (the
// numbered names a counter hands out), which the short hash above puts in one bucket.
inline std::size_t WholeTextHash(std::string_view s) noexcept {
  std::size_t h = 0xCBF29CE484222325ull;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    h = (h ^ (u >= 'A' && u <= 'Z' ? u | 0x20 : u)) * 0x100000001B3ull;
  }
  return h;
}
int AnsiCompareStr(std::string_view a, std::string_view b);   // the program's collation: core/Collation.h
int AnsiCompareText(std::string_view a, std::string_view b);  // the same without regard to case
// Equal but for case: character by character the same upper case and the same lower case (so
// 'A' is 'a', but ı is no i and ſ no s: their lower cases differ), a malformed byte the same
// byte. Exactly the texts AnsiCompareText finds equal.
bool AnsiSameText(std::string_view a, std::string_view b);
// A hash that agrees with AnsiSameText: texts equal but for case hash alike (each character by
// its upper case, a malformed byte as itself), so a table of names is searched without
// building an upper-case copy of the name asked for.
std::size_t AnsiTextHash(std::string_view s) noexcept;
bool AnsiSameStr(std::string_view a, std::string_view b);
int AnsiPos(std::string_view sub, std::string_view s);
bool StartsStr(std::string_view sub, std::string_view s);
bool EndsStr(std::string_view sub, std::string_view s);
bool StartsText(std::string_view sub, std::string_view s);
bool EndsText(std::string_view sub, std::string_view s);
bool ContainsStr(std::string_view s, std::string_view sub);
bool ContainsText(std::string_view s, std::string_view sub);

// --- trimming, quoting, replacing ---
String Trim(std::string_view s);  // strips codes 0..32 at both ends
String TrimLeft(std::string_view s);
String TrimRight(std::string_view s);
// The parts of s between separators, each trimmed; empty parts are dropped ("a; ;b" -> a, b).
std::vector<String> SplitTrimmed(std::string_view s, char separator);
String QuotedStr(std::string_view s);  // 'it''s'
String AnsiQuotedStr(std::string_view s, char quote);
// AnsiQuotedStr(s, quote) added to the end of out, without a string of its own.
void AppendQuotedStr(String& out, std::string_view s, char quote);
String AnsiDequotedStr(std::string_view s, char quote);  // s unchanged when not quoted
String AnsiExtractQuotedStr(const char*& p, char quote);  // reads a quoted string, advances p

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
KELM_SET(TReplaceFlags, TReplaceFlag)
String StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                     TReplaceFlags flags);
String AdjustLineBreaks(std::string_view s);  // every line break becomes CR LF
bool IsDelimiter(std::string_view delimiters, std::string_view s, int index);
int LastDelimiter(std::string_view delimiters, std::string_view s);

// --- encodings, at the system's boundaries ---
// Bytes from outside (UTF-8, perhaps with bytes that are none) as a text: each byte that is no
// part of a well-formed sequence held as the rule above holds a stray byte (bytes that spell a
// held form are three such bytes, as every other reader reads them). Well-formed UTF-8 comes
// back as it is. BytesFromText gives the bytes back: BytesFromText(TextFromBytes(b)) is b.
String TextFromBytes(std::string_view Bytes);
// Bytes from outside taken a piece at a time (a stream read in parts): how many of Bytes make
// its first Chars characters by TextFromBytes's rule, Chars becoming how many there are (fewer
// when the bytes run out). With More (bytes may follow), bytes at the end that begin a
// sequence the next bytes could complete make no character yet and are left: a character is
// never cut between two pieces, so pieces of any size read the characters TextFromBytes reads
// in the whole. TextFromBytes of the bytes taken is those characters.
std::size_t BytesOfChars(std::string_view Bytes, int& Chars, bool More);
// A text as bytes for outside: each stray byte the byte it is.
String BytesFromText(std::string_view Text);
// BytesFromText(Text) added to the end of out, without a string of its own.
void AppendBytesFromText(String& out, std::string_view Text);
// A text that may hold raw stray bytes (given as bytes from inside the program) with each held;
// a text that holds none comes back as it is, a held stray byte included.
String HeldText(std::string_view Text);
// Whether s holds a byte that is neither part of a character nor a held stray byte (what
// HeldText changes).
bool HasRawStrayBytes(std::string_view s);
// UTF-16: a stray byte is the lone low surrogate of its code, and such a surrogate read is the
// stray byte again; any other lone surrogate reads as U+FFFD.
WideString Utf8ToUtf16(std::string_view s);
String Utf16ToUtf8(std::u16string_view s);
// Characters GBK cannot hold become '?'; a stray byte is the byte.
String Utf8ToGbk(std::string_view s);
// Utf8ToGbk(s) added to the end of out, without a string of its own.
void AppendUtf8AsGbk(String& out, std::string_view s);
// The 8-bit text of files other programs read (exports, the older report files): GB18030,
// which gives GBK's characters their GBK bytes (bar a few it moved) and every other character
// four bytes, so nothing is lost and a GBK reader still reads a GBK text. A stray byte is the
// byte.
String Utf8ToGb18030(std::string_view s);
void AppendUtf8AsGb18030(String& out, std::string_view s);
// The code page's bytes (GBK's or GB18030's, and Utf8ToGb18030's or Utf8ToGbk's) as a text
// again: a byte GB18030 does not read is the stray byte it was, as TextFromBytes holds one. The
// one decoder of the code page: none turns a byte it cannot read into U+FFFD or drops it.
String Gb18030ToText(std::string_view Bytes);
// Text files as the system reads and writes them (string lists, the designer's script files):
// UTF-8 with or without its byte order mark, UTF-16 with its mark, anything else the 8-bit code
// page (GB18030, which reads GBK's files as GBK and holds every character).
enum TTextFileEncoding : int { tfCodePage, tfUtf8, tfUtf8Bom, tfUtf16LE, tfUtf16BE };
// A file's bytes as text, Encoding receiving which of the above they are. A byte the encoding
// does not read stays in the text as a stray byte (see the rule above), so a text read and
// written back in its encoding gives its bytes again: a GBK file with a byte GB18030 lacks, a
// Latin-1 file, all come back byte for byte.
String TextFileToUtf8(std::string_view Bytes, TTextFileEncoding* Encoding = nullptr);
// The text as a file's bytes in the encoding, its byte order mark first where it has one. A
// stray byte is written as itself in the code page and UTF-8, as its lone surrogate in UTF-16.
String Utf8ToTextFile(std::string_view Text, TTextFileEncoding Encoding);
// Well-formed UTF-8: no stray continuation bytes, no truncated or overlong sequences, no
// surrogates, nothing above U+10FFFF. Plain ASCII is valid.
bool IsValidUtf8(std::string_view s);
// Converts bytes between two iconv encodings; throws EConvertError when the encoding is unknown.
String ConvertEncoding(std::string_view bytes, const char* from, const char* to);
