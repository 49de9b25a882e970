/*
 * Adds and edits rows of T_Goods in one dialog, with AddMode choosing the path. The table kColumns
 * ties the controls to their columns, and clearing, loading and writing all walk it. An add checks
 * for duplicates, appends a row and leaves the form ready for the next goods; an edit writes the
 * current row of Qry_Goods and carries a changed code to the bill lines in one transaction.
 * Qry_Goods is shared with the rest of the program, so its current row decides what a save
 * changes. OldCode has to hold the stored code of that row.
 */
#include "app/legacy/U_AddGoods.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/U_tree.h"
#include "app/legacy/LegacyRules.h"
#include "app/legacy/LegacyWindows.h"
#include "core/ClassBuilder.h"
#include "core/IniFiles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"

#include <memory>

TFrm_AddGoods* Frm_AddGoods = nullptr;

const char* const TFrm_AddGoods::IniSection = "OtherInfo";
const char* const TFrm_AddGoods::CodeRequiredText = "请输入货品编码！!";
const char* const TFrm_AddGoods::NameRequiredText = "请输入货品名称！!";
const char* const TFrm_AddGoods::LimitsText = "库存上限不能小于或等于库存下限！!";
const char* const TFrm_AddGoods::CodeTailText = "程序自动生成货品编码,请保持货品编码最后四位为数字!";
const char* const TFrm_AddGoods::DuplicateCodeText = "货品编码重复,请换一个货品编码!";
const char* const TFrm_AddGoods::DuplicateUnitText = "货品规格重复,不能录入!";
const char* const TFrm_AddGoods::DuplicateNameText = "货品名称重复,不能录入!";

KELM_PUBLISH(TFrm_AddGoods) {
  b.Method("FormShow", &TFrm_AddGoods::FormShow);
  b.Method("FormClose", &TFrm_AddGoods::FormClose);
  b.Method("FormKeyPress", &TFrm_AddGoods::FormKeyPress);
  b.Method("Btn_OKClick", &TFrm_AddGoods::Btn_OKClick);
  b.Method("BitBtn1Click", &TFrm_AddGoods::BitBtn1Click);
  b.Method("btPriorClick", &TFrm_AddGoods::btPriorClick);
  b.Method("btNextClick", &TFrm_AddGoods::btNextClick);
  b.Method("Edit_TypeButtonClick", &TFrm_AddGoods::Edit_TypeButtonClick);
}

namespace {

// Links the tree window to this dialog: the registration below and the CallerMode set before the
// tree is shown must carry the same number.
const int kTreeMode = 1;

// The edits and the T_Goods columns they hold; how a value is written.
enum class TGoodsKind { Text, Trimmed, Number };
struct TGoodsColumn {
  const char* Control;
  const char* Column;
  TGoodsKind Kind;
  bool Cleared;  // emptied ("" or "0") by ClearFields
};
// Every name except Combo_Units must be a TCustomEdit on the form, because the walks cast what
// FindComponent returns without testing it. The code and the units are not marked as cleared: the
// code is set by FormShow and after an add, and the units are reset by item index.
const TGoodsColumn kColumns[] = {
    {"Edit_GoodsCode", "GoodsCode", TGoodsKind::Trimmed, false},
    {"Edit_GoodsName", "GoodsName", TGoodsKind::Trimmed, true},
    {"Edit_GoodsUnit", "GoodsUnit", TGoodsKind::Trimmed, true},
    {"Edit_BarCode", "BarCode", TGoodsKind::Trimmed, true},
    {"Combo_Units", "Units", TGoodsKind::Trimmed, false},
    {"Edit_DepotUp", "DepotUp", TGoodsKind::Number, true},
    {"Edit_DepotDown", "DepotDown", TGoodsKind::Number, true},
    {"Edit_InPrice", "InPrice", TGoodsKind::Number, true},
    {"Edit_OutPrice", "OutPrice", TGoodsKind::Number, true},
    {"Edit_Remark1", "Remark1", TGoodsKind::Text, true},
    {"Edit_Remark2", "Remark2", TGoodsKind::Text, true},
    {"Edit_EnName", "EnName", TGoodsKind::Text, true},
    {"Edit_Price1", "Price1", TGoodsKind::Number, true},
    {"Edit_Price2", "Price2", TGoodsKind::Number, true},
    {"Edit_Price3", "Price3", TGoodsKind::Number, true},
    {"Edit_Price4", "Price4", TGoodsKind::Number, true},
    {"Edit_Remark3", "Remark3", TGoodsKind::Text, true},
    {"Edit_Remark4", "Remark4", TGoodsKind::Text, true},
    {"Edit_Remark5", "Remark5", TGoodsKind::Text, true},
};

const bool kTreeCallerAdded = [] {
  RegisterTreeCaller(kTreeMode, Frm_AddGoods, &TFrm_AddGoods::TypeCode, &TFrm_AddGoods::Edit_Type);
  return true;
}();

// A control that is hidden or disabled cannot take the focus, and SetFocus would raise on it, so
// it is left alone.
void FocusOn(TWinControl* Control) {
  if (Control && Control->CanFocus()) Control->SetFocus();
}

}  // namespace

