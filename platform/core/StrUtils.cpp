#include "core/StrUtils.h"
#include "core/TextStreams.h"
#include "core/Collation.h"
#include "core/Exceptions.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <iconv.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <clocale>
#include <locale.h>
#include <mutex>

const char* const sLineBreak = "\r\n";

// ---------------------------------------------------------------- UTF-8 primitives

namespace {

// Eight bytes at P, all ASCII.
inline bool AsciiWord(const char* P) {
  std::uint64_t w;
  std::memcpy(&w, P, sizeof w);
  return (w & 0x8080808080808080ull) == 0;
}

// Thirty-two bytes at P, all ASCII: four words' high bits looked at together (a long text of
// ASCII, a file of digits, passes in a quarter of the steps word by word takes).
inline bool AsciiBlock(const char* P) {
  std::uint64_t w[4];
  std::memcpy(w, P, sizeof w);
  return ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) == 0;
}

inline bool IsContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// The bytes of the sequence at P, with Left bytes from P on (at least 1): a well-formed
// sequence (the second byte in the range Unicode's table gives its lead, the others
// continuation bytes) is its length; with HeldStrays, a held stray byte (ED B2 80 to ED B3 BF)
// is three; anything else is 1, a raw stray byte alone. The bytes are read in order and none
// after one that fails, so a text that ends in a NUL is never read past it.
template <bool HeldStrays>
inline std::size_t SequenceLength(const unsigned char* P, std::size_t Left) {
  const unsigned b0 = P[0];
  if (b0 < 0xC2) return 1;  // ASCII, a continuation byte or an overlong lead
  if (b0 < 0xE0) return Left >= 2 && IsContinuationByte(P[1]) ? 2 : 1;
  if (b0 < 0xF0) {
    if (Left < 3) return 1;
    const unsigned b1 = P[1];
    // After ED: 80..9F, a character; B2..B3, a held stray byte; the rest surrogates that are
    // nothing.
    const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 != 0xED ? 0xBF : HeldStrays ? 0xB3 : 0x9F;
    if (b1 < low || b1 > high || (HeldStrays && b0 == 0xED && b1 >= 0xA0 && b1 < 0xB2)) return 1;
    return IsContinuationByte(P[2]) ? 3 : 1;
  }
  if (b0 < 0xF5) {
    if (Left < 4) return 1;
    const unsigned b1 = P[1];
    const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
    return b1 >= low && b1 <= high && IsContinuationByte(P[2]) && IsContinuationByte(P[3]) ? 4 : 1;
  }
  return 1;
}

// The one rule, for every walk over a text: the bytes of the character at P.
inline std::size_t CharLenAt(const unsigned char* P, std::size_t Left) { return SequenceLength<true>(P, Left); }

inline std::size_t CharLen(std::string_view s, std::size_t pos) {
  return CharLenAt(reinterpret_cast<const unsigned char*>(s.data()) + pos, s.size() - pos);
}

// The code of the character of Length bytes at P (CharLenAt's length): its code point, a held
// stray byte's code as its three bytes spell it, a raw stray byte's kStrayByteCode + the byte.
inline char32_t CodeAt(const unsigned char* P, std::size_t Length) {
  switch (Length) {
    case 2: return static_cast<char32_t>(P[0] & 0x1F) << 6 | (P[1] & 0x3F);
    case 3: return static_cast<char32_t>(P[0] & 0x0F) << 12 | static_cast<char32_t>(P[1] & 0x3F) << 6 | (P[2] & 0x3F);
    case 4:
      return static_cast<char32_t>(P[0] & 0x07) << 18 | static_cast<char32_t>(P[1] & 0x3F) << 12 |
             static_cast<char32_t>(P[2] & 0x3F) << 6 | (P[3] & 0x3F);
    default: return P[0] < 0x80 ? P[0] : kStrayByteCode + P[0];
  }
}

// Whether the Length bytes at P are a held stray byte (ED B2 xx, ED B3 xx).
inline bool IsHeldStrayAt(const unsigned char* P, std::size_t Length) {
  return Length == 3 && P[0] == 0xED && P[1] >= 0xB2;
}

// The bytes of a stray byte held in a text: its code's three.
inline void AppendHeldStray(String& out, unsigned char b) {
  const char32_t code = kStrayByteCode + b;
  out += '\xED';
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

bool IsStrayCode(char32_t code) { return code >= kStrayByteCode + 0x80 && code <= kStrayByteCode + 0xFF; }

std::size_t Utf8CharLen(const char* P) { return CharLenAt(reinterpret_cast<const unsigned char*>(P), SIZE_MAX); }

std::size_t Utf8CharLen(std::string_view s, std::size_t pos) { return CharLen(s, pos); }

std::size_t Utf8PrevChar(std::string_view s, std::size_t pos) {
  // A byte that is no continuation byte always starts a character (sequences only take
  // continuation bytes after their lead), so the one before pos starts at the nearest such byte
  // at most three back when its sequence reaches exactly to pos; otherwise the byte before pos
  // is a stray one.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (!IsContinuationByte(b(pos - 1))) return pos - 1;
  for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
    const std::size_t lead = pos - back;
    if (IsContinuationByte(b(lead))) continue;
    return lead + CharLen(s, lead) == pos ? lead : pos - 1;
  }
  return pos - 1;
}

