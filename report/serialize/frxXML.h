#pragma once
// The report library's element tree: definitions (.fr3), prepared reports (.fp3) and the page
// store are read and written through it.
//
// The tree keeps tags only. Text between tags is skipped when reading and never written, and
// attributes are not parsed: each element keeps its attribute text raw (values escaped) and
// single values are looked up in it on demand. A subtree marked unloadable (written with
// ld="0") can stay out of memory: after a partial read it is read lazily from the stream it
// came from, and SwapOut moves a loaded one to a temporary file, from which SwapIn brings it
// back. That keeps only a few pages of a long prepared report in memory. The temporary file is
// the document's own and holds no XML: an element's children come back from it exactly as they
// went out.
//
//   TfrxXMLDocument doc;
//   doc.ReadFromStream(stream, false);                // whole tree; the caller keeps the stream
//   String left = doc.Root()->ChildAt(0)->AttrValue("Left");
//
// The tree, its reader and its writer are the system's one XML tree (core/XmlTree.h); this
// unit adds the report's names, unloadable subtrees and the swap file. Format errors raise
// XmlFormatError (see there), and an Offset outside its stream does too.
#include "core/Streams.h"
#include "core/XmlTree.h"

#include <vector>

class Variant;

constexpr Int64 MaxXMLOffset = (Int64(1) << 40) - 1;

// What a document's bytes are. A stream read decides it once (DecideXMLEncoding), for the whole
// document: every element read from that stream later (partial loading) is read the same way,
// and a document is written in it. One declaration, one decoding: a file that names an
// encoding holds every attribute in it. The one exception is the original's own layout, which
// declares UTF-8 whatever it holds: its text objects' texts (the attributes Text of a text
// object and u) in UTF-8, its other values in the code page. A byte the encoding does not read
// is held as a stray byte, and written back as the byte it is.
struct TfrxXMLEncoding {
  // The program's own text (stored pages, the designer's clipboard), taken and given as it is.
  bool OwnText = false;
  // The values' encoding (the items of the report's collections too): '' for UTF-8, else the
  // encoding's name.
  String Values;
  // The original's layout: declared UTF-8, the texts of text objects in UTF-8 and the other
  // values in Values.
  bool Utf8Texts = false;

  bool operator==(const TfrxXMLEncoding&) const = default;
};

// The encoding of a document that holds the program's own text.
inline TfrxXMLEncoding OwnXMLText() {
  TfrxXMLEncoding e;
  e.OwnText = true;
  return e;
}

// A file's encoding: the encoding its declaration names when that is another than UTF-8 and
// one the markup can be read in, for every attribute; else UTF-8 when the file as a whole is
// UTF-8; else the original's layout, its values in the code page of the original's writer
// (GB18030, which reads GBK).
TfrxXMLEncoding DecideXMLEncoding(std::string_view Declared, bool WholeIsUtf8);
// Whether the stream holds UTF-8 from its position to its end; the position stays.
bool StreamIsUtf8(TStream* Stream);
// The declaration a document in the encoding is written with.
String XMLDeclaration(const TfrxXMLEncoding& Encoding);
// Whether elements of the class named carry their text in the attribute Text.
bool IsTextObjectElement(std::string_view ClassName);
// A tag's attribute text read from a file in the encoding as text (nothing changes for UTF-8
// and the program's own text); binary values move with it.
void DecodeXMLAttributes(String& Text, const TfrxXMLEncoding& Encoding, bool TextObject, TXmlBinaries* Binaries);

// The bytes a document in an encoding is written as, made from its text as it is written:
// a stream that converts what is written to it and passes it on. In UTF-8 a stray byte is
// written as the reference to its code (&#56553; for E9), so that the file stays UTF-8 as a
// whole and reads back the same (the original's reader takes the reference's low byte: the
// byte itself); in another encoding every value is written in it, a stray byte as the byte
// and a character it lacks as a reference. The original's layout is written as it was read,
// unless its bytes came out UTF-8 as a whole though a value's are not its UTF-8: read back,
// that file would be taken for UTF-8 and the value for other characters, so it is written in
// UTF-8 throughout, true to its declaration. Finish passes on what is still held back.
class TfrxXMLEncodingStream final : public TStream {
public:
  TfrxXMLEncodingStream(TStream* Target, const TfrxXMLEncoding& Encoding);
  ~TfrxXMLEncodingStream() override;
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void Finish();

private:
  void PassOn(std::string_view Bytes);
  void WriteMarkup(char C);
  void EndValue();

