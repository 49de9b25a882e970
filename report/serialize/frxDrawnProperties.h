#pragma once
// What a prepared page keeps of an object beside its source copy: the properties its drawing
// reads, class by class, in the order the difference text writes them. Each class names its
// own after its parent's (TfrxComponent::DrawnProperties), each property once, by the name it
// is published under and its getter:
//
//   List.SetLevel(TfrxShapeView::StaticClass());
//   List.Add<&TfrxShapeView::Shape>("Shape");
//   List.Add<&TfrxView::Frame, &TfrxFrame::Typ>("Frame.Typ");   // through a sub-object
//   List.AddAll<TfrxGetters<&C::Color>, TfrxGetters<&C::Frame, &TfrxFrame::Typ>>({"Color", "Frame.Typ"});
//
// AddAll compares its properties in one pass: every object of every prepared page goes
// through these lists, and one call per property costs more than the comparing.
//
// The serializer writes the entries whose values differ from the reference's
// (TfrxXMLSerializer::DiffToAttributes): ordinals as numbers, floats when they differ by more
// than 0.0001, texts escaped. Include this header where a class names its list.
#include "core/System.h"
#include "gui/GraphicsObjects.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

class TfrxComponent;

// The getters from an object to one of its values, for AddAll.
template <auto... Getters> struct TfrxGetters {};

// An entry's value as the serializer writes it: Ord for ordinals (sets as their bits), Float,
// or Str.
struct TfrxDrawnValue {
  Int64 Ord = 0;
  Extended Float = 0;
  String Str;
};

class TfrxDrawnProperties {
public:
  enum TKind : unsigned char { kOrd, kFloat, kStr, kText, kPropData };
  using TCondition = bool (*)(const TfrxComponent* Object);
  // Fills Value from Object and tells whether it differs from Reference's; the value is read
  // only when it differs, or when Always.
  using TDiffer = bool (*)(const TfrxComponent* Object, const TfrxComponent* Reference, bool Always,
                           TfrxDrawnValue& Value);
  // The entries of one AddAll that differ, as bits in their order.
  using TGroupDiffer = std::uint64_t (*)(const TfrxComponent* Object, const TfrxComponent* Reference);
  struct TEntry {
    String Path;       // the published property, dotted through sub-objects; empty for the text
    String Attribute;  // the name written: Path, or a compact name (l, t, w, h, u)
    TClass Level;      // the class that names it: a reference of no such class ends the text
    TKind Kind = kOrd;
    TDiffer Differs = nullptr;
    TGroupDiffer Group = nullptr;  // the entry's AddAll, and its bit there
    int GroupBit = 0;
    // Written whatever the reference holds.
    bool Always = false;
    // A published Boolean or enumeration of the object that leaves the entry out while it is
    // not zero ("Align": an aligned view is placed by its parent).
    String Unless;
    // Leaves the entry out while it holds (a font that is the parent's).
    TCondition Skip = nullptr;
    // Written only while this holds, whatever the reference holds, before everything else and
    // without a blank, with one blank after the leading entries: a picture the run loaded.
    TCondition Lead = nullptr;
  };

  // The entries added from here on are the Level class's.
  void SetLevel(TClass Level) { FLevel = Level; }
  // A property read through the getters in turn (a sub-object's getter, then the value's).
  template <auto... Getters> TEntry& Add(const char* Path, const char* Attribute = nullptr);
  // Properties named in turn, each by its getters (TfrxGetters), compared in one pass.
  template <class... Paths> void AddAll(std::initializer_list<const char*> Names);
  // The object's text, always written.
  TEntry& AddText(const char* Attribute);
  // A sub-object's defined properties (a picture), published under Path, written first while
  // When holds.
  TEntry& AddLead(const char* Path, const char* Attribute, TCondition When);
  // The entry written under that name; nullptr when there is none.
  TEntry* Find(const String& Attribute);
  const std::vector<TEntry>& Entries() const { return FEntries; }

private:
  TEntry& Append(const char* Path, const char* Attribute, TKind Kind, TDiffer Differs);
  TClass FLevel = nullptr;
  std::vector<TEntry> FEntries;
};