bool IsCharStart(std::string_view s, std::size_t pos) {
  if (pos == 0 || pos >= s.size() || !IsContinuationByte(static_cast<unsigned char>(s[pos]))) return true;
  // A continuation byte is a character's start unless a sequence from a lead at most three
  // back takes it in.
  for (std::size_t back = 1; back <= 3 && back <= pos; ++back) {
    const std::size_t lead = pos - back;
    if (IsContinuationByte(static_cast<unsigned char>(s[lead]))) continue;
    return lead + CharLen(s, lead) <= pos;
  }
  return true;
}

std::size_t Utf8Advance(std::string_view s, std::size_t from, int chars) {
  const std::size_t size = s.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t pos = from;
  while (chars > 0 && pos < size) {
    if (chars >= 8 && pos + 8 <= size && AsciiWord(s.data() + pos)) {
      pos += 8;
      chars -= 8;
      continue;
    }
    pos += CharLenAt(bytes + pos, size - pos);
    --chars;
  }
  return pos < size ? pos : size;
}

std::size_t CharToByteIndex(std::string_view s, int charIndex0) { return Utf8Advance(s, 0, charIndex0); }

std::size_t CountChars(std::string_view s, std::size_t from, std::size_t to) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  to = std::min(to, s.size());
  std::size_t n = 0, pos = from;
  while (pos < to) {
    if (pos + 8 <= to && AsciiWord(s.data() + pos)) {
      pos += 8;
      n += 8;
      continue;
    }
    pos += CharLenAt(bytes + pos, s.size() - pos);
    ++n;
  }
  return n;
}

int ByteToCharIndex(std::string_view s, std::size_t byteIndex) { return static_cast<int>(CountChars(s, 0, byteIndex)); }

char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  char32_t cp = 0;
  return NextUtf8Char(s, pos, cp) ? cp : 0xFFFD;
}

char32_t CharCodeAt(std::string_view s, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t length = CharLenAt(p, s.size() - pos);
  pos += length;
  return CodeAt(p, length);
}

bool IsCharCode(Int64 code) {
  if (code < 0 || code > 0x10FFFF) return false;
  return code < 0xD800 || code > 0xDFFF || IsStrayCode(static_cast<char32_t>(code));
}

bool AppendCharCode(String& out, Int64 code) {
  if (!IsCharCode(code)) return false;
  // A stray byte's code gives its held form, the code's own three bytes.
  AppendUtf8(out, static_cast<char32_t>(code));
  return true;
}

bool NextUtf8Char(std::string_view s, std::size_t& pos, char32_t& cp) {
  const char32_t code = CharCodeAt(s, pos);
  if (IsStrayCode(code)) return false;
  cp = code;
  return true;
}

void AppendUtf8(String& out, char32_t cp) {
  if (cp < 0x80) out += static_cast<char>(cp);
  else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string Utf8ToUtf32(std::string_view s) {
  // Plain ASCII, as most report texts are, widens byte for byte.
  if (IsAscii(s)) return std::u32string(s.begin(), s.end());
  std::u32string r;
  r.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) r += CharCodeAt(s, p);
  return r;
}

String Utf32ToUtf8(std::u32string_view s) {
  String r;
  r.reserve(s.size());
  for (char32_t c : s)
    if (c < 0x80) r += static_cast<char>(c);
    else if (!AppendCharCode(r, c)) AppendUtf8(r, 0xFFFD);
  return r;
}

bool IsAscii(std::string_view s) {
  // Whole words, then the last eight bytes (which may overlap the last word read): no byte is
  // looked at alone. A text shorter than a word is read as two overlapping halves of four,
  // two or one byte. Most texts asked about are short (a report object's name, its lines).
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (!AsciiWord(p + i)) return false;
    return AsciiWord(p + n - 8);
  }
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return ((a | b) & 0x80808080u) == 0;
  }
  if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, p, 2);
    std::memcpy(&b, p + n - 2, 2);
    return ((a | b) & 0x8080u) == 0;
  }
  return n == 0 || static_cast<unsigned char>(p[0]) < 0x80;
}

std::size_t AsciiPrefix(std::string_view s) {
  // Eight bytes at a time: any high bit in the word is a byte beyond ASCII, and the look ends
  // there (a text of Chinese is answered by its first word).
  std::size_t p = 0;
  const std::size_t n = s.size();
  for (; p + 8 <= n && AsciiWord(s.data() + p); p += 8) {}
  while (p < n && static_cast<unsigned char>(s[p]) < 0x80) ++p;
  return p;
}

// ---------------------------------------------------------------- character routines

int Length(std::string_view s) { return static_cast<int>(CountChars(s, 0, s.size())); }

