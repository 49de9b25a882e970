// Class members and indexing helpers.
#include "script/fs_ihelpers.h"

#include "script/fs_iclassvariable.h"
#include "script/fs_ievents.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_iscript.h"
#include "script/fs_itools.h"
#include "core/ComObj.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "core/UserTexts.h"
#include "script/fs_iconst.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void InvalidPointer() { throw EInvalidPointer(SInvalidPointer); }

}  // namespace

// ---------------------------------------------------------------- TfsDirectArg

std::string_view TfsDirectArg::MadeText(String& Room) const {
  Room = Int ? IntToStr(I) : VarToStr(V);
  return Room;
}

const Variant& TfsDirectArg::TextVariant(Variant& Room) const {
  if (!Int && fsIsTextType(V.VType())) return V;
  Room = Variant(Int ? IntToStr(I) : VarToStr(V));
  return Room;
}

// ---------------------------------------------------------------- TfsCustomHelper

TObject* TfsCustomHelper::PrecedingInstance() const {
  if (!VarIsOrdinal(FPrecedingValue)) return nullptr;
  return ObjectOf(FPrecedingValue.AsInteger());
}

// ---------------------------------------------------------------- TfsMethodHelper

TfsMethodHelper::TfsMethodHelper(const String& Signature, TfsScript* Script)
    : TfsCustomHelper(String(), tcVariant, String()), FSignature(Signature) {
  ParseSignatureInto(Signature, Script, this);
  FReadOnly = true;
}

void TfsMethodHelper::SetIndexMethod(bool Value) {
  FIndexMethod = Value;
  // Only an index method is called by these names: a module's hundreds of other methods make
  // none.
  if (Value && FGetName.empty()) {
    FGetName = UpperName() + ".GET";
    FSetName = UpperName() + ".SET";
  }
}

const String& TfsMethodHelper::CallName(bool Set) const {
  if (Set) return FSetName;
  return FIndexMethod ? FGetName : UpperName();
}

bool TfsMethodHelper::ResolveInstance(TObject*& Instance, TClass& ClassType) const {
  ClassType = FClassRef;
  if (FTypeCode == tcConstructor) {
    // Creates the class the script named, which may descend from the one that registered it.
    Instance = nullptr;
    if (auto* cls = dynamic_cast<TfsClassVariable*>(FPrecedingItem)) ClassType = cls->ClassRef();
    return true;
  }
  Instance = PrecedingInstance();
  return RunsOn(Instance);
}

bool TfsMethodHelper::RunsOn(TObject* Instance) const {
  if (Instance || !FClassRef) return true;
  // Free of nil does nothing; of an object already freed it is the same fault as any other use.
  if (UpperName() == "FREE" && !(VarIsOrdinal(FPrecedingValue) && FPrecedingValue.AsInteger() != 0)) return false;
  InvalidPointer();
}

Variant TfsMethodHelper::CallOn(TObject* Instance) {
  assert(FTypeCode != tcConstructor);
  if (!RunsOn(Instance)) return Null();
  if (FOnCall) return FOnCall(Instance, FClassRef, CallName(false), this);
  return FetchValue();
}

void TfsMethodHelper::StoreOn(TObject* Instance, const Variant& AValue) {
  assert(FTypeCode != tcConstructor);
  if (!FIndexMethod || FReadOnly || !RunsOn(Instance)) return;
  if (!FOnCall) return StoreValue(AValue);
  TRestore<Variant> assigned(FAssignedValue, AValue);
  FOnCall(Instance, FClassRef, FSetName, this);
}

