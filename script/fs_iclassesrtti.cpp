// The classes module's registration: constants, enumerations, then each class with its members.
#include "script/fs_iclassesrtti.h"

#include "script/fs_ibinding_p.h"
#include "script/fs_iclassvariable.h"
#include "script/fs_iownership.h"
#include "script/fs_xml.h"
#include "core/Collection.h"
#include "core/Lists.h"
#include "core/ObjectHandles.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/TextStreams.h"
#include "core/TypInfo.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>

namespace fs_iclassesrtti {

namespace {

using namespace fs_ibinding;

// ---- arguments and results
Int64 Int64Arg(TCall C, int i) { return C->ParamValue(i).AsInt64(); }
// An object travels through a script as an Integer handle: Obj looks up the object behind an
// argument without checking its class, and Ref makes the handle for a result.
TObject* Obj(TCall C, int i) { return ObjectOf(C->ParamValue(i).AsInteger()); }
// An argument of another class arrives as nullptr and raises nothing here, unlike Self, which
// throws EInvalidCast when the object a member is called on has the wrong class.
template <class T> T* ObjArg(TCall C, int i) { return dynamic_cast<T*>(Obj(C, i)); }
Variant Ref(const TObject* O) { return Variant(HandleOf(O)); }
// Keeps stream positions and sizes at 64 bits: 3000000000 does not fit a 32-bit Integer but passes
// through here whole. The cast settles which built-in type the Variant is made from, whatever
// Int64 is an alias of.
Variant Int64Result(Int64 v) { return Variant(static_cast<long long>(v)); }

// A value as text, as VarToStr gives it: the text where the value keeps one, else made in Room.
std::string_view TextOf(const Variant& V, String& Room) {
  // The view returned looks into V itself or into Room, so both must outlive its use. Room is
  // filled only for values of other types, such as a number, whose text has to be made first.
  if (V.VType() == varString || V.VType() == varOleStr) return VarStrRef(V);
  Room = VarToStr(V);
  return Room;
}

// An index property of one index, registered with both ways in made of the same two captureless
// functions: Get(T*, const TfsDirectArg& Index) answers the value, Set(T*, const TfsDirectArg&
// Index, const Variant& Value) writes it (nullptr: the property is read-only, and a write does
// nothing). The call-back's way gets reads as "NAME.GET" and writes as "NAME.SET" with the value
// after the index; the direct way (TfsDirectMember) evaluates the index itself. Default: the
// class's default property.
template <class T, class G, class S = std::nullptr_t>
void IndexProperty(TfsClassVariable* C, const char* Name, const char* IndexType, const char* ResultType, G, S = nullptr,
                   bool Default = false) {
  // A setter given as nullptr, or left out, makes S std::nullptr_t. The if constexpr tests below
  // then drop the S{} calls, which would not compile for that type.
  constexpr bool kWritable = !std::is_same_v<S, std::nullptr_t>;
  // G and S arrive as unnamed arguments and count only by their type: each call builds them anew
  // with G{} and S{}. A lambda with a capture has no default constructor, so passing one fails to
  // compile.
  TfsCallMethod call = [](TObject* Instance, TClass, const String& Member, TfsMethodHelper* Caller) -> Variant {
    T* self = Self<T>(Instance);
    const TfsDirectArg index(Caller->ParamValue(0));
    // A write is recognised by the last four characters: for ITEMS.SET, nine long, the comparison
    // starts at position 5. The size test keeps the subtraction from wrapping round on a shorter
    // name. Whatever does not match is treated as a read.
    if (Member.size() > 4 && Member.compare(Member.size() - 4, 4, ".SET") == 0) {
      if constexpr (kWritable) S{}(self, index, Caller->AssignedValue());
      return Variant(0);
    }
    return G{}(self, index);
  };
  TfsMethodHelper* m = Default ? C->RegisterDefaultProperty(Name, IndexType, ResultType, std::move(call), !kWritable)
                               : C->RegisterIndexProperty(Name, IndexType, ResultType, std::move(call), !kWritable);
  // Written tells the two uses apart: it points to the new value for a write and is nullptr for a
  // read. V receives the result of a read and is left alone by a write.
  m->SetDirectMember([](TObject* Instance, TfsCustomVariable* const* Args, const Variant* Written, Integer*,
                        Variant& V) -> bool {
    // The index first, then the object's class checked, as the call-back's way does.
    const TfsDirectArg index(Args[0]);
    T* self = Self<T>(Instance);
    if (Written) {
      if constexpr (kWritable) S{}(self, index, *Written);
    } else {
      V = G{}(self, index);
    }
    return false;
  });
}

// Makes the class the script named, or refuses an abstract one.
Variant CreateNamed(TClass ClassType, TObject* Owner) {
  if (ClassType == TObject::StaticClass()) return AdoptScriptObject(new TObject());
  // The null test comes first because IsAbstract needs a class to ask. The message makes the same
  // distinction: a null class is reported as SUnknownClassName, an abstract one under its own
  // name.
  if (!ClassType || ClassType->IsAbstract())
    throw EInvalidOperation(Format(SAbstractClass, {ClassType ? ClassType->Name() : String(SUnknownClassName)}));
  // Create yields the class the script named, not the one whose constructor was registered, so one
  // registration can serve descendants too. The new object goes through AdoptScriptObject before
  // the script gets it, as in the other constructors here.
  return AdoptScriptObject(ClassType->Create(Owner));
}

struct TConstant {
  const char* Name;
  int Value;
};

// The file modes combine by or: the share modes start at 16, above the open modes, so
// fmOpenReadWrite or fmShareDenyNone is 2 + 64 = 66. fmCreate, 65535, still fits the Word that
// TFileStream's constructor casts to. The soFrom values are origins for TStream's Seek.
constexpr TConstant kConstants[] = {
    {"fmCreate", 65535},        {"fmOpenRead", 0},       {"fmOpenWrite", 1},       {"fmOpenReadWrite", 2},
    {"fmShareExclusive", 16},   {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 64}, {"soFromBeginning", 0},
    {"soFromCurrent", 1},       {"soFromEnd", 2},
};

void RegisterObjects(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TObject::StaticClass(), "");
  c->RegisterConstructor("constructor Create", [](TObject*, TClass ClassType, const String&, TfsMethodHelper*) {
    return CreateNamed(ClassType, nullptr);
  });
  // Deletes without a cast, and delete does nothing on nullptr, whereas a member bound through
  // Method throws EInvalidCast for a null object. RegisterStrings gives TStrings a Free of its
  // own.
  c->RegisterMethod("procedure Free", [](TObject* Instance, TClass, const String&, TfsMethodHelper*) {
    delete Instance;
    return Variant(0);
  });
  c->RegisterMethod("function ClassName: String",
                    Method<TObject>([](TObject* O, TCall) { return Variant(O->ClassName()); }));

