#pragma once
// The element tree the system keeps its own XML texts in: the script engine's grammars,
// intermediate programs and dictionaries, the report engine's definitions, prepared pages and
// page store. One tree, one reader and one writer; each engine gives them its own names
// (TfsXMLItem, TfrxXMLItem) in a kind derived from TXmlItem, and adds what only it needs.
//
// The tree keeps tags only: text between tags is skipped when reading and never written.
// Attributes are not parsed: an element keeps its attribute text raw (`a="1" b="x&#34;y"`,
// values escaped) and single values are looked up in it on demand.
//
// An element owns its children. Destroying one destroys its subtree, then takes it out of its
// parent's list, so a child may be freed on its own. Freeing and writing walk the tree without
// recursion: a script builds chains of elements far deeper than the stack would hold. Every element of a tree is of one kind:
// AddChild and the reader make children through the parent (NewItem).
//
// Reading is a byte state machine (outside a tag, in a tag, in a comment) through a 4096-byte
// buffer, or over the stream's own bytes when it keeps them in memory. Every format error is
// XmlFormatError (Exception SInvalidFileFormat): a first tag that is not `<?xml ...>`, '<' inside a tag, a
// stream that ends inside a tag, a closing tag of another name, nesting deeper than
// MaxXmlDepth (or than the thread's stack allows). A tag may be as long as the stream holds:
// what a writer wrote is read back, however large a value it held. What was read before the
// error stays in the tree. Writing goes through a text buffer flushed above 4096 characters;
// the text is written exactly as stored (escaping is the producer's).
//
// Binary values: a kind may keep long values of upper-case hexadecimal digits (a picture
// stored in a report) as the bytes they spell, which take half the room and are shared by the
// element's copies instead of copied. Its attribute text then holds such a value's quotes with
// nothing between them (RawText), and Binaries says where each value goes; Text gives the
// whole text as written, digits and all. The reader decodes them as it reads, for a kind that
// asks (TXmlReader::SetKeepBinaries); the writer writes their digits straight to the stream.
// Declares TXmlBinary, TXmlSharedName, TXmlItem, TXmlReader and TXmlWriter.
#include "core/SharedBytes.h"
#include "core/XmlText.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

class TStream;
class TXmlItem;

// A name kept once for the whole process, for elements that point at it instead of holding a
// copy of their own (TXmlItem::SetName): the names of a fixed vocabulary, such as a grammar's
// elements, given to elements by the hundred thousand. Every distinct text asked for is kept
// until the process ends, so names read from a user's text are no shared names. The default is
// the empty name.
class TXmlSharedName {
public:
  TXmlSharedName();
  const String& Text() const { return *FText; }

private:
  explicit TXmlSharedName(const String* Text) : FText(Text) {}
  friend TXmlSharedName XmlSharedName(std::string_view Text);
  friend class TXmlItem;
  const String* FText;
};
// The shared name of that text, made when first asked for. Safe from any thread.
TXmlSharedName XmlSharedName(std::string_view Text);

constexpr int MaxXmlDepth = 4096;

// Raises the reader's format error: Exception with the table's SInvalidFileFormat. The readers
// of the engines' own formats kept in these trees raise it too.
[[noreturn]] void XmlFormatError();
// Raises a writer's refusal of an element nested deeper than the reader reads (EWriteError
// SXmlTooDeep), before it is written: a file is not written to be lost. (The script engine's
// trees are written deeper for a look at them, never to be read back.)
[[noreturn]] void XmlTooDeepError();

// A value of upper-case hexadecimal digits kept as the bytes it spells. At is where its digits
// go in the raw attribute text: just after the value's opening quote.
struct TXmlBinary {
  std::size_t At;
  TBytePieces Bytes;
};
using TXmlBinaries = std::vector<TXmlBinary>;
// Values of fewer digits read from a document stay text: keeping them apart saves nothing
// worth the bookkeeping.
constexpr std::size_t MinXmlBinaryDigits = 32768;
// The digits of a binary value written to a stream a slice at a time, never held whole.
void WriteXmlDigits(TStream* Stream, const TBytePieces& Bytes);

