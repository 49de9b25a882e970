#include "core/Collation.h"

#include "core/Exceptions.h"
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/collation/CollationRules.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <cassert>

#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

[[noreturn]] void Unavailable(UErrorCode e) {
  throw Exception(Format(SCollationUnavailable, {String(u_errorName(e))}));
}

// The file the build made (CollationRules.h), read once; nullptr when it is not there.
// ForRunningIcu: made with the ICU the program runs on, so its collator and rank table serve.
const TBuiltCollation* BuiltFile(bool& ForRunningIcu) {
  struct TRead {
    TBuiltCollation File;
    bool Found = false;
    bool ForRunningIcu = false;
  };
  static const TRead read = [] {
    TRead r;
    const TResourceView* file = FindResourceData("collation/program.bin");
    r.Found = file && ReadBuiltCollation(file->Text(), r.File);
    if (r.Found) {
      UVersionInfo version;
      char running[U_MAX_VERSION_STRING_LENGTH];
      u_getVersion(version);
      u_versionToString(version, running);
      r.ForRunningIcu = r.File.IcuVersion == running;
    }
    return r;
  }();
  ForRunningIcu = read.ForRunningIcu;
  return read.Found ? &read.File : nullptr;
}

// The collator the build made, opened over ICU's root; nullptr when the program runs on another
// ICU than the build's, or the file is not there.
UCollator* OpenBuiltCollation() {
  bool forRunningIcu = false;
  const TBuiltCollation* built = BuiltFile(forRunningIcu);
  if (!built || !forRunningIcu) return nullptr;
  // ICU reads the collator where it lies, aligned, for as long as the collator lives.
  static std::vector<std::uint64_t> aligned;
  aligned.assign((built->Binary.size() + 7) / 8, 0);
  std::memcpy(aligned.data(), built->Binary.data(), built->Binary.size());
  UErrorCode e = U_ZERO_ERROR;
  // The base must outlive the collator too; the collator keeps no pointer to it, so it is
  // held here, where it stays reachable.
  static const UCollator* root = ucol_open("", &e);
  UCollator* c = ucol_openBinary(reinterpret_cast<const uint8_t*>(aligned.data()), static_cast<int32_t>(built->Binary.size()), root, &e);
  return U_SUCCESS(e) ? c : nullptr;
}

// The program's collation, opened once: what the build made, else built from its rules (ICU's
// pinyin with GB2312's first level in its code order). The pinyin collation's own script order
// puts Chinese before the letters; the systems the program comes from put letters first, so
// the common order of scripts is restored.
const UCollator* Master() {
  static const UCollator* master = [] {
    UCollator* c = OpenBuiltCollation();
    UErrorCode e = U_ZERO_ERROR;
    if (!c) {
      bool forRunningIcu = false;
      const TBuiltCollation* built = BuiltFile(forRunningIcu);
      std::unique_ptr<UCollator, void (*)(UCollator*)> pinyin(ucol_open("zh@collation=pinyin", &e), ucol_close);
      if (U_FAILURE(e) || !built || built->LevelOne.empty()) Unavailable(U_FAILURE(e) ? e : U_MISSING_RESOURCE_ERROR);
      const std::u16string rules = ProgramCollationRules(pinyin.get(), built->LevelOne);
      UParseError where{};
      c = ucol_openRules(reinterpret_cast<const UChar*>(rules.data()), static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                         UCOL_DEFAULT, &where, &e);
    }
    const int32_t none = UCOL_REORDER_CODE_NONE;
    if (U_SUCCESS(e)) ucol_setReorderCodes(c, &none, 1, &e);
    if (U_FAILURE(e)) Unavailable(e);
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
    if (U_FAILURE(e)) Unavailable(e);
    // Tertiary tells case apart; secondary does not.
    ucol_setStrength(slot.get(), c == TCollationCase::Sensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
  }
  return slot.get();
}

// The rank table (CollationRules.h): the build's, which is read without opening the collator,
// so a process's first comparisons cost nothing to speak of; worked out from the collator
// only when the build's does not serve (another ICU).
const std::vector<std::uint16_t>& CharacterRanks() {
  static const std::vector<std::uint16_t> ranks = [] {
    bool forRunningIcu = false;
    const TBuiltCollation* built = BuiltFile(forRunningIcu);
    if (!built || !forRunningIcu) return CollationRanks(Master());
    std::vector<std::uint16_t> table(kRankSlots);
    for (std::size_t slot = 0; slot < kRankSlots; ++slot) table[slot] = BuiltRank(*built, slot);
    return table;
  }();
  return ranks;
}

constexpr char32_t kFirstRanked = kRankFirstIdeograph;
constexpr std::size_t kAsciiSlots = kRankAsciiSlots;
constexpr std::uint16_t kPlain = kRankPlain;

// The table entry of the character at s[pos] (0 when it has none), and its length in bytes.
inline std::uint16_t EntryAt(const std::uint16_t* table, std::string_view s, std::size_t pos, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    length = 1;
    return table[b0];
  }
  // U+4E00 to U+9FFF are E4 B8 80 to E9 BF BF.
  if (b0 < 0xE4 || b0 > 0xE9 || pos + 3 > s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[pos + 1]), b2 = static_cast<unsigned char>(s[pos + 2]);
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  const char32_t cp = static_cast<char32_t>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
  if (cp < kFirstRanked) return 0;
  length = 3;
  return table[kAsciiSlots + (cp - kFirstRanked)];
}

