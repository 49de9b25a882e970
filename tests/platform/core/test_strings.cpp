// TStrings and TStringList: text forms, name=value lines, sorting, duplicates and notifications.
#include "core/Classes.h"
#include "core/Collation.h"
#include "core/Component.h"
#include "core/HugePages.h"
#include "CoreTestUtil.h"
#include "core/StrUtils.h"
#include "core/TextCells.h"
#include "core/Collation.h"
#include "PythonCodec.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Lines = std::vector<String>;

void Fill(TStrings& s, const Lines& lines) {
  s.Clear();
  for (const auto& l : lines) s.Add(l);
}

}  // namespace

// ---------------------------------------------------------------- case-insensitive names

TEST(CaseInsensitiveNames, SameTextFoldsOnlyAsciiLettersAndTextHashAgrees) {
  struct Case { const char* a; const char* b; bool same; };
  const Case cases[] = {
      {"Caption", "CAPTION", true},  {"caption", "Caption", true}, {"", "", true},
      {"Left", "Lef", false},        {"Left", "Lefts", false},     {"Left", "Lift", false},
      // Pairs that differ only in bit 0x20 but are not letters stay different.
      {"a@", "a`", false},           {"[x", "{x", false},          {"a^", "a~", false},
      {"1", "\x11", false},
      // Non-ASCII bytes are compared as they are: é (C3 A9) is not É (C3 89).
      {"\xC3\xA9", "\xC3\x89", false}, {"合同", "合同", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.a) + " / " + c.b);
    EXPECT_EQ(SameText(c.a, c.b), c.same);
    EXPECT_EQ(SameText(c.a, c.b), CompareText(c.a, c.b) == 0);
    if (c.same) {
      EXPECT_EQ(TextHash(c.a), TextHash(c.b));
      EXPECT_EQ(WholeTextHash(c.a), WholeTextHash(c.b));
    }
  }
  // The whole-text hash reads every character: numbered names that differ only in their middle
  // hash apart (the short hash reads three characters and gives all of these one value).
  std::set<std::size_t> hashes;
  for (int n = 0; n < 10; ++n) hashes.insert(WholeTextHash("m10" + std::to_string(n) + "5"));
  EXPECT_EQ(hashes.size(), 10u);
}

TEST(CaseInsensitiveNames, AnsiCompareTextFoldsAsciiRunsAndMultiByteCharacters) {
  // ASCII bytes fold by themselves, other characters by the locale, in any mix. The dotless ı
  // shares its capital with i but is no i: it sorts after every i.
  struct Case { const char* a; const char* b; int order; };
  const Case cases[] = {
      {"begin", "BEGIN", 0},           {"abc", "ABD", -1},            {"abd", "ABC", 1},
      {"ab", "ABC", -1},               {"[x", "{x", -1},              {"Z", "\xC3\xA9", 1},  // é as e
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},  {"x\xC3\xA9", "X\xC3\x89y", -1},
      {"\xC4\xB1", "I", 1},            {"a\xC4\xB1" "b", "AIB", 1},      {"合同a", "合同A", 0},
      // Names of one surname differ at an ideograph (fang before na), or but for case further on,
      // after the same bytes, in a character's first byte or in a later one.
      {"张伟芳", "张伟娜", -1},         {"张伟芳x", "张伟芳X", 0},    {"刘\xC3\xA9", "刘\xC3\x89", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.a) + " / " + c.b);
    const int r = AnsiCompareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.order);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.order == 0);
    if (c.order == 0) {
      EXPECT_EQ(AnsiTextHash(c.a), AnsiTextHash(c.b));
    }
  }
}

// ---------------------------------------------------------------- characters by the one rule

namespace {

// What Python's UTF-8 decoder with the surrogateescape handler (each byte it cannot read a
// character of its own, coded U+DC80 + the byte) makes of each text: its characters' codes,
// and where each of the subs stands among them (str.find + 1, 0 when absent).
struct TPythonChars {
  std::vector<char32_t> Codes;
  std::vector<int> Positions;
};
std::vector<TPythonChars> DecodedByPython(const std::vector<std::pair<String, std::vector<String>>>& Texts) {
  String input;
  for (const auto& [text, subs] : Texts) {
    input += text.empty() ? String("-") : BytesHex(text);
    for (const String& sub : subs) input += " " + (sub.empty() ? String("-") : BytesHex(sub));
    input += "\n";
  }
  const std::vector<String> lines = PythonOutputLines(
      "import sys\n"
      "d = lambda h: b'' if h == '-' else bytes.fromhex(h)\n"
      "for line in open(sys.argv[1]):\n"
      "    words = line.split()\n"
      "    t = d(words[0]).decode('utf-8', 'surrogateescape')\n"
      "    subs = [d(w).decode('utf-8', 'surrogateescape') for w in words[1:]]\n"
      "    print(' '.join('%x' % ord(c) for c in t) + ';' + ' '.join(str(t.find(u) + 1 if u else 0) for u in subs))\n",
      input);
  std::vector<TPythonChars> r;
  for (const String& line : lines) {
    const std::size_t semi = line.find(';');
    TPythonChars c;
    std::istringstream codes(line.substr(0, semi)), positions(line.substr(semi + 1));
    for (unsigned long code; codes >> std::hex >> code;) c.Codes.push_back(static_cast<char32_t>(code));
    for (int p; positions >> p;) c.Positions.push_back(p);
    r.push_back(c);
  }
  return r;
}

// The bytes a code stands for in bytes read as text: a stray byte's code the byte, any other
// code its UTF-8.
String BytesOfCode(char32_t Code) {
  if (Code >= 0xDC80 && Code <= 0xDCFF) return String(1, static_cast<char>(Code - 0xDC00));
  String r;
  AppendUtf8(r, Code);
  return r;
}

// The character a code is in a text: a stray byte held as its code's three bytes (ED B2 80 to
// ED B3 BF, UTF-8's bit layout), any other code its UTF-8.
String HeldCharOfCode(char32_t Code) {
  if (Code < 0xDC80 || Code > 0xDCFF) return BytesOfCode(Code);
  return String{'\xED', static_cast<char>(0x80 | ((Code >> 6) & 0x3F)), static_cast<char>(0x80 | (Code & 0x3F))};
}

}  // namespace

// Every routine that counts characters follows one rule: a well-formed sequence is a character,
// any other byte is one of its own (raw bytes read as text here; Chr gives a stray byte's
// character in its held form). The texts hold runs of ASCII longer than a word, sequences
// of every length, stray continuation bytes, an overlong '/', an encoded surrogate, a code past
// U+10FFFF, sequences cut short inside and at the end, a Latin-1 field; each is checked against
// Python's decoder with surrogateescape, which reads bytes by the same rule: the count, every
// character's bytes and code, Chr back from the code, where each character and each byte sought
// alone is found.
TEST(CharacterCounts, EveryRoutineCountsByTheOneRuleForStrayBytes) {
  const String texts[] = {"",
                          String(37, 'a'),
                          "ab中文\xF0\xA0\x80\x80" + String(20, 'x') + "é",
                          "\xFF\x80" "abcdefghijk\xE4\xB8",
                          "中",
                          "a\xC0\xAF" "b/",
                          "\xED\xA0\x80x",
                          "\xF4\x90\x80\x80y",
                          "a\xE4\xB8x\xE4\xB8\xAD",
                          "\xE9,30,\xE9t\xE9",
                          "\x80\x80\x80中\xBF",
                          "\xF0\x9F\x98\x80\xF0\x9F\x98",
                          "abcdefgh\xE4\xB8\xAD" "abcdefgh\xC3"};
  std::vector<std::pair<String, std::vector<String>>> input;
  for (const String& t : texts) {
    // Each character, each byte alone, and two characters together.
    std::vector<String> subs;
    for (std::size_t p = 0; p < t.size(); ++p) subs.push_back(t.substr(p, 1));
    for (std::size_t p = 0; p + 1 < t.size(); ++p) subs.push_back(t.substr(p, 2));
    subs.push_back("\xE4\xB8");
    subs.push_back("");
    input.emplace_back(t, subs);
  }
  const std::vector<TPythonChars> decoded = DecodedByPython(input);
  ASSERT_EQ(decoded.size(), std::size(texts));
  for (std::size_t k = 0; k < std::size(texts); ++k) {
    const String& t = texts[k];
    const std::vector<char32_t>& codes = decoded[k].Codes;
    SCOPED_TRACE(BytesHex(t));
    // The characters' starts, from the bytes each code stands for.
    std::vector<std::size_t> starts;
    String rebuilt;
    for (char32_t c : codes) {
      starts.push_back(rebuilt.size());
      rebuilt += BytesOfCode(c);
    }
    ASSERT_EQ(rebuilt, t);
    const std::size_t n = codes.size();
    auto startOf = [&](std::size_t K) { return K < n ? starts[K] : t.size(); };
    EXPECT_EQ(Length(t), static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t pos = starts[i];
      EXPECT_EQ(CharCodeAt(t, pos), codes[i]) << i;
      EXPECT_EQ(pos, startOf(i + 1)) << i;
      EXPECT_EQ(Utf8CharLen(t, starts[i]), startOf(i + 1) - starts[i]) << i;
      EXPECT_EQ(Utf8PrevChar(t, startOf(i + 1)), starts[i]) << i;
      EXPECT_EQ(Ord(t.substr(starts[i])), static_cast<int>(codes[i])) << i;
      EXPECT_EQ(Chr(codes[i]), HeldCharOfCode(codes[i])) << i;
      EXPECT_EQ(Copy(t, static_cast<int>(i) + 1, 1), t.substr(starts[i], startOf(i + 1) - starts[i])) << i;
      EXPECT_EQ(Ord(Chr(codes[i])), static_cast<int>(codes[i])) << i;
    }
    for (std::size_t b = 0; b <= t.size(); ++b)
      EXPECT_EQ(IsCharStart(t, b), b == t.size() || std::find(starts.begin(), starts.end(), b) != starts.end()) << b;
    for (std::size_t i = 0; i <= n; ++i) {
      EXPECT_EQ(CharToByteIndex(t, static_cast<int>(i)), startOf(i)) << i;
      EXPECT_EQ(ByteToCharIndex(t, startOf(i)), static_cast<int>(i)) << i;
      for (std::size_t j = i; j <= n; ++j)
        EXPECT_EQ(Utf8Advance(t, startOf(i), static_cast<int>(j - i)), startOf(j)) << i << " " << j;
    }
    EXPECT_EQ(Copy(t, 2, 3), t.substr(startOf(1), startOf(4) - startOf(1)));
    for (std::size_t s = 0; s < input[k].second.size(); ++s)
      EXPECT_EQ(Pos(input[k].second[s], t), decoded[k].Positions[s]) << "Pos of " << BytesHex(input[k].second[s]);
  }
}

