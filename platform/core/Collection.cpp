// TCollectionItem, TCollection and TOwnedCollection.
#include "core/Collection.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Lists.h"
#include "core/StrUtils.h"

#include <algorithm>
#include "core/UserTexts.h"
#include "core/Format.h"

// ---------------------------------------------------------------- TCollectionItem

KELM_PUBLISH(TCollectionItem) {}

// Joining here puts the item in FItems with its FID set before a derived class's constructor body
// runs.
TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// RemoveItem clears FCollection and InsertItem sets it again, so an item that changes collections
// lands last in the new one and takes a new FID there.
void TCollectionItem::SetCollection(TCollection* value) {
  if (FCollection == value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& v = FCollection->FItems;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// MoveItem clamps the value, so a number past the end means the last place; an item in no
// collection has index -1 and stays as it is.
void TCollectionItem::SetIndex(int value) {
  int cur = Index();
  if (cur >= 0 && cur != value) {
    FCollection->MoveItem(cur, value);
    Changed(true);
  }
}

String TCollectionItem::DisplayName() const { return ClassName(); }
void TCollectionItem::SetDisplayName(const String&) { Changed(false); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

String TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

// Update gets the one changed item, or nullptr for the whole collection. While FUpdateCount is
// above zero nothing is kept of the call; EndUpdate reports the whole collection instead.
void TCollectionItem::Changed(bool allItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// ---------------------------------------------------------------- TCollection

KELM_PUBLISH(TCollection) {}
KELM_PUBLISH(TOwnedCollection) {}

TCollection::TCollection(TClass itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no updates while going away
  // Clear raises the count from 1 to 2 and brings it back to 1, so its EndUpdate does not reach
  // Update either.
  Clear();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[index];
}

TCollectionItem* TCollection::Add() {
  TObject* obj = FItemClass->Create(this);
  auto* item = dynamic_cast<TCollectionItem*>(obj);
  if (!item) {
    delete obj;
    throw EInvalidOperation(Format(SNotCollectionItem, {FItemClass->Name()}));
  }
  Notify(item, cnAdded);
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  TCollectionItem* item = nullptr;
  // Add appends and SetIndex then moves: with three items, Insert(1) creates the item at 3 and
  // takes it to 1.
  WithinUpdate(*this, [&] {
    item = Add();
    item->SetIndex(index);
  });
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;  // removes itself and reports the change
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  // The loop ends because each item's destructor takes it out of FItems through RemoveItem.
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back();
    Notify(item, cnDeleting);
    delete item;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* i : FItems)
    if (i->FID == id) return i;
  return nullptr;
}

void TCollection::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TCollection*>(source);
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  WithinUpdate(*this, [&] {
    Clear();
    // The copies are of this collection's FItemClass, whatever class the source's items have.
    for (TCollectionItem* i : src->FItems) Add()->Assign(i);
  });
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

// An owner whose path is Grid1 and which publishes this collection as Columns gives Grid1.Columns,
// and the item at index 2 adds [2].
String TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  String s = owner->GetNamePath();
  if (s.empty()) return ClassName();
  // The property that holds this collection, when the owner publishes it.
  for (const TPropInfo* p : owner->ClassType()->Properties())
    if (p->Kind == tkClass && !p->IsReference() && p->Access->GetObj(owner) == this) return s + "." + p->Name;
  return s;
}

void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  item->FID = FNextID++;
  SetItemName(item);
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FCollection = nullptr;
  // When the item is being deleted this runs inside its base destructor: the derived part is
  // already gone, unlike at cnDeleting, which is sent before the delete.
  Notify(item, cnExtracting);
  Changed();
}

// The target is the index after the move: in A B C D, moving 0 to 2 erases A, then inserts it at
// 2, giving B C A D.
void TCollection::MoveItem(int from, int to) {
  if (to < 0) to = 0;
  if (to >= Count()) to = Count() - 1;
  TCollectionItem* item = FItems[from];
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, item);
}
