#include "gui/Background.h"

#include "gui/Application.h"
#include "gui/QtGlue_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <algorithm>
#include <chrono>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct TBackgroundJob::TState {
  // Both under the workers' lock: Work until a worker takes it (or a cancel drops it), Done
  // until it runs or a cancel drops it. Answered: Done ran or was dropped.
  TWork Work;
  TDone Done;
  bool Answered = false;
  std::atomic<bool> Cancelled{false};
};

namespace {

using TJobState = TBackgroundJob::TState;

// Two threads: one page's drawing does not wait for another's, and the program never takes
// more than two cores from the user's other work.
constexpr int kWorkerThreads = 2;
// How much lower than the user-interface thread the workers run (a niceness of 0 to 19).
constexpr int kWorkerNiceness = 10;
// How long the program's end waits for a running job to see that it was cancelled. Every long
// drawing asks between its steps, so a job answers within milliseconds; one that still does
// not (a step of a library that cannot be asked) is left to end with the process rather than
// keep a closed program alive.
constexpr std::chrono::milliseconds kStopWait{700};

void DeliverAnswers();

// The job whose Work runs on this thread, while it runs.
thread_local TJobState* tRunningJob = nullptr;

class TBackgroundWorkers {
public:
  ~TBackgroundWorkers() { Stop(); }

  void Add(std::shared_ptr<TJobState> State) {
    std::lock_guard hold(FLock);
    if (FThreads.empty()) {
      for (int i = 0; i < kWorkerThreads; ++i) FThreads.emplace_back([this] { Run(); });
      if (!FExitProcAdded) {
        FExitProcAdded = true;
        AddExitProc([this] { Stop(); });
      }
    }
    FQueue.push_back(std::move(State));
    FWake.notify_one();
  }

  // Cancels State: its Done is dropped, and its Work too unless a worker has it. Both go out of
  // this call's scope, on the calling (user-interface) thread.
  void Cancel(const std::shared_ptr<TJobState>& State) {
    TBackgroundJob::TWork work;
    TBackgroundJob::TDone done;
    {
      std::lock_guard hold(FLock);
      if (State->Answered) return;
      State->Answered = true;
      State->Cancelled = true;
      done = std::move(State->Done);
      auto it = std::find(FQueue.begin(), FQueue.end(), State);
      if (it != FQueue.end()) {
        work = std::move(State->Work);
        FQueue.erase(it);
      }
    }
    FPauseWake.notify_all();  // a paused Work learns it is cancelled
  }

  // The jobs whose Work has returned since the last call, in that order.
  std::deque<std::shared_ptr<TJobState>> TakeAnswers() {
    std::deque<std::shared_ptr<TJobState>> answers;
    std::lock_guard hold(FLock);
    answers.swap(FAnswers);
    return answers;
  }

  // Takes Done when it is still to run (on the user-interface thread).
  TBackgroundJob::TDone TakeDone(TJobState& State) {
    std::lock_guard hold(FLock);
    if (State.Answered) return {};
    State.Answered = true;
    return std::move(State.Done);
  }

  bool Pending(const TJobState& State) {
    std::lock_guard hold(FLock);
    return !State.Answered;
  }

  int Busy() {
    std::lock_guard hold(FLock);
    return int(FQueue.size() + FRunning.size());
  }

  int Paused() {
    std::lock_guard hold(FLock);
    return FPaused;
  }

  // Whether State, running on the calling worker, is cancelled; under a pause it waits here
  // first, until it is cancelled or the pause ends.
  bool Cancelled(TJobState& State) {
    if (FPauses.load(std::memory_order_relaxed) > 0) {
      std::unique_lock hold(FLock);
      ++FPaused;
      FPauseWake.wait(hold, [&] { return FPauses.load(std::memory_order_relaxed) == 0 || State.Cancelled; });
      --FPaused;
    }
    return State.Cancelled.load(std::memory_order_relaxed);
  }

  void Pause(int Change) {
    {
      std::lock_guard hold(FLock);
      FPauses += Change;
      assert(FPauses >= 0);
    }
    FPauseWake.notify_all();
  }

  void Hold(int Change) {
    {
      std::lock_guard hold(FLock);
      FHolds += Change;
      assert(FHolds >= 0);
    }
    FWake.notify_all();
  }

