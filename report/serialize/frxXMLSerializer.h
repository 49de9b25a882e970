#pragma once
// The .fr3 serializer: a report object and its subtree to elements of the report XML tree and
// back, by the published properties of each class.
//
// An element is named by the object's class; its attribute text is Name="..." (not on the
// root) followed by the stored published properties in declaration order, base class first:
// ordinals and strings when they differ from their declared default, floats always (with
// "."), string lists as Prop.Text, owned sub-objects dotted (Font.Name), references by name,
// the text of text objects as Text (UTF-8), and the defined properties as PropData
// (hexadecimal of the platform's binary property records). Collections of a report inside
// PropData are a list of attribute texts.
//
// The same writer gives the difference text of prepared pages (DiffToAttributes): the
// properties each class names as drawn (TfrxComponent::DrawnProperties) where they differ from
// the object's source copy, so a property is written one way for both forms.
//
// Binary values (PropData: a picture's data) go as the elements hold them: into an element as
// its bytes, shared with the object they came from (TXmlBinary); to a stream as hexadecimal
// digits written straight out; into a text as the digits. Reading takes them back the same
// ways, so a picture saved and read back, or copied, keeps one block of bytes.
//
// Reading is forgiving and safe: an element whose class is unknown, or is no report object,
// is skipped with its subtree ("xrCantFindClass"); an attribute that cannot be applied adds
// a line to Errors and the rest goes on; references resolve by name after the whole tree,
// and one that does not resolve is an Errors line too. Dotted names pass only through owned
// sub-objects, so a file cannot reach into the components it refers to.
//
//   TfrxXMLSerializer s(&stream);
//   s.SetOwner(report);
//   s.ReadTree(report, nullptr);          // errors in s.Errors()
#include "core/System.h"
#include "report/serialize/frxXML.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TBytePieces;
class TCollection;
class TCollectionItem;
class TfrxComponent;
class TfrxReport;
class TfrxSavedTree;
class TfrxXMLItem;
class TMemoryStream;
class TPersistent;
class TPropInfo;
class TReader;
class TStream;
class TStringList;
class TStrings;
class TWriter;

struct TXmlBinary;  // core/XmlTree.h
using TXmlBinaries = std::vector<TXmlBinary>;

class TfrxParsedAttributes;
class TfrxAttributePlan;
class TfrxDiffPlan;
class TfrxTextOut;

// Which part of the difference text: the base's (bounds, visibility, font, tag), which the
// first of two passes keeps, or all of it.
enum class TfrxDiffPart { Base, All };

class TfrxXMLSerializer {
public:
  // Stream may be nullptr for attribute-only use.
  explicit TfrxXMLSerializer(TStream* Stream);
  ~TfrxXMLSerializer();
  TfrxXMLSerializer(const TfrxXMLSerializer&) = delete;
  TfrxXMLSerializer& operator=(const TfrxXMLSerializer&) = delete;

  // Messages of everything that failed while reading; sorted, each once.
  TStrings* Errors() const;
  // The object names are resolved against (normally the report).
  TfrxComponent* Owner() const { return FOwner; }
  void SetOwner(TfrxComponent* Value) { FOwner = Value; }
  // Off: failures are skipped as ever but not written down (for callers that never read them).
  bool CollectErrors() const { return FCollectErrors; }
  void SetCollectErrors(bool Value) { FCollectErrors = Value; }
  bool SaveDefaultValues() const { return FSaveDefaultValues; }
  void SetSaveDefaultValues(bool Value) { FSaveDefaultValues = Value; }
  // The encoding of the stream's bytes: what ReadTree read a stream in (decided there), what
  // WriteTree writes one in (UTF-8 unless set). Also how the items of a collection read are
  // held (see ReadReportCollection).
  const TfrxXMLEncoding& Encoding() const { return FEncoding; }
  void SetEncoding(const TfrxXMLEncoding& Value) { FEncoding = Value; }

