// The report preview, against what a program would do without it.
// - ShowReport of a 10,000-row list until page 1 is on the screen (the run is cancelled once
//   page 1 is prepared, as a user who only looks at the first page would), against a bare Qt
//   window made of the same parts: a tool bar of 25 tool buttons with 16 x 16 icons, a scroll
//   area whose widget paints the same page's texts and lines with QPainter in the same font,
//   and a status bar, created, shown and painted once (aim <= 1.5 x). Both run on the same
//   platform plugin (offscreen in the benchmark runs) and both windows go after each round.
// - The preview's workspace scrolled through 21 prepared pages at zoom 1, a viewport at a
//   time, each step painted, against bare QPainter replaying the same pages, recorded once as
//   QPicture display lists, into a viewport-sized image at the same offsets (aim <= 2 x).
#include "BenchText.h"
#include "BenchUtil.h"
#include "../tests/common/ReportTitlePage.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr Extended kRowHeight = 21;

// A list over a user data set: one row band of three texts per record.
class TListReport {
public:
  explicit TListReport(int Rows) {
    FRows.SetUserName("Rows");
    FRows.Fields()->SetText("N");
    FRows.SetRangeEnd(reCount);
    FRows.SetRangeEndCount(Rows);
    FRows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(FRows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&FRows);
    auto* page = AddPreviewedPage(Report);
    for (auto set : {&TfrxReportPage::SetLeftMargin, &TfrxReportPage::SetRightMargin, &TfrxReportPage::SetTopMargin,
                     &TfrxReportPage::SetBottomMargin})
      (page->*set)(10);
    auto* band = new TfrxMasterData(page);
    band->SetName("MasterData1");
    band->SetHeight(kRowHeight);
    band->SetDataSet(&FRows);
    const char* texts[] = {"HT[Rows.\"N\"]", "Customer [Rows.\"N\"]", "[Rows.\"N\"].50"};
    for (int c = 0; c < 3; ++c) {
      auto* m = new TfrxMemoView(band);
      m->SetName("Cell" + IntToStr(c));
      m->SetText(texts[c]);
      m->SetBounds(c * 230, 0, 220, kRowHeight);
      m->Frame()->SetTyp({ftBottom});
    }
  }
  void SetRows(int Rows) { FRows.SetRangeEndCount(Rows); }
  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }
  TfrxReport Report{nullptr};

private:
  TfrxUserDataSet FRows{nullptr};
};

int RowsOnFirstPage() { return int(((297 - 20) * fr01cm) / kRowHeight); }  // 48 on A4

// What the window of either side shows once page 1 is on the screen: a box that lies inside
// the sheet of page 1 below the tool bar is mostly white (the sheet) with dark pixels in it
// (the page's texts and lines), read from what the platform plugin holds for the window. A
// window that has not shown page 1 yet has grey there, a blank sheet, or nothing at all.
bool WindowShowsPage(QWindow* Window) {
  if (!Window || !Window->screen()) return false;
  const QImage shown = Window->screen()->grabWindow(Window->winId()).toImage();
  const QRect box = QRect(60, 110, 640, 390) & shown.rect();
  int dark = 0, white = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const int gray = qGray(shown.pixel(x, y));
      dark += gray < 100;
      white += gray > 240;
    }
  return dark > 500 && white > box.width() * box.height() / 2;
}

QWindow* ShownWindowTitled(const QString& Title) {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible() && w->title() == Title) return w;
  return nullptr;
}

