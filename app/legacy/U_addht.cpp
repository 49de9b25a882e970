/*
 * Fills, checks and saves a contract on top of TLegacyRecordForm, taking project, parties and
 * category from picker windows. Static initialisers register the dialog and its pick targets under
 * fixed mode numbers, and each button opens its picker with the same number. Picks come back
 * through the global Frm_Addht, so a button points it at its own window first. A category pick
 * sets TypeCode and the visible name together, while LoadFields goes the other way and looks the
 * name up from TypeCode.
 */
#include "app/legacy/U_addht.h"

#include "app/SqlText.h"
#include "app/U_Data.h"
#include "app/U_tree.h"
#include "app/legacy/LegacyOpeners.h"
#include "app/legacy/LegacyPickers.h"
#include "core/ClassBuilder.h"
#include "data/ADODB.h"
#include "gui/Dialogs.h"

TFrm_Addht* Frm_Addht = nullptr;

KELM_PUBLISH(TFrm_Addht) {
  b.Method("Bit_OKClick", &TFrm_Addht::Bit_OKClick);
  b.Method("Btn_ExitClick", &TFrm_Addht::Btn_ExitClick);
  b.Method("Edit_projectButtonClick", &TFrm_Addht::Edit_projectButtonClick);
  b.Method("Edit_HTJFButtonClick", &TFrm_Addht::Edit_HTJFButtonClick);
  b.Method("Edit_HTYFButtonClick", &TFrm_Addht::Edit_HTYFButtonClick);
  b.Method("Edit_TYPEButtonClick", &TFrm_Addht::Edit_TYPEButtonClick);
}

namespace {

// The caller modes the pickers know this dialog by.
const int kProjectMode = 4;
// Every mode here is used twice, at registration and by the button that opens the picker, and the
// two must agree. The project mode also needs its row in the project picker's kReturns.
const int kAddhtUnitMode = 2;
const int kAddhtCustomerMode = 9;
const int kAddhtTreeMode = 11;

// The constant exists so that the registration runs during static initialisation; its value is not
// read here.
const bool kAddhtOpenerAdded = RegisterLegacyRecordDialog(Frm_Addht);

const bool kAddhtCallersAdded = [] {
  RegisterTreeCaller(kAddhtTreeMode, TTreeCaller{[] { return Frm_Addht != nullptr; },
                                            [](const String& Code, const String& Name) {
                                              // The edit shows only the name, so the code has to
                                              // be kept beside it; setting one without the other
                                              // would leave them describing different categories.
                                              Frm_Addht->TypeCode = Code;
                                              Frm_Addht->Edit_TYPE->SetText(Name);
                                            }});
  RegisterLegacyPickTarget(TLegacyPicker::Project, kProjectMode, Frm_Addht, &TFrm_Addht::Edit_project);
  RegisterLegacyPickTarget(TLegacyPicker::Unit, kAddhtUnitMode, Frm_Addht, &TFrm_Addht::Edit_HTJF);
  RegisterLegacyPickTarget(TLegacyPicker::Customer, kAddhtCustomerMode, Frm_Addht, &TFrm_Addht::Edit_HTYF);
  return true;
}();

const char* const kSaveFailedText = "保存数据失败!";

}  // namespace

void TFrm_Addht::PrepareShow() {
  FillLegacyCombo(Combo_JKXZ, "Dict_Depart");
  FillLegacyCombo(Combo_ZFFS, "Dict_DepotName");
  // An add starts "未审批"; so does each next contract of the same showing.
  if (AddMode == 1) Combo_SP->SetItemIndex(0);
}

void TFrm_Addht::ClearFields() {
  // The frame's clear comes first because it settles TypeCode, which the next line tests. With no
  // category left, the old name must not linger in the edit.
  TLegacyRecordForm::ClearFields();
  if (TypeCode.empty()) Edit_TYPE->SetText("");
}

void TFrm_Addht::LoadFields() {
  // The lookup below uses TypeCode, so the frame has to load the record first.
  TLegacyRecordForm::LoadFields();
  TADOQuery* contract = Frm_Data->Qry_HT;
  if (!contract->Active() || contract->IsEmpty()) return;
  TADOQuery* temp = Frm_Data->Qry_Temp;
  Frm_Data->OpenQuery(temp, "select * from Category_HT where code=" + SqlStr(TypeCode));
  // A code with no row in Category_HT empties the edit instead of leaving the previous contract's
  // category name.
  Edit_TYPE->SetText(temp->IsEmpty() ? String() : temp->FieldByName("name")->AsString());
}

bool TFrm_Addht::SaveFields() {
  try {
    // The check reads each control's text by name through the lambda and runs before the save, so
    // a refusal leaves by exception without reaching SaveLegacyContract. The specific handlers
    // stand before the general one, which would otherwise catch any type derived from Exception
    // and lose the control to return to.
    CheckLegacyContract([this](const String& Control) { return ControlNamed(Control)->Text(); });
    SaveLegacyContract(AddMode, ReadFields());
  } catch (const ELegacyCheck& e) {
    Remind(e.Message(), e.Control());
    return false;
  } catch (const ELegacyAmount& e) {
    // Converted before anything was written.
    MessageDlg(e.Message(), mtError, {mbOK}, 0);
    FocusNamed(e.Control());
    return false;
  } catch (const Exception&) {
    // An edit's transaction was rolled back, an add's row cancelled: nothing was written.
    Remind(kSaveFailedText, "");
    return false;
  }
  return true;
}

void TFrm_Addht::Bit_OKClick(TObject* Sender) { Btn_OKClick(Sender); }

void TFrm_Addht::Btn_ExitClick(TObject* Sender) { BitBtn1Click(Sender); }

void TFrm_Addht::Edit_projectButtonClick(TObject*) {
  // The pick is written through the global, so it must name this window before the picker opens;
  // the other three buttons do the same.
  Frm_Addht = this;
  ShowLegacyProjectPicker(this, kProjectMode);
}

void TFrm_Addht::Edit_HTJFButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyUnitPicker(this, kAddhtUnitMode);
}

void TFrm_Addht::Edit_HTYFButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyCustomerPicker(this, kAddhtCustomerMode);
}

void TFrm_Addht::Edit_TYPEButtonClick(TObject*) {
  Frm_Addht = this;
  ShowLegacyTreePicker(this, "Category_HT", "合同类别", kAddhtTreeMode);
}
