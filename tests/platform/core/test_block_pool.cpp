// The thread's blocks for objects made and freed by the hundred: a freed block serves the next
// object of its size class, sizes beyond the largest class and bytes beyond the thread's
// keep go back to the general allocator, and a block may be freed on another thread or after
// its thread ended. The thread's chunks, and the arenas cut from them.
#include "core/BlockArena.h"
#include "core/BlockPool.h"
#include "core/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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

// A thread's blocks given back as the thread ends, after its lists were freed (an object of
// thread storage made before anything was kept, so destroyed after the lists' owner): each goes
// to the allocator, as a list left behind by the ended thread would lose it. What the thread
// keeps is read there and handed out through these.
struct TLateFreed {
  std::size_t KeptBefore = 0, KeptAfter = 0, ChunksAfter = 0;
  bool TakenBack = false;
};
TLateFreed gLateFreed;

struct TFreesAtThreadEnd {
  std::vector<void*> Blocks;
  void* Chunk = nullptr;
  std::size_t ChunkBytes = 0;
  ~TFreesAtThreadEnd() {
    gLateFreed.KeptBefore = blockpool::KeptBytes();
    for (void* b : Blocks) blockpool::Give(b, 64);
    blockpool::GiveChunk(Chunk, ChunkBytes);
    gLateFreed.KeptAfter = blockpool::KeptBytes();
    gLateFreed.ChunksAfter = blockpool::KeptChunkBytes();
    gLateFreed.TakenBack = blockpool::TakeKept(64) != nullptr;
  }
};

TEST(BlockPool, BlocksFreedAfterTheirThreadEndedGoToTheAllocator) {
  SKIP_UNDER_SANITIZER();
  gLateFreed = {};
  std::size_t keptWhileRunning = 0;
  std::thread([&] {
    thread_local TFreesAtThreadEnd late;
    late.ChunkBytes = 4096;
    late.Chunk = blockpool::TakeChunk(late.ChunkBytes);
    for (int i = 0; i < 10; ++i) late.Blocks.push_back(blockpool::Take(64));
    // Kept while the thread runs: the lists' owner is made now, after `late`.
    blockpool::Give(blockpool::Take(64), 64);
    keptWhileRunning = blockpool::KeptBytes();
  }).join();
  EXPECT_EQ(keptWhileRunning, 64u);
  EXPECT_EQ(gLateFreed.KeptBefore, 0u);
  EXPECT_EQ(gLateFreed.KeptAfter, 0u);
  EXPECT_EQ(gLateFreed.ChunksAfter, 0u);
  EXPECT_FALSE(gLateFreed.TakenBack);
}

TEST(BlockPool, ChunksAreKeptByTheirSizeWithinTheBound) {
  SKIP_UNDER_SANITIZER();
  std::thread([] {
    // A chunk asked for is aligned to a cache line, and a kept one serves a later ask of its
    // size or less, never of more. (Arenas ask for powers of two: a chunk of another size
    // serves asks up to the power of two below it.)
    const struct {
      std::size_t Given, Asked;
      bool Same;
    } cases[] = {{8192, 8192, true},      {8192, 4096, true},       {8192, 8193, false},
                 {65536, 65536, true},    {100000, 65536, true},    {100000, 70000, false}};
    // The thread's chunks, and the process's reserve, which serves a thread that has none.
    auto drain = [] {
      while (blockpool::KeptChunkBytes() > 0 || blockpool::ReservedChunkBytes() > 0) {
        std::size_t any = 1;
        ::operator delete(blockpool::TakeChunk(any), std::align_val_t{blockpool::kChunkAlignment});
      }
    };
    drain();
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Given << " then " << c.Asked);
      std::size_t bytes = c.Given;
      void* chunk = blockpool::TakeChunk(bytes);
      EXPECT_EQ(bytes, c.Given);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chunk) % blockpool::kChunkAlignment, 0u);
      std::memset(chunk, 0x5A, bytes);
      blockpool::GiveChunk(chunk, bytes);
      EXPECT_EQ(blockpool::KeptChunkBytes(), c.Given);
      std::size_t asked = c.Asked;
      void* again = blockpool::TakeChunk(asked);
      EXPECT_EQ(again == chunk, c.Same);
      EXPECT_EQ(asked, c.Same ? c.Given : c.Asked);
      blockpool::GiveChunk(again, asked);
      drain();
    }
    // Chunks of a megabyte, half again as many as the bound holds: the thread keeps what the
    // bound holds and hands the rest back.
    const std::size_t mb = std::size_t(1) << 20, count = blockpool::kKeptChunkBytes / mb * 3 / 2;
    std::vector<void*> chunks;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t bytes = mb;
      chunks.push_back(blockpool::TakeChunk(bytes));
    }
    for (void* c : chunks) blockpool::GiveChunk(c, mb);
    EXPECT_EQ(blockpool::KeptChunkBytes(), blockpool::kKeptChunkBytes);
  }).join();
}

