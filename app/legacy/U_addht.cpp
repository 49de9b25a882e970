#include "app/legacy/U_addht.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_tree.h"
#include "app/legacy/LegacyDialog.h"
#include "app/legacy/LegacyOpeners.h"
#include "app/legacy/LegacyPickers.h"
#include "app/legacy/LegacyWindows.h"
#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"

#include <memory>

TFrm_Addht* Frm_Addht = nullptr;

KELM_PUBLISH(TFrm_Addht) {
  b.Method("FormShow", &TFrm_Addht::FormShow);
  b.Method("FormKeyPress", &TFrm_Addht::FormKeyPress);
  b.Method("Bit_OKClick", &TFrm_Addht::Bit_OKClick);
  b.Method("Btn_ExitClick", &TFrm_Addht::Btn_ExitClick);
  b.Method("DBNavigator1Click", &TFrm_Addht::DBNavigator1Click);
  b.Method("Edit_projectButtonClick", &TFrm_Addht::Edit_projectButtonClick);
  b.Method("Edit_HTJFButtonClick", &TFrm_Addht::Edit_HTJFButtonClick);
  b.Method("Edit_HTYFButtonClick", &TFrm_Addht::Edit_HTYFButtonClick);
  b.Method("Edit_TYPEButtonClick", &TFrm_Addht::Edit_TYPEButtonClick);
}

namespace {

// The caller modes the pickers know this dialog by.
const int kProjectMode = 4;
const int kUnitMode = 2;
const int kCustomerMode = 9;
const int kTreeMode = 11;

const bool kCallersAdded = [] {
  RegisterTreeCaller(kTreeMode, Frm_Addht, &TFrm_Addht::TypeCode, &TFrm_Addht::Edit_TYPE);
  RegisterLegacyPickTarget(TLegacyPicker::Project, kProjectMode, Frm_Addht, &TFrm_Addht::Edit_project);
  RegisterLegacyPickTarget(TLegacyPicker::Unit, kUnitMode, Frm_Addht, &TFrm_Addht::Edit_HTJF);
  RegisterLegacyPickTarget(TLegacyPicker::Customer, kCustomerMode, Frm_Addht, &TFrm_Addht::Edit_HTYF);
  return true;
}();

const char* const kSaveFailedText = "保存数据失败!";
const char* const kRefusalCaption = "提醒";

}  // namespace

TFrm_Addht::~TFrm_Addht() {
  if (Frm_Addht == this) Frm_Addht = nullptr;
}

void ShowLegacyContractDialog(TComponent* Owner, int AddMode) {
  std::unique_ptr<TFrm_Addht> dialog(CreateForm<TFrm_Addht>(Owner, &Frm_Addht));
  dialog->AddMode = AddMode;
  dialog->ShowModal();
}

void TFrm_Addht::FormShow(TObject*) {
  Frm_Addht = this;
  CaptionLegacyNavigator(DBNavigator1);
  FillLegacyCombo(Combo_JKXZ, "Dict_Depart");
  FillLegacyCombo(Combo_ZFFS, "Dict_DepotName");
  if (AddMode == 1) {
    SetCaption(LegacyContractKind().AddCaption);
    NewCode();
    ClearFields();
    Combo_SP->SetItemIndex(0);
  } else {
    SetCaption(LegacyContractKind().EditCaption);
    LoadFields();
  }
}

void TFrm_Addht::NewCode() { Edit_htcode->SetText(NextLegacyCode(LegacyContractKind(), Date())); }

void TFrm_Addht::ClearFields() {
  TLegacyValues values = ReadLegacyControls(this, LegacyContractKind().Fields, TypeCode);
  ClearLegacyValues(values, Date());
  ShowLegacyValues(this, values);
}

void TFrm_Addht::LoadFields() {
  TADOQuery* contract = Frm_Data->Qry_HT;
  if (!contract->Active() || contract->IsEmpty()) return;
  TLegacyValues values = ReadLegacyRow(LegacyContractKind().Fields, contract);
  ShowLegacyValues(this, values);
  TypeCode = FindLegacyValue(values, "HTType")->Text;
  TADOQuery* temp = Frm_Data->Qry_Temp;
  Frm_Data->OpenQuery(temp, "select * from Category_HT where code=" + SqlStr(TypeCode));
  Edit_TYPE->SetText(temp->IsEmpty() ? String() : temp->FieldByName("name")->AsString());
}

void TFrm_Addht::DBNavigator1Click(TObject*, TNavigateBtn) { LoadFields(); }

void TFrm_Addht::FormKeyPress(TObject*, Char& Key) { LegacyEnterKey(this, Key); }

void TFrm_Addht::Refuse(const String& Message, const String& Control) {
  Application->MessageBox(Message, kRefusalCaption, MB_OK | MB_ICONINFORMATION);
  auto* c = dynamic_cast<TWinControl*>(FindComponent(Control));
  if (c && c->CanFocus()) c->SetFocus();
}

void TFrm_Addht::Bit_OKClick(TObject*) {
  try {
    CheckLegacyContract([this](const String& Control) {
      auto* c = dynamic_cast<TControl*>(FindComponent(Control));
      return c ? c->Text() : String();
    });
  } catch (const ELegacyCheck& e) {
    Refuse(e.Message(), e.Control());
    return;
  }
  TLegacyValues values = ReadLegacyControls(this, LegacyContractKind().Fields, TypeCode);
  try {
    SaveLegacyContract(AddMode, values);
  } catch (const ELegacyCheck& e) {
    Refuse(e.Message(), e.Control());
    return;
  } catch (const ELegacyAmount& e) {
    // Nothing was written: the amount is refused before the row is touched.
    MessageDlg(e.Message(), mtError, {mbOK}, 0);
    auto* c = dynamic_cast<TWinControl*>(FindComponent(e.Control()));
    if (c && c->CanFocus()) c->SetFocus();
    return;
  } catch (const Exception&) {
    // The edit ran in a transaction that is rolled back; an add's row was cancelled.
    Application->MessageBox(kSaveFailedText, kRefusalCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (AddMode == 1) {
    ClearFields();
    NewCode();
  }
}

void TFrm_Addht::Btn_ExitClick(TObject*) { Close(); }

void TFrm_Addht::Edit_projectButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyProjectPicker(this, kProjectMode);
}

void TFrm_Addht::Edit_HTJFButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyUnitPicker(this, kUnitMode);
}

void TFrm_Addht::Edit_HTYFButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyCustomerPicker(this, kCustomerMode);
}

void TFrm_Addht::Edit_TYPEButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyTreePicker(this, "Category_HT", "合同类别", kTreeMode);
}
