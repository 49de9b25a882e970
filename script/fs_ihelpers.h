#pragma once
// Class members and indexing helpers: what a designator reaches after a dot or an index.
// The designator sets PrecedingItem, PrecedingValue and CallerScript just before it uses one.
//
// Members reach the host through call-backs, commonly one per module serving many members by
// their upper-case names (an index property's name arrives with ".GET" or ".SET" appended):
//
//   method style   Variant(Instance, ClassType, MethodName, Caller)  arguments: Caller->ParamValue(i)
//   array style    Variant(Instance, ClassType, MethodName, Params)  arguments: a Variant array
//   getter         Variant(Instance, ClassType, PropName)
//   setter         void(Instance, ClassType, PropName, Value)
//
// Instance is the object the member is used on (nullptr for a global function), ClassType the
// member's class (nullptr for a global function). A class member on a nil or freed instance
// raises EInvalidPointer SInvalidPointer before its call-back, except:
// constructors, whose call-back gets Instance nullptr and the class to create (the class the
// script named) and answers the new object's handle; Free of nil, which does nothing (Free of
// an object already freed raises as any other use does); and published property reads, which
// answer Null.
//
// Helpers are made once at registration and reused: a call carries its arguments in the
// helper's parameter items and its one parameter array, so it allocates nothing for them.
// Declares the call-back types, TfsCustomHelper, TfsMethodHelper, TfsPropertyHelper,
// TfsEventHelper, TfsStringHelper, TfsArrayHelper and TfsOLEHelper.
#include "script/fs_ivariables.h"
#include "core/ComObj.h"

#include <functional>
#include <memory>

class TPropInfo;
class TfsMethodHelper;

using TfsCallMethod =
    std::function<Variant(TObject* Instance, TClass ClassType, const String& MethodName, TfsMethodHelper* Caller)>;
using TfsCallMethodArray =
    std::function<Variant(TObject* Instance, TClass ClassType, const String& MethodName, Variant& Params)>;
using TfsGetValue = std::function<Variant(TObject* Instance, TClass ClassType, const String& PropName)>;
using TfsSetValue =
    std::function<void(TObject* Instance, TClass ClassType, const String& PropName, const Variant& Value)>;
// A global function's own way in beside its call-back, for a function that reads nothing but
// its arguments and changes nothing (the system library's Copy, Pos, Length): it evaluates the
// argument expressions Args itself, left to right, and answers as the call-back would, an
// Integer result in *I when I is given (then true), any other in V. A designator calling the
// function with all its arguments takes it, without the parameter items and call-back between.
using TfsDirectCall = bool (*)(TfsCustomVariable* const* Args, Integer* I, Variant& V);
// A member's own way in beside its call-back, for a method or an index property of a host
// class that needs nothing of the call but its object and its arguments: Instance is the
// object (never nullptr), Args the argument expressions, evaluated by it left to right; it
// reads (Written nullptr, answering as TfsDirectCall does) or, for an index property, writes
// *Written, as the call-back would. A designator calling the member on an object a variable
// holds, with all its arguments and none of them var, takes it.
using TfsDirectMember = bool (*)(TObject* Instance, TfsCustomVariable* const* Args, const Variant* Written,
                                 Integer* I, Variant& V);

// An argument of a direct way in, evaluated: a plain Integer in I (Int), any other value in V.
struct TfsDirectArg {
  explicit TfsDirectArg(TfsCustomVariable* Root) { Int = Root->FetchInt(I, V); }
  // A value the call-back's way has evaluated already.
  explicit TfsDirectArg(Variant Value) : V(std::move(Value)) {}
  Integer AsInteger() const { return Int ? I : V.AsInteger(); }
  // Its text as VarToStr gives it: a text where the value keeps it, any other made in Room.
  std::string_view Text(String& Room) const {
    if (!Int && fsIsTextType(V.VType())) return VarStrRef(V);
    return MadeText(Room);
  }
  // Its text as a string variant: the value where it is one (its text keeps what it has learnt
  // of its characters), any other made in Room.
  const Variant& TextVariant(Variant& Room) const;

  Integer I = 0;
  Variant V;
  bool Int = false;

private:
  std::string_view MadeText(String& Room) const;
};

