#pragma once
// Bytes kept once and shared by whoever holds them: a picture's data is held by the picture, by
// every copy of it, by a report's saved copy and by the prepared pages it is printed on, and
// none of them copies it. A block never changes once shared.
//
// TBytePieces is a run of bytes made of pieces of such blocks, in order: the binary value of a
// stored property is a few bytes of its own (a name, a length) followed by a picture's block.
// TPiecesStream is a stream over pieces: writing a shared block into it keeps a reference,
// and reading pieces back out of it shares them again (TStream::WritePieces, ReadPieces).
// Declares TSharedBytes, TBytePieces and TPiecesStream.
#include "core/Streams.h"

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

// A stream over pieces. Bytes written go into a block of the stream's own; a shared block
// written through WritePieces is kept by reference. Writing before the end copies the run into
// one block of its own first (no writer of binary values does that).
class TPiecesStream : public TStream {
  KELM_CLASS(TPiecesStream, TStream)
public:
  TPiecesStream() = default;
  explicit TPiecesStream(TBytePieces Pieces);

  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  using TStream::Seek;
  Int64 Size() const override;
  void SetSize(Int64 NewSize) override;
  void WritePieces(const TBytePieces& Pieces) override;
  bool ReadPieces(Int64 Count, TBytePieces& Out) override;

  // What was written, the stream's own bytes included.
  const TBytePieces& Pieces();

private:
  // The bytes being written go into the block of the stream's own; made a piece when a shared
  // block follows or the pieces are asked for.
  void Seal();
  void Flatten();

  TBytePieces FPieces;
  TBytes FTail;  // written after FPieces, not shared yet
  Int64 FPosition = 0;
};

// The next Count bytes of Stream (all that is left for -1) as one shared block: the stream's
// own block when it holds them as one whole (a stream of pieces), else a copy read from it.
TSharedBytes ReadSharedBytes(TStream* Stream, Int64 Count = -1);
// Bytes kept in a shared block, written to Stream: a stream of pieces keeps a reference.
void WriteSharedBytes(TStream* Stream, const TSharedBytes& Bytes);
