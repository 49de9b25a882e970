/*
 * Copies the caller's lines into a memo, shows it as a modal dialog and copies the memo back only
 * when the result is mrOk, so the caller's list stays untouched while the user types.
 */
#include "report/designer/dialogs/frxEditStrings.h"

#include "core/ClassBuilder.h"
#include "report/designer/base/frxDialogFrame.h"
#include "gui/Memo.h"
#include "gui/Messages.h"
#include "gui/ToolBar.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxStringsEditorForm) {
  b.Method("FormCreate", &TfrxStringsEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxStringsEditorForm::FormKeyDown);
  b.Method("MemoKeyDown", &TfrxStringsEditorForm::MemoKeyDown);
  b.Method("OkBClick", &TfrxStringsEditorForm::OkBClick);
  b.Method("CancelBClick", &TfrxStringsEditorForm::CancelBClick);
}

void TfrxStringsEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(4800));
  ToolBar->SetImages(ReportResources()->ToolImages());
  CancelB->SetHint(ResourceText(2));
  OkB->SetHint(ResourceText(1));
}

void TfrxStringsEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

// Plain Enter is left alone because it has to start a new line in the memo; only with Ctrl does it
// confirm.
void TfrxStringsEditorForm::MemoKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) SetModalResult(mrOk);
  else if (Key == VK_ESCAPE) SetModalResult(mrCancel);
}

void TfrxStringsEditorForm::OkBClick(TObject*) { SetModalResult(mrOk); }
void TfrxStringsEditorForm::CancelBClick(TObject*) { SetModalResult(mrCancel); }

bool EditStrings(TComponent* Owner, TStrings* Lines) {
  TfrxStringsEditorForm form(Owner);
  form.InitForm();
  form.Memo->Lines()->Assign(Lines);
  // Any other result, closing the window included, returns before the copy back, and Lines keeps
  // its old content.
  if (form.ShowModal() != mrOk) return false;
  Lines->Assign(form.Memo->Lines());
  return true;
}
