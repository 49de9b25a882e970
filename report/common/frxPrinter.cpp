/*
 * Lets a report measure and print without knowing what device stands behind it. A platform printer
 * keeps one device mode: view and print settings rewrite it, a drawing context is rebuilt from it,
 * and resolution, paper size and margins are read back from that context. A job runs from StartJob
 * through pairs of StartSheet and FinishSheet to FinishJob or CancelJob, and print settings have
 * to be applied before the sheet they are meant for. LoadDeviceInfo comes before all of this,
 * because it fetches the mode; selecting a printer in the list sees to that.
 */
#include "report/common/frxPrinter.h"

#include "core/Lists.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/StringList.h"
#include "report/common/frxRes.h"
#include "gui/Forms.h"
#include "gui/GdiDC.h"
#include "print/PrintDialogs.h"
#include "print/RawJob.h"
#include "print/SheetRecorder.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <cmath>
#include <cstdint>
#include <utility>

// Numbers run from 1 to 68 without 48 and 49, so a number is not an index into the table: row 50
// sits at index 47. Look rows up by Number.
const std::vector<TfrxPaperInfo>& ReportPaperTable() {
  static const std::vector<TfrxPaperInfo> table = {
      {1, "", 2159, 2794},  {2, "", 2159, 2794},  {3, "", 2794, 4318},  {4, "", 4318, 2794},  {5, "", 2159, 3556},
      {6, "", 1397, 2159},  {7, "", 1842, 2667},  {8, "", 2970, 4200},  {9, "", 2100, 2970},  {10, "", 2100, 2970},
      {11, "", 1480, 2100}, {12, "", 2500, 3540}, {13, "", 1820, 2570}, {14, "", 2159, 3302}, {15, "", 2150, 2750},
      {16, "", 2540, 3556}, {17, "", 2794, 4318}, {18, "", 2159, 2794}, {19, "", 984, 2254},  {20, "", 1048, 2413},
      {21, "", 1143, 2635}, {22, "", 1207, 2794}, {23, "", 1270, 2921}, {24, "", 4318, 5588}, {25, "", 5588, 8636},
      {26, "", 8636, 11176}, {27, "", 1100, 2200}, {28, "", 1620, 2290}, {29, "", 3240, 4580}, {30, "", 2290, 3240},
      {31, "", 1140, 1620}, {32, "", 1140, 2290}, {33, "", 2500, 3530}, {34, "", 1760, 2500}, {35, "", 1760, 1250},
      {36, "", 1100, 2300}, {37, "", 984, 1905},  {38, "", 920, 1651},  {39, "", 3778, 2794}, {40, "", 2159, 3048},
      {41, "", 2159, 3302}, {42, "", 2500, 3530}, {43, "", 1000, 1480}, {44, "", 2286, 2794}, {45, "", 2540, 2794},
      {46, "", 3810, 2794}, {47, "", 2200, 2200}, {50, "", 2355, 3048}, {51, "", 2355, 3810}, {52, "", 2969, 4572},
      {53, "", 2354, 3223}, {54, "", 2101, 2794}, {55, "", 2100, 2970}, {56, "", 2355, 3048}, {57, "", 2270, 3560},
      {58, "", 3050, 4870}, {59, "", 2159, 3223}, {60, "", 2100, 3300}, {61, "", 1480, 2100}, {62, "", 1820, 2570},
      {63, "", 3220, 4450}, {64, "", 1740, 2350}, {65, "", 2010, 2760}, {66, "", 4200, 5940}, {67, "", 2970, 4200},
      {68, "", 3220, 4450},
  };
  return table;
}

