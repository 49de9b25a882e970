// The frame of an MDI program as a keyboard and a small screen use it: Alt with a letter opens
// the menu of that letter wherever the focus is, and the MDI client scrolls to a child that
// does not fit.
#include "MenuTestUtil.h"

#include "gui/Edit.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "gui/WinScroll.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// An MDI main window with the program's first two menus, and one child with an edit.
struct TMdiFrame {
  TForm* Main;
  TForm* Saved;
  TMainMenu* Menu;
  TForm* Child;
  TEdit* Edit;
  std::vector<std::string> Ran;
  TMdiFrame(int W = 700, int H = 500) {
    Saved = Application->MainForm();
    Main = new TForm(Application);
    Main->SetBounds(0, 0, W, H);
    Main->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Main);
    Menu = new TMainMenu(Main);
    TNotifyEvent run = TNotifyEvent::Lambda([this](TObject* s) { Ran.push_back(static_cast<TComponent*>(s)->Name()); });
    Menu->Items()->Add(NewSubMenu("系统管理(&S)", 0, "SysMenu", {NewItem("退出程序", 0, false, true, run, 0, "Quit")}));
    Menu->Items()->Add(NewSubMenu("基础数据(&B)", 0, "BaseMenu", {NewItem("类别管理", 0, false, true, run, 0, "Cats")}));
    Menu->Items()->Add(NewItem("关于(&A)", 0, false, true, run, 0, "About"));
    Main->SetMenuComponent(Menu);
    Menu->UpdateForm();
    Main->Show();
    Child = new TForm(Main);
    Child->SetFormStyle(fsMDIChild);
    Child->SetBounds(0, 0, 300, 200);
    Edit = new TEdit(Child);
    Edit->SetParent(Child);
    Edit->SetBounds(10, 10, 120, 21);
    Child->Show();
    Application->ProcessMessages();
  }
  ~TMdiFrame() {
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
    Application->ProcessMessages();
    delete Main;
    Application->SetMainForm(Saved);
  }
  // The drop-down open on the bar ('' when none).
  QString OpenMenu() const {
    QMenuBar* bar = Menu->MenuBar();
    QAction* a = bar ? bar->activeAction() : nullptr;
    return a && a->menu() && a->menu()->isVisible() ? a->text() : QString();
  }
  void CloseMenu() {
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
    Application->ProcessMessages();
  }
};

void PressAlt(int Key, const QString& Text) {
  SendKey(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  TypeKey(Key, Qt::AltModifier, Text);
  SendKey(QEvent::KeyRelease, Qt::Key_Alt);
  Application->ProcessMessages();
}

}  // namespace

TEST(MdiFrame, AltWithAMenuLetterOpensThatMenuFromAChildsControlAndFromTheFrame) {
  TMdiFrame f;
  f.Edit->SetFocus();
  ASSERT_EQ(FindControl(GetFocus()), f.Edit);
  PressAlt(Qt::Key_S, "s");
  EXPECT_EQ(f.OpenMenu(), "系统管理(&S)");
  EXPECT_EQ(f.Edit->Text(), "") << "the letter is not typed";
  f.CloseMenu();

  f.Main->SetFocus();
  PressAlt(Qt::Key_B, "b");
  EXPECT_EQ(f.OpenMenu(), "基础数据(&B)");
  f.CloseMenu();

  // An entry without items runs; a letter no entry has opens nothing.
  f.Edit->SetFocus();
  PressAlt(Qt::Key_A, "a");
  EXPECT_EQ(f.Ran, (std::vector<std::string>{"About"}));
  PressAlt(Qt::Key_Z, "z");
  EXPECT_EQ(f.OpenMenu(), "");
}

TEST(MdiFrame, AButtonsAcceleratorComesBeforeTheMenusAndAWaitingWindowOpensNone) {
  TMdiFrame f;
  auto* button = new TButton(f.Child);
  button->SetParent(f.Child);
  button->SetBounds(10, 40, 80, 25);
  button->SetCaption("保存(&S)");
  int clicks = 0;
  button->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  f.Edit->SetFocus();
  PressAlt(Qt::Key_S, "s");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(f.OpenMenu(), "");

  // While a modal form is up the frame waits: its menus do not open from the keyboard.
  EnableWindow(f.Main->Handle(), false);
  SendMessage(f.Main->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 'b');
  EXPECT_EQ(f.OpenMenu(), "");
  EnableWindow(f.Main->Handle(), true);
}

TEST(MdiFrame, TheClientScrollsToAChildThatDoesNotFit) {
  TMdiFrame f(500, 400);
  HWND client = f.Main->ClientHandle();
  SCROLLINFO h, v;
  h.fMask = v.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &h));
  ASSERT_TRUE(GetScrollInfo(client, SB_VERT, &v));
  EXPECT_LE(h.nMax - h.nMin + 1, static_cast<int>(h.nPage)) << "everything fits: nothing to scroll";

  // A child wider and taller than the client: its far edges lie in the scroll range.
  f.Child->SetBounds(0, 0, 900, 700);
  Application->ProcessMessages();
  ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &h));
  ASSERT_TRUE(GetScrollInfo(client, SB_VERT, &v));
  int reachH = h.nMax - h.nMin + 1 - static_cast<int>(h.nPage);
  int reachV = v.nMax - v.nMin + 1 - static_cast<int>(v.nPage);
  EXPECT_GE(reachH, 900 - 500 + 20) << "the child's right edge can be scrolled into view";
  EXPECT_GT(reachV, 700 - 400);

  // Scrolled to the end, the child's top-right corner (its close button) is inside the client.
  SetScrollPos(client, SB_HORZ, h.nMax, true);
  Application->ProcessMessages();
  EXPECT_EQ(GetScrollPos(client, SB_HORZ), h.nMax - static_cast<int>(h.nPage) + 1);
  QMdiArea* mdi = gui_glue::MdiArea(f.Main);
  QPoint corner = mdi->viewport()->mapFromGlobal(WidgetOf(f.Child)->mapToGlobal(QPoint(WidgetOf(f.Child)->width() - 1, 0)));
  EXPECT_TRUE(mdi->viewport()->rect().contains(corner)) << corner.x() << "," << corner.y();
}

namespace {

// A list window whose layout says it opens maximised; it goes when closed.
class TMdiMaxList : public TForm {
  KELM_CLASS(TMdiMaxList, TForm)
public:
  explicit TMdiMaxList(TComponent* AOwner) : TForm(AOwner) {
    SetWindowState(wsMaximized);
    SetBounds(0, 0, 300, 200);
    OnClose = TCloseEvent::Lambda([](TObject*, TCloseAction& a) { a = caFree; });
  }
};

}  // namespace

KELM_PUBLISH(TMdiMaxList) {}

TEST(MdiFrame, AChildOpensInItsLayoutsStateEachTime) {
  TMdiFrame f;
  f.Child->Close();  // the frame's own child is not maximised
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto* list = new TMdiMaxList(f.Main);
    list->SetFormStyle(fsMDIChild);
    list->Show();
    Application->ProcessMessages();
    EXPECT_EQ(list->WindowState(), wsMaximized);
    EXPECT_TRUE(gui_glue::TAccess::SubWindowOf(list)->isMaximized());
    list->Close();
    Application->ProcessMessages();
  }
}
