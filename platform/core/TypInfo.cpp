/*
 * Keeps the runtime record of each class and lets callers reach properties, methods and classes by
 * name. A TClassInfo collects its own properties through AddProp, then Finish merges them with the
 * parent's finished list and builds the hash table that FindProperty searches. Access by name goes
 * from the object's ClassType through FindProperty to a TPropInfo, whose accessor does the reading
 * or writing. Classes themselves are found through one registry shared by all threads under a
 * lock, with a small cache per thread in front of it that a generation counter empties. Wrong
 * names and wrong kinds surface as exceptions, while the Find and Get lookups of records return
 * nullptr.
 */
#include "core/TypInfo.h"
#include "core/ClassBuilder.h"
#include "core/Component.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/Format.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

// ---------------------------------------------------------------- TObject

namespace {
// The root record has no parent and no create function, so it counts as abstract and Create throws
// on it. Finish is not run here, which leaves its property list and name table empty. Being a
// local static, it is built on first use, so class records made during static initialization can
// already rely on it.
TClassInfo& ObjectClassInfo() {
  static TClassInfo info("TObject", nullptr, nullptr);
  return info;
}
}  // namespace

TClass TObject::StaticClass() { return &ObjectClassInfo(); }
TClass TObject::ClassType() const { return StaticClass(); }
String TObject::ClassName() const { return ClassType()->Name(); }
bool TObject::InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }

// ---------------------------------------------------------------- enumerations

TEnumInfo::TEnumInfo(const char* typeName, const char* names) : FName(typeName) {
  // An element's ordinal is its place in this list, not the value after "=". With "alNone, alTop =
  // 1" the stored names are "alNone" and "alTop" at 0 and 1, so names fit the values only when
  // these count up from 0 without gaps.
  for (String& item : SplitTrimmed(names, ',')) {
    std::size_t eq = item.find('=');
    if (eq != String::npos) item = Trim(item.substr(0, eq));
    if (!item.empty()) FNames.push_back(std::move(item));
  }
}

// The result is a reference, so an ordinal out of range needs an empty string that outlives the
// call; hence the static one.
const String& TEnumInfo::NameOf(int ordinal) const {
  static const String empty;
  return ordinal >= 0 && ordinal < Count() ? FNames[ordinal] : empty;
}

// Searches from the first element on, so if two names differ only in case the lower ordinal wins.
int TEnumInfo::ValueOf(const String& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FNames[i], name)) return i;
  return -1;
}

// There is one instance for the whole program, and its address matters: GetPropValue and
// SetPropValue compare against it to tell a Boolean property from other enumerations.
const TEnumInfo& EnumInfoOf(bool*) {
  static const TEnumInfo info("Boolean", "False, True");
  return info;
}

String GetEnumName(const TEnumInfo& info, int value) { return info.NameOf(value); }
int GetEnumValue(const TEnumInfo& info, const String& name) { return info.ValueOf(name); }

// Bit i stands for the element with ordinal i. With the elements akLeft, akTop, akRight, bits 5
// (binary 101) gives "akLeft,akRight". Bits beyond the last element are left out without an error,
// and the loop ends at 64, the width of Int64.
String SetToString(const TEnumInfo& info, Int64 bits, bool brackets) {
  String r;
  for (int i = 0; i < info.Count() && i < 64; ++i) {
    if (bits & (Int64(1) << i)) {
      if (!r.empty()) r += ',';
      r += info.NameOf(i);
    }
  }
  return brackets ? "[" + r + "]" : r;
}

Int64 StringToSet(const TEnumInfo& info, const String& text) {
  String t = Trim(text);
  // Each bracket is optional by itself, so "[akLeft", "akLeft]" and "akLeft" read the same.
  if (!t.empty() && t.front() == '[') t.erase(0, 1);
  if (!t.empty() && t.back() == ']') t.pop_back();
  Int64 bits = 0;
  for (const String& item : SplitTrimmed(t, ',')) {
    int v = info.ValueOf(item);
    // One unknown element rejects the whole text. SetSetProp and SetPropValue convert before they
    // call the accessor, so the property keeps its old value then.
    if (v < 0) throw EPropertyConvertError(Format(SInvalidPropElement, {item}));
    // Elements are or-ed in, so order and repeats make no difference: "akTop,akLeft,akTop" gives 3
    // when these are ordinals 1 and 0.
    bits |= Int64(1) << v;
  }
  return bits;
}

