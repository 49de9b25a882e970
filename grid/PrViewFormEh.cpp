/*
 * Ties the tool bar, zoom menu, timer and status bar of the preview window to its preview box.
 * Clicks act on the box or its printer, and the box's change event comes back to
 * PreviewEh1PrinterPreviewChanged, which works out the buttons, page text, zoom mark and caption
 * afresh. A held page button is repeated by Timer1, whose interval doubles as the mark that a
 * repeat has happened. Closing during a run only asks for an abort; the change event closes the
 * window once printing is over. The shared form is made on first request, and its destructor
 * clears the shared pointer.
 */
#include "grid/PrViewFormEh.h"

#include "core/ClassBuilder.h"
#include "core/Resources.h"
#include "core/SysUtils.h"
#include "gui/ImgList.h"
#include "gui/Messages.h"
#include "gui/Application.h"

const char* const TPreviewFormEh::PageText = "第 %d 页，共 %d 页";

// The layout finds its handlers by these strings, so a name changed here must be changed there as
// well.
KELM_PUBLISH(TPreviewFormEh) {
  b.Method("FormCreate", &TPreviewFormEh::FormCreate);
  b.Method("FormCloseQuery", &TPreviewFormEh::FormCloseQuery);
  b.Method("FormKeyDown", &TPreviewFormEh::FormKeyDown);
  b.Method("tbtPrintClick", &TPreviewFormEh::tbtPrintClick);
  b.Method("tbtPrinterSetupDialogClick", &TPreviewFormEh::tbtPrinterSetupDialogClick);
  b.Method("tbtScaleClick", &TPreviewFormEh::tbtScaleClick);
  b.Method("tbtPrevPageClick", &TPreviewFormEh::tbtPrevPageClick);
  b.Method("tbtNextPageClick", &TPreviewFormEh::tbtNextPageClick);
  b.Method("tbStopClick", &TPreviewFormEh::tbStopClick);
  b.Method("tbCloseClick", &TPreviewFormEh::tbCloseClick);
  b.Method("PageButtonMouseDown", &TPreviewFormEh::PageButtonMouseDown);
  b.Method("PageButtonMouseUp", &TPreviewFormEh::PageButtonMouseUp);
  b.Method("Timer1Timer", &TPreviewFormEh::Timer1Timer);
  b.Method("mniScaleClick", &TPreviewFormEh::mniScaleClick);
  b.Method("SplitterCanResize", &TPreviewFormEh::SplitterCanResize);
  b.Method("PreviewEh1OpenPreviewer", &TPreviewFormEh::PreviewEh1OpenPreviewer);
  b.Method("PreviewEh1PrinterPreviewChanged", &TPreviewFormEh::PreviewEh1PrinterPreviewChanged);
}

namespace {

// The large look's pictures, one per button in the bar's order.
const char* const kBarPictures[] = {"print", "edit", "refresh", "previous", "next", "delete", "document"};

// The list's width picks the picture folder: a width of 32 reads images/32/print.png first.
// Clearing beforehand keeps the indexes equal to the places in kBarPictures when the list is
// loaded again.
void LoadBarPictures(TCustomImageList* List) {
  List->BeginUpdate();
  List->Clear();
  for (const char* name : kBarPictures) {
    TIcon picture;
    TResourceStream data("images/" + std::to_string(List->Width()) + "/" + name + ".png");
    picture.LoadFromStream(&data);
    List->AddIcon(&picture);
  }
  List->EndUpdate();
}

// What each look shows and its button size.
struct TBarLookInfo {
  bool Images, Captions;
  int ButtonWidth, ButtonHeight;
};
// Indexed by TPreviewBarLook, so the rows must stay in the order of the enum.
const TBarLookInfo kBarLooks[] = {
    {false, true, 55, 20},  // blCaptions
    {true, false, 39, 38},  // blImages
    {true, true, 55, 54},   // blImagesAndCaptions
};

// Milliseconds. The two must differ, since IgnoresReleaseClick tells from the interval whether the
// timer has fired.
const int kRepeatDelay = 400, kRepeatInterval = 100;

}  // namespace

