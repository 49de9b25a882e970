// A play stopped from another thread while it is inside one long record: for each kind of
// record whose drawing loops long (glyphs filled as outlines, a bitmap's rows made, a bitmap
// shrunk, gradient triangles, raster patches on a recording, a clip path's region, a wide
// dotted pen), the play is caught at a step of that loop (the tests' probe, called where the
// play asks whether it goes on), its job cancelled from the test's thread, and let go: it
// returns at that very step, abandoned and not named, with the record unfinished. Every wait
// is for an event (the probe reached, the job returned), with a limit that cannot flake.
//
// And the guard: a play whose processor time passes what it may spend stops there, whatever
// its drawings were charged, and names the picture with the record it stopped in; a picture of
// 20,000 W's at a 30,000-pixel font, which once drew for minutes, is drawn within its bound.
#include "CaseChild.h"
#include "CostlyMetafiles.h"
#include "GuiTestUtil.h"
#include "MetafileWriter.h"

#include "core/Streams.h"
#include "core/Format.h"
#include "core/UserTexts.h"
#include "gui/Application.h"
#include "gui/Background.h"
#include "gui/DrawingClock.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPicture>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <cstring>
#include <string>

namespace {

namespace mw = metafile_writer;
namespace cm = costly_metafiles;

// The probe's state: how many steps were asked, and, when armed, the first step held until
// the test lets it go.
struct TProbeState {
  std::atomic<long> Steps{0};
  std::atomic<bool> Armed{false};
  std::mutex Lock;
  std::condition_variable Changed;
  bool Reached = false, Released = false;
};
TProbeState gProbe;

void Probe() {
  gProbe.Steps.fetch_add(1);
  if (!gProbe.Armed.exchange(false)) return;
  std::unique_lock hold(gProbe.Lock);
  gProbe.Reached = true;
  gProbe.Changed.notify_all();
  gProbe.Changed.wait(hold, [] { return gProbe.Released; });
}

void ResetProbe(bool Arm) {
  std::lock_guard hold(gProbe.Lock);
  gProbe.Steps = 0;
  gProbe.Reached = gProbe.Released = false;
  gProbe.Armed = Arm;
}

bool ProbeReached() {
  std::lock_guard hold(gProbe.Lock);
  return gProbe.Reached;
}

void ReleaseProbe() {
  std::lock_guard hold(gProbe.Lock);
  gProbe.Released = true;
  gProbe.Changed.notify_all();
}

std::shared_ptr<const TMetafileRecords> Read(const String& Bytes) {
  return TMetafileRecords::Read(TBytes(Bytes.begin(), Bytes.end()));
}

// What a long record is drawn on: pixels of a size, or a recording (on which what reads the
// page is drawn as raster patches).
struct TDevice {
  int Side = 0;  // pixels of a side, the picture stretched over them; 0: a recording of its own size
  TMetafileRecords::TPlayCost Play(const TMetafileRecords& Records) const {
    if (Side == 0) {
      QPicture recording;
      QPainter p(&recording);
      const QSize n = Records.NaturalSize();
      return Records.RenderCosted(p, QRectF(0, 0, n.width(), n.height()));
    }
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    return Records.RenderCosted(p, QRectF(0, 0, Side, Side));
  }
};

struct TLongRecord {
  const char* Kind;
  String Bytes;
  TDevice Device;
};

std::vector<TLongRecord> LongRecords() {
  std::vector<TLongRecord> rows;
  {
    // 1,000 W's of 100 pixels, each on the one before (no advance): all in view, each filled as
    // its outline.
    mw::TEmfWriter w;
    w.Select(w.Font(-100, 0, 400, u"Arial"));
    String chars;
    for (int i = 0; i < 1000; ++i) mw::Put16(chars, 'W');
    w.TextRecord(84, 10, 10, chars, 1000, std::vector<int>(1000, 0));
    rows.push_back({"glyphs filled as outlines", w.Bytes(400, 400), {400}});
  }
  {
    // A bitmap of 24 bits, 600 x 600, made row by row.
    mw::TEmfWriter w;
    String bits;
    const String info = mw::Dib24(600, 600, [](int x, int y) { return mw::Rgb(x % 256, y % 256, 90); }, &bits);
    w.Bitmap(0, 0, 600, 600, 600, 600, info, bits);
    rows.push_back({"a bitmap's rows made", w.Bytes(600, 600), {600}});
  }
  {
    // A run-length bitmap of 2,048 x 1,024 pixels stretched to one: every pixel read to make it.
    mw::TEmfWriter w;
    w.Bitmap(0, 0, 1, 1, 2048, 1024, mw::RunLengthInfo(2048, 1024), String("\0\1", 2));
    rows.push_back({"a bitmap shrunk", w.Bytes(100, 100), {100}});
  }
  {
    // Two gradient triangles over the picture, under XOR.
    mw::TEmfWriter w;
    w.Rop2(7);
    w.GradientTriangles({{0, 0, mw::Rgb(255, 0, 0)}, {1000, 0, mw::Rgb(0, 255, 0)}, {0, 1000, mw::Rgb(0, 0, 255)},
                         {1000, 1000, mw::Rgb(255, 255, 0)}},
                        {{0, 1, 2}, {1, 2, 3}});
    rows.push_back({"gradient triangles", w.Bytes(1000, 1000), {1000}});
  }
  {
    // Rectangles mixed by XOR over a fill on a recording: each the pixels it changes on the
    // play's shadow (over the bare paper they would be vectors).
    mw::TEmfWriter w;
    w.Select(w.Pen(5, 0, 0));  // PS_NULL
    w.Select(w.Brush(0, mw::Rgb(255, 255, 255)));
    w.Rectangle(0, 0, 601, 601);
    w.Rop2(7);
    w.Select(w.Brush(0, mw::Rgb(0, 0, 200)));
    for (int i = 0; i < 20; ++i) w.Rectangle(i, i, 600 - i, 600 - i);
    rows.push_back({"raster patches", w.Bytes(600, 600), {0}});
  }
  {
    // A clip path of a slanted bar over 1,000 rows, made a region row by row, then a fill.
    mw::TEmfWriter w;
    cm::ClipToPath(w, {{0, 0}, {60, 0}, {460, 1000}, {400, 1000}}, false, 5);
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    w.Rectangle(0, 0, 1000, 1000);
    rows.push_back({"a clip path's region", w.Bytes(1000, 1000), {1000}});
  }
  {
    // A polyline of a dotted geometric pen 3 wide, up and down a picture of 1,000 rows.
    mw::TEmfWriter w;
    cm::SelectExtPen(w, 0x00010000 | 2, 3, mw::Rgb(0, 0, 255));
    std::vector<mw::TPoint16> points;
    for (int c = 0; c < 40; ++c) points.push_back({20 * c + 5, c % 2 ? 0 : 999});
    cm::PointsRecord(w, 4, points);
    rows.push_back({"a wide dotted pen's dashes", w.Bytes(1000, 1000), {1000}});
  }
  return rows;
}

class MetafileStopTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProbe(false);
    SetMetafileStepProbe(&Probe);
  }
  void TearDown() override {
    SetMetafileStepProbe(nullptr);
    SetMetafileGuardForTests(-1);
    ReleaseProbe();
  }
};