class TfsCustomHelper : public TfsCustomVariable {
public:
  using TfsCustomVariable::TfsCustomVariable;
  static constexpr unsigned kKinds = fsvkHelper;
  unsigned VariableKinds() const override { return kKinds; }

  // The item before this one in the designator's chain.
  TfsCustomVariable* PrecedingItem() const { return FPrecedingItem; }
  void SetPrecedingItem(TfsCustomVariable* Value) { FPrecedingItem = Value; }
  // The value of the chain so far: an object handle, a string, a Variant array.
  const Variant& PrecedingValue() const { return FPrecedingValue; }
  void SetPrecedingValue(const Variant& Value) { FPrecedingValue = Value; }
  void SetPrecedingValue(Variant&& Value) { FPrecedingValue = std::move(Value); }
  void SetPrecedingInt(Integer Value) { FPrecedingValue.AssignInteger(Value); }
  // Null again, sharing nothing with the chain any longer.
  void ReleasePrecedingValue() {
    if (FPrecedingValue.VType() != varNull) FPrecedingValue.AssignNull();
  }
  TfsScript* CallerScript() const { return FCallerScript; }
  void SetCallerScript(TfsScript* Value) { FCallerScript = Value; }
  // The data the host keeps for the place in the source that makes this call; nullptr when
  // the call comes from no such place (a host's own InvokeFunction, an index). Read it as the
  // call-back starts: a call made from inside the call-back replaces it.
  std::unique_ptr<TfsCallSiteData>* CallSiteData() const { return FCallSiteData; }
  void SetCallSiteData(std::unique_ptr<TfsCallSiteData>* Value) { FCallSiteData = Value; }

  // The object PrecedingValue holds; nullptr for Null, Empty, 0 and freed objects.
  TObject* PrecedingValueInstance() const { return PrecedingInstance(); }

protected:
  // The object PrecedingValue holds; nullptr for Null, Empty, 0 and freed objects.
  TObject* PrecedingInstance() const;

  TfsCustomVariable* FPrecedingItem = nullptr;
  Variant FPrecedingValue = Null();
  TfsScript* FCallerScript = nullptr;
  std::unique_ptr<TfsCallSiteData>* FCallSiteData = nullptr;
};

// A method of a class or a global function, made from its signature text.
class TfsMethodHelper : public TfsCustomHelper {
public:
  // Parses Signature in Script (types are looked up there); the helper is read-only.
  TfsMethodHelper(const String& Signature, TfsScript* Script);
  static constexpr unsigned kKinds = TfsCustomHelper::kKinds | fsvkMethodHelper;
  unsigned VariableKinds() const override { return kKinds; }

  Variant FetchValue() override;
  // Assigning to an index property: only when IndexMethod is set.
  void StoreValue(const Variant& AValue) override;
  // The same on the object given (nullptr for none), with PrecedingValue set already: a
  // designator that holds the object hands it straight in. Set: the write of an index property.
  Variant CallOn(TObject* Instance);
  void StoreOn(TObject* Instance, const Variant& AValue);

  // ---- for call-backs
  // Parameter Index's value; Index = ParamCount answers the value being assigned in ".SET".
  Variant ParamValue(int Index) const;
  // Writes a parameter, so that a var parameter carries it back to the script.
  void SetParamValue(int Index, const Variant& Value);

