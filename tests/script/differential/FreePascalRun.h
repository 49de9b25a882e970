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