bool LookupPaperSize(int Number, Extended& Width, Extended& Height) {
  for (const TfrxPaperInfo& p : ReportPaperTable())
    if (p.Number == Number) {
      // The long double divisor keeps the tenths: 2159 gives 215.9 mm, where an integer division
      // would give 215.
      Width = p.Width / 10.0L;
      Height = p.Height / 10.0L;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- canvas

void TfrxPrinterCanvas::Changing() {
  TCanvas::Changing();
  SyncFontResolution();
}

void TfrxPrinterCanvas::SyncFontResolution() {
  // The resolution is 0 until the printer has loaded its device data, and the font is then left
  // alone. The point size is read before the pixels per inch change and set again afterwards, so
  // that the height in pixels follows the new resolution: 10 points are about 13 pixels at 96 dpi
  // and 83 at 600.
  int dpi = FPrinter->Resolution.Y;
  if (dpi <= 0 || Font()->PixelsPerInch() == dpi) return;
  int size = Font()->Size();
  Font()->SetPixelsPerInch(dpi);
  Font()->SetSize(size);
}

// ---------------------------------------------------------------- one printer

TfrxCustomPrinter::TfrxCustomPrinter(const String& AName, const String& APort)
    : FBinList(std::make_unique<TStringList>()),
      FPaperList(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TfrxPrinterCanvas>(this)),
      FDeviceName(AName),
      FPortName(APort) {
  // These entries must stay at index 0: the lookups by name fall back to them. Their texts are
  // taken here, so a language loaded later does not change them in a printer that already exists.
  AddEntry(FBinList.get(), ReportResources()->TextOf("prDefault"), 7);
  AddEntry(FPaperList.get(), ReportResources()->TextOf("prCustom"), 256);
}

TfrxCustomPrinter::~TfrxCustomPrinter() = default;

// The object slot holds the number itself, cast to a pointer. It points to nothing, so it must
// never be dereferenced or freed; NumberAt casts it back.
void TfrxCustomPrinter::AddEntry(TStringList* List, const String& Name, int Number) {
  List->AddObject(Name, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Number)));
}

int TfrxCustomPrinter::NumberAt(TStringList* List, int Index) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(List->Objects(Index)));
}

int TfrxCustomPrinter::BinIndexOf(int Number) const {
  for (int i = 0; i < FBinList->Count(); ++i)
    if (NumberAt(FBinList.get(), i) == Number) return i;
  return -1;
}

int TfrxCustomPrinter::PaperIndexOf(int Number) const {
  for (int i = 0; i < FPaperList->Count(); ++i)
    if (NumberAt(FPaperList.get(), i) == Number) return i;
  return -1;
}

int TfrxCustomPrinter::BinNumberOf(const String& Name) const {
  int i = FBinList->IndexOf(Name);
  // The fallback to index 0 is valid on any printer, since the constructor fills that entry and
  // the list readers delete from index 1 on.
  return NumberAt(FBinList.get(), i < 0 ? 0 : i);
}

int TfrxCustomPrinter::PaperNumberOf(const String& Name) const {
  int i = FPaperList->IndexOf(Name);
  return NumberAt(FPaperList.get(), i < 0 ? 0 : i);
}

// ---------------------------------------------------------------- the virtual printer

void TfrxVirtualPrinter::LoadDeviceInfo() {
  // A second run would append the whole paper table again. Only the defaults are set here; the
  // active paper and its size stay 0 until settings are applied.
  if (DeviceInfoLoaded) return;
  Resolution = TPoint{600, 600};
  DefaultPaperSize = 9;
  DefaultOrientation = poPortrait;
  DefaultPaperWidth = 210;
  DefaultPaperHeight = 297;
  for (const TfrxPaperInfo& p : ReportPaperTable()) AddEntry(PaperList(), p.Name, p.Number);
  BinOverride = -1;
  DeviceInfoLoaded = true;
}

void TfrxVirtualPrinter::ApplyViewSettings(int Paper, TPrinterOrientation Orientation, Extended Width,
                                           Extended Height) {
  Extended w, h;
  // Only a paper from the table is turned: number 9 in landscape becomes 297 by 210 mm. A custom
  // size is taken as the caller gives it, whatever the orientation.
  if (Paper != 256 && LookupPaperSize(Paper, w, h)) {
    ActivePaper = Paper;
    ActivePaperWidth = Orientation == poLandscape ? h : w;
    ActivePaperHeight = Orientation == poLandscape ? w : h;
  } else {
    ActivePaper = 256;
    ActivePaperWidth = Width;
    ActivePaperHeight = Height;
  }
  ActiveOrientation = Orientation;
  UnprintableLeft = UnprintableTop = UnprintableRight = UnprintableBottom = 5;
}

