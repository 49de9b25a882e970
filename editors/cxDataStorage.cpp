// The value types and their registry.
#include "editors/cxDataStorage.h"

#include "core/DateUtils.h"
#include "core/FMTBcd.h"
#include "core/SqlTimSt.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Variant.h"
#include "editors/cxVariants.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Reads and writes typed values in raw record buffers and carries them between buffer, variant,
// text and stream, with one stateless object per kind of value. The base class does everything by
// way of a variant, and a kind overrides the steps it can do directly on its own bytes. Inline
// kinds keep the value in the buffer; strings, wide strings and variants keep a heap pointer
// there, so their buffer-level methods fetch the pointer and pass it to the pointer-level ones. At
// start-up a static object enters the kinds in a process-wide list, and at exit it removes them.
template <class T> T Get(const void* Buffer) {
  T v;
  std::memcpy(&v, Buffer, sizeof(T));
  return v;
}
// Copies bytes as Get does, since a record buffer gives no promise that a field is aligned for T;
// T must therefore be trivially copyable.
template <class T> void Put(void* Buffer, T Value) { std::memcpy(Buffer, &Value, sizeof(T)); }

// Needs just operator< and gives -1, 0 or 1. When neither value is less the result is 0, which is
// also what a comparison with a NaN gives.
template <class T> int Order(const T& a, const T& b) { return a < b ? -1 : b < a ? 1 : 0; }

template <class T> T* StoredPointer(const void* Buffer) { return Get<T*>(Buffer); }

// The heap object a pointer kind's buffer holds, made when the buffer holds none.
template <class T> T& Allocated(void* Buffer) {
  // The buffer must hold nil or a pointer to a live T, so a new record has to be zeroed before its
  // first use; leftover bytes would be taken for an object.
  T* p = Get<T*>(Buffer);
  if (!p) {
    p = new T();
    // The buffer now owns the object, until Dispose deletes it with the same T.
    Put<T*>(Buffer, p);
  }
  return *p;
}

template <class T> void Dispose(void* Buffer) {
  delete Get<T*>(Buffer);
  // Clearing the pointer makes a second release harmless, because deleting nil does nothing, and
  // lets Allocated make a new object later.
  Put<T*>(Buffer, nullptr);
}

// Nil pointers first, then the values.
template <class T> int ComparePointed(const void* Value1, const void* Value2) {
  // Orders by presence: nil against a value is Order(false, true), which is -1, and two nils give
  // 0.
  if (!Value1 || !Value2) return Order(Value1 != nullptr, Value2 != nullptr);
  return Order(*static_cast<const T*>(Value1), *static_cast<const T*>(Value2));
}

}  // namespace

// ---------------------------------------------------------------- TcxValueType

const TcxValueType* TcxValueType::Instance() {
  // Made on the first call and shared from then on, so the address identifies the kind; the
  // registry tells kinds apart by it.
  static const TcxValueType instance;
  return &instance;
}

// For inline kinds the buffer itself is the value. Kinds that store a pointer override this to
// fetch the pointer first.
int TcxValueType::CompareStored(const void* Buffer1, const void* Buffer2) const { return CompareRaw(Buffer1, Buffer2); }

// Leaves the pointer nil, which StoredText reads as an empty string and StoreText takes as a
// request to allocate.
void TcxValueType::ReleaseText(String*& Text) const {
  delete Text;
  Text = nullptr;
}

void TcxValueType::ValueToVariant(const void*, Variant& V) const { V = Null(); }

// A value that cannot be turned into a variant or into text shows as an empty string; exceptions
// other than EVariantError pass through.
String TcxValueType::DefaultText(const void* Buffer) const {
  Variant v;
  try {
    ValueToVariant(Buffer, v);  // a time stamp that is no date fails here
    return VarToStr(v);
  } catch (const EVariantError&) {
    return String();
  }
}

// Reads back what the base SaveValue wrote. Decimals, time stamps and variants use this pair, so
// for them a change to ValueToVariant also changes what is streamed.
void TcxValueType::LoadValue(void* Buffer, TStream* Stream) const { VariantToValue(Buffer, LoadVariant(Stream)); }

