// The blocks behind statements, variables and expression nodes, which are the thread's blocks
// (core/BlockPool.h) outside a compile: a freed block serves the next object of its size and
// never a larger one, the thread keeps no more than its bound, and the objects made from it
// keep their values. The compile arenas: an arena goes with its last block, not before, and a
// discarded program's chunks serve the next compile.
#include "core/BlockPool.h"
#include "core/Sanitizer.h"
#include "core/VarText.h"
#include "script/fs_xml.h"
#include "script/fs_iblocks.h"
#include "script/fs_iilparser.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_istatement.h"
#include "script/fs_iscript.h"
#include "script/fs_ivariables.h"
#include "core/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs Body on a thread of its own, so that the kept blocks and arenas it sees are its alone;
// what Body finds wrong comes back.
std::vector<std::string> OnOwnThread(const std::function<void(std::vector<std::string>& Failures)>& Body) {
  std::vector<std::string> failures;
  std::thread([&] { Body(failures); }).join();
  return failures;
}

}  // namespace

TEST(ScriptBlocks, FreedBlocksServeTheirSizeWithinTheBound) {
#ifdef KELM_ADDRESS_SANITIZER
  GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer";
#endif
  std::size_t keptBefore = 0, keptAfterFlood = 0;
  const auto failures = OnOwnThread([&](std::vector<std::string>& failures) {
    for (std::size_t size : {1u, 8u, 24u, 96u, 200u, 400u, 504u}) {
      // The next object of the size takes the block the last one left.
      void* a = fsTakeBlock(size);
      fsGiveBlock(a, size);
      void* b = fsTakeBlock(size);
      if (a != b) failures.push_back("not reused at " + std::to_string(size));
      fsGiveBlock(b, size);
      // A block never serves an object larger than it is.
      void* small = fsTakeBlock(size);
      fsGiveBlock(small, size);
      void* large = fsTakeBlock(size + 64);
      if (large == small) failures.push_back("a block of " + std::to_string(size) + " serves " + std::to_string(size + 64));
      fsGiveBlock(large, size + 64);
    }
    // Far more freed blocks than the thread keeps (10,000 of some 512 bytes, 5 MB): the thread
    // keeps up to its bound and the rest goes back to the heap.
    keptBefore = blockpool::KeptBytes();
    std::vector<void*> blocks;
    for (int i = 0; i < 10000; ++i) blocks.push_back(fsTakeBlock(504));
    for (void* b : blocks) fsGiveBlock(b, 504);
    keptAfterFlood = blockpool::KeptBytes();
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_GT(keptAfterFlood, keptBefore);
  EXPECT_LE(keptAfterFlood, blockpool::kKeptBytes);
  EXPECT_GT(keptAfterFlood, blockpool::kKeptBytes - 1024);
}

TEST(ScriptBlocks, EveryBlockHoldsItsWholeSizeWhileOthersAreReused) {
  // Blocks of every size, each filled to its last byte with a pattern of its own, freed and
  // taken again in a mixed order: a block shorter than asked for, or handed out twice, shows
  // as a broken pattern.
  struct TLive {
    unsigned char* Block;
    std::size_t Size;
    unsigned char Mark;
  };
  std::vector<TLive> live;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto take = [&](std::size_t Size) {
    auto* b = static_cast<unsigned char*>(fsTakeBlock(Size));
    const auto mark = static_cast<unsigned char>(next() >> 24);
    std::memset(b, mark, Size);
    live.push_back({b, Size, mark});
  };
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 200; ++i) take(1 + next() % 600);
    for (std::size_t i = 0; i < live.size();) {
      if (next() % 2) {
        fsGiveBlock(live[i].Block, live[i].Size);
        live[i] = live.back();
        live.pop_back();
      } else {
        ++i;
      }
    }
  }
  std::size_t broken = 0;
  for (const TLive& l : live)
    for (std::size_t k = 0; k < l.Size; ++k) broken += l.Block[k] != l.Mark;
  EXPECT_EQ(broken, 0u);
  for (const TLive& l : live) fsGiveBlock(l.Block, l.Size);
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

// ---------------------------------------------------------------- compile arenas

TEST(ScriptBlocks, AnArenaGoesWithItsLastBlockAndServesGivenBlocksMeanwhile) {
#ifdef KELM_ADDRESS_SANITIZER
  GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer";
#endif
  const auto failures = OnOwnThread([](std::vector<std::string>& failures) {
    const std::size_t arenas = fsLiveArenas();
    std::unique_ptr<TfsVariable> early, late;
    void* nested = nullptr;
    {
      TfsBlockArenaScope scope;
      // A block given back while the compile runs serves the next block of its size only.
      void* a = fsTakeBlock(200);
      fsGiveBlock(a, 200);
      if (fsTakeBlock(200) != a) failures.push_back("a given block is not reused");
      void* b = fsTakeBlock(200);
      if (b == a) failures.push_back("a block is handed out twice");
      void* larger = fsTakeBlock(264);
      if (larger == b) failures.push_back("a block serves a larger size");
      if (fsLiveArenas() != arenas + 1) failures.push_back("no arena while blocks are taken");
      early = std::make_unique<TfsVariable>("Early", tcInteger, "Integer");
      {
        // An inner scope's blocks are an arena of their own, gone with them.
        TfsBlockArenaScope inner;
        nested = fsTakeBlock(64);
        if (fsLiveArenas() != arenas + 2) failures.push_back("no arena for the inner scope");
      }
      fsGiveBlock(nested, 64);
      if (fsLiveArenas() != arenas + 1) failures.push_back("the inner arena outlives its blocks");
      late = std::make_unique<TfsVariable>("Late", tcInteger, "Integer");
      late->SetRawValue(Variant(42));
      fsGiveBlock(a, 200);
      fsGiveBlock(b, 200);
      fsGiveBlock(larger, 264);
    }
    // The compile is over: the arena stays while any of its blocks is in use.
    const std::size_t kept = blockpool::KeptChunkBytes();
    fsGiveBlock(fsTakeBlock(264), 264);  // not from an arena: its own block
    early.reset();
    if (fsLiveArenas() != arenas + 1) failures.push_back("the arena went before its last block");
    if (late->Name() != "Late" || late->RawValue().AsInteger() != 42) failures.push_back("a surviving object changed");
    late.reset();
    if (fsLiveArenas() != arenas) failures.push_back("the arena stays after its last block");
    if (blockpool::KeptChunkBytes() <= kept) failures.push_back("the arena's chunks are not kept for the next compile");
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(ScriptBlocks, ACompiledProgramLivesInItsArenaUntilDiscarded) {
#ifdef KELM_ADDRESS_SANITIZER
  GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer";
#endif
  const auto failures = OnOwnThread([](std::vector<std::string>& failures) {
    const std::size_t arenas = fsLiveArenas();
    TfsScript s(nullptr);
    // Kept when a program is discarded, as the modules' names are.
    s.SetOwnerTag(fsModuleOwnerTag);
    s.RegisterType("Integer", tcInteger);
    s.SetOwnerTag(0);
    String text = "var total: Integer;\r\n";
    for (int i = 0; i < 200; ++i)
      text += "function F" + std::to_string(i) + "(a: Integer): Integer;\r\nvar j: Integer;\r\nbegin\r\n"
              "  Result := 0;\r\n  for j := 1 to a do Result := Result + j\r\nend;\r\n";
    text += "begin\r\n  total := 0;\r\n";
    for (int i = 0; i < 200; ++i) text += "  total := total + F" + std::to_string(i) + "(" + std::to_string(i % 5) + ");\r\n";
    text += "end.\r\n";
    for (int round = 0; round < 2; ++round) {
      s.Lines()->SetText(text);
      if (!s.CompileSource()) {
        failures.push_back("compile: " + s.CompileError());
        return;
      }
      if (fsLiveArenas() != arenas + 1) failures.push_back("the program is not in one arena");
      s.RunProgram();
      // 200 calls of 0 + 1 + 3 + 6 + 10 in turn.
      if (s.LookupName("total")->FetchValue().AsInteger() != 40 * 20) failures.push_back("wrong result");
      const std::size_t keptBefore = blockpool::KeptChunkBytes();
      s.DiscardProgram();
      if (fsLiveArenas() != arenas) failures.push_back("the discarded program's arena stays");
      if (blockpool::KeptChunkBytes() <= keptBefore) failures.push_back("the discarded program's chunks are not kept");
    }
    // The second compile took the chunks the first left, and left them again.
    if (blockpool::KeptChunkBytes() == 0) failures.push_back("no chunks kept");
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// A long program's front end holds about as much as the program built from it. The builder
// reads the front end's statements once, in the order they were made, and gives back the memory
// of those it is done with: the routines built later lie where the elements of earlier ones
// were, and a compile holds the larger of the two instead of both.
TEST(ScriptBlocks, ALongProgramIsBuiltInTheMemoryItsFrontEndIsDoneWith) {
#ifdef KELM_ADDRESS_SANITIZER
  GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer";
#endif
  const auto failures = OnOwnThread([](std::vector<std::string>& failures) {
    TfsScript s(nullptr);
    s.RegisterType("Integer", tcInteger);
    constexpr int kRoutines = 2000;
    String text;
    for (int i = 0; i < kRoutines; ++i)
      text += "function F" + std::to_string(i) + "(a: Integer): Integer;\r\nvar j: Integer;\r\nbegin\r\n"
              "  Result := a * 2 + 1;\r\n  for j := 1 to a do Result := Result + j * (j - 1)\r\nend;\r\n";
    text += "begin\r\nend.\r\n";
    // What CompileSource does, with a look at the front end's elements between its stages.
    TfsBlockArenaScope arena;
    TfsILParser parser(&s);
    parser.LoadGrammar("PascalScript");
    if (!parser.SourceToIL(text)) {
      failures.push_back("front end: " + s.CompileError());
      return;
    }
    std::vector<std::uintptr_t> elements;
    std::vector<const TfsXMLItem*> walk{parser.ILDoc()->Root()};
    while (!walk.empty()) {
      const TfsXMLItem* e = walk.back();
      walk.pop_back();
      elements.push_back(reinterpret_cast<std::uintptr_t>(e));
      for (int i = 0; i < e->Count(); ++i) walk.push_back(e->Items(i));
    }
    std::sort(elements.begin(), elements.end());
    auto whereAnElementWas = [&](const void* Object) {
      const auto at = reinterpret_cast<std::uintptr_t>(Object);
      auto next = std::upper_bound(elements.begin(), elements.end(), at);
      return next != elements.begin() && at < *(next - 1) + sizeof(TfsXMLItem);
    };
    parser.BuildProgram();
    if (!s.CompileError().empty()) {
      failures.push_back("build: " + s.CompileError());
      return;
    }
    // Each routine's body: an assignment and a for statement.
    int statements = 0, there = 0;
    for (int i = 0; i < kRoutines; ++i) {
      auto* f = dynamic_cast<TfsProcVariable*>(s.LookupName("F" + std::to_string(i)));
      if (!f) {
        failures.push_back("no routine F" + std::to_string(i));
        return;
      }
      const TfsStatement* body = f->LocalProgram()->MainStatement();
      for (int k = 0; k < body->StatementCount(); ++k, ++statements) there += whereAnElementWas(body->Statements(k));
    }
    if (statements != 2 * kRoutines) failures.push_back("not two statements a routine");
    // The first routines are built while the front end still holds all its memory; from there
    // on, the objects of most routines lie in it (about three in five all told).
    if (there < statements / 3)
      failures.push_back(std::to_string(there) + " statements of " + std::to_string(statements) +
                         " where the front end's elements were");
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// ---------------------------------------------------------------- the thread's one rule

namespace {

// The objects whose memory is the thread's blocks: made and freed as their users make and free
// them.
struct TBlockUser {
  const char* What;
  std::function<void*()> Make;
  std::function<void(void*)> Free;
};

const TBlockUser kBlockUsers[] = {
    {"script variable", [] { return static_cast<void*>(new TfsVariable("V", tcInteger, "Integer")); },
     [](void* P) { delete static_cast<TfsVariable*>(P); }},
    {"XML element", [] { return static_cast<void*>(new TfsXMLItem); }, [](void* P) { delete static_cast<TfsXMLItem*>(P); }},
    {"string variant's text", [] { return static_cast<void*>(new TVarText(String("a text"))); },
     [](void* P) { delete static_cast<TVarText*>(P); }},
};

}  // namespace

// For each user: an object made on one thread and freed on another is the next object of its
// kind made there, whether the thread that made it still runs or has ended; and a flood of
// objects freed on one thread leaves it no more than the bound, within one block of it.
TEST(ScriptBlocks, EveryUserKeepsTheThreadsOneRule) {
#ifdef KELM_ADDRESS_SANITIZER
  GTEST_SKIP() << "blocks go straight to the heap under the address sanitizer";
#endif
  for (const TBlockUser& u : kBlockUsers) {
    SCOPED_TRACE(u.What);
    // Made here, freed on a thread of its own, made again there.
    void* made = u.Make();
    void* again = nullptr;
    std::thread([&] {
      u.Free(made);
      again = u.Make();
      u.Free(again);
    }).join();
    EXPECT_EQ(again, made);
    // Made on a thread that has ended by the time it is freed here.
    void* orphan = nullptr;
    std::thread([&] { orphan = u.Make(); }).join();
    std::thread([&] {
      u.Free(orphan);
      void* next = u.Make();
      EXPECT_EQ(next, orphan);
      u.Free(next);
    }).join();
    // Far more freed than the bound holds.
    std::size_t kept = 0;
    std::thread([&] {
      std::vector<void*> objects;
      for (int i = 0; i < 100000; ++i) objects.push_back(u.Make());
      for (void* o : objects) u.Free(o);
      kept = blockpool::KeptBytes();
    }).join();
    EXPECT_LE(kept, blockpool::kKeptBytes);
    EXPECT_GT(kept, blockpool::kKeptBytes - 256);
  }
}
