// The program's collation: Chinese in pinyin order wherever text is ordered (comparisons, sort
// keys, sorted string lists), case regarded or not, from any thread; and the code page's order
// of the comparison operators.
#include "core/Classes.h"
#include "core/Collation.h"
#include "core/StrUtils.h"
#include "ChineseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <thread>

namespace {

std::vector<String> NamesShuffled(std::vector<String> v, unsigned seed) {
  std::mt19937 rng(seed);
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

std::vector<String> ListedLines(const TStrings& s) {
  std::vector<String> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s.Strings(i));
  return out;
}

int CollationSign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(Collation, NamesSortInPinyinOrderByComparisonKeysAndSortedLists) {
  const std::vector<String>& expected = ChineseNamesInPinyinOrder();
  ASSERT_EQ(expected.size(), ChineseNames().size());
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::vector<String> byCompare = NamesShuffled(ChineseNames(), seed);
    std::stable_sort(byCompare.begin(), byCompare.end(),
                     [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(byCompare, expected);
    std::vector<String> byKey = NamesShuffled(ChineseNames(), seed);
    std::stable_sort(byKey.begin(), byKey.end(), [](const String& a, const String& b) {
      return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
    });
    EXPECT_EQ(byKey, expected);
    // A sorted string list: made sorted, then added to while sorted (each line placed by Find).
    TStringList made, added;
    for (const String& n : NamesShuffled(ChineseNames(), seed)) made.Add(n);
    made.SetSorted(true);
    EXPECT_EQ(ListedLines(made), expected);
    added.SetSorted(true);
    for (const String& n : NamesShuffled(ChineseNames(), seed)) added.Add(n);
    EXPECT_EQ(ListedLines(added), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      int at = -1;
      EXPECT_TRUE(added.Find(expected[i], at)) << expected[i];
      EXPECT_EQ(at, static_cast<int>(i));
    }
    // The case-sensitive list orders these names alike: none differ in case alone.
    TStringList cased;
    cased.SetCaseSensitive(true);
    for (const String& n : NamesShuffled(ChineseNames(), seed)) cased.Add(n);
    cased.Sort();
    EXPECT_EQ(ListedLines(cased), expected);
  }
}

TEST(Collation, CaseCountsOnlyWhereAskedAndOnlyIdenticalTextsAreEqual) {
  struct Case { const char* A; const char* B; int Sensitive; int Insensitive; };
  const Case cases[] = {
      {"abc", "ABC", -1, 0},         // a lower-case letter before its capital, as on the Chinese system
      {"ABC", "abd", -1, -1},        // case decides nothing while a letter differs
      {"张a", "张A", -1, 0},         {"李", "李", 0, 0},
      {"王", "王五", -1, -1},        {"李", "张", -1, -1},
      {"Zhang", "张", -1, -1},       // letters before Chinese
      {"9号", "10号", 1, 1},         // digit by digit
      {"Ä", "ä", 1, 0},              // beyond ASCII alike
      {"", "a", -1, -1},             {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.A) + " / " + c.B);
    EXPECT_EQ(CollationSign(AnsiCompareStr(c.A, c.B)), c.Sensitive);
    EXPECT_EQ(CollationSign(AnsiCompareStr(c.B, c.A)), -c.Sensitive);
    EXPECT_EQ(CollationSign(AnsiCompareText(c.A, c.B)), c.Insensitive);
    EXPECT_EQ(CollationSign(AnsiCompareText(c.B, c.A)), -c.Insensitive);
    EXPECT_EQ(AnsiSameText(c.A, c.B), c.Insensitive == 0);
  }
}

TEST(Collation, KeysOrderAsTheComparisonForEveryPairAndStrength) {
  // Texts the collation alone finds equal are ordered too: full-width and half-width letters,
  // a character it ignores, case.
  std::vector<String> texts = ChineseNames();
  for (const char* t : {"ａｂｃ", "abc", "ABC", "a\xC2\xAD" "bc", "Ab", "ab", "\xC3\xA9", "E", "e\xCC\x81", "\xFF\xFE", "?"})
    texts.push_back(t);
  for (TCollationCase c : {TCollationCase::Sensitive, TCollationCase::Insensitive}) {
    std::vector<String> keys;
    for (const String& t : texts) keys.push_back(CollationKey(t, c));
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = 0; j < texts.size(); ++j) {
        const int byCompare = CollationSign(CollateCompare(texts[i], texts[j], c));
        ASSERT_EQ(CollationSign(keys[i].compare(keys[j])), byCompare) << texts[i] << " / " << texts[j];
        // Equal only when the texts are equal: identical, or but for case.
        ASSERT_EQ(byCompare == 0, c == TCollationCase::Sensitive ? texts[i] == texts[j] : AnsiSameText(texts[i], texts[j]))
            << texts[i] << " / " << texts[j];
      }
  }
}

TEST(Collation, IdeographsAnywhereInTheirBlockCompareAsTheirKeysDo) {
  // The comparison's quick way for texts that begin with different ideographs against the
  // collator's own keys, over random texts of one to three ideographs of the whole block.
  std::mt19937 rng(5);
  auto text = [&rng] {
    String s;
    for (unsigned i = 0, n = 1 + rng() % 3; i < n; ++i) AppendUtf8(s, static_cast<char32_t>(0x4E00 + rng() % 0x5200));
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const String a = text(), b = text();
    for (TCollationCase c : {TCollationCase::Sensitive, TCollationCase::Insensitive})
      ASSERT_EQ(CollationSign(CollateCompare(a, b, c)), CollationSign(CollationKey(a, c).compare(CollationKey(b, c))))
          << a << " / " << b;
  }
}

