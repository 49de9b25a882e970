// The one acceptance of a database file: who else holds it, what beside it is to be recovered and
// where, the committed state read without changing the file, and the checks that state must pass.
#include "data/DbAcceptance_p.h"

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "data/DbFailures_p.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// ------------------------------------------------------------------------------ TDbDeadline

int TDbDeadline::LeftMs() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FUntil - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void TDbDeadline::Bind(sqlite3* db) const {
  sqlite3_busy_handler(
      db,
      [](void* self, int tries) {
        const int left = static_cast<const TDbDeadline*>(self)->LeftMs();
        if (left == 0) return 0;
        // Short pauses first: most locks are let go within a few milliseconds.
        sqlite3_sleep(std::min({left, 1 << std::min(tries, 5), 50}));
        return 1;
      },
      const_cast<TDbDeadline*>(this));
}

// ------------------------------------------------------------------------------ TRawDb

TRawDb::TRawDb(const String& uriOrPath, int flags, int busyMs) {
  FCode = sqlite3_open_v2(uriOrPath.c_str(), &FDb, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (FCode != SQLITE_OK) {
    FError = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(FCode);
    if (FDb) FCode = sqlite3_extended_errcode(FDb);
    return;
  }
  sqlite3_extended_result_codes(FDb, 1);
  sqlite3_busy_timeout(FDb, busyMs);
}

int TRawDb::Close() {
  int rc = sqlite3_close(FDb);
  if (rc != SQLITE_OK) sqlite3_close_v2(FDb);
  FDb = nullptr;
  return rc;
}

String TRawDb::Exec(const String& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err);
  String msg = rc == SQLITE_OK ? String() : String(err ? err : sqlite3_errstr(rc));
  sqlite3_free(err);
  return msg;
}

String ReadOnlyDbUri(const String& path, bool Immutable) {
  String uri = "file:";
  for (char c : path) {
    if (c == '%') uri += "%25";
    else if (c == '?') uri += "%3f";
    else if (c == '#') uri += "%23";
    else uri += c;
  }
  return uri + (Immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

bool WriteAllBytes(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TDbFileId DbFileIdOf(const String& path) {
  struct stat st;
  TDbFileId id;
  if (::stat(path.c_str(), &st) != 0) return id;
  id.Dev = st.st_dev;
  id.Ino = st.st_ino;
  id.Valid = true;
  return id;
}

String DbRealPath(const String& path) {
  const String found = ResolvePath(path);
  char real[PATH_MAX];
  if (::realpath(found.c_str(), real)) return real;
  // A link to a missing file names where it leads, so "missing" names the file SQLite would want.
  String target;
  return SaveTargetOf(found, target) == 0 ? target : found;
}

bool OtherProcessHasOpen(const TDbFileId& file) {
  if (!file.Valid) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  const String self = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    const dirent* p = ::readdir(proc);
    if (!p) break;
    const String pid = p->d_name;
    if (pid.empty() || pid == self || pid.find_first_not_of("0123456789") != String::npos) continue;
    const String fds = "/proc/" + pid + "/fd";
    DIR* open = ::opendir(fds.c_str());
    if (!open) continue;  // gone meanwhile, or another user's
    while (const dirent* f = ::readdir(open)) {
      if (f->d_name[0] == '.') continue;
      struct stat st;
      if (::stat((fds + "/" + f->d_name).c_str(), &st) == 0 && st.st_dev == file.Dev && st.st_ino == file.Ino) {
        found = true;
        break;
      }
    }
    ::closedir(open);
  }
  ::closedir(proc);
  return found;
}

// ------------------------------------------------------------------------------ TDbReplaceLock

TDbReplaceLock::TDbReplaceLock(const String& path) : FDb(path, SQLITE_OPEN_READWRITE, 0) {
  // The handle never reads: SQLite's own use of it would let the locks go after each statement.
  if (FDb.Ok()) sqlite3_file_control(FDb.Get(), "main", SQLITE_FCNTL_FILE_POINTER, &FFile);
  if (FFile && !FFile->pMethods) FFile = nullptr;
  // The file this handle has: the name's before and after the open, when both are the same.
  const TDbFileId after = DbFileIdOf(path);
  if (FFile && after.Valid) FId = after;
}

TDbReplaceLock::~TDbReplaceLock() {
  if (FFile) FFile->pMethods->xUnlock(FFile, SQLITE_LOCK_NONE);
}

namespace {
// Takes `level` of the file's locks, again while another connection holds one in its way, until
// the deadline.
bool LockUntil(sqlite3_file* file, int level, const TDbDeadline& deadline) {
  for (int pause = 1;; pause = std::min(pause * 2, 50)) {
    const int rc = file->pMethods->xLock(file, level);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xFF) != SQLITE_BUSY || deadline.Passed()) return false;
    sqlite3_sleep(std::min(pause, std::max(deadline.LeftMs(), 1)));
  }
}
}  // namespace