Variant TfsMethodHelper::FetchValue() {
  TObject* instance = nullptr;
  TClass classType = nullptr;
  if (!ResolveInstance(instance, classType)) return Null();
  int n = ParamCount();
  if (FOnCallArray) {
    // Made once and reused by every call.
    if (!VarIsArray(FParamArray)) FParamArray = VarArrayCreate({0, n - 1}, varVariant);
    for (int i = 0; i < n; ++i) FParamArray.PutElement({i}, Params(i)->FetchValue());
    Variant result = FOnCallArray(instance, classType, CallName(false), FParamArray);
    for (int i = 0; i < n; ++i)
      if (Params(i)->VarParam()) Params(i)->StoreValue(FParamArray.GetElement({i}));
    return result;
  }
  if (FOnCall) return FOnCall(instance, classType, CallName(false), this);
  return Variant(0);
}

void TfsMethodHelper::StoreValue(const Variant& AValue) {
  if (!FIndexMethod || FReadOnly) return;
  TObject* instance = nullptr;
  TClass classType = nullptr;
  if (!ResolveInstance(instance, classType)) return;
  if (FOnCallArray) {
    int n = ParamCount();
    if (!VarIsArray(FStoreArray)) FStoreArray = VarArrayCreate({0, n}, varVariant);
    for (int i = 0; i < n; ++i) FStoreArray.PutElement({i}, Params(i)->FetchValue());
    FStoreArray.PutElement({n}, AValue);
    FOnCallArray(instance, classType, FSetName, FStoreArray);
  } else if (FOnCall) {
    TRestore<Variant> assigned(FAssignedValue, AValue);
    FOnCall(instance, classType, FSetName, this);
  }
}

Variant TfsMethodHelper::ParamValue(int Index) const {
  if (Index == ParamCount()) return FAssignedValue;
  return Params(Index)->FetchValue();
}

void TfsMethodHelper::SetParamValue(int Index, const Variant& Value) { Params(Index)->StoreValue(Value); }

// ---------------------------------------------------------------- TfsPropertyHelper

TfsPropertyHelper::TfsPropertyHelper(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName,
                                     TClass AClassRef)
    : TfsCustomHelper(AName, ATypeCode, ATypeName), FClassRef(AClassRef) {}

Variant TfsPropertyHelper::ReadPublished(TObject* Instance) const {
  const TPropInfo& p = *FPropInfo;
  const TPropAccessor& a = *p.Access;
  switch (p.Kind) {
    case tkInteger: case tkEnumeration: case tkSet:
      return Variant(static_cast<Integer>(a.GetOrd(Instance)));
    case tkInt64:
      return Variant(a.GetOrd(Instance));
    case tkClass:
      return Variant(HandleOf(a.GetObj(Instance)));
    case tkChar:
      return Variant(String(1, static_cast<char>(a.GetOrd(Instance))));
    case tkWChar: {
      String s;
      AppendUtf8(s, static_cast<char32_t>(a.GetOrd(Instance)));
      return Variant(s);
    }
    case tkFloat:
      return Variant(static_cast<double>(a.GetFloat(Instance)));
    case tkString: case tkLString: case tkWString:
      return Variant(a.GetStr(Instance));
    case tkVariant:
      return a.GetVariant(Instance);
    default:
      return Null();
  }
}

void TfsPropertyHelper::WritePublished(TObject* Instance, const Variant& AValue) const {
  const TPropInfo& p = *FPropInfo;
  const TPropAccessor& a = *p.Access;
  switch (p.Kind) {
    case tkChar: case tkWChar: {
      String text = VarToStr(AValue);
      std::size_t pos = 0;
      a.SetOrd(Instance, text.empty() ? 0 : static_cast<Int64>(p.Kind == tkChar ? static_cast<unsigned char>(text[0])
                                                                                : DecodeUtf8(text, pos)));
      break;
    }
    case tkFloat:
      a.SetFloat(Instance, AValue.AsDouble());
      break;
    case tkString: case tkLString: case tkWString:
      a.SetStr(Instance, VarToStr(AValue));
      break;
    case tkVariant:
      a.SetVariant(Instance, AValue);
      break;
    case tkClass:
      a.SetObj(Instance, ObjectOf(AValue.AsInteger()));
      break;
    case tkInteger: case tkInt64: case tkEnumeration: case tkSet:
      if (FTypeCode == tcBoolean) a.SetOrd(Instance, VariantsEqual(AValue, Variant(true)) ? 1 : 0);
      else a.SetOrd(Instance, AValue.AsInt64());
      break;
    default:
      break;
  }
}

