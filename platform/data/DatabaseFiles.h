#pragma once
// Safekeeping of the database file: backup, restore and compaction. Each writes its result
// beside the target under a temporary name, flushes it, renames it over the target and flushes
// the folder, so a crash at any moment leaves the target's old or new content whole, never a
// mix. Temporaries go on every failure. A target that exists is replaced under its exclusive
// lock, held across the rename: while any other connection holds a lock on it, or any other
// process has it open, the operation is refused as in use, so no other program's commit goes
// into a file no longer there. A symbolic link stays a link: the file it leads to is the one
// replaced, and the one whose journal and log count.
#include "core/System.h"

#include <functional>

class TADOConnection;
class Exception;

// The steps of the operations below, in the order they run; the step hook hears each one
// before it runs.
enum class TDbFileStep {
  Compact,      // VACUUM INTO a temporary beside the file
  Copy,         // the online backup into the temporary beside the target
  Check,        // integrity_check and schema of the copy
  Flush,        // the copy to disk
  CloseLog,     // the target's write-ahead log emptied and gone
  Rename,       // the copy over the target
  FlushFolder,  // the rename to disk
};

// Called before each step; what it throws fails the operation at that step (tests).
using TDbFileStepHook = std::function<void(TDbFileStep)>;
// Answers the hook it replaces; an empty one removes it.
TDbFileStepHook SetDbFileStepHook(TDbFileStepHook hook);

// How long the check, the restore and compaction wait for a lock another program holds on a
// file before they refuse it as in use (a connection's open: TADOConnection::OpenWaitMs).
int DatabaseFileWaitMs();

// Copies the connection's database into Target (overwritten) as one consistent snapshot; the
// connection stays open. A failure keeps an earlier Target as it was. Raises EInOutError.
void BackupDatabase(TADOConnection& Connection, const String& Target);

// Whether FileName is a sound database holding every table and column of the connection's
// database (names without regard to case), by the acceptance every open of a database goes
// through: its committed state (a journal or log a killed writer left recovered on a copy), the
// file and what lies beside it only read. '' when it is; else the reason.
String CheckDatabaseFile(const String& FileName, TADOConnection& Connection);

// Puts Source in place of Target; the connections to Target must be closed. Source's committed
// state is copied beside Target and checked (a sound database with Target's tables and columns)
// by the acceptance every open of a database goes through, Source and what lies beside it only
// read; Target's write-ahead log is emptied, then the copy is renamed over Target. Refused with
// EInOutError, Target untouched, when Source is no sound database of that schema, another
// program holds it, or Target is in use.
void ReplaceDatabaseFile(const String& Source, const String& Target);

// What a backup, restore or compaction killed part-way left (their working files, named as
// every file written beside a target is, and SQLite's side files of them) is swept by
// RemoveTempFileLeftovers (core/FileUtils.h); each operation sweeps its target's folder first.

// Compacts the database file (its connections closed, no other program holding or having it
// open), once it is accepted as every open of a database accepts it, on the handle kept on it:
// VACUUM INTO a "~CP" file beside it (read beside the check), flushed, renamed over it once its
// log is emptied. Raises EInOutError; the file is then unchanged.
void CompactDatabaseFile(const String& FileName);

// Whether E refuses a database file that is no sound database (damaged, empty, no database at
// all, without tables, of a later format): what the user can do is restore it from a backup.
bool DatabaseFileDamaged(const Exception& E);
