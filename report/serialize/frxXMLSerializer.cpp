#include "report/serialize/frxXMLSerializer.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/Scope.h"
#include "core/PiecesStream.h"
#include "core/NamedEncodings.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/model/frxFormUtils.h"
#include "report/common/frxKind.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUnicodeUtils.h"
#include "report/common/frxUtils.h"
#include "report/serialize/frxXML.h"
#include "core/UserTexts.h"
#include "core/XmlText.h"
#include "core/Format.h"
#include "gui/Pictures.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <memory>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Floats are written with "." whatever the locale, so a file reads the same everywhere.
const TFormatSettings& PointSettings() {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = '.';
    return f;
  }();
  return fs;
}

// An attribute value as text: unescaped. The document decoded its bytes when it read them, in
// the file's encoding (TfrxXMLEncoding).
String AttrText(std::string_view Value) { return XMLUnescapeText(Value); }

// The value unescaped, decoded into Buffer only when it holds an entity: nearly every value of
// a number or a name holds none and is converted where it stands, without a text of its own.
std::string_view UnescapedView(std::string_view Value, String& Buffer) {
  if (Value.find('&') == std::string_view::npos) return Value;
  Buffer = XMLUnescapeText(Value);
  return Buffer;
}

// A float's value as StrToFloatAnySep reads its unescaped text. Whole numbers of up to 15
// digits, which positions and sizes nearly always are, are that number exactly, read as they
// stand: the general reading copies the text to put the locale's separator in and scans it.
Extended AttrFloat(std::string_view Value) {
  std::string_view digits = Value;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  if (!digits.empty() && digits.size() <= 15 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Int64 whole = 0;
    for (char c : digits) whole = whole * 10 + (c - '0');
    // "-0" is the negative zero the scanner gives.
    if (!(negative && whole == 0)) return static_cast<Extended>(negative ? -whole : whole);
  }
  return StrToFloatAnySep(XMLUnescapeText(Value));
}

// What the document writer gathers before it writes to the stream.
constexpr std::size_t kWriteChunk = 32 * 1024;

bool IsReportObjectClass(TClass Class) {
  return Class && !Class->IsAbstract() && Class->InheritsFrom(TfrxComponent::StaticClass()) &&
         !Class->InheritsFrom(TfrxReport::StaticClass());
}

}  // namespace

// The text being written, appended to without the string's out-of-line calls: a report's
// text is tens of thousands of short pieces. The string is kept as long as its capacity while
// the writing goes on, the length written counted here, and it is cut to that length when the
// writing ends.
//
// A binary value goes where the text goes: into a list of binary values beside it (an
// element's), or, for text on its way to a stream, straight to that stream as digits after the
// text so far; else into the text as digits.
class TfrxTextOut {
public:
  explicit TfrxTextOut(String& Text) : FText(Text) {
    const std::size_t length = Text.size();
    Text.resize(std::max<std::size_t>(Text.capacity(), length + 64));
    FBegin = Text.data();
    FAt = FBegin + length;
    FEnd = FBegin + Text.size();
  }
  ~TfrxTextOut() { FText.resize(Length()); }
  TfrxTextOut(const TfrxTextOut&) = delete;
  TfrxTextOut& operator=(const TfrxTextOut&) = delete;

  const char* Data() const { return FBegin; }
  std::size_t Length() const { return static_cast<std::size_t>(FAt - FBegin); }
  void Clear() { FAt = FBegin; }
  void SetBinaries(TXmlBinaries* Value) { FBinaries = Value; }
  // The binary values kept beside the text so far; none when they go into the text.
  std::size_t BinaryCount() const { return FBinaries ? FBinaries->size() : 0; }
  bool KeepsBinaries() const { return FBinaries != nullptr; }
  void SetStream(TStream* Value) { FStream = Value; }

  // A binary value's digits, or the value kept beside the text. An element kept in memory
  // (a copy, a source object, a prepared page) keeps every value as its bytes, however small:
  // a picture's bytes would otherwise be spelt in digits and read back at every copy and at
  // every page built for printing.
  void AppendBinary(const TBytePieces& Bytes) {
    if (FBinaries && !Bytes.Empty()) {
      FBinaries->push_back({Length(), Bytes});
      return;
    }
    if (2 * Bytes.Size() >= MinXmlBinaryDigits) {
      if (FStream) {
        FStream->WriteBuffer(FBegin, static_cast<Int64>(Length()));
        Clear();
        WriteXmlDigits(FStream, Bytes);
        return;
      }
    }
    if (static_cast<std::size_t>(FEnd - FAt) < 2 * Bytes.Size()) Grow(2 * Bytes.Size());
    Bytes.ForEach([this](const Byte* Data, std::size_t Count) { FAt = EncodeXmlHex(Data, Count, FAt); });
  }

  TfrxTextOut& operator+=(char C) {
    if (FAt == FEnd) Grow(1);
    *FAt++ = C;
    return *this;
  }
  TfrxTextOut& operator+=(std::string_view S) {
    if (static_cast<std::size_t>(FEnd - FAt) < S.size()) Grow(S.size());
    std::memcpy(FAt, S.data(), S.size());
    FAt += S.size();
    return *this;
  }
  void AppendBlanks(std::size_t Count) {
    if (static_cast<std::size_t>(FEnd - FAt) < Count) Grow(Count);
    std::memset(FAt, ' ', Count);
    FAt += Count;
  }
  void AppendInt(Int64 Value) {
    if (FEnd - FAt < 24) Grow(24);
    FAt = std::to_chars(FAt, FEnd, Value).ptr;
  }
  // Attribute values: LF, CR, '"', '&', '<' and '>' as &#N; (all six below 100: two digits).
  void AppendEscaped(std::string_view S) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
      const char c = S[i];
      if (c != '\n' && c != '\r' && c != '"' && c != '&' && c != '<' && c != '>') continue;
      *this += S.substr(from, i - from);
      if (FEnd - FAt < 5) Grow(5);
      FAt[0] = '&';
      FAt[1] = '#';
      FAt[2] = static_cast<char>('0' + c / 10);
      FAt[3] = static_cast<char>('0' + c % 10);
      FAt[4] = ';';
      FAt += 5;
      from = i + 1;
    }
    *this += S.substr(from);
  }

private:
  void Grow(std::size_t Need) {
    const std::size_t length = Length();
    FText.resize(std::max(FText.size() * 2, length + Need));
    FBegin = FText.data();
    FAt = FBegin + length;
    FEnd = FBegin + FText.size();
  }

  String& FText;
  char* FBegin;
  char* FAt;
  char* FEnd;
  TXmlBinaries* FBinaries = nullptr;
  TStream* FStream = nullptr;
};

namespace {

// ` PrefixName="`: the head of one attribute, its value and closing quote to follow.
void OpenAttr(TfrxTextOut& Out, const String& Prefix, const String& Name) {
  Out += ' ';
  Out += Prefix;
  Out += Name;
  Out += "=\"";
}

// Whole numbers below 15 digits, which positions and sizes nearly always are, are written as
// their plain digits: what FloatToStr writes for them. Such numbers are exact doubles, so the
// test and the conversion run on the double, without the x87 rounding-mode switches that
// truncating the long double costs.
bool AsWholeNumber(Extended Value, Int64& Whole) {
  const double d = static_cast<double>(Value);
  if (static_cast<Extended>(d) != Value || !(std::fabs(d) < 1e15)) return false;
  Whole = static_cast<Int64>(d);
  return static_cast<double>(Whole) == d && !(Whole == 0 && std::signbit(d));
}

// A float as FloatToStr writes it with ".".
void AppendFloat(TfrxTextOut& Out, Extended Value) {
  Int64 whole;
  if (AsWholeNumber(Value, whole)) Out.AppendInt(whole);
  else Out += FloatToStr(Value, PointSettings());
}

// The text of an object without its last line end, escaped.
// The attribute that carries a text object's text.
const String kTextAttribute = "Text";

void AppendTextAttr(TfrxTextOut& Out, const String& Prefix, const String& Text, const String& Name = kTextAttribute) {
  std::string_view text(Text);
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
  else if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  OpenAttr(Out, Prefix, Name);
  Out.AppendEscaped(text);
  Out += '"';
}

// Text without the codes 0..32 at both ends, in place.
std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= 32) Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32) Text.remove_suffix(1);
  return Text;
}

// Calls Fn(name, value) for each name="value" of an attribute text, values still escaped. A
// name without a value, or an empty name, ends the text. Name and value are views into Text: a
// report's every attribute passes here, and copying each (most are longer than a string keeps
// in place) cost more than applying many of them.
template <class F> void ForEachAttribute(const String& Text, std::size_t From, F&& Fn) {
  std::size_t pos = From;
  const std::size_t n = Text.size();
  while (pos < n) {
    std::size_t open = Text.find('"', pos);
    if (open == String::npos) break;
    std::string_view name = TrimView(std::string_view(Text).substr(pos, open - pos));
    if (!name.empty() && name.back() == '=') name = TrimView(name.substr(0, name.size() - 1));
    if (name.empty()) break;
    std::size_t close = Text.find('"', open + 1);
    const std::string_view value =
        std::string_view(Text).substr(open + 1, close == String::npos ? String::npos : close - open - 1);
    Fn(name, value);
    if (close == String::npos) break;
    pos = close + 1;  // the next attribute may follow without a blank
  }
}

template <class F> void ForEachAttribute(const String& Text, F&& Fn) { ForEachAttribute(Text, 0, Fn); }

}  // namespace

