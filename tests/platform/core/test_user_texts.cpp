// The platform's texts for a user, swept as a whole: each is Chinese, and no English word but
// the names of things (PDF, the Esc key, the lp spooler) slips into one.
#include "core/UserTexts.h"
#include "TempFolder.h"
#include "core/FileUtils.h"
#include "core/Streams.h"

#include <gtest/gtest.h>

#include <cerrno>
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
  const std::set<std::string> names = {"PDF", "Esc", "lp"};
  const std::regex word("[A-Za-z]{2,}");
  std::set<std::string> seen;
  for (int i = 0; i < count; ++i) {
    const std::string text = texts[i].Text;
    SCOPED_TRACE(texts[i].Name);
    EXPECT_TRUE(seen.insert(texts[i].Name).second) << "listed once";
    EXPECT_TRUE(HasChinese(text)) << text;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
      EXPECT_TRUE(names.count(it->str())) << "English in: " << text;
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
  EXPECT_EQ(FileErrorReason(EFCreateError("Cannot create file \"a\". " + OSErrorText(EXDEV))), OSErrorText(EXDEV));
  EXPECT_EQ(FileErrorReason(EStreamError("Stream write error")), "");
}
