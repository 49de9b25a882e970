// The front end: the PascalScript grammar's intermediate programs and syntax errors, the
// grammar mechanics on small test grammars, units, the language directive and the limits.
#include "ScriptTestUtil.h"
#include "script/fs_igrammar.h"
#include "script/fs_iilparser.h"
#include "script/fs_iparser.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/XmlTree.h"

#include <pthread.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include <vector>

namespace {

// An element as a compact text: name, ":text" when it has one ("=text" for an expression
// written as its literal alone), "@unit" for a `uses`, then its children in brackets. `types`
// elements are left out.
String Render(const TfsXMLItem* Item) {
  String s = Item->Name();
  if (String t = Item->Prop("text"); !t.empty()) s += (Item->Prop("lit") == "1" ? "=" : ":") + t;
  if (String u = Item->Prop("unit"); !u.empty()) s += "@" + u;
  String kids;
  for (int i = 0; i < Item->Count(); ++i) {
    if (SameText(Item->Items(i)->Name(), "types")) continue;
    if (!kids.empty()) kids += " ";
    kids += Render(Item->Items(i));
  }
  if (!kids.empty()) s += "[" + kids + "]";
  return s;
}

struct TResult {
  bool Ok = false;
  String Program;  // the children of `program`, rendered
  String Error;
  String Pos;
  String Unit;
};

TResult Compile(TfsScript& Script, const String& Source, const String& Language = "PascalScript") {
  TfsILParser parser(&Script);
  parser.LoadGrammar(Language);
  TResult r;
  r.Ok = parser.SourceToIL(Source);
  r.Error = Script.CompileError();
  r.Pos = Script.CompileErrorPos();
  r.Unit = Script.CompileErrorUnit();
  if (r.Ok) {
    String rendered = Render(parser.ILDoc()->Root());
    // "program[...]" without the wrapper
    r.Program = rendered.size() > 8 ? rendered.substr(8, rendered.size() - 9) : String();
  }
  return r;
}

TResult Compile(const String& Source, const String& Language = "PascalScript") {
  TfsScript script(nullptr);
  return Compile(script, Source, Language);
}

// A test grammar: the rules given, a `parser` with the settings given and one error text.
void RegisterTestGrammar(const String& Name, const String& Rules, const String& Settings = String()) {
  RegisterGrammar(Name, "<?xml version=\"1.0\"?><language text=\"" + Name + "\"><parser>" + Settings +
                            "<errors><err1 text=\"Name expected\"/></errors></parser><types/><empty/>" + Rules +
                            "</language>");
}

// A source compiled by a test grammar: the program it gives (its elements as Compile writes
// them), or nullptr where it is refused, with the error and where the error is told.
struct TGrammarCase {
  const char* Grammar;
  const char* Source;
  const char* Program;
  const char* Error;
  const char* Pos;
};

template <std::size_t N>
void ExpectGrammarCases(const TGrammarCase (&Cases)[N]) {
  for (const TGrammarCase& c : Cases) {
    TResult r = Compile(c.Source, c.Grammar);
    if (!c.Program) {
      EXPECT_FALSE(r.Ok) << c.Grammar << " " << c.Source;
      EXPECT_EQ(r.Error, c.Error) << c.Grammar << " " << c.Source;
      EXPECT_EQ(r.Pos, c.Pos) << c.Grammar << " " << c.Source;
      continue;
    }
    EXPECT_TRUE(r.Ok) << c.Grammar << " " << c.Source << ": " << r.Error << " at " << r.Pos;
    EXPECT_EQ(r.Program, c.Program) << c.Grammar << " " << c.Source;
    EXPECT_EQ(r.Error, "") << c.Grammar << " " << c.Source;
  }
}

}  // namespace

// ---------------------------------------------------------------- PascalScript

