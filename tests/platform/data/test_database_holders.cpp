// The file a door works on is the file every other program sees, and no other program's work is
// lost by it. Each case has a real second process: the stock sqlite3 command holding the database
// as a program does (in the middle of a write, of a read, with the log open, between its
// transactions), a writer killed in the middle of its work (WriterProcess.h), or a command that
// renames another file over the database while the door opens it. What is checked: the door's
// answer, every file's bytes before and after, and the rows the stock command reads afterwards.
#include "DbFilesTestUtil.h"
#include "FailingSqliteVfs.h"
#include "RunCommand.h"
#include "SqliteCliProcess.h"
#include "StockSqliteFiles.h"
#include "WriterProcess.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/DatabaseFiles.h"

#include <sqlite3.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

namespace {

const char* const kHeldInUse = "数据库正被其他程序使用";
const char* const kRenamedOver = "数据库文件在打开的过程中被其他程序换成了另一个文件";
const char* const kNoRoomLeft = "磁盘剩余空间太少，数据库无法打开。请删除不需要的文件，腾出磁盘空间，然后再试一次。";

String DoorSays(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

void SqlOn(const String& File, const char* Sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, Sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A folder's files whose bytes are content: a log's shared memory is none (any reader writes its
// marks there), nor is an empty log.
std::map<String, String> ContentBytes(const String& Folder) {
  std::map<String, String> files = FolderBytes(Folder);
  std::erase_if(files, [](const auto& f) {
    return EndsStr("-shm", f.first) || (EndsStr("-wal", f.first) && f.second.empty());
  });
  return files;
}

bool IsLink(const String& Path) {
  struct stat st;
  return ::lstat(Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ------------------------------------------------------------------------------ holders

struct THolder {
  const char* What;
  bool Log;            // the file is in the write-ahead-log mode
  const char* Hold;    // what the other program has done when the door runs ('' none: alone)
  const char* Commit;  // what it does after the door returned, to commit one row tagged 'peer'
};

const THolder kHolders[] = {
    {"no other program", false, nullptr, nullptr},
    {"a writer in the middle of a transaction (the reserved lock)", false,
     "BEGIN IMMEDIATE; INSERT INTO bulk (tag, pad) VALUES ('peer', 'p');", "COMMIT;"},
    {"a reader in the middle of a read (a shared lock)", false, "BEGIN; SELECT count(*) > 0 FROM bulk;",
     "INSERT INTO bulk (tag, pad) VALUES ('peer', 'p'); COMMIT;"},
    {"a connection between its transactions", false, "SELECT count(*) > 0 FROM bulk;",
     "INSERT INTO bulk (tag, pad) VALUES ('peer', 'p');"},
    {"a connection that switched the file to the log and has not read since", false, "PRAGMA journal_mode=WAL;",
     "INSERT INTO bulk (tag, pad) VALUES ('peer', 'p');"},
    {"a connection with the log that has read", true, "SELECT count(*) > 0 FROM bulk;",
     "INSERT INTO bulk (tag, pad) VALUES ('peer', 'p');"},
    {"a writer with the log in the middle of a transaction", true,
     "BEGIN IMMEDIATE; INSERT INTO bulk (tag, pad) VALUES ('peer', 'p');", "COMMIT;"},
};

struct TReplaceDoor {
  const char* What;
  std::function<void(const String& Db, const String& Backup)> Run;
  const char* Content;  // what the database holds after the door, when alone
};

const TReplaceDoor kReplaceDoors[] = {
    {"compaction", [](const String& db, const String&) { CompactDatabaseFile(db); }, "old:300"},
    {"the restore of a backup over it", [](const String& db, const String& backup) { ReplaceDatabaseFile(backup, db); },
     "bak:40"},
    {"a backup of another database written over it",
     [](const String& db, const String& backup) {
       TADOConnection c(nullptr);
       c.SetConnectionString(ConnectionStringFor(backup));
       c.Open();
       BackupDatabase(c, db);
     },
     "bak:40"},
};

}  // namespace

TEST(DatabaseHolders, NothingReplacesADatabaseAnotherProgramHoldsAndItsCommitIsKept) {
  for (const THolder& holder : kHolders) {
    for (const TReplaceDoor& door : kReplaceDoors) {
      SCOPED_TRACE(String(holder.What) + " / " + door.What);
      TempFolder folder;
      ForceDirectories(folder / "DataBase");
      ForceDirectories(folder / "Save");
      const String db = folder / "DataBase/kelm.mdb", backup = folder / "Save/backup.mdb";
      MakeTaggedDb(db, "old", 300);
      if (!holder.Log) SqlOn(db, "PRAGMA journal_mode=DELETE");
      MakeTaggedDb(backup, "bak", 40);
      SqlOn(backup, "PRAGMA journal_mode=DELETE");

      std::unique_ptr<TSqliteCli> other;
      if (holder.Hold) {
        other = std::make_unique<TSqliteCli>(db);
        const String held = other->Run(holder.Hold);
        ASSERT_EQ(held.find("rror"), String::npos) << "the other program holds the file as its case says: " << held;
      }
      const std::map<String, String> before = ContentBytes(folder / "DataBase");
      const String said = DoorSays([&] { door.Run(db, backup); });
      const std::map<String, String> after = ContentBytes(folder / "DataBase");

      if (!holder.Hold) {
        EXPECT_EQ(said, "");
        EXPECT_EQ(TaggedContent(db), door.Content);
        EXPECT_EQ(StrayFiles(folder / "DataBase", {"kelm.mdb"}), std::vector<String>{});
        continue;
      }
      EXPECT_NE(said.find(kHeldInUse), String::npos) << said;
      EXPECT_TRUE(after == before) << "the database and what lies beside it as they were";
      // The other program commits after the door returned, and quits.
      EXPECT_EQ(other->Run(holder.Commit), "");
      other->End();
      EXPECT_EQ(SqliteCliSays(db, "SELECT count(*) FROM bulk WHERE tag = 'peer'; SELECT count(*) FROM bulk; PRAGMA integrity_check;"),
                "1\n301\nok")
          << "its commit is in the file every program opens";
      EXPECT_EQ(StrayFiles(folder / "DataBase", {"kelm.mdb"}), std::vector<String>{});
    }
  }
}

// ------------------------------------------------------------------------------ links

namespace {

struct TLinkCase {
  const char* What;
  // Makes the file the link leads to, with what a killed writer left beside it or beside the
  // link's name (Link).
  std::function<void(const String& Real, const String& Link)> Make;
  const char* Content;  // what every program opening it finds
  bool JournalBesideLink = false;  // a journal lies beside the link's name, no file SQLite uses
};

const TLinkCase kLinkCases[] = {
    {"a journal a writer killed in the middle of an update of every row left beside the file",
     [](const String& real, const String&) {
       RemakeTaggedDb(real, "old", 3000);
       SqlOn(real, "PRAGMA journal_mode=DELETE");
       TWriterProcess writer(real, "BEGIN; UPDATE bulk SET tag = kelm_stall('new');", 2985);
       ASSERT_EQ(writer.Failure(), "");
       writer.Kill();
       ASSERT_GT(FileSize(real + "-journal"), 0) << "the journal is hot";
     },
     "old:3000"},
    {"two rows committed in the log of a program killed before it folded them in, beside the file",
     [](const String& real, const String&) {
       RemakeTaggedDb(real, "old", 3000);
       TWriterProcess writer(real, "INSERT INTO bulk (tag, pad) VALUES ('old', 'x'), ('old', 'y')", 0);
       ASSERT_EQ(writer.Failure(), "");
       writer.Kill();
       ASSERT_GT(FileSize(real + "-wal"), 0);
     },
     "old:3002"},
    // SQLite looks for the journal beside the file it opens: every program opening the link
    // finds the file alone, half its rows changed, and the journal beside the link's name is
    // nobody's to roll back.
    {"a journal a writer killed in the middle of an update left, moved beside the link's name",
     [](const String& real, const String& link) {
       RemakeTaggedDb(real, "old", 3000);
       SqlOn(real, "PRAGMA journal_mode=DELETE");
       TWriterProcess writer(real, "BEGIN; UPDATE bulk SET tag = kelm_stall('new');", 2985);
       ASSERT_EQ(writer.Failure(), "");
       writer.Kill();
       ASSERT_TRUE(RenameFile(real + "-journal", link + "-journal"));
     },
     "mixed", true},
};

struct TLinkDoor {
  const char* What;
  // Runs the door on Link: '' when it accepted it, else what it said. Db: the program's database.
  std::function<String(const String& Db, const String& Link)> Run;
  // Where the accepted content is afterwards.
  std::function<String(const String& Db, const String& Real)> Where;
  bool WritesTheFile;
};

const TLinkDoor kLinkDoors[] = {
    {"a connection",
     [](const String&, const String& link) {
       TADOConnection c(nullptr);
       c.SetConnectionString(ConnectionStringFor(link));
       return DoorSays([&] { c.Open(); });
     },
     [](const String&, const String& real) { return real; }, true},
    {"the check of a copy",
     [](const String& db, const String& link) {
       TADOConnection c(nullptr);
       c.SetConnectionString(ConnectionStringFor(db));
       c.Open();
       return CheckDatabaseFile(link, c);
     },
     nullptr, false},
    {"the restore of a chosen file", [](const String& db, const String& link) { return DoorSays([&] { ReplaceDatabaseFile(link, db); }); },
     [](const String& db, const String&) { return db; }, false},
    {"compaction", [](const String&, const String& link) { return DoorSays([&] { CompactDatabaseFile(link); }); },
     [](const String&, const String& real) { return real; }, true},
};

}  // namespace

TEST(DatabaseLinks, EveryDoorWorksOnTheFileALinkLeadsToWithWhatLiesBesideIt) {
  for (const TLinkCase& kind : kLinkCases) {
    for (const TLinkDoor& door : kLinkDoors) {
      SCOPED_TRACE(String(kind.What) + " / " + door.What);
      TempFolder folder;
      for (const char* f : {"DataBase", "real", "bak"}) ForceDirectories(folder / f);
      const String db = folder / "DataBase/kelm.mdb", real = folder / "real/kelm.mdb", link = folder / "bak/kelm.mdb";
      MakeTaggedDb(db, "cur", 3000);
      kind.Make(real, link);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(::symlink("../real/kelm.mdb", link.c_str()), 0);
      const std::map<String, String> realBefore = FolderBytes(folder / "real");
      String journalBeside;
      if (kind.JournalBesideLink) ASSERT_TRUE(ReadFileToString(link + "-journal", journalBeside));

      const String said = door.Run(db, link);
      EXPECT_EQ(said, "");
      EXPECT_TRUE(IsLink(link)) << "the link is still a link";
      if (kind.JournalBesideLink) {
        String after;
        EXPECT_TRUE(ReadFileToString(link + "-journal", after) && after == journalBeside) << "left as it lay";
        EXPECT_EQ(StrayFiles(folder / "bak", {"kelm.mdb", "kelm.mdb-journal"}), std::vector<String>{});
      } else {
        EXPECT_EQ(StrayFiles(folder / "bak", {"kelm.mdb"}), std::vector<String>{}) << "nothing beside the link's name";
      }
      if (door.Where) EXPECT_EQ(TaggedContent(door.Where(db, real)), kind.Content);
      if (door.WritesTheFile) {
        EXPECT_EQ(StrayFiles(folder / "real", {"kelm.mdb"}), std::vector<String>{}) << "its journal or log folded in";
      } else {
        EXPECT_TRUE(FolderBytes(folder / "real") == realBefore) << "the file chosen and what lies beside it only read";
      }
      // What the stock command finds through the link, the file's side files taken as it takes them.
      EXPECT_EQ(SqliteCliSays(link, "SELECT CASE WHEN count(DISTINCT tag) = 1 THEN min(tag) || ':' || count(*) ELSE 'mixed' END FROM bulk;"),
                kind.Content);
    }
  }
}

// ------------------------------------------------------------------------------ exchanged files

// Another program renames a table-less database over the file while a door opens it: the door
// never works on that file unchecked, and never on one the name no longer finds. The rename is
// made by a second process (mv) at a moment the door reaches (a lock the other program holds
// refused, the door's check step), and the door then goes on.
TEST(DatabaseExchange, AFileRenamedOverTheDatabaseDuringTheOpenIsNeverUsedUnchecked) {
  struct TDoor {
    const char* What;
    // Runs the door on File (the chosen file for a restore), calling Exchange at its moment.
    std::function<String(const String& Db, const String& File, const std::function<void()>& Exchange)> Run;
  };
  const TDoor doors[] = {
      {"a connection, while another program's write lock is in its way",
       [](const String&, const String& file, const std::function<void()>& exchange) {
         TSqliteCli other(file);
         EXPECT_EQ(other.Run("BEGIN IMMEDIATE;"), "");
         bool done = false;
         TFailingSqliteVfs vfs;
         vfs.OnBusyLock = [&] {
           if (done) return;
           done = true;
           exchange();
           EXPECT_EQ(other.Run("ROLLBACK;"), "");
         };
         TADOConnection c(nullptr);
         c.SetConnectionString(ConnectionStringFor(file));
         String said = DoorSays([&] { c.Open(); });
         EXPECT_TRUE(done) << "the other program's lock was met";
         return said;
       }},
      {"the restore of a chosen file, at its check",
       [](const String& db, const String& file, const std::function<void()>& exchange) {
         TDbFileStepHook old = SetDbFileStepHook([&](TDbFileStep step) {
           if (step == TDbFileStep::Check) exchange();
         });
         String said = DoorSays([&] { ReplaceDatabaseFile(file, db); });
         SetDbFileStepHook(old);
         return said;
       }},
  };
  for (const TDoor& door : doors) {
    SCOPED_TRACE(door.What);
    TempFolder folder;
    ForceDirectories(folder / "DataBase");
    ForceDirectories(folder / "Save");
    const String db = folder / "DataBase/kelm.mdb", file = folder / "Save/chosen.mdb", other = folder / "Save/other.mdb";
    MakeTaggedDb(db, "cur", 300);
    RemakeTaggedDb(file, "old", 3000);
    SqlOn(file, "PRAGMA journal_mode=DELETE");
    ASSERT_EQ(StockSqlite(other, "CREATE TABLE t (a); DROP TABLE t;"), "");
    String otherBytes;
    ASSERT_TRUE(ReadFileToString(other, otherBytes));
    const std::map<String, String> dbBefore = FolderBytes(folder / "DataBase");

    int exchanges = 0;
    const String said = door.Run(db, file, [&] {
      ++exchanges;
      EXPECT_EQ(RunCommand("mv " + Quoted(other) + " " + Quoted(file)).ExitCode, 0);
    });
    EXPECT_EQ(exchanges, 1);
    EXPECT_NE(said.find(kRenamedOver), String::npos) << said;
    String fileBytes;
    ASSERT_TRUE(ReadFileToString(file, fileBytes));
    EXPECT_TRUE(fileBytes == otherBytes) << "the file renamed in is left as it came";
    EXPECT_EQ(StrayFiles(folder / "Save", {"chosen.mdb"}), std::vector<String>{});
    EXPECT_TRUE(FolderBytes(folder / "DataBase") == dbBefore) << "the database as it was";
    EXPECT_EQ(SqliteCliSays(db, "SELECT min(tag) || ':' || count(*) FROM bulk;"), "cur:300");
  }
}

// ------------------------------------------------------------------------------ the disk and the folder

namespace {

// A small disk of its own for the test (a memory file system mounted on Folder), or why not.
class TSmallDisk {
public:
  TSmallDisk(const String& Folder, int KBytes) : FFolder(Folder) {
    ForceDirectories(Folder);
    const String size = "size=" + std::to_string(KBytes) + "k";
    if (::mount("tmpfs", Folder.c_str(), "tmpfs", 0, size.c_str()) != 0) FWhyNot = "cannot mount a small disk here";
  }
  ~TSmallDisk() {
    if (FWhyNot.empty()) ::umount2(FFolder.c_str(), MNT_DETACH);
  }
  const String& WhyNot() const { return FWhyNot; }
  Int64 FreeBytes() const {
    struct statvfs s;
    return ::statvfs(FFolder.c_str(), &s) == 0 ? static_cast<Int64>(s.f_bavail) * s.f_frsize : -1;
  }
  // Fills the disk until Left bytes are free (to the nearest block).
  bool LeaveFree(Int64 Left) {
    std::ofstream fill(FFolder + "/filler", std::ios::binary);
    const String block(4096, 'f');
    while (FreeBytes() > Left && fill.write(block.data(), block.size())) fill.flush();
    return FreeBytes() <= Left + 4096 && FreeBytes() >= 0;
  }
  void Unfill() { ::unlink((FFolder + "/filler").c_str()); }

private:
  String FFolder;
  String FWhyNot;
};

// This process as a user without the administrator's rights over files, while it lives (the
// test's own user when it has none).
class TPlainUser {
public:
  TPlainUser() : FWasRoot(::geteuid() == 0) {
    if (FWasRoot) FOk = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~TPlainUser() {
    if (FWasRoot) {
      (void)!::seteuid(0);
      (void)!::setegid(0);
    }
  }
  bool Ok() const { return !FWasRoot || FOk; }

private:
  bool FWasRoot;
  bool FOk = false;
};

}  // namespace

TEST(DatabaseRoom, AStartOnADiskWithAFewKilobytesFreeIsRefusedAtTheOpen) {
  for (Int64 free : {4096, 8192, 16384}) {
    SCOPED_TRACE(IntToStr(free) + " bytes free");
    TempFolder folder;
    const String made = folder / "made.mdb";
    MakeTaggedDb(made, "old", 60);
    ASSERT_EQ(StrayFiles(folder.Path(), {"made.mdb"}), std::vector<String>{}) << "the log folded in";
    TSmallDisk disk(folder / "disk", 256);
    if (!disk.WhyNot().empty()) GTEST_SKIP() << disk.WhyNot();
    const String file = folder / "disk/kelm.mdb";
    ASSERT_TRUE(CopyFile(made, file, true));
    ASSERT_TRUE(disk.LeaveFree(free));
    const std::map<String, String> before = FolderBytes(folder / "disk");

    TADOConnection c(nullptr);
    c.SetConnectionString(ConnectionStringFor(file));
    const String said = DoorSays([&] { c.Open(); });
    EXPECT_FALSE(c.Connected());
    EXPECT_NE(said.find(kNoRoomLeft), String::npos) << said;
    EXPECT_TRUE(FolderBytes(folder / "disk") == before) << "the file as it was, nothing left beside it";
    disk.Unfill();
    EXPECT_EQ(SqliteCliSays(file, "SELECT min(tag) || ':' || count(*) FROM bulk;"), "old:60");
  }
}

TEST(DatabaseRoom, AHotJournalInAFolderThatCannotBeWrittenIsRefusedNamingTheFolder) {
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  const String dir = folder / "ro", file = folder / "ro/kelm.mdb";
  ForceDirectories(dir);
  RemakeTaggedDb(file, "old", 3000);
  SqlOn(file, "PRAGMA journal_mode=DELETE");
  {
    TWriterProcess writer(file, "BEGIN; UPDATE bulk SET tag = kelm_stall('new');", 2985);
    ASSERT_EQ(writer.Failure(), "");
    writer.Kill();
  }
  ASSERT_GT(FileSize(file + "-journal"), 0);
  for (const char* f : {"", "-journal"}) ASSERT_EQ(::chmod((file + f).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const std::map<String, String> before = FolderBytes(dir);

  String said;
  {
    TPlainUser user;
    ASSERT_TRUE(user.Ok());
    TADOConnection c(nullptr);
    c.SetConnectionString(ConnectionStringFor(file));
    said = DoorSays([&] { c.Open(); });
  }
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_NE(said.find("数据库所在的文件夹“" + ExcludeTrailingPathDelimiter(dir) + "”是只读的"), String::npos) << said;
  EXPECT_EQ(said.find("磁盘读写出错"), String::npos) << said;
  EXPECT_TRUE(FolderBytes(dir) == before) << "the file and its journal as they were";
  // Where the folder may be written, SQLite rolls the journal back: the committed rows.
  EXPECT_EQ(SqliteCliSays(file, "SELECT min(tag) || ':' || count(*) FROM bulk HAVING count(DISTINCT tag) = 1;"), "old:3000");
}