TEST_F(MetafileStopTest, APlayStoppedFromAnotherThreadInsideALongRecordReturnsAtItsNextStep) {
  for (const TLongRecord& row : LongRecords()) {
    SCOPED_TRACE(row.Kind);
    auto records = Read(row.Bytes);
    ASSERT_EQ(records->Error(), "");
    TMetafileRecords::TCut cut;
    ASSERT_TRUE(records->Cut(cut));
    EXPECT_EQ(cut.At, 0) << "the picture is whole at its own size";
    // Played whole here: its long record asks at many steps.
    ResetProbe(false);
    const TMetafileRecords::TPlayCost whole = row.Device.Play(*records);
    const long allSteps = gProbe.Steps;
    EXPECT_FALSE(whole.DeviceBound);
    EXPECT_FALSE(whole.Abandoned);
    EXPECT_GE(allSteps, 4);
    if (allSteps < 2) continue;

    // Played for a job, caught at its first step, cancelled from here.
    ResetProbe(true);
    auto cost = std::make_shared<TMetafileRecords::TPlayCost>();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    const TDevice device = row.Device;
    TBackgroundJob job = TBackgroundJob::Start(
        [records, cost, returned, device](const std::atomic<bool>&) {
          *cost = device.Play(*records);
          *returned = true;
        },
        [] {});
    ASSERT_TRUE(guitest::WaitFor([] { return ProbeReached(); }));
    EXPECT_FALSE(*returned);
    job.Cancel();
    ReleaseProbe();
    ASSERT_TRUE(guitest::WaitFor([&] { return returned->load() && BackgroundJobsBusy() == 0; }));
    // The step that saw it was the last: nothing of the record went on after it.
    EXPECT_EQ(gProbe.Steps, 1);
    EXPECT_TRUE(cost->Abandoned);
    EXPECT_FALSE(cost->DeviceBound);
    EXPECT_FALSE(cost->Guarded);
    EXPECT_LT(cost->Played, whole.Played + 1);
    EXPECT_EQ(records->PlayedInPart(), "") << "a drawing nobody wanted is not named";
  }
}

