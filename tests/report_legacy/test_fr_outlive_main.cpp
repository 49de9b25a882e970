// An older report kept until the process ends, as a host program may keep it: made with a
// band of five rows and a text in it, prepared, its pages read back. It is made into storage
// made before anything of the engine is used, so it goes after everything the engine made for
// itself (its state, its globals, the registries of the platform beneath it), as the last
// static of the exit.
//
// The case runs this program again as a child in that role: the child makes the report,
// returns from main and is done; its exit status must be 0. Freed memory is overwritten in the
// child (MALLOC_PERTURB_), so a call into something destroyed reads garbage instead of what
// happened to be left there.
#include "CaseChild.h"
#include "FrTestSupport.h"

#include "report_legacy/FR_ClassPrepared.h"

#include "core/StringList.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr const char* kOutliveMode = "KELM_FR_OUTLIVE_MAIN";
constexpr const char* kMadeLine = "the host made its older report and returns from main";

struct TKeptReport {
  TComponent Owner{nullptr};
  TfrReport* Report = new TfrReport(&Owner);

  void Prepare() {
    Report->SetName("frKept");
    TfrPage* page = Report->Pages()->Add();
    page->Name = "Page1";
    frState().CurrentReport = Report;
    auto* band = new TfrBandView;
    band->Name = "MasterData1";
    band->SetBandType(btMasterData);
    band->SetViewBounds(0, 40, 700, 20);
    band->FormatText = "5";
    page->AddObject(band);
    auto* text = new TfrMemoView;
    text->Name = "Memo1";
    text->SetViewBounds(20, 40, 200, 20);
    text->Memo.SetText("行 [LINE#]");
    page->AddObject(text);
    ASSERT_TRUE(Report->PrepareReport());
    TfrEMFPages* pages = Report->PreparedPages();
    ASSERT_EQ(pages->Count(), 1);
    pages->ObjectsToPage(0);
    ASSERT_EQ(pages->PageInfo(0).PageObject->Objects.size(), 5u);
  }
};

std::optional<TKeptReport> gKept;

}  // namespace

TEST(FrOutliveMain, AnOlderReportKeptUntilTheProcessEndsGoesWithoutACrash) {
  if (InCaseChild(kOutliveMode)) {
    SetPrinterSource(std::make_unique<frtest::TNoPrinters>());
    FreeGlobalPrinter();
    gKept.emplace().Prepare();
    if (!::testing::Test::HasFailure()) std::printf("%s\n", kMadeLine);
    return;
  }
  TChildRun run;
  ASSERT_TRUE(RunCaseInChild(kOutliveMode, [] { ::setenv("MALLOC_PERTURB_", "165", 1); }, run)) << run.Output;
  EXPECT_NE(run.Output.find(kMadeLine), std::string::npos) << run.Output;
  EXPECT_EQ(run.Status, 0) << run.Output;
}
