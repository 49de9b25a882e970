#pragma once
// The tagged value of scripts, reports, editors and grid key lists: empty, Null, integers,
// floats, currency, dates, Booleans, strings, automation objects, error codes and arrays
// with bounds per dimension. Scalars are copied by value; strings are shared and never
// changed in place; arrays are shared until one copy writes an element (copy on write).
//
// Threads: the variants sharing a text, an array or an object count their shares in a plain
// integer, not an atomic one, so copying and releasing a variant costs no locked instruction.
// The rule that keeps this sound: a variant belongs to one thread at a time. Two threads never
// copy, assign or release variants sharing one value at once; a value handed to another thread
// is handed as VarDetached's copy (which shares nothing with the original) or moved away whole
// by a thread that keeps no other share of it. Values held for the whole process and read by
// every thread (tables of constant texts) are kept per thread.
// Declares TVarArrayBound, TVarBlock, TVarArrayBlock, TVarTextBlock, TVarRef and TCustomVariantType.
#include "core/Currency.h"
#include "core/Exceptions.h"
#include "core/System.h"
#include <cassert>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

using TVarType = Word;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varStrArg = 0x0048;
constexpr TVarType varString = 0x0100;
constexpr TVarType varAny = 0x0101;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// Every variant failure is an EVariantError, so callers may catch the family at once.
KELM_EXCEPTION(EVariantTypeCastError, EVariantError);    // SVarTypeCastError
KELM_EXCEPTION(EVariantOverflowError, EVariantError);    // SVarOverflow
KELM_EXCEPTION(EVariantInvalidOpError, EVariantError);   // SVarInvalidOp
KELM_EXCEPTION(EVariantBadVarTypeError, EVariantError);  // SVarBadType
KELM_EXCEPTION(EVariantBadIndexError, EVariantError);    // SVarArrayIndex
KELM_EXCEPTION(EVariantArrayCreateError, EVariantError); // SVarArrayCreate
KELM_EXCEPTION(EVariantNotAnArrayError, EVariantError);  // SVarNotArray

// Objects a variant can carry. The automation layer derives its late-bound objects from
// IDispatchObject.
class IUnknownObject {
public:
  virtual ~IUnknownObject() = default;
};
class IDispatchObject : public IUnknownObject {};

struct TVarArrayBound {
  int LowBound = 0;
  int ElementCount = 0;
};

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// The block a variant's text, array or object lies in, with the number of variants sharing it
// (a plain count: see the threads rule above).
class TVarBlock {
public:
  TVarBlock() = default;
  TVarBlock(const TVarBlock&) noexcept {}  // a copy is a block of its own
  TVarBlock& operator=(const TVarBlock&) = delete;
  virtual ~TVarBlock() = default;
  std::size_t Refs = 1;
};

// The block of a string variant's text: its bytes. What the text learns of its characters as
// they are found by number lives in the text model (TVarText, core/VarText.h), the only kind
// of text block there is.
struct TVarTextBlock : TVarBlock {
  String Text;

protected:
  TVarTextBlock() = default;
  explicit TVarTextBlock(String Value) : Text(std::move(Value)) {}
  TVarTextBlock(const TVarTextBlock&) = default;
};
struct TVarText;

// One share of a block: copying it counts a share, the last share's end frees the block.
class TVarRef {
public:
  TVarRef() noexcept = default;
  explicit TVarRef(TVarBlock* Adopted) noexcept : FP(Adopted) {}  // takes over its one share
  TVarRef(const TVarRef& Other) noexcept : FP(Other.FP) {
    if (FP) ++FP->Refs;
  }
  TVarRef(TVarRef&& Other) noexcept : FP(Other.FP) { Other.FP = nullptr; }
  TVarRef& operator=(const TVarRef& Other) noexcept {
    TVarBlock* p = Other.FP;
    // A share of the block held already (a parameter passed the text it had last time, a
    // variable assigned the value it holds): nothing to count. Counting it up and down again
    // would chain two writes of one counter onto every such assignment.
    if (p == FP) return *this;
    if (p) ++p->Refs;  // before the release: Other may live in the block released
    Release(FP);
    FP = p;
    return *this;
  }
  TVarRef& operator=(TVarRef&& Other) noexcept {
    // Other's share replaces this one's, even of the same block: that block then has one
    // holder fewer.
    if (this != &Other) {
      TVarBlock* old = FP;
      FP = Other.FP;
      Other.FP = nullptr;
      Release(old);
    }
    return *this;
  }
  ~TVarRef() { Release(FP); }
  void reset() noexcept {
    TVarBlock* old = FP;
    FP = nullptr;
    Release(old);
  }
  TVarBlock* get() const noexcept { return FP; }
  explicit operator bool() const noexcept { return FP != nullptr; }
  std::size_t use_count() const noexcept { return FP ? FP->Refs : 0; }

private:
  static void Release(TVarBlock* P) noexcept {
    if (P && --P->Refs == 0) Free(P);
  }
  static void Free(TVarBlock* P) noexcept;  // out of line: an end is rare beside a copy
  TVarBlock* FP = nullptr;
};

