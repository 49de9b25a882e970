/*
 * Reads and writes element trees whose marked subtrees can stay out of memory. A partial read
 * drops a marked element's children and records where its tag starts in the source stream; SwapOut
 * appends the subtree to a temporary file and records that position instead. SwapIn, and the
 * writer for the time of one element, fetch the children again through ReadBack, with FInSwapFile
 * telling which of the two streams holds them. An unloaded element therefore depends on its stream
 * staying open and unchanged at that offset.
 */
#include "report/frxXML.h"

#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/FloatFormat.h"
#include "core/Format.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/Variant.h"

#include <cassert>

namespace {

// What marks an unloadable element in the attribute text the reader recognises.
constexpr std::string_view kLoadMarker = " ld=\"0\"";

[[noreturn]] void FormatError() { throw Exception("Invalid file format"); }

// The marker ` ld="0"` in any letter case.
std::size_t FindLoadMarker(const String& Text) {
  // In ` Left="0" ld="0"` the first hit, at 5, fails the test and the second, at 12, returns 9,
  // the blank before the marker. Or-ing 0x20 folds ASCII case.
  for (std::size_t at = Text.find("=\"0\""); at != String::npos; at = Text.find("=\"0\"", at + 1)) {
    if (at >= 3 && Text[at - 3] == ' ' && (Text[at - 2] | 0x20) == 'l' && (Text[at - 1] | 0x20) == 'd') return at - 3;
  }
  return String::npos;
}

// Reads an unloaded element's subtree back from From at its Offset; its name and attribute text
// stay as they are in memory (the stored tag carries the marker in a form the reader does not
// strip, and taking it over would add the marker again on every write).
void ReadBack(TfrxXMLItem* Item, TStream* From) {
  // No tag can start at or past the end of the stream.
  if (Item->Offset() >= From->Size()) FormatError();
  String name = Item->Name(), text = Item->Text();
  {
    TfrxXMLReader reader(From);
    reader.SetPosition(Item->Offset());
    // Loading all makes nested marked elements come back with their children too.
    reader.ReadTree(Item, true);
  }
  Item->SetName(std::move(name));
  Item->SetText(std::move(text));
}

}  // namespace

// ================================================================ TfrxXMLItem

TXmlItem* TfrxXMLItem::NewItem() const { return new TfrxXMLItem; }

void TfrxXMLItem::SetOffset(Int64 Value) {
  assert(Value >= 0 && Value <= MaxXMLOffset);
  // Splits the 40 bits: 0x140000000 is kept as 1 and 0x40000000.
  FHiOffset = static_cast<Byte>(Value >> 32);
  FLoOffset = static_cast<std::uint32_t>(Value);
}

void TfrxXMLItem::FreeChildren() {
  TXmlItem::FreeChildren();
  // Only an unloadable element can be fetched again, so only it is flagged as not loaded.
  if (FUnloadable) FLoaded = false;
}

// ================================================================ TfrxXMLReader

bool TfrxXMLReader::ReadTree(TfrxXMLItem* Item, bool LoadAll) {
  FLoadAll = LoadAll;
  return TXmlReader::ReadTree(Item);
}

void TfrxXMLReader::ElementRead(TXmlItem* Element, Int64 TagStart) {
  auto* item = static_cast<TfrxXMLItem*>(Element);
  const std::size_t marker = FindLoadMarker(item->FText);
  if (marker == String::npos) return;
  // The marker leaves the text because WriteItem adds it from FUnloadable; kept here, it would be
  // written twice.
  item->FText.erase(marker, kLoadMarker.size());
  if (FLoadAll) return;
  item->FreeChildren();
  item->SetOffset(TagStart);
  item->FUnloadable = true;
  item->FLoaded = false;
  item->FInSwapFile = false;
}

// ================================================================ TfrxXMLWriter

void TfrxXMLWriter::WriteItem(TXmlItem* Element, int Level) {
  auto* item = static_cast<TfrxXMLItem*>(Element);
  // An unloaded subtree comes back for its own writing only.
  TStream* from = item->FInSwapFile ? FSwapFile : FSource;
  const bool readBack = from && item->Unloadable() && !item->Loaded();
  // Set up before reading, so the children are freed again even when reading or writing throws.
  TScopeExit unload([&] { if (readBack) item->FreeChildren(); });
  if (readBack) ReadBack(item, from);
  WriteElement(item, Level, item->Unloadable() ? "ld=\"0\"" : "");
}

