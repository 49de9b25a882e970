// The script XML tree: elements, the document, and the attribute escaping.
#include "script/fs_xml.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/NamedEncodings.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/ThreadData.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>

namespace {

// Freed elements of this thread, linked through their first word. Plain data, so it stays
// usable while other thread-local objects are torn down; the keeper below frees the list when
// the thread ends and from then on elements go straight back to the heap.
struct TFreeItems {
  void* Head;
  int Count;
  bool Closed;
};
// Reached on every element made and freed: at a fixed offset.
KELM_FIXED_TLS thread_local TFreeItems freeItems{nullptr, 0, false};
constexpr int kKeptItems = 16384;

struct TFreeItemsKeeper {
  ~TFreeItemsKeeper() {
    freeItems.Closed = true;
    while (void* block = freeItems.Head) {
      freeItems.Head = *static_cast<void**>(block);
      ::operator delete(block);
    }
    freeItems.Count = 0;
  }
};
thread_local TFreeItemsKeeper freeItemsKeeper;

}  // namespace

KELM_PUBLISH(TfsXMLItem) {}
KELM_PUBLISH(TfsXMLDocument) {}

// ---------------------------------------------------------------- TfsXMLItem

void* TfsXMLItem::operator new(std::size_t Size) {
  if (Size == sizeof(TfsXMLItem) && freeItems.Head) {
    void* block = freeItems.Head;
    freeItems.Head = *static_cast<void**>(block);
    __builtin_prefetch(freeItems.Head);  // the next element's link, cold after a long program
    --freeItems.Count;
    return block;
  }
  return ::operator new(Size);
}

void TfsXMLItem::operator delete(void* Block, std::size_t Size) {
  assert(Size == sizeof(TfsXMLItem));
  (void)Size;
  FreeBlock(Block);
}

void TfsXMLItem::operator delete(TfsXMLItem* Item, std::destroying_delete_t) {
  const bool inArena = Item->FInArena;
  Item->~TfsXMLItem();
  if (!inArena) FreeBlock(Item);
}

void TfsXMLItem::FreeBlock(void* Block) {
  if (!freeItems.Closed && freeItems.Count < kKeptItems) {
    if (freeItems.Count == 0) (void)&freeItemsKeeper;  // the keeper exists once the list is used
    *static_cast<void**>(Block) = freeItems.Head;
    freeItems.Head = Block;
    ++freeItems.Count;
    return;
  }
  ::operator delete(Block);
}

// ---------------------------------------------------------------- TfsXMLArena

namespace {
// Elements per chunk: the first chunk holds a short program's, later ones grow to a bound.
constexpr std::size_t kFirstChunkItems = 64;
constexpr std::size_t kLastChunkShift = 6;  // chunks grow to 4096 elements

// Chunks of arenas that have ended, kept for this thread's next arena. Handing a long
// program's chunks (tens of megabytes at 10,000 lines) back to the heap lets it return them to
// the system at once, and the next compile then takes a page fault for every page it touches
// again; the elements freed one by one before the arena stayed in the heap instead. Linked
// through the chunk's first words, plain data like the element free list, freed when the
// thread ends; a bound keeps an idle thread from holding more than one long program's worth.
struct TKeptChunk {
  TKeptChunk* Next;
  std::size_t Items;
};
struct TKeptChunks {
  TKeptChunk* Head;
  std::size_t Items;
  bool Closed;
};
KELM_FIXED_TLS thread_local TKeptChunks keptChunks{nullptr, 0, false};
constexpr std::size_t kKeptChunkItems = std::size_t{1} << 17;  // 16 MB of elements

// Chunks start on a cache line: an element of two whole lines then never straddles a third.
constexpr std::align_val_t kChunkAlignment{64};
void FreeChunk(void* Chunk) { ::operator delete(Chunk, kChunkAlignment); }

struct TKeptChunksKeeper {
  ~TKeptChunksKeeper() {
    keptChunks.Closed = true;
    while (TKeptChunk* chunk = keptChunks.Head) {
      keptChunks.Head = chunk->Next;
      FreeChunk(chunk);
    }
    keptChunks.Items = 0;
  }
};
thread_local TKeptChunksKeeper keptChunksKeeper;

static_assert(sizeof(TKeptChunk) <= kFirstChunkItems * sizeof(TfsXMLItem));

}  // namespace

TfsXMLArena::~TfsXMLArena() {
  for (std::size_t i = 0; i < FChunks.size(); ++i) {
    const std::size_t items = FChunkItems[i];
    if (!keptChunks.Closed && keptChunks.Items + items <= kKeptChunkItems) {
      if (!keptChunks.Head) (void)&keptChunksKeeper;  // the keeper exists once the list is used
      keptChunks.Head = ::new (FChunks[i]) TKeptChunk{keptChunks.Head, items};
      keptChunks.Items += items;
    } else {
      FreeChunk(FChunks[i]);
    }
  }
}

