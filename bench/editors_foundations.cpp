// The editor library's foundations against the least a program could do instead:
// (a) 10,000 drawing steps on a TcxCanvas (tiled fills, shaded frames, single-line texts, half
//     of them disabled) against bare QPainter drawing the same on a QImage;
// (b) CompareVariants on 1,000,000 pairs of mixed values against the platform's VarCompareValue,
//     both in every iteration;
// (c) SaveVariant and LoadVariant of 100,000 values against WriteBuffer and ReadBuffer of their
//     raw bytes.
// Prints each ratio with its goal.
#include "BenchText.h"
#include "BenchUtil.h"

#include "core/Streams.h"
#include "core/Variant.h"
#include "editors/cxGraphics.h"
#include "editors/cxVariants.h"
#include "gui/Graphics.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------- (a) drawing

constexpr int kSteps = 10000, kWidth = 400, kHeight = 300;
const char* const kText = "合同 HT2024";

// Spreads the steps over the picture without clipping: left stays below 340 and top below 270, so
// the 56 by 24 rectangle ends by 395 and 293 at most. Step 10 lies at (30, 230).
TRect StepRect(int i) { return Bounds((i * 37) % (kWidth - 60), (i * 23) % (kHeight - 30), 56, 24); }

// Coordinates run from 0 to 15, so each channel is at most 240 and fits its byte. Pixel (3, 5) is
// 48, 80, 96. Both sides build their tile from this.
COLORREF TileColour(int x, int y) { return RGB(x * 16, y * 16, (x ^ y) * 16); }

// Cold has the kept text forgotten in each iteration, so texts are prepared afresh; otherwise
// later iterations may profit from what earlier ones kept.
void BM_CxCanvasStepsWith(benchmark::State& state, bool Cold) {
  TBitmap target;
  target.SetSize(kWidth, kHeight);
  TBitmap tile;
  tile.SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tile.Canvas()->SetPixels(x, y, TColor(TileColour(x, y)));
  // Declared after the bitmap whose canvas it wraps, so it is destroyed first.
  TcxCanvas canvas(target.Canvas());
  canvas.Font()->SetName("宋体");
  // A negative height asks for the character height without the leading, here 12 pixels, to match
  // setPixelSize(12) on the bare side.
  canvas.Font()->SetHeight(-12);
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    for (int i = 0; i < kSteps; ++i) {
      const TRect r = StepRect(i);
      // The remainder picks the kind of step: 3,334 fills, 3,333 frames and 3,333 texts. The bare
      // painter uses the same remainder on the same rectangles, so a change here has to be made
      // there too.
      switch (i % 3) {
        case 0: canvas.FillArea(r, &tile); break;
        case 1: canvas.DrawShadedFrame(r, clBtnHighlight, clBtnShadow, cxBordersAll, 1); break;
        default:
          canvas.Brush()->SetColor(clWindow);
          // Texts alternate between enabled and disabled: step 2 gives 0 and is enabled, step 5
          // gives 1 and is disabled.
          canvas.OutputText(kText, r, txSingleLine | txAlignVCenter, (i / 3) % 2 == 0);
      }
    }
    benchmark::DoNotOptimize(target.ScanLine(0));
  }
}
void BM_CxCanvasSteps(benchmark::State& state) { BM_CxCanvasStepsWith(state, false); }
void BM_CxCanvasStepsCold(benchmark::State& state) { BM_CxCanvasStepsWith(state, true); }
BENCHMARK(BM_CxCanvasSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CxCanvasStepsCold)->Unit(benchmark::kMillisecond);

