// The editor base: construction, the value flow (set, store, validate, post, revert), the
// change events, keys, focus, buttons, the view update, in-place activation and streaming.
#include "editors/cxCustomEdit.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/Reader.h"
#include "core/Scope.h"
#include "core/UserTexts.h"
#include "core/Writer.h"
#include "editors/cxCanvas.h"
#include "editors/cxClasses.h"
#include "editors/cxControlScrollBars.h"
#include "editors/cxControlUtils.h"
#include "editors/cxEditRoutines.h"
#include "editors/cxEditViewInfo.h"
#include "editors/cxObjectLinks.h"
#include "editors/cxTimer.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/Messages.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "gui/WinUser.h"

#include <typeinfo>

// Carries an editor's value from a key press or an assignment to the place where it is stored. A
// typed change raises FChangedSinceEnter; Enter and the loss of focus send the text through
// VerifyEditValue and then CommitEditValue, which gives the value to the data binding or, in
// place, to OnInplacePost, while Escape leads to RevertEditValue. Values set from code pass
// through StoreEditValue. ActiveProperties prefers the repository item's settings to the editor's
// own. Event handlers may free the editor, so many methods hold a TcxObjectLinkScope and test
// Alive before touching a member again. InitializeEdit has to run before the rest is used.
KELM_PUBLISH(TcxCustomEdit) { Published(b); }

// ================================================================ TcxCustomEditData

TcxCustomEditData::TcxCustomEditData(TcxCustomEdit* AEdit) : Edit(AEdit) {
  // The data can outlive its editor, since StartInPlaceEditing hands it back to the caller. The
  // notificator sets Edit to null when the editor goes, and RequestReset tests for that.
  FNotificator = std::make_unique<TcxFreeNotificator>(nullptr);
  FNotificator->SetOnComponentRemoved(TcxComponentRemovedEvent::Lambda([this](TComponent* c) {
    if (c == Edit) Edit = nullptr;
  }));
  if (Edit) FNotificator->Watch(Edit);
  RequestReset();
}

TcxCustomEditData::~TcxCustomEditData() = default;

void TcxCustomEditData::RequestReset() {
  // The request may have to wait. Data just made in StartInPlaceEditing is not yet the editor's
  // FEditData, so CheckEditDataReset returns at once and the flag stays up; the second check,
  // after FEditData is assigned, does the reset and clears it.
  ResetPending = true;
  if (Edit) Edit->CheckEditDataReset(this);
}

// ================================================================ TcxEditChangeEventsCatcher

void TcxEditChangeEventsCatcher::Lock(bool ALock, bool Fire) {
  if (ALock) {
    // Just the outermost lock forgets what was pending; a nested lock keeps the changes already
    // noted by the outer one.
    if (FLockCount == 0) ChangePending = EditValueChangedPending = false;
    ++FLockCount;
    return;
  }
  // An unlock without a lock is ignored, and a nested unlock never fires, whatever its Fire
  // argument says. With lock, lock, unlock(true), unlock(false) the count goes 1, 2, 1, 0 and no
  // event is raised.
  if (FLockCount <= 0 || --FLockCount > 0 || !Fire) return;
  if (!ChangePending && !EditValueChangedPending) return;
  if (FEdit->IsLoading() || FEdit->IsShuttingDown()) return;
  // This catcher belongs to the editor, so a handler that frees the editor frees the catcher too.
  // Alive must therefore be tested before EditValueChangedPending is read.
  TcxObjectLinkScope link(FEdit);
  if (ChangePending && FEdit->HasChangeHandlers()) FEdit->FireChange();
  if (link.Alive() && EditValueChangedPending && FEdit->HasEditValueChangedHandlers()) FEdit->FireEditValueChanged();
}

// ================================================================ construction

void IcxCustomInnerEdit::ReadEditText(String& Text) { Text = VarToStr(GetEditValue()); }

TcxCustomEdit::TcxCustomEdit(TComponent* AOwner) : TcxCustomEdit(AOwner, false) {}

TcxCustomEdit::TcxCustomEdit(TComponent* AOwner, bool AInPlace)
    : TcxContainer(AOwner, &MakeEditStyle, new TcxCustomEditViewInfo), FInPlace(AInPlace) {
  InitializeEdit();
}

// Leaves InitializeEdit to the caller. Until it has run, the properties, the data binding and the
// event catcher are null, and most methods use them without a test. A call made inside a base
// constructor reaches the base's own virtual methods, not a descendant's.
TcxCustomEdit::TcxCustomEdit(TComponent* AOwner, bool AInPlace, TDeferInitialize)
    : TcxContainer(AOwner, &MakeEditStyle, new TcxCustomEditViewInfo), FInPlace(AInPlace) {}

void RegisterEditCursorOnce();

void TcxCustomEdit::InitializeEdit() {
  RegisterEditCursorOnce();
  TRestore<bool> creating(FHandleRequestGuard, true);  // no handle is asked for while the parts are made
  // The order of the steps below counts. The catcher and the properties come first, because the
  // view info class is asked of the properties, and SetEditValue(Null()) further down uses both
  // when it signals a change.
  FChangeEventsCatcher = std::make_unique<TcxEditChangeEventsCatcher>(this);
  FProperties.reset(static_cast<TcxCustomEditProperties*>(GetPropertiesClass()->Create(this)));
  // The properties name the view info class of the family.
  ReplacePaintInfo(CreateViewInfo());
  CacheContentParameters();
  SetControlStyle(ControlStyle() + csCaptureMouse + csSetCaption);
  SetTabStop(true);
  FInnerEdit = QueryInnerEdit();
  if (FInnerEdit) {
    SetUpInnerEdit();
    SetHostedControl(FInnerEdit->HostedControl());
  }
  MarkReplicatable();
  FDataBinding.reset(GetDataBindingClass()(this));
  FDataBinding->CreateProvider();
  FAutoSize = !FInPlace;
  FCapturedButton = -1;
  SetEditValue(Null());
  FValidationLock = 0;
  AttachPropertiesHandler();
  if (FInPlace) {
    // In place, the editor asks to receive these keys itself. Tab is added just for an editor that
    // has no inner edit.
    TcxWantedKeys keys = WantedKeys() + wkAll + wkArrows;
    if (!InnerEditClass()) keys += wkTab;
    SetWantedKeys(keys);
  }
  FDoubleClickTimer = std::make_unique<TcxTimer>(nullptr);
  FDoubleClickTimer->SetEnabled(false);
  FDoubleClickTimer->SetInterval(GetDoubleClickTime());
  FDoubleClickTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomEdit::DoubleClickTimerTick));
  if (!FInPlace) FProperties->SetDefaultValuesProvider(FDataBinding->ProviderInterface());
  ViewInfo()->Edit = this;
  if (FInnerEdit) FInnerEdit->SetParent(this);
  FFirstParentPending = true;
}

TcxCustomEdit::~TcxCustomEdit() {
  Destroying();
  FDoubleClickTimer.reset();
  if (FRepositoryItem) FRepositoryItem->DetachListener(this);
  FInnerEdit = nullptr;
  DetachPropertiesHandler();
  // The properties hold an interface that belongs to the binding, so they let go of it before the
  // binding is freed on the next line.
  if (!FInPlace) FProperties->DropDefaultValuesProvider();
  FDataBinding.reset();
  FModifiedStack.clear();
  FProperties.reset();
  FChangeEventsCatcher.reset();
}

void TcxCustomEdit::AttachPropertiesHandler() {
  FProperties->ChangedHandler = TNotifyEvent(this, &TcxCustomEdit::ApplyPropertiesChange);
}

void TcxCustomEdit::DoubleClickTimerTick(TObject*) { FDoubleClickTimer->SetEnabled(false); }

TClass TcxCustomEdit::GetPropertiesClass() { return TcxCustomEditProperties::StaticClass(); }

TcxEditDataBindingClass TcxCustomEdit::GetDataBindingClass() {
  return [](TcxCustomEdit* E) { return new TcxEditDataBinding(E); };
}

TcxContainerStyleClass TcxCustomEdit::GetStyleClass() { return Properties()->GetStyleClass(); }

TcxContainerViewInfo* TcxCustomEdit::CreateViewInfo() { return Properties()->GetViewInfoClass()(); }

TcxCustomEditViewInfo* TcxCustomEdit::ViewInfo() const { return static_cast<TcxCustomEditViewInfo*>(PaintInfo()); }

