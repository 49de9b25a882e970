#pragma once
// TfsILParser: the script engine's front end. It has no hand-written parser: a language is a
// grammar registered under its name (fs_igrammar.h for the format), and one generic matcher
// walks the grammar over the source text, writing the intermediate program (fs_iilconst.h)
// as the grammar's `node` and `add` annotations say. It resolves no names and checks no
// types; it decides what text is accepted, what intermediate program comes out, and the first
// syntax error with its position.
//
// One parser serves one compile: LoadGrammar, SourceToIL, then the program builder. A unit
// named in a uses clause is parsed by a second parser of the same script and inlined into the
// first one's output; UsedUnits travels along the chain, so each unit is inlined once.
//
// Stages, a file each: the grammar's parsed form (fs_igrammar.cpp), loading and the whole
// run (fs_iilparser.cpp), matching (fs_iilmatch.cpp), units (fs_iilunits.cpp).
//
// Failures: a syntax error is no exception; it goes into the script's CompileError and
// CompileErrorPos ("L:C"), and CompileErrorUnit names the unit it was found in. Exceptions
// leave only for "Language '%s' not found", "Invalid language definition" (a reference to a
// rule the grammar lacks), SInvalidFileFormat (a grammar text that is no document) and a
// unit file that cannot be opened.
//
// Beyond the grammar's own rules the parser holds a few of its own, each because a script
// would otherwise be silently misread:
// - every text it lexes has its line ends made CR LF first, so a `#language` line ended by a
//   bare LF does not swallow the lines after it;
// - a `program` rule that fails with no error on its path fails with SScriptSyntaxError (语法错误) at the
//   furthest token reached, instead of compiling into an empty program;
// - text after the program's match (blanks and comments aside) is SScriptSyntaxError at its first
//   token, unless the grammar's `parser` holds `<ignoretail text="1"/>`;
// - a loop's iteration that matched some of its items and then stopped (`1 + 2 +` with nothing
//   after the last operator) fails the loop with that item's error, or SScriptSyntaxError where
//   the iteration stopped, instead of leaving a shorter program with an operator short of its
//   operand (or, for a lone iteration, text after it read as something else);
// - `eol` matches at the end of the text too, so a last line needs no line end;
// - matching nested deeper than MaxNesting, or deeper than the stack allows, fails with
//   SScriptNestedTooDeep where it got to, and so does an intermediate program whose elements
//   would nest deeper than the XML reader takes (MaxXmlDepth): what the parser writes, the
//   reader reads back.
// Declares TfsILParser.
#include "script/fs_isourcepos.h"
#include "script/fs_xmlarena.h"
#include "core/System.h"

#include <memory>

class TStringList;
class TfsGrammar;
class TfsILErrorState;
class TfsILOutput;
class TfsParser;
class TfsScript;
class TfsXMLDocument;
class TfsXMLItem;

class TfsILParser : public TObject {
public:
  // Grammar items matched one inside another, at most. A limit of its own, the same whether or
  // not the matcher answers for trials it skips, so that a text compiles the same either way;
  // the four grammars take 10 to 23 items for a level a person writes (an `if` with its block,
  // a bracket, a call's argument), so a program nested 1,000 deep is well inside it. Matching
  // that deep takes at most ~160 bytes of stack an item, under 5 MB of the usual 8.
  static constexpr int MaxNesting = 30000;

  explicit TfsILParser(TfsScript* AScript);
  ~TfsILParser() override;

  // ---- fields
  // Position "L:C" of the intermediate element being built (the builder's).
  const String& BuildErrorPos() const {
    if (FPosPending) ComposeBuildErrorPos();
    return FBuildErrorPos;
  }
  void SetBuildErrorPos(const String& Value) {
    FBuildErrorPos = Value;
    FPosPending = false;
    FPosLine = 0;
  }
  // From an object's kept position: its numbers when it has them, else its text.
  void SetBuildErrorPos(const TfsSourcePos& Value) {
    if (Value.Line() > 0) SetBuildErrorPos(Value.Line(), Value.Col());
    else SetBuildErrorPos(Value.Text());
  }
  // The same kept as numbers, for the objects built there.
  TfsSourcePos BuildErrorSourcePos() const { return FPosLine > 0 ? TfsSourcePos(FPosLine, FPosCol) : BuildErrorTextPos(); }
  // The same from numbers, written out only when asked for: the builder moves the position
  // for nearly every element, and reads it far less often.
  void SetBuildErrorPos(int Line, int Col) {
    FPosPending = FPosPending || Line != FPosLine || Col != FPosCol;
    FPosLine = Line;
    FPosCol = Col;
  }
  // The loaded grammar as an XML tree, shared by every parser of the same grammar text;
  // nullptr before LoadGrammar.
  const TfsXMLDocument* GrammarDoc() const;
  // Its `language` element.
  const TfsXMLItem* GrammarRoot() const;
  // The intermediate program of the last successful SourceToIL.
  TfsXMLDocument* ILDoc() const { return FILDoc.get(); }
  const String& LanguageName() const { return FLanguageName; }
  // Whether names must be declared: set when created, cleared for good by a grammar with
  // `declarevars` "0".
  bool DeclareVarsRequired() const { return FDeclareVarsRequired; }
  // Made by the first LoadGrammar with the grammar's settings, or here with the defaults.
  TfsParser* Lexer() const;
  TfsScript* Script() const { return FScript; }
  // The builder's: the `program` element being built.
  TfsXMLItem* CurrentProgramNode() const { return FCurrentProgramNode; }
  void SetCurrentProgramNode(TfsXMLItem* Value) { FCurrentProgramNode = Value; }
  // The unit being parsed or built; '' for the main text.
  const String& CurrentUnit() const { return FCurrentUnit; }
  void SetCurrentUnit(const String& Value) { FCurrentUnit = Value; }
  // The units already inlined along the chain of unit parsers.
  TStringList* UsedUnits() const;
  // The builder's: the open with-statements.
  TStringList* WithNames() const;
  // Whether any with-statement is open, without making the list.
  bool HasWithNames() const;

