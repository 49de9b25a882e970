#pragma once
// The contract dialog ("基本信息"): adds contracts (several in one showing, each with the next
// dated code) or edits the current contract of the data module's Qry_HT, stepping through
// them with its navigator; it stays open after either. Its project, parties and category come
// from pickers, and its save checks six fields, a repeated name and a repeated code.
#include "app/legacy/LegacyRecordForm.h"
#include "forms/TFrm_Addht.h"

class TFrm_Addht : public TFrm_AddhtLayout<TLegacyRecordForm> {
  KELM_CLASS(TFrm_Addht, TFrm_AddhtLayout<TLegacyRecordForm>)
public:
  explicit TFrm_Addht(TComponent* AOwner) : inherited(AOwner) { CloseAfterEdit = false; }

  // As the frame, and the category's name from Category_HT into the type edit.
  void LoadFields() override;
  // As the frame; the type edit shows the category the frame puts back (none for an add).
  void ClearFields() override;

  // ---- handlers named by the layout (OK and cancel under this dialog's own names)
  void Bit_OKClick(TObject* Sender);
  void Btn_ExitClick(TObject* Sender);
  void Edit_projectButtonClick(TObject* Sender);
  void Edit_HTJFButtonClick(TObject* Sender);
  void Edit_HTYFButtonClick(TObject* Sender);
  void Edit_TYPEButtonClick(TObject* Sender);

protected:
  // The two drop-downs filled from their tables; an add starts "未审批".
  void PrepareShow() override;
  // The six checks in order, then the contract saved; an edit's failure is "保存数据失败!".
  bool SaveFields() override;
};

extern TFrm_Addht* Frm_Addht;
