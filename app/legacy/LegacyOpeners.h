#pragma once
// How the older windows open one another, without the opened window's header: an opener then
// does not compile the opened window's layout, its editors or its grid, and the main window
// opens the record dialogs by class name. Each creates the window over Owner, sets its mode,
// shows it modally and frees it after it closes.
#include "core/System.h"

#include <functional>

class TComponent;
class TCustomComboBox;

// The project dialog: AddMode 1 adds, any other value edits the current row of Qry_Project.
// OnSaved, when given, is called with the project's code after each save.
void ShowLegacyProjectDialog(TComponent* Owner, int AddMode,
                             std::function<void(const String& Code)> OnSaved = nullptr);
// A record dialog of the older contracts by its class name ("TFrm_Addht", "TFrm_htbg", ...): AddMode 1
// adds, any other value edits the current row of the dialog's query. False when no dialog of
// that name is in the program.
bool ShowLegacyRecordDialog(TComponent* Owner, const String& Window, int AddMode);
// The project picker: CallerMode says whose edit takes the chosen project.
void ShowLegacyProjectPicker(TComponent* Owner, int CallerMode);
// The customer picker: CallerMode says whose edit takes the chosen customer's name.
void ShowLegacyCustomerPicker(TComponent* Owner, int CallerMode);
// The internal-unit list as a picker: CallerMode says whose edit takes the chosen name.
void ShowLegacyUnitPicker(TComponent* Owner, int CallerMode);
// The category tree picker over Table, captioned Caption, handing back to the caller of Mode.
void ShowLegacyTreePicker(TComponent* Owner, const String& Table, const String& Caption, int Mode);
// Combo's items: the names of Table's rows, as the main window fills its drop-downs.
void FillLegacyCombo(TCustomComboBox* Combo, const String& Table);
