// INI files: write-through, case folding, typed values, layout kept, unsafe input refused.
#include "CoreTestUtil.h"
#include "core/FileUtils.h"
#include "core/IniFiles.h"
#include "core/StrUtils.h"
#include "PythonCodec.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test gets a fresh fixture, so it starts in its own folder with no Config.ini until it
// writes one. The tests put exact bytes on disk with Dir.Write, act through an accessor and
// compare the bytes that Dir.Read brings back, which shows layout changes that a read through the
// accessor would hide. TIniFile is expected to reach the disk with each write, TMemIniFile only at
// UpdateFile.
class IniFileTest : public ::testing::Test {
protected:
  TempFolder Dir;
  // Built from Dir, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  String Name = Dir / "Config.ini";
};

}  // namespace

TEST_F(IniFileTest, TwoAccessorsSeeEachOthersWrites) {
  // Both are opened before the file exists, so b can only return "kelm" if it looks at the file
  // again after a's write.
  TIniFile a(Name), b(Name);
  a.WriteString("Config", "DBName", "kelm");
  EXPECT_EQ(b.ReadString("Config", "DBName", ""), "kelm");
  b.WriteInteger("login", "username", 3);
  a.WriteString("Config", "Drive", "2");
  EXPECT_EQ(a.ReadInteger("login", "username", -1), 3);
  EXPECT_EQ(b.ReadString("Config", "Drive", ""), "2");
  // Drive was written after the login section existed, yet joins its own section; a new section is
  // set off by a blank line.
  EXPECT_EQ(Dir.Read("Config.ini"), "[Config]\r\nDBName=kelm\r\nDrive=2\r\n\r\n[login]\r\nusername=3\r\n");
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling) {
  Dir.Write("Config.ini", "[Config]\r\nDBName = kelm \r\n[OtherInfo]\r\nAutoGoodsCode=1\r\n");
  TIniFile ini(Name);
  EXPECT_EQ(ini.ReadString("CONFIG", "dbname", ""), "kelm") << "blanks around names and values are dropped";
  EXPECT_TRUE(ini.ReadBool("otherinfo", "AUTOGOODSCODE", false));
  // A key that is found keeps the file's spelling and loses the blanks around its equals sign; one
  // that is not found is added as the caller spells it.
  ini.WriteString("config", "DBNAME", "backup");
  ini.WriteString("OTHERINFO", "goodscode", "A001");
  EXPECT_EQ(Dir.Read("Config.ini"),
            "[Config]\r\nDBName=backup\r\n[OtherInfo]\r\nAutoGoodsCode=1\r\ngoodscode=A001\r\n");
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(Of(sections), (std::vector<String>{"Config", "OtherInfo"}));
}

TEST_F(IniFileTest, CommentsBlankLinesAndLineEndsAreKept) {
  Dir.Write("Config.ini", "; written by hand\n\n[Config]\n; the database\nDBName=kelm\n\n[Other]\nx=1\n");
  TIniFile ini(Name);
  // The new key goes right after the section's last key, ahead of the blank line that parts it
  // from [Other].
  ini.WriteString("Config", "Drive", "0");
  ini.WriteString("Config", "DBName", "k2");
  EXPECT_EQ(Dir.Read("Config.ini"),
            "; written by hand\n\n[Config]\n; the database\nDBName=k2\nDrive=0\n\n[Other]\nx=1\n");
  EXPECT_EQ(ini.ReadString("Config", "; the database", "none"), "none") << "comments are no keys";
}