bool TDbReplaceLock::Share(const TDbDeadline& deadline) { return FFile && LockUntil(FFile, SQLITE_LOCK_SHARED, deadline); }

bool TDbReplaceLock::Take(const TDbDeadline& deadline) {
  if (!Share(deadline)) return false;
  if (sqlite3_db_readonly(FDb.Get(), "main") == 1) {
    // A file this process may not write takes no write lock: no connection writes it while
    // none holds the reserved lock, and none begins to while this one holds the shared lock.
    int reserved = 1;
    if (FFile->pMethods->xCheckReservedLock(FFile, &reserved) != SQLITE_OK || reserved) return false;
  } else if (!LockUntil(FFile, SQLITE_LOCK_RESERVED, deadline) || !LockUntil(FFile, SQLITE_LOCK_EXCLUSIVE, deadline)) {
    return false;
  }
  return !OtherProcessHasOpen(FId);
}

TDbTempFile::~TDbTempFile() {
  if (FPath.empty()) return;
  ::unlink(FPath.c_str());
  for (const char* s : kDbSideFiles) ::unlink((FPath + s).c_str());
}

TDbSideFilesNote::TDbSideFilesNote(String path)
    : FPath(std::move(path)), FHadWal(FileExists(FPath + "-wal")), FHadShm(FileExists(FPath + "-shm")) {}

void TDbSideFilesNote::Sweep() const {
  const String wal = FPath + "-wal", shm = FPath + "-shm";
  if (!FHadWal && FileExists(wal) && FileSize(wal) == 0) ::unlink(wal.c_str());
  if (!FHadShm && !FileExists(wal)) ::unlink(shm.c_str());
}

// ------------------------------------------------------------------------------ schema

namespace {

// The first column of each row of a query with one optional text parameter; false with SQLite's
// code and words when it failed.
bool DbFirstColumn(sqlite3* db, const char* sql, const String& param, std::vector<String>& rows, String& error,
                   int* code = nullptr) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK && !param.empty()) sqlite3_bind_text(s, 1, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    if ((rc = sqlite3_step(s)) != SQLITE_ROW) break;
    const unsigned char* t = sqlite3_column_text(s, 0);
    rows.push_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    if (code) *code = sqlite3_extended_errcode(db);
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE;
}

// '' when every table and column of `wanted` is in `have` (names without regard to case); else
// NoTable or NoColumn filled with the first one missing.
String CompareDbSchema(const TDbSchema& wanted, const TDbSchema& have, const char* NoTable = SDbNoTable,
                       const char* NoColumn = SDbNoColumn) {
  for (const auto& want : wanted) {
    const String& table = want.first;
    auto it = std::find_if(have.begin(), have.end(), [&](const auto& h) { return SameText(h.first, table); });
    if (it == have.end()) return Format(NoTable, {table});
    for (const String& c : want.second)
      if (!it->second.count(c)) return Format(NoColumn, {table, c});
  }
  return String();
}

}  // namespace

bool ReadDbSchema(sqlite3* db, TDbSchema& schema, String& error) {
  std::vector<String> tables;
  if (!DbFirstColumn(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                     String(), tables, error))
    return false;
  for (const String& t : tables) {
    std::vector<String> cols;
    if (!DbFirstColumn(db, "SELECT name FROM pragma_table_info(?)", t, cols, error)) return false;
    std::set<String> upper;
    for (const String& c : cols) upper.insert(UpperCase(c));
    schema.emplace_back(t, std::move(upper));
  }
  return true;
}

