/*
 * Lists customers by search text, category or as a whole, and delivers the picked customer's name
 * to the opener. Each of these listings builds a statement and goes through ShowRows, which fills
 * Qry_Cust and remembers how the count is worded. After a customer is added, ShowRowsAgain repeats
 * whatever listing is open, using that remembered wording. The current row of Qry_Cust is the
 * selection, and the window closes on a pick only if the delivery succeeds.
 */
#include "app/legacy/U_SelectCust.h"

#include "app/ListRow.h"
#include "app/SqlText.h"
#include "app/TreeCodes.h"
#include "app/U_AddCust.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/U_tree.h"
#include "app/legacy/LegacyPickers.h"
#include "app/legacy/LegacyWindows.h"
#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "gui/TreeView.h"

#include <memory>

TFrm_SelectCust* Frm_SelectCust = nullptr;

const char* const TFrm_SelectCust::ColumnSet = "SelectCust";

KELM_PUBLISH(TFrm_SelectCust) {
  b.Method("FormShow", &TFrm_SelectCust::FormShow);
  b.Method("FormClose", &TFrm_SelectCust::FormClose);
  b.Method("Btn_SelectClick", &TFrm_SelectCust::Btn_SelectClick);
  b.Method("BitBtn1Click", &TFrm_SelectCust::BitBtn1Click);
  b.Method("btRefuClick", &TFrm_SelectCust::btRefuClick);
  b.Method("Button1Click", &TFrm_SelectCust::Button1Click);
  b.Method("DBGridEh1DblClick", &TFrm_SelectCust::DBGridEh1DblClick);
  b.Method("TreeView1DblClick", &TFrm_SelectCust::TreeView1DblClick);
  b.Method("Edit_CodeKeyUp", &TFrm_SelectCust::Edit_CodeKeyUp);
  b.Method("Edit_NameKeyUp", &TFrm_SelectCust::Edit_NameKeyUp);
  b.Method("Edit_ContactKeyUp", &TFrm_SelectCust::Edit_ContactKeyUp);
  b.Method("N1Click", &TFrm_SelectCust::N1Click);
  b.Method("N2Click", &TFrm_SelectCust::N2Click);
}

namespace {

const char* const kAllCustomers = "select * from T_Custom";
// A pick is delivered only for these caller modes; with CallerMode left at 0, ReturnSelection does
// nothing and the window stays open.
const int kReturnModes[] = {6, 9};

// The opening's count, and the one of every later listing.
String OpeningCount(int Count) { return "当前共有" + IntToStr(Count) + "条客户记录"; }
String ListingCount(int Count) { return "当前共有 " + IntToStr(Count) + " 条客户记录"; }

}  // namespace

TFrm_SelectCust::~TFrm_SelectCust() {
  // Cleared only while it still names this window, so that a newer picker keeps its place in the
  // global.
  if (Frm_SelectCust == this) Frm_SelectCust = nullptr;
}

void TFrm_SelectCust::ShowRows(const String& SQL, String (*Count)(int)) {
  int count = Frm_Main->ShowListSearch(Qry_Cust, SQL, DBGridEh1, ColumnSet, nullptr, nullptr);
  // Kept for ShowRowsAgain, which has no wording passed to it.
  FCountText = Count;
  ShowLegacyStatus(StatusBar1, Count(count));
}

void TFrm_SelectCust::FormShow(TObject*) {
  SetCaption("请选择客户");
  // The opening listing ignores the edits, so terms left from an earlier showing would not match
  // the rows. Setting the text is not a key press and starts no search.
  for (TEdit* e : {Edit_Code, Edit_Name, Edit_Contact}) e->SetText("");
  ShowRows(kAllCustomers, OpeningCount);
  Frm_Main->FillCodeTree(TreeView1, "Category_Cust", "单位分类");
}

void TFrm_SelectCust::FormClose(TObject*, TCloseAction&) { Frm_Main->SaveGridColumns(DBGridEh1, ColumnSet, 0); }

