// TStrings and TStringList.
#include "core/StringList.h"

#include "core/Classes.h"
#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Collation.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>

KELM_PUBLISH(TStrings) {}
KELM_PUBLISH(TStringList) {}

namespace {
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Fibonacci hashing of an address: texts a few dozen bytes apart land apart.
inline std::size_t AddressHash(const char* At) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(At)) *
                                   0x9E3779B97F4A7C15ull) >> 40);
}

// The word of type W at A and the one at B, the same.
template <class W> inline bool SameWord(const char* A, const char* B) {
  W a, b;
  std::memcpy(&a, A, sizeof a);
  std::memcpy(&b, B, sizeof b);
  return a == b;
}

// Two runs of N bytes compared a word at a time, without a call: names are short. The last word
// overlaps those compared already.
[[gnu::always_inline]] inline bool SameBytes(const char* A, const char* B, std::size_t N) {
  if (N >= 8) {
    for (; N > 8; N -= 8, A += 8, B += 8)
      if (!SameWord<std::uint64_t>(A, B)) return false;
    return SameWord<std::uint64_t>(A + N - 8, B + N - 8);
  }
  if (N >= 4) return SameWord<std::uint32_t>(A, B) && SameWord<std::uint32_t>(A + N - 4, B + N - 4);
  for (std::size_t k = 0; k < N; ++k)
    if (A[k] != B[k]) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- TStrings

void TStrings::Error(const char* Msg, int Data) const {
  char buf[256];
  std::snprintf(buf, sizeof buf, Msg, Data);
  throw EStringListError(buf);
}

int TStrings::Add(const String& S) {
  int result = GetCount();
  Insert(result, S);
  return result;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  int result = Add(S);
  PutObject(result, AObject);
  return result;
}

// The count is taken first, so a list can add itself (it doubles) instead of running forever.
void TStrings::AddStrings(TStrings* Strings) {
  WithinUpdate(*this, [&] {
    const int n = Strings->Count();
    for (int i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  });
}

void TStrings::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TStrings*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  if (src == this) return;
  WithinUpdate(*this, [&] {
    Clear();
    FDelimiter = src->FDelimiter;
    FQuoteChar = src->FQuoteChar;
    FNameValueSeparator = src->FNameValueSeparator;
    FStrictDelimiter = src->FStrictDelimiter;
    FEncoding = src->FEncoding;
    AddStrings(src);
  });
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Exchange(int Index1, int Index2) {
  WithinUpdate(*this, [&] {
    String s = Get(Index1);
    TObject* o = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, o);
  });
}

bool TStrings::Equals(const TStrings* Strings) const {
  if (!Strings || Strings->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

int TStrings::IndexOf(const String& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (SameStrings(Get(i), S)) return i;
  return -1;
}

int TStrings::IndexOfName(std::string_view Name) const {
  String room;
  for (int i = 0; i < GetCount(); ++i) {
    const std::string_view s = LineView(i, room);
    std::size_t p = s.find(FNameValueSeparator);
    if (p != String::npos && SameStrings(s.substr(0, p), Name)) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

// Both indexes are checked before the line leaves its place, so a bad target loses nothing.
void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= GetCount()) Error(SListIndexError, CurIndex);
  if (NewIndex < 0 || NewIndex >= GetCount()) Error(SListIndexError, NewIndex);
  WithinUpdate(*this, [&] {
    String s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  });
}

void TStrings::Put(int Index, const String& S) {
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

int TStrings::CompareStrings(const String& S1, const String& S2) const { return AnsiCompareText(S1, S2); }
bool TStrings::SameStrings(std::string_view S1, std::string_view S2) const { return AnsiSameText(S1, S2); }

String TStrings::ExtractName(const String& S) const {
  std::size_t p = S.find(FNameValueSeparator);
  return p == String::npos ? String() : S.substr(0, p);
}

String TStrings::Names(int Index) const { return ExtractName(Get(Index)); }

String TStrings::Values(std::string_view Name) const {
  String room;
  std::string_view value;
  return FindValue(Name, value, room) ? String(value) : String();
}

bool TStrings::FindValue(std::string_view Name, std::string_view& Value, String& Room) const {
  const int i = IndexOfName(Name);
  if (i < 0) return false;
  const std::string_view line = LineView(i, Room);
  const std::size_t p = line.find(FNameValueSeparator);
  // A list that finds names in its own way may answer a line without one: its value is ''.
  Value = p == std::string_view::npos ? std::string_view() : line.substr(p + 1);
  return true;
}

// A sorted list cannot take a line in place, so the line is taken out and added back; a new
// line goes in whole, never as an empty line first.
void TStrings::ReplaceLine(int Index, const String& S) {
  if (!IsSorted()) {
    Put(Index, S);
    return;
  }
  TObject* o = GetObject(Index);
  WithinUpdate(*this, [&] {
    Delete(Index);
    AddObject(S, o);
  });
}

void TStrings::SetValues(std::string_view Name, std::string_view Value) {
  int i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    String line;
    line.reserve(Name.size() + 1 + Value.size());
    line.append(Name).append(1, FNameValueSeparator).append(Value);
    Add(std::move(line));
  } else {
    PutValue(i, Name, Value);
  }
}

void TStrings::PutValue(int Index, std::string_view Name, std::string_view Value) {
  String line;
  line.reserve(Name.size() + 1 + Value.size());
  line.append(Name).append(1, FNameValueSeparator).append(Value);
  ReplaceLine(Index, line);
}

String TStrings::ValueFromIndex(int Index) const {
  if (Index < 0) return String();
  String room;
  const std::string_view s = LineView(Index, room);
  std::size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : String(s.substr(p + 1));
}

void TStrings::SetValueFromIndex(int Index, const String& Value) {
  if (Value.empty()) {
    if (Index >= 0) Delete(Index);
  } else if (Index < 0) {
    Add(FNameValueSeparator + Value);
  } else {
    ReplaceLine(Index, Names(Index) + FNameValueSeparator + Value);
  }
}

String TStrings::GetTextStr() const {
  String r;
  for (int i = 0, n = GetCount(); i < n; ++i) {
    r += Get(i);
    r += "\r\n";
  }
  return r;
}

void TStrings::SetTextStr(const String& Value) {
  WithinUpdate(*this, [&] {
    Clear();
    std::size_t p = 0, n = Value.size();
    while (p < n) {
      std::size_t start = p;
      while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
      Add(Value.substr(start, p - start));
      if (p < n && Value[p] == '\r') ++p;
      if (p < n && Value[p] == '\n') ++p;
    }
  });
}

String TStrings::GetDelimited(char Delim, char Quote, bool Strict) const {
  int n = GetCount();
  if (n == 1 && Get(0).empty()) return String(2, Quote);
  String r;
  for (int i = 0; i < n; ++i) {
    String s = Get(i);
    bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
      return c == Quote || c == Delim || c == '\0' || (!Strict && IsBlank(c));
    });
    if (i > 0) r += Delim;
    r += quote ? AnsiQuotedStr(s, Quote) : s;
  }
  return r;
}

void TStrings::SetDelimited(const String& Value, char Delim, char Quote, bool Strict) {
  const std::size_t n = Value.size();
  auto skipBlanks = [&](std::size_t& p) {
    if (!Strict)
      while (p < n && IsBlank(Value[p])) ++p;
  };
  WithinUpdate(*this, [&] {
    Clear();
    std::size_t p = 0;
    skipBlanks(p);
    while (p < n) {
      String s;
      if (Value[p] == Quote) {
        // A doubled quote stands for one; an unterminated item runs to the end.
        ++p;
        while (p < n) {
          if (Value[p] == Quote) {
            if (p + 1 < n && Value[p + 1] == Quote) {
              s += Quote;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s += Value[p++];
        }
      } else {
        std::size_t start = p;
        while (p < n && Value[p] != Delim && (Strict || !IsBlank(Value[p]))) ++p;
        s = Value.substr(start, p - start);
      }
      Add(s);
      skipBlanks(p);
      if (p < n && Value[p] == Delim) {
        if (p + 1 == n) Add(String());
        ++p;
        skipBlanks(p);
      }
    }
  });
}

String TStrings::CommaText() const { return GetDelimited(',', '"', false); }
void TStrings::SetCommaText(const String& Value) { SetDelimited(Value, ',', '"', false); }
String TStrings::DelimitedText() const { return GetDelimited(FDelimiter, FQuoteChar, FStrictDelimiter); }
void TStrings::SetDelimitedText(const String& Value) { SetDelimited(Value, FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
  Int64 size = Stream->Size() - Stream->Position();
  String s;
  if (size > 0) {
    s.resize(static_cast<std::size_t>(size));
    s.resize(static_cast<std::size_t>(Stream->Read(s.data(), size)));
  }
  SetTextStr(TextFileToUtf8(s, &FEncoding));
}

void TStrings::SaveToFile(const String& FileName) {
  TMemoryStream text;
  SaveToStream(&text);
  text.SaveToFile(FileName);
}

void TStrings::SaveToStream(TStream* Stream) {
  const String s = Utf8ToTextFile(GetTextStr(), FEncoding);
  Stream->WriteBuffer(s.data(), static_cast<Int64>(s.size()));
}

// ---------------------------------------------------------------- TStringList

TStringList::~TStringList() {
  FOnChange = nullptr;
  FOnChanging = nullptr;
  if (FOwnsObjects)
    for (auto& item : FList) delete item.FObject;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) Changing();
  else Changed();
}

int TStringList::Add(const String& S) { return AddObject(S, nullptr); }

int TStringList::Add(String&& S) {
  int result;
  if (PlaceFor(S, result)) InsertItem(result, std::move(S), nullptr);
  return result;
}

int TStringList::AddObject(const String& S, TObject* AObject) {
  int result;
  if (PlaceFor(S, result)) InsertItem(result, S, AObject);
  return result;
}

bool TStringList::PlaceFor(const String& S, int& Index) const {
  Index = GetCount();
  if (FSorted && Find(S, Index)) {
    if (FDuplicates == dupIgnore) return false;
    if (FDuplicates == dupError) Error(SDuplicateString, 0);
  }
  return true;
}

// The indexes beside the lines (names, keys) are dropped or changed after the notification
// that comes first, since its handler may search the list as it stands and so build them anew.
void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  DropNameIndex();
  std::vector<TStringItem> old;
  old.swap(FList);
  FKeys.clear();
  if (FOwnsObjects)
    for (auto& item : old) delete item.FObject;
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  DropNameIndex();
  TObject* obj = FList[Index].FObject;
  FList.erase(FList.begin() + Index);
  if (FKeyed) FKeys.erase(FKeys.begin() + Index);
  if (FOwnsObjects) delete obj;
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  DropNameIndex();
  std::swap(FList[Index1], FList[Index2]);
  if (FKeyed) std::swap(FKeys[static_cast<std::size_t>(Index1)], FKeys[static_cast<std::size_t>(Index2)]);
  Changed();
}

namespace {

// The binary search of Find over Count lines ordered as Compare(i) (the line at i against the
// text sought) says: the first of equal lines unless duplicates are accepted; Index is where
// the text stands or would go.
template <typename TCompare>
bool SearchOrdered(int Count, bool FirstOfEqual, int& Index, TCompare Compare) {
  bool result = false;
  int l = 0, h = Count - 1;
  while (l <= h) {
    const int i = (l + h) / 2;
    const int c = Compare(i);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        if (FirstOfEqual) l = i;
      }
    }
  }
  Index = l;
  return result;
}

}  // namespace

