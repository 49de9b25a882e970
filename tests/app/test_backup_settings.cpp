// Backup, restore and compaction from the main window, the options, the company details and
// the data initialisation: real windows driven offscreen, message boxes answered by a script.
#include "AppWindows.h"

#include "../common/TornSaves.h"
#include "app/Program.h"
#include "app/U_Backup.h"
#include "app/U_ClearData.h"
#include "app/U_Company.h"
#include "app/U_Option.h"
#include "app/U_Other.h"
#include "ReadOnlyFolder.h"
#include "StockSqliteFiles.h"
#include "grid/DBGridEh.h"
#include "gui/ToolBar.h"
#include "core/ClassBuilder.h"
#include "core/IniFiles.h"
#include "core/StrUtils.h"
#include "data/DatabaseFiles.h"
#include "gui/Dialogs.h"

#include <filesystem>
#include <map>

// A list window the compaction must close before it disconnects.
class TCompactListProbe : public TForm {
  KELM_CLASS(TCompactListProbe, TForm)
public:
  // The MDI child style is what makes the probe one of the main window's list windows, which the
  // compaction test later counts with MDIChildCount.
  explicit TCompactListProbe(TComponent* AOwner) : TForm(AOwner) {
    SetFormStyle(fsMDIChild);
    SetBounds(0, 0, 300, 200);
  }
  // The log is static because the probes are gone by the time the test reads it. It therefore
  // outlives a test as well, and whoever uses it has to clear it first. One entry is added per
  // close.
  static std::vector<bool>& ConnectedAtClose() {
    static std::vector<bool> log;
    return log;
  }

protected:
  // Notes whether the database is still connected at the moment of closing, so a compaction that
  // disconnected first would log false. caFree has the form released instead of hidden, which
  // would leave it among the MDI children.
  void DoClose(TCloseAction& Action) override {
    ConnectedAtClose().push_back(Frm_Data->ADOConnection1->Connected());
    Action = caFree;
  }
};
KELM_PUBLISH(TCompactListProbe) {}

namespace {

class BackupSettingsTest : public AppWindowsTest {
protected:
  // The base set-up comes first because Folder is used right after it. "Save" has to exist before
  // a test names it in Config.ini or writes files into it.
  void SetUp() override {
    AppWindowsTest::SetUp();
    ForceDirectories(Folder / "Save");
  }
  // Config.ini as the backup window finds it.
  void Config(const String& lines) { Folder.Write("Config.ini", "[Config]\r\n" + lines); }
  // Opens the window through the action and plays the steps on it.
  void Through(TBasicAction* action, std::vector<TModalSteps::TStep> steps) {
    // The steps have to be in place before Execute, because the window is worked from within that
    // call. By the time Execute returns they have been played, and the script of message boxes can
    // be read.
    TModalSteps person(std::move(steps));
    action->Execute();
    EXPECT_FALSE(person.Overran());
  }
  // Ends a step list whose other steps leave the window open. A step that presses a button which
  // closes the window itself needs no such ending.
  static TModalSteps::TStep CloseIt() {
    return [](TCustomForm* f) { f->Close(); };
  }
  // The date in the form the copy's name carries it: with DBName=kelm, a backup made on 1 March
  // 2024 is kelm_bak2024-03-01.mdb.
  String Today() const { return FormatDateTime("yyyy-mm-dd", Date()); }
  // Keeps the order in which the boxes came up, so comparing the result with a list checks the
  // wording, the order and that no further box appeared.
  std::vector<String> Texts(const TDialogScript& script) const {
    std::vector<String> t;
    for (const TDialogRequest& r : script.Asked()) t.push_back(r.Text);
    return t;
  }
  // The company name stored, as a marker of which content the database holds.
  String Marker() { return Scalar("select Company from T_Company"); }
  // Deletes before inserting so that the table holds exactly one row. Marker selects without a
  // condition or an order and relies on that.
  void SetMarker(const String& v) {
    Exec("delete from T_Company");
    Exec("insert into T_Company (Company) values (" + SqlStr(v) + ")");
  }
};

// ---------------------------------------------------------------- backup

TEST_F(BackupSettingsTest, BackupWritesTheDatedCopyIntoTheChosenFolderAndKeepsTheFolder) {
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  SetMarker("first");
  TDialogScript script;
  // One answer for each press of Btn_Back below, since each backup reports its result in a box of
  // its own.
  script.Button(IDOK).Button(IDOK);
  TFrm_Backup* shown = nullptr;
  Through(Frm_Main->M_Backup, {[&](TCustomForm* f) {
                                 shown = static_cast<TFrm_Backup*>(f);
                                 EXPECT_EQ(f->Caption(), "数据库备份");
                                 EXPECT_FALSE(shown->lb_Notice->Visible());
                                 // Both tabs are hidden and the code picks the page: TabSheet1
                                 // when the window opens for a backup, TabSheet2 when it opens for
                                 // a restore. The user cannot switch from one to the other.
                                 EXPECT_FALSE(shown->TabSheet1->TabVisible());
                                 EXPECT_FALSE(shown->TabSheet2->TabVisible());
                                 EXPECT_EQ(shown->PageControl1->ActivePage(), shown->TabSheet1);
                                 shown->Btn_Back->Click();
                               },
                               [&](TCustomForm*) {
                                 // A second copy the same day replaces the first.
                                 SetMarker("second");
                                 shown->Btn_Back->Click();
                                 // The list has to show the new copy while the window is still
                                 // open, so the backup must have refreshed it. IndexOf gives -1
                                 // for a missing name, hence the comparison with 0.
                                 EXPECT_GE(shown->FileListBox1->Items()->IndexOf("kelm_bak" + Today() + ".mdb"), 0);
                               },
                               CloseIt()});
  String copy = Folder / "Save/kelm_bak" + Today() + ".mdb";
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[0].Text, "备份成功,文件备份在:" + copy);
  EXPECT_EQ(script.Asked()[0].Caption, "成功");
  EXPECT_EQ(script.Asked()[0].Flags, MB_OK | MB_ICONINFORMATION);
  // CheckDatabaseFile answers with an empty string when it accepts the file. The open connection
  // is passed as the database the copy is measured against.
  EXPECT_EQ(CheckDatabaseFile(copy, *Frm_Data->ADOConnection1), "");
  // The whole folder is compared, not just the copy looked up, so a working copy or a journal left
  // beside it would fail the test.
  std::vector<String> names;
  for (const auto& e : std::filesystem::directory_iterator(Folder / "Save")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<String>{"kelm_bak" + Today() + ".mdb"});
  // The copy holds the second state; the folder is remembered for the next time.
  {
    // A connection of its own reads the copy, so the marker cannot come from the program's
    // database. The inner block closes it again before the test goes on.
    TADOConnection c(nullptr);
    c.SetConnectionString("Data Source=" + copy);
    TADOQuery q(nullptr);
    q.SetConnection(&c);
    q.SQL()->SetText("select Company from T_Company");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsString(), "second");
  }
  TIniFile ini(Folder / "Config.ini");
  // The trailing delimiter is taken off both sides, so the comparison holds whether or not the
  // stored folder ends in one.
  EXPECT_EQ(ExcludeTrailingPathDelimiter(ini.ReadString("Config", "DirectoryList", "")),
            ExcludeTrailingPathDelimiter(Folder / "Save"));
}

