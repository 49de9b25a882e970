// TList, TObjectList and TBits.
#include "core/Lists.h"

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Format.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

KELM_PUBLISH(TList) {}
KELM_PUBLISH(TObjectList) {}

namespace {
[[noreturn]] void ListError(const char* msg, int data) { throw EListError(Format(msg, {data})); }
}  // namespace

// Kept as a non-template wrapper so that code outside this file raises the same wording; ListError
// itself is local here.
void ListIndexError(int Index) { ListError(SListIndexError, Index); }

// ---------------------------------------------------------------- TList

TList::~TList() { Clear(); }

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
}

// Grows in larger steps as the list gets longer, so appends stay cheap.
void TList::Grow() {
  // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, then 95: steps of 4 up to 12, of 16 up
  // to 76, then a quarter of the current size.
  int delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + delta);
}

int TList::Add(void* Item) {
  int result = Count();
  if (result == FCapacity) Grow();
  FList.push_back(Item);
  if (Item) Notify(Item, lnAdded);
  return result;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  if (Count() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  void* item = FList[Index];
  FList.erase(FList.begin() + Index);
  // The entry is gone before the notification, so an override that frees the item leaves no
  // dangling pointer in the list.
  if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  // Erased directly rather than through Delete, so that Notify hears lnExtracted and an owning
  // list lets go of the object without freeing it.
  FList.erase(FList.begin() + i);
  // A nil entry was never announced as added, so it is not announced as going either.
  if (Item) Notify(Item, lnExtracted);
  return Item;
}

int TList::IndexOf(void* Item) const {
  auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* item = FList[CurIndex];
  FList.erase(FList.begin() + CurIndex);
  // NewIndex is the final position, counted after the removal: moving 0 to 2 in A B C D gives B C
  // A D. The item never leaves the list, so nothing is notified.
  FList.insert(FList.begin() + NewIndex, item);
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[Index1], FList[Index2]);
}

void TList::Sort(const TListSortCompare& Compare) {
  std::stable_sort(FList.begin(), FList.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void TList::Clear() {
  // The count must drop first, since SetCapacity refuses a value below Count.
  SetCount(0);
  SetCapacity(0);
}

void TList::Pack() {
  FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TList::Assign(const TList* Source) {
  if (Source == this) return;
  std::vector<void*> old;
  // The old entries are set aside, not deleted, until Source's are added. In an owning list, an
  // object held once by both goes from one holder to two and back to one, and so survives.
  old.swap(FList);
  FCapacity = 0;
  SetCapacity(Source->Count());
  for (void* p : Source->FList) Add(p);
  // Last to first, as Clear deletes them.
  for (auto p = old.rbegin(); p != old.rend(); ++p)
    if (*p) Notify(*p, lnDeleted);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) ListError(SListCountError, NewCount);
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > Count()) {
    FList.resize(NewCount, nullptr);
    return;
  }
  // Going from the end keeps the remaining indexes valid and lets each Delete send its own
  // notification.
  for (int i = Count() - 1; i >= NewCount; --i) Delete(i);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) ListError(SListCapacityError, NewCapacity);
  // reserve never shrinks a vector, so a reduction has to be requested separately. FCapacity holds
  // the requested figure, whatever the vector really allocated.
  if (NewCapacity < FCapacity) FList.shrink_to_fit();
  FList.reserve(NewCapacity);
  FCapacity = NewCapacity;
}

void* TList::Items(int Index) const {
  CheckIndex(Index);
  return FList[Index];
}

void TList::SetItems(int Index, void* Item) {
  CheckIndex(Index);
  void* old = FList[Index];
  // Without this return, storing the same owned object again would take its count to zero and free
  // it while the entry still points to it.
  if (old == Item) return;
  FList[Index] = Item;
  if (old) Notify(old, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

// ---------------------------------------------------------------- TObjectList

struct TObjectList::THolders {
  std::unordered_map<TObject*, int> Entries;
};

// Defined here because the unique_ptr member needs THolders to be a complete type.
TObjectList::TObjectList() = default;
TObjectList::TObjectList(bool AOwnsObjects) { SetOwnsObjects(AOwnsObjects); }

// The list's own Clear must run here: once this destructor ends, Notify no longer frees.
TObjectList::~TObjectList() { Clear(); }

void TObjectList::SetOwnsObjects(bool Value) {
  if (Value == FOwnsObjects) return;
  FOwnsObjects = Value;
  FHolders.reset();
  if (!Value) return;
  // Entries added while the list was not owning were never counted, so the counts are rebuilt from
  // what it holds now: A A B gives A two and B one. Nil entries are left out.
  FHolders = std::make_unique<THolders>();
  for (void* p : *this)
    if (p) ++FHolders->Entries[static_cast<TObject*>(p)];
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  if (!FOwnsObjects) return;
  auto* object = static_cast<TObject*>(Ptr);
  if (Action == lnAdded) {
    ++FHolders->Entries[object];
    return;
  }
  // Every non-nil entry was counted by SetOwnsObjects or by an earlier lnAdded, so a leaving
  // object must be found.
  auto held = FHolders->Entries.find(object);
  assert(held != FHolders->Entries.end() && held->second > 0);
  if (--held->second > 0) return;
  FHolders->Entries.erase(held);
  // An extracted object is the caller's again.
  if (Action == lnDeleted) delete object;
}

int TObjectList::FindInstanceOf(TClass AClass, bool AExact, int AStartAt) const {
  // A negative start means the beginning; a start past the end finds nothing.
  for (int i = std::max(AStartAt, 0); i < Count(); ++i) {
    TObject* o = Items(i);
    if (!o) continue;
    if (AExact ? o->ClassType() == AClass : o->InheritsFrom(AClass)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- TBits

void TBits::Error() { throw EBitsError(SBitsIndexError); }

void TBits::SetSize(int Value) {
  if (Value < 0) Error();
  FBits.resize(static_cast<std::size_t>(Value), false);
}

bool TBits::Bits(int Index) const {
  if (Index < 0 || Index >= Size()) Error();
  return FBits[Index];
}

void TBits::SetBits(int Index, bool Value) {
  if (Index < 0) Error();
  // Writing a clear bit grows the map too. Setting bit 5 in a map of 3 makes its size 6, with bits
  // 3 and 4 clear.
  if (Index >= Size()) SetSize(Index + 1);
  FBits[Index] = Value;
}

int TBits::OpenBit() const {
  auto it = std::find(FBits.begin(), FBits.end(), false);
  return static_cast<int>(it - FBits.begin());
}
