// The lines of a string list: a pool of lines and their order in chunks of slot numbers.
#include "core/StringLines.h"

#include "core/Scope.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace {

// Chunks lie on cache lines: a run of sixteen heads is two lines, sixteen slots one.
constexpr std::align_val_t kChunkAlignment{64};

// Room for one more in v, made before anything changes.
template <class T> void RoomForOne(std::vector<T>& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(8, v.size() * 2));
}

}  // namespace

TStringLines::TChunk TStringLines::NewChunk(bool HeadRoom, std::size_t Room) const {
  assert(Room >= kFirstChunkRoom && Room <= kChunkLines);
  TChunk chunk;
  chunk.Room = static_cast<std::uint32_t>(Room);
  if (!HeadRoom) {
    chunk.Slots = static_cast<std::uint32_t*>(::operator new(Room * sizeof(std::uint32_t), kChunkAlignment));
    return chunk;
  }
  chunk.MarkList = NewMarks();
  try {
    chunk.Heads = static_cast<std::uint64_t*>(
        ::operator new(Room * sizeof(std::uint64_t) + Room * sizeof(std::uint32_t), kChunkAlignment));
  } catch (...) {
    FFreeMarks.push_back(chunk.MarkList);
    throw;
  }
  chunk.Slots = reinterpret_cast<std::uint32_t*>(chunk.Heads + Room);
  return chunk;
}

void TStringLines::FreeChunk(TChunk& Chunk) const {
  if (Chunk.Heads) {
    ::operator delete(Chunk.Heads, kChunkAlignment);
    FFreeMarks.push_back(Chunk.MarkList);
  } else if (Chunk.Slots) {
    ::operator delete(Chunk.Slots, kChunkAlignment);
  }
  Chunk = TChunk();
}

std::uint64_t* TStringLines::NewMarks() const {
  if (FFreeMarks.empty()) {
    constexpr std::size_t kMostChunks = 64;
    const std::size_t chunks = std::min(kMostChunks, std::size_t{1} << FMarkBlocks.size());
    FMarkBlocks.reserve(FMarkBlocks.size() + 1);
    FFreeMarks.reserve(FMarkCount + chunks);
    auto* block = static_cast<std::uint64_t*>(::operator new(chunks * kMarks * sizeof(std::uint64_t), kChunkAlignment));
    FMarkBlocks.push_back(block);
    for (std::size_t i = 0; i < chunks; ++i) FFreeMarks.push_back(block + i * kMarks);
    FMarkCount += chunks;
  }
  std::uint64_t* marks = FFreeMarks.back();
  FFreeMarks.pop_back();
  return marks;
}

// Once every chunk is gone.
void TStringLines::ClearMarks() {
  assert(FFreeMarks.size() == FMarkCount);
  for (std::uint64_t* block : FMarkBlocks) ::operator delete(block, kChunkAlignment);
  FMarkBlocks.clear();
  FFreeMarks.clear();
  FMarkCount = 0;
}

void TStringLines::MarkFrom(TChunk& Chunk, std::size_t From) {
  std::uint64_t* marks = Chunk.Marks();
  for (std::size_t m = (From + kMarkStep - 1) / kMarkStep, end = Chunk.MarkCount(); m < end; ++m)
    marks[m] = Chunk.Heads[m * kMarkStep];
}

void TStringLines::CountChunks() {
  FGroupLines.assign(GroupsFor(FChunks.size()), 0);
  for (std::size_t c = 0; c < FChunks.size(); ++c) FGroupLines[c >> kGroupShift] += static_cast<int>(FChunks[c].Size);
  BuildTree();
  GroupFirstsFrom(0);
}

void TStringLines::GroupFirstsFrom(std::size_t Group) const {
  FGroupFirsts.resize(FGroupLines.size());
  for (std::size_t g = Group; g < FGroupFirsts.size(); ++g) FGroupFirsts[g] = FChunks[g << kGroupShift].First;
}

