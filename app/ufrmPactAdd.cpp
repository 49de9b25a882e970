#include "app/ufrmPactAdd.h"

#include "app/DetailRows.h"
#include "app/ListRow.h"
#include "app/PactDetails.h"
#include "app/RecordDialog.h"
#include "app/SaveSteps.h"
#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/ufrmBasic.h"
#include "app/ufrmPact.h"
#include "app/ufrmSelect.h"
#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "grid/DBGridEh.h"
#include "gui/Application.h"
#include "gui/Calendar.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <memory>
#include <span>

TfrmPactAdd* frmPactAdd = nullptr;

const char* const TfrmPactAdd::WindowCaption = "合同信息维护";
const char* const TfrmPactAdd::RequiredText = "红色显示的字段不能为空，请您重新录入！";
const char* const TfrmPactAdd::DuplicateCodeText = "合同编号重复，请您重新录入！";
const char* const TfrmPactAdd::DuplicateNameText = "合同名称重复，请您重新录入！";
const char* const TfrmPactAdd::DuplicateFileText = "文件名重复，请您重新更改此文件的文件名！";
const char* const TfrmPactAdd::CopyFailedText = "文件复制失败，未能上传：";
const char* const TfrmPactAdd::FailedText = "操作失败！";

KELM_PUBLISH(TfrmPactAdd) {
  b.Method("FormCreate", &TfrmPactAdd::FormCreate);
  b.Method("FormShow", &TfrmPactAdd::FormShow);
  b.Method("FormHide", &TfrmPactAdd::FormHide);
  b.Method("btnPostClick", &TfrmPactAdd::btnPostClick);
  b.Method("btnCloseClick", &TfrmPactAdd::btnCloseClick);
  b.Method("btnPactTypeClick", &TfrmPactAdd::btnPactTypeClick);
  b.Method("btnSelectCustClick", &TfrmPactAdd::btnSelectCustClick);
  b.Method("btnSelectPrjClick", &TfrmPactAdd::btnSelectPrjClick);
  b.Method("btnSelectEmpClick", &TfrmPactAdd::btnSelectEmpClick);
  b.Method("Button2Click", &TfrmPactAdd::Button2Click);
  b.Method("Button3Click", &TfrmPactAdd::Button3Click);
  b.Method("btnAddClick", &TfrmPactAdd::btnAddClick);
  b.Method("btnDeleteClick", &TfrmPactAdd::btnDeleteClick);
  b.Method("Button4Click", &TfrmPactAdd::Button4Click);
  b.Method("Button5Click", &TfrmPactAdd::Button5Click);
  b.Method("N1Click", &TfrmPactAdd::N1Click);
  b.Method("MenuItem1Click", &TfrmPactAdd::MenuItem1Click);
  b.Method("MenuItem2Click", &TfrmPactAdd::MenuItem2Click);
}