TEST(ScriptFrontEnd, PascalScriptPrograms) {
  struct Case {
    const char* Source;
    const char* Program;
  };
  const Case cases[] = {
      {"begin a[i+1].Caption := 'x'; end.",
       "compoundstmt[assignstmt[dsgn[node:a node:[ expr[dsgn:i op:+ number:1] node:Caption] expr='x']]"},
      {"begin end. x := 1", "compoundstmt"},  // the grammar ignores what follows the final `.`
      {"begin ; ; end.", "compoundstmt"},
      {"begin case x of 1, 3..5: s1; 2: s2; else s3 end end.",
       "compoundstmt[casestmt[expr:x "
       "caseselector[set[expr=1 expr=3 range:. expr=5] callstmt[dsgn:s1]] "
       "caseselector[set[expr=2] callstmt[dsgn:s2]] callstmt[dsgn:s3]]]"},
      {"begin s := 'a'#9'b' end.", "compoundstmt[assignstmt[dsgn:s expr='a\tb']]"},
      {"begin x := $1F end.", "compoundstmt[assignstmt[dsgn:x expr=$1F]]"},
      {"procedure P(var a: Integer; b: String = 'x'); begin end; begin end.",
       "procedure[name:P parameters[varparams var[ident:a type:Integer] var[ident:b type:String init[expr='x']]] "
       "compoundstmt] compoundstmt"},
      {"function F(const a: Integer): String; begin Result := a end; begin end.",
       "function[name:F parameters[var[ident:a type:Integer]] type:String compoundstmt[assignstmt[dsgn:Result "
       "expr:a]]] compoundstmt"},
      {"begin x := @Proc end.", "compoundstmt[assignstmt[dsgn:x expr[dsgn[addr:@ node:Proc]]]]"},
      {"begin x := <Table.\"Field\"> end.",
       "compoundstmt[assignstmt[dsgn:x expr[dsgn[node:Get expr[string:'Table.\"Field\"']]]]]"},
      {"var a, b: array[0..2] of Integer = 0; begin end.",
       "var[ident:a ident:b array[dim[expr=0 expr=2]] type:Integer init[expr=0]] compoundstmt"},
      {"var a: array[5] of Integer; begin end.", "var[ident:a array[dim[expr=5]] type:Integer] compoundstmt"},
      // Each section ends where a name fails to start another declaration.
      {"var a, b: Integer; c: String; const k = 1; m = 2; begin end.",
       "var[ident:a ident:b type:Integer] var[ident:c type:String] const[ident:k expr=1] "
       "const[ident:m expr=2] compoundstmt"},
      {"const c = 1; var v: array of String; begin end.",
       "const[ident:c expr=1] var[ident:v array type:String] compoundstmt"},
      {"begin x := not a <> -b >= (c) end.",
       "compoundstmt[assignstmt[dsgn:x expr[op:not dsgn:a op:<> op:unminus dsgn:b op:>= "
       "op:( expr:c op:)]]]"},
      {"begin x := a div b mod c and d shl 1 or e xor f in [1..2] end.",
       "compoundstmt[assignstmt[dsgn:x expr[dsgn:a op:div dsgn:b op:mod dsgn:c op:and "
       "dsgn:d op:shl number:1 op:or dsgn:e op:xor dsgn:f op:in set[expr=1 range:. "
       "expr=2]]]]"},
      {"begin for i := 1 downto 0 do x := i; while a do ; repeat until b; try finally end; with a, b do c end.",
       "compoundstmt[forstmt[ident:i expr=1 downto:downto expr=0 assignstmt[dsgn:x "
       "expr:i]] whilestmt[expr:a] repeatstmt[expr:b] trystmt[finallystmt] "
       "with[dsgn:a dsgn:b callstmt[dsgn:c]]]"},
      {"begin if a then break else begin continue; exit end; try x except y end end.",
       "compoundstmt[ifstmt[expr:a thenstmt[break] elsestmt[compoundstmt[continue exit]]] "
       "trystmt[callstmt[dsgn:x] exceptstmt[callstmt[dsgn:y]]]]"},
      {"program P; begin F(1, 'a')(2).G end.",
       "compoundstmt[callstmt[dsgn[node:F expr=1 expr='a' expr=2 node:G]]]"},
      {"{ c } (* d *) // e\r\nBEGIN X := 1 END.", "compoundstmt[assignstmt[dsgn:X expr=1]]"},
  };
  for (const Case& c : cases) {
    TResult r = Compile(c.Source);
    EXPECT_TRUE(r.Ok) << c.Source << ": " << r.Error << " at " << r.Pos;
    EXPECT_EQ(r.Program, c.Program) << c.Source;
  }
}

TEST(ScriptFrontEnd, PascalScriptSyntaxErrors) {
  struct Case {
    const char* Source;
    const char* Error;
    const char* Pos;
  };
  const Case cases[] = {
      {"begin x := 1 y := 2 end.", "';' expected", "1:14"},
      {"begin a : = 1 end.", "'=' expected", "1:11"},
      {"var c; begin end.", "':' expected", "1:6"},
      {"begin end", "'.' expected", "1:10"},
      {" #language PascalScript\r\nbegin end.", "'BEGIN' expected", "1:2"},  // no directive after a blank
      {"begin x := (1 end.", "')' expected", "1:15"},
      {"begin x := a[1 end.", "']' expected", "1:16"},
      {"begin x := end.", "Expression expected", "1:12"},
      {"begin if a x := 1 end.", "'THEN' expected", "1:12"},
      {"begin for i = 1 to 2 do end.", "':' expected", "1:13"},
      {"begin for i := 1 upto 2 do end.", "'TO' or 'DOWNTO' expected", "1:18"},
      {"begin try x end.", "'FINALLY' or 'EXCEPT' expected", "1:13"},
      {"begin case x of 1: y else z; ; end end.", "'END' expected", "1:30"},
      {"begin x := <a end.", "'>' expected", "1:19"},
      {"program 1; begin end.", "Identifier expected", "1:9"},
      {"uses 1; begin end.", "Identifier expected", "1:6"},
      {"begin\r\n  x := 1\r\n  y := 2\r\nend.", "';' expected", "3:3"},
  };
  for (const Case& c : cases) {
    TResult r = Compile(c.Source);
    EXPECT_FALSE(r.Ok) << c.Source;
    EXPECT_EQ(r.Error, c.Error) << c.Source;
    EXPECT_EQ(r.Pos, c.Pos) << c.Source;
  }
}

