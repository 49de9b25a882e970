// The front end answers for grammar items the next token cannot begin instead of trying them.
// That may change nothing a parse tells: accepted or not, the intermediate program, the error
// and its position, the furthest token of a "语法错误", the nesting limit. Checked on
// error tables in the four languages and by parsing broken variants of the language check
// programs both ways.
#include "ScriptTestUtil.h"
#include "script/fs_iilparser.h"
#include "script/fs_iparser.h"
#include "script/fs_iscript.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/UserTexts.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace {

struct TOutcome {
  bool Ok = false;
  String Error;
  String Pos;
  String Program;  // every element with its raw attributes

  bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& O, std::ostream* Os) {
  *Os << (O.Ok ? "accepted" : "rejected") << " '" << O.Error << "' at '" << O.Pos << "'";
}

void RenderInto(const TfsXMLItem* Item, String& Out) {
  Out += '<';
  Out += Item->Name();
  Out += ' ';
  Out += Item->Text();
  Out += '>';
  for (int i = 0; i < Item->Count(); ++i) RenderInto(Item->Items(i), Out);
  Out += "</>";
}

// With SkipBlanks off the matcher answers for no item (each reader would see another token),
// but still goes straight through the rules that only stand for another item.
TOutcome ParseSkipping(const String& Language, const String& Source, bool Skipping, bool SkipBlanks = true) {
  TScopeExit restore([saved = TfsILParser::FirstTokenSkipping()] { TfsILParser::SetFirstTokenSkipping(saved); });
  TfsILParser::SetFirstTokenSkipping(Skipping);
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.LoadGrammar(Language);
  parser.Lexer()->SetSkipBlanks(SkipBlanks);
  TOutcome r;
  try {
    r.Ok = parser.SourceToIL(Source);
  } catch (const Exception& e) {
    r.Error = "raised " + e.Message();
    return r;
  }
  r.Error = script.CompileError();
  r.Pos = script.CompileErrorPos();
  if (r.Ok) RenderInto(parser.ILDoc()->Root(), r.Program);
  return r;
}

const char* const kCheckPrograms[] = {"arithmetic", "arrays",     "branches", "exceptions", "logic",
                                      "loops",      "nested",     "references", "routines", "strings"};

}  // namespace

