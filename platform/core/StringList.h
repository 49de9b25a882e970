#pragma once
// TStrings, the string list protocol every list of text follows (its text, names and values,
// streaming), and TStringList, strings held in memory.
#include "core/Events.h"
#include "core/Exceptions.h"
#include "core/Persistent.h"
#include "core/StringLines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class TStream;
enum TTextFileEncoding : int;
enum class TCollationCase : unsigned char;

// ============================================================== TStrings

// A list of strings with an object for each. Lookups ignore case unless the list says otherwise.
class TStrings : public TPersistent {
  KELM_CLASS(TStrings, TPersistent)
public:
  TStrings() = default;
  ~TStrings() override = default;

  virtual int Add(const String& S);
  // Takes the text over instead of copying it where the list keeps its own strings.
  virtual int Add(String&& S) { return Add(static_cast<const String&>(S)); }
  virtual int AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  int AddPair(const String& Name, const String& Value) { return Add(Name + FNameValueSeparator + Value); }
  virtual void AddStrings(TStrings* Strings);
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;  // the lines, as the list property "Strings"
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2);
  // Same count and the same strings, compared exactly.
  bool Equals(const TStrings* Strings) const;
  virtual int IndexOf(const String& S) const;
  virtual int IndexOfName(std::string_view Name) const;
  virtual int IndexOfObject(TObject* AObject) const;
  virtual void Insert(int Index, const String& S) = 0;
  virtual void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Move(int CurIndex, int NewIndex);

  // The whole list as a text file (core/StrUtils.h, TextFileToUtf8): reading takes UTF-8 with
  // or without its byte order mark, UTF-16 with its mark, or else the 8-bit code page, and
  // remembers which in Encoding; writing writes Encoding, so a file read and written back
  // keeps its encoding and its bytes. A list never read writes the 8-bit code page, as the
  // system's 8-bit strings were written.
  // So with line ends: reading remembers how the file ended its lines (CR LF, LF or CR, the
  // most of its lines' way) and whether its last line had an end, and writing ends lines so;
  // a file whose lines end in several ways is written back with each line's own end while the
  // lines are those read. A list never read ends every line with CR LF, as Text does.
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromStream(TStream* Stream);
  // Written beside the file and put in its place, as every file is (TBufferedFileStream).
  virtual void SaveToFile(const String& FileName);
  virtual void SaveToStream(TStream* Stream);
  TTextFileEncoding Encoding() const { return static_cast<TTextFileEncoding>(FEncoding); }
  void SetEncoding(TTextFileEncoding Value) { FEncoding = static_cast<Byte>(Value); }

  int Count() const { return GetCount(); }
  String Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const String& S) { Put(Index, S); }
  String operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  virtual int Capacity() const { return GetCount(); }
  virtual void SetCapacity(int NewCapacity) {}

  // Name=value lines: the name is the text before the first separator, '' when there is none.
  String Names(int Index) const;
  String Values(std::string_view Name) const;
  // The value of the first line named Name, and true; false when no line is. Value lies in the
  // list's line (read it before the list changes) or in Room.
  virtual bool FindValue(std::string_view Name, std::string_view& Value, String& Room) const;
  void SetValues(std::string_view Name, std::string_view Value);  // '' deletes the line
  String ValueFromIndex(int Index) const;                    // '' for a line without separator
  void SetValueFromIndex(int Index, const String& Value);
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

  // The list's lines become Lines (without objects), or, when the list refuses them (a sorted
  // one that refuses duplicates), stay as they were; as SetText does with the lines of a text.
  void AssignLines(std::vector<String>&& Lines) { ReplaceLines(std::move(Lines)); }
  // The same with lines made aside in the form a list holds them (TStringLines, without objects
  // or heads): a list that holds its lines so takes them over whole, without a line moved.
  void AssignLines(TStringLines&& Lines) { ReplaceLines(std::move(Lines)); }

  // Every line ends with CR LF, the last too; reading splits at CR, LF and CR LF.
  String Text() const { return GetTextStr(); }
  void SetText(const String& Value) { SetTextStr(Value); }
  // Comma separated; items with blanks, commas, quotes or control characters in double quotes.
  String CommaText() const;
  void SetCommaText(const String& Value);
  String DelimitedText() const;
  void SetDelimitedText(const String& Value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }
  // Only the delimiter separates items; blanks stay part of them.
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }

