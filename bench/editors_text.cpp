// Text layout and output of the text editors against bare Qt with the same font:
// (a) LayOutTextRows with word break over 10,000 texts of 20-400 mixed Chinese and Latin
//     characters at 150 px, against QFontMetrics::horizontalAdvance of every character of the
//     same texts;
// (b) DrawTextOutData of 200 texts into a bitmap, against QPainter::drawText in the same
//     rectangles of a QImage.
// (c) Text of a text editor written and read 100,000 times, against the platform edit.
// Prints each ratio with its goal.
#include "BenchText.h"
#include "BenchUtil.h"

#include "editors/cxEditTextUtils.h"
#include "editors/cxTextEdit.h"
#include "gui/Application.h"
#include "gui/Edit.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Both sides of each comparison work on the same input: one fixed set of generated texts, the same
// font face and pixel size, and the same rectangles. The bare Qt sides convert their texts to
// QString before timing starts, so their loops hold only measuring or drawing. The edit comparison
// runs a single template over two control classes, so the code around the control is identical.
// main starts the application, runs the benchmarks, prints the ratios by benchmark name and shuts
// the application down last.
const char* const kFace = "WenQuanYi Micro Hei";
constexpr int kPixels = 12, kWidth = 150;

// Texts of 20 to 400 characters: words of Latin letters and runs of Chinese characters.
std::vector<String> MakeTexts(int Count) {
  static const char* const kChinese[] = {"合", "同", "金", "额", "付", "款", "日", "期", "单", "位"};
  std::vector<String> texts;
  // A fixed seed makes every run produce the same texts, so times from different runs stay
  // comparable.
  unsigned seed = 12345;
  // A linear congruential generator: the unsigned product wraps around by definition, and the
  // result is 15 bits taken from the upper half, 0 to 32767. The comma makes the new seed take
  // effect before those bits are read.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < Count; ++i) {
    // The remainder is 0 to 380, which gives 20 to 400. This counts characters, not bytes: a
    // Chinese character adds three bytes to the string.
    const int length = 20 + int(next() % 381);
    String s;
    for (int n = 0; n < length; ++n) {
      // Of the ten values, 0 to 3 give a Chinese character, 4 to 8 a Latin letter and 9 a space,
      // so about one character in ten is a space at which a line can break.
      const unsigned r = next() % 10;
      if (r < 4)
        s += kChinese[next() % 10];
      else if (r < 9)
        s += char('a' + next() % 26);
      else
        s += ' ';
    }
    texts.push_back(s);
  }
  return texts;
}

const std::vector<String>& Texts() {
  // Built on the first call and then shared, so the returned reference stays valid for the rest of
  // the run.
  static const std::vector<String> texts = MakeTexts(10000);
  return texts;
}

QFont BareFont() {
  QFont f;
  f.setFamilies({kFace});
  f.setPixelSize(kPixels);
  return f;
}

void UseFont(TCanvas* Canvas) {
  Canvas->Font()->SetName(kFace);
  // A negative height asks for the character height in pixels without internal leading, which
  // matches setPixelSize(12) in BareFont. Changing one without the other would compare different
  // fonts.
  Canvas->Font()->SetHeight(-kPixels);
}

// ---------------------------------------------------------------- (a) layout

void BM_LayOutTextRowsWith(benchmark::State& state, bool Cold) {
  TBitmap bmp;
  // The bitmap only supplies a device context to measure with; nothing is drawn on it, so its size
  // does not matter.
  bmp.SetSize(10, 10);
  UseFont(bmp.Canvas());
  // Asks for a valid handle with the font applied before the handle is taken, since dc is then
  // used for measuring in every iteration.
  bmp.Canvas()->RequiredState({csHandleValid, csFontValid});
  HDC dc = bmp.Canvas()->Handle();
  TcxTextParams params;
  TcxTextRows rows;
  // Only the width is meant to shape the rows: 400 characters of about 12 pixels fill some 34 rows
  // at this width, far less than the height of 100000.
  const TRect rect{0, 0, kWidth, 100000};
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    // One measurer per pass, as a view prepares its layout once per paint.
    TcxDCTextMeasurer m(dc);
    // params carries the word-break flag into every LayOutTextRows call of the pass, so it has to
    // be filled before the first text.
    InitTextParams(m, tofWordBreak, params);
    long total = 0;
    for (const String& t : Texts()) {
      int count = 0;
      LayOutTextRows(m, t.c_str(), rect, 0, count, rows, params);
      total += count;
    }
    benchmark::DoNotOptimize(total);
  }
}
void BM_LayOutTextRows(benchmark::State& state) { BM_LayOutTextRowsWith(state, false); }
void BM_LayOutTextRowsCold(benchmark::State& state) { BM_LayOutTextRowsWith(state, true); }
BENCHMARK(BM_LayOutTextRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutTextRowsCold)->Unit(benchmark::kMillisecond);

