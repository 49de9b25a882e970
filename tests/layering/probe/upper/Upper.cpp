/*
 * Doubles the value defined inline in its header, giving 2 * 2 = 4.
 */
#include "upper/Upper.h"

int UpperTwice() { return 2 * UpperValue(); }
