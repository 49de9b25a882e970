#pragma once
// TStringLines: the lines (TStringLine, a text and its object) of a string list
// (core/StringList.h) in their order. A short list (most are: a memo's lines, a report object's
// script, a name=value list of settings) keeps them side by side in one array, made by its first
// line and gone with its last: nothing more is allocated for it, and nothing is counted. A list
// that grows past kShortLines takes them into TStringChunks, from then until it is cleared.
// A short list's lines move when lines are put in or taken out before them, or the array grows;
// a long list's never move. Whoever keeps a line's place (the index of names of TStringList)
// lets it go at every change of the lines or of the room.
//
// TStringChunks: the lines of a long list. Each line's text and object lie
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
// or changes their comparison. A short list keeps its heads in an array beside its lines.
//
// A chunk is one block of memory, its heads (when it has room for them) and its slots, and an
// entry in its group that holds every sixteenth head again as marks. A search in a long list,
// whose chunks are no longer in the processor's cache, then reads its group's first heads, the
// chunk's entry, sixteen heads (two cache lines) and one line of slots, where a binary search
// over the chunk waited on memory at every step.
#include "core/BlockPool.h"
#include "core/System.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

class TObject;

// The sizes of the order's pieces. The shipped ones stand here; a test compiles the list again
// with small ones (tests/platform/core/lines/), so that chunks and groups split, share and go
// after a few dozen lines, and with KELM_CHECK_STRING_LINES, which makes every change check the
// whole order (CheckInvariants).
#ifndef KELM_STRING_LINES_CHUNK
#define KELM_STRING_LINES_CHUNK 256
#endif
#ifndef KELM_STRING_LINES_MARK_STEP
#define KELM_STRING_LINES_MARK_STEP 16
#endif
#ifndef KELM_STRING_LINES_GROUP
#define KELM_STRING_LINES_GROUP 8
#endif
// The chunks' bytes from which a list keeps its chunks on huge pages (TStringChunks::FSlabs).
#ifndef KELM_STRING_LINES_SLABS_FROM
#define KELM_STRING_LINES_SLABS_FROM (2 * 1024 * 1024)
#endif

struct TStringLine {
  String Text;
  TObject* Object = nullptr;
};

// The memory of a short list's array, from the thread's blocks (core/BlockPool.h): a report's
// objects hold three lists each, made, filled and freed by the thousand together, and a block
// given back is the next list's at once, without a trip through the general allocator.
using TShortLines = std::vector<TStringLine, blockpool::TAllocator<TStringLine>>;

class TStringChunks {
public:
  TStringChunks() = default;
  TStringChunks(const TStringChunks&) = delete;
  TStringChunks& operator=(const TStringChunks&) = delete;
  ~TStringChunks() { Clear(); }

  // A chunk holds at most this many lines: a move within one is a move of a kilobyte or two,
  // and a chunk's split, which counts the chunks again, comes once in a hundred lines or more.
  static constexpr std::size_t kChunkLines = KELM_STRING_LINES_CHUNK;
  // One mark every kMarkStep heads.
  static constexpr std::size_t kMarkStep = KELM_STRING_LINES_MARK_STEP;
  static constexpr std::size_t kMarks = kChunkLines / kMarkStep;
  static_assert((kChunkLines & (kChunkLines - 1)) == 0 && kChunkLines % kMarkStep == 0 && kMarks >= 2,
                "a chunk is a power of two lines, marked every kMarkStep lines, at least twice");

  int Count() const { return FCount; }
  [[gnu::always_inline]] TStringLine& operator[](int Index) { return Pooled(SlotOf(Index)); }
  [[gnu::always_inline]] const TStringLine& operator[](int Index) const { return Pooled(SlotOf(Index)); }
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
    TChunkAt chunk;
    std::size_t at;
    Locate(Index, chunk, at);
    return ChunkAt(chunk).Heads[at];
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
    for (const TGroup& g : FGroups)
      for (const TChunk& c : g)
        for (std::size_t i = 0; i < c.Size; ++i) Visit(Pooled(c.Slots[i]));
  }

  // The order's invariants, asserted after every change that may break them: the tables beside
  // the groups always, the chunks, groups, marks and heads line by line only where
  // KELM_CHECK_STRING_LINES is defined (the tests' build of the list).
  void CheckInvariants() const;