struct TVarArrayBlock;

class Variant {
public:
  Variant() noexcept = default;
  Variant(bool v) noexcept : FVType(varBoolean) { FData.I = v ? -1 : 0; }
  Variant(char c);                        // a one-character string, as the platform's Char
  Variant(signed char v) noexcept : FVType(varShortInt) { FData.I = v; }
  Variant(unsigned char v) noexcept : FVType(varByte) { FData.I = v; }
  Variant(short v) noexcept : FVType(varSmallint) { FData.I = v; }
  Variant(unsigned short v) noexcept : FVType(varWord) { FData.I = v; }
  Variant(int v) noexcept : FVType(varInteger) { FData.I = v; }
  Variant(unsigned int v) noexcept : FVType(varLongWord) { FData.I = v; }
  Variant(long v) noexcept : FVType(varInt64) { FData.I = v; }
  Variant(long long v) noexcept : FVType(varInt64) { FData.I = v; }
  Variant(unsigned long v) noexcept;       // Int64, or Double beyond its range
  Variant(unsigned long long v) noexcept;
  Variant(float v) noexcept : FVType(varSingle) { FData.S = v; }
  Variant(double v) noexcept : FVType(varDouble) { FData.D = v; }
  Variant(long double v) noexcept : FVType(varDouble) { FData.D = static_cast<double>(v); }
  Variant(Currency v) noexcept : FVType(varCurrency) { FData.I = v.Value; }
  Variant(const String& s);
  Variant(String&& s);
  Variant(std::string_view s);
  Variant(const char* s);
  Variant(char* s) : Variant(static_cast<const char*>(s)) {}
  // Any other pointer would silently become a Boolean.
  template <class T> Variant(T*) = delete;
  Variant(std::nullptr_t) = delete;

  static Variant FromDate(TDateTime v) noexcept;
  static Variant FromOleStr(String s);
  static Variant FromError(int code) noexcept;
  static Variant FromDispatch(std::shared_ptr<IDispatchObject> obj);
  static Variant FromUnknown(std::shared_ptr<IUnknownObject> obj);

  // The type code; arrays answer varArray | element type.
  TVarType VType() const { return FVType; }
  // The value of an Integer or Int64 variant as it is, for integer arithmetic without the
  // conversion rules: false, Out untouched, for every other type.
  bool GetWholeInt(Int64& Out) const noexcept {
    if (FVType != varInteger && FVType != varInt64) return false;
    Out = FData.I;
    return true;
  }
  // The value of a Double variant as it is, for float arithmetic without the conversion
  // rules: false, Out untouched, for every other type.
  bool GetDouble(double& Out) const noexcept {
    if (FVType != varDouble) return false;
    Out = FData.D;
    return true;
  }
  // An Int64 variant takes the value in place (an accumulator needs no new variant per step):
  // false, unchanged, for every other type.
  bool ReplaceInt64(Int64 Value) noexcept {
    if (FVType != varInt64) return false;
    FData.I = Value;
    return true;
  }
  // Becomes the Integer Value, as assigning Variant(Value) would, without building one (an
  // element written in place).
  void AssignInteger(Integer Value) noexcept {
    FVType = varInteger;
    FData.I = Value;
    FRef.reset();
  }
  // Becomes the Boolean Value, as assigning Variant(Value) would, without building one (the
  // truth of a logic stored in a variable).
  void AssignBoolean(bool Value) noexcept {
    FVType = varBoolean;
    FData.I = Value ? -1 : 0;
    FRef.reset();
  }
  // Becomes the Int64 Value, as assigning Variant(Value) would, without building one.
  void AssignInt64(Int64 Value) noexcept {
    FVType = varInt64;
    FData.I = Value;
    FRef.reset();
  }
  // Becomes Null, as assigning Null() would (a variable reset for the next call).
  void AssignNull() noexcept {
    FVType = varNull;
    FData.I = 0;
    FRef.reset();
  }
  // Becomes the Double Value, as assigning Variant(Value) would, without building one.
  void AssignDouble(double Value) noexcept {
    FVType = varDouble;
    FData.D = Value;
    FRef.reset();
  }
  // The same for a Double variant (a float accumulator).
  bool ReplaceDouble(double Value) noexcept {
    if (FVType != varDouble) return false;
    FData.D = Value;
    return true;
  }

