// The settings store: keys and typed values, persistence, merging with other processes.
#include "CoreTestUtil.h"
#include "core/FileUtils.h"
#include "core/Registry.h"
#include "core/StrUtils.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points the store at a folder of its own for each test.
class RegistryTest : public ::testing::Test {
protected:
  // Remembers whether the variable was set at all, as well as its text, so TearDown can tell an
  // empty value from a missing one.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    FHadOld = old != nullptr;
    // Copied at once, because the pointer from getenv need not stay valid after setenv.
    if (old) FOld = old;
    ::setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
  }
  // Pending changes are flushed first, while the variable still leads to the test's own folder.
  // After it is restored, the store's path would be that of the user's real settings.
  void TearDown() override {
    TRegistry::FlushStores();
    if (FHadOld) ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }
  // Reads what is on disk and doesn't flush, so a change still pending is not in the text. It
  // looks in Dir even after a test has pointed the variable at another folder.
  String StoreText(HKEY root = HKEY_CURRENT_USER) { return Dir.Read("kelm/" + ExtractFileName(TRegistry::StoreFileName(root))); }

  TempFolder Dir;

private:
  bool FHadOld = false;
  String FOld;
};

}  // namespace

TEST_F(RegistryTest, ValuesSurviveClosingAndAreSeenByAnotherObject) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Zude Vizerav\\Form.TfrxDesignerForm", true));
    reg.WriteInteger("Left", -20);
    reg.WriteBool("Maximized", true);
    reg.WriteString("Caption", "设计器");
    reg.WriteFloat("Zoom", 1.25);
    // Zero and bytes that aren't UTF-8, to show that binary data is not handled as text.
    const Byte data[] = {0, 1, 0xFE, 0xFF};
    reg.WriteBinaryData("Dock", data, sizeof data);
    // A second object opened while the first still holds its key: the two share the values within
    // the process, without waiting for a save.
    TRegistry other;
    ASSERT_TRUE(other.OpenKeyReadOnly("Software\\Zude Vizerav\\Form.TfrxDesignerForm"));
    EXPECT_EQ(other.ReadInteger("Left"), -20) << "seen before the first object closes";
  }
  EXPECT_EQ(TRegistry::StoreFileName(HKEY_CURRENT_USER), Dir.Path() + "kelm/HKEY_CURRENT_USER.txt");
  EXPECT_NE(StoreText().find("Caption=string:设计器"), String::npos) << StoreText();
  TRegistry reg;
  // Opened without leave to create and spelled in other cases, so success means the existing key
  // was found.
  ASSERT_TRUE(reg.OpenKey("software\\ZUDE VIZERAV\\form.tfrxdesignerform", false));
  EXPECT_EQ(reg.ReadInteger("left"), -20);
  EXPECT_TRUE(reg.ReadBool("MAXIMIZED"));
  EXPECT_EQ(reg.ReadString("caption"), "设计器");
  EXPECT_DOUBLE_EQ(reg.ReadFloat("Zoom"), 1.25);
  EXPECT_EQ(reg.ReadBinaryData("Dock"), (TBytes{0, 1, 0xFE, 0xFF}));
  Byte small[2];
  // The value has four bytes and the buffer two: this raises an error instead of giving the part
  // that fits. A missing value, next, gives 0 bytes and no error.
  EXPECT_EQ(ErrorOf([&] { reg.ReadBinaryData("Dock", small, 2); }), "ERegistryException: “Dock”的数据类型无效");
  EXPECT_EQ(reg.ReadBinaryData("nothing", small, 2), 0);
  EXPECT_EQ(reg.GetDataType("Left"), rdInteger);
  EXPECT_EQ(reg.GetDataSize("Caption"), 10) << "nine bytes and the closing zero";
  EXPECT_EQ(reg.GetDataSize("none"), -1);
}

