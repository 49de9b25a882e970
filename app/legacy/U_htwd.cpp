/*
 * Adds a file choice and a category choice to the document record dialog. The category comes back
 * from the tree picker through the caller registered here, which writes to whichever window
 * Frm_htwd points at.
 */
#include "app/legacy/U_htwd.h"

#include "app/U_tree.h"
#include "app/legacy/LegacyOpeners.h"
#include "core/ClassBuilder.h"
#include "data/ADODB.h"

TFrm_htwd* Frm_htwd = nullptr;

KELM_PUBLISH(TFrm_htwd) {
  b.Method("Edit_wdnameButtonClick", &TFrm_htwd::Edit_wdnameButtonClick);
  b.Method("Edit_wdtypeButtonClick", &TFrm_htwd::Edit_wdtypeButtonClick);
}

namespace {

const int kHtwdTreeMode = 9;

const bool kHtwdOpenerAdded = RegisterLegacyRecordDialog(Frm_htwd);

const bool kHtwdTreeCallerAdded = [] {
  RegisterTreeCaller(kHtwdTreeMode, TTreeCaller{[] { return Frm_htwd != nullptr; },
                                            [](const String& Code, const String& Name) {
                                              Frm_htwd->TypeCode = Code;
                                              // After a pick the edit shows the category's name,
                                              // whereas LoadFields shows its code; TypeCode holds
                                              // the code in both cases.
                                              Frm_htwd->Edit_wdtype->SetText(Name);
                                            }});
  return true;
}();

}  // namespace

void TFrm_htwd::ClearFields() {
  TLegacyRecordForm::ClearFields();
  Edit_wdtype->SetText("");
}

void TFrm_htwd::LoadFields() {
  TLegacyRecordForm::LoadFields();
  // The frame's load comes first because TypeCode is read below. Without a current document the
  // edit stays as the frame left it.
  if (LegacyQuery(Kind())->IsEmpty()) return;
  Edit_wdtype->SetText(TypeCode);
}

void TFrm_htwd::Edit_wdnameButtonClick(TObject*) {
  // After a cancel the dialog still holds the previous choice, which the edits take again.
  OpenDialog1->Execute();
  // The chosen file names the document and is its stored path.
  Edit_wdname->SetText(OpenDialog1->FileName());
  Edit1->SetText(OpenDialog1->FileName());
}

void TFrm_htwd::Edit_wdtypeButtonClick(TObject*) {
  // Set before the picker opens, so that the pick reaches this window.
  Frm_htwd = this;
  ShowLegacyTreePicker(this, "Category_Cust", "文档类别", kHtwdTreeMode);
}
