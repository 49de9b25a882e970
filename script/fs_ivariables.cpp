// The plain items of the value family.
#include "script/fs_ivariables.h"
#include "script/fs_itools.h"

#include "core/StrUtils.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// ---------------------------------------------------------------- sets

Variant SetBits(const Variant& Value) {
  if (VarArrayDimCount(Value) != 1) return Value;
  std::uint64_t bits = 0;
  const int low = VarArrayLowBound(Value, 1), high = VarArrayHighBound(Value, 1);
  for (int i = low; i <= high; ++i) {
    Variant e = Value.GetElement({i});
    if (VarIsNull(e)) continue;
    if (i + 2 <= high && VarIsNull(Value.GetElement({i + 1}))) {
      // A range takes every member whose bit lies between its bounds.
      const Int64 from = e.AsInt64(), to = Value.GetElement({i + 2}).AsInt64();
      for (int b = 0; b < 63; ++b)
        if (Int64(1) << b >= from && Int64(1) << b <= to) bits |= std::uint64_t(1) << b;
      i += 2;
    } else {
      bits |= static_cast<std::uint64_t>(e.AsInt64());
    }
  }
  if (bits <= 0x7FFFFFFF) return Variant(static_cast<Integer>(bits));
  return Variant(static_cast<long long>(bits));
}

bool SetBitsContain(const Variant& Bits, const Variant& Member) {
  const auto bits = static_cast<std::uint64_t>(Bits.AsInt64());
  const auto member = static_cast<std::uint64_t>(Member.AsInt64());
  return member != 0 && (bits & member) == member;
}

// ---------------------------------------------------------------- TfsItemList

void TfsItemVector::Reallocate(std::size_t Capacity) {
  auto* data = static_cast<TObject**>(fsTakeBlock(Capacity * sizeof(TObject*)));
  if (FSize) std::memcpy(data, FData, FSize * sizeof(TObject*));
  Release();
  FData = data;
  FCapacity = static_cast<std::uint32_t>(Capacity);
}

void TfsItemVector::erase(TObject** Where) {
  std::memmove(Where, Where + 1, static_cast<std::size_t>(end() - Where - 1) * sizeof(TObject*));
  --FSize;
}

TfsItemList::~TfsItemList() { TfsItemList::FreeItems(); }

void TfsItemList::FreeItems() {
  TfsItemVector items;
  items.swap(FItems);
  // A discarded long program is cold: each child is asked for while the one before it goes.
  const std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n) __builtin_prefetch(items[i + 1]);
    delete items[i];
  }
}

void TfsItemList::Remove(TObject* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it != FItems.end()) FItems.erase(it);
}

// ---------------------------------------------------------------- TfsCustomVariable

namespace {

// AnsiUpperCase, ASCII names (nearly all) without the general case mapping.
String UpperOf(const String& Name) {
  String upper(Name.size(), '\0');
  if (!AsciiUpperInto(Name, upper.data())) upper = AnsiUpperCase(Name);
  return upper;
}

}  // namespace

TfsCustomVariable::TfsCustomVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName)
    // Expression nodes, made by the thousand in a compile, have no name.
    : FNames(AName.empty() ? nullptr : new TNames{0, TfsSharedText(), AName, UpperOf(AName)}), FTypeCode(ATypeCode), FTypeName(ATypeName) {}

const String& TfsCustomVariable::NoText() {
  static const String none;
  return none;
}

TfsCustomVariable::TNames& TfsCustomVariable::Names() {
  if (!FNames) FNames.reset(new TNames);
  return *FNames;
}

void TfsCustomVariable::SetName(const String& Value) {
  if (Value.empty()) {
    if (FNames) {
      FNames->Name.clear();
      FNames->UpperName.clear();
    }
    return;
  }
  TNames& names = Names();
  names.Name = Value;
  names.UpperName = UpperOf(Value);
}

void TfsCustomVariable::SetOwnerTag(TfsOwnerTag Value) {
  // Every item put into a script's list is stamped, most of them with 0.
  if (FNames || Value != 0) Names().OwnerTag = Value;
}

void TfsCustomVariable::SetUnitName(const String& Value) {
  if (FNames || !Value.empty()) Names().UnitName = Value;
}

void TfsCustomVariable::SetRawValue(const Variant& AValue) {
  if (AValue.VType() == varInteger) {
    SetRawInt(AValue.AsInteger());
  } else {
    FSlot->Value = AValue;
    FSlot->IntHeld = false;
  }
}

void TfsCustomVariable::StoreValue(const Variant& AValue) {
  if (FReadOnly) return;
  if (FTypeCode == tcEnum && VarIsArray(AValue)) SetRawValue(SetBits(AValue));
  else SetRawValue(AValue);
}

Variant TfsCustomVariable::FetchValue() {
  const TfsSlot& s = *FSlot;
  return s.IntHeld ? Variant(s.Int) : s.Value;
}

// IntHeld is only ever set through the stores above, so a class that fetches in its own way
// (and stores in its own way, or never) comes here with it clear.
const Variant fsNullValue = Null();

bool TfsCustomVariable::EvaluateInt(Integer&, Variant& V) {
  V = FetchValue();
  return false;
}

bool TfsCustomVariable::FetchTruth(bool& B, Variant& V) {
  Integer i;
  if (FetchInt(i, V)) {
    V = Variant(i);
    return false;
  }
  if (V.VType() != varBoolean) return false;
  B = V.AsBoolean();
  return true;
}

Integer TfsCustomVariable::EvaluateAsInteger() {
  Integer i;
  Variant v;
  return EvaluateInt(i, v) ? i : v.AsInteger();
}



void TfsCustomVariable::AddParam(TfsParamItem* Param) { Add(Param); }

int TfsCustomVariable::RequiredParamCount() const {
  int n = 0;
  for (int i = 0; i < ParamCount(); ++i)
    if (!Params(i)->Optional()) n = i + 1;
  return n;
}

// ---------------------------------------------------------------- variables

namespace {

// A value as the 8-bit string a string variable keeps: an 8-bit string itself, shared.
Variant AsText(const Variant& V) { return V.VType() == varString ? V : Variant(VarToStr(V)); }

}  // namespace

void TfsVariable::InitValue(TfsSlot& S) const { S.Value = FInitialValue; }

void TfsVariable::SetInitialValue(const Variant& Value) {
  FInitialValue = FKeepsText ? AsText(Value) : Value;
  FInitialInt = FInitialValue.VType() == varInteger;
  FInitialIntValue = FInitialInt ? FInitialValue.AsInteger() : 0;
  FInitialNull = FInitialValue.VType() == varNull;
  Reset();
}

TfsStringVariable::TfsStringVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName)
    : TfsVariable(AName, ATypeCode, ATypeName) {
  FKeepsText = true;
  SetInitialValue(Variant(String()));
}

void TfsStringVariable::StoreValue(const Variant& AValue) { FSlot->Value = AsText(AValue); }

bool TfsStringVariable::EvaluateInt(Integer&, Variant& V) {
  V = FSlot->Value;
  return false;
}

// ---------------------------------------------------------------- TfsParamItem

TfsParamItem::TfsParamItem(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName,
                           bool AOptional, bool AVarParam)
    : TfsCustomVariable(AName, ATypeCode, ATypeName), FOptional(AOptional), FVarParam(AVarParam) {}
