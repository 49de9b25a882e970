#pragma once
// The claim dialog ("合同索赔"): adds claims to the current contract, several in one
// showing, or edits the current claim of Qry_htsp.
#include "app/legacy/LegacyRecordForm.h"
#include "app/forms/TFrm_htsp.h"

class TFrm_htsp : public TFrm_htspLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_htsp, TFrm_htspLayout<TLegacyRecordForm>)
public:
  explicit TFrm_htsp(TComponent* AOwner) : inherited(AOwner) {}
};

extern TFrm_htsp* Frm_htsp;
