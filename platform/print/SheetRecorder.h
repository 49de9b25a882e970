#pragma once
// TSheetRecorder records the sheets of a job for a device at its resolution: a device context that
// measures like the device (resolution, printable size, physical sheet and offsets) and, while
// a sheet is open, keeps what is drawn on it in that sheet's metafile. Between sheets the
// context stays valid and draws nowhere, so it also serves for measuring outside a job.
// A device that takes its sheets as they are drawn (the PDF printer) gets them so instead:
// the same context then draws straight onto the device's page and nothing is recorded.
#include "print/Printers.h"

#include <memory>

class TMetaRecorder;

class TSheetRecorder {
public:
  explicit TSheetRecorder(const TPrinterCaps& Caps);
  ~TSheetRecorder();
  TSheetRecorder(const TSheetRecorder&) = delete;
  TSheetRecorder& operator=(const TSheetRecorder&) = delete;

  HDC DC() const;
  const TPrinterCaps& Caps() const { return FCaps; }
  // A new sheet: a metafile framed as the printable area, recorded from now on.
  void BeginSheet();
  // A new sheet of Device laid out by Mode: drawn straight onto the device's next page when
  // the device takes sheets so (TPrintDevice::DirectSheet), else recorded as BeginSheet()
  // records it, for TPrintDevice::AddSheet. Drawing and measuring on DC() are the same either
  // way. The device must outlive the sheet.
  void BeginSheet(TPrintDevice& Device, const DEVMODE& Mode);
  // Ends the open sheet and hands it over; nullptr when none is open or it went straight to
  // its device.
  std::unique_ptr<TMetafile> EndSheet();
  bool SheetOpen() const { return FSheet != nullptr || FDirect != nullptr; }
  // Whether the open sheet goes straight to its device.
  bool SheetDirect() const { return FDirect != nullptr; }

private:
  std::unique_ptr<TMetafile> NewSheet() const;
  TPrinterCaps FCaps;
  std::unique_ptr<TMetafile> FSheet;
  TDevicePage* FDirect = nullptr;  // the device's page the open sheet is drawn on
  std::unique_ptr<TMetaRecorder> FRecorder;
};
