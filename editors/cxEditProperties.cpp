// Editor properties, their alignment and assigned-values record, the list of live
// properties objects and the registry of properties classes.
#include "editors/cxEditProperties.h"

#include "core/ClassBuilder.h"
#include "editors/cxClasses.h"
#include "editors/cxCustomEdit.h"
#include "editors/cxEditDefaultValues.h"
#include "editors/cxEditRoutines.h"
#include "editors/cxEditStyles.h"
#include "editors/cxEditViewInfo.h"
#include "editors/cxRegisteredClasses.h"
#include "gui/Application.h"

#include <algorithm>

namespace {
// Keeps an editor's settings together and tells one handler when they change. Setters that signal
// end in SignalPropertiesChanged, which calls ChangedHandler unless an update bracket is open,
// signalling is suppressed or the owning component is being destroyed. ReadOnly and the horizontal
// alignment remember whether they were set explicitly; until then a provider, if there is one,
// supplies their value. The alignment exists twice: a stored object holding the real setting, and
// a face object that Alignment() refreshes on each read and whose edits are carried back. Each
// properties object joins the live list when constructed and leaves it when destroyed.
std::vector<TcxCustomEditProperties*>& LiveList() {
  static std::vector<TcxCustomEditProperties*> list;
  return list;
}
}  // namespace

const std::vector<TcxCustomEditProperties*>& LivePropertiesObjects() { return LiveList(); }

TcxRegisteredClasses* EditPropertiesRegistry() {
  static TcxRegisteredClasses* registry = nullptr;
  if (!registry) {
    registry = new TcxRegisteredClasses(false);
    registry->SetKeepSorted(true);
    // Resetting the pointer along with the delete means a request made after this exit procedure
    // builds a new registry instead of returning a freed one.
    AddExitProc([] {
      delete registry;
      registry = nullptr;
    });
  }
  return registry;
}

// ================================================================ TcxEditAlignment

KELM_PUBLISH(TcxEditAlignment) { Published(b); }

void TcxEditAlignment::SetHorz(TAlignment Value) {
  // The value alone is not enough to skip the work: on a fresh object FHorz is already
  // taLeftJustify, yet SetHorz(taLeftJustify) must still set the explicit flag, so that a
  // provider's default no longer replaces it. A second identical call does nothing.
  if (FHorzExplicit && FHorz == Value) return;
  FHorzExplicit = true;
  FHorz = Value;
  Changed();
}

void TcxEditAlignment::SetVert(TcxEditVertAlignment Value) {
  if (FVert == Value) return;
  FVert = Value;
  Changed();
}

void TcxEditAlignment::ClearHorzAssignment() {
  FHorzExplicit = false;
  Changed();
}

// Copies the fields directly instead of through the setters, so a horizontal value that was never
// set in the source stays unset here, and OnChanged fires once for the whole copy, even when
// nothing differs. A null or foreign source goes to the inherited Assign.
void TcxEditAlignment::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxEditAlignment*>(Source);
  if (!s) return TPersistent::Assign(Source);
  FVert = s->FVert;
  FHorz = s->FHorz;
  FHorzExplicit = s->FHorzExplicit;
  Changed();
}

// ================================================================ TcxCustomEditPropertiesValues

KELM_PUBLISH(TcxCustomEditPropertiesValues) { Published(b); }

TPersistent* TcxCustomEditPropertiesValues::GetOwner() const { return FOwner; }

void TcxCustomEditPropertiesValues::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  Changed();
}

void TcxCustomEditPropertiesValues::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomEditPropertiesValues*>(Source);
  if (!s) return TPersistent::Assign(Source);
  SetReadOnly(s->ReadOnly());
}

void TcxCustomEditPropertiesValues::BeginUpdate() { FOwner->BeginUpdate(); }
void TcxCustomEditPropertiesValues::EndUpdate() { FOwner->EndUpdate(true); }
void TcxCustomEditPropertiesValues::Changed() { FOwner->SignalPropertiesChanged(); }
// Asks about the properties object that owns this record, not about the record itself.
bool TcxCustomEditPropertiesValues::IsPropertyPublished(const String& Name) const {
  return IsPublishedProp(FOwner, Name);
}

// ================================================================ TcxCustomEditProperties

KELM_PUBLISH(TcxCustomEditProperties) {}

