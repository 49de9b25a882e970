// Jobs off the user-interface thread: Work runs on a worker, Done back on the user-interface
// thread from its loop; a cancelled job's Done never runs and its Work never starts (or is told
// to stop), and what each holds is freed on the thread the job promises; exceptions of either
// never escape; a hold keeps jobs waiting, a pause catches running ones where they ask whether
// they are still wanted; a metafile played for a job that is cancelled stops at its next
// drawing. Every wait is for an event, never for a time.
#include "CostlyMetafiles.h"
#include "GuiTestUtil.h"
#include "MetafileWriter.h"
#include "PixelAreas.h"

#include "core/Exceptions.h"
#include "gui/Background.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A gate a worker waits at until the test opens it; it also says when the worker reached it.
class TGate {
public:
  void Wait() {
    std::unique_lock hold(FLock);
    FReached = true;
    FChanged.notify_all();
    FChanged.wait(hold, [this] { return FOpen; });
  }
  void WaitReached() {
    std::unique_lock hold(FLock);
    FChanged.wait(hold, [this] { return FReached; });
  }
  void Open() {
    std::lock_guard hold(FLock);
    FOpen = true;
    FChanged.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FReached = false, FOpen = false;
};

// Notes the thread it is freed on.
struct TFreedOn {
  std::thread::id* Where;
  ~TFreedOn() { *Where = std::this_thread::get_id(); }
};

class BackgroundJobTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; })); }
  const std::thread::id Ui = std::this_thread::get_id();
};

TEST_F(BackgroundJobTest, WorkRunsOnAWorkerAndDoneOnTheUserInterfaceThreadWithItsResult) {
  constexpr int kJobs = 5;
  std::vector<TBackgroundJob> jobs;
  std::vector<std::thread::id> workedOn(kJobs), doneOn(kJobs);
  std::vector<int> results(kJobs, 0), answered;
  for (int i = 0; i < kJobs; ++i) {
    auto result = std::make_shared<int>(0);
    jobs.push_back(TBackgroundJob::Start(
        [&workedOn, result, i](const std::atomic<bool>&) {
          workedOn[std::size_t(i)] = std::this_thread::get_id();
          *result = (i + 1) * (i + 1);
        },
        [&, result, i] {
          doneOn[std::size_t(i)] = std::this_thread::get_id();
          results[std::size_t(i)] = *result;
          answered.push_back(i);
        }));
    EXPECT_TRUE(jobs.back().Pending());
  }
  ASSERT_TRUE(guitest::WaitFor([&] { return answered.size() == kJobs; }));
  for (int i = 0; i < kJobs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(workedOn[std::size_t(i)], Ui);
    EXPECT_EQ(doneOn[std::size_t(i)], Ui);
    EXPECT_EQ(results[std::size_t(i)], (i + 1) * (i + 1));
    EXPECT_FALSE(jobs[std::size_t(i)].Pending());
  }
}

// The workers run below the user-interface thread's priority, as the kernel tells each thread's
// niceness: on a busy machine a window's paint gets the processor before a page's drawing.
TEST_F(BackgroundJobTest, TheWorkersRunBelowTheUserInterfaceThread) {
  auto niceness = [] {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  };
  const int ui = niceness();
  std::atomic<int> worker{-100};
  bool done = false;
  TBackgroundJob job = TBackgroundJob::Start([&](const std::atomic<bool>&) { worker = niceness(); }, [&] { done = true; });
  ASSERT_TRUE(guitest::WaitFor([&] { return done; }));
  EXPECT_GT(worker.load(), ui);
}

