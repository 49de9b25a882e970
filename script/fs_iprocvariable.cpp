// Script procedures and functions.
#include "script/fs_iprocvariable.h"

#include "script/fs_iscript.h"
#include "script/fs_istatement.h"
#include "core/StackSpace.h"
#include "script/fs_iwatch.h"

#include <cstdint>
#include <typeinfo>

namespace {

// Stack a call leaves for the host after the deepest script call.
constexpr std::uintptr_t kStackReserve = 256 * 1024;

}  // namespace

TfsProcVariable::TfsProcVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName,
                                 TfsScript* AParent, bool AIsFunction)
    : TfsCustomVariable(AName, ATypeCode, ATypeName),
      FIsFunction(AIsFunction),
      FLocalProgram(std::make_unique<TfsScript>(nullptr)) {
  FReadOnly = true;
  FLocalProgram->SetParentScript(AParent);
  if (FIsFunction) {
    TfsVariable* result = ATypeCode == tcString || ATypeCode == tcChar
                              ? new TfsStringVariable("Result", ATypeCode, ATypeName)
                              : new TfsVariable("Result", ATypeCode, ATypeName);
    FLocalProgram->PutItem("Result", result);
    FLinked = result;
  }
}

TfsProcVariable::~TfsProcVariable() {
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
  {
    FLocalItems.clear();
    FResetItems.clear();
    FPlainLocals = true;
    std::vector<TfsCustomVariable*> params;
    for (int i = 0; i < local->ItemCount(); ++i) {
      TObject* item = local->ItemAt(i);
      if (auto* v = dynamic_cast<TfsVariable*>(item)) {
        FLocalItems.push_back(v);
        FResetItems.push_back(v);
        if (typeid(*v) != typeid(TfsVariable)) FPlainLocals = false;
      } else if (auto* p = dynamic_cast<TfsParamItem*>(item)) {
        params.push_back(p);
        if (typeid(*p) != typeid(TfsParamItem)) FPlainLocals = false;
      }
    }
    FLocalItems.insert(FLocalItems.end(), params.begin(), params.end());
    FLocalItemsCount = local->ItemCount();
  }
}

void TfsProcVariable::ResetLocals() {
  LocalItems();
  if (FPlainLocals)
    for (TfsVariable* v : FResetItems) v->ResetSlot();
  else
    for (TfsVariable* v : FResetItems) v->Reset();
}

namespace {

// What a call changes on its scripts, put back however the call ends: the depth count, the
// procedure's Executing flag, the run root's ActiveLocalProgram (a debugger's watch never sees
// a finished call's locals) and the local program's run flags.
class TCallFrame {
public:
  TCallFrame(TfsScript* Top, TfsScript* Root, TfsScript* Local, bool& Executing)
      : FTop(Top), FRoot(Root), FLocal(Local), FSavedActive(Root ? Root->ActiveLocalProgram() : nullptr),
        FExecuting(Executing), FWasExecuting(Executing) {
    ++Top->CallDepth();
    Executing = true;
    if (Root) Root->SetActiveLocalProgram(Local);
  }
  ~TCallFrame() {
    FLocal->SetExitRequested(false);
    FLocal->SetStopRequested(false);
    FLocal->SetRunning(false);
    if (FRoot) FRoot->SetActiveLocalProgram(FSavedActive);
    FExecuting = FWasExecuting;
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
};

}  // namespace

void TfsProcVariable::Run(bool LocalsReset) {
  // A run that only calls looks in with its watch at every call: recursion without end is
  // caught below, a call tree that is merely vast is not.
  fsWatchPoint();
  // Runaway recursion ends as an error at the call that goes too deep, not as a crash.
  // The outermost script counts the depth; the first running one up the chain names the
  // procedure running now.
  if (!FChainFound || FChainGeneration != TfsScript::ChainGeneration()) {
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
  TfsScript* const top = FChainTop;
  TfsScript* const root = FChainRoot;
  if (top->CallDepth() == 0) {
    RunOutermost(top, root, LocalsReset);
    return;
  }
  char here = 0;
  if (top->CallDepth() >= top->MaxCallDepth() || reinterpret_cast<std::uintptr_t>(&here) < top->StackFloor())
    throw EStackOverflow("Stack overflow");
  RunBody(top, root, LocalsReset);
}

// An outermost call is a run of its own (fs_iwatch.h), and finds the stack's floor that every
// call below it compares against.
void TfsProcVariable::RunOutermost(TfsScript* Top, TfsScript* Root, bool LocalsReset) {
  TfsRunScope run;
  char here = 0;
  const auto pos = reinterpret_cast<std::uintptr_t>(&here);
  const std::size_t left = StackSpaceLeft();
  Top->SetStackFloor(left == static_cast<std::size_t>(-1) ? 0 : pos - left + kStackReserve);
  if (Top->MaxCallDepth() < 1 || pos < Top->StackFloor()) throw EStackOverflow("Stack overflow");
  RunBody(Top, Root, LocalsReset);
}

void TfsProcVariable::RunBody(TfsScript* Top, TfsScript* Root, bool LocalsReset) {
  TfsScript* local = FLocalProgram.get();
  TCallFrame frame(Top, Root, local, FExecuting);
  if (!LocalsReset) ResetLocals();
  local->SetExitRequested(false);
  local->SetStopRequested(false);
  local->SetRunning(true);
  local->MainStatement()->PerformBlock();
}

Variant TfsProcVariable::FetchValue() { return CallValue(false); }

bool TfsProcVariable::EvaluateInt(Integer& I, Variant& V) { return CallInt(I, V, false); }