class TXmlItem : public TObject {
public:
  TXmlItem() = default;
  ~TXmlItem() override;

  // ---- the element's own values
  const String& Name() const { return FFlags & kSharedName ? *FSharedName : FOwnName; }
  // Two forms, so that a name is copied once: elements get their names by the thousand.
  void SetName(const String& Value) { OwnName() = Value; }
  void SetName(String&& Value) { OwnName() = std::move(Value); }
  // The shared name itself, not a copy: the same Name as SetName(Value.Text()) gives.
  void SetName(TXmlSharedName Value) {
    if (!(FFlags & kSharedName)) {
      FOwnName.~String();
      FFlags |= kSharedName;
    }
    FSharedName = Value.FText;
  }
  // The raw attribute text: what stands in the tag after the blank that follows the name. An
  // element holding binary values gets their digits written into it, for good: a caller that
  // can take the values as bytes asks for RawText and Binaries instead.
  const String& Text() const {
    if (FFlags & (kTextDeferred | kBinaries)) ComposeAll();
    return FText;
  }
  void SetText(const String& Value) {
    if (FFlags & kBinaries) DropBinaries();
    FText = Value;
    FFlags &= kSharedName;
  }
  void SetText(String&& Value) {
    if (FFlags & kBinaries) DropBinaries();
    FText = std::move(Value);
    FFlags &= kSharedName;
  }
  // The attribute text with each binary value left out (its quotes kept, empty), and the
  // values; nullptr when the element holds none, and RawText is then Text.
  const String& RawText() const {
    if (FFlags & kTextDeferred) ComposeText();
    return FText;
  }
  const TXmlBinaries* Binaries() const { return FFlags & kBinaries ? BinaryValues() : nullptr; }
  // The binary value whose digits go at offset At of RawText, nullptr when none.
  const TXmlBinary* BinaryAt(std::size_t At) const;
  TXmlItem* Parent() const { return FParent; }

  // ---- children
  int ChildCount() const { return static_cast<int>(FItems.Size()); }
  // ListIndexError outside 0 .. ChildCount - 1.
  TXmlItem* ChildAt(int Index) const {
    if (static_cast<std::uint32_t>(Index) >= FItems.Size()) IndexError(Index);
    return FItems[static_cast<std::uint32_t>(Index)];
  }
  // Frees every child and drops the list; the element's own values stay.
  void FreeChildren() {
    if (FItems.Size() != 0) FreeChildList();
  }
  // A new element of this one's kind, appended as last child.
  TXmlItem* AddChild();
  // Appends an element of this kind, taking it out of its former parent (a child of this
  // element moves to the end). EInvalidOperation when Item is this element or one of its
  // ancestors: the tree would become a ring that no one could free.
  void AdoptChild(TXmlItem* Item) {
    // An element without a parent has no ancestors, and one without a parent leaves none:
    // trees are built bottom up by the thousand this way, without a look up.
    if (!FParent && !Item->FParent && Item != this) [[likely]] {
      assert(typeid(*Item) == typeid(*this));  // one kind per tree: the kinds cast their children
      Append(Item);
      return;
    }
    AdoptPlaced(Item);
  }
  // AdoptChild for each of Count elements in turn. A tree built bottom up (elements without
  // parents going under a new one without a parent, by the hundred thousand) takes them in one
  // go: the list grown once, each element checked for a parent of its own and then linked.
  // Items are of the tree's kind (TXmlItem or a kind derived from it).
  template <class TItem>
  void AdoptChildren(TItem* const* Items, int Count) {
    static_assert(std::is_base_of_v<TXmlItem, TItem>);
    if (Count <= 0) return;
    // An element with a parent may be the ancestor of one of them: each goes the checked way.
    if (FParent) {
      for (int i = 0; i < Count; ++i) AdoptChild(Items[i]);
      return;
    }
    // One kind per tree: the kinds cast their children. Elements of a final kind are all of
    // that kind, so this element's kind is looked at once instead of each one's.
    if constexpr (std::is_final_v<TItem>) assert(typeid(*this) == typeid(TItem));
    TXmlItem** to = FItems.Extend(static_cast<std::uint32_t>(Count));
    std::uint32_t linked = 0;
    for (int i = 0; i < Count; ++i) {
      TXmlItem* item = Items[i];
      if (item->FParent || item == this) [[unlikely]] {
        // The ones linked so far are counted first, so that this one goes after them.
        FItems.Commit(linked);
        AdoptChild(item);
        to = FItems.Extend(static_cast<std::uint32_t>(Count - i - 1));
        linked = 0;
        continue;
      }
      if constexpr (!std::is_final_v<TItem>) assert(typeid(*item) == typeid(*this));
      to[linked++] = item;
      item->FParent = this;
    }
    FItems.Commit(linked);
  }
  // As AdoptChild, then moves the element to position Index; a bad Index (EListError) leaves
  // both trees as they were.
  void InsertChild(int Index, TXmlItem* Item);
  int IndexOfChild(const TXmlItem* Item) const;  // -1 when it is no child
  // The first child of that name, ignoring case (locale rules); -1 when none.
  int IndexOfChildName(std::string_view Name) const;
  // That child; appended as a new child when missing, so never nullptr.
  TXmlItem* ChildByName(const String& Name);
  // Room for that many children without growing the list again.
  void ReserveChildren(int N) { FItems.Reserve(static_cast<std::uint32_t>(N)); }

