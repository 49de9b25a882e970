// The field link and the data-aware edit: value and text, the read-only rule, focus, keys,
// edit buttons, the recently-used list, the image, tool tips, in-place mode and painting.
#include "grid/DBEditEh.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"
#include "gui/DBCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Screen.h"
#include "core/UserTexts.h"

#include <cmath>

#include <algorithm>
#include <climits>

// Measures on the screen's device context, so no window is needed. The old font is selected back
// before the context is released, since it is shared with others. The height is ascent plus
// descent, without the extra leading between lines.
int FontTextHeightEh(TFont* Font) {
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  return tm.tmHeight;
}

// Width on a single line; DT_NOPREFIX makes an ampersand count as a character instead of an
// underline mark. Empty text returns 0 without touching a device context.
int FontTextWidthEh(TFont* Font, const String& S) {
  if (S.empty()) return 0;
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  TRect r{0, 0, 0, 0};
  DrawText(dc, S, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  return r.Width();
}

// ================================================================ TFieldDataLinkEh

TFieldDataLinkEh::TFieldDataLinkEh() { SetVisualControl(true); }

void TFieldDataLinkEh::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  TDataLink::SetDataSource(Value);
  // Must follow the base call, because UpdateUnbound looks at the source now in place.
  UpdateUnbound();
}

void TFieldDataLinkEh::SetFieldName(const String& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  ResolveField();
  UpdateUnbound();
}

// The link is unbound only with neither a source nor a field name; either one alone makes it
// bound. Crossing over in either direction drops the value kept while unbound, so nothing stale
// shows up on the way back.
void TFieldDataLinkEh::UpdateUnbound() {
  bool unbound = !DataSource() && FFieldName.empty();
  if (unbound == FUnbound) return;
  FUnbound = unbound;
  FUnboundValue = Null();
  ResolveField();
  if (FUnbound) RecordChanged(nullptr);
}

void TFieldDataLinkEh::ResolveField() {
  // Cleared first, so that a failed look-up leaves no pointer to a field of the former dataset.
  FFields.clear();
  if (TDataLink::Active() && !FFieldName.empty()) {
    TDataSet* ds = DataSet();
    // With a control the error is raised here so that it can name the control; without one
    // FieldByName raises its own.
    if (FControl) {
      TField* f = ds->FindField(FFieldName);
      if (!f) DatabaseErrorFmt(SFieldNotFound, {FFieldName}, FControl);
      FFields.push_back(f);
    } else {
      FFields.push_back(ds->FieldByName(FFieldName));
    }
  }
  // The field is in place before these run: the editing state depends on whether it can be
  // modified, the data change shows its value, and the reading direction comes from it.
  UpdateEditing();
  RecordChanged(nullptr);
  UpdateRightToLeft();
}

void TFieldDataLinkEh::UpdateRightToLeft() {
  auto* control = dynamic_cast<TWinControl*>(FControl);
  // A window not made yet takes its alignment from the field when it is.
  if (!control || !control->IsRightToLeft() || !control->HandleAllocated()) return;
  const bool rightAligned = (control->WindowExStyle() & WS_EX_RIGHT) != 0;
  // The alignment is part of the window's extended style, which CreateParams sets, so a field that
  // calls for the other side needs a new window.
  if (rightAligned != DBUseRightToLeftAlignment(control, Field())) control->Perform(CM_RECREATEWND, 0, 0);
}

// Unbound, the link keeps its own editing flag. Bound, it follows the dataset, and only when the
// field can be modified. A change of state in either direction clears FModified, so callers mark a
// modification after Edit and not before it.
void TFieldDataLinkEh::UpdateEditing() {
  bool editing = FUnbound ? FEditing
                          : TDataLink::Editing() && CanModify();
  if (editing == FEditing) return;
  FEditing = editing;
  FModified = false;
  if (OnEditingChange) OnEditingChange(this);
}

bool TFieldDataLinkEh::Edit() {
  if (FUnbound) {
    if (!FEditing && !ReadOnly()) {
      FEditing = true;
      FModified = false;
      if (OnEditingChange) OnEditingChange(this);
    }
  } else if (CanModify()) {
    TDataLink::Edit();
  }
  // For a bound link the flag was not set here: the dataset's change of state comes back through
  // EditingChanged and UpdateEditing. The result therefore says whether editing really started.
  return FEditing;
}

void TFieldDataLinkEh::WriteText(const String& S) {
  if (FUnbound) {
    // An unbound link is its own store, so it announces the change itself; a bound field reports
    // through its dataset.
    FUnboundValue = Variant(S);
    RecordChanged(nullptr);
    return;
  }
  TField* f = Field();
  if (!f) return;
  // A memo is written through AsString, matching FieldShownText, which also reads a memo that way
  // instead of through its Text.
  if (f->DataType() == ftMemo) f->SetAsString(S);
  else f->SetText(S);
}

void TFieldDataLinkEh::WriteValue(const Variant& V) {
  if (FUnbound) {
    FUnboundValue = V;
    RecordChanged(nullptr);
    return;
  }
  if (TField* f = Field()) f->SetValue(V);
}

void TFieldDataLinkEh::ActiveChanged() {
  ResolveField();
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLinkEh::LayoutChanged() { ResolveField(); }

void TFieldDataLinkEh::EditingChanged() { UpdateEditing(); }

// A null AField means that the whole record may have changed. A change to some other field is
// ignored, so that text being typed here is not replaced.
void TFieldDataLinkEh::RecordChanged(TField* AField) {
  if (AField && AField != Field()) return;
  if (OnDataChange) OnDataChange(this);
  // What is shown now is the data itself, so nothing is left to post.
  FModified = false;
}

// Asks the control for its value only when it was modified. The flag is cleared after the handler:
// if the handler throws, the clearing is skipped and the change can be posted again. An unbound
// link also ends its editing here.
void TFieldDataLinkEh::UpdateData() {
  if (FUnbound) {
    if (FModified && OnUpdateData) OnUpdateData(this);
    FEditing = false;
  } else if (FModified && Field() && OnUpdateData) {
    OnUpdateData(this);
  }
  FModified = false;
}

void TFieldDataLinkEh::FocusControl(TField** AField) {
  // Answers only for its own field and only if the control can take the focus. Clearing *AField
  // before the focus moves tells the caller that the request has been met, so it stops asking
  // other controls.
  if (!AField || !*AField || *AField != Field()) return;
  auto* w = dynamic_cast<TWinControl*>(FControl);
  if (!w || !w->CanFocus()) return;
  *AField = nullptr;
  w->SetFocus();
}

void TFieldDataLinkEh::DataEvent(TDataEvent Event, NativeInt Info) {
  if (Event == deDisabledStateChange) {
    // A dataset that closed while its controls were held may free its fields: forget ours
    // until it is active again.
    if (Info) ResolveField();
    else FFields.clear();
  }
  TDataLink::DataEvent(Event, Info);
}

// ================================================================ TEditImageEh

KELM_PUBLISH(TEditImageEh) { Published(b); }

void TEditImageEh::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TEditImageEh*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  SetImages(s->Images());
  SetImageIndex(s->ImageIndex());
  SetVisible(s->Visible());
  SetWidth(s->Width());
}

void TEditImageEh::Changed() {
  // The message makes the edit create its window again, and CreateWnd works out the width of the
  // image area. Without a window there is nothing to do, as CreateWnd will do it later.
  if (FEdit && FEdit->HandleAllocated()) FEdit->Perform(CM_IMAGESETUPCHANGED, 0, 0);
}

void TEditImageEh::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  // Only the picture changes and not the room kept for it, so a repaint is enough.
  if (FEdit) FEdit->Invalidate();
}

