#pragma once
// TStringLines: the lines (TStringLine, a text and its object) of a string list
// (core/StringList.h) in their order. Each line's text and object lie
// in a pool and stay where they are (the pool grows by blocks, each twice the one before, and
// never moves a line); the order is a run of chunks of the pool's slot numbers.
// A line put in the middle of a long list moves the numbers of one chunk (a few hundred small
// numbers), not every line after it, and the chunks' sizes are counted by groups of chunks in a
// Fenwick tree, so that a line's index and the line at an index are found in O(log n): a sorted
// list takes each line in O(log n) comparisons and a short move, where a flat array moved half
// the list every time.
//
// A sorted list keeps beside each slot its line's collation head (core/Collation.h), eight
// bytes a line, so that its searches read heads and collate texts only where heads tie. Heads
// are every line's or none: made by a search (FillHeads), dropped by whatever reorders lines
// or changes their comparison.
//
// A chunk is one block of memory: its heads (when it has room for them), every sixteenth of
// them again as marks, and its slots. A search in a long list, whose chunks are no longer in the
// processor's cache, then reads the marks (two cache lines), sixteen heads (two more) and one
// line of slots, each pair asked for at once, where a binary search over the chunk waited on
// memory at every step.
#include "core/System.h"

#include <cassert>
#include <cstdint>
#include <cstring>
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

  // A chunk holds at most this many lines: a move within one is a move of a kilobyte or two,
  // and a chunk's split, which counts the chunks again, comes once in a hundred lines or more.
  static constexpr std::size_t kChunkLines = 256;
  // One mark every kMarkStep heads.
  static constexpr std::size_t kMarkStep = 16;
  static constexpr std::size_t kMarks = kChunkLines / kMarkStep;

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
  // order, so the answers run true, then false). Its index, and its head (End: no line there,
  // the text goes at the end). The line itself is not read: where heads differ, the caller has
  // no need of it.
  struct TFound {
    int Index;
    bool End;
    std::uint64_t Head;
  };
  template <class FTieBefore> TFound LowerBound(std::uint64_t Head, FTieBefore TieBefore) const;

  // The index of the first line for which Pred(line) holds, -1 for none.
  template <class FPred> int FindIndex(FPred Pred) const;
  // Visits every line in order.
  template <class FVisit> void ForEach(FVisit Visit) const {
    for (const TChunk& c : FChunks)
      for (std::size_t i = 0; i < c.Size; ++i) Visit(Pooled(c.Slots[i]));
  }