// Allocates a string even for empty text. As SaveText writes nil as an empty string, a nil text
// comes back from a stream as an empty heap string.
void TcxValueType::LoadText(String*& Text, TStream* Stream) const { StoreText(Text, LoadAnsiText(Stream)); }

// An existing string object is reused, so pointers to it stay valid and just its contents change.
void TcxValueType::StoreText(String*& Text, const String& S) const {
  if (!Text) Text = new String;
  *Text = S;
}

void TcxValueType::SaveValue(const void* Buffer, TStream* Stream) const {
  Variant v;
  ValueToVariant(Buffer, v);
  SaveVariant(Stream, v);
}

void TcxValueType::SaveText(const String* Text, TStream* Stream) const { SaveAnsiText(Stream, StoredText(Text)); }

// Works on the class name, so renaming a class changes its caption. "TcxWideStringValueType" loses
// "Tcx", then the 9 characters found at index 10, leaving "WideString"; the base class gives an
// empty caption.
String TcxValueType::TypeCaption() const {
  String name = ClassName();
  if (StartsStr("Tcx", name)) name.erase(0, 3);
  const std::size_t at = name.find("ValueType");
  if (at != String::npos) name.erase(at, 9);
  return name;
}

// Fallback for a kind without a comparison of its own: both values become variants first, so it
// costs two conversions and can raise whatever ValueToVariant raises.
int TcxValueType::CompareRaw(const void* Value1, const void* Value2) const {
  Variant v1, v2;
  ValueToVariant(Value1, v1);
  ValueToVariant(Value2, v2);
  return CompareVariants(v1, v2);
}

// Stands for "no particular type": CoerceVariant then accepts a variant as it is.
// TcxVariantValueType keeps this answer.
Word TcxValueType::VariantType() const { return varVariant; }

bool TcxValueType::CoerceVariant(Variant& V) const {
  // Null is accepted for every kind and stays Null, so a true result does not promise that V has
  // the type VariantType names.
  if (VarIsNull(V) || VariantType() == varVariant) return true;
  try {
    // V is assigned after the conversion has succeeded, so on a false result it still holds the
    // old value.
    V = VarAsType(V, VariantType());
    return true;
  } catch (const EVariantError&) {
    return false;
  }
}

// ---------------------------------------------------------------- strings

const TcxStringValueType* TcxStringValueType::Instance() {
  static const TcxStringValueType instance;
  return &instance;
}

// Fetches the heap pointers from the two buffers. The wide string kind inherits this method, and
// the virtual CompareRaw call then leads to its own comparison.
int TcxStringValueType::CompareStored(const void* Buffer1, const void* Buffer2) const {
  return CompareRaw(Get<const void*>(Buffer1), Get<const void*>(Buffer2));
}

void TcxStringValueType::ReleaseValue(void* Buffer) const { Dispose<String>(Buffer); }

// Buffer holds the address of the string, not the string; PointerValueToVariant is for callers
// that have the string's address already.
void TcxStringValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  PointerValueToVariant(Get<const void*>(Buffer), V);
}

void TcxStringValueType::PointerValueToVariant(const void* Pointer, Variant& V) const {
  V = Pointer ? Variant(*static_cast<const String*>(Pointer)) : Null();
}

// The stream has no mark for nil: SaveValue writes it as empty text, so a Null string is loaded as
// an empty string object.
void TcxStringValueType::LoadValue(void* Buffer, TStream* Stream) const { Allocated<String>(Buffer) = LoadAnsiText(Stream); }

void TcxStringValueType::VariantToValue(void* Buffer, const Variant& V) const {
  if (VarIsNull(V))
    ReleaseValue(Buffer);  // a nil pointer is Null
  else
    Allocated<String>(Buffer) = V.AsString();
}

void TcxStringValueType::SaveValue(const void* Buffer, TStream* Stream) const {
  const String* s = StoredPointer<String>(Buffer);
  SaveAnsiText(Stream, s ? *s : String());
}

