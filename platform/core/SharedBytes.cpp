#include "core/SharedBytes.h"

#include "core/ClassBuilder.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Blocks shorter than this are copied into the stream's own block rather than kept by
// reference: a reference costs more than a few bytes.
constexpr std::size_t kShareFrom = 4096;

}  // namespace

// ---------------------------------------------------------------- TStream's pieces

void TStream::WritePieces(const TBytePieces& Pieces) {
  Pieces.ForEach([this](const Byte* Data, std::size_t Count) { WriteBuffer(Data, static_cast<Int64>(Count)); });
}

bool TStream::ReadPieces(Int64, TBytePieces&) { return false; }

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
    if (std::memcmp(a.Block->data() + a.Offset + at, b.Block->data() + b.Offset + bt, n) != 0) return false;
    at += n;
    bt += n;
    if (at == a.Length) ++i, at = 0;
    if (bt == b.Length) ++j, bt = 0;
  }
  return true;
}

// ---------------------------------------------------------------- TPiecesStream

KELM_PUBLISH(TPiecesStream) {}

TPiecesStream::TPiecesStream(TBytePieces Pieces) : FPieces(std::move(Pieces)) {}

Int64 TPiecesStream::Size() const { return static_cast<Int64>(FPieces.Size() + FTail.size()); }

void TPiecesStream::Seal() {
  if (FTail.empty()) return;
  const std::size_t n = FTail.size();
  FPieces.Append(std::make_shared<const TBytes>(std::move(FTail)), 0, n);
  FTail = TBytes();
}

void TPiecesStream::Flatten() {
  TBytes all;
  all.reserve(FPieces.Size() + FTail.size());
  FPieces.ForEach([&](const Byte* Data, std::size_t Count) { all.insert(all.end(), Data, Data + Count); });
  all.insert(all.end(), FTail.begin(), FTail.end());
  FPieces = TBytePieces();
  FTail = std::move(all);
}

const TBytePieces& TPiecesStream::Pieces() {
  Seal();
  return FPieces;
}

Int64 TPiecesStream::Read(void* Buffer, Int64 Count) {
  if (Count <= 0 || FPosition >= Size()) return 0;
  Count = std::min(Count, Size() - FPosition);
  auto* out = static_cast<Byte*>(Buffer);
  std::size_t at = static_cast<std::size_t>(FPosition), left = static_cast<std::size_t>(Count);
  for (const TBytePieces::TPiece& p : FPieces.Pieces()) {
    if (left == 0) break;
    if (at >= p.Length) {
      at -= p.Length;
      continue;
    }
    const std::size_t n = std::min(left, p.Length - at);
    std::memcpy(out, p.Block->data() + p.Offset + at, n);
    out += n;
    left -= n;
    at = 0;
  }
  if (left > 0) std::memcpy(out, FTail.data() + at, left);
  FPosition += Count;
  return Count;
}

Int64 TPiecesStream::Write(const void* Buffer, Int64 Count) {
  if (Count <= 0) return 0;
  if (FPosition < static_cast<Int64>(FPieces.Size())) Flatten();
  const auto at = static_cast<std::size_t>(FPosition - static_cast<Int64>(FPieces.Size()));
  const auto n = static_cast<std::size_t>(Count);
  if (FTail.size() < at + n) FTail.resize(at + n);
  std::memcpy(FTail.data() + at, Buffer, n);
  FPosition += Count;
  return Count;
}

void TPiecesStream::WritePieces(const TBytePieces& Pieces) {
  if (FPosition != Size()) {
    TStream::WritePieces(Pieces);
    return;
  }
  for (const TBytePieces::TPiece& p : Pieces.Pieces()) {
    if (p.Length < kShareFrom) {
      Write(p.Block->data() + p.Offset, static_cast<Int64>(p.Length));
      continue;
    }
    Seal();
    FPieces.Append(p.Block, p.Offset, p.Length);
    FPosition += static_cast<Int64>(p.Length);
  }
}

bool TPiecesStream::ReadPieces(Int64 Count, TBytePieces& Out) {
  if (Count < 0 || Count > Size() - FPosition) return false;
  Seal();
  Out = FPieces.Slice(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(Count));
  FPosition += Count;
  return true;
}

Int64 TPiecesStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 to = Offset;
  if (Origin == soCurrent) to += FPosition;
  else if (Origin == soEnd) to += Size();
  if (to < 0) throw EStreamError(SSeekError);
  FPosition = to;
  return FPosition;
}

void TPiecesStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(SSeekError);
  if (NewSize < static_cast<Int64>(FPieces.Size())) {
    FPieces = FPieces.Slice(0, static_cast<std::size_t>(NewSize));
    FTail.clear();
  } else {
    FTail.resize(static_cast<std::size_t>(NewSize - static_cast<Int64>(FPieces.Size())));
  }
  FPosition = std::min(FPosition, NewSize);
}

// ---------------------------------------------------------------- helpers

TSharedBytes ReadSharedBytes(TStream* Stream, Int64 Count) {
  if (Count < 0) Count = std::max<Int64>(0, Stream->Size() - Stream->Position());
  TBytePieces pieces;
  if (Stream->ReadPieces(Count, pieces)) return pieces.Joined();
  auto bytes = std::make_shared<TBytes>(static_cast<std::size_t>(Count));
  Stream->ReadBuffer(bytes->data(), Count);
  return bytes;
}

void WriteSharedBytes(TStream* Stream, const TSharedBytes& Bytes) {
  if (Bytes && !Bytes->empty()) Stream->WritePieces(TBytePieces(Bytes));
}
