#pragma once
// TfsStatement: a block of statements and the base of every statement. A block performs its
// children in order and stops when the script is asked to stop, or when a child asks to break,
// continue or exit, or raises an error as a flag (fs_iflow.h). A block reports no line of its
// own; statements report theirs through ReportRunLine before they act.
// Declares TfsStatement.
#include "script/fs_iflow.h"
#include "script/fs_isourcepos.h"
#include "script/fs_ivariables.h"

#include <atomic>

class TfsProgramCheck;

class TfsStatement : public TfsItemList {
public:
  // Script: the script the statement belongs to (the main script, or a procedure's local
  // program). SourcePos: "line:column". UnitName: '' for the main text.
  TfsStatement(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName);

  virtual void Perform();
  // Perform for a block known to be a plain TfsStatement: a single child runs without the
  // loop, an empty block (an if without else) without a call.
  void PerformBlock() {
    const std::size_t n = FItems.size();
    if (n > 1) TfsStatement::Perform();
    else if (n == 0) return;
    else if (!FStop->load(std::memory_order_relaxed)) static_cast<TfsStatement*>(FItems[0])->Perform();
  }

  // Hands the parts its kind runs to the whole-program check (fs_iprogramcheck.h); a block its
  // statements.
  virtual void CheckParts(TfsProgramCheck& Check) const;

  TfsScript* Script() const { return FScript; }
  // The script's words of break, continue, exit and raise (Flow) and of the stop request
  // (Stop), read once each: a block performs no further child after any of them (a loop's round
  // ends with TfsScript::RoundEnds).
  static bool Interrupted(const std::atomic<std::uint32_t>& Flow, const std::atomic<std::uint32_t>& Stop) {
    return (Flow.load(std::memory_order_relaxed) | Stop.load(std::memory_order_relaxed)) != 0;
  }
  // The script's stop request.
  const std::atomic<std::uint32_t>& StopWord() const { return *FStop; }
  // Reads the stop request of Script, which now shares it with the script that declares its
  // procedure (TfsScript::ShareStopWith).
  void ShareStopOf(TfsScript* Script);
  String SourcePos() const { return FSourcePos.Text(); }
  const TfsSourcePos& SourcePosValue() const { return FSourcePos; }
  const String& UnitName() const { return FUnitName.Text(); }
  int StatementCount() const { return ItemCount(); }
  TfsStatement* Statements(int Index) const { return static_cast<TfsStatement*>(Item(Index)); }
  void AddStatement(TfsStatement* Statement) { Add(Statement); }
  // Puts Statement in place of the statements from Index on, Count of them, which it takes
  // over (they are not freed).
  void ReplaceStatements(int Index, int Count, TfsStatement* Statement) {
    FItems.begin()[Index] = Statement;
    for (int k = 1; k < Count; ++k) FItems.erase(FItems.begin() + Index + 1);
  }

  // Scripts that have an OnRunLine handler, in every thread; while there are none,
  // statements skip the walk up the parents.
  static std::atomic<int>& RunLineHooks() { return sRunLineHooks; }

protected:
  // The script's stop request asked for (StopRequested), read without a call.
  bool Stopped() const { return FStop->load(std::memory_order_relaxed) != 0; }
  // The run-line hook of the statement's script (TfsScript::NotifyRunLine).
  void ReportRunLine() {
    if (sRunLineHooks.load(std::memory_order_relaxed) > 0) NotifyRunLine();
  }

private:
  void NotifyRunLine();
  static std::atomic<int> sRunLineHooks;

  TfsScript* FScript;
  // The script's stop request (TfsScript::StopWord), read without a call.
  const std::atomic<std::uint32_t>* FStop;
  TfsSourcePos FSourcePos;
  TfsSharedText FUnitName;
};
