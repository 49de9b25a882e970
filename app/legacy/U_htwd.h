#pragma once
// The document dialog ("合同文档"): adds documents to the current contract, several in one
// showing, or edits the current document of Qry_htwd. The name's button picks the document's
// file, the type's button its category from the document category tree.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htwd.h"

class TFrm_htwd : public TFrm_htwdLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htwd, TFrm_htwdLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htwd(TComponent* AOwner) : inherited(AOwner) {}

  // As every record dialog, and the type edit emptied (TypeCode keeps its value, so the next
  // document saves the last category picked).
  void ClearFields() override;
  // As every record dialog; the type edit shows the stored category code.
  void LoadFields() override;

  // ---- handlers named by the layout
  void Edit_wdnameButtonClick(TObject* Sender);
  void Edit_wdtypeButtonClick(TObject* Sender);
};

extern TFrm_htwd* Frm_htwd;