// Chr gives the character of every code Ord answers, a stray byte's included, and refuses the
// codes no character has (negative, surrogates outside the stray bytes' range, past U+10FFFF).
TEST(CharacterCounts, ChrGivesEveryCharacterByItsCodeAndRefusesTheRest) {
  const std::pair<Int64, const char*> codes[] = {
      {0, "\0"},      {65, "A"},          {233, "\xC3\xA9"}, {321, "\xC5\x81"},           {0x4E2D, "中"},
      {0xFFFD, "\xEF\xBF\xBD"}, {0x20000, "\xF0\xA0\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xDC80, "\xED\xB2\x80"}, {0xDCE9, "\xED\xB3\xA9"}, {0xDCFF, "\xED\xB3\xBF"}};
  for (const auto& [code, bytes] : codes) {
    const String expect(bytes, code == 0 ? 1 : std::strlen(bytes));
    EXPECT_EQ(Chr(code), expect) << code;
    EXPECT_EQ(Ord(expect), code) << code;
  }
  for (Int64 bad : {Int64(-1), Int64(0xD800), Int64(0xDC7F), Int64(0xDD00), Int64(0xDFFF), Int64(0x110000), Int64(1) << 40})
    EXPECT_THROW(Chr(bad), ERangeError) << bad;
  EXPECT_EQ(Ord(""), 0);
}

// The code page's order reads characters by the same rule: a stray byte is a character of its
// own, ordered by its byte as a file holds it (held or raw), so texts compare equal only when
// their bytes do and an overlong '/' is no '/'. Expected orders: the GB18030 codes (中 D6D0,
// 张 D5C5).
TEST(CharacterCounts, TheCodePageOrderReadsStrayBytesAsCharacters) {
  struct Case { String a, b; int order; };
  const Case cases[] = {
      {"\xC0\xAF", "/", 1},            {"a\xE4\xB8x", "a中", 1},   {"\x80", "a", 1},
      {"\xFF", "中", 1},               {"张", "中", -1},            {"x\xE4\xB8", "x\xE4\xB8\xAD", 1},
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD", 0}, {"a\xE9", "a\xE8", 1},
      // Held stray bytes: E9 after E8 and before 中's D6; E4 B8 AD held apart is no 中.
      {"a\xED\xB3\xA9", "a\xE8", 1}, {"\xED\xB3\xA9", "中", 1}, {"\xED\xB3\x96", "中", -1},
      {"\xED\xB3\xA4\xED\xB2\xB8\xED\xB2\xAD", "中", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCodePageStr(c.a, c.b), c.order) << BytesHex(c.a) << " " << BytesHex(c.b);
    EXPECT_EQ(CompareCodePageStr(c.b, c.a), -c.order) << BytesHex(c.a) << " " << BytesHex(c.b);
  }
}

TEST(CharacterClasses, LettersAndDigitsOfAnyScriptAndTheirUpperCase) {
  // Word-wise editing stops at punctuation and blanks only; a Chinese or accented letter is
  // part of a word like an ASCII one.
  struct Case { char32_t c; bool word; char32_t upper; };
  const Case cases[] = {
      {U'a', true, U'A'},  {U'Z', true, U'Z'},   {U'7', true, U'7'},      {U'_', false, U'_'},
      {U' ', false, U' '}, {U'.', false, U'.'},  {U'\r', false, U'\r'},  {U'\u4E2D', true, U'\u4E2D'},
      {U'\u00E9', true, U'\u00C9'}, {U'\u0661', true, U'\u0661'}, {U'\u3002', false, U'\u3002'},
      {U'\uFF0C', false, U'\uFF0C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(IsLetterOrDigitChar(c.c), c.word);
    EXPECT_EQ(AnsiUpperChar(c.c), c.upper);
  }
}

// Cells in fixed-pitch text: what a character looks like decides it, worked out from the
// Unicode tables (East Asian Width and the general category) character by character.
TEST(CharacterClasses, CellsOfWideNarrowAndZeroWidthCharacters) {
  struct Case { char32_t c; int cells; const char* why; };
  const Case cases[] = {
      {U'a', 1, "ASCII"}, {U' ', 1, "blank"}, {U'\t', 1, "a control; tab stops are the caller's"},
      {U'\u00E9', 1, "e acute: ambiguous, narrow"}, {U'\u00D7', 1, "times sign: ambiguous"},
      {U'\u201C', 1, "left double quote: ambiguous"}, {U'\u0416', 1, "Cyrillic"},
      {U'\u4E2D', 2, "Chinese character"}, {U'\u7ED3', 2, "Chinese character"},
      {U'\uFF0C', 2, "full-width comma"}, {U'\u3002', 2, "ideographic full stop"},
      {U'\u3000', 2, "ideographic space"}, {U'\uFF21', 2, "full-width A"}, {U'\uFF71', 1, "half-width katakana"},
      {U'\uAC00', 2, "Hangul syllable"}, {U'\U0001F600', 2, "grinning face, an emoji by default"},
      {U'\U00020000', 2, "ideograph outside the BMP"}, {U'\u263A', 1, "smiling face, text by default"},
      {U'\U0001F1E8', 1, "a regional indicator: a flag is two of them"},
      {U'\u0301', 0, "combining acute accent"}, {U'\u20DD', 0, "combining enclosing circle"},
      {U'\u200B', 0, "zero-width space"}, {U'\u200D', 0, "zero-width joiner"},
      {U'\u00AD', 1, "soft hyphen keeps its cell"}, {0xDCE9, 1, "a stray byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(CharCells(c.c), c.cells) << c.why << " U+" << std::hex << unsigned(c.c);
}

// Every character Python's Unicode data knows takes the cells that data gives it: a second
// reading of the tables besides ICU's (Python's may be a version older, so the characters
// it does not know yet are left out).
TEST(CharacterClasses, CellsAgreeWithPythonsUnicodeDataOverEveryCharacter) {
  const std::vector<String> lines = PythonOutputLines(
      "import unicodedata\n"
      "def cells(c):\n"
      "    ch = chr(c)\n"
      "    cat = unicodedata.category(ch)\n"
      "    if cat == 'Cn' or cat == 'Cs' or cat == 'Co': return None\n"
      "    if unicodedata.east_asian_width(ch) in ('W', 'F'): return 2\n"
      "    if cat in ('Mn', 'Me') or (cat == 'Cf' and c != 0xAD): return 0\n"
      "    return 1\n"
      "runs = []\n"
      "for c in range(0x110000):\n"
      "    w = cells(c)\n"
      "    if runs and runs[-1][2] == w and runs[-1][1] == c - 1: runs[-1][1] = c\n"
      "    else: runs.append([c, c, w])\n"
      "for a, b, w in runs:\n"
      "    if w is not None: print('%x %x %d' % (a, b, w))\n",
      String());
  ASSERT_GT(lines.size(), 1000u);
  int checked = 0, wide = 0, zero = 0;
  for (const String& line : lines) {
    std::istringstream in(line);
    unsigned long first = 0, last = 0;
    int cells = 0;
    in >> std::hex >> first >> last >> std::dec >> cells;
    for (unsigned long c = first; c <= last; ++c) {
      const int got = CharCells(static_cast<char32_t>(c));
      if (got != cells) ADD_FAILURE() << "U+" << std::hex << c << ": " << got << " cells, Python's data " << cells;
      ++checked;
      wide += cells == 2;
      zero += cells == 0;
    }
  }
  EXPECT_GT(checked, 140000);
  EXPECT_GT(wide, 90000) << "the ideographs at least";
  EXPECT_GT(zero, 1500) << "the combining marks at least";
}

// Whole texts change case character by character; characters without case (ideographs, kana,
// Hangul, CJK punctuation) and a byte that is no character stay as they are (the expected
// texts are the Unicode data's mappings).
TEST(CharacterClasses, TextsChangeCaseAroundCharactersThatHaveNone) {
  EXPECT_EQ(AnsiLowerCase("\u00C0B\u00C7\u4E2D\u6587\u03A3A\u0411\U00020000x\uD55C\uAE00\uFF21\uFF22\u3001\u30AB"),
            "\u00E0b\u00E7\u4E2D\u6587\u03C3a\u0431\U00020000x\uD55C\uAE00\uFF41\uFF42\u3001\u30AB");
  EXPECT_EQ(AnsiUpperCase("\u00E0b\u00E7\u4E2D\u6587\uFF5A"), "\u00C0B\u00C7\u4E2D\u6587\uFF3A");
  EXPECT_EQ(AnsiLowerCase("\u4E2DA\xFF" "B\u00C9"), "\u4E2Da\xFF" "b\u00E9");
  EXPECT_EQ(AnsiUpperCase("\u5408\u540C\u7F16\u53F7"), "\u5408\u540C\u7F16\u53F7");
}

// ---------------------------------------------------------------- Text

TEST(TStringsText, ReadingSplitsAtEveryKindOfLineBreak) {
  struct Case {
    String text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},  // LF ends one line, the CR another
      {"a\r\r\nb", {"a", "", "b"}},
      {"中文\r\n行", {"中文", "行"}},
  };
  TStringList l;
  for (const auto& c : cases) {
    l.SetText(c.text);
    EXPECT_EQ(Of(l), c.lines) << "text: " << c.text;
  }
}

TEST(TStringsText, EveryLineEndsWithCrLfTheLastToo) {
  TStringList l;
  EXPECT_EQ(l.Text(), "");
  Fill(l, {"a", "", "b"});
  EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
  TStringList back;
  back.SetText(l.Text());
  EXPECT_EQ(Of(back), Of(l));
}

// A long list's lines lie in many chunks, split and emptied by inserts and deletes anywhere:
// its text holds them in the list's order, as the lines read one by one.
TEST(TStringsText, ALongListsTextHoldsItsLinesInOrder) {
  TStringList l;
  std::vector<String> model;
  for (int i = 0; i < 3000; ++i) {
    const String line = "line " + std::to_string(i) + String(static_cast<std::size_t>(i % 23), 'x');
    const int at = i % 3 == 0 ? static_cast<int>(model.size()) : (i * 7919) % (static_cast<int>(model.size()) + 1);
    l.Insert(at, line);
    model.insert(model.begin() + at, line);
  }
  for (int i = 0; i < 900; ++i) {
    const int at = (i * 104729) % static_cast<int>(model.size());
    l.Delete(at);
    model.erase(model.begin() + at);
  }
  String expected;
  for (const String& line : model) expected += line + "\r\n";
  EXPECT_EQ(l.Text(), expected);
}

// ---------------------------------------------------------------- CommaText and DelimitedText

TEST(TStringsCommaText, QuotesItemsWithBlanksCommasQuotesOrControls) {
  struct Case {
    Lines lines;
    String text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},  // a single empty item must not read back as no item
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"", "x", ""}, ",x,"},
      {{"中文", "名 字"}, "中文,\"名 字\""},
  };
  TStringList l;
  for (const auto& c : cases) {
    Fill(l, c.lines);
    EXPECT_EQ(l.CommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Of(back), c.lines) << "round trip of " << c.text;
  }
}

TEST(TStringsCommaText, ReadingSplitsAtCommasAndUnquotedBlanks) {
  struct Case {
    String text;
    Lines lines;
  } cases[] = {
      {"a b,c", {"a", "b", "c"}},
      {"  a  ,  b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"a, b\" c", {"a, b", "c"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"open", {"open"}},  // an unclosed quote runs to the end
      {"\"a\"b", {"a", "b"}},
      {"   ", {}},
  };
  TStringList l;
  for (const auto& c : cases) {
    l.SetCommaText(c.text);
    EXPECT_EQ(Of(l), c.lines) << "text: " << c.text;
  }
}

TEST(TStringsCommaText, IgnoresTheListsOwnDelimiterAndQuote) {
  TStringList l;
  l.SetDelimiter(';');
  l.SetQuoteChar('\'');
  l.SetStrictDelimiter(true);
  Fill(l, {"a b", "c;d"});
  EXPECT_EQ(l.CommaText(), "\"a b\",c;d");
  EXPECT_EQ(l.DelimitedText(), "a b;'c;d'");
  l.SetDelimitedText("x y;'p;q';");
  EXPECT_EQ(Of(l), (Lines{"x y", "p;q", ""}));
  l.SetStrictDelimiter(false);
  l.SetDelimitedText("x y;'p;q'");
  EXPECT_EQ(Of(l), (Lines{"x", "y", "p;q"}));
}

// ---------------------------------------------------------------- names and values

TEST(TStringsValues, NamesValuesAndDeletingByEmptyValue) {
  TStringList l;
  Fill(l, {"Server=db1", "plain", "User=admin", "Empty="});
  EXPECT_EQ(l.Values("server"), "db1") << "names match without regard to case";
  EXPECT_EQ(l.Values("missing"), "");
  EXPECT_EQ(l.IndexOfName("USER"), 2);
  EXPECT_EQ(l.IndexOfName("plain"), -1) << "a line without '=' has no name";
  EXPECT_EQ(l.Names(1), "");
  EXPECT_EQ(l.ValueFromIndex(1), "") << "no separator: no value, not the line cut short";
  EXPECT_EQ(l.ValueFromIndex(0), "db1");
  l.SetValues("User", "root");
  EXPECT_EQ(l[2], "User=root");
  l.SetValues("New", "v=1");
  EXPECT_EQ(l[4], "New=v=1");
  EXPECT_EQ(l.Values("new"), "v=1") << "only the first '=' separates";
  l.SetValues("server", "");
  EXPECT_EQ(Of(l), (Lines{"plain", "User=root", "Empty=", "New=v=1"}));
  l.SetValues("absent", "");
  EXPECT_EQ(l.Count(), 4);
}

TEST(TStringsValues, ASortedListTakesValuesAndStaysInOrder) {
  TStringList l;
  l.SetSorted(true);
  TObject tag;
  l.SetValues("b", "2");
  l.SetValues("a", "1");
  l.SetObjects(l.IndexOfName("b"), &tag);
  l.SetValues("B", "3");
  EXPECT_EQ(Of(l), (Lines{"a=1", "B=3"}));
  EXPECT_EQ(l.Objects(1), &tag) << "the line keeps its object";
  l.SetValueFromIndex(0, "9");
  EXPECT_EQ(Of(l), (Lines{"a=9", "B=3"}));
  l.SetValues("c", "0");
  EXPECT_EQ(l.IndexOf("c=0"), 2);
  l.SetValues("a", "");
  EXPECT_EQ(Of(l), (Lines{"B=3", "c=0"}));
}

// A list long enough to be searched through its index of names once its names have been asked
// for twice: each step changes the lines one way and the lookups after it must see the change
// (the expected lines are worked out by hand from the steps).
TEST(TStringsValues, ALongListFindsNamesWhateverChangesItsLines) {
  TStringList l;
  Fill(l, {"合同编号=HT-01", "客户名称=华联", "Amount=100", "plain", "amount=200", "签订日期=2024-01-02",
           "\xC4\xB1" "d=dotless", "负责人=张伟", "部门=销售", "Empty=", "备注=无", "状态=执行"});
  auto lookups = [&l] {
    String r;
    for (const char* n : {"合同编号", "AMOUNT", "ID", "\xC4\xB1" "D", "负责人", "状态", "plain", "Empty", "新"})
      r += std::to_string(l.IndexOfName(n)) + ",";
    return r;
  };
  // The first line of a name wins; ı is no i; a line without '=' has no name.
  const String first = "0,2,-1,6,7,11,-1,9,-1,";
  EXPECT_EQ(lookups(), first);
  EXPECT_EQ(lookups(), first) << "asked again, through the index";
  EXPECT_EQ(l.Values("amount"), "100");
  l.SetValues("Amount", "150");  // a value written: the line keeps its name
  EXPECT_EQ(l[2], "Amount=150");
  EXPECT_EQ(l.Values("AMOUNT"), "150");
  l.SetStrings(2, "Total=150");  // the name changed: the second amount line is the first now
  EXPECT_EQ(lookups(), "0,4,-1,6,7,11,-1,9,-1,");
  EXPECT_EQ(l.IndexOfName("total"), 2);
  l.Delete(0);
  EXPECT_EQ(lookups(), "-1,3,-1,5,6,10,-1,8,-1,");
  l.Insert(1, "新=1");
  EXPECT_EQ(lookups(), "-1,4,-1,6,7,11,-1,9,1,");
  l.Exchange(4, 11);  // amount=200 and 状态=执行
  EXPECT_EQ(lookups(), "-1,11,-1,6,7,4,-1,9,1,");
  l.SetValues("新", "");  // deleted by an empty value
  EXPECT_EQ(lookups(), "-1,10,-1,5,6,3,-1,8,-1,");
  l.SetCaseSensitive(true);
  EXPECT_EQ(lookups(), "-1,-1,-1,-1,6,3,-1,8,-1,");
  EXPECT_EQ(l.IndexOfName("amount"), 10);
  l.SetCaseSensitive(false);
  l.SetNameValueSeparator('-');  // 签订日期=2024-01-02 now has the name 签订日期=2024
  EXPECT_EQ(l.IndexOfName("签订日期=2024"), 4);
  EXPECT_EQ(l.IndexOfName("负责人"), -1);
  l.SetNameValueSeparator('=');
  EXPECT_EQ(l.IndexOfName("负责人"), 6);
  l.CustomSort([](TStringList* L, int a, int b) { return L->Strings(b).compare(L->Strings(a)); });
  EXPECT_EQ(l.Names(l.IndexOfName("Total")), "Total");
  EXPECT_EQ(l.Values("状态"), "执行");
  EXPECT_EQ(l.Values("amount"), "200");
  l.Clear();
  EXPECT_EQ(l.IndexOfName("状态"), -1);
}

// A caller that keeps the name it looks up in one text, and changes that text in place between
// lookups (as a script's variable does): each lookup answers for the bytes it is given now, and
// a value written keeps the name it was written with. Expected lines worked out by hand.
TEST(TStringsValues, ANameKeptInOneTextAndChangedInPlace) {
  TStringList l;
  Fill(l, {"甲=1", "乙=2", "Abc=3", "abc=4", "丙=5", "丁=6", "戊=7", "己=8", "庚=9"});
  String name;
  name.reserve(64);
  const char* const at = name.data();
  struct TStep {
    const char* Name;
    int Line;
  };
  auto lookups = [&](std::initializer_list<TStep> Steps) {
    for (const TStep& step : Steps) {
      name.assign(step.Name);
      ASSERT_EQ(name.data(), at) << "the text stays where it is";
      EXPECT_EQ(l.IndexOfName(name), step.Line) << step.Name;
    }
  };
  // Twice over: the second round goes through the index of names.
  for (int round = 0; round < 2; ++round)
    lookups({{"乙", 1}, {"乙", 1}, {"甲", 0}, {"ABC", 2}, {"abc", 2}, {"Abc", 2}, {"Ab", -1}, {"Abd", -1},
             {"Abc=3", -1}, {"庚", 8}, {"辛", -1}, {"乙", 1}});
  name.assign("ABC");
  l.SetValues(name, "5");
  EXPECT_EQ(l[2], "ABC=5") << "the line takes the name as written";
  name.assign("Abc");
  EXPECT_EQ(l.Values(name), "5");
  name.assign("ABC");
  l.SetValues(name, "66");
  l.SetValues(name, "7");
  EXPECT_EQ(l[2], "ABC=7") << "a longer value, then a shorter one, in place";
  EXPECT_EQ(l[3], "abc=4");
  // A value long enough that the line's text takes new room: the name is still found there.
  l.SetValues(name, String(40, 'x'));
  EXPECT_EQ(l[2], "ABC=" + String(40, 'x'));
  lookups({{"ABC", 2}, {"abc", 2}, {"乙", 1}});
  l.SetValues(name, "7");
  lookups({{"ABC", 2}});
  l.Delete(0);
  lookups({{"乙", 0}, {"abc", 1}, {"甲", -1}, {"庚", 7}});
  l.SetStrings(0, "乙乙=2");  // the name changed
  lookups({{"乙", -1}, {"乙乙", 0}, {"乙", -1}});
  l.Exchange(0, 7);
  lookups({{"乙乙", 7}, {"庚", 0}});
}

// Many names, each kept in a text of its own and asked for again and again by the same bytes
// (a script's array of names): enough of them that several share where their bytes are first
// looked for, so the lookups by place go past another name's entry. Every read answers the value
// last written for that name, worked out beside the list in a plain table.
TEST(TStringsValues, ManyNamesKeptInTextsOfTheirOwnReadAndWritten) {
  constexpr int kNames = 300;
  TStringList l;
  std::vector<String> names;
  std::vector<int> values;
  for (int k = 0; k < kNames; ++k) {
    names.push_back("项目" + std::to_string(k) + "号");  // past the short texts' room: each on its own
    names.back().reserve(64);
    values.push_back(k * 10);
    l.Add(names.back() + "=" + std::to_string(k * 10));
  }
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < kNames * 3; ++i) {
      const int k = (i * 7 + round) % kNames;
      ASSERT_EQ(l.Values(names[k]), std::to_string(values[k])) << names[k] << " in round " << round;
      values[k] = (values[k] + 13) % 1000;
      l.SetValues(names[k], std::to_string(values[k]));
    }
  for (int k = 0; k < kNames; ++k) ASSERT_EQ(l[k], names[k] + "=" + std::to_string(values[k]));
  // A line whose name changes: its old name, asked by the same bytes, is found no more.
  l.SetStrings(5, "改名=1");
  EXPECT_EQ(l.IndexOfName(names[5]), -1);
  EXPECT_EQ(l.IndexOfName(names[6]), 6);
  EXPECT_EQ(l.Values("改名"), "1");
}

TEST(TStringsValues, OtherSeparator) {
  TStringList l;
  l.SetNameValueSeparator(':');
  l.Add("Host:example");
  l.AddPair("Port", "80");
  EXPECT_EQ(l.Values("port"), "80");
  EXPECT_EQ(l[1], "Port:80");
  EXPECT_EQ(l.Names(0), "Host");
}

// ---------------------------------------------------------------- lookups and sorting

TEST(TStringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList l;
  Fill(l, {"Alpha", "ÄRGER", "beta"});
  EXPECT_EQ(l.IndexOf("ALPHA"), 0);
  EXPECT_EQ(l.IndexOf("ärger"), 1) << "letters beyond ASCII fold too";
  EXPECT_EQ(l.IndexOf("gamma"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("ALPHA"), -1);
  EXPECT_EQ(l.IndexOf("Alpha"), 0);
}

TEST(TStringList, SortedAddFindAndInsertionIndex) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "banana"}) l.Add(s);
  EXPECT_EQ(Of(l), (Lines{"Apple", "banana", "fig", "pear"}));
  struct Case {
    const char* s;
    bool found;
    int index;
  } cases[] = {{"apple", true, 0}, {"FIG", true, 2}, {"cherry", false, 2}, {"aaa", false, 0}, {"zz", false, 4}};
  for (const auto& c : cases) {
    int i = -1;
    EXPECT_EQ(l.Find(c.s, i), c.found) << c.s;
    EXPECT_EQ(i, c.index) << c.s;
  }
  EXPECT_EQ(l.IndexOf("PEAR"), 3);
  EXPECT_EQ(l.IndexOf("plum"), -1);
}

