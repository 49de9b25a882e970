/*
 * Connects a text editor with the platform edit window inside it, in both directions. The editor's
 * calls go through the abstract interfaces to the helper, which forwards them to the edit it
 * points to. Window messages take the opposite way: the edit's WndProc, Dispatch and
 * DefaultHandler offer them to the hosting editor or wrap the platform's handling. The edit owns
 * its helper, and the two share state: the helper changes the edit's key flag and bounds lock,
 * while the edit fills the helper's saved selection during IME input.
 */
#pragma once
// The platform single-line edit a text editor hosts: it does the typing, caret, selection
// and clipboard work of the platform edit, but hands every input event to its editor first,
// reports positions in the editor's coordinates and keeps no frame. The editor drives it
// only through the interfaces its companion object implements.
// Declares IcxInnerTextEdit, TcxCustomInnerTextEdit and TcxCustomInnerTextEditHelper.
#include "editors/cxClasses.h"
#include "editors/cxComponent.h"
#include "editors/cxCustomEdit.h"
#include "gui/Edit.h"

#include <memory>

class TcxCustomTextEdit;
class TcxCustomInnerTextEdit;

// What a text editor may ask of its inner edit, without naming the edit's class. Selection
// positions read through it can be saved values rather than the window's while an IME character is
// being delivered.
class IcxInnerTextEdit {
public:
  virtual ~IcxInnerTextEdit() = default;
  virtual void ClearSelection() = 0;
  virtual void CopyToClipboard() = 0;
  virtual TAlignment ReadAlignment() = 0;
  virtual bool ReadAutoSelect() = 0;
  virtual TEditCharCase ReadCharCase() = 0;
  virtual bool ReadEchoMode() = 0;
  virtual bool ReadHideSelection() = 0;
  virtual Char ReadPendingImeByte() = 0;
  virtual TImeMode ReadImeMode() = 0;
  virtual String ReadImeName() = 0;
  virtual bool ReadKeyHandled() = 0;
  virtual int ReadMaxLength() = 0;
  virtual bool ReadMultiLine() = 0;
  virtual bool ReadOEMConvert() = 0;
  virtual TNotifyEvent ReadSelChangeEvent() = 0;
  virtual Char ReadPasswordChar() = 0;
  virtual int ReadSelLength() = 0;
  virtual int ReadSelStart() = 0;
  virtual String ReadSelText() = 0;
  virtual void SelectAll() = 0;
  virtual void WriteAlignment(TAlignment Value) = 0;
  virtual void WriteAutoSelect(bool Value) = 0;
  virtual void WriteCharCase(TEditCharCase Value) = 0;
  virtual void WriteEchoMode(bool Value) = 0;
  virtual void WriteHideSelection(bool Value) = 0;
  virtual void WriteKeyHandled(bool Value) = 0;
  virtual void WriteImeMode(TImeMode Value) = 0;
  virtual void WriteImeName(const String& Value) = 0;
  virtual void WriteMaxLength(int Value) = 0;
  virtual void WriteOEMConvert(bool Value) = 0;
  virtual void WriteSelChangeEvent(const TNotifyEvent& Value) = 0;
  virtual void WritePasswordChar(Char Value) = 0;
  virtual void WriteSelLength(int Value) = 0;
  virtual void WriteSelStart(int Value) = 0;
  virtual void WriteSelText(const String& Value) = 0;
};

// The companion: the interfaces through which the editor drives its inner edit.
class TcxCustomInnerTextEditHelper : public TcxInterfacedPersistent, public IcxCustomInnerEdit, public IcxInnerTextEdit {
  KELM_CLASS(TcxCustomInnerTextEditHelper, TcxInterfacedPersistent)
public:
  explicit TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit);
  // Not owned: the edit creates this object, passes itself in and deletes it in its destructor.
  // The methods use the pointer without a null check.
  TcxCustomInnerTextEdit* Edit;
  // The two saved values mean something only while the edit's ImeCharState() is above 0.
  // ImeCharMessage fills them, the WriteSel methods may change them, and CharMessage can put them
  // back into the window.
  int SavedSelLength = 0;
  int SavedSelStart = 0;

  // IcxContainerInnerControl
  TWinControl* HostedControl() override;
  TcxContainer* HostingContainer() override;
  // IcxCustomInnerEdit
  LRESULT CallDefWndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  Variant GetEditValue() override;
  void ReadEditText(String& Text) override;
  TNotifyEvent GetOnChange() override;
  bool GetReadOnly() override;
  // Calls come in pairs; the edit ignores bounds changes until the last lock is released.
  void LockBounds(bool Lock) override;
  void SafelySetFocus() override;
  void SetEditValue(const Variant& Value) override;
  void SetParent(TWinControl* Value) override;
  void SetOnChange(const TNotifyEvent& Value) override;
  void SetReadOnly(bool Value) override;
  // IcxInnerTextEdit
  void ClearSelection() override;
  void CopyToClipboard() override;
  TAlignment ReadAlignment() override;
  bool ReadAutoSelect() override;
  TEditCharCase ReadCharCase() override;
  bool ReadEchoMode() override;
  bool ReadHideSelection() override;
  Char ReadPendingImeByte() override;
  TImeMode ReadImeMode() override;
  String ReadImeName() override;
  bool ReadKeyHandled() override;
  int ReadMaxLength() override;
  bool ReadMultiLine() override { return false; }
  bool ReadOEMConvert() override;
  TNotifyEvent ReadSelChangeEvent() override;
  Char ReadPasswordChar() override;
  int ReadSelLength() override;
  int ReadSelStart() override;
  String ReadSelText() override;
  void SelectAll() override;
  void WriteAlignment(TAlignment Value) override;
  void WriteAutoSelect(bool Value) override;
  void WriteCharCase(TEditCharCase Value) override;
  void WriteEchoMode(bool Value) override;
  void WriteHideSelection(bool Value) override;
  void WriteKeyHandled(bool Value) override;
  void WriteImeMode(TImeMode Value) override;
  void WriteImeName(const String& Value) override;
  void WriteMaxLength(int Value) override;
  void WriteOEMConvert(bool Value) override;
  void WriteSelChangeEvent(const TNotifyEvent& Value) override;
  void WritePasswordChar(Char Value) override;
  void WriteSelLength(int Value) override;
  void WriteSelStart(int Value) override;
  void WriteSelText(const String& Value) override;
};

