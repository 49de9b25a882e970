// Locals in frames: a call that starts while another call of its procedure runs keeps its
// locals in a frame of its own. What reads a local by name (a debugger's watch, a nested
// routine, a host calling back in) sees the call running now; every way out of a call, errors
// included, leaves the calls below it with their own values and hands the frame back.
#include "ScriptTestUtil.h"
#include "core/StrUtils.h"
#include "core/Variant.h"

namespace {

// The procedure of the name in the script, compiled.
TfsProcVariable* Proc(TfsScript& S, const String& Name) { return dynamic_cast<TfsProcVariable*>(S.LookupName(Name)); }

}  // namespace

// Stopped at a line inside the recursion, an evaluated expression reads the locals of the
// call that stopped; a call the watch makes of the same function runs in a frame of its own
// and leaves the stopped call's values alone.
TEST(ScriptFrames, AStopInsideRecursionSeesTheLocalsOfThatCall) {
  auto s = NewTestScript();
  const String source =
      "function F(n: Integer): Integer;\r\n"
      "var k: String; r: Integer;\r\n"
      "begin\r\n"
      "  k := 'k' + IntToStr(n);\r\n"
      "  if n > 0 then r := F(n - 1) * 10 + n else r := 0;\r\n"
      "  Result := r; k := k + '.'\r\n"
      "end;\r\n"
      "begin Emit(F(3)) end.";
  std::vector<String> seen;
  s->SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript*, const String&, const String& Pos) {
    if (Pos != "6:3") return;
    seen.push_back(VarToStr(s->EvaluateExpression("F(2)")));
    seen.push_back(VarToStr(s->EvaluateExpression("k + '/' + IntToStr(n) + '/' + IntToStr(r)")));
  }));
  EXPECT_EQ(RunScript(*s, source), "123");
  EXPECT_EQ(seen, (std::vector<String>{"12", "k0/0/0", "12", "k1/1/1", "12", "k2/2/12", "12", "k3/3/123"}));
  // After the run the host reads the outermost call's last values by name.
  EXPECT_EQ(VarToStr(Proc(*s, "F")->LocalProgram()->LookupName("k")->FetchValue()), "k3.");
  EXPECT_EQ(Proc(*s, "F")->FrameDepth(), 0);
}

// A routine declared inside another reads the locals of the call of its enclosing routine that
// runs now, in every language that nests routines.
TEST(ScriptFrames, ANestedRoutineReadsTheEnclosingCallRunningNow) {
  const struct {
    const char* Language;
    const char* Source;
  } cases[] = {
      {"PascalScript",
       "function Outer(n: Integer): Integer;\r\nvar k: Integer;\r\n"
       "  function Inner: Integer; begin Result := k + n end;\r\n"
       "begin k := n * 10; if n > 0 then Result := Outer(n - 1) + Inner else Result := Inner end;\r\n"
       "begin Emit(Outer(2)) end."},
      {"BasicScript",
       "Function Outer(n)\r\n Dim k\r\n Function Inner()\r\n  Return k + n\r\n End Function\r\n k = n * 10\r\n"
       " If n > 0 Then Return Outer(n - 1) + Inner()\r\n Return Inner()\r\nEnd Function\r\nEmit(Outer(2))"},
      {"JScript",
       "function Outer(n) {\r\n var k;\r\n function Inner() { return k + n; }\r\n k = n * 10;\r\n"
       " if (n > 0) return Outer(n - 1) + Inner();\r\n return Inner();\r\n}\r\nEmit(Outer(2));"},
  };
  // Outer(0) is 0, Outer(1) 0 + 11, Outer(2) 11 + 22.
  for (const auto& c : cases) {
    auto s = NewTestScript();
    s->SetSyntaxType(c.Language);
    EXPECT_EQ(RunScript(*s, c.Source), "33") << c.Language;
  }
}