Variant TfsPropertyHelper::FetchValue() { return ReadFrom(PrecedingInstance()); }

Variant TfsPropertyHelper::ReadFrom(TObject* Instance) {
  Variant v = Null();
  if (FPropInfo) {
    if (Instance) v = ReadPublished(Instance);
  } else if (FOnGetValue) {
    if (!Instance && FClassRef) InvalidPointer();
    v = FOnGetValue(Instance, FClassRef, UpperName());
  }
  if (FTypeCode == tcBoolean && !VarIsNull(v)) v = Variant(!VariantsEqual(v, Variant(0)));
  return v;
}

bool TfsPropertyHelper::ReadIntFrom(TObject* Instance, Integer& I, Variant& V) {
  // A registered Integer property through its own way, as its getter would answer.
  if (FIntGet && Instance && FTypeCode != tcBoolean) {
    I = FIntGet(Instance);
    return true;
  }
  // An integer, enumeration or set property read by its kind, as ReadPublished reads it.
  if (FPropInfo && Instance && FTypeCode != tcBoolean) {
    switch (FPropInfo->Kind) {
      case tkInteger: case tkEnumeration: case tkSet:
        I = static_cast<Integer>(FPropInfo->Access->GetOrd(Instance));
        return true;
      case tkInt64:
        V.AssignInt64(FPropInfo->Access->GetOrd(Instance));
        return false;
      default:
        break;
    }
  }
  return ReadAnyFrom(Instance, V);
}

bool TfsPropertyHelper::ReadAsIntegerFrom(TObject* Instance, Integer& I) {
  if (FIntGet && Instance && FTypeCode != tcBoolean) {
    I = FIntGet(Instance);
    return true;
  }
  if (!FPropInfo || !Instance || FTypeCode == tcBoolean) return false;
  switch (FPropInfo->Kind) {
    case tkInteger: case tkEnumeration: case tkSet:
      I = static_cast<Integer>(FPropInfo->Access->GetOrd(Instance));
      return true;
    case tkInt64: {
      // ReadIntFrom's Int64 value, as AsInteger takes it.
      const Int64 w = FPropInfo->Access->GetOrd(Instance);
      I = w >= INT32_MIN && w <= INT32_MAX ? static_cast<Integer>(w) : Variant(w).AsInteger();
      return true;
    }
    default: return false;
  }
}

bool TfsPropertyHelper::ReadPublishedWhole(TObject* Instance, Int64& W, bool& Wide) const {
  if (FTypeCode == tcBoolean || !FPropInfo) return false;
  switch (FPropInfo->Kind) {
    case tkInteger: W = static_cast<Integer>(FPropInfo->Access->GetOrd(Instance)); Wide = false; return true;
    case tkInt64: W = FPropInfo->Access->GetOrd(Instance); Wide = true; return true;
    default: return false;
  }
}

bool TfsPropertyHelper::WritePublishedWhole(TObject* Instance, Int64 W) const {
  // A registered one whose own way does not take W (read-only, or W past 32 bits) leaves it to
  // the general write.
  if (FReadOnly || !FPropInfo) return false;
  FPropInfo->Access->SetOrd(Instance, W);
  return true;
}

bool TfsPropertyHelper::ReadAnyFrom(TObject* Instance, Variant& V) {
  V = ReadFrom(Instance);
  return false;
}

