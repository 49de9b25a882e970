// The first tokens of every grammar item and what trying an item at any other token does,
// computed once per grammar. A switch of many alternatives otherwise tries each in turn, every
// one descending through its rules to a token that is not there; the matcher uses these sets
// to answer for such an alternative without trying it, with the same result, output, errors,
// furthest position and nesting limit as the trial.
#include "script/fs_igrammar.h"

#include "script/fs_icharclass_p.h"
#include "script/fs_iilparser.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using K = TfsGrammarKind;

constexpr int kWordBits = 256;
// Deeper than any nesting the matcher allows: a trial that deep fails with SStackOverflow.
constexpr int kDepthCap = TfsILParser::MaxNesting + 1;
static_assert(kDepthCap <= INT16_MAX, "TfsGrammarItem::TrialDepth holds the cap");

void SetBit(std::uint64_t* Bits, unsigned Bit) { Bits[Bit >> 6] |= std::uint64_t(1) << (Bit & 63); }

// Adds B to A; true when A grew.
bool Unite(TfsFirstTokens& A, const TfsFirstTokens& B) {
  TfsFirstTokens before = A;
  for (int i = 0; i < 4; ++i) {
    A.Punct[i] |= B.Punct[i];
    A.Words[i] |= B.Words[i];
  }
  A.Any |= B.Any;
  A.AnyWord |= B.AnyWord;
  A.AnyIdent |= B.AnyIdent;
  A.Number |= B.Number;
  A.String |= B.String;
  for (int i = 0; i < 4; ++i)
    if (A.Punct[i] != before.Punct[i] || A.Words[i] != before.Words[i]) return true;
  return A.Any != before.Any || A.AnyWord != before.AnyWord || A.AnyIdent != before.AnyIdent ||
         A.Number != before.Number || A.String != before.String;
}

bool IsToken(K Kind) {
  return Kind == K::Char || Kind == K::Keyword || Kind == K::Ident || Kind == K::Number || Kind == K::String ||
         Kind == K::FrString || Kind == K::Eol;
}

// Children matched in order (a rule, a sequence, an optional, a loop's iteration).
bool InSequence(K Kind) {
  return Kind == K::Rule || Kind == K::Sequence || Kind == K::Optional || Kind == K::Loop || Kind == K::OptionalLoop;
}

}  // namespace

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::uint32_t LowerHash(std::string_view S) {
  std::uint32_t h = TfsGrammar::WordHash;
  for (char c : S) h = TfsGrammar::WordHashStep(h, static_cast<unsigned char>(c));
  return h;
}

}  // namespace

int TfsGrammar::WordId(std::string_view Word, bool FoldCase) const { return WordId(Word, LowerHash(Word), FoldCase); }

void TfsGrammar::AddWordIds() {
  for (const TfsGrammarItem& item : FItems)
    if ((item.Kind == K::Keyword || item.Kind == K::Ident) && !item.Texts->Text.empty()) FWordIds.emplace_back(item.Texts->Text, 0);
  // The keywords too, so that the look-ahead learns with one lookup whether a word is reserved.
  std::vector<String> reserved;
  for (const String& k : FKeywords) {
    String lower(k);
    for (char& c : lower) c = AsciiLower(c);
    FWordIds.emplace_back(lower, 0);
    reserved.push_back(std::move(lower));
  }
  std::sort(FWordIds.begin(), FWordIds.end());
  FWordIds.erase(std::unique(FWordIds.begin(), FWordIds.end()), FWordIds.end());
  std::sort(reserved.begin(), reserved.end());
  FWordReserved.assign(FWordIds.size(), false);
  for (std::size_t i = 0; i < FWordIds.size(); ++i) {
    FWordIds[i].second = static_cast<int>(i);
    FWordReserved[i] = std::binary_search(reserved.begin(), reserved.end(), FWordIds[i].first);
  }
  std::size_t size = 8;
  while (size < FWordIds.size() * 2) size *= 2;
  FWordSlots.assign(size, TWordSlot{});
  for (std::size_t i = 0; i < FWordIds.size(); ++i) {
    const std::uint32_t hash = LowerHash(FWordIds[i].first);
    std::size_t slot = hash & (size - 1);
    while (FWordSlots[slot].Index >= 0) slot = (slot + 1) & (size - 1);
    FWordSlots[slot] = {static_cast<int>(i), hash};
  }
}

