// Object handles and the stack-space guard.
#include "core/ObjectHandles.h"
#include "core/StackSpace.h"
#include "core/Component.h"

#include "LimitedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

TEST(ObjectHandles, NilAndUnknownIdsAnswerNothing) {
  EXPECT_EQ(HandleOf(nullptr), 0);
  EXPECT_EQ(ObjectOf(0), nullptr);
  EXPECT_EQ(ObjectOf(-5), nullptr);
  EXPECT_EQ(ObjectOf(0x7FFFFFF0), nullptr);
}

TEST(ObjectHandles, AHandleIsStableAndDiesWithItsObject) {
  int before = ObjectHandleCount();
  auto a = std::make_unique<TComponent>(nullptr);
  auto b = std::make_unique<TComponent>(nullptr);
  Integer ha = HandleOf(a.get());
  Integer hb = HandleOf(b.get());
  EXPECT_NE(ha, 0);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(HandleOf(a.get()), ha);  // asked again: the same id
  EXPECT_EQ(ObjectOf(ha), a.get());
  EXPECT_EQ(ObjectOf<TComponent>(hb), b.get());
  EXPECT_EQ(ObjectHandleCount(), before + 2);

  a.reset();
  EXPECT_EQ(ObjectOf(ha), nullptr);  // freed: the id leads nowhere
  EXPECT_EQ(ObjectOf(hb), b.get());
  EXPECT_EQ(ObjectHandleCount(), before + 1);

  // A new object at the freed address gets a new id; the old one stays dead.
  auto c = std::make_unique<TComponent>(nullptr);
  Integer hc = HandleOf(c.get());
  EXPECT_NE(hc, ha);
  EXPECT_EQ(ObjectOf(ha), nullptr);
  b.reset();
  c.reset();
  EXPECT_EQ(ObjectHandleCount(), before);
}

// Whether an object may hold a handle: never "no" for one that holds one. With no handle live
// anywhere, "no" for every object.
TEST(ObjectHandles, AnObjectWithAHandleMayHoldOne) {
  std::vector<std::unique_ptr<TComponent>> objects;
  for (int i = 0; i < 200; ++i) objects.push_back(std::make_unique<TComponent>(nullptr));
  const int live = ObjectHandleCount();
  std::vector<Integer> handles;
  for (int i = 0; i < 200; i += 3) handles.push_back(HandleOf(objects[static_cast<std::size_t>(i)].get()));
  for (int i = 0; i < 200; i += 3) EXPECT_TRUE(MayHoldHandle(objects[static_cast<std::size_t>(i)].get())) << i;
  for (int i = 0; i < 200; i += 3) objects[static_cast<std::size_t>(i)].reset();
  EXPECT_EQ(ObjectHandleCount(), live);
  if (live == 0) {
    for (const auto& o : objects) {
      if (o) {
        EXPECT_FALSE(MayHoldHandle(o.get()));
      }
    }
  }
}

TEST(ObjectHandles, OwnedComponentsFreedWithTheirOwnerLoseTheirHandles) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* child = new TComponent(owner.get());
  Integer h = HandleOf(child);
  EXPECT_EQ(ObjectOf(h), child);
  owner.reset();
  EXPECT_EQ(ObjectOf(h), nullptr);
}

// Lookups answered from the thread's memory of its last ones: every handle sharing a place
// there, looked up again and again while objects come and go on this thread and another,
// answers its own object while it lives and nothing once it is freed, wherever it was freed.
TEST(ObjectHandles, RememberedLookupsDieWithTheirObjectsOnAnyThread) {
  constexpr int kObjects = 48;  // three times as many as the memory has places
  std::vector<std::unique_ptr<TComponent>> objects;
  std::vector<Integer> handles;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(std::make_unique<TComponent>(nullptr));
    handles.push_back(HandleOf(objects.back().get()));
  }
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kObjects; ++i) ASSERT_EQ(ObjectOf(handles[std::size_t(i)]), objects[std::size_t(i)].get());
  // Every other one freed on another thread, each just looked up here.
  std::thread([&] {
    for (int i = 0; i < kObjects; i += 2) objects[std::size_t(i)].reset();
  }).join();
  for (int i = 0; i < kObjects; ++i)
    EXPECT_EQ(ObjectOf(handles[std::size_t(i)]), i % 2 ? objects[std::size_t(i)].get() : nullptr) << i;
  // And freed here, right after a lookup of the same handle.
  for (int i = 1; i < kObjects; i += 2) {
    ASSERT_EQ(ObjectOf(handles[std::size_t(i)]), objects[std::size_t(i)].get());
    objects[std::size_t(i)].reset();
    EXPECT_EQ(ObjectOf(handles[std::size_t(i)]), nullptr) << i;
  }
}

