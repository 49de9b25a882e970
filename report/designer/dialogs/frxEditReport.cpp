/*
 * Shows a report's print, engine and description settings in a modal form and writes them back
 * when it is confirmed. FormCreate finds the report through the form's owner, FormShow copies its
 * settings into the controls, and edits stay there until OK. OkBClick converts the copy count into
 * FCopies, the one entry that can be refused, and FormHide then stores everything in the report.
 * The printer list has an extra first row, so its row numbers run one ahead of the printers'.
 */
#include "report/designer/dialogs/frxEditReport.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/ComCtrls.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/ListCtrls.h"
#include "gui/Memo.h"
#include "gui/Pictures.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/model/frxClassBases.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

KELM_PUBLISH(TfrxReportEditorForm) {
  b.Method("FormCreate", &TfrxReportEditorForm::FormCreate);
  b.Method("FormShow", &TfrxReportEditorForm::FormShow);
  b.Method("FormHide", &TfrxReportEditorForm::FormHide);
  b.Method("FormKeyDown", &TfrxReportEditorForm::FormKeyDown);
  b.Method("PrintersLBDrawItem", &TfrxReportEditorForm::PrintersLBDrawItem);
  b.Method("PictureBClick", &TfrxReportEditorForm::PictureBClick);
  b.Method("OkBClick", &TfrxReportEditorForm::OkBClick);
}

void TfrxReportEditorForm::FormCreate(TObject*) {
  // Comes first so that the texts it merges are in place for the lookups below.
  MergeReportDialogsTexts();
  SetCaption(ResourceText(4700));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  const std::pair<TControl*, int> captions[] = {
      {GeneralTS, 4701}, {ReportSettingsL, 4702}, {CopiesL, 4703},      {GeneralL, 4704},  {PasswordL, 4705},
      {CollateCB, 4706}, {DoublePassCB, 4707},   {PrintIfEmptyCB, 4708}, {DescriptionTS, 4709}, {NameL, 4710},
      {Description1L, 4711}, {PictureL, 4712},   {AuthorL, 4713},      {MajorL, 4714},    {MinorL, 4715},
      {ReleaseL, 4716},  {BuildL, 4717},         {CreatedL, 4718},     {ModifiedL, 4719}, {DescriptionL, 4720},
      {VersionL, 4721},  {PictureB, 4722}};
  for (auto [control, key] : captions) control->SetCaption(ResourceText(key));
  // Rows are made higher on screens above 96 pixels per inch, where the font needs more room.
  if (Screen && Screen->PixelsPerInch() > 96) PrintersLB->SetItemHeight(19);
  ShowLibraryPicture(PrinterImg, "frxPRINTER");
  // With an owner that is not a designer FReport stays null, and FormShow and FormHide then do
  // nothing.
  if (auto* designer = dynamic_cast<TfrxCustomDesigner*>(Owner())) FReport = designer->Report();
}

void TfrxReportEditorForm::FormShow(TObject*) {
  if (!FReport) return;
  TStrings* items = PrintersLB->Items();
  items->Assign(ReportPrinters()->PrinterNames());
  // Inserted after Assign, which replaces the whole list. It moves each printer down by one, and
  // PrinterEntryText takes that one off again.
  items->Insert(0, ReportResources()->TextOf("prDefault"));
  // A printer that is not in the list gives -1 and leaves no row selected; FormHide then keeps the
  // report's printer setting.
  PrintersLB->SetItemIndex(items->IndexOf(FReport->PrintOptions()->Printer()));
  CollateCB->SetChecked(FReport->PrintOptions()->Collate());
  CopiesE->SetText(IntToStr(FReport->PrintOptions()->Copies()));
  DoublePassCB->SetChecked(FReport->EngineOptions()->DoublePass());
  PrintIfEmptyCB->SetChecked(FReport->EngineOptions()->PrintIfEmpty());
  TfrxReportOptions* options = FReport->ReportOptions();
  PasswordE->SetText(options->Password());
  NameE->SetText(options->Name());
  AuthorE->SetText(options->Author());
  DescriptionE->Lines()->Assign(options->Description());
  // A copy, so changes made through PictureBClick do not reach the report before OK.
  PictureImg->Picture()->Assign(options->Picture());
  TGraphic* graphic = PictureImg->Picture()->Graphic();
  PictureImg->SetStretch(graphic && (graphic->Width() > PictureImg->Width() || graphic->Height() > PictureImg->Height()));
  MajorE->SetText(options->VersionMajor());
  MinorE->SetText(options->VersionMinor());
  ReleaseE->SetText(options->VersionRelease());
  BuildE->SetText(options->VersionBuild());
  Created1L->SetCaption(DateTimeToStr(options->CreateDate()));
  Modified1L->SetCaption(DateTimeToStr(options->LastChange()));
}

