// The lines of a string list: a pool of lines and their order in chunks of slot numbers.
#include "core/StringLines.h"

#include "core/Scope.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A chunk holds at most this many lines: a move within one is a move of a kilobyte or two, and a
// chunk's split, which counts the chunks again, comes once in a hundred lines or more.
constexpr std::size_t kChunkLines = 256;

// Room for one more in v, made before anything changes (what follows then allocates nothing
// and cannot fail half way).
template <class T> void RoomForOne(std::vector<T>& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(8, v.size() * 2));
}

}  // namespace

void TStringLines::CountChunks() {
  FSizes.assign(FChunks.size() + 1, 0);
  for (std::size_t i = 1; i < FSizes.size(); ++i) {
    FSizes[i] += static_cast<int>(FChunks[i - 1].Slots.size());
    const std::size_t up = i + (i & (~i + 1));
    if (up < FSizes.size()) FSizes[up] += FSizes[i];
  }
  FTreeTop = 1;
  while (FTreeTop * 2 < FSizes.size()) FTreeTop *= 2;
}

void TStringLines::CheckInvariants() const {
#ifdef KELM_CHECK_STRING_LINES
  int count = 0;
  for (std::size_t c = 0; c < FChunks.size(); ++c) {
    assert(StartOf(c) == count);
    assert(!FChunks[c].Slots.empty() || FChunks.size() == 1);
    assert(!FHeaded || FChunks[c].Heads.size() == FChunks[c].Slots.size());
    assert(!FHeaded || FChunks[c].Slots.empty() || FFirstHeads[c] == FChunks[c].Heads[0]);
    count += static_cast<int>(FChunks[c].Slots.size());
  }
  assert(count == FCount);
  assert(FPoolSize == static_cast<std::size_t>(FCount) + FFree.size());
#endif
  assert(FSizes.size() == FChunks.size() + 1);
  assert(!FHeaded || FFirstHeads.size() == FChunks.size());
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
  FFree.reserve(FFree.size() + 1);  // room to give the slot back, made before it is taken
  const std::uint32_t slot = NewSlot(std::move(Line));
  // A line that finds no place (memory) goes back to the caller, and its slot to the free ones.
  TScopeExit back([&] {
    Line = std::move(Pooled(slot));
    FFree.push_back(slot);
  });
  PutSlot(Index, slot, Head);
  back.Dismiss();
}

TStringLine TStringLines::Erase(int Index) {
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
  PutSlot(To, TakeSlot(From), Head);
}

void TStringLines::Swap(int Index1, int Index2) {
  std::size_t c1, a1, c2, a2;
  Locate(Index1, c1, a1);
  Locate(Index2, c2, a2);
  std::swap(FChunks[c1].Slots[a1], FChunks[c2].Slots[a2]);
  if (FHeaded) {
    std::swap(FChunks[c1].Heads[a1], FChunks[c2].Heads[a2]);
    FFirstHeads[c1] = FChunks[c1].Heads[0];
    FFirstHeads[c2] = FChunks[c2].Heads[0];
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
  FChunks.clear();
  FSizes.clear();
  FFirstHeads.clear();
  FCount = 0;
}

// Made aside and put in place whole: a failure (memory) leaves the order as it was.
void TStringLines::Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads) {
  assert(Order.size() == static_cast<std::size_t>(FCount));
  assert(!Heads || Heads->size() == Order.size());
  // The lines stay where they are in the pool: only their slots' order changes.
  std::vector<std::uint32_t> slots;
  slots.reserve(Order.size());
  for (const TChunk& c : FChunks) slots.insert(slots.end(), c.Slots.begin(), c.Slots.end());
  std::vector<TChunk> chunks;
  std::vector<std::uint64_t> firstHeads;
  for (std::size_t start = 0; start < Order.size(); start += kChunkLines) {
    const std::size_t end = std::min(Order.size(), start + kChunkLines);
    TChunk chunk;
    chunk.Slots.reserve(kChunkLines);
    for (std::size_t k = start; k < end; ++k) chunk.Slots.push_back(slots[static_cast<std::size_t>(Order[k])]);
    if (Heads) {
      chunk.Heads.assign(Heads->begin() + static_cast<std::ptrdiff_t>(start), Heads->begin() + static_cast<std::ptrdiff_t>(end));
      firstHeads.push_back(chunk.Heads[0]);
    }
    chunks.push_back(std::move(chunk));
  }
  FSizes.reserve(chunks.size() + 1);
  FChunks.swap(chunks);
  FFirstHeads.swap(firstHeads);
  FHeaded = Heads != nullptr;
  CountChunks();
  CheckInvariants();
}

