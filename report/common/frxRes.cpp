/*
 * Answers requests for texts, toolbar pictures and help pages from one process-wide object. Texts
 * lie in a list in order of arrival, and a second list, sorted by key, holds their positions;
 * built-in blocks and language files all enter through MergeLines, where a later text replaces an
 * earlier one of the same key. After a load, the texts of the script engine's messages are passed
 * on to that engine. Picture lists are filled on first request. The built-in texts are merged
 * while the program starts, before any language file can replace them.
 */
#include "report/common/frxRes.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/ImgList.h"
#include "gui/Pictures.h"
#include "report/common/frxChm.h"
#include "report/common/frxUnicodeUtils.h"
#include "report/common/frxUtils.h"
#include "report/common/frxrcClass.h"
#include "report/common/frxrcExports.h"
#include "script/fs_iconst.h"

#include <algorithm>
#include <cassert>

namespace {

// The help topic of each window class.
const struct { const char* ClassName; const char* Topic; } kHelpTopics[] = {
    {"TfrxDesignerForm", "Designer/Designer.htm"},
    {"TfrxOptionsEditor", "Designer/Designer options.htm"},
    {"TfrxReportEditorForm", "Designer/Report settings.htm"},
    {"TfrxPageEditorForm", "Designer/Page options.htm"},
    {"TfrxCrossEditorForm", "Cross-tab reports/Cross-tab reports.htm"},
    {"TfrxChartEditorForm", "Diagrams/Diagrams.htm"},
    {"TfrxSyntaxMemo", "Script/Script.htm"},
    {"TfrxDialogPage", "Dialogue forms/Dialogue forms.htm"},
    {"TfrxDialogComponent", "Data access components/Data access components.htm"},
    {"TfrxVarEditorForm", "Creating reports/Variables.htm"},
    {"TfrxHighlightEditorForm", "Creating reports/Conditional highlighting.htm"},
    {"TfrxSysMemoEditorForm", "Creating reports/Inserting aggregate function.htm"},
    {"TfrxFormatEditorForm", "Creating reports/Values formatting.htm"},
    {"TfrxGroupEditorForm", "Creating reports/Report with groups.htm"},
    {"TfrxPictureEditorForm", "Creating reports/'Picture' object.htm"},
    {"TfrxMemoEditorForm", "Creating reports/The 'Text' object.htm"},
    {"TfrxSQLEditorForm", "Data access components/TfrxADOQuery.htm"},
};

// The keys of the script engine's messages, in the order they are refreshed.
const char* const kScriptMessageKeys[] = {
    "SLangNotFound", "SInvalidLanguage", "SIdRedeclared",  "SUnknownType",     "SIncompatibleTypes", "SIdUndeclared",
    "SClassRequired", "SIndexRequired",  "SStringError",   "SClassError",      "SArrayRequired",     "SVarRequired",
    "SNotEnoughParams", "STooManyParams", "SLeftCantAssigned", "SForError",    "SEventError",
};

// Calls Put for every key=text line with both parts non-empty.
template <class F> void ForEachEntry(const String& Lines, F Put) {
  // The first equals sign splits the line, so "a=b=c" gives key "a" and text "b=c". Lines such as
  // "=x", "x=" or "x" are skipped, and blanks are kept. CR, LF and CR LF each end one line.
  std::size_t i = 0;
  const std::size_t n = Lines.size();
  while (i < n) {
    std::size_t end = Lines.find_first_of("\r\n", i);
    if (end == String::npos) end = n;
    std::string_view line(Lines.data() + i, end - i);
    std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0 && eq + 1 < line.size())
      Put(String(line.substr(0, eq)), String(line.substr(eq + 1)));
    i = end;
    if (i < n && Lines[i] == '\r') ++i;
    if (i < n && Lines[i] == '\n') ++i;
  }
}

std::unique_ptr<TCustomImageList> NewImageList(int Size) {
  return std::unique_ptr<TCustomImageList>(TCustomImageList::CreateSize(Size, Size));
}

