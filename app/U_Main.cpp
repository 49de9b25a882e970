/*
 * Runs the main window from its loading to its close, and holds the small commands that open
 * dialogs over it. Once the layout is loaded, the image lists are filled. Showing the window then
 * reads the product's settings, opens the contract list and enables the reminder timer. The
 * commands work through Frm_Data's shared queries and connection, so those that close the
 * connection deal with the MDI children as well. ApplyUserRights turns the right list stored for
 * CurrentUser into enabled or disabled actions, so CurrentUser has to be set before it is called.
 */
#include "app/U_Main.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Resources.h"
#include "gui/Graphics.h"
#include "gui/Application.h"
#include "gui/Shell.h"
#include "app/SqlText.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "app/U_Backup.h"
#include "app/U_ChangePass.h"
#include "app/U_ClearData.h"
#include "app/U_Company.h"
#include "app/U_Data.h"
#include "app/U_Option.h"
#include "app/U_login.h"
#include "app/U_tree.h"
#include "app/ufrmUserQX.h"
#include "app/ufrmBasic.h"
#include "app/ufrmPact.h"
#include "app/ufrmPactAdd.h"
#include "data/DatabaseFiles.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

TFrm_Main* Frm_Main = nullptr;

// The layout refers to its handlers by these strings, so a renamed method must keep its string or
// have the layout changed with it. The three Publish calls add the handlers whose bodies live with
// the people, project and legacy commands.
KELM_PUBLISH(TFrm_Main) {
  b.Method("FormCreate", &TFrm_Main::FormCreate);
  b.Method("PrintGoodsExecute", &TFrm_Main::PrintGoodsExecute);
  b.Method("PrintProjectExecute", &TFrm_Main::PrintProjectExecute);
  b.Method("PrintcustExecute", &TFrm_Main::PrintcustExecute);
  b.Method("N18Click", &TFrm_Main::N18Click);
  b.Method("N13Click", &TFrm_Main::N13Click);
  b.Method("FormShow", &TFrm_Main::FormShow);
  b.Method("FormCloseQuery", &TFrm_Main::FormCloseQuery);
  b.Method("ttTXTimer", &TFrm_Main::ttTXTimer);
  b.Method("N34Click", &TFrm_Main::N34Click);
  b.Method("LogoutExecute", &TFrm_Main::LogoutExecute);
  b.Method("N36Click", &TFrm_Main::N36Click);
  b.Method("N33Click", &TFrm_Main::N33Click);
  b.Method("A_HomepageExecute", &TFrm_Main::A_HomepageExecute);
  b.Method("TB_Click", &TFrm_Main::TB_Click);
  b.Method("HelpExecute", &TFrm_Main::HelpExecute);
  b.Method("M_BackupExecute", &TFrm_Main::M_BackupExecute);
  b.Method("M_RestoreExecute", &TFrm_Main::M_RestoreExecute);
  b.Method("Sys_CompactClick", &TFrm_Main::Sys_CompactClick);
  b.Method("M_OptionExecute", &TFrm_Main::M_OptionExecute);
  b.Method("M_CompanyExecute", &TFrm_Main::M_CompanyExecute);
  b.Method("cleardataClick", &TFrm_Main::cleardataClick);
  b.Method("N20Click", &TFrm_Main::N20Click);
  PublishPeopleCommands(b);
  PublishProjectCommands(b);
  PublishLegacyCommands(b);
  b.Method("UserQX1Execute", &TFrm_Main::UserQX1Execute);
  b.Method("Category_custExecute", &TFrm_Main::Category_custExecute);
  b.Method("Category_wdExecute", &TFrm_Main::Category_wdExecute);
  b.Method("N22Click", &TFrm_Main::N22Click);
  b.Method("MoneyInExecute", &TFrm_Main::MoneyInExecute);
  b.Method("MoneyOutExecute", &TFrm_Main::MoneyOutExecute);
  b.Method("ToolButton8Click", &TFrm_Main::ToolButton8Click);
  b.Method("Pact_MExecute", &TFrm_Main::Pact_MExecute);
  b.Method("PactAddExecute", &TFrm_Main::PactAddExecute);
  b.Method("PactEditExecute", &TFrm_Main::PactEditExecute);
}

