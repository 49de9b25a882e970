/*
 * Lists employees in a grid over the data module's qryEmp. Opening and searching both go through
 * the main window's ShowListSearch, while RefreshView rereads the rows after a change. The query
 * is shared state outside the form, so NoteCurrentRow must run before something closes it: the key
 * it stores is what RefreshView can still go by.
 */
#include "app/ufrmEmp.h"

#include "app/ListRow.h"
#include "app/U_Data.h"
#include "app/U_FieldShow.h"
#include "app/U_Main.h"
#include "core/ClassBuilder.h"
#include "data/ADODB.h"
#include "grid/DBGridEh.h"

TfrmEmp* frmEmp = nullptr;

const char* const TfrmEmp::AllEmployeesSQL = "select * from Dict_Emp";

KELM_PUBLISH(TfrmEmp) {
  b.Method("FormCreate", &TfrmEmp::FormCreate);
  b.Method("FormClose", &TfrmEmp::FormClose);
  b.Method("TB_ExitClick", &TfrmEmp::TB_ExitClick);
  b.Method("Btn_SearchClick", &TfrmEmp::Btn_SearchClick);
  b.Method("dgEmpDblClick", &TfrmEmp::dgEmpDblClick);
  b.Method("N5Click", &TfrmEmp::N5Click);
  b.Method("N6Click", &TfrmEmp::N6Click);
}

TfrmEmp::~TfrmEmp() {
  if (frmEmp == this) frmEmp = nullptr;
}

void TfrmEmp::FormCreate(TObject*) {
  SetCaption("员工管理");
  Frm_Main->ShowListSearch(Frm_Data->qryEmp, AllEmployeesSQL, dgEmp, "dict_emp", StatusBar1, nullptr);
  // Every column may be searched, dates included.
  Frm_Main->FillSearchFields(cmbField, "dict_emp", true);
  edtKey->SetText("");
}

// caFree destroys the form on closing instead of hiding it; the destructor then resets frmEmp.
void TfrmEmp::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmEmp::TB_ExitClick(TObject*) { Close(); }

void TfrmEmp::Btn_SearchClick(TObject*) {
  TListSearch search;
  search.Table = "dict_emp";
  search.ListName = "dict_emp";
  search.FieldTitle = cmbField->Text();
  search.Key = edtKey->Text();
  Frm_Main->ShowListSearch(Frm_Data->qryEmp, Frm_Main->ListSearchSQL(search), dgEmp, "dict_emp", StatusBar1,
                           Btn_Search);
}

void TfrmEmp::NoteCurrentRow() { FNotedId = CurrentKeyOf(Frm_Data->qryEmp, "empid"); }

void TfrmEmp::RefreshView() {
  TADOQuery* emp = Frm_Data->qryEmp;
  // KeyToKeep is an argument, so it is worked out before the requery can move the current row. The
  // count below is read after it, from the new rows.
  RequeryListOn(emp, "empid", KeyToKeep(emp, "empid", FNotedId));
  Frm_Main->BuildGridColumns(dgEmp, emp, "dict_emp");
  TFrm_Main::ShowRecordCount(StatusBar1, emp->RecordCount());
}

void TfrmEmp::dgEmpDblClick(TObject*) {
  // Execute runs only while the main window's edit action is enabled, so a double-click cannot do
  // what the disabled command refuses.
  if (Frm_Main->EmpEdit->Enabled()) Frm_Main->EmpEdit->Execute();
}

void TfrmEmp::N5Click(TObject*) { ShowFieldChooser(this, "dict_emp"); }
void TfrmEmp::N6Click(TObject*) { Frm_Main->SaveGridColumns(dgEmp, "dict_emp", 1); }
