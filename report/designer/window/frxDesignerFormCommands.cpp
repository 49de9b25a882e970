// The designer window's commands: selection and z-order, object editors and the page menu's
// editor entries, adding and deleting pages, the preview run, view toggles, find and replace,
// and the keys the window sees before its controls.
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/window/frxDesignerCommands.h"

#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/model/frxBands.h"
#include "report/model/frxDMPClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/output/frxPreviewDialogs.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"
#include "report/model/frxView.h"

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Format.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "gui/ToolBar.h"
#include "script/fs_iscript.h"

#include <algorithm>

// Binds command handlers to the string names they are published under. Renaming a method leaves
// its string as it was, so the two have to be changed together.
void TfrxDesignerForm::PublishCommands(TClassBuilder<TfrxDesignerForm>& b) {
  b.Method("SelectAllCmdExecute", &TfrxDesignerForm::SelectAllCmdExecute);
  b.Method("EditCmdExecute", &TfrxDesignerForm::EditCmdExecute);
  b.Method("DeleteCmdExecute", &TfrxDesignerForm::DeleteCmdExecute);
  b.Method("GroupCmdExecute", &TfrxDesignerForm::GroupCmdExecute);
  b.Method("UngroupCmdExecute", &TfrxDesignerForm::UngroupCmdExecute);
  b.Method("BringToFrontCmdExecute", &TfrxDesignerForm::BringToFrontCmdExecute);
  b.Method("SendToBackCmdExecute", &TfrxDesignerForm::SendToBackCmdExecute);
  b.Method("NewPageCmdExecute", &TfrxDesignerForm::NewPageCmdExecute);
  b.Method("NewDialogCmdExecute", &TfrxDesignerForm::NewDialogCmdExecute);
  b.Method("DeletePageCmdExecute", &TfrxDesignerForm::DeletePageCmdExecute);
  b.Method("PreviewCmdExecute", &TfrxDesignerForm::PreviewCmdExecute);
  b.Method("ToolbarsMIClick", &TfrxDesignerForm::ToolbarsMIClick);
  b.Method("ToolbarItemClick", &TfrxDesignerForm::ToolbarItemClick);
  b.Method("ShowRulersMIClick", &TfrxDesignerForm::ShowRulersMIClick);
  b.Method("ShowGuidesMIClick", &TfrxDesignerForm::ShowGuidesMIClick);
  b.Method("DeleteGuidesMIClick", &TfrxDesignerForm::DeleteGuidesMIClick);
  b.Method("FindMIClick", &TfrxDesignerForm::FindMIClick);
  b.Method("ReplaceMIClick", &TfrxDesignerForm::ReplaceMIClick);
  b.Method("FindNextMIClick", &TfrxDesignerForm::FindNextMIClick);
  b.Method("HelpContentsMIClick", &TfrxDesignerForm::HelpContentsMIClick);
  b.Method("PagePopupPopup", &TfrxDesignerForm::PagePopupPopup);
  b.Method("EditorMenuItemClick", &TfrxDesignerForm::EditorMenuItemClick);
  b.Method("FormKeyDown", &TfrxDesignerForm::FormKeyDown);
}

namespace {
// Turns a page pointer into its index in the report. A null page, which stands for the code tab,
// matches nothing and gives -1.
int PageIndexIn(TfrxReport* Report, TfrxPage* Page) {
  for (int i = 0; i < Report->CountPages(); ++i)
    if (Report->PageAt(i) == Page) return i;
  return -1;
}

// Pos counts from 1 and gives 0 for no match. A search that ignores case compares upper-cased
// copies, so "Total" is found in "SUBTOTAL".
bool ContainsText(const String& Where, const String& What, bool CaseSensitive) {
  if (CaseSensitive) return Pos(What, Where) > 0;
  return Pos(AnsiUpperCase(What), AnsiUpperCase(Where)) > 0;
}
}  // namespace

// ---------------------------------------------------------------- selection and order

void TfrxDesignerForm::SelectAll() {
  // On the code tab there is no page and the selection is left alone.
  if (!Page()) return;
  TfrxComponent* container = Page();
  std::vector<TfrxComponent*>& s = SelectedObjects();
  // One selected object narrows the command to a band: a selected band selects its own children,
  // and an object inside a band selects that band's children, itself included. In other cases the
  // page's direct children are selected.
  if (s.size() == 1) {
    if (s.front()->Is<TfrxBand>()) container = s.front();
    else if (s.front()->Parent() && s.front()->Parent()->Is<TfrxBand>()) container = s.front()->Parent();
  }
  // An empty container keeps the current selection, so selecting everything on an empty band
  // leaves the band selected.
  if (container->ObjectCount() > 0) {
    s.clear();
    for (int i = 0; i < container->ObjectCount(); ++i) s.push_back(container->Objects(i));
  }
  NotifySelectionChanged(nullptr);
}

