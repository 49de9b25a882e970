#pragma once
// Another program with a database open: the stock sqlite3 command, running as a process of its
// own and fed statements through a pipe. Each Run sends statements and waits for the command to
// print a mark after them (no waiting on time): the command has then run them, and holds
// whatever locks they left it, as a program does between its steps. A test thus has a real
// second process hold the reserved lock in the middle of a transaction, a shared lock in the
// middle of a read, the log open after a read, or the file open between transactions, and commit
// when the test says.
#include "core/System.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class TSqliteCli {
public:
  // Starts `sqlite3 File`; it waits up to WaitMs for a lock another connection holds.
  explicit TSqliteCli(const String& File, int WaitMs = 5000) {
    int in[2], out[2];
    std::signal(SIGPIPE, SIG_IGN);  // a command that ended answers "<ended>", not the end of the test
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      ::alarm(120);  // a test that forgets its command does not keep it for ever
      ::execlp("sqlite3", "sqlite3", File.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    FIn = in[1];
    FOut = out[0];
    Run(".timeout " + std::to_string(WaitMs));
  }
  ~TSqliteCli() { End(); }
  TSqliteCli(const TSqliteCli&) = delete;
  TSqliteCli& operator=(const TSqliteCli&) = delete;

  // Runs Sql; what the command printed for it (its rows, its errors), or "<ended>" when it ended.
  String Run(const String& Sql) {
    if (FPid <= 0) return "<ended>";
    const String mark = "kelm-mark-" + std::to_string(++FMarks);
    const String text = Sql + "\nSELECT '" + mark + "';\n";
    if (::write(FIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "<ended>";
    String said;
    for (;;) {
      const std::size_t at = said.find(mark + "\n");
      if (at != String::npos) return said.substr(0, at);
      char buffer[4096];
      const ssize_t n = ::read(FOut, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return said + "<ended>";
      said.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Ends the command as a user quits it: it closes its connection.
  void End() {
    if (FPid <= 0) return;
    ::close(FIn);
    ::close(FOut);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
  }

private:
  pid_t FPid = -1;
  int FIn = -1, FOut = -1;
  unsigned FMarks = 0;
};

// What the stock sqlite3 command prints for Sql on File, run on its own.
inline String SqliteCliSays(const String& File, const String& Sql) {
  TSqliteCli cli(File);
  String said = cli.Run(Sql);
  while (!said.empty() && said.back() == '\n') said.pop_back();
  return said;
}
