// The editor repository and its items, the data binding and the neutral default-values
// provider.
#include "editors/cxEditRepository.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Reader.h"
#include "editors/cxCustomEdit.h"
#include "editors/cxEditProperties.h"
#include "core/UserTexts.h"

#include <algorithm>

// ================================================================ TcxEditRepository

KELM_PUBLISH(TcxEditRepository) {}

// Shares editor settings through named items and links editors to providers of default values. A
// repository lists its items independently of which component owns them, and an item belongs to at
// most one repository. An item creates its properties object on first use and passes that object's
// change signal to its listeners. A provider being destroyed goes through the live properties
// objects and makes its users let go of it. The data binding creates the provider on demand and
// forwards value requests to its editor.
TcxEditRepository::TcxEditRepository(TComponent* AOwner) : TComponent(AOwner) {}

// The loop ends because an item's destructor calls AttachToRepository(nullptr), which removes it
// from FItems.
TcxEditRepository::~TcxEditRepository() {
  // The repository frees its items whoever owns them; each leaves the list as it goes.
  while (!FItems.empty()) delete FItems.back();
}

TcxEditRepositoryItem* TcxEditRepository::AddNewItem(TClass ItemClass) { return AddNewItemOwned(ItemClass, this); }

TcxEditRepositoryItem* TcxEditRepository::AddNewItemOwned(TClass ItemClass, TComponent* AOwner) {
  auto* item = dynamic_cast<TcxEditRepositoryItem*>(ItemClass->Create(AOwner));
  if (!item) throw EInvalidCast(SInvalidCast);
  // Listing is separate from ownership: an item owned by another component is still listed here,
  // and is deleted with this repository.
  item->AttachToRepository(this);
  return item;
}

void TcxEditRepository::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Walks a copy, so Proc may add or remove items without upsetting the loop. Items owned by a
  // component other than Root are passed over.
  for (TcxEditRepositoryItem* item : std::vector<TcxEditRepositoryItem*>(FItems))
    if (item->Owner() == Root) Proc(item);
}

void TcxEditRepository::IncludeItem(TcxEditRepositoryItem* Item) {
  if (std::find(FItems.begin(), FItems.end(), Item) == FItems.end()) FItems.push_back(Item);
}

void TcxEditRepository::ExcludeItem(TcxEditRepositoryItem* Item) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
}

// ================================================================ TcxEditRepositoryItem

KELM_PUBLISH(TcxEditRepositoryItem) { Published(b); }

TcxEditRepositoryItem::TcxEditRepositoryItem(TComponent* AOwner) : TComponent(AOwner) {}

// Listeners hear of the removal while the properties object still exists. The change handler is
// cleared before the delete, so nothing signalled during destruction comes back to this item.
TcxEditRepositoryItem::~TcxEditRepositoryItem() {
  for (auto i = FListeners.size(); i-- > 0;) {
    if (i >= FListeners.size()) continue;  // a listener left while hearing of the removal
    FListeners[i]->ItemRemoved(this);
  }
  FListeners.clear();
  AttachToRepository(nullptr);
  if (FProperties) FProperties->ChangedHandler = nullptr;
  delete FProperties;
}

TcxCustomEditProperties* TcxEditRepositoryItem::Properties() const {
  if (!FProperties) {
    auto* self = const_cast<TcxEditRepositoryItem*>(this);
    // The item is passed as the owner, so the properties object stops signalling once the item is
    // being destroyed. The handler is attached only after construction.
    FProperties = static_cast<TcxCustomEditProperties*>(self->ItemPropertiesClass()->Create(self));
    FProperties->ChangedHandler = TNotifyEvent(self, &TcxEditRepositoryItem::NotifyListeners);
  }
  return FProperties;
}

void TcxEditRepositoryItem::NotifyListeners(TObject*) {
  // Runs from the last listener to the first and checks the index again, since a call may detach
  // several. With three listeners, if the call at index 2 removes two, the size is 1, index 1 is
  // skipped and index 0 is still served.
  for (auto i = FListeners.size(); i-- > 0;) {
    if (i >= FListeners.size()) continue;
    FListeners[i]->ItemPropertiesChanged(this);
  }
}

void TcxEditRepositoryItem::AttachListener(IcxEditRepositoryItemListener* Listener) {
  if (std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end()) FListeners.push_back(Listener);
}

void TcxEditRepositoryItem::DetachListener(IcxEditRepositoryItemListener* Listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), Listener), FListeners.end());
}

TClass TcxEditRepositoryItem::ItemPropertiesClass() { return TcxCustomEditProperties::StaticClass(); }

