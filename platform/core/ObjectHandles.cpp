// The handle table: two hash maps, object to id and id to object, changed under one mutex,
// because objects may be destroyed on any thread while the scripts run on the GUI thread; the
// object to id map is read without it for an object that has its id already.
//
// Most objects never receive a handle, yet every one of them is destroyed through ~TObject.
// Beside the table, a filter marks the buckets of addresses that hold a handled object: one
// bit per bucket, read without the lock, over a count per bucket kept under it. A destroyed
// object whose bucket's bit is clear cannot be in the table and skips the lock. Bits and counts
// change only under the lock, and an object with a handle keeps its bucket's bit set until its
// own entry goes, so the test without the lock never misses an entry. While no object has a
// handle at all (the count of entries is zero), not even the filter is read.
//
// The filter grows with the table, keeping at least eight buckets per entry, so that however
// many objects hold handles (a report hands one to each of its named objects) an object
// without one still finds its bit clear nearly always, and the bits stay few enough to sit in
// the cache. A count is one byte; one that reaches 255 stays there, its bit set, until the next
// growth counts the buckets afresh (an object in that bucket then only takes the lock
// needlessly). The bits of a filter that has been replaced are kept, never freed nor changed
// again: a thread may still be reading them, and every object that had a handle when they were
// replaced is still marked in them.
#include "core/ObjectHandles.h"

#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct TFilter {
  int Bits;                          // 1 << Bits buckets
  std::atomic<std::uint64_t>* Marks;  // a bit per bucket: read by anyone
  std::uint8_t* Counts;               // handled objects per bucket: under the lock only

  std::size_t BucketOf(const TObject* obj) const {
    // Heap addresses share their low bits and cluster: mix them before taking the top bits.
    auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(obj)) >> 4;
    return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> (64 - Bits));
  }
  bool Marked(const TObject* obj) const {
    std::size_t b = BucketOf(obj);
    return (Marks[b >> 6].load(std::memory_order_acquire) >> (b & 63)) & 1;
  }
  // Under the lock only: the lock keeps every writer of a word of marks apart.
  void Mark(std::size_t b, bool On) const {
    std::atomic<std::uint64_t>& w = Marks[b >> 6];
    std::uint64_t bit = std::uint64_t(1) << (b & 63);
    std::uint64_t v = w.load(std::memory_order_relaxed);
    w.store(On ? v | bit : v & ~bit, std::memory_order_release);
  }
  void Add(const TObject* obj) const {
    std::size_t b = BucketOf(obj);
    if (Counts[b] == 0xFF) return;  // stays at its top (see above)
    if (Counts[b]++ == 0) Mark(b, true);
  }
  void Remove(const TObject* obj) const {
    std::size_t b = BucketOf(obj);
    if (Counts[b] == 0xFF) return;
    if (--Counts[b] == 0) Mark(b, false);
  }
};

// The first filter, in plain static storage: valid through static destruction, and small while
// few objects have handles.
constexpr int kFirstBits = 14;
constexpr int kMaxBits = 26;
std::atomic<std::uint64_t> gFirstMarks[(std::size_t(1) << kFirstBits) / 64];
std::uint8_t gFirstCounts[std::size_t(1) << kFirstBits];
TFilter gFirst{kFirstBits, gFirstMarks, gFirstCounts};

std::atomic<const TFilter*> gFilter{&gFirst};

// A plain count of the entries, read without the lock.
std::atomic<int> gLive{0};

}  // namespace

namespace object_handles_detail {

// How many entries have gone, counted under the lock as each goes: a lookup remembered while
// this count stood still still names a live object.
std::uint64_t Forgotten = 0;

}  // namespace object_handles_detail

using object_handles_detail::Forgotten;
using object_handles_detail::TLookup;