namespace {

// An enumeration's name that the reader takes back as it stands: no blanks, entities or
// digits to take it for a number.
bool IsPlainEnumName(const String& Name) {
  if (Name.empty() || !(std::isalpha(static_cast<unsigned char>(Name[0])) || Name[0] == '_')) return false;
  return std::all_of(Name.begin(), Name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Whether an enumeration's value goes across a copy as it stands: its name is written, and the
// reader takes that name back to the same value.
bool EnumCopiesStraight(const TEnumInfo& Enum, Int64 Value) {
  if (Value < Enum.MinValue() || Value > Enum.MaxValue()) return false;
  const String& name = Enum.NameOf(static_cast<int>(Value));
  return IsPlainEnumName(name) && Enum.ValueOf(name) == Value;
}

}  // namespace

// The stored properties of one class as the writer goes through them, in one array read at
// every object of the class: the kind the writer switches on, the accessor, the stored
// condition, the default, and the head ` Name="` of the attribute ready to append. Kinds that
// are never written (handlers, arrays, records) are left out.
class TfrxAttributePlan {
public:
  enum TStepKind : unsigned char { kOrd, kEnum, kFloat, kStr, kVariant, kReference, kObject };
  enum TPlace : unsigned char { kNoPlace, kLeft, kTop };
  struct TStep {
    const TPropInfo* Prop;
    const TPropAccessor* Access;
    const std::function<bool(const TObject*)>* Stored;  // nullptr: always stored
    Int64 OrdDefault;
    std::uint32_t HeadAt;  // where ` Name="` starts in Heads
    std::uint32_t HeadLength;
    TStepKind Kind;
    bool HasDefault;
    TPlace Place;  // Left or Top, which PropsToAttributesAt gives
    // What the reader finds by the name on an object of the class, and whether it sets the
    // value through that property alone (no name the reader takes apart: Text, PropData, the
    // compact one-letter names of prepared pages).
    const TPropInfo* ReadProp = nullptr;
    bool Plain = false;
    // Whether the property can be set, asked once: the answer is behind two pointers and a
    // virtual call, and a copy asks for every value.
    bool Writable = false;
    // An owned object's kind as its declared class tells it, so that most values need no kind
    // test of their own; Asked where a value of the class may be either.
    enum TSub : unsigned char { kSubAsked, kSubWide, kSubList, kSubObject, kSubNone };
    TSub Sub = kSubAsked;
    // The kind of an owned object's value (not nullptr).
    TSub SubOf(const TObject* Value) const {
      if (Sub != kSubAsked) return Sub;
      const TClass c = Value->ClassType();
      return c->InheritsFrom(TWideStrings::StaticClass()) ? kSubWide
             : c->InheritsFrom(TStrings::StaticClass())   ? kSubList
             : c->InheritsFrom(TPersistent::StaticClass()) ? kSubObject
                                                            : kSubNone;
    }
    // For an enumeration, the values from its least on (64 of them) that go across a copy as
    // they stand, decided once for the class instead of at every copy.
    std::uint64_t StraightEnums = 0;
    // Whether an ordinal of the value is written: default values only when asked for.
    bool Writes(Int64 Value, bool Defaults) const { return Defaults || !HasDefault || Value != OrdDefault; }
  };

  explicit TfrxAttributePlan(TClass Class) : FClass(Class) {
    for (const TPropInfo* p : Class->Properties()) {
      TStep step{p, p->Access.get(), p->StoredFn ? &p->StoredFn : nullptr, p->OrdDefault, 0, 0, kOrd, p->HasDefault,
                 kNoPlace};
      switch (p->Kind) {
        case tkInteger: case tkChar: case tkWChar: case tkSet: case tkInt64: step.Kind = kOrd; break;
        case tkEnumeration:
          step.Kind = kEnum;
          for (Int64 v = p->Enum->MinValue(); v <= p->Enum->MaxValue() && v - p->Enum->MinValue() < 64; ++v)
            if (EnumCopiesStraight(*p->Enum, v)) step.StraightEnums |= std::uint64_t(1) << (v - p->Enum->MinValue());
          break;
        case tkFloat:
          step.Kind = kFloat;
          step.Place = p->Name == "Left" ? kLeft : p->Name == "Top" ? kTop : kNoPlace;
          break;
        case tkString: case tkLString: case tkWString: step.Kind = kStr; break;
        case tkVariant: step.Kind = kVariant; break;
        case tkClass:
          step.Kind = p->IsReference() ? kReference : kObject;
          if (step.Kind == kObject) step.Sub = DeclaredSub(p->PropClass());
          break;
        default: continue;  // handlers, arrays, records
      }
      step.HeadAt = static_cast<std::uint32_t>(FHeads.size());
      FHeads += ' ';
      FHeads += p->Name;
      FHeads += "=\"";
      step.HeadLength = static_cast<std::uint32_t>(FHeads.size()) - step.HeadAt;
      step.ReadProp = Class->FindProperty(p->Name);
      step.Plain = step.ReadProp == p && p->Name.size() > 1 && !SameText(p->Name, kTextAttribute) &&
                   !SameText(p->Name, "PropData");
      step.Writable = p->Writable();
      FSteps.push_back(step);
    }
  }
  TClass Class() const { return FClass; }
  const std::vector<TStep>& Steps() const { return FSteps; }
  std::string_view Head(const TStep& Step) const { return std::string_view(FHeads).substr(Step.HeadAt, Step.HeadLength); }

private:
  // What every value of a declared class is; Asked where its subclasses may be lists and
  // other objects alike.
  static TStep::TSub DeclaredSub(TClass Declared) {
    if (!Declared) return TStep::kSubAsked;
    const TClass wide = TWideStrings::StaticClass(), list = TStrings::StaticClass();
    if (Declared->InheritsFrom(wide)) return TStep::kSubWide;
    if (Declared->InheritsFrom(list)) return TStep::kSubList;
    if (Declared->InheritsFrom(TPersistent::StaticClass()) && !wide->InheritsFrom(Declared) &&
        !list->InheritsFrom(Declared))
      return TStep::kSubObject;
    return TStep::kSubAsked;
  }

  TClass FClass;
  std::vector<TStep> FSteps;
  String FHeads;
};

namespace {

// The plans of every class written so far. Classes live as long as the program, and so do
// their plans.
const TfrxAttributePlan& SharedPlanOf(TClass Class) {
  static std::mutex lock;
  static std::unordered_map<TClass, std::unique_ptr<TfrxAttributePlan>> plans;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<TfrxAttributePlan>& plan = plans[Class];
  if (!plan) plan = std::make_unique<TfrxAttributePlan>(Class);
  return *plan;
}

}  // namespace

const TfrxAttributePlan& TfrxXMLSerializer::PlanOf(TClass Class) {
  // The slots are the thread's, not the serializer's: a serializer is made for every object
  // copied or built, and slots of its own started empty, each class then taking the lock.
  // A slot by the class's address, spread by a multiplicative hash.
  constexpr int kPlanSlotBits = 4;
  thread_local const TfrxAttributePlan* slots[1 << kPlanSlotBits] = {};
  const auto hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Class)) * 0x9E3779B97F4A7C15ull;
  const TfrxAttributePlan*& slot = slots[hash >> (64 - kPlanSlotBits)];
  if (!slot || slot->Class() != Class) slot = &SharedPlanOf(Class);
  return *slot;
}

TfrxXMLSerializer::TfrxXMLSerializer(TStream* Stream) : FStream(Stream) {}

TfrxXMLSerializer::~TfrxXMLSerializer() = default;

// Made when first asked for: a serializer lives for every object copied, and nearly all of them
// fail at nothing.
TStrings* TfrxXMLSerializer::Errors() const {
  if (!FErrors) {
    FErrors = std::make_unique<TStringList>();
    FErrors->SetSorted(true);
    FErrors->SetDuplicates(dupIgnore);
  }
  return FErrors.get();
}

TfrxReport* TfrxXMLSerializer::Report() const { return FOwner ? FOwner->FindParentReport() : nullptr; }

String TfrxXMLSerializer::ObjectLabel(TPersistent* Object) const {
  if (auto* c = dynamic_cast<TComponent*>(Object); c && !c->Name().empty()) return c->Name();
  return Object->ClassName();
}

void TfrxXMLSerializer::AddError(TPersistent* Object, const String& Attribute, const String& Message) {
  if (!FCollectErrors) return;
  Errors()->Add(ObjectLabel(Object) + "." + Attribute + ": " + Message);
}

// ---------------------------------------------------------------- writing

String TfrxXMLSerializer::PropsToAttributes(TPersistent* Object, const String& Prefix, TXmlBinaries* Binaries) {
  String out;
  // Most objects' attributes fit; the text grows once instead of a string of regrowths.
  out.reserve(256);
  String prefix = Prefix;
  {
    TfrxTextOut text(out);
    text.SetBinaries(Binaries);
    AppendAttributes(Object, prefix, text);
  }
  return out;
}

// One stored property of Object as AppendAttributes writes it. Inlined into the loop over a
// class's steps: a report's every property passes here at each save and each put-back's
// comparison, and the call, its frame and the head's closure cost as much as most values.
[[gnu::always_inline]] inline void TfrxXMLSerializer::AppendStep(const TfrxAttributePlan& plan, std::size_t Step,
                                                                 TPersistent* Object, String& Prefix,
                                                                 TfrxTextOut& out) {
  const TfrxAttributePlan::TStep& step = plan.Steps()[Step];
  // The head of an attribute: the plan's ` Name="`, with the sub-object's path after the blank.
  const auto head = [&plan, &Prefix, &out](const TfrxAttributePlan::TStep& s) {
    const std::string_view h = plan.Head(s);
    if (Prefix.empty()) {
      out += h;
    } else {
      out += ' ';
      out += Prefix;
      out += h.substr(1);
    }
  };
  const TPropAccessor& a = *step.Access;
  switch (step.Kind) {
    case TfrxAttributePlan::kOrd: {
      Int64 v = a.GetOrd(Object);
      if (step.Writes(v, FSaveDefaultValues)) {
        head(step);
        out.AppendInt(v);
        out += '"';
      }
      break;
    }
    case TfrxAttributePlan::kEnum: {
      Int64 v = a.GetOrd(Object);
      if (step.Writes(v, FSaveDefaultValues)) {
        head(step);
        out += step.Prop->Enum->NameOf(static_cast<int>(v));
        out += '"';
      }
      break;
    }
    case TfrxAttributePlan::kFloat: {
      Extended v = step.Place != TfrxAttributePlan::kNoPlace && Object == FPlaced
                       ? (step.Place == TfrxAttributePlan::kLeft ? FPlacedLeft : FPlacedTop)
                       : a.GetFloat(Object);
      // A value no reader accepts is left out rather than written.
      if (std::isfinite(static_cast<double>(v))) {
        head(step);
        AppendFloat(out, v);
        out += '"';
      }
      break;
    }
    case TfrxAttributePlan::kStr: {
      String v = a.GetStr(Object);
      if (!v.empty() || FSaveDefaultValues) {
        head(step);
        out.AppendEscaped(v);
        out += '"';
      }
      break;
    }
    case TfrxAttributePlan::kVariant: {
      String v = VariantToXMLText(a.GetVariant(Object));
      if (!v.empty()) {
        head(step);
        out += v;
        out += '"';
      }
      break;
    }
    case TfrxAttributePlan::kReference: {
      TObject* value = a.GetObj(Object);
      if (!value) break;
      String name = QualifiedComponentName(Report(), static_cast<TComponent*>(value));
      if (!name.empty()) {
        head(step);
        out += name;
        out += '"';
      }
      break;
    }
    case TfrxAttributePlan::kObject: {
      TObject* value = a.GetObj(Object);
      if (!value) break;
      const TPropInfo* p = step.Prop;
      const auto sub = step.SubOf(value);
      if (sub == TfrxAttributePlan::TStep::kSubWide) {
        // never stored
      } else if (sub == TfrxAttributePlan::TStep::kSubList) {
        auto* list = static_cast<TStrings*>(value);
        // The lines joined by CR LF, escaped as one text.
        out += ' ';
        out += Prefix;
        out += p->Name;
        out += ".Text=\"";
        for (int i = 0; i < list->Count(); ++i) {
          if (i > 0) out += "&#13;&#10;";
          out.AppendEscaped(list->Strings(i));
        }
        out += '"';
      } else if (sub == TfrxAttributePlan::TStep::kSubObject) {
        const std::size_t length = Prefix.size();
        Prefix += p->Name;
        Prefix += '.';
        TScopeExit restore([&] { Prefix.resize(length); });
        AppendAttributes(static_cast<TPersistent*>(value), Prefix, out);
      }
      break;
    }
  }
}

