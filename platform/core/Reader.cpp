// TReader: values, properties, references and component records of the binary stream.
#include "core/Reader.h"

#include "core/Filer.h"
#include "core/Filer_p.h"
#include "core/Scope.h"
#include "core/PiecesStream.h"
#include "core/StrUtils.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using namespace filer_impl;

// Turns a binary component stream into live objects. The primitives check each value's type byte
// before decoding it. ReadProperty matches a stored name to a published, dotted or defined
// property, and ReadComponent with ReadData recurses through the component tree. Component
// references are queued as they are met and set by FixupReferences once the tree stands, after
// which CallLoaded finishes the components. RunRead wraps this order and undoes the work on
// failure. FPath, FPropPrefix, FPropName and FContextPos are kept current throughout, because
// error messages are built from them.
int TTextSourceMap::LineAt(Int64 Offset) const {
  auto it = std::upper_bound(Lines.begin(), Lines.end(), Offset,
                             [](Int64 off, const std::pair<Int64, int>& e) { return off < e.first; });
  if (it == Lines.begin()) return Lines.empty() ? 0 : Lines.front().second;
  return std::prev(it)->second;
}

TReader::~TReader() = default;

String TReader::PathText() const {
  String r;
  for (const String& n : FPath) {
    if (!r.empty()) r += '.';
    r += n;
  }
  return r;
}

String TReader::Describe(const String& Reason, const String& Context, Int64 Offset) const {
  String msg = Context.empty() ? Reason : Format(SReadingContext, {Context, Reason});
  String source = FSourceMap && !FSourceMap->SourceName.empty() ? FSourceMap->SourceName : FSourceName;
  int line = FSourceMap ? FSourceMap->LineAt(Offset) : 0;
  if (line > 0) msg = source.empty() ? Format(SAtLine, {msg, line}) : Format(SAtSourceLine, {msg, source, line});
  else if (!source.empty()) msg = Format(SInSource, {msg, source});
  return msg;
}

String TReader::Describe(const String& Reason) const {
  String ctx = PathText();
  if (!FPropName.empty()) ctx += (ctx.empty() ? "" : ".") + FPropName;
  return Describe(Reason, ctx, FContextPos);
}

void TReader::Raise(const String& Reason) { throw EReadErrorAt(Describe(Reason)); }

void TReader::RaiseClassNotFound(const String& Reason) { throw EClassNotFoundAt(Describe(Reason)); }

// Handled starts out false, so with no OnError assigned, or one that leaves the flag alone, the
// caller throws.
bool TReader::Recover(const String& Message) {
  bool handled = false;
  if (OnError) OnError(this, Message, handled);
  return handled;
}

// Returns normally when the error was handled, so callers must return right after it and not go on
// to set the property. ValueConsumed must be exact: with false the stream has to stand on the
// value's type byte, since SkipValue starts there, and with true it must already be past the whole
// value. A wrong flag would make the next property name be read from the middle of a value.
void TReader::PropertyError(const String& Reason, bool ValueConsumed) {
  String msg = Describe(Reason);
  if (!Recover(msg)) throw EReadErrorAt(msg);
  if (!ValueConsumed) SkipValue();
}

// Expects exactly the type byte to have been consumed, because it steps back a single byte.
// Callers that merely peeked must call ReadValue first, as the default branches of ReadFloat and
// ReadVariant do.
void TReader::WrongValue(const char* Expected, TValueType Found) {
  FStream->Seek(-1, soCurrent);  // leave the value unread
  Raise(Format(SValueKindExpected, {String(Expected), String(KindText(Found))}));
}

// ---------------------------------------------------------------- primitives

void TReader::Read(void* Buffer, Int64 Count) {
  if (Count > 0 && FStream->Read(Buffer, Count) != Count) Raise(SReadError);
}

// vaUTF8String is the highest type accepted; checking here keeps the switches over TValueType from
// seeing a byte above it.
TValueType TReader::CheckedType(Byte b) {
  if (b > vaUTF8String) Raise(Format(SUnknownValueType, {int(b)}));
  return static_cast<TValueType>(b);
}

TValueType TReader::ReadValue() {
  Byte b;
  Read(&b, 1);
  return CheckedType(b);
}

TValueType TReader::NextValue() {
  Byte b;
  Read(&b, 1);
  FStream->Seek(-1, soCurrent);
  return CheckedType(b);
}

void TReader::CheckValue(TValueType Value) {
  TValueType t = ReadValue();
  if (t != Value) WrongValue(KindText(Value), t);
}

// A raw look at the next byte: component lists continue with a prefix or a name length,
// not a value type.
bool TReader::EndOfList() {
  Byte b;
  Read(&b, 1);
  FStream->Seek(-1, soCurrent);
  return b == 0;
}

void TReader::ReadListBegin() {
  TValueType t = ReadValue();
  if (t != vaList) WrongValue(SKindList, t);
}

void TReader::ReadListEnd() {
  TValueType t = ReadValue();
  if (t != vaNull) WrongValue(SKindListEnd, t);
}

