// The text model: stray bytes held so that no operation joins them, checked by generated texts
// against a model of code points; texts in from bytes and out to bytes; every truncated
// sequence at a text's end. The bytes each code stands for, and what bytes from outside read as,
// come from Python's codecs (surrogatepass for the held form, surrogateescape for the bytes a
// stray byte is).
#include "core/Collation.h"
#include "core/StrUtils.h"
#include "core/VarText.h"
#include "core/Variant.h"
#include "CutSequences.h"
#include "PythonCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using TCodesModel = std::u32string;

// The codes texts are made of: one- to four-byte characters, the last character whose UTF-8
// starts with ED, and stray bytes that side by side would spell characters as raw bytes (E4 B8
// AD is 中, C3 A9 é, F0 9F 98 80 😀) or the start of a held one (ED B2).
const char32_t kTextAlphabet[] = {U'a',   U'x',   0xE9,   0x4E2D, 0x20000, 0xD7FF, 0xDCE4, 0xDCB8, 0xDCAD, 0xDCC3,
                              0xDCA9, 0xDCF0, 0xDC9F, 0xDC98, 0xDC80,  0xDCED, 0xDCB2, 0xDCB3, 0xDCFF};

// Each code's bytes by Python: Held, as a text holds it; Raw, as it leaves for bytes.
struct TCodeForms {
  String Held, Raw;
};
const std::map<char32_t, TCodeForms>& PythonCodeBytes() {
  static const std::map<char32_t, TCodeForms> table = [] {
    String input;
    for (char32_t c : kTextAlphabet) input += std::to_string(c) + "\n";
    const std::vector<String> lines = PythonOutputLines(
        "import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    c = chr(int(line))\n"
        "    print(c.encode('utf-8', 'surrogatepass').hex(), c.encode('utf-8', 'surrogateescape').hex())\n",
        input);
    std::map<char32_t, TCodeForms> r;
    for (std::size_t k = 0; k < std::size(kTextAlphabet) && k < lines.size(); ++k) {
      const std::size_t space = lines[k].find(' ');
      r[kTextAlphabet[k]] = {HexBytes(lines[k].substr(0, space)), HexBytes(lines[k].substr(space + 1))};
    }
    return r;
  }();
  return table;
}

String HeldBytesOf(const TCodesModel& m) {
  String r;
  for (char32_t c : m) r += PythonCodeBytes().at(c).Held;
  return r;
}
String RawBytesOf(const TCodesModel& m) {
  String r;
  for (char32_t c : m) r += PythonCodeBytes().at(c).Raw;
  return r;
}

struct TTextRandom {
  std::uint64_t Seed;
  std::uint64_t Below(std::uint64_t N) {
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    return N ? (Seed >> 33) % N : 0;
  }
  // Mostly stray bytes, so that neighbours that would join are common.
  TCodesModel Text(std::size_t MaxLength) {
    TCodesModel m;
    for (std::size_t n = Below(MaxLength + 1); n > 0; --n)
      m += kTextAlphabet[Below(3) == 0 ? Below(6) : 6 + Below(std::size(kTextAlphabet) - 6)];
    return m;
  }
};

int OrderSign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// What a text variant has learnt agrees with its text, checked whole.
String LearntDisagrees(const Variant& V) {
  const TVarText* text = VarTextOf(V);
  return text ? text->Inconsistency() : String();
}

}  // namespace

// Every character Chr gives is its code's own bytes, a stray byte's held form ED B2 80..ED B3 BF.
TEST(TextModel, ChrGivesEachCodeItsHeldForm) {
  for (char32_t c : kTextAlphabet) {
    EXPECT_EQ(BytesHex(Chr(c)), BytesHex(PythonCodeBytes().at(c).Held)) << std::hex << unsigned(c);
    EXPECT_EQ(Ord(Chr(c)), static_cast<int>(c));
    EXPECT_EQ(Length(Chr(c)), 1);
  }
  // The cases the stray bytes once joined in: é, a deletion that brought two together, a write
  // between two.
  EXPECT_EQ(Length(Chr(0xDCC3) + Chr(0xDCA9)), 2);
  String t = Chr(0xDCC3) + "x" + Chr(0xDCA9);
  Delete(t, 2, 1);
  EXPECT_EQ(Length(t), 2);
  Variant v(Chr(0xDCE4) + "ab" + Chr(0xDCAD));
  ASSERT_EQ(VarStrLength(v), 4);
  ASSERT_TRUE(VarStrPutChar(v, 3, Chr(0xDCB8)));
  EXPECT_EQ(VarStrLength(v), 4);
  EXPECT_EQ(LearntDisagrees(v), "");
}

