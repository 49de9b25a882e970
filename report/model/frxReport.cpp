#include "report/model/frxReport.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Filer.h"
#include "core/Format.h"
#include "core/IniFiles.h"
#include "core/Registry.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Messages.h"
#include "gui/Pictures.h"
#include "gui/Timers.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxExpressionCache.h"
#include "report/model/frxFormUtils.h"
#include "report/text/frxGraphicUtils.h"
#include "report/model/frxOptions.h"
#include "report/model/frxPages.h"
#include "report/common/frxKind.h"
#include "report/common/frxPrinter.h"
#include "report/common/frxRes.h"
#include "report/model/frxStyles.h"
#include "report/model/frxVariables.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"
#include "script/fs_iscript.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <memory>

const char* const TfrxReport::LibraryVersion = "3.23.7";
const char* const TfrxReport::DefaultIniFile = "\\Software\\Zude Vizerav";

KELM_PUBLISH(TfrxReport) { Published(b); }

TfrxReport::TfrxReport(TComponent* AOwner)
    : TfrxComponent(AOwner),
      FEngineOptions(std::make_unique<TfrxEngineOptions>()),
      FPreviewOptions(std::make_unique<TfrxPreviewOptions>()),
      FPrintOptions(std::make_unique<TfrxPrintOptions>()),
      FReportOptions(std::make_unique<TfrxReportOptions>(this)),
      FScriptText(std::make_unique<TStringList>()),
      FDataSets(std::make_unique<TfrxReportDataSets>(this)),
      FOfferedDataSets(std::make_unique<TfrxReportDataSets>(this)),
      FVariables(std::make_unique<TfrxVariables>()),
      FStyles(std::make_unique<TfrxStyles>(this)),
      FSystemVariables(std::make_unique<TStringList>()),
      FStoredPages(std::make_unique<TStringList>()),
      FErrors(std::make_unique<TStringList>()),
      FScript(TfsScript::WithModules()),
      FExpressionCache(std::make_unique<TfrxExpressionCache>(FScript.get())) {
  MarkAsReport();
  FScript->SetHighByteIdentChars(true);
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
  InstallReportCursors();  // the screen exists once reports are made, not at library start
  Clear();
  // Every report keeps its prepared pages in a store of its own.
  assert(PreviewPagesFactory && EngineFactory);
  SetPreviewPages(PreviewPagesFactory(this));
  SetEngine(EngineFactory(this));
}

TfrxReport::~TfrxReport() {
  if (FPrepareWindow) DeallocateHWnd(FPrepareWindow);
  DropTree();  // the pages go while the name index still exists
  SetPreview(nullptr);
  if (FPreviewForm) FPreviewForm->RemoveFreeNotification(this);
}

// ---- the name index

void TfrxReport::IndexAdd(TfrxComponent* Object) {
  if (!FDroppingTree) FNameIndex.Add(Object);
}

void TfrxReport::IndexRemove(TfrxComponent* Object) {
  if (!FDroppingTree) FNameIndex.Remove(Object);
}

// Drops every object of the tree; the index goes at once instead of one object at a time, and
// names asked for meanwhile are looked for in what is left of the tree.
void TfrxReport::DropTree() {
  TRestore<bool> dropping(FDroppingTree, true);
  FNameIndex.Clear();
  TfrxComponent::Clear();
}

void TfrxReport::IndexSubtree(TfrxComponent* Object, bool Add) {
  Add ? IndexAdd(Object) : IndexRemove(Object);
  for (int i = 0; i < Object->ObjectCount(); ++i) IndexSubtree(Object->Objects(i), Add);
}

TfrxComponent* TfrxReport::FindObject(const String& AName) const {
  if (AName.empty() || FDroppingTree) return TfrxComponent::FindObject(AName);
  bool several = false;
  TfrxComponent* found = FNameIndex.Find(AName, &several);
  // Two objects of one name (moved in from elsewhere): the first in tree order answers.
  return several ? TfrxComponent::FindObject(AName) : found;
}

void TfrxReport::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  // Through the class table: every object read or built is named, and a failed cast across the
  // libraries compares type names.
  auto* object = KindOf<TfrxComponent>(AComponent);
  if (!object || object->FindParentReport() != this) {
    TfrxComponent::ValidateRename(AComponent, CurName, NewName);
    return;
  }
  // The objects of the tree are the components this report owns: the index answers for them.
  if (NewName.empty() || SameText(CurName, NewName)) return;
  TfrxComponent* other = FindObject(NewName);
  if (other && other != object) throw EComponentError(Format(SDuplicateName, {NewName}));
}

