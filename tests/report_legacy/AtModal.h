#pragma once
// Runs a step once a modal window is up (a tick of its loop), so the step can read the window
// and close it.
#include "gui/Timers.h"

#include <functional>
#include <utility>

namespace frtest {

class TAtModal {
public:
  explicit TAtModal(std::function<void()> Step) : FStep(std::move(Step)) {
    FTimer.SetInterval(10);
    FTimer.SetOnTimer(TNotifyEvent::Lambda([this](TObject*) {
      FTimer.SetEnabled(false);
      FStep();
    }));
  }

private:
  std::function<void()> FStep;
  TTimer FTimer{nullptr};
};

}  // namespace frtest
