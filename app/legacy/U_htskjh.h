#pragma once
// The receipt plan dialog ("收款计划"): adds receipt plans to the current contract, several
// in one showing, or edits the current plan of Qry_htskjh. Plans carry no code.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htskjh.h"

class TFrm_htskjh : public TFrm_htskjhLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htskjh, TFrm_htskjhLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htskjh(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htskjh* Frm_htskjh;
