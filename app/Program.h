#pragma once
// The program body: the windows made at start, in their order, and whether the loop runs.
#include "core/System.h"

// The application's title until the main window reads the program name from the database.
extern const char* const ApplicationTitle;  // "沃岚工程合同管理软件"
extern const char* const ProgramIconFolder;  // the resources of the program's icon, one per size

// Runs the program on the application already initialised: sets the title, creates the main
// window and then the data module, and runs the message loop only when the database opened
// and the login succeeded. Returns the process's exit code: 0 after the loop or a declined
// login, 1 when the database could not be opened. The windows made stay with the
// application until it is freed.
int RunProgram();

// Sweeps what writers killed part-way left where the program keeps its files: working copies
// of a backup, restore or compaction in DataBase\ and in the last backup folder, of a settings
// write beside Config.ini and beside the settings stores. Only the program's own names, only
// of processes that no longer run (RemoveTempFileLeftovers). Needs the data module.
void RemoveKilledWritersLeftovers();
