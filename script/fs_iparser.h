#pragma once
// TfsParser, the one lexer of the script engine. It has no fixed token set: a grammar
// configures its identifier characters, keywords, comment delimiters, string quote,
// hexadecimal prefix, line-continuation character and case rule, and the parser asks for one
// token of a given kind at a time, moving back itself (MoveTo) when an alternative fails. The
// signature reader and the designer's code highlighter use the same class and set the
// configuration directly, so every operation below is public.
//
// The text is UTF-8 and read byte by byte: positions are 1-based byte offsets into it, and
// bytes 128 and above are neither blanks nor punctuation (they belong to identifiers only when
// IdentChars holds them). Line:column texts count characters, not bytes.
//
// Readers never raise for bad input: one that finds nothing answers '' and leaves the position
// where the caller can restore it. A `#` or `\x` code too long for an integer still reads (as
// the character of its low eight bits), and the lexer keeps the first such code (BadCode) for
// the compiler to report as an error at it.
// Declares TfsCharSet and TfsParser.
#include "core/System.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

class TStringList;

// A set of the 256 byte values.
class TfsCharSet {
public:
  bool Contains(unsigned char C) const { return (FBits[C >> 6] >> (C & 63)) & 1; }
  void Include(unsigned char C) { FBits[C >> 6] |= std::uint64_t(1) << (C & 63); }
  void Clear() { FBits[0] = FBits[1] = FBits[2] = FBits[3] = 0; }

private:
  std::uint64_t FBits[4] = {};
};

// A block comment: the definition text as given and its two delimiters.
struct TfsCommentBlock {
  String Definition;
  String Open;
  String Close;
};

// The settings a lexer keeps as texts. Every compile's lexer starts from its grammar's, and
// rarely changes one: lexers share them until one does.
struct TfsLexerTexts {
  TfsCommentBlock CommentBlock1;
  TfsCommentBlock CommentBlock2;
  String CommentLine1;
  String CommentLine2;
  String HexSequence;
  String SkipChar;
  String StringQuotes;
};

// A grammar's reserved words in a form that a lexer takes over without sorting: the words as
// written, and upper-cased (ASCII) in byte order for lookups.
struct TfsKeywordSet {
  std::vector<String> Words;
  std::vector<String> Upper;
  // Every word is ASCII, so an ASCII word can match only by ASCII case folding.
  bool Ascii = true;
  // No word has an ASCII capital: matched exactly, a word is one of them exactly when its
  // lower-cased form is.
  bool Lower = true;
  static std::shared_ptr<const TfsKeywordSet> Make(const std::vector<String>& Words);
  // Whether the ASCII word is one of the words, ignoring case.
  bool ContainsAscii(std::string_view Word) const;
  // Whether the word is one of the words exactly, byte for byte.
  bool ContainsExact(std::string_view Word) const;

private:
  // Open addressing over Upper by a hash of the upper-cased bytes: the parser asks for nearly
  // every word it reads. Slots hold an index into Upper, -1 when empty; the size is a power of
  // two at least twice the words.
  std::vector<int> FSlots;
  // The same over Words by a hash of their own bytes, for a case-sensitive language.
  std::vector<int> FExactSlots;
  std::size_t FMaxLength = 0;
};

class TfsParser : public TObject {
public:
  TfsParser();
  // With the settings of another lexer (CopySettings) from the start, and no text.
  explicit TfsParser(const TfsParser& Settings, std::nullptr_t);
  ~TfsParser() override;

