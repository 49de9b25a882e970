#pragma once
// The text model of string variants (TVarText): a text with what finding its characters by
// number has learnt of it, so that a loop over them costs each character once (VarStrLength,
// VarStrCharRange, VarStrCopy, VarStrPos in core/Variant.h). What it learns:
// - the character count (CountChars), and with it the ASCII case: a count equal to the bytes
//   means every character is one byte, found by its number at once;
// - the last position: where the character last asked for starts (a walk forwards or backwards
//   goes on from there);
// - for a long text, the step index: where every kIndexStep-th character starts, with the byte
//   lengths of the characters of each step, so that one in Chinese or ASCII text is found by
//   arithmetic. It is built once the walks to characters asked for have covered the text's
//   bytes; until then a walk from the start or the mark finds them (a text asked for a few
//   characters once, as a piece cut off a text to be searched again is, is never walked whole).
// A piece copied from a text at characters' starts carries its count when the text knows it.
// All of it is learnt on first need and kept while the text is unchanged; the changes made
// through Replace keep it right, and ForgetMarks drops it for any other change. Each part is
// asserted where it changes (cheap looks at the bytes about it); Inconsistency checks it whole.
#include "core/Variant.h"

struct TVarTextIndex;
struct TVarText final : TVarTextBlock {
  TVarText() = default;
  explicit TVarText(String Value) : TVarTextBlock(std::move(Value)) {}
  explicit TVarText(std::string_view Value) : TVarTextBlock(String(Value)) {}
  // A text whose character count its maker knows (a piece cut from a counted text at
  // characters' starts): kUnknown when it does not.
  TVarText(String Value, std::size_t Chars);
  // The same text with all that is known of it (a text copied before a write).
  TVarText(const TVarText& Other);
  ~TVarText() override;
  // The thread's blocks (core/BlockPool.h): a script makes and drops a text in many loop
  // steps, and the allocator's general way would be a good part of such a step.
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size) noexcept;

  static constexpr std::size_t kUnknown = SIZE_MAX;
  // The character count (CountChars), learnt on first need.
  std::size_t CharCount() const;
  // The count when it is learnt already, else kUnknown: nothing is walked.
  std::size_t KnownCharCount() const { return FChars; }
  // Where character Index (from 0) starts; kUnknown outside the text. The character is
  // remembered as the last one asked for. Length, when given, receives its bytes; where the
  // index found the character they come from the index, not from the text: a read at random
  // then waits for the text's bytes only where it uses them, and what it does next (a text of
  // one byte or of more) is not decided by bytes still on their way from memory.
  std::size_t ByteOfChar(std::size_t Index, std::size_t* Length = nullptr) const;
  // The number of the character that starts at byte Byte (a character's start, or the end).
  std::size_t CharOfByte(std::size_t Byte) const;
  // Bytes [Start, End) replaced by Bytes (Start and End characters' starts), keeping what is
  // known right: the count by recounting the few characters around the change (a raw stray
  // byte beside it may join a sequence or leave one; held ones never do), the index and the
  // mark up to them. StartChar: the number of the character at Start when the caller knows it,
  // else kUnknown.
  void Replace(std::size_t Start, std::size_t End, std::string_view Bytes, std::size_t StartChar = kUnknown);
  // Replace at the end; inline while nothing is learnt, as a text growing in a loop has it (Bytes
  // may be the text itself).
  void Append(std::string_view Bytes) {
    if (FChars == kUnknown && !FIndex && FMarkByte == 0) Text.append(Bytes);
    else Replace(Text.size(), Text.size(), Bytes);
  }
  void ForgetMarks() const;
  // What of all that is learnt disagrees with the text, checked whole against the plain walks
  // (the count, the ASCII case, the last position, every step of the index); '' when all
  // agrees. For tests: it walks the whole text.
  String Inconsistency() const;

private:
  // The walk from the mark, from the end or from the start, for a text without an index.
  std::size_t WalkToChar(std::size_t Index) const;
  // The index built (and the count learnt) to the end, from the last step it still holds.
  const TVarTextIndex& BuiltIndex() const;
  // Character Index starts at byte Byte: the last position asked for, asserted (cheaply) to be
  // a character's start that can have that number.
  void Mark(std::size_t Index, std::size_t Byte) const;
  // Whether a character may be found by a walk rather than the index: a long text is walked
  // (from its start or its mark) until its walks together have covered its bytes (FWalked),
  // and indexed from then on, so that a text asked for a few characters once is never indexed
  // whole and one asked for many is indexed once.
  bool MayWalk() const;
  // A long text of unknown count found all ASCII (its count learnt) or not, the look charged.
  void LearnAscii() const;
  mutable std::size_t FChars = kUnknown;
  // Bytes walked while the text had no index (MayWalk).
  mutable std::size_t FWalked = 0;
  // Character FMarkChar starts at byte FMarkByte (0 and 0 when nothing is remembered).
  mutable std::size_t FMarkChar = 0;
  mutable std::size_t FMarkByte = 0;
  // The distance from the read by the index before the last to the last (modulo the size's
  // range, so a distance back too): a third read as far on has its memory asked for early.
  mutable std::size_t FStride = 0;
  // The character whose memory the last read asked for, or kUnknown.
  mutable std::size_t FAhead = kUnknown;
  struct TIndexEnd {
    void operator()(TVarTextIndex* P) const noexcept;  // out of line: the index is the .cpp's
  };
  mutable std::unique_ptr<TVarTextIndex, TIndexEnd> FIndex;
};

// The text block of a string variant (VarIsStr); nullptr for an empty text, which holds none.
const TVarText* VarTextOf(const Variant& V);
