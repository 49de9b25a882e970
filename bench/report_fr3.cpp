// Report definitions (.fr3) against what a caller could use instead, on a definition of
// 5,000 objects with 15 attributes each (50 bands of 99 views under one page):
// - TfrxReport::LoadFromStream against QXmlStreamReader reading every attribute of the same
//   file into strings (aim <= 5 x);
// - TfrxReport::SaveToStream against QXmlStreamWriter writing the same strings (aim <= 4 x);
// - load time per object at 20,000 objects against 5,000 (aim <= 1.3 x): name checks and
//   references go through the report's name index, not a walk of every object;
// - TfrxReport::LoadFromFile of 10,000 objects on a hidden page into a new report against
//   reading the same file's bytes with QXmlStreamReader, every attribute into strings, both
//   timed in the same iterations:
//   - as the first load of a fresh process, as the program loads its reports at start. The
//     aim is that this costs no more than it did before the report's object model was split
//     into headers by concern: that commit's build, run alternately with this one on the same
//     machine, measured 1.4 x (median of three runs, 1.32 to 1.56), so that is the goal. Qt's
//     reader does the same work in both builds, so the ratio compares where absolute times
//     drift with the machine's load;
//   - in this process, again and again (aim <= 5 x, as for the load from a stream). Here both
//     sides' times hang on the heap the program's other benchmarks left: most of a first
//     touch of memory is the system's page faults, and the reader took about 100 ms in a
//     whole run and 200 ms run alone, so this ratio does not carry the comparison with the
//     older build.
#include "BenchUtil.h"
#include "FreshProcess.h"
#include "core/ClassBuilder.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A view as text objects publish it, with a text of its own.
class TBenchView : public TfrxReportComponent {
  KELM_CLASS(TBenchView, TfrxReportComponent)
  template <class B> static void Published(B& b) {
    b.Prop("Left", &TBenchView::Left, &TBenchView::SetLeft);
    b.Prop("Top", &TBenchView::Top, &TBenchView::SetTop);
    b.Prop("Width", &TBenchView::Width, &TBenchView::SetWidth);
    b.Prop("Height", &TBenchView::Height, &TBenchView::SetHeight);
    b.Prop("Align", &TBenchView::Align, &TBenchView::SetAlign).Default(baNone);
    b.Prop("Font", &TBenchView::Font, &TBenchView::SetFont).StoredUnless(&TBenchView::ParentFont);
    b.Prop("Frame", &TBenchView::Frame, &TBenchView::SetFrame);
    b.Prop("ParentFont", &TBenchView::ParentFont, &TBenchView::SetParentFont).Default(true);
    b.Prop("TagStr", &TBenchView::TagStr, &TBenchView::SetTagStr);
  }
public:
  explicit TBenchView(TComponent* AOwner) : TfrxReportComponent(AOwner), FFrame(std::make_unique<TfrxFrame>()) {}
  TfrxAlign Align() const { return FAlign; }
  void SetAlign(TfrxAlign Value) { FAlign = Value; }
  TfrxFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TfrxFrame* Value) { FFrame->Assign(Value); }
  const String& TagStr() const { return FTagStr; }
  void SetTagStr(const String& Value) { FTagStr = Value; }
  bool IsTextObject() const override { return true; }
  WideString ObjectText() const override { return FText; }
  void SetObjectText(const WideString& Value) override { FText = Value; }

private:
  TfrxAlign FAlign = baNone;
  std::unique_ptr<TfrxFrame> FFrame;
  String FTagStr;
  WideString FText;
};

}  // namespace

KELM_PUBLISH(TBenchView) { Published(b); }