// A play whose processor time passes its guard stops at the next step it takes, inside the
// record, and names the picture with that record as drawn in part on the device; the guard
// set at nothing stops every long record at its first step.
TEST_F(MetafileStopTest, APlayPastItsGuardStopsInsideTheRecordAndIsNamed) {
  SetMetafileGuardForTests(0);
  for (const TLongRecord& row : LongRecords()) {
    SCOPED_TRACE(row.Kind);
    // A reading of its own: the name a play gives stays with the reading.
    String bytes = row.Bytes;
    auto records = Read(bytes);
    TMetafileRecords::TCut cut;
    ASSERT_TRUE(records->Cut(cut));
    ResetProbe(false);
    const TMetafileRecords::TPlayCost cost = row.Device.Play(*records);
    EXPECT_TRUE(cost.Guarded);
    EXPECT_TRUE(cost.DeviceBound);
    EXPECT_FALSE(cost.Abandoned);
    EXPECT_FALSE(cost.OverBound) << "the cut is the estimate's, the same on every device";
    EXPECT_EQ(cost.Guard, 0);
    // The record it stopped in: the long one, after the header and what comes before it.
    const std::int64_t stoppedAt = std::int64_t(cost.Played) + 2;
    EXPECT_EQ(records->PlayedInPart(), Format(SMetafileDeviceBound, {Int64(stoppedAt)}));
  }
}

double ClockNs(clockid_t Clock) {
  timespec t{};
  clock_gettime(Clock, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The painter fills a hatch's rows on its helper thread and waits for it: the drawing clock
// counts what the helper spent, so it sees all the processor time the process spent on the
// fills, where the filling thread's own clock sees a small part.
TEST(DrawingClock, CountsWhatThePaintersHelperSpentOnAFill) {
  SetUpDrawingHelpers();
  QImage image(1500, 1500, QImage::Format_RGB32);
  QPainter p(&image);
  const double all0 = ClockNs(CLOCK_PROCESS_CPUTIME_ID), own0 = ClockNs(CLOCK_THREAD_CPUTIME_ID), drawing0 = DrawingCpuNs();
  for (int i = 0; i < 40; ++i) p.fillRect(image.rect(), QBrush(Qt::darkGreen, Qt::DiagCrossPattern));
  const double drawing = DrawingCpuNs() - drawing0, own = ClockNs(CLOCK_THREAD_CPUTIME_ID) - own0,
               all = ClockNs(CLOCK_PROCESS_CPUTIME_ID) - all0;
  std::printf("40 hatched fills: %.1f ms spent by the process, %.1f ms by the drawing thread, %.1f ms on the drawing clock\n",
              all / 1e6, own / 1e6, drawing / 1e6);
  EXPECT_LT(own, 0.5 * all) << "the helper filled most of the rows";
  EXPECT_GT(drawing, 0.9 * all);
  EXPECT_LE(drawing, all + 1e6);
}

// A bitmap of a few million pixels made, freed and made again (each record of such a picture,
// each play of it) takes the pages the first one left: the kernel faults in few of them anew,
// whatever was freed between (a device's page of its own freed larger still). Faults counted by
// the kernel for this thread.
TEST(DrawingClock, ALargeBitmapMadeAgainReusesThePagesOfTheOneBefore) {
  SetUpDrawingHelpers();
  auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_minflt);
  };
  constexpr int kWidth = 2048, kHeight = 1536;  // 12 MB at 32 bits
  const double pages = double(kWidth) * kHeight * 4 / 4096;
  auto make = [&](QRgb Fill) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Fill);
    return image.pixel(kWidth - 1, kHeight - 1);
  };
  ASSERT_EQ(make(0xFF102030u), 0xFF102030u);
  {
    // A device's own block, larger, made and freed between two of the drawing's.
    QImage page(4096, 2048, QImage::Format_RGB32);
    page.fill(Qt::white);
  }
  const double before = faults();
  ASSERT_EQ(make(0xFF405060u), 0xFF405060u);
  const double again = faults() - before;
  std::printf("a bitmap of %.0f pages made again: %.0f pages faulted in\n", pages, again);
  EXPECT_LT(again, pages / 10);
}

