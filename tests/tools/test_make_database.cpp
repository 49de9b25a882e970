// Making database files: comments in scripts, refusing to overwrite, leaving nothing behind
// on failure; the kelm-mkdb program and the layout of the program folder.
#include "data/ADODB.h"
#include "core/FileUtils.h"
#include "core/IniFiles.h"
#include "tools/MakeDatabase.h"
#include "core/Resources.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace {

// Checks database creation by calling MakeDatabaseFile directly, then by running the command-line
// tool and the cmake layout script as child processes. Tests work in temporary folders and judge
// results from outside, by file contents, row counts read through a new connection, and folder
// listings. Listings are compared whole, so a stray leftover fails a test just as a missing
// database does. Names are sorted because directory iteration promises no order.
std::vector<String> FolderEntries(const String& folder) {
  std::vector<String> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The query is declared after the connection it points to, so it is destroyed first, while that
// connection still exists.
int CountRows(const String& file, const String& sql) {
  TADOConnection c(nullptr);
  c.SetConnectionString("Data Source=" + file);
  c.Open();
  TADOQuery q(nullptr);
  q.SetConnection(&c);
  q.SQL()->SetText(sql);
  q.Open();
  return q.RecordCount();
}

TEST(MakeDatabaseFile, MakesTheFileAndNothingElse) {
  TempFolder dir;
  String file = dir / "sub/folder/made.mdb";
  // The second note holds an apostrophe and a semicolon, and the inserted value starts with two
  // dashes. Splitting at that semicolon, or cutting the value as a comment, would break the
  // script.
  MakeDatabaseFile(file,
                   "-- a table with a note\n"
                   "create table a (x TEXT(10), n LONG); -- it's a table; really\n"
                   "insert into a (x, n) values ('-- not a comment', 1);\n");
  ASSERT_TRUE(FileExists(file));
  EXPECT_EQ(FolderEntries(dir / "sub/folder"), std::vector<String>{"made.mdb"});
  EXPECT_EQ(CountRows(file, "select * from a where x='-- not a comment'"), 1);
}

TEST(MakeDatabaseFile, NeverOverwritesAnExistingFile) {
  // The second pair differs only in case. On a case-sensitive file system a plain existence check
  // would miss it and create a second file.
  struct {
    const char* Existing;
    const char* Asked;
  } cases[] = {{"kelm.mdb", "kelm.mdb"}, {"KELM.MDB", "kelm.mdb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Existing);
    TempFolder dir;
    dir.Write(c.Existing, "the user's data");
    EXPECT_THROW(MakeDatabaseFile(dir / c.Asked, "create table a (x TEXT(10));"), EMakeDatabaseError);
    EXPECT_EQ(dir.Read(c.Existing), "the user's data");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<String>{c.Existing});
  }
}

TEST(MakeDatabaseFile, FailingScriptLeavesNothingBehind) {
  // Each script starts with a valid create table, so the failure comes after there is something to
  // clean up.
  const char* scripts[] = {
      "create table a (x TEXT(10));\ninsert into nosuch values (1);",
      "create table a (x TEXT(10));\ncreate table b (y NOSUCHTYPE);",
      "create table a (x TEXT(10));\ninsert into a values ('unterminated);",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    TempFolder dir;
    EXPECT_THROW(MakeDatabaseFile(dir / "kelm.mdb", script), Exception);
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
  }
}

TEST(MakeDatabaseFile, DefaultScriptMakesTheProgramsDatabase) {
  TempFolder dir;
  String file = dir / "DataBase/kelm.mdb";
  MakeDatabaseFile(file, LoadResourceString(DefaultSchemaResource));
  EXPECT_EQ(CountRows(file, "select * from tUser where UserName='Admin'"), 1);
  // the file alone is the database: no log beside it
  EXPECT_EQ(FolderEntries(dir / "DataBase"), std::vector<String>{"kelm.mdb"});
}

TEST(MkdbProgram, ExitCodesAndMessages) {
  TempFolder dir;
  const String mkdb = Quoted(KELM_MKDB_PATH);
  String file = dir / "DataBase/kelm.mdb";

  TCommandRun made = RunCommand(mkdb + " " + Quoted(file));
  EXPECT_EQ(made.ExitCode, 0) << made.Output;
  ASSERT_TRUE(FileExists(file));
  EXPECT_EQ(CountRows(file, "select * from T_SoftInfo"), 1);

  TCommandRun again = RunCommand(mkdb + " " + Quoted(file));
  EXPECT_NE(again.ExitCode, 0);
  EXPECT_NE(again.Output.find("exists"), String::npos) << again.Output;
  EXPECT_EQ(CountRows(file, "select * from T_SoftInfo"), 1);

  dir.Write("bad.sql", "create table a (x TEXT(10));\ninsert into nosuch values (1);\n");
  TCommandRun bad = RunCommand(mkdb + " " + Quoted(dir / "bad.mdb") + " " + Quoted(dir / "bad.sql"));
  EXPECT_NE(bad.ExitCode, 0);
  // The message must name the table that failed, not just report failure.
  EXPECT_NE(bad.Output.find("nosuch"), String::npos) << bad.Output;
  EXPECT_FALSE(dir.Exists("bad.mdb"));

  TCommandRun missing = RunCommand(mkdb + " " + Quoted(dir / "other.mdb") + " " + Quoted(dir / "missing.sql"));
  EXPECT_NE(missing.ExitCode, 0);
  EXPECT_FALSE(dir.Exists("other.mdb"));

  // Without arguments the code must be exactly 2; the failures above need only be non-zero.
  EXPECT_EQ(RunCommand(mkdb).ExitCode, 2);
  // Capital D (68) sorts before small b (98), so DataBase comes first.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<String>{"DataBase", "bad.sql"}));
}

// The build lays out the program folder; running it again keeps what is there. The tool,
// cmake and the layout script are those of this build (see this folder's CMakeLists.txt).
TEST(ProgramFolderLayout, MadeOnceAndNeverReplaced) {
  TempFolder bin;
  // cmake needs the -D definitions before -P for the script to see them.
  const String layout = Quoted(KELM_CMAKE_COMMAND) + " -DBIN=" + Quoted(bin.Path() + "bin") +
                        " -DMKDB=" + Quoted(KELM_MKDB_PATH) + " -P " + Quoted(KELM_BIN_LAYOUT_SCRIPT);
  TCommandRun first = RunCommand(layout);
  ASSERT_EQ(first.ExitCode, 0) << first.Output;
  EXPECT_EQ(CountRows(bin / "bin/DataBase/kelm.mdb", "select * from tUser"), 1);
  {
    TIniFile ini(bin / "bin/Config.ini");
    EXPECT_EQ(ini.ReadString("Config", "DBName", ""), "kelm");
  }
  EXPECT_TRUE(DirectoryExists(bin / "bin/Reports"));
  EXPECT_TRUE(FolderEntries(bin / "bin/Reports").empty());

  // the user's database and settings survive the next build
  std::filesystem::remove(bin / "bin/DataBase/kelm.mdb");
  bin.Write("bin/DataBase/kelm.mdb", "the user's database");
  bin.Write("bin/Config.ini", "[Config]\r\nDBName=kelm\r\n[login]\r\nusername=0\r\n");
  TCommandRun second = RunCommand(layout);
  // The tool itself fails on an existing database, yet a repeated layout must still exit with 0.
  ASSERT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_EQ(bin.Read("bin/DataBase/kelm.mdb"), "the user's database");
  // Compared as whole text, so rewriting the same settings with other line endings would also
  // fail.
  EXPECT_EQ(bin.Read("bin/Config.ini"), "[Config]\r\nDBName=kelm\r\n[login]\r\nusername=0\r\n");
  EXPECT_EQ(FolderEntries(bin / "bin/DataBase"), std::vector<String>{"kelm.mdb"});
}

}  // namespace