const char* const TFrm_Main::CompactDoneText = "压缩数据库成功!";
const char* const TFrm_Main::CompactFailedText = "压缩数据库失败!";

// The strings are compared with the text stored in tUser.qxlist, so changing one takes that right
// away from users who already hold it. The size is written out: with fewer entries than 28 the
// rest would be null pairs, which ApplyUserRights would dereference.
const TFrm_Main::TRightAction TFrm_Main::RightActions[28] = {
    {"Pact_Add", &TFrm_Main::PactAdd},     {"Pact_Edit", &TFrm_Main::PactEdit},
    {"Pact_Del", &TFrm_Main::PactDel},     {"Pact_Print", &TFrm_Main::PactPrint},
    {"Pact_M", &TFrm_Main::Pact_M},        {"Prj_Add", &TFrm_Main::PrjAdd},
    {"Prj_Edit", &TFrm_Main::PrjEdit},     {"Prj_Del", &TFrm_Main::PrjDel},
    {"Prj_Print", &TFrm_Main::PrjPrint},   {"Prj_M", &TFrm_Main::Prj_M},
    {"Cust_Add", &TFrm_Main::AddCust},     {"Cust_Edit", &TFrm_Main::EditCust},
    {"Cust_Del", &TFrm_Main::DelCust},     {"Cust_Print", &TFrm_Main::CustPrint},
    {"Cust_Exp", &TFrm_Main::CustExp},     {"Cust_M", &TFrm_Main::Cust_M},
    {"Emp_Add", &TFrm_Main::EmpAdd},       {"Emp_Edit", &TFrm_Main::EmpEdit},
    {"Emp_Del", &TFrm_Main::EmpDel},       {"Emp_Print", &TFrm_Main::EmpPrint},
    {"Emp_M", &TFrm_Main::Emp_M},          {"MoneyIn", &TFrm_Main::MoneyIn},
    {"MoneyOut", &TFrm_Main::MoneyOut},    {"UserQX", &TFrm_Main::UserQX1},
    {"BackUp", &TFrm_Main::M_Backup},      {"Resume", &TFrm_Main::M_Restore},
    {"Set_Option", &TFrm_Main::M_Option},  {"PactChart", &TFrm_Main::PactChart},
};

const char* const TFrm_Main::ClearDataRights[4] = {"Pact_Del", "Prj_Del", "Cust_Del", "Emp_Del"};

const char* const TFrm_Main::SupportMailUrl = "mailto:support@kelm.example?subject=改进意见";
const char* const TFrm_Main::HomepageUrl = "https://kelm.example/";

namespace {

// The pictures of the image lists, by image index: resources "images/<size>/<name>.png" at
// the list's size. The tool bar's list (32 pixels) and the actions' list (16) begin with the
// same pictures, so an action's ImageIndex shows the same on the tool bar and on a list
// window's tool bar.
struct TPictureList {
  // A member pointer rather than an object, because the table exists before any window does;
  // Loaded applies it to its own instance.
  TImageList* TFrm_MainComponents::*List;
  std::vector<const char*> Pictures;
};
// A picture's position is its image index: in Image_Tool "contracts" is 0 and "add" is 8. New
// pictures go at the end of a list, since inserting one shifts every later index. The first eight
// names of ImageList1 and Image_Tool have to stay equal.
const TPictureList kPictureLists[] = {
    {&TFrm_MainComponents::ImageList1,
     {"contracts", "payments", "receipts", "projects", "customers", "employees", "reminders", "web"}},
    {&TFrm_MainComponents::Image_Tool,
     {"contracts", "payments", "receipts", "projects", "customers", "employees", "reminders", "web", "add", "edit",
      "delete", "print", "export"}},
    {&TFrm_MainComponents::Image_NavSmall, {"first", "previous", "next", "last"}},
    {&TFrm_MainComponents::ilBasic, {"add", "edit", "delete", "save", "refresh"}},
    // A closed node, an open node, a leaf.
    {&TFrm_MainComponents::ilTree, {"folder", "folder-open", "document"}},
};

}  // namespace

