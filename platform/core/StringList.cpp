// TStrings and TStringList.
#include "core/StringList.h"
#include "core/StringLines.h"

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
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

// How a line of a text file ends.
enum TLineEnd : Byte { leNone, leCrLf, leLf, leCr };

std::string_view LineEndText(Byte End) {
  static constexpr std::string_view texts[] = {"", "\r\n", "\n", "\r"};
  assert(End < 4);
  return texts[End];
}

// Where the line from Start ends: at its first CR or LF, else at the end of Text. Searched for
// with memchr, which takes many bytes a step: a long line, or a script set as one text, is
// split at a fraction of the cost of looking at each byte.
std::size_t NextLineBreak(std::string_view Text, std::size_t Start) {
  const char* begin = Text.data() + Start;
  std::size_t rest = Text.size() - Start;
  if (const void* lf = std::memchr(begin, '\n', rest)) rest = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
  if (const void* cr = std::memchr(begin, '\r', rest)) rest = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
  return Start + rest;
}

// The lines of Text, split at CR, LF and CR LF; Ends, when asked for, gets each line's end.
std::vector<String> SplitLines(std::string_view Text, std::vector<Byte>* Ends) {
  std::vector<String> lines;
  std::size_t p = 0;
  const std::size_t n = Text.size();
  while (p < n) {
    const std::size_t start = p;
    p = NextLineBreak(Text, p);
    lines.emplace_back(Text.substr(start, p - start));
    Byte end = leNone;
    if (p < n && Text[p] == '\r') {
      end = leCr;
      ++p;
    }
    if (p < n && Text[p] == '\n') {
      end = end == leCr ? leCrLf : leLf;
      ++p;
    }
    if (Ends) Ends->push_back(end);
  }
  return lines;
}

// A fingerprint of a list's lines (FNV-1a, each line closed by a line feed, which no line holds).
std::uint64_t LinesPrint(const TStrings& Lines) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 0x100000001B3ull; };
  for (int i = 0; i < Lines.Count(); ++i) {
    for (unsigned char c : Lines.Strings(i)) mix(c);
    mix('\n');
  }
  return h;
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

// A list that adds itself adds what it held before (it doubles): a sorted list moves its lines
// as each is added, so its lines and objects are taken first and walked as taken.
void TStrings::AddStrings(TStrings* Strings) {
  CheckAddable(*Strings, false);
  WithinUpdate(*this, [&] {
    const int n = Strings->Count();
    if (Strings != this) {
      for (int i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
      return;
    }
    std::vector<std::pair<String, TObject*>> held;
    held.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) held.emplace_back(Get(i), GetObject(i));
    for (const auto& [line, object] : held) AddObject(line, object);
  });
}

