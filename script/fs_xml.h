#pragma once
// The script engine's own small element tree: it holds each language grammar while it is in
// use, the intermediate program the front end produces for the program builder, and the
// dictionary of registered names the designer shows. Scripts can build and walk such trees too.
//
// The tree keeps tags only: text between tags is dropped when reading and never written.
// Attributes are not parsed: an element keeps its attribute text raw (`text="x" pos="1:5"`),
// values inside it stay escaped, and Prop looks one value up on demand.
// The front end writes the intermediate program's `text`, `pos`, `pos1`, `bare` and `lit` as
// typed values instead (SetILAttrs): Prop answers those without scanning or unescaping, and the
// raw text is put together only when someone asks for Text.
//
// The tree, its reader and its writer are the system's one XML tree (core/XmlTree.h); this
// unit gives it the script engine's names and its fast paths for the intermediate program.
// Every format error is the reader's XmlFormatError (a user's document: SInvalidFileFormat);
// what was loaded before the error stays in the document.
// Declares TfsXMLItem and TfsXMLDocument; TfsXMLArena is in fs_xmlarena.h.
#include "script/fs_xmlarena.h"
#include "core/TypInfo.h"
#include "core/XmlTree.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

class TfsXMLItem final : public TXmlItem {
  KELM_CLASS(TfsXMLItem, TXmlItem)
public:
  TfsXMLItem() = default;

  // Elements come and go by the hundred in every compile: freed ones are the thread's blocks
  // (core/BlockPool.h) for the next to be made.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Block, std::size_t Size);
  // Destroys the element, then gives its memory back unless an arena holds it.
  static void operator delete(TfsXMLItem* Item, std::destroying_delete_t);

  // ---- the element's own values (Name, SetName, Text and SetText are the tree's)
  // Data is the caller's: copied by CopyFrom, never read or written as XML.
  Integer Data() const { return FData; }
  void SetData(Integer Value) { FData = Value; }
  // The intermediate program's attributes as values: `text` (unescaped) when HasValue, `pos`
  // as Line:Col when Line > 0, `pos1` as Line1:Col1 when Line1 > 0, written in that order
  // (and `bare`, SetILBare; `lit`, WrapILLiteralInPlace).
  // Text puts them together only when someone asks for it; SetText replaces them.
  void SetILAttrs(const String& Value, bool HasValue, int Line, int Col, int Line1 = 0, int Col1 = 0) {
    FText = Value;
    SetILNumbers(HasValue ? kOwnValue : kNoValue, Line, Col, Line1, Col1);
  }
  void SetILAttrs(String&& Value, bool HasValue, int Line, int Col, int Line1 = 0, int Col1 = 0) {
    FText = std::move(Value);
    SetILNumbers(HasValue ? kOwnValue : kNoValue, Line, Col, Line1, Col1);
  }
  // The same with the value copied from where it lies (a token in the source text), no `pos1`.
  void SetILAttrs(std::string_view Value, int Line, int Col) {
    FText.clear();
    FText.append(Value.data(), Value.size());  // the lighter way in: no part of the old text to keep
    SetILNumbers(kOwnValue, Line, Col, 0, 0);
  }
  // The same with a `text` value kept once for the process (a grammar's replacement text,
  // written into every element of that kind), pointed at instead of copied; no `pos1`.
  void SetILAttrs(TXmlSharedName Value, int Line, int Col) {
    FText.clear();
    SetILNumbers(kSharedValue, Line, Col, 0, 0);
    FPos.Shared = &Value.Text();
  }
  // SetILAttrs without `text`: a node's element, made by the thousand, holds its positions only.
  void SetILPositions(int Line, int Col, int Line1 = 0, int Col1 = 0) {
    FText.clear();
    SetILNumbers(kNoValue, Line, Col, Line1, Col1);
  }
  // The element written around this one alone, made of this one: a leaf given its own `text`
  // value (SetILAttrs with HasValue, no `pos1`, no SetText since) takes Name, `pos` becomes
  // Line:Col and its `pos` becomes `pos1`; the value stays. False, and nothing changed, for
  // any other element.
  bool WrapILLeafInPlace(TXmlSharedName Name, int Line, int Col) {
    if (!(FFlags & kTextDeferred) || FValue != kOwnValue || FPos.Pos1.Line != 0 || Count() != 0) return false;
    SetName(Name);
    FPos.Pos1 = {FPos.Line, FPos.Col};
    FPos.Line = Line;
    FPos.Col = Col;
    return true;
  }
  // The element written around this one alone, made of this one, for a literal's leaf (a
  // `number` or `string` given its own `text` value, no `pos1`, no SetText since) whose `pos`
  // is Line1:Col1: it takes Name, `pos` Line:Col and `pos1` Line1:Col1, keeps the value, and
  // says it holds a literal (`lit="1"`, ILLiteral). False, and nothing changed, for any other
  // element.
  bool WrapILLiteralInPlace(TXmlSharedName Name, int Line, int Col, int Line1, int Col1) {
    if (!(FFlags & kTextDeferred) || (FFlags & kKindMark) || FValue != kOwnValue || FPos.Pos1.Line != 0 || Count() != 0 ||
        FPos.Line != Line1 || FPos.Col != Col1)
      return false;
    SetName(Name);
    FPos.Line = Line;
    FPos.Col = Col;
    FPos.Pos1 = {Line1, Col1};
    FValue = kLiteralValue;
    return true;
  }
  // Whether the element's `text` is a literal's (`lit="1"`): WrapILLiteralInPlace made it, or
  // it was given its text so.
  bool ILLiteral() const { return FFlags & kValuesKept ? FValue == kLiteralValue : LiteralProp(); }
  // Whether the element is a leaf holding its own `text` value, `pos` Line:Col and `pos1`
  // Line1:Col1 as the front end gave them (no SetText since).
  bool ILLeafAt(int Line, int Col, int Line1, int Col1) const {
    return (FFlags & kTextDeferred) && !(FFlags & kKindMark) && FValue == kOwnValue && Count() == 0 &&
           FPos.Line == Line && FPos.Col == Col && FPos.Pos1.Line == Line1 && FPos.Pos1.Col == Col1;
  }
  // An expression's element whose items stood between brackets of their own, left out as
  // meaning nothing: `bare="1"` after the positions. Set after SetILAttrs or SetILPositions,
  // which clear it; ILBare reads the attribute of an element given its text instead.
  void SetILBare() { FFlags |= kKindMark; }
  bool ILBare() const { return FFlags & kValuesKept ? (FFlags & kKindMark) != 0 : BareProp(); }
  // Prop("text") and Prop("pos"), without naming them: the builder reads them for nearly every
  // element.
  String TextProp() const;
  // The `text` value as kept, without a copy, when the front end gave it as a value (SetILAttrs
  // with HasValue, no SetText since); nullptr otherwise, and TextProp answers.
  const String* KeptText() const {
    return FFlags & kTextDeferred ? DeferredValue() : nullptr;
  }
  String PosProp() const;
  // Whether the attributes were given as values (SetILAttrs, no SetText since); then Line and
  // Col get `pos` as numbers, Line 0 when there is none.
  bool ILPosition(int& Line, int& Col) const {
    if (!(FFlags & kValuesKept)) return false;
    Line = FPos.Line;
    Col = FPos.Col;
    return true;
  }
  // The same for `pos1`.
  bool ILPosition1(int& Line, int& Col) const {
    if (!(FFlags & kValuesKept)) return false;
    Line = KeptPos1().Line;
    Col = KeptPos1().Col;
    return true;
  }
  TfsXMLItem* Parent() const { return static_cast<TfsXMLItem*>(TXmlItem::Parent()); }
  // The topmost ancestor; the element itself when it has no parent.
  TfsXMLItem* Root();

