// The lines of a string list: a pool of lines and their order in chunks of slot numbers.
#include "core/StringLines.h"

#include "core/HugePages.h"
#include "core/Scope.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace {

// Chunks lie on cache lines: a run of sixteen heads is two lines, sixteen slots one.
constexpr std::align_val_t kChunkAlignment{64};

// Room for one more in v, made before anything changes.
template <class V> void RoomForOne(V& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(8, v.size() * 2));
}

}  // namespace

TStringChunks::TChunk TStringChunks::ChunkIn(void* Block, bool HeadRoom, std::size_t Room, bool Slabbed) {
  TChunk chunk;
  chunk.Room = static_cast<std::uint32_t>(Room);
  chunk.Slabbed = Slabbed;
  if (!HeadRoom) {
    chunk.Slots = static_cast<std::uint32_t*>(Block);
    return chunk;
  }
  chunk.Heads = static_cast<std::uint64_t*>(Block);
  chunk.Slots = reinterpret_cast<std::uint32_t*>(chunk.Heads + Room);
  return chunk;
}

TStringChunks::TChunk TStringChunks::NewChunk(bool HeadRoom, std::size_t Room) const {
  assert(Room >= kFirstChunkRoom && Room <= kChunkLines);
  if (Room == kChunkLines && !FSlabs.Maps.empty()) return ChunkIn(TakeSlabBlock(HeadRoom), HeadRoom, Room, true);
  TChunk chunk = ChunkIn(::operator new(BlockBytes(HeadRoom, Room), kChunkAlignment), HeadRoom, Room, false);
  FHeapChunkBytes += BlockBytes(HeadRoom, Room);
  return chunk;
}

void TStringChunks::FreeChunk(TChunk& Chunk) const {
  const bool headRoom = Chunk.Heads != nullptr;
  void* block = headRoom ? static_cast<void*>(Chunk.Heads) : static_cast<void*>(Chunk.Slots);
  if (!block) return;
  if (Chunk.Slabbed) {
    GiveSlabBlock(block, headRoom);
  } else {
    ::operator delete(block, kChunkAlignment);
    FHeapChunkBytes -= BlockBytes(headRoom, Chunk.Room);
  }
  Chunk = TChunk();
}

void* TStringChunks::TakeSlabBlock(bool HeadRoom) const {
  TSlabs& slabs = FSlabs;
  void*& free = slabs.Free[HeadRoom];
  if (free) {
    void* block = free;
    std::memcpy(&free, block, sizeof(void*));
    ++slabs.InUse;
    return block;
  }
  const std::size_t bytes = BlockBytes(HeadRoom, kChunkLines);
  static_assert(BlockBytes(false, kChunkLines) % alignof(TChunk) == 0 && BlockBytes(true, kChunkLines) % alignof(TChunk) == 0,
                "blocks carved one after another stay on cache lines");
  if (slabs.Maps.empty() || slabs.Carved + bytes > hugepages::kPageBytes) {
    slabs.Maps.reserve(slabs.Maps.size() + 1);
    slabs.Maps.push_back(hugepages::Map(hugepages::kPageBytes));
    slabs.Carved = 0;
  }
  void* block = static_cast<char*>(slabs.Maps.back()) + slabs.Carved;
  slabs.Carved += bytes;
  ++slabs.InUse;
  return block;
}

void TStringChunks::GiveSlabBlock(void* Block, bool HeadRoom) const {
  TSlabs& slabs = FSlabs;
  std::memcpy(Block, &slabs.Free[HeadRoom], sizeof(void*));
  slabs.Free[HeadRoom] = Block;
  if (--slabs.InUse != 0) return;
  // The last block back: the slabs go.
  for (void* map : slabs.Maps) hugepages::Unmap(map, hugepages::kPageBytes);
  slabs = TSlabs();
}

