#include "report/serialize/frxXML.h"

#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/FloatFormat.h"
#include "core/Format.h"
#include "core/Scope.h"
#include "core/StackSpace.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/Variant.h"
#include "core/NamedEncodings.h"
#include "core/TypInfo.h"
#include "report/model/frxMemoView.h"

#include <cassert>
#include <cstring>
#include <memory>

namespace {

// What marks an unloadable element in the attribute text the reader recognises.
constexpr std::string_view kLoadMarker = " ld=\"0\"";

[[noreturn]] void FormatError() { XmlFormatError(); }

// The marker ` ld="0"` in any letter case.
std::size_t FindLoadMarker(const String& Text) {
  for (std::size_t at = Text.find("=\"0\""); at != String::npos; at = Text.find("=\"0\"", at + 1)) {
    if (at >= 3 && Text[at - 3] == ' ' && (Text[at - 2] | 0x20) == 'l' && (Text[at - 1] | 0x20) == 'd') return at - 3;
  }
  return String::npos;
}

// Reads an unloaded element's subtree back from From at its Offset; its name and attribute text
// stay as they are in memory (the stored tag carries the marker in a form the reader does not
// strip, and taking it over would add the marker again on every write).
void ReadBack(TfrxXMLItem* Item, TStream* From, const TfrxXMLEncoding* Encoding) {
  if (Item->Offset() >= From->Size()) FormatError();
  String name = Item->Name(), text = Item->RawText();
  TXmlBinaries binaries;
  if (const TXmlBinaries* b = Item->Binaries()) binaries = *b;
  {
    TfrxXMLReader reader(From);
    reader.SetEncoding(Encoding);
    reader.SetPosition(Item->Offset());
    reader.ReadTree(Item, true);
  }
  Item->SetName(std::move(name));
  Item->SetText(std::move(text), std::move(binaries));
}

// A swap record's bytes being read; any read past the end is a format error.
struct TRecordCursor {
  const char* P;
  const char* End;

  std::size_t Left() const { return static_cast<std::size_t>(End - P); }
  unsigned char Byte() {
    if (P == End) FormatError();
    return static_cast<unsigned char>(*P++);
  }
  std::size_t Count() {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 56) FormatError();
      const unsigned char c = Byte();
      value |= std::size_t(c & 0x7F) << shift;
      if (!(c & 0x80)) return value;
    }
  }
  String Text() {
    const std::size_t n = Count();
    if (n > Left()) FormatError();
    String result(P, n);
    P += n;
    return result;
  }
};

void AppendCount(String& Out, std::size_t Value) {
  while (Value >= 0x80) {
    Out += static_cast<char>((Value & 0x7F) | 0x80);
    Value >>= 7;
  }
  Out += static_cast<char>(Value);
}

void AppendText(String& Out, const String& Text) {
  AppendCount(Out, Text.size());
  Out += Text;
}

// The record header: the length of the bytes behind it.
constexpr std::size_t kRecordHeader = sizeof(Int64);
// A record longer than this is checked against its file before room is made for it.
constexpr Int64 kTrustedRecordLength = Int64(1) << 20;

}  // namespace

// ================================================================ the swap file

// The swap file is read by nobody but its document, so it keeps subtrees in a form that is
// written and read back without scanning text, and that gives them back exactly: attribute
// text as it was (blanks, markers and all), the unloadable mark of every element, binary
// values as their bytes. A record holds one element's children: the length of what follows
// (8 bytes, this machine's order), the child count and, for each child in document order, a
// flags byte (1: unloadable, 2: binary values follow its text), its name, its raw attribute
// text, with flag 2 the count of its binary values and each one's offset and bytes, then its
// own children in the same form. Counts and lengths are 7-bit groups, low group first.
class TfrxXMLSwapRecord {
public:
  // Item's children as one record. Unloaded descendants come back for this only.
  static String Compose(TfrxXMLItem* Item, TStream* Swap, TStream* Source, const TfrxXMLEncoding* Encoding) {
    String out;
    out.reserve(kRecordHeader + SizeOfChildren(Item));
    out.assign(kRecordHeader, '\0');
    AppendChildren(out, Item, Swap, Source, Encoding);
    const Int64 length = static_cast<Int64>(out.size() - kRecordHeader);
    std::memcpy(out.data(), &length, kRecordHeader);
    return out;
  }

