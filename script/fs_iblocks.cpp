// The per-thread cache of freed object blocks, and the compile arenas.
#include "script/fs_iblocks.h"

#include "core/Sanitizer.h"
#include "core/ThreadData.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

// Every block carries, in the word after its object, the arena it came from (nullptr for a
// block of the heap): giving a block back reads it there, whichever thread made the block and
// whatever compile was running then.
constexpr std::size_t kTrailer = sizeof(void*);
std::size_t TrailerAt(std::size_t Size) { return (Size + kTrailer - 1) & ~(kTrailer - 1); }

struct TArena;
TArena*& TrailerOf(void* Block, std::size_t Size) {
  return *reinterpret_cast<TArena**>(static_cast<char*>(Block) + TrailerAt(Size));
}

// A class holds the sizes the heap serves from one size of its own blocks: a size plus the
// heap's word of bookkeeping, rounded up to 16 bytes. A block taken from the heap for a class
// is asked for with the class's largest size, which the heap serves from the very block it
// would give the object's own size, and any object of the class can take the block later.
// Larger objects go to the heap.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kHeader = sizeof(void*);
constexpr std::size_t kClasses = 33;  // blocks up to 512 bytes and their trailer
constexpr std::size_t kKeptBytes = 1 << 20;  // per thread

std::size_t ClassOf(std::size_t Size) { return (TrailerAt(Size) + kTrailer + kHeader + kGranule - 1) / kGranule; }
std::size_t ClassSize(std::size_t Class) { return Class * kGranule - kHeader; }

// ---- arenas

// A chunk starts with its link; the first chunk of an arena holds the arena after it.
struct alignas(16) TChunk {
  TChunk* Next;
  std::size_t Bytes;
};

// Blocks given back while the compile runs (a builder's temporary objects, a list's elements
// before it grew) serve the next blocks of their size, up to this size, linked through their
// first words: the arena holds what the program keeps, not everything the compile made.
constexpr std::size_t kReusedSizes = 64;  // blocks and trailers up to 1 KiB, by 16 bytes

struct TArena {
  char* Next;
  char* End;
  TChunk* Chunks;  // the newest first
  std::size_t ChunkCount;
  std::size_t Live;  // blocks handed out and not given back
  bool Open;         // its compile still runs
  void* Given[kReusedSizes + 1];
};

// The first chunk holds a short program, later ones double up to the last size. Blocks larger
// than the largest arena block (a long list's elements) go to the heap: an arena would waste
// the rest of a chunk on them.
constexpr std::size_t kFirstChunk = 32 * 1024;
constexpr std::size_t kLastChunk = 1024 * 1024;
constexpr std::size_t kLargestArenaBlock = 8 * 1024;
// Chunks kept per thread for the next compile: about a program of 10,000 lines. Handing a long
// program's chunks back to the heap would let it return them to the system, and the next
// compile would take a page fault for every page it touches again.
constexpr std::size_t kKeptChunkBytes = 48 * 1024 * 1024;

// Arenas made and not yet released, in every thread.
std::atomic<std::size_t> liveArenas{0};

// Linked through the blocks' and chunks' first words: plain data, usable while other
// thread-local objects are torn down; the keeper below frees them when the thread ends, and
// from then on blocks and chunks go straight back to the heap.
struct TKeptBlocks {
  void* Head[kClasses + 1];
  std::size_t Bytes;
  bool Closed;
  TChunk* Chunks;
  std::size_t ChunkBytes;
  // The arena of the running compile, made at its first block; whether one is wanted.
  TArena* Arena;
  bool ArenaWanted;
};
KELM_FIXED_TLS thread_local TKeptBlocks kept{};

struct TKeptBlocksKeeper {
  ~TKeptBlocksKeeper() {
    kept.Closed = true;
    for (void*& head : kept.Head)
      while (void* block = head) {
        head = *static_cast<void**>(block);
        ::operator delete(block);
      }
    kept.Bytes = 0;
    while (TChunk* chunk = kept.Chunks) {
      kept.Chunks = chunk->Next;
      ::operator delete(chunk);
    }
    kept.ChunkBytes = 0;
  }
};
thread_local TKeptBlocksKeeper keeper;

// A chunk of at least Bytes: a kept one when there is one.
TChunk* TakeChunk(std::size_t Bytes) {
  if (TChunk* chunk = kept.Chunks; chunk && chunk->Bytes >= Bytes) {
    kept.Chunks = chunk->Next;
    kept.ChunkBytes -= chunk->Bytes;
    return chunk;
  }
  return ::new (::operator new(Bytes)) TChunk{nullptr, Bytes};
}

void KeepChunk(TChunk* Chunk) {
  if (!kept.Closed && kept.ChunkBytes + Chunk->Bytes <= kKeptChunkBytes) {
    if (!kept.Chunks && kept.Bytes == 0) (void)&keeper;  // the keeper exists once chunks are kept
    Chunk->Next = kept.Chunks;
    kept.Chunks = Chunk;
    kept.ChunkBytes += Chunk->Bytes;
    return;
  }
  ::operator delete(Chunk);
}

TArena* NewArena() {
  TChunk* chunk = TakeChunk(kFirstChunk);
  chunk->Next = nullptr;
  char* start = reinterpret_cast<char*>(chunk) + sizeof(TChunk);
  auto* arena = ::new (start) TArena{start + ((sizeof(TArena) + 15) & ~std::size_t{15}),
                                     reinterpret_cast<char*>(chunk) + chunk->Bytes, chunk, 1, 0, true, {}};
  liveArenas.fetch_add(1, std::memory_order_relaxed);
  return arena;
}

