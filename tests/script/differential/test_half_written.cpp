// The half-written programs of the script tests (HalfWrittenPrograms.h) once completed: the
// Pascal ones print in Free Pascal, and the JScript ones in Duktape, the values the engine
// emits and the table expects. The refused halves are the script tests'; here the programs
// around them are held to the languages they come from.
#include "../HalfWrittenPrograms.h"
#include "DiffRun.h"
#include "FreePascalRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every Pascal program in one Free Pascal program, each a procedure (its routines nested in it),
// a line "@" after each: what each prints, joined as the engine joins what it emits.
TEST(ScriptHalfWritten, CompletedPascalProgramsPrintInFreePascalWhatTheEngineEmits) {
  std::vector<const THalfWritten*> rows;
  std::vector<std::string> programs;
  for (const THalfWritten& row : kHalfWritten) {
    if (std::string(row.Language) != "PascalScript") continue;
    programs.push_back(HalfWrittenText(row, row.Operand));
    rows.push_back(&row);
  }
  ASSERT_GE(rows.size(), 15u);
  const std::vector<std::string> printed = FreePascalEmitted(programs);
  ASSERT_EQ(printed.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string whole = HalfWrittenText(*rows[k], rows[k]->Operand);
    EXPECT_EQ(printed[k], rows[k]->Emitted) << whole;
    EXPECT_EQ(kdiff::RunJoined("PascalScript", whole), printed[k]) << whole;
  }
}

// Each JScript program in Duktape, its Emit being the reference's emit.
TEST(ScriptHalfWritten, CompletedJScriptProgramsEmitInDuktapeWhatTheEngineEmits) {
  int run = 0;
  for (const THalfWritten& row : kHalfWritten) {
    if (std::string(row.Language) != "JScript") continue;
    const std::string whole = HalfWrittenText(row, row.Operand);
    const kdiff::Outcome duk = kdiff::RunDuktape("var Emit = emit;\n" + whole);
    EXPECT_EQ(duk.End, "end") << whole;
    const std::string emitted = kdiff::JoinedValues(duk);
    EXPECT_EQ(emitted, row.Emitted) << whole;
    EXPECT_EQ(kdiff::RunJoined("JScript", whole), emitted) << whole;
    ++run;
  }
  EXPECT_GE(run, 8);
}
