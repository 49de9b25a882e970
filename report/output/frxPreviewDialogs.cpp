/*
 * Runs three modal dialogs: paper and margins of a page, search text, and a report's password. The
 * page settings are loaded from EditedPage when the form shows, passed through the current printer
 * whenever size or orientation is picked, and written back to the page when the form hides after
 * OK. The caller therefore sets EditedPage and OwnerReport before ShowModal and finds the page
 * already changed when it returns. The search form keeps its last text the same way, on hiding,
 * while its caller reads the controls directly. The password form is reached through a prompt
 * function installed during static initialization.
 */
#include "report/output/frxPreviewDialogs.h"

#include "core/ClassBuilder.h"
#include "core/IniFiles.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "report/model/frxOptions.h"
#include "report/model/frxPages.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

KELM_PUBLISH(TfrxPageSettingsForm) {
  b.Method("FormShow", &TfrxPageSettingsForm::FormShow);
  b.Method("FormHide", &TfrxPageSettingsForm::FormHide);
  b.Method("SizeCBClick", &TfrxPageSettingsForm::SizeCBClick);
  b.Method("PortraitRBClick", &TfrxPageSettingsForm::PortraitRBClick);
  b.Method("WidthEChange", &TfrxPageSettingsForm::WidthEChange);
}

KELM_PUBLISH(TfrxSearchDialog) {
  b.Method("FormCreate", &TfrxSearchDialog::FormCreate);
  b.Method("FormShow", &TfrxSearchDialog::FormShow);
  b.Method("FormHide", &TfrxSearchDialog::FormHide);
}

KELM_PUBLISH(TfrxPasswordForm) { b.Method("FormCreate", &TfrxPasswordForm::FormCreate); }

// ================================================================ page settings

namespace {

// Paper number of the custom entry, also the fallback when the printer does not list the page's
// size or there is no printer.
constexpr int kCustomPaper = 256;

}  // namespace

bool TfrxPageSettingsForm::ApplyToAllPages() const { return ApplyToAllRB->Checked(); }

// Units beyond the four known read as centimetres: a stray setting must not make OK write
// zero sizes into the page.
Extended TfrxPageSettingsForm::ToDisplayUnits(Extended Millimetres) const {
  // Pages keep millimetres: 210 shows as 8.27 in inches and as 21 in centimetres. Only unit 1
  // means inches.
  return FDisplayUnits == 1 ? Millimetres / 25.4 : Millimetres / 10;
}

Extended TfrxPageSettingsForm::FromDisplayUnits(Extended Value) const {
  // The inverse of ToDisplayUnits, applied to text of two decimals: 8.27 inches reads back as
  // 210.058 mm, not 210.
  return FDisplayUnits == 1 ? Value * 25.4 : Value * 10;
}

TPrinterOrientation TfrxPageSettingsForm::CheckedOrientation() const {
  // The portrait button alone decides; with neither button checked the answer is landscape.
  return PortraitRB->Checked() ? poPortrait : poLandscape;
}

void TfrxPageSettingsForm::DrawPictures() {
  ShowLibraryPicture(PortraitImg, "frxPORTRAIT");
  ShowLibraryPicture(LandscapeImg, "frxLANDSCAPE");
}

void TfrxPageSettingsForm::FormShow(TObject*) {
  // While this is set, the change handlers return at once. Otherwise filling the width field would
  // move the paper list to its first entry.
  FUpdatingControls = true;
  SetCaption(ResourceText(400));
  WidthL->SetCaption(ResourceText(401));
  HeightL->SetCaption(ResourceText(402));
  SizeL->SetCaption(ResourceText(403));
  OrientationL->SetCaption(ResourceText(404));
  LeftL->SetCaption(ResourceText(405));
  TopL->SetCaption(ResourceText(406));
  RightL->SetCaption(ResourceText(407));
  BottomL->SetCaption(ResourceText(408));
  MarginsL->SetCaption(ResourceText(409));
  PortraitRB->SetCaption(ResourceText(410));
  LandscapeRB->SetCaption(ResourceText(411));
  OtherL->SetCaption(ResourceText(412));
  ApplyToCurRB->SetCaption(ResourceText(413));
  ApplyToAllRB->SetCaption(ResourceText(414));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  DrawPictures();

  // The unit is the one chosen in the report designer, read from the report's settings; without a
  // report or a store it stays 0, centimetres.
  FDisplayUnits = 0;
  if (OwnerReport) {
    std::unique_ptr<TCustomIniFile> store = OwnerReport->OpenSettingsStore();
    if (store) FDisplayUnits = store->ReadInteger("Form.TfrxDesignerForm", "Units", 0);
  }
  if (FDisplayUnits < 0 || FDisplayUnits > 3) FDisplayUnits = 0;
  String unit = ReportResources()->TextOf(FDisplayUnits == 1 ? "uInch" : "uCm");
  for (TLabel* label : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6}) label->SetCaption(unit);

  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  SizeCB->Items()->Clear();
  if (printer) {
    SizeCB->Items()->Assign(printer->PaperList());
    // With no page, or a size the printer lacks, the custom entry is selected instead.
    int index = EditedPage ? printer->PaperIndexOf(EditedPage->PaperSize()) : -1;
    if (index < 0) index = printer->PaperIndexOf(kCustomPaper);
    SizeCB->SetItemIndex(index);
  }
  if (EditedPage) {
    WidthE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(EditedPage->PaperWidth())));
    HeightE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(EditedPage->PaperHeight())));
    PortraitRB->SetChecked(EditedPage->Orientation() == poPortrait);
    LandscapeRB->SetChecked(EditedPage->Orientation() == poLandscape);
    MarginLeftE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(EditedPage->LeftMargin())));
    MarginRightE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(EditedPage->RightMargin())));
    MarginTopE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(EditedPage->TopMargin())));
    MarginBottomE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(EditedPage->BottomMargin())));
  }
  FShownOrientation = CheckedOrientation();
  // Called with the updating flag still set: it shows the picture for the orientation, and the
  // SizeCBClick it ends in does nothing, so the page's own sides stay in the fields.
  PortraitRBClick(nullptr);
  FUpdatingControls = false;
}

