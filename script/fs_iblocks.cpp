// The compile arenas, and the routing of every block to its arena or the thread's blocks.
#include "script/fs_iblocks.h"

#include "core/BlockArena.h"
#include "core/BlockPool.h"
#include "core/Sanitizer.h"
#include "core/ThreadData.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kArenas = false;
#else
constexpr bool kArenas = true;
#endif

// Every block carries, in the word after its object, the arena it came from (nullptr for one
// of the thread's blocks): giving a block back reads it there, whichever thread made the block
// and whatever compile was running then.
constexpr std::size_t kTrailer = sizeof(void*);
std::size_t TrailerAt(std::size_t Size) { return (Size + kTrailer - 1) & ~(kTrailer - 1); }
std::size_t WithTrailer(std::size_t Size) { return TrailerAt(Size) + kTrailer; }

struct TArena;
TArena*& TrailerOf(void* Block, std::size_t Size) {
  return *reinterpret_cast<TArena**>(static_cast<char*>(Block) + TrailerAt(Size));
}

// Blocks given back while the compile runs (a builder's temporary objects, a list's elements
// before it grew) serve the next blocks of their size, up to this size, linked through their
// first words: the arena holds what the program keeps, not everything the compile made.
constexpr std::size_t kReusedSizes = 64;  // blocks and trailers up to 1 KiB, by 16 bytes

// The first chunk holds a short program, later ones double up to the last size. Blocks larger
// than the largest arena block (a long list's elements) go to the thread's blocks or the heap:
// an arena would waste the rest of a chunk on them.
constexpr std::size_t kFirstChunk = 32 * 1024;
// The last size is the front end's (TfsXMLArena): the chunks of the intermediate program
// that the builder is done with serve the program it builds.
constexpr std::size_t kLastChunk = 512 * 1024;
constexpr std::size_t kLargestArenaBlock = 8 * 1024;

// A compile's arena and what the compile knows of its blocks.
struct TArena {
  TBlockArena Blocks{kFirstChunk, kLastChunk};
  std::size_t Live = 0;  // blocks handed out and not given back
  bool Open = true;      // its compile still runs
  void* Given[kReusedSizes + 1] = {};
};

// Arenas made and not yet released, in every thread.
std::atomic<std::size_t> liveArenas{0};

// The running compile's arena, made at its first block, and whether one is wanted. Plain data
// at a fixed place: nothing to free when the thread ends (a scope clears it as it closes).
struct TCompileArena {
  TArena* Arena;
  bool Wanted;
};
KELM_FIXED_TLS thread_local TCompileArena tCompile{};

TArena* NewArena() {
  auto* arena = ::new (blockpool::Take(sizeof(TArena))) TArena;
  liveArenas.fetch_add(1, std::memory_order_relaxed);
  return arena;
}

// The arena's chunks go, then the arena.
void ReleaseArena(TArena* A) {
  liveArenas.fetch_sub(1, std::memory_order_relaxed);
  A->~TArena();
  blockpool::Give(A, sizeof(TArena));
}

std::size_t ArenaSize(std::size_t Size) { return (WithTrailer(Size) + 15) / 16; }

void* TakeInNewChunk(TArena* A, std::size_t Size);

// A compile's objects are cut one after another from memory this thread has not touched
// lately: the line this far on is asked for, to be written, as each block is cut, so that the
// objects made later do not each wait on their memory (an address past the chunk's end is only
// a hint that comes to nothing).
constexpr std::size_t kWriteAhead = 1024;

void* ArenaTake(TArena* A, std::size_t Size) {
  const std::size_t units = ArenaSize(Size);
  void* block;
  if (units <= kReusedSizes && (block = A->Given[units])) A->Given[units] = *static_cast<void**>(block);
  // A new chunk is taken in a call of its own: the common case then needs no frame.
  else if ((block = A->Blocks.TakeHere(units * 16))) __builtin_prefetch(static_cast<const char*>(block) + kWriteAhead, 1);
  else return TakeInNewChunk(A, Size);
  TrailerOf(block, Size) = A;
  ++A->Live;
  return block;
}

[[gnu::noinline]] void* TakeInNewChunk(TArena* A, std::size_t Size) {
  void* block = A->Blocks.Take(ArenaSize(Size) * 16);
  TrailerOf(block, Size) = A;
  ++A->Live;
  return block;
}

void ArenaGive(TArena* A, void* Block, std::size_t Size) {
  --A->Live;
  if (A->Open) {
    if (const std::size_t units = ArenaSize(Size); units <= kReusedSizes) {
      *static_cast<void**>(Block) = A->Given[units];
      A->Given[units] = Block;
    }
  } else if (A->Live == 0) {
    ReleaseArena(A);
  }
}

// fsTakeBlock past its common case: the compile's first block, or no compile.
[[gnu::noinline]] void* TakeBlockSlowly(std::size_t Size) {
  if (tCompile.Wanted && Size <= kLargestArenaBlock) {
    if (!tCompile.Arena) tCompile.Arena = NewArena();
    return ArenaTake(tCompile.Arena, Size);
  }
  void* block = blockpool::Take(WithTrailer(Size));
  TrailerOf(block, Size) = nullptr;
  return block;
}

}  // namespace

void* fsTakeBlock(std::size_t Size) {
  // The common case without a frame for the rest: the running compile's arena (there only
  // while one is wanted) hands the block out.
  if (TArena* a = tCompile.Arena; a && Size <= kLargestArenaBlock) return ArenaTake(a, Size);
  return TakeBlockSlowly(Size);
}

void fsGiveBlock(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  // A discarded program is freed about in the order it was made, and its objects were made
  // side by side: a long program's are cold by then, so the ones a little further on are asked
  // for ahead.
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(Block) + 1024;
  __builtin_prefetch(reinterpret_cast<const void*>(ahead));
  __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
  if (TArena* arena = TrailerOf(Block, Size)) ArenaGive(arena, Block, Size);
  else blockpool::Give(Block, WithTrailer(Size));
}

std::size_t fsLiveArenas() { return liveArenas.load(std::memory_order_relaxed); }

const void* fsArenaMark() { return tCompile.Arena ? tCompile.Arena->Blocks.Mark() : nullptr; }

void fsPrefetchSpan(const void* From, const void* To) {
  constexpr std::ptrdiff_t kLongest = 256 * 1024;
  const char* from = static_cast<const char*>(From);
  const char* to = static_cast<const char*>(To);
  if (!from || !to || to <= from || to - from > kLongest) return;
  for (; from < to; from += 64) __builtin_prefetch(from);
}

TfsBlockArenaScope::TfsBlockArenaScope() : FPrevious(tCompile.Arena), FPreviousWanted(tCompile.Wanted) {
  tCompile.Arena = nullptr;
  tCompile.Wanted = kArenas;
}

TfsBlockArenaScope::~TfsBlockArenaScope() {
  if (TArena* arena = tCompile.Arena) {
    arena->Open = false;
    if (arena->Live == 0) ReleaseArena(arena);
  }
  tCompile.Arena = static_cast<TArena*>(FPrevious);
  tCompile.Wanted = FPreviousWanted;
}