TEST_F(RegistryTest, ValuesSurviveANewProcess) {
  // The child has its own copy of memory, so what it writes can reach the parent through the file
  // alone.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey("Software\\Zude Vizerav\\Connections", true);
    reg.WriteString("Main", "Provider=x;Data Source=kelm.db");
    // Closing saves the key. It has to be explicit, because _exit runs no destructors.
    reg.CloseKey();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Zude Vizerav\\Connections"));
  EXPECT_EQ(reg.ReadString("main"), "Provider=x;Data Source=kelm.db");
  // With no root chosen an object works under HKEY_CURRENT_USER, which must not show the keys of
  // HKEY_LOCAL_MACHINE.
  TRegistry user;
  EXPECT_FALSE(user.KeyExists("Software\\Zude Vizerav\\Connections")) << "each root is a store of its own";
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreMergedNotLost) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Test", true));
  reg.WriteString("Mine", "1");
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("Software\\Test", false));
  reg.WriteString("Pending", "2");  // not yet written: the key is still open
  // Another process saves the store meanwhile, with a value of its own.
  String theirs = StoreText();
  // Stops here if the line is missing, since its position is used by the replacement below.
  ASSERT_NE(theirs.find("Mine=string:1\n"), String::npos) << theirs;
  // 14 is the length of "Mine=string:1" with its line break, so the line is put back and a new one
  // follows it.
  theirs.replace(theirs.find("Mine=string:1\n"), 14, "Mine=string:1\nTheirs=string:3\n");
  // Written past TRegistry, so the open object can learn of the change from the file alone.
  WriteFileAtomic(TRegistry::StoreFileName(HKEY_CURRENT_USER), theirs);
  EXPECT_EQ(reg.ReadString("Theirs"), "3") << "their saved change shows at once";
  EXPECT_EQ(reg.ReadString("Pending"), "2") << "and ours is still there";
  reg.CloseKey();
  // Closing must save the union: the value saved before, the pending one and the one from outside.
  // Writing just this object's own view would lose Theirs.
  String text = StoreText();
  for (const char* v : {"Mine=string:1", "Pending=string:2", "Theirs=string:3"}) EXPECT_NE(text.find(v), String::npos) << v;
}

