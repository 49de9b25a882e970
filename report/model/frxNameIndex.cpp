#include "report/model/frxNameIndex.h"

#include "report/model/frxComponent.h"

namespace {

inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

std::uint64_t HashName(std::string_view Name) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : Name) h = (h ^ Lower(c)) * 0x100000001b3ull;
  // Mixed so that the low bits, which pick the slot, depend on every byte.
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return (h ^ (h >> 32)) | 1;  // never 0: 0 marks an empty slot
}

bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (Lower(static_cast<unsigned char>(A[i])) != Lower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

}  // namespace

void TfrxNameIndex::Grow() {
  std::vector<TSlot> old = std::move(FSlots);
  FSlots.assign(old.empty() ? 64 : old.size() * 2, TSlot{});
  for (const TSlot& s : old)
    if (s.Hash) {
      std::size_t i = Home(s.Hash);
      while (FSlots[i].Hash) i = (i + 1) & (FSlots.size() - 1);
      FSlots[i] = s;
    }
}

void TfrxNameIndex::Add(TfrxComponent* Object) {
  const String& name = Object->Name();
  if (name.empty()) return;
  // At most three quarters full: misses end within a cache line or two, and the table stays
  // small enough to keep in cache beside the objects being loaded.
  if ((FCount + 1) * 4 > FSlots.size() * 3) Grow();
  const std::uint64_t hash = HashName(name);
  std::size_t i = Home(hash);
  while (FSlots[i].Hash) i = (i + 1) & (FSlots.size() - 1);
  FSlots[i] = {hash, Object};
  ++FCount;
}

void TfrxNameIndex::Remove(TfrxComponent* Object) {
  const String& name = Object->Name();
  if (name.empty() || FSlots.empty()) return;
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Home(HashName(name));
  while (FSlots[i].Hash && FSlots[i].Object != Object) i = (i + 1) & mask;
  if (!FSlots[i].Hash) return;
  // The slots after the freed one move back while their home lies at or before the gap, so
  // every held object stays reachable from its home without markers for removed slots.
  for (std::size_t j = (i + 1) & mask; FSlots[j].Hash; j = (j + 1) & mask) {
    const std::size_t home = Home(FSlots[j].Hash);
    const bool homeInGap = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (homeInGap) {
      FSlots[i] = FSlots[j];
      i = j;
    }
  }
  FSlots[i] = TSlot{};
  --FCount;
}

TfrxComponent* TfrxNameIndex::Find(std::string_view Name, bool* Several) const {
  if (Several) *Several = false;
  if (Name.empty() || FSlots.empty()) return nullptr;
  const std::size_t mask = FSlots.size() - 1;
  const std::uint64_t hash = HashName(Name);
  TfrxComponent* found = nullptr;
  for (std::size_t i = Home(hash); FSlots[i].Hash; i = (i + 1) & mask) {
    if (FSlots[i].Hash != hash || !SameName(FSlots[i].Object->Name(), Name)) continue;
    if (found) {
      if (Several) *Several = true;
      break;
    }
    found = FSlots[i].Object;
    if (!Several) break;
  }
  return found;
}
