#pragma once
// The process's reserve of arena chunks (core/BlockPool.h): the chunks a thread keeps when it
// ends, and those it gives back beyond its own bound, wait here (up to kReservedChunkBytes)
// for any thread that has none of its own, so that a new thread's arena is cut from memory
// another thread already paged in rather than taking a page fault for every page it touches.
// blockpool::TakeChunk looks here after the thread's own chunks; what the reserve cannot hold
// goes to the general allocator.
#include <cstddef>

namespace blockpool {

constexpr std::size_t kReservedChunkBytes = std::size_t(64) << 20;
// Bytes of free chunks the reserve holds.
std::size_t ReservedChunkBytes() noexcept;

}  // namespace blockpool
