// Script procedures and functions.
#include "script/fs_iprocvariable.h"

#include "script/fs_iscript.h"
#include "script/fs_istatement.h"
#include "core/Scope.h"
#include "core/StackSpace.h"
#include "script/fs_iwatch.h"
#include "core/UserTexts.h"

#include <cstdint>
#include <typeinfo>

TfsProcVariable::TfsProcVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName,
                                 TfsScript* AParent, bool AIsFunction)
    : TfsCustomVariable(AName, ATypeCode, ATypeName),
      FIsFunction(AIsFunction),
      FLocalProgram(std::make_unique<TfsScript>(nullptr)) {
  FReadOnly = true;
  FLocalProgram->SetParentScript(AParent);
  // A stop of the declaring script's run stops the procedure's statements too.
  if (AParent) FLocalProgram->ShareStopWith(AParent);
  if (FIsFunction) {
    TfsVariable* result = ATypeCode == tcString || ATypeCode == tcChar
                              ? new TfsStringVariable("Result", ATypeCode, ATypeName)
                              : new TfsVariable("Result", ATypeCode, ATypeName);
    FLocalProgram->PutItem("Result", result);
    FLinked = result;
  }
}

TfsProcVariable::~TfsProcVariable() {
  fsPrefetchSpan(FBodyFrom, FBodyTo);
  // The parameters are the procedure's: out of the local program before it goes.
  for (int i = 0; i < ParamCount(); ++i) FLocalProgram->RemoveItem(Params(i));
  FLocalProgram.reset();
  FreeItems();
}

TfsVariable* TfsProcVariable::ResultVariable() const { return static_cast<TfsVariable*>(FLinked); }

void TfsProcVariable::AddProcParam(TfsParamItem* Param) {
  AddParam(Param);
  FLocalProgram->PutItem(Param->Name(), Param);
}

// Made once per shape of the local program, so a call looks at no item's class.
void TfsProcVariable::RefreshLocalItems() {
  TfsScript* local = FLocalProgram.get();
  FLocalItems.clear();
  for (int i = 0; i < local->ItemCount(); ++i)
    if (auto* v = dynamic_cast<TfsVariable*>(local->ItemAt(i))) FLocalItems.push_back(v);
  FVariableCount = static_cast<int>(FLocalItems.size());
  // The parameters in their order, so that argument k goes into slot VariableCount + k.
  for (int k = 0; k < ParamCount(); ++k) FLocalItems.push_back(Params(k));
  FLocalItemsCount = local->ItemCount();
  // No call runs: the frames of the old shape go.
  FFrames.clear();
  FFrameCount = 0;
  FFrameSize = FLocalItems.size();
}

void TfsProcVariable::AddFrame() {
  auto frame = std::make_unique<TfsSlot[]>(FFrameSize ? FFrameSize : 1);
  for (std::size_t i = 0; i < FFrameSize; ++i) frame[i].Value = fsNullValue;
  FFrames.push_back(std::move(frame));
  ++FFrameCount;
}

void TfsProcVariable::PointLocals(TfsSlot* Frame) {
  TfsCustomVariable* const* items = FLocalItems.data();
  const int n = static_cast<int>(FLocalItems.size());
  if (Frame)
    for (int i = 0; i < n; ++i) items[i]->PointSlotAt(Frame + i);
  else
    for (int i = 0; i < n; ++i) items[i]->PointSlotHome();
}

TfsSlot* TfsProcVariable::Activate(TfsSlot* Frame) {
  TfsCustomVariable* const* items = FLocalItems.data();
  for (int i = 0; i < FVariableCount; ++i) static_cast<const TfsVariable*>(items[i])->InitSlot(Frame[i]);
  TfsSlot* previous = FActiveFrame;
  FActiveFrame = Frame;
  PointLocals(Frame);
  return previous;
}

void TfsProcVariable::Deactivate(TfsSlot* Previous) {
  FActiveFrame = Previous;
  PointLocals(Previous);
}

[[gnu::always_inline]] inline void TfsProcVariable::ResetLocals() {
  LocalItems();
  TfsCustomVariable* const* items = FLocalItems.data();
  for (int i = 0; i < FVariableCount; ++i) static_cast<TfsVariable*>(items[i])->Reset();
}

