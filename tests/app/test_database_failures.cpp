// The database failing under the program, provoked for real: at the start (the file empty, no
// database, without tables, of a later SQLite's format, read-only, held by another program), while a contract is saved
// (another program writing, the disk full) and while a list's columns are saved (another
// program writing; the program's own error box). Each case against the boxes the user is shown
// and the database file's bytes after: the start's failures leave the file as it was and end
// the program before the login; a save that fails says what to do, writes nothing and keeps
// what was typed, so the same click stores it once the cause is gone. What the boxes leave out
// (the statement) is in the error log.
//
// The full disk and the read-only file come from a file system of the test's own under SQLite
// (FailingSqliteVfs.h); the other program is a second connection through SQLite's C API.
#include "AppInput.h"
#include "AppWindows.h"
#include "FailingSqliteVfs.h"
#include "StockSqliteFiles.h"

#include "app/ufrmBasic.h"
#include "app/ufrmPact.h"
#include "app/ufrmPactAdd.h"
#include "app/ufrmSelect.h"
#include "core/FileUtils.h"
#include "grid/DBGridEh.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

using namespace appinput;

// Another program's connection to the database, through SQLite's C API.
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

std::vector<String>& Logged() {
  static std::vector<String> logged;
  return logged;
}

// The database file and its log, byte for byte, told by their sizes and digests (the
// shared-memory index changes as readers come and go, and is no content).
String DatabaseBytes(const String& File) {
  String all;
  for (const char* suffix : {"", "-wal"}) {
    String bytes;
    const bool there = FileExists(File + suffix) && ReadFileToString(File + suffix, bytes);
    all += String("kelm.mdb") + suffix + ": " +
           (there ? IntToStr(static_cast<Int64>(bytes.size())) + " bytes, " + IntToHex(static_cast<Int64>(std::hash<String>{}(bytes)), 16)
                  : String("none")) +
           "\n";
  }
  return all;
}

enum class TStage { AtStart, OnSave, OnColumnSave };

// What a case works with: the program folder's database file and the failing file system.
struct TCaseWorld {
  String File;
  TFailingSqliteVfs* Vfs;
  std::unique_ptr<TOtherProgram> Other;
};

struct TFailureCase {
  const char* What;
  TStage Stage;
  std::function<void(TCaseWorld&)> Provoke;  // before the stage
  std::function<void(TCaseWorld&)> End;      // the cause gone (a save's)
  String Reason;                             // the box's second line; '' for no box
  const char* Logged = "";                   // the statement the error log names
};

class DatabaseFailuresTest : public ::testing::Test {
protected:
  void TearDown() override { RenewApplication(); }

  // The windows as the program body makes them; the login shown and passed as Admin when the
  // database opened.
  bool Start() {
    Application->CreateForm<TFrm_Main>(&Frm_Main);
    Frm_Main->ttTX->SetInterval(24 * 60 * 60 * 1000);
    Application->CreateForm<TFrm_Data>(&Frm_Data);
    Application->CreateForm<TFrm_Login>(&Frm_Login);
    return Frm_Data->DBConnected() == 1;
  }
  void LogIn() {
    TModalSteps steps({[](TCustomForm*) {
      Frm_Login->Combo_User->SetText("Admin");
      Frm_Login->Edit_Pass->SetText("");
      Frm_Login->Btn_ok->Click();
    }});
    ASSERT_EQ(Frm_Login->ShowModal(), mrOk);
    Frm_Main->Show();
    Application->ProcessMessages();
  }
  // A new contract typed into the dialog, its required fields filled as the pickers fill them.
  std::unique_ptr<TfrmPactAdd> TypeContract() {
    std::unique_ptr<TfrmPactAdd> dlg(CreateForm<TfrmPactAdd>(nullptr));
    dlg->AddMode = 1;
    dlg->Show();
    Application->ProcessMessages();
    TypeIntoEdit(dlg->edtPactName, "故障测试合同");
    TypeIntoEdit(dlg->edtPactCode, "HT90");
    TypeIntoEdit(dlg->edtPactMoney, "1000");
    DeliverCategoryPick("pacttype", "施工合同", "0101");
    DeliverRecordPick("t_custom", "华建集团");
    DeliverRecordPick("dict_prj", "滨江大桥");
    DeliverRecordPick("dict_emp", "张工");
    return dlg;
  }
  // The contract list's popup entry that saves its columns, chosen as a person chooses it.
  static void SaveListColumns() {
    TDBGridEh* grid = frmPact->dgPact;
    EXPECT_TRUE(ChooseFromPopup(grid, Middle(grid->ClientRect()), "保存列属性"));
  }
  static String ColumnWidths() {
    TADOQuery* q = Frm_Data->Qry_Str;
    Frm_Data->OpenQuery(q, "select sum(width) from T_FieldShow where TableName='Pact'");
    return q->Fields()->Fields(0)->AsString();
  }
  static String Contracts() {
    TADOQuery* q = Frm_Data->Qry_Str;
    Frm_Data->OpenQuery(q, "select count(*) from t_pact where PactCode='HT90'");
    return q->Fields()->Fields(0)->AsString();
  }
};

