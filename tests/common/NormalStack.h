#pragma once
// Runs a deep action with the stack a normal build would give it.
#include "core/Sanitizer.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>
#include <functional>

// Runs Action to its end on the calling thread, or under the address sanitizer (where every
// frame is several times larger) on a thread with as many times the stack a normal build's main
// thread has (its limit, 8 MB by default): a test of how deep something nests on the default
// stack means the same depth in either build.
inline void OnANormalBuildsStack(const std::function<void()>& Action) {
#ifndef KELM_ADDRESS_SANITIZER
  Action();  // the calling thread's own stack is the one meant
#else
  constexpr std::size_t kFrameGrowth = 8;
  rlimit limit{};
  std::size_t bytes = std::size_t(8) << 20;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) bytes = limit.rlim_cur;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes * kFrameGrowth);
  pthread_t thread;
  auto run = [](void* A) -> void* {
    (*static_cast<const std::function<void()>*>(A))();
    return nullptr;
  };
  const int made = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&Action));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(made, 0) << "no thread for the deep run";
  pthread_join(thread, nullptr);
#endif
}