void TEditImageEh::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FEdit) AssignReference(FEdit, FImages, Value);
  else FImages = Value;
  Changed();
}

void TEditImageEh::SetUseImageHeight(bool Value) {
  if (FUseImageHeight == Value) return;
  FUseImageHeight = Value;
  Changed();
}

void TEditImageEh::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TEditImageEh::SetWidth(int Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  Changed();
}

// ================================================================ TCustomDBEditEh

namespace {

// Entry numbers in the Tag of each button control.
int EntryOf(TObject* Sender) {
  // LayoutButtons stores the numbers: 0 is the main button, and n stands for item n - 1 of
  // EditButtons. A sender that is not a control gives -1, for which ButtonDescription returns
  // null.
  auto* c = dynamic_cast<TControl*>(Sender);
  return c ? static_cast<int>(c->Tag()) : -1;
}

bool IsStringField(TField* f) {
  return f && (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftFixedChar);
}

String FieldShownText(TField* f, bool Editing) {
  if (f->DataType() == ftMemo) return f->AsString();
  // Text is the form meant for editing and DisplayText the formatted one, so a number may show
  // separators only while it is not being edited.
  return Editing ? f->Text() : f->DisplayText();
}

}  // namespace

KELM_PUBLISH(TCustomDBEditEh) {}

TCustomDBEditEh::TCustomDBEditEh(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  TControlStyle style = ControlStyle();
  style += TControlStyle{csCaptureMouse, csReplicatable};
  SetControlStyle(style);
  FDataLink = std::make_unique<TFieldDataLinkEh>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TCustomDBEditEh::DataChangeHook);
  FDataLink->OnEditingChange = TNotifyEvent(this, &TCustomDBEditEh::EditingChangeHook);
  FDataLink->OnUpdateData = TNotifyEvent(this, &TCustomDBEditEh::UpdateDataHook);
  FDataLink->OnActiveChange = TNotifyEvent(this, &TCustomDBEditEh::ActiveChangeHook);
  // The parts made from here on are used by the handlers above without a test, for example
  // FMRUList in PostToLink, so they have to exist before the first event arrives.
  FEditButton.reset(MakeMainButton());
  FEditButton->OnChanged = TNotifyEvent(this, &TCustomDBEditEh::ButtonsChanged);
  FEditButtons = std::make_unique<TEditButtonsEh>(this);
  FEditButtons->OnChanged = TNotifyEvent(this, &TCustomDBEditEh::ButtonsChanged);
  FEditImage = std::make_unique<TEditImageEh>(this);
  FMRUList = std::make_unique<TMRUListEh>(this);
  FMRUList->OnDropDownRequest = TNotifyEvent::Lambda([this](TObject*) { OpenMRUList(); });
  FMRUList->OnCloseUpRequest = TCloseUpRequestEventEh::Lambda([this](TObject*, bool Accept) { CloseMRUList(Accept); });
  // Comes last because it reads the link; it leaves the window read-only unless the link is
  // editing or OnUpdateData is assigned.
  RefreshReadOnly();
}

TCustomDBEditEh::~TCustomDBEditEh() {
  Destroying();
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink->OnActiveChange = nullptr;
  FEditButton->OnChanged = nullptr;
  FEditButtons->OnChanged = nullptr;
  FMRUList->OnDropDownRequest = nullptr;
  FMRUList->OnCloseUpRequest = nullptr;
  // The link is destroyed first, while the members it might refer to are still there.
  FDataLink.reset();
}

TEditButtonEh* TCustomDBEditEh::MakeMainButton() { return new TEditButtonEh(this); }

// Takes ownership of Button and deletes the former one. The old button's event is cut first so
// that it cannot report a change while it goes, then the strip is laid out for the new button.
void TCustomDBEditEh::ReplaceMainButton(TEditButtonEh* Button) {
  FEditButton->OnChanged = nullptr;
  FEditButton.reset(Button);
  FEditButton->OnChanged = TNotifyEvent(this, &TCustomDBEditEh::ButtonsChanged);
  ButtonsChanged(nullptr);
}

TEditButtonControlEh* TCustomDBEditEh::MakeButtonControl() {
  auto* b = new TEditButtonControlEh(this);
  b->SetBounds(0, 0, 10, 17);
  return b;
}

void TCustomDBEditEh::Loaded() {
  TCustomMaskEdit::Loaded();
  ClearFieldMaxLength();
  // UpdateActiveBorder does nothing while the component is loading, so the border is brought up to
  // date here.
  UpdateActiveBorder();
}

// ---------------------------------------------------------------- properties

void TCustomDBEditEh::SetAlignment(TAlignment Value) {
  FAlignmentAssigned = true;
  TCustomEdit::SetAlignment(Value);
  Invalidate();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool Value) {
  if (FAlwaysShowBorder == Value) return;
  FAlwaysShowBorder = Value;
  UpdateActiveBorder();
}

void TCustomDBEditEh::SetDataField(const String& Value) {
  FDataLink->SetFieldName(Value);
  if (!ComponentState().Contains(csDesigning)) ClearFieldMaxLength();
}

void TCustomDBEditEh::SetDataSource(TDataSource* Value) {
  if (Value == FDataLink->DataSource()) return;
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  ShowFieldValue();
}

void TCustomDBEditEh::SetEditMaskEh(const String& Value) {
  // From now on ShowFieldValue leaves the mask alone, even if it is empty; until then the mask
  // follows the field.
  FEditMaskAssigned = true;
  SetEditMask(Value);
}

void TCustomDBEditEh::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  // The look affects the frame, the button sizes and the fitted height, which CreateWnd works out
  // together.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomDBEditEh::SetHighlightRequired(bool Value) {
  FHighlightRequired = Value;
  Invalidate();
}

void TCustomDBEditEh::SetReadOnlyEh(bool Value) {
  FDataLink->SetReadOnly(Value);
  RefreshReadOnly();
}

void TCustomDBEditEh::SetTooltips(bool Value) { FTooltips = Value; }

void TCustomDBEditEh::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomDBEditEh::SetInplaceEditHolder(TWinControl* Value) {
  if (!Value) {
    FHolderControl = nullptr;
    FHolder = nullptr;
    return;
  }
  auto* holder = dynamic_cast<IInplaceEditHolderEh*>(Value);
  // Refused before either member changes, so a failed call leaves the former holder in place. Both
  // members refer to the same object, one as a control and one as the interface.
  if (!holder) throw Exception(SInplaceHolderEh);
  FHolderControl = Value;
  FHolder = holder;
  RefreshReadOnly();
}

// ---------------------------------------------------------------- value and text

void TCustomDBEditEh::PostGuarded(const std::function<void()>& Put) {
  // The common path of SetEditTextEh and SetValue: start editing, show the new content, post it.
  // On a failure the edit is reset and the error goes on. At design time a bound edit ignores the
  // assignment, so the data cannot be changed from the form designer.
  if (ComponentState().Contains(csDesigning) && !IsUnbound()) return;
  try {
    if (!IsUnbound()) FDataLink->Edit();
    Put();
    // A value set from within an OnUpdateData handler is only shown; the post already running must
    // not start another.
    if (!FPostingToField) PostToLink();
  } catch (...) {
    ResetAfterFailure();
    throw;
  }
}

void TCustomDBEditEh::SetEditTextEh(const String& Value) {
  PostGuarded([&] { PutText(Value); });
}

void TCustomDBEditEh::SetValue(const Variant& Value) {
  PostGuarded([&] { PutValue(Value); });
}