// ---- content

void TfrxReport::AddPlayError(const String& Name, const String& Why) {
  const String line = NamedPictureProblem(Name, Why);
  FPlayErrors.insert(line);
  FErrors->Add(line);
}

void TfrxReport::Clear() {
  DropTree();
  FFileEncoding = TfrxXMLEncoding();
  FDataSets->Clear();
  FVariables->Clear();
  FEngineOptions->Clear();
  FPreviewOptions->Clear();
  FPrintOptions->Clear();
  FReportOptions->Clear();
  FStyles->Clear();
  FStoredPages->Clear();
  SetDataSet(nullptr);
  FDataSetName.clear();
  FDotMatrixReport = false;
  FScriptLanguage = "PascalScript";
  FScriptText->SetText("begin\r\n\r\nend.");
  FSystemVariables->SetCommaText("Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#");
  FOnRunDialogs.clear();
  FOnStartReport.clear();
  FOnStopReport.clear();
}

namespace {

// A stored password is its characters moved 10 codes down (up again on load), modulo 256 for
// single-byte codes. Characters above them move within their own range, so any password
// survives the round trip.
String PasswordTransform(const String& Password, int Delta) {
  WideString w = Utf8ToUtf16(Password);
  for (WideChar& c : w) {
    int code = c;
    if (code < 256) code = (code + Delta + 256) % 256;
    else code = 256 + (code - 256 + Delta + (0x10000 - 256)) % (0x10000 - 256);
    c = static_cast<WideChar>(code);
  }
  return Utf16ToUtf8(w);
}

// The name of the file a stream reads, for messages; '' for other streams.
String StreamFileName(TStream* Stream) {
  auto* file = dynamic_cast<TFileStream*>(Stream);
  return file ? file->FileName() : String();
}

}  // namespace

void TfrxReport::LoadFromStream(TStream* Stream) { LoadDefinition(Stream, nullptr); }

void TfrxReport::LoadFromItem(TfrxXMLItem* Item) { LoadDefinition(nullptr, Item); }

void TfrxReport::LoadDefinition(TStream* Stream, TfrxXMLItem* Item) {
  FErrors->Clear();
  // Only the content, two engine options and the outline options come from a definition.
  TfrxEngineOptions engine;
  engine.Assign(FEngineOptions.get());
  TfrxPreviewOptions preview;
  preview.Assign(FPreviewOptions.get());
  TRestore<String> iniFile(FIniFile);
  TRestore<TfrxCustomPreview*> previewControl(FPreview);
  TRestore<bool> oldStyle(FOldStyleProgress), showProgress(FShowProgress), storeInDFM(FStoreInDFM);
  Extended designLeft = Left(), designTop = Top();
  TScopeExit restore([&] {
    bool convertNulls = FEngineOptions->ConvertNulls(), doublePass = FEngineOptions->DoublePass();
    FEngineOptions->Assign(&engine);
    FEngineOptions->SetConvertNulls(convertNulls);
    FEngineOptions->SetDoublePass(doublePass);
    bool expand = FPreviewOptions->OutlineExpand(), visible = FPreviewOptions->OutlineVisible();
    int width = FPreviewOptions->OutlineWidth();
    FPreviewOptions->Assign(&preview);
    FPreviewOptions->SetOutlineExpand(expand);
    FPreviewOptions->SetOutlineVisible(visible);
    FPreviewOptions->SetOutlineWidth(width);
    SetLeft(designLeft);
    SetTop(designTop);
  });
  try {
    if (Stream) TfrxComponent::LoadFromStream(Stream);
    else TfrxComponent::LoadFromItem(Item);
  } catch (const Exception& e) {
    // Nothing of a definition that cannot be read stays, and the reason names the file.
    String file = Stream ? StreamFileName(Stream) : String();
    String message = file.empty() ? e.Message() : file + ": " + e.Message();
    Clear();
    FErrors->Clear();
    FErrors->Add(message);
    throw EfrxFormatError(message);
  }
  FReportOptions->SetPassword(PasswordTransform(FReportOptions->Password(), 10));
  if (FReloading || FReportOptions->CheckPassword()) {
    // A definition read back (after a run, an undo, a preview from the designer) says nothing
    // new: what it holds was named when it was first read, or is named by the run.
    if (FErrors->Count() > 0 && !FReloading)
      ReportErrorByMode(this, ReportResources()->TextOf("clErrors") + "\r\n" + FErrors->Text());
  } else {
    Clear();
  }
}