String Copy(std::string_view s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0) return {};
  const std::size_t b = CharToByteIndex(s, index - 1);
  return String(s.substr(b, Utf8Advance(s, b, count) - b));
}

std::size_t FindChars(std::string_view s, std::string_view sub, std::size_t from) {
  for (std::size_t f = s.find(sub, from); f != std::string_view::npos; f = s.find(sub, f + 1))
    // The bytes match characters for characters only where both ends are characters' starts:
    // a stray byte sought must not be found inside a character, nor a character's first bytes
    // at the front of a longer one.
    if (IsCharStart(s, f) && IsCharStart(s, f + sub.size())) return f;
  return std::string_view::npos;
}

int PosEx(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1) return 0;
  const std::size_t start = CharToByteIndex(s, offset - 1);
  const std::size_t f = FindChars(s, sub, start);
  if (f == std::string_view::npos) return 0;
  return ByteToCharIndex(s, f) + 1;
}

int Pos(std::string_view sub, std::string_view s) { return PosEx(sub, s, 1); }
int AnsiPos(std::string_view sub, std::string_view s) { return Pos(sub, s); }

void Delete(String& s, int index, int count) {
  if (index < 1 || count <= 0) return;
  std::size_t b = CharToByteIndex(s, index - 1);
  if (b >= s.size()) return;
  std::size_t e = CharToByteIndex(std::string_view(s).substr(b), count) + b;
  s.erase(b, e - b);
}

void Insert(std::string_view src, String& s, int index) {
  if (index < 1) index = 1;
  s.insert(CharToByteIndex(s, index - 1), src);
}

void SetLength(String& s, int n) {
  if (n <= 0) { s.clear(); return; }
  int len = Length(s);
  if (n < len) s.resize(CharToByteIndex(s, n));
  else s.append(static_cast<std::size_t>(n - len), ' ');
}

String CharAt(std::string_view s, int index) { return Copy(s, index, 1); }

String Chr(Int64 code) {
  String r;
  if (!AppendCharCode(r, code)) RangeCheckError();
  return r;
}

int Ord(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t p = 0;
  return static_cast<int>(CharCodeAt(s, p));
}

String DupeString(std::string_view s, int count) {
  String r;
  for (int i = 0; i < count; ++i) r += s;
  return r;
}
String StringOfChar(std::string_view ch, int count) { return DupeString(Copy(ch, 1, 1), count); }
String LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }
String RightStr(std::string_view s, int count) {
  int len = Length(s);
  return count >= len ? String(s) : Copy(s, len - count + 1, count);
}
String MidStr(std::string_view s, int index, int count) { return Copy(s, index, count); }
String ReverseString(std::string_view s) {
  std::u32string u = Utf8ToUtf32(s);
  return Utf32ToUtf8(std::u32string(u.rbegin(), u.rend()));
}

// ---------------------------------------------------------------- case and comparison

namespace {
locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}
// Blocks whose characters have no case in the Unicode data: CJK symbols, kana, the CJK
// ideographs (the base block, extension A and the supplementary planes' ideographs) and the
// Hangul syllables. Chinese text is mostly these: they map to themselves without asking the
// locale.
inline bool Caseless(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x20000 && c <= 0x3134F);
}
char32_t FoldUpper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (Caseless(c)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), Utf8Locale()));
}
char32_t FoldLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (Caseless(c)) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), Utf8Locale()));
}
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
}  // namespace

char32_t AnsiUpperChar(char32_t c) { return FoldUpper(c); }
char32_t AnsiLowerChar(char32_t c) { return FoldLower(c); }

bool IsLetterOrDigitChar(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return iswalnum_l(static_cast<wint_t>(c), Utf8Locale()) != 0;
}

String UpperCase(std::string_view s) {
  String r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}
String LowerCase(std::string_view s) {
  String r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}
namespace {

// s with each character mapped by Fold; a malformed byte is kept. Characters Fold keeps go over
// as the bytes they are, a run at a time.
String MapCase(std::string_view s, char32_t (*Fold)(char32_t)) {
  String r;
  r.reserve(s.size());
  std::size_t kept = 0;  // where the run of characters kept as they are began
  for (std::size_t p = 0; p < s.size();) {
    const std::size_t at = p;
    char32_t c = 0;
    if (!NextUtf8Char(s, p, c)) continue;
    const char32_t f = Fold(c);
    if (f == c) continue;
    r.append(s.data() + kept, at - kept);
    AppendUtf8(r, f);
    kept = p;
  }
  r.append(s.data() + kept, s.size() - kept);
  return r;
}

}  // namespace

String AnsiUpperCase(std::string_view s) { return IsAscii(s) ? UpperCase(s) : MapCase(s, FoldUpper); }
String AnsiLowerCase(std::string_view s) { return IsAscii(s) ? LowerCase(s) : MapCase(s, FoldLower); }