// ------------------------------------------------------------------------------ the acceptance

namespace {

// A refusal for SQLite's result code: the user's words for it, SQLite's words beside them.
TDbRefusal RefusalFor(sqlite3* db, int code, const String& words) {
  return {DbFileReason(db, code), code, words};
}

// A refusal for a system error met while the file was copied.
TDbRefusal RefusalForErrno(int err) {
  const int code = err == ENOSPC || err == EFBIG || err == EDQUOT ? SQLITE_FULL
                   : err == EACCES || err == EPERM                ? SQLITE_PERM
                                                                  : SQLITE_IOERR;
  return {DbFileReason(nullptr, code), code, UserOSErrorText(err)};
}

// The first read of a database: its header and schema (recovering what is to be recovered), in a
// format this SQLite reads, with at least one table.
std::optional<TDbRefusal> ReadDbHead(sqlite3* db) {
  std::vector<String> rows;
  String words;
  int code = SQLITE_OK;
  if (!DbFirstColumn(db, "SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND substr(name, 1, 7) <> 'sqlite_'",
                     String(), rows, words, &code)) {
    // A file that opened and fails a plain read of its schema with a general error has a
    // header or schema format only a later SQLite reads ("unsupported file format").
    if ((code & 0xFF) == SQLITE_ERROR) return TDbRefusal{DbReasonText(SDbNewerFormat, SDbDoRestoreBackup), SQLITE_NOTADB, words};
    return RefusalFor(db, code, words);
  }
  // SQLite makes a database without tables of any file it is given to write: such a file is one
  // emptied and made anew, no database of the program's.
  if (rows.empty() || rows[0] == "0") return TDbRefusal{SDbNoTables, SQLITE_NOTADB, ""};
  return std::nullopt;
}

// The checks the committed state must pass, on a handle that reads it. LogBase: the tables and
// columns of the file without its log, when a log was folded in: the log's commits come on top
// of what the file holds and never take a table or column away (the program changes no schema),
// so a log that does is another database's, or lost its beginning.
std::optional<TDbRefusal> CheckDbState(sqlite3* db, const TDbSchema* wanted, const TDbSchema* logBase = nullptr) {
  if (auto refused = ReadDbHead(db)) return refused;
  std::vector<String> rows;
  String words;
  int code = SQLITE_OK;
  // The full check: the quick one leaves out whether each index holds exactly its table's rows.
  if (!DbFirstColumn(db, "PRAGMA integrity_check", String(), rows, words, &code)) return RefusalFor(db, code, words);
  if (rows.empty() || rows[0] != "ok")
    return TDbRefusal{DbReasonText(SDbDamaged, SDbDoRestoreBackup), SQLITE_CORRUPT, rows.empty() ? String() : rows[0]};
  if (!wanted && !logBase) return std::nullopt;
  TDbSchema have;
  if (!ReadDbSchema(db, have, words)) return TDbRefusal{Format(SDbTablesUnreadable, {words}), SQLITE_NOTADB, words};
  String missing = logBase ? CompareDbSchema(*logBase, have, SDbLogRemovesTable, SDbLogRemovesColumn) : String();
  if (missing.empty() && wanted) missing = CompareDbSchema(*wanted, have);
  if (!missing.empty()) return TDbRefusal{missing, SQLITE_NOTADB, ""};
  return std::nullopt;
}

// Who else holds the file, found through SQLite's own locks on it, as SQLite's file system keeps
// them for this process and every other. A connection that has the file open with a log holds a
// shared lock for as long as it is open; one that writes with a journal holds a reserved lock or
// more. The locks are let go when the probe goes, or at Unlock. The probe works on the handle the
// caller keeps, or on one of its own that the checks then use.
class TDbLockProbe {
public:
  TDbLockProbe(const String& path, sqlite3* keep) {
    if (!keep) {
      FOwn = std::make_unique<TRawDb>(path, SQLITE_OPEN_READWRITE, 0);
      if (FOwn->Ok()) keep = FOwn->Get();
    }
    FDb = keep;
    if (FDb) sqlite3_file_control(FDb, "main", SQLITE_FCNTL_FILE_POINTER, &FFile);
    if (FFile && !FFile->pMethods) FFile = nullptr;
  }
  ~TDbLockProbe() { Unlock(); }
  TDbLockProbe(const TDbLockProbe&) = delete;
  TDbLockProbe& operator=(const TDbLockProbe&) = delete;

