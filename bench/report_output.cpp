// Prepared report pages as output, against bare QPainter doing the same drawing. A list of
// 1,000 rows (21 A4 pages; each row four framed texts and a rule below them) is prepared
// before timing.
// - Print through the report's printer list to the PDF printer, without dialog, against
//   QPainter on a QPdfWriter drawing the same texts, frames and lines at the same places in the
//   same fonts (aim <= 3 x). The PDF's bytes per page are shown as a counter.
// - The whole way from a report file to a PDF: load the list's definition (.fr3), prepare it
//   over a data set of 1,000 rows and print it to the PDF printer, against the same bare
//   QPainter drawing (aim <= 1.05 x). Before timing, pdftotext reads both PDFs and the program
//   says whether their texts agree.
// - DrawPage of all 21 pages on a 96-dpi bitmap against QPainter drawing them into a QImage
//   (aim <= 3 x).
// Each of ours is timed with its peer in the same iterations (bench::MeasurePair), so both
// meet the same load of the machine; the peers also run alone for reference.
#include "BenchText.h"
#include "BenchPdf.h"
#include "BenchUtil.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "print/Printers.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxShapes.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <iterator>
#include <utility>

#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr Extended kRowHeight = 21;
constexpr int kColumns = 4;
constexpr Extended kColumnWidths[kColumns] = {120, 250, 160, 160};
constexpr Extended kMarginMm = 10;

String CellText(int Row, int Column) {
  switch (Column) {
    case 0: return "HT" + IntToStr(2024000 + Row);
    case 1: return Row % 2 ? "Shanghai Trading Co." : "Beijing Huaxin Technology";
    case 2: return IntToStr(1000 + Row * 37) + ".50";
    default: return "2024-0" + IntToStr(1 + Row % 9) + "-1" + IntToStr(Row % 10);
  }
}