TEST(TStringList, OrderIsTheLocalesCollation) {
  TStringList l;
  Fill(l, {"中", "b", "_", "A", "a", "Z", "é"});
  l.Sort();
  // Punctuation first, letters alphabetically whatever their case or marks (é as e), Chinese
  // after the letters; texts equal but for case keep their order.
  EXPECT_EQ(Of(l), (Lines{"_", "A", "a", "b", "é", "Z", "中"}));
  l.SetCaseSensitive(true);
  l.Sort();
  EXPECT_EQ(Of(l), (Lines{"_", "a", "A", "b", "é", "Z", "中"}));
}

// A sorted list searches by heads it keeps beside its lines; every change to the lines must keep
// them right. After each change in the table, each text sought is looked for with Find and
// IndexOf, and the answers are compared with a look at every line by the collation's
// comparison: the lines stay in order, the text is found when a line equals it, and its index
// is the count of lines before it (so the first of equal lines). The lines mix texts with quick
// keys (ideographs, ASCII) and texts without (full-width brackets, a middle dot, accents, case
// differences, prefixes of one another), so the heads change kind.
TEST(TStringList, ASortedListsSearchesAgreeWithTheCollationAfterEveryChange) {
  const char* surnames[] = {"张", "王", "李", "赵", "刘", "陈"};
  const char* given[] = {"伟", "芳", "娜", "敏", "静", ""};
  Lines quick, other;
  for (const char* s : surnames)
    for (const char* g : given) {
      quick.push_back(String(s) + g);
      other.push_back(String("（") + s + "）" + g);
      other.push_back(String(s) + "·" + g);
    }
  for (int i : {1, 10, 100, 2, 20}) quick.push_back("客户" + std::to_string(i));
  for (const char* t : {"abc公司", "ABC公司", "Abd公司", "abC", "ab"}) quick.push_back(t);
  for (const char* t : {"Café", "Cafe", "cafe", "CAFÉ", "编号１２", "编号１３"}) other.push_back(t);
  Lines probes = quick;
  probes.insert(probes.end(), other.begin(), other.end());
  for (const char* t : {"", "张", "张伟芳", "客户3", "abd公司", "ABC", "（王", "王·", "cafÉ", "zz", "阿", "王=2", "王=3"})
    probes.push_back(t);

  TStringList l;
  l.SetSorted(true);
  auto caseOf = [&] { return l.CaseSensitive() ? TCollationCase::Sensitive : TCollationCase::Insensitive; };
  auto check = [&](const char* stage) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(l.Sorted());
    for (int i = 1; i < l.Count(); ++i) ASSERT_LE(CollateCompare(l[i - 1], l[i], caseOf()), 0) << i;
    for (const String& p : probes) {
      int before = 0;
      bool equal = false;
      for (int i = 0; i < l.Count(); ++i) {
        const int r = CollateCompare(l[i], p, caseOf());
        before += r < 0;
        equal = equal || r == 0;
      }
      int index = -1;
      EXPECT_EQ(l.Find(p, index), equal) << p;
      EXPECT_EQ(index, before) << p;
      EXPECT_EQ(l.IndexOf(p), equal ? before : -1) << p;
    }
  };

  int searchesWhileChanging = 0;
  const struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"half the quick lines added", [&] { for (std::size_t i = 0; i < quick.size(); i += 2) l.Add(quick[i]); }},
      {"the rest added", [&] { for (std::size_t i = 1; i < quick.size(); i += 2) l.Add(quick[i]); }},
      {"lines without quick keys added", [&] { for (const String& t : other) l.Add(t); }},
      {"every third line deleted", [&] { for (int i = l.Count() - 1; i >= 0; i -= 3) l.Delete(i); }},
      {"an exchange refused, as it would break the order", [&] {
         EXPECT_THROW(l.Exchange(0, l.Count() - 1), EStringListError);
       }},
      {"a value written, then written again", [&] {
         l.SetValues("王", "2");
         l.SetValues("王", "3");
       }},
      {"cleared by a list searched while it changes, then filled", [&] {
         l.SetOnChanging(TNotifyEvent::Lambda([&](TObject*) {
           int i;
           l.Find("王", i);
           ++searchesWhileChanging;
         }));
         l.Clear();
         for (std::size_t i = 0; i < quick.size(); i += 3) l.Add(quick[i]);
         l.Delete(2);
         l.SetOnChanging(TNotifyEvent());
       }},
      {"unsorted, lines inserted and replaced, sorted again", [&] {
         l.SetSorted(false);
         l.Insert(0, "（赵）");
         l.SetStrings(1, "zz");
         l.SetSorted(true);
       }},
      {"with regard to case", [&] {
         l.SetCaseSensitive(true);
         for (const char* t : {"ABC公司", "abc公司", "cafe", "Cafe", "ab", "AB"}) l.Add(t);
       }},
      {"without regard to case again", [&] { l.SetCaseSensitive(false); }},
      {"assigned from an unsorted list", [&] {
         TStringList source;
         for (std::size_t i = 0; i < other.size(); i += 2) source.Add(other[i]);
         source.Add("ab");
         l.Assign(&source);
       }},
      {"its text set", [&] { l.SetText("王\r\n张伟\r\nCafé\r\nab\r\n（李）"); }},
      {"loaded from a stream", [&] {
         TStringStream stream("\xEF\xBB\xBF陈静\r\n刘芳\r\nabc公司\r\n客户10\r\n");
         l.LoadFromStream(&stream);
       }},
      {"comma text set", [&] { l.SetCommaText("赵,\"（王）伟\",cafe,客户2"); }},
      {"duplicates accepted and added", [&] {
         l.SetDuplicates(dupAccept);
         for (const char* t : {"赵", "赵", "CAFE", "cafe", "客户2"}) l.Add(t);
       }},
  };
  for (const Step& step : steps) {
    step.change();
    check(step.what);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(searchesWhileChanging, 0);
}

