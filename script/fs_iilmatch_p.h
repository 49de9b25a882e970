#pragma once
// Private to the front end: the output under construction, the error state, and the matcher
// that walks a grammar over the lexer.
//
// Output: the elements of the intermediate program, built as a tree while matching. The
// output holds a row of finished elements not yet inside any other; an item remembers the
// count when it begins, and what it wrote is every element from there on. Wrapping that in a
// node moves those elements under a new one that takes their place (an element without
// children when the item wrote none); a failed node drops them by cutting the row back to the
// remembered count. Nothing is written as text and read back, and the work stays
// proportional to the output however deep the nodes are.
// Declares TfsILOutput, TfsILErrorState and TfsILMatcher.
#include "script/fs_igrammar.h"
#include "core/StackSpace.h"

#include <memory>
#include <vector>

class TfsILParser;
class TfsParser;
class TfsXMLArena;
class TfsXMLItem;

class TfsILOutput {
public:
  // The elements written are made in Arena.
  explicit TfsILOutput(TfsXMLArena& Arena);
  ~TfsILOutput();
  TfsILOutput(const TfsILOutput&) = delete;
  TfsILOutput& operator=(const TfsILOutput&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  void Reserve(std::size_t Items) { FItems.reserve(Items); }
  // A new element without children or attributes at the end of the row.
  TfsXMLItem* Add(TXmlSharedName Name);
  // Takes the element (one without a parent) to the end of the row.
  void Add(std::unique_ptr<TfsXMLItem> Item);
  // The elements from Index on become the children of a new element, which takes their place.
  TfsXMLItem* Wrap(int Index, TXmlSharedName Name);
  // The row's one element from Index on when it stands there alone, named Name (the shared
  // name itself: a name of the same text held otherwise does not count); else nullptr. The
  // caller renames it or wraps it, and a Keep of it is forgotten as a Wrap forgets it.
  TfsXMLItem* OnlyFrom(int Index, TXmlSharedName Name);
  // The same whatever its name.
  TfsXMLItem* OnlyFrom(int Index);
  // Drops the elements from Index on.
  void Truncate(int Index);
  // Takes the elements from Index on out of the row.
  std::vector<std::unique_ptr<TfsXMLItem>> TakeFrom(int Index);
  // Makes every element of the row a child of Parent, in order, leaving the row empty.
  void MoveInto(TfsXMLItem* Parent);

  // The operator element of a bracket, "(" or ")", at Line:Col. It stands in the row as a mark
  // until something takes it into an element: an expression that turns out to stand between
  // two of them alone (DropBracketsAround) has no element made for either.
  void AddBracket(bool Open, int Line, int Col);
  // When the row from Index on begins with a bracket that its last element closes, written by
  // AddBracket both: drops the two and answers true.
  bool DropBracketsAround(int Index) { return FMarks != 0 && DropMarkedBrackets(Index); }

  // One element of the row kept aside for a second match of the same text: Keep names it
  // (answering a number for Restore), a Truncate that would drop it keeps it out of the row
  // instead, and Restore puts it back at the row's end. Anything that takes it into another
  // element or out of the row forgets it.
  int Keep(int Index);
  bool Restore(int Kept);

private:
  void Forget(int Index) {
    if (FKept && !FKeptAside && FKeptIndex >= Index) FKept = nullptr;
  }
  // A bracket's mark: bit 0 set, bit 1 for "(", the column above it and the line in the upper
  // half; never the address of an element.
  static bool IsMark(const TfsXMLItem* Item) { return reinterpret_cast<std::uintptr_t>(Item) & 1u; }
  // Makes the elements of the marks from Index on.
  void MakeMarked(int Index) {
    if (FMarks == 0) return;
    for (auto it = FItems.begin() + Index; it != FItems.end(); ++it)
      if (IsMark(*it)) *it = MarkedElement(*it);
  }
  TfsXMLItem* MarkedElement(TfsXMLItem* Mark);
  bool DropMarkedBrackets(int Index);

  TfsXMLArena& FArena;
  TfsXMLItem* FKept = nullptr;
  int FKeptIndex = 0;
  int FKeptSerial = 0;
  bool FKeptAside = false;  // out of the row, owned here
  // Owned: the row's elements go with it. Plain pointers, since a wrap moves the row's tail
  // under a new element on nearly every node closed.
  std::vector<TfsXMLItem*> FItems;
  // Marks written so far (an upper bound of those in the row): none, and no row is looked at
  // for them.
  int FMarks = 0;
  const TXmlSharedName FOpName, FOpenText, FCloseText;
};

// The first error recorded and not dropped since the run began. Errors are recorded at nearly
// every list's end and most are dropped again: one found in the text being matched keeps its
// position until it is reported, and is turned into "line:column" only then.
class TfsILErrorState {
public:
  TfsILErrorState() = default;
  TfsILErrorState(const TfsILErrorState&) = delete;
  TfsILErrorState& operator=(const TfsILErrorState&) = delete;
  bool Pending() const { return FPending; }
  const String& Message() const { return *FMessage; }
  // "line:column" of the error, a position in Text converted by Text's lexer.
  String Pos(const TfsParser& Text) const;
  // Whether the item that recorded it has term="1".
  bool Term() const { return FTerm; }
  // Counts the errors recorded, so a loop knows whether the pending one arose in its last
  // iteration.
  int Serial() const { return FSerial; }
  // Whether no loop may drop it: a list broken after a separator.
  bool Final() const { return FFinal; }
  // Records the error unless one is pending: at Position of the text being matched. Message
  // stays while the state is in use (a grammar's text or a constant).
  void Record(const String& Message, int Position, bool Term);
  // The same with the position already written out (an error in another text) and a message
  // of its own.
  void Record(const String& Message, const String& Pos, bool Term);
  // Makes the pending error final: it no longer ends a loop quietly.
  void Seal() {
    FTerm = false;
    FFinal = FPending;
  }
  // Drops the pending error unless it is final.
  void Drop();

private:
  bool FPending = false;
  const String* FMessage = &FOwnMessage;
  String FOwnMessage;
  int FPosition = 0;  // 0 when FPos holds it written out
  String FPos;
  bool FTerm = false;
  bool FFinal = false;
  int FSerial = 0;
};

// Matches grammar items, writing into Output and Error. Nesting beyond
// TfsILParser::MaxNesting (counted along the chain of unit parsers), or an element of the
// output that would stand deeper under the intermediate program's root than the XML reader
// takes, raises TfsILMatcher::TNestedTooDeep, and nesting beyond the stack EStackOverflow,
// with the lexer where it got to; more trials than the source can need raise
// TfsILMatcher::TTooComplex.
class TfsILMatcher {
public:
  // Thrown when the matching has tried more items than any program of its source's size
  // needs: the grammar backtracks, and some damaged texts would take it exponentially long.
  struct TTooComplex {};
  // Thrown when a string literal held a character code that fits no integer (the lexer's
  // BadCode tells which and where).
  struct TBadCode {};
  // Thrown when the program nests deeper than the parser takes.
  struct TNestedTooDeep {};

