#pragma once
// The contract dialog: adds contracts (several in one showing, each with the next dated code)
// or edits the current contract of the data module's Qry_HT, stepping through them with its
// navigator. Its project, parties and category come from pickers.
#include "forms/TFrm_Addht.h"
#include "gui/Forms.h"

class TFrm_Addht : public TFrm_AddhtLayout<TForm> {
  KELM_CLASS(TFrm_Addht, TFrm_AddhtLayout<TForm>)
public:
  explicit TFrm_Addht(TComponent* AOwner) : inherited(AOwner) {}
  ~TFrm_Addht() override;

  // ---- set by the opener
  int AddMode = 1;  // 1 add, any other value edit

  // The contract category, from the row or the category tree.
  String TypeCode;

  // The next dated code of today into the code edit.
  void NewCode();
  // The texts, the memo and the two lists' texts emptied, the dates today; the code, the
  // amounts, the approval state and the category kept.
  void ClearFields();
  // The current contract of Qry_HT into the controls, its category by name.
  void LoadFields();

  // ---- handlers named by the layout
  void FormShow(TObject* Sender);
  void FormKeyPress(TObject* Sender, Char& Key);
  void Bit_OKClick(TObject* Sender);
  void Btn_ExitClick(TObject* Sender);
  void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);
  void Edit_projectButtonClick(TObject* Sender);
  void Edit_HTJFButtonClick(TObject* Sender);
  void Edit_HTYFButtonClick(TObject* Sender);
  void Edit_TYPEButtonClick(TObject* Sender);

private:
  // A refused save: the box captioned "提醒" and the focus on Control.
  void Refuse(const String& Message, const String& Control);
};

extern TFrm_Addht* Frm_Addht;