TcxCustomEditProperties* TcxCustomEdit::ActiveProperties() const {
  if (!FRepositoryItem) return FProperties.get();
  TcxCustomEditProperties* p = FRepositoryItem->Properties();
  // A data-bound editor imposes its field defaults on the shared properties.
  if (FDataBinding && p->DefaultValuesProvider() != FDataBinding->ProviderInterface())
    p->SetDefaultValuesProvider(FDataBinding->ProviderInterface());
  return p;
}

IcxCustomInnerEdit* TcxCustomEdit::QueryInnerEdit() {
  TcxCustomInnerEditClass cls = InnerEditClass();
  return cls ? cls(this) : nullptr;
}

void TcxCustomEdit::SetUpInnerEdit() {
  FInnerEdit->SetOnChange(TNotifyEvent(this, &TcxCustomEdit::InnerEditChanged));
  if (TWinControl* c = FInnerEdit->HostedControl()) c->SetParentShowHint(false);
}

void TcxCustomEdit::MarkReplicatable() {
  std::function<void(TControl*)> mark = [&](TControl* c) {
    c->SetControlStyle(c->ControlStyle() + csReplicatable);
    if (auto* w = dynamic_cast<TWinControl*>(c))
      for (int i = 0; i < w->ControlCount(); ++i) mark(w->Controls(i));
  };
  mark(this);
}

// ================================================================ published accessors

int TcxCustomEdit::Height() const {
  // Asking for the height may create the window, which is why the const is cast away. Layout code
  // such as AdjustHostedBounds reads TcxContainer::Height() instead and so avoids that side
  // effect.
  const_cast<TcxCustomEdit*>(this)->CreateHandleIfParented();
  return TcxContainer::Height();
}

void TcxCustomEdit::SetAutoSize(bool Value) {
  // An in-place editor starts with auto size off, set in InitializeEdit, and stays that way: the
  // request is dropped.
  if (Value == FAutoSize || FInPlace) return;
  FAutoSize = Value;
  if (!Value) return;
  CreateHandleIfParented();
  AdjustHostedBounds();
  UpdateViewAtCursor();
}

Variant TcxCustomEdit::EditValue() const { return FEditValue; }

bool TcxCustomEdit::EditValueNeedsStoring() const { return !VarIsNull(FEditValue); }

void TcxCustomEdit::DefineProperties(TFiler* Filer) {
  TcxContainer::DefineProperties(Filer);
  // A size is written just when it is not computed. With auto size on and a fixed button layout
  // the height is left out and the width is stored; with eblAutoWidth as well, neither is.
  Filer->DefineProperty(
      "Height", [this](TReader* R) { SetHeight(static_cast<int>(R->ReadInteger())); },
      [this](TWriter* W) { W->WriteInteger(Height()); }, !AutoSizeEnabled());
  Filer->DefineProperty(
      "Width", [this](TReader* R) { SetWidth(static_cast<int>(R->ReadInteger())); },
      [this](TWriter* W) { W->WriteInteger(Width()); }, !(AutoSizeEnabled() && AutoWidthEnabled()));
}

bool TcxCustomEdit::AutoWidthEnabled() { return ActiveProperties()->ButtonLayout() == eblAutoWidth; }

// ================================================================ setting and storing the value

void TcxCustomEdit::SetEditValue(const Variant& Value) {
  if (FEditValueAssignmentLock > 0) return;
  // Clicks are held back while the value is set from code, so a descendant that reports the new
  // value as a click raises none. ChangeEditValue is the same path without this lock.
  LockClick(true);
  TScopeExit unlock([this] { LockClick(false); });
  if (FUserChangeMode && !RequestEditing()) return;
  StoreEditValue(Value);
}

void TcxCustomEdit::ChangeEditValue(const Variant& Value) {
  if (FEditValueAssignmentLock > 0) return;
  if (FUserChangeMode && !RequestEditing()) return;
  StoreEditValue(Value);
}

void TcxCustomEdit::StoreEditValue(const Variant& Value) {
  if (FUserChangeMode && !RequestEditing()) return;
  TcxCustomEditProperties* p = ActiveProperties();
  // Values that cannot be compared count as unchanged here, so no event is raised from this method
  // for them. SignalChange raises the value event for such properties instead.
  const bool changed = p->CanCompareEditValues() && !VarEqualsExact(FEditValue, Value);
  FEditValue = Value;
  ShowEditValue();
  // In user mode the new value counts as an edit still to be validated and posted. Otherwise it is
  // taken as the given value and both modified flags are cleared.
  if (FUserChangeMode) SetChangedSinceEnter(true);
  else SetValueModified(false);
  if (!changed) return;
  SignalEditValueChanged();
  // The value event comes first, then the change event. SignalChange does not raise the value
  // event a second time, as it does so just for properties that cannot compare values, and those
  // have returned above.
  if (!ActiveProperties()->SeparatesChangeEvents()) SignalChange();
}

void TcxCustomEdit::ClearValue() { SetEditValue(Null()); }

void TcxCustomEdit::GetCurrentEditValue(Variant& Value) {
  // While an edit is pending, the value is taken from what the editor shows. Once it has been
  // validated, or the focus is gone, FEditValue is up to date.
  if (Focused() && !FValueValidated && FChangedSinceEnter) GetEditingValue(Value);
  else Value = FEditValue;
}

void TcxCustomEdit::PrepareValueForEditing(const Variant& Value, Variant& EditingValue, bool Focused) {
  ActiveProperties()->PrepareDisplayValue(Value, EditingValue, Focused);
}

void TcxCustomEdit::ApplyDisplayValueKeepingFlags(const Variant& DisplayValue) {
  // Storing a value outside user mode clears both modified flags, as StoreEditValue shows. Keeping
  // them lets ProcessKeyDown still see the change in PostAllowed after a successful validation and
  // post it.
  PushModifiedFlags();
  TryFinally([&] { ApplyDisplayValue(DisplayValue); }, [&] { PopModifiedFlags(); });
}

// ================================================================ change notifications

bool TcxCustomEdit::HasChangeHandlers() {
  return static_cast<bool>(FProperties->OnChange) || static_cast<bool>(ActiveProperties()->OnChange);
}
bool TcxCustomEdit::HasEditValueChangedHandlers() {
  return static_cast<bool>(FProperties->OnEditValueChanged) ||
         static_cast<bool>(ActiveProperties()->OnEditValueChanged);
}
bool TcxCustomEdit::HasValidateHandlers() {
  return static_cast<bool>(FProperties->OnValidate) || static_cast<bool>(ActiveProperties()->OnValidate);
}

void TcxCustomEdit::FireChange() {
  // The handler of the editor's own properties runs first, even while a repository item is in
  // force, and the item's handler after it. The first one may free the editor or take the item
  // away, so both are looked at again in between.
  TcxObjectLinkScope link(this);
  if (FProperties->OnChange) FProperties->OnChange(this);
  if (link.Alive() && FRepositoryItem && FRepositoryItem->Properties()->OnChange)
    FRepositoryItem->Properties()->OnChange(this);
}

void TcxCustomEdit::FireEditValueChanged() {
  TcxObjectLinkScope link(this);
  if (FProperties->OnEditValueChanged) FProperties->OnEditValueChanged(this);
  if (link.Alive() && FRepositoryItem && FRepositoryItem->Properties()->OnEditValueChanged)
    FRepositoryItem->Properties()->OnEditValueChanged(this);
}

void TcxCustomEdit::FirePopupClosed(TcxPopupCloseReason Reason) {
  if (FProperties->OnClosePopup) FProperties->OnClosePopup(this, Reason);
  if (FRepositoryItem && FRepositoryItem->Properties()->OnClosePopup)
    FRepositoryItem->Properties()->OnClosePopup(this, Reason);
}

void TcxCustomEdit::FireValidate(Variant& DisplayValue, String& ErrorText, bool& Error) {
  if (FProperties->OnValidate) FProperties->OnValidate(this, DisplayValue, ErrorText, Error);
  if (FRepositoryItem && FRepositoryItem->Properties()->OnValidate)
    FRepositoryItem->Properties()->OnValidate(this, DisplayValue, ErrorText, Error);
}

