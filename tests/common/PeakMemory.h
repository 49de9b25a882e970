#pragma once
// The peak resident memory of this process's own image, in kilobytes, from the kernel's
// VmHWM. (getrusage's peak is the process's, which keeps the peak of the image before an exec:
// a program started by a larger one would start at its parent's peak.) ResetPeakResident
// starts the count again from the memory resident now.
#include <malloc.h>

#include <cstdio>

inline long PeakResidentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// The peak is counted from here: what the allocator keeps of memory freed before is given back
// first, and the kernel's peak set to what is resident now.
inline void ResetPeakResident() {
  ::malloc_trim(0);
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}
