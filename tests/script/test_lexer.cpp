// The lexer: token readers under the grammars' settings, positions and line:column texts.
#include "ScriptTestUtil.h"
#include "script/fs_iparser.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

enum class Read { Word, Ident, Number, String, Punct };

String ReadOne(TfsParser& p, Read r) {
  switch (r) {
    case Read::Word: return p.ReadWordToken();
    case Read::Ident: return p.ReadIdentToken();
    case Read::Number: return p.ReadNumberLiteral();
    case Read::String: return p.ReadStringLiteral();
    case Read::Punct: return p.ReadPunctuation();
  }
  return String();
}

void Pascal(TfsParser&) {}
void CStyle(TfsParser& p) {
  p.SetStringQuotes("\"");
  p.SetHexSequence("0x");
  p.DefineCommentBlock1("/*,*/");
  p.DefineCommentBlock2("");
}
void Basic(TfsParser& p) {
  p.SetCommentLine1("'");
  p.SetCommentLine2("rem");
  p.DefineCommentBlock1("");
  p.DefineCommentBlock2("");
  p.SetStringQuotes("\"");
  p.SetSkipChar("_");
  p.SetSkipEOL(false);
  p.SetHexSequence("&h");
}

struct Case {
  const char* Source;
  std::function<void(TfsParser&)> Setup;
  Read How;
  String Expect;
  int NextPos;  // Position after the read
};

}  // namespace

TEST(ScriptLexer, TokenReaders) {
  const Case cases[] = {
      // strings: parts written together make one token
      {"'It''s'#13#10'ok'", Pascal, Read::String, "'It's\r\nok'", 18},
      {"'a'#65'b'", Pascal, Read::String, "'aAb'", 10},
      {"#$41#66", Pascal, Read::String, "'AB'", 8},
      {"'abc", Pascal, Read::String, "", 1},            // unterminated: nothing read
      {"'a' 'b'", Pascal, Read::String, "'a'", 4},      // a blank separates two tokens
      {"'a\nb'", Pascal, Read::String, "", 1},          // a line end inside a string ends it
      {"'中'x", Pascal, Read::String, "'中'", 6},
      {"\"a\\tb\\x41\"", CStyle, Read::String, "'atbA'", 11},  // \t and \0 are no escapes of their own
      {"\"\\n\\r\\\\\\\"\\q\\0\"", CStyle, Read::String, "'\n\r\\\"q0'", 15},
      {"\"a\\x\"", CStyle, Read::String, "'a'", 6},      // \x without digits gives nothing
      {"\"a\" \"b\"", CStyle, Read::String, "'a'", 4},
      // numbers: float first, then integer
      {"12", Pascal, Read::Number, "12", 3},
      {"12;", Pascal, Read::Number, "12", 3},
      {"12_", Pascal, Read::Number, "12", 3},
      {"12e", CStyle, Read::Number, "12", 3},
      {"0x", CStyle, Read::Number, "", 1},  // a hexadecimal prefix without digits is no number
      {"3.25", CStyle, Read::Number, "3.25", 5},
      {"1.5e3", Pascal, Read::Number, "1.5e3", 6},
      {"1.", Pascal, Read::Number, "1", 2},
      {"2e", Pascal, Read::Number, "2", 2},
      {"2e+", Pascal, Read::Number, "2", 2},
      {"$1F", Pascal, Read::Number, "$1F", 4},
      {"0x1F", CStyle, Read::Number, "$1F", 5},
      {"0X1F", CStyle, Read::Number, "0", 2},
      {"&h1f", Basic, Read::Number, "$1f", 5},
      {"x", Pascal, Read::Number, "", 1},
      // words
      {"  { c } (* d *) // e\n abc1 ", Pascal, Read::Word, "abc1", 27},
      {"1abc", Pascal, Read::Word, "", 1},
      {"中", Pascal, Read::Word, "", 1},                 // high bytes are no identifier by default
      {"remainder = 1", Basic, Read::Word, "remainder", 10},
      {"rem x\r\ny", Basic, Read::Word, "", 6},          // a comment: only the line end is left
      {"REM x\r\ny", Basic, Read::Word, "", 6},          // in any case
      {"Rem", Basic, Read::Word, "", 4},
      {"REMX", Basic, Read::Word, "REMX", 5},
      {"\"C:\\temp\"", Basic, Read::String, "'C:temp'", 10},  // a backslash escapes
      {"\"a\"\"b\"", Basic, Read::String, "'ab'", 7},          // two parts written together
      {"_x", Basic, Read::Word, "_x", 3},
      {"_ \r\n y", Basic, Read::Word, "y", 7},           // a continuation joins the lines
      {"{ never closed", Pascal, Read::Word, "", 15},
      // punctuation never skips blanks
      {" +", Pascal, Read::Punct, "", 1},
      {"+", Pascal, Read::Punct, "+", 2},
      {"~", Pascal, Read::Punct, "~", 2},
      {"中", Pascal, Read::Punct, "", 1},
  };
  for (const Case& c : cases) {
    TfsParser p;
    c.Setup(p);
    p.LoadSource(c.Source);
    EXPECT_EQ(ReadOne(p, c.How), c.Expect) << c.Source;
    EXPECT_EQ(p.Position(), c.NextPos) << c.Source;
  }
}

