// A long text in one text object: a contract pasted as one paragraph into a 300 × 40 text
// object that stretches, in a report title that may split across pages (A4), read from its
// .fr3, prepared and its first page drawn as the preview draws it (96 dpi, zoom 1). The text
// is 8,000, 16,000, ... 256,000 characters long.
// - time: prepare+draw of each length against the length half as long (goal 2.5 x a step:
//   the cost grows as the text, not as its square);
// - memory: each measurement in a process of its own, the peak resident memory while the
//   report is prepared and its first page drawn (the peak reset after the report is read), less
//   the same for the report whose text object is empty; each length against the length half as
//   long (goal 2.5 x a step), and 288,000 characters against 300 MB (goal 1 x).
// Before timing, each length's pages are checked to hold the text once, in order.
#include "BenchUtil.h"
#include "ContractText.h"
#include "FreshProcess.h"
#include "PeakMemory.h"
#include "ReportTitlePage.h"

#include "core/StrUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kFirst = 8000, kLast = 256000, kLimitChars = 288000;
constexpr double kLimitMb = 300;

std::string Temp(const std::string& Name) { return bench::ProcessTempFile(Name); }

// The report: its title band (may split, stretches) holds the 300 × 40 text object.
void MakeReport(TfrxReport& Report, int Chars) {
  TfrxReportTitle* title = AddTitlePage(Report, 40);
  title->SetAllowSplit(true);
  title->SetStretched(true);
  auto* memo = new TfrxMemoView(title);
  memo->SetName("Contract");
  memo->SetBounds(0, 0, 300, 40);
  memo->SetStretchMode(smActualHeight);
  if (Chars > 0) memo->SetText(contract_text::Make(Chars, false));
}

// The definition of each length (0: the empty text object), written once.
const std::string& DefinitionFile(int Chars) {
  static std::map<int, std::string> files;
  auto it = files.find(Chars);
  if (it != files.end()) return it->second;
  const std::string file = Temp("memo-" + std::to_string(Chars) + ".fr3");
  TfrxReport report{nullptr};
  MakeReport(report, Chars);
  report.SaveToFile(file);
  return files[Chars] = file;
}

TfrxPreviewPages& Store(TfrxReport& Report) { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }

// Prepares the report and draws its first page as the preview shows it.
bool PrepareAndDraw(TfrxReport& Report, TBitmap& Sheet) {
  if (!Report.Prepare() || Store(Report).Count() == 0) return false;
  Sheet.Canvas()->Brush()->SetColor(clWhite);
  Sheet.Canvas()->FillRect({0, 0, Sheet.Width(), Sheet.Height()});
  Store(Report).DrawPage(0, Sheet.Canvas(), 1, 1, 0, 0);
  return true;
}

void LoadReport(TfrxReport& Report, const std::string& File) {
  Report.EngineOptions()->SetNewSilentMode(simSilent);
  Report.LoadFromFile(File);
}

// Whether the pages' parts of the text, one a page, are the text once and in order (only the
// blank a line broke at between two pages on neither).
bool PagesHoldTheText(TfrxReport& Report, int Chars) {
  const String text = contract_text::Make(Chars, false);
  std::size_t at = 0;
  for (int p = 0; p < Store(Report).Count(); ++p)
    for (TfrxComponent* c : Store(Report).GetPage(p)->AllObjects())
      if (auto* memo = dynamic_cast<TfrxMemoView*>(c)) {
        if (at < text.size() && text[at] == ' ' && p > 0) ++at;
        const String part = memo->Text();
        if (text.compare(at, part.size(), part) != 0) return false;
        at += part.size();
      }
  return at == text.size();
}

// ---------------------------------------------------------------- memory, in processes of their own

// Prints the peak resident kilobytes of preparing the report read from File and drawing its
// first page.
int MeasureReport(const std::string& File) {
  TfrxReport report{nullptr};
  LoadReport(report, File);
  TBitmap sheet;
  sheet.SetSize(800, 1130);
  ResetPeakResident();
  const bool done = PrepareAndDraw(report, sheet);
  const long peak = PeakResidentKb();
  if (!done) return 1;
  std::printf("%ld\n", peak);
  return 0;
}