  // ---- attributes
  // The value of one attribute with its character references decoded (and the named entities
  // Named asks for); '' when absent. The name matches ignoring case where it stands at the
  // start of the text or after a blank and is followed by `="`; the first match anywhere
  // wins, even inside another value. A value without its closing quote is ''.
  String AttrValue(std::string_view Name, TXmlNamedEntities Named) const;
  // Replaces the attribute in place, taking this letter case of its name, or appends it; the
  // value is escaped.
  void SetAttrValue(const String& Name, const String& Value);

protected:
  // FFlags: the element's attributes are not (only) in FText; any text set or read clears
  // those. kSharedName tells where the name is, and only a new name changes it.
  enum : std::uint8_t {
    kTextDeferred = 1,  // FText holds the kind's own form; ComposeText writes it out
    kValuesKept = 2,    // the kind keeps attribute values in fields of its own too
    kBinaries = 4,      // FText is raw: the kind keeps binary values (BinaryValues)
    kSharedName = 8,    // the name is FSharedName's, not FOwnName
    kKindMark = 16,     // the kind's own, about its kept values: cleared with them
  };
  // The attribute flags as Flags has them, the name's kept.
  void SetTextFlags(std::uint8_t Flags) { FFlags = static_cast<std::uint8_t>((FFlags & kSharedName) | (Flags & ~kSharedName)); }
  // Item's name, shared when Item's is.
  void CopyName(const TXmlItem& Item) {
    if (Item.FFlags & kSharedName) SetName(TXmlSharedName(Item.FSharedName));
    else SetName(Item.FOwnName);
  }

