// One language: every text a user or a script meets comes from the program's tables (the one
// table of core/UserTexts.inc, the report library's text blocks, the older report engine's
// locale table), not from a literal written where it is raised or shown. The walker goes
// through the sources for raises, message boxes, captions and message constants that hold
// English words in place; a fixture shows what it catches.
#include "UserTextWalker.h"
#include "core/UserTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kTextFixtures = fs::path(KELM_TOOLS_TEST_DIR) / "fixtures" / "user_texts";

// The texts allowed in place, each with its reason. Keep it short: a text a user meets belongs
// in a table.
const TAllowedText kAllowedTexts[] = {
    {"app/U_Data.cpp", "kelm", "the program's own name, the caption of the box that says the database did not open"},
    {"app/U_Backup.cpp", "kelm", "the program's own name, the caption of the refusal at the start that offers the restore"},
    {"report/designer/window/frxDesignerForm.cpp", "Vizerav Report - ",
     "the report designer's name before the report's file name in its caption"},
    // A script calling an automation server meets the server's refusal framed as the engine
    // always framed it, word for word, so a script that reads the result code or the server's
    // description out of the message still finds them; the system's reason inside is Chinese.
    {"script/fs_ihelpers.cpp", "OLE error ", "the frame of an automation call's error, as scripts read it"},
    {"script/fs_ihelpers.cpp", "\\r\\nSource        ::  ", "the automation error's source line"},
    {"script/fs_ihelpers.cpp", "\\r\\nDescription ::  ", "the automation error's description line"},
    {"script/fs_ihelpers.cpp", "\\r\\nHelp File     ::  ", "the automation error's help file line"},
    {"controls/PickDate.cpp", "MMMM, YYYY",
     "the calendar title's date picture (the month's name and the year), which the formatter fills in Chinese"},
    {"report/serialize/frxXMLSerializer.cpp", "Text",
     "the name of the attribute a load error names, as the report file spells it"},
};

TTextWalk TableTextWalk() {
  TTextWalk w;
  int count = 0;
  const TUserText* texts = UserTexts(count);
  for (int i = 0; i < count; ++i) {
    w.TableNames.insert(texts[i].Name);
    w.TableTexts.insert(texts[i].Text);
  }
  return w;
}

// The lines of a fixture file that end in the comment "// flagged".
std::vector<int> FlaggedMarkLines(const fs::path& File) {
  std::ifstream in(File);
  std::vector<int> lines;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line.size() >= 10 && line.compare(line.size() - 10, 10, "// flagged") == 0) lines.push_back(n);
  }
  return lines;
}

std::string ListedFindings(const std::vector<TTextFinding>& Found) {
  std::string s;
  for (const TTextFinding& f : Found) s += f.Describe() + "\n";
  return s;
}

}  // namespace

