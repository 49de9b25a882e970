// Checking a whole program against the generator's rules, and shrinking a diverging program:
// statements deleted, branches inlined, expressions replaced by a constant of their range or
// by one of their operands, for as long as the same targets still diverge.
#include "DiffRun.h"

#include <chrono>
#include <cmath>
#include <functional>

namespace kdiff {
namespace {

// Counts the StrToInt and StrToFloat calls in the whole tree. ValidStmt adds these up over a
// statement's own expressions and allows one at most.
int Raisers(const Expr& E) {
  int n = E.O == Op::Lib && (E.L == Lib::StrToInt || E.L == Lib::StrToFloat) ? 1 : 0;
  for (const Expr& a : E.A) n += Raisers(a);
  return n;
}

// Works bottom up, so Settle sees a node whose operands are settled already. E.Effects is read
// only after Settle has run on that node, and below the root it rejects the expression.
bool SettleAll(Program& P, Expr& E, bool root) {
  for (Expr& a : E.A)
    if (!SettleAll(P, a, false)) return false;
  if (!Settle(P, E)) return false;
  if (E.Effects && !root) return false;
  return true;
}

// Judges by the stored range of E, not by a value, so Settle must have run on E first. An integer
// may go into a Float target, but a float never goes into an Int one. For a text, Hi is its
// greatest length.
bool Fits(const Expr& E, Ty t) {
  Kind k = KindOf(t), e = KindOf(E.T);
  if (k == Kind::Float) {
    if (e == Kind::Int) return Magnitude(E) <= kVarBound;
    return e == Kind::Float && std::fabs(E.FLo) <= kFloatBound && std::fabs(E.FHi) <= kFloatBound;
  }
  if (k != e) return false;
  if (k == Kind::Int) return Magnitude(E) <= kVarBound;
  if (k == Kind::Str) return E.Hi <= kStrBound;
  return true;
}

bool ValidBlock(Program& P, std::vector<Stmt>& B, int fn);

// Checks one statement and then what it contains. It also settles every expression it looks at,
// which is why P is not const. fn is the index of the enclosing routine, or -1 in the main block.
bool ValidStmt(Program& P, Stmt& S, int fn) {
  int raisers = 0;
  auto expr = [&](Expr& e, bool mayEffect) {
    if (!SettleAll(P, e, true)) return false;
    if (e.Effects && !mayEffect) return false;
    raisers += Raisers(e);
    return true;
  };
  switch (S.S) {
    case St::Assign: {
      const VarDecl& v = P.Vars[S.Var];
      // An indexed assignment holds one index per dimension and then the value, so an element of a
      // two-dimensional array needs exactly three expressions.
      if (S.Indexed && int(S.X.size()) != Dims(v) + 1) return false;
      for (int d = 0; S.Indexed && d < Dims(v); ++d) {
        if (!expr(S.X[d], false) || KindOf(S.X[d].T) != Kind::Int) return false;
        std::int64_t lo = S.X[d].Lo, hi = S.X[d].Hi;
        // The whole range of the index must lie inside the dimension, not just some of it: with
        // ArrayLen 3 a range of 0..2 passes and 0..3 is rejected, since hi >= 3.
        if (Magnitude(S.X[d]) > kI32Max || lo < 0 || hi >= (d == 0 ? v.ArrayLen : v.ArrayLen2)) return false;
      }
      if (!expr(S.X.back(), !S.Indexed) || !Fits(S.X.back(), v.T)) return false;
      break;
    }
    case St::SetResult:
      // The test of fn comes first because the main block passes -1, which must not reach
      // P.Funcs[fn].
      if (fn < 0 || !expr(S.X[0], true) || !Fits(S.X[0], P.Funcs[fn].Ret)) return false;
      break;
    case St::Emit:
      if (!expr(S.X[0], true)) return false;
      break;
    case St::If: case St::While: case St::Repeat:
      if (!expr(S.X[0], false) || KindOf(S.X[0].T) != Kind::Bool) return false;
      break;
    case St::Case: {
      // A text selector takes text labels, a number numeric ones.
      const bool texts = !S.Arms.empty() && !S.Arms[0].Texts.empty();
      // The first arm decides whether the labels are texts, and each arm is then held to the same
      // kind. A case without arms counts as numeric. The arms' bodies are checked here, the Else
      // part with the other blocks at the end.
      if (!expr(S.X[0], false) || KindOf(S.X[0].T) != (texts ? Kind::Str : Kind::Int)) return false;
      for (CaseArm& a : S.Arms)
        if (a.Texts.empty() == texts || !ValidBlock(P, a.Body, fn)) return false;
      break;
    }
    case St::SetChar: {
      // The position is read three times: a literal or a variable.
      Expr& at = S.X[0];
      if (!expr(at, false) || KindOf(at.T) != Kind::Int || (at.O != Op::Lit && at.O != Op::Var)) return false;
      // Lo and Hi are both 1 only when the text is known to be exactly one character long, so the
      // replacement cannot change the length of the variable.
      if (!expr(S.X[1], false) || KindOf(S.X[1].T) != Kind::Str || S.X[1].Lo != 1 || S.X[1].Hi != 1) return false;
      if (KindOf(P.Vars[S.Var].T) != Kind::Str || P.Vars[S.Var].ArrayLen > 0) return false;
      break;
    }
    case St::MakeRows:
      if (!P.Vars[S.Var].Nested) return false;
      break;
    case St::For:
      if (!expr(S.X[0], false) || !expr(S.X[1], false)) return false;
      break;
    case St::Call: {
      const Func& f = P.Funcs[S.Fn];
      if (f.Removed || S.X.size() > f.Params.size()) return false;
      for (std::size_t i = 0; i < S.X.size(); ++i) {
        const VarDecl& p = P.Vars[f.Params[i]];
        if (!expr(S.X[i], false) || !Fits(S.X[i], p.T)) return false;
        // A by-reference argument must be a plain variable of exactly the parameter's type. Fits
        // alone would let an Int variable through for a Float parameter.
        if (p.ByRef && (S.X[i].O != Op::Var || P.Vars[S.X[i].Var].T != p.T)) return false;
      }
      // Arguments are matched from the left, so only trailing ones may be left out, and each of
      // those needs a default.
      for (std::size_t i = S.X.size(); i < f.Params.size(); ++i)
        if (!P.Vars[f.Params[i]].HasDefault) return false;
      break;
    }
    case St::Delete: case St::Insert:
      for (Expr& e : S.X)
        if (!expr(e, false)) return false;
      break;
    default: break;
  }
  // The limit holds for each statement by itself: nested statements go through their own ValidStmt
  // call with a counter starting at 0.
  if (raisers > 1) return false;
  return ValidBlock(P, S.Body, fn) && ValidBlock(P, S.Else, fn);
}

bool ValidBlock(Program& P, std::vector<Stmt>& B, int fn) {
  for (Stmt& s : B)
    if (!ValidStmt(P, s, fn)) return false;
  return true;
}

// Checks the arguments of calls inside expressions, at any depth. It reads T, the ranges and
// Effects as SettleAll left them, so it has to run after the blocks were checked.
bool ValidCalls(Program& P, Expr& E) {
  if (E.O == Op::Call) {
    const Func& f = P.Funcs[E.Fn];
    if (E.A.size() > f.Params.size()) return false;
    for (std::size_t i = 0; i < E.A.size(); ++i)
      if (!Fits(E.A[i], P.Vars[f.Params[i]].T) || E.A[i].Effects) return false;
    for (std::size_t i = E.A.size(); i < f.Params.size(); ++i)
      if (!P.Vars[f.Params[i]].HasDefault) return false;
  }
  for (Expr& a : E.A)
    if (!ValidCalls(P, a)) return false;
  return true;
}

// Every expression of the program, in a fixed order.
void EachExpr(std::vector<Stmt>& B, const std::function<void(Expr&)>& F) {
  // Candidates numbers nodes by this order in one walk and finds them again by number in another,
  // so both walks must visit alike.
  for (Stmt& s : B) {
    for (Expr& e : s.X) F(e);
    EachExpr(s.Body, F);
    EachExpr(s.Else, F);
    for (CaseArm& a : s.Arms) EachExpr(a.Body, F);
  }
}
void EachExpr(Program& P, const std::function<void(Expr&)>& F) {
  for (Func& f : P.Funcs)
    if (!f.Removed) EachExpr(f.Body, F);
  EachExpr(P.Main, F);
}
// Every node of every expression, parents before children.
void EachNode(Expr& E, const std::function<void(Expr&)>& F) {
  // F may replace E. The loop below then goes through the operands of the new node.
  F(E);
  for (Expr& a : E.A) EachNode(a, F);
}

// Every statement list of the program, in a fixed order.
void EachList(std::vector<Stmt>& B, const std::function<void(std::vector<Stmt>&)>& F) {
  // F runs before the loop, so it may replace the whole list without leaving an iterator into the
  // old one. The walk goes on into the new statements.
  F(B);
  for (Stmt& s : B) {
    EachList(s.Body, F);
    EachList(s.Else, F);
    for (CaseArm& a : s.Arms) EachList(a.Body, F);
  }
}
void EachList(Program& P, const std::function<void(std::vector<Stmt>&)>& F) {
  for (Func& f : P.Funcs)
    if (!f.Removed) EachList(f.Body, F);
  EachList(P.Main, F);
}

// Looks for calls as statements and inside expressions. The body of fn itself is skipped, so a
// routine called only by itself counts as unreferenced.
bool References(Program& P, int fn) {
  bool found = false;
  std::function<void(std::vector<Stmt>&)> scan = [&](std::vector<Stmt>& B) {
    for (Stmt& s : B) {
      if (s.S == St::Call && s.Fn == fn) found = true;
      for (Expr& e : s.X) EachNode(e, [&](Expr& n) { found = found || (n.O == Op::Call && n.Fn == fn); });
      scan(s.Body);
      scan(s.Else);
      for (CaseArm& a : s.Arms) scan(a.Body);
    }
  };
  for (int f = 0; f < int(P.Funcs.size()); ++f)
    if (f != fn && !P.Funcs[f].Removed) scan(P.Funcs[f].Body);
  scan(P.Main);
  return found;
}

// The candidates of one round, smallest change last.
std::vector<Program> Candidates(const Program& Best) {
  // The order of this list is an order of preference: Reduce takes the first candidate that still
  // diverges. Each candidate is a full copy of Best with a single edit.
  std::vector<Program> out;
  // Routines nothing calls any more.
  for (int f = 0; f < int(Best.Funcs.size()); ++f) {
    Program c = Best;
    if (c.Funcs[f].Removed || References(c, f)) continue;
    // A nested routine goes together with its parent, so a call to it from outside its own body,
    // the parent's body included, keeps both for this round.
    bool nestedUsed = false;
    for (int g = 0; g < int(c.Funcs.size()); ++g)
      if (c.Funcs[g].Parent == f && !c.Funcs[g].Removed) nestedUsed = nestedUsed || References(c, g);
    if (nestedUsed) continue;
    c.Funcs[f].Removed = true;
    for (int g = 0; g < int(c.Funcs.size()); ++g)
      if (c.Funcs[g].Parent == f) c.Funcs[g].Removed = true;
    out.push_back(std::move(c));
  }
  // Statements: delete runs of them (halves, quarters, ...), then one at a time, or put a
  // branch in place of an if, case or try.
  int lists = 0;
  {
    Program c = Best;
    EachList(c, [&](std::vector<Stmt>&) { ++lists; });
  }
  for (int l = 0; l < lists; ++l) {
    std::size_t size = 0;
    {
      Program c = Best;
      int k = 0;
      EachList(c, [&](std::vector<Stmt>& B) {
        if (k++ == l) size = B.size();
      });
    }
    // With 9 statements the runs are 4 long from 0 and 4, then 2 long from 0, 2, 4 and 6. The
    // ninth fits in no run and is left to the single deletions below, as are lists of fewer than
    // four.
    for (std::size_t chunk = size / 2; chunk >= 2; chunk /= 2) {
      for (std::size_t from = 0; from + chunk <= size; from += chunk) {
        Program c = Best;
        int k = 0;
        bool done = false;
        EachList(c, [&](std::vector<Stmt>& B) {
          if (k++ != l) return;
          std::vector<Stmt> kept;
          for (std::size_t i = 0; i < B.size(); ++i)
            if (i < from || i >= from + chunk || B[i].Essential) kept.push_back(B[i]);
          // A run made up of essential statements changes nothing. Were it offered anyway, the
          // unchanged program would diverge as before and count as progress in every round.
          done = kept.size() < B.size();
          B = std::move(kept);
        });
        if (done) out.push_back(std::move(c));
      }
    }
  }
  for (int l = 0; l < lists; ++l) {
    for (int i = 0;; ++i) {
      bool exists = false;
      // The edits are: 0 deletes the statement, 1 puts its body or first arm in its place, 2 puts
      // its Else part there, 3 drops the last arm of a case.
      for (int edit = 0; edit < 4; ++edit) {
        Program c = Best;
        int k = 0;
        bool done = false;
        EachList(c, [&](std::vector<Stmt>& B) {
          if (k++ != l || i >= int(B.size())) return;
          exists = true;
          Stmt& s = B[i];
          // exists is set by now, so the statements after an essential one still get their turn.
          if (s.Essential) return;
          std::vector<Stmt> repl;
          switch (edit) {
            case 0: break;
            case 1:
              // The branch is copied, because s lies in B and the erase below destroys it.
              if (s.S == St::If || s.S == St::Try) repl = s.Body;
              else if (s.S == St::Case && !s.Arms.empty()) repl = s.Arms[0].Body;
              else return;
              break;
            case 2:
              if ((s.S == St::If || s.S == St::Try || s.S == St::Case) && !s.Else.empty()) repl = s.Else;
              else return;
              break;
            case 3:
              if (s.S == St::Case && s.Arms.size() > 1) {
                // At least one arm stays, and the first one, which decides between text and number
                // labels, is never the one removed.
                s.Arms.pop_back();
                done = true;
              }
              return;
          }
          B.erase(B.begin() + i);
          B.insert(B.begin() + i, repl.begin(), repl.end());
          done = true;
        });
        if (done) out.push_back(std::move(c));
      }
      if (!exists) break;
    }
  }
  // Expressions: a constant of the node's range, or an operand of its kind.
  int nodes = 0;
  {
    Program c = Best;
    EachExpr(c, [&](Expr& e) { EachNode(e, [&](Expr&) { ++nodes; }); });
  }
  for (int n = 0; n < nodes; ++n) {
    // Edit 0 tries a literal, 1 the first operand and 2 the second: a + b becomes a constant, a,
    // or b.
    for (int edit = 0; edit < 3; ++edit) {
      Program c = Best;
      int k = 0;
      bool done = false;
      EachExpr(c, [&](Expr& root) {
        EachNode(root, [&](Expr& e) {
          if (k++ != n || done) return;
          if (edit == 0) {
            // A literal is not replaced by another one, or the search could swap constants without
            // getting any smaller.
            if (e.O == Op::Lit) return;
            Expr lit;
            lit.O = Op::Lit;
            lit.T = KindOf(e.T) == Kind::Int ? Ty::Int : KindOf(e.T) == Kind::Float ? Ty::Float : KindOf(e.T) == Kind::Str ? Ty::Str : Ty::Bool;
            // Prefers 1 and otherwise takes the lower end, so the constant stays in the node's
            // range: 0..5 gives 1, 3..9 gives 3, -7..0 gives -7.
            if (KindOf(e.T) == Kind::Int) lit.I = e.Lo <= 1 && 1 <= e.Hi ? 1 : e.Lo;
            else if (KindOf(e.T) == Kind::Float) lit.F = e.FLo <= 1.5 && 1.5 <= e.FHi ? 1.5 : e.FLo;
            else if (KindOf(e.T) == Kind::Str) lit.S = std::string(std::size_t(std::max<std::int64_t>(e.Lo, 0)), 'a');
            else lit.B = true;
            e = lit;
            done = true;
          } else if (int(e.A.size()) >= edit && e.O != Op::Call && e.O != Op::Elem) {
            // The copy is needed because the operand is stored inside e, which the assignment
            // overwrites.
            Expr child = e.A[edit - 1];
            if (KindOf(child.T) != KindOf(e.T)) return;
            e = child;
            done = true;
          }
        });
      });
      if (done) out.push_back(std::move(c));
    }
  }
  return out;
}

// Variables nothing names any more, with the statements that only set them.
void DropUnused(Program& P) {
  // Indexed by variable number. Every read counts, also one on the right side of an assignment, so
  // a variable set from itself, as in x := x + 1, stays.
  std::vector<bool> used(P.Vars.size(), false);
  auto mark = [&](Expr& root) { EachNode(root, [&](Expr& n) { if (n.Var >= 0) used[n.Var] = true; }); };
  EachExpr(P, mark);
  std::function<void(std::vector<Stmt>&)> stmts = [&](std::vector<Stmt>& B) {
    for (Stmt& s : B) {
      if ((s.S == St::For || s.S == St::While || s.S == St::Repeat) && s.Var >= 0) used[s.Var] = true;
      // Only a For keeps a variable number in Limit. For While and Repeat it is the count itself
      // and must not be used as an index here.
      if (s.S == St::For) used[s.Limit] = true;
      // These statements change their variable in place and are not removed below, so its
      // declaration has to stay.
      if ((s.S == St::Delete || s.S == St::Insert || s.S == St::SetChar) && s.Var >= 0) used[s.Var] = true;
      stmts(s.Body);
      stmts(s.Else);
      for (CaseArm& a : s.Arms) stmts(a.Body);
    }
  };
  for (Func& f : P.Funcs)
    if (!f.Removed) stmts(f.Body);
  stmts(P.Main);
  // Parameters stay even when nothing reads them, since calls match arguments to them by position.
  for (Func& f : P.Funcs)
    for (int v : f.Params) used[v] = true;
  // A variable only assigned is unused: its assignments go with it.
  std::function<void(std::vector<Stmt>&)> drop = [&](std::vector<Stmt>& B) {
    std::vector<Stmt> kept;
    for (Stmt& s : B) {
      // The assigned expression goes too, with whatever calls it makes. That can change what the
      // program does, so Reduce checks the result again before using it.
      if ((s.S == St::Assign || s.S == St::MakeRows) && !used[s.Var]) continue;
      drop(s.Body);
      drop(s.Else);
      for (CaseArm& a : s.Arms) drop(a.Body);
      kept.push_back(std::move(s));
    }
    B = std::move(kept);
  };
  for (Func& f : P.Funcs) drop(f.Body);
  drop(P.Main);
  auto keep = [&](std::vector<int>& L) {
    std::vector<int> k;
    for (int v : L)
      if (used[v]) k.push_back(v);
    L = std::move(k);
  };
  keep(P.Globals);
  for (Func& f : P.Funcs) keep(f.Locals);
}

}  // namespace

// The blocks come first because they settle the ranges and effects that ValidCalls reads. P is
// changed by this even when the answer is false.
bool Valid(Program& P) {
  for (int f = 0; f < int(P.Funcs.size()); ++f)
    if (!P.Funcs[f].Removed && !ValidBlock(P, P.Funcs[f].Body, f)) return false;
  if (!ValidBlock(P, P.Main, -1)) return false;
  bool ok = true;
  EachExpr(P, [&](Expr& e) { ok = ok && ValidCalls(P, e); });
  return ok;
}

// Greedy search: each round starts from the best program so far and ends at the first smaller one
// accepted. Seconds is looked at between rounds and batches only, so a running Check is waited for
// and the call can take longer. If nothing smaller is accepted, P comes back as it was.
Program Reduce(const Program& P, std::uint32_t Diverging, const std::string& WorkDir, double Seconds) {
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  Program best = P;
  {
    // Unused variables first: the rest of the search reads shorter programs.
    Program c = P;
    DropUnused(c);
    std::vector<const Program*> one{&c};
    if (Valid(c)) {
      std::vector<Verdict> v = Check(one, WorkDir);
      // Each wanted bit must still be set, and further ones do no harm: for a Diverging of 5, a
      // verdict of 7 is accepted and one of 4 is not.
      if (!v[0].Refused && (v[0].Diverging & Diverging) == Diverging) best = c;
    }
  }
  bool progress = true;
  while (progress && elapsed() < Seconds) {
    progress = false;
    std::vector<Program> cands = Candidates(best);
    std::vector<Program> valid;
    for (Program& c : cands)
      if (Valid(c)) valid.push_back(std::move(c));
    // Candidates are checked 48 at a time, so 100 of them take batches of 48, 48 and 4. Batches
    // after a success are skipped, as their programs derive from the old best. valid must not grow
    // from here on, because batch points into it.
    for (std::size_t from = 0; from < valid.size() && !progress && elapsed() < Seconds; from += 48) {
      std::vector<const Program*> batch;
      for (std::size_t i = from; i < valid.size() && i < from + 48; ++i) batch.push_back(&valid[i]);
      std::vector<Verdict> v = Check(batch, WorkDir);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].Refused && (v[i].Diverging & Diverging) == Diverging) {
          best = *batch[i];
          progress = true;
          break;
        }
      }
    }
  }
  // The search may have deleted the last reads of a variable, so unused ones are dropped once
  // more, even when the time is up. If the tidied program fails a check, best is returned instead.
  Program tidy = best;
  DropUnused(tidy);
  if (Valid(tidy)) {
    std::vector<const Program*> one{&tidy};
    std::vector<Verdict> v = Check(one, WorkDir);
    if (!v[0].Refused && (v[0].Diverging & Diverging) == Diverging) return tidy;
  }
  return best;
}

}  // namespace kdiff