void TfrxDesignerForm::SelectAllCmdExecute(TObject*) { SelectAll(); }

// Moves each movable object to the end of its parent's child list, the end that counts as the
// front. Taking them in selection order keeps their relative order: with children A B C D and A, C
// selected, the list becomes B C D A and then B D A C.
void TfrxDesignerForm::BringToFrontCmdExecute(TObject*) {
  // The loop walks a copy, so a change to the live selection while children are relisted cannot
  // upset it.
  for (TfrxComponent* c : std::vector<TfrxComponent*>(SelectedObjects())) {
    if (!c->Is<TfrxReportComponent>() || c->Restrictions().Contains(rfDontMove) || !c->Parent()) continue;
    TfrxComponent* parent = c->Parent();
    // The child list is taken from the parent, reordered and handed back by ListObjects. The two
    // calls belong together, with no early exit between them.
    std::vector<TfrxComponent*> children = parent->UnlistObjects();
    children.erase(std::remove(children.begin(), children.end(), c), children.end());
    children.push_back(c);
    parent->ListObjects(std::move(children));
  }
  // The designer's own object list follows the parents' child order, so it is rebuilt once after
  // the moves.
  ReloadObjects();
  FlagModified(true);
}

void TfrxDesignerForm::SendToBackCmdExecute(TObject*) {
  // Walked backwards so the selection keeps its own order at the start of each parent.
  std::vector<TfrxComponent*> selected(SelectedObjects());
  // With children A B C D and B, D selected, D goes first to give D A B C, then B to give B D A C.
  // A forward walk would end with D before B.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    TfrxComponent* c = *it;
    TfrxComponent* parent = c->Parent();
    if (!c->Is<TfrxReportComponent>() || c->Restrictions().Contains(rfDontMove) || !parent) continue;
    std::vector<TfrxComponent*> children = parent->UnlistObjects();
    children.erase(std::remove(children.begin(), children.end(), c), children.end());
    children.insert(children.begin(), c);
    parent->ListObjects(std::move(children));
  }
  ReloadObjects();
  FlagModified(true);
}

void TfrxDesignerForm::DeleteCmdExecute(TObject*) { FWorkspace->DeleteSelection(); }
void TfrxDesignerForm::GroupCmdExecute(TObject*) { FWorkspace->GroupSelection(); }
void TfrxDesignerForm::UngroupCmdExecute(TObject*) { FWorkspace->UngroupSelection(); }

// ---------------------------------------------------------------- object editors

void TfrxDesignerForm::EditSelectedObject() {
  if (SelectedObjects().empty()) return;
  TfrxComponent* obj = SelectedObjects().front();
  std::unique_ptr<TfrxComponentEditor> editor = ComponentEditorRegistry().EditorFor(obj, this, nullptr);
  // The checks run from left to right, so the editor opens only when one is registered and says it
  // has a window of its own. A false result from OpenEditor leaves the report unmodified.
  if (!editor || !editor->HasOwnEditor() || !editor->OpenEditor()) return;
  FlagModified(true);
  // The page itself was edited, so its size or margins may differ and the surface has to be laid
  // out again.
  if (obj == Page()) LayoutReportPage();
}

void TfrxDesignerForm::EditCmdExecute(TObject*) {
  // The command needs exactly one selected object, while EditSelectedObject by itself would take
  // the first of several.
  if (Page() && SelectedObjects().size() == 1) EditSelectedObject();
}

