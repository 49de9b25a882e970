#include "gui/MetafileProcess_p.h"

#include "gui/MetafileSvg.h"

#include "core/FileUtils.h"
#include "core/Sanitizer.h"
#include "gui/player/MetafileRequest.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

// Players are started with posix_spawn: the program is large, and a fork would copy its page
// tables for every player. The bounds are set on the started player from here (prlimit) before
// it is given anything to read, so they hold from its first byte of work. Under the address
// sanitizer a process reserves terabytes of address space for its shadow memory: an
// address-space limit would stop it, so the sanitized build bounds the player's time only.

namespace {

const char* const kPlayerName = "kelm-metafile-player";

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A player is started again after this many pictures, so what its libraries keep or leak
// never adds up.
constexpr int kPicturesPerPlayer = 500;
// How often the clock and the player's processor time are looked at while it plays.
constexpr int kTickMilliseconds = 20;
// However busy the machine, a player that keeps working gets this many times its processor
// time on the clock.
constexpr int kLoadFactor = 8;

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

// The processor time a process and the children it waited for have used, in milliseconds;
// -1 when it has ended.
Int64 CpuMilliseconds(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return -1;
  std::string skip;
  for (int i = 0; i < 10; ++i) fields >> skip;  // ppid .. cmajflt
  long long ticks[4] = {};
  for (long long& t : ticks) fields >> t;
  static const long hz = ::sysconf(_SC_CLK_TCK);
  return (ticks[0] + ticks[1] + ticks[2] + ticks[3]) * 1000 / hz;
}

void SetLimit(pid_t Pid, int Resource, rlim_t Soft, rlim_t Hard) {
  const rlimit limit{Soft, Hard};
  ::prlimit(Pid, static_cast<__rlimit_resource>(Resource), &limit, nullptr);
}

// One running player: its process group and the socket it reads requests from and writes
// answers to.
struct TPlayer {
  pid_t Pid = -1;
  TFd Socket;
  std::vector<String> Command;
  int Served = 0;

  ~TPlayer() { End(); }
  // Whether it has ended by itself (it is then reaped).
  bool Ended() {
    int status = 0;
    if (Pid <= 0 || ::waitpid(Pid, &status, WNOHANG) != Pid) return Pid <= 0;
    Pid = -1;
    Socket.Close();
    return true;
  }
  // Stops the player and waits for it; Status receives how it ended.
  void End(int* Status = nullptr) {
    if (Pid <= 0) return;
    ::kill(-Pid, SIGKILL);
    ::kill(Pid, SIGKILL);
    int status = 0;
    while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (Status) *Status = status;
    Pid = -1;
    Socket.Close();
  }
  // Waits up to Wait for a player that closed its answers to end, then stops it.
  int Reap(milliseconds Wait, bool& Ended) {
    const TClock::time_point deadline = TClock::now() + Wait;
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(Pid, &status, WNOHANG);
      if (r == Pid || (r < 0 && errno != EINTR)) {
        Ended = true;
        Pid = -1;
        Socket.Close();
        return status;
      }
      if (TClock::now() >= deadline) break;
      std::this_thread::sleep_for(milliseconds(2));
    }
    Ended = false;
    End(&status);
    return status;
  }
};

// Starts a player; null with Error set when it cannot be.
std::unique_ptr<TPlayer> Start(const std::vector<String>& Command, const TMetafilePlayerProcess& How, String& Error) {
  std::vector<String> command = Command;
  std::vector<char*> argv;
  for (String& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    Error = "its player cannot be started: " + String(std::strerror(errno));
    return nullptr;
  }
  auto player = std::make_unique<TPlayer>();
  player->Socket.Fd = pair[0];
  TFd theirs(pair[1]);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, theirs.Fd, 0);
  ::posix_spawn_file_actions_adddup2(&actions, theirs.Fd, 1);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing of the program's reaches it
  ::posix_spawnattr_init(&attr);
  // Its own group, so that what it starts ends with it; the program's blocked signals and
  // ignored ones are not its.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  ::posix_spawnattr_setpgroup(&attr, 0);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  const int failed = ::posix_spawnp(&player->Pid, argv[0], &actions, &attr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (failed) {
    player->Pid = -1;
    Error = "its player cannot be started (" + Command.front() + ")";
    return nullptr;
  }
