/*
 * Registers the claim dialog with the shared record openers at startup.
 */
#include "app/legacy/U_htsp.h"

#include "core/ClassBuilder.h"

TFrm_htsp* Frm_htsp = nullptr;

KELM_PUBLISH(TFrm_htsp) {}

namespace {

const bool kHtspOpenerAdded = RegisterLegacyRecordDialog(Frm_htsp);

}  // namespace
