/*
 * Moves the designer's settings into the dialog's controls when it shows, and back to the designer
 * while it hides. Data goes back in two stages: OkBClick parses the number fields into FNumbers,
 * then FormHide calls WriteSettings, which takes the numbers from there and the switches, fonts
 * and unit from the controls. WriteSettings therefore relies on an OK click that got through its
 * checks. The two colours live in the form's own fields between show and hide, so a cancelled
 * dialog simply drops them. FDesigner is null when the owner is not a designer window, and reading
 * and writing are then skipped.
 */
#include "report/designer/window/frxEditOptions.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/FloatFormat.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/Menus.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/common/frxRes.h"

#include <cmath>

KELM_PUBLISH(TfrxOptionsEditor) {
  b.Method("FormCreate", &TfrxOptionsEditor::FormCreate);
  b.Method("FormShow", &TfrxOptionsEditor::FormShow);
  b.Method("FormHide", &TfrxOptionsEditor::FormHide);
  b.Method("FormKeyDown", &TfrxOptionsEditor::FormKeyDown);
  b.Method("ColorPBPaint", &TfrxOptionsEditor::ColorPBPaint);
  b.Method("WorkspaceBClick", &TfrxOptionsEditor::WorkspaceBClick);
  b.Method("ToolBClick", &TfrxOptionsEditor::ToolBClick);
  b.Method("OkBClick", &TfrxOptionsEditor::OkBClick);
  b.Method("RestoreDefaultsBClick", &TfrxOptionsEditor::RestoreDefaultsBClick);
}

namespace {

// A number typed with either "," or "." before its decimals.
Extended ReadNumber(const String& Text) { return StrToFloat(StringReplace(Trim(Text), ",", ".", {rfReplaceAll})); }

// Runs Read on the field's text; a failure focuses the field and is passed on.
template <class T, class Fn> T Checked(TWinControl* Field, const String& Text, Fn Read) {
  try {
    return Read(Text);
  } catch (const EConvertError&) {
    // Focus moves before the exception goes on, so the user is already at the bad field when the
    // message shows. A field that can't take the focus is left alone rather than raising a second
    // error.
    if (Field->CanFocus()) Field->SetFocus();
    throw;
  }
}

// Accepts "2,5" and "2.5" alike, both as 2.5. The test is written as !(v > 0) because a comparison
// with NaN is false, so NaN is refused together with zero and negative steps; infinity is caught
// by isfinite.
Extended GridStep(TCustomEdit* Edit) {
  return Checked<Extended>(Edit, Edit->Text(), [](const String& Text) {
    Extended v = ReadNumber(Text);
    // A step of zero or less would reach the workspace's snapping as a divisor.
    if (!(v > 0) || !std::isfinite(v)) throw EConvertError(Format(SInvalidFloat, {Trim(Text)}));
    return v;
  });
}

// Blanks around the digits are dropped, so " 12 " reads as 12, while "12.5" or an empty field
// raises the conversion error.
int WholeNumber(TWinControl* Field, const String& Text) {
  return Checked<int>(Field, Text, [](const String& T) { return StrToInt(Trim(T)); });
}

}  // namespace

// FormShow, OkBClick and WriteSettings must agree on this answer: it decides which fields are
// enabled, which are parsed and which are written. With no designer it counts as centimetres and
// so is true.
bool TfrxOptionsEditor::UnitsEditable() const {
  TfrxGridKind kind = FDesigner ? FDesigner->Workspace()->GridType() : gkCm;
  return kind != gkDialog && kind != gkChars;
}

void TfrxOptionsEditor::FormCreate(TObject*) {
  // Comes before the first ResourceText, which looks up the texts merged here.
  MergeReportDialogsTexts();
  FDesigner = dynamic_cast<TfrxDesignerForm*>(Owner());
  SetCaption(ResourceText(3000));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  const std::pair<TControl*, int> captions[] = {
      {Label1, 3001},        {Label2, 3002},         {Label3, 3003},        {Label4, 3004},
      {Label5, 3005},        {Label6, 3006},         {Label7, 3007},        {Label8, 3008},
      {Label9, 3009},        {Label10, 3010},        {Label11, 3011},       {Label12, 3012},
      {Label13, 3013},       {Label14, 3014},        {Label15, 3015},       {Label16, 3016},
      {Label17, 3017},       {CMRB, 3018},           {InchesRB, 3019},      {PixelsRB, 3020},
      {ShowGridCB, 3021},    {AlignGridCB, 3022},    {EditAfterInsCB, 3023}, {ObjectFontCB, 3024},
      {WorkspaceB, 3025},    {ToolB, 3026},          {LCDCB, 3027},         {FreeBandsCB, 3028},
      {DropFieldsCB, 3029},  {StartupCB, 3030},      {RestoreDefaultsB, 3031}, {BandsCaptionsCB, 3032}};
  for (auto [control, key] : captions) control->SetCaption(ResourceText(key));
}

