// Printing a 10-column grid of 100 pages to PDF: the grid printer laying the pages out and
// recording them, then the recorded pages replayed onto the PDF printer; against the same
// cells and lines drawn with bare QPainter onto a PDF writer. Aim: within 2 to 3 times the bare
// drawing, and under 100 KB of recorded page per page.
#include "BenchText.h"
#include "BenchPdf.h"
#include "BenchUtil.h"
#include "core/Classes.h"
#include "data/MemDataSet.h"
#include "grid/DBGridEh.h"
#include "grid/PrViewEh.h"
#include "grid/PrnDbgeh.h"
#include "gui/Forms.h"
#include "print/Printers.h"
#include "gui/Application.h"
#include "gui/Screen.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <filesystem>

namespace {

// The bare side draws exactly kPages pages of kRowsPerPage rows. The grid side is only given the
// kRows = 31 * 100 = 3100 rows and breaks the pages itself, so a changed row height, title or
// footer can shift its count, which the "pages" counter shows.
constexpr int kCols = 10, kRowsPerPage = 31, kPages = 100, kRows = kRowsPerPage * kPages;

// Both sides take their texts from here, so a change alters both workloads alike. The column picks
// the kind by c % 4: row 2, column 4 gives "HT2024024" (2024000 + 2 * 10 + 4), and row 9, column 3
// gives "2024-01-13". The month stays one digit because r % 9 + 1 runs from 1 to 9.
String CellText(int r, int c) {
  static const char* names[] = {"北京华信科技有限公司", "张三", "合同管理", "Shanghai Trading", "采购合同"};
  switch (c % 4) {
    case 0: return "HT" + std::to_string(2024000 + r * kCols + c);
    case 1: return names[(r + c) % 5];
    case 2: return std::to_string(1000 + r * 37 + c) + ".50";
    default: return "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(c % 10);
  }
}

using bench::TPdfOnly;

// A grid of ten text columns over kRows rows, rows 30 pixels high, and its printer.
struct TGridSetup {
  // Form owns the other objects, the dataset and data source included, so deleting it frees them
  // all.
  TForm* Form;
  TDBGridEh* Grid;
  TPrintDBGridEh* Printer;
  TGridSetup() {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 800, 400);
    auto* ds = new TMemDataSet(Form);
    for (int c = 0; c < kCols; ++c) ds->FieldDefs()->Add("F" + std::to_string(c), ftString, 40);
    for (int r = 0; r < kRows; ++r) {
      std::vector<Variant> row;
      // One value per field, in the order of the field definitions above.
      for (int c = 0; c < kCols; ++c) row.push_back(Variant(CellText(r, c)));
      ds->AddRow(row);
    }
    auto* src = new TDataSource(Form);
    src->SetDataSet(ds);
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 780, 380);
    Grid->SetDataSource(src);
    ds->Open();
    // The columns are not added by hand but come from the dataset's fields, hence the widths are
    // set after Open.
    for (int c = 0; c < kCols; ++c) Grid->Columns()->Items(c)->SetWidth(64);
    Grid->SetRowHeight(30);
    Printer = new TPrintDBGridEh(Form);
    Printer->SetDBGridEh(Grid);
    Printer->Title()->SetText("项目合同打印");
    Printer->PageFooter()->CenterText()->SetText("第&[Page]页 共&[Pages]页");
    Printer->SetOptions({pghFitGridToPageWidth});
  }
  ~TGridSetup() { delete Form; }
};