TcxCustomEditProperties::TcxCustomEditProperties(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner), FOwner(AOwner) {
  LiveList().push_back(this);
  FWatcher = std::make_unique<TcxFreeNotificator>(nullptr);
  FWatcher->SetOnComponentRemoved(
      TcxComponentRemovedEvent::Lambda([this](TComponent* c) { WatchedComponentRemoved(c); }));
  FAlignment = std::make_unique<TcxEditAlignment>(this);
  // Only the face object gets a handler. The stored alignment made below has none, so code that
  // writes to it directly has to signal the change itself.
  FAlignment->OnChanged = TNotifyEvent(this, &TcxCustomEditProperties::AlignmentChanged);
  FAssignedValues.reset(GetAssignedValuesClass()(this));
  FButtons = std::make_unique<TcxEditButtons>(this);
  FButtons->OnChange = TNotifyEvent(this, &TcxCustomEditProperties::ButtonsChanged);
  // During this constructor the virtual call runs this class's version, which returns true; a
  // descendant's override has no part in this initial value.
  FUseLeftAlignmentOnEditing = DefaultUseLeftAlignmentOnEditing();
  FStoredAlignment = std::make_unique<TcxEditAlignment>(this);
}

TcxCustomEditProperties::~TcxCustomEditProperties() {
  FProvider = nullptr;
  // The handler is taken off before the buttons are freed, so that nothing they report while going
  // away can reach an object that is half destroyed.
  FButtons->OnChange = nullptr;
  FButtons.reset();
  FStoredAlignment.reset();
  FAssignedValues.reset();
  FAlignment.reset();
  FWatcher.reset();
  auto& list = LiveList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TcxCustomEditPropertiesValuesClass TcxCustomEditProperties::GetAssignedValuesClass() {
  return [](TcxCustomEditProperties* O) { return new TcxCustomEditPropertiesValues(O); };
}

// ---------------------------------------------------------------- signalling

void TcxCustomEditProperties::EndUpdate(bool Signal) {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count never drops below zero.
  // With two brackets open, the first EndUpdate takes the count from 2 to 1 silently and the
  // second reaches 0 and signals. It signals whether or not a setting changed in between, because
  // held signals are not recorded; passing false closes the bracket silently.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && Signal) SignalPropertiesChanged();
}

void TcxCustomEditProperties::SignalPropertiesChanged() {
  if (IsSignalHeld()) return;
  if (auto* c = dynamic_cast<TComponent*>(FOwner); c && c->ComponentState().Contains(csDestroying)) return;
  if (ChangedHandler) ChangedHandler(this);
}

void TcxCustomEditProperties::AlignmentChanged(TObject*) {
  // An edit made through the face object would be lost at the next Alignment() call, which
  // overwrites the face from the stored object, so it is copied to the stored one before anyone is
  // told.
  FStoredAlignment->Assign(FAlignment.get());
  SignalPropertiesChanged();
}

void TcxCustomEditProperties::SetAlignmentValue(TcxEditAlignment* Value) {
  FStoredAlignment->Assign(Value);
  SignalPropertiesChanged();
}

void TcxCustomEditProperties::ButtonsChanged(TObject*) { SignalPropertiesChanged(); }

// ---------------------------------------------------------------- settings

TcxEditAlignment* TcxCustomEditProperties::Alignment() const {
  auto* self = const_cast<TcxCustomEditProperties*>(this);
  // The published face shows the stored alignment, with the provider's default where the
  // horizontal value was never set; the change handler stays off while it is brought up to
  // date.
  FAlignment->OnChanged = nullptr;
  // Assign reports a change even when the values are equal; with the handler attached, each read
  // of the alignment would signal a properties change.
  FAlignment->Assign(FStoredAlignment.get());
  // The owner is looked for only for a stored alignment: painting asks for the alignment
  // often, and the owner is found by walking up the owners.
  if (FStoredAlignment->IsStored())
    if (TComponent* owner = OwnerComponentOf(self); owner && owner->ComponentState().Contains(csWriting))
      return FAlignment.get();
  // ShowHorzDefault leaves the explicit flag clear. If the provider's default is taRightJustify
  // and none was set here, the face reads taRightJustify while HorzExplicit() stays false, so the
  // default is not mistaken for a setting.
  if (!FStoredAlignment->HorzExplicit()) FAlignment->ShowHorzDefault(self->HorzAlignmentDefault());
  FAlignment->OnChanged = TNotifyEvent(self, &TcxCustomEditProperties::AlignmentChanged);
  return FAlignment.get();
}

TAlignment TcxCustomEditProperties::HorzAlignmentDefault() {
  // Without a provider this returns what the face already holds, which Alignment() has just copied
  // from the stored object, so showing the default then changes nothing.
  return FProvider ? FProvider->GetHorzAlignmentDefault() : FAlignment->Horz();
}

void TcxCustomEditProperties::SetAutoSelect(bool Value) {
  if (FAutoSelect == Value) return;
  FAutoSelect = Value;
  SignalPropertiesChanged();
}

void TcxCustomEditProperties::SetButtonLayout(Byte Value) {
  if (FButtonLayout == Value) return;
  FButtonLayout = Value;
  SignalPropertiesChanged();
}

void TcxCustomEditProperties::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  SignalPropertiesChanged();
}

