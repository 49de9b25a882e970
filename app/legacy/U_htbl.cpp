/*
 * Registers the quantity report dialog with the shared openers at startup.
 */
#include "app/legacy/U_htbl.h"

#include "core/ClassBuilder.h"

TFrm_htbl* Frm_htbl = nullptr;

KELM_PUBLISH(TFrm_htbl) {}

namespace {

const bool kHtblOpenerAdded = RegisterLegacyRecordDialog(Frm_htbl);

}  // namespace
