#include "core/collation/CollationRules.h"

#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

struct TCloseCollator {
  void operator()(UCollator* c) const { ucol_close(c); }
};
struct TCloseSet {
  void operator()(USet* s) const { uset_close(s); }
};

void AppendCodePoint(std::u16string& out, UChar32 cp) {
  UChar units[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(units, n, cp);
  out.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
}

// The Han characters the collation tailors, in its order (their primary weights; characters of
// one weight in code point order). Compatibility ideographs and radicals are left out: each
// stands for the character it decomposes to, and goes wherever that one goes, so none can
// hold a place for another.
std::vector<UChar32> HanInOrder(const UCollator* pinyin) {
  UErrorCode e = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&e);
  std::unique_ptr<USet, TCloseSet> tailored(ucol_getTailoredSet(pinyin, &e));
  std::unique_ptr<UCollator, TCloseCollator> primary(ucol_clone(pinyin, &e));
  if (U_FAILURE(e)) return {};
  ucol_setStrength(primary.get(), UCOL_PRIMARY);
  std::vector<std::pair<std::string, UChar32>> keyed;
  for (int32_t i = 0; i < uset_getItemCount(tailored.get()); ++i) {
    UChar32 start = 0, end = 0;
    UErrorCode ie = U_ZERO_ERROR;
    if (uset_getItem(tailored.get(), i, &start, &end, nullptr, 0, &ie) != 0) continue;  // a string
    for (UChar32 cp = start; cp <= end; ++cp) {
      UChar decomposed[8];
      if (uscript_getScript(cp, &ie) != USCRIPT_HAN || unorm2_getRawDecomposition(nfkd, cp, decomposed, 8, &ie) >= 0) continue;
      std::u16string text;
      AppendCodePoint(text, cp);
      uint8_t key[64];
      const int32_t n = ucol_getSortKey(primary.get(), reinterpret_cast<const UChar*>(text.data()),
                                        static_cast<int32_t>(text.size()), key, sizeof key);
      if (n <= 0 || n > static_cast<int32_t>(sizeof key)) continue;
      keyed.emplace_back(std::string(reinterpret_cast<const char*>(key), static_cast<std::size_t>(n)), cp);
    }
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<UChar32> order;
  order.reserve(keyed.size());
  for (const auto& k : keyed) order.push_back(k.second);
  return order;
}

// Which elements of Rank (distinct numbers) belong to every longest increasing subsequence:
// those on some longest one that are alone there with their length of the run up to them.
std::vector<bool> InEveryLongestRun(const std::vector<int>& Rank) {
  const std::size_t n = Rank.size();
  // The length of the longest run ending at each element, and of the longest starting there.
  auto runs = [n](auto value) {
    std::vector<int> length(n), tails;
    for (std::size_t i = 0; i < n; ++i) {
      auto at = std::lower_bound(tails.begin(), tails.end(), value(i));
      length[i] = static_cast<int>(at - tails.begin()) + 1;
      if (at == tails.end()) tails.push_back(value(i));
      else *at = value(i);
    }
    return length;
  };
  const std::vector<int> ending = runs([&](std::size_t i) { return Rank[i]; });
  std::vector<int> starting = runs([&](std::size_t i) { return -Rank[n - 1 - i]; });
  std::reverse(starting.begin(), starting.end());
  int longest = 0;
  for (int l : ending) longest = std::max(longest, l);
  std::vector<int> onLongest(static_cast<std::size_t>(longest) + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (ending[i] + starting[i] - 1 == longest) ++onLongest[static_cast<std::size_t>(ending[i])];
  std::vector<bool> every(n);
  for (std::size_t i = 0; i < n; ++i)
    every[i] = ending[i] + starting[i] - 1 == longest && onLongest[static_cast<std::size_t>(ending[i])] == 1;
  return every;
}

// Where a first-level character goes: an element of ICU's order that keeps its place is
// (its place, 0, 0); a character placed anew is (the place of the element it follows, 1, its
// GB2312 number), -1 for before them all.
using TPlace = std::tuple<int, int, int>;

}  // namespace

std::u16string LevelOneRules(const UCollator* Pinyin, std::u16string_view LevelOne) {
  std::vector<UChar32> order = HanInOrder(Pinyin);
  if (order.empty()) return {};
  std::unordered_map<UChar32, int> place;
  for (std::size_t i = 0; i < order.size(); ++i) place.emplace(order[i], static_cast<int>(i));
  // A first-level character the collation does not tailor sorts after those it does.
  std::vector<int> rank;
  for (char16_t ch : LevelOne) {
    auto [at, added] = place.emplace(ch, static_cast<int>(order.size()));
    if (added) order.push_back(ch);
    rank.push_back(at->second);
  }
  const std::vector<bool> kept = InEveryLongestRun(rank);
  // The places of the elements that keep theirs, in order.
  std::vector<bool> moves(order.size(), false);
  for (std::size_t i = 0; i < rank.size(); ++i) moves[static_cast<std::size_t>(rank[i])] = !kept[i];
  std::vector<int> staying;
  for (std::size_t p = 0; p < order.size(); ++p)
    if (!moves[p]) staying.push_back(static_cast<int>(p));
  auto stayingBefore = [&staying](int p) {  // the last staying place before p, -1 for none
    auto at = std::lower_bound(staying.begin(), staying.end(), p);
    return at == staying.begin() ? -1 : *(at - 1);
  };
  // Each moved character in GB2312's order: at its own place among the staying ones, kept
  // after the character before it and before the next one that keeps its place.
  std::vector<int> nextKept(rank.size() + 1, INT_MAX);
  for (std::size_t i = rank.size(); i-- > 0;) nextKept[i] = kept[i] ? rank[i] : nextKept[i + 1];
  std::vector<std::pair<TPlace, UChar32>> placed;
  TPlace previous{-2, 0, 0};
  for (std::size_t i = 0; i < rank.size(); ++i) {
    if (kept[i]) {
      previous = {rank[i], 0, 0};
      continue;
    }
    const int gb = static_cast<int>(i), bound = nextKept[i + 1];
    TPlace p{stayingBefore(rank[i]), 1, gb};
    if (p <= previous) p = {std::get<0>(previous), 1, gb};
    if (std::get<0>(p) >= bound) p = {stayingBefore(bound), 1, gb};
    assert(previous < p && p < TPlace(bound, 0, 0));
    placed.emplace_back(p, LevelOne[i]);
    previous = p;
  }
  std::sort(placed.begin(), placed.end());
  // One rule per element followed by moved characters: "&E<m1<m2".
  std::u16string rules;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const int after = std::get<0>(placed[i].first);
    if (i == 0 || std::get<0>(placed[i - 1].first) != after) {
      if (after < 0) {
        rules += u"&[before 1]";
        AppendCodePoint(rules, order[static_cast<std::size_t>(staying.front())]);
      } else {
        rules += u"&";
        AppendCodePoint(rules, order[static_cast<std::size_t>(after)]);
      }
    }
    rules += u"<";
    AppendCodePoint(rules, placed[i].second);
  }
  return rules;
}

