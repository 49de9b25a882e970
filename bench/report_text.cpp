// Report text objects against Qt's own text layout, on 10,000 memos of 200 to 2,000 mixed
// Chinese and Latin characters in a box 60 mm wide:
// (a) CalcHeight of every memo against QTextLayout breaking the same texts at the same pixel
//     size and width (aim <= 3 x);
// (b) DrawOnCanvas of 40 memos onto a 96-dpi bitmap at zoom 1 against QPainter::drawText with
//     word wrap of the same texts in the same rectangles (aim <= 3 x);
// (c) FitPart over a memo of 20 pages against the same QTextLayout walk, page by page
//     (aim <= 3 x).
#include "BenchText.h"
#include "BenchUtil.h"
#include "core/StrUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxReport.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times report memos against Qt on one shared set of generated texts, pairing each memo job with a
// Qt benchmark that does the same work at the same box width. Memos, Qt strings and fonts are
// prepared before the timing loops, so only measuring, drawing or splitting is timed. The memo
// jobs run twice, plain and cold, and the flag goes to bench::ForgetKeptTextIf at the start of an
// iteration. The long text for splitting is joined from the same memos. main sets up the
// application, runs the benchmarks and then looks up their times by name to print the ratios.
constexpr int kMemos = 10000;
constexpr int kDrawn = 40;
constexpr double kWidthPx = 60 / 25.4 * 96;  // 60 mm at 96 dpi
constexpr int kFontSize = 9;                 // points
constexpr int kFontPx = 12;                  // 9 points at 96 dpi
// Pixels added to kFontPx for a line, so the Qt walks count 12 + 2 = 14 pixels a line. MakeMemo
// does not pass it to the memo.
constexpr int kLineSpacing = 2;

// Deterministic texts: words of Latin letters and runs of Chinese characters, blanks between,
// now and then a line break.
const std::vector<String>& Texts() {
  // Built once on the first call and shared by reference afterwards. The callers fetch it before
  // their timing loops, so generating the texts is not measured.
  static const std::vector<String> texts = [] {
    static const char* const chinese[] = {"合同", "管理", "项目", "金额", "付款", "计划", "客户", "供应商",
                                          "仓库", "入库", "出库", "单据", "日期", "备注", "部门", "员工"};
    std::vector<String> all;
    // The fixed seed gives the same texts in every run, which keeps times comparable. Changing the
    // seed, or the number or order of next() calls, changes all texts that follow.
    unsigned seed = 12345;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      // Unsigned overflow in the line above wraps by definition. The upper bits are taken because
      // the low bits of such a generator repeat after short cycles; the result lies in 0 to 32767.
      return (seed >> 16) & 0x7FFF;
    };
    for (int m = 0; m < kMemos; ++m) {
      // The remainder is 0 to 1800, so the target length is 200 to 2000.
      int length = 200 + int(next() % 1801);
      String t;
      int chars = 0;
      // The target is checked only between words, so a text can run past it: at 199 of 200, a
      // Latin run of 9 letters and its separator bring the count to 209.
      while (chars < length) {
        if (next() % 3 == 0) {
          int n = 1 + int(next() % 3);
          for (int k = 0; k < n; ++k) t += chinese[next() % 16];
          chars += 2 * n;
        } else {
          int n = 2 + int(next() % 8);
          for (int k = 0; k < n; ++k) t += char('a' + next() % 26);
          chars += n;
        }
        // One separator in 40 on average is a line break. It must stay CR LF, because QtHeight and
        // the page walk split paragraphs at exactly that pair.
        if (next() % 40 == 0) t += "\r\n";
        else t += ' ';
        ++chars;
      }
      all.push_back(t);
    }
    return all;
  }();
  return texts;
}

QFont QtFont() {
  QFont f;
  // The second family supplies the Chinese characters that the first one lacks. Liberation Sans
  // has the same character widths as Arial, which the memos ask for, so lines can break at similar
  // places.
  f.setFamilies({"Liberation Sans", "WenQuanYi Micro Hei"});
  f.setPixelSize(kFontPx);
  f.setKerning(false);
  return f;
}

TfrxMemoView* MakeMemo(TfrxReport& Report, const String& Text, double Height) {
  auto* m = new TfrxMemoView(&Report);
  m->SetBounds(0, 0, kWidthPx, Height);
  m->Font()->SetName("Arial");
  m->Font()->SetSize(kFontSize);
  // With both gaps at zero the text gets the full box width, the same width that QtHeight passes
  // to its lines.
  m->SetGapX(0);
  m->SetGapY(0);
  m->SetText(Text);
  return m;
}

