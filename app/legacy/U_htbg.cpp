/*
 * Registers the change dialog with the shared record openers at startup.
 */
#include "app/legacy/U_htbg.h"

#include "core/ClassBuilder.h"

TFrm_htbg* Frm_htbg = nullptr;

KELM_PUBLISH(TFrm_htbg) {}

namespace {

const bool kHtbgOpenerAdded = RegisterLegacyRecordDialog(Frm_htbg);

}  // namespace
