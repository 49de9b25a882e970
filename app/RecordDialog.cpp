/*
 * Steps shared by record dialogs: checks on entered values, a modal picker, and attaching or
 * deleting documents, with refusals told in a warning box. The uniqueness check runs on the shared
 * Qry_Temp and replaces the result it held.
 */
#include "app/RecordDialog.h"

#include "core/StrUtils.h"

#include "app/AttachmentFiles.h"
#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/ufrmSelect.h"
#include "data/ADODB.h"
#include "grid/DBGridEh.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"
#include "gui/StdCtrls.h"

#include <memory>

void WarnBox(const String& Text) { Application->MessageBox(Text, "提示", MB_OK | MB_ICONWARNING); }

bool RequiredFilled(const String& Text) { return !Trim(Text).empty(); }

namespace {

bool OtherRecordHas(const char* Table, const char* KeyColumn, const String* OwnKey, const char* Column,
                    const String& Value) {
  String sql = String("select ") + KeyColumn + " from " + Table + " where " + Column + "=" + SqlStr(Value);
  // An edited record's own row is left out, or its unchanged value would count as a duplicate; a
  // null OwnKey compares with every row.
  if (OwnKey) sql += String(" and ") + KeyColumn + "<>" + SqlStr(*OwnKey);
  TADOQuery* q = Frm_Data->Qry_Temp;
  Frm_Data->OpenQuery(q, sql);
  return !q->IsEmpty();
}

}  // namespace

bool CheckUniqueFields(const char* Table, const char* KeyColumn, const String* OwnKey,
                       std::initializer_list<TUniqueField> Fields) {
  for (const TUniqueField& f : Fields) {
    // The first duplicate in the given order ends the check, so one warning shows at a time.
    if (!OtherRecordHas(Table, KeyColumn, OwnKey, f.Column, f.Edit->Text())) continue;
    WarnBox(f.Text);
    if (f.Edit->CanFocus()) f.Edit->SetFocus();
    return false;
  }
  return true;
}

void ShowRecordPicker(TComponent* Owner, const TPickerSet& Set) {
  // The picker is freed on return, even when ShowModal throws, instead of staying with Owner.
  std::unique_ptr<TfrmSelect> picker(CreateForm<TfrmSelect>(Owner));
  picker->SetCaption(Set.Caption);
  picker->SourceTable = Set.Table;
  picker->ListName = Set.List;
  picker->ResultField = Set.Result;
  picker->ShowModal();
}

void AttachChosenDocument(TAttachmentSession& Files, TDataSet* Documents, const char* NameTakenText,
                          const char* CopyFailedText) {
  TOpenDialog* dialog = Frm_Main->dlgDoc;
  if (!dialog->Execute()) return;
  switch (AttachDocument(Files, dialog->FileName(), Documents)) {
    case aoAttached: break;
    case aoNameTaken: WarnBox(NameTakenText); break;
    case aoCopyFailed: WarnBox(CopyFailedText + dialog->FileName()); break;
    case aoBadName: WarnBox(DocumentNameText + AttachedName(dialog->FileName())); break;
  }
}

void DeleteCurrentDocument(TAttachmentSession& Files, TDataSet* Documents) {
  // The name is read first, because the removal deletes the row that holds it.
  String name = Documents->Active() && !Documents->IsEmpty() ? Documents->FieldByName("DocName")->AsString() : String();
  if (!RemoveCurrentDocument(Files, Documents)) WarnBox(DocumentRowOnlyText + name);
}

void LockDocumentNameColumns(TCustomDBGridEh* Grid) {
  for (int i = 0; i < Grid->Columns()->Count(); ++i) {
    TColumnEh* c = Grid->Columns()->Items(i);
    // The file is found by DocName, so typing over it in the grid would part the row from its
    // file.
    if (SameText(c->FieldName(), "DocName") || SameText(c->FieldName(), "DocPath")) c->SetReadOnly(true);
  }
}
