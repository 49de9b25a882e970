// What a string variant's text learns of its characters (TVarText): the count, the mark and the
// index of steps, and how a change keeps them right.
#include "core/VarText.h"

#include "core/BlockPool.h"
#include "core/StrUtils.h"
#include "core/VarText_p.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using TIndex = TVarTextIndex;

// A text this short is walked rather than indexed: a walk over it costs less than the index.
constexpr std::size_t kSmallText = 256;
// A character this near after the mark is walked to from it.
constexpr std::size_t kNearMark = 16;

inline bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes that make one well-formed character (a stray byte written alone is none).
bool IsOneWholeChar(std::string_view Bytes) {
  if (Bytes.empty()) return false;
  if (Bytes.size() == 1) return static_cast<unsigned char>(Bytes[0]) < 0x80;
  return Utf8CharLen(Bytes, 0) == Bytes.size();
}

// Utf8Advance for any count: a size_t number of characters.
std::size_t Advance(std::string_view S, std::size_t From, std::size_t Chars) {
  while (Chars > INT_MAX) {
    From = Utf8Advance(S, From, INT_MAX);
    Chars -= INT_MAX;
  }
  return Utf8Advance(S, From, static_cast<int>(Chars));
}

}  // namespace

void* TVarText::operator new(std::size_t Size) { return blockpool::Take(Size); }

void TVarText::operator delete(void* P, std::size_t Size) noexcept { blockpool::Give(P, Size); }

TVarText::TVarText(const TVarText& Other)
    : TVarTextBlock(Other), FChars(Other.FChars), FWalked(Other.FWalked), FMarkChar(Other.FMarkChar),
      FMarkByte(Other.FMarkByte), FIndex(Other.FIndex ? new TVarTextIndex(*Other.FIndex) : nullptr) {}

TVarText::TVarText(String Value, std::size_t Chars) : TVarTextBlock(std::move(Value)), FChars(Chars) {
  // Each character takes one byte at least, and an empty text has none.
  assert(Chars == kUnknown || (Chars <= Text.size() && (Chars == 0) == Text.empty()));
}

void TVarText::TIndexEnd::operator()(TVarTextIndex* P) const noexcept { delete P; }

const TVarText* VarTextOf(const Variant& V) {
  assert(V.FVType == varString || V.FVType == varOleStr);
  return static_cast<const TVarText*>(V.FRef.get());
}

void TVarText::Mark(std::size_t Index, std::size_t Byte) const {
  // Each character takes a byte at least; in the ASCII case exactly one.
  assert(Byte < Text.size() && IsCharStart(Text, Byte) && Index <= Byte);
  assert(FChars == kUnknown || (Index < FChars && (FChars != Text.size() || Index == Byte)));
  FMarkChar = Index;
  FMarkByte = Byte;
}

TVarText::~TVarText() = default;

void TVarText::ForgetMarks() const {
  FChars = kUnknown;
  FWalked = 0;
  FMarkChar = FMarkByte = 0;
  FStride = 0;
  FAhead = kUnknown;
  FIndex.reset();
}

