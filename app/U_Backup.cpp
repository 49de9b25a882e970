#include "app/U_Backup.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "data/DatabaseFiles.h"
#include "gui/Application.h"
#include "core/Scope.h"
#include "core/UserTexts.h"
#include "core/Format.h"
#include "core/Resources.h"
#include "data/ADODB.h"
#include "gui/Dialogs.h"
#include "gui/MessageBox.h"

#include <cerrno>

const char* const TFrm_Backup::BackupDoneText = "备份成功,文件备份在:";
const char* const TFrm_Backup::BackupFailedText = "备份失败!";
const char* const TFrm_Backup::NoFileText = "请选择一个恢复的数据库";
const char* const TFrm_Backup::RestoreQuestion = "注意,执行此操作会导致数据丢失,建议您先做好数据的备份!";
const char* const TFrm_Backup::RestoreDoneText = "数据恢复成功!";
const char* const TFrm_Backup::RestoreFailedText = "数据恢复失败!";

KELM_PUBLISH(TFrm_Backup) {
  b.Method("FormShow", &TFrm_Backup::FormShow);
  b.Method("FormClose", &TFrm_Backup::FormClose);
  b.Method("Btn_BackClick", &TFrm_Backup::Btn_BackClick);
  b.Method("Btn_StoreClick", &TFrm_Backup::Btn_StoreClick);
}

String TFrm_Backup::BackupFileName(const String& Folder, TDateTime Day) const {
  return IncludeTrailingPathDelimiter(Folder) + DBName + "_bak" + FormatDateTime("yyyy-mm-dd", Day) + ".mdb";
}

int TFrm_Backup::Tell(const String& Text, const String& Caption, int Flags) {
  return Application->MessageBox(Text, Caption, Flags);
}

void TFrm_Backup::FormShow(TObject*) {
  TIniFile* ini = Frm_Data->ConfigIni();
  int drive = ini->ReadInteger("Config", "Drive", -1);
  if (drive >= 0 && drive < DriveComboBox1->Items()->Count()) DriveComboBox1->SetItemIndex(drive);
  // A folder that is gone since leaves the list where it is.
  String folder = ini->ReadString("Config", "DirectoryList", "");
  if (!folder.empty() && DirectoryExists(folder)) DirectoryListBox1->SetDirectory(folder);
  DBName = ini->ReadString("Config", "DBName", "");
  TabSheet1->SetTabVisible(false);
  TabSheet2->SetTabVisible(false);
  bool restore = Mode == 2;
  PageControl1->SetActivePage(restore ? TabSheet2 : TabSheet1);
  SetCaption(restore ? "数据恢复" : "数据库备份");
  lb_Notice->SetVisible(restore);
}

void TFrm_Backup::FormClose(TObject*, TCloseAction&) {
  TIniFile* ini = Frm_Data->ConfigIni();
  ini->WriteInteger("Config", "Drive", DriveComboBox1->ItemIndex());
  ini->WriteString("Config", "DirectoryList", DirectoryListBox1->Directory());
}

void TFrm_Backup::Btn_BackClick(TObject*) {
  String target = BackupFileName(DirectoryListBox1->Directory(), Date());
  NoteBackupFolder();
  try {
    // Without a name the copy would be called "_bak<date>.mdb": refused as the copy failing.
    if (DBName.empty()) throw EInOutError(SBackupNoDatabase);
    // Copies of earlier days that a killed backup left behind go as well as today's.
    RemoveTempFileLeftovers(ExtractFilePath(target), "." + DBName + "_bak");
    BackupDatabase(*Frm_Data->ADOConnection1, target);
    Tell(BackupDoneText + target, "成功");
  } catch (const Exception&) {
    Tell(BackupFailedText, "警告");
  }
  FileListBox1->Update();
}

// The start sweeps the folder noted last for what a killed backup left there; a backup killed
// before the window closed would otherwise leave its working copy in a folder nobody noted.
// The note serves only that sweep: a settings file that cannot be written stops no backup.
void TFrm_Backup::NoteBackupFolder() {
  try {
    Frm_Data->ConfigIni()->WriteString("Config", "DirectoryList", DirectoryListBox1->Directory());
  } catch (const Exception&) {
  }
}

void TFrm_Backup::Btn_StoreClick(TObject*) {
  String source = FileListBox1->FileName();
  // The restore closes the lists' queries with the connection; they show the restored rows,
  // each on the record it stood on, once it is open again. Opening again may raise, so it is
  // no destructor's work.
  Frm_Main->NoteOpenLists();
  TryFinally(
      [&] {
        if (source.empty()) Tell(NoFileText, "警告");
        else if (Tell(RestoreQuestion, "警告", MB_YESNO | MB_ICONINFORMATION) == IDYES) Restore(source);
      },
      [] { Frm_Data->ADOConnection1->Open(); });
  Frm_Main->RefreshOpenLists();
}

void TFrm_Backup::Restore(const String& Source) {
  TADOConnection* conn = Frm_Data->ADOConnection1;
  conn->Close();
  try {
    ReplaceDatabaseFile(Source, conn->FileName());
  } catch (const Exception&) {
    Tell(RestoreFailedText, "警告");
    return;
  }
  Tell(RestoreDoneText, "警告");
}

// ------------------------------------------------------------------------------ the restore offered at the start

