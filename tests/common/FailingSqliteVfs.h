#pragma once
// SQLite's file system for a test, over the system's, failing as a full disk or a read-only
// file does: while DiskFull is set every write fails with SQLITE_FULL, as the system's file
// system answers a write on a disk without space; with ReadOnlyFiles a database file opens
// for reading alone, as the system's file system opens a file its user may not write. While it
// lives it is SQLite's default, so every connection opened meanwhile goes through it; the one
// it replaced is the default again when it goes. One at a time. OnBusyLock hears a lock refused
// while another connection holds it, as the moment another program lets go of it.
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <functional>

class TFailingSqliteVfs {
public:
  TFailingSqliteVfs() {
    FBase = sqlite3_vfs_find(nullptr);
    FVfs = *FBase;
    FVfs.zName = "kelm-failing";
    FVfs.szOsFile = static_cast<int>(sizeof(TFile)) + FBase->szOsFile;
    FVfs.pAppData = this;
    FVfs.xOpen = &Open;
    sqlite3_vfs_register(&FVfs, 1);
  }
  ~TFailingSqliteVfs() {
    sqlite3_vfs_unregister(&FVfs);
    sqlite3_vfs_register(FBase, 1);
  }
  TFailingSqliteVfs(const TFailingSqliteVfs&) = delete;
  TFailingSqliteVfs& operator=(const TFailingSqliteVfs&) = delete;

  std::atomic<bool> DiskFull{false};
  std::atomic<bool> ReadOnlyFiles{false};
  std::atomic<int> WritesRefused{0};
  // Heard each time a lock of a file is refused because another connection holds it.
  std::function<void()> OnBusyLock;

private:
  // Our file: its methods, then the system's file as its own xOpen made it.
  struct TFile {
    sqlite3_file Base;
    TFailingSqliteVfs* Owner;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static TFile* Of(sqlite3_file* f) { return reinterpret_cast<TFile*>(f); }
  static sqlite3_file* Real(sqlite3_file* f) { return Of(f)->Real(); }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<TFailingSqliteVfs*>(vfs->pAppData);
    TFile* ours = Of(file);
    ours->Base.pMethods = nullptr;
    ours->Owner = self;
    if (self->ReadOnlyFiles && (flags & SQLITE_OPEN_MAIN_DB))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = self->FBase->xOpen(self->FBase, name, ours->Real(), flags, outFlags);
    if (rc != SQLITE_OK || !ours->Real()->pMethods) return rc;
    self->Wrap(ours->Real()->pMethods);
    ours->Base.pMethods = &self->FMethods;
    return SQLITE_OK;
  }

  // Our methods pass every call on to the system's, but for writes while the disk is full.
  void Wrap(const sqlite3_io_methods* real) {
    if (FRealMethods) return;
    FRealMethods = real;
    std::memset(&FMethods, 0, sizeof FMethods);
    FMethods.iVersion = real->iVersion;
    FMethods.xClose = [](sqlite3_file* f) {
      const int rc = Real(f)->pMethods->xClose(Real(f));
      f->pMethods = nullptr;
      return rc;
    };
    FMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), b, n, at); };
    FMethods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      if (Of(f)->Owner->DiskFull) {
        ++Of(f)->Owner->WritesRefused;
        return SQLITE_FULL;
      }
      return Real(f)->pMethods->xWrite(Real(f), b, n, at);
    };
    FMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
    FMethods.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
    FMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
    FMethods.xLock = [](sqlite3_file* f, int l) {
      const int rc = Real(f)->pMethods->xLock(Real(f), l);
      if ((rc & 0xFF) == SQLITE_BUSY && Of(f)->Owner->OnBusyLock) Of(f)->Owner->OnBusyLock();
      return rc;
    };
    FMethods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    FMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
    FMethods.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
    FMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    FMethods.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
    if (real->iVersion >= 2) {
      FMethods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, p);
      };
      FMethods.xShmLock = [](sqlite3_file* f, int at, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), at, n, flags); };
      FMethods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
      FMethods.xShmUnmap = [](sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); };
    }
    if (real->iVersion >= 3) {
      // Pages are read through xRead, so a mapping never stands in for a refused write.
      FMethods.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** p) {
        *p = nullptr;
        return SQLITE_OK;
      };
      FMethods.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
    }
  }

  sqlite3_vfs* FBase;
  sqlite3_vfs FVfs;
  const sqlite3_io_methods* FRealMethods = nullptr;
  sqlite3_io_methods FMethods{};
};
