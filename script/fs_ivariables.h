#pragma once
// The value family of the script engine: everything a script can name or evaluate is a
// TfsCustomVariable, read with FetchValue and written with StoreValue over Variants, so that
// expressions, designators and statements use an item without knowing its kind. For
// procedures, methods and helpers fetching is calling and storing calls the setter.
//
// Objects travel inside values as their handles (core/ObjectHandles.h), nil as 0.
//
// This header holds the base and the plain items: variables and constants, string variables,
// type names and parameters. Procedures are in fs_iprocvariable.h, class members in
// fs_ihelpers.h, classes in fs_iclassvariable.h; fs_iinterpreter.h includes them all.
// Declares TfsTypeCode, TfsItemList, TfsCustomVariable, TfsVariable, TfsStringVariable,
// TfsTypeVariable and TfsParamItem.
#include "core/Variant.h"
#include "script/fs_iblocks.h"
#include "script/fs_isharedtext.h"
#include "script/fs_isourcepos.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TfsParamItem;
class TfsScript;

// VarIsStr without the call: a slot asked whether it holds a text to append to.
inline bool fsIsTextType(TVarType T) { return T == varString || T == varOleStr; }

// Type codes: one byte on every item.
enum TfsTypeCode : Byte {
  tcInteger,      // 0 "Integer"
  tcBoolean,      // 1 "Boolean"
  tcFloat,        // 2 "Extended"
  tcChar,         // 3 "Char"
  tcString,       // 4 "String"
  tcClass,        // 5 the type name is the class name
  tcArray,        // 6 "Array"
  tcVariant,      // 7 "Variant"
  tcEnum,         // 8 enumeration or set; the type name is the enumeration's name
  tcConstructor,  // 9 result of a class's constructor method; shown as "Variant"
};

// Sets travel in two forms: as the list of their members, a Variant array as a set
// constructor makes it ([fsBold, fsItalic]; a Null between two elements makes them the bounds
// of a range), and as the bits of their members, an integer: a set's members are registered
// valued by their bits, and the host's set properties read and write bits. An item typed as
// an enumeration or set (tcEnum) keeps the bits, so a set reaches the host's properties and
// the arguments of its functions in the form they take; `in` answers for either form.
// SetBits folds a list into bits (an Int64 when they pass 32 bits) and answers any other
// value as it is.
Variant SetBits(const Variant& Value);
// Whether the bits of Member (a member, or members added up) are all within Bits.
bool SetBitsContain(const Variant& Bits, const Variant& Member);

// A tag stamped on items when they enter a script's item list (TfsScript::OwnerTag).
using TfsOwnerTag = std::intptr_t;

// The children of a TfsItemList: a pointer and two counts, 8 bytes less than a std::vector in
// every statement, variable, expression node and designator a compile makes (most of them
// have no children at all). Grows as a std::vector does, its memory from the same blocks.
class TfsItemVector {
public:
  TfsItemVector() = default;
  ~TfsItemVector() { Release(); }
  TfsItemVector(const TfsItemVector&) = delete;
  TfsItemVector& operator=(const TfsItemVector&) = delete;

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TObject* operator[](std::size_t Index) const { return FData[Index]; }
  TObject** begin() { return FData; }
  TObject** end() { return FData + FSize; }
  TObject* const* begin() const { return FData; }
  TObject* const* end() const { return FData + FSize; }
  void push_back(TObject* Item) {
    if (FSize == FCapacity) Reallocate(FSize == 0 ? 1 : 2 * static_cast<std::size_t>(FSize));
    FData[FSize++] = Item;
  }
  void reserve(std::size_t N) {
    if (N > FCapacity) Reallocate(N);
  }
  // Removes the entry at Where; the entries after it move up.
  void erase(TObject** Where);
  void swap(TfsItemVector& Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
    std::swap(FCapacity, Other.FCapacity);
  }

private:
  void Reallocate(std::size_t Capacity);
  void Release() {
    if (FData) fsGiveBlock(FData, FCapacity * sizeof(TObject*));
  }

