// Value types over raw record buffers: comparison, variants, texts, streams and the registry.
#include "editors/cxDataStorage.h"
#include "editors/cxVariants.h"

#include "core/DateUtils.h"
#include "core/FMTBcd.h"
#include "core/SqlTimSt.h"
#include "core/Streams.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A record buffer a value type reads and writes; pointer kinds are released at the end.
struct TBuffer {
  // Pointer kinds start out nil, so the destructor can release a buffer that never received a
  // value, and reading an unset string gives Null.
  explicit TBuffer(TcxValueTypeClass AType) : Type(AType) { std::memset(Bytes, 0, sizeof Bytes); }
  // A copy of a buffer would share the heap pointer and release it a second time, so buffers are
  // used in place.
  ~TBuffer() { Type->ReleaseValue(Bytes); }
  // The delegated constructor has finished when VariantToValue runs, so the destructor still runs
  // if the conversion throws, as the bad decimal text does further down.
  TBuffer(TcxValueTypeClass AType, const Variant& V) : TBuffer(AType) { Type->VariantToValue(Bytes, V); }
  Variant Value() const {
    Variant v;
    Type->ValueToVariant(Bytes, v);
    return v;
  }
  TcxValueTypeClass Type;
  // Must be at least as large as the biggest ValueSize tested; the alignment lets 8-byte values be
  // read in place.
  alignas(8) Byte Bytes[40];
};

TEST(ValueTypes, RegistryHoldsTheFourteenInStartOrderWithCaptions) {
  const char* captions[] = {"String",   "WideString", "Smallint", "Integer",      "Word",    "Boolean", "Float",
                            "Currency", "DateTime",   "LargeInt", "FMTBcd", "SQLTimeStamp", "Variant", "Object"};
  ASSERT_EQ(ValueTypeRegistry().Count(), 14);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(ValueTypeRegistry().Items(i)->TypeCaption(), captions[i]);
  EXPECT_EQ(TcxValueType::Instance()->TypeCaption(), "");
  ValueTypeRegistry().RegisterType(TcxIntegerValueType::Instance());  // once only
  EXPECT_EQ(ValueTypeRegistry().Count(), 14);
  EXPECT_EQ(TcxFMTBcdValueType::Instance()->ValueSize(), int(sizeof(TBcd)));
  EXPECT_EQ(TcxSQLTimeStampValueType::Instance()->ValueSize(), int(sizeof(TSQLTimeStamp)));
  EXPECT_EQ(TcxFMTBcdValueType::Instance()->VariantType(), VarFMTBcd());
  EXPECT_EQ(TcxSQLTimeStampValueType::Instance()->VariantType(), VarSQLTimeStamp());
  // Sizes: pointer kinds hold a pointer, the rest their value.
  EXPECT_EQ(TcxStringValueType::Instance()->ValueSize(), int(sizeof(void*)));
  EXPECT_EQ(TcxObjectValueType::Instance()->ValueSize(), int(sizeof(void*)));
  EXPECT_EQ(TcxSmallintValueType::Instance()->ValueSize(), 2);
  EXPECT_EQ(TcxFloatValueType::Instance()->ValueSize(), 8);
  EXPECT_TRUE(TcxWideStringValueType::Instance()->HoldsText());
  EXPECT_FALSE(TcxVariantValueType::Instance()->HoldsText());
}

