// The designer window: creation, the report's nine calls, the change flow and closing.
#include "report/designer/window/frxDesignerForm.h"

#include "report/designer/window/frxDesignerCommands.h"

#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/designer/window/frxDesgnWorkspace1.h"
#include "report/designer/dialogs/frxEditExpr.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/base/frxSampleFormat.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/designtime/frxDock.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Docking.h"
#include "gui/Screen.h"
#include "script/fs_itools.h"

// Makes the handlers reachable by name, which is how the layout and the Runs column of the command
// table refer to them. The strings are therefore part of the contract: renaming a method here
// without renaming it in the layout breaks the link without a compile error.
KELM_PUBLISH(TfrxDesignerForm) {
  b.Method("FormCreate", &TfrxDesignerForm::FormCreate);
  b.Method("FormClose", &TfrxDesignerForm::FormClose);
  b.Method("FormCloseQuery", &TfrxDesignerForm::FormCloseQuery);
  b.Method("FormDestroy", &TfrxDesignerForm::FormDestroy);
  b.Method("ScrollBoxMouseWheel", &TfrxDesignerForm::ScrollBoxMouseWheel);
  b.Method("TabChanging", &TfrxDesignerForm::TabChanging);
  b.Method("TabChange", &TfrxDesignerForm::TabChange);
  b.Method("TabMouseDown", &TfrxDesignerForm::TabMouseDown);
  b.Method("TabMouseMove", &TfrxDesignerForm::TabMouseMove);
  b.Method("TabMouseUp", &TfrxDesignerForm::TabMouseUp);
  b.Method("TabDragOver", &TfrxDesignerForm::TabDragOver);
  b.Method("TabDragDrop", &TfrxDesignerForm::TabDragDrop);
  b.Method("ScrollBoxResize", &TfrxDesignerForm::ScrollBoxResize);
  b.Method("ScrollBoxDragOver", &TfrxDesignerForm::ScrollBoxDragOver);
  b.Method("StatusBarDrawPanel", &TfrxDesignerForm::StatusBarDrawPanel);
  b.Method("StatusBarMouseDown", &TfrxDesignerForm::StatusBarMouseDown);
  b.Method("DataLVClick", &TfrxDesignerForm::DataLVClick);
  b.Method("DataLVChange", &TfrxDesignerForm::DataLVChange);
  b.Method("DataLVDblClick", &TfrxDesignerForm::DataLVDblClick);
  b.Method("DataLVKeyDown", &TfrxDesignerForm::DataLVKeyDown);
  b.Method("ShowGridBClick", &TfrxDesignerForm::ShowGridBClick);
  b.Method("AlignToGridBClick", &TfrxDesignerForm::AlignToGridBClick);
  b.Method("ScaleCBClick", &TfrxDesignerForm::ScaleCBClick);
  b.Method("UndoCmdExecute", &TfrxDesignerForm::UndoCmdExecute);
  b.Method("RedoCmdExecute", &TfrxDesignerForm::RedoCmdExecute);
  b.Method("CutCmdExecute", &TfrxDesignerForm::CutCmdExecute);
  b.Method("CopyCmdExecute", &TfrxDesignerForm::CopyCmdExecute);
  b.Method("PasteCmdExecute", &TfrxDesignerForm::PasteCmdExecute);
  b.Method("ExitCmdExecute", &TfrxDesignerForm::ExitCmdExecute);
  b.Method("TimerTimer", &TfrxDesignerForm::TimerTimer);
  b.Method("NewReportCmdExecute", &TfrxDesignerForm::NewReportCmdExecute);
  b.Method("OpenCmdExecute", &TfrxDesignerForm::OpenCmdExecute);
  b.Method("SaveCmdExecute", &TfrxDesignerForm::SaveCmdExecute);
  b.Method("SaveAsCmdExecute", &TfrxDesignerForm::SaveAsCmdExecute);
  // The remaining handlers are published in groups by helpers that add to the same builder, so a
  // handler missing from the list above may be in one of these.
  PublishCommands(b);
  PublishFormatting(b);
  PublishPalette(b);
  PublishDebugger(b);
  PublishDialogs(b);
}

