// Windows as the window manager sees them, on a real X server: who owns a dialog, what a
// fixed border allows, which window stays above which, the icon each window shows.
#include "DesktopTestUtil.h"

#include "core/Classes.h"
#include "core/Resources.h"
#include "gui/Forms.h"
#include "gui/Graphics_p.h"
#include "gui/Pictures.h"
#include "gui/Timers.h"

#include <QtCore/QFile>
#include <QtGui/QWindow>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace guitest;
using namespace desktoptest;
using xdesktop::XWindow;

namespace {

// A main window shown as the program shows it.
struct TMainWindow {
  TForm* Form;
  TForm* Saved;
  TMainWindow() {
    Saved = Application->MainForm();
    Form = new TForm(Application);
    Form->SetCaption("主窗口");
    Form->SetBounds(40, 40, 640, 480);
    Application->SetMainForm(Form);
    Form->Show();
  }
  ~TMainWindow() {
    delete Form;
    Application->SetMainForm(Saved);
  }
};

// Runs Step from the modal loop of Form, then ends the loop.
int ShowModalWith(TForm* Form, const std::function<void()>& Step) {
  TTimer t(nullptr);
  t.SetInterval(20);
  t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    t.SetEnabled(false);
    Step();
    if (Form->ModalResult() == mrNone) Form->SetModalResult(mrCancel);
  }));
  return Form->ShowModal();
}

}  // namespace

TEST(WindowManager, AModalDialogIsTransientForTheWindowItWasShownOverAndStaysAboveIt) {
  TMainWindow main;
  ASSERT_TRUE(Managed(main.Form));
  for (TFormBorderStyle style : {bsDialog, bsSizeable}) {
    SCOPED_TRACE(EnumName(style));
    TForm dialog(nullptr);
    dialog.SetBorderStyle(style);
    dialog.SetCaption("对话框");
    dialog.SetBounds(100, 100, 320, 200);
    std::vector<std::uint32_t> transientFor;
    XWindow frontAfterRaise = 0, active = 0;
    ShowModalWith(&dialog, [&] {
      ASSERT_TRUE(Managed(&dialog));
      transientFor = xdesktop::Property32(XOf(&dialog), "WM_TRANSIENT_FOR");
      // The user clicks the main window's frame: the dialog must not go behind it.
      xdesktop::RequestActivate(XOf(main.Form));
      Settle(300);
      WaitFor([&] { return xdesktop::ActiveWindow() == XOf(&dialog); });
      auto stack = xdesktop::Stacking();
      auto top = std::find_if(stack.rbegin(), stack.rend(), [&](XWindow w) {
        return w == XOf(main.Form) || w == XOf(&dialog);
      });
      frontAfterRaise = top == stack.rend() ? 0 : *top;
      active = xdesktop::ActiveWindow();
      xdesktop::SaveScreenshot(std::string("modal-over-main-") + EnumName(style));
    });
    ASSERT_EQ(transientFor.size(), 1u);
    EXPECT_EQ(transientFor[0], XOf(main.Form)) << "not a hidden leader window";
    EXPECT_EQ(frontAfterRaise, XOf(&dialog));
    EXPECT_EQ(active, XOf(&dialog));
  }
}

// A sizeable form shown with an owner (PopupParent) belongs to it for the window manager: it
// is transient for the owner and stays above it when the owner's frame is clicked; without the
// owner it stands on its own again.
TEST(WindowManager, AFormWithAnOwnerIsTransientForItAndStaysAboveIt) {
  TMainWindow main;
  ASSERT_TRUE(Managed(main.Form));
  TForm owned(nullptr);
  owned.SetBorderStyle(bsSizeable);
  owned.SetCaption("属于主窗口");
  owned.SetBounds(120, 120, 300, 200);
  owned.SetPopupParent(main.Form);
  owned.Show();
  ASSERT_TRUE(Managed(&owned));
  Settle(200);
  EXPECT_EQ(xdesktop::Property32(XOf(&owned), "WM_TRANSIENT_FOR"), (std::vector<std::uint32_t>{XOf(main.Form)}));
  xdesktop::RequestActivate(XOf(main.Form));
  Settle(300);
  auto stack = xdesktop::Stacking();
  auto top = std::find_if(stack.rbegin(), stack.rend(), [&](XWindow w) { return w == XOf(main.Form) || w == XOf(&owned); });
  ASSERT_NE(top, stack.rend());
  EXPECT_EQ(*top, XOf(&owned)) << "the owner's click leaves the owned form above it";
  owned.Hide();
  owned.SetPopupParent(nullptr);
  owned.Show();
  ASSERT_TRUE(Managed(&owned));
  Settle(200);
  EXPECT_TRUE(xdesktop::Property32(XOf(&owned), "WM_TRANSIENT_FOR").empty()) << "without an owner it stands alone";
}

