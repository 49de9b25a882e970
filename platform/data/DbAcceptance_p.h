#pragma once
// Private to platform/data: the one acceptance of a database file. Every open of a database the
// program did not just make goes through AcceptDatabaseFile: a connection's (the start's and every
// window's own), the restore's chosen file, the file compaction works on, a copy's check. The same
// file meets the same checks and gets the same answer on every path:
//
//   - what is read is the committed state, as SQLite opening the file for writing would find it: a
//     journal a killed writer left is rolled back, a log it left is folded in; when a journal or a
//     log is to be recovered and no other connection holds the file, that happens on a private
//     copy of the file with it, so the file and what lies beside it stay byte for byte as they were,
//     whatever the answer (the file might be refused, or be a backup the user only chose);
//   - that state must be readable by this SQLite (not a later format), hold at least one table and
//     pass the full integrity check, and hold the tables and columns a caller asks for;
//   - a lock another program holds is waited for until the request's deadline, then the file is
//     refused as in use: one bound for every wait of the open, not a time-out for each statement;
//   - nothing is ever made beside the file: the copy lies where the caller says, or in a private
//     folder of the temporary folder, and goes with the answer.
#include "core/System.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// How long an open waits for a lock another program holds before it says the database is in use.
// A user who started the program or chose a backup hears why at once, not after the connection's
// time-out for statements: the message is up within two seconds, the rest of the start (its
// windows, the message itself) included.
constexpr int kDbOpenWaitMs = 1500;

// The moment by which an open answers. Every wait on the way for a lock another program holds (the
// acceptance's, then the open's own first statements) ends there: SQLite's busy time-out starts
// again at each statement, so an open of a few statements waited for a few times its time-out.
class TDbDeadline {
public:
  explicit TDbDeadline(int WaitMs = kDbOpenWaitMs)
      : FUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs)) {}
  bool Passed() const { return std::chrono::steady_clock::now() >= FUntil; }
  // What is left, in whole milliseconds (0 once passed).
  int LeftMs() const;
  // Db waits for a lock until the deadline and no longer; the deadline must outlive that use of
  // the handle (sqlite3_busy_timeout puts a time-out of its own back).
  void Bind(sqlite3* Db) const;

private:
  std::chrono::steady_clock::time_point FUntil;
};

// An SQLite handle of the data layer's own, closed when it goes.
class TRawDb {
public:
  TRawDb(const String& uriOrPath, int flags, int busyMs = kDbOpenWaitMs);
  ~TRawDb() { Close(); }
  TRawDb(const TRawDb&) = delete;
  TRawDb& operator=(const TRawDb&) = delete;
  sqlite3* Get() const { return FDb; }
  bool Ok() const { return FError.empty(); }
  const String& Error() const { return FError; }  // why it did not open
  int Code() const { return FCode; }              // SQLite's result code for that
  String Message() const { return sqlite3_errmsg(FDb); }
  int Close();
  // Runs statements without results; '' or SQLite's message.
  String Exec(const String& sql);

private:
  sqlite3* FDb = nullptr;
  String FError;
  int FCode = SQLITE_OK;
};

// A read-only URI for a path ('%', '?' and '#' escaped); Immutable tells SQLite the file cannot
// change, so it takes no locks, looks for no side files and makes none: only for a private copy
// of the program's own, never for a file anyone else may have open.
String ReadOnlyDbUri(const String& path, bool Immutable);

// Each table of a database with its columns' names in upper case.
using TDbSchema = std::vector<std::pair<String, std::set<String>>>;
bool ReadDbSchema(sqlite3* db, TDbSchema& schema, String& error);

// Why a file was refused: the user's words (what happened, what to do), SQLite's result code, and
// SQLite's own words or the check's finding when there are any.
struct TDbRefusal {
  String Reason;
  int Code = SQLITE_NOTADB;
  String Words;
};

// Which file a name finds, by the file system's identity of it (device and inode): a name opened
// twice may find two files when another program renames one over it in between.
struct TDbFileId {
  unsigned long long Dev = 0, Ino = 0;
  bool Valid = false;
  bool operator==(const TDbFileId& o) const { return Valid && o.Valid && Dev == o.Dev && Ino == o.Ino; }
};
TDbFileId DbFileIdOf(const String& path);