  // Conversions by the platform's rules. Null and objects raise EVariantTypeCastError, values
  // beyond the target's range EVariantOverflowError; floats become integers half to even.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  // A Boolean answers where it lies: conditions ask this of nearly every value they test.
  bool AsBoolean() const { return FVType == varBoolean ? FData.I != 0 : AsBooleanOther(); }
  String AsString() const;
  TDateTime AsDateTime() const;
  std::shared_ptr<IDispatchObject> AsDispatch() const;  // nullptr for Empty
  // The object a varDispatch holds, without a share of its own (AsDispatch hands one out, an
  // atomic count up and down again per call); it lives while the variant holds it. nullptr for
  // none and for any other kind, an Unknown that is a dispatch object too.
  IDispatchObject* DispatchHeld() const;
  std::shared_ptr<IUnknownObject> AsUnknown() const;    // nullptr for Empty
  int ErrorCode() const;                                 // varError only

  // Elements of an array, one index per dimension.
  Variant GetElement(std::initializer_list<int> indices) const;
  Variant GetElement(const std::vector<int>& indices) const;
  void PutElement(std::initializer_list<int> indices, const Variant& value);
  void PutElement(const std::vector<int>& indices, const Variant& value);
  Variant operator[](int index) const;  // one-dimensional arrays; write with PutElement
  // An element of a one-dimensional array of variants in place, for a reader or writer that
  // would otherwise copy it out and back: nullptr when this is no such array or the index is
  // outside its bounds (GetElement and PutElement then raise as they do). The writable one
  // copies an array that another variant shares first, as PutElement does. Inline: a script's
  // loop reads and writes elements through them.
  inline const Variant* ElementRef(int index) const noexcept;
  inline Variant* MutableElementRef(int index);
  // The writable one without a copy: nullptr also while another variant shares the array (a
  // writer that calls nothing on its quick way, the copy left to MutableElementRef).
  inline Variant* OwnElementRef(int index) noexcept;
  // The same two for a one-dimensional array of any element type (VarArrayCreate's
  // [0, 99999], varDouble): an element holds a value of that type always, so a reader takes it
  // as it lies, and a writer through OwnItemRef converts what it writes to ElementType first
  // (StoreItem), as PutElement does.
  inline const Variant* ItemRef(int index) const noexcept;
  inline Variant* OwnItemRef(int index, TVarType& ElementType) noexcept;
  inline Variant* MutableItemRef(int index, TVarType& ElementType);
  // The same for an element of a two-dimensional array of variants (a script's a[i, j]).
  const Variant* ElementRef(int index, int index2) const noexcept;
  Variant* MutableElementRef(int index, int index2);

private:
  bool AsBooleanOther() const;
  // The array this holds made its own, copied from the one another variant shares.
  [[gnu::noinline]] void UnshareArray();
  // The block of the array this holds, by the one-index lookup's rule: nullptr for any other
  // value, and Rel the index from the first element's (out of 0 .. PlainCount - 1 when the
  // index lies outside the bounds or this is no one-dimensional array of variants).
  inline const TVarArrayBlock* PlainArray(int index, Int64& Rel) const noexcept;
  friend struct VariantAccess;
  friend const String& VarStrRef(const Variant& v);
  friend const TVarText* VarTextOf(const Variant& V);
  union Scalar {
    Int64 I;  // every ordinal (Boolean as -1/0), currency ten-thousandths, error codes
    double D; // Double, Date
    float S;  // Single
  };
  TVarType FVType = varEmpty;
  Scalar FData{0};
  TVarRef FRef;  // the string, the array or the object
};

