// The handle table: two hash maps, object to id and id to object, behind one mutex, because
// objects may be destroyed on any thread while the scripts run on the GUI thread.
//
// Most objects never receive a handle, yet every one of them is destroyed through ~TObject.
// Beside the table, a fixed array counts the handled objects per bucket of addresses; a
// destroyed object whose bucket counts none cannot be in the table and skips the lock. The
// counts change only under the lock, and an object with a handle keeps its bucket above zero
// until its own entry goes, so the test without the lock never misses an entry. While no
// object has a handle at all (the count of entries is zero), not even the bucket is read: the
// buckets are spread over a table too large to stay in the cache.
#include "core/ObjectHandles.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

struct THandleTable {
  std::mutex Lock;
  std::unordered_map<const TObject*, Integer> ById;  // object -> id
  std::unordered_map<Integer, TObject*> ByHandle;    // id -> object
  Integer Next = 1;
};

// A plain count of the entries, read without the lock.
std::atomic<int> gLive{0};

// Handled objects per address bucket. Plain static storage: valid through static destruction.
constexpr int kBucketBits = 14;
std::atomic<std::uint32_t> gBucketUse[std::size_t(1) << kBucketBits];

std::atomic<std::uint32_t>& BucketOf(const TObject* obj) {
  // Heap addresses share their low bits and cluster: mix them before taking the top bits.
  auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(obj)) >> 4;
  return gBucketUse[(a * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits)];
}

THandleTable& Table() {
  // Never destroyed: objects freed during static destruction still consult it.
  static THandleTable* t = new THandleTable;
  return *t;
}

void Forget(const TObject* obj) {
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto it = t.ById.find(obj);
  if (it == t.ById.end()) return;
  t.ByHandle.erase(it->second);
  t.ById.erase(it);
  BucketOf(obj).fetch_sub(1, std::memory_order_release);
  gLive.store(static_cast<int>(t.ById.size()), std::memory_order_release);
}

}  // namespace

TObject::~TObject() {
  // An object with a handle keeps the count of entries above zero until its entry goes.
  if (gLive.load(std::memory_order_acquire) != 0 && BucketOf(this).load(std::memory_order_acquire) != 0) Forget(this);
}

Integer HandleOf(const TObject* Obj) {
  if (!Obj) return 0;
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto [it, added] = t.ById.try_emplace(Obj, 0);
  if (added) {
    // Ids only grow; a wrap after two thousand million objects would start reusing them.
    assert(t.Next > 0);
    it->second = t.Next++;
    t.ByHandle.emplace(it->second, const_cast<TObject*>(Obj));
    BucketOf(Obj).fetch_add(1, std::memory_order_release);
    gLive.store(static_cast<int>(t.ById.size()), std::memory_order_release);
  }
  return it->second;
}

TObject* ObjectOf(Integer Handle) {
  if (Handle == 0) return nullptr;
  THandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto it = t.ByHandle.find(Handle);
  return it == t.ByHandle.end() ? nullptr : it->second;
}

int ObjectHandleCount() { return gLive.load(std::memory_order_relaxed); }