// Every object and sub-object of a report is written at each change the designer makes (its
// undo snapshot): values go straight into Out, escaped there, without texts of their own.
void TfrxXMLSerializer::AppendAttributes(TPersistent* Object, String& Prefix, TfrxTextOut& out) {
  // Kinds through the class table: failed dynamic_casts here cost more than the writing.
  auto* component = KindOf<TfrxComponent>(Object);
  bool wasWriting = component && component->IsWriting();
  if (component) component->SetIsWriting(true);
  TScopeExit clear([&] {
    if (component) component->SetIsWriting(wasWriting);
  });

  const TfrxAttributePlan& plan = PlanOf(Object->ClassType());
  for (std::size_t i = 0; i < plan.Steps().size(); ++i) {
    const TfrxAttributePlan::TStep& step = plan.Steps()[i];
    if (step.Stored && !(*step.Stored)(Object)) continue;
    AppendStep(plan, i, Object, Prefix, out);
  }
  if (component && component->IsTextObject()) AppendTextAttr(out, Prefix, component->ObjectTextUtf8());
  WritePropData(Object, Prefix, out);
}

namespace {

// Whether a value's bytes end with the whole of Block itself (not a copy of it).
bool EndsWithWholeBlock(const TBytePieces& Bytes, const TBytes* Block) {
  if (Bytes.Pieces().empty()) return false;
  const TBytePieces::TPiece& last = Bytes.Pieces().back();
  return last.Block.get() == Block && last.Offset == 0 && last.Length == Block->size();
}

}  // namespace

void TfrxXMLSerializer::WritePropData(TPersistent* Object, const String& Prefix, TfrxTextOut& Out) {
  const std::size_t index = Out.BinaryCount();
  auto* picture = (FPlainClasses || FSavedPlain) && Out.KeepsBinaries() ? KindOf<TPicture>(Object) : nullptr;
  const TGraphic* graphic = picture ? picture->Graphic() : nullptr;
  const TBytes* block = graphic ? graphic->WrittenBlock() : nullptr;
  if (picture && index < FSavedCount && FSavedPlain[index]) {
    // A picture saved plain: a graphic of the saved class holding the saved block (which the
    // saved value keeps alive, so no other bytes can stand at its address) writes the saved
    // value. One that holds it no more plain was changed in what its bytes do not show.
    const TBytePieces& saved = FSavedBinaries[index].Bytes;
    if (!block) FLostPlain = true;
    else if (graphic->ClassType() == FSavedPlain[index] && EndsWithWholeBlock(saved, block)) {
      OpenAttr(Out, Prefix, "PropData");
      Out.AppendBinary(saved);
      Out += '"';
      return;
    }
  }
  const TBytePieces bytes = PropDataBytes(Object);
  if (bytes.Empty()) return;
  // Its bytes end with the block itself, whole, unless the block is so small that the stream
  // copied it: such a picture is compared by its bytes.
  if (FPlainClasses && block && EndsWithWholeBlock(bytes, block)) {
    FPlainClasses->resize(index, nullptr);
    FPlainClasses->push_back(graphic->ClassType());
  }
  OpenAttr(Out, Prefix, "PropData");
  Out.AppendBinary(bytes);
  Out += '"';
}

namespace {

// A filer that writes nothing and tells whether an object defines a property the writer would
// write (one with data and a way to write it): the writer writes nothing else.
class TDefinedDataProbe final : public TFiler {
public:
  TDefinedDataProbe() : TFiler(nullptr) {}
  void DefineProperty(const String&, const std::function<void(TReader*)>&, const std::function<void(TWriter*)>& WriteData,
                      bool HasData) override {
    FAny = FAny || (HasData && WriteData);
  }
  void DefineBinaryProperty(const String&, const std::function<void(TStream*)>&,
                            const std::function<void(TStream*)>& WriteData, bool HasData) override {
    FAny = FAny || (HasData && WriteData);
  }
  bool Any() const { return FAny; }

private:
  bool FAny = false;
};

}  // namespace

// Written into a stream of pieces, so that a picture's block is referred to, not copied. Most
// objects and sub-objects define nothing to write, and each is written twice a run (the copy
// kept while it runs and the comparison that puts it back): they are asked first, without a
// writer and its stream made and freed for each.
TBytePieces TfrxXMLSerializer::PropDataBytes(TPersistent* Object) {
  {
    TDefinedDataProbe probe;
    Object->DefineProperties(&probe);
    if (!probe.Any()) return TBytePieces();
  }
  TPiecesStream data;
  {
    TWriter writer(&data);
    writer.SetRoot(FOwner);
    writer.SetLookupRoot(FOwner);
    Object->DefineProperties(&writer);
  }
  return data.Pieces();
}

void TfrxXMLSerializer::ElementText(TfrxComponent* Object, bool IsRoot, String& Text, TXmlBinaries& Binaries) {
  TfrxTextOut out(Text);
  out.SetBinaries(&Binaries);
  if (!IsRoot) {
    out += "Name=\"";
    out += Object->Name();
    out += '"';
  }
  String prefix;
  AppendAttributes(Object, prefix, out);
}

void TfrxXMLSerializer::WriteObject(TfrxComponent* Object, TfrxXMLItem* Item, bool SaveChildren, bool IsRoot) {
  Item->SetName(Object->ClassName());
  // Written into the one buffer of the whole tree, which has grown to an element's size after
  // the first few, and kept at its own size: a text grown from nothing at every element costs
  // more than its copy.
  FScratch.clear();
  TXmlBinaries binaries;
  ElementText(Object, IsRoot, FScratch, binaries);
  Item->SetText(String(FScratch), std::move(binaries));
  if (!SaveChildren) return;
  for (int i = 0; i < Object->ObjectCount(); ++i) WriteObject(Object->Objects(i), Item->AddChild(), true, false);
}

bool TfrxXMLSerializer::WritesOwnAs(TfrxComponent* Object, std::string_view Text, const TXmlBinary* Binaries,
                                    std::size_t Count, bool IsRoot, const TClass* Plain) {
  String& text = FScratch;
  text.clear();
  TXmlBinaries& binaries = FScratchBinaries;
  binaries.clear();
  FSavedBinaries = Binaries;
  FSavedPlain = Plain;
  FSavedCount = Plain ? Count : 0;
  FLostPlain = false;
  TScopeExit forget([this] {
    FSavedPlain = nullptr;
    FSavedCount = 0;
  });
  ElementText(Object, IsRoot, text, binaries);
  if (FLostPlain || text != Text || binaries.size() != Count) return false;
  for (std::size_t i = 0; i < Count; ++i)
    if (binaries[i].At != Binaries[i].At || !(binaries[i].Bytes == Binaries[i].Bytes)) return false;
  return true;
}

void TfrxXMLSerializer::SaveTree(TfrxComponent* Root, TfrxSavedTree& Saved) {
  if (!FOwner) FOwner = Root;
  Saved.FNodes.clear();
  Saved.FText.clear();
  Saved.FBinaries.clear();
  Saved.FPlainClasses.clear();
  std::vector<TClass> plain;
  FPlainClasses = &plain;
  TScopeExit forget([this] { FPlainClasses = nullptr; });
  // Depth first, each node's subtree closed when its last child is done.
  struct TOpen {
    TfrxComponent* Object;
    std::uint32_t Node;
    int Next;  // the next child to save
  };
  std::vector<TOpen> open;
  auto save = [&](TfrxComponent* Object, bool IsRoot) {
    const auto node = static_cast<std::uint32_t>(Saved.FNodes.size());
    const std::size_t at = Saved.FText.size();
    const auto binaryAt = static_cast<std::uint32_t>(Saved.FBinaries.size());
    // Written into the element's buffer and appended: the writer takes its text's whole room
    // as it starts, which for the saved text is every element's before it.
    FScratch.clear();
    FScratchBinaries.clear();
    plain.clear();
    ElementText(Object, IsRoot, FScratch, FScratchBinaries);
    Saved.FText += FScratch;
    for (TXmlBinary& b : FScratchBinaries) Saved.FBinaries.push_back(std::move(b));
    plain.resize(FScratchBinaries.size(), nullptr);
    Saved.FPlainClasses.insert(Saved.FPlainClasses.end(), plain.begin(), plain.end());
    Saved.FNodes.push_back({Object->ClassType(), at, Saved.FText.size() - at, binaryAt,
                            static_cast<std::uint32_t>(Saved.FBinaries.size()) - binaryAt,
                            static_cast<std::uint32_t>(Object->ObjectCount()), 0});
    open.push_back({Object, node, 0});
  };
  save(Root, true);
  while (!open.empty()) {
    TOpen& top = open.back();
    if (top.Next < top.Object->ObjectCount()) {
      save(top.Object->Objects(top.Next++), false);
      continue;
    }
    Saved.FNodes[top.Node].End = static_cast<std::uint32_t>(Saved.FNodes.size());
    open.pop_back();
  }
}