  // Reads an unloaded element's children back from where it was unloaded to: its record in
  // Swap, or its XML in Source (whose bytes are in Encoding).
  static void Bring(TfrxXMLItem* Item, TStream* Swap, TStream* Source, const TfrxXMLEncoding* Encoding) {
    if (Item->FInSwapFile)
      Read(Item, Swap);
    else
      ReadBack(Item, Source, Encoding);
  }

private:
  // About what the children take in a record with their loaded subtrees (a count takes five
  // bytes at most), so that the record is allocated once.
  static std::size_t SizeOfChildren(const TfrxXMLItem* Item) {
    std::size_t size = 5;
    for (int i = 0, n = Item->ChildCount(); i < n; ++i) {
      const TfrxXMLItem* child = Item->ChildAt(i);
      size += 11 + child->Name().size() + child->RawText().size();
      if (const TXmlBinaries* b = child->Binaries())
        for (const TXmlBinary& v : *b) size += 10 + v.Bytes.Size();
      if (child->ChildCount() > 0) size += SizeOfChildren(child);
    }
    return size;
  }

  static void AppendChildren(String& Out, TfrxXMLItem* Item, TStream* Swap, TStream* Source,
                             const TfrxXMLEncoding* Encoding) {
    const int n = Item->ChildCount();
    AppendCount(Out, static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      TfrxXMLItem* child = Item->ChildAt(i);
      const bool readBack = child->FUnloadable && !child->FLoaded && (child->FInSwapFile ? Swap : Source);
      TScopeExit unload([&] { if (readBack) child->FreeChildren(); });
      if (readBack) Bring(child, Swap, Source, Encoding);
      const TXmlBinaries* binaries = child->Binaries();
      Out += static_cast<char>((child->FUnloadable ? 1 : 0) | (binaries ? 2 : 0));
      AppendText(Out, child->Name());
      AppendText(Out, child->RawText());
      if (binaries) {
        AppendCount(Out, binaries->size());
        for (const TXmlBinary& b : *binaries) {
          AppendCount(Out, b.At);
          AppendCount(Out, b.Bytes.Size());
          b.Bytes.ForEach([&Out](const Byte* Data, std::size_t Count) { Out.append(reinterpret_cast<const char*>(Data), Count); });
        }
      }
      AppendChildren(Out, child, Swap, Source, Encoding);
    }
  }

  static void Read(TfrxXMLItem* Item, TStream* From) {
    const Int64 at = Item->Offset();
    From->SetPosition(at);
    Int64 length = 0;
    if (From->Read(&length, kRecordHeader) != Int64(kRecordHeader) || length < 0 ||
        (length > kTrustedRecordLength && length > From->Size() - at - Int64(kRecordHeader)))
      FormatError();
    // A block of its own for every record, not one kept for the next: asking for a block of
    // this size has the allocator merge the small blocks that swapped-out pages left behind,
    // so the elements read back are carved from contiguous memory instead of being picked one
    // by one from free lists scattered over the heap (a third of the time of SwapIn).
    String record(static_cast<std::size_t>(length), '\0');
    if (From->Read(record.data(), length) != length) FormatError();
    TRecordCursor cursor{record.data(), record.data() + record.size()};
    try {
      ReadChildren(Item, cursor, 0);
      if (cursor.P != cursor.End) FormatError();
    } catch (...) {
      Item->FreeChildren();
      throw;
    }
  }