// The height QTextLayout gives a text broken at Width: lines and the same spacing.
double QtHeight(const QString& Text, const QFont& Font, double Width) {
  double h = 0;
  // An empty paragraph still yields one line, so a text ending in a line break counts 14 pixels
  // more for the empty piece after it.
  for (const QString& paragraph : Text.split("\r\n")) {
    QTextLayout layout(paragraph, Font);
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Setting the width is what breaks the line and decides where the next one starts, so it has
      // to come before the next createLine call.
      line.setLineWidth(Width);
      // Adds a fixed 14 pixels instead of the font's own line height, so the result is simply the
      // number of lines times 14: 10 lines give 140.
      h += kFontPx + kLineSpacing;
    }
    layout.endLayout();
  }
  return h;
}

// ---------------------------------------------------------------- (a) measuring

void BM_MemoCalcHeightWith(benchmark::State& state, bool Cold) {
  TfrxReport report(nullptr);
  std::vector<TfrxMemoView*> memos;
  for (const String& t : Texts()) memos.push_back(MakeMemo(report, t, 20));
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    double total = 0;
    for (TfrxMemoView* m : memos) total += double(m->CalcHeight());
    // Hands the sum to the benchmark library so the compiler cannot drop the measuring as unused
    // work.
    benchmark::DoNotOptimize(total);
  }
}
void BM_MemoCalcHeight(benchmark::State& state) { BM_MemoCalcHeightWith(state, false); }
void BM_MemoCalcHeightCold(benchmark::State& state) { BM_MemoCalcHeightWith(state, true); }
BENCHMARK(BM_MemoCalcHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoCalcHeightCold)->Unit(benchmark::kMillisecond);

void BM_QTextLayoutHeight(benchmark::State& state) {
  std::vector<QString> texts;
  for (const String& t : Texts()) texts.push_back(QString::fromUtf8(t.data(), qsizetype(t.size())));
  QFont font = QtFont();
  for (auto _ : state) {
    double total = 0;
    for (const QString& t : texts) total += QtHeight(t, font, kWidthPx);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_QTextLayoutHeight)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (b) drawing

constexpr int kDrawW = 1000, kDrawH = 1600;

// The boxes of the drawn memos: four columns, ten rows.
QRect DrawBox(int i) {
  // The width is cut from 226.77 to 226. The last box, i = 39, is column 3 and row 9: it starts at
  // 718, 1414 and ends at 944, 1564, inside the 1000 by 1600 bitmap.
  int w = int(kWidthPx), h = 150;
  return QRect(10 + (i % 4) * (w + 10), 10 + (i / 4) * (h + 6), w, h);
}

void BM_MemoDrawOnCanvasWith(benchmark::State& state, bool Cold) {
  TfrxReport report(nullptr);
  std::vector<TfrxMemoView*> memos;
  for (int i = 0; i < kDrawn; ++i) {
    TfrxMemoView* m = MakeMemo(report, Texts()[std::size_t(i)], 150);
    QRect r = DrawBox(i);
    // Replaces the bounds from MakeMemo with the whole-pixel box that the QPainter side also uses,
    // so both wrap at 226 pixels.
    m->SetBounds(r.x(), r.y(), r.width(), r.height());
    memos.push_back(m);
  }
  TBitmap page;
  page.SetPixelFormat(pf32bit);
  page.SetSize(kDrawW, kDrawH);
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    page.Canvas()->Brush()->SetColor(clWhite);
    // Clearing the page is timed on purpose, as the QPainter side also fills its image in each
    // iteration. It also stops text from piling up over earlier passes.
    page.Canvas()->FillRect(TRect{0, 0, kDrawW, kDrawH});
    for (TfrxMemoView* m : memos) m->DrawOnCanvas(page.Canvas(), 1, 1, 0, 0);
    benchmark::DoNotOptimize(page.Canvas()->Pixels(20, 20));
  }
}
void BM_MemoDrawOnCanvas(benchmark::State& state) { BM_MemoDrawOnCanvasWith(state, false); }
void BM_MemoDrawOnCanvasCold(benchmark::State& state) { BM_MemoDrawOnCanvasWith(state, true); }
BENCHMARK(BM_MemoDrawOnCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoDrawOnCanvasCold)->Unit(benchmark::kMillisecond);

