// Look-and-feel objects, the controller and the receiver of system colour changes.
#include "editors/cxLookAndFeels.h"

#include "core/ClassBuilder.h"
#include "editors/cxLookAndFeelPainters.h"
#include "editors/dxOffice11.h"
#include "gui/Application.h"
#include "gui/Forms.h"

#include <algorithm>
#include <memory>

// Resolves the drawing style of each look-and-feel from its own assigned values or else from its
// master, ending at a single root made on first use. Each object caches its effective kind, native
// style and painter; Changed renews that cache and then tells the listeners, and a listening
// look-and-feel passes on only what it has not assigned itself. Controllers write to the root,
// which drops its assigned values when the last of them leaves. System colour changes arrive at a
// hidden window and reach each look-and-feel through the notifier it owns.
KELM_PUBLISH(TcxLookAndFeel) { Published(b); }
KELM_PUBLISH(TcxLookAndFeelController) { Published(b); }

namespace {

// Layouts may place a controller on any form.
[[maybe_unused]] const bool kControllerRegistered = [] {
  RegisterClass(TcxLookAndFeelController::StaticClass());
  return true;
}();

// ---------------------------------------------------------------- the palette listener
// One hidden utility window per process, alive while a notifier exists. On a system colour
// change it refreshes the Office 2003 scheme, then tells the primary notifiers and then the
// others, each list from the last to the first.
class TcxSystemPaletteChangedListener {
public:
  // The scheme is acquired before the window, so it is there when the first message can arrive;
  // the destructor undoes both in the opposite order.
  TcxSystemPaletteChangedListener() {
    AcquireOffice11Scheme();
    FWindow = AllocateHWnd([this](TMessage& M) { WndProc(M); });
  }
  ~TcxSystemPaletteChangedListener() {
    DeallocateHWnd(FWindow);
    ReleaseOffice11Scheme();
  }
  // The pointers are not owned: a notifier adds itself when made and takes itself out when
  // destroyed.
  std::vector<TcxSystemPaletteChangedNotifier*> Primary, Others;
  int Usage = 0;

private:
  void WndProc(TMessage& M) {
    M.Result = 0;  // the default processing of a utility window
    if (M.Msg != WM_SYSCOLORCHANGE) return;
    // A notifier that fails must not break the message loop: the failure is shown like any
    // other exception of an event and the remaining notifiers are still not told (the change
    // is then incomplete, as a failed event handler would leave it).
    try {
      Broadcast();
    } catch (...) {
      if (Application) Application->HandleException(nullptr);
    }
  }
  void Broadcast() {
    RefreshOffice11Scheme();
    NotifyAll(Primary);
    NotifyAll(Others);
  }
  // Each notifier still listed when its turn comes; a handler may free others.
  static void NotifyAll(std::vector<TcxSystemPaletteChangedNotifier*>& List) {
    // The copy keeps the walk valid while handlers change List. With A, B, C the calls start at C;
    // if C frees A, A is no longer in List and is skipped.
    const std::vector<TcxSystemPaletteChangedNotifier*> snapshot = List;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
      if (std::find(List.begin(), List.end(), *it) != List.end()) (*it)->Notify();
  }
  HWND FWindow = 0;
};

TcxSystemPaletteChangedListener* gPaletteListener = nullptr;

TcxSystemPaletteChangedListener* AcquirePaletteListener() {
  if (!gPaletteListener) gPaletteListener = new TcxSystemPaletteChangedListener;
  ++gPaletteListener->Usage;
  return gPaletteListener;
}

void ReleasePaletteListener() {
  if (!gPaletteListener) return;
  if (--gPaletteListener->Usage == 0) {
    delete gPaletteListener;
    gPaletteListener = nullptr;
  }
}

// ---------------------------------------------------------------- the root
TcxLookAndFeel* gRoot = nullptr;
bool gRootFinished = false;  // the program is ending: no new root
int gControllerCount = 0;

// The flag is set before the delete, so a later GlobalLookAndFeel returns null instead of making
// another root; callers therefore test its result.
struct TRootHolder {
  ~TRootHolder() {
    gRootFinished = true;
    delete gRoot;
  }
};

bool IsController(IcxLookAndFeelListener* Listener) {
  return dynamic_cast<TcxLookAndFeelController*>(Listener->GetListenerObject()) != nullptr;
}

}  // namespace