void TCustomDBEditEh::PutText(const String& S) {
  // Tells Change that this text does not come from the user, so the link is not marked as
  // modified. TRestore puts back the former value, so the call may be nested inside
  // ShowFieldValue.
  TRestore showing(FShowingValue, true);
  SetText(S);
}

void TCustomDBEditEh::PutValue(const Variant& V) {
  String s;
  // Null, empty and array values show as empty text, and so does a value whose conversion to text
  // fails.
  if (!VarIsNull(V) && !VarIsEmpty(V) && !VarIsArray(V)) {
    try {
      s = VarToStr(V);
    } catch (const Exception&) {
      s.clear();
    }
  }
  PutText(s);
}

TAlignment TCustomDBEditEh::FieldAlignment() const {
  TField* f = Field();
  return f ? f->Alignment() : taLeftJustify;
}

String TCustomDBEditEh::FieldEditMask() const {
  TField* f = Field();
  return f ? f->EditMask() : String();
}

void TCustomDBEditEh::ShowFieldValue() {
  TField* f = Field();
  TRestore showing(FShowingValue, true);
  if (f) {
    // The mask is set before the text, since the text is formatted by the mask in force when it
    // arrives.
    if (!FEditMaskAssigned && EditMask() != f->EditMask()) SetEditMask(f->EditMask());
    // A string field lends its size as the length limit if none is set; ClearFieldMaxLength takes
    // such a limit back.
    if (!ComponentState().Contains(csDesigning) && IsStringField(f) && MaxLength() == 0) SetMaxLength(f->Size());
    // The editable form appears only while the edit has the focus and the field may be changed.
    // That is why SetFocusedState shows the value again on every change of focus.
    PutText(FieldShownText(f, FFocused && FDataLink->CanModify()));
  } else if (IsUnbound()) {
    if (!FEditMaskAssigned) SetEditMask(String());
    const Variant& v = FDataLink->UnboundValue();
    PutText(VarIsNull(v) || VarIsEmpty(v) ? String() : VarToStr(v));
  } else {
    if (!FEditMaskAssigned) SetEditMask(String());
    PutText(String());
  }
  RefreshReadOnly();
  SetModified(false);
}

void TCustomDBEditEh::ClearFieldMaxLength() {
  if (MaxLength() <= 0 || !DataSource() || !DataSource()->DataSet()) return;
  TField* f = DataSource()->DataSet()->FindField(DataField());
  // A limit equal to the field's size is taken as one set from the field and goes back to 0, so
  // that ShowFieldValue can set it afresh. With a field of size 20, a limit of 20 is dropped and
  // one of 10 is kept.
  if (IsStringField(f) && f->Size() == MaxLength()) SetMaxLength(0);
}

void TCustomDBEditEh::PostToLink() {
  // Text still being edited must satisfy the mask before it is posted; the exception from a failed
  // check leaves the field untouched.
  if (FFocused) ValidateEdit();
  bool handled = false;
  {
    TRestore posting(FPostingToField, true);
    if (OnUpdateData) OnUpdateData(this, handled);
    if (!handled) WriteToLink();
  }
  // Reached only when the post went through, so a refused text still counts as modified and is not
  // added to the remembered ones.
  SetModified(false);
  if (FMRUList->AutoAdd() && FMRUList->Active() && Showing()) FMRUList->Remember(Text());
}

void TCustomDBEditEh::WriteToLink() {
  // Sets the flag itself as well, so that a call that does not come through PostToLink is covered
  // too.
  TRestore posting(FPostingToField, true);
  FDataLink->WriteText(IsUnbound() ? TCustomMaskEdit::EditText() : Text());
}

void TCustomDBEditEh::Change() {
  // Only typing and other changes from outside PutText mark the link; without the test, moving to
  // another record would look like an edit.
  if (!FShowingValue) FDataLink->SetModified();
  TCustomMaskEdit::Change();
  RefreshImageIndex();
}

// ---------------------------------------------------------------- link hooks

void TCustomDBEditEh::DataChangeHook(TObject*) {
  ShowFieldValue();
  RefreshButtonStates();
}

void TCustomDBEditEh::EditingChangeHook(TObject*) { RefreshReadOnly(); }

void TCustomDBEditEh::UpdateDataHook(TObject*) { PostToLink(); }

void TCustomDBEditEh::ActiveChangeHook(TObject*) { LinkActivated(); }

void TCustomDBEditEh::LinkActivated() {
  if (!ComponentState().Contains(csDesigning)) ClearFieldMaxLength();
  // Whether the buttons can be used depends on the link being active.
  RefreshButtonStates();
}

// ---------------------------------------------------------------- read-only rule

void TCustomDBEditEh::RefreshReadOnly() { RefreshReadOnlyState(); }

void TCustomDBEditEh::RefreshReadOnlyState() {
  // The window stays read-only until the link is editing. The key and clipboard handlers therefore
  // call Edit before the window sees the input. An OnUpdateData handler can take text without
  // editing, so it lifts this rule, but not the link's own ReadOnly.
  bool ro = FDataLink->ReadOnly() || (!FDataLink->Editing() && !OnUpdateData);
  if (!ro && FHolder && !FHolder->InplaceEditCanModify(this)) ro = true;
  // Changes the window's flag only; the ReadOnly property lives in the link and is set by
  // SetReadOnlyEh.
  TCustomEdit::SetReadOnly(ro);
}

bool TCustomDBEditEh::AcceptsChar(Char Key) const {
  TField* f = Field();
  return IsUnbound() || !f || f->IsValidChar(Key);
}

// ---------------------------------------------------------------- focus

void TCustomDBEditEh::SetFocusedState(bool F) {
  if (FFocused == F) return;
  FFocused = F;
  // Right-aligned or centred text is drawn by PaintSelf without the focus but by the left-aligned
  // window with it, so a change of focus needs a full repaint.
  if (Alignment() != taLeftJustify && !IsMasked()) Invalidate();
  // Shows the value again in the form that fits the new focus, so FFocused has to be set already.
  FDataLink->Reset();
}

void TCustomDBEditEh::DoEnter() {
  // Comes first because it replaces the text, and the selection below has to cover the new text.
  SetFocusedState(true);
  TCustomMaskEdit::DoEnter();
  // With the left button down the focus came from a mouse press, and the press itself then places
  // the caret.
  if (AutoSelect() && !(GetKeyState(VK_LBUTTON) < 0)) SelectAll();
  // An input method composes into the window before any key has put the record into edit
  // state, so the window is writable at once.
  if (SysLocale().FarEast && FDataLink->CanModify()) TCustomEdit::SetReadOnly(false);
  UpdateActiveBorder();
}

void TCustomDBEditEh::NudgeCaret() {
  if (!IsMasked() || SelLength() != 0 || !HandleAllocated()) return;
  // Moves the caret of a masked edit back by two, but not below 0: from 5 to 3, from 1 to 0. A
  // selection is left alone.
  int p = std::max(0, SelStart() - 2);
  SetCursor(p);
}

void TCustomDBEditEh::HandleExit(TMessage&) {
  if (IsMasked() && !ComponentState().Contains(csDesigning)) {
    // A text that does not satisfy the mask throws here, before the exit event and the post, so
    // the edit still counts as focused.
    ValidateEdit();
    NudgeCaret();
  }
  // OnExit sees the text before it is posted.
  DoExit();
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    // The refused text stays as typed, all selected, and the edit keeps the focus.
    SelectAll();
    if (CanFocus()) SetFocus();
    throw;
  }
  // Must wait until the record is updated: it resets the link and shows the field's value again,
  // which would discard text not yet posted.
  SetFocusedState(false);
  NudgeCaret();
  UpdateActiveBorder();
}