  // Whether the element holds no memory of its own beyond itself: its name and attribute text
  // kept inside the strings, its child list inside the element or in lent slots, no binary
  // values. Such an element, childless and without a parent, whose memory its kind keeps (an
  // arena) and which holds no handle (MayHoldHandle), may end with that memory, unwalked by its
  // destructor.
  bool OwnsNoMemory() const {
    const std::size_t local = kStringLocalCapacity;
    return ((FFlags & kSharedName) || FOwnName.capacity() <= local) && FText.capacity() <= local && !FItems.HoldsBlock() &&
           !(FFlags & kBinaries);
  }
  // What a string holds inside itself. Not a constant expression with every compiler and
  // library (an empty string's constructor writes its local buffer): read once at load, and
  // before that 0, which only makes OwnsNoMemory say no.
  static inline const std::size_t kStringLocalCapacity = String().capacity();
  // Takes the last child out of the list, without a parent now: a kind that frees its children
  // itself, from the end, lets each go without its end looking for it in the list. nullptr
  // when there are none.
  TXmlItem* ReleaseLastChild() {
    if (FItems.Size() == 0) return nullptr;
    TXmlItem* child = FItems[FItems.Size() - 1];
    FItems.PopBack();
    child->FParent = nullptr;
    return child;
  }
  // Room for N children in Slots, memory the caller keeps for the element's whole life and
  // frees itself (a kind that makes its elements in an arena hands them room from there): the
  // list is never given back to the heap, and only a child beyond N moves it to a block of its
  // own. Only for an element without children whose list never left the element; another
  // reserves as ReserveChildren does.
  void LendChildSlots(TXmlItem** Slots, int N) { FItems.Lend(Slots, static_cast<std::uint32_t>(N)); }
  // An empty element of this one's kind.
  virtual TXmlItem* NewItem() const;
  // Writes the deferred attributes out into FText and clears kTextDeferred.
  virtual void ComposeText() const {}
  // The binary values of a kind that keeps them, while kBinaries is set; DropBinaries lets
  // them go (kBinaries is cleared by the caller).
  virtual const TXmlBinaries* BinaryValues() const { return nullptr; }
  virtual void DropBinaries() const {}

private:
  friend class TXmlReader;

  // The children: most elements have none or very few, kept inside the element; a longer list
  // goes to the heap.
  class TChildList {
  public:
    TChildList() : FInline{} {}
    ~TChildList() {
      if (OwnsBlock()) ::operator delete(FHeap);
    }
    TChildList(const TChildList&) = delete;
    TChildList& operator=(const TChildList&) = delete;

    std::uint32_t Size() const { return FSize; }
    TXmlItem* const* begin() const { return Capacity() > kInline ? FHeap : FInline; }
    TXmlItem* const* end() const { return begin() + FSize; }
    TXmlItem* operator[](std::uint32_t Index) const { return begin()[Index]; }
    void Reserve(std::uint32_t N) {
      if (N > Capacity()) Grow(N);
    }
    // The list in the caller's memory (TXmlItem::LendChildSlots).
    void Lend(TXmlItem** Slots, std::uint32_t N) {
      if (FSize != 0 || FCapacity != kInline || N <= kInline || N >= kLent) {
        Reserve(N);
        return;
      }
      FHeap = Slots;
      FCapacity = N | kLent;
    }
    void PushBack(TXmlItem* Item) {
      const std::uint32_t capacity = Capacity();
      if (FSize == capacity) Grow(capacity * 2);
      (Capacity() > kInline ? FHeap : FInline)[FSize++] = Item;
    }
    void PopBack() { --FSize; }
    // Room for N more entries: where they go, for the caller to fill and Commit.
    TXmlItem** Extend(std::uint32_t N) {
      Reserve(FSize + N);
      return Items() + FSize;
    }
    // Counts N entries written where Extend said.
    void Commit(std::uint32_t N) { FSize += N; }
    // A heap block of the list's own, freed with it.
    bool HoldsBlock() const { return OwnsBlock(); }
    void EraseAt(std::uint32_t Index);
    // Moves the last entry to Index.
    void MoveLastTo(std::uint32_t Index);
    // Empty again, its heap block given back.
    void Clear();

  private:
    static constexpr std::uint32_t kInline = 2;
    // Set in FCapacity while the list lies in memory lent to it, which it never frees.
    static constexpr std::uint32_t kLent = 0x80000000u;
    std::uint32_t Capacity() const { return FCapacity & ~kLent; }
    bool OwnsBlock() const { return FCapacity > kInline && FCapacity < kLent; }
    TXmlItem** Items() { return Capacity() > kInline ? FHeap : FInline; }
    void Grow(std::uint32_t N);

