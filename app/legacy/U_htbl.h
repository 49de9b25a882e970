#pragma once
// The quantity report dialog ("合同报量"): adds quantity reports to the current contract,
// several in one showing, or edits the current one of Qry_htbl.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htbl.h"

class TFrm_htbl : public TFrm_htblLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htbl, TFrm_htblLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htbl(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htbl* Frm_htbl;