void TCustomDBEditEh::UpdateActiveBorder() {
  if (ComponentState().Contains(csLoading)) return;
  bool shown = ComponentState().Contains(csDesigning) || Focused() || FMouseAbove || FAlwaysShowBorder;
  // Mouse and focus messages call this often; the frame is painted only when its look really
  // changes.
  if (shown == FActiveBorderShown) return;
  FActiveBorderShown = shown;
  // Reads FActiveBorderShown, so the member is set before the call.
  RefreshButtonStates();
  if (HandleAllocated()) Perform(WM_NCPAINT, 0, 0);
}

// ---------------------------------------------------------------- keys

void TCustomDBEditEh::KeyDown(Word& Key, TShiftState Shift) {
  // The holder sees the key first and can use it up by setting it to 0.
  if (FHolder) {
    FHolder->InplaceEditKeyDown(this, Key, Shift);
    if (Key == 0) return;
  }
  TCustomMaskEdit::KeyDown(Key, Shift);
  if (Key == 0) return;
  TShortCut sc = ShortCut(Key, Shift);
  // A shortcut acts like a press followed by a click on the first visible button that has it. The
  // main button must also be usable; the others answer even when the link is not active.
  for (int i = 0; i < ButtonControlCount() && sc != scNone; ++i) {
    TEditButtonEh* d = ButtonDescription(i);
    if (!d || d->ShortCut() != sc || !ButtonControl(i)->Visible()) continue;
    if (i == 0 && !ButtonsUsable()) continue;
    bool repeat = false, handled = false;
    ButtonPressed(ButtonControl(i), false, repeat, handled);
    ButtonControl(i)->Click();
    Key = 0;
    return;
  }
  if (Key == 'A' && Shift == TShiftState{ssCtrl}) {
    SelectAll();
    Key = 0;
    return;
  }
  // Delete and Shift+Insert change the text without a character that KeyPress would see, so
  // editing starts here.
  if ((Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) && !FDataLink->ReadOnly())
    FDataLink->Edit();
}

void TCustomDBEditEh::KeyUp(Word& Key, TShiftState Shift) {
  if (FHolder) {
    FHolder->InplaceEditKeyUp(this, Key, Shift);
    if (Key == 0) return;
  }
  TCustomMaskEdit::KeyUp(Key, Shift);
}

void TCustomDBEditEh::KeyPress(Char& Key) {
  if (FHolder) {
    FHolder->InplaceEditKeyPress(this, Key);
    if (Key == 0) return;
  }
  // Control characters pass the field's test, since Backspace and the clipboard keys are not text;
  // a printable character the field refuses is dropped with a beep.
  if (Key > 31 && !IsUnbound() && Field() && !AcceptsChar(Key)) {
    Beep();
    Key = 0;
    return;
  }
  // The characters that change the text: Backspace (8), Ctrl+V (22), Ctrl+X (24) and everything
  // from the blank upwards. Ctrl+C arrives as 3 and so does not start editing.
  bool writes = Key == 8 || Key == 22 || Key == 24 || Key >= 32;
  if (writes && !FDataLink->ReadOnly()) FDataLink->Edit();
  if (Key == 27) {
    // Escape takes back what was typed by showing the value again, and goes no further.
    FDataLink->Reset();
    SelectAll();
    Key = 0;
    return;
  }
  TCustomMaskEdit::KeyPress(Key);
}

