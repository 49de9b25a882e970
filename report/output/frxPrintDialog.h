#pragma once
// The print dialog of prepared reports: printer (and its driver settings), print to file,
// pages, odd/even, reverse order, copies and collating. The printer chosen and its output
// file go straight into ReportPrinters(). The PDF printer always prints into a file: choosing
// it asks for a .pdf file on OK, whatever the print-to-file box says.
#include "report/model/frxOptions.h"

class TfrxCustomPrinter;

// What the dialog is shown with and gives back. PageNumbers: '' for all pages.
struct TfrxPrintSettings {
  int Copies = 1;
  bool Collate = true;
  String PageNumbers;
  TfrxPrintPages PrintPages = ppAll;
  bool Reverse = false;
  String DocumentName;  // what is printed, as a user names it: a PDF file is proposed under it
};

// Shows the dialog modally; false when cancelled (the printer selected before is selected
// again). CurPreviewPage is the page "current page" stands for; PageCount bounds the pages.
bool ExecuteReportPrintDialog(TfrxPrintSettings& Settings, int CurPreviewPage, int PageCount);

#include "report/forms/TfrxPrintDialog.h"

// The window itself. The caller sets the controls, shows it and reads them back.
class TfrxPrintDialog : public TfrxPrintDialogLayout<TForm> {
  KELM_CLASS(TfrxPrintDialog, TfrxPrintDialogLayout<TForm>)
public:
  explicit TfrxPrintDialog(TComponent* AOwner) : inherited(AOwner) {}
  // The pages a page text is measured against.
  int PageCount = 0;
  // The name a PDF file is proposed under (print/PrintDialogs.h: ProposedPrintFile).
  String DocumentName;

  // ---- handlers named by the layout
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void PrintersCBClick(TObject* Sender);
  void PrintersCBDrawItem(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State);
  void PropButtonClick(TObject* Sender);
  void PageNumbersEEnter(TObject* Sender);
  void PageNumbersRBClick(TObject* Sender);
  void CollateLClick(TObject* Sender);
  void CollateCBClick(TObject* Sender);
  void CopiesPBPaint(TObject* Sender);

private:
  void DrawPictures();
  bool AskPdfFile(TfrxCustomPrinter* Printer);
  bool AskPrnFile(TfrxCustomPrinter* Printer);
  int FOldIndex = 0;
  bool FFileChecked = false;  // the print-to-file box as the user left it before the PDF printer
};
