// TPrinter, the printer list and the devices behind it: the system's printers through the
// toolkit's print support, the PDF printer through a PDF writer. Pages are recorded and then
// replayed onto the device, so what a job draws never depends on the device's painter.
#include "print/Printers.h"
#include "print/Printers_p.h"
#include "core/UserTexts.h"
#include "print/Metafile_p.h"
#include "print/PdfDrawings_p.h"
#include "print/MediaSources.h"
#include "core/Exceptions.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QBuffer>
#include <cassert>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

// ================================================================ paper table

namespace {

struct TPaperRow {
  TPaperInfo Info;
  QPageSize::PageSizeId Id;
};

const std::vector<TPaperRow>& PaperRows() {
  static const std::vector<TPaperRow> rows = {
      {{DMPAPER_LETTER, SPaperLetter, 2159, 2794}, QPageSize::Letter},
      {{DMPAPER_LEGAL, SPaperLegal, 2159, 3556}, QPageSize::Legal},
      {{DMPAPER_EXECUTIVE, SPaperExecutive, 1841, 2667}, QPageSize::ExecutiveStandard},
      {{DMPAPER_A3, "A3", 2970, 4200}, QPageSize::A3},
      {{DMPAPER_A4, "A4", 2100, 2970}, QPageSize::A4},
      {{DMPAPER_A5, "A5", 1480, 2100}, QPageSize::A5},
      {{DMPAPER_B4, "B4 (JIS)", 2570, 3640}, QPageSize::JisB4},
      {{DMPAPER_B5, "B5 (JIS)", 1820, 2570}, QPageSize::JisB5},
      {{DMPAPER_ENV_10, SPaperEnvelope10, 1048, 2413}, QPageSize::Envelope10},
      {{DMPAPER_ENV_DL, SPaperEnvelopeDL, 1100, 2200}, QPageSize::EnvelopeDL},
      {{DMPAPER_ENV_C5, SPaperEnvelopeC5, 1620, 2290}, QPageSize::EnvelopeC5},
      {{DMPAPER_ENV_B5, SPaperEnvelopeB5, 1760, 2500}, QPageSize::EnvelopeB5},
      {{DMPAPER_ENV_MONARCH, SPaperEnvelopeMonarch, 984, 1905}, QPageSize::EnvelopeMonarch},
      {{DMPAPER_A6, "A6", 1050, 1480}, QPageSize::A6},
  };
  return rows;
}

const TPaperRow* RowOf(short number) {
  for (const auto& r : PaperRows())
    if (r.Info.Number == number) return &r;
  return nullptr;
}

// The paper of a device mode as the toolkit names it; any unknown number uses the mode's size.
QPageSize PageSizeOf(const DEVMODE& m) {
  if (const TPaperRow* r = RowOf(m.dmPaperSize)) return QPageSize(r->Id);
  return QPageSize(QSizeF(std::max<short>(m.dmPaperWidth, 10) / 10.0, std::max<short>(m.dmPaperLength, 10) / 10.0),
                   QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout::Orientation OrientationOf(const DEVMODE& m) {
  return m.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A rectangle of the sheet in device pixels, each edge the nearest pixel to its exact place in
// millimetres. The toolkit's own pixel rectangles pass through whole points, which puts an A4
// sheet three pixels short at 600 dpi (209.888 mm wide instead of 210).
TRect PixelsOf(const QRectF& Mm, int Dpi) {
  auto px = [Dpi](qreal mm) { return int(std::lround(mm * Dpi / 25.4)); };
  return {px(Mm.left()), px(Mm.top()), px(Mm.right()), px(Mm.bottom())};
}

TSize SheetPixels(const QPageLayout& Layout, int Dpi) {
  TRect r = PixelsOf(Layout.fullRect(QPageLayout::Millimeter), Dpi);
  return {r.Right - r.Left, r.Bottom - r.Top};
}

// A sheet drawn on a printer's page: its drawings kept whole (a report's pictures) each
// prepared first, one after another, then the sheet replayed. A page of many pictures then
// runs their charge passes in one stretch and their plays in another, each stretch's code and
// data staying at hand, instead of the two in turn for every picture.
void DrawSheet(const TMetafile& Sheet, QPainter& Painter) {
  PrepareDrawings(Sheet);
  ReplayMetafile(Sheet, Painter, QTransform());
}

}  // namespace

const std::vector<TPaperInfo>& PaperTable() {
  static const std::vector<TPaperInfo> table = [] {
    std::vector<TPaperInfo> t;
    for (const auto& r : PaperRows()) t.push_back(r.Info);
    return t;
  }();
  return table;
}

const TPaperInfo* FindPaper(short Number) {
  const TPaperRow* r = RowOf(Number);
  return r ? &r->Info : nullptr;
}

const TPaperInfo* FindPaperBySize(short Width, short Length) {
  for (const auto& r : PaperRows())
    if (std::abs(r.Info.Width - Width) <= 10 && std::abs(r.Info.Length - Length) <= 10) return &r.Info;
  return nullptr;
}

// ================================================================ devices

DEVMODE TPrintDevice::DefaultMode() const {
  DEVMODE m;
  m.dmDeviceName = Name();
  return m;
}

std::vector<short> TPrintDevice::Papers() const {
  std::vector<short> out;
  for (const auto& p : PaperTable()) out.push_back(p.Number);
  return out;
}

std::vector<TPrintBin> TPrintDevice::Bins() const { return {{DMBIN_AUTO, SBinAutoSelect}}; }

void TPrintDevice::AddSheet(const TMetafile& Page, const DEVMODE&) { AddPage(Page); }

TDevicePage* TPrintDevice::DirectSheet(const DEVMODE&) { return nullptr; }

namespace {

// ---------------------------------------------------------------- the PDF printer

class TPdfDevice : public TPrintDevice {
public:
  String Name() const override { return "PDF"; }
  bool WritesFile() const override { return true; }

  TPrinterCaps Caps(const DEVMODE& Mode) const override {
    QPageLayout layout(PageSizeOf(Mode), OrientationOf(Mode), QMarginsF());
    TPrinterCaps c;
    c.DpiX = c.DpiY = kDpi;
    c.Paper = SheetPixels(layout, kDpi);
    c.Printable = {0, 0, c.Paper.cx, c.Paper.cy};  // no unprintable margins
    return c;
  }

  void BeginJob(const TPrintJob& Job) override {
    assert(!FWriter);
    if (Job.FileName.empty()) throw EPrinter(SNoPdfOutputFile);
    // Written beside the target and put in its place at the end, as every file is: an aborted
    // or failed job leaves the file as it was. The file is refused before any page is drawn.
    try {
      FFile = std::make_unique<TBufferedFileStream>(Job.FileName);
    } catch (const EFCreateError& e) {
      throw EPrinter(Format(SCannotCreateFile, {Job.FileName, FileErrorReason(e)}));
    }
    FPdf.setData(QByteArray());
    FPdf.open(QIODevice::WriteOnly);
    FWriter = std::make_unique<QPdfWriter>(&FPdf);
    FWriter->setResolution(kDpi);
    FWriter->setTitle(ToQString(Job.Title));
    FWriter->setCreator(QStringLiteral("kelm"));
    FWriter->setPageLayout(QPageLayout(PageSizeOf(Job.Mode), OrientationOf(Job.Mode), QMarginsF()));
    // A drawing drawn many times (a picture in every row) is written once.
    FDrawings = std::make_unique<TPdfDrawings>();
    TDrawingSharer::Set(FWriter.get(), FDrawings.get());
    if (!FPainter.begin(FWriter.get())) {
      Discard();
      throw EPrinter(Format(SCannotWritePdf, {Job.FileName, String()}));
    }
    FPages = 0;
    FJobMode = Job.Mode;
  }

  // A file takes the copies itself, as the print system does for a printer: uncollated, each
  // sheet as many times in a row; collated, the whole set again after the last sheet. A sheet
  // to be repeated is recorded first (DirectSheet gives no page for it).
  void AddPage(const TMetafile& Page) override { AddCopies(Page, nullptr); }

  // Each page is laid out by its own mode: a layout set before a new page applies to it.
  void AddSheet(const TMetafile& Page, const DEVMODE& Mode) override { AddCopies(Page, &Mode); }

  // A sheet drawn directly is the same page a recorded one becomes; it keeps the document
  // from holding every text and line twice, and from drawing them twice. Once the job has
  // drawn a drawing kept whole (a metafile picture), its sheets are recorded: a drawing drawn
  // once in the job then goes onto its page as it is, not through a shared copy.
  TDevicePage* DirectSheet(const DEVMODE& Mode) override {
    if (CopiesOf(Mode) > 1 || !FHeld.empty() || FDrawings->Count() > 0) return nullptr;
    return NextPage(&Mode);
  }

  void EndJob() override {
    DrawHeld(true);
    for (int copy = 2; copy <= FSetCopies; ++copy)
      for (const TKeptSheet& s : FSet)
        if (s.Copies >= copy) DrawSheet(*s.Sheet, *NextPage(s.Mode ? &*s.Mode : nullptr));
    FSet.clear();
    FSetCopies = 1;
    FPainter.end();
    TDrawingSharer::Set(FWriter.get(), nullptr);
    const bool joinedForms = TakeJoinedFormsMark(FWriter.get());
    FWriter.reset();
    FPdf.close();
    std::unique_ptr<TBufferedFileStream> file = std::move(FFile);
    std::unique_ptr<TPdfDrawings> drawings = std::move(FDrawings);
    const QByteArray data = FPdf.buffer();
    FPdf.setData(QByteArray());
    try {
      drawings->Finish(data, joinedForms, [&file](const char* Bytes, std::size_t Count) { file->WriteBuffer(Bytes, Int64(Count)); });
      file->Commit();
    } catch (const EStreamError& e) {
      throw EPrinter(Format(SCannotWritePdf, {file->FileName(), FileErrorReason(e)}));
    } catch (const std::exception& e) {
      throw EPrinter(Format(SCannotWritePdf, {file->FileName(), String(e.what())}));
    }
  }

  void AbortJob() override { Discard(); }

private:
  static constexpr int kDpi = 600;
  // Sheets held at most, waiting to learn which of their drawings are drawn once in the job.
  static constexpr std::size_t kMaxHeld = 64;
  struct TKeptSheet {
    std::shared_ptr<const TMetafile> Sheet;
    std::optional<DEVMODE> Mode;
    int Copies;  // held: the times it is drawn in a row; of the set: the copies of it in all
  };
  int CopiesOf(const DEVMODE& Mode) const { return std::max<int>(1, Mode.dmCopies); }

  // The painter of the next page, laid out by Mode when one is given.
  TDevicePage* NextPage(const DEVMODE* Mode) {
    assert(FPainter.isActive());
    if (FPages++ > 0) {
      if (Mode) FWriter->setPageLayout(QPageLayout(PageSizeOf(*Mode), OrientationOf(*Mode), QMarginsF()));
      FWriter->newPage();
    }
    return &FPainter;
  }

  // A sheet with drawings kept whole is held, and so is every sheet after it while any is
  // held (the pages keep their order), until the job ends or too many are held.
  void AddCopies(const TMetafile& Page, const DEVMODE* Mode) {
    const DEVMODE& m = Mode ? *Mode : FJobMode;
    const int copies = CopiesOf(m);
    const bool collated = m.dmCollate == DMCOLLATE_TRUE;
    const int inRow = collated ? 1 : copies;
    bool drawings = false;
    ForEachDrawing(Page, [&drawings](const void*) { drawings = true; });
    const bool hold = drawings || !FHeld.empty();
    std::shared_ptr<TMetafile> kept;
    if (hold || (collated && copies > 1)) {
      kept = std::make_shared<TMetafile>();
      kept->Assign(const_cast<TMetafile*>(&Page));
    }
    const std::optional<DEVMODE> mode = Mode ? std::optional<DEVMODE>(*Mode) : std::nullopt;
    if (hold) FHeld.push_back({kept, mode, inRow});
    else
      for (int i = 0; i < inRow; ++i) DrawSheet(Page, *NextPage(Mode));
    if (collated && copies > 1) {
      FSet.push_back({kept, mode, copies});
      FSetCopies = std::max(FSetCopies, copies);
    }
    if (FHeld.size() >= kMaxHeld) DrawHeld(false);
  }

  // The drawings kept whole on Sheet, each by what the sharer knows it by.
  static void ForEachDrawing(const TMetafile& Sheet, const std::function<void(const void*)>& Visit) {
    for (const meta::TRecord& r : Sheet.Data().Records)
      if (auto* d = std::get_if<meta::RDrawing>(&r)) Visit(d->Draw->Drawing->SharedKey());
  }

  // Draws the held sheets. At the job's end every draw of a drawing is known: one drawn once
  // in all (held sheets, each as often as it is drawn in a row, and the further copies of the
  // set) and not shared already goes onto its page as it is. Before the end a drawing may come
  // again, so each is shared.
  void DrawHeld(bool JobEnds) {
    if (FHeld.empty()) return;
    if (JobEnds) {
      std::unordered_map<const void*, int> draws;
      for (const TKeptSheet& h : FHeld) ForEachDrawing(*h.Sheet, [&](const void* Key) { draws[Key] += h.Copies; });
      for (const TKeptSheet& s : FSet) ForEachDrawing(*s.Sheet, [&](const void* Key) { draws[Key] += s.Copies - 1; });
      for (const auto& [key, times] : draws)
        if (key && times == 1) FDrawings->DrawStraight(key);
    }
    std::vector<TKeptSheet> held = std::move(FHeld);
    FHeld.clear();
    for (const TKeptSheet& h : held)
      for (int i = 0; i < h.Copies; ++i) DrawSheet(*h.Sheet, *NextPage(h.Mode ? &*h.Mode : nullptr));
  }

  void Discard() {
    FHeld.clear();
    FSet.clear();
    FSetCopies = 1;
    if (FPainter.isActive()) FPainter.end();
    if (FWriter) {
      TDrawingSharer::Set(FWriter.get(), nullptr);
      TakeJoinedFormsMark(FWriter.get());
    }
    FWriter.reset();
    FDrawings.reset();
    FPdf.close();
    FPdf.setData(QByteArray());
    FFile.reset();
  }
  std::unique_ptr<TBufferedFileStream> FFile;
  QBuffer FPdf;
  std::unique_ptr<QPdfWriter> FWriter;
  std::unique_ptr<TPdfDrawings> FDrawings;
  TDevicePage FPainter;
  int FPages = 0;
  DEVMODE FJobMode;
  std::vector<TKeptSheet> FSet;  // the sheets of collated copies, for the copies after the first
  std::vector<TKeptSheet> FHeld;  // sheets not drawn yet, in their order
  int FSetCopies = 1;
};

// ---------------------------------------------------------------- system printers

class TSystemDevice : public TPrintDevice {
public:
  explicit TSystemDevice(const QPrinterInfo& Info) : FInfo(Info) {}
  String Name() const override { return FromQString(FInfo.printerName()); }

  TPrinterCaps Caps(const DEVMODE& Mode) const override {
    QPrinter p(FInfo, QPrinter::HighResolution);
    Apply(p, Mode);
    int dpi = p.resolution();
    QPageLayout layout = p.pageLayout();
    TPrinterCaps c;
    c.DpiX = c.DpiY = dpi;
    c.Paper = SheetPixels(layout, dpi);
    c.Printable = PixelsOf(layout.paintRect(QPageLayout::Millimeter), dpi);
    return c;
  }

  DEVMODE DefaultMode() const override {
    DEVMODE m = TPrintDevice::DefaultMode();
    QPageSize size = FInfo.defaultPageSize();
    for (const auto& r : PaperRows())
      if (r.Id == size.id()) m.dmPaperSize = r.Info.Number;
    QSizeF mm = size.size(QPageSize::Millimeter);
    m.dmPaperWidth = short(std::lround(mm.width() * 10));
    m.dmPaperLength = short(std::lround(mm.height() * 10));
    return m;
  }

  // The print system's media sources, asked once per device; a printer that lists none (or
  // no server) has the automatic bin only.
  std::vector<TPrintBin> Bins() const override {
    if (!FBinsRead) {
      FBins = BinsOfMediaSources(PrinterMediaSources(Name()));
      FBinsRead = true;
    }
    return FBins.empty() ? TPrintDevice::Bins() : FBins;
  }

  std::vector<short> Papers() const override {
    std::vector<short> out;
    for (const QPageSize& s : FInfo.supportedPageSizes())
      for (const auto& r : PaperRows())
        if (r.Id == s.id()) out.push_back(r.Info.Number);
    return out;
  }

  void BeginJob(const TPrintJob& Job) override {
    FTitle = Job.Title;
    Start(Job.Mode);
  }

  void AddPage(const TMetafile& Page) override {
    if (FPages++ > 0) FPrinter->newPage();
    DrawSheet(Page, FPainter);
  }

  // Paper and orientation go with each page. The print system takes the input slot, duplex
  // and copies once per job, so a sheet that needs others ends the running job and starts the
  // next with its own settings (a job with no page yet is dropped instead).
  void AddSheet(const TMetafile& Page, const DEVMODE& Mode) override {
    if (NeedsOwnJob(Mode)) {
      if (FPages > 0) Finish();
      else Discard();
      Start(Mode);
    }
    if (FPages++ > 0) {
      FPrinter->setPageLayout(QPageLayout(PageSizeOf(Mode), OrientationOf(Mode), FPrinter->pageLayout().margins()));
      FPrinter->newPage();
    }
    DrawSheet(Page, FPainter);
  }

  void EndJob() override { Finish(); }

  void AbortJob() override { Discard(); }

private:
  static void Apply(QPrinter& p, const DEVMODE& m) {
    p.setFullPage(false);
    p.setPageSize(PageSizeOf(m));
    p.setPageOrientation(OrientationOf(m));
    p.setCopyCount(std::max<short>(1, m.dmCopies));
    p.setCollateCopies(m.dmCollate == DMCOLLATE_TRUE);
    // Bin numbers are the toolkit's paper sources one up.
    if (m.dmDefaultSource >= DMBIN_UPPER && m.dmDefaultSource <= QPrinter::FormSource + 1)
      p.setPaperSource(QPrinter::PaperSource(m.dmDefaultSource - 1));
    p.setDuplex(m.dmDuplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                : m.dmDuplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                 : QPrinter::DuplexNone);
  }
  // A bin that came from the print system goes to it by its keyword, as the job's
  // "media-source" option (the toolkit's engine property for print-system options).
  void ApplySource(QPrinter& p, short Bin) const {
    for (const TPrintBin& b : Bins())
      if (b.Number == Bin && b.Number != DMBIN_AUTO && !FBins.empty()) {
        constexpr auto kSystemOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        p.printEngine()->setProperty(kSystemOptions, QStringList{"media-source", ToQString(b.Name)});
      }
  }

  void Start(const DEVMODE& Mode) {
    FPrinter = std::make_unique<QPrinter>(FInfo, QPrinter::HighResolution);
    Apply(*FPrinter, Mode);
    ApplySource(*FPrinter, Mode.dmDefaultSource);
    FPrinter->setDocName(ToQString(FTitle));
    if (!FPainter.begin(FPrinter.get())) {
      FPrinter.reset();
      throw EPrinter(Format(SCannotPrintOn, {Name()}));
    }
    FMode = Mode;
    FPages = 0;
  }

  void Finish() {
    bool ok = FPainter.end();
    bool failed = FPrinter->printerState() == QPrinter::Error;
    FPrinter.reset();
    if (!ok || failed) throw EPrinter(Format(SPrintingFailed, {Name()}));
  }

  void Discard() {
    if (FPrinter) FPrinter->abort();
    if (FPainter.isActive()) FPainter.end();
    FPrinter.reset();
  }

  bool NeedsOwnJob(const DEVMODE& Mode) const {
    return Mode.dmDefaultSource != FMode.dmDefaultSource || Mode.dmDuplex != FMode.dmDuplex ||
           Mode.dmCopies != FMode.dmCopies || Mode.dmCollate != FMode.dmCollate;
  }

  QPrinterInfo FInfo;
  std::unique_ptr<QPrinter> FPrinter;
  QPainter FPainter;
  String FTitle;
  DEVMODE FMode;  // the running job's
  int FPages = 0;
  mutable std::vector<TPrintBin> FBins;
  mutable bool FBinsRead = false;
};

class TSystemSource : public TPrinterSource {
public:
  std::vector<std::unique_ptr<TPrintDevice>> Devices() override {
    std::vector<std::unique_ptr<TPrintDevice>> out;
    QString def = QPrinterInfo::defaultPrinterName();
    FDefault = 0;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
      if (info.printerName() == def) FDefault = int(out.size());
      out.push_back(std::make_unique<TSystemDevice>(info));
    }
    out.push_back(CreatePdfPrintDevice());
    return out;
  }
  int DefaultIndex() override { return FDefault; }

private:
  int FDefault = 0;
};

std::unique_ptr<TPrinterSource>& SourceSlot() {
  static std::unique_ptr<TPrinterSource> source;
  return source;
}

TPrinterSource& Source() {
  auto& s = SourceSlot();
  if (!s) s = CreateSystemPrinterSource();
  return *s;
}

}  // namespace

std::unique_ptr<TPrinterSource> CreateSystemPrinterSource() { return std::make_unique<TSystemSource>(); }
TPrinterSource& CurrentPrinterSource() { return Source(); }
std::unique_ptr<TPrintDevice> CreatePdfPrintDevice() { return std::make_unique<TPdfDevice>(); }

// ================================================================ TPrinter

// The printer's canvas takes the printer's context when it first draws, and its fonts follow
// the printer's resolution.
class TPrinterCanvas : public TCanvas {
public:
  explicit TPrinterCanvas(TPrinter* Printer) : FPrinter(Printer) {}

protected:
  void CreateHandle() override {
    HDC dc = FPrinter->Handle();
    Font()->SetPixelsPerInch(GetDeviceCaps(dc, LOGPIXELSY));
    SetHandle(dc);
  }

private:
  TPrinter* FPrinter;
};

TPrinter::TPrinter() : FPrinters(std::make_unique<TStringList>()) {}

TPrinter::~TPrinter() {
  if (FPrinting) {
    try {
      Abort();
    } catch (...) {
    }
  }
  if (FCanvas) FCanvas->SetHandle(nullptr);
}

void TPrinter::LoadDevices() {
  if (FLoaded) return;
  FDevices = Source().Devices();
  FModes.clear();
  FPrinters->Clear();
  for (auto& d : FDevices) {
    FModes.push_back(d->DefaultMode());
    FModes.back().dmDeviceName = d->Name();
    FPrinters->Add(d->Name());
  }
  FDefault = FDevices.empty() ? -1 : std::clamp(Source().DefaultIndex(), 0, int(FDevices.size()) - 1);
  if (FIndex >= int(FDevices.size())) FIndex = -1;
  if (!FReselect.empty()) FIndex = FPrinters->IndexOf(std::exchange(FReselect, String()));
  FLoaded = true;
}

// The list is read again when next needed, so a refresh asks the system nothing by itself.
void TPrinter::Refresh() {
  CheckPrinting(false);
  if (FIndex >= 0 && FIndex < int(FDevices.size())) FReselect = FDevices[std::size_t(FIndex)]->Name();
  ModeChanged();
  FDevices.clear();
  FModes.clear();
  FPrinters->Clear();
  FLoaded = false;
  FIndex = -1;
}

TPrintDevice& TPrinter::Current() {
  LoadDevices();
  if (FDevices.empty()) throw EPrinter(SNoDefaultPrinter);
  return *FDevices[std::size_t(PrinterIndex())];
}

TStrings* TPrinter::Printers() {
  LoadDevices();
  return FPrinters.get();
}

int TPrinter::PrinterIndex() {
  LoadDevices();
  return FIndex >= 0 ? FIndex : FDefault;
}

void TPrinter::SetPrinterIndex(int v) {
  CheckPrinting(false);
  LoadDevices();
  if (v < -1 || v >= int(FDevices.size())) throw EPrinter(SInvalidPrinter);
  FIndex = v;
  ModeChanged();
}

void TPrinter::CheckPrinting(bool Value) const {
  if (FPrinting == Value) return;
  throw EPrinter(Value ? SNotPrinting : SPrinting);
}

// Settings changed: the measuring context is made again for them.
void TPrinter::ModeChanged() {
  if (FPrinting) return;
  FCapsValid = false;
  if (FCanvas) FCanvas->SetHandle(nullptr);
  FRecorder.reset();
  FPage.reset();
}

DEVMODE* TPrinter::DeviceMode() {
  Current();
  return &FModes[std::size_t(PrinterIndex())];
}

void TPrinter::GetPrinter(String& Device, String& Driver, String& Port, DEVMODE*& Mode) {
  Mode = DeviceMode();
  Device = Mode->dmDeviceName;
  Driver.clear();
  Port.clear();
}

void TPrinter::SetPrinter(const String& Device, const String& Driver, const String& Port, const DEVMODE* Mode) {
  CheckPrinting(false);
  LoadDevices();
  int i = FPrinters->IndexOf(Device);
  if (i < 0) throw EPrinter(Format(SPrinterNotInstalled, {Device}));
  FIndex = i;
  if (Mode) {
    FModes[std::size_t(i)] = *Mode;
    FModes[std::size_t(i)].dmDeviceName = FDevices[std::size_t(i)]->Name();
  }
  ModeChanged();
}

int TPrinter::Copies() { return DeviceMode()->dmCopies; }

void TPrinter::SetCopies(int v) {
  CheckPrinting(false);
  DeviceMode()->dmCopies = short(std::max(1, v));
}

TPrinterOrientation TPrinter::Orientation() {
  return DeviceMode()->dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation v) {
  CheckPrinting(false);
  DeviceMode()->dmOrientation = v == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  ModeChanged();
}

TPrinterCaps TPrinter::Caps() {
  if (!FCapsValid) {
    FCaps = Current().Caps(*DeviceMode());
    FCapsValid = true;
  }
  return FCaps;
}
int TPrinter::PageWidth() { return GetDeviceCaps(Handle(), HORZRES); }
int TPrinter::PageHeight() { return GetDeviceCaps(Handle(), VERTRES); }
bool TPrinter::WritesFile() { return Current().WritesFile(); }
std::vector<short> TPrinter::PaperNumbers() { return Current().Papers(); }
std::vector<TPrintBin> TPrinter::Bins() { return Current().Bins(); }

// Fonts set on the canvas before it draws are sized for the printer already.
TCanvas* TPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TPrinterCanvas>(this);
  LoadDevices();
  if (!FDevices.empty()) FCanvas->Font()->SetPixelsPerInch(Caps().DpiY);
  return FCanvas.get();
}

HDC TPrinter::Handle() {
  if (!FRecorder) StartPage(false);  // outside a job: a context to measure on
  return FRecorder->DC();
}

// A new page recorder (and context) with the selected printer's caps; a measuring context
// keeps nothing of what is drawn on it.
void TPrinter::StartPage(bool Keep) {
  TPrinterCaps caps = Caps();
  FPage = std::make_unique<TMetafile>();
  FPage->SetDpi(caps.DpiY);
  FPage->SetWidth(caps.Printable.Width());
  FPage->SetHeight(caps.Printable.Height());
  FRecorder = std::make_unique<TMetaRecorder>(Keep ? FPage.get() : nullptr, caps.DpiY,
                                              QSize(FPage->Width(), FPage->Height()));
  HDC dc = FRecorder->DC();
  dc->Physical = QSize(caps.Paper.cx, caps.Paper.cy);
  dc->PhysicalOffset = QPoint(caps.Printable.Left, caps.Printable.Top);
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  TPrintDevice& dev = Current();
  FCapsValid = false;  // the device mode may have been changed through its pointer
  TPrintJob job{FTitle, *DeviceMode(), FFileName, Caps()};
  ModeChanged();
  dev.BeginJob(job);
  FJobDevice = &dev;
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  StartPage(true);
  if (FCanvas) FCanvas->SetHandle(nullptr);
}

// Hands the recorded page to the device; a device that fails ends the job.
void TPrinter::FinishPage() {
  FRecorder->Finish();
  try {
    FJobDevice->AddPage(*FPage);
  } catch (...) {
    Abort();
    throw;
  }
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  if (FCanvas) FCanvas->Refresh();
  FinishPage();
  ++FPageNumber;
  FPage = std::make_unique<TMetafile>();
  TPrinterCaps caps = Caps();
  FPage->SetDpi(caps.DpiY);
  FPage->SetWidth(caps.Printable.Width());
  FPage->SetHeight(caps.Printable.Height());
  FRecorder->Restart(FPage.get());
}

void TPrinter::EndJob() {
  if (FCanvas) FCanvas->SetHandle(nullptr);
  FRecorder.reset();
  FPage.reset();
  FJobDevice = nullptr;
  FPrinting = false;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  FinishPage();
  TPrintDevice* dev = FJobDevice;
  EndJob();
  dev->EndJob();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  TPrintDevice* dev = FJobDevice;
  EndJob();
  FAborted = true;
  dev->AbortJob();
}

// ================================================================ the process-wide printer

namespace {

TPrinter* gPrinter = nullptr;
std::unique_ptr<TPrinter> gOwnPrinter;  // the one Printer() made

}  // namespace

TPrinter* Printer() {
  if (!gPrinter) {
    gOwnPrinter = std::make_unique<TPrinter>();
    gPrinter = gOwnPrinter.get();
  }
  return gPrinter;
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* old = gPrinter;
  if (old && old == gOwnPrinter.get()) gOwnPrinter.release();
  gPrinter = NewPrinter;
  return old;
}

std::unique_ptr<TPrinterSource> SetPrinterSource(std::unique_ptr<TPrinterSource> Source) {
  std::unique_ptr<TPrinterSource> old = std::move(SourceSlot());
  SourceSlot() = std::move(Source);
  if (gPrinter && !gPrinter->Printing()) gPrinter->Refresh();
  return old;
}
