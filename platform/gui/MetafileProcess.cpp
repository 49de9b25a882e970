#include "gui/MetafileProcess_p.h"

#include "gui/MetafileSvg.h"

#include "core/FileUtils.h"
#include "core/Sanitizer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

// Under the address sanitizer a process reserves terabytes of address space for its shadow
// memory: an address-space limit would stop it from starting, so the sanitized build bounds
// the player's time only.

namespace {

const char* const kPlayerName = "kelm-metafile-player";

using TClock = std::chrono::steady_clock;

// A descriptor closed on every path.
struct TFd {
  int Fd = -1;
  explicit TFd(int f = -1) : Fd(f) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  void Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
};

// The metafile as the player's standard input: a file in memory, so the program never waits
// for the player to read.
int InputFile(const TBytes& Data) {
  int fd = ::memfd_create("kelm-metafile", MFD_CLOEXEC);
  if (fd < 0) return -1;
  for (std::size_t done = 0; done < Data.size();) {
    const ssize_t n = ::write(fd, Data.data() + done, Data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += std::size_t(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void StartPlayer(char* const* Argv, int Input, int Output, const TMetafilePlayerProcess& How) {
  ::setpgid(0, 0);  // its own group, so that what it starts ends with it
  ::dup2(Input, 0);
  ::dup2(Output, 1);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 2);
  ::close_range(3, ~0U, 0);  // nothing of the program's reaches it
  const rlimit cpu{rlim_t(How.CpuSeconds), rlim_t(How.CpuSeconds) + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef KELM_ADDRESS_SANITIZER
  const rlimit memory{rlim_t(How.MemoryBytes), rlim_t(How.MemoryBytes)};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  const rlimit core{0, 0};
  ::setrlimit(RLIMIT_CORE, &core);
  ::execvp(Argv[0], Argv);
  ::_exit(127);
}

void Stop(pid_t Pid) {
  ::kill(-Pid, SIGKILL);
  ::kill(Pid, SIGKILL);
}

// Reads the answer until the player closes it, the clock runs out or it grows too long.
enum class TReadEnd { Closed, TimedOut, TooLong };
TReadEnd ReadAnswer(int Fd, String& Answer, Int64 Limit, TClock::time_point Deadline) {
  char buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    if (left <= 0) return TReadEnd::TimedOut;
    pollfd p{Fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? TReadEnd::TimedOut : TReadEnd::Closed;
    const ssize_t n = ::read(Fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return TReadEnd::Closed;
    if (Int64(Answer.size()) + n > Limit) return TReadEnd::TooLong;
    Answer.append(buf, std::size_t(n));
  }
}

// Waits for the player to end by the deadline; false when it has not (it is then stopped).
bool Reap(pid_t Pid, int& Status, TClock::time_point Deadline) {
  for (;;) {
    const pid_t r = ::waitpid(Pid, &Status, WNOHANG);
    if (r == Pid) return true;
    if (r < 0 && errno != EINTR) return true;  // nothing left to wait for
    if (TClock::now() >= Deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Stop(Pid);
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace

TMetafilePlayerProcess& MetafilePlayerProcess() {
  static TMetafilePlayerProcess how;
  return how;
}

String MetafilePlayerProgram() {
  const String beside = ProgramFolder() + kPlayerName;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&MetafilePlayerProgram), &info) && info.dli_fname) {
    const String built = ExtractFilePath(String(info.dli_fname)) + "../bin/" + kPlayerName;
    if (::access(built.c_str(), X_OK) == 0) return built;
  }
  return beside;
}

TMetafileSvg PlayMetafileApart(const TBytes& Data, bool Enhanced) {
  const TMetafilePlayerProcess how = MetafilePlayerProcess();
  std::vector<String> command = how.Command.empty() ? std::vector<String>{MetafilePlayerProgram()} : how.Command;
  command.push_back(Enhanced ? "emf" : "wmf");
  std::vector<char*> argv;
  for (String& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  TMetafileSvg r;
  TFd input(InputFile(Data));
  int pipeFds[2];
  if (input.Fd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    r.Error = "its player cannot be started: " + String(std::strerror(errno));
    return r;
  }
  TFd answerIn(pipeFds[0]), answerOut(pipeFds[1]);
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(how.WallMilliseconds);
  const pid_t pid = ::fork();
  if (pid < 0) {
    r.Error = "its player cannot be started: " + String(std::strerror(errno));
    return r;
  }
  if (pid == 0) StartPlayer(argv.data(), input.Fd, answerOut.Fd, how);
  answerOut.Close();
  input.Close();

  String answer;
  const TReadEnd end = ReadAnswer(answerIn.Fd, answer, how.AnswerBytes, deadline);
  if (end != TReadEnd::Closed) Stop(pid);
  int status = 0;
  const bool ended = Reap(pid, status, deadline);
  const bool cpuSpent = WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL);
  if (end == TReadEnd::TooLong) {
    r.Error = "its drawing is too large";
  } else if (end == TReadEnd::TimedOut || !ended || cpuSpent) {
    r.Error = "its player did not finish in the time allowed";
  } else if (WIFSIGNALED(status)) {
    r.Error = "its player stopped on signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && answer.empty()) {
    r.Error = "its player cannot be started (" + command.front() + ")";
  } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || !AcceptMetafileAnswer(answer, r) ||
             (r.Error.empty() && r.Svg.empty())) {
    r = TMetafileSvg{};
    r.Error = "its player gave no drawing";
  }
  return r;
}
