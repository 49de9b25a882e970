// The runners: the engine in its four languages, Free Pascal (one compile for a batch of
// programs) and Duktape; and the comparison of their values.
#include "DiffRun.h"

#include "script/fs_iinterpreter.h"
#include "core/StrUtils.h"
#include "core/StringList.h"

#include <duktape.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace kdiff {
namespace {

// Leaves printable ASCII only, so each value fits on one line of the Free Pascal output: a line
// feed becomes \x0A. The backslash is escaped too, or a text that spells out \x0A would look the
// same as a real line feed.
std::string Escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c >= 127 || c == '\\') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += ch;
    }
  }
  return out;
}

// Seventeen significant digits tell any two doubles apart, so equal text means equal value. Zero
// is handled first because -0 would otherwise print as -0 and differ from 0.
std::string Number(double v) {
  if (v == 0) return "n:0";
  char b[40];
  std::snprintf(b, sizeof b, "n:%.17g", v);
  return b;
}

// Drops the storage type, so an integer 3 and a float 3.0 both become n:3. A 64-bit integer passes
// through double, as the integers read from Free Pascal do, so both sides lose the same digits
// beyond 2^53.
std::string Canonical(const Variant& v) {
  TVarType t = VarType(v);
  switch (t) {
    case varNull: return "null";
    case varEmpty: return "empty";
    case varBoolean: return v.AsBoolean() ? "b:True" : "b:False";
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return Number(double(v.AsInt64()));
    case varSingle: case varDouble: case varCurrency: case varDate: return Number(v.AsDouble());
    // The text as it leaves for bytes: a stray byte the byte it is, as the references print it.
    case varString: case varOleStr: return "s:" + Escape(BytesFromText(v.AsString()));
    default: return "?" + Escape(VarToStr(v));
  }
}

// Gives DukEmit, which receives only the context, a way to the list being filled. It is set just
// while RunDuktape runs, so two Duktape runs must not overlap.
std::vector<std::string>* GEmitted = nullptr;

}  // namespace

// The Emit callback keeps the address of Values, so this object must stay where it was allocated
// for as long as Script can run.
struct TEngineProgram::TImpl {
  TfsScript Script{nullptr};
  std::vector<std::string> Values;
  std::string Error;
};

// Emit is registered before the compile because the source calls it by name. A compile error is
// kept rather than thrown, and Run hands it back as the outcome.
TEngineProgram::TEngineProgram(Target T, const std::string& Source) : F(std::make_unique<TImpl>()) {
  TfsScript& script = F->Script;
  script.InstallModules();
  script.SetSyntaxType(TargetName(T));
  std::vector<std::string>* values = &F->Values;
  script.RegisterFunction("procedure Emit(v: Variant)",
                          [values](TObject*, TClass, const String&, TfsMethodHelper* Caller) {
                            values->push_back(Canonical(Caller->ParamValue(0)));
                            return Null();
                          },
                          "ctOther");
  script.Lines()->SetText(Source);
  if (!script.CompileSource()) F->Error = "compile:" + script.CompileError() + " at " + script.CompileErrorPos();
}

// Defined here because the unique_ptr needs the complete TImpl to destroy it.
TEngineProgram::~TEngineProgram() = default;

const std::string& TEngineProgram::Error() const { return F->Error; }

// Can be called repeatedly on one compiled script, with the value list emptied each time. Values
// emitted before an exception stay in the outcome, so a comparison also covers what happened up to
// the raise.
Outcome TEngineProgram::Run() {
  Outcome out;
  if (!F->Error.empty()) {
    out.End = F->Error;
    return out;
  }
  F->Values.clear();
  try {
    F->Script.RunProgram();
    out.End = "end";
  } catch (const Exception& e) {
    out.End = "raised:" + Escape(e.Message());
  }
  out.Values = std::move(F->Values);
  // A moved-from vector has no guaranteed content, so it is cleared; the vector object itself
  // stays, and with it the address Emit holds.
  F->Values.clear();
  return out;
}

Outcome RunEngine(Target T, const std::string& Source) { return TEngineProgram(T, Source).Run(); }