// A killed backup's working copies, of any day, go with the next backup into that folder;
// files of other names stay.
TEST_F(BackupSettingsTest, BackupRemovesTheWorkingCopiesKilledBackupsLeft) {
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  const String gone = "999999999";  // no process has this number
  // A working copy is named after its target: a dot, the target's file name, ".tmp", the writer's
  // process number, "_" and a counter. The three names cover an earlier day with its journal, and
  // today with another counter.
  const std::vector<String> leftovers = {".kelm_bak2024-03-01.mdb.tmp" + gone + "_0",
                                         ".kelm_bak2024-03-01.mdb.tmp" + gone + "_0-journal",
                                         ".kelm_bak" + Today() + ".mdb.tmp" + gone + "_4"};
  // Three near misses that must survive: a working copy of a different database name, a finished
  // backup of the same database, and a file that has nothing to do with backups.
  const std::vector<String> others = {".other_bak2024-03-01.mdb.tmp" + gone + "_0", "kelm_bak2024-03-01.mdb", "说明.txt"};
  for (const String& n : leftovers) Folder.Write("Save/" + n, "x");
  for (const String& n : others) Folder.Write("Save/" + n, "x");
  TDialogScript script;
  script.Button(IDOK);
  Through(Frm_Main->M_Backup, {[](TCustomForm* f) { static_cast<TFrm_Backup*>(f)->Btn_Back->Click(); }, CloseIt()});
  std::vector<String> names;
  for (const auto& e : std::filesystem::directory_iterator(Folder / "Save")) names.push_back(e.path().filename());
  // A directory iterator promises no order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  std::vector<String> want = others;
  want.push_back("kelm_bak" + Today() + ".mdb");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

// A backup into a folder chosen for the first time, killed while its copy is written: the
// window never closed to note the folder, yet the next start finds the working copy there and
// removes it, and nothing else of that folder.
TEST_F(BackupSettingsTest, ABackupKilledInAFolderChosenForTheFirstTimeLeavesNothingAfterTheNextStart) {
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  ForceDirectories(Folder / "新目录");
  Folder.Write("新目录/说明.txt", "x");
  // The process that is killed is the only one on the file.
  Frm_Data->ADOConnection1->Close();
  // The child opens a connection of its own, which is why the parent closed its one beforehand.
  // The value returned is the child's exit status.
  int ended = RunInChild([&] {
    Frm_Data->ADOConnection1->Open();
    // _exit ends the process on the spot, without destructors or exit handlers, so neither the
    // working copy is removed nor the window closed. The status 42 tells this planned end from any
    // other way the child might finish.
    SetDbFileStepHook([](TDbFileStep s) {
      if (s == TDbFileStep::Flush) ::_exit(42);
    });
    Through(Frm_Main->M_Backup, {[&](TCustomForm* f) {
                                   auto* w = static_cast<TFrm_Backup*>(f);
                                   w->DirectoryListBox1->SetDirectory(Folder / "新目录");
                                   w->Btn_Back->Click();
                                 },
                                 CloseIt()});
  });
  ASSERT_EQ(ended, 42) << "the backup was not cut short";
  std::vector<String> left = FolderNames(Folder / "新目录");
  // Two names are expected: the text file written above and the working copy. The finished backup
  // is not among them, because the process ended before the copy got its final name.
  ASSERT_EQ(left.size(), 2u) << "the killed backup left no working copy";
  // rfind with position 0 can match only at the very start, so this asks whether the name begins
  // with the prefix of working files.
  EXPECT_EQ(left[0].rfind(TempFilePrefix, 0), 0u) << left[0];
  Frm_Data->ADOConnection1->Open();
  // The next start.
  RemoveKilledWritersLeftovers();
  EXPECT_EQ(FolderNames(Folder / "新目录"), std::vector<String>{"说明.txt"});
}

// Config.ini that cannot be written (a read-only program folder) costs the backup nothing: the
// folder goes unnoted, the copy is made and reported.
TEST_F(BackupSettingsTest, ABackupWhoseFolderCannotBeNotedIsMadeAllTheSame) {
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  ForceDirectories(Folder / "新目录");
  TDialogScript script;
  script.Button(IDOK);
  Through(Frm_Main->M_Backup, {[&](TCustomForm* f) {
                                 auto* w = static_cast<TFrm_Backup*>(f);
                                 w->DirectoryListBox1->SetDirectory(Folder / "新目录");
                                 // The program folder is locked only now, after the window has
                                 // read Config.ini and the target folder has been made and chosen.
                                 // The lock ends with this step, so the window closes with the
                                 // folder writable again.
                                 TReadOnlyFolder locked(Folder.Path());
                                 // A failing ASSERT leaves just this lambda, not the test. The
                                 // backup would then not be pressed, and the comparison of the
                                 // messages below would fail as well.
                                 ASSERT_FALSE(locked.Writable());
                                 w->Btn_Back->Click();
                               },
                               CloseIt()});
  String copy = Folder / ("新目录/kelm_bak" + Today() + ".mdb");
  EXPECT_EQ(Texts(script), std::vector<String>{"备份成功,文件备份在:" + copy});
  EXPECT_EQ(CheckDatabaseFile(copy, *Frm_Data->ADOConnection1), "");
}

TEST_F(BackupSettingsTest, BackupWithoutADatabaseNameFailsAndWritesNothing) {
  // DBName is left out on purpose: the copy's name is built from it, so there is nothing to call
  // the file. The failure must be reported without touching the folder or the connection.
  Config("DirectoryList=" + Folder / "Save" + "\r\n");
  TDialogScript script;
  script.Button(IDOK);
  Through(Frm_Main->M_Backup, {[](TCustomForm* f) { static_cast<TFrm_Backup*>(f)->Btn_Back->Click(); }, CloseIt()});
  EXPECT_EQ(Texts(script), std::vector<String>{"备份失败!"});
  EXPECT_EQ(script.Asked()[0].Caption, "警告");
  EXPECT_TRUE(std::filesystem::is_empty(Folder / "Save"));
  EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
}

TEST_F(BackupSettingsTest, BackupIntoAFolderThatCannotBeWrittenFails) {
  ForceDirectories(Folder / "Gone");
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Gone" + "\r\n");
  TDialogScript script;
  script.Button(IDOK);
  Through(Frm_Main->M_Backup, {[&](TCustomForm* f) {
                                 // The folder goes away inside the step, because it has to exist
                                 // while the window opens and takes it from Config.ini. The last
                                 // check shows that a failed backup does not create it again.
                                 std::filesystem::remove(Folder / "Gone");
                                 static_cast<TFrm_Backup*>(f)->Btn_Back->Click();
                               },
                               CloseIt()});
  EXPECT_EQ(Texts(script), std::vector<String>{"备份失败!"});
  EXPECT_FALSE(DirectoryExists(Folder / "Gone"));
}

TEST_F(BackupSettingsTest, BackupIntoAReadOnlyFolderFailsAndLeavesNothingThere) {
  TReadOnlyFolder locked(Folder / "Locked");
  // Where permissions do not bind the user, as for a superuser on Unix, the folder stays writable
  // and the test would prove nothing, so it stops here.
  ASSERT_FALSE(locked.Writable()) << "this machine cannot make a folder read-only";
  Config("DBName=kelm\r\nDirectoryList=" + locked.Path() + "\r\n");
  TDialogScript script;
  script.Button(IDOK);
  Through(Frm_Main->M_Backup, {[](TCustomForm* f) { static_cast<TFrm_Backup*>(f)->Btn_Back->Click(); }, CloseIt()});
  EXPECT_EQ(Texts(script), std::vector<String>{"备份失败!"});
  EXPECT_TRUE(std::filesystem::is_empty(locked.Path()));
  EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
}

TEST_F(BackupSettingsTest, TheWindowShowsTheStoredDriveAndFolderAndStoresThemOnClosing) {
  ForceDirectories(Folder / "Other");
  // Supplies a fixed list of two drives, so that Drive=1 means the test folder and 0 the root on
  // any machine. The lambda holds this fixture, so the source has to be reset before the test
  // ends.
  SetDriveSource([this] { return std::vector<String>{"/", Folder.Path()}; });
  Config("DBName=kelm\r\nDrive=1\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  Through(Frm_Main->M_Backup, {[](TCustomForm* f) {
                                 auto* w = static_cast<TFrm_Backup*>(f);
                                 EXPECT_EQ(w->DriveComboBox1->ItemIndex(), 1);
                                 EXPECT_EQ(w->DBName, "kelm");
                                 w->DriveComboBox1->SetItemIndex(0);
                                 // The new folder is reached from the one shown: ".../Save"
                                 // becomes ".../Save/../Other". The value stored must be
                                 // ".../Other", which proves both that the stored folder was shown
                                 // and that the ".." was resolved before storing.
                                 w->DirectoryListBox1->SetDirectory(ExcludeTrailingPathDelimiter(w->DirectoryListBox1->Directory()) + "/../Other");
                               },
                               CloseIt()});
  SetDriveSource(nullptr);
  TIniFile ini(Folder / "Config.ini");
  // The default of -1 tells a missing entry from a stored 0, which is the value expected here.
  EXPECT_EQ(ini.ReadInteger("Config", "Drive", -1), 0);
  EXPECT_EQ(ExcludeTrailingPathDelimiter(ini.ReadString("Config", "DirectoryList", "")),
            ExcludeTrailingPathDelimiter(Folder / "Other"));
  // A remembered folder that is gone leaves the list where it starts.
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Gone" + "\r\n");
  Through(Frm_Main->M_Backup, {CloseIt()});
}

