// INI files: the text model shared by TIniFile and TMemIniFile, and the typed accessors.
#include "core/IniFiles.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>

// ---------------------------------------------------------------- the text model

// The lines of an INI file. Comments, blank lines, the order of everything and each line's own
// end (CR LF, LF or CR) are kept; writes touch only the lines of the key they change, and a
// line they add ends as most lines of the file did. The last line ends as it did, with or
// without its line end.
class TIniDocument {
public:
  // QuotedValues turns on the quote handling in Decode and Encode. TIniFile passes true and
  // TMemIniFile false, so the line a="x" reads as x through the first and keeps its quotes through
  // the second.
  explicit TIniDocument(bool QuotedValues) : FQuoted(QuotedValues) {}
  bool CaseSensitive = false;

  // The lines of a text (a list's); a byte order mark before them is kept for the file.
  void Parse(const String& Text);
  // A file's bytes: a text file, read in its encoding as a string list reads one
  // (core/StrUtils.h, TextFileToUtf8), and written back in it. A file never read is written in
  // the 8-bit code page, as a new string list is.
  void ParseFile(const String& Bytes);
  String Render() const;
  String RenderFile() const;
  std::vector<String> Lines() const;
  bool Read(const String& Section, const String& Key, String& Value) const;
  void Write(const String& Section, const String& Key, const String& Value);
  std::vector<String> Sections() const;
  std::vector<std::pair<String, String>> Keys(const String& Section) const;
  void EraseSection(const String& Section);
  void DeleteKey(const String& Section, const String& Key);
  void Clear() {
    FLines.clear();
    FEndless = false;
  }

private:
  enum TLineKind { lkOther, lkSection, lkKey };
  // Text is what Render writes; Name and Value are parsed from it for lookups. Changing Name or
  // Value alone would never reach the file, so edits build a new line with ParseLine.
  struct TLine {
    TLineKind Kind = lkOther;
    String Text;
    String Name;   // section or key name
    String Value;  // a key's value as written, blanks trimmed
    String Eol;    // the line's own end as read; empty: the file's usual one
  };
  // Compares at lookup time, with nothing cached, so CaseSensitive can change at any moment
  // without parsing again.
  bool Same(const String& A, const String& B) const { return CaseSensitive ? A == B : AnsiSameText(A, B); }
  int FindSection(const String& Section) const;
  int SectionEnd(int Header) const;
  String Decode(const String& V) const;
  String Encode(const String& V) const;
  static TLine ParseLine(const String& Text);

  std::vector<TLine> FLines;
  String FEol = "\r\n";    // how most lines of the file ended
  bool FEndless = false;  // the file's last line had no end
  TTextFileEncoding FEncoding = tfCodePage;
  bool FQuoted;
};

// Leaves Eol empty. Parse fills it in for lines it read, while lines built by Write keep it empty
// and take the file's usual end in Render.
TIniDocument::TLine TIniDocument::ParseLine(const String& Text) {
  TLine line;
  line.Text = Text;
  String t = Trim(Text);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    // Text after the bracket is ignored: "[Main] x" has close at 5, so four characters from index
    // 1 give "Main". Without a closing bracket the rest of the line is the name.
    std::size_t close = t.find(']');
    line.Kind = lkSection;
    line.Name = Trim(t.substr(1, close == String::npos ? String::npos : close - 1));
    return line;
  }
  // The first '=' splits, so "a = b = c" is key "a" with value "b = c". A line without '=' or with
  // nothing before it stays lkOther: lookups skip it, yet it is written back unchanged.
  std::size_t eq = t.find('=');
  if (eq == String::npos) return line;
  line.Name = Trim(t.substr(0, eq));
  if (line.Name.empty()) return line;
  line.Kind = lkKey;
  line.Value = Trim(t.substr(eq + 1));
  return line;
}

void TIniDocument::Parse(const String& Text) {
  FLines.clear();
  std::size_t p = 0, n = Text.size();
  if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    FEncoding = tfUtf8Bom;
    p = 3;
  }
  int crlf = 0, lf = 0, cr = 0;
  FEndless = false;
  while (p < n) {
    std::size_t start = p;
    while (p < n && Text[p] != '\r' && Text[p] != '\n') ++p;
    TLine line = ParseLine(Text.substr(start, p - start));
    const std::size_t end = p;
    // A CR directly followed by LF is taken as one end. The reverse order, LF then CR, makes two
    // ends with an empty line between them.
    if (p < n && Text[p] == '\r') ++p;
    if (p < n && Text[p] == '\n') ++p;
    line.Eol = Text.substr(end, p - end);
    crlf += line.Eol == "\r\n";
    lf += line.Eol == "\n";
    cr += line.Eol == "\r";
    // Overwritten for each line, so after the loop it tells about the last one. Only a text that
    // stops without a line end leaves it true.
    FEndless = line.Eol.empty();
    FLines.push_back(std::move(line));
  }
  // The usual end: the one most lines had (CR LF before LF before CR when as many had each).
  FEol = crlf >= lf && crlf >= cr && crlf > 0 ? "\r\n" : lf >= cr && lf > 0 ? "\n" : cr > 0 ? "\r" : "\r\n";
}