void TFrm_SelectCust::Search() {
  std::vector<String> conditions;
  // An empty code must add no condition, or the search would find only customers with an empty
  // code. Code C1 typed with name AB asks for CustCode equal to C1 and a CustName containing AB.
  if (!Edit_Code->Text().empty()) conditions.push_back("(CustCode=" + SqlStr(Edit_Code->Text()) + ")");
  for (const String& c : LegacyLikes({{"CustName", Edit_Name->Text()}, {"Contact", Edit_Contact->Text()}}))
    conditions.push_back(c);
  // The count follows the search, as it does every other listing.
  ShowRows(LegacySearchSQL("T_Custom", conditions), ListingCount);
}

// Each key release in one of the three edits reopens the query with all three texts, including
// keys that change no text, such as the arrows.
void TFrm_SelectCust::Edit_CodeKeyUp(TObject*, Word&, TShiftState) { Search(); }
void TFrm_SelectCust::Edit_NameKeyUp(TObject*, Word&, TShiftState) { Search(); }
void TFrm_SelectCust::Edit_ContactKeyUp(TObject*, Word&, TShiftState) { Search(); }

void TFrm_SelectCust::TreeView1DblClick(TObject*) {
  TTreeNode* node = TreeView1->Selected();
  // A double click without a selected node leaves the current listing as it is.
  if (TreeView1->Items()->Count() == 0 || !node) return;
  String code = TreeNodeCode(node);
  // The category is matched as a prefix: code 01 becomes the pattern 01%, which also finds
  // customers under 0102. A node with an empty code lists everyone. The text edits play no part in
  // this listing.
  ShowRows(code.empty() ? String("select * from T_Custom order by CustID")
                    : "select * from T_Custom where Custtype like " + SqlStr(code + "%") + " order by CustID",
       ListingCount);
}

void TFrm_SelectCust::Button1Click(TObject*) {
  std::unique_ptr<TFrm_AddCust> dialog(CreateForm<TFrm_AddCust>(this));
  dialog->AddMode = 1;
  // The callback holds this window's pointer, which is sound because the dialog is modal and
  // destroyed before the handler returns.
  dialog->OnSaved = [this](const String& Code) { ShowRowsAgain(Code); };
  dialog->ShowModal();
}

void TFrm_SelectCust::ShowRowsAgain(const String& Code) {
  // The statement stays the same, so a new customer who falls outside the current search or
  // category does not appear in the grid.
  RequeryListOn(Qry_Cust, "CustCode", Code);
  Frm_Main->BuildGridColumns(DBGridEh1, Qry_Cust, ColumnSet);
  // The count is read after the requery so that it includes the added row. For 12 customers the
  // opening's wording gives "共有12条" and the other "共有 12 条"; ListingCount stands in if no listing
  // has set a wording.
  ShowLegacyStatus(StatusBar1, (FCountText ? FCountText : ListingCount)(Qry_Cust->RecordCount()));
}

// Every customer again, and their count: the one of the listing before would be untrue.
void TFrm_SelectCust::btRefuClick(TObject*) { ShowRows(kAllCustomers, ListingCount); }

// Only the tree is rebuilt; the grid keeps its listing.
void TFrm_SelectCust::N1Click(TObject*) { Frm_Main->FillCodeTree(TreeView1, "Category_Cust", "单位类别"); }

void TFrm_SelectCust::N2Click(TObject*) {
  std::unique_ptr<TFrm_Tree> tree(CreateForm<TFrm_Tree>(this));
  tree->TableName = "Category_Cust";
  tree->TreeCaption = "单位类别";
  // Categories changed in this dialog do not reach TreeView1 from here; N1Click or the next
  // FormShow refills it.
  tree->ShowModal();
}

void TFrm_SelectCust::ReturnSelection() {
  if (!Qry_Cust->Active() || Qry_Cust->IsEmpty()) return;
  // Two things must hold before the window closes: the mode is the opener's, and DeliverLegacyPick
  // returns true. Otherwise the loop runs out and the user can choose again.
  for (int mode : kReturnModes)
    if (mode == CallerMode && DeliverLegacyPick(TLegacyPicker::Customer, mode, Qry_Cust->FieldByName("CustName")->AsString())) {
      Close();
      return;
    }
}

void TFrm_SelectCust::Btn_SelectClick(TObject*) { ReturnSelection(); }
void TFrm_SelectCust::DBGridEh1DblClick(TObject*) { ReturnSelection(); }
void TFrm_SelectCust::BitBtn1Click(TObject*) { Close(); }
