/*
 * Lists projects in a grid beside a category tree and passes one field of the current row to the
 * dialog that opened the window. The edits and the tree each build a complete statement for
 * ShowRows, so the latest listing replaces the earlier one instead of narrowing it. CallerMode has
 * to be set before a row is chosen, because ReturnSelection uses it to pick the column to deliver.
 * Adding a project reruns the present listing through ShowRowsAgain and leaves the window open.
 */
#include "app/legacy/U_SelectProject.h"

#include "app/ListRow.h"
#include "app/SqlText.h"
#include "app/TreeCodes.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/legacy/LegacyPickers.h"
#include "app/legacy/LegacyWindows.h"
#include "app/legacy/LegacyOpeners.h"
#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "data/ADODB.h"
#include "gui/TreeView.h"

TFrm_SelectProject* Frm_SelectProject = nullptr;

const char* const TFrm_SelectProject::ColumnSet = "SelectProject";
const char* const TFrm_SelectProject::TreeRoot = "项目分类";

KELM_PUBLISH(TFrm_SelectProject) {
  b.Method("FormShow", &TFrm_SelectProject::FormShow);
  b.Method("Btn_FindClick", &TFrm_SelectProject::Btn_FindClick);
  b.Method("Btn_AddClick", &TFrm_SelectProject::Btn_AddClick);
  b.Method("Btn_SelectClick", &TFrm_SelectProject::Btn_SelectClick);
  b.Method("Btn_CloseClick", &TFrm_SelectProject::Btn_CloseClick);
  b.Method("DBGridEh1DblClick", &TFrm_SelectProject::DBGridEh1DblClick);
  b.Method("TreeView1DblClick", &TFrm_SelectProject::TreeView1DblClick);
  b.Method("Edit_ProjectCodeKeyUp", &TFrm_SelectProject::Edit_ProjectCodeKeyUp);
  b.Method("Edit_ProjectNameKeyUp", &TFrm_SelectProject::Edit_ProjectNameKeyUp);
  b.Method("Edit_GCNameKeyUp", &TFrm_SelectProject::Edit_GCNameKeyUp);
  b.Method("N1Click", &TFrm_SelectProject::N1Click);
}

namespace {

// The value each caller mode takes.
struct TProjectReturn {
  int Mode;
  const char* Column;
};
// A mode without an entry here, such as the default 0 or 3, delivers nothing and the window stays
// open. Mode 1 yields ProjectCode, mode 4 ProjectName.
const TProjectReturn kReturns[] = {{1, "ProjectCode"}, {2, "ProjectName"}, {4, "ProjectName"}};

}  // namespace

TFrm_SelectProject::~TFrm_SelectProject() {
  // The global is cleared only while it still points here, so destroying an older window does not
  // lose a newer one.
  if (Frm_SelectProject == this) Frm_SelectProject = nullptr;
}

void TFrm_SelectProject::ShowRows(const String& SQL) {
  Frm_Main->ShowListSearch(Qry_Select, SQL, DBGridEh1, ColumnSet, StatusBar1, nullptr);
}

void TFrm_SelectProject::FormShow(TObject*) {
  SetCaption("选择项目");
  // Emptied before the full listing runs, so that text from an earlier showing cannot disagree
  // with the rows.
  for (TEdit* e : {Edit_ProjectCode, Edit_ProjectName, Edit_GCName}) e->SetText("");
  ShowRows("select * from T_Project");
  Frm_Main->FillCodeTree(TreeView1, "Category_Project", TreeRoot);
}

void TFrm_SelectProject::Search() {
  // All three texts go into the conditions whichever edit changed, so typing in one keeps the
  // others in force. The category selected in the tree plays no part.
  ShowRows(LegacySearchSQL("T_Project", LegacyLikes({{"ProjectCode", Edit_ProjectCode->Text()},
                                                 {"ProjectName", Edit_ProjectName->Text()},
                                                 {"GCName", Edit_GCName->Text()}})));
}

void TFrm_SelectProject::Btn_FindClick(TObject*) { Search(); }
void TFrm_SelectProject::Edit_ProjectCodeKeyUp(TObject*, Word&, TShiftState) { Search(); }
void TFrm_SelectProject::Edit_ProjectNameKeyUp(TObject*, Word&, TShiftState) { Search(); }
void TFrm_SelectProject::Edit_GCNameKeyUp(TObject*, Word&, TShiftState) { Search(); }

void TFrm_SelectProject::TreeView1DblClick(TObject*) {
  TTreeNode* node = TreeView1->Selected();
  if (TreeView1->Items()->Count() == 0 || !node) return;
  // The category and all below it: codes grow two digits a level, so a prefix finds them.
  String code = TreeNodeCode(node);
  // A node without a code lists every project. Code "0102" gives like '0102%', which matches 0102
  // itself and deeper codes such as 010201.
  ShowRows(code.empty() ? String("select * from T_Project order by Projectcode")
                    : "select * from T_Project where ProjectType like " + SqlStr(code + "%") + " order by Projectcode");
}

// Refills only the tree; the grid keeps the rows it shows.
void TFrm_SelectProject::N1Click(TObject*) { Frm_Main->FillCodeTree(TreeView1, "Category_Project", TreeRoot); }

void TFrm_SelectProject::ReturnSelection() {
  // FieldByName below needs an open query standing on a row.
  if (!Qry_Select->Active() || Qry_Select->IsEmpty()) return;
  // The window closes only when the mode matches and the delivery reports success; otherwise it
  // stays open with the row still current.
  for (const TProjectReturn& r : kReturns)
    if (r.Mode == CallerMode &&
        DeliverLegacyPick(TLegacyPicker::Project, CallerMode, Qry_Select->FieldByName(r.Column)->AsString())) {
      Close();
      return;
    }
}

// Each new project shows in the list at once, under the listing shown, while the dialog stays
// open for the next.
void TFrm_SelectProject::Btn_AddClick(TObject*) {
  // The callback captures this window, so it must not be called once the window is destroyed.
  ShowLegacyProjectDialog(this, 1, [this](const String& Code) { ShowRowsAgain(Code); });
}

void TFrm_SelectProject::ShowRowsAgain(const String& Code) {
  // The columns and the count are taken from the query, so both follow the rerun.
  RequeryListOn(Qry_Select, "ProjectCode", Code);
  Frm_Main->BuildGridColumns(DBGridEh1, Qry_Select, ColumnSet);
  TFrm_Main::ShowRecordCount(StatusBar1, Qry_Select->RecordCount());
}

void TFrm_SelectProject::Btn_SelectClick(TObject*) { ReturnSelection(); }
void TFrm_SelectProject::DBGridEh1DblClick(TObject*) { ReturnSelection(); }
void TFrm_SelectProject::Btn_CloseClick(TObject*) { Close(); }