  static void ReadChildren(TfrxXMLItem* Item, TRecordCursor& Cursor, int Depth) {
    if (Depth > MaxXmlDepth || (Depth % 8 == 0 && StackSpaceLeft() < 64 * 1024)) FormatError();
    const std::size_t n = Cursor.Count();
    if (n > Cursor.Left() / 4) FormatError();  // a child takes four bytes at least
    Item->ReserveChildren(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      TfrxXMLItem* child = Item->AddChild();
      const unsigned char flags = Cursor.Byte();
      child->FUnloadable = (flags & 1) != 0;
      child->SetName(Cursor.Text());
      String text = Cursor.Text();
      TXmlBinaries binaries;
      if (flags & 2) {
        const std::size_t count = Cursor.Count();
        if (count > Cursor.Left() / 2) FormatError();  // a value takes two bytes at least
        for (std::size_t k = 0; k < count; ++k) {
          const std::size_t at = Cursor.Count();
          String bytes = Cursor.Text();
          if (at > text.size() || (!binaries.empty() && at < binaries.back().At)) FormatError();
          binaries.push_back({at, TBytePieces(std::make_shared<const TBytes>(bytes.begin(), bytes.end()))});
        }
      }
      child->SetText(std::move(text), std::move(binaries));
      ReadChildren(child, Cursor, Depth + 1);
    }
  }
};

// ================================================================ TfrxXMLItem

TXmlItem* TfrxXMLItem::NewItem() const { return new TfrxXMLItem; }

void TfrxXMLItem::SetText(String Text, TXmlBinaries Binaries) {
  TXmlItem::SetText(std::move(Text));
  if (Binaries.empty()) return;
  FBinaries = std::make_unique<TXmlBinaries>(std::move(Binaries));
  FFlags |= kBinaries;
}

void TfrxXMLItem::SetOffset(Int64 Value) {
  assert(Value >= 0 && Value <= MaxXMLOffset);
  FHiOffset = static_cast<Byte>(Value >> 32);
  FLoOffset = static_cast<std::uint32_t>(Value);
}

void TfrxXMLItem::FreeChildren() {
  TXmlItem::FreeChildren();
  if (FUnloadable) FLoaded = false;
}

// ================================================================ TfrxXMLReader

bool TfrxXMLReader::ReadTree(TfrxXMLItem* Item, bool LoadAll) {
  FLoadAll = LoadAll;
  return TXmlReader::ReadTree(Item);
}

void TfrxXMLReader::KeepBinaries(TXmlItem* Element, TXmlBinaries&& Values) {
  auto* item = static_cast<TfrxXMLItem*>(Element);
  item->FBinaries = std::make_unique<TXmlBinaries>(std::move(Values));
  MarkBinaries(item);
}

namespace {

// The length of a short name at At (its length byte and its letters, digits and underscores),
// 0 when none stands there.
std::size_t ShortName(const Byte* Bytes, std::size_t Count, std::size_t At) {
  if (At >= Count) return 0;
  const std::size_t n = Bytes[At];
  if (n == 0 || n > 63 || At + 1 + n > Count) return 0;
  for (std::size_t i = At + 1; i <= At + n; ++i) {
    const Byte c = Bytes[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > At + 1 && c >= '0' && c <= '9')) return 0;
  }
  return 1 + n;
}

// A length of four bytes at At that counts exactly what follows it to the end of Size bytes.
bool LengthToTheEnd(const Byte* Bytes, std::size_t Count, std::size_t At, std::size_t Size) {
  if (At + 4 > Count) return false;
  const std::size_t length = Bytes[At] | (Bytes[At + 1] << 8) | (std::size_t(Bytes[At + 2]) << 16) |
                             (std::size_t(Bytes[At + 3]) << 24);
  return length == Size - (At + 4);
}

}  // namespace

// A stored picture is either the property "Data" holding one binary value (the .fr3 form): its
// name, 0x0A and a length that runs to the end, then the graphic's class name and its data; or,
// as the older engine's export writes it, the class name and the data alone. A graphic's data
// that begins with its own length (a JPEG picture's) has that length in the head too.
std::size_t StoredBinaryHeadSize(const Byte* First, std::size_t Count, std::size_t Size) {
  std::size_t head = ShortName(First, Count, 0);
  if (head == 0) return 0;
  if (head < Count && First[head] == 0x0A) {
    if (!LengthToTheEnd(First, Count, head + 1, Size)) return 0;
    head += 5;
    const std::size_t name = ShortName(First, Count, head);
    if (name == 0) return head;
    head += name;
  }
  if (LengthToTheEnd(First, Count, head, Size)) head += 4;
  return head;
}

