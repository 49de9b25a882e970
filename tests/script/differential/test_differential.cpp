// A fixed set of random programs in the four script languages agrees value by value with the
// same programs in Free Pascal (the typed languages) and Duktape (JScript). New seeds run
// through tools/differential.sh.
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
