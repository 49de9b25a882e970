// The mask expression compiler and matcher: the messages of failed compilations with their
// positions, and incremental matching with steps back and filled-in literals.
#include "editors/cxRegExpr.h"

#include "core/FormatSettings.h"
#include "core/StrUtils.h"
#include "core/Streams.h"

#include <gtest/gtest.h>


namespace {

// Compiles mask expressions and feeds them characters one at a time, checking the error texts, the
// matches, the steps back and the literals filled in. Failure compiles and turns a failed
// compilation into text, so an empty result means the expression is ready for use. Matches then
// restarts the expression and feeds a whole input. One expression object serves a whole test, so
// compiling again must replace what the last compilation left. The separators come from global
// format settings, which are pinned before a test and reset after it.
class RegExpr : public ::testing::Test {
protected:
  void SetUp() override {
    FormatSettings().DateSeparator = '/';
    FormatSettings().TimeSeparator = ':';
  }
  void TearDown() override { ResetFormatSettings(); }

  // The full texts of a failed compilation, one per line; "" when it compiled.
  static String Failure(TcxRegExpr& E, const String& Source) {
    try {
      E.Compile(Source);
    } catch (const EcxRegExprError& Error) {
      // The exception refers to the expression's own list, so the texts can be read from E below.
      EXPECT_EQ(Error.Errors(), &E.Errors());
      EXPECT_FALSE(E.Compiled());
      String Result;
      for (int I = 0; I < E.Errors().Count(); ++I) Result += (I ? "\n" : "") + E.Errors().Items(I)->FullText();
      return Result;
    }
    EXPECT_TRUE(E.Compiled());
    return "";
  }

  // Feeds Text from the start; whether every character was taken and the input is complete.
  static bool Matches(TcxRegExpr& E, const String& Text) {
    E.Restart();
    // Accept takes its character by reference and may rewrite it, so the loop variable is a copy
    // that can be changed.
    for (char32_t c : Utf8ToUtf32(Text))
      if (!E.Accept(c)) return false;
    return E.IsComplete();
  }

  TcxRegExpr E;
};

TEST_F(RegExpr, FailedCompilationsReportEveryErrorWithItsPosition) {
  // Lines and columns count from 1: in "a**" the second star is at column 3. One source may give
  // several errors, joined by line feeds, as "x{3,2}" does for the wrong bound at column 5 and the
  // brace at column 6. Some errors about an expression as a whole, such as the missing bracket of
  // "(a", carry no position.
  const struct {
    const char* Source;
    const char* Errors;
  } Cases[] = {
      {"", "此源流是空的"},
      {" \t\r\n", "此源流是空的"},
      {"a**", "行1, 字符3: 符号 \"*\" 不能应用到这"},
      {"a?+", "行1, 字符3: 符号 \"+\" 不能应用到这"},
      {"*a", "行1, 字符1: 不合规定的量词 \"*\""},
      {"?", "行1, 字符1: 不合规定的量词 \"?\""},
      {"x?{2}", "行1, 字符3: 此参数不能应用在此处"},
      {"x{3,2}", "行1, 字符5: 错误的参数\n行1, 字符6: 不合规定的 \"}\""},
      {"{2}", "行1, 字符1: 错误的参数\n行1, 字符2: 不合法的整数值\n行1, 字符3: 不合规定的 \"}\""},
      {"[z-a]", "行1, 字符4: 子串的开始字符位置不能超出结束字符位置"},
      {"[]", "行1, 字符2: 不能创建空的枚举值"},
      {"[^]", "行1, 字符3: 不能创建空的枚举值"},
      {"[a-b-c]", "行1, 字符5: 不合规定的 \"-\""},
      {")(", "行1, 字符1: 不合规定的 \")\"\n二中择一不能为空"},
      {"(a", "缺少 \")\""},
      {"a)", "不必要的 \")\""},
      {"()", "行1, 字符2: 此块应该为空"},
      {"(a|)", "行1, 字符4: 此块应该为空"},
      {"a|", "二中择一不能为空"},
      {"|a", "行1, 字符1: 二中择一不能为空"},
      {"\\x4", "行1, 字符4: 期待十六进制数"},
      {"\\x", "行1, 字符3: 期待十六进制数"},
      {"\\xg1", "行1, 字符3: 期待十六进制数而不是\"g\""},
      {"\\ a", "行1, 字符2: 在 \"\\\" 后不能出现空格字符"},
      {"'ab", "行1, 字符4: 缺少 \" ' \""},
      {"[ab", "行1, 字符4: 缺少 \"]\""},
      {"[a-", "行1, 字符4: 缺少 \"]\""},
      {"a{2", "行1, 字符4: 缺少 \"}\""},
      {"a{x}", "行1, 字符3: 不合规定的 \"x\""},
      {"a{'}", "行1, 字符3: 不合规定的 \" ' \""},
      {"(a)\\2", "行1, 字符4: 引用数太大"},
      {"a\r\nb**", "行2, 字符3: 符号 \"*\" 不能应用到这"},  // a line feed restarts the column
      {"中文**", "行1, 字符4: 符号 \"*\" 不能应用到这"},     // columns count characters
  };
  // The same expression object compiles every case, so an error left over from the case before
  // would show up in the exact comparison.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Source);
    EXPECT_EQ(Failure(E, C.Source), C.Errors);
  }
}

