// A database refused at the start as damaged: the refusal offers the restore from a backup, since
// the program's own 数据恢复 is out of reach without a database. Each damaged kind the start meets
// x what the user does: declines, cancels the choice of the backup, chooses a good backup, or
// chooses one the acceptance refuses (each hostile kind, another program's database, a backup
// another program is writing). Each against what the user is shown, whether the program runs on
// the restored rows (read back by the stock sqlite3 command too) or ends, and every file's bytes
// before and after: the damaged file and what lies beside it stay byte for byte unless a good
// backup took its place, the chosen backup is only read.
#include "ProgramFolder.h"

#include "DialogUp.h"
#include "../common/TornSaves.h"
#include "StockSqliteFiles.h"
#include "WriterProcess.h"
#include "app/Program.h"
#include "app/U_Backup.h"
#include "app/U_Data.h"
#include "app/U_login.h"
#include "data/DatabaseFiles.h"
#include "gui/Dialogs.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const String kConnectFailedLine = "连接数据库失败,请与沃岚软件联系 \n";
const String kOffer = "\n\n是否现在选择一个备份文件来恢复数据库？";
const String kInUse = "数据库正被其他程序使用。请关闭正在使用数据库的其他程序，然后再试一次。";
const String kDamaged = "数据库文件已损坏。请用备份恢复数据库。";
const String kNoTables = "数据库中没有任何数据表。请用备份恢复数据库。";
constexpr int kBackupCustomers = 50;
// What another program runs to keep every other one out of a file until it ends.
const char* const kHoldExclusively = "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;";