// Clearing first makes a repeated call give the same indices instead of appending a second set.
// The update bracket groups the additions into one change of the list.
void LoadImageListPictures(TCustomImageList* List, const std::vector<const char*>& Pictures) {
  List->BeginUpdate();
  List->Clear();
  for (const char* name : Pictures) {
    TIcon picture;
    // The list's width selects the folder: a list 16 pixels wide takes "add" from
    // "images/16/add.png". A picture therefore has to exist as a resource in the size of each list
    // that names it.
    TResourceStream data("images/" + std::to_string(List->Width()) + "/" + name + ".png");
    picture.LoadFromStream(&data);
    List->AddIcon(&picture);
  }
  List->EndUpdate();
}

TFrm_Main::TFrm_Main(TComponent* AOwner) : inherited(AOwner) { MakeListPrinter(); }

TFrm_Main::~TFrm_Main() {
  // The test keeps the global intact when the window being destroyed is not the one it points to.
  if (Frm_Main == this) Frm_Main = nullptr;
}

void TFrm_Main::Loaded() {
  // Must come first: the pictures are chosen by each list's width, which belongs to the layout.
  inherited::Loaded();
  // The pictures belong to the window's design, as the rest of its layout does.
  for (const TPictureList& l : kPictureLists) LoadImageListPictures(this->*l.List, l.Pictures);
}

void TFrm_Main::FormCreate(TObject*) {
  // The filter alternates a label and its pattern, separated by bars, so an added file type needs
  // both halves.
  dlgDoc->SetFilter(
      "文本文件(*.txt)|*.txt|doc文件(*.doc)|*.doc|jpg文件(*.jpg)|*.jpg|gif文件(*.gif)|*.gif|png文件(*.png)|*.png|"
      "rar文件(*.rar)|*.rar|zip文件(*.zip)|*.zip|docx文件(*.docx)|*.docx|xls文件(*.xls)|*.xls|"
      "xlsx文件(*.xlsx)|*.xlsx");
}

void TFrm_Main::FormShow(TObject*) {
  // A failure here is reported like any other, and the steps after it do not run; it must
  // not leave the window half shown by escaping the show itself.
  try {
    TADOQuery* info = Frm_Data->Qry_APPInfo;
    Frm_Data->OpenQuery(info, "select * from T_Softinfo");
    SoftName = info->FieldByName("SoftName")->AsString();
    Version = info->FieldByName("Version")->AsString();
    DotNumber = info->FieldByName("DotNumber")->AsInteger();
    DotPrice = info->FieldByName("DotPrice")->AsInteger();
    DotMoney = info->FieldByName("DotMoney")->AsInteger();
    SetCaption(SoftName + Version);
    Application->SetTitle(SoftName);
    // Comes after the decimal places are read, because the lists format their numbers by them. An
    // already open contract list is reused, so showing the window again makes no second one.
    OpenMDIChild(frmPact, this);
    StatusBar1->Panels()->Items(1)->SetText("数据库路径: " + ProgramFolder() + "DataBase" + PathDelim + "kelm.mdb");
    ttTX->SetEnabled(true);
  } catch (...) {
    Application->HandleException(this);
  }
}

// CanClose arrives holding the answer so far and is only read here, so this handler never vetoes a
// close by itself.
void TFrm_Main::FormCloseQuery(TObject*, bool& CanClose) {
  // The children have agreed before this runs; the database goes only when the close does.
  if (!CanClose) return;
  if (Frm_Data) Frm_Data->ADOConnection1->Close();
  CloseMDIChildren();
}

