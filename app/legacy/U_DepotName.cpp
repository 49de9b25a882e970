/*
 * Maintains the depot names through Qry_Other, which is the grid's source, the edit cursor and the
 * target of a delete. Add and edit touch no data: they fill or clear the edit, set AddFlag and
 * switch the window into editing. The save reads AddFlag to choose between an append and a rename,
 * after NameTaken has looked for a clash through a query of its own. Editing ends with a completed
 * save or a cancel, while a refused name leaves it on.
 */
#include "app/legacy/U_DepotName.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/legacy/LegacyRules.h"
#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "data/ADODB.h"
#include "gui/Application.h"

const char* const TFrm_DepotName::NameRequiredText = "名称不能为空!";
const char* const TFrm_DepotName::DuplicateText = "仓库名称重复，请换一个仓库名称！";
const char* const TFrm_DepotName::DeleteQuestion = "您确定要删除该仓库吗？";

KELM_PUBLISH(TFrm_DepotName) {
  b.Method("FormShow", &TFrm_DepotName::FormShow);
  b.Method("FormClose", &TFrm_DepotName::FormClose);
  b.Method("TB_AddClick", &TFrm_DepotName::TB_AddClick);
  b.Method("TB_EditClick", &TFrm_DepotName::TB_EditClick);
  b.Method("TB_SaveClick", &TFrm_DepotName::TB_SaveClick);
  b.Method("TB_CancelClick", &TFrm_DepotName::TB_CancelClick);
  b.Method("TB_DelClick", &TFrm_DepotName::TB_DelClick);
  b.Method("TB_ExitClick", &TFrm_DepotName::TB_ExitClick);
}

namespace {
const char* const kColumnSet = "Dict";
}

void TFrm_DepotName::FormShow(TObject*) {
  SetCaption("仓库名称管理");
  TADOQuery* q = Frm_Data->Qry_Other;
  Frm_Data->OpenQuery(q, "select * from Dict_DepotName");
  Frm_Main->BuildGridColumns(DBGridEh1, q, kColumnSet);
  if (q->IsEmpty()) ClearFields();
  else LoadFields();
}

void TFrm_DepotName::FormClose(TObject*, TCloseAction&) { Frm_Main->SaveGridColumns(DBGridEh1, kColumnSet, 0); }

void TFrm_DepotName::ClearFields() { Edit_Name->SetText(""); }

void TFrm_DepotName::LoadFields() {
  TADOQuery* q = Frm_Data->Qry_Other;
  // Without a current row the edit and OldName keep what they hold; FormShow and TB_DelClick call
  // ClearFields in that case instead.
  if (!q->Active() || q->IsEmpty()) return;
  // OldName is the baseline that TB_SaveClick compares with and passes to RenameDepotInBills, so
  // it comes from the row and not from the edit.
  OldName = q->FieldByName("Name")->AsString();
  Edit_Name->SetText(OldName);
}

void TFrm_DepotName::SetEditing(bool Editing) {
  for (TToolButton* b : {TB_Add, TB_Edit, TB_Del}) b->SetEnabled(!Editing);
  TB_Save->SetEnabled(Editing);
  TB_Cancel->SetEnabled(Editing);
  Panel1->SetEnabled(Editing);
  // With the grid off, the user cannot move Qry_Other away from the row whose name was loaded into
  // OldName.
  DBGridEh1->SetEnabled(!Editing);
}

void TFrm_DepotName::TB_AddClick(TObject*) {
  AddFlag = 1;
  ClearFields();
  SetEditing(true);
  if (Edit_Name->CanFocus()) Edit_Name->SetFocus();
}

void TFrm_DepotName::TB_EditClick(TObject*) {
  AddFlag = 0;
  // No handler here follows the grid's cursor, so the edit and OldName may belong to an earlier
  // row until this reload.
  LoadFields();
  SetEditing(true);
  if (Edit_Name->CanFocus()) Edit_Name->SetFocus();
}

// The query has nothing to undo, because Append and Edit start only inside TB_SaveClick.
void TFrm_DepotName::TB_CancelClick(TObject*) { SetEditing(false); }

bool TFrm_DepotName::NameTaken(const String& Name, int Own) {
  TADOQuery* q = Frm_Data->Qry_Repeat;
  Frm_Data->OpenQuery(q, "select * from Dict_DepotName where Name=" + SqlStr(Name));
  // Every match is looked at, not just the first: with Own 5 and matching ids 5 and 9, row 5 is
  // passed over and row 9 returns true. Qry_Repeat is used so that Qry_Other keeps its current
  // row.
  for (q->First(); !q->Eof(); q->Next())
    if (q->FieldByName("id")->AsInteger() != Own) return true;
  return false;
}

void TFrm_DepotName::TB_SaveClick(TObject*) {
  // "二号库 " is the depot 二号库: checked, stored and given to the bills as one name.
  const String name = Trim(Edit_Name->Text());
  if (name.empty()) {
    Application->MessageBox(NameRequiredText, "警告", MB_OK | MB_ICONINFORMATION);
    if (Edit_Name->CanFocus()) Edit_Name->SetFocus();
    return;
  }
  TADOQuery* q = Frm_Data->Qry_Other;
  if (AddFlag == 1) {
    if (NameTaken(name)) {
      Application->MessageBox(DuplicateText, "警告", MB_OK | MB_ICONINFORMATION);
      if (Edit_Name->CanFocus()) Edit_Name->SetFocus();
      return;
    }
    q->Append();
    // If the assignment or Post raises, this cancels the half-made row on the way out; after a
    // successful Post nothing is pending and it is dismissed.
    TScopeExit undo([q] { q->Cancel(); });
    q->FieldByName("Name")->SetAsString(name);
    q->Post();
    undo.Dismiss();
  } else if (q->Active() && !q->IsEmpty()) {
    // An unchanged name skips the query. A changed one is looked up with the row's own id, so that
    // the row does not count as its own duplicate.
    if (name != OldName && NameTaken(name, q->FieldByName("id")->AsInteger())) {
      Application->MessageBox(DuplicateText, "警告", MB_OK | MB_ICONINFORMATION);
      return;
    }
    // OldName itself moves on only after LegacySave has succeeded, so a failed rename can be tried
    // again from the same baseline.
    const String old = OldName;
    // The rename and the bills that follow it are kept together or not at all.
    if (!LegacySave(
            [&] {
              q->Edit();
              TScopeExit undo([q] { q->Cancel(); });
              q->FieldByName("Name")->SetAsString(name);
              q->Post();
              undo.Dismiss();
              if (name != old) RenameDepotInBills(old, name);
            },
            {q}))
      return;
    OldName = name;
  }
  SetEditing(false);
}

void TFrm_DepotName::TB_DelClick(TObject*) {
  TADOQuery* q = Frm_Data->Qry_Other;
  if (!q->Active() || q->IsEmpty()) return;
  if (Application->MessageBox(DeleteQuestion, "警告", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  q->Delete();
  // The edit still shows the deleted name, so it is refilled from the row the query now stands on,
  // or emptied when none is left.
  if (q->IsEmpty()) ClearFields();
  else LoadFields();
}

void TFrm_DepotName::TB_ExitClick(TObject*) { Close(); }