TEST_F(DatabaseFailuresTest, EachFailureShowsWhatToDoAndLeavesTheDatabaseAsItWas) {
  TFailingSqliteVfs vfs;
  TErrorLogHook previousLog = SetErrorLogHook([](const String& Entry) { Logged().push_back(Entry); });
  const String inUse = "数据库正被其他程序使用";
  const String closeOthers = "请关闭正在使用数据库的其他程序，然后再试一次。";
  auto cannotOpen = [](const TCaseWorld& W, const String& Why) { return "无法打开数据库文件“" + W.File + "”。" + Why; };
  const TFailureCase cases[] = {
      {"another program holding the file alone", TStage::AtStart,
       [](TCaseWorld& W) {
         W.Other = std::make_unique<TOtherProgram>(W.File);
         ASSERT_EQ(W.Other->Run("PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM tUser;"), SQLITE_OK);
       },
       [](TCaseWorld& W) { W.Other.reset(); }, inUse + "。" + closeOthers},
      {"another program writing at the start", TStage::AtStart,
       [](TCaseWorld& W) {
         W.Other = std::make_unique<TOtherProgram>(W.File);
         ASSERT_EQ(W.Other->Run("BEGIN IMMEDIATE"), SQLITE_OK);
       },
       [](TCaseWorld& W) { W.Other.reset(); }, ""},
      {"another program writing at the save", TStage::OnSave,
       [](TCaseWorld& W) {
         // A user would wait the connection's time-out; the test waits a second.
         Frm_Data->ADOConnection1->SetCommandTimeout(1);
         W.Other = std::make_unique<TOtherProgram>(W.File);
         ASSERT_EQ(W.Other->Run("BEGIN IMMEDIATE"), SQLITE_OK);
       },
       [](TCaseWorld& W) { W.Other.reset(); }, inUse + "，操作没有完成。" + closeOthers, "BEGIN IMMEDIATE"},
      {"the disk full at the save", TStage::OnSave, [](TCaseWorld& W) { W.Vfs->DiskFull = true; },
       [](TCaseWorld& W) { W.Vfs->DiskFull = false; },
       "磁盘空间不足，操作没有完成。请删除不需要的文件，腾出磁盘空间，然后再试一次。", "COMMIT"},
      {"another program writing when the columns are saved", TStage::OnColumnSave,
       [](TCaseWorld& W) {
         Frm_Data->ADOConnection1->SetCommandTimeout(1);
         W.Other = std::make_unique<TOtherProgram>(W.File);
         ASSERT_EQ(W.Other->Run("BEGIN IMMEDIATE"), SQLITE_OK);
       },
       [](TCaseWorld& W) { W.Other.reset(); }, inUse + "，操作没有完成。" + closeOthers, "BEGIN IMMEDIATE"},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.What);
    TProgramFolder folder;
    TCaseWorld world{ExpandFileName(folder / "DataBase/kelm.mdb"), &vfs, nullptr};
    Logged().clear();
    if (c.Stage == TStage::AtStart) {
      c.Provoke(world);
      const String before = DatabaseBytes(world.File);
      const bool started = Start();
      if (c.Reason.empty()) {
        EXPECT_TRUE(started);
        EXPECT_TRUE(folder.Messages.empty());
      } else {
        EXPECT_FALSE(started);
        ASSERT_EQ(folder.Messages.size(), 1u);
        EXPECT_EQ(folder.Messages[0].Text, kConnectFailed + String("\n") + cannotOpen(world, c.Reason));
        EXPECT_EQ(folder.Messages[0].Caption, "kelm");
        EXPECT_TRUE(Application->Terminated()) << "the program ends before the login";
        EXPECT_EQ(DatabaseBytes(world.File), before) << "the file as it was";
      }
      if (c.End) c.End(world);
    } else if (c.Stage == TStage::OnSave) {
      ASSERT_TRUE(Start());
      LogIn();
      std::unique_ptr<TfrmPactAdd> dlg = TypeContract();
      c.Provoke(world);
      const String before = DatabaseBytes(world.File);
      ClickOn(dlg->btnPost);
      ASSERT_EQ(folder.Messages.size(), 1u);
      EXPECT_EQ(folder.Messages[0].Text, "操作失败！\n" + c.Reason);
      EXPECT_EQ(DatabaseBytes(world.File), before) << "nothing written";
      ASSERT_EQ(Logged().size(), 1u);
      EXPECT_NE(Logged()[0].find(c.Logged), String::npos) << Logged()[0];
      c.End(world);
      EXPECT_EQ(Contracts(), "0");
      // What was typed is still there: the same click stores it.
      folder.Messages.clear();
      ClickOn(dlg->btnPost);
      EXPECT_TRUE(folder.Messages.empty());
      EXPECT_EQ(Contracts(), "1");
      dlg.reset();
    } else {
      ASSERT_TRUE(Start());
      LogIn();
      ASSERT_NE(frmPact, nullptr);
      const String widths = ColumnWidths();
      frmPact->dgPact->Columns()->Items(0)->SetWidth(frmPact->dgPact->Columns()->Items(0)->Width() + 40);
      c.Provoke(world);
      const String before = DatabaseBytes(world.File);
      SaveListColumns();
      // The program's own error box, captioned with its title.
      ASSERT_EQ(folder.Messages.size(), 1u);
      EXPECT_EQ(folder.Messages[0].Text, c.Reason);
      EXPECT_EQ(folder.Messages[0].Caption, Application->Title());
      EXPECT_EQ(DatabaseBytes(world.File), before) << "nothing written";
      ASSERT_EQ(Logged().size(), 1u);
      EXPECT_NE(Logged()[0].find(c.Logged), String::npos) << Logged()[0];
      c.End(world);
      EXPECT_EQ(ColumnWidths(), widths);
      folder.Messages.clear();
      SaveListColumns();
      ASSERT_EQ(folder.Messages.size(), 1u);
      EXPECT_EQ(folder.Messages[0].Text, TFrm_Main::ColumnsSavedText);
      EXPECT_EQ(ColumnWidths(), IntToStr(StrToInt(widths) + 40));
    }
    RenewApplication();
  }
  SetErrorLogHook(previousLog);
}

