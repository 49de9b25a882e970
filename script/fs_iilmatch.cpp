// Matching grammar items over the lexer: tokens, structures, loops, nodes, `add` elements,
// `<...>` references and the errors they record.
#include "script/fs_iilmatch_p.h"
#include "script/fs_icharclass_p.h"

#include "script/fs_iconst.h"
#include "script/fs_iilconst.h"
#include "script/fs_iilparser.h"
#include "script/fs_iparser.h"
#include "script/fs_iscript.h"
#include "script/fs_xml.h"
#include "core/StackSpace.h"
#include "core/StrUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>

namespace {

// Stack kept free below the matcher: what the lexer, a unit's file reading and the error
// routines need after the deepest match.
constexpr std::size_t kStackReserve = 256 * 1024;

using K = TfsGrammarKind;

const String kSyntaxErrorText = SScriptSyntaxError;

// Keeps the furthest position over a stretch that counts its own from a new start: the greater
// of the two when the stretch ends, however it ends.
struct TKeepFurthest {
  explicit TKeepFurthest(int& Furthest) : F(Furthest), Saved(Furthest) {}
  ~TKeepFurthest() { F = std::max(F, Saved); }
  TKeepFurthest(const TKeepFurthest&) = delete;
  TKeepFurthest& operator=(const TKeepFurthest&) = delete;
  int& F;
  const int Saved;
};

// The unit name an element written inside a uses clause names: the `text` value of its first
// element without children that has one, without the quotes of the string token; '' when none.
String UnitNameOf(const TfsXMLItem* Item) {
  if (Item->Count() == 0) {
    String text = Item->Prop(String(fsil::AttrText));
    return text.size() < 2 ? String() : text.substr(1, text.size() - 2);
  }
  for (int i = 0; i < Item->Count(); ++i)
    if (String name = UnitNameOf(Item->Items(i)); !name.empty()) return name;
  return String();
}

}  // namespace

// ---------------------------------------------------------------- TfsILOutput

TfsILOutput::TfsILOutput(TfsXMLArena& Arena)
    : FArena(Arena), FOpName(XmlSharedName(fsil::Op)), FOpenText(XmlSharedName("(")), FCloseText(XmlSharedName(")")) {}

namespace {

// 1 for the text of an opening bracket, -1 for a closing one, else 0.
int BracketStep(const String& Text) { return Text.size() != 1 ? 0 : Text[0] == '(' ? 1 : Text[0] == ')' ? -1 : 0; }

// The largest column and line a bracket's mark holds; a bracket beyond is an element at once.
constexpr int kMarkMaxCol = (1 << 29) - 1;
constexpr int kMarkMaxLine = 0x7FFFFFFF;

}  // namespace

void TfsILOutput::AddBracket(bool Open, int Line, int Col) {
  if (Line < 0 || Col < 0 || Col > kMarkMaxCol || Line > kMarkMaxLine) [[unlikely]] {
    Add(FOpName)->SetILAttrs(Open ? FOpenText : FCloseText, Line, Col);
    return;
  }
  const std::uint64_t mark =
      (static_cast<std::uint64_t>(Line) << 32) | (static_cast<std::uint64_t>(Col) << 2) | (Open ? 2u : 0u) | 1u;
  FItems.push_back(reinterpret_cast<TfsXMLItem*>(static_cast<std::uintptr_t>(mark)));
  ++FMarks;
}

TfsXMLItem* TfsILOutput::MarkedElement(TfsXMLItem* Mark) {
  const auto mark = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Mark));
  std::unique_ptr<TfsXMLItem> item(FArena.NewItem());
  item->SetName(FOpName);
  item->SetILAttrs(mark & 2u ? FOpenText : FCloseText, static_cast<int>(mark >> 32),
                   static_cast<int>((mark >> 2) & kMarkMaxCol));
  return item.release();
}

bool TfsILOutput::DropMarkedBrackets(int Index) {
  assert(Index >= 0 && Index <= Count());
  const std::size_t first = static_cast<std::size_t>(Index);
  const std::size_t n = FItems.size();
  // A mark opening the row, a mark closing it, and between them every bracket closed again:
  // marks and elements alike (an element "(" or ")" stands for a bracket around a nested
  // expression).
  auto opens = [](const TfsXMLItem* Mark) { return (reinterpret_cast<std::uintptr_t>(Mark) & 3u) == 3u; };
  if (n < first + 2 || !IsMark(FItems[first]) || !opens(FItems[first]) || !IsMark(FItems[n - 1]) ||
      opens(FItems[n - 1]))
    return false;
  int depth = 1;
  for (std::size_t i = first + 1; i + 1 < n; ++i) {
    const TfsXMLItem* item = FItems[i];
    int step = 0;
    if (IsMark(item)) {
      step = opens(item) ? 1 : -1;
    } else if (const String& name = item->Name();
               &name == &FOpName.Text() || (name.size() == 2 && SameText(name, FOpName.Text()))) {
      const String* text = item->KeptText();
      step = text ? BracketStep(*text) : BracketStep(item->TextProp());
    }
    depth += step;
    if (depth == 0) return false;
  }
  if (depth != 1) return false;
  // The few elements between them move down by one.
  for (std::size_t i = first; i + 2 < n; ++i) FItems[i] = FItems[i + 1];
  FItems.pop_back();
  FItems.pop_back();
  if (FKept && !FKeptAside && FKeptIndex > Index) --FKeptIndex;
  return true;
}

TfsILOutput::~TfsILOutput() {
  Truncate(0);
  if (FKeptAside) delete FKept;
}

TfsXMLItem* TfsILOutput::Add(TXmlSharedName Name) {
  std::unique_ptr<TfsXMLItem> item(FArena.NewItem());
  item->SetName(Name);
  FItems.push_back(item.get());
  return item.release();
}

void TfsILOutput::Add(std::unique_ptr<TfsXMLItem> Item) {
  assert(Item && !Item->Parent());
  FItems.push_back(Item.get());
  Item.release();
}

TfsXMLItem* TfsILOutput::Wrap(int Index, TXmlSharedName Name) {
  assert(Index >= 0 && Index <= Count());
  MakeMarked(Index);
  const auto first = FItems.begin() + Index;
  if (first == FItems.end()) return Add(Name);
  Forget(Index);
  std::unique_ptr<TfsXMLItem> node(FArena.NewItem());
  node->SetName(Name);
  const int count = static_cast<int>(FItems.end() - first);
  node->ReserveItems(count, FArena);
  // The row's elements, none with a parent: made here or handed over without one, never a
  // document's root.
  node->AdoptChildren(&*first, count);
  *first = node.release();
  FItems.resize(static_cast<std::size_t>(Index) + 1);
  return *first;
}

inline TfsXMLItem* TfsILOutput::OnlyFrom(int Index, TXmlSharedName Name) {
  TfsXMLItem* item = OnlyFrom(Index);
  return item && &item->Name() == &Name.Text() ? item : nullptr;
}

inline TfsXMLItem* TfsILOutput::OnlyFrom(int Index) {
  assert(Index >= 0 && Index <= Count());
  if (Count() != Index + 1) return nullptr;
  TfsXMLItem* item = FItems[static_cast<std::size_t>(Index)];
  if (IsMark(item)) return nullptr;
  // Renamed or wrapped next, it is no longer what was kept.
  Forget(Index);
  return item;
}