void TPreviewFormEh::FormCreate(TObject*) {
  // The tag is the view mode that mniScaleClick passes on, so the menu items must stand in the
  // order of the pvm constants.
  for (int i = 0; i < pmnScale->Items()->Count(); ++i) pmnScale->Items()->Items(i)->SetTag(i);
  for (int i = 0; i < tbrMain->ButtonCount(); ++i) {
    TToolButton* b = tbrMain->Buttons(i);
    // The caption doubles as the hint, so that a button still tells its purpose in the look
    // without captions.
    b->SetHint(b->Caption());
    b->SetImageIndex(i);
  }
  LoadBarPictures(imlMain);
  SetBarLook(blCaptions);
  // Called directly to set the buttons, texts and zoom mark for the state before the first change
  // event.
  PreviewEh1PrinterPreviewChanged(nullptr);
}

// ---------------------------------------------------------------- closing and keys

void TPreviewFormEh::FormCloseQuery(TObject*, bool& CanClose) {
  if (!PreviewEh1->Printer()->GetPrinting()) return;
  // The run stops at its next check; the window goes once it has.
  PreviewEh1->Printer()->AbortDocument();
  FCloseRequested = true;
  CanClose = false;
}

void TPreviewFormEh::FormKeyDown(TObject*, Word& Key, TShiftState) {
  // During a run Escape only stops it; pressed again after that, it closes the window.
  if (Key != VK_ESCAPE) return;
  if (PreviewEh1->Printer()->GetPrinting()) PreviewEh1->Printer()->AbortDocument();
  else Close();
}

// ---------------------------------------------------------------- buttons

void TPreviewFormEh::tbtPrintClick(TObject*) { PreviewEh1->PrintPages(); }
void TPreviewFormEh::tbtPrinterSetupDialogClick(TObject*) { PreviewEh1->RunPrinterSetup(); }

void TPreviewFormEh::tbtScaleClick(TObject*) {
  // The button's lower left corner, so the menu drops down from it.
  TPoint p = tbtScale->ClientToScreen({0, tbtScale->Height()});
  pmnScale->Popup(p.X, p.Y);
}

void TPreviewFormEh::mniScaleClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  item->SetChecked(true);
  PreviewEh1->SetViewMode(item->Tag());
  // SetViewMode skips the layout when the mode is the same; this call makes picking the current
  // zoom again scroll back to the start.
  PreviewEh1->UpdateLayout();
}

// True for the click that ends a hold in which the timer has fired. The timer's own calls pass a
// null Sender and so get through. Example: held for 650 ms, the button turns pages at about 400,
// 500 and 600 ms and the release click is dropped; a press of 200 ms sees no tick, and its click
// turns one page.
bool TPreviewFormEh::IgnoresReleaseClick(TObject* Sender) {
  if (!Sender || Timer1->Interval() != kRepeatInterval) return false;
  // Once: a later ordinary click counts again.
  Timer1->SetInterval(kRepeatDelay);
  return true;
}

void TPreviewFormEh::tbtPrevPageClick(TObject* Sender) {
  if (IgnoresReleaseClick(Sender)) return;
  PreviewEh1->SetPageIndex(PreviewEh1->PageIndex() - 1);
}

void TPreviewFormEh::tbtNextPageClick(TObject* Sender) {
  if (IgnoresReleaseClick(Sender)) return;
  PreviewEh1->SetPageIndex(PreviewEh1->PageIndex() + 1);
}

void TPreviewFormEh::tbStopClick(TObject*) { PreviewEh1->Printer()->AbortDocument(); }
void TPreviewFormEh::tbCloseClick(TObject*) { Close(); }

// ---------------------------------------------------------------- holding a page button

void TPreviewFormEh::PageButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft) return;
  FRepeatButton = dynamic_cast<TToolButton*>(Sender);
  // Also wipes the mark of an earlier hold that ended without a click, such as a release outside
  // the button.
  Timer1->SetInterval(kRepeatDelay);
  Timer1->SetEnabled(true);
}

// Leaves the interval alone, because the release click still has to be recognised by it.
void TPreviewFormEh::PageButtonMouseUp(TObject*, TMouseButton, TShiftState, int, int) { Timer1->SetEnabled(false); }

void TPreviewFormEh::StopRepeat() {
  Timer1->SetEnabled(false);
  FRepeatButton = nullptr;
}

void TPreviewFormEh::Timer1Timer(TObject*) {
  // The first tick switches from the delay to the shorter interval, before the capture test, so
  // the mark is set even if no page turns.
  Timer1->SetInterval(kRepeatInterval);
  // Without the mouse capture the button is no longer held, so the tick turns no page.
  if (!FRepeatButton || GetCaptureControl() != FRepeatButton) return;
  // A failing page turn stops the repeat; a good one repeats.
  try {
    if (FRepeatButton == tbtPrevPage) tbtPrevPageClick(nullptr);
    else if (FRepeatButton == tbtNextPage) tbtNextPageClick(nullptr);
  } catch (...) {
    StopRepeat();
    throw;
  }
}