void RunSqlOn(const String& File, const String& Sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The program's database in the write-ahead-log mode the program keeps it in, as writers find it.
void MakeProgramDatabase(const String& File) {
  for (const char* s : {"", "-journal", "-wal", "-shm"}) DeleteFile(File + s);
  ASSERT_TRUE(CopyFile(PristineDefaultDatabase(), File, true));
  RunSqlOn(File, "PRAGMA journal_mode=WAL");
}

// The first table of the program's database, as SQLite lists them. The pristine database is
// shared by every test process at once: the read waits for another's lock on its log to go.
String FirstProgramTable() {
  sqlite3* db = nullptr;
  String name;
  if (sqlite3_open_v2(PristineDefaultDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 60 * 1000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  if (name.empty()) ADD_FAILURE() << "the pristine database's first table is not read";
  return name;
}

String LogRemovesFirstTable() {
  return "数据库的日志文件会删去数据表 " + FirstProgramTable() + "，它可能不是这个数据库的日志。请用备份恢复数据库。";
}

using TMake = std::function<void(const String& File, std::unique_ptr<TWriterProcess>& Writer)>;

// A kind of file the program must not take as its database, and the reason every door gives.
struct THostileKind {
  const char* What;
  TMake Make;
  String Reason;
  bool AtStart;  // the start refuses it as damaged (and offers the restore)
};

const std::vector<THostileKind>& HostileKinds() {
  static const std::vector<THostileKind> kinds = [] {
    std::vector<THostileKind> k;
    for (const TStockRefusal& r : kStockRefusals)
      k.push_back({r.What, [kind = r.Kind](const String& f, auto&) { ASSERT_EQ(MakeStockFile(kind, f), ""); }, r.Reason,
                   true});
    k.push_back({"a database whose index disagrees with its table",
                 [](const String& f, auto&) {
                   ASSERT_EQ(CopyAsStockFile(PristineDefaultDatabase(), f), "");
                   // A unique index of the customers' codes whose definition then claims their names.
                   RunSqlOn(f, "INSERT INTO t_custom (CustCode, CustName) VALUES ('K1', '甲'), ('K2', '乙');"
                               "CREATE UNIQUE INDEX ix_cust_code ON t_custom (CustCode); PRAGMA writable_schema=ON;"
                               "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX ix_cust_code ON t_custom (CustName)' "
                               "WHERE name = 'ix_cust_code'; PRAGMA writable_schema=OFF;");
                 },
                 kDamaged, true});
    k.push_back({"a log whose commit drops every table, left by a killed writer",
                 [](const String& f, auto&) {
                   MakeProgramDatabase(f);
                   TWriterProcess writer(f, DropEverythingSql(f), 0);
                   ASSERT_EQ(writer.Failure(), "");
                   writer.Kill();
                   ASSERT_GT(FileSize(f + "-wal"), 0);
                 },
                 kNoTables, true});
    k.push_back({"another database's log beside it",
                 [](const String& f, auto&) {
                   MakeProgramDatabase(f);
                   const String other = f + ".other";
                   ASSERT_EQ(StockSqlite(other, "PRAGMA journal_mode=WAL; CREATE TABLE notes (a); INSERT INTO notes VALUES (1);"), "");
                   TWriterProcess writer(other, "CREATE TABLE more (a); INSERT INTO notes VALUES (2);", 0);
                   ASSERT_EQ(writer.Failure(), "");
                   writer.Kill();
                   ASSERT_TRUE(RenameFile(other + "-wal", f + "-wal"));
                   for (const char* s : {"", "-shm"}) DeleteFile(other + s);
                 },
                 LogRemovesFirstTable(), true});
    // Sound files that are no backup of the program's: the start would open them.
    k.push_back({"a sound database of another program",
                 [](const String& f, auto&) { ASSERT_EQ(StockSqlite(f, "CREATE TABLE notes (a); INSERT INTO notes VALUES (1);"), ""); },
                 "它没有表 " + FirstProgramTable(), false});
    k.push_back({"a backup another program is in the middle of writing",
                 [](const String& f, std::unique_ptr<TWriterProcess>& w) {
                   ASSERT_EQ(CopyAsStockFile(PristineDefaultDatabase(), f), "");
                   w = std::make_unique<TWriterProcess>(f, kHoldExclusively, 0);
                   ASSERT_EQ(w->Failure(), "");
                 },
                 kInUse, false});
    return k;
  }();
  return kinds;
}

// A backup as the program keeps one, one file in the rollback-journal mode: customers 备份客户01 …
// 备份客户50.
void MakeGoodBackup(const String& File) {
  ASSERT_EQ(CopyAsStockFile(PristineDefaultDatabase(), File), "");
  RunSqlOn(File, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + IntToStr(kBackupCustomers) +
                     ") INSERT INTO t_custom (CustCode, CustName) SELECT printf('B%02d', i), printf('备份客户%02d', i) FROM n;");
}

// What the stock command reads of the backup's customers in File.
String CustomersByStockCommand(const String& File) {
  TCommandRun r = RunCommand("sqlite3 " + Quoted(File) +
                             " \"SELECT count(*) || ' ' || min(CustName) || ' ' || max(CustName) FROM t_custom WHERE CustName LIKE "
                             "'备份客户%'\"");
  return r.ExitCode == 0 ? r.Output : "sqlite3 failed: " + r.Output;
}

// What the user does at the offer: declines it, says yes and cancels the choice of the backup,
// or says yes and chooses a backup (a good one, or one to be refused). A box without the offer
// is only acknowledged.
enum class TChoice { Decline, Cancel, Good, Bad, Acknowledge };

struct TOutcome {
  int ExitCode = -1;
  bool LoginShown = false;
  String CustomersAtLogin;  // the backup's customers, as the program's own connection lists them
  std::vector<TShownMessage> Messages;
  std::vector<TDialogRequest> Dialogs;  // the file dialogs asked
  int Unused = 0;                       // answers left that nothing asked for
};

// One run of the program body over the current program folder, whose database is refused: the
// person at the keyboard answers as Choice says (the file Chosen for Good and Bad) and then
// acknowledges what the program tells. The login, when it shows, is left.
TOutcome RunStart(TChoice Choice, const String& Chosen) {
  TOutcome out;
  TDialogScript script;
  switch (Choice) {
    case TChoice::Decline: script.Button(IDNO); break;
    case TChoice::Cancel: script.Button(IDYES).Cancel(); break;
    case TChoice::Good:
    case TChoice::Bad: script.Button(IDYES).File(Chosen).Button(IDOK); break;
    case TChoice::Acknowledge: script.Button(IDOK); break;
  }
  Application->AddIdleHandler(Application, [&out] {
    if (!Frm_Login || !Frm_Login->Visible() || out.LoginShown) return;
    out.LoginShown = true;
    // The login is left whatever the reading meets.
    try {
      TADOQuery* q = Frm_Data->Qry_Str;
      Frm_Data->OpenQuery(q, "select count(*), min(CustName), max(CustName) from t_custom where CustName like '备份客户%'");
      for (int i = 0; i < 3; ++i) out.CustomersAtLogin += (i ? " " : "") + q->Fields()->Fields(i)->AsString();
    } catch (const Exception& e) {
      out.CustomersAtLogin = e.Message();
    }
    Frm_Login->Btn_Exit->Click();
  });
  out.ExitCode = RunProgram();
  Application->RemoveIdleHandler(Application);
  for (const TDialogRequest& r : script.Asked()) {
    if (r.Kind == dkMessageBox) out.Messages.push_back({r.Text, r.Caption, r.Flags});
    else out.Dialogs.push_back(r);
  }
  out.Unused = script.Pending();
  // The windows go, and with them the program's connection.
  RenewApplication();
  return out;
}

String Join(const std::vector<TShownMessage>& m) {
  String all;
  for (const TShownMessage& x : m) all += "[" + x.Caption + "] " + x.Text + "\n";
  return all;
}

}  // namespace

// Each damaged kind at the start x each answer: the boxes shown, the choice offered, the outcome
// and every file's bytes.
TEST(StartRestore, TheRefusalOfADamagedDatabaseOffersTheRestore) {
  const String good = "good.mdb";
  for (const THostileKind& damaged : HostileKinds()) {
    if (!damaged.AtStart) continue;
    // What the user does: decline, cancel, the good backup, then each hostile kind as the backup.
    struct TAnswer {
      TChoice Choice;
      const THostileKind* Bad;
    };
    std::vector<TAnswer> answers = {{TChoice::Decline, nullptr}, {TChoice::Cancel, nullptr}, {TChoice::Good, nullptr}};
    for (const THostileKind& bad : HostileKinds()) answers.push_back({TChoice::Bad, &bad});
    for (const TAnswer& a : answers) {
      const String doing = a.Choice == TChoice::Decline  ? String("declines")
                           : a.Choice == TChoice::Cancel ? String("cancels the choice")
                           : a.Choice == TChoice::Good   ? String("chooses a good backup")
                                                         : "chooses " + String(a.Bad->What);
      SCOPED_TRACE(String(damaged.What) + " / " + doing);
      TProgramFolder folder;
      ForceDirectories(folder / "Save");
      folder.Write("Config.ini", "[Config]\r\nDBName=kelm\r\nDirectoryList=" + folder / "Save" + "\r\n");
      const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
      std::unique_ptr<TWriterProcess> writer;
      damaged.Make(file, writer);
      if (::testing::Test::HasFatalFailure()) return;
      const String chosen = ExpandFileName(folder / ("Save/" + (a.Bad ? String("bad.mdb") : good)));
      if (a.Choice == TChoice::Good) MakeGoodBackup(chosen);
      if (a.Bad) a.Bad->Make(chosen, writer);
      if (::testing::Test::HasFatalFailure()) return;
      const std::map<String, String> databaseBefore = FolderBytes(folder / "DataBase");
      const std::map<String, String> savedBefore = FolderBytes(folder / "Save");

      TOutcome out = RunStart(a.Choice, chosen);
      writer.reset();

      EXPECT_EQ(out.Unused, 0) << "the boxes and the choice came as the person expected them";
      // The refusal as before, with the offer after it.
      ASSERT_GE(out.Messages.size(), 1u) << Join(out.Messages);
      EXPECT_EQ(out.Messages[0].Text, kConnectFailedLine + "无法打开数据库文件“" + file + "”。" + damaged.Reason + kOffer);
      EXPECT_EQ(out.Messages[0].Caption, "kelm");
      EXPECT_EQ(out.Messages[0].Flags, MB_YESNO | MB_ICONINFORMATION);
      // The choice of the backup, in the folder the last backup went to, when the user said yes.
      if (a.Choice == TChoice::Decline) {
        EXPECT_TRUE(out.Dialogs.empty());
      } else {
        ASSERT_EQ(out.Dialogs.size(), 1u);
        EXPECT_EQ(out.Dialogs[0].Kind, dkOpenFile);
        EXPECT_EQ(out.Dialogs[0].Caption, "数据恢复");
        EXPECT_EQ(IncludeTrailingPathDelimiter(out.Dialogs[0].Folder), IncludeTrailingPathDelimiter(folder / "Save"));
      }
      EXPECT_EQ(FolderBytes(folder / "Save"), savedBefore) << "the chosen backup, and what lies beside it, only read";
      if (a.Choice == TChoice::Good) {
        ASSERT_EQ(out.Messages.size(), 2u) << Join(out.Messages);
        EXPECT_EQ(out.Messages[1].Text, "数据恢复成功!");
        EXPECT_EQ(out.Messages[1].Caption, "警告");
        EXPECT_EQ(out.ExitCode, 0);
        EXPECT_TRUE(out.LoginShown) << "the program starts on the backup";
        const String customers = IntToStr(kBackupCustomers) + " 备份客户01 备份客户50";
        EXPECT_EQ(out.CustomersAtLogin, customers);
        EXPECT_EQ(FolderNames(folder / "DataBase"), std::vector<String>{"kelm.mdb"}) << "the damaged file replaced, nothing left";
        EXPECT_EQ(CustomersByStockCommand(file), customers + "\n");
        continue;
      }
      if (a.Choice == TChoice::Bad) {
        ASSERT_EQ(out.Messages.size(), 2u) << Join(out.Messages);
        const String head = "数据恢复失败!\n无法用“" + chosen + "”替换“" + file + "”：" + a.Bad->Reason;
        EXPECT_EQ(out.Messages[1].Text.substr(0, head.size()), head);
        EXPECT_EQ(out.Messages[1].Caption, "警告");
        const String rest = out.Messages[1].Text.substr(std::min(head.size(), out.Messages[1].Text.size()));
        EXPECT_TRUE(rest.empty() || rest.rfind("（", 0) == 0) << "only SQLite's own words follow: " << rest;
      } else {
        EXPECT_EQ(out.Messages.size(), 1u) << Join(out.Messages);
      }
      EXPECT_NE(out.ExitCode, 0);
      EXPECT_FALSE(out.LoginShown) << "the program ends, as it did before the offer";
      EXPECT_TRUE(FolderBytes(folder / "DataBase") == databaseBefore) << "the damaged file, and every file beside it, as they were";
    }
  }
}

// The start's refusals a backup does not mend (the file missing, another program holding it) are
// told as before, with no offer: the box has its OK button alone and nothing else is asked.
TEST(StartRestore, OtherRefusalsComeWithoutTheOffer) {
  struct TOther {
    const char* What;
    bool Database;  // the program folder has its database
    bool HeldByAnother;
    std::function<String(const String& File)> Told;  // after the first line
  };
  const TOther cases[] = {
      {"the database missing", false, false, [](const String& f) { return "数据库文件“" + f + "”不存在"; }},
      {"another program holding the database", true, true,
       [](const String& f) { return "无法打开数据库文件“" + f + "”。" + kInUse; }},
  };
  for (const TOther& c : cases) {
    SCOPED_TRACE(c.What);
    TProgramFolder folder(TProgramFolder::Options{c.Database, true});
    const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
    std::unique_ptr<TWriterProcess> other;
    if (c.HeldByAnother) {
      other = std::make_unique<TWriterProcess>(file, kHoldExclusively, 0);
      ASSERT_EQ(other->Failure(), "");
    }
    TOutcome out = RunStart(TChoice::Acknowledge, file);
    ASSERT_EQ(out.Messages.size(), 1u) << Join(out.Messages);
    EXPECT_EQ(out.Messages[0].Text, kConnectFailedLine + c.Told(file));
    EXPECT_EQ(out.Messages[0].Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_TRUE(out.Dialogs.empty());
    EXPECT_NE(out.ExitCode, 0);
    EXPECT_FALSE(out.LoginShown);
  }
}

// A restore cut short after the damaged file was set aside: the next start puts it back where
// nothing took its place, so it is refused (and offered the restore) as before; once a backup
// stands in its place, what was set aside goes.
TEST(StartRestore, TheNextStartSettlesARestoreCutShort) {
  for (bool backupInPlace : {false, true}) {
    SCOPED_TRACE(backupInPlace ? "the backup in place" : "nothing in its place");
    TProgramFolder folder(TProgramFolder::Options{false, true});
    ForceDirectories(folder / "DataBase");
    const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
    const String aside = file + ".损坏";
    ASSERT_EQ(MakeStockFile(TStockFile::NoDatabase, aside), "");
    folder.Write("DataBase/kelm.mdb.损坏-journal", "日志");
    const std::map<String, String> setAside = FolderBytes(folder / "DataBase");
    if (backupInPlace) MakeGoodBackup(file);
    TOutcome out = RunStart(TChoice::Decline, "");
    if (backupInPlace) {
      EXPECT_TRUE(out.Messages.empty()) << Join(out.Messages);
      EXPECT_TRUE(out.LoginShown);
      EXPECT_EQ(FolderNames(folder / "DataBase"), std::vector<String>{"kelm.mdb"});
    } else {
      ASSERT_EQ(out.Messages.size(), 1u);
      EXPECT_EQ(out.Messages[0].Text,
                kConnectFailedLine + "无法打开数据库文件“" + file + "”。" + "这不是数据库文件。请用备份恢复数据库。" + kOffer);
      std::map<String, String> back;
      for (const auto& [name, bytes] : setAside) back[name == "kelm.mdb.损坏" ? "kelm.mdb" : "kelm.mdb-journal"] = bytes;
      EXPECT_TRUE(FolderBytes(folder / "DataBase") == back) << "the file and its journal back, byte for byte";
    }
  }
}

// The offer on the screen: the boxes and the file dialog are the toolkit's own, read and answered
// as a person would.
TEST(StartRestore, TheOfferOnTheScreen) {
  TProgramFolder folder;
  ForceDirectories(folder / "Save");
  folder.Write("Config.ini", "[Config]\r\nDBName=kelm\r\nDirectoryList=" + folder / "Save" + "\r\n");
  const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
  ASSERT_EQ(MakeStockFile(TStockFile::NoDatabase, file), "");
  const String chosen = ExpandFileName(folder / "Save/kelm_bak2026-12-01.mdb");
  MakeGoodBackup(chosen);
  SetMessageBoxHook(nullptr);

  struct TBoxSeen {
    String Title, Text;
    std::vector<String> Buttons;
  };
  std::vector<TBoxSeen> boxes;
  QString dialogTitle, dialogFolder;
  QStringList filters;
  auto read = [&boxes](QMessageBox* b) {
    TBoxSeen seen{b->windowTitle().toStdString(), b->text().toStdString(), {}};
    for (QAbstractButton* x : b->buttons()) seen.Buttons.push_back(x->text().toStdString());
    boxes.push_back(seen);
  };
  // The offer: yes; the choice: the backup; the answer: OK.
  WhenDialogUp<QMessageBox>([&](QMessageBox* offer) {
    read(offer);
    WhenDialogUp<QFileDialog>([&](QFileDialog* d) {
      dialogTitle = d->windowTitle();
      dialogFolder = d->directory().absolutePath();
      filters = d->nameFilters();
      WhenDialogUp<QMessageBox>([&](QMessageBox* done) {
        read(done);
        done->button(QMessageBox::Ok)->click();
      });
      d->selectFile(QString::fromStdString(chosen));
      QMetaObject::invokeMethod(d, "accept");
    });
    offer->button(QMessageBox::Yes)->click();
  });
  bool loginShown = false;
  String customers;
  Application->AddIdleHandler(Application, [&] {
    if (!Frm_Login || !Frm_Login->Visible() || loginShown) return;
    loginShown = true;
    try {
      Frm_Data->OpenQuery(Frm_Data->Qry_Str, "select count(*) from t_custom where CustName like '备份客户%'");
      customers = Frm_Data->Qry_Str->Fields()->Fields(0)->AsString();
    } catch (const Exception& e) {
      customers = e.Message();
    }
    Frm_Login->Btn_Exit->Click();
  });
  const int rc = RunProgram();
  Application->RemoveIdleHandler(Application);
  RenewApplication();

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Title, "kelm");
  EXPECT_EQ(boxes[0].Text, kConnectFailedLine + "无法打开数据库文件“" + file + "”。这不是数据库文件。请用备份恢复数据库。" + kOffer);
  EXPECT_EQ(boxes[0].Buttons.size(), 2u);
  EXPECT_NE(std::find(boxes[0].Buttons.begin(), boxes[0].Buttons.end(), "是(&Y)"), boxes[0].Buttons.end());
  EXPECT_NE(std::find(boxes[0].Buttons.begin(), boxes[0].Buttons.end(), "否(&N)"), boxes[0].Buttons.end());
  EXPECT_EQ(dialogTitle.toStdString(), "数据恢复");
  EXPECT_EQ(IncludeTrailingPathDelimiter(dialogFolder.toStdString()), IncludeTrailingPathDelimiter(folder / "Save"));
  ASSERT_GE(filters.size(), 1);
  EXPECT_TRUE(filters[0].startsWith(QString::fromUtf8("数据库备份"))) << filters[0].toStdString();
  EXPECT_EQ(boxes[1].Text, "数据恢复成功!");
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(loginShown);
  EXPECT_EQ(customers, IntToStr(kBackupCustomers));
  EXPECT_EQ(CustomersByStockCommand(file), IntToStr(kBackupCustomers) + " 备份客户01 备份客户50\n");
}

// The restore failing at any of its steps before the backup is renamed into place (a full disk, a
// power cut it survives): the damaged file and its log come back byte for byte, nothing of the
// backup is left beside them, and the program ends.
TEST(StartRestore, ARestoreFailingAtAnyStepPutsTheDamagedFileBack) {
  const THostileKind* withLog = nullptr;
  for (const THostileKind& k : HostileKinds())
    if (String(k.What) == "another database's log beside it") withLog = &k;
  ASSERT_NE(withLog, nullptr);
  for (TDbFileStep failing : {TDbFileStep::Copy, TDbFileStep::Check, TDbFileStep::Flush, TDbFileStep::CloseLog,
                              TDbFileStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    TProgramFolder folder;
    ForceDirectories(folder / "Save");
    const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
    std::unique_ptr<TWriterProcess> writer;
    withLog->Make(file, writer);
    if (::testing::Test::HasFatalFailure()) return;
    const String chosen = ExpandFileName(folder / "Save/good.mdb");
    MakeGoodBackup(chosen);
    const std::map<String, String> before = FolderBytes(folder / "DataBase");
    ASSERT_TRUE(before.count("kelm.mdb-wal")) << "the damaged file has its log beside it";
    int failed = 0;
    TDbFileStepHook previous = SetDbFileStepHook([&](TDbFileStep step) {
      if (step != failing) return;
      ++failed;
      throw EInOutError("磁盘读写出错");
    });
    TOutcome out = RunStart(TChoice::Good, chosen);
    SetDbFileStepHook(previous);
    EXPECT_EQ(failed, 1) << "the step was reached";
    ASSERT_EQ(out.Messages.size(), 2u) << Join(out.Messages);
    EXPECT_EQ(out.Messages[1].Text.rfind("数据恢复失败!\n", 0), 0u) << out.Messages[1].Text;
    EXPECT_NE(out.ExitCode, 0);
    EXPECT_FALSE(out.LoginShown);
    EXPECT_TRUE(FolderBytes(folder / "DataBase") == before) << "the damaged file and its log back, nothing beside them";
  }
}

// A database reached through a symbolic link is restored where the link leads: the link stays a
// link, and the file it leads to holds the backup.
TEST(StartRestore, ADatabaseReachedThroughALinkIsRestoredWhereTheLinkLeads) {
  TProgramFolder folder(TProgramFolder::Options{false, true});
  ForceDirectories(folder / "DataBase");
  ForceDirectories(folder / "Real");
  ForceDirectories(folder / "Save");
  const String real = ExpandFileName(folder / "Real/kelm.mdb");
  const String link = ExpandFileName(folder / "DataBase/kelm.mdb");
  ASSERT_EQ(MakeStockFile(TStockFile::NoTables, real), "");
  ASSERT_EQ(::symlink("../Real/kelm.mdb", link.c_str()), 0);
  const String chosen = ExpandFileName(folder / "Save/good.mdb");
  MakeGoodBackup(chosen);
  TOutcome out = RunStart(TChoice::Good, chosen);
  ASSERT_EQ(out.Messages.size(), 2u) << Join(out.Messages);
  EXPECT_EQ(out.Messages[1].Text, "数据恢复成功!");
  EXPECT_TRUE(out.LoginShown);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(FolderNames(folder / "DataBase"), std::vector<String>{"kelm.mdb"});
  EXPECT_EQ(FolderNames(folder / "Real"), std::vector<String>{"kelm.mdb"});
  EXPECT_EQ(CustomersByStockCommand(real), IntToStr(kBackupCustomers) + " 备份客户01 备份客户50\n");
}