// ---------------------------------------------------------------- accessors

namespace {
// Being noreturn lets the value-returning accessor defaults below consist of this call alone,
// without a return statement.
[[noreturn]] void WrongKind(const char* what) {
  throw EPropertyError(Format(SPropWrongKind, {String(what)}));
}
}  // namespace

// The base version of each getter and setter throws. A derived accessor overrides those that suit
// its property, and asking for another kind, such as GetFloatProp on a property without a float
// getter, ends in EPropertyError.
Int64 TPropAccessor::GetOrd(const TObject*) const { WrongKind(SPropKindOrdinal); }
void TPropAccessor::SetOrd(TObject*, Int64) const { WrongKind(SPropKindOrdinal); }
Extended TPropAccessor::GetFloat(const TObject*) const { WrongKind(SPropKindFloat); }
void TPropAccessor::SetFloat(TObject*, Extended) const { WrongKind(SPropKindFloat); }
String TPropAccessor::GetStr(const TObject*) const { WrongKind(SKindString); }
void TPropAccessor::SetStr(TObject*, const String&) const { WrongKind(SKindString); }
TObject* TPropAccessor::GetObj(const TObject*) const { WrongKind(SPropKindClass); }
void TPropAccessor::SetObj(TObject*, TObject*) const { WrongKind(SPropKindClass); }
TMethod TPropAccessor::GetMethod(const TObject*) const { WrongKind(SPropKindMethod); }
void TPropAccessor::SetMethod(TObject*, const TMethod&) const { WrongKind(SPropKindMethod); }
Variant TPropAccessor::GetVariant(const TObject*) const { WrongKind(SKindVariant); }
void TPropAccessor::SetVariant(TObject*, const Variant&) const { WrongKind(SKindVariant); }

namespace typinfo_detail {
// The object may be null; the message then leaves out the class name.
void ThrowReadOnly(const TObject* obj) {
  throw EPropertyError(obj ? Format(SPropReadOnlyIn, {obj->ClassName()}) : String(SPropReadOnly));
}
// The value is dereferenced for its class name, so callers must pass an object and not null.
void ThrowBadClass(const TObject* value, TClass expected) {
  throw EPropertyError(Format(SPropWrongClass, {value->ClassName(), expected->Name()}));
}
// The record is owned by FOwnProps through a unique_ptr, so the returned pointer stays good when
// that vector grows. Properties have to be added before Finish runs, since only Finish brings them
// into the full list and the name table.
TPropInfo* AddProp(TClassInfo* info, const char* name, const TPropType& type, std::unique_ptr<TPropAccessor> access) {
  auto p = std::make_unique<TPropInfo>();
  p->Name = name;
  p->Kind = type.Kind;
  p->TypeName = type.TypeName;
  p->Owner = info;
  p->Access = std::move(access);
  p->Enum = type.Enum;
  p->ClassFn = type.ClassFn;
  p->MethodSig = type.MethodSig;
  TPropInfo* raw = p.get();
  info->FOwnProps.push_back(std::move(p));
  return raw;
}
void ThrowBadMethod(const TMethod& m) {
  String name = MethodName(m);
  throw EPropertyError(Format(SPropWrongMethod, {name.empty() ? String(SUnnamed) : name}));
}
}  // namespace typinfo_detail

// ---------------------------------------------------------------- TPropInfo

bool TPropInfo::IsReference() const {
  // A property with no declared class yields nullptr here and is no reference.
  TClass c = PropClass();
  return c && c->InheritsFrom(TComponent::StaticClass());
}

bool TPropInfo::IsOrdinal() const {
  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkInt64: return true;
    default: return false;
  }
}