protected:
  virtual String Get(int Index) const = 0;
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const { return nullptr; }
  virtual void Put(int Index, const String& S);
  virtual void PutObject(int Index, TObject* AObject) {}
  virtual String GetTextStr() const;
  virtual void SetTextStr(const String& Value);
  virtual void SetUpdateState(bool Updating) {}
  virtual int CompareStrings(const String& S1, const String& S2) const;
  // Whether CompareStrings finds the two equal, answered without ordering them (equality
  // needs no collation: texts compare equal only when equal but for case, or wholly where
  // case counts). A list that compares in its own way answers both in that way.
  virtual bool SameStrings(std::string_view S1, std::string_view S2) const;
  // Raises EStringListError with Msg, formatted with Data when it holds %d.
  [[noreturn]] void Error(const char* Msg, int Data) const;
  String ExtractName(const String& S) const;
  // True when the list keeps its own order and refuses lines put at an index.
  virtual bool IsSorted() const { return false; }
  // Raises the error adding Lines would raise, before any is added: after Clear when
  // Replacing, else to the lines there are (a list that refuses duplicates checks them).
  virtual void CheckAddable(const std::vector<String>& Lines, bool Replacing) const {}
  virtual void CheckAddable(const TStrings& Source, bool Replacing) const {}
  // The list's lines become Lines, or, when the list refuses them, stay as they were.
  virtual void ReplaceLines(std::vector<String>&& Lines);
  virtual void ReplaceLines(TStringLines&& Lines);
  // Line Index becomes S (a sorted list moves it to where S goes), keeping its object.
  virtual void ReplaceLine(int Index, const String& S);
  // Line Index as it is: a list that holds its lines answers its own (read it before the list
  // changes), another makes it in Room.
  virtual std::string_view LineView(int Index, String& Room) const {
    Room = Get(Index);
    return Room;
  }
  // Line Index, whose name is Name but for case, becomes Name, the separator and Value
  // (SetValues' write of a line it found).
  virtual void PutValue(int Index, std::string_view Name, std::string_view Value);

private:
  String GetDelimited(char Delim, char Quote, bool Strict) const;
  void SetDelimited(const String& Value, char Delim, char Quote, bool Strict);

  // The lines as a text file ends them (see LoadFromFile).
  String FileText() const;
  void RememberLineEnds(const std::vector<Byte>& Ends);

  // Each line's end, for a file whose lines end in several ways, while the lines are those read
  // (their fingerprint Print); nullptr for any other list (nearly all: a list holds no room
  // for it, as a report holds thousands of lists).
  struct TReadEnds {
    std::vector<Byte> Ends;
    std::uint64_t Print = 0;
  };
  std::unique_ptr<TReadEnds> FReadEnds;
  // The small fields side by side and last, so that a list's own small fields fill the room
  // after them: a report's every object holds three lists, made and freed by the thousand.
  int FUpdateCount = 0;
  Byte FEncoding = 0;  // TTextFileEncoding, tfCodePage
  // How the file read ended its lines: Byte codes of TLineEnd (StringList.cpp).
  Byte FLineEnd = 1;  // CR LF
  bool FLastLineEnded = true;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
};

// ============================================================== TStringList


KELM_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)

class TStringList;
// Compares the items at two indexes of the list; the list is not changed while sorting.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

