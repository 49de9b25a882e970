// TfsILParser: loading a grammar, and the passes of one parse: line ends, the language
// directive, matching the program rule, the text left over, and the document.
#include "script/fs_iilparser.h"

#include "script/fs_igrammar.h"
#include "script/fs_iilconst.h"
#include "script/fs_iilmatch_p.h"
#include "script/fs_iparser.h"
#include "script/fs_iscript.h"
#include "script/fs_itools.h"
#include "script/fs_iwatch.h"
#include "script/fs_xml.h"
#include "core/StackSpace.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Whether every line end is CR LF already.
bool LineEndsClean(const String& Text) {
  // Each LF follows a CR of its own; as many CRs as LFs then means no CR stands alone.
  const char* const begin = Text.data();
  const char* const end = begin + Text.size();
  std::size_t feeds = 0;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p) {
    if (p == begin || p[-1] != '\r') return false;
    ++feeds;
  }
  return static_cast<std::size_t>(std::count(begin, end, '\r')) == feeds;
}

// Every line end becomes CR LF: a language whose line ends matter sees one wherever the text
// has one, and the `#language` line ends where its line does.
String NormalizeLineEnds(const String& Text) {
  String r;
  r.reserve(Text.size() + Text.size() / 16);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r') {
      r += "\r\n";
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

const String kSyntaxError = SScriptSyntaxError;
// A text that would keep the parser trying alternatives far longer than any program needs.
const String kProgramTooComplex = SScriptTooComplex;

bool gFirstTokenSkipping = true;

}  // namespace

bool TfsILParser::FirstTokenSkipping() { return gFirstTokenSkipping; }

void TfsILParser::SetFirstTokenSkipping(bool On) { gFirstTokenSkipping = On; }

TfsILParser::TfsILParser(TfsScript* AScript)
    : FILDoc(std::make_unique<TfsXMLDocument>()),
      FScript(AScript) {
  assert(AScript);
}

TStringList* TfsILParser::UsedUnits() const {
  if (!FUsedUnits) FUsedUnits = std::make_unique<TStringList>();
  return FUsedUnits.get();
}

TStringList* TfsILParser::WithNames() const {
  if (!FWithNames) FWithNames = std::make_unique<TStringList>();
  return FWithNames.get();
}

bool TfsILParser::HasWithNames() const { return FWithNames && FWithNames->Count() > 0; }

TfsILParser::~TfsILParser() {
  // The intermediate program of a long text is cold by now: freed in the order that streams.
  if (FILDoc) FILDoc->Root()->ClearFromEnd();
}

TfsParser* TfsILParser::Lexer() const {
  if (!FLexer) FLexer = std::make_unique<TfsParser>();
  return FLexer.get();
}

TfsXMLArena& TfsILParser::Arena() { return *FArena; }

void TfsILParser::ReleaseILBefore(const TfsXMLItem* Item) { Arena().ReleaseBefore(Item); }

const TfsXMLDocument* TfsILParser::GrammarDoc() const { return FGrammar ? FGrammar->Document() : nullptr; }

const TfsXMLItem* TfsILParser::GrammarRoot() const { return FGrammar ? FGrammar->Root() : nullptr; }

TfsSourcePos TfsILParser::BuildErrorTextPos() const { return TfsSourcePos(BuildErrorPos()); }

void TfsILParser::ComposeBuildErrorPos() const {
  FBuildErrorPos.clear();
  AppendLineCol(FBuildErrorPos, FPosLine, FPosCol);
  FPosPending = false;
}

// ---------------------------------------------------------------- the grammar

void TfsILParser::LoadGrammar(const String& ALanguageName) {
  // Found and read before anything changes, so a failure leaves the parser as it was.
  std::shared_ptr<const TfsGrammar> grammar = TfsGrammar::ForLanguage(ALanguageName);
  FLanguageName = ALanguageName;
  FGrammar = std::move(grammar);
  // The defaults with the grammar's keywords and `parser` settings, made once per grammar.
  if (FLexer) FLexer->CopySettings(FGrammar->LexerSettings());
  else FLexer = std::make_unique<TfsParser>(FGrammar->LexerSettings(), nullptr);
  if (!FGrammar->DeclareVars()) FDeclareVarsRequired = false;
  // Identifiers written in a double-byte code page.
  if (FScript->HighByteIdentChars())
    for (int c = 128; c <= 255; ++c) FLexer->IdentChars().Include(static_cast<unsigned char>(c));
}

