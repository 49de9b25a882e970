/*
 * Runs the print dialog: ExecuteReportPrintDialog copies the settings into the controls, shows the
 * window modally and copies them back only when the result is still mrOk. The printer is shared
 * state: a choice in the list goes into ReportPrinters() at once, so FormHide has to put the old
 * one back on cancel. On OK, FormCloseQuery first checks the page text and can keep the window
 * open; FormHide then asks for an output file where one is needed and can still turn OK into
 * cancel.
 */
#include "report/output/frxPrintDialog.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "print/PrintDialogs.h"
#include "report/common/frxPrinter.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

// The strings are the handler names the layout refers to, so a method renamed here must be renamed
// in the layout as well.
KELM_PUBLISH(TfrxPrintDialog) {
  b.Method("FormCreate", &TfrxPrintDialog::FormCreate);
  b.Method("FormShow", &TfrxPrintDialog::FormShow);
  b.Method("FormHide", &TfrxPrintDialog::FormHide);
  b.Method("FormCloseQuery", &TfrxPrintDialog::FormCloseQuery);
  b.Method("PrintersCBClick", &TfrxPrintDialog::PrintersCBClick);
  b.Method("PrintersCBDrawItem", &TfrxPrintDialog::PrintersCBDrawItem);
  b.Method("PropButtonClick", &TfrxPrintDialog::PropButtonClick);
  b.Method("PageNumbersEEnter", &TfrxPrintDialog::PageNumbersEEnter);
  b.Method("PageNumbersRBClick", &TfrxPrintDialog::PageNumbersRBClick);
  b.Method("CollateLClick", &TfrxPrintDialog::CollateLClick);
  b.Method("CollateCBClick", &TfrxPrintDialog::CollateCBClick);
  b.Method("CopiesPBPaint", &TfrxPrintDialog::CopiesPBPaint);
}

namespace {

// A stack of sheets, the last one in front, each with its page number in the corner that the
// sheets before it leave showing.
void DrawSheets(TCanvas* C, int X, int Y, const std::vector<int>& Pages) {
  C->Pen()->SetColor(clBlack);
  C->Font()->SetHeight(-9);
  for (std::size_t k = 0; k < Pages.size(); ++k) {
    // Each sheet sits 7 pixels right of and below the one before: three sheets from X = 0 start at
    // 0, 7 and 14, and the last ends at 32. That is why the second collated stack can start at 38.
    int x = X + int(k) * 7, y = Y + int(k) * 7;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->Rectangle(x, y, x + 18, y + 24);
    // A clear brush keeps the text from painting a background box over the sheet; the next round
    // sets the solid brush again.
    C->Brush()->SetStyle(bsClear);
    C->TextOut(x + 2, y + 1, IntToStr(Pages[k]));
  }
}

TBitmap* PictureBitmap(TImage* Image) {
  TBitmap* bmp = Image->Picture()->Bitmap();
  bmp->SetWidth(Image->Width());
  bmp->SetHeight(Image->Height());
  bmp->Canvas()->Brush()->SetColor(clFuchsia);  // the transparent colour of the pictures
  bmp->Canvas()->FillRect({0, 0, Image->Width(), Image->Height()});
  return bmp;
}

}  // namespace

// The three pictures of the window: the library's printer and the copies, drawn once.
void TfrxPrintDialog::DrawPictures() {
  ShowLibraryPicture(PrinterImg, "frxPRINTER");
  DrawSheets(PictureBitmap(CollateImg)->Canvas(), 0, 2, {1, 2, 3});
  // Takes the bitmap directly, because a second call of PictureBitmap would fill it anew and wipe
  // out the first stack.
  DrawSheets(CollateImg->Picture()->Bitmap()->Canvas(), 38, 2, {1, 2, 3});
  TCanvas* n = PictureBitmap(NonCollateImg)->Canvas();
  DrawSheets(n, 0, 2, {1, 1});
  DrawSheets(n, 32, 2, {2, 2});
  DrawSheets(n, 64, 2, {3, 3});
}