// Checks the count against the bytes left before seeking, since a seek reads nothing that could
// come up short. Comparing with the remainder instead of adding to the position also avoids
// overflow with a huge count.
void TReader::SkipBytes(Int64 Count) {
  Int64 pos = FStream->Position();
  if (Count < 0 || Count > FStream->Size() - pos) Raise(SReadError);
  FStream->Seek(pos + Count, soBeginning);
}

// Size may be at most 8, the length of the local buffer. The result is unsigned, so signed callers
// cast it to the stored width first.
std::uint64_t TReader::ReadLE(int Size) {
  Byte b[8];
  Read(b, Size);
  return GetLE(b, Size);
}

Int64 TReader::ReadUInt32Length() {
  auto n = static_cast<Int64>(ReadLE(4));
  // A length past the end of the data is damage, not a reason to allocate gigabytes.
  if (n > FStream->Size() - FStream->Position()) Raise(SReadError);
  return n;
}

String TReader::ReadRaw(Int64 Count) {
  String s(static_cast<std::size_t>(Count), '\0');
  Read(s.data(), Count);
  return s;
}

// Pure ASCII is the same in GBK and UTF-8, so it is returned as it is, without conversion.
String TReader::Decode8(const String& Bytes) const {
  if (IsAscii(Bytes)) return Bytes;
  return FGbkStrings ? Gb18030ToText(Bytes) : TextFromBytes(Bytes);
}

String TReader::ReadStr() {
  Byte n;
  Read(&n, 1);
  return ReadRaw(n);
}

// The cast to the stored width carries the sign: a vaInt8 byte FF becomes -1, where widening it
// directly would give 255.
Int64 TReader::ReadInt64() {
  TValueType t = ReadValue();
  switch (t) {
    case vaInt8: return static_cast<std::int8_t>(ReadLE(1));
    case vaInt16: return static_cast<std::int16_t>(ReadLE(2));
    case vaInt32: return static_cast<std::int32_t>(ReadLE(4));
    case vaInt64: return static_cast<Int64>(ReadLE(8));
    default: WrongValue(SKindInteger, t);
  }
}

int TReader::ReadInteger() {
  Int64 v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) Raise(Format(SIntegerValueRange, {std::to_string(v)}));
  return static_cast<int>(v);
}

// Peeks first, so that the typed readers can consume their own type byte. ReadSingle, ReadCurrency
// and ReadDate fall back to this method for other types, but each handles its own type itself, so
// the calls can't loop.
Extended TReader::ReadFloat() {
  TValueType t = NextValue();
  if (IsIntType(t)) return static_cast<Extended>(ReadInt64());
  switch (t) {
    case vaExtended: {
      ReadValue();
      Byte b[10];
      Read(b, 10);
      return BytesToExtended(b);
    }
    case vaSingle: return ReadSingle();
    case vaCurrency: return ReadCurrency().ToExtended();
    case vaDate: return ReadDate();
    // The type was only peeked at; it is consumed here so that the step back in WrongValue lands
    // on it again.
    default: ReadValue(); WrongValue(SKindNumber, t);
  }
}