bool TfrxXMLSerializer::PutBack(TfrxComponent* Root, const TfrxSavedTree& Saved) {
  if (!FOwner) FOwner = Root;
  if (Saved.Empty()) return false;
  using TNode = TfrxSavedTree::TNode;
  const std::vector<TNode>& nodes = Saved.FNodes;
  // The same classes and child counts all the way down, in document order.
  {
    std::vector<TfrxComponent*> walk{Root};
    std::size_t at = 0;
    while (!walk.empty()) {
      TfrxComponent* object = walk.back();
      walk.pop_back();
      if (at >= nodes.size()) return false;
      const TNode& node = nodes[at++];
      if ((node.Class != object->ClassType() && node.Class->Name() != object->ClassType()->Name()) ||
          node.ChildCount != static_cast<std::uint32_t>(object->ObjectCount()))
        return false;
      for (int i = object->ObjectCount() - 1; i >= 0; --i) walk.push_back(object->Objects(i));
    }
    if (at != nodes.size()) return false;
  }
  auto writesAsSaved = [&](TfrxComponent* Object, const TNode& Node, bool IsRoot) {
    return WritesOwnAs(Object, Saved.TextOf(Node), Saved.FBinaries.data() + Node.BinaryAt, Node.BinaryCount, IsRoot,
                       Saved.FPlainClasses.data() + Node.BinaryAt);
  };
  if (!writesAsSaved(Root, nodes[0], true)) return false;
  // Depth first, each object with its node: an object is compared after everything above it
  // took its values back and was loaded, so what a value set there moved below is seen.
  std::vector<std::pair<TfrxComponent*, std::uint32_t>> todo;
  auto pushChildren = [&](TfrxComponent* Object, std::uint32_t Node) {
    // The children's nodes follow their parent's one after another, each after the last's
    // subtree; they go on the stack last first.
    // An object read again may have changed its children as it loaded: then the shape differs.
    if (nodes[Node].ChildCount != static_cast<std::uint32_t>(Object->ObjectCount())) return false;
    const std::size_t first = todo.size();
    int i = 0;
    for (std::uint32_t c = Node + 1; c < nodes[Node].End; c = nodes[c].End) todo.emplace_back(Object->Objects(i++), c);
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(first), todo.end());
    return true;
  };
  if (!pushChildren(Root, 0)) return false;
  while (!todo.empty()) {
    // Plain names, not a structured binding: the lambdas below capture them, which not every
    // compiler the project builds with allows of a binding.
    TfrxComponent* const object = todo.back().first;
    const std::uint32_t at = todo.back().second;
    todo.pop_back();
    const TNode& node = nodes[at];
    if (!writesAsSaved(object, node, false)) {
      TryFinally(
          [&] {
            object->SetIsLoading(true);
            FRead.push_back(object);
            const String text(Saved.TextOf(node));
            const TXmlBinaries binaries(Saved.FBinaries.begin() + node.BinaryAt,
                                        Saved.FBinaries.begin() + node.BinaryAt + node.BinaryCount);
            ReadAttributes(text, object, &binaries);
          },
          [&] { FinishRead(); });
      if (!writesAsSaved(object, node, false)) return false;
    }
    if (!pushChildren(object, at)) return false;
  }
  return true;
}

TfrxSavedTree::TfrxSavedTree() = default;
TfrxSavedTree::~TfrxSavedTree() = default;

void TfrxSavedTree::ToItem(TfrxXMLItem* Item) const {
  if (!Empty()) ToItem(0, Item);
}

void TfrxSavedTree::ToItem(std::uint32_t Node, TfrxXMLItem* Item) const {
  const TNode& node = FNodes[Node];
  Item->SetName(node.Class->Name());
  Item->SetText(String(TextOf(node)),
                TXmlBinaries(FBinaries.begin() + node.BinaryAt, FBinaries.begin() + node.BinaryAt + node.BinaryCount));
  for (std::uint32_t c = Node + 1; c < node.End; c = FNodes[c].End) ToItem(c, Item->AddChild());
}

void TfrxXMLSerializer::WriteTree(TfrxComponent* Object, bool SaveChildren, TfrxXMLItem* Item) {
  if (!FOwner) FOwner = Object;
  if (Item) {
    WriteObject(Object, Item, SaveChildren, true);
    return;
  }
  // The text an auto-indented document of these elements writes, made straight from the
  // objects: no element tree in between. It goes to the stream in pieces of a few pages, a
  // buffer that stays in the processor's cache.
  String text;
  text.reserve(kWriteChunk + 4096);
  String prefix;
  // The stream takes the text in the encoding's bytes (the program's own text as it is).
  std::unique_ptr<TfrxXMLEncodingStream> encoded;
  if (!FEncoding.OwnText) encoded = std::make_unique<TfrxXMLEncodingStream>(FStream, FEncoding);
  TRestore<TStream*> stream(FStream, encoded ? encoded.get() : FStream);
  {
    TfrxTextOut out(text);
    out.SetStream(FStream);
    out += XMLDeclaration(FEncoding);
    out += "\r\n";
    WriteElementText(Object, SaveChildren, true, 0, prefix, out);
    FStream->WriteBuffer(out.Data(), static_cast<Int64>(out.Length()));
  }
  if (encoded) encoded->Finish();
}

void TfrxXMLSerializer::WriteElementText(TfrxComponent* Object, bool SaveChildren, bool IsRoot, int Level,
                                         String& Prefix, TfrxTextOut& Out) {
  // A tree deeper than the reader reads is refused, not written to be lost.
  if (Level / 2 > MaxXmlDepth) XmlTooDeepError();
  const String& className = Object->ClassType()->Name();
  Out.AppendBlanks(static_cast<std::size_t>(Level));
  Out += '<';
  Out += className;
  if (!IsRoot) {
    Out += " Name=\"";
    Out += Object->Name();
    Out += '"';
  }
  AppendAttributes(Object, Prefix, Out);
  const bool children = SaveChildren && Object->ObjectCount() > 0;
  Out += children ? ">\r\n" : "/>\r\n";
  if (Out.Length() >= kWriteChunk) {
    FStream->WriteBuffer(Out.Data(), static_cast<Int64>(Out.Length()));
    Out.Clear();
  }
  if (!children) return;
  for (int i = 0; i < Object->ObjectCount(); ++i) WriteElementText(Object->Objects(i), true, false, Level + 2, Prefix, Out);
  Out.AppendBlanks(static_cast<std::size_t>(Level));
  Out += "</";
  Out += className;
  Out += ">\r\n";
}

String TrimAttributes(String Text, TXmlBinaries* Binaries) {
  const std::string_view kept = TrimView(Text);
  const auto cut = static_cast<std::size_t>(kept.data() - Text.data());
  if (Binaries)
    for (TXmlBinary& b : *Binaries) b.At -= cut;
  Text.erase(cut + kept.size());
  Text.erase(0, cut);
  return Text;
}

String FloatToXMLText(Extended Value) {
  Int64 whole;
  return AsWholeNumber(Value, whole) ? IntToStr(whole) : FloatToStr(Value, PointSettings());
}

String TfrxXMLSerializer::ObjectToText(TfrxComponent* Object, TXmlBinaries* Binaries) {
  String text = Object->ClassName();
  String prefix;
  TfrxTextOut out(text);
  out.SetBinaries(Binaries);
  AppendAttributes(Object, prefix, out);
  return text;
}

void TfrxXMLSerializer::WriteObjectTag(TfrxComponent* Object) {
  String tag = "<" + ObjectToText(Object) + "/>";
  FStream->WriteBuffer(tag.data(), static_cast<Int64>(tag.size()));
}

String TfrxXMLSerializer::PropsToAttributesAt(TfrxComponent* Object, Extended Left, Extended Top) {
  FPlaced = Object;
  FPlacedLeft = Left;
  FPlacedTop = Top;
  TScopeExit clear([this] { FPlaced = nullptr; });
  return PropsToAttributes(Object, String());
}

// ---------------------------------------------------------------- the difference text

TfrxDrawnProperties::TEntry& TfrxDrawnProperties::Append(const char* Path, const char* Attribute, TKind Kind,
                                                         TDiffer Differs) {
  TEntry e;
  e.Path = Path;
  e.Attribute = Attribute ? Attribute : Path;
  e.Level = FLevel;
  e.Kind = Kind;
  e.Differs = Differs;
  FEntries.push_back(std::move(e));
  return FEntries.back();
}

TfrxDrawnProperties::TEntry& TfrxDrawnProperties::AddText(const char* Attribute) {
  TEntry& e = Append("", Attribute, kText, nullptr);
  e.Always = true;
  return e;
}

TfrxDrawnProperties::TEntry& TfrxDrawnProperties::AddLead(const char* Path, const char* Attribute, TCondition When) {
  TEntry& e = Append(Path, Attribute, kPropData, nullptr);
  e.Lead = When;
  return e;
}

TfrxDrawnProperties::TEntry* TfrxDrawnProperties::Find(const String& Attribute) {
  for (TEntry& e : FEntries)
    if (e.Attribute == Attribute) return &e;
  return nullptr;
}

// The drawn properties of one class as the writer goes through them: the published
// properties their conditions name looked up once, the head ` Name="` ready to append.
class TfrxDiffPlan {
public:
  struct TStep {
    TfrxDrawnProperties::TDiffer Differs;
    TfrxDrawnProperties::TGroupDiffer Group;
    TfrxDrawnProperties::TCondition Skip;
    const TPropInfo* Unless;  // the published property of Unless, when the class has it
    TClass Level;
    std::uint32_t HeadAt;  // where ` Name="` starts in Heads
    std::uint16_t HeadLength;
    std::uint8_t GroupBit;
    // At a group's first step: how many steps the group has, and those written whatever the
    // reference holds, as bits in their order. The writer visits only the steps whose bits
    // the group's comparison or these set.
    std::uint8_t GroupSize;
    std::uint64_t AlwaysBits;
    TfrxDrawnProperties::TKind Kind;
    bool NewLevel;  // the first of its level: the reference's class is tested here
    bool Always;
    bool Base;  // named by TfrxComponent itself
  };
  // A leading entry: the sub-object it writes, by the published property.
  struct TLead {
    const TPropInfo* Prop;
    TfrxDrawnProperties::TCondition When;
    String Head;  // `Name="`, without a blank
  };