// The sign of the comparison when one text begins the other, weighed one by one: the longer
// one's next character carries a weight of its own, so the shorter sorts first. 0 when that
// does not settle it.
int CompareByRanksAtEnd(const std::uint16_t* table, std::string_view a, std::string_view b) {
  const bool aShorter = a.size() < b.size();
  const std::string_view shorter = aShorter ? a : b, longer = aShorter ? b : a;
  std::size_t at = 0, length = 0, next = 0;
  for (; at < shorter.size(); at += length)
    if (EntryAt(table, shorter, at, length) == 0) return 0;
  if (EntryAt(table, longer, at, length) == 0) return 0;
  if (at + length < longer.size() && EntryAt(table, longer, at + length, next) == 0) return 0;
  return aShorter ? -1 : 1;
}

// The sign of the comparison when the collation's primary weights decide it at the texts' first
// difference: every character before it weighed one by one, and the two characters at it ranked
// differently, or one text the beginning of the other. 0 when that does not settle it.
int CompareByRanks(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
  static const std::uint16_t* const table = CharacterRanks().data();
  if (i == n) return a.size() == b.size() ? 0 : CompareByRanksAtEnd(table, a, b);
  std::size_t at = 0, length = 0;
  for (;;) {
    const std::uint16_t x = EntryAt(table, a, at, length);
    if (x == 0) return 0;
    if (at + length > i) {  // the first difference lies in this character
      std::size_t other = 0, next = 0;
      const std::uint16_t y = EntryAt(table, b, at, other);
      if (y == 0) return 0;
      // What follows either must be a table character too (or nothing), so that neither forms
      // a contraction with a character the table does not hold.
      if (at + length < a.size() && EntryAt(table, a, at + length, next) == 0) return 0;
      if (at + other < b.size() && EntryAt(table, b, at + other, next) == 0) return 0;
      const std::uint16_t rx = x & kRankBits, ry = y & kRankBits;
      return rx == ry ? 0 : (rx < ry ? -1 : 1);
    }
    at += length;
  }
}

int IcuCompare(std::string_view a, std::string_view b, TCollationCase c) {
  UErrorCode e = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(ThreadCollator(c), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &e);
  return U_FAILURE(e) ? 0 : static_cast<int>(r);
}

// What orders texts the collator finds equal, bytes to compare: the text itself when case
// counts; else, character by character, its upper and its lower case (UTF-8; a malformed byte
// as F8 and itself, as no character begins). Two texts give the same bytes exactly when they
// are equal but for case (AnsiSameText): the same characters but for letter case, the same
// malformed bytes where they stand. So ı and i, ſ and s differ (their lower cases do), and
// malformed bytes are told apart by their values, though the collator reads each as U+FFFD.
void AppendTieBreaker(String& out, std::string_view s, TCollationCase c) {
  if (c == TCollationCase::Sensitive) {
    out.append(s);
    return;
  }
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t from = at;
    char32_t cp = 0;
    if (!NextUtf8Char(s, at, cp)) {
      // The stray byte's own value, held or raw.
      std::size_t p = from;
      out += '\xF8';
      out += static_cast<char>(CharCodeAt(s, p) - kStrayByteCode);
      continue;
    }
    AppendUtf8(out, AnsiUpperChar(cp));
    AppendUtf8(out, AnsiLowerChar(cp));
  }
}