namespace {

// An ordinal property that is no Boolean takes a whole number as WritePublished would take it.
bool TakesWholeNumber(const TPropInfo* Info, TfsTypeCode TypeCode) {
  if (!Info || TypeCode == tcBoolean) return false;
  switch (Info->Kind) {
    case tkInteger: case tkInt64: case tkEnumeration: case tkSet: return true;
    default: return false;
  }
}

}  // namespace

void TfsPropertyHelper::WriteIntTo(TObject* Instance, Integer I) {
  if (FIntSet && Instance && !FReadOnly && FTypeCode != tcBoolean) return FIntSet(Instance, I);
  if (Instance && !FReadOnly && TakesWholeNumber(FPropInfo, FTypeCode)) return FPropInfo->Access->SetOrd(Instance, I);
  WriteTo(Instance, Variant(I));
}

void TfsPropertyHelper::WriteInt64To(TObject* Instance, Int64 W) {
  if (Instance && !FReadOnly && TakesWholeNumber(FPropInfo, FTypeCode)) return FPropInfo->Access->SetOrd(Instance, W);
  WriteTo(Instance, Variant(static_cast<long long>(W)));
}

void TfsPropertyHelper::StoreValue(const Variant& AValue) { WriteTo(PrecedingInstance(), AValue); }

void TfsPropertyHelper::WriteTo(TObject* Instance, const Variant& AValue) {
  if (FReadOnly) return;
  // A set property takes the bits of a set written as its members.
  if (FTypeCode == tcEnum && VarIsArray(AValue)) return WriteTo(Instance, SetBits(AValue));
  if (!Instance && FClassRef) InvalidPointer();
  if (FPropInfo) WritePublished(Instance, AValue);
  else if (FOnSetValue) FOnSetValue(Instance, FClassRef, UpperName(), AValue);
}

// ---------------------------------------------------------------- TfsEventHelper

void TfsEventHelper::StoreValue(const Variant& AValue) {
  TObject* instance = PrecedingInstance();
  if (!instance) InvalidPointer();
  String name = VarToStr(AValue);
  if (name == "0") {
    SetMethodProp(instance, Name(), TMethod());
    return;
  }
  TfsScript* script = FCallerScript;
  auto* proc = script ? dynamic_cast<TfsProcVariable*>(script->LookupName(name)) : nullptr;
  if (!proc) throw Exception(fsMessage(fsEventError));
  TfsCustomEvent* bridge = CreateEventBridge(FEventClass, instance, proc);
  assert(bridge);
  script->PutItem(String(), bridge);
  bridge->Install(Name());
}

// ---------------------------------------------------------------- TfsStringHelper

TfsStringHelper::TfsStringHelper(const String& AName) : TfsCustomHelper(AName, tcChar, String()) {
  AddParam(new TfsParamItem("Index", tcInteger, "Integer", false, false));
}

Variant TfsStringHelper::FetchValue() {
  const Integer index = Params(0)->FetchValue().AsInteger();
  if (fsIsTextType(FPrecedingValue.VType())) return CharOf(FPrecedingValue, index);
  return CharOf(Variant(VarToStr(FPrecedingValue)), index);
}

const Variant& fsByteText(char C) {
  // Per thread: variants count their shares without atomics, and scripts run on several threads.
  thread_local const std::array<Variant, 256> texts = [] {
    std::array<Variant, 256> t;
    for (int c = 0; c < 256; ++c) t[c] = Variant(String(1, static_cast<char>(c)));
    return t;
  }();
  return texts[static_cast<unsigned char>(C)];
}

namespace {

[[noreturn, gnu::noinline]] void CharOutOfRange() { RangeCheckError(); }

// The first character of the value's text, as a character write takes it: nothing for an
// empty text.
std::string_view FirstChar(const Variant& AValue, String& Room) {
  if (!fsIsTextType(AValue.VType())) Room = VarToStr(AValue);
  const String& text = fsIsTextType(AValue.VType()) ? VarStrRef(AValue) : Room;
  return text.empty() ? std::string_view() : std::string_view(text).substr(0, Utf8CharLen(text, 0));
}

}  // namespace