void TfrxPrintDialog::FormCreate(TObject*) {
  SetCaption(ResourceText(200));
  Label12->SetCaption(ResourceText(201));
  Label1->SetCaption(ResourceText(202));
  CopiesL->SetCaption(ResourceText(203));
  CollateL->SetCaption(ResourceText(204));
  Label2->SetCaption(ResourceText(205));
  PrintL->SetCaption(ResourceText(206));
  TypeL->SetCaption(ResourceText(207));
  WhereL->SetCaption(ResourceText(208));
  PropButton->SetCaption(ResourceText(209));
  FileCB->SetCaption(ResourceText(210));
  ReverseCB->SetCaption(ResourceText(211));
  AllRB->SetCaption(ResourceText(3));
  CurPageRB->SetCaption(ResourceText(4));
  PageNumbersRB->SetCaption(ResourceText(5));
  DescrL->SetCaption(ResourceText(9));
  OkB->SetCaption(ResourceText(1));
  CancelB->SetCaption(ResourceText(2));
  // The order matters: ExecuteReportPrintDialog casts between the item index and TfrxPrintPages.
  for (const char* key : {"ppAll", "ppOdd", "ppEven"}) PrintPagesCB->Items()->Add(ReportResources()->TextOf(key));
  PrintPagesCB->SetItemIndex(0);
  SetWindowLong(CopiesE->Handle(), GWL_STYLE, GetWindowLong(CopiesE->Handle(), GWL_STYLE) | ES_NUMBER);
  if (Screen && Screen->PixelsPerInch() > 96) PrintersCB->SetItemHeight(19);
  FileDlg->SetFilter(ReportResources()->TextOf("pdPrnFilter"));
  FileDlg->SetTitle(ReportResources()->TextOf("pdPrintToFile"));
  DrawPictures();
}

void TfrxPrintDialog::FormShow(TObject*) {
  TfrxPrinters* printers = ReportPrinters();
  PrintersCB->Items()->Assign(printers->PrinterNames());
  PrintersCB->SetItemIndex(printers->SelectedIndex());
  PrintersCBClick(nullptr);
  // Kept for FormHide, which selects this printer again if the dialog is cancelled.
  FOldIndex = printers->SelectedIndex();
  CollateCBClick(nullptr);
  // The label's width depends on its caption from the resources, so the list is placed after it at
  // run time.
  PrintPagesCB->SetLeft(PrintL->Left() + PrintL->Width() + 11);
}

void TfrxPrintDialog::PrintersCBClick(TObject*) {
  if (PrintersCB->ItemIndex() < 0) return;
  ReportPrinters()->SelectPrinter(PrintersCB->ItemIndex());
  TfrxCustomPrinter* p = ReportPrinters()->CurrentPrinter();
  TypeL1->SetCaption(p ? p->DeviceName() : String());
  WhereL1->SetCaption(p ? p->PortName() : String());
  // The PDF printer prints into a file whatever the box says: the box shows it, and gets the
  // user's own choice back when another printer is chosen.
  bool intoFile = p && p->WritesFile();
  // The box is disabled exactly while a file-writing printer is chosen, so its state tells what
  // the last choice was. Going from one such printer to another returns here; otherwise the forced
  // check mark would be saved as the user's own choice. Example: box clear, PDF printer chosen:
  // false is saved and the box is checked and disabled; an ordinary printer chosen next: the box
  // is clear and enabled again.
  if (intoFile == !FileCB->Enabled()) return;
  if (intoFile) FFileChecked = FileCB->Checked();
  FileCB->SetChecked(intoFile || FFileChecked);
  FileCB->SetEnabled(!intoFile);
}

void TfrxPrintDialog::PrintersCBDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
  TCanvas* c = PrintersCB->Canvas();
  c->FillRect(Rect);
  DrawGlyphTransparent(c, Rect.Left + 2, Rect.Top, PrinterImg->Picture()->Bitmap());
  c->TextOut(Rect.Left + 24, Rect.Top + 1, PrintersCB->Items()->Strings(Index));
}

void TfrxPrintDialog::PropButtonClick(TObject*) {
  if (TfrxCustomPrinter* p = ReportPrinters()->CurrentPrinter()) p->ShowDeviceSetup();
}

void TfrxPrintDialog::PageNumbersEEnter(TObject*) { PageNumbersRB->SetChecked(true); }

void TfrxPrintDialog::PageNumbersRBClick(TObject*) {
  // The button can be checked before the window is shown, as ExecuteReportPrintDialog does for a
  // given page text, and a hidden window can't take the focus.
  if (Visible() && PageNumbersE->CanFocus()) PageNumbersE->SetFocus();
}

void TfrxPrintDialog::CollateLClick(TObject*) { CollateCB->SetChecked(!CollateCB->Checked()); }

// Paints straight away instead of waiting for a paint message; the handler ignores its sender, so
// null will do.
void TfrxPrintDialog::CollateCBClick(TObject*) { CopiesPBPaint(nullptr); }