void TcxCustomEdit::FireValidateEvents(Variant& DisplayValue, String& ErrorText, bool& Error) {
  if (!HasValidateHandlers()) return;
  const Variant copy = DisplayValue;
  FireValidate(DisplayValue, ErrorText, Error);
  // The handler reported an error but left DisplayValue alone. It may have changed the editor's
  // text directly: with "abc" typed and "0" put in by the handler, DisplayValue becomes "0", so a
  // caller that shows it again after the error does not bring "abc" back.
  if (Error && VarToStr(DisplayValue) == VarToStr(copy)) {
    String shown;
    ReadDisplayText(shown);
    DisplayValue = shown;
  }
}

namespace {
// Runs a change event of an in-place editor with its modified flags set and restored after.
template <class F> void WithInPlaceFlags(TcxCustomEdit* E, bool InPlace, F&& Fire) {
  if (!InPlace) return Fire();
  // The handler of an in-place editor sees it as changed, even when the value came from code.
  // Afterwards the two flags return to what they were.
  E->PushModifiedFlags();
  E->SetChangedSinceEnter(true);
  TryFinally(Fire, [E] { E->PopModifiedFlags(); });
}
}  // namespace

void TcxCustomEdit::SignalChange() {
  if (IsLoading() || IsShuttingDown()) return;
  if (HasChangeHandlers()) {
    if (FChangeEventsCatcher->IsLocked()) {
      FChangeEventsCatcher->ChangePending = true;
    } else {
      TcxObjectLinkScope link(this);
      WithInPlaceFlags(this, FInPlace, [this] { FireChange(); });
      // The lines below use the properties, which are gone if a handler freed the editor.
      if (!link.Alive()) return;
    }
  }
  TcxCustomEditProperties* p = ActiveProperties();
  // Properties that cannot compare values have no test for a real change, so each change event
  // brings a value event along, unless the properties keep the two apart.
  if (!p->SeparatesChangeEvents() && !p->CanCompareEditValues()) SignalEditValueChanged();
}

void TcxCustomEdit::SignalEditValueChanged() {
  if (IsLoading() || IsShuttingDown() || !HasEditValueChangedHandlers()) return;
  // Under a lock the event is just noted; however many changes follow, one event is raised at the
  // final unlock.
  if (FChangeEventsCatcher->IsLocked()) FChangeEventsCatcher->EditValueChangedPending = true;
  else WithInPlaceFlags(this, FInPlace, [this] { FireEditValueChanged(); });
}

void TcxCustomEdit::MarkChangedAndClick() {
  SetChangedSinceEnter(true);
  if (FClickLock == 0) Click();
}

void TcxCustomEdit::LockChangeEvents(bool Lock, bool FireOnUnlock) { FChangeEventsCatcher->Lock(Lock, FireOnUnlock); }

void TcxCustomEdit::LockClick(bool Lock) {
  if (Lock) ++FClickLock;
  else if (FClickLock > 0) --FClickLock;
}

void TcxCustomEdit::LockEditValueAssignment(bool Lock) {
  if (Lock) ++FEditValueAssignmentLock;
  else if (FEditValueAssignmentLock > 0) --FEditValueAssignmentLock;
}

// Calls nest, as the flags go on a stack, and each push needs a pop on every path that leaves the
// editor alive. FValueValidated is not part of the saved state.
void TcxCustomEdit::PushModifiedFlags() { FModifiedStack.emplace_back(FValueModified, FChangedSinceEnter); }

void TcxCustomEdit::PopModifiedFlags() {
  if (FModifiedStack.empty()) return;
  FValueModified = FModifiedStack.back().first;
  FChangedSinceEnter = FModifiedStack.back().second;
  FModifiedStack.pop_back();
}

void TcxCustomEdit::SetValueModified(bool Value) {
  FValueModified = Value;
  // A value that is not modified cannot have been changed since the focus came in.
  // SetChangedSinceEnter(true) keeps the same rule from the other side by raising FValueModified.
  if (!Value) FChangedSinceEnter = false;
}

void TcxCustomEdit::SetChangedSinceEnter(bool Value) {
  FChangedSinceEnter = Value;
  if (!Value) return;
  // A new change makes an earlier validation worthless. With this flag left up, VerifyEditValue
  // would return early and the new text would never be taken.
  FValueValidated = false;
  FValueModified = true;
}

void TcxCustomEdit::InnerEditChanged(TObject*) {
  // Through the setter: a text typed after a validation is not validated yet, so an amount
  // typed again after one was taken would otherwise be dropped at the exit.
  if (Focused()) SetChangedSinceEnter(true);
  SignalChange();
}

// ================================================================ editing, validation, posting

bool TcxCustomEdit::ValueModifiable() {
  TcxCustomEditProperties* p = ActiveProperties();
  // The order sets who decides: in place the properties alone; otherwise a read-only setting that
  // was assigned explicitly, which outranks the data; and last the data binding's provider.
  // Without a provider the value may be changed.
  if (FInPlace) return p->ValueModifiableInPlace();
  if (p->AssignedValues()->ReadOnly()) return !p->ReadOnly();
  IcxEditDefaultValuesProvider* d = FDataBinding->ProviderInterface();
  return !d || (d->IsEditable() && d->CanChangeValue());
}

bool TcxCustomEdit::RequestEditing() {
  if (!EditingAllowed()) return false;
  // Permission is asked once per edit. When the binding already counts the editor as changed,
  // neither OnEditing nor the data is asked again.
  if (FDataBinding->EditorChangedSinceEnter()) return true;
  TRestore<bool> requesting(FInEditingRequest, true);
  bool result = ValueModifiable();
  // Values assigned from OnEditing are ignored in both modes: an assignment there would ask
  // for editing again from inside the request.
  LockEditValueAssignment(true);
  TScopeExit unlock([this] { LockEditValueAssignment(false); });
  // The handler can turn the permission down but is not called to overrule a refusal. The data
  // binding is asked last, so a veto here leaves the data untouched.
  if (result && OnEditing) OnEditing(this, result);
  if (!FInPlace && result) result = FDataBinding->RequestEdit();
  return result;
}

bool TcxCustomEdit::PostAllowed() { return FChangedSinceEnter && !IsInDesigner(); }

bool TcxCustomEdit::VerifyEditValue(bool RaiseOnError) {
  // True means there is nothing to object to, not that a check took place: an unchanged or already
  // validated value, or a locked validation, passes straight through.
  if (!FChangedSinceEnter || FValueValidated || FValidationLock != 0) return true;
  String text;
  ReadDisplayText(text);
  Variant display = text;
  bool error = false;
  String errorText;
  TcxCustomEditProperties* p = ActiveProperties();
  if (p->CanValidate()) p->CheckDisplayValue(display, errorText, error, this);
  if (error) {
    TryFinally(
        [&] {
          if (!RaiseOnError) return;
          ReportValidationError(errorText);
          // Reached just with an empty error text, because ReportValidationError throws when there
          // is a message to show.
          Application->ProcessMessages();
        },
        [&] {
          String shown;
          ReadDisplayText(shown);
          // This part runs after a thrown error too. The check may have replaced the display
          // value, and it is written back just when it differs from the text on screen.
          if (VarToStr(display) != shown) PutDisplayValue(display);
          if (Visible()) {
            SelectWholeText();
            if (!IsInnerEditShown()) DisplayUpdated();
          }
        });
    return false;
  }
  // A refused edit is not a validation error. The method returns true and the stored value stays
  // as it was.
  if (FUserChangeMode && !RequestEditing()) return true;
  ApplyDisplayValueKeepingFlags(display);
  if (!FInPlace && !Focused()) FChangedSinceEnter = false;
  FValueValidated = true;
  return true;
}

void TcxCustomEdit::ReportValidationError(const String& ErrorText) {
  if (!Focused() && Visible()) {
    // DoEnter, ExitProcessing and HandleFocusChange look at this guard. Without it, the returning
    // focus would count as a new entry, which takes a new FValueOnEnter and clears the pending
    // change.
    TRestore<bool> guard(FErrorFocusGuard, true);
    if (FInnerEdit) FInnerEdit->SafelySetFocus();
    else if (CanFocus()) SetFocus();
  }
  if (Visible()) SelectWholeText();
  if (ActiveProperties()->BeepOnError()) MessageBeep(0);
  // An empty text means focus, selection and beep without an exception. CommitEditValue relies on
  // that when it has an exception of its own to pass on.
  if (!ErrorText.empty()) throw EcxEditValidationError(ErrorText);
}