// A handle just handed out is remembered as a lookup is: looked up next it answers its object,
// and nothing once the object is freed, on another thread or right here, with no lookup between.
TEST(ObjectHandles, HandlesJustGivenOutDieWithTheirObjects) {
  constexpr int kObjects = 48;
  std::vector<std::unique_ptr<TComponent>> objects;
  std::vector<Integer> handles;
  for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<TComponent>(nullptr));
  for (int i = 0; i < kObjects; ++i) {
    handles.push_back(HandleOf(objects[std::size_t(i)].get()));
    ASSERT_EQ(ObjectOf(handles.back()), objects[std::size_t(i)].get()) << i;
  }
  for (int i = 0; i < kObjects; i += 2) ASSERT_EQ(HandleOf(objects[std::size_t(i)].get()), handles[std::size_t(i)]);
  std::thread([&] {
    for (int i = 0; i < kObjects; i += 2) objects[std::size_t(i)].reset();
  }).join();
  for (int i = 1; i < kObjects; i += 2) {
    ASSERT_EQ(HandleOf(objects[std::size_t(i)].get()), handles[std::size_t(i)]);
    objects[std::size_t(i)].reset();
  }
  for (int i = 0; i < kObjects; ++i) EXPECT_EQ(ObjectOf(handles[std::size_t(i)]), nullptr) << i;
}

// A place's own remembered object: its object while it lives, nothing once it is freed here or
// on another thread, another handle's object when asked for that one, and an id not given out
// yet answers nothing until an object receives it.
TEST(ObjectHandles, ARememberedObjectAnswersWhileItsObjectLives) {
  auto a = std::make_unique<TComponent>(nullptr);
  auto b = std::make_unique<TComponent>(nullptr);
  const Integer ha = HandleOf(a.get()), hb = HandleOf(b.get());
  TRememberedObject place;
  EXPECT_EQ(place.Of(ha), a.get());
  EXPECT_EQ(place.Of(ha), a.get());
  EXPECT_EQ(place.Of(hb), b.get());
  std::thread([&] { b.reset(); }).join();
  EXPECT_EQ(place.Of(hb), nullptr);
  EXPECT_EQ(place.Of(ha), a.get());
  a.reset();
  EXPECT_EQ(place.Of(ha), nullptr);

  auto c = std::make_unique<TComponent>(nullptr);
  const Integer next = HandleOf(c.get()) + 1;
  EXPECT_EQ(place.Of(next), nullptr);
  auto d = std::make_unique<TComponent>(nullptr);
  ASSERT_EQ(HandleOf(d.get()), next);
  EXPECT_EQ(place.Of(next), d.get());
}

// Objects that never had a handle leave the table alone when they go, even while others hold
// handles; objects that had one are dropped from it.
TEST(ObjectHandles, ObjectsWithoutHandlesComeAndGoBesideHandledOnes) {
  int before = ObjectHandleCount();
  auto kept = std::make_unique<TComponent>(nullptr);
  Integer hk = HandleOf(kept.get());
  for (int i = 0; i < 100; ++i) {
    auto plain = std::make_unique<TComponent>(nullptr);
    auto* handled = new TComponent(plain.get());
    if (i % 2) { ASSERT_NE(HandleOf(handled), 0); }
    plain.reset();  // frees the handled one too, as its owner
  }
  EXPECT_EQ(ObjectHandleCount(), before + 1);
  EXPECT_EQ(ObjectOf(hk), kept.get());
  kept.reset();
  EXPECT_EQ(ObjectOf(hk), nullptr);
  EXPECT_EQ(ObjectHandleCount(), before);
}

