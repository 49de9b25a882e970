// The script XML tree: elements, the document, and the attribute escaping.
#include "script/fs_xml.h"

#include "core/BlockPool.h"
#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/NamedEncodings.h"
#include "core/ObjectHandles.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

KELM_PUBLISH(TfsXMLItem) {}
KELM_PUBLISH(TfsXMLDocument) {}

// ---------------------------------------------------------------- TfsXMLItem

void* TfsXMLItem::operator new(std::size_t Size) { return blockpool::Take(Size); }

void TfsXMLItem::operator delete(void* Block, std::size_t Size) { blockpool::Give(Block, Size); }

void TfsXMLItem::operator delete(TfsXMLItem* Item, std::destroying_delete_t) {
  const bool inArena = Item->FInArena;
  Item->~TfsXMLItem();
  if (!inArena) blockpool::Give(Item, sizeof(TfsXMLItem));
}

// ---------------------------------------------------------------- TfsXMLArena

TfsXMLArena::~TfsXMLArena() = default;

namespace {

// How far past the element being made NewItem asks for the memory of a later one.
constexpr std::size_t kWriteAhead = 8 * sizeof(TfsXMLItem);

}  // namespace

TfsXMLItem* TfsXMLArena::NewItem() {
  ++FCount;
  // Elements freed lately are still in the cache: they come first, and go back to the thread.
  if (void* block = blockpool::TakeKept(sizeof(TfsXMLItem))) return ::new (block) TfsXMLItem;
  auto* item = ::new (FBlocks.Take(sizeof(TfsXMLItem))) TfsXMLItem;
  // The elements are cut one after another from memory this thread has not touched lately:
  // the lines a few elements on are asked for now, to be written, so that making an element
  // does not wait on its memory (an address past the chunk's end is only a hint that comes to
  // nothing).
  const auto ahead = reinterpret_cast<std::uintptr_t>(item) + kWriteAhead;
  __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
  __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64), 1);
  item->FInArena = true;
  return item;
}

void TfsXMLArena::ReleaseBefore(const TfsXMLItem* Item) {
  if (Item && Item->FInArena) FBlocks.ReleaseBefore(Item);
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
    // Childless now, and out of this list already. An element of an arena that holds nothing
    // else (short name and text, its list in the element or in the arena's slots, no handle)
    // stays where it lies, for the arena to free in one go: a long program's front end leaves
    // a hundred thousand of them, each otherwise a destructor walk.
    if (child->FInArena && child->OwnsNoMemory() && !MayHoldHandle(child)) continue;
    delete child;
  }
}

std::vector<TfsXMLItem*> TfsXMLItem::TakeItems() {
  std::vector<TfsXMLItem*> items(static_cast<std::size_t>(Count()));
  for (std::size_t i = items.size(); i > 0; --i) items[i - 1] = static_cast<TfsXMLItem*>(ReleaseLastChild());
  return items;
}

void TfsXMLItem::CopyValuesFrom(const TfsXMLItem& Item) {
  CopyName(Item);
  FText = Item.FText;
  SetTextFlags(Item.FFlags);
  FData = Item.FData;
  FValue = Item.FValue;
  FPos = Item.FPos;
}

void TfsXMLItem::CopyFrom(const TfsXMLItem* Item) {
  Clear();
  if (!Item) return;
  CopyValuesFrom(*Item);
  ReserveItems(Item->Count());
  for (int i = 0; i < Item->Count(); ++i) Add()->CopyFrom(Item->Items(i));
}

// ---------------------------------------------------------------- TfsXMLPackedCopy

namespace {

// The elements of Item's subtree, Item among them.
std::size_t SubtreeSize(const TfsXMLItem* Item) {
  std::size_t n = 1;
  for (int i = 0; i < Item->Count(); ++i) n += SubtreeSize(Item->Items(i));
  return n;
}

}  // namespace

