// A message box shows its whole caption: however short its text, it is at least as wide as
// the caption needs in the title bar, beside the frame's icon and buttons.
#include "GuiTestUtil.h"
#include "ShownBox.h"

#include "gui/Dialogs.h"
#include "gui/MessageBox.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The width of the box the call shows, read while it is up; the box is then closed.
int WidthOfBoxShownBy(const std::function<void()>& Show) { return BoxShownBy(Show).Width; }

// Room for a caption: its text in the title font with the frame's icon and three buttons of
// 16 pixels each beside it.
int RoomFor(const String& Caption) {
  QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  return title.horizontalAdvance(QString::fromStdString(Caption)) + 4 * 16;
}

}  // namespace

TEST(BoxCaption, AShortMessageUnderALongCaptionStillShowsTheWholeCaption) {
  ASSERT_FALSE(MessageBoxHooked());
  const String caption = "沃岚工程合同管理软件 — 数据库压缩与修复";
  int box = WidthOfBoxShownBy([&] { MessageBox(0, "压缩数据库成功!", caption, MB_OK | MB_ICONINFORMATION); });
  EXPECT_GE(box, RoomFor(caption));
  int dialog = WidthOfBoxShownBy([&] { TitledMessageDlg(caption, "完成", mtInformation, {mbOK}, 0); });
  EXPECT_GE(dialog, RoomFor(caption));
  // A long text keeps its own width: the caption only widens a box, never narrows one.
  const String text(300, 'x');
  int wide = WidthOfBoxShownBy([&] { MessageBox(0, text, "短", MB_OK); });
  EXPECT_GT(wide, RoomFor("短") + 100);
}