// ---------------------------------------------------------------- restore

class RestoreTest : public BackupSettingsTest {
protected:
  // The order makes the two states distinguishable: the backup is taken while the marker reads
  // "saved", then the database moves on to "current". After a restore, Marker tells which content
  // is in place.
  void SetUp() override {
    BackupSettingsTest::SetUp();
    Config("DBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
    SetMarker("saved");
    BackupDatabase(*Frm_Data->ADOConnection1, Folder / "Save/good.mdb");
    SetMarker("current");
  }
  // The restore window with a file selected ('' for none) and "数据恢复" pressed.
  void RestoreThrough(const String& file) {
    Through(Frm_Main->M_Restore, {[&](TCustomForm* f) {
                                    auto* w = static_cast<TFrm_Backup*>(f);
                                    EXPECT_EQ(f->Caption(), "数据恢复");
                                    EXPECT_TRUE(w->lb_Notice->Visible());
                                    EXPECT_EQ(w->PageControl1->ActivePage(), w->TabSheet2);
                                    // Reads the folder again before a file is selected, so the
                                    // list matches what is on disk at that moment.
                                    w->FileListBox1->Update();
                                    if (!file.empty()) w->FileListBox1->SetFileName(Folder / "Save/" + file);
                                    w->Btn_Store->Click();
                                  },
                                  CloseIt()});
    // Checked here for every caller: whether the restore succeeded, failed or was declined, the
    // program must end up connected.
    EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
  }
};

TEST_F(RestoreTest, AGoodBackupComesBackAfterTheWarning) {
  TDialogScript script;
  script.Button(IDYES).Button(IDOK);
  RestoreThrough("good.mdb");
  EXPECT_EQ(Texts(script), (std::vector<String>{TFrm_Backup::RestoreQuestion, "数据恢复成功!"}));
  EXPECT_EQ(script.Asked()[0].Flags, MB_YESNO | MB_ICONINFORMATION);
  EXPECT_EQ(script.Asked()[1].Caption, "警告");
  EXPECT_EQ(Marker(), "saved");
}

TEST_F(RestoreTest, NoAnswerOrNoFileChangesNothingAndStaysConnected) {
  {
    TDialogScript script;
    script.Button(IDNO);
    RestoreThrough("good.mdb");
    EXPECT_EQ(Texts(script), std::vector<String>{TFrm_Backup::RestoreQuestion});
  }
  {
    TDialogScript script;
    // Without a file the question is not reached. The single box asks for a choice, so one answer
    // is enough.
    script.Button(IDOK);
    RestoreThrough("");
    EXPECT_EQ(Texts(script), std::vector<String>{"请选择一个恢复的数据库"});
  }
  EXPECT_EQ(Marker(), "current");
}

// The file chosen is only read: refused, it and the folder around it stay byte for byte (the
// kinds the start refuses made as a user's would be, by the stock sqlite3 command).
TEST_F(RestoreTest, AFileThatIsNoSoundCopyOfThisDatabaseIsRefusedAndLeftAsItWas) {
  String good;
  ASSERT_TRUE(ReadFileToString(Folder / "Save/good.mdb", good));
  Folder.Write("Save/text.mdb", "a text file renamed\r\n");
  // Starts like the real thing and breaks off in the middle, so a look at the beginning of the
  // file is not enough to refuse it.
  Folder.Write("Save/half.mdb", good.substr(0, good.size() / 2));
  // A readable database that even has T_Company, but none of the program's other tables. Finding
  // the marker's table must not be enough to accept a file.
  CreateDatabaseFromScript(Folder / "Save/other.mdb", "CREATE TABLE T_Company (Company TEXT(100))");
  ASSERT_EQ(MakeStockFile(TStockFile::Empty, Folder / "Save/empty.mdb"), "");
  ASSERT_EQ(MakeStockFile(TStockFile::NoTables, Folder / "Save/notables.mdb"), "");
  ASSERT_EQ(MakeStockFile(TStockFile::NewerFormat, Folder / "Save/newer.mdb"), "");
  ASSERT_EQ(StockSqlite(Folder / "Save/stockother.mdb", "create table T_Company (Company text(100))"), "");
  // Taken once all the files are in place and compared after every attempt. A changed byte shows
  // up, and so does a new file such as a journal beside the one that was tried.
  const std::map<String, String> before = FolderBytes(Folder / "Save");
  for (const char* file : {"text.mdb", "half.mdb", "other.mdb", "empty.mdb", "notables.mdb", "newer.mdb", "stockother.mdb"}) {
    SCOPED_TRACE(file);
    TDialogScript script;
    script.Button(IDYES).Button(IDOK);
    RestoreThrough(file);
    EXPECT_EQ(Texts(script), (std::vector<String>{TFrm_Backup::RestoreQuestion, "数据恢复失败!"}));
    EXPECT_EQ(Marker(), "current");
    EXPECT_EQ(FolderBytes(Folder / "Save"), before);
  }
}

// ---------------------------------------------------------------- compaction

TEST_F(BackupSettingsTest, CompactionClosesTheListsShrinksTheFileAndReconnects) {
  String file = Folder / "DataBase/kelm.mdb";
  Exec("insert into T_Company (Company) values ('kept')");
  // Each name has 300 letters and a number from 0 to 2999, so 301 to 304 characters. The rows add
  // about 0.9 MB, enough to outweigh everything else in the file.
  for (int i = 0; i < 3000; ++i)
    Exec("insert into dict_combo (tablename, name) values ('bulk', " + SqlStr(String(300, 'x') + IntToStr(i)) + ")");
  // SQLite normally keeps the pages of deleted rows in the file for later use, so the file stays
  // large until it is compacted.
  Exec("delete from dict_combo where tablename = 'bulk'");
  Frm_Data->ADOConnection1->Close();  // the log folded in: the size is the file's
  Frm_Data->ADOConnection1->Open();
  Int64 before = FileSize(file);
  TCompactListProbe::ConnectedAtClose().clear();
  (new TCompactListProbe(Frm_Main))->Show();
  (new TCompactListProbe(Frm_Main))->Show();

  TDialogScript script;
  script.Button(IDOK);
  Frm_Main->Sys_Compact->Click();
  // Lets pending messages through, so that lists released on closing are really gone before the
  // children are counted.
  Application->ProcessMessages();
  EXPECT_EQ(Texts(script), std::vector<String>{"压缩数据库成功!"});
  // One entry per probe, both true: each list was closed, and while the connection was still open.
  EXPECT_EQ(TCompactListProbe::ConnectedAtClose(), (std::vector<bool>{true, true}));
  EXPECT_EQ(Frm_Main->MDIChildCount(), 0);
  EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
  EXPECT_LT(FileSize(file), before / 2);
  EXPECT_EQ(Scalar("select Company from T_Company where Company = 'kept'"), "kept");
  // The compaction's working files begin with "~CP", and none may remain beside the database.
  for (const auto& e : std::filesystem::directory_iterator(Folder / "DataBase"))
    EXPECT_FALSE(StartsText("~CP", e.path().filename().string())) << e.path();
}

TEST_F(BackupSettingsTest, CompactionOfAFileInUseFailsAndReconnects) {
  // Holds the same database file open until the test ends, which is what makes the compaction
  // fail.
  TADOConnection other(nullptr);
  other.SetConnectionString(Frm_Data->ConnectionString());
  other.Open();
  TDialogScript script;
  script.Button(IDOK);
  Frm_Main->Sys_Compact->Click();
  EXPECT_EQ(Texts(script), std::vector<String>{"压缩数据库失败!"});
  EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
  // A real query shows that the connection works again after the failure, beyond merely reporting
  // itself as connected.
  EXPECT_EQ(Scalar("select count(*) from T_SoftInfo"), "1");
}

TEST_F(BackupSettingsTest, LZCopyFileCopiesOrRaises) {
  Folder.Write("Save/a.txt", "content");
  TFrm_Main::LZCopyFile(Folder / "Save/a.txt", Folder / "Save/b.txt");
  EXPECT_EQ(Folder.Read("Save/b.txt"), "content");
  // Written out instead of using EXPECT_THROW because the message is compared too. ADD_FAILURE
  // marks the case in which nothing was raised.
  try {
    TFrm_Main::LZCopyFile(Folder / "Save/none.txt", Folder / "Save/c.txt");
    ADD_FAILURE() << "copied";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "使用 LZCopy 复制文件时出错");
  }
  // The missing source must be noticed before the target is created, or the target removed again,
  // so that no empty file is left behind.
  EXPECT_FALSE(FileExists(Folder / "Save/c.txt"));
}

