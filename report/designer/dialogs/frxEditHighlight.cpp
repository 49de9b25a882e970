/*
 * Edits the highlight of a text object, reading it on show and writing it back on hide after OK.
 * While the dialog is open the two colours live in FFontColor and FBackColor, and the colour
 * buttons merely display them as painted swatches. A background of clNone means transparent, and
 * the two radio buttons show that one value as a choice. The condition can be typed or fetched
 * from the owning designer's expression dialog.
 */
#include "report/designer/dialogs/frxEditHighlight.h"

#include "core/ClassBuilder.h"
#include "report/designer/base/frxDialogFrame.h"
#include "gui/Buttons.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxMemoView.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxHighlightEditorForm) {
  b.Method("FormCreate", &TfrxHighlightEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxHighlightEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxHighlightEditorForm::FormShow);
  b.Method("FormHide", &TfrxHighlightEditorForm::FormHide);
  b.Method("FontColorBClick", &TfrxHighlightEditorForm::FontColorBClick);
  b.Method("BackColorBClick", &TfrxHighlightEditorForm::BackColorBClick);
  b.Method("RBClick", &TfrxHighlightEditorForm::RBClick);
  b.Method("ConditionBClick", &TfrxHighlightEditorForm::ConditionBClick);
}

namespace {

// A 14 x 15 button-face bitmap with a grey-framed 14 x 14 square of the colour.
void SetSwatch(TBitBtn* Button, TColor Color) {
  TBitmap bmp;
  bmp.SetWidth(14);
  bmp.SetHeight(15);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clBtnFace);
  // Fills the whole bitmap first, so the bottom row, which the 14 x 14 square does not reach, has
  // the button's colour.
  c->FillRect({0, 0, 14, 15});
  c->Pen()->SetColor(0x808080);
  // clNone is a marker and no colour to paint with, so a transparent background shows as an empty
  // grey frame.
  c->Brush()->SetColor(Color == clNone ? clBtnFace : Color);
  c->Rectangle(0, 0, 14, 14);
  Button->SetGlyph(&bmp);
}

}  // namespace

void TfrxHighlightEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(4600));
  FontColorB->SetCaption(ResourceText(4601));
  BackColorB->SetCaption(ResourceText(4602));
  ConditionL->SetCaption(ResourceText(4603));
  FontL->SetCaption(ResourceText(4604));
  BackgroundL->SetCaption(ResourceText(4605));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  BoldCB->SetCaption(ResourceText(4606));
  ItalicCB->SetCaption(ResourceText(4607));
  UnderlineCB->SetCaption(ResourceText(4608));
  TransparentRB->SetCaption(ResourceText(4609));
  OtherRB->SetCaption(ResourceText(4610));
}

// Repaints both buttons from the fields; any code that changes FFontColor or FBackColor calls this
// afterwards.
void TfrxHighlightEditorForm::ShowSwatches() {
  SetSwatch(FontColorB, FFontColor);
  SetSwatch(BackColorB, FBackColor);
}

void TfrxHighlightEditorForm::FormShow(TObject*) {
  // Without a text object the controls keep what the layout gave them, and FormHide writes nothing
  // either.
  if (!MemoView) return;
  TfrxHighlight* h = MemoView->Highlight();
  FFontColor = h->Font()->Color();
  FBackColor = h->Color();
  ConditionE->SetText(h->Condition());
  TFontStyles style = h->Font()->Style();
  BoldCB->SetChecked(style.Contains(fsBold));
  ItalicCB->SetChecked(style.Contains(fsItalic));
  UnderlineCB->SetChecked(style.Contains(fsUnderline));
  // The two buttons are set from opposite tests, so exactly one of them is meant to be on.
  TransparentRB->SetChecked(FBackColor == clNone);
  OtherRB->SetChecked(FBackColor != clNone);
  ShowSwatches();
  // Sets the enabled state of the background button. For a transparent highlight it also stores
  // clNone again, which changes nothing.
  RBClick(nullptr);
}

void TfrxHighlightEditorForm::FontColorBClick(TObject*) {
  ColorDialog1->SetColor(FFontColor);
  // Cancelling the colour dialog returns before the field is touched, so the old colour stays.
  if (!ColorDialog1->Execute()) return;
  FFontColor = ColorDialog1->Color();
  ShowSwatches();
}

void TfrxHighlightEditorForm::BackColorBClick(TObject*) {
  ColorDialog1->SetColor(FBackColor);
  if (!ColorDialog1->Execute()) return;
  FBackColor = ColorDialog1->Color();
  ShowSwatches();
}

void TfrxHighlightEditorForm::RBClick(TObject*) {
  // Choosing OtherRB only enables the colour button; FBackColor keeps its value until a colour is
  // picked.
  BackColorB->SetEnabled(OtherRB->Checked());
  if (TransparentRB->Checked()) {
    // The earlier colour is dropped here, so going back to OtherRB does not bring it back.
    FBackColor = clNone;
    ShowSwatches();
  }
}

void TfrxHighlightEditorForm::ConditionBClick(TObject*) {
  auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner());
  if (!designer) return;
  String expression = ConditionE->Text();
  // An empty answer is ignored, so a condition can be cleared only by emptying the box itself.
  if (designer->AskExpression(expression) && !expression.empty()) ConditionE->SetText(expression);
}

void TfrxHighlightEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk || !MemoView) return;
  TfrxHighlight* h = MemoView->Highlight();
  h->SetCondition(ConditionE->Text());
  // The highlight font starts from the object's own font, which supplies its name and size. This
  // must come before the style and colour are set, or it would overwrite them.
  h->SetFont(MemoView->Font());
  // Starts from the empty set, so only the three boxes count: a strikeout in the object's font,
  // say, is not carried into the highlight.
  TFontStyles style;
  if (BoldCB->Checked()) style.Include(fsBold);
  if (ItalicCB->Checked()) style.Include(fsItalic);
  if (UnderlineCB->Checked()) style.Include(fsUnderline);
  h->Font()->SetStyle(style);
  h->Font()->SetColor(FFontColor);
  h->SetColor(FBackColor);
}

bool EditHighlight(TComponent* Owner, TfrxCustomMemoView* MemoView) {
  TfrxHighlightEditorForm form(Owner);
  form.InitForm();
  form.MemoView = MemoView;
  // Nothing is copied back here, because FormHide has already written to the object when the
  // result is OK.
  return form.ShowModal() == mrOk;
}

void TfrxHighlightEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
