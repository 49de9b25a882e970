// The block statement.
#include "script/fs_istatement.h"

#include "script/fs_iprogramcheck.h"
#include "script/fs_iscript.h"

TfsStatement::TfsStatement(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName)
    : FScript(AScript), FStop(&AScript->StopWord()), FSourcePos(ASourcePos), FUnitName(AUnitName) {}

std::atomic<int> TfsStatement::sRunLineHooks{0};

void TfsStatement::NotifyRunLine() { FScript->NotifyRunLine(FUnitName.Text(), FSourcePos.Text()); }

// Repoints this statement alone, not its children; Script has to outlive its runs, since they read
// the word through this pointer.
void TfsStatement::ShareStopOf(TfsScript* Script) { FStop = &Script->StopWord(); }

void TfsStatement::Perform() {
  const std::atomic<std::uint32_t>& stop = *FStop;
  // Interrupted is asked only after a child has run, so without this test a block entered after a
  // stop would still perform its first child.
  if (stop.load(std::memory_order_relaxed)) return;
  const std::atomic<std::uint32_t>& flow = FScript->FlowWord();
  // A stop asked for by a child ends the block as the others do.
  for (TObject* child : FItems) {
    static_cast<TfsStatement*>(child)->Perform();
    // The flow word is left set, so an enclosing block of the same script stops too.
    if (Interrupted(flow, stop)) break;
  }
}

void TfsStatement::CheckParts(TfsProgramCheck& Check) const {
  for (TObject* child : FItems) {
    Check.Statement(static_cast<const TfsStatement*>(child), FSourcePos);
    if (!Check.Going()) return;
  }
}