  TObject** FData = nullptr;
  std::uint32_t FSize = 0;
  std::uint32_t FCapacity = 0;
};

// An ordered list of owned children.
class TfsItemList : public TObject {
public:
  TfsItemList() = default;
  ~TfsItemList() override;

  // Statements, variables, expression nodes and designators are made and freed by the
  // hundred in every compile: their memory, and their lists', comes from the compile's arena or
  // the thread's kept blocks (fs_iblocks.h).
  static void* operator new(std::size_t Size) { return fsTakeBlock(Size); }
  static void operator delete(void* Block, std::size_t Size) noexcept { fsGiveBlock(Block, Size); }

  // Frees and removes every child.
  virtual void FreeItems();
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  TObject* Item(int Index) const { return FItems[Index]; }
  void Add(TObject* Item) { FItems.push_back(Item); }
  // Room for Count more children, taken at once.
  void ReserveMore(int Count) { FItems.reserve(FItems.size() + static_cast<std::size_t>(Count)); }
  // Takes the child out without freeing it.
  void Remove(TObject* Item);

protected:
  TfsItemVector FItems;
};


// What a variable is, as bits: the builder and designators ask for every item they link, and
// a checked cast costs far more than a virtual call. A class answers its own bit with its
// parent's, so descendants answer for every class they derive from. A class with bits of its
// own keeps them as kKinds; asked whether an item is of that class itself (fsIsExactly), its
// bits must be answered by it alone: every class derived from it adds a bit.
enum TfsVariableKind : unsigned {
  fsvkVariable = 1u << 0,      // TfsVariable
  fsvkString = 1u << 1,        // TfsStringVariable
  fsvkParam = 1u << 2,         // TfsParamItem
  fsvkDesignator = 1u << 3,    // TfsDesignator
  fsvkProc = 1u << 4,          // TfsProcVariable
  fsvkHelper = 1u << 5,        // TfsCustomHelper
  fsvkArrayHelper = 1u << 6,   // TfsArrayHelper
  fsvkOperandNode = 1u << 7,   // TfsOperandNode
  fsvkDesignatorNode = 1u << 8,  // TfsDesignatorNode
  fsvkSetNode = 1u << 9,       // TfsSetNode
  fsvkOperatorNode = 1u << 10,  // TfsOperatorNode
  fsvkMethodHelper = 1u << 11,  // TfsMethodHelper
  fsvkPropertyHelper = 1u << 12,  // TfsPropertyHelper
  fsvkStringHelper = 1u << 13,  // TfsStringHelper
};

// What a host function keeps for one place in the source that calls it (the name a Get is
// called with, a macro function's argument texts, each worked out once): made by the host at
// the first call there, freed with the compiled program that holds the call.
class TfsCallSiteData {
public:
  virtual ~TfsCallSiteData() = default;
};

// Null, ready to copy.
extern const Variant fsNullValue;

// Where an item keeps its value: a plain Integer (varInteger) in Int with IntHeld set, Value
// then holding nothing to let go of (Empty or Null), so the 32-bit path reads and writes it
// without building Variants; anything else in Value.
struct TfsSlot {
  Variant Value;
  Integer Int = 0;
  bool IntHeld = false;
  // Null again, holding on to nothing: how a frame's slots wait for a call (TfsProcVariable).
  void Release() {
    IntHeld = false;
    if (Value.VType() != varNull) Value.AssignNull();
  }
};

