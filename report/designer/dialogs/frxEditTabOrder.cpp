/*
 * Reorders the child objects of one parent, applying each move to the parent at once so that the
 * list and the children stay in step. FormCreate picks the parent, FormShow lists its windowed
 * children and remembers the full order, and FormHide restores that order unless the result is
 * mrOk. The list may show only some of the children, so entries are matched to them by object
 * pointer, not by index.
 */
#include "report/designer/dialogs/frxEditTabOrder.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"
#include "gui/ListCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/WinControl.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"

#include <algorithm>

KELM_PUBLISH(TfrxTabOrderEditorForm) {
  b.Method("FormCreate", &TfrxTabOrderEditorForm::FormCreate);
  b.Method("FormShow", &TfrxTabOrderEditorForm::FormShow);
  b.Method("FormHide", &TfrxTabOrderEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxTabOrderEditorForm::FormKeyDown);
  b.Method("UpBClick", &TfrxTabOrderEditorForm::UpBClick);
  b.Method("DownBClick", &TfrxTabOrderEditorForm::DownBClick);
}

void TfrxTabOrderEditorForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  SetCaption(ResourceText(5400));
  Label1->SetCaption(ResourceText(5401));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  UpB->SetCaption(ResourceText(5402));
  DownB->SetCaption(ResourceText(5403));
  if (auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner())) {
    // With nothing selected the page is the parent; otherwise only the first selected object
    // counts.
    FParent = designer->SelectedObjects().empty() ? designer->Page()
                                                  : dynamic_cast<TfrxComponent*>(designer->SelectedObjects().front());
  }
}

void TfrxTabOrderEditorForm::FormShow(TObject*) {
  ControlsLB->Items()->Clear();
  FOriginal.clear();
  // Without a parent the list stays empty, so Up and Down never reach Exchange, which uses FParent
  // untested.
  if (!FParent) return;
  for (int i = 0; i < FParent->ObjectCount(); ++i) {
    TfrxComponent* child = FParent->Objects(i);
    // Remembered even when it is not listed, because FormHide hands the whole vector back as the
    // parent's children.
    FOriginal.push_back(child);
    auto* control = dynamic_cast<TfrxDialogControl*>(child);
    if (control && dynamic_cast<TWinControl*>(control->Control()))
      ControlsLB->Items()->AddObject(child->Name() + ": " + child->DisplayTypeName(), child);
  }
}

void TfrxTabOrderEditorForm::Exchange(int Index, int Other) {
  TStrings* items = ControlsLB->Items();
  auto* a = static_cast<TfrxComponent*>(items->Objects(Index));
  auto* b = static_cast<TfrxComponent*>(items->Objects(Other));
  // The children are taken out as a vector and must go back through ListObjects, so no return may
  // come between the two calls.
  std::vector<TfrxComponent*> children = FParent->UnlistObjects();
  auto ia = std::find(children.begin(), children.end(), a), ib = std::find(children.begin(), children.end(), b);
  // Children that are not listed keep their places: with A, x, B and x unlisted, exchanging A and
  // B gives B, x, A.
  if (ia != children.end() && ib != children.end()) std::iter_swap(ia, ib);
  FParent->ListObjects(std::move(children));
  items->Exchange(Index, Other);
  // The selection follows the moved entry, so repeated clicks carry it further.
  ControlsLB->SetItemIndex(Other);
}

void TfrxTabOrderEditorForm::UpBClick(TObject*) {
  const int i = ControlsLB->ItemIndex();
  // Index 0 is already at the top and -1 means no selection; both do nothing.
  if (i > 0) Exchange(i, i - 1);
}

void TfrxTabOrderEditorForm::DownBClick(TObject*) {
  const int i = ControlsLB->ItemIndex();
  if (i >= 0 && i < ControlsLB->Items()->Count() - 1) Exchange(i, i + 1);
}

void TfrxTabOrderEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk && FParent) FParent->ListObjects(FOriginal);
}

void TfrxTabOrderEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool EditTabOrder(TfrxCustomDesigner* Designer) {
  TfrxTabOrderEditorForm form(Designer);
  form.InitForm();
  return form.ShowModal() == mrOk;
}