std::size_t TfsXMLArena::KeptItems() { return keptChunks.Items; }

void TfsXMLArena::Grow() {
  FChunks.reserve(FChunks.size() + 1);
  FChunkItems.reserve(FChunks.size() + 1);
  char* chunk;
  std::size_t items;
  if (TKeptChunk* kept = keptChunks.Head) {
    keptChunks.Head = kept->Next;
    keptChunks.Items -= kept->Items;
    items = kept->Items;
    chunk = reinterpret_cast<char*>(kept);
  } else {
    // Doubling stops at the bound: shifted further, the count would run out of bits and give
    // an empty chunk once an arena holds some fifty chunks (a program of some 17,000 lines).
    items = kFirstChunkItems << std::min<std::size_t>(FChunks.size(), kLastChunkShift);
    chunk = static_cast<char*>(::operator new(items * sizeof(TfsXMLItem), kChunkAlignment));
  }
  FChunks.push_back(chunk);
  FChunkItems.push_back(items);
  FNext = chunk;
  FEnd = chunk + items * sizeof(TfsXMLItem);
}

TfsXMLItem* TfsXMLArena::NewItem() {
  ++FCount;
  // Elements freed lately are still in the cache: they come first, and go back to the list.
  if (freeItems.Head) return new TfsXMLItem;
  if (FNext == FEnd) Grow();
  auto* item = ::new (FNext) TfsXMLItem;
  FNext += sizeof(TfsXMLItem);
  item->FInArena = true;
  return item;
}

// ---------------------------------------------------------------- TfsXMLItem

// A long program's front end makes hundreds of thousands of elements, walked again and again:
// elements much larger than this (176 bytes once) no longer stayed in the caches. Two cache
// lines exactly, so that an element in an arena chunk touches two lines and not three.
static_assert(sizeof(TfsXMLItem) == 128);

TXmlItem* TfsXMLItem::NewItem() const { return new TfsXMLItem; }

void TfsXMLItem::DocumentRootMoved() {
  throw EInvalidOperation(SXmlRootUnder);
}

TfsXMLItem* TfsXMLItem::Root() {
  TfsXMLItem* r = this;
  while (r->Parent()) r = r->Parent();
  return r;
}

void TfsXMLItem::ClearFromEnd() {
  // The elements a few places further down are asked for while these go.
  constexpr std::size_t kAhead = 8 * sizeof(TfsXMLItem);
  while (auto* child = static_cast<TfsXMLItem*>(ReleaseLastChild())) {
    const auto ahead = reinterpret_cast<std::uintptr_t>(child) - kAhead;
    __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 128), 1);
    if (child->Count() > 0) child->ClearFromEnd();  // most are leaves
    delete child;  // childless now, and out of this list already
  }
}

void TfsXMLItem::CopyFrom(const TfsXMLItem* Item) {
  Clear();
  if (!Item) return;
  SetName(Item->Name());
  FText = Item->FText;
  FFlags = Item->FFlags;
  FData = Item->FData;
  FHasValue = Item->FHasValue;
  FPos = Item->FPos;
  ReserveItems(Item->Count());
  for (int i = 0; i < Item->Count(); ++i) Add()->CopyFrom(Item->Items(i));
}

void TfsXMLItem::SetILAttrs(const String& Value, bool HasValue, int Line, int Col, int Line1, int Col1) {
  FText = Value;
  SetILNumbers(HasValue, {Line, Col, Line1, Col1});
}

void TfsXMLItem::SetILAttrs(String&& Value, bool HasValue, int Line, int Col, int Line1, int Col1) {
  FText = std::move(Value);
  SetILNumbers(HasValue, {Line, Col, Line1, Col1});
}

void AppendLineCol(String& S, int Line, int Col) {
  // Written backwards into a buffer: positions are made for nearly every element built.
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  auto put = [&p](int Value) {
    unsigned u = Value < 0 ? 0u - static_cast<unsigned>(Value) : static_cast<unsigned>(Value);
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (Value < 0) *--p = '-';
  };
  put(Col);
  *--p = ':';
  put(Line);
  S.append(p, end);
}

void TfsXMLItem::ComposeText() const {
  String text;
  if (FHasValue) {
    text += "text=\"";
    text += EscapeAttrText(FText);
    text += '"';
  }
  if (FPos.Line > 0) {
    if (!text.empty()) text += ' ';
    text += "pos=\"";
    AppendLineCol(text, FPos.Line, FPos.Col);
    text += '"';
  }
  if (FPos.Line1 > 0) {
    if (!text.empty()) text += ' ';
    text += "pos1=\"";
    AppendLineCol(text, FPos.Line1, FPos.Col1);
    text += '"';
  }
  FText = std::move(text);
  FFlags &= ~kTextDeferred;  // the numbers stay kept
}

