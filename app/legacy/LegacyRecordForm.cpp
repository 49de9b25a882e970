/*
 * Drives a modal record dialog from the kind table of its class: controls are found by name, read
 * into a value list, saved, and filled again from the query's row or from a cleared list. FormShow
 * chooses the add or the edit path by AddMode, so the opener has to set it before showing the
 * window. After each successful add the OK handler clears the fields again and proposes another
 * code. The openers at the end find a dialog's maker by its window class name.
 */
#include "app/legacy/LegacyRecordForm.h"

#include "app/legacy/LegacyDialog.h"
#include "app/legacy/LegacyOpeners.h"
#include "app/legacy/LegacyWindows.h"
#include "data/ADODB.h"
#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Dialogs.h"

#include <map>
#include <memory>

KELM_PUBLISH(TLegacyRecordForm) {
  b.Method("FormShow", &TLegacyRecordForm::FormShow);
  b.Method("FormKeyPress", &TLegacyRecordForm::FormKeyPress);
  b.Method("Btn_OKClick", &TLegacyRecordForm::Btn_OKClick);
  b.Method("BitBtn1Click", &TLegacyRecordForm::BitBtn1Click);
  b.Method("DBNavigator1Click", &TLegacyRecordForm::DBNavigator1Click);
}

namespace {

const char* const kRemindCaption = "提醒";

// The field of Kind's table filled by the dated code edit; nullptr for the two plans.
const TLegacyField* CodeField(const TLegacyRecordKind& Kind) {
  for (const TLegacyField& f : Kind.Fields)
    if (f.Kind == TLegacyValueKind::Code) return &f;
  return nullptr;
}

std::map<String, TLegacyDialogMaker>& Makers() {
  static std::map<String, TLegacyDialogMaker> makers;
  return makers;
}

}  // namespace

TLegacyRecordForm::~TLegacyRecordForm() {
  // The derived part of the form is already destroyed here, so the callback may compare the form's
  // pointer but not use the form.
  if (FForget) FForget();
}

const TLegacyRecordKind& TLegacyRecordForm::Kind() const {
  // Looked up by class name at each call: a dialog class without an entry in the kind tables
  // raises as soon as it is shown.
  const TLegacyRecordKind* kind = FindLegacyKind(ClassName());
  if (!kind) throw Exception("没有窗口 " + ClassName() + " 的记录表");
  return *kind;
}

TControl* TLegacyRecordForm::ControlNamed(const String& Name) const {
  auto* control = dynamic_cast<TControl*>(FindComponent(Name));
  if (!control) throw Exception("窗口没有控件 " + Name);
  return control;
}

void TLegacyRecordForm::FocusNamed(const String& Control) {
  // Unlike ControlNamed, a missing or unfocusable control is passed over without an exception; the
  // message has been shown by then.
  auto* c = dynamic_cast<TWinControl*>(FindComponent(Control));
  if (c && c->CanFocus()) c->SetFocus();
}

void TLegacyRecordForm::Remind(const String& Text, const String& Control) {
  Application->MessageBox(Text, kRemindCaption, MB_OK | MB_ICONINFORMATION);
  FocusNamed(Control);
}

TLegacyValues TLegacyRecordForm::ReadFields() const {
  return ReadLegacyControls(const_cast<TLegacyRecordForm*>(this), Kind().Fields, TypeCode);
}

void TLegacyRecordForm::NewCode() {
  const TLegacyRecordKind& kind = Kind();
  if (const TLegacyField* code = CodeField(kind)) ControlNamed(code->Control)->SetText(NextLegacyCode(kind, Date()));
}

void TLegacyRecordForm::ClearFields() {
  TLegacyValues values = FFirstShown.empty() ? ReadFields() : FFirstShown;
  ClearLegacyValues(values, Date());
  for (TLegacyValue& v : values) {
    // The first-shown list still holds the first code proposed, which has since been saved, so the
    // edit's present text replaces it before the values are shown.
    if (v.Field->Kind == TLegacyValueKind::Code) v.Text = ControlNamed(v.Field->Control)->Text();
    // The category lives in the TypeCode member, which ReadFields passes on at the next save, so
    // it goes back together with the controls.
    if (v.Field->Kind == TLegacyValueKind::TypeCode) TypeCode = v.Text;
  }
  ShowLegacyValues(this, values);
}

