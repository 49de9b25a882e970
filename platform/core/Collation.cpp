#include "core/Collation.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The Chinese locale's pinyin collation, opened once. Its own script order puts Chinese before
// the letters; the systems the program comes from put letters first, so the common order of
// scripts is restored.
const UCollator* Master() {
  static const UCollator* master = [] {
    UErrorCode e = U_ZERO_ERROR;
    UCollator* c = ucol_open("zh@collation=pinyin", &e);
    const int32_t none = UCOL_REORDER_CODE_NONE;
    if (U_SUCCESS(e)) ucol_setReorderCodes(c, &none, 1, &e);
    if (U_FAILURE(e)) throw Exception(String("The Chinese collation is not available: ") + u_errorName(e));
    return c;
  }();
  return master;
}

// This thread's copies, one per strength (a copy may be used by one thread at a time only).
UCollator* ThreadCollator(TCollationCase c) {
  struct TClose {
    void operator()(UCollator* u) const { ucol_close(u); }
  };
  struct TCopies {
    std::unique_ptr<UCollator, TClose> Of[2];
  };
  thread_local TCopies copies;
  auto& slot = copies.Of[c == TCollationCase::Sensitive ? 0 : 1];
  if (!slot) {
    UErrorCode e = U_ZERO_ERROR;
    slot.reset(ucol_clone(Master(), &e));
    if (U_FAILURE(e)) throw Exception(String("The Chinese collation is not available: ") + u_errorName(e));
    // Tertiary tells case apart; secondary does not.
    ucol_setStrength(slot.get(), c == TCollationCase::Sensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
  }
  return slot.get();
}

// The common ideographs (U+4E00 to U+9FFF) ranked by the collation's primary order, so that
// two texts whose first characters are different ideographs compare by two look-ups: each maps
// to one weight, and the first weight that differs decides at every strength. Ideographs that
// begin a contraction or expand to more than one weight get no rank (0) and take the full path.
constexpr char32_t kFirstRanked = 0x4E00, kLastRanked = 0x9FFF;

const std::vector<std::uint16_t>& IdeographRanks() {
  static const std::vector<std::uint16_t> ranks = [] {
    const std::size_t count = kLastRanked - kFirstRanked + 1;
    std::vector<std::uint16_t> rank(count, 0);
    UErrorCode e = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator*)> coll(ucol_clone(Master(), &e), ucol_close);
    if (U_FAILURE(e)) return rank;
    ucol_setStrength(coll.get(), UCOL_PRIMARY);
    std::vector<bool> unsafe(count, false);
    std::unique_ptr<USet, void (*)(USet*)> contractions(uset_openEmpty(), uset_close), expansions(uset_openEmpty(), uset_close);
    ucol_getContractionsAndExpansions(coll.get(), contractions.get(), expansions.get(), true, &e);
    if (U_FAILURE(e)) return rank;
    for (USet* set : {contractions.get(), expansions.get()}) {
      for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
        UChar32 start = 0, end = 0;
        UChar text[64];
        UErrorCode ie = U_ZERO_ERROR;
        int32_t length = uset_getItem(set, i, &start, &end, text, 64, &ie);
        if (length > 0) {  // a string: its first character starts it
          UChar32 first = 0;
          U16_GET(text, 0, 0, length, first);
          start = end = first;
        }
        for (UChar32 cp = std::max<UChar32>(start, kFirstRanked); cp <= std::min<UChar32>(end, kLastRanked); ++cp)
          unsafe[static_cast<std::size_t>(cp - kFirstRanked)] = true;
      }
    }
    std::vector<std::pair<String, char32_t>> keyed;
    keyed.reserve(count);
    for (char32_t cp = kFirstRanked; cp <= kLastRanked; ++cp) {
      if (unsafe[cp - kFirstRanked]) continue;
      const UChar one = static_cast<UChar>(cp);
      uint8_t key[32];
      const int32_t n = ucol_getSortKey(coll.get(), &one, 1, key, sizeof key);
      if (n <= 0 || n > static_cast<int32_t>(sizeof key)) continue;
      keyed.emplace_back(String(reinterpret_cast<const char*>(key), static_cast<std::size_t>(n)), cp);
    }
    std::sort(keyed.begin(), keyed.end());
    std::uint16_t next = 0;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      if (i == 0 || keyed[i].first != keyed[i - 1].first) ++next;
      rank[keyed[i].second - kFirstRanked] = next;
    }
    return rank;
  }();
  return ranks;
}

