// The popup edit: moving the chosen control into the popup and back.
#include "editors/cxPopupEdit.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/UserTexts.h"
#include "editors/cxCanvas.h"
#include "editors/cxClasses.h"
#include "editors/cxComponent.h"
#include "editors/cxEditError.h"
#include "gui/Window.h"

// Lends a control of the programmer's choice to a popup window and hands it back when the popup
// closes. The properties hold the control and watch for its destruction; the editor does the
// moving. On opening, PreparePopup rejects a control that would contain its own editor, then
// LayoutPopup saves the control's state and moves it in. On closing, HandlePopupClosed restores it
// before the base class reacts. FSavedControlState and its flag link the two halves, so each save
// is answered by one restore. The published lists and start-up constants make the classes known to
// the framework.
template <class B> void TcxPopupEditProperties::Published(B& b) {
  using P = TcxPopupEditProperties;
  // A Stored predicate lets the object decide whether the value is written, where other entries
  // name a fixed default.
  b.Prop("Alignment", &P::Alignment, &P::SetAlignmentValue).Stored(&P::AlignmentStored);
  b.Prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  b.Prop("AutoSelect", &P::AutoSelect, &P::SetAutoSelect).Default(true);
  b.Prop("BeepOnError", &P::BeepOnError, &P::SetBeepOnError).Default(false);
  b.Prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  b.Prop("CaseInsensitive", &P::CaseInsensitive, &P::SetCaseInsensitive).Default(true);
  b.Prop("CharCase", &P::CharCase, &P::SetCharCase).Default(ecNormal);
  b.Prop("ClearKey", &P::ClearKey, &P::SetClearKey).Type("TShortCut").Default(0);
  b.Prop("EchoMode", &P::EchoMode, &P::SetEchoMode).Default(eemNormal);
  b.Prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  b.Prop("IgnoreMaskBlank", &P::IgnoreMaskBlank, &P::SetIgnoreMaskBlank).Default(false);
  b.Prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  b.Prop("ImeName", &P::ImeName, &P::SetImeName);
  b.Prop("ImmediateDropDown", &P::ImmediateDropDown, &P::SetImmediateDropDown).Default(true);
  b.Prop("ImmediatePopup", &P::ImmediatePopup, &P::SetImmediatePopup).Default(true);
  b.Prop("IncrementalSearch", &P::IncrementalSearch, &P::SetIncrementalSearch).Default(true);
  b.Prop("LookupItems", &P::LookupItems, &P::SetLookupItems);
  b.Prop("LookupItemsSorted", &P::LookupItemsSorted, &P::SetLookupItemsSorted).Default(false);
  b.Prop("MaxLength", &P::MaxLength, &P::SetMaxLength).Stored(&P::MaxLengthStored);
  b.Prop("MaskKind", &P::MaskKind, &P::SetMaskKind).Default(emkStandard);
  b.Prop("EditMask", &P::EditMask, &P::SetEditMask).Type("TcxEditMask").Stored(&P::EditMaskStored);
  b.Prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
  // Wrapped in lambdas so that the property is published as a char16_t, whatever type the
  // accessors themselves use.
  b.Prop(
       "PasswordChar", [](const P* p) { return static_cast<char16_t>(p->PasswordChar()); },
       [](P* p, char16_t c) { p->SetPasswordChar(c); })
      .Default(0);
  b.Prop("PopupAlignment", &P::PopupAlignment, &P::SetPopupAlignment).Default(taLeftJustify);
  b.Prop("PopupAutoSize", &P::PopupAutoSize, &P::SetPopupAutoSize).Default(true);
  b.Prop("PopupClientEdge", &P::PopupClientEdge, &P::SetPopupClientEdge).Default(false);
  b.Prop("PopupControl", &P::PopupControl, &P::SetPopupControl);
  b.Prop("PopupHeight", &P::PopupHeight, &P::SetPopupHeight).Default(200);
  b.Prop("PopupMinHeight", &P::PopupMinHeight, &P::SetPopupMinHeight).Default(100);
  b.Prop("PopupMinWidth", &P::PopupMinWidth, &P::SetPopupMinWidth).Default(100);
  b.Prop("PopupSizeable", &P::PopupSizeable, &P::SetPopupSizeable).Default(true);
  b.Prop("PopupSysPanelStyle", &P::PopupSysPanelStyle, &P::SetPopupSysPanelStyle).Default(false);
  b.Prop("PopupWidth", &P::PopupWidth, &P::SetPopupWidth).Default(250);
  b.Prop("ReadOnly", &P::ReadOnly, &P::SetReadOnly).Stored(&P::ReadOnlyStored);
  b.Prop("UseLeftAlignmentOnEditing", &P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing)
      .Stored(&P::UseLeftAlignmentOnEditingStored);
  b.Prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  b.Prop("OnChange", &P::OnChange, &P::SetOnChange);
  b.Prop("OnCloseQuery", &P::OnCloseQuery, &P::SetOnCloseQuery);
  b.Prop("OnCloseUp", &P::OnCloseUp, &P::SetOnCloseUp);
  b.Prop("OnEditValueChanged", &P::OnEditValueChanged, &P::SetOnEditValueChanged);
  b.Prop("OnInitPopup", &P::OnInitPopup, &P::SetOnInitPopup);
  b.Prop("OnPopup", &P::OnPopup, &P::SetOnPopup);
  b.Prop("OnValidate", &P::OnValidate, &P::SetOnValidate);
}