#ifndef KELM_ADDRESS_SANITIZER
  SetLimit(player->Pid, RLIMIT_AS, rlim_t(How.MemoryBytes), rlim_t(How.MemoryBytes));
#endif
  SetLimit(player->Pid, RLIMIT_CORE, 0, 0);
  player->Command = Command;
  return player;
}

// The players not playing now, kept for the next pictures.
class TIdlePlayers {
public:
  // One for Command, if one is kept; those of other commands, and those that have ended, go.
  std::unique_ptr<TPlayer> Take(const std::vector<String>& Command) {
    std::lock_guard lock(FMutex);
    while (!FIdle.empty()) {
      std::unique_ptr<TPlayer> p = std::move(FIdle.back());
      FIdle.pop_back();
      if (p->Command == Command && !p->Ended()) return p;
    }
    return nullptr;
  }
  void Keep(std::unique_ptr<TPlayer> Player) {
    std::lock_guard lock(FMutex);
    FIdle.push_back(std::move(Player));
  }
  void Stop() {
    std::vector<std::unique_ptr<TPlayer>> idle;
    {
      std::lock_guard lock(FMutex);
      idle.swap(FIdle);
    }
    // A player whose requests end ends by itself; one that does not is stopped.
    for (auto& p : idle) ::shutdown(p->Socket.Fd, SHUT_WR);
    for (auto& p : idle) {
      bool ended = false;
      p->Reap(milliseconds(200), ended);
    }
  }
  std::vector<int> Pids() {
    std::lock_guard lock(FMutex);
    std::vector<int> out;
    for (auto& p : FIdle) out.push_back(p->Pid);
    return out;
  }

private:
  std::mutex FMutex;
  std::vector<std::unique_ptr<TPlayer>> FIdle;
};

// Never ended: the threads that play pictures may still use it while the program ends, and
// the players it keeps end by themselves once the program's end closes their requests.
TIdlePlayers& IdlePlayers() {
  static auto* players = new TIdlePlayers;
  return *players;
}

// How one request ended.
enum class TEnd { Answered, Broken, TimedOut, TooLong, Closed, Unwanted };