// Cancelled before it starts (the workers held), by Cancel, by the handle going and by a new job
// put in its place: neither part runs, and both are freed at once on this thread.
TEST_F(BackgroundJobTest, AJobCancelledBeforeItStartsNeverRunsAndGoesAtOnce) {
  struct Case {
    const char* What;
    std::function<void(std::unique_ptr<TBackgroundJob>&)> Cancel;
    int Waiting;  // jobs waiting afterwards
  } cases[] = {
      {"Cancel", [](std::unique_ptr<TBackgroundJob>& Job) { Job->Cancel(); }, 0},
      {"the handle goes", [](std::unique_ptr<TBackgroundJob>& Job) { Job.reset(); }, 0},
      {"another job in its place",
       [](std::unique_ptr<TBackgroundJob>& Job) {
         *Job = TBackgroundJob::Start([](const std::atomic<bool>&) {}, [] {});
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    int worked = 0, done = 0;
    std::thread::id workFreedOn, doneFreedOn;
    {
      TBackgroundHold hold;
      auto workHolds = std::make_shared<TFreedOn>(&workFreedOn);
      auto doneHolds = std::make_shared<TFreedOn>(&doneFreedOn);
      auto job = std::make_unique<TBackgroundJob>(TBackgroundJob::Start(
          [&worked, workHolds](const std::atomic<bool>&) { ++worked; }, [&done, doneHolds] { ++done; }));
      workHolds.reset();
      doneHolds.reset();
      EXPECT_EQ(BackgroundJobsBusy(), 1);
      c.Cancel(job);
      EXPECT_EQ(workFreedOn, Ui);
      EXPECT_EQ(doneFreedOn, Ui);
      EXPECT_EQ(BackgroundJobsBusy(), c.Waiting);
      EXPECT_EQ(job && job->Pending(), c.Waiting == 1);
    }
    ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
    Application->ProcessMessages();
    EXPECT_EQ(worked, 0);
    EXPECT_EQ(done, 0);
  }
}

// Cancelled while its Work runs: Work sees the flag and stops; Done never runs, and is freed at
// once on this thread; Work is freed on its worker when it returns.
TEST_F(BackgroundJobTest, AJobCancelledWhileItRunsIsToldAndItsAnswerDropped) {
  TGate gate;
  bool sawCancel = false;
  int done = 0;
  std::thread::id workFreedOn, doneFreedOn, workedOn;
  auto workHolds = std::make_shared<TFreedOn>(&workFreedOn);
  auto doneHolds = std::make_shared<TFreedOn>(&doneFreedOn);
  TBackgroundJob job = TBackgroundJob::Start(
      [&, workHolds](const std::atomic<bool>& Cancelled) {
        workedOn = std::this_thread::get_id();
        gate.Wait();
        sawCancel = Cancelled;
      },
      [&done, doneHolds] { ++done; });
  workHolds.reset();
  doneHolds.reset();
  gate.WaitReached();
  job.Cancel();
  EXPECT_EQ(doneFreedOn, Ui);
  EXPECT_FALSE(job.Pending());
  gate.Open();
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
  Application->ProcessMessages();
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(workFreedOn, workedOn);
  EXPECT_NE(workFreedOn, Ui);
}

// A running job learns it is cancelled by asking (BackgroundJobCancelled), where it is; the
// user-interface thread, which runs no job, is never told so, and is told it runs none
// (BackgroundJobRunning), where the job's Work is told it runs one. A pause catches the job where it
// asks, and the job's cancel wakes it with the answer; a job still wanted goes on once the
// pause ends.
TEST_F(BackgroundJobTest, ARunningJobAsksWhetherItIsStillWantedAndAPauseCatchesItThere) {
  EXPECT_FALSE(BackgroundJobCancelled());
  EXPECT_FALSE(BackgroundJobRunning());
  struct TAnswers {
    std::atomic<int> Asked{0};
    std::atomic<bool> Cancelled{false}, Running{false};
  };
  auto Asking = [](const std::shared_ptr<TAnswers>& Answers) {
    return [Answers](const std::atomic<bool>&) {
      ++Answers->Asked;
      Answers->Running = BackgroundJobRunning();
      Answers->Cancelled = BackgroundJobCancelled();
    };
  };
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled while paused" : "the pause ends");
    auto answers = std::make_shared<TAnswers>();
    int done = 0;
    auto pause = std::make_unique<TBackgroundPause>();
    TBackgroundJob job = TBackgroundJob::Start(Asking(answers), [&done] { ++done; });
    ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsPaused() == 1; }));
    // Whatever the loop does meanwhile, the job stays where it asked.
    Application->ProcessMessages();
    EXPECT_EQ(BackgroundJobsPaused(), 1);
    EXPECT_EQ(BackgroundJobsBusy(), 1);
    if (cancel) job.Cancel();
    else pause.reset();
    ASSERT_TRUE(guitest::WaitFor([&] { return BackgroundJobsBusy() == 0 && (cancel || done == 1); }));
    EXPECT_EQ(BackgroundJobsPaused(), 0);
    Application->ProcessMessages();
    EXPECT_EQ(answers->Cancelled, cancel);
    EXPECT_TRUE(answers->Running);
    EXPECT_EQ(answers->Asked, 1);
    EXPECT_EQ(done, cancel ? 0 : 1);
  }
}

