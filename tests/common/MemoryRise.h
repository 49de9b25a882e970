#pragma once
// How far the process's resident memory rose above where it stood while some work ran: the
// kernel's high-water mark is reset to the present before the work and read after it.
#include "PeakMemory.h"
#include "core/Sanitizer.h"

#include <fstream>
#include <functional>
#include <string>

namespace memory_rise {

// A line "<Key>:  <n> kB" of the process's status (the resident memory now: VmRSS), in bytes;
// -1 when there is none.
inline long long StatusBytes(const std::string& Key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(Key + ":", 0) == 0) return std::stoll(line.substr(Key.size() + 1)) * 1024;
  return -1;
}

// Whether resident memory tells what the code keeps: under the address sanitizer what is freed
// stays in its quarantine (hundreds of megabytes) and every block carries red zones, so neither
// a rise nor a return of memory can be read from it.
inline bool Measurable() {
#ifdef KELM_ADDRESS_SANITIZER
  return false;
#else
  return true;
#endif
}

// The rise of the peak over the resident memory before Work, in bytes; -1 when the kernel
// cannot reset its high-water mark or the memory is not measurable.
inline long long RiseDuring(const std::function<void()>& Work) {
  if (!Measurable()) {
    Work();
    return -1;
  }
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    if (!reset) return -1;
  }
  const long long before = StatusBytes("VmRSS");
  Work();
  const long long peak = PeakResidentKb() * 1024LL;
  return before < 0 || peak <= 0 ? -1 : peak - before;
}

}  // namespace memory_rise