void TfsILOutput::Truncate(int Index) {
  assert(Index >= 0 && Index <= Count());
  if (FKept && !FKeptAside && FKeptIndex >= Index) {
    FItems[static_cast<std::size_t>(FKeptIndex)] = nullptr;
    FKeptAside = true;
  }
  for (auto it = FItems.begin() + Index; it != FItems.end(); ++it)
    if (!IsMark(*it)) delete *it;  // null only after a failed MoveInto, and then nothing to free
  FItems.resize(static_cast<std::size_t>(Index));
}

std::vector<std::unique_ptr<TfsXMLItem>> TfsILOutput::TakeFrom(int Index) {
  assert(Index >= 0 && Index <= Count());
  MakeMarked(Index);
  Forget(Index);
  std::vector<std::unique_ptr<TfsXMLItem>> taken;
  taken.reserve(FItems.size() - static_cast<std::size_t>(Index));
  for (auto it = FItems.begin() + Index; it != FItems.end(); ++it) taken.emplace_back(*it);
  FItems.resize(static_cast<std::size_t>(Index));
  return taken;
}

int TfsILOutput::Keep(int Index) {
  assert(Index >= 0 && Index < Count());
  if (FKeptAside) delete FKept;
  FKept = FItems[static_cast<std::size_t>(Index)];
  FKeptIndex = Index;
  FKeptAside = false;
  return ++FKeptSerial;
}

bool TfsILOutput::Restore(int Kept) {
  if (!FKeptAside || Kept != FKeptSerial) return false;
  FKeptIndex = Count();
  FItems.push_back(FKept);
  FKeptAside = false;
  return true;
}

void TfsILOutput::MoveInto(TfsXMLItem* Parent) {
  MakeMarked(0);
  Forget(0);
  // Each element is the parent's as soon as it is adopted: the row lets it go one by one.
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    Parent->AddItem(FItems[i]);
    FItems[i] = nullptr;
  }
  FItems.clear();
}

// ---------------------------------------------------------------- TfsILErrorState

void TfsILErrorState::Record(const String& Message, int Position, bool Term) {
  if (FPending) return;
  FPending = true;
  FMessage = &Message;
  FPosition = Position;
  FTerm = Term;
  FFinal = false;
  ++FSerial;
}

void TfsILErrorState::Record(const String& Message, const String& Pos, bool Term) {
  if (FPending) return;
  FPending = true;
  FOwnMessage = Message;
  FMessage = &FOwnMessage;
  FPosition = 0;
  FPos = Pos;
  FTerm = Term;
  FFinal = false;
  ++FSerial;
}

String TfsILErrorState::Pos(const TfsParser& Text) const {
  if (!FPending) return String();
  return FPosition > 0 ? Text.PositionToLineCol(FPosition) : FPos;
}

void TfsILErrorState::Drop() {
  if (FFinal) return;
  FPending = false;
  FOwnMessage.clear();
  FMessage = &FOwnMessage;
  FPosition = 0;
  FPos.clear();
  FTerm = false;
}

// ---------------------------------------------------------------- TfsILMatcher

namespace {

// Items a compile may try: the programs of the tests and benchmarks try at most ~80 per byte
// below a kilobyte and ~25 above, so these leave room by an order of magnitude.
constexpr long long kTrialBase = 1'000'000;
constexpr long long kTrialsPerByte = 200;
// Trials between two looks at whether the compile is to stop (a power of two).
constexpr long long kTrialsPerStopPoint = 4096;

}  // namespace

TfsILMatcher::TfsILMatcher(TfsILParser& Parser, const TfsGrammar& Grammar, TfsILOutput& Output,
                           TfsILErrorState& Error)
    : FParser(Parser),
      FGrammar(Grammar),
      FLexer(*Parser.Lexer()),
      FOutput(Output),
      FError(Error),
      FOpName(&XmlSharedName(fsil::Op).Text()),
      FOpenText(&XmlSharedName("(").Text()),
      FCloseText(&XmlSharedName(")").Text()),
      FDsgnName(XmlSharedName(fsil::Dsgn)),
      FNodeName(XmlSharedName(fsil::Node)),
      FNumberName(XmlSharedName(fsil::NumberLiteral)),
      FStringName(XmlSharedName(fsil::StringLiteral)),
      FTrialLimit(kTrialBase + kTrialsPerByte * static_cast<long long>(FLexer.Size())),
      FTrialCheck(std::min(FTrialLimit + 1, kTrialsPerStopPoint)),
      FNestingLimit(TfsILParser::MaxNesting - Parser.FNestingBase),
      // Readers that do not skip blanks would each see a different token.
      FAnswerTrials(TfsILParser::FirstTokenSkipping() && FLexer.SkipBlanks()),
      FShortcuts(TfsILParser::FirstTokenSkipping()),
      FReservedById(FLexer.SharedKeywords() && FLexer.SharedKeywords() == Grammar.KeywordSet().get() &&
                    (FLexer.CaseSensitive() ? FLexer.SharedKeywords()->Lower : FLexer.SharedKeywords()->Ascii)),
      FStackFloor(kStackReserve) {
  const unsigned char hex = static_cast<unsigned char>(FLexer.HexSequence()[0]);
  const int quote = FLexer.StringQuotes().empty() ? -1 : static_cast<unsigned char>(FLexer.StringQuotes()[0]);
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool digit = b >= '0' && b <= '9';
    FCharKinds[c] = static_cast<unsigned char>((FLexer.IdentChars().Contains(b) ? kIdentChar : 0) | (digit ? kDigitChar : 0) |
                                               (IsPunct(b) ? kPunctChar : 0) | (digit || b == hex ? kNumberChar : 0) |
                                               (b == '#' || c == quote ? kStringChar : 0));
    FPeekBytes[c].Char = b;
    FPeekBytes[c].Punct = FCharKinds[c] & kPunctChar;
    FPeekBytes[c].PunctIndex = FPeekBytes[c].Punct ? static_cast<unsigned char>(b >> 6) : 0;
    FPeekBytes[c].Classes = static_cast<std::uint8_t>((FCharKinds[c] & kNumberChar ? kFirstNumber : 0) | (FCharKinds[c] & kStringChar ? kFirstString : 0));
    FWordBytes[c] = FCharKinds[c] & kIdentChar ? static_cast<std::uint16_t>(256 | (b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b)) : 0;
  }
}

bool TfsILMatcher::MatchRule(int Index) {
  assert(FGrammar.Item(Index).Kind == K::Rule);
  const bool matched = Match(FGrammar.Item(Index), 0);
  assert(FOpenNodes == 0);
  return matched;
}

namespace {

[[noreturn, gnu::noinline]] void NestedTooDeep() { throw TfsILMatcher::TNestedTooDeep(); }
// Apart, so that the message's text takes no room in the recursive frame that raises it.
[[noreturn, gnu::noinline]] void InvalidLanguage() { throw Exception(fsMessage(fsInvalidLanguage)); }

}  // namespace

inline void TfsILMatcher::CountTrial() {
  if (++FTrials >= FTrialCheck) [[unlikely]] TrialCheck();
}