void TfrxVirtualPrinter::ApplyPrintSettings(int Paper, TPrinterOrientation Orientation, Extended Width,
                                            Extended Height, int Bin, int, int) {
  ApplyViewSettings(Paper, Orientation, Width, Height);
  // Duplex and copies have no effect without a device. The bin is merely remembered, and no job
  // end resets it here.
  BinOverride = Bin;
}

// ---------------------------------------------------------------- a printer of the platform

TfrxPrinter::TfrxPrinter(const String& AName, const String& APort, std::unique_ptr<TPrintDevice> ADevice)
    : TfrxCustomPrinter(AName, APort), FDevice(std::move(ADevice)) {}

TfrxPrinter::~TfrxPrinter() {
  // An exception leaving a destructor would end the program, so a failure to cancel is dropped.
  if (JobRunning) {
    try {
      CancelJob();
    } catch (...) {
    }
  }
  // FContext is destroyed with this class's members, before the canvas in the base class, so the
  // canvas has to let go of its handle first.
  Canvas()->SetHandle(nullptr);
}

void TfrxPrinter::LoadDeviceInfo() {
  if (DeviceInfoLoaded) return;
  // The steps build on each other: the context needs the mode, the metrics need the context, and
  // the default sizes are copied from the metrics just read.
  if (!FHasMode) {
    FMode = FDevice->DefaultMode();
    FHasMode = true;
  }
  RecreateContext();
  ReadDeviceMetrics();
  DefaultPaperSize = ActivePaper = FMode.dmPaperSize;
  DefaultPaperWidth = ActivePaperWidth;
  DefaultPaperHeight = ActivePaperHeight;
  // Any orientation value other than portrait counts as landscape.
  DefaultOrientation = FMode.dmOrientation == DMORIENT_PORTRAIT ? poPortrait : poLandscape;
  ActiveOrientation = DefaultOrientation;
  ReadPaperList();
  ReadBinList();
  BinOverride = -1;
  DeviceInfoLoaded = true;
}

// Lists keep their first entry; a device's own custom paper or automatic bin is not repeated.
void TfrxPrinter::ReadPaperList() {
  while (PaperList()->Count() > 1) PaperList()->Delete(1);
  for (short n : FDevice->Papers()) {
    if (n == DMPAPER_USER) continue;
    // A paper the platform has no entry for is listed with an empty name, so it can still be found
    // by its number.
    const TPaperInfo* info = FindPaper(n);
    AddEntry(PaperList(), info ? String(info->Name) : String(), n);
  }
}

void TfrxPrinter::ReadBinList() {
  while (BinList()->Count() > 1) BinList()->Delete(1);
  for (const TPrintBin& b : FDevice->Bins())
    if (b.Number != DMBIN_AUTO) AddEntry(BinList(), b.Name, b.Number);
}

// The context measures with the device's metrics for the current mode; the canvas draws on it.
// Sheets are measured for the device they go to: a job into a file is written by the PDF
// writer, at its resolution and without the printer's unprintable margins.
void TfrxPrinter::RecreateContext() {
  // The assignment below destroys the old context, so the canvas is detached before it and
  // attached to the new one after it.
  Canvas()->SetHandle(nullptr);
  FContext = std::make_unique<TSheetRecorder>((FJobDevice ? FJobDevice : FDevice.get())->Caps(FMode));
  Canvas()->SetHandle(FContext->DC());
  Canvas()->Refresh();
  Canvas()->SyncFontResolution();
}