class TfsCustomVariable : public TfsItemList {
public:
  TfsCustomVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName);
  // Without a name or a type name: the expression nodes, expressions and designators a compile
  // makes by the thousand, made without a text to look at.
  explicit TfsCustomVariable(TfsTypeCode ATypeCode) : FTypeCode(ATypeCode) {}

  // The TfsVariableKind bits of the object's class.
  virtual unsigned VariableKinds() const { return 0; }
  bool IsKind(unsigned Kind) const { return (VariableKinds() & Kind) != 0; }

  // ---- the value protocol
  // Copies the value in, ignored silently when ReadOnly.
  virtual void StoreValue(const Variant& AValue);
  virtual Variant FetchValue();

  // ---- the 32-bit path: the same protocol without a Variant where the value is a plain
  // Integer (varInteger). Only the slot writers below set the slot's Integer, so a class that
  // fetches in its own way is asked through EvaluateInt; TfsVariable and TfsParamItem store
  // Integers straight into the slot, so a descendant of theirs that overrides StoreValue
  // overrides StoreInt too.
  // Evaluates once: true with the value in I when it is a plain Integer, else false with the
  // value in V. A value held in the slot is answered without a virtual call.
  [[gnu::always_inline]] bool FetchInt(Integer& I, Variant& V) {
    const TfsSlot& s = *FSlot;
    if (s.IntHeld) {
      I = s.Int;
      return true;
    }
    return EvaluateInt(I, V);
  }
  // As StoreValue(Variant(I)).
  virtual void StoreInt(Integer I) { StoreValue(Variant(I)); }
  // As FetchValue().AsBoolean().
  virtual bool FetchBool() { return FetchValue().AsBoolean(); }
  // Evaluates once: true with the truth in B when the value is a Boolean, else false with the
  // value in V. Logic over values of any kind reads its operands so; its own operators answer
  // a truth without a Variant between them.
  virtual bool FetchTruth(bool& B, Variant& V);
  // As FetchValue().AsInteger().
  Integer FetchAsInteger() {
    const TfsSlot& s = *FSlot;
    return s.IntHeld ? s.Int : EvaluateAsInteger();
  }
  // FetchInt of an item whose value is what its slot holds (a variable, a parameter): read
  // there, without asking FetchValue for a copy to copy again.
  bool ReadSlot(Integer& I, Variant& V) const {
    const TfsSlot& s = *FSlot;
    if (s.IntHeld) {
      I = s.Int;
      return true;
    }
    V = s.Value;
    return false;
  }
  // FetchBool of such an item: its truth read where it lies, without a copy of the value.
  bool ReadSlotBool() const {
    const TfsSlot& s = *FSlot;
    return s.IntHeld ? Variant(s.Int).AsBoolean() : s.Value.AsBoolean();
  }
  // The same handing the value over: the slot is left Null (a call's frame about to be let go).
  bool TakeSlot(Integer& I, Variant& V) {
    TfsSlot& s = *FSlot;
    if (s.IntHeld) {
      I = s.Int;
      return true;
    }
    V = std::move(s.Value);
    s.Value.AssignNull();
    return false;
  }
  // The value itself where it is a text that a store may replace by a longer one in place:
  // the slot of a writable variable or parameter holding a string. nullptr for items that
  // fetch or store in their own ways, read-only ones, and any other value.
  virtual Variant* TextSlot() { return nullptr; }

  // ---- what the item is
  const String& Name() const { return FNames ? FNames->Name : NoText(); }
  // The name upper-cased by the user's locale; call-backs receive it.
  const String& UpperName() const { return FNames ? FNames->UpperName : NoText(); }
  void SetName(const String& Value);
  TfsTypeCode TypeCode() const { return FTypeCode; }
  void SetTypeCode(TfsTypeCode Value) { FTypeCode = Value; }
  const String& TypeName() const { return FTypeName.Text(); }
  void SetTypeName(const String& Value) { FTypeName = Value; }
  // The type name of another item, taken without looking the text up.
  void SetTypeNameOf(const TfsCustomVariable* Other) { FTypeName = Other->FTypeName; }
  // The stored value itself, not fetched: helpers index the array a variable holds in place.
  Variant& RawValue() {
    Unpack();
    return FSlot->Value;
  }
  const Variant& RawValue() const {
    Unpack();
    return FSlot->Value;
  }
  // Sets the stored value, ReadOnly or not.
  void SetRawValue(const Variant& AValue);
  // What TfsCustomVariable::StoreValue does with a value the caller gives up: taken over, not
  // copied, so a text changes hands without counting a share and letting it go again. Only for
  // an item that keeps its value the plain way (a TfsVariable or TfsParamItem as it is).
  void StoreMoved(Variant&& AValue) {
    if (FReadOnly) return;
    const TVarType t = AValue.VType();
    // A plain Integer (an element's handle an index property answered) kept as one.
    if (Int64 w; t == varInteger && AValue.GetWholeInt(w)) {
      SetRawInt(static_cast<Integer>(w));
      return;
    }
    if (FTypeCode == tcEnum && (t & varArray)) {
      TfsCustomVariable::StoreValue(AValue);
      return;
    }
    FSlot->Value = std::move(AValue);
    FSlot->IntHeld = false;
  }
  // The same for a value the caller keeps (a variable's value assigned to another): shared,
  // as StoreValue shares it, without the virtual call.
  void StoreCopied(const Variant& AValue) {
    if (FReadOnly) return;
    const TVarType t = AValue.VType();
    if (t == varInteger || (FTypeCode == tcEnum && (t & varArray))) {
      TfsCustomVariable::StoreValue(AValue);
      return;
    }
    FSlot->Value = AValue;
    FSlot->IntHeld = false;
  }
  // What StoreMoved does with a Boolean (the truth of a logic), without a Variant to hand over.
  void StoreBoolean(bool B) {
    if (FReadOnly) return;
    FSlot->Value.AssignBoolean(B);
    FSlot->IntHeld = false;
  }
  // Sets the stored value to a plain Integer, ReadOnly or not (loop counters).
  void SetRawInt(Integer I) {
    TfsSlot& s = *FSlot;
    if (!s.IntHeld) {
      if (s.Value.VType() > varNull) s.Value = Variant();
      s.IntHeld = true;
    }
    s.Int = I;
  }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // A function whose arguments arrive as their source text.
  bool Macro() const { return FMacro; }
  void SetMacro(bool Value) { FMacro = Value; }
  TfsOwnerTag OwnerTag() const { return FNames ? FNames->OwnerTag : 0; }
  void SetOwnerTag(TfsOwnerTag Value);
  // Asks for the name, owner tag and unit ahead of reading them (a walk over a long list).
  void PrefetchNames() const {
    if (FNames) __builtin_prefetch(FNames.get());
  }
  // Set by the designator before each use.
  bool ResultWanted() const { return FResultWanted; }
  void SetResultWanted(bool Value) { FResultWanted = Value; }
  // Where a declared script variable stands ("line:column") and in which unit.
  String SourcePos() const { return FSourcePos.Text(); }
  const TfsSourcePos& SourcePosValue() const { return FSourcePos; }
  void SetSourcePos(const TfsSourcePos& Value) { FSourcePos = Value; }
  const String& UnitName() const { return FNames ? FNames->UnitName.Text() : NoText(); }
  void SetUnitName(const String& Value);
  // Another item this one stands for: an array variable's helper, a function's Result.
  TfsCustomVariable* Linked() const { return FLinked; }
  void SetLinked(TfsCustomVariable* Value) { FLinked = Value; }

  // ---- where the value lives: the item's own slot, or, for a variable or parameter of a
  // script procedure while a call runs that started when another was running, that call's
  // frame (TfsProcVariable)
  TfsSlot& Slot() const { return *FSlot; }
  void PointSlotAt(TfsSlot* Slot) { FSlot = Slot; }
  void PointSlotHome() { FSlot = &FOwnSlot; }
  // Sets the stored value to an Int64, ReadOnly or not (an accumulator past 32 bits).
  void SetRawInt64(Int64 I) {
    FSlot->IntHeld = false;
    FSlot->Value = Variant(static_cast<long long>(I));
  }
  // What the slot holds, for copies that need no Variant for a plain Integer or Null.
  enum TSlotKind : Byte { skInt, skNull, skOther };
  TSlotKind SlotKind() const {
    const TfsSlot& s = *FSlot;
    return s.IntHeld ? skInt : s.Value.VType() == varNull ? skNull : skOther;
  }
  Integer SlotInt() const { return FSlot->Int; }
  // The slot's Variant; valid unless the slot holds a plain Integer.
  const Variant& SlotValue() const { return FSlot->Value; }
  // Sets the stored value to Null, ReadOnly or not.
  void SetRawNull() {
    TfsSlot& s = *FSlot;
    if (s.IntHeld || s.Value.VType() != varNull) {
      s.Value.AssignNull();
      s.IntHeld = false;
    }
  }

  // ---- parameters: the children, in declaration order
  int ParamCount() const { return ItemCount(); }
  inline TfsParamItem* Params(int Index) const;
  void AddParam(TfsParamItem* Param);
  // How many arguments a call must give: up to the last parameter that is not optional.
  int RequiredParamCount() const;