    union {
      TXmlItem* FInline[kInline];
      TXmlItem** FHeap;  // when Capacity() > kInline
    };
    std::uint32_t FSize = 0;
    std::uint32_t FCapacity = kInline;
  };

  // Appends a child made by NewItem (no parent yet).
  void Append(TXmlItem* Item) {
    FItems.PushBack(Item);
    Item->FParent = this;
  }
  // AdoptChild where either element has a parent or they are the same.
  void AdoptPlaced(TXmlItem* Item);
  void Detach(TXmlItem* Child);
  void FreeChildList();
  bool IsAncestor(const TXmlItem* Item) const;
  [[noreturn]] static void IndexError(int Index);
  // Text's work: the deferred form written out, binary values written in as digits.
  void ComposeAll() const;
  // The name as the element's own string, made so when it was shared.
  String& OwnName() {
    if (FFlags & kSharedName) [[unlikely]] {
      ::new (&FOwnName) String();
      FFlags &= static_cast<std::uint8_t>(~kSharedName);
    }
    return FOwnName;
  }

  // What a walk that looks for elements by name reads comes first: with the virtual table these
  // fill the first 64 bytes, so that one cache line of an element tells its name and children.
  TChildList FItems;
  // The name: the element's own, or a shared one (kSharedName).
  union {
    String FOwnName{};
    const String* FSharedName;
  };
  TXmlItem* FParent = nullptr;

protected:
  mutable String FText;
  // Last, so that a kind's own small fields fill the room behind it.
  mutable std::uint8_t FFlags = 0;
};

// One read from a stream. Destroying the reader leaves the stream just after the last byte
// consumed, not after what was buffered.
class TXmlReader {
public:
  // A stream not in memory is read through a buffer of this size: a report file of pictures
  // runs to megabytes, and a call of the system per 4 KB cost more than the copying.
  static constexpr int kBufferSize = 64 * 1024;

  explicit TXmlReader(TStream* Stream);
  virtual ~TXmlReader();
  TXmlReader(const TXmlReader&) = delete;
  TXmlReader& operator=(const TXmlReader&) = delete;

  Int64 Position() const { return FPosition; }
  void SetPosition(Int64 Value);
  // The first tag's name must begin with `?xml`; text and comments before it are skipped.
  void ReadHeader();
  // The declaration ReadHeader read: its text after "?xml" (`version="1.0" encoding="utf-8"?`).
  const String& HeaderText() const { return FHeaderText; }
  // The next tag: Name up to the first blank, Text after it, one trailing blank dropped. Both
  // are empty at the end of the stream outside a tag or inside a comment.
  void ReadTag(String& Name, String& Text);
  // Reads one element with its children into Item; true when a closing tag or the end of the
  // stream came instead. Missing closing tags at the end of the stream are accepted.
  bool ReadTree(TXmlItem* Item);
  // The tag that ended the last list: a closing tag with its '/', or '' at the end.
  const String& LastTag() const { return FLastTag; }

protected:
  // Called for an element with children once its closing tag has been read; TagStart is where
  // its '<' stood in the stream.
  virtual void ElementRead(TXmlItem* Item, Int64 TagStart);
  // Called for every element once its own tag is read (its name and attribute text, its
  // binary values kept), before its children.
  virtual void TagRead(TXmlItem* Item);
  // On: long values of hexadecimal digits in the tags ReadTree reads are decoded as they are
  // read and handed to KeepBinaries instead of being kept as text.
  void SetKeepBinaries(bool Value) { FKeepBinaries = Value; }
  // Item's binary values, just read with its tag into its raw text (the kind keeps them and
  // sets kBinaries). By default they are written into its text as digits.
  virtual void KeepBinaries(TXmlItem* Item, TXmlBinaries&& Values);
  // For KeepBinaries of a kind: sets the flag that Item's text is raw.
  static void MarkBinaries(TXmlItem* Item) { Item->FFlags |= TXmlItem::kBinaries; }
  // How many of a binary value's first bytes form a head to be kept in a block of its own,
  // given its first Count bytes and its whole Size: what follows the head then is a block of
  // its own too, which whoever reads the value can keep as it is (a picture's data after the
  // names that precede it). 0 keeps the value in one block.
  virtual std::size_t BinaryHeadSize(const Byte* First, std::size_t Count, std::size_t Size);

private:
  bool Fill();  // false at the end
  bool ReadTree(TXmlItem* Item, int Depth);
  // ReadTag keeping the binary values of the tag in FTagBinaries, their offsets in Text.
  void ReadRawTag(String& Name, String& Text);
  // Whether the value that starts at ValueStart of the tag being read, all digits so far,
  // goes on as digits to a closing quote and so is a binary value: then its digits are read
  // into FTagBinaries and cut from the tag.
  bool ReadBinaryValue(String& Tag, std::size_t ValueStart);
  TBytePieces DecodeValue(const char* Digits, std::size_t Have, Int64 Ahead);
  // How many hexadecimal digits follow in the stream from the position, and the character
  // after them (-1 at the end); the reader stays where it is.
  Int64 DigitsAhead(int& Next);