template <class B> void TcxPopupEdit::Published(B& b) {
  using E = TcxPopupEdit;
  PublishedEditing(b);
  b.Prop("BeepOnEnter", &E::BeepOnEnterValue, &E::SetBeepOnEnter).Default(true);
  b.Prop("Properties", &E::Properties, &E::SetProperties);
  b.Prop("Text", &TControl::Text, &TControl::SetText);
}

// The custom classes publish nothing, so a derived editor can choose for itself which properties
// to show; only the two final classes hand over a list.
KELM_PUBLISH(TcxCustomPopupEditProperties) {}
KELM_PUBLISH(TcxPopupEditProperties) { Published(b); }
KELM_PUBLISH(TcxPopupEditPopupWindow) {}
KELM_PUBLISH(TcxCustomPopupEdit) {}
KELM_PUBLISH(TcxPopupEdit) { Published(b); }

namespace {
// The comma expression runs the registration while static objects are initialised; the constant
// exists only to trigger it.
const bool gPopupEditClassesRegistered = (RegisterClasses({TcxPopupEdit::StaticClass()}), true);
}  // namespace

// ================================================================ properties

TcxCustomPopupEditProperties::TcxCustomPopupEditProperties(TPersistent* AOwner)
    : TcxCustomDropDownEditProperties(AOwner) {
  SetPopupAutoSize(true);
  // Width 250, height 200 and both minimums 100 must stay equal to the published defaults. A value
  // equal to its default is normally left out when saved, so a difference would change the size on
  // loading.
  StorePopupSize(250, 200, 100, 100);
  StorePopupSizeable(true);
}

TClass TcxCustomPopupEditProperties::GetEditorClass() { return TcxPopupEdit::StaticClass(); }

TcxPopupWindowClass TcxCustomPopupEditProperties::GetPopupFormClass() {
  // The return type is spelled out because the lambda would otherwise return the derived pointer
  // type and not match the function type wanted here.
  return [](TControl* O) -> TcxCustomEditPopupWindow* { return new TcxPopupEditPopupWindow(O); };
}

void TcxCustomPopupEditProperties::SetPopupControl(TControl* Value) {
  if (Value == FPopupControl) return;
  // The former control is no longer watched: its later destruction must not clear this one.
  if (FPopupControl) Watcher()->Unwatch(FPopupControl);
  FPopupControl = Value;
  // Watching leads to WatchedComponentRemoved, which keeps the pointer from outliving the control.
  // Null is allowed and simply clears the choice.
  if (Value) Watcher()->Watch(Value);
}

void TcxCustomPopupEditProperties::WatchedComponentRemoved(TComponent* AComponent) {
  TcxCustomDropDownEditProperties::WatchedComponentRemoved(AComponent);
  // Clears the field directly instead of through SetPopupControl, which would call Unwatch on a
  // component that is already going away.
  if (AComponent == FPopupControl) FPopupControl = nullptr;
}

void TcxCustomPopupEditProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomPopupEditProperties*>(Source);
  // A source of another kind has no popup control to copy, so the base class alone decides what to
  // do with it.
  if (!s) return TcxCustomDropDownEditProperties::Assign(Source);
  BeginUpdate();
  // Ends the update on every way out, also when an assignment throws.
  TScopeExit end([this] { EndUpdate(); });
  TcxCustomDropDownEditProperties::Assign(Source);
  // Only the pointer is copied: afterwards both property objects name the same control, and each
  // watches it.
  SetPopupControl(s->PopupControl());
}

TcxPopupEditProperties::TcxPopupEditProperties(TPersistent* AOwner) : TcxCustomPopupEditProperties(AOwner) {
  SetImmediateDropDown(true);
  SetImmediatePopup(true);
}

// ================================================================ window

void TcxPopupEditPopupWindowViewInfo::PaintBorder(TcxCanvas* C, TRect& R) {
  // Only the non-native 3D frame is drawn here; other borders stay with the base class.
  if (NativeLook || BorderKind != epbsFrame3D) return TcxCustomEditPopupWindowViewInfo::PaintBorder(C, R);
  // Four pixels whatever the client edge says.
  C->DrawShadedFrame(R, cl3DLight, cl3DDkShadow, cxBordersAll, 1);
  InflateRect(R, -1, -1);
  C->DrawShadedFrame(R, clBtnHighlight, clBtnShadow, cxBordersAll, 1);
  InflateRect(R, -1, -1);
  C->DrawBorderStrips(R, clInactiveBorder, 1, cxBordersAll);
  InflateRect(R, -1, -1);
  C->DrawBorderStrips(R, clBtnFace, 1, cxBordersAll);
  // R comes back as the area inside the border, one pixel smaller on each side per ring:
  // 0,0,100,80 becomes 4,4,96,76.
  InflateRect(R, -1, -1);
}

TcxPopupEditPopupWindow::TcxPopupEditPopupWindow(TControl* AOwnerControl) : TcxCustomEditPopupWindow(AOwnerControl) {
  // While the base constructor runs, a virtual call cannot reach this class's CreateViewInfo, so
  // the view info with the four-ring border is put in place here.
  ResetPaintInfo(new TcxPopupEditPopupWindowViewInfo);
}

// ================================================================ editor

TcxCustomPopupEdit::TcxCustomPopupEdit(TComponent* AOwner) : TcxCustomPopupEdit(AOwner, false) {}

TcxCustomPopupEdit::TcxCustomPopupEdit(TComponent* AOwner, bool AInPlace)
    : TcxCustomDropDownEdit(AOwner, AInPlace, TDeferInitialize{}) {
  // Held back from the base constructor by TDeferInitialize, because virtual calls made there
  // would not yet reach the overrides of this class.
  InitializeEdit();
}

// Passes the deferral on without initialising; a derived class that uses this constructor calls
// InitializeEdit in its own body.
TcxCustomPopupEdit::TcxCustomPopupEdit(TComponent* AOwner, bool AInPlace, TDeferInitialize D)
    : TcxCustomDropDownEdit(AOwner, AInPlace, D) {}

TcxCustomPopupEdit::~TcxCustomPopupEdit() {
  // An editor destroyed with its popup open first returns the control to its former parent, so it
  // is not left behind in the popup.
  if (IsPopupOpen()) RestorePopupControl();
}

TClass TcxCustomPopupEdit::GetPropertiesClass() { return TcxCustomPopupEditProperties::StaticClass(); }
TClass TcxPopupEdit::GetPropertiesClass() { return TcxPopupEditProperties::StaticClass(); }

void TcxCustomPopupEdit::ClosePopupLater(TObject*, TcxPopupCloseReason Reason) {
  LastCloseReason = Reason;
  // Posted, not sent, so that an event handler of the control inside the popup can finish before
  // the popup closes. Without a window handle only the reason is recorded.
  if (PopupForm() && PopupForm()->HandleAllocated()) PostMessage(PopupForm()->Handle(), DM_CLOSEPOPUP, 0, 0);
}