String TfsXMLItem::ILProp(const String& AName) const {
  // The same answers as a scan of the composed text: names ignore case, absent ones give ''.
  // Only `text`, `pos` and `pos1` exist, so the length picks the candidate.
  auto is = [&AName](std::string_view Name) {
    for (std::size_t i = 0; i < Name.size(); ++i) {
      const char c = AName[i], n = Name[i];  // n: a lower-case letter or a digit
      if (c != n && !(n >= 'a' && n <= 'z' && c == n - ('a' - 'A'))) return false;
    }
    return true;
  };
  String result;
  switch (AName.size()) {
    case 3:
      if (is("pos") && FPos.Line > 0) AppendLineCol(result, FPos.Line, FPos.Col);
      break;
    case 4:
      if (is("text")) {
        if (FHasValue) result = FText;
      } else if (is("pos1") && FPos.Line1 > 0) {
        AppendLineCol(result, FPos.Line1, FPos.Col1);
      }
      break;
    default:
      break;
  }
  return result;
}

String TfsXMLItem::TextProp() const {
  if (!(FFlags & kTextDeferred)) return Prop("text");
  return FHasValue ? FText : String();
}

String TfsXMLItem::PosProp() const {
  if (!(FFlags & kValuesKept)) return Prop("pos");
  String result;
  if (FPos.Line > 0) AppendLineCol(result, FPos.Line, FPos.Col);
  return result;
}

String TfsXMLItem::Prop(const String& AName) const {
  if (FFlags & kTextDeferred) return ILProp(AName);
  return AttrValue(AName, xneQuotOnly);
}

// ---------------------------------------------------------------- TfsXMLDocument

TfsXMLDocument::TfsXMLDocument() : FRoot(std::make_unique<TfsXMLItem>()) { FRoot->FDocumentRoot = true; }

TfsXMLDocument::~TfsXMLDocument() = default;

namespace {

// A document's bytes become text by one rule, as every file's do (core/StrUtils.h): in the
// encoding its declaration names, UTF-8 when it names none (or one no converter knows), each
// byte the encoding does not read a stray byte. So a byte E9 of a UTF-8 document is Chr($DCE9),
// and bytes of two values never join into one character. Each tag is taken on its own: the
// markup between them is ASCII in every encoding a document can be read in.
class TDocumentReader final : public TXmlReader {
public:
  using TXmlReader::TXmlReader;
  void ReadHeader() {
    TXmlReader::ReadHeader();
    const String named = XmlDeclaredEncoding(HeaderText());
    String probe;
    if (!named.empty() && !IsUtf8EncodingName(named) && IsAsciiCompatibleEncoding(named) &&
        TryTextFromEncodedBytes("", named, probe))
      FEncoding = named;
  }

protected:
  void TagRead(TXmlItem* Item) override {
    if (FEncoding.empty() && IsValidUtf8(Item->Name()) && IsValidUtf8(Item->Text())) return;
    Item->SetName(Decoded(Item->Name()));
    Item->SetText(Decoded(Item->Text()));
  }

private:
  String Decoded(const String& Bytes) const {
    String text;
    if (FEncoding.empty() || !TryTextFromEncodedBytes(Bytes, FEncoding, text)) text = TextFromBytes(Bytes);
    return text;
  }
  String FEncoding;  // '' for UTF-8
};

// What the writer writes, as bytes: the document is written in UTF-8 (its declaration names
// no other), each stray byte the byte it is, never its held form. The writer hands over whole
// tags, so no held stray byte is cut between two writes.
class TDocumentBytes final : public TStream {
public:
  explicit TDocumentBytes(TStream* Target) : FTarget(Target) {}
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void* Buffer, Int64 Count) override {
    FBytes.clear();
    AppendBytesFromText(FBytes, std::string_view(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count)));
    FTarget->WriteBuffer(FBytes.data(), static_cast<Int64>(FBytes.size()));
    return Count;
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return FTarget->Seek(Offset, Origin); }

private:
  TStream* FTarget;
  String FBytes;
};

}  // namespace

void TfsXMLDocument::LoadFromStream(TStream* Stream) {
  TDocumentReader reader(Stream);
  FRoot->Clear();
  reader.ReadHeader();
  reader.ReadTree(FRoot.get());
}

void TfsXMLDocument::SaveToStream(TStream* Stream) {
  TDocumentBytes bytes(Stream);
  TXmlWriter writer(&bytes);
  writer.WriteHeader("<?xml version=\"1.0\"?>");
  writer.WriteTree(FRoot.get());
}

void TfsXMLDocument::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TfsXMLDocument::SaveToFile(const String& FileName) {
  TMemoryStream stream;
  SaveToStream(&stream);
  stream.SaveToFile(FileName);
}

// ---------------------------------------------------------------- escaping

String EscapeAttrText(const String& Value) { return XmlEscapeText(Value); }

String UnescapeAttrText(const String& Value) { return XmlUnescapeText(Value, xneQuotOnly); }
