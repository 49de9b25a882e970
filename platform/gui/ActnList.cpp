// Actions and action lists: state passed to clients through their links, execution and
// updates through the list, shortcuts, streaming inside the list.
#include "gui/ActnList.h"

#include "core/ClassBuilder.h"
#include "gui/Application.h"
#include "gui/ImageListLink_p.h"
#include "gui/Menus.h"
#include "core/StrUtils.h"

#include <algorithm>

// ================================================================ TContainedAction

KELM_PUBLISH(TContainedAction) { Published(b); }

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction() {
  // The list holds a bare pointer to each action, so one deleted on its own takes itself out here.
  // When the list deletes its actions, it has cleared FActionList first and this step is skipped.
  if (FActionList) FActionList->RemoveAction(this);
}

// Membership is changed through the lists: RemoveAction clears FActionList and AddAction sets it,
// so the pointer and the list's vector stay in step. Null leaves the action in no list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == FActionList) return;
  if (FActionList) FActionList->RemoveAction(this);
  if (Value) Value->AddAction(this);
}

int TContainedAction::Index() const {
  if (!FActionList) return -1;
  auto& v = FActionList->FActions;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TContainedAction::SetIndex(int Value) {
  if (!FActionList) return;
  auto& v = FActionList->FActions;
  int cur = Index();
  // A position outside the list becomes the nearest end: with three actions, 7 becomes 2 and -1
  // becomes 0. The upper bound is at least 0, since the list holds this action.
  Value = std::clamp(Value, 0, static_cast<int>(v.size()) - 1);
  if (cur == Value) return;
  v.erase(v.begin() + cur);
  // Value is the final position, counted with the action already taken out: moving A to 2 in A B C
  // D leaves B C D, then gives B C A D.
  v.insert(v.begin() + Value, this);
  FActionList->Change();
}

void TContainedAction::SetCategory(const String& Value) {
  if (Value == FCategory) return;
  FCategory = Value;
  if (FActionList) FActionList->Change();
}

// Handlers are asked from the list's down to the action's own and then the application's, and the
// first that answers true ends the search. The application is asked only by an action that seeks a
// target.
bool TContainedAction::Execute() {
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (TBasicAction::Execute()) return true;
  return SeeksTarget() && Application && Application->DispatchAction(CM_ACTIONEXECUTE, this);
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  if (TBasicAction::Update()) return true;
  return SeeksTarget() && Application && Application->DispatchAction(CM_ACTIONUPDATE, this);
}

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

void TContainedAction::SetParentComponent(TComponent* Value) {
  // A parent of another kind, or null, is ignored and the action stays in the list it has.
  if (auto* list = dynamic_cast<TCustomActionList*>(Value)) SetActionList(list);
}

// ================================================================ TCustomAction

KELM_PUBLISH(TCustomAction) { Published(b); }

TCustomAction::TCustomAction(TComponent* AOwner)
    : TContainedAction(AOwner), FSecondaryShortCuts(std::make_unique<TStringList>()) {}

void TCustomAction::StateChanged() { OnChange(this); }

void TCustomAction::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  // Every client shows the new caption, also one that showed a caption of its own.
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetClientValue(alpCaption, Value);
  FCaption = Value;
  StateChanged();
}

// The links are told before FChecked changes, so a link that reads the action meanwhile still
// finds the old value. The loop runs over a copy, as a setter may change the set of clients. The
// other state setters follow the same order.
void TCustomAction::SetChecked(bool Value) {
  if (Value == FChecked) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetChecked(Value);
  FChecked = Value;
  // FChecked is already true here. The others in the group are cleared by SetChecked(false), which
  // does not come back to this step, so the recursion ends after one level.
  if (Value) UncheckGroup();
  StateChanged();
}

void TCustomAction::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetEnabled(Value);
  FEnabled = Value;
  StateChanged();
}

void TCustomAction::SetVisible(bool Value) {
  if (Value == FVisible) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetVisible(Value);
  FVisible = Value;
  StateChanged();
}

void TCustomAction::SetHint(const String& Value) {
  if (Value == FHint) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetHint(Value);
  FHint = Value;
  StateChanged();
}

void TCustomAction::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetImageIndex(Value);
  FImageIndex = Value;
  StateChanged();
}

