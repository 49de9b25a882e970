// TList, TTypedList, TObjectList and TBits.
#include "core/Classes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the pointer lists and the bit set through their public calls: entry order, returned
// indexes, error texts, capacity and, at most length, which objects an owning list frees. The
// plain list tests use small integers cast to pointers as entries; they are compared and never
// followed. The ownership tests use heap objects that raise an int when built and lower it when
// destroyed, so a leak leaves the count too high. That int is declared before the list, since an
// owning list still destroys objects as it leaves scope.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }
std::intptr_t V(void* p) { return reinterpret_cast<std::intptr_t>(p); }

std::vector<std::intptr_t> Contents(const TList& l) {
  std::vector<std::intptr_t> r;
  for (void* p : l) r.push_back(V(p));
  return r;
}

// Counts how many instances are alive, to see which lists free their objects.
class TCounted : public TObject {
public:
  explicit TCounted(int& alive, int key = 0) : Alive(alive), Key(key) { ++Alive; }
  ~TCounted() override { --Alive; }
  // Bound to the test's own counter, which must outlive every instance because the destructor
  // still writes through it.
  int& Alive;
  int Key;
};

}  // namespace

TEST(TList, AddInsertDeleteKeepOrderAndReturnIndexes) {
  TList l;
  EXPECT_EQ(l.Add(P(10)), 0);
  EXPECT_EQ(l.Add(P(30)), 1);
  // Pushes 30 up to index 2, so the list has three entries and the next insert at 3 lands exactly
  // at the end.
  l.Insert(1, P(20));
  l.Insert(3, P(40));  // at the end is allowed
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{10, 20, 30, 40}));
  l.Delete(0);
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{20, 30, 40}));
  EXPECT_EQ(V(l.First()), 20);
  EXPECT_EQ(V(l.Last()), 40);
  EXPECT_EQ(l.IndexOf(P(40)), 2);
  EXPECT_EQ(l.IndexOf(P(99)), -1);
}

TEST(TList, IndexErrorsNameTheIndex) {
  TList l;
  l.Add(P(1));
  // All cases run against the same one-entry list, so a refused call must leave it as it was.
  // Insert accepts 0 to Count, which makes 2 its first bad index here; Items, Delete and Move
  // already refuse 1.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"Items past the end", [&] { l.Items(1); }, "列表索引越界 (1)"},
      {"negative Items", [&] { l.Items(-1); }, "列表索引越界 (-1)"},
      {"Insert past the end", [&] { l.Insert(2, P(5)); }, "列表索引越界 (2)"},
      {"Delete past the end", [&] { l.Delete(1); }, "列表索引越界 (1)"},
      {"Move to past the end", [&] { l.Move(0, 1); }, "列表索引越界 (1)"},
      {"Exchange past the end", [&] { l.Exchange(0, 3); }, "列表索引越界 (3)"},
      {"capacity below count", [&] { l.SetCapacity(0); }, "列表容量越界 (0)"},
      {"negative count", [&] { l.SetCount(-1); }, "列表项数越界 (-1)"},
  };
  for (auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{1}));  // nothing changed on the way
  TList empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
}

TEST(TList, RemoveExtractMoveExchangePack) {
  TList l;
  for (int i = 1; i <= 5; ++i) l.Add(P(i));
  // Remove answers the index the entry had, or -1 when it is absent; Extract answers the entry
  // itself, or nullptr.
  EXPECT_EQ(l.Remove(P(3)), 2);
  EXPECT_EQ(l.Remove(P(3)), -1);
  EXPECT_EQ(V(l.Extract(P(5))), 5);
  EXPECT_EQ(l.Extract(P(5)), nullptr);
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{1, 2, 4}));
  // The target index counts after the entry is taken out: {1, 2, 4} without 1 is {2, 4}, and index
  // 2 is then its end.
  l.Move(0, 2);
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{2, 4, 1}));
  l.Exchange(0, 2);
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{1, 4, 2}));
  l.SetCount(5);  // grows with nil entries
  EXPECT_EQ(l.Count(), 5);
  EXPECT_EQ(l.Items(4), nullptr);
  // The list is now {1, nil, 2, nil, nil}; Pack must drop nil entries in the middle as well as at
  // the end and keep the rest in order.
  l.SetItems(1, nullptr);
  l.Pack();
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{1, 2}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
}

