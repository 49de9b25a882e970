// The login window and the password change: every answer to what the operator typed, the
// user list and the position remembered in Config.ini, and the new password at the next
// login.
#include "AppWindows.h"
#include "StdTestUtil.h"

#include "core/IniFiles.h"
#include "core/StrUtils.h"

namespace {

using LoginTest = AppWindowsTest;

// ---------------------------------------------------------------- the window

TEST_F(LoginTest, TheWindowListsTheUsersAndWaitsForThePassword) {
  // The fixture's table already holds Admin, so this row makes two users. It is added after
  // Frm_Login exists and is still expected in the list below, which means the list is read when
  // the window is shown, not when it is created.
  AddUser("clerk", "secret", "Pact_Add,");
  EXPECT_EQ(Frm_Login->Caption(), "登录");
  EXPECT_EQ(Frm_Login->ClientWidth(), 336);
  EXPECT_EQ(Frm_Login->ClientHeight(), 201);
  EXPECT_EQ(Frm_Login->BorderStyle(), bsSingle);
  EXPECT_EQ(Frm_Login->BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
  EXPECT_EQ(Frm_Login->Edit_Pass->PasswordChar(), '*');
  EXPECT_EQ(Frm_Login->Btn_ok->Caption(), "确定(&Y)");
  EXPECT_TRUE(Frm_Login->Btn_ok->Default());
  EXPECT_EQ(Frm_Login->Btn_Exit->Caption(), "取消(&C)");
  EXPECT_EQ(Frm_Login->Btn_Exit->ModalResult(), mrCancel);
  EXPECT_EQ(Frm_Login->Qry_login->Connection(), Frm_Data->ADOConnection1);
  EXPECT_EQ(Frm_Login->ADOQuery1->Connection(), Frm_Data->ADOConnection1);
  EXPECT_EQ(Frm_Login->LoginOK, 0);

  // ShowModal does not return until the window closes, so whatever must happen while it is open is
  // handed over beforehand as a step. This step has to close the window itself, here with
  // Btn_Exit, or the call below would not come back.
  TModalSteps steps({[](TCustomForm*) {
    EXPECT_EQ(Frm_Login->Combo_User->Items()->Count(), 2);
    EXPECT_EQ(Frm_Login->Combo_User->Items()->Strings(0), "Admin");
    EXPECT_EQ(Frm_Login->Combo_User->Items()->Strings(1), "clerk");
    EXPECT_EQ(Frm_Login->Combo_User->ItemIndex(), -1) << "no user remembered yet";
    EXPECT_EQ(Frm_Login->ActiveControl(), Frm_Login->Edit_Pass);
    Frm_Login->Btn_Exit->Click();
  }});
  EXPECT_EQ(Frm_Login->ShowModal(), mrCancel);
  // One step met means the window came up once and the cancel button closed it at once.
  EXPECT_EQ(steps.Met().size(), 1u);
  EXPECT_EQ(Frm_Login->LoginOK, 0);
  EXPECT_TRUE(Folder.Messages.empty());
}

// ---------------------------------------------------------------- the answers

TEST_F(LoginTest, EachAttemptGetsItsAnswer) {
  AddUser("clerk", "secret", "Pact_Add,");
  AddUser("O'Brien", "pw", "Pact_Add,");
  AddUser("guest", "", "");
  AddUser("", "", "");  // a row without a name, as the rights window lets one be saved
  struct LoginCase {
    const char* User;
    const char* Password;
    const char* Message;  // '' for none
    bool LoggedIn;
    const char* CurrentUser;
    // Read right after the click. For a case with an empty password it is true whether or not the
    // box was cleared, so it tells something only where a password was typed: "   " stays, "wrong"
    // is wiped.
    bool PasswordKept;  // the password box still holds what was typed
  };
  // Names are matched without regard to case but not trimmed: "admin" finds Admin, "  guest  "
  // finds nobody. Passwords are compared exactly, so "SECRET" fails against "secret", yet one of
  // blanks only gets the same answer as an empty one. An empty name is turned away before any
  // look-up could count, although the table has a row with that very name.
  const LoginCase cases[] = {
      {"Admin", "", "", true, "Admin", true},
      {"admin", "", "", true, "admin", true},
      {"  guest  ", "pw", "用户名不存在,请重新选择一个用户名!", false, "", false},  // looked up as typed
      {"guest", "", "", true, "guest", true},
      {"clerk", "secret", "", true, "clerk", true},
      {"O'Brien", "pw", "", true, "O'Brien", true},
      {"Nobody", "pw", "用户名不存在,请重新选择一个用户名!", false, "", false},
      {"x' or '1'='1", "pw", "用户名不存在,请重新选择一个用户名!", false, "", false},
      {"clerk", "wrong", "密码错误，请重新输入密码！", false, "", false},
      {"clerk", "SECRET", "密码错误，请重新输入密码！", false, "", false},
      {"clerk", "", "请输入密码！", false, "", true},
      {"clerk", "   ", "请输入密码！", false, "", true},
      {"Admin", "abc", "Admin密码为空，您可以直接点击确定按钮登录！", false, "", false},
      {"", "", "请选择一个用户名！", false, "", true},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(String(c.User) + " / " + c.Password);
    Folder.Messages.clear();
    // A successful case leaves its name here, so it is emptied first; otherwise a refused case
    // would still show the user of the case before.
    Frm_Main->CurrentUser = "";
    auto* login = CreateForm<TFrm_Login>(Application);
    bool passwordKept = false;
    // A successful click closes the window after the first step and the second is not needed. A
    // refused one leaves it open, and the second step then cancels it, which is why refused cases
    // end in mrCancel.
    TModalSteps steps({[&](TCustomForm*) {
                         login->Combo_User->SetText(c.User);
                         login->Edit_Pass->SetText(c.Password);
                         login->Btn_ok->Click();
                         // Taken inside the step, before the window closes or the next step runs.
                         passwordKept = login->Edit_Pass->Text() == c.Password;
                       },
                       [&](TCustomForm*) { login->Btn_Exit->Click(); }});
    int result = login->ShowModal();
    EXPECT_FALSE(steps.Overran());
    EXPECT_EQ(result, c.LoggedIn ? mrOk : mrCancel);
    EXPECT_EQ(login->LoginOK, c.LoggedIn ? 1 : 0);
    EXPECT_EQ(Frm_Main->CurrentUser, c.CurrentUser);
    if (*c.Message) {
      ASSERT_EQ(Folder.Messages.size(), 1u);
      EXPECT_EQ(Folder.Messages[0].Text, c.Message);
      EXPECT_EQ(Folder.Messages[0].Caption, "警告");
      EXPECT_EQ(Folder.Messages[0].Flags, MB_OK | MB_ICONERROR);
    } else if (c.LoggedIn) {
      EXPECT_TRUE(Folder.Messages.empty());
      // The name is shown as typed, not as stored: logging in as "admin" gives "admin" here and in
      // CurrentUser, though the row says Admin.
      EXPECT_EQ(Frm_Main->StatusBar1->Panels()->Items(0)->Text(), String(" 当前操作员: ") + c.CurrentUser);
    }
    EXPECT_EQ(passwordKept, c.PasswordKept);
    delete login;
  }
  // Nothing any name typed could do reached the table.
  EXPECT_EQ(Scalar("select count(*) from tUser"), "5");
}

// StoredPassword is filled from the row that was found, even when the attempt fails: after typing
// "nope" it holds "secret". The same window is then used for a second attempt, so a refusal must
// not spoil the next login.
TEST_F(LoginTest, TheStoredPasswordIsTheOneOfTheUserLookedUp) {
  AddUser("clerk", "secret", "");
  ASSERT_EQ(LoginThrough(Frm_Login, "clerk", "nope"), mrCancel);
  EXPECT_EQ(Frm_Login->StoredPassword, "secret");
  ASSERT_EQ(LoginThrough(Frm_Login, "clerk", "secret"), mrOk);
  EXPECT_EQ(Frm_Login->StoredPassword, "secret");
}

// The rights text is a list of names, each ended by a comma. Menu items named in it are enabled
// and the others checked here are disabled; the entry Pact_Add stands for the item PactAdd.
TEST_F(LoginTest, ASuccessfulLoginAppliesTheUsersRights) {
  AddUser("clerk", "secret", "Pact_Add,Emp_M,");
  ASSERT_EQ(LoginThrough(Frm_Login, "clerk", "secret"), mrOk);
  EXPECT_TRUE(Frm_Main->PactAdd->Enabled());
  EXPECT_TRUE(Frm_Main->Emp_M->Enabled());
  EXPECT_FALSE(Frm_Main->PactDel->Enabled());
  EXPECT_FALSE(Frm_Main->M_Backup->Enabled());
}

// ---------------------------------------------------------------- the remembered user

TEST_F(LoginTest, TheListPositionIsRememberedAfterEveryAttemptAndPreselectedNextTime) {
  AddUser("clerk", "secret", "");
  AddUser("buyer", "b", "");
  // A new TIniFile is opened on each call, so the value comes from the file as it is now. The
  // default -99 differs from -1, which is a value the window really writes, so a missing entry
  // cannot pass for "not in the list".
  auto remembered = [&] { return TIniFile(Folder / "Config.ini").ReadInteger("login", "username", -99); };

  // Chosen from the list and logged in.
  ASSERT_EQ(LoginThrough(Frm_Login, "", "b", 2), mrOk);
  // The list follows the order in which the rows were added: Admin 0, clerk 1, buyer 2. The last
  // argument of LoginThrough picked entry 2 instead of typing a name.
  EXPECT_EQ(remembered(), 2);
  EXPECT_NE(Folder.Read("Config.ini").find("[login]"), String::npos);

  // A failed attempt writes its position too: a typed name that is in the list has it.
  auto* again = CreateForm<TFrm_Login>(Application);
  // "CLERK" is matched to the entry clerk without regard to case, which gives position 1.
  EXPECT_EQ(LoginThrough(again, "CLERK", "bad"), mrCancel);
  EXPECT_EQ(remembered(), 1);
  // One that is not has none.
  EXPECT_EQ(LoginThrough(again, "stranger", ""), mrCancel);
  EXPECT_EQ(remembered(), -1);
  delete again;

  // The next start preselects the position, whoever holds it now.
  TIniFile(Folder / "Config.ini").WriteInteger("login", "username", 1);
  // With Admin gone the list is clerk 0, buyer 1, so the remembered 1, which used to mean clerk,
  // now selects buyer. What is kept is a position, not a name.
  Exec("delete from tUser where UserName='Admin'");
  auto* next = CreateForm<TFrm_Login>(Application);
  String shown;
  TModalSteps steps({[&](TCustomForm*) {
    shown = next->Combo_User->Text();
    next->Btn_Exit->Click();
  }});
  next->ShowModal();
  EXPECT_EQ(shown, "buyer");
  delete next;
}

TEST_F(LoginTest, APositionOutsideTheListSelectsNobody) {
  // Only Admin is in the list, so 5 lies past its end and -3 lies below -1, the value for no
  // selection. Both must end as -1 with an empty text, without an error when the window opens.
  for (int position : {5, -3}) {
    SCOPED_TRACE(position);
    TIniFile(Folder / "Config.ini").WriteInteger("Login", "Username", position);
    auto* login = CreateForm<TFrm_Login>(Application);
    // The starting values 0 and "?" are not the expected ones, so the checks fail if the step
    // never ran.
    int index = 0;
    String text = "?";
    TModalSteps steps({[&](TCustomForm*) {
      index = login->Combo_User->ItemIndex();
      text = login->Combo_User->Text();
      login->Btn_Exit->Click();
    }});
    login->ShowModal();
    EXPECT_EQ(index, -1);
    EXPECT_EQ(text, "");
    delete login;
  }
}

TEST_F(LoginTest, AFailedLookUpWritesNothing) {
  TIniFile(Folder / "Config.ini").WriteInteger("login", "username", 0);
  // Show is used in place of ShowModal so that the exception from the click reaches EXPECT_THROW
  // directly instead of passing through a modal loop.
  Frm_Login->Show();
  Frm_Login->Combo_User->SetText("Admin");
  // The table is dropped only after the window is shown, because showing it reads the user list
  // from that table.
  Exec("drop table tUser");
  EXPECT_THROW(Frm_Login->Btn_ok->Click(), EADOError);
  Frm_Login->Hide();
  EXPECT_EQ(TIniFile(Folder / "Config.ini").ReadInteger("login", "username", -99), 0);
  EXPECT_EQ(Frm_Login->LoginOK, 0);
  EXPECT_EQ(Frm_Main->CurrentUser, "");
}

// ---------------------------------------------------------------- password change

// What the operator types into the three password boxes.
struct TChangeTry {
  String Old, New, Confirm;
};

TEST_F(LoginTest, PasswordChangeAnswersEachTryAndStoresOnlyAConfirmedPassword) {
  AddUser("clerk", "secret", "Pact_Add,");
  // The dialog takes its user from the operator logged in, so a login has to come first.
  ASSERT_EQ(LoginThrough(Frm_Login, "clerk", "secret"), mrOk);
  Frm_Main->Show();
  struct ChangeCase {
    TChangeTry Try;
    const char* Text;
    const char* Caption;
    const char* Stored;  // the password afterwards
    bool Closed;
  };
  // The cases run in order on one row and depend on each other: the fourth stores "新密码", and the
  // fifth must give that as the current password before it sets an empty one. Moving or removing a
  // case changes what the later ones find.
  const ChangeCase cases[] = {
      {{"wrong", "n1", "n1"}, "当前密码错误!", "密码错误", "secret", false},
      {{"SECRET", "n1", "n1"}, "当前密码错误!", "密码错误", "secret", false},
      {{"secret", "n1", "n2"}, "在\"验证\"框中重新输入新密码并单击\"确定\"按钮,以验证新密码.", "验证密码", "secret", false},
      {{"secret", "新密码", "新密码"}, "修改密码成功!", "成功", "新密码", true},
      {{"新密码", "", ""}, "修改密码成功!", "成功", "", true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Folder.Messages.clear();
    String shownUser;
    bool userEditable = true;
    bool closedByOk = false;
    // The menu handler creates the dialog itself, so the test reaches it only through the form
    // passed to the step. The second step closes it after a refused try; an accepted one has
    // closed it already.
    TModalSteps steps({[&](TCustomForm* f) {
                         auto* dlg = dynamic_cast<TFrm_ChangePass*>(f);
                         ASSERT_NE(dlg, nullptr);
                         shownUser = dlg->Edit_User->Text();
                         userEditable = dlg->Edit_User->Enabled();
                         dlg->Edit_oldpass->SetText(c.Try.Old);
                         dlg->Edit_newpass->SetText(c.Try.New);
                         dlg->Edit_ConfirmPass->SetText(c.Try.Confirm);
                         dlg->Btn_OK->Click();
                         // Read while the dialog still exists, since it is freed once the menu
                         // click is done with it.
                         closedByOk = dlg->ModalResult() != mrNone;
                       },
                       [](TCustomForm* f) { dynamic_cast<TFrm_ChangePass*>(f)->Btn_Exit->Click(); }});
    Frm_Main->N34->Click();  // "修改登录密码"
    // Lets queued messages be handled, so that a dialog released through a posted message is gone
    // before the search at the end of the test.
    Application->ProcessMessages();
    EXPECT_FALSE(steps.Overran());
    EXPECT_EQ(shownUser, "clerk");
    EXPECT_FALSE(userEditable);
    ASSERT_EQ(Folder.Messages.size(), 1u);
    EXPECT_EQ(Folder.Messages[0].Text, c.Text);
    EXPECT_EQ(Folder.Messages[0].Caption, c.Caption);
    // Refusals and success both carry the information icon here, unlike the login window, whose
    // refusals use the error icon.
    EXPECT_EQ(Folder.Messages[0].Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(Scalar("select password from tUser where UserName='clerk'"), c.Stored);
    EXPECT_EQ(closedByOk, c.Closed);
  }
  // Still Admin and clerk: the change updates the row and adds none.
  EXPECT_EQ(Scalar("select count(*) from tUser"), "2");
  // The dialogs were freed after use.
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_EQ(dynamic_cast<TFrm_ChangePass*>(Screen->Forms(i)), nullptr);
}

TEST_F(LoginTest, TheNewPasswordIsTheOneTheNextLoginAsksFor) {
  // The name and later the new password both contain an apostrophe, which would end a quoted SQL
  // text early. Both have to survive the update as well as the next login's look-up.
  AddUser("O'Brien", "old", "Pact_Add,");
  ASSERT_EQ(LoginThrough(Frm_Login, "O'Brien", "old"), mrOk);
  auto* dlg = CreateForm<TFrm_ChangePass>(Frm_Main);
  EXPECT_EQ(dlg->Caption(), "修改登录密码");
  // A connection of its own to the same file.
  EXPECT_EQ(dlg->Qry->Connection(), nullptr);
  EXPECT_EQ(dlg->Qry->ConnectionString(), Frm_Data->ConnectionString());
  // One step is enough because an accepted change closes the dialog. Had it stayed open, it would
  // have asked for a second step, which the Overran check below would report.
  TModalSteps steps({[&](TCustomForm*) {
    dlg->Edit_oldpass->SetText("old");
    dlg->Edit_newpass->SetText("n'ew");
    dlg->Edit_ConfirmPass->SetText("n'ew");
    dlg->Btn_OK->Click();
  }});
  dlg->ShowModal();
  delete dlg;
  EXPECT_FALSE(steps.Overran());

  auto* next = CreateForm<TFrm_Login>(Application);
  // Drops the success message of the change, so that the one message counted below belongs to the
  // refused login.
  Folder.Messages.clear();
  EXPECT_EQ(LoginThrough(next, "O'Brien", "old"), mrCancel);
  ASSERT_EQ(Folder.Messages.size(), 1u);
  EXPECT_EQ(Folder.Messages[0].Text, "密码错误，请重新输入密码！");
  EXPECT_EQ(LoginThrough(next, "O'Brien", "n'ew"), mrOk);
  delete next;
}

// A password pasted with a NUL ("a", NUL, "b"): the boxes hold three characters, though their
// text reads "a" (a window's text ends at a NUL). The change is refused as every statement
// refuses such a text, and nothing is stored: never "修改密码成功!" for the password "a".
TEST_F(LoginTest, APasswordHoldingANulIsRefusedAndNothingStored) {
  AddUser("clerk", "secret", "Pact_Add,");
  ASSERT_EQ(LoginThrough(Frm_Login, "clerk", "secret"), mrOk);
  // The length is given explicitly; built from the literal alone the string would end at the NUL
  // and be just "a".
  const String withNul("a\0b", 3);
  struct TNulCase {
    const char* What;
    bool InOld, InNew;
  };
  for (const TNulCase& c : {TNulCase{"in the new password", false, true}, TNulCase{"in the current password", true, false}}) {
    SCOPED_TRACE(c.What);
    Folder.Messages.clear();
    auto* dlg = CreateForm<TFrm_ChangePass>(Frm_Main);
    String refusal;
    TModalSteps steps({[&](TCustomForm*) {
                         auto paste = [&](TEdit* Box) {
                           stdtest::SetClipboard(withNul);
                           Box->Perform(WM_PASTE, 0, 0);
                         };
                         if (c.InOld) paste(dlg->Edit_oldpass);
                         else dlg->Edit_oldpass->SetText("secret");
                         if (c.InNew) {
                           paste(dlg->Edit_newpass);
                           paste(dlg->Edit_ConfirmPass);
                         } else {
                           dlg->Edit_newpass->SetText("new");
                           dlg->Edit_ConfirmPass->SetText("new");
                         }
                         TEdit* held = c.InNew ? dlg->Edit_newpass : dlg->Edit_oldpass;
                         // These two checks make sure the NUL really arrived in the box: the
                         // length counts three characters while the text stops at "a". Without
                         // that the refusal below would prove nothing.
                         EXPECT_EQ(held->Perform(WM_GETTEXTLENGTH, 0, 0), 3);
                         EXPECT_EQ(held->Text(), "a");
                         // Caught inside the step so that it does not leave the modal loop. The
                         // message is kept and compared after the dialog has closed.
                         try {
                           dlg->Btn_OK->Click();
                         } catch (const EADOError& e) {
                           refusal = e.Message();
                         }
                         EXPECT_EQ(dlg->ModalResult(), mrNone);
                       },
                       [&](TCustomForm*) { dlg->Btn_Exit->Click(); }});
    dlg->ShowModal();
    delete dlg;
    EXPECT_FALSE(steps.Overran());
    // Both cases name the field password: the typed current password is refused in the same way as
    // the new one, and is not reported as a wrong password.
    EXPECT_EQ(refusal, "字段“password”的文本中含有 NUL 字符");
    // The streamed part is evaluated only when the check fails, that is when there is a first
    // message, so the index is valid.
    EXPECT_TRUE(Folder.Messages.empty()) << Folder.Messages[0].Text;
    EXPECT_EQ(Scalar("select password from tUser where UserName='clerk'"), "secret");
  }
}

TEST_F(LoginTest, AnOperatorWhoseRowIsGoneCannotChangeAPassword) {
  ASSERT_EQ(LoginThrough(Frm_Login, "Admin", ""), mrOk);
  Exec("delete from tUser");
  auto* dlg = CreateForm<TFrm_ChangePass>(Frm_Main);
  TModalSteps steps({[&](TCustomForm*) {
                       // Admin's password was empty, so empty boxes would have been accepted while
                       // the row existed. With the row gone, a missing password must not count as
                       // an empty one that matches.
                       dlg->Btn_OK->Click();  // every box empty
                     },
                     [&](TCustomForm*) { dlg->Btn_Exit->Click(); }});
  dlg->ShowModal();
  delete dlg;
  ASSERT_EQ(Folder.Messages.size(), 1u);
  EXPECT_EQ(Folder.Messages[0].Text, "当前密码错误!");
  // Nor does the attempt bring the deleted row back.
  EXPECT_EQ(Scalar("select count(*) from tUser"), "0");
}

}  // namespace
