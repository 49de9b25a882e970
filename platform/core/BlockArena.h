#pragma once
// TBlockArena: memory for objects made one after another and freed together (a compile's
// statements and expressions, the hundreds of thousands of elements of a long program's
// front-end tree). Blocks are cut from big chunks one after the other, so objects made in turn
// lie side by side, and none goes back on its own: the chunks go when the arena ends, at no
// cost per object, or, for objects done with in the order they were made, the older chunks go
// as soon as the caller says their objects are done with (ReleaseBefore). The first chunk
// holds a short run of objects; each later one is twice the one before, up to the last size.
//
// Chunks come from the thread's kept chunks (core/BlockPool.h) and go back there, so the next
// arena of the thread takes them again rather than asking the system for fresh pages; an
// arena may end on another thread than the one that made it. Under the address sanitizer
// every block is an allocation of its own, freed when the arena ends, so that a use after the
// end is seen.
#include <cstddef>

class TBlockArena {
public:
  // Blocks are cut at multiples of this; the first block of a chunk is aligned to
  // blockpool::kChunkAlignment.
  static constexpr std::size_t kGrain = 16;

  // Chunks grow from FirstChunk bytes to LastChunk bytes (each a power of two times the first).
  TBlockArena(std::size_t FirstChunk, std::size_t LastChunk) noexcept : FFirstChunk(FirstChunk), FLastChunk(LastChunk) {}
  ~TBlockArena() { Release(); }
  TBlockArena(const TBlockArena&) = delete;
  TBlockArena& operator=(const TBlockArena&) = delete;

  // A block of Bytes, a multiple of kGrain no larger than the last chunk's room for blocks.
  void* Take(std::size_t Bytes) {
    if (void* block = TakeHere(Bytes)) return block;
    return TakeInNewChunk(Bytes);
  }
  // Take in the newest chunk, or nullptr when it has no room left: for a caller that handles a
  // new chunk in a call of its own, so that its common case needs no frame.
  void* TakeHere(std::size_t Bytes) {
    if (static_cast<std::size_t>(FEnd - FNext) < Bytes) return nullptr;
    void* block = FNext;
    FNext += Bytes;
    return block;
  }
  // Where the next block is cut (nullptr before the first): the blocks taken between two marks
  // lie between them, unless the arena moved to a new chunk meanwhile.
  const void* Mark() const noexcept { return FNext; }
  // Chunks the arena holds.
  std::size_t ChunkCount() const noexcept { return FChunkCount; }
  // Every block goes at once; the arena is empty and may be used again.
  void Release() noexcept;
  // The chunks taken before the one that holds Block go now, their blocks with them: for
  // objects made one after another and done with in the order they were made (a long
  // program's front-end tree, read once by its builder from the first routine to the last), so
  // that what is done with serves the thread's next chunks while the arena goes on. Nothing
  // goes when no chunk of the arena holds Block. Later chunks keep their sizes.
  void ReleaseBefore(const void* Block) noexcept;

private:
  void* TakeInNewChunk(std::size_t Bytes);
  // Puts a chunk just taken at the newest end of the list.
  void Link(void* Head, std::size_t Bytes) noexcept;

  char* FNext = nullptr;
  char* FEnd = nullptr;
  // The newest first, linked through their heads (which link the newer ones too, and whose
  // newest keeps the oldest and the count made, so that the arena stays as small as it was:
  // compiles hold one on the stack).
  void* FChunks = nullptr;
  std::size_t FChunkCount = 0;
  std::size_t FFirstChunk, FLastChunk;
};
