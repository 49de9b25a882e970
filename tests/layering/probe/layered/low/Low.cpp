/*
 * Supplies the constant 3 and depends on no other folder.
 */
#include "layered/low/Low.h"

int LowValue() { return 3; }