const Variant& fsCharText(std::string_view Char) {
  if (Char.size() == 1) return fsByteText(Char[0]);
  // The texts of the characters read last, by their bytes (a character of two to four bytes
  // holds no zero byte, so its bytes packed are its key): a loop over a Chinese text's
  // characters finds each text made before instead of making one per read. Per thread, as
  // fsByteText's.
  struct TEntry {
    std::uint32_t Key = 0;
    Variant Text;
  };
  thread_local std::array<TEntry, 4096> recent;
  std::uint32_t key = 0;
  for (char c : Char) key = key << 8 | static_cast<unsigned char>(c);
  TEntry& e = recent[(key * 2654435761u) >> 20];
  if (e.Key != key) {
    e.Key = key;
    e.Text = Variant(Char);
  }
  return e.Text;
}

Variant TfsStringHelper::CharOf(const Variant& Text, Integer Index) {
  std::size_t start, end;
  if (!VarStrCharRange(Text, Index, start, end)) CharOutOfRange();
  return fsCharText(std::string_view(VarStrRef(Text)).substr(start, end - start));
}

void TfsStringHelper::PutChar(Variant& Text, Integer Index, const Variant& AValue) {
  if (!fsIsTextType(Text.VType())) Text = Variant(VarToStr(Text));
  String room;
  const std::string_view ch = FirstChar(AValue, room);
  std::size_t start, end;
  if (!VarStrCharRange(Text, Index, start, end)) CharOutOfRange();
  if (!ch.empty()) VarStrPutChar(Text, Index, ch);
}

void TfsStringHelper::StoreValue(const Variant& AValue) {
  const Integer index = Params(0)->FetchValue().AsInteger();
  // The chain's copy of the text would make the change copy it: the text is changed as the
  // only holder where it can be, and written back whole.
  Variant text = std::move(FPrecedingValue);
  FPrecedingValue.AssignNull();
  PutChar(text, index, AValue);
  if (FPrecedingItem) FPrecedingItem->StoreValue(text);
}

// ---------------------------------------------------------------- TfsArrayHelper

TfsArrayHelper::TfsArrayHelper(const String& AName, int IndexCount, int RequiredCount, TfsTypeCode ATypeCode,
                               const String& ATypeName)
    : TfsCustomHelper(AName, ATypeCode, ATypeName) {
  assert(IndexCount >= 1 && IndexCount <= 3 && RequiredCount <= IndexCount);
  for (int i = 0; i < IndexCount; ++i)
    AddParam(new TfsParamItem("Index" + IntToStr(i), tcInteger, "Integer", i >= RequiredCount, false));
}

bool TfsArrayHelper::Indexes(int& Dims, int& Count, int (&Index)[3]) const {
  if (!FPrecedingItem) return false;
  Dims = VarArrayDimCount(FPrecedingItem->RawValue());
  if (Dims < 1 || Dims > 3 || Dims > ParamCount()) return false;
  // Unless a designator said how many were written, the array's own dimensions are indexed.
  const int given = std::min(FGiven, ParamCount());
  Count = std::max(Dims, given);
  for (int i = 0; i < Count; ++i) Index[i] = Params(i)->FetchValue().AsInteger();
  return true;
}