// The median of three runs of a measuring process, kilobytes; negative when one failed.
double MedianPeakKb(int Chars) {
  double runs[3];
  for (double& r : runs) r = RunInFreshProcess("--measure=" + DefinitionFile(Chars));
  std::sort(std::begin(runs), std::end(runs));
  return runs[0] < 0 ? -1 : runs[1];
}

// ---------------------------------------------------------------- time

void BM_PrepareAndDraw(benchmark::State& state) {
  const int chars = int(state.range(0));
  TfrxReport report{nullptr};
  LoadReport(report, DefinitionFile(chars));
  TBitmap sheet;
  sheet.SetSize(800, 1130);
  for (auto _ : state)
    if (!PrepareAndDraw(report, sheet)) {
      state.SkipWithError("preparing failed");
      return;
    }
  state.counters["pages"] = Store(report).Count();
}
BENCHMARK(BM_PrepareAndDraw)
    ->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000)->Arg(128000)->Arg(256000)
    ->Unit(benchmark::kMillisecond);

String Thousands(int N) {
  String s = std::to_string(N);
  for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(std::size_t(i), 1, ',');
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  // A measuring process: "--measure=<file>".
  if (argc == 2 && std::strncmp(argv[1], "--measure=", 10) == 0) return MeasureReport(argv[1] + 10);
  for (int chars = kFirst; chars <= kLast; chars *= 2) {
    TfrxReport report{nullptr};
    LoadReport(report, DefinitionFile(chars));
    TBitmap sheet;
    sheet.SetSize(800, 1130);
    if (!PrepareAndDraw(report, sheet) || !PagesHoldTheText(report, chars)) {
      std::printf("the pages of the %s-character text do not hold it once, in order\n", Thousands(chars).c_str());
      return 1;
    }
  }
  // Memory above the report with the empty text object, megabytes, by length.
  std::map<int, double> memory;
  const double bare = MedianPeakKb(0);
  for (int chars = kFirst; chars <= kLast; chars *= 2) {
    const double kb = MedianPeakKb(chars);
    memory[chars] = bare > 0 && kb > 0 ? std::max(kb - bare, 1.0) / 1024 : 0;
  }
  const double limitKb = MedianPeakKb(kLimitChars);
  const double limit = bare > 0 && limitKb > 0 ? std::max(limitKb - bare, 1.0) / 1024 : 0;
  std::printf("peak memory above the empty text object, MB:");
  for (const auto& [chars, mb] : memory) std::printf(" %s: %.1f;", Thousands(chars).c_str(), mb);
  std::printf(" %s: %.1f\n", Thousands(kLimitChars).c_str(), limit);
  const int result = bench::RunBenchmarks(argc, argv, [&](const bench::TTimesReporter& times) {
    std::printf("\n");
    for (int chars = kFirst * 2; chars <= kLast; chars *= 2) {
      const String what = "text of " + Thousands(chars) + " characters against " + Thousands(chars / 2);
      bench::PrintRatio(what + ": prepare+draw time",
                        times.Ratio("BM_PrepareAndDraw/" + std::to_string(chars),
                                    "BM_PrepareAndDraw/" + std::to_string(chars / 2)),
                        2.5);
      bench::PrintRatio(what + ": peak memory", memory[chars] / memory[chars / 2], 2.5);
    }
    bench::PrintRatio("text of " + Thousands(kLimitChars) + " characters: peak memory above the empty one / 300 MB",
                      limit / kLimitMb, 1.0);
    return limit > 0;
  });
  for (int chars = kFirst; chars <= kLast; chars *= 2) std::filesystem::remove(DefinitionFile(chars));
  for (int chars : {0, kLimitChars}) std::filesystem::remove(DefinitionFile(chars));
  return result;
}