String TcxEditRepositoryItem::DefaultItemName() {
  const String cls = ClassType()->Name();
  const String key = "TcxEditRepository";
  // Takes what follows the key in the class name: TcxEditRepositoryItem in a repository named
  // Repo1 gives Repo1Item. Without a repository the result is just Item; a class name lacking the
  // key adds nothing.
  const auto at = cls.find(key);
  const String rest = at == String::npos ? String() : cls.substr(at + key.size());
  return (FRepository ? FRepository->Name() : String()) + rest;
}

void TcxEditRepositoryItem::AttachToRepository(TcxEditRepository* R) {
  if (R == FRepository) return;
  // The old repository is left before the new one is joined, which keeps the item out of two lists
  // at once. Passing null only detaches.
  if (FRepository) FRepository->ExcludeItem(this);
  FRepository = R;
  if (R) R->IncludeItem(this);
}

void TcxEditRepositoryItem::ReadState(TReader* Reader) {
  TComponent::ReadState(Reader);
  AttachToRepository(dynamic_cast<TcxEditRepository*>(Reader->Parent()));
}

void TcxEditRepositoryItem::SetParentComponent(TComponent* Value) {
  // While loading, ReadState attaches the item from the reader's parent, so this call is ignored.
  // Afterwards null detaches, and a component that is not a repository raises before anything
  // changes.
  if (ComponentState().Contains(csLoading)) return;
  auto* r = dynamic_cast<TcxEditRepository*>(Value);
  if (Value && !r) throw EInvalidCast(SInvalidCast);
  AttachToRepository(r);
}

// ================================================================ TcxCustomEditDefaultValuesProvider

KELM_PUBLISH(TcxCustomEditDefaultValuesProvider) {}

TcxCustomEditDefaultValuesProvider::~TcxCustomEditDefaultValuesProvider() { ReleaseUsers(); }

void TcxCustomEditDefaultValuesProvider::ReleaseUsers() {
  // Works on a copy in case an override of DropDefaultValuesProvider alters the live list. The
  // provider is matched through GetProviderObject, because the properties hold an interface
  // pointer, not this object's type.
  for (TcxCustomEditProperties* p : std::vector<TcxCustomEditProperties*>(LivePropertiesObjects()))
    if (p->DefaultValuesProvider() && p->DefaultValuesProvider()->GetProviderObject() == this)
      p->DropDefaultValuesProvider();
}

// ================================================================ TcxEditDataBinding

KELM_PUBLISH(TcxEditDataBinding) {}

TcxEditDataBinding::TcxEditDataBinding(TcxCustomEdit* AEdit) : FEdit(AEdit) {}

TcxEditDataBinding::~TcxEditDataBinding() = default;

void TcxEditDataBinding::CreateProvider() {
  if (!FProvider) FProvider.reset(ProviderClass()());
}

TPersistent* TcxEditDataBinding::GetOwner() const { return FEdit; }

TcxEditDefaultValuesProviderClass TcxEditDataBinding::ProviderClass() {
  return []() { return new TcxCustomEditDefaultValuesProvider(nullptr); };
}

void TcxEditDataBinding::ProviderDefaultsChanged() {
  if (!FEdit->RepositoryItem()) return FEdit->Properties()->SignalPropertiesChanged();
  TcxCustomEditProperties* p = FEdit->ActiveProperties();
  p->BeginUpdate();
  // The open bracket makes the base SignalPropertiesChanged return early, and EndUpdate(false)
  // closes it silently. The item's other listeners are therefore not told of this editor's
  // provider; only this editor applies the change, in the call below.
  TryFinally([&] { p->SignalPropertiesChanged(); }, [&] { p->EndUpdate(false); });
  FEdit->ApplyPropertiesChange(p);
}

void TcxEditDataBinding::ReadEditorDisplayValue(Variant& Value) {
  String s;
  FEdit->ReadDisplayText(s);
  Value = s;
}

bool TcxEditDataBinding::EditorChangedSinceEnter() { return FEdit->ChangedSinceEnter(); }
// In this base binding the stored value is simply the editor's own edit value.
void TcxEditDataBinding::ReadStoredValue(Variant& Value) { Value = FEdit->EditValue(); }
void TcxEditDataBinding::RevertEditor() { FEdit->RevertEditValue(); }
void TcxEditDataBinding::PutEditorDisplayValue(const Variant& Value) { FEdit->PutDisplayValue(Value); }
bool TcxEditDataBinding::IsEditorDesigning() { return FEdit->IsInDesigner(); }
void TcxEditDataBinding::RefreshDisplay() { FEdit->ShowEditValue(); }

namespace {
// Layouts find the repository and its item by their class names.
const bool gEditRepositoryRegistered =
    (RegisterClasses({TcxEditRepository::StaticClass(), TcxEditRepositoryItem::StaticClass()}), true);
}  // namespace