// Thousands of handled objects, most of them freed in a scattered order, the table growing and
// shrinking around them: every survivor keeps the id it was given first, asked by its object and
// by its id, every freed one's id leads nowhere, and the objects made after get ids never given.
TEST(ObjectHandles, SurvivorsKeepTheirIdsWhileManyAroundThemGo) {
  const int before = ObjectHandleCount();
  constexpr int kObjects = 6000;
  std::vector<std::unique_ptr<TComponent>> objects;
  std::vector<Integer> ids;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(std::make_unique<TComponent>(nullptr));
    ids.push_back(HandleOf(objects.back().get()));
  }
  // A fixed scatter: two of every three go, in the order a stride through the list gives.
  std::vector<bool> gone(kObjects, false);
  for (int k = 0, i = 0; k < kObjects; ++k, i = (i + 2557) % kObjects)
    if (i % 3 != 0) {
      objects[std::size_t(i)].reset();
      gone[std::size_t(i)] = true;
    }
  EXPECT_EQ(ObjectHandleCount(), before + kObjects / 3);
  for (int i = 0; i < kObjects; ++i) {
    if (gone[std::size_t(i)]) {
      EXPECT_EQ(ObjectOf(ids[std::size_t(i)]), nullptr) << i;
      continue;
    }
    EXPECT_EQ(HandleOf(objects[std::size_t(i)].get()), ids[std::size_t(i)]) << i;
    EXPECT_EQ(ObjectOf(ids[std::size_t(i)]), objects[std::size_t(i)].get()) << i;
  }
  const Integer highest = *std::max_element(ids.begin(), ids.end());
  std::vector<std::unique_ptr<TComponent>> later;
  for (int i = 0; i < kObjects / 2; ++i) {
    later.push_back(std::make_unique<TComponent>(nullptr));
    EXPECT_GT(HandleOf(later.back().get()), highest) << i;
  }
  for (int i = 0; i < kObjects; i += 3) EXPECT_EQ(HandleOf(objects[std::size_t(i)].get()), ids[std::size_t(i)]) << i;
  objects.clear();
  later.clear();
  EXPECT_EQ(ObjectHandleCount(), before);
}

// Threads create and free objects, some with handles, while the main thread looks handles up;
// a handle taken on one thread dies with its object freed on another.
TEST(ObjectHandles, HandlesStayConsistentAcrossThreads) {
  int before = ObjectHandleCount();
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::unique_ptr<TComponent>> passed(kThreads);
  std::vector<Integer> passedHandles(kThreads);
  std::vector<const TObject*> passedAt(kThreads);  // compared, never followed
  for (int t = 0; t < kThreads; ++t) {
    passed[std::size_t(t)] = std::make_unique<TComponent>(nullptr);
    passedAt[std::size_t(t)] = passed[std::size_t(t)].get();
    passedHandles[std::size_t(t)] = HandleOf(passed[std::size_t(t)].get());
  }
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        auto a = std::make_unique<TComponent>(nullptr);
        auto b = std::make_unique<TComponent>(nullptr);
        Integer h = (i + t) % 3 == 0 ? HandleOf(a.get()) : 0;
        if (h && ObjectOf(h) != a.get()) ++bad;
        a.reset();
        b.reset();
        if (h && ObjectOf(h) != nullptr) ++bad;
      }
      passed[std::size_t(t)].reset();  // made and given a handle on the main thread
    });
  for (int i = 0; i < kRounds; ++i)
    for (int t = 0; t < kThreads; ++t) {
      TObject* o = ObjectOf(passedHandles[std::size_t(t)]);
      if (o && o != passedAt[std::size_t(t)]) ++bad;
    }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  for (Integer h : passedHandles) EXPECT_EQ(ObjectOf(h), nullptr);
  EXPECT_EQ(ObjectHandleCount(), before);
}