// Hands the request to the player and reads its answer, within the picture's bounds: its
// processor time, a time without working, and the clock for a player that keeps working on a
// busy machine.
TEnd Exchange(TPlayer& Player, const String& Request, const TMetafilePlayerProcess& How, Int64 CpuAllowance,
              const std::function<bool()>& Wanted, String& Answer) {
  const TClock::time_point start = TClock::now();
  const TClock::time_point cap = start + milliseconds(How.WallMilliseconds + kLoadFactor * CpuAllowance);
  const Int64 cpuAtStart = std::max<Int64>(0, CpuMilliseconds(Player.Pid));
  // The kernel's bound stands behind the program's own reading of the processor time.
  const rlim_t cpuSeconds = rlim_t((cpuAtStart + CpuAllowance) / 1000 + 1);
  SetLimit(Player.Pid, RLIMIT_CPU, cpuSeconds, RLIM_INFINITY);
  Int64 cpuSeen = cpuAtStart;
  TClock::time_point working = start;
  std::size_t sent = 0;
  char buf[65536];
  for (;;) {
    const TClock::time_point now = TClock::now();
    const Int64 cpu = CpuMilliseconds(Player.Pid);
    if (cpu > cpuSeen) {
      cpuSeen = cpu;
      working = now;
    }
    if (cpuSeen - cpuAtStart > CpuAllowance || now - working > milliseconds(How.WallMilliseconds) || now > cap)
      return TEnd::TimedOut;
    if (Wanted && !Wanted()) return TEnd::Unwanted;
    pollfd p{Player.Socket.Fd, short(POLLIN | (sent < Request.size() ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, kTickMilliseconds);
    if (ready < 0 && errno != EINTR) return TEnd::Closed;
    if (ready <= 0) continue;
    if ((p.revents & POLLOUT) && sent < Request.size()) {
      const ssize_t n = ::send(Player.Socket.Fd, Request.data() + sent, Request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += std::size_t(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK && !(p.revents & POLLIN))
        return TEnd::Closed;
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(Player.Socket.Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EWOULDBLOCK)) continue;
      if (n <= 0) return TEnd::Closed;
      if (Int64(Answer.size()) + n > How.AnswerBytes) return TEnd::TooLong;
      Answer.append(buf, std::size_t(n));
      const TAnswerFrame frame = FindMetafileAnswer(Answer, std::size_t(How.AnswerBytes));
      if (frame.State == TAnswerFrame::Broken) return TEnd::Broken;
      if (frame.State == TAnswerFrame::TooLong) return TEnd::TooLong;
      if (frame.State == TAnswerFrame::Whole) {
        // Anything after the answer was asked for by nobody.
        if (frame.Length != Answer.size()) return TEnd::Broken;
        return TEnd::Answered;
      }
    }
  }
}

// Why a player that closed its answers or was stopped gave none.
String WhyNoAnswer(int Status, bool Ended, const String& Answer, const std::vector<String>& Command) {
  const bool cpuSpent = WIFSIGNALED(Status) && (WTERMSIG(Status) == SIGXCPU || WTERMSIG(Status) == SIGKILL);
  if (!Ended || cpuSpent) return "its player did not finish in the time allowed";
  if (WIFSIGNALED(Status))
    return "its player stopped on signal " + std::to_string(WTERMSIG(Status)) + " (" + strsignal(WTERMSIG(Status)) + ")";
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 127 && Answer.empty())
    return "its player cannot be started (" + Command.front() + ")";
  return "its player gave no drawing";
}

// One picture on one player. Retry is set when the player ended before answering after
// serving others: what broke may be what they left, so the picture deserves a fresh player.
TMetafileSvg PlayOn(std::unique_ptr<TPlayer>& Player, const String& Request, std::size_t Bytes,
                    const TMetafilePlayerProcess& How, const std::function<bool()>& Wanted, bool& Retry) {
  TMetafileSvg r;
  String answer;
  Retry = false;
  const TEnd end = Exchange(*Player, Request, How, MetafileCpuAllowance(How, Bytes), Wanted, answer);
  if (end == TEnd::Answered) {
    if (!AcceptMetafileAnswer(answer, r) || (r.Error.empty() && r.Svg.empty())) {
      r = TMetafileSvg{};
      r.Error = "its player gave no drawing";
      Player.reset();
    } else if (++Player->Served >= kPicturesPerPlayer) {
      Player.reset();
    }
    return r;
  }
  int status = 0;
  bool ended = false;
  if (end == TEnd::Closed) status = Player->Reap(milliseconds(How.WallMilliseconds), ended);
  else Player->End(&status);
  if (end == TEnd::TooLong) r.Error = "its drawing is too large";
  else if (end == TEnd::TimedOut) r.Error = "its player did not finish in the time allowed";
  else if (end == TEnd::Broken) r.Error = "its player gave no drawing";
  else if (end == TEnd::Unwanted) r.Error = "no picture holds it any more";
  else r.Error = WhyNoAnswer(status, ended, answer, Player->Command);
  Retry = end == TEnd::Closed && ended && Player->Served > 0;
  Player.reset();
  return r;
}

}  // namespace

TMetafilePlayerProcess& MetafilePlayerProcess() {
  static auto* how = new TMetafilePlayerProcess;  // read by the play threads until the end
  return *how;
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

Int64 MetafileCpuAllowance(const TMetafilePlayerProcess& How, std::size_t Bytes) {
  return Int64(How.CpuSeconds) * 1000 + Int64(Bytes) * How.CpuMillisecondsPerMegabyte / (Int64(1) << 20);
}

TMetafileSvg PlayMetafileApart(const TBytes& Data, bool Enhanced, const std::function<bool()>& Wanted) {
  const TMetafilePlayerProcess how = MetafilePlayerProcess();
  std::vector<String> command = how.Command.empty() ? std::vector<String>{MetafilePlayerProgram()} : how.Command;
  command.push_back("serve");
  const String request =
      FormatMetafileRequest(Enhanced, std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()));
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<TPlayer> player = attempt == 0 ? IdlePlayers().Take(command) : nullptr;
    if (!player) {
      TMetafileSvg r;
      player = Start(command, how, r.Error);
      if (!player) return r;
    }
    bool retry = false;
    TMetafileSvg r = PlayOn(player, request, Data.size(), how, Wanted, retry);
    if (player) IdlePlayers().Keep(std::move(player));
    if (!retry || attempt > 0) return r;
  }
}

void StopMetafilePlayers() { IdlePlayers().Stop(); }

std::vector<int> RunningMetafilePlayers() { return IdlePlayers().Pids(); }
