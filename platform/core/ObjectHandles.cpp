// The handle table: two hash maps, object to id and id to object, behind one mutex, because
// objects may be destroyed on any thread while the scripts run on the GUI thread.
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
class TIdMap {
public:
  struct TEntry {
    const TObject* Obj;  // nullptr: a free place
    Integer Id;
  };
  std::size_t size() const { return FCount; }
  // The entry of Obj, made with id 0 when there is none (Added).
  TEntry& FindOrAdd(const TObject* Obj, bool& Added) {
    if ((FCount + 1) * 2 > FEntries.size()) Grow();
    TEntry* e = &FEntries[PlaceOf(Obj)];
    while (e->Obj && e->Obj != Obj) e = Next(e);
    Added = !e->Obj;
    if (Added) {
      *e = TEntry{Obj, 0};
      ++FCount;
    }
    return *e;
  }
  // Obj's entry removed; its id, or 0 when it had none.
  Integer Remove(const TObject* Obj) {
    if (FCount == 0) return 0;
    TEntry* e = &FEntries[PlaceOf(Obj)];
    while (e->Obj && e->Obj != Obj) e = Next(e);
    if (!e->Obj) return 0;
    const Integer id = e->Id;
    // The entries after it up to the next free place, each moved into the hole where the hole
    // lies on its way from its own place: every entry stays reachable without marks of the gone.
    TEntry* hole = e;
    for (TEntry* f = Next(hole); f->Obj; f = Next(f)) {
      const std::size_t home = PlaceOf(f->Obj), h = Index(hole), at = Index(f);
      if ((at > h) ? (home <= h || home > at) : (home <= h && home > at)) {
        *hole = *f;
        hole = f;
      }
    }
    hole->Obj = nullptr;
    --FCount;
    return id;
  }
  template <class F> void ForEach(F Each) const {
    for (const TEntry& e : FEntries)
      if (e.Obj) Each(e.Obj);
  }

private:
  std::size_t PlaceOf(const TObject* Obj) const {
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Obj)) >> 4;
    return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  std::size_t Index(const TEntry* E) const { return static_cast<std::size_t>(E - FEntries.data()); }
  TEntry* Next(TEntry* E) { return Index(E) + 1 == FEntries.size() ? FEntries.data() : E + 1; }
  void Grow() {
    std::vector<TEntry> old(FEntries.empty() ? 64 : FEntries.size() * 2, TEntry{nullptr, 0});
    old.swap(FEntries);
    FShift = 64 - std::countr_zero(FEntries.size());
    for (const TEntry& e : old) {
      if (!e.Obj) continue;
      TEntry* f = &FEntries[PlaceOf(e.Obj)];
      while (f->Obj) f = Next(f);
      *f = e;
    }
  }
  std::vector<TEntry> FEntries;
  std::size_t FCount = 0;
  int FShift = 64;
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
  const Integer id = t.ById.Remove(obj);
  if (id == 0) return;
  t.ByHandle.erase(id);
  __atomic_fetch_add(&Forgotten, 1, __ATOMIC_RELEASE);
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

Integer HandleOf(const TObject* Obj) {
  if (!Obj) return 0;
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  bool added;
  TIdMap::TEntry& entry = t.ById.FindOrAdd(Obj, added);
  if (added) {
    // Ids only grow; a wrap after two thousand million objects would start reusing them.
    assert(t.Next > 0);
    entry.Id = t.Next++;
    t.ByHandle.emplace(entry.Id, const_cast<TObject*>(Obj));
    gFilter.load(std::memory_order_relaxed)->Add(Obj);
    t.GrowFilter();
    gLive.store(static_cast<int>(t.ById.size()), std::memory_order_release);
  }
  // Remembered as a lookup is: a handle just handed out is most often looked up next (a script
  // holding the object an element's getter answered), and finds it without the lock. The count
  // read under the lock, as LookUp reads it.
  using namespace object_handles_detail;
  const Integer id = entry.Id;
  Lookups[static_cast<std::size_t>(id) % kLookups] =
      TLookup{id, const_cast<TObject*>(Obj), __atomic_load_n(&Forgotten, __ATOMIC_RELAXED)};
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