bool TCustomDBEditEh::MRUListKeys(TMessage& M) {
  if (!FMRUList->IsDroppedDown() || !FMRUListBox) return false;
  TShiftState shift = KeyboardStateToShiftState();
  if (M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN || M.Msg == WM_CHAR) {
    // Up, Down, Page Up and Page Down move in the list unless Alt is held. Home and End do so only
    // with Ctrl, because alone they move the caret in the text.
    bool nav = M.Msg != WM_CHAR &&
               (((M.WParam == VK_UP || M.WParam == VK_DOWN || M.WParam == VK_PRIOR || M.WParam == VK_NEXT) &&
                 !shift.Contains(ssAlt)) ||
                ((M.WParam == VK_HOME || M.WParam == VK_END) && shift.Contains(ssCtrl)));
    if (nav) {
      FMRUListBox->Perform(M.Msg, M.WParam, M.LParam);
      return true;
    }
  }
  // Return and Escape are swallowed when pressed, but the list closes on the character that
  // follows. Closing it at once would let that character through to the edit, where Escape resets
  // the typed text.
  if (M.Msg == WM_KEYDOWN && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE)) return true;
  if (M.Msg == WM_CHAR && (M.WParam == 13 || M.WParam == 27)) {
    CloseMRUList(M.WParam == 13);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- edit buttons

TEditButtonEh* TCustomDBEditEh::ButtonDescription(int Entry) const {
  if (Entry == 0) return FEditButton.get();
  if (Entry > 0 && Entry - 1 < FEditButtons->Count()) return FEditButtons->Items(Entry - 1);
  return nullptr;
}

bool TCustomDBEditEh::ButtonsUsable() const { return Enabled() && FDataLink->Active(); }

// Matches the button controls to the descriptions, one for the main button and one for each item.
// Controls are added or removed at the end only, and the loop below applies each description
// again, so a moved item simply lands in another slot.
void TCustomDBEditEh::LayoutButtons() {
  std::size_t n = static_cast<std::size_t>(FEditButtons->Count()) + 1;
  while (FButtons.size() > n) {
    delete FButtons.back().Button;
    delete FButtons.back().Separator;
    FButtons.pop_back();
  }
  while (FButtons.size() < n) {
    TEditButtonSlotEh e;
    e.Button = MakeButtonControl();
    e.Button->SetParent(this);
    e.Separator = new TShape(this);
    e.Separator->SetParent(this);
    e.Button->OnDown = TButtonDownEventEh::Lambda(
        [this](TObject* S, bool Top, bool& Repeat, bool& Handled) { ButtonPressed(S, Top, Repeat, Handled); });
    e.Button->OnClick = TNotifyEvent::Lambda([this](TObject* S) { ButtonClicked(S); });
    e.Button->OnMouseUp = TMouseEvent::Lambda(
        [this](TObject* S, TMouseButton, TShiftState, int X, int Y) { ButtonMouseReleased(S, X, Y); });
    e.Button->OnMouseMove = TMouseMoveEvent::Lambda(
        [this](TObject* S, TShiftState Sh, int X, int Y) { ButtonMouseMoved(S, Sh, X, Y); });
    FButtons.push_back(e);
  }
  int client = ClientHeight();
  int rowHeight = client;
  std::vector<int> widths(n);
  for (std::size_t i = 0; i < n; ++i) {
    TEditButtonEh* d = ButtonDescription(static_cast<int>(i));
    TEditButtonSlotEh& e = FButtons[i];
    bool visible = d->Visible();
    ApplyEditButtonLookEh(e.Button, d);
    e.Button->SetFlat(FFlat);
    e.Button->SetVisible(visible);
    e.Button->SetTag(static_cast<NativeInt>(i));
    int w = EditButtonWidthEh(visible, d->Width(), FFlat);
    widths[i] = w;
    if (visible) {
      // A button takes the full height until that is more than about one and a half times its
      // width. With w = 10 the limit is (30 + 1) / 2 = 15: a client height of 15 is used whole,
      // while at 20 EditButtonHeightFor decides. The lowest visible button sets the height of the
      // row.
      int h = (w * 3 + 1) / 2 < client ? EditButtonHeightFor(w, FFlat) : client;
      rowHeight = std::min(rowHeight, h);
    }
    e.Separator->SetVisible(visible && FFlat);
    e.Separator->Pen()->SetStyle(psClear);
  }
  // TextAreaRect subtracts this width, so every caller goes on to ApplyTextArea.
  FButtonWidth = PlaceEditButtonStripEh(FButtons, widths, ClientWidth(), rowHeight, UseRightToLeftAlignment());
  FButtonHeight = rowHeight;
}

void TCustomDBEditEh::RefreshButtonStates() {
  bool usable = ButtonsUsable();
  for (TEditButtonSlotEh& e : FButtons) {
    e.Button->SetEnabled(usable);
    e.Button->SetActive(FActiveBorderShown);
    e.Separator->Brush()->SetColor(FActiveBorderShown ? clBtnFace : Color());
  }
}

void TCustomDBEditEh::ButtonsChanged(TObject*) {
  // Without a window there are no areas to lay out; CreateWnd goes through the same steps later.
  if (!HandleAllocated()) return;
  LayoutButtons();
  RefreshButtonStates();
  ApplyTextArea();
  Invalidate();
}

void TCustomDBEditEh::ButtonPressed(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
  // Taking the focus makes the control that had it post its value before the button acts.
  if (CanFocus() && !Focused()) SetFocus();
  Handled = false;
  int entry = EntryOf(Sender);
  TMsg pending;
  // The press that closed the button's menu must not open it again.
  if (HandleAllocated() && PeekMessage(pending, Handle(), CM_MENUCLOSED, CM_MENUCLOSED, PM_NOREMOVE) &&
      static_cast<int>(pending.wParam) == entry) {
    DiscardPendingMessage(Handle(), CM_MENUCLOSED);
    return;
  }
  TEditButtonEh* d = ButtonDescription(entry);
  if (!d) return;
  // The main button reports through the edit's own event, the others through the event of their
  // description. A handler that sets Handled stops both the menu and the drop-down.
  if (entry == 0 && OnButtonDown) OnButtonDown(this, TopButton, AutoRepeat, Handled);
  if (entry != 0 && d->OnDown) d->OnDown(d, TopButton, AutoRepeat, Handled);
  if (Handled) return;
  if (d->DropdownMenu()) {
    auto* b = ButtonControl(entry);
    TPoint p = b->ClientToScreen({0, b->Height()});
    // The menu opens below the button. A right-aligned one is given the button's right edge to end
    // at.
    if (d->DropdownMenu()->Alignment() == paRight) p.X += b->Width();
    d->DropdownMenu()->Popup(p.X, p.Y);
    // Popup returns once the menu is closed. The message left in the queue carries the button's
    // number, for the test at the top.
    PostMessage(Handle(), CM_MENUCLOSED, static_cast<WPARAM>(entry), 0);
    // The menu's own message loop takes the real release of the mouse, so the button is given one
    // to come up again.
    b->Perform(WM_LBUTTONUP, 0, 0);
    return;
  }
  if (entry == 0) MainButtonPressed(!TopButton);
}

void TCustomDBEditEh::MainButtonPressed(bool) {
  if (EditButton()->Style() == ebsUpDownEh || FDroppedDown) return;
  OpenDropDown();
  // The click that ends this same press would otherwise close the list just opened. ButtonClicked
  // skips the closing once and clears the flag, so the next click on the button closes the list.
  FSuppressClickCloseUp = true;
}

void TCustomDBEditEh::ButtonClicked(TObject* Sender) {
  int entry = EntryOf(Sender);
  bool handled = false;
  if (entry == 0) {
    if (OnButtonClick) OnButtonClick(this, handled);
  } else if (TEditButtonEh* d = ButtonDescription(entry); d && d->OnClick) {
    d->OnClick(d, handled);
  }
  if (!handled && FDroppedDown && !FSuppressClickCloseUp && entry == 0) CloseDropDown(false);
  FSuppressClickCloseUp = false;
}

void TCustomDBEditEh::ButtonMouseReleased(TObject* Sender, int X, int Y) {
  auto* c = dynamic_cast<TControl*>(Sender);
  // A release outside the button brings no click to clear the flag, so it is cleared here;
  // otherwise the next real click would fail to close the list.
  if (c && !PtInRect(c->ClientRect(), TPoint{X, Y})) FSuppressClickCloseUp = false;
}

void TCustomDBEditEh::OpenDropDown() {
  if (ButtonControlCount() > 0) ButtonControl(0)->SetAlwaysDown(true);
  // The drop-down and the list of remembered texts are not shown together; TextEditedByUser keeps
  // to the same rule.
  CloseMRUList(false);
}

void TCustomDBEditEh::CloseDropDown(bool) {
  if (ButtonControlCount() > 0) ButtonControl(0)->SetAlwaysDown(false);
}

// ---------------------------------------------------------------- the recently-used list

String TCustomDBEditEh::BlankText() const {
  // With a mask, an edit without input can still hold the mask's fixed characters, so "empty"
  // means equal to this text.
  return EditMask().empty() ? String() : FormatMaskText(EditMask(), String());
}

void TCustomDBEditEh::TextEditedByUser() {
  RefreshImageIndex();
  String blank = BlankText();
  if (FMRUList->IsDroppedDown() && Text() == blank) {
    CloseMRUList(false);
    return;
  }
  // Runs for an open list as well, because OpenMRUList fills it again to fit the text typed so
  // far.
  if (FMRUList->Active() && Showing() && !FDroppedDown && Text() != blank) OpenMRUList();
}

bool TCustomDBEditEh::AcceptMRUItem(const String& Item) {
  // An item fits when it begins with the text: "Ber" accepts "berlin" unless the list is
  // case-sensitive. Empty text accepts every item. The event has the last word in both directions.
  String head = LeftStr(Item, ::Length(Text()));
  bool accept = FMRUList->CaseSensitive() ? head == Text() : AnsiCompareText(head, Text()) == 0;
  if (FMRUList->OnAcceptItem) FMRUList->OnAcceptItem(this, Item, accept);
  return accept;
}

void TCustomDBEditEh::MRUListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // A release over the list accepts the item, one outside closes the list without a choice.
  if (Button == mbLeft) CloseMRUList(PtInRect(FMRUListBox->ClientRect(), TPoint{X, Y}));
}

void TCustomDBEditEh::OpenMRUList() {
  // The box is made on first use and kept; later calls only fill it again.
  if (!FMRUListBox) {
    FMRUListBox = new TMRUListboxEh(this);
    FMRUListBox->SetVisible(false);
    FMRUListBox->SetCtl3D(false);
    FMRUListBox->SetSorted(true);
    FMRUListBox->OnMouseUp = TMouseEvent::Lambda(
        [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) { MRUListMouseUp(S, B, Sh, X, Y); });
    FMRUListBox->SizeGrip()->OnParentSized = TNotifyEvent::Lambda([this](TObject*) {
      // Dragging the size grip changes the number of rows, which the list remembers for its next
      // opening.
      if (FMRUList->IsDroppedDown()) FMRUList->SetRows(FMRUListBox->VisibleRows());
    });
  }
  TMRUListboxEh* box = FMRUListBox;
  box->Items()->Clear();
  bool complete = FMRUList->CollectMatches(box->Items(), Text());
  // Runs backwards because a deletion moves the items behind it.
  for (int i = box->Items()->Count() - 1; i >= 0; --i)
    if (!AcceptMRUItem(box->Items()->Strings(i))) box->Items()->Delete(i);
  if (!complete) CloseMRUList(false);
  box->ShowMatches(FMRUList.get(), this, TextAreaRect(), [this] { CloseMRUList(false); });
}