TEST_F(RegExpr, ErrorFullTextLeavesOutWhatHasNoPosition) {
  // A column of 0 drops only the column, whereas a line of 0 drops the column too, even when that
  // is 5.
  EXPECT_EQ(TcxRegExprError(1, 3, "x").FullText(), "行1, 字符3: x");
  EXPECT_EQ(TcxRegExprError(2, 0, "x").FullText(), "行2: x");
  EXPECT_EQ(TcxRegExprError(0, 5, "x").FullText(), "x");
}

TEST_F(RegExpr, ExpressionsMatchWholeInputs) {
  // Some results differ from common expression dialects. A blank outside quotes is skipped, so "a
  // b" takes "ab". A reference repeats the group's pattern and not the text it matched, so
  // "(a|b)\1" takes "ab". An optional item inside a group does not make the group optional: "(a?)"
  // needs its "a", while "a(b)?" may stop after "a".
  const struct {
    const char* Source;
    std::vector<const char*> Complete;
    std::vector<const char*> NotComplete;
  } Cases[] = {
      {"a b", {"ab"}, {"a b", "a"}},
      {"a' 'b", {"a b"}, {"ab"}},
      {"'it''s'", {"it's"}, {"its"}},
      {"(ab)\\1", {"abab"}, {"ab", "abba"}},
      {"(a|b)\\1", {"ab", "aa", "bb", "ba"}, {"a", "abc"}},
      {"x{2,4}", {"xx", "xxx", "xxxx"}, {"x", "xxxxx", ""}},
      {"x{0}", {""}, {"x"}},
      {"ax{0,2}", {"a", "ax", "axx"}, {"axxx"}},
      {"x{2,}", {"xx", "xxxxxxx"}, {"x"}},
      {"a?", {"", "a"}, {"aa"}},
      {"(a?)", {"a"}, {""}},
      {"a(b)?", {"a", "ab"}, {""}},
      {"a(b?)", {"ab"}, {"a"}},
      {"a*?", {"", "aaa"}, {"b"}},
      {"a+*", {"", "a", "aaaa"}, {"b"}},
      {"[a-]", {"a", "-"}, {"b"}},
      {"[-a]", {"a", "-"}, {"b"}},
      {"[a-a]", {"a"}, {"b"}},
      {"[^0-9]", {"x", "中"}, {"5"}},
      {"[\\d_]+", {"1_2"}, {"a"}},
      {"\\d\\d/\\d\\d", {"12/34"}, {"12-34", "1234"}},
      {"\\d\\d\\/\\d\\d", {"12/34"}, {}},
      {"\\w+\\s\\W", {"a_1 !"}, {"a  !"}},
      {"\\x41\\t", {"A\t"}, {"A"}},
      {"\\p\\d", {".5"}, {",5"}},
      {"..", {"中文", "ab"}, {"a"}},                 // a Chinese character is one character
      {"[甲-癸]{2}", {"甲癸", "申癸"}, {"甲", "一二"}},
      {"\\d+(\\.\\d\\d?)?", {"12", "12.5", "12.50"}, {"12.", "12.500"}},
      {"(a?){2,}", {"a", "aaaa"}, {"", "b"}},        // an empty-capable repetition ends its walk
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Source);
    ASSERT_EQ(Failure(E, C.Source), "");
    for (const char* Text : C.Complete) EXPECT_TRUE(Matches(E, Text)) << Text;
    // Covers both ways to fail. For "x{2,4}" the input "x" stops too early, and in "xxxxx" the
    // fifth character is refused.
    for (const char* Text : C.NotComplete) EXPECT_FALSE(Matches(E, Text)) << Text;
  }
}