namespace {

// The indexes of an array of Dims dimensions: Count given, the rest 0.
std::vector<int> FullIndexes(const int* Index, int Count, int Dims) {
  std::vector<int> all(Index, Index + std::min(Count, Dims));
  all.resize(Dims, 0);
  return all;
}

// Element Index (Count indexes) of E, an array's element: the first of them into E's own
// dimensions, any beyond into its element in turn; a text's character for one index. Anything
// else raises as indexing it does.
Variant IndexedElement(const Variant& E, const int* Index, int Count) {
  const int dims = VarArrayDimCount(E);
  if (dims == 0 && VarIsStr(E) && Count == 1) return TfsStringHelper::CharOf(E, Index[0]);
  const Variant inner = E.GetElement(FullIndexes(Index, Count, std::max(dims, 1)));
  if (dims == 0 || Count <= dims) return inner;
  return IndexedElement(inner, Index + dims, Count - dims);
}

// Writes Value at Index (Count indexes) of E, where E lies: as IndexedElement reads it.
void PutIndexedElement(Variant& E, const int* Index, int Count, const Variant& Value) {
  const int dims = VarArrayDimCount(E);
  if (dims == 0 && VarIsStr(E) && Count == 1) {
    TfsStringHelper::PutChar(E, Index[0], Value);
    return;
  }
  if (dims == 0 || Count <= dims) {
    E.PutElement(FullIndexes(Index, Count, std::max(dims, 1)), Value);
    return;
  }
  Variant* inner = dims == 1 ? E.MutableElementRef(Index[0]) : dims == 2 ? E.MutableElementRef(Index[0], Index[1]) : nullptr;
  if (inner) {
    PutIndexedElement(*inner, Index + dims, Count - dims, Value);
    return;
  }
  // An array of elements that are no Variants (or an index outside the bounds, which reading
  // raises): the element changed as a copy and put back.
  const std::vector<int> at = FullIndexes(Index, dims, dims);
  Variant element = E.GetElement(at);
  PutIndexedElement(element, Index + dims, Count - dims, Value);
  E.PutElement(at, element);
}

}  // namespace

Variant TfsArrayHelper::FetchValue() {
  int dims = 0, count = 0, index[3] = {};
  if (!Indexes(dims, count, index)) return Null();
  const Variant& a = FPrecedingItem->RawValue();
  if (count > dims) return IndexedElement(a, index, count);
  if (dims == 1) return a.GetElement({index[0]});
  if (dims == 2) return a.GetElement({index[0], index[1]});
  return a.GetElement({index[0], index[1], index[2]});
}

void TfsArrayHelper::StoreValue(const Variant& AValue) {
  int dims = 0, count = 0, index[3] = {};
  if (!Indexes(dims, count, index)) return;
  // The chain's copy of the array would make the write copy every element first, once per
  // write: the element is written into the variable's array, which that copy only shares.
  FPrecedingValue.AssignNull();
  Variant& a = FPrecedingItem->RawValue();
  if (count > dims) PutIndexedElement(a, index, count, AValue);
  else if (dims == 1) a.PutElement({index[0]}, AValue);
  else if (dims == 2) a.PutElement({index[0], index[1]}, AValue);
  else a.PutElement({index[0], index[1], index[2]}, AValue);
}

// ---------------------------------------------------------------- TfsOLEHelper

namespace {

// The dispatch block holds at most this many arguments, a property write's value included.
constexpr int kMaxDispatchArgs = 64;

[[noreturn]] void OleCallError(HRESULT Code, const String& Member, const TExcepInfo* Info) {
  String msg = "OLE error " + IntToHex(static_cast<Cardinal>(Code), 8) + ": " + Member + ": " +
               OleSysErrorMessage(Code);
  if (Info) {
    if (!Info->Source.empty()) msg += "\r\nSource        ::  " + Info->Source;
    if (!Info->Description.empty()) msg += "\r\nDescription ::  " + Info->Description;
    if (!Info->HelpFile.empty()) msg += "\r\nHelp File     ::  " + Info->HelpFile;
  }
  throw EOleError(msg);
}

}  // namespace

Variant TfsOLEHelper::FetchValue() {
  FArgs.clear();
  for (int i = 0; i < ParamCount(); ++i) FArgs.push_back(Params(i)->FetchValue());
  DispatchCall(FArgs, &FOwnSlot.Value, DISPATCH_METHOD);
  return FOwnSlot.Value;
}

