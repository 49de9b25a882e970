// A raise caught by a try/except of its own routine travels to it as a flag, not as a C++
// exception: these programs put such raises where the flag must stop loops, run finally
// handlers in order, give way to a handler's own raise, meet an exit and a recursion, and
// leave the routine where nothing catches them. Each is written once and run in the four
// languages; Free Pascal and Duktape, running the same program, give the expected values.
#include "DiffRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace kdiff;

namespace {

// ---- a small hand for writing programs

Expr VarOf(int V) {
  Expr e;
  e.O = Op::Var, e.Var = V;
  return e;
}

Expr Binary(Op O, Expr A, Expr B) {
  Expr e;
  e.O = O, e.A = {std::move(A), std::move(B)};
  return e;
}

Stmt EmitOf(Expr E) {
  Stmt s;
  s.S = St::Emit, s.X = {std::move(E)};
  return s;
}
Stmt EmitInt(std::int64_t V) { return EmitOf(Lit(V)); }

Stmt RaiseOf(const char* Msg) {
  Stmt s;
  s.S = St::Raise, s.Msg = Msg;
  return s;
}

Stmt IfThen(Expr Cond, std::vector<Stmt> Body) {
  Stmt s;
  s.S = St::If, s.X = {std::move(Cond)}, s.Body = std::move(Body);
  return s;
}

Stmt TryOf(std::vector<Stmt> Body, std::vector<Stmt> Handler, bool Finally) {
  Stmt s;
  s.S = St::Try, s.Body = std::move(Body), s.Else = std::move(Handler), s.Finally = Finally;
  return s;
}

Stmt Plain(St Kind) {
  Stmt s;
  s.S = Kind;
  return s;
}

Stmt CallOf(int Fn, std::vector<Expr> Args) {
  Stmt s;
  s.S = St::Call, s.Fn = Fn, s.X = std::move(Args);
  return s;
}

// Declares variables into a program: globals, or a routine's locals and parameters.
struct TWriter {
  Program P;

