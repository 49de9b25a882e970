// The spare row pieces of the process, kept between results.
#include "data/RowMemory.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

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
    return new Byte[size];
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
    delete[] piece;
  }
  void FreeAll() {
    std::vector<std::pair<Byte*, std::size_t>> pieces;
    {
      std::lock_guard<std::mutex> hold(Lock);
      pieces.swap(Pieces);
      Bytes = 0;
    }
    for (auto& p : pieces) delete[] p.first;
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

Byte* TakeRowPiece(std::size_t size) { return SparePieces().Take(size); }

void GiveRowPiece(Byte* piece, std::size_t size) {
  if (piece) SparePieces().Give(piece, size);
}
