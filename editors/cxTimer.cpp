// The message windows and the shared timer window.
#include "editors/cxTimer.h"

#include "core/ClassBuilder.h"
#include "gui/Application.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------- TcxMessageWindow

TcxMessageWindow::TcxMessageWindow() {
  // The lambda holds this, so the object must stay at its address while the window exists. WndProc
  // is virtual, so messages reach a derived window's version.
  FHandle = AllocateHWnd([this](TMessage& M) { WndProc(M); });
}

TcxMessageWindow::~TcxMessageWindow() { DeallocateHWnd(FHandle); }

void TcxMessageWindow::WndProc(TMessage& Message) { Message.Result = 0; }

// ---------------------------------------------------------------- the timer window

// Ticks whose id is a timer still ticking fire it; a tick of a timer already stopped, or
// any other id, is dropped.
class TcxTimerWindow : public TcxMessageWindow {
public:
  // Not owned. A timer enters when it starts ticking and leaves in StopTicking.
  std::vector<TcxTimer*> ActiveTimers;

protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg != WM_TIMER) return TcxMessageWindow::WndProc(Message);
    // The message parameter is compared with the list before it is used as a pointer, since its
    // timer may have been destroyed meanwhile.
    auto* timer = reinterpret_cast<TcxTimer*>(Message.WParam);
    if (std::find(ActiveTimers.begin(), ActiveTimers.end(), timer) != ActiveTimers.end()) timer->FireTimer();
  }
};

namespace {
TcxTimerWindow* gTimerWindow = nullptr;
TcxMessageWindow* gUtilityWindow = nullptr;

void FreeWindows() {
  delete gTimerWindow;
  // Cleared so that a timer destroyed after this point finds no window in StopTicking.
  gTimerWindow = nullptr;
  delete gUtilityWindow;
  gUtilityWindow = nullptr;
}

TcxTimerWindow* TimerWindow() {
  if (!gTimerWindow) {
    // Whichever window is created first registers the clean-up, which frees both; the check on the
    // other window avoids registering twice.
    if (!gUtilityWindow) AddExitProc(FreeWindows);
    gTimerWindow = new TcxTimerWindow;
  }
  return gTimerWindow;
}
}  // namespace

TcxMessageWindow* UtilityMessageWindow() {
  if (!gUtilityWindow) {
    if (!gTimerWindow) AddExitProc(FreeWindows);
    gUtilityWindow = new TcxMessageWindow;
  }
  return gUtilityWindow;
}

// ---------------------------------------------------------------- TcxTimer

KELM_PUBLISH(TcxTimer) { Published(b); }

TcxTimer::TcxTimer(TComponent* AOwner) : TComponent(AOwner) {}

// Takes the timer off the list, which would otherwise keep a dangling pointer.
TcxTimer::~TcxTimer() { StopTicking(); }

HWND TcxTimer::TimerWindowHandle() { return TimerWindow()->Handle(); }

void TcxTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Restart();
}

void TcxTimer::SetInterval(Cardinal Value) {
  // Zero is ignored and the previous interval stays.
  if (Value == 0 || FInterval == Value) return;
  FInterval = Value;
  Restart();
}

void TcxTimer::SetOnTimer(const TNotifyEvent& Value) {
  FOnTimer = Value;
  // Ticking needs a handler: setting one can start an enabled timer, and clearing it stops the
  // timer.
  Restart();
}

void TcxTimer::FireTimer() {
  if (FOnTimer) FOnTimer(this);
}

void TcxTimer::Restart() {
  StopTicking();
  StartTicking();
}

void TcxTimer::StartTicking() {
  if (!FEnabled || FIsTicking || !FOnTimer) return;
  // If SetTimer returns 0, the timer stays out of the list and a later Restart tries again.
  FIsTicking = SetTimer(TimerWindowHandle(), TimerId(), FInterval) != 0;
  if (FIsTicking) TimerWindow()->ActiveTimers.push_back(this);
}

void TcxTimer::StopTicking() {
  if (!FIsTicking) return;
  // Tests the variable directly, because TimerWindow() would create a new window during shutdown.
  if (gTimerWindow) {
    KillTimer(gTimerWindow->Handle(), TimerId());
    auto& v = gTimerWindow->ActiveTimers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FIsTicking = false;
}

namespace {
// Layouts find the timer by its class name.
const bool gTimerRegistered = (RegisterClass(TcxTimer::StaticClass()), true);
}  // namespace