// Takes the addresses of String objects, or nil, and not buffers; a caller holding buffers goes
// through CompareStored or DerefBuffer.
int TcxStringValueType::CompareRaw(const void* Value1, const void* Value2) const {
  return ComparePointed<String>(Value1, Value2);
}

Word TcxStringValueType::VariantType() const { return varString; }

// Gives callers one path for all kinds: call DerefBuffer, then CompareRaw or
// PointerValueToVariant. For inline kinds the base version leaves Buffer alone.
void TcxStringValueType::DerefBuffer(const void*& Buffer) const { Buffer = Get<const void*>(Buffer); }

const TcxWideStringValueType* TcxWideStringValueType::Instance() {
  static const TcxWideStringValueType instance;
  return &instance;
}

// Must not be left to the inherited version, which would delete a WideString through a String
// pointer, and that is undefined behaviour.
void TcxWideStringValueType::ReleaseValue(void* Buffer) const { Dispose<WideString>(Buffer); }

void TcxWideStringValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  PointerValueToVariant(Get<const void*>(Buffer), V);
}

void TcxWideStringValueType::PointerValueToVariant(const void* Pointer, Variant& V) const {
  // The variant carries the text as UTF-8 and VariantToValue converts it back to UTF-16, so the
  // two conversions must stay a matching pair.
  V = Pointer ? Variant::FromOleStr(Utf16ToUtf8(*static_cast<const WideString*>(Pointer))) : Null();
}

void TcxWideStringValueType::LoadValue(void* Buffer, TStream* Stream) const {
  Allocated<WideString>(Buffer) = LoadWideText(Stream);
}

void TcxWideStringValueType::VariantToValue(void* Buffer, const Variant& V) const {
  if (VarIsNull(V))
    ReleaseValue(Buffer);
  else
    Allocated<WideString>(Buffer) = Utf8ToUtf16(V.AsString());
}

void TcxWideStringValueType::SaveValue(const void* Buffer, TStream* Stream) const {
  // The UTF-16 goes out as it is: no detour through 8-bit text that would lose characters.
  const WideString* w = StoredPointer<WideString>(Buffer);
  // As with 8-bit strings, nil goes out as empty text and is loaded as an empty object.
  SaveWideText(Stream, w ? *w : WideString());
}

// Both pointers must be to WideString objects or nil; the inherited CompareStored delivers them
// here.
int TcxWideStringValueType::CompareRaw(const void* Value1, const void* Value2) const {
  return ComparePointed<WideString>(Value1, Value2);
}

Word TcxWideStringValueType::VariantType() const { return varOleStr; }

// ---------------------------------------------------------------- integers

const TcxSmallintValueType* TcxSmallintValueType::Instance() {
  static const TcxSmallintValueType instance;
  return &instance;
}
// The cast picks Variant's constructor for short, so that the variant is not built as a plain int.
void TcxSmallintValueType::ValueToVariant(const void* Buffer, Variant& V) const { V = Variant(short(Get<SmallInt>(Buffer))); }
void TcxSmallintValueType::LoadValue(void* Buffer, TStream* Stream) const {
  VariantToValue(Buffer, Variant(short(LoadInt16(Stream))));
}
void TcxSmallintValueType::VariantToValue(void* Buffer, const Variant& V) const {
  // Keeps the low 16 bits without a range check: -1 is masked to 65535 and stored as -1 again,
  // while 40000 is stored as -25536.
  Put<SmallInt>(Buffer, SmallInt(V.AsInteger() & 0xFFFF));
}
void TcxSmallintValueType::SaveValue(const void* Buffer, TStream* Stream) const { SaveInt16(Stream, Get<SmallInt>(Buffer)); }
int TcxSmallintValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Subtracting is fine for 16 bits, as the widest difference is 32767 - (-32768) = 65535. Callers
  // may rely on the sign of the result but not on its size.
  return int(Get<SmallInt>(Value1)) - int(Get<SmallInt>(Value2));
}
Word TcxSmallintValueType::VariantType() const { return varSmallint; }