namespace {

bool IsHan(UChar32 cp) {
  UErrorCode e = U_ZERO_ERROR;
  return uscript_getScript(cp, &e) == USCRIPT_HAN;
}

// The length of the Han characters at Rules[At] (in UTF-16 units), and their count.
std::size_t HanRun(std::u16string_view Rules, std::size_t At, int& Count) {
  std::size_t end = At;
  Count = 0;
  while (end < Rules.size()) {
    std::size_t next = end;
    UChar32 cp = 0;
    U16_NEXT(Rules.data(), next, Rules.size(), cp);
    if (!IsHan(cp)) break;
    end = next;
    ++Count;
  }
  return end - At;
}

// Rules without the pinyin collation's words ("&虫<重庆/庆": 重 read chong before 庆): a
// word of first-level characters sorts by its characters, as GB2312's codes sort it.
std::u16string WithoutWords(std::u16string_view Rules) {
  std::u16string out;
  for (std::size_t at = 0; at < Rules.size();) {
    // "&" + one Han character + "<" + two or more + "/" + one or more, up to the next reset.
    int reset = 0, word = 0, context = 0;
    std::size_t p = at + 1;
    bool isWord = Rules[at] == u'&';
    if (isWord) p += HanRun(Rules, p, reset);
    isWord = isWord && reset == 1 && p < Rules.size() && Rules[p] == u'<';
    if (isWord) p += 1 + HanRun(Rules, p + 1, word);
    isWord = isWord && word >= 2 && p < Rules.size() && Rules[p] == u'/';
    if (isWord) p += 1 + HanRun(Rules, p + 1, context);
    isWord = isWord && context >= 1 && (p == Rules.size() || Rules[p] == u'&');
    if (isWord) {
      at = p;
      continue;
    }
    out += Rules[at++];
  }
  return out;
}

}  // namespace