// Passes false for ClearImages because the getters come here only while their list is empty.
void LoadStrip(const char* Name, TfrxResources* R, void (TfrxResources::*Load)(TBitmap*, bool)) {
  TBitmap strip;
  strip.LoadFromResourceName(Name);
  (R->*Load)(&strip, false);
}

}  // namespace

// The picture sizes must match those the Load methods cut their strips into: 22 for the palette,
// 16 for the others.
TfrxResources::TfrxResources()
    : FToolImages(NewImageList(16)),
      FDisabledToolImages(NewImageList(16)),
      FPaletteImages(NewImageList(22)),
      FPreviewImages(NewImageList(16)),
      FLanguages(std::make_unique<TStringList>()) {
  ScanLanguageFiles();
}

TfrxResources::~TfrxResources() = default;

// A binary search that ignores case, so FKeys must stay sorted by AnsiCompareText. When the key is
// missing, the result is the position where it has to be inserted to keep that order.
int TfrxResources::FindKey(const String& Key, bool& Found) const {
  auto at = std::lower_bound(FKeys.begin(), FKeys.end(), Key,
                             [](const std::pair<String, int>& e, const String& k) { return AnsiCompareText(e.first, k) < 0; });
  Found = at != FKeys.end() && AnsiCompareText(at->first, Key) == 0;
  return static_cast<int>(at - FKeys.begin());
}

String TfrxResources::TextOf(const String& Key) const {
  bool found;
  int i = FindKey(Key, found);
  // An unknown key comes back as its own text, so a missing entry shows up as the key and not as a
  // blank.
  return found ? FTexts[static_cast<std::size_t>(FKeys[static_cast<std::size_t>(i)].second)] : Key;
}

void TfrxResources::PutText(const String& Key, const String& Text) {
  bool found;
  int i = FindKey(Key, found);
  if (found) {
    FTexts[static_cast<std::size_t>(FKeys[static_cast<std::size_t>(i)].second)] = Text;
    return;
  }
  // Texts are only ever appended, which keeps the positions stored in FKeys valid. With three
  // texts present, the new one gets position 3, and its key goes in at the place FindKey returned.
  FTexts.push_back(Text);
  FKeys.insert(FKeys.begin() + i, {Key, static_cast<int>(FTexts.size()) - 1});
}

void TfrxResources::MergeLines(const String& Lines) {
  ForEachEntry(Lines, [this](const String& k, const String& t) { PutText(k, t); });
}

void TfrxResources::Clear() {
  // Both lists have to be emptied together, since the keys point into the texts.
  FKeys.clear();
  FTexts.clear();
}

void TfrxResources::LoadLanguageFile(const String& FileName) {
  // A missing file is ignored and the current texts stay.
  if (!FileExists(FileName)) return;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadLanguageStream(&stream);
}

void TfrxResources::LoadLanguageStream(TStream* Stream) {
  Int64 n = Stream->Size() - Stream->Position();
  // Reads from the stream's current position to its end. A position past the end would give a
  // negative count, which is raised to 0 before it becomes a size.
  String bytes(static_cast<std::size_t>(std::max<Int64>(n, 0)), '\0');
  Stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  // A text file as the system reads every one: its mark, UTF-8, else the code page.
  const String text = TextFileToUtf8(bytes);
  // Cleared only after reading and converting succeeded, so a failed read keeps the old texts. The
  // new language replaces the whole table: keys it lacks then show as themselves.
  Clear();
  MergeLines(text);
  RefreshScriptMessages();
}

void TfrxResources::RefreshScriptMessages() {
  for (const char* key : kScriptMessageKeys) {
    // A key without a text sets the key itself as the message. The assertion catches a key in the
    // list above that the script engine does not know.
    bool known = SetScriptMessage(key, TextOf(key));
    assert(known);
    (void)known;
  }
}

