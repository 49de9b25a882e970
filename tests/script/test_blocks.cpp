// The per-thread cache of freed object blocks behind statements, variables and expression
// nodes: a freed block serves the next object of its size class, the cache stays within its
// bound, and the objects made from it keep their values.
#include "script/fs_iblocks.h"
#include "script/fs_ivariables.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

TEST(ScriptBlocks, FreedBlocksServeTheirSizeClassWithinTheBound) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer";
#endif
  struct TCase {
    std::size_t Freed, Asked;
    bool Kept;    // the freed block stays with the thread
    bool Reused;  // and serves the size asked for next
  };
  // A class is the heap's own block size: size plus a word, rounded up to 16 bytes; above
  // 504 bytes nothing is kept.
  const TCase cases[] = {
      {96, 96, true, true},    {96, 89, true, true},    {96, 88, true, false},
      {96, 104, true, true},   {96, 105, true, false},  {248, 241, true, true},
      {248, 249, true, false}, {504, 504, true, true},  {505, 505, false, false},
      {600, 600, false, false},
  };
  std::vector<std::string> failures;
  std::size_t keptAfterFlood = 0, keptBefore = 0;
  // On a thread of its own, so that the kept blocks are this test's alone.
  std::vector<std::size_t> movedSizes;
  std::thread([&] {
    // A block fresh from the heap is the one the heap would give the size itself: objects lie
    // where they would without the cache.
    for (std::size_t size = 1; size <= 504; ++size) {
      void* ours = fsTakeBlock(size);
      void* heaps = std::malloc(size);
      if (malloc_usable_size(ours) != malloc_usable_size(heaps)) movedSizes.push_back(size);
      std::free(heaps);
      ::operator delete(ours);
    }
    for (const TCase& c : cases) {
      void* a = fsTakeBlock(c.Freed);
      const std::size_t before = fsKeptBlocks();
      fsGiveBlock(a, c.Freed);
      const bool kept = fsKeptBlocks() == before + 1;
      void* b = fsTakeBlock(c.Asked);
      // A block given back to the heap may come back from it: only kept ones are compared.
      if (kept != c.Kept || (c.Kept && (a == b) != c.Reused))
        failures.push_back(std::to_string(c.Freed) + " -> " + std::to_string(c.Asked));
      fsGiveBlock(b, c.Asked);
    }
    // Far more freed blocks than a megabyte holds: the rest goes back to the heap.
    keptBefore = fsKeptBlocks();
    std::vector<void*> blocks;
    for (int i = 0; i < 10000; ++i) blocks.push_back(fsTakeBlock(504));
    for (void* b : blocks) fsGiveBlock(b, 504);
    keptAfterFlood = fsKeptBlocks();
  }).join();
  EXPECT_TRUE(movedSizes.empty()) << "the heap gives size " << movedSizes.front() << " another block";
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_GT(keptAfterFlood, keptBefore);
  EXPECT_LE(keptAfterFlood - keptBefore, std::size_t{(1 << 20) / 512});
}

TEST(ScriptBlocks, ObjectsLiveSideBySideInReusedBlocks) {
  // Variables and parameters of several sizes, freed and made again while others live: each
  // keeps its own name and value, so no two share a block and none is larger than its block.
  std::vector<std::unique_ptr<TfsCustomVariable>> live;
  auto make = [&live](int I) {
    const String name = "V" + std::to_string(I);
    if (I % 2 == 0) live.push_back(std::make_unique<TfsVariable>(name, tcInteger, "Integer"));
    else live.push_back(std::make_unique<TfsParamItem>(name, tcInteger, "Integer", false, false));
    live.back()->SetRawValue(Variant(I));
  };
  for (int i = 0; i < 200; ++i) make(i);
  for (int i = 0; i < 200; i += 3) live[static_cast<std::size_t>(i)].reset();
  for (int i = 200; i < 400; ++i) make(i);
  std::vector<int> seen;
  for (const auto& v : live)
    if (v) {
      const int i = v->RawValue().AsInteger();
      EXPECT_EQ(v->Name(), "V" + std::to_string(i));
      EXPECT_FALSE(v->ReadOnly());
      seen.push_back(i);
    }
  EXPECT_EQ(seen.size(), 400u - 67u);
}
