#include "app/Program.h"

#include "app/AttachmentFiles.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/U_login.h"
#include "controls/RzBtnEdt.h"
#include "controls/ToolEditDate.h"
#include "core/FileUtils.h"
#include "core/IniFiles.h"
#include "core/Registry.h"
#include "gui/Application.h"

const char* const ApplicationTitle = "沃岚工程合同管理软件";
const char* const ProgramIconFolder = "icons/kelm";

void RemoveKilledWritersLeftovers() {
  RemoveTempFileLeftovers(ProgramFolder() + "DataBase", "");
  // Beside Config.ini and beside the settings stores.
  RemoveTempFileLeftovers(ProgramFolder());
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    RemoveTempFileLeftovers(ExtractFilePath(TRegistry::StoreFileName(root)));
  // The folder the last backup wrote into, noted before its copy started, so a backup killed
  // part-way is found too; earlier versions named its working copy after the copy.
  TIniFile* ini = Frm_Data->ConfigIni();
  String backups = ini->ReadString("Config", "DirectoryList", "");
  if (backups.empty() || !DirectoryExists(backups)) return;
  RemoveTempFileLeftovers(backups);
  String name = ini->ReadString("Config", "DBName", "");
  if (!name.empty()) RemoveTempFileLeftovers(backups, "." + name + "_bak");
}

int RunProgram() {
  // The windows' layouts create the framed and button edits by class name.
  RegisterAuxEditControls();
  RegisterDateEditControls();
  Application->SetTitle(ApplicationTitle);
  Application->LoadIcon(ProgramIconFolder);
  Application->CreateForm<TFrm_Main>(&Frm_Main);
  Application->CreateForm<TFrm_Data>(&Frm_Data);
  Application->CreateForm<TFrm_Login>(&Frm_Login);
  if (Frm_Data->DBConnected() != 1) {
    // The data module told the user already.
    Application->Terminate();
    return 1;
  }
  // What a save cut short by a crash left among the attachments is settled before anything
  // else: finished when its rows are stored, undone when not.
  try {
    RecoverAllAttachments();
  } catch (const Exception& e) {
    // Nothing is lost: the files wait in staging for the next start.
    Application->ShowException(e);
  }
  RemoveKilledWritersLeftovers();
  Frm_Login->ShowModal();
  if (Frm_Login->LoginOK != 1) return 0;
  Application->Run();
  return 0;
}