// Generated texts of the alphabet against their code points: joined texts count and give back
// their parts; every character reads as its code; a write in place keeps the count and changes
// that character alone; Delete then Insert of what was deleted gives the text back; Pos finds
// where the model does; equal texts are equal bytes and order as their codes. Each change also
// through a variant, whose learnt state is checked whole after it.
TEST(TextModel, GeneratedTextsKeepTheirCharactersThroughEveryOperation) {
  TTextRandom r{20240601};
  for (int round = 0; round < 3000; ++round) {
    const TCodesModel a = r.Text(8), b = r.Text(round % 10 == 0 ? 300 : 8);
    const TCodesModel ab = a + b;
    const String A = HeldBytesOf(a), B = HeldBytesOf(b), T = A + B;
    SCOPED_TRACE("a " + BytesHex(A) + " b " + BytesHex(B));
    const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size()), n = la + lb;
    ASSERT_EQ(Length(T), n);
    EXPECT_EQ(BytesHex(BytesFromText(T)), BytesHex(RawBytesOf(ab)));
    ASSERT_EQ(Copy(T, la + 1, lb), B);
    ASSERT_EQ(Copy(T, 1, la), A);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(Ord(Copy(T, i, 1)), static_cast<int>(ab[i - 1])) << i;
    if (lb > 0) {
      const int at = static_cast<int>(ab.find(b)) + 1;
      EXPECT_EQ(Pos(B, T), at);
      EXPECT_EQ(VarStrPos(B, Variant(T)), at);
    }
    // Equality and order.
    EXPECT_EQ(A == B, a == b);
    EXPECT_EQ(CompareStr(A, B), OrderSign(a.compare(b)));
    EXPECT_EQ(AnsiSameText(A, B), a == b);
    EXPECT_EQ(AnsiCompareStr(A, B) == 0, a == b);
    EXPECT_EQ(AnsiCompareText(A, B) == 0, a == b);
    EXPECT_EQ(CompareCodePageStr(A, B) == 0, a == b);
    if (n == 0) continue;
    // A write in place.
    const int i = static_cast<int>(r.Below(static_cast<std::uint64_t>(n))) + 1;
    const char32_t c = kTextAlphabet[r.Below(std::size(kTextAlphabet))];
    TCodesModel written = ab;
    written[static_cast<std::size_t>(i - 1)] = c;
    String u = T;
    Delete(u, i, 1);
    Insert(Chr(c), u, i);
    EXPECT_EQ(u, HeldBytesOf(written));
    Variant v(T);
    ASSERT_EQ(VarStrLength(v), n);
    ASSERT_TRUE(VarStrPutChar(v, i, Chr(c)));
    EXPECT_EQ(VarStrLength(v), n);
    EXPECT_EQ(VarToStr(v), HeldBytesOf(written));
    EXPECT_EQ(LearntDisagrees(v), "");
    // Delete, then Insert of what was deleted.
    const int from = static_cast<int>(r.Below(static_cast<std::uint64_t>(n))) + 1;
    const int count = static_cast<int>(r.Below(6)) + 1;
    TCodesModel erased = ab;
    erased.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
    const String piece = Copy(T, from, count);
    String d = T;
    Delete(d, from, count);
    EXPECT_EQ(d, HeldBytesOf(erased));
    Insert(piece, d, from);
    EXPECT_EQ(d, T);
    Variant w(T);
    std::size_t start = 0, end = 0;
    ASSERT_TRUE(VarStrCharRange(w, n, start, end));  // learns the count and a mark
    VarStrDelete(w, from, count);
    EXPECT_EQ(VarToStr(w), HeldBytesOf(erased));
    EXPECT_EQ(VarStrLength(w), static_cast<int>(erased.size()));
    EXPECT_EQ(LearntDisagrees(w), "");
    VarStrInsert(piece, w, from);
    EXPECT_EQ(VarToStr(w), T);
    EXPECT_EQ(VarStrLength(w), n);
    EXPECT_EQ(LearntDisagrees(w), "");
    // Joined in a variant, as a script's + joins.
    Variant j(A);
    ASSERT_TRUE(VarStrAppend(j, Variant(B)));
    EXPECT_EQ(VarStrLength(j), n);
    EXPECT_EQ(LearntDisagrees(j), "");
  }
}