TfsXMLPackedCopy::TfsXMLPackedCopy(const TfsXMLItem* Item) {
  if (!Item) return;
  // The elements first, each before its children, then one slot for every element but the
  // root in its parent's list.
  const std::size_t items = SubtreeSize(Item);
  static_assert(sizeof(TfsXMLItem) % alignof(TXmlItem*) == 0);
  void* block = ::operator new(items * sizeof(TfsXMLItem) + (items - 1) * sizeof(TXmlItem*));
  auto* nextItem = static_cast<TfsXMLItem*>(block);
  auto** nextSlot = reinterpret_cast<TXmlItem**>(nextItem + items);
  // Copies From into the next element's place, its subtree after it. The element is in the
  // block as an arena's element is in its arena: freeing it leaves the memory alone.
  auto copy = [&](auto& Self, const TfsXMLItem* From) -> TfsXMLItem* {
    auto* to = ::new (nextItem++) TfsXMLItem;
    to->FInArena = true;
    to->CopyValuesFrom(*From);
    if (const int n = From->Count(); n > 0) {
      to->LendChildSlots(nextSlot, n);
      nextSlot += n;
      // Each child is made whole, without a parent, and then taken in: the quick way in.
      for (int i = 0; i < n; ++i) to->AdoptChild(Self(Self, From->Items(i)));
    }
    return to;
  };
  try {
    FRoot = copy(copy, Item);
  } catch (...) {
    // A text that could not be copied: the elements made so far are unlinked, then ended
    // each on its own.
    auto* first = static_cast<TfsXMLItem*>(block);
    for (TfsXMLItem* e = first; e != nextItem; ++e)
      while (e->ReleaseLastChild()) {
      }
    for (TfsXMLItem* e = first; e != nextItem; ++e) e->~TfsXMLItem();
    ::operator delete(block);
    throw;
  }
}

void TfsXMLPackedCopy::Free() noexcept {
  if (!FRoot) return;
  // The children go as an arena's elements do (their destructors, no memory given back), then
  // the root, then the block.
  FRoot->~TfsXMLItem();
  ::operator delete(static_cast<void*>(FRoot));
  FRoot = nullptr;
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
  if (const String* value = DeferredValue()) {
    text += "text=\"";
    text += EscapeAttrText(*value);
    text += '"';
  }
  if (FPos.Line > 0) {
    if (!text.empty()) text += ' ';
    text += "pos=\"";
    AppendLineCol(text, FPos.Line, FPos.Col);
    text += '"';
  }
  if (const TILPositions::TLineCol pos1 = KeptPos1(); pos1.Line > 0) {
    if (!text.empty()) text += ' ';
    text += "pos1=\"";
    AppendLineCol(text, pos1.Line, pos1.Col);
    text += '"';
  }
  if (FFlags & kKindMark) text += text.empty() ? "bare=\"1\"" : " bare=\"1\"";
  if (FValue == kLiteralValue) text += " lit=\"1\"";  // after its `text`
  FText = std::move(text);
  FFlags &= ~kTextDeferred;  // the numbers stay kept
}

String TfsXMLItem::ILProp(const String& AName) const {
  // The same answers as a scan of the composed text: names ignore case, absent ones give ''.
  // Only `text`, `pos`, `lit`, `pos1` and `bare` exist, so the length picks the candidate.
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
      else if (is("lit") && FValue == kLiteralValue) result.push_back('1');
      break;
    case 4:
      if (is("text")) {
        if (const String* value = DeferredValue()) result = *value;
      } else if (is("pos1") && KeptPos1().Line > 0) {
        AppendLineCol(result, KeptPos1().Line, KeptPos1().Col);
      } else if (is("bare") && (FFlags & kKindMark)) {
        result.push_back('1');
      }
      break;
    default:
      break;
  }
  return result;
}

String TfsXMLItem::TextProp() const {
  if (!(FFlags & kTextDeferred)) return Prop("text");
  const String* value = DeferredValue();
  return value ? *value : String();
}

String TfsXMLItem::PosProp() const {
  if (!(FFlags & kValuesKept)) return Prop("pos");
  String result;
  if (FPos.Line > 0) AppendLineCol(result, FPos.Line, FPos.Col);
  return result;
}

bool TfsXMLItem::BareProp() const { return Prop("bare") == "1"; }

bool TfsXMLItem::LiteralProp() const { return Prop("lit") == "1"; }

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
