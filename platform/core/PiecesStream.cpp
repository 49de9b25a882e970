#include "core/PiecesStream.h"

#include "core/ClassBuilder.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cstring>

namespace {

// Blocks shorter than this are copied into the stream's own block rather than kept by
// reference: a reference costs more than a few bytes. A small picture (a chart of a kilobyte)
// is shared: copied, it is copied again when read back, at every copy of its object.
constexpr std::size_t kShareFrom = 256;

// The room a stream's own block starts with.
constexpr std::size_t kFirstTail = 64;

}  // namespace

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
  // Written a few bytes at a time (a property's name, a tag, a length): the block starts with
  // room for them all rather than growing from one byte.
  if (FTail.capacity() == 0) FTail.reserve(std::max<std::size_t>(at + n, kFirstTail));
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
