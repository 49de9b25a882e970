#pragma once
// Runs the calling test case once more, in a child process started under other limits than
// the test run's: the stack's limit unlimited (as `ulimit -s unlimited` leaves it) and the
// address space capped, so that a case shows what the program does under them and a failure
// costs a bounded amount of memory. The child is this program started anew, since the main
// thread's stack and the layout of the memory around it are settled when a program starts; it
// runs that case alone, with KELM_LIMITED_CHILD set in its environment, and the case does its
// child's part when InLimitedChild() says so.
//
//   if (InLimitedChild()) { ...what runs under the limits, with its EXPECTs...; return; }
//   TLimitedRun run;
//   if (!RunCaseUnderLimits(4ull << 30, run)) GTEST_SKIP() << run.Output;
//   EXPECT_EQ(run.Status, 0) << run.Output;
#include "CaseChild.h"

inline bool InLimitedChild() { return InCaseChild("KELM_LIMITED_CHILD"); }

using TLimitedRun = TChildRun;

// False, with the reason in Run.Output, when the stack's hard limit does not allow an
// unlimited one. AddressSpace 0 leaves the address space alone; so does a build with
// AddressSanitizer, which reserves terabytes of it. A child that has not ended after two
// minutes is ended (SIGALRM).
inline bool RunCaseUnderLimits(rlim_t AddressSpace, TLimitedRun& Run) {
  rlimit stack{};
  ::getrlimit(RLIMIT_STACK, &stack);
  if (stack.rlim_max != RLIM_INFINITY) {
    Run.Output = "the stack's hard limit is not unlimited";
    return false;
  }
#if defined(__SANITIZE_ADDRESS__)
  AddressSpace = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  AddressSpace = 0;
#endif
#endif
  return RunCaseInChild("KELM_LIMITED_CHILD", [AddressSpace] {
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_STACK, &unlimited);
    if (AddressSpace > 0) {
      rlimit space{AddressSpace, AddressSpace};
      ::setrlimit(RLIMIT_AS, &space);
    }
  }, Run);
}