void TfrxPrintDialog::CopiesPBPaint(TObject*) {
  TCanvas* c = CopiesPB->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect({0, 0, CopiesPB->Width(), CopiesPB->Height()});
  TImage* img = CollateCB->Checked() ? CollateImg : NonCollateImg;
  DrawGlyphTransparent(c, 0, 0, img->Picture()->Bitmap());
}

// A page text that leaves no page would print every page: the user is asked to mend it.
void TfrxPrintDialog::FormCloseQuery(TObject*, bool& CanClose) {
  // Only OK with the page numbers button checked needs a readable text; cancelling always gets
  // through.
  if (ModalResult() != mrOk || !PageNumbersRB->Checked()) return;
  TStringList pages;
  bool readable = true;
  try {
    ParsePageRanges(PageNumbersE->Text(), &pages, PageCount);
  } catch (const EConvertError&) {
    readable = false;
  }
  if (readable && pages.Count() > 0) return;
  CanClose = false;
  // The result is cleared too, so that the refused OK does not linger while the user corrects the
  // text.
  SetModalResult(mrNone);
  if (PageNumbersE->CanFocus()) PageNumbersE->SetFocus();
  PageNumbersE->SelectAll();
}

void TfrxPrintDialog::FormHide(TObject*) {
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  if (ModalResult() != mrOk) {
    ReportPrinters()->SelectPrinter(FOldIndex);
    return;
  }
  if (!printer) return;
  // Drops a file name left from an earlier print, which would otherwise send this one into that
  // file.
  printer->OutputFileName.clear();
  // A file-writing printer always asks for its file. With any other, a clear box counts as chosen
  // without a question, and a checked one asks for a printer file.
  bool chosen = printer->WritesFile() ? AskPdfFile(printer) : !FileCB->Checked() || AskPrnFile(printer);
  if (!chosen) SetModalResult(mrCancel);
}

// A printer's output into a file takes the extension of printer files, whatever was typed.
bool TfrxPrintDialog::AskPrnFile(TfrxCustomPrinter* Printer) {
  if (!FileDlg->Execute()) return false;
  // Both "report" and "report.txt" become "report.prn".
  Printer->OutputFileName = ChangeFileExt(FileDlg->FileName(), ".prn");
  return true;
}

// The PDF printer's file keeps the name as typed; a name without an extension gets ".pdf".
bool TfrxPrintDialog::AskPdfFile(TfrxCustomPrinter* Printer) {
  TSaveDialog dialog(this);
  dialog.SetFilter(ResourceText(8708));
  dialog.SetDefaultExt("pdf");
  dialog.SetFileName(ProposedPrintFile(DocumentName));
  dialog.SetTitle(ResourceText(210));
  dialog.SetOptions(dialog.Options() + ofOverwritePrompt);
  if (!dialog.Execute()) return false;
  Printer->OutputFileName = dialog.FileName();
  return true;
}

bool ExecuteReportPrintDialog(TfrxPrintSettings& Settings, int CurPreviewPage, int PageCount) {
  TfrxPrintDialog dlg(nullptr);
  dlg.InitForm();
  dlg.PageCount = PageCount;
  dlg.DocumentName = Settings.DocumentName;
  dlg.UpDown1->SetPosition(Settings.Copies);
  dlg.CollateCB->SetChecked(Settings.Collate);
  dlg.PageNumbersE->SetText(Settings.PageNumbers);
  if (!Settings.PageNumbers.empty()) dlg.PageNumbersRB->SetChecked(true);
  dlg.PrintPagesCB->SetItemIndex(int(Settings.PrintPages));
  dlg.ReverseCB->SetChecked(Settings.Reverse);
  // ModalResult is read again after ShowModal because FormHide may have changed it to mrCancel
  // when the file dialog was cancelled.
  if (dlg.ShowModal() != mrOk || dlg.ModalResult() != mrOk) return false;
  Settings.Copies = StrToInt(dlg.CopiesE->Text());
  Settings.Collate = dlg.CollateCB->Checked();
  // Text left in the page box is ignored unless its button is the checked one. The current page is
  // given back as a plain number, so page 7 becomes "7".
  if (dlg.AllRB->Checked()) Settings.PageNumbers.clear();
  else if (dlg.CurPageRB->Checked()) Settings.PageNumbers = IntToStr(CurPreviewPage);
  else Settings.PageNumbers = dlg.PageNumbersE->Text();
  // With no item selected the index is -1, which is raised to 0, the first entry.
  Settings.PrintPages = TfrxPrintPages(std::max(0, dlg.PrintPagesCB->ItemIndex()));
  Settings.Reverse = dlg.ReverseCB->Checked();
  return true;
}