// C++Script, BasicScript and JScript write every comparison between brackets of its own, so
// that an "and" or "or" between comparisons keeps them whole. An expression that is one
// comparison alone (an operand, a sum, a bracketed one) has them around all its items, where
// they mean nothing: its element holds no brackets then and says so (`bare`), also once written
// and read back.
TEST(ScriptFrontEnd, BracketsAroundAWholeExpressionAreLeftOut) {
  // Name, "!" for a bare element, ":" and text ("=" for an expression written as its literal
  // alone), then the children: by hand from the grammars.
  struct TRender {
    static String Of(const TfsXMLItem* Item) {
      String s = Item->Name();
      if (Item->Prop("bare") == "1") s += "!";
      if (String t = Item->Prop("text"); !t.empty()) s += (Item->Prop("lit") == "1" ? "=" : ":") + t;
      String kids;
      for (int i = 0; i < Item->Count(); ++i) {
        if (SameText(Item->Items(i)->Name(), "types")) continue;
        kids += (kids.empty() ? "" : " ") + Of(Item->Items(i));
      }
      return kids.empty() ? s : s + "[" + kids + "]";
    }
  };
  struct TCase {
    const char* Language;
    const char* Source;
    const char* Program;
  } cases[] = {
      {"C++Script", "{ x = a + b; }", "compoundstmt[assignstmt[dsgn:x expr![dsgn:a op:+ dsgn:b]]]"},
      {"C++Script", "{ x = a; }", "compoundstmt[assignstmt[dsgn:x expr!:a]]"},
      {"C++Script", "{ x = a < b && c; }",
       "compoundstmt[assignstmt[dsgn:x expr[op:( dsgn:a op:< dsgn:b op:) op:and op:( dsgn:c op:)]]]"},
      // The brackets written are kept, and the expression between them is bare too.
      {"C++Script", "{ x = (a + 1) * 2; }",
       "compoundstmt[assignstmt[dsgn:x expr![op:( expr![dsgn:a op:+ number:1] op:) op:* number:2]]]"},
      {"C++Script", "{ F(a, b == 1); }", "compoundstmt[callstmt[dsgn[node:F expr!:a expr![dsgn:b op:= number:1]]]]"},
      {"BasicScript", "x = -a", "compoundstmt[assignstmt[dsgn:x expr![op:unminus dsgn:a]]]"},
      {"BasicScript", "x = a Or b = 2", "compoundstmt[assignstmt[dsgn:x expr[op:( dsgn:a op:) op:or op:( dsgn:b op:= number:2 op:)]]]"},
      {"JScript", "x = (a || b);",
       "compoundstmt[assignstmt[dsgn:x expr![op:( expr[op:( dsgn:a op:) op:or op:( dsgn:b op:)] op:)]]]"},
      // PascalScript writes no brackets of its own: one written by hand stays.
      {"PascalScript", "begin x := (a) end.", "compoundstmt[assignstmt[dsgn:x expr[op:( expr:a op:)]]]"},
      // An expression of one literal alone is written as the literal, between brackets too.
      {"PascalScript", "begin x := (1) + F('a', 2.5) end.",
       "compoundstmt[assignstmt[dsgn:x expr[op:( expr=1 op:) op:+ dsgn[node:F expr='a' expr=2.5]]]]"},
      {"C++Script", "{ x = F(1, \"a\"); }", "compoundstmt[assignstmt[dsgn:x expr![dsgn[node:F expr!=1 expr!='a']]]]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Language) + " " + c.Source);
    TfsScript script(nullptr);
    TfsILParser parser(&script);
    parser.LoadGrammar(c.Language);
    ASSERT_TRUE(parser.SourceToIL(c.Source)) << script.CompileError() << " at " << script.CompileErrorPos();
    const String rendered = TRender::Of(parser.ILDoc()->Root());
    EXPECT_EQ(rendered, String("program[") + c.Program + "]");
    TStringStream saved{String()};
    parser.ILDoc()->SaveToStream(&saved);
    TfsXMLDocument loaded;
    TStringStream reading(saved.DataString());
    loaded.LoadFromStream(&reading);
    EXPECT_EQ(TRender::Of(loaded.Root()), rendered);
  }
}

TEST(ScriptFrontEnd, PositionsOfExpressionsAndLeaves) {
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.LoadGrammar("PascalScript");
  ASSERT_TRUE(parser.SourceToIL("begin x :=\r\n  a + b end."));
  TfsXMLItem* assign = parser.ILDoc()->Root()->Items(0)->Items(0);
  ASSERT_EQ(assign->Name(), "assignstmt");
  EXPECT_EQ(assign->Prop("pos"), "1:7");
  TfsXMLItem* expr = assign->Items(1);
  ASSERT_EQ(expr->Name(), "expr");
  EXPECT_EQ(expr->Prop("pos"), "2:3");
  EXPECT_EQ(expr->Prop("pos1"), "2:8");
  TfsXMLItem* op = expr->Items(1);
  ASSERT_EQ(op->Name(), "op");
  EXPECT_EQ(op->Prop("pos"), "2:6");  // just after its token
  // The document ends with the grammar's type aliases.
  TfsXMLItem* root = parser.ILDoc()->Root();
  EXPECT_EQ(root->Name(), "program");
  EXPECT_EQ(root->Items(root->Count() - 1)->Name(), "types");
}

// A column counts characters: on a line with wide characters the elements written forward and
// the nodes closed back where they began are at their characters, however the line is walked.
TEST(ScriptFrontEnd, PositionsOnLinesWithWideCharacters) {
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.LoadGrammar("PascalScript");
  // Columns by hand: "begin s := '中文' + '张三' + x;" has s at 7, the expression from 12 to
  // 27 (after x), the strings ending at 15 and 22, the operators at 17 and 24.
  ASSERT_TRUE(parser.SourceToIL("begin s := '中文' + '张三' + x;\r\n  t := '三' + s end."));
  TfsXMLItem* block = parser.ILDoc()->Root()->Items(0);
  struct TCase {
    std::vector<int> Path;
    const char* Name;
    const char* Pos;
    const char* Pos1;
  };
  // Each element found by its path from the block: its name and where it begins and ends.
  auto checkAll = [](const TfsXMLItem* Block, const auto& Cases) {
    for (const TCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      const TfsXMLItem* item = Block;
      for (int i : c.Path) {
        ASSERT_LT(i, item->Count());
        item = item->Items(i);
      }
      EXPECT_EQ(item->Name(), c.Name);
      EXPECT_EQ(item->Prop("pos"), c.Pos) << c.Path.size();
      EXPECT_EQ(item->Prop("pos1"), c.Pos1) << c.Path.size();
    }
  };
  const TCase cases[] = {
      {{0}, "assignstmt", "1:7", ""},
      {{0, 1}, "expr", "1:12", "1:27"},
      {{0, 1, 0}, "string", "1:16", ""},
      {{0, 1, 1}, "op", "1:18", ""},
      {{0, 1, 2}, "string", "1:23", ""},
      {{0, 1, 3}, "op", "1:25", ""},
      {{1}, "assignstmt", "2:3", ""},
      {{1, 1}, "expr", "2:8", "2:15"},
      {{1, 1, 0}, "string", "2:11", ""},
  };
  checkAll(block, cases);
  // An expression that goes on past the wide line's end: it ends on the next line and begins
  // back on the wide one, after a statement was written there. By hand: on line 2 " x; t :=
  // '张' end." the expression ends after x (3), t stands at 5 and its expression at 10 .. 13.
  ASSERT_TRUE(parser.SourceToIL("begin s := '中文' +\r\n x; t := '张' end."));
  block = parser.ILDoc()->Root()->Items(0);
  const TCase across[] = {
      {{0}, "assignstmt", "1:7", ""},
      {{0, 1}, "expr", "1:12", "2:3"},
      {{0, 1, 0}, "string", "1:16", ""},
      {{0, 1, 1}, "op", "1:18", ""},
      {{1}, "assignstmt", "2:5", ""},
      // The string alone is the expression, ending where the string's element would.
      {{1, 1}, "expr", "2:10", "2:13"},
  };
  checkAll(block, across);
  EXPECT_EQ(Render(block->Items(1)->Items(1)), "expr='张'");
  // An error found on such a line is told at its character too: the operand missing at the
  // `;` (column 19).
  TResult r = Compile("begin s := '中文' + ;\r\nend.");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Pos, "1:19") << r.Error;
}

