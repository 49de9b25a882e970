#pragma once
// Memory for the objects a compile makes by the hundred and a discarded program frees again:
// statements, variables, expression nodes, designators, their items and the lists that hold
// them.
//
// While a compile runs (TfsBlockArenaScope), blocks come from the compile's arena: big chunks
// handed out one block after the other, none given back to the heap on its own. The arena
// counts the blocks it handed out that are still in use, and once the compile is over and the
// last of them is given back, its chunks go at once: discarding a long program costs no heap
// bookkeeping per object, and its objects lie side by side in the order they were made. A
// block outliving its program keeps the arena's chunks until it goes too. Ended arenas' chunks
// are kept, per thread and up to a bound, for the next compile.
//
// Outside a compile, freed blocks are kept per thread, by size, and handed out to the next
// object of that size, instead of going through the heap each time: the heap keeps only a few
// freed blocks of each size close at hand. A bound keeps an idle thread from holding much; the
// blocks are freed when the thread ends. Under the address sanitizer every block goes to the
// heap and back, so that a use after free is still caught.
// Declares fsTakeBlock, fsGiveBlock, TfsBlockArenaScope and TfsBlockAllocator.
#include <cstddef>

// A block of at least Size bytes, aligned as operator new aligns.
void* fsTakeBlock(std::size_t Size);
// Gives back a block from fsTakeBlock of the same Size, in any thread (the blocks of one
// compile's arena in one thread at a time, as a program is freed).
void fsGiveBlock(void* Block, std::size_t Size) noexcept;
// Blocks this thread keeps for reuse.
std::size_t fsKeptBlocks();
// Bytes of arena chunks this thread keeps for the next compile.
std::size_t fsKeptArenaBytes();
// Arenas, of every thread, whose chunks have not gone yet: a compile's arena goes when its
// compile is over and the last of its blocks is given back.
std::size_t fsLiveArenas();

// Where the running compile's arena hands out its next block (nullptr outside a compile): the
// blocks taken between two marks lie between them, unless the arena moved to a new chunk
// meanwhile or reused a block given back.
const void* fsArenaMark();
// Asks for the memory between two marks ahead of a walk over it: objects made one after the
// other and freed together come into the cache in one stream instead of one by one. Nothing
// for marks of different chunks or a span too long to stay in the cache.
void fsPrefetchSpan(const void* From, const void* To);

// Blocks this thread takes while the scope lasts come from an arena of their own, made at the
// first block; scopes nest, the inner one's blocks apart from the outer one's.
class TfsBlockArenaScope {
public:
  TfsBlockArenaScope();
  ~TfsBlockArenaScope();
  TfsBlockArenaScope(const TfsBlockArenaScope&) = delete;
  TfsBlockArenaScope& operator=(const TfsBlockArenaScope&) = delete;

private:
  void* FPrevious;
  bool FPreviousWanted;
};

// For the lists of those objects: their elements' memory is taken and given back the same way.
template <class T> struct TfsBlockAllocator {
  using value_type = T;
  TfsBlockAllocator() = default;
  template <class U> TfsBlockAllocator(const TfsBlockAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(std::size_t N) { return static_cast<T*>(fsTakeBlock(N * sizeof(T))); }
  void deallocate(T* P, std::size_t N) noexcept { fsGiveBlock(P, N * sizeof(T)); }
  template <class U> bool operator==(const TfsBlockAllocator<U>&) const noexcept { return true; }
  template <class U> bool operator!=(const TfsBlockAllocator<U>&) const noexcept { return false; }
};