// The rank of the text's first character when it is a ranked ideograph, else 0.
std::uint16_t FirstIdeographRank(std::string_view s) {
  if (s.size() < 3) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]), b1 = static_cast<unsigned char>(s[1]),
             b2 = static_cast<unsigned char>(s[2]);
  // U+4E00 to U+9FFF are E4 B8 80 to E9 BF BF.
  if (b0 < 0xE4 || b0 > 0xE9 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  const char32_t cp = static_cast<char32_t>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
  if (cp < kFirstRanked) return 0;
  return IdeographRanks()[cp - kFirstRanked];
}

int IcuCompare(std::string_view a, std::string_view b, TCollationCase c) {
  UErrorCode e = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(ThreadCollator(c), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &e);
  return U_FAILURE(e) ? 0 : static_cast<int>(r);
}

// What breaks ties between texts the collation finds equal: their code points, folded to upper
// case when case does not count.
String TieBreaker(std::string_view s, TCollationCase c) {
  return c == TCollationCase::Sensitive ? String(s) : AnsiUpperCase(s);
}

}  // namespace

int CollateCompare(std::string_view a, std::string_view b, TCollationCase c) {
  // Chinese names mostly differ in their first character already.
  const std::uint16_t ra = FirstIdeographRank(a), rb = FirstIdeographRank(b);
  if (ra != rb && ra != 0 && rb != 0) return ra < rb ? -1 : 1;
  // Equal texts are told at once, and equality stays what it is without the collation.
  if (c == TCollationCase::Sensitive ? a == b : AnsiSameText(a, b)) return 0;
  if (int r = IcuCompare(a, b, c)) return r;
  return Sign(TieBreaker(a, c).compare(TieBreaker(b, c)));
}

void AppendCollationKey(String& out, std::string_view s, TCollationCase c) {
  // The collator takes UTF-16; a malformed byte becomes U+FFFD, as in its comparisons.
  UChar stack[256];
  std::unique_ptr<UChar[]> heap;
  UChar* text = stack;
  int32_t length = 0;
  UErrorCode e = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text, 256, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &e);
  if (e == U_BUFFER_OVERFLOW_ERROR) {
    heap.reset(new UChar[static_cast<std::size_t>(length) + 1]);
    text = heap.get();
    e = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text, length + 1, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &e);
  }
  const UCollator* coll = ThreadCollator(c);
  uint8_t key[128];
  const int32_t n = ucol_getSortKey(coll, text, length, key, sizeof key);
  if (n <= static_cast<int32_t>(sizeof key)) {
    out.append(reinterpret_cast<const char*>(key), static_cast<std::size_t>(n));
  } else {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    ucol_getSortKey(coll, text, length, reinterpret_cast<uint8_t*>(out.data() + at), n);
  }
  // The key ends in its only zero byte: keys that differ differ at or before it, so what
  // follows orders only texts the collation finds equal.
  if (c == TCollationCase::Sensitive) out.append(s);
  else out += AnsiUpperCase(s);
}

String CollationKey(std::string_view s, TCollationCase c) {
  String key;
  AppendCollationKey(key, s, c);
  return key;
}

int CollateSqlText(int lengthA, const void* a, int lengthB, const void* b) noexcept {
  const std::string_view x(static_cast<const char*>(a), static_cast<std::size_t>(lengthA));
  const std::string_view y(static_cast<const char*>(b), static_cast<std::size_t>(lengthB));
  // Nothing may be thrown through SQLite: without the collator (or memory), code point order.
  try {
    return CollateCompare(x, y, TCollationCase::Insensitive);
  } catch (...) {
    return Sign(x.compare(y));
  }
}

// ---------------------------------------------------------------- the code page's order

namespace {

bool IsContinuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// The GB18030 bytes of the character at pos, high byte first in a 32-bit number (a shorter
// code in its high bytes): numbers order as the byte sequences do, since no code is the
// start of another.
std::uint32_t CodePageCode(std::string_view s, std::size_t pos) {
  std::size_t end = pos;
  DecodeUtf8(s, end);
  String bytes;
  AppendUtf8AsGb18030(bytes, s.substr(pos, end - pos));
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i)
    code = code << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  return code;
}

}  // namespace

int CompareCodePageStr(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
  if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
  const int bytes = x < y ? -1 : 1;
  // ASCII orders as it is in both encodings.
  if ((x | y) < 0x80) return bytes;
  // Back to the start of the character the difference lies in (the same in both texts).
  while (i > 0 && (IsContinuation(a[i]) || IsContinuation(b[i]))) --i;
  const std::uint32_t ca = CodePageCode(a, i), cb = CodePageCode(b, i);
  if (ca != cb) return ca < cb ? -1 : 1;
  return bytes;  // two malformed sequences, both '?': their bytes differ all the same
}
