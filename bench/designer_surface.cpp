// The report designer's design surface on a page of 40 bands with 500 memos (every other one
// framed) and 40 lines, at zoom 1 with the centimetre grid:
// (a) a full repaint of the workspace against bare QPainter drawing the same grid lines,
//     rectangles, lines and texts into a QImage (aim <= 4 x);
// (b) the release after dragging 100 of the memos (rounding, band arrangement and
//     re-parenting) against setting as many memos' bounds and parents directly, in the same
//     iterations (aim <= 3 x).
#include "BenchText.h"
#include "BenchUtil.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kBands = 40;
constexpr int kMemos = 500;
// The drag takes memos i * 5 and the baseline i * 5 + 1, so the highest index used is 99 * 5 + 1 =
// 496; a kMoved above kMemos / 5 would run past the end of Memos.
constexpr int kMoved = 100;
constexpr int kWidth = 720, kBandHeight = 60;

class TBenchWorkspace : public TfrxDesignerWorkspace {
public:
  using TfrxDesignerWorkspace::TfrxDesignerWorkspace;
  using TfrxDesignerWorkspace::MouseDown;
  using TfrxDesignerWorkspace::MouseMove;
  using TfrxDesignerWorkspace::MouseUp;
};

// One page with its workspace, shared by the benchmarks of this program. The workspace gets
// Objects and Selected by address, so a benchmark changes the selection by editing Selected in
// place.
struct TSurface {
  TfrxReport Report{nullptr};
  TfrxReportPage* Page = nullptr;
  std::unique_ptr<TForm> Form;
  TBenchWorkspace* Ws = nullptr;
  TfrxDesignerWorkspace::TObjectList Objects, Selected;
  std::vector<TfrxBand*> Bands;
  std::vector<TfrxMemoView*> Memos;
  std::vector<TfrxLineView*> Lines;

  TSurface() {
    Page = new TfrxReportPage(&Report);
    Form = std::make_unique<TForm>(nullptr);
    Ws = new TBenchWorkspace(Form.get());
    Ws->SetParent(Form.get());
    Ws->SetLists(&Objects, &Selected);
    Ws->SetPage(Page);
    Ws->SetGridType(gkCm);
    Ws->SetGridX(frx_units::PixPerMM);
    Ws->SetGridY(frx_units::PixPerMM);
    for (int b = 0; b < kBands; ++b) {
      auto* band = new TfrxMasterData(Page);
      band->SetName("MasterData" + std::to_string(b + 1));
      // Bands start 80 apart, 60 for the band and 20 of gap for the caption strip above it: band 0
      // is put at 20, band 39 at 20 + 39 * 80 = 3140.
      band->SetBounds(0, 20 + b * (kBandHeight + 20), kWidth, kBandHeight);
      Bands.push_back(band);
      Objects.push_back(band);
    }
    for (int i = 0; i < kMemos; ++i) {
      TfrxBand* band = Bands[static_cast<size_t>(i % kBands)];
      auto* m = new TfrxMemoView(band);
      // The slot is the memo's place along its band. Memo 85 goes to band 5 as slot 2, at left 8 +
      // 2 * 54 = 116 and top 4; odd slots sit 24 lower. The last slot, 12, ends at 706, inside the
      // width of 720.
      int slot = i / kBands;
      m->SetBounds(8 + slot * 54, 4 + (slot % 2) * 24, 50, 20);
      m->SetText("Memo " + std::to_string(i));
      // With an even number of bands a memo's parity equals its band's, so framed memos fill whole
      // bands and the bands between have none.
      if (i % 2 == 0) m->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
      Memos.push_back(m);
      Objects.push_back(m);
    }
    for (int b = 0; b < kBands; ++b) {
      auto* l = new TfrxLineView(Bands[static_cast<size_t>(b)]);
      l->SetBounds(0, kBandHeight - 4, kWidth - 20, 0);
      Lines.push_back(l);
      Objects.push_back(l);
    }
    // Arranging comes before the height is taken, because the workspace is sized from where the
    // last band ends up.
    Ws->ArrangeBands();
    TfrxBand* last = Bands.back();
    Ws->SetBounds(0, 0, kWidth, static_cast<int>(last->Top() + last->Height()) + 10);
    Selected.push_back(Page);
  }
};