TEST_F(RegistryTest, KeysRelativeAbsoluteAndTheirNames) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vizerav Report", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vizerav Report");
  // Without a leading backslash the path continues from the open key; with one, as further below,
  // it starts at the root.
  ASSERT_TRUE(reg.OpenKey("Form\\TfrDesignerForm", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vizerav Report\\Form\\TfrDesignerForm");
  reg.WriteInteger("XPosition", 10);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vizerav Report", false));
  EXPECT_TRUE(reg.KeyExists("form"));
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\vizerav report\\Form\\TfrDesignerForm"));
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vizerav Report") << "a failed open keeps the key";
  // CreateKey leaves the current key as it is: Alpha ends up beside MRUFont, not under it. Key
  // names come back sorted, unlike the value names below.
  reg.CreateKey("MRUFont");
  reg.CreateKey("Alpha");
  TStringList names;
  reg.GetKeyNames(&names);
  EXPECT_EQ(Of(names), (std::vector<String>{"Alpha", "Form", "MRUFont"}));
  EXPECT_TRUE(reg.HasSubKeys());
  ASSERT_TRUE(reg.OpenKey("MRUFont", false));
  // Written out of order so that sorting would show, and each value holds its own name, which lets
  // the rename below prove that the data moved along.
  for (const char* v : {"Font2", "Font0", "Font1"}) reg.WriteString(v, v);
  reg.GetValueNames(&names);
  EXPECT_EQ(Of(names), (std::vector<String>{"Font2", "Font0", "Font1"})) << "values keep the order they came in";
  reg.WriteString("font0", "changed");
  reg.GetValueNames(&names);
  EXPECT_EQ(Of(names), (std::vector<String>{"Font2", "Font0", "Font1"})) << "rewriting keeps the first spelling";
  EXPECT_TRUE(reg.DeleteValue("FONT2"));
  EXPECT_FALSE(reg.DeleteValue("FONT2"));
  EXPECT_FALSE(reg.ValueExists("Font2"));
  reg.RenameValue("Font1", "FontX");
  EXPECT_EQ(reg.ReadString("fontx"), "Font1");
}

TEST_F(RegistryTest, DeleteKeyTakesEverythingUnderIt) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Zude Vizerav\\Connections\\Sub", true));
  reg.WriteString("a", "1");
  // With the key closed, the path given to DeleteKey, which has no leading backslash, is taken
  // from the root.
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("Software\\ZUDE VIZERAV\\Connections"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Zude Vizerav\\Connections\\Sub"));
  // Deletion goes downwards: Connections and Sub are gone, the key above them stays.
  EXPECT_TRUE(reg.KeyExists("\\Software\\Zude Vizerav"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Zude Vizerav\\Connections"));
  EXPECT_TRUE(reg.OpenKey("Software\\Zude Vizerav\\Connections", true)) << "and it can be made again";
  EXPECT_EQ(reg.ReadString("a"), "");
}

TEST_F(RegistryTest, ErrorsForMissingValuesWrongTypesAndReadOnlyKeys) {
  TRegistry reg;
  EXPECT_EQ(ErrorOf([&] { reg.WriteString("x", "1"); }), "ERegistryException: 无法设置“x”的数据")
      << "no key is open";
  ASSERT_TRUE(reg.OpenKey("Software\\Types", true));
  reg.WriteString("Text", "12");
  reg.WriteInteger("Number", 12);
  // The calls are stored here and run in the loop below, by which time reg still has the key with
  // Text and Number open.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"missing integer", [&] { reg.ReadInteger("None"); }, "无法读取“None”的数据"},
      {"missing float", [&] { reg.ReadFloat("None"); }, "无法读取“None”的数据"},
      {"missing bool", [&] { reg.ReadBool("None"); }, "无法读取“None”的数据"},
      {"text as integer", [&] { reg.ReadInteger("Text"); }, "“Text”的数据类型无效"},
      {"integer as text", [&] { reg.ReadString("Number"); }, "“Number”的数据类型无效"},
      {"integer as float", [&] { reg.ReadFloat("Number"); }, "“Number”的数据类型无效"},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.call), String("ERegistryException: ") + c.message) << c.what;
  EXPECT_EQ(reg.ReadString("None"), "") << "a missing text reads as empty";
  // Reopened for reading, the key refuses changes in two ways: a write raises an error, a deletion
  // returns false. The value is still 12 afterwards.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Types"));
  EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("Number", 1); }), "ERegistryException: 无法设置“Number”的数据");
  EXPECT_FALSE(reg.DeleteValue("Number"));
  EXPECT_EQ(reg.ReadInteger("Number"), 12);
  // Opening for reading doesn't create a missing key.
  EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Nothing"));
}

TEST_F(RegistryTest, AnyNameOrTextSurvivesTheFile) {
  // The names hold the marks the file format itself uses, such as =, %, [ and #, and one name is
  // empty.
  const String names[] = {"plain", "with=equals", "100%", "[bracket", "#hash", "", "tab\tname", "名字"};
  // "%41 stays" would come back as "A stays" if a percent sign were written without escaping. The
  // text with a zero byte is given its length, as the literal would otherwise end at the zero.
  const String values[] = {"", "line1\r\nline2", "%41 stays", "trailing ", "\\back\\slash", "中文", String("a\0b", 3),
                           "=:"};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Odd]Key%\\x", true));
    for (std::size_t i = 0; i < std::size(names); ++i) reg.WriteString(names[i], values[i]);
  }
  // Read from the file alone, as a new run would.
  String text = StoreText();
  // A new folder, because this process already knows the first store. Declared before reg, so it
  // is still there when reg is destroyed.
  TempFolder copy;
  copy.Write("kelm/HKEY_CURRENT_USER.txt", text);
  ::setenv("XDG_CONFIG_HOME", copy.Path().c_str(), 1);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Odd]Key%\\X", false)) << text;
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(reg.ReadString(names[i]), values[i]) << names[i];
  TStringList keys;
  reg.OpenKey("\\Software", false);
  reg.GetKeyNames(&keys);
  EXPECT_EQ(Of(keys), (std::vector<String>{"Odd]Key%"}));
}

