// What the program opens as its database at the start, and what 数据恢复 puts in place of it,
// accepted by one rule: a table of files x {the start, 数据恢复}, each file with one outcome on
// both paths. Each file is the program's
// database with 3000 customers, made as it comes about: a backup as the program keeps one, a
// journal left by a writer killed in the middle of renaming every customer, a log holding the
// commits of a program killed before it folded them in, a log that drops every table, another
// database's log, a writer in the middle of its work, a full disk, and the kinds the start
// refused before. The writers are real processes stopped or killed where the test asks
// (WriterProcess.h). Each case against what the user is shown, the names the program then lists,
// and the bytes of the file and of every file beside it before and after: what was chosen is
// only read; a refused file stays byte for byte with nothing made beside it.
#include "AppWindows.h"

#include "../common/TornSaves.h"
#include "FailingSqliteVfs.h"
#include "FileSizeLimit.h"
#include "StockSqliteFiles.h"
#include "WriterProcess.h"
#include "app/U_Backup.h"
#include "core/FileUtils.h"
#include "data/DatabaseFiles.h"
#include "gui/Dialogs.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

namespace {

constexpr int kCustomers = 3000;

void RunSqlOn(const String& File, const String& Sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The program's database holding customers 客户0001 … 客户3000, all committed.
void MakeProgramDatabase(const String& File) {
  for (const char* s : {"", "-journal", "-wal", "-shm"}) DeleteFile(File + s);
  ASSERT_TRUE(CopyFile(PristineDefaultDatabase(), File, true));
  RunSqlOn(File,
           "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + IntToStr(kCustomers) +
               ") INSERT INTO t_custom (CustCode, CustName) SELECT printf('K%04d', i), printf('客户%04d', i) FROM n; COMMIT;");
}

// The same as a backup is kept: one file in the rollback-journal mode.
void MakeProgramBackup(const String& File) {
  MakeProgramDatabase(File);
  RunSqlOn(File, "PRAGMA journal_mode=DELETE");
}

// The rename a writer makes of every customer: "客户0001" becomes "客户0001改".
const char* const kRenameAll = "BEGIN; UPDATE t_custom SET CustName = kelm_stall(CustName || '改') WHERE CustName LIKE '客户%';";

// Makes File a symbolic link to a file of the same name in a folder "Linked" beside File's
// folder, and answers that file's name: SQLite opens that file, and looks beside it for its
// journal and log.
String LinkedElsewhere(const String& File) {
  const String folder = ExtractFilePath(ExcludeTrailingPathDelimiter(ExtractFilePath(File))) + "Linked/";
  ForceDirectories(folder);
  const String real = folder + ExtractFileName(File);
  for (const char* s : {"", "-journal", "-wal", "-shm"}) DeleteFile(File + s);
  EXPECT_EQ(::symlink(("../Linked/" + ExtractFileName(File)).c_str(), File.c_str()), 0);
  return real;
}

using TMake = std::function<void(const String& File, std::unique_ptr<TWriterProcess>& Writer)>;

// A kind of file and how both paths take it: accepted, listing Renamed customers renamed, or
// refused, the start naming Reason.
struct TFileCase {
  const char* What;
  TMake Make;
  const char* Renamed;  // customers whose committed name is renamed; nullptr: refused
  String Reason;        // the start's message after the file's name; '' when accepted
  bool FullDisk = false;  // the path runs on a disk with no room left
};

const String kInUse = "数据库正被其他程序使用。请关闭正在使用数据库的其他程序，然后再试一次。";
const String kDamaged = "数据库文件已损坏。请用备份恢复数据库。";
const String kNoTables = "数据库中没有任何数据表。请用备份恢复数据库。";

// The first table of the program's database, as the database lists them.
// The pristine database is shared by every test process at once, in the log mode: a process
// opening it may find another's lock on its log for a moment, so the read waits for the lock
// to go, and a name it cannot read fails the test where it is asked for.
String FirstProgramTable() {
  sqlite3* db = nullptr;
  String name;
  int rc = sqlite3_open_v2(PristineDefaultDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 60 * 1000);
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  if (name.empty()) ADD_FAILURE() << "the pristine database's first table is not read: " << (db ? sqlite3_errmsg(db) : "no connection");
  sqlite3_close(db);
  return name;
}

const std::vector<TFileCase>& FileCases() {
  static std::vector<TFileCase> cases = {
      {"a backup as the program keeps one", [](const String& f, auto&) { MakeProgramBackup(f); }, "0", ""},
      {"a journal left by a writer killed in the middle of renaming every customer",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         MakeProgramBackup(f);
         TWriterProcess writer(f, kRenameAll, 2985);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_GT(FileSize(f + "-journal"), 0) << "a hot journal";
       },
       "0", ""},
      {"the commits of a program killed before it folded its log in",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         MakeProgramDatabase(f);
         TWriterProcess writer(f, String(kRenameAll) + "COMMIT;", 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_GT(FileSize(f + "-wal"), 0);
       },
       "3000", ""},
      {"a link to a file with a journal a writer killed in the middle of renaming every customer left beside it",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         const String real = LinkedElsewhere(f);
         MakeProgramBackup(real);
         TWriterProcess writer(real, kRenameAll, 2985);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_GT(FileSize(real + "-journal"), 0) << "a hot journal beside the file the link leads to";
       },
       "0", ""},
      {"a link to a file with the commits of a program killed before it folded its log in beside it",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         const String real = LinkedElsewhere(f);
         MakeProgramDatabase(real);
         TWriterProcess writer(real, String(kRenameAll) + "COMMIT;", 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_GT(FileSize(real + "-wal"), 0);
       },
       "3000", ""},
      {"a log whose commit drops every table",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         MakeProgramDatabase(f);
         TWriterProcess writer(f, DropEverythingSql(f), 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
       },
       nullptr, kNoTables},
      {"another database's log beside it",
       [](const String& f, std::unique_ptr<TWriterProcess>&) {
         MakeProgramDatabase(f);
         const String other = f + ".other";
         ASSERT_EQ(StockSqlite(other, "PRAGMA journal_mode=WAL; CREATE TABLE notes (a); INSERT INTO notes VALUES (1);"), "");
         TWriterProcess writer(other, "CREATE TABLE more (a); INSERT INTO notes VALUES (2);", 0);
         ASSERT_EQ(writer.Failure(), "");
         writer.Kill();
         ASSERT_TRUE(RenameFile(other + "-wal", f + "-wal"));
         for (const char* s : {"", "-shm"}) DeleteFile(other + s);
       },
       nullptr, "数据库的日志文件会删去数据表 " + FirstProgramTable() + "，它可能不是这个数据库的日志。请用备份恢复数据库。"},
      {"another program in the middle of renaming every customer",
       [](const String& f, std::unique_ptr<TWriterProcess>& w) {
         MakeProgramBackup(f);
         w = std::make_unique<TWriterProcess>(f, kRenameAll, 1500);
         ASSERT_EQ(w->Failure(), "");
       },
       nullptr, kInUse},
      {"a database whose index disagrees with its table",
       [](const String& f, auto&) {
         // A unique index of the customers' codes whose definition then claims their names.
         MakeProgramBackup(f);
         RunSqlOn(f,
                  "CREATE UNIQUE INDEX ix_cust_code ON t_custom (CustCode); PRAGMA writable_schema=ON; UPDATE sqlite_master "
                  "SET sql = 'CREATE UNIQUE INDEX ix_cust_code ON t_custom (CustName)' WHERE name = 'ix_cust_code'; "
                  "PRAGMA writable_schema=OFF;");
       },
       nullptr, kDamaged},
      // The start is refused at the open, where the log's shared memory gets no room.
      {"a backup on a full disk", [](const String& f, auto&) { MakeProgramDatabase(f); }, nullptr,
       "磁盘剩余空间太少，数据库无法打开。请删除不需要的文件，腾出磁盘空间，然后再试一次。", true},
  };
  // The kinds the stock sqlite3 command makes, with the reasons every open gives them.
  static const bool withStock = [] {
    for (const TStockRefusal& r : kStockRefusals)
      cases.push_back({r.What, [k = r.Kind](const String& f, auto&) { ASSERT_EQ(MakeStockFile(k, f), ""); }, nullptr, r.Reason});
    return true;
  }();
  (void)withStock;
  return cases;
}