  // ---- registration data
  const String& Signature() const { return FSignature; }
  const String& Category() const { return FCategory; }
  void SetCategory(const String& Value) { FCategory = Value; }
  const String& Description() const { return FDescription; }
  void SetDescription(const String& Value) { FDescription = Value; }
  TClass ClassRef() const { return FClassRef; }
  void SetClassRef(TClass Value) { FClassRef = Value; }
  bool IndexMethod() const { return FIndexMethod; }
  void SetIndexMethod(bool Value);
  const Variant& AssignedValue() const { return FAssignedValue; }
  // A new call-back drops the direct way in, which answered as the old one did.
  void SetOnCall(TfsCallMethod Value) {
    FOnCall = std::move(Value);
    FDirectCall = nullptr;
    FDirectMember = nullptr;
    FPure = false;
  }
  void SetOnCallArray(TfsCallMethodArray Value) {
    FOnCallArray = std::move(Value);
    FDirectCall = nullptr;
    FDirectMember = nullptr;
    FPure = false;
  }
  TfsDirectCall DirectCall() const { return FDirectCall; }
  void SetDirectCall(TfsDirectCall Value) { FDirectCall = Value; }
  TfsDirectMember DirectMember() const { return FDirectMember; }
  void SetDirectMember(TfsDirectMember Value) { FDirectMember = Value; }
  bool HasCallBack() const { return FOnCall || FOnCallArray; }
  // The function raises its one parameter's text as an error and does nothing else (the system
  // library's RaiseException): a call of it may be built as a raise statement (TfsRaiseStmt).
  bool RaisesText() const { return FRaisesText; }
  void SetRaisesText(bool Value) { FRaisesText = Value; }
  // The function's direct way answers from its arguments alone and changes nothing (the system
  // library's Round, Length, Copy...): a call of it with such arguments may be read twice, as a
  // variable may. A new call-back drops it.
  bool Pure() const { return FPure && FDirectCall; }
  void SetPure(bool Value) { FPure = Value; }
  // The text such a call raises: its parameter's value as text.
  String RaisedText() const { return VarToStr(ParamValue(0)); }

private:
  // The instance of a call and whether the call-back runs at all (Free on nil does not).
  bool ResolveInstance(TObject*& Instance, TClass& ClassType) const;
  // Given the object PrecedingValue names: whether the call-back runs on it.
  bool RunsOn(TObject* Instance) const;
  const String& CallName(bool Set) const;

  String FSignature;
  String FCategory;
  String FDescription;
  TClass FClassRef = nullptr;
  bool FIndexMethod = false;
  bool FRaisesText = false;
  bool FPure = false;
  Variant FAssignedValue = Null();
  Variant FParamArray;   // one element per parameter
  Variant FStoreArray;   // the parameters and the assigned value
  String FGetName;       // UpperName + ".GET", for an index method
  String FSetName;       // UpperName + ".SET", for an index method
  TfsCallMethod FOnCall;
  TfsCallMethodArray FOnCallArray;
  TfsDirectCall FDirectCall = nullptr;
  TfsDirectMember FDirectMember = nullptr;
};

// A property: published ones are read and written through the class information by their
// kind; the others through a getter and a setter.
class TfsPropertyHelper : public TfsCustomHelper {
public:
  TfsPropertyHelper(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName, TClass AClassRef);
  static constexpr unsigned kKinds = TfsCustomHelper::kKinds | fsvkPropertyHelper;
  unsigned VariableKinds() const override { return kKinds; }

  Variant FetchValue() override;
  void StoreValue(const Variant& AValue) override;
  // The same on the object given (nullptr for none) instead of the one PrecedingValue names:
  // a designator that holds the object hands it straight in. ReadIntFrom answers a plain
  // Integer in I (true) where the property is one, else the value in V.
  Variant ReadFrom(TObject* Instance);
  bool ReadIntFrom(TObject* Instance, Integer& I, Variant& V);
  // ReadIntFrom's value as an Integer, for one who wants an Integer whatever the value (the
  // value read then converted as Variant::AsInteger converts it, raising as it does past 32
  // bits): true with it in I for an ordinal property; false, nothing read, for another.
  bool ReadAsIntegerFrom(TObject* Instance, Integer& I);
  void WriteTo(TObject* Instance, const Variant& AValue);
  void WriteIntTo(TObject* Instance, Integer I);
  // As WriteTo(Instance, Variant(W)) for an Int64 W.
  void WriteInt64To(TObject* Instance, Int64 W);

