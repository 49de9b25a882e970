// A fixed set of random programs in the four script languages agrees value by value with the
// same programs in Free Pascal (the typed languages) and Duktape (JScript). New seeds run
// through tools/differential.sh. The shape benchmark's loop bodies agree with the same
// references, and their Lua texts (the benchmark's peer) with Free Pascal.
#include "DiffRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

// Seeds [From, From + Count) of Make (Generate or GenerateShape): every program valid by the
// generator's own rules, and every target's values equal to its reference's. The programs and
// their outcomes, for more checks.
void CheckPrograms(const std::vector<std::uint64_t>& Seeds, Program (*Make)(std::uint64_t), std::vector<Program>& Progs,
                   std::vector<Results>& Out) {
  const int Count = int(Seeds.size());
  for (std::uint64_t seed : Seeds) {
    Progs.push_back(Make(seed));
    ASSERT_TRUE(Valid(Progs.back())) << "seed " << seed;
  }
  std::vector<const Program*> ptrs;
  for (Program& p : Progs) ptrs.push_back(&p);
  std::string dir = WorkDir();
  std::vector<Verdict> v = Check(ptrs, dir, &Out);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  int agreed = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_FALSE(v[i].Refused) << Describe(Progs[i], Out[i], v[i]);
    EXPECT_EQ(v[i].Diverging, 0u) << Describe(Progs[i], Out[i], v[i]);
    agreed += v[i].Diverging == 0 && !v[i].Refused;
  }
  EXPECT_EQ(agreed, Count);
}

std::vector<std::uint64_t> SeedRange(std::uint64_t From, int Count) {
  std::vector<std::uint64_t> seeds;
  for (int i = 0; i < Count; ++i) seeds.push_back(From + std::uint64_t(i));
  return seeds;
}

// The productions the grammar gained lately, each a statement test: writes through two indexes
// of a Variant holding an array of rows and of a declared array indexed in two brackets,
// characters of texts written, a case of text labels, a scan with Pos and Copy, a call with
// five or more arguments.
struct TProduction {
  const char* What;
  std::function<bool(const Program&, const Stmt&)> Is;
};

bool ManyArguments(const Expr& E) {
  if (E.O == Op::Call && E.A.size() >= 5) return true;
  for (const Expr& a : E.A)
    if (ManyArguments(a)) return true;
  return false;
}

const TProduction kProductions[] = {
    {"a write through the rows of a Variant",
     [](const Program& P, const Stmt& S) { return S.S == St::Assign && S.Indexed && !S.Essential && P.Vars[S.Var].Nested; }},
    {"a write through two brackets of a declared array",
     [](const Program& P, const Stmt& S) { return S.S == St::Assign && S.Indexed && !S.Essential && P.Vars[S.Var].Chained; }},
    {"a character written", [](const Program&, const Stmt& S) { return S.S == St::SetChar; }},
    {"a case of text labels",
     [](const Program&, const Stmt& S) { return S.S == St::Case && !S.Arms.empty() && !S.Arms[0].Texts.empty(); }},
    {"a scan with Pos and Copy",
     [](const Program&, const Stmt& S) {
       return S.S == St::While && S.X[0].O == Op::Gt && S.X[0].A[0].O == Op::Lib && S.X[0].A[0].L == Lib::Pos;
     }},
    {"a call with five or more arguments",
     [](const Program&, const Stmt& S) {
       if (S.S == St::Call && S.X.size() >= 5) return true;
       for (const Expr& x : S.X)
         if (ManyArguments(x)) return true;
       return false;
     }},
};

// Whether a statement of B, or one nested in it, is a production.
bool Reaches(const Program& P, const std::vector<Stmt>& B, const TProduction& Production) {
  for (const Stmt& s : B) {
    if (Production.Is(P, s) || Reaches(P, s.Body, Production) || Reaches(P, s.Else, Production)) return true;
    for (const CaseArm& a : s.Arms)
      if (Reaches(P, a.Body, Production)) return true;
  }
  return false;
}

// Each production in more than a twentieth of the programs and of the shapes' bodies (of two to
// five statements): often enough that the fixed seeds test each of them many times over.
void ExpectProductions(const std::vector<Program>& Progs, bool ShapeBodies) {
  for (const TProduction& production : kProductions) {
    int reached = 0;
    for (const Program& p : Progs) {
      bool r = false;
      if (ShapeBodies) {
        for (const Stmt& s : p.Main)
          if (s.S == St::For) r = Reaches(p, s.Body, production);
      } else {
        r = Reaches(p, p.Main, production);
        for (const Func& f : p.Funcs) r = r || Reaches(p, f.Body, production);
      }
      reached += r;
    }
    EXPECT_GT(reached, int(Progs.size()) / 20) << production.What;
  }
}

