/*
 * Registers the settlement dialog with the shared record openers at startup.
 */
#include "app/legacy/U_htjs.h"

#include "core/ClassBuilder.h"

TFrm_htjs* Frm_htjs = nullptr;

KELM_PUBLISH(TFrm_htjs) {}

namespace {

const bool kHtjsOpenerAdded = RegisterLegacyRecordDialog(Frm_htjs);

}  // namespace
