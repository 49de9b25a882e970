// Printing metafiles: a report of 200 distinct EMFs (10 A4 pages of 20 pictures, each picture
// a drawing of a rectangle, an ellipse and a line of text, distinct by its colours) printed to
// the PDF printer — from putting the pictures into the report (their reading is forgotten
// between runs, so each run reads them) to the finished file — against bare QPainter drawing
// the same primitives: the player's own calls for each picture, recorded once into a QPicture
// before timing, replayed onto a QPdfWriter at the same places (goal 1.2 x). Before timing,
// both PDFs are read back by pdftotext and pdfimages, and the program says whether each holds
// the 200 texts and no image.
#include "BenchPdf.h"
#include "BenchUtil.h"
#include "MetafileSamples.h"

#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Graphics_p.h"
#include "gui/metafile/MetafilePlay_p.h"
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
#include <QtGui/QPicture>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kPages = 10, kPerPage = 20, kColumns = 4;
constexpr double kWidth = 160, kHeight = 80, kGap = 20;  // a picture's box, in report pixels (96 dpi)

// The N-th picture: the sample's drawing in colours of its own, and its number as text.
String Picture(int N) {
  using metafile_samples::Rgb;
  const std::string label = "Picture " + std::to_string(N);
  return metafile_samples::EmfWithText(std::u16string(label.begin(), label.end()), Rgb(255, N % 256, N / 256),
                                       Rgb(0, N % 256, 255));
}

const std::vector<String>& Pictures() {
  static const std::vector<String> pictures = [] {
    std::vector<String> out;
    for (int i = 0; i < kPages * kPerPage; ++i) out.push_back(Picture(i + 1));
    return out;
  }();
  return pictures;
}

QRectF Box(int I) {
  const int at = I % kPerPage;
  return {(at % kColumns) * (kWidth + kGap), (at / kColumns) * (kHeight + kGap), kWidth, kHeight};
}

