// A report holding one large picture: an EMF of 1,000,000 rectangles (24 MB) in a picture object
// of a one-page report, read from its .fr3, prepared and printed to the PDF printer, against the
// player alone reading the same EMF and drawing it onto a PDF page of the toolkit's writer.
// - time: prepare+print against the player alone (goal 2 x), both sides writing a PDF file;
// - memory: each measurement in a process of its own. The report's: the peak resident memory
//   while it is prepared and printed (the peak is reset after the report is read), in a process
//   whose report holds the picture, less the same in a process whose report is the same without
//   the picture, against the picture's bytes (goal 5 x). The player's, for comparison: the
//   peak growth of a process holding the picture's bytes while it reads and draws them, plus
//   the bytes.
// Before timing, both PDFs are read back by pdfinfo and qpdf: each must be one page drawing the
// 1,000,000 rectangles.
#include "BenchPdf.h"
#include "BenchUtil.h"
#include "FreshProcess.h"
#include "MetafileSamples.h"
#include "PeakMemory.h"
#include "ReportTitlePage.h"

#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Graphics_p.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/Pictures.h"
#include "print/Printers.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/store/frxPreviewPages.h"

#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRectangles = 1000000;

std::shared_ptr<const TBytes> MakePicture() {
  const String emf = metafile_samples::EmfWithRectangles(kRectangles);
  return std::make_shared<const TBytes>(emf.begin(), emf.end());
}

// The picture's bytes, made once for the timed runs.
const std::shared_ptr<const TBytes>& PictureBytes() {
  static const std::shared_ptr<const TBytes> bytes = MakePicture();
  return bytes;
}

std::string Temp(const std::string& Name) { return bench::ProcessTempFile(Name); }

// A report of one A4 page whose title band holds a picture object filling the page's width;
// with Picture, that picture is in it.
void MakeReport(TfrxReport& Report, const TBytes* Picture) {
  Report.PrintOptions()->SetShowDialog(false);
  auto* title = AddTitlePage(Report, 720);
  auto* view = new TfrxPictureView(title);
  view->SetName("Picture1");
  view->SetBounds(0, 0, 718, 718);
  if (Picture) {
    TBytesStream bytes(*Picture);
    view->LoadPictureFromStream(&bytes);
  }
}

// The report's definition file. Nothing of the making stays: the picture made for it, and the
// reading of it, go.
std::string DefinitionFile(bool Picture) {
  const std::string file = Temp(Picture ? "picture-report.fr3" : "bare-report.fr3");
  {
    const std::shared_ptr<const TBytes> picture = Picture ? MakePicture() : nullptr;
    TfrxReport report{nullptr};
    MakeReport(report, picture.get());
    report.SaveToFile(file);
  }
  ForgetReadMetafiles();
  return file;
}

// Ours: the report prepared and printed to File.
bool PrepareAndPrint(TfrxReport& Report, const std::string& File) {
  ForgetReadMetafiles();
  if (!Report.Prepare()) return false;
  ReportPrinters()->CurrentPrinter()->OutputFileName = File;
  return static_cast<TfrxPreviewPages*>(Report.PreviewPages())->Print();
}

// The peer: the player reads the EMF and draws it onto an A4 page of a PDF writer at the place
// the report draws it (a square of 718 report pixels inside the page's margins).
bool PlayerAlone(const std::shared_ptr<const TBytes>& Picture, const std::string& File) {
  const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(Picture);
  if (!records->Error().empty()) return false;
  QPdfWriter writer(QString::fromStdString(File));
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  const double k = 600.0 / 96, margin = 10 * 3.77953 * k;
  records->Render(painter, QRectF(margin, margin, 718 * k, 718 * k));
  return painter.end();
}

// ---------------------------------------------------------------- memory, in processes of their own

// The files the measuring processes read: made by the program before it starts them, so that
// nothing of their making is in those processes.
struct TFiles {
  std::string Picture, Bare, Emf;
};
const TFiles& Files() {
  static const TFiles files = [] {
    TFiles f{DefinitionFile(true), DefinitionFile(false), Temp("picture.emf")};
    std::ofstream(f.Emf, std::ios::binary)
        .write(reinterpret_cast<const char*>(PictureBytes()->data()), std::streamsize(PictureBytes()->size()));
    return f;
  }();
  return files;
}

// Prints the peak resident kilobytes of preparing and printing the report read from File.
int MeasureReport(const std::string& File) {
  const std::string pdf = Temp("measured.pdf");
  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.LoadFromFile(File);
  report.PrintOptions()->SetShowDialog(false);
  ResetPeakResident();
  const bool done = PrepareAndPrint(report, pdf);
  const long peak = PeakResidentKb();
  std::filesystem::remove(pdf);
  if (!done) return 1;
  std::printf("%ld\n", peak);
  return 0;
}