// A stray byte (core/StrUtils.h) in a name or a text goes into the file as %hh, so the file is
// UTF-8 any editor reads; a byte an editor left that is no UTF-8 reads as the stray byte it is,
// and the three bytes ED B3 A9 as three, by the one rule every entry reads bytes by. The texts
// expected are worked out by hand: é is C3 A9, a stray byte's code $DC00 + the byte.
TEST_F(RegistryTest, StrayBytesGoIntoTheFileAsThemselvesAndComeBackAsTheyWent) {
  const String stray = Chr(0xDCE9);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\K" + stray, true));
    // Two stray bytes, C3 and A9, stand before a true é, which has the same two bytes. Written
    // raw, the strays would read back as a second é.
    reg.WriteString("n" + stray, "caf" + stray + Chr(0xDCC3) + Chr(0xDCA9) + "é");
  }
  const String text = StoreText();
  EXPECT_NE(text.find("[Software\\K%E9]\nn%E9=string:caf%E9%C3%A9\xC3\xA9\n"), String::npos) << text;
  EXPECT_TRUE(IsValidUtf8(text));
  TempFolder copy;
  // Lines as an editor might add them: a lone byte E9, and ED B3 A9, which is what the code $DCE9
  // would be if it were encoded like any other character.
  copy.Write("kelm/HKEY_CURRENT_USER.txt", text + "[Edited]\nLatin=string:caf\xE9\nHeld=string:\xED\xB3\xA9\n");
  ::setenv("XDG_CONFIG_HOME", copy.Path().c_str(), 1);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\K" + stray, false)) << text;
  EXPECT_EQ(reg.ReadString("n" + stray), "caf" + stray + Chr(0xDCC3) + Chr(0xDCA9) + "é") << "two stray bytes stay two";
  ASSERT_TRUE(reg.OpenKey("\\Edited", false));
  EXPECT_EQ(reg.ReadString("Latin"), "caf" + stray);
  // Three stray bytes, each $DC00 plus the byte. Decoding them together would give the single code
  // $DCE9 and so the same text as Latin.
  EXPECT_EQ(reg.ReadString("Held"), Chr(0xDCED) + Chr(0xDCB3) + Chr(0xDCA9));
}

TEST_F(RegistryTest, DamagedLinesAreSkippedAndTheRestIsRead) {
  // One fault to a line: a word for a number, a line with no equals sign, a digit that isn't hex,
  // an odd number of hex digits, a section without its closing bracket and a last line cut short.
  // Also comes after the damaged values, to show that reading goes on.
  Dir.Write("kelm/HKEY_CURRENT_USER.txt",
            "# test\n[Software\\A]\nGood=integer:5\nBad=integer:five\nNoType\nHex=binary:0g\nOdd=binary:abc\n"
            "Also=string:ok\n[Software\\B\nTrunc=str");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\A", false));
  EXPECT_EQ(reg.ReadInteger("Good"), 5);
  EXPECT_EQ(reg.ReadString("Also"), "ok");
  TStringList names;
  reg.GetValueNames(&names);
  // Trunc must not turn up here either: the broken section line doesn't let what follows fall into
  // the key before it.
  EXPECT_EQ(Of(names), (std::vector<String>{"Good", "Also"}));
}