TcxLookAndFeel* GlobalLookAndFeel() {
  static TRootHolder holder;
  if (!gRoot && !gRootFinished) {
    gRoot = new TcxLookAndFeel(TcxLookAndFeel::TRootTag{});
  }
  return gRoot;
}

int LookAndFeelControllerCount() { return gControllerCount; }

bool PaletteListenerExists() { return gPaletteListener != nullptr; }

// ---------------------------------------------------------------- TcxLookAndFeel
TcxLookAndFeel::TcxLookAndFeel(TRootTag) : TcxInterfacedPersistent(nullptr) {
  FIsRoot = true;
  Init();
}

// Without a root, at program end, the defaults stay: lfUltraFlat and no native style. The virtual
// getters called here are this class's own, not those of a derived class.
TcxLookAndFeel::TcxLookAndFeel(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {
  Init();
  if (TcxLookAndFeel* root = GlobalLookAndFeel()) {
    root->AddChangeListener(this);
    SettleEffective();
  }
}

void TcxLookAndFeel::SettleEffective() {
  FEffectiveKind = GetEffectiveKind();
  FEffectiveNativeStyle = GetEffectiveNativeStyle();
  FKindPainter = PainterForKind(FEffectiveKind);
}

// The painter is set here because the root's constructor does not call SettleEffective. The
// notifier is not primary, so cached colour resources are renewed before this object is told.
void TcxLookAndFeel::Init() {
  FKindPainter = PainterForKind(FEffectiveKind);
  FPaletteNotifier = new TcxSystemPaletteChangedNotifier(false);
  FPaletteNotifier->SetOnPaletteChanged(TcxPaletteChangedEvent::Lambda([this] { SystemPaletteChanged(); }));
}

// The notifier goes first, so no colour change reaches a dying object. While FDestroying is set,
// RemoveChangeListener erases nothing and the indexes of the loop stay valid as listeners move to
// the root. gRoot is cleared last, because those listeners still look it up.
TcxLookAndFeel::~TcxLookAndFeel() {
  delete FPaletteNotifier;
  FPaletteNotifier = nullptr;
  FDestroying = true;
  const std::size_t count = FListeners.size();
  for (std::size_t i = 0; i < count && i < FListeners.size(); ++i) FListeners[i]->LookAndFeelDisposing(this);
  FDestroying = false;
  FListeners.clear();
  if (TcxLookAndFeel* master = EffectiveMaster()) master->RemoveChangeListener(this);
  if (FIsRoot) {
    gRoot = nullptr;
    FIsRoot = false;
  }
}

// An assigned value wins, then the root's default, then the master's cached value. One step up is
// enough, since the master has settled its own.
TcxLookAndFeelKind TcxLookAndFeel::GetEffectiveKind() {
  if (FAssignedValues.Contains(lfvKind)) return FOwnKind;
  if (FIsRoot) return lfUltraFlat;
  if (TcxLookAndFeel* m = EffectiveMaster()) return m->FEffectiveKind;
  return lfUltraFlat;
}

bool TcxLookAndFeel::GetEffectiveNativeStyle() {
  if (FAssignedValues.Contains(lfvNativeStyle)) return FOwnNativeStyle;
  if (FIsRoot) return false;
  if (TcxLookAndFeel* m = EffectiveMaster()) return m->FEffectiveNativeStyle;
  return false;
}

TcxLookAndFeel* TcxLookAndFeel::EffectiveMaster() const {
  if (FIsRoot) return nullptr;
  return FMaster ? FMaster : gRoot;
}

// Compared with EffectiveMaster, so naming the root when it is already followed does nothing. The
// old master must be left before FMaster changes, as EffectiveMaster depends on that field.
void TcxLookAndFeel::SetMaster(TcxLookAndFeel* Value) {
  if (FIsRoot || Value == this || Value == EffectiveMaster()) return;
  SaveState();
  if (TcxLookAndFeel* m = EffectiveMaster()) m->RemoveChangeListener(this);
  FMaster = Value;
  if (TcxLookAndFeel* m = EffectiveMaster()) m->AddChangeListener(this);
  NotifyIfChanged();
}

// The kind counts as assigned even when nothing visible changes. Setting lfUltraFlat under an
// lfUltraFlat root sends no notice, but a later change of the root's kind no longer reaches this
// object.
void TcxLookAndFeel::SetKind(TcxLookAndFeelKind Value) {
  const TcxLookAndFeelKind before = FEffectiveKind;
  FAssignedValues.Include(lfvKind);
  FOwnKind = Value;
  if (GetEffectiveKind() != before) Changed({lfvKind});
}

void TcxLookAndFeel::SetNativeStyle(bool Value) {
  const bool before = FEffectiveNativeStyle;
  FAssignedValues.Include(lfvNativeStyle);
  FOwnNativeStyle = Value;
  if (GetEffectiveNativeStyle() != before) Changed({lfvNativeStyle});
}

// Taking a value out of the set returns it to the master's; the own value is kept and applies
// again once the set includes it.
void TcxLookAndFeel::SetAssignedValues(TcxLookAndFeelValues Value) {
  if (Value == FAssignedValues) return;
  SaveState();
  FAssignedValues = Value;
  NotifyIfChanged();
}

void TcxLookAndFeel::SaveState() {
  FPreviousKind = FEffectiveKind;
  FPreviousNativeStyle = FEffectiveNativeStyle;
}

// Compares freshly computed values with those of SaveState, so SaveState has to run before the
// fields are changed.
void TcxLookAndFeel::NotifyIfChanged() {
  TcxLookAndFeelValues changed;
  if (GetEffectiveKind() != FPreviousKind) changed.Include(lfvKind);
  if (GetEffectiveNativeStyle() != FPreviousNativeStyle) changed.Include(lfvNativeStyle);
  Changed(changed);
}

// The cache is settled first, so listeners read the new values. The index advances only if the
// list kept its size: with A, B, C, when B leaves during its call, index 1 holds C, which is then
// told too.
void TcxLookAndFeel::Changed(TcxLookAndFeelValues ChangedValues) {
  if (ChangedValues.Empty() || FDestroying) return;
  SettleEffective();
  std::size_t i = 0;
  while (i < FListeners.size()) {
    const std::size_t before = FListeners.size();
    FListeners[i]->LookAndFeelChanged(this, ChangedValues);
    if (FListeners.size() == before) ++i;
  }
  if (FOnChanged) FOnChanged(this, ChangedValues);
}

// With both values changed at the master and the kind assigned here, only lfvNativeStyle goes on;
// an empty set stops in Changed.
void TcxLookAndFeel::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues ChangedValues) {
  Changed(ChangedValues - FAssignedValues);
}

