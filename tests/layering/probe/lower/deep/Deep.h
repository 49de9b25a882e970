#pragma once
// Below the library's own folder, still the library's: its include of upper is checked too.
#include "upper/Upper.h"

inline int DeepValue() { return UpperValue() + 1; }
