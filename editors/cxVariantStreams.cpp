// The fixed-width and tagged value formats.
#include "editors/cxVariantStreams.h"

#include "core/FilerBase.h"
#include "core/Float80.h"
#include "core/SqlTimSt.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/UserTexts.h"
#include "core/Variant.h"
#include "editors/cxClasses.h"

#include <cstring>
#include <vector>

namespace {

// Arrays inside arrays deeper than this are taken for a corrupt stream, not followed until
// the stack runs out.
constexpr int kMaxNesting = 64;

// Declared noreturn, so ReadTagged can end its default case with this call and still need no
// return value.
[[noreturn]] void ReadError() { throw EReadError(TranslateLibraryString(SEditStreamReadError)); }
[[noreturn]] void WriteError() { throw EWriteError(TranslateLibraryString(SEditStreamWriteError)); }

template <class T> void WriteLE(TStream* S, T Value) {
  Byte b[sizeof(T)];
  std::memcpy(b, &Value, sizeof(T));  // the machines are little-endian, as the format
  S->WriteBuffer(b, sizeof(T));
}

template <class T> T ReadLE(TStream* S) {
  T v;
  // The bytes land directly in the value, so T has to be a plain arithmetic type; a class with its
  // own state must not be read this way.
  S->ReadBuffer(&v, sizeof(T));
  return v;
}

// The tags of the tagged format are the component stream's value types.
void WriteTag(TStream* S, TValueType Tag) { WriteLE<Byte>(S, Tag); }

// A tag and the value after it in one write: a value is a few bytes, and each write of a
// stream is a call through it.
template <class T> void WriteTagged(TStream* S, TValueType Tag, T Value) {
  Byte b[1 + sizeof(T)];
  b[0] = Tag;
  std::memcpy(b + 1, &Value, sizeof(T));  // little-endian, as the format
  S->WriteBuffer(b, sizeof b);
}

// A length or count of Units units of Size bytes each that the stream cannot hold is
// corrupt; nothing is allocated for it.
void CheckAvailable(TStream* S, Int64 Units, Int64 Size) {
  // The bytes left are divided rather than Units multiplied, so a huge count cannot overflow. With
  // 7 bytes left and Size 2 the limit is 3: 3 units pass, 4 raise. Lengths are stored signed, so a
  // corrupt negative one is caught here, before a caller casts it to an unsigned size.
  if (Units < 0 || Units > (S->Size() - S->Position()) / Size) ReadError();
}

String ReadBytes(TStream* S, Int64 Count) {
  CheckAvailable(S, Count, 1);
  String s(static_cast<std::size_t>(Count), '\0');
  // A count of 0 is valid and reads nothing more, which leaves the stream right after the length
  // field.
  if (Count) S->ReadBuffer(s.data(), Count);
  return s;
}

void WriteUtf16(TStream* S, const WideString& W) {
  std::vector<Byte> bytes(W.size() * 2);
  for (std::size_t i = 0; i < W.size(); ++i) {
    // Low byte first, so the unit 0x6D41 is stored as 41 6D. The count is not written here:
    // callers put it in front, in characters and not in bytes.
    bytes[2 * i] = Byte(W[i] & 0xFF);
    bytes[2 * i + 1] = Byte(W[i] >> 8);
  }
  if (!bytes.empty()) S->WriteBuffer(bytes.data(), Int64(bytes.size()));
}

WideString ReadUtf16(TStream* S, Int64 Count) {
  // Count is in 16-bit units, so 5 bytes left allow at most 2 of them.
  CheckAvailable(S, Count, 2);
  std::vector<Byte> bytes(static_cast<std::size_t>(Count) * 2);
  if (Count) S->ReadBuffer(bytes.data(), Int64(bytes.size()));
  WideString w(static_cast<std::size_t>(Count), u'\0');
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return w;
}

void WriteTaggedInteger(TStream* S, Integer V) {
  // The narrowest tag that holds the value is chosen: 127 takes 2 bytes in all, 128 takes 3 and
  // 40000 takes 5. The reader builds its variant from that width, so the integer type saved is not
  // kept.
  if (V >= -128 && V <= 127) WriteTagged(S, vaInt8, ShortInt(V));
  else if (V >= -32768 && V <= 32767) WriteTagged(S, vaInt16, SmallInt(V));
  else WriteTagged(S, vaInt32, V);
}

void WriteTaggedString(TStream* S, const String& Text) {
  // The short form has a single length byte: 255 bytes of text still fit it, 256 go to the form
  // with a 4-byte length.
  if (Text.size() <= 255) {
    WriteTagged(S, vaString, Byte(Text.size()));
  } else {
    // The length field is a signed 32-bit integer; a longer text would be stored with a negative
    // or cut length.
    if (Text.size() > 0x7FFFFFFF) WriteError();
    WriteTagged(S, vaLString, Integer(Text.size()));
  }
  if (!Text.empty()) S->WriteBuffer(Text.data(), Int64(Text.size()));
}

Variant ReadTagged(TStream* S, int Depth);

Variant ReadArray(TStream* S, int Depth) {
  // LoadVariant starts at depth 0 and each level adds 1, so 64 levels of lists are read and the
  // 65th raises.
  if (Depth >= kMaxNesting) ReadError();
  // The count is a tagged value itself, and a corrupt stream may hold another list in its place.
  // Passing Depth + 1 keeps that recursion within the limit too.
  const Variant count = ReadTagged(S, Depth + 1);
  const TVarType t = VarType(count);
  if (t != varShortInt && t != varSmallint && t != varInteger) ReadError();
  const Integer n = count.AsInteger();
  CheckAvailable(S, n, 1);  // every element takes at least its tag
  // Only the count is in the stream, so the array starts at 0 whatever its bounds were: one saved
  // as 1..3 comes back as 0..2.
  Variant result = VarArrayCreate({0, n - 1}, varVariant);
  for (Integer i = 0; i < n; ++i) result.PutElement({i}, ReadTagged(S, Depth + 1));
  return result;
}

Variant ReadTagged(TStream* S, int Depth) {
  // One byte picks the case, and the case then consumes exactly the payload the matching branch of
  // SaveVariant wrote. A new tag needs both sides, or whatever follows it in the stream is
  // misread.
  switch (ReadLE<Byte>(S)) {
    case vaNull: return Null();
    case vaList: return ReadArray(S, Depth);
    case vaInt8: return Variant(ReadLE<signed char>(S));
    case vaInt16: return Variant(ReadLE<short>(S));
    case vaInt32: return Variant(int(ReadLE<Integer>(S)));
    case vaExtended: return Variant(static_cast<double>(LoadExtended(S)));
    case vaString: return Variant(ReadBytes(S, ReadLE<Byte>(S)));
    case vaFalse: return Variant(false);
    case vaTrue: return Variant(true);
    case vaLString: return Variant(ReadBytes(S, ReadLE<Integer>(S)));
    case vaNil: return Unassigned();
    case vaSingle: return Variant(ReadLE<float>(S));
    case vaCurrency: return Variant(Currency::FromRaw(ReadLE<Int64>(S)));
    case vaDate: return Variant::FromDate(ReadLE<double>(S));
    case vaWString: return Variant::FromOleStr(Utf16ToUtf8(ReadUtf16(S, ReadLE<Integer>(S))));
    default: ReadError();
  }
}

}  // namespace