// ---------------------------------------------------------------- options and company

TEST_F(BackupSettingsTest, OptionsStoreTheNameAndTheReminderDays) {
  TDialogScript script;
  script.Button(IDOK);
  Through(Frm_Main->M_Option, {[](TCustomForm* f) {
                                 auto* w = static_cast<TFrm_Option*>(f);
                                 EXPECT_EQ(f->Caption(), "选项设置");
                                 EXPECT_EQ(w->Edit_Name->Text(), "沃岚工程合同管理软件");
                                 EXPECT_EQ(w->edttxday->Text(), "7");
                                 w->Edit_Name->SetText("合同管家");
                                 w->edttxday->SetText("12");
                                 w->Btn_Ok->Click();
                               }});
  EXPECT_EQ(Texts(script), std::vector<String>{"修改成功!"});
  EXPECT_EQ(Scalar("select SoftName from T_SoftInfo"), "合同管家");
  EXPECT_EQ(Scalar("select txday from T_SoftInfo"), "12");
}

TEST_F(BackupSettingsTest, OptionsRefuseDaysThatAreNoNumberAndStoreNothing) {
  // Letters, nothing, blanks and a fraction: the days have to be a whole number.
  for (const char* days : {"abc", "", "  ", "1.5"}) {
    SCOPED_TRACE(String("'") + days + "'");
    // The window is shown directly and not through its action, so that the exception raised by the
    // click reaches EXPECT_THROW.
    std::unique_ptr<TFrm_Option> w(CreateForm<TFrm_Option>(Frm_Main));
    w->Show();
    // A valid new name goes along with the bad days. Finding the old name below shows that the two
    // are stored together or not at all.
    w->Edit_Name->SetText("changed");
    w->edttxday->SetText(days);
    EXPECT_THROW(w->Btn_Ok->Click(), Exception);
    EXPECT_EQ(Scalar("select txday from T_SoftInfo"), "7");
    EXPECT_EQ(Scalar("select SoftName from T_SoftInfo"), "沃岚工程合同管理软件");
    // Qry_Str belongs to the shared data module, so a row left in edit mode would outlive this
    // window and meet the next user of the query.
    EXPECT_NE(Frm_Data->Qry_Str->State(), dsEdit);
  }
}

