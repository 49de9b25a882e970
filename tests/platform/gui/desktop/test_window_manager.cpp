// Windows as the window manager sees them, on a real X server: who owns a dialog, what a
// fixed border allows, which window stays above which, the icon each window shows.
#include "DesktopTestUtil.h"

#include "core/Classes.h"
#include "core/Resources.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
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
      Settle();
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
  Settle();
  EXPECT_EQ(xdesktop::Property32(XOf(&owned), "WM_TRANSIENT_FOR"), (std::vector<std::uint32_t>{XOf(main.Form)}));
  xdesktop::RequestActivate(XOf(main.Form));
  Settle();
  auto stack = xdesktop::Stacking();
  auto top = std::find_if(stack.rbegin(), stack.rend(), [&](XWindow w) { return w == XOf(main.Form) || w == XOf(&owned); });
  ASSERT_NE(top, stack.rend());
  EXPECT_EQ(*top, XOf(&owned)) << "the owner's click leaves the owned form above it";
  owned.Hide();
  owned.SetPopupParent(nullptr);
  owned.Show();
  ASSERT_TRUE(Managed(&owned));
  Settle();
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
      Settle();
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

// A form that notes the move and size loop's messages, with its place and size at the end.
class TLoopForm : public TForm {
public:
  using TForm::TForm;
  std::vector<std::string> Heard;

protected:
  void WndProc(TMessage& M) override {
    TForm::WndProc(M);
    if (M.Msg == WM_ENTERSIZEMOVE) Heard.push_back("enter");
    if (M.Msg == WM_EXITSIZEMOVE)
      Heard.push_back("exit " + std::to_string(Left()) + "," + std::to_string(Top()) + " " + std::to_string(Width()) +
                      "x" + std::to_string(Height()));
  }
};

void PointerTo(int X, int Y) {
  xdesktop::MovePointer(X, Y);
  Settle();
}

// Pressed at From, carried in steps to To and let go there, as a person drags.
void DragPointer(QPoint From, QPoint To) {
  PointerTo(From.x(), From.y());
  xdesktop::PressButton(1);
  Settle();
  for (int i = 1; i <= 8; ++i) PointerTo(From.x() + (To.x() - From.x()) * i / 8, From.y() + (To.y() - From.y()) * i / 8);
  xdesktop::ReleaseButton(1);
}

std::string Ended(TForm& F) {
  return "exit " + std::to_string(F.Left()) + "," + std::to_string(F.Top()) + " " + std::to_string(F.Width()) + "x" +
         std::to_string(F.Height());
}

}  // namespace

// A form dragged by its frame hears WM_ENTERSIZEMOVE and, once the button is up, one
// WM_EXITSIZEMOVE with its new place or size, as around the platform's move and size loop;
// shown, moved or sized by the program, or placed by the manager as it shows, it hears neither.
TEST(WindowManager, AFormDraggedByItsFrameHearsTheMoveAndSizeLoop) {
  TLoopForm f(nullptr);
  f.SetBorderStyle(bsSizeable);
  f.SetCaption("拖动边框");
  f.SetBounds(200, 150, 320, 220);
  f.Show();
  ASSERT_TRUE(Managed(&f));
  Settle();
  f.SetBounds(220, 160, 330, 230);
  Settle();
  EXPECT_EQ(f.Heard, std::vector<std::string>{}) << "shown, moved and sized by the program";

  // By the title bar, 90 right and 40 down.
  QRect frame = WidgetOf(&f)->frameGeometry(), client = WidgetOf(&f)->geometry();
  const QPoint title{frame.center().x(), (frame.top() + client.top()) / 2};
  DragPointer(title, title + QPoint(90, 40));
  ASSERT_TRUE(WaitFor([&] { return f.Heard.size() >= 2; })) << "the move ends its loop";
  EXPECT_EQ(f.Left(), 220 + 90);
  EXPECT_EQ(f.Top(), 160 + 40);
  EXPECT_EQ(f.Heard, (std::vector<std::string>{"enter", Ended(f)}));

  // By the lower right corner, 50 wider and 30 higher.
  f.Heard.clear();
  frame = WidgetOf(&f)->frameGeometry();
  const QSize before = WidgetOf(&f)->size();
  const int width = f.Width(), height = f.Height();
  DragPointer(frame.bottomRight() - QPoint(1, 1), frame.bottomRight() + QPoint(49, 29));
  ASSERT_TRUE(WaitFor([&] { return f.Heard.size() >= 2; })) << "the size ends its loop";
  EXPECT_EQ(WidgetOf(&f)->size(), before + QSize(50, 30));
  EXPECT_EQ(f.Width(), width + 50);
  EXPECT_EQ(f.Height(), height + 30);
  EXPECT_EQ(f.Heard, (std::vector<std::string>{"enter", Ended(f)})) << "one loop for the whole drag";
  f.Hide();
}

