/*
 * Registers the receipt plan dialog with the shared record openers at startup.
 */
#include "app/legacy/U_htskjh.h"

#include "core/ClassBuilder.h"

TFrm_htskjh* Frm_htskjh = nullptr;

KELM_PUBLISH(TFrm_htskjh) {}

namespace {

const bool kHtskjhOpenerAdded = RegisterLegacyRecordDialog(Frm_htskjh);

}  // namespace