namespace {
// The report opens this window class once the designer is part of the program.
[[maybe_unused]] const bool kDesignerClassStored = (DesignerClass = &TfrxDesignerForm::Create, true);

// The property editors reach the window through these: the event editors write handler stubs
// into the code page's own lines and show them there, and the position editors show the
// window's units.
TStrings* CodePageLines(TfrxCustomDesigner* Designer) {
  // Returns the code window's live lines, not a copy. For a designer of another class the cast
  // gives null and so does the function, so callers must be ready for nullptr.
  auto* form = dynamic_cast<TfrxDesignerForm*>(Designer);
  return form ? form->CodeWindow()->GetTrimmedLines() : nullptr;
}
void ShowCodePage(TfrxCustomDesigner* Designer, int Column, int Line) {
  if (auto* form = dynamic_cast<TfrxDesignerForm*>(Designer)) form->ShowCodeAt(Column, Line);
  else Designer->ChangePage(nullptr);
}
TfrxRulerUnits WindowUnits(TfrxCustomDesigner* Designer) {
  auto* form = dynamic_cast<TfrxDesignerForm*>(Designer);
  // A designer that is not this window has no units to ask for, so centimetres are assumed.
  return form ? form->Units() : ruCM;
}
// The comma expression runs both assignments while static objects are initialised, before any
// window exists; the constant itself is just the means to get them run.
[[maybe_unused]] const bool kEditorHooksSet =
    (DesignerCodeHooks = {&CodePageLines, &ShowCodePage}, DesignerUnitsHook = &WindowUnits, true);
}  // namespace

TfrxDesignerForm::TfrxDesignerForm(TComponent* AOwner, TfrxReport* AReport, bool AIsPreviewDesigner)
    : inherited(AOwner, AReport, AIsPreviewDesigner) {}

// The window's own state is still whole when it stores and lets go in FormDestroy.
TfrxDesignerForm::~TfrxDesignerForm() { BeforeDestruction(); }

// Construction and InitForm are two steps, so InitForm works on a complete object. If it throws,
// the unique_ptr frees the window; once it succeeds, release hands ownership to the caller.
TfrxCustomDesigner* TfrxDesignerForm::Create(TComponent* AOwner, TfrxReport* AReport, bool IsPreviewDesigner) {
  std::unique_ptr<TfrxDesignerForm> form(new TfrxDesignerForm(AOwner, AReport, IsPreviewDesigner));
  form->InitForm();
  return form.release();
}


namespace {
// The pencil shown while a line is armed for drawing (the workspace's cursor 11).
void InstallDesignerCursors() {
  static bool installed = false;
  // Without a Screen the function returns before setting the flag, so a later window tries again.
  // Once installed, the cursors serve all designer windows of the program.
  if (installed || !Screen) return;
  installed = true;
  InstallReportCursors();
  Screen->SetCursors(kPencilCursor, LoadCursorFromResource("frxPENCIL"));
}
}  // namespace

// ---------------------------------------------------------------- creation