void TStringChunks::MoveChunksToSlabs() {
  std::vector<TChunk*> moving;
  for (TGroup& g : FGroups)
    for (TChunk& c : g)
      if (c.Room == kChunkLines && !c.Slabbed) moving.push_back(&c);
  if (FSpare.Slots && FSpare.Room == kChunkLines && !FSpare.Slabbed) moving.push_back(&FSpare);
  std::vector<TChunk> made;
  made.reserve(moving.size());
  TScopeExit freeMade([&] {
    for (TChunk& c : made) FreeChunk(c);
  });
  for (const TChunk* c : moving) {
    const bool headRoom = c->Heads != nullptr;
    made.push_back(ChunkIn(TakeSlabBlock(headRoom), headRoom, kChunkLines, true));
  }
  freeMade.Dismiss();
  for (std::size_t i = 0; i < moving.size(); ++i) {
    TChunk& c = *moving[i];
    TChunk& m = made[i];
    std::memcpy(m.Slots, c.Slots, c.Size * sizeof(std::uint32_t));
    if (c.Heads) std::memcpy(m.Heads, c.Heads, c.Size * sizeof(std::uint64_t));
    std::memcpy(m.MarkList, c.MarkList, sizeof(c.MarkList));
    m.Size = c.Size;
    FreeChunk(c);
    c = m;
  }
  FirstChunkChanged();
}

void TStringChunks::MarkFrom(TChunk& Chunk, std::size_t From) {
  std::uint64_t* marks = Chunk.Marks();
  for (std::size_t m = (From + kMarkStep - 1) / kMarkStep, end = Chunk.MarkCount(); m < end; ++m)
    marks[m] = Chunk.Heads[m * kMarkStep];
}

void TStringChunks::CountGroups() {
  FGroupLines.assign(FGroups.size(), 0);
  FGroupFirsts.resize(FGroups.size());
  for (std::size_t g = 0; g < FGroups.size(); ++g) {
    for (const TChunk& c : FGroups[g]) FGroupLines[g] += static_cast<int>(c.Size);
    FGroupFirsts[g] = FFirsts[g][0];
  }
  BuildTree();
}

void TStringChunks::BuildTree() {
  FSizes.assign(FGroupLines.size() + 1, 0);
  for (std::size_t i = 1; i < FSizes.size(); ++i) {
    FSizes[i] += FGroupLines[i - 1];
    const std::size_t up = i + (i & (~i + 1));
    if (up < FSizes.size()) FSizes[up] += FSizes[i];
  }
  FTreeTop = 1;
  while (FTreeTop * 2 < FSizes.size()) FTreeTop *= 2;
}

void TStringChunks::CheckInvariants() const {
#ifdef KELM_CHECK_STRING_LINES
  int count = 0;
  for (std::size_t g = 0; g < FGroups.size(); ++g) {
    const TGroup& group = FGroups[g];
    assert(!group.empty());
    assert(group.size() <= kGroupRoom && (FGroups.size() == 1 || group.capacity() >= kGroupRoom));
    int lines = 0;
    for (std::size_t c = 0; c < group.size(); ++c) {
      const TChunk& chunk = group[c];
      assert(StartOf({g, c}) == count);
      assert(chunk.Size != 0 || !SeveralChunks());
      assert(chunk.Size <= chunk.Room && (chunk.Room == kChunkLines || !SeveralChunks()));
      assert((chunk.Heads != nullptr) == FHeadRoom);
      if (FHeaded) {
        assert(chunk.Size == 0 || FFirsts[g][c] == chunk.Heads[0]);
        for (std::size_t i = 1; i < chunk.Size; ++i) assert(chunk.Heads[i - 1] <= chunk.Heads[i]);
        for (std::size_t m = 0; m < chunk.MarkCount(); ++m) assert(chunk.Marks()[m] == chunk.Heads[m * kMarkStep]);
      }
      count += static_cast<int>(chunk.Size);
      lines += static_cast<int>(chunk.Size);
    }
    assert(FGroupLines[g] == lines);
    assert(!FHeaded || FGroupFirsts[g] == FFirsts[g][0]);
    for (std::size_t c = group.size(); c < kGroupRoom; ++c) assert(FFirsts[g][c] == kNoHead);
  }
  assert(count == FCount);
  // Every block carved from the slabs is a full chunk's, in the order or kept ready.
  std::size_t slabbed = FSpare.Slabbed ? 1 : 0;
  for (const TGroup& group : FGroups)
    for (const TChunk& chunk : group) {
      assert(!chunk.Slabbed || chunk.Room == kChunkLines);
      slabbed += chunk.Slabbed;
    }
  assert(slabbed == FSlabs.InUse && (FSlabs.InUse != 0) == !FSlabs.Maps.empty());
  assert(!FSpare.Slabbed || FSpare.Room == kChunkLines);
  assert(FPoolSize == static_cast<std::size_t>(FCount) + FFree.size());
#endif
  // The tree has an entry more than the groups, or none in a list never filled or cleared.
  assert(FGroupLines.size() == FGroups.size() && FFirsts.size() == FGroups.size());
  assert(FSizes.size() == FGroupLines.size() + 1 || (FGroups.empty() && FSizes.empty()));
  assert(FGroupFirsts.size() == FGroupLines.size());
  assert(!FHeaded || FHeadRoom);
  assert(FGroups.empty() ? FFirstSize == 0 : FFirstSlots == FGroups[0][0].Slots && FFirstSize == FGroups[0][0].Size);
}

