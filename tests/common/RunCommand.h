#pragma once
// Runs a command line through the shell and keeps what it printed and its exit code.
#include "core/System.h"

#include <cstdio>
#include <sys/wait.h>

struct TCommandRun {
  int ExitCode = -1;  // -1 when the command did not start or did not exit
  String Output;      // standard output and error together
};

inline TCommandRun RunCommand(const String& commandLine) {
  TCommandRun r;
  FILE* p = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.Output += buf;
  int status = ::pclose(p);
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A word the shell takes as it is (paths here hold no single quotes).
inline String Quoted(const String& s) { return "'" + s + "'"; }
