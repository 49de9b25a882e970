#pragma once
// A Free Pascal program compiled and run in a folder of its own: what the tests that hold the
// engine to Free Pascal read its answers from.
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The lines the program prints. A compile or a run that fails fails the test, with what the
// compiler or the program said.
inline std::vector<std::string> FreePascalLines(const std::string& Source) {
  TempFolder dir;
  dir.Write("program.pas", Source);
  const TCommandRun compiled =
      RunCommand(String(KELM_FPC_PATH) + " -O1 -ve -FE" + Quoted(dir.Path()) + " " + Quoted(dir / "program.pas"));
  EXPECT_EQ(compiled.ExitCode, 0) << compiled.Output << "\n" << Source;
  const TCommandRun run = RunCommand(Quoted(dir / "program"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = run.Output.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.Output.substr(at, end - at));
  return lines;
}

// The head every program of FreePascalEmitted runs under: SysUtils and Variants, and Emit,
// which prints a value a line.
inline const char* const kFreePascalEmitHead =
    "{$mode objfpc}{$H+}\nprogram Whole;\nuses SysUtils, Variants;\n"
    "procedure Emit(const x: Variant);\nbegin WriteLn(VarToStr(x)) end;\n";

// Programs written as the engine's PascalScript reads them (declarations, routines, a main
// block ended by "."), all run in one Free Pascal program, each as a procedure with its
// routines nested in it: what each emitted, its lines joined by "|" as the engine joins what a
// script emits.
inline std::vector<std::string> FreePascalEmitted(const std::vector<std::string>& Programs) {
  std::string src = kFreePascalEmitHead;
  for (std::size_t k = 0; k < Programs.size(); ++k) {
    std::string body = Programs[k];
    body.back() = ';';  // the program's final "." ends the procedure
    src += "procedure Row" + std::to_string(k) + ";\n" + body + "\n";
  }
  src += "begin\n";
  for (std::size_t k = 0; k < Programs.size(); ++k) src += "  Row" + std::to_string(k) + "; WriteLn('@');\n";
  src += "end.\n";
  std::vector<std::string> printed(1);
  for (const std::string& line : FreePascalLines(src)) {
    if (line == "@") printed.emplace_back();
    else printed.back() += (printed.back().empty() ? "" : "|") + line;
  }
  printed.pop_back();  // after the last program's mark
  return printed;
}

// Whether Free Pascal refuses to compile the program, and what it said.
struct TFreePascalVerdict {
  bool Refused = false;
  std::string Said;
};

inline TFreePascalVerdict FreePascalCompile(const std::string& Source) {
  TempFolder dir;
  dir.Write("program.pas", Source);
  const TCommandRun compiled =
      RunCommand(String(KELM_FPC_PATH) + " -O1 -ve -FE" + Quoted(dir.Path()) + " " + Quoted(dir / "program.pas"));
  return {compiled.ExitCode != 0, compiled.Output};
}