TEST(ScriptFrontEnd, HighByteIdentifiers) {
  TfsScript script(nullptr);
  EXPECT_FALSE(Compile(script, "begin 变量 := 1 end.").Ok);
  script.SetHighByteIdentChars(true);
  TResult r = Compile(script, "begin 变量 := 1 end.");
  EXPECT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Program, "compoundstmt[assignstmt[dsgn:变量 expr=1]]");
}

// ---------------------------------------------------------------- the registry and the directive

TEST(ScriptFrontEnd, RegisteredLanguages) {
  TStringList names;
  ListGrammarNames(&names);
  EXPECT_GE(names.IndexOf("PascalScript"), 0);
  EXPECT_TRUE(ContainsStr(FindGrammarText("pascalscript"), "<language text=\"PascalScript\">"));
  // Parsers of one grammar text share its parsed form: it is read once.
  TfsScript script(nullptr);
  TfsILParser a(&script), b(&script);
  a.LoadGrammar("PascalScript");
  b.LoadGrammar("PASCALSCRIPT");
  EXPECT_EQ(a.GrammarDoc(), b.GrammarDoc());
  ASSERT_NE(a.GrammarRoot(), nullptr);
  EXPECT_EQ(a.GrammarRoot()->Prop("text"), "PascalScript");
  EXPECT_EQ(a.Lexer()->Keywords()->Count(), 40);
  EXPECT_TRUE(a.DeclareVarsRequired());
}

TEST(ScriptFrontEnd, LanguageDirective) {
  RegisterTestGrammar("@tWords", "<program><loop><ident add=\"w\"/></loop></program>");
  // The directive switches the grammar before parsing; a bare LF ends its line as CR LF does.
  for (const char* source : {"#language PascalScript\r\nbegin x := 1 end.", "#language PascalScript\nbegin x := 1 end.",
                             "#LANGUAGE  PascalScript  \rbegin x := 1 end."}) {
    TResult r = Compile(source, "@tWords");
    EXPECT_TRUE(r.Ok) << source << ": " << r.Error;
    EXPECT_EQ(r.Program, "compoundstmt[assignstmt[dsgn:x expr=1]]") << source;
  }
  EXPECT_EQ(ErrorText([] { Compile("#language Foo\r\nbegin end."); }), "Language 'Foo' not found");
  // Only at the very first character.
  TResult r = Compile("\r\n#language PascalScript\r\nbegin end.", "@tWords");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "语法错误");
  EXPECT_EQ(r.Pos, "2:1");
}