// Row 0 is the default entry and has no port. Row 2 belongs to printer 1: if that one is on LPT1,
// the row reads as its name, the joining text and LPT1. The port is added for drawing and is not
// part of the list string.
String TfrxReportEditorForm::PrinterEntryText(int Index) const {
  String text = PrintersLB->Items()->Strings(Index);
  if (Index > 0 && Index - 1 < ReportPrinters()->Count()) {
    const String& port = ReportPrinters()->PrinterAt(Index - 1)->PortName();
    if (!port.empty()) text += " " + ReportResources()->TextOf("rePrnOnPort") + " " + port;
  }
  return text;
}

void TfrxReportEditorForm::PrintersLBDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* canvas = PrintersLB->Canvas();
  // Clears the row before drawing. The text starts 24 pixels in, leaving space for the icon drawn
  // at 2.
  canvas->FillRect(Rect);
  if (TGraphic* icon = PrinterImg->Picture()->Graphic()) canvas->Draw(Rect.Left + 2, Rect.Top, icon);
  canvas->TextOut(Rect.Left + 24, Rect.Top + 1, PrinterEntryText(Index));
}

void TfrxReportEditorForm::PictureBClick(TObject*) {
  // The picture dialog works on a local copy, and the shown picture changes just when that dialog
  // is confirmed. The report itself still waits for this form's OK.
  TPicture picture;
  picture.Assign(PictureImg->Picture());
  if (EditPicture(Owner(), &picture)) PictureImg->Picture()->Assign(&picture);
}

void TfrxReportEditorForm::OkBClick(TObject*) {
  try {
    // The number is kept in FCopies so that FormHide need not convert the text again, at a point
    // where an error could no longer hold the dialog open. Spaces around it are accepted: " 3 "
    // gives 3.
    FCopies = StrToInt(Trim(CopiesE->Text()));
  } catch (const EConvertError&) {
    if (CopiesE->CanFocus()) CopiesE->SetFocus();
    throw;
  }
  SetModalResult(mrOk);
}

void TfrxReportEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk || !FReport) return;
  TfrxPrintOptions* print = FReport->PrintOptions();
  if (PrintersLB->ItemIndex() != -1) {
    // Stores the plain list string without the port, which is what FormShow looks up the next
    // time.
    print->SetPrinter(PrintersLB->Items()->Strings(PrintersLB->ItemIndex()));
    // Must follow SetPrinter, as it puts the newly stored name into effect.
    FReport->ApplyPrinterOption();
  }
  print->SetCollate(CollateCB->Checked());
  print->SetCopies(FCopies);
  FReport->EngineOptions()->SetDoublePass(DoublePassCB->Checked());
  FReport->EngineOptions()->SetPrintIfEmpty(PrintIfEmptyCB->Checked());
  TfrxReportOptions* options = FReport->ReportOptions();
  options->SetPassword(PasswordE->Text());
  options->SetName(NameE->Text());
  options->SetAuthor(AuthorE->Text());
  options->Description()->Assign(DescriptionE->Lines());
  options->SetPicture(PictureImg->Picture());
  // The version parts are stored as text, so they need no check in OkBClick.
  options->SetVersionMajor(MajorE->Text());
  options->SetVersionMinor(MinorE->Text());
  options->SetVersionRelease(ReleaseE->Text());
  options->SetVersionBuild(BuildE->Text());
}

void TfrxReportEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }

bool EditReportSettings(TfrxCustomDesigner* Designer) {
  // The designer has to be the owner, because FormCreate gets the report from it.
  TfrxReportEditorForm form(Designer);
  form.InitForm();
  return form.ShowModal() == mrOk;
}
