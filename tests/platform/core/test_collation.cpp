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

// What a Python script (after `import sys`) writes to the file argv[2], given Input in the
// file argv[1]; empty, with a failure, when it does not run.
String PythonAnswer(const String& Script, const String& Input) {
  TempFolder dir;
  dir.Write("input.txt", Input);
  dir.Write("answer.py", "import sys\n" + Script);
  TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "answer.py") + " " + Quoted(dir / "input.txt") + " " +
                               Quoted(dir / "answer.txt"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return run.ExitCode == 0 ? dir.Read("answer.txt") : String();
}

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
  String text;
  for (const auto& [a, b] : pairs) text += a + "\t" + b + "\n";
  const String order = PythonAnswer(
      "out = []\n"
      "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
      "    a, b = (s.encode('gb18030') for s in line.split('\\t'))\n"
      "    out.append(str((a > b) - (a < b)))\n"
      "open(sys.argv[2], 'w').write(' '.join(out))\n",
      text);
  String got;
  for (const auto& [a, b] : pairs) got += (got.empty() ? "" : " ") + std::to_string(CollationSign(CompareCodePageStr(a, b)));
  EXPECT_EQ(got, order);
  // Malformed bytes: equal only when the bytes are, opposite either way round.
  for (const auto& [a, b] : std::vector<std::pair<String, String>>{{"a\xFF", "a\xFE"}, {"\xE5\xBC", "\xE5\xBD"}, {"\xFF", "\xFF"}}) {
    EXPECT_EQ(CompareCodePageStr(a, b) == 0, a == b);
    EXPECT_EQ(CollationSign(CompareCodePageStr(a, b)), -CollationSign(CompareCodePageStr(b, a)));
  }
}

namespace {

// The code page's order worked out as it was before its codes were kept in a table: the first
// character that differs converted on the spot, here by the code page's encoder (GB18030, a
// stray byte as itself; a text file takes UTF-8's mark instead where those bytes would read as
// another text, so the file writer is no encoder of single characters). The table must answer
// as this does for every pair.
std::uint32_t ConvertedCode(std::string_view s, std::size_t pos, std::size_t length) {
  const String bytes = Utf8ToGb18030(s.substr(pos, length));
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i) code = code << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  return code;
}

int ConvertingCompare(std::string_view a, std::string_view b) {
  std::size_t p = 0;
  for (;;) {
    if (p == a.size() || p == b.size()) return a.size() == b.size() ? 0 : p == a.size() ? -1 : 1;
    const std::size_t la = Utf8CharLen(a, p), lb = Utf8CharLen(b, p);
    if (la == lb && a.compare(p, la, b, p, lb) == 0) {
      p += la;
      continue;
    }
    const std::uint32_t ca = ConvertedCode(a, p, la), cb = ConvertedCode(b, p, lb);
    if (ca != cb) return ca < cb ? -1 : 1;
    return a.compare(p, la, b, p, lb) < 0 ? -1 : 1;
  }
}

// Texts that share their beginnings, so that they differ anywhere in them: pieces of ASCII,
// common and rarer Chinese, other characters of the basic plane, characters beyond it, stray
// bytes and cut sequences, drawn at random. Outside: characters Python's GB18030 codec codes
// otherwise than the system's (some private-use ones and the few the 2022 edition moved), so
// that Python can say the order.
std::vector<String> CodePageTexts(unsigned Seed, int Count, bool PythonCodes) {
  std::mt19937 rng(Seed);
  const auto pick = [&rng](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(rng);
  };
  const auto coded = [&](char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (!PythonCodes) return true;
    return !(c == 0x1E3F || (c >= 0x9FB4 && c <= 0x9FBB) || (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xFE10 && c <= 0xFE19));
  };
  const auto piece = [&]() -> String {
    String s;
    switch (pick(0, 7)) {
      case 0: s += static_cast<char>(pick(1, 0x7F)); break;
      case 1: AppendUtf8(s, U"张王李中文"[pick(0, 4)]); break;
      case 2:
      case 3:
      case 4: {
        static constexpr char32_t from[] = {0x4E00, 0x80, 0x800}, to[] = {0x9FFF, 0x7FF, 0xFFFF};
        const int range = static_cast<int>(pick(0, 2));
        char32_t c;
        do c = pick(from[range], to[range]);
        while (!coded(c));
        AppendUtf8(s, c);
        break;
      }
      case 5: AppendUtf8(s, pick(0x10000, 0x10FFFF)); break;
      case 6: s += static_cast<char>(pick(0x80, 0xFF)); break;  // a stray byte, or part of a character with those beside it
      default: {  // a character cut short
        String c;
        AppendUtf8(c, pick(0x4E00, 0x9FFF));
        s = c.substr(0, pick(1, 2));
      }
    }
    return s;
  };
  std::vector<String> texts;
  String stem;
  for (int i = 0; i < Count; ++i) {
    if (pick(0, 3) == 0 || texts.empty()) stem.clear();
    else stem = texts[pick(0, static_cast<std::uint32_t>(texts.size() - 1))].substr(0, pick(0, 9));
    for (std::uint32_t k = pick(0, 3); k > 0; --k) stem += piece();
    texts.push_back(stem);
  }
  return texts;
}

