/*
 * Copies the rows of an open worksheet into T_HT or T_Goods by a column mapping that the user
 * edits in the grid. FormShow loads the kind's mapping rows and offers the sheet's titles as
 * picks. Starting the import posts the pending grid edit, lets Mappings turn titles into sheet
 * columns and passes them to ImportRows, which reads the cells and appends the records. The row
 * count, titles and Excel object live in Frm_Main, so they must be ready before this window is
 * shown.
 */
#include "app/legacy/U_Import.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_Main.h"
#include "app/legacy/LegacyRecords.h"
#include "app/legacy/U_AddGoods.h"
#include "core/ClassBuilder.h"
#include "core/ComObj.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "grid/DBGridEh.h"
#include "gui/Application.h"
#include "gui/ComCtrlsBasic.h"
#include "gui/Dialogs.h"
#include "gui/Screen.h"

#include <algorithm>

KELM_PUBLISH(TFrm_Import) {
  b.Method("FormShow", &TFrm_Import::FormShow);
  b.Method("FormClose", &TFrm_Import::FormClose);
  b.Method("Btn_StartClick", &TFrm_Import::Btn_StartClick);
  b.Method("Btn_ExitClick", &TFrm_Import::Btn_ExitClick);
}

namespace {
const char* const kImportColumnSet = "import";

// The code of each kind: the key the records (bill lines) follow, with the texts its dialog
// refuses a missing and a taken code with.
struct TImportKey {
  const char* Table;
  const char* Column;
  const char* Missing;
  const char* Taken;
};
const TImportKey& KeyOf(const String& Kind) {
  static const TImportKey contract = {"T_ht", "HTCode", LegacyCodeRequiredText, LegacyDuplicateCodeText};
  static const TImportKey goods = {"T_Goods", "GoodsCode", TFrm_AddGoods::CodeRequiredText, TFrm_AddGoods::DuplicateCodeText};
  // Any kind other than "Goods" means contracts; ImportRows opens its table by the same test, and
  // the two must stay in step or the code would be checked in the wrong table.
  return Kind != "Goods" ? contract : goods;
}

// A row's code must be given and be no other row's code as the database compares codes
// (without regard to letter case), the rows this import posted before included: a second
// "ht1" beside HT1 would take HT1's records with it when deleted or renamed.
void CheckImportedCode(const TImportKey& Key, const String& Code) {
  if (Trim(Code).empty()) throw Exception(Key.Missing);
  TADOQuery* temp = Frm_Data->Qry_Temp;
  Frm_Data->OpenQuery(temp, String("select count(*) from ") + Key.Table + " where " + Key.Column + "=" + SqlStr(Code));
  if (temp->Fields()->Fields(0)->AsInteger() > 0) throw Exception(String(Key.Taken) + " " + Code);
}
}

void TFrm_Import::FormShow(TObject*) {
  SetCaption("字段映射");
  // The first sheet row holds the titles: a row count of 11 is shown as 10 records, and a count of
  // 0 or 1 as 0.
  Label1->SetCaption("Excel中共有 " + IntToStr(std::max(Frm_Main->ImportRowCount - 1, 0)) + " 条记录");
  Frm_Data->OpenQuery(Qry_Info, "Select * from T_import where tablename=" + SqlStr(TableName) + " order by importid");
  Frm_Main->BuildGridColumns(DBGridEh1, Qry_Info, kImportColumnSet);
  TDBGridColumnsEh* columns = DBGridEh1->Columns();
  if (columns->Count() > 0) columns->Items(0)->SetReadOnly(true);
  // Columns are reached by index, so each access is guarded against a grid with fewer columns than
  // expected.
  if (columns->Count() > 1) {
    // A blank entry first: the column that takes nothing, as a blank F_Field says.
    TStrings* picks = columns->Items(1)->PickList();
    picks->Clear();
    picks->Add(" ");
    for (const String& title : Frm_Main->ImportHeaders) picks->Add(title);
  }
}

void TFrm_Import::FormClose(TObject*, TCloseAction&) { Frm_Main->CloseExcelImport(); }

void TFrm_Import::Btn_ExitClick(TObject*) { Close(); }

