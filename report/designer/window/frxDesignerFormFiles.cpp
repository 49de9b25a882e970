// The designer window's report files and settings: new report, open, save, the recent-file
// list, the layout and options in the report's settings store, and the language menu.
#include "report/designer/window/frxDesignerForm.h"

#include "report/designer/code/frxCodeUtils.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesgnWorkspace1.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/window/frxReportTree.h"
#include "report/designer/base/frxSampleFormat.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/model/frxBands.h"
#include "report/designtime/frxDock.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

#include "core/FileUtils.h"
#include "core/IniFiles.h"
#include "core/Registry.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/Format.h"
#include "core/UserTexts.h"
#include "core/SysUtils.h"
#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "gui/ToolBar.h"

#include <algorithm>
#include <initializer_list>

namespace {

const char* const kFormSection = "Form.TfrxDesignerForm";
const char* const kInspectorSection = "Form.TfrxObjectInspector";

// The band height of a new report, in pixels, by the measuring unit: 6 mm, 0.3 in, 20 pixels
// or 17 pixels for characters.
Extended NewBandHeight(TfrxRulerUnits Units) {
  switch (Units) {
    case ruCM: return 22.68;
    case ruInches: return 28.8;
    case ruPixels: return 20;
    case ruChars: return 17;
  }
  return 20;
}

// The stored language lives beside the designer's settings under this key.
String ResourcesKey() { return String(TfrxReport::DefaultIniFile) + "\\Resources"; }

}  // namespace

std::array<TfrxToolBar*, 5> TfrxDesignerForm::ToolBars() const {
  return {StandardTB, TextTB, FrameTB, AlignTB, ExtraToolsTB};
}

void TfrxDesignerForm::FitToolBars() {
  for (TfrxToolBar* bar : ToolBars()) {
    for (int i = 0; i < bar->ControlCount(); ++i) {
      auto* inner = dynamic_cast<TToolBar*>(bar->Controls(i));
      if (!inner) continue;
      int right = 0;
      for (int j = 0; j < inner->ControlCount(); ++j)
        if (TControl* c = inner->Controls(j); c->Visible()) right = std::max(right, c->Left() + c->Width());
      inner->SetWidth(right);
    }
    bar->FitToButtons();
  }
}

namespace {

// A dock tree of the default layout: the named windows top to bottom, sharing the height
// evenly, as the dock sites save it.
String DefaultDockData(std::initializer_list<const char*> Windows, int Width) {
  String text = "kelm-dock-tree 1\nwidth " + IntToStr(Width) + "\n";
  for (const char* w : Windows) text += String("zone 100 1 ") + w + "\n";
  TMemoryStream data;
  data.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  return StreamToHex(&data);
}

}  // namespace

String TfrxDesignerForm::DefaultLayoutText() {
  return "[Form.TfrxObjectInspector];Width=159;SplitPos=75;Split1Pos=65;Dock=LeftDockSite2;"
         "[Form.TfrxDesignerForm];EditAfterInsert=1;Maximized=1;"
         "[Form.TfrxDataTreeForm];Width=143;Dock=RightDockSite;"
         "[Form.TfrxReportTreeForm];Width=159;Dock=LeftDockSite2;"
         "[ToolBar.StandardTB];Float=0;Visible=1;Left=0;Top=0;Width=576;Height=27;Dock=DockTop;"
         "[ToolBar.TextTB];Float=0;Visible=1;Left=0;Top=27;Width=651;Height=27;Dock=DockTop;"
         "[ToolBar.FrameTB];Float=0;Visible=1;Left=651;Top=27;Width=305;Height=27;Dock=DockTop;"
         "[ToolBar.AlignTB];Visible=0;"
         "[ToolBar.ExtraToolsTB];Visible=0;"
         "[Dock.LeftDockSite2];Data=" +
         DefaultDockData({"frxReportTreeForm", "frxObjectInspector"}, 159) +
         ";"
         "[Dock.RightDockSite];Data=" +
         DefaultDockData({"frxDataTreeForm"}, 143);
}

// ---------------------------------------------------------------- the save question