void BM_BareQPainterSteps(benchmark::State& state) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  QImage tile(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const COLORREF c = TileColour(x, y);
      // Taken apart and put together again because COLORREF holds red in its lowest byte and QRgb
      // holds blue there; a plain copy would swap the two.
      tile.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  const QBrush tiled(tile);
  QFont font;
  font.setFamilies({"WenQuanYi Micro Hei"});
  font.setPixelSize(12);
  const QString text = QString::fromUtf8(kText);
  const QColor light(255, 255, 255), shadow(128, 128, 128), window(255, 255, 255), ink(0, 0, 0);
  // One painter serves all iterations with its font set once, so the loop pays for drawing and pen
  // changes, not for setup.
  QPainter p(&img);
  p.setFont(font);
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      const TRect t = StepRect(i);
      const QRect r(t.Left, t.Top, t.Width(), t.Height());
      switch (i % 3) {
        case 0: p.fillRect(r, tiled); break;
        case 1:
          p.fillRect(r.x(), r.y(), 1, r.height(), light);
          p.fillRect(r.x(), r.y(), r.width(), 1, light);
          // right() and bottom() are the last pixels inside the rectangle: x = 30 with width 56
          // gives 85. Drawn after the light lines, the shadow wins the two corners where they
          // meet.
          p.fillRect(r.right(), r.y(), 1, r.height(), shadow);
          p.fillRect(r.x(), r.bottom(), r.width(), 1, shadow);
          break;
        default:
          if ((i / 3) % 2 == 0) {
            p.fillRect(r, window);
            p.setPen(ink);
            p.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine, text);
          } else {
            // Disabled text is two drawings: a light copy one pixel down and right, then the
            // shadow-coloured text over it. In the other order the light copy would cover the
            // text.
            p.setPen(light);
            p.drawText(r.translated(1, 1), Qt::AlignVCenter | Qt::TextSingleLine, text);
            p.setPen(shadow);
            p.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine, text);
          }
      }
    }
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_BareQPainterSteps)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (b) comparison

// Pairs as editors compare them: integers, floats, currency, texts, dates and Nulls, of the
// same and of mixed types, all of them comparable.
std::vector<std::pair<Variant, Variant>> MixedPairs() {
  // Each of the eight kinds gets 1,250 pairs. The small remainders on the right vary the outcome:
  // i = 0 compares 0 with 0, i = 8 compares 8 with 1.
  std::vector<std::pair<Variant, Variant>> pairs;
  for (int i = 0; i < 10000; ++i) {
    switch (i % 8) {
      case 0: pairs.emplace_back(Variant(i), Variant(i % 7)); break;
      case 1: pairs.emplace_back(Variant(i * 0.5), Variant(double(i % 11))); break;
      case 2: pairs.emplace_back(Variant(i), Variant(i * 0.25)); break;
      case 3: pairs.emplace_back(Variant("合同" + std::to_string(i)), Variant("合同" + std::to_string(i % 13))); break;
      case 4: pairs.emplace_back(Null(), Variant(i)); break;
      case 5: pairs.emplace_back(Variant(Currency::FromRaw(i * 100)), Variant(i)); break;
      case 6: pairs.emplace_back(Variant::FromDate(45000 + i), Variant::FromDate(45000 + i % 17)); break;
      default: pairs.emplace_back(Variant(true), Variant(i % 2 == 0)); break;
    }
  }
  return pairs;
}

// A million comparisons of the pairs through Compare.
template <class FCompare> bool CompareAll(const std::vector<std::pair<Variant, Variant>>& Pairs, FCompare Compare) {
  // Summing the results and handing the sum to DoNotOptimize keeps the compiler from dropping the
  // calls. 100 rounds over 10,000 pairs make the million.
  long sum = 0;
  for (int round = 0; round < 100; ++round)
    for (const auto& [a, b] : Pairs) sum += Compare(a, b);
  benchmark::DoNotOptimize(sum);
  return true;
}

// Both in every iteration (bench::MeasurePair), so the two meet the same load.
void BM_CompareVariants(benchmark::State& state) {
  const auto pairs = MixedPairs();
  bench::MeasurePair(
      state, [&pairs] { return CompareAll(pairs, [](const Variant& a, const Variant& b) { return CompareVariants(a, b); }); },
      [&pairs] { return CompareAll(pairs, [](const Variant& a, const Variant& b) { return VarCompareValue(a, b); }); });
}
// With manual time the report uses the seconds handed in by the pair measurement; the loop's own
// time would hold both sides together.
BENCHMARK(BM_CompareVariants)->UseManualTime()->Unit(benchmark::kMillisecond);

// VarCompareValue on its own, to show what the turns cost it.
void BM_VarCompareValue(benchmark::State& state) {
  const auto pairs = MixedPairs();
  for (auto _ : state) CompareAll(pairs, [](const Variant& a, const Variant& b) { return VarCompareValue(a, b); });
}
BENCHMARK(BM_VarCompareValue)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- (c) streams

constexpr int kValues = 100000;

