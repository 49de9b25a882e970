/*
 * Keeps the paper, orientation and bin of a report printer in step with a platform printer, or
 * with a virtual one that needs no device. ReadDeviceSettings copies the device mode into the
 * public fields; ApplyDeviceSettings writes the fields to the device and reads them back, so they
 * end up holding what the device accepted. SetSystemPrinter must come first for a real printer to
 * be used, and reading falls back to the virtual printer when the device gives no mode or raises
 * an exception. GetPageInfo converts the result to report units. GlobalPrinter builds the shared
 * object on first use.
 */
#include "report_legacy/FR_Prntr.h"

#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_Utils.h"

#include "core/StringList.h"
#include "print/PrintDialogs.h"
#include "print/Printers.h"

#include <cmath>
#include <cstdlib>

namespace {

// Codes and sizes (0.1 mm, width first) of the virtual printer's papers.
const int kPaperTable[frPaperCount][3] = {
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},   {6, 1397, 2159},
    {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970}, {11, 1480, 2100},  {12, 2500, 3540},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318},  {18, 2159, 2794},
    {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921},  {24, 4318, 5588},
    {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250},  {36, 1100, 2300},
    {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048}, {41, 2159, 3302},  {42, 2500, 3530},
    {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200},  {50, 2355, 3048},
    {51, 2355, 3810}, {52, 2969, 4572}, {53, 2354, 3223}, {54, 2101, 2794}, {55, 2100, 2970},  {56, 2355, 3048},
    {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100},  {62, 1820, 2570},
    {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200},  {68, 3220, 4450},
    {256, 0, 0},
};

// Report units per inch.
constexpr double kUnitsPerInch = 18600.0 / 203.0;

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4, where
// lround would give 3 and 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// Both printer numbers start at 0, so a new object counts as virtual until SetSystemPrinter has
// run.
TfrPrinter::TfrPrinter()
    : PaperNameList(std::make_unique<TStringList>()), SourceNames(std::make_unique<TStringList>()),
      PrinterNames(std::make_unique<TStringList>()) {
  FPapers.reserve(frPaperCount);
  for (const auto& p : kPaperTable) FPapers.push_back({p[0], String(), p[1], p[2]});
  LoadPaperNames();
}

TfrPrinter::~TfrPrinter() = default;

void TfrPrinter::LoadPaperNames() {
  // The text number follows the row's position and not its paper code: code 50 is in row 47,
  // counted from 0, and takes text 55055. A row inserted in the table shifts the texts of those
  // after it.
  for (int i = 0; i < frPaperCount; ++i) FPapers[static_cast<std::size_t>(i)].Name = LocaleText(55008 + i);
  // The virtual printer is the last name. The list is still empty when the constructor calls this.
  if (PrinterNames->Count() > 0) PrinterNames->SetStrings(PrinterNames->Count() - 1, LocaleText(55007));
}

void TfrPrinter::SetSystemPrinter(TPrinter* Value) {
  PrinterNames->Clear();
  FPrinterNumber = 0;
  FPrinter = Value;
  FSystemCount = 0;
  if (FPrinter && FPrinter->Printers()->Count() > 0) {
    PrinterNames->Assign(FPrinter->Printers());
    FSystemCount = PrinterNames->Count();
    FPrinterNumber = std::max(0, FPrinter->PrinterIndex());
  }
  PrinterNames->Add(LocaleText(55007));
  FVirtualPrinterNumber = PrinterNames->Count() - 1;
  // With no system printer the virtual one has number 0, equal to FPrinterNumber, so the object is
  // virtual. With two, the virtual number is 2 and the current device is read.
  if (FSystemCount == 0) ApplyDeviceSettings();
  else ReadDeviceSettings();
}

void TfrPrinter::SetPrinterNumber(int Value) {
  if (Value == FPrinterNumber) return;
  // Stored before the test below, because IsVirtual compares this field.
  FPrinterNumber = Value;
  if (IsVirtual()) {
    ApplyDeviceSettings();
  } else if (FPrinter && FSystemCount > 0) {
    FPrinter->SetPrinterIndex(Value);
    ReadDeviceSettings();
  }
}

void TfrPrinter::UseVirtualPrinter() {
  // PaperSize and Orientation keep their values, so the virtual printer takes over the paper last
  // in use.
  FPrinterNumber = FVirtualPrinterNumber;
  ApplyDeviceSettings();
}

