/*
 * Builds the controls of a report's dialog page, each a thin shell around a real GUI control that
 * holds the state. A constructor creates the GUI control, passes it to InitControl, hooks its
 * change or click event where it has one, and sets a starting size. The getters and setters then
 * cast Control() back to the concrete type and forward to it, so no text, check or index is kept
 * twice. Events travel the other way: the GUI control fires a handler made by ScriptEvent, which
 * has the parent report run the named script procedure.
 */
#include "report/model/frxDCtrl.h"

#include "core/ClassBuilder.h"
#include "core/StringList.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "report/model/frxReport.h"

KELM_PUBLISH(TfrxChangingControl) { Published(b); }
KELM_PUBLISH(TfrxClickingControl) { Published(b); }
KELM_PUBLISH(TfrxLabelControl) { Published(b); }
KELM_PUBLISH(TfrxEditControl) { Published(b); }
KELM_PUBLISH(TfrxMemoControl) { Published(b); }
KELM_PUBLISH(TfrxButtonControl) { Published(b); }
KELM_PUBLISH(TfrxCheckBoxControl) { Published(b); }
KELM_PUBLISH(TfrxComboBoxControl) { Published(b); }

namespace {

// A control's event runs the object's script procedure; objects being designed run nothing.
TNotifyEvent ScriptEvent(TfrxDialogControl* Object, const String* Procedure) {
  // Captures the address of the procedure name, not its text. The handler is made in the
  // constructor, while the name is still empty; if OnChange is later set to "EditChanged", the
  // next event reads that name. Both pointers must stay valid as long as the handler can fire, so
  // the string has to be a field of Object.
  return TNotifyEvent::Lambda([Object, Procedure](TObject*) {
    // Checked at every event, so clearing the name or entering design mode takes effect without
    // hooking the event again.
    if (Object->IsDesigning() || Procedure->empty()) return;
    // An object outside any report has no script to run, and the event is dropped.
    if (TfrxReport* report = Object->FindParentReport()) report->RunScriptEvent(Object, *Procedure, true);
  });
}

}  // namespace

TNotifyEvent TfrxChangingControl::ChangeEvent() { return ScriptEvent(this, &FOnChange); }
TNotifyEvent TfrxClickingControl::ClickEvent() { return ScriptEvent(this, &FOnClick); }

// ---------------------------------------------------------------- label

TfrxLabelControl::TfrxLabelControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* label = new TLabel(nullptr);
  // With automatic sizing on, the label would fit itself to its caption instead of keeping the 60
  // by 16 set below.
  label->SetAutoSize(false);
  InitControl(label);
  SetWidth(60);
  SetHeight(16);
}

// The cast is unchecked: it relies on the constructor having given InitControl a TLabel. The other
// typed accessors here depend on their constructors in the same way.
TLabel* TfrxLabelControl::LabelCtl() const { return static_cast<TLabel*>(Control()); }

// ---------------------------------------------------------------- edit

TfrxEditControl::TfrxEditControl(TComponent* AOwner) : TfrxChangingControl(AOwner) {
  auto* edit = new TEdit(nullptr);
  InitControl(edit);
  edit->OnChange = ChangeEvent();
  SetWidth(121);
  SetHeight(21);
}

TEdit* TfrxEditControl::EditCtl() const { return static_cast<TEdit*>(Control()); }
// Reads the live control, so a script gets what the user has typed so far.
String TfrxEditControl::Text() const { return EditCtl()->Text(); }
void TfrxEditControl::SetText(const String& Value) { EditCtl()->SetText(Value); }
int TfrxEditControl::MaxLength() const { return EditCtl()->MaxLength(); }
void TfrxEditControl::SetMaxLength(int Value) { EditCtl()->SetMaxLength(Value); }
bool TfrxEditControl::ReadOnly() const { return EditCtl()->ReadOnly(); }
void TfrxEditControl::SetReadOnly(bool Value) { EditCtl()->SetReadOnly(Value); }

// ---------------------------------------------------------------- memo

