/*
 * Registers the payment plan dialog with the shared openers at startup.
 */
#include "app/legacy/U_htjh.h"

#include "core/ClassBuilder.h"

TFrm_htjh* Frm_htjh = nullptr;

KELM_PUBLISH(TFrm_htjh) {}

namespace {

const bool kHtjhOpenerAdded = RegisterLegacyRecordDialog(Frm_htjh);

}  // namespace