TEST(ScriptFrontEnd, EveryKindOfLineEndCountsAsOne) {
  // A lone CR, a lone LF and CR LF each end a line; LF CR is two line ends.
  const struct {
    const char* Source;
    const char* Pos;
  } cases[] = {
      {"begin\r\nx := ;\r\nend.", "2:6"},   {"begin\rx := ;\rend.", "2:6"},
      {"begin\nx := ;\nend.", "2:6"},         {"begin\n\rx := ;\r\nend.", "3:6"},
      {"begin\r\n\rx := ;\r\nend.", "3:6"}, {"\r\nbegin\r\n\nx := ;", "4:6"},
      {"begin x := ;\r", "1:12"},              {"begin\r\nx := ;\n\r\n\r", "2:6"},
  };
  for (const auto& c : cases) {
    TResult r = Compile(c.Source);
    EXPECT_FALSE(r.Ok) << c.Source;
    EXPECT_EQ(r.Error, "Expression expected") << c.Source;
    EXPECT_EQ(r.Pos, c.Pos) << c.Source;
  }
}

TEST(ScriptFrontEnd, GrammarSettingsReachTheLexer) {
  RegisterTestGrammar("@tSettings", "<program/>",
                      "<commentline1 text=\"'\"/><commentline2 text=\"rem\"/><commentblock1 text=\"/*,*/\"/>"
                      "<commentblock2 text=\"\"/><stringquotes text=\"&#34;\"/><hexsequence text=\"&#38;h\"/>"
                      "<identchars text=\"ab_\"/><skipchar text=\"_\"/><skipeol text=\"0\"/>"
                      "<casesensitive text=\"1\"/><declarevars text=\"0\"/><keywords><Dim/><If/></keywords>");
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.LoadGrammar("@tSettings");
  TfsParser* l = parser.Lexer();
  EXPECT_EQ(l->CommentLine1(), "'");
  EXPECT_EQ(l->CommentLine2(), "rem");
  EXPECT_EQ(l->CommentBlock1().Close, "*/");
  EXPECT_EQ(l->CommentBlock2().Open, "");
  EXPECT_EQ(l->StringQuotes(), "\"");
  EXPECT_EQ(l->HexSequence(), "&h");
  EXPECT_TRUE(l->IdentChars().Contains('b'));
  EXPECT_FALSE(l->IdentChars().Contains('c'));
  EXPECT_EQ(l->SkipChar(), "_");
  EXPECT_FALSE(l->SkipEOL());
  EXPECT_TRUE(l->CaseSensitive());
  EXPECT_TRUE(l->KeywordListed("Dim"));
  EXPECT_FALSE(parser.DeclareVarsRequired());
  // A later grammar restores the lexer's defaults, but names stay optional.
  parser.LoadGrammar("PascalScript");
  EXPECT_EQ(l->CommentLine2(), "");
  EXPECT_TRUE(l->SkipEOL());
  EXPECT_FALSE(l->CaseSensitive());
  EXPECT_FALSE(l->KeywordListed("Dim"));
  EXPECT_FALSE(parser.DeclareVarsRequired());
}

// ---------------------------------------------------------------- grammar mechanics

TEST(ScriptFrontEnd, GrammarMechanics) {
  RegisterTestGrammar("@tDots", "<program><char text=\".\"/><char text=\".\" skip=\"0\"/></program>");
  RegisterTestGrammar("@tTermLoop",
                      "<program><loop><ident add=\"n\" err=\"err1\" term=\"1\"/><char text=\";\"/></loop></program>");
  RegisterTestGrammar("@tNodeFails",
                      "<program><switch><wrapped/><ident add=\"b\"/></switch></program>"
                      "<wrapped node=\"w\"><ident add=\"a\"/><char text=\"!\"/></wrapped>");
  RegisterTestGrammar("@tSeqFails",
                      "<program><switch><sequence><ident add=\"a\"/><char text=\"!\"/></sequence><ident add=\"b\"/>"
                      "</switch></program>");
  RegisterTestGrammar("@tMissingUnreached", "<program><switch><ident add=\"a\"/><nosuchrule/></switch></program>");
  RegisterTestGrammar("@tCase", "<program><keyword text=\"Dim\" add=\"k\"/></program>",
                      "<casesensitive text=\"1\"/>");
  RegisterTestGrammar("@tAddText", "<program><char text=\"&#60;\" add=\"op\" addtext=\"&#60;&#38;\"/></program>");
  RegisterTestGrammar("@tEmptyNode", "<program><keyword text=\"go\" node=\"go\"/><empty add=\"mark\" addtext=\"m\"/></program>");
  // Lists: a separator promises an item. `term` ends a list only where no separator stands
  // before the item; a list with `err` names the item; one with skip="1" may end after a
  // separator when nothing of an item follows it; an outer loop that would drop the error of
  // its last iteration keeps a broken list's.
  RegisterTestGrammar("@tList", "<program><loop text=\",\"><ident add=\"n\" err=\"err1\" term=\"1\"/></loop><char text=\";\"/></program>");
  RegisterTestGrammar("@tListErr", "<program><loop text=\",\" err=\"err1\"><number add=\"n\"/></loop><char text=\";\"/></program>");
  RegisterTestGrammar("@tListBare", "<program><loop text=\",\"><number add=\"n\"/></loop><char text=\";\"/></program>");
  RegisterTestGrammar("@tListEnds", "<program><loop text=\",\" skip=\"1\" err=\"err1\"><pair/></loop><char text=\";\"/></program>"
                      "<pair><number add=\"n\"/><char text=\"=\"/><number add=\"v\"/></pair>");
  RegisterTestGrammar("@tListInLoop",
                      "<program><loop skip=\"1\"><group/></loop></program><group node=\"g\"><char text=\"(\"/>"
                      "<loop text=\",\"><ident add=\"n\" err=\"err1\" term=\"1\"/></loop><char text=\")\"/></group>");
  const TGrammarCase cases[] = {
      {"@tDots", "..", "", "", ""},
      {"@tDots", ". .", nullptr, "语法错误", "1:2"},  // noskip: no blank between
      {"@tDots", "..x", nullptr, "语法错误", "1:3"},  // text left after the match
      {"@tDots", ".. // c\r\n  { c }\r\n", "", "", ""},   // blanks, comments and line ends may follow
      {"@tTermLoop", "a; b;", "n:a n:b", "", ""},         // the 3rd iteration's term error is dropped
      {"@tTermLoop", "1", nullptr, "Name expected", "1:1"},  // a lone failing iteration keeps it
      {"@tNodeFails", "x", "b:x", "", ""},                // the failed node took its lines with it
      {"@tSeqFails", "x", "a:x b:x", "", ""},             // a failed sequence keeps its line
      {"@tMissingUnreached", "x", "a:x", "", ""},
      {"@tCase", "dim", "k:dim", "", ""},                 // texts are lower-cased: exact in lower case only
      {"@tCase", "Dim", nullptr, "语法错误", "1:1"},
      {"@tAddText", "<", "op:<&", "", ""},
      {"@tEmptyNode", "go", "go mark:m", "", ""},
      {"@tList", "a, b;", "n:a n:b", "", ""},
      {"@tList", "a, ;", nullptr, "Name expected", "1:4"},      // term ends no list after a separator
      {"@tList", "a, , b;", nullptr, "Name expected", "1:4"},
      {"@tList", ", a;", nullptr, "Name expected", "1:1"},
      {"@tListErr", "1, 2;", "n:1 n:2", "", ""},
      {"@tListErr", "1, 2, ;", nullptr, "Name expected", "1:7"}, // the list's own error
      {"@tListBare", "1, ;", nullptr, "语法错误", "1:4"},          // a list that names nothing
      {"@tListEnds", "1 = 2, 3 = 4, ;", "n:1 v:2 n:3 v:4", "", ""},  // may end after a separator
      {"@tListEnds", "1 = 2, 3 ;", nullptr, "语法错误", "1:10"},     // ... not half-way through an item
      {"@tListEnds", "1 = 2, , 3 = 4;", nullptr, "语法错误", "1:8"},
      {"@tListInLoop", "(a, b)(c)", "g[n:a n:b] g[n:c]", "", ""},
      {"@tListInLoop", "(a, b)(c, )", nullptr, "Name expected", "1:11"},  // kept by the outer loop
  };
  ExpectGrammarCases(cases);
}

