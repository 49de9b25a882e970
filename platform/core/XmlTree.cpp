#include "core/XmlTree.h"

#include "core/Exceptions.h"
#include "core/Format.h"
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
#include <mutex>
#include <typeinfo>
#include <unordered_set>
#include <vector>

void XmlFormatError() { throw Exception(SInvalidFileFormat); }

void XmlTooDeepError() { throw EWriteError(Format(SXmlTooDeep, {IntToStr(MaxXmlDepth)})); }

namespace {

constexpr int kWriteBufferSize = 4096;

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

// Upper-case hexadecimal digits, checked when the value was found, decoded into Out; High
// holds a first digit that waits for its second (-1 for none), across calls.
void DecodeDigits(const char* Digits, std::size_t Count, Byte*& Out, int& High) {
  std::size_t i = 0;
  if (High >= 0 && Count > 0) {
    *Out++ = static_cast<Byte>(High << 4 | XmlHexValue(Digits[0]));
    High = -1;
    i = 1;
  }
  const std::size_t pairs = (Count - i) / 2;
  [[maybe_unused]] const bool digits = DecodeXmlHex(Digits + i, pairs, Out);
  assert(digits);
  Out += pairs;
  i += 2 * pairs;
  if (i < Count) High = XmlHexValue(Digits[i]);
}

// Text with the digits of its binary values written in where they go.
void MergeBinaries(String& Text, const TXmlBinaries& Values) {
  std::size_t size = Text.size();
  for (const TXmlBinary& b : Values) size += 2 * b.Bytes.Size();
  String out;
  out.reserve(size);
  std::size_t at = 0;
  for (const TXmlBinary& b : Values) {
    out.append(Text, at, b.At - at);
    b.Bytes.ForEach([&out](const Byte* Data, std::size_t Count) { AppendXmlHex(out, Data, Count); });
    at = b.At;
  }
  out.append(Text, at, String::npos);
  Text = std::move(out);
}

}  // namespace

// ================================================================ the child list

void TXmlItem::TChildList::Grow(std::uint32_t N) {
  N = std::max(N, kInline + 1);
  auto** data = static_cast<TXmlItem**>(::operator new(sizeof(TXmlItem*) * N));
  TXmlItem** old = Items();
  std::copy(old, old + FSize, data);
  if (OwnsBlock()) ::operator delete(FHeap);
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
  if (OwnsBlock()) ::operator delete(FHeap);
  FSize = 0;
  FCapacity = kInline;
}

// ================================================================ TXmlItem

// ================================================================ TXmlSharedName

namespace {

const String kEmptyName;

}  // namespace

TXmlSharedName::TXmlSharedName() : FText(&kEmptyName) {}

TXmlSharedName XmlSharedName(std::string_view Text) {
  // A set's elements stay where they are as it grows; it is never freed, so that elements
  // freed late in the process's end still point at their names.
  static std::mutex lock;
  static auto* names = new std::unordered_set<String>;
  const std::lock_guard<std::mutex> hold(lock);
  return TXmlSharedName(&*names->emplace(Text).first);
}

