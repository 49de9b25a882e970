/*
 * Edits a report page's paper, margins, columns and options through a modal form, and writes
 * nothing to the page until OK has read each number. EditPage sets the page and units, FormShow
 * fills the controls, and the click handlers then keep size and columns in step with the chosen
 * paper, orientation and count. Lengths are millimetres in the page and in FChecked, and text in
 * the designer's units in the edits; Shown and Read convert between the two. OKBClick parses the
 * texts into FChecked and closes the form, after which FormHide hands them to ApplyTo for each
 * page concerned. FUpdating marks the times when the code itself fills the controls, so that their
 * handlers stay quiet.
 */
#include "report/designer/dialogs/frxEditPage.h"

#include "core/ClassBuilder.h"
#include "report/designer/base/frxDialogFrame.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "gui/ExtCtrls.h"
#include "report/model/frxPages.h"
#include "report/common/frxPrinter.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

KELM_PUBLISH(TfrxPageEditorForm) {
  b.Method("FormCreate", &TfrxPageEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxPageEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxPageEditorForm::FormShow);
  b.Method("FormHide", &TfrxPageEditorForm::FormHide);
  b.Method("SizeCBClick", &TfrxPageEditorForm::SizeCBClick);
  b.Method("PortraitRBClick", &TfrxPageEditorForm::PortraitRBClick);
  b.Method("WidthEChange", &TfrxPageEditorForm::WidthEChange);
  b.Method("UpDown1Click", &TfrxPageEditorForm::UpDown1Click);
  b.Method("OKBClick", &TfrxPageEditorForm::OKBClick);
}

namespace {

// Fallback numbers: FormShow selects these entries when the printer does not list the page's own
// paper or tray, and ApplyTo stores them when there is no current printer at all.
constexpr int kCustomPaper = 256, kDefaultBin = 7;

TPrinterOrientation OrientationOf(const TRadioButton* Portrait) {
  return Portrait->Checked() ? poPortrait : poLandscape;
}

}  // namespace

void TfrxPageEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(2700));
  OKB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  TControl* captioned[] = {TabSheet1, Label1,  Label2,     Label11,     Label12, Label3,  Label4,
                           Label5,    Label6,  Label13,    Label14,     Label9,  Label10, PortraitRB,
                           LandscapeRB, TabSheet3, Label7, Label8,      Label15, Label16, Label17,
                           Label18,   PrintOnPrevCB, MirrorMarginsCB, LargeHeightCB};
  // The text key follows from the place in the array, so the order matters: PortraitRB at index 13
  // gets text 2714. A control added to the array needs its text at the matching key and a higher
  // loop bound.
  for (int i = 0; i < 25; ++i) captioned[i]->SetCaption(ResourceText(2701 + i));
  ShowLibraryPicture(PortraitImg, "frxPORTRAIT");
  ShowLibraryPicture(LandscapeImg, "frxLANDSCAPE");
}

// Rounds to two decimals of the shown unit, not of a millimetre. Horizontal names the axis, which
// the conversion takes into account along with the unit.
String TfrxPageEditorForm::Shown(Extended Millimetres, bool Horizontal) const {
  return FloatToTextTwoDecimals(MMToUnits(Units, Horizontal, Millimetres));
}

// The way back from Shown, giving millimetres. Text that is not a number raises EConvertError,
// which OKBClick relies on to find the bad field.
Extended TfrxPageEditorForm::Read(TEdit* Edit, bool Horizontal) const {
  return UnitsToMM(Units, Horizontal, StrToFloatAnySep(Edit->Text()));
}