const TcxIntegerValueType* TcxIntegerValueType::Instance() {
  static const TcxIntegerValueType instance;
  return &instance;
}
void TcxIntegerValueType::ValueToVariant(const void* Buffer, Variant& V) const { V = Variant(int(Get<Integer>(Buffer))); }
void TcxIntegerValueType::LoadValue(void* Buffer, TStream* Stream) const {
  VariantToValue(Buffer, Variant(int(LoadInt32(Stream))));
}
void TcxIntegerValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<Integer>(Buffer, V.AsInteger()); }
void TcxIntegerValueType::SaveValue(const void* Buffer, TStream* Stream) const { SaveInt32(Stream, Get<Integer>(Buffer)); }
int TcxIntegerValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Compared, not subtracted: the difference of two integers can overflow.
  return Order(Get<Integer>(Value1), Get<Integer>(Value2));
}
Word TcxIntegerValueType::VariantType() const { return varInteger; }

const TcxWordValueType* TcxWordValueType::Instance() {
  static const TcxWordValueType instance;
  return &instance;
}
void TcxWordValueType::ValueToVariant(const void* Buffer, Variant& V) const { V = Variant((unsigned short)Get<Word>(Buffer)); }
void TcxWordValueType::LoadValue(void* Buffer, TStream* Stream) const {
  VariantToValue(Buffer, Variant((unsigned short)LoadUInt16(Stream)));
}
// Wraps to 16 bits without a range check: 70000 is stored as 4464 and -1 as 65535.
void TcxWordValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<Word>(Buffer, Word(V.AsInteger() & 0xFFFF)); }
void TcxWordValueType::SaveValue(const void* Buffer, TStream* Stream) const { SaveUInt16(Stream, Get<Word>(Buffer)); }
int TcxWordValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Both sides are widened to int first, so 0 against 65535 gives -65535 instead of wrapping.
  return int(Get<Word>(Value1)) - int(Get<Word>(Value2));
}
Word TcxWordValueType::VariantType() const { return varWord; }

const TcxLargeIntValueType* TcxLargeIntValueType::Instance() {
  static const TcxLargeIntValueType instance;
  return &instance;
}
// The cast to long long names the constructor to use, whichever 64-bit type Int64 is an alias of.
void TcxLargeIntValueType::ValueToVariant(const void* Buffer, Variant& V) const { V = Variant((long long)Get<Int64>(Buffer)); }
void TcxLargeIntValueType::LoadValue(void* Buffer, TStream* Stream) const {
  VariantToValue(Buffer, Variant((long long)LoadInt64(Stream)));
}
void TcxLargeIntValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<Int64>(Buffer, V.AsInt64()); }
void TcxLargeIntValueType::SaveValue(const void* Buffer, TStream* Stream) const { SaveInt64(Stream, Get<Int64>(Buffer)); }
int TcxLargeIntValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // A 64-bit difference could overflow and would not fit the int result, hence Order.
  return Order(Get<Int64>(Value1), Get<Int64>(Value2));
}
Word TcxLargeIntValueType::VariantType() const { return varInt64; }

// ---------------------------------------------------------------- Boolean, float, currency, date

const TcxBooleanValueType* TcxBooleanValueType::Instance() {
  static const TcxBooleanValueType instance;
  return &instance;
}
// A byte other than 0 counts as true, here and in DefaultText and SaveValue.
void TcxBooleanValueType::ValueToVariant(const void* Buffer, Variant& V) const { V = Variant(Get<Byte>(Buffer) != 0); }
String TcxBooleanValueType::DefaultText(const void* Buffer) const { return BoolToStr(Get<Byte>(Buffer) != 0, true); }
void TcxBooleanValueType::LoadValue(void* Buffer, TStream* Stream) const { VariantToValue(Buffer, Variant(LoadBool(Stream))); }
// Stores exactly 1 or 0. CompareRaw subtracts the bytes as they are, so two true values are equal
// just when both hold the same byte.
void TcxBooleanValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<Byte>(Buffer, V.AsBoolean() ? 1 : 0); }
void TcxBooleanValueType::SaveValue(const void* Buffer, TStream* Stream) const { SaveBool(Stream, Get<Byte>(Buffer) != 0); }
int TcxBooleanValueType::CompareRaw(const void* Value1, const void* Value2) const {
  return int(Get<Byte>(Value1)) - int(Get<Byte>(Value2));
}
Word TcxBooleanValueType::VariantType() const { return varBoolean; }