void TfsGrammar::ComputeFirstTokens() {
  AddWordIds();
  const int count = static_cast<int>(FItems.size());
  auto child = [this](const TfsGrammarItem& Item, int i) -> TfsGrammarItem& {
    return FItems[static_cast<std::size_t>(Item.FirstChild + i)];
  };

  // Tokens first: their sets never change.
  for (TfsGrammarItem& item : FItems) {
    TfsFirstTokens& f = item.First;
    switch (item.Kind) {
      case K::Char:
        if (item.NoSkip) f.Any = true;
        else if (item.Texts->Text.empty()) {
          for (unsigned c = 0; c < 256; ++c)
            if (IsPunct(static_cast<unsigned char>(c))) SetBit(f.Punct, c);
        } else if (item.Texts->Text.size() == 1 && IsPunct(static_cast<unsigned char>(item.Texts->Text[0]))) {
          SetBit(f.Punct, static_cast<unsigned char>(item.Texts->Text[0]));
        }  // any other text never equals one punctuation character: nothing begins it
        break;
      case K::Keyword:
      case K::Ident:
        if (item.Texts->Text.empty()) (item.Kind == K::Keyword ? f.AnyWord : f.AnyIdent) = true;
        else if (int id = WordId(item.Texts->Text, false); id < kWordBits) SetBit(f.Words, static_cast<unsigned>(id));
        else f.AnyWord = true;
        if (!item.Texts->Text.empty()) item.TextWordId = WordId(item.Texts->Text, false);
        break;
      case K::Number: f.Number = true; break;
      case K::String: f.String = true; break;
      case K::FrString:
      case K::Eol:
        // Never answered for; counted as possibly matching nothing, which only widens the
        // sets of what contains them.
        f.Any = true;
        item.Nullable = true;
        break;
      case K::RuleRef:
        if (item.RuleIndex < 0) {
          f.Any = true;  // raises when reached
          item.Nullable = true;
        }
        break;
      default: break;
    }
  }

  // First sets and Nullable grow together until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (int n = 0; n < count; ++n) {
      TfsGrammarItem& item = FItems[static_cast<std::size_t>(n)];
      if (IsToken(item.Kind)) continue;
      bool nullable = false;
      TfsFirstTokens first = item.First;
      if (item.Kind == K::RuleRef) {
        if (item.RuleIndex < 0) continue;
        const TfsGrammarItem& rule = FItems[static_cast<std::size_t>(item.RuleIndex)];
        Unite(first, rule.First);
        nullable = rule.Nullable;
      } else if (item.Kind == K::Switch || item.Kind == K::OptionalSwitch) {
        for (int i = 0; i < item.ChildCount; ++i) {
          Unite(first, child(item, i).First);
          nullable |= child(item, i).Nullable;
        }
        nullable |= item.Kind == K::OptionalSwitch;
      } else {
        nullable = true;
        for (int i = 0; i < item.ChildCount && nullable; ++i) {
          Unite(first, child(item, i).First);
          nullable = child(item, i).Nullable;
        }
        // An iteration that matched nothing is followed by the separator.
        if (nullable && (item.Kind == K::Loop || item.Kind == K::OptionalLoop) && !item.Texts->Text.empty()) {
          if (IsPunct(static_cast<unsigned char>(item.Texts->Text[0]))) SetBit(first.Punct, static_cast<unsigned char>(item.Texts->Text[0]));
          else first.Any = true;
        }
        nullable |= item.Kind == K::Optional || item.Kind == K::OptionalLoop;
      }
      if (Unite(item.First, first)) changed = true;
      if (nullable && !item.Nullable) {
        item.Nullable = true;
        changed = true;
      }
    }
  }

  // The trial of each item, given Nullable: the items it visits, and what they may do.
  for (TfsGrammarItem& item : FItems) {
    item.ReadsToken = IsToken(item.Kind);
    item.ReadsIdent = item.Kind == K::Ident;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (int n = 0; n < count; ++n) {
      TfsGrammarItem& item = FItems[static_cast<std::size_t>(n)];
      if (IsToken(item.Kind)) {
        // A token fails: it writes nothing, and records its error.
        if (item.HasErr && !item.MayRecord) item.MayRecord = changed = true;
        continue;
      }
      bool write = false, record = item.HasErr, reads = false, ident = false;
      int depth = 0;
      auto visit = [&](const TfsGrammarItem& c) {
        write |= c.MayWrite;
        record |= c.MayRecord;
        reads |= c.ReadsToken;
        ident |= c.ReadsIdent;
        depth = std::max(depth, std::min(c.TrialDepth + 1, kDepthCap));
      };
      if (item.Kind == K::RuleRef) {
        if (item.RuleIndex >= 0) visit(FItems[static_cast<std::size_t>(item.RuleIndex)]);
        // What the rule wrote is wrapped, and an `add` written, when it matched nothing.
        write |= item.Nullable && (!item.Texts->Node.empty() || item.HasAdd);
      } else if (item.Kind == K::Switch || item.Kind == K::OptionalSwitch) {
        for (int i = 0; i < item.ChildCount; ++i) {
          visit(child(item, i));
          if (child(item, i).Nullable) break;
        }
      } else if (InSequence(item.Kind)) {
        for (int i = 0; i < item.ChildCount; ++i) {
          visit(child(item, i));
          if (!child(item, i).Nullable) break;
        }
        if (item.Kind == K::Sequence) write |= !item.Texts->Node.empty() || item.HasAdd;  // written before its children
        if (item.Kind == K::Rule) {
          write |= item.HasAdd;
          // A failed rule with a node takes back all it wrote; one that matched wraps it. A uses
          // clause keeps what it wrote either way (the units named are inlined), and nothing
          // when its items wrote nothing.
          if (!item.Texts->Node.empty() && !item.NodeIsUses) write = item.Nullable;
        }
      }
      // Each value only grows, so the loop ends.
      write |= item.MayWrite;
      record |= item.MayRecord;
      reads |= item.ReadsToken;
      ident |= item.ReadsIdent;
      depth = std::max(depth, static_cast<int>(item.TrialDepth));
      if (write != item.MayWrite || record != item.MayRecord || reads != item.ReadsToken || ident != item.ReadsIdent ||
          depth != item.TrialDepth) {
        item.MayWrite = write;
        item.MayRecord = record;
        item.ReadsToken = reads;
        item.ReadsIdent = ident;
        item.TrialDepth = static_cast<std::int16_t>(depth);
        changed = true;
      }
    }
  }
  for (TfsGrammarItem& item : FItems) {
    item.Skippable = !item.First.Any && !item.MayWrite;
    item.First.Classes = static_cast<std::uint8_t>((item.First.Number ? kFirstNumber : 0) | (item.First.String ? kFirstString : 0) |
                                                   (item.First.AnyWord ? kFirstWord : 0) | (item.First.AnyIdent ? kFirstIdent : 0));
    item.HasNode = !item.Texts->Node.empty();
    // The rule has the same First, Nullable and trial: whatever Match decides for the
    // reference it decides for the rule.
    item.PlainRef = item.Kind == K::RuleRef && item.RuleIndex >= 0 && item.Texts->Node.empty() && !item.HasAdd &&
                    !item.HasErr && item.ChildCount == 0;
    // The same holds for a rule of a single item, which has the item's First, Nullable and
    // trial.
    item.SingleItem = item.Kind == K::Rule && item.ChildCount == 1 && item.Texts->Node.empty() && !item.HasAdd && !item.HasErr;
    item.PlainToken = (item.Kind == K::Char || item.Kind == K::Keyword || item.Kind == K::Ident || item.Kind == K::Number ||
                       item.Kind == K::String) &&
                      item.Texts->Node.empty() && item.ChildCount == 0;
  }
  for (TfsGrammarItem& item : FItems) {
    if (item.Kind != K::Rule || item.ChildCount < 2 || item.HasErr || item.HasAdd || item.NodeIsUses || !item.HasNode) continue;
    const TfsGrammarItem& word = child(item, 0);
    const TfsGrammarItem& next = child(item, 1);
    item.SecondTokenTest = word.PlainToken && word.Kind == K::Ident && !word.HasErr &&
                           next.Skippable && !next.MayRecord && !next.Nullable;
  }
  ComputeShortcuts();
  ComputeRetried();
  for (TfsGrammarItem& item : FItems) item.AnswerAtStart = item.Retried || item.SecondTokenTest;
  ComputeChains();
  ComputeDispatch();
}