  c = S->RegisterScriptClass(TPersistent::StaticClass(), "TObject");
  c->RegisterMethod("procedure Assign(Source: TPersistent)",
                    Method<TPersistent>([](TPersistent* O, TCall C) { O->Assign(ObjArg<TPersistent>(C, 0)); }));

  S->RegisterScriptClass(TCollectionItem::StaticClass(), "TPersistent");
  c = S->RegisterScriptClass(TCollection::StaticClass(), "TPersistent");
  c->RegisterMethod("procedure Clear", Method<TCollection>([](TCollection* O, TCall) { O->Clear(); }));
  c->RegisterProperty("Count", "Integer", Getter<TCollection>([](TCollection* O) { return Variant(O->Count()); }));
  // Default, so a script can write Coll[0] for Coll.Items[0], and read-only: the nullptr stands
  // where the setter would.
  IndexProperty<TCollection>(
      c, "Items", "Integer", "TCollectionItem",
      [](TCollection* O, const TfsDirectArg& I) { return Ref(O->Items(I.AsInteger())); }, nullptr, true);
}

void RegisterList(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TList::StaticClass(), "TObject");
  c->RegisterMethod("function Add(Item: TObject): Integer",
                    Method<TList>([](TList* O, TCall C) { return Variant(O->Add(Obj(C, 0))); }));
  c->RegisterMethod("procedure Clear", Method<TList>([](TList* O, TCall) { O->Clear(); }));
  c->RegisterMethod("procedure Delete(Index: Integer)", Method<TList>([](TList* O, TCall C) { O->Delete(Int(C, 0)); }));
  c->RegisterMethod("function IndexOf(Item: TObject): Integer",
                    Method<TList>([](TList* O, TCall C) { return Variant(O->IndexOf(Obj(C, 0))); }));
  c->RegisterMethod("procedure Insert(Index: Integer; Item: TObject)",
                    Method<TList>([](TList* O, TCall C) { O->Insert(Int(C, 0), Obj(C, 1)); }));
  c->RegisterMethod("function Remove(Item: TObject): Integer",
                    Method<TList>([](TList* O, TCall C) { return Variant(O->Remove(Obj(C, 0))); }));
  // Gives Count a second way that answers an Integer without making a Variant. Both ways call
  // TList::Count, and nullptr marks the missing write.
  c->RegisterProperty("Count", "Integer", Getter<TList>([](TList* O) { return Variant(O->Count()); }))
      ->SetIntAccess(&IntGet<TList, &TList::Count>, nullptr);
  // The cast back to TObject* holds only for pointers stored as TObject*, as Add, Insert and the
  // setter here store them. A stored pointer to a derived class whose TObject part lies at another
  // offset would come back wrong.
  IndexProperty<TList>(
      c, "Items", "Integer", "TObject",
      [](TList* O, const TfsDirectArg& I) { return Ref(static_cast<TObject*>(O->Items(I.AsInteger()))); },
      [](TList* O, const TfsDirectArg& I, const Variant& V) { O->SetItems(I.AsInteger(), ObjectOf(V.AsInteger())); },
      true);
}