std::filesystem::path OutputFolder() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("kelm-bench-metafiles-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

using bench::TPdfOnly;

// Ours: the report made, its pictures put in, prepared and printed to File.
bool PrintReport(const std::filesystem::path& File) {
  ForgetReadMetafiles();
  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.PrintOptions()->SetShowDialog(false);
  for (int page = 0; page < kPages; ++page) {
    auto* p = new TfrxReportPage(&report);
    p->SetName("Page" + std::to_string(page + 1));
    p->SetPaperSize(9);
    for (auto set : {&TfrxReportPage::SetLeftMargin, &TfrxReportPage::SetRightMargin, &TfrxReportPage::SetTopMargin,
                     &TfrxReportPage::SetBottomMargin})
      (p->*set)(0);
    auto* title = new TfrxReportTitle(p);
    title->SetName("Title" + std::to_string(page + 1));
    title->SetBounds(0, 0, 718, 500);
    for (int i = page * kPerPage; i < (page + 1) * kPerPage; ++i) {
      auto* v = new TfrxPictureView(title);
      v->SetName("Picture" + std::to_string(i + 1));
      const QRectF box = Box(i);
      v->SetBounds(box.x(), box.y(), box.width(), box.height());
      TStringStream bytes(Pictures()[std::size_t(i)]);
      bytes.SetPosition(0);
      v->LoadPictureFromStream(&bytes);
    }
  }
  if (!report.Prepare()) return false;
  ReportPrinters()->CurrentPrinter()->OutputFileName = File.string();
  return static_cast<TfrxPreviewPages*>(report.PreviewPages())->Print();
}

constexpr double kScale = 600.0 / 96;  // report pixels to the PDF writer's at 600 dpi
constexpr int kPageWidth = 4961, kPageHeight = 7016;  // A4 at 600 dpi

// Picture I's place on its page in the PDF writer's pixels.
QRectF PageBox(int I) {
  const QRectF box = Box(I);
  return {box.x() * kScale, box.y() * kScale, box.width() * kScale, box.height() * kScale};
}

// The player's calls for each picture, recorded once where the picture goes on its page.
const std::vector<QPicture>& Recorded() {
  static const std::vector<QPicture> recorded = [] {
    std::vector<QPicture> out(Pictures().size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const String& bytes = Pictures()[i];
      const std::shared_ptr<const TMetafileRecords> records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
      if (!records->Error().empty()) continue;  // an empty picture: the check below tells
      // The picture's device is the page: what lies outside a device is not drawn.
      out[i].setBoundingRect(QRect(0, 0, kPageWidth, kPageHeight));
      QPainter painter(&out[i]);
      records->Render(painter, PageBox(int(i)));
    }
    return out;
  }();
  return recorded;
}

// The peer: the recorded calls replayed onto a PDF writer's pages.
bool PrintBare(const std::filesystem::path& File) {
  QPdfWriter writer(QString::fromStdString(File.string()));
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  // A picture replays scaled from its own resolution to the device's: the calls were recorded
  // in the writer's pixels already.
  const QPicture& any = Recorded().front();
  painter.scale(qreal(any.logicalDpiX()) / writer.logicalDpiX(), qreal(any.logicalDpiY()) / writer.logicalDpiY());
  for (int i = 0; i < kPages * kPerPage; ++i) {
    if (i > 0 && i % kPerPage == 0) writer.newPage();
    painter.drawPicture(0, 0, Recorded()[std::size_t(i)]);
  }
  return painter.end();
}

// What a reader of the PDF finds: its texts "Picture <n>" and its images.
void Check(const char* Who, const std::filesystem::path& File) {
  auto run = [](const std::string& Command) {
    String out;
    if (FILE* p = ::popen(Command.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  };
  const String text = run("pdftotext '" + File.string() + "' - 2>/dev/null");
  int found = 0;
  for (int i = 1; i <= kPages * kPerPage; ++i) found += text.find("Picture " + std::to_string(i) + "\n") != String::npos;
  const String images = run("pdfimages -list '" + File.string() + "' 2>/dev/null");
  const int imageLines = int(std::count(images.begin(), images.end(), '\n')) - 2;
  std::printf("%s: %d of %d picture texts found by pdftotext, %d images, %lld bytes\n", Who, found,
              kPages * kPerPage, std::max(0, imageLines), (long long)std::filesystem::file_size(File));
}

void BM_PrintMetafiles(benchmark::State& state) {
  auto old = SetPrinterSource(std::make_unique<TPdfOnly>());
  ResetReportPrinters();
  const auto ours = OutputFolder() / "metafiles.pdf", bare = OutputFolder() / "metafiles-bare.pdf";
  bench::MeasurePair(
      state,
      [&] {
        if (PrintReport(ours)) return true;
        state.SkipWithError("printing failed");
        return false;
      },
      [&] {
        if (PrintBare(bare)) return true;
        state.SkipWithError("the peer failed");
        return false;
      });
  SetPrinterSource(std::move(old));
  ResetReportPrinters();
}
BENCHMARK(BM_PrintMetafiles)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  {
    auto old = SetPrinterSource(std::make_unique<TPdfOnly>());
    ResetReportPrinters();
    const auto ours = OutputFolder() / "check.pdf", bare = OutputFolder() / "check-bare.pdf";
    if (PrintReport(ours)) Check("report", ours);
    if (PrintBare(bare)) Check("peer", bare);
    SetPrinterSource(std::move(old));
    ResetReportPrinters();
  }
  const int result = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    bench::PrintTimeRatio(times, "BM_PrintMetafiles",
                          "printing a report of 200 distinct metafiles to PDF against QPainter replaying their "
                          "drawing calls onto QPdfWriter",
                          1.2);
  });
  std::error_code e;
  std::filesystem::remove_all(OutputFolder(), e);
  return result;
}