void TStrings::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TStrings*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  if (src == this) return;
  CheckAddable(*src, true);
  WithinUpdate(*this, [&] {
    Clear();
    FDelimiter = src->FDelimiter;
    FQuoteChar = src->FQuoteChar;
    FNameValueSeparator = src->FNameValueSeparator;
    FStrictDelimiter = src->FStrictDelimiter;
    FEncoding = src->FEncoding;
    FLineEnd = src->FLineEnd;
    FLastLineEnded = src->FLastLineEnded;
    FReadEnds = src->FReadEnds ? std::make_unique<TReadEnds>(*src->FReadEnds) : nullptr;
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

void TStrings::SetTextStr(const String& Value) { ReplaceLines(SplitLines(Value, nullptr)); }

void TStrings::ReplaceLines(std::vector<String>&& Lines) {
  CheckAddable(Lines, true);
  WithinUpdate(*this, [&] {
    Clear();
    for (String& line : Lines) Add(std::move(line));
  });
}

void TStrings::ReplaceLines(TStringLines&& Lines) {
  std::vector<String> texts;
  texts.reserve(static_cast<std::size_t>(Lines.Count()));
  for (int i = 0; i < Lines.Count(); ++i) texts.push_back(std::move(Lines[i].Text));
  ReplaceLines(std::move(texts));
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
  // The items are read whole before the list changes, so a list that refuses one is left as it was.
  std::vector<String> items;
  {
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
      items.push_back(std::move(s));
      skipBlanks(p);
      if (p < n && Value[p] == Delim) {
        if (p + 1 == n) items.emplace_back();
        ++p;
        skipBlanks(p);
      }
    }
  }
  ReplaceLines(std::move(items));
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
  // The encoding and the line ends are the list's once its lines are.
  TTextFileEncoding encoding{};
  std::vector<Byte> ends;
  ReplaceLines(SplitLines(TextFileToUtf8(s, &encoding), &ends));
  SetEncoding(encoding);
  RememberLineEnds(ends);
}

void TStrings::SaveToFile(const String& FileName) {
  TMemoryStream text;
  SaveToStream(&text);
  text.SaveToFile(FileName);
}

void TStrings::SaveToStream(TStream* Stream) {
  const String s = Utf8ToTextFile(FileText(), Encoding());
  Stream->WriteBuffer(s.data(), static_cast<Int64>(s.size()));
}

void TStrings::RememberLineEnds(const std::vector<Byte>& Ends) {
  // The most lines' end (of two as many, the one that got there first); CR LF for a file
  // without any.
  int counts[4] = {};
  Byte most = leCrLf;
  for (Byte e : Ends)
    if (e != leNone && ++counts[e] > counts[most]) most = e;
  FLineEnd = most;
  FLastLineEnded = Ends.empty() || Ends.back() != leNone;
  const bool mixed = std::any_of(Ends.begin(), Ends.end(), [most](Byte e) { return e != leNone && e != most; });
  FReadEnds.reset();
  if (mixed) FReadEnds = std::make_unique<TReadEnds>(TReadEnds{Ends, LinesPrint(*this)});
}

String TStrings::FileText() const {
  const int n = GetCount();
  // Each line's own end while the lines are those read.
  const bool asRead =
      FReadEnds && FReadEnds->Ends.size() == static_cast<std::size_t>(n) && LinesPrint(*this) == FReadEnds->Print;
  String r, room;
  for (int i = 0; i < n; ++i) {
    const std::string_view line = LineView(i, room);
    r.append(line);
    Byte end = asRead ? FReadEnds->Ends[static_cast<std::size_t>(i)] : FLineEnd;
    // The last line goes without its end as the file's did, unless it is empty: it would be
    // lost on reading then.
    if (!asRead && i + 1 == n && !FLastLineEnded && !line.empty()) end = leNone;
    r.append(LineEndText(end));
  }
  return r;
}

// ---------------------------------------------------------------- TStringList

struct TStringList::THolders {
  std::unordered_map<TObject*, int> Lines;
  // Objects no line held any more during an update (BeginUpdate .. EndUpdate: an Assign, a
  // Text, an AddStrings, a caller's own bracket): freed when it ends, unless a line of the list
  // holds them again by then. An update is one change: replacing the lines with lines that hold
  // some of the same objects (a copy of the list edited and assigned back) keeps those alive.
  std::unordered_set<TObject*> Dropped;
};

TStringList::TSide::TSide() = default;
TStringList::TSide::~TSide() = default;

TStringList::TStringList(bool AOwnsObjects) : TStringList() { SetOwnsObjects(AOwnsObjects); }

int TStringList::GetCount() const { return FLines.Count(); }

int TStringList::Capacity() const { return static_cast<int>(FLines.Capacity()); }

void TStringList::DropKeys() const {
  FLines.DropHeads();
  FKeyed = false;
}

const TNotifyEvent& TStringList::NoEvent() {
  static const TNotifyEvent none;
  return none;
}

TStringList::~TStringList() {
  if (FSide) FSide->Events.reset();
  // Nearly every list owns no objects (a report's objects' three lists each): it goes without
  // a call.
  if (!FOwnsObjects) return;
  FreeAllObjects();
  FreeDropped();
}

TCollationCase TStringList::Case() const {
  return FCaseSensitive ? TCollationCase::Sensitive : TCollationCase::Insensitive;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

void TStringList::Changed() {
  if (UpdateCount() != 0) return;
  if (TChangeEvents* e = ChangeEvents(); e && e->OnChange) e->OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() != 0) return;
  if (TChangeEvents* e = ChangeEvents(); e && e->OnChanging) e->OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    Changing();
    return;
  }
  // The change is whole: what no line holds now goes before the change is told.
  FreeDropped();
  Changed();
}