// Prints the player's peak memory above a process without the picture, over the picture's
// size: the peak growth while it reads and draws the picture read from File, and the picture.
int MeasurePlayer(const std::string& File) {
  auto bytes = std::make_shared<TBytes>(std::filesystem::file_size(File));
  std::ifstream(File, std::ios::binary).read(reinterpret_cast<char*>(bytes->data()), std::streamsize(bytes->size()));
  const std::shared_ptr<const TBytes> picture = std::move(bytes);
  ResetPeakResident();
  const long before = PeakResidentKb();
  const std::string pdf = Temp("player.pdf");
  const bool done = PlayerAlone(picture, pdf);
  const long peak = PeakResidentKb();
  std::filesystem::remove(pdf);
  if (!done) return 1;
  const double size = double(picture->size());
  std::printf("%.3f\n", (double(peak - before) * 1024 + size) / size);
  return 0;
}

// The median of three runs of a measuring process; negative when one failed.
double MedianOfRuns(const std::string& Argument) {
  double runs[3];
  for (double& r : runs) r = RunInFreshProcess(Argument);
  std::sort(std::begin(runs), std::end(runs));
  return runs[0] < 0 ? -1 : runs[1];
}

void BM_PrepareAndPrint(benchmark::State& state) {
  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.LoadFromFile(Files().Picture);
  report.PrintOptions()->SetShowDialog(false);
  const std::string ours = Temp("ours.pdf"), bare = Temp("player.pdf");
  bench::MeasurePair(
      state,
      [&] {
        if (PrepareAndPrint(report, ours)) return true;
        state.SkipWithError("preparing or printing failed");
        return false;
      },
      [&] {
        if (PlayerAlone(PictureBytes(), bare)) return true;
        state.SkipWithError("the player failed");
        return false;
      });
  std::filesystem::remove(ours);
  std::filesystem::remove(bare);
}
BENCHMARK(BM_PrepareAndPrint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  auto old = SetPrinterSource(std::make_unique<bench::TPdfOnly>());
  ResetReportPrinters();
  // A measuring process: "--report=<file>" or "--player=<file>".
  if (argc == 2 && std::strncmp(argv[1], "--report=", 9) == 0) return MeasureReport(argv[1] + 9);
  if (argc == 2 && std::strncmp(argv[1], "--player=", 9) == 0) return MeasurePlayer(argv[1] + 9);
  {
    // Both sides write a PDF of one page.
    const std::string ours = Temp("check.pdf"), bare = Temp("check-player.pdf");
    TfrxReport report{nullptr};
    MakeReport(report, PictureBytes().get());
    const bool printed = PrepareAndPrint(report, ours), played = PlayerAlone(PictureBytes(), bare);
    const int pages[2] = {printed ? bench::PdfPages(ours) : -1, played ? bench::PdfPages(bare) : -1};
    const long rectangles[2] = {printed ? bench::PdfRectangles(ours) : -1, played ? bench::PdfRectangles(bare) : -1};
    std::printf("report: %d page(s) by pdfinfo, %ld rectangles by qpdf; player: %d page(s), %ld rectangles\n",
                pages[0], rectangles[0], pages[1], rectangles[1]);
    std::filesystem::remove(ours);
    std::filesystem::remove(bare);
    // The page's white background is one rectangle more.
    if (pages[0] != 1 || pages[1] != 1 || rectangles[1] < kRectangles || rectangles[0] < kRectangles) return 1;
  }
  const double picture = MedianOfRuns("--report=" + Files().Picture), bare = MedianOfRuns("--report=" + Files().Bare);
  const double player = MedianOfRuns("--player=" + Files().Emf);
  const double bytes = double(PictureBytes()->size());
  const double memory = picture > 0 && bare > 0 ? (picture - bare) * 1024 / bytes : 0;
  std::printf("the player alone drawing it onto a PDF page: peak memory above no picture / picture bytes %.2f\n",
              player);
  const int result = bench::RunBenchmarks(argc, argv, [memory](const bench::TTimesReporter& times) {
    bench::PrintRatio("report with 24 MB EMF peak memory above bare report / picture bytes", memory, 5);
    bench::PrintTimeRatio(times, "BM_PrepareAndPrint", "prepare+print / player alone", 2);
    return memory > 0;
  });
  SetPrinterSource(std::move(old));
  for (const std::string& f : {Files().Picture, Files().Bare, Files().Emf}) std::filesystem::remove(f);
  return result;
}
