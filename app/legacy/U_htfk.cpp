/*
 * Registers the payment dialog with the shared record openers at startup.
 */
#include "app/legacy/U_htfk.h"

#include "core/ClassBuilder.h"

TFrm_htfk* Frm_htfk = nullptr;

KELM_PUBLISH(TFrm_htfk) {}

namespace {

const bool kHtfkOpenerAdded = RegisterLegacyRecordDialog(Frm_htfk);

}  // namespace