  // Without an element: a new auto-indented document with the object at its root, saved to
  // the stream. With one: the object written into it, nothing saved.
  void WriteTree(TfrxComponent* Object, bool SaveChildren, TfrxXMLItem* Item);
  // The object and its subtree as WriteTree (with children) writes them into elements, kept
  // flat in Saved instead (see TfrxSavedTree).
  void SaveTree(TfrxComponent* Root, TfrxSavedTree& Saved);
  // Puts Root's tree back as SaveTree saved it, where only the objects' attributes changed:
  // each object below the root that writes otherwise reads its element's attributes again in
  // place (loaded as a read object is), and must then write as saved. False, with some objects
  // perhaps read again, when the tree's shape or the root's attributes differ or an object does
  // not come back so: the caller then reads the whole tree anew.
  bool PutBack(TfrxComponent* Root, const TfrxSavedTree& Saved);
  // One object into an element; IsRoot leaves out its Name.
  void WriteObject(TfrxComponent* Object, TfrxXMLItem* Item, bool SaveChildren, bool IsRoot);
  // Without an element: a document read from the stream (format errors raise) and its root
  // read into the object. With one: that element.
  void ReadTree(TfrxComponent* Object, TfrxXMLItem* Item);
  // What ReadTree gives for the element that Writer would make of Source as a root, read into
  // Object: without the element in between (Assign's copy).
  void ReadCopy(TfrxComponent* Source, TfrxComponent* Object, TfrxXMLSerializer& Writer);
  // The children of an element, created under Parent, then references and the loaded pass.
  void ReadChildren(TfrxXMLItem* Item, TfrxComponent* Parent);

