#include "core/XmlTree.h"

#include "core/Exceptions.h"
#include "core/Lists.h"
#include "core/Scope.h"
#include "core/StackSpace.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <typeinfo>
#include <vector>

void XmlFormatError() { throw Exception(SInvalidFileFormat); }

namespace {

constexpr int kBufferSize = 4096;

[[noreturn]] void FormatError() { XmlFormatError(); }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameAsciiText(const char* A, std::string_view B) {
  for (std::size_t k = 0; k < B.size(); ++k)
    if (AsciiUpper(A[k]) != AsciiUpper(B[k])) return false;
  return true;
}

bool HasHighBit(std::string_view A) {
  unsigned char high = 0;
  for (char c : A) high |= static_cast<unsigned char>(c);
  return high >= 0x80;
}

// Where the attribute Name starts in Text (after a blank or at the start, followed by `="`);
// npos when absent. Every `="` is a candidate, so the scan goes from one to the next. Names
// are compared by ASCII letters and, where either side holds other characters, by the
// locale's rules: an upper-cased copy of a UTF-8 text need not keep the byte offsets.
std::size_t FindAttr(std::string_view Text, std::string_view Name) {
  const std::size_t n = Name.size();
  if (n == 0) return std::string_view::npos;
  const bool wide = HasHighBit(Name);
  for (std::size_t eq = Text.find("=\"", n); eq != std::string_view::npos; eq = Text.find("=\"", eq + 1)) {
    const std::size_t at = eq - n;
    if (at > 0 && Text[at - 1] != ' ') continue;
    const std::string_view candidate = Text.substr(at, n);
    if (SameAsciiText(candidate.data(), Name)) return at;
    if ((wide || HasHighBit(candidate)) && AnsiSameText(candidate, Name)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

// ================================================================ the child list

void TXmlItem::TChildList::Grow(std::uint32_t N) {
  N = std::max(N, kInline + 1);
  auto** data = static_cast<TXmlItem**>(::operator new(sizeof(TXmlItem*) * N));
  TXmlItem** old = Items();
  std::copy(old, old + FSize, data);
  if (FCapacity > kInline) ::operator delete(FHeap);
  FHeap = data;
  FCapacity = N;
}

void TXmlItem::TChildList::EraseAt(std::uint32_t Index) {
  assert(Index < FSize);
  TXmlItem** items = Items();
  std::copy(items + Index + 1, items + FSize, items + Index);
  --FSize;
}

void TXmlItem::TChildList::MoveLastTo(std::uint32_t Index) {
  assert(Index < FSize);
  TXmlItem** items = Items();
  std::rotate(items + Index, items + FSize - 1, items + FSize);
}

void TXmlItem::TChildList::Clear() {
  if (FCapacity > kInline) ::operator delete(FHeap);
  FSize = 0;
  FCapacity = kInline;
}

// ================================================================ TXmlItem

TXmlItem::~TXmlItem() {
  FreeChildren();
  if (FParent) FParent->Detach(this);
}

TXmlItem* TXmlItem::NewItem() const { return new TXmlItem; }

void TXmlItem::Detach(TXmlItem* Child) {
  assert(Child->FParent == this);
  // Children are most often freed from the end (FreeChildren, a failed read): search from there.
  std::uint32_t i = FItems.Size();
  while (i > 0 && FItems[i - 1] != Child) --i;
  assert(i > 0);
  FItems.EraseAt(i - 1);
  Child->FParent = nullptr;
}

void TXmlItem::IndexError(int Index) { ListIndexError(Index); }

void TXmlItem::FreeChildList() {
  // Without recursion, as a chain of any depth must go: the last child of the element being
  // emptied is followed down to a leaf, which goes, and its parent is looked at again. Each
  // element leaves its parent's list from the end before it goes, with no parent, so its own
  // end touches nothing here.
  TXmlItem* node = this;
  for (;;) {
    const std::uint32_t n = node->FItems.Size();
    if (n > 0) {
      node = node->FItems[n - 1];
      continue;
    }
    if (node == this) break;
    TXmlItem* parent = node->FParent;
    parent->FItems.PopBack();
    node->FParent = nullptr;
    delete node;
    node = parent;
  }
  FItems.Clear();
}

bool TXmlItem::IsAncestor(const TXmlItem* Item) const {
  for (const TXmlItem* p = FParent; p; p = p->FParent)
    if (p == Item) return true;
  return false;
}

TXmlItem* TXmlItem::AddChild() {
  TXmlItem* item = NewItem();
  Append(item);
  return item;
}

void TXmlItem::AdoptChild(TXmlItem* Item) {
  assert(Item);
  assert(typeid(*Item) == typeid(*this));  // one kind per tree: the kinds cast their children
  // Only an element with children can be an ancestor: a new one is taken without a look up.
  if (Item == this || (Item->ChildCount() > 0 && IsAncestor(Item)))
    throw EInvalidOperation(SXmlItemUnderItself);
  if (Item->FParent) Item->FParent->Detach(Item);
  Append(Item);
}

void TXmlItem::InsertChild(int Index, TXmlItem* Item) {
  const int last = ChildCount() - (Item->FParent == this ? 1 : 0);
  if (Index < 0 || Index > last) IndexError(Index);
  AdoptChild(Item);
  FItems.MoveLastTo(static_cast<std::uint32_t>(Index));
}

int TXmlItem::IndexOfChild(const TXmlItem* Item) const {
  for (std::uint32_t i = 0; i < FItems.Size(); ++i)
    if (FItems[i] == Item) return static_cast<int>(i);
  return -1;
}

int TXmlItem::IndexOfChildName(std::string_view Name) const {
  for (std::uint32_t i = 0; i < FItems.Size(); ++i)
    if (AnsiSameText(FItems[i]->FName, Name)) return static_cast<int>(i);
  return -1;
}

TXmlItem* TXmlItem::ChildByName(const String& Name) {
  const int i = IndexOfChildName(Name);
  if (i >= 0) return FItems[static_cast<std::uint32_t>(i)];
  TXmlItem* item = AddChild();
  item->FName = Name;
  return item;
}

String TXmlItem::AttrValue(std::string_view Name, TXmlNamedEntities Named) const {
  const std::string_view text = Text();
  const std::size_t at = FindAttr(text, Name);
  if (at == std::string_view::npos) return String();
  const std::size_t from = at + Name.size() + 2;
  const std::size_t to = text.find('"', from);
  if (to == std::string_view::npos) return String();
  return XmlUnescapeText(text.substr(from, to - from), Named);
}

void TXmlItem::SetAttrValue(const String& Name, const String& Value) {
  (void)Text();
  FFlags = 0;  // the text is all there is from now on
  String& text = FText;
  std::size_t at = FindAttr(text, Name);
  if (at != String::npos) {
    const std::size_t close = text.find('"', at + Name.size() + 2);
    text.erase(at, close == String::npos ? String::npos : close - at + 1);
  } else {
    at = text.size();
  }
  String pair;
  if (at > 0 && text[at - 1] != ' ') pair += ' ';
  pair += Name;
  pair += "=\"";
  pair += XmlEscapeText(Value);
  pair += '"';
  text.insert(at, pair);
}

// ================================================================ TXmlReader

namespace {

// The bytes of a stream that keeps them in one block of memory and reads them out as they are;
// nullptr for any other stream (a descendant may read differently).
const char* BytesInMemory(TStream* Stream) {
  const std::type_info& type = typeid(*Stream);
  if (type == typeid(TMemoryStream) || type == typeid(TStringStream) || type == typeid(TBytesStream))
    return static_cast<const char*>(static_cast<TCustomMemoryStream*>(Stream)->Memory());
  return nullptr;
}

// How much of a memory stream the reader takes in one step.
constexpr Int64 kMemoryWindow = Int64(1) << 20;

}  // namespace

// A stream in memory is read in place: its bytes are scanned where they are instead of being
// copied into the buffer first (the designer reads an undo snapshot at every undo).
TXmlReader::TXmlReader(TStream* Stream)
    : FStream(Stream), FMemory(BytesInMemory(Stream)), FPosition(Stream->Position()), FSize(Stream->Size()) {
  if (!FMemory) FBuffer.reset(new char[kBufferSize]);
  FStreamAt = FPosition;
}

TXmlReader::~TXmlReader() { FStream->SetPosition(FPosition); }

void TXmlReader::SetPosition(Int64 Value) {
  FPosition = Value;
  FStream->SetPosition(Value);
  FStreamAt = Value;
  FBufferCount = FBufferIndex = 0;
}

bool TXmlReader::Fill() {
  if (FBufferIndex < FBufferCount) return true;
  if (FPosition >= FSize) return false;
  if (FMemory) {
    FData = FMemory + FPosition;
    FBufferCount = static_cast<int>(std::min(kMemoryWindow, FSize - FPosition));
    FBufferIndex = 0;
    return true;
  }
  FData = FBuffer.get();
  if (FStreamAt != FPosition) FStream->SetPosition(FPosition);
  const Int64 want = std::min<Int64>(kBufferSize, FSize - FPosition);
  FBufferCount = static_cast<int>(FStream->Read(FBuffer.get(), want));
  FStreamAt = FPosition + std::max(FBufferCount, 0);
  FBufferIndex = 0;
  if (FBufferCount <= 0) {
    FBufferCount = 0;
    FSize = FPosition;  // the stream was shorter than it said
    return false;
  }
  return true;
}

void TXmlReader::ReadHeader() {
  String name, text;
  ReadTag(name, text);
  if (name.compare(0, 4, "?xml") != 0) FormatError();
}

// Bytes are taken from the buffer a run at a time: a run of text up to the next '<', a run
// of tag text up to the next '>' or '<'. Comments go byte by byte.
void TXmlReader::ReadTag(String& Name, String& Text) {
  enum { Outside, InTag, InComment } state = Outside;
  String& tag = FTag;
  tag.clear();
  int dashes = 0;
  for (;;) {
    if (!Fill()) {
      if (state == InTag) FormatError();
      Name.clear();
      Text.clear();
      return;
    }
    const char* from = FData + FBufferIndex;
    const char* end = FData + FBufferCount;
    auto consume = [&](const char* to) {
      FBufferIndex += static_cast<int>(to - from);
      FPosition += to - from;
    };
    if (state == Outside) {
      const char* lt = static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
      if (!lt) {
        consume(end);
        continue;
      }
      consume(lt + 1);
      FTagStart = FPosition - 1;
      state = InTag;
    } else if (state == InTag) {
      const char* p = from;
      if (tag.size() < 3) {
        // Byte by byte until the text is long enough to tell a comment.
        const char c = *p++;
        consume(p);
        if (c == '>') break;
        if (c == '<') FormatError();
        tag += c;
        if (tag.size() == 3 && tag == "!--") {
          tag.clear();
          state = InComment;
          dashes = 0;
        }
        continue;
      }
      while (p < end && *p != '>' && *p != '<') ++p;
      tag.append(from, p);
      if (static_cast<Int64>(tag.size()) > MaxXmlTagSize) FormatError();
      if (p == end) {
        consume(p);
        continue;
      }
      if (*p == '<') FormatError();
      consume(p + 1);
      break;
    } else {
      const char c = *from;
      consume(from + 1);
      if (dashes == 2) {  // `-->` closes; `--->` does not
        if (c == '>') state = Outside;
        dashes = 0;
      } else {
        dashes = c == '-' ? dashes + 1 : 0;
      }
    }
  }
  if (!tag.empty() && tag.back() == ' ') tag.pop_back();
  const std::size_t blank = tag.find(' ');
  if (blank == String::npos) {
    Name.assign(tag);
    Text.clear();
  } else {
    Name.assign(tag, 0, blank);
    Text.assign(tag, blank + 1, String::npos);
  }
}

bool TXmlReader::ReadTree(TXmlItem* Item) { return ReadTree(Item, 0); }

void TXmlReader::ElementRead(TXmlItem*, Int64) {}

bool TXmlReader::ReadTree(TXmlItem* Item, int Depth) {
  // A document nested deeper than any real one, or deeper than this thread's stack allows, is
  // refused instead of running into the end of the stack. The stack is measured every few
  // levels: a level takes far less than the reserve.
  if (Depth > MaxXmlDepth || (Depth % 8 == 0 && StackSpaceLeft() < 64 * 1024)) FormatError();
  String& name = Item->FName;
  ReadTag(name, Item->FText);
  Item->FFlags = 0;
  const Int64 start = FTagStart;
  if (name.empty() || name[0] == '/') {
    // Only an end (a closing tag or none) is checked against its element.
    FLastTag = name;
    return true;
  }
  if (name.back() == '/') {
    name.pop_back();
    return false;
  }
  if (!Item->FText.empty() && Item->FText.back() == '/') {
    Item->FText.pop_back();
    return false;
  }
  for (;;) {
    // A child joins the tree only once read whole, so a failure keeps what came before it.
    std::unique_ptr<TXmlItem> child(Item->NewItem());
    if (ReadTree(child.get(), Depth + 1)) break;
    Item->Append(child.release());
  }
  if (!FLastTag.empty() && !(FLastTag[0] == '/' && AnsiSameText(std::string_view(FLastTag).substr(1), name)))
    FormatError();
  ElementRead(Item, start);
  return false;
}

// ================================================================ TXmlWriter

void TXmlWriter::WriteLine(std::string_view Text) {
  FBuffer += Text;
  EndLine();
}

void TXmlWriter::EndLine() {
  if (FAutoIndent) FBuffer += "\r\n";
  if (FBuffer.size() > kBufferSize) Flush();
}

void TXmlWriter::Flush() {
  if (FBuffer.empty()) return;
  FStream->WriteBuffer(FBuffer.data(), static_cast<Int64>(FBuffer.size()));
  FBuffer.clear();
}

// Tags go straight into the buffer, which is the same as WriteLine of the tag's line.
void TXmlWriter::OpenTag(const TXmlItem* Item, int Level, std::string_view Marker) {
  if (FAutoIndent) FBuffer.append(static_cast<std::size_t>(Level), ' ');
  FBuffer += '<';
  FBuffer += Item->Name();
  const String& text = Item->Text();
  if (!text.empty() || !Marker.empty()) {
    if (text.empty() || text[0] != ' ') FBuffer += ' ';
    FBuffer += text;
    FBuffer += Marker;
  }
  FBuffer += Item->ChildCount() > 0 ? ">" : "/>";
  EndLine();
}

void TXmlWriter::CloseTag(const TXmlItem* Item, int Level) {
  if (FAutoIndent) FBuffer.append(static_cast<std::size_t>(Level), ' ');
  FBuffer += "</";
  FBuffer += Item->Name();
  FBuffer += '>';
  EndLine();
}

std::string_view TXmlWriter::EnterItem(TXmlItem*) { return {}; }

void TXmlWriter::LeaveItem(TXmlItem*) noexcept {}

void TXmlWriter::WriteTree(TXmlItem* Item) {
  // The open elements are kept here rather than on the stack, so that a tree of any depth is
  // written; each knows which of its children comes next.
  struct TOpen {
    TXmlItem* Item;
    int Next;
  };
  std::vector<TOpen> open;
  TScopeExit left([&] {
    for (auto at = open.rbegin(); at != open.rend(); ++at) LeaveItem(at->Item);
  });
  auto level = [&] { return FAutoIndent ? 2 * (static_cast<int>(open.size()) - 1) : 0; };
  auto enter = [&](TXmlItem* Element) {
    open.push_back({Element, 0});
    const std::string_view marker = EnterItem(Element);
    OpenTag(Element, level(), marker);
  };
  enter(Item);
  while (!open.empty()) {
    TOpen& top = open.back();
    if (top.Next < top.Item->ChildCount()) {
      enter(top.Item->ChildAt(top.Next++));
      continue;
    }
    TXmlItem* done = top.Item;
    if (done->ChildCount() > 0) CloseTag(done, level());
    open.pop_back();
    LeaveItem(done);
  }
  Flush();
}