int CompareTieBreakers(std::string_view a, std::string_view b, TCollationCase c) {
  if (c == TCollationCase::Sensitive) return Sign(a.compare(b));
  String x, y;
  AppendTieBreaker(x, a, c);
  AppendTieBreaker(y, b, c);
  return Sign(x.compare(y));
}

}  // namespace

int CollateCompare(std::string_view a, std::string_view b, TCollationCase c) {
  // Texts mostly differ at a character weighed one by one, after others that are.
  if (int r = CompareByRanks(a, b)) return r;
  // Equal texts are told at once: they are equal whatever the collator says.
  if (c == TCollationCase::Sensitive ? a == b : AnsiSameText(a, b)) return 0;
  if (int r = IcuCompare(a, b, c)) return r;
  return CompareTieBreakers(a, b, c);
}

void AppendCollationKey(String& out, std::string_view s, TCollationCase c) {
  // The collator takes UTF-16; a malformed sequence becomes U+FFFD, as in its comparisons.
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
  // follows orders only texts the collator finds equal.
  AppendTieBreaker(out, s, c);
}

namespace {

// The bytes of s's quick key, one by one to Put, until Put answers false (it has what it
// wants); false when s has no quick key, which every character of s decides.
template <class FPut> bool WalkQuickKey(std::string_view s, FPut Put) {
  static const std::uint16_t* const table = CharacterRanks().data();
  bool wanted = true;
  for (std::size_t at = 0, length = 0; at < s.size(); at += length) {
    const std::uint16_t e = EntryAt(table, s, at, length);
    if ((e & kPlain) == 0) return false;
    if (wanted) wanted = Put(static_cast<char>((e & kRankBits) >> 8)) && Put(static_cast<char>(e & 0xFF));
  }
  // Ranks are never 0: the end sorts a text before those it begins. Texts of the same ranks
  // differ at most in the case of ASCII letters, and are equal without regard to case; the
  // text in upper case follows all the same, so that such keys are equal as their texts are.
  if (wanted) wanted = Put('\0') && Put('\0');
  for (std::size_t i = 0; wanted && i < s.size(); ++i) {
    const char ch = s[i];
    wanted = Put(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
  }
  return true;
}

}  // namespace

bool AppendQuickCollationKey(String& out, std::string_view s) {
  const std::size_t start = out.size();
  out.reserve(start + s.size() * 2 + 2 + s.size());
  if (WalkQuickKey(s, [&out](char b) {
        out += b;
        return true;
      }))
    return true;
  out.resize(start);
  return false;
}

std::uint64_t CollationKeyHead(std::string_view Key) {
  std::uint64_t head = 0;
  for (std::size_t b = 0; b < 8; ++b) head = head << 8 | (b < Key.size() ? static_cast<unsigned char>(Key[b]) : 0u);
  return head;
}

bool QuickCollationHead(std::string_view s, std::uint64_t& Head) {
  std::uint64_t head = 0;
  int bytes = 0;
  if (!WalkQuickKey(s, [&](char b) {
        head = head << 8 | static_cast<unsigned char>(b);
        return ++bytes < 8;
      }))
    return false;
  Head = bytes == 8 ? head : head << (8 * (8 - bytes));
  return true;
}

bool TCollationHeads::Make(std::string_view s, std::uint64_t& Head) {
  if (Quick) {
    if (QuickCollationHead(s, Head)) return true;
    Quick = false;
    return false;
  }
  FKey.clear();
  AppendCollationKey(FKey, s, Case);
  Head = CollationKeyHead(FKey);
  return true;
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

int CollateStoredText(int lengthA, const void* a, int lengthB, const void* b) noexcept {
  const std::string_view x(static_cast<const char*>(a), static_cast<std::size_t>(lengthA));
  const std::string_view y(static_cast<const char*>(b), static_cast<std::size_t>(lengthB));
  try {
    // Characters of the rank table decide most comparisons, and they are the same characters
    // in the bytes and in the texts.
    if (int r = CompareByRanks(x, y)) return r;
    String roomX, roomY;
    const std::string_view tx = IsValidUtf8(x) ? x : std::string_view(roomX = TextFromBytes(x));
    const std::string_view ty = IsValidUtf8(y) ? y : std::string_view(roomY = TextFromBytes(y));
    return CollateCompare(tx, ty, TCollationCase::Insensitive);
  } catch (...) {
    return Sign(x.compare(y));
  }
}

// ---------------------------------------------------------------- the code page's order

namespace {

// The code page's code of the character at pos, its Length bytes long, high byte first in a
// 32-bit number (a shorter code in its high bytes): numbers order as the byte sequences do,
// since no code is the start of another. A stray byte stands for itself, as it does in a file:
// a single byte from 0x80 on, which no character's GB18030 code is.
std::uint32_t CodePageCode(std::string_view s, std::size_t pos, std::size_t length) {
  String bytes;
  if (length == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) bytes = s.substr(pos, 1);
  else AppendUtf8AsGb18030(bytes, s.substr(pos, length));
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i)
    code = code << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  return code;
}

// The codes of the basic plane's characters, as CodePageCode gives them (the order's rank
// table): a block of 256 worked out the first time one of its characters is compared, so a
// comparison that meets a character a second time reads its code and converts nothing. The
// surrogates' slots stay unused: such a sequence is no character, and CodePageCode reads it.
class TCodePageCodes {
public:
  std::uint32_t Code(char32_t c) {
    assert(c < 0x10000 && !(c >= 0xD800 && c <= 0xDFFF));
    const unsigned block = static_cast<unsigned>(c >> 8);
    if (!FReady[block].load(std::memory_order_acquire)) Fill(block);
    return FCodes[c];
  }

private:
  [[gnu::noinline]] void Fill(unsigned block) {
    std::lock_guard<std::mutex> lock(FFilling);
    if (FReady[block].load(std::memory_order_relaxed)) return;
    String one;
    for (char32_t c = block << 8; c < (block + 1) << 8; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      one.clear();
      AppendUtf8(one, c);
      FCodes[c] = CodePageCode(one, 0, one.size());
    }
    FReady[block].store(true, std::memory_order_release);
  }

  std::uint32_t FCodes[0x10000] = {};
  std::atomic<bool> FReady[0x100] = {};
  std::mutex FFilling;
};

// The code of the character of Length bytes at pos, as CodePageCode gives it: a single byte is
// its own code (ASCII in both encodings, a stray byte as itself); a character of the basic
// plane is read from the table; any other from the conversion.
inline std::uint32_t CharacterCode(std::string_view s, std::size_t pos, std::size_t length) {
  static TCodePageCodes codes;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  if (length == 1) return std::uint32_t{b[0]} << 24;
  char32_t c = 0x10000;
  if (length == 2) c = static_cast<char32_t>((b[0] & 0x1F) << 6 | (b[1] & 0x3F));
  else if (length == 3) c = static_cast<char32_t>((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
  if (c < 0x10000 && !(c >= 0xD800 && c <= 0xDFFF)) return codes.Code(c);
  return CodePageCode(s, pos, length);
}

}  // namespace

int CompareCodePageStr(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
  if (i == n) {
    if (a.size() == b.size()) return 0;
    // The shorter text is the longer one's start, character for character, unless it ends
    // inside one of the longer's characters (stray bytes there that are no start of it).
    const int shorter = a.size() < b.size() ? -1 : 1;
    if (IsCharStart(a.size() < b.size() ? b : a, n)) return shorter;
  } else {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // ASCII orders as it is in both encodings.
    if ((x | y) < 0x80) return x < y ? -1 : 1;
  }
  // Back to a character's start in both texts: the bytes before the difference are the same in
  // both, and so are the characters that end before it. A byte that is no continuation byte
  // always starts a character, so the difference itself where both have such a byte there
  // (or a text ends), else the nearest such byte up to three before it; failing that, a
  // character's start at least three bytes before it, which the bytes before it decide alone.
  // Then character by character to the first that differs.
  const auto continuation = [](std::string_view s, std::size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  };
  std::size_t p = i;
  if (i > 0 && (continuation(a, i) || continuation(b, i))) {
    p = i - 1;
    while (p > 0 && p + 3 > i && continuation(a, p)) --p;
    if (continuation(a, p)) {
      p = i >= 3 ? i - 3 : 0;
      while (!IsCharStart(a, p)) --p;
    }
  }
  for (;;) {
    // Not at either end: a character that differs lies ahead.
    assert(p < a.size() && p < b.size());
    const std::size_t la = Utf8CharLen(a, p), lb = Utf8CharLen(b, p);
    if (la == lb && a.compare(p, la, b, p, lb) == 0) {
      p += la;
      continue;
    }
    const std::uint32_t ca = CharacterCode(a, p, la), cb = CharacterCode(b, p, lb);
    // No two characters share a code; the bytes would decide all the same.
    if (ca != cb) return ca < cb ? -1 : 1;
    return a.compare(p, la, b, p, lb) < 0 ? -1 : 1;
  }
}