  explicit TfrxDiffPlan(TfrxComponent* Object) : FClass(Object->ClassType()) {
    TfrxDrawnProperties list;
    Object->DrawnProperties(list);
    TClass level = nullptr;
    for (const TfrxDrawnProperties::TEntry& e : list.Entries()) {
      if (e.Lead) {
        FHasLead = true;
        const TPropInfo* p = FClass->FindProperty(e.Path);
        if (p && p->Kind == tkClass && !p->IsReference()) FLeads.push_back({p, e.Lead, e.Attribute + "=\""});
        continue;
      }
      const TPropInfo* unless = e.Unless.empty() ? nullptr : FClass->FindProperty(e.Unless);
      if (unless && !unless->IsOrdinal()) unless = nullptr;
      const auto headAt = static_cast<std::uint32_t>(FHeads.size());
      FHeads += ' ';
      FHeads += e.Attribute;
      FHeads += "=\"";
      FSteps.push_back({e.Differs, e.Group, e.Skip, unless, e.Level, headAt,
                        static_cast<std::uint16_t>(FHeads.size() - headAt), static_cast<std::uint8_t>(e.GroupBit), 0,
                        0, e.Kind, e.Level != level, e.Always, e.Level == TfrxComponent::StaticClass()});
      level = e.Level;
    }
    // A group's steps are one level's, one after the other.
    for (std::size_t i = 0; i < FSteps.size(); ++i) {
      if (!FSteps[i].Group || FSteps[i].GroupBit != 0) continue;
      std::size_t end = i + 1;
      while (end < FSteps.size() && FSteps[end].Group == FSteps[i].Group && FSteps[end].GroupBit != 0) ++end;
      std::uint64_t always = 0;
      for (std::size_t k = i; k < end; ++k)
        if (FSteps[k].Always) always |= std::uint64_t(1) << (k - i);
      FSteps[i].GroupSize = static_cast<std::uint8_t>(end - i);
      FSteps[i].AlwaysBits = always;
    }
  }
  TClass Class() const { return FClass; }
  const std::vector<TStep>& Steps() const { return FSteps; }
  const std::vector<TLead>& Leads() const { return FLeads; }
  bool HasLead() const { return FHasLead; }
  std::string_view Head(const TStep& Step) const { return std::string_view(FHeads).substr(Step.HeadAt, Step.HeadLength); }
  std::string_view Name(const TStep& Step) const { return Head(Step).substr(1, Step.HeadLength - 3); }

private:
  TClass FClass;
  std::vector<TStep> FSteps;
  std::vector<TLead> FLeads;
  String FHeads;
  bool FHasLead = false;
};

namespace {

const TfrxDiffPlan& SharedDiffPlanOf(TfrxComponent* Object) {
  static std::mutex lock;
  static std::unordered_map<TClass, std::unique_ptr<TfrxDiffPlan>> plans;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<TfrxDiffPlan>& plan = plans[Object->ClassType()];
  if (!plan) plan = std::make_unique<TfrxDiffPlan>(Object);
  return *plan;
}

// The plan of the object's class: the last few classes are kept per thread in slots by the
// class's address, so objects find theirs without the lock.
const TfrxDiffPlan& DiffPlanOf(TfrxComponent* Object) {
  constexpr int kSlotBits = 4;
  thread_local const TfrxDiffPlan* slots[1 << kSlotBits] = {};
  const TClass cls = Object->ClassType();
  const auto hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cls)) * 0x9E3779B97F4A7C15ull;
  const TfrxDiffPlan*& slot = slots[hash >> (64 - kSlotBits)];
  if (!slot || slot->Class() != cls) slot = &SharedDiffPlanOf(Object);
  return *slot;
}

}  // namespace

String TfrxXMLSerializer::DiffToAttributes(TfrxComponent* Object, TfrxComponent* Reference, TfrxDiffPart Part) {
  String text;
  AppendDiffToAttributes(Object, Reference, Part, text);
  return text;
}

void TfrxXMLSerializer::AppendDiffToAttributes(TfrxComponent* Object, TfrxComponent* Reference, TfrxDiffPart Part,
                                               String& Text, TXmlBinaries* Binaries) {
  const TfrxDiffPlan& plan = DiffPlanOf(Object);
  TfrxTextOut out(Text);
  out.SetBinaries(Binaries);
  AppendDifferences(plan, Object, Reference, Part, out);
}

void TfrxXMLSerializer::AppendDifferences(const TfrxDiffPlan& plan, TfrxComponent* Object, TfrxComponent* Reference,
                                          TfrxDiffPart Part, TfrxTextOut& out) {
  if (Part == TfrxDiffPart::All && plan.HasLead()) {
    for (const TfrxDiffPlan::TLead& lead : plan.Leads()) {
      if (!lead.When(Object)) continue;
      auto* sub = KindOf<TPersistent>(lead.Prop->Access->GetObj(Object));
      const TBytePieces bytes = sub ? TfrxXMLSerializer(nullptr).PropDataBytes(sub) : TBytePieces();
      if (bytes.Empty()) continue;
      out += lead.Head;
      out.AppendBinary(bytes);
      out += '"';
    }
    out += ' ';
  }
  const TClass referenceClass = Reference->ClassType();
  TfrxDrawnValue value;
  auto write = [&](const TfrxDiffPlan::TStep& step) {
    if (step.Unless && step.Unless->Access->GetOrd(Object) != 0) return;
    if (step.Skip && step.Skip(Object)) return;
    const bool differs = step.Differs(Object, Reference, true, value);
    if (!differs && !step.Always) return;
    out += plan.Head(step);
    switch (step.Kind) {
      case TfrxDrawnProperties::kOrd: out.AppendInt(value.Ord); break;
      case TfrxDrawnProperties::kFloat: AppendFloat(out, value.Float); break;
      default: out.AppendEscaped(value.Str); break;
    }
    out += '"';
  };
  const std::vector<TfrxDiffPlan::TStep>& steps = plan.Steps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TfrxDiffPlan::TStep& step = steps[i];
    // A group's steps share its first step's level: the level is asked about there.
    if (Part == TfrxDiffPart::Base && !step.Base) break;
    if (step.NewLevel && !referenceClass->InheritsFrom(step.Level)) break;
    if (step.Kind == TfrxDrawnProperties::kText) {
      AppendTextAttr(out, String(), Object->ObjectTextUtf8(), String(plan.Name(step)));
      continue;
    }
    if (!step.Group) {
      write(step);
      continue;
    }
    // The steps of the group that differ, and those always written, in their order.
    const TfrxDiffPlan::TStep* first = &step;
    i += step.GroupSize - 1u;
    for (std::uint64_t bits = step.Group(Object, Reference) | step.AlwaysBits; bits != 0; bits &= bits - 1)
      write(first[std::countr_zero(bits)]);
  }
}

// ---------------------------------------------------------------- reading

void TfrxXMLSerializer::ReadTree(TfrxComponent* Object, TfrxXMLItem* Item) {
  std::unique_ptr<TfrxXMLDocument> doc;
  if (!Item) {
    doc = std::make_unique<TfrxXMLDocument>();
    if (FEncoding.OwnText) doc->SetEncoding(FEncoding);
    doc->ReadFromStream(FStream, false);
    FEncoding = doc->Encoding();
    Item = doc->Root();
  }
  if (!FOwner) FOwner = Object;
  TClass rootClass = GetClass(Item->Name());
  if (!rootClass || !rootClass->InheritsFrom(TfrxComponent::StaticClass())) {
    Errors()->Add(ReportResources()->TextOf("xrCantFindClass") + " " + Item->Name());
    return;
  }
  TryFinally([&] { ReadElement(Item, nullptr, Object); }, [&] { FinishRead(); });
}

void TfrxXMLSerializer::ReadChildren(TfrxXMLItem* Item, TfrxComponent* Parent) {
  if (!FOwner) FOwner = Parent;
  TryFinally(
      [&] {
        for (int i = 0; i < Item->ChildCount(); ++i) ReadElement(Item->ChildAt(i), Parent, nullptr);
      },
      [&] { FinishRead(); });
}

void TfrxXMLSerializer::ReadElement(TfrxXMLItem* Item, TfrxComponent* Parent, TfrxComponent* Target) {
  TfrxComponent* object = Target;
  if (!object) {
    // Only report objects come from a file: any other class, or a report below the root,
    // counts as unknown, so a definition cannot make components of the program.
    TClass cls = GetClass(Item->Name());
    if (!IsReportObjectClass(cls)) {
      Errors()->Add(ReportResources()->TextOf("xrCantFindClass") + " " + Item->Name());
      return;
    }
    object = static_cast<TfrxComponent*>(cls->Create(Parent));
  }
  object->SetIsLoading(true);
  FRead.push_back(object);
  ReadAttributes(Item->RawText(), object, Item->Binaries());
  for (int i = 0; i < Item->ChildCount(); ++i) ReadElement(Item->ChildAt(i), object, nullptr);
}

void TfrxXMLSerializer::ReadCopy(TfrxComponent* Source, TfrxComponent* Object, TfrxXMLSerializer& Writer) {
  if (!FOwner) FOwner = Object;
  TClass rootClass = GetClass(Source->ClassName());
  if (!rootClass || !rootClass->InheritsFrom(TfrxComponent::StaticClass())) {
    Errors()->Add(ReportResources()->TextOf("xrCantFindClass") + " " + Source->ClassName());
    return;
  }
  TryFinally(
      [&] {
        Object->SetIsLoading(true);
        FRead.push_back(Object);
        String prefix;
        CopyAttributes(Source, Object, Object, prefix, Writer);
      },
      [&] { FinishRead(); });
}