namespace {

// Object to id: open addressing over a power-of-two array at most half full, an entry found at
// the place its mixed address gives or the first ones after it. A script hands out the handle of
// every object it reads from a getter (the elements of a tree it walks, thousands of them, round
// after round): a lookup here reads one cache line, where a node-based map reads a bucket and a
// node apart and divides by a prime first.
//
// An object that has its handle already is found without the lock (FindWithoutLock), as a
// sequence lock reads: every change to the array is made under the table's lock between two
// steps of a change count, odd while it lasts, and a reading that saw the count odd or moved
// answers nothing, the caller then asking under the lock. What such a reading may meet
// half-made is only ever read, never followed: entries are read and written as atomics, and an
// array the table grew out of is kept, never freed, since a reader may still be probing it
// (the arrays replaced add up to less than the one in use).
class TIdMap {
public:
  struct TEntry {
    const TObject* Obj;  // nullptr: a free place
    Integer Id;
  };
  std::size_t size() const { return FCount; }
  // Under the lock: Obj's id, or 0 when it has none.
  Integer Find(const TObject* Obj) const {
    const TArray* a = FArray.load(std::memory_order_relaxed);
    if (!a) return 0;
    for (std::size_t i = a->PlaceOf(Obj);; i = a->Next(i)) {
      const TObject* o = Load(a->Entries[i].Obj);
      if (o == Obj) return Load(a->Entries[i].Id);
      if (!o) return 0;
    }
  }
  // Without the lock: Obj's id and the count of entries gone (Forgotten) read with it, or 0
  // when the reading met a change (or Obj has no id). Never a wrong id: an id answered is the
  // one the table held for Obj while no change was being made.
  static Integer FindWithoutLock(const TObject* Obj, std::uint64_t& ForgottenThen) {
    const std::uint64_t change = FChange.load(std::memory_order_acquire);
    if (change & 1) return 0;
    const TArray* a = FArray.load(std::memory_order_acquire);
    if (!a) return 0;
    Integer id = 0;
    // At most the whole array: a reading torn by a change may meet no free place.
    std::size_t i = a->PlaceOf(Obj);
    for (std::size_t n = 0; n <= a->Mask; ++n, i = a->Next(i)) {
      const TObject* o = Load(a->Entries[i].Obj);
      if (o == Obj) {
        id = Load(a->Entries[i].Id);
        break;
      }
      if (!o) break;
    }
    ForgottenThen = __atomic_load_n(&object_handles_detail::Forgotten, __ATOMIC_RELAXED);
    std::atomic_thread_fence(std::memory_order_acquire);
    return FChange.load(std::memory_order_relaxed) == change ? id : 0;
  }
  // Under the lock, between BeginChange and EndChange: Obj's entry, made with Id (Obj has none).
  void Add(const TObject* Obj, Integer Id) {
    if ((FCount + 1) * 2 > Size()) Grow();
    TArray* a = FArray.load(std::memory_order_relaxed);
    std::size_t i = a->PlaceOf(Obj);
    while (Load(a->Entries[i].Obj)) i = a->Next(i);
    Store(a->Entries[i].Id, Id);
    Store(a->Entries[i].Obj, Obj);
    ++FCount;
  }
  // Under the lock, between BeginChange and EndChange: Obj's entry removed; its id, or 0 when
  // it had none.
  Integer Remove(const TObject* Obj) {
    if (FCount == 0) return 0;
    TArray* a = FArray.load(std::memory_order_relaxed);
    std::size_t e = a->PlaceOf(Obj);
    while (Load(a->Entries[e].Obj) && Load(a->Entries[e].Obj) != Obj) e = a->Next(e);
    if (!Load(a->Entries[e].Obj)) return 0;
    const Integer id = Load(a->Entries[e].Id);
    // The entries after it up to the next free place, each moved into the hole where the hole
    // lies on its way from its own place: every entry stays reachable without marks of the gone.
    std::size_t hole = e;
    for (std::size_t f = a->Next(hole); const TObject* fo = Load(a->Entries[f].Obj); f = a->Next(f)) {
      const std::size_t home = a->PlaceOf(fo);
      if ((f > hole) ? (home <= hole || home > f) : (home <= hole && home > f)) {
        Store(a->Entries[hole].Obj, fo);
        Store(a->Entries[hole].Id, Load(a->Entries[f].Id));
        hole = f;
      }
    }
    Store(a->Entries[hole].Obj, static_cast<const TObject*>(nullptr));
    --FCount;
    return id;
  }
  // A change to the entries starts and ends, under the lock.
  void BeginChange() {
    FChange.store(FChange.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
  }
  void EndChange() { FChange.store(FChange.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  template <class F> void ForEach(F Each) const {
    const TArray* a = FArray.load(std::memory_order_relaxed);
    if (!a) return;
    for (std::size_t i = 0; i <= a->Mask; ++i)
      if (const TObject* o = Load(a->Entries[i].Obj)) Each(o);
  }

private:
  struct TArray {
    std::size_t Mask;  // places - 1
    int Shift;
    std::unique_ptr<TEntry[]> Entries;
    std::size_t PlaceOf(const TObject* Obj) const {
      const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Obj)) >> 4;
      return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> Shift);
    }
    std::size_t Next(std::size_t I) const { return (I + 1) & Mask; }
  };
  template <class T> static T Load(const T& Field) { return __atomic_load_n(&Field, __ATOMIC_RELAXED); }
  template <class T> static void Store(T& Field, T Value) { __atomic_store_n(&Field, Value, __ATOMIC_RELAXED); }
  std::size_t Size() const {
    const TArray* a = FArray.load(std::memory_order_relaxed);
    return a ? a->Mask + 1 : 0;
  }
  void Grow() {
    const std::size_t n = Size() ? Size() * 2 : 64;
    // Filled before it is published: no reader sees it half-made.
    auto grown = std::make_unique<TArray>(TArray{n - 1, 64 - std::countr_zero(n), std::make_unique<TEntry[]>(n)});
    if (const TArray* old = FArray.load(std::memory_order_relaxed))
      for (std::size_t k = 0; k <= old->Mask; ++k) {
        const TEntry& e = old->Entries[k];
        if (!e.Obj) continue;
        std::size_t i = grown->PlaceOf(e.Obj);
        while (grown->Entries[i].Obj) i = grown->Next(i);
        grown->Entries[i] = e;
      }
    FArray.store(grown.get(), std::memory_order_release);
    FArrays.push_back(std::move(grown));
  }
  // Every array made, the last in use: a reader without the lock may be probing any of them.
  std::vector<std::unique_ptr<TArray>> FArrays;
  // The one table's array in use and its change count, read without the lock: in static
  // storage, initialised as constants, so that a reading needs neither the table nor a check
  // that it was made.
  static constinit inline std::atomic<TArray*> FArray{nullptr};
  static constinit inline std::atomic<std::uint64_t> FChange{0};
  std::size_t FCount = 0;
};

struct THandleTable {
  std::mutex Lock;
  TIdMap ById;                                       // object -> id
  std::unordered_map<Integer, TObject*> ByHandle;    // id -> object
  Integer Next = 1;
  // The marks of every filter made after the first (the one in use last), and the counts of
  // the one in use.
  std::vector<std::unique_ptr<std::atomic<std::uint64_t>[]>> Marks;
  std::vector<std::unique_ptr<TFilter>> Filters;
  std::unique_ptr<std::uint8_t[]> Counts;

