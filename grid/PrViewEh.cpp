/*
 * Passes printer calls on to a target printer, and records documents as one metafile per page for
 * a preview box to show. A preview document runs from StartDocument through any number of
 * StartNewPage calls to FinishDocument, and the canvas exists only between the first and the last
 * of these. The page being drawn on is always the last in FPages. Each step raises the generation,
 * changes the pages and then tells the box. Measurements come from the preview's own printer, or
 * from fixed constants when its printer list is empty.
 */
#include "grid/PrViewEh.h"
#include "core/UserTexts.h"
#include "gui/Screen.h"

#include <cassert>
#include <cmath>

// ================================================================ TVirtualPrinter

bool TVirtualPrinter::GetAborted() { return Target()->Aborted(); }
TCanvas* TVirtualPrinter::GetCanvas() { return Target()->Canvas(); }
// A fixed set: the target printer is not asked what it supports.
TPrinterCapabilities TVirtualPrinter::GetCapabilities() { return {pcCopies, pcOrientation, pcCollation}; }
// The printers draw with the fonts the screen has.
TStrings* TVirtualPrinter::GetFonts() { return Screen->Fonts(); }
HDC TVirtualPrinter::GetHandle() { return Target()->Handle(); }
int TVirtualPrinter::GetCopies() { return Target()->Copies(); }
TPrinterOrientation TVirtualPrinter::GetOrientation() { return Target()->Orientation(); }
int TVirtualPrinter::GetPageHeight() { return Target()->PageHeight(); }
int TVirtualPrinter::GetPageWidth() { return Target()->PageWidth(); }
int TVirtualPrinter::GetPageNumber() { return Target()->PageNumber(); }
bool TVirtualPrinter::GetPrinting() { return Target()->Printing(); }
String TVirtualPrinter::GetTitle() { return Target()->Title(); }
// Counts the left margin twice, so the right margin is taken to be equally wide. The page size and
// offset come through virtual calls, so a descendant's overrides take part.
int TVirtualPrinter::GetFullPageWidth() { return GetPageWidth() + 2 * GetPhysicalOffsetX(); }
int TVirtualPrinter::GetFullPageHeight() { return GetPageHeight() + 2 * GetPhysicalOffsetY(); }
int TVirtualPrinter::GetPrinterIndex() { return Target()->PrinterIndex(); }
TStrings* TVirtualPrinter::GetPrinters() { return Target()->Printers(); }
int TVirtualPrinter::GetPixelsPerInchX() { return Target()->Caps().DpiX; }
int TVirtualPrinter::GetPixelsPerInchY() { return Target()->Caps().DpiY; }
void TVirtualPrinter::SetPrinterIndex(int Value) { Target()->SetPrinterIndex(Value); }
void TVirtualPrinter::SetCopies(int Value) { Target()->SetCopies(Value); }
void TVirtualPrinter::SetOrientation(TPrinterOrientation Value) { Target()->SetOrientation(Value); }
void TVirtualPrinter::SetTitle(const String& Value) { Target()->SetTitle(Value); }
void TVirtualPrinter::AbortDocument() { Target()->Abort(); }
void TVirtualPrinter::StartDocument() { Target()->BeginDoc(); }
void TVirtualPrinter::FinishDocument() { Target()->EndDoc(); }
void TVirtualPrinter::StartNewPage() { Target()->NewPage(); }

void TVirtualPrinter::GetPrinterDevice(String& Device, String& Driver, String& Port, DEVMODE*& Mode) {
  Target()->GetPrinter(Device, Driver, Port, Mode);
}

void TVirtualPrinter::SetPrinterDevice(const String& Device, const String& Driver, const String& Port,
                                       const DEVMODE* Mode) {
  Target()->SetPrinter(Device, Driver, Port, Mode);
}

namespace {
// Rounds to the nearest millimetre: 4676 pixels at 600 dpi are 4676 * 25.4 / 600 = 197.95, giving
// 198. Dpi must not be zero.
int PixelsToMM(int Pixels, int Dpi) { return int(std::lround(Pixels * 25.4 / Dpi)); }
}  // namespace

int TVirtualPrinter::GetPhysicalWidthMM() { return PixelsToMM(GetPageWidth(), GetPixelsPerInchX()); }
int TVirtualPrinter::GetPhysicalHeightMM() { return PixelsToMM(GetPageHeight(), GetPixelsPerInchY()); }
int TVirtualPrinter::GetPhysicalOffsetX() { return Target()->Caps().Printable.Left; }
int TVirtualPrinter::GetPhysicalOffsetY() { return Target()->Caps().Printable.Top; }

// Created on the first call and kept until the process ends; callers must not delete it.
TVirtualPrinter* VirtualPrinter() {
  static TVirtualPrinter instance;
  return &instance;
}

// ================================================================ TPrinterPreview

TPrinterPreview::TPrinterPreview(TPreviewBox* Box) : FPrinter(std::make_unique<TPrinter>()), FBox(Box) {
  assert(Box);
}

TPrinterPreview::~TPrinterPreview() {
  // The canvas goes first because it records into the last page and was opened on FPrinter's
  // handle. Left to the implicit order, FPrinter, declared after FCanvas, would be destroyed
  // before it.
  FCanvas.reset();
  FPages.clear();
}

// Asked afresh on each call, so the measurements switch between printer and constants as soon as
// the list fills or empties.
bool TPrinterPreview::HasPrinters() { return FPrinter->Printers()->Count() > 0; }

