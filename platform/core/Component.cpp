// TComponent: ownership, names, free notification, the loading state and its answer to actions.
#include "core/Component.h"
#include "core/BasicAction.h"
#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Lists.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <iterator>

// ---------------------------------------------------------------- identifiers

bool IsValidIdent(const String& ident) {
  if (ident.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(ident[0])) return false;
  for (char c : ident)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// ---------------------------------------------------------------- walks over owned components

namespace {

// Owners own owners: a script makes a chain of components as long as it likes, and freeing,
// marking or notifying one component reaches all it owns. Walks that call the components'
// own (virtual) code go down this many levels on the stack; the components of the level below
// are queued instead, and the walk at this level serves the queue before it returns, so the
// stack holds at most this many levels and every walk still ends before its caller goes on.
constexpr int kLevelsOnStack = 64;

// Components taken out of an owner that is being freed that deep, waiting to be freed.
thread_local int ownerFreeLevel = 0;
thread_local std::vector<TComponent*> ownedToFree;

// Notifications for the components of a component that deep, waiting to be sent.
struct TOwnedNotice {
  TComponent* Target;
  TComponent* Component;
  TOperation Operation;
};
thread_local int ownerNoticeLevel = 0;
thread_local std::vector<TOwnedNotice> ownedNotices;

// Applies a change of state to a component and everything it owns, parents before what they
// own, without recursion. A component for which Done answers true is left out with all it
// owns (it was dealt with together with them).
template <class Apply, class Done>
void ForOwnedTree(TComponent* Root, Apply apply, Done done) {
  std::vector<TComponent*> todo{Root};
  while (!todo.empty()) {
    TComponent* c = todo.back();
    todo.pop_back();
    if (done(c)) continue;
    apply(c);
    for (int i = c->ComponentCount() - 1; i >= 0; --i) todo.push_back(c->Components(i));
  }
}

}  // namespace

// ---------------------------------------------------------------- TComponent

KELM_PUBLISH(TComponent) { Published(b); }

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell every subscriber, last first; each may unsubscribe others while it runs.
  while (!FFreeNotifies.empty()) {
    TComponent* c = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& theirs = c->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return FComponents[index];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TComponent::SetComponentIndex(int value) {
  if (!FOwner) return;
  auto& v = FOwner->FComponents;
  int cur = ComponentIndex();
  value = std::clamp(value, 0, static_cast<int>(v.size()) - 1);
  if (cur < 0 || cur == value) return;
  v.erase(v.begin() + cur);
  v.insert(v.begin() + value, this);
}

void TComponent::SetName(const String& value) {
  if (FName == value) return;
  if (!value.empty() && !IsValidIdent(value))
    throw EComponentError(Format(SInvalidComponentName, {value}));
  if (FOwner) FOwner->ValidateRename(this, FName, value);
  else ValidateRename(nullptr, FName, value);
  SetReference(false);
  ChangeName(value);
  SetReference(true);
}

void TComponent::ValidateRename(TComponent* component, const String& curName, const String& newName) {
  if (component && !SameText(curName, newName) && !newName.empty()) {
    TComponent* other = FindComponent(newName);
    if (other && other != component)
      throw EComponentError(Format(SDuplicateName, {newName}));
  }
}

TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component->FName.empty()) ValidateRename(component, String(), component->FName);
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  Insert(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* c) {
  FComponents.push_back(c);
  c->FOwner = this;
}

// Keeps the owner's published field of that name pointing at the component (or nowhere
// once it leaves), so a form's fields never dangle after a control is freed or renamed.
void TComponent::SetReference(bool enable) {
  if (!FOwner || FName.empty()) return;
  const TFieldInfo* f = FOwner->ClassType()->FindField(FName);
  if (f) f->Assign(FOwner, enable ? this : nullptr);
}

void TComponent::Remove(TComponent* c) {
  c->SetReference(false);
  // From the back: components mostly go in the reverse order they came, so freeing a large
  // owner (a report of thousands of objects) stays linear.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), c);
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  c->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // Last to first; a component may free others it owns indirectly while it goes.
  TRestore<int> level(ownerFreeLevel, ownerFreeLevel + 1);
  const std::size_t mark = ownedToFree.size();
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    Remove(c);
    if (ownerFreeLevel > kLevelsOnStack) ownedToFree.push_back(c);  // out of its owner: freed one level up
    else delete c;
  }
  if (ownerFreeLevel != kLevelsOnStack) return;
  while (ownedToFree.size() > mark) {
    TComponent* c = ownedToFree.back();
    ownedToFree.pop_back();
    delete c;
  }
}

void TComponent::Destroying() {
  if (FState.Contains(csDestroying)) return;
  if (FComponents.empty()) {
    FState.Include(csDestroying);
    return;
  }
  ForOwnedTree(
      this, [](TComponent* c) { c->FState.Include(csDestroying); },
      [](TComponent* c) { return c->FState.Contains(csDestroying); });
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end())
    FFreeNotifies.push_back(other);
  if (std::find(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this) == other->FFreeNotifies.end())
    other->FFreeNotifies.push_back(this);
  FState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  RemoveNotification(other);
  other->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* c) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), c), FFreeNotifies.end());
  if (FFreeNotifies.empty()) FState.Exclude(csFreeNotification);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveNotification(component);
  if (FComponents.empty()) return;
  TRestore<int> level(ownerNoticeLevel, ownerNoticeLevel + 1);
  if (ownerNoticeLevel > kLevelsOnStack) {
    // Sent one level up, first component first.
    for (auto c = FComponents.rbegin(); c != FComponents.rend(); ++c) ownedNotices.push_back({*c, component, operation});
    return;
  }
  const std::size_t mark = ownedNotices.size();
  // A handler that raises ends the walk: what was queued below this level is not sent later.
  TScopeExit dropQueued([mark] { ownedNotices.resize(mark); });
  for (TComponent* c : std::vector<TComponent*>(FComponents)) c->Notification(component, operation);
  while (ownedNotices.size() > mark) {
    const TOwnedNotice n = ownedNotices.back();
    ownedNotices.pop_back();
    n.Target->Notification(n.Component, n.Operation);
  }
}

void TComponent::SetSubComponent(bool value) {
  if (value) FStyle.Include(csSubComponent);
  else FStyle.Exclude(csSubComponent);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  auto apply = [value](TComponent* c) {
    if (value) c->FState.Include(csDesigning);
    else c->FState.Exclude(csDesigning);
  };
  if (!setChildren) apply(this);
  else ForOwnedTree(this, apply, [](TComponent*) { return false; });
}

void TComponent::SetLoading(bool value) {
  if (value) { FState.Include(csLoading); FState.Include(csReading); }
  else { FState.Exclude(csLoading); FState.Exclude(csReading); }
}

void TComponent::SetReading(bool value) {
  if (value) FState.Include(csReading);
  else FState.Exclude(csReading);
}

void TComponent::SetAncestor(bool value) {
  if (value) FState.Include(csAncestor);
  else FState.Exclude(csAncestor);
}

void TComponent::SetInline(bool value) {
  if (value) FState.Include(csInline);
  else FState.Exclude(csInline);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::Loaded() { FState.Exclude(csLoading); }

void TComponent::ReadState(TReader*) {}
void TComponent::WriteState(TWriter*) {}

// The component's own answer to an action: itself as the target (the action decides).
bool TComponent::ExecuteAction(TBasicAction* Action) { return Action && Action->ActOn(this, true); }

bool TComponent::UpdateAction(TBasicAction* Action) { return Action && Action->ActOn(this, false); }
