// The bidirectional algorithm's visual order against a second implementation, and the joined
// forms of Arabic letters against the joining rules worked out by hand.
#include "core/Bidi.h"
#include "core/StrUtils.h"

#include "../../common/BidiReference.h"

#include <gtest/gtest.h>

namespace {

// The line as the program draws it: characters in visual order, mirrored where right to left.
String ProgramDisplay(const String& Text, bool RightToLeft) {
  const std::u32string t = Utf8ToUtf32(Text);
  const std::vector<std::uint8_t> levels = BidiLevels(t, RightToLeft);
  const std::vector<std::uint8_t> line = BidiLineLevels(t, levels, RightToLeft);
  std::u32string out;
  for (int k : BidiVisualOrder(t, levels, RightToLeft))
    out += (line[std::size_t(k)] & 1) ? BidiMirror(t[std::size_t(k)]) : t[std::size_t(k)];
  return Utf32ToUtf8(out);
}

}  // namespace

TEST(BidiOrder, LinesReadAsASecondImplementationReadsThem) {
  // Right-to-left and left-to-right paragraphs of Hebrew and Arabic words with Latin words,
  // European and Arabic digits, separators within numbers, neutral marks between runs of
  // either direction, trailing blanks (which go to the paragraph's end) and Chinese.
  const std::vector<TBidiLine> lines = {
      {"שלום עולם 123 ABC", true},     {"שלום עולם 123 ABC", false},   {"مرحبا بالعالم 2024", true},
      {"مرحبا بالعالم 2024", false},   {"ABC DEF שלום", true},         {"ABC DEF שלום", false},
      {"abc שלום עולם def", false},    {"abc שלום עולם def", true},    {"1.5 - 2,000 ש״ח", true},
      {"مبلغ ١٢٣ دينار", true},        {"مبلغ ١٢٣ دينار", false},      {"合同 שלום 2024 年", false},
      {"合同 שלום 2024 年", true},     {"שלום, עולם!", true},          {"שלום, עולם!", false},
      {"A < B > C", true},             {"תל־אביב 12:30 - 18:45", true}, {"שלום   ", true},
      {"שלום   ", false},              {"plain text", false},          {"plain text", true},
      {"10% הנחה", true},              {"$100 לכל", false},            {"עברית\tABC", true},
  };
  const std::vector<String> expected = BidiReferenceDisplay(lines);
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(ProgramDisplay(lines[k].Text, lines[k].RightToLeft), expected[k])
        << lines[k].Text << (lines[k].RightToLeft ? " (right to left)" : " (left to right)");
}

TEST(BidiOrder, ALineOfAParagraphKeepsTheLevelsTheParagraphGaveIt) {
  // "abc 123" of the left-to-right paragraph "שלום abc 123": the paragraph makes the number
  // left to right after a Latin word; the line ends at "abc", whose trailing blank goes to the
  // paragraph's level (0), so the line's order is the logical one but for the Hebrew word.
  const std::u32string para = U"שלום abc 123";
  const std::vector<std::uint8_t> levels = BidiLevels(para, false);
  const std::u32string line = para.substr(0, 9);  // "שלום abc "
  const std::vector<int> order = BidiVisualOrder(line, std::span(levels).subspan(0, 9), false);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0, 4, 5, 6, 7, 8}));
  // In a right-to-left paragraph the trailing blank stands at the left end.
  const std::vector<std::uint8_t> rtl = BidiLevels(para, true);
  EXPECT_EQ(BidiVisualOrder(line, std::span(rtl).subspan(0, 9), true), (std::vector<int>{8, 5, 6, 7, 4, 3, 2, 1, 0}));
}

TEST(BidiOrder, OnlyTextThatCanReadRightToLeftIsReordered) {
  for (const char32_t* s : {U"", U"ABC 123", U"合同管理", U"Привет, мир", U"α β γ"})
    EXPECT_FALSE(HasRightToLeft(std::u32string_view(s))) << Utf32ToUtf8(s);
  for (const char32_t* s : {U"a ש", U"مرحبا", U"١٢٣", U"x\u202Ey"}) EXPECT_TRUE(HasRightToLeft(std::u32string_view(s)));
}

TEST(ArabicJoining, LettersTakeTheFormsTheirNeighboursCallFor) {
  // Worked out from the joining types: meem, hah, beh, seen, lam and ain join on both sides;
  // reh, alef and dal only to the letter before. A dual-joining letter after one that joins
  // forward is final or medial, else isolated or initial; a right-joining letter ends a group.
  struct TCase {
    std::u32string Text, Shaped;
  };
  const std::vector<TCase> cases = {
      // meem initial, reh final, hah initial, beh medial, alef final
      {U"مرحبا", U"\uFEE3\uFEAE\uFEA3\uFE92\uFE8E"},
      // each word by itself: the blank joins nothing
      {U"مر مر", U"\uFEE3\uFEAE \uFEE3\uFEAE"},
      // a letter alone: isolated; dal after alef: isolated (alef does not join forward)
      {U"م", U"\uFEE1"},
      {U"اد", U"\uFE8D\uFEA9"},
      // lam and alef make one ligature (final after seen), the alef's place joins it; meem
      // after alef stands alone
      {U"سلام", U"\uFEB3\uFEFC\u200B\uFEE1"},
      {U"لا", U"\uFEFB\u200B"},
      // digits and Latin letters are left as they are
      {U"عام 2024", U"\uFECB\uFE8E\uFEE1 2024"},
      {U"ABC", U"ABC"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShapeJoiningLetters(c.Text), c.Shaped) << Utf32ToUtf8(c.Text);
    EXPECT_EQ(ShapeJoiningLetters(c.Text).size(), c.Text.size());
  }
}

TEST(BidiMirroring, PairedPunctuationFacesTheOtherWay) {
  EXPECT_EQ(BidiMirror(U'('), U')');
  EXPECT_EQ(BidiMirror(U'>'), U'<');
  EXPECT_EQ(BidiMirror(U'«'), U'»');
  EXPECT_EQ(BidiMirror(U'a'), U'a');
  EXPECT_EQ(BidiMirror(U'-'), U'-');
}
