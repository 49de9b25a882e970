#pragma once
// A script procedure or function. It owns a local program, a TfsScript whose parent is the
// declaring script and which holds the parameters, the local variables, the Result variable
// of a function and the body. Fetching runs it.
//
// Every call starts with Result and the local variables at their initial values; the
// parameters carry the call's arguments, stored by the caller. While it runs, the run root
// (the first script up the parent chain that runs a program) names the local program as its
// ActiveLocalProgram, so that an expression evaluated meanwhile sees the locals; the previous
// value is put back however the call ends.
//
// Frames: a call that starts while no other call of the procedure runs keeps its locals in the
// items' own slots, where a host reads them by name and finds the last call's values after it.
// A call that starts while another runs (recursion, a host calling back in) gets a frame of its
// own: a block of slots, one per local in a fixed order worked out once per shape of the local
// program, and every local item points into it for as long as the call runs (TfsSlot). The
// running call's values stay where they are, so nothing is copied aside and back, and an
// expression that reads a local by name (a debugger's watch, a nested routine, a host's Calc)
// reads the call running now. Frames are kept and reused, one per depth of recursion.
// Declares TfsProcVariable and TfsProcFrame.
#include "script/fs_iscript.h"

#include <memory>

class TfsProcVariable : public TfsCustomVariable {
public:
  TfsProcVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName, TfsScript* AParent,
                  bool AIsFunction);
  unsigned VariableKinds() const override { return fsvkProc; }
  ~TfsProcVariable() override;

  // A call by a caller that stored the arguments into the parameters itself. While another
  // call runs, this one gets a frame of its own, its parameters starting with what was stored.
  Variant FetchValue() override;
  bool EvaluateInt(Integer& I, Variant& V) override;
  // FetchInt and FetchValue for a caller that holds the call's TfsProcFrame and has stored the
  // arguments: the call without a virtual one. Framed: the call has a frame of its own, its
  // variables set up already.
  // The value is read where the Result variable keeps it: a variable made here, whose value
  // is what its slot holds.
  bool CallInt(Integer& I, Variant& V, bool Framed) {
    if (Framed) Run(true);
    else RunOwn();
    if (FIsFunction) return FLinked->ReadSlot(I, V);
    V = fsNullValue;
    return false;
  }
  Variant CallValue(bool Framed) {
    if (Framed) Run(true);
    else RunOwn();
    if (!FIsFunction) return fsNullValue;
    const TfsSlot& s = FLinked->Slot();
    return s.IntHeld ? Variant(s.Int) : s.Value;
  }

  // CallValue for a caller that reads the value where the Result variable keeps it: a call in
  // the items' own slots, of a function.
  const TfsSlot& CallToResultSlot() {
    RunOwn();
    return FLinked->Slot();
  }

  bool IsFunction() const { return FIsFunction; }
  TfsScript* LocalProgram() const { return FLocalProgram.get(); }
  // True from the start to the end of each call, nested calls included.
  bool Executing() const { return FExecuting; }
  // A function's Result variable (also its Linked item); nullptr for a procedure.
  TfsVariable* ResultVariable() const;
  // Enters a parameter into the procedure and its local program.
  void AddProcParam(TfsParamItem* Param);
  // The items of the local program that keep their value in a slot, in frame order: the
  // variables (Result and constants included) first, VariableCount of them, then the
  // parameters. Made afresh when the local program changed and no call runs.
  const std::vector<TfsCustomVariable*>& LocalItems() {
    if (FLocalItemsCount != FLocalProgram->ItemTotal() && !FExecuting) RefreshLocalItems();
    return FLocalItems;
  }
  int VariableCount() const { return FVariableCount; }
  // Where the compile made the procedure's body (fsArenaMark before and after): its objects
  // are asked for in one stream when the procedure goes.
  void SetBodyMemory(const void* From, const void* To) {
    FBodyFrom = From;
    FBodyTo = To;
  }

  // ---- frames (see the header's comment)
  // A call that starts while another runs, with Count arguments whose values Args fetch: each
  // is evaluated straight into a frame taken for the call, which nothing reads yet (a call an
  // argument makes takes the next frame), then the call runs there. As CallInt.
  bool CallFramed(TfsCustomVariable* const* Args, int Count, bool WantResult, Integer& I, Variant& V);
  // The same answering the value as an Integer (FetchAsInteger).
  Integer CallFramedAsInteger(TfsCustomVariable* const* Args, int Count, bool WantResult);
  // The same for a call made as a statement: no value wanted, none read.
  void CallFramedStatement(TfsCustomVariable* const* Args, int Count);
  // The same with var parameters: once the body ran, the value of each parameter k with a
  // WriteTo[k] (its argument) is stored into it, the frame still taken, the calling call's
  // locals in place again. A recursion through it keeps no list of values per level.
  void CallFramedStatement(TfsCustomVariable* const* Args, int Count, TfsCustomVariable* const* WriteTo);
  // A frame for a call about to start while another runs: waiting slots, the VariableCount
  // variables first, then one per parameter in parameter order. GiveFrame hands it back, the
  // last taken first, however the call ended.
  TfsSlot* TakeFrame() {
    if (FFrameDepth == FFrameCount) [[unlikely]]
      AddFrame();
    return FFrames[FFrameDepth++].get();
  }
  void GiveFrame(TfsSlot* Frame) {
    --FFrameDepth;
    for (std::size_t i = 0; i < FFrameSize; ++i) Frame[i].Release();
  }
  // The variables of a frame from TakeFrame set to their initial values and every local
  // pointed into it, until Deactivate gets Activate's answer back.
  TfsSlot* Activate(TfsSlot* Frame);
  void Deactivate(TfsSlot* Previous);
  // Frames in use: calls running beyond the one in the items' own slots.
  int FrameDepth() const { return FFrameDepth; }