TEST_F(RegExpr, DateSeparatorFollowsTheLocaleAtEachCharacter) {
  ASSERT_EQ(Failure(E, "\\d\\d/\\d\\d:\\d"), "");
  EXPECT_TRUE(Matches(E, "12/34:5"));
  // The expression is not compiled again: the separators are looked up while matching, so the same
  // mask now takes "12-34.5" and no longer takes the old characters.
  FormatSettings().DateSeparator = '-';
  FormatSettings().TimeSeparator = '.';
  EXPECT_TRUE(Matches(E, "12-34.5"));
  EXPECT_FALSE(Matches(E, "12/34:5"));
}

TEST_F(RegExpr, BoundsRefusedAtOnceWhenTheTreeWouldGrowTooLarge) {
  // The size may come from one bound, from nested bounds (99 * 99 * 99 = 970,299 copies), from a
  // bound too long for a 32-bit integer, or from references that repeat a large group (3 * 5,000 =
  // 15,000).
  for (const char* Source : {"x{100000}", "((x{99}){99}){99}", "x{2,99999999999999}", "(x{5000})\\1\\1"}) {
    SCOPED_TRACE(Source);
    const String Errors = Failure(E, Source);
    EXPECT_NE(Errors.find("表达式太大"), String::npos) << Errors;
  }
  // The limit must still let through a plain bound of 9,000, and the result has to match at that
  // length.
  EXPECT_EQ(Failure(E, "x{9000}"), "");
  EXPECT_TRUE(Matches(E, String(9000, 'x')));
}

TEST_F(RegExpr, GroupReferenceAfterBoundsRepeatsThePatternAsWritten) {
  // The reference stands for the bare group without its bound: two times "ab" and one more make
  // "ababab", not four pairs.
  ASSERT_EQ(Failure(E, "(ab){2}\\1"), "");
  EXPECT_TRUE(Matches(E, "ababab"));
  EXPECT_FALSE(Matches(E, "abababab"));
  ASSERT_EQ(Failure(E, "((a)b){2}\\2"), "");  // a group inside the replaced one
  EXPECT_TRUE(Matches(E, "ababa"));
  ASSERT_EQ(Failure(E, "(a)+\\1"), "");  // the quantifier the group has goes with it
  EXPECT_TRUE(Matches(E, "aaa"));
  EXPECT_FALSE(Matches(E, "a"));
}