bool TPropInfo::IsDefault(const TObject* obj) const {
  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkInt64:
      // An ordinal or set without a declared default is never treated as default, not even at 0,
      // so writers keep it.
      return HasDefault && Access->GetOrd(obj) == OrdDefault;
    // Unlike ordinals, floats and strings without a declared default are compared with 0 and the
    // empty string.
    case tkFloat: return Access->GetFloat(obj) == (HasDefault ? FloatDefault : 0);
    case tkString: case tkLString: case tkWString:
      return Access->GetStr(obj) == (HasDefault ? StrDefault : String());
    // An owned sub-object is reported as not default whatever it holds; only a reference to a
    // component can be default, when it is nullptr.
    case tkClass: return IsReference() ? Access->GetObj(obj) == nullptr : false;
    case tkMethod: return !Access->GetMethod(obj).Assigned();
    case tkVariant: return VarIsEmpty(Access->GetVariant(obj));
    // Kinds without a case above count as default, so writers pass over them.
    default: return true;
  }
}

// ---------------------------------------------------------------- TClassInfo

TClassInfo::TClassInfo(String name, TClass parent, TObject* (*create)(TObject*))
    : FName(std::move(name)), FParent(parent), FCreate(create) {
  // Each record holds the whole line of classes down to itself, indexed by depth. For TObject,
  // TBar, TFoo the depths are 0, 1, 2, and TFoo inherits from TBar because its FLine[1] is TBar.
  // Lines hold addresses, so the parent must be constructed first and a record must not move
  // afterwards.
  if (FParent) {
    FDepth = FParent->FDepth + 1;
    FLine = FParent->FLine;
  }
  FLine.push_back(this);
}

// The argument is passed on untouched; what it means is up to the class's create function.
TObject* TClassInfo::Create(TObject* ownerArg) const {
  if (!FCreate) throw EClassNotFound(Format(SAbstractClass, {FName}));
  return FCreate(ownerArg);
}

void TClassInfo::Finish() {
  // Copies the parent's list as it is now, so the parent has to be finished first.
  if (FParent) FAll = FParent->FAll;
  for (auto& p : FOwnProps) {
    // A redeclared property takes over the inherited one's position, and the parent's own list is
    // unaffected. If a class declares the same name twice, the later declaration wins.
    auto it = std::find_if(FAll.begin(), FAll.end(), [&](const TPropInfo* q) { return SameText(q->Name, p->Name); });
    if (it != FAll.end()) *it = p.get();
    else FAll.push_back(p.get());
  }
  // The size starts at 8 and doubles until it is at least twice the number of properties: 4
  // properties stay at 8, 5 need 16.
  std::size_t size = 8;
  while (size < 2 * FAll.size()) size *= 2;
  FByName.assign(size, TPropSlot{});
  for (std::size_t i = 0; i < FAll.size(); ++i) {
    // Inherited records are shared with the parent and get their Index written again. The value
    // does not change, because inherited properties keep their positions at the front of the list.
    const_cast<TPropInfo*>(FAll[i])->Index = static_cast<int>(i);
    std::size_t h = TextHash(FAll[i]->Name);
    // The low bits of the hash choose the slot; when it is taken, the next free one is used,
    // wrapping at the end. FindProperty must probe in the same order.
    std::size_t slot = h & (size - 1);
    while (FByName[slot].Prop) slot = (slot + 1) & (size - 1);
    // The slot points at the characters inside the property's Name, so that string must not be
    // changed once the table is built.
    FByName[slot] = {h, FAll[i], FAll[i]->Name.data(), FAll[i]->Name.size()};
  }
  // A power of two at most half full: probes mask the hash, and a search always meets an
  // empty slot and stops.
  assert((size & (size - 1)) == 0 && 2 * FAll.size() <= size);
}