void TfsILMatcher::TrialCheck() {
  if (FTrials > FTrialLimit) throw TTooComplex();
  // A long text is matched in about a millisecond per 100,000 trials.
  if ((FTrials & (kTrialsPerStopPoint - 1)) == 0) FParser.Script()->CompileStopPoint();
  FTrialCheck = std::min(FTrialLimit + 1, (FTrials | (kTrialsPerStopPoint - 1)) + 1);
}

inline void TfsILMatcher::CheckNesting(int Depth) const {
  if (Depth > FNestingLimit) [[unlikely]] NestedTooDeep();
  if (Depth % 16 == 0) FStackFloor.Check();
}

inline void TfsILMatcher::CheckOutputDepth(int Levels) const {
  // The row's elements stand right under the root of this parser's output. A saved
  // intermediate program reads back only within the XML reader's depth.
  if (FParser.FILDepthBase + FOpenNodes + Levels > MaxXmlDepth) [[unlikely]] NestedTooDeep();
}

inline int TfsILMatcher::FirstTokenPos(int Start) {
  // The look-ahead taken there has skipped them already, or one taken there earlier: a node
  // closes after its items have looked further.
  if (FPeek.Position == Start) return FPeek.Start;
  const TSkip& known = FSkips[static_cast<unsigned>(Start) % kSkips];
  if (known.From == Start) return known.To;
  return SkipToFirstToken(Start);
}

[[gnu::always_inline]] inline void TfsILMatcher::LineColOf(int Position, int& Line, int& Col) {
  const std::vector<int>& starts = FLexer.LineStarts();
  const auto line = static_cast<std::size_t>(FLastLine);
  if (starts[line] < Position && (line + 1 == starts.size() || starts[line + 1] >= Position)) [[likely]] {
    // A position past the text's end counts to the byte after it.
    const int bytes = std::max(std::min(Position - 1, FLexer.Size() + 1) - starts[line], 0);
    if (FLexer.LineAscii(FLastLine)) {
      // A column is a byte.
      Line = static_cast<int>(line) + 1;
      Col = bytes + 1;
      return;
    }
    if (FColumnsLine == FLastLine) {
      // A line with other bytes (a text in another script): its characters were counted when
      // the matching reached it.
      Line = static_cast<int>(line) + 1;
      Col = 1 + FColumns[static_cast<std::size_t>(std::min(bytes, static_cast<int>(FColumns.size()) - 1))];
      return;
    }
  }
  LineColOfFar(Position, Line, Col);
}

// ---------------------------------------------------------------- first tokens

// Asked for at nearly every item tried: the answer at the same position is the one taken.
inline const TfsILMatcher::TPeek& TfsILMatcher::Peek() { return FPeek.Position == FLexer.Position() ? FPeek : TakePeek(); }

[[gnu::always_inline]] inline bool TfsILMatcher::Reserved(const TPeek& P) const {
  if (P.Reserved < 0) [[unlikely]]
    P.Reserved = FReservedById && (P.Ascii || FLexer.CaseSensitive()) ? FGrammar.WordReserved(P.WordId) : FLexer.KeywordListed(std::string_view(FLexer.Text()).substr(static_cast<std::size_t>(P.Start - 1), static_cast<std::size_t>(P.WordEnd - P.Start)));
  return P.Reserved > 0;
}

const TfsILMatcher::TPeek TfsILMatcher::kNoPeek{};

const TfsILMatcher::TPeek& TfsILMatcher::TakePeek() {
  const int here = FLexer.Position();
  if (FPeekAfterWord.Position == here) [[unlikely]] {
    std::swap(FPeek, FPeekAfterWord);
    return FPeek;
  }
  FPeek = kNoPeek;
  FPeek.Position = here;
  const int start = FLexer.TokenStartFrom(here);
  FPeek.Start = start;
  FPeek.IdentTried = start;
  RememberSkip(here, start);
  if (start <= FLexer.Size()) {
    const char* const text = FLexer.Text().data();
    const unsigned char c = static_cast<unsigned char>(text[start - 1]);
    const unsigned char kind = FCharKinds[c];
    FPeek.Byte = FPeekBytes[c];
    FPeek.PunctMask = std::uint64_t(FPeek.Byte.Punct) << (c & 63);
    // The word TfsParser::WordAt reads, hashed as it is read.
    if ((kind & (kIdentChar | kDigitChar)) == kIdentChar) {
      const int size = FLexer.Size();
      std::uint32_t hash = TfsGrammar::WordHash;
      unsigned bytes = 0;
      int end = start;
      for (unsigned w; end <= size && (w = FWordBytes[static_cast<unsigned char>(text[end - 1])]) != 0; ++end) {
        hash = TfsGrammar::WordHashStepLower(hash, static_cast<unsigned char>(w));
        bytes |= w;  // lower-casing keeps a byte above 127 as it is
      }
      FPeek.Word = true;
      FPeek.Ascii = (bytes & 128) == 0;
      FPeek.WordEnd = end;
      // Keyword texts are lower-cased; a token equals one ignoring ASCII case, or exactly.
      FPeek.WordId = FGrammar.WordId(std::string_view(text + (start - 1), static_cast<std::size_t>(end - start)), hash, !FLexer.CaseSensitive());
      if (FPeek.WordId >= 0 && FPeek.WordId < 256) {
        FPeek.WordIndex = static_cast<unsigned char>(FPeek.WordId >> 6);
        FPeek.WordMask = std::uint64_t(1) << (FPeek.WordId & 63);
      }
      const bool reserved = Reserved(FPeek);
      FPeek.Byte.Classes |= reserved ? kFirstWord : kFirstWord | kFirstIdent;
      if (reserved) FPeek.IdentTried = end;
    }
  }
  FLexer.MoveTo(here);
  return FPeek;
}


[[gnu::always_inline]] inline bool TfsILMatcher::Admits(const TfsFirstTokens& First, const TPeek& P) const {
  // The punctuation character, the word by its id, a number, a string, any word, an identifier.
  return ((First.Punct[P.Byte.PunctIndex] & P.PunctMask) | (First.Words[P.WordIndex] & P.WordMask) | (First.Classes & P.Byte.Classes)) != 0;
}

// ---------------------------------------------------------------- matching

inline void TfsILMatcher::Refused(const TfsGrammarItem& Item, int Start) {
  if (Item.HasErr) RecordError(Item, Start);
  FLexer.MoveTo(Start);
}

[[gnu::always_inline]] inline bool TfsILMatcher::Match(const TfsGrammarItem& Item, int Depth) {
  if (MayAnswer(Item)) {
    const TPeek& p = Peek();
    if (!Admits(Item.First, p)) {
      // Most alternatives of a switch are answered for here, as their trial would: every item
      // of it failing or matching nothing at this position, as deep as it would have nested
      // (TrialDepth 0 or more, so the item's own nesting is checked too; it takes no stack),
      // and looking for its tokens where each reader would have.
      if (Depth + Item.TrialDepth > FNestingLimit) [[unlikely]] NestedTooDeep();
      if (Item.ReadsToken) FFurthest = std::max(FFurthest, Item.ReadsIdent ? p.IdentTried : p.Start);
      return Item.Nullable;
    }
  }
  return Item.PlainToken ? TryToken(Item, Depth) : Try(Item, Depth);
}