float TReader::ReadSingle() {
  TValueType t = NextValue();
  if (t != vaSingle) return static_cast<float>(ReadFloat());
  ReadValue();
  auto bits = static_cast<std::uint32_t>(ReadLE(4));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Integers are converted directly and don't pass through a floating-point value. A stored
// vaCurrency is taken as its raw 64-bit integer, with no rounding.
Currency TReader::ReadCurrency() {
  TValueType t = NextValue();
  if (t != vaCurrency) {
    if (IsIntType(t)) return Currency(ReadInt64());
    return Currency::FromExtended(ReadFloat());
  }
  ReadValue();
  return Currency::FromRaw(static_cast<Int64>(ReadLE(8)));
}

TDateTime TReader::ReadDate() {
  TValueType t = NextValue();
  if (t != vaDate) return static_cast<TDateTime>(ReadFloat());
  ReadValue();
  std::uint64_t bits = ReadLE(8);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

String TReader::ReadString() {
  TValueType t = ReadValue();
  switch (t) {
    case vaString: {
      Byte n;
      Read(&n, 1);
      return Decode8(ReadRaw(n));
    }
    case vaLString: return Decode8(ReadRaw(ReadUInt32Length()));
    case vaUTF8String: return TextFromBytes(ReadRaw(ReadUInt32Length()));
    case vaWString: {
      auto count = static_cast<Int64>(ReadLE(4));
      // The length counts 16-bit units, not bytes, so it is doubled before the check. It came from
      // 32 bits and is held in 64, so doubling can't overflow.
      if (count * 2 > FStream->Size() - FStream->Position()) Raise(SReadError);
      String raw = ReadRaw(count * 2);
      WideString w(static_cast<std::size_t>(count), u'\0');
      // Units are put together from low byte and high byte, whatever the byte order of the
      // machine: 41 00 gives U+0041.
      for (Int64 i = 0; i < count; ++i)
        w[i] = static_cast<WideChar>(Byte(raw[2 * i]) | (Byte(raw[2 * i + 1]) << 8));
      return Utf16ToUtf8(w);
    }
    default: WrongValue(SKindString, t);
  }
}

WideString TReader::ReadWideString() { return Utf8ToUtf16(ReadString()); }

// The type bytes for False, True, nil and Null stand for the words themselves and have no payload,
// so just vaIdent reads further bytes.
String TReader::ReadIdent() {
  TValueType t = ReadValue();
  switch (t) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: WrongValue(SKindIdent, t);
  }
}

bool TReader::ReadBoolean() {
  TValueType t = ReadValue();
  if (t == vaTrue) return true;
  if (t == vaFalse) return false;
  WrongValue(SKindBoolean, t);
}

// The size is that of the UTF-8 text, so a character outside ASCII takes two or more bytes and is
// refused here. ReadWideChar counts UTF-16 units instead and refuses characters that need a
// surrogate pair.
char TReader::ReadChar() {
  String s = ReadString();
  if (s.size() != 1) Raise(Format(SInvalidCharValue, {s}));
  return s[0];
}

WideChar TReader::ReadWideChar() {
  String s = ReadString();
  WideString w = Utf8ToUtf16(s);
  if (w.size() != 1) Raise(Format(SInvalidCharValue, {s}));
  return w[0];
}

TBytes TReader::ReadBinary() {
  CheckValue(vaBinary);
  Int64 n = ReadUInt32Length();
  TBytes b(static_cast<std::size_t>(n));
  Read(b.data(), n);
  return b;
}

// Integers become a 32-bit variant when they fit, whatever width was stored: 7 held as vaInt64
// gives an int, while 5000000000 stays 64-bit. A list becomes a variant array by recursion, with
// its depth limited by FNesting so that damaged data can't exhaust the stack.
Variant TReader::ReadVariant() {
  TValueType t = NextValue();
  if (IsIntType(t)) {
    Int64 v = ReadInt64();
    return v >= INT32_MIN && v <= INT32_MAX ? Variant(static_cast<int>(v)) : Variant(v);
  }
  if (IsStringType(t)) {
    String s = ReadString();
    return t == vaWString ? Variant::FromOleStr(s) : Variant(s);
  }
  switch (t) {
    case vaNil: ReadValue(); return Variant();
    case vaNull: ReadValue(); return Null();
    case vaFalse: case vaTrue: return Variant(ReadBoolean());
    case vaExtended: return Variant(static_cast<double>(ReadFloat()));
    case vaSingle: return Variant(ReadSingle());
    case vaCurrency: return Variant(ReadCurrency());
    case vaDate: return Variant::FromDate(ReadDate());
    case vaList: {
      TNestingGuard guard(FNesting);
      if (FNesting > kMaxNesting) Raise(SValuesNested);
      ReadValue();
      std::vector<Variant> items;
      while (!EndOfList()) items.push_back(ReadVariant());
      ReadListEnd();
      return VarArrayOf(items);
    }
    default: ReadValue(); WrongValue(SKindVariant, t);
  }
}

// Moves past one whole value without building it, and must consume exactly the bytes the matching
// reader would. A value type added to the stream needs a case here too, or error recovery loses
// its place. Lists and collections recurse, so the nesting limit applies here as well.
void TReader::SkipValue() {
  TNestingGuard guard(FNesting);
  if (FNesting > kMaxNesting) Raise(SValuesNested);
  TValueType t = ReadValue();
  Byte b[4];
  switch (t) {
    case vaNull: case vaFalse: case vaTrue: case vaNil: return;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    case vaInt8: SkipBytes(1); return;
    case vaInt16: SkipBytes(2); return;
    case vaInt32: case vaSingle: SkipBytes(4); return;
    case vaInt64: case vaCurrency: case vaDate: SkipBytes(8); return;
    case vaExtended: SkipBytes(10); return;
    case vaString: case vaIdent: Read(b, 1); SkipBytes(b[0]); return;
    case vaBinary: case vaLString: case vaUTF8String: SkipBytes(ReadUInt32Length()); return;
    case vaWString: SkipBytes(2 * static_cast<Int64>(ReadLE(4))); return;
    case vaSet:
      // A set is a run of length-prefixed names closed by an empty one. The zero length byte is
      // therefore the end marker, and no separate list end follows.
      for (;;) {
        Read(b, 1);
        if (b[0] == 0) return;
        SkipBytes(b[0]);
      }
    case vaCollection:
      while (!EndOfList()) {
        // An item may start with an integer giving its order; a list begin, the item's properties
        // and an end marker follow it.
        if (IsIntType(NextValue())) SkipValue();
        ReadListBegin();
        SkipProperties();
      }
      ReadListEnd();
      return;
  }
}

void TReader::SkipProperties() {
  while (!EndOfList()) {
    ReadStr();
    SkipValue();
  }
  ReadListEnd();
}

// Starts at the properties: the prefix, class name and name of this component must have been read
// already. For each child it reads those three itself before recursing.
void TReader::SkipComponentBody() {
  TNestingGuard guard(FNesting);
  if (FNesting > kMaxNesting) Raise(SComponentsNested);
  SkipProperties();
  while (!EndOfList()) {
    TFilerFlags flags;
    int pos;
    ReadPrefix(flags, pos);
    ReadStr();
    ReadStr();
    SkipComponentBody();
  }
  ReadListEnd();
}

void TReader::ReadSignature() {
  char sig[4] = {};
  if (FStream->Read(sig, 4) != 4 || std::memcmp(sig, "TPF0", 4) != 0) Raise(SInvalidStreamFormat);
}

// A prefix is optional and is recognised by a high nibble of F. Any other byte is the length of
// the class name and is put back. For example, F2 gives flag bits 2, while 07 starts a seven-byte
// class name and leaves the flags empty and ChildPos 0.
void TReader::ReadPrefix(TFilerFlags& Flags, int& ChildPos) {
  Flags = TFilerFlags();
  ChildPos = 0;
  Byte b;
  Read(&b, 1);
  if ((b & 0xF0) != 0xF0) {
    FStream->Seek(-1, soCurrent);
    return;
  }
  Flags = TFilerFlags::FromBits(b & 0x07);
  if (Flags.Contains(ffChildPos)) ChildPos = ReadInteger();
}

// ---------------------------------------------------------------- defined properties

void TReader::DefineProperty(const String& Name, const std::function<void(TReader*)>& ReadData,
                             const std::function<void(TWriter*)>&, bool) {
  // ReadProperty arms FDefinedFound and FDefinedName, then calls DefineProperties, which offers
  // its definitions one by one. The one whose name matches, ignoring case, reads the data.
  // Clearing the pointer makes the definitions offered after it do nothing.
  if (!FDefinedFound || !ReadData || !SameText(Name, FDefinedName)) return;
  *FDefinedFound = true;
  FDefinedFound = nullptr;  // the data may hold properties of its own
  FDefinedName.clear();
  ReadData(this);
}

void TReader::DefineBinaryProperty(const String& Name, const std::function<void(TStream*)>& ReadData,
                                   const std::function<void(TStream*)>&, bool) {
  // The same matching as in DefineProperty. The property counts as found even when its value turns
  // out not to be binary, so ReadProperty doesn't report it a second time as missing.
  if (!FDefinedFound || !ReadData || !SameText(Name, FDefinedName)) return;
  *FDefinedFound = true;
  FDefinedFound = nullptr;
  FDefinedName.clear();
  TValueType t = NextValue();
  if (t != vaBinary) {
    PropertyError(Format(SValueKindExpected, {String(SKindBinary), String(KindText(t))}), false);
    return;
  }
  // The data as pieces of the blocks the stream holds it in, or read once into a block of its
  // own: a picture takes its bytes from there as they are.
  CheckValue(vaBinary);
  const Int64 n = ReadUInt32Length();
  TBytePieces pieces;
  if (!FStream->ReadPieces(n, pieces)) {
    auto bytes = std::make_shared<TBytes>(static_cast<std::size_t>(n));
    Read(bytes->data(), n);
    pieces = TBytePieces(std::move(bytes));
  }
  // ReadData gets a stream over just these bytes. The reader's own position is already past the
  // value, however much of it the callback reads.
  TPiecesStream data(std::move(pieces));
  ReadData(&data);
}

// ---------------------------------------------------------------- properties

void TReader::ReadProperty(TPersistent* Instance) {
  FContextPos = Position();
  String name = ReadStr();
  FPropName = FPropPrefix + name;

  // Font.Name: each part but the last names an owned sub-object.
  TPersistent* target = Instance;
  std::size_t start = 0;
  // For Font.Name the first pass finds the dot at 4 and looks up Font, then start becomes 5 and
  // the rest, Name, is the property to set. References are not followed, as the object they point
  // to is not owned and may not be set yet.
  for (std::size_t dot; (dot = name.find('.', start)) != String::npos; start = dot + 1) {
    const TPropInfo* p = target->ClassType()->FindProperty(name.substr(start, dot - start));
    TObject* sub = p && p->Kind == tkClass && !p->IsReference() ? p->Access->GetObj(target) : nullptr;
    auto* next = dynamic_cast<TPersistent*>(sub);
    if (!next) {
      PropertyError(Format(SPropertyMissing, {name.substr(0, dot)}), false);
      return;
    }
    target = next;
  }
  String last = name.substr(start);
  if (const TPropInfo* p = target->ClassType()->FindProperty(last)) {
    ReadPropValue(target, p);
    return;
  }
  // Old layouts carry the design-time screen metrics; the layer always works at 96 DPI.
  if (start == 0 && (SameText(last, "PixelsPerInch") || SameText(last, "TextHeight"))) {
    SkipValue();
    return;
  }
  bool found = false;
  FDefinedName = last;
  FDefinedFound = &found;
  try {
    target->DefineProperties(this);
  } catch (const TFilerMark&) {
    FDefinedFound = nullptr;
    throw;
  } catch (const Exception& e) {
    FDefinedFound = nullptr;
    // Raised without asking OnError: the definition may have read part of its data, so there is no
    // known place to go on from.
    Raise(e.Message());
  }
  FDefinedFound = nullptr;
  FDefinedName.clear();
  if (!found) PropertyError(Format(SPropertyMissing, {last}), false);
}

// The value is peeked at first. A wrong type is reported with the value still unread, so recovery
// skips it. Once it has been read, errors are reported as consumed. Both flags must match what
// each branch has done so far.
void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* Prop) {
  TValueType t = NextValue();
  auto wrong = [&](const char* expected) {
    PropertyError(Format(SValueKindExpected, {String(expected), String(KindText(t))}), false);
  };
  const TPropAccessor& a = *Prop->Access;
  try {
    switch (Prop->Kind) {
      case tkInteger: case tkInt64: {
        Int64 v;
        if (IsIntType(t)) {
          v = ReadInt64();
        } else if (t == vaIdent) {
          String ident = ReadIdent();
          if (!IdentToIntOfType(Prop->TypeName, ident, v)) {
            PropertyError(Format(SInvalidPropValueOf, {ident}), true);
            return;
          }
        } else {
          return wrong(SKindInteger);
        }
        // Integer properties hold 32 bits, signed or not (Cardinal).
        if (Prop->Kind == tkInteger && (v < INT32_MIN || v > static_cast<Int64>(UINT32_MAX))) {
          PropertyError(Format(SIntegerValueRange, {std::to_string(v)}), true);
          return;
        }
        a.SetOrd(Instance, v);
        return;
      }
      case tkChar: case tkWChar: {
        if (!IsStringType(t)) return wrong(SKindCharacter);
        String s = ReadString();
        WideString w = Utf8ToUtf16(s);
        bool ok = Prop->Kind == tkChar ? s.size() == 1 : w.size() == 1;
        if (!ok) {
          PropertyError(Format(SInvalidCharValue, {s}), true);
          return;
        }
        a.SetOrd(Instance, Prop->Kind == tkChar ? static_cast<Byte>(s[0]) : w[0]);
        return;
      }
      case tkEnumeration: {
        if (!IsIdentType(t)) return wrong(SKindIdent);
        String ident = ReadIdent();
        int v = Prop->Enum->ValueOf(ident);
        if (v < 0) {
          PropertyError(Format(SInvalidPropValueOf, {ident}), true);
          return;
        }
        a.SetOrd(Instance, v);
        return;
      }
      case tkSet:
        if (t != vaSet) return wrong(SKindSet);
        ReadSetValue(Instance, Prop);
        return;
      case tkFloat:
        if (!IsNumberType(t)) return wrong(SKindNumber);
        a.SetFloat(Instance, ReadFloat());
        return;
      case tkString: case tkLString: case tkWString:
        if (!IsStringType(t)) return wrong(SKindString);
        a.SetStr(Instance, ReadString());
        return;
      case tkVariant:
        if (t == vaIdent || t == vaSet || t == vaBinary || t == vaCollection) return wrong(SKindVariant);
        a.SetVariant(Instance, ReadVariant());
        return;
      case tkClass:
        if (Prop->IsReference()) {
          ReadReference(Instance, Prop);
        } else if (auto* coll = dynamic_cast<TCollection*>(a.GetObj(Instance)); coll && t == vaCollection) {
          ReadCollection(coll);
        } else {
          return wrong(dynamic_cast<TCollection*>(a.GetObj(Instance)) ? SKindCollection : SKindSubProperties);
        }
        return;
      case tkMethod:
        ReadMethod(Instance, Prop);
        return;
      default:
        PropertyError(Format(SPropertyNotReadable, {Prop->Name}), false);
        return;
    }
  } catch (const TFilerMark&) {
    throw;
  } catch (const Exception& e) {
    // The value has been read; the setter refused it.
    PropertyError(e.Message(), true);
  }
}