private:
  // A chunk's block: with room for heads, its heads (kChunkLines) and its slots (kChunkLines);
  // without, its slots alone. With room for heads a chunk also has its marks, mark m being head
  // m * kMarkStep, for the marks below Size. The marks of all chunks lie together, apart from
  // the blocks (FMarkBlocks): a long list's marks stay in the processor's cache where its
  // blocks cannot, and a search waits on memory for one run of heads only.
  // A list's only chunk starts small and grows by doubling to kChunkLines; chunks made by a
  // split or a reorder have room for kChunkLines from the start.
  struct TChunk {
    // The first line's head, while headed: the chunks' table is searched by it, and the entry
    // found holds the rest, so no further wait on memory comes before the marks'.
    std::uint64_t First = 0;
    std::uint32_t* Slots = nullptr;
    std::uint64_t* Heads = nullptr;
    std::uint64_t* MarkList = nullptr;  // kMarks, while it has room for heads
    std::uint32_t Size = 0;
    std::uint32_t Room = 0;
    std::uint64_t* Marks() const { return MarkList; }
    std::size_t MarkCount() const { return (Size + kMarkStep - 1) / kMarkStep; }
  };
  static constexpr std::size_t kFirstChunkRoom = 8;
  // A block for a chunk of Room lines (with room for heads and marks or not); freed.
  TChunk NewChunk(bool HeadRoom, std::size_t Room) const;
  void FreeChunk(TChunk& Chunk) const;
  // Room for one chunk's marks, taken from the marks' blocks (grown when none is free).
  std::uint64_t* NewMarks() const;
  void ClearMarks();
  // The marks from the one over line From on, made again from the heads.
  static void MarkFrom(TChunk& Chunk, std::size_t From);

  // The chunk that holds line Index, and the line's place in it: a walk down the tree of the
  // groups' sizes, then along the group's chunks.
  void Locate(int Index, std::size_t& Chunk, std::size_t& At) const {
    assert(Index >= 0 && Index < FCount);
    std::size_t group = 0;
    int rest = Index;
    for (std::size_t step = FTreeTop; step != 0; step >>= 1)
      if (group + step < FSizes.size() && FSizes[group + step] <= rest) {
        group += step;
        rest -= FSizes[group];
      }
    std::size_t chunk = group << kGroupShift;
    for (; static_cast<std::size_t>(rest) >= FChunks[chunk].Size; ++chunk) rest -= static_cast<int>(FChunks[chunk].Size);
    Chunk = chunk;
    At = static_cast<std::size_t>(rest);
  }
  // The index of chunk Chunk's first line.
  int StartOf(std::size_t Chunk) const {
    int start = 0;
    for (std::size_t i = Chunk >> kGroupShift; i != 0; i &= i - 1) start += FSizes[i];
    for (std::size_t c = Chunk & ~(kGroupChunks - 1); c < Chunk; ++c) start += static_cast<int>(FChunks[c].Size);
    return start;
  }
  std::uint32_t SlotOf(int Index) const {
    std::size_t chunk, at;
    Locate(Index, chunk, at);
    return FChunks[chunk].Slots[at];
  }
  // What putting a slot anywhere may need (a bigger block for a chunk that is full, room in the
  // tables), made before anything changes: PutSlot then allocates nothing and cannot fail half
  // way.
  void RoomToPut();
  std::uint32_t TakeSlot(int Index);
  void PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head);
  // Chunk Chunk's lines from At on become a chunk of their own after it.
  void Split(std::size_t Chunk, std::size_t At);
  // Chunk Chunk, full, gives lines to a neighbour with room for them, where it has one (Chunk
  // and At then follow the place a line put at At goes): a list filled in no order keeps its
  // chunks fuller than splits alone leave them, so its searches reach fewer blocks of memory.
  bool ShareWithNeighbour(std::size_t& Chunk, std::size_t& At);
  // Chunk Chunk has Delta lines more.
  void Resized(std::size_t Chunk, int Delta) {
    const std::size_t group = Chunk >> kGroupShift;
    FGroupLines[group] += Delta;
    for (std::size_t i = group + 1; i < FSizes.size(); i += i & (~i + 1)) FSizes[i] += Delta;
  }
  // The groups' sizes counted again, after chunks came or went.
  void CountChunks();
  // The same after a chunk came in at Chunk (from a split of the one before): the groups after
  // it each took one chunk from the group before and gave one to the group after.
  void CountInserted(std::size_t Chunk);
  // The tree made again from the groups' sizes.
  void BuildTree();
  // The groups' first heads from group Group on, taken again from their first chunks.
  void GroupFirstsFrom(std::size_t Group) const;
  // Chunk Chunk has a new first head: so has its group, when the chunk is the group's first.
  void FirstChanged(std::size_t Chunk) const {
    if ((Chunk & (kGroupChunks - 1)) == 0) FGroupFirsts[Chunk >> kGroupShift] = FChunks[Chunk].First;
  }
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
  // Never an empty one, but while there are no lines. Every chunk has room for heads, or none.
  mutable std::vector<TChunk> FChunks;
  // The marks' blocks (each twice the one before, to 64 chunks' marks), and the marks in them no
  // chunk has; its room is made with each block, so giving marks back never allocates.
  mutable std::vector<std::uint64_t*> FMarkBlocks;
  mutable std::vector<std::uint64_t*> FFreeMarks;
  mutable std::size_t FMarkCount = 0;
  mutable bool FHeadRoom = false;
  TChunk FSpare;  // a chunk made ready for the next split
  // The chunks in groups of kGroupChunks, by their place (chunk c is in group c >> kGroupShift):
  // a split, which puts a chunk in the middle, counts again the lines of a few groups (each
  // group after it gains a chunk and loses one), not of every chunk. FGroupLines: each group's
  // lines; FSizes: the same as a Fenwick tree, entry i (from 1) counting the lines of the groups
  // from i - (i & -i) to i - 1. FTreeTop: the highest power of two below its size.
  static constexpr std::size_t kGroupShift = 4;
  static constexpr std::size_t kGroupChunks = std::size_t{1} << kGroupShift;
  static std::size_t GroupsFor(std::size_t Chunks) { return (Chunks + kGroupChunks - 1) >> kGroupShift; }
  std::vector<int> FGroupLines;
  // Each group's first chunk's first head, side by side: a long list's search for its group
  // reads a few kilobytes that stay in the processor's nearest cache, where the chunks'
  // table it was read from spreads the same heads over a cache line each.
  mutable std::vector<std::uint64_t> FGroupFirsts;
  std::vector<int> FSizes;
  std::size_t FTreeTop = 0;
  // Where the last search found its place, for the line put there next (a sorted list's add):
  // good until the lines change.
  struct THint {
    int Index = -1;
    std::size_t Chunk = 0, At = 0;
  };
  mutable THint FHint;
  mutable bool FHeaded = false;
  int FCount = 0;
};

