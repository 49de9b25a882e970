#pragma once
// Runs the calling test case once more, alone, in a child process: this program started anew
// with --gtest_filter naming the case and the variable Mode set in its environment, so that the
// case does its child's part when InCaseChild(Mode) says so. What a case needs a fresh process
// for: limits settled when a program starts (LimitedChild.h), or what the program does on its
// way out after main returns. Setup runs in the child before the program starts again (limits,
// more environment). The child's output, standard output and error together, is kept; a child
// that has not ended after two minutes is ended (SIGALRM).
//
//   if (InCaseChild("KELM_SOME_MODE")) { ...the child's part...; return; }
//   TChildRun run;
//   ASSERT_TRUE(RunCaseInChild("KELM_SOME_MODE", [] {}, run)) << run.Output;
//   EXPECT_EQ(run.Status, 0) << run.Output;
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

inline bool InCaseChild(const char* Mode) { return std::getenv(Mode) != nullptr; }

struct TChildRun {
  int Status = -1;     // the child's exit code, or 1000 + the signal that ended it
  std::string Output;  // what it printed, standard output and error together
};

// False, with the reason in Run.Output, when the child could not be started.
template <class FSetup> bool RunCaseInChild(const char* Mode, FSetup Setup, TChildRun& Run) {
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
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    ::setenv(Mode, "1", 1);
    Setup();
    ::alarm(120);  // pending across the exec
    char* argv[] = {program, const_cast<char*>(filter.c_str()), nullptr};
    ::execv(program, argv);
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    Run.Output = "no child process";
    return false;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) Run.Output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Run.Status = WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
  return true;
}
