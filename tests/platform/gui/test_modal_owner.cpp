// A modal form over the window that opened it: that window waits, takes no input (its close
// box included), and a close asked of it anyway waits until the modal form has closed.
#include "GuiTestUtil.h"

#include "gui/Edit.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace guitest;

namespace {

// An MDI form with one list window whose button opens a modal edit dialog, as the program's
// lists do; every step that matters is logged.
struct TModalOwnerScene {
  TLog Log;
  TForm* Main = nullptr;
  TForm* Child = nullptr;
  TButton* Add = nullptr;
  TForm* Dialog = nullptr;
  TEdit* Name = nullptr;
  TForm* SavedMain = nullptr;
  std::function<void()> DuringModal;  // runs once from the dialog's loop
  TTimer Step{nullptr};

  TModalOwnerScene() {
    SavedMain = Application->MainForm();
    Main = new TForm(Application);
    Main->SetBounds(20, 20, 700, 500);
    Main->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Main);
    Main->OnCloseQuery = TCloseQueryEvent::Lambda([this](TObject*, bool&) {
      Log.Add("main:closequery");
      // As the program's main window does: its lists go with it.
      for (int i = Main->MDIChildCount() - 1; i >= 0; --i) Main->MDIChildren(i)->Close();
    });
    Main->Show();
    Child = new TForm(Main);
    Child->SetFormStyle(fsMDIChild);
    Child->SetBounds(0, 0, 400, 300);
    Child->OnClose = TCloseEvent::Lambda([](TObject*, TCloseAction& a) { a = caFree; });
    Child->OnDestroy = TNotifyEvent::Lambda([this](TObject*) { Log.Add("child:freed"); });
    Add = new TButton(Child);
    Add->SetParent(Child);
    Add->SetBounds(10, 10, 80, 25);
    Add->SetCaption("新增");
    Add->OnClick = TNotifyEvent::Lambda([this](TObject*) { OpenDialog(); });
    Child->Show();
    Application->ProcessMessages();
    Step.SetInterval(20);
    Step.SetEnabled(false);
    Step.SetOnTimer(TNotifyEvent::Lambda([this](TObject*) {
      Step.SetEnabled(false);
      if (DuringModal) DuringModal();
    }));
  }
  ~TModalOwnerScene() {
    Step.SetEnabled(false);
    Application->ProcessMessages();
    if (Application->MainForm() == Main) delete Main;
    Application->SetMainForm(SavedMain);
    gui_glue::TAccess::ResetTerminated();
  }

  void OpenDialog() {
    Log.Add("click:begin");
    Dialog = new TForm(Main);
    Dialog->SetBounds(100, 100, 300, 160);
    Dialog->SetBorderStyle(bsDialog);
    Dialog->SetCaption("客户管理维护");
    Name = new TEdit(Dialog);
    Name->SetParent(Dialog);
    Name->SetBounds(10, 10, 200, 21);
    Dialog->OnCloseQuery = TCloseQueryEvent::Lambda([this](TObject*, bool&) { Log.Add("dialog:closequery"); });
    Dialog->OnClose = TCloseEvent::Lambda([this](TObject*, TCloseAction&) { Log.Add("dialog:close"); });
    Step.SetEnabled(true);
    int r = Dialog->ShowModal();
    Log.Add("dialog:result " + std::to_string(r) + " text " + Name->Text());
    delete Dialog;
    Dialog = nullptr;
    Log.Add("click:end");
  }
};

}  // namespace

TEST(ModalOwner, TheOwnersCloseBoxDoesNothingWhileTheDialogIsUp) {
  TModalOwnerScene s;
  bool mainVisible = false, dialogUp = false;
  TCustomForm* active = nullptr;
  s.DuringModal = [&] {
    s.Name->SetText("张三");
    // The window manager's close button of the main window.
    QCloseEvent close;
    QApplication::sendEvent(WidgetOf(s.Main), &close);
    Application->ProcessMessages();
    mainVisible = s.Main->Visible();
    dialogUp = s.Dialog->Visible() && s.Dialog->FormState().Contains(fsModal);
    active = Screen->ActiveCustomForm();
    s.Dialog->SetModalResult(mrOk);
  };
  Click(s.Add, {5, 5});
  ASSERT_TRUE(WaitFor([&] { return !s.Log.Only({"click:end"}).empty(); }));
  EXPECT_TRUE(mainVisible);
  EXPECT_TRUE(dialogUp) << "the dialog stays with what was typed in it";
  EXPECT_NE(active, nullptr);
  EXPECT_NE(active, s.Main) << "the dialog keeps the activation";
  EXPECT_EQ(s.Log.Items, (std::vector<std::string>{"click:begin", "dialog:closequery", "dialog:close",
                                                    "dialog:result 1 text 张三", "click:end"}));
  EXPECT_FALSE(Application->Terminated());
}

