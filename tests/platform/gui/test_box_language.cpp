// A message dialog speaks one language: its title for the kind of message and the captions of
// its buttons are Chinese, read from the box as it is up on the screen.
#include "ShownBox.h"
#include "gui/Dialogs.h"
#include "gui/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(BoxLanguage, AMessageDialogsTitleAndButtonsAreChinese) {
  ASSERT_FALSE(MessageBoxHooked());
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    const char* Title;
    std::vector<String> Captions;
  };
  const Case cases[] = {
      {mtWarning, {mbYes, mbNo}, "警告", {"是(&Y)", "否(&N)"}},
      {mtError, {mbOK}, "错误", {"确定"}},
      {mtInformation, {mbAbort, mbRetry, mbIgnore}, "信息", {"中止(&A)", "重试(&R)", "忽略(&I)"}},
      {mtConfirmation, {mbOK, mbCancel, mbAll, mbNoToAll, mbYesToAll}, "确认",
       {"确定", "取消", "全部(&A)", "全部否(&O)", "全部是(&A)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    TShownBox box = BoxShownBy([&] { MessageDlg("保存修改吗？", c.Type, c.Buttons, 0); });
    EXPECT_EQ(box.Title, c.Title);
    std::vector<String> sorted = box.Buttons, expected = c.Captions;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
  }
  // The platform's own box titles itself by its icon when the caller gives no title.
  TShownBox plain = BoxShownBy([] { MessageBox(0, "删除记录?", String(), MB_OKCANCEL | MB_ICONQUESTION); });
  EXPECT_EQ(plain.Title, "确认");
  std::sort(plain.Buttons.begin(), plain.Buttons.end());
  EXPECT_EQ(plain.Buttons, (std::vector<String>{"取消", "确定"}));
}
