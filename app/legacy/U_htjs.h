#pragma once
// The settlement dialog ("合同结算"): adds settlements to the current contract, several in
// one showing, or edits the current one of Qry_htjs.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htjs.h"

class TFrm_htjs : public TFrm_htjsLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htjs, TFrm_htjsLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htjs(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htjs* Frm_htjs;
