/*
 * Carries deletes and changes of a contract, goods or depot to the rows that refer to it by code
 * or name only. A contract's delete prepares its statements first, runs them in one transaction
 * and then rereads the open queries. The functions that move codes or names start no transaction
 * of their own and run on the shared Qry_Temp, so a caller must be done with any result it holds
 * there. LegacySave is the wrapper that turns a failure into a message and false, and DeleteGoods
 * goes through it.
 */
#include "app/legacy/LegacyRules.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/legacy/LegacyRecords.h"
#include "data/ADODB.h"
#include "core/StrUtils.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"

const std::vector<String>& LegacyRecordTables() {
  static const std::vector<String> tables = {"T_HTbg", "T_HTbl", "T_HTfk", "T_htfk1", "T_HTjs",
                                             "T_HTSP", "T_HTWD", "T_HTsk",  "T_htsk1"};
  return tables;
}

namespace {

// The delete of a contract's rows from Table: a prepared query of the data module, made on
// the first delete and run again with the next contract's code.
TADOQuery* ContractRowsDelete(const String& Table) {
  // The name is the key under which the query is found again: Frm_Data owns it, so it lives as
  // long as the data module.
  const String name = "Qry_DeleteContractRows_" + Table;
  if (auto* kept = dynamic_cast<TADOQuery*>(Frm_Data->FindComponent(name))) return kept;
  auto* q = new TADOQuery(Frm_Data);
  q->SetName(name);
  q->SetConnection(Frm_Data->ADOConnection1);
  // Letter for letter: a contract whose code differs only in case keeps its rows.
  q->SQL()->Add("delete from " + Table + " where " + SqlSameTextParam("HTCode", "HTCode", "ExactCode"));
  q->SetPrepared(true);
  return q;
}

}  // namespace

void DeleteLegacyContract(const String& HTCode) {
  // Making the queries comes before the transaction, so a failure there leaves the rows untouched.
  // T_ht is added last, which removes the contract after its records.
  std::vector<TADOQuery*> deletes;
  for (const String& table : LegacyRecordTables()) deletes.push_back(ContractRowsDelete(table));
  deletes.push_back(ContractRowsDelete("T_ht"));
  Frm_Data->RunInTransaction([&] {
    for (TADOQuery* q : deletes) {
      // Both parameters are set on every run, since a kept query still holds the code of the
      // contract deleted before.
      q->Parameters()->ParamByName("HTCode")->SetValue(Variant(HTCode));
      q->Parameters()->ParamByName("ExactCode")->SetValue(Variant(HTCode));
      q->ExecSQL();
    }
  });
  RefreshLegacyRecordQueries();
}

void MoveLegacyRecords(const String& OldCode, const String& NewCode) {
  TADOQuery* temp = Frm_Data->Qry_Temp;
  for (const String& table : LegacyRecordTables())
    Frm_Data->ExecQuery(temp, "update " + table + " set HTCode=" + SqlStr(NewCode) + " where " + SqlSameText("HTCode", OldCode));
}

void RefreshLegacyRecordQueries() {
  std::vector<TADOQuery*> queries{Frm_Data->Qry_HT};
  // LegacyQuery, unlike OpenLegacyQuery, leaves a closed query closed, so rereading opens nothing.
  for (const TLegacyRecordKind& k : LegacyRecordKinds()) queries.push_back(LegacyQuery(k));
  for (TADOQuery* q : queries)
    if (q->Active()) q->Refresh();
}

bool DeleteRowAfterConfirmation(TDataSet* Query, const String& Question) {
  if (!Query || !Query->Active() || Query->IsEmpty()) return false;
  if (MessageDlg(Question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) return false;
  Query->Delete();
  return true;
}

bool DeleteLegacyRecord(const TLegacyRecordKind& Kind) {
  return DeleteRowAfterConfirmation(LegacyQuery(Kind), Kind.DeleteQuestion);
}

const char* const LegacySaveFailedText = "数据出错,数据不能保存!";
const char* const DeleteGoodsQuestion = "您确定要删除该货品吗？注意，该货品相应的业务记录也将被删除";

bool LegacySave(const std::function<void()>& Work, std::initializer_list<TDataSet*> Reread) {
  try {
    Frm_Data->RunInTransaction(Work);
    return true;
  } catch (const Exception&) {
    for (TDataSet* q : Reread) {
      if (!q->Active()) continue;
      // A row still being edited or inserted is cancelled first, which drops the refused values
      // before the query is read again.
      if (q->State() != dsBrowse) q->Cancel();
      q->Refresh();
    }
    // The message waits for the user only after the rollback, so no transaction stays open behind
    // it.
    MessageDlg(LegacySaveFailedText, mtInformation, {mbOK}, 0);
    return false;
  }
}

bool DeleteGoods() {
  TADOQuery* goods = Frm_Data->Qry_Goods;
  if (!goods->Active() || goods->IsEmpty()) return false;
  if (Application->MessageBox(DeleteGoodsQuestion, "警告", MB_YESNO | MB_ICONINFORMATION) != IDYES) return false;
  // Read before the delete, because afterwards the current row is no longer this one.
  const String code = goods->FieldByName("GoodsCode")->AsString();
  return LegacySave(
      [&] {
        goods->Delete();
        Frm_Data->ExecQuery(Frm_Data->Qry_Temp, "delete from T_BillDetail where " + SqlSameText("GoodsCode", code));
      },
      {goods});
}

void MoveGoodsCode(const String& OldCode, const String& NewCode) {
  Frm_Data->ExecQuery(Frm_Data->Qry_Temp,
                      "update T_BillDetail set GoodsCode=" + SqlStr(NewCode) + " where " + SqlSameText("GoodsCode", OldCode));
}

// Only the new name is trimmed; OldName is compared as given, so pass it as the bills store it.
void RenameDepotInBills(const String& OldName, const String& NewName) {
  Frm_Data->ExecQuery(Frm_Data->Qry_Temp,
                      "update t_bill set depotname=" + SqlStr(Trim(NewName)) + " where " + SqlSameText("depotname", OldName));
}