void TStringLines::CountInserted(std::size_t Chunk) {
  assert(Chunk != 0);
  FGroupLines.resize(GroupsFor(FChunks.size()), 0);
  const auto size = [&](std::size_t c) { return c < FChunks.size() ? static_cast<int>(FChunks[c].Size) : 0; };
  // The groups of the chunk split and of the new one, counted whole.
  for (std::size_t g = (Chunk - 1) >> kGroupShift; g <= Chunk >> kGroupShift; ++g) {
    FGroupLines[g] = 0;
    for (std::size_t c = g << kGroupShift; c < ((g + 1) << kGroupShift); ++c) FGroupLines[g] += size(c);
  }
  for (std::size_t g = (Chunk >> kGroupShift) + 1; g < FGroupLines.size(); ++g)
    FGroupLines[g] += size(g << kGroupShift) - size((g + 1) << kGroupShift);
  BuildTree();
  // Every group from the new chunk's on has a new first chunk.
  GroupFirstsFrom(Chunk >> kGroupShift);
}

void TStringLines::BuildTree() {
  FSizes.assign(FGroupLines.size() + 1, 0);
  for (std::size_t i = 1; i < FSizes.size(); ++i) {
    FSizes[i] += FGroupLines[i - 1];
    const std::size_t up = i + (i & (~i + 1));
    if (up < FSizes.size()) FSizes[up] += FSizes[i];
  }
  FTreeTop = 1;
  while (FTreeTop * 2 < FSizes.size()) FTreeTop *= 2;
}

void TStringLines::CheckInvariants() const {
#ifdef KELM_CHECK_STRING_LINES
  for (std::size_t g = 0; g < FGroupLines.size(); ++g) {
    int lines = 0;
    for (std::size_t c = g << kGroupShift; c < FChunks.size() && c < ((g + 1) << kGroupShift); ++c)
      lines += static_cast<int>(FChunks[c].Size);
    assert(FGroupLines[g] == lines);
    assert(!FHeaded || FGroupFirsts[g] == FChunks[g << kGroupShift].First);
  }
  int count = 0;
  for (std::size_t c = 0; c < FChunks.size(); ++c) {
    const TChunk& chunk = FChunks[c];
    assert(StartOf(c) == count);
    assert(chunk.Size != 0 || FChunks.size() == 1);
    assert(chunk.Size <= chunk.Room && (chunk.Room == kChunkLines || FChunks.size() == 1));
    assert((chunk.Heads != nullptr) == FHeadRoom);
    if (FHeaded) {
      assert(chunk.Size == 0 || chunk.First == chunk.Heads[0]);
      for (std::size_t i = 1; i < chunk.Size; ++i) assert(chunk.Heads[i - 1] <= chunk.Heads[i]);
      for (std::size_t m = 0; m < chunk.MarkCount(); ++m) assert(chunk.Marks()[m] == chunk.Heads[m * kMarkStep]);
    }
    count += static_cast<int>(chunk.Size);
  }
  assert(count == FCount);
  assert(FPoolSize == static_cast<std::size_t>(FCount) + FFree.size());
#endif
  assert(FGroupLines.size() == GroupsFor(FChunks.size()) && FSizes.size() == FGroupLines.size() + 1);
  assert(FGroupFirsts.size() == FGroupLines.size());
  assert(!FHeaded || FHeadRoom);
}