namespace {

using TPactAddWindow = TfrmPactAddComponents;

// The detail rows entered beside the contract, in the order the save writes them.
const std::span<const TPactDetail> kPactAddDetails(kPactDetails, kPactEnteredDetails);

// The contract's text columns and their edits. The amount column converts the text; its
// label names it when the text is no number.
struct TTextColumn {
  const char* Column;
  TEdit* TPactAddWindow::*Edit;
  TLabel* TPactAddWindow::*Label = nullptr;
};
const TTextColumn kTextColumns[] = {
    {"PactName", &TPactAddWindow::edtPactName},
    {"PactCode", &TPactAddWindow::edtPactCode},
    {"PactType", &TPactAddWindow::edtPactType},
    {"PactMoney", &TPactAddWindow::edtPactMoney, &TPactAddWindow::Label4},
    {"CustName", &TPactAddWindow::edtCustName},
    {"PrjMan", &TPactAddWindow::edtPrjMan},
    {"PrjName", &TPactAddWindow::edtPrjName},
    {"typecode", &TPactAddWindow::edtTypeCode},
};

// A label's caption without its closing colon: the name of the field it stands before.
String FieldNameOf(const TLabel* Label) {
  String name = Label->Caption();
  for (const char* colon : {"：", ":"})
    if (EndsStr(colon, name)) return name.substr(0, name.size() - std::char_traits<char>::length(colon));
  return name;
}
struct TDateColumn {
  const char* Column;
  TDateTimePicker* TPactAddWindow::*Picker;
};
const TDateColumn kDateColumns[] = {
    {"PactDate", &TPactAddWindow::dtPactDate}, {"BeginDate", &TPactAddWindow::dtBeginDate}, {"EndDate", &TPactAddWindow::dtEndDate}};
struct TMemoColumn {
  const char* Column;
  TMemo* TPactAddWindow::*Memo;
};
const TMemoColumn kMemoColumns[] = {{"PactNote", &TPactAddWindow::mmPactNote}, {"PactCNote", &TPactAddWindow::mmPactCNote}};

// The edits marked with a red "*", in the order the check reads them.
TEdit* TPactAddWindow::* const kRequired[] = {&TPactAddWindow::edtPactName, &TPactAddWindow::edtPactCode, &TPactAddWindow::edtPactType,
                                       &TPactAddWindow::edtPactMoney, &TPactAddWindow::edtCustName, &TPactAddWindow::edtPrjName,
                                       &TPactAddWindow::edtPrjMan};

// The picker's sets for the three related records, and the edits they fill.
struct TPicker {
  TPickerSet Set;
  TEdit* TPactAddWindow::*Edit;
};
const TPicker kPickers[] = {
    {{"客户名称选择", "t_custom", "custselect", "custname"}, &TPactAddWindow::edtCustName},
    {{"项目名称选择", "dict_prj", "prjselect", "prjname"}, &TPactAddWindow::edtPrjName},
    {{"项目经理选择", "dict_emp", "empselect", "empname"}, &TPactAddWindow::edtPrjMan},
};
enum { kCustomer, kPactAddProject, kManager };

TADOQuery* DetailQuery(int Index) { return Frm_Data->*kPactAddDetails[Index].AddQuery; }

void AppendRow(TADOQuery* Query) {
  if (Query->Active()) Query->Append();
}

void PactAddDeleteCurrentRow(TADOQuery* Query) {
  if (Query->Active() && !Query->IsEmpty()) Query->Delete();
}

}  // namespace

// ---------------------------------------------------------------- showing

TfrmPactAdd::~TfrmPactAdd() { Closed(); }

void TfrmPactAdd::FormCreate(TObject*) {
  btnPactType->SetCaption("选择");
  btnSelectCust->SetCaption("选择客户");
  btnSelectPrj->SetCaption("选择项目");
  btnSelectEmp->SetCaption("选择项目经理");
  SetCaption(WindowCaption);
}

void TfrmPactAdd::FormShow(TObject*) {
  tsPactCNote->SetTabVisible(false);
  ClearFields();
  OldCode = "";
  if (AddMode == 0) {
    OldCode = Frm_Data->qryPact->FieldByName("PactCode")->AsString();
    LoadFields();
    tsPactCNote->SetTabVisible(true);
  }
  OpenDetails();
  Opened();
}

void TfrmPactAdd::FormHide(TObject*) { Closed(); }

// The pickers find the dialog while it is open, and only then.
void TfrmPactAdd::Opened() {
  frmPactAdd = this;
  for (const TPicker& p : kPickers) RegisterRecordPickTarget(p.Set.Table, this, this->*p.Edit);
  RegisterCategoryPickTarget("pacttype", this, edtPactType, edtTypeCode);
}

void TfrmPactAdd::Closed() {
  if (frmPactAdd == this) frmPactAdd = nullptr;
  UnregisterRecordPickTargets(this);
  UnregisterCategoryPickTarget(this);
  // Attachments not saved leave no copies behind.
  FFiles.Discard();
}

void TfrmPactAdd::ClearFields() {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* edit = dynamic_cast<TEdit*>(Components(i))) edit->SetText("");
  TDateTime today = Date();
  for (const TDateColumn& d : kDateColumns) (this->*d.Picker)->SetDate(today);
  mmPactNote->SetText("");
}

