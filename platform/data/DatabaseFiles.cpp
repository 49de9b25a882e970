// Backup, restore and compaction of the database file. Every result is made under a temporary
// name beside its target (the online backup API copies pages from an open database, VACUUM INTO
// compacts), flushed, checked where it comes from outside, and renamed over the target; the
// folder is flushed last so the rename itself survives a power cut.
#include "data/DatabaseFiles.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/ADOConnection.h"
#include "data/DbAcceptance_p.h"
#include "data/SqliteDb_p.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDbFileStepHook& Hook() {
  static TDbFileStepHook hook;
  return hook;
}

void Step(TDbFileStep step) {
  if (Hook()) Hook()(step);
}

[[noreturn]] void FailFileStep(const String& what, const String& why) { throw EInOutError(Format(SDbFileFailed, {what, why})); }

// The file a copy put in place of Path replaces: where Path's symbolic links lead, so that a
// link stays a link (SaveTargetOf).
String SaveTarget(const String& what, const String& Path) {
  String target;
  if (int err = SaveTargetOf(Path, target)) FailFileStep(what, err == ENOENT ? String(SDbLinkIntoMissingFolder) : UserOSErrorText(err));
  return target;
}

// A new empty working file beside the target (the naming every file written beside a target
// has, whatever the target's name: a backup of the longest name still gets one).
String MakeTempBeside(const String& target) { return CreateTempFileIn(ExtractFilePath(target), TempFilePrefix); }

void FlushPath(const String& path, bool folder) {
  int fd = ::open(path.empty() ? "." : path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) FailFileStep(Format(SDbCannotFlush, {path}), UserOSErrorText(errno));
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot flush a folder; the rename is then as durable as they make it.
  if (err && !(folder && (err == EINVAL || err == EBADF))) FailFileStep(Format(SDbCannotFlush, {path}), UserOSErrorText(err));
}

void RenameOver(const String& from, const String& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) FailFileStep(Format(SDbCannotReplace, {to}), UserOSErrorText(errno));
}

// An integer a pragma or query answers on `db`; `fallback` when it fails.
Int64 QueryInt(sqlite3* db, const char* sql, Int64 fallback) {
  sqlite3_stmt* s = nullptr;
  Int64 value = fallback;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    value = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return value;
}

