// A button edit under the desktop's theme: with the native look on, its buttons are the
// toolkit's own push buttons in the state they are in, not the classic 3-D faces.
#include "EditFixture.h"
#include "GuiTestUtil.h"

#include "editors/dxThemeManager.h"
#include "gui/Messages.h"
#include "gui/SystemBroadcast.h"
#include "gui/StyleTheme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace edittest;
using namespace guitest;

namespace {

struct DesktopThemedEdit : TEditForm {
  void SetUp() override {
    TEditForm::SetUp();
    UseDesktopTheme();
    Ed->Style()->LookAndFeel()->SetNativeStyle(true);
    Refresh();
  }
  void TearDown() override {
    SetThemeBackend(ClassicThemeBackend());
    SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
    TEditForm::TearDown();
  }
  void Refresh() {
    Ed->UpdateViewAtCursor(true);
    Ed->Repaint();
    Application->ProcessMessages();
  }
  // The button's pixels as the screen shows them.
  QImage Button(int I) {
    const TRect b = Ed->ViewInfo()->Buttons[I]->Bounds;
    const TPoint at = Ed->ClientToParent({b.Left, b.Top}, Form);
    return Grab().copy(at.X, at.Y, b.Width(), b.Height()).convertToFormat(QImage::Format_RGB32);
  }
  // The toolkit's push button of that size and state, over the edit's own colour below it.
  static QImage PushButton(const QImage& Shown, QStyle::State State) {
    QImage img(Shown.size(), QImage::Format_RGB32);
    img.fill(QColor(Shown.pixel(0, 0)));
    QStyleOptionButton o;
    o.rect = img.rect();
    o.state = State | QStyle::State_Raised;
    o.palette = QApplication::palette();
    QPainter p(&img);
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &o, &p, nullptr);
    return img;
  }
  // Pixels that differ, the button's middle third (its face's dots) left out.
  static int Differences(const QImage& A, const QImage& B) {
    int n = 0;
    for (int y = 0; y < A.height(); ++y)
      for (int x = 0; x < A.width(); ++x) {
        if (x > A.width() / 4 && x < A.width() * 3 / 4 && y > A.height() / 3 && y < A.height() * 2 / 3) continue;
        QRgb a = A.pixel(x, y), b = B.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 4 || std::abs(qGreen(a) - qGreen(b)) > 4 || std::abs(qBlue(a) - qBlue(b)) > 4) ++n;
      }
    return n;
  }
};

TEST_F(DesktopThemedEdit, ButtonsAreTheToolkitsPushButtonsInTheirState) {
  ASSERT_TRUE(VisualStylesActive({}));
  ASSERT_EQ(Ed->ViewInfo()->Buttons[0]->ThemeState, 1);
  QImage normal = Button(0);
  Grab().copy(Ed->Left(), Ed->Top(), Ed->Width(), Ed->Height()).save("screens/desktop_theme_edit.png");
  const int area = normal.width() * normal.height();
  EXPECT_LE(Differences(normal, PushButton(normal, QStyle::State_Enabled)), area / 20);

  // Pressed, it is the toolkit's pressed button.
  Press(Ed, ButtonCentre(0));
  Application->ProcessMessages();
  ASSERT_EQ(Ed->ViewInfo()->Buttons[0]->ThemeState, 3);
  Ed->Repaint();
  QImage pressed = Button(0);
  Release(Ed, {5, 5});
  EXPECT_LE(Differences(pressed, PushButton(pressed, QStyle::State_Enabled | QStyle::State_Sunken)), area / 20);
  EXPECT_GT(Differences(pressed, normal), area / 20);

  // Classic again, the button is the classic face, which the toolkit's button is not.
  SetThemeBackend(ClassicThemeBackend());
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  Refresh();
  ASSERT_EQ(Ed->ViewInfo()->Buttons[0]->ThemeState, 0);
  QImage classic = Button(0);
  EXPECT_GT(Differences(classic, PushButton(classic, QStyle::State_Enabled)), area / 10);
}

}  // namespace