void TfrmPactAdd::LoadFields() {
  TADOQuery* pact = Frm_Data->qryPact;
  for (const TTextColumn& t : kTextColumns) (this->*t.Edit)->SetText(pact->FieldByName(t.Column)->AsString());
  for (const TDateColumn& d : kDateColumns)
    if (TField* f = pact->FieldByName(d.Column); !f->IsNull()) (this->*d.Picker)->SetDate(f->AsDateTime());
  for (const TMemoColumn& m : kMemoColumns) (this->*m.Memo)->SetText(pact->FieldByName(m.Column)->AsString());
}

void TfrmPactAdd::OpenDetails() {
  for (const TPactDetail& d : kPactAddDetails) {
    TADOQuery* q = Frm_Data->*d.AddQuery;
    // A new contract starts on no stored row: rows with an empty code belong to no contract.
    String where = AddMode == 1 ? String(" where 1=0") : " where PactCode=" + SqlStr(OldCode);
    Frm_Data->OpenQuery(q, String("select * from ") + d.Table + where);
    Frm_Main->BuildGridColumns(this->*d.AddGrid, q, d.AddList);
  }
  LockDocumentNameColumns(dgPactDocAdd);
}

// ---------------------------------------------------------------- related records

void TfrmPactAdd::btnSelectCustClick(TObject*) { ShowRecordPicker(this, kPickers[kCustomer].Set); }
void TfrmPactAdd::btnSelectPrjClick(TObject*) { ShowRecordPicker(this, kPickers[kPactAddProject].Set); }
void TfrmPactAdd::btnSelectEmpClick(TObject*) { ShowRecordPicker(this, kPickers[kManager].Set); }

void TfrmPactAdd::btnPactTypeClick(TObject*) {
  std::unique_ptr<TfrmBasic> window(CreateForm<TfrmBasic>(this));
  window->PageCaption = "合同类别";
  window->SelectKind = "pacttype";
  window->ShowModal();
}

// ---------------------------------------------------------------- plans and documents

void TfrmPactAdd::Button2Click(TObject*) { AppendRow(DetailQuery(kPactFunds)); }
void TfrmPactAdd::Button3Click(TObject*) { PactAddDeleteCurrentRow(DetailQuery(kPactFunds)); }
void TfrmPactAdd::btnAddClick(TObject*) { AppendRow(DetailQuery(kPactDelivery)); }
void TfrmPactAdd::btnDeleteClick(TObject*) { PactAddDeleteCurrentRow(DetailQuery(kPactDelivery)); }

void TfrmPactAdd::Button4Click(TObject*) {
  AttachChosenDocument(FFiles, DetailQuery(kPactDocuments), DuplicateFileText, CopyFailedText);
}

// The file goes with the commit that deletes the row, not before.
void TfrmPactAdd::Button5Click(TObject*) { DeleteCurrentDocument(FFiles, DetailQuery(kPactDocuments)); }

void TfrmPactAdd::SaveColumnsOf(int Index) {
  Frm_Main->SaveGridColumns(this->*kPactAddDetails[Index].AddGrid, kPactAddDetails[Index].AddList, 1);
}

void TfrmPactAdd::N1Click(TObject*) { SaveColumnsOf(kPactDocuments); }
void TfrmPactAdd::MenuItem1Click(TObject*) { SaveColumnsOf(kPactDelivery); }
void TfrmPactAdd::MenuItem2Click(TObject*) { SaveColumnsOf(kPactFunds); }

// ---------------------------------------------------------------- saving

bool TfrmPactAdd::CheckInput() {
  // Editing, the contract itself is no duplicate.
  if (!CheckUniqueFields("t_pact", "PactCode", AddMode == 1 ? nullptr : &OldCode,
                         {{"PactCode", edtPactCode, DuplicateCodeText}, {"PactName", edtPactName, DuplicateNameText}}))
    return false;
  for (TEdit* TPactAddWindow::*e : kRequired)
    if (!RequiredFilled((this->*e)->Text())) {
      WarnBox(RequiredText);
      return false;
    }
  return true;
}