TEST(ModalOwner, ACloseAskedAnywayClosesTheDialogFirstAndTheOwnerAfterTheHandlerReturned) {
  struct Case {
    const char* what;
    std::function<void(TModalOwnerScene&)> ask;
  };
  const Case cases[] = {
      {"posted WM_CLOSE", [](TModalOwnerScene& s) { PostMessage(s.Main->Handle(), WM_CLOSE, 0, 0); }},
      {"Close called by code", [](TModalOwnerScene& s) { s.Main->Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TModalOwnerScene s;
    s.DuringModal = [&] {
      s.Name->SetText("李四");
      c.ask(s);
    };
    Click(s.Add, {5, 5});
    ASSERT_TRUE(WaitFor([&] { return Application->Terminated(); }));
    // The dialog closed the way its own close does (its handlers ran, nothing was saved),
    // before the main window was asked; the list went only after the click's handler had
    // returned.
    EXPECT_EQ(s.Log.Items, (std::vector<std::string>{"click:begin", "dialog:closequery", "dialog:close",
                                                      "dialog:result 2 text 李四", "click:end", "main:closequery",
                                                      "child:freed"}));
  }
}

TEST(ModalOwner, ADialogThatRefusesToCloseKeepsItsOwnerOpen) {
  TModalOwnerScene s;
  int refusals = 0;
  TTimer later(nullptr);
  later.SetEnabled(false);
  later.SetInterval(100);
  // The user then closes the dialog after all: the main window's earlier close is not
  // carried out behind the user's back.
  later.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
    later.SetEnabled(false);
    s.Dialog->Close();
  }));
  s.DuringModal = [&] {
    s.Dialog->OnCloseQuery = TCloseQueryEvent::Lambda([&](TObject*, bool& can) {
      s.Log.Add("dialog:closequery");
      can = refusals++ > 0;
    });
    s.Main->Close();
    later.SetEnabled(true);
  };
  Click(s.Add, {5, 5});
  ASSERT_TRUE(WaitFor([&] { return !s.Log.Only({"click:end"}).empty(); }));
  Application->ProcessMessages();
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(s.Main->Visible());
  EXPECT_TRUE(s.Log.Only({"main:"}).empty());
  EXPECT_EQ(refusals, 2);
}

TEST(ModalOwner, TheModalFormIsOwnedByTheWindowItWasShownOver) {
  TModalOwnerScene s;
  QWindow* owner = nullptr;
  QWindow* ownerOfSecond = nullptr;
  QWindow* dialogWindow = nullptr;
  s.DuringModal = [&] {
    dialogWindow = WidgetOf(s.Dialog)->windowHandle();
    owner = dialogWindow->transientParent();
    // A modal form opened from the modal form belongs to that one.
    TForm second(nullptr);
    second.SetBounds(150, 150, 200, 100);
    TTimer t(nullptr);
    t.SetInterval(20);
    t.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      t.SetEnabled(false);
      ownerOfSecond = WidgetOf(&second)->windowHandle()->transientParent();
      second.SetModalResult(mrCancel);
    }));
    second.ShowModal();
    s.Dialog->SetModalResult(mrCancel);
  };
  Click(s.Add, {5, 5});
  ASSERT_TRUE(WaitFor([&] { return !s.Log.Only({"click:end"}).empty(); }));
  EXPECT_EQ(owner, WidgetOf(s.Main)->windowHandle()) << "shown from an MDI child: the main window owns it";
  EXPECT_EQ(ownerOfSecond, dialogWindow);
}