void TcxLookAndFeel::LookAndFeelDisposing(TcxLookAndFeel*) { SetMaster(nullptr); }

// Reported as a native style change even though the value is the same, so that listeners react to
// the new colours.
void TcxLookAndFeel::SystemPaletteChanged() { Changed({lfvNativeStyle}); }

void TcxLookAndFeel::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxLookAndFeel*>(Source);
  if (!source) {
    TcxInterfacedPersistent::Assign(Source);
    return;
  }
  SaveState();
  FOwnKind = source->FOwnKind;
  FOwnNativeStyle = source->FOwnNativeStyle;
  FAssignedValues = source->FAssignedValues;
  // SetMaster returns at once if the master is the same, so the NotifyIfChanged after it is needed
  // to report the copied values.
  SetMaster(source->EffectiveMaster());
  NotifyIfChanged();
}

// Controllers are accepted by the root alone, and a listener already present is ignored, so
// gControllerCount counts each one once.
void TcxLookAndFeel::AddChangeListener(IcxLookAndFeelListener* Listener) {
  if (!Listener) return;
  const bool controller = IsController(Listener);
  if (controller && !FIsRoot) return;
  if (std::find(FListeners.begin(), FListeners.end(), Listener) != FListeners.end()) return;
  if (controller) ++gControllerCount;
  FListeners.push_back(Listener);
}

