// The event bridge: bridges made by class, arguments in.
#include "script/fs_ievents.h"

#include "script/fs_iprocvariable.h"
#include "core/ClassBuilder.h"
#include "core/ObjectHandles.h"

#include <map>

KELM_PUBLISH(TfsCustomEvent) {}

namespace {

// The map is built on the first call, so bridges can be registered during static initialisation,
// whatever the order of the source files.
std::map<TClass, TfsBridgeFactory>& Bridges() {
  static std::map<TClass, TfsBridgeFactory> bridges;
  return bridges;
}

}  // namespace

// Looks up the exact class, without trying ancestors, and returns null when no factory is
// registered for it.
TfsCustomEvent* CreateEventBridge(TClass BridgeClass, TObject* AInstance, TfsProcVariable* AHandler) {
  auto it = Bridges().find(BridgeClass);
  return it == Bridges().end() ? nullptr : it->second(AInstance, AHandler);
}

void RegisterEventBridge(TClass BridgeClass, TfsBridgeFactory Factory) { Bridges()[BridgeClass] = Factory; }

// ---------------------------------------------------------------- TfsCustomEvent

TfsCustomEvent::TfsCustomEvent(TObject* AInstance, TfsProcVariable* AHandler)
    : FInstance(HandleOf(AInstance)), FHandler(AHandler) {}

TfsCustomEvent::~TfsCustomEvent() {
  // The object must not call a bridge that is gone.
  TObject* instance = Instance();
  if (!instance || FEventName.empty()) return;
  // The event may have been given another handler since Install, so it is cleared only while it
  // still points to this bridge.
  TMethod current = GetMethodProp(instance, FEventName);
  if (current.Assigned() && current.Data == this) SetMethodProp(instance, FEventName, TMethod());
}

TObject* TfsCustomEvent::Instance() const { return ObjectOf(FInstance); }

void TfsCustomEvent::Install(const String& AEventName) {
  // The destructor needs this name to find the event again.
  FEventName = AEventName;
  if (TObject* instance = Instance()) SetMethodProp(instance, AEventName, HandlerEntry());
}

bool TfsCustomEvent::CallHandler(std::initializer_list<Variant> Args) {
  // Arguments are stored in the handler's own parameters, so a nested call would overwrite those
  // of the running one.
  if (FHandler->Executing()) return false;
  int k = 0;
  for (const Variant& a : Args) {
    if (k >= FHandler->ParamCount()) break;
    FHandler->Params(k++)->StoreValue(a);
  }
  // Surplus arguments were dropped above; parameters left over get their defaults. With two
  // arguments and three parameters, k is 2 here and only the last is filled.
  for (; k < FHandler->ParamCount(); ++k) FHandler->Params(k)->StoreValue(FHandler->Params(k)->DefaultValue());
  FHandler->FetchValue();
  return true;
}

bool TfsCustomEvent::HasParam(int Index) const { return Index < FHandler->ParamCount(); }

// Index must be in range, so ask HasParam first: a handler may declare fewer parameters than the
// event passes.
Variant TfsCustomEvent::ParamValue(int Index) const { return FHandler->Params(Index)->FetchValue(); }
