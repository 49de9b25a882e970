// The spare row pieces of the process, kept between results, and the large pieces mapped on
// huge-page boundaries.
#include "data/RowMemory.h"

#include "core/HugePages.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

// The large pieces a big result fills (2 MiB and 4 MiB) are whole huge pages, mapped on their
// boundaries (core/HugePages.h): a result of many megabytes then takes one fault and one
// clearing per 2 MiB instead of one per 4 KiB page, where the first open of a large result in
// a program spent most of its extra time. Whether a piece was mapped follows from its size
// alone, so it is given back the same way.
bool Mapped(std::size_t size) { return size >= hugepages::kPageBytes && size % hugepages::kPageBytes == 0; }

std::atomic<std::size_t> MappedBytes{0};

Byte* MapPiece(std::size_t size) {
  auto* piece = static_cast<Byte*>(hugepages::Map(size));
  MappedBytes += size;
  return piece;
}

Byte* NewPiece(std::size_t size) { return Mapped(size) ? MapPiece(size) : new Byte[size]; }

void DeletePiece(Byte* piece, std::size_t size) {
  if (!Mapped(size)) {
    delete[] piece;
    return;
  }
  hugepages::Unmap(piece, size);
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