TSurface& Surface() {
  // Built on the first call, thus after main has run InitApplication; a namespace-scope object
  // would create its form before that. Callers share the object, so what one benchmark moves or
  // selects stays so for the next.
  static TSurface s;
  return s;
}

void BM_RepaintWith(benchmark::State& state, bool Cold) {
  TSurface& s = Surface();
  TBitmap bmp;
  bmp.SetSize(s.Ws->Width(), s.Ws->Height());
  TRect all{0, 0, s.Ws->Width(), s.Ws->Height()};
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    s.Ws->PaintTo(bmp.Canvas(), all);
    benchmark::DoNotOptimize(bmp.Canvas()->Pixels(10, 10));
  }
}
void BM_Repaint(benchmark::State& state) { BM_RepaintWith(state, false); }
void BM_RepaintCold(benchmark::State& state) { BM_RepaintWith(state, true); }
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintCold)->Unit(benchmark::kMillisecond);

// The same grid lines, band frames and strips with their captions, memo texts, frames and
// lines, drawn straight with QPainter.
void BM_QPainterRepaint(benchmark::State& state) {
  TSurface& s = Surface();
  struct TItem {
    QRect R;
    QString Text;
    bool Frame;
  };
  // Memo and band rectangles and texts are converted before the loop, which keeps that work out of
  // the baseline's time.
  std::vector<TItem> memos;
  for (TfrxMemoView* m : s.Memos)
    memos.push_back({QRect(int(m->AbsLeft()), int(m->AbsTop()), int(m->Width()), int(m->Height())),
                     QString::fromUtf8(m->Text().c_str()), m->Frame()->Typ().Contains(ftLeft)});
  std::vector<std::pair<QRect, QString>> bands;
  for (TfrxBand* b : s.Bands)
    bands.push_back({QRect(0, int(b->Top() - s.Ws->CaptionHeight()), int(b->Width()), int(b->Height() + s.Ws->CaptionHeight())),
                     QString::fromUtf8((b->KindName() + ": " + b->Name()).c_str())});
  QImage image(s.Ws->Width(), s.Ws->Height(), QImage::Format_RGB32);
  QFont bandFont("Tahoma", 8, QFont::Bold);
  QFont memoFont("Arial", 10);
  const double step = frx_units::PixPerMM;
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    // One loop serves both directions, so it runs to the longer side; lines past the shorter side
    // fall outside the image and are clipped.
    int far = std::max(image.width(), image.height());
    for (int k = 0; k * step < far; ++k) {
      // Steps are millimetres: k = 5 gets the paler grey, k = 10 the darker centimetre line, k = 7
      // none.
      if (k % 5 != 0) continue;
      p.setPen(k % 10 == 0 ? QColor(0xE8, 0xE8, 0xE8) : QColor(0xF8, 0xF8, 0xF8));
      int at = int(k * step + 0.5);
      p.drawLine(at, 0, at, image.height());
      p.drawLine(0, at, image.width(), at);
    }
    p.setFont(bandFont);
    for (const auto& [r, text] : bands) {
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawRect(r);
      // The fill begins one pixel inside the rectangle so that the grey outline just drawn stays
      // visible.
      p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 1, int(s.Ws->CaptionHeight()) - 1), QColor(0x00, 0xBB, 0xEE));
      p.setPen(Qt::black);
      p.drawText(r.left() + 6, r.top() + 14, text);
    }
    p.setFont(memoFont);
    for (const TItem& m : memos) {
      p.fillRect(m.R, Qt::white);
      p.setPen(Qt::black);
      if (m.Frame) p.drawRect(m.R);
      else {
        p.drawLine(m.R.topLeft(), m.R.topLeft() + QPoint(4, 0));
        p.drawLine(m.R.bottomRight(), m.R.bottomRight() - QPoint(4, 0));
      }
      p.drawText(m.R.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop, m.Text);
    }
    for (TfrxLineView* l : s.Lines) {
      int y = int(l->AbsTop());
      p.drawLine(int(l->AbsLeft()), y, int(l->AbsLeft() + l->Width()), y);
    }
    p.end();
    benchmark::DoNotOptimize(image.pixel(10, 10));
  }
}
BENCHMARK(BM_QPainterRepaint)->Unit(benchmark::kMillisecond);