// A long sorted list (thousands of lines, kept in many chunks) built from texts whose first
// eight bytes tie where the texts differ later, whose prefixes differ only in case, or which
// have no quick key at all. The expected order is worked out beside the list: each text goes
// where a binary search by the collation's comparison (CollateCompare, the list's documented
// order) puts it, before the texts equal to it. After every few hundred changes every line, and
// a Find of present and absent texts, are compared with that; lines are then deleted at random
// down to none, and the emptied list is filled again.
TEST(TStringList, ALongSortedListKeepsTheCollationsOrderWhereHeadsTieAndAsItEmpties) {
  const char* const han[] = {"张", "王", "李", "赵", "刘", "陈", "阿", "座", "編", "龘", "𠀋", "丂"};
  const char* const latin[] = {"Café", "cafe", "CAFÉ", "cafè", "Ärger", "ärger", "Zoë", "zoe", "Ωmega", "ωmega"};
  struct TFamily {
    const char* what;
    std::function<String(std::mt19937&)> text;
  };
  auto pick = [](std::mt19937& r, auto& table) { return String(table[r() % std::size(table)]); };
  auto number = [](std::mt19937& r, int below) { return std::to_string(r() % below); };
  const TFamily families[] = {
      {"one long shared prefix, past the head (Chinese and ASCII)", [&](std::mt19937& r) {
         switch (r() % 3) {
           case 0: return String("客户编号") + pick(r, han) + number(r, 500);
           case 1: return String("PRODUCT-") + number(r, 3000);
           default: return String("PRODUCT") + (r() % 2 ? "" : "-") + number(r, 40);
         }
       }},
      {"prefixes equal but for case", [&](std::mt19937& r) {
         String t = "itemcode";
         for (char& c : t)
           if (r() % 2) c = static_cast<char>(c - 'a' + 'A');
         return t + (r() % 4 ? number(r, 200) : String());
       }},
      {"non-ASCII and Chinese texts, with and without quick keys", [&](std::mt19937& r) {
         switch (r() % 4) {
           case 0: return pick(r, han) + pick(r, han) + (r() % 3 ? pick(r, han) : String());
           case 1: return pick(r, latin) + (r() % 2 ? number(r, 30) : String());
           case 2: return String("（") + pick(r, han) + "）" + pick(r, han);
           default: return pick(r, han) + "·" + pick(r, latin) + (r() % 2 ? "１" : "２");
         }
       }},
  };
  for (const TFamily& family : families)
    for (const bool sensitive : {false, true}) {
      SCOPED_TRACE(std::string(family.what) + (sensitive ? ", with regard to case" : ", without regard to case"));
      const TCollationCase c = sensitive ? TCollationCase::Sensitive : TCollationCase::Insensitive;
      // The expected lines by their places in texts (every text made, in the order made).
      Lines texts;
      std::vector<std::size_t> expected;
      auto before = [&](std::size_t a, const String& b) { return CollateCompare(texts[a], b, c) < 0; };
      std::mt19937 r(sensitive ? 7 : 11);
      TStringList l;
      l.SetSorted(true);
      l.SetCaseSensitive(sensitive);
      l.SetDuplicates(dupAccept);
      auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        ASSERT_EQ(l.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < l.Count(); ++i) ASSERT_EQ(l[i], texts[expected[static_cast<std::size_t>(i)]]) << i;
        for (int k = 0; k < 40; ++k) {
          const String probe = k % 2 && !expected.empty() ? texts[expected[r() % expected.size()]] : family.text(r);
          const auto at = std::lower_bound(expected.begin(), expected.end(), probe, before);
          const bool present = at != expected.end() && CollateCompare(texts[*at], probe, c) == 0;
          int index = -1;
          EXPECT_EQ(l.Find(probe, index), present) << probe;
          EXPECT_EQ(index, at - expected.begin()) << probe;
        }
      };
      for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4000; ++i) {
          texts.push_back(family.text(r));
          const String& t = texts.back();
          const auto at = std::lower_bound(expected.begin(), expected.end(), t, before);
          const int index = static_cast<int>(at - expected.begin());
          expected.insert(at, texts.size() - 1);
          ASSERT_EQ(l.Add(t), index) << t;
          if (i % 500 == 499) check("while adding");
          if (HasFatalFailure()) return;
        }
        for (int step = 0; !expected.empty(); ++step) {
          const std::size_t at = r() % expected.size();
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
          l.Delete(static_cast<int>(at));
          if (step % 400 == 0 || expected.size() < 3) check("while deleting");
          if (HasFatalFailure()) return;
        }
        check("emptied");
      }
    }
}

