/*
 * Supplies the constant 7 from a folder nested inside low.
 */
#include "layered/low/nested/Nested.h"

int NestedValue() { return 7; }