// A code too long for an integer, or one no character has, reads as U+FFFD (EF BF BD), so a
// highlighter colours the token whole, and the lexer keeps the first such code, with the
// conversion's message or the range error, for the compiler to report.
TEST(ScriptLexer, OverlongCodesAreKeptForTheCompiler) {
  TfsParser p;
  p.LoadSource("'a' + #99999999999#66");
  EXPECT_EQ(p.ReadStringLiteral(), "'a'");
  EXPECT_TRUE(p.BadCode().Message.empty());
  p.MoveTo(7);
  EXPECT_EQ(p.ReadStringLiteral(), "'\xEF\xBF\xBD" "B'");
  EXPECT_EQ(p.BadCode().Position, 7);
  EXPECT_EQ(p.BadCode().Message, ErrorText([] { StrToInt("99999999999"); }));
  CStyle(p);
  p.LoadSource("\"x\\xFFFFFFFFFFFF\\x41\"");
  EXPECT_EQ(p.ReadStringLiteral(), "'x\xEF\xBF\xBD" "A'");
  EXPECT_EQ(p.BadCode().Position, 3);
  EXPECT_EQ(p.BadCode().Message, ErrorText([] { StrToInt("$FFFFFFFFFFFF"); }));
  // A new text starts without one; every code of a character gives it, a stray byte's the byte
  // held as texts hold it (its code's three bytes).
  p.LoadSource("\"\\x41\\xE9\\x4e2d\\x20000\"\"\\xDCFF\"");
  EXPECT_EQ(p.ReadStringLiteral(), "'A\xC3\xA9中\xF0\xA0\x80\x80\xED\xB3\xBF'");
  EXPECT_TRUE(p.BadCode().Message.empty());
  p.LoadSource("\"a\\xD800\\x110000\"");
  EXPECT_EQ(p.ReadStringLiteral(), "'a\xEF\xBF\xBD\xEF\xBF\xBD'");
  EXPECT_EQ(p.BadCode().Position, 3);
  EXPECT_EQ(p.BadCode().Message, "范围检查错误");
}

TEST(ScriptLexer, LineEndsUnderBasicSettings) {
  TfsParser p;
  Basic(p);
  p.LoadSource("x = 1 ' c\r\ny");
  EXPECT_EQ(p.ReadIdentToken(), "x");
  p.SkipBlanksAndComments();
  EXPECT_EQ(p.ReadPunctuation(), "=");
  EXPECT_EQ(p.ReadNumberLiteral(), "1");
  EXPECT_TRUE(p.ReadLineEnd());  // the comment stops before CR, so the line end is seen
  EXPECT_EQ(p.ReadIdentToken(), "y");
  EXPECT_FALSE(p.ReadLineEnd());

  // Bare line feeds are blanks: no visible line end.
  p.LoadSource("a\nb");
  EXPECT_EQ(p.ReadWordToken(), "a");
  EXPECT_FALSE(p.ReadLineEnd());

  // A comment opener on the very last character is none.
  p.LoadSource("x = 1 '");
  p.MoveTo(6);
  p.SkipBlanksAndComments();
  EXPECT_EQ(p.ReadPunctuation(), "'");

  // `a _` CR LF `b`: the continuation hides the line end.
  p.LoadSource("a _\r\nb");
  EXPECT_EQ(p.ReadWordToken(), "a");
  EXPECT_FALSE(p.ReadLineEnd());
  EXPECT_EQ(p.ReadWordToken(), "b");
}

