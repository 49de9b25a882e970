#pragma once
// A language grammar in the form the parser walks: read once from its XML text and kept per
// text, so that compiling many small scripts (report expressions compile one by one) does not
// read the XML again each time.
//
// Grammar text: root `language` (attribute `text`, the language's name); its children are
// `parser` (lexer settings, `keywords`, `errors`), `types` (type aliases), and the rules, the
// start rule being `program`. A rule's children are its items; an item is a kind (char,
// keyword, ident, number, string, frstring, eol, sequence, switch, optionalswitch, loop,
// optionalloop, optional; names ignoring case) or the name of another rule. Attributes of an
// item: text, err, term, skip, node, add, addtext (opt is accepted and has no effect).
//
// A loop with a separator (`text`) is a list: once a separator is read, a whole item must
// follow it. An iteration after a separator that fails is a syntax error there, the item's own
// error or else the loop's `err` (SScriptSyntaxError when it has none), and no enclosing loop
// drops it, whatever `term` or `skip` says. Only a loop with skip="1" may end after a
// separator (Pascal's `;` before a case statement's `else` or `end`, JScript's trailing comma
// in an array literal), and only when the iteration after it matched no token at all.
//
// In the parsed form kinds are enums, `text` and `node` are lower-cased, an `err` key is
// replaced by its message, and a rule reference holds the index of the rule. A reference to a
// rule the grammar lacks keeps RuleIndex -1 and raises "Invalid language definition" only when
// the parser reaches it. A text that is no well-formed document raises SInvalidFileFormat.
// Declares TfsGrammarKind, TfsGrammarItem, TfsGrammarSetting and TfsGrammar.
#include "core/System.h"
#include "core/XmlTree.h"

#include <cstdint>
#include <memory>
#include <vector>

class TfsParser;
class TfsXMLDocument;
class TfsXMLItem;

enum class TfsGrammarKind : unsigned char {
  Rule,  // a rule definition: a child of `language`
  Char, Keyword, Ident, Number, String, FrString, Eol,
  Sequence, Switch, OptionalSwitch, Loop, OptionalLoop, Optional,
  RuleRef,
};

// The tokens an item can begin with. Words are the grammar's keyword texts by
// TfsGrammar::WordId; a set that cannot tell (a line end, a `<...>` reference, a character
// read without skipping blanks, a missing rule) is Any.
struct TfsFirstTokens {
  std::uint64_t Punct[4] = {};  // punctuation characters, a bit per byte
  std::uint64_t Words[4] = {};  // keyword texts, a bit per word id
  bool Any = false;
  bool AnyWord = false;   // any word, reserved or not
  bool AnyIdent = false;  // any word that is not reserved
  bool Number = false;
  bool String = false;
  // The flags above but Any as bits (kFirst...), set once the sets are complete: the matcher
  // tests them against the look-ahead's at once.
  std::uint8_t Classes = 0;
};
enum : std::uint8_t { kFirstNumber = 1, kFirstString = 2, kFirstWord = 4, kFirstIdent = 8 };

// An item's texts (TfsGrammarItem::Texts).
struct TfsGrammarTexts {
  String Text;     // lower-cased; for loops the separator
  String Node;     // lower-cased; '' = none
  String Add;      // the element `add` writes
  String AddText;  // escaped, ready to write
  String AddValue;  // the same unescaped
  String ErrText;  // the message of the `err` key; '' when the key is missing
  String Name;     // the element's name as written (a rule's, or the referenced rule's)
  // Node and Add as the names the elements written get, shared by all of them.
  TXmlSharedName NodeName;
  TXmlSharedName AddName;
  // AddValue, shared by every element written with it.
  TXmlSharedName SharedAddValue;
};