// Rebuilds the editor entries each time the menu opens, because they depend on the first selected
// object. The entries of the previous opening are deleted first, so they never pile up.
void TfrxDesignerForm::PagePopupPopup(TObject*) {
  for (TMenuItem* item : FEditorItems) delete item;
  FEditorItems.clear();
  SepMI12->SetVisible(false);
  EditMI1->SetDefault(false);
  TfrxComponent* first = SelectedObjects().empty() ? nullptr : SelectedObjects().front();
  // The editor fills this local menu, which dies with the function, so its entries are copied into
  // the real one. It is declared before the editor and therefore outlives it.
  TPopupMenu scratch(nullptr);
  std::unique_ptr<TfrxComponentEditor> editor =
      first ? ComponentEditorRegistry().EditorFor(first, this, &scratch) : nullptr;
  // With nothing selected or no editor registered, the separator stays hidden and the edit entry
  // is disabled.
  if (!editor) {
    EditMI1->SetEnabled(false);
    return;
  }
  bool own = editor->HasOwnEditor();
  EditMI1->SetEnabled(own);
  EditMI1->SetDefault(own);
  editor->BuildMenu();
  TMenuItem* entries = scratch.Items();
  SepMI12->SetVisible(entries->Count() > 0);
  for (int i = 0; i < entries->Count(); ++i) {
    TMenuItem* source = entries->Items(i);
    auto* copy = new TMenuItem(PagePopup);
    copy->SetCaption(source->Caption());
    // The tag is what identifies the entry later: EditorMenuItemClick passes it to a newly made
    // editor, since the one that built the menu is gone by then.
    copy->SetTag(source->Tag());
    copy->SetChecked(source->Checked());
    copy->SetImageIndex(source->ImageIndex());
    copy->OnClick = MakeEvent(this, &TfrxDesignerForm::EditorMenuItemClick);
    // Entries go in after the first two items of the menu, in the editor's order: the first at
    // index 2, the second at index 3. Adding fixed items at the top of the menu means changing
    // this offset.
    PagePopup->Items()->Insert(2 + i, copy);
    // Remembered so that the next opening can delete these entries and no others.
    FEditorItems.push_back(copy);
  }
}

void TfrxDesignerForm::EditorMenuItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || SelectedObjects().empty()) return;
  std::unique_ptr<TfrxComponentEditor> editor =
      ComponentEditorRegistry().EditorFor(SelectedObjects().front(), this, nullptr);
  // The editor receives the state the entry should change to, the opposite of the check mark
  // shown. The report is marked modified only if the editor says it changed something.
  if (editor && editor->RunMenuItem(item->Tag(), !item->Checked())) FlagModified(true);
}

// ---------------------------------------------------------------- pages

void TfrxDesignerForm::NewPageCmdExecute(TObject*) {
  // CheckOp is given the restriction that would forbid the action and returns true when the action
  // is allowed.
  if (!CheckOp(drDontCreatePage)) return;
  DropSelection();
  // The page class follows the report's kind, so a dot-matrix report gets dot-matrix pages.
  TfrxReportPage* page = Report()->DotMatrixReport() ? new TfrxDMPPage(Report()) : new TfrxReportPage(Report());
  page->SetParent(Report());
  page->AssignNumberedName();
  page->TakePrinterDefaults();
  // Shows the page just added, which is the last one: with two pages before, the count is now 3
  // and the index 2.
  RebuildPageTabs(Report()->CountPages() - 1);
  FlagModified(true);
}

void TfrxDesignerForm::NewDialogCmdExecute(TObject*) {
  if (!CheckOp(drDontCreatePage)) return;
  DropSelection();
  auto* page = new TfrxDialogPage(Report());
  page->SetParent(Report());
  page->AssignNumberedName();
  // Left, top, width and height of a new dialog: it starts 300 wide and 200 high.
  page->SetBounds(265, 150, 300, 200);
  RebuildPageTabs(Report()->CountPages() - 1);
  FlagModified(true);
}

void TfrxDesignerForm::DeletePageCmdExecute(TObject*) {
  TfrxPage* page = Page();
  // A report keeps at least one page, so the last one cannot be deleted.
  if (!CheckOp(drDontDeletePage) || !page || Report()->CountPages() < 2) return;
  // The selection holds plain pointers, possibly to the page or its objects, and has to be emptied
  // before they are freed.
  DropSelection();
  // A page that belongs to a subreport object takes that object with it, so no subreport is left
  // without its page.
  if (auto* rp = dynamic_cast<TfrxReportPage*>(page); rp && rp->SubreportOwner()) delete rp->SubreportOwner();
  delete page;
  RebuildPageTabs(0);
  FlagModified(true);
}

// ---------------------------------------------------------------- preview

void TfrxDesignerForm::PreviewCmdExecute(TObject*) {
  if (CheckOp(drDontPreviewReport)) PreviewReport();
}