  // Under the lock, after an entry was added: at fewer than eight buckets per entry, a filter
  // eight times as large, counted from the table, takes the place of the one in use.
  void GrowFilter() {
    const TFilter* f = gFilter.load(std::memory_order_relaxed);
    if (f->Bits >= kMaxBits || ById.size() * 8 <= (std::size_t(1) << f->Bits)) return;
    int bits = f->Bits;
    while (bits < kMaxBits && ById.size() * 8 > (std::size_t(1) << bits)) bits += 3;
    if (bits > kMaxBits) bits = kMaxBits;
    const std::size_t n = std::size_t(1) << bits;
    Marks.emplace_back(new std::atomic<std::uint64_t>[n / 64]);
    std::atomic<std::uint64_t>* marks = Marks.back().get();
    for (std::size_t i = 0; i < n / 64; ++i) marks[i].store(0, std::memory_order_relaxed);
    std::unique_ptr<std::uint8_t[]> counts(new std::uint8_t[n]());
    Filters.push_back(std::make_unique<TFilter>(TFilter{bits, marks, counts.get()}));
    const TFilter* grown = Filters.back().get();
    ById.ForEach([grown](const TObject* Obj) { grown->Add(Obj); });
    gFilter.store(grown, std::memory_order_release);
    // The replaced counts are read under the lock only, and never again.
    Counts = std::move(counts);
  }
};

THandleTable& Table() {
  // Never destroyed: objects freed during static destruction still consult it.
  static THandleTable* t = new THandleTable;
  return *t;
}

void Forget(const TObject* obj) {
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  // The count of entries gone steps within the change: a reading without the lock that saw
  // the entry still there also saw the count before it stepped, and is not answered.
  t.ById.BeginChange();
  const Integer id = t.ById.Remove(obj);
  if (id) __atomic_fetch_add(&Forgotten, 1, __ATOMIC_RELEASE);
  t.ById.EndChange();
  if (id == 0) return;
  t.ByHandle.erase(id);
  gFilter.load(std::memory_order_relaxed)->Remove(obj);
  gLive.store(static_cast<int>(t.ById.size()), std::memory_order_release);
}

}  // namespace