int CompareStr(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    unsigned char cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameStr(std::string_view a, std::string_view b) { return a == b; }

int AnsiCompareStr(std::string_view a, std::string_view b) { return CollateCompare(a, b, TCollationCase::Sensitive); }
int AnsiCompareText(std::string_view a, std::string_view b) { return CollateCompare(a, b, TCollationCase::Insensitive); }

bool AnsiSameText(std::string_view a, std::string_view b) {
  // The same bytes, the answer of nearly every lookup that finds its name.
  const std::size_t n = std::min(a.size(), b.size());
  const std::size_t differ = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
  if (differ == n && a.size() == b.size()) return true;
  // The bytes both begin with are the same characters in both: the walk starts where the first
  // difference starts a character in both texts (a byte that is no continuation byte always
  // does), else at a character's start three bytes or more before it (where the bytes before
  // it decide alone where characters start). Names of one surname decode only where they differ.
  std::size_t pa = differ;
  const auto continuation = [](std::string_view s, std::size_t i) {
    return i < s.size() && IsContinuationByte(static_cast<unsigned char>(s[i]));
  };
  if (continuation(a, differ) || continuation(b, differ)) {
    pa = differ >= 3 ? differ - 3 : 0;
    while (!IsCharStart(a, pa)) --pa;
  }
  std::size_t pb = pa;
  while (pa < a.size() && pb < b.size()) {
    // Two ASCII bytes fold by themselves; only a multi-byte character needs decoding.
    const unsigned char xa = static_cast<unsigned char>(a[pa]), xb = static_cast<unsigned char>(b[pb]);
    if ((xa | xb) < 0x80) {
      if (AsciiUpper(static_cast<char>(xa)) != AsciiUpper(static_cast<char>(xb))) return false;
      ++pa;
      ++pb;
      continue;
    }
    // A stray byte equals only the same stray byte, held or not.
    const char32_t ca = CharCodeAt(a, pa), cb = CharCodeAt(b, pb);
    if (ca == cb) continue;
    if (IsStrayCode(ca) || IsStrayCode(cb)) return false;
    // Two different ideographs (U+4000 to U+9FFF, none with a case) differ without their cases.
    if (ca >= 0x4000 && ca <= 0x9FFF && cb >= 0x4000 && cb <= 0x9FFF) return false;
    if (FoldUpper(ca) != FoldUpper(cb) || FoldLower(ca) != FoldLower(cb)) return false;
  }
  return pa == a.size() && pb == b.size();
}
std::size_t AnsiTextHash(std::string_view s) noexcept {
  std::uint64_t h = 0xCBF29CE484222325ull;
  const std::size_t n = s.size();
  for (std::size_t p = 0; p < n;) {
    const unsigned char x = static_cast<unsigned char>(s[p]);
    std::uint32_t v;
    if (x < 0x80) {
      v = x >= 'a' && x <= 'z' ? x - 32u : x;
      ++p;
    } else if (x >= 0xE4 && x <= 0xE9 && p + 2 < n && (static_cast<unsigned char>(s[p + 1]) & 0xC0) == 0x80 &&
               (static_cast<unsigned char>(s[p + 2]) & 0xC0) == 0x80) {
      // U+4000 to U+9FFF, ideographs and the hexagrams among them, none with a case: each its
      // own upper case, read here (what Chinese names are made of).
      v = (x & 0x0Fu) << 12 | (static_cast<unsigned char>(s[p + 1]) & 0x3Fu) << 6 |
          (static_cast<unsigned char>(s[p + 2]) & 0x3Fu);
      p += 3;
    } else {
      // A stray byte, which only that byte equals, apart from every character.
      const char32_t c = CharCodeAt(s, p);
      v = IsStrayCode(c) ? 0x110000u + (c - kStrayByteCode) : static_cast<std::uint32_t>(FoldUpper(c));
    }
    h = (h ^ v) * 0x100000001B3ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }

bool StartsStr(std::string_view sub, std::string_view s) { return s.substr(0, sub.size()) == sub; }
bool EndsStr(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && s.substr(s.size() - sub.size()) == sub;
}
bool StartsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && AnsiSameText(s.substr(0, sub.size()), sub);
}
bool EndsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && AnsiSameText(s.substr(s.size() - sub.size()), sub);
}
bool ContainsStr(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }
bool ContainsText(std::string_view s, std::string_view sub) {
  return AnsiUpperCase(s).find(AnsiUpperCase(sub)) != String::npos;
}

// ---------------------------------------------------------------- trimming, quoting

String Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return String(s.substr(b, e - b));
}
String TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return String(s.substr(b));
}
String TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return String(s.substr(0, e));
}