// Runs the report from the designer and then puts the definition back as it was before the run. A
// script that does not compile ends the command before anything is saved, detached or changed for
// the run.
void TfrxDesignerForm::PreviewReport() {
  // The scroll position and the text in the code editor are taken over first, so the script
  // compiled below is the one on screen.
  RememberScrollPosition();
  TakeCodeText();
  if (!Report()->CompileReportScript()) {
    // The error goes to the code tab: the caret on its place, the message in the editor.
    TfsScript* script = Report()->Script();
    String pos = script->CompileErrorPos();
    int colon = Pos(":", pos);
    int line = colon > 0 ? StrToIntDef(pos.substr(0, colon - 1), 1) : 1;
    int column = colon > 0 ? StrToIntDef(pos.substr(colon), 1) : 1;
    // A null page means the code tab, here and elsewhere in the window.
    ChangePage(nullptr);
    FCodeWindow->MoveCaretTo(column, line);
    FCodeWindow->SetErrorBarText(script->CompileError());
    return;
  }
  // What is on screen is noted before the run, because the pages are loaded anew afterwards and
  // the old page pointer can no longer be used. An index still finds the right tab.
  bool onCode = Page() == nullptr;
  int pageIndex = PageIndexIn(Report(), Page());
  DetachDialogForm();
  // The run may free and make objects: the surface must not paint the old ones meanwhile.
  DropSelection();
  TfrxPreviewOptions* options = Report()->PreviewOptions();
  bool modal = options->Modal(), mdi = options->MDIChild();
  // Declared before the restoring guard, so the stream still exists when the guard reads it on the
  // way out.
  TMemoryStream definition;
  Report()->SaveToStream(&definition, true, false);
  TfrxCustomPreview* preview = Report()->Preview();
  Report()->SetPreview(nullptr);
  // Whatever the run does, the definition, the preview control and the options come back.
  TScopeExit restore([&] {
    // Objects selected since the run began are about to be replaced by the load, so the selection
    // is dropped again.
    DropSelection();
    // Saving left the stream at its end; loading has to start from the beginning.
    definition.SetPosition(0);
    Report()->SetReloading(true);
    // The nested guard clears the reloading mark last, after the options and page tabs are back,
    // and also if the load throws.
    TScopeExit reloaded([&] { Report()->SetReloading(false); });
    Report()->LoadFromStream(&definition);
    Report()->Script()->DropOwnerItems(reinterpret_cast<TfsOwnerTag>(static_cast<const TfrxReport*>(Report())));
    Report()->SetPreview(preview);
    options->SetModal(modal);
    options->SetMDIChild(mdi);
    if (onCode) {
      // The tabs are rebuilt even when the code tab was showing, since they would otherwise refer
      // to pages that were replaced; the code tab is then selected again.
      RebuildPageTabs(0);
      ChangePage(nullptr);
    } else {
      RebuildPageTabs(pageIndex);
    }
  });
  // A modal preview keeps ShowReport from returning until it is closed. Otherwise the guard would
  // reload the report underneath an open preview.
  options->SetModal(true);
  options->SetMDIChild(false);
  try {
    Report()->ShowReport(true);
  } catch (const std::exception& e) {
    // A run that fails says why; the definition is restored all the same.
    ShowErrorBox(e.what());
  }
}

// ---------------------------------------------------------------- view

void TfrxDesignerForm::ToolbarsMIClick(TObject*) {
  // The order must match the numbers in ToolbarControl: the tag set here is what ToolbarItemClick
  // uses to find the tool. A new tool needs an entry in both places and a higher loop limit.
  TMenuItem* items[] = {StandardMI, TextMI, FrameMI, AlignmentMI, ToolsMI, InspectorMI, DataTreeMI, ReportTreeMI};
  for (int i = 0; i < 8; ++i) {
    TControl* c = ToolbarControl(i);
    items[i]->SetTag(i);
    // A tool that does not exist shows as unchecked instead of being asked for its state.
    items[i]->SetChecked(c && ToolShown(c));
  }
}

// Tool must not be null; the callers test it first. A tool in a floating host counts as shown only
// when both the host and the tool are visible.
bool TfrxDesignerForm::ToolShown(TControl* Tool) const {
  if (auto* bar = dynamic_cast<TfrxToolBar*>(Tool)) return bar->IsShown();
  if (auto* host = dynamic_cast<TFloatingDockHost*>(HostDockSite(Tool))) return host->Visible() && Tool->Visible();
  return Tool->Visible();
}