// Builds a bit mask from the element names, one bit per ordinal: elements 0 and 3 give 1 + 8 = 9.
// Ordinals from 64 up don't fit the mask and count as bad.
void TReader::ReadSetValue(TPersistent* Instance, const TPropInfo* Prop) {
  ReadValue();
  Int64 bits = 0;
  String bad;
  for (;;) {
    String item = ReadStr();
    if (item.empty()) break;
    int v = Prop->Enum->ValueOf(item);
    if (v < 0 || v >= 64) {
      // Just the first bad name is kept, and the loop goes on to the empty name, so the whole set
      // is consumed before the error is reported.
      if (bad.empty()) bad = item;
    } else {
      bits |= Int64(1) << v;
    }
  }
  if (!bad.empty()) {
    PropertyError(Format(SInvalidSetElement, {bad}), true);
    return;
  }
  Prop->Access->SetOrd(Instance, bits);
}

// A named component may come later in the stream, so the name is queued in FFixups and the
// property is left alone for now. Path and offset are stored with it, because by the time a
// missing target is noticed they have moved on. A nil, or a name emptied by OnReferenceName,
// clears the property at once.
void TReader::ReadReference(TPersistent* Instance, const TPropInfo* Prop) {
  TValueType t = NextValue();
  if (t == vaNil) {
    ReadValue();
    Prop->Access->SetObj(Instance, nullptr);
    return;
  }
  if (t != vaIdent) {
    PropertyError(Format(SValueKindExpected, {String(SKindComponentName), String(KindText(t))}), false);
    return;
  }
  String name = ReadIdent();
  if (OnReferenceName) OnReferenceName(this, name);
  if (name.empty()) {
    Prop->Access->SetObj(Instance, nullptr);
    return;
  }
  String ctx = PathText();
  ctx += (ctx.empty() ? "" : ".") + FPropName;
  FFixups.push_back({Instance, Prop, name, FCurrent, ctx, FContextPos});
}