// A play whose own thread stays well within its guard is still stopped once the fills it had
// the painter's helper do have cost more: the guard is read on the work done for the play.
TEST_F(MetafileStopTest, APlayIsGuardedOnTheWorkThePaintersHelperDoesForIt) {
  mw::TEmfWriter w;
  w.Select(w.Pen(5, 0, 0));
  w.Select(w.Brush(2, mw::Rgb(0, 200, 0), 5));  // HS_DIAGCROSS
  for (int i = 0; i < 150; ++i) w.Ellipse(i % 7, i % 5, 1000 - i % 3, 1000 - i % 11);
  const auto records = Read(w.Bytes(1000, 1000));
  ASSERT_EQ(records->Error(), "");
  QImage image(1000, 1000, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The play's own thread's processor time and the process's (Own, All).
  auto play = [&](double& Own, double& All) {
    const double all0 = ClockNs(CLOCK_PROCESS_CPUTIME_ID), own0 = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    const TMetafileRecords::TPlayCost cost = records->RenderCosted(painter, QRectF(0, 0, 1000, 1000));
    Own = ClockNs(CLOCK_THREAD_CPUTIME_ID) - own0;
    All = ClockNs(CLOCK_PROCESS_CPUTIME_ID) - all0;
    return cost;
  };
  double own = 0, all = 0;
  play(own, all);  // what a first play makes once (the helper, the hatch's tile) made
  // The same work can cost twice the processor time on a loaded machine (a busy sibling core, a
  // cold cache) as on a quiet one: a guard set from plays at one moment may not be reached by
  // the guarded play at another. Such a play plays whole, unnamed, and the measure is taken
  // again; a play the guard stops is checked every time.
  bool seen = false;
  for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
    SetMetafileGuardForTests(-1);  // the device's bound again for the measuring plays
    // The least of three plays, each clock's own: a play the machine's load slowed would set the
    // guard above what the guarded play, on a quieter moment, then spends.
    TMetafileRecords::TPlayCost whole = play(own, all);
    for (int i = 0; i < 2; ++i) {
      double ownAgain = 0, allAgain = 0;
      whole = play(ownAgain, allAgain);
      own = std::min(own, ownAgain);
      all = std::min(all, allAgain);
    }
    ASSERT_FALSE(whole.Guarded);
    ASSERT_GT(whole.Played, 100u);
    ASSERT_GT(all, 1.5 * own) << "the helper filled a good part of the rows";
    // Above what the play's thread spent on the whole picture, and a quarter of the way from
    // there to what the process did.
    const double guard = own + (all - own) / 4;
    SetMetafileGuardForTests(guard);
    double ownGuarded = 0, allGuarded = 0;
    const TMetafileRecords::TPlayCost guarded = play(ownGuarded, allGuarded);
    std::printf("whole: %.1f ms by its thread, %.1f ms by the process; guarded at %.1f ms: %.1f ms by its thread, "
                "%.1f ms by the process, %zu of %zu records\n",
                own / 1e6, all / 1e6, guard / 1e6, ownGuarded / 1e6, allGuarded / 1e6, guarded.Played, whole.Played);
    if (!guarded.Guarded) {
      // Its guard never found it past: it played whole, and the measure is taken again.
      EXPECT_EQ(guarded.Played, whole.Played);
      EXPECT_FALSE(guarded.DeviceBound);
      continue;
    }
    seen = true;
    EXPECT_TRUE(guarded.DeviceBound);
    EXPECT_LT(guarded.Played, whole.Played);
    EXPECT_LT(ownGuarded, guard) << "its own thread alone stayed within the guard";
  }
  EXPECT_TRUE(seen) << "no play passed its guard";
}

