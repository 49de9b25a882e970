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
  std::string src =
      "{$mode objfpc}{$H+}\nprogram Whole;\nuses SysUtils, Variants;\n"
      "procedure Emit(const x: Variant);\nbegin WriteLn(VarToStr(x)) end;\n";
  std::vector<const THalfWritten*> rows;
  for (const THalfWritten& row : kHalfWritten) {
    if (std::string(row.Language) != "PascalScript") continue;
    std::string whole = HalfWrittenText(row, row.Operand);
    whole.back() = ';';  // the program's final "." ends the procedure
    src += "procedure Row" + std::to_string(rows.size()) + ";\n" + whole + "\n";
    rows.push_back(&row);
  }
  src += "begin\n";
  for (std::size_t k = 0; k < rows.size(); ++k) src += "  Row" + std::to_string(k) + "; WriteLn('@');\n";
  src += "end.\n";
  ASSERT_GE(rows.size(), 15u);
  std::vector<std::string> printed(1);
  for (const std::string& line : FreePascalLines(src)) {
    if (line == "@") printed.emplace_back();
    else printed.back() += (printed.back().empty() ? "" : "|") + line;
  }
  ASSERT_EQ(printed.size(), rows.size() + 1);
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
    std::string emitted;
    // Each value is "<kind>:<text>" (n:6, b:True, s:abc).
    for (const std::string& v : duk.Values) emitted += (emitted.empty() ? "" : "|") + v.substr(v.find(':') + 1);
    EXPECT_EQ(emitted, row.Emitted) << whole;
    EXPECT_EQ(kdiff::RunJoined("JScript", whole), emitted) << whole;
    ++run;
  }
  EXPECT_GE(run, 8);
}
