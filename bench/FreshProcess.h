#pragma once
// Runs this benchmark program, or a helper program of the benchmarks, as a fresh process, for
// work whose cost depends on a heap that has not been used yet (a report script meets one) or
// on what a process does first (its first comparison of text).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

// Starts Program with Argument and reads the seconds it prints; negative on failure.
inline double RunProgramInFreshProcess(const std::string& Program, const std::string& Argument) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = Program;
  char* argv[] = {path.data(), const_cast<char*>(Argument.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(text.c_str());
}

// Starts this program again with Argument and reads the seconds it prints; negative on failure.
inline double RunInFreshProcess(const std::string& Argument) { return RunProgramInFreshProcess("/proc/self/exe", Argument); }
