#pragma once
// The payment plan dialog ("付款计划"): adds payment plans to the current contract, several
// in one showing, or edits the current plan of Qry_htjh. Plans carry no code.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htjh.h"

class TFrm_htjh : public TFrm_htjhLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htjh, TFrm_htjhLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htjh(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htjh* Frm_htjh;