// What the inner edit saves before a key to tell whether the key changed anything.
struct TcxCustomInnerTextEditPrevState {
  // False makes StateChanged compare the selection alone; SaveState sets it together with Text.
  bool TextSaved = false;
  String Text;
  int SelStart = 0;
  int SelLength = 0;
};

// Each input method here follows one order: the editor is given the event, the edit checks that it
// still exists, and a key the editor did not use goes on to the platform edit. Mouse events run
// the other way round, platform first. Without a hosting editor the class largely falls back to
// the behaviour of the platform edit.
class TcxCustomInnerTextEdit : public TCustomEdit {
  KELM_CLASS(TcxCustomInnerTextEdit, TCustomEdit)
public:
  explicit TcxCustomInnerTextEdit(TComponent* AOwner);
  ~TcxCustomInnerTextEdit() override;

  // Owned by the edit; callers must not delete it or keep it longer than the edit.
  TcxCustomInnerTextEditHelper* Companion() const { return FCompanion.get(); }
  // The editor that hosts it (its owner), or nil.
  TcxCustomTextEdit* Container() const { return FContainer; }
  TAlignment Alignment() const { return FAlignment; }
  bool EchoPassword() const { return FEchoPassword; }
  Char EchoChar() const { return FEchoChar; }
  // The number of WM_CHAR messages still expected for the current IME character: 2 or 1 after
  // WM_IME_CHAR, 0 when none is pending.
  int ImeCharState() const { return FImeCharState; }
  Byte ImeLowByte() const { return FImeLowByte; }
  // Cleared at the start of each key event and set when the key was turned into 0. The companion
  // may set it too, which lets the editor mark a key as used.
  bool KeyHandled = false;
  // Bounds changes are dropped while this is above 0. Change it through the companion's
  // LockBounds, which keeps it from going below 0.
  int BoundsLockCount = 0;
  // Raised after an EM_SETSEL message has been handled, if the edit survived the message.
  TNotifyEvent OnSelChange;

  // The character index under the caret: the model's caret (0 on an empty text, the real
  // position on scrolled text).
  int CaretCharIndex() const { return CaretPos(); }
  // The Store methods return early when the value is unchanged, so repeated calls cost no window
  // work.
  void StoreAlignment(TAlignment Value);
  void StoreEchoPassword(bool Value);
  void StoreEchoChar(Char Value);
  // Must run after either echo field changes, since the platform's password character is derived
  // from both.
  void UpdateEchoMode();
  using TCustomEdit::Change;
  // The text of the model, without a message.
  const String& ModelText() const { return WindowText(); }

  // ---- new virtual operations
  virtual void AdjustMargins();
  // Empty by default, a hook for derived edits; Dispatch calls it after the platform has handled
  // CM_MOUSEENTER.
  virtual void MouseEnter(TControl* AControl) {}
  virtual void MouseLeave(TControl* AControl);

  // ---- platform hooks
  void WndProc(TMessage& Message) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void DefaultHandler(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  bool CanFocus() const override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Click() override;
  void DblClick() override;
  // False reports the wheel as not handled, so the turn is not used up by this edit.
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override { return false; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;

private:
  void SaveState(TcxCustomInnerTextEditPrevState& State);
  bool StateChanged(const TcxCustomInnerTextEditPrevState& State);
  void CharMessage(TMessage& M);
  void KeyDownMessage(TMessage& M);
  void ClipboardMessage(TMessage& M);
  void GetDlgCodeMessage(TMessage& M);
  void ImeCharMessage(TMessage& M);
  void FocusMessage(TMessage& M);

  // Kept beside the platform's own setting because CreateParams reads it; it must hold the new
  // value before the window is recreated.
  TAlignment FAlignment = taLeftJustify;
  bool FEchoPassword = false;
  std::unique_ptr<TcxCustomInnerTextEditHelper> FCompanion;
  int FImeCharState = 0;
  // The low byte of the last double-byte IME character; it is left as it was for a single-byte
  // one, so read it only in state 2.
  Byte FImeLowByte = 0;
  // True from the start until the constructor's last line; SetBounds ignores calls while it is
  // set.
  bool FCreating = true;
  // 0 means that no character was chosen, and '*' is used in its place when echo is on.
  Char FEchoChar = 0;
  TcxCustomTextEdit* FContainer = nullptr;  // the owner, when it is a text editor
};
