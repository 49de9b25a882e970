/*
 * Keeps an ordered list of text lines, each with an object pointer, and moves it between one
 * joined string, plain text streams, other string lists and component streams. The editing methods
 * all work on FLines, whose storage switches between one inline line and an array. SetText and
 * Text convert from and to the joined form, where every break comes back as CR LF. Plain streams
 * pass through a TStringList instead; the one filled by LoadFromStream stays in FFile, so a later
 * SaveToStream writes in the same form.
 */
#include "report/common/frxUnicodeUtils.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/FilerBase.h"
#include "core/Format.h"
#include "core/Lists.h"
#include "core/Reader.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/UserTexts.h"
#include "core/Writer.h"

namespace {
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";  // U+2028

// An i equal to the size of s is allowed and answers false, which SetText relies on at the end of
// its text.
bool StartsAt(const String& s, std::size_t i, std::string_view what) { return s.compare(i, what.size(), what) == 0; }
}  // namespace

KELM_PUBLISH(TWideStrings) {}

TWideStrings::TWideStrings() = default;
TWideStrings::~TWideStrings() = default;

// FOne is set only while the single line sits in FFirst; once lines move to FMore it must be
// false, or the next push after a clear-out would misread the state.
void TWideStrings::TLineList::push_back(TLine&& Line) {
  if (!FMore.empty()) {
    FMore.push_back(std::move(Line));
  } else if (!FOne) {
    FFirst = std::move(Line);
    FOne = true;
  } else {
    FMore.reserve(2);
    FMore.push_back(std::move(FFirst));
    FMore.push_back(std::move(Line));
    // Resetting FFirst also drops its object pointer, so no stale copy stays beside the array.
    FFirst = TLine{};
    FOne = false;
  }
}

// At must not exceed size(). An append, also into an empty list, goes to push_back, so the second
// branch can only mean position 0 before a single line.
void TWideStrings::TLineList::insert(std::size_t At, TLine&& Line) {
  if (At == size()) {
    push_back(std::move(Line));
  } else if (FMore.empty()) {  // before the one line held here
    FMore.reserve(2);
    FMore.push_back(std::move(Line));
    FMore.push_back(std::move(FFirst));
    FFirst = TLine{};
    FOne = false;
  } else {
    FMore.insert(FMore.begin() + static_cast<std::ptrdiff_t>(At), std::move(Line));
  }
}

// Keeps the rule that FMore holds either no line or at least two. Every removal from the array
// must end here.
void TWideStrings::TLineList::Unspill() {
  if (FMore.size() != 1) return;
  FFirst = std::move(FMore.front());
  FMore.clear();
  FOne = true;
}

void TWideStrings::TLineList::erase(std::size_t At) {
  if (FMore.empty()) {
    FFirst = TLine{};
    FOne = false;
    return;
  }
  FMore.erase(FMore.begin() + static_cast<std::ptrdiff_t>(At));
  Unspill();
}

void TWideStrings::TLineList::clear() {
  FMore.clear();
  FFirst = TLine{};
  FOne = false;
}

void TWideStrings::TLineList::truncate(std::size_t N) {
  if (N >= size()) return;
  if (N == 0) {
    clear();
    return;
  }
  // Here N is at least 1 and below size(), so there are two or more lines and they are all in
  // FMore. Cutting three lines to one leaves a single array element, which Unspill moves back to
  // FFirst.
  FMore.erase(FMore.begin() + static_cast<std::ptrdiff_t>(N), FMore.end());
  Unspill();
}

String TWideStrings::Strings(int Index) const {
  return Index >= 0 && Index < Count() ? FLines[static_cast<std::size_t>(Index)].Text : String();
}

void TWideStrings::SetStrings(int Index, const String& S) {
  if (Index == Count()) Add(S);
  else if (Index >= 0 && Index < Count()) FLines[static_cast<std::size_t>(Index)].Text = S;
  else throw Exception(SWideStringIndexError);
}

TObject* TWideStrings::Objects(int Index) const {
  return Index >= 0 && Index < Count() ? FLines[static_cast<std::size_t>(Index)].Object : nullptr;
}

void TWideStrings::SetObjects(int Index, TObject* AObject) {
  if (Index >= 0 && Index < Count()) FLines[static_cast<std::size_t>(Index)].Object = AObject;
}

int TWideStrings::Add(const String& S) { return AddObject(S, nullptr); }

int TWideStrings::AddObject(const String& S, TObject* AObject) {
  FLines.push_back(TLine{S, AObject});
  return Count() - 1;
}

void TWideStrings::Insert(int Index, const String& S) {
  if (Index < 0 || Index > Count()) throw Exception(SWideStringIndexError);
  FLines.insert(static_cast<std::size_t>(Index), TLine{S, nullptr});
}

void TWideStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FLines.erase(static_cast<std::size_t>(Index));
}

int TWideStrings::IndexOf(const String& S) const {
  for (int i = 0; i < Count(); ++i)
    if (FLines[static_cast<std::size_t>(i)].Text == S) return i;
  return -1;
}

void TWideStrings::AppendAll(const TWideStrings* Source) {
  if (Source == this) {
    // Appending a list to itself goes through a copy, because push_back may move the lines while
    // they are being walked.
    std::vector<TLine> copy(FLines.begin(), FLines.end());
    for (TLine& line : copy) FLines.push_back(std::move(line));
    return;
  }
  for (const TLine& line : Source->FLines) FLines.push_back(TLine(line));
}