TXmlItem::~TXmlItem() {
  FreeChildren();
  if (FParent) FParent->Detach(this);
  if (!(FFlags & kSharedName)) FOwnName.~String();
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

void TXmlItem::AdoptPlaced(TXmlItem* Item) {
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
    if (AnsiSameText(FItems[i]->Name(), Name)) return static_cast<int>(i);
  return -1;
}

TXmlItem* TXmlItem::ChildByName(const String& Name) {
  const int i = IndexOfChildName(Name);
  if (i >= 0) return FItems[static_cast<std::uint32_t>(i)];
  TXmlItem* item = AddChild();
  item->SetName(Name);
  return item;
}

void TXmlItem::ComposeAll() const {
  if (FFlags & kTextDeferred) ComposeText();
  if (!(FFlags & kBinaries)) return;
  MergeBinaries(FText, *BinaryValues());
  DropBinaries();
  FFlags &= static_cast<std::uint8_t>(~kBinaries);
}

const TXmlBinary* TXmlItem::BinaryAt(std::size_t At) const {
  const TXmlBinaries* values = Binaries();
  if (!values) return nullptr;
  for (const TXmlBinary& b : *values)
    if (b.At == At) return &b;
  return nullptr;
}

// A binary value is looked up where its digits would stand, and answered as those digits; the
// rest of the text is not written out for it.
String TXmlItem::AttrValue(std::string_view Name, TXmlNamedEntities Named) const {
  const std::string_view text = RawText();
  const std::size_t at = FindAttr(text, Name);
  if (at == std::string_view::npos) return String();
  const std::size_t from = at + Name.size() + 2;
  const std::size_t to = text.find('"', from);
  if (to == std::string_view::npos) return String();
  if (to == from)
    if (const TXmlBinary* b = BinaryAt(from)) {
      String digits;
      digits.reserve(2 * b->Bytes.Size());
      b->Bytes.ForEach([&digits](const Byte* Data, std::size_t Count) { AppendXmlHex(digits, Data, Count); });
      return digits;
    }
  return XmlUnescapeText(text.substr(from, to - from), Named);
}

void TXmlItem::SetAttrValue(const String& Name, const String& Value) {
  (void)Text();
  FFlags &= kSharedName;  // the text is all there is from now on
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
  if (!FMemory) FBuffer.reset(new char[TXmlReader::kBufferSize]);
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
  const Int64 want = std::min<Int64>(TXmlReader::kBufferSize, FSize - FPosition);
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
  String name;
  ReadTag(name, FHeaderText);
  if (name.compare(0, 4, "?xml") != 0) FormatError();
  // A declaration written without a blank after "?xml" keeps its text in the name.
  if (name.size() > 4) FHeaderText.insert(0, std::string_view(name).substr(4));
}

void TXmlReader::ReadTag(String& Name, String& Text) {
  ReadRawTag(Name, Text);
  if (!FTagBinaries.empty()) {
    MergeBinaries(Text, FTagBinaries);
    FTagBinaries.clear();
  }
}

// Bytes are taken from the buffer a run at a time: a run of text up to the next '<', a run
// of tag text up to the next '>' or '<'. Comments go byte by byte.
//
// With binary values kept, a tag that grows long is looked at for them: its text is scanned
// (a step at a time, each character once) for a value that follows `="` after the name and
// holds only upper-case hexadecimal digits so far. Such a value, once it is long enough, is
// measured ahead in the stream and, when digits run on to a closing quote in an even number,
// decoded straight into a block of its exact size, never held as digits.
void TXmlReader::ReadRawTag(String& Name, String& Text) {
  enum { Outside, InTag, InComment } state = Outside;
  String& tag = FTag;
  tag.clear();
  FTagBinaries.clear();
  int dashes = 0;
  // The scan for binary values: how far the tag was looked at, and what was seen.
  std::size_t scanned = 0;
  bool blankSeen = false, inValue = false;
  std::size_t valueStart = String::npos;  // the open value, when it may be binary
  std::size_t digitsFrom = 0;             // where its run of digits begins
  // Looks at the tag from where the last look ended. A value of digits enough closed within
  // it becomes binary in place; at the tag's end so far (Open), the value still open, when it
  // is long enough, is read on from the stream.
  auto scan = [&](bool Open) {
    for (; scanned < tag.size(); ++scanned) {
      const char c = tag[scanned];
      if (!blankSeen) {
        blankSeen = c == ' ';
      } else if (c == '"') {
        if (inValue && valueStart != String::npos && digitsFrom == valueStart &&
            scanned - valueStart >= MinXmlBinaryDigits && (scanned - valueStart) % 2 == 0) {
          FTagBinaries.push_back({valueStart, DecodeValue(tag.data() + valueStart, scanned - valueStart, 0)});
          tag.erase(valueStart, scanned - valueStart);
          scanned = valueStart;
        }
        inValue = !inValue;
        valueStart = inValue && tag[scanned - 1] == '=' ? scanned + 1 : String::npos;
        digitsFrom = scanned + 1;
      } else if (inValue && XmlHexValue(c) < 0) {
        digitsFrom = scanned + 1;
      }
    }
    if (Open && inValue && valueStart != String::npos && digitsFrom == valueStart &&
        tag.size() - valueStart >= MinXmlBinaryDigits) {
      if (ReadBinaryValue(tag, valueStart)) scanned = tag.size();
      valueStart = String::npos;
    }
  };
  for (;;) {
    if (!Fill()) {
      if (state == InTag) FormatError();
      Name.clear();
      Text.clear();
      FTagBinaries.clear();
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
      // The tag's end or a stray '<', whichever comes first: two searches of the library's,
      // each many bytes a step, instead of a look at every byte of a long value.
      const char* gt = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
      const char* stop = gt ? gt : end;
      const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(stop - p)));
      p = lt ? lt : stop;
      tag.append(from, p);
      if (p == end) {
        consume(p);
        if (FKeepBinaries && tag.size() - scanned >= MinXmlBinaryDigits / 2) scan(true);
        continue;
      }
      if (*p == '<') FormatError();
      consume(p + 1);
      if (FKeepBinaries && tag.size() >= MinXmlBinaryDigits) scan(false);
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
    // Binary values lie after the blank that ends the name.
    for (TXmlBinary& b : FTagBinaries) b.At -= blank + 1;
  }
}