std::vector<String> SplitTrimmed(std::string_view s, char separator) {
  std::vector<String> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(separator, start);
    if (end == std::string_view::npos) end = s.size();
    String part = Trim(s.substr(start, end - start));
    if (!part.empty()) parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

void AppendQuotedStr(String& out, std::string_view s, char quote) {
  out.reserve(out.size() + s.size() + 2);
  out += quote;
  for (std::size_t p = 0;;) {
    const std::size_t q = s.find(quote, p);
    if (q == std::string_view::npos) {
      out.append(s.substr(p));
      break;
    }
    out.append(s.substr(p, q + 1 - p));
    out += quote;
    p = q + 1;
  }
  out += quote;
}

String AnsiQuotedStr(std::string_view s, char quote) {
  String r;
  AppendQuotedStr(r, s, quote);
  return r;
}
String QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

String AnsiExtractQuotedStr(const char*& p, char quote) {
  String r;
  if (!p || *p != quote) return r;
  ++p;
  while (*p) {
    if (*p == quote) {
      if (p[1] == quote) { r += quote; p += 2; continue; }
      ++p;
      break;
    }
    r += *p++;
  }
  return r;
}

String AnsiDequotedStr(std::string_view s, char quote) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return String(s);
  String tmp(s);
  const char* p = tmp.c_str();
  String r = AnsiExtractQuotedStr(p, quote);
  return *p ? String(s) : r;
}

String StringReplace(std::string_view s, std::string_view oldP, std::string_view newP, TReplaceFlags flags) {
  if (oldP.empty()) return String(s);
  bool all = flags.Contains(rfReplaceAll);
  String hay = flags.Contains(rfIgnoreCase) ? AnsiUpperCase(s) : String(s);
  String pat = flags.Contains(rfIgnoreCase) ? AnsiUpperCase(oldP) : String(oldP);
  // Case folding can change byte lengths in rare cases; fall back to ASCII folding then.
  if (hay.size() != s.size() || pat.size() != oldP.size()) {
    hay = flags.Contains(rfIgnoreCase) ? UpperCase(s) : String(s);
    pat = flags.Contains(rfIgnoreCase) ? UpperCase(oldP) : String(oldP);
  }
  String r;
  std::size_t pos = 0;
  while (true) {
    std::size_t f = hay.find(pat, pos);
    if (f == String::npos) break;
    r.append(s.substr(pos, f - pos));
    r.append(newP);
    pos = f + pat.size();
    if (!all) break;
  }
  r.append(s.substr(pos));
  return r;
}

String AdjustLineBreaks(std::string_view s) {
  String r;
  r.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r') {
      r += "\r\n";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

bool IsDelimiter(std::string_view delimiters, std::string_view s, int index) {
  String ch = CharAt(s, index);
  return !ch.empty() && delimiters.find(ch) != std::string_view::npos;
}

int LastDelimiter(std::string_view delimiters, std::string_view s) {
  std::u32string d = Utf8ToUtf32(delimiters), u = Utf8ToUtf32(s);
  for (int i = static_cast<int>(u.size()) - 1; i >= 0; --i)
    if (d.find(u[i]) != std::u32string::npos) return i + 1;
  return 0;
}

// ---------------------------------------------------------------- encodings

namespace {
// Converts with iconv; an unconvertible or invalid input unit is replaced by `subst`
// (already in the target encoding) and skipped by `skip` bytes (0: one UTF-8 character).
namespace {

// One converter per direction and thread, opened on first use: exports convert every cell,
// and opening a converter costs more than converting a short text.
iconv_t Converter(const char* from, const char* to) {
  struct TCache {
    std::vector<std::pair<String, iconv_t>> Items;
    ~TCache() {
      for (auto& [key, cd] : Items) iconv_close(cd);
    }
  };
  thread_local TCache cache;
  String key = String(from) + ">" + to;
  for (auto& [k, cd] : cache.Items)
    if (k == key) return cd;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw EConvertError(Format(SUnknownEncoding, {String(from), String(to)}));
  cache.Items.emplace_back(key, cd);
  return cd;
}

}  // namespace

// KeepStray: an input byte the conversion does not read goes over as a stray byte of the text
// it converts to (held as texts hold one), in place of subst.
String Iconv(std::string_view in, const char* from, const char* to, std::string_view subst, std::size_t skip,
             bool KeepStray = false) {
  iconv_t cd = Converter(from, to);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state
  String out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  std::size_t used = 0;
  while (srcLeft > 0) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {  // EILSEQ or EINVAL: replace one unit and go on
      String stray;
      if (KeepStray) AppendHeldStray(stray, static_cast<unsigned char>(*src));
      if (KeepStray) subst = stray;
      std::size_t unit = skip ? skip : Utf8CharLen(std::string_view(src, srcLeft), 0);
      std::size_t n = std::min(unit, srcLeft);
      src += n;
      srcLeft -= n;
      if (out.size() - used < subst.size()) out.resize(out.size() * 2 + subst.size());
      out.replace(used, subst.size(), subst);
      used += subst.size();
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(used);
  return out;
}
}  // namespace

String ConvertEncoding(std::string_view bytes, const char* from, const char* to) {
  return Iconv(bytes, from, to, "?", 1);
}

WideString Utf8ToUtf16(std::string_view s) {
  WideString r;
  r.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) {
    // A stray byte's code is a lone low surrogate: the one unit it is.
    char32_t c = CharCodeAt(s, p);
    if (c >= 0x10000) {
      c -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (c >> 10));
      r += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      r += static_cast<char16_t>(c);
    }
  }
  return r;
}