TfrxMemoControl::TfrxMemoControl(TComponent* AOwner) : TfrxChangingControl(AOwner) {
  auto* memo = new TMemo(nullptr);
  InitControl(memo);
  memo->OnChange = ChangeEvent();
  SetWidth(185);
  SetHeight(89);
}

TMemo* TfrxMemoControl::MemoCtl() const { return static_cast<TMemo*>(Control()); }
TStrings* TfrxMemoControl::Lines() const { return MemoCtl()->Lines(); }
// Copies the strings into the memo's own list; Value stays the caller's, and the pointer returned
// by Lines() is not replaced.
void TfrxMemoControl::SetLines(TStrings* Value) { MemoCtl()->Lines()->Assign(Value); }
bool TfrxMemoControl::ReadOnly() const { return MemoCtl()->ReadOnly(); }
void TfrxMemoControl::SetReadOnly(bool Value) { MemoCtl()->SetReadOnly(Value); }

// ---------------------------------------------------------------- button

TfrxButtonControl::TfrxButtonControl(TComponent* AOwner) : TfrxClickingControl(AOwner) {
  auto* button = new TButton(nullptr);
  InitControl(button);
  button->OnClick = ClickEvent();
  SetWidth(75);
  SetHeight(25);
}

TButton* TfrxButtonControl::ButtonCtl() const { return static_cast<TButton*>(Control()); }
bool TfrxButtonControl::Cancel() const { return ButtonCtl()->Cancel(); }
void TfrxButtonControl::SetCancel(bool Value) { ButtonCtl()->SetCancel(Value); }
bool TfrxButtonControl::Default() const { return ButtonCtl()->Default(); }
void TfrxButtonControl::SetDefault(bool Value) { ButtonCtl()->SetDefault(Value); }
int TfrxButtonControl::ModalResult() const { return ButtonCtl()->ModalResult(); }
void TfrxButtonControl::SetModalResult(int Value) { ButtonCtl()->SetModalResult(Value); }

// ---------------------------------------------------------------- check box

TfrxCheckBoxControl::TfrxCheckBoxControl(TComponent* AOwner) : TfrxClickingControl(AOwner) {
  auto* box = new TCheckBox(nullptr);
  InitControl(box);
  // A check box reports through OnClick, not OnChange; the procedure can read the state from
  // Checked.
  box->OnClick = ClickEvent();
  SetWidth(97);
  SetHeight(17);
}

TCheckBox* TfrxCheckBoxControl::CheckBoxCtl() const { return static_cast<TCheckBox*>(Control()); }
bool TfrxCheckBoxControl::Checked() const { return CheckBoxCtl()->Checked(); }
void TfrxCheckBoxControl::SetChecked(bool Value) { CheckBoxCtl()->SetChecked(Value); }

// ---------------------------------------------------------------- combo box

TfrxComboBoxControl::TfrxComboBoxControl(TComponent* AOwner) : TfrxChangingControl(AOwner) {
  auto* combo = new TComboBox(nullptr);
  InitControl(combo);
  combo->OnChange = ChangeEvent();
  SetWidth(145);
  SetHeight(21);
}

TComboBox* TfrxComboBoxControl::ComboBoxCtl() const { return static_cast<TComboBox*>(Control()); }
TStrings* TfrxComboBoxControl::Items() const { return ComboBoxCtl()->Items(); }
// Copies the entries, as the memo's SetLines does, so later edits to Value don't reach the combo
// box.
void TfrxComboBoxControl::SetItems(TStrings* Value) { ComboBoxCtl()->Items()->Assign(Value); }
int TfrxComboBoxControl::ItemIndex() const { return ComboBoxCtl()->ItemIndex(); }
// Positions count from 0, and -1, the published default, means no entry is selected.
void TfrxComboBoxControl::SetItemIndex(int Value) { ComboBoxCtl()->SetItemIndex(Value); }
String TfrxComboBoxControl::Text() const { return ComboBoxCtl()->Text(); }
void TfrxComboBoxControl::SetText(const String& Value) { ComboBoxCtl()->SetText(Value); }
