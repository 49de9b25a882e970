// The thread's stack bounds come from pthread_getattr_np once per thread, its size cut to
// kStackBudget; the stack grows downwards on every platform the program runs on.
#include "core/StackSpace.h"

#include <algorithm>

#include <pthread.h>
#include "core/ThreadData.h"
#include "core/UserTexts.h"


namespace {

const char* StackLow() {
  // Asked by every recursion guard, the compiler's matcher many thousand times a compile.
  KELM_FIXED_TLS thread_local const char* low = [] {
    pthread_attr_t attr;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &addr, &size);
      pthread_attr_destroy(&attr);
    }
    if (!addr) return static_cast<const char*>(nullptr);
    // The stack grows down from addr + size.
    return static_cast<const char*>(addr) + (size - std::min(size, kStackBudget));
  }();
  return low;
}

}  // namespace

std::size_t StackSpaceLeft() {
  char here = 0;
  const char* low = StackLow();
  const char* pos = &here;
  if (!low) return static_cast<std::size_t>(-1);  // bounds unknown: never refuse
  if (pos <= low) return 0;
  return static_cast<std::size_t>(pos - low);
}

void CheckStackSpace(std::size_t Reserve) {
  if (StackSpaceLeft() < Reserve) throw EStackOverflow(SStackOverflow);
}

TStackFloor::TStackFloor(std::size_t Reserve) {
  const char* low = StackLow();
  const auto floor = reinterpret_cast<std::uintptr_t>(low);
  FFloor = low && floor + Reserve > floor ? floor + Reserve : 0;
}

void TStackFloor::Overflow() { throw EStackOverflow(SStackOverflow); }
