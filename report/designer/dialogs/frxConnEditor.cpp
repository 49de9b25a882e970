/*
 * Edits a list of named connection strings kept as registry values under one machine-wide key.
 * FormShow reads the values into list rows, caption for the name and first subitem for the string.
 * Selecting a row lays an edit panel over it, and FEdited marks the row whose text currently lives
 * in that panel. CommitRow moves the text back, so it has to run before another row is edited and
 * before FormHide writes the rows out.
 */
#include "report/designer/dialogs/frxConnEditor.h"

#include "core/ClassBuilder.h"
#include "core/Registry.h"
#include "core/StringList.h"
#include "gui/Buttons.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/ListView.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxConnEditorForm) {
  b.Method("FormCreate", &TfrxConnEditorForm::FormCreate);
  b.Method("FormShow", &TfrxConnEditorForm::FormShow);
  b.Method("FormHide", &TfrxConnEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxConnEditorForm::FormKeyDown);
  b.Method("ConnLVSelectItem", &TfrxConnEditorForm::ConnLVSelectItem);
  b.Method("NewBClick", &TfrxConnEditorForm::NewBClick);
  b.Method("DeleteBClick", &TfrxConnEditorForm::DeleteBClick);
  b.Method("ExpressionBClick", &TfrxConnEditorForm::ExpressionBClick);
  b.Method("OKBClick", &TfrxConnEditorForm::OKBClick);
}

void TfrxConnEditorForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  const std::pair<const char*, int> columns[] = {{"cpName", 150}, {"cpConnStr", 300}};
  for (auto [key, width] : columns) {
    TListColumn* c = ConnLV->Columns()->Add();
    c->SetCaption(ReportResources()->TextOf(key));
    c->SetWidth(width);
  }
}

void TfrxConnEditorForm::FormShow(TObject*) {
  SetCaption(ResourceText(5800));
  NewB->SetCaption(ResourceText(5801));
  DeleteB->SetCaption(ResourceText(5802));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // Read-only access is enough to fill the list. The captions are set above, so a missing key
  // still gives a usable, empty dialog. Rows are added without clearing, which suits
  // EditConnections making a new form for each showing.
  if (!registry.OpenKeyReadOnly(frxConnectionsKey)) return;
  TStringList names;
  registry.GetValueNames(&names);
  for (int i = 0; i < names.Count(); ++i) {
    TListItem* row = ConnLV->Items()->Add();
    row->SetCaption(names[i]);
    row->SubItems()->Add(registry.ReadString(names[i]));
  }
}

void TfrxConnEditorForm::CommitRow() {
  // A null FEdited means no edit is open, so callers may commit at any time.
  if (!FEdited) return;
  FEdited->SetCaption(NameE->Text());
  if (FEdited->SubItems()->Count() == 0) FEdited->SubItems()->Add(String());
  FEdited->SubItems()->SetStrings(0, ConnE->Text());
  FEdited = nullptr;
  Panel->SetVisible(false);
}

void TfrxConnEditorForm::ConnLVSelectItem(TObject*, TListItem* Item, bool Selected) {
  if (!Selected) {
    if (Item == FEdited) CommitRow();
    return;
  }
  // Loading the edited row again would overwrite what has been typed in the panel with the row's
  // older text.
  if (Item == FEdited) return;
  CommitRow();
  FEdited = Item;
  NameE->SetText(Item->Caption());
  ConnE->SetText(Item->SubItems()->Count() > 0 ? Item->SubItems()->Strings(0) : String());
  // The row's rectangle is relative to the list, so the list's own top is added: a row at 34 in a
  // list at 8 puts the panel at 42.
  Panel->SetTop(Item->DisplayRect(drBounds).Top + ConnLV->Top());
  Panel->SetVisible(true);
}

void TfrxConnEditorForm::NewBClick(TObject*) {
  CommitRow();
  TListItem* row = ConnLV->Items()->Add();
  row->SetCaption(ReportResources()->TextOf("cpNewName"));
  row->SubItems()->Add(String());
  ConnLV->SetSelected(row);
  ConnLVSelectItem(ConnLV, row, true);  // the list tells only of changes made by the user
  if (NameE->CanFocus()) NameE->SetFocus();
}

void TfrxConnEditorForm::DeleteBClick(TObject*) {
  TListItem* row = ConnLV->Selected();
  if (!row) return;
  // The open edit is dropped, not committed, and FEdited is cleared before the row it points to is
  // deleted.
  if (row == FEdited) {
    FEdited = nullptr;
    Panel->SetVisible(false);
  }
  row->Delete();
}

void TfrxConnEditorForm::ExpressionBClick(TObject*) {
  // Only the edit box changes here; the row gets the new string at the next CommitRow.
  if (Report && Report->OnConnectionStringEdit) ConnE->SetText(Report->OnConnectionStringEdit(ConnE->Text()));
}

void TfrxConnEditorForm::OKBClick(TObject*) {
  ConnLV->SetSelected(nullptr);
  // The last edit must reach its row before the modal result closes the dialog, because FormHide
  // saves from the rows.
  CommitRow();
  SetModalResult(mrOk);
}

void TfrxConnEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk) return;
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKey(frxConnectionsKey, true)) return;
  // The old values go and the rows come while the key stays open: the store is written once,
  // when the key closes.
  TStringList old;
  registry.GetValueNames(&old);
  // Without this, renamed and deleted connections would keep their old values. Rows that share a
  // name end as one value, that of the last such row.
  for (int i = 0; i < old.Count(); ++i) registry.DeleteValue(old[i]);
  for (int i = 0; i < ConnLV->Items()->Count(); ++i) {
    TListItem* row = ConnLV->Items()->Item(i);
    registry.WriteString(row->Caption(), row->SubItems()->Count() > 0 ? row->SubItems()->Strings(0) : String());
  }
  registry.CloseKey();
}

void TfrxConnEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool EditConnections(TComponent* Owner, TfrxReport* Report) {
  TfrxConnEditorForm form(Owner);
  form.InitForm();
  form.Report = Report;
  return form.ShowModal() == mrOk;
}