String Utf16ToUtf8(std::u16string_view s) {
  String r;
  r.reserve(s.size() * 3);
  // A run of ASCII at the start (a font's face name, most texts whole) goes unit for byte.
  std::size_t i = 0;
  while (i < s.size() && s[i] < 0x80) ++i;
  r.resize(i);
  for (std::size_t k = 0; k < i; ++k) r[k] = static_cast<char>(s[k]);
  for (; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000 && !IsStrayCode(c)) {
      c = 0xFFFD;
    }
    AppendUtf8(r, c);
  }
  return r;
}

namespace {

// The GBK (or GB18030) bytes of the characters of the Basic Multilingual Plane, asked of iconv
// a page of 256 characters at a time when a text first holds one of them (one call over the
// page, each character followed by a line break): converting a text is then a look-up per
// character, where iconv costs more per call than per byte. An entry is 0 for a character
// without a one- or two-byte code, else its byte, or its two bytes with the lead byte high.
struct TGbkTable {
  explicit TGbkTable(const char* AEncoding) : Encoding(AEncoding) {}
  const char* Encoding;
  std::uint16_t Codes[0x10000] = {};
  std::atomic<bool> Ready[0x100] = {};
  std::mutex Filling;
};

void FillGbkPage(TGbkTable& t, unsigned page) {
  std::vector<char32_t> chars;
  String in;
  for (char32_t c = std::max<char32_t>(page << 8, 0x80); c < (page + 1) << 8; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    chars.push_back(c);
    AppendUtf8(in, c);
    in += '\n';
  }
  // A character GBK lacks comes out as '?', one GB18030 gives four bytes comes out so; no code
  // holds a line break.
  String out = Iconv(in, "UTF-8", t.Encoding, "?", 0);
  std::size_t pos = 0;
  for (char32_t c : chars) {
    std::size_t end = out.find('\n', pos);
    if (end == String::npos) break;
    std::string_view bytes(out.data() + pos, end - pos);
    if (bytes.size() == 1 && bytes[0] != '?') t.Codes[c] = static_cast<unsigned char>(bytes[0]);
    else if (bytes.size() == 2)
      t.Codes[c] =
          static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
    pos = end + 1;
  }
}

std::uint16_t TableCode(TGbkTable& table, char32_t c) {
  unsigned page = static_cast<unsigned>(c >> 8);
  if (!table.Ready[page].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(table.Filling);
    if (!table.Ready[page].load(std::memory_order_relaxed)) {
      FillGbkPage(table, page);
      table.Ready[page].store(true, std::memory_order_release);
    }
  }
  return table.Codes[c];
}

std::uint16_t GbkCode(char32_t c) {
  static TGbkTable table{"GBK"};
  return TableCode(table, c);
}

// GB18030 holds GBK's characters under their GBK codes, bar a few it moved.
std::uint16_t Gb18030TwoByteCode(char32_t c) {
  static TGbkTable table{"GB18030"};
  return TableCode(table, c);
}

}  // namespace

namespace {

// GB18030's code of a character it has no one- or two-byte code for in the basic plane, or of a
// character beyond it: iconv knows them (beyond the plane mostly four bytes that follow from
// the code point, but a few characters GB18030 moved there keep two-byte codes, FE51 among
// them, so that a file read comes back as it was).
void AppendFourByteCode(String& out, char32_t c) {
  String one;
  AppendUtf8(one, c);
  out += Iconv(one, "UTF-8", "GB18030", "?", 0);
}

// As iconv converts to GBK (or GB18030 when Extended) with the '?' substitute: a character GBK
// lacks (unless Extended gives it its four bytes) becomes one '?'. A stray byte, held or not, is
// written as the byte it is: the text leaves as the bytes it came in with.
void AppendUtf8As8Bit(String& out, std::string_view s, bool Extended) {
  // A one- or two-byte code takes no more bytes than UTF-8: the room is made once, runs of
  // ASCII are copied whole and the end is cut back to what was written. A four-byte code
  // makes room of its own.
  const std::size_t start = out.size();
  out.resize(start + s.size());
  char* d = out.data() + start;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    const char* run = p;
    // Eight bytes at a time while none is beyond ASCII.
    for (std::uint64_t w; end - p >= 8; p += 8) {
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ull) break;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (p != run) {
      std::memcpy(d, run, static_cast<std::size_t>(p - run));
      d += p - run;
      if (p == end) break;
    }
    const auto* at = reinterpret_cast<const unsigned char*>(p);
    const std::size_t length = CharLenAt(at, static_cast<std::size_t>(end - p));
    const char32_t c = CodeAt(at, length);
    if (IsStrayCode(c)) {
      *d++ = static_cast<char>(c - kStrayByteCode);
      p += length;
      continue;
    }
    std::uint16_t gbk = c >= 0x10000 ? 0 : Extended ? Gb18030TwoByteCode(c) : GbkCode(c);
    if (gbk == 0 && Extended) {
      String four;
      AppendFourByteCode(four, c);
      const std::size_t used = static_cast<std::size_t>(d - out.data());
      out.resize(out.size() + four.size());
      d = out.data() + used;
      std::memcpy(d, four.data(), four.size());
      d += four.size();
      p += length;
      continue;
    }
    if (gbk == 0) {
      *d++ = '?';
      p += length;
      continue;
    }
    if (gbk > 0xFF) *d++ = static_cast<char>(gbk >> 8);
    *d++ = static_cast<char>(gbk & 0xFF);
    p += length;
  }
  out.resize(static_cast<std::size_t>(d - out.data()));
}