struct TfsGrammarItem {
  // What the matcher reads for every item comes first, the texts after: an item tried touches
  // one or two cache lines instead of spreading over its whole size.
  TfsGrammarKind Kind = TfsGrammarKind::Sequence;
  bool HasErr = false;     // `err` given: a failure records ErrText when no error is pending
  bool Term = false;       // term="1": a loop of two or more iterations drops this item's error
  bool NoSkip = false;     // a char with skip="0": no blanks or comments skipped before it
  // A loop with skip="1": a separator may end it (the iteration after the separator matching
  // no token at all, its error dropped); a loop without a separator drops the error of its
  // last iteration.
  bool DropError = false;
  // A loop with `err`: ErrText is what a separator promises, the error where no item follows
  // one and the iteration recorded none of its own. Not HasErr: a loop records no error of
  // its own when its first iteration fails.
  bool HasItemErr = false;
  bool HasAdd = false;
  bool HasAddText = false;
  bool NodeIsUses = false;  // node "uses": the unit names written inside are inlined
  bool NodeIsExpr = false;  // node "expr": the opening tag also carries pos1
  // A reference that only stands for its rule (no node, add, err or children): trying it is
  // trying the rule one level deeper, so the matcher goes straight on to the rule.
  bool PlainRef = false;
  // A rule of a single item (no node, add or err): trying it is trying the item one level
  // deeper, then going back to where it began when the item failed.
  bool SingleItem = false;
  bool HasNode = false;     // Node is not ''
  // A token without node or children: trying it is reading it, writing its `add` or recording
  // its error.
  bool PlainToken = false;
  // Whether a single-item rule lies on the way ShortcutTo leads (see there).
  bool ShortcutWrapped = false;
  // A rule with a node that two alternatives of one switch both begin with (Pascal's
  // assignment and call both begin with a designator): when the first alternative fails after
  // it, the second matches it again at the same place. The matcher keeps the last one it
  // matched and puts it back instead.
  bool Retried = false;
  int RuleIndex = -1;       // RuleRef: index into Items of the rule definition; -1 when missing
  // A keyword or ident with a text: the text's TfsGrammar::WordId, so that a word whose id the
  // look-ahead knows is compared by id; -1 for any other item.
  int TextWordId = -1;
  int FirstChild = 0;       // the children are Items[FirstChild .. FirstChild + ChildCount)
  int ChildCount = 0;

  // Trying an item at a token outside First visits only the items that token could start
  // (its leading items up to the first that cannot match nothing; every alternative of a
  // switch up to the first that can): each either fails there or matches nothing. What that
  // trial does is known in advance, so the matcher answers for it without trying.
  bool Nullable = false;    // can match without consuming a token
  bool MayWrite = false;    // the trial may leave output behind
  bool MayRecord = false;   // the trial may record an error
  bool ReadsToken = false;  // the trial asks the lexer for a token
  bool ReadsIdent = false;  // ... for an identifier among them
  // First is no Any and the trial leaves no output: the item may be answered for.
  bool Skippable = false;
  // The levels a PlainRef or SingleItem passes, followed until an item that is neither
  // (ShortcutTo); 0 for any other item, and deeper than the matcher's nesting limit where they
  // lead round in a ring. Small, to keep the item in its two cache lines. kWritesAddOnly for
  // a reference that only writes its `add` (no node, err or children) to a rule of no items
  // (no node, add or err): such a rule is answered for wherever it is tried, matching nothing,
  // so the reference is only the element it writes.
  std::int16_t ShortcutLevels = 0;
  static constexpr std::int16_t kWritesAddOnly = -1;
  // How much deeper than the item the trial nests: at most the nesting limit and one, which
  // fits 16 bits (the flags below take the other two bytes of the word).
  std::int16_t TrialDepth = 0;
  // A rule with a node (no err, add or uses) that reads an identifier first (a token without
  // err) and then an item that may be answered for and records nothing (C++Script's
  // declaration `int x` against the assignment `x = 1`): when the identifier is there but the
  // token after it lies outside the second item's First, the trial fails having read the
  // identifier and looked at that token, its node taking back what it wrote, with no error.
  // The matcher answers so after looking two tokens ahead, without making and dropping the
  // identifier's element.
  bool SecondTokenTest = false;
  // Retried or SecondTokenTest: the matcher looks at the rule's start before trying it.
  bool AnswerAtStart = false;
  int ShortcutTo = -1;      // the item ShortcutLevels ends at; -1 when there is none
  TfsFirstTokens First;