  // ---- children (the tree's, by the script engine's names)
  int Count() const { return ChildCount(); }
  // Room for that many children without growing the list again.
  void ReserveItems(int N) { ReserveChildren(N); }
  // The same in Arena's memory, which the list never gives back: for an element made there
  // that has no children yet (the front end's nodes, made by the thousand, each given its
  // children at once). A child beyond N moves the list to a heap block of its own; a long list
  // (a program's statements) takes one from the start.
  void ReserveItems(int N, TfsXMLArena& Arena) {
    if (N > 2 && N <= TfsXMLArena::MaxChildSlots && Count() == 0) LendChildSlots(Arena.NewChildSlots(N), N);
    else ReserveItems(N);
  }
  // ListIndexError outside 0 .. Count - 1.
  TfsXMLItem* Items(int Index) const { return static_cast<TfsXMLItem*>(ChildAt(Index)); }
  TfsXMLItem* operator[](int Index) const { return Items(Index); }
  // Frees the children and drops the list; Name, Text and Data stay.
  void Clear() { FreeChildren(); }
  // Frees the children as Clear does (the list's own block stays until the element goes), the
  // last child first and each child's subtree the same way. The front end makes an element
  // after its children, side by side in its arena: its long trees, cold when they go, are
  // then walked down through memory in one stream instead of jumping to each element's first
  // child. An element of an arena that owns nothing else is left to the arena, its
  // destructor not run.
  void ClearFromEnd();
  // Takes every child out of the list, in order, each without a parent now and the caller's
  // to free or to give to a parent again; the list keeps its room.
  std::vector<TfsXMLItem*> TakeItems();
  // A new empty element appended as last child.
  TfsXMLItem* Add() { return static_cast<TfsXMLItem*>(AddChild()); }
  // Appends an existing element, taking it out of its former parent (or moving it to the end).
  // EInvalidOperation for this element or one of its ancestors (the tree would be a ring) and
  // for a document's root (the document owns it: a tree taking it in would free it twice).
  void AddItem(TfsXMLItem* Item) {
    RefuseDocumentRoot(Item);
    AdoptChild(Item);
  }
  // As AddItem, then moves the element to position Index.
  void InsertItem(int Index, TfsXMLItem* Item) {
    RefuseDocumentRoot(Item);
    InsertChild(Index, Item);
  }
  // Index of the first child of that name, ignoring case; -1 when none.
  int Find(const String& AName) const { return IndexOfChildName(AName); }
  // The first child of that name; appended as a new child when missing, so never nullptr.
  TfsXMLItem* FindItem(const String& AName) { return static_cast<TfsXMLItem*>(ChildByName(AName)); }
  // Frees the children, then copies Name, Text, Data and a deep copy of Item's children.
  void CopyFrom(const TfsXMLItem* Item);