// A metafile played for a job stops at its next drawing once the job is cancelled: the play
// says it was abandoned, not cut at its bound (the picture is not named as drawn in part), and
// nothing after that drawing is drawn. The same play for a job still wanted draws every
// drawing, charging what a play on this thread charges. The picture: 2,000 green rectangles,
// each a drawing of its own.
TEST_F(BackgroundJobTest, AMetafilePlayedForACancelledJobStopsAtItsNextDrawing) {
  namespace mw = metafile_writer;
  mw::TEmfWriter w;
  w.Select(w.Brush(0, mw::Rgb(0, 160, 0)));
  w.Select(w.Pen(5, 0, 0));
  for (int i = 0; i < 2000; ++i) w.Rectangle(i % 50, i % 40, 100 - i % 50, 100 - i % 40);
  const String bytes = w.Bytes(100, 100);
  auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  struct TPlayed {
    TMetafileRecords::TPlayCost Cost;
    QImage Image;
  };
  auto Play = [records](TPlayed& Out) {
    Out.Image = QImage(100, 100, QImage::Format_RGB32);
    Out.Image.fill(Qt::white);
    QPainter p(&Out.Image);
    Out.Cost = records->RenderCosted(p, QRectF(0, 0, 100, 100));
  };
  auto Green = [](const QImage& Image) { return pixel_areas::AreaOf(Image, qRgb(0, 160, 0), 30, Image.rect()).Count; };
  TPlayed here;
  Play(here);
  ASSERT_FALSE(here.Cost.Abandoned);
  ASSERT_GT(here.Cost.Work, 0);
  ASSERT_GT(Green(here.Image), 90 * 90);

  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "still wanted");
    auto played = std::make_shared<TPlayed>();
    auto pause = std::make_unique<TBackgroundPause>();
    TBackgroundJob job = TBackgroundJob::Start([played, Play](const std::atomic<bool>&) { Play(*played); }, [] {});
    // Caught at its first drawing.
    ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsPaused() == 1; }));
    if (cancel) job.Cancel();
    else pause.reset();
    // With the pause still on when cancelled: the play ended by itself, at that drawing.
    ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
    EXPECT_EQ(played->Cost.Abandoned, cancel);
    EXPECT_FALSE(played->Cost.OverBound);
    EXPECT_FALSE(records->OverBound());
    EXPECT_EQ(played->Cost.Work, cancel ? 0 : here.Cost.Work);
    EXPECT_EQ(Green(played->Image), cancel ? 0 : Green(here.Image));
  }
}