  TfsILMatcher(TfsILParser& Parser, const TfsGrammar& Grammar, TfsILOutput& Output, TfsILErrorState& Error);

  // The rule definition at Index, from the lexer's position.
  bool MatchRule(int Index);
  // The start of the furthest token the matching tried to read.
  int Furthest() const { return FFurthest; }

private:
  // The next token as each reader would see it from a position, for the First sets.
  // What the look-ahead learns from its token's first byte alone, by byte: the character, whether
  // it is punctuation and its word in TfsFirstTokens::Punct, and the kFirst... classes a number
  // or a string beginning with it gives.
  struct TPeekByte {
    unsigned char Char = 0;
    bool Punct = false;
    unsigned char PunctIndex = 0;
    std::uint8_t Classes = 0;
  };
  struct TPeek {
    int Position = 0;  // where it was taken; 0 = not yet
    int Start = 0;     // after blanks and comments
    int WordEnd = 0;   // after the word, when there is one
    int WordId = -1;   // TfsGrammar::WordId of the word
    // For Admits: the punctuation character's bit in TfsFirstTokens::Punct (no bit when there
    // is none), the word's in Words (none without an id below 256), and in Byte.Classes the
    // kFirst... classes of the token (a word not reserved is an identifier).
    TPeekByte Byte;
    bool Word = false;
    mutable signed char Reserved = -1;  // -1 until asked: whether the word is reserved
    bool Ascii = false;  // the word has no byte above 127
    unsigned char WordIndex = 0;
    std::uint64_t PunctMask = 0;
    std::uint64_t WordMask = 0;
    // Where an identifier's reader looked for it: the end of a reserved word, else Start.
    int IdentTried = 0;
  };
  // A look-ahead not taken: what TakePeek starts from.
  static const TPeek kNoPeek;
  // The look-ahead at the lexer's position: taken once per position.
  const TPeek& Peek();
  const TPeek& TakePeek();
  bool Admits(const TfsFirstTokens& First, const TPeek& P) const;
  bool Reserved(const TPeek& P) const;
  // Whether Match may answer for the item when the next token is outside its First: a trial
  // that could record an error is made unless one is pending anyway.
  bool MayAnswer(const TfsGrammarItem& Item) const { return Item.Skippable && FAnswerTrials && (!Item.MayRecord || FError.Pending()); }

