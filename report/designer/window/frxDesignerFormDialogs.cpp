// The designer window's commands that open the report's dialogs: report data, variables,
// styles, report settings, designer options, connections, page settings, tab order, new
// item, evaluate, about.
#include "report/designer/window/frxDesignerForm.h"

#include "report/designer/dialogs/frxAbout.h"
#include "report/designer/dialogs/frxConnEditor.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxEditOptions.h"
#include "report/designer/dialogs/frxEditPage.h"
#include "report/designer/dialogs/frxEditReport.h"
#include "report/designer/dialogs/frxEditReportData.h"
#include "report/designer/dialogs/frxEditStyle.h"
#include "report/designer/dialogs/frxEditTabOrder.h"
#include "report/designer/dialogs/frxEditVar.h"
#include "report/designer/dialogs/frxEvaluateForm.h"
#include "report/designer/dialogs/frxNewItem.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"
#include "report/model/frxReport.h"

// Runs the designer commands that open a modal-style question to the user and carry the answer
// back into the window. Most handlers follow one path: CheckOp decides whether the operation is
// permitted, the dialog edits the report, and a true result leads to FlagModified and then to a
// refresh of whatever displays the edited data. The published names are how handlers are looked up
// by text, so each string has to stay in step with its method.
void TfrxDesignerForm::PublishDialogs(TClassBuilder<TfrxDesignerForm>& b) {
  b.Method("ReportDataMIClick", &TfrxDesignerForm::ReportDataMIClick);
  b.Method("VariablesCmdExecute", &TfrxDesignerForm::VariablesCmdExecute);
  b.Method("ReportStylesMIClick", &TfrxDesignerForm::ReportStylesMIClick);
  b.Method("ReportSettingsMIClick", &TfrxDesignerForm::ReportSettingsMIClick);
  b.Method("ConnectionsMIClick", &TfrxDesignerForm::ConnectionsMIClick);
  b.Method("OptionsMIClick", &TfrxDesignerForm::OptionsMIClick);
  b.Method("AboutMIClick", &TfrxDesignerForm::AboutMIClick);
  b.Method("TabOrderMIClick", &TfrxDesignerForm::TabOrderMIClick);
  b.Method("NewItemCmdExecute", &TfrxDesignerForm::NewItemCmdExecute);
  b.Method("PageSettingsCmdExecute", &TfrxDesignerForm::PageSettingsCmdExecute);
}

void TfrxDesignerForm::ReportDataMIClick(TObject*) {
  // The order of the two tests matters: a refused operation returns before the dialog is shown,
  // and a dialog that returns false leaves the report unflagged.
  if (!CheckOp(drDontEditReportData) || !EditReportData(this, Report())) return;
  FlagModified(true);
  RefreshDataTree();
}

void TfrxDesignerForm::VariablesCmdExecute(TObject*) {
  if (!CheckOp(drDontEditVariables) || !EditReportVariables(this)) return;
  FlagModified(true);
  RefreshDataTree();
}

// Rebuilds the style box from nothing, so repeated calls do not pile up entries. Entry 0 is the
// "no style" text, which puts style i of the report at entry i + 1: two styles give three entries,
// and a report without a style set gives one.
void TfrxDesignerForm::FillStyleList() {
  TStrings* items = StyleCB->Items();
  items->Clear();
  items->Add(ReportResources()->TextOf("dsNoStyle"));
  if (Report()->Styles()) {
    TStringList names;
    Report()->Styles()->ListNames(&names);
    for (int i = 0; i < names.Count(); ++i) items->Add(names[i]);
  }
}

void TfrxDesignerForm::ReportStylesMIClick(TObject*) {
  if (!CheckOp(drDontChangeReportOptions) || !EditReportStyles(this)) return;
  FlagModified(true);
  FillStyleList();
  if (Report()->Styles()) Report()->Styles()->ApplyToMemos();
}

void TfrxDesignerForm::ReportSettingsMIClick(TObject*) {
  if (!CheckOp(drDontChangeReportOptions) || !EditReportSettings(this)) return;
  FlagModified(true);
}

void TfrxDesignerForm::ConnectionsMIClick(TObject*) { EditConnections(this, Report()); }

void TfrxDesignerForm::OptionsMIClick(TObject*) {
  // Taken before the dialog runs, because the dialog can change FUnits and the old value is needed
  // for the comparison.
  TfrxRulerUnits before = FUnits;
  if (!EditDesignerOptions(this)) return;
  // A unit chosen in the dialog is the report's unit from now on.
  if (FUnits != before) SetReportUnits(FUnits);
  // With a dialog form on the workspace, both axes take the one dialog grid size.
  if (FDesignedDialogForm) {
    FWorkspace->SetGridX(FGridSizeDialog);
    FWorkspace->SetGridY(FGridSizeDialog);
  }
  FWorkspace->Invalidate();
  FCodeWindow->Invalidate();
}

void TfrxDesignerForm::AboutMIClick(TObject*) { ShowAboutBox(this); }

void TfrxDesignerForm::TabOrderMIClick(TObject*) {
  // Only an accepted order flags the report, but the objects are reloaded either way.
  if (EditTabOrder(this)) FlagModified(true);
  ReloadObjects();
}

void TfrxDesignerForm::NewItemCmdExecute(TObject*) {
  if (CheckOp(drDontCreateReport) && RunNewItemDialog(this)) FlagModified(true);
}

void TfrxDesignerForm::PageSettingsCmdExecute(TObject*) {
  // The cast gives null on the code tab, where Page() is null, and for a page of another kind;
  // pages owned by a subreport are turned away too.
  auto* page = dynamic_cast<TfrxReportPage*>(Page());
  if (!CheckOp(drDontChangePageOptions) || !page || page->SubreportOwner()) return;
  if (!EditPage(this, page, FUnits)) return;
  FlagModified(true);
  LayoutReportPage();
}