void TfrmPactAdd::WriteContract() {
  TADOQuery* pact = Frm_Data->qryPact;
  if (AddMode == 1) {
    // With the list closed the contract still goes through its query.
    if (!pact->Active()) Frm_Data->OpenQuery(pact, "select * from t_pact where 1=0");
    pact->Append();
  } else {
    if (pact->FieldByName("PactCode")->AsString() != OldCode && !pact->Locate("PactCode", OldCode, {}))
      throw EDatabaseError(Format(SPactGone, {OldCode}));
    pact->Edit();
  }
  for (const TTextColumn& t : kTextColumns) {
    try {
      pact->FieldByName(t.Column)->SetAsString((this->*t.Edit)->Text());
    } catch (const EConvertError& e) {
      // Which field holds the text the column refused.
      if (!t.Label) throw;
      throw EConvertError(FieldNameOf(this->*t.Label) + ": " + e.Message());
    }
  }
  // Whole days, so a contract dated today falls in any range that ends today.
  for (const TDateColumn& d : kDateColumns)
    pact->FieldByName(d.Column)->SetAsDateTime(static_cast<TDateTime>(Trunc((this->*d.Picker)->Date())));
  for (const TMemoColumn& m : kMemoColumns) pact->FieldByName(m.Column)->SetAsString((this->*m.Memo)->Text());
  pact->Post();
}

bool TfrmPactAdd::SaveContract() {
  String code = edtPactCode->Text();
  // A plan row still being typed joins the cache first, as part of the input.
  for (const TPactDetail& d : kPactAddDetails)
    if ((Frm_Data->*d.AddQuery)->Active()) (Frm_Data->*d.AddQuery)->CheckBrowseMode();
  FFiles.BeforeCommit();
  try {
    Frm_Data->RunInTransaction([&] {
      WriteContract();
      PassSaveStep("contract-posted");
      // The invoices follow a changed code, which the dialog does not show.
      if (AddMode == 0 && code != OldCode)
        Frm_Data->ExecQuery(Frm_Data->Qry_Temp,
                            "update t_pact_fp set PactCode=" + SqlStr(code) + " where PactCode=" + SqlStr(OldCode));
      for (const TPactDetail& d : kPactAddDetails) {
        TADOQuery* q = Frm_Data->*d.AddQuery;
        StampDetailCode(q, "PactCode", code);
        q->UpdateBatch();
        PassSaveStep("batch-applied");
      }
    });
  } catch (const EConvertError& e) {
    // The text a field refused is told on a second line.
    SaveFailed(e.Message());
    return false;
  } catch (const Exception& e) {
    // So is what to do when the file or the machine failed (another program, a full disk).
    SaveFailed(TFrm_Data::FailureReason(e));
    return false;
  } catch (...) {
    SaveFailed(String());
    return false;
  }
  PassSaveStep("committed");
  FFiles.AfterCommit();
  return true;
}

void TfrmPactAdd::SaveFailed(const String& Reason) {
  AbandonEdits();
  FFiles.AfterRollback();
  // The list's footer counted a posted row that the rollback took back.
  if (frmPact) frmPact->dgPact->SumList()->Recalculate();
  ShowMessage(Reason.empty() ? String(FailedText) : FailedText + String("\n") + Reason);
}

void TfrmPactAdd::AbandonEdits() {
  // The rollback took back what was written; a row still being edited goes here.
  CancelEditing(Frm_Data->qryPact);
  for (const TPactDetail& d : kPactAddDetails) CancelEditing(Frm_Data->*d.AddQuery);
}

void TfrmPactAdd::AfterSave() {
  if (AddMode == 1) {
    ClearFields();
    OpenDetails();
    return;
  }
  Close();
}

void TfrmPactAdd::btnPostClick(TObject*) {
  if (!CheckInput()) return;
  bool saved;
  {
    // A failed save keeps the input, so it can be put right and saved again, and the list
    // stays on its row; a stored contract is the list's current row.
    TListRowScope row(Frm_Data->qryPact);
    saved = SaveContract();
    if (saved) row.Keep();
  }
  // The list shows what was stored, as a search would: the count, and the contract's details,
  // notes, panels and totals, which the save wrote after the list had followed its row.
  if (frmPact) frmPact->RefreshView();
  if (saved) AfterSave();
}

void TfrmPactAdd::btnCloseClick(TObject*) { Close(); }