bool TStringList::Find(const String& S, int& Index) const {
  const bool firstOfEqual = FDuplicates != dupAccept;
  if (!FSorted)
    return SearchOrdered(GetCount(), firstOfEqual, Index, [&](int i) { return CompareStrings(FList[i].FString, S); });
  if (!FKeyed) BuildKeys(!FCaseSensitive);
  const String key = KeyFor(S);
  return SearchOrdered(GetCount(), firstOfEqual, Index,
                       [&](int i) { return FKeys[static_cast<std::size_t>(i)].compare(key); });
}

void TStringList::BuildKeys(bool Quick) const {
  // Unkeyed until every line has its key: a key that cannot be made (the collator, memory)
  // leaves a list that keys itself again at the next search.
  FKeyed = false;
  FKeys.clear();
  FKeys.reserve(FList.size());
  FQuickKeys = Quick;
  for (const TStringItem& item : FList) {
    String key;
    if (FQuickKeys && !AppendQuickCollationKey(key, item.FString)) return BuildKeys(false);
    if (!FQuickKeys) AppendCollationKey(key, item.FString, FCaseSensitive ? TCollationCase::Sensitive : TCollationCase::Insensitive);
    FKeys.push_back(std::move(key));
  }
  FKeyed = true;
}

String TStringList::KeyFor(std::string_view S) const {
  String key;
  if (FQuickKeys) {
    if (AppendQuickCollationKey(key, S)) return key;
    BuildKeys(false);
  }
  AppendCollationKey(key, S, FCaseSensitive ? TCollationCase::Sensitive : TCollationCase::Insensitive);
  return key;
}