std::uint32_t TStringLines::NewSlot(TStringLine&& Line) {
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
void TStringLines::Reserve(std::size_t Lines) {
  while (Capacity() < Lines) {
    const std::size_t size = kFirstBlock << FBlocks.size();
    FBlocks.push_back(static_cast<TStringLine*>(::operator new(size * sizeof(TStringLine))));
  }
}

void TStringLines::Insert(int Index, TStringLine&& Line, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  RoomToPut();
  FFree.reserve(FFree.size() + 1);  // room to give the slot back, made before it is taken
  const std::uint32_t slot = NewSlot(std::move(Line));
  PutSlot(Index, slot, Head);
}

TStringLine TStringLines::Erase(int Index) {
  FFree.reserve(FFree.size() + 1);  // room to keep the slot, made before it is taken
  const std::uint32_t slot = TakeSlot(Index);
  TStringLine& pooled = Pooled(slot);
  TStringLine line = std::move(pooled);
  pooled = TStringLine();
  FFree.push_back(slot);
  // The last line gone: the pool starts afresh.
  if (FCount == 0) ClearPool();
  CheckInvariants();
  return line;
}

void TStringLines::Relocate(int From, int To, std::uint64_t Head) {
  RoomToPut();
  PutSlot(To, TakeSlot(From), Head);
}

void TStringLines::Swap(int Index1, int Index2) {
  std::size_t c1, a1, c2, a2;
  Locate(Index1, c1, a1);
  Locate(Index2, c2, a2);
  TChunk& chunk1 = FChunks[c1];
  TChunk& chunk2 = FChunks[c2];
  std::swap(chunk1.Slots[a1], chunk2.Slots[a2]);
  if (FHeaded) {
    std::swap(chunk1.Heads[a1], chunk2.Heads[a2]);
    if (a1 % kMarkStep == 0) chunk1.Marks()[a1 / kMarkStep] = chunk1.Heads[a1];
    if (a2 % kMarkStep == 0) chunk2.Marks()[a2 / kMarkStep] = chunk2.Heads[a2];
    chunk1.First = chunk1.Heads[0];
    chunk2.First = chunk2.Heads[0];
    FirstChanged(c1);
    FirstChanged(c2);
  }
}

void TStringLines::ClearPool() {
  for (std::uint32_t slot = 0; slot < FPoolSize; ++slot) Pooled(slot).~TStringLine();
  for (TStringLine* block : FBlocks) ::operator delete(block);
  FBlocks.clear();
  FPoolSize = 0;
  FFree.clear();
}

void TStringLines::Clear() {
  ClearPool();
  for (TChunk& c : FChunks) FreeChunk(c);
  FreeChunk(FSpare);
  FChunks.clear();
  ClearMarks();
  FHint.Index = -1;
  FGroupLines.clear();
  FGroupFirsts.clear();
  FSizes.clear();
  FHeadRoom = FHeaded;
  FCount = 0;
}

// Made aside and put in place whole: a failure (memory) leaves the order as it was.
void TStringLines::Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads) {
  assert(Order.size() == static_cast<std::size_t>(FCount));
  assert(!Heads || Heads->size() == Order.size());
  // The lines stay where they are in the pool: only their slots' order changes.
  std::vector<std::uint32_t> slots;
  slots.reserve(Order.size());
  for (const TChunk& c : FChunks) slots.insert(slots.end(), c.Slots, c.Slots + c.Size);
  const bool room = Heads != nullptr || FHeadRoom;
  std::vector<TChunk> chunks;
  TScopeExit freeMade([&] {
    for (TChunk& c : chunks) FreeChunk(c);
  });
  chunks.reserve((Order.size() + kChunkLines - 1) / kChunkLines);
  for (std::size_t start = 0; start < Order.size(); start += kChunkLines) {
    const std::size_t end = std::min(Order.size(), start + kChunkLines);
    // A list shorter than a chunk gets the room its only chunk would have grown to.
    const std::size_t size = Order.size() < kChunkLines ? std::max(kFirstChunkRoom, std::bit_ceil(Order.size())) : kChunkLines;
    chunks.push_back(NewChunk(room, size));
    TChunk& chunk = chunks.back();
    for (std::size_t k = start; k < end; ++k) chunk.Slots[k - start] = slots[static_cast<std::size_t>(Order[k])];
    chunk.Size = end - start;
    if (Heads) {
      std::copy(Heads->begin() + static_cast<std::ptrdiff_t>(start), Heads->begin() + static_cast<std::ptrdiff_t>(end), chunk.Heads);
      MarkFrom(chunk, 0);
      chunk.First = chunk.Heads[0];
    }
  }
  FGroupLines.reserve(GroupsFor(chunks.size()));
  FGroupFirsts.reserve(GroupsFor(chunks.size()));
  FSizes.reserve(GroupsFor(chunks.size()) + 1);
  freeMade.Dismiss();
  FHint.Index = -1;
  FChunks.swap(chunks);
  for (TChunk& c : chunks) FreeChunk(c);
  FHeadRoom = room;
  FHeaded = Heads != nullptr;
  CountChunks();
  CheckInvariants();
}