template <class F> void TfrxReport::SaveDefinition(F&& Write) {
  String password = FReportOptions->Password();
  FReportOptions->SetPrevPassword(password);
  TScopeExit restorePassword([&] { FReportOptions->SetPassword(password); });
  FReportOptions->SetPassword(PasswordTransform(password, -10));
  TRestore<TfrxCustomPreview*> preview(FPreview, nullptr);  // never written
  Write();
}

void TfrxReport::SaveToStream(TStream* Stream, bool SaveChildren, bool SaveDefaultValues) {
  SaveDefinition([&] { TfrxComponent::SaveToStream(Stream, SaveChildren, SaveDefaultValues); });
}

void TfrxReport::SaveToItem(TfrxXMLItem* Item, bool SaveChildren, bool SaveDefaultValues) {
  SaveDefinition([&] { TfrxComponent::SaveToItem(Item, SaveChildren, SaveDefaultValues); });
}

void TfrxReport::SaveForRun(TfrxSavedTree& Saved) {
  SaveDefinition([&] {
    TfrxXMLSerializer serializer(nullptr);
    serializer.SetOwner(this);
    serializer.SaveTree(this, Saved);
  });
}

bool TfrxReport::PutBack(const TfrxSavedTree& Saved) {
  bool back = false;
  SaveDefinition([&] {
    TfrxXMLSerializer serializer(nullptr);
    serializer.SetOwner(this);
    SetCurrentSerializer(&serializer);
    TScopeExit reading([this] { SetCurrentSerializer(nullptr); });
    back = serializer.PutBack(this, Saved);
  });
  return back;
}

bool TfrxReport::LoadFromFile(const String& AFileName, bool ExceptionIfNotFound) {
  Clear();
  FFileName.clear();
  bool exists = FileExists(AFileName);
  if (exists || ExceptionIfNotFound) {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);  // EFOpenError when missing
    LoadFromStream(&stream);
    FFileName = AFileName;
  }
  return exists;
}

// The report goes to a file beside the target that replaces it only when whole: a write that
// fails (a full disk) keeps the old report instead of leaving it cut short.
void TfrxReport::SaveToFile(const String& AFileName) {
  TBufferedFileStream stream(AFileName);
  SaveToStream(&stream, true, false);
  stream.Commit();
}

TfrxPage* TfrxReport::PageAt(int Index) const { return dynamic_cast<TfrxPage*>(Objects(Index)); }

void TfrxReport::AssignStyles(TfrxStyles* AStyles) {
  if (!AStyles) {
    FStyles->Clear();
    return;
  }
  FStyles->Assign(AStyles);
  FStyles->SetName(AStyles->Name());
  FStyles->ApplyToMemos();
}

TfrxDrawText& TfrxReport::DrawTextEngine() {
  if (!FDrawText) FDrawText = std::make_unique<TfrxDrawText>();
  return *FDrawText;
}

// ---- data sets

void TfrxReport::SetDataSet(TfrxDataSet* Value) {
  if (FDataSet && FDataSet != Value && !FDataSets->FindItemOf(FDataSet)) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : String();
  if (Value) Value->FreeNotification(this);
}

String TfrxReport::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxReport::SetDataSetName(const String& Value) {
  FDataSetName = Value;
  if (Value.empty()) {
    SetDataSet(nullptr);
    return;
  }
  if (TfrxDataSet* found = TfrxDataSet::FindByUserName(nullptr, Value, this)) SetDataSet(found);
}

TfrxDataSet* TfrxReport::GetDataset(const String& Alias) const {
  TfrxDataSetItem* item = FDataSets->FindItemByName(Alias);
  return item ? item->DataSet() : nullptr;
}

