#pragma once
// Saves cut short, for every writer of files: a process killed in the middle of writing and a
// disk that fills up. Either leaves the file's earlier content whole; the working file a
// killed process left beside it goes with the next save in that folder.
#include "FileSizeLimit.h"
#include "TempFolder.h"

#include "core/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs Body in a child process; answers how it ended: its exit code (3 when Body raised), or
// 1000 + the signal that ended it. FileLimit > 0 kills the child the moment it writes any file
// beyond that many bytes (SIGXFSZ, as abrupt as SIGKILL: nothing of its own runs after), so the
// moment is chosen by the amount written, not by a clock. A child that has not ended after a
// minute is killed (SIGALRM).
template <class F> int RunInChild(F Body, long FileLimit = 0) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    if (FileLimit > 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(FileLimit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    int code = 0;
    try {
      Body();
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The names in a folder, sorted.
inline std::vector<String> FolderNames(const String& Folder) {
  std::vector<String> names;
  for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One writer of files: Save writes the small or the big content of its kind to a path. The
// big content must be well over 64 KB, so that a write of it crosses the limits below.
struct TTornSaveCase {
  const char* Name;  // the file written, in a folder of its own
  std::function<void(const String& Path, bool Big)> Save;
};

// For one writer: the small content saved first; then a save of the big content killed half
// way and one on a full disk each leave the small content whole, the full disk nothing beside
// it; the next save sweeps what the killed one left and lands whole.
inline void ExpectSavesNeverTorn(const TTornSaveCase& Case) {
  SCOPED_TRACE(Case.Name);
  TempFolder dir;
  const String path = dir / Case.Name;
  Case.Save(path, false);
  const String small = dir.Read(Case.Name);
  ASSERT_FALSE(small.empty());
  ASSERT_LT(small.size(), 32u * 1024u) << "the small content must stay below the limits";
  {
    TempFolder probe;
    Case.Save(probe / Case.Name, true);
    ASSERT_GT(probe.Read(Case.Name).size(), 80u * 1024u) << "the big content must cross the limits";
  }

  // Killed while writing: whatever was written, the file is as it was.
  int ended = RunInChild([&] { Case.Save(path, true); }, 48 * 1024);
  EXPECT_EQ(ended, 1000 + SIGXFSZ) << "the save was not cut short";
  String after = dir.Read(Case.Name);
  EXPECT_TRUE(after == small) << "a killed save tore the file: " << after.size() << " bytes, were " << small.size();

  // A full disk: the save fails, the file is as it was.
  {
    FileSizeLimit full(48 * 1024);
    EXPECT_ANY_THROW(Case.Save(path, true));
  }
  after = dir.Read(Case.Name);
  EXPECT_TRUE(after == small) << "a save on a full disk tore the file: " << after.size() << " bytes, were "
                              << small.size();

  // The next save goes through whole, and what the killed process left beside is gone.
  Case.Save(path, true);
  EXPECT_GT(dir.Read(Case.Name).size(), 80u * 1024u);
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<String>{Case.Name}) << "something stayed beside the file";
}
