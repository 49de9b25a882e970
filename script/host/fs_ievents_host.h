/*
 * Lets script procedures answer platform events. HandlerEntry gives the platform a method bound to
 * the bridge's own DoEvent; when the event fires, DoEvent packs the arguments into Variants and
 * runs the procedure through CallHandler. Reference parameters are then read back, so the script's
 * changes reach the sender. The forms module picks one of these classes for each event it
 * registers.
 */
#pragma once
// The bridges of the platform's events, one per event signature: a procedure handles a
// control's or a form's event through the bridge of the event's kind (script/fs_ievents.h).
// Declares TfsNotifyEvent ... TfsCanResizeEvent.
#include "script/fs_ievents.h"

#include "gui/Forms.h"

// ---- the bridges, one per event signature

class TfsNotifyEvent : public TfsCustomEvent {
  KELM_CLASS(TfsNotifyEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  // The method returned holds this object's address, so the bridge must live as long as the event
  // points to it.
  TMethod HandlerEntry() override;
  // The parameters must match the signature of TNotifyEvent, from which MakeMethod builds the
  // entry.
  void DoEvent(TObject* Sender);
};

class TfsMouseEvent : public TfsCustomEvent {
  KELM_CLASS(TfsMouseEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  void DoEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
};

class TfsMouseMoveEvent : public TfsCustomEvent {
  KELM_CLASS(TfsMouseMoveEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  void DoEvent(TObject* Sender, TShiftState Shift, int X, int Y);
};

class TfsKeyEvent : public TfsCustomEvent {
  KELM_CLASS(TfsKeyEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  // Only Key is a reference: a change of Shift in the script has no effect.
  void DoEvent(TObject* Sender, Word& Key, TShiftState Shift);
};

class TfsKeyPressEvent : public TfsCustomEvent {
  KELM_CLASS(TfsKeyPressEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  void DoEvent(TObject* Sender, Char& Key);
};

class TfsCloseEvent : public TfsCustomEvent {
  KELM_CLASS(TfsCloseEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  void DoEvent(TObject* Sender, TCloseAction& Action);
};

class TfsCloseQueryEvent : public TfsCustomEvent {
  KELM_CLASS(TfsCloseQueryEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  void DoEvent(TObject* Sender, bool& CanClose);
};

class TfsCanResizeEvent : public TfsCustomEvent {
  KELM_CLASS(TfsCanResizeEvent, TfsCustomEvent)
public:
  using TfsCustomEvent::TfsCustomEvent;
  TMethod HandlerEntry() override;
  void DoEvent(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
};
