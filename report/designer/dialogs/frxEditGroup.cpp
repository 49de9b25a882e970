/*
 * Edits a group header in place: FormShow reads it into the controls, and FormHide writes it back
 * only when the dialog closed with OK. The header stores its condition as one string, so showing
 * it means finding out whether it names a data set field or is a free expression; NewCondition
 * builds the string again from the side the radio buttons select. FReport, found through the
 * header on show, supplies the data sets and their fields. OKBClick decides whether the modal
 * result may become OK.
 */
#include "report/designer/dialogs/frxEditGroup.h"

#include "core/ClassBuilder.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxGroupEditorForm) {
  b.Method("FormCreate", &TfrxGroupEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxGroupEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxGroupEditorForm::FormShow);
  b.Method("FormHide", &TfrxGroupEditorForm::FormHide);
  b.Method("DataSetCBClick", &TfrxGroupEditorForm::DataSetCBClick);
  b.Method("RBClick", &TfrxGroupEditorForm::RBClick);
  b.Method("ExpressionBClick", &TfrxGroupEditorForm::ExpressionBClick);
  b.Method("OKBClick", &TfrxGroupEditorForm::OKBClick);
}

void TfrxGroupEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(3200));
  BreakOnL->SetCaption(ResourceText(3201));
  OptionsL->SetCaption(ResourceText(3202));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  DataFieldRB->SetCaption(ResourceText(3203));
  ExpressionRB->SetCaption(ResourceText(3204));
  KeepGroupTogetherCB->SetCaption(ResourceText(3205));
  StartNewPageCB->SetCaption(ResourceText(3206));
  OutlineCB->SetCaption(ResourceText(3207));
}

void TfrxGroupEditorForm::FillFields() {
  // Clearing comes first, so with no report, or a name the report does not know, the field list
  // ends up empty.
  DataFieldCB->Items()->Clear();
  TfrxDataSet* ds = FReport ? FReport->GetDataset(DataSetCB->Text()) : nullptr;
  if (ds) ds->GetFieldList(DataFieldCB->Items());
}

void TfrxGroupEditorForm::FormShow(TObject*) {
  FReport = GroupHeader ? GroupHeader->FindParentReport() : nullptr;
  DataSetCB->Items()->Clear();
  if (FReport) FReport->ListDataSets(DataSetCB->Items());
  const String condition = GroupHeader ? GroupHeader->Condition() : String();
  TfrxDataSet* ds = nullptr;
  String field;
  // A condition that does not split into both a data set and a field leaves one of them empty and
  // is shown as an expression below.
  if (FReport && !condition.empty()) FReport->SplitDataSetField(condition, ds, field);
  if (condition.empty()) {
    // A group without a condition starts in field mode on the first data set, with the field still
    // to be chosen.
    if (DataSetCB->Items()->Count() > 0) DataSetCB->SetItemIndex(0);
    FillFields();
    DataFieldRB->SetChecked(true);
  } else if (ds && !field.empty()) {
    // The list is searched by the data set's alias in the report. The selection goes before
    // FillFields, which looks the data set up by the text in this box.
    DataSetCB->SetItemIndex(DataSetCB->Items()->IndexOf(FReport->AliasOfDataSet(ds)));
    FillFields();
    // Set after FillFields, which has just rebuilt the list of this box.
    DataFieldCB->SetText(field);
    DataFieldRB->SetChecked(true);
  } else {
    ExpressionE->SetText(condition);
    ExpressionRB->SetChecked(true);
  }
  KeepGroupTogetherCB->SetChecked(GroupHeader && GroupHeader->KeepTogether());
  StartNewPageCB->SetChecked(GroupHeader && GroupHeader->StartNewPage());
  OutlineCB->SetChecked(GroupHeader && !Trim(GroupHeader->OutlineText()).empty());
  // Brings the enabled states in line with the radio buttons. It has to come before the focus is
  // set, since a disabled control cannot take it.
  RBClick(nullptr);
  TWinControl* focus = ExpressionRB->Checked() ? static_cast<TWinControl*>(ExpressionE) : DataFieldCB;
  if (focus->CanFocus()) focus->SetFocus();
}

void TfrxGroupEditorForm::DataSetCBClick(TObject*) { FillFields(); }

void TfrxGroupEditorForm::RBClick(TObject*) {
  const bool byField = DataFieldRB->Checked();
  DataSetCB->SetEnabled(byField);
  DataFieldCB->SetEnabled(byField);
  ExpressionE->SetEnabled(!byField);
  ExpressionB->SetEnabled(!byField);
}

void TfrxGroupEditorForm::ExpressionBClick(TObject*) {
  auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner());
  if (!designer) return;
  String expression = ExpressionE->Text();
  // The dialog works on a copy because a cancelled AskExpression may empty its argument; an empty
  // answer also leaves the old expression standing.
  if (designer->AskExpression(expression) && !expression.empty()) ExpressionE->SetText(expression);
}

String TfrxGroupEditorForm::NewCondition() const {
  // Data set Orders and field City give Orders."City", the form that FormShow splits again the
  // next time.
  if (DataFieldRB->Checked()) return DataSetCB->Text() + ".\"" + DataFieldCB->Text() + "\"";
  return ExpressionE->Text();
}

void TfrxGroupEditorForm::OKBClick(TObject*) {
  // Boxes holding only blanks count as empty. The data set is checked first for the focus, as the
  // field list depends on it.
  if (DataFieldRB->Checked() && (Trim(DataSetCB->Text()).empty() || Trim(DataFieldCB->Text()).empty())) {
    TWinControl* missing = Trim(DataSetCB->Text()).empty() ? DataSetCB : DataFieldCB;
    if (missing->CanFocus()) missing->SetFocus();
    return;  // nothing to group on: OK is refused
  }
  SetModalResult(mrOk);
}

void TfrxGroupEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk || !GroupHeader) return;
  // Taken once, so that the condition and the outline text below hold the same string.
  const String condition = NewCondition();
  GroupHeader->SetCondition(condition);
  GroupHeader->SetKeepTogether(KeepGroupTogetherCB->Checked());
  GroupHeader->SetStartNewPage(StartNewPageCB->Checked());
  // The outline text is either the new condition or empty; the check box is shown ticked for any
  // text that is not blank.
  GroupHeader->SetOutlineText(OutlineCB->Checked() ? condition : String());
}

void TfrxGroupEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
