// The older report engine's run against the least a user could write instead: a 1,000-row
// list (page header, a master band of four text objects, page footer "[PAGE#]") run into
// prepared pages and every page drawn on a 96-dpi image, against bare QPainter drawing the
// same texts and frames at the same places; the prepared pages saved and loaded as .frp,
// against writing and reading the same page streams as plain length-prefixed blobs; and the
// pages printed to the PDF printer, against bare QPainter on QPdfWriter.
#include "BenchText.h"
#include "BenchUtil.h"

#include "report_legacy/FR_ClassPrepared.h"
#include "report_legacy/FR_Prntr.h"

#include "core/FileUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "print/Printers.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>

namespace {

// Each benchmark builds the same small list report and then times either the engine or a plain
// counterpart on it. The plain drawing peers take their texts and boxes from Layout, which reads
// them out of a finished run, so both sides draw the same content without the peer paying for
// preparation. Engine variants with Cold set call ForgetKeptTextIf at the start of each iteration.
// The PDF benchmarks select the process-wide printer, and that choice stays in place after they
// return. main pairs the results by benchmark name, so renaming a benchmark means changing its row
// there too.
constexpr int kRows = 1000;

// Builds the report on one page. Report is created with Owner as its owner and the struct has no
// delete of its own, so Owner has to live as long as the report is used.
struct TListReport {
  TComponent Owner{nullptr};
  TfrReport* Report;
  TListReport() {
    Report = new TfrReport(&Owner);
    Report->SetShowProgress(false);
    TfrPage* page = Report->Pages()->Add();
    // The master band's row count travels as text in FormatText ("1000"); the header and footer
    // bands pass an empty string.
    auto band = [page](int type, const char* name, int top, const char* source) {
      auto* b = new TfrBandView;
      b->Name = name;
      b->SetBandType(type);
      b->SetViewBounds(0, top, 700, 20);
      b->FormatText = source;
      page->AddObject(b);
    };
    // ObjectCount() is read before the memo is added and counts bands too, which keeps the names
    // distinct: the title, added after one band, becomes Memo1, and the first memo of the master
    // band becomes Memo3.
    auto memo = [page](int left, int top, const String& text) {
      auto* m = new TfrMemoView;
      m->Name = "Memo" + IntToStr(page->ObjectCount());
      m->SetViewBounds(left, top, 160, 18);
      m->FrameTyp = 15;
      m->Memo.SetText(text);
      page->AddObject(m);
    };
    band(btPageHeader, "PageHeader1", 20, "");
    memo(40, 20, "Contract list");
    band(btMasterData, "MasterData1", 60, "1000");
    // Lefts come out as 40, 210, 380 and 550; with a width of 160 this leaves 10 units between
    // neighbouring frames.
    for (int i = 0; i < 4; ++i) memo(40 + i * 170, 60, i == 0 ? "[LINE#]" : "Item [LINE#] col " + IntToStr(i));
    band(btPageFooter, "PageFooter1", 1000, "");
    memo(40, 1000, "[PAGE#]");
  }
};

struct TPlacedText {
  QRect Box;
  QString Text;
};

// What the pages show, each text with its frame, read from one run.
std::vector<std::vector<TPlacedText>> Layout(TfrReport* r) {
  std::vector<std::vector<TPlacedText>> out;
  TfrEMFPages* pages = r->PreparedPages();
  for (int i = 0; i < pages->Count(); ++i) {
    // The page's objects are read from PageObject right after this call, and the reset below drops
    // them again, so the loop does not pile up the objects of all pages.
    pages->ObjectsToPage(i);
    std::vector<TPlacedText> page;
    for (const auto& v : pages->PageInfo(i).PageObject->Objects) {
      // One line is enough because each memo is given a single-line text. An empty memo still
      // yields an entry, so its frame is drawn by the peer as well.
      String t = v->Memo.Count() ? v->Memo.Strings(0) : String();
      // A trailing \x01 is not part of the visible text; left in, the peer would draw an extra
      // character.
      if (!t.empty() && t.back() == '\x01') t.pop_back();
      page.push_back({QRect(v->Left, v->Top, v->Width, v->Height), QString::fromUtf8(t.data(), int(t.size()))});
    }
    pages->PageInfo(i).PageObject.reset();
    out.push_back(std::move(page));
  }
  return out;
}

// Preparation and drawing are both inside the timed loop, while the report and the bitmap are
// reused from one iteration to the next.
void BM_RunAndDrawWith(benchmark::State& state, bool Cold) {
  TListReport list;
  TBitmap bmp;
  int pageCount = 0;
  for (auto _ : state) {
    bench::ForgetKeptTextIf(Cold, state);
    list.Report->PrepareReport();
    // Fetched again after every PrepareReport, so no pointer is carried over from the previous
    // run.
    TfrEMFPages* pages = list.Report->PreparedPages();
    pageCount = pages->Count();
    for (int i = 0; i < pages->Count(); ++i) {
      TfrPageInfo& p = pages->PageInfo(i);
      bmp.SetSize(p.PageInfo.PageWidth, p.PageInfo.PageHeight);
      bmp.Canvas()->Brush()->SetColor(clWhite);
      bmp.Canvas()->FillRect({0, 0, bmp.Width(), bmp.Height()});
      // Each page gets two Draw calls, one visible over the full page and one not visible with an
      // empty rectangle; the cost of both is counted.
      p.PageVisible = true;
      pages->Draw(i, bmp.Canvas(), {0, 0, p.PageInfo.PageWidth, p.PageInfo.PageHeight});
      p.PageVisible = false;
      pages->Draw(i, bmp.Canvas(), {});
    }
  }
  state.counters["pages"] = pageCount;
}
void BM_RunAndDraw(benchmark::State& state) { BM_RunAndDrawWith(state, false); }
void BM_RunAndDrawCold(benchmark::State& state) { BM_RunAndDrawWith(state, true); }
BENCHMARK(BM_RunAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunAndDrawCold)->Unit(benchmark::kMillisecond);

// Shared by the image and PDF peers. Sizes are in painter units, so a scale set on the painter
// applies to font, frames and offsets alike.
void DrawPlain(QPainter& p, const std::vector<TPlacedText>& page) {
  QFont font("Arial");
  font.setPixelSize(13);
  p.setFont(font);
  for (const TPlacedText& t : page) {
    p.setPen(Qt::black);
    p.drawRect(t.Box);
    // Only the left and top edges move: a 160 × 18 box at (40, 20) gives a text area of 158 × 17
    // at (42, 21).
    p.drawText(t.Box.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, t.Text);
  }
}

void BM_QPainterPages(benchmark::State& state) {
  TListReport list;
  list.Report->PrepareReport();
  const auto layout = Layout(list.Report);
  // The image takes its size from page 0 and serves every page, which relies on all pages having
  // the same size.
  const TPrnPageInfo info = list.Report->PreparedPages()->PageInfo(0).PageInfo;
  QImage image(info.PageWidth, info.PageHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state)
    for (const auto& page : layout) {
      image.fill(Qt::white);
      // The painter lives for one page only, so the next fill runs with no painter active on the
      // image.
      QPainter p(&image);
      DrawPlain(p, page);
    }
  state.counters["pages"] = double(layout.size());
}
BENCHMARK(BM_QPainterPages)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- .frp

void BM_FrpSaveLoad(benchmark::State& state) {
  TListReport list;
  list.Report->PrepareReport();
  const int count = list.Report->PreparedPages()->Count();
  for (auto _ : state) {
    TMemoryStream m;
    list.Report->PreparedPages()->SaveToStream(&m);
    // Writing leaves the position at the end; loading has to start from the beginning.
    m.SetPosition(0);
    list.Report->PreparedPages()->LoadFromStream(&m);
  }
  if (list.Report->PreparedPages()->Count() != count) state.SkipWithError("pages lost");
}
BENCHMARK(BM_FrpSaveLoad)->Unit(benchmark::kMicrosecond);

void BM_PlainBlobs(benchmark::State& state) {
  TListReport list;
  list.Report->PrepareReport();
  TfrEMFPages* pages = list.Report->PreparedPages();
  std::vector<std::string> blobs;
  for (int i = 0; i < pages->Count(); ++i) {
    TMemoryStream* s = pages->PageStream(i);
    // Copies the bytes before timing starts, so the loop measures only writing and reading.
    blobs.emplace_back(static_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
  }
  for (auto _ : state) {
    TMemoryStream m;
    for (const std::string& b : blobs) {
      const auto n = static_cast<std::uint32_t>(b.size());
      // Each blob is a 4-byte length in native byte order followed by its bytes. Blobs of 3 and 5
      // bytes fill 16 bytes, and the reading loop stops at positions 7 and then 16.
      m.WriteBuffer(&n, 4);
      m.WriteBuffer(b.data(), n);
    }
    m.SetPosition(0);
    std::vector<std::unique_ptr<TMemoryStream>> back;
    while (m.Position() < m.Size()) {
      std::uint32_t n = 0;
      m.ReadBuffer(&n, 4);
      auto s = std::make_unique<TMemoryStream>();
      s->CopyFrom(&m, n);
      back.push_back(std::move(s));
    }
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_PlainBlobs)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- PDF

String TempPdf(const char* name) {
  // The process id keeps benchmark programs running side by side from writing to the same file.
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".pdf")).string();
}

void BM_PrintToPdfWith(benchmark::State& state, bool Cold) {
  TListReport list;
  list.Report->PrepareReport();
  TPrinter* prn = Printer();
  const int pdf = prn->Printers()->IndexOf("PDF");
  // Leaves before the printer selection or the global printer is changed.
  if (pdf < 0) {
    state.SkipWithError("no PDF printer");
    return;
  }
  prn->SetPrinterIndex(pdf);
  GlobalPrinter()->SetSystemPrinter(prn);
  const String file = TempPdf("frbench");
  prn->SetFileName(file);
  for (auto _ : state) {
    // Every iteration prints to the same file name, and the file is removed once after the loop.
    bench::ForgetKeptTextIf(Cold, state);
    list.Report->PrintPreparedReport("", 1, 0, true);
  }
  std::filesystem::remove(file);
}
void BM_PrintToPdf(benchmark::State& state) { BM_PrintToPdfWith(state, false); }
void BM_PrintToPdfCold(benchmark::State& state) { BM_PrintToPdfWith(state, true); }
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintToPdfCold)->Unit(benchmark::kMillisecond);