// A form's frame stands at its Left and Top each time it shows, modal or not, after its window
// was made anew while hidden (another owner, border or style), and for a new form placed by its
// Position as it shows modal: never a title bar's height off, as a report's dialog shows in one
// place however often and from wherever it is shown.
TEST(WindowManager, AFormShowsItsFrameAtItsPlaceEveryTime) {
  TMainWindow main;
  ASSERT_TRUE(Managed(main.Form));
  TForm f(nullptr);
  f.SetBorderStyle(bsSizeable);
  f.SetCaption("同一位置");
  f.SetBounds(260, 180, 300, 200);
  auto frameAt = [&] {
    xdesktop::TScreenRect r = xdesktop::Geometry(xdesktop::FrameOf(XOf(&f)));
    return QPoint(r.Left, r.Top);
  };
  auto placed = [&] {
    return Managed(&f) && WaitFor([&] { return frameAt() == QPoint(260, 180); }, 3000);
  };
  const struct {
    const char* What;
    std::function<void()> WhileHidden;
    bool Modal;
  } showings[] = {
      {"first shown", [] {}, false},
      {"shown again", [] {}, false},
      {"shown with an owner", [&] { f.SetPopupParent(main.Form); }, false},
      {"shown modal without an owner", [&] { f.SetPopupParent(nullptr); }, true},
      {"shown modal after staying on top", [&] {
         f.SetFormStyle(fsStayOnTop);
         f.SetFormStyle(fsNormal);
       }, true},
      {"shown modal again", [] {}, true},
      {"shown with a dialog's border", [&] { f.SetBorderStyle(bsDialog); }, false},
      {"shown with a sizeable border again", [&] { f.SetBorderStyle(bsSizeable); }, true},
  };
  for (const auto& s : showings) {
    SCOPED_TRACE(s.What);
    s.WhileHidden();
    if (s.Modal) {
      bool ok = false;
      ShowModalWith(&f, [&] { ok = placed(); });
      EXPECT_TRUE(ok) << "the frame at " << frameAt().x() << "," << frameAt().y();
    } else {
      f.Show();
      EXPECT_TRUE(placed()) << "the frame at " << frameAt().x() << "," << frameAt().y();
      f.Hide();
    }
    Settle();
  }
  f.SetPopupParent(nullptr);

  // New forms centred on the screen as they show, modal or not: each frame where the form says.
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "a new form centred, modal" : "a new form centred");
    TForm g(nullptr);
    g.SetBorderStyle(bsSizeable);
    g.SetCaption("居中");
    g.SetBounds(0, 0, 300, 200);
    g.SetPosition(poScreenCenter);
    auto centred = [&] {
      if (!Managed(&g)) return false;
      return WaitFor([&] {
        xdesktop::TScreenRect r = xdesktop::Geometry(xdesktop::FrameOf(XOf(&g)));
        return g.Left() != 0 && QPoint(r.Left, r.Top) == QPoint(g.Left(), g.Top());
      }, 3000);
    };
    if (modal) {
      bool ok = false;
      ShowModalWith(&g, [&] { ok = centred(); });
      EXPECT_TRUE(ok);
    } else {
      g.Show();
      EXPECT_TRUE(centred());
      g.Hide();
    }
    Settle();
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