TEST_F(RegistryTest, AFailedSaveKeepsTheChangesForTheNextOne) {
  // A plain file takes the name of the store's folder, so the folder can't be made and the save
  // has to fail.
  Dir.Write("kelm", "a file where the folder should be");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Keep", true));
  reg.WriteString("v", "precious");
  EXPECT_THROW(reg.CloseKey(), ERegistryException);
  ASSERT_TRUE(std::filesystem::remove(Dir / "kelm"));
  // The key was closed by the failed call, yet the store still holds the change and writes it now
  // that the way is clear.
  TRegistry::FlushStores();
  EXPECT_NE(StoreText().find("precious"), String::npos);
}

TEST_F(RegistryTest, SavingLeavesNoTemporaryFiles) {
  TRegistry reg;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(reg.OpenKey("Software\\K" + std::to_string(i), true));
    reg.WriteInteger("v", i);
    reg.CloseKey();
  }
  std::vector<String> files;
  // Lists whatever is in the folder after five saves, so a leftover of any name makes the
  // comparison fail.
  for (auto& e : std::filesystem::directory_iterator(Dir.Path() + "kelm")) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, (std::vector<String>{"HKEY_CURRENT_USER.txt"}));
}

// ---------------------------------------------------------------- TRegistryIniFile

TEST_F(RegistryTest, RegistryIniFileSectionsAreSubkeys) {
  {
    // The path is the key under which each section becomes a subkey; the plain TRegistry below
    // opens one of them directly.
    TRegistryIniFile ini("\\Software\\Zude Vizerav");
    ini.WriteInteger("Form.TfrxDesignerForm", "Width", 800);
    ini.WriteBool("Form.TfrxDesignerForm", "Maximized", true);
    ini.WriteString("Resources", "Language", "Chinese.frc");
    ini.WriteFloat("Form.TfrxDesignerForm", "Scale", 1.5);
    EXPECT_EQ(ini.ReadInteger("form.tfrxdesignerform", "WIDTH", 0), 800);
    EXPECT_TRUE(ini.ReadBool("Form.TfrxDesignerForm", "Maximized", false));
    // The ini view converts between types, here the integer 800 to text, where TRegistry raises an
    // error for a wrong type.
    EXPECT_EQ(ini.ReadString("Form.TfrxDesignerForm", "Width", ""), "800");
    EXPECT_EQ(ini.ReadInteger("Form.TfrxDesignerForm", "Missing", -1), -1);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Zude Vizerav\\Resources", false));
  EXPECT_EQ(reg.ReadString("Language"), "Chinese.frc");
  // Stored as text, to be read as an integer through the ini view below.
  reg.WriteString("Units", "2");
  reg.CloseKey();
  TRegistryIniFile ini("\\Software\\Zude Vizerav");
  EXPECT_EQ(ini.ReadInteger("Resources", "Units", 0), 2) << "integers read from text values too";
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(Of(sections), (std::vector<String>{"Form.TfrxDesignerForm", "Resources"}));
  TStringList values;
  ini.ReadSectionValues("Form.TfrxDesignerForm", &values);
  // Width, Maximized and Scale, in the order they were written. The count is asserted because the
  // lines below index the list.
  ASSERT_EQ(values.Count(), 3);
  EXPECT_EQ(values[0], "Width=800");
  EXPECT_EQ(values[1], "Maximized=1");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Form.TfrxDesignerForm", "Scale", 0), 1.5);
  EXPECT_TRUE(ini.SectionExists("resources"));
  EXPECT_TRUE(ini.ValueExists("resources", "language"));
  // Here DeleteKey removes one value of a section, while the method of that name in TRegistry
  // removes a whole key. EraseSection is the one that takes the section.
  ini.DeleteKey("Resources", "Language");
  EXPECT_FALSE(ini.ValueExists("Resources", "Language"));
  ini.EraseSection("Resources");
  ini.ReadSections(&sections);
  EXPECT_EQ(Of(sections), (std::vector<String>{"Form.TfrxDesignerForm"}));
}

// A settings object writing a form's values one by one replaces the store's file once, when it
// goes (or UpdateFile runs), not once for each value: the file's replacements are counted from
// outside by watching its folder. Meanwhile every object of the process already reads them.
TEST_F(RegistryTest, ASettingsObjectReplacesTheFileOnceForAllItWrote) {
  { TRegistry first; ASSERT_TRUE(first.OpenKey("Software\\Other", true)); first.WriteString("Made", "1"); }
  // The folder must exist before it can be watched. The block above made it by saving, and that
  // save came before the watch, so it isn't counted.
  const String folder = Dir.Path() + "kelm";
  // Non-blocking, so that read fails on an empty queue and ends the counting loop instead of
  // waiting.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  const String store = ExtractFileName(TRegistry::StoreFileName(HKEY_CURRENT_USER));
  auto replacements = [&] {  // the store's file put in place since the last look
    int count = 0;
    // Aligned for inotify_event, since the records are read in place.
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        // Counts a rename onto the store's name. Events for closed files arrive too, as the watch
        // asks for them, but they and other names are passed over.
        if ((e->mask & IN_MOVED_TO) && e->len && String(e->name) == store) ++count;
        // Records vary in length: a fixed header, then len bytes of name with its padding.
        p += sizeof(inotify_event) + e->len;
      }
    return count;
  };
  {
    TRegistryIniFile ini("\\Software\\Zude Vizerav");
    // The last of the 60 values is 59 * 7 = 413, the number read through the other object below.
    for (int i = 0; i < 60; ++i) ini.WriteInteger("Form.TfrxDesignerForm", "Value" + IntToStr(i), i * 7);
    ini.WriteString("Resources", "Language", "中文.frc");
    EXPECT_EQ(replacements(), 0) << "nothing saved while the object writes";
    TRegistry other;
    ASSERT_TRUE(other.OpenKeyReadOnly("Software\\Zude Vizerav\\Form.TfrxDesignerForm"));
    EXPECT_EQ(other.ReadInteger("Value59"), 413) << "the process sees the values at once";
    ini.UpdateFile();
    EXPECT_EQ(replacements(), 1);
    EXPECT_NE(StoreText().find("Value59"), String::npos);
    // Written after UpdateFile, so it is still pending when the block ends and must cause exactly
    // one more replacement.
    ini.WriteInteger("Form.TfrxDesignerForm", "Width", 800);
    EXPECT_EQ(replacements(), 0);
  }
  EXPECT_EQ(replacements(), 1) << "the rest saved when the object went";
  EXPECT_NE(StoreText().find("Width"), String::npos) << StoreText();
  ::close(watch);
}

// Settings that cannot be saved are told the user in Chinese, with the file and the system's
// reason; the change is kept and saved once the file can be written.
TEST_F(RegistryTest, SettingsThatCannotBeSavedSayWhyInChineseAndAreSavedLater) {
  const String file = Dir.Path() + "kelm/" + ExtractFileName(TRegistry::StoreFileName(HKEY_CURRENT_USER));
  ASSERT_TRUE(ForceDirectories(file));  // a folder where the file goes
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Saved", true));
    reg.WriteString("Later", "1");
    // The flush is tried while reg is still open, and the message must carry the path and the
    // system's reason.
    EXPECT_EQ(ErrorOf([] { TRegistry::FlushStores(); }),
              "ERegistryException: 无法保存设置。无法创建文件“" + file + "”。这是一个文件夹");
  }
  // By now reg has gone, with the folder still in the way. The change must have outlived both the
  // failed save and the object that wrote it for the next flush to save it.
  ASSERT_TRUE(RemoveDir(file));
  TRegistry::FlushStores();
  EXPECT_NE(StoreText().find("Later"), String::npos) << StoreText();
}
