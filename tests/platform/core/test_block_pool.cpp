// The thread's blocks for objects made and freed by the hundred: a freed block serves the next
// object of its size class, sizes beyond the largest class and bytes beyond the thread's
// keep go back to the general allocator, and a block may be freed on another thread.
#include "core/BlockPool.h"
#include "core/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

#ifdef KELM_ADDRESS_SANITIZER
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

// Blocks of one size taken and given back, the thread's keep as it was before.
struct TTaken {
  std::size_t Size;
  std::vector<void*> Blocks;
  TTaken(std::size_t S, int N) : Size(S) {
    for (int i = 0; i < N; ++i) Blocks.push_back(blockpool::Take(S));
  }
  ~TTaken() {
    for (void* b : Blocks) blockpool::Give(b, Size);
  }
};

TEST(BlockPool, AFreedBlockServesTheNextObjectOfItsSizeClass) {
  SKIP_UNDER_SANITIZER();
  // Classes are 16 bytes wide: a size takes back a block freed by another size of its class
  // only. The kept bytes count whole classes.
  const struct {
    std::size_t Freed, Taken;
    bool Same;
    std::size_t KeptBytes;
  } cases[] = {
      {1, 16, true, 16},     {17, 32, true, 32},  {16, 17, false, 16},   {952, 960, true, 960},
      {945, 944, false, 960}, {2048, 2033, true, 2048}, {100, 100, true, 112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Freed << " then " << c.Taken);
    void* freed = blockpool::Take(c.Freed);
    const std::size_t before = blockpool::KeptBytes();
    blockpool::Give(freed, c.Freed);
    EXPECT_EQ(blockpool::KeptBytes() - before, c.KeptBytes);
    void* taken = blockpool::Take(c.Taken);
    EXPECT_EQ(taken == freed, c.Same);
    blockpool::Give(taken, c.Taken);
    // The block of the other class is still kept: take it back so the next case starts even.
    if (!c.Same) blockpool::Give(blockpool::Take(c.Freed), c.Freed);
  }
}

TEST(BlockPool, LargeSizesAndBytesBeyondTheKeepGoToTheAllocator) {
  SKIP_UNDER_SANITIZER();
  const std::size_t before = blockpool::KeptBytes();
  {
    TTaken large(blockpool::kLargest + 1, 4);
  }
  EXPECT_EQ(blockpool::KeptBytes(), before);
  // Twice the keep in blocks of 1 KiB: the thread keeps no more than its keep.
  {
    TTaken many(1024, static_cast<int>(2 * blockpool::kKeptBytes / 1024));
  }
  EXPECT_LE(blockpool::KeptBytes(), blockpool::kKeptBytes);
  EXPECT_GT(blockpool::KeptBytes(), blockpool::kKeptBytes - 1024 - 1);
  // Blocks written whole while taken: each is as large as asked for.
  TTaken again(1024, 64);
  for (void* b : again.Blocks) std::memset(b, 0xA5, 1024);
}

TEST(BlockPool, ABlockTakenOnOneThreadIsFreedOnAnother) {
  SKIP_UNDER_SANITIZER();
  std::vector<void*> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back(blockpool::Take(200));
  std::size_t keptThere = 0;
  std::thread other([&] {
    for (void* b : blocks) blockpool::Give(b, 200);
    keptThere = blockpool::KeptBytes();
    // Taken back there, in the order freed last first.
    EXPECT_EQ(blockpool::Take(200), blocks.back());
    blockpool::Give(blocks.back(), 200);
  });
  other.join();
  EXPECT_EQ(keptThere, 100u * 208);
}

}  // namespace