void TfrxPageEditorForm::FormShow(TObject*) {
  // Filling the controls can fire their change handlers. Without the flag WidthEChange would move
  // the paper list off the page's paper, and SizeCBClick would overwrite the page's size with the
  // printer's.
  FUpdating = true;
  static const char* const unitKeys[] = {"uCm", "uInch", "uPix", "uChar"};
  // Units is the index here, so the keys must stay in the order of the TfrxRulerUnits values.
  const String unit = ReportResources()->TextOf(unitKeys[Units]);
  for (TLabel* l : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6, UnitL7}) l->SetCaption(unit);
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  SizeCB->Items()->Clear();
  Tray1CB->Items()->Clear();
  Tray2CB->Items()->Clear();
  if (printer) {
    SizeCB->Items()->Assign(printer->PaperList());
    Tray1CB->Items()->Assign(printer->BinList());
    Tray2CB->Items()->Assign(printer->BinList());
  }
  if (Page && printer) {
    // A negative index means the printer does not know the number. The custom paper is then
    // selected, and for trays the default bin, so that a page made for another printer still gets
    // a sensible entry.
    int paper = printer->PaperIndexOf(Page->PaperSize());
    SizeCB->SetItemIndex(paper >= 0 ? paper : printer->PaperIndexOf(kCustomPaper));
    auto bin = [&](int Number) {
      int at = printer->BinIndexOf(Number);
      return at >= 0 ? at : printer->BinIndexOf(kDefaultBin);
    };
    Tray1CB->SetItemIndex(bin(Page->Bin()));
    Tray2CB->SetItemIndex(bin(Page->BinOtherPages()));
  }
  if (Page) {
    WidthE->SetText(Shown(Page->PaperWidth(), true));
    HeightE->SetText(Shown(Page->PaperHeight(), false));
    PortraitRB->SetChecked(Page->Orientation() == poPortrait);
    LandscapeRB->SetChecked(Page->Orientation() == poLandscape);
    MarginLeftE->SetText(Shown(Page->LeftMargin(), true));
    MarginTopE->SetText(Shown(Page->TopMargin(), false));
    MarginRightE->SetText(Shown(Page->RightMargin(), true));
    MarginBottomE->SetText(Shown(Page->BottomMargin(), false));
    UpDown1->SetPosition(static_cast<SmallInt>(Page->Columns()));
    ColumnsNumberE->SetText(IntToStr(Page->Columns()));
    ColumnWidthE->SetText(Shown(Page->ColumnWidth(), true));
    ColumnPositionsM->Lines()->Clear();
    TStrings* positions = Page->ColumnPositions();
    for (int i = 0; i < positions->Count(); ++i)
      ColumnPositionsM->Lines()->Add(Shown(StrToFloatAnySep(positions->Strings(i)), true));
    PrintOnPrevCB->SetChecked(Page->PrintOnPreviousPage());
    MirrorMarginsCB->SetChecked(Page->MirrorMargins());
    LargeHeightCB->SetChecked(Page->LargeDesignHeight());
    // The combo box index is the enum value itself, and ApplyTo casts it back, so the items must
    // keep the order of TfrxDuplexMode.
    DuplexCB->SetItemIndex(static_cast<int>(Page->Duplex()));
  }
  // Called while FUpdating is still set, so it just switches the orientation picture: SizeCBClick
  // returns at once and the page's stored width and height stay in the edits.
  PortraitRBClick(nullptr);
  FUpdating = false;
}

// Goes on to SizeCBClick because a turned page has a different width and height for the same
// paper.
void TfrxPageEditorForm::PortraitRBClick(TObject*) {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
  SizeCBClick(nullptr);
}

// Lets the current printer work out the size of the chosen paper in the chosen orientation:
// ApplyViewSettings is called first, then the result is read from ActivePaperWidth and
// ActivePaperHeight. Without a printer the typed size stays as it is.
void TfrxPageEditorForm::SizeCBClick(TObject*) {
  if (FUpdating) return;
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  if (!printer) return;
  FUpdating = true;
  int number = printer->PaperNumberOf(SizeCB->Text());
  Extended w = Read(WidthE, true), h = Read(HeightE, false);
  // The custom size is handed over with its sides exchanged, so a turn of the page turns it.
  if (number == kCustomPaper) printer->ApplyViewSettings(number, OrientationOf(PortraitRB), h, w);
  else printer->ApplyViewSettings(number, OrientationOf(PortraitRB), w, h);
  // FUpdating must still be set for these two writes, or WidthEChange would answer them by
  // selecting the first paper in place of the one just picked.
  WidthE->SetText(Shown(printer->ActivePaperWidth, true));
  HeightE->SetText(Shown(printer->ActivePaperHeight, false));
  FUpdating = false;
}

// A size typed by hand moves the paper list to its first entry, while sizes the code writes under
// FUpdating leave the selection alone.
void TfrxPageEditorForm::WidthEChange(TObject*) {
  if (!FUpdating) SizeCB->SetItemIndex(0);
}

// Held back while FormShow fills the form, so that the page's own column positions are not
// replaced by evenly spaced ones.
void TfrxPageEditorForm::UpDown1Click(TObject*, TUDBtnType) {
  if (!FUpdating) ColumnsChanged();
}

void TfrxPageEditorForm::ColumnsChanged() {
  int n = UpDown1->Position();
  // Avoids a division by zero. A count of 0 is laid out as one column over the full width between
  // the margins, at position 0.
  if (n == 0) n = 1;
  const Extended width =
      (Read(WidthE, true) - Read(MarginLeftE, true) - Read(MarginRightE, true)) / n;
  ColumnWidthE->SetText(Shown(width, true));
  ColumnPositionsM->Lines()->Clear();
  // Each position is computed from the unrounded width, so rounding does not add up. With 19 cm
  // between the margins and 3 columns the width shows as 6.33, and the positions as 0, 6.33 and
  // 12.67 rather than 12.66.
  for (int i = 0; i < n; ++i) ColumnPositionsM->Lines()->Add(Shown(width * i, true));
}