TEST(ScriptFirstTokens, SyntaxErrorsInEveryLanguage) {
  struct Case {
    const char* Language;
    const char* Source;
    const char* Error;
    const char* Pos;
  };
  // Errors found after alternatives the next token could not begin, reserved words where a
  // name belongs (the furthest token is then the word's end), text no rule takes, and an
  // operator without its operand (where the operand was looked for).
  const Case cases[] = {
      {"PascalScript", "begin x := 1 + ; end.", "语法错误", "1:16"},
      {"PascalScript", "begin for i := 1 to do x := 1; end.", "Expression expected", "1:21"},
      {"PascalScript", "var begin: Integer; begin end.", "Identifier expected", "1:5"},
      {"PascalScript", "begin x := (1 + 2]; end.", "')' expected", "1:18"},
      {"PascalScript", "begin while x do until; end.", "';' expected", "1:18"},
      {"PascalScript", "begin x := not ; end.", "Expression expected", "1:16"},
      {"PascalScript", "procedure P(var : Integer); begin end; begin end.", "Identifier expected", "1:17"},
      // Reserved words no rule names, in any case, over ASCII text and over text that is not.
      {"PascalScript", "var GoTo: Integer; begin end.", "Identifier expected", "1:5"},
      {"PascalScript", "var s: String; label: Integer; begin s := '\xC3\xA4' end.", "'BEGIN' expected", "1:16"},
      // Keywords and names written in capitals, found ignoring case where the language does.
      {"PascalScript", "VAR x: Integer; BEGIN x := 1 + ; END.", "语法错误", "1:32"},
      {"PascalScript", "BeGiN X := NOT ; eNd.", "Expression expected", "1:16"},
      {"BasicScript", "X = 1 +\r\nY = 2", "语法错误", "1:8"},
      {"C++Script", "{ x = 1 + ; }", "语法错误", "1:11"},
      {"C++Script", "{ while (x) { y = 1; } z = ; }", "Expression expected", "1:28"},
      {"C++Script", "int while; { }", "'{' expected", "1:1"},
      {"C++Script", "{ x = (1 + 2; }", "')' expected", "1:13"},
      {"C++Script", "{ switch (x) { case : } }", "Expression expected", "1:21"},
      {"BasicScript", "x = 1 +\r\ny = 2", "语法错误", "1:8"},
      {"BasicScript", "If x Then\r\n  y = 1\r\n", "'END' expected", "3:1"},
      {"BasicScript", "Dim Next\r\n", "Identifier expected", "1:5"},
      {"BasicScript", "x = (1 + 2\r\n", "')' expected", "1:11"},
      {"JScript", "x = 1 + ;", "语法错误", "1:9"},
      {"JScript", "var while;", "Identifier expected", "1:5"},
      {"JScript", "function f(a, while) { }", "Identifier expected", "1:15"},
      {"JScript", "while (x) { if }", "'(' expected", "1:16"},
      {"BasicScript", "Sub P(a, Next)\r\nEnd Sub", "Identifier expected", "1:10"},
      {"JScript", "if (x) { y = 1; ", "'}' expected", "1:17"},
      {"JScript", "x = [1, 2;", "']' expected", "1:10"},
      // A case label missing before its comma, after a statement: refused at the comma, not
      // where the statement that holds the list began.
      {"PascalScript", "begin\r\n\r\ncase x of\r\n     , 1: y := 1;\r\nend;\r\nend.", "Expression expected", "4:6"},
      {"C++Script", "{\r\n\r\nswitch (x) {\r\ncase , 1: y = 1;\r\n}\r\n}", "Expression expected", "4:6"},
      {"BasicScript", "y = 0\r\n\r\nSelect Case x\r\nCase , 1:\r\n  y = 1\r\nEnd Select\r\n", "语法错误", "4:6"},
      {"JScript", "{\r\n\r\nswitch (x) {\r\ncase , 1: y = 1;\r\n}\r\n}", "Expression expected", "4:6"},
      // A call is an assignment's designator first: the call's arguments, matched for the
      // assignment that then fails, stand for the call, and what comes after is refused where
      // it stands.
      {"PascalScript", "begin F(1, G(2)) x; end.", "';' expected", "1:18"},
      {"PascalScript", "begin F(1, G(2)); x := ; end.", "Expression expected", "1:24"},
      {"C++Script", "{ F(1, G(2)) x; }", "';' expected", "1:14"},
      {"C++Script", "{ F(1, G(2)); x = ; }", "Expression expected", "1:19"},
      {"BasicScript", "F(1, G(2)) x\r\n", "End of line expected", "1:12"},
      {"JScript", "F(1, G(2)); x = ;", "Expression expected", "1:17"},
      // A C++Script statement that begins with a name is a declaration only when another name
      // follows it: refused after the name, it is an assignment or a call, and what fails
      // there is refused where it stands.
      {"C++Script", "{ x 1; }", "';' expected", "1:5"},
      {"C++Script", "{ int x = 1; x += ; }", "Expression expected", "1:19"},
      {"C++Script", "{ x = 1; y ( ; }", "')' expected", "1:14"},
      {"C++Script", "{ int x, ; }", "Identifier expected", "1:10"},
  };
  for (const Case& c : cases) {
    TOutcome r = ParseSkipping(c.Language, c.Source, true);
    EXPECT_FALSE(r.Ok) << c.Language << ": " << c.Source;
    EXPECT_EQ(r.Error, c.Error) << c.Language << ": " << c.Source;
    EXPECT_EQ(r.Pos, c.Pos) << c.Language << ": " << c.Source;
    EXPECT_EQ(ParseSkipping(c.Language, c.Source, false), r) << c.Language << ": " << c.Source;
  }
}

TEST(ScriptFirstTokens, BrokenProgramsParseAlikeBothWays) {
  // Every program of the language checks, cut short after each byte and with a byte left out:
  // each variant stops the parse somewhere else, in the middle of some rule.
  int differing = 0;
  for (const TLanguage& l : kLanguages)
    for (const char* name : kCheckPrograms) {
      const String text = ProgramText(name, l.Extension);
      std::vector<String> variants{text};
      for (std::size_t n = 1; n < text.size(); ++n) {
        variants.push_back(text.substr(0, n));
        if (n % 2 == 0) variants.push_back(text.substr(0, n - 1) + text.substr(n));
      }
      for (const String& source : variants) {
        TOutcome with = ParseSkipping(l.Name, source, true);
        TOutcome without = ParseSkipping(l.Name, source, false);
        if (with == without) continue;
        if (++differing <= 5)
          ADD_FAILURE() << l.Name << " " << name << ": '" << source << "' gives " << with.Error << " at " << with.Pos
                        << " instead of " << without.Error << " at " << without.Pos;
      }
    }
  EXPECT_EQ(differing, 0);
  // The complete programs compile (so the variants above start from sound text).
  for (const TLanguage& l : kLanguages)
    for (const char* name : kCheckPrograms) EXPECT_TRUE(ParseSkipping(l.Name, ProgramText(name, l.Extension), true).Ok) << name;
}