  // The attribute text of an object or collection item; each attribute after a blank. With
  // Binaries, long binary values are left out of the text and kept there (see TXmlBinary).
  String PropsToAttributes(TPersistent* Object, const String& Prefix, TXmlBinaries* Binaries = nullptr);
  // Applies an attribute text and the binary values that go into it; failures go to Errors.
  void ReadAttributes(const String& Text, TPersistent* Object, const TXmlBinaries* Binaries = nullptr);
  // The attribute text with Left and Top as given instead of the object's own: the designer
  // copies objects placed relative to the selection.
  String PropsToAttributesAt(TfrxComponent* Object, Extended Left, Extended Top);
  // The difference text of prepared pages: the object's drawn properties (its class's
  // TfrxDrawnProperties, frxDrawnProperties.h) that differ from Reference's, each after a blank. Written for every
  // object of every prepared page, so it needs no serializer of its own.
  static String DiffToAttributes(TfrxComponent* Object, TfrxComponent* Reference, TfrxDiffPart Part);
  // The same text appended to Text: a caller that writes many keeps one buffer for them all.
  // With Binaries, long binary values are kept there, their offsets in Text.
  static void AppendDiffToAttributes(TfrxComponent* Object, TfrxComponent* Reference, TfrxDiffPart Part, String& Text,
                                     TXmlBinaries* Binaries = nullptr);
  // Class name and attribute text (no Name); binary values as PropsToAttributes keeps them.
  String ObjectToText(TfrxComponent* Object, TXmlBinaries* Binaries = nullptr);
  // <ObjectToText/> straight to the stream.
  void WriteObjectTag(TfrxComponent* Object);
  // One object from "ClassName attributes" (the designer's paste); nullptr for empty text.
  // An unknown class, or one that is no report object, raises EClassNotFound.
  TfrxComponent* ObjectFromText(TfrxComponent* AOwner, const String& Text);
  // The same from the class name and the attribute text apart, with its binary values.
  TfrxComponent* ObjectFromText(TfrxComponent* AOwner, const String& ClassName, const String& Attributes,
                                const TXmlBinaries* Binaries);
  // What ObjectFromText gives for "class source attributes", with the class and source read
  // once beforehand. SkipSourceText leaves out the source's text of a text object, for when
  // Attributes sets that text anyway.
  TfrxComponent* ObjectFromParsed(TfrxComponent* AOwner, const TfrxParsedAttributes& Source,
                                  const String& Attributes, bool SkipSourceText, const TXmlBinaries* Binaries = nullptr);
  // What ObjectFromParsed gives, read straight from the source's text ("ClassName attributes",
  // as ObjectToText writes it) and its binary values: for a source that is read once, parsing
  // it beforehand costs more than it saves.
  TfrxComponent* ObjectFromSource(TfrxComponent* AOwner, const String& Source, const TXmlBinaries* SourceBinaries,
                                  const String& Attributes, const TXmlBinaries* Binaries = nullptr);
  // What ObjectFromSource gives for the source ObjectToText writes of Source (no owner set),
  // taken from Source's values without the text in between: a source copy printed once.
  TfrxComponent* ObjectFromCopy(TfrxComponent* AOwner, TfrxComponent* Source, const String& Attributes,
                                const TXmlBinaries* Binaries = nullptr);
  // Attributes applied to an object made earlier, as ObjectFromParsed applies them to a new one
  // (loading state, references, Loaded).
  void ReapplyAttributes(TfrxComponent* Object, const String& Attributes, const TXmlBinaries* Binaries = nullptr);
  // An item's attribute text with its own reference resolution.
  void ReadCollectionItem(TfrxComponent* Root, TCollectionItem* Item, const String& Text);
  // Sets the references read by name; one that does not resolve is an Errors line.
  void ResolveFixups();

private:
  void ApplyParsed(const TfrxParsedAttributes& Parsed, TPersistent* Object, bool SkipText);
  // ReadAttributes of the text from From on.
  void ReadAttributesFrom(const String& Text, std::size_t From, TPersistent* Object, const TXmlBinaries* Binaries);
  // A new object of the class under AOwner, Read(object) applying its attributes while it loads;
  // then its references and Loaded.
  template <class F> TfrxComponent* LoadNew(TfrxComponent* AOwner, TClass Class, F Read);
  struct TFixup {
    TPersistent* Object;
    const TPropInfo* Prop;
    String Name;
  };
  void ReadElement(TfrxXMLItem* Item, TfrxComponent* Parent, TfrxComponent* Target);
  // The attribute text (Name first but on the root) and binary values of the object's element.
  void ElementText(TfrxComponent* Object, bool IsRoot, String& Text, TXmlBinaries& Binaries);
  // Whether the object's own element (not its children) would be written as the attribute
  // text and binary values given. Plain holds for each value the class of the plain picture
  // that wrote it at the save (see FPlainClasses), else null.
  bool WritesOwnAs(TfrxComponent* Object, std::string_view Text, const TXmlBinary* Binaries, std::size_t Count,
                   bool IsRoot, const TClass* Plain);
  // Source's attributes (Prefix names them from Root) read into Target, Target being what the
  // reader reaches by Prefix from Root.
  void CopyAttributes(TPersistent* Source, TPersistent* Target, TPersistent* Root, String& Prefix,
                      TfrxXMLSerializer& Writer);
  void FinishRead();
  // One attribute; Binary is its value's bytes when the value is kept as bytes (Value is then
  // empty).
  void ApplyAttribute(TPersistent* Object, std::string_view Name, std::string_view Value,
                      const TBytePieces* Binary = nullptr);
  void SetProperty(TPersistent* Object, const TPropInfo* Prop, std::string_view Value);
  void ReadPropData(TPersistent* Object, std::string_view Digits);
  void ReadPropData(TPersistent* Object, const TBytePieces& Bytes);
  void WritePropData(TPersistent* Object, const String& Prefix, TfrxTextOut& Out);
  // The object's defined properties as binary property records, sharing the blocks of the
  // data they hold (a picture's); empty when it defines none.
  TBytePieces PropDataBytes(TPersistent* Object);
  static void AppendDifferences(const TfrxDiffPlan& Plan, TfrxComponent* Object, TfrxComponent* Reference,
                                TfrxDiffPart Part, TfrxTextOut& Out);
  // PropsToAttributes appending to Out: sub-objects write into the same text, their names
  // after Prefix, which grows for them and is left as it came.
  void AppendAttributes(TPersistent* Object, String& Prefix, TfrxTextOut& Out);
  // One property of the plan as AppendAttributes writes it, stored or not.
  void AppendStep(const TfrxAttributePlan& Plan, std::size_t Step, TPersistent* Object, String& Prefix,
                  TfrxTextOut& Out);
  // How objects of a class are written, shared by all serializers; the few classes in use are
  // kept in slots of the thread's, so most objects find theirs without a lock.
  static const TfrxAttributePlan& PlanOf(TClass Class);
  // One element and its subtree as the auto-indented document writes them, appended to Out.
  void WriteElementText(TfrxComponent* Object, bool SaveChildren, bool IsRoot, int Level, String& Prefix,
                        TfrxTextOut& Out);
  void AddError(TPersistent* Object, const String& Attribute, const String& Message);
  String ObjectLabel(TPersistent* Object) const;
  TfrxReport* Report() const;

  mutable std::unique_ptr<TStringList> FErrors;
  std::vector<TFixup> FFixups;
  std::vector<TfrxComponent*> FRead;  // in reading order, for the loaded pass
  TfrxComponent* FOwner = nullptr;
  bool FSaveDefaultValues = false;
  bool FCollectErrors = true;
  TStream* FStream;
  TfrxXMLEncoding FEncoding;
  // PropsToAttributesAt's object and the position it is written at.
  const TObject* FPlaced = nullptr;
  Extended FPlacedLeft = 0, FPlacedTop = 0;
  // The element text being written or compared, one object's at a time, and its binary values.
  String FScratch;
  TXmlBinaries FScratchBinaries;
  // A picture's data known without writing it. While a tree is saved: for each binary value,
  // the class of the plain picture that wrote it (one whose graphic gives its WrittenBlock),
  // else null. While an element is compared with its saved form: its saved values with those
  // classes, and whether a picture saved plain is plain no more (its size set by hand, made
  // transparent), which its bytes alone would not show.
  std::vector<TClass>* FPlainClasses = nullptr;
  const TXmlBinary* FSavedBinaries = nullptr;
  const TClass* FSavedPlain = nullptr;
  std::size_t FSavedCount = 0;
  bool FLostPlain = false;
};