  // Answers for the item when it may, as its trial would (whether it matches nothing), else
  // tries it. Inline in the loops over children and alternatives, where most items are
  // answered for.
  bool Match(const TfsGrammarItem& Item, int Depth);
  bool Try(const TfsGrammarItem& Item, int Depth);
  // Try for a TfsGrammarItem::PlainToken: the item tried most, kept apart from TryTokenItem,
  // whose node, children and `<...>` reference it has none of.
  bool TryToken(const TfsGrammarItem& Item, int Depth);
  // Try's part for a token with a node or children of its own, or a `<...>` reference, from
  // where Try stands: the token read (its text kept for the item's `add`), then what the item
  // writes and its children.
  bool TryTokenItem(const TfsGrammarItem& Item, int Depth, int Start, int StartLines);
  bool MatchChildren(const TfsGrammarItem& Item, int Depth);
  // Try's part for a rule that TfsGrammar::Chains, from where Try stands (counted, nesting
  // checked, at Start): the rule's items, and the items of each rule a reference among them
  // leads to, in one frame. An operand under an expression's precedence levels is matched
  // without a frame, count or check for each level beyond what the trial of each does.
  bool MatchChain(const TfsGrammarItem& Item, int Depth, int Start);
  // The rules MatchChain keeps open at once; a reference deeper than that is tried as any other.
  static constexpr int kChainLevels = TfsChainPlan::kMaxLevels;
  // The same in the caller's frame: Try's, where most children are matched, without a frame
  // of its own between one level of nesting and the next.
  bool MatchChildrenHere(const TfsGrammarItem& Item, int Depth);
  // For a TfsGrammarItem::SecondTokenTest rule at the lexer's position: true when its trial
  // would fail after its word, having done what that trial does but write (and take back).
  bool FailsAtSecondToken(const TfsGrammarItem& Item, int Depth);
  // Reads the item's token; Token is its text where the item's `add` writes it.
  bool MatchToken(const TfsGrammarItem& Item, String& Token);
  // Whether the item's token is read from the look-ahead (taken now for a word), and then
  // MatchToken's reading without the token's text, and that text when an `add` writes it.
  bool PeekServes(const TfsGrammarItem& Item);
  bool MatchPeeked(const TfsGrammarItem& Item);
  std::string_view PeekedView(const TfsGrammarItem& Item) const;
  bool MatchSwitch(const TfsGrammarItem& Item, int Depth, int Start);
  bool MatchLoop(const TfsGrammarItem& Item, int Depth, int Start);
  // A list whose iteration after a separator failed: the error there, sealed. At: where the
  // iteration began, or how far it looked when it Begun an item (matched a token).
  void BreakList(const TfsGrammarItem& Item, int At, bool Begun, int SerialBefore);
  void MatchOptional(const TfsGrammarItem& Item, int Depth, int Start);
  void CheckNesting(int Depth) const;
  // Before elements are made: Levels of them, one inside another, at the current place.
  void CheckOutputDepth(int Levels) const;
  void CountTrial();
  void TrialCheck();
  // A Retried rule's last match, kept for the next alternative that begins with it: the
  // element kept by the output, and the matcher's state before and after.
  struct TRetriedMatch {
    const TfsGrammarItem* Item = nullptr;
    int Start = 0;
    int End = 0;
    int TokenStart = 0;
    int Depth = 0;
    int OpenNodes = 0;
    int FurthestBefore = 0;
    int FurthestAfter = 0;
    long long Tokens = 0;
    long long Trials = 0;
    int Kept = 0;
  };
  // What a Retried rule began with, by FOpenNodes where it began (its low bits; Level tells
  // whether a deeper one took the place since).
  struct TRetriedStart {
    int Level = -1;
    int Furthest = 0;
    int Serial = 0;
    long long Tokens = 0;
    long long Trials = 0;
  };
  static constexpr unsigned kRetriedStarts = 32;
  // At the start of the trial of an item with AnswerAtStart: 1 when the rule's last match, put
  // back, stands for it (RetriedStart), -1 when it fails at its second token
  // (FailsAtSecondToken), 0 when it is to be tried.
  int AnswerAtStart(const TfsGrammarItem& Item, int Start, int Depth);
  // At the start of a Retried rule's trial: true when its last match, put back, stands for it.
  bool RetriedStart(const TfsGrammarItem& Item, int Start, int Depth);
  void RetriedMatched(const TfsGrammarItem& Item, int Start, int StartLines, int Depth);

