// The one acceptance of a database file, path by path: every way the data layer opens a file the
// program did not just make (a connection, the check of a copy, the restore's chosen file,
// compaction) meets the same file with the same answer, reads its committed state, and leaves the
// file and everything beside it byte for byte unless it is the database that path works on and
// was accepted. Journals and logs are made as they come about, by a real writer process stopped
// or killed in the middle of its work (WriterProcess.h); refused kinds by the stock sqlite3
// command. A table of files x paths.
#include "DbFilesTestUtil.h"
#include "FailingSqliteVfs.h"
#include "FileSizeLimit.h"
#include "StockSqliteFiles.h"
#include "WriterProcess.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"
#include "data/DatabaseFiles.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// What a file holds as it lies, nothing beside it recovered (the way an open that ignores its
// journal and log reads it): "<tag>:<rows>", "mixed", or why not.
String ContentAsIs(const String& File) {
  String uri = "file:" + File + "?mode=ro&immutable=1";
  sqlite3* db = nullptr;
  String result = "cannot open";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT CASE WHEN count(DISTINCT tag) = 1 THEN min(tag) || ':' || count(*) ELSE 'mixed' END FROM bulk",
                           -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else result = sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

void RunSql(const String& File, const char* Sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, Sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A tagged database of 3000 rows as a backup is kept: one file in the rollback-journal mode.
void MakeBackupLike(const String& File) {
  RemakeTaggedDb(File, "old", 3000);
  RunSql(File, "PRAGMA journal_mode=DELETE");
}

// A file of one kind, with what lies beside it; Writer keeps a writer that must go on running.
using TMake = std::function<void(const String& File, std::unique_ptr<TWriterProcess>& Writer)>;

struct TKind {
  const char* What;
  TMake Make;
  const char* Content;  // what an accepting path finds; nullptr: every path refuses
  const char* Reason;   // a refusal's reason, as every path words it
};

const char* const kAcceptNoTables = "数据库中没有任何数据表。请用备份恢复数据库。";
const char* const kAcceptDamaged = "数据库文件已损坏。请用备份恢复数据库。";
const char* const kAcceptInUse = "数据库正被其他程序使用。请关闭正在使用数据库的其他程序，然后再试一次。";

const std::vector<TKind>& Kinds() {
  static std::vector<TKind> kinds = {
      {"a sound file", [](const String& f, auto&) { MakeBackupLike(f); }, "old:3000", nullptr},
      {"a journal a writer killed in the middle of an update of every row left",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         MakeBackupLike(f);
         TWriterProcess writer(f, "BEGIN; UPDATE bulk SET tag = kelm_stall('new');", 2985);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_GT(FileSize(f + "-journal"), 0) << "the journal is hot";
         ASSERT_EQ(ContentAsIs(f), "mixed") << "the file alone holds rows the writer changed";
       },
       "old:3000", nullptr},
      {"committed changes in the log of a program killed before it folded them in",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         RemakeTaggedDb(f, "old", 3000);
         TWriterProcess writer(f, "UPDATE bulk SET tag = 'new'", 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_GT(FileSize(f + "-wal"), 0);
         ASSERT_EQ(ContentAsIs(f), "old:3000") << "the file alone does not hold them";
       },
       "new:3000", nullptr},
      {"a log whose committed transaction drops every table",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         RemakeTaggedDb(f, "old", 3000);
         TWriterProcess writer(f, DropEverythingSql(f), 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_EQ(ContentAsIs(f), "old:3000");
       },
       nullptr, kAcceptNoTables},
      {"the log of another database beside it",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         RemakeTaggedDb(f, "old", 3000);
         const String other = f + ".other";
         RemakeTaggedDb(other, "else", 40);
         TWriterProcess writer(other, "CREATE TABLE notes (a TEXT); UPDATE bulk SET tag = 'other';", 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_TRUE(RenameFile(other + "-wal", f + "-wal"));
         for (const char* s : {"", "-shm"}) DeleteFile(other + s);
         // What SQLite itself makes of the pair, on a copy: no sound database.
         const String copy = f + ".probe";
         ASSERT_TRUE(CopyFile(f, copy, true));
         ASSERT_TRUE(CopyFile(f + "-wal", copy + "-wal", true));
         TCommandRun check = RunCommand("sqlite3 " + Quoted(copy) + " 'PRAGMA integrity_check'");
         for (const char* s : {"", "-wal", "-shm"}) DeleteFile(copy + s);
         ASSERT_NE(Trim(check.Output), "ok");
       },
       nullptr, kAcceptDamaged},
      {"another program in the middle of writing it",
       [](const String& f, std::unique_ptr<TWriterProcess>& w) {
         MakeBackupLike(f);
         w = std::make_unique<TWriterProcess>(f, "BEGIN; UPDATE bulk SET tag = kelm_stall('new');", 1500);
         ASSERT_EQ(w->Failure(), "");
       },
       nullptr, kAcceptInUse},
      {"an index that disagrees with its table",
       [](const String& f, auto&) {
         MakeBackupLike(f);
         RunSql(f,
                "CREATE UNIQUE INDEX bulk_pad ON bulk(pad); PRAGMA writable_schema=ON; UPDATE sqlite_master SET "
                "sql='CREATE UNIQUE INDEX bulk_pad ON bulk(id)' WHERE name='bulk_pad'; PRAGMA writable_schema=OFF");
       },
       nullptr, kAcceptDamaged},
  };
  // The kinds the stock sqlite3 command makes, with the reasons every open gives them.
  static const bool withStock = [] {
    for (const TStockRefusal& r : kStockRefusals)
      kinds.push_back({r.What, [k = r.Kind](const String& f, auto&) { ASSERT_EQ(MakeStockFile(k, f), ""); }, nullptr, r.Reason});
    return true;
  }();
  (void)withStock;
  return kinds;
}

// Where the paths work: the program's database and the folder of files chosen or opened.
struct TWorld {
  String Db;      // the database a restore replaces and a check compares with ("cur:300")
  String Folder;  // where the case's file lies
};

struct TPath {
  const char* What;
  // Runs the path on File: '' when it accepted it, else what it said.
  std::function<String(const TWorld&, const String& File)> Run;
  // The content an accepting path left where it put it (none for a check, which puts nothing).
  std::function<String(const TWorld&, const String& File)> Result;
  bool WritesTheFile;  // the file is the database it works on: accepted, it is brought up to date
};

String MessageOf(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

const std::vector<TPath>& Paths() {
  static const std::vector<TPath> paths = {
      {"a connection",
       [](const TWorld&, const String& f) {
         TADOConnection c(nullptr);
         c.SetConnectionString(ConnectionStringFor(f));
         c.SetConnectionTimeout(8);  // as the program's own: the open still waits two seconds at most
         EXPECT_LE(c.OpenWaitMs(), 2000);
         return MessageOf([&] { c.Open(); });
       },
       [](const TWorld&, const String& f) { return TaggedContent(f); }, true},
      {"the check of a copy",
       [](const TWorld& w, const String& f) {
         TADOConnection c(nullptr);
         c.SetConnectionString(ConnectionStringFor(w.Db));
         c.Open();
         return CheckDatabaseFile(f, c);
       },
       nullptr, false},
      {"the restore of a chosen file", [](const TWorld& w, const String& f) { return MessageOf([&] { ReplaceDatabaseFile(f, w.Db); }); },
       [](const TWorld& w, const String&) { return TaggedContent(w.Db); }, false},
      {"compaction", [](const TWorld&, const String& f) { return MessageOf([&] { CompactDatabaseFile(f); }); },
       [](const TWorld&, const String& f) { return TaggedContent(f); }, true},
  };
  return paths;
}

}  // namespace

TEST(DatabaseAcceptance, EveryPathGivesTheSameFileTheSameAnswerAndLeavesItAsItWas) {
  for (const TKind& kind : Kinds()) {
    for (const TPath& path : Paths()) {
      SCOPED_TRACE(String(kind.What) + " / " + path.What);
      TempFolder folder;
      ForceDirectories(folder / "DataBase");
      ForceDirectories(folder / "Save");
      const TWorld world{folder / "DataBase/kelm.mdb", folder / "Save"};
      MakeTaggedDb(world.Db, "cur", 300);
      const String file = folder / "Save/chosen.mdb";
      std::unique_ptr<TWriterProcess> writer;
      kind.Make(file, writer);
      if (::testing::Test::HasFatalFailure()) return;
      const std::map<String, String> chosenBefore = FolderBytes(world.Folder);
      const std::map<String, String> dbBefore = FolderBytes(folder / "DataBase");

      const String said = path.Run(world, file);
      const std::map<String, String> chosenAfter = FolderBytes(world.Folder);
      writer.reset();

      if (!kind.Content) {
        EXPECT_NE(said, "") << "accepted";
        EXPECT_NE(said.find(kind.Reason), String::npos) << said;
        EXPECT_TRUE(chosenAfter == chosenBefore) << "the file and what lies beside it as they were";
        EXPECT_TRUE(FolderBytes(folder / "DataBase") == dbBefore) << "the database as it was";
        continue;
      }
      EXPECT_EQ(said, "");
      if (path.Result) {
        EXPECT_EQ(path.Result(world, file), kind.Content);
      }
      if (!path.WritesTheFile) {
        EXPECT_TRUE(chosenAfter == chosenBefore) << "the file chosen is only read, and nothing is made beside it";
      } else {
        EXPECT_EQ(StrayFiles(world.Folder, {"chosen.mdb"}), std::vector<String>{}) << "its journal or log folded in";
      }
      EXPECT_EQ(StrayFiles(folder / "DataBase", {"kelm.mdb"}), std::vector<String>{});
    }
  }
}

// Another program has begun to write the file (its write lock held, nothing written yet) and
// ends its transaction while the open waits for it: the open then opens. It lets go at the first
// refusal of a lock the open meets (the acceptance's look at who holds the file) or at the
// second (the change to the write-ahead log, where SQLite answers at once without waiting).
TEST(DatabaseAcceptance, AnOpenWaitsForAWriteLockLetGoWithinItsWait) {
  for (int at : {1, 2}) {
    SCOPED_TRACE("let go at refusal " + IntToStr(at));
    TempFolder folder;
    const String file = folder / "kelm.mdb";
    MakeBackupLike(file);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int refused = 0;
    String said;
    {
      TFailingSqliteVfs vfs;
      vfs.OnBusyLock = [&] {
        if (++refused == at) sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
      };
      TADOConnection c(nullptr);
      c.SetConnectionString(ConnectionStringFor(file));
      said = MessageOf([&] { c.Open(); });
      c.Close();
    }
    sqlite3_close(holder);
    EXPECT_EQ(said, "");
    EXPECT_GE(refused, at) << "the other program's lock was met";
    EXPECT_EQ(TaggedContent(file), "old:3000");
  }
}
