// A report whose metafiles make the player hang opens within its time for pictures, and the
// program's window answers all the while: its pictures play side by side apart from the
// window's thread, loading and running the report wait for them a bounded time in all, and
// those not played by then draw crossed, saying why.
#include "GuiTestUtil.h"
#include "TempFolder.h"

#include "core/Streams.h"
#include "core/StringList.h"
#include "gui/MetafilePlayer_p.h"
#include "gui/MetafileProcess_p.h"
#include "gui/PictureWait.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"

#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const String kHangs = String(KELM_REPORT_FIXTURES_DIR) + "/../../platform/gui/hostile/loops-the-players-bitmap-reader.wmf";

// The looping WMF made distinct N times over: its placeable header's handle differs (the
// checksum made again), which the player never reads.
String HangingWmf(int N) {
  std::ifstream in(kHangs, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  String wmf = s.str();
  wmf[4] = char(N & 0xFF);
  wmf[5] = char(N >> 8);
  int sum = 0;
  for (int i = 0; i < 20; i += 2) sum ^= Byte(wmf[std::size_t(i)]) | (Byte(wmf[std::size_t(i) + 1]) << 8);
  wmf[20] = char(sum & 0xFF);
  wmf[21] = char(sum >> 8);
  return wmf;
}

// Ticks every 20 ms and keeps the longest time between two ticks.
struct TAnswering {
  TAnswering() {
    Timer.setInterval(20);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      const TClock::time_point now = TClock::now();
      Longest = std::max(Longest, now - Last);
      Last = now;
      ++Ticks;
    });
    Timer.start();
  }
  QTimer Timer;
  TClock::time_point Last = TClock::now();
  TClock::duration Longest{};
  int Ticks = 0;
};

TEST(ReportMetafileWaits, AReportOfFiftyHangingPicturesShowsWithinItsTimeAndTheWindowAnswers) {
  constexpr int kPictures = 50;
  TMemoryStream definition;
  {
    TfrxReport built{nullptr};
    auto* page = new TfrxReportPage(&built);
    page->SetName("Page1");
    page->SetPaperSize(9);
    auto* title = new TfrxReportTitle(page);
    title->SetName("ReportTitle1");
    title->SetBounds(0, 0, 718, 600);
    // Making them waits for none.
    TPictureWaitLimit none(0);
    for (int i = 0; i < kPictures; ++i) {
      auto* p = new TfrxPictureView(title);
      p->SetName("Hangs" + std::to_string(i + 1));
      p->SetBounds(70 * (i % 10), 100 * (i / 10), 60, 60);
      TStringStream bytes(HangingWmf(i + 1));
      bytes.SetPosition(0);
      p->LoadPictureFromStream(&bytes);
    }
    built.SaveToStream(&definition);
  }
  // Nothing played is kept: the report opened below plays them all.
  TMetafilePlayer::ForgetPlayed();
  StopMetafilePlayers();

  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.PreviewOptions()->SetModal(false);
  report.PreviewOptions()->SetMaximized(false);
  const TClock::time_point start = TClock::now();
  TAnswering answering;
  definition.SetPosition(0);
  report.LoadFromStream(&definition);
  const TClock::duration loading = TClock::now() - start;
  report.ShowReport();
  auto* form = dynamic_cast<TfrxPreviewForm*>(report.PreviewForm());
  ASSERT_NE(form, nullptr);
  auto& pages = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  ASSERT_TRUE(guitest::WaitFor([&] { return form->Preview() && !form->Preview()->Preparing() && pages.Count() > 0; }));
  // The first page drawn: the window's image taken.
  form->Preview()->Repaint();
  const TClock::duration shown = TClock::now() - start;
  // Loading waited its time at most, running and showing theirs. The margins are for the work
  // between the waits on a machine whose every core is busy with the tests beside this one (a
  // report whose pictures were waited for without bound takes minutes).
  EXPECT_LT(loading, milliseconds(kDocumentPictureWait + 5000));
  EXPECT_LT(shown, milliseconds(2 * kDocumentPictureWait + kPagePictureWait + 15000));
  // The window's timer kept firing.
  EXPECT_GT(answering.Ticks, int(std::chrono::duration_cast<milliseconds>(shown).count() / 20 / 4));
  EXPECT_LT(answering.Longest, milliseconds(1000));
  // Each picture says why it is not drawn: its player did not finish in the time allowed to
  // it, or had not when the report's time ran out.
  TPictureWaitLimit none(0);
  for (int i = 1; i <= kPictures; ++i) {
    auto* view = dynamic_cast<TfrxPictureView*>(report.FindObject("Hangs" + std::to_string(i)));
    ASSERT_NE(view, nullptr) << i;
    auto* metafile = dynamic_cast<TForeignMetafile*>(view->Picture()->Graphic());
    ASSERT_NE(metafile, nullptr) << i;
    EXPECT_EQ(metafile->PlayError().rfind("Metafile cannot be played: its player ", 0), 0u) << metafile->PlayError();
  }
  form->Close();
}

}  // namespace