std::u16string ProgramCollationRules(const UCollator* Pinyin, std::u16string_view LevelOne) {
  int32_t length = 0;
  const UChar* own = ucol_getRules(Pinyin, &length);
  const std::u16string_view rules(reinterpret_cast<const char16_t*>(own), static_cast<std::size_t>(length));
  return WithoutWords(rules) + LevelOneRules(Pinyin, LevelOne);
}

// ---------------------------------------------------------------- the rank table

namespace {

std::size_t RankSlot(char32_t cp) { return cp < kRankAsciiSlots ? cp : kRankAsciiSlots + (cp - kRankFirstIdeograph); }

bool InRankTable(UChar32 cp) {
  return (cp > 0 && cp < static_cast<UChar32>(kRankAsciiSlots)) ||
         (cp >= static_cast<UChar32>(kRankFirstIdeograph) && cp <= static_cast<UChar32>(kRankLastIdeograph));
}

// The table characters that take part in a contraction or an expansion of Coll: they are
// weighed with their neighbours, not one by one.
std::vector<bool> UnsafeSlots(const UCollator* Coll) {
  std::vector<bool> unsafe(kRankSlots, false);
  auto mark = [&](UChar32 cp) {
    if (InRankTable(cp)) unsafe[RankSlot(static_cast<char32_t>(cp))] = true;
  };
  UErrorCode e = U_ZERO_ERROR;
  std::unique_ptr<USet, TCloseSet> contractions(uset_openEmpty()), expansions(uset_openEmpty());
  ucol_getContractionsAndExpansions(Coll, contractions.get(), expansions.get(), true, &e);
  if (U_FAILURE(e)) return std::vector<bool>(kRankSlots, true);
  for (USet* set : {contractions.get(), expansions.get()}) {
    for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
      UChar32 start = 0, end = 0;
      UChar text[64];
      UErrorCode ie = U_ZERO_ERROR;
      const int32_t length = uset_getItem(set, i, &start, &end, text, 64, &ie);
      if (length > 0) {
        // A string: when all its characters are ones the table holds, each of them takes part
        // in it. Strings with others never form in a text of table characters alone, and where
        // a text has others the quick ways stop short of them.
        bool all = true;
        for (int32_t at = 0; at < length && all;) {
          UChar32 cp = 0;
          U16_NEXT(text, at, length, cp);
          all = InRankTable(cp);
        }
        for (int32_t at = 0; at < length && (all || length == 1);) {
          UChar32 cp = 0;
          U16_NEXT(text, at, length, cp);
          mark(cp);
        }
      } else {
        for (UChar32 cp = start; cp <= end && cp <= static_cast<UChar32>(kRankLastIdeograph); ++cp) mark(cp);
      }
    }
  }
  return unsafe;
}

}  // namespace