const TVarTextIndex& TVarText::BuiltIndex() const {
  if (!FIndex) FIndex.reset(new TIndex);
  std::vector<TIndex::TStep>& steps = FIndex->Steps;
  const std::size_t size = Text.size();
  if (FChars != kUnknown && steps.size() == (FChars + TIndex::kStep - 1) / TIndex::kStep) return *FIndex;
  // On from the start of the last step held, which may have been short.
  std::size_t pos = 0, chars = 0;
  if (!steps.empty()) {
    pos = static_cast<std::size_t>(steps.back().Offset);
    steps.pop_back();
    chars = steps.size() * TIndex::kStep;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(Text.data());
  steps.reserve(steps.size() + (size - pos) / TIndex::kStep + 1);
  while (pos < size) {
    TIndex::TStep step{pos, 0};
    std::size_t n = 0;
    while (n < TIndex::kStep && pos < size) {
      // A run of ASCII eight bytes at a time: lengths of one, nothing to mark.
      if (TIndex::kStep - n >= 8 && pos + 8 <= size) {
        std::uint64_t w;
        std::memcpy(&w, bytes + pos, 8);
        if ((w & 0x8080808080808080ull) == 0) {
          pos += 8;
          n += 8;
          continue;
        }
      }
      const std::size_t len = Utf8CharLen(Text, pos);
      step.Lengths |= static_cast<std::uint64_t>(len - 1) << (2 * n);
      pos += len;
      ++n;
    }
    assert(steps.empty() || steps.back().Offset < step.Offset);
    steps.push_back(step);
    chars += n;
  }
  assert(pos == size && chars <= size);
  FIndex->KeepCoarse();
  FChars = chars;
  return *FIndex;
}

std::size_t TVarText::CharCount() const {
  if (FChars != kUnknown) return FChars;
  // All ASCII (most texts) is counted by its bytes; a long text counts as it builds its index.
  if (IsAscii(Text)) FChars = Text.size();
  else if (Text.size() > kSmallText) BuiltIndex();
  else FChars = CountChars(Text, 0, Text.size());
  assert(FChars <= Text.size());
  return FChars;
}

bool TVarText::MayWalk() const { return !FIndex && FWalked < Text.size(); }

std::size_t TVarText::WalkToChar(std::size_t Index) const {
  const bool fromMark = Index >= FMarkChar;
  const std::size_t from = fromMark ? FMarkByte : 0;
  const std::size_t at = Advance(Text, from, Index - (fromMark ? FMarkChar : 0));
  FWalked += at - from;
  // Off the end: a walk from a known place has counted the text.
  return at >= Text.size() ? kUnknown : at;
}

void TVarText::LearnAscii() const {
  // The look ends at the first word with a byte beyond ASCII; its bytes are charged as a walk's.
  const std::size_t ascii = AsciiPrefix(Text);
  if (ascii == Text.size()) FChars = ascii;
  else FWalked += ascii + 1;
}

std::size_t TVarText::ByteOfChar(std::size_t Index, std::size_t* Length) const {
  const std::size_t size = Text.size();
  // A long text is counted once (an ASCII text by a look at its bytes, another as its index is
  // built), so that every character is then found at once. A short one is counted where it is
  // all ASCII, as most are (the look ends at the first word with another byte): a text made for
  // one Copy is then not walked twice; another short one is walked.
  if (FChars == kUnknown) {
    if (size <= kSmallText) {
      if (IsAscii(Text)) FChars = size;
    } else if (MayWalk()) {
      LearnAscii();
    } else {
      CharCount();
    }
  }
  if (FChars != kUnknown) {
    if (Index >= FChars) return kUnknown;
    if (FChars == size) {  // every character one byte
      if (Length) *Length = 1;
      return Index;
    }
  }
  std::size_t length = 0;  // the character's bytes where the index gives them
  std::size_t at;
  if (Index >= FMarkChar && Index - FMarkChar <= kNearMark) {
    at = WalkToChar(Index);
  } else if (Index + 1 == FMarkChar) {
    at = Utf8PrevChar(Text, FMarkByte);
  } else if (size <= kSmallText || MayWalk()) {
    at = WalkToChar(Index);
  } else {
    const TVarTextIndex& index = BuiltIndex();
    if (Index >= FChars) return kUnknown;
    // Reads a fixed number of characters apart are a fixed number of bytes apart only in a text
    // of one length of character, where the processor's own prefetching sees them coming; in a
    // mixed text each such read would wait on memory for the whole of a long text's bytes and
    // step. So where the last two reads were as far apart, the next one's step and bytes are
    // asked for now, while the caller works on this one (a distance back wraps and works alike).
    // This character's bytes are asked for from the guess, while its step is read, unless the
    // read before asked for them already. (Written here, not in a helper: a function that only
    // prefetches may be dropped as doing nothing.)
    const std::size_t stride = Index - FMarkChar;
    const std::size_t next = stride == FStride && Index + stride < FChars ? Index + stride : SIZE_MAX;
    const bool asked = Index == FAhead;
    FStride = stride;
    FAhead = next;
    if (next != SIZE_MAX) __builtin_prefetch(&index.Steps[next / TIndex::kStep]);
    for (const std::size_t ahead : {asked ? SIZE_MAX : Index, next}) {
      if (const std::size_t guess = index.Guess(ahead); guess < size) {
        __builtin_prefetch(Text.data() + (guess >= 32 ? guess - 32 : 0));
        __builtin_prefetch(Text.data() + std::min(guess + 32, size - 1));
      }
    }
    const TIndex::TStep& step = index.Steps[Index / TIndex::kStep];
    at = step.ByteOf(Index % TIndex::kStep);
    length = step.LengthOf(Index % TIndex::kStep);
  }
  if (at == kUnknown) return kUnknown;
  Mark(Index, at);
  // The index's length is the walk's (BuiltIndex measured it so; Inconsistency checks it).
  if (Length) *Length = length != 0 ? length : Utf8CharLen(Text, at);
  return at;
}

std::size_t TVarText::CharOfByte(std::size_t Byte) const {
  const std::size_t size = Text.size();
  if (Byte == 0) return 0;
  if (FChars != kUnknown && FChars == size) return Byte;
  std::size_t chars;
  if (Byte >= FMarkByte && (Byte - FMarkByte <= 4 * kNearMark || size <= kSmallText)) {
    chars = FMarkChar + CountChars(Text, FMarkByte, Byte);
  } else if (size <= kSmallText) {
    chars = CountChars(Text, 0, Byte);
  } else if (MayWalk()) {
    const std::size_t from = Byte >= FMarkByte ? FMarkByte : 0;
    chars = (from != 0 ? FMarkChar : 0) + CountChars(Text, from, Byte);
    FWalked += Byte - from;
  } else {
    if (CharCount() == size) return Byte;
    const std::vector<TIndex::TStep>& steps = BuiltIndex().Steps;
    // The last step starting at or before the byte.
    const auto after = std::upper_bound(steps.begin(), steps.end(), Byte,
                                        [](std::size_t B, const TIndex::TStep& S) { return B < S.Offset; });
    const std::size_t k = static_cast<std::size_t>(after - steps.begin()) - 1;
    chars = k * TIndex::kStep + steps[k].CharOf(Byte);
  }
  if (Byte < size) Mark(chars, Byte);
  return chars;
}

void TVarText::Replace(std::size_t Start, std::size_t End, std::string_view Bytes, std::size_t StartChar) {
  const std::size_t added = Bytes.size();
  const bool learnt = FChars != kUnknown || FIndex || FMarkByte != 0;
  if (!learnt) {
    if (Start == Text.size()) Text.append(Bytes);  // Bytes may be the text itself
    else Text.replace(Start, End - Start, Bytes);
    return;
  }
  // One whole character over another of as many bytes: every character stays where it was.
  if (added == End - Start && Start < Text.size() && Utf8CharLen(Text, Start) == added && IsOneWholeChar(Bytes)) {
    std::memcpy(Text.data() + Start, Bytes.data(), added);
    return;
  }
  // The characters around the change: from a character's start three bytes before it (a lead
  // there may now take the new bytes in, or lose the old ones) to the first byte after it that
  // no sequence from the change can reach. Outside them the characters stay as they are.
  std::size_t a = Start >= 3 ? Start - 3 : 0;
  while (!IsCharStart(Text, a)) --a;
  std::size_t b = End;
  while (b < Text.size() && b < End + 3 && IsContinuationByte(Text[b])) ++b;
  const std::size_t before = FChars != kUnknown ? CountChars(Text, a, b) : 0;
  const std::size_t charA = StartChar != kUnknown ? StartChar - CountChars(Text, a, Start) : kUnknown;
  if (Start == Text.size()) Text.append(Bytes);
  else Text.replace(Start, End - Start, Bytes);
  const std::size_t bNow = b - (End - Start) + added;
  if (FChars != kUnknown) FChars = FChars - before + CountChars(Text, a, bNow);
  if (FIndex) {
    // The steps that end before the change stay.
    std::vector<TIndex::TStep>& steps = FIndex->Steps;
    const auto from = std::upper_bound(steps.begin(), steps.end(), a,
                                       [](std::size_t B, const TIndex::TStep& S) { return B < S.Offset; });
    const std::size_t startingBefore = static_cast<std::size_t>(from - steps.begin());
    steps.resize(startingBefore > 0 ? startingBefore - 1 : 0);
    FIndex->KeepCoarse();
    // What is kept ends before the characters the change may touch.
    assert(steps.empty() || steps.back().Offset < a);
  }
  assert(FChars == kUnknown || FChars <= Text.size());
  if (charA != kUnknown && a < Text.size()) {
    Mark(charA, a);
  } else if (FMarkByte >= a) {
    FMarkChar = FMarkByte = 0;
  }
  assert(FMarkByte <= Text.size() && IsCharStart(Text, FMarkByte));
}

String TVarText::Inconsistency() const {
  const std::size_t size = Text.size();
  const std::size_t chars = CountChars(Text, 0, size);
  if (FChars != kUnknown && FChars != chars)
    return "count " + std::to_string(FChars) + ", the text has " + std::to_string(chars);
  if (FChars == size)
    for (std::size_t p = 0; p < size; ++p)
      if (Utf8CharLen(Text, p) != 1) return "the ASCII case, but a character of more bytes at " + std::to_string(p);
  if (FMarkByte != 0 || FMarkChar != 0) {
    if (FMarkByte >= size || !IsCharStart(Text, FMarkByte)) return "last position at no character's start";
    if (CountChars(Text, 0, FMarkByte) != FMarkChar) return "last position's number";
  }
  if (!FIndex) return String();
  const std::vector<TIndex::TStep>& steps = FIndex->Steps;
  if (steps.size() > (chars + TIndex::kStep - 1) / TIndex::kStep) return "more steps than the text has";
  const std::vector<std::uint64_t>& coarse = FIndex->Coarse;
  if (coarse.size() != (steps.size() + TIndex::kCoarseSteps - 1) / TIndex::kCoarseSteps)
    return "the coarse table's size";
  for (std::size_t c = 0; c < coarse.size(); ++c)
    if (coarse[c] != steps[c * TIndex::kCoarseSteps].Offset) return "coarse start " + std::to_string(c);
  std::size_t pos = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k].Offset != pos) return "step " + std::to_string(k) + "'s start";
    for (std::size_t n = 0; n < TIndex::kStep && pos < size; ++n) {
      const std::size_t len = Utf8CharLen(Text, pos);
      if (((steps[k].Lengths >> (2 * n)) & 3) != len - 1) return "step " + std::to_string(k) + "'s lengths";
      pos += len;
    }
  }
  return String();
}