// Where the next token begins, asked from a position without moving there: past blanks, comments
// and continuations, stopping at a line end where line ends count; the lexer stays where it was.
TEST(ScriptLexer, TokenStartFromLeavesTheLexerWhereItWas) {
  struct StartCase {
    const char* Source;
    std::function<void(TfsParser&)> Setup;
    int From;
    int Start;
  };
  const StartCase cases[] = {
      {"a   b", Pascal, 2, 5},
      {"a { x } (* y *) b", Pascal, 2, 17},
      {"a // c\n  b", Pascal, 2, 10},
      {"a /* x */ b", CStyle, 2, 11},
      {"a   ", Pascal, 2, 5},       // the end of the text
      {"a ' c\r\nb", Basic, 2, 6},  // the comment stops before CR, which is no blank here
      {"a _\r\n b", Basic, 2, 7},  // the continuation joins the lines
      {"a rem c\r\nb", Basic, 2, 8},
      {"a\r\n b", Pascal, 2, 5},   // line ends are blanks here
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.Source);
    TfsParser p;
    c.Setup(p);
    p.LoadSource(c.Source);
    EXPECT_EQ(p.ReadWordToken(), "a");
    const int position = p.Position(), tokenStart = p.TokenStart();
    EXPECT_EQ(p.TokenStartFrom(c.From), c.Start);
    EXPECT_EQ(p.Position(), position);
    EXPECT_EQ(p.TokenStart(), tokenStart);
    p.SkipBlanksAndComments();
    EXPECT_EQ(p.Position(), c.Start);
    EXPECT_EQ(p.TokenStart(), c.Start);
  }
}

// A run of blanks of any length ends at the first byte that is no blank (above 32, or a CR
// where line ends count), wherever it falls among the bytes the lexer takes together: runs of 0
// to 19 blanks of every kind, each ended by a letter, punctuation, a CR, a byte above 127 or
// the text's end, with bytes after the stop that a careless look at several bytes at once
// would take for the stop or let spill into it. The answer is counted here byte by byte.
TEST(ScriptLexer, BlankRunsEndAtTheirFirstOtherByte) {
  const std::string blanks = std::string(" \t\n\x01\x1f\x0c\x0e \x20\x00", 10);
  const std::string stops[] = {"x", "!", "\r", "\x80", "\xa1", "\xc3\xa9", "\xff", ""};
  const std::string after = "\xff\xa1\r\r\x0d\x00 abc\xe4\xb8\xad defgh";
  for (const bool basic : {false, true}) {
    for (int run = 0; run < 20; ++run) {
      for (const std::string& stop : stops) {
        std::string text = "a";
        for (int k = 0; k < run; ++k) text += blanks[static_cast<std::size_t>(k * 7 + run) % blanks.size()];
        text += stop;
        if (!stop.empty()) text += after;
        // The first byte from 2 on that is no blank, or the position after the text.
        int expected = 2;
        while (expected <= static_cast<int>(text.size())) {
          const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(expected) - 1]);
          if (c > 32 || (basic && c == '\r')) break;
          ++expected;
        }
        SCOPED_TRACE(testing::Message() << (basic ? "Basic" : "Pascal") << " run " << run << " stop " << stop.size());
        TfsParser p;
        if (basic) Basic(p);
        p.LoadSource(text);
        EXPECT_EQ(p.TokenStartFrom(2), expected);
        p.MoveTo(2);
        p.SkipBlanksAndComments();
        EXPECT_EQ(p.Position(), expected);
      }
    }
  }
}

TEST(ScriptLexer, KeywordsFollowTheCaseRule) {
  TfsParser p;
  p.Keywords()->Add("begin");
  p.Keywords()->Add("BEGIN");  // a duplicate ignoring case is ignored
  EXPECT_EQ(p.Keywords()->Count(), 1);
  p.LoadSource("BEGIN x");
  EXPECT_EQ(p.ReadIdentToken(), "");
  EXPECT_EQ(p.Position(), 6);  // after the word
  EXPECT_EQ(p.ReadIdentToken(), "x");
  p.SetCaseSensitive(true);
  EXPECT_TRUE(p.KeywordListed("begin"));
  EXPECT_FALSE(p.KeywordListed("BEGIN"));
  p.LoadSource("BEGIN");
  EXPECT_EQ(p.ReadIdentToken(), "BEGIN");
  // Defaults come back whole.
  p.RestoreDefaults();
  EXPECT_EQ(p.Keywords()->Count(), 0);
  EXPECT_FALSE(p.CaseSensitive());
  EXPECT_EQ(p.CommentBlock2().Open, "(*");
  EXPECT_EQ(p.CommentBlock2().Close, "*)");
  EXPECT_EQ(p.Text(), String("BEGIN") + '\0');  // the text stays
}

