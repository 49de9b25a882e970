// The trackers and their list.
#include "editors/cxMouseTracking.h"

#include "core/ClassBuilder.h"
#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/Window.h"

#include <algorithm>
#include <vector>

namespace {
// Null until the first tracking starts and again after FreeTrackers, so the queries test it and do
// not create the list.
std::vector<TMouseTrackingTimer*>* gTrackers = nullptr;

// A tracker left at shutdown belongs to a caller that never saw the mouse leave: it is
// freed with the list instead of failing the program's end.
void FreeTrackers() {
  if (!gTrackers) return;
  for (TMouseTrackingTimer* t : *gTrackers) delete t;
  delete gTrackers;
  gTrackers = nullptr;
}

std::vector<TMouseTrackingTimer*>& Trackers() {
  if (!gTrackers) {
    gTrackers = new std::vector<TMouseTrackingTimer*>;
    // Registered together with the list, so a program that never tracks has no exit procedure from
    // here.
    AddExitProc(FreeTrackers);
  }
  return *gTrackers;
}
}  // namespace

KELM_PUBLISH(TMouseTrackingTimer) {}

TMouseTrackingTimer::TMouseTrackingTimer() : TcxTimer(nullptr) {
  SetInterval(10);
  SetOnTimer(TNotifyEvent(this, &TMouseTrackingTimer::Check));
}

void TMouseTrackingTimer::WatchControl(TWinControl* AControl) {
  TrackedControl = AControl;
  if (AControl) AControl->FreeNotification(this);
}

void TMouseTrackingTimer::Notification(TComponent* AComponent, TOperation Operation) {
  TcxTimer::Notification(AComponent, Operation);
  // Only notes the loss; Check tells the caller at the next tick and ends the tracker there.
  if (Operation == opRemove && AComponent == TrackedControl) {
    TrackedControl = nullptr;
    FControlGone = true;
  }
}

void TMouseTrackingTimer::Check(TObject*) {
  const TPoint cursor = Mouse->CursorPos();
  bool inside;
  // Tested first, since no position can be checked against a control that is gone. The caller is
  // copied because its answer may stop the tracking and free this timer.
  if (FControlGone) {
    IcxMouseTrackingCaller* caller = TrackingCaller;
    caller->MouseTrackingLeft();
    StopTrackingMouseLeave(caller);
    return;
  }
  // The caller's own test replaces the rectangle. A control without a window handle counts as
  // left.
  if (auto* area = dynamic_cast<IcxMouseTrackingArea*>(TrackingCaller))
    inside = TrackedControl && TrackedControl->HandleAllocated() && area->PtInCaller(TrackedControl->ScreenToClient(cursor));
  else
    inside = PtInRect(TrackedBounds, cursor);
  if (inside) return;
  // The control's answer to the leave may stop the tracking, which frees this timer: nothing
  // of it is read after the message.
  IcxMouseTrackingCaller* caller = TrackingCaller;
  // A cursor that left the tracked area but is still over the control's client area brings no
  // CM_MOUSELEAVE; only the caller is told.
  if (TrackedControl && TrackedControl->HandleAllocated() &&
      !PtInRect(TrackedControl->ClientRect(), TrackedControl->ScreenToClient(cursor)))
    SendMessage(TrackedControl->Handle(), CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(TrackedControl));
  caller->MouseTrackingLeft();
  // Looks the tracker up by caller, so it does nothing if the caller has already stopped it.
  StopTrackingMouseLeave(caller);
}

TMouseTrackingTimer* TrackerOf(IcxMouseTrackingCaller* ACaller) {
  if (!gTrackers) return nullptr;
  for (TMouseTrackingTimer* t : *gTrackers)
    if (t->TrackingCaller == ACaller) return t;
  return nullptr;
}

bool IsTrackingMouseLeave(IcxMouseTrackingCaller* ACaller) { return TrackerOf(ACaller) != nullptr; }

int MouseTrackingTimerCount() { return gTrackers ? static_cast<int>(gTrackers->size()) : 0; }

void StartTrackingMouseLeave(TWinControl* AControl, const TRect& ABounds, IcxMouseTrackingCaller* ACaller) {
  // One tracker per caller: a second start is ignored and the first bounds stay in force.
  if (TrackerOf(ACaller)) return;
  auto* t = new TMouseTrackingTimer;
  t->WatchControl(AControl);
  TRect r = ABounds;
  // Check compares with the cursor's screen position. A client area starting at 100, 200 turns the
  // bounds 0, 0, 50, 20 into 100, 200, 150, 220.
  if (AControl) {
    const TPoint a = AControl->ClientToScreen(ABounds.TopLeft()), b = AControl->ClientToScreen(ABounds.BottomRight());
    r = Rect(a.X, a.Y, b.X, b.Y);
  }
  t->TrackedBounds = r;
  t->TrackingCaller = ACaller;
  Trackers().push_back(t);
}

void StopTrackingMouseLeave(IcxMouseTrackingCaller* ACaller) {
  TMouseTrackingTimer* t = TrackerOf(ACaller);
  if (!t) return;
  // Taken off the list before it is freed, so that no later search meets a dead pointer.
  gTrackers->erase(std::find(gTrackers->begin(), gTrackers->end(), t));
  delete t;
}