TEST(TList, SortIsStableAndUsesTheCompareFunction) {
  TList l;
  // tens digit is the key; units digit records the original order
  for (int v : {31, 12, 33, 11, 22, 13}) l.Add(P(v));
  // 12, 11 and 13 all compare as 0, so only a stable sort keeps them in the order they were added.
  l.Sort([](void* a, void* b) { return static_cast<int>(V(a) / 10 - V(b) / 10); });
  EXPECT_EQ(Contents(l), (std::vector<std::intptr_t>{12, 11, 13, 22, 31, 33}));
}

TEST(TList, CapacityGrowsAheadOfCount) {
  TList l;
  for (int i = 0; i < 1000; ++i) {
    l.Add(P(i));
    ASSERT_GE(l.Capacity(), l.Count());
  }
  l.SetCapacity(2000);
  EXPECT_EQ(l.Capacity(), 2000);
  EXPECT_EQ(l.Count(), 1000);
}

TEST(TTypedList, GivesTypedItems) {
  int a = 1, b = 2;
  TTypedList<int> l;
  l.Add(&a);
  l.Add(&b);
  EXPECT_EQ(*l[1], 2);
  // Subtracting x from y sorts downwards, so b (2) comes first and a is found at index 1 below.
  l.Sort([](int* x, int* y) { return *y - *x; });
  EXPECT_EQ(l.First(), &b);
  EXPECT_EQ(l.Remove(&a), 1);
}

TEST(TObjectList, FreesOnlyWhenOwningAndNeverOnExtract) {
  int alive = 0;
  {
    TObjectList borrowed;  // the default keeps the objects alive
    auto* x = new TCounted(alive);
    borrowed.Add(x);
    borrowed.Delete(0);
    EXPECT_EQ(alive, 1);
    // The same pointer can go in again because Delete left the object alive; this time Clear is
    // tried on it.
    borrowed.Add(x);
    borrowed.Clear();
    EXPECT_EQ(alive, 1);
    delete x;
  }
  EXPECT_EQ(alive, 0);
  {
    TObjectList owning(true);
    owning.Add(new TCounted(alive));
    owning.Add(new TCounted(alive));
    auto* kept = new TCounted(alive);
    owning.Add(kept);
    owning.Add(new TCounted(alive));
    EXPECT_EQ(alive, 4);
    owning.Delete(0);
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(owning.Extract(kept), kept);  // handed back, not freed
    EXPECT_EQ(alive, 3);
    // The list holds two objects at this point and kept is outside it. The new object raises the
    // count to 4 before the call, and freeing the old entry 0 brings it back to 3.
    owning.SetItems(0, new TCounted(alive));  // the replaced object is freed
    EXPECT_EQ(alive, 3);
    delete kept;
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0) << "the destructor frees what an owning list holds";
}