TEST_F(BackupSettingsTest, CompanyDetailsMakeTheFirstRowTrimmedThenEditIt) {
  // With the table empty, the first pass of the loop has to insert a row and the second has to
  // edit it. The count of 1 at the end tells editing from inserting twice.
  Exec("delete from T_Company");
  auto fill = [](TFrm_Company* w, const String& company) {
    w->Edit_Company->SetText("  " + company + " ");
    w->Edit_Contact->SetText("张三 ");
    // The apostrophe would end a string literal if the value were put into a statement unquoted.
    // It must come back unchanged, with the leading blank trimmed.
    w->Edit_Address->SetText(" O'Brien 路 1 号");
    w->Edit_Tel->SetText("010-1");
    w->Edit_Fax->SetText("");
    w->Edit_Email->SetText("a@b.c");
    EXPECT_EQ(w->Edit_Zip->MaxLength(), 6);
    // Seven characters against a MaxLength of 6. Cut to six they would be trimmed to "10008", but
    // "100080" is expected in the table, so text set by code has to arrive whole.
    w->Edit_Zip->SetText(" 100080");
    w->Btn_Ok->Click();
  };
  for (const char* company : {"甲公司", "乙公司"}) {
    TDialogScript script;
    script.Button(IDOK);
    Through(Frm_Main->M_Company, {[&](TCustomForm* f) {
                                    auto* w = static_cast<TFrm_Company*>(f);
                                    EXPECT_EQ(f->Caption(), "公司信息");
                                    EXPECT_EQ(w->Btn_Ok->Caption(), "确定(&S)");
                                    EXPECT_EQ(w->Btn_Exit->Caption(), "取消(&Q)");
                                    fill(w, company);
                                  }});
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "您的公司信息已保存！");
    EXPECT_EQ(script.Asked()[0].Caption, "警告");
  }
  EXPECT_EQ(Scalar("select count(*) from T_Company"), "1");
  const std::pair<const char*, const char*> stored[] = {
      {"Company", "乙公司"}, {"Contact", "张三"}, {"Address", "O'Brien 路 1 号"}, {"Zip", "100080"}, {"Fax", ""}};
  for (const auto& [column, value] : stored) EXPECT_EQ(Scalar(String("select ") + column + " from T_Company"), value) << column;
  // Shown again, the edits hold the row.
  Through(Frm_Main->M_Company, {[](TCustomForm* f) {
                                  EXPECT_EQ(static_cast<TFrm_Company*>(f)->Edit_Email->Text(), "a@b.c");
                                  static_cast<TFrm_Company*>(f)->Btn_Exit->Click();
                                }});
}