TEST_F(RegExpr, PositionsStayWithinTheGraphOnAmbiguousRepetitions) {
  // Each "a" can go through either branch, so following every path separately would double the
  // work with each character.
  ASSERT_EQ(Failure(E, "(a|a)*"), "");
  E.Restart();
  char32_t Ch = U'a';
  for (int I = 0; I < 10000; ++I) ASSERT_TRUE(E.Accept(Ch));
  EXPECT_TRUE(E.IsComplete());
  // Each state once per position: the doubling list would have run out of memory long ago.
  ASSERT_EQ(Failure(E, "((a|a)(a|a)|a)*b"), "");
  E.Restart();
  for (int I = 0; I < 10000; ++I) ASSERT_TRUE(E.Accept(Ch));
  Ch = U'b';
  EXPECT_TRUE(E.Accept(Ch));
  EXPECT_TRUE(E.IsComplete());
}

// "(a|b)*a(a|b){10}" reaches 2,048 positions (the last eleven characters decide): more than
// the matcher keeps at once. Matching and stepping back over the whole input still answer as
// the text says: complete exactly when the eleventh character from the end is "a".
TEST_F(RegExpr, ManyPositionsStillMatchAndStepBackRight) {
  ASSERT_EQ(Failure(E, "(a|b)*a(a|b){10}"), "");
  std::u32string Text;
  // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same text on
  // every run. Bit 16 picks the letter because the low bits of such a generator repeat after a
  // short period.
  unsigned Seed = 12345;
  for (int I = 0; I < 6000; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    Text += (Seed >> 16) & 1 ? U'a' : U'b';
  }
  // With 11 characters the deciding one is Text[0], followed by the ten free ones. The length is
  // tested first, as the unsigned subtraction would wrap for anything shorter.
  auto Expected = [&](std::size_t Length) { return Length >= 11 && Text[Length - 11] == U'a'; };
  // The second round walks the same compiled expression again, after half of the first walk was
  // stepped back and the rest dropped by Restart.
  for (int Round = 0; Round < 2; ++Round) {
    E.Restart();
    for (std::size_t I = 0; I < Text.size(); ++I) {
      char32_t Ch = Text[I];
      ASSERT_TRUE(E.Accept(Ch));
      ASSERT_EQ(E.IsComplete(), Expected(I + 1)) << "after " << I + 1;
    }
    // Goes back from 6,000 characters to 3,000 and checks the answer at every length on the way.
    for (std::size_t Length = Text.size(); Length > Text.size() - 3000; --Length) {
      ASSERT_TRUE(E.StepBack());
      ASSERT_EQ(E.IsComplete(), Expected(Length - 1)) << "back to " << Length - 1;
    }
  }
  char32_t C = U'c';
  EXPECT_FALSE(E.Accept(C));
}

// Steps on characters past ASCII are remembered apart from the table of ASCII steps: hundreds
// of different ones, taken again from memory, refused ones refused again, and all of them
// forgotten and walked anew when a separator changes.
TEST_F(RegExpr, ManyWideCharactersAreRememberedAndForgotten) {
  ASSERT_EQ(Failure(E, "[一-龥]*元"), "");
  std::u32string Text;
  // Takes every seventh character, so 700 of them span about 4,900 code points and stay inside the
  // class, which ends at 龥. The closing 元 is kept out because it would complete the match.
  for (char32_t c = U'一'; Text.size() < 700; c += 7)
    if (c != U'元') Text += c;
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    // The mask holds no separator, so the answers must be the same after the change as before it.
    if (Round == 2) FormatSettings().DateSeparator = '-';
    E.Restart();
    for (char32_t c : Text) {
      char32_t Ch = c;
      ASSERT_TRUE(E.Accept(Ch));
      ASSERT_EQ(Ch, c);
      ASSERT_FALSE(E.IsComplete());
    }
    char32_t Hangul = U'한', Latin = U'x';
    // A refused character must not move the position: 元 is still accepted after both refusals.
    EXPECT_FALSE(E.Accept(Hangul));
    EXPECT_FALSE(E.Accept(Latin));
    char32_t Yuan = U'元';
    ASSERT_TRUE(E.Accept(Yuan));
    EXPECT_TRUE(E.IsComplete());
    EXPECT_FALSE(E.Accept(Hangul));
    // Undoes 元, the last accepted character. Had the refused one counted as a step, the match
    // would still be complete here.
    ASSERT_TRUE(E.StepBack());
    EXPECT_FALSE(E.IsComplete());
  }
}