void TcxCustomPopupEdit::CheckPopupControlCycle() {
  TControl* c = PopupProperties()->PopupControl();
  if (!c) return;
  // The popup cannot hold itself, the editor or a parent of the editor, as the window tree would
  // then loop. With a form holding a panel that holds the editor, choosing the panel matches at
  // the first parent and throws.
  bool cycle = c == PopupForm() || c == this;
  for (TWinControl* p = Parent(); p && !cycle; p = p->Parent()) cycle = c == p;
  if (cycle) throw EcxEditError(TranslateLibraryString(SEditCircularReference));
}

void TcxCustomPopupEdit::PreparePopup() {
  // Comes first, so that a wrong control throws before the base class has prepared anything.
  CheckPopupControlCycle();
  TcxCustomDropDownEdit::PreparePopup();
}

TWinControl* TcxCustomPopupEdit::GetPopupFocusTarget() {
  // Null when there is no control or when it has no window of its own and so cannot take the
  // focus.
  return dynamic_cast<TWinControl*>(PopupProperties()->PopupControl());
}

void TcxCustomPopupEdit::GetPopupContentSize(TSize& Size) {
  TControl* c = PopupProperties()->PopupControl();
  // The control's current size decides the size of the content, so this must be asked before the
  // control is stretched over the popup.
  Size = c ? TSize{c->Width(), c->Height()} : TSize{0, 0};
}

void TcxCustomPopupEdit::PlacePopupContent(const TRect& R) {
  if (TControl* c = PopupProperties()->PopupControl()) c->SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

void TcxCustomPopupEdit::SavePopupControlState() {
  TControl* c = PopupProperties()->PopupControl();
  if (!c) return;
  FSavedControlState.Align = c->Align();
  // A form loses its border before its bounds are read, and RestorePopupControl sets the bounds
  // before the border returns, so both steps deal with the borderless form.
  if (auto* f = dynamic_cast<TCustomForm*>(c)) {
    FSavedControlState.BorderStyle = f->BorderStyle();
    f->SetBorderStyle(bsNone);
  }
  FSavedControlState.Bounds = c->BoundsRect();
  FSavedControlState.Parent = c->Parent();
  FSavedControlState.Visible = c->Visible();
  FControlSaved = true;
}

void TcxCustomPopupEdit::RestorePopupControl() {
  TControl* c = PopupProperties()->PopupControl();
  // Without a saved state nothing happens, so a second call, such as from the destructor after a
  // normal close, does no harm.
  if (!c || !FControlSaved) return;
  FControlSaved = false;
  const TcxPopupControlState& s = FSavedControlState;
  // Hidden during the move so that the steps in between do not show. The old alignment goes in
  // before the bounds, because alClient would let the parent dictate them, and the old visibility
  // comes last.
  c->SetVisible(false);
  c->SetParent(s.Parent);
  c->SetAlign(s.Align);
  c->SetBoundsRect(s.Bounds);
  if (auto* f = dynamic_cast<TCustomForm*>(c)) f->SetBorderStyle(s.BorderStyle);
  c->SetVisible(s.Visible);
}

void TcxCustomPopupEdit::LayoutPopup() {
  TControl* c = PopupProperties()->PopupControl();
  // A repeated layout while the popup is open must not save again, or the popup itself would be
  // recorded as the control's former parent.
  if (!FControlSaved) SavePopupControlState();
  c->SetParent(PopupForm());
  c->SetVisible(true);
  TcxCustomDropDownEdit::LayoutPopup();
  // Set only after the base layout, so that the control still has its own size while the popup is
  // being measured.
  c->SetAlign(alClient);
}

void TcxCustomPopupEdit::HandlePopupClosed(TObject* Sender) {
  // By the time the base class handles the closing, the control is back with its former parent.
  RestorePopupControl();
  TcxCustomDropDownEdit::HandlePopupClosed(Sender);
}

void RegisterPopupEditProperties() {
  static bool done = false;
  // Guards against a second registry entry when the function is called again after the start-up
  // constant below has run it.
  if (done) return;
  done = true;
  EditPropertiesRegistry()->RegisterEntry(
      TcxPopupEditProperties::StaticClass(),
      TranslateLibraryString("PopupEdit|Represents an edit control with a dropdown list"));
}

namespace {
const bool gPopupEditRegistered = (RegisterPopupEditProperties(), true);
}  // namespace