TEST(WindowManager, AFixedBorderGivesAFixedSizeAndNoMaximise) {
  struct Case {
    TFormBorderStyle Style;
    TBorderIcons Icons;
    bool Fixed;
  };
  const Case cases[] = {
      {bsDialog, {biSystemMenu}, true},
      {bsSingle, {biSystemMenu, biMinimize}, true},
      {bsToolWindow, {biSystemMenu}, true},
      {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, false},
  };
  TMainWindow main;
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.Style));
    TForm f(nullptr);
    f.SetBorderStyle(c.Style);
    f.SetBorderIcons(c.Icons);
    f.SetCaption("固定边框");
    f.SetBounds(120, 120, 336, 240);
    f.Show();
    ASSERT_TRUE(Managed(&f));
    Settle();
    int w = f.ClientWidth(), h = f.ClientHeight();
    xdesktop::TSizeHints hints = xdesktop::SizeHints(XOf(&f));
    auto actions = xdesktop::AtomNames(XOf(&f), "_NET_WM_ALLOWED_ACTIONS");
    auto allows = [&](const char* a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
    if (c.Fixed) {
      EXPECT_EQ(hints.MinWidth, w);
      EXPECT_EQ(hints.MaxWidth, w);
      EXPECT_EQ(hints.MinHeight, h);
      EXPECT_EQ(hints.MaxHeight, h);
      EXPECT_FALSE(allows("_NET_WM_ACTION_RESIZE"));
      EXPECT_FALSE(allows("_NET_WM_ACTION_MAXIMIZE_HORZ"));
      // Asked to maximise all the same, it keeps its size.
      xdesktop::RequestMaximize(XOf(&f));
      Settle(300);
      EXPECT_EQ(f.ClientWidth(), w);
      EXPECT_EQ(f.ClientHeight(), h);
      xdesktop::SaveScreenshot(std::string("fixed-") + EnumName(c.Style));
    } else {
      EXPECT_TRUE(allows("_NET_WM_ACTION_RESIZE"));
      EXPECT_TRUE(allows("_NET_WM_ACTION_MAXIMIZE_HORZ"));
    }
    EXPECT_TRUE(allows("_NET_WM_ACTION_CLOSE"));
    f.Hide();
  }
}

namespace {

// The program's icon as the build draws it, at one size.
QImage ProgramIcon(int Size) {
  TBytes data = LoadResourceBytes("icons/kelm/" + std::to_string(Size) + ".png");
  QImage img;
  img.loadFromData(data.data(), static_cast<int>(data.size()), "PNG");
  return img.convertToFormat(QImage::Format_ARGB32);
}

// Whether two pictures show the same: pixel for pixel, allowing the one step of rounding a
// picture takes on its way through premultiplied alpha.
bool SamePicture(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return false;
  QImage a = A.convertToFormat(QImage::Format_ARGB32_Premultiplied), b = B.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 || std::abs(qBlue(p) - qBlue(q)) > 1 ||
          std::abs(qAlpha(p) - qAlpha(q)) > 1)
        return false;
    }
  return true;
}

// The icon of that size among those a window gives the manager (a null image when none).
QImage IconOfSize(const std::vector<QImage>& Icons, int Size) {
  for (const QImage& i : Icons)
    if (i.width() == Size) return i.convertToFormat(QImage::Format_ARGB32);
  return QImage();
}

}  // namespace