// The block of an array: its bounds and elements. Declared here so that an element's lookup in
// place (Variant::ElementRef) is inline where a loop asks for it.
struct TVarArrayBlock : TVarBlock {
  TVarType ElementType = varVariant;
  // A one-dimensional array: its bounds where an element's lookup reads them in the block's own
  // line, not behind Bounds' pointer (-1 for any other array). PlainBoundsChanged sets them
  // whenever the bounds change.
  int PlainLow = 0;
  int PlainCount = -1;
  std::vector<TVarArrayBound> Bounds;  // one per dimension
  std::vector<Variant> Items;          // the first index varies fastest, so redim keeps them
  void PlainBoundsChanged() {
    const bool plain = Bounds.size() == 1;
    PlainLow = plain ? Bounds[0].LowBound : 0;
    PlainCount = plain ? Bounds[0].ElementCount : -1;
  }
};

inline const TVarArrayBlock* Variant::PlainArray(int index, Int64& Rel) const noexcept {
  if ((FVType & varArray) == 0 || !FRef) return nullptr;
  const auto* data = static_cast<const TVarArrayBlock*>(FRef.get());
  Rel = Int64(index) - data->PlainLow;
  return data;
}

inline const Variant* Variant::ItemRef(int index) const noexcept {
  Int64 rel;
  const TVarArrayBlock* data = PlainArray(index, rel);
  if (!data || rel < 0 || rel >= data->PlainCount) return nullptr;
  return &data->Items[static_cast<std::size_t>(rel)];
}

inline Variant* Variant::OwnItemRef(int index, TVarType& ElementType) noexcept {
  Int64 rel;
  const TVarArrayBlock* data = PlainArray(index, rel);
  if (!data || rel < 0 || rel >= data->PlainCount || data->Refs != 1) return nullptr;
  ElementType = data->ElementType;
  return &static_cast<TVarArrayBlock*>(FRef.get())->Items[static_cast<std::size_t>(rel)];
}

inline Variant* Variant::MutableItemRef(int index, TVarType& ElementType) {
  Int64 rel;
  const TVarArrayBlock* data = PlainArray(index, rel);
  if (!data || rel < 0 || rel >= data->PlainCount) return nullptr;
  if (FRef.use_count() > 1) [[unlikely]]
    UnshareArray();
  ElementType = data->ElementType;
  return &static_cast<TVarArrayBlock*>(FRef.get())->Items[static_cast<std::size_t>(rel)];
}

inline const Variant* Variant::ElementRef(int index) const noexcept {
  Int64 rel;
  const TVarArrayBlock* data = PlainArray(index, rel);
  if (!data || rel < 0 || rel >= data->PlainCount || data->ElementType != varVariant) return nullptr;
  return &data->Items[static_cast<std::size_t>(rel)];
}

inline Variant* Variant::OwnElementRef(int index) noexcept {
  TVarType type;
  Variant* e = OwnItemRef(index, type);
  return e && type == varVariant ? e : nullptr;
}

inline Variant* Variant::MutableElementRef(int index) {
  Int64 rel;
  const TVarArrayBlock* data = PlainArray(index, rel);
  if (!data || rel < 0 || rel >= data->PlainCount || data->ElementType != varVariant) return nullptr;
  if (FRef.use_count() > 1) [[unlikely]]
    UnshareArray();
  return &static_cast<TVarArrayBlock*>(FRef.get())->Items[static_cast<std::size_t>(rel)];
}

// A kind of value the platform's variants carry beside their own (decimal numbers, SQL time
// stamps). Its variant type code lies from varFirstCustom on; the type converts its values to
// and from the built-in kinds and orders them, and everything the variant functions do with a
// value of it (texts, conversions, comparison, arithmetic) goes through those operations. A
// type registers itself when constructed and lives for the rest of the process.
constexpr TVarType varFirstCustom = 0x010F;