// Reads from FContext, so it has to follow RecreateContext whenever the mode or the device
// changed. Pixels become millimetres as pixels * 25.4 / dpi: 4960 pixels at 600 dpi are 209.97 mm.
void TfrxPrinter::ReadDeviceMetrics() {
  HDC dc = FContext->DC();
  int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
  // Thrown before any field is written, so the earlier metrics survive, and the divisions below
  // never meet a zero.
  if (dx == 0 || dy == 0) throw EPrinter(SInvalidPrinter);
  Resolution = TPoint{dx, dy};
  ActivePaperHeight = GetDeviceCaps(dc, PHYSICALHEIGHT) * 25.4L / dy;
  ActivePaperWidth = GetDeviceCaps(dc, PHYSICALWIDTH) * 25.4L / dx;
  UnprintableLeft = GetDeviceCaps(dc, PHYSICALOFFSETX) * 25.4L / dx;
  UnprintableTop = GetDeviceCaps(dc, PHYSICALOFFSETY) * 25.4L / dy;
  // What the printable width and the left margin leave over: at 600 dpi, 4960 pixels of paper,
  // 4760 printable and an offset of 100 give 209.97 - 201.51 - 4.23 = 4.23 mm.
  UnprintableRight = ActivePaperWidth - GetDeviceCaps(dc, HORZRES) * 25.4L / dx - UnprintableLeft;
  UnprintableBottom = ActivePaperHeight - GetDeviceCaps(dc, VERTRES) * 25.4L / dy - UnprintableTop;
}