// ---------------------------------------------------------------- drop-down lists

TEST_F(BackupSettingsTest, DropDownListsAreEditedByTabAndReachTheColumnsThatOfferThem) {
  // Serves two checks: the row must keep its text when the list entry is deleted, and its table
  // provides the DocType column for the grid at the end.
  Exec("insert into dict_prj_detail (PrjCode, DocName, DocType) values ('P1', 'a.jpg', '照片')");
  // Walks the query to its end, so the current row is lost. The steps below use Locate before they
  // delete or edit.
  auto names = [](TDataSet* q) {
    std::vector<String> n;
    for (q->First(); !q->Eof(); q->Next()) n.push_back(q->FieldByName("name")->AsString());
    return n;
  };
  TModalSteps person({[&](TCustomForm* f) {
    auto* w = static_cast<TFrm_Other*>(f);
    TADOQuery* q = Frm_Data->qryCombo;
    EXPECT_EQ(w->Caption(), "下拉框设置");
    EXPECT_EQ(w->ClientWidth(), 387);
    EXPECT_EQ(w->ClientHeight(), 329);
    std::vector<String> buttons;
    for (int i = 0; i < w->ToolBar1->ButtonCount(); ++i)
      buttons.push_back(w->ToolBar1->Buttons(i)->IsSeparator() ? "|" : w->ToolBar1->Buttons(i)->Caption());
    EXPECT_EQ(buttons, (std::vector<String>{"新增&A", "删除&D", "|", "保存&S", "|", "关闭&Q"}));
    EXPECT_EQ(w->PageControl1->ActivePage(), w->TabSheet1);
    EXPECT_EQ(names(q), (std::vector<String>{"总经理", "部门经理", "项目经理", "工程师", "职员"}));
    EXPECT_EQ(w->dgCombo->Columns()->Items(0)->Title()->Caption(), "下拉内容");
    ForceDirectories("screenshots");
    EXPECT_TRUE(GrabToPng(w, "screenshots/dropdown_lists_window.png"));
    // The second tab shows its own list.
    w->PageControl1->SetActivePageIndex(1);
    // The handler is called by hand because setting the page index from code does not raise the
    // change event that a user's click would.
    w->PageControl1Change(w->PageControl1);
    EXPECT_EQ(w->ListName(), "附件类型");
    EXPECT_EQ(names(q), (std::vector<String>{"图纸", "技术资料", "会议纪要", "照片", "其他"}));
    // A new entry posted by the grid alone belongs to the list at once.
    w->ToolButton3->Click();
    EXPECT_EQ(q->State(), dsInsert);
    q->FieldByName("name")->SetAsString("测试类型");
    // Posts without the window's save button, so the list name cannot come from there. It has to
    // be filled in when the record is created, by the query's OnNewRecord handler.
    q->Post();
    EXPECT_EQ(Scalar("select tablename from dict_combo where name='测试类型'"), "附件类型");
    // Deleting an entry leaves the rows that hold its text.
    ASSERT_TRUE(q->Locate("name", Variant(String("照片")), TLocateOptions()));
    w->ToolButton5->Click();
    EXPECT_EQ(Scalar("select count(*) from dict_combo where name='照片'"), "0");
    EXPECT_EQ(Scalar("select DocType from dict_prj_detail where PrjCode='P1'"), "照片");
    // Save stores a pending change and gives every row the list's name.
    ASSERT_TRUE(q->Locate("name", Variant(String("其他")), TLocateOptions()));
    q->Edit();
    q->FieldByName("name")->SetAsString("其它");
    w->ToolButton7->Click();
    // The list began with five entries. One was added, "照片" was deleted and "其他" was only renamed,
    // so there are five again.
    EXPECT_EQ(Scalar("select count(*) from dict_combo where tablename='附件类型'"), "5");
    EXPECT_EQ(Scalar("select count(*) from dict_combo where name='其它' and tablename='附件类型'"), "1");
    w->TB_Exit->Click();
  }});
  Frm_Main->N22->Click();
  EXPECT_EQ(person.Met(), std::vector<String>{"TFrm_Other"});
  EXPECT_FALSE(person.Overran());
  EXPECT_FALSE(Frm_Data->qryCombo->OnNewRecord()) << "the window freed, the query no longer calls it";
  // A column whose Dict_Combo names the list offers the new entry and no longer the deleted one.
  std::unique_ptr<TForm> host(new TForm(Application));
  auto* grid = new TDBGridEh(host.get());
  grid->SetParent(host.get());
  auto* docs = new TADOQuery(host.get());
  docs->SetConnection(Frm_Data->ADOConnection1);
  Frm_Data->OpenQuery(docs, "select * from dict_prj_detail");
  auto* source = new TDataSource(host.get());
  source->SetDataSet(docs);
  grid->SetDataSource(source);
  // Built after the window has closed, so the pick lists come from the edited dict_combo.
  Frm_Main->BuildGridColumns(grid, docs, "dict_prj_detail");
  TColumnEh* type = nullptr;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->Items(i)->FieldName() == "DocType") type = grid->Columns()->Items(i);
  ASSERT_NE(type, nullptr);
  EXPECT_GE(type->PickList()->IndexOf("测试类型"), 0);
  // The row in dict_prj_detail still holds "照片", so its absence shows that the offers come from
  // the list and not from the values in use.
  EXPECT_EQ(type->PickList()->IndexOf("照片"), -1);
}