Int64 TXmlReader::DigitsAhead(int& Next) {
  Next = -1;
  const char* q = FData + FBufferIndex;
  const char* e = FData + FBufferCount;
  while (q < e && XmlHexValue(*q) >= 0) ++q;
  Int64 count = q - (FData + FBufferIndex);
  if (q < e) {
    Next = static_cast<unsigned char>(*q);
    return count;
  }
  Int64 at = FPosition + count;
  if (FMemory) {
    while (at < FSize && XmlHexValue(FMemory[at]) >= 0) ++at, ++count;
    if (at < FSize) Next = static_cast<unsigned char>(FMemory[at]);
    return count;
  }
  // Read ahead from where the buffer ends, then back to where the stream stood.
  constexpr Int64 kBlock = 65536;
  std::unique_ptr<char[]> block(new char[kBlock]);
  FStream->SetPosition(at);
  while (at < FSize && Next < 0) {
    const Int64 n = FStream->Read(block.get(), std::min(kBlock, FSize - at));
    if (n <= 0) break;
    Int64 i = 0;
    while (i < n && XmlHexValue(block[static_cast<std::size_t>(i)]) >= 0) ++i;
    count += i;
    at += i;
    if (i < n) Next = static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
  }
  FStream->SetPosition(FStreamAt);
  return count;
}

bool TXmlReader::ReadBinaryValue(String& Tag, std::size_t ValueStart) {
  int next = -1;
  const Int64 ahead = DigitsAhead(next);
  const std::size_t have = Tag.size() - ValueStart;
  if (next != '"' || (static_cast<Int64>(have) + ahead) % 2 != 0) return false;
  FTagBinaries.push_back({ValueStart, DecodeValue(Tag.data() + ValueStart, have, ahead)});
  Tag.resize(ValueStart);
  return true;
}

std::size_t TXmlReader::BinaryHeadSize(const Byte*, std::size_t, std::size_t) { return 0; }

// The value's digits: Have of them at Digits, then Ahead more from the stream. Its blocks are
// made at their exact sizes before a digit is decoded, so the value never takes more room than
// its bytes.
TBytePieces TXmlReader::DecodeValue(const char* Digits, std::size_t Have, Int64 Ahead) {
  const auto size = static_cast<std::size_t>((static_cast<Int64>(Have) + Ahead) / 2);
  // The first bytes, decoded apart to ask where the head ends, are decoded again below.
  Byte first[512];
  const std::size_t peek = std::min<std::size_t>({sizeof first, size, Have / 2});
  Byte* at = first;
  int high = -1;
  DecodeDigits(Digits, 2 * peek, at, high);
  std::size_t head = BinaryHeadSize(first, peek, size);
  if (head >= size) head = 0;
  auto headBlock = std::make_shared<TBytes>(head);
  auto body = std::make_shared<TBytes>(size - head);
  // Decodes digits into the head until it is full, then into the body.
  bool inHead = head > 0;
  Byte* out = inHead ? headBlock->data() : body->data();
  Byte* end = inHead ? out + head : out + body->size();
  high = -1;
  auto put = [&](const char* From, std::size_t Count) {
    while (Count > 0) {
      if (inHead && out == end) {
        inHead = false;
        out = body->data();
        end = out + body->size();
      }
      // The digits that fill the block: a waiting first digit completes a byte with one.
      const std::size_t room = 2 * static_cast<std::size_t>(end - out) - (high >= 0 ? 1 : 0);
      const std::size_t n = std::min(Count, room);
      DecodeDigits(From, n, out, high);
      From += n;
      Count -= n;
    }
  };
  put(Digits, Have);
  for (Int64 left = Ahead; left > 0;) {
    if (!Fill()) FormatError();  // the stream was shorter than it said
    const Int64 n = std::min<Int64>(left, FBufferCount - FBufferIndex);
    put(FData + FBufferIndex, static_cast<std::size_t>(n));
    FBufferIndex += static_cast<int>(n);
    FPosition += n;
    left -= n;
  }
  assert(high < 0 && !inHead && out == end);
  TBytePieces pieces;
  if (head > 0) pieces.Append(std::move(headBlock), 0, head);
  pieces.Append(std::move(body), 0, size - head);
  return pieces;
}