void TfrxDesignerForm::FormCreate(TObject*) {
  InstallDesignerCursors();
  FSampleFormat = std::make_unique<TSampleFormat>();
  // The lambda holds the window's pointer and looks FSampleFormat up when called, so it must not
  // be called after the window is gone.
  ApplySampleFormat = [this](TfrxCustomMemoView* Memo) { FSampleFormat->ApplyTo(Memo); };
  FRecentFiles = std::make_unique<TStringList>();
  TfrxResources* res = ReportResources();
  for (TToolBar* tb : {CodeTB, StandardTB1, TextTB1, FrameTB1, AlignTB1, ExtraToolsTB1}) {
    tb->SetImages(res->ToolImages());
    tb->SetDisabledImages(res->DisabledToolImages());
  }
  MainMenu->SetImages(res->ToolImages());
  PagePopup->SetImages(res->ToolImages());
  TabPopup->SetImages(res->ToolImages());
  BandsPopup->SetImages(res->ToolImages());
  ActionList->SetImages(res->ToolImages());
  ObjectsTB1->SetImages(res->PaletteImages());
  ObjectsPopup->SetImages(res->PaletteImages());
  DataLV->SetLargeImages(res->PaletteImages());

  // Creates the workspace and the code window that later steps use: SnapshotToUndo,
  // RebuildPageTabs and the layout steps all come after it. Moving it down would leave those
  // pointers unset.
  CreateParts();
  BuildPalette();
  BuildWizardButtons();
  if (FDataTreeForm) FDataTreeForm->OnDblClick = MakeEvent(this, &TfrxDesignerForm::DataTreeDblClick);

  ScrollBoxPanel->SetAlign(alClient);
  CodePanel->SetAlign(alClient);
  TStringList languages;
  ListGrammarNames(&languages);
  LangCB->Items()->Clear();
  // Grammar names that begin with "@" are kept out of the language box, so they cannot be chosen
  // as a report's script language here.
  for (int i = 0; i < languages.Count(); ++i)
    if (!StartsStr("@", languages[i])) LangCB->Items()->Add(languages[i]);
  LangCB->SetItemIndex(LangCB->Items()->IndexOf(Report()->ScriptLanguage()));
  UpdateScriptLanguage();
  // Records the report as it was opened, giving the first edit a state to go back to.
  if (SnapshotToUndo) SnapshotToUndo();
  Timer->SetEnabled(true);
  MainMenu->SetAutoHotkeys(maManual);
  // Has to precede EnableByRestrictions, which reads the restrictions of the current designer
  // component a few lines down.
  if (IsPreviewDesigner()) ApplyPreviewRestrictions();
  if (IsPreviewDesigner()) InsertBandB->SetEnabled(false);
  Report()->ApplyPrinterOption();
  EnableByRestrictions();

  LocalizeControls();
  FillStyleList();
  TStrings* zooms = ScaleCB->Items();
  zooms->Clear();
  for (const char* z : {"25%", "50%", "75%", "100%", "150%", "200%"}) zooms->Add(z);
  // The two fitting entries are translated and come after the six percentages, at indexes 6 and 7.
  zooms->Add(res->TextOf("zmPageWidth"));
  zooms->Add(res->TextOf("zmWholePage"));
  FitToolBars();
  RestoreState(false);
  BuildLanguageMenu();

  RebuildPageTabs(0);
  FitInspector();
  UpdateCaption();
  UpdateRecentFiles(Report()->FileName());
  // Hidden first, so the item stays hidden when there is no designer component at all; otherwise
  // the component's Standalone setting decides.
  ConnectionsMI->SetVisible(false);
  if (TfrxDesigner* d = TfrxDesigner::Current()) {
    ConnectionsMI->SetVisible(d->Standalone());
    // Called last, so the handler meets a window with its tabs, caption and restored state in
    // place.
    if (d->OnShow()) d->OnShow()(this);
  }
}

// The inspector opens wide enough for the names of what it shows and their values, whatever
// width the layout gave it for another font: its dock site (or the floating window) grows.
void TfrxDesignerForm::FitInspector() {
  if (!FInspectorForm) return;
  // The inspector is widened but never narrowed: needing 260 with a width of 200 gives 60, while
  // needing 180 gives -20 and leaves the width alone.
  const int grow = FInspectorForm->WidthNeeded() - FInspectorForm->Width();
  if (grow > 0) {
    // A docked inspector grows through its site. For a site on the right the sign is turned,
    // because its free edge is the left one: growing by 60 is passed as -60.
    if (auto* site = dynamic_cast<TfrxDockSite*>(HostDockSite(FInspectorForm)))
      site->ResizeBy(site->Align() == alRight ? -grow : grow);
    else
      FInspectorForm->SetWidth(FInspectorForm->Width() + grow);
  }
  FInspectorForm->SetNameColumnWidth(std::max(FInspectorForm->NameColumnWidth(), FInspectorForm->NameColumnNeeded()));
}

