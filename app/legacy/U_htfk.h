#pragma once
// The payment dialog ("合同付款"): adds payments to the current contract, several in one
// showing, or edits the current payment of Qry_htfk; each payment also stores what is left
// of its contract's amount after it.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htfk.h"

class TFrm_htfk : public TFrm_htfkLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htfk, TFrm_htfkLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htfk(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htfk* Frm_htfk;