namespace {

// What a call changes on its scripts, put back however the call ends: the depth count, the
// procedure's Executing flag, the run root's ActiveLocalProgram (a debugger's watch never sees
// a finished call's locals) and the local program's run flags. A call with a frame of its own
// starts only while another runs: Executing is set already and stays so.
class TCallFrame {
public:
  [[gnu::always_inline]] TCallFrame(TfsScript* Top, TfsScript* Root, TfsScript* Local, bool& Executing, bool Framed)
      : FTop(Top), FRoot(Root), FLocal(Local), FSavedActive(Root ? Root->ActiveLocalProgram() : nullptr),
        FExecuting(Executing), FWasExecuting(Executing), FFramed(Framed) {
    ++Top->CallDepth();
    if (!Framed) Executing = true;
    if (Root) Root->SetActiveLocalProgram(Local);
  }
  [[gnu::always_inline]] ~TCallFrame() {
    FLocal->ClearExit();
    FLocal->SetRunning(false);
    if (FRoot) FRoot->SetActiveLocalProgram(FSavedActive);
    if (!FFramed) FExecuting = FWasExecuting;
    --FTop->CallDepth();
  }
  TCallFrame(const TCallFrame&) = delete;
  TCallFrame& operator=(const TCallFrame&) = delete;

private:
  TfsScript* FTop;
  TfsScript* FRoot;
  TfsScript* FLocal;
  TfsScript* FSavedActive;
  bool& FExecuting;
  bool FWasExecuting;
  bool FFramed;
};

[[noreturn, gnu::noinline]] void StackOverflow() { throw EStackOverflow(SStackOverflow); }

}  // namespace

// The outermost script counts the depth; the first running one up the chain names the
// procedure running now.
void TfsProcVariable::FindChain() {
  TfsScript* local = FLocalProgram.get();
  TfsScript* top = local;
  TfsScript* root = local->RunRoot() ? local : nullptr;
  while (TfsScript* parent = top->ParentScript()) {
    top = parent;
    if (!root && parent->RunRoot()) root = parent;
  }
  FChainTop = top;
  FChainRoot = root;
  FChainGeneration = TfsScript::ChainGeneration();
  FChainFound = true;
}

[[gnu::always_inline]] inline void TfsProcVariable::RunBody(TfsScript* Top, bool Framed) {
  TfsScript* local = FLocalProgram.get();
  // A call in the items' own slots: no other call runs, so the list may be made afresh.
  if (!Framed) ResetLocals();
  TCallFrame frame(Top, FChainRoot, local, FExecuting, Framed);
  // The exit of an earlier call ends; a stop asked of the run goes on.
  local->ClearExit();
  local->SetRunning(true);
  local->MainStatement()->PerformBlock();
  local->EndRaise();
}

[[gnu::always_inline]] inline void TfsProcVariable::RunHere(bool Framed) {
  // A run that only calls looks in with its watch at every call: recursion without end is
  // caught below, a call tree that is merely vast is not.
  fsWatchPoint();
  if (!FChainFound || FChainGeneration != TfsScript::ChainGeneration()) [[unlikely]]
    FindChain();
  TfsScript* const top = FChainTop;
  if (!top->InOuterRun()) [[unlikely]] {
    RunOutermost(top, Framed);
    return;
  }
  // Runaway recursion ends as an error at the call that goes too deep, not as a crash.
  char here = 0;
  if (top->CallDepth() >= top->MaxCallDepth() || reinterpret_cast<std::uintptr_t>(&here) < top->StackFloor())
    StackOverflow();
  RunBody(top, Framed);
}

void TfsProcVariable::Run(bool Framed) { RunHere(Framed); }
void TfsProcVariable::RunOwn() { RunHere(false); }

namespace {

// A value of an argument as a slot keeps it: a plain Integer in Int. Read where it lies, without
// a call: an object is handed on as its handle, an Integer, into each call of a routine walking
// a tree (node.Items[i]).
[[gnu::always_inline]] inline void KeepPlainInteger(TfsSlot& S) {
  Int64 w = 0;
  S.Value.GetWholeInt(w);
  S.Int = static_cast<Integer>(w);
  S.Value.AssignNull();
  S.IntHeld = true;
}

}  // namespace