// A device that draws nothing and counts the rectangles painted on it (a wide pen on pixels
// is filled as rectangles); at the first it pauses the workers, so that the job playing onto
// it is caught at the next place it asks whether it is still wanted.
class TCountingDevice : public QPaintDevice {
public:
  explicit TCountingDevice(int Side) : FSide(Side) {}
  ~TCountingDevice() override { delete FPause.load(); }
  QPaintEngine* paintEngine() const override { return &FEngine; }
  int Rects() const { return FEngine.Rects; }
  void PauseAtFirst() { FPauseAtFirst = true; }
  void EndPause() { delete FPause.exchange(nullptr); }

protected:
  int metric(PaintDeviceMetric M) const override {
    switch (M) {
      case PdmWidth: case PdmHeight: return FSide;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 1;
    }
  }

private:
  class TEngine : public QPaintEngine {
  public:
    explicit TEngine(TCountingDevice& Device) : QPaintEngine(AllFeatures), FDevice(Device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRect*, int Count) override { Drawn(Count); }
    void drawRects(const QRectF*, int Count) override { Drawn(Count); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { Drawn(1); }
    Type type() const override { return Raster; }
    std::atomic<int> Rects{0};

  private:
    void Drawn(int Count) {
      if (Rects.fetch_add(Count) == 0 && FDevice.FPauseAtFirst) FDevice.FPause.store(new TBackgroundPause);
    }
    TCountingDevice& FDevice;
  };
  int FSide;
  bool FPauseAtFirst = false;
  std::atomic<TBackgroundPause*> FPause{nullptr};
  mutable TEngine FEngine{*this};
};

// A wide pen's line is drawn by bands of rows, each asking first whether the drawing is still
// wanted: a polyline of 100,000 points with a pen 3 wide over 1,000 x 1,000 pixels (100
// slanted columns down and up, each row crossing all of them, a row's spans moving every few
// rows: tens of thousands of rectangles), played for a job cancelled once its first
// rectangles are painted, paints nothing after the next band's question, far from the whole
// line; the play says it was abandoned, not cut.
TEST_F(BackgroundJobTest, AWidePenPlayedForACancelledJobStopsAtItsNextBandOfRows) {
  namespace mw = metafile_writer;
  mw::TEmfWriter w;
  w.Select(w.Pen(0, 3, mw::Rgb(0, 0, 255)));
  std::vector<mw::TPoint16> points;
  for (int c = 0; c < 100; ++c)
    for (int k = 0; k < 1000; ++k) {
      const int y = c % 2 ? 999 - k : k;
      points.push_back({8 * c + y / 5, y});
    }
  costly_metafiles::PointsRecord(w, 4, points);  // POLYLINE
  const String bytes = w.Bytes(1000, 1000);
  auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  auto Play = [records](TCountingDevice& Device) {
    QPainter p(&Device);
    return records->RenderCosted(p, QRectF(0, 0, 1000, 1000));
  };
  // Here, on no job's thread, the whole line.
  TCountingDevice whole(1000);
  const TMetafileRecords::TPlayCost all = Play(whole);
  ASSERT_FALSE(all.OverBound);
  ASSERT_FALSE(all.Abandoned);

  auto device = std::make_shared<TCountingDevice>(1000);
  device->PauseAtFirst();
  auto cost = std::make_shared<TMetafileRecords::TPlayCost>();
  TBackgroundJob job = TBackgroundJob::Start([device, cost, Play](const std::atomic<bool>&) { *cost = Play(*device); }, [] {});
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsPaused() == 1; }));
  const int painted = device->Rects();
  job.Cancel();
  device->EndPause();
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
  EXPECT_TRUE(cost->Abandoned);
  EXPECT_FALSE(cost->OverBound);
  EXPECT_GT(painted, 0);
  EXPECT_EQ(device->Rects(), painted);
  EXPECT_LT(painted, whole.Rects() / 2);
}

// Jobs wait while the workers are held and run once they are let go.
TEST_F(BackgroundJobTest, HeldWorkersStartNothingUntilLetGo) {
  std::atomic<int> worked{0};
  int done = 0;
  std::vector<TBackgroundJob> jobs;
  {
    TBackgroundHold hold;
    for (int i = 0; i < 3; ++i)
      jobs.push_back(TBackgroundJob::Start([&worked](const std::atomic<bool>&) { ++worked; }, [&done] { ++done; }));
    // Whatever the loop does meanwhile, nothing starts.
    Application->ProcessMessages();
    EXPECT_EQ(BackgroundJobsBusy(), 3);
    EXPECT_EQ(worked, 0);
  }
  ASSERT_TRUE(guitest::WaitFor([&] { return done == 3; }));
  EXPECT_EQ(worked, 3);
}

// An exception leaving Work drops its result (Done runs and finds none); one leaving Done is
// shown as a message handler's exception is, in a box captioned with the application's title.
TEST_F(BackgroundJobTest, ExceptionsStayInsideTheirJob) {
  guitest::TBoxRecorder boxes;
  auto result = std::make_shared<int>(-1);
  bool done = false;
  TBackgroundJob failing = TBackgroundJob::Start(
      [result](const std::atomic<bool>&) {
        throw Exception("the work failed");
        *result = 1;
      },
      [&, result] { done = *result == -1; });
  bool thrown = false;
  TBackgroundJob throwing = TBackgroundJob::Start([](const std::atomic<bool>&) {}, [&thrown] {
    thrown = true;
    throw Exception("the answer failed");
  });
  ASSERT_TRUE(guitest::WaitFor([&] { return done && thrown && !boxes.Calls.empty(); }));
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_NE(boxes.Calls[0].Text.find("the answer failed"), String::npos);
  EXPECT_EQ(boxes.Calls[0].Caption, Application->Title());
}

}  // namespace