  TClass ClassRef() const { return FClassRef; }
  // The published property behind the helper; nullptr for a registered one.
  const TPropInfo* PropInfo() const { return FPropInfo; }
  bool Published() const { return FPropInfo != nullptr; }
  void SetPropInfo(const TPropInfo* Value) { FPropInfo = Value; }
  void SetOnGetValue(TfsGetValue Value) { FOnGetValue = std::move(Value); }
  void SetOnSetValue(TfsSetValue Value) { FOnSetValue = std::move(Value); }
  // A registered Integer property's own ways to its value, beside the getter and setter (which
  // stay its general way and must answer the same: the getter a Variant of Get's Integer, the
  // setter Set of the value as an Integer): an Integer read or written takes them without a
  // Variant or the call-back. Set is nullptr for a read-only property.
  using TIntGet = Integer (*)(TObject* Instance);
  using TIntSet = void (*)(TObject* Instance, Integer Value);
  void SetIntAccess(TIntGet Get, TIntSet Set) {
    FIntGet = Get;
    FIntSet = Set;
  }
  // The own way an Integer read takes (ReadIntFrom's first), nullptr where it takes another.
  TIntGet IntReader() const { return FTypeCode == tcBoolean ? nullptr : FIntGet; }
  // A whole number read from the object and, for one not read-only, written back, as the
  // property's general read and write would: an Integer property (published or registered with
  // its own ways) or a published Int64 one, no Boolean, on an object (Instance not nullptr).
  // Wide: the value reads as an Int64, not an Integer. False, nothing read, for any other.
  bool ReadWhole(TObject* Instance, Int64& W, bool& Wide) const {
    if (!FIntGet || FTypeCode == tcBoolean) return ReadPublishedWhole(Instance, W, Wide);
    W = FIntGet(Instance);
    Wide = false;
    return true;
  }
  // W written as WriteIntTo (an Integer W) or WriteInt64To would write it, after ReadWhole
  // answered true for the same object; false, nothing written, where those take the general way.
  bool WriteWhole(TObject* Instance, Int64 W) const {
    if (!FIntSet || FReadOnly || W < INT32_MIN || W > INT32_MAX) return WritePublishedWhole(Instance, W);
    FIntSet(Instance, static_cast<Integer>(W));
    return true;
  }

private:
  // ReadWhole and WriteWhole for every property but a registered one with its own ways.
  bool ReadPublishedWhole(TObject* Instance, Int64& W, bool& Wide) const;
  bool WritePublishedWhole(TObject* Instance, Int64 W) const;
  // ReadIntFrom's way for every other property, out of line: the ordinal ones keep no frame.
  [[gnu::noinline]] bool ReadAnyFrom(TObject* Instance, Variant& V);
  Variant ReadPublished(TObject* Instance) const;
  void WritePublished(TObject* Instance, const Variant& AValue) const;

  TClass FClassRef;
  const TPropInfo* FPropInfo = nullptr;
  TfsGetValue FOnGetValue;
  TfsSetValue FOnSetValue;
  TIntGet FIntGet = nullptr;
  TIntSet FIntSet = nullptr;
};

// An event property. Assigning a script procedure's name installs a bridge of EventClass
// (fs_ievents.h) as the object's handler; nil (text "0") clears the handler; any other name
// raises "Event handler must be a procedure". Reading answers the empty text.
class TfsEventHelper : public TfsCustomHelper {
public:
  TfsEventHelper(const String& AName, TClass AClassRef, TClass AEventClass)
      : TfsCustomHelper(AName, tcString, String()), FClassRef(AClassRef), FEventClass(AEventClass) {}

  Variant FetchValue() override { return Variant(String()); }
  void StoreValue(const Variant& AValue) override;

  TClass ClassRef() const { return FClassRef; }
  // The bridge class that connects the event to a script procedure.
  TClass EventClass() const { return FEventClass; }

private:
  TClass FClassRef;
  TClass FEventClass;
};

// A text of the one byte C, as a Variant made once per byte and thread and then shared: a loop
// reading characters builds no new string each time (per thread, as variants count their
// shares without atomics).
const Variant& fsByteText(char C);
// The text of one character (1 to 4 bytes), shared with the texts of that character read
// before.
const Variant& fsCharText(std::string_view Char);

// Character access of a string not held in a script string variable: one required integer
// parameter, the 1-based character index. Outside the text: ERangeError SRangeError (范围检查错误).
// Characters are counted as Copy and Length count them (a character is any number of bytes of
// its UTF-8); every s[i] of the engine reads and writes through CharOf and PutChar.
class TfsStringHelper : public TfsCustomHelper {
public:
  explicit TfsStringHelper(const String& AName = "__StringHelper");
  static constexpr unsigned kKinds = TfsCustomHelper::kKinds | fsvkStringHelper;
  unsigned VariableKinds() const override { return kKinds; }

