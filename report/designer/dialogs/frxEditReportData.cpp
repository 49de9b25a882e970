/*
 * Chooses what data a report uses, through a check list that works in one of two modes. In a
 * standalone designer it lists the connection names found in the registry and stores the ticked
 * one in the report's options. Otherwise it lists data sets, each row carrying its data set as the
 * object, and the ticked ones become the report's data sets. FormCreate picks the mode, and the
 * later handlers all follow it.
 */
#include "report/designer/dialogs/frxEditReportData.h"

#include "core/ClassBuilder.h"
#include "core/Registry.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/ListCtrls.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDesgn.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

#include <algorithm>
#include <vector>

KELM_PUBLISH(TfrxReportDataForm) {
  b.Method("FormCreate", &TfrxReportDataForm::FormCreate);
  b.Method("FormShow", &TfrxReportDataForm::FormShow);
  b.Method("FormHide", &TfrxReportDataForm::FormHide);
  b.Method("FormKeyDown", &TfrxReportDataForm::FormKeyDown);
  b.Method("DatasetsLBClickCheck", &TfrxReportDataForm::DatasetsLBClickCheck);
}

void TfrxReportDataForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  // Decided once here, since FormShow and FormHide must agree on what the rows hold: connection
  // rows carry no data set.
  FConnectionsMode = TfrxDesigner::Current() && TfrxDesigner::Current()->Standalone();
  SetCaption(ResourceText(FConnectionsMode ? 5800 : 2800));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
}

void TfrxReportDataForm::FormShow(TObject*) {
  if (!Report) return;
  TStrings* items = DatasetsLB->Items();
  items->Clear();
  if (FConnectionsMode) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // If the key cannot be opened the list simply stays empty.
    if (registry.OpenKeyReadOnly(frxConnectionsKey)) registry.GetValueNames(items);
    for (int i = 0; i < items->Count(); ++i)
      DatasetsLB->SetChecked(i, AnsiSameText(items->Strings(i), Report->ReportOptions()->ConnectionName()));
    return;
  }
  std::vector<std::pair<String, TfrxDataSet*>> candidates;
  TfrxReportDataSets* offered = Report->OfferedDataSets();
  // Data sets offered by the report take precedence; the global list is used when there are none.
  // Offered items with no data set are left out.
  if (offered->Count() > 0) {
    for (int i = 0; i < offered->Count(); ++i)
      if (TfrxDataSet* ds = offered->Items(i)->DataSet()) candidates.emplace_back(ds->UserName(), ds);
  } else {
    TStringList global;
    ListGlobalDataSets(&global);
    for (int i = 0; i < global.Count(); ++i)
      candidates.emplace_back(global[i], static_cast<TfrxDataSet*>(global.Objects(i)));
  }
  // Sorted without regard to case; data sets with equal names keep their earlier order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& A, const auto& B) { return AnsiCompareText(A.first, B.first) < 0; });
  for (auto& [name, ds] : candidates) {
    // The tick goes to the index AddObject returns, and it is decided by the data set itself, not
    // by its name.
    const int i = items->AddObject(name, ds);
    DatasetsLB->SetChecked(i, Report->DataSets()->FindItemOf(ds) != nullptr);
  }
}

// Keeps at most one connection ticked: ticking a row clears the others, and unticking one leaves
// none. Data sets may be ticked freely.
void TfrxReportDataForm::DatasetsLBClickCheck(TObject*) {
  if (!FConnectionsMode) return;
  const int clicked = DatasetsLB->ItemIndex();
  if (clicked < 0 || !DatasetsLB->Checked(clicked)) return;
  for (int i = 0; i < DatasetsLB->Items()->Count(); ++i)
    if (i != clicked) DatasetsLB->SetChecked(i, false);
}

void TfrxReportDataForm::FormHide(TObject*) {
  if (ModalResult() != mrOk || !Report) return;
  TStrings* items = DatasetsLB->Items();
  if (FConnectionsMode) {
    // Cleared first, so that with no row ticked the report is left without a connection name.
    Report->ReportOptions()->SetConnectionName(String());
    for (int i = 0; i < items->Count(); ++i)
      if (DatasetsLB->Checked(i)) Report->ReportOptions()->SetConnectionName(items->Strings(i));
    return;
  }
  // The set is rebuilt, not merged: afterwards the report holds exactly the ticked data sets, in
  // the order of the list.
  Report->DataSets()->Clear();
  for (int i = 0; i < items->Count(); ++i)
    if (DatasetsLB->Checked(i)) Report->DataSets()->AddDataSet(static_cast<TfrxDataSet*>(items->Objects(i)));
}

void TfrxReportDataForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool EditReportData(TComponent* Owner, TfrxReport* Report) {
  TfrxReportDataForm form(Owner);
  form.InitForm();
  // FormShow and FormHide do nothing without a report, so it is set before ShowModal.
  form.Report = Report;
  return form.ShowModal() == mrOk;
}