// Where the PDFs are written: a memory-backed folder when the machine has one. The PDF printer
// makes its file durable before it puts it in place, as the system writes every file, and what
// a disk takes for that varies from machine to machine by more than drawing the pages costs;
// the bare peer writes without. Both sides write to the same folder.
// Each process writes into a folder of its own there: programs run side by side must not
// write or delete each other's files.
struct TOutputFolder {
  std::filesystem::path Path;
  TOutputFolder() {
    std::error_code e;
    const std::filesystem::path shm("/dev/shm");
    const bool memory = std::filesystem::is_directory(shm, e) && ::access(shm.c_str(), W_OK) == 0;
    Path = (memory ? shm : std::filesystem::temp_directory_path()) / ("kelm-bench-output-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Path);
  }
  ~TOutputFolder() {
    std::error_code e;
    std::filesystem::remove_all(Path, e);
  }
};

std::filesystem::path OutputFolder() {
  static TOutputFolder folder;
  return folder.Path;
}

// Rows per page: what fits between the margins.
int RowsPerPage() { return int(((297 - 2 * kMarginMm) * fr01cm) / kRowHeight); }
int PageCount() { return (kRows + RowsPerPage() - 1) / RowsPerPage(); }

using bench::TPdfOnly;

// The list, prepared page by page into the report's store.
class TListReport {
public:
  TListReport() {
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetLeftMargin(kMarginMm);
    page->SetRightMargin(kMarginMm);
    page->SetTopMargin(kMarginMm);
    page->SetBottomMargin(kMarginMm);
    auto* band = new TfrxMasterData(&Report);
    band->SetParent(page);
    band->SetName("Rows");
    band->SetHeight(kRowHeight);
    std::vector<TfrxMemoView*> cells;
    Extended x = 0;
    for (int c = 0; c < kColumns; ++c) {
      auto* m = new TfrxMemoView(&Report);
      m->SetParent(band);
      m->SetName("Cell" + IntToStr(c));
      m->SetBounds(x, 0, kColumnWidths[c], kRowHeight);
      m->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
      m->Font()->SetName("Arial");
      m->Font()->SetSize(9);
      cells.push_back(m);
      x += kColumnWidths[c];
    }
    auto* rule = new TfrxLineView(&Report);
    rule->SetParent(band);
    rule->SetName("Rule");
    rule->SetBounds(0, kRowHeight - 1, x, 0);
    TfrxPreviewPages& store = Store();
    store.AddSourcePage(page);
    store.BeginPass();
    for (int r = 0; r < kRows; ++r) {
      if (r % RowsPerPage() == 0) store.AddPage(page);
      band->SetTop((r % RowsPerPage()) * kRowHeight);
      for (int c = 0; c < kColumns; ++c) cells[std::size_t(c)]->SetText(CellText(r, c));
      store.AddObject(band);
    }
    Report.PrintOptions()->SetShowDialog(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
  }
  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }
  TfrxReport Report{nullptr};
};

TListReport& List() {
  static TListReport list;
  return list;
}

// The same page drawn with bare QPainter: texts in their cells, cell frames, the rule.
void PaintPage(QPainter& P, int Page, double Scale) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(int(std::lround(12 * Scale)));  // 9 pt at 96 dpi
  P.setFont(font);
  P.setPen(QPen(Qt::black, std::max(1.0, Scale)));
  const double left = kMarginMm * double(fr01cm) * Scale, top = kMarginMm * double(fr01cm) * Scale;
  const int first = Page * RowsPerPage(), last = std::min(kRows, first + RowsPerPage());
  for (int r = first; r < last; ++r) {
    double y = top + (r - first) * double(kRowHeight) * Scale;
    double x = left;
    for (int c = 0; c < kColumns; ++c) {
      QRectF cell(x, y, double(kColumnWidths[c]) * Scale, double(kRowHeight) * Scale);
      P.drawRect(cell);
      P.drawText(cell.adjusted(2 * Scale, Scale, -2 * Scale, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 QString::fromStdString(CellText(r, c)));
      x += double(kColumnWidths[c]) * Scale;
    }
    P.drawLine(QPointF(left, y + (double(kRowHeight) - 1) * Scale), QPointF(x, y + (double(kRowHeight) - 1) * Scale));
  }
}

void BarePdf(const std::filesystem::path& File);

// One run of our side, timed after the kept texts are forgotten when Cold; its seconds, or -1
// after SkipWithError when Run fails.
template <class FRun> auto OurRun(benchmark::State& state, bool Cold, const char* Failure, FRun Run) {
  return [&state, Cold, Failure, Run] {
    if (Cold) ForgetKeptText();
    const bench::Clock::time_point start = bench::Clock::now();
    if (Run()) return bench::Seconds(start, bench::Clock::now());
    state.SkipWithError(Failure);
    return -1.0;
  };
}

// The bare peer's PDF of the list, into its own file.
auto BareRun(const std::filesystem::path& File) {
  return [File] {
    BarePdf(File);
    return true;
  };
}

void BM_PrintToPdfWith(benchmark::State& state, bool Cold) {
  TListReport& list = List();
  auto old = SetPrinterSource(std::make_unique<TPdfOnly>());
  ResetReportPrinters();
  auto file = OutputFolder() / "kelm_bench_report_output.pdf";
  auto bareFile = OutputFolder() / "kelm_bench_report_output_pair.pdf";
  ReportPrinters()->CurrentPrinter()->OutputFileName = file.string();
  bench::MeasurePair(state, OurRun(state, Cold, "printing failed", [&list] { return list.Store().Print(); }), BareRun(bareFile));
  state.counters["pages"] = list.Store().Count();
  state.counters["pdf_bytes_per_page"] = double(std::filesystem::file_size(file)) / list.Store().Count();
  std::filesystem::remove(file);
  std::filesystem::remove(bareFile);
  SetPrinterSource(std::move(old));
  ResetReportPrinters();
}
void BM_PrintToPdf(benchmark::State& state) { BM_PrintToPdfWith(state, false); }
void BM_PrintToPdfCold(benchmark::State& state) { BM_PrintToPdfWith(state, true); }
BENCHMARK(BM_PrintToPdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintToPdfCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareQPainterToPdf(benchmark::State& state) {
  auto file = OutputFolder() / "kelm_bench_report_output_bare.pdf";
  for (auto _ : state) BarePdf(file);
  state.counters["pages"] = PageCount();
  state.counters["pdf_bytes_per_page"] = double(std::filesystem::file_size(file)) / PageCount();
  std::filesystem::remove(file);
}
BENCHMARK(BM_BareQPainterToPdf)->Unit(benchmark::kMillisecond);

// The list as a report definition over a data set "Rows" of 1,000 rows with the fields C0 to
// C3: the same band, texts, frames and rule, each text the expression of its field. Written
// once to a file; each run loads it into a new report.
class TListDefinition {
public:
  TListDefinition() {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("C0\nC1\nC2\nC3");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(kRows);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String& Field, Variant& v) {
      v = Variant(CellText(Rows.RecNo(), Field.empty() ? 0 : Field.back() - '0'));
    });
    TfrxReport design(nullptr);
    design.DataSets()->AddDataSet(&Rows);
    auto* page = new TfrxReportPage(&design);
    page->SetName("Page1");
    page->SetPaperSize(9);
    page->SetLeftMargin(kMarginMm);
    page->SetRightMargin(kMarginMm);
    page->SetTopMargin(kMarginMm);
    page->SetBottomMargin(kMarginMm);
    auto* band = new TfrxMasterData(page);
    band->SetName("Rows1");
    band->SetHeight(kRowHeight);
    band->SetDataSet(&Rows);
    Extended x = 0;
    for (int c = 0; c < kColumns; ++c) {
      auto* m = new TfrxMemoView(band);
      m->SetName("Cell" + IntToStr(c));
      m->SetBounds(x, 0, kColumnWidths[c], kRowHeight);
      m->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
      m->Font()->SetName("Arial");
      m->Font()->SetSize(9);
      m->SetText("[Rows.\"C" + IntToStr(c) + "\"]");
      x += kColumnWidths[c];
    }
    auto* rule = new TfrxLineView(band);
    rule->SetName("Rule");
    rule->SetBounds(0, kRowHeight - 1, x, 0);
    design.SaveToFile(File.string());
  }
  ~TListDefinition() { std::filesystem::remove(File); }