// A sorted list long enough that its chunks go onto huge pages (megabytes of them), filled line
// by line in random order with texts whose order is known beforehand: five lowercase letters
// spelling a number in base 26, all of one length, so that any collation orders them as the
// numbers. Every line is checked against that after each filling; the list is emptied by Clear,
// then line by line, and at last destroyed, and each time the pages it mapped are given back.
TEST(TStringList, AListOnHugePagesKeepsItsOrderAndGivesThePagesBackWhenEmptiedOrFreed) {
  constexpr int kLines = 200000;
  auto text = [](int n) {
    String s(5, 'a');
    for (int i = 4; i >= 0; --i, n /= 26) s[static_cast<std::size_t>(i)] = static_cast<char>('a' + n % 26);
    return s;
  };
  std::vector<int> numbers(kLines);
  for (int n = 0; n < kLines; ++n) numbers[static_cast<std::size_t>(n)] = n;
  std::mt19937 r(5);
  const std::size_t before = hugepages::MappedBytes();
  auto l = std::make_unique<TStringList>();
  l->SetSorted(true);
  auto fill = [&](const char* stage) {
    SCOPED_TRACE(stage);
    std::shuffle(numbers.begin(), numbers.end(), r);
    for (int n : numbers) l->Add(text(n));
    EXPECT_GT(hugepages::MappedBytes(), before) << "the chunks went onto huge pages";
    ASSERT_EQ(l->Count(), kLines);
    for (int i = 0; i < kLines; ++i)
      if ((*l)[i] != text(i)) FAIL() << "line " << i << " is " << (*l)[i] << ", not " << text(i);
    for (int n : {0, 1, kLines / 2, kLines - 1}) {
      int index = -1;
      EXPECT_TRUE(l->Find(text(n), index));
      EXPECT_EQ(index, n);
    }
  };
  fill("first filling");
  l->Clear();
  EXPECT_EQ(hugepages::MappedBytes(), before) << "cleared";
  fill("after Clear");
  while (l->Count() > 0) l->Delete(static_cast<int>(r() % static_cast<unsigned>(l->Count())));
  EXPECT_EQ(hugepages::MappedBytes(), before) << "every line deleted";
  fill("after every line was deleted");
  l.reset();
  EXPECT_EQ(hugepages::MappedBytes(), before) << "destroyed";
}

TEST(TStringList, DuplicatesOnASortedList) {
  TStringList l;
  l.SetSorted(true);
  l.Add("one");
  EXPECT_EQ(l.Add("ONE"), 0) << "dupIgnore: the existing index, nothing added";
  EXPECT_EQ(l.Count(), 1);
  l.SetDuplicates(dupAccept);
  l.Add("One");
  EXPECT_EQ(l.Count(), 2);
  l.SetDuplicates(dupError);
  EXPECT_EQ(ErrorOf([&] { l.Add("oNe"); }), "EStringListError: 字符串列表不允许有重复项");
  EXPECT_EQ(l.Count(), 2);
  l.Add("two");
  EXPECT_EQ(l.Count(), 3);
}

