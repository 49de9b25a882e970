/*
 * Lists the registered report wizards in a dialog and runs the chosen one against the designer.
 * The list is filled on show, each row carrying its wizard's registry index, which drawing and
 * choosing both read back. RunNewItemDialog takes that index from the form, destroys the form, and
 * only then creates and executes the wizard. The report is flagged modified only when Execute
 * returns true.
 */
#include "report/designer/dialogs/frxNewItem.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"
#include "gui/Canvas.h"
#include "gui/ComCtrls.h"
#include "gui/GraphicsObjects.h"
#include "gui/ListCtrls.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxClassBases.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

#include <algorithm>
#include <memory>

KELM_PUBLISH(TfrxNewItemForm) {
  b.Method("FormCreate", &TfrxNewItemForm::FormCreate);
  b.Method("FormShow", &TfrxNewItemForm::FormShow);
  b.Method("FormHide", &TfrxNewItemForm::FormHide);
  b.Method("FormKeyDown", &TfrxNewItemForm::FormKeyDown);
  b.Method("ItemsLBDrawItem", &TfrxNewItemForm::ItemsLBDrawItem);
  b.Method("ItemsLBDblClick", &TfrxNewItemForm::ItemsLBDblClick);
}

namespace {
// A wizard's description, from a throwaway instance with no designer.
String DescriptionOf(TClass WizardClass) {
  std::unique_ptr<TObject> wizard(WizardClass->Create(nullptr));
  // A registered class that is not a TfrxCustomWizard gives an empty description instead of
  // failing, so its row still appears.
  auto* w = dynamic_cast<TfrxCustomWizard*>(wizard.get());
  return w ? w->Description() : String();
}
}  // namespace

void TfrxNewItemForm::FormCreate(TObject*) {
  MergeReportDialogsTexts();
  SetCaption(ResourceText(5300));
  ItemsTab->SetCaption(ResourceText(5301));
  TemplatesTab->SetCaption(ResourceText(5302));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
}

void TfrxNewItemForm::FormShow(TObject*) {
  ItemsLB->Items()->Clear();
  TfrxWizardCollection& wizards = WizardRegistry();
  // The registry index travels in the row's object slot as a plain integer cast to a pointer. It
  // must never be dereferenced or freed as an object.
  for (int i = 0; i < wizards.Count(); ++i)
    ItemsLB->Items()->AddObject(DescriptionOf(wizards.ItemAt(i).WizardClass),
                                reinterpret_cast<TObject*>(static_cast<std::intptr_t>(i)));
}

// The wizard's picture 8 pixels from the left and 3 down, its background colour (the lower-left
// pixel's) left out; the description from 32 pixels on, after the picture when it is wider.
void TfrxNewItemForm::ItemsLBDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* canvas = ItemsLB->Canvas();
  canvas->FillRect(Rect);
  const int registered = static_cast<int>(reinterpret_cast<std::intptr_t>(ItemsLB->Items()->Objects(Index)));
  int textLeft = Rect.Left + 32;
  // The stored index is checked against the registry before use; a row without a usable picture
  // still gets its text.
  if (registered < WizardRegistry().Count())
    if (TBitmap* bitmap = WizardRegistry().ItemAt(registered).Bitmap; bitmap && !bitmap->Empty()) {
      DrawGlyphTransparent(canvas, Rect.Left + 8, Rect.Top + 3, bitmap);
      // The text keeps 6 pixels clear of a wide picture. A 16 pixel picture ends its claim at 8 +
      // 16 + 6 = 30, so the text stays at 32; a 24 pixel one moves it to 38.
      textLeft = std::max(textLeft, Rect.Left + 8 + bitmap->Width() + 6);
    }
  canvas->TextOut(textLeft, Rect.Top + 8, ItemsLB->Items()->Strings(Index));
}

void TfrxNewItemForm::ItemsLBDblClick(TObject*) { SetModalResult(mrOk); }

int TfrxNewItemForm::ChosenWizard() const {
  // OK pressed on a page other than ItemsTab gives -1 too, even if a row is still selected on the
  // items page.
  if (ModalResult() != mrOk || Pages->ActivePage() != ItemsTab || ItemsLB->ItemIndex() < 0) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(ItemsLB->Items()->Objects(ItemsLB->ItemIndex())));
}

void TfrxNewItemForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool RunNewItemDialog(TfrxCustomDesigner* Designer) {
  int chosen = -1;
  {
    TfrxNewItemForm form(Designer);
    form.InitForm();
    form.ShowModal();
    chosen = form.ChosenWizard();
  }
  // The dialog is gone before the wizard shows its own windows.
  if (chosen < 0 || chosen >= WizardRegistry().Count()) return false;
  // The wizard gets the real designer here, unlike the instance made for its description, and is
  // freed on each way out of this function.
  std::unique_ptr<TObject> object(WizardRegistry().ItemAt(chosen).WizardClass->Create(Designer));
  auto* wizard = dynamic_cast<TfrxCustomWizard*>(object.get());
  if (!wizard || !wizard->Execute()) return false;
  Designer->FlagModified(true);
  return true;
}