void CheckSeeds(std::uint64_t From, int Count) {
  std::vector<Program> progs;
  std::vector<Results> results;
  CheckPrograms(SeedRange(From, Count), Generate, progs, results);
  ExpectProductions(progs, false);
  // The programs say something: most run to their end and emit values on the way.
  int emitted = 0;
  for (const Results& r : results) {
    const Outcome& o = r.Of[int(Target::FreePascal)];
    emitted += o.End == "end" && o.Values.size() > 3;
  }
  EXPECT_GT(emitted, Count * 2 / 3);
}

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

// The shapes' Lua texts (the benchmark's peer) run to their end with Free Pascal's values.
void CheckLuaAgrees(const std::vector<Program>& Progs, const std::vector<Results>& Results) {
  ASSERT_EQ(Results.size(), Progs.size());
  for (std::size_t i = 0; i < Progs.size(); ++i) {
    const Program& p = Progs[i];
    const Outcome& fp = Results[i].Of[int(Target::FreePascal)];
    EXPECT_EQ(fp.End, "end") << "seed " << p.Seed << "\n" << RenderFreePascal(p, "Prog");
    // As written, and as the peer of a typed and of the untyped language (logic reordered).
    for (const std::string& lua :
         {Render(p, Target::Lua), RenderLuaPeer(p, Target::Pascal), RenderLuaPeer(p, Target::JScript)}) {
      TLuaProgram l(lua);
      Outcome o = l.Run();
      EXPECT_EQ(o.End, "end") << "seed " << p.Seed << "\n" << lua;
      EXPECT_EQ(o.Values, fp.Values) << "seed " << p.Seed << "\n" << lua;
    }
  }
}

}  // namespace

TEST(ScriptDifferential, SeedsOneToTwoHundredFiftyAgree) { CheckSeeds(1, 250); }

TEST(ScriptDifferential, SeedsFromAMillionAgree) { CheckSeeds(1000000, 250); }

// The benchmark's fixed seeds (1 to 20) and more: every shape valid by the generator's rules, its
// four texts equal to their references, its Lua text equal to Free Pascal, run to the end; and
// the grammar's shapes reach two-dimensional arrays, case, try and while loops in the body, and
// the productions above.
TEST(ScriptDifferential, ShapesAgreeWithTheReferencesAndLua) {
  const int count = 60;
  std::vector<Program> progs;
  std::vector<Results> results;
  CheckPrograms(SeedRange(1, count), GenerateShape, progs, results);
  CheckLuaAgrees(progs, results);
  int twoDims = 0, cases = 0, tries = 0, whiles = 0;
  for (std::size_t i = 0; i < progs.size(); ++i) {
    const Program& p = progs[i];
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
  ExpectProductions(progs, true);
}

// Shapes whose CompareText meets texts that the collation orders otherwise than their bytes
// (punctuation and digits before letters, a backslash before a tilde): the script's value is
// Free Pascal's, and Lua's text must order them the same way.
TEST(ScriptDifferential, ShapesComparingTextsByCollationAgreeInLua) {
  std::vector<Program> progs;
  std::vector<Results> results;
  CheckPrograms({7027, 7101, 7509, 7720, 8025, 8055, 8219}, GenerateShape, progs, results);
  CheckLuaAgrees(progs, results);
}

// Texts with Chinese characters (kdiff::WideTexts): Free Pascal reads them as UnicodeString,
// Lua through its utf8 library, Duktape as JavaScript does, and the four languages, which
// index a text by character, agree with them; Lua's shapes agree with Free Pascal.
TEST(ScriptDifferential, ShapesWithChineseTextsAgreeAmongTheReferences) {
  std::vector<Program> progs;
  for (std::uint64_t seed = 1; progs.size() < 30; ++seed)
    if (Program p = GenerateShape(seed); p.Wide) progs.push_back(std::move(p));
  // Most hold a Chinese character in a literal (in Lua's text, its UTF-8 bytes escaped).
  int chinese = 0;
  for (const Program& p : progs) chinese += Render(p, Target::Lua).find("\\xE") != std::string::npos;
  EXPECT_GT(chinese, int(progs.size()) / 2);
  std::vector<const Program*> ptrs;
  for (Program& p : progs) ptrs.push_back(&p);
  std::string dir = WorkDir();
  std::vector<Results> results;
  std::vector<Verdict> v = Check(ptrs, dir, &results);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_FALSE(v[i].Refused) << Describe(progs[i], results[i], v[i]);
    EXPECT_EQ(v[i].Diverging, 0u) << Describe(progs[i], results[i], v[i]);
  }
  CheckLuaAgrees(progs, results);
}