void TfrxDesignerForm::SetToolShown(TControl* Tool, bool Value) {
  if (auto* bar = dynamic_cast<TfrxToolBar*>(Tool)) {
    // Shown, it takes a free place in its dock; its row opens or closes with it.
    bar->SetShown(Value);
    return;
  }
  Tool->SetVisible(Value);
  // A floating host is shown or hidden along with its tool, so no empty window frame stays behind.
  if (auto* host = dynamic_cast<TFloatingDockHost*>(HostDockSite(Tool))) host->SetVisible(Value);
}

TControl* TfrxDesignerForm::ToolbarControl(int Tag) const {
  switch (Tag) {
    case 0: return StandardTB;
    case 1: return TextTB;
    case 2: return FrameTB;
    case 3: return AlignTB;
    case 4: return ExtraToolsTB;
    case 5: return dynamic_cast<TControl*>(Inspector);
    case 6: return dynamic_cast<TControl*>(DataTree);
    case 7: return dynamic_cast<TControl*>(ReportTree);
    default: return nullptr;
  }
}

void TfrxDesignerForm::ToolbarItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  item->SetChecked(!item->Checked());
  // The new check mark is the state wanted, and an unknown tag or a missing tool changes nothing
  // further.
  if (TControl* c = ToolbarControl(static_cast<int>(item->Tag()))) SetToolShown(c, item->Checked());
}

void TfrxDesignerForm::ShowRulersMIClick(TObject*) { SetShowRulers(!FShowRulers); }

void TfrxDesignerForm::ShowGuidesMIClick(TObject*) {
  SetShowGuides(!FShowGuides);
  // The check mark is read back from the field after the setter has run, so it shows the resulting
  // state.
  ShowGuidesMI->SetChecked(FShowGuides);
  FWorkspace->Invalidate();
}

void TfrxDesignerForm::DeleteGuidesMIClick(TObject*) {
  // Guides belong to report pages; on a dialog page or the code tab the command does nothing.
  auto* page = dynamic_cast<TfrxReportPage*>(Page());
  if (!page) return;
  page->RemoveGuides();
  FWorkspace->Invalidate();
  FlagModified(true);
}

void TfrxDesignerForm::HelpContentsMIClick(TObject*) {
  // No help viewer comes with the program: asking for help opens nothing.
}

// ---------------------------------------------------------------- find and replace

void TfrxDesignerForm::FindMIClick(TObject* Sender) {
  TfrxSearchDialog dialog(this);
  dialog.InitForm();
  // The sender decides between the two modes: ReplaceMIClick passes ReplaceMI, and any other
  // sender means a plain find.
  bool replace = Sender == ReplaceMI;
  dialog.ReplacePanel->SetVisible(replace);
  // A search on a page always begins with its first object, so the choice of starting point
  // applies only to code.
  if (Page()) dialog.TopCB->SetEnabled(false);
  // Cancelling returns before any search field is written, so Find Next goes on with the previous
  // search.
  if (dialog.ShowModal() != mrOk) return;
  FReplaceMode = replace;
  FFindText = dialog.TextE->Text();
  FReplaceText = dialog.ReplaceE->Text();
  FFindCase = dialog.CaseCB->Checked();
  // The index means two things: on a page it is the next object to look at, in code a character
  // offset.
  FFindIndex = 0;
  if (!Page() && !dialog.TopCB->Checked()) FFindIndex = FCodeWindow->CaretOffset();
  FindNextMI->SetEnabled(true);
  FindText();
}

void TfrxDesignerForm::ReplaceMIClick(TObject*) { FindMIClick(ReplaceMI); }
void TfrxDesignerForm::FindNextMIClick(TObject*) { FindText(); }