// The picture that once drew for minutes: 20,000 W's at a font of 30,000 pixels, running far
// past the picture, drawn onto its bitmap at its own size and four times it. Its glyphs out of
// view are neither made nor filled: the play ends within its time bound, and what it spent is
// within the guard (a play past it would have stopped there, named).
TEST_F(MetafileStopTest, TwentyThousandGiantLettersDrawWithinTheirBound) {
  mw::TEmfWriter w;
  w.Select(w.Font(-30000, 0, 400, u"Arial"));
  w.TextColour(mw::Rgb(0, 0, 160));
  // The first W's top 2,300 pixels above the picture: its left strokes cross it.
  w.Text(0, -8000, std::u16string(20000, u'W'));
  const String bytes = w.Bytes(800, 600);
  auto records = Read(bytes);
  for (int zoom : {1, 4}) {
    SCOPED_TRACE(zoom);
    QImage image(800 * zoom, 600 * zoom, QImage::Format_RGB32);
    image.fill(Qt::white);
    TMetafileRecords::TPlayCost cost;
    {
      QPainter p(&image);
      cost = records->RenderCosted(p, QRectF(0, 0, image.width(), image.height()));
    }
    EXPECT_FALSE(cost.Guarded);
    EXPECT_FALSE(cost.DeviceBound);
    EXPECT_FALSE(cost.OverBound);
    EXPECT_LE(cost.Cpu, cost.Guard);
    // A stroke of the first W, dark blue, crosses the picture.
    int blue = 0;
    for (int y = 0; y < image.height(); y += zoom)
      for (int x = 0; x < image.width(); x += zoom) blue += (image.pixel(x, y) & 0xFFFFFF) == 0x0000A0u;
    EXPECT_GT(blue, 800 * 600 / 20);
  }
}

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

constexpr const char* kCloseWhileDrawing = "KELM_CLOSE_WHILE_DRAWING";
constexpr const char* kClosingLine = "the main window closes at ";
constexpr const char* kStoppedLine = "jobs running once the workers stopped: ";

// The program with a picture in its main window whose drawing takes seconds in one record
// (2,000 gradient triangles of a 100 x 100 picture shown at 1,000 x 1,000: little at its own
// size, ten thousand pixels a triangle, a million on the window), its main window closed while
// a worker is inside that record: the process is gone soon after, and the worker saw the stop
// (none was left running when the workers stopped). The program runs as a child process (this
// case again) under the offscreen platform; the time from the close to the child's end is
// measured from outside and printed.
TEST_F(MetafileStopTest, TheProgramEndsSoonAfterItsMainWindowClosesWhileAPictureDraws) {
  if (InCaseChild(kCloseWhileDrawing)) {
    // Runs after the workers' own stop at the program's end (exit procedures run last first).
    AddExitProc([] {
      std::printf("%s%d\n", kStoppedLine, BackgroundJobsBusy());
      std::fflush(stdout);
    });
    const String bytes = mw::HeavyGradientPicture();
    TBytesStream in(TBytes(bytes.begin(), bytes.end()));
    TPicture picture;
    picture.LoadFromStream(&in);
    ResetProbe(true);
    TForm* main = nullptr;
    Application->CreateForm<TForm>(&main);
    main->SetBounds(0, 0, 1020, 1020);
    auto* box = new TImage(main);
    box->SetParent(main);
    box->SetBounds(0, 0, 1000, 1000);
    box->SetStretch(true);
    box->Picture()->Assign(&picture);
    main->Show();
    // A worker is inside the record.
    ASSERT_TRUE(guitest::WaitFor([] { return ProbeReached(); }));
    std::printf("%s%.6f\n", kClosingLine, MonotonicSeconds());
    std::fflush(stdout);
    main->Close();
    ReleaseProbe();
    return;
  }
  TChildRun run;
  ASSERT_TRUE(RunCaseInChild(kCloseWhileDrawing, [] {}, run)) << run.Output;
  const double gone = MonotonicSeconds();
  EXPECT_EQ(run.Status, 0) << run.Output;
  const std::size_t at = run.Output.find(kClosingLine);
  ASSERT_NE(at, std::string::npos) << run.Output;
  const double closing = std::strtod(run.Output.c_str() + at + std::strlen(kClosingLine), nullptr);
  EXPECT_NE(run.Output.find(std::string(kStoppedLine) + "0\n"), std::string::npos) << run.Output;
  const double seconds = gone - closing;
  std::printf("the process ended %.3f s after its main window closed\n", seconds);
  RecordProperty("SecondsToEnd", std::to_string(seconds));
  // The goal is a second; the bound here only catches a process kept alive by its drawing.
  EXPECT_LT(seconds, 30);
}

}  // namespace
