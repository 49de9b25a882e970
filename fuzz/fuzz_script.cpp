// A script's source in one of the four languages (KELM_FUZZ_LANGUAGE), compiled with the
// engine's modules as a report or the designer compiles it, and run when it compiles: a program
// the compiler accepts and the run then crashes on is a finding, as is one the whole-program
// check had to refuse after the front end let it through (fs_iprogramcheck.h). The compile and
// the run take place on a thread of a small stack, so that deep nesting and deep recursion
// meet the engine's guards soon; the run stops after a bounded number of steps (loop rounds
// and calls, where a run's watch looks in), however long its loops would go, and memory asked
// for beyond what a run may take fails as the engine fails on memory running out.
#include "FuzzSupport.h"

#include "core/StringList.h"
#include "script/fs_iprogramcheck.h"
#include "script/fs_iscript.h"
#include "script/fs_iwatch.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>

namespace {

// Loop rounds and calls a run may take: the seeds' programs need a few hundred; an endless
// loop ends after this many, in milliseconds under the sanitizers.
constexpr long kSteps = 2000;
// The stack of the thread that compiles and runs: an eighth of a usual main thread's.
constexpr std::size_t kStack = 1 << 20;
// What a run may allocate: at most this much at once, and this much in all. A step then does
// work in proportion to a value it reads or makes, which these bound: a text doubled in a loop,
// or a loop that copies or scans a long text every round, fails as a run out of memory does,
// in milliseconds, where it would otherwise run into the process's memory limit or its time
// limit and be called a finding.
constexpr std::size_t kLargestBlock = 256 << 10;
constexpr std::size_t kRunBytes = 64 << 20;

thread_local bool tRunning = false;
thread_local std::size_t tAllocated = 0;

// Whether the request may go ahead: always outside a run.
bool Affordable(std::size_t Size) {
  if (!tRunning) return true;
  tAllocated += Size;
  return Size <= kLargestBlock && tAllocated <= kRunBytes;
}

struct TInput {
  const std::uint8_t* Data;
  std::size_t Size;
};

void CompileAndRun(const TInput& In) {
  TfsScript s(nullptr);
  s.InstallModules();
  // The tests' programs, the seeds, hand their values to Emit.
  s.RegisterFunction("procedure Emit(Value: Variant)",
                     [](TObject*, TClass, const String&, TfsMethodHelper*) { return Variant(); });
  s.SetSyntaxType(KELM_FUZZ_LANGUAGE);
  // A unit named in the text is empty: nothing outside the input is read.
  s.SetOnGetUnit(TfsGetUnitEvent::Lambda([](TfsScript*, const String&, String& Text) { Text.clear(); }));
  s.Lines()->SetText(fuzz::TextOf(In.Data, In.Size));
  const int refusals = TfsProgramCheck::Refusals();
  bool compiled = false;
  try {
    compiled = s.CompileSource();
  } catch (const Exception&) {
  }
  // The front end refuses every incomplete text itself.
  if (TfsProgramCheck::Refusals() != refusals) __builtin_trap();
  if (!compiled) return;
  long steps = 0;
  // The flag kept up: every loop round and call looks in, and is counted.
  TfsRunWatch watch(0, [&steps](long long) {
    fsWatchDue.store(true, std::memory_order_relaxed);
    return ++steps > kSteps;
  });
  fsWatchDue.store(true, std::memory_order_relaxed);
  tAllocated = 0;
  tRunning = true;
  try {
    s.RunProgram();
  } catch (const Exception&) {
  }
  tRunning = false;
}

// The thread of the small stack, made once: a thread made for each input would cost the
// sanitizers more than the input's own work. Each input still compiles in a script of its own.
class TWorker {
public:
  TWorker() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, Main, this) != 0) __builtin_trap();
    pthread_attr_destroy(&attr);
  }
  void Run(const TInput& In) {
    std::unique_lock<std::mutex> lock(FMutex);
    FInput = &In;
    FWake.notify_all();
    FWake.wait(lock, [this] { return FInput == nullptr; });
  }

private:
  [[noreturn]] static void* Main(void* Self) {
    auto* w = static_cast<TWorker*>(Self);
    std::unique_lock<std::mutex> lock(w->FMutex);
    for (;;) {
      w->FWake.wait(lock, [w] { return w->FInput != nullptr; });
      CompileAndRun(*w->FInput);
      w->FInput = nullptr;
      w->FWake.notify_all();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  const TInput* FInput = nullptr;
};

}  // namespace

// While a program runs, a request past what it may allocate fails as memory running out does.
// Every form of new and delete but the aligned ones is replaced, so that each block goes back
// the way it came (the aligned ones keep the sanitizer's own pair).
void* operator new(std::size_t Size) {
  if (!Affordable(Size)) throw std::bad_alloc();
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  if (!Affordable(Size)) return nullptr;
  return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

KELM_FUZZ_TARGET({
  // Lives as long as the process, its thread never joined.
  static TWorker* const worker = new TWorker;
  worker->Run(TInput{Data, Size});
  return 0;
})