// Rules that lead into one another through plain references, as the precedence levels of an
// expression do: each level's element, `add` and closing `add` where its rule puts them, an
// operand under every level, an operator at any level, a prefix tried where it stands, and a
// level that fails taking back what it wrote, each rule's error where its reference names one.
TEST(ScriptFrontEnd, RulesLeadingIntoOneAnother) {
  RegisterTestGrammar("@tLevels",
                      "<program><expr/></program>"
                      "<expr node=\"e\"><lvl1/><optionalloop><char text=\"|\" add=\"or\"/><lvl1 err=\"err1\"/></optionalloop></expr>"
                      "<lvl1><empty add=\"open\"/><lvl2/><optionalloop><char text=\"+\" add=\"and\"/><lvl2/></optionalloop>"
                      "<empty add=\"close\"/></lvl1>"
                      "<lvl2 add=\"l2\"><optional><char text=\"-\" add=\"neg\"/></optional><lvl3/></lvl2>"
                      "<lvl3 node=\"n3\"><atom/><optionalloop><char text=\"*\" add=\"mul\"/><atom/></optionalloop></lvl3>"
                      "<atom><switch><ident add=\"id\"/><number add=\"num\"/>"
                      "<sequence><char text=\"(\"/><expr/><char text=\")\" err=\"err1\"/></sequence></switch></atom>");
  // Only the operator loop of the level below looks at the token after an operand: an
  // identifier's reader looks past a reserved word.
  RegisterTestGrammar("@tLevelTail",
                      "<program><sum/></program><sum><prod/><optionalloop><ident add=\"op\"/><prod/></optionalloop></sum>"
                      "<prod node=\"p\"><ident add=\"id\"/></prod>",
                      "<keywords><begin/></keywords>");
  // A level that fails takes back its element before the next alternative is tried.
  RegisterTestGrammar("@tLevelFails",
                      "<program><switch><sum/><sequence><number add=\"x\"/><char text=\"!\"/></sequence></switch></program>"
                      "<sum><prod/><optional><char text=\"+\"/></optional></sum><prod node=\"p\"><number add=\"n\"/><char text=\";\"/></prod>");
  const TGrammarCase cases[] = {
      {"@tLevels", "a", "e[open l2 n3[id:a] close]", "", ""},
      {"@tLevels", "7", "e[open l2 n3[num:7] close]", "", ""},
      {"@tLevels", "-a", "e[open l2 neg:- n3[id:a] close]", "", ""},
      {"@tLevels", "a * 2", "e[open l2 n3[id:a mul:* num:2] close]", "", ""},
      {"@tLevels", "a + b", "e[open l2 n3[id:a] and:+ l2 n3[id:b] close]", "", ""},
      {"@tLevels", "a * 2 | b + -c", "e[open l2 n3[id:a mul:* num:2] close or:| open l2 n3[id:b] and:+ l2 neg:- n3[id:c] close]", "", ""},
      {"@tLevels", "(a)", "e[open l2 n3[e[open l2 n3[id:a] close]] close]", "", ""},
      {"@tLevels", "((1) | -(b))",
       "e[open l2 n3[e[open l2 n3[e[open l2 n3[num:1] close]] close or:| open l2 neg:- n3[e[open l2 n3[id:b] close]] close]] close]", "", ""},
      {"@tLevels", "a |", nullptr, "Name expected", "1:4"},     // the level's reference names what is missing
      {"@tLevels", "a | -", nullptr, "Name expected", "1:5"},   // ... where the level began
      {"@tLevels", "(a", nullptr, "Name expected", "1:3"},
      {"@tLevels", "a +", nullptr, "语法错误", "1:4"},           // an operator without its operand
      {"@tLevels", "-", nullptr, "语法错误", "1:2"},
      {"@tLevels", "a b", nullptr, "语法错误", "1:3"},           // text left after the match
      {"@tLevelTail", "a b c", "p[id:a] op:b p[id:c]", "", ""},
      {"@tLevelTail", "a begin", nullptr, "语法错误", "1:8"},    // where the operator loop looked
      {"@tLevelFails", "1;", "p[n:1]", "", ""},
      {"@tLevelFails", "1!", "x:1", "", ""},
  };
  ExpectGrammarCases(cases);
}