// Gives plain text instead of the canonical forms: a script that emits 1 and 2 and then raises
// yields "1|2|raised: " and the message. Nothing is thrown for a compile error or a script
// Exception; both come back in the string.
std::string RunJoined(const char* Language, const std::string& Source, const std::function<void(TfsScript&)>& Setup) {
  TfsScript script(nullptr);
  script.InstallModules();
  script.SetSyntaxType(Language);
  std::vector<std::string> out;
  script.RegisterFunction("procedure Emit(v: Variant)",
                          [&out](TObject*, TClass, const String&, TfsMethodHelper* Caller) {
                            out.push_back(VarToStr(Caller->ParamValue(0)));
                            return Null();
                          },
                          "ctOther");
  // Runs before the compile, so whatever Setup registers is known to the source.
  if (Setup) Setup(script);
  script.Lines()->SetText(Source);
  if (!script.CompileSource()) return "compile: " + script.CompileError() + " at " + script.CompileErrorPos();
  std::string end;
  try {
    script.RunProgram();
  } catch (const Exception& e) {
    end = "raised: " + e.Message();
  }
  std::string joined;
  for (const std::string& v : out) joined += (joined.empty() ? "" : "|") + v;
  if (!end.empty()) joined += (joined.empty() ? "" : "|") + end;
  return joined;
}

// These two expose the canonical forms, so a caller can build an expected value that matches an
// emitted one character for character.
std::string EmittedNumber(double V) { return Number(V); }
std::string EmittedText(const std::string& S) { return "s:" + Escape(S); }

// ---------------------------------------------------------------- Duktape

namespace {

// Duktape's text of a string, each lone surrogate U+DC80 .. U+DCFF (ED B2 80 .. ED B3 BF, a
// stray byte of the engine's texts) as that byte.
std::string DukText(const char* S, duk_size_t N) {
  std::string r;
  for (duk_size_t i = 0; i < N; ++i) {
    const auto b = [&](duk_size_t k) { return static_cast<unsigned char>(S[k]); };
    if (b(i) == 0xED && i + 2 < N && (b(i + 1) == 0xB2 || b(i + 1) == 0xB3) && (b(i + 2) & 0xC0) == 0x80) {
      // Rebuilds the code point from the low six bits of the last two bytes: ED B2 A9 gives
      // 0xDCA9, and taking off 0xDC00 leaves the byte A9.
      const unsigned code = 0xD000 | (b(i + 1) & 0x3F) << 6 | (b(i + 2) & 0x3F);
      r += static_cast<char>(code - 0xDC00);
      // Skips two bytes; the loop's own step passes the third.
      i += 2;
      continue;
    }
    r += S[i];
  }
  return r;
}

duk_ret_t DukEmit(duk_context* ctx) {
  std::string v;
  if (duk_is_number(ctx, 0)) v = Number(duk_get_number(ctx, 0));
  else if (duk_is_boolean(ctx, 0)) v = duk_get_boolean(ctx, 0) ? "b:True" : "b:False";
  else if (duk_is_string(ctx, 0)) {
    duk_size_t n = 0;
    // Fetched with its length, so a zero byte inside the text does not cut it short.
    const char* s = duk_get_lstring(ctx, 0, &n);
    v = "s:" + Escape(DukText(s, n));
  } else if (duk_is_undefined(ctx, 0)) v = "undefined";
  else if (duk_is_null(ctx, 0)) v = "null";
  else v = "?";
  GEmitted->push_back(v);
  return 0;
}

}  // namespace

std::string JoinedValues(const Outcome& O) {
  std::string joined;
  // Strips the type prefix: n:3 becomes 3. For a value without a colon, such as null, find returns
  // npos, which wraps to 0 when one is added, so the whole text is kept.
  for (const std::string& v : O.Values) joined += (joined.empty() ? "" : "|") + v.substr(v.find(':') + 1);
  return joined;
}

// Each run gets a heap of its own, so globals set by one program cannot reach the next. The
// message is copied into a std::string before the heap, which owns the original, is destroyed.
Outcome RunDuktape(const std::string& Source) {
  Outcome out;
  duk_context* ctx = duk_create_heap_default();
  duk_push_c_function(ctx, DukEmit, 1);
  duk_put_global_string(ctx, "emit");
  GEmitted = &out.Values;
  std::string text = DuktapePrelude() + Source;
  // The protected call returns nonzero on an error and leaves the error value on top of the stack,
  // where the branch below reads it.
  if (duk_peval_lstring(ctx, text.data(), text.size()) != 0) {
    std::string msg;
    if (duk_is_error(ctx, -1) && duk_get_prop_string(ctx, -1, "message")) {
      msg = duk_safe_to_string(ctx, -1);
      duk_pop(ctx);
    } else {
      msg = duk_safe_to_string(ctx, -1);
    }
    out.End = "raised:" + Escape(msg);
  } else {
    out.End = "end";
  }
  GEmitted = nullptr;
  duk_destroy_heap(ctx);
  return out;
}

// ---------------------------------------------------------------- Free Pascal

