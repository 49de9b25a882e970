#pragma once
// Watching running scripts. A script runs on the thread of its caller, so a loop that calls
// nothing (`while true do ;`) would keep that thread, and with it every window, for ever. While
// a run is watched, a watchdog thread raises one flag every few tens of milliseconds; loops
// test the flag on every round and script procedures on every call, a load and a branch, and
// when it is up they call fsWatchTick on the script's own thread, which checks the run-time
// limit and lets the host's watches look at the run. Either may end the run with
// EfsRunStopped, which no script try/except catches (finally handlers still run), so a
// script cannot swallow its own stop and go on.
//
//   TfsRunWatch watch(100, [&](long long RunMs) { Application->ProcessMessages(); return Cancelled; });
//   Script.RunProgram();   // raises EfsRunStopped (SScriptStopped) once Cancelled is set
//
// Declares EfsRunStopped, TfsRunWatch, TfsRunScope, TfsRunTimeScope, fsWatchPoint,
// fsLoopWatchPoint and fsWatchTick.
#include "core/Exceptions.h"

#include <atomic>
#include <functional>

// The end of a run that its host or its time limit stopped.
KELM_EXCEPTION(EfsRunStopped, Exception);

// Raised by the watchdog; cleared by fsWatchTick.
extern std::atomic<bool> fsWatchDue;

// This thread's watches that are due, and the run-time limit. Raises EfsRunStopped.
void fsWatchTick();

// Where loops and calls look in: nearly free while the flag is down.
inline void fsWatchPoint() {
  if (fsWatchDue.load(std::memory_order_relaxed)) [[unlikely]]
    fsWatchTick();
}
// The same inline in every loop's round, where a call of its own would cost a tight loop more
// than the test does.
[[gnu::always_inline]] inline void fsLoopWatchPoint() {
  if (fsWatchDue.load(std::memory_order_relaxed)) [[unlikely]]
    fsWatchTick();
}

// A host's watch over the scripts this thread runs while it is in scope: about every
// IntervalMs while scripts run, Check is called from the running script with the time the
// outermost run going on has taken so far (see TfsRunScope); answering true stops the run with
// EfsRunStopped (SScriptStopped). Check may let the windows take their input.
class TfsRunWatch {
public:
  using TCheck = std::function<bool(long long RunMs)>;
  TfsRunWatch(int IntervalMs, TCheck Check);
  ~TfsRunWatch();
  TfsRunWatch(const TfsRunWatch&) = delete;
  TfsRunWatch& operator=(const TfsRunWatch&) = delete;

private:
  friend void fsWatchTick();
  TfsRunWatch* FOuter;
  TCheck FCheck;
  long long FInterval;
  long long FDue;  // steady-clock milliseconds
  bool FChecking = false;
};

// One run of scripts on this thread, from the main program's start or a procedure's outermost
// call to its end: the time a watch sees is that of the outermost one in progress, so a host
// tells a script that runs long from many short ones.
class TfsRunScope {
public:
  TfsRunScope();
  ~TfsRunScope();
  TfsRunScope(const TfsRunScope&) = delete;
  TfsRunScope& operator=(const TfsRunScope&) = delete;
};

// A run of at most Milliseconds from now (0: no limit of its own); a limit already running in
// this thread still holds when it ends sooner. Past it the run stops with EfsRunStopped
// ("Script run time limit exceeded").
class TfsRunTimeScope {
public:
  explicit TfsRunTimeScope(int Milliseconds);
  ~TfsRunTimeScope();
  TfsRunTimeScope(const TfsRunTimeScope&) = delete;
  TfsRunTimeScope& operator=(const TfsRunTimeScope&) = delete;

private:
  long long FSaved;
  bool FWatched = false;
};