// The ways an owning object list's entries are replaced, each on a list of a, b, c and one
// object in two entries: an object goes when no entry holds it after the change, once; the
// rest go with the list.
TEST(TObjectList, AnOwningListFreesAnObjectOnlyWhenNoEntryHoldsIt) {
  int alive = 0;
  struct TStep {
    const char* What;
    std::function<void(TObjectList&, TObject* Shared)> Apply;
    int AliveAfter;  // of the four objects
  };
  const TStep steps[] = {
      {"one of two entries of an object deleted", [](TObjectList& l, TObject* shared) { l.Remove(shared); }, 4},
      {"both entries of an object deleted", [](TObjectList& l, TObject* shared) {
         l.Remove(shared);
         l.Remove(shared);
       }, 3},
      {"one of two entries of an object replaced", [](TObjectList& l, TObject* shared) {
         l.SetItems(l.IndexOf(shared), l.Items(0));
       }, 4},
      {"an entry replaced by an object another entry holds", [](TObjectList& l, TObject*) {
         // b loses its only entry and is freed, while a now sits in two entries and must still be
         // freed once at the end.
         l.SetItems(1, l.Items(0));
       }, 3},
      {"cleared: each object once", [](TObjectList& l, TObject*) { l.Clear(); }, 0},
      {"a copy edited and assigned back", [](TObjectList& l, TObject*) {
         // The copy doesn't own, so deleting from it frees nothing; a goes only when the shorter
         // list is assigned back.
         TObjectList copy;
         copy.Assign(&l);
         copy.Delete(0);
         l.Assign(&copy);
       }, 3},
      {"assigned from a list holding one of its objects", [](TObjectList& l, TObject*) {
         TObjectList other;
         // b is in both lists, so Assign must not free it while replacing the old entries; a, c
         // and the shared object go.
         other.Add(l.Items(1));
         l.Assign(&other);
       }, 1},
      {"assigned from a list holding the shared object once", [](TObjectList& l, TObject* shared) {
         TList other;
         other.Add(shared);
         l.Assign(&other);
       }, 1},
      {"its count cut", [](TObjectList& l, TObject*) { l.SetCount(2); }, 2},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    {
      // Each step starts from {a, b, c, shared, shared}: five entries, four objects.
      TObjectList l(true);
      for (int i = 0; i < 3; ++i) l.Add(new TCounted(alive, i));
      auto* shared = new TCounted(alive, 9);
      l.Add(shared);
      l.Add(shared);
      step.Apply(l, shared);
      EXPECT_EQ(alive, step.AliveAfter);
    }
    EXPECT_EQ(alive, 0) << "freeing the list frees what its entries held, once";
  }
  // Made owning with an object in two entries: it counts both.
  {
    TObjectList l;
    auto* x = new TCounted(alive);
    l.Add(x);
    l.Add(x);
    // Ownership is switched on after both adds, so entries made while borrowing have to be counted
    // too; otherwise Delete(0) would free x under the remaining entry.
    l.SetOwnsObjects(true);
    l.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TObjectList, FindInstanceOf) {
  int alive = 0;
  TObjectList l(true);
  l.Add(new TObject);
  l.Add(new TCounted(alive));
  EXPECT_EQ(l.FindInstanceOf(TObject::StaticClass(), true), 0);
  // With false a descendant matches as well, and the start index 1 skips the plain TObject at 0.
  EXPECT_EQ(l.FindInstanceOf(TObject::StaticClass(), false, 1), 1);
}

TEST(TBits, GrowsOnWriteAndRefusesBadIndexes) {
  TBits b;
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.OpenBit(), 0);
  b.SetBits(0, true);
  b.SetBits(1, true);
  // Writing index 5 stretches the size to 6; the skipped bits 2 to 4 read as false.
  b.SetBits(5, true);
  EXPECT_EQ(b.Size(), 6);
  EXPECT_TRUE(b[5]);
  EXPECT_FALSE(b[4]);
  EXPECT_EQ(b.OpenBit(), 2);
  for (int i = 2; i < 5; ++i) b.SetBits(i, true);
  EXPECT_EQ(b.OpenBit(), 6) << "all set: the first free slot is Size";
  try {
    // Reading never grows the set: an index equal to Size throws, where a write would extend it.
    b.Bits(6);
    ADD_FAILURE() << "read past the size";
  } catch (const EBitsError& e) {
    EXPECT_EQ(e.Message(), "位索引越界");
  }
  EXPECT_THROW(b.SetBits(-1, true), EBitsError);
  EXPECT_THROW(b.SetSize(-1), EBitsError);
  b.SetSize(2);
  EXPECT_EQ(b.Size(), 2);
  // Bit 3 was set before the shrink, so its old value would show here if it weren't cleared.
  b.SetSize(4);
  EXPECT_FALSE(b[3]) << "bits that come back after shrinking start clear";
}

// A nil entry is never announced as added or freed, so extracting it announces nothing either:
// the entry goes and every object stays alive, in an owning list and a borrowing one.
TEST(TObjectList, ANilEntryIsExtractedLikeAnyOther) {
  int alive = 0;
  for (bool owning : {true, false}) {
    SCOPED_TRACE(owning ? "owning" : "borrowing");
    TCounted* a = new TCounted(alive, 1);
    TCounted* b = new TCounted(alive, 2);
    {
      TObjectList l(owning);
      l.Add(a);
      l.Add(nullptr);
      l.Add(b);
      EXPECT_EQ(l.Extract(nullptr), nullptr);
      // Extract returns nullptr whether or not it found a nil entry, so the count is what tells
      // the two apart.
      ASSERT_EQ(l.Count(), 2);
      EXPECT_EQ(l.Items(0), a);
      EXPECT_EQ(l.Items(1), b);
      EXPECT_EQ(alive, 2);
      EXPECT_EQ(l.Extract(nullptr), nullptr) << "none left";
      EXPECT_EQ(l.Count(), 2);
      EXPECT_EQ(l.Extract(a), a);
      EXPECT_EQ(alive, 2) << "an extracted object is the caller's";
    }
    EXPECT_EQ(alive, owning ? 1 : 2) << "the list frees what it still held";
    delete a;
    // An owning list has freed b already, so deleting it again here would be a double free.
    if (!owning) delete b;
    EXPECT_EQ(alive, 0);
  }
}