// The kinds of file the start refuses, each made as a user's would be: by the stock sqlite3
// command, in its default journal mode. The message says why, the program ends before the
// login, and the file, and the folder around it, stay byte for byte as they were: nothing is
// written before a file is accepted (switching a file to the write-ahead log rewrites its
// header, a close folds a log into it).
TEST_F(DatabaseFailuresTest, AFileRefusedAtTheStartIsLeftByteForByte) {
  TFailingSqliteVfs vfs;
  struct TRefusedFile {
    const char* What;
    std::function<void(const String& File)> Make;
    String Reason;  // after the file's name (and the offer, where there is one)
  };
  auto stock = [](TStockFile Kind) { return [Kind](const String& File) { ASSERT_EQ(MakeStockFile(Kind, File), ""); }; };
  // A damaged file comes with the offer to restore it from a backup; the test's person declines.
  const String offer = "\n\n是否现在选择一个备份文件来恢复数据库？";
  const TRefusedFile cases[] = {
      {"an empty file", stock(TStockFile::Empty), "文件是空的，不是数据库文件。请用备份恢复数据库。" + offer},
      {"a file that is no database", stock(TStockFile::NoDatabase), "这不是数据库文件。请用备份恢复数据库。" + offer},
      {"a database without tables", stock(TStockFile::NoTables), "数据库中没有任何数据表。请用备份恢复数据库。" + offer},
      {"a database a later SQLite wrote", stock(TStockFile::NewerFormat),
       "数据库文件由较新版本的数据库软件写成，本程序无法读取。请用备份恢复数据库。" + offer},
      {"the program's database, read-only",
       [&](const String& File) {
         const String source = File + ".source";
         ASSERT_TRUE(RenameFile(File, source));
         ASSERT_EQ(CopyAsStockFile(source, File), "");
         DeleteFile(source);
         // The superuser writes whatever the permissions say; the file system of the test's own
         // opens the file as the system would for anyone else.
         ::chmod(File.c_str(), 0444);
         vfs.ReadOnlyFiles = true;
       },
       "数据库是只读的。请确认数据库文件和它所在的文件夹允许写入，然后再试一次。"},
  };
  for (const TRefusedFile& c : cases) {
    SCOPED_TRACE(c.What);
    TProgramFolder folder;
    const String file = ExpandFileName(folder / "DataBase/kelm.mdb");
    c.Make(file);
    const std::map<String, String> before = FolderBytes(folder / "DataBase");
    ASSERT_EQ(before.size(), 1u) << "the file alone, as the command left it";
    EXPECT_FALSE(Start());
    ASSERT_EQ(folder.Messages.size(), 1u);
    EXPECT_EQ(folder.Messages[0].Text, kConnectFailed + String("\n") + "无法打开数据库文件“" + file + "”。" + c.Reason);
    EXPECT_EQ(folder.Messages[0].Caption, "kelm");
    EXPECT_TRUE(Application->Terminated()) << "the program ends before the login";
    EXPECT_EQ(FolderBytes(folder / "DataBase"), before) << "the file as it was, nothing beside it";
    vfs.ReadOnlyFiles = false;
    ::chmod(file.c_str(), 0644);
    RenewApplication();
  }
}

}  // namespace
