#pragma once
// The receipt dialog ("合同收款"): adds receipts to the current contract, several in one
// showing, or edits the current receipt of Qry_htsk. Its key preview is off, so Enter does
// not move the focus here.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htsk.h"

class TFrm_htsk : public TFrm_htskLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htsk, TFrm_htskLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htsk(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htsk* Frm_htsk;