String TfrxReport::AliasOfDataSet(TfrxDataSet* ADataSet) const {
  if (!ADataSet) return String();
  if (FDataSets->FindItemOf(ADataSet)) return ADataSet->UserName();
  String text = ReportResources()->TextOf("clDSNotIncl");
  return text.find("%s") != String::npos ? Format(text, {ADataSet->UserName()}) : text;
}

void TfrxReport::SplitDataSetField(const String& Text, TfrxDataSet*& ADataSet, String& Field) const {
  ++ExpressionWork().Splits;
  ADataSet = nullptr;
  Field.clear();
  std::size_t p = Text.find(".\"");
  if (p == String::npos) return;
  ADataSet = GetDataset(Text.substr(0, p));
  if (Text.size() >= p + 3) Field = Text.substr(p + 2, Text.size() - p - 3);
}

void TfrxReport::ListDataSets(TStrings* List, bool SkipUserDataSets) const {
  List->Clear();
  TClass userClass = GetClass("TfrxUserDataSet");
  for (int i = 0; i < FDataSets->Count(); ++i) {
    TfrxDataSet* ds = FDataSets->Items(i)->DataSet();
    if (!ds || (SkipUserDataSets && userClass && ds->InheritsFrom(userClass))) continue;
    List->AddObject(ds->UserName(), ds);
  }
}

std::unique_ptr<TCustomIniFile> TfrxReport::OpenSettingsStore() const {
  if (StartsText("\\Software\\", FIniFile)) return std::make_unique<TRegistryIniFile>(FIniFile);
  return std::make_unique<TIniFile>(FIniFile);
}

void TfrxReport::ApplyPrinterOption() {
  int index = ReportPrinters()->IndexOfName(FPrintOptions->Printer());
  if (index != -1) ReportPrinters()->SelectPrinter(index);
}

void TfrxReport::SetPreview(TfrxCustomPreview* Value) {
  if (FPreview == Value) return;
  if (FPreview) {
    static_cast<TComponent*>(FPreview)->RemoveFreeNotification(this);
    if (!Value) {
      FPreview->SetReport(nullptr);
      FPreview->SetPreviewPages(nullptr);
      FPreviewForm = nullptr;
    }
  }
  FPreview = Value;
  if (FPreview) {
    static_cast<TComponent*>(FPreview)->FreeNotification(this);
    FPreview->SetReport(this);
    FPreview->SetPreviewPages(FPreviewPages.get());
    FPreview->AttachReport(this);
  }
}

String TfrxReport::DisplayTypeName() const { return ReportResources()->TextOf("obReport"); }

void TfrxReport::Notification(TComponent* AComponent, TOperation Operation) {
  // The report's own objects come and go by the thousand with every load; telling each of
  // them of every other would make a load quadratic. An object that refers to another object
  // of the report subscribes to it (FreeNotification) instead.
  // (While an object is being made it is not a report object yet: ownership is the test.)
  bool ownObject = AComponent && AComponent->Owner() == this;
  if (!ownObject) TfrxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) {
    FDataSet = nullptr;
    FDataSetName.clear();
  }
  bool removed = false;
  for (int i = FDataSets->Count() - 1; i >= 0; --i)
    if (FDataSets->Items(i)->DataSet() == AComponent) {
      FDataSets->Delete(i);
      removed = true;
    }
  // No binding goes on reading a data set that is gone.
  if (removed && FExpressionCache) FExpressionCache->Retire();
  for (int i = FOfferedDataSets->Count() - 1; i >= 0; --i)
    if (FOfferedDataSets->Items(i)->DataSet() == AComponent) FOfferedDataSets->Delete(i);
  if (removed && FDesigner) FDesigner->RefreshDataTree();
  if (FPreview && AComponent == static_cast<TComponent*>(FPreview)) FPreview = nullptr;
  if (FPreviewForm && AComponent == FPreviewForm) FPreviewForm = nullptr;
}

// ---- streaming: defined properties and the layout's pages

bool TfrxReport::IsSerializing() const { return IsWriting() || FCurrentSerializer; }

