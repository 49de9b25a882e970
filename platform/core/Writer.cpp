// TWriter: values, properties and component records of the binary stream.
#include "core/Writer.h"

#include "core/Filer.h"
#include "core/Filer_p.h"
#include "core/Format.h"
#include "core/Scope.h"
#include "core/PiecesStream.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace filer_impl;

// Turns a component and its owned state into a binary stream of names and tagged values, closed by
// end marks. WriteDescendent sets the root and writes the signature, then WriteComponent writes
// one record and WriteData recurses into the children. Inside a record, WriteProperties passes
// each published property to WriteProperty, which picks a writer by kind and ends in the small
// value writers, nearly all of which go through Write to FStream. FPropPath, FDepth, FRoot and
// FLookupRoot are shared by the nested calls, so whoever changes them for a nested part puts them
// back. A property's name must go out just before its value, and a value left out must leave out
// its name too.
void TWriter::DefineProperty(const String& Name, const std::function<void(TReader*)>&,
                             const std::function<void(TWriter*)>& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const String& Name, const std::function<void(TStream*)>&,
                                   const std::function<void(TStream*)>& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteBinary(WriteData);
}

void TWriter::Write(const void* Buffer, Int64 Count) { FStream->WriteBuffer(Buffer, Count); }

void TWriter::WriteValue(TValueType Value) {
  Byte b = static_cast<Byte>(Value);
  Write(&b, 1);
}

// The length is one byte and counts bytes, not characters, so anything over 255 is refused before
// output. An empty string is a single zero byte, which WriteSet uses as its end mark.
void TWriter::WriteStr(const String& Value) {
  if (Value.size() > 255) throw EWriteError(Format(SNameTooLongForStream, {Value.substr(0, 64)}));
  Byte n = static_cast<Byte>(Value.size());
  Write(&n, 1);
  Write(Value.data(), n);
}

// Sends the tag and the low Size bytes of Bits, low byte first, in one write. The buffer holds the
// tag and eight bytes, so Size must not exceed 8.
void TWriter::WriteTagged(TValueType Tag, std::uint64_t Bits, int Size) {
  Byte buf[9] = {static_cast<Byte>(Tag)};
  PutLE(buf + 1, Bits, Size);
  Write(buf, Size + 1);
}

// Takes the narrowest signed width that holds the value, whatever type it came from: 100 needs one
// byte, but 200 is above 127 and goes as vaInt16 with bytes C8 00. Cutting off high bytes loses
// nothing, since the range check ensures they only repeat the sign.
void TWriter::WriteInteger(Int64 Value) {
  auto bits = static_cast<std::uint64_t>(Value);
  if (Value >= INT8_MIN && Value <= INT8_MAX) WriteTagged(vaInt8, bits, 1);
  else if (Value >= INT16_MIN && Value <= INT16_MAX) WriteTagged(vaInt16, bits, 2);
  else if (Value >= INT32_MIN && Value <= INT32_MAX) WriteTagged(vaInt32, bits, 4);
  else WriteTagged(vaInt64, bits, 8);
}

void TWriter::WriteFloat(Extended Value) {
  Byte buf[11];
  buf[0] = vaExtended;
  ExtendedToBytes(Value, buf + 1);
  Write(buf, sizeof buf);
}

void TWriter::WriteSingle(float Value) {
  std::uint32_t bits;
  // The bit pattern is copied, not converted to an integer: 1.0 gives 0x3F800000.
  std::memcpy(&bits, &Value, 4);
  WriteTagged(vaSingle, bits, 4);
}

void TWriter::WriteCurrency(Currency Value) { WriteTagged(vaCurrency, static_cast<std::uint64_t>(Value.Value), 8); }

void TWriter::WriteDate(TDateTime Value) {
  std::uint64_t bits;
  std::memcpy(&bits, &Value, 8);
  WriteTagged(vaDate, bits, 8);
}