// Finds the next hit from FFindIndex and, in replace mode, asks about it. One call handles one hit
// unless the user answers All, which keeps the loop going until a pass finds nothing.
void TfrxDesignerForm::FindText() {
  if (FFindText.empty()) return;
  bool all = false, found = false;
  TfrxResources* res = ReportResources();
  // Yes replaces, All replaces this and every further hit, No and Cancel end the search.
  auto confirm = [&]() {
    // A plain find never replaces, so the loop below ends after its first hit.
    if (!FReplaceMode) return false;
    if (all) return true;
    int answer = MessageDlg(Format(res->TextOf("dsReplace"), {FFindText}), mtConfirmation,
                            TMsgDlgButtons{mbYes, mbNo, mbCancel, mbAll}, 0);
    if (answer == mrAll) all = true;
    return answer == mrYes || answer == mrAll;
  };
  for (;;) {
    bool hit = false, replaced = false;
    if (Page()) {
      std::vector<TfrxComponent*>& objects = Objects();
      for (int i = FFindIndex; i < static_cast<int>(objects.size()); ++i) {
        auto* memo = dynamic_cast<TfrxCustomMemoView*>(objects[i]);
        if (!memo || !ContainsText(memo->Text(), FFindText, FFindCase)) continue;
        hit = true;
        // Stored before the question is asked, so the next search starts past this memo whatever
        // the answer. A replacement such as "a" by "aa" is therefore not found again.
        FFindIndex = i + 1;
        SelectedObjects().assign(1, memo);
        NotifySelectionChanged(nullptr);
        if (confirm()) {
          // One confirmation covers every occurrence in the memo, and the case rule matches the
          // one used to find it.
          TReplaceFlags flags{rfReplaceAll};
          if (!FFindCase) flags += rfIgnoreCase;
          memo->SetText(StringReplace(memo->Text(), FFindText, FReplaceText, flags));
          FlagModified(true);
          replaced = true;
        }
        break;
      }
    } else {
      int offset = FFindIndex;
      // The search starts at offset and leaves the place to continue from in the same variable.
      // The replacement below acts on the editor's selection, so it relies on the hit being
      // selected.
      if (FCodeWindow->SearchText(FFindText, FFindCase, offset)) {
        hit = true;
        FFindIndex = offset;
        if (confirm()) {
          FCodeWindow->ReplaceSelection(FReplaceText);
          // The next search starts after the text just put in, so a replacement that holds
          // the text it replaced is never found again.
          FFindIndex = FCodeWindow->CaretOffset();
          FlagModified(true);
          replaced = true;
        }
      }
    }
    found = found || hit;
    // Ends the loop when nothing was found, after a single find or a Yes, and after No or Cancel.
    if (!hit || !all || !replaced) break;
  }
  // The last pass of an All run finds nothing, but earlier hits have set found, so the message
  // appears only if the whole call had no hit.
  if (!found)
    Application->MessageBox(Format(res->TextOf("dsTextNotFound"), {FFindText}), res->TextOf("mbInfo"),
                            MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- keys

void TfrxDesignerForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  TWinControl* focused = ActiveControl();
  bool inspectorEditing = InspectorEditing && InspectorEditing();
  // On a dialog page, keys that arrive with no control or just the scroll box focused are sent to
  // the design surface. Keys typed into the inspector or another control stay there.
  if (Page() && Page()->Is<TfrxDialogPage>() && !inspectorEditing && focused != FWorkspace && Key != 0 &&
      (focused == nullptr || focused == ScrollBox)) {
    FWorkspace->Perform(WM_KEYDOWN, Key, 0);
    // A zero key marks the stroke as handled, so it is not processed a second time.
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && focused == FontSizeCB) {
    ToolButtonClick(FontSizeCB);
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && focused == ScaleCB) {
    ApplyScaleText();
    Key = 0;
    return;
  }
  // These clipboard keys act on objects, so they are left alone while a value is being edited in
  // the inspector.
  if (Page() && !inspectorEditing) {
    if (Key == VK_INSERT && Shift == TShiftState{ssShift}) PasteCmd->Execute();
    else if (Key == VK_INSERT && Shift == TShiftState{ssCtrl}) CopyCmd->Execute();
    else if (Key == VK_DELETE && Shift == TShiftState{ssShift}) CutCmd->Execute();
  }
  if (Key == 'E' && Shift == TShiftState{ssCtrl}) {
    ChangePage(nullptr);
    Key = 0;
    return;
  }
  DebuggerKeyDown(Key, Shift);
}

// ---------------------------------------------------------------- enabling

namespace {
// Accepts a null object and answers false for it, so callers need no check of their own when
// nothing is selected.
bool Publishes(TfrxComponent* C, const char* Name) { return C && GetPropInfo(C, Name) != nullptr; }

TfrxFrame* FrameOf(TfrxComponent* C) {
  if (auto* v = dynamic_cast<TfrxView*>(C)) return v->Frame();
  if (auto* p = dynamic_cast<TfrxReportPage*>(C)) return p->Frame();
  return nullptr;
}

TfrxDMPFontStyles DMPStyleOf(TfrxComponent* C) {
  if (auto* m = dynamic_cast<TfrxDMPMemoView*>(C)) return m->FontStyle();
  if (auto* l = dynamic_cast<TfrxDMPLineView*>(C)) return l->FontStyle();
  if (auto* p = dynamic_cast<TfrxDMPPage*>(C)) return p->FontStyle();
  return {};
}
// The formats whose buttons stay down to show a state. Buttons of other formats are not pressed
// from the selection.
bool ShowsState(TfrxFormatCommand Format) {
  using F = TfrxFormatCommand;
  return Format == F::FontStyle || Format == F::HAlign || Format == F::VAlign || Format == F::FrameLine ||
         Format == F::Shadow;
}

// Whether the button of Command is down for the one selected object C; HasFont: C's font is
// shown.
bool CommandPressed(const TfrxDesignerCommand& Command, TfrxComponent* C, bool HasFont) {
  using F = TfrxFormatCommand;
  auto* memo = dynamic_cast<TfrxCustomMemoView*>(C);
  TfrxFrame* frame = FrameOf(C);
  switch (Command.Format) {
    case F::FontStyle: {
      // Without a font to show, the style buttons are reported as released.
      TFont* font = HasFont ? C->Font() : nullptr;
      return font && font->Style().Contains(static_cast<TFontStyle>(Command.Arg));
    }
    case F::HAlign: return memo && memo->HAlign() == static_cast<TfrxHAlign>(Command.Arg);
    case F::VAlign: return memo && memo->VAlign() == static_cast<TfrxVAlign>(Command.Arg);
    case F::FrameLine: return frame && frame->Typ().Contains(static_cast<TfrxFrameType>(Command.Arg));
    case F::Shadow: return frame && frame->DropShadow();
    default: return false;
  }
}
}  // namespace

// Which commands are enabled and which buttons are down, by what is shown and selected.
TfrxCommandFacts TfrxDesignerForm::CommandFacts() {
  TfrxPage* p = Page();
  std::vector<TfrxComponent*>& s = SelectedObjects();
  TfrxComponent* f = s.empty() ? nullptr : s.front();
  const bool dmpF = f && f->Is<TfrxDMPPage>();
  TfrxCommandFacts x;
  // The code tab has no page, and the facts about formatting below are false there even if objects
  // are still selected.
  x.Code = p == nullptr;
  x.Count = static_cast<int>(s.size());
  x.HasFont = !x.Code && !dmpF && Publishes(f, "Font");
  x.IsText = !x.Code && f && f->Is<TfrxCustomMemoView>();
  x.HasFrame = !x.Code && !dmpF && Publishes(f, "Frame");
  // HasFrame is true only for an existing object, so f can be used here without a null test. Lines
  // and shapes have a frame but no separate sides to switch.
  x.HasFrameLines = x.HasFrame && !f->Is<TfrxLineView>() && !f->Is<TfrxShapeView>();
  x.HasColor = !x.Code && !dmpF && Publishes(f, "Color");
  x.OnReportPage = p && p->Is<TfrxReportPage>();
  // Selecting the page itself does not count as selecting objects, so commands that work on
  // objects can tell the two apart.
  x.ObjectsSelected = !x.Code && !s.empty() && f != p;
  x.IsDotMatrix = f && (f->Is<TfrxDMPMemoView>() || f->Is<TfrxDMPLineView>() || f->Is<TfrxDMPCommand>() || dmpF);
  x.NotDMPPage = !(p && p->Is<TfrxDMPPage>());
  x.FirstIsReport = f == Report();
  x.PageHasObjects = p && p->ObjectCount() > 0;
  x.SeveralPages = Report()->CountPages() > 1;
  x.Modified = Modified();
  // The callbacks are optional; one that is not set counts as "no".
  x.CanUndo = CanUndo && CanUndo();
  x.CanRedo = CanRedo && CanRedo();
  x.CanPaste = CanPaste && CanPaste();
  if (TfrxDesigner* d = TfrxDesigner::Current()) x.Restrictions = d->Restrictions();
  return x;
}

void TfrxDesignerForm::UpdateControls() {
  // Filling the boxes below can fire their change handlers; the mark tells them that the change
  // comes from here and not from the user.
  TRestore<bool> updating(FUpdatingControls, true);
  const TfrxCommandFacts facts = CommandFacts();
  std::vector<TfrxComponent*>& s = SelectedObjects();
  TfrxComponent* f = s.empty() ? nullptr : s.front();
  const std::size_t n = s.size();

  // 1 and 2: what the single selected object says, else empty boxes and released buttons.
  if (n == 1) {
    // The wider test also shows the font of a dot-matrix page, which HasFont leaves out because
    // that fact governs enabling.
    if (facts.HasFont || Publishes(f, "Font")) {
      if (TFont* font = f->Font()) {
        FontNameCB->SetText(font->Name());
        FontSizeCB->SetText(IntToStr(font->Size()));
      }
    }
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(f); memo && !memo->Is<TfrxDMPMemoView>()) {
      int index = StyleCB->Items()->IndexOf(memo->Style());
      // An object without a style, or with one missing from the list, shows the first entry; an
      // empty list shows none.
      if (memo->Style().empty() || index < 0) StyleCB->SetItemIndex(StyleCB->Items()->Count() > 0 ? 0 : -1);
      else StyleCB->SetItemIndex(index);
    }
    if (TfrxFrame* frame = FrameOf(f)) FrameWidthCB->SetText(FloatToStr(frame->Width()));
  } else {
    FontNameCB->SetText("");
    FontSizeCB->SetText("");
    FrameWidthCB->SetText("");
    StyleCB->SetItemIndex(-1);
  }
  // The pressed buttons: each row's command says what of the object its button shows.
  for (const auto& [command, component] : CommandControls())
    if (auto* b = dynamic_cast<TToolButton*>(component); b && ShowsState(command->Format))
      b->SetDown(n == 1 && CommandPressed(*command, f, facts.HasFont || Publishes(f, "Font")));

  // 3 and 5: the controls and actions by their rows' rules; a disabled tool button is released
  // too. Buttons bound to an action follow it; the restricted rows were decided at creation.
  for (const auto& [command, component] : CommandControls()) {
    const TfrxEnabledWhen rule = command->Enabled;
    // These rows are not decided by the selection, so their controls keep the state they have.
    if (rule == TfrxEnabledWhen::Always || rule == TfrxEnabledWhen::ByAction || rule == TfrxEnabledWhen::Restricted)
      continue;
    const bool on = CommandEnabled(*command, facts);
    if (auto* action = dynamic_cast<TAction*>(component)) {
      action->SetEnabled(on);
    } else if (auto* control = dynamic_cast<TControl*>(component)) {
      control->SetEnabled(on);
      if (auto* b = dynamic_cast<TToolButton*>(control); b && !on) b->SetDown(false);
    }
  }

  // 4: the font button of a dot-matrix report drops the dot-matrix styles instead.
  if (Report()->DotMatrixReport()) {
    FontB->SetStyle(tbsDropDown);
    FontB->SetDropdownMenu(DMPPopup);
    FontB->OnClick = TNotifyEvent();
  } else {
    FontB->SetStyle(tbsButton);
    FontB->SetDropdownMenu(nullptr);
    // The font dialog on the first selected object, unless the program put its own.
    FontB->OnClick = FontButtonClick ? FontButtonClick : MakeEvent(this, &TfrxDesignerForm::ToolButtonClick);
  }
  // The dot-matrix items show the first object's styles.
  TfrxDMPFontStyles dmp = DMPStyleOf(f);
  // Rows with this format must be bound to menu items, because the cast is not checked. With
  // nothing selected the style set is empty and the items are unchecked.
  for (const auto& [command, component] : CommandControls())
    if (command->Format == TfrxFormatCommand::DMPStyle)
      static_cast<TMenuItem*>(component)->SetChecked(dmp.Contains(static_cast<TfrxDMPFontStyle>(command->Arg)));

  TabOrderMI->SetVisible(!facts.OnReportPage);
  if (PaletteUpdate) PaletteUpdate(facts.OnReportPage, facts.IsText && n == 1);

  // 6: what the single selected object is bound to.
  String status;
  // The first match wins: a view's data field, then the memo's text, a data band's data set and a
  // group's condition. Memo text is cut at 128 characters. With none or several selected, the
  // status is empty.
  if (n == 1) {
    status = f->Name();
    auto* view = dynamic_cast<TfrxView*>(f);
    if (view && view->DataSet() && !view->DataField().empty())
      status += ": " + Report()->AliasOfDataSet(view->DataSet()) + ".\"" + view->DataField() + "\"";
    else if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(f))
      status += ": " + memo->Text().substr(0, std::min<std::size_t>(memo->Text().size(), 128));
    else if (auto* band = dynamic_cast<TfrxDataBand*>(f); band && band->DataSet())
      status += ": " + Report()->AliasOfDataSet(band->DataSet());
    else if (auto* group = dynamic_cast<TfrxGroupHeader*>(f))
      status += ": " + group->Condition();
  }
  StatusBar->Panels()->Items(2)->SetText(status);
}
