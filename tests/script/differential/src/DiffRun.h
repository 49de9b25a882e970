#pragma once
// Running the six texts of programs and comparing what they emit, value by value; shrinking a
// program that diverges while it still diverges.
#include "DiffProgram.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TfsScript;

namespace kdiff {

// What one target printed: one line per emitted value ("n:<number>", "s:<text>", "b:True"),
// then how the run ended ("end", "raised:<message>", "compile:<message>", "crash", ...).
struct Outcome {
  std::vector<std::string> Values;
  std::string End;
};

Outcome RunEngine(Target T, const std::string& Source);

// Runs Source in one of the engine's languages ("PascalScript", ...) with Emit registered, Setup
// adding the host's own names first: the values emitted as their text joined by "|", then
// "raised: <message>" or "compile: <message> at <position>" when it ended so. For tests whose
// expected values are written out.
std::string RunJoined(const char* Language, const std::string& Source,
                      const std::function<void(TfsScript&)>& Setup = {});

// A program compiled once by the engine and run as often as asked (the shape benchmark's
// warm runs); RunEngine is one of them run once.
class TEngineProgram {
public:
  TEngineProgram(Target T, const std::string& Source);
  ~TEngineProgram();
  TEngineProgram(const TEngineProgram&) = delete;
  TEngineProgram& operator=(const TEngineProgram&) = delete;
  // "compile:<message>" when the engine refused the text, else empty.
  const std::string& Error() const;
  Outcome Run();

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

// Lua 5.4 running a shape's Lua text (Render(P, Target::Lua)) after LuaPrelude, compiled once.
class TLuaProgram {
public:
  explicit TLuaProgram(const std::string& Source);
  ~TLuaProgram();
  TLuaProgram(const TLuaProgram&) = delete;
  TLuaProgram& operator=(const TLuaProgram&) = delete;
  // "compile:<message>" when Lua refused the text, else empty.
  const std::string& Error() const;
  Outcome Run();

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

// An emitted number ("n:<shortest exact text>") and an emitted text ("s:<text>", bytes outside
// printable ASCII and the backslash as \xNN), as every runner writes them.
std::string EmittedNumber(double V);
std::string EmittedText(const std::string& S);
Outcome RunDuktape(const std::string& Source);
// The values an outcome holds, each without its kind ("n:6" as "6"), joined by "|" as the
// engine joins what a script emits.
std::string JoinedValues(const Outcome& O);
// Compiles the programs into one Free Pascal program in WorkDir and runs it; a program the
// compiler refuses ends with "refused:<message>".
std::vector<Outcome> RunFreePascal(const std::vector<const Program*>& Programs, const std::string& WorkDir);

struct Verdict {
  std::uint32_t Diverging = 0;  // bit per target (Target as index) that differs from its reference
  std::string Report;           // the first difference of each diverging target
  bool Refused = false;         // the reference could not run the program (a generator fault)
};

// The outcomes of one program, indexed by Target.
struct Results {
  Outcome Of[kTargets];
};
Verdict Compare(const Results& R);

// Runs every target for the programs (Free Pascal batched) and compares.
std::vector<Verdict> Check(const std::vector<const Program*>& Programs, const std::string& WorkDir,
                           std::vector<Results>* Out = nullptr);

// The smallest program found, by deleting statements and simplifying expressions, that still
// makes the same targets diverge.
Program Reduce(const Program& P, std::uint32_t Diverging, const std::string& WorkDir, double Seconds);

// The six texts and the outcomes, for a report file.
std::string Describe(const Program& P, const Results& R, const Verdict& V);

}  // namespace kdiff
