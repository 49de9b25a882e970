// A forked child runs the work and writes its result to a pipe; the parent reads the pipe
// against a deadline and a size cap, then reaps the child. The child touches nothing of the
// parent's threads: it calls the work, writes and leaves with _exit.
#include "core/Isolated.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELM_ISOLATED_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELM_ISOLATED_ASAN 1
#endif

// A sanitizer's (or a fuzzer's) handler of a finding must not run in the child: the child's
// failure is the parent's answer, not a finding of the parent's.
extern "C" void __sanitizer_set_death_callback(void (*Callback)()) __attribute__((weak));

namespace {

void LimitChild(const TIsolationLimits& Limits) {
  const rlimit cpu{rlim_t(Limits.CpuSeconds), rlim_t(Limits.CpuSeconds)};
  setrlimit(RLIMIT_CPU, &cpu);
#ifndef KELM_ISOLATED_ASAN
  // The address sanitizer reserves terabytes of address space for itself.
  const rlimit memory{rlim_t(Limits.MaxMemory), rlim_t(Limits.MaxMemory)};
  setrlimit(RLIMIT_AS, &memory);
#endif
  const rlimit core{0, 0};
  setrlimit(RLIMIT_CORE, &core);
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGXCPU, SIGPIPE, SIGTERM, SIGALRM})
    std::signal(sig, SIG_DFL);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    close(quiet);
  }
}

bool WriteAll(int Fd, const std::string& Bytes) {
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

[[noreturn]] void RunChild(const std::function<std::string()>& Work, const TIsolationLimits& Limits, int Fd) {
  LimitChild(Limits);
  int code = 1;
  try {
    code = WriteAll(Fd, Work()) ? 0 : 1;
  } catch (...) {
  }
  _exit(code);
}

// Everything the child writes until it closes the pipe; false past the deadline or the cap.
bool ReadAllOf(int Fd, const TIsolationLimits& Limits, std::string& Out) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(Limits.WallMilliseconds);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{Fd, POLLIN, 0};
    const int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(Fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (Out.size() + std::size_t(n) > Limits.MaxOutput) return false;
    Out.append(buffer, std::size_t(n));
  }
}

}  // namespace

std::optional<std::string> RunIsolated(const std::function<std::string()>& Work, const TIsolationLimits& Limits) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(Work, Limits, fds[1]);
  }
  close(fds[1]);
  std::string out;
  const bool read = ReadAllOf(fds[0], Limits, out);
  close(fds[0]);
  if (!read) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}
