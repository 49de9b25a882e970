// Runs one test case for CTest, in a group of cases that share one process.
//
// Every case of a test program is its own CTest test, but starting a program (the toolkit,
// fonts, the class tables) costs more than most cases take. So the first case of a group,
// the leader, runs all the group's cases in one process and keeps each other case's verdict
// and output; the others, which CTest runs after the leader, answer from what it kept. A case
// whose kept verdict is missing (its leader was not selected, or ran in another CTest run)
// runs alone in a process of its own, as every case did before.
//
//   kelm-case-runner <results folder> <program> <case> [<case of the group>...]
//
// The leader names the other cases of its group after its own; a follower names only itself.
// A group's process that dies in a case fails that case and the group goes on in a new
// process with the cases not yet run; a process that fails after all its cases ended (at
// exit) has every case of the group run again alone, so each gets the verdict it would get
// alone.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Verdict { Passed, Failed, Skipped };

struct CaseResult {
  Verdict Result = Verdict::Failed;
  std::string Output;
};

struct ProgramRun {
  std::map<std::string, CaseResult> Ended;  // cases that reached their end marker
  std::string Unfinished;                   // the case running when the process ended, if any
  std::string UnfinishedOutput;
  std::string Outside;  // what the program printed outside any case
  int Status = 0;       // as waitpid tells it
};

// The CTest run this process belongs to: its parent's id and start time. A follower trusts
// only results kept under the same run.
std::string RunIdentity() {
  pid_t parent = getppid();
  std::ifstream in("/proc/" + std::to_string(parent) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 22 (start time) counted after the command name, which may hold spaces.
  std::string::size_type close = stat.rfind(')');
  std::string start = "?";
  if (close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
      if (i == 22) start = field;
  }
  return std::to_string(parent) + " " + start;
}

// The file of a case's kept result; gtest names may hold '/', which is escaped.
std::string ResultFile(const std::string& folder, const std::string& name) {
  std::string file;
  for (char c : name) {
    if (c == '/') file += "%2F";
    else if (c == '%') file += "%25";
    else file += c;
  }
  return folder + "/" + file;
}

const char* VerdictWord(Verdict v) {
  switch (v) {
    case Verdict::Passed: return "passed";
    case Verdict::Skipped: return "skipped";
    case Verdict::Failed: break;
  }
  return "failed";
}

int ExitCode(Verdict v) { return v == Verdict::Failed ? 1 : 0; }

void Keep(const std::string& folder, const std::string& identity, const std::string& name, const CaseResult& r) {
  std::string file = ResultFile(folder, name);
  std::string temp = file + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << identity << "\n" << VerdictWord(r.Result) << "\n" << r.Output;
    if (!out) return;  // unkept: the follower runs alone
  }
  std::rename(temp.c_str(), file.c_str());
}

// The kept result of a case under this run, taken (so a repeated run of the case runs it).
bool Take(const std::string& folder, const std::string& identity, const std::string& name, CaseResult& r) {
  std::string file = ResultFile(folder, name);
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string id, verdict;
  if (!std::getline(in, id) || !std::getline(in, verdict)) return false;
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(file.c_str());
  if (id != identity) return false;
  r.Result = verdict == "passed" ? Verdict::Passed : verdict == "skipped" ? Verdict::Skipped : Verdict::Failed;
  r.Output = std::move(output);
  return true;
}

// The case a marker line of gtest's output names: "[ RUN      ] Suite.Case", "[       OK ]
// Suite.Case (3 ms)". The marker may follow text the case wrote without a line end.
bool MarkerCase(const std::string& line, const char* marker, std::string& name, std::string::size_type& at) {
  at = line.find(marker);
  if (at == std::string::npos) return false;
  std::string rest = line.substr(at + std::strlen(marker));
  std::string::size_type end = rest.find_first_of(" ,\r\n");
  name = rest.substr(0, end);
  return !name.empty();
}

// Runs the program on the cases (all of them when Cases holds one) and splits its output by
// case.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& cases,
                      const std::set<std::string>& wanted) {
  std::string filter = "--gtest_filter=";
  for (size_t i = 0; i < cases.size(); ++i) filter += (i ? ":" : "") + cases[i];
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (child == 0) {
    // The program goes with its runner when CTest stops the runner (a time-out).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), filter.data(),
                            const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    execv(program.c_str(), argv.data());
    std::perror(program.c_str());
    _exit(127);
  }
  close(pipeFds[1]);

  ProgramRun run;
  std::string current, section, pending;
  auto line = [&](const std::string& text) {
    std::string name;
    std::string::size_type at;
    if (current.empty()) {
      if (MarkerCase(text, "[ RUN      ] ", name, at) && wanted.count(name)) {
        run.Outside += text.substr(0, at);
        current = name;
        section = text.substr(at);
      } else {
        run.Outside += text;
      }
      return;
    }
    section += text;
    static const std::pair<const char*, Verdict> ends[] = {
        {"[       OK ] ", Verdict::Passed}, {"[  FAILED  ] ", Verdict::Failed}, {"[  SKIPPED ] ", Verdict::Skipped}};
    for (const auto& [marker, verdict] : ends) {
      if (MarkerCase(text, marker, name, at) && name == current) {
        run.Ended[current] = CaseResult{verdict, section};
        current.clear();
        section.clear();
        return;
      }
    }
  };
  char buffer[65536];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, size_t(n));
    std::string::size_type nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      line(pending.substr(0, nl + 1));
      pending.erase(0, nl + 1);
    }
  }
  if (!pending.empty()) line(pending + "\n");
  close(pipeFds[0]);
  while (waitpid(child, &run.Status, 0) < 0 && errno == EINTR) {
  }
  run.Unfinished = current;
  run.UnfinishedOutput = section;
  return run;
}

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return "the process was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                  strsignal(WTERMSIG(status)) + ")";
  return "the process exited with code " + std::to_string(WEXITSTATUS(status));
}