void TCustomDBEditEh::CloseMRUList(bool Accept) {
  if (!FMRUList->IsDroppedDown() || !FMRUListBox) return;
  // Ends a mouse drag still under way, such as one on the scroll bar or the size grip, before its
  // window disappears.
  if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  // Asked before hiding, since a hidden window no longer has the focus.
  bool hadFocus = FMRUListBox->Focused();
  HidePopup(FMRUListBox);
  if (hadFocus && CanFocus()) SetFocus();
  FMRUList->SetDroppedDown(false);
  // Editing starts before the text is replaced, as its start clears the modified flag that is set
  // below. If it is refused, the list is closed and the text stays.
  if (!Accept || FDataLink->ReadOnly() || !FDataLink->Edit()) return;
  int i = FMRUListBox->ItemIndex();
  if (i >= 0) {
    SetText(FMRUListBox->Items()->Strings(i));
    FDataLink->SetModified();
  }
  if (Focused()) SelectAll();
}

bool TCustomDBEditEh::IsOwnPopup(HWND Window) const {
  if (!Window || !FMRUListBox || !FMRUListBox->HandleAllocated()) return false;
  // Walks up the parents, so a control inside the list, such as its size grip, counts as part of
  // it.
  for (TWinControl* p = FindControl(Window); p; p = p->Parent())
    if (p == FMRUListBox) return true;
  return false;
}

// ---------------------------------------------------------------- image

void TCustomDBEditEh::RefreshImageIndex() {
  if (!FEditImage->Visible() || !FEditImage->Images()) return;
  int index = ImageIndexDefault();
  Variant v = Value();
  switch (VarType(v)) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    // A numeric value is itself the image index, rounded to the nearest whole number with halves
    // away from zero: 2.4 gives 2 and 2.5 gives 3. Values of other types keep the default, and the
    // event may replace either.
    case varCurrency: index = static_cast<int>(std::lround(v.AsDouble())); break;
    default: break;
  }
  if (OnGetImageIndex) OnGetImageIndex(this, index);
  FEditImage->SetImageIndex(index);
}

// ---------------------------------------------------------------- window and areas

void TCustomDBEditEh::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  // Right-aligned as the field read right to left calls for; the link makes the window again
  // when the field it resolves calls for the other.
  if (DBUseRightToLeftAlignment(this, Field())) Params.ExStyle |= WS_EX_RIGHT;
  else Params.ExStyle &= ~DWORD(WS_EX_RIGHT);
}

void TCustomDBEditEh::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  // The height comes first because the buttons are laid out within it. The text area comes last
  // because it needs both the button width and the image width.
  if (AutoSize() && BorderStyle() == bsSingle) FitHeightToFont();
  UpdateActiveBorder();
  LayoutButtons();
  RefreshButtonStates();
  FImageAreaWidth = 0;
  if (FEditImage->Visible() && FEditImage->Images())
    FImageAreaWidth = (FEditImage->Width() > 0 ? FEditImage->Width() : FEditImage->Images()->Width()) + 4;
  RefreshImageIndex();
  ApplyTextArea();
}

void TCustomDBEditEh::Resize() {
  TCustomMaskEdit::Resize();
  if (!HandleAllocated()) return;
  LayoutButtons();
  ApplyTextArea();
}

TRect TCustomDBEditEh::TextAreaRect() const {
  // The text gets what the buttons and the image leave, with their sides exchanged for
  // right-to-left. In a client 100 wide with buttons of 17 and an image of 20 it runs from 20 to
  // 83, or from 17 to 80 when mirrored.
  TRect r = ClientRect();
  if (UseRightToLeftAlignment()) {
    r.Left += FButtonWidth;
    r.Right -= FImageAreaWidth;
  } else {
    r.Right -= FButtonWidth;
    r.Left += FImageAreaWidth;
  }
  return r;
}

