// The designer window's edit commands on a page (undo, redo, cut, copy, paste) and the two
// tool windows it feeds (the object inspector and the data tree).
#include "report/designer/window/frxDesignerForm.h"

#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/window/frxDesgnWorkspace1.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/window/frxReportTree.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/common/frxRes.h"

#include "core/Exceptions.h"
#include "core/Scope.h"
#include "report/model/frxFormUtils.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"

#include <utility>

TDesignerWorkspace* TfrxDesignerForm::DesignerWorkspace() const { return dynamic_cast<TDesignerWorkspace*>(FWorkspace); }

TfrxDesignerWorkspace* TfrxDesignerForm::CreateWorkspace() { return new TDesignerWorkspace(this); }

void TfrxDesignerForm::SetDropFields(bool Value) {
  FDropFields = Value;
  FWorkspace->Invalidate();
}

void TfrxDesignerForm::SetShowGuides(bool Value) {
  FShowGuides = Value;
  if (TDesignerWorkspace* w = DesignerWorkspace()) w->SetShowGuides(Value);
}

void TfrxDesignerForm::SetToolsColor(TColor Value) {
  FToolsColor = Value;
  if (FInspectorForm) FInspectorForm->SetPanelColor(Value);
  if (FDataTreeForm) FDataTreeForm->SetTreeColor(Value);
  if (FReportTreeForm) FReportTreeForm->SetTreeColor(Value);
}

// ---------------------------------------------------------------- tool windows

void TfrxDesignerForm::CreateToolWindows() {
  FInspectorForm = new TfrxObjectInspector(this);
  // The dock sites find their windows again by these names.
  static_cast<TComponent*>(FInspectorForm)->SetName("frxObjectInspector");
  FInspectorForm->OnPropertyModified = MakeEvent(this, &TfrxDesignerForm::OnModify);
  Inspector = FInspectorForm;
  RefreshInspector = [this] { InspectObjects(); };
  LockInspector = [this](bool Locked) {
    if (Locked) FInspectorForm->LockUpdates();
    else FInspectorForm->UnlockUpdates();
  };

  FDataTreeForm = new TfrxDataTreeForm(this);
  static_cast<TComponent*>(FDataTreeForm)->SetName("frxDataTreeForm");
  FDataTreeForm->SetReport(Report());
  DataTree = FDataTreeForm;
  RefreshDataTreeWindow = [this] { FDataTreeForm->RefreshTrees(); };
  FDataTreeForm->RefreshTrees();
  FReportTreeForm = AttachReportTree(this);
  // Where they dock comes with the stored layout.
  SetToolsColor(FToolsColor);
}

void TfrxDesignerForm::InspectObjects() {
  if (!FInspectorForm) return;
  // The inspector keeps the list it is given, so the window holds it.
  FInspectedObjects.assign(SelectedObjects().begin(), SelectedObjects().end());
  std::vector<TObject*> all(Objects().begin(), Objects().end());
  FInspectorForm->FillObjectList(all);
  // The rows are rebuilt for the new selection before the inspector places its editor again:
  // the old rows may speak of objects that were just deleted.
  FInspectorForm->InspectSelection(&FInspectedObjects);
  FInspectorForm->UnlockUpdates();
}

// ---------------------------------------------------------------- undo and clipboard