TEST(WindowManager, EveryKindOfWindowShowsTheProgramsIconInEverySizeUnlessItHasItsOwn) {
  ASSERT_TRUE(Application->LoadIcon("icons/kelm"));
  const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256};
  EXPECT_EQ(Application->IconSizes(), sizes);
  TMainWindow main;
  main.Form->SetFormStyle(fsMDIForm);
  TForm child(main.Form);
  child.SetFormStyle(fsMDIChild);
  child.SetCaption("合同信息");
  child.Show();
  TForm tool(nullptr);
  tool.SetBorderStyle(bsToolWindow);
  tool.SetBounds(700, 60, 200, 150);
  tool.Show();
  // A window whose layout gives it an icon of its own shows that one.
  TForm own(nullptr);
  own.SetBounds(700, 300, 200, 150);
  TIcon mark;
  {
    TBytes data = LoadResourceBytes("images/32/print.png");
    TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<int>(data.size()));
    s.SetPosition(0);
    mark.LoadFromStream(&s);
  }
  own.SetIcon(&mark);
  own.Show();
  for (TForm* f : {main.Form, &tool, &own}) ASSERT_TRUE(Managed(f));
  std::vector<QImage> dialogIcons;
  TForm dialog(nullptr);
  dialog.SetBorderStyle(bsDialog);
  dialog.SetBounds(200, 200, 300, 150);
  ShowModalWith(&dialog, [&] {
    ASSERT_TRUE(Managed(&dialog));
    Settle();
    dialogIcons = xdesktop::Icons(XOf(&dialog));
    xdesktop::SaveScreenshot("icons");
  });
  struct Seen {
    const char* What;
    std::vector<QImage> Icons;
  };
  const Seen windows[] = {{"main window", xdesktop::Icons(XOf(main.Form))},
                          {"tool window", xdesktop::Icons(XOf(&tool))},
                          {"modal dialog", dialogIcons}};
  for (const Seen& w : windows) {
    SCOPED_TRACE(w.What);
    for (int size : {16, 32, 48}) {
      SCOPED_TRACE(size);
      QImage shown = IconOfSize(w.Icons, size);
      ASSERT_FALSE(shown.isNull());
      EXPECT_TRUE(SamePicture(shown, ProgramIcon(size)));
    }
  }
  // The MDI child's frame shows it too, not the toolkit's picture.
  QMdiSubWindow* frame = gui_glue::TAccess::SubWindowOf(&child);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(SamePicture(frame->windowIcon().pixmap(16, 16).toImage(), ProgramIcon(16)));
  // As its title bar shows it: the seal's red, none of the toolkit logo's green.
  QImage bar = frame->grab(QRect(0, 0, 40, 24)).toImage();
  int red = 0, green = 0;
  for (int y = 0; y < bar.height(); ++y)
    for (int x = 0; x < bar.width(); ++x) {
      QColor c = bar.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 80 && c.blue() < 80) ++red;
      if (c.green() > 150 && c.red() < 120 && c.blue() < 120) ++green;
    }
  EXPECT_GT(red, 4);
  EXPECT_EQ(green, 0);
  QImage ownShown = IconOfSize(xdesktop::Icons(XOf(&own)), 32);
  ASSERT_FALSE(ownShown.isNull());
  EXPECT_FALSE(SamePicture(ownShown, ProgramIcon(32)));
  // Where the mark is opaque the window's icon shows it.
  QImage markImage = ImageOf(mark).convertToFormat(QImage::Format_ARGB32);
  int opaque = 0, same = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (qAlpha(markImage.pixel(x, y)) == 255) {
        ++opaque;
        QRgb a = markImage.pixel(x, y), b = ownShown.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2) ++same;
      }
  EXPECT_GT(opaque, 100);
  EXPECT_EQ(same, opaque);
}

// The desktop entry names the icon by its theme name, and the build lays out the same pictures
// where a desktop looks for that name.
TEST(WindowManager, TheDesktopEntryShowsTheProgramsIcon) {
  const QString root = KELM_BINARY_DIR;
  QFile entry(root + "/share/applications/kelm.desktop");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
  EXPECT_TRUE(lines.contains("Icon=kelm"));
  EXPECT_TRUE(lines.contains("Type=Application"));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    QImage laidOut(root + QString("/share/icons/hicolor/%1x%1/apps/kelm.png").arg(size));
    ASSERT_FALSE(laidOut.isNull());
    EXPECT_TRUE(SamePicture(laidOut, ProgramIcon(size)));
  }
}
