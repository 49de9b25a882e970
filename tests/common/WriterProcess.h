#pragma once
// Another program writing a database file, for real: a child process runs statements on the file
// through SQLite and stops where the test asks, telling the test through a pipe that it got there
// (no waiting on time). Stopped, it holds the locks of its transaction, as a program in the middle
// of writing does; killed there, it leaves what a writer killed in the middle of its work leaves.
//
//   - In a file with a rollback journal, a statement that stops at a row of an UPDATE
//     (kelm_stall(value) in the statement: the row at which it stops) has written its changed pages
//     into the file already, since its page cache holds a few pages only: the journal beside the
//     file is hot, the file alone holds half the rows changed.
//   - With a write-ahead log and no checkpoints, a writer stopped after its statements (StopAtRow
//     0) leaves its committed transactions in the log alone: the file does not hold them.
//
// The child is forked from the test: the test holds no connection to the file meanwhile (a fork
// takes SQLite's notes of this process's locks along, not the locks).
#include "core/System.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class TWriterProcess {
public:
  // Starts the writer on File with Sql. StopAtRow > 0: it stops inside the statement, at the
  // StopAtRow-th call of kelm_stall; 0: after the statements are done. Failure() says why it
  // did not get there ('' when it did).
  TWriterProcess(const String& File, const String& Sql, int StopAtRow) {
    int fds[2];
    if (::pipe(fds) != 0) {
      FFailure = "no pipe";
      return;
    }
    FPid = ::fork();
    if (FPid == 0) {
      ::close(fds[0]);
      ::alarm(120);  // a test that forgets its writer does not keep it for ever
      Run(File, Sql, StopAtRow, fds[1]);
    }
    ::close(fds[1]);
    char said[512];
    ssize_t n;
    while ((n = ::read(fds[0], said, sizeof said)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    if (n <= 0) FFailure = "the writer ended without a word";
    else if (said[0] != 's') FFailure = std::string(said + 1, static_cast<std::size_t>(n - 1));
  }
  ~TWriterProcess() { Kill(); }
  TWriterProcess(const TWriterProcess&) = delete;
  TWriterProcess& operator=(const TWriterProcess&) = delete;

  const String& Failure() const { return FFailure; }
  // Ends the writer as a crash or a power cut would: nothing of its own runs after.
  void Kill() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
  }

private:
  struct TStall {
    int At;
    int Calls = 0;
    int Pipe;
  };
  static void Stall(sqlite3_context* c, int, sqlite3_value** v) {
    auto* s = static_cast<TStall*>(sqlite3_user_data(c));
    if (++s->Calls == s->At) Stop(s->Pipe);
    sqlite3_result_value(c, v[0]);
  }
  [[noreturn]] static void Stop(int Pipe) {
    (void)!::write(Pipe, "s", 1);
    for (;;) ::pause();
  }
  [[noreturn]] static void Run(const String& File, const String& Sql, int StopAtRow, int Pipe) {
    sqlite3* db = nullptr;
    TStall stall{StopAtRow, 0, Pipe};
    String failure;
    if (sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) failure = "cannot open";
    // A cache of a few pages makes the changes reach the file before the commit; the log is
    // never folded into the file.
    else if (sqlite3_exec(db, "PRAGMA cache_size=1; PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr) != SQLITE_OK ||
             sqlite3_create_function(db, "kelm_stall", 1, SQLITE_UTF8, &stall, &Stall, nullptr, nullptr) != SQLITE_OK ||
             sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      failure = sqlite3_errmsg(db);
    else if (StopAtRow > 0)
      failure = "the statement ended before its stop";
    if (failure.empty()) Stop(Pipe);
    failure = "e" + failure;
    (void)!::write(Pipe, failure.data(), failure.size());
    ::_exit(1);
  }

  pid_t FPid = -1;
  String FFailure;
};

// A transaction that drops every view and table of File (views first: they name tables), for a
// writer to commit.
inline String DropEverythingSql(const String& File) {
  sqlite3* db = nullptr;
  String sql = "BEGIN;";
  if (sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 'DROP ' || type || ' \"' || name || '\";' FROM sqlite_master WHERE type IN ('view', 'table') "
                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'table'",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) sql += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return sql + "COMMIT;";
}
