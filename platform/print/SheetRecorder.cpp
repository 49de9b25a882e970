/*
 * Draws sheets one after another through a single recorder. BeginSheet points it at a new
 * metafile, or at the device's own page when the device offers one. EndSheet detaches it and
 * returns the metafile, or null for a direct sheet or when none is open.
 */
#include "print/SheetRecorder.h"
#include "print/Metafile_p.h"
#include "print/Printers_p.h"

TSheetRecorder::TSheetRecorder(const TPrinterCaps& Caps) : FCaps(Caps) {
  int dpi = FCaps.DpiY > 0 ? FCaps.DpiY : 96;
  FRecorder = std::make_unique<TMetaRecorder>(nullptr, dpi, QSize(FCaps.Printable.Width(), FCaps.Printable.Height()));
  HDC dc = FRecorder->DC();
  dc->Physical = QSize(FCaps.Paper.cx, FCaps.Paper.cy);
  dc->PhysicalOffset = QPoint(FCaps.Printable.Left, FCaps.Printable.Top);
  // A device that reports no resolution says so to whoever asks the context.
  if (FCaps.DpiY <= 0) dc->Dpi = 0;
}

// Ending the sheet gives a direct page its saved painter state back; an unfinished recording is
// dropped.
TSheetRecorder::~TSheetRecorder() { EndSheet(); }

HDC TSheetRecorder::DC() const { return FRecorder->DC(); }

std::unique_ptr<TMetafile> TSheetRecorder::NewSheet() const {
  auto sheet = std::make_unique<TMetafile>();
  sheet->SetDpi(FCaps.DpiY > 0 ? FCaps.DpiY : 96);
  sheet->SetWidth(FCaps.Printable.Width());
  sheet->SetHeight(FCaps.Printable.Height());
  return sheet;
}

void TSheetRecorder::BeginSheet() {
  // The recording of a sheet still open is discarded here, so callers that want it must call
  // EndSheet first.
  if (SheetOpen()) EndSheet();
  FSheet = NewSheet();
  FRecorder->Restart(FSheet.get());
}

void TSheetRecorder::BeginSheet(TPrintDevice& Device, const DEVMODE& Mode) {
  if (SheetOpen()) EndSheet();
  TDevicePage* page = Device.DirectSheet(Mode);
  if (!page) {
    BeginSheet();
    return;
  }
  // The sheet starts from a fresh painter's state, as a recorded one is replayed from.
  page->save();
  page->setPen(QPen());
  page->setBrush(Qt::NoBrush);
  page->setBrushOrigin(0, 0);
  page->setBackground(Qt::white);
  page->setBackgroundMode(Qt::TransparentMode);
  page->setCompositionMode(QPainter::CompositionMode_SourceOver);
  page->setRenderHint(QPainter::TextAntialiasing, true);
  page->setRenderHint(QPainter::SmoothPixmapTransform, true);
  page->setClipping(false);
  FDirect = page;
  FRecorder->PaintOn(page);
}

std::unique_ptr<TMetafile> TSheetRecorder::EndSheet() {
  if (FDirect) {
    FRecorder->Restart(nullptr);
    // Undoes the save() in BeginSheet, after the recorder has let go of the painter. Clearing
    // FDirect keeps a second EndSheet from restoring twice.
    std::exchange(FDirect, nullptr)->restore();
    return nullptr;
  }
  if (!FSheet) return nullptr;
  FRecorder->Restart(nullptr);
  return std::move(FSheet);
}