void TcxCustomEdit::CommitEditValue(bool Validate) {
  if (Validate) {
    // With user mode off, VerifyEditValue takes the value without asking for editing again.
    // Callers that have just validated pass false and skip this step.
    TRestore<bool> user(FUserChangeMode, false);
    if (!VerifyEditValue(true)) return;
  }
  try {
    BeginPosting();
    // Ends the posting when the store throws as well, before the handler below runs.
    TScopeExit end([this] { EndPosting(); });
    if (FInPlace) {
      if (OnInplacePost) OnInplacePost(this);
      SetValueModified(false);
    } else {
      FDataBinding->StoreValue(FEditValue);
    }
  } catch (...) {
    // The store failed: the user sees where (no state is restored here).
    if (!FInPlace) ReportValidationError(String());
    // Passes on the original exception; the empty text above made sure that ReportValidationError
    // did not throw one in its place.
    throw;
  }
}

bool TcxCustomEdit::ValidateAndShow() {
  FUserChangeMode = false;
  bool result = false;
  TryFinally([&] { result = VerifyEditValue(true); },
             [&] {
               if (!result) return;
               ShowEditValue();
               // Set after ShowEditValue on purpose: a change reported by the inner edit while the
               // text is shown goes through SetChangedSinceEnter, which clears this flag.
               FValueValidated = true;
             });
  return result;
}

void TcxCustomEdit::RevertEditValue() {
  TcxCustomEditProperties* p = ActiveProperties();
  if (!FChangedSinceEnter || !p->SupportsEscapeReset()) return;
  // Whether to post is decided while the change is still there: the reset clears it.
  const bool post = p->ImmediatePost() && PostAllowed();
  // Putting the old value back and posting it can signal several changes. Under the lock they come
  // out as at most one change event and one value event, after everything is done.
  LockChangeEvents(true);
  TryFinally(
      [&] {
        FChangedSinceEnter = false;
        Variant v = FValueOnEnter;
        // A bound editor goes back to what the data holds now, which need not be the value it had
        // when the focus came in.
        if (IsStorageBound()) FDataBinding->ReadStoredValue(v);
        ChangeEditValue(v);
        SetValueModified(true);
        SelectWholeText();
        if (post) CommitEditValue(false);
      },
      [&] { LockChangeEvents(false, true); });
}

bool TcxCustomEdit::IsReadOnlyOrNoData() { return ActiveProperties()->ReadOnly() || !FDataBinding->IsDataPresent(); }

bool TcxCustomEdit::IsStorageBound() {
  IcxEditDefaultValuesProvider* d = FDataBinding->ProviderInterface();
  // An editor without a provider counts as not bound.
  return d && d->IsStorageBound();
}

bool TcxCustomEdit::IsPaintingCopy() { return IsStorageBound() && ControlState().Contains(csPaintCopy); }

bool TcxCustomEdit::InnerEditMissing() {
  // True as well for an editor whose inner edit is still to be made. MakeViewData then passes no
  // editor to the view data, which matters for the call from InitializeEdit that comes before
  // QueryInnerEdit.
  return ComponentState().Contains(csDestroying) || (InnerEditClass() && !FInnerEdit);
}

bool TcxCustomEdit::AcceptsCharacter(Char C) {
  IcxEditDefaultValuesProvider* d = ActiveProperties()->DefaultValuesProvider();
  return !d || d->AcceptsChar(C);
}

// Where the display does not depend on the focus, the editor counts as focused at all times.
bool TcxCustomEdit::IsEditFocusedForDisplay() { return !ActiveProperties()->DisplayDependsOnFocus() || Focused(); }

bool TcxCustomEdit::CanUseMouseWheel(TShiftState Shift) {
  return !FInPlace || ActiveProperties()->WheelAllowed() || Shift.Contains(ssCtrl);
}

void TcxCustomEdit::SetTransparentMode(bool Value) {
  if (FTransparentMode == Value) return;
  FTransparentMode = Value;
  UpdateViewAtCursor();
}

void TcxCustomEdit::UpdateInnerReadOnly() {
  if (InnerEditMissing() || !FInnerEdit) return;
  FInnerEdit->SetReadOnly(IsReadOnlyOrNoData());
}

void TcxCustomEdit::CheckEditDataReset(TcxCustomEditData* Data) {
  if (Data != FEditData || !Data->ResetPending) return;
  ResetEditData();
  Data->ResetPending = false;
}

// ================================================================ properties and repository items

void TcxCustomEdit::ApplyPropertiesChange(TObject*) {
  // The new settings may refuse a text the old ones accepted, so it has to be validated again.
  FValueValidated = false;
  UpdateInnerReadOnly();
  // An edit pending in an editor that has become read-only is given up: with the flag down,
  // leaving it neither validates nor posts.
  if (FChangedSinceEnter && IsReadOnlyOrNoData()) FChangedSinceEnter = false;
  if (ActiveProperties()->Transparent()) SetTransparentMode(true);
  UpdateViewAtCursor();
}

bool TcxCustomEdit::CanAcceptRepositoryItem(TcxEditRepositoryItem* Item) {
  return !Item || Item->Properties()->ClassType()->InheritsFrom(GetPropertiesClass());
}

void TcxCustomEdit::SetRepositoryItem(TcxEditRepositoryItem* Value) {
  if (Value == FRepositoryItem) return;
  // Refused before anything is changed, so after the exception the editor still has its former
  // item.
  if (!CanAcceptRepositoryItem(Value)) throw EcxEditError(TranslateLibraryString(SEditRepositoryItemRefused));
  RepositoryItemChanging();
  if (FRepositoryItem) {
    FRepositoryItem->DetachListener(this);
    FRepositoryItem->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->AttachListener(this);
    Value->FreeNotification(this);
  }
  // Assigned before the properties are applied, since ApplyPropertiesChange reads them through
  // ActiveProperties and would otherwise still see the former ones.
  FRepositoryItem = Value;
  const bool live = !IsLoading() && !ComponentState().Contains(csDestroying);
  if (Value) {
    FProperties->DropDefaultValuesProvider();
    if (live) ApplyPropertiesChange(Value->Properties());
    // While an item is in force, changes to the editor's own properties no longer update it; the
    // item reports its changes through ItemPropertiesChanged.
    DetachPropertiesHandler();
  } else {
    if (live) AttachPropertiesHandler();
    FProperties->SetDefaultValuesProvider(FDataBinding->ProviderInterface());
  }
  RepositoryItemChanged();
}

void TcxCustomEdit::ItemRemoved(TcxEditRepositoryItem* Sender) {
  if (Sender != FRepositoryItem) return;
  // Cleared first, so that ActiveProperties returns the editor's own properties in the steps below
  // and the item being removed is not touched again.
  FRepositoryItem = nullptr;
  if (IsLoading() || ComponentState().Contains(csDestroying)) return;
  // The own properties are in force again: they get their handler and the binding's
  // defaults back, and the editor shows them.
  AttachPropertiesHandler();
  if (!FInPlace) {
    FProperties->SetSignalSuppressed(true);
    FProperties->SetDefaultValuesProvider(FDataBinding->ProviderInterface());
    FProperties->SetSignalSuppressed(false);
  }
  ApplyPropertiesChange(FProperties.get());
}

void TcxCustomEdit::ItemPropertiesChanged(TcxEditRepositoryItem* Sender) {
  if (IsLoading() || ComponentState().Contains(csDestroying)) return;
  ApplyPropertiesChange(Sender->Properties());
}

void TcxCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TcxContainer::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FRepositoryItem) FRepositoryItem = nullptr;
}

// ================================================================ streaming and parenting

void TcxCustomEdit::ReadState(TReader* Reader) {
  // Properties being read one by one must not update an unfinished editor. Loaded attaches the
  // handler again, unless a repository item is in force, and applies everything once.
  DetachPropertiesHandler();
  TcxContainer::ReadState(Reader);
}

void TcxCustomEdit::Loaded() {
  TcxContainer::Loaded();
  LockChangeEvents(true);
  LockClick(true);
  TryFinally(
      [&] {
        FDataBinding->RelinkData();
        UpdateViewAtCursor();
      },
      [&] {
        LockClick(false);
        // Unlocked without firing: changes that come from linking the loaded editor to its data
        // are dropped and reach no handler.
        LockChangeEvents(false, false);
      });
  if (!FRepositoryItem) AttachPropertiesHandler();
  ApplyPropertiesChange(ActiveProperties());
  ViewInfo()->ShadowVisible = false;
  StyleChanged(Style());
}

void TcxCustomEdit::SetName(const String& Value) {
  TcxContainer::SetName(Value);
  FDataBinding->RelinkData();
}

