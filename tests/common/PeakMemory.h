#pragma once
// The peak resident memory of this process's own image, in kilobytes, from the kernel's
// VmHWM. (getrusage's peak is the process's, which keeps the peak of the image before an exec:
// a program started by a larger one would start at its parent's peak.)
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
