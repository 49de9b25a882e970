#include "gui/DrawingClock.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// What the toolkit names the threads of its pools.
constexpr char kHelperName[] = "Thread (pooled)";
// A helper made since the last look is found within this much wall time (the toolkit makes
// one again only when the one it had has ended).
constexpr double kLookAgainNs = 1e9;

double Ns(const timespec& T) { return double(T.tv_sec) * 1e9 + double(T.tv_nsec); }

double MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Ns(t);
}

// The processor-time clock of another thread of this process, by its thread id: the kernel's
// per-thread CPU clock (what pthread_getcpuclockid hands out for a thread of its own).
clockid_t ThreadClock(pid_t Tid) { return clockid_t((~unsigned(Tid) << 3) | 6u); }

struct THelper {
  pid_t Tid;
  double Read;  // its processor time at the last reading
};

struct THelpers {
  std::mutex Lock;
  std::vector<THelper> Threads;
  double Spent = 0;
  double LookedAt = -1e300;
  bool FirstLook = true;
};

THelpers& Helpers() {
  static THelpers h;
  return h;
}

bool ReadComm(pid_t Tid, char* Name, std::size_t Size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", int(Tid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, Name, Size - 1);
  ::close(fd);
  if (n <= 0) return false;
  Name[n] = 0;
  if (Name[n - 1] == '\n') Name[n - 1] = 0;
  return true;
}

// Finds helpers not known yet. Those found at the first look count from then; one made later
// counts from its start, all its time having been spent since.
void LookForHelpers(THelpers& H) {
  H.LookedAt = MonotonicNs();
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const pid_t tid = pid_t(std::atoi(e->d_name));
    bool known = false;
    for (const THelper& t : H.Threads) known = known || t.Tid == tid;
    char name[32];
    if (known || !ReadComm(tid, name, sizeof name) || std::strcmp(name, kHelperName) != 0) continue;
    timespec now{};
    if (clock_gettime(ThreadClock(tid), &now) != 0) continue;
    H.Threads.push_back({tid, H.FirstLook ? Ns(now) : 0});
  }
  ::closedir(dir);
  H.FirstLook = false;
}

}  // namespace

void SetUpDrawingMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, int(kKeptBlockBytes));
    mallopt(M_TRIM_THRESHOLD, int(2 * kKeptBlockBytes));
  });
}

void SetUpDrawingHelpers() {
  SetUpDrawingMemory();
  static std::once_flag once;
  std::call_once(once, [] {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) return;
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    // The helper made now, so the first reading knows it.
    QSemaphore ran;
    pool->start([&ran] { ran.release(); });
    ran.acquire();
    THelpers& h = Helpers();
    std::lock_guard hold(h.Lock);
    LookForHelpers(h);
  });
}

namespace {

// The helpers' processor time (nanoseconds, since they were set up).
double HelpersCpuNs() {
  SetUpDrawingHelpers();
  THelpers& h = Helpers();
  std::lock_guard hold(h.Lock);
  bool ended = false;
  for (THelper& t : h.Threads) {
    timespec now{};
    if (clock_gettime(ThreadClock(t.Tid), &now) != 0) {
      t.Tid = 0;
      ended = true;
      continue;
    }
    const double read = Ns(now);
    if (read > t.Read) h.Spent += read - t.Read;
    t.Read = read;
  }
  if (ended) std::erase_if(h.Threads, [](const THelper& t) { return t.Tid == 0; });
  if (ended || MonotonicNs() - h.LookedAt >= kLookAgainNs) LookForHelpers(h);
  return h.Spent;
}

}  // namespace

double DrawingCpuNs() {
  const double helpers = HelpersCpuNs();
  timespec own{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
  return Ns(own) + helpers;
}