namespace frx_drawn_detail {

template <class G> struct GetterOf;
template <class C, class R> struct GetterOf<R (C::*)() const> {
  using Class = C;
};

template <class T> concept SetLike = requires(const T& t) { t.Bits(); };

// The value the getters lead to from Object; each getter is called on what the one before
// gave.
template <auto G, auto... Rest, class O> decltype(auto) Read(const O* Object) {
  using C = typename GetterOf<decltype(G)>::Class;
  if constexpr (sizeof...(Rest) == 0) return (static_cast<const C*>(Object)->*G)();
  else return Read<Rest...>((static_cast<const C*>(Object)->*G)());
}

template <auto... Getters> using ValueOf = std::remove_cvref_t<decltype(Read<Getters...>(static_cast<const TfrxComponent*>(nullptr)))>;

template <auto... Getters>
bool Differs(const TfrxComponent* Object, const TfrxComponent* Reference, bool Always, TfrxDrawnValue& Value) {
  decltype(auto) mine = Read<Getters...>(Object);
  decltype(auto) theirs = Read<Getters...>(Reference);
  using T = ValueOf<Getters...>;
  if constexpr (std::is_floating_point_v<T>) {
    Value.Float = mine;
    return std::fabs(static_cast<double>(mine - theirs)) > 0.0001;
  } else if constexpr (std::is_same_v<T, String>) {
    const bool differs = mine != theirs;
    if (differs || Always) Value.Str = mine;
    return differs;
  } else if constexpr (SetLike<T>) {
    Value.Ord = static_cast<Int64>(mine.Bits());
    return mine != theirs;
  } else {
    Value.Ord = static_cast<Int64>(mine);
    return mine != theirs;
  }
}

// Whether the getters still to go are a font's size, which the font works out from its height
// at each call: two fonts of one height and resolution have one size, found without working it
// out.
template <auto... Rest> constexpr bool kFontSize = false;
template <> inline constexpr bool kFontSize<&TFont::Size> = true;

template <auto G, auto... Rest, class O> bool DiffersAlong(const O* Object, const O* Reference) {
  using C = typename GetterOf<decltype(G)>::Class;
  decltype(auto) mine = (static_cast<const C*>(Object)->*G)();
  decltype(auto) theirs = (static_cast<const C*>(Reference)->*G)();
  if constexpr (sizeof...(Rest) == 0) {
    if constexpr (std::is_floating_point_v<std::remove_cvref_t<decltype(mine)>>)
      return std::fabs(static_cast<double>(mine - theirs)) > 0.0001;
    else return mine != theirs;
  } else if constexpr (kFontSize<Rest...>) {
    if (mine->Height() == theirs->Height() && mine->PixelsPerInch() == theirs->PixelsPerInch()) return false;
    return mine->Size() != theirs->Size();
  } else {
    return DiffersAlong<Rest...>(mine, theirs);
  }
}

template <class P> struct PathOf;
template <auto... Getters> struct PathOf<TfrxGetters<Getters...>> {
  using Value = ValueOf<Getters...>;
  static bool Differ(const TfrxComponent* Object, const TfrxComponent* Reference) {
    return DiffersAlong<Getters...>(Object, Reference);
  }
  static constexpr TfrxDrawnProperties::TDiffer Differs = &frx_drawn_detail::Differs<Getters...>;
};

template <class... Paths> std::uint64_t GroupDiffers(const TfrxComponent* Object, const TfrxComponent* Reference) {
  std::uint64_t mask = 0;
  int bit = 0;
  ((mask |= static_cast<std::uint64_t>(PathOf<Paths>::Differ(Object, Reference)) << bit++), ...);
  return mask;
}

template <class T> constexpr TfrxDrawnProperties::TKind KindOf() {
  if constexpr (std::is_floating_point_v<T>) return TfrxDrawnProperties::kFloat;
  else if constexpr (std::is_same_v<T, String>) return TfrxDrawnProperties::kStr;
  else return TfrxDrawnProperties::kOrd;
}

}  // namespace frx_drawn_detail

template <auto... Getters>
TfrxDrawnProperties::TEntry& TfrxDrawnProperties::Add(const char* Path, const char* Attribute) {
  using T = frx_drawn_detail::ValueOf<Getters...>;
  return Append(Path, Attribute, frx_drawn_detail::KindOf<T>(), &frx_drawn_detail::Differs<Getters...>);
}

template <class... Paths> void TfrxDrawnProperties::AddAll(std::initializer_list<const char*> Names) {
  static_assert(sizeof...(Paths) <= 64);
  const char* const* name = Names.begin();
  int bit = 0;
  ((Append(*name++, nullptr, frx_drawn_detail::KindOf<typename frx_drawn_detail::PathOf<Paths>::Value>(),
           frx_drawn_detail::PathOf<Paths>::Differs),
    FEntries.back().Group = &frx_drawn_detail::GroupDiffers<Paths...>, FEntries.back().GroupBit = bit++),
   ...);
}
