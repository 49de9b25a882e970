#include "core/XmlText.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace {

bool NeedsReference(char c) { return c == '\n' || c == '\r' || c == '"' || c == '&' || c == '<' || c == '>'; }

// A reference to a stray byte's code is that stray byte, held (writers that keep a file in one
// encoding write a stray byte so); a code no character has is U+FFFD.
void AppendCodePoint(String& Out, Int64 Code) {
  if (Code == 0 || !AppendCharCode(Out, Code)) AppendUtf8(Out, 0xFFFD);
}

struct TNamedEntity {
  std::string_view Name;  // after the '&', with its ';'
  char Char;
  bool Always;  // decoded with xneQuotOnly too
};
constexpr TNamedEntity kNamed[] = {
    {"quot;", '"', true}, {"amp;", '&', false}, {"lt;", '<', false}, {"gt;", '>', false}, {"apos;", '\'', false}};

// The entity at Value[At] ('&') decoded onto Out; the bytes it took, 0 when it stays text.
std::size_t DecodeEntity(std::string_view Value, std::size_t At, TXmlNamedEntities Named, String& Out) {
  const std::string_view rest = Value.substr(At + 1);
  if (!rest.empty() && rest[0] == '#') {
    const std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos) return 0;
    // Decimal, or hexadecimal after 'x' (which the integer conversion reads as such).
    const std::string_view digits = rest.substr(1, semi - 1);
    int code = 0;
    if (!TryStrToInt(digits, code)) throw EConvertError(Format(SInvalidInteger, {String(digits)}));
    AppendCodePoint(Out, code);
    return semi + 2;
  }
  for (const TNamedEntity& e : kNamed)
    if ((e.Always || Named == xneAll) && rest.substr(0, e.Name.size()) == e.Name) {
      Out += e.Char;
      return e.Name.size() + 1;
    }
  return 0;
}

}  // namespace

String XmlEscapeText(std::string_view Value) {
  std::size_t n = 0;
  for (char c : Value) n += NeedsReference(c);
  if (n == 0) return String(Value);
  String out;
  out.reserve(Value.size() + n * 5);
  for (char c : Value) {
    if (!NeedsReference(c)) {
      out += c;
      continue;
    }
    out += "&#";
    out += std::to_string(static_cast<int>(c));
    out += ';';
  }
  return out;
}

String XmlUnescapeText(std::string_view Value, TXmlNamedEntities Named) {
  std::size_t amp = Value.find('&');
  if (amp == std::string_view::npos) return String(Value);
  String out(Value.substr(0, amp));
  out.reserve(Value.size());
  for (std::size_t i = amp; i < Value.size();) {
    if (Value[i] == '&')
      if (std::size_t used = DecodeEntity(Value, i, Named, out)) {
        i += used;
        continue;
      }
    out += Value[i++];
  }
  return out;
}

String XmlDeclaredEncoding(std::string_view DeclarationText) {
  constexpr std::string_view kName = "encoding";
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (std::size_t at = DeclarationText.find(kName); at != std::string_view::npos;
       at = DeclarationText.find(kName, at + 1)) {
    if (at > 0 && !blank(DeclarationText[at - 1])) continue;
    std::size_t p = at + kName.size();
    while (p < DeclarationText.size() && blank(DeclarationText[p])) ++p;
    if (p >= DeclarationText.size() || DeclarationText[p] != '=') continue;
    ++p;
    while (p < DeclarationText.size() && blank(DeclarationText[p])) ++p;
    if (p >= DeclarationText.size() || (DeclarationText[p] != '"' && DeclarationText[p] != '\'')) continue;
    const std::size_t close = DeclarationText.find(DeclarationText[p], p + 1);
    if (close == std::string_view::npos) return String();
    return String(DeclarationText.substr(p + 1, close - p - 1));
  }
  return String();
}

char* EncodeXmlHex(const void* Data, std::size_t Count, char* Out) {
  const auto* p = static_cast<const unsigned char*>(Data);
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: each nibble n becomes '0' + n, plus 7 past nine ('A' - '9' - 1),
  // and the high nibbles are interleaved before the low ones.
  for (; i + 16 <= Count; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble), low = _mm_and_si128(x, nibble);
    auto digits = [](__m128i N) {
      const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(N, _mm_set1_epi8(9)), _mm_set1_epi8(7));
      return _mm_add_epi8(_mm_add_epi8(N, _mm_set1_epi8('0')), letter);
    };
    const __m128i h = digits(high), l = digits(low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_unpacklo_epi8(h, l));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 16), _mm_unpackhi_epi8(h, l));
    Out += 32;
  }
#endif
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (; i < Count; ++i) {
    *Out++ = kDigits[p[i] >> 4];
    *Out++ = kDigits[p[i] & 15];
  }
  return Out;
}

void AppendXmlHex(String& Out, const void* Data, std::size_t Count) {
  const std::size_t at = Out.size();
  Out.resize(at + 2 * Count);
  EncodeXmlHex(Data, Count, Out.data() + at);
}

// ---------------------------------------------------------------- binary values