// ---- owned objects

void TStringList::SetOwnsObjects(bool Value) {
  if (Value == FOwnsObjects) return;
  // Made before anything changes.
  auto holders = Value ? std::make_unique<THolders>() : nullptr;
  TSide& side = Side();
  // What the list dropped while it owned them was its own to free.
  FreeDropped();
  FOwnsObjects = Value;
  side.Holders = std::move(holders);
  if (!Value) return;
  FLines.ForEach([this](const TStringLine& line) { Hold(line.Object); });
}

void TStringList::Hold(TObject* AObject) {
  if (FOwnsObjects && AObject) ++FSide->Holders->Lines[AObject];
}

bool TStringList::Release(TObject* AObject) {
  if (!FOwnsObjects || !AObject) return false;
  auto held = FSide->Holders->Lines.find(AObject);
  assert(held != FSide->Holders->Lines.end() && held->second > 0);
  if (--held->second > 0) return false;
  FSide->Holders->Lines.erase(held);
  return true;
}

void TStringList::Drop(TObject* AObject) {
  if (UpdateCount() > 0) FSide->Holders->Dropped.insert(AObject);
  else delete AObject;
}

// Each object once, however many lines hold it.
void TStringList::FreeAllObjects() {
  if (!FOwnsObjects) return;
  std::unordered_map<TObject*, int> held;
  held.swap(FSide->Holders->Lines);
  for (auto& [object, lines] : held) Drop(object);
}

void TStringList::FreeDropped() {
  if (!FOwnsObjects || FSide->Holders->Dropped.empty()) return;
  std::unordered_set<TObject*> dropped;
  dropped.swap(FSide->Holders->Dropped);
  for (TObject* object : dropped)
    if (!FSide->Holders->Lines.contains(object)) delete object;
}

// ---- adding

int TStringList::Add(const String& S) { return AddObject(S, nullptr); }

int TStringList::Add(String&& S) { return AddLine(std::move(S), nullptr); }

int TStringList::AddObject(const String& S, TObject* AObject) { return AddLine(String(S), AObject); }

int TStringList::AddLine(String&& S, TObject* AObject) {
  int index = GetCount();
  std::uint64_t head = 0;
  if (FSorted && Place(S, index, head) && FDuplicates != dupAccept) {
    if (FDuplicates == dupError) Error(SDuplicateString, 0);
    return index;
  }
  InsertLine(index, std::move(S), AObject, head);
  return index;
}

bool TStringList::Place(std::string_view S, int& Index, std::uint64_t& Head) const {
  if (!FKeyed) BuildKeys(!FCaseSensitive);
  Head = KeyFor(S);
  const TCollationCase c = Case();
  const TStringLines::TFound found =
      FLines.LowerBound(Head, [&](const TStringLine& line) { return CollateCompare(line.Text, S, c) < 0; });
  Index = found.Index;
  // Texts equal for the list have equal keys, so equal heads.
  return !found.End && found.Head == Head && SameStrings(FLines[found.Index].Text, S);
}

// Texts equal for the list have equal keys, so equal heads.
bool TStringList::LineEquals(int Index, std::string_view S, std::uint64_t Head) const {
  return FLines.Head(Index) == Head && SameStrings(FLines[Index].Text, S);
}