TEST(ValueTypes, ComparingStoredValues) {
  const TcxValueType* str = TcxStringValueType::Instance();
  TBuffer none(str), a(str, Variant("a")), b(str, Variant("b"));
  EXPECT_EQ(str->CompareStored(none.Bytes, a.Bytes), -1);
  EXPECT_EQ(str->CompareStored(a.Bytes, none.Bytes), 1);
  EXPECT_EQ(str->CompareStored(none.Bytes, none.Bytes), 0);
  EXPECT_EQ(str->CompareStored(a.Bytes, b.Bytes), -1);
  EXPECT_TRUE(VarIsNull(none.Value()));
  const TcxValueType* integer = TcxIntegerValueType::Instance();
  // A 32-bit difference would fail here: 2147483647 - (-2) is 2147483649, past the largest int, so
  // the sign could flip.
  TBuffer big(integer, Variant(2147483647)), small(integer, Variant(-2));
  EXPECT_GT(integer->CompareStored(big.Bytes, small.Bytes), 0);  // no overflowing difference
  EXPECT_LT(integer->CompareStored(small.Bytes, big.Bytes), 0);
  const TcxValueType* large = TcxLargeIntValueType::Instance();
  TBuffer l1(large, Variant((long long)INT64_MAX)), l2(large, Variant((long long)INT64_MIN));
  EXPECT_EQ(large->CompareStored(l1.Bytes, l2.Bytes), 1);
  const TcxValueType* var = TcxVariantValueType::Instance();
  TBuffer vn(var), v1(var, Variant(1)), v2(var, Variant("x"));
  EXPECT_EQ(var->CompareStored(vn.Bytes, v1.Bytes), -1);
  // Which of the mixed kinds comes first is left open; the test asks only that swapping the
  // operands swaps the sign, which sorting relies on.
  EXPECT_EQ(var->CompareStored(v1.Bytes, v2.Bytes), -var->CompareStored(v2.Bytes, v1.Bytes));
  const TcxValueType* word = TcxWordValueType::Instance();
  // 65535 has the same 16 bits as a signed -1 and would sort below 1 if read as signed.
  TBuffer w1(word, Variant(65535)), w2(word, Variant(1));
  EXPECT_GT(word->CompareStored(w1.Bytes, w2.Bytes), 0);
  EXPECT_EQ(VarType(w1.Value()), varWord);
  // Deref and pointer access give the heap value itself.
  const void* p = a.Bytes;
  // The buffer of a string type holds a pointer; this replaces p, the address of the buffer, with
  // the pointer held in it, which PointerValueToVariant expects.
  str->DerefBuffer(p);
  Variant pv;
  str->PointerValueToVariant(p, pv);
  EXPECT_EQ(pv.AsString(), "a");
}

TEST(ValueTypes, CoercingAndTexts) {
  const TcxValueType* integer = TcxIntegerValueType::Instance();
  Variant v("12");
  EXPECT_TRUE(integer->CoerceVariant(v));
  EXPECT_EQ(VarType(v), varInteger);
  EXPECT_EQ(v.AsInteger(), 12);
  Variant x("x");
  EXPECT_FALSE(integer->CoerceVariant(x));
  Variant n = Null();
  // Null counts as success, while a text that is no number fails.
  EXPECT_TRUE(integer->CoerceVariant(n));
  Variant any("y");
  EXPECT_TRUE(TcxVariantValueType::Instance()->CoerceVariant(any));
  EXPECT_EQ(VarType(any), varString);

  TBuffer yes(TcxBooleanValueType::Instance(), Variant(true));
  EXPECT_EQ(TcxBooleanValueType::Instance()->DefaultText(yes.Bytes), "True");
  TBuffer num(integer, Variant(-7));
  EXPECT_EQ(integer->DefaultText(num.Bytes), "-7");
  TBuffer none(TcxStringValueType::Instance());
  EXPECT_EQ(TcxStringValueType::Instance()->DefaultText(none.Bytes), "");

  // The slot owns its text: storing and loading fill it, ReleaseText frees it and sets it back to
  // null.
  String* text = nullptr;
  integer->StoreText(text, "七");
  EXPECT_EQ(integer->StoredText(text), "七");
  TBytesStream s;
  integer->SaveText(text, &s);
  // A null text is written as an empty one, so the second load below gives an empty string, not
  // null.
  integer->SaveText(nullptr, &s);
  integer->ReleaseText(text);
  EXPECT_EQ(text, nullptr);
  s.SetPosition(0);
  integer->LoadText(text, &s);
  EXPECT_EQ(*text, "七");
  integer->LoadText(text, &s);
  EXPECT_EQ(*text, "");
  integer->ReleaseText(text);
}

