// The platform's texts for a user, swept as a whole: each is Chinese, and no English word but
// the names of things (PDF, the Esc key, the lp spooler, a Variant) slips into one.
#include "core/UserTexts.h"
#include "TempFolder.h"
#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <regex>
#include <set>
#include <string>

namespace {

// A character of the CJK blocks (encoded as three UTF-8 bytes from E3 80 80 on).
bool HasChinese(const std::string& Text) {
  for (unsigned char c : Text)
    if (c >= 0xE3 && c <= 0xE9) return true;
  return false;
}

}  // namespace

TEST(UserTexts, EveryTextIsChineseWithoutEnglishWords) {
  int count = 0;
  const TUserText* texts = UserTexts(count);
  ASSERT_GT(count, 50);
  // Names of things a user reads as they are: formats, keys, programs, the toolkit's type and
  // property names a script or connection string is written with, the routines and classes a
  // library's own fault names, a paper's name, and keywords (in capitals as SQL writes them, and the layouts'
  // and scripts' end, goto, nil and Null).
  const std::set<std::string> names = {
      "PDF",   "Esc",        "lp",          "JPEG",   "PNG",     "BCD",        "RTF",         "XML",
      "SQL",   "NUL",        "MDI",         "Variant", "OnShow", "OnHide",     "Visible",     "ExecSQL",
      "Connection", "ConnectionString", "Data", "Source", "Count", "PolyPolyline", "InplaceEditHolder",
      "IInplaceEditHolderEh", "DBCtrlGrid", "TCustomDBGridEh", "GetCellType", "SetMapMode", "Handle", "ATo",
      "LZCopy", "Config", "ini", "end", "goto", "nil", "Null", "Monarch", "OpenGL"};
  const std::regex word("[A-Za-z]{2,}");
  const std::regex mark("%[-0-9.]*[sdf]");
  std::set<std::string> seen;
  for (int i = 0; i < count; ++i) {
    const std::string text = texts[i].Text;
    const std::string bare = std::regex_replace(text, mark, "");
    SCOPED_TRACE(texts[i].Name);
    EXPECT_TRUE(seen.insert(texts[i].Name).second) << "listed once";
    // A text with no Chinese is only marks, punctuation or a name ("%s（%s）", "nil").
    EXPECT_TRUE(HasChinese(text) || names.count(bare) || !std::regex_search(bare, std::regex("[A-Za-z]"))) << text;
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), word); it != std::sregex_iterator(); ++it) {
      const std::string w = it->str();
      const bool keyword = std::all_of(w.begin(), w.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
      EXPECT_TRUE(names.count(w) || keyword) << "English in: " << text;
    }
  }
  // The constants are the table's texts.
  EXPECT_STREQ(SShellNoProgram, "没有程序能打开“%s”。");
  EXPECT_STREQ(SMsgDlgConfirm, "确认");
}

// A file operation that fails tells the system's reason in the user's words: the common reasons
// from the table, as a user meets them when a file cannot be made; a reason the table lacks in
// the system's own wording, never lost.
TEST(UserTexts, TheSystemsReasonForAFailedFileIsToldInChinese) {
  TempFolder dir;
  dir.Write("plain.txt", "x");
  ForceDirectories(dir / "folder");
  struct Case {
    String Target, Reason;
  };
  const Case cases[] = {
      {dir / "missing/x.xls", "文件或文件夹不存在"},
      {dir / "folder", "这是一个文件夹"},
      {dir / "plain.txt/x.xls", "路径中有一项不是文件夹"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    try {
      TBufferedFileStream file(c.Target);
      ADD_FAILURE() << "the file was made";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(FileErrorReason(e), c.Reason) << e.Message();
    }
  }
  try {
    CreateTempFileIn(dir / "missing", "t");
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "无法在“" + dir / "missing/" + "”中创建文件。文件或文件夹不存在");
  }
  EXPECT_EQ(UserOSErrorText(EACCES), "没有访问权限");
  EXPECT_EQ(UserOSErrorText(EXDEV), OSErrorText(EXDEV)) << "a reason the table lacks";
  EXPECT_EQ(FileErrorReason(EFCreateError(Format(SCannotCreateFile, {"a”。b", OSErrorText(EXDEV)}))), OSErrorText(EXDEV));
  EXPECT_EQ(FileErrorReason(EStreamError("写入流时出错")), "");
}

// What a user meets of the platform's own errors, one language: conversions, files that do not
// open or cannot be made (the FIFO, the folder, the link into a missing folder), and the
// system's reasons. Each message in full, as the user reads it.
TEST(UserTexts, ConversionFileAndSystemErrorsSpeakChinese) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  ::mkdir((dir / "folder").c_str(), 0777);
  ASSERT_EQ(::symlink((dir / "gone/x.txt").c_str(), (dir / "dangling.txt").c_str()), 0);
  struct Case {
    const char* What;
    std::function<void()> Run;
    String Expected;
  };
  const Case cases[] = {
      {"an integer", [] { StrToInt("12a"); }, "'12a' 不是有效的整数值"},
      {"a float", [] { StrToFloat("1,5x"); }, "'1,5x' 不是有效的数值"},
      {"money", [] { StrToCurr("abc"); }, "'abc' 不是有效的数值"},
      {"a date", [] { StrToDate("2024-13-45"); }, "'2024-13-45' 不是有效的日期"},
      {"a time", [] { StrToTime("25:61"); }, "'25:61' 不是有效的时间"},
      {"a missing file", [&] { TFileStream f(dir / "missing.txt", fmOpenRead); }, "无法打开文件“" + dir / "missing.txt" + "”。文件或文件夹不存在"},
      {"a folder opened", [&] { TFileStream f(dir / "folder", fmOpenRead); }, "无法打开文件“" + dir / "folder" + "”。这是一个文件夹"},
      {"a file in a missing folder", [&] { TFileStream f(dir / "no/x.txt", fmCreate); },
       "无法创建文件“" + dir / "no/x.txt" + "”。文件或文件夹不存在"},
      {"a save onto a FIFO", [&] { WriteFileAtomic(dir / "pipe.txt", "x"); }, "无法创建文件“" + dir / "pipe.txt" + "”。这不是普通文件"},
      {"a save onto a folder", [&] { WriteFileAtomic(dir / "folder", "x"); }, "无法创建文件“" + dir / "folder" + "”。这是一个文件夹"},
      {"a save through a link into a missing folder", [&] { WriteFileAtomic(dir / "dangling.txt", "x"); },
       "无法创建文件“" + dir / "dangling.txt" + "”。它是符号链接，指向的文件夹“" + dir / "gone/" + "”不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    String message = "(nothing raised)";
    try {
      c.Run();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Expected);
  }
  // The system's reasons, by error number, in the user's words.
  const std::pair<int, const char*> reasons[] = {
      {ENOENT, "文件或文件夹不存在"}, {EACCES, "没有访问权限"}, {ENOSPC, "磁盘空间不足"}, {EROFS, "磁盘是只读的"},
      {EISDIR, "这是一个文件夹"},     {ELOOP, "符号链接的层数太多"}, {EEXIST, "文件已存在"},
  };
  for (const auto& [err, text] : reasons) EXPECT_EQ(UserOSErrorText(err), text) << err;
}