// ---------------------------------------------------------------- fixed widths

bool LoadBool(TStream* Stream) { return ReadLE<Byte>(Stream) != 0; }
// Writes exactly 1 or 0, while LoadBool takes every nonzero byte as true.
void SaveBool(TStream* Stream, bool Value) { WriteLE<Byte>(Stream, Value ? 1 : 0); }
SmallInt LoadInt16(TStream* Stream) { return ReadLE<SmallInt>(Stream); }
void SaveInt16(TStream* Stream, SmallInt Value) { WriteLE(Stream, Value); }
Word LoadUInt16(TStream* Stream) { return ReadLE<Word>(Stream); }
void SaveUInt16(TStream* Stream, Word Value) { WriteLE(Stream, Value); }
Integer LoadInt32(TStream* Stream) { return ReadLE<Integer>(Stream); }
void SaveInt32(TStream* Stream, Integer Value) { WriteLE(Stream, Value); }
Int64 LoadInt64(TStream* Stream) { return ReadLE<Int64>(Stream); }
void SaveInt64(TStream* Stream, Int64 Value) { WriteLE(Stream, Value); }

Extended LoadExtended(TStream* Stream) {
  Byte b[10];
  Stream->ReadBuffer(b, 10);
  return BytesToExtended(b);
}

void SaveExtended(TStream* Stream, Extended Value) {
  Byte b[10];
  ExtendedToBytes(Value, b);
  Stream->WriteBuffer(b, 10);
}

