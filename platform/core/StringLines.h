#pragma once
// TStringLines: the lines (TStringLine, a text and its object) of a string list
// (core/StringList.h) in their order. Each line's text and object lie
// in a pool and stay where they are (the pool grows by blocks, each twice the one before, and
// never moves a line); the order is a run of chunks of the pool's slot numbers.
// A line put in the middle of a long list moves the numbers of one chunk (a few hundred small
// numbers), not every line after it, and the chunks' sizes are counted in a Fenwick tree, so
// that a line's index and the line at an index are found in O(log n): a sorted list takes each
// line in O(log n) comparisons and a short move, where a flat array moved half the list every
// time.
//
// A sorted list keeps beside each slot its line's collation head (core/Collation.h), eight
// bytes a line, so that its searches read heads and collate texts only where heads tie. Heads
// are every line's or none: made by a search (FillHeads), dropped by whatever reorders lines
// or changes their comparison.
#include "core/System.h"

#include <cassert>
#include <cstdint>
#include <new>
#include <vector>

class TObject;

struct TStringLine {
  String Text;
  TObject* Object = nullptr;
};

class TStringLines {
public:
  TStringLines() = default;
  TStringLines(const TStringLines&) = delete;
  TStringLines& operator=(const TStringLines&) = delete;
  ~TStringLines() { Clear(); }

  int Count() const { return FCount; }
  TStringLine& operator[](int Index) { return Pooled(SlotOf(Index)); }
  const TStringLine& operator[](int Index) const { return Pooled(SlotOf(Index)); }
  // Lines the pool has room for.
  std::size_t Capacity() const { return BlockStart(FBlocks.size()); }
  void Reserve(std::size_t Lines);

  // Line goes in at Index (0 to Count), with its head when the lines have heads.
  void Insert(int Index, TStringLine&& Line, std::uint64_t Head = 0);
  // Takes line Index out and hands it back.
  TStringLine Erase(int Index);
  // Line From goes to To, the place it has once it stands there (as Erase and Insert would put
  // it), with Head as its head when the lines have heads.
  void Relocate(int From, int To, std::uint64_t Head = 0);
  void Swap(int Index1, int Index2);
  void Clear();
  // The lines in a new order: Order[k] is the index of the line that goes to k. Heads, when
  // given, are the lines' heads in the new order.
  void Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads = nullptr);

  // ---- heads
  bool HasHeads() const { return FHeaded; }
  std::uint64_t Head(int Index) const {
    assert(FHeaded);
    std::size_t chunk, at;
    Locate(Index, chunk, at);
    return FChunks[chunk].Heads[at];
  }
  // Every line's head from HeadOf(line, head); when HeadOf answers false the lines are left
  // without heads and FillHeads answers false.
  template <class FHeadOf> bool FillHeads(FHeadOf HeadOf) const;
  void DropHeads() const;
  // The first line that does not go before the text sought, whose head is Head: a line goes
  // before when its head is lower, or equal and TieBefore(line) says so (the lines are in
  // order, so the answers run true, then false). Its index, and the line and its head (no line
  // at the end).
  struct TFound {
    int Index;
    const TStringLine* Line;
    std::uint64_t Head;
  };
  template <class FTieBefore> TFound LowerBound(std::uint64_t Head, FTieBefore TieBefore) const;

  // The index of the first line for which Pred(line) holds, -1 for none.
  template <class FPred> int FindIndex(FPred Pred) const;
  // Visits every line in order.
  template <class FVisit> void ForEach(FVisit Visit) const {
    for (const TChunk& c : FChunks)
      for (std::uint32_t slot : c.Slots) Visit(Pooled(slot));
  }