String LowerHexOf(std::string_view s) {
  static const char* const digits = "0123456789abcdef";
  String h;
  for (unsigned char c : s) h += digits[c >> 4], h += digits[c & 15];
  return h;
}

}  // namespace

TEST(CodePageOrder, EveryCharacterAndStrayByteOrdersAsItsConvertedCode) {
  // All characters of the basic plane, the stray bytes, and characters beyond it: sorted by the
  // comparison, each strictly before the next both by it and by the converted codes. Two
  // orders that agree on neighbours of a sequence sorted by both agree on every pair.
  std::vector<String> all;
  for (char32_t c = 0; c < 0x10000; ++c)
    if (!(c >= 0xD800 && c <= 0xDFFF)) AppendUtf8(all.emplace_back(), c);
  for (int b = 0x80; b <= 0xFF; ++b) all.emplace_back(1, static_cast<char>(b));
  for (char32_t c = 0x10000; c <= 0x10FFFF; c += 0x101) AppendUtf8(all.emplace_back(), c);
  std::sort(all.begin(), all.end(), [](const String& a, const String& b) { return CompareCodePageStr(a, b) < 0; });
  int disagree = 0;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const bool fine = CompareCodePageStr(all[i - 1], all[i]) < 0 && CompareCodePageStr(all[i], all[i - 1]) > 0 &&
                      ConvertingCompare(all[i - 1], all[i]) < 0;
    if (!fine && ++disagree <= 5) ADD_FAILURE() << LowerHexOf(all[i - 1]) << " " << LowerHexOf(all[i]);
  }
  EXPECT_EQ(disagree, 0);
}

TEST(CodePageOrder, GeneratedTextsCompareAsTheConvertingComparisonAndPythonSay) {
  // Against the comparison that converts each character: every pair of neighbours and of
  // random texts, both ways round.
  const std::vector<String> texts = CodePageTexts(2026, 4000, false);
  std::mt19937 rng(7);
  int disagree = 0;
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j : {i + 1 < texts.size() ? i + 1 : 0, static_cast<std::size_t>(rng() % texts.size())}) {
      const String &a = texts[i], &b = texts[j];
      const int want = ConvertingCompare(a, b);
      if ((CollationSign(CompareCodePageStr(a, b)) != want || CollationSign(CompareCodePageStr(b, a)) != -want) &&
          ++disagree <= 5)
        ADD_FAILURE() << LowerHexOf(a) << " " << LowerHexOf(b) << " want " << want;
    }
  EXPECT_EQ(disagree, 0);
  // Against Python: each text read as UTF-8 with every stray byte kept as itself, each
  // character's GB18030 code (a stray byte its own) as a number of four bytes, high first; the
  // texts order as the lists of their codes, the shorter first where one begins the other.
  const std::vector<String> sample = CodePageTexts(1998, 1500, true);
  String pairs;
  for (std::size_t i = 0; i + 1 < sample.size(); ++i) pairs += LowerHexOf(sample[i]) + " " + LowerHexOf(sample[i + 1]) + "\n";
  const String answer = PythonAnswer(
      "def codes(h):\n"
      "    out = []\n"
      "    for ch in bytes.fromhex(h).decode('utf-8', 'surrogateescape'):\n"
      "        if 0xDC80 <= ord(ch) <= 0xDCFF:\n"
      "            out.append((ord(ch) - 0xDC00) << 24)\n"
      "        else:\n"
      "            out.append(int.from_bytes(ch.encode('gb18030').ljust(4, b'\\0'), 'big'))\n"
      "    return out\n"
      "signs = []\n"
      "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
      "    a, b = (codes(h) for h in (line + ' ').split(' ')[:2])\n"
      "    signs.append(str((a > b) - (a < b)))\n"
      "open(sys.argv[2], 'w').write(' '.join(signs))\n",
      pairs);
  const std::vector<String> signs = SplitTrimmed(answer, ' ');
  ASSERT_EQ(signs.size(), sample.size() - 1);
  disagree = 0;
  for (std::size_t i = 0; i + 1 < sample.size(); ++i)
    if (std::to_string(CollationSign(CompareCodePageStr(sample[i], sample[i + 1]))) != signs[i] && ++disagree <= 5)
      ADD_FAILURE() << LowerHexOf(sample[i]) << " " << LowerHexOf(sample[i + 1]) << " Python says " << signs[i];
  EXPECT_EQ(disagree, 0);
}
