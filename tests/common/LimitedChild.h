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
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

inline bool InLimitedChild() { return std::getenv("KELM_LIMITED_CHILD") != nullptr; }

struct TLimitedRun {
  int Status = -1;     // the child's exit code, or 1000 + the signal that ended it
  std::string Output;  // what it printed, standard output and error together
};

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
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  char program[4096];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    Run.Output = "this program's file is unknown";
    return false;
  }
  program[length] = '\0';
  int fds[2];
  if (::pipe(fds) != 0) {
    Run.Output = "no pipe";
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_STACK, &unlimited);
    if (AddressSpace > 0) {
      rlimit space{AddressSpace, AddressSpace};
      ::setrlimit(RLIMIT_AS, &space);
    }
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    ::setenv("KELM_LIMITED_CHILD", "1", 1);
    ::alarm(120);  // pending across the exec
    char* argv[] = {program, const_cast<char*>(filter.c_str()), nullptr};
    ::execv(program, argv);
    ::_exit(127);
  }
  ::close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) Run.Output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Run.Status = WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
  return true;
}