std::size_t TfrxXMLReader::BinaryHeadSize(const Byte* First, std::size_t Count, std::size_t Size) {
  return StoredBinaryHeadSize(First, Count, Size);
}

void TfrxXMLReader::ElementRead(TXmlItem* Element, Int64 TagStart) {
  auto* item = static_cast<TfrxXMLItem*>(Element);
  const std::size_t marker = FindLoadMarker(item->FText);
  if (marker == String::npos) return;
  item->FText.erase(marker, kLoadMarker.size());
  // The marker holds no digits: binary values after it move with the text.
  if (item->Binaries())
    for (TXmlBinary& v : *item->FBinaries)
      if (v.At > marker) v.At -= kLoadMarker.size();
  if (FLoadAll) return;
  item->FreeChildren();
  item->SetOffset(TagStart);
  item->FUnloadable = true;
  item->FLoaded = false;
  item->FInSwapFile = false;
}

// ================================================================ TfrxXMLWriter

std::string_view TfrxXMLWriter::EnterItem(TXmlItem* Element) {
  auto* item = static_cast<TfrxXMLItem*>(Element);
  // Entered, so that LeaveItem pairs with it also when it is refused below.
  FReadBack.push_back(false);
  // The reader reads MaxXmlDepth levels below the root: nothing deeper is written.
  if (FReadBack.size() > static_cast<std::size_t>(MaxXmlDepth) + 1) XmlTooDeepError();
  // An unloaded subtree comes back for its own writing only: LeaveItem frees it again.
  TStream* from = item->FInSwapFile ? FSwapFile : FSource;
  const bool readBack = from && item->Unloadable() && !item->Loaded();
  FReadBack.back() = readBack;
  if (readBack) TfrxXMLSwapRecord::Bring(item, FSwapFile, FSource, FSourceEncoding);
  return item->Unloadable() ? "ld=\"0\"" : "";
}

void TfrxXMLWriter::LeaveItem(TXmlItem* Element) noexcept {
  const bool readBack = FReadBack.back();
  FReadBack.pop_back();
  if (readBack) static_cast<TfrxXMLItem*>(Element)->FreeChildren();
}

// ================================================================ TfrxXMLDocument

TfrxXMLDocument::TfrxXMLDocument() : FRoot(std::make_unique<TfrxXMLItem>()) {}

TfrxXMLDocument::~TfrxXMLDocument() { DeleteSwapFile(); }

void TfrxXMLDocument::Clear() {
  FRoot->FreeChildren();
  DeleteSwapFile();
  // Nothing read is left: what is written next is written as a new document is.
  if (!FEncoding.OwnText) FEncoding = TfrxXMLEncoding();
}

void TfrxXMLDocument::ReadFromStream(TStream* Stream, bool AllowPartialLoading) {
  // Reading again from the stream this document already owns must not free it first.
  std::unique_ptr<TStream> same(FSourceStream.get() == Stream ? FSourceStream.release() : nullptr);
  DeleteSwapFile();
  if (AllowPartialLoading) FSourceStream.reset(same ? same.release() : Stream);
  // The encoding is the whole file's: decided before anything is read, once.
  const bool utf8 = !FEncoding.OwnText && StreamIsUtf8(Stream);
  TfrxXMLReader reader(Stream);
  FRoot->FreeChildren();
  FRoot->SetOffset(0);
  reader.ReadHeader();
  if (!FEncoding.OwnText) {
    FEncoding = DecideXMLEncoding(XmlDeclaredEncoding(reader.HeaderText()), utf8);
    reader.SetEncoding(&FEncoding);
  }
  FSourceEncoding = FEncoding;
  reader.ReadTree(FRoot.get(), !AllowPartialLoading);
}