// ---------------------------------------------------------------- a parse

bool TfsILParser::SourceToIL(const String& Text) {
  // The main text starts the compile: no unit has failed yet.
  if (FCurrentUnit.empty()) FScript->SetCompileError(String(), String(), String());
  TParseResult result = Parse(Text, FILDoc->Root());
  FScript->SetCompileError(result.Message, result.Pos, FScript->CompileErrorUnit());
  return result.Ok;
}

TfsILParser::TParseResult TfsILParser::Parse(const String& Text, TfsXMLItem* Program) {
  String normalized;
  const String& source = LineEndsClean(Text) ? Text : (normalized = NormalizeLineEnds(Text));
  Lexer()->LoadSource(source);

  // The language directive: `#language <name>` from the very first character to the line end.
  int start = 1;
  if (!source.empty() && source[0] == '#') {
    FLexer->MoveTo(2);
    if (SameText(FLexer->ScanWord(), "language")) {
      const std::size_t from = static_cast<std::size_t>(FLexer->Position() - 1);
      const std::size_t cr = source.find('\r', from);
      LoadGrammar(Trim(source.substr(from, cr == String::npos ? String::npos : cr - from)));
      start = cr == String::npos ? FLexer->Size() + 1 : std::min(static_cast<int>(cr) + 3, FLexer->Size() + 1);
    }
  }
  FLexer->MoveTo(start);

  TParseResult result;
  TfsILOutput output(Arena());
  output.Reserve(source.size() / 8);  // about one line of output per eight bytes of source
  TfsILErrorState error;
  bool matched = true;
  const bool hasProgram = FGrammar && FGrammar->ProgramRule() >= 0;
  if (hasProgram) {
    TfsILMatcher matcher(*this, *FGrammar, output, error);
    try {
      matched = matcher.MatchRule(FGrammar->ProgramRule());
    } catch (const TfsILMatcher::TNestedTooDeep&) {
      result.Message = SScriptNestedTooDeep;
      result.Pos = FLexer->PositionToLineCol();
      return result;
    } catch (const EStackOverflow&) {
      // The stack ran short before the nesting limit (a thread with a small stack): the same
      // cause, in the same words.
      result.Message = SScriptNestedTooDeep;
      result.Pos = FLexer->PositionToLineCol();
      return result;
    } catch (const EfsRunStopped& e) {
      result.Message = e.Message();
      result.Pos = FLexer->PositionToLineCol(matcher.Furthest());
      return result;
    } catch (const TfsILMatcher::TTooComplex&) {
      result.Message = kProgramTooComplex;
      result.Pos = FLexer->PositionToLineCol(matcher.Furthest());
      return result;
    } catch (const TfsILMatcher::TBadCode&) {
      result.Message = FLexer->BadCode().Message;
      result.Pos = FLexer->PositionToLineCol(FLexer->BadCode().Position);
      return result;
    }
    if (!matched && !error.Pending()) error.Record(kSyntaxError, FLexer->PositionToLineCol(matcher.Furthest()), false);
    // What follows the program's match is part of no rule: it is an error, not dropped. It is
    // told where the matching looked furthest, as for a program that did not match: a statement
    // the text began and got wrong further on (a `Case` label missing before its comma) stopped
    // the statements there, but the fault lies where its items gave up, not where it began.
    if (matched && !error.Pending() && !FGrammar->IgnoreTail()) {
      while (FLexer->ReadLineEnd()) {
      }
      if (FLexer->Position() <= FLexer->Size())
        error.Record(kSyntaxError, FLexer->PositionToLineCol(std::max(FLexer->Position(), matcher.Furthest())), false);
    }
  }
  if (error.Pending()) {
    result.Message = error.Message().empty() ? kSyntaxError : error.Message();
    result.Pos = error.Pos(*FLexer);
    return result;
  }
  Program->Clear();
  Program->SetName(String(fsil::Program));
  Program->SetText(String());
  output.MoveInto(Program);
  TfsXMLItem* types = Program->Add();
  if (FGrammar && FGrammar->Types()) types->CopyFrom(FGrammar->Types());
  else types->SetName(String(fsil::Types));
  result.Ok = true;
  return result;
}
