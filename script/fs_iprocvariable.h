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
// Declares TfsProcVariable.
#include "script/fs_iscript.h"

#include <memory>

class TfsProcVariable : public TfsCustomVariable {
public:
  TfsProcVariable(const String& AName, TfsTypeCode ATypeCode, const String& ATypeName, TfsScript* AParent,
                  bool AIsFunction);
  unsigned VariableKinds() const override { return fsvkProc; }
  ~TfsProcVariable() override;

  Variant FetchValue() override;
  bool EvaluateInt(Integer& I, Variant& V) override;
  // FetchInt and FetchValue for a caller that has stored the arguments: the call without a
  // virtual one. LocalsReset: the caller has reset the local variables already (a recursive
  // call puts the caller's values aside and resets them in one pass).
  bool CallInt(Integer& I, Variant& V, bool LocalsReset = false) {
    Run(LocalsReset);
    if (FIsFunction) return FLinked->FetchInt(I, V);
    V = fsNullValue;
    return false;
  }
  Variant CallValue(bool LocalsReset = false) {
    Run(LocalsReset);
    return FIsFunction ? FLinked->FetchValue() : fsNullValue;
  }

  bool IsFunction() const { return FIsFunction; }
  TfsScript* LocalProgram() const { return FLocalProgram.get(); }
  // True from the start to the end of each call, nested calls included.
  bool Executing() const { return FExecuting; }
  // A function's Result variable (also its Linked item); nullptr for a procedure.
  TfsVariable* ResultVariable() const;
  // Enters a parameter into the procedure and its local program.
  void AddProcParam(TfsParamItem* Param);
  // The variables and parameters of the local program (Result included): the variables
  // first, ResetCount of them, then the parameters.
  const std::vector<TfsCustomVariable*>& LocalItems() {
    if (FLocalItemsCount != FLocalProgram->ItemTotal()) RefreshLocalItems();
    return FLocalItems;
  }
  // The number of variables among LocalItems, each reset at every call. Valid after LocalItems.
  int ResetCount() const { return static_cast<int>(FResetItems.size()); }
  // Every local item keeps its value in its slot (plain variables and parameters): saving,
  // restoring and resetting them needs no virtual call. Valid after LocalItems.
  bool PlainLocals() const { return FPlainLocals; }

private:
  void ResetLocals();
  void RefreshLocalItems();
  // One call: the body performed with the locals reset (by the caller when LocalsReset).
  void Run(bool LocalsReset);
  void RunOutermost(TfsScript* Top, TfsScript* Root, bool LocalsReset);
  void RunBody(TfsScript* Top, TfsScript* Root, bool LocalsReset);

  std::vector<TfsCustomVariable*> FLocalItems;
  std::vector<TfsVariable*> FResetItems;
  int FLocalItemsCount = -1;  // the local program's item count the lists were made for
  bool FPlainLocals = false;

  // The outermost script up the local program's parents and the first one that runs a program
  // (the run root), as last found, and the chain generation they were found in.
  TfsScript* FChainTop = nullptr;
  TfsScript* FChainRoot = nullptr;
  unsigned FChainGeneration = 0;
  bool FChainFound = false;

  bool FIsFunction;
  std::unique_ptr<TfsScript> FLocalProgram;
  bool FExecuting = false;
};