// The copy as a plain copy of the database file's bytes, when the file alone holds the
// database: the source's log has been copied into it in full and no commit came since. The
// read transaction held meanwhile keeps any checkpoint from writing into the file until the
// bytes are copied. The bytes are read through the source's own file handle: a handle of our
// own, closed, would drop the locks the connection holds on the file. Answers false, having
// written nothing, when the file alone is not the database now (a reader of an older state
// keeps the log from being emptied, another connection commits meanwhile); the caller then
// copies page by page.
bool CopyFileBytes(sqlite3* source, const String& dest) {
  const Int64 before = QueryInt(source, "PRAGMA main.data_version", -1);
  int log = -1, copied = -1;
  if (before < 0 || sqlite3_wal_checkpoint_v2(source, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK)
    return false;
  // A file not in write-ahead-log mode answers -1: it goes page by page.
  if (log < 0 || log != copied) return false;
  if (sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  struct TEndRead {
    sqlite3* Db;
    ~TEndRead() { sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr); }
  } endRead{source};
  // The read begins at the first statement; its state must be the one the log was emptied of.
  const Int64 pages = QueryInt(source, "PRAGMA main.page_count", -1);
  const Int64 pageSize = QueryInt(source, "PRAGMA main.page_size", -1);
  if (pages < 1 || pageSize < 512 || QueryInt(source, "PRAGMA main.data_version", -2) != before) return false;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return false;

  int out = ::open(dest.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) FailFileStep(Format(SDbCannotOpenFile, {dest}), UserOSErrorText(errno));
  struct TCloseOut {
    int Fd;
    ~TCloseOut() { ::close(Fd); }
  } closeOut{out};
  const Int64 total = pages * pageSize;
  const Int64 chunk = std::max<Int64>(pageSize, 1024 * 1024 / pageSize * pageSize);
  std::vector<char> buffer(static_cast<std::size_t>(std::min(chunk, total)));
  for (Int64 at = 0; at < total; at += chunk) {
    const int n = static_cast<int>(std::min(chunk, total - at));
    int rc = file->pMethods->xRead(file, buffer.data(), n, at);
    if (rc != SQLITE_OK) FailFileStep(SDbCannotCopy, sqlite3_errstr(rc));
    if (at == 0 && buffer[18] == 2 && buffer[19] == 2) {
      // The header's write-ahead-log mark (both format versions 2): the copy stands alone, with
      // the rollback journal a file without its log opens with.
      buffer[18] = 1;
      buffer[19] = 1;
    }
    if (!WriteAllBytes(out, buffer.data(), static_cast<std::size_t>(n)))
      FailFileStep(Format(SDbCannotWriteFile, {dest}), UserOSErrorText(errno));
  }
  return true;
}

bool SameFile(const String& a, const String& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The target's schema, read through a handle that stays open until its log is closed; a target
// that is missing or no database has none to compare with (Error says why, in SQLite's words).
// Opening a file in write-ahead-log mode makes its log and shared-memory files; when the schema
// cannot be read (a full disk, no database), those the handle made and left empty go with it.
struct TTargetDb {
  TTargetDb() = default;
  TTargetDb(const TTargetDb&) = delete;
  TTargetDb& operator=(const TTargetDb&) = delete;
  ~TTargetDb() {
    Db.reset();
    if (Beside && !HasSchema) Beside->Sweep();
  }
  std::unique_ptr<TRawDb> Db;
  TDbSchema Schema;
  bool HasSchema = false;
  String Error;
  std::optional<TDbSideFilesNote> Beside;  // of an existing target
  TDbFileId Id;                            // the file the handle has
};

// Opens the target for writing; Id is the file it found, when the name found the same one
// before and after the open.
void OpenTargetFile(TTargetDb& t, const String& target) {
  t.Beside.emplace(target);
  const TDbFileId before = DbFileIdOf(target);
  t.Db = std::make_unique<TRawDb>(target, SQLITE_OPEN_READWRITE);
  if (before == DbFileIdOf(target)) t.Id = before;
}

void OpenTarget(TTargetDb& t, const String& target) {
  if (!FileExists(target)) return;
  OpenTargetFile(t, target);
  if (!t.Db->Ok()) t.Error = t.Db->Error();
  else t.HasSchema = ReadDbSchema(t.Db->Get(), t.Schema, t.Error);
}

// Empties the target's log into it and lets it go, then takes the target's exclusive lock and
// keeps it (Lock, taken shared before the target's own handle goes, so that no other connection
// commits to the file meanwhile): no connection of any program reads or writes the target then,
// and no other process has it open, or it is refused as in use. Its log and shared memory are
// then empty leftovers, gone before the copy takes its place.
void CloseTargetLog(TTargetDb& t, const String& target, std::unique_ptr<TDbReplaceLock>& lock) {
  const String what = Format(SDbCannotReplace, {target});
  const TDbDeadline deadline(DatabaseFileWaitMs());
  if (FileExists(target)) {
    lock = std::make_unique<TDbReplaceLock>(target);
    if (!lock->Share(deadline)) FailFileStep(what, SDbInUse);
  }
  if (t.HasSchema) {
    int rc = sqlite3_wal_checkpoint_v2(t.Db->Get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) FailFileStep(what, SDbInUse);
    t.Db.reset();
  } else {
    t.Db.reset();
    // No database to recover a log into: an empty one is stale, one with content is refused.
    if (FileSize(target + "-wal") > 0) FailFileStep(what, SDbLogHoldsChanges);
  }
  if (!lock) return;
  // The file the target's handle worked on is the one locked: the name finds it still.
  if (t.Id.Valid && !(lock->File() == t.Id)) FailFileStep(what, SDbInUse);
  if (!lock->Take(deadline)) FailFileStep(what, SDbInUse);
  // A log with content now holds another connection's commits (the file's own were folded in);
  // a journal with content is another writer's.
  if (FileSize(target + "-wal") > 0 || FileSize(target + "-journal") > 0) FailFileStep(what, SDbInUse);
  for (const char* s : {"-wal", "-shm", "-journal"}) ::unlink((target + s).c_str());
}

// The finished copy to disk, the target's log emptied and its exclusive lock taken, then the
// rename, the lock held across it.
void PutInPlace(TDbTempFile& tmp, TTargetDb& old, const String& target) {
  Step(TDbFileStep::Flush);
  FlushPath(tmp.Path(), false);
  Step(TDbFileStep::CloseLog);
  std::unique_ptr<TDbReplaceLock> lock;
  CloseTargetLog(old, target, lock);
  Step(TDbFileStep::Rename);
  RenameOver(tmp.Path(), target);
  tmp.Release();
  lock.reset();
  Step(TDbFileStep::FlushFolder);
  FlushPath(ExtractFilePath(target), true);
}

}  // namespace

// The leftovers of a killed copy beside Target: this program's naming, and the copies named
// after their target that earlier versions made.
static void RemoveLeftoversBeside(const String& target) {
  String folder = ExtractFilePath(target);
  RemoveTempFileLeftovers(folder, TempFilePrefix);
  RemoveTempFileLeftovers(folder, "." + ExtractFileName(target));
}

int DatabaseFileWaitMs() { return kDbOpenWaitMs; }

TDbFileStepHook SetDbFileStepHook(TDbFileStepHook hook) {
  TDbFileStepHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

void BackupDatabase(TADOConnection& Connection, const String& Target) {
  TSqliteDb& db = Connection.Db();
  // The connection's own open transaction would be copied with its uncommitted rows.
  if (db.InTransaction()) FailFileStep(SDbCannotBackup, SDbTransactionOpen);
  const String what = Format(SDbCannotBackupTo, {Target});
  String target = SaveTarget(what, ResolvePath(Target));
  if (DirectoryExists(target)) FailFileStep(what, SErrIsFolder);
  RemoveLeftoversBeside(target);
  TDbTempFile tmp(MakeTempBeside(target));
  Step(TDbFileStep::Copy);
  if (!CopyFileBytes(db.Handle(), tmp.Path()))
    if (std::optional<TDbRefusal> failed = CopyDbPages(db.Handle(), tmp.Path()))
      FailFileStep(SDbCannotCopy, failed->Words.empty() ? failed->Reason : failed->Words);
  Step(TDbFileStep::Flush);
  FlushPath(tmp.Path(), false);
  // An earlier copy is replaced as a database is: not while another program has it open, and
  // what lay beside it (a journal or log of its own) goes with it, or it would be taken for the
  // new copy's.
  std::unique_ptr<TDbReplaceLock> lock;
  if (FileExists(target)) {
    lock = std::make_unique<TDbReplaceLock>(target);
    if (!lock->Take(TDbDeadline(DatabaseFileWaitMs()))) FailFileStep(what, SDbInUse);
    for (const char* s : kDbSideFiles) ::unlink((target + s).c_str());
  }
  Step(TDbFileStep::Rename);
  RenameOver(tmp.Path(), target);
  tmp.Release();
  lock.reset();
  Step(TDbFileStep::FlushFolder);
  FlushPath(ExtractFilePath(target), true);
}

// Why the acceptance refused a file: its reason, with SQLite's words or the check's finding.
static String RefusalText(const TDbRefusal& r) { return r.Words.empty() ? r.Reason : r.Reason + "（" + r.Words + "）"; }

String CheckDatabaseFile(const String& FileName, TADOConnection& Connection) {
  TDbSchema wanted;
  String error;
  if (!ReadDbSchema(Connection.Db().Handle(), wanted, error)) return Format(SDbOpenTablesUnreadable, {error});
  TDbAcceptRequest request;
  request.Path = DbRealPath(FileName);
  request.Wanted = &wanted;
  std::optional<TDbRefusal> refused = AcceptDatabaseFile(request);
  return refused ? RefusalText(*refused) : String();
}

void ReplaceDatabaseFile(const String& Source, const String& Target) {
  const String what = Format(SDbCannotPutInPlace, {Source, Target});
  // The files SQLite really opens: a link's target, with what lies beside it.
  String source = DbRealPath(Source), target = SaveTarget(what, ResolvePath(Target));
  if (!FileExists(source)) FailFileStep(what, SErrNoEntry);
  if (SameFile(source, target)) return;
  RemoveLeftoversBeside(target);
  TDbTempFile tmp(MakeTempBeside(target));
  // The database replaced tells what the copy must hold: its tables and columns.
  TTargetDb old;
  OpenTarget(old, target);
  Step(TDbFileStep::Copy);
  // The source's committed state is copied and checked: the file the user chose, and what lies
  // beside it, only read.
  TDbAcceptRequest request;
  request.Path = source;
  request.Wanted = old.HasSchema ? &old.Schema : nullptr;
  request.CopyTo = tmp.Path();
  request.BeforeCheck = [] { Step(TDbFileStep::Check); };
  if (std::optional<TDbRefusal> refused = AcceptDatabaseFile(request)) FailFileStep(what, RefusalText(*refused));
  PutInPlace(tmp, old, target);
}

namespace {

// VACUUM INTO Into from its own handle on File (the one the name found for the kept handle, Id),
// on a thread of its own, so that the compaction's one read of every page runs beside the
// check's; answered when joined. Interrupted and joined when it goes, whatever happened meanwhile.
class TCompactCopy {
public:
  TCompactCopy() = default;
  ~TCompactCopy() { Join(true); }
  TCompactCopy(const TCompactCopy&) = delete;
  TCompactCopy& operator=(const TCompactCopy&) = delete;

  void Start(const String& File, const TDbFileId& Id, const String& Into) {
    FThread = std::thread([this, File, Id, Into] { Run(File, Id, Into); });
  }
  bool Started() const { return FThread.joinable(); }
  // '' when done, else SQLite's words; Stop interrupts it first.
  String Join(bool Stop = false) {
    if (FThread.joinable()) {
      if (Stop) FStop = true;
      {
        std::lock_guard<std::mutex> hold(FLock);
        if (Stop && FDb) sqlite3_interrupt(FDb);
      }
      FThread.join();
    }
    return FError;
  }

private:
  void Run(const String& file, const TDbFileId& id, const String& into) {
    TRawDb db(file, SQLITE_OPEN_READWRITE, DatabaseFileWaitMs());
    if (!db.Ok()) {
      FError = db.Error();
      return;
    }
    if (!(DbFileIdOf(file) == id)) {
      FError = DbReasonText(SDbFileExchanged, SDbDoCloseOtherPrograms);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(FLock);
      FDb = db.Get();
    }
    // With full synchronous writes the engine flushes the copy itself; the pages are read
    // through the file's mapping rather than copies of them.
    FError = db.Exec("PRAGMA synchronous=FULL; PRAGMA mmap_size=" +
                     std::to_string(std::min<Int64>(FileSize(file) + (1 << 20), Int64(1) << 30)));
    sqlite3_stmt* s = nullptr;
    if (FError.empty() && !FStop) {
      int rc = sqlite3_prepare_v2(db.Get(), "VACUUM INTO ?", -1, &s, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, into.data(), static_cast<int>(into.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
      }
      // SQLite's own words: "disk I/O error", "database or disk is full".
      if (rc != SQLITE_DONE) FError = db.Message();
    }
    sqlite3_finalize(s);
    std::lock_guard<std::mutex> hold(FLock);
    FDb = nullptr;
  }

  std::thread FThread;
  std::mutex FLock;
  sqlite3* FDb = nullptr;
  std::atomic<bool> FStop{false};
  String FError;
};

}  // namespace

void CompactDatabaseFile(const String& FileName) {
  const String what = Format(SDbCannotCompact, {FileName});
  // Where a link leads: the compacted copy replaces that file, and the link stays a link.
  String file = SaveTarget(what, ResolvePath(FileName));
  if (!FileExists(file)) FailFileStep(what, SErrNoEntry);
  // One handle kept throughout: the acceptance's look at who else holds the file and its
  // checks are made on it, and it is the file replaced.
  TTargetDb db;
  OpenTargetFile(db, file);
  if (!db.Db->Ok()) FailFileStep(what, db.Db->Error());
  // The check reads every page through the file's mapping rather than copies of them (a pragma
  // that reads nothing: the file is not yet read).
  db.Db->Exec("PRAGMA mmap_size=" + std::to_string(std::min<Int64>(FileSize(file) + (1 << 20), Int64(1) << 30)));
  // Beside the file, so the compacted copy is renamed over it without a second copy; the
  // engine's own output needs no check.
  TDbTempFile tmp(CreateTempFileIn(ExtractFilePath(file), "~CP"));
  TCompactCopy copy;
  TDbAcceptRequest request;
  request.Path = file;
  request.Keep = db.Db->Get();
  request.KeepId = db.Id;
  request.Replace = true;
  // The file alone and nothing beside it to recover, the compaction reads what the check reads,
  // beside it: the two reads of every page take the time of one. A journal or log to recover
  // is recovered first, on a copy for the check, and the compaction then recovers it in place.
  const bool besideCheck = FileSize(file + "-journal") <= 0 && FileSize(file + "-wal") <= 0;
  if (besideCheck)
    request.BeforeCheck = [&] {
      Step(TDbFileStep::Compact);
      copy.Start(file, db.Id, tmp.Path());
    };
  if (std::optional<TDbRefusal> refused = AcceptDatabaseFile(request)) FailFileStep(what, RefusalText(*refused));
  db.HasSchema = true;
  String error;
  if (copy.Started()) {
    error = copy.Join();
  } else {
    Step(TDbFileStep::Compact);
    copy.Start(file, db.Id, tmp.Path());
    error = copy.Join();
  }
  if (!error.empty()) FailFileStep(what, error);
  PutInPlace(tmp, db, file);
}

bool DatabaseFileDamaged(const Exception& E) {
  auto* db = dynamic_cast<const EADOError*>(&E);
  const TDbFailure* f = db ? DbFailureOf(db->ErrorCode()) : nullptr;
  return f && f->ToDo == SDbDoRestoreBackup;
}