TEST(ScriptFirstTokens, ExpressionsParseAlikeBothWays) {
  // An expression's chain of operator levels is walked in one loop: sound and broken
  // expressions in each language, with operators of every level, brackets, calls, indexes and
  // unary operators, give the same program, error and position as the levels tried one inside
  // another.
  struct TFrame {
    const char* Language;
    const char* Before;
    const char* After;
  };
  const TFrame frames[] = {{"PascalScript", "begin\r\n  y := 0;\r\n  x := ", ";\r\nend."},
                           {"C++Script", "{\r\n  y = 0;\r\n  x = ", ";\r\n}"},
                           {"BasicScript", "y = 0\r\nx = ", "\r\n"},
                           {"JScript", "y = 0;\r\nx = ", ";\r\n"}};
  // Written with the PascalScript operators; each language's own replace them below.
  const char* const shared[] = {
      "1", "1 + 2 * 3 - 4 / 5", "a < b + c * d", "(a + b) * (c - d)", "F(a + 1, b * 2) + G(c)",
      "1 + 2 + 3 + 4 * 5 * 6 < 7", "((((1))))", "-a * b", "a[1 + 2] - b[c * (d + e)]", "a = b", "a <> b", "a >= b + 1",
      "a <= b", "a > b", "a and b or c", "not a and b", "a mod b", "a div b",
      // broken
      "1 +", "1 + * 2", "(1 + 2", "1 + (2 *)", "a <", "a < > b", "-", "1 * -", "a and", "a or b and", "((1 + 2) * (3 -))",
      "F(1, 2 +)", "a[1 +]", "1 + 2 3", "not", "1 < 2 <", "x + y * z -", "(((1))) +", "1 2", "()", "(", ")", "+", "*",
      "a +\r\n", "F(1,", "F(1 + , 2)", "a[", "a[1", "(a", "a and not", "1 + 2)", "a or", "a = = b", "[1, 2", "1 + [",
  };
  struct TSwap {
    const char* Pascal;
    const char* Other[3];  // C++Script, BasicScript, JScript
  };
  const TSwap swaps[] = {{"<>", {"!=", "<>", "!="}}, {" and ", {" && ", " And ", " && "}}, {" or ", {" || ", " Or ", " || "}},
                         {"not ", {"!", "Not ", "!"}},    {" mod ", {" % ", " Mod ", " % "}}, {" div ", {" / ", " \\ ", " / "}},
                         {" = ", {" == ", " = ", " == "}}};
  // Operators of one language only.
  const char* const own[4][6] = {
      {"a xor b shl 2 shr 1", "x in [1, 2]", "a is b", "a shl", "x in", "@F"},
      {"a ^ b << 2 >> 1", "a << ", "new", "a && b || !c ^ d", "a &&", "a ||"},
      {"a & b", "a Xor b And c", "a & ", "a Mod", "a \\", "New"},
      {"a ^ b << 2 >> 1", "[1, 2, ]", "[1, , 2]", "a << ", "!", "new X"},
  };
  int differing = 0;
  for (int l = 0; l < 4; ++l) {
    std::vector<String> expressions;
    for (const char* e : shared) {
      String text = e;
      if (l > 0)
        for (const TSwap& s : swaps)
          for (std::size_t at = text.find(s.Pascal); at != String::npos; at = text.find(s.Pascal, at + std::strlen(s.Other[l - 1])))
            text.replace(at, std::strlen(s.Pascal), s.Other[l - 1]);
      expressions.push_back(text);
    }
    for (const char* e : own[l]) expressions.push_back(e);
    for (const String& e : expressions) {
      const String source = String(frames[l].Before) + e + frames[l].After;
      const TOutcome with = ParseSkipping(frames[l].Language, source, true);
      const TOutcome without = ParseSkipping(frames[l].Language, source, false);
      if (with != without && ++differing <= 10)
        ADD_FAILURE() << frames[l].Language << ": '" << e << "' gives " << with.Error << " at " << with.Pos << " instead of "
                      << without.Error << " at " << without.Pos;
    }
  }
  EXPECT_EQ(differing, 0);
  // Worked out by hand: where the missing operand, bracket or operator was looked for.
  struct TCase {
    int Frame;
    const char* Expression;
    const char* Error;
    const char* Pos;
  };
  const TCase cases[] = {
      {0, "1 + * 2", "语法错误", "3:12"},
      {0, "(1 + 2", "')' expected", "3:14"},
      {0, "a or b and", "语法错误", "3:18"},
      {1, "a || b &&", "Expression expected", "3:16"},
      {2, "a And", "Expression expected", "2:10"},
  };
  for (const TCase& c : cases) {
    const String source = String(frames[c.Frame].Before) + c.Expression + frames[c.Frame].After;
    const TOutcome with = ParseSkipping(frames[c.Frame].Language, source, true);
    EXPECT_FALSE(with.Ok) << c.Expression;
    EXPECT_EQ(with.Error, c.Error) << c.Expression;
    EXPECT_EQ(with.Pos, c.Pos) << c.Expression;
  }
}