// Long texts read by number as scans read them: Length, Pos, a character, Copy of one
// character, of a few, of many and past the end, and the rest cut off round after round (s :=
// Copy(s, p, Length(s))); some texts open with a long run of ASCII. Every answer against the
// code points' model, and what the text and every piece copied from it have learnt (the count a
// piece carries from its text, the marks, the walks taken instead of the index) agrees with
// their bytes after each step.
TEST(TextModel, ScansThatCutTheRestOffFindEveryCharacterAndKeepTheirCounts) {
  TTextRandom r{424242};
  const int counts[] = {-1, 0, 1, 2, 7, 16, 17, 40, 1000};
  for (int round = 0; round < 300; ++round) {
    TCodesModel m = r.Text(round % 3 == 0 ? 1500 : 300);
    if (round % 5 == 0) m = TCodesModel(300 + r.Below(200), U'a') + m;
    Variant v(HeldBytesOf(m));
    SCOPED_TRACE("round " + std::to_string(round));
    for (int step = 0; step < 40 && !m.empty(); ++step) {
      const int n = static_cast<int>(m.size());
      switch (r.Below(5)) {
        case 0: ASSERT_EQ(VarStrLength(v), n); break;
        case 1: {
          const TCodesModel sub = m.substr(r.Below(static_cast<std::uint64_t>(n)), 1 + r.Below(3));
          ASSERT_EQ(VarStrPos(HeldBytesOf(sub), v), static_cast<int>(m.find(sub)) + 1);
          break;
        }
        case 2: {
          const int from = static_cast<int>(r.Below(static_cast<std::uint64_t>(n) + 2));
          const int count = r.Below(4) == 0 ? n - from + 1 : counts[r.Below(std::size(counts))];
          const std::size_t first = static_cast<std::size_t>(from < 1 ? 1 : from) - 1;
          const TCodesModel piece = count <= 0 || first >= m.size() ? TCodesModel() : m.substr(first, static_cast<std::size_t>(count));
          const Variant c = VarStrCopy(v, from, count);
          ASSERT_EQ(BytesHex(VarToStr(c)), BytesHex(HeldBytesOf(piece))) << from << " " << count;
          ASSERT_EQ(LearntDisagrees(c), "") << from << " " << count;
          ASSERT_EQ(VarStrLength(c), static_cast<int>(piece.size()));
          break;
        }
        case 3: {
          const int p = 1 + static_cast<int>(r.Below(static_cast<std::uint64_t>(std::min(n, 40))));
          v = VarStrCopy(v, p, VarStrLength(v));
          m = m.substr(static_cast<std::size_t>(p - 1));
          break;
        }
        default: {
          const int i = 1 + static_cast<int>(r.Below(static_cast<std::uint64_t>(n)));
          std::size_t start = 0, end = 0;
          ASSERT_TRUE(VarStrCharRange(v, i, start, end));
          ASSERT_EQ(BytesHex(VarToStr(v).substr(start, end - start)), BytesHex(HeldBytesOf(m.substr(i - 1, 1)))) << i;
        }
      }
      ASSERT_EQ(LearntDisagrees(v), "");
    }
  }
}