void TWriter::WriteAnsiBytes(const String& Bytes) {
  // Up to 255 bytes the length fits in one byte after vaString. A text of 256 bytes takes
  // vaLString and the four length bytes 00 01 00 00.
  if (Bytes.size() <= 255) {
    Byte head[2] = {vaString, static_cast<Byte>(Bytes.size())};
    Write(head, 2);
  } else {
    if (Bytes.size() > 0xFFFFFFFFull) throw EWriteError(SStringTooLongForStream);
    WriteTagged(vaLString, Bytes.size(), 4);
  }
  Write(Bytes.data(), static_cast<Int64>(Bytes.size()));
}

void TWriter::WriteString(const String& Value) {
  // ASCII text has the same bytes in GBK and UTF-8, so it takes the shorter form whatever
  // FGbkStrings says. Only other text depends on that setting.
  if (IsAscii(Value)) WriteAnsiBytes(Value);
  else if (FGbkStrings) WriteAnsiBytes(Utf8ToGbk(Value));
  else WriteUTF8Str(Value);
}

void TWriter::WriteUTF8Str(const String& Value) {
  // A stray byte goes as the byte it is, as the text came in.
  const String bytes = BytesFromText(Value);
  if (bytes.size() > 0xFFFFFFFFull) throw EWriteError(SStringTooLongForStream);
  WriteTagged(vaUTF8String, bytes.size(), 4);
  Write(bytes.data(), static_cast<Int64>(bytes.size()));
}

// The length written counts 16-bit units, not bytes: a character outside the basic plane is a
// surrogate pair, so it counts as 2 and takes 4 bytes. Each unit is stored low byte first,
// independent of the machine.
void TWriter::WriteWideString(const WideString& Value) {
  if (Value.size() > 0x7FFFFFFFull) throw EWriteError(SStringTooLongForStream);
  WriteTagged(vaWString, Value.size(), 4);
  std::vector<Byte> units(2 * Value.size());
  for (std::size_t i = 0; i < Value.size(); ++i) PutLE(units.data() + 2 * i, Value[i], 2);
  if (!units.empty()) Write(units.data(), static_cast<Int64>(units.size()));
}

void TWriter::WriteWideString(const String& Value) { WriteWideString(Utf8ToUtf16(Value)); }

