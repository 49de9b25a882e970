// The spare row pieces of the process, kept between results, and the large pieces mapped on
// huge-page boundaries.
#include "data/RowMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// The large pieces a big result fills (2 MiB and 4 MiB) are mapped from the system directly,
// each on a boundary of the system's huge pages, and marked as worth backing with them. A
// result of many megabytes then takes one fault and one clearing per 2 MiB instead of one per
// 4 KiB page: the first open of a large result in a program spends most of its extra time
// there. Where the system backs nothing with huge pages the mapping behaves as any other.
// Whether a piece was mapped follows from its size alone, so it is given back the same way.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
bool Mapped(std::size_t size) { return size >= kHugePage && size % kHugePage == 0; }

std::atomic<std::size_t> MappedBytes{0};

Byte* MapPiece(std::size_t size) {
  // Mapped with a huge page to spare, then cut to the boundary: the ends lie in no huge page.
  const std::size_t span = size + kHugePage;
  void* at = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
  if (aligned > start) munmap(at, aligned - start);
  if (const std::uintptr_t end = start + span, used = aligned + size; end > used)
    munmap(reinterpret_cast<void*>(used), end - used);
  auto* piece = reinterpret_cast<Byte*>(aligned);
  // Only advice: refused or ignored, the piece is ordinary memory.
  madvise(piece, size, MADV_HUGEPAGE);
  MappedBytes += size;
  return piece;
}

Byte* NewPiece(std::size_t size) { return Mapped(size) ? MapPiece(size) : new Byte[size]; }

void DeletePiece(Byte* piece, std::size_t size) {
  if (!Mapped(size)) {
    delete[] piece;
    return;
  }
  munmap(piece, size);
  MappedBytes -= size;
}

// The spare row pieces of the process (see SpareRowMemory). Pieces come in the sizes results
// ask for one after another (64 KiB, 128 KiB, ... 4 MiB), so a piece is taken again by size.
struct TSparePieces {
  static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;
  std::mutex Lock;
  std::vector<std::pair<Byte*, std::size_t>> Pieces;
  std::size_t Bytes = 0;

  Byte* Take(std::size_t size) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      for (std::size_t i = Pieces.size(); i-- > 0;)
        if (Pieces[i].second == size) {
          Byte* piece = Pieces[i].first;
          Pieces.erase(Pieces.begin() + static_cast<std::ptrdiff_t>(i));
          Bytes -= size;
          return piece;
        }
    }
    return NewPiece(size);
  }
  void Give(Byte* piece, std::size_t size) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      if (Bytes + size <= kMaxBytes) {
        Pieces.emplace_back(piece, size);
        Bytes += size;
        return;
      }
    }
    DeletePiece(piece, size);
  }
  void FreeAll() {
    std::vector<std::pair<Byte*, std::size_t>> pieces;
    {
      std::lock_guard<std::mutex> hold(Lock);
      pieces.swap(Pieces);
      Bytes = 0;
    }
    for (auto& p : pieces) DeletePiece(p.first, p.second);
  }
};

// Never destroyed: datasets of static objects give their pieces back during exit.
TSparePieces& SparePieces() {
  static auto* spare = new TSparePieces;
  return *spare;
}

}  // namespace

std::size_t SpareRowMemory() {
  TSparePieces& spare = SparePieces();
  std::lock_guard<std::mutex> hold(spare.Lock);
  return spare.Bytes;
}

void FreeSpareRowMemory() { SparePieces().FreeAll(); }

std::size_t MappedRowMemory() { return MappedBytes; }

Byte* TakeRowPiece(std::size_t size) { return SparePieces().Take(size); }

void GiveRowPiece(Byte* piece, std::size_t size) {
  if (piece) SparePieces().Give(piece, size);
}

namespace {
bool SpareArrayBlock(std::size_t bytes) { return bytes >= 64 * 1024 && (bytes & (bytes - 1)) == 0; }
}  // namespace

void* TRowArrayBlocks::Take(std::size_t bytes) {
  return SpareArrayBlock(bytes) ? static_cast<void*>(TakeRowPiece(bytes)) : ::operator new(bytes);
}

void TRowArrayBlocks::Give(void* block, std::size_t bytes) {
  if (SpareArrayBlock(bytes)) GiveRowPiece(static_cast<Byte*>(block), bytes);
  else ::operator delete(block);
}
