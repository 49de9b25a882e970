#pragma once
// The lines of a string list (core/StringList.h) in their order. Each line's text and object lie
// in a pool and stay where they are; the order is a run of chunks of the pool's slot numbers.
// A line put in the middle of a long list moves the numbers of one chunk (a few hundred small
// numbers) and the chunks' starts, not every line after it: a sorted list takes each line in
// O(log n) comparisons and a short move, where a flat array moved half the list every time.
//
// A sorted list keeps beside each slot its line's collation head (core/Collation.h), eight
// bytes a line, so that its searches read heads and collate texts only where heads tie. Heads
// are every line's or none: made by a search (FillHeads), dropped by whatever reorders lines
// or changes their comparison.
#include "core/System.h"

#include <cassert>
#include <cstdint>
#include <vector>

class TObject;

struct TStringLine {
  String Text;
  TObject* Object = nullptr;
};

class TStringLines {
public:
  int Count() const { return FCount; }
  TStringLine& operator[](int Index) { return FPool[SlotOf(Index)]; }
  const TStringLine& operator[](int Index) const { return FPool[SlotOf(Index)]; }
  std::size_t Capacity() const { return FPool.capacity(); }
  void Reserve(std::size_t Lines) { FPool.reserve(Lines); }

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
  // The first line for which Before(head, line) is false: Before says that the line with that
  // head goes before the text sought, and its answers run true, then false, over the lines.
  template <class FBefore> int LowerBound(FBefore Before) const;

  // The index of the first line for which Pred(line) holds, -1 for none.
  template <class FPred> int FindIndex(FPred Pred) const;
  // Visits every line in order.
  template <class FVisit> void ForEach(FVisit Visit) const {
    for (const TChunk& c : FChunks)
      for (std::uint32_t slot : c.Slots) Visit(FPool[slot]);
  }

private:
  struct TChunk {
    std::vector<std::uint32_t> Slots;
    mutable std::vector<std::uint64_t> Heads;  // beside Slots while the lines have heads
  };
  // The chunk that holds line Index, and the line's place in it.
  void Locate(int Index, std::size_t& Chunk, std::size_t& At) const {
    assert(Index >= 0 && Index < FCount);
    if (FChunks.size() == 1) {
      Chunk = 0;
      At = static_cast<std::size_t>(Index);
      return;
    }
    std::size_t lo = 0, hi = FStarts.size();
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      (FStarts[mid] <= Index ? lo : hi) = mid;
    }
    Chunk = lo;
    At = static_cast<std::size_t>(Index - FStarts[lo]);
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
  void AddToStarts(std::size_t AfterChunk, int Delta) {
    for (std::size_t c = AfterChunk + 1; c < FStarts.size(); ++c) FStarts[c] += Delta;
  }
  void CheckInvariants() const;

  std::vector<TStringLine> FPool;
  std::vector<std::uint32_t> FFree;  // slots of the pool no line has
  std::vector<TChunk> FChunks;       // never an empty one, but while there are no lines
  std::vector<int> FStarts;          // the index of each chunk's first line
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
      if (!HeadOf(FPool[chunk.Slots[i]], chunk.Heads[i])) {
        DropHeads();
        return false;
      }
    if (!chunk.Heads.empty()) FFirstHeads[c] = chunk.Heads[0];
  }
  FHeaded = true;
  return true;
}

template <class FBefore> int TStringLines::LowerBound(FBefore Before) const {
  assert(FHeaded);
  // The first chunk whose first line does not go before: the answer lies in the chunk before it.
  std::size_t lo = 0, hi = FChunks.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (!FChunks[mid].Slots.empty() && Before(FFirstHeads[mid], FPool[FChunks[mid].Slots[0]])) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return 0;
  const TChunk& chunk = FChunks[lo - 1];
  std::size_t a = 1, b = chunk.Slots.size();  // its first line goes before
  while (a < b) {
    const std::size_t mid = (a + b) / 2;
    if (Before(chunk.Heads[mid], FPool[chunk.Slots[mid]])) a = mid + 1;
    else b = mid;
  }
  return FStarts[lo - 1] + static_cast<int>(a);
}

template <class FPred> int TStringLines::FindIndex(FPred Pred) const {
  int index = 0;
  for (const TChunk& c : FChunks)
    for (std::uint32_t slot : c.Slots) {
      if (Pred(FPool[slot])) return index;
      ++index;
    }
  return -1;
}
