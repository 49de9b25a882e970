// The program's windows as desktop windows: closing the main window while an edit dialog is
// up, the lists opening as their layouts give each time, what the boxes say when the desktop
// has no program for a link or file, and the separators of the paths a user sees.
#include "AppWindows.h"

#include "GuiTestUtil.h"

#include "app/StoredReports.h"
#include "app/U_AddCust.h"
#include "app/U_Custom.h"
#include "app/ufrmPact.h"
#include "core/FileUtils.h"
#include "gui/ComCtrls.h"
#include "gui/Edit.h"
#include "gui/Shell.h"
#include "gui/ToolBar.h"
#include "report/model/frxClass.h"

#include <QtGui/QCloseEvent>

#include <gtest/gtest.h>

namespace {

class DesktopWindowsTest : public AppWindowsTest {};

// The open form of class T, nullptr when none is.
template <class T> T* OpenFormOf() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<T*>(Screen->Forms(i))) return f;
  return nullptr;
}

}  // namespace

TEST_F(DesktopWindowsTest, ClosingTheMainWindowOverTheCustomerDialogClosesTheDialogFirstAndStoresNothing) {
  LoginAsAdminAndShow();
  Frm_Main->Cust_M->Execute();
  Application->ProcessMessages();
  auto* list = OpenFormOf<TFrm_Custom>();
  ASSERT_NE(list, nullptr);
  bool keptByCloseBox = false;
  TModalSteps steps({[&](TCustomForm* dialog) {
    auto* add = dynamic_cast<TFrm_AddCust*>(dialog);
    ASSERT_NE(add, nullptr);
    add->edtCustName->SetText("关闭时的客户");
    // The main window's close button: the main window waits for the dialog and ignores it.
    QCloseEvent close;
    QApplication::sendEvent(guitest::WidgetOf(Frm_Main), &close);
    Application->ProcessMessages();
    keptByCloseBox = dialog->Visible() && Frm_Main->Visible() && Frm_Data->ADOConnection1->Connected();
    // A close that comes all the same (the program's own 退出程序 shortcut, say).
    PostMessage(Frm_Main->Handle(), WM_CLOSE, 0, 0);
  }});
  // "新增&A" on the list's tool bar, clicked.
  guitest::Click(list->TB_Add, {5, 5});
  ASSERT_TRUE(guitest::WaitFor([] { return Application->Terminated(); }));
  EXPECT_FALSE(steps.Overran());
  EXPECT_TRUE(keptByCloseBox);
  EXPECT_EQ(OpenFormOf<TFrm_AddCust>(), nullptr);
  EXPECT_EQ(OpenFormOf<TFrm_Custom>(), nullptr) << "the lists closed with the main window";
  EXPECT_FALSE(Frm_Data->ADOConnection1->Connected());
  EXPECT_TRUE(Folder.Messages.empty());
  Frm_Data->ADOConnection1->Open();
  EXPECT_EQ(Scalar("select count(*) from t_custom where custname='关闭时的客户'"), "0");
}

TEST_F(DesktopWindowsTest, TheContractListOpensMaximisedEachTime) {
  LoginAsAdminAndShow();
  ASSERT_NE(frmPact, nullptr);
  EXPECT_EQ(frmPact->WindowState(), wsMaximized) << "as the main window opens it";
  // "关闭&Q", then "合同管理".
  frmPact->TB_Exit->Click();
  Application->ProcessMessages();
  ASSERT_EQ(frmPact, nullptr);
  Frm_Main->Pact_M->Execute();
  Application->ProcessMessages();
  ASSERT_NE(frmPact, nullptr);
  EXPECT_EQ(frmPact->WindowState(), wsMaximized) << "after 关闭 and 合同管理";
  // "压缩与修复数据库" closes every list; the list opened again is maximised too.
  Frm_Main->Sys_CompactClick(nullptr);
  Application->ProcessMessages();
  ASSERT_EQ(frmPact, nullptr);
  Frm_Main->Pact_M->Execute();
  Application->ProcessMessages();
  ASSERT_NE(frmPact, nullptr);
  EXPECT_EQ(frmPact->WindowState(), wsMaximized) << "after 压缩与修复数据库";
  // Another list of a normal layout opens normal beside it.
  Frm_Main->Cust_M->Execute();
  Application->ProcessMessages();
  auto* cust = OpenFormOf<TFrm_Custom>();
  ASSERT_NE(cust, nullptr);
  cust->Close();
  Application->ProcessMessages();
  Frm_Main->Pact_M->Execute();
  Application->ProcessMessages();
  EXPECT_EQ(frmPact->WindowState(), wsMaximized);
}

TEST_F(DesktopWindowsTest, HelpLinksWithoutABrowserOrMailProgramSayWhatIsMissingAndShowTheAddress) {
  TShellHandler previous = SetShellHandler([](const String&) { return false; });
  LoginAsAdminAndShow();
  Frm_Main->N33Click(nullptr);          // "E-Mail支持"
  Frm_Main->A_HomepageExecute(nullptr);  // "沃岚主页"
  Frm_Main->TB_Click(nullptr);           // "网上沃岚"
  SetShellHandler(previous);
  ASSERT_EQ(Folder.Messages.size(), 3u);
  const String& mail = Folder.Messages[0].Text;
  EXPECT_NE(mail.find("邮件程序"), String::npos) << mail;
  EXPECT_NE(mail.find("support@kelm.example"), String::npos) << mail;
  EXPECT_NE(mail.find("改进意见"), String::npos) << mail;
  EXPECT_EQ(mail.find("mailto:"), String::npos) << mail;
  for (int i : {1, 2}) {
    const String& web = Folder.Messages[static_cast<std::size_t>(i)].Text;
    EXPECT_NE(web.find("网页浏览器"), String::npos) << web;
    EXPECT_NE(web.find(TFrm_Main::HomepageUrl), String::npos) << web;
  }
}

TEST_F(DesktopWindowsTest, TheReportsFileNamesUseTheSystemsSeparator) {
  ASSERT_EQ(WriteStoredReports(Folder.Path()).size(), 3u);
  // As the program's start reads them.
  Frm_Data->FormCreate(nullptr);
  for (TfrxReport* r : {Frm_Data->frx_goods, Frm_Data->frx_cust, Frm_Data->frx_project}) {
    SCOPED_TRACE(r->Name());
    // The designer lists this name among its recent files and a printed report takes it.
    EXPECT_EQ(r->FileName().find('\\'), String::npos) << r->FileName();
    EXPECT_EQ(r->FileName(), Folder.Path() + "Reports/" + r->Name() + ".fr3");
    EXPECT_TRUE(FileExists(r->FileName()));
  }
}