void TCustomAction::SetShortCut(Word Value) {
  if (Value == FShortCut) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->SetShortCut(Value);
  FShortCut = Value;
  StateChanged();
}

void TCustomAction::SetSecondaryShortCuts(TStrings* Value) { FSecondaryShortCuts->Assign(Value); }

void TCustomAction::SetHelpContext(int Value) {
  if (Value == FHelpContext) return;
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(Clients())) l->Pass(alpHelpContext, Value);
  FHelpContext = Value;
  StateChanged();
}

void TCustomAction::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  // Set before UncheckGroup, which looks for actions with the new number.
  FGroupIndex = Value;
  // A checked action joining a group leaves the group with one checked member.
  if (FChecked) UncheckGroup();
  StateChanged();
}

void TCustomAction::UncheckGroup() {
  // Groups exist only within one list and only for numbers above 0; actions with group 0 are
  // independent of each other.
  if (FGroupIndex <= 0 || !ActionList()) return;
  for (int i = 0; i < ActionList()->ActionCount(); ++i)
    if (auto* a = dynamic_cast<TCustomAction*>(ActionList()->Actions(i)); a && a != this && a->FGroupIndex == FGroupIndex)
      a->SetChecked(false);
}

bool TCustomAction::HasShortCut(Word ShortCut) const {
  // 0 stands for no shortcut; without this test it would match every action that has none.
  if (ShortCut == 0) return false;
  if (FShortCut == ShortCut) return true;
  for (int i = 0; i < FSecondaryShortCuts->Count(); ++i)
    if (TextToShortCut(FSecondaryShortCuts->Strings(i)) == ShortCut) return true;
  return false;
}

TCustomImageList* TCustomAction::Images() const { return ActionList() ? ActionList()->Images() : nullptr; }

bool TCustomAction::Execute() {
  if (ActionList() && ActionList()->State() != asNormal) return false;
  // Lets the update handlers settle the enabled state first, so the test below judges the current
  // state and not that of the last idle update.
  Update();
  if (!FEnabled) return false;
  // An ungrouped action toggles, while a checked one in a group stays checked: in group 2 a second
  // execution leaves it checked, in group 0 it unchecks it. This comes before the handlers, so
  // they see the new state.
  if (FAutoCheck && (!FChecked || FGroupIndex == 0)) SetChecked(!FChecked);
  return TContainedAction::Execute();
}

bool TCustomAction::Update() {
  if (ActionList() && ActionList()->State() != asNormal) return false;
  if (TContainedAction::Update()) return true;
  // Reached only when no update handler dealt with the action. Since Execute calls Update first,
  // an action disabled here is also refused there.
  if (FDisableIfNoHandler && !OnExecute && FEnabled) SetEnabled(false);
  return false;
}

bool TCustomAction::HandleShortCut() { return Execute(); }

void TCustomAction::Assign(TPersistent* Source) {
  auto* a = dynamic_cast<TCustomAction*>(Source);
  if (!a) {
    TContainedAction::Assign(Source);
    return;
  }
  // The values go through the setters so that this action's own clients and list hear of them. The
  // list it belongs to is not copied.
  SetAutoCheck(a->AutoCheck());
  SetCaption(a->Caption());
  SetChecked(a->Checked());
  SetEnabled(a->Enabled());
  SetGroupIndex(a->GroupIndex());
  SetHelpContext(a->HelpContext());
  SetHint(a->Hint());
  SetImageIndex(a->ImageIndex());
  SetShortCut(a->ShortCut());
  SetVisible(a->Visible());
  SetCategory(a->Category());
  FSecondaryShortCuts->Assign(a->SecondaryShortCuts());
  FDisableIfNoHandler = a->DisableIfNoHandler();
  OnExecute = a->OnExecute;
  OnUpdate = a->OnUpdate;
}

KELM_PUBLISH(TAction) {}

// ================================================================ TCustomActionList

KELM_PUBLISH(TCustomActionList) { Published(b); }

TCustomActionList::TCustomActionList(TComponent* AOwner)
    : TComponent(AOwner), FImageChangeLink(std::make_unique<TChangeLink>()) {
  // The callback holds a bare pointer to this list, which owns the link.
  FImageChangeLink->SetOnChange(TNotifyEvent::Lambda([this](TObject*) { Change(); }));
}

