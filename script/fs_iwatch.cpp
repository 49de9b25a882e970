// The watchdog behind watched script runs, the hosts' watches and the run-time limit.
#include "script/fs_iwatch.h"

#include "core/Scope.h"
#include "core/UserTexts.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

std::atomic<bool> fsWatchDue{false};

namespace {

// How often the flag goes up while some run is watched: the finest interval a watch or a limit
// is kept to.
constexpr auto kTick = std::chrono::milliseconds(20);

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Raises the flag every tick while any run of the process is watched; sleeps otherwise. It only
// ever touches the flag and its own state: everything else happens on the script's thread. It
// lives as long as the process (never destroyed, its thread never joined), so the program's
// end waits for nothing and no object it uses goes before it.
class TWatchdog {
public:
  void Begin() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (++FWatched == 1) {
      if (!FStarted) {
        std::thread([this] { Run(); }).detach();
        FStarted = true;
      }
      FWake.notify_one();
    }
  }
  void End() {
    std::lock_guard<std::mutex> lock(FMutex);
    --FWatched;
  }

private:
  [[noreturn]] void Run() {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
      FWake.wait(lock, [this] { return FWatched > 0; });
      FWake.wait_for(lock, kTick);
      if (FWatched > 0) fsWatchDue.store(true, std::memory_order_relaxed);
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  int FWatched = 0;
  bool FStarted = false;
};

TWatchdog& Watchdog() {
  static TWatchdog* const watchdog = new TWatchdog;
  return *watchdog;
}

// The innermost watch of this thread, the deadline of its run (0: none), and the runs in
// progress with the start of the outermost.
thread_local TfsRunWatch* tWatches = nullptr;
thread_local long long tRunDeadline = 0;
thread_local int tRuns = 0;
thread_local long long tRunSince = 0;

}  // namespace

void fsWatchTick() {
  fsWatchDue.store(false, std::memory_order_relaxed);
  const long long now = NowMs();
  if (tRunDeadline != 0 && now >= tRunDeadline) throw EfsRunStopped(SScriptTimeLimit);
  for (TfsRunWatch* w = tWatches; w; w = w->FOuter) {
    // A check that lets windows take their input may run further scripts: they leave the
    // watch that is checking alone.
    if (w->FChecking || now < w->FDue) continue;
    bool stop;
    {
      TRestore<bool> checking(w->FChecking, true);
      stop = w->FCheck(tRuns > 0 ? now - tRunSince : 0);
    }
    w->FDue = NowMs() + w->FInterval;
    if (stop) throw EfsRunStopped(SScriptStopped);
  }
}

TfsRunWatch::TfsRunWatch(int IntervalMs, TCheck Check)
    : FOuter(tWatches), FCheck(std::move(Check)), FInterval(IntervalMs), FDue(NowMs() + IntervalMs) {
  tWatches = this;
  Watchdog().Begin();
}

TfsRunWatch::~TfsRunWatch() {
  Watchdog().End();
  tWatches = FOuter;
}

TfsRunScope::TfsRunScope() {
  if (tRuns++ == 0) tRunSince = NowMs();
}

TfsRunScope::~TfsRunScope() { --tRuns; }

TfsRunTimeScope::TfsRunTimeScope(int Milliseconds) : FSaved(tRunDeadline) {
  if (Milliseconds <= 0) return;
  long long mine = NowMs() + Milliseconds;
  if (tRunDeadline == 0 || mine < tRunDeadline) tRunDeadline = mine;
  FWatched = true;
  Watchdog().Begin();
}

TfsRunTimeScope::~TfsRunTimeScope() {
  tRunDeadline = FSaved;
  if (FWatched) Watchdog().End();
}