  // The texts, apart: the matcher reads them only for a token it compares, an element it
  // writes or an error it records, and without them the items it walks lie close together.
  std::unique_ptr<TfsGrammarTexts> Texts = std::make_unique<TfsGrammarTexts>();
};
// Two cache lines, and a size the matcher indexes the items by with a shift.
static_assert(sizeof(void*) != 8 || sizeof(TfsGrammarItem) == 128, "TfsGrammarItem outgrew its two cache lines");

struct TfsGrammarKeys {
  static constexpr int kOtherToken = 512;
};

// How many leading alternatives of a switch the token ahead lets the matcher answer for at
// once, while no error is pending: each lies outside the token's First, may be answered for
// and matches nothing. The token is told by its key (its punctuation character, 256 + its word
// id below 256, kOtherToken for any other) and by its kFirst... classes; the lesser of the two
// counts holds.
struct TfsSwitchDispatch {
  std::uint8_t ByKey[TfsGrammarKeys::kOtherToken + 1];
  std::uint8_t ByClasses[16];
  // The deepest trial among the alternatives that may be answered so: deeper than the nesting
  // limit allows from where the switch is tried, the matcher answers for them one by one.
  int MaxDepth = 0;
  // For the first K alternatives: whether their trials read a token (1) or an identifier among
  // them (2); entries 0 .. ChildCount.
  std::vector<std::uint8_t> Reads;
};

// The items after a reference that TfsGrammar::Chains, in the rule that holds it.
struct TfsChainTail {
  // Every item may be answered for as Match would at a token outside its First, recording
  // nothing and matching nothing there; false when there are none.
  bool Answerable = false;
  std::uint8_t Reads = 0;  // their trials read a token (1), an identifier among them (2)
  std::int16_t Depth = 0;  // the deepest of their trials
  TfsFirstTokens First;    // their tokens together
};

// The way from a rule that Chains to the item its references lead to first, when nothing on
// it reads a token: each reference opens its rule; the items before one either match nothing
// as Match answers for them (Answers), or are references writing only their `add`. At a token
// that every reference on the way may begin (Refs, of those Match would look at) and no
// answered item may, the matcher takes the way at once.
struct TfsChainPlan {
  struct TStep {
    int Item;        // the rule opened, or the reference whose `add` is written
    bool Opens;      // else writes Item's `add`
    int Depth;       // an opened rule's depth, from the first rule's
    int Resume;      // for a rule opened: where the rule below it goes on
  };
  bool Valid = false;
  bool HasRefs = false;
  TfsFirstTokens Refs;     // the tokens every reference looked at may begin
  TfsFirstTokens Answers;  // the tokens any answered item may begin
  std::uint8_t Reads = 0;  // the answered items' trials read a token (1), an identifier (2)
  // The deepest any check on the way looks, from the first rule's depth.
  int MaxDepth = 0;
  // By the first rule's depth modulo 16: whether the way checks the stack (bit set).
  std::uint16_t StackChecks = 0;
  int Trials = 0;          // the trials on the way: a rule opened or an `add` written, one each
  int Next = 0;            // the item the last rule opened goes on with
  std::vector<TStep> Steps;
  // The rules the matcher holds open in one frame, the first included: enough for the
  // precedence levels of an expression.
  static constexpr int kMaxLevels = 5;
};

// One child of `parser`: its name lower-cased and its `text`.
struct TfsKeywordSet;