void TfsGrammar::ComputeChains() {
  // A reference leads on when the shortcut ends at a rule the matcher may open in the frame
  // of the rule that refers to it: any rule but a uses clause, which inlines units when it
  // closes, and one looked at before its trial.
  auto opens = [](const TfsGrammarItem& Rule) { return Rule.Kind == K::Rule && !Rule.NodeIsUses && !Rule.AnswerAtStart; };
  FChains.assign(FItems.size(), 0);
  for (std::size_t n = 0; n < FItems.size(); ++n) {
    const TfsGrammarItem& item = FItems[n];
    if (item.Kind == K::RuleRef && item.ShortcutLevels > 0 && opens(FItems[static_cast<std::size_t>(item.ShortcutTo)])) FChains[n] = 1;
  }
  for (std::size_t n = 0; n < FItems.size(); ++n) {
    const TfsGrammarItem& item = FItems[n];
    if (item.Kind != K::Rule || item.NodeIsUses) continue;
    for (int i = item.FirstChild; i < item.FirstChild + item.ChildCount; ++i)
      if (FChains[static_cast<std::size_t>(i)]) FChains[n] = 1;
  }
  // What follows such a reference in its rule, when every item of it may be answered for
  // (Match's answer, recording nothing, matching nothing): the items' tokens together.
  FChainTails.assign(FItems.size(), TfsChainTail());
  for (const TfsGrammarItem& rule : FItems) {
    if (rule.Kind != K::Rule) continue;
    const int end = rule.FirstChild + rule.ChildCount;
    for (int i = rule.FirstChild; i < end; ++i) {
      if (!FChains[static_cast<std::size_t>(i)] || i + 1 == end) continue;
      TfsChainTail& tail = FChainTails[static_cast<std::size_t>(i)];
      tail.Answerable = true;
      for (int k = i + 1; k < end && tail.Answerable; ++k) {
        const TfsGrammarItem& next = FItems[static_cast<std::size_t>(k)];
        tail.Answerable = next.Skippable && !next.MayRecord && next.Nullable;
        Unite(tail.First, next.First);
        tail.Depth = std::max(tail.Depth, next.TrialDepth);
        if (next.ReadsToken) tail.Reads = static_cast<std::uint8_t>(tail.Reads | (next.ReadsIdent ? 3 : 1));
      }
      tail.First.Classes = static_cast<std::uint8_t>((tail.First.Number ? kFirstNumber : 0) | (tail.First.String ? kFirstString : 0) |
                                                     (tail.First.AnyWord ? kFirstWord : 0) | (tail.First.AnyIdent ? kFirstIdent : 0));
    }
  }
  FChainPlans.assign(FItems.size(), TfsChainPlan());
  for (std::size_t n = 0; n < FItems.size(); ++n)
    if (FItems[n].Kind == K::Rule && FChains[n]) FChainPlans[n] = MakeChainPlan(static_cast<int>(n));
}