std::vector<std::uint16_t> CollationRanks(const UCollator* Program) {
  std::vector<std::uint16_t> rank(kRankSlots, 0);
  UErrorCode e = U_ZERO_ERROR;
  std::unique_ptr<UCollator, TCloseCollator> coll(ucol_clone(Program, &e));
  if (U_FAILURE(e)) return rank;
  ucol_setStrength(coll.get(), UCOL_SECONDARY);
  const std::vector<bool> unsafe = UnsafeSlots(coll.get());
  // A character's key at secondary strength: its primary weight, 01, its secondary weight.
  auto keyOf = [&](char32_t cp, std::string& key) {
    const UChar one = static_cast<UChar>(cp);
    uint8_t bytes[32];
    const int32_t n = ucol_getSortKey(coll.get(), &one, 1, bytes, sizeof bytes);
    if (n <= 0 || n > static_cast<int32_t>(sizeof bytes)) return false;
    key.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    return true;
  };
  std::string plainSecondary;  // a letter's: the common secondary weight
  if (!keyOf(U'a', plainSecondary) || plainSecondary.find('\x01') == std::string::npos) return rank;
  plainSecondary.erase(0, plainSecondary.find('\x01'));
  std::vector<std::pair<std::string, char32_t>> keyed;
  keyed.reserve(kRankSlots);
  std::vector<bool> plain(kRankSlots, false);
  auto consider = [&](char32_t cp) {
    std::string key;
    if (unsafe[RankSlot(cp)] || !keyOf(cp, key)) return;
    const std::size_t level = key.find('\x01');
    if (level == std::string::npos || level == 0) return;  // ignored at the primary level
    plain[RankSlot(cp)] = key.compare(level, std::string::npos, plainSecondary) == 0;
    key.resize(level);
    keyed.emplace_back(std::move(key), cp);
  };
  for (char32_t cp = 1; cp < kRankAsciiSlots; ++cp) consider(cp);
  for (char32_t cp = kRankFirstIdeograph; cp <= kRankLastIdeograph; ++cp) consider(cp);
  std::sort(keyed.begin(), keyed.end());
  std::uint16_t next = 0;
  for (std::size_t i = 0; i < keyed.size() && next < kRankBits; ++i) {
    if (i == 0 || keyed[i].first != keyed[i - 1].first) ++next;
    const std::size_t slot = RankSlot(keyed[i].second);
    rank[slot] = static_cast<std::uint16_t>(next | (plain[slot] ? kRankPlain : 0));
  }
  return rank;
}

// ---------------------------------------------------------------- the built file

namespace {

void AppendLittle32(std::string& Out, std::uint32_t Value) {
  for (int shift = 0; shift < 32; shift += 8) Out += static_cast<char>((Value >> shift) & 0xFF);
}

std::uint32_t ReadLittle32(std::string_view Data, std::size_t At) {
  std::uint32_t value = 0;
  for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<unsigned char>(Data[At + static_cast<std::size_t>(b)]);
  return value;
}

}  // namespace

std::string WriteBuiltCollation(std::string_view IcuVersion, std::u16string_view LevelOne,
                                const std::vector<std::uint16_t>& Ranks, std::string_view Binary) {
  std::string out(IcuVersion);
  out += '\0';
  AppendLittle32(out, static_cast<std::uint32_t>(LevelOne.size()));
  for (char16_t ch : LevelOne) {
    out += static_cast<char>(ch & 0xFF);
    out += static_cast<char>(ch >> 8);
  }
  AppendLittle32(out, static_cast<std::uint32_t>(Ranks.size()));
  for (std::uint16_t r : Ranks) {
    out += static_cast<char>(r & 0xFF);
    out += static_cast<char>(r >> 8);
  }
  out.append(Binary);
  return out;
}

bool ReadBuiltCollation(std::string_view Data, TBuiltCollation& Out) {
  const std::size_t zero = Data.find('\0');
  if (zero == std::string_view::npos || zero > 32 || Data.size() < zero + 5) return false;
  Out.IcuVersion.assign(Data.substr(0, zero));
  const std::uint32_t count = ReadLittle32(Data, zero + 1);
  std::size_t at = zero + 5;
  if ((Data.size() - at) / 2 < count) return false;
  Out.LevelOne.clear();
  for (std::uint32_t i = 0; i < count; ++i)
    Out.LevelOne += static_cast<char16_t>(static_cast<unsigned char>(Data[at + 2 * i]) |
                                          static_cast<unsigned char>(Data[at + 2 * i + 1]) << 8);
  at += 2 * static_cast<std::size_t>(count);
  if (Data.size() - at < 4 || ReadLittle32(Data, at) != kRankSlots) return false;
  at += 4;
  if (Data.size() - at < 2 * kRankSlots) return false;
  Out.Ranks = Data.substr(at, 2 * kRankSlots);
  Out.Binary = Data.substr(at + 2 * kRankSlots);
  return !Out.Binary.empty();
}