// Four names have tags of their own and carry no text, so an enumeration value named True comes
// out as the same single byte that WriteBoolean writes. Any other name follows vaIdent and is held
// to the 255 bytes of WriteStr.
void TWriter::WriteIdent(const String& Ident) {
  if (SameText(Ident, "False")) WriteValue(vaFalse);
  else if (SameText(Ident, "True")) WriteValue(vaTrue);
  else if (SameText(Ident, "nil")) WriteValue(vaNil);
  else if (SameText(Ident, "Null")) WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteChar(char Value) { WriteAnsiBytes(String(1, Value)); }

void TWriter::WriteWideChar(WideChar Value) {
  // Below 0x80 the character is its own single byte. Others become UTF-8 first, so that
  // WriteString can choose the encoding as it does for whole strings.
  if (Value < 0x80) WriteChar(static_cast<char>(Value));
  else WriteString(Utf16ToUtf8(WideString(1, Value)));
}

void TWriter::WriteListBegin() { WriteValue(vaList); }
void TWriter::WriteListEnd() { WriteValue(vaNull); }

void TWriter::WriteSet(const TEnumInfo& Info, Int64 Bits) {
  WriteValue(vaSet);
  // Bit i stands for the i-th name of the enumeration: Bits of 5 writes names 0 and 2. The bound
  // of 64 keeps the shift within the width of Int64.
  for (int i = 0; i < Info.Count() && i < 64; ++i)
    if (Bits & (Int64(1) << i)) WriteStr(Info.NameOf(i));
  WriteStr(String());
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  // A null collection still gets its tag and end mark, so it is written just like an empty one.
  if (Value) {
    // Items name their properties from themselves, so the path of the enclosing property must not
    // be put before them. It comes back when the scope ends.
    TRestore path(FPropPath, String());
    for (int i = 0; i < Value->Count(); ++i) {
      WriteListBegin();
      WriteProperties(Value->Items(i));
      WriteListEnd();
    }
  }
  WriteListEnd();
}

// The data goes through a stream of pieces: a picture writes its bytes as the shared block it
// keeps them in, and a stream of pieces written to takes the block by reference, not a copy.
void TWriter::WriteBinary(const std::function<void(TStream*)>& WriteData) {
  TPiecesStream data;
  // The callback runs into a separate stream because the length precedes the data and is known
  // only once the callback has finished. If the size is refused, neither tag nor length has been
  // written.
  WriteData(&data);
  const TBytePieces& pieces = data.Pieces();
  CheckBinarySize(static_cast<Int64>(pieces.Size()));
  WriteTagged(vaBinary, static_cast<std::uint64_t>(pieces.Size()), 4);
  FStream->WritePieces(pieces);
}

void TWriter::WriteBinary(const void* Data, Int64 Count) {
  CheckBinarySize(Count);
  WriteTagged(vaBinary, static_cast<std::uint64_t>(Count), 4);
  Write(Data, Count);
}

// Its length has four bytes: a longer value could not be read back, so it is refused here,
// before anything of it is written.
void TWriter::CheckBinarySize(Int64 Count) {
  if (Count < 0 || Count > 0xFFFFFFFFll) throw EWriteError(Format(SBinaryTooLarge, {IntToStr(Count)}));
}

void TWriter::WriteVariant(const Variant& Value) {
  TVarType t = VarType(Value);
  // An array becomes a list, each element written by this same method with its own tag, so
  // elements may differ in type. The loop runs from the array's own low bound, which need not be
  // zero.
  if (t & varArray) {
    if (VarArrayDimCount(Value) != 1) throw EWriteError(SVarArrayOneDim);
    WriteListBegin();
    for (int i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i) WriteVariant(Value.GetElement({i}));
    WriteListEnd();
    return;
  }
  switch (t & varTypeMask) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varOleStr: WriteWideString(Value.AsString()); break;
    case varString: WriteString(Value.AsString()); break;
    // The integer types share one path, and WriteInteger picks the width by value: a varInteger
    // holding 5 is written as vaInt8.
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: WriteInteger(Value.AsInt64()); break;
    case varSingle: WriteSingle(static_cast<float>(Value.AsDouble())); break;
    case varDouble: WriteFloat(Value.AsDouble()); break;
    case varCurrency: WriteCurrency(Value.AsCurrency()); break;
    case varDate: WriteDate(Value.AsDateTime()); break;
    case varBoolean: WriteBoolean(Value.AsBoolean()); break;
    default: throw EWriteError(Format(SCannotStreamVariant, {VarTypeAsText(t)}));
  }
}

void TWriter::WriteSignature() { Write("TPF0", 4); }