void TcxCustomEdit::SetParent(TWinControl* AParent) {
  // Happens once, at the first real parent. InitializeEdit raises the flag as its last step, and
  // the link to the data is made before the base class takes the parent.
  if (FFirstParentPending && AParent) {
    FFirstParentPending = false;
    FDataBinding->RelinkData();
    ApplyPropertiesChange(FProperties.get());
    FDataBinding->RefreshDisplay();
  }
  TcxContainer::SetParent(AParent);
}

// ================================================================ view data and view update

TcxCustomEditViewData* TcxCustomEdit::MakeViewData() {
  // The caller owns the result. In place, the content parameters worked out once by
  // CacheContentParameters are reused; on that first call the flag is still down, so they are
  // computed.
  TcxCustomEditViewData* d =
      ActiveProperties()->MakeViewData(static_cast<TcxCustomEditStyle*>(ActiveStyle()), FInPlace, false);
  if (FInPlace && FContentParametersCached) d->ContentParameters = FContentParameters;
  d->Edit = InnerEditMissing() ? nullptr : this;
  d->WindowHandle = HandleAllocated() ? Handle() : 0;
  FillViewData(d);
  return d;
}

void TcxCustomEdit::FillViewData(TcxCustomEditViewData* D) {
  D->Enabled = Enabled();
  D->Focused = Focused();
  D->HorzScrollBar = HorzScrollBarVisible() ? HScrollBar() : nullptr;
  D->VertScrollBar = VertScrollBarVisible() ? VScrollBar() : nullptr;
  D->InnerEdit = FInnerEdit;
  D->Designing = IsInDesigner();
}

void TcxCustomEdit::CacheContentParameters() {
  std::unique_ptr<TcxCustomEditViewData> d(MakeViewData());
  d->GetContentParameters(FContentParameters);
  FContentParametersCached = true;
}

void TcxCustomEdit::CalculateViewInfoAt(TPoint P, TcxMouseButtonCode Button, bool Recalculate, TShiftState Shift) {
  std::unique_ptr<TcxCustomEditViewData> d(MakeViewData());
  d->ComputeViewInfo(cxCanvas(), Rect(0, 0, TcxContainer::Width(), TcxContainer::Height()), P, Button, ViewInfo(),
                     Shift, Recalculate);
}

bool TcxCustomEdit::UpdateViewAtCursor(bool Recalculate) {
  // Adjusting the bounds during an update can ask for another one. The guard turns the nested call
  // away, and false then means just that nothing was done here.
  if (!HandleAllocated() || IsShuttingDown() || FViewUpdateGuard) return false;
  TRestore<bool> guard(FViewUpdateGuard, true);
  return UpdateAppearanceAt(ScreenToClient(ReadCursorPos()), mbcNone, KeyboardShiftState(), Recalculate);
}

TRect TcxCustomEdit::InnerEditBounds() {
  TWinControl* c = FInnerEdit ? FInnerEdit->HostedControl() : nullptr;
  return c ? c->BoundsRect() : ViewInfo()->ContentRect;
}

bool TcxCustomEdit::UpdateAppearanceAt(TPoint P, TcxMouseButtonCode Button, TShiftState Shift, bool Recalculate) {
  if (!HandleAllocated() || ControlState().Contains(csDestroyingHandle) || IsShuttingDown()) return false;
  // Another control, or none, has the mouse now, so the remembered button press is over.
  if (FCapturedButton != -1 && GetCaptureControl() != this) FCapturedButton = -1;
  // The view info before the calculation, to repaint only what changed. Every move comes
  // here: the copy goes into an object kept for the purpose (a fresh one only when an update
  // runs inside another, from an event fired below).
  std::unique_ptr<TcxCustomEditViewInfo> fresh;
  TcxCustomEditViewInfo* old = nullptr;
  if (Recalculate) {
    if (FPreviousViewInfoInUse) {
      // The kept copy is still being read by an outer call of this method, whose event handlers
      // led here. Overwriting it would make that call compare against the wrong state.
      fresh.reset(FProperties->GetViewInfoClass()());
      old = fresh.get();
    } else {
      // Made again when the editor's view info is of another kind than the kept copy (the
      // properties were replaced by ones of another kind).
      if (!FPreviousViewInfo || typeid(*FPreviousViewInfo) != typeid(*ViewInfo()))
        FPreviousViewInfo.reset(FProperties->GetViewInfoClass()());
      old = FPreviousViewInfo.get();
    }
    old->CopyFrom(ViewInfo());
  }
  const bool usesKept = old && old == FPreviousViewInfo.get();
  TRestore<bool> inUse(FPreviousViewInfoInUse, FPreviousViewInfoInUse || usesKept);
  CalculateViewInfoAt(P, Button, Recalculate, Shift);
  const TRect inner = FInnerEdit && IsInnerEditShown() ? InnerEditBounds() : TRect();
  const bool changed = ViewInfo()->RepaintChanges(this, inner, old);
  // Just a recalculating update can stop here. Without a former state there is nothing to compare
  // with, and the steps below always run.
  if (old && !changed) return false;
  AdjustHostedBounds();
  if (HandleAllocated()) {
    TRestore<bool> internal(FInternalBoundsUpdate, true);
    UpdateWindowShape();
  }
  if (old) SyncButtonStates(old, Recalculate);
  // Starts the watch that notices the pointer leaving. An editor already being tracked is not
  // added again on each move.
  if (ViewInfo()->Condition.Contains(ccHot) && !IsTrackingMouseLeave(this)) {
    TRect zone;
    GetHotZone(zone);
    StartTrackingMouseLeave(this, zone, this);
  }
  return true;
}

void TcxCustomEdit::SyncButtonStates(TcxCustomEditViewInfo* Old, bool) {
  TcxCustomEditViewInfo* now = ViewInfo();
  if (Old->PressedButton == now->PressedButton && Old->HotButton == now->HotButton) return;
  TcxObjectLinkScope link(this);
  // The difference between two states becomes events. Button 0 pressed and hot before, now not
  // pressed but still hot: released, then clicked. With the pointer moved off, the hot button is
  // -1 and it is just released.
  if (Old->PressedButton != -1) {
    const int b = Old->PressedButton;
    // PressedButton counts places in the view, while handlers get the button's index in the
    // properties. If the view now has fewer buttons, the old place itself serves as the index.
    const int index = b < now->ButtonCount() ? now->Buttons[b]->ButtonIndex : b;
    ButtonReleased(index);
    if (link.Alive() && b == ViewInfo()->HotButton) ButtonClicked(index);
  }
  if (link.Alive() && ViewInfo()->PressedButton != -1 && Old->PressedButton == -1)
    ButtonPressed(ViewInfo()->Buttons[ViewInfo()->PressedButton]->ButtonIndex);
}

void TcxCustomEdit::AdjustHostedBounds() {
  if (!HandleAllocated() || IsShuttingDown()) return;
  int w = TcxContainer::Width(), h = TcxContainer::Height();
  CalculateAutoSize(w, h);
  // Set just when the size differs, so a layout that already fits causes no further resizing.
  if (w != TcxContainer::Width() || h != TcxContainer::Height()) SetBounds(Left(), Top(), w, h);
  if (FInnerEdit) PlaceInnerEdit();
}

void TcxCustomEdit::PlaceInnerEdit() {
  if (!FInnerEdit) return;
  TWinControl* c = FInnerEdit->HostedControl();
  TRect r = ViewInfo()->ContentRect;
  c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  AlignControls(c, r);
}

TcxEditSizeParameters TcxCustomEdit::GetAutoSizeParameters() { return {-1, 1, TcxContainer::Width()}; }

void TcxCustomEdit::CalculateAutoSize(int& AWidth, int& AHeight) {
  if (!AutoSizeEnabled()) return;
  const TcxEditSizeParameters params = GetAutoSizeParameters();
  std::unique_ptr<TcxCustomEditViewData> d(MakeViewData());
  TSize s = d->MeasureEditor(ScreenCanvas(), FEditValue, params);
  TSizeConstraints* c = Constraints();
  // A limit of 0 means none. The maximum is applied first and the minimum after it, so the minimum
  // wins: a height of 30 with a maximum of 20 and a minimum of 25 gives 20, then 25.
  if (c->MaxHeight() > 0) s.cy = std::min(s.cy, c->MaxHeight());
  if (c->MaxWidth() > 0) s.cx = std::min(s.cx, c->MaxWidth());
  if (c->MinHeight() > 0) s.cy = std::max(s.cy, c->MinHeight());
  if (c->MinWidth() > 0) s.cx = std::max(s.cx, c->MinWidth());
  const TAlign a = Align();
  // The side that the alignment stretches is left alone. alTop and alBottom keep the given width
  // and get the measured height, alLeft and alRight the reverse, and alClient and alCustom keep
  // both.
  if (AutoWidthEnabled() && a != alTop && a != alBottom && a != alClient && a != alCustom) AWidth = s.cx;
  if (a != alLeft && a != alRight && a != alClient && a != alCustom) AHeight = s.cy;
}