bool TfrxDesignerForm::CheckSaveChanges(bool UseEvent) {
  if (!Modified()) return true;
  switch (AskSaveChanges()) {
    // A save that did not happen (dialog cancelled, write failed) must not lose the changes.
    case IDYES: return SaveReport(false, UseEvent);
    case IDNO: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- new report

void TfrxDesignerForm::ApplyReportDefaults() {
  TfrxDesigner* d = TfrxDesigner::Current();
  String language = d ? d->DefaultScriptLanguage() : String("PascalScript");
  Report()->SetScriptLanguage(language);
  TStringList script;
  MakeEmptyScript(&script, language);
  FCodeWindow->SetLines(&script);
  FScriptFile.reset();  // a new script, from no file
  Report()->ScriptText()->Assign(&script);
  FCodeWindow->SetLanguageName(language);
  LangCB->SetItemIndex(LangCB->Items()->IndexOf(language));
  auto* page = dynamic_cast<TfrxReportPage*>(Report()->PageAt(0));
  if (!page) return;
  if (!d) {
    page->TakePrinterDefaults();
    return;
  }
  page->SetLeftMargin(d->DefaultLeftMargin());
  page->SetRightMargin(d->DefaultRightMargin());
  page->SetTopMargin(d->DefaultTopMargin());
  page->SetBottomMargin(d->DefaultBottomMargin());
  page->SetPaperSize(d->DefaultPaperSize());
  page->SetOrientation(d->DefaultOrientation());
}

void TfrxDesignerForm::NewReport() {
  if (Modified()) {
    int answer = AskSaveChanges();
    if (answer == IDCANCEL) return;
    // Yes saves as the save command does; a save that did not happen keeps the report.
    if (answer == IDYES && !SaveReport(false, false)) return;
  }
  Extended s = NewBandHeight(Units());
  Extended c = FWorkspace->CaptionHeight();
  if (TDesignerWorkspace* w = DesignerWorkspace()) w->SetTool(wtSelect);
  DropSelection();
  Report()->Clear();
  Report()->SetFileName("");

  auto* page = new TfrxReportPage(Report());
  page->SetParent(Report());
  page->SetName("Page1");
  ApplyReportDefaults();

  auto band = [&](TfrxBand* b, const char* Name, Extended Top) {
    b->SetParent(page);
    b->SetName(Name);
    b->SetTop(Top);
    b->SetHeight(s);
  };
  band(new TfrxReportTitle(page), "ReportTitle1", c);
  band(new TfrxMasterData(page), "MasterData1", 2 * c + 2 * s);
  auto* footer = new TfrxPageFooter(page);
  band(footer, "PageFooter1", 3 * c + 4 * s);

  auto* memo = new TfrxMemoView(footer);
  memo->SetParent(footer);
  memo->SetName("Memo1");
  memo->SetBounds((page->PaperWidth() - page->LeftMargin() - page->RightMargin() - 20) * 3.77953, 0, 75.59, 18.90);
  memo->SetHAlign(haRight);
  memo->Memo()->SetText("[Page#]");

  RebuildPageTabs(0);
  UpdateCaption();
  if (ClearUndo) ClearUndo();
  FlagModified(false);
}

void TfrxDesignerForm::NewReportCmdExecute(TObject*) {
  if (CheckOp(drDontCreateReport)) NewReport();
}

// ---------------------------------------------------------------- open

// Loads a file over the report. Whatever goes wrong (no such file, a file that is no report),
// the box names the reason and the report, its file name and the undo list stay as they were.
void TfrxDesignerForm::LoadReportFile(const String& FileName, bool) {
  TakeCodeText();
  // A failed open reads the report back from the undo list's last snapshot, taken after every
  // flagged change, rather than writing every object out here first; the script typed since
  // that snapshot is kept apart. Without a snapshot the report is written out as before.
  TMemoryStream kept;
  const bool haveSnapshot = FUndoBuffer->UndoCount() > 0;
  if (!haveSnapshot) Report()->SaveToStream(&kept, true, false);
  const String keptScript = Report()->ScriptText()->Text();
  String keptName = Report()->FileName();
  bool keptModified = Modified();
  String reason;
  DropSelection();
  try {
    if (!FileExists(FileName)) reason = Format(SCannotOpenFile, {FileName, SErrNoEntry});
    else Report()->LoadFromFile(FileName, true);
  } catch (const Exception& E) {
    reason = E.Message();
  }
  if (reason.empty()) {
    FScriptFile.reset();  // the opened report's script comes from no script file
    // The opened report's first undo snapshot is the file's own text: reading it back gives the
    // report just loaded, without writing every object out again. A report left without pages
    // (a refused password) gets a page first and is written out as usual.
    String loaded;
    const bool useFile = Report()->CountPages() > 0 && ReadFileToString(FileName, loaded);
    TRestore<const String*> snapshot(FSnapshotText, useFile ? &loaded : nullptr);
    RefreshFromReport();
    return;
  }
  {
    Report()->SetReloading(true);  // the report the designer held: no password asked again
    TScopeExit cleared([this] { Report()->SetReloading(false); });
    if (!haveSnapshot || !FUndoBuffer->ReadLastUndo(Report())) {
      kept.SetPosition(0);
      Report()->LoadFromStream(&kept);
    }
  }
  Report()->ScriptText()->SetText(keptScript);
  Report()->SetFileName(keptName);
  FCodeWindow->SetLines(Report()->ScriptText());
  RebuildPageTabs(0);
  TfrxCustomDesigner::FlagModified(keptModified);
  SaveCmd->SetEnabled(keptModified && CheckOp(drDontSaveReport));
  ShowErrorBox(ReportResources()->TextOf("dsCantLoad") + ": " + reason);
}

void TfrxDesignerForm::OpenReport(const String& FileName, bool UseEvent) {
  TfrxEngineOptions* engine = Report()->EngineOptions();
  TfrxSilentMode keptMode = engine->NewSilentMode();
  TScopeExit restoreMode([&] { engine->SetNewSilentMode(keptMode); });
  engine->SetNewSilentMode(simMessageBoxes);

  TfrxDesigner* d = TfrxDesigner::Current();
  if (!FileName.empty()) {
    if (!CheckSaveChanges(false)) return;
    LoadReportFile(FileName, false);
    return;
  }
  if (UseEvent && d && d->OnLoadReport()) {
    DropSelection();
    if (d->OnLoadReport()(Report())) RefreshFromReport();
    else RebuildPageTabs(0);
    return;
  }
  OpenDialog->SetFilter(ReportResources()->TextOf("2471"));
  if (d) OpenDialog->SetInitialDir(d->OpenDir());
  if (!OpenDialog->Execute()) return;
  String chosen = OpenDialog->FileName();
  if (!CheckSaveChanges(false)) return;
  LoadReportFile(chosen, true);
}

void TfrxDesignerForm::OpenCmdExecute(TObject* Sender) {
  if (CheckOp(drDontLoadReport)) OpenReport("", Sender == OpenCmd);
}

void TfrxDesignerForm::RecentFileClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item && CheckOp(drDontLoadReport)) OpenReport(item->Hint(), false);
}