void TStringLines::DropHeads() const {
  FHeaded = false;
  FFirstHeads.clear();
  for (const TChunk& c : FChunks) {
    c.Heads.clear();
    c.Heads.shrink_to_fit();
  }
}

std::uint32_t TStringLines::TakeSlot(int Index) {
  std::size_t chunk, at;
  Locate(Index, chunk, at);
  TChunk& c = FChunks[chunk];
  const std::uint32_t slot = c.Slots[at];
  c.Slots.erase(c.Slots.begin() + static_cast<std::ptrdiff_t>(at));
  if (FHeaded) c.Heads.erase(c.Heads.begin() + static_cast<std::ptrdiff_t>(at));
  --FCount;
  if (c.Slots.empty() && FChunks.size() > 1) {
    FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(chunk));
    if (FHeaded) FFirstHeads.erase(FFirstHeads.begin() + static_cast<std::ptrdiff_t>(chunk));
    CountChunks();
    return slot;
  }
  Resized(chunk, -1);
  if (FHeaded && at == 0 && !c.Heads.empty()) {
    FFirstHeads[chunk] = c.Heads[0];
  }
  return slot;
}

void TStringLines::PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  if (FChunks.empty()) {
    RoomForOne(FChunks);
    RoomForOne(FFirstHeads);
    FSizes.reserve(2);
    FChunks.emplace_back();
    if (FHeaded) FFirstHeads.push_back(0);
    CountChunks();
  }
  std::size_t chunk, at;
  if (Index == FCount) {
    chunk = FChunks.size() - 1;
    at = FChunks[chunk].Slots.size();
  } else {
    Locate(Index, chunk, at);
  }
  if (FChunks[chunk].Slots.size() >= kChunkLines) {
    // Lines added at the end fill a new chunk: a list built by adding is left in full chunks.
    Split(chunk, at == kChunkLines && chunk + 1 == FChunks.size() ? at : kChunkLines / 2);
    if (at >= FChunks[chunk].Slots.size()) {
      at -= FChunks[chunk].Slots.size();
      ++chunk;
    }
  }
  TChunk& c = FChunks[chunk];
  RoomForOne(c.Slots);
  if (FHeaded) RoomForOne(c.Heads);
  c.Slots.insert(c.Slots.begin() + static_cast<std::ptrdiff_t>(at), Slot);
  if (FHeaded) {
    c.Heads.insert(c.Heads.begin() + static_cast<std::ptrdiff_t>(at), Head);
    if (at == 0) FFirstHeads[chunk] = Head;
  }
  ++FCount;
  Resized(chunk, 1);
  CheckInvariants();
}

// Everything the split needs is allocated first: a failure leaves the chunks as they were.
void TStringLines::Split(std::size_t Chunk, std::size_t At) {
  TChunk tail;
  tail.Slots.reserve(kChunkLines);
  if (FHeaded) tail.Heads.reserve(kChunkLines);
  RoomForOne(FChunks);
  RoomForOne(FFirstHeads);
  FSizes.reserve(FChunks.size() + 2);
  TChunk& c = FChunks[Chunk];
  tail.Slots.assign(c.Slots.begin() + static_cast<std::ptrdiff_t>(At), c.Slots.end());
  c.Slots.resize(At);
  if (FHeaded) {
    tail.Heads.assign(c.Heads.begin() + static_cast<std::ptrdiff_t>(At), c.Heads.end());
    c.Heads.resize(At);
  }
  const std::uint64_t first = FHeaded && !tail.Heads.empty() ? tail.Heads[0] : 0;
  FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(Chunk) + 1, std::move(tail));
  if (FHeaded) FFirstHeads.insert(FFirstHeads.begin() + static_cast<std::ptrdiff_t>(Chunk) + 1, first);
  CountChunks();
}
