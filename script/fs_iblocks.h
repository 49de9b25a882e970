#pragma once
// Memory for the objects a compile makes by the hundred and a discarded program frees again:
// statements, variables, expression nodes, designators, their items and the lists that hold
// them.
//
// While a compile runs (TfsBlockArenaScope), blocks come from the compile's arena
// (core/BlockArena.h): big chunks handed out one block after the other, none given back to the
// heap on its own. The compile counts the blocks it handed out that are still in use, and once
// the compile is over and the last of them is given back, the arena's chunks go at once:
// discarding a long program costs no heap bookkeeping per object, and its objects lie side by
// side in the order they were made. A block outliving its program keeps the arena's chunks
// until it goes too. The chunks go back to the thread's kept chunks for the next compile.
//
// Outside a compile, blocks are the thread's blocks (core/BlockPool.h): a freed block serves
// the next object of its size. Both keep what they keep by the thread's one rule, and stand
// aside under the address sanitizer.
// Declares fsTakeBlock, fsGiveBlock and TfsBlockArenaScope.
#include <cstddef>

// A block of at least Size bytes, aligned as operator new aligns.
void* fsTakeBlock(std::size_t Size);
// Gives back a block from fsTakeBlock of the same Size, in any thread (the blocks of one
// compile's arena in one thread at a time, as a program is freed).
void fsGiveBlock(void* Block, std::size_t Size) noexcept;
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
