/*
 * Runs the project dialog modally and leaves the storing to SaveLegacyProject. FormShow branches
 * on AddMode: an add empties the controls and keeps a snapshot of them, an edit loads the current
 * row. The OK handler reads the controls into a value list, saves it, then restores the snapshot
 * or updates OldCode, and calls OnSaved with the dialog still open. The category and unit pickers
 * are tied to the dialog through the global Frm_AddProject and mode numbers registered at startup.
 */
#include "app/legacy/U_AddProject.h"

#include "app/U_tree.h"
#include "app/legacy/LegacyDialog.h"
#include "app/legacy/LegacyOpeners.h"
#include "app/legacy/LegacyPickers.h"
#include "app/legacy/LegacyProjects.h"
#include "app/legacy/LegacyWindows.h"
#include "core/ClassBuilder.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"

#include <memory>

TFrm_AddProject* Frm_AddProject = nullptr;

KELM_PUBLISH(TFrm_AddProject) {
  b.Method("FormShow", &TFrm_AddProject::FormShow);
  b.Method("Btn_OKClick", &TFrm_AddProject::Btn_OKClick);
  b.Method("BitBtn1Click", &TFrm_AddProject::BitBtn1Click);
  b.Method("Edit_TypeButtonClick", &TFrm_AddProject::Edit_TypeButtonClick);
  b.Method("Edit_custButtonClick", &TFrm_AddProject::Edit_custButtonClick);
  b.Method("DBNavigator1Click", &TFrm_AddProject::DBNavigator1Click);
}

namespace {

const int kAddProjectTreeMode = 10;
const int kUnitMode = 1;

// Runs during static initialisation, while Frm_AddProject is still null. The click handlers pass
// the same two constants to the pickers, so registration and call must keep sharing them.
const bool kCallersAdded = [] {
  RegisterTreeCaller(kAddProjectTreeMode, Frm_AddProject, &TFrm_AddProject::TypeCode, &TFrm_AddProject::Edit_Type);
  RegisterLegacyPickTarget(TLegacyPicker::Unit, kUnitMode, Frm_AddProject, &TFrm_AddProject::Edit_cust);
  return true;
}();

}  // namespace

TFrm_AddProject::~TFrm_AddProject() {
  // Another instance may have taken over the global, so it is reset only while it still points
  // here.
  if (Frm_AddProject == this) Frm_AddProject = nullptr;
}

void ShowLegacyProjectDialog(TComponent* Owner, int AddMode, std::function<void(const String& Code)> OnSaved) {
  std::unique_ptr<TFrm_AddProject> dialog(CreateForm<TFrm_AddProject>(Owner, &Frm_AddProject));
  // Both members are set before ShowModal because FormShow already branches on AddMode. The
  // unique_ptr destroys the dialog on return, also when an exception leaves it.
  dialog->AddMode = AddMode;
  dialog->OnSaved = std::move(OnSaved);
  dialog->ShowModal();
}

void TFrm_AddProject::FormShow(TObject*) {
  Frm_AddProject = this;
  CaptionLegacyNavigator(DBNavigator1);
  FillLegacyCombo(Combo_dw, "Dict_Units");
  if (AddMode == 1) {
    ClearFields();
    // Read after the clearing, so the snapshot holds the emptied texts plus whatever the other
    // fields start with. ClearFields restores it after each later save.
    FFirstShown = ReadLegacyControls(this, LegacyProjectKind().Fields, TypeCode);
    FFirstTypeName = Edit_Type->Text();
    SetCaption(LegacyProjectKind().AddCaption);
  } else {
    LoadFields();
    SetCaption(LegacyProjectKind().EditCaption);
  }
}

void TFrm_AddProject::ClearFields() {
  if (!FFirstShown.empty()) {
    ShowLegacyValues(this, FFirstShown);
    // The result is dereferenced directly, so the kind's field list must keep its ProjectType
    // entry.
    TypeCode = FindLegacyValue(FFirstShown, "ProjectType")->Text;
    Edit_Type->SetText(FFirstTypeName);
    return;
  }
  for (const TLegacyField& f : LegacyProjectKind().Fields) {
    if (f.Kind == TLegacyValueKind::Text || f.Kind == TLegacyValueKind::Code)
      static_cast<TControl*>(FindComponent(f.Control))->SetText("");
    else if (f.Kind == TLegacyValueKind::Amount)
      static_cast<TControl*>(FindComponent(f.Control))->SetText("0");
  }
}

void TFrm_AddProject::LoadFields() {
  TLegacyValues values;
  String category;
  // With no project to read, the controls, TypeCode and OldCode stay as they were.
  if (!ReadLegacyProject(values, category)) return;
  ShowLegacyValues(this, values);
  TypeCode = FindLegacyValue(values, "ProjectType")->Text;
  Edit_Type->SetText(category);
  OldCode = FindLegacyValue(values, "ProjectCode")->Text;
}

void TFrm_AddProject::DBNavigator1Click(TObject*, TNavigateBtn) {
  // The fields follow the row the navigator moved to, so an edit saves what it shows.
  if (AddMode != 1) LoadFields();
}

void TFrm_AddProject::Focus(const String& Control) {
  auto* c = dynamic_cast<TWinControl*>(FindComponent(Control));
  if (c && c->CanFocus()) c->SetFocus();
}

void TFrm_AddProject::Btn_OKClick(TObject*) {
  TLegacyValues values = ReadLegacyControls(this, LegacyProjectKind().Fields, TypeCode);
  try {
    SaveLegacyProject(AddMode, values);
  } catch (const ELegacyCheck& e) {
    Application->MessageBox(e.Message(), "警告", MB_OK | MB_ICONINFORMATION);
    Focus(e.Control());
    return;
  } catch (const ELegacyAmount& e) {
    MessageDlg(e.Message(), mtError, {mbOK}, 0);
    Focus(e.Control());
    return;
  } catch (const Exception&) {
    MessageDlg("数据出错,数据不能保存!", mtInformation, {mbOK}, 0);
    return;
  }
  // Taken from the values read before the save, since ClearFields is about to overwrite the
  // control.
  String code = FindLegacyValue(values, "ProjectCode")->Text;
  if (AddMode == 1) ClearFields();
  else OldCode = code;
  if (OnSaved) OnSaved(Trim(code));
}

void TFrm_AddProject::BitBtn1Click(TObject*) { Close(); }

void TFrm_AddProject::Edit_TypeButtonClick(TObject*) {
  Frm_AddProject = this;
  ShowLegacyTreePicker(this, "Category_Project", "项目分类", kAddProjectTreeMode);
}

void TFrm_AddProject::Edit_custButtonClick(TObject*) {
  Frm_AddProject = this;
  ShowLegacyUnitPicker(this, kUnitMode);
}