void TfrPrinter::ReadDeviceSettings() {
  if (!FPrinter || IsVirtual()) return UseVirtualPrinter();
  try {
    String device, driver, port;
    DEVMODE* mode = nullptr;
    FPrinter->GetPrinter(device, driver, port, mode);
    if (!mode) return UseVirtualPrinter();
    DeviceName = device;
    DriverName = driver;
    PortName = port;
    PaperSize = mode->dmPaperSize;
    TPrinterCaps caps = FPrinter->Caps();
    // Device pixels to tenths of a millimetre, 254 to the inch: 4960 pixels at 600 dpi give 2100.
    PaperWidth = RoundHalfEven(double(caps.Paper.cx) / caps.DpiX * 254);
    PaperHeight = RoundHalfEven(double(caps.Paper.cy) / caps.DpiY * 254);
    PaperCodes.clear();
    PaperNameList->Clear();
    for (short code : FPrinter->PaperNumbers()) {
      PaperCodes.push_back(code);
      const TPaperInfo* info = FindPaper(code);
      // A paper without a known name is listed by its number, which keeps PaperNameList and
      // PaperCodes the same length.
      PaperNameList->Add(info ? String(info->Name) : IntToStr(code));
    }
    Bin = mode->dmDefaultSource;
    // Entry 0 stands for the default bin, code -1; codes and names are filled in parallel.
    SourceCodes.assign(1, -1);
    SourceNames->Clear();
    SourceNames->Add(LocaleText(55435));
    for (const TPrintBin& b : FPrinter->Bins()) {
      SourceCodes.push_back(b.Number);
      SourceNames->Add(b.Name);
    }
    Orientation = mode->dmOrientation == DMORIENT_PORTRAIT ? 0 : 1;
  } catch (const Exception&) {
    // The paper lists may be half filled by now; the virtual branch of ApplyDeviceSettings clears
    // and rebuilds them.
    UseVirtualPrinter();
  }
}

void TfrPrinter::ApplyDeviceSettings() {
  if (IsVirtual() || !FPrinter) {
    PaperNameList->Clear();
    PaperCodes.clear();
    for (const TfrPaperInfo& p : FPapers) {
      PaperNameList->Add(p.Name);
      PaperCodes.push_back(p.Code);
    }
    // A custom paper keeps the width and height it was given. For a listed code they come from the
    // table, swapped in landscape: code 9 becomes 2970 by 2100.
    if (PaperSize != frCustomPaper) {
      for (const TfrPaperInfo& p : FPapers)
        if (p.Code == PaperSize) {
          PaperWidth = Orientation == 0 ? p.Width : p.Height;
          PaperHeight = Orientation == 0 ? p.Height : p.Width;
          break;
        }
    }
    return;
  }
  String device, driver, port;
  DEVMODE* mode = nullptr;
  FPrinter->GetPrinter(device, driver, port, mode);
  if (mode) {
    DEVMODE m = *mode;
    m.dmPaperSize = static_cast<short>(PaperSize);
    if (PaperSize == frCustomPaper) {
      m.dmPaperLength = static_cast<short>(PaperHeight);
      m.dmPaperWidth = static_cast<short>(PaperWidth);
    }
    m.dmOrientation = Orientation == 0 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    m.dmCopies = 1;
    // With -1 the source already in the device mode stays.
    if (Bin != -1) m.dmDefaultSource = static_cast<short>(Bin);
    FPrinter->SetPrinter(device, driver, port, &m);
  }
  // This cannot go round in circles: ReadDeviceSettings comes back here only after switching to
  // the virtual printer, and that branch returns early.
  ReadDeviceSettings();
}

void TfrPrinter::ShowProperties() {
  if (!FPrinter || IsVirtual()) return;
  TPrinterSetupDialog dialog(nullptr);
  if (dialog.Execute()) ReadDeviceSettings();
}

bool TfrPrinter::SameSettings(int ASize, int AWidth, int AHeight, int ABin, int AOrientation) const {
  // Within a tenth of a millimetre; the difference is taken in 64 bits, as sizes left by a
  // damaged file may lie anywhere in int's range and their difference outside it.
  auto near = [](int a, int b) { return std::abs(static_cast<long long>(a) - b) <= 1; };
  if (ASize == frCustomPaper && PaperSize == frCustomPaper)
    return near(PaperWidth, AWidth) && near(PaperHeight, AHeight) && Orientation == AOrientation;
  // 0xFFFF, as a page stores it, is the default bin as -1 is.
  auto bin = [](int b) { return (b & 0xFFFF) == 0xFFFF ? -1 : b; };
  // The bin test is one-sided: a request for the default bin matches whatever bin is set, but a
  // request for bin 7 does not match a current default.
  return PaperSize == ASize && Orientation == AOrientation && (bin(Bin) == bin(ABin) || bin(ABin) == -1);
}