// Long texts of one- to four-byte characters read by number at steps that jump over the whole
// text (forwards and backwards, so that each character is found by the index, not by a walk on
// from the last), every character of the text once per step, so that every character next to
// wherever the index keeps a start is among them: s[i] and Copy(s, i, 1) give that character's
// bytes. Again after each change: a character written over by one of another length, a text
// appended, characters deleted and inserted. Expected: the texts' characters found by a walk
// over their bytes by the lead bytes' lengths (every character here well formed).
TEST(TextModel, CharactersReadByNumberAcrossTheWholeTextAfterEachChange) {
  const char* const kChars[] = {"a", "7", "\xC3\xA9", "\xD0\x96", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xF0\x9F\x98\x80"};
  auto charsOf = [](const String& Bytes) {
    std::vector<String> chars;
    for (std::size_t p = 0; p < Bytes.size();) {
      const unsigned char lead = static_cast<unsigned char>(Bytes[p]);
      const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      chars.push_back(Bytes.substr(p, len));
      p += len;
    }
    return chars;
  };
  TTextRandom r{20261217};
  auto text = [&](std::size_t N, int Kinds) {
    String s;
    for (std::size_t k = 0; k < N; ++k) s += kChars[r.Below(static_cast<std::uint64_t>(Kinds))];
    return s;
  };
  // Every character once, at Step (a prime no length here shares a factor with), from Start.
  auto readAll = [&](const Variant& V, const String& Bytes, long long Step, const char* When) {
    const std::vector<String> chars = charsOf(Bytes);
    const long long n = static_cast<long long>(chars.size());
    ASSERT_EQ(VarStrLength(V), n) << When;
    long long j = 0;
    for (long long k = 0; k < n; ++k) {
      j = ((j + Step) % n + n) % n;
      const int i = static_cast<int>(j) + 1;
      std::size_t start = 0, end = 0;
      ASSERT_TRUE(VarStrCharRange(V, i, start, end)) << When << " " << i;
      ASSERT_EQ(BytesHex(VarToStr(V).substr(start, end - start)), BytesHex(chars[j])) << When << " " << i;
      if (k % 3 == 0) {
        ASSERT_EQ(BytesHex(VarToStr(VarStrCopy(V, i, 1))), BytesHex(chars[j])) << When << " copy " << i;
      }
    }
    ASSERT_EQ(LearntDisagrees(V), "") << When;
  };
  // Texts of every kind of character, of ASCII with Chinese, and of ASCII but for one.
  const struct {
    std::size_t Chars;
    int Kinds;
  } texts[] = {{5000, 7}, {4099, 5}, {3001, 2}};
  for (const auto& t : texts) {
    String bytes = text(t.Chars, t.Kinds);
    if (t.Kinds == 2) bytes.replace(bytes.size() / 2, 1, kChars[4]);
    Variant v(bytes);
    SCOPED_TRACE(std::to_string(t.Chars) + " characters of " + std::to_string(t.Kinds) + " kinds");
    readAll(v, bytes, 97, "first");
    readAll(v, bytes, -389, "backwards");
    // A character written over by each other kind, at places all over the text.
    for (int w = 0; w < 40; ++w) {
      std::vector<String> chars = charsOf(bytes);
      const std::size_t at = r.Below(chars.size());
      chars[at] = kChars[r.Below(std::size(kChars))];
      ASSERT_TRUE(VarStrPutChar(v, static_cast<int>(at) + 1, chars[at]));
      bytes.clear();
      for (const String& c : chars) bytes += c;
      if (w % 8 == 0) readAll(v, bytes, 131, "written");
    }
    readAll(v, bytes, 131, "written");
    const String tail = text(700, 7);
    ASSERT_TRUE(VarStrAppendText(v, Variant(tail)));
    bytes += tail;
    readAll(v, bytes, 97, "appended");
    for (int d = 0; d < 6; ++d) {
      std::vector<String> chars = charsOf(bytes);
      const std::size_t at = r.Below(chars.size() - 100), count = 1 + r.Below(90);
      VarStrDelete(v, static_cast<int>(at) + 1, static_cast<int>(count));
      const String inserted = text(1 + r.Below(60), 7);
      const std::size_t where = r.Below(chars.size() - count);
      chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(at), chars.begin() + static_cast<std::ptrdiff_t>(at + count));
      VarStrInsert(inserted, v, static_cast<int>(where) + 1);
      chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(where), inserted);
      bytes.clear();
      for (const String& c : chars) bytes += c;
      readAll(v, bytes, d % 2 ? -97 : 389, "deleted and inserted");
    }
  }
}