// The customers the program lists that were renamed, as the program's connection reads them;
// every one of the 3000 must be there.
String RenamedCustomers() {
  TADOQuery* q = Frm_Data->Qry_Str;
  Frm_Data->OpenQuery(q, "select count(*) from t_custom where CustName like '客户%'");
  EXPECT_EQ(q->Fields()->Fields(0)->AsString(), IntToStr(kCustomers));
  Frm_Data->OpenQuery(q, "select count(*) from t_custom where CustName like '客户%改'");
  return q->Fields()->Fields(0)->AsString();
}

class DatabaseAcceptanceTest : public ::testing::Test {
protected:
  void TearDown() override { RenewApplication(); }
  // The program's windows, as the program body makes them; whether the database opened.
  static bool Start() {
    Application->CreateForm<TFrm_Main>(&Frm_Main);
    Frm_Main->ttTX->SetInterval(24 * 60 * 60 * 1000);
    Application->CreateForm<TFrm_Data>(&Frm_Data);
    return Frm_Data->DBConnected() == 1;
  }

  // The start: the file is the program's database. Accepted, the program lists the committed
  // names and, once closed, leaves nothing beside the file (its journal rolled back, its log
  // folded in); refused, the message says why, the program ends, and the folder is byte for
  // byte as it was. Whether it was accepted.
  static bool StartOn(const TFileCase& c) {
    TProgramFolder folder;
    const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
    std::unique_ptr<TWriterProcess> writer;
    c.Make(file, writer);
    if (HasFatalFailure()) return false;
    const std::map<String, String> before = FolderBytes(folder / "DataBase");
    bool started;
    {
      // A limit on the size of files stands for the full disk: the log's shared memory does not
      // get its room.
      std::unique_ptr<FileSizeLimit> full;
      if (c.FullDisk) full = std::make_unique<FileSizeLimit>(8 * 1024);
      started = Start();
    }
    EXPECT_LE(Frm_Data->ADOConnection1->OpenWaitMs(), 2000) << "the answer comes within two seconds";
    const std::map<String, String> after = FolderBytes(folder / "DataBase");
    writer.reset();
    if (started) {
      EXPECT_TRUE(folder.Messages.empty());
      EXPECT_EQ(RenamedCustomers(), c.Renamed ? c.Renamed : "");
      Frm_Data->ADOConnection1->Close();
      EXPECT_EQ(FolderNames(folder / "DataBase"), std::vector<String>{"kelm.mdb"}) << "nothing beside the file";
    } else {
      EXPECT_EQ(folder.Messages.size(), 1u);
      if (!folder.Messages.empty()) {
        // A file refused as damaged comes with the offer to restore it from a backup; the test's
        // person declines it.
        const String restore = "请用备份恢复数据库。";
        const bool damaged = c.Reason.size() >= restore.size() && c.Reason.compare(c.Reason.size() - restore.size(), restore.size(), restore) == 0;
        EXPECT_EQ(folder.Messages[0].Text, kConnectFailed + String("\n") + "无法打开数据库文件“" + file + "”。" + c.Reason +
                                               (damaged ? "\n\n是否现在选择一个备份文件来恢复数据库？" : ""));
      }
      EXPECT_TRUE(after == before) << "the file, and every file beside it, as they were";
    }
    RenewApplication();
    return started;
  }