// ---------------------------------------------------------------- save

// The new content goes to a file beside the target that replaces it only when whole, so a
// failed write keeps the old file.
bool TfrxDesignerForm::WriteReportFile(const String& FileName) {
  try {
    std::unique_ptr<TMemoryStream> data = FUndoBuffer->NewSnapshotStream();
    Report()->SaveToStream(data.get(), true, false);
    TBufferedFileStream file(FileName);
    file.WriteBuffer(data->Memory(), data->Size());
    file.Commit();
    FWritten = std::move(data);
    return true;
  } catch (const Exception& E) {
    ShowErrorBox(E.Message());
    return false;
  }
}

bool TfrxDesignerForm::SaveReport(bool SaveAs, bool UseEvent) {
  // Code typed since the last change is a change of its own, with its undo step, before the
  // save stamps the report and its snapshot takes the place of the last.
  if (FCodeWindow->GetTrimmedLines()->Text() != Report()->ScriptText()->Text()) FlagModified(true);
  TakeCodeText();
  Report()->ReportOptions()->SetLastChange(Now());
  TfrxDesigner* d = TfrxDesigner::Current();
  if (UseEvent && d && d->OnSaveReport()) {
    if (!d->OnSaveReport()(Report(), SaveAs)) return false;
    UpdateRecentFiles(Report()->FileName());
    UpdateCaption();
    FlagModified(false);
    return true;
  }
  bool written = false;
  if (SaveAs || Report()->FileName().empty()) {
    SaveDialog->SetFilter(ReportResources()->TextOf("dsRepFilter"));
    SaveDialog->SetFilterIndex(1);
    if (d) SaveDialog->SetInitialDir(d->SaveDir());
    if (SaveDialog->Execute()) {
      String name = ChangeFileExt(SaveDialog->FileName(), ".fr3");
      Report()->ReportOptions()->SetCompressed(false);
      written = WriteReportFile(name);
      // The report takes the new name only once it is written there.
      if (written) Report()->SetFileName(name);
    }
  } else {
    written = WriteReportFile(Report()->FileName());
  }
  UpdateRecentFiles(Report()->FileName());
  UpdateCaption();
  // The saved state's snapshot is the report just written, not a second serialisation.
  if (written) FlagModified(false);
  FWritten.reset();
  return written;
}