// The values of the page that stands in when there is no printer at all.
int TPrinterPreview::GetPageWidth() { return HasPrinters() ? TVirtualPrinter::GetPageWidth() : NoPrinterWidth; }
int TPrinterPreview::GetPageHeight() { return HasPrinters() ? TVirtualPrinter::GetPageHeight() : NoPrinterHeight; }
int TPrinterPreview::GetFullPageWidth() {
  return HasPrinters() ? TVirtualPrinter::GetFullPageWidth() : NoPrinterWidth + 2 * NoPrinterOffsetX;
}
int TPrinterPreview::GetFullPageHeight() {
  return HasPrinters() ? TVirtualPrinter::GetFullPageHeight() : NoPrinterHeight + 2 * NoPrinterOffsetY;
}
int TPrinterPreview::GetPixelsPerInchX() { return HasPrinters() ? TVirtualPrinter::GetPixelsPerInchX() : NoPrinterDpi; }
int TPrinterPreview::GetPixelsPerInchY() { return HasPrinters() ? TVirtualPrinter::GetPixelsPerInchY() : NoPrinterDpi; }
int TPrinterPreview::GetPhysicalWidthMM() {
  return HasPrinters() ? TVirtualPrinter::GetPhysicalWidthMM() : NoPrinterWidthMM;
}
int TPrinterPreview::GetPhysicalHeightMM() {
  return HasPrinters() ? TVirtualPrinter::GetPhysicalHeightMM() : NoPrinterHeightMM;
}
int TPrinterPreview::GetPhysicalOffsetX() { return HasPrinters() ? TVirtualPrinter::GetPhysicalOffsetX() : NoPrinterOffsetX; }
int TPrinterPreview::GetPhysicalOffsetY() { return HasPrinters() ? TVirtualPrinter::GetPhysicalOffsetY() : NoPrinterOffsetY; }

// One resolution for the font where the two axes differ; the smaller one is taken.
int TPrinterPreview::MinDpi() { return std::min(GetPixelsPerInchX(), GetPixelsPerInchY()); }

TCanvas* TPrinterPreview::GetCanvas() {
  if (!FCanvas) throw EPrinter(SNotPrinting);
  return FCanvas.get();
}

TMetafile* TPrinterPreview::Page(int Index) const {
  if (Index < 1 || Index > PageCount()) return nullptr;
  // The page being drawn is no page to show yet.
  if (FCanvas && Index == PageCount()) return nullptr;
  return FPages[std::size_t(Index - 1)].get();
}

void TPrinterPreview::DrawPage(int N, TCanvas* Canvas) {
  if (TMetafile* page = Page(N)) page->Draw(Canvas, Rect(0, 0, page->Width(), page->Height()));
}

// A canvas on the last page, measuring like the printer (no device without printers).
void TPrinterPreview::OpenCanvas() {
  TMetafile* page = FPages.back().get();
  // The metafile gets its size before the canvas is opened on it.
  page->SetWidth(GetPageWidth());
  page->SetHeight(GetPageHeight());
  FCanvas = std::make_unique<TMetafileCanvas>(page, HasPrinters() ? FPrinter->Handle() : nullptr);
  TFont* font = FCanvas->Font();
  // The point size is read before the resolution changes and set again afterwards, so text keeps
  // its size in points: 12 points at 600 dpi are 100 pixels.
  int size = font->Size();
  font->SetPixelsPerInch(MinDpi());
  font->SetSize(size);
}

// Ends the recording, which completes the page's metafile.
void TPrinterPreview::CloseCanvas() { FCanvas.reset(); }

void TPrinterPreview::StartDocument() {
  if (FPrinting) throw EPrinter(SPrinting);
  ++FGeneration;
  // Drops the previous document's pages; a new page must be in the list before OpenCanvas, which
  // takes the last one.
  FPages.clear();
  FPages.push_back(std::make_unique<TMetafile>());
  OpenCanvas();
  FPageNumber = 1;
  FAborted = false;
  // Set only once the canvas is open, so an exception from OpenCanvas leaves the preview not
  // printing.
  FPrinting = true;
  FBox->SetPageCount(1);
  FBox->SetPageIndex(1);
  FBox->PreviewChanged();
}

void TPrinterPreview::StartNewPage() {
  if (!FPrinting) throw EPrinter(SNotPrinting);
  ++FGeneration;
  // The canvas still records into the page before this one. Growing the vector moves only the
  // owning pointers, so that metafile stays where it is until CloseCanvas completes it.
  FPages.push_back(std::make_unique<TMetafile>());
  CloseCanvas();
  // Two pages here mean that the first has just been completed. The layout is updated at this
  // point once per document; FinishDocument does it for a document of a single page.
  if (FPages.size() == 2) FBox->UpdateLayout();
  OpenCanvas();
  ++FPageNumber;
  // Leaves out the page now being recorded: with three pages in the list the box is told two. The
  // previewer can therefore open while the document is still being drawn.
  FBox->SetPageCount(PageCount() - 1);
  FBox->OpenPreviewer();
  FBox->PreviewChanged();
}

void TPrinterPreview::FinishDocument() {
  if (!FPrinting) throw EPrinter(SNotPrinting);
  ++FGeneration;
  CloseCanvas();
  // With the canvas closed the last page counts too, and Page returns it from now on.
  FBox->SetPageCount(PageCount());
  if (PageCount() == 1) FBox->UpdateLayout();
  FPageNumber = -1;
  FPrinting = false;
  // The box takes over the handlers and the print source before it is opened and notified.
  // Clearing them here keeps the next document from inheriting them. The aborted flag stays as it
  // is until the next StartDocument.
  FBox->SetSetupHandler(FSetupHandler);
  FBox->SetSetupChangedHandler(FSetupChangedHandler);
  FBox->SetPrintSource(FPrintSource);
  FSetupHandler = {};
  FSetupChangedHandler = {};
  FPrintSource = nullptr;
  FBox->OpenPreviewer();
  FBox->PreviewChanged();
}
