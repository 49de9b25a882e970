#pragma once
// TKeptByBudget: values kept for reading again (pictures decoded, metafiles read), bounded by
// the bytes they hold: the value used longest ago goes first once those kept pass the budget
// or the count. Finding a value or keeping it again makes it the most recently used. The
// newest value stays even when it alone passes the budget (the page being built needs it); one
// larger than MaxEntryBytes is not kept at all, where it would push every other one out. Safe
// to share between threads. With a Hash and Equal that are transparent, Find takes a probe
// that is no Key (a view of the bytes a key would copy).
#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class TKeptByBudget {
public:
  explicit TKeptByBudget(std::size_t BudgetBytes, std::size_t MaxCount = std::numeric_limits<std::size_t>::max(),
                         std::size_t MaxEntryBytes = std::numeric_limits<std::size_t>::max())
      : FBudget(BudgetBytes), FMaxCount(MaxCount), FMaxEntry(MaxEntryBytes) {}

  // The value kept for Key, now the most recently used; none if it is not kept.
  template <class Probe>
  std::optional<Value> Find(const Probe& K) {
    std::lock_guard lock(FLock);
    auto it = FEntries.find(K);
    if (it == FEntries.end()) return std::nullopt;
    FOrder.splice(FOrder.begin(), FOrder, it->second.Place);
    return it->second.Held;
  }

  // Keeps V for K (a value kept already for K stays, made the most recently used), then lets
  // the values used longest ago go until the bytes and count are within bounds.
  void Keep(Key K, const Value& V, std::size_t Bytes) {
    if (Bytes > FMaxEntry) return;
    std::lock_guard lock(FLock);
    if (auto it = FEntries.find(K); it != FEntries.end()) {
      FOrder.splice(FOrder.begin(), FOrder, it->second.Place);
      return;
    }
    auto it = FEntries.try_emplace(std::move(K), TEntry{V, Bytes, {}}).first;
    FOrder.push_front(&it->first);
    it->second.Place = FOrder.begin();
    FBytes += Bytes;
    while ((FBytes > FBudget || FOrder.size() > FMaxCount) && FOrder.size() > 1) {
      auto last = FEntries.find(*FOrder.back());
      FBytes -= last->second.Bytes;
      FOrder.pop_back();
      FEntries.erase(last);
    }
  }

  void Clear() {
    std::lock_guard lock(FLock);
    FOrder.clear();
    FEntries.clear();
    FBytes = 0;
  }

  std::size_t Count() const {
    std::lock_guard lock(FLock);
    return FOrder.size();
  }
  std::size_t Bytes() const {
    std::lock_guard lock(FLock);
    return FBytes;
  }

private:
  // The order holds the keys where the map keeps them: a node's key stays where it is for the
  // node's life, whatever the map's rehashing does to its buckets.
  using TOrder = std::list<const Key*>;
  struct TEntry {
    Value Held;
    std::size_t Bytes;
    typename TOrder::iterator Place;
  };

  const std::size_t FBudget, FMaxCount, FMaxEntry;
  mutable std::mutex FLock;
  std::unordered_map<Key, TEntry, Hash, Equal> FEntries;
  TOrder FOrder;  // most recently used first
  std::size_t FBytes = 0;
};