// Empty text counts as an integer here, so a caller that needs a value must test for emptiness
// itself.
bool IsIntegerText(const String& Text) {
  int v = 0;
  return Text.empty() || TryStrToInt(Text, v);
}

// Splits off the last four characters, adds one and pads the result to four digits again: "AB0099"
// gives "AB" and 99, hence "AB0100". After 9999 the code grows by a digit, so "AB9999" becomes
// "AB10000", and the next call splits that into "AB1" and "0000" and returns "AB10001". A code
// shorter than four characters is all number: "7" gives "0008", and an empty one "0001".
String TFrm_AddGoods::NextGoodsCode(const String& Code) {
  const int length = Length(Code);
  String prefix = LeftStr(Code, length - 4 > 0 ? length - 4 : 0);
  String tail = RightStr(Code, 4);
  Int64 number = 0;
  if (!tail.empty()) TryStrToInt64(Trim(tail), number);
  String digits = IntToStr(number + 1);
  while (Length(digits) < 4) digits = "0" + digits;
  return prefix + digits;
}

TFrm_AddGoods::~TFrm_AddGoods() {
  // Clears the variable only while it still points here, so a dialog shown later keeps its own
  // entry.
  if (Frm_AddGoods == this) Frm_AddGoods = nullptr;
}

void TFrm_AddGoods::FormShow(TObject*) {
  Frm_AddGoods = this;
  PageControl1->SetActivePage(TabSheet1);
  // The list is filled before either path runs, since ClearFields selects its first item and
  // LoadFields puts the row's unit into it.
  Frm_Main->FillComboFromTable(Combo_Units, "Dict_Units");
  if (AddMode != 1) {
    SetCaption("货品资料-编辑");
    Btn_OK->SetCaption("保存(&S)");
    LoadFields();
    return;
  }
  SetCaption("货品资料-新增");
  TIniFile* ini = Frm_Data->ConfigIni();
  // Only a stored 0 turns automatic codes off; a missing entry reads as -1 and leaves them on.
  if (ini->ReadInteger(IniSection, "AutoGoodsCode", -1) != 0) {
    CB1->SetChecked(true);
    Edit_GoodsCode->SetText(ini->ReadString(IniSection, "GoodsCode", ""));
  } else {
    Edit_GoodsCode->SetText("");
    CB1->SetChecked(false);
  }
  // Does not touch the code edit, so the code proposed above stays.
  ClearFields();
  Btn_OK->SetCaption("新增(&S)");
}

void TFrm_AddGoods::FormClose(TObject*, TCloseAction&) {
  if (AddMode != 1) return;
  TIniFile* ini = Frm_Data->ConfigIni();
  if (CB1->Checked()) {
    // After an add the edit already holds the following code, so that is what the next opening
    // proposes: with "AB0099" saved last, "AB0100" is stored. An empty edit leaves the earlier
    // entry in place.
    if (!Edit_GoodsCode->Text().empty()) ini->WriteString(IniSection, "GoodsCode", Edit_GoodsCode->Text());
    ini->WriteInteger(IniSection, "AutoGoodsCode", 1);
  } else {
    ini->WriteInteger(IniSection, "AutoGoodsCode", 0);
  }
}

void TFrm_AddGoods::FormKeyPress(TObject*, Char& Key) { LegacyEnterKey(this, Key); }