void TReader::ReadMethod(TPersistent* Instance, const TPropInfo* Prop) {
  TValueType t = NextValue();
  if (t == vaNil) {
    ReadValue();
    Prop->Access->SetMethod(Instance, TMethod());
    return;
  }
  if (t != vaIdent) {
    PropertyError(Format(SValueKindExpected, {String(SKindHandlerName), String(KindText(t))}), false);
    return;
  }
  String name = ReadIdent();
  // Handlers are looked up on the root, not on the component that has the event. OnFindMethod runs
  // whether or not the lookup succeeded, and its Error flag has the last word.
  TComponent* root = FLookupRoot ? FLookupRoot : FRoot;
  TMethod m = MethodAddress(root, name);
  bool error = !m.Assigned();
  if (OnFindMethod) OnFindMethod(this, name, m, error);
  if (error) {
    PropertyError(Format(SHandlerNotFound, {root ? root->ClassName() : String(SNoRoot), name}), true);
    return;
  }
  Prop->Access->SetMethod(Instance, m);
}

// Replaces the contents: existing items are cleared before the stored ones are added. While an
// item is read, the prefix carries its index, so Width in the first item of Columns is reported as
// Columns[0].Width. Prefix and name are put back after each item, since the next index is built
// from the saved name.
void TReader::ReadCollection(TCollection* Collection) {
  CheckValue(vaCollection);
  TRestore prefix(FPropPrefix);
  TRestore name(FPropName);
  const String& savedPrefix = prefix.Saved();
  const String& savedName = name.Saved();
  WithinUpdate(*Collection, [&] {
    Collection->Clear();
    for (int i = 0; !EndOfList(); ++i) {
      if (IsIntType(NextValue())) ReadInteger();  // the item's order: items come in order anyway
      ReadListBegin();
      TCollectionItem* item;
      try {
        item = Collection->Add();
      } catch (const TFilerMark&) {
        throw;
      } catch (const Exception& e) {
        Raise(e.Message());
      }
      FPropPrefix = savedName + "[" + std::to_string(i) + "].";
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
      FPropPrefix = savedPrefix;
      FPropName = savedName;
    }
    ReadListEnd();
  });
}