// Strings held in memory. A sorted list orders by the collation (core/Collation.h), ignoring
// case unless CaseSensitive; it refuses Insert, Put, Exchange and Move, and Add places each
// string by a binary search. A sorted list keeps each line's collation head beside it once it
// is searched (Find, IndexOf, Add), so a search costs one head of the text sought and a
// comparison of numbers per step, collating texts only where heads tie; the lines lie in
// chunks (core/StringLines.h), so that a line added in the middle moves little.
//
// Every change decides first whether it is allowed, then changes: a refused change (a
// duplicate a sorted list refuses, a position a sorted list does not give, a bad index)
// leaves the lines, their objects and their order as they were. A list that owns its objects
// frees an object when no line holds it any more, never before.
class TStringList : public TStrings {
  KELM_CLASS(TStringList, TStrings)
public:
  // Made where it is declared: most lists are members of objects made by the thousand.
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects);
  // No owner or collection argument turns into the Boolean above.
  template <class T> TStringList(T*) = delete;
  ~TStringList() override;

  int Add(const String& S) override;
  int Add(String&& S) override;
  int AddObject(const String& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // Binary search of a sorted list: true when found; Index = the match, or where S would go.
  virtual bool Find(const String& S, int& Index) const;
  int IndexOf(const String& S) const override;
  int IndexOfName(std::string_view Name) const override;
  bool FindValue(std::string_view Name, std::string_view& Value, String& Room) const override;
  void Insert(int Index, const String& S) override;
  void InsertObject(int Index, const String& S, TObject* AObject) override;
  void Move(int CurIndex, int NewIndex) override;
  virtual void Sort();
  // Sorts an unsorted list (a sorted one keeps its order); equal items keep their order.
  virtual void CustomSort(const TStringListSortCompare& Compare);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // The list frees the objects of the lines it drops.
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value);
  int Capacity() const override;
  void SetCapacity(int NewCapacity) override;

  const TNotifyEvent& OnChange() const { return ChangeEvents() ? ChangeEvents()->OnChange : NoEvent(); }
  void SetOnChange(const TNotifyEvent& Value) { Events().OnChange = Value; }
  const TNotifyEvent& OnChanging() const { return ChangeEvents() ? ChangeEvents()->OnChanging : NoEvent(); }
  void SetOnChanging(const TNotifyEvent& Value) { Events().OnChanging = Value; }

protected:
  virtual void Changed();
  virtual void Changing();
  String Get(int Index) const override;
  // The lines read where they lie, without a copy of each: a script's whole source is read
  // this way at every compile.
  String GetTextStr() const override;
  int GetCount() const override;
  TObject* GetObject(int Index) const override;
  void Put(int Index, const String& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const String& S1, const String& S2) const override;
  bool SameStrings(std::string_view S1, std::string_view S2) const override;
  bool IsSorted() const override { return FSorted; }
  void CheckAddable(const std::vector<String>& Lines, bool Replacing) const override;
  void CheckAddable(const TStrings& Source, bool Replacing) const override;
  // An unsorted list takes the lines whole, in one change, without a line added at a time.
  void ReplaceLines(std::vector<String>&& Lines) override;
  void ReplaceLines(TStringLines&& Lines) override;
  void ReplaceLine(int Index, const String& S) override;
  std::string_view LineView(int Index, String& Room) const override;
  // In place in an unsorted list where the line has that name already: the name, and so the
  // index of names, stays.
  void PutValue(int Index, std::string_view Name, std::string_view Value) override;
  virtual void InsertItem(int Index, String S, TObject* AObject);

