// A fixed set of random programs in the four script languages agrees value by value with the
// same programs in Free Pascal (the typed languages) and Duktape (JScript). New seeds run
// through tools/differential.sh. The shape benchmark's loop bodies agree with the same
// references, and their Lua texts (the benchmark's peer) with Free Pascal.
#include "DiffRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace kdiff;

namespace {

std::string WorkDir() {
  std::string dir = ::testing::TempDir() + "kelm-differential-" + std::to_string(getpid());
  std::string cmd = "mkdir -p " + dir;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return dir;
}

// Seeds [From, From + Count): every program valid by the generator's own rules, and every
// target's values equal to its reference's.
void CheckSeeds(std::uint64_t From, int Count) {
  std::vector<Program> progs;
  for (int i = 0; i < Count; ++i) {
    progs.push_back(Generate(From + std::uint64_t(i)));
    ASSERT_TRUE(Valid(progs.back())) << "seed " << From + std::uint64_t(i);
  }
  std::vector<const Program*> ptrs;
  for (Program& p : progs) ptrs.push_back(&p);
  std::vector<Results> results;
  std::string dir = WorkDir();
  std::vector<Verdict> v = Check(ptrs, dir, &results);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  int agreed = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_FALSE(v[i].Refused) << Describe(progs[i], results[i], v[i]);
    EXPECT_EQ(v[i].Diverging, 0u) << Describe(progs[i], results[i], v[i]);
    agreed += v[i].Diverging == 0 && !v[i].Refused;
  }
  // The programs say something: most run to their end and emit values on the way.
  int emitted = 0;
  for (const Results& r : results) {
    const Outcome& o = r.Of[int(Target::FreePascal)];
    emitted += o.End == "end" && o.Values.size() > 3;
  }
  EXPECT_GT(emitted, Count * 2 / 3);
  EXPECT_EQ(agreed, Count);
}

}  // namespace

TEST(ScriptDifferential, SeedsOneToTwoHundredFiftyAgree) { CheckSeeds(1, 250); }

TEST(ScriptDifferential, SeedsFromAMillionAgree) { CheckSeeds(1000000, 250); }

// Whether the statements hold one of kind S, or (Dims > 0) an indexed assignment of that many
// dimensions.
bool Holds(const Program& P, const std::vector<Stmt>& B, St S, int Dims = 0) {
  for (const Stmt& s : B) {
    if (s.S == S && (Dims == 0 || (s.Indexed && kdiff::Dims(P.Vars[s.Var]) == Dims))) return true;
    if (Holds(P, s.Body, S, Dims) || Holds(P, s.Else, S, Dims)) return true;
    for (const CaseArm& a : s.Arms)
      if (Holds(P, a.Body, S, Dims)) return true;
  }
  return false;
}

// The benchmark's fixed seeds (1 to 20) and more: every shape valid by the generator's rules, its
// four texts equal to their references, its Lua text equal to Free Pascal, run to the end; and
// the grammar's shapes reach two-dimensional arrays, case, try and while loops in the body.
TEST(ScriptDifferential, ShapesAgreeWithTheReferencesAndLua) {
  const int count = 60;
  std::vector<Program> progs;
  for (int i = 1; i <= count; ++i) {
    progs.push_back(GenerateShape(std::uint64_t(i)));
    ASSERT_TRUE(Valid(progs.back())) << "seed " << i;
  }
  std::vector<const Program*> ptrs;
  for (Program& p : progs) ptrs.push_back(&p);
  std::vector<Results> results;
  std::string dir = WorkDir();
  std::vector<Verdict> v = Check(ptrs, dir, &results);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  int twoDims = 0, cases = 0, tries = 0, whiles = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Program& p = progs[i];
    EXPECT_FALSE(v[i].Refused) << Describe(p, results[i], v[i]);
    EXPECT_EQ(v[i].Diverging, 0u) << Describe(p, results[i], v[i]);
    const Outcome& fp = results[i].Of[int(Target::FreePascal)];
    EXPECT_EQ(fp.End, "end") << Describe(p, results[i], v[i]);
    const std::string lua = Render(p, Target::Lua);
    TLuaProgram l(lua);
    Outcome o = l.Run();
    EXPECT_EQ(o.End, "end") << "seed " << p.Seed << "\n" << lua;
    EXPECT_EQ(o.Values, fp.Values) << "seed " << p.Seed << "\n" << lua;
    // The body: the counted loop among the main program's statements.
    std::vector<Stmt> body;
    for (const Stmt& s : p.Main)
      if (s.S == St::For) body = s.Body;
    ASSERT_FALSE(body.empty()) << "seed " << p.Seed;
    twoDims += Holds(p, body, St::Assign, 2);
    cases += Holds(p, body, St::Case);
    tries += Holds(p, body, St::Try);
    whiles += Holds(p, body, St::While);
  }
  EXPECT_GT(twoDims, count / 10);
  EXPECT_GT(cases, count / 10);
  EXPECT_GT(tries, count / 10);
  EXPECT_GT(whiles, count / 10);
}
