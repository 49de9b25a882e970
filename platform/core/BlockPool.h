#pragma once
// Blocks of memory kept for the objects a program makes and frees by the hundred at a time (a
// report's views, freed together when the report is read again and made again right after):
// a freed block goes on its thread's list for its size and the next object of that size takes
// it back, still in the cache, without a trip through the general allocator's bins.
//
//   static void* operator new(std::size_t n) { return blockpool::Take(n); }
//   static void operator delete(void* p, std::size_t n) noexcept { blockpool::Give(p, n); }
//
// A block may be given back on another thread than the one that took it: every block comes
// from ::operator new, so any list (or ::operator delete) may keep it. Sizes above kLargest go
// to the general allocator; each thread keeps at most kKeptBytes of free blocks and hands the
// rest back, and its lists are freed when it ends. Under the address sanitizer nothing is kept.
#include <cstddef>

namespace blockpool {

constexpr std::size_t kLargest = 2048;
constexpr std::size_t kKeptBytes = std::size_t(4) << 20;

// A block of at least Size bytes, aligned as ::operator new aligns; raises std::bad_alloc.
void* Take(std::size_t Size);
// P, taken with the same Size, is free again.
void Give(void* P, std::size_t Size) noexcept;
// Bytes of free blocks the calling thread keeps (for tests).
std::size_t KeptBytes() noexcept;

}  // namespace blockpool
