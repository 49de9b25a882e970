// kelm-differential [seconds] [--seed N] [--out DIR] [--batch N] [--reduce SECONDS]
// kelm-differential --shapes FROM COUNT [--out DIR]
// Runs new random programs in the four script languages, Free Pascal and Duktape until the
// time is up. Every divergence is kept in DIR as seed-<N>.txt, with the smallest program that
// still diverges beside it (seed-<N>-reduced.txt). Each batch runs in a child process, so a
// program that crashes or hangs the engine is found and kept as well. Exits 1 when anything
// diverged.
#include "DiffRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kdiff;

namespace {

struct TOptions {
  double Seconds = 60;
  std::uint64_t Seed = 0;
  std::string Out = "differential";
  int Batch = 40;
  double ReduceSeconds = 120;
};

void Save(const std::string& Path, const std::string& Text) {
  std::ofstream f(Path);
  f << Text;
}

// Checks the programs of seeds [From, From + Count) in a child process; answers the seeds that
// diverged (their reports saved), or -1 in Crashed when the child died.
std::vector<std::uint64_t> CheckBatch(std::uint64_t From, int Count, const TOptions& O, bool& Crashed, double Timeout) {
  std::string list = O.Out + "/.batch-" + std::to_string(getpid());
  std::remove(list.c_str());
  pid_t pid = fork();
  if (pid == 0) {
    alarm(unsigned(Timeout));
    std::vector<Program> progs;
    for (int i = 0; i < Count; ++i) progs.push_back(Generate(From + std::uint64_t(i)));
    std::vector<const Program*> ptrs;
    for (Program& p : progs) ptrs.push_back(&p);
    std::string work = O.Out + "/.work-" + std::to_string(getpid());
    mkdir(work.c_str(), 0755);
    std::vector<Results> results;
    std::vector<Verdict> v = Check(ptrs, work, &results);
    std::ofstream f(list);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].Diverging && !v[i].Refused) continue;
      Save(O.Out + "/seed-" + std::to_string(progs[i].Seed) + ".txt", Describe(progs[i], results[i], v[i]));
      f << progs[i].Seed << " " << v[i].Diverging << " " << (v[i].Refused ? 1 : 0) << "\n";
    }
    f.close();
    std::string rm = "rm -rf " + work;
    (void)!std::system(rm.c_str());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Crashed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::uint64_t> out;
  std::ifstream f(list);
  std::uint64_t seed;
  unsigned mask;
  int refused;
  while (f >> seed >> mask >> refused) out.push_back(seed);
  std::remove(list.c_str());
  return out;
}

void ReduceOne(std::uint64_t Seed, const TOptions& O) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(unsigned(O.ReduceSeconds * 2 + 60));
    Program p = Generate(Seed);
    std::string work = O.Out + "/.work-" + std::to_string(getpid());
    mkdir(work.c_str(), 0755);
    std::vector<const Program*> one{&p};
    std::vector<Results> r;
    std::vector<Verdict> v = Check(one, work, &r);
    if (v[0].Diverging && !v[0].Refused) {
      Program small = Reduce(p, v[0].Diverging, work, O.ReduceSeconds);
      std::vector<const Program*> s{&small};
      std::vector<Verdict> sv = Check(s, work, &r);
      std::string note;
      // The reducer ran its candidates in batches: a program that diverged there and not alone
      // depends on what ran before it in the process.
      if (!sv[0].Diverging) note = "the reduced program diverged in a batch and not alone: it depends on what ran before\n";
      Save(O.Out + "/seed-" + std::to_string(Seed) + "-reduced.txt", note + Describe(small, r[0], sv[0]));
    }
    std::string rm = "rm -rf " + work;
    (void)!std::system(rm.c_str());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

// The first difference between Lua's outcome and the reference's, or empty.
std::string LuaDifference(const Outcome& Lua, const Outcome& Ref) {
  if (Lua.End != Ref.End) return "Lua ends " + Lua.End + " where the reference ends " + Ref.End;
  for (std::size_t i = 0; i < std::min(Lua.Values.size(), Ref.Values.size()); ++i)
    if (Lua.Values[i] != Ref.Values[i])
      return "value " + std::to_string(i + 1) + ": Lua " + Lua.Values[i] + " where the reference has " + Ref.Values[i];
  if (Lua.Values.size() != Ref.Values.size()) return "Lua emits a different number of values";
  return std::string();
}