bool TcxCustomEdit::CanResize(int& NewWidth, int& NewHeight) {
  const bool allowed = TcxContainer::CanResize(NewWidth, NewHeight);
  // The measured size replaces the one asked for, so an auto-sized editor cannot be dragged to
  // another height. During loading the sizes from the stream stand.
  if (allowed && !IsLoading()) CalculateAutoSize(NewWidth, NewHeight);
  return allowed;
}

void TcxCustomEdit::CreateHandleIfParented() {
  // Creating the window can ask for the height, which leads back here; the guard ends that circle.
  // InitializeEdit holds the same guard while the parts are made.
  if (HandleAllocated() || FHandleRequestGuard || IsShuttingDown()) return;
  TRestore<bool> guard(FHandleRequestGuard, true);
  if (HasParentWithWindow(this)) HandleNeeded();
}

void TcxCustomEdit::GetBorderExtent(TRect& E) {
  TcxCustomEditViewInfo* v = ViewInfo();
  const TRect& o = v->OuterBounds;
  const TRect& i = v->InnerEditRect;
  // The four sides are distances, not a position. With outer bounds (0, 0, 100, 21) and an inner
  // rectangle (2, 2, 83, 19) the result is (2, 2, 17, 2), where the 17 includes the room for the
  // buttons.
  E = Rect(i.Left - o.Left, i.Top - o.Top, o.Right - i.Right, o.Bottom - i.Bottom);
}

void TcxCustomEdit::GetShapeBounds(TRect& R) {
  // The window's shape is the frame: the border extent, not the inner-edit area (which
  // leaves the buttons out).
  TcxCustomEditViewInfo* v = ViewInfo();
  const TRect& o = v->OuterBounds;
  const TRect& e = v->BorderExtent;
  R = Rect(o.Left + e.Left, o.Top + e.Top, o.Right - e.Right, o.Bottom - e.Bottom);
  const int w = ContainerBorderWidth(TcxContainerBorderStyle(v->EditBorderStyle));
  // With outer bounds (0, 0, 100, 21), an extent of 2 on each side and a border width of 1, the
  // rectangle goes from (2, 2, 98, 19) to (1, 1, 99, 20).
  InflateRect(R, w, w);
  InsetMissingSides(R, w, v->ShownEdges);
}

TcxContainerStyleValues TcxCustomEdit::GetUnstoredStyleValues() {
  return TcxContainerStyleValues{svButtonStyle, svButtonTransparency, svPopupBorderStyle, svGradientButtons};
}

bool TcxCustomEdit::IsThemed() {
  return TcxCustomEditViewData::UsesNativeEditTheme(Style()->LookAndFeel());
}

void TcxCustomEdit::FocusHostedControl() {
  if (FInnerEdit) FInnerEdit->SafelySetFocus();
}

void TcxCustomEdit::CreateWnd() {
  TcxContainer::CreateWnd();
  if (FInnerEdit && Focused()) FInnerEdit->SafelySetFocus();
}

void TcxCustomEdit::Paint() {
  if (IsPaintingCopy()) return PaintBoundValue();
  ViewInfo()->Draw(cxCanvas());
}

void TcxCustomEdit::PaintBoundValue() {
  // Painting a copy uses a view info of its own and the value from the data, so neither the live
  // view nor FEditValue is disturbed. The point (-1, -1) lies outside the client area, which keeps
  // the buttons from looking hot.
  std::unique_ptr<TcxCustomEditViewInfo> v(ActiveProperties()->GetViewInfoClass()());
  std::unique_ptr<TcxCustomEditViewData> d(MakeViewData());
  v->Edit = this;
  Variant value;
  FDataBinding->ReadStoredValue(value);
  d->FillValueText(cxCanvas(), value, v.get());
  d->ComputeViewInfo(cxCanvas(), ClientRect(), {-1, -1}, mbcNone, v.get(), {}, false);
  v->Draw(cxCanvas());
  cxCanvas()->ExcludeClipArea(ClientRect());
}

// ================================================================ buttons

int TcxCustomEdit::FindDefaultButton() {
  TcxCustomEditViewInfo* v = ViewInfo();
  for (int i = 0; i < v->ButtonCount(); ++i)
    if (v->Buttons[i]->IsDefault) return i;
  return -1;
}

int TcxCustomEdit::ButtonAtPoint(TPoint P) {
  TcxCustomEditViewInfo* v = ViewInfo();
  for (int i = 0; i < v->ButtonCount(); ++i)
    if (PtInRect(v->Buttons[i]->Bounds, P)) return i;
  return -1;
}

void TcxCustomEdit::TriggerDefaultButton() {
  // Only a default button that could be clicked with the mouse is clicked by the key.
  const int i = FindDefaultButton();
  if (i == -1) return;
  // The place found above belongs to the view; the properties and the click event count by
  // ButtonIndex.
  const int index = ViewInfo()->Buttons[i]->ButtonIndex;
  if (Enabled() && ActiveProperties()->Buttons()->Items(index)->Enabled()) ButtonClicked(index);
}

void TcxCustomEdit::ButtonClicked(int Index) {
  TcxObjectLinkScope link(this);
  if (FProperties->OnButtonClick) FProperties->OnButtonClick(this, Index);
  if (link.Alive() && FRepositoryItem && FRepositoryItem->Properties()->OnButtonClick)
    FRepositoryItem->Properties()->OnButtonClick(this, Index);
}

bool TcxCustomEdit::ClickAcceleratedButton(Char Key) {
  TcxCustomEditViewInfo* v = ViewInfo();
  for (int i = 0; i < v->ButtonCount(); ++i) {
    TcxEditButtonViewInfo* b = v->Buttons[i];
    // Disabled buttons are passed over, so a later button with the same accelerator can still
    // answer.
    if (b->State == ebsDisabled || !IsAccel(Key, b->Caption)) continue;
    ButtonClicked(b->ButtonIndex);
    return true;
  }
  return false;
}

bool TcxCustomEdit::IsDefaultButtonKey(Word Key, TShiftState Shift) {
  return FindDefaultButton() != -1 && ShortCut(Key, Shift) == ActiveProperties()->DefaultButtonKey();
}

bool TcxCustomEdit::IsClearOrClickKey(Word Key, TShiftState Shift) {
  const TShortCut s = ShortCut(Key, Shift);
  TcxCustomEditProperties* p = ActiveProperties();
  return s == p->ClearKey() || (FindDefaultButton() != -1 && s == p->DefaultButtonKey());
}

// ================================================================ keys

void TcxCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  TcxObjectLinkScope link(this);
  // Every key press starts afresh, so an Escape handled earlier cannot swallow a later one in
  // KeyPress.
  FEscapeHandled = false;
  // The default-button key never reaches OnKeyDown.
  if (!IsDefaultButtonKey(Key, Shift)) TcxContainer::KeyDown(Key, Shift);
  if (link.Alive() && Key != 0) ProcessKeyDown(Key, Shift);
}