void RegisterStrings(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TStrings::StaticClass(), "TPersistent");
  // A control's Items or Lines belong to the control.
  c->RegisterMethod("procedure Free", FreeScriptObject);
  c->RegisterMethod("function Add(const S: string): Integer",
                    Method<TStrings>([](TStrings* O, TCall C) { return Variant(O->Add(Str(C, 0))); }));
  c->RegisterMethod("function AddObject(const S: string; AObject: TObject): Integer",
                    Method<TStrings>([](TStrings* O, TCall C) { return Variant(O->AddObject(Str(C, 0), Obj(C, 1))); }));
  c->RegisterMethod("procedure Clear", Method<TStrings>([](TStrings* O, TCall) { O->Clear(); }));
  c->RegisterMethod("procedure Delete(Index: Integer)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->Delete(Int(C, 0)); }));
  c->RegisterMethod("function IndexOf(const S: string): Integer",
                    Method<TStrings>([](TStrings* O, TCall C) { return Variant(O->IndexOf(Str(C, 0))); }));
  c->RegisterMethod("function IndexOfName(const Name: string): Integer",
                    Method<TStrings>([](TStrings* O, TCall C) { return Variant(O->IndexOfName(Str(C, 0))); }));
  c->RegisterMethod("function IndexOfObject(AObject: TObject): Integer",
                    Method<TStrings>([](TStrings* O, TCall C) { return Variant(O->IndexOfObject(Obj(C, 0))); }));
  c->RegisterMethod("procedure Insert(Index: Integer; const S: string)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->Insert(Int(C, 0), Str(C, 1)); }));
  c->RegisterMethod("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->InsertObject(Int(C, 0), Str(C, 1), Obj(C, 2)); }));
  c->RegisterMethod("procedure LoadFromFile(const FileName: string)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->LoadFromFile(Str(C, 0)); }));
  c->RegisterMethod("procedure LoadFromStream(Stream: TStream)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->LoadFromStream(ObjArg<TStream>(C, 0)); }));
  c->RegisterMethod("procedure SaveToFile(const FileName: string)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->SaveToFile(Str(C, 0)); }));
  c->RegisterMethod("procedure Move(CurIndex, NewIndex: Integer)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->Move(Int(C, 0), Int(C, 1)); }));
  c->RegisterMethod("procedure SaveToStream(Stream: TStream)",
                    Method<TStrings>([](TStrings* O, TCall C) { O->SaveToStream(ObjArg<TStream>(C, 0)); }));
  c->RegisterProperty("CommaText", "string", Getter<TStrings>([](TStrings* O) { return Variant(O->CommaText()); }),
                      Setter<TStrings>([](TStrings* O, const Variant& V) { O->SetCommaText(VarToStr(V)); }));
  c->RegisterProperty("Count", "Integer", Getter<TStrings>([](TStrings* O) { return Variant(O->Count()); }))
      ->SetIntAccess(&IntGet<TStrings, &TStrings::Count>, nullptr);
  IndexProperty<TStrings>(c, "Names", "Integer", "string",
                          [](TStrings* O, const TfsDirectArg& I) { return Variant(O->Names(I.AsInteger())); });
  IndexProperty<TStrings>(
      c, "Objects", "Integer", "TObject",
      [](TStrings* O, const TfsDirectArg& I) { return Ref(O->Objects(I.AsInteger())); },
      [](TStrings* O, const TfsDirectArg& I, const Variant& V) { O->SetObjects(I.AsInteger(), ObjectOf(V.AsInteger())); });
  IndexProperty<TStrings>(
      c, "Values", "String", "string",
      [](TStrings* O, const TfsDirectArg& Name) {
        // name and room are storage the texts may lie in, so they must live until the Variant is
        // built; value is only a view, into room or into text kept elsewhere.
        String name, room;
        std::string_view value;
        // A name that is not found reads as an empty string, the same as a name whose value is
        // empty.
        return O->FindValue(Name.Text(name), value, room) ? Variant(value) : Variant(String());
      },
      [](TStrings* O, const TfsDirectArg& Name, const Variant& V) {
        // Two strings, because both views are alive at once in the SetValues call: with a shared
        // one, making the second text could overwrite the first. When V already holds text, value
        // stays empty and TextOf looks into V.
        String name, value;
        O->SetValues(Name.Text(name), TextOf(V, value));
      });
  IndexProperty<TStrings>(
      c, "Strings", "Integer", "string",
      [](TStrings* O, const TfsDirectArg& I) { return Variant(O->Strings(I.AsInteger())); },
      [](TStrings* O, const TfsDirectArg& I, const Variant& V) { O->SetStrings(I.AsInteger(), VarToStr(V)); }, true);
  c->RegisterProperty("Text", "string", Getter<TStrings>([](TStrings* O) { return Variant(O->Text()); }),
                      Setter<TStrings>([](TStrings* O, const Variant& V) { O->SetText(VarToStr(V)); }));

  c = S->RegisterScriptClass(TStringList::StaticClass(), "TStrings");
  c->RegisterMethod("function Find(s: String; var Index: Integer): Boolean",
                    Method<TStringList>([](TStringList* O, TCall C) {
                      // The native Find sets a local index, which then goes back into the script's
                      // variable as parameter 1, counted from 0. That happens whether or not the
                      // text was found, so the variable is overwritten in both cases.
                      int index = 0;
                      bool found = O->Find(Str(C, 0), index);
                      C->SetParamValue(1, Variant(index));
                      return Variant(found);
                    }));
  c->RegisterMethod("procedure Sort", Method<TStringList>([](TStringList* O, TCall) { O->Sort(); }));
  // The value crosses as its ordinal. The script's names come from the RegisterEnum call in
  // TFunctions, so their order there has to follow that of the C++ enumeration.
  c->RegisterProperty(
      "Duplicates", "TDuplicates", Getter<TStringList>([](TStringList* O) { return Variant(int(O->Duplicates())); }),
      Setter<TStringList>([](TStringList* O, const Variant& V) { O->SetDuplicates(TDuplicates(V.AsInteger())); }));
  c->RegisterProperty("Sorted", "Boolean", Getter<TStringList>([](TStringList* O) { return Variant(O->Sorted()); }),
                      Setter<TStringList>([](TStringList* O, const Variant& V) { O->SetSorted(V.AsBoolean()); }));
}

void RegisterStreams(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TStream::StaticClass(), "TObject");
  // Count counts characters, as Length does, so Write(s, Length(s)) writes all of s, and Read
  // gives the characters Write takes. Both go by the stream's one text encoding, the one a
  // string list's LoadFromStream finds in its bytes (core/TextStreams.h): a list's
  // SaveToStream and Read, Write and a list's LoadFromStream meet on the same characters.
  c->RegisterMethod("function Read(var Buffer: string; Count: Longint): Longint",
                    Method<TStream>([](TStream* O, TCall C) {
                      // A negative Count is raised to 0: Read(s, -5) asks for no characters and
                      // returns 0.
                      int count = std::max(0, Int(C, 1));
                      C->SetParamValue(0, Variant(ReadStreamText(O, count)));
                      return Variant(count);
                    }));
  c->RegisterMethod("function Write(Buffer: string; Count: Longint): Longint",
                    Method<TStream>([](TStream* O, TCall C) { return Variant(WriteStreamText(O, Str(C, 0), Int(C, 1))); }));
  c->RegisterMethod("function Seek(Offset: Longint; Origin: Word): Longint",
                    Method<TStream>([](TStream* O, TCall C) {
                      // Offset and result are 64 bits wide here although the script's declaration
                      // says Longint. Origin takes soFromBeginning, soFromCurrent or soFromEnd: 0,
                      // 1 or 2 in the constant table.
                      return Int64Result(O->Seek(Int64Arg(C, 0), static_cast<Word>(Int(C, 1))));
                    }));
  c->RegisterMethod("function CopyFrom(Source: TStream; Count: Longint): Longint",
                    Method<TStream>([](TStream* O, TCall C) {
                      return Int64Result(O->CopyFrom(ObjArg<TStream>(C, 0), Int64Arg(C, 1)));
                    }));
  // Position and Size have no SetIntAccess, unlike the Count of TStrings: an Integer would cut off
  // a position past 2147483647.
  c->RegisterProperty("Position", "Longint", Getter<TStream>([](TStream* O) { return Int64Result(O->Position()); }),
                      Setter<TStream>([](TStream* O, const Variant& V) { O->SetPosition(V.AsInt64()); }));
  c->RegisterProperty("Size", "Longint", Getter<TStream>([](TStream* O) { return Int64Result(O->Size()); }));

  c = S->RegisterScriptClass(TFileStream::StaticClass(), "TStream");
  c->RegisterConstructor("constructor Create(Filename: String; Mode: Word)",
                         [](TObject*, TClass, const String&, TfsMethodHelper* C) {
                           // Made by new and not by CreateNamed, because Create takes only an
                           // owner and has no place for a file name and mode. When the constructor
                           // throws, nothing reaches AdoptScriptObject and the exception goes on
                           // to the caller.
                           return AdoptScriptObject(new TFileStream(Str(C, 0), static_cast<Word>(Int(C, 1))));
                         });

  c = S->RegisterScriptClass(TMemoryStream::StaticClass(), "TStream");
  c->RegisterMethod("procedure Clear", Method<TMemoryStream>([](TMemoryStream* O, TCall) { O->Clear(); }));
  c->RegisterMethod("procedure LoadFromStream(Stream: TStream)",
                    Method<TMemoryStream>([](TMemoryStream* O, TCall C) { O->LoadFromStream(ObjArg<TStream>(C, 0)); }));
  c->RegisterMethod("procedure LoadFromFile(Filename: String)",
                    Method<TMemoryStream>([](TMemoryStream* O, TCall C) { O->LoadFromFile(Str(C, 0)); }));
  c->RegisterMethod("procedure SaveToStream(Stream: TStream)",
                    Method<TMemoryStream>([](TMemoryStream* O, TCall C) { O->SaveToStream(ObjArg<TStream>(C, 0)); }));
  c->RegisterMethod("procedure SaveToFile(Filename: String)",
                    Method<TMemoryStream>([](TMemoryStream* O, TCall C) { O->SaveToFile(Str(C, 0)); }));
}

void RegisterComponent(TfsScript* S) {
  TfsClassVariable* c = S->RegisterScriptClass(TComponent::StaticClass(), "TPersistent");
  c->RegisterConstructor("constructor Create(AOwner: TComponent)",
                         [](TObject*, TClass ClassType, const String&, TfsMethodHelper* C) {
                           // An argument that is no TComponent becomes nullptr in ObjArg, and the
                           // component is then made without an owner.
                           return CreateNamed(ClassType, ObjArg<TComponent>(C, 0));
                         });
  c->RegisterProperty("Owner", "TComponent", Getter<TComponent>([](TComponent* O) { return Ref(O->Owner()); }));
}

void RegisterXML(TfsScript* S) {
  using X = TfsXMLItem;
  TfsClassVariable* c = S->RegisterScriptClass(X::StaticClass(), "TObject");
  c->RegisterConstructor("constructor Create", [](TObject*, TClass ClassType, const String&, TfsMethodHelper*) {
    return CreateNamed(ClassType, nullptr);
  });
  c->RegisterMethod("procedure AddItem(Item: TfsXMLItem)", Method<X>([](X* O, TCall C) { O->AddItem(ObjArg<X>(C, 0)); }));
  c->RegisterMethod("procedure Clear", Method<X>([](X* O, TCall) { O->Clear(); }));
  c->RegisterMethod("procedure InsertItem(Index: Integer; Item: TfsXMLItem)",
                    Method<X>([](X* O, TCall C) { O->InsertItem(Int(C, 0), ObjArg<X>(C, 1)); }));
  c->RegisterMethod("function Add: TfsXMLItem", Method<X>([](X* O, TCall) { return Ref(O->Add()); }));
  c->RegisterMethod("function Find(const Name: String): Integer",
                    Method<X>([](X* O, TCall C) { return Variant(O->Find(Str(C, 0))); }));
  c->RegisterMethod("function FindItem(const Name: String): TfsXMLItem",
                    Method<X>([](X* O, TCall C) { return Ref(O->FindItem(Str(C, 0))); }));
  c->RegisterMethod("function Prop(const Name: String): String",
                    Method<X>([](X* O, TCall C) { return Variant(O->Prop(Str(C, 0))); }));
  c->RegisterMethod("function Root: TfsXMLItem", Method<X>([](X* O, TCall) { return Ref(O->Root()); }));
  // SetIntAccess is given the same Data and SetData that the getter and setter call. Change one
  // pair and the other must follow, or the value would depend on the way the script takes.
  c->RegisterProperty("Data", "Integer", Getter<X>([](X* O) { return Variant(O->Data()); }),
                      Setter<X>([](X* O, const Variant& V) { O->SetData(V.AsInteger()); }))
      ->SetIntAccess(&IntGet<X, &X::Data>, &IntSet<X, &X::SetData>);
  c->RegisterProperty("Count", "Integer", Getter<X>([](X* O) { return Variant(O->Count()); }))
      ->SetIntAccess(&IntGet<X, &X::Count>, nullptr);
  // Read-only and default: Item[0] is Item.Items[0]. Scripts put children in through Add, AddItem
  // and InsertItem.
  IndexProperty<X>(
      c, "Items", "Integer", "TfsXMLItem", [](X* O, const TfsDirectArg& I) { return Ref(O->Items(I.AsInteger())); },
      nullptr, true);
  c->RegisterProperty("Name", "String", Getter<X>([](X* O) { return Variant(O->Name()); }),
                      Setter<X>([](X* O, const Variant& V) { O->SetName(VarToStr(V)); }));
  c->RegisterProperty("Parent", "TfsXMLItem", Getter<X>([](X* O) { return Ref(O->Parent()); }));
  c->RegisterProperty("Text", "String", Getter<X>([](X* O) { return Variant(O->Text()); }),
                      Setter<X>([](X* O, const Variant& V) { O->SetText(VarToStr(V)); }));

  using D = TfsXMLDocument;
  c = S->RegisterScriptClass(D::StaticClass(), "TObject");
  c->RegisterConstructor("constructor Create", [](TObject*, TClass ClassType, const String&, TfsMethodHelper*) {
    return CreateNamed(ClassType, nullptr);
  });
  c->RegisterMethod("procedure SaveToStream(Stream: TStream)",
                    Method<D>([](D* O, TCall C) { O->SaveToStream(ObjArg<TStream>(C, 0)); }));
  c->RegisterMethod("procedure LoadFromStream(Stream: TStream)",
                    Method<D>([](D* O, TCall C) { O->LoadFromStream(ObjArg<TStream>(C, 0)); }));
  c->RegisterMethod("procedure SaveToFile(const FileName: String)",
                    Method<D>([](D* O, TCall C) { O->SaveToFile(Str(C, 0)); }));
  c->RegisterMethod("procedure LoadFromFile(const FileName: String)",
                    Method<D>([](D* O, TCall C) { O->LoadFromFile(Str(C, 0)); }));
  // Besides loading and saving, this is a script's way into the document: the nodes below are
  // worked on as TfsXMLItem.
  c->RegisterProperty("Root", "TfsXMLItem", Getter<D>([](D* O) { return Ref(O->Root()); }));
}

}  // namespace

// Constructing the module does all its work. The classes go in an order where each one follows the
// ancestor it names by text, so RegisterObjects, with TObject and TPersistent, leads. Member
// signatures may name a later class, as TStrings does with TStream.
TFunctions::TFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  TfsScript* s = AScript;
  for (const TConstant& c : kConstants) s->RegisterConst(c.Name, "Integer", Variant(c.Value));
  s->RegisterEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
  s->RegisterEnum("TPrinterOrientation", "poPortrait, poLandscape");
  RegisterObjects(s);
  RegisterList(s);
  RegisterStrings(s);
  RegisterStreams(s);
  RegisterComponent(s);
  RegisterXML(s);
}

namespace {

// Runs during static initialization; the bool only gives the lambda an initializer to run from.
// The factory makes a TFunctions for the script it is given. The object file has to be linked in
// for this, and a linker may leave out an archive member that nothing refers to.
const bool kRegistered = [] {
  RegisterScriptModule("fs_iclassesrtti", fmrClasses, [](TfsScript* s) { return new TFunctions(s); });
  return true;
}();

}  // namespace

}  // namespace fs_iclassesrtti
