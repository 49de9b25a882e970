// The report's printers over the platform's devices: metrics from device caps, paper and bin
// lists, view and print settings in the device mode, raw jobs, the driver dialog, and the
// process-wide list filled from the printer source.
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"

#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Dialogs.h"
#include "print/RawJob.h"
#include "report/common/frxPrinter.h"
#include "report/common/frxRes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using printtest::TJobLog;
using printtest::TRecordingDevice;

// A device with lists of its own and caps a test chooses.
class TListDevice : public TRecordingDevice {
public:
  // The base device is given the name "Lists", the same name the tests hand to TfrxPrinter, so raw
  // jobs and the driver dialog can be checked against it.
  TListDevice(TPrinterCaps Caps, std::shared_ptr<TJobLog> Log) : TRecordingDevice("Lists", Caps, std::move(Log)) {}
  // DMPAPER_USER sits in the middle on purpose: the printer has to fold it into its own first
  // entry, so these three papers give a list of three and not four.
  std::vector<short> Papers() const override { return {DMPAPER_A4, DMPAPER_USER, DMPAPER_LETTER}; }
  std::vector<TPrintBin> Bins() const override {
    return {{DMBIN_AUTO, "Auto"}, {DMBIN_UPPER, "Upper tray"}, {DMBIN_MANUAL, "Manual feed"}};
  }
};

// The printer owns its device through a unique_ptr, so a test cannot look into the device itself.
// The log is shared between both and stays readable whatever becomes of the printer.
struct PrinterTest : ::testing::Test {
  std::shared_ptr<TJobLog> Log = std::make_shared<TJobLog>();
  TfrxPrinter Make(TPrinterCaps Caps = printtest::RecorderCaps()) {
    return TfrxPrinter("Lists", "", std::make_unique<TListDevice>(Caps, Log));
  }
};

TEST_F(PrinterTest, MetricsComeFromTheDeviceCapsInMillimetres) {
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(printtest::RecorderCaps(), Log));
  p.LoadDeviceInfo();
  ASSERT_TRUE(p.DeviceInfoLoaded);
  EXPECT_EQ(p.Resolution.X, 300);
  EXPECT_NEAR(p.UnprintableLeft, 50 * 25.4 / 300, 1e-9);  // 4.23 mm
  EXPECT_NEAR(p.UnprintableTop, 60 * 25.4 / 300, 1e-9);   // 5.08 mm
  // 2480 dots at 300 dpi are 209.97 mm, not the nominal 210, so the expectation is worked out from
  // dots.
  EXPECT_NEAR(p.ActivePaperWidth, 2480 * 25.4 / 300, 1e-9);
  // The right margin is what remains after the left offset and the printable width: 50 + 2380 =
  // 2430 dots, which leaves 50 of 2480, or 4.23 mm.
  EXPECT_NEAR(p.UnprintableRight, (2480 - 2430) * 25.4 / 300, 1e-9);
  EXPECT_EQ(p.DefaultPaperSize, DMPAPER_A4);
  EXPECT_EQ(p.DefaultOrientation, poPortrait);
  // The lists keep their first entry and hold the device's custom paper and automatic bin once.
  ASSERT_EQ(p.PaperList()->Count(), 3);
  EXPECT_EQ(p.PaperList()->Strings(0), ReportResources()->TextOf("prCustom"));
  EXPECT_EQ(p.PaperList()->Strings(1), "A4");
  EXPECT_EQ(p.PaperIndexOf(DMPAPER_USER), 0);
  ASSERT_EQ(p.BinList()->Count(), 3);
  EXPECT_EQ(p.BinIndexOf(DMBIN_AUTO), 0);
  EXPECT_EQ(p.BinNumberOf("Manual feed"), DMBIN_MANUAL);
  // Loading again reads nothing twice.
  p.LoadDeviceInfo();
  EXPECT_EQ(p.PaperList()->Count(), 3);
}

TEST_F(PrinterTest, ADeviceWithoutResolutionIsNotAValidPrinter) {
  TPrinterCaps caps = printtest::RecorderCaps();
  // Metrics are dots * 25.4 / dpi, so a resolution of zero gives no usable measure and loading has
  // to stop with an error.
  caps.DpiX = caps.DpiY = 0;
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(caps, Log));
  try {
    p.LoadDeviceInfo();
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "所选打印机无效");
  }
  // A failed load leaves the printer as it was before: not marked as loaded, and its paper list
  // holding just the entry it starts with.
  EXPECT_FALSE(p.DeviceInfoLoaded);
  EXPECT_EQ(p.PaperList()->Count(), 1);
}