void TcxCustomEdit::ProcessKeyDown(Word& Key, TShiftState Shift) {
  // From here on a Key of 0 means that the key has been used up. A handler that sets it to 0 ends
  // the processing at the next test.
  TcxObjectLinkScope link(this);
  TcxCustomEditProperties* p = ActiveProperties();
  const TShortCut shortcut = ShortCut(Key, Shift);
  if (Key != 0 && shortcut == p->ClearKey()) {
    LockChangeEvents(true);
    TryFinally(
        [&] {
          TRestore<bool> user(FUserChangeMode, true);
          ChangeEditValue(Null());
          // An empty value needs no check. The flag has to be set after ChangeEditValue, because
          // storing in user mode marks a change and thereby clears it.
          FValueValidated = true;
        },
        [&] {
          if (link.Alive()) LockChangeEvents(false, true);
        });
    Key = 0;
  }
  if (!link.Alive()) return;
  if (Key != 0 && FindDefaultButton() != -1 && shortcut == p->DefaultButtonKey()) {
    // The key's character is already queued: it must not reach the editor as typing.
    TMsg m;
    // PeekMessage returns WM_QUIT whatever range is asked for. Having taken it out of the queue,
    // the code posts it again, or the message loop would never end.
    if (HandleAllocated() && PeekMessage(m, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE) && m.message == WM_QUIT)
      PostQuitMessage(static_cast<int>(m.wParam));
    TriggerDefaultButton();
    Key = 0;
  }
  if (!link.Alive() || Key == 0) return;
  // Editing was refused for a key that would change the value. The host gets the key, and the
  // editor does nothing with it.
  if (!CanProcessKey(Key, Shift)) {
    if (OnHostKey) OnHostKey(this, Key, Shift);
    Key = 0;
    return;
  }
  if (Key == VK_TAB) {
    if (Focused() && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) && !p->KeepsTabKey()) {
      ProcessTabKey(Shift);
      if (OnHostKey) OnHostKey(this, Key, Shift);
      // The host may have used the Tab key and set it to 0. Otherwise the focus moves on in the
      // form, backwards with Shift.
      if (Key != 0 && link.Alive()) {
        Key = 0;
        if (TCustomForm* f = GetParentForm(this)) f->SelectNext(f->ActiveControl(), !Shift.Contains(ssShift), true);
        // The focus came to rest on the editor's own window, so it is passed to the inner edit,
        // where typing goes.
        if (link.Alive() && HandleAllocated() && GetFocus() == Handle() && FInnerEdit) FInnerEdit->SafelySetFocus();
      }
    }
  } else if (Key == VK_RETURN) {
    if (p->ValidateOnEnter()) {
      Key = 0;
      LockChangeEvents(true);
      TryFinally(
          [&] {
            // A focused editor keeps its change flag through a successful validation, so
            // PostAllowed still sees the edit. The events wait for the unlock and so find the
            // value already posted.
            if (VerifyEditValue(true) && PostAllowed()) CommitEditValue(false);
          },
          [&] {
            if (link.Alive()) LockChangeEvents(false, true);
          });
    }
  } else if (Key == VK_ESCAPE) {
    // Escape is used up just when there is a pending change; otherwise it goes on untouched.
    // FEscapeHandled tells KeyPress to drop the character that follows the same key press.
    if (FChangedSinceEnter) {
      RevertEditValue();
      FEscapeHandled = true;
      Key = 0;
    }
  }
  if (!link.Alive() || Key == 0) return;
  if (!HandlesNavigationKeys() && Key >= 33 && Key <= 40) {
    if (OnHostKey) OnHostKey(this, Key, Shift);
    Key = 0;
  }
}

bool TcxCustomEdit::CanProcessKey(Word Key, TShiftState Shift) {
  // The tests go from cheap to costly. RequestEditing, which can call handlers and the data, is
  // reached just for a key that would change the value before an edit has begun.
  return FDataBinding->EditorChangedSinceEnter() || !IsValueChangingKey(Key, Shift) || RequestEditing();
}

void TcxCustomEdit::KeyPress(Char& Key) {
  if (Key == 27 && FEscapeHandled) {
    FEscapeHandled = false;
    Key = 0;
    return;
  }
  TcxObjectLinkScope link(this);
  TcxContainer::KeyPress(Key);
  if (link.Alive() && Key != 0) ProcessKeyPress(Key);
}

bool TcxCustomEdit::CheckKeyChar(Char& Key) {
  // Control characters skip the check against the field, so Backspace works in a field that takes
  // digits alone. A character the field refuses beeps; one stopped by a refused edit request is
  // dropped silently.
  if (Key <= 31 || AcceptsCharacter(Key)) {
    if (!FDataBinding->EditorChangedSinceEnter() && IsValueChangingChar(Key) && !RequestEditing()) Key = 0;
  } else {
    Key = 0;
    MessageBeep(0);
  }
  return Key != 0;
}

void TcxCustomEdit::KeyUp(Word& Key, TShiftState Shift) {
  TcxObjectLinkScope link(this);
  TcxContainer::KeyUp(Key, Shift);
  if (link.Alive() && Key != 0) ProcessKeyUp(Key, Shift);
}

// ================================================================ focus

void TcxCustomEdit::DoEnter() {
  if (ComponentState().Contains(csDestroying)) return;
  TcxObjectLinkScope link(this);
  // When the focus comes back because of a validation error, the entry value and the pending
  // change must stay as they are, and the view alone is updated.
  if (!FErrorFocusGuard) {
    PushModifiedFlags();
    TcxContainer::DoEnter();
    if (!link.Alive()) return;
    if (BindingRefreshesOnFocus()) FDataBinding->RefreshDisplay();
    // Taken after the refresh, so that Escape returns to the value the data had on entry and not
    // to an older one.
    if (ActiveProperties()->SupportsEscapeReset()) FValueOnEnter = FEditValue;
    if (BindingRefreshesOnFocus()) ShowEditValue();
    PopModifiedFlags();
    FChangedSinceEnter = false;
  }
  UpdateViewAtCursor();
}

void TcxCustomEdit::DoExit() {
  // The value is validated and stored on the way out without asking for editing again, and storing
  // it does not mark a new change.
  TRestore<bool> user(FUserChangeMode, false);
  ExitProcessing();
}

void TcxCustomEdit::ExitProcessing() {
  if (ComponentState().Contains(csDestroying) || FErrorFocusGuard) return;
  TcxObjectLinkScope link(this);
  PushModifiedFlags();
  if (FChangedSinceEnter) {
    // Whether to post is decided before the validation: a successful validation of an
    // editor that has lost the focus clears its change, and the value would never be posted.
    const bool post = !FInPlace && PostAllowed();
    bool stop = false, completed = false;
    LockChangeEvents(true);
    TryFinally(
        [&] {
          // A failed validation normally throws. When there was no message it returns false, and
          // the exit stops here without calling the base class.
          if (!VerifyEditValue(true)) {
            stop = true;
            return;
          }
          if (post) CommitEditValue(false);
          completed = true;
        },
        [&] {
          if (!link.Alive()) return;
          LockChangeEvents(false, true);
          // After a failure or an exception the pop further down is not reached, so the flags are
          // restored here and the editor still counts as changed. The unlock above may have run
          // handlers, hence the second Alive test.
          if (!completed && link.Alive()) PopModifiedFlags();
        });
    if (stop || !link.Alive()) return;
  }
  if (BindingRefreshesOnFocus()) FDataBinding->RefreshDisplay();
  DisplayUpdated();
  UpdateViewAtCursor();
  // The flags are back in place when the base class raises the exit event, so its handler can
  // still see that the value was changed. They are cleared right after it.
  PopModifiedFlags();
  TcxContainer::DoExit();
  if (link.Alive()) SetChangedSinceEnter(false);
}

void TcxCustomEdit::HandleFocusChange() {
  if (ComponentState().Contains(csDestroying) || FErrorFocusGuard) return;
  // An editor in an inactive application counts as not focused. The comparison with the former
  // state lets just real changes through.
  const bool now = Focused() && Application->Active();
  if (now == FFocusedState) return;
  FFocusedState = now;
  TcxObjectLinkScope link(this);
  TcxContainer::HandleFocusChange();
  if (!link.Alive()) return;
  DisplayUpdated();
  // No error is raised here: a window that is closing should not be stopped by a message or have
  // the focus pulled back.
  if (WindowClosingTest(!now)) VerifyEditValue(false);
}

bool TcxCustomEdit::WindowClosingTest(bool LostFocus) {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  const TModalResult r = form->ModalResult();
  // A modal form that is already hidden, with a result other than none or cancel, is being
  // accepted, so the pending text must be taken now.
  if (!form->Visible() && form->FormState().Contains(fsModal) && r != mrNone && r != mrCancel) return true;
  if (!LostFocus || !HandleAllocated()) return false;
  auto* parent = dynamic_cast<TCustomForm*>(Parent());
  // The second case is an editor that is alone on its parent form while the focus has moved
  // elsewhere within the same top-level window.
  if (!parent || parent->ControlCount() != 1) return false;
  HWND focus = GetFocus();
  return focus && FindTopLevelWindow(Handle()) == FindTopLevelWindow(focus);
}