private:
  class TFramedCall;
  void ResetLocals();
  void RefreshLocalItems();
  void AddFrame();
  void FindChain();
  // Points every local at the frame's slots, or at their own for nullptr.
  void PointLocals(TfsSlot* Frame);
  // One call: the body performed, the variables reset first unless Framed.
  void Run(bool Framed);
  // Run(false): the call in the items' own slots, the way most calls go, on its own path.
  void RunOwn();
  void RunHere(bool Framed);
  void RunOutermost(TfsScript* Top, bool Framed);
  void RunBody(TfsScript* Top, bool Framed);

  std::vector<TfsCustomVariable*> FLocalItems;
  int FVariableCount = 0;
  int FLocalItemsCount = -1;  // the local program's item count the list was made for

  // Frames by depth, FFrameCount of them made (each of FFrameSize slots), FFrameDepth taken;
  // the frame the locals point into, nullptr for their own slots.
  std::vector<std::unique_ptr<TfsSlot[]>> FFrames;
  int FFrameCount = 0;
  int FFrameDepth = 0;
  std::size_t FFrameSize = 0;
  TfsSlot* FActiveFrame = nullptr;

  // The outermost script up the local program's parents and the first one that runs a program
  // (the run root), as last found, and the chain generation they were found in.
  TfsScript* FChainTop = nullptr;
  TfsScript* FChainRoot = nullptr;
  unsigned FChainGeneration = 0;
  bool FChainFound = false;

  const void* FBodyFrom = nullptr;
  const void* FBodyTo = nullptr;
  bool FIsFunction;
  bool FExecuting = false;
  std::unique_ptr<TfsScript> FLocalProgram;
};

// The frame of one call, held from before its arguments are stored until the values of its
// var parameters have been read: a frame of its own when the procedure runs already, else the
// items' own slots. However the call ends, the locals point back at the call that goes on.
class TfsProcFrame {
public:
  explicit TfsProcFrame(TfsProcVariable* Proc) : FProc(Proc) {
    if (Proc->Executing()) {
      FFrame = Proc->TakeFrame();
      FPrevious = Proc->Activate(FFrame);
    }
  }
  ~TfsProcFrame() {
    if (!FFrame) return;
    FProc->Deactivate(FPrevious);
    FProc->GiveFrame(FFrame);
  }
  TfsProcFrame(const TfsProcFrame&) = delete;
  TfsProcFrame& operator=(const TfsProcFrame&) = delete;
  // The call has a frame of its own (TfsProcVariable::CallInt's Framed).
  bool Pushed() const { return FFrame != nullptr; }

private:
  TfsProcVariable* FProc;
  TfsSlot* FFrame = nullptr;
  TfsSlot* FPrevious = nullptr;
};