void TfrxDesignerForm::SaveCmdExecute(TObject* Sender) {
  if (!CheckOp(drDontSaveReport)) return;
  SaveReport(false, Sender == SaveCmd);
}

void TfrxDesignerForm::SaveAsCmdExecute(TObject* Sender) {
  if (!CheckOp(drDontSaveReport)) return;
  SaveReport(true, Sender == SaveAsCmd);
}

// ---------------------------------------------------------------- recent files

void TfrxDesignerForm::UpdateRecentFiles(const String& FileName) {
  if (!FileName.empty()) {
    int at = FRecentFiles->IndexOf(FileName);
    if (at >= 0) FRecentFiles->Delete(at);
    FRecentFiles->Add(FileName);
    while (FRecentFiles->Count() > 8) FRecentFiles->Delete(0);
  }
  SepMI11->SetVisible(FRecentFiles->Count() > 0);
  // Saving the same file again changes nothing: the menu is rebuilt only for another list.
  bool same = FRecentItems.size() == static_cast<std::size_t>(FRecentFiles->Count());
  for (std::size_t k = 0; same && k < FRecentItems.size(); ++k)
    same = FRecentItems[k]->Hint() == FRecentFiles->Strings(FRecentFiles->Count() - 1 - static_cast<int>(k));
  if (same) return;
  for (TMenuItem* item : FRecentItems) delete item;
  FRecentItems.clear();
  for (int i = FRecentFiles->Count() - 1; i >= 0; --i) {
    auto* item = new TMenuItem(this);
    item->SetCaption(FRecentFiles->Strings(i));
    item->SetHint(FRecentFiles->Strings(i));
    item->OnClick = MakeEvent(this, &TfrxDesignerForm::RecentFileClick);
    FileMenu->Insert(FileMenu->IndexOf(SepMI4), item);
    FRecentItems.push_back(item);
  }
}

// ---------------------------------------------------------------- settings

void TfrxDesignerForm::ReadSettings(TCustomIniFile* Ini, bool Placement) {
  const String f = kFormSection;
  // The tool windows dock where their sections say; the sizes inside the inspector follow.
  if (FInspectorForm) {
    RestoreFormLayout(Ini, FInspectorForm);
    int split = Ini->ReadInteger(kInspectorSection, "SplitPos", FInspectorForm->Width() / 2);
    if (split > FInspectorForm->Width() - 10) split = FInspectorForm->Width() / 2;
    FInspectorForm->SetNameColumnWidth(split);
    FInspectorForm->SetHintPanelHeight(Ini->ReadInteger(kInspectorSection, "Split1Pos", 65));
  }
  if (!IsPreviewDesigner()) {
    if (FDataTreeForm) RestoreFormLayout(Ini, FDataTreeForm);
    if (FReportTreeForm) RestoreFormLayout(Ini, FReportTreeForm);
  }
  SetScale(Ini->ReadFloat(f, "Scale", 0.75));
  SetShowGrid(Ini->ReadBool(f, "ShowGrid", true));
  SetGridAlign(Ini->ReadBool(f, "GridAlign", true));
  SetShowRulers(Ini->ReadBool(f, "ShowRulers", true));
  SetShowGuides(Ini->ReadBool(f, "ShowGuides", true));
  auto grid = [&](const char* Key, Extended Default) {
    Extended v = Ini->ReadFloat(f, Key, Default);
    return v == 0 ? Default : v;
  };
  SetGridSizes(grid("Grid1", 0.1), grid("Grid2", 0.1), grid("Grid3", 4), grid("Grid4", 4));
  int units = Ini->ReadInteger(f, "Units", 0);
  if (units < ruCM || units > ruChars) units = ruCM;
  SetUnits(static_cast<TfrxRulerUnits>(units));
  SetReportUnits(static_cast<TfrxRulerUnits>(units));
  FCodeWindow->Font()->SetName(Ini->ReadString(f, "ScriptFontName", "Courier New"));
  FCodeWindow->Font()->SetSize(Ini->ReadInteger(f, "ScriptFontSize", 10));
  FMemoFontName = Ini->ReadString(f, "MemoFontName", "Arial");
  FMemoFontSize = Ini->ReadInteger(f, "MemoFontSize", 10);
  FUseObjectFont = Ini->ReadBool(f, "UseObjectFont", true);
  SetWorkspaceColor(static_cast<TColor>(Ini->ReadInteger(f, "WorkspaceColor", clWindow)));
  SetToolsColor(static_cast<TColor>(Ini->ReadInteger(f, "ToolsColor", clWindow)));
  FWorkspace->SetGridLCD(Ini->ReadBool(f, "GridLCD", false));
  FEditAfterInsert = Ini->ReadBool(f, "EditAfterInsert", false);
  FRecentFiles->SetCommaText(Ini->ReadString(f, "RecentFiles", ""));
  while (FRecentFiles->Count() > 8) FRecentFiles->Delete(0);
  FWorkspace->SetFreeBands(Ini->ReadBool(f, "FreeBands", false));
  FWorkspace->SetBandsGap(Ini->ReadInteger(f, "BandsGap", 4));
  FWorkspace->SetShowBandCaptions(Ini->ReadBool(f, "ShowBandCaptions", true));
  SetDropFields(Ini->ReadBool(f, "DropFields", true));
  FShowStartup = Ini->ReadBool(f, "ShowStartup", true);
  DataLV->SetHeight(Ini->ReadInteger(f, "SplitPos", 50));

  // The window's placement; its visibility is left to whoever shows it.
  if (Placement) {
    if (Ini->ReadBool(f, "Maximized", false)) SetWindowState(wsMaximized);
    else {
      SetWindowState(wsNormal);
      SetBounds(Ini->ReadInteger(f, "Left", Left()), Ini->ReadInteger(f, "Top", Top()),
                Ini->ReadInteger(f, "Width", Width()), Ini->ReadInteger(f, "Height", Height()));
    }
  }
  for (TfrxToolBar* bar : ToolBars()) RestoreToolBarLayout(Ini, bar);
  if (!IsPreviewDesigner())
    for (TfrxDockSite* site : {LeftDockSite1, LeftDockSite2, RightDockSite}) RestoreDockSiteLayout(Ini, site);
  for (TfrxDock* dock : {DockTop, DockBottom, DockRight}) dock->ArrangeRows();
}