String TWideStrings::Text() const {
  // The first pass adds up the lengths, with 2 for each CR LF, so the result is allocated once.
  std::size_t size = 0;
  for (const TLine& line : FLines) size += line.Text.size() + 2;
  String out;
  out.reserve(size);
  for (const TLine& line : FLines) {
    out += line.Text;
    out += "\r\n";
  }
  return out;
}

bool TWideStrings::Contains(char C) const {
  for (const TLine& line : FLines)
    if (line.Text.find(C) != String::npos) return true;
  return false;
}

void TWideStrings::SetText(const String& Value) {
  // Lines already held are overwritten in place, so a memo whose text is set again and again
  // during a run keeps reusing their storage.
  std::size_t count = 0;
  const std::size_t n = Value.size();
  const char* const data = Value.data();
  std::size_t i = 0;
  // A NUL is a character like any other: a text (a UTF-16 file read without its mark, a value
  // from a database) keeps what follows it.
  while (i < n) {
    std::size_t start = i;
    for (; i < n; ++i) {
      const char c = data[i];
      if (c == '\n' || c == '\r') break;
      // The first byte is tested before the full comparison, which keeps the scan cheap for
      // ordinary characters.
      if (c == kLineSeparator[0] && StartsAt(Value, i, kLineSeparator)) break;
    }
    if (count < FLines.size()) {
      FLines[count].Text.assign(data + start, i - start);
      FLines[count].Object = nullptr;
    } else {
      FLines.push_back({String(data + start, i - start), nullptr});
    }
    ++count;
    // "a\r\n\r\nb" gives "a", "" and "b". A break at the very end starts no further line, so
    // "a\r\n" is one line and the output of Text reads back to the same lines.
    if (i < n && data[i] == '\r') ++i;
    if (i < n && data[i] == '\n') ++i;
    if (StartsAt(Value, i, kLineSeparator)) i += kLineSeparator.size();
  }
  // Drops what is left of a longer earlier text; an empty Value leaves count at 0 and so empties
  // the list.
  FLines.truncate(count);
}

void TWideStrings::Assign(TPersistent* Source) {
  if (auto* wide = dynamic_cast<TWideStrings*>(Source)) {
    // Must come before Clear, which would otherwise empty the source as well.
    if (wide == this) return;
    Clear();
    AppendAll(wide);
  } else if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    Clear();
    for (int i = 0; i < strings->Count(); ++i) AddObject(strings->Strings(i), strings->Objects(i));
  } else {
    TPersistent::Assign(Source);
  }
}

void TWideStrings::AssignTo(TPersistent* Dest) {
  if (auto* wide = dynamic_cast<TWideStrings*>(Dest)) {
    wide->Assign(this);
  } else if (auto* strings = dynamic_cast<TStrings*>(Dest)) {
    strings->BeginUpdate();
    // Closes the update bracket even when adding a line throws.
    TScopeExit end([&] { strings->EndUpdate(); });
    strings->Clear();
    for (const TLine& line : FLines) strings->AddObject(line.Text, line.Object);
  } else {
    TPersistent::AssignTo(Dest);
  }
}

void TWideStrings::LoadFromStream(TStream* Stream) {
  // The string list reads the file and keeps its form, and its lines are this list's: a file
  // is read as every text file is, line for line, so what it writes back is what it read.
  auto file = std::make_unique<TStringList>();
  // Reading into a separate list first means that an exception here leaves both the present lines
  // and the present FFile as they were.
  file->LoadFromStream(Stream);
  FLines.clear();
  for (int i = 0; i < file->Count(); ++i) FLines.push_back(TLine{file->Strings(i), nullptr});
  FFile = std::move(file);
}

void TWideStrings::SaveToStream(TStream* Stream) const {
  // The lines in the form of the file read (its encoding, its line ends), or, for a list never
  // read, as UTF-16 with its mark, by the string list's own writing either way.
  TStringList fresh;
  TStringList* file = FFile ? FFile.get() : &fresh;
  if (!FFile) fresh.SetEncoding(tfUtf16LE);
  file->BeginUpdate();
  // The kept list serves only as a carrier of the form: its own lines are replaced by the current
  // ones at each save.
  file->Clear();
  for (const TLine& line : FLines) file->Add(line.Text);
  file->EndUpdate();
  file->SaveToStream(Stream);
}

void TWideStrings::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TWideStrings::SaveToFile(const String& FileName) const {
  TMemoryStream stream;
  // The text is built in memory first, so a failure while encoding it does not touch the file.
  SaveToStream(&stream);
  stream.SaveToFile(FileName);
}

void TWideStrings::DefineProperties(TFiler* Filer) {
  // One reader serves both property names and replaces the lines held. "UTF8" is written only when
  // there are lines; "Strings" has no writer. Object pointers are not stored.
  auto readList = [this](TReader* r) {
    r->ReadListBegin();
    Clear();
    while (!r->EndOfList()) Add(r->ReadString());
    r->ReadListEnd();
  };
  Filer->DefineProperty(
      "UTF8", readList,
      [this](TWriter* w) {
        w->WriteListBegin();
        for (const TLine& line : FLines) w->WriteString(line.Text);
        w->WriteListEnd();
      },
      Count() > 0);
  Filer->DefineProperty("Strings", readList, nullptr, false);
}
