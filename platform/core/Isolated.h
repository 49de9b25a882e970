#pragma once
// Work that may fail badly (a library reading a user's file that could crash, hang or eat
// memory on hostile bytes) run in a child process with limits: whatever the work does, the
// program goes on, and only the bytes the work returned come back.
// Declares TIsolationLimits and RunIsolated.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

struct TIsolationLimits {
  int CpuSeconds = 8;                              // processor time of the child
  int WallMilliseconds = 10000;                    // time until the child is killed
  std::size_t MaxMemory = std::size_t(1) << 30;    // address space (not under the address sanitizer)
  std::size_t MaxOutput = std::size_t(256) << 20;  // bytes returned
};

// Runs Work in a child and returns what it returned; nothing when the child did not end
// normally (a crash, an exception that left Work, a limit reached, more output than allowed).
// The child writes nothing to the program's error output and runs no exit handlers.
std::optional<std::string> RunIsolated(const std::function<std::string()>& Work,
                                       const TIsolationLimits& Limits = TIsolationLimits());