void TfrxDesignerForm::RestoreState(bool Defaults) {
  TMemIniFile defaults("");
  auto useDefaults = [&] {
    TStringList lines;
    lines.SetDelimiter(';');
    lines.SetStrictDelimiter(true);
    lines.SetDelimitedText(DefaultLayoutText());
    defaults.SetStrings(&lines);
  };
  std::unique_ptr<TCustomIniFile> store;
  TCustomIniFile* ini = &defaults;
  if (Defaults) {
    useDefaults();
  } else {
    store = Report()->OpenSettingsStore();
    // Black is a colour like any other: only a store without a scale is no layout yet.
    if (store->ReadFloat(kFormSection, "Scale", 0) == 0) useDefaults();
    else ini = store.get();
  }
  try {
    ReadSettings(ini, !Defaults);
  } catch (const Exception&) {
    useDefaults();
    ReadSettings(&defaults, !Defaults);
  }
  UpdateRecentFiles("");
}

void TfrxDesignerForm::WriteSettings(TCustomIniFile* Ini) {
  const String f = kFormSection;
  // "Units" is the report's unit: the next window starts in it. The window itself, going
  // away, is not switched over.
  if (FInspectorForm) {
    SaveFormLayout(Ini, FInspectorForm);
    Ini->WriteInteger(kInspectorSection, "SplitPos", FInspectorForm->NameColumnWidth());
    Ini->WriteInteger(kInspectorSection, "Split1Pos", FInspectorForm->HintPanelHeight());
  }
  if (FDataTreeForm) SaveFormLayout(Ini, FDataTreeForm);
  if (FReportTreeForm) SaveFormLayout(Ini, FReportTreeForm);
  Ini->WriteFloat(f, "Scale", Scale());
  Ini->WriteBool(f, "ShowGrid", ShowGrid());
  Ini->WriteBool(f, "GridAlign", GridAlign());
  Ini->WriteBool(f, "ShowRulers", ShowRulers());
  Ini->WriteBool(f, "ShowGuides", ShowGuides());
  Ini->WriteFloat(f, "Grid1", GridSizeCm());
  Ini->WriteFloat(f, "Grid2", GridSizeInch());
  Ini->WriteFloat(f, "Grid3", GridSizePixels());
  Ini->WriteFloat(f, "Grid4", GridSizeDialog());
  Ini->WriteInteger(f, "Units", static_cast<int>(ReportUnits()));
  Ini->WriteString(f, "ScriptFontName", FCodeWindow->Font()->Name());
  Ini->WriteInteger(f, "ScriptFontSize", FCodeWindow->Font()->Size());
  Ini->WriteString(f, "MemoFontName", FMemoFontName);
  Ini->WriteInteger(f, "MemoFontSize", FMemoFontSize);
  Ini->WriteBool(f, "UseObjectFont", FUseObjectFont);
  Ini->WriteInteger(f, "WorkspaceColor", static_cast<int>(WorkspaceColor()));
  Ini->WriteInteger(f, "ToolsColor", static_cast<int>(ToolsColor()));
  Ini->WriteBool(f, "GridLCD", FWorkspace->GridLCD());
  Ini->WriteBool(f, "EditAfterInsert", FEditAfterInsert);
  // A settings line holds no line break: a file named with one stays in the menu for this
  // session only, and the rest of the settings are stored as ever.
  TStringList storable;
  for (int i = 0; i < FRecentFiles->Count(); ++i)
    if (FRecentFiles->Strings(i).find_first_of("\r\n") == String::npos) storable.Add(FRecentFiles->Strings(i));
  Ini->WriteString(f, "RecentFiles", storable.CommaText());
  Ini->WriteBool(f, "FreeBands", FWorkspace->FreeBands());
  Ini->WriteInteger(f, "BandsGap", FWorkspace->BandsGap());
  Ini->WriteBool(f, "ShowBandCaptions", FWorkspace->ShowBandCaptions());
  Ini->WriteBool(f, "DropFields", DropFields());
  Ini->WriteBool(f, "ShowStartup", FShowStartup);
  Ini->WriteInteger(f, "SplitPos", DataLV->Height());

  bool maximized = WindowState() == wsMaximized;
  Ini->WriteBool(f, "Maximized", maximized);
  if (!maximized) {
    Ini->WriteInteger(f, "Left", Left());
    Ini->WriteInteger(f, "Top", Top());
    Ini->WriteInteger(f, "Width", Width());
    Ini->WriteInteger(f, "Height", Height());
  }
  for (TfrxToolBar* bar : ToolBars()) SaveToolBarLayout(Ini, bar);
  for (TfrxDockSite* site : {LeftDockSite1, LeftDockSite2, RightDockSite}) SaveDockSiteLayout(Ini, site);
}