const TcxFloatValueType* TcxFloatValueType::Instance() {
  static const TcxFloatValueType instance;
  return &instance;
}
void TcxFloatValueType::ValueToVariant(const void* Buffer, Variant& V) const { V = Variant(Get<double>(Buffer)); }
void TcxFloatValueType::LoadValue(void* Buffer, TStream* Stream) const {
  // Goes straight to the buffer without a variant. The cast narrows to the buffer's double, so a
  // streamed value of finer precision is rounded.
  Put<double>(Buffer, static_cast<double>(LoadExtended(Stream)));
}
void TcxFloatValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<double>(Buffer, V.AsDouble()); }
void TcxFloatValueType::SaveValue(const void* Buffer, TStream* Stream) const { SaveExtended(Stream, Get<double>(Buffer)); }
int TcxFloatValueType::CompareRaw(const void* Value1, const void* Value2) const {
  return Order(Get<double>(Value1), Get<double>(Value2));
}
Word TcxFloatValueType::VariantType() const { return varDouble; }

const TcxCurrencyValueType* TcxCurrencyValueType::Instance() {
  static const TcxCurrencyValueType instance;
  return &instance;
}
void TcxCurrencyValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  // The buffer holds the currency's raw scaled integer, four decimals as a whole number: 1.25 is
  // kept as 12500. FromRaw takes it as it is, without scaling it again.
  V = Variant(Currency::FromRaw(Get<Int64>(Buffer)));
}
void TcxCurrencyValueType::LoadValue(void* Buffer, TStream* Stream) const {
  VariantToValue(Buffer, Variant(LoadCurrencyValue(Stream)));
}
void TcxCurrencyValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<Int64>(Buffer, V.AsCurrency().Value); }
void TcxCurrencyValueType::SaveValue(const void* Buffer, TStream* Stream) const {
  SaveCurrencyValue(Stream, Currency::FromRaw(Get<Int64>(Buffer)));
}
int TcxCurrencyValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Both raw integers have the same scale, so their order is the order of the amounts and no
  // rounding comes in.
  return Order(Get<Int64>(Value1), Get<Int64>(Value2));
}
Word TcxCurrencyValueType::VariantType() const { return varCurrency; }

const TcxDateTimeValueType* TcxDateTimeValueType::Instance() {
  static const TcxDateTimeValueType instance;
  return &instance;
}
void TcxDateTimeValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  V = Variant::FromDate(Get<double>(Buffer));
}
String TcxDateTimeValueType::DefaultText(const void* Buffer) const {
  try {
    return VarToStr(Variant::FromDate(Get<double>(Buffer)));
  } catch (const EVariantError&) {
    // Where the base class would give an empty text, a date the variant route refuses is formatted
    // straight from its number.
    return DateTimeToStr(Get<double>(Buffer));
  }
}
void TcxDateTimeValueType::LoadValue(void* Buffer, TStream* Stream) const {
  VariantToValue(Buffer, Variant::FromDate(LoadDateTimeValue(Stream)));
}
void TcxDateTimeValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<double>(Buffer, V.AsDateTime()); }
void TcxDateTimeValueType::SaveValue(const void* Buffer, TStream* Stream) const {
  SaveDateTimeValue(Stream, Get<double>(Buffer));
}
int TcxDateTimeValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Dates are plain doubles here, so the exact number is compared, including the fraction that
  // holds the time of day.
  return Order(Get<double>(Value1), Get<double>(Value2));
}
Word TcxDateTimeValueType::VariantType() const { return varDate; }