const char* const StartRestoreQuestion = "是否现在选择一个备份文件来恢复数据库？";
const char* const StartRestoreTitle = "数据恢复";

namespace {

// SQLite's side files of a database: its journal, its log and the log's shared memory.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};
// The name a refused database file, and its side files, stand under while a backup takes its
// place: one a user recognises should a crash leave it there.
const char* const kSetAsideSuffix = ".损坏";

// The file the program's database really is: where the name's symbolic links lead, so that the
// backup takes the place of the file SQLite opens and a link stays a link.
String RealDatabaseFile(const String& DatabaseFile, const String& What) {
  String real;
  if (int err = SaveTargetOf(ResolvePath(DatabaseFile), real))
    throw EInOutError(Format(SDbFileFailed, {What, UserOSErrorText(err)}));
  return real;
}

// Why Source cannot stand in for the program's database, by the acceptance every open of a
// database goes through; '' when it can. What it must hold is what the program's own script
// makes, in a database of the temporary folder: the refused file tells nothing sure.
String ProgramBackupRefusal(const String& Source) {
  struct TScratch {
    String Path = CreateTempFileName(TempFilePrefix);
    ~TScratch() {
      DeleteFile(Path);
      for (const char* s : kSideFiles) DeleteFile(Path + s);
    }
  } scratch;
  // Made anew under the name just reserved.
  DeleteFile(scratch.Path);
  CreateDatabaseFromScript(scratch.Path, LoadResourceString("db/schema.sql"));
  TADOConnection program(nullptr);
  program.SetLoginPrompt(false);
  program.SetConnectionString("Data Source=" + scratch.Path + ";");
  program.Open();
  return CheckDatabaseFile(Source, program);
}

// Moves the refused file and then its side files to the names Aside gives them: no moment sees
// the file under its own name without the side files that belong to it.
void PutBack(const String& File, const String& Aside);
void SetAside(const String& File, const String& Aside, const String& What) {
  if (!RenameFile(File, Aside)) throw EInOutError(Format(SDbFileFailed, {What, UserOSErrorText(errno)}));
  for (const char* s : kSideFiles) {
    if (!FileExists(File + s) || RenameFile(File + s, Aside + s)) continue;
    const int err = errno;
    PutBack(File, Aside);
    throw EInOutError(Format(SDbFileFailed, {What, UserOSErrorText(err)}));
  }
}

// The side files first, the file last, and only where nothing took their place.
void PutBack(const String& File, const String& Aside) {
  for (const char* s : kSideFiles)
    if (FileExists(Aside + s) && !FileExists(File + s)) RenameFile(Aside + s, File + s);
  if (FileExists(Aside) && !FileExists(File)) RenameFile(Aside, File);
}

void RemoveSetAside(const String& Aside) {
  for (const char* s : kSideFiles) DeleteFile(Aside + s);
  DeleteFile(Aside);
}

}  // namespace

void RestoreDatabaseAtStart(const String& Source, const String& DatabaseFile) {
  // The names as the system finds them: "DataBase\kelm.mdb" is ".../DataBase/kelm.mdb".
  const String what = Format(SDbCannotPutInPlace, {Source, ResolvePath(DatabaseFile)});
  const String file = RealDatabaseFile(DatabaseFile, what);
  if (String why = ProgramBackupRefusal(Source); !why.empty()) throw EInOutError(Format(SDbFileFailed, {what, why}));
  // The restore reads what it replaces for the tables the copy must hold, and empties its log
  // into it; the refused file and a log beside it (another database's, one that drops every
  // table) would be read for that, and written to. Set aside, it is neither.
  const String aside = file + kSetAsideSuffix;
  RemoveSetAside(aside);
  SetAside(file, aside, what);
  try {
    ReplaceDatabaseFile(Source, file);
  } catch (...) {
    PutBack(file, aside);
    throw;
  }
  RemoveSetAside(aside);
}

void SettleRestoreAtStart(const String& DatabaseFile) {
  String file;
  if (SaveTargetOf(ResolvePath(DatabaseFile), file) != 0) return;
  const String aside = file + kSetAsideSuffix;
  if (!FileExists(aside)) return;
  if (FileExists(file)) RemoveSetAside(aside);
  else PutBack(file, aside);
}

bool OfferRestoreAtStart(const String& Refusal, const String& DatabaseFile, const String& BackupFolder) {
  if (MessageBox(0, Refusal + "\n\n" + StartRestoreQuestion, "kelm", MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return false;
  TOpenDialog choose(nullptr);
  choose.SetTitle(StartRestoreTitle);
  choose.SetFilter(String("数据库备份 (*.mdb)|*.mdb|") + SAllFilesFilter);
  choose.SetOptions({ofHideReadOnly, ofFileMustExist, ofEnableSizing});
  if (!BackupFolder.empty() && DirectoryExists(BackupFolder)) choose.SetInitialDir(BackupFolder);
  if (!choose.Execute()) return false;
  try {
    RestoreDatabaseAtStart(choose.FileName(), DatabaseFile);
  } catch (const Exception& e) {
    if (String details = e.Details(); !details.empty()) WriteErrorLog(details);
    MessageBox(0, TFrm_Backup::RestoreFailedText + String("\n") + e.Message(), "警告", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  MessageBox(0, TFrm_Backup::RestoreDoneText, "警告", MB_OK | MB_ICONINFORMATION);
  return true;
}