// The kinds alternate by i % 4, 25,000 of each. BM_RawBuffers recomputes the kind from the index,
// so the order here must match its own.
std::vector<Variant> StreamValues() {
  std::vector<Variant> values;
  for (int i = 0; i < kValues; ++i) {
    switch (i % 4) {
      case 0: values.emplace_back(i * 37); break;
      case 1: values.emplace_back(i * 0.01); break;
      case 2: values.emplace_back("合同" + std::to_string(i)); break;
      default: values.emplace_back(i % 3 == 0); break;
    }
  }
  return values;
}

void BM_SaveLoadVariants(benchmark::State& state) {
  const auto values = StreamValues();
  // Lives outside the loop, so later iterations write over the memory that the first one made the
  // stream acquire.
  TMemoryStream s;
  for (auto _ : state) {
    s.SetPosition(0);
    for (const Variant& v : values) SaveVariant(&s, v);
    // Back to the start, or the first load would begin behind the last value saved.
    s.SetPosition(0);
    long n = 0;
    // The stream is read by count alone: exactly as many loads as there were saves, in the same
    // order.
    for (int i = 0; i < kValues; ++i) n += VarType(LoadVariant(&s));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SaveLoadVariants)->Unit(benchmark::kMillisecond);

// The same values as their raw bytes: integers and floats as they lie in memory, texts as a
// length and their bytes, Booleans as a byte.
void BM_RawBuffers(benchmark::State& state) {
  const auto values = StreamValues();
  struct TRaw {
    int Kind;
    Integer I;
    double D;
    String S;
    bool B;
  };
  std::vector<TRaw> raw;
  for (int i = 0; i < kValues; ++i) {
    const Variant& v = values[std::size_t(i)];
    // Each getter is called only for the kind it belongs to, so no text is asked for a number; the
    // fields of other kinds get a zero, an empty text or false.
    raw.push_back({i % 4, i % 4 == 0 ? v.AsInteger() : 0, i % 4 == 1 ? v.AsDouble() : 0,
                   i % 4 == 2 ? v.AsString() : String(), i % 4 == 3 && v.AsBoolean()});
  }
  TMemoryStream s;
  for (auto _ : state) {
    s.SetPosition(0);
    for (const TRaw& r : raw) {
      switch (r.Kind) {
        case 0: s.WriteBuffer(&r.I, 4); break;
        case 1: s.WriteBuffer(&r.D, 8); break;
        case 2: {
          // The length counts bytes, not characters: 合同2 has seven, so it takes 11 bytes in the
          // stream with its length.
          const Integer n = Integer(r.S.size());
          s.WriteBuffer(&n, 4);
          s.WriteBuffer(r.S.data(), n);
          break;
        }
        default: s.WriteBuffer(&r.B, 1);
      }
    }
    s.SetPosition(0);
    long n = 0;
    // The stream holds no type marks, so reading walks the same list again to know what comes
    // next. A different order would read a length as a number, or the reverse.
    for (const TRaw& r : raw) {
      switch (r.Kind) {
        case 0: {
          Integer i;
          s.ReadBuffer(&i, 4);
          n += i;
          break;
        }
        case 1: {
          double d;
          s.ReadBuffer(&d, 8);
          n += long(d);
          break;
        }
        case 2: {
          Integer len;
          s.ReadBuffer(&len, 4);
          // Sized first, then filled in place; the new string for each text is part of the timed
          // work.
          String text(std::size_t(len), '\0');
          s.ReadBuffer(text.data(), len);
          n += long(text.size());
          break;
        }
        default: {
          bool b;
          s.ReadBuffer(&b, 1);
          n += b;
        }
      }
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RawBuffers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is created, since the platform is chosen there; a value already in the
  // environment stays.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintRatioRows(times, {
        {"TcxCanvas fills, frames and texts against bare QPainter", "BM_CxCanvasSteps", "BM_BareQPainterSteps", 3},
        {"TcxCanvas fills, frames and texts against bare QPainter, no text kept between iterations", "BM_CxCanvasStepsCold",
         "BM_BareQPainterSteps", 3},
    });
    // A paired benchmark carries both times itself, so one name is enough here; the other ratios
    // need two.
    bench::PrintTimeRatio(times, "BM_CompareVariants", "CompareVariants against VarCompareValue", 1.5);
    bench::PrintRatioRows(times, {
        {"SaveVariant and LoadVariant against raw buffers", "BM_SaveLoadVariants", "BM_RawBuffers", 4},
    });
  });
}