  // Load, prepare and print into Pdf; false when any step failed.
  bool LoadPreparePrint(const std::filesystem::path& Pdf) {
    TfrxReport report(nullptr);
    report.EngineOptions()->SetNewSilentMode(simSilent);
    if (!report.LoadFromFile(File.string())) return false;
    report.PrintOptions()->SetShowDialog(false);
    if (!report.Prepare()) return false;
    ReportPrinters()->CurrentPrinter()->OutputFileName = Pdf.string();
    return static_cast<TfrxPreviewPages*>(report.PreviewPages())->Print();
  }

  TfrxUserDataSet Rows{nullptr};
  std::filesystem::path File = OutputFolder() / "kelm_bench_report_output_list.fr3";
};

TListDefinition& Definition() {
  static TListDefinition definition;
  return definition;
}

// The PDF printer alone, for as long as the scope lasts.
class TPdfPrinterOnly {
public:
  TPdfPrinterOnly() : FOld(SetPrinterSource(std::make_unique<TPdfOnly>())) { ResetReportPrinters(); }
  ~TPdfPrinterOnly() {
    SetPrinterSource(std::move(FOld));
    ResetReportPrinters();
  }

private:
  std::unique_ptr<TPrinterSource> FOld;
};

void BM_LoadPreparePrintWith(benchmark::State& state, bool Cold) {
  TListDefinition& definition = Definition();
  TPdfPrinterOnly pdf;
  auto file = OutputFolder() / "kelm_bench_report_output_whole.pdf";
  auto bareFile = OutputFolder() / "kelm_bench_report_output_whole_pair.pdf";
  bench::MeasurePair(state,
                     OurRun(state, Cold, "load, prepare or print failed", [&definition, file] { return definition.LoadPreparePrint(file); }),
                     BareRun(bareFile));
  state.counters["pdf_bytes_per_page"] = double(std::filesystem::file_size(file)) / PageCount();
  std::filesystem::remove(file);
  std::filesystem::remove(bareFile);
}
void BM_LoadPreparePrint(benchmark::State& state) { BM_LoadPreparePrintWith(state, false); }
void BM_LoadPreparePrintCold(benchmark::State& state) { BM_LoadPreparePrintWith(state, true); }
BENCHMARK(BM_LoadPreparePrint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPreparePrintCold)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare peer's PDF of the list.
void BarePdf(const std::filesystem::path& File) {
  const double scale = 600.0 / 96;
  QPdfWriter w(QString::fromStdString(File.string()));
  w.setResolution(600);
  w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter p(&w);
  for (int page = 0; page < PageCount(); ++page) {
    if (page) w.newPage();
    PaintPage(p, page, scale);
  }
}

