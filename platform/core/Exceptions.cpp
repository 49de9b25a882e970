/*
 * Raises the stock abort and range errors, and writes error log entries either to an installed
 * hook or, stamped with the local time, to the standard error. One mutex covers the hook pointer
 * and the writing, so entries from several threads do not mix.
 */
#include "core/Exceptions.h"
#include "core/UserTexts.h"

EAbort::EAbort() : Exception(SOperationAborted) {}

#include <cstdio>
#include <ctime>
#include <mutex>

void Abort() { throw EAbort(); }
void RangeCheckError() { throw ERangeError(SRangeError); }

namespace {

std::mutex gErrorLogLock;
TErrorLogHook gErrorLogHook = nullptr;

}  // namespace

TErrorLogHook SetErrorLogHook(TErrorLogHook Hook) {
  std::lock_guard<std::mutex> hold(gErrorLogLock);
  TErrorLogHook previous = gErrorLogHook;
  gErrorLogHook = Hook;
  return previous;
}

void WriteErrorLog(const String& Entry) {
  std::lock_guard<std::mutex> hold(gErrorLogLock);
  if (gErrorLogHook) {
    // Runs with the lock held, so a hook must not call WriteErrorLog or SetErrorLogHook itself.
    gErrorLogHook(Entry);
    return;
  }
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(stderr, "kelm %s: %s\n", when, Entry.c_str());
  std::fflush(stderr);
}