void BM_ShowReportFirstPage(benchmark::State& state) {
  TListReport list(10000);
  bool firstPageIn = false;
  list.Report.OnProgress = TfrxProgressEvent::Lambda([&](TfrxReport* R, TfrxProgressType Type, int Pages) {
    // A page is announced as it opens: page 1 is complete once page 2 opens. The preview shows
    // it as it hears of page 2; the run stops there.
    if (Type != ptRunning || Pages < 2 || firstPageIn) return;
    firstPageIn = true;
    R->SetTerminated(true);
  });
  bool checked = false;
  for (auto _ : state) {
    firstPageIn = false;
    list.Report.ShowReport();
    auto* form = static_cast<TfrxPreviewForm*>(list.Report.PreviewForm());
    // The run starts from the window's message loop and ends once page 1 is in.
    while (!firstPageIn || form->Preview()->Preparing()) Application->HandleMessage();
    Application->ProcessMessages();
    state.PauseTiming();
    if (!checked && !WindowShowsPage(ShownWindowTitled(QString::fromStdString(form->Caption())))) {
      state.SkipWithError("page 1 is not on the screen");
      form->Close();
      break;  // the loop goes on after an error, and resuming then fails
    }
    checked = true;
    form->Close();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowReportFirstPage)->Unit(benchmark::kMillisecond);

// Page 1 as the bare window draws it: the prepared page's texts in their boxes and its lines,
// read once from the store, in the memos' font.
struct TBarePage {
  QSize Paper;        // pixels at zoom 1
  QPointF Origin;     // the printable area's top-left on the sheet
  QFont Font;
  std::vector<std::pair<QRectF, QString>> Texts;
  std::vector<QLineF> Lines;
};

TBarePage BarePageOf(TfrxPreviewPages& Store) {
  TBarePage page;
  TfrxReportPage* p = Store.GetPage(0);
  page.Paper = QSize(int(std::lround(double(p->PaperWidth() * fr01cm))), int(std::lround(double(p->PaperHeight() * fr01cm))));
  page.Origin = QPointF(double(p->LeftMargin() * fr01cm), double(p->TopMargin() * fr01cm));
  page.Font = QFont(QStringLiteral("Arial"));
  page.Font.setPixelSize(13);
  for (TfrxComponent* c : p->AllObjects())
    if (auto* m = dynamic_cast<TfrxMemoView*>(c)) {
      QRectF box(double(m->AbsLeft()), double(m->AbsTop()), double(m->Width()), double(m->Height()));
      box.translate(page.Origin);
      // The memo's text gaps, and its bottom frame line.
      page.Texts.emplace_back(box.adjusted(double(m->GapX()), double(m->GapY()), 0, 0), QString::fromStdString(m->Text()));
      if (m->Frame()->Typ().Contains(ftBottom)) page.Lines.emplace_back(box.bottomLeft(), box.bottomRight());
    }
  return page;
}

// The scroll area's widget: the grey around one sheet at zoom 1, the sheet with its frame and
// shadow, the page's lines and texts; only what the paint event asks for.
class TBarePageWidget : public QWidget {
public:
  TBarePageWidget(const TBarePage& Page, bool& Painted) : FPage(Page), FPainted(Painted) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(Page.Paper.width() + 20, Page.Paper.height() + 20);
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    const QRect sheet(10, 10, FPage.Paper.width(), FPage.Paper.height());
    // The grey goes around the sheet only: the sheet's white fills its inside.
    for (const QRect& r : QRegion(e->rect()).subtracted(QRegion(sheet.adjusted(1, 1, -1, -1))))
      p.fillRect(r, QColor(128, 128, 128));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    p.drawPolyline(QPolygon({QPoint(sheet.left() + 1, sheet.bottom() + 1), QPoint(sheet.right() + 1, sheet.bottom() + 1),
                             QPoint(sheet.right() + 1, sheet.top() + 1)}));
    p.translate(sheet.topLeft());
    const QRectF area = QRectF(e->rect()).translated(-sheet.topLeft());
    for (const QLineF& l : FPage.Lines)
      if (area.intersects(QRectF(l.p1(), l.p2()).adjusted(-1, -1, 1, 1))) p.drawLine(l);
    p.setFont(FPage.Font);
    for (const auto& [box, text] : FPage.Texts)
      if (area.intersects(box)) p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    FPainted = true;
  }

private:
  const TBarePage& FPage;
  bool& FPainted;
};

void BM_BareWindowFirstPage(benchmark::State& state) {
  TListReport list(RowsOnFirstPage());
  list.Report.Prepare();
  const TBarePage page = BarePageOf(list.Store());
  // The icons are the program's, loaded once, as the preview's image list is.
  std::vector<QIcon> icons;
  for (int i = 0; i < 25; ++i) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor::fromHsv(i * 14, 200, 120));
    p.setBrush(QColor::fromHsv(i * 14, 120, 230));
    p.drawRoundedRect(QRect(1, 2, 13, 11), 2, 2);
    p.drawLine(4, 6, 11, 6);
    icons.emplace_back(pixmap);
  }
  bool checked = false;
  for (auto _ : state) {
    bool painted = false;
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Preview"));
    window->resize(803, 584);
    QToolBar* tools = window->addToolBar(QStringLiteral("Tools"));
    tools->setMovable(false);
    tools->setIconSize(QSize(16, 16));
    for (int i = 0; i < 25; ++i) {
      auto* button = new QToolButton;
      button->setIcon(icons[std::size_t(i)]);
      button->setAutoRaise(true);
      button->setToolTip(QStringLiteral("Button %1").arg(i + 1));
      tools->addWidget(button);
      if (i == 6 || i == 11 || i == 14 || i == 18) tools->addSeparator();
    }
    auto* area = new QScrollArea;
    area->setWidget(new TBarePageWidget(page, painted));
    area->setBackgroundRole(QPalette::Dark);
    window->setCentralWidget(area);
    auto* pages = new QLabel(QStringLiteral("Page 1 of 1"));
    pages->setMinimumWidth(200);
    window->statusBar()->addWidget(pages);
    window->statusBar()->addWidget(new QLabel, 1);
    window->show();
    while (!painted) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    state.PauseTiming();
    if (!checked && !WindowShowsPage(window->windowHandle())) {
      state.SkipWithError("page 1 is not on the screen");
      break;  // the loop goes on after an error, and resuming then fails
    }
    checked = true;
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareWindowFirstPage)->Unit(benchmark::kMillisecond);