TEST(ValueTypes, StreamsInTheTypesOwnFormat) {
  // Numbers are stored low byte first: 70000 is 0x11170, hence 70 11 01 00. String lengths take
  // four bytes and count units of the type's own encoding: 3 UTF-8 bytes for one character, but 3
  // UTF-16 units for two, since the second needs a surrogate pair. Currency is scaled by 10000, so
  // raw 15000 is 1.5. The 10-byte float 1.0 is a mantissa with only its top bit set, then the
  // exponent 0x3FFF.
  const struct {
    TcxValueTypeClass Type;
    Variant Value;
    TBytes Bytes;
  } cases[] = {
      {TcxStringValueType::Instance(), Variant("合"), {3, 0, 0, 0, 0xE5, 0x90, 0x88}},
      {TcxWideStringValueType::Instance(), Variant("合𠀀"), {3, 0, 0, 0, 0x08, 0x54, 0x40, 0xD8, 0x00, 0xDC}},
      {TcxSmallintValueType::Instance(), Variant(-2), {0xFE, 0xFF}},
      {TcxIntegerValueType::Instance(), Variant(70000), {0x70, 0x11, 0x01, 0x00}},
      {TcxWordValueType::Instance(), Variant(65534), {0xFE, 0xFF}},
      {TcxBooleanValueType::Instance(), Variant(true), {1}},
      {TcxFloatValueType::Instance(), Variant(1.0), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {TcxCurrencyValueType::Instance(), Variant(Currency::FromRaw(15000)), {0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
      {TcxDateTimeValueType::Instance(), Variant::FromDate(1.5), {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {TcxLargeIntValueType::Instance(), Variant((long long)258), {2, 1, 0, 0, 0, 0, 0, 0}},
      // A decimal travels as its text, a time stamp as the date it stands for.
      {TcxFMTBcdValueType::Instance(), VarFMTBcdCreate(StrToBcd("12.50")), {6, 4, '1', '2', '.', '5'}},
      {TcxSQLTimeStampValueType::Instance(), Variant::FromDate(1.5), {17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {TcxVariantValueType::Instance(), Variant(100), {0x02, 0x64}},
  };
  for (const auto& c : cases) {
    TBuffer in(c.Type, c.Value);
    TBytesStream s;
    c.Type->SaveValue(in.Bytes, &s);
    EXPECT_EQ(s.Bytes(), c.Bytes) << c.Type->TypeCaption();
    s.SetPosition(0);
    TBuffer out(c.Type);
    c.Type->LoadValue(out.Bytes, &s);
    EXPECT_EQ(c.Type->CompareStored(in.Bytes, out.Bytes), 0) << c.Type->TypeCaption();
    // A load that left bytes behind would misplace whatever is read next from the same stream.
    EXPECT_EQ(s.Position(), s.Size()) << c.Type->TypeCaption();
  }
  // A float keeps its double exactly through the 10-byte form.
  for (double d : {0.1, 1e308, 4.9e-324}) {
    TBuffer in(TcxFloatValueType::Instance(), Variant(d)), out(TcxFloatValueType::Instance());
    TBytesStream s;
    in.Type->SaveValue(in.Bytes, &s);
    s.SetPosition(0);
    out.Type->LoadValue(out.Bytes, &s);
    // Compared without tolerance, since 64 mantissa bits and a 15-bit exponent hold every double,
    // the smallest subnormal included.
    EXPECT_EQ(out.Value().AsDouble(), d);
  }
  // An object writes and reads nothing; a nil string writes an empty text.
  auto* object = new TObject;
  // The object is passed as its address, and from here the buffer owns it.
  TBuffer obj(TcxObjectValueType::Instance(), Variant((long long)reinterpret_cast<std::intptr_t>(object)));
  TBytesStream s;
  obj.Type->SaveValue(obj.Bytes, &s);
  EXPECT_EQ(s.Size(), 0);
  TBuffer none(TcxStringValueType::Instance());
  none.Type->SaveValue(none.Bytes, &s);
  // The stream was still empty after the object, so these four bytes are the nil string's length
  // of 0 alone.
  EXPECT_EQ(s.Bytes(), (TBytes{0, 0, 0, 0}));
  EXPECT_EQ(obj.Value().AsInt64(), reinterpret_cast<std::intptr_t>(object));  // freed with the buffer
}

TEST(ValueTypes, DecimalsAndTimeStampsAsTheOtherTypes) {
  const TcxValueType* bcd = TcxFMTBcdValueType::Instance();
  // 1.50 and 1.5 compare equal by value, and the default text drops the trailing zero.
  TBuffer a(bcd, Variant("1.50")), b(bcd, VarFMTBcdCreate(StrToBcd("1.5"))), c(bcd, Variant(-1));
  // 29 digits, far more than a double holds, so a detour through floating point would show in the
  // text.
  TBuffer exact(bcd, Variant("1234567890123456789.0123456789"));
  EXPECT_EQ(bcd->CompareStored(a.Bytes, b.Bytes), 0);
  EXPECT_LT(bcd->CompareStored(c.Bytes, a.Bytes), 0);
  EXPECT_GT(bcd->CompareStored(a.Bytes, c.Bytes), 0);
  EXPECT_EQ(bcd->DefaultText(exact.Bytes), "1234567890123456789.0123456789");
  EXPECT_EQ(bcd->DefaultText(a.Bytes), "1.5");
  EXPECT_TRUE(VarIsFMTBcd(a.Value()));
  EXPECT_TRUE(IsNumericVariant(a.Value()));
  EXPECT_EQ(CompareVariants(a.Value(), Variant(2)), -1);
  Variant text("0.125");
  EXPECT_TRUE(bcd->CoerceVariant(text));
  EXPECT_TRUE(VarIsFMTBcd(text));
  Variant word("twelve");
  EXPECT_FALSE(bcd->CoerceVariant(word));
  EXPECT_THROW(TBuffer(bcd, Variant("twelve")), EVariantError);

  const TcxValueType* stamp = TcxSQLTimeStampValueType::Instance();
  TDateTime when = EncodeDateTime(2024, 2, 29, 13, 5, 9, 0);
  TBuffer s1(stamp, Variant::FromDate(when)), s2(stamp, Variant("2024-03-01"));
  EXPECT_LT(stamp->CompareStored(s1.Bytes, s2.Bytes), 0);
  EXPECT_EQ(VarType(s1.Value()), varDate);
  // The date is rebuilt from the stored fields, so its last bits may differ.
  EXPECT_DOUBLE_EQ(s1.Value().AsDateTime(), when);
  EXPECT_EQ(stamp->DefaultText(s1.Bytes), "2024-02-29 13:05:09");
  EXPECT_TRUE(IsDateVariant(VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(when))));
  // A stamp that is no date still compares by its fields and shows no text.
  TBuffer invalid(stamp);
  TSQLTimeStamp bad{2024, 13, 1, 0, 0, 0, 0};
  // The bytes are written directly, as a variant holding a date could not give month 13. The
  // comparison goes by fields: the years match, and 13 is greater than 2.
  std::memcpy(invalid.Bytes, &bad, sizeof bad);
  EXPECT_GT(stamp->CompareStored(invalid.Bytes, s1.Bytes), 0);
  EXPECT_EQ(stamp->DefaultText(invalid.Bytes), "");
  TBytesStream out;
  // Streaming needs the date the stamp stands for, and month 13 has none.
  EXPECT_THROW(SaveVariant(&out, VarSQLTimeStampCreate(bad)), EWriteError);
  Variant day("2020-01-02");
  EXPECT_TRUE(stamp->CoerceVariant(day));
  EXPECT_TRUE(VarIsSQLTimeStamp(day));
  // A time stamp held by the variant type streams as a date too.
  TBuffer held(TcxVariantValueType::Instance(), VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(1.5)));
  TBytesStream bytes;
  held.Type->SaveValue(held.Bytes, &bytes);
  // The same nine bytes that the time stamp type itself writes for 1.5.
  EXPECT_EQ(bytes.Bytes(), (TBytes{17, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

}  // namespace