TEST(Collation, RanksAgreeWithTheCollatorsKeysOnRandomTexts) {
  // The comparison's quick way by the ranks of the first differing characters, and the quick
  // keys, against the collator's own keys: random texts of ASCII (any printable character,
  // either case), ideographs of the whole block and now and then a character beyond both,
  // pairs sharing a beginning so that they differ anywhere.
  std::mt19937 rng(109);
  auto character = [&rng](String& s) {
    const unsigned kind = rng() % 20;
    if (kind < 9) AppendUtf8(s, static_cast<char32_t>(0x4E00 + rng() % 0x5200));
    else if (kind < 19) s += static_cast<char>(0x20 + rng() % 95);
    else AppendUtf8(s, std::array<char32_t, 4>{U'é', U'ａ', 0x3400, 0x0301}[rng() % 4]);
  };
  auto text = [&](unsigned most) {
    String s;
    for (unsigned i = 0, n = rng() % (most + 1); i < n; ++i) character(s);
    return s;
  };
  int quick = 0;
  for (int i = 0; i < 20000; ++i) {
    const String head = text(2), a = head + text(3), b = head + text(3);
    for (TCollationCase c : {TCollationCase::Sensitive, TCollationCase::Insensitive})
      ASSERT_EQ(CollationSign(CollateCompare(a, b, c)), CollationSign(CollationKey(a, c).compare(CollationKey(b, c))))
          << a << " / " << b;
    String ka, kb;
    if (AppendQuickCollationKey(ka, a) && AppendQuickCollationKey(kb, b)) {
      ++quick;
      const String ia = CollationKey(a, TCollationCase::Insensitive), ib = CollationKey(b, TCollationCase::Insensitive);
      ASSERT_EQ(CollationSign(ka.compare(kb)), CollationSign(ia.compare(ib))) << a << " / " << b;
    } else {
      EXPECT_TRUE(ka.empty() || kb.empty());
    }
  }
  // Most pairs are of characters weighed one by one (the sweep is no empty one).
  EXPECT_GT(quick, 5000);
}

TEST(Collation, ThreadsSortAtTheSameTimeAlike) {
  const std::vector<String>& expected = ChineseNamesInPinyinOrder();
  std::vector<std::vector<String>> results(4);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < results.size(); ++t)
    threads.emplace_back([&results, t] {
      for (int round = 0; round < 50; ++round) {
        std::vector<String> v = NamesShuffled(ChineseNames(), t * 100 + round);
        std::sort(v.begin(), v.end(), [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
        std::vector<String> k = NamesShuffled(ChineseNames(), t * 100 + round);
        std::sort(k.begin(), k.end(), [](const String& a, const String& b) {
          return CollationKey(a, TCollationCase::Insensitive) < CollationKey(b, TCollationCase::Insensitive);
        });
        if (v != k) return;
        results[t] = std::move(v);
      }
    });
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

// ---------------------------------------------------------------- the code page's order

TEST(CodePageOrder, TextsCompareAsTheirGb18030BytesDo) {
  // Pairs with the difference in ASCII, in Chinese, between the two, in a prefix, beyond the
  // basic plane, in Korean and Latin with marks, and in malformed bytes.
  const std::vector<std::pair<String, String>> pairs = {
      {"李", "张"},         {"张三", "张四"},     {"abc", "abd"},  {"ABC", "abc"},   {"a", "张"},
      {"张", "张三"},       {"王五", "王"},       {"陈", "陈"},    {"", "李"},       {"HT001张", "HT001李"},
      {"😀", "张"},         {"😀", "😁"},         {"한", "张"},    {"é", "张"},      {"é", "ü"},
      {"ß", "α"},           {"１", "1"},          {"·", "张"},     {"中文z", "中文A"}, {"齐", "啊"},
      {"\x7F", "\xC2\x80"}, {"Ω", "Я"},
  };
  TempFolder dir;
  String text;
  for (const auto& [a, b] : pairs) text += a + "\t" + b + "\n";
  dir.Write("pairs.txt", text);
  dir.Write("order.py",
            "import sys\n"
            "out = []\n"
            "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
            "    a, b = (s.encode('gb18030') for s in line.split('\\t'))\n"
            "    out.append(str((a > b) - (a < b)))\n"
            "open(sys.argv[2], 'w').write(' '.join(out))\n");
  TCommandRun run =
      RunCommand("/usr/bin/python3 " + Quoted(dir / "order.py") + " " + Quoted(dir / "pairs.txt") + " " + Quoted(dir / "order.txt"));
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  String got;
  for (const auto& [a, b] : pairs) got += (got.empty() ? "" : " ") + std::to_string(CollationSign(CompareCodePageStr(a, b)));
  EXPECT_EQ(got, dir.Read("order.txt"));
  // Malformed bytes: equal only when the bytes are, opposite either way round.
  for (const auto& [a, b] : std::vector<std::pair<String, String>>{{"a\xFF", "a\xFE"}, {"\xE5\xBC", "\xE5\xBD"}, {"\xFF", "\xFF"}}) {
    EXPECT_EQ(CompareCodePageStr(a, b) == 0, a == b);
    EXPECT_EQ(CollationSign(CompareCodePageStr(a, b)), -CollationSign(CompareCodePageStr(b, a)));
  }
}