int TStringList::IndexOf(const String& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int i;
  return Find(S, i) ? i : -1;
}

// Refused up front: moving within a sorted list would drop the line and then fail to insert it.
void TStringList::Move(int CurIndex, int NewIndex) {
  if (FSorted && CurIndex != NewIndex) Error(SSortedListError, 0);
  TStrings::Move(CurIndex, NewIndex);
}

void TStringList::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
  if (FSorted) Error(SSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, String S, TObject* AObject) {
  Changing();
  DropNameIndex();
  // The line's key (the lines may turn to full keys for it).
  String key = FKeyed ? KeyFor(S) : String();
  FList.insert(FList.begin() + Index, TStringItem{std::move(S), AObject});
  if (FKeyed) {
    TScopeExit drop([this] { DropKeys(); });
    FKeys.insert(FKeys.begin() + Index, std::move(key));
    drop.Dismiss();
  }
  Changed();
}

String TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[Index].FString;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[Index].FObject;
}

void TStringList::Put(int Index, const String& S) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  // A line that keeps its name (a value written through Values) keeps the index of names.
  Changing();
  std::string_view was;
  const std::size_t p = S.find(NameValueSeparator());
  if (!NameOfLine(Index, was) || p == String::npos || was != std::string_view(S).substr(0, p)) DropNameIndex();
  // Only an unsorted list gets here, whose lines have no keys; none is kept stale all the same.
  DropKeys();
  FList[Index].FString = S;
  Changed();
}