namespace {

// A paper the platform may not know by number still reaches it with its size.
void SetModePaper(DEVMODE& Mode, int Paper, Extended Width, Extended Height) {
  Mode.dmPaperSize = short(Paper);
  Extended w = Width, h = Height;
  // For a paper of the table its own size replaces the one passed in; DMPAPER_USER uses the passed
  // one. For any other number the mode's width and length stay as they were.
  if (Paper != DMPAPER_USER && !LookupPaperSize(Paper, w, h)) return;
  // The mode counts in tenths of a millimetre. Rounding keeps 215.9 mm at 2159 even if the product
  // falls just below it. The fields are shorts, so a side may be at most 3276.7 mm.
  Mode.dmPaperWidth = short(std::lround(w * 10));
  Mode.dmPaperLength = short(std::lround(h * 10));
}

short OrientationOf(TPrinterOrientation Orientation) {
  return Orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

}  // namespace

void TfrxPrinter::ApplyViewSettings(int Paper, TPrinterOrientation Orientation, Extended Width, Extended Height) {
  if (Paper == DMPAPER_USER) {
    // A custom size is measured on A4: the nested call supplies resolution and margins, and only
    // the size is replaced. The mode therefore stays on A4, while ActivePaper is set to the custom
    // number at the end.
    ApplyViewSettings(DMPAPER_A4, Orientation, 0, 0);
    ActivePaperWidth = Width;
    ActivePaperHeight = Height;
  } else {
    DEVMODE mode = FMode;
    SetModePaper(mode, Paper, 0, 0);
    mode.dmOrientation = OrientationOf(Orientation);
    FMode = mode;
    RecreateContext();
    ReadDeviceMetrics();
  }
  ActivePaper = Paper;
  ActiveOrientation = Orientation;
}

void TfrxPrinter::ApplyPrintSettings(int Paper, TPrinterOrientation Orientation, Extended Width, Extended Height,
                                     int Bin, int Duplex, int Copies) {
  DEVMODE mode = FMode;
  SetModePaper(mode, Paper, Width, Height);
  mode.dmOrientation = OrientationOf(Orientation);
  mode.dmCopies = short(Copies);
  // A source chosen in the setup dialog wins over the one the page asks for. EndDeviceJob sets it
  // back to -1, so it lasts for one job.
  if (BinOverride != -1) Bin = BinOverride;
  // Automatic selection leaves the source as it is: a page that asks for no tray stays on the
  // tray of the page before it. The printer's own source is kept for the end of the job, so
  // the next job starts from it and not from the tray this one ended on.
  if (FOwnSource == -1) FOwnSource = FMode.dmDefaultSource;
  if (Bin != DMBIN_AUTO) mode.dmDefaultSource = short(Bin);
  // 1 leaves the printer's own duplex setting alone, so 4 stands for simplex; other values go into
  // the mode unchanged.
  if (Duplex == 4) mode.dmDuplex = DMDUP_SIMPLEX;
  else if (Duplex != 1) mode.dmDuplex = short(Duplex);
  FMode = mode;
  // The open sheet keeps being recorded; the next one is measured for the new mode.
  if (!FContext || !FContext->SheetOpen()) RecreateContext();
  ReadDeviceMetrics();
  ActivePaper = Paper;
  ActiveOrientation = Orientation;
}

void TfrxPrinter::StartJob() {
  FJobError.clear();
  // FJobDevice is a plain pointer, either to the printer's own device or to the PDF writer held by
  // FFileDevice. While it is set, RecreateContext measures for that device.
  FJobDevice = FDevice.get();
  if (!OutputFileName.empty()) {
    FFileDevice = CreatePdfPrintDevice();
    FJobDevice = FFileDevice.get();
  }
  try {
    FJobDevice->BeginJob(TPrintJob{DocumentTitle, FMode, OutputFileName, FJobDevice->Caps(FMode)});
  } catch (...) {
    // A job that could not begin must leave no trace: the pointer would otherwise outlive the PDF
    // writer, and JobRunning is set only after success.
    FJobDevice = nullptr;
    FFileDevice.reset();
    throw;
  }
  JobRunning = true;
  RecreateContext();
  ReadDeviceMetrics();
}

// A device that takes sheets as they are drawn (the PDF printer) gets each page drawn once,
// straight onto it, but for a sheet with metafile pictures; any other gets the sheet recorded
// and handed over when it is finished.
void TfrxPrinter::StartSheet() {
  // ApplyPrintSettings does not rebuild the context while a sheet is open, so the latest mode is
  // picked up here.
  RecreateContext();
  if (FJobDevice && !SheetKeepsDrawings) FContext->BeginSheet(*FJobDevice, FMode);
  else FContext->BeginSheet();
  Canvas()->Refresh();
}

void TfrxPrinter::FinishSheet() {
  Canvas()->Refresh();
  std::unique_ptr<TMetafile> sheet = FContext->EndSheet();
  // There is nothing to hand over when EndSheet returns no recording or when no job is open.
  if (sheet && FJobDevice) FJobDevice->AddSheet(*sheet, FMode);
}

void TfrxPrinter::EndDeviceJob(bool Abort) {
  // A sheet still open (a failure while it was drawn) lets go of the device's page first.
  if (FContext && FContext->SheetOpen()) {
    Canvas()->Refresh();
    FContext->EndSheet();
  }
  // The job's state is cleared before the device is asked to end, so the printer is out of the job
  // even if that call throws. A second call finds no device and only measures again.
  TPrintDevice* device = std::exchange(FJobDevice, nullptr);
  JobRunning = false;
  BinOverride = -1;
  if (FOwnSource != -1) FMode.dmDefaultSource = std::exchange(FOwnSource, short(-1));
  // Runs on leaving the function, also after an exception. The PDF writer must live until then,
  // because device may point to it; the mode has its own paper source back by now, so the new
  // context is built from it.
  TScopeExit done([this] {
    FFileDevice.reset();
    RecreateContext();
    ReadDeviceMetrics();  // the printer's own again, after a job into a file
  });
  if (!device) return;
  if (Abort) device->AbortJob();
  else device->EndJob();
}

void TfrxPrinter::FinishJob() {
  try {
    // A failure to end the job is kept as text and not passed on; exceptions not derived from
    // Exception still get through.
    EndDeviceJob(false);
  } catch (const Exception& e) {
    FJobError = e.Message();
  }
}

void TfrxPrinter::CancelJob() {
  // After the abort no device is left, so FinishJob only repeats the clean-up. If the abort
  // throws, the exception reaches the caller and FinishJob is skipped.
  if (FJobDevice) EndDeviceJob(true);
  FinishJob();
}

bool TfrxPrinter::WritesFile() const { return FDevice->WritesFile(); }

void TfrxPrinter::StartRawJob() {
  // Refused before any state changes. A printer that writes files is turned away only when no
  // output file is named.
  if (FDevice->WritesFile() && OutputFileName.empty())
    throw EPrinter(Format(ReportResources()->TextOf("exNoRawData"), {DeviceName()}));
  RecreateContext();
  FRawData.clear();
  FRawRunning = true;
}

void TfrxPrinter::SendRawData(const String& Data) {
  if (FRawRunning) FRawData += Data;
}

void TfrxPrinter::FinishRawJob() {
  if (!FRawRunning) return;
  // The flag is cleared and the bytes are moved out before sending, so a failed send leaves no
  // half-open job and a repeated call does nothing.
  FRawRunning = false;
  SendRawJob(DeviceName(), DocumentTitle, std::exchange(FRawData, std::string()), OutputFileName);
}

void TfrxPrinter::ShowDeviceSetup() {
  // The dialog edits a copy, so cancelling it leaves the printer's mode untouched.
  DEVMODE mode = FMode;
  if (!EditDeviceMode(DeviceName(), *FDevice, mode)) return;
  FMode = mode;
  BinOverride = FMode.dmDefaultSource;
  RecreateContext();
}

// ---------------------------------------------------------------- the list

TfrxPrinters::TfrxPrinters() : FPrinterNames(std::make_unique<TStringList>()) {
  FillPrinters();
  if (Count() > 0) {
    FHasSystemPrinters = true;
    SelectPrinter(-1);
  } else {
    AddPrinter(new TfrxVirtualPrinter(ReportResources()->TextOf("prVirtual"), String()));
    FHasSystemPrinters = false;
    SelectPrinter(0);
  }
}

TfrxPrinters::~TfrxPrinters() = default;

TfrxCustomPrinter* TfrxPrinters::PrinterAt(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FPrinters[static_cast<std::size_t>(Index)].get();
}

TfrxCustomPrinter* TfrxPrinters::CurrentPrinter() const {
  // SelectPrinter stores its index unchecked, so the range is tested here; an index outside the
  // list means that no printer is selected.
  return FSelectedIndex >= 0 && FSelectedIndex < Count() ? FPrinters[static_cast<std::size_t>(FSelectedIndex)].get()
                                                         : nullptr;
}

void TfrxPrinters::SelectPrinter(int Index) {
  // Without a default the first printer serves: the calls that follow need a printer.
  if (Index == -1) Index = std::max(0, IndexOfName(DefaultPrinterName()));
  FSelectedIndex = Index;
  // Loading returns at once for a printer that already has its data, so selecting it again costs
  // little.
  if (TfrxCustomPrinter* p = CurrentPrinter()) p->LoadDeviceInfo();
}

int TfrxPrinters::IndexOfName(const String& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(FPrinters[static_cast<std::size_t>(i)]->DeviceName(), Name)) return i;
  return -1;
}

