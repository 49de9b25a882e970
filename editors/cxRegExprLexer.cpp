// The lexer of mask expressions: the main level, quotes, escapes, character classes and
// braces, each recording every error it meets with its line and column.
#include "core/FormatSettings.h"
#include "core/StrUtils.h"
#include "editors/cxClasses.h"
#include "editors/cxRegExpr.h"
#include "editors/cxRegExprConsts.h"

namespace {

// NUL counts as white space, as in the blank test of Compile and in the \s item.
bool IsWhite(char32_t c) { return c == U' ' || c == 0 || c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r'; }

int HexValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  // -1 marks a character that is not a hexadecimal digit, since 0 is a valid value.
  return -1;
}

String Str(char32_t c) {
  String Result;
  AppendUtf8(Result, c);
  return Result;
}

// The escapes that stand for a class of characters.
int EscapeClassKind(char32_t c) {
  switch (c) {
    case U'd': return lkDigit;
    case U'D': return lkNonDigit;
    case U's': return lkSpace;
    case U'S': return lkNonSpace;
    case U'w': return lkWordChar;
    case U'W': return lkNonWordChar;
    default: return -1;
  }
}

// The escapes that stand for one control character.
char32_t EscapeControl(char32_t c) {
  switch (c) {
    case U'a': return 7;
    case U'e': return 27;
    case U'f': return 12;
    case U'n': return 10;
    case U'r': return 13;
    case U't': return 9;
    // 0 can mean "no control escape" because none of the escapes above yields NUL.
    default: return 0;
  }
}

}  // namespace

// Reads one character at a time and hands quotes, escapes, classes and braces to their own
// methods, which continue from the shared read index and return just after their part. Errors do
// not stop the loop, so one pass reports as many as it finds.
void TcxRegExpr::Lex() {
  while (!AtEnd()) {
    const char32_t c = ReadChar();
    if (IsWhite(c)) continue;
    // Taken after the read, so the column already counts this character and starts from 1.
    const int Line = FLineNo, Col = FColumn;
    switch (c) {
      case U'\'': LexQuoted(); break;
      case U'(': ++FDepth; AddLexem(lkOperator, "(", Line, Col); break;
      case U')': --FDepth; AddLexem(lkOperator, ")", Line, Col); break;
      case U'*': case U'+': case U'?': case U'|': AddLexem(lkOperator, Str(c), Line, Col); break;
      case U'.': AddLexem(lkAnyChar, ".", Line, Col); break;
      case U'/': AddLexem(lkDateSeparator, "/", Line, Col); break;
      case U':': AddLexem(lkTimeSeparator, ":", Line, Col); break;
      case U'[': AddLexem(lkOperator, "[", Line, Col); LexClass(); break;
      case U'\\': LexEscape(); break;
      case U'{': AddLexem(lkOperator, "{", Line, Col); LexBraces(); break;
      default: AddLexem(lkLiteral, Str(c), Line, Col); break;
    }
  }
  // Only the final balance is checked here; the parser finds ")(".
  if (FDepth > 0) AddError(0, 0, RegExprText(cxRegExprText::Missing, ")"));
  // "(a))" ends at depth -1 and "(a" at 1. Position 0, 0 leaves the place out of the message, as
  // no single character is to blame.
  if (FDepth < 0) AddError(0, 0, RegExprText(cxRegExprText::Unnecessary, ")"));
}

// After the opening quote: every character up to the closing one is a literal; two quotes
// in a row are one quote.
void TcxRegExpr::LexQuoted() {
  while (!AtEnd()) {
    const char32_t c = ReadChar();
    if (c == U'\'') {
      // In 'it''s' the quote after "t" is followed by another, so the second is consumed and one
      // quote becomes a literal; the last quote has no partner and ends the text.
      if (Peek() != U'\'' || AtEnd()) return;
      ReadChar();
    }
    AddLexem(lkLiteral, Str(c), FLineNo, FColumn);
  }
  // The column points one past the last character read, where the closing quote was expected.
  AddError(FLineNo, FColumn + 1, RegExprText(cxRegExprText::Missing, " ' "));
}