std::string_view TStringList::LineView(int Index, String&) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FString;
}

void TStringList::PutValue(int Index, std::string_view Name, std::string_view Value) {
  if (static_cast<std::size_t>(Index) >= FList.size()) CheckIndex(Index);
  String& line = FList[static_cast<std::size_t>(Index)].FString;
  // A handler told of the change first may change the list under it: the whole line then goes
  // in as a line does; so it does when the name changes case.
  if (FSorted || (FOnChanging && UpdateCount() == 0) || line.size() <= Name.size() ||
      !SameBytes(line.data(), Name.data(), Name.size()))
    return TStrings::PutValue(Index, Name, Value);
  // The line's name is Name but for case, and has the same bytes: its separator follows.
  const std::size_t at = Name.size() + 1;
  if (line.size() - at == Value.size()) {
    // Value may lie in this very line.
    if (Value.size() != 0) std::memmove(line.data() + at, Value.data(), Value.size());
  } else {
    line.replace(at, String::npos, Value.data(), Value.size());
  }
  // An unsorted list's lines have no keys; none is kept stale all the same.
  if (FKeyed || !FKeys.empty()) DropKeys();
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[Index].FObject = AObject;
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
  FList.reserve(static_cast<std::size_t>(NewCapacity));
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

bool TStringList::SameStrings(std::string_view S1, std::string_view S2) const {
  return FCaseSensitive ? S1 == S2 : AnsiSameText(S1, S2);
}

// ---- the index of names

namespace {

// Lists shorter than this are searched line by line: hashing the name costs what comparing
// that many lines does.
constexpr int kIndexedNames = 8;

}  // namespace

std::size_t TStringList::NameHash(std::string_view Name) const {
  return FCaseSensitive ? std::hash<std::string_view>()(Name) : AnsiTextHash(Name);
}

std::string_view TStringList::SlotName(const TNameSlot& Slot) const {
  return std::string_view(FList[static_cast<std::size_t>(Slot.Line - 1)].FString).substr(0, static_cast<std::size_t>(Slot.NameLength));
}

bool TStringList::NameOfLine(int Index, std::string_view& Name) const {
  const String& line = FList[static_cast<std::size_t>(Index)].FString;
  const std::size_t p = line.find(NameValueSeparator());
  if (p == String::npos) return false;
  Name = std::string_view(line).substr(0, p);
  return true;
}

int TStringList::IndexOfName(std::string_view Name) const {
  std::size_t length;
  return FindName(Name, length);
}

bool TStringList::FindValue(std::string_view Name, std::string_view& Value, String&) const {
  std::size_t length;
  const int i = FindName(Name, length);
  if (i < 0) return false;
  Value = std::string_view(FList[static_cast<std::size_t>(i)].FString).substr(length + 1);
  return true;
}

int TStringList::FindName(std::string_view Name, std::size_t& NameLength) const {
  // A lookup made with the lines as the last one found them (none changed between).
  if (!FNameSlots.empty() && FNameIndexSeparator == NameValueSeparator()) {
    // The bytes asked for where they were last time (the usual case): found without a walk.
    if (!FNamePlaces.empty() && !Name.empty()) {
      const TNamePlace& first = FNamePlaces[AddressHash(Name.data()) & (FNamePlaces.size() - 1)];
      if (first.At == Name.data() && static_cast<std::size_t>(first.NameLength) == Name.size() &&
          SameBytes(FList[static_cast<std::size_t>(first.Line)].FString.data(), Name.data(), Name.size())) {
        // The line found for these bytes has kept its name (the index would have gone with it),
        // and the bytes are still that name: the same text the index answered this line for.
        NameLength = Name.size();
        return first.Line;
      }
    }
    return IndexedName(Name, NameLength);
  }
  return UnindexedName(Name, NameLength);
}

int TStringList::UnindexedName(std::string_view Name, std::size_t& NameLength) const {
  if (++FNameLookups >= 2 && GetCount() >= kIndexedNames) {
    BuildNameIndex();
    return IndexedName(Name, NameLength);
  }
  std::string_view name;
  for (int i = 0; i < GetCount(); ++i)
    if (NameOfLine(i, name) && SameStrings(name, Name)) {
      NameLength = name.size();
      return i;
    }
  return -1;
}

void TStringList::BuildNameIndex() const {
  std::size_t capacity = 16;
  while (capacity < FList.size() * 2) capacity *= 2;
  FNameSlots.assign(capacity, TNameSlot());
  DropNamePlaces();
  FNameIndexSeparator = NameValueSeparator();
  std::string_view name;
  for (int i = 0; i < GetCount(); ++i) {
    if (!NameOfLine(i, name)) continue;
    std::size_t at = NameHash(name) & (capacity - 1);
    // The first line of a name stays: a later one of the same name is not entered.
    bool seen = false;
    for (; FNameSlots[at].Line != 0 && !seen; at = (at + 1) & (capacity - 1))
      seen = SameStrings(SlotName(FNameSlots[at]), name);
    if (!seen) FNameSlots[at] = TNameSlot{i + 1, static_cast<int>(name.size())};
  }
}

TStringList::TNamePlace& TStringList::NamePlace(const char* At) const {
  if (FNamePlacesUsed * 2 >= FNamePlaces.size()) {
    std::size_t size = 64;
    while (size < FList.size() * 4) size *= 2;
    FNamePlaces.assign(size, TNamePlace());
    FNamePlacesUsed = 0;
  }
  const std::size_t mask = FNamePlaces.size() - 1;
  std::size_t at = AddressHash(At) & mask;
  while (FNamePlaces[at].At && FNamePlaces[at].At != At) at = (at + 1) & mask;
  return FNamePlaces[at];
}

int TStringList::IndexedName(std::string_view Name, std::size_t& NameLength) const {
  TNamePlace* place = Name.empty() ? nullptr : &NamePlace(Name.data());
  if (place && place->At && static_cast<std::size_t>(place->NameLength) == Name.size() &&
      SameBytes(FList[static_cast<std::size_t>(place->Line)].FString.data(), Name.data(), Name.size())) {
    NameLength = Name.size();
    return place->Line;
  }
  const std::size_t mask = FNameSlots.size() - 1;
  for (std::size_t at = NameHash(Name) & mask; FNameSlots[at].Line != 0; at = (at + 1) & mask)
    if (SameStrings(SlotName(FNameSlots[at]), Name)) {
      const TNameSlot& slot = FNameSlots[at];
      // Entered only for the name's own bytes: the entry then holds while the line's name does.
      if (place && static_cast<std::size_t>(slot.NameLength) == Name.size() && SlotName(slot) == Name) {
        if (!place->At) ++FNamePlacesUsed;
        *place = TNamePlace{Name.data(), slot.Line - 1, slot.NameLength};
      }
      NameLength = static_cast<std::size_t>(slot.NameLength);
      return slot.Line - 1;
    }
  return -1;
}

namespace {

// The order CompareStrings gives, from one collation key per line: a sort compares bytes
// instead of collating two lines in each of its comparisons.
TStringListSortCompare KeyedComparison(const TStringList& List, std::vector<String>& Keys) {
  const TCollationCase c = List.CaseSensitive() ? TCollationCase::Sensitive : TCollationCase::Insensitive;
  Keys.clear();
  Keys.reserve(static_cast<std::size_t>(List.Count()));
  for (int i = 0; i < List.Count(); ++i) Keys.push_back(CollationKey(List.Strings(i), c));
  return [&Keys](TStringList*, int a, int b) { return Keys[a].compare(Keys[b]); };
}

}  // namespace

void TStringList::Sort() {
  if (FSorted || GetCount() <= 1) return;
  std::vector<String> keys;
  CustomSort(KeyedComparison(*this, keys));
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (FSorted || GetCount() <= 1) return;
  Changing();
  SortItems(Compare);
  Changed();
}

// Orders a permutation of the indexes, so the comparer sees the list unchanged, then applies it.
void TStringList::SortItems(const TStringListSortCompare& Compare) {
  std::vector<int> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  for (int i : order) sorted.push_back(std::move(FList[i]));
  FList.swap(sorted);
  DropNameIndex();
  DropKeys();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  DropKeys();
  if (Value) Sort();
  FSorted = Value;
}

// A sorted list is put back in order under the new comparison, or Find would go astray.
void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  DropNameIndex();
  DropKeys();
  FCaseSensitive = Value;
  if (FSorted && GetCount() > 1) {
    Changing();
    std::vector<String> keys;
    SortItems(KeyedComparison(*this, keys));
    Changed();
  }
}
