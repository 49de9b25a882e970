#pragma once
// The controls a report's dialog page is made of: a label, an edit, a memo, a button, a check
// box and a combo box, each a dialog control wrapping the program's own control
// (report/model/frxComponent.h). They stream with the report, show in the designer's palette on
// dialog pages and in the tab order editor, and their events run script procedures while the
// report shows its dialog.
#include "report/model/frxComponent.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TMemo;
class TStrings;

// A dialog control whose control tells of a change (OnChange) or a click (OnClick): the
// event's script procedure runs while the report shows its dialog.
class TfrxChangingControl : public TfrxDialogControl {
  KELM_CLASS(TfrxChangingControl, TfrxDialogControl)
  template <class B> static void Published(B& b) {
    b.Prop("OnChange", &TfrxChangingControl::OnChange, &TfrxChangingControl::SetOnChange).Type("TfrxNotifyEvent");
  }

public:
  explicit TfrxChangingControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {}
  const String& OnChange() const { return FOnChange; }
  void SetOnChange(const String& Value) { FOnChange = Value; }

protected:
  // What the wrapped control's change event is given: it runs the OnChange procedure.
  TNotifyEvent ChangeEvent();

private:
  String FOnChange;
};

class TfrxClickingControl : public TfrxDialogControl {
  KELM_CLASS(TfrxClickingControl, TfrxDialogControl)
  template <class B> static void Published(B& b) {
    b.Prop("OnClick", &TfrxClickingControl::OnClick, &TfrxClickingControl::SetOnClick).Type("TfrxNotifyEvent");
  }

public:
  explicit TfrxClickingControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {}
  const String& OnClick() const { return FOnClick; }
  void SetOnClick(const String& Value) { FOnClick = Value; }

protected:
  // What the wrapped control's click event is given: it runs the OnClick procedure.
  TNotifyEvent ClickEvent();

private:
  String FOnClick;
};

// A static text.
class TfrxLabelControl : public TfrxDialogControl {
  KELM_CLASS(TfrxLabelControl, TfrxDialogControl)
  template <class B> static void Published(B& b) {
    b.Prop("Caption", &TfrxLabelControl::Caption, &TfrxLabelControl::SetCaption);
  }

public:
  explicit TfrxLabelControl(TComponent* AOwner);
  // "Label", "Edit", ... as the palette and the tab order show it.
  String DisplayTypeName() const override { return BaseName(); }
  TLabel* LabelCtl() const;
};

// A one-line text the user types.
class TfrxEditControl : public TfrxChangingControl {
  KELM_CLASS(TfrxEditControl, TfrxChangingControl)
  template <class B> static void Published(B& b) {
    b.Prop("MaxLength", &TfrxEditControl::MaxLength, &TfrxEditControl::SetMaxLength).Default(0);
    b.Prop("ReadOnly", &TfrxEditControl::ReadOnly, &TfrxEditControl::SetReadOnly).Default(false);
    b.Prop("Text", &TfrxEditControl::Text, &TfrxEditControl::SetText);
  }

public:
  explicit TfrxEditControl(TComponent* AOwner);
  String DisplayTypeName() const override { return BaseName(); }
  TEdit* EditCtl() const;
  String Text() const;
  void SetText(const String& Value);
  int MaxLength() const;
  void SetMaxLength(int Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
};

// Several lines the user types.
class TfrxMemoControl : public TfrxChangingControl {
  KELM_CLASS(TfrxMemoControl, TfrxChangingControl)
  template <class B> static void Published(B& b) {
    b.Prop("Lines", &TfrxMemoControl::Lines, &TfrxMemoControl::SetLines);
    b.Prop("ReadOnly", &TfrxMemoControl::ReadOnly, &TfrxMemoControl::SetReadOnly).Default(false);
  }

public:
  explicit TfrxMemoControl(TComponent* AOwner);
  String DisplayTypeName() const override { return BaseName(); }
  TMemo* MemoCtl() const;
  TStrings* Lines() const;
  void SetLines(TStrings* Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
};

// A push button; its modal result closes the dialog with that result.
class TfrxButtonControl : public TfrxClickingControl {
  KELM_CLASS(TfrxButtonControl, TfrxClickingControl)
  template <class B> static void Published(B& b) {
    b.Prop("Cancel", &TfrxButtonControl::Cancel, &TfrxButtonControl::SetCancel).Default(false);
    b.Prop("Caption", &TfrxButtonControl::Caption, &TfrxButtonControl::SetCaption);
    b.Prop("Default", &TfrxButtonControl::Default, &TfrxButtonControl::SetDefault).Default(false);
    b.Prop("ModalResult", &TfrxButtonControl::ModalResult, &TfrxButtonControl::SetModalResult).Default(0);
  }

public:
  explicit TfrxButtonControl(TComponent* AOwner);
  String DisplayTypeName() const override { return BaseName(); }
  TButton* ButtonCtl() const;
  bool Cancel() const;
  void SetCancel(bool Value);
  bool Default() const;
  void SetDefault(bool Value);
  int ModalResult() const;
  void SetModalResult(int Value);
};

// A check box with its caption.
class TfrxCheckBoxControl : public TfrxClickingControl {
  KELM_CLASS(TfrxCheckBoxControl, TfrxClickingControl)
  template <class B> static void Published(B& b) {
    b.Prop("Caption", &TfrxCheckBoxControl::Caption, &TfrxCheckBoxControl::SetCaption);
    b.Prop("Checked", &TfrxCheckBoxControl::Checked, &TfrxCheckBoxControl::SetChecked).Default(false);
  }

public:
  explicit TfrxCheckBoxControl(TComponent* AOwner);
  String DisplayTypeName() const override { return BaseName(); }
  TCheckBox* CheckBoxCtl() const;
  bool Checked() const;
  void SetChecked(bool Value);
};

// A drop-down list of texts, or a text typed.
class TfrxComboBoxControl : public TfrxChangingControl {
  KELM_CLASS(TfrxComboBoxControl, TfrxChangingControl)
  template <class B> static void Published(B& b) {
    b.Prop("ItemIndex", &TfrxComboBoxControl::ItemIndex, &TfrxComboBoxControl::SetItemIndex).Default(-1);
    b.Prop("Items", &TfrxComboBoxControl::Items, &TfrxComboBoxControl::SetItems);
    b.Prop("Text", &TfrxComboBoxControl::Text, &TfrxComboBoxControl::SetText);
  }

public:
  explicit TfrxComboBoxControl(TComponent* AOwner);
  String DisplayTypeName() const override { return BaseName(); }
  TComboBox* ComboBoxCtl() const;
  TStrings* Items() const;
  void SetItems(TStrings* Value);
  int ItemIndex() const;
  void SetItemIndex(int Value);
  String Text() const;
  void SetText(const String& Value);
};
