#pragma once
// Bytes kept once and shared by whoever holds them: a picture's data is held by the picture, by
// every copy of it, by a report's saved copy and by the prepared pages it is printed on, and
// none of them copies it. A block never changes once shared.
//
// TBytePieces is a run of bytes made of pieces of such blocks, in order: the binary value of a
// stored property is a few bytes of its own (a name, a length) followed by a picture's block.
// Streams carry them through core/PiecesStream.h.
// Declares TSharedBytes and TBytePieces.
#include "core/System.h"

#include <memory>
#include <vector>

using TSharedBytes = std::shared_ptr<const TBytes>;

class TBytePieces {
public:
  struct TPiece {
    TSharedBytes Block;
    std::size_t Offset;
    std::size_t Length;
  };

  TBytePieces() = default;
  // The whole block as one piece (none for an empty or missing block).
  explicit TBytePieces(TSharedBytes Block);

  std::size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  const std::vector<TPiece>& Pieces() const { return FPieces; }

  // Part of a block, shared. An empty part adds nothing.
  void Append(TSharedBytes Block, std::size_t Offset, std::size_t Length);
  void Append(const TBytePieces& More);
  // A copy of some bytes, in a block of its own.
  void AppendCopy(const void* Data, std::size_t Count);
  // Count bytes from Offset, sharing the blocks; EReadError outside the run.
  TBytePieces Slice(std::size_t Offset, std::size_t Count) const;
  // The block the run is whole, when it is one block from its first byte to its last; else
  // nullptr.
  TSharedBytes WholeBlock() const;
  // The bytes in one block: the whole block when the run is one, else a copy.
  TSharedBytes Joined() const;
  // Calls Fn(data, count) for each piece in order.
  template <class F> void ForEach(F&& Fn) const {
    for (const TPiece& p : FPieces) Fn(p.Block->data() + p.Offset, p.Length);
  }
  bool operator==(const TBytePieces& Other) const;

private:
  std::vector<TPiece> FPieces;
  std::size_t FSize = 0;
};
