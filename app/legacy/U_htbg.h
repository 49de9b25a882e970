#pragma once
// The change dialog ("合同变更"): adds changes to the current contract, several in one
// showing, or edits the current change of the data module's Qry_HTBG.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htbg.h"

class TFrm_htbg : public TFrm_htbgLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htbg, TFrm_htbgLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htbg(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htbg* Frm_htbg;
