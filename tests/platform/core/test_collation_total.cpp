// The collation is a total order on every path (comparisons, sort keys, quick keys, the SQL
// collation, sorted string lists), texts of malformed bytes and the letters whose cases do not
// pair (ı, ſ, the Kelvin sign, the final sigma) included; GB2312's first level sorts in its code
// order, as Python's codec has it; and names of any characters sort as ICU's pinyin order with
// the first level laid into it, as PyICU has it.
#include "core/Classes.h"
#include "core/Collation.h"
#include "core/Resources.h"
#include "core/StrUtils.h"
#include "core/collation/CollationRules.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <random>
#include <set>

namespace {

int TotalSign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The pieces texts are made of, each with the class of the pieces equal to it but for case,
// by hand: a letter and its capital share one; ı, İ, ſ, the Kelvin sign and ς pair with none;
// a malformed sequence is only itself. No piece begins with a continuation byte, so pieces
// never join into other characters.
struct TTotalPiece {
  std::string_view Bytes;
  int Class;
};
const TTotalPiece kTotalPieces[] = {
    {"a", 1},  {"A", 1},  {"i", 2},  {"I", 2},  {"\xC4\xB1", 3} /* ı */, {"\xC4\xB0", 4} /* İ */,
    {"s", 5},  {"S", 5},  {"\xC5\xBF", 6} /* ſ */, {"k", 7}, {"K", 7}, {"\xE2\x84\xAA", 8} /* Kelvin */,
    {"\xCF\x83", 9} /* σ */, {"\xCE\xA3", 9} /* Σ */, {"\xCF\x82", 10} /* ς */,
    {"\xC7\x85", 11}, {"\xC7\x84", 11}, {"\xC7\x86", 11} /* ǅ Ǆ ǆ */,
    {"\xC3\xA9", 12}, {"\xC3\x89", 12} /* é É */, {"e", 13}, {"E", 13}, {"\xCC\x81", 14} /* combining acute */,
    {"\xEF\xBD\x81", 15}, {"\xEF\xBC\xA1", 15} /* ａ Ａ */,
    {"长", 16}, {"张", 17}, {"常", 18}, {"群", 19}, {"碧", 20}, {"鲁", 21}, {"1", 22}, {"-", 23}, {" ", 24},
    {std::string_view("\0", 1), 25}, {"\xFF", 26}, {"\xFE", 27}, {"\xC0\x80", 28}, {"\xE4\xB8", 29}, {"\xED\xA0\x80", 30},
};

struct TTotalText {
  String Bytes;
  std::vector<int> Classes;
};

// Random texts of up to four pieces; half of them a case variant of an earlier one, so that
// texts equal but for case, and texts sharing a beginning, meet often.
std::vector<TTotalText> TotalTexts(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  const std::size_t pieces = std::size(kTotalPieces);
  std::vector<TTotalText> texts;
  while (texts.size() < count) {
    TTotalText t;
    if (!texts.empty() && rng() % 2 == 0) {
      const TTotalText& base = texts[rng() % texts.size()];
      for (int cls : base.Classes) {
        std::vector<std::size_t> same;
        for (std::size_t p = 0; p < pieces; ++p)
          if (kTotalPieces[p].Class == cls) same.push_back(p);
        const TTotalPiece& piece = kTotalPieces[same[rng() % same.size()]];
        t.Bytes.append(piece.Bytes);
        t.Classes.push_back(cls);
      }
      if (rng() % 3 == 0) {  // and something more
        const TTotalPiece& piece = kTotalPieces[rng() % pieces];
        t.Bytes.append(piece.Bytes);
        t.Classes.push_back(piece.Class);
      }
    } else {
      for (unsigned n = rng() % 5; n > 0; --n) {
        const TTotalPiece& piece = kTotalPieces[rng() % pieces];
        t.Bytes.append(piece.Bytes);
        t.Classes.push_back(piece.Class);
      }
    }
    texts.push_back(std::move(t));
  }
  return texts;
}

std::vector<String> TotalLines(const TStrings& s) {
  std::vector<String> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s.Strings(i));
  return out;
}