void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos) {
  if (Flags.Empty()) return;
  // The high four bits are all set to mark a prefix and the low four carry the flags, so flag bits
  // of 2 give 0xF2. Without flags there is no prefix byte at all, and the position follows only
  // when ffChildPos is set.
  Byte b = static_cast<Byte>(0xF0 | (Flags.Bits() & 0x0F));
  Write(&b, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(ChildPos);
}

// The path already ends in a dot: "Font." and "Size" give "Font.Size". The 255-byte limit applies
// to the joined name.
void TWriter::WritePropName(const String& Name) { WriteStr(FPropPath + Name); }

// Builds a dotted name by walking up the owners: Edit1 owned by Frame1, itself owned by the lookup
// root, gives "Frame1.Edit1". The lookup root's own name is left out, while that of another global
// root is kept, as in "Data1.Query1". An unnamed component on the way makes the result empty, and
// WriteObjectProperty then writes nothing.
String TWriter::ReferenceName(TComponent* Target) const {
  if (!Target) return {};
  if (Target == FLookupRoot) return "Owner";
  std::vector<const String*> names;
  TComponent* c = Target;
  for (; c && c != FLookupRoot; c = c->Owner()) {
    if (c->Name().empty()) return {};
    names.push_back(&c->Name());
    // Another form or data module: named from its own root, as reading resolves it.
    if (FindGlobalRoot(c->Name()) == c) break;
  }
  String r;
  // Names were gathered from the target outwards, so they are joined in reverse.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!r.empty()) r += '.';
    r += **it;
  }
  return r;
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* Prop) {
  // Asked first for every kind, so a property that is not stored is skipped before its value is
  // even fetched.
  if (!Prop->IsStored(Instance)) return;
  switch (Prop->Kind) {
    case tkInteger: case tkInt64: case tkChar: case tkWChar: case tkEnumeration: case tkSet:
      WriteOrdinalProperty(Instance, Prop);
      return;
    case tkFloat: WriteFloatProperty(Instance, Prop); return;
    case tkString: case tkLString: case tkWString: case tkVariant: WriteTextProperty(Instance, Prop); return;
    case tkClass: WriteObjectProperty(Instance, Prop); return;
    case tkMethod: WriteMethodProperty(Instance, Prop); return;
    default: return;
  }
}

// An integer is written as its identifier when its type has one for the value.
void TWriter::WriteOrdinalProperty(TPersistent* Instance, const TPropInfo* Prop) {
  if (Prop->IsDefault(Instance)) return;
  Int64 v = Prop->Access->GetOrd(Instance);
  WritePropName(Prop->Name);
  String ident;
  switch (Prop->Kind) {
    case tkChar: WriteChar(static_cast<char>(v)); return;
    case tkWChar: WriteWideChar(static_cast<WideChar>(v)); return;
    case tkEnumeration: WriteIdent(Prop->Enum->NameOf(static_cast<int>(v))); return;
    case tkSet: WriteSet(*Prop->Enum, v); return;
    default:
      if (IntToIdentOfType(Prop->TypeName, v, ident)) WriteIdent(ident);
      else WriteInteger(v);
      return;
  }
}

// A float is written in the width of its type: single, date, currency or extended.
void TWriter::WriteFloatProperty(TPersistent* Instance, const TPropInfo* Prop) {
  if (Prop->IsDefault(Instance)) return;
  Extended v = Prop->Access->GetFloat(Instance);
  WritePropName(Prop->Name);
  const String& t = Prop->TypeName;
  // The type is matched by its exact name, so one outside this list, such as Double, goes as an
  // extended.
  if (t == "Single") WriteSingle(static_cast<float>(v));
  else if (t == "TDateTime" || t == "TDate" || t == "TTime") WriteDate(static_cast<double>(v));
  else if (t == "Currency") WriteCurrency(Currency::FromExtended(v));
  else WriteFloat(v);
}

void TWriter::WriteTextProperty(TPersistent* Instance, const TPropInfo* Prop) {
  if (Prop->IsDefault(Instance)) return;
  const TPropAccessor& a = *Prop->Access;
  WritePropName(Prop->Name);
  if (Prop->Kind == tkVariant) WriteVariant(a.GetVariant(Instance));
  else if (Prop->Kind == tkWString) WriteWideString(a.GetStr(Instance));
  else WriteString(a.GetStr(Instance));
}