  // Why the file did not open, when it did not.
  std::optional<TDbRefusal> Failure() const {
    if (FOwn && !FOwn->Ok()) return RefusalFor(FOwn->Get(), FOwn->Code(), FOwn->Error());
    if (!FFile) return RefusalFor(FDb, SQLITE_CANTOPEN, FDb ? String(sqlite3_errmsg(FDb)) : String());
    return std::nullopt;
  }
  sqlite3* Db() const { return FDb; }
  sqlite3_file* File() const { return FFile; }
  // Lets go of the locks the probe took, once: SQLite's own use of the handle afterwards holds
  // locks of its own on it (a connection with the log keeps its shared lock while open).
  void Unlock() {
    if (FFile && FLocked) FFile->pMethods->xUnlock(FFile, SQLITE_LOCK_NONE);
    FLocked = false;
  }

  // A shared lock, waited for while another connection holds the file to write it: SQLITE_OK,
  // SQLITE_BUSY when it still does at the deadline, or the failure of the lock itself.
  int Share(const TDbDeadline& Deadline) {
    FLocked = true;
    for (int pause = 1;; pause = std::min(pause * 2, 50)) {
      const int rc = FFile->pMethods->xLock(FFile, SQLITE_LOCK_SHARED);
      if ((rc & 0xFF) != SQLITE_BUSY || Deadline.Passed()) return rc;
      sqlite3_sleep(std::min(pause, std::max(Deadline.LeftMs(), 1)));
    }
  }

