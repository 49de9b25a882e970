/*
 * Turns a mask expression into an automaton, then matches typed input against it one character at
 * a time. Compiling runs in a fixed order: the source is decoded from UTF-8, lexed, parsed into a
 * tree and handed to the automaton, and a stage that recorded errors ends the run with an
 * exception carrying the list. The matching methods first check that a compilation succeeded and
 * then delegate to the automaton, with automatic filling and removal of forced literals added
 * around it.
 */
#include "editors/cxRegExpr.h"

#include "core/StrUtils.h"
#include "core/Streams.h"
#include "editors/cxClasses.h"
#include "editors/cxRegExprAutomat.h"
#include "editors/cxRegExprConsts.h"
#include "editors/cxRegExprTree.h"

TcxRegExpr::TcxRegExpr()
    : FErrors(std::make_unique<TcxRegExprErrors>()), FLexems(std::make_unique<TcxLexems>()),
      FSource(std::make_unique<TMemoryStream>()) {}

TcxRegExpr::~TcxRegExpr() { Discard(); }

void TcxRegExpr::Discard() {
  FSource->Clear();
  FErrors->Clear();
  FLexems->Clear();
  // These are plain pointers to items owned elsewhere, so they must not outlive the tree and the
  // replaced items released below.
  FGroups.clear();
  FAutomaton.reset();
  FReplaced.clear();
  FText.clear();
  FReadIndex = 0;
  FLexemIndex = 0;
  FColumn = 0;
  FLineNo = 1;
  FDepth = 0;
  FTreeSize = 0;
  FCompiled = false;
}

TMemoryStream* TcxRegExpr::Source() const { return FCompiled ? FSource.get() : nullptr; }

void TcxRegExpr::Compile(const String& Text) {
  TStringStream Stream(Text);
  Compile(&Stream);
}

void TcxRegExpr::Compile(TStream* Stream) {
  // Errors of a failed attempt stay readable until the next call, which clears them here.
  if (FFirstCompile) FFirstCompile = false;
  else Discard();
  try {
    if (!Stream) throw Exception(cxRegExprText::SourceNotAssigned);
    FSource->LoadFromStream(Stream);
  } catch (const std::exception&) {
    AddError(0, 0, TranslateLibraryString(cxRegExprText::SourceNotAssigned));
    throw EcxRegExprError(FErrors.get());
  }
  FText = Utf8ToUtf32(std::string_view(static_cast<const char*>(FSource->Memory()), static_cast<std::size_t>(FSource->Size())));
  // An empty text has no character to clear the flag, so it counts as blank too.
  bool Blank = true;
  for (char32_t c : FText)
    if (!(c == U' ' || c == 0 || c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r')) Blank = false;
  if (Blank) {
    AddError(0, 0, TranslateLibraryString(cxRegExprText::SourceEmpty));
    throw EcxRegExprError(FErrors.get());
  }
  Lex();
  if (FErrors->Count() > 0) throw EcxRegExprError(FErrors.get());
  std::unique_ptr<TcxRegExprParserAlts> Tree = Parse();
  if (FErrors->Count() > 0) {
    // The unfinished tree goes together with the group pointers and replaced items, while the
    // error list stays because the exception refers to it.
    Tree.reset();
    FGroups.clear();
    FReplaced.clear();
    throw EcxRegExprError(FErrors.get());
  }
  FAutomaton = std::make_unique<TcxRegExprAutomat>(std::move(Tree), this);
  FCompiled = true;
  // The flag is already set, so a handler told of a filled literal finds the expression compiled.
  if (FAutoFill) FAutomaton->FillLiterals();
}

// There is no bounds check, so callers test AtEnd first. CR advances the line and LF resets the
// column: after CR LF the next character is column 1 of the next line.
char32_t TcxRegExpr::ReadChar() {
  const char32_t c = FText[static_cast<std::size_t>(FReadIndex++)];
  if (c == U'\r') ++FLineNo;
  if (c == U'\n') FColumn = 0;
  else ++FColumn;
  return c;
}

// Gives 0 past the end, which a NUL in the source also gives; AtEnd tells them apart.
char32_t TcxRegExpr::Peek(int Offset) const {
  const std::size_t I = static_cast<std::size_t>(FReadIndex + Offset);
  return I < FText.size() ? FText[I] : 0;
}

void TcxRegExpr::AddError(int LineNo, int Column, const String& Text) {
  FErrors->Add(new TcxRegExprError(LineNo, Column, Text));
}

void TcxRegExpr::AddLexem(int Kind, const String& Text, int LineNo, int Column) {
  TcxLexem Lexem;
  Lexem.Kind = Kind;
  Lexem.Text = Text;
  Lexem.LineNo = LineNo;
  Lexem.Column = Column;
  FLexems->Add(Lexem);
}

String TcxRegExpr::TreeAsText() const { return FAutomaton ? FAutomaton->Tree().AsText() : String(); }

// --- matching ---------------------------------------------------------------------------------

void TcxRegExpr::RaiseNotCompiled() { throw EcxEditError(TranslateLibraryString(cxRegExprText::NotCompiled)); }

void TcxRegExpr::SetAutoFill(bool Value) {
  FAutoFill = Value;
  if (FCompiled && Value) FAutomaton->FillLiterals();
}

bool TcxRegExpr::Accept(char32_t& Ch) {
  CheckCompiled();
  const bool Result = FAutomaton->Accept(Ch, FCaseInsensitive);
  // A complete match is not extended, so literals that could still follow are left to the user.
  if (FAutoFill && Result && !FAutomaton->IsAccepting()) FAutomaton->FillLiterals();
  return Result;
}

// Refused characters are skipped and feeding goes on: "1a2" fed to \d\d gives "12". The automaton
// is called directly, so nothing is filled in, and the result keeps the spelling of Text because
// only the copy can be changed.
String TcxRegExpr::FeedText(const String& Text) {
  CheckCompiled();
  String Result;
  for (char32_t c : Utf8ToUtf32(Text)) {
    char32_t Copy = c;
    if (FAutomaton->Accept(Copy, FCaseInsensitive)) AppendUtf8(Result, c);
  }
  return Result;
}

bool TcxRegExpr::StepBack() {
  CheckCompiled();
  // Filled literals go first, so that the step below takes back the character typed before them.
  if (FAutoFill) FAutomaton->SkipBackOverLiterals();
  return FAutomaton->StepBack();
}

void TcxRegExpr::Restart() {
  CheckCompiled();
  FAutomaton->Restart();
}

bool TcxRegExpr::IsComplete() {
  CheckCompiled();
  return FAutomaton->IsAccepting();
}

bool TcxRegExpr::AtStart() {
  CheckCompiled();
  return FAutomaton->AtStart();
}

void TcxRegExpr::DoLiteralAdded(char32_t Ch) {
  if (OnLiteralAdded) OnLiteralAdded(Ch);
}

void TcxRegExpr::DoLiteralRemoved() {
  if (OnLiteralRemoved) OnLiteralRemoved();
}