TEST(UserTextWalker, TellsWordsFromNamesAndMarks) {
  struct {
    const char* Literal;
    bool Words;
  } const cases[] = {
      {"Some text", true},
      {"Error", true},
      {"nil", true},
      {"OK", true},
      {"Delete record?", true},
      {"'%s' is not a valid integer value", true},
      {"Cannot free a ", true},
      {"TfrxReport", false},
      {"Config.ini", false},
      {"Edit_HTName", false},
      {"Integer", false},
      {"/*FILTER*/", false},
      {"PRAGMA wal_checkpoint(TRUNCATE)", false},
      {"select * from t_pact where custname=", false},
      {"Select a Date", true},
      {"%s: %d", false},
      {"\\n", false},
      {"(%d)", false},
      {"x", false},
      {"'%s' 不是有效的整数值", false},
      {"Excel第一行中没有列标题", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LiteralHasWords(c.Literal), c.Words) << c.Literal;
}

TEST(UserTextWalker, FlagsEveryMarkedLineOfTheFixtureAndNoOther) {
  TTextWalk w;
  w.Folders = {"lib", "platform"};
  w.TableOnlyFolders = {"platform"};
  w.TableNames = {"SListIndexError", "SAssignError", "SDeleteRecordQuestion", "SMsgDlgConfirm"};
  w.TableTexts = {"列表索引越界 (%d)"};
  const std::vector<TTextFinding> found = WalkUserTexts(kTextFixtures, w);
  for (const char* file : {"lib/Texts.cpp", "platform/Texts.cpp"}) {
    std::vector<int> lines;
    for (const TTextFinding& f : found)
      if (f.File == file) lines.push_back(f.Line);
    EXPECT_EQ(lines, FlaggedMarkLines(kTextFixtures / file)) << file << "\n" << ListedFindings(found);
  }
  // What a finding names: the file, the line, the rule and the text.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].Describe(), "lib/Texts.cpp:5: constant SDeleteQuestion: \"Delete record?\"");
}

TEST(UserTextWalker, AnAllowedTextPassesAndAnAllowanceNothingUsesIsReported) {
  TTextWalk w;
  w.Folders = {"lib"};
  w.Allowed = {{"lib/Texts.cpp", "kelm", "a name"}, {"lib/Texts.cpp", "No such text", "stale"}};
  std::vector<std::string> unused;
  const std::vector<TTextFinding> found = WalkUserTexts(kTextFixtures, w, &unused);
  for (const TTextFinding& f : found) EXPECT_NE(f.Text, "kelm");
  EXPECT_EQ(unused, std::vector<std::string>{"lib/Texts.cpp: \"No such text\""});
}

TEST(UserTextWalker, TheProgramsSourcesSpeakThroughTheirTables) {
  TTextWalk w = TableTextWalk();
  w.Folders = {"platform", "grid", "controls", "editors", "script", "report", "report_legacy", "app"};
  // Programs the build runs to make its files; a user never meets them.
  w.SkippedFolders = {"platform/core/collation", "app/mkreports.cpp"};
  // The libraries speak through the tables alone, Chinese or not. The program's own messages
  // stay the named constants of its windows, in the words it always used.
  w.TableOnlyFolders = {"platform", "grid", "controls", "editors", "script", "report", "report_legacy"};
  w.Allowed.assign(std::begin(kAllowedTexts), std::end(kAllowedTexts));
  std::vector<std::string> unused;
  const std::vector<TTextFinding> found = WalkUserTexts(KELM_SOURCE_DIR, w, &unused);
  EXPECT_TRUE(found.empty()) << found.size() << " texts in place:\n" << ListedFindings(found);
  EXPECT_TRUE(unused.empty()) << "allowed texts no longer found: " << unused.front();
}

namespace {

// A row of a text table (key=text) whose text is English: two words or more, or one capitalised
// word, without Chinese. Single lower-case abbreviations pass: units and extensions (cm, px,
// xls) read the same in every language.
bool RowIsEnglish(const std::string& Text) {
  if (LiteralHasChinese(Text) || !LiteralHasWords(Text)) return false;
  const std::vector<std::string> words = LiteralWords(Text);
  const bool abbreviation = words.size() == 1 && std::all_of(words[0].begin(), words[0].end(), [](char c) {
                              return !std::isupper(static_cast<unsigned char>(c));
                            });
  return !abbreviation;
}

}  // namespace

// The report library's text blocks and the older engine's locale table are the report windows'
// tables: their rows speak Chinese too, but for the format pictures, whose sample shows what
// the picture writes.
TEST(UserTextWalker, TheReportTextTablesSpeakChinese) {
  const std::set<std::string> pictures = {"fkDateTime2", "fkDateTime3", "fkDateTime5", "fkDateTime7"};
  std::vector<std::string> english;
  for (const auto& entry : fs::directory_iterator(fs::path(KELM_SOURCE_DIR) / "resources" / "texts")) {
    std::ifstream in(entry.path(), std::ios::binary);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t eq = line.find('=');
      if (line.empty() || line[0] == '#' || eq == 0 || eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq), text = line.substr(eq + 1);
      if (!pictures.count(key) && RowIsEnglish(text))
        english.push_back(entry.path().filename().string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  std::string listed;
  for (const std::string& e : english) listed += e + "\n";
  EXPECT_TRUE(english.empty()) << listed;
  EXPECT_TRUE(RowIsEnglish("Full Screen"));
  EXPECT_TRUE(RowIsEnglish("Letter"));
  EXPECT_FALSE(RowIsEnglish("cm"));
  EXPECT_FALSE(RowIsEnglish("B4 (JIS)"));
  EXPECT_FALSE(RowIsEnglish("12 cpi"));
}