int CheckShapes(std::uint64_t From, int Count, const TOptions& O) {
  mkdir(O.Out.c_str(), 0755);
  std::vector<Program> progs;
  for (int i = 0; i < Count; ++i) progs.push_back(GenerateShape(From + std::uint64_t(i)));
  std::vector<const Program*> ptrs;
  for (Program& p : progs) ptrs.push_back(&p);
  const std::string work = O.Out + "/.work-" + std::to_string(getpid());
  mkdir(work.c_str(), 0755);
  std::vector<Results> results;
  const std::vector<Verdict> v = Check(ptrs, work, &results);
  int engine = 0, lua = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Program& p = progs[i];
    TLuaProgram l(Render(p, Target::Lua));
    const std::string ld = LuaDifference(l.Run(), results[i].Of[int(Target::FreePascal)]);
    if (!v[i].Diverging && !v[i].Refused && ld.empty()) continue;
    std::string report = "shape seed " + std::to_string(p.Seed) + "\n";
    if (v[i].Diverging || v[i].Refused) ++engine, report += Describe(p, results[i], v[i]);
    if (!ld.empty()) ++lua, report += ld + "\n==== Lua\n" + Render(p, Target::Lua);
    Save(O.Out + "/shape-" + std::to_string(p.Seed) + ".txt", report);
    std::printf("shape seed %llu:%s%s%s\n", (unsigned long long)p.Seed,
                v[i].Refused ? " the reference refused it;" : "", v[i].Diverging ? " the engine diverges;" : "",
                ld.empty() ? "" : (" " + ld).c_str());
  }
  std::printf("%d shapes: %d where the engine diverges from the references, %d where Lua does\n", Count, engine, lua);
  std::string rm = "rm -rf " + work;
  (void)!std::system(rm.c_str());
  return engine || lua ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--seed") o.Seed = std::strtoull(next().c_str(), nullptr, 10);
    else if (a == "--out") o.Out = next();
    else if (a == "--batch") o.Batch = std::atoi(next().c_str());
    else if (a == "--reduce") o.ReduceSeconds = std::atof(next().c_str());
    else if (a == "--run") {
      // --run TARGET FILE: what the engine emits for the file's text in one language (0..3).
      int t = std::atoi(next().c_str());
      std::ifstream f(next());
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      Outcome r = RunEngine(Target(t), text);
      for (const std::string& v : r.Values) std::printf("%s\n", v.c_str());
      std::printf("%s\n", r.End.c_str());
      return 0;
    } else if (a == "--shapes") {
      // --shapes FROM COUNT: the shape benchmark's programs of those seeds against Free Pascal
      // and Duktape, and their Lua text against the same references, so that a shape whose
      // sides disagree shows which side is wrong.
      const std::uint64_t from = std::strtoull(next().c_str(), nullptr, 10);
      const int count = std::atoi(next().c_str());
      return CheckShapes(from, count, o);
    } else if (a == "--show") {
      // --show SEED TARGET: the program's text in one target (0..5, as Target).
      Program p = Generate(std::strtoull(next().c_str(), nullptr, 10));
      int t = std::atoi(next().c_str());
      std::string text = t == int(Target::FreePascal) ? FreePascalPrelude() + RenderFreePascal(p, "Prog") + "begin Prog; end.\n"
                                                     : t == int(Target::Duktape) ? DuktapePrelude() + Render(p, Target(t)) : Render(p, Target(t));
      std::fputs(text.c_str(), stdout);
      return 0;
    }
    else o.Seconds = std::atof(a.c_str());
  }
  if (o.Seed == 0) o.Seed = std::random_device()() * 100000ull + std::uint64_t(std::time(nullptr) % 100000);
  mkdir(o.Out.c_str(), 0755);
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::uint64_t seed = o.Seed;
  long programs = 0;
  int found = 0;
  while (elapsed() < o.Seconds) {
    bool crashed = false;
    std::vector<std::uint64_t> bad = CheckBatch(seed, o.Batch, o, crashed, 600);
    if (crashed) {
      // One program at a time, to find the ones that crash or hang the engine.
      bad.clear();
      for (int i = 0; i < o.Batch; ++i) {
        bool c = false;
        std::vector<std::uint64_t> b = CheckBatch(seed + std::uint64_t(i), 1, o, c, 60);
        if (c) {
          Save(o.Out + "/seed-" + std::to_string(seed + std::uint64_t(i)) + ".txt",
               "seed " + std::to_string(seed + std::uint64_t(i)) + "\ncrashed or hung\n" + Render(Generate(seed + std::uint64_t(i)), Target::Pascal));
          ++found;
          std::printf("seed %llu: crashed or hung\n", (unsigned long long)(seed + std::uint64_t(i)));
        }
        bad.insert(bad.end(), b.begin(), b.end());
      }
    }
    for (std::uint64_t s : bad) {
      ++found;
      std::printf("seed %llu diverges: %s/seed-%llu.txt\n", (unsigned long long)s, o.Out.c_str(), (unsigned long long)s);
      std::fflush(stdout);
      ReduceOne(s, o);
    }
    seed += std::uint64_t(o.Batch);
    programs += o.Batch;
  }
  std::printf("%ld programs from seed %llu in %.0f s, %d diverging\n", programs, (unsigned long long)o.Seed, elapsed(), found);
  return found ? 1 : 0;
}