void TfrxOptionsEditor::FormShow(TObject*) {
  TStringList custom;
  // The colour dialog takes custom colours as lines of the form ColorA= and six hex digits.
  // clBtnFace is a system colour index, so ColorToRGB has to turn it into a real colour first.
  custom.Add("ColorA=" + IntToHex(static_cast<int>(ColorToRGB(clBtnFace)), 6));
  ColorDialog->SetCustomColors(&custom);
  if (Screen) {
    CodeWindowFontCB->Items()->Assign(Screen->Fonts());
    MemoEditorFontCB->Items()->Assign(Screen->Fonts());
  }
  bool units = UnitsEditable();
  for (TControl* c : std::initializer_list<TControl*>{CMRB, InchesRB, PixelsRB, CME, InchesE, PixelsE})
    c->SetEnabled(units);
  if (!FDesigner) return;
  TfrxDesignerForm* d = FDesigner;
  // The unit's value is used directly as the index, so the array must keep the order centimetres,
  // inches, pixels. The range test keeps other units from reading outside it; the radios then stay
  // as they were.
  TRadioButton* radios[] = {CMRB, InchesRB, PixelsRB};
  if (d->Units() >= ruCM && d->Units() <= ruPixels) radios[d->Units()]->SetChecked(true);
  CME->SetText(FloatToStr(d->GridSizeCm()));
  InchesE->SetText(FloatToStr(d->GridSizeInch()));
  PixelsE->SetText(FloatToStr(d->GridSizePixels()));
  DialogFormE->SetText(FloatToStr(d->GridSizeDialog()));
  ShowGridCB->SetChecked(d->ShowGrid());
  AlignGridCB->SetChecked(d->GridAlign());
  CodeWindowFontCB->SetText(d->CodeWindow()->Font()->Name());
  CodeWindowSizeCB->SetText(IntToStr(d->CodeWindow()->Font()->Size()));
  MemoEditorFontCB->SetText(d->MemoFontName());
  MemoEditorSizeCB->SetText(IntToStr(d->MemoFontSize()));
  ObjectFontCB->SetChecked(d->UseObjectFont());
  // Working copies: the colour buttons change these, and the designer's own colours change only in
  // WriteSettings.
  FWorkspaceColor = d->WorkspaceColor();
  FToolsColor = d->ToolsColor();
  LCDCB->SetChecked(d->Workspace()->GridLCD());
  EditAfterInsCB->SetChecked(d->EditAfterInsert());
  FreeBandsCB->SetChecked(d->Workspace()->FreeBands());
  GapE->SetText(IntToStr(d->Workspace()->BandsGap()));
  BandsCaptionsCB->SetChecked(d->Workspace()->ShowBandCaptions());
  DropFieldsCB->SetChecked(d->DropFields());
  StartupCB->SetChecked(d->ShowStartup());
  StartupCB->SetVisible(d->ConnectionsMI->Visible());
  WorkspacePB->Invalidate();
  ToolPB->Invalidate();
}

void TfrxOptionsEditor::ColorPBPaint(TObject* Sender) {
  auto* box = static_cast<TPaintBox*>(Sender);
  TCanvas* c = box->Canvas();
  c->Pen()->SetColor(static_cast<TColor>(8421504));
  // Both paint boxes share this handler, so the sender decides which colour is drawn.
  c->Brush()->SetColor(box == WorkspacePB ? FWorkspaceColor : FToolsColor);
  c->Rectangle(0, 0, 161, 21);
}

// Color refers to one of the form's two colour fields, so the choice is stored by assigning it.
// Cancelling the colour dialog leaves the field and the box untouched.
void TfrxOptionsEditor::PickColor(TColor& Color, TControl* Box) {
  ColorDialog->SetColor(Color);
  if (!ColorDialog->Execute()) return;
  Color = ColorDialog->Color();
  Box->Invalidate();
}