// Builds the two editing surfaces and wires their events to the window before the tool windows are
// created. The window is the hub: the parts report to it and it refreshes the others.
void TfrxDesignerForm::CreateParts() {
  FWorkspace = CreateWorkspace();
  FWorkspace->SetParent(ScrollBox);
  // Passes the addresses of the window's own object lists, the same ones DropSelection empties in
  // place.
  FWorkspace->SetLists(&Objects(), &SelectedObjects());
  FWorkspace->SetPopupMenu(PagePopup);
  FWorkspace->OnModified = MakeEvent(this, &TfrxDesignerForm::OnModify);
  FWorkspace->OnSelectionChange = MakeEvent(this, &TfrxDesignerForm::NotifySelectionChanged);
  FWorkspace->OnBoundsChanged = MakeEvent(this, &TfrxDesignerForm::ShowPosition);
  FWorkspace->OnMoved = MakeEvent(this, &TfrxDesignerForm::ScrollBoxResize);
  FWorkspace->OnInsertRequest = MakeEvent(this, &TfrxDesignerForm::InsertPendingObject);
  FWorkspace->OnEditRequest = MakeEvent(this, &TfrxDesignerForm::EditCmdExecute);
  // Editing and inserting come with the commands and the palette.
  FCodeWindow = new TfrxSyntaxMemo(this);
  FCodeWindow->SetParent(CodePanel);
  FCodeWindow->SetAlign(alClient);
  FCodeWindow->SetColor(clWindow);
  FCodeWindow->SetLines(Report()->ScriptText());
  // Connected after the lines are loaded, so filling the editor here is not taken for typing.
  FCodeWindow->OnTextChanged = MakeEvent(this, &TfrxDesignerForm::CodeTextChanged);
  FCodeWindow->OnCaretMoved = MakeEvent(this, &TfrxDesignerForm::CodeCaretMoved);
  FCodeWindow->OnDragOver = MakeEvent(this, &TfrxDesignerForm::CodeWindowDragOver);
  FCodeWindow->OnDragDrop = MakeEvent(this, &TfrxDesignerForm::CodeWindowDragDrop);
  ConnectUndoAndClipboard();
  CreateToolWindows();
}

void TfrxDesignerForm::ApplyPreviewRestrictions() {
  FKeptDesigner = TfrxDesigner::Current();
  FPreviewRestrictions = std::make_unique<TfrxDesigner>(nullptr);
  // Saving is not among these, so SaveCmd keeps working in a preview designer. NewPageCmd and
  // OpenCmd, by contrast, find their own restriction in this set and are turned off.
  FPreviewRestrictions->SetRestrictions({drDontDeletePage, drDontCreatePage, drDontCreateReport, drDontLoadReport,
                                         drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions});
}

// Settles the rows whose state depends on restrictions alone. Bound buttons and menu items are
// ByAction rows and are skipped here: disabling OpenCmd is what takes care of OpenB and OpenMI.
void TfrxDesignerForm::EnableByRestrictions() {
  TfrxDesigner* d = TfrxDesigner::Current();
  const TfrxDesignerRestrictions restrictions = d ? d->Restrictions() : TfrxDesignerRestrictions();
  TfrxCommandFacts facts;
  facts.Restrictions = restrictions;
  for (const auto& [command, component] : CommandControls()) {
    if (command->Enabled != TfrxEnabledWhen::Restricted) continue;
    const bool on = CommandEnabled(*command, facts);
    if (auto* action = dynamic_cast<TAction*>(component)) action->SetEnabled(on);
    else if (auto* item = dynamic_cast<TMenuItem*>(component)) item->SetEnabled(on);
  }
}

// Pairs each table row with its component, built on first use and then kept. Rows whose control
// the layout lacks are left out. It must first be called when the layout's components exist, and
// it stores plain pointers, so a listed component must not be freed while the window still uses
// the list.
const std::vector<std::pair<const TfrxDesignerCommand*, TComponent*>>& TfrxDesignerForm::CommandControls() {
  if (FCommandControls.empty())
    for (const TfrxDesignerCommand& c : DesignerCommands())
      if (TComponent* component = FindComponent(c.Control)) FCommandControls.emplace_back(&c, component);
  return FCommandControls;
}