// Tens of thousands of handles (as a large report gives its named objects) make the table's
// filter grow several times while other threads free handled objects. Each freed object,
// whichever filter its thread read, leaves the table; plain objects freed beside them leave
// every handle alone.
TEST(ObjectHandles, AGrowingTableLosesNoEntryWhileObjectsGoOnOtherThreads) {
  const int before = ObjectHandleCount();
  constexpr int kThreads = 3, kPerThread = 20000;
  struct TBatch {
    std::vector<std::unique_ptr<TComponent>> Objects;
    std::vector<Integer> Handles;
    std::vector<const TObject*> At;  // compared, never followed
  };
  std::vector<TBatch> batches(kThreads);
  std::vector<std::unique_ptr<TComponent>> kept;  // handled on the main thread, kept to the end
  std::vector<Integer> keptHandles;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    TBatch& b = batches[std::size_t(t)];
    for (int i = 0; i < kPerThread; ++i) {
      b.Objects.push_back(std::make_unique<TComponent>(nullptr));
      b.At.push_back(b.Objects.back().get());
      b.Handles.push_back(HandleOf(b.Objects.back().get()));
    }
    // This batch goes on a thread of its own while the main thread hands out more handles.
    threads.emplace_back([&b, &bad] {
      for (std::size_t i = 0; i < b.Objects.size(); ++i) {
        auto plain = std::make_unique<TComponent>(nullptr);
        b.Objects[i].reset();
        plain.reset();
        if (ObjectOf(b.Handles[i]) != nullptr) ++bad;
      }
    });
    for (int i = 0; i < kPerThread / 2; ++i) {
      kept.push_back(std::make_unique<TComponent>(nullptr));
      keptHandles.push_back(HandleOf(kept.back().get()));
    }
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(ObjectHandleCount(), before + static_cast<int>(kept.size()));
  for (const TBatch& b : batches)
    for (Integer h : b.Handles) ASSERT_EQ(ObjectOf(h), nullptr);
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(ObjectOf(keptHandles[i]), kept[i].get());
  // Handles are never given twice, however large the table grew.
  std::vector<Integer> all = keptHandles;
  for (const TBatch& b : batches) all.insert(all.end(), b.Handles.begin(), b.Handles.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  kept.clear();
  for (Integer h : keptHandles) ASSERT_EQ(ObjectOf(h), nullptr);
  EXPECT_EQ(ObjectHandleCount(), before);
}

// An object that has its handle is answered without the table's lock: threads asking for the
// handles of objects they hold, over and over, get the ids first given while another thread
// makes the table grow and moves entries about, handing out handles to objects and freeing
// them. A reading that met a change half-made must not answer from it (an entry moved while it
// was read pairs one object with another's id).
TEST(ObjectHandles, HandlesAskedAgainKeepTheirIdsWhileTheTableChanges) {
  const int before = ObjectHandleCount();
  constexpr int kHeld = 64, kReaders = 2, kChurnRounds = 100, kChurn = 4000;
  std::vector<std::unique_ptr<TComponent>> held;
  std::vector<Integer> ids;
  for (int i = 0; i < kHeld; ++i) {
    held.push_back(std::make_unique<TComponent>(nullptr));
    ids.push_back(HandleOf(held.back().get()));
  }
  std::atomic<bool> churning{true};
  std::atomic<long> wrong{0}, asked{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&] {
      // At least one whole pass, then on until the churn is over.
      for (int pass = 0; pass == 0 || churning.load(std::memory_order_acquire); ++pass)
        for (int i = 0; i < kHeld; ++i) {
          if (HandleOf(held[std::size_t(i)].get()) != ids[std::size_t(i)]) ++wrong;
          ++asked;
        }
    });
  std::thread churn([&] {
    for (int round = 0; round < kChurnRounds; ++round) {
      std::vector<std::unique_ptr<TComponent>> batch;
      for (int i = 0; i < kChurn; ++i) {
        batch.push_back(std::make_unique<TComponent>(nullptr));
        HandleOf(batch.back().get());
      }
      // Freed in a scattered order: entries after each move back into the holes it leaves.
      for (int i = 0; i < kChurn; ++i) batch[std::size_t((i * 1237) % kChurn)].reset();
    }
    churning.store(false, std::memory_order_release);
  });
  churn.join();
  for (auto& th : readers) th.join();
  EXPECT_EQ(wrong.load(), 0) << "of " << asked.load();
  for (int i = 0; i < kHeld; ++i) ASSERT_EQ(HandleOf(held[std::size_t(i)].get()), ids[std::size_t(i)]) << i;
  held.clear();
  EXPECT_EQ(ObjectHandleCount(), before);
}

