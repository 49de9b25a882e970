/*
 * Gives the designer's dialogs a common help key and a remembered place. DialogSettingsStore finds
 * the store through the dialog's owner and can return none; the two layout functions use the store
 * without a test, so a caller has to check it first. They share section and key names, which have
 * to change together.
 */
#include "report/designer/base/frxDialogFrame.h"

#include "core/IniFiles.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"

void DialogHelpKey(const TObject* Dialog, Word Key) {
  if (Key == VK_F1) ReportResources()->ShowHelpFor(Dialog);
}

void RestoreDialogLayout(TCustomIniFile* Store, TForm* Dialog) {
  const String section = "Form." + Dialog->ClassName();
  Store->WriteBool(section, "Visible", true);
  if (Store->ReadBool(section, "Maximized", false)) {
    Dialog->SetWindowState(wsMaximized);
  } else {
    // A missing value falls back to the dialog's present one, so a first run leaves it where it
    // is.
    Dialog->SetBounds(Store->ReadInteger(section, "Left", Dialog->Left()), Store->ReadInteger(section, "Top", Dialog->Top()),
                      Store->ReadInteger(section, "Width", Dialog->Width()),
                      Store->ReadInteger(section, "Height", Dialog->Height()));
  }
}

void SaveDialogLayout(TCustomIniFile* Store, TForm* Dialog) {
  const String section = "Form." + Dialog->ClassName();
  const bool maximized = Dialog->WindowState() == wsMaximized;
  Store->WriteBool(section, "Maximized", maximized);
  // A maximised dialog leaves the last normal bounds in the store untouched.
  if (!maximized) {
    Store->WriteInteger(section, "Left", Dialog->Left());
    Store->WriteInteger(section, "Top", Dialog->Top());
    Store->WriteInteger(section, "Width", Dialog->Width());
    Store->WriteInteger(section, "Height", Dialog->Height());
  }
  Store->WriteBool(section, "Visible", Dialog->Visible());
}

std::unique_ptr<TCustomIniFile> DialogSettingsStore(const TComponent* Dialog) {
  auto* designer = dynamic_cast<TfrxCustomDesigner*>(Dialog->Owner());
  return designer && designer->Report() ? designer->Report()->OpenSettingsStore() : nullptr;
}