void TfrxXMLDocument::WriteToStream(TStream* Stream) {
  std::unique_ptr<TfrxXMLEncodingStream> encoded;
  if (!FEncoding.OwnText) encoded = std::make_unique<TfrxXMLEncodingStream>(Stream, FEncoding);
  TfrxXMLWriter writer(encoded ? encoded.get() : Stream);
  writer.SetAutoIndent(FAutoIndent);
  writer.SetSwapStreams(FSwapStream.get(), FSourceStream.get(), SourceEncoding());
  writer.WriteHeader(FEncoding);
  writer.WriteTree(FRoot.get());
  if (encoded) encoded->Finish();
}

void TfrxXMLDocument::CreateSwapFile() {
  String name;
  try {
    name = CreateTempFileName("fr", FTempDir);
  } catch (const EInOutError& e) {
    throw EFCreateError(e.Message());
  }
  FSwapStream = std::make_unique<TFileStream>(name, fmOpenReadWrite);
  FSwapFileName = name;
}

void TfrxXMLDocument::DeleteSwapFile() {
  FSourceStream.reset();
  if (FSwapStream) {
    FSwapStream.reset();
    DeleteFile(FSwapFileName);
    FSwapFileName.clear();
  }
}

const TfrxXMLEncoding* TfrxXMLDocument::SourceEncoding() const {
  return FSourceEncoding.OwnText ? nullptr : &FSourceEncoding;
}

TStream* TfrxXMLDocument::StreamOf(const TfrxXMLItem* Item) const {
  return Item->FInSwapFile ? FSwapStream.get() : FSourceStream.get();
}

void TfrxXMLDocument::SwapOut(TfrxXMLItem* Item) {
  if (!Item->Loaded() || !Item->Unloadable()) return;
  if (!FSwapStream) CreateSwapFile();
  // Composed whole before the file is touched: bringing back an unloaded descendant moves it.
  const String record = TfrxXMLSwapRecord::Compose(Item, FSwapStream.get(), FSourceStream.get(), SourceEncoding());
  Int64 at = FSwapStream->Seek(0, soEnd);
  if (at > MaxXMLOffset) throw EWriteError(SWriteError);
  FSwapStream->WriteBuffer(record.data(), static_cast<Int64>(record.size()));
  Item->SetOffset(at);
  Item->FreeChildren();
  Item->FInSwapFile = true;
}

void TfrxXMLDocument::SwapIn(TfrxXMLItem* Item) {
  TStream* from = StreamOf(Item);
  if (!from || !Item->Unloadable() || Item->Loaded()) return;
  TfrxXMLSwapRecord::Bring(Item, FSwapStream.get(), FSourceStream.get(), SourceEncoding());
  Item->FLoaded = true;
}


// ================================================================ encodings

namespace {

// How many of the bytes come before a character cut off at their end: bytes written or read a
// piece at a time are checked and converted whole characters at a time.
std::size_t WholeCharacters(std::string_view Bytes) {
  for (std::size_t back = 1; back <= 3 && back <= Bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(Bytes[Bytes.size() - back]);
    if (c < 0x80) break;
    if (c >= 0xC0) {
      const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      return need > back ? Bytes.size() - back : Bytes.size();
    }
  }
  return Bytes.size();
}

}  // namespace

TfrxXMLEncoding DecideXMLEncoding(std::string_view Declared, bool WholeIsUtf8) {
  TfrxXMLEncoding e;
  if (!Declared.empty() && !IsUtf8EncodingName(Declared) && IsAsciiCompatibleEncoding(Declared)) {
    e.Values = String(Declared);
  } else if (!WholeIsUtf8) {
    e.Values = "GB18030";
    e.Utf8Texts = true;
  }
  return e;
}

bool StreamIsUtf8(TStream* Stream) {
  const Int64 start = Stream->Position();
  TScopeExit back([&] { Stream->SetPosition(start); });
  constexpr std::size_t kChunk = 64 * 1024;
  // Room for a chunk and the few bytes held before it, filled by the reads alone: a string's
  // room is cleared as it grows, at every file read.
  const std::unique_ptr<char[]> chunk(new char[kChunk + 4]);
  std::size_t held = 0;  // the start of a character cut off at the end of the last chunk
  for (;;) {
    const auto got = static_cast<std::size_t>(Stream->Read(chunk.get() + held, kChunk));
    const std::size_t size = held + got;
    if (got == 0) return held == 0;
    const std::string_view bytes(chunk.get(), size);
    const std::size_t cut = WholeCharacters(bytes);
    if (!IsValidUtf8(bytes.substr(0, cut))) return false;
    held = size - cut;
    std::memmove(chunk.get(), chunk.get() + cut, held);
  }
}