// Every fifth memo is selected and dragged by two grid steps, alternately right and left;
// only the release is timed. In the same iterations (bench::MeasurePair, blocks of 20), as
// many other memos (the ones after each dragged one) get their bounds and parents set
// directly, moved by 2 mm alternately right and left.
void BM_ReleaseAfterDrag(benchmark::State& state) {
  TSurface& s = Surface();
  s.Selected.clear();
  std::vector<TfrxMemoView*> direct;
  for (int i = 0; i < kMoved; ++i) {
    // The groups are disjoint: 0, 5, ..., 495 are dragged and 1, 6, ..., 496 are set directly.
    s.Selected.push_back(s.Memos[static_cast<size_t>(i * 5)]);
    direct.push_back(s.Memos[static_cast<size_t>(i * 5 + 1)]);
  }
  TfrxMemoView* grip = s.Memos[0];
  int x = int(grip->AbsLeft()) + 20, y = int(grip->AbsTop()) + 10;
  int dir = 8;
  double directDir = 2 * frx_units::PixPerMM;
  auto release = [&] {
    // The order is that of a real drag: a move without a button, the press, a move with the button
    // held. The clock starts after these, so they cost the result nothing.
    s.Ws->MouseMove({}, x, y);
    s.Ws->MouseDown(mbLeft, {ssLeft}, x, y);
    s.Ws->MouseMove({ssLeft}, x + dir, y);
    const bench::Clock::time_point start = bench::Clock::now();
    s.Ws->MouseUp(mbLeft, {}, x + dir, y);
    const double seconds = bench::Seconds(start, bench::Clock::now());
    // The next press has to land on the memo where it now is, so x follows it. Turning dir round
    // brings the memos back every second run instead of walking them off the page.
    x += dir;
    dir = -dir;
    return seconds;
  };
  auto setDirectly = [&] {
    for (TfrxMemoView* m : direct) {
      m->SetBounds(m->Left() + directDir, m->Top(), m->Width(), m->Height());
      // The parent set is the one the memo already has, so the call is paid for while the object
      // tree stays as it was.
      m->SetParent(m->Parent());
    }
    directDir = -directDir;
    // The release lambda returns the seconds it measured itself, since its preparation must not
    // count; here the whole call is the work, so there is no time to return.
    return true;
  };
  bench::MeasurePair(state, release, setDirectly, {.Block = 20});
}
BENCHMARK(BM_ReleaseAfterDrag)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument, 0, keeps a platform already set in the environment. The call comes before
  // InitApplication because Qt chooses its platform plugin when the application object is created.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    // Both sides of this pair are measured in one benchmark, so one name is enough; the rows below
    // each name two separate benchmarks.
    bench::PrintTimeRatio(times, "BM_ReleaseAfterDrag", "release after dragging 100 memos against setting their bounds and parents", 3.0);
    bench::PrintRatioRows(times, {
        {"full repaint of 40 bands, 500 memos and 40 lines against bare QPainter", "BM_Repaint", "BM_QPainterRepaint", 4.0},
        {"full repaint of 40 bands, 500 memos and 40 lines against bare QPainter, no text kept between iterations", "BM_RepaintCold",
         "BM_QPainterRepaint", 4.0},
    });
  });
}