// The chunks a thread keeps when it ends, and those it gives back beyond its own bound, go to
// the process's reserve (within its bound), and a thread without chunks of its own is served
// from there: a new thread's arena is cut from memory another thread paged in.
TEST(BlockPool, EndedThreadsLeaveTheirChunksToTheNextThread) {
  SKIP_UNDER_SANITIZER();
  const std::align_val_t align{blockpool::kChunkAlignment};
  auto drainReserve = [&] {
    while (blockpool::ReservedChunkBytes() > 0) {
      std::size_t any = 1;
      ::operator delete(blockpool::TakeChunk(any), align);
    }
  };
  std::thread(drainReserve).join();
  void* left = nullptr;
  std::thread([&] {
    std::size_t bytes = 65536;
    left = blockpool::TakeChunk(bytes);
    blockpool::GiveChunk(left, bytes);
    EXPECT_EQ(blockpool::KeptChunkBytes(), 65536u);
  }).join();
  EXPECT_EQ(blockpool::ReservedChunkBytes(), 65536u);
  std::thread([&] {
    // Asked for less: the reserve's chunk and its whole size.
    std::size_t bytes = 32768;
    void* taken = blockpool::TakeChunk(bytes);
    EXPECT_EQ(taken, left);
    EXPECT_EQ(bytes, 65536u);
    EXPECT_EQ(blockpool::ReservedChunkBytes(), 0u);
    ::operator delete(taken, align);
    // Beyond the thread's bound, chunks go to the reserve, and beyond the reserve's to the
    // allocator.
    const std::size_t mb = std::size_t(1) << 20;
    const std::size_t count = (blockpool::kKeptChunkBytes + blockpool::kReservedChunkBytes) / mb + 8;
    std::vector<void*> chunks;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t one = mb;
      chunks.push_back(blockpool::TakeChunk(one));
    }
    for (void* c : chunks) blockpool::GiveChunk(c, mb);
    EXPECT_EQ(blockpool::KeptChunkBytes(), blockpool::kKeptChunkBytes);
    EXPECT_EQ(blockpool::ReservedChunkBytes(), blockpool::kReservedChunkBytes);
  }).join();
  std::thread(drainReserve).join();
}

// Blocks of an arena lie one after the other in its chunks, each chunk twice the one before up
// to the last size; the chunks go back to the thread when the arena ends (on whichever thread
// that is), and the thread's next arena is cut from them.
TEST(BlockArena, BlocksLieSideBySideAndTheChunksServeTheNextArena) {
  SKIP_UNDER_SANITIZER();
  constexpr std::size_t kFirst = 4096, kLast = 16384, kBlock = 64;
  std::vector<char*> blocks;
  std::size_t keptThere = 0;
  char* firstOfNext = nullptr;
  auto arena = std::make_unique<TBlockArena>(kFirst, kLast);
  std::thread([&] {
    // 1,000 blocks of 64 bytes: 64 KB over chunks of 4, 8, 16, 16, ... KB, each starting with
    // a cache line of its own bookkeeping.
    for (int i = 0; i < 1000; ++i) {
      auto* b = static_cast<char*>(arena->Take(kBlock));
      std::memset(b, i & 0xFF, kBlock);
      blocks.push_back(b);
    }
  }).join();
  std::size_t sideBySide = 0;
  for (std::size_t i = 1; i < blocks.size(); ++i) sideBySide += blocks[i] == blocks[i - 1] + kBlock;
  const std::size_t chunks = arena->ChunkCount();
  // Chunks hold (4096 - 64) / 64 = 63, 127, then 255 blocks each: 63 + 127 + 255 * 4 >= 1000.
  EXPECT_EQ(chunks, 6u);
  EXPECT_EQ(sideBySide, blocks.size() - chunks);
  std::size_t broken = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t k = 0; k < kBlock; ++k) broken += static_cast<unsigned char>(blocks[i][k]) != (i & 0xFF);
  EXPECT_EQ(broken, 0u);
  // Ended on another thread than the one that took its blocks: that thread keeps the chunks.
  std::thread([&] {
    arena.reset();
    keptThere = blockpool::KeptChunkBytes();
    TBlockArena next(kFirst, kLast);
    firstOfNext = static_cast<char*>(next.Take(kBlock));
  }).join();
  EXPECT_EQ(keptThere, 4096u + 8192u + 4 * 16384u);
  // The next arena's first block is in the first chunk of the one before.
  EXPECT_EQ(firstOfNext, blocks.front());
}