TEST(ScriptFirstTokens, OperatorChainsOfATestGrammarParseAlikeBothWays) {
  // Levels with items before and after their operand, an operand reference with an error of
  // its own, a loop that drops its last iteration's error, an operand that records one and
  // goes on, and a chain longer than the walk keeps: every way a level may be entered and left.
  RegisterGrammar("@tChain",
                  "<?xml version=\"1.0\"?><language text=\"@tChain\"><parser><keywords><stop/></keywords>"
                  "<errors><err1 text=\"Name expected\"/><err2 text=\"Value expected\"/></errors></parser><types/><empty/>"
                  "<program><loop><stmt/></loop></program>"
                  "<stmt><ident add=\"name\"/><char text=\"=\"/><e0 err=\"err2\"/><char text=\";\" err=\"err1\"/></stmt>"
                  "<e0 node=\"expr\"><e1/><optionalloop><char text=\"|\" add=\"op\"/><e1 err=\"err2\"/></optionalloop></e0>"
                  "<e1><empty add=\"op\" addtext=\"(\"/><e2/><optionalloop skip=\"1\"><char text=\"&amp;\" add=\"op\"/><e2/></optionalloop>"
                  "<empty add=\"op\" addtext=\")\"/></e1>"
                  "<e2><optional><char text=\"-\" add=\"op\"/></optional><e3/><optionalloop><char text=\"+\" add=\"op\"/><e3 err=\"err2\"/></optionalloop></e2>"
                  "<e3><e4/><optionalloop><char text=\"*\" add=\"op\"/><e4/></optionalloop></e3>"
                  "<e4><e5/><optionalloop><char text=\"^\" add=\"op\"/><e5/></optionalloop></e4>"
                  "<e5><e6/><optionalloop><sequence><char text=\"%\"/><char text=\"%\" skip=\"0\" add=\"op\" err=\"err1\" term=\"1\"/></sequence>"
                  "<e6/></optionalloop></e5>"
                  "<e6><f/><optionalloop><char text=\"~\" add=\"op\"/><f/></optionalloop></e6>"
                  "<f><switch><number add=\"n\"/><sequence><ident add=\"v\"/><optional><char text=\"[\"/>"
                  "<loop text=\",\"><e0/></loop><char text=\"]\" err=\"err2\"/></optional></sequence>"
                  "<sequence><char text=\"(\"/><e0 err=\"err2\"/><char text=\")\" err=\"err2\"/></sequence>"
                  "<sequence><ident text=\"stop\" term=\"1\" err=\"err1\"/></sequence></switch></f>"
                  "</language>");
  const char* const sources[] = {
      "a = 1;", "a = 1 | 2 & 3 + 4 * 5 ^ 6 %% 7 ~ 8;", "a = 8 ~ 7 %% 6 ^ 5 * 4 + 3 & 2 | 1;",
      // An operator that records an error where it fails, dropped by its loop after a second
      // iteration, kept pending after the first.
      "a = 1 %% 2;", "a = 1 %% 2 %% 3;", "a = 1 % 2;", "a = 1 %% 2 % 3;", "a = (1 %% 2 %) + 3;", "a = 1 % 2; b = 3 %% 4 %", "a = -1 + -2 & -(3 | 4);",
      "a = b[1, 2 + 3] * (c | d);", "a = 1 +;", "a = 1 | ;", "a = (1 & 2;", "a = b[1, ];", "a = b[1 2];", "a = 1 & & 2;",
      "a = 1 ~ ;", "a = (((((1 + 2) * 3) ^ 4) %% 5) ~ 6);", "a = 1 2;", "a = ;", "a = - ;", "a = 1 + 2 *;", "a = x; b = 1 |",
      "a = 1 & stop;", "a = stop;", "a = 1 + stop * 2;", "a = (1 ~ (2 %% (3 ^ (4 * (5 + (6 & (7 | 8)))))));",
  };
  for (const char* s : sources) EXPECT_EQ(ParseSkipping("@tChain", s, true), ParseSkipping("@tChain", s, false)) << s;
  // Nesting: the limit is reached at the same point whether the levels are walked or tried.
  OnANormalBuildsStack([] {
    for (int depth = 1; depth <= 3000; depth = depth < 50 ? depth + 1 : depth * 5 / 4) {
      const String s = "a = " + String(static_cast<std::size_t>(depth), '(') + "1" + String(static_cast<std::size_t>(depth), ')') + ";";
      EXPECT_EQ(ParseSkipping("@tChain", s, true), ParseSkipping("@tChain", s, false)) << depth;
      const String cut = "a = " + String(static_cast<std::size_t>(depth), '(') + "1 +";
      EXPECT_EQ(ParseSkipping("@tChain", cut, true), ParseSkipping("@tChain", cut, false)) << depth;
    }
  });
}