// ---------------------------------------------------------------- data initialisation

class ClearDataTest : public BackupSettingsTest {
protected:
  void SetUp() override {
    BackupSettingsTest::SetUp();
    Exec("delete from Dict_ClearData");
    // Each row has its part: two share a text but differ in reach, "公司" is flagged off and must
    // not be offered, and the last one fails because its table does not exist. They are written
    // before the window is created, which lists them.
    const char* rows[][3] = {
        {"员工身份", "delete from dict_combo where tablename='员工身份'", "true"},
        {"公司", "delete from T_Company", "false"},
        {"附件", "delete from dict_combo where tablename='附件类型'", "true"},
        {"员工身份", "delete from dict_combo", "true"},
        {"坏的", "delete from no_such_table", "true"},
    };
    for (auto& r : rows)
      Exec(String("insert into Dict_ClearData (Action, SQL, F_Flag) values (") + SqlStr(r[0]) + ", " + SqlStr(r[1]) +
           ", " + r[2] + ")");
    SetMarker("company");
    Window.reset(CreateForm<TFrm_ClearData>(Application));
    Window->Show();
  }
  void TearDown() override {
    // The window is freed before the base class takes down what the window was opened on.
    Window.reset();
    BackupSettingsTest::TearDown();
  }
  // Marks each entry with its tick, "+" or "-", so one comparison covers the texts, their order
  // and their state.
  std::vector<String> Offered() {
    std::vector<String> items;
    for (int i = 0; i < Window->CLB_Data->Items()->Count(); ++i)
      items.push_back(Window->CLB_Data->Items()->Strings(i) + (Window->CLB_Data->Checked(i) ? "+" : "-"));
    return items;
  }
  // Clears every tick first, as the entries start out ticked. The numbers are positions in the
  // list, not rows of the table: "公司" is not listed, so 2 is the second "员工身份", the table's fourth
  // row.
  void TickOnly(std::initializer_list<int> ticked) {
    for (int i = 0; i < Window->CLB_Data->Items()->Count(); ++i) Window->CLB_Data->SetChecked(i, false);
    for (int i : ticked) Window->CLB_Data->SetChecked(i, true);
  }
  String Count(const String& list) {
    return Scalar("select count(*) from dict_combo where tablename = " + SqlStr(list));
  }
  std::unique_ptr<TFrm_ClearData> Window;
};

TEST_F(ClearDataTest, OfferedStepsAreListedTicked) {
  EXPECT_EQ(Window->Caption(), "数据初始化");
  EXPECT_EQ(Offered(), (std::vector<String>{"员工身份+", "附件+", "员工身份+", "坏的+"}));
}

TEST_F(ClearDataTest, NoneTickedRunsNothingAndSucceeds) {
  String before = Count("员工身份");
  TickOnly({});
  TDialogScript script;
  script.Button(IDYES).Button(IDOK);
  Window->Btn_OK->Click();
  EXPECT_EQ(Texts(script), (std::vector<String>{TFrm_ClearData::Question, "数据初始化成功!"}));
  EXPECT_EQ(script.Asked()[0].DlgType, mtConfirmation);
  EXPECT_EQ(Count("员工身份"), before);
  EXPECT_EQ(Marker(), "company");
}