// A host function that calls back into the procedure running now: the call it makes gets a
// frame of its own, so the running call goes on with its locals; var parameters come back
// from the inner call's frame.
TEST(ScriptFrames, AHostCallingBackInLeavesTheRunningCallAlone) {
  auto s = NewTestScript();
  TfsScript* script = s.get();
  s->RegisterFunction("function Again(n: Integer): Integer",
                      [script](TObject*, TClass, const String&, TfsMethodHelper* C) {
                        return script->InvokeFunction("P", VarArrayOf({C->ParamValue(0)}));
                      });
  s->RegisterFunction("function Twice(n: Integer): Integer",
                      [script](TObject*, TClass, const String&, TfsMethodHelper* C) {
                        Variant params = VarArrayOf({Variant(0), C->ParamValue(0)});
                        script->InvokeFunctionVarParams("Dbl", params);
                        return params.GetElement({0});
                      });
  EXPECT_EQ(RunScript(*s,
                      "function P(n: Integer): Integer; var k: Integer;\r\n"
                      "begin k := n * 10; if n > 0 then Result := Again(n - 1) + k else Result := k end;\r\n"
                      "procedure Dbl(var r: Integer; n: Integer); var k: Integer;\r\n"
                      "begin k := n; if n > 0 then r := Twice(n - 1) + 2 * k else r := 0 end;\r\n"
                      "var x: Integer;\r\n"
                      "begin Emit(P(3)); Dbl(x, 3); Emit(x) end."),
            "60|12");
  EXPECT_EQ(Proc(*s, "P")->FrameDepth(), 0);
  EXPECT_EQ(Proc(*s, "Dbl")->FrameDepth(), 0);
}

// An error raised while a recursive call's arguments are evaluated, or in its body, leaves the
// frames it took handed back: the calls go on right afterwards, from every depth.
TEST(ScriptFrames, ErrorsHandTheFramesBack) {
  auto s = NewTestScript();
  s->RegisterFunction("function Boom(n, At: Integer): Integer", [](TObject*, TClass, const String&, TfsMethodHelper* C) {
    if (C->ParamValue(0).AsInteger() == C->ParamValue(1).AsInteger()) throw Exception("boom");
    return C->ParamValue(0);
  });
  EXPECT_EQ(RunScript(*s,
                      "function F(n, At: Integer): Integer; var k: Integer; t: String;\r\n"
                      "begin k := n; t := IntToStr(n);\r\n"
                      "  if n = 0 then Result := 0 else Result := F(Boom(n, At) - 1, At) + k;\r\n"
                      "  if At = -2 then RaiseException(t)\r\n"
                      "end;\r\n"
                      "begin\r\n"
                      "  try Emit(F(4, 2)) except Emit('in an argument') end;\r\n"
                      "  try Emit(F(4, -2)) except Emit('in the body') end;\r\n"
                      "  Emit(F(4, -1)); Emit(F(3, 1))\r\n"
                      "end."),
            "raised: boom after in an argument|in the body|10");
  EXPECT_EQ(Proc(*s, "F")->FrameDepth(), 0);
}

// Recursion as deep as a host's depth guard lets it go keeps every call's locals; one call
// more is refused (with the stack overflow error, ScriptProgram.RunawayRecursionAndEndlessLoops),
// and the procedure runs as deep again afterwards.
TEST(ScriptFrames, RecursionUpToTheDepthGuard) {
  auto s = NewTestScript();
  s->SetMaxCallDepth(1000);
  const String source =
      "function D(n: Integer; s: String): Integer; var t: String; k: Integer;\r\n"
      "begin t := s + 'x'; k := n;\r\n"
      "  if n = 0 then Result := Length(t) else Result := D(n - 1, t) + k;\r\n"
      "  if Length(t) <> Length(s) + 1 then Result := -1\r\n"
      "end;\r\n"
      "begin\r\n"
      "  Emit(D(999, ''));\r\n"
      "  try D(1000, '') except Emit('refused') end;\r\n"
      "  Emit(D(999, ''))\r\n"
      "end.";
  // 1000 calls: the leaf's text is 1000 long, and 0 + 1 + ... + 999 is 499500.
  EXPECT_EQ(RunScript(*s, source), "500500|refused|500500");
  EXPECT_EQ(Proc(*s, "D")->FrameDepth(), 0);
}