String Utf8To8Bit(std::string_view s, bool Extended) {
  if (IsAscii(s)) return String(s);
  String out;
  AppendUtf8As8Bit(out, s, Extended);
  return out;
}

}  // namespace

void AppendUtf8AsGbk(String& out, std::string_view s) { AppendUtf8As8Bit(out, s, false); }
String Utf8ToGbk(std::string_view s) { return Utf8To8Bit(s, false); }
void AppendUtf8AsGb18030(String& out, std::string_view s) { AppendUtf8As8Bit(out, s, true); }
String Utf8ToGb18030(std::string_view s) { return Utf8To8Bit(s, true); }

TTextFileEncoding TextFileEncodingOf(std::string_view Bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") return tfUtf8Bom;
  if (Bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
    return at(0) == 0xFF ? tfUtf16LE : tfUtf16BE;
  if (IsValidUtf8(Bytes)) return IsAscii(Bytes) ? tfCodePage : tfUtf8;
  return tfCodePage;
}

String TextFileToUtf8(std::string_view Bytes, TTextFileEncoding* Encoding) {
  const TTextFileEncoding found = TextFileEncodingOf(Bytes);
  String text;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  if (found == tfUtf8Bom) {
    text = TextFromBytes(Bytes.substr(3));
  } else if (found == tfUtf16LE || found == tfUtf16BE) {
    const std::size_t high = found == tfUtf16LE ? 1 : 0;
    std::u16string units;
    units.reserve(Bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < Bytes.size(); i += 2)
      units += static_cast<char16_t>(at(i + high) << 8 | at(i + 1 - high));
    text = Utf16ToUtf8(units);
    if (Bytes.size() % 2 != 0) AppendUtf8(text, 0xFFFD);  // half a unit at the end
  } else if (found == tfUtf8 || IsAscii(Bytes)) {
    text = Bytes;
  } else {
    // GB18030 holds a code for every character; a byte it does not read is a stray one.
    text = Gb18030ToText(Bytes);
  }
  if (Encoding) *Encoding = found;
  return text;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The text as UTF-8 that TextFileToUtf8 reads back as the text: with its mark where the bytes
// alone would not be (a stray byte makes them no UTF-8 as a whole, so they would be read in
// the code page, where it may join its neighbours; a first U+FEFF would be taken for the
// mark), and without it where they are,
// as those of every file read as UTF-8 without its mark are: no file that was read changes.
// (Utf8ToTextFile's promise, as CodePageFileBytes's: what is written reads back as the text.)
String Utf8FileBytes(std::string_view Text) {
  String bytes = BytesFromText(Text);
  const bool markLike = bytes.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0;
  if (IsValidUtf8(bytes) && !markLike) return bytes;
  // Stray bytes the code page cannot read either (a lone E9) read back as the same strays
  // there: the bytes need no mark.
  if (!markLike && TextFileToUtf8(bytes) == HeldText(Text)) return bytes;
  bytes.insert(0, kUtf8Mark);
  return bytes;
}

// The text in the code page, where its bytes read back as it: a text of characters alone
// (no stray byte) whose GB18030 bytes are no UTF-8 always does. Otherwise the bytes are read
// again to see: a stray byte may join the byte after it into a character, and bytes that are
// UTF-8 as a whole (a GBK text such as "鍚堝悓", whose bytes are 合同 in UTF-8) or begin like a mark
// would be read as another encoding. Such a text is written as UTF-8 with its mark, which
// reads back as it always, but for stray bytes that spell a character side by side, which no
// 8-bit file tells from that character.
String CodePageFileBytes(std::string_view Text) {
  if (IsAscii(Text)) return String(Text);
  String bytes;
  AppendUtf8As8Bit(bytes, Text, true);
  const bool markLike = bytes.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0;
  if (IsValidUtf8(Text) && !markLike && !IsValidUtf8(bytes)) return bytes;
  const String held = HeldText(Text);
  if (TextFileToUtf8(bytes) == held) return bytes;
  String marked = String(kUtf8Mark) + BytesFromText(Text);
  // Stray bytes that spell a character side by side (C3 A9) are that character in UTF-8 too:
  // no 8-bit file tells them apart, and the text stays in the code page.
  if (TextFileToUtf8(marked) != held) return bytes;
  return marked;
}

}  // namespace

String Utf8ToTextFile(std::string_view Text, TTextFileEncoding Encoding) {
  switch (Encoding) {
    case tfUtf8: return Utf8FileBytes(Text);
    case tfUtf8Bom: return String(kUtf8Mark) + BytesFromText(Text);
    case tfUtf16LE:
    case tfUtf16BE: {
      const WideString units = Utf8ToUtf16(Text);
      String bytes = Encoding == tfUtf16LE ? "\xFF\xFE" : "\xFE\xFF";
      bytes.reserve(2 + 2 * units.size());
      for (char16_t u : units) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        bytes += Encoding == tfUtf16LE ? low : high;
        bytes += Encoding == tfUtf16LE ? high : low;
      }
      return bytes;
    }
    case tfCodePage: break;
  }
  return CodePageFileBytes(Text);
}