void TfrxPageEditorForm::OKBClick(TObject*) {
  // Values are gathered in a local first, so a failure halfway leaves FChecked as it was.
  TChecked c;
  // The edit being read, for the catch block to focus; null stands for the list of column
  // positions.
  TEdit* reading = nullptr;
  try {
    struct TField {
      TEdit* Edit;
      bool Horizontal;
      Extended* Into;
    };
    const TField fields[] = {{WidthE, true, &c.Width},          {HeightE, false, &c.Height},
                             {MarginLeftE, true, &c.Left},      {MarginTopE, false, &c.Top},
                             {MarginRightE, true, &c.Right},    {MarginBottomE, false, &c.Bottom},
                             {ColumnWidthE, true, &c.ColumnWidth}};
    for (const TField& f : fields) {
      reading = f.Edit;
      *f.Into = Read(f.Edit, f.Horizontal);
    }
    reading = nullptr;
    // Blank lines are skipped, so an empty line at the end of the list is neither an error nor a
    // column.
    TStrings* lines = ColumnPositionsM->Lines();
    for (int i = 0; i < lines->Count(); ++i)
      if (!Trim(lines->Strings(i)).empty())
        c.Positions.push_back(UnitsToMM(Units, true, StrToFloatAnySep(lines->Strings(i))));
  } catch (const EConvertError&) {
    TWinControl* focus = reading ? static_cast<TWinControl*>(reading) : ColumnPositionsM;
    if (focus->CanFocus()) focus->SetFocus();
    // Rethrown so that the error is still reported; SetModalResult is not reached and the dialog
    // stays open.
    throw;
  }
  FChecked = std::move(c);
  SetModalResult(mrOk);
}

// Takes the lengths from FChecked and the other choices straight from the controls, so it has to
// run while the form still exists.
void TfrxPageEditorForm::ApplyTo(TfrxReportPage* Target) const {
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  // Unknown names give the first entry's number.
  auto binNumber = [&](const TComboBox* Box) { return printer ? printer->BinNumberOf(Box->Text()) : kDefaultBin; };
  const int paper = printer ? printer->PaperNumberOf(SizeCB->Text()) : kCustomPaper;
  Target->SetOrientation(OrientationOf(PortraitRB));
  Target->AssignPaper(paper, FChecked.Width, FChecked.Height);
  Target->SetLeftMargin(FChecked.Left);
  Target->SetRightMargin(FChecked.Right);
  Target->SetTopMargin(FChecked.Top);
  Target->SetBottomMargin(FChecked.Bottom);
  Target->SetBin(binNumber(Tray1CB));
  Target->SetBinOtherPages(binNumber(Tray2CB));
  Target->SetColumns(UpDown1->Position());
  Target->SetColumnWidth(FChecked.ColumnWidth);
  TStringList positions;
  // The page keeps column positions as text in millimetres whatever unit the dialog shows: 9.5
  // typed in centimetres is stored as 95 mm. FormShow parses them back the same way.
  for (Extended p : FChecked.Positions) positions.Add(FloatToTextTwoDecimals(p));
  Target->ColumnPositions()->Assign(&positions);
  Target->SetPrintOnPreviousPage(PrintOnPrevCB->Checked());
  Target->SetMirrorMargins(MirrorMarginsCB->Checked());
  Target->SetLargeDesignHeight(LargeHeightCB->Checked());
  // With nothing selected the index is -1, which becomes the first mode instead of an invalid enum
  // value.
  Target->SetDuplex(static_cast<TfrxDuplexMode>(std::max(0, DuplexCB->ItemIndex())));
}

// Runs on cancel too, hence the test of the modal result.
void TfrxPageEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk || !Page) return;
  // Subreport pages are listed first: applying to the page may rearrange its objects.
  std::vector<TfrxReportPage*> pages = {Page};
  for (TfrxComponent* c : Page->AllObjects())
    if (auto* sub = dynamic_cast<TfrxSubreport*>(c))
      if (sub->Page()) pages.push_back(sub->Page());
  for (TfrxReportPage* p : pages) ApplyTo(p);
}

// Page and Units are read by FormShow, so they must be set before ShowModal. The page is already
// written when ShowModal returns, since that happens as the form hides.
bool EditPage(TComponent* Owner, TfrxReportPage* Page, TfrxRulerUnits Units) {
  TfrxPageEditorForm form(Owner);
  form.InitForm();
  form.Page = Page;
  form.Units = Units;
  return form.ShowModal() == mrOk;
}

void TfrxPageEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
