#pragma once
// Backup and restore of the database file. The file is the one the data module's connection
// opened; Config.ini's DBName only names the backup copy. A backup is taken from the open
// connection; a restore closes it, puts the chosen file in place once it proved to be a sound
// database of the same tables, and always connects again.
#include "app/forms/TFrm_Backup.h"
#include "gui/Forms.h"

class TFrm_Backup : public TFrm_BackupLayout<TForm> {
  KELM_CLASS(TFrm_Backup, TFrm_BackupLayout<TForm>)
public:
  explicit TFrm_Backup(TComponent* AOwner) : inherited(AOwner) {}

  static const char* const BackupDoneText;     // "备份成功,文件备份在:" (the path follows)
  static const char* const BackupFailedText;   // "备份失败!"
  static const char* const NoFileText;         // "请选择一个恢复的数据库"
  static const char* const RestoreQuestion;    // the warning before a restore
  static const char* const RestoreDoneText;    // "数据恢复成功!"
  static const char* const RestoreFailedText;  // "数据恢复失败!"

  // 1 backup, 2 restore; set before the window shows.
  int Mode = 1;
  // The database's name without extension, from Config.ini.
  String DBName;

  // The backup's file in a folder: <folder>\<DBName>_bak<yyyy-mm-dd>.mdb for the day given.
  String BackupFileName(const String& Folder, TDateTime Day) const;

  // ---- handlers named by the layout
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Btn_BackClick(TObject* Sender);
  void Btn_StoreClick(TObject* Sender);

private:
  int Tell(const String& Text, const String& Caption, int Flags = MB_OK | MB_ICONINFORMATION);
  void Restore(const String& Source);
  // Config.ini's DirectoryList names the folder a backup is about to write into, before the
  // copy starts, as well as when the window closes.
  void NoteBackupFolder();
};

// ---- the restore offered at the start
// A database refused at the start as damaged leaves the program without its windows, so the
// refusal itself offers 数据恢复: a backup the user chooses is checked by the acceptance every
// open of a database goes through, with the program's own tables and columns, and put in place by
// the restore 数据恢复 runs; the program then starts on it. Declined, cancelled or refused, every
// file stays byte for byte as it was and the program ends, as it did before the offer.

// The question after the start's refusal, and the title of the choice of the backup.
extern const char* const StartRestoreQuestion;  // "是否现在选择一个备份文件来恢复数据库？"
extern const char* const StartRestoreTitle;     // "数据恢复"

// Shows Refusal (the start's message) with the offer; on yes lets the user choose a backup,
// starting in BackupFolder, and puts it in place of DatabaseFile (RestoreDatabaseAtStart),
// telling the user how that went. True when the backup is in place; false, with every file as
// it was, when the user declined, cancelled the choice, or the backup was refused.
bool OfferRestoreAtStart(const String& Refusal, const String& DatabaseFile, const String& BackupFolder);

// Puts the backup Source in place of DatabaseFile, which the start refused: Source must be
// accepted as a sound database holding every table and column the program's own script makes
// (Source and what lies beside it only read); the refused file and its side files are set
// aside under their name + ".损坏" meanwhile, so the restore neither reads nor writes them, and
// go once the backup is in place. Raises EInOutError, every file then as it was, when Source is
// refused or cannot be put in place.
void RestoreDatabaseAtStart(const String& Source, const String& DatabaseFile);

// What a restore at the start killed part-way left: a refused file set aside goes back in place
// when no file took its place, and goes when the backup did. Runs before the start's open.
void SettleRestoreAtStart(const String& DatabaseFile);
