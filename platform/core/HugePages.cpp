// Mappings on huge-page boundaries.
#include "core/HugePages.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace {
std::atomic<std::size_t> Mapped{0};
}  // namespace

namespace hugepages {

void* Map(std::size_t Bytes) {
  // A partial huge page, or more than the address space holds with the page to spare.
  if (Bytes == 0 || Bytes % kPageBytes != 0 || Bytes > SIZE_MAX - kPageBytes) throw std::bad_alloc();
  // Mapped with a huge page to spare, then cut to the boundary: the ends lie in no huge page.
  const std::size_t span = Bytes + kPageBytes;
  void* at = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t aligned = (start + kPageBytes - 1) & ~static_cast<std::uintptr_t>(kPageBytes - 1);
  if (aligned > start) munmap(at, aligned - start);
  if (const std::uintptr_t end = start + span, used = aligned + Bytes; end > used)
    munmap(reinterpret_cast<void*>(used), end - used);
  void* mapped = reinterpret_cast<void*>(aligned);
  // Only advice: refused or ignored, the mapping is ordinary memory.
  madvise(mapped, Bytes, MADV_HUGEPAGE);
  Mapped += Bytes;
  return mapped;
}

void Unmap(void* At, std::size_t Bytes) noexcept {
  if (!At) return;
  munmap(At, Bytes);
  Mapped -= Bytes;
}

std::size_t MappedBytes() noexcept { return Mapped; }

}  // namespace hugepages