TCustomActionList::~TCustomActionList() {
  // Set first, so that letting go of the images raises no change event from a list being
  // destroyed.
  FDestroying = true;
  SetImages(nullptr);
  // The actions belong to their list: they go with it.
  while (!FActions.empty()) {
    TContainedAction* a = FActions.back();
    FActions.pop_back();
    // Cleared before the delete, so the action's destructor does not call back into RemoveAction.
    a->FActionList = nullptr;
    delete a;
  }
}

TContainedAction* TCustomActionList::Actions(int Index) const {
  // Tested before the cast, which would turn a negative index into a huge one.
  if (Index < 0 || Index >= ActionCount()) ListIndexError(Index);
  return FActions[static_cast<std::size_t>(Index)];
}

TContainedAction* TCustomActionList::FindAction(const String& Name) const {
  for (TContainedAction* a : FActions)
    if (SameText(a->Name(), Name)) return a;
  return nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (!SwapImageList(FImages, Value, FImageChangeLink.get(), this)) return;
  if (!FDestroying) Change();
}

void TCustomActionList::SetState(TActionListState Value) {
  if (Value == FState) return;
  // Set before the loop: from here TCustomAction::Update does nothing, so no update handler
  // disables again what the loop enables. Returning to asNormal restores no earlier enabled state
  // here.
  FState = Value;
  if (Value == asSuspendedEnabled)
    for (TContainedAction* a : FActions)
      if (auto* ca = dynamic_cast<TCustomAction*>(a)) ca->SetEnabled(true);
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  if (!OnExecute) return false;
  // Having a handler is not enough: unless it sets this to true, the action goes on to its own
  // handlers.
  bool handled = false;
  OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  if (!OnUpdate) return false;
  bool handled = false;
  OnUpdate(Action, handled);
  return handled;
}

bool TCustomActionList::IsShortCut(TMessage& KeyMessage) {
  if (FState != asNormal) return false;
  TShortCut sc = ShortCutFromMessage(KeyMessage);
  // A low byte of zero means there is no key to match, whatever the higher bits hold.
  if ((sc & 0xFF) == 0) return false;
  // The first match in list order decides, even when its execution answers false; a later action
  // with the same shortcut is not tried. The copy keeps the loop valid if a handler adds, removes
  // or reorders actions.
  for (TContainedAction* a : std::vector<TContainedAction*>(FActions))
    if (auto* ca = dynamic_cast<TCustomAction*>(a); ca && ca->HasShortCut(sc)) return ca->HandleShortCut();
  return false;
}

void TCustomActionList::UpdateActions() {
  for (TContainedAction* a : std::vector<TContainedAction*>(FActions)) a->Update();
}

void TCustomActionList::AddAction(TContainedAction* Action) {
  // Adding an action twice changes nothing. One from another list must have left it before, as
  // SetActionList sees to.
  if (std::find(FActions.begin(), FActions.end(), Action) != FActions.end()) return;
  FActions.push_back(Action);
  Action->FActionList = this;
  Action->FreeNotification(this);
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto it = std::find(FActions.begin(), FActions.end(), Action);
  if (it == FActions.end()) return;
  FActions.erase(it);
  // The action is only detached, not deleted, and has no list by the time Change tells the
  // listeners.
  Action->FActionList = nullptr;
  Action->RemoveFreeNotification(this);
  if (!FDestroying) Change();
}

void TCustomActionList::Change() {
  OnChange(this);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    // The image list is going away, so the pointer is just dropped, without the exchange SetImages
    // makes.
    FImages = nullptr;
    if (!FDestroying) Change();
  }
  if (auto* a = dynamic_cast<TContainedAction*>(AComponent); a && a->FActionList == this) RemoveAction(a);
}

void TCustomActionList::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Only actions owned by Root are streamed inside the list; those with another owner are passed
  // over.
  for (TContainedAction* a : std::vector<TContainedAction*>(FActions))
    if (a->Owner() == Root) Proc(a);
}

void TCustomActionList::SetChildOrder(TComponent* Child, int Order) {
  // SetIndex brings an order beyond the end back to the last position.
  if (auto* a = dynamic_cast<TContainedAction*>(Child); a && a->FActionList == this) a->SetIndex(Order);
}

KELM_PUBLISH(TActionList) {}