TfsChainPlan TfsGrammar::MakeChainPlan(int Rule) const {
  // The checks of each trial on the way, by depth from the first rule's: nesting, stack (a
  // multiple of 16 among the depths a trial passes), trials counted.
  TfsChainPlan plan;
  bool refsSet = false;
  std::uint16_t stack = 0;
  auto checkStack = [&](int From, int To) {  // a multiple of 16 in [Base + From, Base + To]
    for (int base = 0; base < 16; ++base)
      if (To - From >= 15 || ((base + From + 15) & ~15) <= base + To) stack = static_cast<std::uint16_t>(stack | (1u << base));
  };
  int depth = 0;
  int levels = 1;
  const TfsGrammarItem* rule = &FItems[static_cast<std::size_t>(Rule)];
  int i = rule->FirstChild;
  for (;;) {
    if (i >= rule->FirstChild + rule->ChildCount) return TfsChainPlan();  // a rule ends on the way
    const TfsGrammarItem& child = FItems[static_cast<std::size_t>(i)];
    if (child.Skippable && !child.MayRecord && child.Nullable && !FChains[static_cast<std::size_t>(i)]) {
      Unite(plan.Answers, child.First);
      plan.MaxDepth = std::max(plan.MaxDepth, depth + 1 + child.TrialDepth);
      if (child.ReadsToken) plan.Reads = static_cast<std::uint8_t>(plan.Reads | (child.ReadsIdent ? 3 : 1));
      ++i;
      continue;
    }
    if (child.ShortcutLevels == TfsGrammarItem::kWritesAddOnly) {
      plan.Steps.push_back({i, false, 0, 0});
      plan.MaxDepth = std::max(plan.MaxDepth, depth + 2);
      checkStack(depth + 1, depth + 1);
      ++plan.Trials;
      ++i;
      continue;
    }
    if (FChains[static_cast<std::size_t>(i)] && levels < TfsChainPlan::kMaxLevels) {
      const int inner = depth + 1 + child.ShortcutLevels;
      if (inner > kDepthCap) break;
      if (child.Skippable) {
        if (!refsSet) plan.Refs = child.First;
        for (int k = 0; k < 4 && refsSet; ++k) {
          plan.Refs.Punct[k] &= child.First.Punct[k];
          plan.Refs.Words[k] &= child.First.Words[k];
        }
        if (refsSet) plan.Refs.Classes &= child.First.Classes;
        refsSet = true;
      }
      checkStack(depth + 1, inner);
      plan.MaxDepth = std::max(plan.MaxDepth, inner);
      ++plan.Trials;
      plan.Steps.push_back({child.ShortcutTo, true, inner, i + 1});
      ++levels;
      depth = inner;
      rule = &FItems[static_cast<std::size_t>(child.ShortcutTo)];
      i = rule->FirstChild;
      continue;
    }
    break;
  }
  // Only a way that opens a rule is worth taking at once; it ends at the item it leads to.
  bool opens = false;
  for (const TfsChainPlan::TStep& step : plan.Steps) opens |= step.Opens;
  if (!opens) return TfsChainPlan();
  plan.Valid = true;
  plan.HasRefs = refsSet;
  plan.Next = i;
  plan.StackChecks = stack;
  plan.Answers.Classes = static_cast<std::uint8_t>((plan.Answers.Number ? kFirstNumber : 0) | (plan.Answers.String ? kFirstString : 0) |
                                                   (plan.Answers.AnyWord ? kFirstWord : 0) | (plan.Answers.AnyIdent ? kFirstIdent : 0));
  return plan;
}

