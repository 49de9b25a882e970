// The lines of a string list: a pool of lines and their order in chunks of slot numbers.
#include "core/StringLines.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A chunk holds at most this many lines: a move within one is a move of a few kilobytes, and a
// list of a million lines has a few thousand chunks, whose starts an insertion counts up.
constexpr std::size_t kChunkLines = 512;

}  // namespace

void TStringLines::CheckInvariants() const {
#ifdef KELM_CHECK_STRING_LINES
  int count = 0;
  for (std::size_t c = 0; c < FChunks.size(); ++c) {
    assert(FStarts[c] == count);
    assert(!FChunks[c].Slots.empty() || FChunks.size() == 1);
    assert(!FHeaded || FChunks[c].Heads.size() == FChunks[c].Slots.size());
    assert(!FHeaded || FChunks[c].Slots.empty() || FFirstHeads[c] == FChunks[c].Heads[0]);
    count += static_cast<int>(FChunks[c].Slots.size());
  }
  assert(count == FCount);
  assert(FPool.size() == static_cast<std::size_t>(FCount) + FFree.size());
#endif
  assert(FStarts.size() == FChunks.size());
  assert(!FHeaded || FFirstHeads.size() == FChunks.size());
}

void TStringLines::Insert(int Index, TStringLine&& Line, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  std::uint32_t slot;
  if (!FFree.empty()) {
    slot = FFree.back();
    FPool[slot] = std::move(Line);
    FFree.pop_back();
  } else {
    assert(FPool.size() < std::numeric_limits<std::uint32_t>::max());
    slot = static_cast<std::uint32_t>(FPool.size());
    FPool.push_back(std::move(Line));
  }
  PutSlot(Index, slot, Head);
}

TStringLine TStringLines::Erase(int Index) {
  const std::uint32_t slot = TakeSlot(Index);
  TStringLine line = std::move(FPool[slot]);
  FPool[slot] = TStringLine();
  if (FCount == 0) {
    // The last line gone: the pool starts afresh.
    FPool.clear();
    FFree.clear();
  } else {
    FFree.push_back(slot);
  }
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

void TStringLines::Clear() {
  FPool.clear();
  FFree.clear();
  FChunks.clear();
  FStarts.clear();
  FFirstHeads.clear();
  FCount = 0;
}

void TStringLines::Reorder(const std::vector<int>& Order, const std::vector<std::uint64_t>* Heads) {
  assert(Order.size() == static_cast<std::size_t>(FCount));
  assert(!Heads || Heads->size() == Order.size());
  std::vector<std::uint32_t> slots;
  slots.reserve(Order.size());
  for (const TChunk& c : FChunks) slots.insert(slots.end(), c.Slots.begin(), c.Slots.end());
  // The pool is laid out in the new order, so that a walk over the lines walks the memory.
  std::vector<TStringLine> pool;
  pool.reserve(std::max(FPool.capacity(), Order.size()));
  for (int i : Order) pool.push_back(std::move(FPool[slots[static_cast<std::size_t>(i)]]));
  FPool.swap(pool);
  FFree.clear();
  FChunks.clear();
  FStarts.clear();
  FFirstHeads.clear();
  FHeaded = Heads != nullptr;
  for (std::size_t start = 0; start < Order.size(); start += kChunkLines) {
    const std::size_t end = std::min(Order.size(), start + kChunkLines);
    TChunk chunk;
    chunk.Slots.reserve(kChunkLines);
    for (std::size_t s = start; s < end; ++s) chunk.Slots.push_back(static_cast<std::uint32_t>(s));
    if (Heads) {
      chunk.Heads.assign(Heads->begin() + static_cast<std::ptrdiff_t>(start), Heads->begin() + static_cast<std::ptrdiff_t>(end));
      FFirstHeads.push_back(chunk.Heads[0]);
    }
    FChunks.push_back(std::move(chunk));
    FStarts.push_back(static_cast<int>(start));
  }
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
  AddToStarts(chunk, -1);
  if (c.Slots.empty() && FChunks.size() > 1) {
    FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(chunk));
    FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(chunk));
    if (FHeaded) FFirstHeads.erase(FFirstHeads.begin() + static_cast<std::ptrdiff_t>(chunk));
  } else if (FHeaded && at == 0 && !c.Heads.empty()) {
    FFirstHeads[chunk] = c.Heads[0];
  }
  return slot;
}

void TStringLines::PutSlot(int Index, std::uint32_t Slot, std::uint64_t Head) {
  assert(Index >= 0 && Index <= FCount);
  if (FChunks.empty()) {
    FChunks.emplace_back();
    FStarts.push_back(0);
    if (FHeaded) FFirstHeads.push_back(0);
  }
  std::size_t chunk, at;
  if (Index == FCount) {
    chunk = FChunks.size() - 1;
    at = FChunks[chunk].Slots.size();
  } else {
    Locate(Index, chunk, at);
  }
  if (FChunks[chunk].Slots.size() >= kChunkLines) {
    if (at == kChunkLines && chunk + 1 == FChunks.size()) {
      // Lines added at the end fill a new chunk: a list built by adding is left in full chunks.
      Split(chunk, at);
    } else {
      Split(chunk, kChunkLines / 2);
    }
    if (at >= FChunks[chunk].Slots.size()) {
      at -= FChunks[chunk].Slots.size();
      ++chunk;
    }
  }
  TChunk& c = FChunks[chunk];
  c.Slots.insert(c.Slots.begin() + static_cast<std::ptrdiff_t>(at), Slot);
  if (FHeaded) {
    c.Heads.insert(c.Heads.begin() + static_cast<std::ptrdiff_t>(at), Head);
    if (at == 0) FFirstHeads[chunk] = Head;
  }
  ++FCount;
  AddToStarts(chunk, 1);
  CheckInvariants();
}

void TStringLines::Split(std::size_t Chunk, std::size_t At) {
  TChunk tail;
  TChunk& c = FChunks[Chunk];
  tail.Slots.reserve(kChunkLines);
  tail.Slots.assign(c.Slots.begin() + static_cast<std::ptrdiff_t>(At), c.Slots.end());
  c.Slots.resize(At);
  if (FHeaded) {
    tail.Heads.reserve(kChunkLines);
    tail.Heads.assign(c.Heads.begin() + static_cast<std::ptrdiff_t>(At), c.Heads.end());
    c.Heads.resize(At);
  }
  const int start = FStarts[Chunk] + static_cast<int>(At);
  const std::uint64_t first = FHeaded && !tail.Heads.empty() ? tail.Heads[0] : 0;
  FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(Chunk) + 1, std::move(tail));
  FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(Chunk) + 1, start);
  if (FHeaded) FFirstHeads.insert(FFirstHeads.begin() + static_cast<std::ptrdiff_t>(Chunk) + 1, first);
}