namespace {

// Whether the first and the last W-sized words of two texts of length n (at least one word)
// are equal: for n up to twice the word, the texts are then equal.
template <class W> inline bool EndWordsEqual(const char* a, const char* b, std::size_t n) {
  W x0, y0, x1, y1;
  // Copying with memcpy allows reading a word at an address that is not aligned for it.
  std::memcpy(&x0, a, sizeof(W));
  std::memcpy(&y0, b, sizeof(W));
  // The second word ends at the last character and may overlap the first. For n = 11 and 8-byte
  // words, the two cover characters 0 to 7 and 3 to 10.
  std::memcpy(&x1, a + n - sizeof(W), sizeof(W));
  std::memcpy(&y1, b + n - sizeof(W), sizeof(W));
  return x0 == y0 && x1 == y1;
}

// SameText for two texts of length n, deciding at once when they are equal as they stand (a
// name is mostly written as it was declared): two overlapping words of each are compared.
inline bool SameName(const char* a, const char* b, std::size_t n) {
  // Lengths 8 to 16 use 8-byte words and 4 to 7 use 4-byte words, so two words span the text.
  // Outside 4 to 16 they would not fit or would leave a gap in the middle.
  if (n >= 4 && n <= 16 &&
      (n >= 8 ? EndWordsEqual<std::uint64_t>(a, b, n) : EndWordsEqual<std::uint32_t>(a, b, n)))
    return true;
  // Reached for names that differ in case, for other lengths, and for different names whose hashes
  // happen to agree.
  return SameText(std::string_view(a, n), std::string_view(b, n));
}

}  // namespace

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  if (FByName.empty()) return nullptr;  // TObject publishes nothing
  // The search relies on TextHash giving one value for names that SameText holds equal; otherwise
  // a name in another case would start at the wrong slot.
  std::size_t mask = FByName.size() - 1, h = TextHash(name);
  for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
    const TPropSlot& s = FByName[slot];
    // An empty slot proves the name absent, as Finish would have used it. This holds because
    // single entries are not removed from the table.
    if (!s.Prop) return nullptr;
    // Hash and length are compared first, so the characters are looked at only for a likely match.
    if (s.Hash == h && s.Size == name.size() && SameName(s.Name, name.data(), s.Size)) return s.Prop;
  }
}