bool TcxCustomEdit::IsActiveControl() {
  if (Focused()) return true;
  TCustomForm* f = GetParentForm(this);
  if (!f) return false;
  TWinControl* a = f->ActiveControl();
  return a == this || (FInnerEdit && a == FInnerEdit->HostedControl());
}

bool TcxCustomEdit::OwnsWindow(HWND Window) {
  if (!HandleAllocated()) return false;
  return Window == Handle() || IsChild(Handle(), Window);
}

// ================================================================ mouse and clicks

void TcxCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TcxObjectLinkScope link(this);
  // The timer runs when a click has just activated this editor in place. The first click went to
  // the host, so Windows sends the second as a plain press; within the double-click time it is
  // turned into a double click here, unless it hits a button.
  if (Button == mbLeft && FDoubleClickTimer->Enabled()) {
    FDoubleClickTimer->SetEnabled(false);
    if (ButtonAtPoint({X, Y}) == -1) DblClick();
    if (!link.Alive()) return;
  }
  TcxContainer::MouseDown(Button, Shift, X, Y);
  if (!link.Alive() || Button != mbLeft || GetCaptureControl() != this) return;
  const int b = ButtonAtPoint({X, Y});
  if (b != -1 && ViewInfo()->Buttons[b]->State == ebsPressed) FCapturedButton = b;
}

void TcxCustomEdit::Click() {
  if (ComponentState().Contains(csDestroying) || FClickLock != 0) return;
  if (IsLoading() && !AcceptsClickWhileLoading()) return;
  TcxContainer::Click();
}

void TcxCustomEdit::DblClick() {
  const TPoint p = ScreenToClient(ReadCursorPos());
  if (ButtonAtPoint(p) == -1) return TcxContainer::DblClick();
  TcxObjectLinkScope link(this);
  // On a button, a double click is two quick clicks. The second is replayed as a press, so that
  // rapid clicking loses none.
  MouseDown(mbLeft, KeyboardShiftState() + ssLeft, p.X, p.Y);
  if (link.Alive()) Click();
}

// ================================================================ messages

void TcxCustomEdit::WndProc(TMessage& M) {
  // While the editor reshapes its own window, this message is answered without the base class. A
  // result of 0 with the rectangle untouched makes the client area fill the window.
  if (M.Msg == WM_NCCALCSIZE && FInternalBoundsUpdate) {
    M.Result = 0;
    return;
  }
  TcxContainer::WndProc(M);
}

void TcxCustomEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_COPY: return CopyMessage(M);
    case WM_CUT: return CutMessage(M);
    case WM_PASTE: return PasteMessage(M);
    case CM_DIALOGCHAR: return DialogCharMessage(M);
    case CM_SHOWINGCHANGED: return ShowingChangedMessage(M);
    default: TcxContainer::Dispatch(M);
  }
}

void TcxCustomEdit::CopyMessage(TMessage&) { ClipboardCopy(); }

void TcxCustomEdit::CutMessage(TMessage&) {
  TRestore<bool> user(FUserChangeMode, true);
  // Cutting from a read-only editor still copies the text, but takes nothing away.
  if (IsReadOnlyOrNoData()) ClipboardCopy();
  else ClipboardCut();
}

void TcxCustomEdit::PasteMessage(TMessage&) {
  if (IsReadOnlyOrNoData()) return;
  TRestore<bool> user(FUserChangeMode, true);
  ClipboardPaste();
}

void TcxCustomEdit::DialogCharMessage(TMessage& M) {
  if (ClickAcceleratedButton(static_cast<Char>(M.WParam))) M.Result = 1;
  else TcxContainer::Dispatch(M);
}

void TcxCustomEdit::ShowingChangedMessage(TMessage& M) {
  TcxContainer::Dispatch(M);
  if (Showing()) AdjustHostedBounds();
}

bool TcxCustomEdit::ExecuteAction(TBasicAction* Action) {
  // The binding gets the action just when the base class has not handled it.
  return TcxContainer::ExecuteAction(Action) || FDataBinding->HandleActionExecute(Action);
}

bool TcxCustomEdit::UpdateAction(TBasicAction* Action) {
  return TcxContainer::UpdateAction(Action) || FDataBinding->HandleActionUpdate(Action);
}

// ================================================================ the inner edit's window procedure

void TcxCustomEdit::InnerEditWindowProc(TMessage& Message) {
  if (FSavedInnerWndProc) FSavedInnerWndProc(Message);
}

void TcxCustomEdit::HookInnerEditWindowProc() {
  TWinControl* c = FInnerEdit ? FInnerEdit->HostedControl() : nullptr;
  // A second hook would save the editor's own procedure as the former one, and each message would
  // then call itself without end.
  if (!c || FInnerWndProcHooked) return;
  FSavedInnerWndProc = c->WindowProc;
  c->WindowProc = [this](TMessage& M) { InnerEditWindowProc(M); };
  FInnerWndProcHooked = true;
}

void TcxCustomEdit::UnhookInnerEditWindowProc() {
  TWinControl* c = FInnerEdit ? FInnerEdit->HostedControl() : nullptr;
  if (!c || !FInnerWndProcHooked) return;
  c->WindowProc = FSavedInnerWndProc;
  FSavedInnerWndProc = nullptr;
  FInnerWndProcHooked = false;
}

// ================================================================ in-place activation

void TcxCustomEdit::StartInPlaceEditing(TcxCustomEditData*& AEditData) {
  // The data is made at the first activation and given back through the reference. A caller that
  // passes it in again keeps the state from one activation to the next.
  if (!AEditData)
    if (TcxCustomEditDataClass cls = EditDataClass()) AEditData = cls(this);
  FEditData = AEditData;
  if (FEditData) CheckEditDataReset(FEditData);
  SetVisible(true);
  if (HandleAllocated() && CanFocus()) {
    SetFocus();
    if (ActiveProperties()->AutoSelect()) SelectWholeText();
  }
  ShowEditValue();
  // Done last, since taking the focus and showing the value can raise the change flags, and a
  // freshly activated editor must start unmodified.
  SetValueModified(false);
}

void TcxCustomEdit::StartInPlaceEditingByKey(Char Key, TcxCustomEditData*& AEditData) {
  // The inner edit's messages pass through InnerEditWindowProc for the length of the activation
  // alone; the former procedure returns even when the activation throws.
  HookInnerEditWindowProc();
  TryFinally(
      [&] {
        StartInPlaceEditing(AEditData);
        // The character that opened the editor was typed into the host, so it is sent on here, or
        // the first letter would be lost.
        if (CanSendActivationChar(Key) && HandleAllocated())
          SendMessage(Handle(), WM_CHAR, static_cast<WPARAM>(Key), 0);
      },
      [&] { UnhookInnerEditWindowProc(); });
}

void TcxCustomEdit::StartInPlaceEditingByMouse(TShiftState Shift, int X, int Y, TcxCustomEditData*& AEditData) {
  StartInPlaceEditing(AEditData);
  TPoint p{X, Y};
  // X and Y arrive in the parent's coordinates, while the messages below need them in the editor's
  // own.
  if (Parent()) p = ScreenToClient(Parent()->ClientToScreen(p));
  if (HandleAllocated()) {
    const LPARAM at = MakeLParam(p.X, p.Y);
    if (Shift.Contains(ssLeft)) {
      SendMessage(Handle(), WM_LBUTTONDOWN, ShiftToMouseKeyFlags(Shift), at);
      // The press is a replay, and the real button may be up by now. Its release would then never
      // arrive, and the editor would hold the mouse for good.
      if (GetCaptureControl() == this && GetKeyState(VK_LBUTTON) >= 0) SetCaptureControl(nullptr);
    } else {
      SendMessage(Handle(), WM_LBUTTONUP, ShiftToMouseKeyFlags(Shift), at);
    }
  }
  // Opens the time in which MouseDown takes the next press as the second half of a double click.
  FDoubleClickTimer->SetEnabled(true);
}

// ================================================================ the wheel cursor

namespace {
// Loaded once the screen exists (again after it was remade), when the first editor is made.
void RegisterEditCursor() {
  static const TScreen* registeredFor = nullptr;
  if (!Screen || registeredFor == Screen) return;
  registeredFor = Screen;
  // The screen is noted before the load, so a cursor that fails to load is not tried again for the
  // same Screen.
  if (HCURSOR c = LoadCursorFromResource("CXEDIT_MOUSEWHEEL")) Screen->SetCursors(crcxEditMouseWheel, c);
}
}  // namespace

void RegisterEditCursorOnce() { RegisterEditCursor(); }