// Bytes from outside read as Python reads them with surrogateescape (each byte of no
// well-formed sequence one character, bytes that spell a held form three), held as Python's
// surrogatepass writes those characters, and give their bytes back: random bytes rich in lead,
// continuation and ED bytes, and every sequence cut short at a text's end.
TEST(TextModel, BytesFromOutsideReadAsPythonReadsThemAndComeBack) {
  std::vector<String> inputs;
  for (const String& seq : CutShortSequences()) {
    inputs.push_back("ab" + seq);
    inputs.push_back("中" + seq);
  }
  inputs.push_back("x\xED\x80");
  inputs.push_back("x\xED\xB2\x80");
  inputs.push_back("\xED\xB3\xBF\xED\x9F\xBF");
  TTextRandom r{7};
  const unsigned char bytes[] = {'a', 0x80, 0xB2, 0xB3, 0xBF, 0x9F, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xED, 0xF0, 0x9F, 0xFF};
  for (int k = 0; k < 1500; ++k) {
    String s;
    for (std::size_t n = r.Below(12); n > 0; --n) s += static_cast<char>(bytes[r.Below(std::size(bytes))]);
    inputs.push_back(s);
  }
  String input;
  for (const String& s : inputs) input += (s.empty() ? String("-") : BytesHex(s)) + "\n";
  const std::vector<String> python = PythonOutputLines(
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    h = line.strip()\n"
      "    t = (b'' if h == '-' else bytes.fromhex(h)).decode('utf-8', 'surrogateescape')\n"
      "    print(len(t), t.encode('utf-8', 'surrogatepass').hex() or '-')\n",
      input);
  ASSERT_EQ(python.size(), inputs.size());
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const String& bytesIn = inputs[k];
    SCOPED_TRACE(BytesHex(bytesIn));
    const std::size_t space = python[k].find(' ');
    const int count = std::stoi(python[k].substr(0, space));
    const String held = python[k].substr(space + 1) == "-" ? String() : HexBytes(python[k].substr(space + 1));
    const String text = TextFromBytes(bytesIn);
    EXPECT_EQ(BytesHex(text), BytesHex(held));
    EXPECT_EQ(Length(text), count);
    EXPECT_EQ(BytesFromText(text), bytesIn);
    EXPECT_FALSE(HasRawStrayBytes(text));
    EXPECT_EQ(HeldText(text), text);
    // A text file in the code page comes back byte for byte, whatever it held.
    TTextFileEncoding encoding;
    const String read = TextFileToUtf8(bytesIn, &encoding);
    EXPECT_EQ(Utf8ToTextFile(read, encoding), bytesIn);
  }
}

// Where a text leaves for bytes, a stray byte is the byte it is (the code page, UTF-8, GBK
// exports), or its lone surrogate in UTF-16; read back in the same encoding, the text is as it
// was. Expected bytes: the GBK and UTF-16 codes of 合 (BA CF, 0x5408) and Python's codecs.
TEST(TextModel, TextsLeaveAsTheirBytesAndComeBack) {
  const String text = "合" + Chr(0xDCE4) + Chr(0xDCB8) + Chr(0xDCAD) + "x";
  ASSERT_EQ(Length(text), 5);
  EXPECT_EQ(BytesHex(BytesFromText(text)), BytesHex("合\xE4\xB8\xAD" "x"));
  EXPECT_EQ(BytesHex(Utf8ToTextFile(text, tfUtf8)), BytesHex("合\xE4\xB8\xAD" "x"));
  EXPECT_EQ(BytesHex(Utf8ToTextFile(text, tfUtf8Bom)), BytesHex("\xEF\xBB\xBF合\xE4\xB8\xAD" "x"));
  EXPECT_EQ(BytesHex(Utf8ToTextFile(text, tfCodePage)), BytesHex("\xBA\xCF\xE4\xB8\xAD" "x"));
  EXPECT_EQ(BytesHex(Utf8ToGbk(text)), BytesHex("\xBA\xCF\xE4\xB8\xAD" "x"));
  EXPECT_EQ(BytesHex(Utf8ToGb18030(text)), BytesHex("\xBA\xCF\xE4\xB8\xAD" "x"));
  EXPECT_EQ(Utf8ToUtf16(text), (WideString{0x5408, 0xDCE4, 0xDCB8, 0xDCAD, u'x'}));
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  EXPECT_EQ(BytesHex(Utf8ToTextFile(text, tfUtf16LE)), BytesHex(String("\xFF\xFE\x08\x54\xE4\xDC\xB8\xDC\xAD\xDC\x78\x00", 12)));
  // Read back. As bytes, stray bytes side by side are what they spell: the code page reads E4 B8
  // and AD 78 as two characters, as any reader of the file would. Bytes no reader takes in
  // (80, FF) come back the stray bytes they were.
  TTextFileEncoding encoding;
  EXPECT_EQ(TextFileToUtf8(Utf8ToTextFile(text, tfCodePage), &encoding), "合涓瓁");
  const String apart = "合" + Chr(0xDC80) + "x" + Chr(0xDCFF);
  EXPECT_EQ(BytesHex(Utf8ToTextFile(apart, tfCodePage)), BytesHex("\xBA\xCF\x80x\xFF"));
  EXPECT_EQ(TextFileToUtf8(Utf8ToTextFile(apart, tfCodePage), &encoding), apart);
  EXPECT_EQ(encoding, tfCodePage);
  EXPECT_EQ(TextFileToUtf8(Utf8ToTextFile(text, tfUtf16LE), &encoding), text);
  EXPECT_EQ(encoding, tfUtf16LE);
  // The UTF-8 file's bytes are 合中x: other programs read them so, and so does the program.
  // Stray bytes that spell a character side by side are that character as bytes, in UTF-8 and
  // in the code page alike, mark or none: no file of 8-bit text can tell them apart, and such a
  // text is written in the encoding asked for.
  EXPECT_EQ(TextFileToUtf8(Utf8ToTextFile(text, tfUtf8)), "合中x");
  // Other lone surrogates are no stray bytes: U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(WideString{0xD800, u'a', 0xDC7F}), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
  // A text that starts in ASCII and goes on past it: the ASCII as it is, the rest encoded.
  EXPECT_EQ(Utf16ToUtf8(u"Arial \x7F" u"\x80\u00E9\u5408\U0001F600 x"), "Arial \x7F\xC2\x80\xC3\xA9\xE5\x90\x88\xF0\x9F\x98\x80 x");
  // Characters as codes and back: a stray byte's code and held form survive.
  EXPECT_EQ(Utf8ToUtf32(text), (std::u32string{0x5408, 0xDCE4, 0xDCB8, 0xDCAD, U'x'}));
  EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(text)), text);
  EXPECT_EQ(ReverseString(text), "x" + Chr(0xDCAD) + Chr(0xDCB8) + Chr(0xDCE4) + "合");
}