// Going backwards keeps the remaining indices valid as children disappear. With five children, if
// closing index 4 also closes two others, two are left: indices 3 and 2 are skipped and the loop
// goes on at 1.
void TFrm_Main::CloseMDIChildren() {
  // A child's close handler may close others too; the count is read again each time.
  for (int i = MDIChildCount() - 1; i >= 0; --i)
    if (i < MDIChildCount()) MDIChildren(i)->Close();
}

// Uses the shared Qry_Temp, so whatever a caller had open in that query is replaced.
void TFrm_Main::ApplyUserRights() {
  TADOQuery* q = Frm_Data->Qry_Temp;
  Frm_Data->OpenQuery(q, "select * from tUser where UserName=" + SqlStr(CurrentUser));
  // A user without a row gets an empty right list, which disables the governed actions instead of
  // leaving them as the previous user had them.
  String rights = q->IsEmpty() ? String() : q->FieldByName("qxlist")->AsString();
  for (const TRightAction& r : RightActions) (this->*r.Action)->SetEnabled(HoldsRight(rights, r.Right));
  // One missing right is enough to disable the entry: a user with Pact_Del, Prj_Del and Cust_Del
  // but without Emp_Del does not get it.
  cleardata->SetEnabled(std::all_of(std::begin(ClearDataRights), std::end(ClearDataRights),
                                    [&](const char* right) { return HoldsRight(rights, right); }));
}

void TFrm_Main::N34Click(TObject*) {
  std::unique_ptr<TFrm_ChangePass> dialog(CreateForm<TFrm_ChangePass>(this));
  dialog->ShowModal();
}

// The children are closed before the login window appears, so the lists of the operator who is
// leaving do not stay open behind it.
void TFrm_Main::LogoutExecute(TObject*) {
  CloseMDIChildren();
  // A login window of its own: the one made at start stays as it is.
  std::unique_ptr<TFrm_Login> login(CreateForm<TFrm_Login>(Application));
  login->ShowModal();
}

void TFrm_Main::N36Click(TObject*) { Close(); }

// The address is a mailto link, so the shell passes it to the system's registered mail program,
// subject included.
void TFrm_Main::N33Click(TObject*) { ShellExecute(Handle(), "open", SupportMailUrl, "", "", SW_SHOWNORMAL); }

void TFrm_Main::A_HomepageExecute(TObject*) { ShellExecute(Handle(), "open", HomepageUrl, "", "", SW_SHOWNORMAL); }

void TFrm_Main::TB_Click(TObject*) { ShellExecute(Handle(), "open", HomepageUrl, "", "", SW_SHOWNORMAL); }

void TFrm_Main::HelpExecute(TObject*) {
  // The name is appended directly, so ProgramFolder has to end with a path separator. The full
  // path makes the help file independent of the current directory.
  ShellExecute(Handle(), "open", ProgramFolder() + "Help.CHM", "", "", SW_SHOWNORMAL);
}

// The order matters: the window is restored and made visible before it is raised, and focus comes
// last because a hidden or disabled window cannot take it. CanFocus skips that step in such a
// case.
void ShowExistingMDIChild(TForm* Child) {
  if (Child->WindowState() == wsMinimized) Child->SetWindowState(wsNormal);
  if (!Child->Visible()) Child->Show();
  Child->BringToFront();
  if (Child->CanFocus()) Child->SetFocus();
}

void TFrm_Main::LZCopyFile(const String& Source, const String& Target) {
  // The false argument allows an existing target to be replaced.
  if (!CopyFile(Source, Target, false)) throw EInOutError(SLZCopyError);
}

// Mode is 1 for a backup and 2 for a restore, and is set before ShowModal so that the dialog's
// show code already sees it.
void TFrm_Main::ShowBackupWindow(int Mode) {
  std::unique_ptr<TFrm_Backup> dialog(CreateForm<TFrm_Backup>(this));
  dialog->Mode = Mode;
  dialog->ShowModal();
}

void TFrm_Main::M_BackupExecute(TObject*) { ShowBackupWindow(1); }