Currency LoadCurrencyValue(TStream* Stream) { return Currency::FromRaw(ReadLE<Int64>(Stream)); }
// The scaled integer goes out as it is, with no rounding through a floating-point value: 1.5 is
// stored as 15000.
void SaveCurrencyValue(TStream* Stream, Currency Value) { WriteLE(Stream, Value.Value); }
TDateTime LoadDateTimeValue(TStream* Stream) { return ReadLE<double>(Stream); }
void SaveDateTimeValue(TStream* Stream, TDateTime Value) { WriteLE(Stream, Value); }

String LoadAnsiText(TStream* Stream) { return ReadBytes(Stream, ReadLE<Integer>(Stream)); }

void SaveAnsiText(TStream* Stream, const String& Value) {
  if (Value.size() > 0x7FFFFFFF) WriteError();
  WriteLE<Integer>(Stream, Integer(Value.size()));
  if (!Value.empty()) Stream->WriteBuffer(Value.data(), Int64(Value.size()));
}

WideString LoadWideText(TStream* Stream) { return ReadUtf16(Stream, ReadLE<Integer>(Stream)); }

void SaveWideText(TStream* Stream, const WideString& Value) {
  // At two bytes each, this many characters still make a byte count below 2^31.
  if (Value.size() > 0x3FFFFFFF) WriteError();
  WriteLE<Integer>(Stream, Integer(Value.size()));
  WriteUtf16(Stream, Value);
}

// ---------------------------------------------------------------- tagged variants

void SaveVariant(TStream* Stream, const Variant& Value) {
  // Arrays have to be handled before the switch, because the mask there strips the array flag and
  // would leave only the element type.
  if (VarIsArray(Value)) {
    if (VarArrayDimCount(Value) != 1) WriteError();
    const int low = VarArrayLowBound(Value, 1), high = VarArrayHighBound(Value, 1);
    WriteTag(Stream, vaList);
    // The count includes both bounds: 1..3 gives 3, and an empty array with high one below low
    // gives 0.
    WriteTaggedInteger(Stream, high - low + 1);
    for (int i = low; i <= high; ++i) SaveVariant(Stream, Value.GetElement({i}));
    return;
  }
  if (VarIsSQLTimeStamp(Value)) {
    // A time stamp travels as the date it stands for; one that is no date cannot be written.
    TDateTime date = 0;
    try {
      // Converted before the tag is written, so a failing value adds no half-written entry to the
      // stream.
      date = Value.AsDateTime();
    } catch (const EVariantError&) {
      WriteError();
    }
    WriteTagged(Stream, vaDate, date);
    return;
  }
  switch (VarType(Value) & varTypeMask) {
    case varNull: WriteTag(Stream, vaNull); return;
    case varEmpty: WriteTag(Stream, vaNil); return;
    case varShortInt:
    case varByte:
    case varSmallint:
    // All four types share the signed tags. A varByte of 200 does not fit vaInt8 and is written as
    // vaInt16.
    case varInteger: WriteTaggedInteger(Stream, Value.AsInteger()); return;
    case varDouble: {
      // One tag byte and the 10 bytes of the extended, sent in a single write; ReadTagged narrows
      // the number to double again.
      Byte b[11];
      b[0] = vaExtended;
      ExtendedToBytes(Value.AsDouble(), b + 1);
      Stream->WriteBuffer(b, sizeof b);
      return;
    }
    case varString: WriteTaggedString(Stream, Value.AsString()); return;
    case varBoolean: WriteTag(Stream, Value.AsBoolean() ? vaTrue : vaFalse); return;
    case varSingle: WriteTagged(Stream, vaSingle, float(Value.AsDouble())); return;
    case varCurrency: WriteTagged(Stream, vaCurrency, Value.AsCurrency().Value); return;
    case varDate: WriteTagged(Stream, vaDate, double(Value.AsDateTime())); return;
    case varOleStr: {
      const WideString w = Utf8ToUtf16(Value.AsString());
      // Checked ahead of the tag, so a text that is too long leaves the stream untouched by this
      // value.
      if (w.size() > 0x3FFFFFFF) WriteError();
      WriteTag(Stream, vaWString);
      WriteLE<Integer>(Stream, Integer(w.size()));
      WriteUtf16(Stream, w);
      return;
    }
    default: {
      // Other types travel as their text; one that has none cannot be written.
      String text;
      try {
        text = Value.AsString();
      } catch (const EVariantError&) {
        WriteError();
      }
      WriteTaggedString(Stream, text);
    }
  }
}

Variant LoadVariant(TStream* Stream) { return ReadTagged(Stream, 0); }
