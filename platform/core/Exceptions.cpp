#include "core/Exceptions.h"
#include "core/UserTexts.h"

EAbort::EAbort() : Exception(SOperationAborted) {}

void Abort() { throw EAbort(); }