// ---------------------------------------------------------------- decimals and time stamps

const TcxFMTBcdValueType* TcxFMTBcdValueType::Instance() {
  static const TcxFMTBcdValueType instance;
  return &instance;
}
void TcxFMTBcdValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  V = VarFMTBcdCreate(Get<TBcd>(Buffer));
}
// Formats the decimal itself, not a variant made from it, so the base class's fallback to empty
// text does not apply.
String TcxFMTBcdValueType::DefaultText(const void* Buffer) const {
  return BcdToStrF(Get<TBcd>(Buffer), ffGeneral, 0, 0);
}
// There is no LoadValue or SaveValue for this kind; the base versions stream it through this
// method and ValueToVariant.
void TcxFMTBcdValueType::VariantToValue(void* Buffer, const Variant& V) const { Put<TBcd>(Buffer, VarToBcd(V)); }
int TcxFMTBcdValueType::CompareRaw(const void* Value1, const void* Value2) const {
  return BcdCompare(Get<TBcd>(Value1), Get<TBcd>(Value2));
}
// A call and not a constant, because decimals are a custom variant type whose code is handed out
// at run time.
Word TcxFMTBcdValueType::VariantType() const { return VarFMTBcd(); }

const TcxSQLTimeStampValueType* TcxSQLTimeStampValueType::Instance() {
  static const TcxSQLTimeStampValueType instance;
  return &instance;
}
void TcxSQLTimeStampValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  // Raises an error when the fields do not form a date. DefaultText catches an EVariantError, but
  // SaveValue lets it through to the caller.
  V = VarAsType(VarSQLTimeStampCreate(Get<TSQLTimeStamp>(Buffer)), varDate);
}
void TcxSQLTimeStampValueType::VariantToValue(void* Buffer, const Variant& V) const {
  Put<TSQLTimeStamp>(Buffer, VarToSQLTimeStamp(V));
}
// Works on the stamps without making variants, so stamps that do not convert to a date can still
// be ordered.
int TcxSQLTimeStampValueType::CompareRaw(const void* Value1, const void* Value2) const {
  return CompareSQLTimeStamps(Get<TSQLTimeStamp>(Value1), Get<TSQLTimeStamp>(Value2));
}
// This is the type CoerceVariant converts to; ValueToVariant hands out a varDate instead, so the
// two must not be taken for the same type.
Word TcxSQLTimeStampValueType::VariantType() const { return VarSQLTimeStamp(); }

// ---------------------------------------------------------------- variants and objects

const TcxVariantValueType* TcxVariantValueType::Instance() {
  static const TcxVariantValueType instance;
  return &instance;
}
int TcxVariantValueType::CompareStored(const void* Buffer1, const void* Buffer2) const {
  return CompareRaw(Get<const void*>(Buffer1), Get<const void*>(Buffer2));
}
void TcxVariantValueType::ReleaseValue(void* Buffer) const { Dispose<Variant>(Buffer); }
void TcxVariantValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  PointerValueToVariant(Get<const void*>(Buffer), V);
}
void TcxVariantValueType::PointerValueToVariant(const void* Pointer, Variant& V) const {
  V = Pointer ? *static_cast<const Variant*>(Pointer) : Null();
}
// Unlike the string kinds, a Null is kept as a heap variant holding Null and the pointer does not
// become nil.
void TcxVariantValueType::VariantToValue(void* Buffer, const Variant& V) const { Allocated<Variant>(Buffer) = V; }
int TcxVariantValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Nil sorts before every heap variant, even one holding Null, although both read as Null through
  // ValueToVariant.
  if (!Value1 || !Value2) return Order(Value1 != nullptr, Value2 != nullptr);
  return CompareVariants(*static_cast<const Variant*>(Value1), *static_cast<const Variant*>(Value2));
}
void TcxVariantValueType::DerefBuffer(const void*& Buffer) const { Buffer = Get<const void*>(Buffer); }