void TfrxResources::ScanLanguageFiles() {
  FLanguages->Clear();
  TSearchRec rec;
  for (int r = FindFirst(ProgramFolder() + "*.frc", faAnyFile, rec); r == 0; r = FindNext(rec)) {
    // Lower case first, so that the extension is found however it is written: "GERMAN.FRC" becomes
    // "German". The cast to unsigned char is needed because toupper is undefined for negative
    // values.
    String name = LowerCase(rec.Name);
    if (!name.empty()) name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
    std::size_t at = name.find(".frc");
    if (at != String::npos) name.erase(at, 4);
    FLanguages->Add(name);
  }
  FindClose(rec);
  FLanguages->Sort();
}

TCustomImageList* TfrxResources::ToolImages() {
  // Loads the built-in strip only while the list is empty, so pictures supplied earlier through
  // LoadToolImages are kept.
  if (FToolImages->Count() == 0) LoadStrip("frxBUTTONS", this, &TfrxResources::LoadToolImages);
  return FToolImages.get();
}

TCustomImageList* TfrxResources::PaletteImages() {
  if (FPaletteImages->Count() == 0) LoadStrip("frxOBJECTS", this, &TfrxResources::LoadPaletteImages);
  return FPaletteImages.get();
}

TCustomImageList* TfrxResources::PreviewImages() {
  if (FPreviewImages->Count() == 0) LoadStrip("PREVIEWBUTTONS", this, &TfrxResources::LoadPreviewImages);
  return FPreviewImages.get();
}

void TfrxResources::LoadToolImages(TBitmap* Strip, bool ClearImages) {
  if (ClearImages) {
    // Both lists are cleared together because one strip fills both, and a picture and its disabled
    // form must share an index.
    FToolImages->Clear();
    FDisabledToolImages->Clear();
  }
  AddStripToImageList(Strip, 16, 16, FToolImages.get(), FDisabledToolImages.get());
}

void TfrxResources::LoadPaletteImages(TBitmap* Strip, bool ClearImages) {
  if (ClearImages) FPaletteImages->Clear();
  // Palette and preview pictures have no disabled form, hence the null list.
  AddStripToImageList(Strip, 22, 22, FPaletteImages.get(), nullptr);
}

void TfrxResources::LoadPreviewImages(TBitmap* Strip, bool ClearImages) {
  if (ClearImages) FPreviewImages->Clear();
  AddStripToImageList(Strip, 16, 16, FPreviewImages.get(), nullptr);
}

String TfrxResources::HelpPathFor(const TObject* Window) const {
  if (Window) {
    // Compares the exact class name, so a descendant of a listed class is not matched. A match
    // gives the help file, "::/" and the topic, as in "::/Script/Script.htm" for TfrxSyntaxMemo;
    // otherwise the help file alone is returned.
    String name = Window->ClassName();
    for (const auto& row : kHelpTopics)
      if (SameText(name, row.ClassName)) return FHelpFile + "::/" + row.Topic;
  }
  return FHelpFile;
}

void TfrxResources::ShowHelpFor(const TObject* Window) {
  // Help may be asked for with no application or main form; the owner handle is then 0.
  TForm* main = Application ? Application->MainForm() : nullptr;
  ShowHtmlHelp(main ? static_cast<std::uintptr_t>(main->Handle()) : 0, HelpPathFor(Window));
}

TfrxResources* ReportResources() {
  // Made on the first call, so code that runs during start-up can use it whatever the order of
  // initialisation.
  static std::unique_ptr<TfrxResources> table = std::make_unique<TfrxResources>();
  return table.get();
}

// Numbered texts share the table with named ones: the key is the number in decimal.
String ResourceText(int Id) { return ReportResources()->TextOf(std::to_string(Id)); }

void InitReportResources() {
  TfrxResources* r = ReportResources();
  r->MergeLines(ReportResourceBlock());
  r->MergeLines(RunResourceBlock());
  // The script messages are taken from the two blocks above; texts merged after this point reach
  // the script engine only at the next refresh.
  r->RefreshScriptMessages();
  r->MergeLines(ExportResourceBlock());
}

namespace {
// The library's start-up: the script engine has set its English messages by now (it is
// loaded first), so the table's texts replace them.
[[maybe_unused]] const bool kReportTextsMerged = (InitReportResources(), true);
}  // namespace