// A grammar's shared set answers as the plain keyword list would: case folded, whole words only,
// for sets small and large (the lookup table grows with the words).
TEST(ScriptLexer, SharedKeywordSetAnswersAsTheList) {
  std::vector<String> words = {"begin", "End", "IF", "then", "downto", "a", "xor"};
  for (int i = 0; i < 70; ++i) words.push_back("kw" + std::to_string(i * 7));
  const auto set = TfsKeywordSet::Make(words);
  struct Case {
    const char* Word;
    bool Listed;
  };
  const Case cases[] = {
      {"begin", true}, {"BEGIN", true}, {"bEgIn", true}, {"end", true}, {"if", true}, {"If", true},
      {"A", true}, {"KW0", true}, {"kw483", true}, {"Kw476", true}, {"kw1", false}, {"kw484", false},
      {"beginx", false}, {"begi", false}, {"", false}, {"b", false}, {"downtodownto", false},
      {"x_or", false}, {"then ", false}, {"endbegin", false},
  };
  TfsParser listed;
  for (const String& w : words) listed.Keywords()->Add(w);
  TfsParser shared;
  shared.SetSharedKeywords(set);
  for (const Case& c : cases) {
    EXPECT_EQ(set->ContainsAscii(c.Word), c.Listed) << c.Word;
    EXPECT_EQ(shared.KeywordListed(c.Word), c.Listed) << c.Word;
    EXPECT_EQ(listed.KeywordListed(c.Word), c.Listed) << c.Word;
  }
  // Every word of the set is found, however the table placed it.
  for (const String& w : words) EXPECT_TRUE(set->ContainsAscii(w)) << w;
  EXPECT_FALSE(TfsKeywordSet::Make({})->ContainsAscii("begin"));
}

TEST(ScriptLexer, PositionsAndLineColumns) {
  TfsParser p;
  p.LoadSource("ab\r\ncd");
  EXPECT_EQ(p.PositionToLineCol(), "1:1");
  EXPECT_EQ(p.PositionToLineCol(5), "2:1");  // c
  EXPECT_EQ(p.PositionToLineCol(4), "1:4");  // the line feed ends line 1
  EXPECT_EQ(p.PositionToLineCol(3), "1:3");  // the carriage return is a column of it
  EXPECT_EQ(p.LineColToPosition(2, 2), 6);
  EXPECT_EQ(p.LineColToPosition(1, 3), -1);
  EXPECT_EQ(p.LineColToPosition(1, 0), -1);

  // Columns count characters.
  p.LoadSource("x\n'中'x");
  p.MoveTo(3);
  EXPECT_EQ(p.ReadStringLiteral(), "'中'");
  EXPECT_EQ(p.ReadWordToken(), "x");
  EXPECT_EQ(p.PositionToLineCol(p.TokenStart()), "2:4");
  EXPECT_EQ(p.LineColToPosition(4, 2), p.TokenStart());
}

TEST(ScriptLexer, BracketedTextBalancesAndRespectsQuotes) {
  TfsParser p;
  p.LoadSource("<a<b>[c]\"x>\"'y]'>rest");
  p.MoveTo(2);
  EXPECT_EQ(p.ReadBracketedText(), "a<b>[c]\"x>\"'y]'");
  EXPECT_EQ(p.ReadPunctuation(), ">");
  p.LoadSource("<unclosed");
  p.MoveTo(2);
  EXPECT_EQ(p.ReadBracketedText(), "unclosed");
}

TEST(ScriptLexer, CommentBlocksFromTheirDefinitions) {
  TfsParser p;
  p.DefineCommentBlock1("\"<!--\", \"-->\"");
  EXPECT_EQ(p.CommentBlock1().Open, "<!--");
  EXPECT_EQ(p.CommentBlock1().Close, "-->");
  p.LoadSource("<!-- x --> y");
  EXPECT_EQ(p.ReadWordToken(), "y");
  p.DefineCommentBlock1("");
  p.LoadSource("{ x } y");
  EXPECT_EQ(p.ReadWordToken(), "");  // `{` is no comment any more
  p.DefineIdentChars("{x");
  p.LoadSource("{x");
  EXPECT_EQ(p.ReadWordToken(), "{x");
}