// Finds a row by the component's identity, not its name. A control without a row, or a null
// pointer, gives nullptr.
const TfrxDesignerCommand* TfrxDesignerForm::CommandOf(const TObject* Control) {
  for (const auto& [command, component] : CommandControls())
    if (component == Control) return command;
  return nullptr;
}

// True means the operation is permitted. With no designer component there is nothing to restrict,
// so every operation is.
bool TfrxDesignerForm::CheckOp(TfrxDesignerRestriction Op) const {
  TfrxDesigner* d = TfrxDesigner::Current();
  return !d || !d->Restrictions().Contains(Op);
}

void TfrxDesignerForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_USER + 1) {
    TfrxDesigner* d = TfrxDesigner::Current();
    if (FShowStartup && d && d->OnShowStartupScreen()) d->OnShowStartupScreen()(this);
    return;
  }
  if (Message.Msg == kDialogKeyCommand) {
    RunDialogKeyCommand(static_cast<Word>(Message.WParam));
    return;
  }
  // Minimising the designer minimises the whole program.
  if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) == SC_MINIMIZE) {
    // Windows keeps the low four bits of this WParam for its own use, so they are masked before
    // the comparison: 0xF023 becomes 0xF020, which is SC_MINIMIZE.
    Application->Minimize();
    return;
  }
  // The inherited handler runs first, so the rulers are fitted to the window's new position rather
  // than the old one.
  inherited::WndProc(Message);
  // A dialog form lies over the page area: the rulers follow the window too.
  if (Message.Msg == WM_MOVE && FDesignedDialogForm) FitRulers();
}

// ---------------------------------------------------------------- the report's calls

void TfrxDesignerForm::FlagModified(bool Value) {
  // The inherited call comes first because the SaveCmd line below reads Modified.
  TfrxCustomDesigner::FlagModified(Value);
  TakeCodeText();
  // Taken after TakeCodeText, so the undo step holds the script as it now stands in the editor.
  if (SnapshotToUndo) SnapshotToUndo();
  SaveCmd->SetEnabled(Modified() && CheckOp(drDontSaveReport));
  // During RefreshFromReport the flow ends here; that method repaints and refreshes everything
  // once at its end. The sender is cleared on this path too.
  if (FRefreshingAll) {
    FModifiedBy = nullptr;
    return;
  }
  if (FModifiedBy != this) UpdateControls();
  if (FModifiedBy && FModifiedBy == Inspector && Page() && !SelectedObjects().empty()) {
    TfrxComponent* first = SelectedObjects().front();
    // A page or subreport may have a new name: its tab follows.
    if (first == Page() || first->Is<TfrxSubreport>()) {
      int index = 0;
      while (index < Report()->CountPages() && Report()->PageAt(index) != Page()) ++index;
      RebuildPageTabs(index);
    }
  }
  if (Page() && FModifiedBy != FWorkspace) {
    FWorkspace->ArrangeBands();
    FWorkspace->Invalidate();
  }
  // The inspector is not reloaded in answer to its own edit; any other source of change makes it
  // read the objects again.
  if (FModifiedBy != Inspector && RefreshInspector) RefreshInspector();
  if (RefreshReportTree) RefreshReportTree();
  // The sender applies to one change. Left set, a later direct call, such as the one in
  // FormCloseQuery, would be treated as coming from the old sender.
  FModifiedBy = nullptr;
  FillDataList();
}

void TfrxDesignerForm::CurrentCodeLines(TStrings* Lines) { Lines->Assign(FCodeWindow->GetTrimmedLines()); }

void TfrxDesignerForm::ShowCodeAt(int Column, int Line) {
  // The switch to the code tab comes before the caret moves, because CodeCaretMoved ignores moves
  // while a page is shown and the status bar would miss the new position.
  if (Page()) ChangePage(nullptr);
  FCodeWindow->RefreshCode();
  FCodeWindow->MoveCaretTo(Column, Line);
}