// Each line keeps its own end, whatever the others did: a file of CR alone, one that mixes
// them, one whose last line has none. A line a write adds ends as most lines of the file did
// (CR LF first where as many ended each way); a key changed keeps its line's end.
TEST_F(IniFileTest, EachLineKeepsItsOwnEnd) {
  struct Case {
    const char* File;
    const char* Section;
    const char* Key;
    const char* Value;
    const char* Written;
  };
  // The fifth case has two LF ends and one CR LF, so the added z=3 ends in LF although the line
  // above it ends in CR LF. Where the last line had no end, adding y gives x=1 an LF and leaves
  // y=2 as the new last line without one. "[A]" alone has no ends to count, a tie, so CR LF is
  // used.
  const Case cases[] = {
      {"[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\ry=2\r"},
      {"[A]\rx=1\r", "B", "k", "v", "[A]\rx=1\r\r[B]\rk=v\r"},
      {"[A]\r\nx=1\n[B]\rz=3\r\n", "A", "x", "5", "[A]\r\nx=5\n[B]\rz=3\r\n"},
      {"[A]\r\nx=1\n[B]\rz=3\r\n", "B", "w", "4", "[A]\r\nx=1\n[B]\rz=3\r\nw=4\r\n"},
      {"[A]\nx=1\ny=2\r\n", "A", "z", "3", "[A]\nx=1\ny=2\r\nz=3\n"},
      {"[A]\rx=1\ry=2\r\n", "A", "z", "3", "[A]\rx=1\ry=2\r\nz=3\r"},
      {"[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2"},
      {"[A]\nx=1", "A", "x", "7", "[A]\nx=7"},
      {"[A]", "A", "x", "1", "[A]\r\nx=1"},
  };
  for (const Case& c : cases) {
    Dir.Write("Config.ini", c.File);
    TIniFile ini(Name);
    ini.WriteString(c.Section, c.Key, c.Value);
    EXPECT_EQ(Dir.Read("Config.ini"), c.Written) << c.File;
  }
  // The same through the list kept in memory.
  Dir.Write("Config.ini", "[A]\rx=1\n");
  TMemIniFile mem(Name);
  mem.WriteString("A", "x", "2");
  mem.UpdateFile();
  EXPECT_EQ(Dir.Read("Config.ini"), "[A]\rx=2\n");
}

TEST_F(IniFileTest, TypedValues) {
  Dir.Write("Config.ini",
            "[T]\r\nint=42\r\nneg=-7\r\nhex=$1F\r\nhex2=0x10\r\nbad=12abc\r\nblank=\r\nzero=0\r\ntwo=2\r\n"
            "word=yes\r\nf=2.5\r\nfbad=2,5\r\n");
  TIniFile ini(Name);
  // The default 99 stands nowhere in the file, so getting it proves the fallback: 12abc is not cut
  // to 12, and a blank value counts as no number. $1F is 1 * 16 + 15 = 31.
  struct IntCase {
    const char* key;
    int expected;
  } ints[] = {{"int", 42}, {"neg", -7}, {"hex", 31}, {"hex2", 16}, {"bad", 99}, {"blank", 99}, {"missing", 99}};
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("T", c.key, 99), c.expected) << c.key;
  // Any nonzero number is true. "yes" is no number and gives the default, so it is tried with both
  // defaults to tell that from a fixed answer.
  struct BoolCase {
    const char* key;
    bool def, expected;
  } bools[] = {{"zero", true, false}, {"two", false, true}, {"word", true, true}, {"word", false, false}, {"missing", true, true}};
  for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("T", c.key, c.def), c.expected) << c.key;
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "fbad", -1), -1);
  ini.WriteBool("W", "on", true);
  ini.WriteBool("W", "off", false);
  ini.WriteFloat("W", "f", 0.1);
  ini.WriteInteger("W", "i", -12);
  TStringList values;
  ini.ReadSectionValues("w", &values);
  EXPECT_EQ(Of(values), (std::vector<String>{"on=1", "off=0", "f=0.1", "i=-12"}));
  // A date is a count of days from 1899-12-30, so 45063 is 2023-05-17; it is stored as text and
  // read back to the same number.
  ini.WriteDate("W", "d", 45063);
  EXPECT_EQ(ini.ReadString("W", "d", ""), "2023-05-17");
  EXPECT_DOUBLE_EQ(ini.ReadDate("W", "d", 0), 45063);
}

TEST_F(IniFileTest, ValuesComeBackExactly) {
  TIniFile ini(Name);
  // Values that trimming, quote removal or a careless split at "=" would alter. The empty one is
  // read with default "?", so a key that is present but empty must not pass for a missing one.
  const String values[] = {"plain", " leading", "trailing ", "  both  ", "\"quoted\"", "'single'", "\"open", "a=b",
                           "; not a comment", "[not a section]", "中文 值", ""};
  int i = 0;
  for (const auto& v : values) ini.WriteString("V", "k" + std::to_string(i++), v);
  TIniFile other(Name);
  // Restarted so that the reads use the same keys, k0 to k11, in the same order as the writes.
  i = 0;
  for (const auto& v : values) EXPECT_EQ(other.ReadString("V", "k" + std::to_string(i++), "?"), v) << v;
}

