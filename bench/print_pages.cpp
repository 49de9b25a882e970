// Printing pages of a list to PDF: through the printer (each page recorded as a metafile and
// replayed onto the PDF writer) and the same cells and lines drawn with bare QPainter onto a
// PDF writer. The ratio of the two is printed at the end; recording should stay within 2 times
// the bare drawing.
#include "BenchText.h"
#include "BenchPdf.h"
#include "BenchUtil.h"
#include "print/Printers.h"
#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>

namespace {

// Prints a twenty-page ruled table in two ways, through TPrinter into a temporary file and through
// QPdfWriter into a memory buffer, and times whole documents. CellText and these constants feed
// both sides, so they place the same texts and rules. The printer side is run with and without a
// request before each document to drop kept text, and main compares both times with the single
// bare one. The table ends at 472 + 10 * 400 = 4472 across and 472 + 31 * 188 = 6300 down, inside
// an A4 page of about 4960 by 7016 dots at 600 dpi.
constexpr int kPages = 20, kCols = 10, kRows = 31, kLeft = 472, kTop = 472, kColWidth = 400, kRowHeight = 188;

// Only the codes depend on the page: page 2, row 1, column 4 gives 2024000 + 2000 + 14,
// "HT2026014". A page uses offsets up to 308, so the step of 1000 keeps codes distinct between
// pages.
String CellText(int page, int r, int c) {
  static const char* names[] = {"北京华信科技有限公司", "张三", "合同管理", "Shanghai Trading", "采购合同"};
  switch (c % 4) {
    case 0: return "HT" + std::to_string(2024000 + page * 1000 + r * kCols + c);
    case 1: return names[(r + c) % 5];
    case 2: return std::to_string(1000 + r * 37 + c) + ".50";
    default: return "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(c % 10);
  }
}

using bench::TPdfOnly;

void PrintWithLayer(TPrinter& p) {
  p.SetTitle("项目合同打印");
  p.BeginDoc();
  TCanvas* c = p.Canvas();
  c->Font()->SetName("宋体");
  c->Font()->SetSize(9);
  c->Brush()->SetStyle(bsClear);
  for (int page = 0; page < kPages; ++page) {
    // BeginDoc has already opened the first page, so twenty pages take nineteen calls.
    if (page) p.NewPage();
    // Taken again after NewPage, so no handle from the previous page is carried over.
    HDC dc = c->Handle();
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kCols; ++col) {
        TRect cell = Bounds(kLeft + col * kColWidth, kTop + r * kRowHeight, kColWidth, kRowHeight);
        // Leaves 20 dots free on either side, 360 of 400 for the text, as the bare rectangle does.
        InflateRect(cell, -20, 0);
        DrawText(dc, CellText(page, r, col), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      }
    // All rules of a page go out in one call: 32 horizontal and 11 vertical lines, 86 points, with
    // each count of 2 marking off one separate line.
    std::vector<TPoint> pts;
    std::vector<DWORD> counts;
    for (int r = 0; r <= kRows; ++r) {
      pts.push_back({kLeft, kTop + r * kRowHeight});
      pts.push_back({kLeft + kCols * kColWidth, kTop + r * kRowHeight});
      counts.push_back(2);
    }
    for (int col = 0; col <= kCols; ++col) {
      pts.push_back({kLeft + col * kColWidth, kTop});
      pts.push_back({kLeft + col * kColWidth, kTop + kRows * kRowHeight});
      counts.push_back(2);
    }
    c->PolyPolyline(pts, counts);
  }
  p.EndDoc();
}

// The device must already be open for writing. The painter is declared after the writer and so is
// destroyed first, which finishes the PDF before the function returns.
void PrintWithQPainter(QIODevice& out) {
  QPdfWriter w(&out);
  w.setResolution(600);
  // With zero margins the coordinates start at the paper's corner, so kLeft = 472 dots lies about
  // 20 mm in.
  w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter p(&w);
  QFont font;
  font.setFamilies({"WenQuanYi Micro Hei"});
  // 9 points at 600 dpi are 9 * 600 / 72 = 75 pixels, the size the printer side sets in points.
  font.setPixelSize(75);
  p.setFont(font);
  QFontMetrics fm(font);
  for (int page = 0; page < kPages; ++page) {
    if (page) w.newPage();
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kCols; ++col) {
        QRect rect(kLeft + col * kColWidth + 20, kTop + r * kRowHeight, kColWidth - 40, kRowHeight);
        QString s = QString::fromUtf8(CellText(page, r, col).c_str());
        // Shortening is done here because QPainter's drawText does not add an ellipsis itself.
        if (fm.horizontalAdvance(s) > rect.width()) s = fm.elidedText(s, Qt::ElideRight, rect.width());
        p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
      }
    std::vector<QLine> lines;
    for (int r = 0; r <= kRows; ++r)
      lines.emplace_back(kLeft, kTop + r * kRowHeight, kLeft + kCols * kColWidth, kTop + r * kRowHeight);
    for (int col = 0; col <= kCols; ++col)
      lines.emplace_back(kLeft + col * kColWidth, kTop, kLeft + col * kColWidth, kTop + kRows * kRowHeight);
    p.drawLines(lines.data(), int(lines.size()));
  }
}

void BM_PrinterToPdfWith(benchmark::State& state, bool Cold) {
  // The source is replaced for this run only; the previous one is kept and handed back at the end.
  auto old = SetPrinterSource(std::make_unique<TPdfOnly>());
  const std::filesystem::path file = bench::ProcessTempFile("kelm_bench_print.pdf");
  {
    // The inner block destroys the printer before its file is measured and removed, and before the
    // old source returns.
    TPrinter p;
    p.SetFileName(file.string());
    for (auto _ : state) {
      bench::ForgetKeptTextIf(Cold, state);
      PrintWithLayer(p);
    }
  }
  state.counters["pages"] = kPages;
  state.counters["kb"] = double(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
  SetPrinterSource(std::move(old));
}
void BM_PrinterToPdf(benchmark::State& state) { BM_PrinterToPdfWith(state, false); }
void BM_PrinterToPdfCold(benchmark::State& state) { BM_PrinterToPdfWith(state, true); }
BENCHMARK(BM_PrinterToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrinterToPdfCold)->Unit(benchmark::kMillisecond);

void BM_BareQPainterToPdf(benchmark::State& state) {
  for (auto _ : state) {
    // A new buffer for each iteration, so every document starts empty and the size is that of one
    // document.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    PrintWithQPainter(out);
    benchmark::DoNotOptimize(out.data().size());
  }
}
BENCHMARK(BM_BareQPainterToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, since the platform is chosen there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    // Ratio looks times up by name, so these strings must match the registered benchmark
    // functions.
    bench::PrintRatio("pages through the printer against bare QPainter PDF", times.Ratio("BM_PrinterToPdf", "BM_BareQPainterToPdf"),
                      2.0);
    bench::PrintRatio("pages through the printer against bare QPainter PDF, no text kept between iterations",
                      times.Ratio("BM_PrinterToPdfCold", "BM_BareQPainterToPdf"), 2.0);
  });
}