void TcxCustomEditProperties::SetUseLeftAlignmentOnEditing(bool Value) {
  if (FUseLeftAlignmentOnEditing == Value) return;
  FUseLeftAlignmentOnEditing = Value;
  SignalPropertiesChanged();
}

// An explicit value wins over the provider's default, and with neither the answer is false.
// FReadOnlyValue has meaning only while the assigned flag is set.
bool TcxCustomEditProperties::ReadOnly() const {
  if (FAssignedValues->ReadOnly()) return FReadOnlyValue;
  return FProvider ? FProvider->GetReadOnlyDefault() : false;
}

bool TcxCustomEditProperties::ReadOnlyStored() const { return FAssignedValues->ReadOnly(); }

void TcxCustomEditProperties::SetReadOnly(bool Value) {
  // As long as the flag is clear, even SetReadOnly(false) has to go through: it records an
  // explicit false that overrides a provider whose default is true.
  if (FAssignedValues->ReadOnly() && Value == FReadOnlyValue) return;
  // MarkReadOnly is used because the record's own SetReadOnly would signal here, before
  // FReadOnlyValue holds the new value.
  FAssignedValues->MarkReadOnly(true);
  FReadOnlyValue = Value;
  SignalPropertiesChanged();
}

bool TcxCustomEditProperties::ValueModifiableInPlace() {
  // An explicit false settles the matter without asking the provider. Otherwise a read-only result
  // refuses, and a provider, where present, must be both editable and willing to change the value.
  if (FAssignedValues->ReadOnly() && !FReadOnlyValue) return true;
  if (ReadOnly()) return false;
  return !FProvider || (FProvider->IsEditable() && FProvider->CanChangeValue());
}

bool TcxCustomEditProperties::HasProviderDisplayFormat() {
  const Byte traits = GetFormatTraits();
  // Bit 1 of the traits must be set, and bit 2 is passed on inverted: traits of 1 ask
  // HasDisplayFormat(true), traits of 3 ask HasDisplayFormat(false). The base traits are 0, so the
  // answer is false until a descendant overrides them.
  return (traits & 1) && GetValueSourceKind(true) == 0 && GetValueSourceKind(false) == 1 && FProvider &&
         FProvider->HasDisplayFormat(!(traits & 2));
}

bool TcxCustomEditProperties::ShowsProviderDisplayFormat(bool Focused) {
  const Byte traits = GetFormatTraits();
  if (Focused || !(traits & 1) || !FProvider) return false;
  return FProvider->HasDisplayFormat(!(traits & 2));
}

void TcxCustomEditProperties::SetDefaultValuesProvider(IcxEditDefaultValuesProvider* Value) {
  FProvider = Value;
  // Only an editor as owner is told at once; under any other owner the provider is replaced
  // silently. The pointer is not owned here.
  if (dynamic_cast<TcxCustomEdit*>(FOwner)) SignalPropertiesChanged();
}

String TcxCustomEditProperties::GetInvalidInputText() {
  return TranslateLibraryString("无效的输入值。 使用ESC键放弃改变");
}

// ---------------------------------------------------------------- the family's classes

TcxCustomEditViewDataClass TcxCustomEditProperties::GetViewDataClass() {
  return [](TcxCustomEditProperties* P, TcxCustomEditStyle* S, bool InPlace) {
    return new TcxCustomEditViewData(P, S, InPlace);
  };
}