[[gnu::always_inline]] inline bool TfsILMatcher::MatchChildrenHere(const TfsGrammarItem& Item, int Depth) {
  // The end read from the item at each turn: nothing more to keep in the caller's frame.
  for (int i = Item.FirstChild; i < Item.FirstChild + Item.ChildCount; ++i)
    if (!Match(FGrammar.Item(i), Depth + 1)) return false;
  return true;
}

[[gnu::always_inline]] inline bool TfsILMatcher::PeekServes(const TfsGrammarItem& Item) {
  if (!FAnswerTrials) return false;
  // A word is read from the look-ahead at this position, taken now when there is none; a
  // character only from one taken already, and only after blanks and comments.
  if (Item.Kind == K::Keyword || Item.Kind == K::Ident) {
    Peek();
    return true;
  }
  return Item.Kind == K::Char && !Item.NoSkip && FPeek.Position == FLexer.Position();
}

[[gnu::always_inline]] inline std::string_view TfsILMatcher::PeekedView(const TfsGrammarItem& Item) const {
  // A character the look-ahead read stands where the look-ahead began; a word it read ends
  // inside the text.
  const int end = Item.Kind == K::Char ? FPeek.Start + 1 : FPeek.WordEnd;
  assert(FPeek.Start >= 1 && end >= FPeek.Start && end - 1 <= FLexer.Size());
  return std::string_view(FLexer.Text().data() + (FPeek.Start - 1), static_cast<std::size_t>(end - FPeek.Start));
}

[[gnu::always_inline]] inline bool TfsILMatcher::MatchPeeked(const TfsGrammarItem& Item) {
  // A word is compared with the item's text by id: both ids fold ASCII case as SameText does,
  // or neither, and every text an item names has one. A character is compared as it stands:
  // no case folds a punctuation character. The lexer is left as its reader would leave it, and
  // the token looked for where that reader would have: a reader that found nothing stays
  // there, and an identifier's reader stops after a reserved word.
  bool matched;
  if (Item.Kind == K::Char) {
    FLexer.TakeWord(FPeek.Start, FPeek.Byte.Punct ? FPeek.Start + 1 : FPeek.Start);
    FFurthest = std::max(FFurthest, FPeek.Start);
    const String& text = Item.Texts->Text;
    matched = FPeek.Byte.Punct && (text.empty() || (text.size() == 1 && static_cast<unsigned char>(text[0]) == FPeek.Byte.Char));
  } else {
    const int end = FPeek.Word ? FPeek.WordEnd : FPeek.Start;
    FLexer.TakeWord(FPeek.Start, end);
    const bool found = FPeek.Word && !(Item.Kind == K::Ident && Reserved(FPeek));
    FFurthest = std::max(FFurthest, found ? FPeek.Start : end);
    matched = found && (Item.TextWordId < 0 || FPeek.WordId == Item.TextWordId);
  }
  FTokensMatched += matched;
  return matched;
}

bool TfsILMatcher::TryToken(const TfsGrammarItem& Item, int Depth) {
  CountTrial();
  CheckNesting(Depth);
  const int start = FLexer.Position();
  if (PeekServes(Item)) {
    // Most tokens tried: no text made unless the item's `add` writes it.
    if (MatchPeeked(Item)) {
      if (Item.HasAdd && Item.HasAddText) WriteAdd(Item, String());
      else if (Item.HasAdd) WriteAdd(Item, PeekedView(Item));
      return true;
    }
    Refused(Item, start);
    return false;
  }
  if (Item.Kind == K::Number && Item.Texts->Text.empty()) {
    // A number of digits alone, nearly every one, is written from the source as a token the
    // look-ahead serves: no text made for it. Any other goes on below, read from the token's
    // start, where the plain reader stopped.
    if (const std::string_view digits = FLexer.ReadPlainNumber(); !digits.empty()) {
      FFurthest = std::max(FFurthest, FLexer.TokenStart());
      ++FTokensMatched;
      if (Item.HasAdd && Item.HasAddText) WriteAdd(Item, String());
      else if (Item.HasAdd) WriteAdd(Item, digits);
      return true;
    }
  }
  String token;
  if (MatchToken(Item, token)) {
    if (Item.HasAdd) WriteAdd(Item, std::move(token));
    return true;
  }
  Refused(Item, start);
  return false;
}

bool TfsILMatcher::Try(const TfsGrammarItem& Tried, int Depth) {
  // A plain reference matches exactly what its rule does, writes nothing of its own, and on
  // failure goes back to where the rule went back to: only its nesting is its own.
  // A rule of a single item likewise, except that it goes back to its start when the item
  // fails (a loop, or a switch with a loop among its alternatives, may have moved on).
  // The grammar has followed such chains (ShortcutTo), and their levels are passed at once: the
  // deepest is the item's own, checked below, and the stack is checked once where one of them
  // is a sixteenth, as CheckNesting would have, each in this same frame.
  const TfsGrammarItem* tried = &Tried;
  bool wrapped = false;
  if (Tried.ShortcutLevels == TfsGrammarItem::kWritesAddOnly) {
    if (FAnswerTrials) {
      // As its trial: the reference tried, its rule answered for one level deeper (looking
      // ahead, matching nothing), the reference's `add` written.
      CountTrial();
      CheckNesting(Depth);
      Peek();
      if (Depth + 1 > FNestingLimit) [[unlikely]] NestedTooDeep();
      WriteAdd(Tried);
      return true;
    }
  } else if (Tried.ShortcutLevels > 0 && FShortcuts) {
    const int levels = Tried.ShortcutLevels;
    if (((Depth + 15) & ~15) < Depth + levels) FStackFloor.Check();
    Depth += levels;
    tried = &FGrammar.Item(Tried.ShortcutTo);
    wrapped = Tried.ShortcutWrapped;
  }
  const TfsGrammarItem& Item = *tried;
  CountTrial();
  CheckNesting(Depth);
  const int start = FLexer.Position();
  if (Item.AnswerAtStart && FShortcuts) [[unlikely]]
    if (const int answer = AnswerAtStart(Item, start, Depth)) return answer > 0;
  if (Item.Kind == K::Rule && !Item.NodeIsUses && FShortcuts && FGrammar.Chains(Item)) return MatchChain(Item, Depth, start);
  // Where the item's element begins in the row: read only by an item with a node.
  const int startLines = Item.HasNode ? FOutput.Count() : 0;
  // A rule's element holds all that its items write.
  const bool ruleWraps = Item.Kind == K::Rule && Item.HasNode && !Item.NodeIsUses;
  FOpenNodes += ruleWraps;
  bool matched = false;
  switch (Item.Kind) {
    case K::Rule:
    case K::Sequence:
      matched = true;
      break;
    case K::Char:
    case K::Keyword:
    case K::Ident:
    case K::Number:
    case K::String:
    case K::FrString:
      return TryTokenItem(Item, Depth, start, startLines);
    case K::Eol:
      // The end of the text ends its last line: a text need not end with a line end.
      matched = FLexer.ReadLineEnd() || FLexer.Position() > FLexer.Size();
      FFurthest = std::max(FFurthest, FLexer.TokenStart());
      break;
    case K::Switch:
    case K::OptionalSwitch:
      if (MatchSwitch(Item, Depth, start)) return true;
      if (wrapped) FLexer.MoveTo(start);
      return false;
    case K::Loop:
    case K::OptionalLoop:
      if (MatchLoop(Item, Depth, start)) return true;
      if (wrapped) FLexer.MoveTo(start);
      return false;
    case K::Optional:
      MatchOptional(Item, Depth, start);
      return true;
    case K::RuleRef: {
      if (Item.RuleIndex < 0) [[unlikely]] InvalidLanguage();
      // The reference's element holds what the rule writes (not what its children write).
      const bool wraps = Item.HasNode && !Item.NodeIsUses;
      FOpenNodes += wraps;
      matched = Match(FGrammar.Item(Item.RuleIndex), Depth + 1);
      FOpenNodes -= wraps;
      break;
    }
  }
  if (matched) {
    // A rule definition wraps what its items wrote once they have run; any other item wraps
    // now, before its own children: what a referenced rule wrote.
    if (Item.Kind != K::Rule && Item.HasNode) CloseNode(Item, true, start, startLines, Depth);
    if (Item.HasAdd) WriteAdd(Item);
    matched = MatchChildrenHere(Item, Depth);
  }
  if (!matched) {
    Refused(Item, start);
  }
  // Asked again rather than kept: one value less held across the children's matching.
  FOpenNodes -= Item.Kind == K::Rule && Item.HasNode && !Item.NodeIsUses;
  if (Item.Kind == K::Rule && Item.HasNode) CloseNode(Item, matched, start, startLines, Depth);
  return matched;
}