std::uint32_t TStringChunks::NewSlot(TStringLine&& Line) {
  if (!FFree.empty()) {
    const std::uint32_t slot = FFree.back();
    Pooled(slot) = std::move(Line);
    FFree.pop_back();
    return slot;
  }
  assert(FPoolSize < std::numeric_limits<std::uint32_t>::max() / 2);
  Reserve(FPoolSize + 1);
  const std::uint32_t slot = FPoolSize;
  const std::size_t block = 63 - static_cast<std::size_t>(__builtin_clzll(slot / kFirstBlock + 1));
  new (FBlocks[block] + (slot - BlockStart(block))) TStringLine(std::move(Line));
  ++FPoolSize;
  return slot;
}

// Room is taken as it is, untouched until a line is made in it.
void TStringChunks::Reserve(std::size_t Lines) {
  while (Capacity() < Lines) {
    const std::size_t size = kFirstBlock << FBlocks.size();
    FBlocks.push_back(static_cast<TStringLine*>(::operator new(size * sizeof(TStringLine))));
  }
}

void TStringChunks::Insert(int Index, TStringLine&& Line, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  RoomToPut();
  FFree.reserve(FFree.size() + 1);  // room to give the slot back, made before it is taken
  const std::uint32_t slot = NewSlot(std::move(Line));
  PutSlot(Index, slot, Head);
}

TStringLine TStringChunks::Erase(int Index) {
  FFree.reserve(FFree.size() + 1);  // room to keep the slot, made before it is taken
  const std::uint32_t slot = TakeSlot(Index);
  TStringLine& pooled = Pooled(slot);
  TStringLine line = std::move(pooled);
  pooled = TStringLine();
  FFree.push_back(slot);
  // The last line gone: the pool starts afresh, and a list on huge pages gives them back.
  if (FCount == 0) {
    if (FSlabs.InUse != 0) Clear();
    else ClearPool();
  }
  CheckInvariants();
  return line;
}

void TStringChunks::Relocate(int From, int To, std::uint64_t Head) {
  RoomToPut();
  PutSlot(To, TakeSlot(From), Head);
}

void TStringChunks::Swap(int Index1, int Index2) {
  TChunkAt c1, c2;
  std::size_t a1, a2;
  Locate(Index1, c1, a1);
  Locate(Index2, c2, a2);
  TChunk& chunk1 = ChunkAt(c1);
  TChunk& chunk2 = ChunkAt(c2);
  std::swap(chunk1.Slots[a1], chunk2.Slots[a2]);
  if (FHeaded) {
    std::swap(chunk1.Heads[a1], chunk2.Heads[a2]);
    if (a1 % kMarkStep == 0) chunk1.Marks()[a1 / kMarkStep] = chunk1.Heads[a1];
    if (a2 % kMarkStep == 0) chunk2.Marks()[a2 / kMarkStep] = chunk2.Heads[a2];
    SetFirst(c1);
    SetFirst(c2);
  }
}

void TStringChunks::ClearPool() {
  for (std::uint32_t slot = 0; slot < FPoolSize; ++slot) Pooled(slot).~TStringLine();
  for (TStringLine* block : FBlocks) ::operator delete(block);
  FBlocks.clear();
  FPoolSize = 0;
  FFree.clear();
}

void TStringChunks::Clear() {
  ClearPool();
  for (TGroup& g : FGroups)
    for (TChunk& c : g) FreeChunk(c);
  FreeChunk(FSpare);
  FGroups.clear();
  FFirsts.clear();
  FirstChunkChanged();
  FSpareGroup = TGroup();
  FHint.Index = -1;
  FGroupLines.clear();
  FGroupFirsts.clear();
  FSizes.clear();
  FHeadRoom = FHeaded;
  FCount = 0;
}