// ---------------------------------------------------------------- components

TClass TReader::FindComponentClass(const String& ClassName) {
  TClass cls = GetClass(ClassName);
  if (OnFindComponentClass) OnFindComponentClass(this, ClassName, cls);
  return cls;
}

// Every trace of the component must go before it is deleted: the owner's field that may point to
// it, both lists, and the queued references it holds. Otherwise FixupReferences, CallLoaded or
// Cleanup would use a freed pointer.
void TReader::DiscardComponent(TComponent* Component) {
  if (TComponent* owner = Component->Owner())
    if (const TFieldInfo* f = owner->ClassType()->FindField(Component->Name())) f->Assign(owner, nullptr);
  FCreated.erase(std::remove(FCreated.begin(), FCreated.end(), Component), FCreated.end());
  FLoaded.erase(std::remove(FLoaded.begin(), FLoaded.end(), Component), FLoaded.end());
  FFixups.erase(std::remove_if(FFixups.begin(), FFixups.end(), [&](const TFixup& f) { return f.Holder == Component; }),
                FFixups.end());
  delete Component;
}

// Returns nullptr when the record was skipped after a handled error, with the stream then standing
// after that record. The component is found under FOwner if the record is marked inherited, and
// created if that finds nothing or the mark is absent.
TComponent* TReader::ReadComponent(TComponent* Component) {
  TNestingGuard guard(FNesting);
  if (FNesting > kMaxNesting) Raise(SComponentsNested);
  FContextPos = Position();
  FPropName.clear();
  TFilerFlags flags;
  int childPos;
  ReadPrefix(flags, childPos);
  String className = ReadStr();
  String name = ReadStr();
  FPath.push_back(name.empty() ? "(" + className + ")" : name);
  struct PopPath {
    std::vector<String>& P;
    ~PopPath() { P.pop_back(); }
  } pop{FPath};
  // Property names inside this component start from an empty prefix; the caller's prefix is put
  // back on the way out.
  String savedPrefix = std::exchange(FPropPrefix, String());

  TComponent* result = Component;
  if (!result && flags.Contains(ffInherited) && FOwner) result = FOwner->FindComponent(name);
  if (!result) {
    // Errors before the component has any state of its own can skip the whole record.
    auto componentError = [&](const String& reason, bool classMissing, TComponent* made) {
      String msg = Describe(reason);
      if (made) DiscardComponent(made);
      if (!Recover(msg)) {
        if (classMissing) throw EClassNotFoundAt(msg);
        throw EReadErrorAt(msg);
      }
      // The prefix and both names have been read and the body hasn't, which is where
      // SkipComponentBody starts. This is why creating and naming come before any property is
      // read.
      SkipComponentBody();
    };
    TClass cls = FindComponentClass(className);
    if (!cls) {
      componentError(Format(SClassNotFound, {className}), true, nullptr);
      FPropPrefix = savedPrefix;
      return nullptr;
    }
    if (!cls->InheritsFrom(TComponent::StaticClass()) || cls->IsAbstract()) {
      componentError(Format(SClassNotComponent, {className}), false, nullptr);
      FPropPrefix = savedPrefix;
      return nullptr;
    }
    try {
      result = static_cast<TComponent*>(cls->Create(FOwner));
    } catch (const Exception& e) {
      componentError(e.Message(), false, nullptr);
      FPropPrefix = savedPrefix;
      return nullptr;
    }
    // Recorded at once, so that a failure from here on frees the component in Cleanup.
    FCreated.push_back(result);
    result->SetLoading(true);
    try {
      String n = name;
      if (OnSetName) OnSetName(this, result, n);
      result->SetName(n);
      if (FOwner)
        if (const TFieldInfo* f = FOwner->ClassType()->FindField(n); f && !f->Assign(FOwner, result))
          throw EReadError(Format(SFieldWrongClass, {FOwner->ClassName(), n, className}));
      if (FParent) result->SetParentComponent(FParent);
    } catch (const Exception& e) {
      componentError(e.Message(), false, result);
      FPropPrefix = savedPrefix;
      return nullptr;
    }
  } else {
    result->SetLoading(true);
    if (!Component && FOwner)
      if (const TFieldInfo* f = FOwner->ClassType()->FindField(result->Name())) f->Assign(FOwner, result);
  }
  // An inherited component may already be listed; the check keeps its Loaded from being called
  // twice in one read.
  if (std::find(FLoaded.begin(), FLoaded.end(), result) == FLoaded.end()) FLoaded.push_back(result);
  result->ReadState(this);
  ReadData(result);
  if (flags.Contains(ffChildPos) && FParent) FParent->SetChildOrder(result, childPos);
  FPropPrefix = savedPrefix;
  return result;
}