  // ---- configuration (RestoreDefaults puts every value back; the loaded text stays)
  const TfsCommentBlock& CommentBlock1() const { return FTexts->CommentBlock1; }
  const TfsCommentBlock& CommentBlock2() const { return FTexts->CommentBlock2; }
  // Two delimiters separated by a comma ("{,}", "(*,*)", "/*,*/"); '' switches the block off.
  void DefineCommentBlock1(const String& Definition) { DefineBlock(&TfsLexerTexts::CommentBlock1, Definition); }
  void DefineCommentBlock2(const String& Definition) { DefineBlock(&TfsLexerTexts::CommentBlock2, Definition); }
  // Line-comment openers; '' = none. An opener ending in an identifier character ("rem")
  // opens a comment only as a whole word, and then in any case unless CaseSensitive; other
  // openers compare exactly.
  const String& CommentLine1() const { return FTexts->CommentLine1; }
  void SetCommentLine1(const String& Value) {
    SetText(&TfsLexerTexts::CommentLine1, Value);
    UpdateCommentStarts();
  }
  const String& CommentLine2() const { return FTexts->CommentLine2; }
  void SetCommentLine2(const String& Value) {
    SetText(&TfsLexerTexts::CommentLine2, Value);
    UpdateCommentStarts();
  }
  // Prefix of hexadecimal literals ("$", "0x", "&h"); must not be empty.
  const String& HexSequence() const { return FTexts->HexSequence; }
  void SetHexSequence(const String& Value);
  const TfsCharSet& IdentChars() const { return FIdentChars; }
  TfsCharSet& IdentChars() { return FIdentChars; }
  // IdentChars becomes exactly the bytes of the text.
  void DefineIdentChars(const String& Chars);
  // Reserved words: sorted, searched ignoring case, duplicates ignored.
  TStringList* Keywords() const {
    if (FSharedKeywords) TakeSharedKeywords();
    return KeywordList();
  }
  // Reserved words shared with a grammar: looked up as they are until the list above is
  // asked for, which then receives them.
  void SetSharedKeywords(std::shared_ptr<const TfsKeywordSet> Value);
  // The shared words while they are the lexer's only reserved words; nullptr otherwise.
  const TfsKeywordSet* SharedKeywords() const { return FSharedKeywords.get(); }
  // Line continuation: its first character, followed by nothing but blanks up to the line end,
  // joins the next line to this one. '' = none.
  const String& SkipChar() const { return FTexts->SkipChar; }
  void SetSkipChar(const String& Value) {
    SetText(&TfsLexerTexts::SkipChar, Value);
    UpdateCommentStarts();
  }
  // Whether line ends count as blanks. With it off, CR stays visible to ReadLineEnd.
  bool SkipEOL() const { return FSkipEOL; }
  void SetSkipEOL(bool Value) { FSkipEOL = Value; }
  // Whether the word, number and string readers skip blanks and comments first.
  bool SkipBlanks() const { return FSkipBlanks; }
  void SetSkipBlanks(bool Value) { FSkipBlanks = Value; }
  // The string quote (its first character); exactly `"` selects C-style strings with escapes.
  const String& StringQuotes() const { return FTexts->StringQuotes; }
  void SetStringQuotes(const String& Value) { SetText(&TfsLexerTexts::StringQuotes, Value); }
  // Whether keywords compare exactly (off: ignoring case).
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
  void RestoreDefaults();
  // Takes every setting above (comments, hex prefix, identifier characters, keywords, skip
  // characters, quotes, escapes, case) from another lexer; the text and position stay.
  void CopySettings(const TfsParser& From);

  // ---- the text and the position
  // Text is the source with a NUL appended: one byte past the end always ends every token.
  const String& Text() const { return FText; }
  int Size() const { return FSize; }
  int Position() const { return FPosition; }
  int TokenStart() const { return FTokenStart; }
  // One entry per line: 0, then the position of each line feed (the 0-based offset of the
  // next line's first byte).
  const std::vector<int>& LineStarts() const { return FLineStarts; }
  // The loaded text has no byte above 127: a column is a byte.
  bool AsciiText() const { return FAsciiText; }
  // Line (0-based) has no byte above 127: a column on it is a byte.
  bool LineAscii(int Line) const { return FAsciiText || FLineAscii[static_cast<std::size_t>(Line)]; }
  // Position = TokenStart = 1; the configuration stays.
  void LoadSource(const String& Source);
  // Position = TokenStart = the given position: the way back after a failed alternative.
  void MoveTo(int APosition) {
    assert(APosition >= 1 && APosition <= FSize + 1);
    FPosition = FTokenStart = APosition;
  }
  // Leaves the lexer as reading a word found ahead would: the word at Start (blanks and
  // comments before it skipped), ending at End (Start when there is none).
  void TakeWord(int Start, int End) {
    FTokenStart = Start;
    FPosition = End;
  }
  // "line:column" of Position, both from 1; a line feed belongs to the line it ends.
  String PositionToLineCol() const { return PositionToLineCol(FPosition); }
  String PositionToLineCol(int APosition) const;
  // Position of character column X of line Y; -1 when Y is no line of the text.
  int LineColToPosition(int X, int Y) const;

  // ---- tokens
  // Skips blanks, line continuations and comments; TokenStart = Position afterwards. Inline
  // up to the first byte after the blanks, which nearly always begins no comment.
  void SkipBlanksAndComments() { FPosition = FTokenStart = TokenStartFrom(FPosition); }
  // Where SkipBlanksAndComments from the position would leave Position; the lexer stays where
  // it is. Inline up to the first byte after the blanks, as above.
  int TokenStartFrom(int APosition) {
    // The position in a local: a store to it at every blank would be read back after each
    // byte of the text, which may be any object for all the compiler knows.
    const char* const text = FText.data();
    const int size = FSize;
    const bool skipEol = FSkipEOL;
    int p = APosition;
    // One blank (between two tokens of a line) inline; a run longer than two (a line end and
    // the next line's indentation) out of line, eight bytes at a time.
    if (p <= size && IsBlank(static_cast<unsigned char>(text[p - 1]), skipEol)) {
      ++p;
      if (p <= size && IsBlank(static_cast<unsigned char>(text[p - 1]), skipEol)) p = BlanksEnd(p + 1);
    }
    if (p <= size && MayOpenComment(At(p))) [[unlikely]] p = CommentsEnd(p);
    return p;
  }
  // The first position from APosition on that holds no blank (IsBlank), or Size + 1.
  int BlanksEnd(int APosition) const;
  // Skips blanks and comments; then a run of CR and LF answers true.
  bool ReadLineEnd();
  // A word: a first identifier character that is no digit, then identifier characters.
  String ScanWord();
  String ReadWordToken() { return ScanWord(); }
  // The word ScanWord would read at the position (blanks not skipped), as a view of the text;
  // empty when none begins there. Nothing moves.
  std::string_view WordAt(int APosition) const;
  // ScanWord, but '' for a reserved word (the position stays after it).
  String ReadIdentToken();
  bool KeywordListed(std::string_view Word) const;
  void TakeSharedKeywords() const;
  TStringList* KeywordList() const;
  // One character of 33..47, 58..64, 91..96 or 123..126; never skips blanks.
  String ReadPunctuation();
  // A float or an integer as written; the hexadecimal prefix becomes "$".
  String ReadNumberLiteral();
  // The number ReadNumberLiteral reads where it is decimal digits alone (nearly every number),
  // as its text in the source, no string made for it, the lexer left as ReadNumberLiteral leaves
  // it; empty for any other token, the blanks before it skipped and nothing else read.
  std::string_view ReadPlainNumber();
  // Quoted parts and #codes written together, decoded and wrapped in single quotes.
  String ReadStringLiteral();
  // After a consumed `<`: the text up to the balancing `>` (not consumed), nesting `<` and `[`.
  String ReadBracketedText();