bool TfrxDesignerForm::AskExpression(String& Expression) { return AskExpressionDialog(this, Expression); }

// Lets go of every pointer to the report's objects before they are freed: the lists, the
// inspector's copy, the dialog form and the workspace's drop-down target. The workspace and the
// inspector are left locked on return.
void TfrxDesignerForm::DropSelection() {
  Objects().clear();
  SelectedObjects().clear();
  // Objects about to be freed leave the inspector first, so nothing it shows dangles.
  FInspectedObjects.clear();
  if (FInspectorForm) FInspectorForm->InspectSelection(&FInspectedObjects);
  DetachDialogForm();
  if (TDesignerWorkspace* w = DesignerWorkspace()) w->ForgetFieldTarget();
  FWorkspace->LockUpdates();
  if (LockInspector) LockInspector(true);
}

void TfrxDesignerForm::RefreshFromReport() {
  // The window needs a page to show, so an empty report is given one report page named Page1
  // before the tabs are rebuilt.
  if (Report()->CountPages() == 0) {
    Report()->Clear();
    auto* page = new TfrxReportPage(Report());
    page->SetParent(Report());
    page->SetName("Page1");
  }
  LangCB->SetItemIndex(LangCB->Items()->IndexOf(Report()->ScriptLanguage()));
  // Must come before the FlagModified call below, which copies the editor's text back into the
  // report; with the old text still there, the newly loaded script would be overwritten.
  FCodeWindow->SetLines(Report()->ScriptText());
  UpdateScriptLanguage();
  {
    // While the flag is up, NotifySelectionChanged returns at once and FlagModified stops early.
    // TRestore puts the old value back at the end of the block, even if an exception leaves it.
    TRestore<bool> refreshing(FRefreshingAll, true);
    RebuildPageTabs(0);
    UpdateRecentFiles(Report()->FileName());
    UpdateCaption();
    FillStyleList();
    // The history is emptied before FlagModified takes its snapshot, so the loaded report becomes
    // the first undo step and nothing of the former one can return.
    if (ClearUndo) ClearUndo();
    FlagModified(false);
  }
  FWorkspace->Invalidate();
  if (RefreshInspector) RefreshInspector();
  if (RefreshReportTree) RefreshReportTree();
  UpdateControls();
  FillDataList();
}

void TfrxDesignerForm::RefreshDataTree() {
  if (RefreshDataTreeWindow) RefreshDataTreeWindow();
}

void TfrxDesignerForm::RepaintPage() { FWorkspace->Invalidate(); }

// ---------------------------------------------------------------- changes and selection

void TfrxDesignerForm::OnModify(TObject* Sender) {
  // Noted before FlagModified runs, which uses it to avoid refreshing the part the change came
  // from.
  FModifiedBy = Sender;
  FlagModified(true);
}

void TfrxDesignerForm::NotifySelectionChanged(TObject* Sender) {
  if (FRefreshingAll) return;
  if (Sender != FWorkspace) FWorkspace->Invalidate();
  if (Sender != Inspector && RefreshInspector) RefreshInspector();
  if (RefreshReportTree) RefreshReportTree();
  UpdateControls();
}

// The editor's text replaces the report's script here, so code that changes ScriptText directly
// must also load the editor, or its change is lost at the next call.
void TfrxDesignerForm::TakeCodeText() { Report()->ScriptText()->Assign(FCodeWindow->GetTrimmedLines()); }

void TfrxDesignerForm::CodeTextChanged(TObject*) {
  if (Page()) return;
  // Typing marks the report modified; the text and a snapshot follow when the tab is left.
  TfrxCustomDesigner::FlagModified(true);
  SaveCmd->SetEnabled(CheckOp(drDontSaveReport));
}

