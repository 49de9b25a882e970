// Type rules, literal texts, signatures and source positions.
#include "script/fs_itools.h"

#include "script/fs_iclassvariable.h"
#include "script/fs_iparser.h"
#include "script/fs_iscript.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

// ---------------------------------------------------------------- names

bool AsciiUpperInto(std::string_view Text, char* Out) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
  const char* in = Text.data();
  std::size_t n = Text.size();
  // Eight bytes at a time: a byte from 'a' to 'z' loses its 0x20 bit; no byte carries into
  // the next, all being below 0x80.
  for (; n >= 8; n -= 8, in += 8, Out += 8) {
    std::uint64_t w;
    std::memcpy(&w, in, 8);
    if (w & kHigh) return false;
    const std::uint64_t fromA = w + kOnes * (0x80 - 'a');
    const std::uint64_t pastZ = w + kOnes * (0x80 - 'z' - 1);
    w ^= ((fromA & ~pastZ) & kHigh) >> 2;
    std::memcpy(Out, &w, 8);
  }
  for (; n > 0; --n, ++in, ++Out) {
    const unsigned char c = static_cast<unsigned char>(*in);
    if (c >= 0x80) return false;
    *Out = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return true;
}

// ---------------------------------------------------------------- types

TfsTypeCode TypeCodeOfName(const String& ATypeName, TfsScript* Script) {
  TfsCustomVariable* item = Script ? Script->LookupName(ATypeName) : nullptr;
  return item ? item->TypeCode() : tcClass;
}

bool TypesCompatible(TfsTypeCode TargetCode, const String& TargetName, TfsTypeCode SourceCode,
                     const String& SourceName, TfsScript* Script) {
  if (TargetCode == tcConstructor) return false;
  if (TargetCode == tcVariant || SourceCode == tcVariant) return true;
  switch (TargetCode) {
    case tcInteger:
      return SourceCode == tcInteger || SourceCode == tcFloat || SourceCode == tcEnum;
    case tcBoolean:
      return SourceCode == tcBoolean;
    case tcFloat:
      return SourceCode == tcInteger || SourceCode == tcFloat;
    case tcChar: case tcString:
      return SourceCode == tcChar || SourceCode == tcString;
    case tcClass: {
      if (SourceCode != tcClass || !Script) return false;
      TfsClassVariable* target = Script->LookupClass(TargetName);
      TfsClassVariable* source = Script->LookupClass(SourceName);
      return target && source && source->ClassRef()->InheritsFrom(target->ClassRef());
    }
    case tcArray:
      return SourceCode == tcArray;
    case tcEnum:
      return SourceCode == tcInteger || (SourceCode == tcEnum && AnsiSameText(TargetName, SourceName));
    default:
      return false;
  }
}

bool AssignmentCompatible(const TfsCustomVariable* Target, const TfsCustomVariable* Source, TfsScript* Script) {
  if (Target->TypeCode() == tcInteger && Source->TypeCode() == tcFloat) return false;
  return TypesCompatible(Target->TypeCode(), Target->TypeName(), Source->TypeCode(), Source->TypeName(), Script);
}

String VariableTypeName(const TfsCustomVariable* Item) {
  static const char* const kNames[] = {"Integer", "Boolean", "Extended", "Char",    "String",
                                       nullptr,   "Array",   "Variant",  nullptr,   "Variant"};
  TfsTypeCode code = Item->TypeCode();
  if (code > tcConstructor) return "Variant";
  return kNames[code] ? String(kNames[code]) : Item->TypeName();
}

// ---------------------------------------------------------------- literals

Variant ParseConstantText(const String& Text) {
  if (Text.empty()) return Null();
  if (Text[0] == '\'') return Variant(Text.size() >= 2 ? std::string_view(Text).substr(1, Text.size() - 2) : std::string_view());
  // Most literals are a few decimal digits: read at once, as the general reading below would
  // (nine digits stay within 32 bits).
  if (Text.size() <= 9) {
    Integer small = 0;
    std::size_t n = 0;
    for (; n < Text.size() && Text[n] >= '0' && Text[n] <= '9'; ++n) small = small * 10 + (Text[n] - '0');
    if (n == Text.size()) return Variant(small);
  }
  Int64 i = 0;
  if (TryStrToInt64(Text, i)) {
    // Negative values come only from signature defaults and stay within 32 bits.
    if (i >= 0 && i <= 2147483647) return Variant(static_cast<Integer>(i));
    if (i < 0) return Variant(static_cast<Integer>(i));
    return Variant(i);
  }
  // Literals are written with a dot whatever the user's decimal separator is: the settings
  // made once (a copy per literal copied a dozen month names), the separators alone read.
  static const TFormatSettings kLiteralSettings = [] {
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    return fs;
  }();
  Extended f = 0;
  if (!TryStrToFloat(Text, f, kLiteralSettings)) throw EConvertError(Format(SInvalidFloat, {Text}));
  return Variant(static_cast<double>(f));
}

TPoint SourcePosToPoint(const String& Pos) {
  if (Pos.empty()) return TPoint{0, 0};
  std::size_t colon = Pos.find(':');
  String line = Pos.substr(0, colon);
  String column = colon == String::npos ? String() : Pos.substr(colon + 1);
  return TPoint{StrToInt(column), StrToInt(line)};
}

// ---------------------------------------------------------------- signatures