void TFrm_Main::M_RestoreExecute(TObject*) { ShowBackupWindow(2); }

// A failure raised as an Exception becomes false, which lets the caller report it and carry on to
// reopen the connection. Anything thrown that is not an Exception still passes through.
bool CompactJetDatabase(const String& FileName, const String&) {
  try {
    CompactDatabaseFile(FileName);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The lists go first because they work over this connection, then the connection itself, as the
// file must not be in use while it is compacted. The connection is opened again whether compacting
// succeeded, failed or raised.
void TFrm_Main::Sys_CompactClick(TObject*) {
  CloseMDIChildren();
  TADOConnection* conn = Frm_Data->ADOConnection1;
  conn->Close();
  // The file the connection opened, whatever its name. Opening again may raise, so it is no
  // destructor's work.
  TryFinally(
      [&] {
        // The result is shown while the connection is still closed; it opens again only after the
        // user dismisses the box.
        bool done = CompactJetDatabase(conn->FileName(), "8306472QKW");
        Application->MessageBox(done ? CompactDoneText : CompactFailedText, Application->Title(),
                                MB_OK | MB_ICONINFORMATION);
      },
      [&] { conn->Open(); });
}

void TFrm_Main::M_OptionExecute(TObject*) {
  std::unique_ptr<TFrm_Option> dialog(CreateForm<TFrm_Option>(this));
  dialog->ShowModal();
}

void TFrm_Main::M_CompanyExecute(TObject*) {
  std::unique_ptr<TFrm_Company> dialog(CreateForm<TFrm_Company>(this));
  dialog->ShowModal();
}

void TFrm_Main::cleardataClick(TObject*) {
  // Refused with the entry, whatever calls the handler.
  if (!cleardata->Enabled()) return;
  std::unique_ptr<TFrm_ClearData> dialog(CreateForm<TFrm_ClearData>(Application));
  dialog->ShowModal();
}

void TFrm_Main::N20Click(TObject*) {
  std::unique_ptr<TfrmBasic> window(CreateForm<TfrmBasic>(this));
  window->ShowModal();
}

void TFrm_Main::UserQX1Execute(TObject*) {
  // Made without an owner, so the unique_ptr alone frees it, also when ShowModal raises.
  std::unique_ptr<TfrmUserQX> window(CreateForm<TfrmUserQX>(nullptr));
  window->ShowModal();
}

// The table and caption are set between creation and showing, so code that runs while the window
// is being created cannot rely on them.
void TFrm_Main::ShowCodeTree(const String& Table, const String& Caption) {
  std::unique_ptr<TFrm_Tree> window(CreateForm<TFrm_Tree>(this));
  window->TableName = Table;
  window->TreeCaption = Caption;
  window->ShowModal();
}

void TFrm_Main::Category_custExecute(TObject*) { ShowCodeTree("Category_Cust", "往来单位类别"); }

// The document categories share the customer categories' table.
void TFrm_Main::Category_wdExecute(TObject*) { ShowCodeTree("Category_Cust", "文档类别"); }

void TFrm_Main::Pact_MExecute(TObject*) { OpenMDIChild(frmPact, this); }

namespace {
// Mode 1 adds a contract and 0 edits the current one; it has to be set before the dialog is shown.
void ShowPactDialog(Byte Mode) {
  std::unique_ptr<TfrmPactAdd> dialog(CreateForm<TfrmPactAdd>(nullptr));
  dialog->AddMode = Mode;
  dialog->ShowModal();
}
}  // namespace

void TFrm_Main::PactAddExecute(TObject*) { ShowPactDialog(1); }

void TFrm_Main::PactEditExecute(TObject*) {
  // Both tests are needed: the query belongs to the data module, not to the list window, so either
  // can be there without the other. With no list, a closed query or no current row, the command
  // does nothing.
  if (frmPact && HasCurrentRow(Frm_Data->qryPact)) ShowPactDialog(0);
}