// An INI file is a text file in its encoding, as a string list's: a GBK file's values read as
// their characters and the file comes back byte for byte with a value changed beside them; a
// byte of no character is a stray byte and goes back as the byte; a file in UTF-8 stays UTF-8.
// The GBK bytes are the code page's own (Python's codec checks them); a stray byte's code is
// $DC00 + the byte.
TEST_F(IniFileTest, AFileIsReadInItsEncodingAndWrittenBackInIt) {
  const String gbk = EncodedByPython("[Config]\r\nDirectoryList=D:\\备份\r\nDBName=kelm\r\n", "gbk");
  Dir.Write("Config.ini", gbk);
  {
    TIniFile ini(Name);
    EXPECT_EQ(ini.ReadString("Config", "DirectoryList", ""), "D:\\备份");
    ini.WriteString("Config", "DBName", "合同");
  }
  EXPECT_EQ(Dir.Read("Config.ini"), EncodedByPython("[Config]\r\nDirectoryList=D:\\备份\r\nDBName=合同\r\n", "gbk"));
  // A byte GBK does not read, beside GBK text.
  Dir.Write("Config.ini", gbk + "[x]\r\nv=\xD6\xD0\x80\r\n");
  {
    TMemIniFile mem(Name);
    // D6 D0 is one GBK character, while the 80 after it stands alone and becomes $DC00 + $80 =
    // $DC80.
    EXPECT_EQ(mem.ReadString("x", "v", ""), "中" + Chr(0xDC80));
    mem.WriteString("x", "w", Chr(0xDCFF));
    mem.UpdateFile();
  }
  EXPECT_EQ(Dir.Read("Config.ini"), gbk + "[x]\r\nv=\xD6\xD0\x80\r\nw=\xFF\r\n");
  // UTF-8 with its mark: three bytes ED B3 A9 are three stray bytes, as any other reader has them.
  Dir.Write("Config.ini", "\xEF\xBB\xBF[u]\r\nv=中\xED\xB3\xA9\r\n");
  TIniFile ini(Name);
  // Taken as one three-byte sequence, ED B3 A9 would give $DCE9, the code of the stray byte E9,
  // and a write would then put back one byte instead of three. Reading three stray bytes keeps the
  // file intact.
  EXPECT_EQ(ini.ReadString("u", "v", ""), "中" + Chr(0xDCED) + Chr(0xDCB3) + Chr(0xDCA9));
  ini.WriteString("u", "w", "文");
  EXPECT_EQ(Dir.Read("Config.ini"), "\xEF\xBB\xBF[u]\r\nv=中\xED\xB3\xA9\r\nw=文\r\n");
}

