// The per-thread cache of freed object blocks.
#include "script/fs_iblocks.h"

#include "core/Sanitizer.h"

#include <cstdint>
#include <new>

namespace {

#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

// A class holds the sizes the heap serves from one size of its own blocks: a size plus the
// heap's word of bookkeeping, rounded up to 16 bytes. A block taken from the heap for a class
// is asked for with the class's largest size, which the heap serves from the very block it
// would give the object's own size: objects lie where they would lie without this cache (the
// running program's hot objects among them, whose places the integer loop's speed depends on),
// and any object of the class can take the block later. Larger objects go to the heap.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kHeader = sizeof(void*);
constexpr std::size_t kClasses = 32;  // blocks up to 512 bytes
constexpr std::size_t kKeptBytes = 1 << 20;  // per thread

std::size_t ClassOf(std::size_t Size) { return (Size + kHeader + kGranule - 1) / kGranule; }
std::size_t ClassSize(std::size_t Class) { return Class * kGranule - kHeader; }

// Linked through the blocks' first words: plain data, usable while other thread-local objects
// are torn down; the keeper below frees the blocks when the thread ends, and from then on
// blocks go straight back to the heap.
struct TKeptBlocks {
  void* Head[kClasses + 1];
  std::size_t Bytes;
  bool Closed;
};
#if defined(__GNUC__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local TKeptBlocks kept{};

struct TKeptBlocksKeeper {
  ~TKeptBlocksKeeper() {
    kept.Closed = true;
    for (void*& head : kept.Head)
      while (void* block = head) {
        head = *static_cast<void**>(block);
        ::operator delete(block);
      }
    kept.Bytes = 0;
  }
};
thread_local TKeptBlocksKeeper keeper;

}  // namespace

void* fsTakeBlock(std::size_t Size) {
  const std::size_t c = ClassOf(Size);
  if (kKeepBlocks && c <= kClasses)
    if (void* block = kept.Head[c]) {
      void* next = *static_cast<void**>(block);
      kept.Head[c] = next;
      // The next block of the class is read when the next object of its size is made: a
      // long program's kept blocks are cold by then, and each would wait on the one before.
      __builtin_prefetch(next);
      kept.Bytes -= c * kGranule;
      return block;
    }
  return ::operator new(c <= kClasses ? ClassSize(c) : Size);
}

void fsGiveBlock(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  // A discarded program is freed about in the order it was made, and its objects were made
  // side by side: a long program's are cold by then, so the ones a little further on are asked
  // for ahead.
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(Block) + 1024;
  __builtin_prefetch(reinterpret_cast<const void*>(ahead));
  __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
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

std::size_t fsKeptBlocks() {
  std::size_t n = 0;
  for (void* block : kept.Head)
    for (; block; block = *static_cast<void**>(block)) ++n;
  return n;
}