  // 数据恢复: the file is the one chosen. Accepted, the program lists its committed names; either
  // way the chosen file and every file beside it stay byte for byte, and nothing is left beside
  // the program's database. Whether it was accepted.
  static bool RestoreFrom(const TFileCase& c) {
    TProgramFolder folder;
    ForceDirectories(folder / "Save");
    folder.Write("Config.ini", "[Config]\r\nDBName=kelm\r\nDirectoryList=" + folder / "Save" + "\r\n");
    const String chosen = folder / "Save/chosen.mdb";
    std::unique_ptr<TWriterProcess> writer;
    c.Make(chosen, writer);
    if (HasFatalFailure()) return false;
    if (!Start()) {
      ADD_FAILURE() << "the program's own database did not open";
      return false;
    }
    Frm_Main->CurrentUser = "Admin";
    const std::map<String, String> before = FolderBytes(folder / "Save");
    TDialogScript script;
    script.Button(IDYES).Button(IDOK);
    {
      // The restore's copy is refused its room; the connection opened again afterwards needs
      // none, as on a real disk that is full.
      std::unique_ptr<TFailingSqliteVfs> full;
      TModalSteps person({[&](TCustomForm* f) {
                            auto* w = static_cast<TFrm_Backup*>(f);
                            w->FileListBox1->Update();
                            w->FileListBox1->SetFileName(chosen);
                            if (c.FullDisk) {
                              full = std::make_unique<TFailingSqliteVfs>();
                              full->DiskFull = true;
                            }
                            w->Btn_Store->Click();
                            full.reset();
                          },
                          [](TCustomForm* f) { f->Close(); }});
      Frm_Main->M_Restore->Execute();
      EXPECT_FALSE(person.Overran());
    }
    EXPECT_LE(DatabaseFileWaitMs(), 2000) << "the answer comes within two seconds";
    const std::map<String, String> after = FolderBytes(folder / "Save");
    writer.reset();
    std::vector<String> told;
    for (const TDialogRequest& r : script.Asked()) told.push_back(r.Text);
    const bool restored = told.size() == 2 && told[1] == "数据恢复成功!";
    EXPECT_EQ(told, (std::vector<String>{TFrm_Backup::RestoreQuestion, restored ? "数据恢复成功!" : "数据恢复失败!"}));
    EXPECT_TRUE(after == before) << "the chosen file, and every file beside it, only read";
    EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
    if (restored) {
      EXPECT_EQ(RenamedCustomers(), c.Renamed ? c.Renamed : "");
    } else {
      TADOQuery* q = Frm_Data->Qry_Str;
      Frm_Data->OpenQuery(q, "select count(*) from t_custom where CustName like '客户%'");
      EXPECT_EQ(q->Fields()->Fields(0)->AsString(), "0") << "the program's own database as it was";
    }
    Frm_Data->ADOConnection1->Close();
    EXPECT_EQ(FolderNames(folder / "DataBase"), std::vector<String>{"kelm.mdb"}) << "nothing left beside the database";
    RenewApplication();
    return restored;
  }
};

// Every way the program takes a file as its database.
struct TOpenPath {
  const char* What;
  bool (*Run)(const TFileCase&);
};

}  // namespace

// Each kind of file through each path: the same outcome on every path, what the user is shown,
// the names then listed, and every file's bytes before and after.
TEST_F(DatabaseAcceptanceTest, TheStartAndTheRestoreTakeEachFileAlike) {
  const TOpenPath paths[] = {{"the start", &DatabaseAcceptanceTest::StartOn},
                             {"数据恢复", &DatabaseAcceptanceTest::RestoreFrom}};
  for (const TFileCase& c : FileCases()) {
    for (const TOpenPath& path : paths) {
      SCOPED_TRACE(String(c.What) + " / " + path.What);
      EXPECT_EQ(path.Run(c), c.Renamed != nullptr) << "accepted";
      if (HasFatalFailure()) return;
    }
  }
}