  int Var(const char* Name, int Owner = -1, bool Param = false) {
    VarDecl v;
    v.Name = Name, v.T = Ty::Int, v.Owner = Owner, v.Param = Param;
    P.Vars.push_back(v);
    const int id = int(P.Vars.size()) - 1;
    if (Owner < 0) P.Globals.push_back(id);
    else if (Param) P.Funcs[Owner].Params.push_back(id);
    else P.Funcs[Owner].Locals.push_back(id);
    return id;
  }
  // A for loop from From to To over a new loop variable (with its end's copy); Body gets the
  // variable.
  template <class F> Stmt For(const char* Name, std::int64_t From, std::int64_t To, int Owner, F Body) {
    VarDecl v;
    v.Name = Name, v.T = Ty::Int, v.Owner = Owner, v.LoopVar = true, v.MainOnly = Owner < 0;
    P.Vars.push_back(v);
    const int id = int(P.Vars.size()) - 1;
    VarDecl e;
    e.Name = std::string(Name) + "e", e.T = Ty::Int, e.Owner = Owner, e.Counter = true, e.MainOnly = Owner < 0;
    P.Vars.push_back(e);
    const int end = int(P.Vars.size()) - 1;
    for (int k : {id, end}) {
      if (Owner < 0) P.Globals.push_back(k);
      else P.Funcs[Owner].Locals.push_back(k);
    }
    Stmt s;
    s.S = St::For, s.Var = id, s.Limit = end, s.X = {Lit(From), Lit(To)};
    s.Body = Body(id);
    return s;
  }
  int Procedure(const char* Name) {
    Func f;
    f.Name = Name, f.IsFunction = false, f.Pure = false;
    P.Funcs.push_back(f);
    return int(P.Funcs.size()) - 1;
  }
};

struct TCase {
  const char* What;
  Program P;
  // What Free Pascal must print, worked out by hand from the program: the values, then the end.
  std::vector<std::string> Values;
  const char* End;
};

std::vector<std::string> Numbers(std::initializer_list<int> Values) {
  std::vector<std::string> out;
  for (int v : Values) out.push_back(EmittedNumber(v));
  return out;
}

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  {
    // Loops inside the protected block leave; the loop around the try goes on.
    TWriter w;
    w.P.Main.push_back(w.For("i", 1, 4, -1, [&](int i) {
      std::vector<Stmt> inner{w.For("j", 1, 3, -1, [&](int j) {
        return std::vector<Stmt>{IfThen(Binary(Op::Eq, VarOf(j), VarOf(i)), {RaiseOf("boom")}), EmitOf(VarOf(j))};
      })};
      inner.push_back(EmitInt(100));
      return std::vector<Stmt>{TryOf(inner, {EmitOf(Binary(Op::Sub, Lit(0), VarOf(i)))}, false), EmitOf(VarOf(i))};
    }));
    cases.push_back({"loops leave", w.P, Numbers({-1, 1, 1, -2, 2, 1, 2, -3, 3, 1, 2, 3, 100, 4}), "end"});
  }
  {
    // Finally handlers run inner first, each once, before the except handler.
    TWriter w;
    std::vector<Stmt> innermost{EmitInt(1), RaiseOf("a"), EmitInt(99)};
    std::vector<Stmt> middle{TryOf(innermost, {EmitInt(2)}, true), EmitInt(98)};
    w.P.Main = {TryOf({TryOf(middle, {EmitInt(3)}, true)}, {EmitInt(4)}, false), EmitInt(5)};
    cases.push_back({"finally order", w.P, Numbers({1, 2, 3, 4, 5}), "end"});
  }
  {
    // A finally handler that raises and catches an error of its own lets the block's error go
    // on; an except handler's raise goes out to the try around it.
    TWriter w;
    std::vector<Stmt> handler{TryOf({RaiseOf("b")}, {EmitInt(1)}, false), EmitInt(2)};
    std::vector<Stmt> inner{TryOf({RaiseOf("a")}, handler, true), EmitInt(99)};
    std::vector<Stmt> middle{TryOf(inner, {EmitInt(3), RaiseOf("c"), EmitInt(97)}, false), EmitInt(96)};
    w.P.Main = {TryOf(middle, {EmitInt(4)}, false), EmitInt(5)};
    cases.push_back({"handlers raise", w.P, Numbers({1, 2, 3, 4, 5}), "end"});
  }
  {
    // A finally handler's raise replaces the exit it interrupted; the except after it catches,
    // and the routine goes on past it.
    TWriter w;
    const int r = w.Procedure("R");
    w.P.Funcs[r].Body = {
        TryOf({TryOf({EmitInt(1), Plain(St::Exit), EmitInt(99)}, {EmitInt(2), RaiseOf("f"), EmitInt(98)}, true),
               EmitInt(97)},
              {EmitInt(3)}, false),
        EmitInt(4)};
    w.P.Main = {CallOf(r, {}), EmitInt(5)};
    cases.push_back({"raise in finally after exit", w.P, Numbers({1, 2, 3, 4, 5}), "end"});
  }
  {
    // A break pending while a finally handler runs, and a raise through finally handlers in a
    // loop: the handler of each round runs, the loop leaves at the raise.
    TWriter w;
    w.P.Main = {TryOf({w.For("i", 1, 3, -1,
                             [&](int i) {
                               return std::vector<Stmt>{TryOf({IfThen(Binary(Op::Eq, VarOf(i), Lit(2)), {RaiseOf("x")}),
                                                               EmitOf(VarOf(i))},
                                                              {EmitOf(Binary(Op::Mul, VarOf(i), Lit(10)))}, true)};
                             }),
                       EmitInt(99)},
                      {EmitInt(-1)}, false),
                w.For("k", 1, 3, -1,
                      [&](int k) {
                        return std::vector<Stmt>{
                            TryOf({IfThen(Binary(Op::Eq, VarOf(k), Lit(2)), {Plain(St::Break)}), EmitOf(VarOf(k))},
                                  {EmitOf(Binary(Op::Add, VarOf(k), Lit(50)))}, true)};
                      }),
                EmitInt(7)};
    cases.push_back({"finally in loops", w.P, Numbers({1, 10, 20, -1, 1, 51, 52, 7}), "end"});
  }
  {
    // A raise in a called routine that catches nothing goes out of it to the caller's try; a
    // recursive routine whose every call has a try catches in the call that raised (Q(4) calls
    // Q(2), Q(1), Q(0)).
    TWriter w;
    const int q = w.Procedure("Q");
    const int d = w.Var("d", q, true);
    w.P.Funcs[q].Body = {TryOf({IfThen(Binary(Op::Gt, VarOf(d), Lit(0)), {CallOf(q, {Binary(Op::IDiv, VarOf(d), Lit(2))})}),
                                IfThen(Binary(Op::Eq, VarOf(d), Lit(2)), {RaiseOf("deep")}), EmitOf(VarOf(d))},
                               {EmitOf(Binary(Op::Sub, Lit(0), VarOf(d)))}, false)};
    const int p = w.Procedure("P");
    const int n = w.Var("n", p, true);
    w.P.Funcs[p].Body = {IfThen(Binary(Op::Gt, VarOf(n), Lit(1)), {RaiseOf("up")}), EmitOf(VarOf(n))};
    w.P.Main = {CallOf(q, {Lit(4)}),
                w.For("i", 1, 3, -1,
                      [&](int i) {
                        return std::vector<Stmt>{TryOf({CallOf(p, {VarOf(i)}), EmitInt(10)}, {EmitInt(-10)}, false)};
                      }),
                EmitInt(5)};
    cases.push_back({"calls", w.P, Numbers({0, 1, -2, 4, 1, 10, -10, -10, 5}), "end"});
  }
  {
    // What nothing catches ends the run with its text: through a finally, and out of an except
    // handler.
    TWriter w;
    w.P.Main = {TryOf({EmitInt(1), RaiseOf("gone"), EmitInt(99)}, {EmitInt(2)}, true), EmitInt(98)};
    cases.push_back({"uncaught through finally", w.P, Numbers({1, 2}), "raised:gone"});
    TWriter v;
    v.P.Main = {TryOf({TryOf({RaiseOf("a")}, {EmitInt(1), RaiseOf("b")}, false)}, {EmitInt(2)}, true), EmitInt(98)};
    cases.push_back({"uncaught out of a handler", v.P, Numbers({1, 2}), "raised:b"});
  }
  return cases;
}

}  // namespace

TEST(ScriptRaiseFlow, EveryLanguageAgreesWithTheReferences) {
  std::vector<TCase> cases = Cases();
  std::vector<const Program*> progs;
  for (TCase& c : cases) {
    ASSERT_TRUE(Valid(c.P)) << c.What << "\n" << RenderFreePascal(c.P, "Prog");
    progs.push_back(&c.P);
  }
  const std::string dir = ::testing::TempDir() + "kelm-raise-flow-" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  std::vector<Results> results;
  std::vector<Verdict> verdicts = Check(progs, dir, &results);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  ASSERT_EQ(verdicts.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].What);
    const Outcome& fp = results[i].Of[int(Target::FreePascal)];
    // The reference does what the program says.
    EXPECT_EQ(fp.Values, cases[i].Values) << RenderFreePascal(cases[i].P, "Prog");
    EXPECT_EQ(fp.End, cases[i].End);
    EXPECT_FALSE(verdicts[i].Refused) << Describe(cases[i].P, results[i], verdicts[i]);
    EXPECT_EQ(verdicts[i].Diverging, 0u) << Describe(cases[i].P, results[i], verdicts[i]);
  }
}