void TCustomDBEditEh::ApplyTextArea() {
  if (!HandleAllocated()) return;
  TRect r = TextAreaRect();
  // This variant of the message does not repaint, so ButtonsChanged invalidates the edit
  // afterwards.
  SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TCustomDBEditEh::FitHeightToFont() {
  int border = GetSystemMetrics(SM_CYBORDER);
  // The frame takes 8 border widths for a 3-D edit that is not flat, 6 if only one of the two
  // holds, and 4 for a flat one without 3-D. With a border of 1 and text 13 high that is 21, 19 or
  // 17.
  int factor = Ctl3D() && !FFlat ? 8 : Ctl3D() || !FFlat ? 6 : 4;
  int h = FontTextHeightEh(Font());
  if (TCustomImageList* il = FEditImage->Images(); il && FEditImage->UseImageHeight() && il->Height() > h)
    h = il->Height();
  SetHeight(border * factor + h);
}

// ---------------------------------------------------------------- painting

String TCustomDBEditEh::PaintCopyText() const {
  if (ComponentState().Contains(csDesigning) && IsUnbound()) return Name();
  if (ControlState().Contains(csPaintCopy) && Field()) {
    String s = Field()->DisplayText();
    // A painted copy takes the text straight from the field, past the window that would otherwise
    // apply the letter case, so it is applied here.
    if (CharCase() == ecUpperCase) return AnsiUpperCase(s);
    if (CharCase() == ecLowerCase) return AnsiLowerCase(s);
    return s;
  }
  return Text();
}

bool TCustomDBEditEh::RequiredMarkState() {
  bool draw = false;
  if (FHighlightRequired && FDataLink->Active()) {
    if (IsUnbound()) {
      draw = VarIsNull(Value()) || Text().empty();
    } else if (TField* f = Field()) {
      TDataSetState s = f->DataSet()->State();
      // A bound edit is marked only while its record is being edited or inserted, so that merely
      // looking at an incomplete record shows no mark.
      draw = (s == dsEdit || s == dsInsert) && f->Required() && f->IsNull();
    }
  }
  // Asked even when the rule above is off, so a handler can show the mark by itself as well as
  // take it away.
  if (OnCheckDrawRequiredState) OnCheckDrawRequiredState(this, draw);
  return draw;
}

void TCustomDBEditEh::PaintRequiredMark(HDC DC) {
  if (!RequiredMarkState()) return;
  DrawRequiredMarkEh(DC, TextAreaRect(), ClientHeight() - 1);
}

void TCustomDBEditEh::PaintImage(HDC DC) {
  if (!DC || FImageAreaWidth <= 0 || FEditImage->ImageIndex() < 0) return;
  TRect area = UseRightToLeftAlignment() ? Rect(ClientWidth() - FImageAreaWidth, 0, ClientWidth(), ClientHeight())
                                         : Rect(0, 0, FImageAreaWidth, ClientHeight());
  InflateRect(area, -2, -1);
  TCanvas c;
  c.SetHandle(DC);
  DrawImageCentered(&c, area, FEditImage->Images(), false, FEditImage->ImageIndex());
  c.SetHandle(nullptr);
}

void TCustomDBEditEh::PaintSelf(TMessage& M) {
  auto dc = reinterpret_cast<HDC>(M.WParam);
  // The window draws left-aligned, focused or word-wrapped text itself, and only the image and the
  // mark are added. A painted copy is always drawn here, because the window holds the text of
  // another record.
  bool own = Alignment() == taLeftJustify || FFocused || FWordWrap;
  if (ControlState().Contains(csPaintCopy)) own = false;
  if (own || !dc) {
    TCustomMaskEdit::Dispatch(M);
    if (dc) {
      PaintImage(dc);
      PaintRequiredMark(dc);
    }
    return;
  }
  // Right or centred text is drawn by the edit itself: the window edits left-aligned.
  TCanvas c;
  c.SetHandle(dc);
  TRect client = ClientRect();
  c.Brush()->SetColor(Color());
  // The whole client is filled, not only the text area, since the image and the mark are drawn
  // over it afterwards.
  c.FillRect(client);
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  String s = PaintCopyText();
  if (PasswordChar() != 0) s = String(static_cast<std::size_t>(::Length(s)), static_cast<char>(PasswordChar()));
  TRect area = TextAreaRect();
  int margin = BorderStyle() == bsSingle ? (Ctl3D() ? 1 : 2) : 0;
  int w = c.TextWidth(s);
  // With a text area from 0 to 100, text 30 wide and a margin of 1, right-aligned text starts at
  // 100 - 1 - 30 - 1 - 1 = 67 and centred text at (99 - 30) / 2 = 34.
  int x = Alignment() == taRightJustify ? area.Right - 1 - w - margin - 1 : (area.Right - 1 + area.Left - w) / 2;
  c.TextRect(client, x, margin, s);
  c.SetHandle(nullptr);
  PaintImage(dc);
  PaintRequiredMark(dc);
  M.Result = 0;
}

// The flat look: the outer ring is a sunken edge while the border is active, else the button
// face; the ring inside it is always the button face.
void TCustomDBEditEh::PaintFlatBorder(HDC DC) {
  if (!DC || !FFlat || !Ctl3D() || BorderStyle() != bsSingle) return;
  TRect r = Rect(0, 0, Width(), Height());
  HBRUSH face = CreateSolidBrush(ColorToRGB(clBtnFace));
  if (FActiveBorderShown) DrawEdge(DC, r, BDR_SUNKENOUTER, BF_RECT);
  else FrameRect(DC, r, face);
  InflateRect(r, -1, -1);
  FrameRect(DC, r, face);
  DeleteObject(face);
}

// ---------------------------------------------------------------- in place

void TCustomDBEditEh::MoveInplace(const TRect& Loc, bool Redraw) {
  // An empty rectangle is the way to ask for hiding, so the holder can pass on a cell that is out
  // of view.
  if (IsRectEmpty(Loc)) {
    HideInplace();
    return;
  }
  HandleNeeded();
  // Closes a list left open at the former place: the holder, given as the sender, is none of the
  // windows CM_CANCELMODE spares.
  if (FHolderControl) SendMessage(Handle(), CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(FHolderControl));
  bool wasHidden = !ShownInplace();
  SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
  // Shown without activation, so moving the edit does not pull the focus; the last line moves it
  // only if the holder had it.
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  if (wasHidden || Redraw) Invalidate();
  if (FHolderControl && FHolderControl->Focused() && CanFocus()) SetFocus();
}

void TCustomDBEditEh::HideInplace() {
  if (!ShownInplace()) return;
  // Asked before the window is hidden; afterwards the focus would already be gone and could not be
  // handed back to the holder.
  bool hadFocus = Focused();
  ShowWindow(Handle(), SW_HIDE);
  if (hadFocus && FHolderControl && FHolderControl->CanFocus()) FHolderControl->SetFocus();
}

// The holder's view of messages: it sees them first; focus comes only when the form takes
// the holder as its active control; a press soon after the holder's own press completes a
// double click. True when the message is used up.
bool TCustomDBEditEh::InplaceMessage(TMessage& M) {
  if (FHolder->InplaceEditWndProc(this, M)) return true;
  if (M.Msg == WM_SETFOCUS) {
    TCustomForm* form = GetParentForm(this);
    if (form && !form->SetFocusedControl(FHolderControl)) return true;
  } else if (M.Msg == WM_LBUTTONDOWN) {
    TPoint pos;
    DWORD time = 0;
    FHolder->GetMouseDownInfo(pos, time);
    // The difference is taken in unsigned arithmetic, so it stays right when the system's
    // millisecond counter starts over.
    if (IsSecondClickOfDoubleClick(pos, ClientToScreen(PointFromLParam(M.LParam)), GetMessageTime() - time))
      M.Msg = WM_LBUTTONDBLCLK;
  }
  return false;
}

// ---------------------------------------------------------------- hints

bool TCustomDBEditEh::TextClipped() {
  if (!FTooltips || !HandleAllocated()) return false;
  TRect area = TextAreaRect();
  TCanvas c;
  HDC dc = GetDC(Handle());
  c.SetHandle(dc);
  c.Font()->Assign(Font());
  TRect r = Rect(0, 0, area.Width(), 0);
  // With word wrap the width is fixed and the height grows, otherwise the width grows; the test
  // below covers both.
  UINT flags = DT_CALCRECT | DT_NOPREFIX | (FWordWrap ? UINT(DT_WORDBREAK) : 0u);
  String s = Text();
  DrawText(c.Handle(), s, -1, &r, flags);
  // The canvas lets go of the device context before the context is released.
  c.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
  // Two pixels of the width are kept back: in an area 100 wide, text of 98 fits and text of 99
  // counts as clipped.
  return r.Width() > area.Width() - 2 || r.Height() > area.Height();
}

void TCustomDBEditEh::ShowClippedTip(TMessage& M) {
  auto* info = reinterpret_cast<THintInfo*>(M.LParam);
  if (!info) return;
  if (TextClipped()) {
    info->HintStr = Text();
    info->HintPos = ClientToScreen({0, Height()});
    info->HintWindowClass = TToolTipsWindow::StaticClass();
    // The tip window measures its text in the font passed here, so the tip looks like the edit.
    info->HintData = Font();
    M.Result = 0;
    return;
  }
  // A result of 1 cancels the hint. The message can arrive for the sake of clipped text alone,
  // when the edit's own hint is turned off.
  if (!ShowHint()) M.Result = 1;
}

// ---------------------------------------------------------------- wheel and messages

bool TCustomDBEditEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (FMRUList->IsDroppedDown() && FMRUListBox) {
    // The wheel distance is the high word of the parameter, so -120, one notch downwards, is cast
    // to an unsigned word first.
    FMRUListBox->Perform(WM_MOUSEWHEEL, MakeWParam(0, static_cast<Word>(-120)), 0);
    return true;
  }
  return TCustomMaskEdit::DoMouseWheelDown(Shift, MousePos);
}

bool TCustomDBEditEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (FMRUList->IsDroppedDown() && FMRUListBox) {
    FMRUListBox->Perform(WM_MOUSEWHEEL, MakeWParam(0, 120), 0);
    return true;
  }
  return TCustomMaskEdit::DoMouseWheelUp(Shift, MousePos);
}

void TCustomDBEditEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The members are tested because a notification can arrive before the constructor has made them
  // or after the link has been destroyed.
  if (FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
  if (FEditImage && AComponent == FEditImage->Images()) FEditImage->SetImages(nullptr);
  if (!FEditButton) return;
  if (AComponent == FEditButton->DropdownMenu()) FEditButton->SetDropdownMenu(nullptr);
  for (int i = 0; i < FEditButtons->Count(); ++i)
    if (AComponent == FEditButtons->Items(i)->DropdownMenu()) FEditButtons->Items(i)->SetDropdownMenu(nullptr);
}

