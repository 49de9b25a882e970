#pragma once
// A stream over pieces of shared blocks (core/SharedBytes.h): writing a shared block into it
// keeps a reference, and reading pieces back out of it shares them again (TStream::WritePieces,
// ReadPieces); and the two helpers by which a picture reads and writes its bytes as a block.
// Declares TPiecesStream, ReadSharedBytes and WriteSharedBytes.
#include "core/SharedBytes.h"
#include "core/Streams.h"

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