// Every list of the four grammars names what its separator promises, its own error or its
// item's, so that a separator without its item is told in the language's words. A list whose
// item may be empty (Pascal's empty statement) needs none.
TEST(ScriptFrontEnd, EveryListOfTheGrammarsNamesItsItem) {
  int lists = 0;
  for (const char* language : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
    std::shared_ptr<const TfsGrammar> g = TfsGrammar::ForLanguage(language);
    for (const TfsGrammarItem& item : g->Items()) {
      if ((item.Kind != TfsGrammarKind::Loop && item.Kind != TfsGrammarKind::OptionalLoop) || item.Texts->Text.empty()) continue;
      bool emptyItem = true;
      for (int i = 0; i < item.ChildCount; ++i) emptyItem = emptyItem && g->Item(item.FirstChild + i).Nullable;
      if (emptyItem) continue;
      const TfsGrammarItem& first = g->Item(item.FirstChild);
      const String& named = item.HasItemErr ? item.Texts->ErrText : first.Texts->ErrText;
      EXPECT_FALSE(named.empty()) << language << ": the list of " << first.Texts->Name << " separated by '" << item.Texts->Text << "'";
      ++lists;
    }
  }
  // The walk reached the lists (29 when this was written).
  EXPECT_GE(lists, 20);
}

TEST(ScriptFrontEnd, BrokenGrammarsRaise) {
  RegisterTestGrammar("@tMissingRule", "<program><nosuchrule/></program>");
  RegisterGrammar("@tMalformed", "<?xml version=\"1.0\"?><language text=\"x\"><program></language>");
  RegisterGrammar("@tNoProgram", "<?xml version=\"1.0\"?><language text=\"x\"><parser/></language>");
  EXPECT_EQ(ErrorText([] { Compile("x", "@tMissingRule"); }), "Invalid language definition");
  EXPECT_EQ(ErrorText([] { Compile("x", "@tMalformed"); }), "文件格式无效");
  // A grammar without a start rule accepts anything and writes nothing.
  TResult r = Compile("anything at all", "@tNoProgram");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Program, "");
}

TEST(ScriptFrontEnd, DeepNestingFailsTheCompile) {
  String deep = "begin x := " + String(10000, '(') + "1" + String(10000, ')') + " end.";
  TResult r = Compile(deep);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "语句或表达式嵌套的层数太多");
  EXPECT_TRUE(StartsStr("1:", r.Pos)) << r.Pos;
  // Nesting a person writes is far from the limit.
  String fine = "begin x := " + String(1000, '(') + "1" + String(1000, ')') + " end.";
  EXPECT_TRUE(Compile(fine).Ok);
}

namespace {

// A BasicScript If with N ElseIf branches: each nests as an if in the else branch before it,
// two elements deeper (the else branch, the if), and takes few grammar items, so the intermediate program reaches the XML
// reader's depth before the matcher reaches its own limit.
// The deepest element is an operand of the last branch's expression: an expression of one
// literal alone would be written as one element, a level less deep than the front end counted
// it when it wrote the literal.
String ElseIfChain(int N) {
  String s = "Dim x\r\nx = 1\r\nIf x = 0 Then\r\nx = 0\r\n";
  for (int k = 1; k <= N; ++k) s += "ElseIf x = " + IntToStr(k) + " Then\r\nx = x + " + IntToStr(k) + "\r\n";
  return s + "End If\r\n";
}

int DepthBelow(const TfsXMLItem* Root) {
  int deepest = 0;
  std::vector<std::pair<const TfsXMLItem*, int>> pending{{Root, 0}};
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (int i = 0; i < item->Count(); ++i) pending.emplace_back(item->Items(i), depth + 1);
  }
  return deepest;
}

}  // namespace

