/*
 * Runs each picker as a modal window held by a unique_ptr, which also frees it when ShowModal
 * throws. No result is returned to the opener: the mode tells the picker where to deliver the
 * choice.
 */
#include "app/legacy/LegacyOpeners.h"

#include "app/U_Main.h"
#include "app/U_tree.h"
#include "app/legacy/U_SelectCust.h"
#include "app/legacy/U_SelectProject.h"
#include "app/legacy/U_employee.h"

#include <memory>

void ShowLegacyUnitPicker(TComponent* Owner, int CallerMode) {
  std::unique_ptr<TFrm_employee> picker(CreateForm<TFrm_employee>(Owner, &Frm_employee));
  picker->CallerMode = CallerMode;
  picker->ShowModal();
}

void ShowLegacyProjectPicker(TComponent* Owner, int CallerMode) {
  std::unique_ptr<TFrm_SelectProject> picker(CreateForm<TFrm_SelectProject>(Owner, &Frm_SelectProject));
  picker->CallerMode = CallerMode;
  picker->ShowModal();
}

void ShowLegacyCustomerPicker(TComponent* Owner, int CallerMode) {
  std::unique_ptr<TFrm_SelectCust> picker(CreateForm<TFrm_SelectCust>(Owner, &Frm_SelectCust));
  picker->CallerMode = CallerMode;
  picker->ShowModal();
}

void ShowLegacyTreePicker(TComponent* Owner, const String& Table, const String& Caption, int Mode) {
  // TableName and TreeCaption are read in FormShow and CallerMode in ReturnSelection, so all three
  // are set before ShowModal. The global Frm_Tree is not passed here, unlike the globals of the
  // other pickers.
  std::unique_ptr<TFrm_Tree> tree(CreateForm<TFrm_Tree>(Owner));
  tree->TableName = Table;
  tree->TreeCaption = Caption;
  tree->CallerMode = Mode;
  tree->ShowModal();
}

void FillLegacyCombo(TCustomComboBox* Combo, const String& Table) { Frm_Main->FillComboFromTable(Combo, Table); }
