// The platform's texts for a user, swept as a whole: each is Chinese, and no English word but
// the names of things (PDF, the Esc key, the lp spooler) slips into one.
#include "core/UserTexts.h"

#include <gtest/gtest.h>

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
