#include "app/U_ChangePass.h"

#include "core/ClassBuilder.h"
#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "data/ADOConnection.h"
#include "gui/Application.h"
#include "gui/Messages.h"

const char* const TFrm_ChangePass::WrongPasswordText = "当前密码错误!";
const char* const TFrm_ChangePass::WrongPasswordCaption = "密码错误";
const char* const TFrm_ChangePass::MismatchText = "在\"验证\"框中重新输入新密码并单击\"确定\"按钮,以验证新密码.";
const char* const TFrm_ChangePass::MismatchCaption = "验证密码";
const char* const TFrm_ChangePass::DoneText = "修改密码成功!";
const char* const TFrm_ChangePass::DoneCaption = "成功";

KELM_PUBLISH(TFrm_ChangePass) {
  b.Method("FormCreate", &TFrm_ChangePass::FormCreate);
  b.Method("FormShow", &TFrm_ChangePass::FormShow);
  b.Method("Btn_okClick", &TFrm_ChangePass::Btn_okClick);
  b.Method("Btn_ExitClick", &TFrm_ChangePass::Btn_ExitClick);
}

void TFrm_ChangePass::FormCreate(TObject*) {
  SetCaption("修改登录密码");
  Qry->SetConnectionString(Frm_Data->ConnectionString());
  Edit_oldpass->SetText("");
  Edit_newpass->SetText("");
  Edit_ConfirmPass->SetText("");
}

void TFrm_ChangePass::FormShow(TObject*) { Edit_User->SetText(Frm_Main->CurrentUser); }

void TFrm_ChangePass::Tell(const String& Text, const String& Caption) {
  Application->MessageBox(Text, Caption, MB_OK | MB_ICONINFORMATION);
}

namespace {

// A box holding a NUL reads only up to it (a window's text ends there), so its text would be
// another password than the one typed or pasted; the box says it holds more characters.
bool HoldsNul(TControl* Box) { return Box->Perform(WM_GETTEXTLENGTH, 0, 0) != Length(Box->Text()); }

}  // namespace

void TFrm_ChangePass::Btn_okClick(TObject*) {
  // Refused as every statement refuses a text holding a NUL, before anything is compared or
  // stored: never a success for a password cut at the NUL.
  for (TControl* box : {static_cast<TControl*>(Edit_oldpass), static_cast<TControl*>(Edit_newpass),
                        static_cast<TControl*>(Edit_ConfirmPass)})
    if (HoldsNul(box)) throw EADOError(Format(SColumnHasNul, {"password"}));
  Frm_Data->OpenQuery(Qry, "select * from tUser where UserName=" + SqlStr(Frm_Main->CurrentUser));
  // An operator whose row is gone has no current password to match: editing the empty
  // result would insert a user without a name.
  if (Qry->IsEmpty() || Edit_oldpass->Text() != Qry->FieldByName("password")->AsString()) {
    Tell(WrongPasswordText, WrongPasswordCaption);
    if (Edit_oldpass->CanFocus()) Edit_oldpass->SetFocus();
  } else if (Edit_ConfirmPass->Text() != Edit_newpass->Text()) {
    Tell(MismatchText, MismatchCaption);
    if (Edit_ConfirmPass->CanFocus()) Edit_ConfirmPass->SetFocus();
  } else {
    Qry->Edit();
    Qry->FieldByName("password")->SetAsString(Edit_newpass->Text());
    Qry->Post();
    Tell(DoneText, DoneCaption);
    Close();
  }
}

void TFrm_ChangePass::Btn_ExitClick(TObject*) { Close(); }