// The one rule at every walk's edge: each sequence cut short at a text's end is a stray byte
// per byte, in a text (held) and in bytes read as text (raw); no walk reads past the end, and
// the NUL-ended walk stops at the NUL. Python gives each text's characters.
TEST(TextModel, EverySequenceCutShortAtTheEndIsStrayBytesForEveryWalk) {
  std::vector<String> raws;
  for (const String& seq : CutShortSequences()) raws.push_back("a中" + seq);
  String input;
  for (const String& s : raws) input += BytesHex(s) + "\n";
  const std::vector<String> python = PythonOutputLines(
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    print(len(bytes.fromhex(line.strip()).decode('utf-8', 'surrogateescape')))\n",
      input);
  ASSERT_EQ(python.size(), raws.size());
  for (std::size_t k = 0; k < raws.size(); ++k) {
    const int count = std::stoi(python[k]);
    for (const String& t : {raws[k], TextFromBytes(raws[k])}) {
      SCOPED_TRACE(BytesHex(t));
      EXPECT_EQ(Length(t), count);
      // Forwards by each walk, backwards from the end.
      std::size_t pos = 0, viaZ = 0;
      int steps = 0;
      while (pos < t.size()) {
        const std::size_t len = Utf8CharLen(t, pos);
        ASSERT_EQ(Utf8CharLen(t.c_str() + viaZ), len);
        ASSERT_LE(pos + len, t.size());
        pos += len;
        viaZ += len;
        ++steps;
      }
      EXPECT_EQ(steps, count);
      EXPECT_EQ(Utf8CharLen(t.c_str() + t.size()), 1u);  // the NUL itself
      std::size_t back = t.size();
      for (int s = 0; s < count; ++s) back = Utf8PrevChar(t, back);
      EXPECT_EQ(back, 0u);
      EXPECT_EQ(Utf8Advance(t, 0, count + 5), t.size());
      EXPECT_EQ(Utf8ToUtf32(t).size(), static_cast<std::size_t>(count));
      EXPECT_EQ(Utf8ToUtf16(t).size(), static_cast<std::size_t>(count));
      EXPECT_EQ(Copy(t, count, 9), t.substr(Utf8PrevChar(t, t.size())));
    }
  }
}
