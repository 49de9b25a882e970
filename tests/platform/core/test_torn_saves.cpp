// Files written beside their target: the working file's name tells its process, what a killed
// writer left is swept where it lies (only this program's names, only of processes that no
// longer run), and every writer of the layer leaves the old content whole when it is killed or
// the disk is full.
#include "TornSaves.h"

#include "core/Classes.h"
#include "core/Exceptions.h"
#include "core/IniFiles.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <fstream>

namespace {

// A process number no process has (above any system's limit), and one that runs.
const String kGone = "999999999";
String Running() { return std::to_string(::getppid()); }
String Own() { return std::to_string(::getpid()); }

// Written as a killed process left them, not through a working file of this one.
void Plant(const TempFolder& Dir, const std::vector<String>& Names) {
  for (const String& n : Names) std::ofstream(Dir / n, std::ios::binary) << "left";
}

const String P = TempFilePrefix;

}  // namespace

TEST(WorkingFiles, NamesTellTheirProcessAndOnlyThisProgramsNamesCount) {
  TempFolder dir;
  String made = CreateTempFileBeside(dir / "a.fr3");
  EXPECT_EQ(ExtractFilePath(made), dir.Path());
  EXPECT_EQ(TempFileOwner(ExtractFileName(made)), ::getpid()) << made;
  EXPECT_TRUE(IsTempFileName(ExtractFileName(made)));
  struct Case {
    String Name;
    int Owner;
  } cases[] = {
      {P + ".tmp123_4", 123},         {P + ".tmp123_4-journal", 123}, {P + ".tmp123_4-wal", 123},
      {"~CP.tmp77_0", 77},            {".kelm.mdb.tmp5_1", 5},        {P + ".tmp123_4.bak", 0},
      {P + "ABCDEF", 0},              {P + ".tmp_4", 0},               {P + ".tmp12x_4", 0},
      {"x" + P + ".tmp123_4", 0},     {"notes.tmp1_2", 0},            {P + ".tmp0_1", 0},
      {P + ".tmp123456789012_1", 0},  {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TempFileOwner(c.Name), c.Owner) << c.Name;
    EXPECT_EQ(IsTempFileName(c.Name), c.Owner != 0) << c.Name;
  }
}

// Planted leftovers: a dead process's go with their side files; this process's, a running
// process's and every file of a similar name that is no working file of ours stay.
TEST(WorkingFiles, TheSweepTakesOnlyWhatDeadProcessesLeft) {
  TempFolder dir;
  const std::vector<String> dead = {P + ".tmp" + kGone + "_1", P + ".tmp" + kGone + "_1-journal",
                                    P + ".tmp" + kGone + "_2"};
  const std::vector<String> kept = {P + ".tmp" + Running() + "_1", P + ".tmp" + Own() + "_1",
                                    P + "-notes.txt",  P + ".tmp" + kGone + "_1.bak",
                                    "x" + P + ".tmp" + kGone + "_3", P + "ABCDEF",
                                    "~CP.tmp" + kGone + "_0",  // another stem: not asked for
                                    "报告.fr3"};
  Plant(dir, dead);
  Plant(dir, kept);
  ForceDirectories(dir / (P + ".tmp" + kGone + "_9"));  // a folder of that name is none of ours
  EXPECT_EQ(RemoveTempFileLeftovers(dir.Path()), static_cast<int>(dead.size()));
  std::vector<String> want = kept;
  want.push_back(P + ".tmp" + kGone + "_9");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(FolderNames(dir.Path()), want);
  EXPECT_EQ(RemoveTempFileLeftovers(dir / "no such folder"), 0);
  // Every stem when asked for none.
  EXPECT_EQ(RemoveTempFileLeftovers(dir.Path(), ""), 1);
  EXPECT_FALSE(dir.Exists("~CP.tmp" + kGone + "_0"));
}

// Leftovers go where they lie: each writer that puts a file beside its target sweeps that
// folder first, whatever it writes.
TEST(WorkingFiles, EveryWriteBesideATargetSweepsItsFolderFirst) {
  const std::vector<std::function<void(const String&)>> writers = {
      [](const String& t) { WriteFileAtomic(t, "new"); },
      [](const String& t) {
        TBufferedFileStream f(t);
        f.WriteBuffer("new", 3);
        f.Commit();
      },
      [](const String& t) {
        TempFolder src;
        src.Write("s", "new");
        ASSERT_TRUE(CopyFile(src / "s", t, false));
      },
      [](const String& t) {
        TStringList l;
        l.Add("new");
        l.SaveToFile(t);
      },
      [](const String& t) { DeleteFile(CreateTempFileBeside(t)); },
  };
  for (std::size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(i);
    TempFolder dir;
    const String live = P + ".tmp" + Running() + "_4";
    Plant(dir, {P + ".tmp" + kGone + "_7", P + ".tmp" + kGone + "_7-wal", live, "target"});
    writers[i](dir / "target");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<String>{live, "target"}));
  }
}

// The writers of this layer, killed half way and on a full disk.
TEST(WorkingFiles, NoWriterOfTheLayerTearsItsFile) {
  auto text = [](bool Big) { return Big ? String(200 * 1024, 'b') + "\n" : String("small\n"); };
  TempFolder sources;  // what the copies copy, written before any limit
  sources.Write("small", text(false));
  sources.Write("big", text(true));
  const TTornSaveCase cases[] = {
      {"atomic.txt", [&](const String& p, bool big) { WriteFileAtomic(p, text(big)); }},
      {"lines.txt",
       [&](const String& p, bool big) {
         TStringList l;
         for (int i = 0; i < (big ? 20000 : 2); ++i) l.Add("第" + IntToStr(i) + "行");
         l.SaveToFile(p);
       }},
      {"memory.bin",
       [&](const String& p, bool big) {
         TStringStream s(text(big));
         s.SaveToFile(p);
       }},
      {"copy.bin",
       [&](const String& p, bool big) {
         if (!CopyFile(sources / (big ? "big" : "small"), p, false)) throw EInOutError("copy failed");
       }},
      {"Config.ini",
       [&](const String& p, bool big) {
         TIniFile ini(p);
         ini.WriteString("Config", "DirectoryList", big ? String(200 * 1024, 'd') : String("/home"));
       }},
  };
  for (const TTornSaveCase& c : cases) ExpectSavesNeverTorn(c);
}