void TIniDocument::ParseFile(const String& Bytes) {
  TTextFileEncoding encoding = tfCodePage;
  const String text = TextFileToUtf8(Bytes, &encoding);
  Parse(text);
  // Set after Parse, which may set FEncoding itself on seeing a mark; the encoding found in the
  // file's bytes has the last word.
  FEncoding = encoding;
}

String TIniDocument::Render() const {
  String r;
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const TLine& line = FLines[i];
    r += line.Text;
    // A line without its own end gets the usual one, except the last line of a file that had none.
    // So when a line is added after an unended "a=1", "a=1" gains an end and the new last line
    // goes without.
    if (!line.Eol.empty()) r += line.Eol;
    else if (i + 1 < FLines.size() || !FEndless) r += FEol;
  }
  return r;
}

String TIniDocument::RenderFile() const { return Utf8ToTextFile(Render(), FEncoding); }

std::vector<String> TIniDocument::Lines() const {
  std::vector<String> r;
  for (const auto& line : FLines) r.push_back(line.Text);
  return r;
}

// Returns the first header that matches, or -1. Later sections of the same name are therefore not
// seen by Read, Write, Keys or DeleteKey. The result is an index into FLines and goes stale once
// lines are inserted or erased before it.
int TIniDocument::FindSection(const String& Section) const {
  String name = Trim(Section);
  for (std::size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i].Kind == lkSection && Same(FLines[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// Index just past the section's last line: the next header or the end of FLines. Header must be a
// found index, so callers rule out -1 first.
int TIniDocument::SectionEnd(int Header) const {
  int i = Header + 1;
  while (i < static_cast<int>(FLines.size()) && FLines[i].Kind != lkSection) ++i;
  return i;
}

// Removes one pair of matching quotes, single or double. The length test keeps a lone quote
// character from counting as both ends.
String TIniDocument::Decode(const String& V) const {
  if (FQuoted && V.size() >= 2 && (V[0] == '"' || V[0] == '\'') && V.back() == V[0]) return V.substr(1, V.size() - 2);
  return V;
}

String TIniDocument::Encode(const String& V) const {
  if (!FQuoted || V.empty()) return V;
  // Parsing trims values, so blanks at the ends would be lost without quotes around them.
  bool blankEnds = static_cast<unsigned char>(V.front()) <= ' ' || static_cast<unsigned char>(V.back()) <= ' ';
  // A value that already looks quoted gets an outer pair, because Decode strips one: 'x' is stored
  // as "'x'" and comes back with its single quotes.
  bool looksQuoted = V.size() >= 2 && (V[0] == '"' || V[0] == '\'') && V.back() == V[0];
  return blankEnds || looksQuoted ? "\"" + V + "\"" : V;
}

// The first matching key wins when a section repeats one. Value is left alone when false is
// returned. Keys above the first header belong to no section and cannot be found here.
bool TIniDocument::Read(const String& Section, const String& Key, String& Value) const {
  int h = FindSection(Section);
  if (h < 0) return false;
  String name = Trim(Key);
  for (int i = h + 1, end = SectionEnd(h); i < end; ++i)
    if (FLines[i].Kind == lkKey && Same(FLines[i].Name, name)) {
      Value = Decode(FLines[i].Value);
      return true;
    }
  return false;
}

// All checks come before the first change, so a refused name or value leaves the document as it
// was.
void TIniDocument::Write(const String& Section, const String& Key, const String& Value) {
  String sec = Trim(Section), key = Trim(Key);
  if (sec.find_first_of("]\r\n") != String::npos) throw EIniFileException(Format(SIniSectionName, {sec}));
  // These characters would make the line parse differently: '=' would cut the name short, a
  // leading '[' would make it a header and a leading ';' a comment. The empty test goes first
  // because key[0] is read after it.
  if (key.empty() || key.find_first_of("=\r\n") != String::npos || key[0] == '[' || key[0] == ';')
    throw EIniFileException(Format(SIniKeyName, {key}));
  if (Value.find_first_of("\r\n") != String::npos)
    throw EIniFileException(Format(SIniValueLineBreak, {key}));
  String enc = Encode(Value);
  int h = FindSection(sec);
  if (h < 0) {
    // Sets a new section off with one blank line, unless the file is empty or already ends with a
    // blank one.
    if (!FLines.empty() && !Trim(FLines.back().Text).empty()) FLines.push_back(TLine());
    FLines.push_back(ParseLine("[" + sec + "]"));
    FLines.push_back(ParseLine(key + "=" + enc));
    return;
  }
  int end = SectionEnd(h), insertAt = h + 1;
  for (int i = h + 1; i < end; ++i) {
    if (FLines[i].Kind != lkKey) continue;
    if (Same(FLines[i].Name, key)) {
      // Keeps the name's existing spelling but not the spacing around '=': writing 2 over "Size =
      // 1" gives "Size=2". Only the first match changes, the same one Read returns.
      TLine changed = ParseLine(FLines[i].Name + "=" + enc);
      // The new line has no end of its own yet; without this copy, a line in a file of mixed ends
      // would switch to the usual one.
      changed.Eol = FLines[i].Eol;
      FLines[i] = std::move(changed);
      return;
    }
    // Moves past each key but not past blank lines or comments, so a new key lands after the last
    // key. With [A], x=1, a blank line and [B], insertAt is 2, above the blank line. A section
    // without keys gets it right below the header.
    insertAt = i + 1;
  }
  FLines.insert(FLines.begin() + insertAt, ParseLine(key + "=" + enc));
}

// Names repeated in the file are listed once, in the spelling of their first header.
std::vector<String> TIniDocument::Sections() const {
  std::vector<String> r;
  for (const auto& line : FLines)
    if (line.Kind == lkSection &&
        std::none_of(r.begin(), r.end(), [&](const String& s) { return Same(s, line.Name); }))
      r.push_back(line.Name);
  return r;
}

// Lists a repeated key once with its first value, in agreement with Read. An unknown section gives
// an empty list.
std::vector<std::pair<String, String>> TIniDocument::Keys(const String& Section) const {
  std::vector<std::pair<String, String>> r;
  int h = FindSection(Section);
  if (h < 0) return r;
  for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
    const TLine& line = FLines[i];
    if (line.Kind == lkKey &&
        std::none_of(r.begin(), r.end(), [&](const auto& kv) { return Same(kv.first, line.Name); }))
      r.emplace_back(line.Name, Decode(line.Value));
  }
  return r;
}

void TIniDocument::EraseSection(const String& Section) {
  // Searches again after each removal, as the indexes have shifted, and so removes every section
  // of that name. Comments and blank lines up to the next header go with it.
  for (int h; (h = FindSection(Section)) >= 0;) FLines.erase(FLines.begin() + h, FLines.begin() + SectionEnd(h));
}

void TIniDocument::DeleteKey(const String& Section, const String& Key) {
  int h = FindSection(Section);
  if (h < 0) return;
  String name = Trim(Key);
  // Runs backwards so that an erase does not move lines still to be visited; all duplicates go,
  // otherwise the next one would surface as the key's value.
  for (int i = SectionEnd(h) - 1; i > h; --i)
    if (FLines[i].Kind == lkKey && Same(FLines[i].Name, name)) FLines.erase(FLines.begin() + i);
}

// ---------------------------------------------------------------- TCustomIniFile

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  // A missing key reads as an empty string, which is no number, so absent and unreadable values
  // both end in Default. The float, date and time readers work the same way.
  return StrToIntDef(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  // Default travels through as 1 or 0. Any nonzero number is true, while a word such as "yes" is
  // not an integer and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const String& Section, const String& Ident, double Default) {
  return StrToFloatDef(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

TDateTime TCustomIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) {
  return StrToDateDef(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const String& Section, const String& Ident, TDateTime Default) {
  return StrToDateTimeDef(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

TDateTime TCustomIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) {
  return StrToTimeDef(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}

// Goes through the virtual ReadSection, so it serves both file classes. A header with no keys
// below it counts as absent.
bool TCustomIniFile::SectionExists(const String& Section) {
  TStringList keys;
  ReadSection(Section, &keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const String& Section, const String& Ident) {
  TStringList keys;
  ReadSection(Section, &keys);
  // Trimmed because the stored key names are.
  return keys.IndexOf(Trim(Ident)) >= 0;
}

void TCustomIniFile::SetLines(TStrings* Strings, const std::vector<String>& Lines) {
  WithinUpdate(*Strings, [&] {
    Strings->Clear();
    for (const auto& line : Lines) Strings->Add(line);
  });
}

namespace {
std::vector<String> KeyNames(const std::vector<std::pair<String, String>>& Keys) {
  std::vector<String> r;
  for (const auto& kv : Keys) r.push_back(kv.first);
  return r;
}

// Values arrive decoded from Keys, so quotes that TIniFile keeps in the file do not appear in
// these lines.
std::vector<String> KeyLines(const std::vector<std::pair<String, String>>& Keys) {
  std::vector<String> r;
  for (const auto& kv : Keys) r.push_back(kv.first + "=" + kv.second);
  return r;
}
}  // namespace

// ---------------------------------------------------------------- TIniFile

TIniFile::TIniFile(const String& FileName) : TCustomIniFile(FileName) {}
TIniFile::~TIniFile() = default;

// A file that cannot be read gives an empty document: reads then return their defaults, and the
// first write creates the file.
TIniDocument TIniFile::Load() const {
  TIniDocument doc(true);
  String text;
  if (ReadFileToString(FileName(), text)) doc.ParseFile(text);
  return doc;
}

void TIniFile::Save(const TIniDocument& Doc) {
  try {
    WriteFileAtomic(FileName(), Doc.RenderFile());
  } catch (const EFCreateError&) {
    throw EIniFileException(Format(SIniFileWriteError, {FileName()}));
  }
}

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  String v;
  return Load().Read(Section, Ident, v) ? v : Default;
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  // Loads afresh so that changes made by others since the last call are kept. If Write throws,
  // Save is not reached and the file stays untouched.
  TIniDocument doc = Load();
  doc.Write(Section, Ident, Value);
  Save(doc);
}

void TIniFile::ReadSection(const String& Section, TStrings* Strings) { SetLines(Strings, KeyNames(Load().Keys(Section))); }
void TIniFile::ReadSections(TStrings* Strings) { SetLines(Strings, Load().Sections()); }
void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  SetLines(Strings, KeyLines(Load().Keys(Section)));
}

void TIniFile::EraseSection(const String& Section) {
  TIniDocument doc = Load();
  auto sections = doc.Sections();
  // Leaves before Save when the section is absent, so the file is not rewritten for nothing.
  // AnsiSameText matches the document's own comparison, since Load never sets CaseSensitive.
  if (std::none_of(sections.begin(), sections.end(), [&](const String& s) { return AnsiSameText(s, Trim(Section)); }))
    return;
  doc.EraseSection(Section);
  Save(doc);
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  TIniDocument doc = Load();
  String v;
  // Looks the key up only to avoid rewriting the file when there is nothing to delete.
  if (!doc.Read(Section, Ident, v)) return;
  doc.DeleteKey(Section, Ident);
  Save(doc);
}

// ---------------------------------------------------------------- TMemIniFile

TMemIniFile::TMemIniFile(const String& FileName) : TCustomIniFile(FileName), FDoc(std::make_unique<TIniDocument>(false)) {
  LoadValues();
}
// Defined here, where TIniDocument is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TMemIniFile::~TMemIniFile() = default;

// Replaces the content in either case: without a name or a readable file the document becomes
// empty. FDoc itself stays, so CaseSensitive survives a reload.
void TMemIniFile::LoadValues() {
  String text;
  if (!FileName().empty() && ReadFileToString(FileName(), text)) FDoc->ParseFile(text);
  else FDoc->Clear();
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  String v;
  return FDoc->Read(Section, Ident, v) ? v : Default;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  // Changes memory only; nothing reaches the disk until UpdateFile.
  FDoc->Write(Section, Ident, Value);
}

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) { SetLines(Strings, KeyNames(FDoc->Keys(Section))); }
void TMemIniFile::ReadSections(TStrings* Strings) { SetLines(Strings, FDoc->Sections()); }
void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  SetLines(Strings, KeyLines(FDoc->Keys(Section)));
}
void TMemIniFile::EraseSection(const String& Section) { FDoc->EraseSection(Section); }
void TMemIniFile::DeleteKey(const String& Section, const String& Ident) { FDoc->DeleteKey(Section, Ident); }
// Unlike TIniFile's Save, lets EFCreateError reach the caller.
void TMemIniFile::UpdateFile() { WriteFileAtomic(FileName(), FDoc->RenderFile()); }
void TMemIniFile::Clear() { FDoc->Clear(); }

void TMemIniFile::GetStrings(TStrings* List) const {
  WithinUpdate(*List, [&] {
    for (const auto& line : FDoc->Lines()) List->Add(line);
  });
}

void TMemIniFile::SetStrings(TStrings* List) { FDoc->Parse(List->Text()); }

// Without Reload the content in memory stays, and the next UpdateFile writes it under the new
// name. With Reload, unsaved changes are dropped.
void TMemIniFile::Rename(const String& FileName, bool Reload) {
  SetFileName(FileName);
  if (Reload) LoadValues();
}

bool TMemIniFile::CaseSensitive() const { return FDoc->CaseSensitive; }
void TMemIniFile::SetCaseSensitive(bool Value) { FDoc->CaseSensitive = Value; }