String XMLDeclaration(const TfrxXMLEncoding& Encoding) {
  const bool utf8 = Encoding.OwnText || Encoding.Values.empty() || Encoding.Utf8Texts;
  return "<?xml version=\"1.0\" encoding=\"" + (utf8 ? String("utf-8") : Encoding.Values) + "\"?>";
}

bool IsTextObjectElement(std::string_view ClassName) {
  const TClass c = GetClass(String(ClassName));
  return c && c->InheritsFrom(TfrxCustomMemoView::StaticClass());
}

namespace {

// Whether a value of the attribute named is a text object's text, which the original's layout
// holds in UTF-8.
bool IsTextAttribute(std::string_view Name, bool TextObject) {
  return SameText(Name, "u") || (TextObject && SameText(Name, "Text"));
}

// The name of the attribute whose value opens after Head (what stands before its quote).
std::string_view AttributeName(std::string_view Head) {
  const auto trim = [](std::string_view v) {
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= 32) v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= 32) v.remove_suffix(1);
    return v;
  };
  Head = trim(Head);
  if (!Head.empty() && Head.back() == '=') Head = trim(Head.substr(0, Head.size() - 1));
  const std::size_t blank = Head.find_last_of(" \t\r\n");
  return blank == std::string_view::npos ? Head : Head.substr(blank + 1);
}

void AppendStrayReference(String& Out, char32_t Code) {
  Out += "&#";
  Out += IntToStr(static_cast<Int64>(Code));
  Out += ';';
}

}  // namespace

void DecodeXMLAttributes(String& Text, const TfrxXMLEncoding& Encoding, bool TextObject, TXmlBinaries* Binaries) {
  if (Encoding.OwnText || Encoding.Values.empty() || IsAscii(Text)) return;
  const auto decode = [&](std::string_view Bytes, bool Utf8, String& Out) {
    String text;
    if (Utf8 || !TryTextFromEncodedBytes(Bytes, Encoding.Values, text)) text = TextFromBytes(Bytes);
    Out += text;
  };
  String out;
  out.reserve(Text.size() + Text.size() / 2);
  std::size_t pos = 0, binary = 0;
  const std::string_view text(Text);
  for (;;) {
    const std::size_t open = text.find('"', pos);
    const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
    if (close == std::string_view::npos) {
      decode(text.substr(pos), false, out);
      break;
    }
    decode(text.substr(pos, open + 1 - pos), false, out);
    for (; Binaries && binary < Binaries->size() && (*Binaries)[binary].At == open + 1; ++binary)
      (*Binaries)[binary].At = out.size();
    decode(text.substr(open + 1, close - open - 1),
           Encoding.Utf8Texts && IsTextAttribute(AttributeName(text.substr(pos, open - pos)), TextObject), out);
    out += '"';
    pos = close + 1;
  }
  Text = std::move(out);
}

void TfrxXMLReader::TagRead(TXmlItem* Element) {
  if (!FEncoding || FEncoding->OwnText || FEncoding->Values.empty()) return;
  auto* item = static_cast<TfrxXMLItem*>(Element);
  DecodeXMLAttributes(item->FText, *FEncoding, IsTextObjectElement(item->Name()), item->Binaries() ? item->FBinaries.get() : nullptr);
}

TfrxXMLEncodingStream::TfrxXMLEncodingStream(TStream* Target, const TfrxXMLEncoding& Encoding)
    : FTarget(Target), FEncoding(Encoding) {}

TfrxXMLEncodingStream::~TfrxXMLEncodingStream() = default;

Int64 TfrxXMLEncodingStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // Written only, from start to end: the position is what was written.
  if (Offset == 0 && Origin != soBeginning) return FWritten;
  throw EWriteError(SWriteError);  // a writer that moved back would write over the text
}