void BM_QPainterDrawText(benchmark::State& state) {
  std::vector<QString> texts;
  for (int i = 0; i < kDrawn; ++i) {
    const String& t = Texts()[std::size_t(i)];
    texts.push_back(QString::fromUtf8(t.data(), qsizetype(t.size())));
  }
  QImage image(kDrawW, kDrawH, QImage::Format_RGB32);
  QFont font = QtFont();
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < kDrawn; ++i)
      p.drawText(DrawBox(i), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, texts[std::size_t(i)]);
    // Painting must be finished before the image is read on the next line.
    p.end();
    benchmark::DoNotOptimize(image.pixel(20, 20));
  }
}
BENCHMARK(BM_QPainterDrawText)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (c) splitting

constexpr double kPageHeight = 1000;

// About 20 pages of the box: texts joined until the layout is that high.
const String& LongText() {
  static const String text = [] {
    String t;
    QFont font = QtFont();
    double h = 0;
    for (const String& piece : Texts()) {
      t += piece + "\r\n";
      h += QtHeight(QString::fromUtf8(piece.data(), qsizetype(piece.size())), font, kWidthPx);
      // Stops at the first memo that takes the height over 20,000 pixels, which is at least 1,429
      // lines of 14. At 71 lines a page, the Qt walk therefore counts at least 21 pages.
      if (h > 20 * kPageHeight) break;
    }
    return t;
  }();
  return text;
}

void BM_MemoFitPartWith(benchmark::State& state, bool Cold) {
  TfrxReport report(nullptr);
  TfrxMemoView* m = MakeMemo(report, LongText(), kPageHeight);
  int pages = 0;
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    // Splitting uses up the text part by part, so each iteration sets the text again and resets
    // the part before it starts.
    m->SetText(LongText());
    m->ResetPart();
    pages = 0;
    // The limit of 1000 ends the loop even if FitPart stops making progress; a pages counter of
    // 1000 would show that.
    while (m->HasPartText() && pages < 1000) {
      // Gives the box its full page height again before each part, whatever height the previous
      // FitPart left.
      m->SetHeight(kPageHeight);
      m->FitPart();
      ++pages;
    }
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
}
void BM_MemoFitPart(benchmark::State& state) { BM_MemoFitPartWith(state, false); }
void BM_MemoFitPartCold(benchmark::State& state) { BM_MemoFitPartWith(state, true); }
BENCHMARK(BM_MemoFitPart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoFitPartCold)->Unit(benchmark::kMillisecond);

void BM_QTextLayoutPages(benchmark::State& state) {
  QString text = QString::fromUtf8(LongText().data(), qsizetype(LongText().size()));
  QFont font = QtFont();
  int pages = 0;
  for (auto _ : state) {
    // Starts at 1 because the first page is already open; the walk counts a page only when a line
    // no longer fits.
    pages = 1;
    double y = 0;
    for (const QString& paragraph : text.split("\r\n")) {
      QTextLayout layout(paragraph, font);
      QTextOption o;
      o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(o);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kWidthPx);
        if (y + kFontPx + kLineSpacing > kPageHeight) {
          ++pages;
          y = 0;
        }
        y += kFontPx + kLineSpacing;
      }
      layout.endLayout();
    }
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_QTextLayoutPages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to run before any benchmark, since Qt needs an application object for fonts and text
  // drawing.
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    // Each row gives a label, the measured benchmark, its peer and the aimed ratio. The names are
    // plain strings, so renaming a benchmark function means changing them here too.
    bench::PrintRatioRows(times, {
        {"10,000 memos measured by CalcHeight against QTextLayout", "BM_MemoCalcHeight", "BM_QTextLayoutHeight", 3.0},
        {"10,000 memos measured by CalcHeight against QTextLayout, no text kept between iterations", "BM_MemoCalcHeightCold",
         "BM_QTextLayoutHeight", 3.0},
        {"40 memos drawn by DrawOnCanvas against QPainter::drawText", "BM_MemoDrawOnCanvas", "BM_QPainterDrawText",
         3.0},
        {"40 memos drawn by DrawOnCanvas against QPainter::drawText, no text kept between iterations", "BM_MemoDrawOnCanvasCold",
         "BM_QPainterDrawText", 3.0},
        {"a 20-page memo split by FitPart against a QTextLayout walk", "BM_MemoFitPart", "BM_QTextLayoutPages", 3.0},
        {"a 20-page memo split by FitPart against a QTextLayout walk, no text kept between iterations", "BM_MemoFitPartCold",
         "BM_QTextLayoutPages", 3.0},
    });
  });
}