String TotalOracle() { return (std::filesystem::path(__FILE__).parent_path() / "collation_oracle.py").string(); }

// The names ordered by the oracle script in the given mode.
std::vector<String> OracleOrder(const String& Mode, const std::vector<String>& Names) {
  TempFolder dir;
  String text;
  for (const String& n : Names) text += n + "\n";
  dir.Write("names.txt", text);
  TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(TotalOracle()) + " " + Mode + " " +
                               (Mode == "level1" ? String() : Quoted(dir / "names.txt") + " ") + Quoted(dir / "order.txt"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<String> order;
  const String all = dir.Read("order.txt");
  for (std::size_t at = 0, end; (end = all.find('\n', at)) != String::npos; at = end + 1) order.push_back(all.substr(at, end - at));
  return order;
}

// Names sorted by every path of the collation without regard to case, each compared with
// Expected.
void ExpectEveryPathOrders(const std::vector<String>& Names, const std::vector<String>& Expected) {
  std::vector<String> shuffled = Names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  std::vector<String> byCompare = shuffled;
  std::sort(byCompare.begin(), byCompare.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
  EXPECT_EQ(byCompare, Expected) << "AnsiCompareText";
  std::vector<String> bySql = shuffled;
  std::sort(bySql.begin(), bySql.end(), [](const String& a, const String& b) {
    return CollateSqlText(static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data()) < 0;
  });
  EXPECT_EQ(bySql, Expected) << "the SQL collation";
  std::vector<String> byKey = shuffled;
  std::sort(byKey.begin(), byKey.end(), [](const String& a, const String& b) {
    return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
  });
  EXPECT_EQ(byKey, Expected) << "sort keys";
  std::vector<String> byQuick = shuffled;
  std::sort(byQuick.begin(), byQuick.end(), [](const String& a, const String& b) {
    String ka, kb;
    EXPECT_TRUE(AppendQuickCollationKey(ka, a) && AppendQuickCollationKey(kb, b)) << a << " / " << b;
    return ka < kb;
  });
  EXPECT_EQ(byQuick, Expected) << "quick keys";
  TStringList list;
  for (const String& n : shuffled) list.Add(n);
  list.SetSorted(true);
  EXPECT_EQ(TotalLines(list), Expected) << "a sorted list";
}

}  // namespace

TEST(CollationTotalOrder, TheTextsTheIssueFoundEqualDifferAndSortWhereTheKeysPutThem) {
  // Pairs that are no equal texts: malformed bytes, a zero against an overlong zero, letters
  // whose upper cases meet.
  const std::vector<std::pair<String, String>> pairs = {
      {"\xFF", "\xFE"}, {String("群\0", 4), "群\xC0\x80"}, {"\xC4\xB1", "i"}, {"\xC5\xBF", "s"}, {"\xE2\x84\xAA", "k"}};
  for (const auto& [a, b] : pairs)
    for (TCollationCase c : {TCollationCase::Sensitive, TCollationCase::Insensitive}) {
      SCOPED_TRACE(a + " / " + b);
      const int ab = CollateCompare(a, b, c);
      EXPECT_NE(ab, 0);
      EXPECT_EQ(TotalSign(ab), -TotalSign(CollateCompare(b, a, c)));
      EXPECT_EQ(TotalSign(ab), TotalSign(CollationKey(a, c).compare(CollationKey(b, c))));
      EXPECT_FALSE(AnsiSameText(a, b));
    }
  // A sorted list of i, ı, ia: in the keys' order, and Find finds each where it stands.
  TStringList list;
  list.SetSorted(true);
  for (const char* t : {"i", "\xC4\xB1", "ia"}) list.Add(t);
  std::vector<String> byKey = {"i", "\xC4\xB1", "ia"};
  std::sort(byKey.begin(), byKey.end(), [](const String& a, const String& b) {
    return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
  });
  EXPECT_EQ(TotalLines(list), byKey);
  for (const String& t : byKey) {
    int at = -1;
    EXPECT_TRUE(list.Find(t, at)) << t;
    EXPECT_EQ(list.Strings(at), t);
  }
}

TEST(CollationTotalOrder, EveryTripleOfRandomTextsIsOrderedAlikeByEveryPath) {
  const std::vector<TTotalText> texts = TotalTexts(260, 11);
  const std::size_t n = texts.size();
  for (TCollationCase c : {TCollationCase::Sensitive, TCollationCase::Insensitive}) {
    SCOPED_TRACE(c == TCollationCase::Sensitive ? "with regard to case" : "without regard to case");
    std::vector<String> keys, quick(n);
    std::vector<bool> hasQuick(n);
    for (std::size_t i = 0; i < n; ++i) {
      keys.push_back(CollationKey(texts[i].Bytes, c));
      hasQuick[i] = AppendQuickCollationKey(quick[i], texts[i].Bytes);
    }
    std::vector<signed char> sign(n * n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const String &a = texts[i].Bytes, &b = texts[j].Bytes;
        const int s = TotalSign(CollateCompare(a, b, c));
        sign[i * n + j] = static_cast<signed char>(s);
        // Equal exactly when the texts are: byte for byte, or but for case (by the classes).
        const bool equal = c == TCollationCase::Sensitive ? a == b : texts[i].Classes == texts[j].Classes;
        ASSERT_EQ(s == 0, equal) << a << " / " << b;
        ASSERT_EQ(TotalSign(keys[i].compare(keys[j])), s) << a << " / " << b;
        if (c == TCollationCase::Sensitive) {
          ASSERT_EQ(TotalSign(AnsiCompareStr(a, b)), s);
          continue;
        }
        ASSERT_EQ(TotalSign(AnsiCompareText(a, b)), s);
        ASSERT_EQ(AnsiSameText(a, b), equal) << a << " / " << b;
        ASSERT_EQ(TotalSign(CollateSqlText(static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data())), s);
        if (hasQuick[i] && hasQuick[j]) { ASSERT_EQ(TotalSign(quick[i].compare(quick[j])), s) << a << " / " << b; }
      }
    // Antisymmetric and transitive over every triple.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const int ij = sign[i * n + j];
        ASSERT_EQ(ij, -sign[j * n + i]);
        for (std::size_t k = 0; k < n; ++k) {
          const int jk = sign[j * n + k], ik = sign[i * n + k];
          if (ij <= 0 && jk <= 0) { ASSERT_LE(ik, 0) << texts[i].Bytes << " / " << texts[j].Bytes << " / " << texts[k].Bytes; }
          if (ij == 0 && jk == 0) { ASSERT_EQ(ik, 0); }
          if ((ij < 0 && jk <= 0) || (ij <= 0 && jk < 0)) { ASSERT_LT(ik, 0); }
        }
      }
  }
}