  // The first character code since LoadSource that no character has: the platform's conversion
  // message ("'%s' is not a valid integer value") for a number beyond the integer range, the
  // range error ("范围检查错误") for a number no character's code is, and the position of
  // its `#` or `\`; an empty message when there was none.
  struct TBadCode {
    String Message;
    int Position = 0;
  };
  const TBadCode& BadCode() const { return FBadCode; }

private:
  // The texts, this lexer's own from now on.
  TfsLexerTexts& OwnTexts();
  void SetText(String TfsLexerTexts::*Field, const String& Value);
  void DefineBlock(TfsCommentBlock TfsLexerTexts::*Block, const String& Definition);
  unsigned char At(int P) const { return static_cast<unsigned char>(FText[P - 1]); }
  bool IsBlank(unsigned char C) const { return IsBlank(C, FSkipEOL); }
  static bool IsBlank(unsigned char C, bool SkipEOL) { return C <= 32 && (SkipEOL || C != '\r'); }
  // SkipBlanksAndComments from a byte that may begin a comment or a line continuation.
  void SkipComments();
  // Where SkipComments from the position stops; the lexer stays where it is.
  int CommentsEnd(int APosition);
  // Whether S stands at P. Inline, byte by byte: comment openers and closers are a byte or two,
  // asked for at every byte that may open a comment (a bracket in PascalScript) and at every
  // byte of a block comment.
  bool StartsWithAt(int P, const String& S) const {
    const std::size_t n = S.size();
    // The first byte decides nearly always.
    if (n == 0 || P < 1 || P + static_cast<int>(n) - 1 > FSize || FText[static_cast<std::size_t>(P) - 1] != S[0]) return false;
    for (std::size_t i = 1; i < n; ++i)
      if (FText[static_cast<std::size_t>(P) - 1 + i] != S[i]) return false;
    return true;
  }
  bool MayOpenComment(unsigned char C) const { return (FCommentStarts[C >> 6] >> (C & 63)) & 1; }
  // Recomputes FCommentStarts after a comment opener or the continuation character changed.
  void UpdateCommentStarts();
  bool LineCommentAt(int P, const String& Opener) const;
  bool ContinuationAt(int P) const;
  bool ReadDigits(bool Hex);
  bool ReadInteger();
  bool ReadFloat();
  bool ReadQuotedPart(String& Value);
  bool ReadCharCode(String& Value);
  // The character of the code NumberText (decimal, or "$" and hex digits) written at Position
  // added to Value (U+FFFD for a bad code, which BadCode keeps).
  void AddCodeChar(String& Value, const String& NumberText, int Position);
  int LineOf(int APosition) const;  // 0-based index into FLineStarts

  // Never null, and shared with the lexers the settings were copied from or to: changed only
  // by a lexer that holds them alone (OwnTexts).
  std::shared_ptr<TfsLexerTexts> FTexts;
  // The bytes a comment opener begins with, a word opener's letters in both cases, and the
  // continuation character: the lexer asks at every stop.
  std::uint64_t FCommentStarts[4] = {};
  TfsCharSet FIdentChars;
  // Made when a word is first listed: most lexers only look words up in a grammar's set.
  mutable std::unique_ptr<TStringList> FKeywords;
  mutable std::shared_ptr<const TfsKeywordSet> FSharedKeywords;
  int FTokenStart = 1;
  int FPosition = 1;
  int FSize = 0;
  bool FSkipEOL = true;
  bool FSkipBlanks = true;
  String FText = String(1, '\0');
  std::vector<int> FLineStarts{0};
  bool FAsciiText = true;
  // Per line, whether it has no byte above 127; empty for an ASCII text.
  std::vector<unsigned char> FLineAscii;
  bool FCaseSensitive = false;
  TBadCode FBadCode;
};