// Goes from this class upwards, so a handler republished in a derived class hides the parent's of
// the same name.
const TMethodInfo* TClassInfo::FindMethod(const String& name) const {
  for (TClass c = this; c; c = c->FParent)
    for (const auto& m : c->FMethods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethodByCode(const TMethod& m) const {
  // Both the code and the signature must match. The signatures are compared by value and
  // dereferenced only after the code has matched, so a method passed in needs its Sig set.
  for (TClass c = this; c; c = c->FParent)
    for (const auto& mi : c->FMethods)
      if (mi.Prototype.Code == m.Code && *mi.Prototype.Sig == *m.Sig) return &mi;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const String& name) const {
  for (TClass c = this; c; c = c->FParent)
    for (const auto& f : c->FFields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

// Lists this class's methods first and the parents' after, the reverse of Properties. A name
// published at two levels appears twice, the nearest first.
std::vector<const TMethodInfo*> TClassInfo::Methods() const {
  std::vector<const TMethodInfo*> r;
  for (TClass c = this; c; c = c->FParent)
    for (const auto& m : c->FMethods) r.push_back(&m);
  return r;
}

// ---------------------------------------------------------------- registry

namespace {
// Hashes a name as a string or a view of one, so a lookup builds no string.
struct TNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view Name) const { return std::hash<std::string_view>{}(Name); }
};
// Both maps hold the same classes under the same upper-case keys and must be changed together
// while the lock is held.
struct TClassRegistry {
  std::mutex lock;
  std::map<String, TClass, std::less<>> byName;  // upper-case, in order for RegisteredClasses
  // The same, found by hashing: every element of a file read and every picture read asks for
  // a class, and the walk down the tree missed the cache at each step.
  std::unordered_map<String, TClass, TNameHash, std::equal_to<>> index;
};
// Built on first use, because KELM_PUBLISH registers classes from static initializers, whose order
// across source files is not fixed.
TClassRegistry& TheRegistry() {
  static TClassRegistry r;
  return r;
}
// Changes whenever a class comes into or leaves the registry.
std::atomic<unsigned> sRegistryGeneration{0};

// The names this thread asked for last, as asked, with their answers (nullptr too): a file of
// pictures asks for the same few classes thousands of times, and each look-up through the
// registry took its lock and hashed the name.
struct TRecentClasses {
  static constexpr int kSize = 8;
  unsigned Generation = 0;
  int Next = 0;
  String Names[kSize];
  TClass Classes[kSize] = {};
  bool Filled[kSize] = {};
};
// One cache per thread, so a hit in GetClass needs no lock.
thread_local TRecentClasses tRecentClasses;
// The registry's answer.
TClass LookUpClass(const String& name);
}  // namespace

TClass RegisterClassInfo(TClass cls) {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  // The first class registered under a name stays; a later one of the same name is not entered,
  // though it is still returned to the caller.
  const auto [at, added] = r.byName.emplace(UpperCase(cls->Name()), cls);
  if (added) r.index.emplace(at->first, cls);
  // Raised while the lock is still held and after the maps have changed. The release order pairs
  // with the acquire in GetClass. It also rises when nothing was added, which costs only a refill
  // of the caches.
  sRegistryGeneration.fetch_add(1, std::memory_order_release);
  return cls;
}
void RegisterClass(TClass cls) { RegisterClassInfo(cls); }
void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClassInfo(c);
}
void UnRegisterClass(TClass cls) {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.byName.find(UpperCase(cls->Name()));
  // Removes the entry only if it belongs to this very class, so a class that lost the name to an
  // earlier one cannot remove its rival.
  if (it != r.byName.end() && it->second == cls) {
    // The key is a reference into the byName entry, so the index has to be cleared before that
    // entry is erased.
    r.index.erase(it->first);
    r.byName.erase(it);
  }
  sRegistryGeneration.fetch_add(1, std::memory_order_release);
}
TClass GetClass(const String& name) {
  TRecentClasses& recent = tRecentClasses;
  // Read before the lookup on purpose: if the registry changes in between, the answer is kept
  // under the old generation and thrown away at the next call. Reading it afterwards could mark an
  // outdated answer as current.
  const unsigned generation = sRegistryGeneration.load(std::memory_order_acquire);
  if (recent.Generation != generation) {
    recent = TRecentClasses();
    recent.Generation = generation;
  }
  // Names are compared exactly as asked, so "TFoo" and "tfoo" take two slots, though both lead to
  // the same class.
  for (int i = 0; i < TRecentClasses::kSize; ++i)
    if (recent.Filled[i] && recent.Names[i] == name) return recent.Classes[i];
  const TClass found = LookUpClass(name);
  // Slots are filled in a ring: after slot 7 comes slot 0, and the answer stored longest ago is
  // overwritten.
  const int slot = recent.Next;
  recent.Next = (slot + 1) % TRecentClasses::kSize;
  recent.Names[slot] = name;
  recent.Classes[slot] = found;
  // Tells a remembered nullptr, a name known to be unregistered, from a slot not yet used.
  recent.Filled[slot] = true;
  return found;
}
namespace {
TClass LookUpClass(const String& name) {
  auto& r = TheRegistry();
  // Every element of a file read and every picture read asks: a usual name is put in upper
  // case on the stack, not copied onto the heap.
  char buffer[64];
  String upper;
  std::string_view key;
  if (name.size() <= sizeof buffer) {
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      // Must give the same text as UpperCase, which made the stored keys, or a registered name
      // would not be found.
      buffer[i] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    }
    key = std::string_view(buffer, name.size());
  } else {
    upper = UpperCase(name);
    key = upper;
  }
  // The key is prepared before the lock is taken, which keeps the locked part down to the search.
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.index.find(key);
  return it == r.index.end() ? nullptr : it->second;
}
}  // namespace
TClass FindClass(const String& name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound(Format(SClassNotFound, {name}));
  return c;
}
std::vector<TClass> RegisteredClasses() {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  std::vector<TClass> v;
  // Returns a copy in the order of the upper-case names, so the caller can go through it without
  // the lock.
  for (auto& [k, c] : r.byName) v.push_back(c);
  return v;
}