void TcxLookAndFeel::RemoveChangeListener(IcxLookAndFeelListener* Listener) {
  if (!Listener) return;
  auto it = std::find(FListeners.begin(), FListeners.end(), Listener);
  if (it == FListeners.end()) return;
  if (!FDestroying) FListeners.erase(it);
  if (FIsRoot && IsController(Listener)) {
    // With the last controller gone, the root falls back to lfUltraFlat without native style.
    if (--gControllerCount == 0) ResetAssignedValues();
  }
}

TcxLookAndFeelPainterClass TcxLookAndFeel::ChoosePainter(bool ThemeOpens) {
  if (FEffectiveNativeStyle && VisualStylesActive() && ThemeOpens) return TcxWinXPLookAndFeelPainter::Instance();
  return PainterForKind(FEffectiveKind);
}

// The theme class is queried only if the themed painter is possible at all; otherwise
// ChoosePainter takes the painter of the kind whatever is passed.
TcxLookAndFeelPainterClass TcxLookAndFeel::PainterForThemeClass(TdxThemeClass ThemeClass) {
  return ChoosePainter(!FEffectiveNativeStyle || !VisualStylesActive() || IsThemeClassAvailable(ThemeClass));
}

// ---------------------------------------------------------------- TcxLookAndFeelController
TcxLookAndFeelController::TcxLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {
  if (TcxLookAndFeel* root = GlobalLookAndFeel()) root->AddChangeListener(this);
}

TcxLookAndFeelController::~TcxLookAndFeelController() {
  if (gRoot) gRoot->RemoveChangeListener(this);
}

// Reading never creates the root, while the setters do.
TcxLookAndFeelKind TcxLookAndFeelController::Kind() const { return gRoot ? gRoot->Kind() : lfUltraFlat; }

void TcxLookAndFeelController::SetKind(TcxLookAndFeelKind Value) {
  if (TcxLookAndFeel* root = GlobalLookAndFeel()) root->SetKind(Value);
}

bool TcxLookAndFeelController::NativeStyle() const { return gRoot ? gRoot->NativeStyle() : false; }

void TcxLookAndFeelController::SetNativeStyle(bool Value) {
  if (TcxLookAndFeel* root = GlobalLookAndFeel()) root->SetNativeStyle(Value);
}

// Forms carry no designer at run time, so there is nobody to tell that the form changed.
void TcxLookAndFeelController::LookAndFeelDisposing(TcxLookAndFeel*) {}

// ---------------------------------------------------------------- TcxSystemPaletteChangedNotifier
TcxSystemPaletteChangedNotifier::TcxSystemPaletteChangedNotifier(bool AIsPrimary) : FIsPrimary(AIsPrimary) {
  TcxSystemPaletteChangedListener* listener = AcquirePaletteListener();
  (FIsPrimary ? listener->Primary : listener->Others).push_back(this);
}

// The list entry is removed before the release, which may delete the listener together with its
// lists.
TcxSystemPaletteChangedNotifier::~TcxSystemPaletteChangedNotifier() {
  if (gPaletteListener) {
    auto& list = FIsPrimary ? gPaletteListener->Primary : gPaletteListener->Others;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  ReleasePaletteListener();
}

void TcxSystemPaletteChangedNotifier::Notify() {
  if (FOnPaletteChanged) FOnPaletteChanged();
}
