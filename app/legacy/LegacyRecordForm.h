#pragma once
// The frame the older contracts' record dialogs share: the contract dialog and the nine
// dialogs of the records that hang off a contract. A dialog is this form with its layout's
// controls; the kind table of its class (LegacyRecords) says which control fills which column,
// so the frame clears, loads and saves every member the same way:
// - FormShow captions the navigator, then in add mode sets the add caption, proposes the next
//   dated code and clears the fields; in edit mode sets the edit caption and loads the row;
// - the navigator steps through the kind's query and each step loads the row it reached (in
//   add mode as a model for the new record, which keeps its fresh code);
// - Enter moves to the next control unless a bitmap button has the focus (forms with
//   KeyPreview on; the receipt dialog has it off);
// - OK saves: a record dialog refuses an empty name (not trimmed) with "提醒", converts its
//   amounts before the row is touched, and after an add starts the next record as the dialog
//   first showed itself, with a fresh code, and stays open; after an edit it closes.
#include "app/legacy/LegacyRecords.h"
#include "gui/DBCtrls.h"
#include "gui/Forms.h"

#include <functional>

class TLegacyRecordForm : public TForm {
  KELM_CLASS(TLegacyRecordForm, TForm)
public:
  explicit TLegacyRecordForm(TComponent* AOwner) : TForm(AOwner) {}
  ~TLegacyRecordForm() override;

  // ---- set by the opener
  int AddMode = 1;  // 1 add, any other value edit

  // The category code of the record (contract and document), from the row or the tree picker.
  String TypeCode;

  // The kind table of this window's class.
  const TLegacyRecordKind& Kind() const;

  // The code edit shows the next dated code of the kind; kinds without a code have none.
  void NewCode();
  // Typed texts and memos emptied, dates today. Once the add has shown itself, amounts,
  // drop-downs and the category go back to what it first showed, so a new record never starts
  // from the values of the one saved before it; the code edit keeps its text (NewCode gives
  // the next).
  virtual void ClearFields();
  // The current row of the kind's query into the controls (nothing when it has none).
  virtual void LoadFields();

  // ---- handlers the members' layouts name
  void FormShow(TObject* Sender);
  void FormKeyPress(TObject* Sender, Char& Key);
  void Btn_OKClick(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);

  // Called when the window is destroyed: the opener's global instance is cleared there.
  void SetForget(std::function<void()> Forget) { FForget = std::move(Forget); }

protected:
  // Runs in FormShow after the navigator's captions, before the add or edit set-up: the
  // contract dialog fills its drop-downs here.
  virtual void PrepareShow() {}
  // The save behind OK; false when it was refused (its message shown, the focus placed).
  // The record dialogs' save: the name check, then the kind's row written.
  virtual bool SaveFields();
  // Whether an edit closes the window once saved (the contract dialog stays open).
  bool CloseAfterEdit = true;

  // Every value of the kind's table as the controls hold them.
  TLegacyValues ReadFields() const;
  // A message box captioned "提醒" with the information icon, then the focus on Control.
  void Remind(const String& Text, const String& Control);
  // The focus on the named control, when it can take it.
  void FocusNamed(const String& Control);
  // The named control; raises when the layout has none.
  TControl* ControlNamed(const String& Name) const;

private:
  std::function<void()> FForget;
  // What the add showed first, amounts, drop-downs and category included; empty before.
  TLegacyValues FFirstShown;
};

// ---- opening a member by its class name, as the main window's seam asks for one
// Makes the window over Owner (setting the opener's global instance).
using TLegacyDialogMaker = std::function<TLegacyRecordForm*(TComponent* Owner)>;
void RegisterLegacyRecordDialog(const String& Window, TLegacyDialogMaker Make);
// The maker of Window, nullptr when no unit added one.
const TLegacyDialogMaker* FindLegacyRecordDialog(const String& Window);

// The row of a member class T reached through its global instance Instance: made by its
// layout, the instance set while it lives and cleared when it is freed.
template <class T> bool RegisterLegacyRecordDialog(T*& Instance) {
  T** instance = &Instance;
  RegisterLegacyRecordDialog(T::StaticClassName(), [instance](TComponent* Owner) -> TLegacyRecordForm* {
    T* form = CreateForm<T>(Owner, instance);
    form->SetForget([instance, form] {
      if (*instance == form) *instance = nullptr;
    });
    return form;
  });
  return true;
}