namespace string_lines {

// The count of heads in [0, Count) that go before: those below Head, and those equal to it
// for which TieBefore(i) says so. Without a branch a step but where
// heads tie (they seldom do), and with the next step's two candidates asked for from memory
// while this one is compared.
template <class FTieBefore>
std::size_t HeadsBefore(const std::uint64_t* Heads, std::size_t Count, std::uint64_t Head,
                        FTieBefore TieBefore) {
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

// The same over a few heads (a chunk's marks, or the heads between two marks), counted in one
// pass without a branch: those below Head, then those equal to it that go before.
template <class FTieBefore>
std::size_t FewHeadsBefore(const std::uint64_t* Heads, std::size_t Count, std::uint64_t Head, FTieBefore TieBefore) {
  std::size_t below = 0;
  for (std::size_t i = 0; i < Count; ++i) below += Heads[i] < Head;
  while (below < Count && Heads[below] == Head && TieBefore(below)) ++below;
  return below;
}

}  // namespace string_lines

template <class FHeadOf> bool TStringLines::FillHeads(FHeadOf HeadOf) const {
  DropHeads();
  if (!FHeadRoom) {
    // Every chunk's block with room for heads, made before any is given up.
    std::vector<TChunk> roomy;
    roomy.reserve(FChunks.size());
    try {
      for (const TChunk& c : FChunks) roomy.push_back(NewChunk(true, c.Room));
    } catch (...) {
      for (TChunk& c : roomy) FreeChunk(c);
      throw;
    }
    for (std::size_t c = 0; c < FChunks.size(); ++c) {
      std::memcpy(roomy[c].Slots, FChunks[c].Slots, FChunks[c].Size * sizeof(std::uint32_t));
      roomy[c].Size = FChunks[c].Size;
      FreeChunk(FChunks[c]);
    }
    FChunks.swap(roomy);
    FHeadRoom = true;
  }
  for (std::size_t c = 0; c < FChunks.size(); ++c) {
    TChunk& chunk = FChunks[c];
    for (std::size_t i = 0; i < chunk.Size; ++i)
      if (!HeadOf(Pooled(chunk.Slots[i]), chunk.Heads[i])) {
        DropHeads();
        return false;
      }
    MarkFrom(chunk, 0);
    if (chunk.Size != 0) chunk.First = chunk.Heads[0];
  }
  GroupFirstsFrom(0);
  FHeaded = true;
  return true;
}

template <class FTieBefore>
TStringLines::TFound TStringLines::LowerBound(std::uint64_t Head, FTieBefore TieBefore) const {
  assert(FHeaded);
  if (FCount == 0) return {0, true, 0};
  // The chunks whose first line goes before; the answer lies in the last of them. Found in two
  // steps: the groups whose first chunk goes before, by a binary search over the groups' first
  // heads (FGroupFirsts: a few kilobytes, in the nearest cache), then the chunks of the last of them,
  // whose entries are asked for from memory all at once and counted in one pass, where a binary
  // search over every chunk waited on memory at each of its last steps.
  const std::size_t groups = GroupsFor(FChunks.size());
  assert(FGroupFirsts.size() == groups);
  const std::size_t g = string_lines::HeadsBefore(FGroupFirsts.data(), groups, Head, [&](std::size_t group) {
    return TieBefore(Pooled(FChunks[group << kGroupShift].Slots[0]));
  });
  std::size_t lo = 0;
  if (g != 0) {
    const std::size_t start = (g - 1) << kGroupShift, end = start + kGroupChunks < FChunks.size() ? start + kGroupChunks : FChunks.size();
    for (const char *at = reinterpret_cast<const char*>(&FChunks[start]), *stop = reinterpret_cast<const char*>(FChunks.data() + end);
         at < stop; at += 64)
      __builtin_prefetch(at);
    // The group's first chunk goes before: count those after it that do too.
    std::size_t below = start + 1;
    for (std::size_t c = start + 1; c < end; ++c) below += FChunks[c].First < Head;
    while (below < end && FChunks[below].First == Head && TieBefore(Pooled(FChunks[below].Slots[0]))) ++below;
    lo = below;
  }
  if (lo == 0) {
    FHint = {0, 0, 0};
    return {0, false, FChunks[0].First};
  }
  const TChunk& chunk = FChunks[lo - 1];
  const std::uint64_t* marks = chunk.Marks();
  __builtin_prefetch(marks);
  __builtin_prefetch(marks + kMarks / 2);
  // Its first line goes before, and so its first mark: the marks that go before name the run
  // of heads the answer lies in.
  const std::size_t markCount = chunk.MarkCount();
  const std::size_t run = string_lines::FewHeadsBefore(marks + 1, markCount - 1, Head, [&](std::size_t m) {
    return TieBefore(Pooled(chunk.Slots[(m + 1) * kMarkStep]));
  });
  const std::size_t first = run * kMarkStep + 1;
  const std::size_t length = chunk.Size - first < kMarkStep - 1 ? chunk.Size - first : kMarkStep - 1;
  const std::uint64_t* heads = chunk.Heads + first - 1;
  __builtin_prefetch(heads);
  __builtin_prefetch(heads + kMarkStep / 2);
  // The line that goes there is the next to be written: asked for now, and with it the lines
  // after it that the put will move (the runs after this one), while this run's heads come.
  __builtin_prefetch(chunk.Slots + first - 1, 1);
  for (std::size_t r = first - 1 + kMarkStep; r < chunk.Size; r += kMarkStep) {
    __builtin_prefetch(chunk.Heads + r, 1);
    __builtin_prefetch(chunk.Heads + r + kMarkStep / 2, 1);
    __builtin_prefetch(chunk.Slots + r, 1);
  }
  const std::size_t a = first + string_lines::FewHeadsBefore(chunk.Heads + first, length, Head, [&](std::size_t i) {
    return TieBefore(Pooled(chunk.Slots[first + i]));
  });
  const int index = StartOf(lo - 1) + static_cast<int>(a);
  FHint = {index, lo - 1, a};
  if (a < chunk.Size) return {index, false, chunk.Heads[a]};
  if (lo < FChunks.size()) return {index, false, FChunks[lo].First};
  return {index, true, 0};
}

template <class FPred> int TStringLines::FindIndex(FPred Pred) const {
  int index = 0;
  for (const TChunk& c : FChunks)
    for (std::size_t i = 0; i < c.Size; ++i) {
      if (Pred(Pooled(c.Slots[i]))) return index;
      ++index;
    }
  return -1;
}
