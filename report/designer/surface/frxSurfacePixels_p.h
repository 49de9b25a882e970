#pragma once
// A length of the design surface in whole pixels, as its files round it.
#include "core/SysUtils.h"

inline int RoundToPixel(Extended v) { return static_cast<int>(Round(v)); }
