#pragma once
// The project dialog: adds projects (several in one showing) or edits the current project of
// the data module's Qry_Project, stepping through them with its navigator.
#include "app/forms/TFrm_AddProject.h"
#include "app/legacy/LegacyRecords.h"
#include "gui/Forms.h"

#include <functional>

class TFrm_AddProject : public TFrm_AddProjectLayout<TForm> {
  KELM_CLASS(TFrm_AddProject, TFrm_AddProjectLayout<TForm>)
public:
  explicit TFrm_AddProject(TComponent* AOwner) : inherited(AOwner) {}
  ~TFrm_AddProject() override;

  // ---- set by the opener
  int AddMode = 1;  // 1 add, any other value edit

  // The project category, from the row or the category tree.
  String TypeCode;
  // The project code as loaded in edit mode.
  String OldCode;
  // Called with the project's code after each save, so the window that opened the dialog
  // shows what was stored while the dialog stays open.
  std::function<void(const String& Code)> OnSaved;

  // The texts and the memo emptied, the investment "0". Once the add has shown itself, every
  // field, the category, the building unit and the dates included, goes back to what it first
  // showed: a new project never starts from the values of the one saved before it.
  void ClearFields();
  // The current project of Qry_Project into the controls, its category by name.
  void LoadFields();

  // ---- handlers named by the layout
  void FormShow(TObject* Sender);
  void Btn_OKClick(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void Edit_TypeButtonClick(TObject* Sender);
  void Edit_custButtonClick(TObject* Sender);
  void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);

private:
  void Focus(const String& Control);
  // What the add showed first, and the category's name then; empty before.
  TLegacyValues FFirstShown;
  String FFirstTypeName;
};

extern TFrm_AddProject* Frm_AddProject;

