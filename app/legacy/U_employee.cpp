/*
 * Shows the internal units in a grid over Qry_emloyee, a query that belongs to the data module and
 * not to this window. FormShow runs the full list and a search puts its own statement on the same
 * query, so RefreshView reruns whichever came last. As a picker the window hands over the current
 * unit's name from the toolbar button, while a double click starts editing instead.
 */
#include "app/legacy/U_employee.h"

#include "app/ListRow.h"
#include "app/U_Data.h"
#include "app/U_FieldShow.h"
#include "app/U_Main.h"
#include "app/legacy/LegacyPickers.h"
#include "core/ClassBuilder.h"
#include "core/StrUtils.h"
#include "data/ADODB.h"
#include "grid/PrnDbgeh.h"
#include "gui/Application.h"

TFrm_employee* Frm_employee = nullptr;

const char* const TFrm_employee::AllUnitsSQL = "select * from Dict_Employee order by ID";
const char* const TFrm_employee::NoFieldText = "请选择一种查询条件进行查询！";

KELM_PUBLISH(TFrm_employee) {
  b.Method("FormShow", &TFrm_employee::FormShow);
  b.Method("FormClose", &TFrm_employee::FormClose);
  b.Method("Btn_SearchClick", &TFrm_employee::Btn_SearchClick);
  b.Method("DBGridEh1DblClick", &TFrm_employee::DBGridEh1DblClick);
  b.Method("ToolButton1Click", &TFrm_employee::ToolButton1Click);
  b.Method("TB_PrintClick", &TFrm_employee::TB_PrintClick);
  b.Method("ExcelClick", &TFrm_employee::ExcelClick);
  b.Method("TB_ExitClick", &TFrm_employee::TB_ExitClick);
  b.Method("N2Click", &TFrm_employee::N2Click);
  b.Method("N3Click", &TFrm_employee::N3Click);
}

namespace {
// The key for the grid's columns, the search fields and the saved layout. Its exact spelling
// matters, since showing, searching and saving must all name the same set.
const char* const kEmployeeColumnSet = "emploee";
}

TFrm_employee::~TFrm_employee() {
  // Leaves the global alone when it already points at another window.
  if (Frm_employee == this) Frm_employee = nullptr;
}

void TFrm_employee::FormShow(TObject*) {
  SetCaption("内部单位");
  Frm_Main->ShowListSearch(Frm_Data->Qry_emloyee, AllUnitsSQL, DBGridEh1, kEmployeeColumnSet, StatusBar1, nullptr);
  Frm_Main->FillSearchFields(Combo_Field, kEmployeeColumnSet, true);
  // The unit's name, the second field, is the one searched by most.
  if (Combo_Field->Items()->Count() > 1) Combo_Field->SetItemIndex(1);
  Edit_Key->SetText("");
  if (Edit_Key->CanFocus()) Edit_Key->SetFocus();
}

// Closing stores the column layout too, passing 0 where N3Click passes 1.
void TFrm_employee::FormClose(TObject*, TCloseAction&) { Frm_Main->SaveGridColumns(DBGridEh1, kEmployeeColumnSet, 0); }

void TFrm_employee::Btn_SearchClick(TObject*) {
  // The search needs a column title, so a blank one stops here before any query runs. An empty key
  // is not stopped.
  if (Trim(Combo_Field->Text()).empty()) {
    Application->MessageBox(NoFieldText, "提示", MB_OK | MB_ICONINFORMATION);
    return;
  }
  TListSearch search;
  search.Table = "Dict_Employee";
  // Must be the set FormShow filled the combo from, because the title passed next is one of that
  // set's.
  search.ListName = kEmployeeColumnSet;
  search.FieldTitle = Combo_Field->Text();
  search.Key = Edit_Key->Text();
  Frm_Main->ShowListSearch(Frm_Data->Qry_emloyee, Frm_Main->ListSearchSQL(search), DBGridEh1, kEmployeeColumnSet, StatusBar1,
                           Btn_Search);
}

void TFrm_employee::RefreshView() {
  TADOQuery* q = Frm_Data->Qry_emloyee;
  // Before its first showing the list holds no statement of its own yet.
  if (!q->Active()) return;
  // The current ID is read before the statement runs again, as arguments are evaluated before the
  // call. With unit 7 current, the list stands on 7 again if it is still among the rows.
  RequeryListOn(q, "ID", CurrentKeyOf(q, "ID"));
  Frm_Main->BuildGridColumns(DBGridEh1, q, kEmployeeColumnSet);
  TFrm_Main::ShowRecordCount(StatusBar1, q->RecordCount());
}

void TFrm_employee::ReturnSelection() {
  TADOQuery* q = Frm_Data->Qry_emloyee;
  if (!q->Active() || q->IsEmpty()) return;
  // The list stays open when the delivery reports that nothing took the name, as in a plain
  // showing from the menu.
  if (DeliverLegacyPick(TLegacyPicker::Unit, CallerMode, q->FieldByName("name")->AsString())) Close();
}

void TFrm_employee::ToolButton1Click(TObject*) { ReturnSelection(); }

void TFrm_employee::DBGridEh1DblClick(TObject*) {
  // Goes through the main window's action, so a double click does nothing while that action is
  // disabled.
  if (Frm_Main->editemployee->Enabled()) Frm_Main->editemployee->Execute();
}

void TFrm_employee::TB_PrintClick(TObject*) { PrintDBGridEh1->ShowPreview(); }

void TFrm_employee::ExcelClick(TObject*) {
  // ExportGridToExcel is given no file name, so this has to be set before the call.
  Frm_Main->ExportFileName = Caption();
  Frm_Main->ExportGridToExcel(Frm_Data->Qry_emloyee, DBGridEh1);
}

void TFrm_employee::TB_ExitClick(TObject*) { Close(); }

void TFrm_employee::N2Click(TObject*) { ShowFieldChooser(this, kEmployeeColumnSet); }

void TFrm_employee::N3Click(TObject*) { Frm_Main->SaveGridColumns(DBGridEh1, kEmployeeColumnSet, 1); }