void TfrxDesignerForm::ConnectUndoAndClipboard() {
  FUndoBuffer = std::make_unique<TfrxUndoBuffer>();
  FClipboard = std::make_unique<TfrxClipboard>(this);
  SnapshotToUndo = [this] {
    // A text handed over stands for one snapshot only; later changes are written out.
    if (FWritten) FUndoBuffer->AddUndoStream(std::move(FWritten));
    else if (FSnapshotText) FUndoBuffer->AddUndoText(*std::exchange(FSnapshotText, nullptr));
    else FUndoBuffer->AddUndo(Report());
    // One action is one undo step: what a command flags again after its own steps flagged it
    // (a cut deletes, which flags, then flags the cut) is the same report and no step; nor does
    // it forget what could be redone. A report saved is the state it was, stamped with the
    // time of the save: it takes the place of that state rather than being a step of its own,
    // which an undo would take back showing nothing.
    if (FUndoBuffer->DropRepeatedUndo()) return;
    if (!Modified()) FUndoBuffer->DropUndoBeforeLast();
    FUndoBuffer->ClearRedo();
  };
  UndoLast = [this] {
    if (FUndoBuffer->UndoCount() < 2) return;
    int index = PageIndex();
    DropSelection();
    // Every change is snapshotted as it is flagged, so the last undo snapshot already holds the
    // report as it is, and it becomes what redo returns to. Only code typed since (the editor's
    // text is not yet the report's) makes the current state new: then it is written out.
    const bool codeTyped = FCodeWindow->GetTrimmedLines()->Text() != Report()->ScriptText()->Text();
    TakeCodeText();
    if (codeTyped) FUndoBuffer->AddRedo(Report());
    {
      Report()->SetReloading(true);
      TScopeExit cleared([this] { Report()->SetReloading(false); });
      if (codeTyped) FUndoBuffer->Undo(Report());
      else FUndoBuffer->UndoToRedo(Report());
    }
    ShowRestoredReport(index);
  };
  ClearUndo = [this] { FUndoBuffer->ClearUndo(); };
  CanUndo = [this] { return FUndoBuffer->UndoCount() >= 2; };
  CanRedo = [this] { return FUndoBuffer->RedoCount() > 0; };
  CanPaste = [this] { return FClipboard->PasteAvailable(); };
}

int TfrxDesignerForm::PageIndex() const {
  int index = 0;
  while (index < Report()->CountPages() && Report()->PageAt(index) != Page()) ++index;
  return index < Report()->CountPages() ? index : 0;
}

void TfrxDesignerForm::ShowRestoredReport(int Index) {
  FCodeWindow->SetLines(Report()->ScriptText());
  if (Index >= Report()->CountPages()) Index = 0;
  RebuildPageTabs(Index);
  UpdateControls();
}

void TfrxDesignerForm::RedoCmdExecute(TObject*) {
  if (IsPreviewDesigner() || !Page() || FUndoBuffer->RedoCount() == 0) return;
  int index = PageIndex();
  DropSelection();
  {
    Report()->SetReloading(true);
    TScopeExit cleared([this] { Report()->SetReloading(false); });
    // The snapshot read is the report now: it becomes the last undo snapshot as it is.
    FUndoBuffer->RedoToUndo(Report());
  }
  ShowRestoredReport(index);
}

void TfrxDesignerForm::CutCmdExecute(TObject*) {
  if (!Page()) {
    FCodeWindow->CutSelection();
    return;
  }
  FClipboard->Copy();
  FWorkspace->DeleteSelection();
  InspectObjects();
  FlagModified(true);
}

void TfrxDesignerForm::CopyCmdExecute(TObject*) {
  if (!Page()) {
    FCodeWindow->CopySelection();
    return;
  }
  FClipboard->Copy();
  PasteCmd->SetEnabled(FClipboard->PasteAvailable());
}

void TfrxDesignerForm::PasteCmdExecute(TObject*) {
  if (!Page()) {
    FCodeWindow->PasteText();
    return;
  }
  try {
    FClipboard->Paste();
  } catch (const Exception& e) {
    // What came before the unknown class stays and was flagged, so one undo removes it.
    FWorkspace->SelectionChanged();
    ShowErrorBox(e.Message());
    return;
  }
  FWorkspace->BringToFront();
  InspectObjects();
  std::vector<TfrxComponent*>& s = SelectedObjects();
  if (s.empty()) {
    s.push_back(Page());
    FWorkspace->SelectionChanged();
    return;
  }
  if (dynamic_cast<TfrxDialogComponent*>(s.front())) {
    FlagModified(true);
  } else if (s.front() != Page()) {
    FWorkspace->SelectionChanged();
    FWorkspace->Changed();
    if (TDesignerWorkspace* w = DesignerWorkspace()) w->StartPasteDrag();
  }
}
