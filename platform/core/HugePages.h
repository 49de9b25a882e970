#pragma once
// Memory mapped from the system on the boundaries of its huge pages (2 MiB) and marked as worth
// backing with them. Large memory reached at random (a long list's chunks, a big result's rows)
// then costs the processor one entry of its address cache per 2 MiB instead of one per 4 KiB
// page, and the system one fault and one clearing per 2 MiB. Where the system backs nothing
// with huge pages the mapping behaves as any other memory. Small uses keep the heap: a mapping
// is whole huge pages, and a huge page taken for a few kilobytes is two megabytes spent.
#include <cstddef>

namespace hugepages {

constexpr std::size_t kPageBytes = std::size_t{2} * 1024 * 1024;

// Bytes (a whole number of huge pages, at least one) mapped at a boundary of a huge page;
// throws std::bad_alloc for any other size and when the system refuses them.
void* Map(std::size_t Bytes);
// Gives back a mapping Map made, of the same size.
void Unmap(void* At, std::size_t Bytes) noexcept;
// The bytes mapped and not given back, by the whole process: the heap's own counts leave them
// out.
std::size_t MappedBytes() noexcept;

}  // namespace hugepages