// What the front end writes, the XML reader reads back: the deepest program the parser takes
// gives an intermediate program that saves and loads again whole (a unit's, handed back
// through OnGetILUnit, is read so), and one level more is the nesting error, not a program
// that no reader takes.
TEST(ScriptFrontEnd, TheDeepestIntermediateProgramReadsBack) {
  int lo = 1000, hi = 20000;  // compiles, fails
  ASSERT_TRUE(Compile(ElseIfChain(lo), "BasicScript").Ok);
  ASSERT_FALSE(Compile(ElseIfChain(hi), "BasicScript").Ok);
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (Compile(ElseIfChain(mid), "BasicScript").Ok ? lo : hi) = mid;
  }
  EXPECT_EQ(Compile(ElseIfChain(hi), "BasicScript").Error, SScriptNestedTooDeep);
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.LoadGrammar("BasicScript");
  ASSERT_TRUE(parser.SourceToIL(ElseIfChain(lo)));
  const int depth = DepthBelow(parser.ILDoc()->Root());
  EXPECT_LE(depth, MaxXmlDepth);
  EXPECT_GE(depth, MaxXmlDepth - 1) << "the parser stops short of what the reader takes";
  TStringStream saved{String()};
  parser.ILDoc()->SaveToStream(&saved);
  TfsXMLDocument loaded;
  TStringStream reading(saved.DataString());
  ASSERT_NO_THROW(loaded.LoadFromStream(&reading));
  EXPECT_EQ(DepthBelow(loaded.Root()), depth);
}

// On a thread whose stack runs short before the nesting limit, the compile fails with the same
// words and a position, and the thread goes on.
TEST(ScriptFrontEnd, NestingBeyondASmallStackSaysSo) {
  TResult r;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  auto run = [](void* Result) -> void* {
    String source = "var x: Integer;\r\nbegin x := 0;\r\n";
    for (int i = 0; i < 1000; ++i) source += "if x >= 0 then begin x := x + 1;\r\n";
    for (int i = 0; i < 1000; ++i) source += "end;\r\n";
    *static_cast<TResult*>(Result) = Compile(source + "end.");
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &r), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, SScriptNestedTooDeep);
  EXPECT_GT(StrToInt(r.Pos.substr(0, r.Pos.find(':'))), 2) << r.Pos;
}

TEST(ScriptFrontEnd, ATextThatWouldKeepTheParserBacktrackingIsRefused) {
  // Unclosed blocks and branches, cut and repeated: each failed alternative is tried again
  // inside the next, and the trials grow exponentially with the text.
  std::ifstream in(KELM_SCRIPT_HOSTILE_DIR "/unclosed-branches-retried-without-end.cpp.txt", std::ios::binary);
  ASSERT_TRUE(in.good());
  const String text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(text.size(), 900u);
  TResult r = Compile(text, "C++Script");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "程序太复杂");
  EXPECT_FALSE(r.Pos.empty());
  // The same text closed where it breaks off is a program like any other; its size is no
  // limit: a long program of the same statements compiles.
  String fine = "{\n";
  for (int i = 0; i < 2000; ++i) fine += "  int q = 2;\n  if (q == 0) { Emit(\"a\"); } else { if (q == 1) Emit(\"b\"); }\n";
  fine += "}\n";
  TResult ok = Compile(fine, "C++Script");
  EXPECT_TRUE(ok.Ok) << ok.Error << " at " << ok.Pos;
}

// ---------------------------------------------------------------- units

TEST(ScriptFrontEnd, UnitsAreInlinedOnce) {
  TfsScript script(nullptr);
  std::vector<String> asked;
  std::map<String, String> units = {
      {"a.pas", "uses 'b.pas';\nbegin end."},
      {"b.pas", "var vb: Integer;\r\nbegin end."},
      {"e.pas", ""},
  };
  script.SetOnGetUnit(TfsGetUnitEvent::Lambda([&](TfsScript*, const String& Name, String& Text) {
    asked.push_back(Name);
    Text = units[Name];
  }));
  TResult r = Compile(script, "uses 'a.pas', 'b.pas', 'e.pas';\r\nbegin end.");
  ASSERT_TRUE(r.Ok) << r.Error << " at " << r.Pos << " in " << r.Unit;
  EXPECT_EQ(asked, (std::vector<String>{"e.pas", "b.pas", "a.pas"}));
  EXPECT_EQ(r.Program,
            "uses@e.pas uses@b.pas[program[var[ident:vb type:Integer] compoundstmt]] uses@a.pas[program[compoundstmt]] "
            "compoundstmt");

  // An error inside a unit is reported with the unit's own position and name.
  units["a.pas"] = "uses 'b.pas';\r\nbegin\r\n  x := \r\nend.";
  asked.clear();
  r = Compile(script, "uses 'a.pas', 'b.pas';\r\nbegin end.");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "Expression expected");
  EXPECT_EQ(r.Pos, "4:1");
  EXPECT_EQ(r.Unit, "a.pas");
  // The next compile starts clean.
  r = Compile(script, "begin end.");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Unit, "");
}

TEST(ScriptFrontEnd, UnitFiles) {
  const String name = "kelm_test_unit_file.pas";
  {
    TStringList lines;
    lines.Add("const k = 1;");
    lines.Add("begin end.");
    lines.SaveToFile(name);
  }
  TResult r = Compile("uses '" + name + "'; begin end.");
  std::remove(name.c_str());
  EXPECT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Program, "uses@" + name + "[program[const[ident:k expr=1] compoundstmt]] compoundstmt");
  EXPECT_TRUE(StartsStr("无法打开文件", ErrorText([] { Compile("uses 'kelm_no_such_unit.pas'; begin end."); })));
}