// An arena whose first objects are done with gives back the chunks before the one that holds a
// later object: their bytes serve the thread's next chunk, the blocks from that chunk on stay as
// they were, and the chunks made after keep their size. A block the arena did not cut, or one in
// its oldest chunk, gives back nothing.
TEST(BlockArena, TheChunksBeforeABlockGoBackWhileTheArenaGoesOn) {
  SKIP_UNDER_SANITIZER();
  constexpr std::size_t kFirst = 4096, kLast = 16384, kBlock = 64;
  std::vector<std::string> failures;
  std::thread([&] {
    auto fail = [&](const char* What) { failures.push_back(What); };
    TBlockArena arena(kFirst, kLast);
    std::vector<char*> blocks;
    // Chunks of 4, 8, 16, 16, 16 and 16 KB hold 63, 127, 255, 255, 255 blocks and the rest:
    // blocks 0-62, 63-189, 190-444, 445-699, 700-954, 955-999.
    for (int i = 0; i < 1000; ++i) {
      auto* b = static_cast<char*>(arena.Take(kBlock));
      std::memset(b, i & 0xFF, kBlock);
      blocks.push_back(b);
    }
    if (arena.ChunkCount() != 6) fail("not six chunks");
    const std::size_t keptBefore = blockpool::KeptChunkBytes();
    char outside[kBlock];
    arena.ReleaseBefore(outside);
    arena.ReleaseBefore(blocks[10]);
    if (arena.ChunkCount() != 6 || blockpool::KeptChunkBytes() != keptBefore) fail("a chunk went for no reason");
    // Block 500 is in the fourth chunk: the first three go.
    arena.ReleaseBefore(blocks[500]);
    if (arena.ChunkCount() != 3) fail("not the three chunks before block 500's went");
    if (blockpool::KeptChunkBytes() != keptBefore + kFirst + 2 * kFirst + 4 * kFirst) fail("the thread does not keep their bytes");
    std::size_t broken = 0;
    for (std::size_t i = 445; i < blocks.size(); ++i)
      for (std::size_t k = 0; k < kBlock; ++k) broken += static_cast<unsigned char>(blocks[i][k]) != (i & 0xFF);
    if (broken != 0) fail("a block from block 500's chunk on changed");
    // The sixth chunk has room for 255 - 45 blocks more, side by side; the next is a chunk of
    // the last size again, the third one given back.
    char* last = blocks.back();
    for (int i = 0; i < 210; ++i) {
      auto* b = static_cast<char*>(arena.Take(kBlock));
      if (b != last + kBlock) fail("a block of the newest chunk is not after the one before");
      last = b;
    }
    if (arena.ChunkCount() != 3) fail("the newest chunk is not full yet");
    if (arena.Take(kBlock) != blocks[190]) fail("the next chunk is not the 16 KB one given back");
    if (arena.ChunkCount() != 4 || blockpool::KeptChunkBytes() != keptBefore + 3 * kFirst) fail("the next chunk's size changed");
    // Every chunk the arena still holds goes when it ends.
    arena.Release();
    if (blockpool::KeptChunkBytes() != keptBefore + 3 * kFirst + 4 * 4 * kFirst) fail("a chunk held was lost");
  }).join();
  EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