// A run ended as gtest ends one whose cases all reported: 0 when none failed, 1 otherwise.
bool EndedCleanly(const ProgramRun& run, size_t expected) {
  if (!run.Unfinished.empty() || run.Ended.size() != expected || !WIFEXITED(run.Status)) return false;
  bool anyFailed = false;
  for (const auto& [name, r] : run.Ended) anyFailed |= r.Result == Verdict::Failed;
  return WEXITSTATUS(run.Status) == (anyFailed ? 1 : 0);
}

// Each case alone, as a process of its own.
std::map<std::string, CaseResult> RunAlone(const std::string& program, const std::vector<std::string>& cases) {
  std::map<std::string, CaseResult> results;
  for (const std::string& name : cases) {
    ProgramRun run = RunProgram(program, {name}, {name});
    CaseResult r;
    if (EndedCleanly(run, 1)) {
      r = run.Ended[name];
    } else {
      r.Result = Verdict::Failed;
      r.Output = run.Ended.count(name) ? run.Ended[name].Output : run.UnfinishedOutput;
      r.Output += run.Outside + "\n" + HowItEnded(run.Status) + "\n";
    }
    results[name] = r;
  }
  return results;
}

// The group's cases in as few processes as its crashes allow.
std::map<std::string, CaseResult> RunGroup(const std::string& program, const std::vector<std::string>& group,
                                           std::string& outside) {
  std::map<std::string, CaseResult> results;
  std::vector<std::string> left = group;
  while (!left.empty()) {
    std::set<std::string> wanted(left.begin(), left.end());
    ProgramRun run = RunProgram(program, left, wanted);
    outside += run.Outside;
    if (EndedCleanly(run, left.size())) {
      for (auto& [name, r] : run.Ended) results[name] = std::move(r);
      break;
    }
    if (run.Unfinished.empty() && run.Ended.size() == left.size()) {
      // Every case ended and yet the process failed: on its way out, where no single case
      // is to blame. Each case gets the verdict of a process of its own.
      outside += "\nThe group's process failed after its cases: " + HowItEnded(run.Status) +
                 "; each case ran again alone.\n";
      return RunAlone(program, group);
    }
    for (auto& [name, r] : run.Ended) results[name] = std::move(r);
    if (!run.Unfinished.empty()) {
      results[run.Unfinished] =
          CaseResult{Verdict::Failed, run.UnfinishedOutput + "\n" + HowItEnded(run.Status) + " in this case\n"};
    } else if (run.Ended.empty()) {
      // Died before its first case: nothing ran, so nothing is known of any case.
      for (const std::string& name : left)
        results[name] = CaseResult{Verdict::Failed, run.Outside + "\n" + HowItEnded(run.Status) +
                                                        " before the case started\n"};
      break;
    }
    std::vector<std::string> next;
    for (const std::string& name : left)
      if (!results.count(name)) next.push_back(name);
    left = std::move(next);
  }
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <results folder> <program> <case> [<case of the group>...]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1], program = argv[2], self = argv[3];
  std::vector<std::string> group(argv + 3, argv + argc);
  const std::string identity = RunIdentity();
  CaseResult own;

  if (group.size() == 1) {
    if (Take(folder, identity, self, own)) {
      std::fwrite(own.Output.data(), 1, own.Output.size(), stdout);
      std::printf("(run by the first case of its group)\n");
      return ExitCode(own.Result);
    }
    // Alone: the program's own output and verdict, as before groups.
    std::fflush(stdout);
    std::string filter = "--gtest_filter=" + self;
    std::vector<char*> args{const_cast<char*>(program.c_str()), filter.data(),
                            const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    execv(program.c_str(), args.data());
    std::perror(program.c_str());
    return 127;
  }

  std::error_code made;
  std::filesystem::create_directories(folder, made);
  for (const std::string& name : group) std::remove(ResultFile(folder, name).c_str());
  std::string outside;
  std::map<std::string, CaseResult> results = RunGroup(program, group, outside);
  for (const std::string& name : group) {
    auto it = results.find(name);
    CaseResult r = it != results.end() ? it->second : CaseResult{Verdict::Failed, "no verdict: the case did not run\n"};
    if (name == self) own = r;
    else Keep(folder, identity, name, r);
  }
  std::fwrite(own.Output.data(), 1, own.Output.size(), stdout);
  std::printf("\nThis case led a group of %zu cases run in one process:", group.size());
  for (const std::string& name : group) std::printf(" %s", name.c_str());
  // The program's own lines (its filter, totals and the list of failures) follow; a line that
  // names a skipped case would have CTest take this case for skipped, so those are left out.
  std::istringstream lines(outside);
  std::string text;
  std::printf("\n");
  while (std::getline(lines, text))
    if (text.find("[  SKIPPED ]") == std::string::npos) std::printf("%s\n", text.c_str());
  return ExitCode(own.Result);
}
