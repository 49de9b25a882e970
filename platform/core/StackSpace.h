#pragma once
// How much stack the current thread has left, for recursion guards: a routine that recurses on
// input (nested documents, script calls) checks it and raises EStackOverflow SStackOverflow (堆栈溢出)
// instead of running into the end of the stack.
#include "core/Exceptions.h"

#include <cstddef>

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