TEST_F(PrinterTest, ACustomPaperMeasuresAsA4AndReachesTheDeviceInTenthsOfAMillimetre) {
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(printtest::RecorderCaps(), Log));
  p.LoadDeviceInfo();
  // Width and height are in millimetres and are kept as passed: landscape does not swap 120 and
  // 80, it only turns the margins.
  p.ApplyViewSettings(DMPAPER_USER, poLandscape, 120, 80);
  EXPECT_EQ(p.ActivePaper, DMPAPER_USER);
  EXPECT_EQ(p.ActivePaperWidth, 120);
  EXPECT_EQ(p.ActivePaperHeight, 80);
  EXPECT_NEAR(p.UnprintableLeft, 60 * 25.4 / 300, 1e-9);  // A4's margins, turned
  // View settings leave the device mode on A4. The custom size reaches the mode only through
  // ApplyPrintSettings, below.
  EXPECT_EQ(p.DeviceMode().dmPaperSize, DMPAPER_A4);

  p.StartJob();
  // Settings applied after the job has started still count for the next sheet, because the mode is
  // recorded per sheet.
  p.ApplyPrintSettings(DMPAPER_USER, poPortrait, 120, 80, 7, 1, 1);
  p.StartSheet();
  p.FinishSheet();
  p.FinishJob();
  ASSERT_EQ(Log->PageModes.size(), 1u);
  EXPECT_EQ(Log->PageModes[0].dmPaperSize, DMPAPER_USER);
  // The device mode counts in tenths of a millimetre: 120 mm becomes 1200 and 80 mm becomes 800.
  EXPECT_EQ(Log->PageModes[0].dmPaperWidth, 1200);
  EXPECT_EQ(Log->PageModes[0].dmPaperLength, 800);
}

TEST_F(PrinterTest, PrintSettingsWriteBinDuplexAndCopiesByTheirRules) {
  struct Case {
    int Bin, Duplex, Copies, Override;
    short ExpectBin, ExpectDuplex;
  };
  // The rows run in order on one printer and build on each other. The second expects source 2
  // because the first wrote it, and the last expects simplex because duplex 1 keeps what the row
  // before it set. Reordering them changes the expected values.
  const Case cases[] = {
      {2, 1, 1, -1, 2, DMDUP_SIMPLEX},   // duplex 1 leaves the device's setting
      // Bin 7 never writes the source: it stays the one the page before set.
      {7, 2, 3, -1, 2, DMDUP_VERTICAL},
      {1, 3, 1, -1, 1, DMDUP_HORIZONTAL},
      {1, 4, 1, -1, 1, DMDUP_SIMPLEX},   // 4 is simplex
      {1, 1, 2, 4, 4, DMDUP_SIMPLEX},    // the driver dialog's bin wins
  };
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(printtest::RecorderCaps(), Log));
  p.LoadDeviceInfo();
  for (const Case& c : cases) {
    // -1 means no override, so the page's own bin applies. Any earlier override is cleared here
    // for each row.
    p.BinOverride = c.Override;
    p.ApplyPrintSettings(DMPAPER_A4, poPortrait, 210, 297, c.Bin, c.Duplex, c.Copies);
    EXPECT_EQ(p.DeviceMode().dmDefaultSource, c.ExpectBin) << c.Bin << "/" << c.Duplex;
    EXPECT_EQ(p.DeviceMode().dmDuplex, c.ExpectDuplex) << c.Bin << "/" << c.Duplex;
    EXPECT_EQ(p.DeviceMode().dmCopies, c.Copies);
  }
}

TEST_F(PrinterTest, EachSheetIsRecordedAtTheDevicesResolutionWithItsOwnMode) {
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(printtest::RecorderCaps(), Log));
  p.LoadDeviceInfo();
  p.DocumentTitle = "Invoices";
  p.ApplyPrintSettings(DMPAPER_A4, poPortrait, 210, 297, 7, 1, 1);
  p.StartJob();
  EXPECT_TRUE(p.JobRunning);
  p.StartSheet();
  p.Canvas()->TextOut(100, 100, "portrait");
  p.FinishSheet();
  // The paper is still given as 210 x 297; the orientation alone turns the sheet. The call has to
  // come before StartSheet, which fixes the size of the recorded page.
  p.ApplyPrintSettings(DMPAPER_A4, poLandscape, 210, 297, 7, 1, 1);
  p.StartSheet();
  p.Canvas()->TextOut(100, 100, "landscape");
  p.FinishSheet();
  p.FinishJob();
  EXPECT_FALSE(p.JobRunning);
  // Two sheets make one job: a single begin carrying the document title, one page event per sheet
  // and a single end.
  EXPECT_EQ(Log->Events, (std::vector<String>{"begin Invoices", "page", "page", "end"}));
  ASSERT_EQ(Log->Pages.size(), 2u);
  EXPECT_EQ(Log->Pages[0]->Dpi(), 300);
  EXPECT_EQ(Log->Pages[0]->Width(), 2380);  // the printable area
  // The long side of A4, 297 mm, is 3508 dots at 300 dpi; the printable width is 120 dots less.
  EXPECT_EQ(Log->Pages[1]->Width(), 3388);  // turned
  EXPECT_NE(Log->Pages[1]->Text().find("landscape"), String::npos);
  // The first sheet keeps its portrait mode although the printer was turned afterwards, so each
  // sheet holds a copy of the mode and not a reference to it.
  EXPECT_EQ(Log->PageModes[0].dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(Log->PageModes[1].dmOrientation, DMORIENT_LANDSCAPE);
}