// Lexers made from another's settings share them until one changes a setting: each change is
// that lexer's alone, whichever lexer makes it, and reads as it says (the comment the text holds,
// the quote, the hexadecimal prefix, the continuation).
TEST(ScriptLexer, CopiedSettingsChangeOnlyWhereChanged) {
  struct Case {
    const char* What;
    std::function<void(TfsParser&)> Change;
    const char* Source;
    Read How;
    String Changed;    // what the changed lexer reads
    String Unchanged;  // what the others read, with the source's settings
  };
  const Case cases[] = {
      {"line comment", [](TfsParser& p) { p.SetCommentLine1("--"); }, "-- x\r\ny", Read::Word, "y", ""},
      {"second line comment", [](TfsParser& p) { p.SetCommentLine2("#"); }, "# x\r\ny", Read::Word, "y", ""},
      {"block comment", [](TfsParser& p) { p.DefineCommentBlock1("/*,*/"); }, "/* x */ y", Read::Word, "y", ""},
      {"second block comment", [](TfsParser& p) { p.DefineCommentBlock2("<%,%>"); }, "<% x %> y", Read::Word, "y", ""},
      {"no block comment", [](TfsParser& p) { p.DefineCommentBlock1(""); }, "{ x } y", Read::Word, "", "y"},
      {"quote", [](TfsParser& p) { p.SetStringQuotes("\""); }, "\"ab\"", Read::String, "'ab'", ""},
      {"hexadecimal prefix", [](TfsParser& p) { p.SetHexSequence("0x"); }, "0x1F", Read::Number, "$1F", "0"},
      {"hexadecimal prefix of digits", [](TfsParser& p) { p.SetHexSequence("0"); }, "0123", Read::Number, "$123", "0123"},
      {"continuation", [](TfsParser& p) { p.SetSkipChar("_"); p.SetSkipEOL(false); }, "_\r\ny", Read::Word, "y", "_"},
      // A setting taken from the lexer's own texts while they are shared.
      {"own text", [](TfsParser& p) { p.SetCommentLine1(p.CommentBlock2().Open); }, "(* x\r\ny", Read::Word, "y", ""},
      {"own definition", [](TfsParser& p) { p.DefineCommentBlock1(p.CommentBlock2().Definition); }, "(* x *) y", Read::Word, "y", "y"},
  };
  auto read = [](TfsParser& p, const char* Source, Read How) {
    p.LoadSource(Source);
    return ReadOne(p, How);
  };
  for (const Case& c : cases) {
    TfsParser source;
    TfsParser copy(source, nullptr);
    TfsParser second(copy, nullptr);
    c.Change(copy);
    EXPECT_EQ(read(copy, c.Source, c.How), c.Changed) << c.What;
    EXPECT_EQ(read(source, c.Source, c.How), c.Unchanged) << c.What;
    EXPECT_EQ(read(second, c.Source, c.How), c.Unchanged) << c.What;
    // The other way round: the source changed, its copies keep what they were given.
    TfsParser before(source, nullptr);
    c.Change(source);
    EXPECT_EQ(read(source, c.Source, c.How), c.Changed) << c.What;
    EXPECT_EQ(read(before, c.Source, c.How), c.Unchanged) << c.What;
    // Copied again, the change comes along.
    TfsParser after(source, nullptr);
    EXPECT_EQ(read(after, c.Source, c.How), c.Changed) << c.What;
    after.RestoreDefaults();
    EXPECT_EQ(read(source, c.Source, c.How), c.Changed) << c.What;
  }
}

// The one punctuation character a token, a list's separator and a grammar's first sets read is
// what the C library calls punctuation in its own locale: every printable ASCII character but
// letters, digits and the blank; no control character and no byte of a multi-byte character.
TEST(ScriptLexer, PunctuationIsTheCLibrarysPunctuation) {
  TfsParser p;
  for (int c = 1; c < 256; ++c) {
    const String text(1, static_cast<char>(c));
    p.LoadSource(text + "1");
    const bool punct = c < 128 && std::ispunct(c) != 0;
    EXPECT_EQ(p.ReadPunctuation(), punct ? text : String()) << "byte " << c;
    EXPECT_EQ(p.Position(), punct ? 2 : 1) << "byte " << c;
  }
}
