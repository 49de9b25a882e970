/*
 * Supplies the constant 11 and includes nothing from the upper library.
 */
#include "lower/extra/Extra.h"

int ExtraValue() { return 11; }
