// Failures of the file or the machine, provoked for real: a file that is empty, no database, a
// database without tables or of a later SQLite's format, read-only or held by another program
// does not open and is left as it was; a write while
// another program holds the database, or on a full disk, fails with what happened and what to
// do, the statement in the details only, and nothing written. The full disk and the read-only
// file come from a file system of the test's own under SQLite (FailingSqliteVfs.h), the other
// program is a second connection through SQLite's C API.
#include "AdoTestDb.h"
#include "FailingSqliteVfs.h"
#include "StockSqliteFiles.h"
#include "core/FileUtils.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Another program's connection to the file, through SQLite's C API.
class TOtherProgram {
public:
  explicit TOtherProgram(const String& File) { sqlite3_open_v2(File.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr); }
  ~TOtherProgram() { sqlite3_close_v2(FDb); }
  TOtherProgram(const TOtherProgram&) = delete;
  TOtherProgram& operator=(const TOtherProgram&) = delete;
  int Run(const char* Sql) { return sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr); }

private:
  sqlite3* FDb = nullptr;
};

const char* const kInUse = "数据库正被其他程序使用";
const char* const kCloseOthers = "请关闭正在使用数据库的其他程序，然后再试一次。";

}  // namespace

TEST(DatabaseFailures, AFileThatIsNoDatabaseToWriteDoesNotOpenAndIsLeftAsItWas) {
  TempFolder folder;
  const String file = folder / "kelm.mdb";
  struct Case {
    const char* Why;
    std::function<void()> Make;  // the file as the case has it
    String Reason;               // after the file's name
  };
  TFailingSqliteVfs vfs;
  std::unique_ptr<TOtherProgram> other;
  const Case cases[] = {
      {"an empty file", [&] { ASSERT_EQ(MakeStockFile(TStockFile::Empty, file), ""); },
       "文件是空的，不是数据库文件。请用备份恢复数据库。"},
      {"a file that is no database", [&] { WriteFileAtomic(file, String(5000, 'x')); },
       "这不是数据库文件。请用备份恢复数据库。"},
      // Made by the stock command, in its default journal mode: switching it to the write-ahead
      // log before the check would rewrite its header.
      {"a database without tables", [&] { ASSERT_EQ(MakeStockFile(TStockFile::NoTables, file), ""); },
       "数据库中没有任何数据表。请用备份恢复数据库。"},
      {"a database a later SQLite wrote", [&] { ASSERT_EQ(MakeStockFile(TStockFile::NewerFormat, file), ""); },
       "数据库文件由较新版本的数据库软件写成，本程序无法读取。请用备份恢复数据库。"},
      {"a file that can only be read",
       [&] {
         CreateDatabaseFromScript(file, SampleScript());
         vfs.ReadOnlyFiles = true;
       },
       "数据库是只读的。请确认数据库文件和它所在的文件夹允许写入，然后再试一次。"},
      {"a file another program holds",
       [&] {
         CreateDatabaseFromScript(file, SampleScript());
         other = std::make_unique<TOtherProgram>(file);
         // In exclusive locking mode its first read locks every other connection out.
         ASSERT_EQ(other->Run("PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM tUser;"), SQLITE_OK);
       },
       String(kInUse) + "。" + kCloseOthers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    c.Make();
    const std::map<String, String> before = FolderBytes(folder.Path());
    TADOConnection conn(nullptr);
    conn.SetConnectionString(ConnectionStringFor(file));
    conn.SetConnectionTimeout(1);
    try {
      conn.Open();
      ADD_FAILURE() << "opened";
    } catch (const EADOError& e) {
      EXPECT_EQ(e.Message(), "无法打开数据库文件“" + file + "”。" + c.Reason);
      EXPECT_TRUE(e.UserCanAct());
    }
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(FolderBytes(folder.Path()), before) << "the file and its folder as they were";
    other.reset();
    vfs.ReadOnlyFiles = false;
    for (const char* suffix : {"", "-wal", "-shm"}) DeleteFile(file + suffix);
  }
}

class DatabaseFailuresAtWork : public AdoFixture {
protected:
  // The file's rows as a stock reader sees them after the connection is gone.
  String Users() { return Scalar("select count(*) from tUser"); }
};

TEST_F(DatabaseFailuresAtWork, AWriteThatCannotBeMadeSaysWhyAndWhatToDoAndWritesNothing) {
  struct Case {
    const char* Why;
    std::function<void()> Provoke, End;
    const char* Message;
    const char* Details;
  };
  std::unique_ptr<TFailingSqliteVfs> vfs;
  std::unique_ptr<TOtherProgram> other;
  const Case cases[] = {
      {"another program writes",
       [&] {
         other = std::make_unique<TOtherProgram>(File);
         ASSERT_EQ(other->Run("BEGIN IMMEDIATE"), SQLITE_OK);
       },
       [&] { other.reset(); },
       "数据库正被其他程序使用，操作没有完成。请关闭正在使用数据库的其他程序，然后再试一次。",
       "数据库结果代码 5：database is locked（SQL 语句：BEGIN IMMEDIATE）"},
      {"the disk is full",
       [&] {
         // The connection opens again through the failing file system, then the disk fills.
         Conn->Close();
         vfs = std::make_unique<TFailingSqliteVfs>();
         Conn->Open();
         vfs->DiskFull = true;
       },
       [&] {
         Conn->Close();
         vfs.reset();
         Conn->Open();
       },
       "磁盘空间不足，操作没有完成。请删除不需要的文件，腾出磁盘空间，然后再试一次。",
       "数据库结果代码 13：database or disk is full（SQL 语句：COMMIT）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    const String users = Users();
    c.Provoke();
    try {
      Conn->BeginTrans();
      Conn->Execute("insert into tUser (UserName) values ('new')");
      Conn->CommitTrans();
      ADD_FAILURE() << "written";
    } catch (const EADOError& e) {
      EXPECT_EQ(e.Message(), c.Message);
      EXPECT_TRUE(e.UserCanAct());
      EXPECT_EQ(e.Details(), c.Details);
    }
    if (Conn->InTransaction()) Conn->RollbackTrans();
    c.End();
    EXPECT_EQ(Users(), users) << "nothing written";
    // Once the other program is gone or the disk has room, the same write is made.
    Conn->BeginTrans();
    Conn->Execute("insert into tUser (UserName) values ('new')");
    Conn->CommitTrans();
    EXPECT_EQ(Users(), IntToStr(StrToInt(users) + 1));
  }
  EXPECT_EQ(vfs, nullptr);
}
