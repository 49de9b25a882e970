#include "core/BlockPool.h"

#include <atomic>
#include <mutex>
#include <new>

namespace blockpool {
namespace detail {

KELM_FIXED_TLS constinit thread_local TLists tLists{};

}  // namespace detail

namespace {

using namespace detail;

constexpr std::align_val_t kChunkAlign{kChunkAlignment};

// Chunks of at least 2^k bytes are kept on list k: an arena's chunk sizes are powers of two, so
// a chunk asked for is found at once, and a small arena does not take a large arena's chunk
// while one of its own size waits.
std::size_t FloorLog2(std::size_t N) { return 8 * sizeof(std::size_t) - 1 - static_cast<std::size_t>(__builtin_clzl(N)); }
std::size_t CeilLog2(std::size_t N) { return N <= 1 ? 0 : FloorLog2(N - 1) + 1; }

// The process's reserve of chunks: those of ended threads, and those a thread gives back
// beyond its own bound, for whichever thread next lacks one. A worker that compiles a report
// and ends leaves its memory to the next worker, already paged in, instead of each new
// thread's compile taking a page fault for every page it touches. Chunks come and go a few
// dozen times per compile, so one lock serves every thread. Plain data at a fixed place:
// threads end after the program's objects of static storage are gone.
struct TReserve {
  std::mutex Lock;
  TFreeChunk* Chunks[kChunkClasses];
  std::atomic<std::size_t> Bytes;
};
constinit TReserve gReserve{};

// Keeps the chunk in the reserve; false when the reserve is full.
bool Reserve(void* Chunk, std::size_t Bytes) noexcept {
  if (!kPooling || Bytes < sizeof(TFreeChunk)) return false;
  std::lock_guard lock(gReserve.Lock);
  const std::size_t held = gReserve.Bytes.load(std::memory_order_relaxed);
  if (held + Bytes > kReservedChunkBytes) return false;
  TFreeChunk*& head = gReserve.Chunks[FloorLog2(Bytes)];
  head = ::new (Chunk) TFreeChunk{head, Bytes};
  gReserve.Bytes.store(held + Bytes, std::memory_order_relaxed);
  return true;
}

// A chunk of the reserve's smallest list that holds chunks of at least Bytes, Bytes then its
// size; nullptr when it has none.
void* FromReserve(std::size_t& Bytes) noexcept {
  if (!kPooling || gReserve.Bytes.load(std::memory_order_relaxed) == 0) return nullptr;
  std::lock_guard lock(gReserve.Lock);
  for (std::size_t k = CeilLog2(Bytes); k < kChunkClasses; ++k)
    if (TFreeChunk* c = gReserve.Chunks[k]) {
      gReserve.Chunks[k] = c->Next;
      gReserve.Bytes.store(gReserve.Bytes.load(std::memory_order_relaxed) - c->Bytes, std::memory_order_relaxed);
      Bytes = c->Bytes;
      return c;
    }
  return nullptr;
}

// Frees the thread's blocks and chunks when it ends: the one thread-exit rule of every kept
// block and chunk in the program.
struct TOwner {
  ~TOwner() {
    tLists.Ended = true;
    for (TFreeBlock*& head : tLists.Head)
      while (TFreeBlock* b = head) {
        head = b->Next;
        ::operator delete(b);
      }
    tLists.Bytes = 0;
    for (TFreeChunk*& head : tLists.Chunks)
      while (TFreeChunk* c = head) {
        head = c->Next;
        if (!Reserve(c, c->Bytes)) ::operator delete(c, kChunkAlign);
      }
    tLists.ChunkBytes = 0;
  }
};
thread_local TOwner tOwner;

// Made once the thread keeps something; false once the thread is ending.
bool Owned() {
  if (tLists.Ended) return false;
  if (!tLists.Owned) {
    (void)&tOwner;
    tLists.Owned = true;
  }
  return true;
}

}  // namespace

namespace detail {

void* TakeNew(std::size_t Size) {
  // The block has its class's whole size, whichever list it goes on later.
  if (Pooled(Size)) return ::operator new((ClassOf(Size) + 1) * kGrain);
  return ::operator new(Size);
}

void GiveBack(void* P, std::size_t Size) noexcept {
  if (!P) return;
  if (!Pooled(Size)) return ::operator delete(P);
  const std::size_t c = ClassOf(Size), bytes = (c + 1) * kGrain;
  if (tLists.Bytes + bytes > kKeptBytes || !Owned()) return ::operator delete(P);
  auto* b = static_cast<TFreeBlock*>(P);
  b->Next = tLists.Head[c];
  tLists.Head[c] = b;
  tLists.Bytes += bytes;
}

}  // namespace detail

std::size_t KeptBytes() noexcept { return tLists.Bytes; }

void* TakeChunk(std::size_t& Bytes) {
  // A kept chunk of the smallest list that holds chunks large enough.
  if (kPooling && tLists.ChunkBytes > 0)
    for (std::size_t k = CeilLog2(Bytes); k < kChunkClasses; ++k)
      if (TFreeChunk* c = tLists.Chunks[k]) {
        tLists.Chunks[k] = c->Next;
        tLists.ChunkBytes -= c->Bytes;
        Bytes = c->Bytes;
        return c;
      }
  if (void* c = FromReserve(Bytes)) return c;
  return ::operator new(Bytes, kChunkAlign);
}

void GiveChunk(void* Chunk, std::size_t Bytes) noexcept {
  if (!Chunk) return;
  if (!kPooling || Bytes < sizeof(TFreeChunk)) return ::operator delete(Chunk, kChunkAlign);
  if (tLists.ChunkBytes + Bytes > kKeptChunkBytes || !Owned()) {
    if (!Reserve(Chunk, Bytes)) ::operator delete(Chunk, kChunkAlign);
    return;
  }
  TFreeChunk*& head = tLists.Chunks[FloorLog2(Bytes)];
  head = ::new (Chunk) TFreeChunk{head, Bytes};
  tLists.ChunkBytes += Bytes;
}

std::size_t KeptChunkBytes() noexcept { return tLists.ChunkBytes; }

std::size_t ReservedChunkBytes() noexcept { return gReserve.Bytes.load(std::memory_order_relaxed); }

}  // namespace blockpool