// Every value is handed over as the reader takes it from the text the writer makes of it.
// Where that is the value itself (whole numbers, ordinals, names, UTF-8 text, shared bytes) it
// goes straight across; anything the text would change (a fraction rounded to its digits, a
// reference found again by name, text that is no UTF-8, a variant) goes through its text.
void TfrxXMLSerializer::CopyAttributes(TPersistent* Source, TPersistent* Target, TPersistent* Root, String& Prefix,
                                       TfrxXMLSerializer& Writer) {
  auto* component = KindOf<TfrxComponent>(Source);
  bool wasWriting = component && component->IsWriting();
  if (component) component->SetIsWriting(true);
  TScopeExit clear([&] {
    if (component) component->SetIsWriting(wasWriting);
  });
  // The text of some attributes, read as the reader reads it: names resolve from the root.
  String text;
  TXmlBinaries binaries;
  auto throughText = [&](auto&& Write) {
    text.clear();
    binaries.clear();
    {
      TfrxTextOut out(text);
      out.SetBinaries(&binaries);
      Write(out);
    }
    ReadAttributes(text, Root, &binaries);
  };
  if (Target->ClassType() != Source->ClassType()) {
    // Names are found on another class: the text says what each one sets.
    throughText([&](TfrxTextOut& out) { Writer.AppendAttributes(Source, Prefix, out); });
    return;
  }
  auto failed = [&](const TfrxAttributePlan::TStep& step, const Exception& e) {
    AddError(Root, Prefix + step.Prop->Name, e.Message());
  };
  const TfrxAttributePlan& plan = Writer.PlanOf(Source->ClassType());
  for (std::size_t i = 0; i < plan.Steps().size(); ++i) {
    const TfrxAttributePlan::TStep& step = plan.Steps()[i];
    if (step.Stored && !(*step.Stored)(Source)) continue;
    const TPropAccessor& a = *step.Access;
    bool done = false;
    const bool isValue = step.Kind != TfrxAttributePlan::kObject;
    if (step.Plain && isValue && !step.Writable) continue;  // the reader leaves it
    if (step.Plain) try {
        switch (step.Kind) {
          case TfrxAttributePlan::kOrd: {
            const Int64 v = a.GetOrd(Source);
            if (step.Writes(v, Writer.FSaveDefaultValues)) a.SetOrd(Target, v);
            done = true;
            break;
          }
          case TfrxAttributePlan::kEnum: {
            const Int64 v = a.GetOrd(Source);
            done = !step.Writes(v, Writer.FSaveDefaultValues);
            if (done) break;
            const Int64 at = v - step.Prop->Enum->MinValue();
            if (at >= 0 && at < 64 ? !(step.StraightEnums >> at & 1) : !EnumCopiesStraight(*step.Prop->Enum, v)) break;
            a.SetOrd(Target, v);
            done = true;
            break;
          }
          case TfrxAttributePlan::kFloat: {
            const Extended v = a.GetFloat(Source);
            Int64 whole;
            if (!std::isfinite(static_cast<double>(v))) done = true;  // never written
            else if (AsWholeNumber(v, whole)) {
              a.SetFloat(Target, static_cast<Extended>(whole));
              done = true;
            }
            break;
          }
          case TfrxAttributePlan::kStr: {
            String v = a.GetStr(Source);
            done = v.empty() && !Writer.FSaveDefaultValues;  // not written
            if (done) break;
            a.SetStr(Target, v);
            done = true;
            break;
          }
          case TfrxAttributePlan::kReference:
            // No reference is written: the target keeps its own, as reading would leave it.
            done = !a.GetObj(Source);
            break;
          case TfrxAttributePlan::kObject: {
            using TStep = TfrxAttributePlan::TStep;
            TObject* value = a.GetObj(Source);
            const TStep::TSub sub = value ? step.SubOf(value) : TStep::kSubNone;
            if (sub == TStep::kSubWide || sub == TStep::kSubNone) {
              done = true;  // nothing written
              break;
            }
            if (sub == TStep::kSubList) break;
            // The reader's walk down a dotted name: an owned sub-object of the target's, or
            // nothing of the sub-object's is read.
            assert(step.Prop->Kind == tkClass && !step.Prop->IsReference());
            TObject* to = a.GetObj(Target);
            auto* target = step.Sub == TStep::kSubObject && to ? static_cast<TPersistent*>(to) : KindOf<TPersistent>(to);
            if (!target) {
              done = true;
              break;
            }
            auto* from = static_cast<TPersistent*>(value);
            const std::size_t length = Prefix.size();
            Prefix += step.Prop->Name;
            Prefix += '.';
            TScopeExit restore([&] { Prefix.resize(length); });
            CopyAttributes(from, target, Root, Prefix, Writer);
            done = true;
            break;
          }
          default: break;
        }
      } catch (const Exception& e) {
        failed(step, e);
        done = true;
      }
    if (!done) throughText([&](TfrxTextOut& out) { Writer.AppendStep(plan, i, Source, Prefix, out); });
  }
  if (component && component->IsTextObject()) {
    auto* target = KindOf<TfrxComponent>(Target);
    String value = component->ObjectTextUtf8();
    if (Prefix.empty() && target && target->IsTextObject()) {
      // The text's last line end is not written.
      if (value.ends_with("\r\n")) value.resize(value.size() - 2);
      else if (value.ends_with('\n')) value.pop_back();
      try {
        target->SetObjectTextUtf8(value);
      } catch (const Exception& e) {
        AddError(Root, kTextAttribute, e.Message());
      }
    } else {
      throughText([&](TfrxTextOut& out) { AppendTextAttr(out, Prefix, value); });
    }
  }
  // A picture whose graphic its written bytes give back as it is goes across as that graphic,
  // sharing its bytes and their reading, not written out and read back in.
  if (auto* from = KindOf<TPicture>(Source); from && from->AssignsAsWritten())
    if (auto* to = KindOf<TPicture>(Target)) {
      to->Assign(from);
      return;
    }
  const TBytePieces bytes = Writer.PropDataBytes(Source);
  if (!bytes.Empty()) ReadPropData(Target, bytes);
}

void TfrxXMLSerializer::FinishRead() {
  std::vector<TfrxComponent*> read;
  read.swap(FRead);
  for (TfrxComponent* c : read) c->SetIsLoading(false);
  ResolveFixups();
  for (TfrxComponent* c : read)
    if (!KindOf<TfrxReport>(c)) c->Loaded();
}

namespace {

// The binary value whose digits would stand at Value in Text, nullptr when Value is text.
const TBytePieces* BinaryOf(const String& Text, std::string_view Value, const TXmlBinaries* Binaries) {
  if (!Binaries || !Value.empty()) return nullptr;
  const auto at = static_cast<std::size_t>(Value.data() - Text.data());
  for (const TXmlBinary& b : *Binaries)
    if (b.At == at) return &b.Bytes;
  return nullptr;
}

}  // namespace

void TfrxXMLSerializer::ReadAttributes(const String& Text, TPersistent* Object, const TXmlBinaries* Binaries) {
  ReadAttributesFrom(Text, 0, Object, Binaries);
}

void TfrxXMLSerializer::ReadAttributesFrom(const String& Text, std::size_t From, TPersistent* Object,
                                           const TXmlBinaries* Binaries) {
  ForEachAttribute(Text, From, [&](std::string_view Name, std::string_view Value) {
    try {
      ApplyAttribute(Object, Name, Value, BinaryOf(Text, Value, Binaries));
    } catch (const Exception& e) {
      AddError(Object, String(Name), e.Message());
    }
  });
}

void TfrxXMLSerializer::ApplyAttribute(TPersistent* Object, std::string_view Name, std::string_view Value,
                                       const TBytePieces* Binary) {
  // A value kept as bytes is taken as bytes by PropData and as its digits by anything else.
  String digits;
  if (Binary) {
    std::string_view last = Name.substr(Name.rfind('.') == std::string_view::npos ? 0 : Name.rfind('.') + 1);
    if (!SameText(last, "PropData")) {
      Binary->ForEach([&digits](const Byte* Data, std::size_t Count) { AppendXmlHex(digits, Data, Count); });
      Value = digits;
      Binary = nullptr;
    }
  }
  // The compact names of prepared pages (read for every object of every page shown: the kind
  // test goes through the class table).
  TfrxComponent* component = Name.size() == 1 ? KindOf<TfrxComponent>(Object) : nullptr;
  if (component) {
    switch (Name[0] | 0x20) {
      case 'l': component->SetLeft(AttrFloat(Value)); return;
      case 't': component->SetTop(AttrFloat(Value)); return;
      case 'w': component->SetWidth(AttrFloat(Value)); return;
      case 'h': component->SetHeight(AttrFloat(Value)); return;
      case 'u':
        if (component->IsTextObject()) component->SetObjectTextUtf8(XMLUnescapeText(Value));
        return;
      case 'x':
        if (component->IsTextObject()) component->SetObjectTextUtf8(AttrText(Value));
        return;
      default: break;
    }
  }
  // Dotted names walk owned sub-objects only, never references to other components.
  TPersistent* target = Object;
  std::size_t start = 0;
  for (std::size_t dot; (dot = Name.find('.', start)) != std::string_view::npos; start = dot + 1) {
    const TPropInfo* p = target->ClassType()->FindProperty(Name.substr(start, dot - start));
    if (!p || p->Kind != tkClass || p->IsReference()) return;
    auto* sub = KindOf<TPersistent>(p->Access->GetObj(target));
    if (!sub) return;
    target = sub;
  }
  std::string_view last = Name.substr(start);
  // Kind tests through the class table: read for every object of every page rebuilt.
  if (SameText(last, "Text")) {
    if (auto* wide = KindOf<TWideStrings>(target)) {
      wide->SetText(AttrText(Value));
      return;
    }
    if (auto* list = KindOf<TStrings>(target)) {
      list->SetText(AttrText(Value));
      return;
    }
    if (auto* c = KindOf<TfrxComponent>(target); c && c->IsTextObject()) {
      c->SetObjectTextUtf8(XMLUnescapeText(Value));
      return;
    }
  }
  if (SameText(last, "PropData")) {
    if (Binary) ReadPropData(target, *Binary);
    else ReadPropData(target, Value);
    return;
  }
  if (const TPropInfo* p = target->ClassType()->FindProperty(last)) SetProperty(target, p, Value);
}

void TfrxXMLSerializer::SetProperty(TPersistent* Object, const TPropInfo* Prop, std::string_view Value) {
  if (!Prop->Writable()) return;
  const TPropAccessor& a = *Prop->Access;
  switch (Prop->Kind) {
    case tkEnumeration: {
      String buffer;
      const std::string_view v = TrimView(UnescapedView(Value, buffer));
      int ord;
      if (!TryStrToInt(v, ord)) ord = Prop->Enum->ValueOf(String(v));
      if (ord < Prop->Enum->MinValue() || ord > Prop->Enum->MaxValue())
        throw EPropertyError(Format(SInvalidPropValueText, {String(v)}));
      a.SetOrd(Object, ord);
      break;
    }
    case tkFloat: {
      const Extended f = AttrFloat(Value);
      if (!std::isfinite(static_cast<double>(f))) throw EConvertError(Format(SInvalidFloat, {XMLUnescapeText(Value)}));
      a.SetFloat(Object, f);
      break;
    }
    case tkString: case tkLString: case tkWString: a.SetStr(Object, AttrText(Value)); break;
    case tkVariant: a.SetVariant(Object, Variant(AttrText(Value))); break;
    case tkClass:
      if (Prop->IsReference()) FFixups.push_back({Object, Prop, AttrText(Value)});
      break;
    case tkInteger: case tkChar: case tkWChar: case tkSet: case tkInt64: {
      String buffer;
      const std::string_view v = UnescapedView(Value, buffer);
      Int64 i;
      if (!TryStrToInt64(TrimView(v), i)) throw EConvertError(Format(SInvalidInteger, {String(v)}));
      a.SetOrd(Object, i);
      break;
    }
    default: break;
  }
}