void TfrxPageSettingsForm::PortraitRBClick(TObject*) {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
  // Turning the page goes through the same path as picking a size, so the printer settles the
  // sides in both cases.
  SizeCBClick(nullptr);
}

void TfrxPageSettingsForm::SizeCBClick(TObject*) {
  if (FUpdatingControls) return;
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  if (!printer) return;
  FUpdatingControls = true;
  int number = printer->PaperNumberOf(SizeCB->Text());
  Extended w = FromDisplayUnits(StrToFloatAnySep(WidthE->Text()));
  Extended h = FromDisplayUnits(StrToFloatAnySep(HeightE->Text()));
  TPrinterOrientation orientation = CheckedOrientation();
  if (number == kCustomPaper) {
    // A custom size turns with a real change of orientation only; picking the custom entry
    // again keeps the sides the user typed.
    if (orientation != FShownOrientation) printer->ApplyViewSettings(number, orientation, h, w);
    else printer->ApplyViewSettings(number, orientation, w, h);
  } else {
    printer->ApplyViewSettings(number, orientation, w, h);
  }
  // Remembered so that a second click on the same orientation does not swap the sides again.
  FShownOrientation = orientation;
  // The fields show what the printer settled on, not what was passed in. The flag is still set, so
  // writing them does not reset the chosen size.
  WidthE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(printer->ActivePaperWidth)));
  HeightE->SetText(FloatToTextTwoDecimals(ToDisplayUnits(printer->ActivePaperHeight)));
  FUpdatingControls = false;
}

void TfrxPageSettingsForm::WidthEChange(TObject*) {
  // Only a side typed by the user gets past the flag; it gives up the chosen size for the list's
  // first entry.
  if (!FUpdatingControls) SizeCB->SetItemIndex(0);
}

void TfrxPageSettingsForm::FormHide(TObject*) {
  // Nothing was written to the page while the form was open, so after Cancel it is as it was.
  if (ModalResult() != mrOk || !EditedPage) return;
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  EditedPage->SetOrientation(CheckedOrientation());
  EditedPage->SetPaperWidth(FromDisplayUnits(StrToFloatAnySep(WidthE->Text())));
  EditedPage->SetPaperHeight(FromDisplayUnits(StrToFloatAnySep(HeightE->Text())));
  // Without a printer there is no list to look the size up in, so the page becomes custom with the
  // typed sides.
  EditedPage->SetPaperSize(printer ? printer->PaperNumberOf(SizeCB->Text()) : kCustomPaper);
  EditedPage->SetLeftMargin(FromDisplayUnits(StrToFloatAnySep(MarginLeftE->Text())));
  EditedPage->SetRightMargin(FromDisplayUnits(StrToFloatAnySep(MarginRightE->Text())));
  EditedPage->SetTopMargin(FromDisplayUnits(StrToFloatAnySep(MarginTopE->Text())));
  EditedPage->SetBottomMargin(FromDisplayUnits(StrToFloatAnySep(MarginBottomE->Text())));
  // Comes last, because aligned children are placed by the new sides and margins.
  EditedPage->ArrangeAlignedChildren();
}

// ================================================================ search

String& TfrxSearchDialog::LastSearchText() {
  // Every search builds a new dialog, so the text lives here for the rest of the program's run.
  static String text;
  return text;
}

void TfrxSearchDialog::FormCreate(TObject*) {
  SetCaption(ResourceText(300));
  TextL->SetCaption(ResourceText(301));
  SearchL->SetCaption(ResourceText(302));
  ReplaceL->SetCaption(ResourceText(303));
  TopCB->SetCaption(ResourceText(304));
  CaseCB->SetCaption(ResourceText(305));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
}

void TfrxSearchDialog::FormShow(TObject*) {
  TextE->SetText(LastSearchText());
  // Focusing a control that cannot take focus raises an error, hence the test. The old text is
  // then selected, so typing replaces it.
  if (TextE->CanFocus()) TextE->SetFocus();
  TextE->SelectAll();
}

void TfrxSearchDialog::FormHide(TObject*) {
  // Text typed before Cancel is dropped, and the next dialog offers the last confirmed one.
  if (ModalResult() == mrOk) LastSearchText() = TextE->Text();
}

// ================================================================ password

void TfrxPasswordForm::FormCreate(TObject*) {
  SetCaption(ResourceText(5000));
  PasswordL->SetCaption(ResourceText(5001));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
}

namespace {
// Reports ask for their password in this window unless the program puts a prompt of its own.
[[maybe_unused]] const bool kPasswordPromptSet = (SetPasswordPrompt(AskReportPassword), true);
}  // namespace

// On Cancel it returns false and leaves Password as the caller had it. True means only that OK was
// pressed: the text may be empty, and checking it is up to the caller.
bool AskReportPassword(String& Password) {
  TfrxPasswordForm form(nullptr);
  form.InitForm();
  if (form.ShowModal() != mrOk) return false;
  Password = form.PasswordE->Text();
  return true;
}