TEST(ScriptFirstTokens, TestGrammarsParseAlikeBothWays) {
  // Items the sets cannot tell (a line end, a `<...>` reference, a character read without
  // skipping), output written before a token fails, a pending error, and a trial nested past
  // the limit.
  RegisterGrammar("@tFirst",
                  "<?xml version=\"1.0\"?><language text=\"@tFirst\"><parser><skipeol text=\"0\"/><keywords><stop/></keywords>"
                  "<errors><err1 text=\"Name expected\"/><err2 text=\"Value expected\"/></errors></parser><types/><empty/>"
                  "<program><loop><stmt/></loop></program>"
                  "<stmt><switch><sequence><empty add=\"mark\"/><char text=\"!\"/></sequence>"
                  "<sequence node=\"wrap\"><char text=\"?\"/></sequence>"
                  "<sequence><ident add=\"name\"/><optional><char text=\":\"/><char text=\"=\" skip=\"0\"/><value err=\"err2\"/></optional></sequence>"
                  "<sequence><char text=\"&#60;\"/><frstring/><char text=\"&#62;\"/></sequence>"
                  "<eol/></switch></stmt>"
                  "<value><switch><number add=\"n\"/><string add=\"s\"/><deep/><paren/></switch></value>"
                  "<deep><d1/></deep><d1><d2/></d1><d2><d3/></d2><d3><d4/></d3><d4><d5/></d4><d5><d6/></d5><d6><char text=\"!\"/></d6>"
                  "<paren><char text=\"(\"/><value/><char text=\")\" err=\"err2\"/></paren>"
                  "</language>");
  const char* const sources[] = {
      "a := 1\r\nb := 'x'",  "a := \r\n",    "!", "?", "a !", "a := (1)", "a := ((2)\r\n", "<T.\"f\">", "stop",
      "a := stop",           "a\r\n\r\n b", "",  "a :=", "a := ( ( ( (", "a := (((((((((((((((((((((1)))))))))))))))))))))",
  };
  for (const char* s : sources) EXPECT_EQ(ParseSkipping("@tFirst", s, true), ParseSkipping("@tFirst", s, false)) << s;
  // A switch whose leading alternatives a token lies outside of is passed over at once: words,
  // punctuation, numbers, strings and names before an alternative that writes before it fails,
  // one that matches nothing, one that records an error, and one reached only after others
  // were tried. Where the matching
  // looked furthest (a reserved word where a name was looked for ends at the word's end) and a
  // pending error decide where a broken statement is refused.
  RegisterGrammar("@tSwitch",
                  "<?xml version=\"1.0\"?><language text=\"@tSwitch\"><parser><keywords><go/><stop/></keywords>"
                  "<errors><err1 text=\"Value expected\"/></errors></parser><types/><empty/>"
                  "<program><loop><stmt/></loop></program>"
                  "<stmt><switch><sequence><keyword text=\"go\"/><char text=\";\"/></sequence>"
                  "<sequence><char text=\"+\"/><number add=\"n\"/></sequence>"
                  "<sequence><ident add=\"name\"/><char text=\"=\"/><value/></sequence>"
                  "<sequence><string add=\"s\"/><char text=\";\"/></sequence>"
                  "<sequence><char text=\"#\"/><value/></sequence>"
                  "<sequence><empty add=\"mark\"/><char text=\"!\"/></sequence>"
                  "<optional><char text=\".\"/></optional></switch></stmt>"
                  "<value><switch><number add=\"n\"/><string add=\"s\"/><keyword text=\"go\"/><ident add=\"v\"/>"
                  "<char text=\"{\" err=\"err1\"/>"
                  "<sequence><char text=\"(\"/><value/><char text=\")\" err=\"err1\"/></sequence></switch></value>"
                  "</language>");
  {
    // Text no statement takes is refused where the name's reader stopped: after the word.
    const TOutcome r = ParseSkipping("@tSwitch", "stop", true);
    EXPECT_EQ(r.Error, "语法错误");
    EXPECT_EQ(r.Pos, "1:5");
    const TOutcome after = ParseSkipping("@tSwitch", "go;\r\n  stop x", true);
    EXPECT_EQ(after.Error, "语法错误");
    EXPECT_EQ(after.Pos, "2:7");
  }
  const char* const switchSources[] = {
      "go; +1 x = 2 'a'; # 3 .", "x = (((1)))", "x = ((1)", "x = stop", "stop", "x = (", "+", "+ x", "#", "# stop",
      "# {", "{", "!", "go", "go go;", "x =", "'a'", "x = 'b' !", "# (go", "# (x y", "x = ( stop )", "", ". x = 1",
  };
  for (const char* s : switchSources) EXPECT_EQ(ParseSkipping("@tSwitch", s, true), ParseSkipping("@tSwitch", s, false)) << s;
  // Rules that only stand for one another round a ring, behind a chain and straight from the
  // program: the matching nests without end, and stops at the limit where it began.
  RegisterGrammar("@tRing",
                  "<?xml version=\"1.0\"?><language text=\"@tRing\"><parser/><types/><empty/>"
                  "<program><switch><sequence><char text=\"!\"/><a/></sequence><b/></switch></program>"
                  "<a><b/></a><b><c/></b><c><a/></c></language>");
  RegisterGrammar("@tSelf",
                  "<?xml version=\"1.0\"?><language text=\"@tSelf\"><parser/><types/><empty/>"
                  "<program><program/></program></language>");
  for (const char* language : {"@tRing", "@tSelf"})
    for (const char* s : {"", "!", "x"})
      for (bool skipBlanks : {true, false}) {
        const TOutcome with = ParseSkipping(language, s, true, skipBlanks);
        EXPECT_EQ(with, ParseSkipping(language, s, false, skipBlanks)) << language << " '" << s << "'";
        EXPECT_EQ(with.Error, SScriptNestedTooDeep) << language << " '" << s << "'";
        // Where the ring was entered: after the `!` when the program reads one first.
        const bool afterMark = s[0] == '!' && String(language) == "@tRing";
        EXPECT_EQ(with.Pos, afterMark ? "1:2" : "1:1") << language << " '" << s << "'";
      }
  // Nesting: the limit is reached at the same point whether the trials are made or not.
  // Each bracket nests five items (the limit lies near MaxNesting / 5 brackets); the trial of
  // `deep` inside the last one nests further.
  // The limit is reckoned for the default stack: under the sanitizers the stack would end first.
  OnANormalBuildsStack([] {
    for (int depth = TfsILParser::MaxNesting / 5 - 40; depth <= TfsILParser::MaxNesting / 5 + 40; ++depth) {
      String s = "a := " + String(static_cast<std::size_t>(depth), '(') + "1";
      TOutcome with = ParseSkipping("@tFirst", s, true);
      EXPECT_EQ(with, ParseSkipping("@tFirst", s, false)) << depth;
    }
  });
}
