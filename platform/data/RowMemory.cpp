// The spare row pieces of the process, kept between results.
#include "data/RowMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kLargePage = 2 * 1024 * 1024;
std::atomic<std::size_t> Mapped{0};

bool IsMapped(std::size_t size) { return size >= kLargePage && size % kLargePage == 0; }

// A piece of Size bytes (a multiple of kLargePage) at a kLargePage boundary, so the system can
// back it with large pages: mapped with room to spare, the ends cut off.
Byte* MapPiece(std::size_t size) {
  const std::size_t span = size + kLargePage;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<std::uintptr_t>(raw);
  std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t(kLargePage) - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  std::size_t tail = start + span - (aligned + size);
  if (tail) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  auto* piece = reinterpret_cast<Byte*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(piece, size, MADV_HUGEPAGE);  // a request only: without large pages it is ignored
#endif
  Mapped += size;
  return piece;
}

Byte* NewPiece(std::size_t size) { return IsMapped(size) ? MapPiece(size) : new Byte[size]; }

void DeletePiece(Byte* piece, std::size_t size) {
  if (IsMapped(size)) {
    ::munmap(piece, size);
    Mapped -= size;
  } else {
    delete[] piece;
  }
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

std::size_t MappedRowMemory() { return Mapped.load(); }

Byte* TakeRowPiece(std::size_t size) { return SparePieces().Take(size); }

void GiveRowPiece(Byte* piece, std::size_t size) {
  if (piece) SparePieces().Give(piece, size);
}
