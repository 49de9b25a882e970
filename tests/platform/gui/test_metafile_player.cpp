// Metafiles are played apart from the program, by the metafile player: whatever the player
// does — plays, refuses, loops, waits, dies, answers garbage or too much — the program keeps
// the bytes and gets the drawing, or draws the crossed frame and says why, within the time
// allowed; a metafile plays once however many pictures hold it. Files that freeze or end the
// libraries that play metafiles are kept under hostile/.
#include "MetafileSamples.h"
#include "TempFolder.h"

#include "core/Sanitizer.h"
#include "core/Streams.h"
#include "gui/Graphics_p.h"
#include "gui/MetafilePlayer_p.h"
#include "gui/MetafileProcess_p.h"
#include "gui/Pictures.h"
#include "gui/player/MetafileAnswer.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace {

const String kHostile = String(KELM_SOURCE_DIR) + "/tests/platform/gui/hostile/";

String FileBytes(const String& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MetafilePlayerProcessTest : public ::testing::Test {
protected:
  // Each test starts and ends with nothing playing, so the players it counts are its own.
  void SetUp() override {
    FSaved = MetafilePlayerProcess();
    TMetafilePlayer::WaitForPlays();
    TMetafilePlayer::ForgetPlayed();
  }
  void TearDown() override {
    TMetafilePlayer::WaitForPlays();
    StopMetafilePlayers();
    MetafilePlayerProcess() = FSaved;
    TMetafilePlayer::ForgetPlayed();
  }
  static std::unique_ptr<TPicture> Load(const String& Bytes) {
    TBytesStream in(TBytes(Bytes.begin(), Bytes.end()));
    auto pic = std::make_unique<TPicture>();
    pic->LoadFromStream(&in);
    return pic;
  }
  static QImage Drawn(TGraphic* Graphic) {
    TBitmap b;
    b.SetSize(200, 100);
    b.Canvas()->StretchDraw(TRect{0, 0, 200, 100}, Graphic);
    return ImageOf(b).convertToFormat(QImage::Format_RGB32);
  }
  static bool Crossed(const QImage& Img) {
    // The frame's sides and the middle of the cross, white elsewhere.
    return (Img.pixel(0, 50) & 0xFFFFFF) != 0xFFFFFF && (Img.pixel(100, 50) & 0xFFFFFF) != 0xFFFFFF &&
           (Img.pixel(100, 20) & 0xFFFFFF) == 0xFFFFFF;
  }

private:
  TMetafilePlayerProcess FSaved;
};

TEST_F(MetafilePlayerProcessTest, WhatEverThePlayerDoesTheProgramGetsADrawingOrTheReason) {
  struct Case {
    const char* What;
    std::vector<String> Command;
    const char* Error;  // '' when it plays
  } cases[] = {
      {"plays", {}, ""},
      {"loops", {"sh", "-c", "while :; do :; done"}, "its player did not finish in the time allowed"},
      {"waits", {"sh", "-c", "sleep 30"}, "its player did not finish in the time allowed"},
      {"closes its answer and waits", {"sh", "-c", "exec >&-; sleep 30"}, "its player did not finish in the time allowed"},
      {"aborts", {"sh", "-c", "kill -ABRT $$"}, "its player stopped on signal 6 (Aborted)"},
      {"faults", {"sh", "-c", "kill -SEGV $$"}, "its player stopped on signal 11 (Segmentation fault)"},
      {"answers its input", {"sh", "-c", "cat"}, "its player gave no drawing"},
      {"answers a cut drawing", {"sh", "-c", "printf 'KMP1 OK 10 10 100\\n<svg/>'"}, "its player gave no drawing"},
      {"answers a drawing and more", {"sh", "-c", "printf 'KMP1 OK 10 10 6\\n<svg/>more'"}, "its player gave no drawing"},
      {"answers a drawing nobody can read", {"sh", "-c", "printf 'KMP1 OK 10 10 5\\nhello'"}, "its drawing cannot be rendered"},
      {"answers too much", {"sh", "-c", "printf 'KMP1 OK 10 10 99999999\\n'; cat /dev/zero"}, "its drawing is too large"},
      {"answers garbage without end", {"sh", "-c", "cat /dev/zero"}, "its player gave no drawing"},
      {"says why", {"sh", "-c", "printf 'KMP1 ERR its records are odd\\n'"}, "its records are odd"},
      {"is missing", {"/nonexistent/kelm-metafile-player"}, "its player cannot be started (/nonexistent/kelm-metafile-player)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TMetafilePlayer::ForgetPlayed();
    MetafilePlayerProcess().Command = c.Command;
    MetafilePlayerProcess().WallMilliseconds = 1500;
    MetafilePlayerProcess().AnswerBytes = 1 << 20;
    auto pic = Load(metafile_samples::Wmf());
    auto* m = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(m, nullptr);
    const String why = m->PlayError();
    const QImage drawn = Drawn(m);
    // The bytes are kept whatever happened.
    const String sample = metafile_samples::Wmf();
    EXPECT_EQ(m->Data(), TBytes(sample.begin(), sample.end()));
    EXPECT_EQ(pic->Width(), 200);
    if (*c.Error == 0) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(drawn.pixel(50, 50) & 0xFFFFFF, 0xFF0000u);  // the red half
      continue;
    }
    EXPECT_TRUE(why.rfind("Metafile cannot be played: ", 0) == 0) << why;
    EXPECT_NE(why.find(c.Error), String::npos) << why;
    EXPECT_TRUE(Crossed(drawn));
  }
}

// The player runs with a gigabyte of memory (none under the address sanitizer, which reserves
// its shadow memory as address space) and, behind the program's own bound on each picture's
// processor time, the kernel's a second later: a second for a small picture and four more for
// each megabyte, as the shell it starts reports them once it has read its request.
TEST_F(MetafilePlayerProcessTest, ThePlayerRunsWithinItsBounds) {
  MetafilePlayerProcess().Command = {"sh", "-c", "read -r line; printf 'KMP1 ERR %s %s\\n' \"$(ulimit -t)\" \"$(ulimit -v)\""};
  struct Case {
    std::size_t Bytes;
    const char* Seconds;
  } cases[] = {{3, "2"}, {std::size_t(3) << 20, "14"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    TMetafileSvg played = PlayMetafileApart(TBytes(c.Bytes, 1), false);
#ifdef KELM_ADDRESS_SANITIZER
    EXPECT_EQ(played.Error, String(c.Seconds) + " unlimited");
#else
    EXPECT_EQ(played.Error, String(c.Seconds) + " 1048576");
#endif
  }
}

// The same bytes play once, whichever picture holds them; other bytes play again, on the same
// player.
TEST_F(MetafilePlayerProcessTest, AMetafilePlaysOnce) {
  TempFolder dir;
  const String requests = dir / "requests", starts = dir / "starts";
  MetafilePlayerProcess().Command = {"sh", "-c", "echo run >> '" + starts + "'; tee -a '" + requests + "' | exec '" +
                                                     MetafilePlayerProgram() + "' \"$0\""};
  auto played = [&] {
    const String log = FileBytes(requests);
    int n = 0;
    for (std::size_t at = 0; (at = log.find("KMP1 PLAY emf ", at)) != String::npos; ++at) ++n;
    return n;
  };
  std::vector<std::unique_ptr<TPicture>> pictures;
  for (int i = 0; i < 3; ++i) pictures.push_back(Load(metafile_samples::Emf()));
  for (auto& p : pictures) EXPECT_EQ(Drawn(p->Graphic()).pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(played(), 1);
  String other = metafile_samples::Emf();
  other[108 + 28 + 16] = char(0x80);  // the first brush's red
  auto changed = Load(other);
  EXPECT_EQ(Drawn(changed->Graphic()).pixel(50, 50) & 0xFFFFFF, 0x800000u);
  EXPECT_EQ(played(), 2);
  EXPECT_EQ(FileBytes(starts), "run\n");
}

// The children this process has (its threads' children), ended or not.
std::vector<String> Children() {
  std::vector<String> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::istringstream pids(FileBytes(task.path().string() + "/children"));
    for (String pid; pids >> pid;) out.push_back(pid);
  }
  return out;
}

int OpenDescriptors() {
  return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// One player plays picture after picture; one that is killed between them is started again
// for the next, which plays. Once the players are ended, none is left running or unreaped,
// and no descriptor of theirs stays open.
TEST_F(MetafilePlayerProcessTest, OnePlayerPlaysManyPicturesAndIsStartedAgainWhenItDies) {
  StopMetafilePlayers();
  const int descriptors = OpenDescriptors();
  int kills = 0;
  for (int i = 0; i < 1002; ++i) {
    String emf = metafile_samples::Emf();
    emf[108 + 28 + 17] = char(i & 0xFF);  // the first brush's green and blue
    emf[108 + 28 + 18] = char(i >> 8);
    const TMetafileSvg played = PlayMetafileApart(TBytes(emf.begin(), emf.end()), true);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#FF%02X%02X", i & 0xFF, i >> 8);
    ASSERT_EQ(played.Error, "") << i;
    ASSERT_NE(QString::fromStdString(played.Svg).toUpper().toStdString().find(colour), String::npos) << i << played.Svg;
    const std::vector<int> running = RunningMetafilePlayers();
    ASSERT_EQ(running.size(), 1u) << i;
    if (i % 97 == 50) {
      ::kill(running.front(), SIGKILL);
      ++kills;
    }
  }
  EXPECT_GT(kills, 9);
  StopMetafilePlayers();
  EXPECT_EQ(Children(), std::vector<String>{});
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Busy processes, one for each processor, for as long as the object lives.
class TBusyMachine {
public:
  TBusyMachine() {
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (volatile unsigned long k = 0;; ++k) {
        }
      }
      if (pid > 0) FPids.push_back(pid);
    }
  }
  ~TBusyMachine() {
    for (pid_t p : FPids) ::kill(p, SIGKILL);
    for (pid_t p : FPids) ::waitpid(p, nullptr, 0);
  }

private:
  std::vector<pid_t> FPids;
};

// Sound pictures that cost the player seconds — a photo, a one-bit scan, a hundred thousand
// rectangles — play while every processor of the machine is busy: their time grows with their
// bytes. A picture that makes the player loop is still stopped, in its own time.
TEST_F(MetafilePlayerProcessTest, LargeSoundPicturesPlayOnABusyMachineAndALoopIsStillStopped) {
  struct Case {
    const char* What;
    String Bytes;
  } cases[] = {
      {"a photo of 1600 x 1200", metafile_samples::EmfWithBitmap(1600, 1200, 24)},
      {"a one-bit scan of 2400 x 1800", metafile_samples::EmfWithBitmap(2400, 1800, 1)},
      {"100,000 rectangles", metafile_samples::EmfWithRectangles(100000)},
  };
  TBusyMachine busy;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const TMetafileSvg played = PlayMetafileApart(TBytes(c.Bytes.begin(), c.Bytes.end()), true);
    EXPECT_EQ(played.Error, "");
    EXPECT_GT(played.Svg.size(), c.Bytes.size() / 4);  // its pixels or rectangles are in the drawing
  }
  // A player that loops, in place of a file that makes a library loop (whether one does
  // depends on the library's build): stopped by its processor time, however busy the machine.
  MetafilePlayerProcess().Command = {"sh", "-c", "while :; do :; done"};
  const String sample = metafile_samples::Wmf();
  const TMetafileSvg stopped = PlayMetafileApart(TBytes(sample.begin(), sample.end()), false);
  EXPECT_EQ(stopped.Error, "its player did not finish in the time allowed");
}

// An EMF whose text names its glyphs by index: its library then closes the font
// configuration the program's own text uses, which ends a process that drew text before. It
// does not end the program, which goes on drawing text.
TEST_F(MetafilePlayerProcessTest, FilesThatEndTheLibrariesLeaveTheProgramRunning) {
  {
    QImage text(100, 40, QImage::Format_RGB32);
    QPainter p(&text);
    p.drawText(5, 20, QString::fromUtf8("合同 text"));
  }
  for (const char* name : {"text.emf", "text-by-glyph-index-ends-a-process-using-fontconfig.emf"}) {
    SCOPED_TRACE(name);
    auto pic = Load(FileBytes(kHostile + name));
    auto* e = dynamic_cast<TForeignMetafile*>(pic->Graphic());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PlayError(), "");
    const QImage drawn = Drawn(e);
    int ink = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) ink += qGray(drawn.pixel(x, y)) < 128;
    EXPECT_GT(ink, 30);  // its letters
  }
  QImage again(100, 40, QImage::Format_RGB32);
  QPainter p(&again);
  p.drawText(5, 20, QString::fromUtf8("合同 again"));
}