// Made aside and put in place whole: a failure (memory) leaves the order as it was.
void TStringChunks::Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads) {
  assert(Order.size() == static_cast<std::size_t>(FCount));
  assert(!Heads || Heads->size() == Order.size());
  // The lines stay where they are in the pool: only their slots' order changes.
  std::vector<std::uint32_t> lineSlots;
  lineSlots.reserve(Order.size());
  for (const TGroup& g : FGroups)
    for (const TChunk& c : g) lineSlots.insert(lineSlots.end(), c.Slots, c.Slots + c.Size);
  const bool room = Heads != nullptr || FHeadRoom;
  std::vector<TGroup> groups;
  std::vector<TFirsts> firsts;
  TScopeExit freeMade([&] {
    for (TGroup& g : groups)
      for (TChunk& c : g) FreeChunk(c);
  });
  const std::size_t chunkCount = (Order.size() + kChunkLines - 1) / kChunkLines;
  const std::size_t groupCount = (chunkCount + kGroupChunks - 1) / kGroupChunks;
  groups.reserve(groupCount);
  firsts.reserve(groupCount);
  for (std::size_t start = 0; start < Order.size(); start += kChunkLines) {
    if (groups.empty() || groups.back().size() == kGroupChunks) {
      firsts.push_back(NoFirsts());
      groups.emplace_back();
      groups.back().reserve(groupCount > 1 ? kGroupRoom : chunkCount);
    }
    const std::size_t end = std::min(Order.size(), start + kChunkLines);
    // A list shorter than a chunk gets the room its only chunk would have grown to.
    const std::size_t size = Order.size() < kChunkLines ? std::max(kFirstChunkRoom, std::bit_ceil(Order.size())) : kChunkLines;
    groups.back().push_back(NewChunk(room, size));
    TChunk& chunk = groups.back().back();
    for (std::size_t k = start; k < end; ++k) chunk.Slots[k - start] = lineSlots[static_cast<std::size_t>(Order[k])];
    chunk.Size = end - start;
    if (Heads) {
      std::copy(Heads->begin() + static_cast<std::ptrdiff_t>(start), Heads->begin() + static_cast<std::ptrdiff_t>(end), chunk.Heads);
      MarkFrom(chunk, 0);
      firsts.back()[groups.back().size() - 1] = chunk.Heads[0];
    }
  }
  FGroupLines.reserve(groups.size());
  FGroupFirsts.reserve(groups.size());
  FSizes.reserve(groups.size() + 1);
  freeMade.Dismiss();
  FHint.Index = -1;
  FGroups.swap(groups);
  FFirsts.swap(firsts);
  for (TGroup& g : groups)
    for (TChunk& c : g) FreeChunk(c);
  FHeadRoom = room;
  FHeaded = Heads != nullptr;
  CountGroups();
  FirstChunkChanged();
  CheckInvariants();
}

// The heads go, their room stays: a list sorted again soon after (the common case) needs it.
void TStringChunks::DropHeads() const {
  FHeaded = false;
}

void TStringChunks::RoomToPut() {
  if (FHeapChunkBytes >= kSlabsFrom && FSlabs.Maps.empty()) MoveChunksToSlabs();
  // A list's only chunk, full, grows into a block twice its room; in a longer list any chunk
  // may be full, and a chunk to split into is kept ready.
  std::size_t wanted = kChunkLines;
  if (FGroups.empty()) {
    wanted = kFirstChunkRoom;
  } else if (!SeveralChunks()) {
    const TChunk& only = FGroups[0][0];
    if (only.Size < only.Room) return;
    wanted = std::min(kChunkLines, std::size_t{only.Room} * 2);
  }
  if (FSpare.Slots && (FSpare.Room != wanted || (FSpare.Heads != nullptr) != FHeadRoom)) FreeChunk(FSpare);
  if (!FSpare.Slots) FSpare = NewChunk(FHeadRoom, wanted);
  // The first group, or one more from a split of a full one.
  RoomForOne(FGroups);
  // A list's first group's first heads alone at first (most lists have one group): they are
  // the larger entries.
  if (FFirsts.size() == FFirsts.capacity()) FFirsts.reserve(FFirsts.empty() ? 1 : FFirsts.size() * 2);
  if (FGroups.empty()) {
    if (FSpareGroup.capacity() == 0) FSpareGroup.reserve(1);
  } else if (FGroups.size() == 1 && FGroups[0].size() < kGroupRoom) {
    // A list's only group grows as a vector does; only a full one splits.
    TGroup& only = FGroups[0];
    if (only.size() == only.capacity()) only.reserve(std::min(kGroupRoom, only.size() * 2));
  } else if (FSpareGroup.capacity() < kGroupRoom) {
    TGroup group;
    group.reserve(kGroupRoom);
    FSpareGroup.swap(group);
  }
  // The tables of the groups, with room for one more (the tree has one entry more than they).
  RoomForOne(FGroupLines);
  RoomForOne(FGroupFirsts);
  RoomForOne(FSizes);
}

