// The lists of the script tests (ListSeparators.h) held to the languages they come from: Free
// Pascal refuses every Pascal list broken at a separator and prints what the engine emits for
// the whole ones; Duktape refuses the JScript ones where the engine does, and runs the whole
// ones to the same values. The engine's own refusals and positions are the script tests'.
#include "../ListSeparators.h"
#include "DiffRun.h"
#include "FreePascalRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Duktape compiles the text as a function's body without running it: what it refuses is its
// syntax, never a name the engine's library has and Duktape's has not.
bool DuktapeRefuses(const std::string& Text) {
  const kdiff::Outcome o = kdiff::RunDuktape("(function () {\n" + Text + "\n});");
  return o.End != "end";
}

}  // namespace

TEST(ScriptListSeparators, FreePascalRefusesEveryBrokenPascalListAndPrintsTheWholeOnes) {
  std::vector<const TListRow*> rows;
  std::vector<std::string> programs;
  for (const TListRow& row : kListRows) {
    if (std::string(row.Language) != "PascalScript") continue;
    for (TListBreak b : kListBreaks) {
      const TFreePascalVerdict v = FreePascalCompile(kFreePascalEmitHead + BreakList(row, b).Text + "\n");
      EXPECT_TRUE(v.Refused) << row.List << ", " << ListBreakName(b) << ": " << BreakList(row, b).Text;
    }
    programs.push_back(WholeList(row));
    rows.push_back(&row);
  }
  ASSERT_GE(rows.size(), 8u);
  const std::vector<std::string> printed = FreePascalEmitted(programs);
  ASSERT_EQ(printed.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string whole = WholeList(*rows[k]);
    EXPECT_EQ(printed[k], rows[k]->Emitted) << whole;
    EXPECT_EQ(kdiff::RunJoined("PascalScript", whole), printed[k]) << whole;
  }
}

// A trailing comma ends an array literal in ECMAScript 5, and the engine's JScript takes it
// there too, and only there. A comma in front or doubled is an elision in the reference (a
// hole, `[, 1][0]` undefined); the engine's arrays have no holes and refuse both.
TEST(ScriptListSeparators, DuktapeRefusesTheBrokenJScriptListsTheEngineRefuses) {
  int run = 0;
  for (const TListRow& row : kListRows) {
    if (std::string(row.Language) != "JScript") continue;
    for (TListBreak b : kListBreaks) {
      const std::string text = BreakList(row, b).Text, reference = BreakList(row, b, row.Reference).Text;
      const bool elision = row.TrailingAccepted && b != TListBreak::Trailing;
      const bool refused = !(row.TrailingAccepted && b == TListBreak::Trailing);
      EXPECT_EQ(DuktapeRefuses(reference), refused && !elision) << row.List << ", " << ListBreakName(b) << ": " << reference;
      EXPECT_EQ(kdiff::RunJoined("JScript", text).rfind("compile: ", 0) == 0, refused)
          << row.List << ", " << ListBreakName(b) << ": " << text;
    }
    const std::string whole = WholeList(row), reference = WholeList(row, row.Reference);
    EXPECT_FALSE(DuktapeRefuses(reference)) << reference;
    if (!row.DuktapeRuns) continue;
    const kdiff::Outcome duk = kdiff::RunDuktape("var Emit = emit;\n" + reference);
    EXPECT_EQ(duk.End, "end") << whole;
    const std::string emitted = kdiff::JoinedValues(duk);
    EXPECT_EQ(emitted, row.Emitted) << whole;
    EXPECT_EQ(kdiff::RunJoined("JScript", whole), emitted) << whole;
    ++run;
  }
  EXPECT_GE(run, 4);
}