namespace {

constexpr int kBandViews = 99;

// A definition of Objects objects: a page, bands of 99 views each. Every view carries 15
// attributes: Name, the four bounds, Align, four font parts, ParentFont, the frame's colour,
// style and sides, and its text.
String Definition(int Objects) {
  TfrxReport r(nullptr);
  auto* page = new TBenchView(&r);
  page->SetName("Page1");
  int made = 1;
  for (int b = 0; made < Objects; ++b) {
    auto* band = new TBenchView(page);
    band->SetName("Band" + IntToStr(b + 1));
    band->SetBounds(0, 20.5 * b, 718.1107, 18.89765);
    ++made;
    for (int v = 0; v < kBandViews && made < Objects; ++v, ++made) {
      auto* view = new TBenchView(band);
      view->SetName("Memo" + IntToStr(made));
      view->SetBounds(7.25 * v, 0, 94.48825, 18.89765);
      view->SetAlign(v % 2 ? baLeft : baNone);
      view->Font()->SetName("宋体");
      view->Font()->SetHeight(-13);
      view->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
      view->SetObjectText(u"[G.\"GoodsName\"] 货品 " + Utf8ToUtf16(IntToStr(made)));
    }
  }
  TStringStream s;
  r.SaveToStream(&s, true, false);
  return s.DataString();
}

const String& DefinitionOf(int Objects) {
  static String small = Definition(5000);
  static String large = Definition(20000);
  return Objects == 5000 ? small : large;
}

void LoadInto(TfrxReport& Report, const String& Text) {
  TMemoryStream s;
  s.WriteBuffer(Text.data(), static_cast<Int64>(Text.size()));
  s.SetPosition(0);
  Report.LoadFromStream(&s);
}

void BM_Fr3Load(benchmark::State& state) {
  const String& text = DefinitionOf(static_cast<int>(state.range(0)));
  TfrxReport r(nullptr);
  r.EngineOptions()->SetNewSilentMode(simSilent);
  for (auto _ : state) {
    LoadInto(r, text);
    benchmark::DoNotOptimize(r.ObjectCount());
  }
  if (r.Errors()->Count() > 0) state.SkipWithError(r.Errors()->Strings(0).c_str());
  state.counters["objects"] = static_cast<double>(r.AllObjects().size() + 1);
}
BENCHMARK(BM_Fr3Load)->Arg(5000)->Unit(benchmark::kMillisecond);

// 20,000 objects loaded against 5,000, each into a report of its own, both in every iteration
// (bench::MeasurePair); each repetition runs for two seconds of our side's time, as a handful
// of iterations gives a ratio that swings.
void BM_Fr3LoadScaling(benchmark::State& state) {
  const String& largeText = DefinitionOf(20000);
  const String& smallText = DefinitionOf(5000);
  TfrxReport large(nullptr), small(nullptr);
  large.EngineOptions()->SetNewSilentMode(simSilent);
  small.EngineOptions()->SetNewSilentMode(simSilent);
  auto load = [](TfrxReport& r, const String& text) {
    return [&r, &text] {
      LoadInto(r, text);
      benchmark::DoNotOptimize(r.ObjectCount());
      return true;
    };
  };
  bench::MeasurePair(state, load(large, largeText), load(small, smallText));
  for (TfrxReport* r : {&large, &small})
    if (r->Errors()->Count() > 0) {
      state.SkipWithError(r->Errors()->Strings(0).c_str());
      break;
    }
  state.counters["objects"] = static_cast<double>(large.AllObjects().size() + 1);
  state.counters["small_objects"] = static_cast<double>(small.AllObjects().size() + 1);
}
BENCHMARK(BM_Fr3LoadScaling)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Qt's reader over a definition's bytes, every attribute's name and value into strings; the
// number of elements.
std::size_t QtReadAttributes(const QByteArray& Data) {
  QXmlStreamReader reader(Data);
  std::vector<std::string> values;
  values.reserve(16);
  std::size_t elements = 0, total = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    ++elements;
    values.clear();
    for (const QXmlStreamAttribute& a : reader.attributes()) {
      values.push_back(a.name().toString().toStdString());
      values.push_back(a.value().toString().toStdString());
    }
    total += values.size();
  }
  benchmark::DoNotOptimize(total);
  return elements;
}