void TfrxOptionsEditor::WorkspaceBClick(TObject*) { PickColor(FWorkspaceColor, WorkspacePB); }
void TfrxOptionsEditor::ToolBClick(TObject*) { PickColor(FToolsColor, ToolPB); }

void TfrxOptionsEditor::OkBClick(TObject*) {
  // Results gather in a local, and FNumbers is replaced after the last field has parsed. A failure
  // leaves this method by exception, so neither FNumbers nor the modal result is touched and the
  // dialog stays open.
  TNumbers n;
  // Disabled grid fields are not parsed, so their content can't block OK; their numbers stay 0 and
  // WriteSettings must not use them.
  if (UnitsEditable()) {
    n.GridCm = GridStep(CME);
    n.GridInch = GridStep(InchesE);
    n.GridPixels = GridStep(PixelsE);
  }
  n.GridDialog = GridStep(DialogFormE);
  n.ScriptFontSize = WholeNumber(CodeWindowSizeCB, CodeWindowSizeCB->Text());
  n.MemoFontSize = WholeNumber(MemoEditorSizeCB, MemoEditorSizeCB->Text());
  n.BandsGap = WholeNumber(GapE, GapE->Text());
  FNumbers = n;
  SetModalResult(mrOk);
}

void TfrxOptionsEditor::RestoreDefaultsBClick(TObject*) {
  if (FDesigner) FDesigner->RestoreState(true);
  // Set before the modal result closes the dialog, because FormHide reads it to decide whether to
  // write.
  FDefaultsRestored = true;
  SetModalResult(mrOk);
}

void TfrxOptionsEditor::FormHide(TObject*) {
  // After the defaults button the built-in layout stands: the values shown before it are old.
  if (ModalResult() != mrOk || FDefaultsRestored || !FDesigner) return;
  WriteSettings();
}

// Needs a designer and checked numbers; FormHide tests for the first and for mrOk before calling.
void TfrxOptionsEditor::WriteSettings() {
  TfrxDesignerForm* d = FDesigner;
  if (UnitsEditable()) {
    d->SetGridSizes(FNumbers.GridCm, FNumbers.GridInch, FNumbers.GridPixels, FNumbers.GridDialog);
    if (CMRB->Checked()) d->SetUnits(ruCM);
    else if (InchesRB->Checked()) d->SetUnits(ruInches);
    else if (PixelsRB->Checked()) d->SetUnits(ruPixels);
  } else {
    // The three unit steps were not parsed here and are 0 in FNumbers, so the designer's own
    // values are passed back and just the dialog step changes.
    d->SetGridSizes(d->GridSizeCm(), d->GridSizeInch(), d->GridSizePixels(), FNumbers.GridDialog);
  }
  d->SetShowGrid(ShowGridCB->Checked());
  d->SetGridAlign(AlignGridCB->Checked());
  d->Workspace()->SetShowBandCaptions(BandsCaptionsCB->Checked());
  d->SetEditAfterInsert(EditAfterInsCB->Checked());
  d->Workspace()->SetFreeBands(FreeBandsCB->Checked());
  d->Workspace()->SetBandsGap(FNumbers.BandsGap);
  d->SetDropFields(DropFieldsCB->Checked());
  d->SetShowStartup(StartupCB->Checked());
  d->Workspace()->SetGridLCD(LCDCB->Checked());
  d->CodeWindow()->Font()->SetName(CodeWindowFontCB->Text());
  d->CodeWindow()->Font()->SetSize(FNumbers.ScriptFontSize);
  d->SetMemoFontName(MemoEditorFontCB->Text());
  d->SetMemoFontSize(FNumbers.MemoFontSize);
  d->SetUseObjectFont(ObjectFontCB->Checked());
  d->SetWorkspaceColor(FWorkspaceColor);
  d->SetToolsColor(FToolsColor);
}

void TfrxOptionsEditor::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool EditDesignerOptions(TfrxDesignerForm* Designer) {
  // The owner given here is what FormCreate casts back to find the designer.
  TfrxOptionsEditor form(Designer);
  form.InitForm();
  return form.ShowModal() == mrOk;
}
