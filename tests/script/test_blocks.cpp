// The per-thread cache of freed object blocks behind statements, variables and expression
// nodes: a freed block serves the next object of its size class, the cache stays within its
// bound, and the objects made from it keep their values.
#include "script/fs_iblocks.h"
#include "script/fs_ivariables.h"

#include <gtest/gtest.h>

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
  // Sizes are rounded up to 16 bytes; above 512 bytes nothing is kept.
  const TCase cases[] = {
      {96, 96, true, true},    {96, 81, true, true},    {96, 97, true, false},
      {248, 256, true, true},  {512, 497, true, true},  {600, 600, false, false},
  };
  std::vector<std::string> failures;
  std::size_t keptAfterFlood = 0, keptBefore = 0;
  // On a thread of its own, so that the kept blocks are this test's alone.
  std::thread([&] {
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
    for (int i = 0; i < 10000; ++i) blocks.push_back(fsTakeBlock(512));
    for (void* b : blocks) fsGiveBlock(b, 512);
    keptAfterFlood = fsKeptBlocks();
  }).join();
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