// ---------------------------------------------------------------- the tool bar's looks

TPreviewBarLook TPreviewFormEh::LookForSize(int NewSize) const {
  // The limits for growing and shrinking lie apart, so the look does not flicker around one size:
  // captions turn to images above 40, but images turn back only at 24 or less. One call moves one
  // step: from captions even 100 gives images, and the next call gives both.
  switch (FLook) {
    case blCaptions: return NewSize > 40 ? blImages : blCaptions;
    case blImages: return NewSize > 54 ? blImagesAndCaptions : NewSize <= 24 ? blCaptions : blImages;
    case blImagesAndCaptions: return NewSize <= 41 ? blImages : blImagesAndCaptions;
  }
  return FLook;
}

void TPreviewFormEh::SetBarLook(TPreviewBarLook Look) {
  FLook = Look;
  const TBarLookInfo& info = kBarLooks[Look];
  tbrMain->SetImages(info.Images ? imlMain : nullptr);
  tbrMain->SetShowCaptions(info.Captions);
  tbrMain->SetButtonWidth(info.ButtonWidth);
  tbrMain->SetButtonHeight(info.ButtonHeight);
}

void TPreviewFormEh::SplitterCanResize(TObject*, int& NewSize, bool& Accept) {
  TPreviewBarLook look = LookForSize(NewSize);
  if (look != FLook) SetBarLook(look);
  // The bar sizes itself to its look.
  Accept = false;
}

// ---------------------------------------------------------------- the previewer's events

void TPreviewFormEh::PreviewEh1OpenPreviewer(TObject*) {
  if (WindowState() == wsMinimized) SetWindowState(wsNormal);
  if (!Visible()) Show();
  BringToFront();
}

TMenuItem* TPreviewFormEh::ScaleItem(int Mode) const {
  // Searched by tag, the same value mniScaleClick sends; null if no item carries the mode.
  for (int i = 0; i < pmnScale->Items()->Count(); ++i)
    if (pmnScale->Items()->Items(i)->Tag() == Mode) return pmnScale->Items()->Items(i);
  return nullptr;
}

void TPreviewFormEh::PreviewEh1PrinterPreviewChanged(TObject*) {
  TPrinterPreview* p = PreviewEh1->Printer();
  bool printing = p->GetPrinting();
  if (!printing && FCloseRequested) {
    // Cleared before Close, so that a change event arriving meanwhile does not close a second
    // time. FormCloseQuery lets this close through, as printing has ended.
    FCloseRequested = false;
    Close();
  }
  tbStop->SetEnabled(printing);
  tbClose->SetEnabled(!printing);
  tbtPrint->SetEnabled(!printing && p->HasPrinters());
  bool hasSetup = PreviewEh1->SetupHandler() || PreviewEh1->SetupChangedHandler();
  // Setup needs somebody to handle it as well as a print source whose pages it concerns.
  tbtPrinterSetupDialog->SetEnabled(!printing && hasSetup && PreviewEh1->PrintSource());
  tbtPrevPage->SetEnabled(PreviewEh1->PageIndex() > 1);
  tbtNextPage->SetEnabled(PreviewEh1->PageIndex() < PreviewEh1->PageCount());
  stbMain->SetSimpleText(Format(PageText, {PreviewEh1->PageIndex(), PreviewEh1->PageCount()}));
  if (TMenuItem* item = ScaleItem(PreviewEh1->ViewMode())) item->SetChecked(true);
  SetCaption(String("预览") + " - " + p->GetTitle());
}

// ================================================================ the shared preview

namespace {
TPreviewFormEh* GPreviewForm = nullptr;
}  // namespace

TPrinterPreview* GetSharedPrinterPreview() {
  if (!GPreviewForm) {
    // The form's address is stored in the global passed here, which later calls test.
    GPreviewForm = CreateForm<TPreviewFormEh>(Application, &GPreviewForm);
  }
  // The previewer stays owned by the preview box, so callers must not free it.
  return GPreviewForm->PreviewEh1->Printer();
}

TPreviewFormEh* SharedPreviewForm() { return GPreviewForm; }

TPreviewFormEh::~TPreviewFormEh() {
  // A form that is not the shared one leaves the pointer alone. Cleared, it makes the next request
  // create a new window instead of using a destroyed one.
  if (GPreviewForm == this) GPreviewForm = nullptr;
}