void TfrxDesignerForm::CodeCaretMoved(TObject*) {
  if (Page()) return;
  // The row comes first: a caret at X 5, Y 12 shows as "12; 5". Size and scale are blanked, as
  // they describe a page.
  FPositionText = IntToStr(FCodeWindow->CaretPos().Y) + "; " + IntToStr(FCodeWindow->CaretPos().X);
  FSizeText.clear();
  FScaleText.clear();
  StatusBar->Invalidate();
}

// ---------------------------------------------------------------- closing

String DesignerReportTitle(const String& FileName) {
  return FileName.empty() ? String("Untitled.fr3") : ExtractFileName(FileName);
}

void TfrxDesignerForm::UpdateCaption() {
  String title = DesignerReportTitle(Report()->FileName());
  SetCaption("Vizerav Report - " + title);
}

int TfrxDesignerForm::AskSaveChanges() {
  String title = DesignerReportTitle(Report()->FileName());
  String text = IsPreviewDesigner() ? ReportResources()->TextOf("dsSavePreviewChanges")
                                    : ReportResources()->TextOf("dsSaveChangesTo") + " " + title + "?";
  return AskConfirmation(text, MB_YESNOCANCEL);
}

void TfrxDesignerForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (FScriptRunning) {
    // A run paused at a line is stopped first, so its pause ends before anything is freed;
    // the window stays until the run has unwound.
    if (FScriptPaused) StopScriptBClick(nullptr);
    CanClose = false;
    return;
  }
  CanClose = true;
  // Typing sets the modified flag but leaves the text in the editor, so it is fetched before the
  // report can be saved or handed back.
  TakeCodeText();
  TfrxDesigner* d = TfrxDesigner::Current();
  // The report component is never in a development environment's design state here.
  if ((d && !d->CloseQuery()) || !Modified() || !CheckOp(drDontSaveReport)) return;
  // Outside a preview, Yes with a successful save closes the window with Modified set, No closes
  // it with Modified cleared, and Cancel keeps both the window and the flag. A failed save counts
  // as Cancel.
  int answer = AskSaveChanges();
  if (IsPreviewDesigner()) {
    // In a preview designer nothing is written to a file here: Yes just leaves the flag set, and
    // No clears it.
    if (answer == IDNO) FlagModified(false);
  } else {
    // A save that did not happen (dialog cancelled, write failed) keeps the window open.
    if (answer == IDYES && !SaveReport(false, true)) answer = IDCANCEL;
    // The report's flag, copied from Modified after closing, stays set unless the answer was No.
    FlagModified(answer != IDNO);
  }
  CanClose = answer != IDCANCEL;
}

void TfrxDesignerForm::FormClose(TObject*, TCloseAction&) { SetClosed(true); }

void TfrxDesignerForm::FormDestroy(TObject*) {
  // Settings that cannot be stored must not stop the window from closing.
  try {
    // Stored first, while the window's parts still exist to be read.
    SaveState();
  } catch (const Exception&) {
  }
  DetachDialogForm();
  if (FPreviewRestrictions) {
    // The temporary component is destroyed before the kept one is made current, so the kept one is
    // what remains in place afterwards.
    FPreviewRestrictions.reset();
    TfrxDesigner::MakeCurrent(FKeptDesigner);
  }
}

void TfrxDesignerForm::ExitCmdExecute(TObject*) { Close(); }

void TfrxDesignerForm::UndoCmdExecute(TObject*) {
  // No page means the code tab is shown, and the editor keeps its own undo history, separate from
  // the report's snapshots.
  if (!Page()) {
    FCodeWindow->Undo();
    return;
  }
  // Undoing on a preview page would bring back a report the preview does not hold.
  if (IsPreviewDesigner()) return;
  if (UndoLast) UndoLast();
}

// Another program can fill or empty the clipboard without any event in this window, so the paste
// action is checked again on each tick. On the code tab it stays enabled regardless.
void TfrxDesignerForm::TimerTimer(TObject*) {
  // The clipboard's answer is cached and refreshed on its change signal, so this reads no
  // clipboard contents.
  PasteCmd->SetEnabled(Page() == nullptr || (CanPaste && CanPaste()));
}
