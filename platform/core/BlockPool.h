#pragma once
// The thread's memory kept for reuse: the one place where freed blocks and chunks wait for the
// next object, and the one rule for what happens to them when the thread ends.
//
// Blocks, for the objects a program makes and frees by the hundred at a time (a report's
// views, a script's statements and variables, its texts, the elements of its front end's
// tree): a freed block goes on its thread's list for its size and the next object of that size
// takes it back, still in the cache, without a trip through the general allocator's bins.
//
//   static void* operator new(std::size_t n) { return blockpool::Take(n); }
//   static void operator delete(void* p, std::size_t n) noexcept { blockpool::Give(p, n); }
//
// Chunks, for arenas (core/BlockArena.h): an ended arena's chunks wait for the next arena, as
// a long program's compile would otherwise take a page fault for every page it touches again.
//
// A block or chunk may be given back on another thread than the one that took it: each comes
// from ::operator new, so any thread's list (or ::operator delete) may keep it. Sizes above
// kLargest go to the general allocator; each thread keeps at most kKeptBytes of free blocks
// and kKeptChunkBytes of free chunks and hands the rest back. When the thread ends its lists
// are freed, and whatever it gives back after that goes straight to the general allocator.
// Under the address sanitizer nothing is kept, so that a use after free is seen.
//
// A free block is a TFreeBlock and a free chunk a TFreeChunk, each linked to the next on its
// list; a thread's lists are its TLists, found at a fixed place of the thread's data.
#include "core/Sanitizer.h"
#include "core/ThreadData.h"

#include <cstddef>
#include <new>

namespace blockpool {

constexpr std::size_t kLargest = 2048;
constexpr std::size_t kKeptBytes = std::size_t(4) << 20;
// About a program of 10,000 lines: its compile's tree and its objects.
constexpr std::size_t kKeptChunkBytes = std::size_t(64) << 20;
// A chunk starts on a cache line: an object of whole lines laid at its start never straddles
// one more.
constexpr std::size_t kChunkAlignment = 64;
// The process's reserve of arena chunks: the chunks a thread keeps when it ends, and those it
// gives back beyond its own bound, wait there (up to kReservedChunkBytes) for any thread that has
// none of its own, so that a new thread's arena is cut from memory another thread already paged
// in rather than taking a page fault for every page it touches. TakeChunk looks there after the
// thread's own chunks; what the reserve cannot hold goes to the general allocator.
constexpr std::size_t kReservedChunkBytes = std::size_t(64) << 20;
// Bytes of free chunks the reserve holds.
std::size_t ReservedChunkBytes() noexcept;

// A block of at least Size bytes, aligned as ::operator new aligns; raises std::bad_alloc.
inline void* Take(std::size_t Size);
// A block the thread keeps for Size, or nullptr when it keeps none: for a maker that has
// memory of its own to fall back on, and takes a freed block only while one is warm.
inline void* TakeKept(std::size_t Size) noexcept;
// P, taken with the same Size, is free again.
inline void Give(void* P, std::size_t Size) noexcept;
// Bytes of free blocks the calling thread keeps.
std::size_t KeptBytes() noexcept;

// A chunk of at least Bytes, aligned to kChunkAlignment; Bytes becomes its real size (a kept
// chunk may be larger than asked for). Raises std::bad_alloc.
void* TakeChunk(std::size_t& Bytes);
// Chunk, of the size TakeChunk gave, is free again.
void GiveChunk(void* Chunk, std::size_t Bytes) noexcept;
// Bytes of free chunks the calling thread keeps.
std::size_t KeptChunkBytes() noexcept;

// A standard container's memory from the thread's blocks.
template <class T> struct TAllocator {
  using value_type = T;
  TAllocator() = default;
  template <class U> TAllocator(const TAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(std::size_t N) {
    if (N > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(Take(N * sizeof(T)));
  }
  void deallocate(T* P, std::size_t N) noexcept { Give(P, N * sizeof(T)); }
  friend bool operator==(TAllocator, TAllocator) noexcept { return true; }
};

// ---- the common cases, inline: a block is taken and given back per object made and freed,
// from every library.
namespace detail {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkClasses = 8 * sizeof(std::size_t);
#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

struct TFreeBlock {
  TFreeBlock* Next;
};
struct TFreeChunk {
  TFreeChunk* Next;
  std::size_t Bytes;
};
// The thread's lists. Trivially destructible, so a block given back while the thread's objects
// of static or thread storage are destroyed (after the lists' owner emptied them) still finds
// them; plain data at a fixed place, reached without a call.
struct TLists {
  TFreeBlock* Head[kClasses];
  std::size_t Bytes;
  TFreeChunk* Chunks[kChunkClasses];  // by the power of two at or below their size
  std::size_t ChunkBytes;
  bool Owned;  // the owner is made: the lists are freed when the thread ends
  bool Ended;  // the thread is ending: blocks and chunks go straight back to the allocator
};
extern KELM_FIXED_TLS constinit thread_local TLists tLists;

constexpr std::size_t ClassOf(std::size_t Size) { return (Size + kGrain - 1) / kGrain - 1; }
constexpr bool Pooled(std::size_t Size) { return kPooling && Size - 1 < kLargest; }  // 1 to kLargest

inline void* TakeKept(std::size_t Class) noexcept {
  TFreeBlock* b = tLists.Head[Class];
  if (b) {
    TFreeBlock* next = b->Next;
    tLists.Head[Class] = next;
    // The next block of the class is read when the next object of its size is made: a long
    // program's freed blocks are cold by then, and each would wait on the one before.
    __builtin_prefetch(next);
    tLists.Bytes -= (Class + 1) * kGrain;
  }
  return b;
}

// Past the common cases: a new block, or one the thread does not keep.
void* TakeNew(std::size_t Size);
void GiveBack(void* P, std::size_t Size) noexcept;

}  // namespace detail

inline void* Take(std::size_t Size) {
  if (detail::Pooled(Size))
    if (void* b = detail::TakeKept(detail::ClassOf(Size))) return b;
  return detail::TakeNew(Size);
}

inline void* TakeKept(std::size_t Size) noexcept {
  return detail::Pooled(Size) ? detail::TakeKept(detail::ClassOf(Size)) : nullptr;
}

inline void Give(void* P, std::size_t Size) noexcept {
  using namespace detail;
  if (Pooled(Size) && P && tLists.Owned && !tLists.Ended) {
    const std::size_t c = ClassOf(Size), bytes = (c + 1) * kGrain;
    if (tLists.Bytes + bytes <= kKeptBytes) {
      auto* b = static_cast<TFreeBlock*>(P);
      b->Next = tLists.Head[c];
      tLists.Head[c] = b;
      tLists.Bytes += bytes;
      return;
    }
  }
  GiveBack(P, Size);
}

}  // namespace blockpool