TEST_F(RegExpr, CaseInsensitiveSymbolsHandBackTheirOwnSpelling) {
  E.SetCaseInsensitive(true);
  ASSERT_EQ(Failure(E, "abc[a-c]"), "");
  String Taken;
  // The string object leaves out the literal's closing zero, which a loop over the bare array
  // would feed as a fourth character.
  for (char32_t c : std::u32string(U"ABC")) {
    // Accept writes the mask's spelling back into c, so "ABC" is collected as "abc".
    ASSERT_TRUE(E.Accept(c));
    AppendUtf8(Taken, c);
  }
  EXPECT_EQ(Taken, "abc");
  char32_t Upper = U'B';
  EXPECT_FALSE(E.Accept(Upper));  // a range does not fold case
  char32_t Lower = U'b';
  EXPECT_TRUE(E.Accept(Lower));
  // Nothing is compiled again, so the switch acts on the expression as it stands.
  E.SetCaseInsensitive(false);
  EXPECT_FALSE(Matches(E, "ABCb"));
}

TEST_F(RegExpr, FeedTextStepBackAndRestart) {
  ASSERT_EQ(Failure(E, "\\d\\d"), "");
  // FeedText skips what does not fit and returns the characters taken. It goes on from the current
  // position, so the "3" below finds the mask already full.
  EXPECT_EQ(E.FeedText("1x2"), "12");
  EXPECT_TRUE(E.IsComplete());
  EXPECT_EQ(E.FeedText("3"), "");  // no restart first: nothing follows two digits
  EXPECT_TRUE(E.StepBack());
  EXPECT_FALSE(E.IsComplete());
  EXPECT_TRUE(E.StepBack());
  EXPECT_TRUE(E.AtStart());
  EXPECT_FALSE(E.StepBack());
  EXPECT_TRUE(E.AtStart());
  E.FeedText("1");
  // Restart forgets the history as well as the position, so there is nothing left to step back
  // over.
  E.Restart();
  EXPECT_TRUE(E.AtStart());
  EXPECT_FALSE(E.StepBack());
}

TEST_F(RegExpr, AutoFillAddsForcedLiteralsAndTakesThemBackWithTheCharacterBefore) {
  // A log of both events in order: an added literal as itself, a removed one as "<".
  String Events;
  E.OnLiteralAdded = TcxLiteralAddedEvent::Lambda([&](char32_t c) { AppendUtf8(Events, c); });
  E.OnLiteralRemoved = TcxLiteralRemovedEvent::Lambda([&] { Events += "<"; });
  FormatSettings().DateSeparator = '-';
  ASSERT_EQ(Failure(E, "\\d\\d/\\d\\d"), "");
  // Nothing is filled yet, because a digit is expected first and a digit is not forced.
  E.SetAutoFill(true);
  EXPECT_EQ(Events, "");
  for (char32_t c : std::u32string(U"12")) ASSERT_TRUE(E.Accept(c));
  EXPECT_EQ(Events, "-");  // the locale's separator, filled in at once
  // One step takes back the filled "-" together with the "2" that brought it in, which leaves only
  // "1".
  EXPECT_TRUE(E.StepBack());
  EXPECT_EQ(Events, "-<");
  char32_t Two = U'2';
  EXPECT_TRUE(E.Accept(Two));  // back after "1": a digit is what follows
  EXPECT_EQ(Events, "-<-");

  Events.clear();
  ASSERT_EQ(Failure(E, "'+7 ('\\d"), "");  // leading literals are filled at compile time
  EXPECT_EQ(Events, "+7 (");
  // Filled literals count as input, so the expression has already left its start.
  EXPECT_FALSE(E.AtStart());

  Events.clear();
  ASSERT_EQ(Failure(E, "\\d+"), "");
  char32_t One = U'1';
  EXPECT_TRUE(E.Accept(One));
  EXPECT_TRUE(E.IsComplete());
  EXPECT_EQ(Events, "");  // filling stops at a complete match
}