// A reference by its name, a collection by its items, any other object by its own properties
// under the property's name; nothing for no object, an unnamed reference or an empty
// collection.
void TWriter::WriteObjectProperty(TPersistent* Instance, const TPropInfo* Prop) {
  TObject* obj = Prop->Access->GetObj(Instance);
  if (!obj) return;
  // The cast relies on IsReference holding only for component properties. A referenced component
  // is named, not written out here, since its record belongs to its place in the tree.
  if (Prop->IsReference()) {
    String name = ReferenceName(static_cast<TComponent*>(obj));
    if (name.empty()) return;
    WritePropName(Prop->Name);
    WriteIdent(name);
    return;
  }
  if (auto* coll = dynamic_cast<TCollection*>(obj)) {
    if (coll->Count() == 0) return;
    WritePropName(Prop->Name);
    WriteCollection(coll);
    return;
  }
  auto* sub = dynamic_cast<TPersistent*>(obj);
  if (!sub) return;
  // Bounds the recursion: an object whose properties lead back to itself would otherwise never
  // end. The level is checked before the path grows, so the error names the property that went too
  // deep.
  if (FDepth >= 32) throw EWriteError(Format(SSubObjectsNested, {FPropPath + Prop->Name}));
  // The sub-object gets no record of its own. Its properties appear in the owner's list under
  // longer names, each level adding its part, as in "A.B.Name".
  TRestore path(FPropPath, FPropPath + Prop->Name + ".");
  TRestore depth(FDepth, FDepth + 1);
  WriteProperties(sub);
}

void TWriter::WriteMethodProperty(TPersistent* Instance, const TPropInfo* Prop) {
  TMethod m = Prop->Access->GetMethod(Instance);
  if (!m.Assigned()) return;
  // Only handlers of the root can be bound again by name when the layout is read.
  if (FLookupRoot && m.Data != FLookupRoot) return;
  String name = MethodName(m);
  if (name.empty()) return;
  WritePropName(Prop->Name);
  WriteIdent(name);
}

// Handlers go after the values, as layouts list them: read back, a value whose setter runs a
// handler (a radio button's Checked runs its OnClick) then sets it before the handler is there,
// as reading the layout did.
void TWriter::WriteProperties(TPersistent* Instance) {
  const auto& props = Instance->ClassType()->Properties();
  for (const TPropInfo* p : props)
    if (p->Kind != tkMethod) WriteProperty(Instance, p);
  for (const TPropInfo* p : props)
    if (p->Kind == tkMethod) WriteProperty(Instance, p);
  // Last come the properties the object defines itself, which call back into DefineProperty and
  // DefineBinaryProperty. They use WritePropName too, so those of a sub-object carry its path.
  Instance->DefineProperties(this);
}

void TWriter::WriteData(TComponent* Instance) {
  // A component's properties are named from the component, so its record starts with an empty
  // path.
  String saved = std::exchange(FPropPath, String());
  WriteProperties(Instance);
  FPropPath = saved;
  // The first end mark closes the properties and the second, after the children, closes the child
  // list. Both are written even when there is nothing to close, since the record's layout depends
  // on them.
  WriteListEnd();
  Instance->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
  WriteListEnd();
}

void TWriter::WriteComponent(TComponent* Component) {
  TRestore root(FRoot);
  TRestore lookup(FLookupRoot);
  // A component written with no root set serves as its own root for this call, and the earlier
  // values return afterwards. Children find the roots already set and keep them.
  if (!FRoot) FRoot = Component;
  if (!FLookupRoot) FLookupRoot = FRoot;
  TFilerFlags flags;
  if (Component->ComponentState().Contains(csInline)) flags.Include(ffInline);
  // The record's order is fixed: prefix, class name, component name, then the data.
  WritePrefix(flags, 0);
  WriteStr(Component->ClassName());
  WriteStr(Component->Name());
  Component->WriteState(this);
  WriteData(Component);
}

void TWriter::WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }

void TWriter::WriteDescendent(TComponent* Root, TComponent*) {
  // Both roots are set before anything is written, since names of references and the test on
  // handlers depend on them. They stay set after the call.
  FRoot = FLookupRoot = Root;
  WriteSignature();
  WriteComponent(Root);
}
