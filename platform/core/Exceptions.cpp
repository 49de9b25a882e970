#include "core/Exceptions.h"

void Abort() { throw EAbort(); }
void RangeCheckError() { throw ERangeError("Range check error"); }