  // Whether no other connection has the file open to read or write it: the exclusive lock is
  // had at once. A file this process may only read takes no write lock; no connection writes it
  // unless another holds the reserved lock.
  bool Alone() {
    if (sqlite3_db_readonly(FDb, "main") == 1) {
      int reserved = 0;
      return FFile->pMethods->xCheckReservedLock(FFile, &reserved) == SQLITE_OK && !reserved;
    }
    if (FFile->pMethods->xLock(FFile, SQLITE_LOCK_RESERVED) != SQLITE_OK) return false;
    return FFile->pMethods->xLock(FFile, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK;
  }

private:
  std::unique_ptr<TRawDb> FOwn;
  sqlite3* FDb = nullptr;
  sqlite3_file* FFile = nullptr;
  bool FLocked = false;
};

// A file written from a reader of (buffer, size, offset) -> false with errno on failure; 0 or the
// system's error.
template <class Reader> int WriteFileFrom(const String& to, Int64 size, Reader read) {
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return errno;
  std::vector<char> buffer(1 << 20);
  int err = 0;
  for (Int64 at = 0; at < size && !err; at += static_cast<Int64>(buffer.size())) {
    const std::size_t n = static_cast<std::size_t>(std::min<Int64>(static_cast<Int64>(buffer.size()), size - at));
    if (!read(buffer.data(), n, at) || !WriteAllBytes(out, buffer.data(), n)) err = errno ? errno : EIO;
  }
  if (::close(out) != 0 && !err) err = errno;
  return err;
}

// The tables and columns of a copy of the file alone (its log not yet beside it); nothing when it
// does not read (a file whose whole content is still in its log has none to keep). The copy is
// private, so it is read as unchanging.
std::optional<TDbSchema> SchemaAlone(const String& copy) {
  TRawDb alone(ReadOnlyDbUri(copy, true), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0);
  TDbSchema schema;
  String error;
  if (!alone.Ok() || !ReadDbSchema(alone.Get(), schema, error)) return std::nullopt;
  return schema;
}

// Copies the database file (through the probe's handle, whose locks a handle of our own would
// drop when closed) with the journal and the log beside it into Copy and the same side names of
// it; 0 or the system's error. The shared memory is no content: the log rebuilds it. LogBase:
// the tables and columns of the file without its log, when a log with content lies beside it.
int CopyWithSideFiles(sqlite3_file* file, const String& path, const String& copy, std::optional<TDbSchema>& logBase) {
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return EIO;
  int err = WriteFileFrom(copy, size, [&](char* b, std::size_t n, Int64 at) {
    errno = EIO;
    return file->pMethods->xRead(file, b, static_cast<int>(n), at) == SQLITE_OK;
  });
  if (!err && FileSize(path + "-wal") > 0) logBase = SchemaAlone(copy);
  for (const char* side : {"-journal", "-wal"}) {
    if (err || FileSize(path + side) <= 0) continue;
    int in = ::open((path + side).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    err = WriteFileFrom(copy + side, FileSize(path + side), [&](char* b, std::size_t n, Int64 at) {
      return ::pread(in, b, n, at) == static_cast<ssize_t>(n);
    });
    ::close(in);
  }
  return err;
}

bool HasContentBeside(const String& path) { return FileSize(path + "-journal") > 0 || FileSize(path + "-wal") > 0; }

// The checks on Copy, a copy of the file with its journal or log: opened for writing, its first
// read recovers them; where it is to stand alone its log is folded into it and removed.
std::optional<TDbRefusal> AcceptRecoveredCopy(const TDbAcceptRequest& r, const String& copy,
                                              const std::optional<TDbSchema>& logBase) {
  TRawDb db(copy, SQLITE_OPEN_READWRITE, 0);
  if (!db.Ok()) return RefusalFor(db.Get(), db.Code(), db.Error());
  if (r.BeforeCheck) r.BeforeCheck();
  if (auto refused = CheckDbState(db.Get(), r.Wanted, logBase ? &*logBase : nullptr)) return refused;
  const bool standAlone = !r.CopyTo.empty();
  if (!standAlone) return std::nullopt;
  if (String err = db.Exec("PRAGMA journal_mode=DELETE"); !err.empty())
    return RefusalFor(db.Get(), sqlite3_extended_errcode(db.Get()), err);
  if (db.Close() != SQLITE_OK) return RefusalFor(nullptr, SQLITE_IOERR, SDbCannotClose);
  for (const char* s : kDbSideFiles)
    if (FileExists(copy + s)) return RefusalFor(nullptr, SQLITE_IOERR, SDbCannotClose);
  return std::nullopt;
}

// The checks on the file itself, through the handle that found who holds it (the caller's, when
// it keeps one): reading through SQLite's locks, waiting for a writer until the deadline.
std::optional<TDbRefusal> AcceptInPlace(const TDbAcceptRequest& r, sqlite3* db) {
  r.Deadline.Bind(db);
  if (!r.CopyTo.empty()) {
    // What the copy could not tell (a header of a later format copies as it is) is told first.
    if (auto refused = ReadDbHead(db)) return refused;
    if (auto refused = CopyDbPages(db, r.CopyTo, &r.Deadline)) return refused;
    TRawDb copy(ReadOnlyDbUri(r.CopyTo, true), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0);
    if (!copy.Ok()) return RefusalFor(copy.Get(), copy.Code(), copy.Error());
    if (r.BeforeCheck) r.BeforeCheck();
    return CheckDbState(copy.Get(), r.Wanted);
  }
  if (r.BeforeCheck) r.BeforeCheck();
  return CheckDbState(db, r.Wanted);
}

// A file another program put in place of the one being opened, between two looks at the name.
TDbRefusal Exchanged() { return {DbReasonText(SDbFileExchanged, SDbDoCloseOtherPrograms), SQLITE_BUSY, ""}; }

// Whether the folder of Path lets this process make and remove files (a journal is removed once
// rolled back, a log made and removed).
bool FolderWritable(const String& path) {
  const String folder = ExtractFileDir(path);
  return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK, AT_EACCESS) == 0;
}

// Where a copy only for the checks goes: a working file of the temporary folder, after the
// working files killed checks left there.
String PrivateCopyName() {
  RemoveTempFileLeftovers(GetTempDir(), TempFilePrefix);
  return CreateTempFileName(TempFilePrefix);
}

}  // namespace

// ------------------------------------------------------------------------------ copies

std::optional<TDbRefusal> CopyDbPages(sqlite3* source, const String& dest, const TDbDeadline* deadline) {
  {
    TRawDb out(dest, SQLITE_OPEN_READWRITE, 0);
    if (!out.Ok()) return RefusalFor(out.Get(), out.Code(), out.Error());
    // The copy is flushed and renamed by the caller; a journal of its own would only cost time.
    out.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    sqlite3_backup* b = sqlite3_backup_init(out.Get(), "main", source, "main");
    if (!b) return RefusalFor(out.Get(), sqlite3_extended_errcode(out.Get()), out.Message());
    int rc;
    // A source another connection writes meanwhile is copied again from its start.
    for (int tries = 0; (rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
      if (tries == 100 || (deadline && deadline->Passed())) break;
      sqlite3_sleep(50);
    }
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return RefusalFor(nullptr, rc, sqlite3_errstr(rc));
    if (finish != SQLITE_OK) return RefusalFor(out.Get(), finish, out.Message());
  }
  // The pages carry the source's write-ahead-log mark; opened again, the copy drops it, so it
  // opens read-only and alone.
  TRawDb out(dest, SQLITE_OPEN_READWRITE, 0);
  if (!out.Ok()) return RefusalFor(out.Get(), out.Code(), out.Error());
  if (String err = out.Exec("PRAGMA journal_mode=DELETE"); !err.empty())
    return RefusalFor(out.Get(), sqlite3_extended_errcode(out.Get()), err);
  if (out.Close() != SQLITE_OK) return RefusalFor(nullptr, SQLITE_IOERR, SDbCannotClose);
  return std::nullopt;
}


std::optional<TDbRefusal> AcceptDatabaseFile(const TDbAcceptRequest& r) {
  // Where the name's links lead: the file SQLite opens, its journal and log beside it.
  const String path = DbRealPath(r.Path);
  if (!FileExists(path)) return TDbRefusal{Format(SDbFileMissing, {path}), SQLITE_CANTOPEN, ""};
  const TDbFileId id = r.Keep ? r.KeepId : DbFileIdOf(path);
  std::unique_ptr<TDbTempFile> own;
  String copy;
  std::optional<TDbSchema> logBase;
  TDbLockProbe probe(path, r.Keep);
  if (auto failed = probe.Failure()) return failed;
  // Every look at the file from here on is through this one handle; the name must have found
  // the same file before and after it was opened.
  if (!(DbFileIdOf(path) == id)) return Exchanged();
  // SQLite takes an empty file for a new database and writes one into it: a file emptied by
  // accident would become a database without tables.
  sqlite3_int64 size = 0;
  if (probe.File()->pMethods->xFileSize(probe.File(), &size) == SQLITE_OK && size == 0)
    return TDbRefusal{DbReasonText(SDbEmptyFile, SDbDoRestoreBackup), SQLITE_NOTADB, ""};
  if (int rc = probe.Share(r.Deadline); rc != SQLITE_OK) return RefusalFor(nullptr, rc, sqlite3_errstr(rc));
  const bool alone = probe.Alone();
  if (r.Replace && (!alone || OtherProcessHasOpen(id))) return RefusalFor(nullptr, SQLITE_BUSY, "");
  // With the file alone, a journal or a log beside it is what a killed writer left: copied
  // while the lock keeps every other connection out, and recovered on the copy.
  if (alone && HasContentBeside(path)) {
    // The handle kept will recover them in place: a folder it cannot write in lets it neither
    // remove a journal rolled back nor keep a log's shared memory.
    if (r.Keep && !FolderWritable(path))
      return TDbRefusal{DbReasonText(Format(SDbFolderReadOnly, {ExtractFileDir(path)}).c_str(), SDbDoAllowWriting),
                        SQLITE_READONLY, ""};
    copy = r.CopyTo;
    if (copy.empty()) {
      own = std::make_unique<TDbTempFile>(PrivateCopyName());
      copy = own->Path();
    }
    if (int err = CopyWithSideFiles(probe.File(), path, copy, logBase)) return RefusalForErrno(err);
  }
  probe.Unlock();
  std::optional<TDbRefusal> refused =
      copy.empty() ? AcceptInPlace(r, probe.Db()) : AcceptRecoveredCopy(r, copy, logBase);
  // What was checked is what the name finds now.
  if (!refused && !(DbFileIdOf(path) == id)) return Exchanged();
  return refused;
}
