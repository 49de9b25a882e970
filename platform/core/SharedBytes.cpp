#include "core/SharedBytes.h"

#include "core/Exceptions.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// ---------------------------------------------------------------- TBytePieces

TBytePieces::TBytePieces(TSharedBytes Block) {
  if (Block) {
    const std::size_t n = Block->size();
    Append(std::move(Block), 0, n);
  }
}

void TBytePieces::Append(TSharedBytes Block, std::size_t Offset, std::size_t Length) {
  if (Length == 0) return;
  assert(Block && Offset <= Block->size() && Length <= Block->size() - Offset);
  // A piece that goes on where the last one ends joins it.
  if (!FPieces.empty()) {
    TPiece& last = FPieces.back();
    if (last.Block == Block && last.Offset + last.Length == Offset) {
      last.Length += Length;
      FSize += Length;
      return;
    }
  }
  // Room for the few pieces a run nearly always has (a header, a block, a tail) at once.
  if (FPieces.capacity() == 0) FPieces.reserve(4);
  FPieces.push_back({std::move(Block), Offset, Length});
  FSize += Length;
}

void TBytePieces::Append(const TBytePieces& More) {
  for (const TPiece& p : More.FPieces) Append(p.Block, p.Offset, p.Length);
}

void TBytePieces::AppendCopy(const void* Data, std::size_t Count) {
  if (Count == 0) return;
  const auto* p = static_cast<const Byte*>(Data);
  Append(std::make_shared<const TBytes>(p, p + Count), 0, Count);
}

TBytePieces TBytePieces::Slice(std::size_t Offset, std::size_t Count) const {
  if (Offset > FSize || Count > FSize - Offset) throw EReadError(SReadError);
  TBytePieces out;
  for (const TPiece& p : FPieces) {
    if (Count == 0) break;
    if (Offset >= p.Length) {
      Offset -= p.Length;
      continue;
    }
    const std::size_t n = std::min(Count, p.Length - Offset);
    out.Append(p.Block, p.Offset + Offset, n);
    Count -= n;
    Offset = 0;
  }
  return out;
}

TSharedBytes TBytePieces::WholeBlock() const {
  if (FPieces.size() != 1) return nullptr;
  const TPiece& p = FPieces.front();
  return p.Offset == 0 && p.Length == p.Block->size() ? p.Block : nullptr;
}

TSharedBytes TBytePieces::Joined() const {
  if (TSharedBytes whole = WholeBlock()) return whole;
  auto bytes = std::make_shared<TBytes>();
  bytes->reserve(FSize);
  ForEach([&](const Byte* Data, std::size_t Count) { bytes->insert(bytes->end(), Data, Data + Count); });
  return bytes;
}

bool TBytePieces::operator==(const TBytePieces& Other) const {
  if (FSize != Other.FSize) return false;
  // Walks both runs a common stretch at a time.
  std::size_t i = 0, j = 0, at = 0, bt = 0;
  while (i < FPieces.size() && j < Other.FPieces.size()) {
    const TPiece& a = FPieces[i];
    const TPiece& b = Other.FPieces[j];
    const std::size_t n = std::min(a.Length - at, b.Length - bt);
    // A stretch of the same block at the same place is the same bytes: a picture compared
    // with what was kept of it shares its block, megabytes not read again.
    const Byte* x = a.Block->data() + a.Offset + at;
    const Byte* y = b.Block->data() + b.Offset + bt;
    if (x != y && std::memcmp(x, y, n) != 0) return false;
    at += n;
    bt += n;
    if (at == a.Length) ++i, at = 0;
    if (bt == b.Length) ++j, bt = 0;
  }
  return true;
}