  TStream* FTarget;
  TfrxXMLEncoding FEncoding;
  Int64 FWritten = 0;
  String FHeld;  // UTF-8: the start of a character cut off at the end of a write
  // Another encoding: where the text stands (outside a tag, in its name, among its
  // attributes, in a value), the tag's name, the attribute's name, the value so far.
  enum { kOutside, kName, kAttributes, kValue } FState = kOutside;
  String FElement, FAttribute, FValue, FOut;
  // The original's layout: the text as it came (for UTF-8 throughout), held with the layout's
  // bytes until Finish decides.
  String FText;
};

// One element: name, raw attribute text, owned children; and where its subtree is kept while
// it is out of memory.
class TfrxXMLItem final : public TXmlItem {
public:
  TfrxXMLItem() = default;

  // --- properties
  void* Data() const { return reinterpret_cast<void*>(FData); }  // the caller's; never read or written
  void SetData(void* Value) { FData = reinterpret_cast<std::uintptr_t>(Value); }
  bool Loaded() const { return FLoaded; }             // false while the children are out
  void SetLoaded(bool Value) { FLoaded = Value; }
  bool Unloadable() const { return FUnloadable; }     // written with the marker ld="0"
  void SetUnloadable(bool Value) { FUnloadable = Value; }
  TfrxXMLItem* Parent() const { return static_cast<TfrxXMLItem*>(TXmlItem::Parent()); }
  // Where the subtree begins in the stream it is kept in; 40 bits.
  Int64 Offset() const { return (Int64(FHiOffset) << 32) | FLoOffset; }
  void SetOffset(Int64 Value);

  // --- children (the tree's, typed)
  // Frees every child and drops the list; an unloadable element is then not loaded.
  void FreeChildren();
  TfrxXMLItem* AddChild() { return static_cast<TfrxXMLItem*>(TXmlItem::AddChild()); }
  void AdoptChild(TfrxXMLItem* Item) { TXmlItem::AdoptChild(Item); }
  void InsertChild(int Index, TfrxXMLItem* Item) { TXmlItem::InsertChild(Index, Item); }
  TfrxXMLItem* ChildAt(int Index) const { return static_cast<TfrxXMLItem*>(TXmlItem::ChildAt(Index)); }
  TfrxXMLItem* ChildByName(const String& Name) { return static_cast<TfrxXMLItem*>(TXmlItem::ChildByName(Name)); }

  // --- attributes
  // The unescaped value (character references and the five named entities), '' when absent.
  String AttrValue(std::string_view Name) const { return TXmlItem::AttrValue(Name, xneAll); }
  // A raw attribute text and the binary values that go into it (see TXmlBinary), kept as
  // they are: a picture's bytes are shared with the object they came from.
  void SetText(String Text, TXmlBinaries Binaries);
  using TXmlItem::SetText;

protected:
  TXmlItem* NewItem() const override;
  const TXmlBinaries* BinaryValues() const override { return FBinaries.get(); }
  void DropBinaries() const override { FBinaries.reset(); }

private:
  friend class TfrxXMLReader;
  friend class TfrxXMLDocument;
  friend class TfrxXMLWriter;
  friend class TfrxXMLSwapRecord;

  // Small, behind the tree's own fields.
  Byte FHiOffset = 0;
  bool FLoaded : 1 = true;
  bool FUnloadable : 1 = false;
  bool FInSwapFile : 1 = false;  // unloaded into the swap file, not into the source stream
  std::uint32_t FLoOffset = 0;
  std::uintptr_t FData = 0;  // the caller's (Data)
  mutable std::unique_ptr<TXmlBinaries> FBinaries;  // while kBinaries is set
};

// A document: one root element kept for the document's life, and the streams that hold its
// unloaded subtrees.
class TfrxXMLDocument {
public:
  TfrxXMLDocument();
  ~TfrxXMLDocument();  // deletes the swap file, then frees the tree
  TfrxXMLDocument(const TfrxXMLDocument&) = delete;
  TfrxXMLDocument& operator=(const TfrxXMLDocument&) = delete;

  TfrxXMLItem* Root() const { return FRoot.get(); }
  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }
  // Folder of the swap file ('' is the temporary folder), however long its name.
  const String& TempDir() const { return FTempDir; }
  void SetTempDir(const String& Value) { FTempDir = Value; }
  const String& SwapFileName() const { return FSwapFileName; }

  void Clear();  // the root's children and the swap file go; a file's encoding with them
  // Reads from the stream's position. With AllowPartialLoading unloadable elements stay on
  // the stream, which the document then owns and frees (also when the read fails).
  // The stream's encoding is decided here (DecideXMLEncoding), unless the document holds the
  // program's own text (Encoding's OwnText), which it reads as it is.
  void ReadFromStream(TStream* Stream, bool AllowPartialLoading);
  // Written in Encoding, with its declaration.
  void WriteToStream(TStream* Stream);
  // The encoding read last, or set: what WriteToStream writes (UTF-8 for a new document).
  const TfrxXMLEncoding& Encoding() const { return FEncoding; }
  void SetEncoding(const TfrxXMLEncoding& Value) { FEncoding = Value; }
  // Moves a loaded unloadable element's children to the swap file.
  void SwapOut(TfrxXMLItem* Item);
  // Brings an unloaded element's children back; its attribute text stays as it is.
  void SwapIn(TfrxXMLItem* Item);
  void CreateSwapFile();
  // Frees the swap file (deleting it from disk) and a stream taken over by a partial read.
  void DeleteSwapFile();