namespace {
// Deeper than any stack holds (a million frames of 4 KiB): the check must stop it first.
int Recurse(int depth) {
  if (depth > 1000000) return 0;
  CheckStackSpace(256 * 1024);
  volatile char pad[4096];
  pad[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + pad[0];
}
}  // namespace

TEST(StackSpace, DeepRecursionStopsWithStackOverflow) {
  EXPECT_GT(StackSpaceLeft(), 64u * 1024);
  try {
    Recurse(0);
    FAIL() << "no error";
  } catch (const EStackOverflow& e) {
    EXPECT_EQ(e.Message(), "堆栈溢出");
  }
}

// Under an unlimited stack limit the main thread's stack is reported as the whole gap below
// it (tens of terabytes): the guard still stops a recursion that would take gigabytes, where
// the process would otherwise grow until the memory ran out (here a cap of 4 GB, which ends
// it with SIGSEGV).
TEST(StackSpace, AnUnlimitedStackIsGuardedAsALimitedOne) {
  if (InLimitedChild()) {
    EXPECT_LT(StackSpaceLeft(), std::size_t{1} << 30);
    EXPECT_GT(StackSpaceLeft(), std::size_t{1} << 20);
    try {
      Recurse(0);
      ADD_FAILURE() << "no error";
    } catch (const EStackOverflow& e) {
      EXPECT_EQ(e.Message(), "堆栈溢出");
    }
    return;
  }
  TLimitedRun run;
  if (!RunCaseUnderLimits(rlim_t{4} << 30, run)) GTEST_SKIP() << run.Output;
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
}

namespace {
// Frames of 4 KiB down to where the floor stops them; Lowest is the deepest frame's address.
int RecurseToFloor(const TStackFloor& Floor, int Depth, std::uintptr_t& Lowest) {
  if (Depth > 1000000) return 0;  // 4 GB of frames: never reached while the floor holds
  Floor.Check();
  volatile char pad[4096];
  pad[0] = static_cast<char>(Depth);
  Lowest = reinterpret_cast<std::uintptr_t>(&pad[0]);
  return RecurseToFloor(Floor, Depth + 1, Lowest) + pad[0];
}

// Runs Body on a thread of its own whose stack is StackSize bytes.
template <typename F>
void OnStackOf(std::size_t StackSize, F Body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, StackSize), 0);
  pthread_t thread;
  auto run = [](void* Arg) -> void* {
    (*static_cast<F*>(Arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &Body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}
}  // namespace

// The floor read once answers where the thread's stack ends: on a thread of 1 MiB, a reserve
// larger than the whole stack is refused at once, and a recursion stops with 堆栈溢出 when
// about 1 MiB less the reserve is used, not sooner and before the stack's end.
TEST(StackSpace, AFloorReadOnceStopsWhereTheReserveBegins) {
  constexpr std::size_t kStack = std::size_t{1} << 20, kReserve = 256 * 1024;
  bool refusedWhole = false, topPassed = false, stopped = false;
  std::string message;
  std::uintptr_t top = 0, lowest = 0;
  OnStackOf(kStack, [&] {
    char here = 0;
    top = reinterpret_cast<std::uintptr_t>(&here);
    try {
      TStackFloor(2 * kStack).Check();
    } catch (const EStackOverflow&) {
      refusedWhole = true;
    }
    TStackFloor(64 * 1024).Check();
    topPassed = true;
    try {
      RecurseToFloor(TStackFloor(kReserve), 0, lowest);
    } catch (const EStackOverflow& e) {
      stopped = true;
      message = e.Message();
    }
  });
  EXPECT_TRUE(refusedWhole);
  EXPECT_TRUE(topPassed);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(message, "堆栈溢出");
  // What the recursion used: the stack less the reserve, give or take a frame and what the
  // thread keeps at its top (its own data, the test's first frames).
  const std::size_t used = top - lowest;
  EXPECT_GT(used, kStack - kReserve - 64 * 1024);
  EXPECT_LT(used, kStack - kReserve + 16 * 1024);
}