TEST_F(RegExpr, MatchingBeforeCompilingFailsAndAFailedCompileLeavesNothingCompiled) {
  char32_t Ch = U'a';
  EXPECT_THROW(E.Accept(Ch), EcxEditError);
  EXPECT_THROW(E.IsComplete(), EcxEditError);
  try {
    E.Restart();
    FAIL();
  } catch (const EcxEditError& Error) {
    EXPECT_EQ(Error.Message(), "规则表达式不能编译");
  }
  ASSERT_EQ(Failure(E, "ab"), "");
  ASSERT_NE(E.Source(), nullptr);
  EXPECT_EQ(E.Source()->Size(), 2);
  // The failed compilation also drops the earlier good "ab" and its source. Going on with the old
  // mask would hide the failure.
  EXPECT_NE(Failure(E, "a**"), "");
  EXPECT_EQ(E.Source(), nullptr);
  EXPECT_THROW(E.AtStart(), EcxEditError);
  E.Discard();
  EXPECT_EQ(E.Errors().Count(), 0);
}

TEST_F(RegExpr, SourceCompilesASecondIndependentCopy) {
  ASSERT_EQ(Failure(E, "(a|b)c"), "");
  TcxRegExpr Copy;
  // The source is handed over as a stream. From here on the two objects keep separate positions,
  // as the alternating inputs show.
  Copy.Compile(E.Source());
  EXPECT_TRUE(Matches(Copy, "bc"));
  EXPECT_FALSE(Matches(E, "b"));
  EXPECT_TRUE(Matches(Copy, "ac"));
}

TEST_F(RegExpr, LexemsCarryKindsAndPositions) {
  // The list of lexems is filled even when compilation fails, and the second source must replace
  // the lexems of this one.
  ASSERT_EQ(Failure(E, "[^a\\d]{1,2}\\1x"), "行1, 字符12: 引用数太大");
  ASSERT_EQ(Failure(E, "'a'[^\\w-a]{1,12}/:."), "行1, 字符9: 子串的开始字符位置不能超出结束字符位置");
  // The text leaves out quotes and backslashes, but the column of an escape is that of its
  // backslash: "\w" is "w" at column 6. The quoted "a" is at column 2, after its quote. The number
  // 12 is one lexem, so the brace after it is at column 16.
  const struct {
    int Kind;
    const char* Text;
    int Column;
  } Expected[] = {
      {lkLiteral, "a", 2}, {lkOperator, "[", 4}, {lkOperator, "^", 5}, {lkWordChar, "w", 6},
      {lkOperator, "-", 8}, {lkLiteral, "a", 9}, {lkOperator, "]", 10}, {lkOperator, "{", 11},
      {lkInteger, "1", 12}, {lkOperator, ",", 13}, {lkInteger, "12", 14}, {lkOperator, "}", 16},
      {lkDateSeparator, "/", 17}, {lkTimeSeparator, ":", 18}, {lkAnyChar, ".", 19},
  };
  // Must stop the test on a difference, since the loop below indexes Expected by the same count.
  ASSERT_EQ(E.Lexems().Count(), static_cast<int>(std::size(Expected)));
  for (int I = 0; I < E.Lexems().Count(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(E.Lexems().Items(I).Kind, Expected[I].Kind);
    EXPECT_EQ(E.Lexems().Items(I).Text, Expected[I].Text);
    EXPECT_EQ(E.Lexems().Items(I).Column, Expected[I].Column);
  }
}

}  // namespace