std::vector<TFrm_Import::TMapping> TFrm_Import::Mappings() {
  // The mapping is read back from the table, so an edit still pending in the grid must be posted
  // before this runs. Qry_Field is separate from Qry_Info, which leaves the grid on its row.
  Frm_Data->OpenQuery(Qry_Field, "select * from T_Import where F_Field<>' ' and tablename=" + SqlStr(TableName) +
                                     " order by ImportID");
  const std::vector<String>& headers = Frm_Main->ImportHeaders;
  std::vector<TMapping> mapped;
  for (Qry_Field->First(); !Qry_Field->Eof(); Qry_Field->Next()) {
    TMapping m;
    m.Title = Qry_Field->FieldByName("F_Field")->AsString();
    m.Column = Qry_Field->FieldByName("S_Field")->AsString();
    // An empty or blank title imports nothing into the column.
    if (Trim(m.Title).empty()) continue;
    // The first of several equal titles wins. With the titles A, B, B, a mapping to B is found at
    // index 1 and gives SheetColumn 2, because sheet columns count from 1.
    auto at = std::find(headers.begin(), headers.end(), m.Title);
    if (at == headers.end())
      throw Exception("Excel第一行中没有列标题\"" + m.Title + "\"(" + Qry_Field->FieldByName("FieldName")->AsString() +
                      "),请重新设置字段映射!");
    m.SheetColumn = static_cast<int>(at - headers.begin()) + 1;
    mapped.push_back(m);
  }
  return mapped;
}

int TFrm_Import::ImportRows(const std::vector<TMapping>& Mapped) {
  Frm_Data->OpenQuery(Qry_Import, TableName != "Goods" ? "Select * from T_HT" : "Select * from T_Goods");
  std::vector<TField*> fields;
  // The fields are looked up once, in the order of Mapped, so that fields[i] belongs to Mapped[i]
  // in the cell loop.
  for (const TMapping& m : Mapped) fields.push_back(Qry_Import->FieldByName(m.Column));
  const TImportKey& key = KeyOf(TableName);
  // The key field is fetched even if no mapping fills it, since the code of each row is checked
  // either way.
  TField* code = Qry_Import->FieldByName(key.Column);
  const int rows = Frm_Main->ImportRowCount;
  ProgressBar1->SetMax(std::max(rows - 1, 0));
  const Variant cells = OleGet(OleGet(Frm_Main->ExcelApp, "ActiveSheet"), "Cells");
  int imported = 0;
  // Declared outside the transaction so that the handler below can name the row that failed; it is
  // still 0 if the failure comes before the loop.
  int row = 0;
  try {
    Frm_Data->RunInTransaction([&] {
      // Row 1 is the title row. With a count of 0 or 1 the loop does not run and the result is 0.
      for (row = 2; row <= rows; ++row) {
        Qry_Import->Append();
        EditRecord(Qry_Import, [&] {
          for (std::size_t i = 0; i < Mapped.size(); ++i) {
            Variant cell = OleCall(cells, "Item", {Variant(row), Variant(Mapped[i].SheetColumn)});
            // Text is the cell as the sheet displays it, not its stored value: 0.5 formatted as a
            // percentage arrives as "50%". The field has to convert that string to its own type.
            fields[i]->SetAsString(OleGet(cell, "Text").AsString());
          }
          // The check comes after the cells are filled in, since the code is one of them, and
          // inside the edit, so a refusal stops this row as well.
          CheckImportedCode(key, code->AsString());
        });
        ++imported;
        // Row 2 sets position 1 and the last row sets rows - 1, which is the maximum given above.
        ProgressBar1->SetPosition(row - 1);
      }
    });
  } catch (const Exception& e) {
    // The rows posted before were undone with the transaction: the query forgets them too.
    Qry_Import->Close();
    ProgressBar1->SetPosition(0);
    throw Exception("Excel第 " + IntToStr(row) + " 行数据不能导入,没有导入任何数据: " + e.Message());
  }
  return imported;
}

void TFrm_Import::Btn_StartClick(TObject*) {
  if (Qry_Info->Active() && !Qry_Info->IsEmpty()) {
    // Post needs a record in an edit state, so a browsing query is put into one first. This stores
    // a pick still open in the grid before Mappings reads the table.
    if (Qry_Info->State() == dsBrowse) Qry_Info->Edit();
    Qry_Info->Post();
  }
  // An unknown title raises here, before the button and the cursor are changed, so there is
  // nothing to restore yet.
  std::vector<TMapping> mapped = Mappings();
  Btn_Start->SetEnabled(false);
  const TCursor cursor = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  // ImportRows raises on a refused row, so the button and the earlier cursor are restored by scope
  // exit on both paths.
  TScopeExit restore([this, cursor] {
    Btn_Start->SetEnabled(true);
    Screen->SetCursor(cursor);
  });
  // A return from here means that every row went in, because one failure raises instead. For 10
  // goods rows the message below therefore reports 10 imported and 10 - 10 = 0 failed.
  const int imported = ImportRows(mapped);
  const int rows = std::max(Frm_Main->ImportRowCount - 1, 0);
  if (TableName != "Goods")
    ShowMessage("导入数据成功,导入成功" + IntToStr(imported) + "条数据");
  else
    MessageDlg("导入数据完成,导入成功 " + IntToStr(imported) + " 条,导入失败 " + IntToStr(rows - imported) + " 条",
               mtConfirmation, {mbOK}, 0);
}
