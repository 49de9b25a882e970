// The words for failures that lie with a database file or the machine, by SQLite's result code.
#include "data/DbFailures_p.h"

#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <cerrno>

namespace {

// The failures a user can act on: by SQLite's extended result code where one has a cause of its
// own, else by its primary code.
const TDbFailure kDbFailures[] = {
    // The log's shared memory could not be made as large as it must be: no room on the disk.
    {SQLITE_IOERR_SHMSIZE, SDbNoRoomToOpen, SDbDoFreeSpace},
    {SQLITE_BUSY, SDbInUse, SDbDoCloseOtherPrograms},
    {SQLITE_LOCKED, SDbInUse, SDbDoCloseOtherPrograms},
    {SQLITE_PROTOCOL, SDbInUse, SDbDoCloseOtherPrograms},
    {SQLITE_FULL, SErrNoSpace, SDbDoFreeSpace},
    {SQLITE_READONLY, SDbReadOnly, SDbDoAllowWriting},
    {SQLITE_PERM, SErrAccess, SDbDoAllowWriting},
    {SQLITE_CANTOPEN, SDbCannotOpenOwnFiles, SDbDoAllowWriting},
    {SQLITE_IOERR, SErrIO, SDbDoCheckDisk},
    {SQLITE_CORRUPT, SDbDamaged, SDbDoRestoreBackup},
    {SQLITE_NOTADB, SDbNotADatabase, SDbDoRestoreBackup},
    {SQLITE_NOMEM, SDbNoMemory, SDbDoFreeMemory},
};

}  // namespace

String DbReasonText(const char* Happened, const char* ToDo) { return String(Happened) + "。" + ToDo; }

String DbFileReason(sqlite3* db, int rc) {
  if (const TDbFailure* f = DbFailureOf(rc); f && f->Code > 0xFF) return DbReasonText(f->Happened, f->ToDo);
  // A disk without room fails the shared memory's or the log's growth as a read or write error.
  if (const int err = db ? sqlite3_system_errno(db) : 0;
      (rc & 0xFF) == SQLITE_IOERR && (err == ENOSPC || err == EFBIG || err == EDQUOT))
    rc = SQLITE_FULL;
  if (const TDbFailure* f = DbFailureOf(rc); f && f->Code != SQLITE_CANTOPEN) return DbReasonText(f->Happened, f->ToDo);
  if (int err = db ? sqlite3_system_errno(db) : 0) return UserOSErrorText(err);
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

const TDbFailure* DbFailureOf(int ResultCode) {
  for (const TDbFailure& f : kDbFailures)
    if (f.Code > 0xFF ? f.Code == ResultCode : f.Code == (ResultCode & 0xFF)) return &f;
  return nullptr;
}