TEST(CollationTotalOrder, ASortedListOfManyTextsFindsEachPresentOneAndNoAbsentOne) {
  // 20,000 random texts (names of common characters among them, with malformed bytes and the
  // special letters): each present text is found where an equal one stands, none of the
  // others is, and the list stands in the keys' order.
  std::vector<TTotalText> all = TotalTexts(24000, 29);
  std::mt19937 rng(31);
  for (std::size_t i = 0; i < all.size(); i += 3)
    for (int c = 0; c < 2; ++c) {  // an ideograph is a class of its own
      const char32_t cp = static_cast<char32_t>(0x4E00 + rng() % 0x5200);
      String one;
      AppendUtf8(one, cp);
      all[i].Bytes.insert(0, one);
      all[i].Classes.insert(all[i].Classes.begin(), -static_cast<int>(cp));
    }
  const std::size_t listed = 20000;
  std::set<String> bytes;
  std::set<std::vector<int>> classes;
  for (std::size_t i = 0; i < listed; ++i) {
    bytes.insert(all[i].Bytes);
    classes.insert(all[i].Classes);
  }
  for (bool cased : {false, true}) {
    SCOPED_TRACE(cased);
    TStringList list;
    list.SetCaseSensitive(cased);
    list.SetSorted(true);
    list.SetDuplicates(dupIgnore);
    for (std::size_t i = 0; i < listed; ++i) list.Add(all[i].Bytes);
    const TCollationCase c = cased ? TCollationCase::Sensitive : TCollationCase::Insensitive;
    EXPECT_EQ(static_cast<std::size_t>(list.Count()), cased ? bytes.size() : classes.size());
    for (int i = 1; i < list.Count(); ++i)
      ASSERT_LT(CollationKey(list.Strings(i - 1), c), CollationKey(list.Strings(i), c)) << list.Strings(i - 1) << " / " << list.Strings(i);
    int wrong = 0, absent = 0;
    for (const TTotalText& t : all) {
      const bool present = cased ? bytes.count(t.Bytes) > 0 : classes.count(t.Classes) > 0;
      absent += !present;
      int at = -1;
      const bool found = list.Find(t.Bytes, at);
      const bool equalThere = found && (cased ? list.Strings(at) == t.Bytes : AnsiSameText(list.Strings(at), t.Bytes));
      if (found != present || (found && !equalThere)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(absent, 100);  // the search met absent texts
  }
}

TEST(CollationTotalOrder, GB2312sFirstLevelSortsInItsCodeOrder) {
  // The first level from Python's codec: every character after the one before it.
  const std::vector<String> level = OracleOrder("level1", {});
  ASSERT_EQ(level.size(), 3755u);
  for (std::size_t i = 1; i < level.size(); ++i) {
    ASSERT_LT(AnsiCompareText(level[i - 1], level[i]), 0) << level[i - 1] << " / " << level[i];
    ASSERT_LT(AnsiCompareStr(level[i - 1], level[i]), 0);
  }
  // Names of one to three first-level characters, the readings of the issue among them, in
  // the order of their GB2312 bytes, on every path.
  std::vector<String> names = {"长沙", "长春", "张三", "曾", "曾国藩", "增", "层", "还", "换", "孩", "畜", "续", "处",
                               "椎", "追", "锥", "重庆", "中国", "虫", "沈阳", "审", "藏文", "仓"};
  std::mt19937 rng(17);
  while (names.size() < 3000) {
    String n;
    for (unsigned c = 0, k = 1 + rng() % 3; c < k; ++c) n += level[rng() % level.size()];
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  ExpectEveryPathOrders(names, OracleOrder("gb2312", names));
}

TEST(CollationTotalOrder, NamesOfAnyCharactersSortAsIcusPinyinWithTheFirstLevelLaidIn) {
  // 1,015 names as a customer list holds them: common surnames and given names of both levels
  // of GB2312 and beyond, companies with letters and digits. The expected order is ICU's
  // (PyICU) with the first level laid in by the rule, worked out by the oracle script.
  const std::vector<String> level = OracleOrder("level1", {});
  ASSERT_EQ(level.size(), 3755u);
  std::mt19937 rng(1015);
  auto other = [&rng] {  // an ideograph of the whole common block, of either level or neither
    String s;
    AppendUtf8(s, static_cast<char32_t>(0x4E00 + rng() % 0x51A6));
    return s;
  };
  const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "曾", "长孙", "单", "解", "仇", "朴", "区", "查", "盖", "缪"};
  const char* suffixes[] = {"有限公司", "工程公司", "建设集团", "科技", ""};
  std::vector<String> names;
  while (names.size() < 1015) {
    String n;
    switch (rng() % 4) {
      case 0: n = String(surnames[rng() % std::size(surnames)]) + level[rng() % level.size()] + level[rng() % level.size()]; break;
      case 1: n = String(surnames[rng() % std::size(surnames)]) + other(); break;
      case 2: n = other() + level[rng() % level.size()] + suffixes[rng() % std::size(suffixes)]; break;
      default:
        n = String(1, static_cast<char>('A' + rng() % 26)) + static_cast<char>('a' + rng() % 26) + level[rng() % level.size()] +
            std::to_string(rng() % 100);
    }
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  const std::vector<String> expected = OracleOrder("icu", names);
  ASSERT_EQ(expected.size(), names.size());
  std::vector<String> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  std::vector<String> byCompare = shuffled, byKey = shuffled;
  std::sort(byCompare.begin(), byCompare.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
  EXPECT_EQ(byCompare, expected);
  std::sort(byKey.begin(), byKey.end(), [](const String& a, const String& b) {
    return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
  });
  EXPECT_EQ(byKey, expected);
}

// On another ICU than the build's the program builds its collator at start from the rules
// (CollationRules.h): that collator orders every text as the one the build made does.
TEST(CollationTotalOrder, TheCollatorBuiltAtStartOrdersAsTheBuildsOwn) {
  const TResourceView* file = FindResourceData("collation/program.bin");
  ASSERT_NE(file, nullptr);
  TBuiltCollation built;
  ASSERT_TRUE(ReadBuiltCollation(file->Text(), built));
  ASSERT_EQ(built.LevelOne.size(), 3755u);
  std::vector<std::uint64_t> aligned((built.Binary.size() + 7) / 8);
  std::memcpy(aligned.data(), built.Binary.data(), built.Binary.size());
  UErrorCode e = U_ZERO_ERROR;
  std::unique_ptr<UCollator, void (*)(UCollator*)> root(ucol_open("", &e), ucol_close);
  std::unique_ptr<UCollator, void (*)(UCollator*)> fromBuild(
      ucol_openBinary(reinterpret_cast<const uint8_t*>(aligned.data()), static_cast<int32_t>(built.Binary.size()), root.get(), &e),
      ucol_close);
  std::unique_ptr<UCollator, void (*)(UCollator*)> pinyin(ucol_open("zh@collation=pinyin", &e), ucol_close);
  ASSERT_TRUE(U_SUCCESS(e)) << u_errorName(e);
  const std::u16string rules = ProgramCollationRules(pinyin.get(), built.LevelOne);
  UParseError where{};
  std::unique_ptr<UCollator, void (*)(UCollator*)> fromRules(
      ucol_openRules(reinterpret_cast<const UChar*>(rules.data()), static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                     UCOL_DEFAULT, &where, &e),
      ucol_close);
  ASSERT_TRUE(U_SUCCESS(e)) << u_errorName(e);
  // Every character of the common block and some beyond, alone and after another: the same keys.
  std::mt19937 rng(41);
  for (UChar32 cp = 0x3400; cp < 0xA000; ++cp) {
    UChar text[2] = {static_cast<UChar>(0x4E00 + rng() % 0x5200), static_cast<UChar>(cp)};
    for (int32_t length : {1, 2}) {
      const UChar* start = length == 1 ? text + 1 : text;
      uint8_t a[64], b[64];
      const int32_t na = ucol_getSortKey(fromBuild.get(), start, length, a, sizeof a);
      const int32_t nb = ucol_getSortKey(fromRules.get(), start, length, b, sizeof b);
      ASSERT_EQ(std::string(reinterpret_cast<char*>(a), static_cast<std::size_t>(na)),
                std::string(reinterpret_cast<char*>(b), static_cast<std::size_t>(nb)))
          << std::hex << cp;
    }
  }
  // The rank table the build wrote beside its collator is the one that collator gives, and the
  // one the program works out on another ICU: each character's rank, and which are plain.
  const int32_t none = UCOL_REORDER_CODE_NONE;
  ucol_setReorderCodes(fromRules.get(), &none, 1, &e);
  ASSERT_TRUE(U_SUCCESS(e)) << u_errorName(e);
  const std::vector<std::uint16_t> ranks = CollationRanks(fromRules.get());
  ASSERT_EQ(ranks.size(), kRankSlots);
  std::size_t differing = 0, ranked = 0;
  for (std::size_t slot = 0; slot < kRankSlots; ++slot) {
    differing += BuiltRank(built, slot) != ranks[slot];
    ranked += ranks[slot] != 0;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(ranked, 20000u);  // nearly every character of the table is weighed one by one
}
