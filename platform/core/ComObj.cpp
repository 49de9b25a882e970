// The registry of automation program identifiers.
#include "core/ComObj.h"

#include "core/StrUtils.h"
#include "core/UserTexts.h"

#include <map>
#include <mutex>

namespace {

// Names that CompareText finds equal share one map entry, since neither sorts before the other:
// "Abc.Def" and "ABC.DEF" reach the same factory.
struct TFoldLess {
  bool operator()(const String& a, const String& b) const { return CompareText(a, b) < 0; }
};

struct TAutomationRegistry {
  std::mutex Lock;
  std::map<String, TAutomationFactory, TFoldLess> Factories;
};

// The static is built on the first call, so a registration made during another unit's static
// initialisation already finds a constructed registry.
TAutomationRegistry& Registry() {
  static TAutomationRegistry r;
  return r;
}

[[noreturn]] void InvalidClassString() { throw EOleSysError(SInvalidClassString); }

struct TOleErrorText {
  HRESULT Code;
  const char* Text;
};

const TOleErrorText kOleErrorTexts[] = {
    {HRESULT(0x80004001u), SOleNotImplemented},   {HRESULT(0x80004005u), SOleUnspecified},
    {HRESULT(0x80070057u), SOleInvalidArg},       {DISP_E_MEMBERNOTFOUND, SOleMemberNotFound},
    {HRESULT(0x80020004u), SOleParamNotFound},    {DISP_E_TYPEMISMATCH, SOleTypeMismatch},
    {DISP_E_UNKNOWNNAME, SOleUnknownName},        {DISP_E_EXCEPTION, SOleException},
    {HRESULT(0x8002000Au), SOleOverflow},         {DISP_E_BADPARAMCOUNT, SOleBadParamCount},
    {HRESULT(0x8002000Fu), SOleParamNotOptional},
};

}  // namespace

String OleSysErrorMessage(HRESULT Code) {
  for (const TOleErrorText& t : kOleErrorTexts)
    if (t.Code == Code) return t.Text;
  // A code outside the table gives an empty text, so a message built by DispatchCall then ends
  // after the member name and colon.
  return String();
}

void RegisterAutomationClass(const String& ProgId, TAutomationFactory Factory) {
  TAutomationRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  if (Factory) r.Factories[ProgId] = std::move(Factory);
  else r.Factories.erase(ProgId);
}

Variant CreateOleObject(const String& ProgId) {
  TAutomationFactory factory;
  {
    TAutomationRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.Lock);
    auto it = r.Factories.find(ProgId);
    if (it == r.Factories.end()) InvalidClassString();
    // Copied under the lock, so the call below does not depend on the map entry, which another
    // thread may replace or erase meanwhile.
    factory = it->second;
  }
  // The factory runs outside the lock: it may register or create other objects itself.
  std::shared_ptr<IDispatchObject> obj;
  try {
    obj = factory();
  } catch (const std::exception&) {
    InvalidClassString();
  }
  if (!obj) InvalidClassString();
  return Variant::FromDispatch(std::move(obj));
}

namespace {

// Args come in written order and are sent reversed: (a, b, c) goes out with c at position 0. The
// shared pointer in server keeps the object alive until the call returns.
Variant DispatchCall(const Variant& Object, const String& Name, std::vector<Variant> Args, Word Flags, bool Wanted) {
  auto server = std::dynamic_pointer_cast<TAutomationObject>(Object.AsDispatch());
  if (!server) throw EOleError(Name + ": " + OleSysErrorMessage(DISP_E_TYPEMISMATCH));
  int id = DISPID_UNKNOWN;
  if (HRESULT hr = server->GetIDsOfNames(Name, id); hr != 0) throw EOleError(Name + ": " + OleSysErrorMessage(hr));
  TDispParams params;
  params.Args.assign(Args.rbegin(), Args.rend());
  if (Flags == DISPATCH_PROPERTYPUT) params.NamedArgs.push_back(DISPID_PROPERTYPUT);
  Variant result;
  TExcepInfo info;
  HRESULT hr = server->Invoke(id, Flags, params, Wanted ? &result : nullptr, info);
  // The server's description is raised alone, without the member name; when it is empty, the next
  // line raises the table's text for the code instead.
  if (hr == DISP_E_EXCEPTION && !info.Description.empty()) throw EOleError(info.Description);
  if (hr != 0) throw EOleError(Name + ": " + OleSysErrorMessage(hr));
  return result;
}

}  // namespace

Variant OleGet(const Variant& Object, const String& Name, const std::vector<Variant>& Args) {
  return DispatchCall(Object, Name, Args, DISPATCH_PROPERTYGET, true);
}

void OleSet(const Variant& Object, const String& Name, const Variant& Value) {
  DispatchCall(Object, Name, {Value}, DISPATCH_PROPERTYPUT, false);
}

Variant OleCall(const Variant& Object, const String& Name, const std::vector<Variant>& Args) {
  // Both flags are sent because a call by name does not say whether the member is a method or a
  // property with arguments; the server is left to tell them apart.
  return DispatchCall(Object, Name, Args, DISPATCH_METHOD | DISPATCH_PROPERTYGET, true);
}