protected:
  // FetchInt for a value not held in the slot: FetchValue into V.
  virtual bool EvaluateInt(Integer& I, Variant& V);
  // FetchAsInteger for a value not held in the slot.
  virtual Integer EvaluateAsInteger();

  // Moves a plain Integer held in the slot's Int into its Value.
  void Unpack() const {
    TfsSlot& s = *FSlot;
    if (s.IntHeld) {
      s.Value = Variant(s.Int);
      s.IntHeld = false;
    }
  }

  // An empty text for the names an object does not have.
  static const String& NoText();

  // The slot the value is read from and written to: FOwnSlot, unless a procedure's call points
  // it into its frame. First, so that reading a value starts next to the object's class.
  TfsSlot* FSlot = &FOwnSlot;
  // Only named items (variables, parameters, procedures, members) have a name, and only items
  // of a script's list an owner tag and a unit: kept apart, so that the nameless expression
  // nodes, designators and expressions a compile makes by the thousand stay small. Its memory
  // comes from the same blocks as the item's.
  struct TNames {
    static void* operator new(std::size_t Size) { return fsTakeBlock(Size); }
    static void operator delete(void* Block, std::size_t Size) noexcept { fsGiveBlock(Block, Size); }
    // First, so that a walk over a script's list reads it from the block's first line.
    TfsOwnerTag OwnerTag = 0;
    // Only variables declared in a unit have one.
    TfsSharedText UnitName;
    String Name;
    String UpperName;
  };
  TNames& Names();
  std::unique_ptr<TNames> FNames;
  // The byte-sized fields side by side: apart, each took a word of padding, and a long
  // program holds some seventy of these objects per routine.
  TfsTypeCode FTypeCode;
  bool FReadOnly = false;
  bool FMacro = false;
  bool FResultWanted = true;
  TfsSharedText FTypeName;
  // The item's own value, Null at first.
  TfsSlot FOwnSlot{Null()};
  TfsSourcePos FSourcePos;
  TfsCustomVariable* FLinked = nullptr;
};