  // The unescaped value of one attribute (character references and &quot;), '' when absent.
  // The name must stand at the start of Text or after a blank and be followed by `="`; the
  // first match anywhere wins.
  String Prop(const String& AName) const;

protected:
  TXmlItem* NewItem() const override;
  void ComposeText() const override;

private:
  // Where the `text` value is: none, FText, or FPos.Shared; kLiteralValue is FText too, a
  // literal's (ILLiteral).
  enum : std::uint8_t { kNoValue, kOwnValue, kSharedValue, kLiteralValue };
  struct TILPositions {
    struct TLineCol {
      int Line, Col;
    };
    int Line = 0, Col = 0;
    // `pos1`, or the shared `text` value of an element that has one (and no `pos1`).
    union {
      TLineCol Pos1 = {0, 0};
      const String* Shared;
    };
  };
  void SetILNumbers(std::uint8_t Value, int Line, int Col, int Line1, int Col1) {
    FPos.Line = Line;
    FPos.Col = Col;
    FPos.Pos1 = {Line1, Col1};
    FValue = Value;
    SetTextFlags(kTextDeferred | kValuesKept);
  }
  // The `text` value while kTextDeferred is set; nullptr when there is none.
  const String* DeferredValue() const {
    return FValue == kOwnValue || FValue == kLiteralValue ? &FText : FValue == kSharedValue ? FPos.Shared : nullptr;
  }
  // `pos1` while kValuesKept is set; Line 0 when there is none.
  TILPositions::TLineCol KeptPos1() const { return FValue == kSharedValue ? TILPositions::TLineCol{0, 0} : FPos.Pos1; }
  String ILProp(const String& AName) const;
  bool BareProp() const;  // ILBare of an element given its text
  bool LiteralProp() const;  // ILLiteral of an element given its text

  // Name, attributes and Data of Item, as CopyFrom copies them; the children stay.
  void CopyValuesFrom(const TfsXMLItem& Item);

  friend class TfsXMLArena;
  friend class TfsXMLDocument;
  friend class TfsXMLPackedCopy;
  static void RefuseDocumentRoot(const TfsXMLItem* Item) {
    if (Item && Item->FDocumentRoot) DocumentRootMoved();
  }
  [[noreturn]] static void DocumentRootMoved();

  // Small, behind the tree's own fields: the element takes two whole cache lines. While
  // kTextDeferred is set, FText holds the unescaped `text` value (or FPos the shared one) and
  // these the rest.
  std::uint8_t FValue = kNoValue;
  bool FInArena = false;  // made by TfsXMLArena::NewItem
  bool FDocumentRoot = false;  // a document's Root, owned by the document for its life
  Integer FData = 0;      // the caller's value
  TILPositions FPos;
};

class TfsXMLDocument : public TObject {
  KELM_CLASS(TfsXMLDocument, TObject)
public:
  TfsXMLDocument();
  ~TfsXMLDocument() override;

  // Kept for the document's life: loading replaces its content, never the element.
  TfsXMLItem* Root() const { return FRoot.get(); }

  // Reads from the stream's position: an `<?xml ...?>` header, then the first element into Root.
  void LoadFromStream(TStream* Stream);
  // One line: the header, then the tree.
  void SaveToStream(TStream* Stream);
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);

private:
  std::unique_ptr<TfsXMLItem> FRoot;
};

// A value made safe for a double-quoted attribute: line feed, carriage return, `"`, `&`, `<`
// and `>` become `&#<code>;`. Every `&` is escaped, so a value that already holds an entity
// comes back unchanged from UnescapeAttrText.
String EscapeAttrText(const String& Value);
// Appends "Line:Col", as positions are written.
void AppendLineCol(String& S, int Line, int Col);
// Undoes EscapeAttrText: `&#<decimal>;` and `&#x<hex>;` become the character of that code in
// UTF-8, as the report's tree reads them, and `&quot;` a `"`; other `&` sequences stay. A code
// that is no integer raises EConvertError.
String UnescapeAttrText(const String& Value);
