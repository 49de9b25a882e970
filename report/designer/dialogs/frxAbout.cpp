/*
 * Fills the about window's captions from the text resources and opens its link labels through the
 * desktop shell. ShowAboutBox builds the form on the stack, so it lives only as long as its modal
 * run.
 */
#include "report/designer/dialogs/frxAbout.h"

#include "core/ClassBuilder.h"
#include "gui/Messages.h"
#include "gui/Shell.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxAboutForm) {
  b.Method("FormCreate", &TfrxAboutForm::FormCreate);
  b.Method("FormShow", &TfrxAboutForm::FormShow);
  b.Method("FormHide", &TfrxAboutForm::FormHide);
  b.Method("FormKeyDown", &TfrxAboutForm::FormKeyDown);
  b.Method("LabelClick", &TfrxAboutForm::LabelClick);
}

void TfrxAboutForm::FormCreate(TObject*) {
  // The dialog texts are merged before the first caption is looked up, so that the lookups below
  // can find them.
  MergeReportDialogsTexts();
  SetCaption(ResourceText(2600));
  Label4->SetCaption(ResourceText(2601));
  Label6->SetCaption(ResourceText(2602));
  Label8->SetCaption(ResourceText(2603));
  Label2->SetCaption(ReportResources()->TextOf("abVersion"));
  Label3->SetCaption(ReportResources()->TextOf("abDescription"));
  Label10->SetCaption("\u00AE");  // the registered-trade-mark sign
}

void TfrxAboutForm::LabelClick(TObject* Sender) {
  auto* label = dynamic_cast<TLabel*>(Sender);
  if (!label) return;
  // The caption itself is the target, so the text shown is what gets opened. A label with a tag
  // other than 1 or 2 does nothing.
  if (label->Tag() == 1) ShellExecute(0, "open", label->Caption(), String(), String(), SW_SHOWNORMAL);
  else if (label->Tag() == 2) ShellExecute(0, "open", "mailto:" + label->Caption(), String(), String(), SW_SHOWNORMAL);
}

void TfrxAboutForm::FormKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_ESCAPE) SetModalResult(mrCancel);
}

void ShowAboutBox(TComponent* Owner) {
  TfrxAboutForm form(Owner);
  form.InitForm();
  form.ShowModal();
}