  // Drops the waiting jobs, cancels the running ones, and ends the threads once those return
  // (those that do not within kStopWait are let go: the process ends without them).
  void Stop() {
    std::deque<std::shared_ptr<TJobState>> dropped;
    std::vector<std::thread> threads;
    {
      std::lock_guard hold(FLock);
      FStopping = true;
      dropped.swap(FQueue);
      threads.swap(FThreads);
      for (auto& s : dropped) s->Cancelled = true;
      for (auto& s : FRunning) s->Cancelled = true;
    }
    FWake.notify_all();
    FPauseWake.notify_all();
    std::unique_lock hold(FLock);
    const bool ended =
        FEndedWake.wait_for(hold, kStopWait, [&] { return FEnded >= threads.size(); });
    hold.unlock();
    for (std::thread& t : threads)
      if (ended) t.join();
      else t.detach();
    hold.lock();
    FEnded = 0;
    FStopping = false;
  }

private:
  void Run() {
    // A worker gives way to the user-interface thread when the processors are busy (other
    // programs, a build beside it): a page's image drawn a little later is better than a
    // window whose paint waits for a processor. On Linux a thread's niceness is its own.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kWorkerNiceness);
    for (;;) {
      std::shared_ptr<TJobState> state;
      TBackgroundJob::TWork work;
      {
        std::unique_lock hold(FLock);
        FWake.wait(hold, [this] { return FStopping || (!FQueue.empty() && FHolds == 0); });
        if (FStopping) {
          ++FEnded;
          FEndedWake.notify_all();
          return;
        }
        state = std::move(FQueue.front());
        FQueue.pop_front();
        work = std::move(state->Work);
        FRunning.push_back(state);
      }
      tRunningJob = state.get();
      try {
        if (work && !state->Cancelled) work(state->Cancelled);
      } catch (...) {
        // The job's result is simply missing; its Done finds none.
      }
      work = nullptr;  // what the job held goes here, on this thread
      tRunningJob = nullptr;
      bool wake = false;
      {
        // The answer passes under the lock, which orders what Work wrote before it; the loop is
        // only woken, with nothing of the job's in the call.
        std::lock_guard hold(FLock);
        FRunning.erase(std::find(FRunning.begin(), FRunning.end(), state));
        if (!state->Cancelled) {
          FAnswers.push_back(std::move(state));
          wake = FAnswers.size() == 1;
        }
      }
      if (wake)
        if (QCoreApplication* app = QCoreApplication::instance())
          QMetaObject::invokeMethod(app, &DeliverAnswers, Qt::QueuedConnection);
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::condition_variable FPauseWake;  // a pause ends or a paused job is cancelled
  std::condition_variable FEndedWake;  // a worker ended (Stop)
  std::size_t FEnded = 0;              // workers ended since Stop began
  std::deque<std::shared_ptr<TJobState>> FQueue;
  std::deque<std::shared_ptr<TJobState>> FAnswers;  // Work returned, Done to run
  std::vector<std::shared_ptr<TJobState>> FRunning;
  std::vector<std::thread> FThreads;
  int FHolds = 0;
  std::atomic<int> FPauses{0};  // read without the lock by every job's question
  int FPaused = 0;
  bool FStopping = false;
  bool FExitProcAdded = false;
};

TBackgroundWorkers& Workers() {
  // Never freed: a worker let go at the program's end may still be returning from its job.
  static auto* workers = new TBackgroundWorkers;
  return *workers;
}

void DeliverAnswers() {
  for (const std::shared_ptr<TJobState>& state : Workers().TakeAnswers()) {
    TBackgroundJob::TDone done = Workers().TakeDone(*state);
    if (!done) continue;  // cancelled meanwhile
    try {
      done();
    } catch (...) {
      gui_glue::HandleCurrentException(Application);
    }
  }
}

}  // namespace

TBackgroundJob::~TBackgroundJob() { Cancel(); }

TBackgroundJob::TBackgroundJob(TBackgroundJob&& Other) noexcept : FState(std::move(Other.FState)) {}

TBackgroundJob& TBackgroundJob::operator=(TBackgroundJob&& Other) noexcept {
  if (this != &Other) {
    Cancel();
    FState = std::move(Other.FState);
  }
  return *this;
}

TBackgroundJob TBackgroundJob::Start(TWork Work, TDone Done) {
  assert(QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread());
  auto state = std::make_shared<TState>();
  state->Work = std::move(Work);
  state->Done = std::move(Done);
  Workers().Add(state);
  return TBackgroundJob(std::move(state));
}

void TBackgroundJob::Cancel() {
  if (!FState) return;
  Workers().Cancel(FState);
  FState.reset();
}

bool TBackgroundJob::Pending() const { return FState && Workers().Pending(*FState); }

int BackgroundJobsBusy() { return Workers().Busy(); }

bool BackgroundJobCancelled() { return tRunningJob && Workers().Cancelled(*tRunningJob); }

bool BackgroundJobRunning() { return tRunningJob != nullptr; }

TBackgroundHold::TBackgroundHold() { Workers().Hold(1); }

TBackgroundHold::~TBackgroundHold() { Workers().Hold(-1); }

TBackgroundPause::TBackgroundPause() { Workers().Pause(1); }

TBackgroundPause::~TBackgroundPause() { Workers().Pause(-1); }

int BackgroundJobsPaused() { return Workers().Paused(); }

namespace {
thread_local TDrawingWatch* tDrawingWatch = nullptr;
}  // namespace

TDrawingWatchScope::TDrawingWatchScope(TDrawingWatch* Watch) : FBefore(tDrawingWatch) { tDrawingWatch = Watch; }

TDrawingWatchScope::~TDrawingWatchScope() { tDrawingWatch = FBefore; }

bool DrawingGoesOn() { return tDrawingWatch ? tDrawingWatch->GoesOn() : !BackgroundJobCancelled(); }