namespace {

// What a signature's text says, worked out once per process: registering the modules reads a
// thousand signatures into every new script, and the text of each is the same every time.
// Type codes and named defaults are not part of it: they are looked up in the script at
// each registration, as the script then knows them.
struct TSignatureGroup {
  std::vector<String> Names;
  bool VarParam = false;
  String TypeName;
  enum TDefault : Byte { dNone, dLiteral, dNamed } Default = dNone;
  Variant Literal = Null();
  String DefaultName;  // dNamed: the word after "="
};

struct TSignatureShape {
  String Name;
  bool Macro = false;
  String TypeName;
  std::vector<TSignatureGroup> Groups;
};

// Reads one parameter group ("var a, b: Integer = 1") into Group. Answers false when the group
// declares nothing (names without a type, at ")" or the end of the text); Last false when no
// group follows.
bool ReadParamGroup(TfsParser& P, TSignatureGroup& Group, bool& Last) {
  Last = true;
  for (;;) {
    P.SkipBlanksAndComments();
    if (P.Position() > P.Size()) return false;
    String word = P.ReadWordToken();
    if (!word.empty()) {
      if (SameText(word, "var")) Group.VarParam = true;
      else if (!SameText(word, "const")) Group.Names.push_back(word);
      continue;
    }
    String punct = P.ReadPunctuation();
    if (punct == ":") break;
    if (punct == ")" || punct.empty()) return false;  // names without a type declare nothing
  }
  Group.TypeName = P.ReadWordToken();
  P.SkipBlanksAndComments();
  int before = P.Position();
  if (P.ReadPunctuation() == "=") {
    String text = P.ReadNumberLiteral();
    if (text.empty()) text = P.ReadStringLiteral();
    if (text.empty()) {
      P.SkipBlanksAndComments();
      int minus = P.Position();
      if (P.ReadPunctuation() == "-") text = "-" + P.ReadNumberLiteral();
      else P.MoveTo(minus);
    }
    if (!text.empty()) {
      Group.Default = TSignatureGroup::dLiteral;
      Group.Literal = ParseConstantText(text);
    } else {
      Group.Default = TSignatureGroup::dNamed;
      Group.DefaultName = P.ReadWordToken();
    }
  } else {
    P.MoveTo(before);
  }
  P.SkipBlanksAndComments();
  Last = P.ReadPunctuation() != ";";
  return true;
}

std::unique_ptr<TSignatureShape> ReadSignature(const String& Signature) {
  auto shape = std::make_unique<TSignatureShape>();
  TfsParser p;
  p.LoadSource(Signature);
  String kind = p.ReadWordToken();
  shape->Macro = StartsText("macro", kind);
  if (shape->Macro) kind = kind.substr(5);
  bool isFunction = SameText(kind, "function");
  shape->Name = p.ReadWordToken();
  if (isFunction) {
    std::size_t colon = Signature.rfind(':');
    if (colon != String::npos) {
      TfsParser t;
      t.LoadSource(Signature.substr(colon + 1));
      shape->TypeName = t.ReadWordToken();
    }
  }
  p.SkipBlanksAndComments();
  if (p.ReadPunctuation() == "(") {
    for (bool last = false; !last;) {
      TSignatureGroup group;
      if (!ReadParamGroup(p, group, last)) break;
      shape->Groups.push_back(std::move(group));
    }
  }
  return shape;
}

// Shapes are kept for the life of the process, up to a bound: a host that makes signatures
// up as it goes must not grow the table without end.
constexpr std::size_t kMaxKeptSignatures = 8192;

const TSignatureShape& SignatureShape(const String& Signature, std::unique_ptr<TSignatureShape>& Unkept) {
  static std::mutex lock;
  static std::unordered_map<String, std::unique_ptr<TSignatureShape>> kept;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = kept.find(Signature); it != kept.end()) return *it->second;
  }
  // Read outside the lock; a text that does not read (a bad literal) raises every time.
  std::unique_ptr<TSignatureShape> shape = ReadSignature(Signature);
  std::lock_guard<std::mutex> guard(lock);
  if (kept.size() >= kMaxKeptSignatures) {
    Unkept = std::move(shape);
    return *Unkept;
  }
  auto [it, added] = kept.emplace(Signature, std::move(shape));
  return *it->second;
}

}  // namespace

void ParseSignatureInto(const String& Signature, TfsScript* Script, TfsCustomVariable* Item) {
  std::unique_ptr<TSignatureShape> unkept;
  const TSignatureShape& shape = SignatureShape(Signature, unkept);
  Item->SetName(shape.Name);
  Item->SetTypeCode(TypeCodeOfName(shape.TypeName, Script));
  Item->SetTypeName(shape.TypeName);
  Item->SetMacro(shape.Macro);
  for (const TSignatureGroup& g : shape.Groups) {
    Variant def = Null();
    if (g.Default == TSignatureGroup::dLiteral) {
      def = g.Literal;
    } else if (g.Default == TSignatureGroup::dNamed) {
      TfsCustomVariable* named = Script ? Script->LookupName(g.DefaultName) : nullptr;
      if (named) def = named->FetchValue();
    }
    TfsTypeCode code = TypeCodeOfName(g.TypeName, Script);
    for (std::size_t i = 0; i < g.Names.size(); ++i) {
      bool last = i + 1 == g.Names.size();
      auto* param = new TfsParamItem(g.Names[i], code, g.TypeName, last && !VarIsNull(def), g.VarParam);
      if (last) param->SetDefaultValue(def);
      Item->AddParam(param);
    }
  }
}

TfsCustomVariable* ParseSignature(const String& Signature, TfsScript* Script) {
  auto item = std::make_unique<TfsCustomVariable>(String(), tcClass, String());
  ParseSignatureInto(Signature, Script, item.get());
  return item.release();
}
