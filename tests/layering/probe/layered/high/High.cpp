/*
 * Adds one to the low folder's value, giving 3 + 1 = 4.
 */
#include "layered/high/High.h"

#include "layered/low/Low.h"

int HighValue() { return LowValue() + 1; }