// A body is two lists, properties and then children, each with its own end marker. The owner and
// parent for children are asked for after the properties are read. TRestore puts back FCurrent,
// FOwner and FParent on return, so siblings read next get the right ones.
void TReader::ReadData(TComponent* Instance) {
  TRestore current(FCurrent, Instance);
  TRestore owner(FOwner);
  TRestore parent(FParent);
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  FPropName.clear();
  FParent = Instance->GetChildParent();
  TComponent* childOwner = Instance->GetChildOwner();
  FOwner = childOwner ? childOwner : (FRoot ? FRoot : Instance);
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

// Runs after the whole tree is read. A plain name that isn't found is an error. A dotted one whose
// first part is unknown may belong to a root made later: Form2.Button1 is then kept as a pending
// reference to Form2 with the remainder Button1. If the first part is known, the rest is really
// missing and is reported.
void TReader::FixupReferences() {
  std::vector<TFixup> fixups = std::move(FFixups);
  FFixups.clear();
  TComponent* root = FLookupRoot ? FLookupRoot : FRoot;
  for (const TFixup& f : fixups) {
    TComponent* target = FindNestedComponent(root, f.Name);
    if (!target) {
      std::size_t dot = f.Name.find('.');
      String first = f.Name.substr(0, dot);
      bool knownFirst = (root && (root->FindComponent(first) || SameText(first, "Owner") || SameText(first, root->Name()))) ||
                        FindGlobalRoot(first);
      if (dot != String::npos && !knownFirst) {
        // Another root that does not exist yet: set when it registers and reads its layout.
        AddPendingReference(f.Instance, f.Prop, first, f.Name.substr(dot + 1), f.Holder);
        continue;
      }
      String msg = Describe(Format(SComponentNotFound, {f.Name}), f.Context, f.Offset);
      if (!Recover(msg)) throw EReadErrorAt(msg);
      continue;
    }
    try {
      f.Prop->Access->SetObj(f.Instance, target);
    } catch (const Exception& e) {
      String msg = Describe(e.Message(), f.Context, f.Offset);
      if (!Recover(msg)) throw EReadErrorAt(msg);
    }
  }
}

void TReader::CallLoaded() {
  std::vector<TComponent*> loaded = std::move(FLoaded);
  FLoaded.clear();
  // Reading is over for all of them before any Loaded runs; only csLoading remains.
  for (TComponent* c : loaded) c->SetReading(false);
  for (TComponent* c : loaded) {
    c->Loaded();
    c->SetLoading(false);  // also when an override forgot to call the inherited Loaded
  }
}

// Created components go first, which also takes them off FLoaded. With a caller's own root, what
// remains there existed before the read, so it is kept and just leaves the loading state. A root
// made by the read is deleted last and is not in FCreated.
void TReader::Cleanup(TComponent* CreatedRoot) {
  FFixups.clear();
  // Last made first: a component made by this read owns only components made after it.
  while (!FCreated.empty()) DiscardComponent(FCreated.back());
  if (CreatedRoot) {
    delete CreatedRoot;
  } else {
    for (TComponent* c : FLoaded) c->SetLoading(false);
  }
  FLoaded.clear();
  FPath.clear();
  FPropName.clear();
  FPropPrefix.clear();
}

namespace {
// A second instance of a form gets Name_1, Name_2, ... so roots stay distinguishable.
String UniqueRootName(const String& name, TComponent* root) {
  TComponent* other = FindGlobalRoot(name);
  if (!other || other == root) return name;
  // With Form1 and Form1_1 both taken by other roots, the result is Form1_2. A root that already
  // holds the name itself keeps it.
  for (int i = 1;; ++i) {
    String n = name + "_" + std::to_string(i);
    TComponent* o = FindGlobalRoot(n);
    if (!o || o == root) return n;
  }
}
}  // namespace

// The bookkeeping lists are shared by the whole read, so a second read on the same reader must not
// start from within Body.
void TReader::RunRead(TComponent* const& CreatedRoot, const std::function<void()>& Body) {
  FCreated.clear();
  FLoaded.clear();
  FFixups.clear();
  FPath.clear();
  FPropPrefix.clear();
  FPropName.clear();
  try {
    Body();
    FixupReferences();
    CallLoaded();
  } catch (...) {
    Cleanup(CreatedRoot);
    throw;
  }
  // From here the components belong to their owners. Pending references are resolved outside the
  // try block, so an exception there does not free what was read.
  FCreated.clear();
  ResolvePendingReferences();
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  TComponent* createdRoot = nullptr;
  RunRead(createdRoot, [&] {
    ReadSignature();
    FContextPos = Position();
    TFilerFlags flags;
    int childPos;
    ReadPrefix(flags, childPos);
    String className = ReadStr();
    String name = ReadStr();
    FPath.push_back(name.empty() ? "(" + className + ")" : name);
    if (!Root) {
      TClass cls = FindComponentClass(className);
      if (!cls) RaiseClassNotFound(Format(SClassNotFound, {className}));
      if (!cls->InheritsFrom(TComponent::StaticClass()) || cls->IsAbstract())
        Raise(Format(SClassNotComponent, {className}));
      // Kept in createdRoot, which RunRead holds by reference, so a failure further on can free
      // it. A root passed in by the caller leaves createdRoot null and survives.
      createdRoot = static_cast<TComponent*>(cls->Create(nullptr));
      Root = createdRoot;
    }
    FRoot = FLookupRoot = Root;
    FOwner = Root;
    FParent = nullptr;
    Root->SetLoading(true);
    FLoaded.push_back(Root);
    if (!name.empty()) {
      String n = UniqueRootName(name, Root);
      if (OnSetName) OnSetName(this, Root, n);
      try {
        Root->SetName(n);
      } catch (const Exception& e) {
        Raise(e.Message());
      }
    }
    Root->ReadState(this);
    ReadData(Root);
    // The path is emptied because reading is over; errors from the reference step bring the
    // context saved with each reference.
    FPath.clear();
    FPropName.clear();
  });
  return Root;
}

void TReader::ReadComponents(TComponent* AOwner, TComponent* AParent,
                             const std::function<void(TComponent*)>& Proc) {
  std::vector<TComponent*> top;
  RunRead(nullptr, [&] {
    FRoot = FLookupRoot = AOwner;
    FOwner = AOwner;
    FParent = AParent;
    // The end marker is a zero byte, while a further record starts with the T of its signature, so
    // one peeked byte tells them apart.
    while (!EndOfList()) {
      ReadSignature();
      if (TComponent* c = ReadComponent(nullptr)) top.push_back(c);
    }
    ReadListEnd();
  });
  // Proc runs after RunRead has returned, so it sees components with their references set and
  // Loaded called. Records skipped by error handling are not in the list.
  if (Proc)
    for (TComponent* c : top) Proc(c);
}