std::uint32_t TStringChunks::TakeSlot(int Index) {
  FHint.Index = -1;
  TChunkAt where;
  std::size_t at;
  Locate(Index, where, at);
  TChunk& c = ChunkAt(where);
  const std::uint32_t slot = c.Slots[at];
  --c.Size;
  std::memmove(c.Slots + at, c.Slots + at + 1, (c.Size - at) * sizeof(std::uint32_t));
  if (FHeaded) {
    std::memmove(c.Heads + at, c.Heads + at + 1, (c.Size - at) * sizeof(std::uint64_t));
    MarkFrom(c, at);
  }
  --FCount;
  if (c.Size == 0 && SeveralChunks()) {
    // The chunk goes, and its group with it when it was the group's last.
    FreeChunk(c);
    TGroup& group = FGroups[where.Group];
    group.erase(group.begin() + static_cast<std::ptrdiff_t>(where.Chunk));
    TFirsts& firsts = FFirsts[where.Group];
    std::copy(firsts.begin() + static_cast<std::ptrdiff_t>(where.Chunk) + 1, firsts.end(),
              firsts.begin() + static_cast<std::ptrdiff_t>(where.Chunk));
    firsts.back() = kNoHead;
    if (group.empty()) {
      const auto g = static_cast<std::ptrdiff_t>(where.Group);
      FGroups.erase(FGroups.begin() + g);
      FFirsts.erase(FFirsts.begin() + g);
      FGroupLines.erase(FGroupLines.begin() + g);
      FGroupFirsts.erase(FGroupFirsts.begin() + g);
      BuildTree();
      FirstChunkChanged();
      return slot;
    }
    Resized(where.Group, -1);
    if (where.Chunk == 0) FGroupFirsts[where.Group] = firsts[0];
    FirstChunkChanged();
    return slot;
  }
  Resized(where.Group, -1);
  if (FHeaded && at == 0 && c.Size != 0) SetFirst(where, c.Heads[0]);
  FirstChunkChanged();
  return slot;
}

void TStringChunks::PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  if (FGroups.empty()) {
    assert(FSpare.Slots && FGroups.capacity() != 0 && FSpareGroup.capacity() != 0);
    FGroups.push_back(std::exchange(FSpareGroup, TGroup()));
    FFirsts.push_back(NoFirsts());
    FGroups[0].push_back(std::exchange(FSpare, TChunk()));
    CountGroups();
  }
  TChunkAt where;
  std::size_t at;
  if (Index == FHint.Index) {
    where = FHint.Chunk;
    at = FHint.At;
  } else if (Index == FCount) {
    where = {FGroups.size() - 1, FGroups.back().size() - 1};
    at = ChunkAt(where).Size;
  } else {
    Locate(Index, where, at);
  }
  FHint.Index = -1;
  if (ChunkAt(where).Size == ChunkAt(where).Room) {
    TChunkAt next = where;
    if (ChunkAt(where).Room < kChunkLines) {
      // The only chunk, grown into the bigger block made ready for it.
      assert(!SeveralChunks() && FSpare.Room == std::min(kChunkLines, std::size_t{FGroups[0][0].Room} * 2));
      TChunk& c = FGroups[0][0];
      std::memcpy(FSpare.Slots, c.Slots, c.Size * sizeof(std::uint32_t));
      if (FHeadRoom) {
        std::memcpy(FSpare.Marks(), c.Marks(), kMarks * sizeof(std::uint64_t));
        std::memcpy(FSpare.Heads, c.Heads, c.Size * sizeof(std::uint64_t));
      }
      FSpare.Size = c.Size;
      FreeChunk(c);
      c = std::exchange(FSpare, TChunk());
    } else if (at == kChunkLines && !Next(next)) {
      // Lines added at the end fill a new chunk: a list built by adding is left in full chunks.
      Split(where, at);
      at = 0;
      ++where.Chunk;
    } else if (!ShareWithNeighbour(where, at)) {
      Split(where, kChunkLines / 2);
      if (at >= ChunkAt(where).Size) {
        at -= ChunkAt(where).Size;
        ++where.Chunk;
      }
    }
  }
  TChunk& c = ChunkAt(where);
  std::memmove(c.Slots + at + 1, c.Slots + at, (c.Size - at) * sizeof(std::uint32_t));
  c.Slots[at] = Slot;
  if (FHeaded) {
    std::memmove(c.Heads + at + 1, c.Heads + at, (c.Size - at) * sizeof(std::uint64_t));
    c.Heads[at] = Head;
  }
  ++c.Size;
  if (FHeaded) {
    MarkFrom(c, at);
    if (at == 0) SetFirst(where, Head);
  }
  ++FCount;
  Resized(where.Group, 1);
  FirstChunkChanged();
  CheckInvariants();
}