void TfsGrammar::ComputeDispatch() {
  // With no error pending an alternative is answered for when it may be (Skippable, records
  // nothing) and its First lacks the token; one that matches nothing there ends the switch
  // as matched, so the answers stop before it (Match answers for it).
  auto answerable = [](const TfsGrammarItem& Alt) { return Alt.Skippable && !Alt.MayRecord && !Alt.Nullable; };
  auto hasBit = [](const std::uint64_t* Bits, unsigned Bit) { return ((Bits[Bit >> 6] >> (Bit & 63)) & 1) != 0; };
  constexpr int kOther = TfsGrammarKeys::kOtherToken;
  FDispatchOf.assign(FItems.size(), -1);
  for (std::size_t n = 0; n < FItems.size(); ++n) {
    const TfsGrammarItem& item = FItems[n];
    if (item.Kind != K::Switch && item.Kind != K::OptionalSwitch) continue;
    // Worth a look only where two or more may be passed at once; the counts fit a byte.
    if (item.ChildCount < 3 || item.ChildCount > 255) continue;
    auto alt = [&](int i) -> const TfsGrammarItem& { return FItems[static_cast<std::size_t>(item.FirstChild + i)]; };
    if (!answerable(alt(0)) || !answerable(alt(1))) continue;
    TfsSwitchDispatch d;
    for (int key = 0; key <= kOther; ++key) {
      int i = 0;
      for (; i < item.ChildCount && answerable(alt(i)); ++i)
        if ((key < 256 && hasBit(alt(i).First.Punct, static_cast<unsigned>(key))) ||
            (key >= 256 && key < kOther && hasBit(alt(i).First.Words, static_cast<unsigned>(key - 256))))
          break;
      d.ByKey[key] = static_cast<std::uint8_t>(i);
    }
    for (int classes = 0; classes < 16; ++classes) {
      int i = 0;
      while (i < item.ChildCount && answerable(alt(i)) && (alt(i).First.Classes & classes) == 0) ++i;
      d.ByClasses[classes] = static_cast<std::uint8_t>(i);
    }
    d.Reads.assign(static_cast<std::size_t>(item.ChildCount) + 1, 0);
    for (int i = 0; i < item.ChildCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      d.Reads[k + 1] = static_cast<std::uint8_t>(d.Reads[k] | (alt(i).ReadsToken ? 1 : 0) | (alt(i).ReadsToken && alt(i).ReadsIdent ? 2 : 0));
      if (answerable(alt(i))) d.MaxDepth = std::max(d.MaxDepth, static_cast<int>(alt(i).TrialDepth));
    }
    FDispatchOf[n] = static_cast<int>(FDispatch.size());
    FDispatch.push_back(std::move(d));
  }
}