// ---------------------------------------------------------------- access by name

const TPropInfo* GetPropInfo(TClass cls, std::string_view name) { return cls ? cls->FindProperty(name) : nullptr; }
// A null object gives nullptr, just as an unknown name does.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
  return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}
bool IsPublishedProp(const TObject* obj, std::string_view name) { return GetPropInfo(obj, name) != nullptr; }

namespace {
// Throws for a null object too, with the same message as for an unknown name. The functions below
// can therefore use the object and its property without further checks.
const TPropInfo& NeedProp(const TObject* obj, std::string_view name) {
  const TPropInfo* p = GetPropInfo(obj, name);
  if (!p) throw EPropertyError(Format(SUnknownProperty, {String(name)}));
  return *p;
}
}  // namespace

TTypeKind PropType(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Kind; }
// Needs an object, unlike GetPropInfo, and returns a copy of the class's list.
std::vector<const TPropInfo*> GetPropList(const TObject* obj) { return obj->ClassType()->Properties(); }

Int64 GetOrdProp(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Access->GetOrd(obj); }
void SetOrdProp(TObject* obj, std::string_view name, Int64 v) { NeedProp(obj, name).Access->SetOrd(obj, v); }

String GetEnumProp(const TObject* obj, std::string_view name) {
  const TPropInfo& p = NeedProp(obj, name);
  // Checked here because GetOrd would also succeed on other ordinal properties, which have no
  // element names to give.
  if (!p.Enum || p.Kind != tkEnumeration) WrongKind(SPropKindEnum);
  return p.Enum->NameOf(static_cast<int>(p.Access->GetOrd(obj)));
}
void SetEnumProp(TObject* obj, std::string_view name, const String& value) {
  const TPropInfo& p = NeedProp(obj, name);
  if (!p.Enum || p.Kind != tkEnumeration) WrongKind(SPropKindEnum);
  int v = p.Enum->ValueOf(value);
  // Thrown before SetOrd is called, so an unknown name leaves the property as it was.
  if (v < 0) throw EPropertyConvertError(Format(SInvalidPropValueText, {value}));
  p.Access->SetOrd(obj, v);
}
String GetSetProp(const TObject* obj, std::string_view name, bool brackets) {
  const TPropInfo& p = NeedProp(obj, name);
  if (p.Kind != tkSet) WrongKind(SKindSet);
  // The kind alone is tested, so a tkSet property must have its Enum filled in with the element
  // type.
  return SetToString(*p.Enum, p.Access->GetOrd(obj), brackets);
}
void SetSetProp(TObject* obj, std::string_view name, const String& value) {
  const TPropInfo& p = NeedProp(obj, name);
  if (p.Kind != tkSet) WrongKind(SKindSet);
  p.Access->SetOrd(obj, StringToSet(*p.Enum, value));
}
Extended GetFloatProp(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Access->GetFloat(obj); }
void SetFloatProp(TObject* obj, std::string_view name, Extended v) { NeedProp(obj, name).Access->SetFloat(obj, v); }
String GetStrProp(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Access->GetStr(obj); }
void SetStrProp(TObject* obj, std::string_view name, const String& v) { NeedProp(obj, name).Access->SetStr(obj, v); }
TObject* GetObjectProp(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Access->GetObj(obj); }
void SetObjectProp(TObject* obj, std::string_view name, TObject* v) { NeedProp(obj, name).Access->SetObj(obj, v); }
TMethod GetMethodProp(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Access->GetMethod(obj); }
void SetMethodProp(TObject* obj, std::string_view name, const TMethod& v) { NeedProp(obj, name).Access->SetMethod(obj, v); }
Variant GetVariantProp(const TObject* obj, std::string_view name) { return NeedProp(obj, name).Access->GetVariant(obj); }
void SetVariantProp(TObject* obj, std::string_view name, const Variant& v) { NeedProp(obj, name).Access->SetVariant(obj, v); }