// Shared body of the warm and cold variants; Cold drops kept text at the start of each iteration.
void BM_GridPrinterToPdfWith(benchmark::State& state, bool Cold) {
  auto old = SetPrinterSource(std::make_unique<TPdfOnly>());
  const std::filesystem::path file = bench::ProcessTempFile("kelm_bench_grid_print.pdf");
  TPrinter pdf;
  // The global printer points at a local from here on, so it has to be put back before this
  // function returns.
  TPrinter* oldPrinter = SetPrinter(&pdf);
  pdf.SetFileName(file.string());
  TGridSetup setup;
  // The preview has a form apart from the grid's, so it can be thrown away and rebuilt for the
  // heap measurement while the grid stays.
  auto* host = new TForm(Application);
  auto* box = new TPreviewBox(host);
  box->SetParent(host);
  double bytesPerPage = 0;
  int pages = 0;
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    TPrinterPreview* preview = box->Printer();
    setup.Printer->PrintGridTo(preview);
    pages = preview->PageCount();
    pdf.BeginDoc();
    for (int i = 1; i <= pages; ++i) {
      // BeginDoc has already started the first page; a NewPage there would leave it blank.
      if (i > 1) pdf.NewPage();
      TMetafile* page = preview->Page(i);
      // The target rectangle has the page's own size, so the recording is replayed unscaled.
      page->Draw(pdf.Canvas(), TRect{0, 0, page->Width(), page->Height()});
    }
    pdf.EndDoc();
  }
  // The heap the recorded pages hold: a fresh preview before and after one run.
  delete host;
  // The new form and box are built before the first heap reading, which leaves them out of the
  // difference.
  host = new TForm(Application);
  box = new TPreviewBox(host);
  box->SetParent(host);
  std::size_t before = mallinfo2().uordblks;
  setup.Printer->PrintGridTo(box->Printer());
  std::size_t after = mallinfo2().uordblks;
  // The sizes are unsigned, so a heap that did not grow would wrap to a huge number; that case and
  // zero pages report 0.
  bytesPerPage = pages && after > before ? double(after - before) / pages : 0;
  state.counters["pages"] = pages;
  state.counters["kb_per_page"] = bytesPerPage / 1024;
  delete host;
  SetPrinter(oldPrinter);
  std::filesystem::remove(file);
  SetPrinterSource(std::move(old));
}
void BM_GridPrinterToPdf(benchmark::State& state) { BM_GridPrinterToPdfWith(state, false); }
void BM_GridPrinterToPdfCold(benchmark::State& state) { BM_GridPrinterToPdfWith(state, true); }
BENCHMARK(BM_GridPrinterToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPrinterToPdfCold)->Unit(benchmark::kMillisecond);

// The same cells (ten columns of 400 px, rows of 188 px, 600 dpi) and lines with bare QPainter.
// Written to a file, as the grid's print is: the same output on both sides.
void BM_BareQPainterToPdf(benchmark::State& state) {
  // In pixels at 600 dpi: the table spans x from 472 to 472 + 10 * 400 = 4472, on an A4 page about
  // 4960 wide.
  constexpr int left = 472, top = 800, colW = 400, rowH = 188;
  const std::filesystem::path file = bench::ProcessTempFile("kelm_bench_bare_print.pdf");
  for (auto _ : state) {
    QFile out(QString::fromStdString(file.string()));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QPdfWriter w(&out);
    w.setResolution(600);
    // Set before the painter begins, so that it already holds for the first page. Without margins,
    // coordinates count from the paper's corner.
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    QFont font;
    font.setFamilies({"WenQuanYi Micro Hei"});
    // 75 pixels at 600 dpi are 9 points.
    font.setPixelSize(75);
    p.setFont(font);
    for (int page = 0; page < kPages; ++page) {
      if (page) w.newPage();
      p.drawText(QRect(left, 472, kCols * colW, 200), Qt::AlignCenter, QString::fromUtf8("项目合同打印"));
      // The row index runs on across pages: page 2, r 5 is row 2 * 31 + 5 = 67.
      for (int r = 0; r < kRowsPerPage; ++r)
        for (int c = 0; c < kCols; ++c)
          p.drawText(QRect(left + c * colW + 12, top + r * rowH + 12, colW - 24, rowH - 24),
                     Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(CellText(page * kRowsPerPage + r, c).c_str()));
      std::vector<QLine> lines;
      // The inclusive bounds add the closing edges: 32 horizontal and 11 vertical lines a page.
      for (int r = 0; r <= kRowsPerPage; ++r)
        lines.emplace_back(left, top + r * rowH, left + kCols * colW, top + r * rowH);
      for (int c = 0; c <= kCols; ++c)
        lines.emplace_back(left + c * colW, top, left + c * colW, top + kRowsPerPage * rowH);
      p.drawLines(lines.data(), int(lines.size()));
      p.drawText(QRect(left, 6500, kCols * colW, 200), Qt::AlignCenter,
                 QString::fromUtf8(("第" + std::to_string(page + 1) + "页 共100页").c_str()));
    }
    // Ending the painter completes the PDF, which must happen while the file is still open.
    p.end();
    out.close();
    benchmark::DoNotOptimize(out.size());
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_BareQPainterToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The 0 keeps a platform already set in the environment. Qt reads the variable when the
  // application is created, so this comes first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    bench::PrintRatio("grid printed to PDF against bare QPainter PDF", times.Ratio("BM_GridPrinterToPdf", "BM_BareQPainterToPdf"),
                      3.0);
    // The cold run is held against the same bare run and the same limit as the warm one.
    bench::PrintRatio("grid printed to PDF against bare QPainter PDF, no text kept between iterations",
                      times.Ratio("BM_GridPrinterToPdfCold", "BM_BareQPainterToPdf"), 3.0);
  });
  DoneApplication();
  return rc;
}