struct TfsGrammarSetting {
  String Name;
  String Value;
};

class TfsGrammar {
public:
  // The parsed form of a grammar text, shared by every parser that loads it. Raises
  // SInvalidFileFormat for a text that is no document.
  static std::shared_ptr<const TfsGrammar> FromText(const String& Text);
  // The parsed form of the grammar registered under the name (fs_itools.h), read when first
  // asked for and kept with the registration until the next RegisterGrammar of that name.
  // Raises "Language '%s' not found" for an unknown name. Safe from any thread.
  static std::shared_ptr<const TfsGrammar> ForLanguage(const String& Language);

  ~TfsGrammar();

  const TfsXMLDocument* Document() const { return FDocument.get(); }
  // The `language` element.
  const TfsXMLItem* Root() const;
  const String& LanguageName() const { return FLanguageName; }
  const std::vector<TfsGrammarSetting>& Settings() const { return FSettings; }
  const std::vector<String>& Keywords() const { return FKeywords; }
  // The same, ready for a lexer to share.
  const std::shared_ptr<const TfsKeywordSet>& KeywordSet() const { return FKeywordSet; }
  // The `types` element, copied into every intermediate program; nullptr when the grammar has
  // none.
  const TfsXMLItem* Types() const { return FTypes; }
  const std::vector<TfsGrammarItem>& Items() const { return FItems; }
  const TfsGrammarItem& Item(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  // The table of a switch that has one; nullptr for any other item. Kept by item apart from the items, which have no room left in their two cache lines.
  const TfsSwitchDispatch* Dispatch(const TfsGrammarItem& Item) const {
    const int index = FDispatchOf[static_cast<std::size_t>(&Item - FItems.data())];
    return index < 0 ? nullptr : &FDispatch[static_cast<std::size_t>(index)];
  }
  // For a reference: whether its shortcut (ShortcutLevels > 0) ends at a rule that the matcher
  // opens in the frame of the rule holding the reference, nesting the two without a frame of
  // its own (a precedence level of an expression within the one below it). For a rule: whether
  // one of its items is such a reference. Kept apart from the items, like Dispatch.
  bool Chains(const TfsGrammarItem& Item) const { return FChains[static_cast<std::size_t>(&Item - FItems.data())] != 0; }
  // For a rule that Chains: its way to the first item it leads to; not Valid when there is none.
  const TfsChainPlan& ChainPlan(const TfsGrammarItem& Item) const { return FChainPlans[static_cast<std::size_t>(&Item - FItems.data())]; }
  // For a reference that Chains: the items after it in its rule.
  const TfsChainTail& ChainTail(const TfsGrammarItem& Item) const { return FChainTails[static_cast<std::size_t>(&Item - FItems.data())]; }
  // The index of the rule definition `program`; -1 when the grammar has none.
  int ProgramRule() const { return FProgramRule; }
  // The id of a keyword text in the First sets; -1 for a text no item names. The texts are
  // lower-cased: with FoldCase the word's ASCII capitals count as small letters.
  int WordId(std::string_view Word, bool FoldCase) const;
  // The same for a word whose hash was taken while it was read: WordHash over its bytes, each
  // taken in by WordHashStep.
  // Inline: the look-ahead asks for the word at nearly every position a word begins.
  int WordId(std::string_view Word, std::uint32_t Hash, bool FoldCase) const {
    if (FWordSlots.empty()) return -1;
    const std::size_t mask = FWordSlots.size() - 1;
    for (std::size_t slot = Hash & mask; FWordSlots[slot].Index >= 0; slot = (slot + 1) & mask) {
      if (FWordSlots[slot].Hash != Hash) continue;
      const std::pair<String, int>& e = FWordIds[static_cast<std::size_t>(FWordSlots[slot].Index)];
      if (e.first.size() != Word.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < Word.size() && same; ++k) {
        const char c = Word[k];
        same = e.first[k] == (FoldCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      }
      if (same) return e.second;
    }
    return -1;
  }
  static constexpr std::uint32_t WordHash = 2166136261u;
  static std::uint32_t WordHashStep(std::uint32_t Hash, unsigned char C) { return WordHashStepLower(Hash, C >= 'A' && C <= 'Z' ? C + ('a' - 'A') : C); }
  // The same for a byte lower-cased already.
  static std::uint32_t WordHashStepLower(std::uint32_t Hash, unsigned char Lower) {
    // FNV-1a over the lower-cased bytes: a word that equals a text exactly hashes as it does.
    return (Hash ^ Lower) * 16777619u;
  }
  // Whether the word of an id is one of the grammar's keywords (ASCII case folded). Every
  // keyword has an id, so a word without one is no keyword.
  bool WordReserved(int Id) const { return Id >= 0 && FWordReserved[static_cast<std::size_t>(Id)]; }
  // `ignoretail` "1" under `parser`: text after the program's match is not an error.
  bool IgnoreTail() const { return FIgnoreTail; }
  // A lexer with the default settings, then the grammar's keywords and `parser` settings
  // applied in order: what every compile in the language starts from (TfsParser::CopySettings).
  const TfsParser& LexerSettings() const { return *FLexer; }
  // `declarevars` "0" under `parser` makes this false: names need not be declared.
  bool DeclareVars() const { return FDeclareVars; }

private:
  TfsGrammar();
  void Read(const String& Text);
  void ReadParser(const TfsXMLItem* Parser);
  int AddItems(const TfsXMLItem* Parent, int First);
  void ReadItem(const TfsXMLItem* Element, TfsGrammarItem& Item) const;
  void ResolveRules();
  // First sets and trials of every item (fs_igrammarfirst.cpp).
  void ComputeFirstTokens();
  // ShortcutLevels, ShortcutTo and ShortcutWrapped of every item, from PlainRef and SingleItem.
  void ComputeShortcuts();
  // Retried of every rule definition.
  void ComputeRetried();
  // Dispatch of every switch that has one.
  void ComputeDispatch();
  // Chains, ChainTail and ChainPlan of every item.
  void ComputeChains();
  TfsChainPlan MakeChainPlan(int Rule) const;
  void AddWordIds();
  void MakeLexerSettings();

  std::unique_ptr<TfsXMLDocument> FDocument;
  String FLanguageName;
  std::vector<TfsGrammarSetting> FSettings;
  std::vector<String> FKeywords;
  std::shared_ptr<const TfsKeywordSet> FKeywordSet;
  std::vector<std::pair<String, String>> FErrors;  // key lower-cased, message
  const TfsXMLItem* FTypes = nullptr;
  std::vector<TfsGrammarItem> FItems;
  std::vector<TfsSwitchDispatch> FDispatch;
  std::vector<int> FDispatchOf;  // by item: its index in FDispatch, -1 when it has none
  std::vector<unsigned char> FChains;  // by item: Chains
  std::vector<TfsChainTail> FChainTails;  // by item: ChainTail
  std::vector<TfsChainPlan> FChainPlans;  // by item: ChainPlan
  std::vector<std::pair<String, int>> FWordIds;  // sorted by text
  // Open addressing over FWordIds by a hash of the lower-cased bytes: the matcher asks for
  // the word ahead at nearly every position. A slot holds an index (-1 when empty) and its
  // text's hash, so that a probe compares the bytes of a text of the same hash only (most
  // words of a program are names no item holds); the size is a power of two at least twice
  // the words.
  struct TWordSlot {
    int Index = -1;
    std::uint32_t Hash = 0;
  };
  std::vector<TWordSlot> FWordSlots;
  std::vector<bool> FWordReserved;  // by id
  int FProgramRule = -1;
  bool FIgnoreTail = false;
  bool FDeclareVars = true;
  std::unique_ptr<TfsParser> FLexer;
};