namespace {

// A hexadecimal digit's value, -1 for anything else.
int HexDigit(unsigned char C) {
  return C >= '0' && C <= '9' ? C - '0' : C >= 'A' && C <= 'F' ? C - 'A' + 10 : C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
}

// Eight digits at a time, as one word: each byte is checked for a digit of either case and
// turned into its value in a few operations for all eight, and the four bytes they stand for
// come out together. The digits of pictures are most of the files that hold them, and a table
// looked up per pair missed the cache at nearly every pair.
constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

// The high bit of each byte set where the byte (below 0x80) lies in [Lo, Hi].
constexpr std::uint64_t Between(std::uint64_t V, unsigned Lo, unsigned Hi) {
  return (V + kOnes * (0x80 - Lo)) & ~(V + kOnes * (0x7F - Hi)) & kHigh;
}

// The four bytes eight digits stand for, first digit first; false where one is no digit.
bool DecodeEight(const unsigned char* Digits, Byte* Out) {
  std::uint64_t x;
  std::memcpy(&x, Digits, 8);
  if (x & kHigh) return false;
  // A letter of either case folded to lower case; a digit is checked as it stands (folding
  // would take control characters for digits).
  const std::uint64_t ok = Between(x, '0', '9') | Between(x | kOnes * 0x20, 'a', 'f');
  if (ok != kHigh) return false;
  // A digit's low four bits are its value, a letter's plus nine (letters have bit 6 set).
  const std::uint64_t n = (x & kOnes * 0x0F) + 9 * ((x >> 6) & kOnes);
  std::uint64_t v = ((n << 4) | (n >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
  v = (v | v >> 16) & 0xFFFFFFFFull;
  const auto word = static_cast<std::uint32_t>(v);
  std::memcpy(Out, &word, 4);
  return true;
}

#if defined(__SSE2__)
// Sixteen digits at a time where the processor has 16-byte vectors: the same checks and sums
// as DecodeEight, on each byte of the vector at once.
bool DecodeSixteen(const unsigned char* Digits, Byte* Out) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Digits));
  auto within = [](__m128i V, char Lo, char Hi) {
    // Compared as signed bytes: a byte of 0x80 or more is below both bounds.
    return _mm_and_si128(_mm_cmpgt_epi8(V, _mm_set1_epi8(static_cast<char>(Lo - 1))),
                         _mm_cmplt_epi8(V, _mm_set1_epi8(static_cast<char>(Hi + 1))));
  };
  const __m128i letter = within(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'f');
  if (_mm_movemask_epi8(_mm_or_si128(within(x, '0', '9'), letter)) != 0xFFFF) return false;
  const __m128i n = _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
  // Each pair of digits, a 16-bit lane with the first digit low: the byte they stand for.
  const __m128i v = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(n, 4), _mm_set1_epi16(0x00F0)), _mm_srli_epi16(n, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(v, v));
  return true;
}
#endif

#if defined(__x86_64__)
// Thirty-two digits at a time where the processor has 32-byte vectors: the same checks and sums
// as DecodeSixteen. Decodes whole steps of sixteen bytes from the start, Done the bytes decoded;
// false at a step with a character that is no digit.
__attribute__((target("avx2"))) bool DecodeThirtyTwos(const unsigned char* Digits, std::size_t Count, Byte* Out,
                                                      std::size_t& Done) {
  // Compared as signed bytes: a byte of 0x80 or more is below both bounds.
  const __m256i belowZero = _mm256_set1_epi8('0' - 1), pastNine = _mm256_set1_epi8('9' + 1),
                belowA = _mm256_set1_epi8('a' - 1), pastF = _mm256_set1_epi8('f' + 1);
  std::size_t i = 0;
  for (; i + 16 <= Count; i += 16) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Digits + 2 * i));
    const __m256i folded = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
    const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(folded, belowA), _mm256_cmpgt_epi8(pastF, folded));
    const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(x, belowZero), _mm256_cmpgt_epi8(pastNine, x));
    if (_mm256_movemask_epi8(_mm256_or_si256(digit, letter)) != -1) {
      Done = i;
      return false;
    }
    const __m256i n = _mm256_add_epi8(_mm256_and_si256(x, _mm256_set1_epi8(0x0F)), _mm256_and_si256(letter, _mm256_set1_epi8(9)));
    const __m256i v = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(n, 4), _mm256_set1_epi16(0x00F0)), _mm256_srli_epi16(n, 8));
    // Packing works within each 16-byte half, which then holds its eight bytes twice: the first
    // copies (64-bit lanes 0 and 2) are the sixteen bytes in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm256_castsi256_si128(packed));
  }
  Done = i;
  return true;
}

// Asked once, as the library's statics are made (a decode before that takes the narrower steps).
const bool kWideVectors = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

bool DecodeXmlHex(const char* Digits, std::size_t Count, Byte* Out) {
  const auto* d = reinterpret_cast<const unsigned char*>(Digits);
  std::size_t i = 0;
#if defined(__x86_64__)
  if (kWideVectors && Count >= 16 && !DecodeThirtyTwos(d, Count, Out, i)) return false;
#endif
#if defined(__SSE2__)
  for (; i + 8 <= Count; i += 8)
    if (!DecodeSixteen(d + 2 * i, Out + i)) return false;
#endif
  if constexpr (std::endian::native == std::endian::little)
    for (; i + 4 <= Count; i += 4)
      if (!DecodeEight(d + 2 * i, Out + i)) return false;
  for (; i < Count; ++i) {
    const int hi = HexDigit(d[2 * i]), lo = HexDigit(d[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    Out[i] = static_cast<Byte>(hi << 4 | lo);
  }
  return true;
}