void TfrxPrinters::Clear() {
  // Destroys the printers, so pointers obtained from the list earlier are no longer valid.
  FPrinters.clear();
  FPrinterNames->Clear();
  FSelectedIndex = -1;
}

void TfrxPrinters::FillPrinters() {
  Clear();
  FDefaultName.clear();
  TPrinterSource& source = CurrentPrinterSource();
  std::vector<std::unique_ptr<TPrintDevice>> devices = source.Devices();
  int def = source.DefaultIndex();
  // Taken before the loop, which moves the devices away. The selection is still -1 after filling;
  // the caller has to select a printer.
  if (def >= 0 && def < int(devices.size())) FDefaultName = devices[std::size_t(def)]->Name();
  for (auto& d : devices) {
    // Read before the call below, since the order in which arguments are evaluated is not fixed
    // and the device may already have been moved.
    String name = d->Name();
    AddPrinter(new TfrxPrinter(name, String(), std::move(d)));
  }
}

void TfrxPrinters::AddPrinter(TfrxCustomPrinter* Printer) {
  // The list takes ownership of the printer. Names are added in step, so an index is valid in both
  // lists as long as the names stay unsorted.
  FPrinters.emplace_back(Printer);
  FPrinterNames->Add(Printer->DeviceName());
}

namespace {
std::unique_ptr<TfrxPrinters>& PrintersSlot() {
  static std::unique_ptr<TfrxPrinters> printers;
  return printers;
}
}  // namespace

TfrxPrinters* ReportPrinters() {
  auto& slot = PrintersSlot();
  // If the constructor throws, the slot stays empty and the next call tries again.
  if (!slot) slot = std::make_unique<TfrxPrinters>();
  return slot.get();
}

void ResetReportPrinters() { PrintersSlot().reset(); }