namespace {

// Merges stderr into Output, since compiler messages may come on either stream. Returns the exit
// status, -1 if the command could not be started, or 128 if it did not exit normally.
int RunCommand(const std::string& Cmd, std::string& Output) {
  Output.clear();
  FILE* f = popen((Cmd + " 2>&1").c_str(), "r");
  if (!f) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) Output.append(buf, n);
  int rc = pclose(f);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

// A non-empty KELM_FPC wins over the path fixed at build time, and that over an fpc found on the
// search path.
std::string Fpc() {
  const char* env = std::getenv("KELM_FPC");
  if (env && *env) return env;
#ifdef KELM_FPC_PATH
  return KELM_FPC_PATH;
#else
  return "fpc";
#endif
}

// Floats arrive as the hex of their bits, so no decimal conversion can round them on the way:
// 3FF0000000000000 is exactly 1.
double Hex64(const std::string& h) {
  std::uint64_t bits = std::strtoull(h.c_str(), nullptr, 16);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

std::vector<Outcome> RunFreePascal(const std::vector<const Program*>& Programs, const std::string& WorkDir) {
  std::vector<Outcome> out(Programs.size());
  std::vector<bool> refused(Programs.size(), false);
  // A failed compile either refuses at least one more program or returns, so one round per program
  // plus a last one is enough.
  for (std::size_t round = 0; round <= Programs.size(); ++round) {
    std::ostringstream src;
    src << FreePascalPrelude();
    std::vector<std::pair<int, int>> lines;  // first and last line of each program
    int line = 1;
    for (char c : src.str()) line += c == '\n';
    for (std::size_t i = 0; i < Programs.size(); ++i) {
      if (refused[i]) continue;
      std::string text = RenderFreePascal(*Programs[i], "Prog" + std::to_string(i));
      int n = 0;
      for (char c : text) n += c == '\n';
      lines.push_back({line, line + n});
      (void)lines;
      src << text;
      line += n;
    }
    src << "begin\n";
    for (std::size_t i = 0; i < Programs.size(); ++i) {
      if (refused[i]) continue;
      // The index is printed before the program starts, so its output can be assigned even if it
      // dies midway. The handler keeps one program's exception from ending the batch.
      src << "  WriteLn('@@" << i << "');\n  try Prog" << i << "; WriteLn('@@end'); except on E: Exception do WriteLn('@@raised:', Esc(E.Message)); end;\n";
    }
    src << "end.\n";
    std::string file = WorkDir + "/diffbatch.pas";
    {
      std::ofstream f(file);
      f << src.str();
    }
    std::string output;
    std::string exe = WorkDir + "/diffbatch";
    // Removes the binary of an earlier round or batch, so that it cannot be run in place of one
    // that was not built.
    std::remove(exe.c_str());
    int rc = RunCommand(Fpc() + " -O1 -ve -FE" + WorkDir + " " + file, output);
    if (rc != 0) {
      // Find the programs the compiler refused by their lines, and try again without them.
      bool any = false;
      std::istringstream msgs(output);
      std::string m;
      while (std::getline(msgs, m)) {
        auto p = m.find("diffbatch.pas(");
        if (p == std::string::npos || (m.find("Error:") == std::string::npos && m.find("Fatal:") == std::string::npos)) continue;
        // The marker is 14 characters long, so this points at the line number; for
        // "diffbatch.pas(123,5)" atoi stops at the comma and gives 123.
        int l = std::atoi(m.c_str() + p + 14);
        int k = 0;
        for (std::size_t i = 0; i < Programs.size(); ++i) {
          if (refused[i]) continue;
          if (l >= lines[k].first && l <= lines[k].second) {
            refused[i] = any = true;
            out[i].End = "refused:" + m.substr(p);
          }
          ++k;
        }
      }
      if (!any) {
        // No program's line: say what the compiler or the linker said.
        std::string said;
        std::istringstream all(output);
        while (std::getline(all, m))
          if (m.find("rror") != std::string::npos || m.find("Fatal") != std::string::npos) said += m + "\n";
        // With no recognisable error line, the last 600 characters of the output stand in for the
        // reason.
        if (said.empty()) said = output.size() > 600 ? output.substr(output.size() - 600) : output;
        for (std::size_t i = 0; i < Programs.size(); ++i)
          if (!refused[i]) out[i].End = "refused:" + said;
        return out;
      }
      continue;
    }
    // The exit status is not used: the markers in the output tell how each program ended. A
    // program cut off by the timeout has printed no end marker.
    RunCommand("timeout 60 " + exe, output);
    std::istringstream in(output);
    std::string l;
    int cur = -1;
    while (std::getline(in, l)) {
      if (l.rfind("@@", 0) == 0) {
        if (l == "@@end") {
          if (cur >= 0) out[cur].End = "end";
        } else if (l.rfind("@@raised:", 0) == 0) {
          if (cur >= 0) out[cur].End = "raised:" + l.substr(9);
        } else {
          cur = std::atoi(l.c_str() + 2);
          // Assumed until an @@end or @@raised line replaces it, so a program that brings the
          // process down is left marked as a crash.
          out[cur].End = "crash";
        }
        continue;
      }
      if (cur < 0) continue;
      // Integers and floats are brought to the same n: form the engine's values have, so i:3
      // becomes n:3. Other lines are taken as they stand.
      if (l.rfind("i:", 0) == 0) out[cur].Values.push_back(Number(double(std::strtoll(l.c_str() + 2, nullptr, 10))));
      else if (l.rfind("f:", 0) == 0) out[cur].Values.push_back(Number(Hex64(l.substr(2))));
      else out[cur].Values.push_back(l);
    }
    return out;
  }
  return out;
}

// ---------------------------------------------------------------- comparing

namespace {

// An empty result means the outcomes agree. Values are compared first, then their number, then the
// ending, so the report names the earliest point where the two part; positions count from 1.
std::string FirstDifference(const Outcome& A, const Outcome& B) {
  std::size_t n = std::min(A.Values.size(), B.Values.size());
  for (std::size_t i = 0; i < n; ++i)
    if (A.Values[i] != B.Values[i])
      return "value " + std::to_string(i + 1) + ": " + A.Values[i] + " where the reference has " + B.Values[i];
  if (A.Values.size() != B.Values.size())
    return std::to_string(A.Values.size()) + " values where the reference has " + std::to_string(B.Values.size()) +
           " (ends " + A.End + " / " + B.End + ")";
  if (A.End != B.End) return "ends " + A.End + " where the reference ends " + B.End;
  return std::string();
}

}  // namespace

Verdict Compare(const Results& R) {
  Verdict v;
  const Outcome& fp = R.Of[int(Target::FreePascal)];
  const Outcome& dk = R.Of[int(Target::Duktape)];
  if (fp.End.rfind("refused:", 0) == 0 || fp.End == "crash") {
    v.Refused = true;
    v.Report = "Free Pascal: " + fp.End + "\n";
  }
  if (dk.End.rfind("raised:SyntaxError", 0) == 0 || dk.End.rfind("raised:ReferenceError", 0) == 0 ||
      dk.End.rfind("raised:TypeError", 0) == 0 || dk.End.rfind("raised:RangeError", 0) == 0) {
    v.Refused = true;
    v.Report += "Duktape: " + dk.End + "\n";
  }
  for (Target t : {Target::Pascal, Target::Cpp, Target::Basic, Target::JScript}) {
    // JScript is measured against Duktape, the other three languages against Free Pascal.
    const Outcome& ref = t == Target::JScript ? dk : fp;
    if (t == Target::JScript ? false : v.Refused) continue;
    std::string d = FirstDifference(R.Of[int(t)], ref);
    if (d.empty()) continue;
    // One bit for each target at its enumerator's position, so a single mask tells which languages
    // diverge.
    v.Diverging |= 1u << int(t);
    v.Report += std::string(TargetName(t)) + ": " + d + "\n";
  }
  return v;
}

// Free Pascal runs once for the whole batch, the engine and Duktape once per program. Results and
// verdicts keep the order of Programs, so one index serves all three.
std::vector<Verdict> Check(const std::vector<const Program*>& Programs, const std::string& WorkDir, std::vector<Results>* Out) {
  std::vector<Results> results(Programs.size());
  std::vector<Outcome> fp = RunFreePascal(Programs, WorkDir);
  std::vector<Verdict> verdicts;
  for (std::size_t i = 0; i < Programs.size(); ++i) {
    Results& r = results[i];
    for (Target t : {Target::Pascal, Target::Cpp, Target::Basic, Target::JScript}) r.Of[int(t)] = RunEngine(t, Render(*Programs[i], t));
    r.Of[int(Target::Duktape)] = RunDuktape(Render(*Programs[i], Target::Duktape));
    r.Of[int(Target::FreePascal)] = fp[i];
    verdicts.push_back(Compare(r));
  }
  if (Out) *Out = std::move(results);
  return verdicts;
}

// Renders each source anew from P, so P must be the same program that produced R for the listing
// to match the values. The loop runs over the Target numbers, which also index R.Of.
std::string Describe(const Program& P, const Results& R, const Verdict& V) {
  std::ostringstream s;
  s << "seed " << P.Seed << "\n" << V.Report << "\n";
  for (int t = 0; t < kTargets; ++t) {
    s << "==== " << TargetName(Target(t)) << "\n";
    s << (t == int(Target::FreePascal) ? RenderFreePascal(P, "Prog") : Render(P, Target(t)));
    s << "---- emitted\n";
    for (const std::string& v : R.Of[t].Values) s << v << "\n";
    s << R.Of[t].End << "\n";
  }
  return s.str();
}

}  // namespace kdiff