// Whether Item is of one of the classes T itself, not of one derived from it (each T keeps its
// kKinds): one virtual call, where comparing the typeids of two different classes compares
// their names.
template <class... T> bool fsIsExactly(const TfsCustomVariable* Item) {
  const unsigned kinds = Item->VariableKinds();
  return ((kinds == T::kKinds) || ...);
}

// A variable or constant. A script variable starts every call of its procedure at its initial
// value, which the program builder sets together with the value.
class TfsVariable : public TfsCustomVariable {
public:
  using TfsCustomVariable::TfsCustomVariable;
  static constexpr unsigned kKinds = fsvkVariable;
  unsigned VariableKinds() const override { return kKinds; }

  void StoreInt(Integer I) override {
    if (!FReadOnly) SetRawInt(I);
  }
  Variant* TextSlot() override {
    TfsSlot& s = *FSlot;
    return FReadOnly || s.IntHeld || !fsIsTextType(s.Value.VType()) ? nullptr : &s.Value;
  }

  const Variant& InitialValue() const { return FInitialValue; }
  // Sets the value and remembers it as the initial one.
  void SetInitialValue(const Variant& Value);
  // Back to the initial value (Null unless set; an empty text for a string variable). Every
  // call of a procedure resets its variables: inline, what SetRawValue does with a value that
  // is no plain Integer.
  void Reset() {
    if (FInitialInt) SetRawInt(FInitialIntValue);
    else if (FInitialNull) SetRawNull();
    else {
      TfsSlot& s = *FSlot;
      s.Value = FInitialValue;
      s.IntHeld = false;
    }
  }
  // The initial value into a waiting slot (Null, TfsSlot::Release), ready for a call.
  void InitSlot(TfsSlot& S) const {
    if (FInitialInt) {
      S.Int = FInitialIntValue;
      S.IntHeld = true;
    } else if (!FInitialNull) {
      InitValue(S);
    }
  }
  // The initial value that is no plain Integer into S, out of line: a call's entry, on the way
  // of every recursion, keeps the copy's registers out of its frame.
  [[gnu::noinline]] void InitValue(TfsSlot& S) const;

protected:
  bool EvaluateInt(Integer& I, Variant& V) override { return ReadSlot(I, V); }
  bool FetchBool() override { return ReadSlotBool(); }

