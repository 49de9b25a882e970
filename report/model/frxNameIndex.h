#pragma once
// The report's objects by name, names compared ignoring ASCII case.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TfrxComponent;

// An open-addressed table of (hash, object) slots; a slot's name is its object's current name,
// so the table keeps no strings and a lookup reads one 16-byte slot per probe, touching an
// object only when the hashes agree. Several objects may share a name (moved in from
// elsewhere): each has its slot.
class TfrxNameIndex {
public:
  // Holds Object under its current name (nameless objects are not held).
  void Add(TfrxComponent* Object);
  // Lets go of Object, held under its current name.
  void Remove(TfrxComponent* Object);
  // The first object held under Name (nullptr for none); Several tells whether another shares it.
  TfrxComponent* Find(std::string_view Name, bool* Several = nullptr) const;
  std::size_t Count() const { return FCount; }
  void Clear() {
    FSlots.clear();
    FCount = 0;
  }

private:
  struct TSlot {
    std::uint64_t Hash = 0;
    TfrxComponent* Object = nullptr;
  };
  std::size_t Home(std::uint64_t Hash) const { return static_cast<std::size_t>(Hash) & (FSlots.size() - 1); }
  void Grow();
  std::vector<TSlot> FSlots;
  std::size_t FCount = 0;
};