bool TfsILMatcher::MatchChain(const TfsGrammarItem& Item, int Depth, int Start) {
  // Each open rule as Try would hold it: its items matched in turn one level deeper, a
  // reference that leads on opening the rule it leads to above it. A rule's element, `add`,
  // error and return to its start come in the order Try's would: the innermost rule first.
  // The rule open innermost is held in locals, the ones below it in Below: by index, for a
  // frame that takes no more stack than the frames of Try it saves.
  struct TLevel {
    int Rule;
    int Next;  // the item to match next
    int Depth;
    int Start;
    int StartLines;
  };
  TLevel below[kChainLevels - 1];
  const TfsGrammarItem* const items = &FGrammar.Item(0);
  int count = 0;  // entries of below
  const TfsGrammarItem* rule = &Item;
  const TfsGrammarItem* next = items + Item.FirstChild;
  const TfsGrammarItem* end = next + Item.ChildCount;
  int depth = Depth;
  int start = Start;
  int startLines = Item.HasNode ? FOutput.Count() : 0;
  FOpenNodes += Item.HasNode;  // a uses clause is never opened here
  if (Item.HasAdd) WriteAdd(Item);
  if (const TfsChainPlan& plan = FGrammar.ChainPlan(Item); plan.Valid && FAnswerTrials) {
    // The way to the item the references lead to, taken at once where the token ahead decides
    // it and none of the trials on it would count or nest to an end: what is left of them is
    // what they write, the trials counted, and the stack checked once in this frame, where
    // any of them would have checked it.
    const TPeek& p = Peek();
    if ((!plan.HasRefs || Admits(plan.Refs, p)) && !Admits(plan.Answers, p) && depth + plan.MaxDepth <= FNestingLimit &&
        FTrials + plan.Trials < FTrialCheck) {
      if ((plan.StackChecks >> (depth & 15)) & 1) FStackFloor.Check();
      FTrials += plan.Trials;
      if (plan.Reads) FFurthest = std::max(FFurthest, plan.Reads & 2 ? p.IdentTried : p.Start);
      for (const TfsChainPlan::TStep& step : plan.Steps) {
        const TfsGrammarItem& item = items[step.Item];
        if (!step.Opens) {
          WriteAdd(item);
          continue;
        }
        below[count++] = {static_cast<int>(rule - items), step.Resume, depth, start, startLines};
        rule = &item;
        depth = Depth + step.Depth;
        startLines = rule->HasNode ? FOutput.Count() : 0;
        FOpenNodes += rule->HasNode;
        if (rule->HasAdd) WriteAdd(*rule);
      }
      next = items + plan.Next;
      end = items + rule->FirstChild + rule->ChildCount;
    }
  }
  for (;;) {
    if (next < end) {
      const TfsGrammarItem& child = *next++;
      if (child.ShortcutLevels > 0 && count < kChainLevels - 1 && FGrammar.Chains(child)) {
        // Match, answering for the reference where it may; else Try's way through its
        // shortcut to the rule, which opens here.
        if (MayAnswer(child)) {
          const TPeek& p = Peek();
          if (!Admits(child.First, p)) {
            if (depth + 1 + child.TrialDepth > FNestingLimit) [[unlikely]] NestedTooDeep();
            if (child.ReadsToken) FFurthest = std::max(FFurthest, child.ReadsIdent ? p.IdentTried : p.Start);
            if (child.Nullable) continue;
            goto refused;
          }
        }
        const int inner = depth + 1 + child.ShortcutLevels;
        if (((depth + 1 + 15) & ~15) < inner) FStackFloor.Check();
        CountTrial();
        CheckNesting(inner);
        below[count++] = {static_cast<int>(rule - items), static_cast<int>(next - items), depth, start, startLines};
        rule = items + child.ShortcutTo;
        next = items + rule->FirstChild;
        end = next + rule->ChildCount;
        depth = inner;
        start = FLexer.Position();
        startLines = rule->HasNode ? FOutput.Count() : 0;
        FOpenNodes += rule->HasNode;
        if (rule->HasAdd) WriteAdd(*rule);
        continue;
      }
      if (child.ShortcutLevels == TfsGrammarItem::kWritesAddOnly && FAnswerTrials) {
        // Try's answer for it, without the call.
        CountTrial();
        CheckNesting(depth + 1);
        Peek();
        if (depth + 2 > FNestingLimit) [[unlikely]] NestedTooDeep();
        WriteAdd(child);
        continue;
      }
      if (Match(child, depth + 1)) continue;
    refused:
      // The rule fails, and with it each one below it, whose reference it was.
      for (;;) {
        Refused(*rule, start);
        FOpenNodes -= rule->HasNode;
        if (rule->HasNode) FOutput.Truncate(startLines);
        if (count == 0) return false;
        const TLevel& l = below[--count];
        rule = items + l.Rule;
        start = l.Start;
        startLines = l.StartLines;
      }
    }
    // The rule matched, and so may the ones below it: where what follows each one's reference
    // may be answered for at the token ahead, the rule below matches there too, as each item
    // answered for in turn would have it.
    for (;;) {
      FOpenNodes -= rule->HasNode;
      if (rule->HasNode) CloseNode(*rule, true, start, startLines, depth);
      if (count == 0) return true;
      const TLevel& l = below[--count];
      rule = items + l.Rule;
      next = items + l.Next;
      end = items + rule->FirstChild + rule->ChildCount;
      depth = l.Depth;
      start = l.Start;
      startLines = l.StartLines;
      const TfsChainTail& tail = FGrammar.ChainTail(next[-1]);
      if (!tail.Answerable || !FAnswerTrials) break;
      const TPeek& p = Peek();
      if (Admits(tail.First, p) || depth + 1 + tail.Depth > FNestingLimit) break;
      if (tail.Reads) FFurthest = std::max(FFurthest, tail.Reads & 2 ? p.IdentTried : p.Start);
    }
  }
}