void TfrPrinter::SetPaper(int ASize, int AWidth, int AHeight, int ABin, int AOrientation, bool Always) {
  // The paper is left alone while a document is printing, and the request is dropped without an
  // error.
  if (FPrinter && FPrinter->Printing()) return;
  if (!Always && SameSettings(ASize, AWidth, AHeight, ABin, AOrientation)) return;
  PaperSize = ASize;
  PaperWidth = AWidth;
  PaperHeight = AHeight;
  Bin = ABin;
  Orientation = AOrientation;
  ApplyDeviceSettings();
}

void TfrPrinter::GetPageInfo(TPrnPageInfo& Info) const {
  const double k = kUnitsPerInch;
  if (IsVirtual() || !FPrinter) {
    // Paper of 2100 by 2970 gives 758 by 1071 units; the margin of 50 tenths gives 18, leaving 722
    // by 1035 printable. The Phys and Prn fields are not written in this branch.
    Info.PageWidth = RoundHalfEven(PaperWidth * k / 254);
    Info.PageHeight = RoundHalfEven(PaperHeight * k / 254);
    Info.OffsetX = Info.OffsetY = RoundHalfEven(50 * k / 254);
    Info.PrintableWidth = Info.PageWidth - 2 * Info.OffsetX;
    Info.PrintableHeight = Info.PageHeight - 2 * Info.OffsetY;
    return;
  }
  TPrinterCaps caps = FPrinter->Caps();
  Info.PhysWidth = caps.Paper.cx;
  Info.PhysHeight = caps.Paper.cy;
  Info.PhysOffsetX = caps.Printable.Left;
  Info.PhysOffsetY = caps.Printable.Top;
  Info.PrnWidth = caps.Printable.Right - caps.Printable.Left;
  Info.PrnHeight = caps.Printable.Bottom - caps.Printable.Top;
  // Each axis is scaled by its own resolution, as a device may have different ones across and
  // down.
  Info.PageWidth = RoundHalfEven(Info.PhysWidth * k / caps.DpiX);
  Info.PageHeight = RoundHalfEven(Info.PhysHeight * k / caps.DpiY);
  Info.OffsetX = RoundHalfEven(Info.PhysOffsetX * k / caps.DpiX);
  Info.OffsetY = RoundHalfEven(Info.PhysOffsetY * k / caps.DpiY);
  Info.PrintableWidth = RoundHalfEven(Info.PrnWidth * k / caps.DpiX);
  Info.PrintableHeight = RoundHalfEven(Info.PrnHeight * k / caps.DpiY);
}

int TfrPrinter::PaperIndex(int Code) const {
  for (std::size_t i = 0; i < PaperCodes.size(); ++i)
    if (PaperCodes[i] == Code) return static_cast<int>(i);
  return -1;
}

// ================================================================ the global printer

namespace {
struct TPrinterGlobals {
  std::unique_ptr<TfrPrinter> Printer;
  int DefaultPaperSize = 9;
  bool Ready = false;
};
TPrinterGlobals& PrinterGlobals() {
  // Built on the first call, so it is ready even if another unit's start-up code asks for it.
  static TPrinterGlobals g;
  return g;
}
}  // namespace

TfrPrinter* GlobalPrinter() {
  TPrinterGlobals& g = PrinterGlobals();
  if (!g.Printer) {
    // Stored before the set-up below, so the object survives an exception there and later calls do
    // not try again.
    g.Printer = std::make_unique<TfrPrinter>();
    try {
      // Without a system printer the virtual one keeps A4: a paper code of -1 here would give
      // every new page a size of nothing.
      g.Printer->SetSystemPrinter(Printer());
    } catch (const Exception&) {
    }
    g.DefaultPaperSize = g.Printer->PaperSize;
    g.Ready = true;  // also after a failure, so loading never waits for ever
  }
  return g.Printer.get();
}

int DefaultPaperSize() {
  GlobalPrinter();
  return PrinterGlobals().DefaultPaperSize;
}

bool PrinterReady() {
  GlobalPrinter();
  return PrinterGlobals().Ready;
}

void FreeGlobalPrinter() {
  // Pointers obtained from GlobalPrinter earlier are invalid after this; the next call builds a
  // new object and takes the default paper size again.
  PrinterGlobals().Printer.reset();
  PrinterGlobals().Ready = false;
}