void TCustomDBEditEh::Dispatch(TMessage& M) {
  // The holder comes first, then an open list, and only then the edit. Cases that break go on to
  // the inherited handling and the comparison of texts at the end; those that return skip both.
  if (FHolder && InplaceMessage(M)) return;
  if (MRUListKeys(M)) return;
  switch (M.Msg) {
    case CM_EXIT:
      HandleExit(M);
      return;
    case WM_KILLFOCUS:
      // Focus that moves into the list itself does not close it, or the list could not be used.
      if (FMRUList->IsDroppedDown() && !IsOwnPopup(reinterpret_cast<HWND>(M.WParam))) CloseMRUList(false);
      break;
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(M.LParam);
      if (FMRUList->IsDroppedDown() && sender != this && sender != FMRUListBox &&
          !(sender && sender->Parent() == this) && !(sender && sender->Parent() == FMRUListBox))
        CloseMRUList(false);
      break;
    }
    case WM_CUT:
    case WM_PASTE:
    case WM_UNDO:
      // The window is read-only until the link is editing and would ignore the command, so editing
      // starts before the message goes on.
      if (!FDataLink->ReadOnly()) FDataLink->Edit();
      break;
    case WM_CHAR:
      // Enter, Tab and line feeds never reach the text.
      if ((M.WParam == 13) || (M.WParam == 9) || M.WParam == 10) {
        TCustomMaskEdit::Dispatch(M);
        return;
      }
      break;
    case CM_WANTSPECIALKEY:
      // With an item chosen in the open list, Return and Escape belong to the list and not to the
      // form's default or cancel button.
      if ((M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) && FMRUList->IsDroppedDown() && FMRUListBox &&
          FMRUListBox->ItemIndex() >= 0) {
        M.Result = 1;
        return;
      }
      if (M.WParam == VK_ESCAPE && Modified()) {
        M.Result = 1;
        return;
      }
      break;
    case WM_GETDLGCODE:
      // Return and Tab are left out, so the form can use them for its buttons and for moving on;
      // Tab is added only when the holder of an in-place edit asks for it.
      M.Result = DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS;
      if (FHolder && FHolder->InplaceEditWantsTab(this)) M.Result |= DLGC_WANTTAB;
      return;
    case WM_PAINT:
      if (HandleAllocated()) {
        PaintSelf(M);
        return;
      }
      break;
    case WM_SETCURSOR: {
      TPoint p = ScreenToClient(Mouse->CursorPos());
      TRect area = TextAreaRect();
      // Outside the text area, over the buttons and the image, the arrow replaces the text cursor.
      // While the mouse is captured the cursor stays, as a selection may be in progress.
      if (!MouseCapture() && (p.X < area.Left || p.X >= area.Right)) {
        ::SetCursor(Screen->Cursors(crArrow));
        M.Result = 1;
        return;
      }
      break;
    }
    case CM_MOUSEENTER:
      FMouseAbove = true;
      UpdateActiveBorder();
      break;
    case CM_MOUSELEAVE:
      FMouseAbove = false;
      UpdateActiveBorder();
      break;
    case WM_SETFOCUS:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
      // Handled by the base first, so that the focus, enabled state and colour read below are the
      // new ones.
      TCustomMaskEdit::Dispatch(M);
      UpdateActiveBorder();
      RefreshButtonStates();
      return;
    case WM_NCPAINT:
      TCustomMaskEdit::Dispatch(M);
      // Painted after the inherited frame, which it covers.
      PaintFlatBorder(reinterpret_cast<HDC>(M.WParam));
      return;
    case CM_IMAGESETUPCHANGED:
      if (HandleAllocated()) RecreateWnd();
      return;
    case CM_FONTCHANGED:
      TCustomMaskEdit::Dispatch(M);
      if (AutoSize() && HandleAllocated()) FitHeightToFont();
      ApplyTextArea();
      return;
    case WM_SYSCOLORCHANGE:
      ResetButtonBitmapCache();
      break;
    case CM_HINTSHOW:
      ShowClippedTip(M);
      return;
    case CM_GETDATALINK:
      M.Result = reinterpret_cast<LRESULT>(FDataLink.get());
      return;
    default: break;
  }
  // Compares the text before and after the message, so that only input that really changed it
  // opens or narrows the list. Text set by the program comes by other messages and does not count.
  bool typing = M.Msg == WM_CHAR || M.Msg == WM_KEYDOWN || M.Msg == WM_PASTE || M.Msg == WM_CUT || M.Msg == WM_CLEAR;
  String before = typing ? Text() : String();
  TCustomMaskEdit::Dispatch(M);
  if (typing && Text() != before) TextEditedByUser();
  // A Backspace that empties the text offers every remembered text.
  if (M.Msg == WM_CHAR && M.WParam == 8 && Text().empty() && FMRUList->Active() && Showing() && !FDroppedDown)
    OpenMRUList();
}

// ================================================================ TDBEditEh

template <class B> void TDBEditEh::Published(B& b) {
  using C = TDBEditEh;
  // EditMask and Text can come from the field, so they have no fixed default and a Stored test
  // decides instead; Alignment is treated the same way. The plain defaults must stay in step with
  // the initial values of the class.
  PublishAnchors(b);
  b.Prop("Alignment", &C::Alignment, &C::SetAlignment).NoDefault().Stored(&C::AlignmentStored);
  b.Prop("AlwaysShowBorder", &C::AlwaysShowBorder, &C::SetAlwaysShowBorder).Default(false);
  b.Prop("AutoSelect", &C::AutoSelect, &C::SetAutoSelect).Default(true);
  PublishAutoSize(b).Default(true);
  b.Prop("BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(bsSingle);
  b.Prop("CharCase", &C::CharCase, &C::SetCharCase).Default(ecNormal);
  PublishColor(b);
  PublishCtl3D(b);
  b.Prop("DataField", &C::DataField, &C::SetDataField);
  b.Prop("DataSource", &C::DataSource, &C::SetDataSource);
  b.Prop("EditButton", &C::EditButton, &C::SetEditButton);
  b.Prop("EditButtons", &C::EditButtons, &C::SetEditButtons);
  b.Prop("EditMask", &C::EditMaskEh, &C::SetEditMaskEh).Stored(&C::EditMaskStored);
  PublishEnabled(b);
  b.Prop("Flat", &C::Flat, &C::SetFlat).Default(false);
  PublishFont(b);
  b.Prop("HighlightRequired", &C::HighlightRequired, &C::SetHighlightRequired).Default(false);
  b.Prop("MaxLength", &C::MaxLength, &C::SetMaxLength).Default(0);
  b.Prop("MRUList", &C::MRUList, &C::SetMRUList);
  PublishParentFont(b);
  PublishParentShowHint(b);
  b.Prop("ReadOnly", &C::ReadOnlyEh, &C::SetReadOnlyEh).Default(false);
  PublishShowHint(b);
  PublishTabOrder(b);
  PublishTabStop(b).Default(true);
  b.Prop("Text", &C::EditText, &C::SetEditTextEh).Stored(&C::TextStored);
  b.Prop("Tooltips", &C::Tooltips, &C::SetTooltips).Default(false);
  PublishVisible(b);
  b.Prop("WordWrap", &C::WordWrap, &C::SetWordWrap).Default(false);
  b.Prop("OnButtonClick", &C::OnButtonClick, &C::OnButtonClick);
  b.Prop("OnButtonDown", &C::OnButtonDown, &C::OnButtonDown);
  b.Prop("OnChange", &C::OnChange, &C::OnChange);
  b.Prop("OnCheckDrawRequiredState", &C::OnCheckDrawRequiredState, &C::OnCheckDrawRequiredState);
  b.Prop("OnGetImageIndex", &C::OnGetImageIndex, &C::OnGetImageIndex);
  b.Prop("OnUpdateData", &C::OnUpdateData, &C::OnUpdateData);
  PublishOnEnter(b);
  PublishOnExit(b);
  PublishOnKeyDown(b);
  PublishOnKeyPress(b);
  PublishOnKeyUp(b);
}

KELM_PUBLISH(TDBEditEh) { Published(b); }