private:
  TStream* StreamOf(const TfrxXMLItem* Item) const;
  // How the stream a partial read took over holds its texts (nullptr: as they are).
  const TfrxXMLEncoding* SourceEncoding() const;

  std::unique_ptr<TfrxXMLItem> FRoot;
  bool FAutoIndent = false;
  String FTempDir;
  String FSwapFileName;
  std::unique_ptr<TStream> FSwapStream;    // the file this document created
  std::unique_ptr<TStream> FSourceStream;  // the stream a partial read took over
  TfrxXMLEncoding FEncoding;        // what is written
  TfrxXMLEncoding FSourceEncoding;  // what the source stream was read in
};

// One read. Reading an element with children that carries the marker ` ld="0"` drops the
// marker; without LoadAll its children are then left on the stream: freed again, with Offset at
// the element's tag.
class TfrxXMLReader final : public TXmlReader {
public:
  // Long values of hexadecimal digits (pictures) are kept as their bytes.
  explicit TfrxXMLReader(TStream* Stream) : TXmlReader(Stream) { SetKeepBinaries(true); }

  // Reads one element into Item; true when a closing tag or the end came instead.
  bool ReadTree(TfrxXMLItem* Item, bool LoadAll);
  // The encoding of the stream's bytes (none: the program's own text).
  void SetEncoding(const TfrxXMLEncoding* Value) { FEncoding = Value; }

protected:
  void ElementRead(TXmlItem* Item, Int64 TagStart) override;
  void TagRead(TXmlItem* Item) override;
  void KeepBinaries(TXmlItem* Item, TXmlBinaries&& Values) override;
  // A picture's data stands in a block of its own: the head of a stored property (its name,
  // the binary value's type and length) and the graphic's class name are kept apart from it.
  std::size_t BinaryHeadSize(const Byte* First, std::size_t Count, std::size_t Size) override;

private:
  bool FLoadAll = true;
  const TfrxXMLEncoding* FEncoding = nullptr;
};

// One write. An unloadable element is written with the marker ld="0"; an unloaded one is read
// back from its stream for its own writing only.
class TfrxXMLWriter final : public TXmlWriter {
public:
  explicit TfrxXMLWriter(TStream* Stream) : TXmlWriter(Stream) {}

  // Where unloaded elements are found: the swap file, and the stream of a partial read.
  // Source's bytes are in SourceEncoding.
  void SetSwapStreams(TStream* SwapFile, TStream* Source, const TfrxXMLEncoding* SourceEncoding) {
    FSwapFile = SwapFile;
    FSource = Source;
    FSourceEncoding = SourceEncoding;
  }
  void WriteHeader(const TfrxXMLEncoding& Encoding) { TXmlWriter::WriteHeader(XMLDeclaration(Encoding)); }

protected:
  std::string_view EnterItem(TXmlItem* Item) override;
  void LeaveItem(TXmlItem* Item) noexcept override;

private:
  TStream* FSwapFile = nullptr;
  TStream* FSource = nullptr;
  const TfrxXMLEncoding* FSourceEncoding = nullptr;
  std::vector<bool> FReadBack;  // per element entered and not yet left: it was read back
};

// Where the head of a stored binary value ends (its name, type and length, and a graphic's
// class name) and a picture's own data begins, from its first Count bytes of Size; 0 when it
// has no such head. The picture's data is kept in a block of its own from there.
std::size_t StoredBinaryHeadSize(const Byte* First, std::size_t Count, std::size_t Size);

// Attribute values: line feed, carriage return, '"', '&', '<' and '>' become &#N;.
String XMLEscapeText(const String& Value);
// &#N;, &#xH; and the five named entities become their characters; anything else stays.
// A code that is no number raises EConvertError.
String XMLUnescapeText(std::string_view Value);
// A value as attribute text: numbers, the date part of dates, "1"/"0", escaped strings; ''
// for every other type.
String VariantToXMLText(const Variant& Value);