TEST(TStringList, DuplicatesDoNotMatterUnsorted) {
  TStringList l;
  l.SetDuplicates(dupError);
  l.Add("x");
  l.Add("x");
  EXPECT_EQ(l.Count(), 2);
}

// A text handed over is taken, not copied: the caller's string is left empty. A sorted list
// that ignores the text as a duplicate takes nothing, and one that refuses it leaves it too.
TEST(TStringList, AddTakesOverAMovedText) {
  const String longText(40, 'x');  // beyond the length a string keeps inline
  struct Case {
    const char* what;
    bool sorted;
    TDuplicates duplicates;
    bool taken;
    Lines after;
    const char* error;
  } cases[] = {
      {"unsorted", false, dupIgnore, true, {"b", "a", longText}, ""},
      {"sorted, new", true, dupIgnore, true, {"a", "b", longText}, ""},
      {"sorted, duplicate ignored", true, dupIgnore, false, {"a", "b", longText}, ""},
      {"sorted, duplicate accepted", true, dupAccept, true, {"a", "b", longText, longText}, ""},
      {"sorted, duplicate refused", true, dupError, false, {"a", "b", longText},
       "EStringListError: 字符串列表不允许有重复项"},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetSorted(c.sorted);
    l.SetDuplicates(c.duplicates);
    for (const char* s : {"b", "a"}) l.Add(s);
    if (String(c.what).find("duplicate") != String::npos) l.Add(longText);
    String text = longText;
    EXPECT_EQ(ErrorOf([&] { l.Add(std::move(text)); }), c.error[0] ? c.error : "no error") << c.what;
    EXPECT_EQ(text.empty(), c.taken) << c.what;
    EXPECT_EQ(Of(l), c.after) << c.what;
  }
}

// A list that keeps no strings of its own gets a moved text through its copying Add.
TEST(TStrings, AMovedTextReachesAListThatOnlyCopies) {
  struct TRecording : TStrings {
    Lines Got;
    int Add(const String& S) override {
      Got.push_back(S);
      return static_cast<int>(Got.size()) - 1;
    }
    void Clear() override { Got.clear(); }
    void Delete(int) override {}
    void Insert(int, const String& S) override { Got.push_back("insert " + S); }
    String Get(int Index) const override { return Got[static_cast<std::size_t>(Index)]; }
    int GetCount() const override { return static_cast<int>(Got.size()); }
  } r;
  TStrings& base = r;
  String text(40, 'y');
  EXPECT_EQ(base.Add(std::move(text)), 0);
  EXPECT_EQ(base.Add(String("z")), 1);
  EXPECT_EQ(r.Got, (Lines{String(40, 'y'), "z"}));
}

TEST(TStringList, ASortedListRefusesPositionalChangesWithoutLosingLines) {
  TStringList l;
  Fill(l, {"c", "a", "b"});
  l.SetSorted(true);
  EXPECT_EQ(Of(l), (Lines{"a", "b", "c"}));
  const String sorted = "EStringListError: 不能对已排序的列表进行这个操作";
  EXPECT_EQ(ErrorOf([&] { l.Insert(0, "z"); }), sorted);
  EXPECT_EQ(ErrorOf([&] { l.InsertObject(0, "z", nullptr); }), sorted);
  EXPECT_EQ(ErrorOf([&] { l.SetStrings(0, "z"); }), sorted);
  EXPECT_EQ(ErrorOf([&] { l.Move(0, 2); }), sorted);
  EXPECT_EQ(Of(l), (Lines{"a", "b", "c"}));
}

TEST(TStringList, MoveChecksTheTargetBeforeTakingTheLineOut) {
  TStringList l;
  Fill(l, {"a", "b", "c"});
  EXPECT_EQ(ErrorOf([&] { l.Move(0, 3); }), "EStringListError: 列表索引越界 (3)");
  EXPECT_EQ(Of(l), (Lines{"a", "b", "c"}));
  l.Move(0, 2);
  EXPECT_EQ(Of(l), (Lines{"b", "c", "a"}));
}

TEST(TStringList, IndexErrors) {
  TStringList l;
  l.Add("x");
  EXPECT_EQ(ErrorOf([&] { l.Strings(1); }), "EStringListError: 列表索引越界 (1)");
  EXPECT_EQ(ErrorOf([&] { l.Delete(-1); }), "EStringListError: 列表索引越界 (-1)");
  EXPECT_EQ(ErrorOf([&] { l.Insert(2, "y"); }), "EStringListError: 列表索引越界 (2)");
  EXPECT_EQ(ErrorOf([&] { l.Objects(5); }), "EStringListError: 列表索引越界 (5)");
}

TEST(TStringList, ChangingCaseSensitivityKeepsASortedListSearchable) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"b", "B", "a", "A"}) {
    l.SetDuplicates(dupAccept);
    l.Add(s);
  }
  l.SetCaseSensitive(true);
  // By the locale's collation: a letter before the next, its lower case before its capital.
  EXPECT_EQ(Of(l), (Lines{"a", "A", "b", "B"}));
  for (const char* s : {"A", "B", "a", "b"}) EXPECT_GE(l.IndexOf(s), 0) << s;
}

TEST(TStringList, CustomSortSeesTheListUnchangedAndIsStable) {
  TStringList l;
  Fill(l, {"b1", "a1", "b2", "a2", "c1"});
  l.CustomSort([&](TStringList* list, int i, int j) {
    // The list is not reordered while the comparer runs.
    EXPECT_EQ(list->Strings(0), "b1");
    return static_cast<int>(list->Strings(i)[0]) - static_cast<int>(list->Strings(j)[0]);
  });
  EXPECT_EQ(Of(l), (Lines{"a1", "a2", "b1", "b2", "c1"}));
  // A sorted list keeps its order.
  l.SetSorted(true);
  l.CustomSort([](TStringList* list, int i, int j) { return j - i; });
  EXPECT_EQ(l[0], "a1");
}

// ---------------------------------------------------------------- objects, copies, updates

TEST(TStringList, ObjectsTravelWithTheirLines) {
  TObject x, y;
  TStringList l;
  l.AddObject("x", &x);
  l.AddObject("y", &y);
  l.Exchange(0, 1);
  EXPECT_EQ(l.Objects(0), &y);
  EXPECT_EQ(l.IndexOfObject(&x), 1);
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.AddStrings(&l);
  EXPECT_EQ(sorted.Objects(sorted.IndexOf("x")), &x);
  l.Move(1, 0);
  EXPECT_EQ(l.Objects(0), &x);
}

TEST(TStringList, OwnsObjectsFreesDroppedObjects) {
  struct Tracked : TObject {
    explicit Tracked(int& n) : N(n) { ++N; }
    ~Tracked() override { --N; }
    int& N;
  };
  int alive = 0;
  {
    TStringList l(true);
    l.AddObject("a", new Tracked(alive));
    l.AddObject("b", new Tracked(alive));
    l.AddObject("c", new Tracked(alive));
    l.Delete(0);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TStringList, AddingAListToItselfDoublesIt) {
  TStringList l;
  Fill(l, {"a", "b"});
  l.AddStrings(&l);
  EXPECT_EQ(Of(l), (Lines{"a", "b", "a", "b"}));
}

TEST(TStringList, MadeFromItsClassWithAnOwnerArgumentItOwnsNothing) {
  TComponent owner(nullptr);
  std::unique_ptr<TObject> made(TStringList::StaticClass()->Create(&owner));
  auto* list = dynamic_cast<TStringList*>(made.get());
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->OwnsObjects());
  EXPECT_EQ(list->ClassName(), "TStringList");
  EXPECT_TRUE(list->InheritsFrom(TStrings::StaticClass()));
  EXPECT_TRUE(TStrings::StaticClass()->IsAbstract());
}

TEST(TStringList, AssignAndEquals) {
  TStringList a, b;
  a.SetDelimiter(';');
  Fill(a, {"x", "y"});
  Fill(b, {"old"});
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_EQ(b.Delimiter(), ';');
  b.SetStrings(1, "Y");
  EXPECT_FALSE(b.Equals(&a)) << "Equals compares exactly";
  EXPECT_THROW(b.Assign(static_cast<TPersistent*>(nullptr)), EConvertError);
}

TEST(TStringList, ChangeEventsFireOncePerOutermostUpdate) {
  TStringList l;
  int changing = 0, changed = 0;
  l.SetOnChanging(TNotifyEvent::Lambda([&](TObject* sender) {
    EXPECT_EQ(sender, &l);
    ++changing;
  }));
  l.SetOnChange(TNotifyEvent::Lambda([&](TObject*) { ++changed; }));
  l.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  l.BeginUpdate();
  l.BeginUpdate();
  EXPECT_EQ(l.UpdateCount(), 2);
  l.Add("b");
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(changed, 1) << "nothing while an update is open";
  l.EndUpdate();
  EXPECT_EQ(l.UpdateCount(), 0);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  l.SetText("x\r\ny\r\nz");
  EXPECT_EQ(changed, 3) << "SetText is one change";
  l.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(l.UpdateCount(), 0);
}

// ---------------------------------------------------------------- files and streams