bool TfsILMatcher::TryTokenItem(const TfsGrammarItem& Item, int Depth, int Start, int StartLines) {
  String token;
  bool matched;
  if (Item.Kind == K::FrString) {
    token = FLexer.ReadBracketedText();
    WriteReference(token);
    matched = !token.empty();
    FTokensMatched += matched;
  } else {
    matched = MatchToken(Item, token);
  }
  if (matched) {
    // The token's element holds nothing: its node wraps before its children run.
    if (Item.HasNode) CloseNode(Item, true, Start, StartLines, Depth);
    if (Item.HasAdd) WriteAdd(Item, std::move(token));
    matched = MatchChildren(Item, Depth);
  }
  if (!matched) {
    Refused(Item, Start);
  }
  return matched;
}

bool TfsILMatcher::FailsAtSecondToken(const TfsGrammarItem& Item, int Depth) {
  const TfsGrammarItem& word = FGrammar.Item(Item.FirstChild);
  const TfsGrammarItem& next = FGrammar.Item(Item.FirstChild + 1);
  const TPeek first = Peek();
  // The word must be there and match, else the trial goes its own way.
  if (!Admits(word.First, first) || !first.Word || (word.Kind == K::Ident && Reserved(first)) ||
      (word.TextWordId >= 0 && first.WordId != word.TextWordId))
    return false;
  const int start = FLexer.Position();
  FLexer.MoveTo(first.WordEnd);
  TakePeek();
  FLexer.MoveTo(start);
  // The look-ahead at the rule's start serves the trial or the next alternative; the one after
  // the word is kept for the trial.
  FPeekAfterWord = FPeek;
  FPeek = first;
  const TPeek& second = FPeekAfterWord;
  if (Admits(next.First, second)) return false;
  // The trial: the word read at Depth + 1 (its element, made one level under the rule's node,
  // dropped with it), then the second item answered for there, failing.
  CountTrial();
  if (Depth + 1 + next.TrialDepth > FNestingLimit) [[unlikely]] NestedTooDeep();
  if (word.HasAdd) CheckOutputDepth(1 + (Item.HasNode ? 1 : 0));
  ++FTokensMatched;
  FFurthest = std::max(FFurthest, first.Start);
  if (next.ReadsToken) FFurthest = std::max(FFurthest, next.ReadsIdent ? second.IdentTried : second.Start);
  return true;
}

bool TfsILMatcher::MatchChildren(const TfsGrammarItem& Item, int Depth) { return MatchChildrenHere(Item, Depth); }

bool TfsILMatcher::MatchToken(const TfsGrammarItem& Item, String& Token) {
  // A token the look-ahead serves is copied only for an `add` that writes it.
  if (PeekServes(Item)) {
    const bool matched = MatchPeeked(Item);
    if (matched && Item.HasAdd && !Item.HasAddText) Token = PeekedView(Item);
    return matched;
  }
  switch (Item.Kind) {
    case K::Char:
      if (!Item.NoSkip) FLexer.SkipBlanksAndComments();
      Token = FLexer.ReadPunctuation();
      break;
    case K::Keyword:
    case K::Ident: Token = Item.Kind == K::Keyword ? FLexer.ReadWordToken() : FLexer.ReadIdentToken(); break;
    case K::Number: Token = FLexer.ReadNumberLiteral(); break;
    case K::String:
      Token = FLexer.ReadStringLiteral();
      // A code that fits no integer makes the literal no text at all: the compile ends there.
      if (!FLexer.BadCode().Message.empty()) [[unlikely]]
        throw TBadCode{};
      break;
    default: assert(false);
  }
  const bool found = !Token.empty();
  // Where this token was looked for: a reader that found nothing stays there.
  const int tried = !found ? FLexer.Position() : Item.Kind == K::Char ? FLexer.Position() - 1 : FLexer.TokenStart();
  FFurthest = std::max(FFurthest, tried);
  const String& text = Item.Texts->Text;
  const bool matched = found && (text.empty() || SameToken(Token, text));
  FTokensMatched += matched;
  return matched;
}

bool TfsILMatcher::SameToken(const String& Token, const String& Text) const {
  // Text was lower-cased when the grammar was read: a case-sensitive language matches its
  // keywords and operators in lower case only.
  return FLexer.CaseSensitive() ? Token == Text : SameText(Token, Text);
}

bool TfsILMatcher::MatchSwitch(const TfsGrammarItem& Item, int Depth, int Start) {
  // Each failed alternative went back to its own start and keeps what it wrote.
  const int end = Item.FirstChild + Item.ChildCount;
  int i = Item.FirstChild;
  const TfsSwitchDispatch* d;
  if (FAnswerTrials && !FError.Pending() && (d = FGrammar.Dispatch(Item)) && Depth + 1 + d->MaxDepth <= FNestingLimit) {
    // The leading alternatives the token ahead lies outside of are answered for at once, as
    // Match would, none nesting too deep: their token looked for where each reader would.
    const TPeek& p = Peek();
    const int key = p.Byte.Punct ? p.Byte.Char : p.WordMask ? 256 + p.WordId : TfsGrammarKeys::kOtherToken;
    const int answered = std::min(d->ByKey[key], d->ByClasses[p.Byte.Classes]);
    if (const std::uint8_t reads = d->Reads[static_cast<std::size_t>(answered)]) FFurthest = std::max(FFurthest, reads & 2 ? p.IdentTried : p.Start);
    i += answered;
  }
  for (; i < end; ++i)
    if (Match(FGrammar.Item(i), Depth + 1)) return true;
  if (Item.Kind == K::OptionalSwitch) return true;
  RecordError(Item, Start);
  return false;
}

