#include "core/BlockPool.h"

#include "core/Sanitizer.h"
#include "core/ThreadData.h"

#include <new>

namespace blockpool {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kLargest / kGrain;

struct TFreeBlock {
  TFreeBlock* Next;
};

// Trivially destructible, so a block given back while the thread's objects of static or
// thread storage are destroyed (after TOwner below has emptied the lists) still finds them.
struct TLists {
  TFreeBlock* Head[kClasses];
  std::size_t Bytes;
  bool Ended;  // the thread is ending: blocks go straight back to the general allocator
};
KELM_FIXED_TLS thread_local TLists tLists{};

std::size_t ClassOf(std::size_t Size) { return (Size + kGrain - 1) / kGrain - 1; }

// Frees the thread's blocks when it ends.
struct TOwner {
  ~TOwner() {
    for (TFreeBlock*& head : tLists.Head)
      while (TFreeBlock* b = head) {
        head = b->Next;
        ::operator delete(b);
      }
    tLists.Bytes = 0;
    tLists.Ended = true;
  }
};
thread_local TOwner tOwner;

}  // namespace

// Under the address sanitizer every block goes back to the allocator, so that a use after free
// is seen.
#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

void* Take(std::size_t Size) {
  if (!kPooling || Size == 0 || Size > kLargest) return ::operator new(Size);
  const std::size_t c = ClassOf(Size);
  if (TFreeBlock* b = tLists.Head[c]) {
    tLists.Head[c] = b->Next;
    tLists.Bytes -= (c + 1) * kGrain;
    return b;
  }
  // The block has its class's whole size, whichever list it goes on later.
  return ::operator new((c + 1) * kGrain);
}

void Give(void* P, std::size_t Size) noexcept {
  if (!P) return;
  if (!kPooling || Size == 0 || Size > kLargest) return ::operator delete(P);
  const std::size_t c = ClassOf(Size), bytes = (c + 1) * kGrain;
  if (tLists.Ended || tLists.Bytes + bytes > kKeptBytes) return ::operator delete(P);
  // The owner is made once the thread keeps a block: its lists are freed when it ends.
  if (tLists.Bytes == 0) (void)&tOwner;
  auto* b = static_cast<TFreeBlock*>(P);
  b->Next = tLists.Head[c];
  tLists.Head[c] = b;
  tLists.Bytes += bytes;
}

std::size_t KeptBytes() noexcept { return tLists.Bytes; }

}  // namespace blockpool
