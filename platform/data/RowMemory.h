#pragma once
// The memory a dataset's rows are carved from, kept between results.
//
// A result's rows lie in a few large pieces (see TDataSet). When its rows go (closed, cleared,
// fetched again) the pieces are kept, up to 64 MiB for the whole process, and the next result
// asking for pieces of the same sizes takes them again: its rows are written into memory the
// process already has, not into fresh pages the system must fault in and zero one by one,
// however the allocator would have handed freed memory back. SpareRowMemory is what is kept
// now; FreeSpareRowMemory gives it back.
//
// The large pieces are mapped from the system rather than taken from the allocator (see
// RowMemory.cpp): MappedRowMemory is what they take, in use or spare, which the allocator's own
// figures leave out. A result's arrays by row take their large blocks from the same spare
// memory through TRowArrayAllocator (TRowArrayBlocks hands the blocks out).
// Declares TRowArrayBlocks and TRowArrayAllocator.
#include "core/System.h"

#include <cstddef>
#include <vector>

std::size_t SpareRowMemory();
void FreeSpareRowMemory();
std::size_t MappedRowMemory();
// A piece of Size bytes for a result's rows: a spare one of that size, or a new one.
Byte* TakeRowPiece(std::size_t Size);
// A piece whose rows went: kept while the spare pieces stay within their bound, else deleted.
void GiveRowPiece(Byte* Piece, std::size_t Size);

// The allocator of a result's arrays by row (its rows' places, flags, store ids). They grow by
// doubling as the rows arrive, so their large blocks have the sizes of the row pieces: those
// (64 KiB and more, a power of two) are taken from and given back to the spare row memory like
// the pieces, and the next result's arrays grow into memory the process has already.
struct TRowArrayBlocks {
  static void* Take(std::size_t Bytes);
  static void Give(void* Block, std::size_t Bytes);
};
template <class T>
struct TRowArrayAllocator {
  using value_type = T;
  TRowArrayAllocator() = default;
  template <class U>
  TRowArrayAllocator(const TRowArrayAllocator<U>&) {}
  T* allocate(std::size_t N) { return static_cast<T*>(TRowArrayBlocks::Take(N * sizeof(T))); }
  void deallocate(T* Block, std::size_t N) { TRowArrayBlocks::Give(Block, N * sizeof(T)); }
  template <class U>
  bool operator==(const TRowArrayAllocator<U>&) const { return true; }
};
template <class T>
using TRowArray = std::vector<T, TRowArrayAllocator<T>>;