TEST_F(IniFileTest, InputThatWouldBreakTheFileIsRefused) {
  TIniFile ini(Name);
  ini.WriteString("S", "k", "v");
  const String before = Dir.Read("Config.ini");
  // Written as they are, these would read back as something else: a line end starts a new line,
  // "a=b" would split at its first equals sign, "[x]" would look like a section header, and "a]b"
  // would close its header early.
  struct Case {
    String section, key, value;
  } cases[] = {
      {"S", "k", "two\r\nlines"}, {"S", "k", "lf\nonly"}, {"S", "a=b", "v"}, {"S", "", "v"},
      {"S", "[x]", "v"},          {"S", "new\nkey", "v"}, {"a]b", "k", "v"}, {"a\nb", "k", "v"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.section << "/" << c.key;
  EXPECT_EQ(Dir.Read("Config.ini"), before);
}

TEST_F(IniFileTest, SectionsKeysErasing) {
  TIniFile ini(Name);
  ini.WriteString("A", "x", "1");
  ini.WriteString("A", "y", "2");
  ini.WriteString("B", "z", "3");
  TStringList keys;
  ini.ReadSection("a", &keys);
  EXPECT_EQ(Of(keys), (std::vector<String>{"x", "y"}));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_FALSE(ini.SectionExists("C"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
  EXPECT_FALSE(ini.ValueExists("A", "w"));
  ini.DeleteKey("a", "X");
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  ini.DeleteKey("A", "y");
  EXPECT_FALSE(ini.SectionExists("A")) << "a section without keys counts as missing";
  ini.EraseSection("b");
  TStringList sections;
  ini.ReadSections(&sections);
  // DeleteKey leaves the header behind, so ReadSections still lists A although SectionExists
  // denies it; EraseSection took B's header too.
  EXPECT_EQ(Of(sections), (std::vector<String>{"A"}));
}

TEST_F(IniFileTest, WritesReplaceTheFileWholeAndKeepItsPermissions) {
  Dir.Write("Config.ini", "[A]\nx=1\n");
  // The mode is set explicitly so that a replacement file created with default permissions would
  // show up in the check below.
  ASSERT_EQ(::chmod(Name.c_str(), 0640), 0);
  TIniFile ini(Name);
  ini.WriteString("A", "x", "2");
  struct stat st;
  ASSERT_EQ(::stat(Name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(Dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file is left";
  // Opening and reading a file in a missing folder just gives defaults; the error comes with the
  // first write.
  TIniFile nowhere(Dir / "missing/folder/x.ini");
  EXPECT_EQ(nowhere.ReadString("A", "x", "def"), "def");
  try {
    nowhere.WriteString("A", "x", "1");
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const EIniFileException& e) {
    // The slash binds tighter than the plus, so the path is joined before the quotation marks are
    // put around it.
    EXPECT_EQ(e.Message(), "无法写入“" + Dir / "missing/folder/x.ini" + "”。");
  }
}

TEST_F(IniFileTest, FileNamedWithBackslashesIsFoundRegardlessOfCase) {
  Dir.Write("Config.ini", "[Config]\nDBName=kelm\n");
  TIniFile ini(Dir.Path() + "CONFIG.INI");
  EXPECT_EQ(ini.ReadString("Config", "DBName", ""), "kelm");
  ini.WriteString("Config", "Drive", "1");
  // The write must go to the file that the read found, not create a second one in the caller's
  // spelling.
  EXPECT_FALSE(Dir.Exists("CONFIG.INI"));
  EXPECT_EQ(Dir.Read("Config.ini"), "[Config]\nDBName=kelm\nDrive=1\n");
}

// ---------------------------------------------------------------- TMemIniFile

TEST_F(IniFileTest, MemIniFileWritesOnlyOnUpdateFile) {
  Dir.Write("Config.ini", "[A]\nx=1\n");
  TMemIniFile mem(Name);
  EXPECT_EQ(mem.ReadString("a", "X", ""), "1");
  mem.WriteString("A", "y", "2");
  EXPECT_EQ(Dir.Read("Config.ini"), "[A]\nx=1\n");
  mem.UpdateFile();
  EXPECT_EQ(Dir.Read("Config.ini"), "[A]\nx=1\ny=2\n");
  TIniFile disk(Name);
  EXPECT_EQ(disk.ReadString("A", "y", ""), "2");
}

TEST_F(IniFileTest, MemIniFileFromAndToStrings) {
  // Without a file name the contents come from SetStrings alone; Rename below supplies the file
  // before UpdateFile writes.
  TMemIniFile mem("");
  TStringList text;
  text.SetText("[Lang]\r\n1=确定\r\n2=取消\r\n[Other]\r\nk=\"q\"\r\n");
  mem.SetStrings(&text);
  EXPECT_EQ(mem.ReadString("lang", "2", ""), "取消");
  EXPECT_EQ(mem.ReadString("Other", "k", ""), "\"q\"") << "the memory file leaves quotes as they are";
  mem.EraseSection("Other");
  TStringList out;
  out.Add("kept");
  // GetStrings appends to the list and does not clear it, so "kept" stays first.
  mem.GetStrings(&out);
  EXPECT_EQ(Of(out), (std::vector<String>{"kept", "[Lang]", "1=确定", "2=取消"}));
  mem.SetCaseSensitive(true);
  EXPECT_EQ(mem.ReadString("LANG", "1", "none"), "none");
  // With false the contents in memory survive the change of name, and UpdateFile writes them to
  // the new file.
  mem.Rename(Name, false);
  mem.UpdateFile();
  TIniFile disk(Name);
  EXPECT_EQ(disk.ReadString("Lang", "1", ""), "确定");
}