void BM_QPdfWriter(benchmark::State& state) {
  TListReport list;
  list.Report->PrepareReport();
  const auto layout = Layout(list.Report);
  const TPrnPageInfo info = list.Report->PreparedPages()->PageInfo(0).PageInfo;
  const String file = TempPdf("qtbench");
  for (auto _ : state) {
    // Writer and painter are new in each iteration. The painter is declared second and so
    // destroyed first, which ends painting while the writer still exists; finishing the file is
    // part of the measured time.
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    // Report units to the writer's pixels.
    const double k = 600.0 / 96;
    // The 96 cancels out, leaving 600 / (18600 / 203), about 6.548 pixels per report unit: a
    // 160-unit box becomes about 1,048 pixels wide.
    p.scale(k * 96 / (18600.0 / 203), k * 96 / (18600.0 / 203));
    for (std::size_t i = 0; i < layout.size(); ++i) {
      // The painter starts on a first page already, so a new one is needed only from the second
      // layout on.
      if (i) writer.newPage();
      DrawPlain(p, layout[i]);
    }
  }
  (void)info;
  std::filesystem::remove(file);
}
BENCHMARK(BM_QPdfWriter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before InitApplication, since Qt picks its platform when the application is created.
  // The final 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitApplication(argc, argv);
  FreeGlobalPrinter();
  TfrGlobals globals;
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    // Normal and cold rows share one peer, because the peers never call ForgetKeptTextIf.
    bench::PrintRatioRows(times, {
        {"PrepareReport and Draw of a 1,000-row list against QPainter drawing its pages", "BM_RunAndDraw",
         "BM_QPainterPages", 4},
        {"PrepareReport and Draw of a 1,000-row list against QPainter drawing its pages, no text kept between iterations", "BM_RunAndDrawCold",
         "BM_QPainterPages", 4},
        {".frp save and load against plain length-prefixed blobs", "BM_FrpSaveLoad", "BM_PlainBlobs", 2},
        {"printing to the PDF printer against QPainter on QPdfWriter", "BM_PrintToPdf", "BM_QPdfWriter", 3},
        {"printing to the PDF printer against QPainter on QPdfWriter, no text kept between iterations", "BM_PrintToPdfCold",
         "BM_QPdfWriter", 3},
    });
  });
}