bool TStringChunks::ShareWithNeighbour(TChunkAt& Chunk, std::size_t& At) {
  TChunk& c = ChunkAt(Chunk);
  assert(c.Size == kChunkLines);
  auto roomIn = [&](TChunkAt k) { return std::size_t{ChunkAt(k).Room} - ChunkAt(k).Size; };
  // A move of fewer lines would come back soon: the neighbour must have room for twice as many.
  constexpr std::size_t kFewest = kMarkStep;
  TChunkAt after = Chunk, before = Chunk;
  if (Next(after) && roomIn(after) >= 2 * kFewest) {
    // The last lines go to the front of the next chunk.
    TChunk& next = ChunkAt(after);
    const std::size_t m = roomIn(after) / 2, from = c.Size - m;
    std::memmove(next.Slots + m, next.Slots, next.Size * sizeof(std::uint32_t));
    std::memcpy(next.Slots, c.Slots + from, m * sizeof(std::uint32_t));
    if (FHeadRoom) {
      std::memmove(next.Heads + m, next.Heads, next.Size * sizeof(std::uint64_t));
      std::memcpy(next.Heads, c.Heads + from, m * sizeof(std::uint64_t));
    }
    next.Size += static_cast<std::uint32_t>(m);
    c.Size = static_cast<std::uint32_t>(from);
    if (FHeaded) {
      MarkFrom(next, 0);
      SetFirst(after, next.Heads[0]);
    }
    Resized(Chunk.Group, -static_cast<int>(m));
    Resized(after.Group, static_cast<int>(m));
    if (At > from) {
      At -= from;
      Chunk = after;
    }
    return true;
  }
  if (Previous(before) && roomIn(before) >= 2 * kFewest) {
    // The first lines go to the end of the chunk before.
    TChunk& prev = ChunkAt(before);
    const std::size_t m = roomIn(before) / 2, end = prev.Size;
    std::memcpy(prev.Slots + end, c.Slots, m * sizeof(std::uint32_t));
    std::memmove(c.Slots, c.Slots + m, (c.Size - m) * sizeof(std::uint32_t));
    if (FHeadRoom) {
      std::memcpy(prev.Heads + end, c.Heads, m * sizeof(std::uint64_t));
      std::memmove(c.Heads, c.Heads + m, (c.Size - m) * sizeof(std::uint64_t));
    }
    prev.Size += static_cast<std::uint32_t>(m);
    c.Size -= static_cast<std::uint32_t>(m);
    if (FHeaded) {
      MarkFrom(prev, end);
      MarkFrom(c, 0);
      SetFirst(Chunk, c.Heads[0]);
    }
    Resized(before.Group, static_cast<int>(m));
    Resized(Chunk.Group, -static_cast<int>(m));
    if (At < m) {
      At += end;
      Chunk = before;
    } else {
      At -= m;
    }
    return true;
  }
  return false;
}