TEST_F(ClearDataTest, TheFirstRowOfATextRunsForEachTickedEntryAndOpenListsReadAgain) {
  // Opened before the run, so the counts below hold only if the run reads open queries again after
  // deleting.
  TADOQuery* list = Frm_Data->qrySelect;
  Frm_Data->OpenQuery(list, "select * from dict_combo");
  int rows = list->RecordCount();
  int staff = StrToInt(Count("员工身份"));
  ASSERT_GT(staff, 0);
  ASSERT_NE(Count("附件类型"), "0");
  TickOnly({0, 2});  // both "员工身份" entries; the second row's wider statement never runs
  TDialogScript script;
  script.Button(IDYES).Button(IDOK);
  Window->Btn_OK->Click();
  EXPECT_EQ(Texts(script), (std::vector<String>{TFrm_ClearData::Question, "数据初始化成功!"}));
  EXPECT_EQ(Count("员工身份"), "0");
  // The wider statement would have emptied dict_combo altogether. Entries remaining here prove
  // that both ticks ran the first row's statement.
  EXPECT_NE(Count("附件类型"), "0");
  EXPECT_EQ(Marker(), "company");  // not offered, never run
  EXPECT_TRUE(list->Active());
  EXPECT_EQ(list->RecordCount(), rows - staff);
}

TEST_F(ClearDataTest, AFailingStepUndoesTheWholeRun) {
  // The steps before the failing one delete from both lists, so unchanged counts can only come
  // from undoing them.
  String staff = Count("员工身份"), files = Count("附件类型");
  TDialogScript script;
  script.Button(IDYES).Button(IDOK);
  Window->Btn_OK->Click();  // all ticked, the last one fails
  EXPECT_EQ(Texts(script), (std::vector<String>{TFrm_ClearData::Question, "数据初始化失败!"}));
  EXPECT_EQ(Count("员工身份"), staff);
  EXPECT_EQ(Count("附件类型"), files);
  // The transaction must be rolled back and closed, not left open on the connection the whole
  // program shares.
  EXPECT_FALSE(Frm_Data->ADOConnection1->InTransaction());
}

// A step's statement comes from the data: one that would do more than delete rows of the
// program's tables is refused before it runs, shown with the failure, and the run is undone.
TEST_F(ClearDataTest, AStepThatDoesMoreThanDeleteIsRefusedAndShown) {
  String copy = Folder / "copy.mdb";
  const String refused[] = {"VACUUM INTO '" + copy + "'", "PRAGMA writable_schema=ON",
                            "update T_Company set Company='x'", "ATTACH DATABASE '" + copy + "' AS other"};
  for (const String& sql : refused) {
    SCOPED_TRACE(sql);
    // Replaces the statement of the last step, so the earlier deletions have already run when the
    // refusal comes and their undoing can be checked.
    Exec("update Dict_ClearData set SQL=" + SqlStr(sql) + " where Action='坏的'");
    String staff = Count("员工身份");
    TDialogScript script;
    script.Button(IDYES).Button(IDOK);
    Window->Btn_OK->Click();
    EXPECT_EQ(Texts(script), (std::vector<String>{TFrm_ClearData::Question, String("数据初始化失败!\n") +
                                                                                 TFrm_ClearData::RefusedText + sql}));
    EXPECT_EQ(Count("员工身份"), staff) << "the steps before it are undone";
    EXPECT_EQ(Marker(), "company");
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(Frm_Data->ADOConnection1->InTransaction());
  }
  // The program's own statements run as before.
  Exec("update T_Company set Company='after'");
  // The update names the same table and column as one of the refused statements, so the
  // restriction has to end with the run.
  EXPECT_EQ(Scalar("select count(*) from T_Company where Company='after'"), "1");
}

TEST_F(ClearDataTest, AnythingButYesRunsNothing) {
  String files = Count("附件类型");
  TDialogScript script;
  script.Button(IDNO);
  Window->Btn_OK->Click();
  // A single box: after a "no" there is not even a message about the result.
  EXPECT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(Count("附件类型"), files);
}

TEST_F(ClearDataTest, TheMenuOpensTheWindow) {
  // Frees the fixture's own window first, so that the one met below is the one the menu opened.
  Window.reset();
  TModalSteps person({[&](TCustomForm* f) {
    EXPECT_EQ(f->ClassName(), String("TFrm_ClearData"));
    // Four of the five rows, since the one flagged false is left out.
    EXPECT_EQ(static_cast<TFrm_ClearData*>(f)->CLB_Data->Items()->Count(), 4);
    static_cast<TFrm_ClearData*>(f)->Btn_Exit->Click();
  }});
  Frm_Main->cleardata->Click();
  EXPECT_FALSE(person.Overran());
}

}  // namespace

namespace {

TEST_F(BackupSettingsTest, ScreenshotsOfTheRestoreAndInitialisationWindows) {
  ForceDirectories("screenshots");
  Config("DBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  Through(Frm_Main->M_Restore, {[](TCustomForm* f) {
                                  // Pending messages are handled first, so the window has been
                                  // laid out and painted before it is grabbed.
                                  Application->ProcessMessages();
                                  EXPECT_TRUE(GrabToPng(f, "screenshots/restore_window.png"));
                                  f->Close();
                                }});
  std::unique_ptr<TFrm_ClearData> w(CreateForm<TFrm_ClearData>(Application));
  w->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(GrabToPng(w.get(), "screenshots/cleardata_window.png"));
  // A rough lower bound in bytes, so that an empty or broken picture does not pass.
  EXPECT_GT(FileSize("screenshots/cleardata_window.png"), 1000);
}

}  // namespace