bool TfsILMatcher::MatchLoop(const TfsGrammarItem& Item, int Depth, int Start) {
  int iterations = 0;
  int lastEnd = Start;
  int iterationStart = Start;
  int serialBeforeLast = FError.Serial();
  long long tokensBeforeLast = FTokensMatched;
  bool iterationMatched = false;
  bool afterSeparator = false;  // the last iteration began after a separator
  int iterationFurthest = Start;
  for (;;) {
    iterationStart = FLexer.Position();
    serialBeforeLast = FError.Serial();
    tokensBeforeLast = FTokensMatched;
    ++iterations;
    if (afterSeparator) {
      // How far this iteration looked, apart from where the matching looked before it: where
      // an item begun after a separator stopped.
      TKeepFurthest keep(FFurthest);
      FFurthest = iterationStart;
      iterationMatched = MatchChildren(Item, Depth);
      iterationFurthest = FFurthest;
    } else {
      iterationMatched = MatchChildren(Item, Depth);
    }
    lastEnd = FLexer.Position();
    if (!iterationMatched) break;
    if (!Item.Texts->Text.empty()) {
      // The separator is one punctuation character, compared where it stands.
      FLexer.SkipBlanksAndComments();
      const int at = FLexer.Position();
      const unsigned char c = at <= FLexer.Size() ? static_cast<unsigned char>(FLexer.Text()[static_cast<std::size_t>(at - 1)]) : 0;
      if (!IsPunct(c) || Item.Texts->Text.size() != 1 || static_cast<unsigned char>(Item.Texts->Text[0]) != c) {
        FLexer.MoveTo(lastEnd);
        break;
      }
      FLexer.TakeWord(at, at + 1);
      afterSeparator = true;
    }
    // An iteration that matched nothing (separator included) would match nothing forever.
    if (FLexer.Position() == iterationStart) break;
  }
  // An iteration that matched some of its items and then stopped is half a repetition: `1 +
  // 2 +` with nothing after the last operator. Kept, it would be a shorter program with an
  // operator short of its operand; dropped, the text after it would be read as something else.
  // It is an error where the iteration stopped (the item's own, when it recorded one).
  if (!iterationMatched && lastEnd != iterationStart) {
    if (!FError.Pending()) FError.Record(kSyntaxErrorText, FirstTokenPos(lastEnd), false);
    return false;
  }
  // A separator promises another item: `F(1, )`, `var x, : Integer`, `case i of 1, : ...`.
  // Ending the list after it would drop the separator without a word, and a typo that lost an
  // item would compile into another program. Only a list the grammar lets end so (skip="1")
  // may, and only where the iteration after it began nothing.
  if (!iterationMatched && afterSeparator) {
    const bool begun = FTokensMatched != tokensBeforeLast;
    if (!Item.DropError || begun) {
      BreakList(Item, begun ? iterationFurthest : iterationStart, begun, serialBeforeLast);
      return false;
    }
  }
  if (iterations >= 2) {
    // A last iteration that matched nothing ends the loop after the separator before it. The
    // error that ended the loop is dropped where the grammar says the loop may end that way.
    FLexer.MoveTo(lastEnd);
    if (FError.Pending() && FError.Serial() > serialBeforeLast && (Item.DropError || FError.Term())) FError.Drop();
    return true;
  }
  if (iterationMatched) return true;
  if (Item.Kind == K::OptionalLoop) {
    FLexer.MoveTo(Start);
    return true;
  }
  return false;
}

void TfsILMatcher::BreakList(const TfsGrammarItem& Item, int At, bool Begun, int SerialBefore) {
  // The item's own error names what was wanted where it failed. Else: nothing of an item after
  // the separator is the list's error there; an item begun and left is a syntax error where it
  // stopped. An error pending from before stays the first one.
  if (!FError.Pending()) {
    const String& message = !Begun && Item.HasItemErr ? Item.Texts->ErrText : kSyntaxErrorText;
    FError.Record(message, Begun ? At : FirstTokenPos(At), false);
  }
  if (FError.Serial() > SerialBefore) FError.Seal();
}

void TfsILMatcher::MatchOptional(const TfsGrammarItem& Item, int Depth, int Start) {
  const int end = Item.FirstChild + Item.ChildCount;
  for (int i = Item.FirstChild; i < end; ++i)
    if (!Match(FGrammar.Item(i), Depth + 1)) {
      FLexer.MoveTo(Start);
      return;
    }
}

// ---------------------------------------------------------------- writing

inline TfsXMLItem* TfsILMatcher::LoneNameInPlace(const TfsGrammarItem& Item, TXmlSharedName Name, int StartLines, int Line,
                                          int Col, int Line1, int Col1) {
  // A lone name, most designators of a program, is one element holding the name; an
  // expression of a lone name alone is that element too (its first token the name, its end
  // the name's end).
  if (&Name.Text() == &FDsgnName.Text()) {
    TfsXMLItem* only = FOutput.OnlyFrom(StartLines, FNodeName);
    return only && only->WrapILLeafInPlace(Name, Line, Col) ? only : nullptr;
  }
  if (!Item.NodeIsExpr) return nullptr;
  TfsXMLItem* only = FOutput.OnlyFrom(StartLines);
  if (!only) return nullptr;
  if (&only->Name() == &FDsgnName.Text()) {
    if (!only->ILLeafAt(Line, Col, Line1, Col1)) return nullptr;
    only->SetName(Name);
    return only;
  }
  // A literal alone, the expression most arguments, indexes and bounds are: its leaf ends
  // where the expression does.
  if (&only->Name() != &FNumberName.Text() && &only->Name() != &FStringName.Text()) return nullptr;
  return only->WrapILLiteralInPlace(Name, Line, Col, Line1, Col1) ? only : nullptr;
}

void TfsILMatcher::CloseNode(const TfsGrammarItem& Item, bool Matched, int Start, int StartLines, int Depth) {
  if (!Item.HasNode) return;
  if (Item.NodeIsUses) {
    InlineUses(StartLines, Depth);  // on failure too: the units named so far are inlined
    return;
  }
  if (!Matched) {
    FOutput.Truncate(StartLines);
    return;
  }
  int line = 0, col = 0, line1 = 0, col1 = 0;
  LineColOf(FirstTokenPos(Start), line, col);
  if (Item.NodeIsExpr) LineColOf(FLexer.Position(), line1, col1);
  CheckOutputDepth(1);
  // An expression between brackets of its own alone needs them no more than without.
  const bool bare = Item.NodeIsExpr && FOutput.DropBracketsAround(StartLines);
  const TXmlSharedName name = Item.Texts->NodeName;
  TfsXMLItem* node = FOutput.Count() == StartLines + 1 ? LoneNameInPlace(Item, name, StartLines, line, col, line1, col1) : nullptr;
  if (!node) {
    node = FOutput.Wrap(StartLines, name);
    node->SetILPositions(line, col, line1, col1);
  }
  if (bare) node->SetILBare();
  if (Item.Retried && FShortcuts) RetriedMatched(Item, Start, StartLines, Depth);
}

[[gnu::always_inline]] inline int TfsILMatcher::AnswerAtStart(const TfsGrammarItem& Item, int Start, int Depth) {
  if (Item.Retried && RetriedStart(Item, Start, Depth)) return 1;
  if (Item.SecondTokenTest && FAnswerTrials && FailsAtSecondToken(Item, Depth)) return -1;
  return 0;
}

bool TfsILMatcher::RetriedStart(const TfsGrammarItem& Item, int Start, int Depth) {
  // Matched again, the rule would write the same element and leave the lexer where it did
  // then: nothing it read has changed, no error was pending then or now (an error pending
  // decides which items are tried), and it nests as deep. Only what the matching looked at
  // furthest must not tell otherwise: the match looked no further than its end's furthest,
  // and no less far than the furthest now, unless it looked further than before it began.
  const TRetriedMatch& r = FRetried;
  if (r.Item == &Item && r.Start == Start && r.Depth == Depth && r.OpenNodes == FOpenNodes && !FError.Pending() &&
      FFurthest >= r.FurthestBefore && FOutput.Restore(r.Kept)) {
    FLexer.TakeWord(r.TokenStart, r.End);
    FFurthest = std::max(FFurthest, r.FurthestAfter);
    FTokensMatched += r.Tokens;
    FTrials += r.Trials;
    return true;
  }
  TRetriedStart& s = FRetriedStarts[static_cast<unsigned>(FOpenNodes) % kRetriedStarts];
  s = {FOpenNodes, FFurthest, FError.Serial(), FTokensMatched, FTrials};
  return false;
}