// Takes the chunk (and the group) made ready by RoomToPut: nothing here allocates.
void TStringChunks::Split(TChunkAt& Chunk, std::size_t At) {
  assert(FSpare.Room == kChunkLines);
  if (FGroups[Chunk.Group].size() == kGroupRoom) {
    SplitGroup(Chunk.Group);
    const std::size_t kept = FGroups[Chunk.Group].size();
    if (Chunk.Chunk >= kept) {
      ++Chunk.Group;
      Chunk.Chunk -= kept;
    }
  }
  TGroup& group = FGroups[Chunk.Group];
  assert(group.size() < group.capacity());
  TChunk tail = std::exchange(FSpare, TChunk());
  TChunk& c = group[Chunk.Chunk];
  tail.Size = c.Size - At;
  std::memcpy(tail.Slots, c.Slots + At, tail.Size * sizeof(std::uint32_t));
  if (FHeaded) {
    std::memcpy(tail.Heads, c.Heads + At, tail.Size * sizeof(std::uint64_t));
    MarkFrom(tail, 0);
  }
  c.Size = At;
  // The lines stay in the group: its count and its first head are as they were.
  const std::size_t after = Chunk.Chunk + 1;
  group.insert(group.begin() + static_cast<std::ptrdiff_t>(after), tail);
  TFirsts& firsts = FFirsts[Chunk.Group];
  std::copy_backward(firsts.begin() + static_cast<std::ptrdiff_t>(after), firsts.end() - 1, firsts.end());
  firsts[after] = FHeaded && tail.Size != 0 ? tail.Heads[0] : kNoHead;
}

void TStringChunks::SplitGroup(std::size_t Group) {
  assert(FSpareGroup.empty() && FSpareGroup.capacity() >= kGroupRoom && FGroups.size() < FGroups.capacity());
  TGroup& full = FGroups[Group];
  const auto half = static_cast<std::ptrdiff_t>(full.size() / 2);
  TGroup second = std::exchange(FSpareGroup, TGroup());
  second.assign(full.begin() + half, full.end());
  full.erase(full.begin() + half, full.end());
  int moved = 0;
  for (const TChunk& c : second) moved += static_cast<int>(c.Size);
  TFirsts firsts = NoFirsts();
  std::copy(FFirsts[Group].begin() + half, FFirsts[Group].end(), firsts.begin());
  std::fill(FFirsts[Group].begin() + half, FFirsts[Group].end(), kNoHead);
  const std::uint64_t first = firsts[0];
  const auto at = static_cast<std::ptrdiff_t>(Group) + 1;
  FGroups.insert(FGroups.begin() + at, std::move(second));
  FFirsts.insert(FFirsts.begin() + at, firsts);
  FGroupLines[Group] -= moved;
  FGroupLines.insert(FGroupLines.begin() + at, moved);
  FGroupFirsts.insert(FGroupFirsts.begin() + at, first);
  BuildTree();
}

// ============================================================== the lines, short or long

void TStringLines::RoomForOneShort() {
  // Heads first: a failure there leaves the lines' array as it was.
  if (FShortHeaded) RoomForOne(ShortHeads());
  RoomForOne(FShort);
}

void TStringLines::CheckInvariants() const {
  if (FLong) return FLong->CheckInvariants();
  assert(FShort.size() <= kShortLines);
  assert(!FShortHeaded || (FShortHeads ? FShortHeads->size() : 0) == FShort.size());
}

void TStringLines::Promote() {
  assert(!FLong);
  auto chunks = std::make_unique<TStringChunks>();
  std::size_t moved = 0;
  try {
    chunks->Reserve(FShort.size() + 1);
    // Each line goes in whole or not at all: a failed Insert has not taken the line it was given.
    for (; moved < FShort.size(); ++moved) chunks->Insert(static_cast<int>(moved), std::move(FShort[moved]));
    if (FShortHeaded) {
      std::size_t k = 0;
      chunks->FillHeads([&](const TStringLine&, std::uint64_t& Head) {
        Head = (*FShortHeads)[k++];
        return true;
      });
    }
  } catch (...) {
    for (std::size_t k = 0; k < moved; ++k) FShort[k] = std::move((*chunks)[static_cast<int>(k)]);
    throw;
  }
  FLong = std::move(chunks);
  TShortLines().swap(FShort);
  FShortHeads.reset();
  FShortHeaded = false;
}

