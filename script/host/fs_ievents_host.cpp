// The bridges of the platform's events: each passes its event's arguments to the procedure
// and writes the var values back.
#include "script/host/fs_ievents_host.h"

#include "core/ClassBuilder.h"
#include "core/ObjectHandles.h"
#include "core/StrUtils.h"

KELM_PUBLISH(TfsNotifyEvent) {}
KELM_PUBLISH(TfsMouseEvent) {}
KELM_PUBLISH(TfsMouseMoveEvent) {}
KELM_PUBLISH(TfsKeyEvent) {}
KELM_PUBLISH(TfsKeyPressEvent) {}
KELM_PUBLISH(TfsCloseEvent) {}
KELM_PUBLISH(TfsCloseQueryEvent) {}
KELM_PUBLISH(TfsCanResizeEvent) {}

namespace {

// Every instantiation has the same signature whatever the bridge class, so the registry can take a
// plain function for each. The new bridge goes to the caller as a TfsCustomEvent pointer.
template <class B> TfsCustomEvent* MakeBridge(TObject* AInstance, TfsProcVariable* AHandler) {
  return new B(AInstance, AHandler);
}

// The fold over the comma operator registers the classes one by one in the order given. The result
// exists only so that a constant can be initialised with the call.
template <class... B> bool RegisterBridges() {
  (RegisterEventBridge(B::StaticClass(), MakeBridge<B>), ...);
  return true;
}

// A new bridge class has to be added to this list as well, or RegisterEventBridge is not called
// for it here.
[[maybe_unused]] const bool kBridgesRegistered =
    RegisterBridges<TfsNotifyEvent, TfsMouseEvent, TfsMouseMoveEvent, TfsKeyEvent, TfsKeyPressEvent, TfsCloseEvent,
                    TfsCloseQueryEvent, TfsCanResizeEvent>();

// Scripts get an object as a handle in a Variant, not as a raw pointer.
Variant Ref(TObject* O) { return Variant(HandleOf(O)); }
Variant Bits(TShiftState S) { return Variant(static_cast<int>(S.Bits())); }

}  // namespace

// ---------------------------------------------------------------- the bridges

TMethod TfsNotifyEvent::HandlerEntry() { return TNotifyEvent::MakeMethod(this, &TfsNotifyEvent::DoEvent); }
// Nothing can come back from this event, so the answer of CallHandler is not looked at.
void TfsNotifyEvent::DoEvent(TObject* Sender) { CallHandler({Ref(Sender)}); }

TMethod TfsMouseEvent::HandlerEntry() { return TMouseEvent::MakeMethod(this, &TfsMouseEvent::DoEvent); }
// The order of the list is the order of the procedure's parameters: Sender is 0, Button 1, Shift
// 2, X 3 and Y 4.
void TfsMouseEvent::DoEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  CallHandler({Ref(Sender), Variant(static_cast<int>(Button)), Bits(Shift), Variant(X), Variant(Y)});
}

TMethod TfsMouseMoveEvent::HandlerEntry() { return TMouseMoveEvent::MakeMethod(this, &TfsMouseMoveEvent::DoEvent); }
void TfsMouseMoveEvent::DoEvent(TObject* Sender, TShiftState Shift, int X, int Y) {
  CallHandler({Ref(Sender), Bits(Shift), Variant(X), Variant(Y)});
}

TMethod TfsKeyEvent::HandlerEntry() { return TKeyEvent::MakeMethod(this, &TfsKeyEvent::DoEvent); }
void TfsKeyEvent::DoEvent(TObject* Sender, Word& Key, TShiftState Shift) {
  // When CallHandler answers false, Key keeps the value the platform passed in.
  if (!CallHandler({Ref(Sender), Variant(static_cast<int>(Key)), Bits(Shift)})) return;
  // Index 1 is Key, since Sender takes index 0.
  if (HasParam(1)) Key = static_cast<Word>(ParamValue(1).AsInteger());
}

TMethod TfsKeyPressEvent::HandlerEntry() { return TKeyPressEvent::MakeMethod(this, &TfsKeyPressEvent::DoEvent); }
// The key travels as a UTF-8 string: U+00E9 goes out as the two bytes C3 A9 and is decoded to one
// character on return.
void TfsKeyPressEvent::DoEvent(TObject* Sender, Char& Key) {
  String text;
  AppendUtf8(text, Key);
  if (!CallHandler({Ref(Sender), Variant(text)})) return;
  if (!HasParam(1)) return;
  // An empty Key swallows the key.
  String back = VarToStr(ParamValue(1));
  // Decoding starts at byte 0 and takes one character, so a procedure that sets Key to "AB" yields
  // A.
  std::size_t pos = 0;
  Key = back.empty() ? Char(0) : DecodeUtf8(back, pos);
}

TMethod TfsCloseEvent::HandlerEntry() { return TCloseEvent::MakeMethod(this, &TfsCloseEvent::DoEvent); }
// The action passes as its number and is cast back the same way, so the script's TCloseAction
// names must carry the numbers of the C++ enumeration.
void TfsCloseEvent::DoEvent(TObject* Sender, TCloseAction& Action) {
  if (!CallHandler({Ref(Sender), Variant(static_cast<int>(Action))})) return;
  if (HasParam(1)) Action = static_cast<TCloseAction>(ParamValue(1).AsInteger());
}

TMethod TfsCloseQueryEvent::HandlerEntry() { return TCloseQueryEvent::MakeMethod(this, &TfsCloseQueryEvent::DoEvent); }
void TfsCloseQueryEvent::DoEvent(TObject* Sender, bool& CanClose) {
  if (!CallHandler({Ref(Sender), Variant(CanClose)})) return;
  if (HasParam(1)) CanClose = ParamValue(1).AsBoolean();
}

TMethod TfsCanResizeEvent::HandlerEntry() { return TCanResizeEvent::MakeMethod(this, &TfsCanResizeEvent::DoEvent); }
// The three values are fetched separately after a single call, each under its own index, so a
// parameter that is absent leaves just its own value untouched.
void TfsCanResizeEvent::DoEvent(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize) {
  if (!CallHandler({Ref(Sender), Variant(NewWidth), Variant(NewHeight), Variant(Resize)})) return;
  if (HasParam(1)) NewWidth = ParamValue(1).AsInteger();
  if (HasParam(2)) NewHeight = ParamValue(2).AsInteger();
  if (HasParam(3)) Resize = ParamValue(3).AsBoolean();
}