const TcxObjectValueType* TcxObjectValueType::Instance() {
  static const TcxObjectValueType instance;
  return &instance;
}
// The buffer owns the object, so other references to it are left dangling after this call.
void TcxObjectValueType::ReleaseValue(void* Buffer) const { Dispose<TObject>(Buffer); }
void TcxObjectValueType::ValueToVariant(const void* Buffer, Variant& V) const {
  V = Variant((long long)reinterpret_cast<std::intptr_t>(Get<TObject*>(Buffer)));
}
void TcxObjectValueType::VariantToValue(void* Buffer, const Variant& V) const {
  // Replaces just the pointer: an object held before is not freed, and ownership of the new one
  // passes to the buffer. The number 0 gives nil.
  Put<TObject*>(Buffer, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(V.AsInt64())));
}
int TcxObjectValueType::CompareRaw(const void* Value1, const void* Value2) const {
  // Orders by address, which shows whether two buffers hold the same object; the order has no
  // meaning beyond the current run.
  return Order(reinterpret_cast<std::uintptr_t>(Get<TObject*>(Value1)), reinterpret_cast<std::uintptr_t>(Get<TObject*>(Value2)));
}
// A pointer needs 64 bits, so the varInteger inherited from the integer kind would be too narrow.
Word TcxObjectValueType::VariantType() const { return varInt64; }

// ---------------------------------------------------------------- registry

void TcxValueTypeClassList::RegisterType(TcxValueTypeClass AValueTypeClass) {
  // Compares instance addresses; a kind already listed keeps its place.
  if (std::find(FItems.begin(), FItems.end(), AValueTypeClass) == FItems.end()) FItems.push_back(AValueTypeClass);
}

void TcxValueTypeClassList::UnregisterType(TcxValueTypeClass AValueTypeClass) {
  // Closes the gap, so the indexes of later kinds move down by one. A kind that is not listed
  // changes nothing.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AValueTypeClass), FItems.end());
}

namespace {

// A local static, so the pointer exists even when a static initialiser in another source file asks
// for the registry first.
std::unique_ptr<TcxValueTypeClassList>& Registry() {
  static std::unique_ptr<TcxValueTypeClassList> registry;
  return registry;
}

// The library's value types, in the order they are registered.
std::vector<TcxValueTypeClass> LibraryValueTypes() {
  return {TcxStringValueType::Instance(),   TcxWideStringValueType::Instance(), TcxSmallintValueType::Instance(),
          TcxIntegerValueType::Instance(),  TcxWordValueType::Instance(),       TcxBooleanValueType::Instance(),
          TcxFloatValueType::Instance(),    TcxCurrencyValueType::Instance(),   TcxDateTimeValueType::Instance(),
          TcxLargeIntValueType::Instance(), TcxFMTBcdValueType::Instance(),     TcxSQLTimeStampValueType::Instance(),
          TcxVariantValueType::Instance(),  TcxObjectValueType::Instance()};
}

// Its constructor creates the value-type instances and the registry pointer if they do not exist
// yet. Statics are destroyed in reverse order of completion, so all of these outlive this object
// and its destructor can still use them.
struct TValueTypesRegistration {
  TValueTypesRegistration() {
    for (TcxValueTypeClass t : LibraryValueTypes()) ValueTypeRegistry().RegisterType(t);
  }
  ~TValueTypesRegistration() {
    const std::vector<TcxValueTypeClass> types = LibraryValueTypes();
    for (auto it = types.rbegin(); it != types.rend(); ++it) ValueTypeRegistry().UnregisterType(*it);
    // Must come last, since ValueTypeRegistry would make a new list if called after it. The list
    // holds plain pointers, so the value types themselves are not deleted.
    Registry().reset();
  }
} gRegistration;

}  // namespace

// Makes the list on first use. The reference is valid until the list is reset at exit, so it
// should not be kept for use in later destructors.
TcxValueTypeClassList& ValueTypeRegistry() {
  if (!Registry()) Registry() = std::make_unique<TcxValueTypeClassList>();
  return *Registry();
}
