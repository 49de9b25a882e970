/*
 * Registers the receipt dialog with the shared record openers at startup.
 */
#include "app/legacy/U_htsk.h"

#include "core/ClassBuilder.h"

TFrm_htsk* Frm_htsk = nullptr;

KELM_PUBLISH(TFrm_htsk) {}

namespace {

const bool kHtskOpenerAdded = RegisterLegacyRecordDialog(Frm_htsk);

}  // namespace