void BM_QtXmlReadAttributes(benchmark::State& state) {
  QByteArray data = QByteArray::fromStdString(DefinitionOf(5000));
  for (auto _ : state) benchmark::DoNotOptimize(QtReadAttributes(data));
}
BENCHMARK(BM_QtXmlReadAttributes)->Unit(benchmark::kMillisecond);

void BM_Fr3Save(benchmark::State& state) {
  TfrxReport r(nullptr);
  LoadInto(r, DefinitionOf(5000));
  for (auto _ : state) {
    TMemoryStream s;
    r.SaveToStream(&s, true, false);
    benchmark::DoNotOptimize(s.Size());
  }
}
BENCHMARK(BM_Fr3Save)->Unit(benchmark::kMillisecond);

// The same elements and attribute strings, written by Qt's writer.
struct TElement {
  QString Name;
  std::vector<std::pair<QString, QString>> Attributes;
  int Depth;
};

void BM_QtXmlWriteAttributes(benchmark::State& state) {
  std::vector<TElement> elements;
  {
    QXmlStreamReader reader(QByteArray::fromStdString(DefinitionOf(5000)));
    int depth = 0;
    while (!reader.atEnd()) {
      auto t = reader.readNext();
      if (t == QXmlStreamReader::EndElement) --depth;
      if (t != QXmlStreamReader::StartElement) continue;
      TElement e{reader.name().toString(), {}, depth++};
      for (const QXmlStreamAttribute& a : reader.attributes())
        e.Attributes.emplace_back(a.name().toString(), a.value().toString());
      elements.push_back(std::move(e));
    }
  }
  for (auto _ : state) {
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    int depth = -1;
    for (const TElement& e : elements) {
      for (; depth >= e.Depth; --depth) writer.writeEndElement();
      writer.writeStartElement(e.Name);
      for (const auto& [name, value] : e.Attributes) writer.writeAttribute(name, value);
      depth = e.Depth;
    }
    writer.writeEndDocument();
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_QtXmlWriteAttributes)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a report file of a hidden page

constexpr int kHiddenObjects = 10000;

// A report file whose one page, hidden, holds 10,000 objects (bands of 99 text objects with
// their font, frame and an expression), as the program writes it; its name.
std::string WriteHiddenPageFile() {
  TfrxReport r(nullptr);
  auto* page = new TfrxReportPage(&r);
  page->SetName("Page1");
  page->SetVisible(false);
  int made = 1;
  for (int b = 0; made < kHiddenObjects; ++b) {
    auto* band = new TfrxMasterData(page);
    band->SetName("MasterData" + IntToStr(b + 1));
    band->SetBounds(0, 20.5 * b + 20, 718.1107, 18.89765);
    ++made;
    for (int v = 0; v < kBandViews && made < kHiddenObjects; ++v, ++made) {
      auto* memo = new TfrxMemoView(band);
      memo->SetName("Memo" + IntToStr(made));
      memo->SetBounds(7.25 * v, 0, 94.48825, 18.89765);
      memo->Font()->SetName("宋体");
      memo->Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
      memo->SetText("[G.\"GoodsName\"] 货品 " + IntToStr(made));
    }
  }
  const std::string file = bench::ProcessTempFile("hidden-page.fr3");
  r.SaveToFile(file);
  return file;
}

// Loading the file into a new report (as the program loads its reports at start) against
// reading the same file's bytes and every attribute in them with QXmlStreamReader, in the same
// iterations.
void BM_Fr3LoadHiddenPageFile(benchmark::State& state) {
  const std::string file = WriteHiddenPageFile();
  auto load = [&]() -> double {
    auto r = std::make_unique<TfrxReport>(nullptr);
    r->EngineOptions()->SetNewSilentMode(simSilent);
    const auto start = bench::Clock::now();
    r->LoadFromFile(file);
    const double seconds = bench::Seconds(start, bench::Clock::now());
    if (r->AllObjects().size() == kHiddenObjects && r->Errors()->Count() == 0) return seconds;
    state.SkipWithError("the report did not load whole");
    return -1;
  };
  // The peer's fast path: one read of the whole file into a buffer it keeps from run to run.
  QByteArray bytes;
  auto read = [&] {
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly)) {
      state.SkipWithError("the file could not be read");
      return false;
    }
    bytes.resize(f.size());
    if (f.read(bytes.data(), bytes.size()) != bytes.size()) {
      state.SkipWithError("the file could not be read");
      return false;
    }
    return QtReadAttributes(bytes) == kHiddenObjects + 1;  // the objects and the report
  };
  bench::MeasurePair(state, load, read);
  std::remove(file.c_str());
}
BENCHMARK(BM_Fr3LoadHiddenPageFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first load of the program's life: the file loaded into a new report by a fresh process
// (as the program loads its reports at start, on a heap that has not been used yet), against
// a fresh process reading the same file's bytes and every attribute in them with
// QXmlStreamReader, both started in the same iterations. Each side's seconds are timed inside
// its process, without the process's start.
const char kHiddenChild[] = "--hidden-page-child=";

// The child's work: "load:<file>" or "read:<file>"; prints its seconds, or -1.
int RunHiddenPageChild(const std::string& Which) {
  const bool load = Which.rfind("load:", 0) == 0;
  const std::string file = Which.substr(5);
  const auto start = bench::Clock::now();
  bool whole = false;
  if (load) {
    TfrxReport r(nullptr);
    r.EngineOptions()->SetNewSilentMode(simSilent);
    r.LoadFromFile(file);
    whole = r.AllObjects().size() == kHiddenObjects && r.Errors()->Count() == 0;
  } else {
    QFile f(QString::fromStdString(file));
    whole = f.open(QIODevice::ReadOnly) && QtReadAttributes(f.readAll()) == kHiddenObjects + 1;
  }
  const double seconds = bench::Seconds(start, bench::Clock::now());
  std::printf("%.9f\n", whole ? seconds : -1.0);
  return whole ? 0 : 1;
}

void BM_Fr3FirstLoadHiddenPageFile(benchmark::State& state) {
  const std::string file = WriteHiddenPageFile();
  auto side = [&](const char* Which) {
    return [&state, &file, Which]() -> double {
      const double seconds = RunInFreshProcess(kHiddenChild + std::string(Which) + file);
      if (seconds < 0) state.SkipWithError("a fresh process did not load or read the file");
      return seconds;
    };
  };
  bench::MeasurePair(state, side("load:"), side("read:"), {.WarmUp = false});
  std::remove(file.c_str());
}
BENCHMARK(BM_Fr3FirstLoadHiddenPageFile)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kHiddenChild, sizeof kHiddenChild - 1) == 0)
    return RunHiddenPageChild(argv[1] + sizeof kHiddenChild - 1);
  return bench::RunBenchmarks(argc, argv, [](const bench::TTimesReporter& times) {
    std::printf("\n");
    bench::PrintRatioRows(times, {
        {"LoadFromStream 5,000 objects against QXmlStreamReader reading the attributes", "BM_Fr3Load/5000",
         "BM_QtXmlReadAttributes", 5.0},
        {"SaveToStream 5,000 objects against QXmlStreamWriter writing the attributes", "BM_Fr3Save",
         "BM_QtXmlWriteAttributes", 4.0},
    });
    double perObject = times.Counter("BM_Fr3LoadScaling", "time_ratio") / 4.0;
    bench::PrintRatio("load time per object at 20,000 objects against 5,000", perObject, 1.3);
    bench::PrintTimeRatio(times, "BM_Fr3LoadHiddenPageFile",
                          "LoadFromFile 10,000 objects on a hidden page against reading the file's bytes with QXmlStreamReader",
                          5.0);
    bench::PrintTimeRatio(times, "BM_Fr3FirstLoadHiddenPageFile",
                          "first LoadFromFile of a fresh process, 10,000 objects on a hidden page, against reading the file's bytes with QXmlStreamReader",
                          1.4);
  });
}