// The PDF printer takes each sheet as it is drawn, straight into its file; a job cancelled while
// a sheet is being drawn (a failure in the middle of a page) writes no file and leaves the
// printer ready for the next job.
TEST_F(PrinterTest, ThePdfPrinterTakesSheetsAsTheyAreDrawnAndACancelMidSheetWritesNothing) {
  TempFolder dir;
  const String file = dir / "list.pdf";
  TfrxPrinter pdf("PDF", "", CreatePdfPrintDevice());
  pdf.LoadDeviceInfo();
  pdf.OutputFileName = file;
  pdf.ApplyPrintSettings(DMPAPER_A4, poPortrait, 210, 297, 7, 1, 1);
  pdf.StartJob();
  pdf.StartSheet();
  pdf.Canvas()->TextOut(300, 300, "first sheet");
  pdf.FinishSheet();
  pdf.StartSheet();
  pdf.Canvas()->TextOut(300, 300, "second sheet");
  // One sheet is finished and one still open at this point; neither may reach the file.
  pdf.CancelJob();
  EXPECT_FALSE(pdf.JobRunning);
  EXPECT_FALSE(FileExists(file));

  // Neither the settings nor the file name are given again: both outlast the cancelled job.
  pdf.StartJob();
  for (const char* text : {"third sheet", "fourth sheet"}) {
    pdf.StartSheet();
    pdf.Canvas()->TextOut(300, 300, text);
    pdf.FinishSheet();
  }
  pdf.FinishJob();
  EXPECT_EQ(pdf.JobError(), "");
  std::vector<std::string> pages = printtest::PdfPages(std::string(file));
  // Exactly two pages also shows that the finished sheet of the cancelled job was not carried over
  // into this one.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("third sheet"), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("fourth sheet"), std::string::npos) << pages[1];
}

TEST_F(PrinterTest, RawJobsReachTheSpoolerOrAFileUnchangedAndThePdfPrinterRefusesThem) {
  // ESC @, ESC E, "Bold", a zero byte, "line", CR LF and a form feed.
  const std::string bytes("\x1b@\x1b\x45" "Bold\0line\r\n\x0c", 16);
  std::vector<std::string> spooled;
  String printer, title;
  TRawJobRunner old = SetRawJobRunner([&](const String& P, const String& T, const std::string& Data) {
    printer = P;
    title = T;
    spooled.push_back(Data);
  });
  // Puts the old runner back even when an ASSERT leaves the test early; the installed one refers
  // to locals of this test.
  TScopeExit back([&] { SetRawJobRunner(old); });
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(printtest::RecorderCaps(), Log));
  p.LoadDeviceInfo();
  p.DocumentTitle = "Labels";
  p.StartRawJob();
  // The data goes in as two pieces, 5 and 11 bytes, yet the runner must be called once with all 16
  // joined.
  p.SendRawData(bytes.substr(0, 5));
  p.SendRawData(bytes.substr(5));
  p.FinishRawJob();
  ASSERT_EQ(spooled.size(), 1u);
  EXPECT_EQ(spooled[0], bytes);
  EXPECT_EQ(printer, "Lists");
  EXPECT_EQ(title, "Labels");
  EXPECT_TRUE(Log->Events.empty());  // nothing was drawn

  TempFolder dir;
  // With a file name set, the same raw job goes to the file and bypasses the runner, which is why
  // the spooled count stays at 1 below.
  p.OutputFileName = dir / "raw.prn";
  p.StartRawJob();
  p.SendRawData(bytes);
  p.FinishRawJob();
  // Binary mode keeps CR LF and the zero byte comparable byte for byte on every platform.
  std::ifstream in(std::string(dir / "raw.prn"), std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), bytes);
  EXPECT_EQ(spooled.size(), 1u);

  TfrxPrinter pdf("PDF", "", CreatePdfPrintDevice());
  pdf.LoadDeviceInfo();
  EXPECT_THROW(pdf.StartRawJob(), EPrinter);
}

