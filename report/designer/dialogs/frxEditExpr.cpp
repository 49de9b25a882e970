/*
 * Lets the user build one expression by typing or by taking items from a data tree. The tree is a
 * form of its own whose tabs are moved into this dialog; creation finds the report through the
 * owning designer and fills the tree from it. Double click and drop both end in InsertSelected.
 * AskExpressionDialog runs the whole exchange and hands the text back through its reference
 * argument, while the window layout is restored on show and saved on hide, however the dialog was
 * closed.
 */
#include "report/designer/dialogs/frxEditExpr.h"

#include "core/ClassBuilder.h"
#include "core/IniFiles.h"
#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/model/frxClassBases.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxExprEditorForm) {
  b.Method("FormCreate", &TfrxExprEditorForm::FormCreate);
  b.Method("FormShow", &TfrxExprEditorForm::FormShow);
  b.Method("FormHide", &TfrxExprEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxExprEditorForm::FormKeyDown);
  b.Method("ExprMemoDragOver", &TfrxExprEditorForm::ExprMemoDragOver);
  b.Method("ExprMemoDragDrop", &TfrxExprEditorForm::ExprMemoDragDrop);
}

void TfrxExprEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(4400));
  ExprL->SetCaption(ResourceText(4401));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  // An owner that is no designer leaves FReport null, and the tree is then given a null report.
  if (auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner())) FReport = designer->Report();

  FDataTree = new TfrxDataTreeForm(this);
  FDataTree->SetReport(FReport);
  FDataTree->OnDblClick = TNotifyEvent(this, &TfrxExprEditorForm::DataTreeDblClick);
  // Only the parent of the tabs changes here; the controls inside stay owned by the tree form,
  // which FromOwnTree relies on.
  FDataTree->Tabs->SetParent(this);
  FDataTree->Tabs->SetAlign(alClient);
  FDataTree->HintPanel->SetHeight(60);
  FDataTree->FunctionNameL->SetHeight(17);
  FDataTree->RefreshTrees();
}

void TfrxExprEditorForm::FormShow(TObject*) {
  if (std::unique_ptr<TCustomIniFile> store = DialogSettingsStore(this)) RestoreDialogLayout(store.get(), this);
  if (ExprMemo->CanFocus()) ExprMemo->SetFocus();
}

void TfrxExprEditorForm::FormHide(TObject*) {
  if (std::unique_ptr<TCustomIniFile> store = DialogSettingsStore(this)) SaveDialogLayout(store.get(), this);
}

void TfrxExprEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

void TfrxExprEditorForm::InsertSelected() {
  ExprMemo->SetSelText(FDataTree->SelectedItemText());
  if (ExprMemo->CanFocus()) ExprMemo->SetFocus();
}

void TfrxExprEditorForm::DataTreeDblClick(TObject*) { InsertSelected(); }

// Tests the owner and not the parent, since the tree now sits inside this dialog. A null source or
// another kind of control fails the cast and gives false.
bool TfrxExprEditorForm::FromOwnTree(const TObject* Source) const {
  auto* tree = dynamic_cast<const TTreeView*>(Source);
  return tree && tree->Owner() == FDataTree;
}

void TfrxExprEditorForm::ExprMemoDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
  // An item with empty text is refused during the drag already, because dropping it would only
  // delete the memo's selection.
  Accept = FromOwnTree(Source) && !FDataTree->SelectedItemText().empty();
}

void TfrxExprEditorForm::ExprMemoDragDrop(TObject*, TObject* Source, int, int) {
  if (FromOwnTree(Source)) InsertSelected();
}

bool AskExpressionDialog(TfrxCustomDesigner* Designer, String& Expression) {
  TfrxExprEditorForm form(Designer);
  form.InitForm();
  form.ExprMemo->SetText(Expression);
  const bool ok = form.ShowModal() == mrOk;
  // Cancel empties the caller's string, so a caller that wants to keep its old text passes a copy.
  Expression = ok ? form.ExprMemo->Text() : String();
  return ok;
}