private:
  // A chunk's block: with room for heads, its heads (kChunkLines) and its slots (kChunkLines);
  // without, its slots alone. While headed a chunk's entry also holds its marks, mark m being
  // head m * kMarkStep, for the marks below Size: the entry a search finds in its group has
  // them at hand, and a long list's search waits on memory for one run of heads only, not for
  // the marks first.
  // A list's only chunk starts small and grows by doubling to kChunkLines; chunks made by a
  // split or a reorder have room for kChunkLines from the start.
  struct alignas(64) TChunk {
    std::uint64_t MarkList[kMarks];
    std::uint32_t* Slots = nullptr;
    std::uint64_t* Heads = nullptr;
    std::uint32_t Size = 0;
    std::uint32_t Room = 0;
    bool Slabbed = false;  // its block is carved from FSlabs
    std::uint64_t* Marks() { return MarkList; }
    const std::uint64_t* Marks() const { return MarkList; }
    std::size_t MarkCount() const { return (Size + kMarkStep - 1) / kMarkStep; }
  };
  static constexpr std::size_t kFirstChunkRoom = 8;
  // A block for a chunk of Room lines (with room for heads or not); freed.
  TChunk NewChunk(bool HeadRoom, std::size_t Room) const;
  static TChunk ChunkIn(void* Block, bool HeadRoom, std::size_t Room, bool Slabbed);
  void FreeChunk(TChunk& Chunk) const;

  // ---- a long list's chunks on huge pages. A list searched at random reaches a chunk of its
  // own anywhere at every add: a list of millions of lines holds thousands of chunks, several
  // megabytes, and on 4 KiB pages the processor's address cache misses at nearly every one.
  // Once its chunks pass kSlabsFrom bytes, the list's full chunks are carved out of slabs, each
  // one huge page (core/HugePages.h), the chunks it had moved there at once; a list below keeps
  // the heap's blocks and costs no huge page. Blocks given back are taken again by the next
  // chunk of their kind; the slabs go with the list's last chunk on them.
  static constexpr std::size_t kSlabsFrom = KELM_STRING_LINES_SLABS_FROM;
  static constexpr std::size_t BlockBytes(bool HeadRoom, std::size_t Room) {
    return Room * (HeadRoom ? sizeof(std::uint64_t) + sizeof(std::uint32_t) : sizeof(std::uint32_t));
  }
  struct TSlabs {
    std::vector<void*> Maps;  // each one huge page
    std::size_t Carved = 0;   // bytes of the last one handed out
    void* Free[2] = {};       // blocks given back, linked through their first bytes, by kind
                              // (with room for heads or not)
    std::size_t InUse = 0;    // blocks handed out and not given back
  };
  void* TakeSlabBlock(bool HeadRoom) const;
  void GiveSlabBlock(void* Block, bool HeadRoom) const;
  // The list's full chunks moved onto slabs, every new block taken before any chunk moves.
  void MoveChunksToSlabs();
  mutable TSlabs FSlabs;
  mutable std::size_t FHeapChunkBytes = 0;  // bytes of the chunks on the heap's blocks
  // The marks from the one over line From on, made again from the heads.
  static void MarkFrom(TChunk& Chunk, std::size_t From);

  // ---- the chunks in order, in groups (FGroups): a group is a short run of chunks, and a
  // chunk split puts its new chunk into its own group, moving a few entries there, where one
  // table of every chunk moved half the table each time (a long list's adds then grew with the
  // square of its length). A group holds at most kGroupRoom chunks; a full one splits in two.
  // Groups are made with kGroupChunks chunks, so a search scans few of them. Each group's lines
  // are counted (FGroupLines, and as a Fenwick tree in FSizes, entry i from 1 counting the lines
  // of the groups from i - (i & -i) to i - 1; FTreeTop: the highest power of two below its
  // size), so that a line's index and the line at an index are found in O(log n). Every group
  // of a list of several groups has room for kGroupRoom chunks; a list's only group grows as a
  // vector does.
  static constexpr std::size_t kGroupChunks = KELM_STRING_LINES_GROUP;
  static constexpr std::size_t kGroupRoom = 2 * kGroupChunks;
  using TGroup = std::vector<TChunk>;
  // Each chunk's first head (while headed), by its group and its place there: a group's chunks
  // are searched by them, a few cache lines, and the entry found holds the rest. Past the
  // group's chunks stands the highest head, which no head sought is above, so a search counts
  // the heads below it over the whole room, the same steps every time.
  static constexpr std::uint64_t kNoHead = ~std::uint64_t{0};
  using TFirsts = std::array<std::uint64_t, kGroupRoom>;
  static TFirsts NoFirsts() {
    TFirsts firsts;
    firsts.fill(kNoHead);
    return firsts;
  }
  // A chunk's place: its group, and its place in the group.
  struct TChunkAt {
    std::size_t Group = 0, Chunk = 0;
  };
  TChunk& ChunkAt(TChunkAt At) const { return FGroups[At.Group][At.Chunk]; }
  // More than one chunk (a chunk that empties then goes).
  bool SeveralChunks() const { return FGroups.size() > 1 || (FGroups.size() == 1 && FGroups[0].size() > 1); }
  // The chunk that holds line Index, and the line's place in it: a walk down the tree of the
  // groups' sizes, then along the group's chunks.
  void Locate(int Index, TChunkAt& Chunk, std::size_t& At) const {
    assert(Index >= 0 && Index < FCount);
    std::size_t group = 0;
    int rest = Index;
    for (std::size_t step = FTreeTop; step != 0; step >>= 1)
      if (group + step < FSizes.size() && FSizes[group + step] <= rest) {
        group += step;
        rest -= FSizes[group];
      }
    const TChunk* chunks = FGroups[group].data();
    std::size_t chunk = 0;
    for (; static_cast<std::size_t>(rest) >= chunks[chunk].Size; ++chunk) rest -= static_cast<int>(chunks[chunk].Size);
    Chunk = {group, chunk};
    At = static_cast<std::size_t>(rest);
  }
  // The index of chunk Chunk's first line.
  int StartOf(TChunkAt Chunk) const {
    int start = 0;
    for (std::size_t i = Chunk.Group; i != 0; i &= i - 1) start += FSizes[i];
    const TChunk* chunks = FGroups[Chunk.Group].data();
    for (std::size_t c = 0; c < Chunk.Chunk; ++c) start += static_cast<int>(chunks[c].Size);
    return start;
  }
  // A line of the first chunk (a short list's every line) is found without the walk, through
  // the first chunk's slots kept beside the groups: a list read by index (a name=value list's
  // values, a script's loop) is often short.
  [[gnu::always_inline]] std::uint32_t SlotOf(int Index) const {
    assert(Index >= 0 && Index < FCount);
    if (static_cast<std::uint32_t>(Index) < FFirstSize) return FFirstSlots[Index];
    return SlotAfterFirst(Index);
  }
  // The first chunk's slots and size taken again, after a change that may have touched them.
  void FirstChunkChanged() const {
    if (FGroups.empty()) {
      FFirstSlots = nullptr;
      FFirstSize = 0;
      return;
    }
    const TChunk& first = FGroups[0][0];
    FFirstSlots = first.Slots;
    FFirstSize = first.Size;
  }
  [[gnu::noinline]] std::uint32_t SlotAfterFirst(int Index) const {
    TChunkAt chunk;
    std::size_t at;
    Locate(Index, chunk, at);
    return ChunkAt(chunk).Slots[at];
  }
  // The chunks before and after Chunk, in its group or the next; false at either end.
  bool Previous(TChunkAt& Chunk) const {
    if (Chunk.Chunk != 0) {
      --Chunk.Chunk;
      return true;
    }
    if (Chunk.Group == 0) return false;
    --Chunk.Group;
    Chunk.Chunk = FGroups[Chunk.Group].size() - 1;
    return true;
  }
  bool Next(TChunkAt& Chunk) const {
    if (Chunk.Chunk + 1 < FGroups[Chunk.Group].size()) {
      ++Chunk.Chunk;
      return true;
    }
    if (Chunk.Group + 1 >= FGroups.size()) return false;
    Chunk = {Chunk.Group + 1, 0};
    return true;
  }
  // What putting a slot anywhere may need (a bigger block for a chunk that is full, room in the
  // groups and the tables), made before anything changes: PutSlot then allocates nothing and
  // cannot fail half way.
  void RoomToPut();
  std::uint32_t TakeSlot(int Index);
  void PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head);
  // Chunk Chunk's lines from At on become a chunk of their own after it; Chunk follows its
  // chunk when that goes to a new group (a full group splits first).
  void Split(TChunkAt& Chunk, std::size_t At);
  // Group Group, full, gives its second half to a new group after it.
  void SplitGroup(std::size_t Group);
  // Chunk Chunk, full, gives lines to a neighbour with room for them, where it has one (Chunk
  // and At then follow the place a line put at At goes): a list filled in no order keeps its
  // chunks fuller than splits alone leave them, so its searches reach fewer blocks of memory.
  bool ShareWithNeighbour(TChunkAt& Chunk, std::size_t& At);
  // Group Group has Delta lines more.
  void Resized(std::size_t Group, int Delta) {
    FGroupLines[Group] += Delta;
    for (std::size_t i = Group + 1; i < FSizes.size(); i += i & (~i + 1)) FSizes[i] += Delta;
  }
  // The groups' sizes, the tree of them and their first heads counted again from the groups.
  void CountGroups();
  // The tree made again from the groups' sizes.
  void BuildTree();
  // Chunk Chunk's first head is Head: so is its group's, when the chunk is the group's first.
  void SetFirst(TChunkAt Chunk, std::uint64_t Head) const {
    FFirsts[Chunk.Group][Chunk.Chunk] = Head;
    if (Chunk.Chunk == 0) FGroupFirsts[Chunk.Group] = Head;
  }
  void SetFirst(TChunkAt Chunk) const {
    const TChunk& c = ChunkAt(Chunk);
    SetFirst(Chunk, c.Size != 0 ? c.Heads[0] : kNoHead);
  }

  // ---- the pool: block b holds kFirstBlock << b lines, slots from BlockStart(b) on; the slots
  // below FPoolSize hold a line (made), the rest are room.
  static constexpr std::size_t kFirstBlock = 16;
  static std::size_t BlockStart(std::size_t Block) { return kFirstBlock * ((std::size_t{1} << Block) - 1); }
  [[gnu::always_inline]] TStringLine& Pooled(std::uint32_t Slot) const {
    assert(Slot < FPoolSize);
    // The first block's lines (a short list's) by one step less: the block's place does not
    // wait for the slot.
    if (Slot < kFirstBlock) return FBlocks[0][Slot];
    const std::size_t block = 63 - static_cast<std::size_t>(__builtin_clzll(Slot / kFirstBlock + 1));
    return FBlocks[block][Slot - BlockStart(block)];
  }
  // A slot for Line: a free one, or the next of the pool.
  std::uint32_t NewSlot(TStringLine&& Line);
  void ClearPool();
  std::vector<TStringLine*> FBlocks;
  std::uint32_t FPoolSize = 0;
  std::vector<std::uint32_t> FFree;  // slots of the pool no line has
  // No group, or no empty one and no empty chunk but while there are no lines. Every chunk has
  // room for heads, or none.
  mutable std::vector<TGroup> FGroups;
  mutable std::vector<TFirsts> FFirsts;  // beside FGroups
  mutable const std::uint32_t* FFirstSlots = nullptr;  // FGroups[0][0]'s (SlotOf)
  mutable std::uint32_t FFirstSize = 0;
  mutable bool FHeadRoom = false;
  TChunk FSpare;        // a chunk made ready for the next split
  TGroup FSpareGroup;   // a group made ready for the next split of a group
  std::vector<int> FGroupLines;
  // Each group's first chunk's first head, side by side: a long list's search for its group
  // reads a few kilobytes that stay in the processor's nearest cache.
  mutable std::vector<std::uint64_t> FGroupFirsts;
  std::vector<int> FSizes;
  std::size_t FTreeTop = 0;
  // Where the last search found its place, for the line put there next (a sorted list's add):
  // good until the lines change.
  struct THint {
    int Index = -1;
    TChunkAt Chunk;
    std::size_t At = 0;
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
    // The step by a mask, not a choice: the compiler may turn a choice into a branch, which
    // a search mispredicts every other step.
    std::size_t before = std::size_t{0} - static_cast<std::size_t>(h < Head);
    if (__builtin_expect(h == Head, 0)) before = std::size_t{0} - static_cast<std::size_t>(TieBefore(base + half - 1));
    base += half & before;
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

template <class FHeadOf> bool TStringChunks::FillHeads(FHeadOf HeadOf) const {
  DropHeads();
  if (!FHeadRoom) {
    // Every chunk's block with room for heads, made before any is given up.
    std::vector<TChunk> roomy;
    try {
      std::size_t chunks = 0;
      for (const TGroup& g : FGroups) chunks += g.size();
      roomy.reserve(chunks);
      for (const TGroup& g : FGroups)
        for (const TChunk& c : g) roomy.push_back(NewChunk(true, c.Room));
    } catch (...) {
      for (TChunk& c : roomy) FreeChunk(c);
      throw;
    }
    std::size_t made = 0;
    for (TGroup& g : FGroups)
      for (TChunk& c : g) {
        TChunk& r = roomy[made++];
        std::memcpy(r.Slots, c.Slots, c.Size * sizeof(std::uint32_t));
        r.Size = c.Size;
        FreeChunk(c);
        c = r;
      }
    FHeadRoom = true;
    FirstChunkChanged();
  }
  for (TGroup& g : FGroups)
    for (TChunk& chunk : g) {
      for (std::size_t i = 0; i < chunk.Size; ++i)
        if (!HeadOf(Pooled(chunk.Slots[i]), chunk.Heads[i])) {
          DropHeads();
          return false;
        }
      MarkFrom(chunk, 0);
    }
  for (std::size_t g = 0; g < FGroups.size(); ++g)
    for (std::size_t c = 0; c < FGroups[g].size(); ++c) SetFirst({g, c});
  FHeaded = true;
  return true;
}

template <class FTieBefore>
TStringChunks::TFound TStringChunks::LowerBound(std::uint64_t Head, FTieBefore TieBefore) const {
  assert(FHeaded);
  if (FCount == 0) return {0, true, 0};
  // The chunks whose first line goes before; the answer lies in the last of them. Found in two
  // steps: the groups whose first chunk goes before, by a binary search over the groups' first
  // heads (FGroupFirsts: a few kilobytes, in the nearest cache), then the chunks of the last of
  // them, by their first heads (two cache lines) counted in one pass, where a binary search over
  // every chunk waited on memory at each of its last steps.
  const std::size_t groups = FGroups.size();
  assert(FGroupFirsts.size() == groups);
  const std::size_t g = string_lines::HeadsBefore(FGroupFirsts.data(), groups, Head, [&](std::size_t group) {
    return TieBefore(Pooled(FGroups[group][0].Slots[0]));
  });
  if (g == 0) {
    FHint = {0, {0, 0}, 0};
    return {0, false, FGroupFirsts[0]};
  }
  const TGroup& group = FGroups[g - 1];
  const TChunk* chunks = group.data();
  const std::size_t end = group.size();
  const std::uint64_t* firsts = FFirsts[g - 1].data();
  // The group's first chunk goes before: count those after it that do too.
  std::size_t below = 1;
  for (std::size_t c = 1; c < kGroupRoom; ++c) below += firsts[c] < Head;
  while (below < end && firsts[below] == Head && TieBefore(Pooled(chunks[below].Slots[0]))) ++below;
  const TChunkAt found{g - 1, below - 1};
  const TChunk& chunk = chunks[found.Chunk];
  const std::uint64_t* marks = chunk.Marks();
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
  // The line that goes there is the next to be written: asked for now, while this run's heads
  // come.
  __builtin_prefetch(chunk.Slots + first - 1, 1);
  const std::size_t a = first + string_lines::FewHeadsBefore(chunk.Heads + first, length, Head, [&](std::size_t i) {
    return TieBefore(Pooled(chunk.Slots[first + i]));
  });
  // The lines after it, which the put will move (the runs after this one), asked for only once
  // the run's heads are in: asked for before, they held the processor's few misses in flight
  // and the heads the search waits on came after them.
  for (std::size_t r = first - 1 + kMarkStep; r < chunk.Size; r += kMarkStep) {
    __builtin_prefetch(chunk.Heads + r, 1);
    __builtin_prefetch(chunk.Heads + r + kMarkStep / 2, 1);
    __builtin_prefetch(chunk.Slots + r, 1);
  }
  const int index = StartOf(found) + static_cast<int>(a);
  FHint = {index, found, a};
  if (a < chunk.Size) return {index, false, chunk.Heads[a]};
  TChunkAt next = found;
  if (Next(next)) return {index, false, FFirsts[next.Group][next.Chunk]};
  return {index, true, 0};
}

template <class FPred> int TStringChunks::FindIndex(FPred Pred) const {
  int index = 0;
  for (const TGroup& g : FGroups)
    for (const TChunk& c : g)
      for (std::size_t i = 0; i < c.Size; ++i) {
        if (Pred(Pooled(c.Slots[i]))) return index;
        ++index;
      }
  return -1;
}

// ============================================================== the lines, short or long

class TStringLines {
public:
  // A list of more lines than this keeps them in chunks (TStringChunks): a line put in the
  // middle of a short one moves at most this many lines, as a chunk's move does.
  static constexpr std::size_t kShortLines = 64;

  TStringLines() = default;
  TStringLines(const TStringLines&) = delete;
  TStringLines& operator=(const TStringLines&) = delete;

  int Count() const { return FLong ? FLong->Count() : static_cast<int>(FShort.size()); }
  [[gnu::always_inline]] TStringLine& operator[](int Index) {
    assert(Index >= 0 && Index < Count());
    return FLong ? (*FLong)[Index] : FShort[static_cast<std::size_t>(Index)];
  }
  [[gnu::always_inline]] const TStringLine& operator[](int Index) const {
    assert(Index >= 0 && Index < Count());
    return FLong ? (*FLong)[Index] : FShort[static_cast<std::size_t>(Index)];
  }
  // Lines there is room for without more memory; Reserve makes room for Lines (a short list's
  // lines may move).
  std::size_t Capacity() const { return FLong ? FLong->Capacity() : FShort.capacity(); }
  void Reserve(std::size_t Lines);

  // As TStringChunks' (each change decides before it acts: a failure of memory leaves the lines
  // as they were).
  void Insert(int Index, TStringLine&& Line, std::uint64_t Head = 0);
  TStringLine Erase(int Index);
  void Relocate(int From, int To, std::uint64_t Head = 0);
  void Swap(int Index1, int Index2);
  // No lines: a long list is short again.
  void Clear();
  // Texts become the lines, without objects or heads (a list that was empty, or is made
  // aside to be swapped in).
  void Assign(std::vector<String>&& Texts);
  // A new last line without an object, empty, whose text the caller then writes in place: the
  // lines of a list made aside (without heads), read one by one with no string made for each
  // on the way and moved in after.
  String& AppendLine() {
    assert(!HasHeads());
    if (!FLong && FShort.size() < kShortLines) return FShort.emplace_back().Text;
    return AppendLongLine();
  }
  void Swap(TStringLines& Other) noexcept;
  void Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads = nullptr);

  bool HasHeads() const { return FLong ? FLong->HasHeads() : FShortHeaded; }
  std::uint64_t Head(int Index) const {
    if (FLong) return FLong->Head(Index);
    assert(FShortHeaded && FShortHeads);
    return (*FShortHeads)[static_cast<std::size_t>(Index)];
  }
  template <class FHeadOf> bool FillHeads(FHeadOf HeadOf) const;
  void DropHeads() const {
    if (FLong) FLong->DropHeads();
    FShortHeaded = false;
  }
  using TFound = TStringChunks::TFound;
  template <class FTieBefore> TFound LowerBound(std::uint64_t Head, FTieBefore TieBefore) const;
  template <class FPred> int FindIndex(FPred Pred) const;
  template <class FVisit> void ForEach(FVisit Visit) const {
    if (FLong) return FLong->ForEach(Visit);
    for (const TStringLine& line : FShort) Visit(line);
  }

  // The chunks' invariants while long; while short, the heads beside the lines and no more lines
  // than a short list holds.
  void CheckInvariants() const;

private:
  // The short list's lines taken into chunks, their heads with them; a failure (memory) leaves
  // the list short, its lines as they were.
  void Promote();
  // Room for one line more in the short list (and its head), made before anything changes.
  void RoomForOneShort();
  String& AppendLongLine();

  TShortLines FShort;
  // The short list's heads beside FShort while FShortHeaded, made by the first head: only a
  // sorted list has heads, and a list that has none (a report object's three lists) holds no
  // room for them. A list headed but empty may have none made yet.
  mutable std::unique_ptr<std::vector<std::uint64_t>> FShortHeads;
  mutable bool FShortHeaded = false;
  std::vector<std::uint64_t>& ShortHeads() const {
    if (!FShortHeads) FShortHeads = std::make_unique<std::vector<std::uint64_t>>();
    return *FShortHeads;
  }
  std::unique_ptr<TStringChunks> FLong;  // a long list's lines; nullptr while short
};