  Variant FetchValue() override;
  // Character Index (from 1) of a string variant's text, as a text; ERangeError outside.
  static Variant CharOf(const Variant& Text, Integer Index);
  // Replaces the character and stores the whole new text into PrecedingItem.
  void StoreValue(const Variant& AValue) override;
  // Character Index (from 1) of Text (made a string first) replaced, where the text lies, by
  // the first character of AValue's text: the length never changes, so an empty text changes
  // nothing. ERangeError outside.
  static void PutChar(Variant& Text, Integer Index, const Variant& AValue);
};

// Element access of Variant arrays of one to three dimensions, indexed in the array the
// preceding item holds (its raw value). The general helper takes three indexes of which the
// first is required; a declared array's helper takes one required index per dimension.
// Indexes written beyond the array's dimensions apply to the element (v[0][1] is index 1 of
// the array v[0] holds, or its character 1 when it holds a text): read, and written into the
// element where it lies. Indexes left out of an array's dimensions are 0.
class TfsArrayHelper : public TfsCustomHelper {
public:
  TfsArrayHelper(const String& AName, int IndexCount, int RequiredCount, TfsTypeCode ATypeCode,
                 const String& ATypeName);
  static constexpr unsigned kKinds = TfsCustomHelper::kKinds | fsvkArrayHelper;
  unsigned VariableKinds() const override { return kKinds; }

  // How many indexes the use about to come wrote (the rest of the parameters hold the
  // defaults of those left out); set by the designator before each use. 0: as many as the
  // array has dimensions.
  void SetGivenIndexes(int Count) { FGiven = Count; }

  // Null unless the array has one to three dimensions; an index outside the bounds raises
  // EVariantBadIndexError.
  Variant FetchValue() override;
  void StoreValue(const Variant& AValue) override;

private:
  // The array's dimensions and the indexes to read: Count of them, the array's own first.
  bool Indexes(int& Dims, int& Count, int (&Index)[3]) const;
  int FGiven = 0;
};

// A member of a late-bound automation object, resolved by name at the call; its parameters are
// the arguments written after the name, all Variants. PrecedingValue holds the object.
class TfsOLEHelper : public TfsCustomHelper {
public:
  explicit TfsOLEHelper(const String& AName) : TfsCustomHelper(AName, tcVariant, String()) {}

  // A method call or property read (DISPATCH_METHOD, plus DISPATCH_PROPERTYGET when the value
  // is wanted).
  Variant FetchValue() override;
  // A property write: the arguments as its indexes, the value last (DISPATCH_PROPERTYPUT).
  void StoreValue(const Variant& AValue) override;
  // The one call of the member: Args in written order; Result nullptr when no value is wanted.
  // An unknown member, more than 64 arguments or a failing call raise EOleError
  // "OLE error XXXXXXXX: <member>: <system text>", with the server's source, description and
  // help file on lines of their own.
  void DispatchCall(const std::vector<Variant>& Args, Variant* Result, Word Flags);

private:
  // The server of the object Held holds, its identifier of the member's name looked up and
  // remembered with it; out of line, as it is asked once per object.
  [[gnu::noinline]] TAutomationObject* Remember(const Variant& Held);
  // The call failed with Code: the error raised with what the server said in FInfo.
  [[noreturn, gnu::noinline]] void FailCall(HRESULT Code);
  // Reused by every call, so a call allocates nothing once they have grown.
  std::vector<Variant> FArgs;
  TDispParams FParams;
  // What a failing server says about it, empty between calls: kept here rather than made for
  // every call.
  TExcepInfo FInfo;
  // The object whose identifier of this name is remembered.
  std::weak_ptr<IDispatchObject> FLastServer;
  // Its object and server, compared and used while it lives.
  const IDispatchObject* FLastDisp = nullptr;
  TAutomationObject* FLastAutomation = nullptr;
  int FLastDispId = 0;
};
