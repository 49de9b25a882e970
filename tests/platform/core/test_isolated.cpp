// Work run in a child with limits: its result comes back whole, and a crash, an escaping
// exception, a hang, too much output or too much memory comes back as nothing while the
// program goes on.
#include "core/Isolated.h"
#include "core/Sanitizer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

#ifdef KELM_ADDRESS_SANITIZER
constexpr bool kIsolatedUnderAddressSanitizer = true;
#else
constexpr bool kIsolatedUnderAddressSanitizer = false;
#endif

TEST(IsolatedTest, TheResultComesBackWholeBeyondWhatAPipeHolds) {
  std::string big(3u << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
  const auto got = RunIsolated([&] { return big; });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, big);
  EXPECT_EQ(RunIsolated([] { return std::string(); }), std::string());
}

TEST(IsolatedTest, AChildThatFailsAnyWayIsNothingAndTheProgramGoesOn) {
  TIsolationLimits quick;
  quick.WallMilliseconds = 500;
  quick.CpuSeconds = 2;
  TIsolationLimits small;
  small.MaxOutput = 1000;
  TIsolationLimits lean;
  lean.MaxMemory = std::size_t(256) << 20;
  struct TIsolatedCase {
    const char* What;
    std::function<std::string()> Work;
    TIsolationLimits Limits;
  };
  const TIsolatedCase cases[] = {
      {"a crash", [] { std::raise(SIGSEGV); return std::string("after"); }, {}},
      {"an abort", []() -> std::string { std::abort(); }, {}},
      {"an exception", []() -> std::string { throw std::runtime_error("out"); }, {}},
      {"a hang", []() -> std::string { for (;;) pause(); }, quick},
      {"a busy loop", []() -> std::string { for (volatile unsigned i = 0;; i = i + 1) {} }, quick},
      {"too much output", [] { return std::string(5000, 'x'); }, small},
  };
  for (const TIsolatedCase& c : cases) EXPECT_FALSE(RunIsolated(c.Work, c.Limits).has_value()) << c.What;
  if (!kIsolatedUnderAddressSanitizer) {
    // Memory without bound: the allocation fails in the child, never in the program.
    const auto hungry = RunIsolated(
        [] {
          std::vector<char*> blocks;
          for (int i = 0; i < 64; ++i) {
            blocks.push_back(new char[std::size_t(64) << 20]);
            std::memset(blocks.back(), 1, std::size_t(64) << 20);
          }
          return std::string("all allocated");
        },
        lean);
    EXPECT_FALSE(hungry.has_value());
  }
  EXPECT_EQ(RunIsolated([] { return std::string("still here"); }), std::string("still here"));
}

}  // namespace