  // ---- the front end
  // Restores the lexer's defaults, then applies the grammar registered under the name: its
  // keywords and its `parser` settings; with the script's HighByteIdentChars, bytes 128 to
  // 255 become identifier characters. Raises "Language '%s' not found".
  void LoadGrammar(const String& ALanguageName);
  // Parses the text; true when it was accepted, ILDoc then holding the intermediate program.
  // Either way the script's CompileError and CompileErrorPos get the error (both '' on
  // success). A first line `#language <name>` (at the very first character) switches the
  // grammar first and never reaches the output.
  bool SourceToIL(const String& Text);
  // The program builder (fs_iilbuilder.h) over ILDoc: the script's items and MainStatement,
  // or the script's CompileError, CompileErrorPos and CompileErrorUnit.
  void BuildProgram();
  // The builder's: the memory of the intermediate program made before Item goes back, once
  // every element made there is built and freed (TfsXMLArena::ReleaseBefore).
  void ReleaseILBefore(const TfsXMLItem* Item);

  // Whether the matcher answers for grammar items the next token cannot begin instead of
  // trying them, reads tokens from its look-ahead, goes straight through references and rules
  // that only stand for another item, and puts back a rule two alternatives begin with instead
  // of matching it again (the same outcome, faster). On unless a test compares both ways.
  static bool FirstTokenSkipping();
  static void SetFirstTokenSkipping(bool On);

private:
  friend class TfsILMatcher;
  struct TParseResult {
    bool Ok = false;
    String Message;
    String Pos;
  };
  // The whole run without ILDoc: on success Program (its children freed first) becomes the
  // `program` element of the intermediate program, else it stays as it was and the result
  // holds the error. Units are parsed with it.
  TParseResult Parse(const String& Text, TfsXMLItem* Program);
  // Inlines the unit: its `uses` element goes to the end of Output. When the unit fails, its
  // error becomes Error (unless one is pending) and the script's CompileErrorUnit names it
  // (unless a unit further in already does). Nesting is how deep the caller is matching;
  // ILDepth how deep under the root of the whole intermediate program the caller's row stands
  // less one (0 for the main program's).
  void InlineUnit(const String& UnitName, TfsILOutput& Output, TfsILErrorState& Error, int Nesting, int ILDepth);
  String ReadUnitText(const String& UnitName);
  void ComposeBuildErrorPos() const;
  // BuildErrorSourcePos of a position kept as text, out of line: the numbers' case is asked for
  // at nearly every element built.
  TfsSourcePos BuildErrorTextPos() const;
  // Where the elements of the output are made: the arena of the parser that began the
  // compile, which a unit's parser shares, since its elements go into that parser's output.
  TfsXMLArena& Arena();

  // Declared first, so it ends after every element made in it (ILDoc's included).
  TfsXMLArena FOwnArena;
  TfsXMLArena* FArena = &FOwnArena;
  mutable String FBuildErrorPos;
  // The numbers of FBuildErrorPos when it came from them (FPosLine 0 otherwise), and whether
  // it is still to be written out.
  int FPosLine = 0;
  int FPosCol = 0;
  mutable bool FPosPending = false;
  std::shared_ptr<const TfsGrammar> FGrammar;
  std::unique_ptr<TfsXMLDocument> FILDoc;
  String FLanguageName;
  bool FDeclareVarsRequired = true;
  mutable std::unique_ptr<TfsParser> FLexer;
  TfsScript* FScript;
  TfsXMLItem* FCurrentProgramNode = nullptr;
  String FCurrentUnit;
  // Made when first asked for: most compiles inline no unit and open no with-statement.
  mutable std::unique_ptr<TStringList> FUsedUnits;
  mutable std::unique_ptr<TStringList> FWithNames;
  int FNestingBase = 0;  // the nesting already used by the parsers that inline this one
  // How deep under the whole intermediate program's root this parser's output stands: a
  // unit's program goes under a `uses` element.
  int FILDepthBase = 0;
};