void TfrxXMLSerializer::ReadPropData(TPersistent* Object, std::string_view Digits) {
  // Digits of either case, as every version wrote them; anything else is damage, told once.
  // A picture's data goes into a block of its own, apart from the value's head, as the reader
  // keeps a long value: the picture then holds that block as it is instead of a copy of it.
  const char* digits = Digits.data();
  const std::size_t n = Digits.size() / 2;
  Byte first[160];
  const std::size_t peek = std::min(n, sizeof first);
  bool sound = Digits.size() % 2 == 0 && DecodeXmlHex(digits, peek, first);
  std::size_t head = sound ? StoredBinaryHeadSize(first, peek, n) : 0;
  if (head >= n) head = 0;
  auto body = std::make_shared<TBytes>(sound ? n - head : 0);
  sound = sound && DecodeXmlHex(digits + 2 * head, n - head, body->data());
  if (!sound) {
    AddError(Object, "PropData", ReportResources()->TextOf("exNotHexData"));
    return;
  }
  TBytePieces bytes;
  if (head > 0) bytes.AppendCopy(first, head);
  bytes.Append(std::move(body), 0, n - head);
  ReadPropData(Object, bytes);
}

namespace {

// Whether the bytes are a picture as the older engine's export writes it (a graphic's class
// name as a short string, then the graphic's file) rather than property records; then Data
// stands after the name.
bool IsExportedPicture(TPersistent* Object, TPiecesStream& Data) {
  if (!KindOf<TPicture>(Object) || Data.Size() < 2) return false;
  Byte n = 0;
  Data.ReadBuffer(&n, 1);
  String name(n, '\0');
  if (n == 0 || Data.Read(name.data(), n) != n) {
    Data.SetPosition(0);
    return false;
  }
  TClass cls = GetClass(name);
  if (cls && cls->InheritsFrom(TGraphic::StaticClass())) return true;
  Data.SetPosition(0);
  return false;
}

}  // namespace

void TfrxXMLSerializer::ReadPropData(TPersistent* Object, const TBytePieces& Bytes) {
  TPiecesStream data(Bytes);
  try {
    if (IsExportedPicture(Object, data)) {
      static_cast<TPicture*>(Object)->LoadFromStream(&data);
      return;
    }
    TReader reader(&data);
    reader.SetRoot(FOwner);
    reader.SetOwner(FOwner);
    while (data.Position() < data.Size()) reader.ReadProperty(Object);
  } catch (const Exception& e) {
    // What was read stays; the damage is reported.
    AddError(Object, "PropData", e.Message());
  }
}

void TfrxXMLSerializer::ResolveFixups() {
  std::vector<TFixup> fixups;
  fixups.swap(FFixups);
  for (const TFixup& f : fixups) {
    TComponent* target = FOwner ? FOwner->FindObject(f.Name) : nullptr;
    if (!target) {
      try {
        target = FindComponentByPath(FOwner, f.Name);
      } catch (const Exception&) {
        target = nullptr;
      }
    }
    // A name nothing answers to stays unassigned, unreported: a band or data-set entry also
    // names its data set by user name, which binds it when the component is out of reach.
    if (!target) continue;
    try {
      f.Prop->Access->SetObj(f.Object, target);
    } catch (const Exception& e) {
      AddError(f.Object, f.Prop->Name, e.Message());
    }
  }
}

TfrxComponent* TfrxXMLSerializer::ObjectFromText(TfrxComponent* AOwner, const String& Text) {
  String text = Trim(Text);
  if (text.empty()) return nullptr;
  std::size_t blank = text.find(' ');
  String className = text.substr(0, blank);
  String attributes = blank == String::npos ? String() : text.substr(blank + 1);
  return ObjectFromText(AOwner, className, attributes, nullptr);
}

template <class F> TfrxComponent* TfrxXMLSerializer::LoadNew(TfrxComponent* AOwner, TClass Class, F Read) {
  auto* object = static_cast<TfrxComponent*>(Class->Create(AOwner));
  TfrxReport* report = object->FindParentReport();
  FOwner = report ? static_cast<TfrxComponent*>(report) : AOwner;
  object->SetIsLoading(true);
  TryFinally([&] { Read(object); },
             [&] {
               ResolveFixups();
               object->SetIsLoading(false);
               object->Loaded();
             });
  return object;
}

TfrxComponent* TfrxXMLSerializer::ObjectFromText(TfrxComponent* AOwner, const String& ClassName,
                                                 const String& Attributes, const TXmlBinaries* Binaries) {
  TClass cls = FindClass(ClassName);
  if (!IsReportObjectClass(cls)) throw EClassNotFound(Format(SClassNotFound, {ClassName}));
  return LoadNew(AOwner, cls, [&](TfrxComponent* Object) { ReadAttributes(Attributes, Object, Binaries); });
}

// ---------------------------------------------------------------- attribute texts read once

struct TfrxParsedAttributes::TEntry {
  enum TKind {
    kRead,        // through ApplyAttribute, as ReadAttributes does
    kNone,        // the class has no such property: nothing happens
    kReadOnly,    // a property without a setter: nothing happens
    kOrd,
    kFloat,
    kStr,
    kObjectText,  // the text of a text object
  };
  String Name;
  String Value;  // as written, for the path through ApplyAttribute
  TBytePieces Binary;  // PropData's bytes when they were kept as bytes (Value is then empty)
  bool HasBinary = false;
  // The owned sub-objects walked for a dotted name: the class each step expects and the
  // property leading on.
  std::vector<std::pair<TClass, const TPropInfo*>> Path;
  TClass Target = nullptr;  // the class of the object the last name applies to
  const TPropInfo* Prop = nullptr;
  TKind Kind = kRead;
  Int64 Ord = 0;
  Extended Float = 0;
  String Str;
};

TfrxParsedAttributes::TfrxParsedAttributes(TClass Class) : FClass(Class) {}
TfrxParsedAttributes::~TfrxParsedAttributes() = default;

namespace {

using TEntry = TfrxParsedAttributes::TEntry;

// The converted value of a plain property, or kRead when SetProperty would do more than set
// it (or would fail, which it then reports itself).
void PrepareValue(TEntry& E) {
  const TPropInfo* p = E.Prop;
  if (!p->Writable()) {
    E.Kind = TEntry::kReadOnly;
    return;
  }
  if (SameText(p->Name, "DataSetName")) return;  // looked up when set, as ReadAttributes does
  switch (p->Kind) {
    case tkEnumeration: {
      String buffer;
      const std::string_view v = TrimView(UnescapedView(E.Value, buffer));
      int ord;
      if (!TryStrToInt(v, ord)) ord = p->Enum->ValueOf(String(v));
      if (ord < p->Enum->MinValue() || ord > p->Enum->MaxValue()) return;
      E.Kind = TEntry::kOrd;
      E.Ord = ord;
      return;
    }
    case tkFloat: {
      Extended f;
      try {
        f = AttrFloat(E.Value);
      } catch (const Exception&) {
        return;
      }
      if (!std::isfinite(static_cast<double>(f))) return;
      E.Kind = TEntry::kFloat;
      E.Float = f;
      return;
    }
    case tkString: case tkLString: case tkWString:
      E.Kind = TEntry::kStr;
      E.Str = AttrText(E.Value);
      return;
    case tkInteger: case tkChar: case tkWChar: case tkSet: case tkInt64: {
      String buffer;
      Int64 i;
      if (!TryStrToInt64(TrimView(UnescapedView(E.Value, buffer)), i)) return;
      E.Kind = TEntry::kOrd;
      E.Ord = i;
      return;
    }
    default: return;
  }
}

// Resolves one name against Class the way ApplyAttribute does against an object of it.
void PrepareEntry(TEntry& E, TClass Class) {
  // The single-letter names of prepared pages have their own meaning on report objects.
  if (E.Name.size() == 1) return;
  TClass target = Class;
  std::size_t start = 0;
  for (std::size_t dot; (dot = E.Name.find('.', start)) != String::npos; start = dot + 1) {
    const TPropInfo* p = target->FindProperty(std::string_view(E.Name).substr(start, dot - start));
    if (!p || p->Kind != tkClass || p->IsReference()) {
      E.Kind = TEntry::kNone;
      return;
    }
    TClass declared = p->PropClass();
    if (!declared) return;
    E.Path.emplace_back(target, p);
    target = declared;
  }
  E.Target = target;
  std::string_view last = std::string_view(E.Name).substr(start);
  if (SameText(last, "Text")) {
    // Lists take their text themselves; a text object's text is prepared.
    if (target->InheritsFrom(TfrxComponent::StaticClass())) {
      E.Kind = TEntry::kObjectText;
      E.Str = XMLUnescapeText(E.Value);
    }
    return;
  }
  if (SameText(last, "PropData")) return;
  E.Prop = target->FindProperty(last);
  if (!E.Prop) {
    E.Kind = TEntry::kNone;
    return;
  }
  try {
    PrepareValue(E);
  } catch (const Exception&) {
    E.Kind = TEntry::kRead;  // applying reports it
  }
}

}  // namespace

std::unique_ptr<TfrxParsedAttributes> TfrxParsedAttributes::Parse(const String& Text, const TXmlBinaries* Binaries) {
  // The text as it stands: binary values are found by where they go in it.
  std::string_view text = TrimView(Text);
  std::size_t blank = text.find(' ');
  TClass cls = GetClass(String(text.substr(0, blank)));
  if (!IsReportObjectClass(cls)) return nullptr;
  std::unique_ptr<TfrxParsedAttributes> parsed(new TfrxParsedAttributes(cls));
  if (blank == std::string_view::npos) return parsed;
  const std::size_t from = static_cast<std::size_t>(text.data() - Text.data()) + blank + 1;
  // Room for every attribute at once: an entry is large, and a source copy has dozens.
  parsed->FEntries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '"')) / 2);
  ForEachAttribute(Text, from, [&](std::string_view Name, std::string_view Value) {
    TEntry e;
    e.Name = String(Name);
    e.Value = String(Value);
    if (const TBytePieces* binary = BinaryOf(Text, Value, Binaries)) {
      std::string_view last = Name.substr(Name.rfind('.') == std::string_view::npos ? 0 : Name.rfind('.') + 1);
      if (SameText(last, "PropData")) {
        e.Binary = *binary;
        e.HasBinary = true;
      } else {
        binary->ForEach([&e](const Byte* Data, std::size_t Count) { AppendXmlHex(e.Value, Data, Count); });
      }
    }
    PrepareEntry(e, cls);
    parsed->FEntries.push_back(std::move(e));
  });
  return parsed;
}