TEST_F(PrinterTest, TheDriverDialogsPaperSourceWinsUntilTheJobEnds) {
  TfrxPrinter p("Lists", "", std::make_unique<TListDevice>(printtest::RecorderCaps(), Log));
  p.LoadDeviceInfo();
  {
    TDialogScript person;
    person.Answer([](TDialogRequest& r) {
      // Returning false leaves other kinds of dialog unanswered. The chosen tray is passed by
      // name, and the printer has to turn it into its bin number.
      if (r.Kind != dkPrinterSetup) return false;
      r.Value = "Manual feed";
      r.Result = 1;
      return true;
    });
    p.ShowDeviceSetup();
    EXPECT_EQ(person.Asked().at(0).Printer, "Lists");
  }
  EXPECT_EQ(p.BinOverride, DMBIN_MANUAL);
  {
    TDialogScript person;
    person.Cancel();
    // Cleared first, since the accepted dialog above left DMBIN_MANUAL; only then does -1
    // afterwards show that a cancel sets nothing.
    p.BinOverride = -1;
    p.ShowDeviceSetup();
    EXPECT_EQ(p.BinOverride, -1);
  }
}

// ---------------------------------------------------------------- the list

struct PrinterListTest : ::testing::Test {
  std::shared_ptr<TJobLog> Log = std::make_shared<TJobLog>();
  std::unique_ptr<TPrinterSource> Old;  // the source before the first Use
  bool Saved = false;
  // Can be called repeatedly in one test. Only the first call keeps the source it replaced,
  // because later calls get back a source of the test's own. The reset is needed so that the list
  // is filled from the new source.
  void Use(std::vector<String> Names, bool WithPdf, int Default) {
    auto previous = SetPrinterSource(std::make_unique<printtest::TTestSource>(std::move(Names), Log, WithPdf, Default));
    if (!Saved) Old = std::move(previous);
    Saved = true;
    ResetReportPrinters();
  }
  void TearDown() override {
    // The flag decides, not Old, so a source that was null before is put back as well.
    if (Saved) SetPrinterSource(std::move(Old));
    ResetReportPrinters();
  }
};

TEST_F(PrinterListTest, TheListHoldsTheSourcesPrintersAndSelectsTheDefault) {
  struct Case {
    std::vector<String> Names;
    bool Pdf;
    int Default;
    int Count;
    bool System;
    String Selected;
  };
  // The count includes the PDF printer: two names plus PDF make 3. With no names and no PDF the
  // list still holds one virtual entry, so there is a current printer even though
  // HasSystemPrinters is false.
  const Case cases[] = {
      {{"Laser", "Office"}, true, 1, 3, true, "Office"},
      {{"Laser", "Office"}, true, -1, 3, true, "Laser"},  // no default: the first, never none
      {{}, true, 0, 1, true, "PDF"},
      {{}, false, 0, 1, false, ReportResources()->TextOf("prVirtual")},
  };
  for (const Case& c : cases) {
    Use(c.Names, c.Pdf, c.Default);
    TfrxPrinters* list = ReportPrinters();
    EXPECT_EQ(list->Count(), c.Count);
    EXPECT_EQ(list->HasSystemPrinters(), c.System);
    ASSERT_NE(list->CurrentPrinter(), nullptr);
    EXPECT_EQ(list->CurrentPrinter()->DeviceName(), c.Selected);
    // The test never loads the device info itself; the selected printer must arrive with it
    // loaded.
    EXPECT_TRUE(list->CurrentPrinter()->DeviceInfoLoaded);
    EXPECT_EQ(list->PrinterNames()->Count(), c.Count);
  }
}

TEST_F(PrinterListTest, PrintersAreFoundByNameWhateverTheCase) {
  Use({"Laser", "Office"}, true, 0);
  TfrxPrinters* list = ReportPrinters();
  EXPECT_EQ(list->IndexOfName("office"), 1);
  EXPECT_EQ(list->IndexOfName("pdf"), 2);
  EXPECT_EQ(list->IndexOfName("Plotter"), -1);
  list->SelectPrinter(2);
  EXPECT_EQ(list->CurrentPrinter()->DeviceName(), "PDF");
  // Selecting 2 beforehand matters: it moves the selection off 0, so the fall back to the first
  // printer on -1 can be seen.
  list->SelectPrinter(-1);
  EXPECT_EQ(list->SelectedIndex(), 0);
}

}  // namespace
