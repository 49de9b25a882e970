#pragma once
// Work off the user-interface thread, its answer back on it.
//
// TBackgroundJob::Start hands Work to one of the process's worker threads (two, started when
// first needed), which take jobs in the order they came. When Work has returned, Done runs on
// the user-interface thread from its message loop, like a posted message: between two messages,
// in whatever loop runs then (a modal window's, a progress window's).
//
// Cancelling a job (its handle's Cancel, or the handle going) means Done never runs, and Work
// never starts if it has not; a Work already running is not interrupted from outside, but is
// told: the flag it is given is set, and BackgroundJobCancelled answers true on its thread, so
// work deep inside it (a metafile's play, between two drawings) stops there. Cancelling never
// waits for the Work. So the window that started a job may close at any time: what Work uses
// must belong to the job (moved into it or shared read-only with nothing that changes it),
// never to the window.
//
// Done, and everything it holds, lives and is freed on the user-interface thread; Work is freed
// on the thread that ends with it (the worker, or the user-interface thread when it is
// cancelled before it starts). An exception leaving Work is dropped with its result (Done
// still runs and finds no result); one leaving Done is shown as a message handler's would be.
// At the program's end (DoneApplication) the running jobs are cancelled and the workers stop
// once those return: every long drawing asks between its steps (a TDrawingWatch set for it by
// a TDrawingWatchScope, or the job's flag), so they return within milliseconds; one that still
// has not after a short wait is let go, and the process ends without it rather than stay alive
// after its windows closed. TBackgroundHold keeps the workers from starting jobs while a test needs
// them waiting; TBackgroundPause catches running ones where they ask whether they are wanted.
//
// What a window's paint would take long to draw is handed to a job, whose answer repaints the
// window (the paint's marker, gui/WindowPaint.h, names it).
#include <atomic>
#include <functional>
#include <memory>

class TBackgroundJob {
public:
  // Cancelled: set once the job is cancelled; Work may return early then (its result unused).
  using TWork = std::function<void(const std::atomic<bool>& Cancelled)>;
  using TDone = std::function<void()>;

  TBackgroundJob() = default;
  ~TBackgroundJob();
  TBackgroundJob(TBackgroundJob&& Other) noexcept;
  // Cancels the job held before.
  TBackgroundJob& operator=(TBackgroundJob&& Other) noexcept;
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  // Call on the user-interface thread.
  static TBackgroundJob Start(TWork Work, TDone Done);

  // Done will not run; a Work not yet started never runs. Nothing when no job is held.
  void Cancel();
  // A job is held whose Done has neither run nor been cancelled.
  bool Pending() const;

  struct TState;  // shared by the handle, the queue and the answer on its way back

private:
  explicit TBackgroundJob(std::shared_ptr<TState> State) : FState(std::move(State)) {}
  std::shared_ptr<TState> FState;
};

// Jobs waiting for a worker or running on one (for tests and the program's end).
int BackgroundJobsBusy();

// Whether the job whose Work runs on the calling thread was cancelled: nobody will use what it
// makes. False on a thread that runs no job (the user-interface thread). Cheap enough to ask
// between any two steps of a long work.
bool BackgroundJobCancelled();
// Whether the calling thread runs a job's Work now: false on the user-interface thread and any
// other that runs no job, where BackgroundJobCancelled is always false. The answer holds until
// the Work returns, so work that asks BackgroundJobCancelled at every step (a metafile's play, a
// million times) may ask this once first and leave out the rest where no job runs.
bool BackgroundJobRunning();

// For tests: while one lives, the workers start no job; jobs wait for them in the queue (a
// window's drawing is in flight for as long as the test needs, on any machine).
class TBackgroundHold {
public:
  TBackgroundHold();
  ~TBackgroundHold();
  TBackgroundHold(const TBackgroundHold&) = delete;
  TBackgroundHold& operator=(const TBackgroundHold&) = delete;
};

// For tests: while one lives, a running job that asks BackgroundJobCancelled waits there until
// it is cancelled or the pause ends, so a test catches a job in the middle of its work on any
// machine, and sees whether it stops when cancelled.
class TBackgroundPause {
public:
  TBackgroundPause();
  ~TBackgroundPause();
  TBackgroundPause(const TBackgroundPause&) = delete;
  TBackgroundPause& operator=(const TBackgroundPause&) = delete;
};

// Jobs waiting at a pause.
int BackgroundJobsPaused();

// A drawing that can run long inside one call (a text's outlines filled, a bitmap shrunk, a
// metafile's record) asks between its steps whether it goes on. Whoever has it drawn on this
// thread may set a watch for the drawing's duration, which says no once the drawing is not
// wanted or has spent its time (a metafile's play: its job cancelled, its processor time past
// its bound); without a watch the answer is the job's (a cancelled job's drawing stops). A
// step asks often enough that a drawing told to stop returns within milliseconds, and seldom
// enough that asking costs nothing beside the step (a row of pixels, a glyph, a band).
class TDrawingWatch {
public:
  virtual bool GoesOn() = 0;

protected:
  ~TDrawingWatch() = default;
};

class TDrawingWatchScope {
public:
  explicit TDrawingWatchScope(TDrawingWatch* Watch);
  ~TDrawingWatchScope();
  TDrawingWatchScope(const TDrawingWatchScope&) = delete;
  TDrawingWatchScope& operator=(const TDrawingWatchScope&) = delete;

private:
  TDrawingWatch* FBefore;
};

bool DrawingGoesOn();