  void CloseNode(const TfsGrammarItem& Item, bool Matched, int Start, int StartLines, int Depth);
  // CloseNode's element made of the one it would wrap, renamed in place, when the node is a
  // designator around one name, an expression around a designator written so (at the
  // expression's positions, Line:Col and Line1:Col1) or an expression around one literal
  // ending at Line1:Col1; nullptr, and nothing done, otherwise.
  TfsXMLItem* LoneNameInPlace(const TfsGrammarItem& Item, TXmlSharedName Name, int StartLines, int Line, int Col,
                              int Line1, int Col1);
  void InlineUses(int StartLines, int Depth);
  void WriteAdd(const TfsGrammarItem& Item, String&& Token);
  // The same for an item without `addtext`, its token copied from where it lies.
  void WriteAdd(const TfsGrammarItem& Item, std::string_view Token);
  // The same for an item whose `add` writes no token: the empty text is made in a frame of
  // its own, not in the recursive Try's.
  [[gnu::noinline]] void WriteAdd(const TfsGrammarItem& Item);
  void WriteReference(const String& Text);
  void RecordError(const TfsGrammarItem& Item, int Start);
  // An item that did not match: its error recorded, the lexer back where it began.
  void Refused(const TfsGrammarItem& Item, int Start);

  // Where the item's first token begins: Start after blanks and comments. Inline, for a node
  // closed where the look-ahead or a skip remembered knows it; else SkipToFirstToken.
  int FirstTokenPos(int Start);
  int SkipToFirstToken(int Start);
  // Where skipping blanks and comments from a position lands, for the last positions skipped
  // from (by the position's low bits): the same text always skips the same way.
  struct TSkip {
    int From = 0;
    int To = 0;
  };
  static constexpr unsigned kSkips = 16;
  void RememberSkip(int From, int To) { FSkips[static_cast<unsigned>(From) % kSkips] = {From, To}; }
  // Line and column of a position, both from 1, as TfsParser::PositionToLineCol. Inline on the
  // line of the position asked for before (the position of nearly every element written), an
  // ASCII line or one whose characters are counted; else LineColOfFar.
  void LineColOf(int Position, int& Line, int& Col);
  void LineColOfFar(int Position, int& Line, int& Col);
  void CountColumns(int Line);
  bool SameToken(const String& Token, const String& Text) const;

  TfsILParser& FParser;
  const TfsGrammar& FGrammar;
  TfsParser& FLexer;
  TfsILOutput& FOutput;
  TfsILErrorState& FError;
  // The shared name "op" and texts "(" and ")": an `add` of them is a bracket (AddBracket).
  const String* const FOpName;
  const String* const FOpenText;
  const String* const FCloseText;
  // The names of a designator and of its steps: a designator of one step alone is written as
  // one element.
  const TXmlSharedName FDsgnName, FNodeName;
  // The literals' names: an expression of one literal alone is written as one element too.
  const TXmlSharedName FNumberName, FStringName;
  int FFurthest = 1;
  // Tokens matched so far, kept or not: whether an iteration began an item at all.
  long long FTokensMatched = 0;
  // The elements now being built around what is written: each is made, when its item has
  // matched, with everything written since the item began inside it. An element written now
  // therefore stands this many levels below the row it ends up in.
  int FOpenNodes = 0;
  // Items tried so far, and how many the source may take: real programs try a few dozen
  // items per byte of source at most.
  long long FTrials = 0;
  long long FTrialLimit;
  // The next count of trials at which CountTrial looks at the limit or stops to let the compile
  // be stopped: whichever comes first.
  long long FTrialCheck;
  // The deepest an item may nest here: what the parsers inlining this one used is taken off
  // once, not added at every item tried.
  const int FNestingLimit;
  bool FAnswerTrials;
  bool FShortcuts;  // through plain references and single-item rules without a trial of their own
  // The lexer's reserved words are the grammar's keywords, compared ignoring ASCII case (for an
  // ASCII word), or exactly when none has a capital: a word's id tells whether it is reserved.
  bool FReservedById;
  TPeek FPeek;
  // The look-ahead FailsAtSecondToken took after a word: the trial that reads the word, when
  // the rule is tried after all, looks there next.
  TPeek FPeekAfterWord;
  // The stack kept free below the matching, the thread's bounds read once per compile.
  const TStackFloor FStackFloor;
  // What each byte may begin or continue, for the look-ahead: the lexer's settings, which stay
  // while the matching runs.
  enum : unsigned char { kIdentChar = 1, kDigitChar = 2, kPunctChar = 4, kNumberChar = 8, kStringChar = 16 };
  unsigned char FCharKinds[256];
  TPeekByte FPeekBytes[256];
  // For a byte that continues a word: 256 and the byte lower-cased (ASCII capitals only), as
  // the word's hash takes it in; 0 for any other byte.
  std::uint16_t FWordBytes[256];
  TSkip FSkips[kSkips];
  TRetriedMatch FRetried;
  TRetriedStart FRetriedStarts[kRetriedStarts];
  int FLastLine = 0;  // the line of the last position converted
  // For line FColumnsLine (one with a byte above 127): the characters among its first N bytes,
  // by N.
  int FColumnsLine = -1;
  std::vector<int> FColumns;
};