void GrowArena(TArena* A) {
  const std::size_t shift = A->ChunkCount < 5 ? A->ChunkCount : 5;
  const std::size_t bytes = kFirstChunk << shift;
  static_assert((kFirstChunk << 5) == kLastChunk);
  TChunk* chunk = TakeChunk(bytes);
  chunk->Next = A->Chunks;
  A->Chunks = chunk;
  ++A->ChunkCount;
  A->Next = reinterpret_cast<char*>(chunk) + sizeof(TChunk);
  A->End = reinterpret_cast<char*>(chunk) + chunk->Bytes;
}

// The arena's chunks go, its own first.
void ReleaseArena(TArena* A) {
  liveArenas.fetch_sub(1, std::memory_order_relaxed);
  TChunk* chunk = A->Chunks;
  while (chunk) {
    TChunk* next = chunk->Next;
    KeepChunk(chunk);
    chunk = next;
  }
}

std::size_t ArenaSize(std::size_t Size) { return (TrailerAt(Size) + kTrailer + 15) / 16; }

void* TakeFromNewChunk(TArena* A, std::size_t Size);

void* ArenaTake(TArena* A, std::size_t Size) {
  const std::size_t units = ArenaSize(Size);
  void* block;
  if (units <= kReusedSizes && (block = A->Given[units])) {
    A->Given[units] = *static_cast<void**>(block);
  } else {
    // A new chunk is taken in a call of its own: the common case then needs no frame.
    if (static_cast<std::size_t>(A->End - A->Next) < units * 16) return TakeFromNewChunk(A, Size);
    block = A->Next;
    A->Next += units * 16;
  }
  TrailerOf(block, Size) = A;
  ++A->Live;
  return block;
}

// A new chunk holds the largest arena block: the block comes from it.
[[gnu::noinline]] void* TakeFromNewChunk(TArena* A, std::size_t Size) {
  GrowArena(A);
  return ArenaTake(A, Size);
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

}  // namespace

namespace {

// fsTakeBlock past its common case: the compile's first block, a new chunk, or no compile.
[[gnu::noinline]] void* TakeBlockSlowly(std::size_t Size) {
  if (kKeepBlocks && kept.ArenaWanted && Size <= kLargestArenaBlock) {
    if (!kept.Arena) kept.Arena = NewArena();
    return ArenaTake(kept.Arena, Size);
  }
  const std::size_t c = ClassOf(Size);
  void* block;
  if (kKeepBlocks && c <= kClasses && (block = kept.Head[c])) {
    void* next = *static_cast<void**>(block);
    kept.Head[c] = next;
    // The next block of the class is read when the next object of its size is made: a
    // long program's kept blocks are cold by then, and each would wait on the one before.
    __builtin_prefetch(next);
    kept.Bytes -= c * kGranule;
  } else {
    block = ::operator new(c <= kClasses ? ClassSize(c) : TrailerAt(Size) + kTrailer);
  }
  TrailerOf(block, Size) = nullptr;
  return block;
}

// fsGiveBlock of a block of no arena.
[[gnu::noinline]] void GiveHeapBlock(void* Block, std::size_t Size) noexcept {
  const std::size_t c = ClassOf(Size);
  if (kKeepBlocks && c <= kClasses && !kept.Closed && kept.Bytes + c * kGranule <= kKeptBytes) {
    if (kept.Bytes == 0) (void)&keeper;  // the keeper exists once blocks are kept
    *static_cast<void**>(Block) = kept.Head[c];
    kept.Head[c] = Block;
    kept.Bytes += c * kGranule;
    return;
  }
  ::operator delete(Block);
}

}  // namespace

void* fsTakeBlock(std::size_t Size) {
  // The common case without a frame for the rest: the running compile's arena (there only
  // while one is wanted) hands the block out.
  if (TArena* a = kept.Arena; a && Size <= kLargestArenaBlock) return ArenaTake(a, Size);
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
  else GiveHeapBlock(Block, Size);
}

std::size_t fsKeptBlocks() {
  std::size_t n = 0;
  for (void* block : kept.Head)
    for (; block; block = *static_cast<void**>(block)) ++n;
  return n;
}

std::size_t fsKeptArenaBytes() { return kept.ChunkBytes; }

std::size_t fsLiveArenas() { return liveArenas.load(std::memory_order_relaxed); }

const void* fsArenaMark() { return kept.Arena ? kept.Arena->Next : nullptr; }

void fsPrefetchSpan(const void* From, const void* To) {
  constexpr std::ptrdiff_t kLongest = 256 * 1024;
  const char* from = static_cast<const char*>(From);
  const char* to = static_cast<const char*>(To);
  if (!from || !to || to <= from || to - from > kLongest) return;
  for (; from < to; from += 64) __builtin_prefetch(from);
}

TfsBlockArenaScope::TfsBlockArenaScope() : FPrevious(kept.Arena), FPreviousWanted(kept.ArenaWanted) {
  kept.Arena = nullptr;
  kept.ArenaWanted = kKeepBlocks;
}

TfsBlockArenaScope::~TfsBlockArenaScope() {
  if (TArena* arena = kept.Arena) {
    arena->Open = false;
    if (arena->Live == 0) ReleaseArena(arena);
  }
  kept.Arena = static_cast<TArena*>(FPrevious);
  kept.ArenaWanted = FPreviousWanted;
}