bool AttributesSetObjectText(const String& Text) {
  // The names as ForEachAttribute reads them, without copying names or values.
  const std::string_view text(Text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('"', pos);
    if (open == std::string_view::npos) return false;
    std::string_view name = TrimView(text.substr(pos, open - pos));
    if (!name.empty() && name.back() == '=') name = TrimView(name.substr(0, name.size() - 1));
    if (name.empty()) return false;
    if (SameText(name, "u") || SameText(name, "x") || SameText(name, "Text")) return true;
    std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    pos = close + 1;
  }
  return false;
}

void AttributeNames(const String& Text, String& Names) {
  Names.clear();
  ForEachAttribute(Text, [&](std::string_view Name, std::string_view) { Names.append(Name).push_back(' '); });
}

void TfrxXMLSerializer::ApplyParsed(const TfrxParsedAttributes& Parsed, TPersistent* Object, bool SkipText) {
  for (const TEntry& e : Parsed.FEntries) {
    try {
      TPersistent* target = Object;
      bool prepared = e.Kind != TEntry::kRead;
      for (const auto& [cls, prop] : e.Path) {
        if (!prepared) break;
        if (target->ClassType() != cls) {
          prepared = false;
          break;
        }
        target = KindOf<TPersistent>(prop->Access->GetObj(target));
        // No sub-object: ApplyAttribute stops there too.
        if (!target) break;
      }
      if (prepared && !target) continue;
      if (prepared && target->ClassType() != e.Target) prepared = false;
      if (!prepared) {
        ApplyAttribute(Object, e.Name, e.Value, e.HasBinary ? &e.Binary : nullptr);
        continue;
      }
      const TPropAccessor* a = e.Prop ? e.Prop->Access.get() : nullptr;
      switch (e.Kind) {
        case TEntry::kNone: case TEntry::kReadOnly: case TEntry::kRead: break;
        case TEntry::kOrd: a->SetOrd(target, e.Ord); break;
        case TEntry::kFloat: a->SetFloat(target, e.Float); break;
        case TEntry::kStr: a->SetStr(target, e.Str); break;
        case TEntry::kObjectText: {
          auto* c = static_cast<TfrxComponent*>(target);
          if (!c->IsTextObject()) ApplyAttribute(Object, e.Name, e.Value, e.HasBinary ? &e.Binary : nullptr);
          else if (!SkipText) c->SetObjectTextUtf8(e.Str);
          break;
        }
      }
    } catch (const Exception& x) {
      AddError(Object, e.Name, x.Message());
    }
  }
}

TfrxComponent* TfrxXMLSerializer::ObjectFromParsed(TfrxComponent* AOwner, const TfrxParsedAttributes& Source,
                                                   const String& Attributes, bool SkipSourceText,
                                                   const TXmlBinaries* Binaries) {
  return LoadNew(AOwner, Source.Class(), [&](TfrxComponent* Object) {
    ApplyParsed(Source, Object, SkipSourceText);
    ReadAttributes(Attributes, Object, Binaries);
  });
}

TfrxComponent* TfrxXMLSerializer::ObjectFromCopy(TfrxComponent* AOwner, TfrxComponent* Source,
                                                 const String& Attributes, const TXmlBinaries* Binaries) {
  TClass cls = FindClass(Source->ClassName());
  if (!IsReportObjectClass(cls)) throw EClassNotFound(Format(SClassNotFound, {Source->ClassName()}));
  TfrxXMLSerializer writer(nullptr);
  return LoadNew(AOwner, cls, [&](TfrxComponent* Object) {
    String prefix;
    CopyAttributes(Source, Object, Object, prefix, writer);
    ReadAttributes(Attributes, Object, Binaries);
  });
}

TfrxComponent* TfrxXMLSerializer::ObjectFromSource(TfrxComponent* AOwner, const String& Source,
                                                   const TXmlBinaries* SourceBinaries, const String& Attributes,
                                                   const TXmlBinaries* Binaries) {
  const std::size_t start = std::min(Source.find_first_not_of(' '), Source.size());
  const std::size_t blank = std::min(Source.find(' ', start), Source.size());
  const String className = Source.substr(start, blank - start);
  TClass cls = FindClass(className);
  if (!IsReportObjectClass(cls)) throw EClassNotFound(Format(SClassNotFound, {className}));
  return LoadNew(AOwner, cls, [&](TfrxComponent* Object) {
    ReadAttributesFrom(Source, blank, Object, SourceBinaries);
    ReadAttributes(Attributes, Object, Binaries);
  });
}

void TfrxXMLSerializer::ReapplyAttributes(TfrxComponent* Object, const String& Attributes, const TXmlBinaries* Binaries) {
  TfrxReport* report = Object->FindParentReport();
  FOwner = report ? static_cast<TfrxComponent*>(report) : Object->Parent();
  Object->SetIsLoading(true);
  TryFinally([&] { ReadAttributes(Attributes, Object, Binaries); },
             [&] {
               ResolveFixups();
               Object->SetIsLoading(false);
               Object->Loaded();
             });
}

void TfrxXMLSerializer::ReadCollectionItem(TfrxComponent* Root, TCollectionItem* Item, const String& Text) {
  FOwner = Root;
  ReadAttributes(Text, Item);
  ResolveFixups();
}

// ---------------------------------------------------------------- collections of a report

namespace {

// A collection item's attribute text as the bytes a definition holds it in (Values: the
// encoding of its values, '' for UTF-8), and back.
String ItemTextAsBytes(const String& Text, const String& Values) {
  String bytes;
  if (Values.empty() || !TryEncodedBytesFromText(Text, Values, bytes)) return BytesFromText(Text);
  return bytes;
}

String ItemTextFromBytes(const String& Bytes, const String& Values) {
  String text;
  if (Values.empty() || !TryTextFromEncodedBytes(Bytes, Values, text)) return TextFromBytes(Bytes);
  return text;
}

}  // namespace

void WriteReportCollection(TCollection* Collection, TWriter* Writer, TfrxComponent* Owner) {
  if (!Owner || !Owner->IsWriting()) {
    Writer->WriteCollection(Collection);
    return;
  }
  TfrxXMLSerializer serializer(nullptr);
  TfrxReport* report = Owner->FindParentReport();
  serializer.SetOwner(report ? static_cast<TfrxComponent*>(report) : Owner);
  // Items are bytes in the encoding of the report's values, as the report's file has them.
  const String values = report ? report->FileEncoding().Values : String();
  Writer->WriteListBegin();
  for (int i = 0; i < Collection->Count(); ++i) {
    const String text = ItemTextAsBytes(serializer.PropsToAttributes(Collection->Items(i), String()), values);
    Writer->WriteListBegin();
    Writer->WriteValue(vaLString);
    auto n = static_cast<std::uint32_t>(text.size());
    Byte len[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
    Writer->Write(len, 4);
    Writer->Write(text.data(), static_cast<Int64>(text.size()));
    Writer->WriteListEnd();
  }
  Writer->WriteListEnd();
}

void ReadReportCollection(TCollection* Collection, TReader* Reader, TfrxComponent* Owner) {
  if (Reader->NextValue() == vaCollection) {
    Reader->ReadCollection(Collection);
    DecodeItemStrings(Collection);
    return;
  }
  TfrxReport* report = Owner ? Owner->FindParentReport() : nullptr;
  TfrxXMLSerializer* running = report ? report->CurrentSerializer() : nullptr;
  std::unique_ptr<TfrxXMLSerializer> own;
  if (!running) {
    own = std::make_unique<TfrxXMLSerializer>(nullptr);
    own->SetOwner(report ? static_cast<TfrxComponent*>(report) : Owner);
    if (report) own->SetEncoding(report->FileEncoding());
  }
  TScopeExit errors([&] {
    if (own && report) report->Errors()->AddStrings(own->Errors());
  });
  Reader->ReadListBegin();
  Collection->Clear();
  while (!Reader->EndOfList()) {
    Reader->ReadListBegin();
    String bytes;
    while (!Reader->EndOfList()) AppendBytesFromText(bytes, Reader->ReadString());
    Reader->ReadListEnd();
    // The item's attribute text from its bytes, in the encoding of the definition's values.
    const TfrxXMLSerializer* reading = running ? running : own.get();
    const String text = ItemTextFromBytes(bytes, reading->Encoding().Values);
    TCollectionItem* item = Collection->Add();
    if (running) {
      running->ReadAttributes(text, item);
    } else {
      own->ReadAttributes(text, item);
      own->ResolveFixups();
    }
  }
  Reader->ReadListEnd();
}

String DecodeItemString(const String& Value) {
  if (Value.find('\x01') == String::npos) return Value;
  String out;
  out.reserve(Value.size());
  for (std::size_t i = 0; i < Value.size(); ++i) {
    if (Value[i] == '\x01' && i + 1 < Value.size()) out += static_cast<char>(Byte(Value[++i]) + 128);
    else out += Value[i];
  }
  // The bytes of the code page the layout was written in, all of them.
  return Gb18030ToText(out);
}

void DecodeItemStrings(TCollection* Collection) {
  for (int i = 0; i < Collection->Count(); ++i) {
    TCollectionItem* item = Collection->Items(i);
    for (const TPropInfo* p : item->ClassType()->Properties()) {
      if (!p->Writable()) continue;
      if (p->IsString()) {
        String s = p->Access->GetStr(item);
        if (String d = DecodeItemString(s); d != s) p->Access->SetStr(item, d);
      } else if (p->Kind == tkVariant) {
        Variant v = p->Access->GetVariant(item);
        if (VarType(v) != varString && VarType(v) != varOleStr) continue;
        String s = v.AsString();
        if (String d = DecodeItemString(s); d != s) p->Access->SetVariant(item, Variant(d));
      }
    }
  }
}