void TfsILMatcher::RetriedMatched(const TfsGrammarItem& Item, int Start, int StartLines, int Depth) {
  // Only a match that recorded no error: one that did would record it again.
  const TRetriedStart& s = FRetriedStarts[static_cast<unsigned>(FOpenNodes) % kRetriedStarts];
  if (s.Level != FOpenNodes || FError.Pending() || FError.Serial() != s.Serial) return;
  FRetried = {&Item, Start, FLexer.Position(), FLexer.TokenStart(), Depth, FOpenNodes, s.Furthest, FFurthest,
              FTokensMatched - s.Tokens, FTrials - s.Trials, FOutput.Keep(StartLines)};
}

void TfsILMatcher::InlineUses(int StartLines, int Depth) {
  // Last-listed first: a unit that an earlier one uses too is inlined by then, and is not
  // inlined again inside it. Each goes after the ones before it in the output.
  std::vector<std::unique_ptr<TfsXMLItem>> items = FOutput.TakeFrom(StartLines);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    String unit = UnitNameOf(it->get());
    if (!unit.empty()) FParser.InlineUnit(unit, FOutput, FError, FParser.FNestingBase + Depth, FParser.FILDepthBase + FOpenNodes);
  }
}

void TfsILMatcher::WriteAdd(const TfsGrammarItem& Item) {
  // A bracket written around a comparison, that may turn out to enclose a whole expression.
  if (Item.HasAddText && &Item.Texts->AddName.Text() == FOpName) {
    const String* text = &Item.Texts->SharedAddValue.Text();
    if (text == FOpenText || text == FCloseText) {
      CheckOutputDepth(1);
      int line = 0, col = 0;
      LineColOf(FLexer.Position(), line, col);
      FOutput.AddBracket(text == FOpenText, line, col);
      return;
    }
  }
  WriteAdd(Item, String());
}

void TfsILMatcher::WriteAdd(const TfsGrammarItem& Item, String&& Token) {
  CheckOutputDepth(1);
  int line = 0, col = 0;
  LineColOf(FLexer.Position(), line, col);
  TfsXMLItem* added = FOutput.Add(Item.Texts->AddName);
  if (Item.HasAddText) added->SetILAttrs(Item.Texts->SharedAddValue, line, col);
  else added->SetILAttrs(std::move(Token), true, line, col);
}

void TfsILMatcher::WriteAdd(const TfsGrammarItem& Item, std::string_view Token) {
  assert(!Item.HasAddText);
  CheckOutputDepth(1);
  int line = 0, col = 0;
  LineColOf(FLexer.Position(), line, col);
  FOutput.Add(Item.Texts->AddName)->SetILAttrs(Token, line, col);
}

void TfsILMatcher::WriteReference(const String& Text) {
  // `<Table."Field">` is a call of Get with the bracketed text; every position is the
  // closing bracket's.
  CheckOutputDepth(3);  // dsgn, expr, string
  int line = 0, col = 0;
  LineColOf(FLexer.Position(), line, col);
  static const TXmlSharedName node = XmlSharedName(fsil::Node), string = XmlSharedName(fsil::StringLiteral),
                               expr = XmlSharedName(fsil::Expr), dsgn = XmlSharedName(fsil::Dsgn);
  const int start = FOutput.Count();
  FOutput.Add(node)->SetILAttrs(String(fsil::GetFunction), true, line, col);
  FOutput.Add(string)->SetILAttrs("'" + Text + "'", true, line, col);
  FOutput.Wrap(start + 1, expr)->SetILPositions(line, col, line, col);
  FOutput.Wrap(start, dsgn)->SetILPositions(line, col);
}

void TfsILMatcher::RecordError(const TfsGrammarItem& Item, int Start) {
  if (!Item.HasErr || FError.Pending()) return;
  FError.Record(Item.Texts->ErrText, FirstTokenPos(Start), Item.Term);
}

int TfsILMatcher::SkipToFirstToken(int Start) {
  const int here = FLexer.Position();
  FLexer.MoveTo(Start);
  FLexer.SkipBlanksAndComments();
  const int first = FLexer.Position();
  FLexer.MoveTo(here);
  RememberSkip(Start, first);
  return first;
}

void TfsILMatcher::CountColumns(int Line) {
  // Up to the next line's first byte, or the byte after the text (the NUL the lexer appends).
  const std::vector<int>& starts = FLexer.LineStarts();
  const auto line = static_cast<std::size_t>(Line);
  const int from = starts[line];
  const int to = line + 1 < starts.size() ? starts[line + 1] : FLexer.Size() + 1;
  const char* const text = FLexer.Text().data();
  FColumns.resize(static_cast<std::size_t>(std::max(to - from, 0)) + 1);
  int count = 0;
  FColumns[0] = 0;
  for (int i = from; i < to; ++i) {
    count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    FColumns[static_cast<std::size_t>(i - from) + 1] = count;
  }
  FColumnsLine = Line;
}

void TfsILMatcher::LineColOfFar(int Position, int& Line, int& Col) {
  // The lexer's own conversion, without its search from scratch: positions asked for mostly
  // lie on the line of the one before.
  const std::vector<int>& starts = FLexer.LineStarts();
  const int lines = static_cast<int>(starts.size());
  int line = std::clamp(FLastLine, 0, lines - 1);
  // The matching goes forward line by line: a position past the line of the one before lies
  // mostly on the next.
  if (line + 2 < lines && starts[static_cast<std::size_t>(line) + 1] < Position && starts[static_cast<std::size_t>(line) + 2] >= Position) {
    ++line;
    FLastLine = line;
  }
  if (starts[static_cast<std::size_t>(line)] >= Position || (line + 1 < lines && starts[static_cast<std::size_t>(line) + 1] < Position)) {
    // Entries below the position: the last of them starts its line. A node's start lies mostly
    // a few lines back: the search widens from the line of the one before, by doubling steps,
    // to lines lo and hi, starts[lo] below the position and starts[hi] not (hi == lines: past
    // the last), and halves between them.
    const auto startOf = [&starts](int l) { return starts[static_cast<std::size_t>(l)]; };
    int lo, hi;
    if (startOf(line) >= Position) {
      hi = line;
      for (int step = 1;; step *= 2) {
        lo = hi - step;
        if (lo <= 0) {
          lo = 0;
          break;
        }
        if (startOf(lo) < Position) break;
        hi = lo;
      }
    } else {
      lo = line + 1;
      for (int step = 1;; step *= 2) {
        hi = lo + step;
        if (hi >= lines) {
          hi = lines;
          break;
        }
        if (startOf(hi) >= Position) break;
        lo = hi;
      }
    }
    line = hi > lo + 1 ? static_cast<int>(std::lower_bound(starts.begin() + lo + 1, starts.begin() + hi, Position) - starts.begin()) - 1
                       : hi - 1;
    line = std::max(line, 0);
    FLastLine = line;
  }
  const int end = std::min(Position - 1, FLexer.Size() + 1);
  const int from = starts[static_cast<std::size_t>(line)];
  int column = 1 + std::max(end - from, 0);
  if (!FLexer.LineAscii(line)) {
    // A character is a byte that continues none: the counts of the line's bytes are taken
    // once, when the matching reaches it, and serve every position asked for on it.
    if (FColumnsLine != line) CountColumns(line);
    column = 1 + FColumns[static_cast<std::size_t>(std::clamp(end - from, 0, static_cast<int>(FColumns.size()) - 1))];
  }
  Line = line + 1;
  Col = column;
}