void TStringLines::Reserve(std::size_t Lines) {
  if (!FLong && Lines > kShortLines) Promote();
  if (FLong) return FLong->Reserve(Lines);
  if (FShortHeaded) ShortHeads().reserve(Lines);
  FShort.reserve(Lines);
}

void TStringLines::Insert(int Index, TStringLine&& Line, std::uint64_t Head) {
  assert(Index >= 0 && Index <= Count());
  if (!FLong && FShort.size() >= kShortLines) Promote();
  if (FLong) return FLong->Insert(Index, std::move(Line), Head);
  RoomForOneShort();
  if (FShortHeaded) FShortHeads->insert(FShortHeads->begin() + Index, Head);
  FShort.insert(FShort.begin() + Index, std::move(Line));
}

TStringLine TStringLines::Erase(int Index) {
  assert(Index >= 0 && Index < Count());
  if (FLong) return FLong->Erase(Index);
  TStringLine line = std::move(FShort[static_cast<std::size_t>(Index)]);
  FShort.erase(FShort.begin() + Index);
  if (FShortHeaded) FShortHeads->erase(FShortHeads->begin() + Index);
  // The last line gone: the array goes with it, as a long list's pool does.
  if (FShort.empty()) {
    TShortLines().swap(FShort);
    FShortHeads.reset();
  }
  return line;
}

void TStringLines::Relocate(int From, int To, std::uint64_t Head) {
  assert(From >= 0 && From < Count() && To >= 0 && To < Count());
  if (FLong) return FLong->Relocate(From, To, Head);
  // The lines between move up or down by one; the line takes its new place.
  auto move = [From, To](auto& Items) {
    const auto b = Items.begin();
    if (From < To) std::rotate(b + From, b + From + 1, b + To + 1);
    else std::rotate(b + To, b + From, b + From + 1);
  };
  move(FShort);
  if (FShortHeaded) {
    move(*FShortHeads);
    (*FShortHeads)[static_cast<std::size_t>(To)] = Head;
  }
}

void TStringLines::Swap(int Index1, int Index2) {
  if (FLong) return FLong->Swap(Index1, Index2);
  std::swap(FShort[static_cast<std::size_t>(Index1)], FShort[static_cast<std::size_t>(Index2)]);
  if (FShortHeaded) std::swap((*FShortHeads)[static_cast<std::size_t>(Index1)], (*FShortHeads)[static_cast<std::size_t>(Index2)]);
}

void TStringLines::Clear() {
  // A list with heads keeps having them: a sorted list emptied searches on at once.
  if (FLong) FShortHeaded = FLong->HasHeads();
  FLong.reset();
  TShortLines().swap(FShort);
  FShortHeads.reset();
}

void TStringLines::Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads) {
  if (FLong) return FLong->Reorder(Order, Heads);
  assert(Order.size() == FShort.size());
  assert(!Heads || Heads->size() == Order.size());
  // Made aside, then put in place by moves that cannot fail.
  TShortLines lines;
  lines.reserve(FShort.size());
  std::unique_ptr<std::vector<std::uint64_t>> heads;
  if (Heads) heads = std::make_unique<std::vector<std::uint64_t>>(*Heads);
  for (int k : Order) lines.push_back(std::move(FShort[static_cast<std::size_t>(k)]));
  FShort.swap(lines);
  FShortHeads.swap(heads);
  FShortHeaded = Heads != nullptr;
}

void TStringLines::Assign(std::vector<String>&& Texts) {
  assert(Count() == 0);
  if (Texts.size() > kShortLines) {
    Reserve(Texts.size());
    for (std::size_t i = 0; i < Texts.size(); ++i) Insert(static_cast<int>(i), TStringLine{std::move(Texts[i]), nullptr});
    return;
  }
  FShort.reserve(Texts.size());
  for (String& text : Texts) FShort.push_back(TStringLine{std::move(text), nullptr});
}

String& TStringLines::AppendLongLine() {
  const int at = Count();
  Insert(at, TStringLine{});
  return (*this)[at].Text;
}

void TStringLines::Swap(TStringLines& Other) noexcept {
  FShort.swap(Other.FShort);
  FShortHeads.swap(Other.FShortHeads);
  std::swap(FShortHeaded, Other.FShortHeaded);
  FLong.swap(Other.FLong);
}