void TfsGrammar::ComputeShortcuts() {
  // The matcher goes through plain references and single-item rules one level each, so that
  // each item of such a chain would be tried exactly as the one it leads to: followed here
  // once, the levels are passed at once. A chain visits each item once unless it comes round
  // to one again, and then it never ends; one that goes on past every item, or past the
  // nesting limit, is taken for such a ring, which nests too deep wherever it is entered.
  constexpr int kRing = std::numeric_limits<std::int16_t>::max();
  static_assert(kRing > TfsILParser::MaxNesting, "a ring must pass the nesting limit at once");
  const int bound = std::min(static_cast<int>(FItems.size()), kRing - 1);
  for (TfsGrammarItem& item : FItems) {
    if (!item.PlainRef && !item.SingleItem) continue;
    const TfsGrammarItem* at = &item;
    int levels = 0;
    bool wrapped = false;
    while ((at->PlainRef || at->SingleItem) && levels <= bound) {
      wrapped |= at->SingleItem;
      at = &FItems[static_cast<std::size_t>(at->PlainRef ? at->RuleIndex : at->FirstChild)];
      ++levels;
    }
    item.ShortcutLevels = static_cast<std::int16_t>(levels > bound ? kRing : levels);
    item.ShortcutTo = static_cast<int>(at - FItems.data());
    item.ShortcutWrapped = wrapped;
  }
  // `<empty add="op" addtext="("/>` around every comparison: the rule it names has no First
  // token at all, so it is never tried, only answered for as matching nothing.
  auto noFirst = [](const TfsFirstTokens& f) {
    for (int i = 0; i < 4; ++i)
      if (f.Punct[i] != 0 || f.Words[i] != 0) return false;
    return !f.Any && f.Classes == 0;
  };
  for (TfsGrammarItem& item : FItems) {
    if (item.Kind != K::RuleRef || item.RuleIndex < 0 || !item.HasAdd || item.HasNode || item.HasErr || item.ChildCount != 0) continue;
    const TfsGrammarItem& rule = FItems[static_cast<std::size_t>(item.RuleIndex)];
    if (rule.ChildCount == 0 && !rule.HasNode && !rule.HasAdd && !rule.HasErr && rule.Nullable && rule.Skippable &&
        !rule.MayRecord && !rule.ReadsToken && rule.TrialDepth == 0 && noFirst(rule.First))
      item.ShortcutLevels = TfsGrammarItem::kWritesAddOnly;
  }
}

void TfsGrammar::ComputeRetried() {
  // The rules with a node an item begins with: itself when it is one, then its first item's, as
  // far as first items lead (through references, rules and sequences).
  auto leads = [this](int Index) {
    std::vector<int> found;
    for (int steps = 0; Index >= 0 && steps < 64; ++steps) {
      const TfsGrammarItem& item = FItems[static_cast<std::size_t>(Index)];
      if (item.Kind == K::RuleRef) {
        Index = item.RuleIndex;
        continue;
      }
      if (item.Kind != K::Rule && item.Kind != K::Sequence) break;
      if (item.Kind == K::Rule && item.HasNode && !item.NodeIsUses) found.push_back(Index);
      if (item.ChildCount == 0) break;
      Index = item.FirstChild;
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  };
  for (const TfsGrammarItem& item : FItems) {
    if (item.Kind != K::Switch && item.Kind != K::OptionalSwitch) continue;
    std::vector<int> earlier;
    for (int i = item.FirstChild; i < item.FirstChild + item.ChildCount; ++i) {
      const std::vector<int> these = leads(i);
      for (int rule : these)
        if (std::binary_search(earlier.begin(), earlier.end(), rule)) FItems[static_cast<std::size_t>(rule)].Retried = true;
      earlier.insert(earlier.end(), these.begin(), these.end());
      std::sort(earlier.begin(), earlier.end());
    }
  }
}