void TfrxReport::DefineProperties(TFiler* Filer) {
  TfrxComponent::DefineProperties(Filer);
  // The design position on the form that holds the report.
  Filer->DefineProperty(
      "Left", [this](TReader* r) { SetLeft(r->ReadInteger()); },
      [this](TWriter* w) { w->WriteInteger(static_cast<Int64>(std::lround(Left()))); }, std::lround(Left()) != 0);
  Filer->DefineProperty(
      "Top", [this](TReader* r) { SetTop(r->ReadInteger()); },
      [this](TWriter* w) { w->WriteInteger(static_cast<Int64>(std::lround(Top()))); }, std::lround(Top()) != 0);
  // A definition states all three collections; a layout only those with items.
  bool always = IsWriting();
  Filer->DefineProperty(
      "Datasets", [this](TReader* r) { ReadReportCollection(FDataSets.get(), r, this); },
      [this](TWriter* w) { WriteReportCollection(FDataSets.get(), w, this); }, always || FDataSets->Count() > 0);
  Filer->DefineProperty(
      "Variables", [this](TReader* r) { ReadReportCollection(FVariables.get(), r, this); },
      [this](TWriter* w) { WriteReportCollection(FVariables.get(), w, this); }, always || FVariables->Count() > 0);
  Filer->DefineProperty(
      "Style", [this](TReader* r) { ReadReportCollection(FStyles.get(), r, this); },
      [this](TWriter* w) { WriteReportCollection(FStyles.get(), w, this); }, always || FStyles->Count() > 0);
  if (IsSerializing()) return;
  Filer->DefineProperty(
      "StoredPages",
      [this](TReader* r) {
        FStoredPages->Clear();
        r->ReadListBegin();
        while (!r->EndOfList()) FStoredPages->Add(r->ReadString());
        r->ReadListEnd();
      },
      [this](TWriter* w) {
        TStringList lines;
        WriteStoredPages(&lines);
        w->WriteListBegin();
        for (int i = 0; i < lines.Count(); ++i) w->WriteString(lines.Strings(i));
        w->WriteListEnd();
      },
      FStoredPages->Count() > 0 || ObjectCount() > 0);
}

bool TfrxReport::StoredPagesReadable() const {
  // Every element the text names must be a report class this program has.
  String text = FStoredPages->Text();
  for (std::size_t p = text.find('<'); p != String::npos; p = text.find('<', p + 1)) {
    std::size_t e = p + 1;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_')) ++e;
    if (e == p + 1) continue;  // a closing tag
    TClass cls = GetClass(text.substr(p + 1, e - p - 1));
    if (!cls || !cls->InheritsFrom(TfrxComponent::StaticClass()) || cls->InheritsFrom(TfrxReport::StaticClass()))
      return false;
  }
  return true;
}

void TfrxReport::Loaded() {
  TfrxComponent::Loaded();
  if (FStoredPages->Count() > 0 && StoredPagesReadable()) ReadStoredPages();
}

void TfrxReport::ReadStoredPages() {
  String text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<pages>\r\n" + FStoredPages->Text() + "</pages>\r\n";
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  stream.SetPosition(0);
  TfrxXMLDocument doc;
  doc.SetEncoding(OwnXMLText());  // the layout's own text
  try {
    doc.ReadFromStream(&stream, false);
  } catch (const Exception& e) {
    FErrors->Add("StoredPages: " + e.Message());  // kept as text, written back unchanged
    return;
  }
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(this);
  serializer.SetEncoding(FFileEncoding);  // how the pages' collections were written
  TRestore<TfrxXMLSerializer*> current(FCurrentSerializer, &serializer);
  serializer.ReadChildren(doc.Root(), this);
  FErrors->AddStrings(serializer.Errors());
  FStoredPages->Clear();
}

void TfrxReport::WriteStoredPages(TStrings* Lines) {
  if (FStoredPages->Count() > 0) {
    Lines->Assign(FStoredPages.get());
    return;
  }
  TfrxXMLDocument doc;
  doc.SetEncoding(OwnXMLText());  // kept as text in the layout
  doc.SetAutoIndent(true);
  doc.Root()->SetName("pages");
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(this);
  for (int i = 0; i < ObjectCount(); ++i) serializer.WriteObject(Objects(i), doc.Root()->AddChild(), true, false);
  TMemoryStream stream;
  doc.WriteToStream(&stream);
  String text(static_cast<std::size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(text.data(), stream.Size());
  TStringList all;
  all.SetText(text);
  // Lines between <pages> and </pages>, one level less indented.
  for (int i = 2; i + 1 < all.Count(); ++i) Lines->Add(all.Strings(i).substr(std::min<std::size_t>(2, all.Strings(i).size())));
}