// A tree of elements as WriteTree (with children) makes it, kept flat: the elements in document
// order, their attribute texts one after the other in one text and their binary values in one
// list. A run keeps its definition so while it runs, to put it back afterwards: some hundred
// elements, each of which would take an element, a name and a text of its own, made and freed
// at every run.
class TfrxSavedTree {
public:
  TfrxSavedTree();
  ~TfrxSavedTree();
  TfrxSavedTree(const TfrxSavedTree&) = delete;
  TfrxSavedTree& operator=(const TfrxSavedTree&) = delete;
  bool Empty() const { return FNodes.empty(); }
  // The element tree WriteTree makes of what was saved, into Item as the root.
  void ToItem(TfrxXMLItem* Item) const;

private:
  friend class TfrxXMLSerializer;
  struct TNode {
    TClass Class;  // the element's name is its class's
    std::size_t TextAt, TextLength;
    std::uint32_t BinaryAt, BinaryCount;  // binary values' places count from the element's text
    std::uint32_t ChildCount;
    std::uint32_t End;  // the node after this one's subtree
  };
  std::string_view TextOf(const TNode& Node) const { return std::string_view(FText).substr(Node.TextAt, Node.TextLength); }
  void ToItem(std::uint32_t Node, TfrxXMLItem* Item) const;
  std::vector<TNode> FNodes;
  String FText;
  TXmlBinaries FBinaries;
  // For each binary value, the class of the plain picture that wrote it, else null: its
  // bytes are its class's head and its graphic's block, which the value keeps alive.
  std::vector<TClass> FPlainClasses;
};

// "ClassName attributes" read once, for many new objects of that class: a prepared page builds
// every printed object from its source copy's text, the same text for every object printed from
// that copy. Names are looked up and values converted here; applying does what ReadAttributes
// of the same text does, and anything that does not fit the prepared form (another class of a
// sub-object, a value that does not convert, a reference) goes through ReadAttributes' path.
class TfrxParsedAttributes {
public:
  // nullptr when the class is unknown or no report object (ObjectFromText raises for it).
  // Binaries are the binary values of Text.
  static std::unique_ptr<TfrxParsedAttributes> Parse(const String& Text, const TXmlBinaries* Binaries = nullptr);
  ~TfrxParsedAttributes();
  TClass Class() const { return FClass; }
  struct TEntry;  // one name and its value, resolved against the class

private:
  friend class TfrxXMLSerializer;
  explicit TfrxParsedAttributes(TClass Class);
  TClass FClass;
  std::vector<TEntry> FEntries;
};

// A float as the writer writes it: the general float text, with "." whatever the locale.
String FloatToXMLText(Extended Value);

// An attribute text without the codes 0..32 at its ends, its binary values moved with it.
String TrimAttributes(String Text, TXmlBinaries* Binaries);

// Whether an attribute text sets the text of a text object ("u", "x" or "Text").
bool AttributesSetObjectText(const String& Text);

// The names an attribute text sets, in their order and as the reader applies them, each
// followed by a blank ("l t x " for l="…" t="…" x="…").
void AttributeNames(const String& Text, String& Names);

// ---------------------------------------------------------------- collections of a report

// A report's collection inside a binary property stream. While Owner is being written by the
// serializer (IsWriting), the .fr3 list form: a list holding, per item, a list with the item's
// attribute text as one long string. Otherwise the platform's collection value.
void WriteReportCollection(TCollection* Collection, TWriter* Writer, TfrxComponent* Owner);
// Reads either form. The list form applies each item's attributes through the report's
// running serializer (its references resolve with the tree's) or one of its own. In the
// platform's form, strings of items come back through DecodeItemStrings.
void ReadReportCollection(TCollection* Collection, TReader* Reader, TfrxComponent* Owner);
// Old layouts kept high bytes of item strings as a byte 1 followed by the byte less 128.
String DecodeItemString(const String& Value);
void DecodeItemStrings(TCollection* Collection);