bool MayHoldHandle(const TObject* Obj) {
  // An object with a handle keeps the count of entries above zero until its entry goes, and
  // its bucket marked in the filter in use and in every filter replaced since it got it.
  return gLive.load(std::memory_order_acquire) != 0 && gFilter.load(std::memory_order_acquire)->Marked(Obj);
}

TObject::~TObject() {
  if (MayHoldHandle(this)) Forget(this);
}

namespace {

// HandleOf of an object the table has no id of yet, or whose reading without the lock met a
// change: under the lock, the id made if there is none.
[[gnu::noinline]] Integer HandleUnderLock(const TObject* Obj, std::uint64_t& ForgottenThen) {
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  Integer id = t.ById.Find(Obj);
  if (id == 0) {
    // Ids only grow; a wrap after two thousand million objects would start reusing them.
    assert(t.Next > 0);
    id = t.Next++;
    t.ById.BeginChange();
    t.ById.Add(Obj, id);
    t.ById.EndChange();
    t.ByHandle.emplace(id, const_cast<TObject*>(Obj));
    gFilter.load(std::memory_order_relaxed)->Add(Obj);
    t.GrowFilter();
    gLive.store(static_cast<int>(t.ById.size()), std::memory_order_release);
  }
  ForgottenThen = __atomic_load_n(&Forgotten, __ATOMIC_RELAXED);
  return id;
}

}  // namespace

Integer HandleOf(const TObject* Obj) {
  if (!Obj) return 0;
  using namespace object_handles_detail;
  // An object that has its handle already, as every element a walk over a tree reads after its
  // first round, is answered without the lock.
  std::uint64_t forgotten;
  Integer id = TIdMap::FindWithoutLock(Obj, forgotten);
  if (id == 0) id = HandleUnderLock(Obj, forgotten);
  // Remembered as a lookup is: a handle just handed out is most often looked up next (a script
  // holding the object an element's getter answered), and finds it without the lock. The count
  // read under the lock, or with the id in a reading no change met, as LookUp reads it.
  Lookups[static_cast<std::size_t>(id) % kLookups] = TLookup{id, const_cast<TObject*>(Obj), forgotten};
  return id;
}

// The lookup in the table, out of line: the remembered answer takes no call.
TObject* object_handles_detail::LookUp(Integer Handle, TLookup& Last) {
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto it = t.ByHandle.find(Handle);
  if (it == t.ByHandle.end()) return nullptr;
  // The count read under the lock: every entry gone so far is gone from the table read here.
  Last = TLookup{Handle, it->second, __atomic_load_n(&Forgotten, __ATOMIC_RELAXED)};
  return it->second;
}

int ObjectHandleCount() { return gLive.load(std::memory_order_relaxed); }