class TCustomVariantType {
public:
  TCustomVariantType(TVarType Code, String Name);
  virtual ~TCustomVariantType();
  TCustomVariantType(const TCustomVariantType&) = delete;
  TCustomVariantType& operator=(const TCustomVariantType&) = delete;
  TVarType VarType() const { return FCode; }
  const String& Name() const { return FName; }

  // The built-in kind the values stand for in arithmetic (varDouble for decimals, varDate for
  // time stamps) and the conversion to it.
  virtual TVarType PlainType() const = 0;
  virtual Variant ToPlain(const Variant& Source) const = 0;
  // Source (a value of this type) as a built-in type; by default through the plain kind.
  virtual Variant CastTo(const Variant& Source, TVarType Target) const;
  // A value of this type made from any other variant; EVariantTypeCastError when it cannot be.
  virtual Variant CastFrom(const Variant& Source) const = 0;
  // Orders A and B, at least one of them of this type (the other is converted first).
  virtual TVariantRelationship Compare(const Variant& A, const Variant& B) const = 0;

protected:
  // A variant of this type sharing Data, and the data a variant of this type holds.
  Variant Make(std::shared_ptr<const void> Data) const;
  static const void* DataOf(const Variant& V);

private:
  TVarType FCode;
  String FName;
};

// nullptr for a code no custom type has.
const TCustomVariantType* FindCustomVariantType(TVarType Code);

// Constructors of the special values. Null is made in place: compiles and runs make it by
// the hundred.
inline Variant Null() noexcept {
  Variant v;
  v.AssignNull();
  return v;
}
Variant Unassigned();
Variant VarError(int code);

