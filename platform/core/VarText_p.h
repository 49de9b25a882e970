#pragma once
// The index of steps a long string variant's text keeps of its characters (TVarText in
// core/VarText.h), private to the source that builds and reads it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Step k: where character k * kStep starts, and the byte length of each of its characters, less
// one, in two bits each (the first character's in the lowest): a character of a step is found
// by arithmetic, whatever lengths the characters around it have. The last step may be short.
// The steps held are the text's first ones; a change drops those from the change on (Replace),
// and the next need walks on from the last one held.
struct TVarTextIndex {
  static constexpr std::size_t kStep = 32;
  struct TStep {
    std::uint64_t Offset;
    std::uint64_t Lengths;
    // Where character Within (below kStep) of the step starts: its offset and the lengths of the
    // characters before it.
    std::size_t ByteOf(std::size_t Within) const {
      std::uint64_t x = Within == 0 ? 0 : Lengths & (~std::uint64_t(0) >> (64 - 2 * Within));
      // The sum of the two-bit fields, in bit steps (no population-count instruction needed).
      x = (x & 0x3333333333333333ull) + (x >> 2 & 0x3333333333333333ull);
      x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
      return static_cast<std::size_t>(Offset) + Within + static_cast<std::size_t>((x * 0x0101010101010101ull) >> 56);
    }
    // The bytes of character Within (below kStep) of the step.
    std::size_t LengthOf(std::size_t Within) const { return static_cast<std::size_t>((Lengths >> (2 * Within)) & 3) + 1; }
    // The number (within the step) of the character that starts at byte Byte, in the step.
    std::size_t CharOf(std::size_t Byte) const {
      std::size_t at = static_cast<std::size_t>(Offset), n = 0;
      for (std::uint64_t lengths = Lengths; at < Byte; lengths >>= 2, ++n) at += (lengths & 3) + 1;
      return n;
    }
  };
  std::vector<TStep> Steps;
  // Where every kCoarseSteps-th step starts, a table small enough to stay in the processor's
  // cache: a character asked for at random costs a look into the steps and one into the text,
  // each a wait on memory for a long text, and the second depends on the first. From this table
  // the text's bytes about the character are guessed (characters between two of its starts are
  // about equally long) and fetched while the step is read, so that the two waits overlap.
  static constexpr std::size_t kCoarseShift = 5;
  static constexpr std::size_t kCoarseSteps = std::size_t(1) << kCoarseShift;
  std::vector<std::uint64_t> Coarse;
  // The table made to agree with the steps held: those it has for steps still held stay.
  void KeepCoarse() {
    const std::size_t n = (Steps.size() + kCoarseSteps - 1) >> kCoarseShift;
    std::size_t c = std::min(Coarse.size(), n);
    Coarse.resize(n);
    for (; c < n; ++c) Coarse[c] = Steps[c << kCoarseShift].Offset;
  }
  // The guess of where character Index starts, or SIZE_MAX where no two starts hold it.
  std::size_t Guess(std::size_t Index) const {
    constexpr std::size_t chars = kCoarseSteps * kStep;
    const std::size_t c = Index / chars;
    if (c + 1 >= Coarse.size()) return SIZE_MAX;
    return static_cast<std::size_t>(Coarse[c] + (Index % chars) * (Coarse[c + 1] - Coarse[c]) / chars);
  }
};
