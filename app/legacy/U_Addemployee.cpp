/*
 * Adds or edits rows of Dict_Employee, with one table of control and column names driving the
 * clearing, loading and writing of the fields. FormShow empties the controls for an add and
 * otherwise fills them from the current row of the shared query Qry_emloyee. The OK handler
 * demands a name; an add then checks for a duplicate, appends a row and empties the controls for
 * the next one, while an edit writes to the current row in a transaction. Both leave the dialog
 * open.
 */
#include "app/legacy/U_Addemployee.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/legacy/LegacyWindows.h"
#include "app/legacy/U_employee.h"
#include "core/ClassBuilder.h"
#include "data/ADODB.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"
#include "gui/Shell.h"

TFrm_addemloyee* Frm_addemloyee = nullptr;

const char* const TFrm_addemloyee::NameRequiredText = "员工名称不能为空!";
const char* const TFrm_addemloyee::DuplicateText = "员工名称有重复!";
const char* const TFrm_addemloyee::EditFailedText = "数据出错,数据不能保存!";

KELM_PUBLISH(TFrm_addemloyee) {
  b.Method("FormShow", &TFrm_addemloyee::FormShow);
  b.Method("FormKeyPress", &TFrm_addemloyee::FormKeyPress);
  b.Method("Bit_OKClick", &TFrm_addemloyee::Bit_OKClick);
  b.Method("Btn_ExitClick", &TFrm_addemloyee::Btn_ExitClick);
  b.Method("DBNavigator1Click", &TFrm_addemloyee::DBNavigator1Click);
  b.Method("Edit_EmailDblClick", &TFrm_addemloyee::Edit_EmailDblClick);
}

namespace {

// The controls and the Dict_Employee columns they hold, stored as typed.
struct TUnitColumn {
  const char* Control;
  const char* Column;
};
// A new field needs only a pair here, provided the control exists on the form and derives from
// TCustomEdit: the lookups cast without checking. The column must also be in the result of
// Qry_emloyee.
const TUnitColumn kAddemployeeColumns[] = {{"Edit_Mobile", "Mobile"}, {"Edit_Name", "Name"}, {"Edit_Address", "Address"},
                                {"Edit_Zip", "Zip"},       {"Edit_Tel", "Tel"},   {"Edit_Email", "Email"},
                                {"Memo1", "Memo"},         {"Edit_fz", "sex"}};

}  // namespace

TFrm_addemloyee::~TFrm_addemloyee() {
  if (Frm_addemloyee == this) Frm_addemloyee = nullptr;
}

void TFrm_addemloyee::FormShow(TObject*) {
  CaptionLegacyNavigator(DBNavigator1);
  if (AddMode == 1) {
    SetCaption("新增内部单位信息");
    ClearFields();
  } else {
    SetCaption("编辑内部单位信息");
    LoadFields();
  }
}

void TFrm_addemloyee::ClearFields() {
  for (const TUnitColumn& c : kAddemployeeColumns) static_cast<TCustomEdit*>(FindComponent(c.Control))->SetText("");
}

void TFrm_addemloyee::LoadFields() {
  TADOQuery* q = Frm_Data->Qry_emloyee;
  // Without a current row there is nothing to show, and the controls keep their text.
  if (!q->Active() || q->IsEmpty()) return;
  for (const TUnitColumn& c : kAddemployeeColumns)
    static_cast<TCustomEdit*>(FindComponent(c.Control))->SetText(q->FieldByName(c.Column)->AsString());
}

void TFrm_addemloyee::FormKeyPress(TObject*, Char& Key) { LegacyEnterKey(this, Key); }

void TFrm_addemloyee::DBNavigator1Click(TObject*, TNavigateBtn) { LoadFields(); }

void TFrm_addemloyee::Edit_EmailDblClick(TObject*) {
  // The shell passes the mailto: address to the mail program registered on the machine.
  ShellExecute(Handle(), "open", "mailto:" + Edit_Email->Text(), "", "", SW_SHOWNORMAL);
}

void TFrm_addemloyee::Btn_ExitClick(TObject*) { Close(); }

void TFrm_addemloyee::Focus(TWinControl* Control) {
  if (Control->CanFocus()) Control->SetFocus();
}

void TFrm_addemloyee::WriteFields() {
  TADOQuery* q = Frm_Data->Qry_emloyee;
  // Fills only the record buffer. The dataset must already be in edit or insert state, which is
  // why both callers wrap this in EditRecord.
  for (const TUnitColumn& c : kAddemployeeColumns)
    q->FieldByName(c.Column)->SetAsString(static_cast<TCustomEdit*>(FindComponent(c.Control))->Text());
}

void TFrm_addemloyee::Bit_OKClick(TObject*) {
  if (Edit_Name->Text().empty()) {
    Application->MessageBox(NameRequiredText, "警告", MB_OK | MB_ICONINFORMATION);
    Focus(Edit_Name);
    return;
  }
  TADOQuery* q = Frm_Data->Qry_emloyee;
  if (AddMode == 1) {
    // Looked up through Qry_Str, so the row on which Qry_emloyee stands does not move. Only an add
    // makes this check.
    Frm_Data->OpenQuery(Frm_Data->Qry_Str, "select * from Dict_Employee where Name=" + SqlStr(Edit_Name->Text()));
    if (!Frm_Data->Qry_Str->IsEmpty()) {
      Application->MessageBox(DuplicateText, "警告", MB_OK | MB_ICONINFORMATION);
      Focus(Edit_Name);
      return;
    }
    // Append needs an open dataset, and the dialog can be shown before any list has opened this
    // one.
    if (!q->Active()) Frm_Data->OpenQuery(q, "select * from Dict_Employee ");
    q->Append();
    EditRecord(q, [&] { WriteFields(); });
    // The list behind shows the new unit at once; an edit is shown when the dialog closes, as
    // the dialog goes on editing the row it stands on.
    if (Frm_employee) Frm_employee->RefreshView();
    // Must come after EditRecord, because WriteFields takes its values straight from the controls.
    ClearFields();
    return;
  }
  // An edit that fails is undone and said so; the window stays open with the input.
  try {
    Frm_Data->RunInTransaction([&] { EditRecord(q, [&] { WriteFields(); }); });
  } catch (const Exception&) {
    MessageDlg(EditFailedText, mtInformation, {mbOK}, 0);
  }
}