// After the backslash; the lexem carries the backslash's position.
void TcxRegExpr::LexEscape() {
  const int Line = FLineNo, Col = FColumn;
  if (AtEnd()) return;
  const char32_t c = ReadChar();
  // Only 1 to 9 refer to groups; \0 falls through to the last branch and is the literal "0".
  if (c >= U'1' && c <= U'9') {
    AddLexem(lkGroupRef, Str(c), Line, Col);
  } else if (IsWhite(c)) {
    AddError(FLineNo, FColumn, RegExprText(cxRegExprText::SpaceAfterBackslash));
  } else if (const int Kind = EscapeClassKind(c); Kind >= 0) {
    AddLexem(Kind, Str(c), Line, Col);
  } else if (const char32_t Control = EscapeControl(c); Control != 0) {
    AddLexem(lkLiteral, Str(Control), Line, Col);
  } else if (c == U'p') {
    // The decimal separator is fixed as a literal at compile time, unlike the date and time
    // separators, which get lexem kinds of their own.
    AddLexem(lkLiteral, Str(static_cast<unsigned char>(FormatSettings().DecimalSeparator)), Line, Col);
  } else if (c == U'x') {
    int Code = 0;
    // Exactly two digits are read: \x41 gives 4 * 16 + 1 = 65, the letter "A". A wrong character
    // is consumed and reported, and no literal is added.
    for (int Digit = 0; Digit < 2; ++Digit) {
      if (AtEnd()) {
        AddError(FLineNo, FColumn + 1, RegExprText(cxRegExprText::HexExpected));
        return;
      }
      const char32_t h = ReadChar();
      if (HexValue(h) < 0) {
        AddError(FLineNo, FColumn, RegExprText(cxRegExprText::HexExpectedNot, Str(h)));
        return;
      }
      Code = Code * 16 + HexValue(h);
    }
    AddLexem(lkLiteral, Str(static_cast<char32_t>(Code)), Line, Col);
  } else {
    // Any other character stands for itself, which is how operators are written as literals, for
    // example \* or \(.
    AddLexem(lkLiteral, Str(c), Line, Col);
  }
}

// After "[": members up to "]"; "^" first negates, "-" between members is a range.
void TcxRegExpr::LexClass() {
  bool First = true;
  while (!AtEnd()) {
    const char32_t c = ReadChar();
    if (IsWhite(c)) continue;
    const int Line = FLineNo, Col = FColumn;
    // White space does not use up the first place, so "[ ^a]" still negates.
    const bool WasFirst = First;
    First = false;
    switch (c) {
      case U'\'': LexQuoted(); continue;
      case U'/': AddLexem(lkDateSeparator, "/", Line, Col); continue;
      case U':': AddLexem(lkTimeSeparator, ":", Line, Col); continue;
      case U'\\': LexEscape(); continue;
      case U']': AddLexem(lkOperator, "]", Line, Col); return;
      default: break;
    }
    // In first place "^" is the negation and anything else reaching this point is a member, so
    // "[-a]" starts with a literal "-". Later on, "^" is an ordinary member.
    if (WasFirst) {
      AddLexem(c == U'^' ? lkOperator : lkLiteral, Str(c), Line, Col);
      continue;
    }
    if (c != U'-') {
      AddLexem(lkLiteral, Str(c), Line, Col);
      continue;
    }
    while (!AtEnd() && IsWhite(Peek())) ReadChar();
    if (AtEnd()) {
      AddLexem(lkOperator, "-", Line, Col);
      AddError(FLineNo, FColumn + 1, RegExprText(cxRegExprText::Missing, "]"));
      return;
    }
    // White space after the "-" has been skipped to see what follows: in [a-z] it is the range
    // operator, in [a-] or [a- ] a literal.
    AddLexem(Peek() == U']' ? lkLiteral : lkOperator, "-", Line, Col);  // a trailing "-" is a member
  }
  AddError(FLineNo, FColumn + 1, RegExprText(cxRegExprText::Missing, "]"));
}

// After "{": integers, "," and the closing "}".
void TcxRegExpr::LexBraces() {
  while (!AtEnd()) {
    // Only looked at, not read, so that a digit can start a number with its own position.
    const char32_t c = Peek();
    if (IsAsciiDigit(c)) {
      ReadChar();
      const int Line = FLineNo, Col = FColumn;
      // A run of digits becomes one lexem: {2,12} gives "2", ",", "12" and "}". The text is kept
      // as written, without a range check here.
      String Digits = Str(c);
      while (!AtEnd() && IsAsciiDigit(Peek())) Digits += static_cast<char>(ReadChar());
      AddLexem(lkInteger, Digits, Line, Col);
      continue;
    }
    ReadChar();
    // White space ends a number, so "1 2" gives two integers instead of 12.
    if (IsWhite(c)) continue;
    if (c == U',' || c == U'}') {
      AddLexem(lkOperator, Str(c), FLineNo, FColumn);
      if (c == U'}') return;
    } else {
      // The wrong character is dropped and scanning goes on to the "}", so several mistakes in one
      // pair of braces are each reported.
      AddError(FLineNo, FColumn, RegExprText(cxRegExprText::Illegal, c == U'\'' ? String(" ' ") : Str(c)));
    }
  }
  AddError(FLineNo, FColumn + 1, RegExprText(cxRegExprText::Missing, "}"));
}