void TfrxDesignerForm::SaveState() {
  // A window made only from its layout (no report, never set up) has nothing to store.
  if (IsPreviewDesigner() || !Report() || !FRecentFiles) return;
  std::unique_ptr<TCustomIniFile> store = Report()->OpenSettingsStore();
  WriteSettings(store.get());
  store->UpdateFile();
}

// ---------------------------------------------------------------- language menu

void TfrxDesignerForm::BuildLanguageMenu() {
  TStringList* languages = ReportResources()->Languages();
  if (FLanguageMenu || languages->Count() == 0) return;
  String stored;
  {
    TRegistry reg;
    if (reg.OpenKeyReadOnly(ResourcesKey())) stored = reg.ReadString("Language");
  }
  auto* sep = new TMenuItem(this);
  sep->SetCaption("-");
  ViewMenu->Add(sep);
  FLanguageMenu = new TMenuItem(this);
  FLanguageMenu->SetCaption(ReportResources()->TextOf("2475"));
  ViewMenu->Add(FLanguageMenu);
  for (int i = 0; i < languages->Count(); ++i) {
    auto* item = new TMenuItem(this);
    item->SetCaption(languages->Strings(i));
    item->SetHint(languages->Strings(i));
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->SetChecked(AnsiSameText(languages->Strings(i), stored));
    item->OnClick = MakeEvent(this, &TfrxDesignerForm::LanguageItemClick);
    FLanguageMenu->Add(item);
  }
}

void TfrxDesignerForm::LanguageItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  item->SetChecked(true);
  String file = ProgramFolder() + item->Hint() + ".frc";
  if (FileExists(file)) {
    ReportResources()->LoadLanguageFile(file);
    LocalizeControls();
  }
  // The choice is kept even on a first start, before anything created the key.
  TRegistry reg;
  if (reg.OpenKey(ResourcesKey(), true)) {
    reg.WriteString("Language", item->Hint());
    reg.CloseKey();
  }
}
