// A report whose metafiles' player never answers opens once its time for pictures has run out,
// and the program's window answers all the while: its pictures play side by side apart from
// the window's thread, loading and running the report wait for them a bounded time in all, and
// those not played by then draw crossed, saying why. Plays nobody holds any more do not hold
// up the pictures that come after them.
#include "GuiTestUtil.h"
#include "MetafileSamples.h"
#include "TempFolder.h"

#include "core/Streams.h"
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

#include <memory>

#include <sched.h>

namespace {

// A player that takes its request and never answers, nor works, nor ends: only the report's
// time for pictures ends the wait for it (its own bounds are set beyond any test's length).
class SilentPlayer {
public:
  SilentPlayer() : FSaved(MetafilePlayerProcess()) {
    MetafilePlayerProcess().Command = {"sh", "-c", "exec sleep 100000"};
    MetafilePlayerProcess().WallMilliseconds = 1000 * 1000 * 1000;
    MetafilePlayerProcess().CpuSeconds = 1000 * 1000;
    TMetafilePlayer::ForgetPlayed();
  }
  ~SilentPlayer() {
    MetafilePlayerProcess() = FSaved;
    TMetafilePlayer::ForgetPlayed();
  }

private:
  TMetafilePlayerProcess FSaved;
};

// A picture of its own bytes for each N.
String DistinctPicture(int N) { return metafile_samples::EmfWithRectangles(N); }

TForeignMetafile* MetafileOf(TfrxReport& Report, const String& Name) {
  auto* view = dynamic_cast<TfrxPictureView*>(Report.FindObject(Name));
  return view ? dynamic_cast<TForeignMetafile*>(view->Picture()->Graphic()) : nullptr;
}

TEST(ReportMetafileWaits, AReportOfFiftyUnansweredPicturesOpensWhenItsTimeRunsOutAndTheWindowAnswers) {
  SilentPlayer player;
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
      p->SetName("Silent" + std::to_string(i + 1));
      p->SetBounds(70 * (i % 10), 100 * (i / 10), 60, 60);
      TStringStream bytes(DistinctPicture(i + 1));
      bytes.SetPosition(0);
      p->LoadPictureFromStream(&bytes);
    }
    built.SaveToStream(&definition);
  }
  // The pictures made above are gone, and so are their plays: the report opened below starts
  // with nothing playing.
  TMetafilePlayer::WaitForPlays();
  TMetafilePlayer::ForgetPlayed();

  TfrxReport report{nullptr};
  report.EngineOptions()->SetNewSilentMode(simSilent);
  report.PreviewOptions()->SetModal(false);
  report.PreviewOptions()->SetMaximized(false);
  // While the report loads, an event posted to the window's thread is handled, and so is one
  // posted from that handler: the window answers during the wait, not after it.
  bool loading = true;
  bool timerDuringLoad = false, postedDuringLoad = false;
  QTimer::singleShot(0, [&] {
    timerDuringLoad = loading;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { postedDuringLoad = loading; }, Qt::QueuedConnection);
  });
  definition.SetPosition(0);
  report.LoadFromStream(&definition);
  loading = false;
  EXPECT_TRUE(timerDuringLoad);
  EXPECT_TRUE(postedDuringLoad);
  // The load ended although no picture ever answers: its time for pictures ran out, as each
  // picture says.
  {
    TPictureWaitLimit none(0);
    for (int i = 1; i <= kPictures; ++i) {
      TForeignMetafile* metafile = MetafileOf(report, "Silent" + std::to_string(i));
      ASSERT_NE(metafile, nullptr) << i;
      EXPECT_EQ(metafile->PlayError(),
                "Enhanced metafile cannot be played: its player had not finished when the time allowed for the "
                "pictures drawn with it ran out")
          << i;
    }
  }
  report.ShowReport();
  auto* form = dynamic_cast<TfrxPreviewForm*>(report.PreviewForm());
  ASSERT_NE(form, nullptr);
  auto& pages = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  ASSERT_TRUE(guitest::WaitFor([&] { return form->Preview() && !form->Preview()->Preparing() && pages.Count() > 0; },
                               10 * 60 * 1000));
  form->Preview()->Repaint();
  form->Close();
}

// Plays of pictures nobody holds any more leave the queue (a running one is stopped), so a
// picture made after them plays at once, on however few processors the process runs.
TEST(ReportMetafileWaits, PlaysOfPicturesNobodyHoldsDoNotHoldUpTheNext) {
  std::vector<std::unique_ptr<TForeignMetafile>> abandoned;
  {
    SilentPlayer player;
    TPictureWaitLimit none(0);
    for (int i = 0; i < 200; ++i) {
      auto m = std::make_unique<TForeignMetafile>();
      TStringStream in(DistinctPicture(1000 + i));
      in.SetPosition(0);
      m->LoadFromStream(&in);
      abandoned.push_back(std::move(m));
    }
    abandoned.clear();
  }
  // The real player again: the sound picture is played, not queued behind the 200 (which would
  // hold it for good: their player never ends). The bound only keeps a fault from hanging the
  // test.
  TPictureWaitLimit generous(5 * 60 * 1000);
  TForeignMetafile sound;
  TStringStream in(metafile_samples::Wmf());
  in.SetPosition(0);
  sound.LoadFromStream(&in);
  EXPECT_EQ(sound.PlayError(), "");
}

TEST(ReportMetafileWaits, PicturesPlaySideBySideOnTheProcessorsTheProcessMayUse) {
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  struct Case {
    int Processors;
    int Threads;
  } cases[] = {{1, 2}, {2, 2}, {3, 3}};
  for (const Case& c : cases) {
    if (CPU_COUNT(&saved) < c.Processors) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < c.Processors; ++cpu)
      if (CPU_ISSET(cpu, &saved)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(MetafilePlayThreadCount(), c.Threads) << c.Processors;
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