Int64 TfrxXMLEncodingStream::Write(const void* Buffer, Int64 Count) {
  const std::string_view bytes(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
  FWritten += Count;
  if (FEncoding.Values.empty()) {
    // UTF-8: a character cut off at the end waits for its other bytes.
    String joined;
    std::string_view text = bytes;
    if (!FHeld.empty()) {
      joined = FHeld + String(bytes);
      FHeld.clear();
      text = joined;
    }
    const std::size_t cut = WholeCharacters(text);
    FHeld = String(text.substr(cut));
    PassOn(text.substr(0, cut));
    return Count;
  }
  if (FEncoding.Utf8Texts) FText += bytes;
  for (char c : bytes) {
    if (FState == kValue && c != '"') FValue += c;
    else WriteMarkup(c);
  }
  if (FOut.size() >= 4096 && !FEncoding.Utf8Texts) {
    FTarget->WriteBuffer(FOut.data(), static_cast<Int64>(FOut.size()));
    FOut.clear();
  }
  return Count;
}

// UTF-8: the text as it is, each stray byte as the reference to its code.
void TfrxXMLEncodingStream::PassOn(std::string_view Text) {
  if (IsValidUtf8(Text)) {
    FTarget->WriteBuffer(Text.data(), static_cast<Int64>(Text.size()));
    return;
  }
  String out;
  out.reserve(Text.size() + 16);
  for (std::size_t pos = 0; pos < Text.size();) {
    const std::size_t at = pos;
    const char32_t code = CharCodeAt(Text, pos);
    if (IsStrayCode(code)) AppendStrayReference(out, code);
    else out.append(Text, at, pos - at);
  }
  FTarget->WriteBuffer(out.data(), static_cast<Int64>(out.size()));
}

// Another encoding: markup goes as it is (it is ASCII), a value in the encoding once whole.
void TfrxXMLEncodingStream::WriteMarkup(char C) {
  switch (FState) {
    case kOutside:
      if (C == '<') {
        FState = kName;
        FElement.clear();
      }
      break;
    case kName:
      if (C == ' ') {
        FState = kAttributes;
        FAttribute.clear();
      } else if (C == '>') {
        FState = kOutside;
      } else {
        FElement += C;
      }
      break;
    case kAttributes:
      if (C == '"') {
        FState = kValue;
        FValue.clear();
      } else if (C == '>') {
        FState = kOutside;
      } else {
        FAttribute += C;
      }
      break;
    case kValue:
      EndValue();
      FState = kAttributes;
      FAttribute.clear();
      break;
  }
  FOut += C;
}

void TfrxXMLEncodingStream::EndValue() {
  if (FEncoding.Utf8Texts && IsTextAttribute(AttributeName(FAttribute), IsTextObjectElement(FElement))) {
    AppendBytesFromText(FOut, FValue);
  } else if (!TryEncodedBytesFromText(FValue, FEncoding.Values, FOut, AppendStrayReference)) {
    AppendBytesFromText(FOut, FValue);
  }
  FValue.clear();
}

void TfrxXMLEncodingStream::Finish() {
  if (!FHeld.empty()) {
    String held;
    held.swap(FHeld);
    PassOn(held);
  }
  if (FState == kValue) FOut += FValue;  // a value never closed goes as it stands
  FValue.clear();
  if (FEncoding.Utf8Texts && IsValidUtf8(FOut) && FOut != FText) {
    // Read back, these bytes would be taken for UTF-8: written in it throughout instead.
    FOut.clear();
    String text;
    text.swap(FText);
    PassOn(text);
    return;
  }
  FText.clear();
  if (!FOut.empty()) FTarget->WriteBuffer(FOut.data(), static_cast<Int64>(FOut.size()));
  FOut.clear();
}

// ================================================================ values

String XMLEscapeText(const String& Value) { return XmlEscapeText(Value); }

String XMLUnescapeText(std::string_view Value) { return XmlUnescapeText(Value, xneAll); }

String VariantToXMLText(const Variant& Value) {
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
