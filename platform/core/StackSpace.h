#pragma once
// How much stack the current thread has left, for recursion guards: a routine that recurses on
// input (nested documents, script calls) checks it and raises EStackOverflow SStackOverflow (堆栈溢出)
// instead of running into the end of the stack. TStackFloor is the same check for a recursion
// that asks often: the thread's bounds read once.
#include "core/Exceptions.h"

#include <cstddef>
#include <cstdint>

KELM_EXCEPTION(EStackOverflow, Exception);

// The most stack a thread is taken to have, from its top, whatever its limit says. Under an
// unlimited limit (`ulimit -s unlimited`) the main thread's stack is reported as the whole gap
// below it, tens of terabytes: a runaway recursion would take all the memory there is before
// any guard saw the end come. A thread whose stack is smaller keeps its own size.
constexpr std::size_t kStackBudget = std::size_t{64} << 20;

// Bytes between the current stack position and the end of this thread's stack (its bottom,
// or kStackBudget below its top when that comes first).
std::size_t StackSpaceLeft();
// Raises EStackOverflow when fewer than Reserve bytes are left.
void CheckStackSpace(std::size_t Reserve = 64 * 1024);

// CheckStackSpace with the thread's bounds read once: a recursion that checks every few levels
// (a compile matching a long program checks tens of thousands of times) compares where its
// frame lies with a floor instead of asking for the thread's bounds each time. Made and used
// on one thread; it answers as CheckStackSpace(Reserve) would.
class TStackFloor {
public:
  explicit TStackFloor(std::size_t Reserve = 64 * 1024);
  // Raises EStackOverflow when fewer than Reserve bytes are left below the caller's frame.
  void Check() const {
    if (StackPointer() < FFloor) [[unlikely]] Overflow();
  }

private:
  // Read from the register, so that the check takes no room in the caller's frame (an
  // address taken of a local, or of the frame, would).
  static std::uintptr_t StackPointer() {
    std::uintptr_t sp;
#if defined(__x86_64__)
    asm("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
    asm("mov %0, sp" : "=r"(sp));
#else
    sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
    return sp;
  }
  [[noreturn]] static void Overflow();
  std::uintptr_t FFloor;  // 0 when the bounds are unknown: never refused
};