// A text file is read in its encoding, its lines split at the comma as a script splits them,
// and written back byte for byte: UTF-8 with and without its mark, UTF-16 both ways with its
// mark, GBK (read as GB18030, of which GBK's codes are part; 0x80, GBK's euro sign, is no
// GB18030 code and stays a stray byte), and Latin-1, whose accented letters the code page reads
// as it reads them (some with the next letter), never taking a comma or a digit.
TEST(TStringsFiles, TextFilesAreReadInTheirEncodingAndWrittenBackByteForByte) {
  TempFolder dir;
  struct Case { const char* Codec; String Text; TTextFileEncoding Encoding; };
  const String chinese = "姓名,年龄\r\n王璐,30\r\n张伟,41\r\n";
  const Case cases[] = {
      {"utf-8", chinese, tfUtf8},        {"utf-8-sig", chinese, tfUtf8Bom}, {"utf-16", chinese, tfUtf16LE},
      {"utf-16-be", chinese, tfUtf16BE}, {"gbk", chinese, tfCodePage},            {"latin-1", "Name,Age\r\nMüller,30\r\nJosé,41\r\n", tfCodePage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.Codec) + " " + c.Text);
    const String bytes = EncodedByPython(c.Text, c.Codec);
    dir.Write("in.csv", bytes);
    TStringList list;
    list.LoadFromFile(dir / "in.csv");
    EXPECT_EQ(list.Encoding(), c.Encoding);
    ASSERT_EQ(list.Count(), 3);
    // The second field of each line, by Pos and Copy.
    const String expect[] = {c.Text.substr(c.Text.find(',') + 1, c.Text.find('\r') - c.Text.find(',') - 1), "30", "41"};
    for (int i = 0; i < 3; ++i) {
      const String line = list[i];
      const int comma = Pos(",", line);
      ASSERT_GT(comma, 0) << line;
      EXPECT_EQ(Copy(line, comma + 1, Length(line)), expect[i]) << line;
    }
    if (String(c.Codec) != "latin-1") {
      EXPECT_EQ(list.Text(), c.Text);
    }
    list.SaveToFile(dir / "out.csv");
    EXPECT_TRUE(dir.Read("out.csv") == bytes) << "written back differently";
  }
  // GBK's euro sign, 0x80 (which Python's GBK codec lacks, so it is put in by hand), is no
  // GB18030 code: a stray byte, one character of its own, written back as it was.
  const String euro = EncodedByPython("价格,", "gbk") + "\x80" "30\r\n";
  dir.Write("euro.csv", euro);
  TStringList list;
  list.LoadFromFile(dir / "euro.csv");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "价格,\xED\xB2\x80" "30");  // the stray byte held
  EXPECT_EQ(Length(list[0]), 6);
  list.SaveToFile(dir / "euro-out.csv");
  EXPECT_TRUE(dir.Read("euro-out.csv") == euro);
  // A list read from nothing writes the 8-bit code page, as the system's 8-bit texts were
  // written: GBK's codes, and GB18030's four bytes for a character GBK lacks.
  TStringList fresh;
  fresh.Add("合同,𠀀");
  fresh.SaveToFile(dir / "fresh.txt");
  EXPECT_TRUE(dir.Read("fresh.txt") == EncodedByPython("合同,𠀀\r\n", "gb18030"));
  // A missing file is an error.
  EXPECT_THROW(fresh.LoadFromFile(dir / "missing.txt"), EFOpenError);
}

// Every two-byte code of the code page comes back as it was read, and so does every byte the
// code page does not read.
TEST(TStringsFiles, EveryCodePageCodeAndStrayByteComesBack) {
  String bytes;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      bytes += static_cast<char>(lead);
      bytes += static_cast<char>(trail);
    }
    bytes += "\r\n";
  }
  bytes += "\x80,\xFF,\x81\r\n";
  TStringStream in(bytes);
  TStringList list;
  list.LoadFromStream(&in);
  EXPECT_EQ(list.Encoding(), tfCodePage);
  TStringStream out;
  list.SaveToStream(&out);
  EXPECT_TRUE(out.DataString() == bytes);
}

TEST(TStringsFiles, LoadFromStreamReadsFromThePosition) {
  TStringStream s("skip|a\r\nb");
  s.SetPosition(5);
  TStringList l;
  l.LoadFromStream(&s);
  EXPECT_EQ(Of(l), (Lines{"a", "b"}));
  TStringStream out;
  l.SaveToStream(&out);
  EXPECT_EQ(out.DataString(), "a\r\nb") << "the last line without its end, as it was read";
}

TEST(SplitTrimmedTest, TrimsEachPartAndDropsEmptyOnes) {
  EXPECT_EQ(SplitTrimmed(" a ; ;b;", ';'), (Lines{"a", "b"}));
  EXPECT_EQ(SplitTrimmed("one", ','), (Lines{"one"}));
  EXPECT_EQ(SplitTrimmed("x y, z", ','), (Lines{"x y", "z"}));
  EXPECT_TRUE(SplitTrimmed("", ',').empty());
  EXPECT_TRUE(SplitTrimmed(" , ,", ',').empty());
}

// One byte beyond ASCII anywhere, inside or after a run of eight, makes the text non-ASCII:
// every length up to three words, so that texts shorter than a word (read in overlapping
// halves) and the bytes after the last whole word are all covered.
TEST(IsAsciiTest, AnyHighByteAtAnyPosition) {
  EXPECT_TRUE(IsAscii(""));
  EXPECT_TRUE(IsAscii(String(17, '\x7F')));
  EXPECT_TRUE(IsAscii(String("a\0b", 3)));
  for (std::size_t length = 1; length <= 24; ++length) {
    EXPECT_TRUE(IsAscii(String(length, '\x7F'))) << "length " << length;
    for (std::size_t at = 0; at < length; ++at) {
      String s(length, 'a');
      s[at] = '\x80';
      EXPECT_FALSE(IsAscii(s)) << "length " << length << ", byte " << at;
      s[at] = '\xE4';
      EXPECT_FALSE(IsAscii(s)) << "length " << length << ", byte " << at;
    }
  }
  EXPECT_FALSE(IsAscii("合同"));
}

TEST(Utf8Validity, WellFormedSequencesOnly) {
  struct Case { const char* bytes; bool valid; };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},          // 中文
      {"\xF0\x9F\x98\x80", true},                  // U+1F600
      {"\xD6\xD0\xCE\xC4", false},                 // 中文 in GBK
      {"\x80", false},                              // stray continuation
      {"\xE4\xB8", false},                          // cut short at the end
      {"\xE4x\xAD", false},                         // cut short inside
      {"\xC0\xAF", false},                          // overlong '/'
      {"\xE0\x80\xAF", false},                      // overlong, three bytes
      {"\xED\xA0\x80", false},                      // surrogate
      {"\xF4\x90\x80\x80", false},                  // above U+10FFFF
      {"\xED\xB2\x80", false},                      // a held stray byte's form: a surrogate too
      {"\xED\x9F\xBF", true},                       // U+D7FF, the last before the surrogates
      {"\xC2\x80\xDF\xBF", true},                  // the first and last two-byte characters
      {"\xF4\x8F\xBF\xBF", true},                  // U+10FFFF
      {"\xF5\x80\x80\x80", false},                 // no lead byte
      {"abcdefgh\xE4\xB8\xAD" "abcdefgh\xE4", false},  // cut short after whole words of ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Long runs of ASCII are passed over many bytes at a time: a stray byte, or a character cut
// short, anywhere among them (in any word of a run, after the last whole run, at the end) is
// found, and a whole character anywhere is not taken for one; lengths up to three runs of 32.
TEST(Utf8Validity, AnyStrayByteAmongLongRunsOfAscii) {
  for (std::size_t length = 1; length <= 100; ++length) {
    EXPECT_TRUE(IsValidUtf8(String(length, '0'))) << "length " << length;
    for (std::size_t at = 0; at < length; ++at) {
      String s(length, '7');
      s[at] = '\x80';
      EXPECT_FALSE(IsValidUtf8(s)) << "length " << length << ", stray byte at " << at;
      s[at] = '\xE4';  // a lead byte whose continuations never come
      EXPECT_FALSE(IsValidUtf8(s)) << "length " << length << ", cut short at " << at;
      if (at + 3 <= length) {
        s.replace(at, 3, "\xE4\xB8\xAD");  // 中
        EXPECT_TRUE(IsValidUtf8(s)) << "length " << length << ", character at " << at;
      }
    }
  }
}

// ---------------------------------------------------------------- GBK

// A character GBK lacks is one '?'; a stray byte, held or raw, is the byte it is, as the text
// came in.
TEST(GbkText, EachCharacterAsGbkHasItOrAQuestionMarkAndAStrayByteIsItsByte) {
  const struct {
    const char* Utf8;
    const char* Gbk;
  } cases[] = {
      {"HT-100, ok", "HT-100, ok"},
      {"合同", "\xBA\xCF\xCD\xAC"},
      {"a合b", "a\xBA\xCF" "b"},
      {"项目备注：软件开发", "\xCF\xEE\xC4\xBF\xB1\xB8\xD7\xA2\xA3\xBA\xC8\xED\xBC\xFE\xBF\xAA\xB7\xA2"},
      {"x\xF0\x9F\x98\x80y", "x?y"},      // beyond the plane GBK covers
      {"x\xE0\xB8\x81y", "x?y"},          // a character GBK lacks (Thai)
      {"x\x80y", "x\x80y"},              // a lone continuation byte
      {"x\xC0\x80y", "x\xC0\x80y"},      // an overlong form
      {"x\xED\xA0\x80y", "x\xED\xA0\x80y"},  // a surrogate
      {"x\xE5\x90" "Ay", "x\xE5\x90" "Ay"},  // a cut sequence: each byte one stray byte
      {"x\xE5\x90", "x\xE5\x90"},        // cut at the end
      {"x\xF8y", "x\xF8y"},              // no lead byte at all
      {"x\xED\xB3\xA9y", "x\xE9y"},      // a held stray byte
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToGbk(c.Utf8), c.Gbk) << c.Utf8;
}