void TStringList::InsertLine(int Index, String&& S, TObject* AObject, std::uint64_t Head) {
  Changing();
  DropNameIndex();
  FLines.Insert(Index, TStringLine{std::move(S), AObject}, Head);
  Hold(AObject);
  Changed();
}

void TStringList::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
  if (FSorted) Error(SSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

// Only an unsorted list puts a line at an index, and its lines have no heads.
void TStringList::InsertItem(int Index, String S, TObject* AObject) {
  assert(!FSorted && !FKeyed);
  InsertLine(Index, std::move(S), AObject, 0);
}

// Checked whole before the first is added: a sorted list that refuses duplicates refuses one
// among the lines, or one the list has.
namespace {

template <class FLine>
void CheckNoDuplicate(std::size_t Count, FLine Line, bool CaseSensitive, const std::function<bool(std::string_view)>& InList) {
  struct THash {
    bool CaseSensitive;
    std::size_t operator()(std::string_view s) const { return CaseSensitive ? std::hash<std::string_view>()(s) : AnsiTextHash(s); }
  };
  struct TSame {
    bool CaseSensitive;
    bool operator()(std::string_view a, std::string_view b) const { return CaseSensitive ? a == b : AnsiSameText(a, b); }
  };
  std::unordered_set<std::string_view, THash, TSame> seen(Count, THash{CaseSensitive}, TSame{CaseSensitive});
  for (std::size_t i = 0; i < Count; ++i) {
    const std::string_view s = Line(i);
    if (!seen.insert(s).second || (InList && InList(s))) throw EStringListError(String(SDuplicateString));
  }
}

}  // namespace

void TStringList::ReplaceLines(std::vector<String>&& Lines) {
  // A sorted list puts each line where it goes, as Add does.
  if (FSorted) return TStrings::ReplaceLines(std::move(Lines));
  TStringLines lines;
  lines.Assign(std::move(Lines));
  TakeLines(lines);
}

void TStringList::ReplaceLines(TStringLines&& Lines) {
  if (FSorted) return TStrings::ReplaceLines(std::move(Lines));
  TakeLines(Lines);
}

void TStringList::TakeLines(TStringLines& Lines) {
  assert(!FSorted && !Lines.HasHeads());
  // Made aside: from here on nothing fails, and the notifications come as one change's.
  Changing();
  DropNameIndex();
  FLines.Swap(Lines);
  DropKeys();
  FreeAllObjects();
  Changed();
}

void TStringList::CheckAddable(const std::vector<String>& Lines, bool Replacing) const {
  if (!FSorted || FDuplicates != dupError) return;
  std::function<bool(std::string_view)> inList;
  if (!Replacing && GetCount() > 0) inList = [this](std::string_view s) {
    int index;
    std::uint64_t head;
    return Place(s, index, head);
  };
  CheckNoDuplicate(Lines.size(), [&Lines](std::size_t i) { return std::string_view(Lines[i]); }, FCaseSensitive, inList);
}

void TStringList::CheckAddable(const TStrings& Source, bool Replacing) const {
  if (!FSorted || FDuplicates != dupError) return;
  std::vector<String> lines;
  lines.reserve(static_cast<std::size_t>(Source.Count()));
  for (int i = 0; i < Source.Count(); ++i) lines.push_back(Source.Strings(i));
  CheckAddable(lines, Replacing);
}

// ---- changing and taking lines out

// The indexes beside the lines (names, heads) are dropped or changed after the notification
// that comes first, since its handler may search the list as it stands and so build them anew.
void TStringList::Clear() {
  if (GetCount() == 0) return;
  Changing();
  DropNameIndex();
  FLines.Clear();
  FreeAllObjects();
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  DropNameIndex();
  TObject* obj = FLines.Erase(Index).Object;
  if (Release(obj)) Drop(obj);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  if (Index1 == Index2) return;
  if (FSorted) Error(SSortedListError, 0);
  Changing();
  DropNameIndex();
  FLines.Swap(Index1, Index2);
  Changed();
}

// The line moves with its object; nothing is freed.
void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  DropNameIndex();
  FLines.Relocate(CurIndex, NewIndex);
  Changed();
}

String TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FLines[Index].Text;
}

String TStringList::GetTextStr() const {
  // The lines walked in order, chunk by chunk, rather than each found by its index: twice, the
  // first to size the text, so that it is made once instead of grown by doubling (a script's
  // ten thousand lines are joined at every compile).
  std::size_t size = 0;
  FLines.ForEach([&size](const TStringLine& Line) { size += Line.Text.size() + 2; });
  String r;
  r.reserve(size);
  FLines.ForEach([&r](const TStringLine& Line) { r.append(Line.Text).append("\r\n", 2); });
  return r;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FLines[Index].Object;
}

void TStringList::Put(int Index, const String& S) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  // A line that keeps its name (a value written through Values) keeps the index of names.
  Changing();
  std::string_view was;
  const std::size_t p = S.find(NameValueSeparator());
  if (!NameOfLine(Index, was) || p == String::npos || was != std::string_view(S).substr(0, p)) DropNameIndex();
  FLines[Index].Text = S;
  Changed();
}

void TStringList::ReplaceLine(int Index, const String& S) {
  if (FSorted) ReplaceSorted(Index, S);
  else Put(Index, S);
}

// Decided before anything changes: where S goes among the other lines, and whether one of them
// equals it (a duplicate the list refuses raises, one it ignores leaves the line as it was).
void TStringList::ReplaceSorted(int Index, const String& S) {
  CheckIndex(Index);
  int at;
  std::uint64_t head;
  Place(S, at, head);
  // The lines equal to S run from at on; another than Index among them is a duplicate.
  const bool duplicate = at < GetCount() && LineEquals(at, S, head) &&
                         (at != Index || (at + 1 < GetCount() && LineEquals(at + 1, S, head)));
  if (duplicate && FDuplicates == dupError) Error(SDuplicateString, 0);
  if (duplicate && FDuplicates == dupIgnore) return;
  const int to = at > Index ? at - 1 : at;
  Changing();
  DropNameIndex();
  FLines.Relocate(Index, to, head);
  FLines[to].Text = S;
  Changed();
}

std::string_view TStringList::LineView(int Index, String&) const {
  CheckIndex(Index);
  return FLines[Index].Text;
}