String PdfText(const std::filesystem::path& File) {
  std::string cmd = "pdftotext -enc UTF-8 '" + File.string() + "' - 2>/dev/null";
  std::FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return String();
  String out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  ::pclose(f);
  return out;
}

// pdftotext of the report's PDF and of the bare peer's: whether they read the same.
void CheckPdfTexts() {
  auto ours = OutputFolder() / "kelm_bench_report_output_check.pdf";
  auto bare = OutputFolder() / "kelm_bench_report_output_check_bare.pdf";
  bool printed;
  {
    TPdfPrinterOnly pdf;
    printed = Definition().LoadPreparePrint(ours);
  }
  BarePdf(bare);
  String a = printed ? PdfText(ours) : String(), b = PdfText(bare);
  std::printf("pdftotext of the report's PDF and of bare QPainter's: %s (%zu and %zu bytes of text)\n",
              !a.empty() && a == b ? "the same" : "DIFFERENT", a.size(), b.size());
  std::filesystem::remove(ours);
  std::filesystem::remove(bare);
}

void BareQPainterPages(QImage& Image) {
  for (int i = 0; i < PageCount(); ++i) {
    Image.fill(Qt::white);
    QPainter p(&Image);
    PaintPage(p, i, 1);
  }
}

void BM_DrawPagesWith(benchmark::State& state, bool Cold) {
  TListReport& list = List();
  TBitmap bmp;
  bmp.SetWidth(794);
  bmp.SetHeight(1123);
  QImage image(794, 1123, QImage::Format_RGB32);
  auto draw = [&list, &bmp] {
    for (int i = 0; i < list.Store().Count(); ++i) {
      bmp.Canvas()->Brush()->SetColor(clWhite);
      bmp.Canvas()->FillRect({0, 0, 794, 1123});
      list.Store().DrawPage(i, bmp.Canvas(), 1, 1, 0, 0);
    }
    return true;
  };
  bench::MeasurePair(state, OurRun(state, Cold, "drawing failed", draw), [&image] {
    BareQPainterPages(image);
    return true;
  });
}
void BM_DrawPages(benchmark::State& state) { BM_DrawPagesWith(state, false); }
void BM_DrawPagesCold(benchmark::State& state) { BM_DrawPagesWith(state, true); }
BENCHMARK(BM_DrawPages)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPagesCold)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peers alone, in loops of their own: they show what the pairing costs them.
void BM_BareQPainterPages(benchmark::State& state) {
  QImage image(794, 1123, QImage::Format_RGB32);
  for (auto _ : state) BareQPainterPages(image);
}
BENCHMARK(BM_BareQPainterPages)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  CheckPdfTexts();
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    const std::pair<const char*, const char*> rows[] = {
        {"BM_PrintToPdf", "printing 21 prepared pages to PDF against bare QPainter on QPdfWriter"},
        {"BM_PrintToPdfCold", "printing 21 prepared pages to PDF against bare QPainter on QPdfWriter, no text kept between iterations"},
        {"BM_LoadPreparePrint", "a 1,000-row list from its file to PDF (load, prepare, print) against bare QPainter on QPdfWriter"},
        {"BM_LoadPreparePrintCold",
         "a 1,000-row list from its file to PDF (load, prepare, print) against bare QPainter on QPdfWriter, no text kept between iterations"},
        {"BM_DrawPages", "drawing 21 prepared pages on a bitmap against bare QPainter on a QImage"},
        {"BM_DrawPagesCold", "drawing 21 prepared pages on a bitmap against bare QPainter on a QImage, no text kept between iterations"},
    };
    const double goals[] = {3.0, 3.0, 1.05, 1.05, 3.0, 3.0};
    for (std::size_t i = 0; i < std::size(rows); ++i) bench::PrintTimeRatio(times, rows[i].first, rows[i].second, goals[i]);
  });
}