template <class FHeadOf> bool TStringLines::FillHeads(FHeadOf HeadOf) const {
  if (FLong) return FLong->FillHeads(HeadOf);
  FShortHeaded = false;
  std::vector<std::uint64_t>& heads = ShortHeads();
  heads.resize(FShort.size());
  for (std::size_t i = 0; i < FShort.size(); ++i)
    if (!HeadOf(FShort[i], heads[i])) return false;
  FShortHeaded = true;
  return true;
}

template <class FTieBefore>
TStringLines::TFound TStringLines::LowerBound(std::uint64_t Head, FTieBefore TieBefore) const {
  if (FLong) return FLong->LowerBound(Head, TieBefore);
  assert(FShortHeaded);
  const std::size_t n = FShort.size();
  if (n == 0) return {0, true, 0};
  const std::uint64_t* heads = FShortHeads->data();
  const std::size_t at = string_lines::HeadsBefore(heads, n, Head, [&](std::size_t i) { return TieBefore(FShort[i]); });
  return {static_cast<int>(at), at == n, at < n ? heads[at] : 0};
}

template <class FPred> int TStringLines::FindIndex(FPred Pred) const {
  if (FLong) return FLong->FindIndex(Pred);
  for (std::size_t i = 0; i < FShort.size(); ++i)
    if (Pred(FShort[i])) return static_cast<int>(i);
  return -1;
}