// TypeCode and Edit_Type keep their values, so the next goods starts in the same category. The
// units fall back to the first item, or to no selection when the list is empty.
void TFrm_AddGoods::ClearFields() {
  for (const TGoodsColumn& c : kColumns) {
    if (!c.Cleared) continue;
    static_cast<TCustomEdit*>(FindComponent(c.Control))->SetText(c.Kind == TGoodsKind::Number ? "0" : "");
  }
  Combo_Units->SetItemIndex(Combo_Units->Items()->Count() > 0 ? 0 : -1);
}

void TFrm_AddGoods::LoadFields() {
  TADOQuery* q = Frm_Data->Qry_Goods;
  if (!q->Active() || q->IsEmpty()) return;
  TypeCode = q->FieldByName("GoodsType")->AsString();
  // The row holds only the category's code, so its name is looked up; a code without a category
  // shows as empty text.
  Frm_Data->OpenQuery(Frm_Data->Qry_Temp, "select * from Category_Goods where code=" + SqlStr(TypeCode));
  Edit_Type->SetText(Frm_Data->Qry_Temp->IsEmpty() ? String() : Frm_Data->Qry_Temp->FieldByName("name")->AsString());
  // Refreshed with each row shown, because the save compares the typed code with it and moves the
  // bill lines away from it.
  OldCode = q->FieldByName("GoodsCode")->AsString();
  for (const TGoodsColumn& c : kColumns) {
    String v = q->FieldByName(c.Column)->AsString();
    if (c.Kind != TGoodsKind::Trimmed) v = Trim(v);
    if (c.Control == String("Combo_Units")) Combo_Units->SetText(v);
    else static_cast<TCustomEdit*>(FindComponent(c.Control))->SetText(v);
  }
}

void TFrm_AddGoods::btPriorClick(TObject*) {
  TADOQuery* q = Frm_Data->Qry_Goods;
  // Bof and Eof turn true only once a move finds no further row, so the buttons go grey late. With
  // two rows and the first one current, the first click on btNext shows the second row, the next
  // click stays there and sets Eof, and the third disables the button.
  if (q->Bof()) btPrior->SetEnabled(false);
  else q->Prior();
  btNext->SetEnabled(true);
  LoadFields();
}

void TFrm_AddGoods::btNextClick(TObject*) {
  TADOQuery* q = Frm_Data->Qry_Goods;
  if (q->Eof()) btNext->SetEnabled(false);
  else q->Next();
  btPrior->SetEnabled(true);
  LoadFields();
}

void TFrm_AddGoods::BitBtn1Click(TObject*) { Close(); }

void TFrm_AddGoods::Edit_TypeButtonClick(TObject*) {
  // The tree was registered with this variable, so it must point to the window that is asking
  // before the tree opens.
  Frm_AddGoods = this;
  std::unique_ptr<TFrm_Tree> tree(CreateForm<TFrm_Tree>(this));
  tree->TableName = "Category_Goods";
  tree->TreeCaption = "货品类别";
  tree->CallerMode = kTreeMode;
  tree->ShowModal();
}

// Always returns true, so that DuplicateFound can show its message and report the duplicate in one
// statement.
bool TFrm_AddGoods::Refuse(const String& Text, TWinControl* Focus, bool AsDialog) {
  if (AsDialog) MessageDlg(Text, mtConfirmation, {mbOK}, 0);
  else Application->MessageBox(Text, "警告", MB_OK | MB_ICONINFORMATION);
  FocusOn(Focus);
  return true;
}

// The checks of a new code, name and model (规格) against the goods kept.
bool TFrm_AddGoods::DuplicateFound() {
  TADOQuery* temp = Frm_Data->Qry_Temp;
  const String code = Trim(Edit_GoodsCode->Text());
  const String name = Edit_GoodsName->Text(), unit = Edit_GoodsUnit->Text();
  Frm_Data->OpenQuery(temp, "select * from T_Goods where GoodsCode=" + SqlStr(code));
  if (!temp->IsEmpty()) return Refuse(DuplicateCodeText, Edit_GoodsCode, true);
  // With a model given, only the pair of name and model must be new; without one, the name must
  // not occur at all. If "Bolt" with "M6" is kept, "Bolt" with "M8" passes, but "Bolt" alone is
  // refused.
  if (!name.empty() && !unit.empty()) {
    Frm_Data->OpenQuery(temp, "select * from T_Goods where GoodsName=" + SqlStr(name) + " and GoodsUnit=" + SqlStr(unit));
    if (!temp->IsEmpty()) return Refuse(DuplicateUnitText, Edit_GoodsUnit, false);
  } else if (!name.empty()) {
    Frm_Data->OpenQuery(temp, "select * from T_Goods where GoodsName=" + SqlStr(name));
    if (!temp->IsEmpty()) return Refuse(DuplicateNameText, Edit_GoodsName, false);
  }
  return false;
}