void TStringList::PutValue(int Index, std::string_view Name, std::string_view Value) {
  // The count asked of the lines themselves, which the index reads: a value written through
  // Values comes here at every write.
  if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FLines.Count())) CheckIndex(Index);
  String& line = FLines[Index].Text;
  // A handler told of the change first may change the list under it: the whole line then goes
  // in as a line does; so it does when the name changes case, and in a sorted list, where the
  // line may move.
  const TChangeEvents* events = ChangeEvents();
  if (FSorted || (events && events->OnChanging && UpdateCount() == 0) || line.size() <= Name.size() ||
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
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  TObject*& object = FLines[Index].Object;
  // The object the line held is the caller's again, as it was before the list took it.
  Release(object);
  object = AObject;
  Hold(AObject);
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
  // A short list's lines may move to their new room: the index of names lets their places go.
  DropNameIndex();
  FLines.Reserve(static_cast<std::size_t>(NewCapacity));
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

bool TStringList::SameStrings(std::string_view S1, std::string_view S2) const {
  return FCaseSensitive ? S1 == S2 : AnsiSameText(S1, S2);
}

// ---- searching

namespace {

// The binary search of Find over an unsorted list's Count lines as Compare(i) (the line at i
// against the text sought) orders them: Index is where the text stands or would go.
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

// A sorted list answers the first of the lines equal to S.
bool TStringList::Find(const String& S, int& Index) const {
  if (!FSorted)
    return SearchOrdered(GetCount(), FDuplicates != dupAccept, Index,
                         [&](int i) { return CompareStrings(FLines[i].Text, S); });
  std::uint64_t head;
  return Place(S, Index, head);
}

void TStringList::BuildKeys(bool Quick) const {
  // Unkeyed until every line has its head: a head that cannot be made (the collator, memory)
  // leaves a list that keys itself again at the next search.
  FKeyed = false;
  TCollationHeads heads(Quick ? TCollationCase::Insensitive : Case());
  heads.Quick = Quick;
  if (!FLines.FillHeads([&heads](const TStringLine& line, std::uint64_t& head) { return heads.Make(line.Text, head); }))
    return BuildKeys(false);
  FQuickKeys = heads.Quick;
  FKeyed = true;
}

std::uint64_t TStringList::KeyFor(std::string_view S) const {
  std::uint64_t head;
  if (FQuickKeys) {
    if (QuickCollationHead(S, head)) return head;
    BuildKeys(false);
  }
  TCollationHeads heads(Case());
  heads.Quick = false;
  heads.Make(S, head);
  return head;
}

int TStringList::IndexOf(const String& S) const {
  if (!FSorted) return FLines.FindIndex([&](const TStringLine& line) { return SameStrings(line.Text, S); });
  int i;
  return Find(S, i) ? i : -1;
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
  return std::string_view(FLines[Slot.Line - 1].Text).substr(0, static_cast<std::size_t>(Slot.NameLength));
}

bool TStringList::NameOfLine(int Index, std::string_view& Name) const {
  const String& line = FLines[Index].Text;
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
  Value = std::string_view(FLines[i].Text).substr(length + 1);
  return true;
}

int TStringList::FindName(std::string_view Name, std::size_t& NameLength) const {
  // A lookup made with the lines as the last one found them (none changed between).
  if (const TNameIndex* names = NameIndex(); names && !names->Slots.empty() && names->Separator == NameValueSeparator()) {
    // The bytes asked for where they were last time (the usual case): found without a walk.
    // The entry is followed along its probe run, as NamePlace finds it: a few of a list's names
    // share their first entry with another, and they are asked for as often as the rest.
    const std::vector<TNamePlace>& places = FSide->Names->Places;
    if (!places.empty() && !Name.empty()) {
      const std::size_t mask = places.size() - 1;
      std::size_t at = AddressHash(Name.data()) & mask;
      while (places[at].At && places[at].At != Name.data()) at = (at + 1) & mask;
      const TNamePlace& place = places[at];
      if (place.At && static_cast<std::size_t>(place.NameLength) == Name.size() &&
          SameBytes(place.Text->data(), Name.data(), Name.size())) {
        // The line found for these bytes has kept its name (the index would have gone with it),
        // and the bytes are still that name: the same text the index answered this line for.
        NameLength = Name.size();
        return place.Line;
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
  while (capacity < static_cast<std::size_t>(FLines.Count()) * 2) capacity *= 2;
  if (!Side().Names) FSide->Names = std::make_unique<TNameIndex>();
  std::vector<TNameSlot>& nameSlots = FSide->Names->Slots;
  nameSlots.assign(capacity, TNameSlot());
  DropNamePlaces();
  FSide->Names->Separator = NameValueSeparator();
  std::string_view name;
  for (int i = 0; i < GetCount(); ++i) {
    if (!NameOfLine(i, name)) continue;
    std::size_t at = NameHash(name) & (capacity - 1);
    // The first line of a name stays: a later one of the same name is not entered.
    bool seen = false;
    for (; nameSlots[at].Line != 0 && !seen; at = (at + 1) & (capacity - 1)) seen = SameStrings(SlotName(nameSlots[at]), name);
    if (!seen) nameSlots[at] = TNameSlot{i + 1, static_cast<int>(name.size())};
  }
}

TStringList::TNamePlace& TStringList::NamePlace(const char* At) const {
  std::vector<TNamePlace>& places = FSide->Names->Places;
  if (FSide->Names->PlacesUsed * 2 >= places.size()) {
    std::size_t size = 64;
    while (size < static_cast<std::size_t>(FLines.Count()) * 4) size *= 2;
    places.assign(size, TNamePlace());
    FSide->Names->PlacesUsed = 0;
  }
  const std::size_t mask = places.size() - 1;
  std::size_t at = AddressHash(At) & mask;
  while (places[at].At && places[at].At != At) at = (at + 1) & mask;
  return places[at];
}

int TStringList::IndexedName(std::string_view Name, std::size_t& NameLength) const {
  TNamePlace* place = Name.empty() ? nullptr : &NamePlace(Name.data());
  if (place && place->At && static_cast<std::size_t>(place->NameLength) == Name.size() &&
      SameBytes(place->Text->data(), Name.data(), Name.size())) {
    NameLength = Name.size();
    return place->Line;
  }
  const std::vector<TNameSlot>& nameSlots = FSide->Names->Slots;
  const std::size_t mask = nameSlots.size() - 1;
  for (std::size_t at = NameHash(Name) & mask; nameSlots[at].Line != 0; at = (at + 1) & mask)
    if (SameStrings(SlotName(nameSlots[at]), Name)) {
      const TNameSlot& slot = nameSlots[at];
      // Entered only for the name's own bytes: the entry then holds while the line's name does.
      if (place && static_cast<std::size_t>(slot.NameLength) == Name.size() && SlotName(slot) == Name) {
        if (!place->At) ++FSide->Names->PlacesUsed;
        *place = TNamePlace{Name.data(), &FLines[slot.Line - 1].Text, slot.Line - 1, slot.NameLength};
      }
      NameLength = static_cast<std::size_t>(slot.NameLength);
      return slot.Line - 1;
    }
  return -1;
}

// ---- order

void TStringList::OrderByCollation(bool KeepHeads) {
  const int n = GetCount();
  const TCollationCase c = Case();
  // One head a line, quick where the list ignores case and every line has one; the sort moves
  // heads with their lines' places, so that most comparisons read nothing else.
  struct TItem {
    std::uint64_t Head;
    int Index;
  };
  std::vector<TItem> items(static_cast<std::size_t>(n));
  TCollationHeads made(c);
  for (int i = 0; i < n;) {
    TItem& item = items[static_cast<std::size_t>(i)];
    item.Index = i;
    if (made.Make(FLines[i].Text, item.Head)) ++i;
    else i = 0;  // the heads turned to the collation's own: all again
  }
  // Texts whose heads tie are collated; equal texts keep their order.
  std::sort(items.begin(), items.end(), [&](const TItem& a, const TItem& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    const int r = CollateCompare(FLines[a.Index].Text, FLines[b.Index].Text, c);
    return r != 0 ? r < 0 : a.Index < b.Index;
  });
  std::vector<int> order;
  std::vector<std::uint64_t> heads;
  order.reserve(items.size());
  if (KeepHeads) heads.reserve(items.size());
  for (const TItem& item : items) {
    order.push_back(item.Index);
    if (KeepHeads) heads.push_back(item.Head);
  }
  DropNameIndex();
  DropKeys();
  FLines.Reorder(order, KeepHeads ? &heads : nullptr);
  if (KeepHeads) {
    FKeyed = true;
    FQuickKeys = made.Quick;
  }
}

void TStringList::Sort() {
  if (FSorted || GetCount() <= 1) return;
  Changing();
  OrderByCollation(false);
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (FSorted || GetCount() <= 1) return;
  Changing();
  SortItems(Compare);
  Changed();
}

// Orders a permutation of the indexes, so the comparer sees the list unchanged, then applies it.
void TStringList::SortItems(const TStringListSortCompare& Compare) {
  std::vector<int> order(static_cast<std::size_t>(GetCount()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
  DropNameIndex();
  DropKeys();
  FLines.Reorder(order);
}

// A list made sorted keeps the heads its sort made: its first search needs them.
void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  DropKeys();
  if (Value && GetCount() > 1) {
    Changing();
    OrderByCollation(true);
    Changed();
  }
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
    OrderByCollation(true);
    Changed();
  }
}