// For reading the table: what preparing page 1 alone costs.
void BM_PrepareFirstPageRows(benchmark::State& state) {
  TListReport list(RowsOnFirstPage());
  for (auto _ : state)
    if (!list.Report.Prepare()) state.SkipWithError("prepare failed");
  state.counters["pages"] = list.Store().Count();
}
BENCHMARK(BM_PrepareFirstPageRows)->Unit(benchmark::kMillisecond);

// 21 pages prepared once, shown in a preview window of 800 x 600.
struct TScrollFixture {
  TScrollFixture() : List(21 * RowsOnFirstPage()) {
    List.Report.Prepare();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 800, 600);
    Preview = new TfrxPreview(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetAlign(alClient);
    Form->Show();
    List.Report.SetPreview(Preview);
    Preview->SetOutlineVisible(false);
    Preview->SetZoom(1);
    Application->ProcessMessages();
  }
  TListReport List;
  std::unique_ptr<TForm> Form;
  TfrxPreview* Preview;
};

void BM_WorkspaceScroll21PagesWith(benchmark::State& state, bool Cold) {
  TScrollFixture f;
  TfrxPreviewWorkspace* ws = f.Preview->Workspace();
  int steps = 0;
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    ws->ChangeVertPosition(0);
    ws->Repaint();
    for (int y = 0; y < ws->VertRange(); y += ws->ClientHeight()) {
      ws->ChangeVertPosition(y);
      ws->Repaint();
      ++steps;
    }
  }
  state.counters["pages"] = f.List.Store().Count();
  state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
}
void BM_WorkspaceScroll21Pages(benchmark::State& state) { BM_WorkspaceScroll21PagesWith(state, false); }
void BM_WorkspaceScroll21PagesCold(benchmark::State& state) { BM_WorkspaceScroll21PagesWith(state, true); }
BENCHMARK(BM_WorkspaceScroll21Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspaceScroll21PagesCold)->Unit(benchmark::kMillisecond);

void BM_BareQPainterScroll21Pages(benchmark::State& state) {
  TScrollFixture f;
  TfrxPreviewWorkspace* ws = f.Preview->Workspace();
  const int width = ws->ClientWidth(), height = ws->ClientHeight();
  // The same pages as display lists, recorded once: the texts at the places the store holds.
  std::vector<QPicture> pictures(std::size_t(f.List.Store().Count()));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  for (int i = 0; i < f.List.Store().Count(); ++i) {
    QPainter p(&pictures[std::size_t(i)]);
    p.setFont(font);
    TfrxReportPage* page = f.List.Store().GetPage(i);
    for (TfrxComponent* c : page->AllObjects())
      if (auto* m = dynamic_cast<TfrxMemoView*>(c)) {
        QRectF box(double(m->AbsLeft()), double(m->AbsTop()), double(m->Width()), double(m->Height()));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(m->Text()));
        p.drawLine(box.bottomLeft(), box.bottomRight());
      }
  }
  QImage view(width, height, QImage::Format_RGB32);
  const TfrxPageList& pages = ws->PageList();
  for (auto _ : state) {
    for (int y = 0; y < ws->VertRange(); y += height) {
      view.fill(QColor(128, 128, 128));
      QPainter p(&view);
      for (int i = 0; i < pages.Count(); ++i) {
        TRect r = pages.PageBounds(i, width, 1);
        if (r.Bottom < y || r.Top > y + height) continue;
        p.fillRect(QRect(r.Left, r.Top - y, r.Right - r.Left, r.Bottom - r.Top), Qt::white);
        p.drawRect(QRect(r.Left, r.Top - y, r.Right - r.Left, r.Bottom - r.Top));
        p.drawPicture(QPoint(r.Left, r.Top - y), pictures[std::size_t(i)]);
      }
    }
  }
}
BENCHMARK(BM_BareQPainterScroll21Pages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    bench::PrintRatioRows(times, {
        {"ShowReport until page 1 is on the screen against a bare Qt window with the same tool bar, a scroll area painting the page and a status bar",
         "BM_ShowReportFirstPage", "BM_BareWindowFirstPage", 1.5},
        {"preview workspace scrolling 21 pages at zoom 1 against bare QPainter replaying QPicture pages",
         "BM_WorkspaceScroll21Pages", "BM_BareQPainterScroll21Pages", 2.0},
        {"preview workspace scrolling 21 pages at zoom 1 against bare QPainter replaying QPicture pages, no text kept between iterations", "BM_WorkspaceScroll21PagesCold",
         "BM_BareQPainterScroll21Pages", 2.0},
    });
  });
}