// The heads go, their room stays: a list sorted again soon after (the common case) needs it.
void TStringLines::DropHeads() const {
  FHeaded = false;
}

void TStringLines::RoomToPut() {
  // A list's only chunk, full, grows into a block twice its room; in a longer list any chunk
  // may be full, and a chunk to split into is kept ready.
  std::size_t wanted = kChunkLines;
  if (FChunks.empty()) {
    wanted = kFirstChunkRoom;
  } else if (FChunks.size() == 1) {
    const TChunk& only = FChunks[0];
    if (only.Size < only.Room) return;
    wanted = std::min(kChunkLines, std::size_t{only.Room} * 2);
  }
  if (FSpare.Slots && (FSpare.Room != wanted || (FSpare.Heads != nullptr) != FHeadRoom)) FreeChunk(FSpare);
  if (!FSpare.Slots) FSpare = NewChunk(FHeadRoom, wanted);
  RoomForOne(FChunks);
  FGroupLines.reserve(GroupsFor(FChunks.size() + 1));
  FGroupFirsts.reserve(GroupsFor(FChunks.size() + 1));
  FSizes.reserve(GroupsFor(FChunks.size() + 1) + 1);
}

std::uint32_t TStringLines::TakeSlot(int Index) {
  FHint.Index = -1;
  std::size_t chunk, at;
  Locate(Index, chunk, at);
  TChunk& c = FChunks[chunk];
  const std::uint32_t slot = c.Slots[at];
  --c.Size;
  std::memmove(c.Slots + at, c.Slots + at + 1, (c.Size - at) * sizeof(std::uint32_t));
  if (FHeaded) {
    std::memmove(c.Heads + at, c.Heads + at + 1, (c.Size - at) * sizeof(std::uint64_t));
    MarkFrom(c, at);
  }
  --FCount;
  if (c.Size == 0 && FChunks.size() > 1) {
    FreeChunk(c);
    FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(chunk));
    CountChunks();
    return slot;
  }
  Resized(chunk, -1);
  if (FHeaded && at == 0 && c.Size != 0) {
    c.First = c.Heads[0];
    FirstChanged(chunk);
  }
  return slot;
}