// ================================================================ TfrxXMLDocument

TfrxXMLDocument::TfrxXMLDocument() : FRoot(std::make_unique<TfrxXMLItem>()) {}

TfrxXMLDocument::~TfrxXMLDocument() { DeleteSwapFile(); }

void TfrxXMLDocument::Clear() {
  FRoot->FreeChildren();
  DeleteSwapFile();
}

void TfrxXMLDocument::ReadFromStream(TStream* Stream, bool AllowPartialLoading) {
  // Reading again from the stream this document already owns must not free it first.
  std::unique_ptr<TStream> same(FSourceStream.get() == Stream ? FSourceStream.release() : nullptr);
  DeleteSwapFile();
  // Ownership is taken before parsing, so a failed read does not leak the stream. In a full read
  // of the owned stream, same frees it on return, after the reader is gone.
  if (AllowPartialLoading) FSourceStream.reset(same ? same.release() : Stream);
  TfrxXMLReader reader(Stream);
  FRoot->FreeChildren();
  FRoot->SetOffset(0);
  reader.ReadHeader();
  reader.ReadTree(FRoot.get(), !AllowPartialLoading);
}

void TfrxXMLDocument::WriteToStream(TStream* Stream) {
  TfrxXMLWriter writer(Stream);
  writer.SetAutoIndent(FAutoIndent);
  writer.SetSwapStreams(FSwapStream.get(), FSourceStream.get());
  writer.WriteHeader();
  writer.WriteTree(FRoot.get());
}

void TfrxXMLDocument::CreateSwapFile() {
  String name;
  try {
    name = CreateTempFileName("fr", Copy(FTempDir, 1, 64));
  } catch (const EInOutError& e) {
    throw EFCreateError(e.Message());
  }
  FSwapStream = std::make_unique<TFileStream>(name, fmOpenReadWrite);
  // Recorded only once the stream is open, so a stored name belongs to an open file.
  FSwapFileName = name;
}

void TfrxXMLDocument::DeleteSwapFile() {
  FSourceStream.reset();
  if (FSwapStream) {
    // The file is closed before deletion, since Windows normally refuses to delete an open one.
    FSwapStream.reset();
    DeleteFile(FSwapFileName);
    FSwapFileName.clear();
  }
}

TStream* TfrxXMLDocument::StreamOf(const TfrxXMLItem* Item) const {
  return Item->FInSwapFile ? FSwapStream.get() : FSourceStream.get();
}

void TfrxXMLDocument::SwapOut(TfrxXMLItem* Item) {
  if (!Item->Loaded() || !Item->Unloadable()) return;
  if (!FSwapStream) CreateSwapFile();
  // Each swap-out appends; earlier copies stay in the file until it is deleted.
  Int64 at = FSwapStream->Seek(0, soEnd);
  if (at > MaxXMLOffset) throw EWriteError("Stream write error");
  {
    TfrxXMLWriter writer(FSwapStream.get());
    writer.SetSwapStreams(FSwapStream.get(), FSourceStream.get());
    writer.WriteTree(Item);
  }
  // The children are freed only after the write has succeeded, so an error leaves the element
  // loaded.
  Item->SetOffset(at);
  Item->FreeChildren();
  Item->FInSwapFile = true;
}

void TfrxXMLDocument::SwapIn(TfrxXMLItem* Item) {
  TStream* from = StreamOf(Item);
  if (!from || !Item->Unloadable() || Item->Loaded()) return;
  ReadBack(Item, from);
  // Set last, so a failed read leaves the element marked as unloaded.
  Item->FLoaded = true;
}

// ================================================================ values

String XMLEscapeText(const String& Value) { return XmlEscapeText(Value); }

String XMLUnescapeText(const String& Value) { return XmlUnescapeText(Value, xneAll); }

String VariantToXMLText(const Variant& Value) {
  // Only strings need escaping. Currency passes through double, and types not listed, Null
  // included, give an empty string.
  switch (VarType(Value)) {
    case varSmallint:
    case varInteger:
    case varByte: return IntToStr(Value.AsInteger());
    case varSingle:
    case varDouble:
    case varCurrency: return FloatToStr(Value.AsDouble());
    case varDate: return DateToStr(Value.AsDateTime());
    case varOleStr:
    case varString:
    case varVariant: return XMLEscapeText(Value.AsString());
    case varBoolean: return Value.AsBoolean() ? "1" : "0";
    default: return String();
  }
}