  TStream* FStream;
  const char* FMemory;  // the stream's own bytes when it keeps them in memory, else nullptr
  std::unique_ptr<char[]> FBuffer;
  const char* FData = nullptr;  // the bytes being scanned: the buffer or a window of FMemory
  int FBufferCount = 0;
  int FBufferIndex = 0;
  Int64 FPosition;
  Int64 FSize;
  Int64 FStreamAt = 0;  // where the stream stands, so that reading on needs no seek
  Int64 FTagStart = 0;  // where the last tag's '<' stood
  String FLastTag;
  String FHeaderText;
  String FTag;  // the tag being read, kept for its capacity
  bool FKeepBinaries = false;
  TXmlBinaries FTagBinaries;  // the binary values of the tag read last
};

// One write to a stream: `<name attrs>` children `</name>`, or `<name attrs/>` for an element
// without children. With AutoIndent every tag is a line ending in CR LF, children indented by
// two blanks more than their parent; without, the whole text is one line. The writer does not
// flush when destroyed (a writer left by an error must not write again while it travels):
// WriteTree flushes what it wrote.
class TXmlWriter {
public:
  explicit TXmlWriter(TStream* Stream) : FStream(Stream) {}
  virtual ~TXmlWriter() = default;
  TXmlWriter(const TXmlWriter&) = delete;
  TXmlWriter& operator=(const TXmlWriter&) = delete;

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }

  // Appends a line (CR LF with AutoIndent); the buffer goes to the stream above 4096 characters.
  void WriteLine(std::string_view Text);
  void Flush();
  void WriteHeader(std::string_view Declaration) { WriteLine(Declaration); }
  // `<` + name + attributes + `>` or `/>`, as a line at Level.
  void WriteOpenTag(const TXmlItem* Item, int Level) { OpenTag(Item, Level, {}); }
  // The element and its subtree, then a flush: each element's open tag, its children at two
  // blanks more, its closing tag.
  void WriteTree(TXmlItem* Item);

protected:
  // Called before an element's open tag is written, so that a kind may make its children
  // present for the writing; answers the marker written right after its attribute text.
  virtual std::string_view EnterItem(TXmlItem* Item);
  // Called once for every EnterItem, when the element's subtree has been written or the write
  // fails inside it (then for the inner elements first).
  virtual void LeaveItem(TXmlItem* Item) noexcept;

private:
  void OpenTag(const TXmlItem* Item, int Level, std::string_view Marker);
  void CloseTag(const TXmlItem* Item, int Level);
  void EndLine();
  // The digits of a binary value, straight to the stream after what is buffered.
  void WriteDigits(const TBytePieces& Bytes);

  TStream* FStream;
  bool FAutoIndent = false;
  String FBuffer;
};