void TLegacyRecordForm::LoadFields() {
  const TLegacyRecordKind& kind = Kind();
  TDataSet* data = LegacyQuery(kind);
  if (!data->Active() || data->IsEmpty()) return;
  TLegacyValues values = ReadLegacyRow(kind.Fields, data);
  ShowLegacyValues(this, values);
  for (const TLegacyValue& v : values)
    if (v.Field->Kind == TLegacyValueKind::TypeCode) TypeCode = v.Text;
}

void TLegacyRecordForm::FormShow(TObject*) {
  if (auto* navigator = dynamic_cast<TDBNavigator*>(FindComponent("DBNavigator1"))) CaptionLegacyNavigator(navigator);
  PrepareShow();
  const TLegacyRecordKind& kind = Kind();
  if (AddMode == 1) {
    SetCaption(kind.AddCaption);
    NewCode();
    ClearFields();
    // Taken after the clearing, so it holds empty texts and today's dates beside the amounts and
    // choices the window opened with.
    FFirstShown = ReadFields();
  } else {
    SetCaption(kind.EditCaption);
    LoadFields();
  }
}

void TLegacyRecordForm::FormKeyPress(TObject*, Char& Key) { LegacyEnterKey(this, Key); }

void TLegacyRecordForm::DBNavigator1Click(TObject*, TNavigateBtn) {
  LoadFields();
  // In add mode the row stepped to is a model for the new record, not its code: the code
  // edit goes back to the next free code, so the add does not repeat the row's code.
  if (AddMode == 1) NewCode();
}

void TLegacyRecordForm::BitBtn1Click(TObject*) { Close(); }

bool TLegacyRecordForm::SaveFields() {
  const TLegacyRecordKind& kind = Kind();
  // A name of blanks only passes: the name is checked as typed.
  if (ControlNamed(kind.NameControl)->Text().empty()) {
    Remind(kind.NameMessage, kind.NameControl);
    return false;
  }
  try {
    // An exception other than ELegacyAmount passes through, so Btn_OKClick then neither clears nor
    // closes the window.
    SaveLegacyRecord(kind, AddMode, ReadFields());
  } catch (const ELegacyAmount& e) {
    // Converted before the row was touched: the query is still browsing, nothing written.
    MessageDlg(e.Message(), mtError, {mbOK}, 0);
    FocusNamed(e.Control());
    return false;
  }
  return true;
}

void TLegacyRecordForm::Btn_OKClick(TObject*) {
  if (!SaveFields()) return;
  if (AddMode == 1) {
    ClearFields();
    // Must follow the save: the next code is worked out from the table, so saving serial 0004 as
    // the day's largest leads to 0005.
    NewCode();
  } else if (CloseAfterEdit) {
    Close();
  }
}

// ---------------------------------------------------------------- openers

void RegisterLegacyRecordDialog(const String& Window, TLegacyDialogMaker Make) { Makers()[Window] = std::move(Make); }

const TLegacyDialogMaker* FindLegacyRecordDialog(const String& Window) {
  // The map orders its keys by exact text while window names match without regard to case, hence a
  // walk instead of a find.
  for (const auto& [name, make] : Makers())
    if (SameText(name, Window)) return &make;
  return nullptr;
}

bool ShowLegacyRecordDialog(TComponent* Owner, const String& Window, int AddMode) {
  const TLegacyDialogMaker* make = FindLegacyRecordDialog(Window);
  if (!make) return false;
  // Freed when ShowModal returns or throws; the destructor then runs the forget callback, which
  // clears the opener's global instance.
  std::unique_ptr<TLegacyRecordForm> dialog((*make)(Owner));
  dialog->AddMode = AddMode;
  dialog->ShowModal();
  return true;
}