TVarType VarType(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsClear(const Variant& v);    // Empty, or an object variant holding no object
bool VarIsOrdinal(const Variant& v);  // integers of every width and Booleans
bool VarIsFloat(const Variant& v);    // Single, Double, Currency
bool VarIsNumeric(const Variant& v);  // ordinal or float
bool VarIsStr(const Variant& v);
bool VarIsArray(const Variant& v);
bool VarIsType(const Variant& v, TVarType t);
String VarTypeAsText(TVarType t);     // "Integer", "String", "Array Variant", ...
// Raises EVariantTypeCastError naming both types (custom types by their registered names).
[[noreturn]] void VarCastError(TVarType From, TVarType To);
void VarClear(Variant& v);

// The text a string variant holds, without a copy: valid while the variant lives and is not
// changed. Only for a string (VarIsStr).
// Inline: scripts read texts where variables keep them in their innermost loops.
// The text of an empty string variant, which holds no block. Defined once for the process
// (constant, initialised before anything runs) rather than as a local static, whose guard
// every read of a text would test, and which kept the reads from being inlined.
extern const String kVarNoText;
inline const String& VarStrRef(const Variant& v) {
  assert(v.FVType == varString || v.FVType == varOleStr);
  return v.FRef ? static_cast<const TVarTextBlock*>(v.FRef.get())->Text : kVarNoText;
}
// Appending to a text kept in a variant: Target becomes what string addition (+) or text
// concatenation would give, built in Target's own buffer when no other variant shares it, so
// an append costs the suffix rather than the whole text. A shared text is copied first: no
// other variant ever sees the change.
// - VarStrAppend: Target + Suffix for two strings (an 8-bit string when either is one);
// - VarStrAppendText: Target's text followed by the text of any Suffix, as an 8-bit string.
// Both answer false, Target unchanged, when Target (or, for VarStrAppend, Suffix) is no string.
bool VarStrAppend(Variant& Target, const Variant& Suffix);
bool VarStrAppendText(Variant& Target, const Variant& Suffix);
// The text of a string variant, to change where it lies (Delete and Insert on a variable):
// copied first when another variant shares it, so no other variant ever sees the change; the
// variant is an 8-bit string from then on. Only for a string (VarIsStr).
String& VarStrOwn(Variant& Target);
// Characters of a string variant's text by number, as Copy and Length count them (1 is the
// first), found through what the text has learnt of itself (core/VarText.h): a loop over s[i], Copy
// or Pos, forwards, backwards or at random, costs each character about once, not a walk from
// the start. Each is for a string variant (VarIsStr); an empty string holds no text.
// - VarStrLength: the character count.
// - VarStrCharRange: the bytes [Start, End) of character Index; false outside 1 to the length
//   (and for a variant that is no string).
// - VarStrCopy: Copy(text, Index, Count), as an 8-bit string variant whose text knows its
//   count where that is known without a walk (the count asked for was found, or the copy runs
//   to the end of a text whose count is known): a loop that cuts the rest off a long text at
//   each step, as s := Copy(s, p + 1, Length(s)) does, never walks the rest again.
// - VarStrPos: Pos(Sub, text).
// - VarStrPutChar: character Index replaced by the bytes Char, where the text lies (copied first
//   while another variant shares it): a character of as many bytes goes over the old one in
//   place. False, nothing changed, outside.
// - VarStrDelete, VarStrInsert: Delete and Insert on the text where it lies (copied first while
//   shared); the variant is an 8-bit string from then on.
int VarStrLength(const Variant& V);
bool VarStrCharRange(const Variant& V, int Index, std::size_t& Start, std::size_t& End);
Variant VarStrCopy(const Variant& V, int Index, int Count);
int VarStrPos(std::string_view Sub, const Variant& V);
bool VarStrPutChar(Variant& V, int Index, std::string_view Char);
void VarStrDelete(Variant& V, int Index, int Count);
void VarStrInsert(std::string_view Source, Variant& V, int Index);

// A copy of v sharing nothing with it: its text, its array with every array nested in it, and
// the box of its object are blocks of its own (the object itself is the same one, shared by an
// atomic count). What one thread hands to another (see the threads rule above).
Variant VarDetached(const Variant& v);

// Text of a value for display: Null and Empty give ''.
String VarToStr(const Variant& v);
String VarToStrDef(const Variant& v, const String& def);  // def for Null and Empty
Variant VarAsType(const Variant& v, TVarType t);

// Value written into E, an element of an array of ElementType (found by Variant::OwnItemRef),
// converted to that type first as PutElement converts it: a failed conversion leaves E as it
// was.
inline void StoreItem(Variant& E, TVarType ElementType, const Variant& Value) {
  // A Double into an element of Doubles or Variants: set, without a share of nothing counted.
  if (double d; (ElementType == varDouble || ElementType == varVariant) && Value.GetDouble(d)) E.AssignDouble(d);
  else if (ElementType == varVariant || Value.VType() == ElementType) E = Value;
  else E = VarAsType(Value, ElementType);
}
// The same for an Integer, with no Variant made for it where the element is a Variant, an
// Integer or a Double.
inline void StoreItemInt(Variant& E, TVarType ElementType, Integer Value) {
  switch (ElementType) {
    case varVariant:
    case varInteger: E.AssignInteger(Value); return;
    case varDouble: E.AssignDouble(Value); return;
    default: E = VarAsType(Variant(Value), ElementType);
  }
}

// Comparison: Null equals only Null and orders below every value; a string against a
// number compares as floats; strings compare byte-wise, case-sensitively. Values that cannot
// be compared raise EVariantError; VarCompareValue answers vrNotEqual for values that can be
// told apart but not ordered (different objects or error codes, differently shaped arrays).
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool VariantsEqual(const Variant& a, const Variant& b);  // false instead of an error
bool VarSameValue(const Variant& a, const Variant& b);   // Empty and Null equal only themselves
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Arithmetic: integers stay integers (widening to Int64 instead of overflowing) except for
// '/'; a float or string operand makes the result Double; two strings added concatenate;
// Null gives Null.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
// div, mod, and, or, xor, shl, shr work on integers; and/or/xor of Booleans are logical,
// with Null and False = False, Null or True = True.
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant VarMod(const Variant& a, const Variant& b);
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);

// Arrays. Bounds come in low/high pairs per dimension; the element type is varVariant or a
// scalar type, and elements put into a typed array are converted to it.
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType);
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const std::vector<Variant>& values);
int VarArrayDimCount(const Variant& v);  // 0 for a non-array
int VarArrayLowBound(const Variant& v, int dim);   // dim counts from 1
int VarArrayHighBound(const Variant& v, int dim);
// Changes the high bound of the last dimension, keeping the elements that remain.
void VarArrayRedim(Variant& v, int highBound);