// The file SQLite really opens for a name: as the system finds it (ResolvePath), then wherever
// its symbolic links lead, folders' links included. SQLite looks for the journal and the log
// beside that file, so everything beside a database is looked for there. A name that finds
// nothing is answered as found so far.
String DbRealPath(const String& path);

// Whether a process other than this one has the file open: a connection there may write it at
// any moment, even one that holds none of SQLite's locks on it now (one between its
// transactions, one that switched the file to the log and has not read since). Read from each
// process's open files as the system lists them; processes this one may not look into are
// not seen.
bool OtherProcessHasOpen(const TDbFileId& file);

// The file's exclusive lock, for putting another file in its place: no connection of this
// process or any other reads or writes it while the lock is held, and a connection that opens
// it meanwhile waits. Held until the lock goes, so a rename made meanwhile replaces a file
// nobody can be working on.
class TDbReplaceLock {
public:
  explicit TDbReplaceLock(const String& path);
  ~TDbReplaceLock();
  TDbReplaceLock(const TDbReplaceLock&) = delete;
  TDbReplaceLock& operator=(const TDbReplaceLock&) = delete;
  // The shared lock, waited for until Deadline: no other connection may commit to the file
  // itself meanwhile (one with a log may still write its log).
  bool Share(const TDbDeadline& Deadline);
  // The exclusive lock, waited for until Deadline, and no other process with the file open.
  bool Take(const TDbDeadline& Deadline);
  const TDbFileId& File() const { return FId; }

private:
  TRawDb FDb;
  sqlite3_file* FFile = nullptr;
  TDbFileId FId;
};

struct TDbAcceptRequest {
  String Path;                        // the file; where its links lead is the one checked
  TDbDeadline Deadline;               // for a lock another program holds: from when the request is made
  const TDbSchema* Wanted = nullptr;  // tables and columns it must hold (a restore's)
  // Where a copy of the accepted state is to stand alone (a restore's working file, made empty
  // beside its target); '' when only the answer is wanted.
  String CopyTo;
  // Heard right before the checks (a test's step hook).
  std::function<void()> BeforeCheck;
  // The handle the caller keeps and works on, opened on Path for writing, and the file it
  // found (DbFileIdOf right before and after its open, the same). The checks are made on it: what
  // is checked is what the caller then uses. Without it the acceptance opens the file once
  // itself.
  sqlite3* Keep = nullptr;
  TDbFileId KeepId;
  // The file is to be replaced: any other connection to it, or any other process with it open,
  // refuses it as in use.
  bool Replace = false;
};

// Whether the file is accepted: nothing when it is (and CopyTo, when given, then holds its state
// alone: no journal, no log), else why not. Neither the file nor anything beside it is changed.
std::optional<TDbRefusal> AcceptDatabaseFile(const TDbAcceptRequest& Request);

// Copies every page of Source (a consistent snapshot, whatever another connection commits
// meanwhile) into the empty file Dest, which then stands alone: no journal, no log, and no
// write-ahead-log mark in its header. A source another connection holds is waited for until
// Deadline, when given. Nothing when done, else why not.
std::optional<TDbRefusal> CopyDbPages(sqlite3* Source, const String& Dest, const TDbDeadline* Deadline = nullptr);

// Writes all of Size bytes to Fd; false on a failure (errno tells which).
bool WriteAllBytes(int Fd, const char* Data, std::size_t Size);

// SQLite's side files of a database: its journal, log and the log's shared memory.
constexpr const char* kDbSideFiles[] = {"-journal", "-wal", "-shm"};

// A working file, removed with SQLite's side files of it unless released.
class TDbTempFile {
public:
  explicit TDbTempFile(String path) : FPath(std::move(path)) {}
  ~TDbTempFile();
  TDbTempFile(const TDbTempFile&) = delete;
  TDbTempFile& operator=(const TDbTempFile&) = delete;
  const String& Path() const { return FPath; }
  void Release() { FPath.clear(); }

private:
  String FPath;
};

// Notes which of a file's log and shared-memory files exist; Sweep removes those made since that
// hold nothing (an empty log, its shared memory with no log beside it): what an open that failed
// left beside a file it could not open, a full disk's refusal for one.
class TDbSideFilesNote {
public:
  explicit TDbSideFilesNote(String path);
  void Sweep() const;

private:
  String FPath;
  bool FHadWal = false, FHadShm = false;
};