private:
  struct TChunk {
    std::vector<std::uint32_t> Slots;
    mutable std::vector<std::uint64_t> Heads;  // beside Slots while the lines have heads
  };
  // The chunk that holds line Index, and the line's place in it: a walk down the tree of sizes.
  void Locate(int Index, std::size_t& Chunk, std::size_t& At) const {
    assert(Index >= 0 && Index < FCount);
    if (FChunks.size() == 1) {
      Chunk = 0;
      At = static_cast<std::size_t>(Index);
      return;
    }
    std::size_t at = 0;
    int rest = Index;
    for (std::size_t step = FTreeTop; step != 0; step >>= 1)
      if (at + step < FSizes.size() && FSizes[at + step] <= rest) {
        at += step;
        rest -= FSizes[at];
      }
    Chunk = at;
    At = static_cast<std::size_t>(rest);
  }
  // The index of chunk Chunk's first line.
  int StartOf(std::size_t Chunk) const {
    int start = 0;
    for (std::size_t i = Chunk; i != 0; i &= i - 1) start += FSizes[i];
    return start;
  }
  std::uint32_t SlotOf(int Index) const {
    std::size_t chunk, at;
    Locate(Index, chunk, at);
    return FChunks[chunk].Slots[at];
  }
  std::uint32_t TakeSlot(int Index);
  void PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head);
  // Chunk Chunk's lines from At on become a chunk of their own after it.
  void Split(std::size_t Chunk, std::size_t At);
  // Chunk Chunk has Delta lines more.
  void Resized(std::size_t Chunk, int Delta) {
    for (std::size_t i = Chunk + 1; i < FSizes.size(); i += i & (~i + 1)) FSizes[i] += Delta;
  }
  // The tree of sizes made again, after chunks came or went.
  void CountChunks();
  void CheckInvariants() const;

  // ---- the pool: block b holds kFirstBlock << b lines, slots from BlockStart(b) on; the slots
  // below FPoolSize hold a line (made), the rest are room.
  static constexpr std::size_t kFirstBlock = 16;
  static std::size_t BlockStart(std::size_t Block) { return kFirstBlock * ((std::size_t{1} << Block) - 1); }
  TStringLine& Pooled(std::uint32_t Slot) const {
    assert(Slot < FPoolSize);
    const std::size_t block = 63 - static_cast<std::size_t>(__builtin_clzll(Slot / kFirstBlock + 1));
    return FBlocks[block][Slot - BlockStart(block)];
  }
  // A slot for Line: a free one, or the next of the pool.
  std::uint32_t NewSlot(TStringLine&& Line);
  void ClearPool();
  std::vector<TStringLine*> FBlocks;
  std::uint32_t FPoolSize = 0;
  std::vector<std::uint32_t> FFree;  // slots of the pool no line has
  std::vector<TChunk> FChunks;       // never an empty one, but while there are no lines
  // The chunks' sizes as a Fenwick tree: entry i (from 1) counts the lines of the chunks from
  // i - (i & -i) to i - 1. FTreeTop: the highest power of two below its size.
  std::vector<int> FSizes;
  std::size_t FTreeTop = 0;
  mutable std::vector<std::uint64_t> FFirstHeads;  // each chunk's first head, while headed
  mutable bool FHeaded = false;
  int FCount = 0;
};

template <class FHeadOf> bool TStringLines::FillHeads(FHeadOf HeadOf) const {
  DropHeads();
  FFirstHeads.assign(FChunks.size(), 0);
  for (std::size_t c = 0; c < FChunks.size(); ++c) {
    const TChunk& chunk = FChunks[c];
    chunk.Heads.resize(chunk.Slots.size());
    for (std::size_t i = 0; i < chunk.Slots.size(); ++i)
      if (!HeadOf(Pooled(chunk.Slots[i]), chunk.Heads[i])) {
        DropHeads();
        return false;
      }
    if (!chunk.Heads.empty()) FFirstHeads[c] = chunk.Heads[0];
  }
  FHeaded = true;
  return true;
}

namespace string_lines {

// The count of heads in [0, Count) that go before: those below Head, and those equal to it
// for which TieBefore(i) says so. Without a branch a step but where heads tie (they seldom do),
// and with the next step's two candidates asked for from memory while this one is compared.
template <class FTieBefore>
std::size_t HeadsBefore(const std::uint64_t* Heads, std::size_t Count, std::uint64_t Head, FTieBefore TieBefore) {
  if (Count == 0) return 0;
  std::size_t base = 0, length = Count;
  while (length > 1) {
    const std::size_t half = length / 2;
    __builtin_prefetch(Heads + base + half / 2);
    __builtin_prefetch(Heads + base + half + half / 2);
    const std::uint64_t h = Heads[base + half - 1];
    bool before = h < Head;
    if (__builtin_expect(h == Head, 0)) before = TieBefore(base + half - 1);
    base = before ? base + half : base;
    length -= half;
  }
  const std::uint64_t h = Heads[base];
  return base + (h == Head ? TieBefore(base) : h < Head);
}

}  // namespace string_lines

template <class FTieBefore>
TStringLines::TFound TStringLines::LowerBound(std::uint64_t Head, FTieBefore TieBefore) const {
  assert(FHeaded);
  if (FCount == 0) return {0, nullptr, 0};
  // The chunks whose first line goes before; the answer lies in the last of them.
  const std::size_t lo = string_lines::HeadsBefore(FFirstHeads.data(), FFirstHeads.size(), Head, [&](std::size_t c) {
    return TieBefore(Pooled(FChunks[c].Slots[0]));
  });
  if (lo == 0) return {0, &Pooled(FChunks[0].Slots[0]), FFirstHeads[0]};
  const TChunk& chunk = FChunks[lo - 1];
  // Its first line goes before.
  const std::size_t a = 1 + string_lines::HeadsBefore(chunk.Heads.data() + 1, chunk.Heads.size() - 1, Head, [&](std::size_t i) {
    return TieBefore(Pooled(chunk.Slots[i + 1]));
  });
  const int index = StartOf(lo - 1) + static_cast<int>(a);
  if (a < chunk.Slots.size()) return {index, &Pooled(chunk.Slots[a]), chunk.Heads[a]};
  if (lo < FChunks.size()) return {index, &Pooled(FChunks[lo].Slots[0]), FFirstHeads[lo]};
  return {index, nullptr, 0};
}

template <class FPred> int TStringLines::FindIndex(FPred Pred) const {
  int index = 0;
  for (const TChunk& c : FChunks)
    for (std::uint32_t slot : c.Slots) {
      if (Pred(Pooled(slot))) return index;
      ++index;
    }
  return -1;
}