  // A string variable's initial value is a text too.
  bool FKeepsText = false;
  Variant FInitialValue = Null();
  // The initial value when it is a plain Integer: every call of a procedure resets to it.
  bool FInitialInt = false;
  Integer FInitialIntValue = 0;
  bool FInitialNull = true;
};

// A script variable of type char or string: it keeps a string of its own; a store converts any
// value to text and is never refused. The text is held in the slot as a string variant, so
// fetching it and storing a string share the text instead of copying it.
class TfsStringVariable : public TfsVariable {
public:
  TfsStringVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName);
  static constexpr unsigned kKinds = TfsVariable::kKinds | fsvkString;
  unsigned VariableKinds() const override { return kKinds; }

  void StoreValue(const Variant& AValue) override;
  Variant FetchValue() override { return FSlot->Value; }
  bool FetchBool() override { return FSlot->Value.AsBoolean(); }
  void StoreInt(Integer I) override { StoreValue(Variant(I)); }
  bool EvaluateInt(Integer& I, Variant& V) override;
  Variant* TextSlot() override { return &FSlot->Value; }
  const String& Str() const { return VarStrRef(FSlot->Value); }
};

// A type name with its type code.
class TfsTypeVariable : public TfsCustomVariable {
public:
  using TfsCustomVariable::TfsCustomVariable;
};

// One parameter of a procedure, function, method or helper; its value carries the argument
// of the current call.
class TfsParamItem : public TfsCustomVariable {
public:
  TfsParamItem(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName, bool AOptional,
               bool AVarParam);
  static constexpr unsigned kKinds = fsvkParam;
  unsigned VariableKinds() const override { return kKinds; }

  void StoreInt(Integer I) override {
    if (!FReadOnly) SetRawInt(I);
  }
  Variant* TextSlot() override {
    TfsSlot& s = *FSlot;
    return FReadOnly || s.IntHeld || !fsIsTextType(s.Value.VType()) ? nullptr : &s.Value;
  }

  const Variant& DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const Variant& Value) { FDefaultValue = Value; }
  bool Optional() const { return FOptional; }
  void SetOptional(bool Value) { FOptional = Value; }
  bool VarParam() const { return FVarParam; }

protected:
  bool EvaluateInt(Integer& I, Variant& V) override { return ReadSlot(I, V); }
  bool FetchBool() override { return ReadSlotBool(); }

private:
  Variant FDefaultValue = Null();
  bool FOptional;
  bool FVarParam;
};

TfsParamItem* TfsCustomVariable::Params(int Index) const {
  assert(Index >= 0 && Index < ItemCount());
  return static_cast<TfsParamItem*>(FItems[Index]);
}
