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