// A call in a frame of its own, from the arguments' evaluation until the frame is handed
// back: the function's value is read while it stands.
class TfsProcVariable::TFramedCall {
public:
  // Takes the frame; whatever follows may raise, and the destructor hands it back.
  [[gnu::always_inline]] explicit TFramedCall(TfsProcVariable* Proc)
      : FProc(Proc), FFrame(Proc->TakeFrame()), FPrevious(Proc->FActiveFrame) {}
  // The arguments into the frame, then the locals into it.
  [[gnu::always_inline]] void Enter(TfsCustomVariable* const* Args, int Count, bool WantResult) {
    TfsProcVariable* const Proc = FProc;
    TfsSlot* const frame = FFrame;
    const int vars = Proc->FVariableCount;
    TfsSlot* const args = frame + vars;
    for (int k = 0; k < Count; ++k) {
      TfsSlot& a = args[k];
      a.IntHeld = Args[k]->FetchInt(a.Int, a.Value);
      if (!a.IntHeld && a.Value.VType() == varInteger) [[unlikely]]
        KeepPlainInteger(a);
    }
    // Only now, every argument read in the calling call, do the locals move.
    Proc->SetResultWanted(WantResult);
    // The frame holds one slot per local item (TakeFrame): one walk points them all, the
    // variables set to their initial values as they are pointed, then the parameters.
    TfsCustomVariable* const* items = Proc->FLocalItems.data();
    const std::size_t n = Proc->FFrameSize;
    std::size_t i = 0;
    for (; i < static_cast<std::size_t>(vars); ++i) {
      static_cast<const TfsVariable*>(items[i])->InitSlot(frame[i]);
      items[i]->PointSlotAt(frame + i);
    }
    for (; i < n; ++i) items[i]->PointSlotAt(frame + i);
    Proc->FActiveFrame = frame;
    FActive = true;
  }
  [[gnu::always_inline]] void Run() { FProc->RunHere(true); }
  // After Run: the value of each parameter k that To[k] names written through To[k] (a var
  // parameter's argument), the locals pointing back at the calling call first, so that an
  // argument naming one of its locals writes there. The frame stays taken meanwhile: a call
  // that a write makes takes the next one.
  void WriteBack(TfsCustomVariable* const* To, int Count) {
    TfsProcVariable* const proc = FProc;
    proc->FActiveFrame = FPrevious;
    proc->PointLocals(FPrevious);
    FActive = false;
    const TfsSlot* const params = FFrame + proc->FVariableCount;
    for (int k = 0; k < Count; ++k)
      if (TfsCustomVariable* to = To[k]) {
        const TfsSlot& held = params[k];
        to->StoreValue(held.IntHeld ? Variant(held.Int) : held.Value);
      }
  }
  // The locals point back at the call that goes on, however this one ended, and the frame
  // lets go of what it held.
  [[gnu::always_inline]] ~TFramedCall() {
    TfsProcVariable* const proc = FProc;
    TfsSlot* const frame = FFrame;
    --proc->FFrameDepth;
    const int n = static_cast<int>(proc->FFrameSize);
    if (FActive) {
      proc->FActiveFrame = FPrevious;
      TfsCustomVariable* const* items = proc->FLocalItems.data();
      if (FPrevious) {
        TfsSlot* const previous = FPrevious;
        for (int i = 0; i < n; ++i) {
          items[i]->PointSlotAt(previous + i);
          frame[i].Release();
        }
        return;
      }
      for (int i = 0; i < n; ++i) items[i]->PointSlotHome();
    }
    for (int i = 0; i < n; ++i) frame[i].Release();
  }
  TFramedCall(const TFramedCall&) = delete;
  TFramedCall& operator=(const TFramedCall&) = delete;

private:
  TfsProcVariable* FProc;
  TfsSlot* FFrame;
  TfsSlot* FPrevious;
  bool FActive = false;
};

bool TfsProcVariable::CallFramed(TfsCustomVariable* const* Args, int Count, bool WantResult, Integer& I, Variant& V) {
  TFramedCall call(this);
  call.Enter(Args, Count, WantResult);
  call.Run();
  // The frame lets go of its values next: the result is handed over, not shared.
  if (FIsFunction) return FLinked->TakeSlot(I, V);
  V = fsNullValue;
  return false;
}

Integer TfsProcVariable::CallFramedAsInteger(TfsCustomVariable* const* Args, int Count, bool WantResult) {
  TFramedCall call(this);
  call.Enter(Args, Count, WantResult);
  call.Run();
  return FIsFunction ? FLinked->FetchAsInteger() : fsNullValue.AsInteger();
}

void TfsProcVariable::CallFramedStatement(TfsCustomVariable* const* Args, int Count) {
  TFramedCall call(this);
  call.Enter(Args, Count, false);
  call.Run();
}

void TfsProcVariable::CallFramedStatement(TfsCustomVariable* const* Args, int Count, TfsCustomVariable* const* WriteTo) {
  TFramedCall call(this);
  call.Enter(Args, Count, false);
  call.Run();
  call.WriteBack(WriteTo, Count);
}

// A call from outside any run is a run of its own (fs_iwatch.h), and finds the stack's floor
// that every call below it compares against.
void TfsProcVariable::RunOutermost(TfsScript* Top, bool Framed) {
  TfsRunScope run;
  TfsScript* local = FLocalProgram.get();
  Top->BeginOuterRun();
  local->BeginRun();
  TScopeExit ended([Top, local] {
    local->EndRun();
    Top->EndOuterRun();
  });
  char here = 0;
  if (Top->MaxCallDepth() < 1 || reinterpret_cast<std::uintptr_t>(&here) < Top->StackFloor()) StackOverflow();
  RunBody(Top, Framed);
}

// A call that starts while another runs, from a caller that stored the arguments into the
// parameters before the call had a frame: what it stored goes into the frame with it.
Variant TfsProcVariable::FetchValue() {
  if (!FExecuting) return CallValue(false);
  std::vector<TfsSlot> stored;
  const std::vector<TfsCustomVariable*>& items = LocalItems();
  for (std::size_t i = FVariableCount; i < items.size(); ++i) stored.push_back(items[i]->Slot());
  TfsProcFrame frame(this);
  for (std::size_t i = FVariableCount; i < items.size(); ++i) items[i]->Slot() = stored[i - FVariableCount];
  return CallValue(true);
}

bool TfsProcVariable::EvaluateInt(Integer& I, Variant& V) {
  if (!FExecuting) return CallInt(I, V, false);
  V = FetchValue();
  return false;
}