void TfsOLEHelper::StoreValue(const Variant& AValue) {
  FArgs.clear();
  for (int i = 0; i < ParamCount(); ++i) FArgs.push_back(Params(i)->FetchValue());
  FArgs.push_back(AValue);
  DispatchCall(FArgs, nullptr, DISPATCH_PROPERTYPUT);
}

namespace {

// The dispatch object of any other value than a Dispatch (an Unknown that is one too), held by
// V; out of line, as the share it takes is given back at once.
[[gnu::noinline]] const IDispatchObject* DispatchOf(const Variant& V) { return V.AsDispatch().get(); }

}  // namespace

TAutomationObject* TfsOLEHelper::Remember(const Variant& Held) {
  std::shared_ptr<IDispatchObject> disp = Held.AsDispatch();
  TAutomationObject* server = dynamic_cast<TAutomationObject*>(disp.get());
  if (!server) VarCastError(VarType(Held), varDispatch);
  // The lookup's answer is checked: an unknown name must not reach Invoke with an undefined id.
  int dispId = DISPID_UNKNOWN;
  if (HRESULT hr = server->GetIDsOfNames(Name(), dispId); hr != 0) OleCallError(hr, Name(), nullptr);
  FLastServer = disp;
  FLastDisp = disp.get();
  FLastAutomation = server;
  FLastDispId = dispId;
  return server;
}

void TfsOLEHelper::DispatchCall(const std::vector<Variant>& Args, Variant* Result, Word Flags) {
  // The object stays held by this copy of the chain's value for the call, whatever a server
  // calling back into this step makes of the helper's own.
  const Variant held = FPrecedingValue;
  // The name is looked up once per object: a loop calling the same member of the same object
  // asks the server only the first time, and finds the server's class checked already. The
  // weak reference, while it lives, says the remembered object does: no other one can stand at
  // its address meanwhile. The object is read where the value holds it, without a share (an
  // Unknown that is a dispatch object too is asked for it).
  const IDispatchObject* object = held.VType() == varDispatch ? held.DispatchHeld() : DispatchOf(held);
  TAutomationObject* server =
      object && object == FLastDisp && !FLastServer.expired() ? FLastAutomation : Remember(held);
  if (static_cast<int>(Args.size()) > kMaxDispatchArgs) OleCallError(DISP_E_BADPARAMCOUNT, Name(), nullptr);

  // Taken out of the helper for the call, so a server that calls back into this step cannot
  // change the arguments under it.
  TDispParams params;
  params.Args.swap(FParams.Args);
  params.NamedArgs.swap(FParams.NamedArgs);
  params.Args.assign(Args.rbegin(), Args.rend());
  params.NamedArgs.clear();
  if (Flags == DISPATCH_PROPERTYPUT) params.NamedArgs.push_back(DISPID_PROPERTYPUT);
  if (!FResultWanted || Flags == DISPATCH_PROPERTYPUT) {
    Result = nullptr;
  } else {
    *Result = Unassigned();
    if (Flags == DISPATCH_METHOD) Flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  }
  HRESULT hr = server->Invoke(FLastDispId, Flags, params, Result, FInfo);
  params.Args.clear();  // the arguments are not kept alive between calls
  params.Args.swap(FParams.Args);
  params.NamedArgs.swap(FParams.NamedArgs);
  if (hr != 0) FailCall(hr);
  // A server may say something and succeed all the same: the next call starts with nothing said.
  if (!FInfo.Source.empty() || !FInfo.Description.empty() || !FInfo.HelpFile.empty()) [[unlikely]] {
    FInfo.Source.clear();
    FInfo.Description.clear();
    FInfo.HelpFile.clear();
  }
}

void TfsOLEHelper::FailCall(HRESULT Code) {
  // What the server said goes with the error; the next call starts with nothing said.
  const TExcepInfo info = std::move(FInfo);
  FInfo = TExcepInfo();
  OleCallError(Code, Name(), &info);
}