bool TXmlReader::ReadTree(TXmlItem* Item) { return ReadTree(Item, 0); }

void TXmlReader::ElementRead(TXmlItem*, Int64) {}

void TXmlReader::TagRead(TXmlItem*) {}

void TXmlReader::KeepBinaries(TXmlItem* Item, TXmlBinaries&& Values) { MergeBinaries(Item->FText, Values); }

bool TXmlReader::ReadTree(TXmlItem* Item, int Depth) {
  // A document nested deeper than any real one, or deeper than this thread's stack allows, is
  // refused instead of running into the end of the stack. The stack is measured every few
  // levels: a level takes far less than the reserve.
  if (Depth > MaxXmlDepth || (Depth % 8 == 0 && StackSpaceLeft() < 64 * 1024)) FormatError();
  String& name = Item->OwnName();
  if (Item->FFlags & TXmlItem::kBinaries) Item->DropBinaries();
  ReadRawTag(name, Item->FText);
  Item->FFlags = 0;  // the name is the element's own now
  if (!FTagBinaries.empty()) {
    KeepBinaries(Item, std::move(FTagBinaries));
    FTagBinaries.clear();
  }
  const Int64 start = FTagStart;
  if (name.empty() || name[0] == '/') {
    // Only an end (a closing tag or none) is checked against its element.
    FLastTag = name;
    return true;
  }
  bool empty = false;
  if (name.back() == '/') {
    name.pop_back();
    empty = true;
  } else if (!Item->FText.empty() && Item->FText.back() == '/') {
    Item->FText.pop_back();
    empty = true;
  }
  TagRead(Item);
  if (empty) return false;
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
  if (FBuffer.size() > kWriteBufferSize) Flush();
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
  const TXmlBinaries* binaries = Item->Binaries();
  const String& text = binaries ? Item->RawText() : Item->Text();
  if (!text.empty() || !Marker.empty()) {
    if (text.empty() || text[0] != ' ') FBuffer += ' ';
    if (binaries) {
      std::size_t at = 0;
      for (const TXmlBinary& b : *binaries) {
        FBuffer.append(text, at, b.At - at);
        WriteDigits(b.Bytes);
        at = b.At;
      }
      FBuffer.append(text, at, String::npos);
    } else {
      FBuffer += text;
    }
    FBuffer += Marker;
  }
  FBuffer += Item->ChildCount() > 0 ? ">" : "/>";
  EndLine();
}

void WriteXmlDigits(TStream* Stream, const TBytePieces& Bytes) {
  constexpr std::size_t kSlice = 32768;
  String digits;
  digits.reserve(2 * kSlice);
  Bytes.ForEach([&](const Byte* Data, std::size_t Count) {
    for (std::size_t at = 0; at < Count; at += kSlice) {
      digits.clear();
      AppendXmlHex(digits, Data + at, std::min(kSlice, Count - at));
      Stream->WriteBuffer(digits.data(), static_cast<Int64>(digits.size()));
    }
  });
}

void TXmlWriter::WriteDigits(const TBytePieces& Bytes) {
  Flush();
  WriteXmlDigits(FStream, Bytes);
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