void BM_BareAdvances(benchmark::State& state) {
  // This side only adds up character widths and never breaks lines, so it is a lower bound for the
  // measuring and not an equal task.
  const QFontMetrics fm(BareFont());
  std::vector<QString> texts;
  for (const String& t : Texts()) texts.push_back(QString::fromUtf8(t.data(), qsizetype(t.size())));
  for (auto _ : state) {
    long total = 0;
    for (const QString& t : texts)
      for (QChar c : t) total += fm.horizontalAdvance(c);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_BareAdvances)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (b) drawing

constexpr int kDrawn = 200;

// Keeps each rectangle inside the 400 x 560 targets of both sides: right is at most 249 + 150 =
// 399 and bottom at most 499 + 60 = 559. Text 199 lands at left 113, top 77.
TRect DrawRect(int i) { return Bounds((i * 37) % 250, (i * 23) % 500, kWidth, 60); }

void BM_DrawTextOutDataWith(benchmark::State& state, bool Cold) {
  TBitmap bmp;
  bmp.SetSize(400, 560);
  TCanvas* c = bmp.Canvas();
  UseFont(c);
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    for (int i = 0; i < kDrawn; ++i) {
      // A fresh object for each text, so no output data is carried over from the previous one.
      TcxTextOutData data;
      DrawTextOutData(c, data, Texts()[std::size_t(i)], DrawRect(i), tofWordBreak);
    }
    benchmark::DoNotOptimize(bmp.ScanLine(0));
  }
}
void BM_DrawTextOutData(benchmark::State& state) { BM_DrawTextOutDataWith(state, false); }
void BM_DrawTextOutDataCold(benchmark::State& state) { BM_DrawTextOutDataWith(state, true); }
BENCHMARK(BM_DrawTextOutData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTextOutDataCold)->Unit(benchmark::kMillisecond);

void BM_BareDrawText(benchmark::State& state) {
  QImage img(400, 560, QImage::Format_RGB32);
  std::vector<QString> texts;
  for (int i = 0; i < kDrawn; ++i) texts.push_back(QString::fromUtf8(Texts()[std::size_t(i)].c_str()));
  QPainter p(&img);
  p.setFont(BareFont());
  p.setPen(Qt::black);
  for (auto _ : state) {
    for (int i = 0; i < kDrawn; ++i) {
      const TRect r = DrawRect(i);
      p.drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                 texts[std::size_t(i)]);
    }
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_BareDrawText)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (c) Text

constexpr int kTextRounds = 100000;

// Writes a changing text and reads it back, as a window writes and reads an amount.
template <class E> void WriteAndRead(benchmark::State& state) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* edit = new E(form.get());
  edit->SetParent(form.get());
  // The control is parented and its form shown before the loop, so this setup is not part of the
  // measured time.
  form->Show();
  static const char* const kTexts[] = {"1234.5", "合同金额 88", "0", "-17.25"};
  for (auto _ : state) {
    std::size_t total = 0;
    for (int i = 0; i < kTextRounds; ++i) {
      // The mask cycles through the four texts, so each write differs from the one before, even
      // across iterations: the last round uses index 3 and the next starts at 0. The mask relies
      // on the array having exactly four entries.
      edit->SetText(kTexts[i & 3]);
      total += edit->Text().size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_TextEditText(benchmark::State& state) { WriteAndRead<TcxTextEdit>(state); }
BENCHMARK(BM_TextEditText)->Unit(benchmark::kMillisecond);

void BM_PlatformEditText(benchmark::State& state) { WriteAndRead<TEdit>(state); }
BENCHMARK(BM_PlatformEditText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform the caller has already set. The call has to come before
  // InitApplication to have an effect.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  int rc = bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    // Each row holds the label, the measured benchmark, its base and the goal. The names must
    // match the registered functions; the rows without kept text share the base of the row above.
    bench::PrintRatioRows(times, {
        {"LayOutTextRows word break against bare per-character advances", "BM_LayOutTextRows", "BM_BareAdvances", 3},
        {"LayOutTextRows word break against bare per-character advances, no text kept between iterations", "BM_LayOutTextRowsCold",
         "BM_BareAdvances", 3},
        {"DrawTextOutData against QPainter::drawText", "BM_DrawTextOutData", "BM_BareDrawText", 2},
        {"DrawTextOutData against QPainter::drawText, no text kept between iterations", "BM_DrawTextOutDataCold",
         "BM_BareDrawText", 2},
        {"text editor Text written and read against the platform edit", "BM_TextEditText", "BM_PlatformEditText", 2},
    });
  });
  // Runs after the benchmarks have returned and destroyed their forms and bitmaps; rc holds their
  // result until then.
  DoneApplication();
  return rc;
}