private:
  void CheckIndex(int Index) const;
  // An unsorted list's lines become Lines (made aside, without objects or heads), in one
  // change; Lines holds the old ones after.
  void TakeLines(TStringLines& Lines);
  // Where S goes in a sorted list (the first line that does not go before it) and whether a
  // line there equals it; Head: S's head.
  bool Place(std::string_view S, int& Index, std::uint64_t& Head) const;
  // Whether line Index equals the text of head Head.
  bool LineEquals(int Index, std::string_view S, std::uint64_t Head) const;
  // Adds S with its object where it goes; the index, or -1 when a sorted list ignores it.
  int AddLine(String&& S, TObject* AObject);
  void InsertLine(int Index, String&& S, TObject* AObject, std::uint64_t Head);
  // A sorted list's line Index becomes S, and moves to where S goes, keeping its object.
  void ReplaceSorted(int Index, const String& S);
  // The lines in the order of the list's comparison; the heads are kept when KeepHeads (the
  // list is to stay sorted).
  void OrderByCollation(bool KeepHeads);
  void SortItems(const TStringListSortCompare& Compare);
  // ---- the collation heads of a sorted list's lines (TStringLines): made at the first search,
  // kept through Add, Delete and Clear, dropped by anything that reorders the lines or changes
  // their comparison. Quick heads while every line and every text sought has one, the
  // collation's own once one has not. Made by a search: a sorted list several threads search
  // at once is not safe, as its lines are not for a writer and a reader.
  void BuildKeys(bool Quick) const;
  // The head of S of the kind the lines have; the lines turn to the collation's own heads first
  // when S has no quick one.
  std::uint64_t KeyFor(std::string_view S) const;
  void DropKeys() const;
  TCollationCase Case() const;
  // ---- an owning list's objects: how many lines hold each, so that an object is freed when
  // the last line that holds it goes, and once.
  struct THolders;
  void Hold(TObject* AObject);
  // One line less holds AObject; true when none does any more (the list frees it then).
  bool Release(TObject* AObject);
  // An object no line holds any more: freed now, or at the end of the update under way (see
  // THolders).
  void Drop(TObject* AObject);
  void FreeAllObjects();
  void FreeDropped();
  // ---- the index of names: which line a name=value name is on, by the name's hash, built
  // when names are looked up again with no line changed between (a list read by Values), kept
  // while a line changes only its value, dropped by every other change. Open addressing: each
  // entry a line's index plus one (0 empty) and the length of its name, which stays while the
  // index does; the first line of a name is the one entered.
  // Built by a read: a list whose names several threads look up at once is not safe, as its
  // lines are not for a writer and a reader.
  // The line of the first line named Name (-1 for none), and the length of its name.
  int FindName(std::string_view Name, std::size_t& NameLength) const;
  [[gnu::noinline]] int IndexedName(std::string_view Name, std::size_t& NameLength) const;
  [[gnu::noinline]] int UnindexedName(std::string_view Name, std::size_t& NameLength) const;
  void BuildNameIndex() const;
  void DropNameIndex() {
    FNameLookups = 0;
    TNameIndex* names = NameIndex();
    if (!names || names->Slots.empty()) return;  // nor has it found a name since it was last emptied
    names->Slots.clear();
    DropNamePlaces();
  }
  void DropNamePlaces() const {
    FSide->Names->Places.clear();
    FSide->Names->PlacesUsed = 0;
  }
  // The name part of line Index: the text before its first separator; false when it has none.
  bool NameOfLine(int Index, std::string_view& Name) const;
  std::size_t NameHash(std::string_view Name) const;

  // The small fields first: they fill the room TStrings leaves after its own.
  mutable bool FKeyed = false;
  mutable bool FQuickKeys = false;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  mutable int FNameLookups = 0;
  TDuplicates FDuplicates = dupIgnore;
  // The lines, held in the list itself: a list made and never filled (most of a report's
  // objects' scripts) allocates nothing.
  TStringLines FLines;
  struct TNameSlot {
    int Line = 0;
    int NameLength = 0;
  };
  std::string_view SlotName(const TNameSlot& Slot) const;
  // Names the index found, by where their bytes lay: a caller that looks names up in texts it
  // keeps (a script's variables, an array of names) asks with the same bytes at the same place
  // again and again, and such a name is found without hashing it. An entry answers only when
  // the bytes asked for are still the line's name itself, so a place reused by another text
  // misses. Open addressing by the address, emptied whenever the index is and when half full.
  struct TNamePlace {
    const char* At = nullptr;
    // The line's text, which stays where it is while the entry does (the entry goes with the
    // index at every change of the lines or their room; a value written in place changes the
    // text, not where it lies): checked without finding the line again.
    const String* Text = nullptr;
    int Line = 0;
    int NameLength = 0;  // the line's name's, which stays while the entry does
  };
  // The index and its places, made by the first index built.
  struct TNameIndex {
    std::vector<TNameSlot> Slots;
    std::vector<TNamePlace> Places;
    std::size_t PlacesUsed = 0;
    char Separator = 0;  // the separator the index was built for
  };
  // The entry for the bytes at At: its own, or the empty one where it would go.
  TNamePlace& NamePlace(const char* At) const;
  // The change events, made when one is set.
  struct TChangeEvents {
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
  };
  // What few lists use, in one block made by the first use: an owning list's holders, the index
  // of names, the change events. A list that uses none (nearly all: a report's every object
  // holds three lists, made and freed by the thousand) holds one empty pointer for them, made
  // and freed without a call.
  struct TSide {
    TSide();
    ~TSide();
    std::unique_ptr<THolders> Holders;  // while the list owns its objects
    std::unique_ptr<TNameIndex> Names;
    std::unique_ptr<TChangeEvents> Events;
  };
  mutable std::unique_ptr<TSide> FSide;
  TSide& Side() const {
    if (!FSide) FSide = std::make_unique<TSide>();
    return *FSide;
  }
  TNameIndex* NameIndex() const { return FSide ? FSide->Names.get() : nullptr; }
  TChangeEvents* ChangeEvents() const { return FSide ? FSide->Events.get() : nullptr; }
  TChangeEvents& Events() {
    TSide& side = Side();
    if (!side.Events) side.Events = std::make_unique<TChangeEvents>();
    return *side.Events;
  }
  static const TNotifyEvent& NoEvent();
};