// The answer the program reads is exactly the one the player writes, and nothing else is one.
TEST(MetafileAnswer, OnlyAWholeAnswerIsOne) {
  TMetafileSvg played;
  const TMetafileSvg drawing{"", "<svg/>", 20, 10};
  ASSERT_TRUE(ParseMetafileAnswer(FormatMetafileAnswer(drawing), played));
  EXPECT_EQ(played.Svg, "<svg/>");
  EXPECT_EQ(played.Width, 20);
  EXPECT_EQ(played.Height, 10);
  ASSERT_TRUE(ParseMetafileAnswer(FormatMetafileAnswer({"two\nlines", "", 0, 0}), played));
  EXPECT_EQ(played.Error, "two lines");
  for (const char* bad : {"", "KMP1 OK 20 10 6", "KMP1 OK 20 10 7\n<svg/>", "KMP1 OK 20 10 5\n<svg/>",
                          "KMP1 OK 20  10 6\n<svg/>", "KMP1 OK -1 10 6\n<svg/>", "KMP1 OK 200000 10 6\n<svg/>",
                          "KMP1 OK 20 10 0\n", "KMP1 OK 20 10 6 \n<svg/>", "KMP1 ERR \n", "KMP1 ERR x\nmore",
                          "KMP2 OK 20 10 6\n<svg/>", "KMP1 OK 20 10 99999999999999999999999\n<svg/>"})
    EXPECT_FALSE(ParseMetafileAnswer(bad, played)) << bad;
}

}  // namespace