void TStringLines::PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  if (FChunks.empty()) {
    assert(FSpare.Slots && FChunks.capacity() != 0);
    FChunks.push_back(std::exchange(FSpare, TChunk()));
    CountChunks();
  }
  std::size_t chunk, at;
  if (Index == FHint.Index) {
    chunk = FHint.Chunk;
    at = FHint.At;
  } else if (Index == FCount) {
    chunk = FChunks.size() - 1;
    at = FChunks[chunk].Size;
  } else {
    Locate(Index, chunk, at);
  }
  FHint.Index = -1;
  if (FChunks[chunk].Size == FChunks[chunk].Room) {
    if (FChunks[chunk].Room < kChunkLines) {
      // The only chunk, grown into the bigger block made ready for it.
      assert(FChunks.size() == 1 && FSpare.Room == std::min(kChunkLines, std::size_t{FChunks[0].Room} * 2));
      TChunk& c = FChunks[0];
      std::memcpy(FSpare.Slots, c.Slots, c.Size * sizeof(std::uint32_t));
      if (FHeadRoom) {
        std::memcpy(FSpare.Marks(), c.Marks(), kMarks * sizeof(std::uint64_t));
        std::memcpy(FSpare.Heads, c.Heads, c.Size * sizeof(std::uint64_t));
      }
      FSpare.Size = c.Size;
      FSpare.First = c.First;
      FreeChunk(c);
      c = std::exchange(FSpare, TChunk());
      FirstChanged(0);
    } else if (at == kChunkLines && chunk + 1 == FChunks.size()) {
      // Lines added at the end fill a new chunk: a list built by adding is left in full chunks.
      Split(chunk, at);
      at = 0;
      ++chunk;
    } else if (!ShareWithNeighbour(chunk, at)) {
      Split(chunk, kChunkLines / 2);
      if (at >= FChunks[chunk].Size) {
        at -= FChunks[chunk].Size;
        ++chunk;
      }
    }
  }
  TChunk& c = FChunks[chunk];
  std::memmove(c.Slots + at + 1, c.Slots + at, (c.Size - at) * sizeof(std::uint32_t));
  c.Slots[at] = Slot;
  if (FHeaded) {
    std::memmove(c.Heads + at + 1, c.Heads + at, (c.Size - at) * sizeof(std::uint64_t));
    c.Heads[at] = Head;
  }
  ++c.Size;
  if (FHeaded) {
    MarkFrom(c, at);
    if (at == 0) {
      c.First = Head;
      FirstChanged(chunk);
    }
  }
  ++FCount;
  Resized(chunk, 1);
  CheckInvariants();
}

bool TStringLines::ShareWithNeighbour(std::size_t& Chunk, std::size_t& At) {
  TChunk& c = FChunks[Chunk];
  assert(c.Size == kChunkLines);
  auto roomIn = [&](std::size_t k) { return std::size_t{FChunks[k].Room} - FChunks[k].Size; };
  // A move of fewer lines would come back soon: the neighbour must have room for twice as many.
  constexpr std::size_t kFewest = kMarkStep;
  if (Chunk + 1 < FChunks.size() && roomIn(Chunk + 1) >= 2 * kFewest) {
    // The last lines go to the front of the next chunk.
    TChunk& next = FChunks[Chunk + 1];
    const std::size_t m = roomIn(Chunk + 1) / 2, from = c.Size - m;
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
      next.First = next.Heads[0];
      FirstChanged(Chunk + 1);
    }
    Resized(Chunk, -static_cast<int>(m));
    Resized(Chunk + 1, static_cast<int>(m));
    if (At > from) {
      At -= from;
      ++Chunk;
    }
    return true;
  }
  if (Chunk > 0 && roomIn(Chunk - 1) >= 2 * kFewest) {
    // The first lines go to the end of the chunk before.
    TChunk& prev = FChunks[Chunk - 1];
    const std::size_t m = roomIn(Chunk - 1) / 2, end = prev.Size;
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
      c.First = c.Heads[0];
      FirstChanged(Chunk);
    }
    Resized(Chunk - 1, static_cast<int>(m));
    Resized(Chunk, -static_cast<int>(m));
    if (At < m) {
      At += end;
      --Chunk;
    } else {
      At -= m;
    }
    return true;
  }
  return false;
}

// Takes the chunk made ready by RoomToPut: nothing here allocates.
void TStringLines::Split(std::size_t Chunk, std::size_t At) {
  assert(FSpare.Room == kChunkLines && FChunks.size() < FChunks.capacity());
  TChunk tail = std::exchange(FSpare, TChunk());
  TChunk& c = FChunks[Chunk];
  tail.Size = c.Size - At;
  std::memcpy(tail.Slots, c.Slots + At, tail.Size * sizeof(std::uint32_t));
  if (FHeaded) {
    std::memcpy(tail.Heads, c.Heads + At, tail.Size * sizeof(std::uint64_t));
    MarkFrom(tail, 0);
  }
  c.Size = At;
  tail.First = FHeaded && tail.Size != 0 ? tail.Heads[0] : 0;
  FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(Chunk) + 1, tail);
  CountInserted(Chunk + 1);
}