// Needs Qry_Goods in insert or edit state, and leaves the post to the caller. An empty number is
// stored as NULL; text that is no number raises in StrToFloat, and the caller's scope guard then
// cancels the row.
void TFrm_AddGoods::WriteFields() {
  TADOQuery* q = Frm_Data->Qry_Goods;
  q->FieldByName("GoodsType")->SetAsString(TypeCode);
  for (const TGoodsColumn& c : kColumns) {
    TField* f = q->FieldByName(c.Column);
    String text = c.Control == String("Combo_Units") ? Combo_Units->Text()
                                                     : static_cast<TCustomEdit*>(FindComponent(c.Control))->Text();
    if (c.Kind == TGoodsKind::Number) {
      if (Trim(text).empty()) f->Clear();
      else f->SetAsFloat(StrToFloat(Trim(text)));
    } else {
      f->SetAsString(Trim(text));
    }
  }
}

void TFrm_AddGoods::Btn_OKClick(TObject*) {
  const String code = Trim(Edit_GoodsCode->Text());
  if (code.empty()) {
    Refuse(CodeRequiredText, Edit_GoodsCode, false);
    return;
  }
  if (Trim(Edit_GoodsName->Text()).empty()) {
    Refuse(NameRequiredText, Edit_GoodsName, false);
    return;
  }
  const String up = Edit_DepotUp->Text(), down = Edit_DepotDown->Text();
  if (!up.empty() && !down.empty() && StrToFloat(Trim(up)) < StrToFloat(Trim(down))) {
    Refuse(LimitsText, Edit_DepotUp, false);
    return;
  }
  TADOQuery* q = Frm_Data->Qry_Goods;
  if (AddMode == 1) {
    // NextGoodsCode counts on from these four characters after the save, so they must be a number
    // while automatic codes are on.
    if (CB1->Checked() && !IsIntegerText(RightStr(code, 4))) {
      Refuse(CodeTailText, Edit_GoodsCode, true);
      return;
    }
    // Append needs an open query, and this narrow statement opens it without reading the whole
    // table.
    if (!q->Active()) Frm_Data->OpenQuery(q, "select * from T_Goods where Goodsid=1");
    if (DuplicateFound()) return;
    q->Append();
    // Cancels the appended row if writing or posting raises; Dismiss disarms it once the row is
    // posted.
    TScopeExit undo([q] { q->Cancel(); });
    WriteFields();
    q->Post();
    undo.Dismiss();
    ClearFields();
    // Counts on from the code just saved; without automatic codes the edit is emptied for the user
    // to fill.
    Edit_GoodsCode->SetText(CB1->Checked() ? NextGoodsCode(code) : String());
    return;
  }
  if (!q->Active() || q->IsEmpty()) return;
  // A new code must not be another goods' code as the database compares codes (without regard
  // to letter case): the bill lines follow the code. The goods' own row is no other goods, so a
  // change of letter case only is let through.
  if (code != OldCode) {
    TADOQuery* temp = Frm_Data->Qry_Temp;
    const int own = q->FieldByName("GoodsID")->AsInteger();
    Frm_Data->OpenQuery(temp, "select GoodsID from T_Goods where GoodsCode=" + SqlStr(code));
    for (temp->First(); !temp->Eof(); temp->Next())
      if (temp->Fields()->Fields(0)->AsInteger() != own) {
        Refuse(DuplicateCodeText, Edit_GoodsCode, true);
        return;
      }
  }
  const String old = OldCode;
  // The row is posted and its bill lines moved inside one transaction, so a failed move takes the
  // new code back too. The guard cancels the edit while the exception leaves the lambda, before
  // LegacySave rereads the query.
  bool saved = LegacySave(
      [&] {
        q->Edit();
        TScopeExit undo([q] { q->Cancel(); });
        WriteFields();
        q->Post();
        undo.Dismiss();
        if (code != old) MoveGoodsCode(old, code);
      },
      {q});
  // Follows only a committed save, so a second save compares with the code now stored, and a retry
  // after a failure still starts from the old one.
  if (saved) OldCode = code;
}