TEST(GbkText, AgreesWithTheSystemConverterOverEveryUnifiedIdeograph) {
  String text;
  for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) {
    AppendUtf8(text, c);
    if (c % 64 == 0) text += "·, ";
  }
  EXPECT_EQ(Utf8ToGbk(text), ConvertEncoding(text, "UTF-8", "GBK"));
  EXPECT_EQ(Gb18030ToText(Utf8ToGbk(text)), text);
}

// ---------------------------------------------------------------- GB18030

TEST(Gb18030Text, EveryCharacterGetsTheCodeAnotherConverterGivesAndComesBack) {
  // Latin with marks, Greek and Cyrillic, Korean syllables, the unified ideographs, GBK's
  // punctuation, and characters beyond the basic plane; none is one of the few GB18030 moved
  // between its editions.
  String text = "HT-100, 合同：Ñandú ß 한국 😀 ğ\r\n";
  for (char32_t c = 0x00C0; c <= 0x024F; ++c) AppendUtf8(text, c);
  for (char32_t c = 0x0391; c <= 0x045F; ++c) AppendUtf8(text, c);
  for (char32_t c = 0xAC00; c <= 0xD7A3; c += 7) AppendUtf8(text, c);
  for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) AppendUtf8(text, c);
  for (char32_t c : {0x3001u, 0x300Au, 0xFF0Cu, 0xFFE5u, 0x1F600u, 0x10000u, 0x20000u, 0x2A6D6u, 0x10FFFFu})
    AppendUtf8(text, c);
  const String bytes = Utf8ToGb18030(text);
  EXPECT_TRUE(bytes == EncodedByPython(text, "gb18030"));
  EXPECT_EQ(Gb18030ToText(bytes), text);
  String appended = "prefix:";
  AppendUtf8AsGb18030(appended, text);
  EXPECT_TRUE(appended == "prefix:" + bytes);
}

TEST(Gb18030Text, ATextGbkHoldsKeepsItsGbkBytesAndStrayOnesStayBytes) {
  String chinese;
  for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) AppendUtf8(chinese, c);
  chinese += "，。：“合同”￥";
  EXPECT_TRUE(Utf8ToGb18030(chinese) == EncodedByPython(chinese, "gbk"));
  EXPECT_TRUE(Utf8ToGb18030(chinese) == Utf8ToGbk(chinese));
  const struct {
    const char* Utf8;
    const char* Bytes;
  } cases[] = {
      {"x\x80y", "x\x80y"}, {"x\xED\xA0\x80y", "x\xED\xA0\x80y"}, {"x\xE5\x90", "x\xE5\x90"},
      {"x\xED\xB2\x80", "x\x80"}, {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToGb18030(c.Utf8), c.Bytes) << c.Utf8;
}

// Bytes read back from GB18030 (the grid's own clipboard format, text files): a byte GB18030
// does not read is the stray byte it was. Python's codec with its escapes for such bytes holds
// them as the same codes (U+DC80 + byte), so it is the reference.
TEST(Gb18030Text, BytesItDoesNotReadComeBackAsTheStrayBytesTheyWere) {
  const struct {
    const char* Bytes;
    const char* Text;  // worked out by hand: a stray byte b is U+DC00 + b, ED B2/B3 xx
  } cases[] = {
      {"HT-1", "HT-1"},
      {"\xD6\xD0\x80\xB9\xFA\xFF", "中\xED\xB2\x80国\xED\xB3\xBF"},  // 80 and FF begin no code
      {"A\xD6", "A\xED\xB3\x96"},                                    // a first byte at the end
      {"\xD6 x", "\xED\xB3\x96 x"},                                  // a first byte before a space
      {"\x81\x30\x81\x30", "\xC2\x80"},                              // a four-byte code is a character
  };
  String program = "import sys\n"
                   "for line in open(sys.argv[1]):\n"
                   "    b = bytes.fromhex(line.strip())\n"
                   "    print(b.decode('gb18030', 'surrogateescape').encode('utf-8', 'surrogatepass').hex())\n";
  String input;
  for (const auto& c : cases) input += BytesHex(c.Bytes) + "\n";
  const std::vector<String> python = PythonOutputLines(program, input);
  ASSERT_EQ(python.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(BytesHex(Gb18030ToText(cases[i].Bytes)), BytesHex(cases[i].Text)) << BytesHex(cases[i].Bytes);
    EXPECT_EQ(BytesHex(Gb18030ToText(cases[i].Bytes)), python[i]) << BytesHex(cases[i].Bytes);
  }
  // A text written and read back: a stray byte that begins no GB18030 code keeps its place.
  const String text = "合同\xED\xB2\x80名称\xED\xB3\xBF";
  EXPECT_EQ(Gb18030ToText(Utf8ToGb18030(text)), text);
}

TEST(BytesFromText, AddedToTheEndGiveEachStrayByteAsItsByte) {
  const struct {
    const char* Text;
    const char* Bytes;  // after "前:"
  } cases[] = {
      {"", ""},
      {"合同", "合同"},
      {"合\xED\xB2\x80同", "合\x80同"},
      {"\xED\xB3\xBF\xED\xB2\xAD", "\xFF\xAD"},
      {"x\xED\xA0\x80", "x\xED\xA0\x80"},  // a raw surrogate's bytes are no held stray byte
  };
  for (const auto& c : cases) {
    String out = "前:";
    AppendBytesFromText(out, c.Text);
    EXPECT_EQ(BytesHex(out), BytesHex(String("前:") + c.Bytes)) << BytesHex(c.Text);
  }
}

// Bytes taken a piece at a time: a character is never cut between pieces, so whatever the
// pieces' sizes the characters are those of the bytes read whole. The characters expected are
// worked out by hand from UTF-8's sequences (every byte of no well-formed sequence a stray byte).
TEST(BytesOfChars, PiecesOfAnySizeReadTheCharactersOfTheWhole) {
  const auto stray = [](unsigned char b) { return Chr(0xDC00 + b); };
  const struct {
    const char* Name;
    String Bytes;
    std::vector<String> Chars;
  } cases[] = {
      {"E9", "\xE9", {stray(0xE9)}},
      {"C3|A9", "\xC3\xA9", {"\xC3\xA9"}},
      {"D6|82", "\xD6\x82", {"\xD6\x82"}},
      {"ED B3 82", "\xED\xB3\x82", {stray(0xED), stray(0xB3), stray(0x82)}},
      {"ED B3 A9", "\xED\xB3\xA9", {stray(0xED), stray(0xB3), stray(0xA9)}},
      {"F0 9F|98 80", "\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80"}},
      {"E4 B8 then A", "\xE4\xB8" "A", {stray(0xE4), stray(0xB8), "A"}},
      {"a GBK text", "\xD6\xD0\xCE\xC4", {stray(0xD6), stray(0xD0), stray(0xCE), stray(0xC4)}},
      {"a GBK text valid as UTF-8", "\xC2\xA1\xC2\xA2", {"\xC2\xA1", "\xC2\xA2"}},
      {"F4 90 (past U+10FFFF)", "\xF4\x90\x80\x80", {stray(0xF4), stray(0x90), stray(0x80), stray(0x80)}},
      {"ASCII past eight", "abcdefghij", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    String whole;
    for (const String& ch : c.Chars) whole += ch;
    EXPECT_EQ(BytesHex(TextFromBytes(c.Bytes)), BytesHex(whole));
    // Read as a stream is: Count characters asked for, at least that many bytes read, more
    // when the last bytes begin a character.
    for (int count = 1; count <= 4; ++count) {
      SCOPED_TRACE(count);
      String text;
      int chars = 0;
      std::size_t at = 0;
      while (at < c.Bytes.size()) {
        int want = count;
        std::size_t end = std::min(c.Bytes.size(), at + static_cast<std::size_t>(want));
        std::size_t taken;
        for (;;) {
          int n = want;
          taken = BytesOfChars(std::string_view(c.Bytes).substr(at, end - at), n, end < c.Bytes.size());
          if (n == want || end == c.Bytes.size()) {
            want = n;
            break;
          }
          ++end;  // the last bytes began a character: one more byte
        }
        ASSERT_GT(taken, 0u);
        text += TextFromBytes(std::string_view(c.Bytes).substr(at, taken));
        chars += want;
        at += taken;
      }
      EXPECT_EQ(BytesHex(text), BytesHex(whole));
      EXPECT_EQ(chars, static_cast<int>(c.Chars.size()));
      EXPECT_EQ(BytesFromText(text), c.Bytes);
    }
  }
  // Bytes that may begin a character are left while more may follow, taken when none does.
  int n = 5;
  EXPECT_EQ(BytesOfChars("a\xE4\xB8", n, true), 1u);
  EXPECT_EQ(n, 1);
  n = 5;
  EXPECT_EQ(BytesOfChars("a\xE4\xB8", n, false), 3u);
  EXPECT_EQ(n, 3);
  n = 5;
  EXPECT_EQ(BytesOfChars("a\xED\x9F", n, true), 1u) << "ED 9F begins U+D7C0 and on";
  EXPECT_EQ(n, 1);
  n = 5;
  EXPECT_EQ(BytesOfChars("a\xED\xB3", n, true), 3u) << "ED B3 begins no character: two stray bytes";
  EXPECT_EQ(n, 3);
}