namespace {

// Whether a byte of s is a stray one by the rule's sequences, with or without the held stray
// bytes' forms among them.
template <bool HeldStrays> bool AnyStrayByte(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t p = 0; p < n;) {
    // A word of ASCII, and the block it begins when that is ASCII too: a text of other
    // letters pays for one word's look before each of its characters, as before.
    if (p + 8 <= n && AsciiWord(s.data() + p)) {
      p += p + 32 <= n && AsciiBlock(s.data() + p) ? 32 : 8;
      continue;
    }
    if (bytes[p] < 0x80) {
      ++p;
      continue;
    }
    const std::size_t length = SequenceLength<HeldStrays>(bytes + p, n - p);
    if (length == 1) return true;
    p += length;
  }
  return false;
}

}  // namespace

bool HasRawStrayBytes(std::string_view s) { return AnyStrayByte<true>(s); }

namespace {

// The text with each raw stray byte held. Outside (bytes from outside): bytes that spell a held
// form are three raw stray bytes too, by UTF-8's own rule.
template <bool Outside>
String WithStraysHeld(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  String text;
  text.reserve(s.size() + 16);
  for (std::size_t p = 0; p < s.size();) {
    const std::size_t length = SequenceLength<!Outside>(bytes + p, s.size() - p);
    if (length == 1 && bytes[p] >= 0x80) AppendHeldStray(text, bytes[p]);
    else text.append(s.data() + p, length);
    p += length;
  }
  return text;
}

}  // namespace

String TextFromBytes(std::string_view Bytes) {
  return IsValidUtf8(Bytes) ? String(Bytes) : WithStraysHeld<true>(Bytes);
}

namespace {

// Whether the Left bytes at P (fewer than its lead asks for) begin a well-formed sequence that
// bytes after them could complete.
bool BeginsSequence(const unsigned char* P, std::size_t Left) {
  const unsigned b0 = P[0];
  const std::size_t length = b0 < 0xC2 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : b0 < 0xF5 ? 4 : 1;
  if (length == 1 || Left >= length) return false;
  if (Left >= 2) {
    // The second byte's range by the lead, as SequenceLength reads it outside.
    const unsigned b1 = P[1];
    const unsigned low = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned high = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < low || b1 > high) return false;
  }
  return Left < 3 || IsContinuationByte(P[2]);
}

}  // namespace

std::size_t BytesOfChars(std::string_view Bytes, int& Chars, bool More) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Bytes.data());
  const std::size_t size = Bytes.size();
  std::size_t p = 0;
  int n = 0;
  while (n < Chars && p < size) {
    if (n + 8 <= Chars && p + 8 <= size && AsciiWord(Bytes.data() + p)) {
      p += 8;
      n += 8;
      continue;
    }
    const std::size_t left = size - p;
    if (More && left < 4 && BeginsSequence(bytes + p, left)) break;
    p += SequenceLength<false>(bytes + p, left);
    ++n;
  }
  Chars = n;
  return p;
}

String HeldText(std::string_view Text) {
  return HasRawStrayBytes(Text) ? WithStraysHeld<false>(Text) : String(Text);
}

String BytesFromText(std::string_view Text) {
  String out;
  out.reserve(Text.size());
  AppendBytesFromText(out, Text);
  return out;
}

void AppendBytesFromText(String& out, std::string_view Text) {
  // Every held stray byte begins with ED; a text without one is its own bytes.
  if (Text.empty() || std::memchr(Text.data(), 0xED, Text.size()) == nullptr) {
    out.append(Text);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(Text.data());
  for (std::size_t p = 0; p < Text.size();) {
    const std::size_t length = CharLenAt(bytes + p, Text.size() - p);
    if (IsHeldStrayAt(bytes + p, length)) out += static_cast<char>(CodeAt(bytes + p, length) - kStrayByteCode);
    else out.append(Text.data() + p, length);
    p += length;
  }
}

String Gb18030ToText(std::string_view Bytes) {
  if (IsAscii(Bytes)) return String(Bytes);
  return Iconv(Bytes, "GB18030", "UTF-8", "", 1, true);
}

// Plain UTF-8: the one rule's sequences, without the held stray bytes' forms.
bool IsValidUtf8(std::string_view s) { return !AnyStrayByte<false>(s); }