TClass TcxCustomEditProperties::GetEditorClass() { return TcxCustomEdit::StaticClass(); }

TcxContainerStyleClass TcxCustomEditProperties::GetStyleClass() { return &MakeEditStyle; }

TcxCustomEditViewInfoClass TcxCustomEditProperties::GetViewInfoClass() {
  return []() { return new TcxCustomEditViewInfo; };
}

// Makes an object of the same runtime class with no owner. The settings are not copied; that takes
// a separate Assign.
TcxCustomEditProperties* TcxCustomEditProperties::CreateBlankCopy() {
  return static_cast<TcxCustomEditProperties*>(ClassType()->Create(nullptr));
}

TcxCustomEditViewData* TcxCustomEditProperties::MakeViewData(TcxCustomEditStyle* AStyle, bool AInPlace,
                                                              bool TextFlag) {
  // The class comes from the virtual GetViewDataClass, so a descendant that overrides only that
  // method still gets TextFlag set here.
  TcxCustomEditViewData* d = GetViewDataClass()(this, AStyle, AInPlace);
  d->TextFlag = TextFlag;
  return d;
}

// ---------------------------------------------------------------- values

bool TcxCustomEditProperties::EditValuesEqual(const Variant& V1, const Variant& V2) {
  Variant a, b;
  // Both values go through the unfocused conversion first, so two values that a descendant
  // converts to the same result compare as equal. The base conversion copies the value unchanged.
  PrepareDisplayValue(V1, a, false);
  PrepareDisplayValue(V2, b, false);
  return VariantsEqual(a, b);
}

void TcxCustomEditProperties::FormatDisplayValue(const Variant&, WideString& DisplayText, bool) { DisplayText.clear(); }

Word TcxCustomEditProperties::GetFeatureFlags() { return FButtons->Count() > 0 ? 32 : 0; }

void TcxCustomEditProperties::ResetToDefaults() {
  // Only the explicit mark of the horizontal value goes; the vertical alignment stays as it is.
  // The stored object has no change handler, so this step signals nothing by itself.
  FStoredAlignment->ClearHorzAssignment();
  WithinUpdate(*this, [&] { FAssignedValues->ResetAssigned(); });
}

void TcxCustomEditProperties::CheckDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                TcxCustomEdit* AEdit) {
  if (!CanValidate()) return;
  // A text supplied by the caller is kept, and the default one is filled in before the events
  // fire. With a null AEdit no event runs and Error stays as passed in.
  if (ErrorText.empty()) ErrorText = GetInvalidInputText();
  if (AEdit) AEdit->FireValidateEvents(DisplayValue, ErrorText, Error);
}

// ---------------------------------------------------------------- assign

void TcxCustomEditProperties::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomEditProperties*>(Source);
  if (!s) return TcxInterfacedPersistent::Assign(Source);
  WithinUpdate(*this, [&] {
    SetAutoSelect(s->AutoSelect());
    FButtons->Assign(s->Buttons());
    SetButtonLayout(s->ButtonLayout());
    FBeepOnError = s->FBeepOnError;
    FClearKey = s->FClearKey;
    FDefaultButtonKey = s->FDefaultButtonKey;
    FUseLeftAlignmentOnEditing = s->FUseLeftAlignmentOnEditing;
    FProvider = s->FProvider;
    SetAlignmentValue(s->Alignment());
    // The mark is cleared first so that an unassigned ReadOnly in the source leaves this object on
    // its provider's default. If the target held an explicit true and the source has none, the old
    // true no longer counts.
    FAssignedValues->MarkReadOnly(false);
    if (s->AssignedValues()->ReadOnly()) SetReadOnly(s->ReadOnly());
    FImmediatePost = s->FImmediatePost;
    SetTransparent(s->Transparent());
    FWheelAllowed = s->FWheelAllowed;
    FValidateOnEnter = s->FValidateOnEnter;
    // The event handlers travel with the settings, but ChangedHandler is not copied, so this
    // object goes on reporting to its own editor or repository item.
    OnButtonClick = s->OnButtonClick;
    OnChange = s->OnChange;
    OnEditValueChanged = s->OnEditValueChanged;
    OnValidate = s->OnValidate;
  });
}