Variant GetPropValue(const TObject* obj, const TPropInfo* p, bool preferStrings) {
  switch (p->Kind) {
    case tkEnumeration:
      // A Boolean becomes a true Boolean variant even when strings are preferred, so this test has
      // to come before that one.
      if (p->Enum == &EnumInfoOf(static_cast<bool*>(nullptr))) return Variant(p->Access->GetOrd(obj) != 0);
      if (preferStrings) return Variant(p->Enum->NameOf(static_cast<int>(p->Access->GetOrd(obj))));
      return Variant(static_cast<int>(p->Access->GetOrd(obj)));
    case tkSet:
      if (preferStrings) return Variant(SetToString(*p->Enum, p->Access->GetOrd(obj)));
      return Variant(p->Access->GetOrd(obj));
    // These kinds are narrowed to int, while tkInt64 below keeps its full width.
    case tkInteger: case tkChar: case tkWChar: return Variant(static_cast<int>(p->Access->GetOrd(obj)));
    case tkInt64: return Variant(p->Access->GetOrd(obj));
    case tkFloat: return Variant(static_cast<double>(p->Access->GetFloat(obj)));
    case tkString: case tkLString: case tkWString: return Variant(p->Access->GetStr(obj));
    case tkVariant: return p->Access->GetVariant(obj);
    // Class and method properties end here, as they have no variant form.
    default: throw EPropertyError(Format(SPropNoVariant, {p->Name}));
  }
}
Variant GetPropValue(const TObject* obj, std::string_view name, bool preferStrings) {
  return GetPropValue(obj, &NeedProp(obj, name), preferStrings);
}

void SetPropValue(TObject* obj, const TPropInfo* p, const Variant& v) {
  switch (p->Kind) {
    case tkEnumeration:
      // Text is taken as an element name, for Booleans as well: "true" finds ordinal 1 in "False,
      // True". Text such as "1" is not an element name and is refused.
      if (VarIsStr(v)) {
        int e = p->Enum->ValueOf(VarToStr(v));
        if (e < 0) throw EPropertyConvertError(Format(SInvalidPropValueText, {VarToStr(v)}));
        p->Access->SetOrd(obj, e);
      } else if (p->Enum == &EnumInfoOf(static_cast<bool*>(nullptr))) {
        // Other variants are reduced to 0 or 1, so a number such as 5 is not stored as an ordinal
        // outside the two elements.
        p->Access->SetOrd(obj, v.AsBoolean() ? 1 : 0);
      } else {
        p->Access->SetOrd(obj, v.AsInt64());
      }
      break;
    case tkSet:
      if (VarIsStr(v)) p->Access->SetOrd(obj, StringToSet(*p->Enum, VarToStr(v)));
      else p->Access->SetOrd(obj, v.AsInt64());
      break;
    case tkInteger: case tkChar: case tkWChar: case tkInt64: p->Access->SetOrd(obj, v.AsInt64()); break;
    case tkFloat: p->Access->SetFloat(obj, v.AsDouble()); break;
    case tkString: case tkLString: case tkWString: p->Access->SetStr(obj, VarToStr(v)); break;
    case tkVariant: p->Access->SetVariant(obj, v); break;
    default: throw EPropertyError(Format(SPropTakesNoVariant, {p->Name}));
  }
}
void SetPropValue(TObject* obj, std::string_view name, const Variant& v) { SetPropValue(obj, &NeedProp(obj, name), v); }

String MethodName(const TMethod& m) {
  // Without an object there is no class to search, so a bare code pointer has no name.
  if (!m.Assigned() || !m.Data) return {};
  const TMethodInfo* mi = m.Data->ClassType()->FindMethodByCode(m);
  return mi ? mi->Name : String();
}

TMethod MethodAddress(TObject* target, const String& name) {
  if (!target) return {};
  const TMethodInfo* mi = target->ClassType()->FindMethod(name);
  // Binding copies the published prototype and puts the target into Data, so the class's record
  // stays unbound. MethodName does the reverse and finds the name again from the code and
  // signature.
  return mi ? mi->Bind(target) : TMethod{};
}
